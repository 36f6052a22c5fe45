// Every cross-built dependency links and answers: a broken build of one of
// them fails here rather than in the module that first needs it.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <jpeglib.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <opus/opusfile.h>
#include <png.h>
#include <theora/theoradec.h>
#include <tiffio.h>
#include <vorbis/codec.h>
// The header defines callback sets as static variables that a user may leave unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <vorbis/vorbisfile.h>
#pragma GCC diagnostic pop
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Dependencies, ZlibRoundTrip)
{
    std::string text(4096, 'h');
    // compressBound gives the worst-case size, so compress cannot run out of room. The size
    // variable passes the capacity in and brings the packed length out.
    std::vector<unsigned char> packed(compressBound(text.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    std::vector<char> unpacked(text.size());
    uLongf unpackedSize = unpacked.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize, packed.data(), packedSize), Z_OK);
    EXPECT_EQ(std::string(unpacked.data(), unpackedSize), text);
}

TEST(Dependencies, ImageCodecsAnswer)
{
    // libpng encodes its version as major * 10000 + minor * 100 + release, so 10600 means 1.6.0 or
    // later.
    EXPECT_GE(png_access_version_number(), 10600u);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before the create call, which reports its own failures
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    EXPECT_EQ(info.global_state, 100); // CSTATE_START
    jpeg_destroy_compress(&info);
    EXPECT_NE(std::strstr(TIFFGetVersion(), "LIBTIFF"), nullptr);
}

TEST(Dependencies, SoundAndMovieCodecsAnswer)
{
    ogg_sync_state sync;
    EXPECT_EQ(ogg_sync_init(&sync), 0);
    ogg_sync_clear(&sync);
    EXPECT_NE(std::strstr(vorbis_version_string(), "libVorbis"), nullptr);
    EXPECT_NE(std::strstr(opus_get_version_string(), "libopus"), nullptr);
    int error = 0;
    // Zero bytes hold no Ogg page, so both openers below must refuse them, which makes their
    // parsers run and not merely link.
    const unsigned char garbage[64] = {};
    EXPECT_EQ(op_open_memory(garbage, sizeof(garbage), &error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_NE(std::strstr(th_version_string(), "Xiph"), nullptr);
    OggVorbis_File file;
    EXPECT_NE(ov_open_callbacks(nullptr, &file, reinterpret_cast<const char*>(garbage), sizeof(garbage),
                                OV_CALLBACKS_NOCLOSE), 0);
}

TEST(Dependencies, PhysicsWorldFallsABody)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects declared above it. Locals are destroyed in
    // reverse order, so they outlive it.
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -10, 0));
    btSphereShape shape(1);
    btVector3 inertia;
    shape.calculateLocalInertia(1, inertia);
    btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 10, 0)));
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1, &motion, &shape, inertia));
    world.addRigidBody(&body);
    // Sixty steps make one second. Free fall from 10 at gravity 10 covers about 5 units, which
    // leaves the body near 4.9, under the bound of 6.
    for (int i = 0; i < 60; i++) world.stepSimulation(1.0f / 60);
    // The body is declared after the world and so is destroyed before it; it has to leave the
    // world first, or the world would hold a dangling pointer.
    world.removeRigidBody(&body);
    EXPECT_LT(body.getCenterOfMassPosition().getY(), 6.0f);
}

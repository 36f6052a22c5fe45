// MQO files made here: materials (double-sided ones too), an object in its
// frame's space, objects hung by depth with their visibility and smoothing,
// faces with materials, UVs and colours, mirroring, the LF
// header, ZIP entries stored or deflated (sizes their bytes cannot give refused
// unallocated), and damaged files refused without a leak.
#include "HvModelTestSupport.h"

#include "HvChar.h"
#include "HvModelLoader.h"
#include "HvTestEntries.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <zlib.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const char CRLF_HEADER[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
const char LF_HEADER[] = "Metasequoia Document\nFormat Text Ver 1.1\n";

const char BODY[] =
    "Material 2 {\r\n"
    "\t\"red\" col(0.5 0.5 0.5 1) dif(0.8) emi(0.5) power(5)\r\n"
    "\t\"clear\" col(1 0 0 0.5)\r\n"
    "}\r\n"
    "Object \"box\" {\r\n"
    "\tdepth 0\r\n"
    "\ttranslation 1 2 3\r\n"
    "\tvertex 4 {\r\n"
    "\t\t1 2 3\r\n"
    "\t\t2 2 3\r\n"
    "\t\t2 3 3\r\n"
    "\t\t1 3 3\r\n"
    "\t}\r\n"
    "\tface 3 {\r\n"
    "\t\t4 V(0 1 2 3) M(0) UV(0 0 1 0 1 1 0 1) COL(16711935 16711935 16711935 16711935)\r\n"
    "\t\t2 V(0 1)\r\n"
    "\t\t3 V(0 2 3) M(1)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Eof\r\n";

std::string Mqo(const char* header, const char* body)
{
    return std::string(header) + body;
}

std::vector<uint8_t> Deflate(const std::string& text)
{
    z_stream stream = {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, text.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void PutLocalHeader(std::vector<uint8_t>& zip, const std::string& name, uint16_t method, const std::vector<uint8_t>& data,
                    uint32_t unpacked)
{
    uint8_t h[30] = {'P', 'K', 3, 4};
    std::memcpy(h + 8, &method, 2);
    uint32_t packed = static_cast<uint32_t>(data.size());
    std::memcpy(h + 18, &packed, 4);
    std::memcpy(h + 22, &unpacked, 4);
    uint16_t n = static_cast<uint16_t>(name.size());
    std::memcpy(h + 26, &n, 2);
    zip.insert(zip.end(), h, h + 30);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
}

// A ZIP file: a text file first, then the MQO entry under the given name and method.
std::vector<uint8_t> Zip(const std::string& text, const std::string& name, uint16_t method, int32_t sizeError = 0)
{
    std::vector<uint8_t> zip;
    std::string readme = "read me";
    PutLocalHeader(zip, "readme.txt", 0, std::vector<uint8_t>(readme.begin(), readme.end()), 7);
    std::vector<uint8_t> data = method == 8 ? Deflate(text) : std::vector<uint8_t>(text.begin(), text.end());
    PutLocalHeader(zip, name, method, data, static_cast<uint32_t>(text.size() + sizeError));
    const uint8_t central[] = {'P', 'K', 1, 2, 0, 0};
    zip.insert(zip.end(), central, central + sizeof central);
    return zip;
}

class MqoFile : public ModelLibrary {
protected:
    int LoadBytes(const void* data, size_t size) { return MV1LoadModelFromImage(data, static_cast<int>(size)); }
    int LoadText(const std::string& text) { return LoadBytes(text.data(), text.size()); }
};

} // namespace

TEST_F(MqoFile, MaterialsObjectAndFacesReadAsWritten)
{
    int model = LoadText(Mqo(CRLF_HEADER, BODY));
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->FrameNum, 1);
    EXPECT_STREQ(base->Frame[0].Name, "box");
    // translation 1 2 3 places the frame at (1, 2, -3); the first vertex lies at the frame's origin.
    EXPECT_FLOAT_EQ(base->Frame[0].Translate.z, -3.0f);
    const MV1_BASE_MATERIAL* red = MaterialNamed(base, "red");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->Diffuse.r, 0.4f);
    EXPECT_FLOAT_EQ(red->Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(red->Emissive.g, 0.25f);
    EXPECT_FLOAT_EQ(red->SpecularPower, 20.0f);
    const MV1_BASE_MATERIAL* clear = MaterialNamed(base, "clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_FLOAT_EQ(clear->Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(clear->Diffuse.a, 0.5f);
    // The quad gives two triangles, the two-corner face is dropped, the triangle stays.
    EXPECT_EQ(base->TriangleNum, 3);
    const MV1_BASE_FRAME* frame = &base->Frame[0];
    bool origin = false, corner = false;
    for (int p = 0; p < frame->PositionNum; p++) {
        const VEC3& v = MV1_FramePosition(frame, p)->Position;
        origin = origin || (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
        corner = corner || (std::fabs(v.x - 1.0f) < 1e-5f && std::fabs(v.y - 1.0f) < 1e-5f && v.z == 0.0f);
    }
    EXPECT_TRUE(origin);
    EXPECT_TRUE(corner);
    // COL 16711935 on material red (0.4 grey): red 0.4, green 0, blue 0.4, alpha 0.
    bool coloured = false;
    for (int m = 0; m < base->MeshNum; m++) {
        const MV1_BASE_MESH* mesh = &base->Mesh[m];
        if (mesh->Material != red || mesh->VertexNum == 0) continue;
        const uint8_t* c = MV1_MeshVertex(mesh, 0)->DiffuseColor;
        coloured = c[2] == 102 && c[1] == 0 && c[0] == 102 && c[3] == 0;
    }
    EXPECT_TRUE(coloured);
    // Without its depth line an object's first word is passed over: the translation written there is lost.
    std::string noDepth = Mqo(CRLF_HEADER, BODY);
    noDepth.replace(noDepth.find("\tdepth 0\r\n"), 10, "");
    int flat = LoadText(noDepth);
    ASSERT_GE(flat, 0);
    EXPECT_FLOAT_EQ(BaseOf(flat)->Frame[0].Translate.z, 0.0f);
}

// The number after the file's materials names the default material "NoMaterial", the one faces without M get;
// one past it is refused (DamagedFilesFailWithoutALeak).
TEST_F(MqoFile, AFaceMayNameTheDefaultMaterialByNumber)
{
    std::string text = Mqo(CRLF_HEADER, BODY);
    text.replace(text.find("M(1)"), 4, "M(2)");
    int model = LoadText(text);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    EXPECT_EQ(base->TriangleNum, 3);
    const MV1_BASE_MATERIAL* none = MaterialNamed(base, "NoMaterial");
    ASSERT_NE(none, nullptr);
    int triangles = 0;
    for (int m = 0; m < base->MeshNum; m++) {
        if (base->Mesh[m].Material == none) triangles += base->Mesh[m].TriangleNum;
    }
    EXPECT_EQ(triangles, 1);
}

// Objects hang by depth under the last object read one level up, also one read before a shallower object; a
// depth with no object above it hangs at the root. Without its depth line the first word of the block is lost
// with it (visible 0 there leaves the object visible), shading 0 takes the smoothing away whether facet comes
// before or after it, and facet is in degrees.
TEST_F(MqoFile, ObjectsHangByDepthAndKeepTheirAttributes)
{
    struct ObjectCase {
        const char* Name;
        const char* Lines;
        const char* Parent; // null for the root
        int Visible;
        float Smoothing; // radians; negative: the reader's default
    };
    const ObjectCase cases[] = {
        {"a", " depth 0\r\n visible 15\r\n facet 30\r\n", nullptr, 1, 0.5235988f},
        {"b", " depth 1\r\n visible 0\r\n shading 0\r\n facet 59.5\r\n", "a", 0, 0.0f},
        {"c", " depth 0\r\n visible 3\r\n facet 59.5\r\n shading 0\r\n", nullptr, 0, 0.0f},
        {"d", " depth 2\r\n shading 1\r\n facet 30\r\n", "b", 1, 0.5235988f},
        {"e", " depth 7\r\n", nullptr, 1, -1.0f},
        {"f", " visible 0\r\n", nullptr, 1, -1.0f},
    };
    std::string body;
    for (const ObjectCase& c : cases) {
        body += std::string("Object \"") + c.Name + "\" {\r\n" + c.Lines +
                " vertex 3 {\r\n 0 0 0\r\n 1 0 0\r\n 0 1 0\r\n }\r\n face 1 {\r\n 3 V(0 1 2)\r\n }\r\n}\r\n";
    }
    body += "Eof\r\n";
    int model = LoadText(Mqo(CRLF_HEADER, body.c_str()));
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->FrameNum, 6);
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const MV1_BASE_FRAME* frame = nullptr;
        for (int f = 0; f < base->FrameNum; f++) {
            if (std::strcmp(base->Frame[f].Name, c.Name) == 0) frame = &base->Frame[f];
        }
        ASSERT_NE(frame, nullptr);
        if (c.Parent == nullptr) {
            EXPECT_EQ(frame->Parent, nullptr);
        } else {
            ASSERT_NE(frame->Parent, nullptr);
            EXPECT_STREQ(frame->Parent->Name, c.Parent);
        }
        EXPECT_EQ(frame->Flag & 1, c.Visible);
        EXPECT_NEAR(frame->SmoothingAngle, c.Smoothing < 0.0f ? MV1_READ_DEFAULT_SMOOTHING_ANGLE : c.Smoothing, 1e-6f);
    }
}

// A material with dbls(1) has every face of it triangulated twice, the copy reversed, and its mesh keeps
// back-face culling; dbls(0) leaves the faces single.
TEST_F(MqoFile, DoubleSidedMaterialsAddReversedFacesAndKeepCulling)
{
    for (int dbls : {0, 1}) {
        std::string body = BODY;
        const std::string red = "\"red\" ";
        body.insert(body.find(red) + red.size(), "dbls(" + std::to_string(dbls) + ") ");
        int model = LoadText(Mqo(CRLF_HEADER, body.c_str()));
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        // The quad of red gives two triangles (four with their reversed copies), clear's triangle one.
        EXPECT_EQ(base->TriangleNum, dbls ? 5 : 3) << "dbls " << dbls;
        for (int m = 0; m < base->MeshNum; m++) EXPECT_EQ(base->Mesh[m].BackCulling, 1) << "dbls " << dbls;
        MV1DeleteModelHandle(model);
    }
}

TEST_F(MqoFile, TheLfHeaderEndsWhereItsLinesEnd)
{
    const char body[] = "Object \"a\" {\n depth 0\n vertex 3 {\n 0 0 0\n 1 0 0\n 0 1 0\n }\n face 1 {\n 3 V(0 1 2)\n }\n}\nEof\n";
    int model = LoadText(Mqo(LF_HEADER, body));
    ASSERT_GE(model, 0);
    EXPECT_EQ(BaseOf(model)->FrameNum, 1);
    EXPECT_EQ(BaseOf(model)->TriangleNum, 1);
}

TEST_F(MqoFile, MirroringAddsTheImageAndSharesVerticesOnThePlane)
{
    const char body[] =
        "Object \"half\" {\r\n depth 0\r\n mirror 1\r\n mirror_axis 1\r\n vertex 3 {\r\n 0 0 0\r\n 1 0 0\r\n 0 1 0\r\n }\r\n"
        " face 1 {\r\n 3 V(0 1 2)\r\n }\r\n}\r\nEof\r\n";
    int model = LoadText(Mqo(CRLF_HEADER, body));
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    EXPECT_EQ(base->TriangleNum, 2);
    bool mirrored = false;
    const MV1_BASE_FRAME* frame = &base->Frame[0];
    for (int p = 0; p < frame->PositionNum; p++) mirrored = mirrored || MV1_FramePosition(frame, p)->Position.x == -1.0f;
    EXPECT_TRUE(mirrored);
}

// Only mirror 1 adds the images, one for each combination of the mirror_axis bits; without that line there are none.
TEST_F(MqoFile, MirrorModesAndAxes)
{
    struct Case {
        const char* Lines;
        int Triangles;
        VEC3 Image; // a position only a mirror image has
    };
    const Case cases[] = {
        {" mirror 1\r\n mirror_axis 1\r\n", 2, {-1, 0, 0}},
        {" mirror 1\r\n", 1, {}},
        {" mirror 2\r\n", 1, {}},
        {" mirror 1\r\n mirror_axis 2\r\n", 2, {0, -1, 0}},
        {" mirror 2\r\n mirror_axis 2\r\n", 1, {}},
        {" mirror 1\r\n mirror_axis 3\r\n", 4, {-1, -1, 0}},
        {" mirror 1\r\n mirror_axis 0\r\n", 1, {}},
        {" mirror 0\r\n mirror_axis 1\r\n", 1, {}},
        {"", 1, {}},
    };
    for (const Case& c : cases) {
        std::string body = std::string("Object \"half\" {\r\n depth 0\r\n") + c.Lines +
                           " vertex 3 {\r\n 1 0 0\r\n 1 1 0\r\n 0 1 0\r\n }\r\n face 1 {\r\n 3 V(0 1 2)\r\n }\r\n}\r\nEof\r\n";
        int model = LoadText(Mqo(CRLF_HEADER, body.c_str()));
        ASSERT_GE(model, 0) << c.Lines;
        const MV1_BASE_MODEL* base = BaseOf(model);
        EXPECT_EQ(base->TriangleNum, c.Triangles) << c.Lines;
        if (c.Triangles == 1) continue;
        bool found = false;
        const MV1_BASE_FRAME* frame = &base->Frame[0];
        for (int p = 0; p < frame->PositionNum; p++) {
            const VEC3& v = MV1_FramePosition(frame, p)->Position;
            found = found || (v.x == c.Image.x && v.y == c.Image.y && v.z == c.Image.z);
        }
        EXPECT_TRUE(found) << c.Lines;
    }
}

// Each mirror image faces outwards like the object: its face normal is the object's reflected across the
// image's planes, which takes reversed corners for one or three planes and the corners as read for two.
TEST_F(MqoFile, MirrorImagesFaceOutwardsAcrossEveryCombinationOfPlanes)
{
    for (int axes = 1; axes <= 7; axes++) {
        SCOPED_TRACE(axes);
        std::string body = "Object \"half\" {\r\n depth 0\r\n mirror 1\r\n mirror_axis " + std::to_string(axes) +
                           "\r\n vertex 3 {\r\n 1 1 1\r\n 3 1 1\r\n 1 2 1\r\n }\r\n face 1 {\r\n 3 V(0 1 2)\r\n }\r\n}\r\nEof\r\n";
        int model = LoadText(Mqo(CRLF_HEADER, body.c_str()));
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        std::vector<VEC3> centres, normals;
        for (int i = 0; i < base->MeshNum; i++) {
            const MV1_BASE_MESH* mesh = &base->Mesh[i];
            for (int f = 0; f < mesh->FaceNum; f++) {
                VEC3 p[3];
                for (int k = 0; k < 3; k++) {
                    int vertex = static_cast<int>(mesh->Face[f].VertexIndex[k]);
                    p[k] = MV1_FramePosition(mesh->Container, MV1_MeshVertex(mesh, vertex)->PositionIndex)->Position;
                }
                centres.push_back(Vec3Scale(Vec3Add(Vec3Add(p[0], p[1]), p[2]), 1.0f / 3.0f));
                normals.push_back(Vec3GetNormalized(Vec3Cross(Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0]))));
            }
        }
        const int planes = (axes & 1) + ((axes >> 1) & 1) + ((axes >> 2) & 1);
        ASSERT_EQ(static_cast<int>(centres.size()), 1 << planes);
        std::set<int> images;
        for (size_t i = 0; i < centres.size(); i++) {
            SCOPED_TRACE(i);
            // The planes this image lies across, seen from the first face.
            const float* c0 = &centres[0].x;
            const float* ci = &centres[i].x;
            const float* n0 = &normals[0].x;
            const float* ni = &normals[i].x;
            int flipped = 0;
            for (int a = 0; a < 3; a++) {
                const bool across = (c0[a] < 0) != (ci[a] < 0);
                if (across) flipped |= 1 << a;
                EXPECT_NEAR(ni[a], across ? -n0[a] : n0[a], 1e-5f) << "axis " << a;
            }
            EXPECT_EQ(flipped & ~axes, 0);
            images.insert(flipped);
        }
        EXPECT_EQ(static_cast<int>(images.size()), 1 << planes) << "one image per combination";
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

namespace {

// A BVertex block of the given float bit patterns, three per vertex, little-endian.
std::string BinaryVertices(const std::vector<uint32_t>& bits, int declaredBytes = -1, const char* end = "]")
{
    std::string raw;
    for (uint32_t b : bits) {
        for (int i = 0; i < 4; i++) raw += static_cast<char>((b >> (8 * i)) & 255);
    }
    int bytes = declaredBytes >= 0 ? declaredBytes : static_cast<int>(raw.size());
    return "\tBVertex " + std::to_string(bits.size() / 3) + " {\r\n\t\tVector " + std::to_string(bytes) + " [" + raw + end +
           "\r\n\t}\r\n";
}

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Every position of every frame, in model space.
std::vector<VEC3> ModelPositions(const MV1_BASE_MODEL* base)
{
    std::vector<VEC3> out;
    for (int f = 0; f < base->FrameNum; f++) {
        const MV1_BASE_FRAME* frame = &base->Frame[f];
        for (int p = 0; p < frame->PositionNum; p++) out.push_back(MV1_FramePosition(frame, p)->Position);
    }
    return out;
}

bool HasNear(const std::vector<VEC3>& positions, const VEC3& want)
{
    for (const VEC3& v : positions) {
        if (std::fabs(v.x - want.x) < 1e-4f && std::fabs(v.y - want.y) < 1e-4f && std::fabs(v.z - want.z) < 1e-4f) {
            return true;
        }
    }
    return false;
}

// The test body's box with its vertex block in binary form: the float bits
// start with a byte that looks like a space and hold a '}' and a ']'.
const std::vector<uint32_t> BOX_BITS = {0x3F800020, 0x40000000, 0x40400000, 0x40000000, 0x4000007D, 0x40400000,
                                        0x40000000, 0x40400000, 0x4040005D, 0x3F800000, 0x40400000, 0x40400000};

std::string Replaced(std::string text, const char* from, const std::string& to)
{
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, std::strlen(from), to);
    return text;
}

const char TEXT_VERTICES[] = "\tvertex 4 {\r\n\t\t1 2 3\r\n\t\t2 2 3\r\n\t\t2 3 3\r\n\t\t1 3 3\r\n\t}\r\n";

} // namespace

// What newer modellers add (binary vertices, vertex attribute blocks, face
// parts of their own, empty chunks) is read or passed over: the model is the
// one the plain form gives.
TEST_F(MqoFile, NewerModellerBlocksReadLikeThePlainForm)
{
    std::string plain = Mqo(CRLF_HEADER, BODY);
    ASSERT_NE(plain.find(TEXT_VERTICES), std::string::npos);
    std::string binary = Replaced(plain, TEXT_VERTICES, BinaryVertices(BOX_BITS));
    std::string attributes = Replaced(plain, "\tface 3", "\tvertexattr {\r\n\t\tuid {\r\n\t\t\t1\r\n\t\t\t2\r\n\t\t}\r\n\t}\r\n\tface 3");
    std::string parts = Replaced(Replaced(plain, "UV(0 0 1 0 1 1 0 1)", "UV(0 0 1 0 1 1 0 1) N(0 0 -1 0 0 -1 0 0 -1 0 0 -1)"),
                                 "3 V(0 2 3) M(1)", "3 V(0 2 3) UID(7) M(1) CRS(0 0 0)");
    std::string empty = Replaced(plain, "Material 2", "Scene {\r\n}\r\nThumbNail {\r\n\t{\r\n\t}\r\n}\r\nMaterial 2");
    empty = Replaced(empty, "Eof", "BackImage {\r\n}\r\nEof");
    std::string mirrored = Replaced(empty, "\tdepth 0\r\n", "\tdepth 0\r\n\tmirror 1\r\n\tmirror_axis 1\r\n");
    std::vector<VEC3> want;
    for (size_t i = 0; i < BOX_BITS.size(); i += 3) {
        // In the frame's space: translation 1 2 3 and z flipped.
        want.push_back(VEC3{FromBits(BOX_BITS[i]) - 1, FromBits(BOX_BITS[i + 1]) - 2, 3 - FromBits(BOX_BITS[i + 2])});
    }
    const struct {
        const char* Name;
        std::string Text;
        bool Binary;
    } cases[] = {{"binary vertices", binary, true}, {"vertex attributes", attributes, false},
                 {"face parts", parts, false},      {"empty chunks", empty, false}};
    for (const auto& c : cases) {
        int model = LoadText(c.Text);
        ASSERT_GE(model, 0) << c.Name;
        const MV1_BASE_MODEL* base = BaseOf(model);
        EXPECT_EQ(base->FrameNum, 1) << c.Name;
        EXPECT_EQ(base->TriangleNum, 3) << c.Name;
        std::vector<VEC3> positions = ModelPositions(base);
        for (const VEC3& v : want) {
            VEC3 plainPlace = {std::round(v.x), std::round(v.y), std::round(v.z)};
            EXPECT_TRUE(HasNear(positions, c.Binary ? v : plainPlace)) << c.Name << " " << v.x << " " << v.y << " " << v.z;
        }
    }
    // An empty chunk before the object no longer hides it from the object pass.
    int model = LoadText(mirrored);
    ASSERT_GE(model, 0);
    EXPECT_EQ(BaseOf(model)->TriangleNum, 6);

    int before = Memory_GetAllocCount();
    const struct {
        const char* Name;
        std::string Block;
    } damaged[] = {
        {"bytes not 12 per vertex", BinaryVertices(BOX_BITS, 44)},
        {"bytes past the file", BinaryVertices(BOX_BITS, 100000)},
        {"no closing bracket", BinaryVertices(BOX_BITS, -1, ")")},
        {"no vertex of its own", BinaryVertices({})},
    };
    for (const auto& d : damaged) {
        std::string bad = Replaced(plain, TEXT_VERTICES, d.Block);
        EXPECT_EQ(LoadText(bad), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), before) << d.Name;
    }
    EXPECT_EQ(LoadText(Replaced(parts, "N(0 0 -1", "N{0 0 -1")), -1);
    EXPECT_EQ(Memory_GetAllocCount(), before);
}

TEST_F(MqoFile, ZipEntriesInflateOrCopyAndOthersFail)
{
    std::string text = Mqo(CRLF_HEADER, BODY);
    struct ZipCase {
        const char* Name;
        std::string Entry;
        uint16_t Method;
        int32_t SizeError;
        bool Loads;
    };
    const ZipCase cases[] = {
        {"deflated", "model.mqo", 8, 0, true},   {"stored", "dir/a.mqo", 0, 0, true},
        {"upper case", "MODEL.MQO", 8, 0, false}, {"other method", "model.mqo", 12, 0, false},
        {"short output", "model.mqo", 8, 5, false}, {"stored size off", "model.mqo", 0, 3, false},
    };
    for (const ZipCase& c : cases) {
        std::vector<uint8_t> zip = Zip(text, c.Entry, c.Method, c.SizeError);
        int model = LoadBytes(zip.data(), zip.size());
        EXPECT_EQ(model >= 0, c.Loads) << c.Name;
        if (model >= 0) {
            EXPECT_EQ(BaseOf(model)->TriangleNum, 3) << c.Name;
        }
    }
}

// An unpacked size the entry's bytes cannot give is refused before that size is allocated. Allocations of the
// claimed size are made to fail, so a load that tried one logs the memory failure; at 1032 bytes to a packed
// byte deflate could give the size, and the block is asked for.
TEST_F(MqoFile, ZipSizesTheBytesCannotGiveAreRefusedUnallocated)
{
    std::string text = Mqo(CRLF_HEADER, BODY);
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t deflated = static_cast<int64_t>(Deflate(text).size());
    struct SizeCase {
        const char* Name;
        uint16_t Method;
        int64_t Claimed;
        bool Allocated;
    };
    const SizeCase cases[] = {
        {"deflated, past 1032 to a byte", 8, 1032 * deflated + 1, false},
        {"deflated, 1032 to a byte", 8, 1032 * deflated, true},
        {"stored, longer", 0, size + 3, false},
        {"stored, shorter", 0, size - 3, false},
    };
    for (const SizeCase& c : cases) {
        std::vector<uint8_t> zip = Zip(text, "model.mqo", c.Method, static_cast<int32_t>(c.Claimed - size));
        int model = 0;
        Memory_FailAllocationsOfSize(static_cast<size_t>(c.Claimed));
        std::wstring log = CaptureLog([&] { model = LoadBytes(zip.data(), zip.size()); });
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(model, -1) << c.Name;
        const bool allocated = log.find(L"解凍した MQO ファイルを格納するメモリの確保に失敗しました") != std::wstring::npos;
        EXPECT_EQ(allocated, c.Allocated) << c.Name;
        if (!c.Allocated) {
            EXPECT_NE(log.find(L"ZIP ファイル内の MQO ファイルの展開に失敗しました"), std::wstring::npos) << c.Name;
        }
    }
}

TEST_F(MqoFile, DamagedFilesFailWithoutALeak)
{
    std::string good = Mqo(CRLF_HEADER, BODY);
    struct Damage {
        const char* Name;
        const char* From;
        const char* To;
    };
    const Damage damages[] = {
        {"material index past the materials", "M(1)", "M(7)"},
        {"material index past the default material", "M(1)", "M(3)"},
        {"negative material", "M(1)", "M(-1)"},
        {"vertex index past the vertices", "V(0 2 3)", "V(0 2 9)"},
        {"huge vertex count", "vertex 4", "vertex 2147483647"},
        {"huge face count", "face 3", "face 2147483647"},
        {"material count", "Material 2", "Material 4294967295"},
        {"unclosed string", "\"clear\"", "\"clear"},
        {"corners past a face", "3 V(0 2 3)", "9999 V(0 2 3)"},
    };
    // The first load sets up the handle tables; they stay.
    int warm = LoadText(good);
    ASSERT_GE(warm, 0);
    MV1DeleteModelHandle(warm);
    int before = Memory_GetAllocCount();
    for (const Damage& d : damages) {
        std::string bad = good;
        size_t at = bad.find(d.From);
        ASSERT_NE(at, std::string::npos) << d.Name;
        bad.replace(at, std::strlen(d.From), d.To);
        EXPECT_EQ(LoadText(bad), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), before) << d.Name;
    }
    // Every cut of the file loads or fails cleanly; the header alone has no object.
    for (size_t n = 0; n < good.size(); n += 7) {
        int model = LoadBytes(good.data(), n);
        if (model >= 0) MV1DeleteModelHandle(model);
    }
    EXPECT_EQ(Memory_GetAllocCount(), before);
}

TEST_F(MqoFile, DamagedMaterialLinesLogTheirOwnLine)
{
    struct LineCase {
        const char* Name;
        const char* Body;
        const wchar_t* Line;
    };
    const LineCase cases[] = {
        {"no ( after an attribute", "Material 1 {\r\n\t\"a\" col 1 1 1 1)\r\n}\r\nEof\r\n",
         L"MQO Load Error : No.0 の Material の col の後に ( がありませんでした\n"},
        {"no ) after its values", "Material 1 {\r\n\t\"a\" dif(0.8 x)\r\n}\r\nEof\r\n",
         L"MQO Load Error : No.0 の Material の dif の数値の後に ) がありませんでした\n"},
        {"text ending in a material line", "Material 1 {\r\n\t\"a\" col(1 1 1 1)",
         L"MQO Load Error : No.0 の Material の読み込み中にエラーが発生しました\n"},
    };
    for (const LineCase& c : cases) {
        int model = 0;
        std::wstring log = CaptureLog([&] { model = LoadText(Mqo(CRLF_HEADER, c.Body)); });
        EXPECT_EQ(model, -1) << c.Name;
        EXPECT_NE(log.find(c.Line), std::wstring::npos) << c.Name << "\n" << std::string(log.begin(), log.end());
    }
}

TEST(MqoText, WordsNumbersAndStringsStopAtTheEnd)
{
    const char text[] = "  abc_1 -1.5E3 (\"q\\x\" \"open";
    MQO_MODEL m = {CHAR_CODE_CP932, reinterpret_cast<const uint8_t*>(text), static_cast<int>(sizeof text - 1),
                   reinterpret_cast<const uint8_t*>(text)};
    char word[16];
    EXPECT_EQ(MV1_MQO_ReadWord(&m, word, sizeof word), 0);
    EXPECT_STREQ(word, "abc_1");
    EXPECT_FLOAT_EQ(MV1_MQO_ReadFloat(&m), -1.5f);
    EXPECT_EQ(MV1_MQO_ReadWord(&m, word, sizeof word), 0);
    EXPECT_STREQ(word, "E3");
    EXPECT_EQ(MV1_MQO_ReadWord(&m, word, sizeof word), 0);
    EXPECT_STREQ(word, "(");
    EXPECT_EQ(MV1_MQO_ReadString(&m, word, sizeof word), 0);
    EXPECT_STREQ(word, "q\\x");
    EXPECT_EQ(MV1_MQO_ReadWord(&m, word, sizeof word), -1);
    EXPECT_EQ(MV1_MQO_ReadWord(&m, word, sizeof word), 1);
    const char stall[] = "Thing # x { a { b } }";
    MQO_MODEL s = {CHAR_CODE_CP932, reinterpret_cast<const uint8_t*>(stall), static_cast<int>(sizeof stall - 1),
                   reinterpret_cast<const uint8_t*>(stall)};
    EXPECT_EQ(MV1_MQO_SkipChunk(&s), 0);
    EXPECT_EQ(MV1_MQO_SkipSpace(&s, 0), 1);
    // A string left open before the body or inside it ends the skip at the end of the data, not past it.
    for (const char* open : {"Thing \"open", "Thing { a \"open"}) {
        MQO_MODEL o = {CHAR_CODE_CP932, reinterpret_cast<const uint8_t*>(open), static_cast<int>(std::strlen(open)),
                       reinterpret_cast<const uint8_t*>(open)};
        EXPECT_EQ(MV1_MQO_SkipChunk(&o), -1) << open;
        EXPECT_EQ(o.Pos - o.Data, o.DataSize) << open;
    }
}

// PMD files made by the test writer: bones into frames parents first, skin
// weights, materials with their toon, texture and sphere-map textures, the
// morph mesh and its shape, rigid bodies and joints by physics mode, and
// damaged files refused without a leak.
#include "HvModelTestSupport.h"
#include "HvModelLoader.h"
#include "HvTestModelFiles.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class PmdFileTest : public ModelFileLibrary {
protected:
    int LoadPmd(const PmdFile& file)
    {
        std::vector<uint8_t> bytes = WritePmd(file);
        return LoadBytes(bytes, bytes.size());
    }
};

const MV1_BASE_FRAME* FrameNamed(const MV1_BASE_MODEL* base, const char* name)
{
    for (int i = 0; i < base->FrameNum; i++) {
        if (std::strcmp(base->Frame[i].Name, name) == 0) return &base->Frame[i];
    }
    return nullptr;
}

std::string TextureName(const MV1_BASE_MODEL* base, int index)
{
    return index >= 0 && index < base->TextureNum ? base->Texture[index].Name : "";
}

void ExpectVec3(const VEC3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

} // namespace

TEST_F(PmdFileTest, BonesMeshMaterialsMorphsAndPhysicsLoadAsWritten)
{
    MV1SetLoadModelUsePhysicsMode(2);
    PmdFile file = SamplePmd();
    // Spring angles in degrees, chosen where multiplying by pi before dividing by 180 rounds otherwise than
    // multiplying by pi / 180.
    const float springDegrees[3] = {5.0f, 7.0f, 10.0f};
    for (int i = 0; i < 3; i++) file.Joints[0].Values[21 + i] = springDegrees[i];
    int model = LoadPmd(file);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    // "Mesh" and the three bones; the knee, listed before its parent, still hangs under it.
    ASSERT_EQ(base->FrameNum, 4);
    const MV1_BASE_FRAME* mesh = FrameNamed(base, "Mesh");
    const MV1_BASE_FRAME* center = FrameNamed(base, PMD_CENTER);
    const MV1_BASE_FRAME* leg = FrameNamed(base, "leg");
    const MV1_BASE_FRAME* knee = FrameNamed(base, PMD_LEFT_KNEE);
    ASSERT_TRUE(mesh && center && leg && knee);
    EXPECT_EQ(mesh->Parent, nullptr);
    EXPECT_EQ(center->Parent, nullptr);
    EXPECT_EQ(leg->Parent, center);
    EXPECT_EQ(knee->Parent, leg);
    ExpectVec3(center->Translate, 0, 0.5f, 0, "centre");
    ExpectVec3(leg->Translate, 1, -0.5f, 0, "leg");
    ExpectVec3(knee->Translate, 0, 1, 0, "knee");
    // Every bone carries vertices; the morph mesh takes the second triangle, the mesh keeps the first.
    EXPECT_EQ(base->SkinBoneNum, 3);
    EXPECT_EQ(base->TriangleNum, 2);
    ASSERT_EQ(base->ShapeNum, 1);
    EXPECT_STREQ(base->Shape[0].Name, "smile");

    const MV1_BASE_MATERIAL* first = MaterialNamed(base, "Mat_0");
    const MV1_BASE_MATERIAL* second = MaterialNamed(base, "Mat_1");
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->Diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(first->SpecularPower, 5.0f);
    EXPECT_FLOAT_EQ(first->Specular.b, 0.3f);
    EXPECT_FLOAT_EQ(first->Specular.a, 0.0f);
    EXPECT_FLOAT_EQ(first->Ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(first->OutlineWidth, 0.01f);
    EXPECT_FLOAT_EQ(first->OutlinePixelWidth, 1.1f);
    EXPECT_EQ(first->Type, 2);
    // Toon index 1 names "toon02.bmp*x", cut at the star; toon 255 is the shared default.
    EXPECT_EQ(TextureName(base, first->DiffuseToonTexture), "toon02.bmp");
    EXPECT_EQ(TextureName(base, second->DiffuseToonTexture), "toon0.bmp");
    ASSERT_EQ(first->DiffuseLayerNum, 1);
    EXPECT_EQ(TextureName(base, first->DiffuseLayer[0].Texture), "skin.bmp");
    EXPECT_EQ(TextureName(base, first->SphereMapTexture), "light.spa");
    EXPECT_EQ(first->SphereMapBlendType, 1);
    EXPECT_EQ(second->DiffuseLayerNum, 0);
    EXPECT_EQ(TextureName(base, second->SphereMapTexture), "shine.sph");
    EXPECT_EQ(second->SphereMapBlendType, 2);
    EXPECT_FLOAT_EQ(second->Diffuse.a, 0.5f);

    ASSERT_EQ(base->PhysicsRigidBodyNum, 2);
    const MV1_BASE_RIGIDBODY* head = &base->PhysicsRigidBody[0];
    EXPECT_STREQ(head->Name, "head");
    ExpectVec3(head->Position, 0, 1, 0, "head body");
    ASSERT_EQ(base->PhysicsJointNum, 1);
    const MV1_BASE_JOINT* joint = &base->PhysicsJoint[0];
    EXPECT_EQ(joint->RigidBodyA, &base->PhysicsRigidBody[0]);
    EXPECT_EQ(joint->RigidBodyB, &base->PhysicsRigidBody[1]);
    ExpectVec3(joint->Position, 0, 0.1f, 0.2f, "joint");
    const float spring[3] = {joint->AngularSpring.x, joint->AngularSpring.y, joint->AngularSpring.z};
    for (int i = 0; i < 3; i++) EXPECT_EQ(spring[i], springDegrees[i] * 3.1415927f / 180.0f) << i;
}

TEST_F(PmdFileTest, PhysicsModesChooseWhatReachesTheModel)
{
    PmdFile file = SamplePmd();
    for (int mode : {0, 1, 2}) {
        MV1SetLoadModelUsePhysicsMode(mode);
        int model = LoadPmd(file);
        ASSERT_GE(model, 0) << mode;
        EXPECT_EQ(BaseOf(model)->PhysicsRigidBodyNum, mode == 2 ? 2 : 0) << mode;
        EXPECT_EQ(BaseOf(model)->PhysicsJointNum, mode == 2 ? 1 : 0) << mode;
    }
    // A rigid-body count of 0xFDFDFDFD means no physics section; a file may end after its bone groups.
    MV1SetLoadModelUsePhysicsMode(2);
    std::vector<uint8_t> bytes = WritePmd(file);
    size_t bodies = bytes.size() - 4 - PMD_JOINT_BYTES - 4 - 2 * PMD_RIGIDBODY_BYTES;
    const uint8_t none[4] = {0xFD, 0xFD, 0xFD, 0xFD};
    std::memcpy(bytes.data() + bodies, none, 4);
    int model = LoadBytes(bytes, bodies + 4);
    ASSERT_GE(model, 0);
    EXPECT_EQ(BaseOf(model)->PhysicsRigidBodyNum, 0);
    file.Optional = false;
    model = LoadPmd(file);
    ASSERT_GE(model, 0);
    EXPECT_EQ(TextureName(BaseOf(model), MaterialNamed(BaseOf(model), "Mat_0")->DiffuseToonTexture), "toon0.bmp");
}

TEST_F(PmdFileTest, TextureFieldsSplitIntoTextureAndSphereMap)
{
    struct Field {
        const char* Text;
        const char* Texture;
        const char* Sphere;
        int Mode;
    };
    const Field fields[] = {
        {"a.bmp", "a.bmp", "", 2},          {"a.bmp*b.spa", "a.bmp", "b.spa", 1}, {"b.sph", "", "b.sph", 2},
        {"b.spa", "", "b.spa", 1},          {"a.png*b.sph", "a.png", "b.sph", 2}, {"", "", "", 2},
        {"a.tga*b.bmp", "a.tga", "b.bmp", 2}, {"abc*d.xa", "abc", "d.xa", 1},
    };
    for (const Field& f : fields) {
        PmdFile file = SamplePmd();
        file.Materials[1].Texture = f.Text;
        int model = LoadPmd(file);
        ASSERT_GE(model, 0) << f.Text;
        const MV1_BASE_MODEL* base = BaseOf(model);
        const MV1_BASE_MATERIAL* m = MaterialNamed(base, "Mat_1");
        EXPECT_EQ(m->DiffuseLayerNum > 0 ? TextureName(base, m->DiffuseLayer[0].Texture) : "", f.Texture) << f.Text;
        EXPECT_EQ(TextureName(base, m->SphereMapTexture), f.Sphere) << f.Text;
        if (f.Sphere[0] != '\0') {
            EXPECT_EQ(m->SphereMapBlendType, f.Mode) << f.Text;
        }
        MV1DeleteModelHandle(model);
    }
}

TEST_F(PmdFileTest, OddIndexCountsAndTablesPastTheirEndsAreHandled)
{
    // A toon index past the ten names falls back to the shared toon; a material of 0 indices joins no mesh.
    PmdFile file = SamplePmd();
    file.Materials[0].Toon = 200;
    file.Materials.push_back(file.Materials[1]);
    file.Materials[2].IndexCount = 0;
    int model = LoadPmd(file);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    EXPECT_EQ(TextureName(base, MaterialNamed(base, "Mat_0")->DiffuseToonTexture), "toon0.bmp");
    EXPECT_NE(MaterialNamed(base, "Mat_2"), nullptr);
    EXPECT_EQ(base->TriangleNum, 2);
    // Without materials the faces a morph moves go to a morph mesh that has none either.
    PmdFile bare = SamplePmd();
    bare.Materials.clear();
    int bareModel = LoadPmd(bare);
    ASSERT_GE(bareModel, 0);
    EXPECT_EQ(BaseOf(bareModel)->TriangleNum, 2);
}

TEST_F(PmdFileTest, DamagedFilesFailWithoutALeak)
{
    struct Damage {
        const char* Name;
        void (*Apply)(PmdFile&);
    };
    const Damage damages[] = {
        {"version 2", [](PmdFile& f) { f.Version = 2.0f; }},
        {"face index past the vertices", [](PmdFile& f) { f.Indices[4] = 9; }},
        {"material claims more faces", [](PmdFile& f) { f.Materials[1].IndexCount = 6; }},
        {"material count wraps past 32 bits", [](PmdFile& f) { f.Materials[1].IndexCount = 0xFFFFFFFFu; }},
        {"parent past the bones", [](PmdFile& f) { f.Bones[2].Parent = 7; }},
        {"parents in a cycle", [](PmdFile& f) { f.Bones[1].Parent = 0; }},
        {"IK bone past the bones", [](PmdFile& f) { f.IKs[0].Target = 3; }},
        {"IK chain past the bones", [](PmdFile& f) { f.IKs[0].Chain = {1, 40}; }},
        {"base morph vertex past the vertices", [](PmdFile& f) { f.Morphs[0].Vertices[0].Index = 4; }},
        {"morph entry past the base", [](PmdFile& f) { f.Morphs[1].Vertices[0].Index = 1; }},
        {"body bone past the bones", [](PmdFile& f) { f.Bodies[1].Bone = 3; }},
        {"centre body without a centre bone", [](PmdFile& f) { f.Bones[1].Name = "hip"; }},
        {"joint body past the bodies", [](PmdFile& f) { f.Joints[0].BodyB = 2; }},
    };
    MV1SetLoadModelUsePhysicsMode(2);
    int warm = LoadPmd(SamplePmd());
    ASSERT_GE(warm, 0);
    MV1DeleteModelHandle(warm);
    int before = Memory_GetAllocCount();
    for (const Damage& d : damages) {
        PmdFile file = SamplePmd();
        d.Apply(file);
        EXPECT_EQ(LoadPmd(file), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), before) << d.Name;
    }
    // Counts past the end of the file, at each table's count field.
    std::vector<uint8_t> good = WritePmd(SamplePmd());
    const size_t vertexCount = 283, indexCount = vertexCount + 4 + 4 * 38;
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (size_t at : {vertexCount, indexCount}) {
            std::vector<uint8_t> bad = good;
            std::memcpy(bad.data() + at, &count, 4);
            EXPECT_EQ(LoadBytes(bad, bad.size()), -1) << at << " " << count;
        }
    }
    // Every cut of the file loads (past the bone groups) or fails cleanly.
    for (size_t n = 0; n < good.size(); n += 3) {
        int model = LoadBytes(good, n);
        if (model >= 0) MV1DeleteModelHandle(model);
    }
    EXPECT_EQ(Memory_GetAllocCount(), before);
}

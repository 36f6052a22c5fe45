// PMX files made by the test writer, at each index width and text code and
// with a header of seven global bytes:
// bones into frames parents first, weights of every deform type, materials
// with shared and table toons, sphere modes and edges, texture paths with
// folders in both string forms, the vertex morph as a
// shape on the morph mesh, rigid bodies and joints by physics mode, records
// of the least size near the end of a file, and damaged files refused without
// a leak.
#include "HvModelLoader.h"
#include "HvModelTestSupport.h"
#include "HvTestModelFiles.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class PmxFileTest : public ModelFileLibrary {
protected:
    int LoadPmx(const PmxFile& file)
    {
        std::vector<uint8_t> bytes = WritePmx(file);
        return LoadBytes(bytes, bytes.size());
    }
};

const MV1_BASE_FRAME* FrameNamedW(const MV1_BASE_MODEL* base, const wchar_t* name)
{
    for (int i = 0; i < base->FrameNum; i++) {
        if (std::wcscmp(base->Frame[i].NameW, name) == 0) return &base->Frame[i];
    }
    return nullptr;
}

std::wstring TextureNameW(const MV1_BASE_MODEL* base, int index)
{
    return index >= 0 && index < base->TextureNum ? base->Texture[index].NameW : L"";
}

} // namespace

TEST_F(PmxFileTest, EveryIndexWidthAndTextCodeLoadsTheSameModel)
{
    MV1SetLoadModelUsePhysicsMode(2);
    struct Layout {
        uint8_t Encoding;
        uint8_t Sizes[6];
        uint8_t Globals;
    };
    const Layout layouts[] = {
        {0, {2, 1, 1, 2, 1, 1}, 8}, {1, {1, 1, 1, 1, 1, 1}, 8}, {0, {4, 4, 4, 4, 4, 4}, 10}, {1, {2, 2, 2, 2, 2, 2}, 8},
    };
    for (const Layout& layout : layouts) {
        PmxFile file = SamplePmx();
        file.Encoding = layout.Encoding;
        file.Globals = layout.Globals;
        std::memcpy(file.IndexSize, layout.Sizes, 6);
        int model = LoadPmx(file);
        ASSERT_GE(model, 0) << int(layout.Encoding) << " " << int(layout.Sizes[0]);
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->FrameNum, 4);
        EXPECT_STREQ(base->Frame[0].NameW, L"Mesh");
        const MV1_BASE_FRAME* center = FrameNamedW(base, L"\u30bb\u30f3\u30bf\u30fc");
        const MV1_BASE_FRAME* leg = FrameNamedW(base, L"leg"); // from its English name
        const MV1_BASE_FRAME* knee = FrameNamedW(base, L"\u5de6\u3072\u3056");
        ASSERT_TRUE(center && leg && knee);
        EXPECT_EQ(knee->Parent, leg);
        EXPECT_EQ(leg->Parent, center);
        EXPECT_FLOAT_EQ(leg->Translate.y, -0.5f);
        EXPECT_EQ(base->SkinBoneNum, 3);
        EXPECT_EQ(base->TriangleNum, 2);
        ASSERT_EQ(base->ShapeNum, 1);
        EXPECT_STREQ(base->Shape[0].NameW, L"smile");
        ASSERT_EQ(base->PhysicsRigidBodyNum, 2);
        ASSERT_EQ(base->PhysicsJointNum, 1);
        MV1DeleteModelHandle(model);
    }
}

// A header that counts seven global bytes still takes all eight values from offsets 9 to 16, and its sections
// begin at offset 16: there the rigid-body index width 4 is also the first byte of the model name's length.
TEST_F(PmxFileTest, AHeaderOfSevenGlobalBytesKeepsItsValuesInPlace)
{
    MV1SetLoadModelUsePhysicsMode(2);
    PmxFile file = SamplePmx();
    file.IndexSize[5] = 4;
    std::vector<uint8_t> eight = WritePmx(file);
    // Offsets 17 to 20 hold the length of the model name "model" (10 bytes of UTF-16), 21 to 30 the name.
    ASSERT_EQ(eight[16], 4);
    ASSERT_EQ(eight[17], 10);
    std::vector<uint8_t> seven(eight.begin(), eight.begin() + 16);
    seven[8] = 7;
    const uint8_t name[8] = {4, 0, 0, 0, 'm', 0, 'o', 0};
    seven.insert(seven.end(), name, name + 8);
    seven.insert(seven.end(), eight.begin() + 31, eight.end());
    int reference = LoadBytes(eight, eight.size());
    int model = LoadBytes(seven, seven.size());
    ASSERT_GE(reference, 0);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* a = BaseOf(reference);
    const MV1_BASE_MODEL* b = BaseOf(model);
    EXPECT_EQ(b->FrameNum, a->FrameNum);
    EXPECT_EQ(b->TriangleNum, a->TriangleNum);
    EXPECT_EQ(b->MaterialNum, a->MaterialNum);
    EXPECT_EQ(b->ShapeNum, a->ShapeNum);
    ASSERT_EQ(b->PhysicsRigidBodyNum, 2);
    ASSERT_EQ(b->PhysicsJointNum, 1);
    EXPECT_EQ(b->PhysicsJoint[0].RigidBodyA->Index, a->PhysicsJoint[0].RigidBodyA->Index);
    EXPECT_EQ(b->PhysicsJoint[0].RigidBodyB->Index, a->PhysicsJoint[0].RigidBodyB->Index);
    MV1DeleteModelHandle(model);
    MV1DeleteModelHandle(reference);
}

TEST_F(PmxFileTest, MaterialsBodiesAndJointsLoadAsWritten)
{
    MV1SetLoadModelUsePhysicsMode(2);
    int model = LoadPmx(SamplePmx());
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    const MV1_BASE_MATERIAL* skin = nullptr;
    const MV1_BASE_MATERIAL* unnamed = nullptr;
    for (int i = 0; i < base->MaterialNum; i++) {
        if (std::wcscmp(base->Material[i].NameW, L"\u808c") == 0) skin = &base->Material[i];
        if (std::wcscmp(base->Material[i].NameW, L"Mat_1") == 0) unnamed = &base->Material[i];
    }
    ASSERT_TRUE(skin && unnamed);
    EXPECT_FLOAT_EQ(skin->Diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(skin->SpecularPower, 5.0f);
    EXPECT_FLOAT_EQ(skin->Specular.a, 0.0f);
    EXPECT_FLOAT_EQ(skin->OutlinePixelWidth, 2.0f);
    EXPECT_FLOAT_EQ(skin->OutlineWidth, 0.02f);
    EXPECT_FLOAT_EQ(skin->OutlineColor.r, 1.0f);
    // Shared toon 4 is the fifth shared toon; a table toon is the table's path.
    EXPECT_EQ(TextureNameW(base, skin->DiffuseToonTexture), L"toon05.bmp");
    EXPECT_EQ(TextureNameW(base, unnamed->DiffuseToonTexture), L"toon.bmp");
    ASSERT_EQ(skin->DiffuseLayerNum, 1);
    EXPECT_EQ(TextureNameW(base, skin->DiffuseLayer[0].Texture), L"skin.png");
    EXPECT_EQ(unnamed->DiffuseLayerNum, 0);
    // Sphere mode 1 multiplies (2), mode 0 with a texture is a sub-texture (3).
    EXPECT_EQ(TextureNameW(base, skin->SphereMapTexture), L"shine.sph");
    EXPECT_EQ(skin->SphereMapBlendType, 2);
    EXPECT_EQ(unnamed->SphereMapBlendType, 3);
    // The double-sided material draws without back-face culling.
    for (int m = 0; m < base->MeshNum; m++) {
        if (base->Mesh[m].Material == skin || base->Mesh[m].Material == unnamed) {
            EXPECT_EQ(base->Mesh[m].BackCulling, base->Mesh[m].Material == skin ? 0 : 1);
        }
    }
    // The centre body, bone -1, sits on the centre bone; the hair body is kept relative to the knee.
    const MV1_BASE_RIGIDBODY* head = &base->PhysicsRigidBody[0];
    const MV1_BASE_RIGIDBODY* hair = &base->PhysicsRigidBody[1];
    EXPECT_STREQ(head->TargetFrame->NameW, L"\u30bb\u30f3\u30bf\u30fc");
    EXPECT_EQ(head->AttachedToCenterFrame, 1);
    EXPECT_NEAR(head->Position.y, 0.5f, 1e-6f);
    EXPECT_NEAR(hair->Position.y, 0.5f, 1e-6f);
    EXPECT_NEAR(hair->Position.x, 0.0f, 1e-6f);
    const MV1_BASE_JOINT* joint = &base->PhysicsJoint[0];
    EXPECT_NEAR(joint->AngularSpring.x, 3.1415927f, 1e-5f);
    EXPECT_NEAR(joint->AngularSpring.y, 3.1415927f / 2, 1e-5f);
    EXPECT_NEAR(joint->Position.x, 0.0f, 1e-6f);
}

// The rotation spring constants turn from degrees with pi multiplied in before the division by 180,
// which rounds apart from one factor of pi / 180 at 5, 7 and 10 degrees.
TEST_F(PmxFileTest, JointSpringDegreesTurnAsStored)
{
    MV1SetLoadModelUsePhysicsMode(2);
    PmxFile file = SamplePmx();
    const float degrees[3] = {5.0f, 7.0f, 10.0f};
    for (int i = 0; i < 3; i++) file.Joints[0].Values[21 + i] = degrees[i];
    int model = LoadPmx(file);
    ASSERT_GE(model, 0);
    ASSERT_EQ(BaseOf(model)->PhysicsJointNum, 1);
    const VEC3& spring = BaseOf(model)->PhysicsJoint[0].AngularSpring;
    const float got[3] = {spring.x, spring.y, spring.z};
    // (d x 3.1415927) / 180 in float; one factor of pi / 180 gives a unit less in the last place of each.
    const float want[3] = {0x1.657186p-4f, 0x1.f46bbcp-4f, 0x1.657186p-3f};
    for (int i = 0; i < 3; i++) EXPECT_EQ(got[i], want[i]) << degrees[i];
}

// Texture paths with folders read back whole in both forms, from files in either text code: the narrow
// path is the wide one in the application's character code.
TEST_F(PmxFileTest, TexturePathsWithFoldersReadBackWholeInBothForms)
{
    for (uint8_t encoding : {0, 1}) {
        PmxFile file = SamplePmx();
        file.Encoding = encoding;
        file.Textures[0] = L"light/hair2.png";
        file.Textures[2] = L"fx\\shine.sph";
        int model = LoadPmx(file);
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        int checked = 0;
        for (int i = 0; i < base->TextureNum; i++) {
            const std::string what = "encoding " + std::to_string(encoding) + ", texture " + std::to_string(i);
            const wchar_t* wide = MV1GetTextureColorFilePathW(model, i);
            const char* narrow = MV1GetTextureColorFilePath(model, i);
            ASSERT_EQ(wide == nullptr, narrow == nullptr) << what;
            if (wide == nullptr) continue;
            const std::wstring w = wide, name = MV1GetTextureNameW(model, i);
            EXPECT_EQ(std::string(narrow), std::string(w.begin(), w.end())) << what;
            EXPECT_EQ(std::string(MV1GetTextureName(model, i)), std::string(name.begin(), name.end())) << what;
            bool hair = w.find(L"hair2.png") != std::wstring::npos, shine = w.find(L"shine.sph") != std::wstring::npos;
            if (hair) {
                EXPECT_NE(w.find(L"light"), std::wstring::npos) << what;
            }
            if (shine) {
                EXPECT_NE(w.find(L"fx"), std::wstring::npos) << what;
            }
            checked += hair || shine ? 1 : 0;
        }
        EXPECT_EQ(checked, 2);
        MV1DeleteModelHandle(model);
    }
}

TEST_F(PmxFileTest, PhysicsNeedsBodiesAndJoints)
{
    for (int mode : {0, 1, 2}) {
        MV1SetLoadModelUsePhysicsMode(mode);
        int model = LoadPmx(SamplePmx());
        ASSERT_GE(model, 0) << mode;
        EXPECT_EQ(BaseOf(model)->PhysicsRigidBodyNum, mode == 2 ? 2 : 0) << mode;
        MV1DeleteModelHandle(model);
    }
    MV1SetLoadModelUsePhysicsMode(2);
    PmxFile file = SamplePmx();
    file.Joints.clear();
    int model = LoadPmx(file);
    ASSERT_GE(model, 0);
    EXPECT_EQ(BaseOf(model)->PhysicsRigidBodyNum, 0);
    // Extra UV sets and a rotation that is not a number.
    file = SamplePmx();
    file.AddUV = 2;
    file.Bodies[0].Rotation[0] = std::nanf("");
    file.Bodies[0].Rotation[1] = 1.0f;
    file.Bodies[0].Rotation[2] = INFINITY;
    model = LoadPmx(file);
    ASSERT_GE(model, 0);
    const VEC3& r = BaseOf(model)->PhysicsRigidBody[0].Rotation;
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_EQ(r.z, 0.0f);
}

TEST_F(PmxFileTest, DamagedFilesFailWithoutALeak)
{
    struct Damage {
        const char* Name;
        void (*Apply)(PmxFile&);
    };
    const Damage damages[] = {
        {"version 2.1", [](PmxFile& f) { f.Version = 2.1f; }},
        {"five extra UV sets", [](PmxFile& f) { f.AddUV = 5; }},
        {"index width 3", [](PmxFile& f) { f.IndexSize[3] = 3; }},
        {"face index past the vertices", [](PmxFile& f) { f.Indices[4] = 4; }},
        {"material claims more faces", [](PmxFile& f) { f.Materials[1].IndexCount = 6; }},
        {"parent past the bones", [](PmxFile& f) { f.Bones[2].Parent = 3; }},
        {"parents in a cycle", [](PmxFile& f) { f.Bones[1].Parent = 0; }},
        {"64 IK links", [](PmxFile& f) { f.Bones[2].Links.resize(64, PmxLink{0, false, {}, {}}); }},
        {"IK target past the bones", [](PmxFile& f) { f.Bones[2].Target = 5; }},
        {"morph vertex past the vertices", [](PmxFile& f) { f.Morphs[0].Offsets[0].first = 4; }},
        {"body bone past the bones", [](PmxFile& f) { f.Bodies[1].Bone = 3; }},
        {"body bone below -1", [](PmxFile& f) { f.Bodies[1].Bone = -2; }},
        {"centre body without a centre bone", [](PmxFile& f) { f.Bones[1].Name = L"hip"; }},
        {"joint body past the bodies", [](PmxFile& f) { f.Joints[0].BodyB = 2; }},
    };
    MV1SetLoadModelUsePhysicsMode(2);
    int warm = LoadPmx(SamplePmx());
    ASSERT_GE(warm, 0);
    MV1DeleteModelHandle(warm);
    int before = Memory_GetAllocCount();
    for (const Damage& d : damages) {
        PmxFile file = SamplePmx();
        d.Apply(file);
        EXPECT_EQ(LoadPmx(file), -1) << d.Name;
        EXPECT_EQ(Memory_GetAllocCount(), before) << d.Name;
    }
    // 63 links are allowed.
    PmxFile links = SamplePmx();
    links.Bones[2].Links.resize(63, PmxLink{0, false, {}, {}});
    int model = LoadPmx(links);
    EXPECT_GE(model, 0);
    MV1DeleteModelHandle(model);
    // Counts and text lengths past the end: the vertex count and the model name's length.
    std::vector<uint8_t> good = WritePmx(SamplePmx());
    const size_t nameLength = 17, vertexCount = 17 + 4 + 10 + 4 + 4 + 14 + 4;
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x10000000u}) {
        for (size_t at : {nameLength, vertexCount}) {
            std::vector<uint8_t> bad = good;
            std::memcpy(bad.data() + at, &count, 4);
            EXPECT_EQ(LoadBytes(bad, bad.size()), -1) << at << " " << count;
        }
    }
    // Every cut of the file fails cleanly (the joints come last).
    for (size_t n = 0; n < good.size(); n += 3) EXPECT_EQ(LoadBytes(good, n), -1) << n;
    EXPECT_EQ(Memory_GetAllocCount(), before);
}

// A face-index count that is no multiple of three: the indices left over are read past, so the sections
// after them load as they do without them.
TEST_F(PmxFileTest, FaceIndicesLeftOverAreReadPast)
{
    MV1SetLoadModelUsePhysicsMode(2);
    int whole = LoadPmx(SamplePmx());
    ASSERT_GE(whole, 0);
    for (int extra : {1, 2}) {
        PmxFile file = SamplePmx();
        file.Indices.resize(file.Indices.size() + static_cast<size_t>(extra), 3);
        int model = LoadPmx(file);
        ASSERT_GE(model, 0) << extra;
        const MV1_BASE_MODEL* a = BaseOf(whole);
        const MV1_BASE_MODEL* b = BaseOf(model);
        EXPECT_EQ(b->TriangleNum, a->TriangleNum) << extra;
        ASSERT_EQ(b->TextureNum, a->TextureNum) << extra;
        for (int t = 0; t < a->TextureNum; t++) EXPECT_EQ(TextureNameW(b, t), TextureNameW(a, t)) << extra;
        EXPECT_EQ(b->MaterialNum, a->MaterialNum) << extra;
        EXPECT_EQ(b->FrameNum, a->FrameNum) << extra;
        EXPECT_EQ(b->ShapeNum, a->ShapeNum) << extra;
        EXPECT_EQ(b->PhysicsRigidBodyNum, a->PhysicsRigidBodyNum) << extra;
        EXPECT_EQ(b->PhysicsJointNum, a->PhysicsJointNum) << extra;
        MV1DeleteModelHandle(model);
    }
    MV1DeleteModelHandle(whole);
}

// An empty texture path: the toon texture that names it is still made, the diffuse and sphere-map
// textures that name it are not.
TEST_F(PmxFileTest, AnEmptyTexturePathStillNamesAToonTexture)
{
    PmxFile file = SamplePmx();
    file.Textures[1] = L"";
    file.Materials[0].Texture = 1;
    file.Materials[0].Sphere = 1;
    ASSERT_EQ(file.Materials[1].SharedToon, 0);
    ASSERT_EQ(file.Materials[1].Toon, 1);
    int model = LoadPmx(file);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    const MV1_BASE_MATERIAL* shared = nullptr;
    const MV1_BASE_MATERIAL* own = nullptr;
    for (int i = 0; i < base->MaterialNum; i++) {
        if (std::wcscmp(base->Material[i].NameW, L"\u808c") == 0) shared = &base->Material[i];
        if (std::wcscmp(base->Material[i].NameW, L"Mat_1") == 0) own = &base->Material[i];
    }
    ASSERT_TRUE(shared && own);
    EXPECT_EQ(shared->DiffuseLayerNum, 0);
    EXPECT_LT(shared->SphereMapTexture, 0);
    ASSERT_GE(own->DiffuseToonTexture, 0);
    EXPECT_EQ(TextureNameW(base, own->DiffuseToonTexture), L"");
    MV1DeleteModelHandle(model);
}

// A model without materials gets the converter's default one, named alike
// whatever code the file keeps its texts in.
TEST_F(PmxFileTest, AModelWithoutMaterialsGetsTheDefaultOne)
{
    for (uint8_t encoding : {0, 1}) {
        SCOPED_TRACE(int(encoding));
        PmxFile file = SamplePmx();
        file.Encoding = encoding;
        file.Materials.clear();
        int model = LoadPmx(file);
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->MaterialNum, 1);
        EXPECT_STREQ(base->Material[0].NameW, L"NoMaterial");
        EXPECT_STREQ(base->Material[0].Name, "NoMaterial");
        MV1DeleteModelHandle(model);
    }
}

// Records of the least size their kind can have, with little of the file behind them: their counts are
// not refused for want of room.
TEST_F(PmxFileTest, RecordsOfTheLeastSizeLoadNearTheEndOfTheFile)
{
    struct Case {
        const char* Name;
        void (*Apply)(PmxFile&);
        const wchar_t* Material; // a material the model must hold
    };
    const Case cases[] = {
        {"materials without names",
         [](PmxFile& f) {
             PmxMaterial least = f.Materials[1];
             least.IndexCount = 0;
             f.Materials.resize(102, least);
         },
         L"Mat_101"},
        {"display-frame elements that name nothing",
         [](PmxFile& f) {
             f.Bodies.clear();
             f.Joints.clear();
             f.EmptyFrameElements = 64;
         },
         L"Mat_1"},
    };
    for (const Case& c : cases) {
        PmxFile file = SamplePmx();
        ASSERT_TRUE(file.Materials[1].Name.empty() && file.Materials[1].EnglishName.empty());
        c.Apply(file);
        int model = LoadPmx(file);
        ASSERT_GE(model, 0) << c.Name;
        const MV1_BASE_MODEL* base = BaseOf(model);
        bool found = false;
        for (int i = 0; i < base->MaterialNum; i++) found = found || std::wcscmp(base->Material[i].NameW, c.Material) == 0;
        EXPECT_TRUE(found) << c.Name;
        MV1DeleteModelHandle(model);
    }
}

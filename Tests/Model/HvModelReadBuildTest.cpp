// The intermediate-model builder: frames kept in depth-first order with their
// positions as indices, the string totals the model base is sized by, a new
// material's defaults, a model ended twice freeing its blocks once, face
// arrays that grow without losing what the loader wrote, textures shared by
// their files, and bump maps that stay bump maps only when grey.
#include "HvModelTestSupport.h"

#include "HvChar.h"

#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ReadBuild : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        MV1_ReadModel_Init(&Model);
        Model.NameCharCode = CharCodeSettings.CharCode;
    }
    void TearDown() override
    {
        MV1_ReadModel_Terminate(&Model);
        StartedLibrary::TearDown();
    }
    MV1_READ_MODEL Model;
};

std::string FrameOrder(const MV1_READ_MODEL& m)
{
    std::string order;
    int position = 0;
    for (const MV1_READ_FRAME* f = m.FrameFirst; f != nullptr; f = f->Next, position++) {
        order += f->Name;
        if (f->Index != position) order += "(index " + std::to_string(f->Index) + ")";
    }
    return order;
}

// A new frame goes after its parent's deepest last descendant, so the list stays depth-first.
TEST_F(ReadBuild, FramesStayInDepthFirstOrderWithTheirPositionsAsIndices)
{
    MV1_READ_FRAME* a = MV1_ReadModel_AddFrame(&Model, "A", nullptr);
    MV1_ReadModel_AddFrame(&Model, "B", nullptr);
    MV1_READ_FRAME* c = MV1_ReadModel_AddFrame(&Model, "C", a);
    EXPECT_EQ(FrameOrder(Model), "ACB");
    MV1_ReadModel_AddFrame(&Model, "D", c);
    EXPECT_EQ(FrameOrder(Model), "ACDB");
    MV1_READ_FRAME* e = MV1_ReadModel_AddFrame(&Model, "E", a);
    EXPECT_EQ(FrameOrder(Model), "ACDEB");
    EXPECT_EQ(Model.FrameNum, 5);
    EXPECT_EQ(c->NextSibling, e);
    EXPECT_EQ(e->PrevSibling, c);
    EXPECT_EQ(a->FirstChild, c);
    EXPECT_EQ(a->LastChild, e);
    EXPECT_EQ(e->Parent, a);
    ASSERT_NE(Model.FrameLast, nullptr);
    EXPECT_STREQ(Model.FrameLast->Name, "B");
}

// Each stored string counts its bytes with the terminator, the total rounded up to four after each.
TEST_F(ReadBuild, StringTotalsGrowByWholeFourBytes)
{
    ASSERT_NE(MV1_ReadModel_AddString(&Model, "a"), nullptr);
    EXPECT_EQ(Model.StringSize, 4);
    char* stored = MV1_ReadModel_AddString(&Model, "abcd");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "abcd");
    EXPECT_EQ(Model.StringSize, 12);
    ASSERT_NE(MV1_ReadModel_AddStringW(&Model, L"a"), nullptr);
    EXPECT_EQ(Model.StringSizeW, 4);
    ASSERT_NE(MV1_ReadModel_AddStringW(&Model, L"abcd"), nullptr);
    EXPECT_EQ(Model.StringSizeW, 16);
    // A named record stores both forms of its name.
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(&Model, "mat");
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->NameW, L"mat");
    EXPECT_EQ(Model.StringSize, 16);
    EXPECT_EQ(Model.StringSizeW, 24);
    EXPECT_EQ(MV1_ReadModel_GetMaterial(&Model, 0), material);
    EXPECT_EQ(MV1_ReadModel_GetMaterial(&Model, Model.MaterialNum), nullptr);
}

// Growing the capacity or the face count keeps every index and material the loader wrote; asking for less
// changes nothing.
TEST_F(ReadBuild, FaceArraysGrowKeepingWhatWasWritten)
{
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&Model, nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(MV1_ReadModel_SetupMeshFaces(&Model, mesh, 10, 4), 0);
    auto fill = [](MV1_READ_FACE& face, int f, int capacity) {
        int* arrays[3 + MV1_READ_MAX_UV_NUM] = {face.VertexIndex, face.NormalIndex, face.VertexColorIndex};
        for (int k = 0; k < MV1_READ_MAX_UV_NUM; k++) arrays[3 + k] = face.UVIndex[k];
        for (int a = 0; a < 3 + MV1_READ_MAX_UV_NUM; a++)
            for (int i = 0; i < capacity; i++) arrays[a][i] = f * 1000 + a * 10 + i;
    };
    auto wrong = [](const MV1_READ_FACE& face, int f, int capacity) {
        const int* arrays[3 + MV1_READ_MAX_UV_NUM] = {face.VertexIndex, face.NormalIndex, face.VertexColorIndex};
        for (int k = 0; k < MV1_READ_MAX_UV_NUM; k++) arrays[3 + k] = face.UVIndex[k];
        int count = 0;
        for (int a = 0; a < 3 + MV1_READ_MAX_UV_NUM; a++)
            for (int i = 0; i < capacity; i++) count += arrays[a][i] != f * 1000 + a * 10 + i;
        return count + (face.MaterialIndex != f) + (face.IndexNum != 3);
    };
    for (int f = 0; f < 10; f++) {
        fill(mesh->Faces[f], f, 4);
        mesh->Faces[f].MaterialIndex = f;
        mesh->Faces[f].IndexNum = 3;
    }
    ASSERT_EQ(MV1_ReadModel_SetupMeshFaces(&Model, mesh, 10, 8), 0);
    EXPECT_EQ(mesh->FaceIndexCapacity, 8);
    for (int f = 0; f < 10; f++) EXPECT_EQ(wrong(mesh->Faces[f], f, 4), 0) << "face " << f;
    // The arrays of one face follow one another without overlap at the new capacity.
    EXPECT_EQ(mesh->Faces[0].NormalIndex, mesh->Faces[0].VertexIndex + 8);
    EXPECT_EQ(mesh->Faces[1].VertexIndex, mesh->Faces[0].UVIndex[MV1_READ_MAX_UV_NUM - 1] + 8);
    ASSERT_EQ(MV1_ReadModel_SetupMeshFaces(&Model, mesh, 12, 8), 0);
    EXPECT_EQ(mesh->FaceNum, 12);
    for (int f = 0; f < 10; f++) EXPECT_EQ(wrong(mesh->Faces[f], f, 4), 0) << "face " << f;
    MV1_READ_FACE* faces = mesh->Faces;
    ASSERT_EQ(MV1_ReadModel_SetupMeshFaces(&Model, mesh, 5, 4), 0);
    EXPECT_EQ(mesh->Faces, faces);
    EXPECT_EQ(mesh->FaceNum, 12);
    EXPECT_EQ(mesh->FaceIndexCapacity, 8);
}

// A new material starts opaque, drawn with alpha blending at full strength, without toon textures and with
// the toon and sphere-map blends the files assume; everything else is zero.
TEST_F(ReadBuild, ANewMaterialHasItsDefaultsAndNothingElse)
{
    MV1_READ_MATERIAL* m = MV1_ReadModel_AddMaterial(&Model, "mat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Diffuse.x + m->Diffuse.y + m->Diffuse.z + m->Diffuse.w, 4.0f);
    EXPECT_EQ(m->BlendMode, 1);
    EXPECT_EQ(m->BlendParam, 255);
    EXPECT_EQ(m->DiffuseToonTextureDefault, -1);
    EXPECT_EQ(m->SpecularToonTextureDefault, -1);
    EXPECT_EQ(m->DiffuseToonBlendType, 2);
    EXPECT_EQ(m->SpecularToonBlendType, 1);
    EXPECT_EQ(m->SphereMapBlendType, 2);
    MV1_READ_MATERIAL rest;
    memcpy(&rest, m, sizeof rest);
    rest.Name = nullptr;
    rest.NameW = nullptr;
    rest.Diffuse = VEC4{0, 0, 0, 0};
    rest.BlendMode = rest.BlendParam = 0;
    rest.DiffuseToonTextureDefault = rest.SpecularToonTextureDefault = 0;
    rest.DiffuseToonBlendType = rest.SpecularToonBlendType = rest.SphereMapBlendType = 0;
    static const MV1_READ_MATERIAL zero = {};
    EXPECT_EQ(memcmp(&rest, &zero, sizeof rest), 0);
}

// Ending a model frees its chain and both file names once and clears them, so ending it again frees nothing.
TEST_F(ReadBuild, EndingAModelTwiceFreesItsBlocksOnce)
{
    const int before = Memory_GetAllocCount();
    Model.FilePathW = static_cast<wchar_t*>(Memory_AllocZero(16, __FILE__, __LINE__));
    Model.FileNameW = static_cast<wchar_t*>(Memory_AllocZero(16, __FILE__, __LINE__));
    ASSERT_NE(MV1_ReadModel_AddFrame(&Model, "root", nullptr), nullptr);
    ASSERT_GT(Memory_GetAllocCount(), before + 2);
    EXPECT_EQ(MV1_ReadModel_Terminate(&Model), 0);
    EXPECT_EQ(Model.MemChain, nullptr);
    EXPECT_EQ(Model.FilePathW, nullptr);
    EXPECT_EQ(Model.FileNameW, nullptr);
    EXPECT_EQ(Memory_GetAllocCount(), before);
    EXPECT_EQ(MV1_ReadModel_Terminate(&Model), 0);
    EXPECT_EQ(Memory_GetAllocCount(), before);
    MV1_ReadModel_Init(&Model);
}

// With the reuse flag a texture of the same colour and alpha files is the one already added.
TEST_F(ReadBuild, TexturesOfTheSameFilesAreSharedWhenAskedTo)
{
    MV1_READ_TEXTURE* first =
        MV1_ReadModel_AddTexture(&Model, "one", "HvMissingTexture.bmp", nullptr, 0, 0, true, false, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->ColorFilePathW, L"HvMissingTexture.bmp");
    EXPECT_EQ(first->AlphaFilePathW, nullptr);
    EXPECT_EQ(first->FilterMode, 2);
    EXPECT_EQ(first->ScaleU, 1.0f);
    EXPECT_EQ(MV1_ReadModel_AddTexture(&Model, "two", "HvMissingTexture.bmp", nullptr, 0, 0, true, false, false, false),
              first);
    MV1_READ_TEXTURE* alpha = MV1_ReadModel_AddTexture(&Model, "three", "HvMissingTexture.bmp", "HvMissingAlpha.bmp", 0,
                                                       0, true, false, false, false);
    EXPECT_NE(alpha, first);
    EXPECT_NE(MV1_ReadModel_AddTexture(&Model, "four", "HvMissingTexture.bmp", nullptr, 0, 0, false, false, false, false),
              first)
        << "without the reuse flag every texture is new";
    EXPECT_EQ(Model.TextureNum, 3);
    EXPECT_STREQ(first->Name, "one");
    // A colour file that must exist and is found nowhere makes no texture.
    EXPECT_EQ(MV1_ReadModel_AddTexture(&Model, "five", "HvMissingTexture.bmp", nullptr, 0, 0, false, false, false, true),
              nullptr);
    EXPECT_EQ(Model.TextureNum, 3);
}

// A bump map keeps its flag only while every pixel of its file is grey.
TEST_F(ReadBuild, ABumpMapWithAColouredPixelIsNoBumpMap)
{
    struct CASE {
        const char* Name;
        uint32_t Odd; // the colour of pixel (3, 2); every other one is 0x808080
        int Kept;
    };
    const CASE cases[] = {{"grey", 0x404040, 1}, {"red differs", 0x414040, 0}, {"blue differs", 0x404041, 0}};
    const std::wstring path = TempPath(L"HvReadBuildBump.bmp");
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bmp = MakeBmp(5, 4, 24, [&](int x, int y) { return x == 3 && y == 2 ? c.Odd : 0x808080u; });
        WriteAll(path, bmp.data(), bmp.size());
        MV1_READ_TEXTURE* texture =
            MV1_ReadModel_AddTextureW(&Model, L"bump", path.c_str(), nullptr, 1, 2.5f, false, false, false, true);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->BumpMapFlag, c.Kept);
        EXPECT_EQ(texture->BumpMapPixelDistance, 2.5f);
    }
    DeleteFileW(path.c_str());
}

} // namespace

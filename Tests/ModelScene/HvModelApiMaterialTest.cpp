// The material functions of the model API: model, base and All forms of the
// colours, blend and toon settings, texture layers, types and parameters;
// change flags raised only for the meshes of a changed material, the dropped
// semi-transparency answers, copies taken when a model is made, index checks,
// a normal map whose buffers cannot be rebuilt, vertex colours from materials.
#include "../Model/HvModelTestSupport.h"

#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvModel.h"
#include "HvModelD3D11.h"
#include "HvModelD3D9.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Frame "quad" with the textured material 0 ("painted"), its child frame "plain" with a mesh of
// material 1 ("bare", no texture).
bool BuildTwoMaterials(MV1_READ_MODEL* m)
{
    if (!BuildTexturedQuad(m)) return false;
    MV1_READ_MATERIAL* bare = MV1_ReadModel_AddMaterial(m, "bare");
    MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "plain", m->FrameFirst),
                                  {VEC3{0, 0, 1}, VEC3{1, 0, 1}, VEC3{1, 1, 1}}, {{0, 1, 2}});
    if (mesh == nullptr) return false;
    mesh->MaterialNum = 1;
    mesh->Materials[0] = bare;
    return true;
}

class ModelApiMaterial : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Bmp = SmallBmp(24, 0);
        Model = LoadModel();
        ASSERT_NE(-1, Model);
        Base = MV1GetBaseHandleOfModel(Model);
        ASSERT_EQ(2, MV1GetMaterialCount(Model));
        ASSERT_STREQ("painted", MV1GetMaterialName(Model, 0));
    }
    int LoadModel()
    {
        return MV1LoadModelFromImage(Image(BuildTwoMaterials), static_cast<int>(sizeof(ModelImage)), ReadTextureFile,
                                     ReleaseTextureFile, &Bmp);
    }
    // Whether the draw-state flag of a mesh of the model was raised since the last ClearFlags.
    bool Raised(int model, int mesh) { return MV1_ChangeFlagIsSet(&Instance(model)->Meshes[mesh].DrawStateChange); }
    void ClearFlags(int model)
    {
        MV1_INST_MODEL* m = Instance(model);
        memset(m->DrawStateFlags, 0, m->DrawStateFlagsSize);
    }

    std::vector<uint8_t> Bmp;
    int Model = -1;
    int Base = -1;
};

bool Same(FLOAT_COLOR a, FLOAT_COLOR b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

int SetBaseTypeParams(int base, int material, ...)
{
    va_list params;
    va_start(params, material);
    int result = MV1SetBaseMaterialTypeParamV(base, material, params);
    va_end(params);
    return result;
}

struct ColorCase {
    const char* Name;
    FLOAT_COLOR (*Get)(int, int);
    int (*Set)(int, int, FLOAT_COLOR);
    FLOAT_COLOR (*GetBase)(int, int);
    int (*SetBase)(int, int, FLOAT_COLOR);
    FLOAT_COLOR Bad; // the model form's failure value; the base forms give zeros
};

TEST_F(ModelApiMaterial, ColoursChangeTheModelCopyOrTheBaseAndRaiseOnlyTheirMeshes)
{
    const FLOAT_COLOR minus = {-1, -1, -1, -1}, zero = {0, 0, 0, 0};
    const ColorCase cases[] = {
        {"ambient", MV1GetMaterialAmbientColor, MV1SetMaterialAmbientColor, MV1GetBaseMaterialAmbientColor,
         MV1SetBaseMaterialAmbientColor, minus},
        {"diffuse", MV1GetMaterialDiffuseColor, MV1SetMaterialDiffuseColor, MV1GetBaseMaterialDiffuseColor,
         MV1SetBaseMaterialDiffuseColor, minus},
        {"emissive", MV1GetMaterialEmissiveColor, MV1SetMaterialEmissiveColor, MV1GetBaseMaterialEmissiveColor,
         MV1SetBaseMaterialEmissiveColor, minus},
        {"specular", MV1GetMaterialSpecularColor, MV1SetMaterialSpecularColor, MV1GetBaseMaterialSpecularColor,
         MV1SetBaseMaterialSpecularColor, minus},
        {"outline", MV1GetMaterialOutlineColor, MV1SetMaterialOutlineColor, MV1GetBaseMaterialOutlineColor,
         MV1SetBaseMaterialOutlineColor, zero},
    };
    const FLOAT_COLOR mine = {0.25f, 0.5f, 0.75f, 1.0f}, shared = {0.125f, 0.0f, -0.0f, 2.0f};
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const FLOAT_COLOR original = c.Get(Model, 1);
        ClearFlags(Model);
        EXPECT_EQ(0, c.Set(Model, 1, original));
        EXPECT_FALSE(Raised(Model, 1));
        EXPECT_EQ(0, c.Set(Model, 1, mine));
        EXPECT_TRUE(Same(mine, c.Get(Model, 1)));
        EXPECT_TRUE(Raised(Model, 1));
        EXPECT_FALSE(Raised(Model, 0));
        EXPECT_TRUE(Same(original, c.GetBase(Base, 1)));

        // A base change reaches models made afterwards; existing ones keep their copy, but their
        // meshes of the material are raised.
        ClearFlags(Model);
        EXPECT_EQ(0, c.SetBase(Base, 1, shared));
        EXPECT_TRUE(Same(shared, c.GetBase(Base, 1)));
        EXPECT_TRUE(Same(mine, c.Get(Model, 1)));
        EXPECT_TRUE(Raised(Model, 1));
        int later = MV1CopyModel(Model);
        ASSERT_NE(-1, later);
        EXPECT_TRUE(Same(shared, c.Get(later, 1)));
        EXPECT_EQ(0, MV1DeleteModelHandle(later));

        EXPECT_TRUE(Same(c.Bad, c.Get(Model, 2)));
        EXPECT_TRUE(Same(c.Bad, c.Get(Model, -1)));
        EXPECT_TRUE(Same(c.Bad, c.Get(Base, 0)));
        EXPECT_TRUE(Same(zero, c.GetBase(Base, 2)));
        EXPECT_TRUE(Same(zero, c.GetBase(Model, 0)));
        EXPECT_EQ(-1, c.Set(Model, 2, mine));
        EXPECT_EQ(-1, c.SetBase(Model, 0, mine));
    }
}

// The outline colour of a model compares as bits, that of a base as floats: a -0.0 for a stored 0.0 is a
// change to the model's copy and none to the base.
TEST_F(ModelApiMaterial, OutlineColoursCompareAsBitsOnTheModelAndAsFloatsOnTheBase)
{
    const FLOAT_COLOR plus = {0.0f, 0.5f, 0.5f, 1.0f}, minus = {-0.0f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(0, MV1SetMaterialOutlineColor(Model, 1, plus));
    EXPECT_EQ(0, MV1SetBaseMaterialOutlineColor(Base, 1, plus));
    ClearFlags(Model);
    EXPECT_EQ(0, MV1SetMaterialOutlineColor(Model, 1, minus));
    EXPECT_TRUE(std::signbit(MV1GetMaterialOutlineColor(Model, 1).r));
    EXPECT_TRUE(Raised(Model, 1));
    ClearFlags(Model);
    EXPECT_EQ(0, MV1SetBaseMaterialOutlineColor(Base, 1, minus));
    EXPECT_FALSE(std::signbit(MV1GetBaseMaterialOutlineColor(Base, 1).r));
    EXPECT_FALSE(Raised(Model, 1));
}

TEST_F(ModelApiMaterial, DiffuseAlphaAndBlendChangesDecideSemiTransparencyAgain)
{
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 0));
    FLOAT_COLOR half = MV1GetMaterialDiffuseColor(Model, 1);
    half.a = 0.5f;
    EXPECT_EQ(0, MV1SetMaterialDiffuseColor(Model, 1, half));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 0)); // the parent of the mesh's frame
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 1));
    EXPECT_EQ(0, MV1IsMeshSemiTrans(Model, 0));
    half.a = 1.0f;
    EXPECT_EQ(0, MV1SetMaterialDiffuseColor(Model, 1, half));
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetMaterialDrawBlendMode(Model, 0, 2));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetMaterialDrawBlendMode(Model, 0, 1));
    EXPECT_EQ(0, MV1SetMaterialDrawBlendParam(Model, 0, 300)); // stored unclamped
    EXPECT_EQ(300, MV1GetMaterialDrawBlendParam(Model, 0));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMaterialDrawBlendParam(Model, 0, 255));
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
}

struct IntCase {
    const char* Name;
    int (*Get)(int, int);
    int (*Set)(int, int, int);
    int (*SetAll)(int, int);
    int (*GetBase)(int, int);
    int (*SetBase)(int, int, int);
};

TEST_F(ModelApiMaterial, IntegerSettingsInAllThreeForms)
{
    const IntCase cases[] = {
        {"blend mode", MV1GetMaterialDrawBlendMode, MV1SetMaterialDrawBlendMode, MV1SetMaterialDrawBlendModeAll,
         MV1GetBaseMaterialDrawBlendMode, MV1SetBaseMaterialDrawBlendMode},
        {"blend parameter", MV1GetMaterialDrawBlendParam, MV1SetMaterialDrawBlendParam, MV1SetMaterialDrawBlendParamAll,
         MV1GetBaseMaterialDrawBlendParam, MV1SetBaseMaterialDrawBlendParam},
        {"diffuse gradient blend", MV1GetMaterialDiffuseGradBlendType, MV1SetMaterialDiffuseGradBlendType,
         MV1SetMaterialDiffuseGradBlendTypeAll, MV1GetBaseMaterialDiffuseGradBlendType,
         MV1SetBaseMaterialDiffuseGradBlendType},
        {"specular gradient blend", MV1GetMaterialSpecularGradBlendType, MV1SetMaterialSpecularGradBlendType,
         MV1SetMaterialSpecularGradBlendTypeAll, MV1GetBaseMaterialSpecularGradBlendType,
         MV1SetBaseMaterialSpecularGradBlendType},
        {"sphere map blend", MV1GetMaterialSphereMapBlendType, MV1SetMaterialSphereMapBlendType,
         MV1SetMaterialSphereMapBlendTypeAll, MV1GetBaseMaterialSphereMapBlendType, MV1SetBaseMaterialSphereMapBlendType},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int original = c.GetBase(Base, 0);
        EXPECT_EQ(0, c.Set(Model, 0, 7));
        EXPECT_EQ(7, c.Get(Model, 0));
        EXPECT_EQ(original, c.GetBase(Base, 0));
        EXPECT_EQ(0, c.SetAll(Model, 9));
        EXPECT_EQ(9, c.Get(Model, 0));
        EXPECT_EQ(9, c.Get(Model, 1));
        EXPECT_EQ(0, c.SetBase(Base, 1, 11));
        EXPECT_EQ(11, c.GetBase(Base, 1));
        EXPECT_EQ(9, c.Get(Model, 1));
        EXPECT_EQ(-1, c.Get(Model, 2));
        EXPECT_EQ(-1, c.GetBase(Base, -1));
        EXPECT_EQ(-1, c.Set(Model, 2, 1));
        EXPECT_EQ(-1, c.SetAll(Base, 1));
        EXPECT_EQ(-1, c.SetBase(Model, 0, 1));
    }
}

TEST_F(ModelApiMaterial, WidthsPowerAndTheThreeValueSettings)
{
    EXPECT_EQ(0, MV1SetMaterialOutlineDotWidthAll(Model, 2.0f));
    EXPECT_FLOAT_EQ(2.0f, MV1GetMaterialOutlineDotWidth(Model, 1));
    EXPECT_EQ(0, MV1SetMaterialOutlineWidth(Model, 0, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, MV1GetMaterialOutlineWidth(Model, 0));
    EXPECT_EQ(0, MV1SetBaseMaterialOutlineWidth(Base, 0, 0.25f));
    EXPECT_FLOAT_EQ(0.25f, MV1GetBaseMaterialOutlineWidth(Base, 0));
    EXPECT_EQ(0, MV1SetMaterialSpecularPower(Model, 0, NAN));
    EXPECT_TRUE(std::isnan(MV1GetMaterialSpecularPower(Model, 0)));
    EXPECT_FLOAT_EQ(-1.0f, MV1GetMaterialSpecularPower(Model, 2));
    EXPECT_FLOAT_EQ(-1.0f, MV1GetBaseMaterialOutlineDotWidth(Base, 2));

    int r = 1, g = 2, b = 3;
    EXPECT_EQ(0, MV1SetMaterialDrawAddColor(Model, 1, 10, 20, 30));
    EXPECT_EQ(0, MV1GetMaterialDrawAddColor(Model, 1, &r, nullptr, &b));
    EXPECT_EQ(10, r);
    EXPECT_EQ(2, g);
    EXPECT_EQ(30, b);
    EXPECT_EQ(0, MV1GetMaterialDrawAddColor(Model, 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, MV1GetMaterialDrawAddColor(-1, 1, &r, &g, &b));
    EXPECT_EQ(10, r);
    EXPECT_EQ(0, MV1SetMaterialDrawAddColorAll(Model, 1, 2, 3));
    EXPECT_EQ(0, MV1GetBaseMaterialDrawAddColor(Base, 0, &r, &g, &b));
    EXPECT_EQ(0, r);

    EXPECT_EQ(0, MV1SetMaterialDrawAlphaTest(Model, 0, 1, 3, 128));
    EXPECT_EQ(1, MV1GetMaterialDrawAlphaTestEnable(Model, 0));
    EXPECT_EQ(3, MV1GetMaterialDrawAlphaTestMode(Model, 0));
    EXPECT_EQ(128, MV1GetMaterialDrawAlphaTestParam(Model, 0));
    EXPECT_EQ(0, MV1SetMaterialDrawAlphaTestAll(Model, 1, 5, 64));
    EXPECT_EQ(64, MV1GetMaterialDrawAlphaTestParam(Model, 1));
    EXPECT_EQ(0, MV1SetBaseMaterialDrawAlphaTest(Base, 1, 1, 2, 99));
    EXPECT_EQ(99, MV1GetBaseMaterialDrawAlphaTestParam(Base, 1));
    EXPECT_EQ(2, MV1GetBaseMaterialDrawAlphaTestMode(Base, 1));
    EXPECT_EQ(1, MV1GetBaseMaterialDrawAlphaTestEnable(Base, 1));
    EXPECT_EQ(-1, MV1SetMaterialDrawAlphaTest(Model, 2, 1, 1, 1));

    // A base without materials (loads always give one, so the count is taken away for the call).
    MV1_BASE_MODEL* base = BaseOf(Model);
    base->MaterialNum = 0;
    EXPECT_EQ(0, MV1GetMaterialCount(Model));
    EXPECT_EQ(0, MV1SetMaterialDrawAlphaTestAll(Model, 0, 0, 0));
    EXPECT_EQ(-1, MV1SetMaterialTypeParamAll(Model, 1.0));
    base->MaterialNum = 2;
    EXPECT_EQ(5, MV1GetMaterialDrawAlphaTestMode(Model, 1));
}

TEST_F(ModelApiMaterial, TextureLayersCheckTheirIndices)
{
    EXPECT_EQ(0, MV1GetMaterialDiffuseMapTexture(Model, 0));
    EXPECT_EQ(-1, MV1GetMaterialDiffuseMapTexture(Model, 1));
    EXPECT_EQ(0, MV1SetMaterialDiffuseMapTexture(Model, 1, 0));
    EXPECT_EQ(0, MV1GetMaterialDiffuseMapTexture(Model, 1));
    EXPECT_EQ(-1, MV1GetBaseMaterialDiffuseMapTexture(Base, 1));
    EXPECT_EQ(-1, MV1SetMaterialDiffuseMapTexture(Model, 1, 1)); // one texture
    EXPECT_EQ(-1, MV1SetMaterialDiffuseMapTexture(Model, 1, -1));

    // A second layer puts two layers in use on the model only.
    EXPECT_EQ(-1, MV1GetMaterialSubDiffuseMapTexture(Model, 0));
    EXPECT_EQ(0, MV1SetMaterialSubDiffuseMapTexture(Model, 0, 0));
    EXPECT_EQ(0, MV1GetMaterialSubDiffuseMapTexture(Model, 0));
    EXPECT_EQ(2, Instance(Model)->Materials[0].DiffuseLayerNum);
    EXPECT_EQ(-1, MV1GetBaseMaterialSubDiffuseMapTexture(Base, 0));
    EXPECT_EQ(0, MV1SetBaseMaterialSubDiffuseMapTexture(Base, 0, 0));
    EXPECT_EQ(0, MV1GetBaseMaterialSubDiffuseMapTexture(Base, 0));
    EXPECT_EQ(0, MV1SetBaseMaterialDiffuseMapTexture(Base, 1, 0));
    EXPECT_EQ(0, MV1GetBaseMaterialDiffuseMapTexture(Base, 1));

    // Specular maps: a negative texture takes the layer out of use.
    EXPECT_EQ(0, MV1SetMaterialSpecularMapTexture(Model, 0, -1));
    EXPECT_EQ(-1, MV1GetMaterialSpecularMapTexture(Model, 0));
    EXPECT_EQ(0, MV1SetMaterialSpecularMapTexture(Model, 0, 0));
    EXPECT_EQ(0, MV1GetMaterialSpecularMapTexture(Model, 0));
    EXPECT_EQ(0, MV1SetMaterialSpecularMapTexture(Model, 0, -5));
    EXPECT_EQ(-1, MV1GetMaterialSpecularMapTexture(Model, 0));
    EXPECT_EQ(-1, MV1SetMaterialSpecularMapTexture(Model, 0, 1));
    EXPECT_EQ(0, MV1SetBaseMaterialSpecularMapTexture(Base, 1, 0));
    EXPECT_EQ(0, MV1GetBaseMaterialSpecularMapTexture(Base, 1));

    // Gradient and sphere textures accept -1 (the built-in one) but nothing below.
    const struct {
        int (*Set)(int, int, int);
        int (*Get)(int, int);
        int (*SetBase)(int, int, int);
    } toon[] = {{MV1SetMaterialDiffuseGradTexture, MV1GetMaterialDiffuseGradTexture, MV1SetBaseMaterialDiffuseGradTexture},
                {MV1SetMaterialSpecularGradTexture, MV1GetMaterialSpecularGradTexture, MV1SetBaseMaterialSpecularGradTexture},
                {MV1SetMaterialSphereMapTexture, MV1GetMaterialSphereMapTexture, MV1SetBaseMaterialSphereMapTexture}};
    for (const auto& t : toon) {
        EXPECT_EQ(0, t.Set(Model, 0, 0));
        EXPECT_EQ(0, t.Get(Model, 0));
        EXPECT_EQ(0, t.Set(Model, 0, -1));
        EXPECT_EQ(-1, t.Get(Model, 0));
        EXPECT_EQ(-1, t.Set(Model, 0, -2));
        EXPECT_EQ(-1, t.Set(Model, 0, 1));
        EXPECT_EQ(-1, t.SetBase(Base, 0, -2));
        EXPECT_EQ(0, t.SetBase(Base, 0, 0));
    }
}

// Which meshes a texture-layer setter raises, in this model and in another of the base: the diffuse layers of
// the model form raise the material's meshes of this model only when the texture changes, those of the base
// form every model's each time; the specular maps raise nothing.
TEST_F(ModelApiMaterial, TextureLayerSettersRaiseTheMeshesTheirFormSays)
{
    int other = MV1CopyModel(Model);
    ASSERT_NE(-1, other);
    const struct {
        const char* Name;
        int (*Set)(int, int, int);
        bool BaseForm;
        bool Raises;
    } cases[] = {
        {"diffuse", MV1SetMaterialDiffuseMapTexture, false, true},
        {"second diffuse", MV1SetMaterialSubDiffuseMapTexture, false, true},
        {"specular", MV1SetMaterialSpecularMapTexture, false, false},
        {"base diffuse", MV1SetBaseMaterialDiffuseMapTexture, true, true},
        {"base second diffuse", MV1SetBaseMaterialSubDiffuseMapTexture, true, true},
        {"base specular", MV1SetBaseMaterialSpecularMapTexture, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int round = 0; round < 2; round++) {
            ClearFlags(Model);
            ClearFlags(other);
            ASSERT_NE(-1, MV1IsMeshSemiTrans(Model, 1));
            ASSERT_EQ(1, Instance(Model)->Meshes[1].SemiTransCacheValid);
            EXPECT_EQ(0, c.Set(c.BaseForm ? Base : Model, 1, 0));
            // The model form finds the texture stored on its second call.
            bool raised = c.Raises && (c.BaseForm || round == 0);
            EXPECT_EQ(raised, Raised(Model, 1)) << "call " << round;
            EXPECT_EQ(raised, Instance(Model)->Meshes[1].SemiTransCacheValid == 0) << "call " << round;
            EXPECT_EQ(c.Raises && c.BaseForm, Raised(other, 1)) << "call " << round;
            EXPECT_FALSE(Raised(Model, 0));
        }
    }
    EXPECT_EQ(0, MV1DeleteModelHandle(other));
}

TEST_F(ModelApiMaterial, ANormalMapRebuildsTheBuffersWithTheTangentLayout)
{
    MV1_BASE_MODEL* base = BaseOf(Model);
    const MV1_BASE_TRIANGLE_LIST* list = &base->Mesh[1].TriangleList[0];
    const int plainStride = list->VertexBufferChunk->Stride;
    EXPECT_EQ(-1, MV1GetMaterialNormalTexIndex(Model, 1));
    EXPECT_EQ(0, MV1SetBaseMaterialNormalMapTexture(Base, 1, 0));
    EXPECT_EQ(0, MV1GetMaterialNormalTexIndex(Model, 1));
    ASSERT_NE(nullptr, list->VertexBufferChunk);
    EXPECT_GT(list->VertexBufferChunk->Stride, plainStride);
    EXPECT_EQ(0, MV1SetBaseMaterialNormalMapTexture(Base, 1, -1));
    EXPECT_EQ(-1, MV1GetMaterialNormalTexIndex(Model, 1));
    EXPECT_EQ(plainStride, list->VertexBufferChunk->Stride);
    EXPECT_EQ(-1, MV1SetBaseMaterialNormalMapTexture(Base, 1, 1));
    EXPECT_EQ(-1, MV1SetBaseMaterialNormalMapTexture(Model, 1, 0));
}

// The size of one chunk record of the back-end in use: refusing it makes a buffer rebuild fail.
size_t ChunkRecordSize()
{
    return sizeof(MV1_VERTEX_BUFFER_CHUNK) + (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9
                                                  ? sizeof(MV1_VERTEX_BUFFER_CHUNK_D3D9)
                                                  : sizeof(MV1_VERTEX_BUFFER_CHUNK_D3D11));
}

// A normal map whose buffers cannot be built again is a failure: the chunk record of the back-end in use is
// refused, and the same call succeeds once memory is there.
TEST_F(ModelApiMaterial, ANormalMapWhoseBuffersCannotBeRebuiltFails)
{
    const MV1_BASE_TRIANGLE_LIST* list = &BaseOf(Model)->Mesh[1].TriangleList[0];
    const size_t chunk = ChunkRecordSize();
    ASSERT_NE(nullptr, list->VertexBufferChunk);
    const int plainStride = list->VertexBufferChunk->Stride;
    Memory_FailAllocationsOfSize(chunk);
    EXPECT_EQ(-1, MV1SetBaseMaterialNormalMapTexture(Base, 1, 0));
    Memory_FailAllocationsOfSize(0);
    EXPECT_EQ(0, MV1SetBaseMaterialNormalMapTexture(Base, 1, 0));
    ASSERT_NE(nullptr, list->VertexBufferChunk);
    EXPECT_GT(list->VertexBufferChunk->Stride, plainStride);
}

// Vertex colours refreshed from the materials whose buffers cannot be built again report the failure; the
// colours are in the base all the same, and the next refresh builds the buffers.
TEST_F(ModelApiMaterial, AVertexColourRefreshWhoseBuffersCannotBeRebuiltFails)
{
    Memory_FailAllocationsOfSize(ChunkRecordSize());
    EXPECT_EQ(-1, MV1RefreshVertexColorsFromMaterials(Model));
    Memory_FailAllocationsOfSize(0);
    EXPECT_EQ(nullptr, BaseOf(Model)->Mesh[1].TriangleList[0].VertexBufferChunk);
    EXPECT_EQ(0, MV1RefreshVertexColorsFromMaterials(Model));
    EXPECT_NE(nullptr, BaseOf(Model)->Mesh[1].TriangleList[0].VertexBufferChunk);
}

// The refresh writes each mesh's material colours into the base's vertices as bytes B, G, R, A: 255 from 1.0
// up, 0 below 0, c x 255 truncated between; a second model of the base draws from the same vertices, so it
// sees the colours of the model that refreshed while its own materials stay the base's.
TEST_F(ModelApiMaterial, VertexColoursFromMaterialsAreClampedTruncatedBytesInTheBase)
{
    const int copy = MV1CopyModel(Model);
    ASSERT_GT(copy, 0);
    MV1_INST_MODEL* model = Instance(Model);
    MV1_BASE_MODEL* base = BaseOf(Model);
    const FLOAT_COLOR diffuse = {1.2f, 0.5f, -0.1f, 1.0f}, specular = {0.999f, 0.0f, 0.2f, 0.25f};
    for (int i = 0; i < base->MaterialNum; i++) {
        ASSERT_EQ(0, MV1SetMaterialDiffuseColor(Model, i, diffuse));
        ASSERT_EQ(0, MV1SetMaterialSpecularColor(Model, i, specular));
    }
    const FLOAT_COLOR copyDiffuse = MV1GetMaterialDiffuseColor(copy, 0);
    ASSERT_EQ(0, MV1RefreshVertexColorsFromMaterials(Model));
    // B, G, R, A of each colour.
    const uint8_t wantDiffuse[4] = {0, 127, 255, 255}, wantSpecular[4] = {51, 0, 254, 63};
    int vertices = 0;
    for (int i = 0; i < base->MeshNum; i++) {
        const MV1_BASE_MESH* mesh = &base->Mesh[i];
        if (mesh->Vertex == nullptr) continue;
        ASSERT_NE(nullptr, model->Meshes[i].Material);
        for (int v = 0; v < mesh->VertexNum; v++, vertices++) {
            const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
            for (int k = 0; k < 4; k++) {
                SCOPED_TRACE("mesh " + std::to_string(i) + " vertex " + std::to_string(v) + " byte " + std::to_string(k));
                EXPECT_EQ(wantDiffuse[k], vertex->DiffuseColor[k]);
                EXPECT_EQ(wantSpecular[k], vertex->SpecularColor[k]);
            }
        }
    }
    EXPECT_GT(vertices, 0);
    EXPECT_EQ(base, BaseOf(copy));
    EXPECT_TRUE(Same(copyDiffuse, MV1GetMaterialDiffuseColor(copy, 0)));
    MV1DeleteModelHandle(copy);
}

TEST_F(ModelApiMaterial, NamesTypesAndTypeParameters)
{
    EXPECT_EQ(MV1GetBaseMaterialName(Base, 1), MV1GetMaterialName(Model, 1));
    EXPECT_STREQ(L"bare", MV1GetMaterialNameW(Model, 1));
    EXPECT_EQ(MV1GetBaseMaterialNameW(Base, 0), MV1GetMaterialNameW(Model, 0));
    EXPECT_EQ(nullptr, MV1GetMaterialName(-1, 0));
    EXPECT_EQ(nullptr, MV1GetBaseMaterialNameW(Base, 2));
    EXPECT_EQ(2, MV1GetBaseMaterialCount(Base));
    EXPECT_EQ(-1, MV1GetMaterialCount(Base));
    EXPECT_EQ(0, MV1GetMaterialNumberOrderFlag(Model));
    EXPECT_EQ(-1, MV1GetMaterialNumberOrderFlag(Base));

    // The type lives in the base: a change through one model shows in every model of the base.
    int other = MV1CopyModel(Model);
    ASSERT_NE(-1, other);
    EXPECT_EQ(0, MV1SetMaterialType(Model, 0, 4));
    EXPECT_EQ(0, MV1SetMaterialType(Model, 1, 5));
    EXPECT_EQ(4, MV1GetMaterialType(other, 0));
    EXPECT_EQ(5, MV1GetBaseMaterialType(Base, 1));

    // A new model starts at zeros; each material takes as many parameters as its type.
    MV1_INST_MATERIAL* m = Instance(Model)->Materials;
    for (float p : m[1].TypeParam) EXPECT_EQ(0.0f, p);
    EXPECT_EQ(0, MV1SetMaterialTypeParam(Model, 1, 0.5, 9.0));
    EXPECT_FLOAT_EQ(0.5f, m[1].TypeParam[0]);
    EXPECT_EQ(0.0f, m[1].TypeParam[1]);
    // The All form reads material 0's count (three for type 4) and writes all of them everywhere.
    EXPECT_EQ(0, MV1SetMaterialTypeParamAll(Model, 1.0, 2.0, 3.0));
    for (int i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(1.0f, m[i].TypeParam[0]);
        EXPECT_FLOAT_EQ(3.0f, m[i].TypeParam[2]);
        EXPECT_EQ(0.0f, m[i].TypeParam[3]);
    }
    EXPECT_EQ(0.0f, Instance(other)->Materials[0].TypeParam[0]);
    // The base keeps parameters of its own, as many as its material's type takes: models, those made
    // after it too, neither read nor start from them.
    MV1_BASE_MATERIAL* b = Instance(Model)->Base->Material;
    ClearFlags(Model);
    EXPECT_EQ(0, SetBaseTypeParams(Base, 0, 4.0, 5.0, 6.0, 7.0));
    EXPECT_FLOAT_EQ(6.0f, b[0].TypeParam[2]);
    EXPECT_EQ(0.0f, b[0].TypeParam[3]);
    EXPECT_FLOAT_EQ(3.0f, m[0].TypeParam[2]);
    EXPECT_TRUE(Raised(Model, 0));
    EXPECT_FALSE(Raised(Model, 1));
    int later = MV1CopyModel(Model);
    ASSERT_NE(-1, later);
    for (float p : Instance(later)->Materials[0].TypeParam) EXPECT_EQ(0.0f, p);
    EXPECT_EQ(0, MV1DeleteModelHandle(later));
    EXPECT_EQ(-1, SetBaseTypeParams(Base, 2, 1.0));
    // A type without parameters stores none but still raises the material's meshes.
    EXPECT_EQ(0, MV1SetMaterialTypeAll(Model, 0));
    ClearFlags(Model);
    EXPECT_EQ(0, MV1SetMaterialTypeParam(Model, 1, 7.0));
    EXPECT_FLOAT_EQ(1.0f, m[1].TypeParam[0]);
    EXPECT_TRUE(Raised(Model, 1));
    EXPECT_EQ(-1, MV1SetMaterialTypeParam(Model, 2, 1.0));
    EXPECT_EQ(-1, MV1SetMaterialType(Model, 2, 1));
}

} // namespace

// The Direct3D 9 model back-end's own cases: the work vertices of meshes
// without UV sets, the vertex declarations by texture-coordinate count, the
// chunks and vertex formats of layouts with and without the model shaders, the
// toon outline of a skinned list posed for its own instance, shapes drawn on
// the CPU path when a model's own vertex buffer cannot be made or refreshed, damaged list
// indices, the toon vertex lighting against the formula worked out here, the
// material type parameters in the shader registers, the highlight ramp stage, the
// ramps' samplers, the toon samplers and outline constants, the samplers of the
// application's textures, the blend modes' pixels, the sampling filters a graph drawn after a model gets,
// the application's shaders drawing a model, the model shaders unpacked a run
// at a time, and the device objects around a release and re-creation.
#include "HvModelSceneSupport.h"

#include "HvGraphicsD3D9Shader.h"
#include "HvModelD3D9.h"
#include "HvTestShaderArchive.h"

#include <cstring>
#include <functional>

namespace Harvo {
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

using namespace SceneTest;

namespace {

class ModelD3D9 : public ModelDraw {
protected:
    void TearDown() override
    {
        ModelD3D9State.TempArgOff = 0;
        ModelD3D9State.RefuseOwnVertexBuffers = 0;
        ModelD3D9State.ShadersOff = 0;
        EnableFog(0);
        ModelDraw::TearDown();
    }

    static MV1_BASE_TRIANGLE_LIST* FirstList(int model) { return &Instance(model)->Base->TriangleList[0]; }

    // Draws the model on the shader path and on the CPU path: the same picture, the shader path taking
    // every list.
    void ExpectPathsAgree(int model, const std::string& name)
    {
        std::vector<PIXEL> pictures[2];
        for (int cpu = 0; cpu <= 1; cpu++) {
            ModelD3D9State.ShadersOff = cpu;
            int before = ModelD3D9State.ShaderPathLists;
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0);
            pictures[cpu] = Read();
            int shaderLists = ModelD3D9State.ShaderPathLists - before;
            if (cpu) {
                EXPECT_EQ(shaderLists, 0) << name;
            } else {
                EXPECT_GE(shaderLists, Instance(model)->Base->TriangleListNum) << name;
            }
        }
        ModelD3D9State.ShadersOff = 0;
        // Triangle edges, between faces too, may fall on a neighbouring pixel by a rounding: a pixel
        // inside the body (its neighbours drawn in both pictures) differs when no pixel around its place
        // in the other picture is near it. Faces seen edge-on at the bend show as slivers in one picture
        // only: a few hundredths of the body.
        auto at = [](const std::vector<PIXEL>& p, int x, int y) { return p[static_cast<size_t>(y) * WIDTH + x]; };
        auto drawn = [&](int x, int y) {
            for (int n = 0; n < 9; n++) {
                for (const std::vector<PIXEL>& p : pictures) {
                    const PIXEL q = at(p, x + n % 3 - 1, y + n / 3 - 1);
                    if (q.R + q.G + q.B == 0) return false;
                }
            }
            return true;
        };
        auto similar = [](const PIXEL& a, const PIXEL& b) {
            return std::abs(a.R - b.R) <= 3 && std::abs(a.G - b.G) <= 3 && std::abs(a.B - b.B) <= 3;
        };
        int compared = 0, differing = 0;
        for (int y = 1; y < HEIGHT - 1; y++) {
            for (int x = 1; x < WIDTH - 1; x++) {
                if (!drawn(x, y)) continue;
                const PIXEL a = at(pictures[0], x, y);
                compared++;
                bool matched = false;
                for (int n = 0; n < 9 && !matched; n++) matched = similar(a, at(pictures[1], x + n % 3 - 1, y + n / 3 - 1));
                differing += matched ? 0 : 1;
            }
        }
        EXPECT_GT(compared, 1000) << name;
        EXPECT_LE(differing, compared / 30) << name << ": " << differing << " of " << compared << " pixels differ";
    }

    // Draws the cube on the shader path: each visible face in the lit colour of scale x N.L.
    void ExpectLitFaces(int model, float scale)
    {
        int before = ModelD3D9State.ShaderPathLists;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        EXPECT_GT(ModelD3D9State.ShaderPathLists, before);
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            ExpectPixel(At(pixels, f.Normal), Lit(scale * -Dot(f.Normal, LightDirection)), "face " + std::to_string(seen));
        }
        EXPECT_EQ(seen, 3);
    }

    // References held on the device: every object made on it holds one.
    static ULONG DeviceReferences()
    {
        IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
        device->AddRef();
        return device->Release();
    }
};

bool IsRed(const PIXEL& p)
{
    return p.R > 200 && p.G < 60 && p.B < 60;
}

// A cube whose shape pushes its +x face out to x = 1.5.
bool BuildPushedCube(MV1_READ_MODEL* m)
{
    if (!BuildCube(m, CUBE_OPTIONS())) return false;
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "push", m->FrameFirst);
    shape->TargetMesh = m->FrameFirst->MeshFirst;
    shape->VertexNum = 4;
    shape->Vertex = HarvoTest::ChainArray<MV1_READ_SHAPE_VERTEX>(m, 4);
    for (int c = 0; c < 4; c++) shape->Vertex[c] = MV1_READ_SHAPE_VERTEX{c, VEC3{0.5f, 0, 0}, VEC3{0, 0, 0}};
    return true;
}

TEST_P(ModelD3D9, MeshesWithoutUVSetsGetWorkVerticesWithRoomForTheToonSets)
{
    // Stride and texture-coordinate sets by UV-set count: the toon lighting writes sets 1 and 2.
    const struct {
        int UVSets, Stride, Sets;
    } cases[] = {{0, 80, 3}, {1, 80, 3}, {2, 96, 4}, {3, 112, 5}, {6, 160, 8}, {8, 160, 8}};
    for (const auto& c : cases) {
        MV1_BASE_MESH mesh = {};
        mesh.UVSetUnitNum = c.UVSets;
        MV1_BASE_TRIANGLE_LIST list = {};
        list.Container = &mesh;
        EXPECT_EQ(MV1_D3D9_WorkVertexStride(&list), c.Stride) << c.UVSets << " UV sets";
        EXPECT_EQ((MV1_D3D9_WorkVertexFVF(&list) & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT,
                  static_cast<DWORD>(c.Sets));
    }
    ModelD3D9State.ShadersOff = 1;
    CUBE_OPTIONS options;
    options.Type = 2;
    int model = LoadCube(options);
    ASSERT_GT(model, 0);
    MV1_BASE_TRIANGLE_LIST* list = FirstList(model);
    // The cube's mesh as one without UV sets before its first CPU-path draw (its records keep their room).
    int uvSets = list->Container->UVSetUnitNum;
    list->Container->UVSetUnitNum = 0;
    ASSERT_EQ(MV1RenderModel(model), 0);
    Read();
    // The toon coordinates went into each vertex's own sets: every position is still the base one.
    const uint8_t* work = static_cast<const uint8_t*>(MV1_ListPlatform(list)->WorkVertices);
    ASSERT_NE(work, nullptr);
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    for (int v = 0; v < list->VertexNum; v++) {
        EXPECT_EQ(std::memcmp(work + 80 * v, records + static_cast<size_t>(v) * list->PosUnitSize, 12), 0) << "vertex " << v;
    }
    list->Container->UVSetUnitNum = uvSets;
    MV1DeleteModelHandle(model);
}

TEST_P(ModelD3D9, AMaterialsTypeParametersReachItsShaderRegisters)
{
    // Type 4 takes three parameters; they follow the power in the material's third register.
    int model = DrawCubeWithTypeParameters();
    ASSERT_GT(model, 0);
    Read();
    const float power = Instance(model)->Materials[0].SpecularPower;
    const float expected[4] = {power, 0.25f, 0.5f, 0.75f};
    const struct {
        int Kind, Register;
    } registers[] = {{D3D9_CONSTANT_VERTEX_FLOAT, 13}, {D3D9_CONSTANT_PIXEL_FLOAT, 4}};
    for (const auto& r : registers) {
        float values[4];
        std::memcpy(values, D3D9Constants.Device[r.Kind].Values + r.Register * 16, sizeof values);
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(values[k], expected[k]) << "register " << r.Register << "." << k;
    }
    MV1DeleteModelHandle(model);
}

TEST_P(ModelD3D9, ADeclarationCoversExactlyTheVerticesOfItsKey)
{
    for (int bump = 0; bump < 2; bump++) {
        for (int skin = 0; skin < 3; skin++) {
            for (int k = 0; k <= 8; k++) {
                D3DVERTEXELEMENT9 elements[20];
                EXPECT_EQ(Graphics_D3D9_ModelDeclarationElements(bump, skin, k, elements), MV1_D3D9_VertexStride(skin, bump, k));
                EXPECT_EQ(Graphics_D3D9_SetModelVertexDeclaration(bump, skin, k), 0);
            }
        }
    }
    D3DVERTEXELEMENT9 elements[20];
    EXPECT_EQ(Graphics_D3D9_ModelDeclarationElements(0, 3, 0, elements), -1);
    EXPECT_EQ(Graphics_D3D9_ModelDeclarationElements(0, 0, 9, elements), -1);
    // The chunk vertices of a mesh carry its own coordinate count (one set counts as two), and so
    // does the declaration it is drawn with: without UV sets 32 bytes, not the 64 of two coordinates.
    const int counts[][2] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {9, 8}};
    for (const auto& c : counts) {
        MV1_BASE_MESH mesh = {};
        mesh.UVSetUnitNum = c[0];
        EXPECT_EQ(MV1_D3D9_ChunkTexCoords(&mesh), c[1]) << c[0] << " UV sets";
    }
    EXPECT_EQ(Graphics_D3D9_ModelDeclarationElements(0, 0, 0, elements), 32);
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_BASE_TRIANGLE_LIST* list = FirstList(model);
    ASSERT_NE(list->VertexBufferChunk, nullptr);
    int texCoords = MV1_D3D9_ChunkTexCoords(list->Container);
    EXPECT_EQ(Graphics_D3D9_ModelDeclarationElements(0, 0, texCoords, elements), list->VertexBufferChunk->Stride);
    Graphics_D3D9_StateCache_SetFVF(D3D9_FVF_3D);
    MV1DeleteModelHandle(model);
}

// Only rigid lists without a normal map can go through the fixed pipeline: their chunks carry its vertex
// format (one UV set counts as two four-component sets). The other layouts need the model shaders, so a
// device without them builds no chunk for those lists and the CPU path draws them.
TEST_P(ModelD3D9, ChunksOfLayoutsThatNeedShadersAreBuiltOnlyWithShaders)
{
    const DWORD fixedFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                              D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1);
    const struct {
        const char* Name;
        std::function<bool(MV1_READ_MODEL*)> Build;
        int Stride; // 12 position, 12 normal, 4 diffuse, 4 specular, two 16-byte coordinate sets, plus the kind's
        bool Fixed;
    } cases[] = {
        {"rigid", [](MV1_READ_MODEL* m) { return BuildCube(m, CUBE_OPTIONS()); }, 64, true},
        {"normal-mapped",
         [](MV1_READ_MODEL* m) {
             if (!BuildCube(m, CUBE_OPTIONS())) return false;
             MV1_READ_MATERIAL* material = m->FrameFirst->MeshFirst->Materials[0];
             material->NormalTextureNum = 1;
             material->NormalTextures[0] = MV1_ReadModel_AddTexture(m, "bump", "bump.bmp", nullptr, 0, 0, false,
                                                                    false, false, false);
             return material->NormalTextures[0] != nullptr;
         },
         64 + 24, false},
        {"four-bone skinned", [](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1, false); }, 64 + 20, false},
    };
    const int saved = D3D9Backend.UseProgrammableShaders;
    for (const auto& c : cases) {
        for (int shaders = 1; shaders >= 0; shaders--) {
            const std::string name = std::string(c.Name) + (shaders ? ", with shaders" : ", without shaders");
            D3D9Backend.UseProgrammableShaders = shaders;
            int model = Load(c.Build);
            D3D9Backend.UseProgrammableShaders = saved;
            ASSERT_GT(model, 0) << name;
            const MV1_BASE_MODEL* base = Instance(model)->Base;
            const bool built = c.Fixed || shaders != 0;
            EXPECT_EQ(base->TotalVertexBufferNum > 0, built) << name;
            for (int i = 0; i < base->TriangleListNum; i++) {
                const MV1_VERTEX_BUFFER_CHUNK* chunk = base->TriangleList[i].VertexBufferChunk;
                if (!built) {
                    EXPECT_EQ(chunk, nullptr) << name << ", list " << i;
                    continue;
                }
                ASSERT_NE(chunk, nullptr) << name << ", list " << i;
                EXPECT_EQ(chunk->Stride, c.Stride) << name;
                EXPECT_EQ(MV1_D3D9_Chunk(chunk)->FVFCode, c.Fixed ? fixedFormat : 0u) << name;
            }
            MV1DeleteModelHandle(model);
        }
    }
}

TEST_P(ModelD3D9, ASkinnedOutlineIsPosedForTheInstanceDrawn)
{
    EnableLighting(0);
    PointCamera(VEC3{4, 0, -20}, VEC3{4, 0, 0});
    int bent = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1); });
    ASSERT_GT(bent, 0);
    // A second instance of the same base shares its work vertices.
    int straight = MV1_AddModelHandle(0);
    ASSERT_GT(straight, 0);
    ASSERT_EQ(MV1MakeModel(straight, Instance(bent)->BaseHandle, 0), 0);
    MV1_BASE_MATERIAL* material = &Instance(bent)->Base->Material[0];
    material->Type = 1;
    for (int model : {bent, straight}) {
        MV1_INST_MATERIAL* m = &Instance(model)->Materials[0];
        m->OutlineWidth = 0.2f;
        m->OutlinePixelWidth = 0.0f;
        m->OutlineColor = FLOAT_COLOR{1, 0, 0, 1};
    }
    MV1_INST_FRAME* bone = &Instance(bent)->Frames[1];
    bone->UseUserLocalMatrix = 1;
    MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
    Matrix4X4CT_SetFromF(&bone->UserLocalMatrix, &turn);
    Touch(Instance(bent));
    Instance(straight)->Position = VEC3D{0, -4, 0};
    Touch(Instance(straight));
    ASSERT_EQ(MV1RenderModel(bent), 0);
    Clear();
    // Only the outline of the straight bar: its shell must follow its own pose, not the bent one's.
    Instance(straight)->ShaderSwitches[0] = 1;
    ASSERT_EQ(MV1RenderModel(straight), 0);
    std::vector<PIXEL> pixels = Read();
    for (float x : {1.0f, 6.5f, 7.5f}) {
        EXPECT_TRUE(IsRed(At(pixels, VEC3{x, -4, 0}))) << "straight outline at x " << x;
        PIXEL p = At(pixels, Bent(VEC3{x, 0, 0}));
        if (x > 4.0f) {
            EXPECT_EQ(p.R + p.G + p.B, 0) << "no outline at the bent pose, x " << x;
        }
    }
    MV1DeleteModelHandle(straight);
    MV1DeleteModelHandle(bent);
}

TEST_P(ModelD3D9, AShapeIsDrawnOnTheCPUPathWhenTheOwnVertexBufferCannotBeMade)
{
    for (int refuse = 0; refuse <= 1; refuse++) {
        ModelD3D9State.RefuseOwnVertexBuffers = refuse;
        int model = Load(BuildPushedCube);
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        IDirect3DVertexBuffer9* own = MV1_D3D9_List(&record->TriangleLists[0])->OwnVertexBuffer;
        EXPECT_EQ(own == nullptr, refuse == 1);
        record->Shapes[0].Weight = 1.0f;
        record->Frames[0].ShapeChanged = 1;
        record->ShapeChanged = 1;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // The +x face has moved out to x = 1.5.
        float lambert = -Dot(VEC3{1, 0, 0}, LightDirection);
        ExpectPixel(At(pixels, VEC3{1.5f, 0, 0}), Lit(lambert), "pushed face, refused " + std::to_string(refuse));
        MV1DeleteModelHandle(model);
    }
}

// A shape refresh writes the blended positions straight into the model's own vertex buffer: it needs no
// memory of its own, so a block of one list's positions that cannot be had does not stop it.
TEST_P(ModelD3D9, AShapeRefreshNeedsNoStagingMemory)
{
    int model = Load(BuildPushedCube);
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    ASSERT_NE(MV1_D3D9_List(&record->TriangleLists[0])->OwnVertexBuffer, nullptr);
    auto draw = [&](float weight, size_t failing) {
        record->Shapes[0].Weight = weight;
        record->Frames[0].ShapeChanged = 1;
        record->ShapeChanged = 1;
        Memory_FailAllocationsOfSize(failing);
        Clear();
        EXPECT_EQ(MV1RenderModel(model), 0);
        Memory_FailAllocationsOfSize(0);
        return Read();
    };
    const float lambert = -Dot(VEC3{1, 0, 0}, LightDirection);
    ExpectPixel(At(draw(1.0f, 0), VEC3{1.5f, 0, 0}), Lit(lambert), "pushed face");
    const size_t staging = sizeof(VEC3) * static_cast<size_t>(record->TriangleLists[0].BaseTriangleList->VertexNum) + 1;
    ExpectPixel(At(draw(0.0f, staging), VEC3{1.5f, 0, 0}), PIXEL{0, 0, 0, 0}, "face back in its place");
    ExpectPixel(At(draw(1.0f, staging), VEC3{1.5f, 0, 0}), Lit(lambert), "pushed face again");
    MV1DeleteModelHandle(model);
}

TEST_P(ModelD3D9, ListsNamingVerticesTheyDoNotHaveAreNotDrawn)
{
    enum { TRIANGLE_INDEX, OUTLINE_INDEX, MESH_VERTEX };
    for (int damage : {TRIANGLE_INDEX, OUTLINE_INDEX, MESH_VERTEX}) {
        CUBE_OPTIONS options;
        options.Type = 1;
        options.OutlineWidth = 0.1f;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        MV1_BASE_TRIANGLE_LIST* list = FirstList(model);
        ASSERT_GT(list->ToonOutlineIndexNum, 0);
        uint16_t* index = damage == TRIANGLE_INDEX ? &list->Index[3] : &list->ToonOutlineIndex[0];
        int* meshVertex = &list->MeshVertexIndex[list->VertexNum - 1];
        uint16_t keptIndex = *index;
        int keptVertex = *meshVertex;
        if (damage == MESH_VERTEX) {
            *meshVertex = list->Container->VertexNum + 7;
        } else {
            *index = static_cast<uint16_t>(list->VertexNum + 100);
        }
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        int lit = 0;
        for (const PIXEL& p : pixels) lit += p.R + p.G + p.B > 0 ? 1 : 0;
        EXPECT_EQ(lit, 0) << "damage " << damage;
        EXPECT_EQ(MV1_ListPlatform(list)->IndicesChecked, -1);
        *index = keptIndex;
        *meshVertex = keptVertex;
        MV1DeleteModelHandle(model);
    }
}

// The toon lighting's formula, worked out in double from the back-end's lights and material.
struct TOON_REFERENCE {
    double Diffuse[3], Specular[3];
    double Set1, Set2;
    // A specular byte that the clamp holds at 255.
    bool Bright;
};

double Dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Unit(double* v)
{
    double l = std::sqrt(Dot3(v, v));
    for (int i = 0; i < 3; i++) v[i] /= l;
}

void ThroughMatrix(const MAT4& m, const double* in, double w, double* out)
{
    for (int c = 0; c < 3; c++) out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + w * m.m[3][c];
}

void HueOf(const double* in, double* out)
{
    double most = std::max(in[0], std::max(in[1], in[2])), least = std::min(in[0], std::min(in[1], in[2]));
    bool grey = in[0] + in[1] + in[2] < 1e-5 || most - least < 1e-5;
    for (int i = 0; i < 3; i++) out[i] = grey ? 1.0 : in[i] / most;
}

TOON_REFERENCE ToonReference(int kind, const double* position, const double* normal, const MAT4& world)
{
    const D3D9_FIXED_FUNCTION& f = D3D9State.Fixed;
    const MAT4& view = TransformState.ViewMatrix;
    double p[3], n[3], v[3], nv[3], e[3];
    ThroughMatrix(world, position, 1, p);
    ThroughMatrix(world, normal, 0, n);
    Unit(n);
    ThroughMatrix(view, p, 1, v);
    ThroughMatrix(view, n, 0, nv);
    for (int i = 0; i < 3; i++) e[i] = -v[i];
    Unit(e);
    const double md[3] = {f.Material.Diffuse.r, f.Material.Diffuse.g, f.Material.Diffuse.b};
    const double ma[3] = {f.Material.Ambient.r, f.Material.Ambient.g, f.Material.Ambient.b};
    double dsum[3] = {}, ambient[3] = {}, s[3] = {}, intensity = 0;
    for (int i = 0; i <= f.MaxEnabledLightIndex; i++) {
        if (!f.LightEnabled[i]) continue;
        const D3DLIGHT9& light = f.Lights[i];
        double l[3], factor = 1;
        if (light.Type == D3DLIGHT_DIRECTIONAL) {
            l[0] = light.Direction.x, l[1] = light.Direction.y, l[2] = light.Direction.z;
        } else {
            double d[3] = {p[0] - light.Position.x, p[1] - light.Position.y, p[2] - light.Position.z};
            double r = std::sqrt(Dot3(d, d));
            for (int k = 0; k < 3; k++) l[k] = d[k] / r;
            factor = 1 / (light.Attenuation0 + light.Attenuation1 * r + light.Attenuation2 * r * r);
            if (light.Type == D3DLIGHT_SPOT) {
                double dir[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
                Unit(dir);
                double c = Dot3(dir, l), outer = std::cos(light.Phi / 2), inner = std::cos(light.Theta / 2);
                factor *= c < outer ? 0 : c > inner ? 1 : (c - outer) / std::max(inner - outer, 1e-7);
            }
        }
        double d = std::max(0.0, -Dot3(l, n));
        const double ld[3] = {light.Diffuse.r, light.Diffuse.g, light.Diffuse.b};
        const double la[3] = {light.Ambient.r * ma[0], light.Ambient.g * ma[1], light.Ambient.b * ma[2]};
        for (int k = 0; k < 3; k++) {
            if (kind == 2) {
                dsum[k] += ld[k];
                ambient[k] += la[k];
            } else {
                dsum[k] += d * factor * ld[k];
                ambient[k] += (d * ld[k] + la[k]) * factor;
            }
        }
        if (kind == 2) intensity += d * factor;
        double lv[3], h[3];
        ThroughMatrix(view, l, 0, lv);
        for (int k = 0; k < 3; k++) h[k] = e[k] - lv[k];
        Unit(h);
        double cosine = Dot3(nv, h);
        double shine = cosine < 0 ? 0 : std::pow(cosine, f.Material.Power);
        const double ls[3] = {light.Specular.r, light.Specular.g, light.Specular.b};
        for (int k = 0; k < 3; k++) s[k] += shine * factor * ls[k];
    }
    const double global[3] = {f.AmbientColor[0] * ma[0] + f.Material.Emissive.r, f.AmbientColor[1] * ma[1] + f.Material.Emissive.g,
                              f.AmbientColor[2] * ma[2] + f.Material.Emissive.b};
    TOON_REFERENCE out = {};
    double hue[3], shineHue[3];
    HueOf(dsum, hue);
    HueOf(s, shineHue);
    const double ms[3] = {f.Material.Specular.r, f.Material.Specular.g, f.Material.Specular.b};
    for (int k = 0; k < 3; k++) {
        ambient[k] += global[k];
        double diffuseByte = std::min(255.0, std::floor(md[k] * 255)), specularByte = std::min(255.0, std::floor(ms[k] * 255));
        if (kind == 2) {
            out.Diffuse[k] = std::floor(std::min(254.9999, dsum[k] * diffuseByte + ambient[k] * 255));
            // A highlight brighter than the material's specular byte stays at 255.
            out.Specular[k] = std::min(255.0, std::floor(std::min(254.9999, s[k]) * specularByte));
            out.Bright = out.Bright || std::min(254.9999, s[k]) * specularByte >= 256;
        } else {
            out.Diffuse[k] = std::floor(hue[k] * diffuseByte);
            out.Specular[k] = std::floor(shineHue[k] * specularByte);
        }
    }
    out.Set1 = kind == 2 ? intensity : std::max(ambient[0], std::max(ambient[1], ambient[2]));
    out.Set2 = std::max(s[0], std::max(s[1], s[2]));
    return out;
}

// The built-in shaders and the CPU path draw the same picture: the lit cube with a highlight under
// each light kind, with and without fog, and the bar bent through its four-bone and eight-bone lists.
TEST_P(ModelD3D9, TheShaderPathDrawsWhatTheCPUPathDraws)
{
    const struct {
        const char* Name;
        int Roots;  // 0 the cube, else the bar of that many root bones
        int Light;  // 0 directional, 1 point, 2 spot
        bool Fog;
    } scenes[] = {{"directional", 0, 0, false}, {"point", 0, 1, true}, {"spot", 0, 2, false},
                  {"four-bone bar", 1, 0, true}, {"eight-bone bar", 5, 1, false}};
    SetDefaultLightSpecular(FLOAT_COLOR{0.6f, 0.5f, 0.4f, 1});
    for (const auto& scene : scenes) {
        int set = scene.Light == 0   ? SetDefaultLightDirectional(LightDirection)
                  : scene.Light == 1 ? SetDefaultLightPoint(VEC3{2, 3, -3}, 100.0f, 0.5f, 0.1f, 0.01f)
                                     : SetDefaultLightSpot(VEC3{0, 4, -3}, VEC3{0, -1, 0.5f}, 0.9f, 0.5f, 100.0f, 1, 0, 0);
        ASSERT_EQ(set, 0);
        EnableFog(scene.Fog ? 1 : 0);
        SetFogFormula(3);
        ChangeFogColor(0, 0, 255);
        SetFogRange(2.0f, 30.0f);
        int roots = scene.Roots;
        int model = roots == 0 ? LoadCube() : Load([roots](MV1_READ_MODEL* m) { return BuildSpreadBar(m, roots, false); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        record->Materials[0].Specular = FLOAT_COLOR{0.7f, 0.7f, 0.7f, 1};
        if (roots > 0) {
            PointCamera(VEC3{4, 2, -20}, VEC3{4, 2, 0});
            record->Frames[1].UseUserLocalMatrix = 1;
            MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
            Matrix4X4CT_SetFromF(&record->Frames[1].UserLocalMatrix, &turn);
        }
        Touch(record);
        ExpectPathsAgree(model, scene.Name);
        MV1DeleteModelHandle(model);
        PointCamera(Eye, VEC3{0, 0, 0});
    }
}

// The model shaders are carried in runs of entries: a draw unpacks just the runs of the shaders it
// makes (the lit cube's pixel shader from the archive's last family, at its end) and draws the lit
// faces; the archive freed, the next draw sets it up again, unpacks those runs anew and draws the same.
TEST_P(ModelD3D9, ADrawUnpacksOnlyTheRunsOfTheModelShadersItMakes)
{
    const D3D9_SHADER_TABLE_BLOCK& block = D3D9Shaders.Model;
    const SHADER_BLOCK_ARCHIVE* runs = block.Carried;
    const int lastFamilyFirst = block.Count - block.Families[block.FamilyCount - 1].Count;
    const int perRun = D3D9_MODEL_SHADER_BLOCK_ENTRIES;
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_NE(runs->Sizes, nullptr);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "first set-up" : "set up again");
        EXPECT_EQ(runs->UnpackedBytes, 0u);
        ExpectLitFaces(model, 1.0f);
        std::vector<bool> made(static_cast<size_t>(runs->BlockCount));
        bool lastFamilyMade = false;
        for (int i = 0; i < block.Count; i++) {
            if (block.Objects[i] == nullptr) continue;
            made[static_cast<size_t>(i / perRun)] = true;
            lastFamilyMade = lastFamilyMade || i >= lastFamilyFirst;
        }
        EXPECT_TRUE(lastFamilyMade);
        uint32_t bytes = 0, all = 0;
        for (int i = 0; i < block.Count; i++) {
            const uint32_t size = static_cast<uint32_t>(ShaderArchiveText_EntrySize(runs, i));
            all += size;
            if (made[static_cast<size_t>(i / perRun)]) bytes += size;
        }
        for (int b = 0; b < runs->BlockCount; b++) EXPECT_EQ(runs->Blocks[b].Code != nullptr, made[b]) << "run " << b;
        EXPECT_EQ(runs->UnpackedBytes, bytes);
        EXPECT_LT(bytes, all / 20);
        Graphics_D3D9_StateCache_ClearVertexShader(0);
        Graphics_D3D9_StateCache_ClearPixelShader(0);
        Graphics_D3D9_ReleaseBlockObjects(1);
        Graphics_D3D9_FreeModelShaderArchive();
        EXPECT_EQ(runs->Sizes, nullptr);
        EXPECT_EQ(runs->Blocks, nullptr);
    }
    MV1DeleteModelHandle(model);
}

// The built-in ramp -1 (four steps of 0, 85, 170, 255, 64 texels each) or -2 (texel i at grey i)
// read at u with linear filtering, clamped at the ends.
double RampAt(int ramp, double u)
{
    auto texel = [ramp](int i) {
        i = std::min(255, std::max(0, i));
        return ramp == -1 ? 85.0 * (i / 64) : static_cast<double>(i);
    };
    double t = u * 256.0 - 0.5;
    int i = static_cast<int>(std::floor(t));
    return texel(i) + (texel(i + 1) - texel(i)) * (t - i);
}

// There are no per-vertex toon shaders: a device of shader model 3 draws toon meshes with the per-pixel
// toon shaders, which light as the CPU's toon lighting and combine as its texture stages. The toon cube
// of each gradient blending under a directional light and a far point light (lighting the faces evenly,
// so that per pixel and per vertex agree), the material types with parameters (unlit) and the plain cube
// through the per-pixel switch draw what the CPU path draws. Highlights are left out: under Wine the
// fixed stages read no specular colour while the specular switch is off, as it is for toon meshes there
// (the highlights are held to their formulas in the next test).
TEST_P(ModelD3D9, ToonMaterialTypeAndPerPixelShadersDrawWhatTheCPUPathDraws)
{
    if (!PerPixelLightingDrawn()) GTEST_SKIP() << "no shader model 3";
    const struct {
        const char* Name;
        int Type;
        int DiffuseBlend, SpecularBlend;
        bool Point, PerPixel;
    } scenes[] = {{"toon, the ramp multiplies, the highlight ramp adds", 1, 2, 1, false, false},
                  {"toon, both ramps blended", 1, 0, 0, false, false},
                  {"toon under a point light", 1, 2, 1, true, false},
                  {"material type 5", 5, 2, 1, false, false},
                  {"material type 8", 8, 2, 1, false, false},
                  {"plain, per pixel, point light", 0, 2, 1, true, true}};
    const VEC3 away = Add(VEC3{0, 0, 0}, LightDirection, -1000.0f);
    for (const auto& scene : scenes) {
        int set = scene.Point ? SetDefaultLightPoint(away, 5000.0f, 1.0f, 0.0f, 0.0f) : SetDefaultLightDirectional(LightDirection);
        ASSERT_EQ(set, 0);
        SetForceAlternate3DShaders(scene.PerPixel ? 1 : 0);
        CUBE_OPTIONS options;
        options.Type = scene.Type;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->DiffuseToonBlendType = scene.DiffuseBlend;
        material->SpecularToonBlendType = scene.SpecularBlend;
        material->DiffuseToonTexture = -1;
        material->SpecularToonTexture = -2;
        ExpectPathsAgree(model, scene.Name);
        MV1DeleteModelHandle(model);
    }
    SetDefaultLightDirectional(LightDirection);
}

// The per-pixel toon shaders against the toon formulas worked out here, at the centres of the faces lit
// by the white directional light with a highlight (power 4): kind 1 shows the diffuse colour (the hue of
// a white light is white) times the four-step ramp at the largest component of ambient + N.L, plus the
// highlight's hue times the specular colour times the grey ramp at the highlight's largest component;
// kind 2 the diffuse colour lit by the whole light plus the ambient terms (its ramp is white), with the
// sphere map's colour added (blend type 1) or multiplied (blend type 2), plus the highlight times the
// specular colour.
TEST_P(ModelD3D9, ToonShadersFollowTheToonFormulas)
{
    if (!PerPixelLightingDrawn()) GTEST_SKIP() << "no shader model 3";
    const double lightSpecular[3] = {0.6, 0.5, 0.4};
    const int sphereColour[3] = {100, 50, 200};
    SetDefaultLightSpecular(FLOAT_COLOR{0.6f, 0.5f, 0.4f, 1});
    const struct {
        int Kind, Sphere;
    } cases[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}};
    int sphere = HarvoTest::MakeSolidGraph(4, 4, sphereColour[0], sphereColour[1], sphereColour[2]);
    ASSERT_GT(sphere, 0);
    for (const auto& c : cases) {
        CUBE_OPTIONS options;
        options.Type = c.Kind;
        options.Diffuse = FLOAT_COLOR{0.5f, 0.4f, 0.3f, 1};
        options.Specular = FLOAT_COLOR{0.3f, 0.3f, 0.3f, 1};
        options.SpecularPower = 4.0f;
        int model = LoadCubeWithSphereMap(options, c.Sphere != 0 ? sphere : 0);
        ASSERT_GT(model, 0);
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->DiffuseToonTexture = -1;
        material->SpecularToonTexture = -2;
        material->SphereMapBlendType = c.Sphere;
        int before = ModelD3D9State.ShaderPathLists;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        EXPECT_GT(ModelD3D9State.ShaderPathLists, before);
        const double diffuse[3] = {options.Diffuse.r, options.Diffuse.g, options.Diffuse.b};
        const double ambient[3] = {(GLOBAL_AMBIENT.r + LIGHT_AMBIENT.r) * AMBIENT.r + EMISSIVE.r,
                                   (GLOBAL_AMBIENT.g + LIGHT_AMBIENT.g) * AMBIENT.g + EMISSIVE.g,
                                   (GLOBAL_AMBIENT.b + LIGHT_AMBIENT.b) * AMBIENT.b + EMISSIVE.b};
        std::string what = "kind " + std::to_string(c.Kind) + " sphere " + std::to_string(c.Sphere);
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            double lambert = -Dot(f.Normal, LightDirection);
            VEC3 halfway = Normalized(Add(Normalized(Add(Eye, f.Normal, -1.0f)), LightDirection, -1.0f));
            double shine = std::pow(std::max(0.0f, Dot(f.Normal, halfway)), options.SpecularPower);
            double level = 0.0;
            for (int k = 0; k < 3; k++) level = std::max(level, lambert + ambient[k]);
            double ramp = RampAt(-1, level) / 255.0, shineRamp = RampAt(-2, shine * lightSpecular[0]) / 255.0;
            double colour[3];
            for (int k = 0; k < 3; k++) {
                double highlight = shine * lightSpecular[k] * 0.3, hue = shine > 0 ? lightSpecular[k] / lightSpecular[0] : 1.0;
                double lit = std::min(1.0, diffuse[k] + ambient[k]), s = sphereColour[k] / 255.0;
                lit = c.Sphere == 1 ? std::min(1.0, lit + s) : c.Sphere == 2 ? lit * s : lit;
                colour[k] = c.Kind == 1 ? diffuse[k] * ramp + hue * 0.3 * shineRamp : lit + highlight;
            }
            PIXEL expected = {Channel(static_cast<float>(colour[0])), Channel(static_cast<float>(colour[1])),
                              Channel(static_cast<float>(colour[2])), 0};
            ExpectPixel(At(pixels, f.Normal), expected, what + " face " + std::to_string(seen), 3);
        }
        EXPECT_EQ(seen, 3);
        // Shader model 2 has no toon shaders: the mesh takes the CPU path.
        const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
        D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
        D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
        before = ModelD3D9State.ShaderPathLists;
        EXPECT_EQ(MV1RenderModel(model), 0);
        Read();
        D3D9Backend.VertexShaderVersion = vs;
        D3D9Backend.PixelShaderVersion = ps;
        EXPECT_EQ(ModelD3D9State.ShaderPathLists, before) << what << ", shader model 2";
        MV1DeleteModelHandle(model);
    }
    DisposeGraph(sphere);
}

// More than three lights take the per-pixel shaders: the default light with three directional lights
// and a far point light of a tenth of its diffuse each along its way light each face with 1.4 N.L.
TEST_P(ModelD3D9, FiveLightsAddUpInThePerPixelShaders)
{
    if (!PerPixelLightingDrawn()) GTEST_SKIP() << "no shader model 3";
    int lights[4] = {CreateDirectionalLight(LightDirection), CreateDirectionalLight(LightDirection),
                     CreateDirectionalLight(LightDirection),
                     CreatePointLight(Add(VEC3{0, 0, 0}, LightDirection, -1000.0f), 5000.0f, 1.0f, 0.0f, 0.0f)};
    for (int light : lights) {
        ASSERT_GE(light, 0);
        SetLightDiffuse(light, FLOAT_COLOR{0.1f, 0.1f, 0.1f, 1});
        SetLightAmbient(light, FLOAT_COLOR{0, 0, 0, 0});
        SetLightSpecular(light, FLOAT_COLOR{0, 0, 0, 0});
    }
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ExpectLitFaces(model, 1.4f);
    MV1DeleteModelHandle(model);
    for (int light : lights) DisposeLight(light);
}

TEST_P(ModelD3D9, ToonLightingOnTheCPUFollowsItsFormulaForEveryLightKind)
{
    ModelD3D9State.ShadersOff = 1;
    float r, g, b;
    const struct {
        float In[3], Out[3];
    } hues[] = {{{0.2f, 0.4f, 0.1f}, {0.5f, 1, 0.25f}}, {{0.3f, 0.3f, 0.3f}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}};
    for (const auto& h : hues) {
        MV1_D3D9_ColorDivideByMax(h.In[0], h.In[1], h.In[2], &r, &g, &b);
        EXPECT_FLOAT_EQ(r, h.Out[0]);
        EXPECT_FLOAT_EQ(g, h.Out[1]);
        EXPECT_FLOAT_EQ(b, h.Out[2]);
    }
    int point = CreatePointLight(VEC3{2, 3, -3}, 100.0f, 0.5f, 0.1f, 0.01f);
    int spot = CreateSpotLight(VEC3{0, 4, -3}, VEC3{0, -1, 0.5f}, 0.9f, 0.5f, 100.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_GE(point, 0);
    ASSERT_GE(spot, 0);
    // Under the bright default light some highlights pass 255.
    for (int test = 0; test < 4; test++) {
        const int kind = 1 + test % 2;
        const bool bright = test >= 2;
        SetDefaultLightSpecular(bright ? FLOAT_COLOR{40, 40, 40, 1} : FLOAT_COLOR{0.6f, 0.5f, 0.4f, 1});
        int brightVertices = 0;
        CUBE_OPTIONS options;
        options.Type = kind;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        record->Materials[0].Specular = FLOAT_COLOR{0.7f, 0.7f, 0.7f, 1};
        if (bright) record->Materials[0].SpecularPower = 1.0f;
        record->RotateXYZ = VEC3{0.3f, 0.5f, 0};
        Touch(record);
        ASSERT_EQ(MV1RenderModel(model), 0);
        Read();
        MV1_BASE_TRIANGLE_LIST* list = FirstList(model);
        const uint8_t* work = static_cast<const uint8_t*>(MV1_ListPlatform(list)->WorkVertices);
        ASSERT_NE(work, nullptr);
        const MAT4& world = record->Frames[0].LocalWorldMatrixMat4;
        const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
        for (int v = 0; v < list->VertexNum; v++) {
            const float* rec = reinterpret_cast<const float*>(records + static_cast<size_t>(v) * list->PosUnitSize);
            const double position[3] = {rec[0], rec[1], rec[2]}, normal[3] = {rec[4], rec[5], rec[6]};
            TOON_REFERENCE expected = ToonReference(kind, position, normal, world);
            const uint8_t* vertex = work + static_cast<size_t>(v) * MV1_D3D9_WorkVertexStride(list);
            const float* set1 = reinterpret_cast<const float*>(vertex + 48);
            const float* set2 = reinterpret_cast<const float*>(vertex + 64);
            std::string what = "kind " + std::to_string(kind) + (bright ? " bright" : "") + " vertex " + std::to_string(v);
            brightVertices += expected.Bright ? 1 : 0;
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(vertex[26 - k], expected.Diffuse[k], 1.0) << what << " diffuse " << k;
                EXPECT_NEAR(vertex[30 - k], expected.Specular[k], 1.0) << what << " specular " << k;
            }
            EXPECT_NEAR(set1[0], expected.Set1, 1e-3) << what;
            EXPECT_FLOAT_EQ(set1[0], set1[1]);
            if (kind == 1) {
                EXPECT_NEAR(set2[0], expected.Set2, 1e-3) << what;
            }
        }
        if (bright && kind == 2) {
            EXPECT_GT(brightVertices, 0);
        }
        MV1DeleteModelHandle(model);
    }
    DisposeLight(point);
    DisposeLight(spot);
}


// A toon cube of the default gradient blending (the ramp multiplies, the highlight ramp adds) lit by
// the directional light without highlights: each face shows its vertex colour times the built-in
// ramp at the face's ramp coordinate, with the temporary stage register and without it.
TEST_P(ModelD3D9, ToonFacesShowTheBuiltInRampsWithAndWithoutTheTemporaryRegister)
{
    for (int ramp : {-1, -2}) {
        for (int tempOff = 0; tempOff <= 1; tempOff++) {
            ModelD3D9State.TempArgOff = tempOff;
            ModelD3D9State.ShadersOff = 1;
            CUBE_OPTIONS options;
            options.Type = 1;
            int model = LoadCube(options);
            ASSERT_GT(model, 0);
            MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
            ASSERT_EQ(material->DiffuseToonBlendType, 2);
            ASSERT_EQ(material->SpecularToonBlendType, 1);
            material->DiffuseToonTexture = ramp;
            material->SpecularToonTexture = ramp;
            Clear();
            ASSERT_EQ(MV1RenderModel(model), 0);
            std::vector<PIXEL> pixels = Read();
            MV1_BASE_TRIANGLE_LIST* list = FirstList(model);
            const uint8_t* work = static_cast<const uint8_t*>(MV1_ListPlatform(list)->WorkVertices);
            ASSERT_NE(work, nullptr);
            const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
            int seen = 0, shaded = 0;
            for (const FACE& f : FACES) {
                if (!FaceVisible(f)) continue;
                for (int v = 0; v < list->VertexNum; v++) {
                    const float* rec = reinterpret_cast<const float*>(records + static_cast<size_t>(v) * list->PosUnitSize);
                    if (Dot(VEC3{rec[4], rec[5], rec[6]}, f.Normal) < 0.99f) continue;
                    const uint8_t* vertex = work + static_cast<size_t>(v) * MV1_D3D9_WorkVertexStride(list);
                    double level = RampAt(ramp, reinterpret_cast<const float*>(vertex + 48)[0]) / 255.0;
                    PIXEL expected = {static_cast<int>(std::lround(vertex[26] * level)),
                                      static_cast<int>(std::lround(vertex[25] * level)),
                                      static_cast<int>(std::lround(vertex[24] * level)), 0};
                    ExpectPixel(At(pixels, f.Normal), expected,
                                "ramp " + std::to_string(ramp) + " temp off " + std::to_string(tempOff), 3);
                    seen++;
                    shaded += level < 0.9 ? 1 : 0;
                    break;
                }
            }
            EXPECT_EQ(seen, 3);
            EXPECT_GT(shaded, 0) << "a face darkened by the ramp, ramp " << ramp;
            MV1DeleteModelHandle(model);
        }
    }
}

TEST_P(ModelD3D9, TheHighlightStageTakesTheBuiltInRampItsMaterialNames)
{
    // Stage 0 diffuse, 1 diffuse ramp, 2 highlight ramp, with the temporary register and without it.
    for (int tempOff = 0; tempOff <= 1; tempOff++) {
        ModelD3D9State.TempArgOff = tempOff;
        ModelD3D9State.ShadersOff = 1;
        CUBE_OPTIONS options;
        options.Type = 1;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->DiffuseToonTexture = -1;
        material->SpecularToonTexture = -2;
        // No outline pass: the record read back is the main pass's.
        material->OutlineWidth = material->OutlinePixelWidth = 0.0f;
        ASSERT_EQ(MV1RenderModel(model), 0);
        Read();
        IDirect3DBaseTexture9* expected = MV1_D3D9_GraphTexture(MV1GetDefaultRampTexture(-2));
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(D3D9State.Blend.TextureStageInfo[2].Texture, reinterpret_cast<uintptr_t>(expected))
            << "temp off " << tempOff;
        MV1DeleteModelHandle(model);
    }
}

// A toon material's ramps taken from model textures: the shader path samples them with the texture's
// own address modes, as Direct3D 11 does; the fixed-function stages clamp them.
TEST_P(ModelD3D9, ModelTextureRampsAreSampledAsTheirPathAsks)
{
    int ramp = HarvoTest::MakeSolidGraph(4, 4, 200, 100, 50);
    ASSERT_GT(ramp, 0);
    CUBE_OPTIONS options;
    options.Type = 1;
    int model = LoadCubeWithSphereMap(options, ramp);
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1SetTextureAddressMode(model, 0, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP), 0);
    MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
    material->SphereMapTexture = -1;
    material->DiffuseToonTexture = material->SpecularToonTexture = 0;
    material->OutlineWidth = material->OutlinePixelWidth = 0.0f;
    const struct {
        int ShadersOff;
        std::vector<int> Stages;
        DWORD U, V;
    } cases[] = {{0, {3, 4}, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP}, {1, {1}, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP}};
    for (const auto& c : cases) {
        ModelD3D9State.ShadersOff = c.ShadersOff;
        int before = ModelD3D9State.ShaderPathLists;
        ASSERT_EQ(MV1RenderModel(model), 0);
        Read();
        EXPECT_EQ(ModelD3D9State.ShaderPathLists > before, c.ShadersOff == 0);
        for (int stage : c.Stages) {
            EXPECT_EQ(D3D9State.SamplerStates[stage][D3DSAMP_ADDRESSU], c.U) << "shaders off " << c.ShadersOff << " stage " << stage;
            EXPECT_EQ(D3D9State.SamplerStates[stage][D3DSAMP_ADDRESSV], c.V) << "shaders off " << c.ShadersOff << " stage " << stage;
        }
    }
    MV1DeleteModelHandle(model);
    DisposeGraph(ramp);
}

// On the shader path toon kind 1 finds the colour-to-full-brightness volume on stage 6; other
// materials leave the stage empty.
TEST_P(ModelD3D9, OnlyToonKindOneShadersGetTheBrightnessVolumeOnStageSix)
{
    if (!PerPixelLightingDrawn()) GTEST_SKIP() << "no shader model 3";
    ASSERT_NE(D3D9Backend.MaxLuminanceVolumeTexture, nullptr);
    for (int type : {0, 1, 2}) {
        CUBE_OPTIONS options;
        options.Type = type;
        int model = LoadCube(options);
        ASSERT_GT(model, 0);
        // No outline pass: the stages read back are the main pass's.
        MV1_INST_MATERIAL* material = &Instance(model)->Materials[0];
        material->OutlineWidth = material->OutlinePixelWidth = 0.0f;
        int before = ModelD3D9State.ShaderPathLists;
        ASSERT_EQ(MV1RenderModel(model), 0);
        Read();
        EXPECT_GT(ModelD3D9State.ShaderPathLists, before) << "type " << type;
        IDirect3DBaseTexture9* expected = type == 1 ? D3D9Backend.MaxLuminanceVolumeTexture : nullptr;
        EXPECT_EQ(D3D9State.Textures[6], expected) << "type " << type;
        MV1DeleteModelHandle(model);
    }
}

namespace {

// The mesh's material and texture stages set up as a draw sets them; false when the material is refused.
bool SetUpMeshStages(int model, MV1_INST_MESH* mesh, D3D9_BLEND_INFO* blend)
{
    MV1_D3D9_SHADER_INDEX index = {};
    std::memset(blend, 0, sizeof *blend);
    int specular = 0;
    if (!MV1_D3D9_SetupMeshMaterial(&index, blend, mesh, &specular)) return false;
    MV1_D3D9_SetupMeshTextures(Instance(model)->Base, blend, mesh, 1, specular);
    return true;
}

} // namespace

// On the shader path a toon mesh samples the brightness volume and the shadow maps clamped and linear on
// every axis, mip levels too, and sends its outline colour and a finite outline scale even without an outline
// (one over a width of zero would be infinite). The end of a model draw gives the samplers the ordinary
// drawing's filters back, so the mesh's set-up is read right after it runs.
TEST_P(ModelD3D9, ToonShaderSamplersAndOutlineConstantsFollowTheMaterial)
{
    CUBE_OPTIONS options;
    options.Type = 1;
    int model = LoadCube(options);
    ASSERT_GT(model, 0);
    MV1_INST_MESH* mesh = &Instance(model)->Meshes[0];
    mesh->Material->OutlineWidth = mesh->Material->OutlinePixelWidth = 0.0f;
    ASSERT_EQ(MV1RenderModel(model), 0);
    D3D9_BLEND_INFO blend;
    ASSERT_TRUE(SetUpMeshStages(model, mesh, &blend));
    for (int stage : {6, 8, 9, 10}) {
        for (D3DSAMPLERSTATETYPE address : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW}) {
            EXPECT_EQ(D3D9State.SamplerStates[stage][address], static_cast<DWORD>(D3DTADDRESS_CLAMP)) << "stage " << stage;
        }
        for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER}) {
            EXPECT_EQ(D3D9State.SamplerStates[stage][filter], static_cast<DWORD>(D3DTEXF_LINEAR))
                << "stage " << stage << " filter " << filter;
        }
    }
    const float* outline = reinterpret_cast<const float*>(D3D9Constants.Sets[D3D9_CONSTANT_PIXEL_FLOAT][2].Values + 6 * 16);
    const float expected[8] = {1, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(outline[i], expected[i]) << i;
    MV1DeleteModelHandle(model);
}

// With the application's shaders on, a texture it binds takes its slot with the application's address modes
// and the filters of its sampling mode, mip levels included (nearest: every filter point; bilinear: every
// filter linear), and the slots bound reach past it.
TEST_P(ModelD3D9, TheApplicationsTexturesSampleAsItsSamplingModeSays)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    int graph = HarvoTest::MakeSolidGraph(4, 4, 10, 20, 30);
    ASSERT_GT(graph, 0);
    MV1_INST_MESH* mesh = &Instance(model)->Meshes[0];
    ASSERT_EQ(MV1RenderModel(model), 0);
    const int slot = 12, sampling = GraphicsDrawState.SamplingMode, address = GraphicsDrawState.AddressModeU[slot];
    ASSERT_EQ(BindShaderTexture(slot, graph), 0);
    ASSERT_EQ(SetSamplerAddressMode(D3DTADDRESS_MIRROR, slot), 0);
    ASSERT_EQ(MV1SetUseUserShader(1), 0);
    const struct {
        int Mode;
        DWORD Filter;
    } cases[] = {{0, D3DTEXF_POINT}, {1, D3DTEXF_LINEAR}};
    for (const auto& c : cases) {
        SetDrawSamplingMode(c.Mode);
        D3D9_BLEND_INFO blend;
        ASSERT_TRUE(SetUpMeshStages(model, mesh, &blend)) << "mode " << c.Mode;
        EXPECT_EQ(blend.UseTextureStageNum, slot + 1) << "mode " << c.Mode;
        EXPECT_EQ(D3D9State.Textures[slot], MV1_D3D9_GraphTexture(graph)) << "mode " << c.Mode;
        for (D3DSAMPLERSTATETYPE type : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW}) {
            EXPECT_EQ(D3D9State.SamplerStates[slot][type], static_cast<DWORD>(D3DTADDRESS_MIRROR)) << "mode " << c.Mode;
        }
        for (D3DSAMPLERSTATETYPE type : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER}) {
            EXPECT_EQ(D3D9State.SamplerStates[slot][type], c.Filter) << "mode " << c.Mode << " filter " << type;
        }
    }
    MV1SetUseUserShader(0);
    BindShaderTexture(slot, -1);
    SetSamplerAddressMode(address, slot);
    SetDrawSamplingMode(sampling);
    DisposeGraph(graph);
    MV1DeleteModelHandle(model);
}

TEST_P(ModelD3D9, BlendModesMixTheCubeWithWhatIsBehindIt)
{
    // Over a grey background (100, 100, 100), the front face at half opacity or blended.
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    float lambert = -Dot(VEC3{0, 0, -1}, LightDirection);
    PIXEL lit = Lit(lambert);
    const int bg = 100;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    // A blend parameter above 255 is full alpha (the factor's alpha byte does not wrap).
    const struct {
        int Mode;
        float Opacity;
        int (*Mix)(int src, int dst);
        int Param;
    } cases[] = {
        {1, 0.5f, [](int s, int d) { return (s * 127 + d * 128) / 255; }, 255},
        {2, 1.0f, [](int s, int d) { return s + d; }, 255},
        {3, 1.0f, [](int s, int d) { return d - s; }, 255},
        {4, 1.0f, [](int s, int d) { return s * d / 255; }, 255},
        {0, 0.5f, [](int s, int) { return s; }, 255},
        {1, 1.0f, [](int s, int) { return s; }, 300},
    };
    for (const auto& c : cases) {
        record->Materials[0].BlendMode = c.Mode;
        record->Materials[0].BlendParam = c.Param;
        record->Meshes[0].DrawMaterialResult.Opacity = c.Opacity;
        record->Meshes[0].DrawMaterial.Opacity = c.Opacity;
        SetClearColor(bg, bg, bg, 0);
        ClearDrawTarget(nullptr);
        ClearDrawTargetDepth(nullptr);
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        PIXEL expected = {clamp(c.Mix(lit.R, bg)), clamp(c.Mix(lit.G, bg)), clamp(c.Mix(lit.B, bg)), 0};
        ExpectPixel(At(pixels, VEC3{0, 0, -1}), expected,
                    "blend mode " + std::to_string(c.Mode) + " parameter " + std::to_string(c.Param), 3);
    }
    MV1DeleteModelHandle(model);
}

// A model's texture filters are its own: a graph drawn after a model with a linear-filtered texture samples
// as the draw asks. A black and a white texel stretched over 64 pixels stay two hard halves when nearest
// sampling is asked, and run through the greys between when linear sampling is.
TEST_P(ModelD3D9, AGraphDrawnAfterAModelSamplesAsTheDrawAsks)
{
    const std::vector<uint8_t> cube = HarvoTest::MakeBmp(8, 4, 24, [](int x, int) { return x < 4 ? 0x31a2d6u : 0xde6121u; });
    const std::wstring picture = HarvoTest::TempPath(L"hv_d3d9_sampled_cube.bmp");
    HarvoTest::WriteAll(picture, cube.data(), cube.size());
    const int model = Load([&](MV1_READ_MODEL* m) {
        if (!BuildCube(m, CUBE_OPTIONS())) return false;
        MV1_READ_MATERIAL* material = m->FrameFirst->MeshFirst->Materials[0];
        material->DiffuseTextureNum = 1;
        material->DiffuseTextures[0] =
            MV1_ReadModel_AddTextureW(m, L"cube", picture.c_str(), nullptr, 0, 0, false, false, false, false);
        return true;
    });
    ASSERT_GT(model, 0);
    ASSERT_EQ(0, MV1SetTextureFilter(model, 0, 1));
    const std::vector<uint8_t> pair = HarvoTest::MakeBmp(2, 1, 24, [](int x, int) { return x == 0 ? 0u : 0xffffffu; });
    const int graph = MakeGraphFromMemory(pair.data(), static_cast<int>(pair.size()));
    ASSERT_GT(graph, 0);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "nearest" : "linear");
        ASSERT_EQ(0, SetDrawSamplingMode(mode));
        Clear();
        ASSERT_EQ(0, MV1RenderModel(model));
        ASSERT_EQ(0, RenderGraphStretched(0, 0, 64, 8, graph, 0));
        const std::vector<PIXEL> pixels = Read();
        int greys = 0;
        for (int x = 0; x < 64; x++) {
            const int red = pixels[static_cast<size_t>(4) * WIDTH + x].R;
            if (mode == 0) {
                EXPECT_EQ(x < 32 ? 0 : 255, red) << x;
            }
            greys += red > 8 && red < 247 ? 1 : 0;
        }
        if (mode == 1) {
            EXPECT_GE(greys, 16);
        }
    }
    SetDrawSamplingMode(0);
    DisposeGraph(graph, 0);
    MV1DeleteModelHandle(model);
    DeleteFileW(picture.c_str());
}

// Entries of this folder's HvTestShaders.txt, in its order.
enum { PLACING_VS, CONSTANT_PS, VERTEX_COLOUR_PS, TEST_SHADER_COUNT };

int MakeTestShader(int index)
{
    std::vector<unsigned char> code =
        HarvoTest::ArchiveShader(TestShaderArchive, TestShaderArchiveSize, TEST_SHADER_COUNT, index);
    const int size = static_cast<int>(code.size());
    return index == PLACING_VS ? CreateVertexShaderFromMemory(code.data(), size)
                               : CreatePixelShaderFromMemory(code.data(), size);
}

// With the application's shaders switched on for models, the cube's lists go the shader path through
// them: its pixel shader alone (the built-in vertex shader places the cube), or with its vertex shader
// (the cube where the built-in shaders put it); a disposed shader leaves the built-in ones drawing.
TEST_P(ModelD3D9, TheApplicationsShadersDrawAModelWhenItIsAskedFor)
{
    const int model = LoadCube();
    ASSERT_GT(model, 0);
    const int vertex = MakeTestShader(PLACING_VS), constant = MakeTestShader(CONSTANT_PS);
    const int colour = MakeTestShader(VERTEX_COLOUR_PS);
    ASSERT_GE(vertex, 0);
    ASSERT_GE(constant, 0);
    ASSERT_GE(colour, 0);
    const float green[4] = {0.2f, 0.6f, 0.4f, 1.0f}, red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(SetPixelConstantFloat4(30, green), 0);
    ASSERT_EQ(SetVertexConstantFloat4(251, red), 0);
    // The cube's silhouette as the built-in shaders draw it.
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    const std::vector<PIXEL> builtIn = Read();
    struct CASE {
        const char* Name;
        int Vertex, Pixel;
        int R, G, B;
        bool ShaderPath;
    };
    const CASE cases[] = {
        {"its pixel shader", 0, constant, 51, 153, 102, true},
        {"its vertex and pixel shaders", vertex, colour, 255, 0, 0, true},
    };
    ASSERT_EQ(MV1SetUseUserShader(1), 0);
    for (const CASE& c : cases) {
        BindVertexShader(c.Vertex);
        BindPixelShader(c.Pixel);
        const int before = ModelD3D9State.ShaderPathLists;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        const std::vector<PIXEL> pixels = Read();
        EXPECT_GT(ModelD3D9State.ShaderPathLists, before) << c.Name;
        int cube = 0, wrong = 0;
        for (size_t i = 0; i < pixels.size(); i++) {
            const bool inside = builtIn[i].R + builtIn[i].G + builtIn[i].B > 0;
            const PIXEL& p = pixels[i];
            cube += inside;
            wrong += inside ? !(p.R == c.R && p.G == c.G && p.B == c.B) : p.R + p.G + p.B != 0;
        }
        EXPECT_GT(cube, 1000) << c.Name;
        EXPECT_LE(wrong, cube / 100) << c.Name << ": " << wrong << " of " << cube;
    }
    // Disposing the bound pixel shader unbinds it: the built-in shaders draw the cube as before.
    BindVertexShader(0);
    BindPixelShader(constant);
    ASSERT_EQ(DisposeShader(constant), 0);
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    const std::vector<PIXEL> after = Read();
    int changed = 0;
    for (size_t i = 0; i < after.size(); i++) {
        changed += after[i].R != builtIn[i].R || after[i].G != builtIn[i].G || after[i].B != builtIn[i].B;
    }
    EXPECT_EQ(changed, 0);
    MV1SetUseUserShader(0);
    BindPixelShader(0);
    ClearPixelConstantFloats(30, 1);
    ClearVertexConstantFloats(251, 1);
    MV1DeleteModelHandle(model);
}

// A model waiting in its instanced batch is drawn before what the application's shaders draw over its +x
// face: a 2D array, and a 3D triangle from an array or a vertex buffer, which writes no depth (the model,
// were it drawn after, would cover it). The face shows the pixel shader's colour.
TEST_P(ModelD3D9, AWaitingInstancedModelIsDrawnBeforeTheApplicationsShaderDraws)
{
    const int model = LoadInstancedCube();
    ASSERT_GT(model, 0);
    const int placing = MakeTestShader(PLACING_VS), constant = MakeTestShader(CONSTANT_PS);
    ASSERT_GE(placing, 0);
    ASSERT_GE(constant, 0);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(SetPixelConstantFloat4(30, blue), 0);
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    const float w = static_cast<float>(WIDTH), h = static_cast<float>(HEIGHT);
    const SHADER_VERTEX_2D quad[4] = {{0, 0, 0, 1, white, white, 0, 0, 0, 0}, {w, 0, 0, 1, white, white, 1, 0, 1, 0},
                                      {0, h, 0, 1, white, white, 0, 1, 0, 1}, {w, h, 0, 1, white, white, 1, 1, 1, 1}};
    SHADER_VERTEX_3D triangle[3] = {};
    triangle[0].Position = VEC3{1.01f, -0.6f, -0.6f};
    triangle[1].Position = VEC3{1.01f, 0.6f, -0.6f};
    triangle[2].Position = VEC3{1.01f, 0.0f, 0.8f};
    const int buffer = MakeVertexBuffer(3, 1);
    ASSERT_GT(buffer, 0);
    ASSERT_EQ(WriteVertexBufferData(0, triangle, 3, buffer), 0);
    const struct {
        const char* Name;
        int VertexShader;
        std::function<int()> Draw;
    } cases[] = {
        {"2D array", 0, [&] { return RenderPrimitives2DShader(quad, 4, PRIMITIVE_TRIANGLE_STRIP); }},
        {"3D array", placing, [&] { return RenderPrimitives3DShader(triangle, 3, PRIMITIVE_TRIANGLE_LIST); }},
        {"vertex buffer", placing, [&] { return RenderVertexBufferShader(buffer, PRIMITIVE_TRIANGLE_LIST); }},
    };
    BindPixelShader(constant);
    EnableDepthWrite3D(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BindVertexShader(c.VertexShader);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        ASSERT_EQ(ModelState.PendingBatchModel, Instance(model)) << "the model waits in its batch";
        ASSERT_EQ(c.Draw(), 0);
        ExpectPixel(At(Read(), VEC3{1, 0, 0}), PIXEL{0, 0, 255, 0}, "over the face");
    }
    EnableDepthWrite3D(1);
    BindVertexShader(0);
    BindPixelShader(0);
    DisposeVertexBuffer(buffer);
    DisposeShader(placing);
    DisposeShader(constant);
    ClearPixelConstantFloats(30, 1);
    MV1DeleteModelHandle(model);
}

TEST_P(ModelD3D9, ReleasedAndRemadeBuffersLeaveNoDeviceObjectBehind)
{
    int model = Load(BuildPushedCube);
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    Read();
    MV1_BASE_MODEL* base = Instance(model)->Base;
    ULONG built = DeviceReferences();
    ASSERT_EQ(base->TotalVertexBufferNum, 1);
    ASSERT_NE(MV1_D3D9_List(&Instance(model)->TriangleLists[0])->OwnVertexBuffer, nullptr);
    ASSERT_EQ(MV1_ReleaseAllVertexBuffers(), 0);
    // One chunk's vertex and index buffers and the model's own vertex buffer are gone.
    EXPECT_EQ(DeviceReferences(), built - 3);
    EXPECT_EQ(base->SetupVertexBuffer, 0);
    EXPECT_EQ(MV1_D3D9_List(&Instance(model)->TriangleLists[0])->OwnVertexBuffer, nullptr);
    ASSERT_EQ(MV1_RecreateAllVertexBuffers(0), 0);
    EXPECT_EQ(DeviceReferences(), built);
    EXPECT_EQ(base->SetupVertexBuffer, 1);
    MV1DeleteModelHandle(model);
    EXPECT_EQ(DeviceReferences(), built - 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelD3D9, testing::ValuesIn(HarvoTest::D3D9Backends()), HarvoTest::BackendName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ModelD3D9);

} // namespace

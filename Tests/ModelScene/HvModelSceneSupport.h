// Shared by the model scene tests: the lit cube and the skinned bar they draw,
// the colours they expect, and the fixture that starts the library on the
// back-end of the test's parameter with a render-target graph to draw into.
#pragma once

#include "../Model/HvModelTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsGraph.h"
#include "HvModel.h"
#include "HvModelD3D11.h"
#include "HvModelD3D9.h"
#include "HvTestGraphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace SceneTest {

using namespace Harvo;
using HarvoTest::Instance;
using HarvoTest::PIXEL;

const int WIDTH = 256;
const int HEIGHT = 256;
const FLOAT_COLOR DIFFUSE = {0.8f, 0.6f, 0.4f, 1.0f};
const FLOAT_COLOR AMBIENT = {0.5f, 0.5f, 0.5f, 1.0f};
const FLOAT_COLOR EMISSIVE = {0.05f, 0.1f, 0.0f, 1.0f};
const FLOAT_COLOR LIGHT_AMBIENT = {0.2f, 0.2f, 0.2f, 1.0f};
const FLOAT_COLOR GLOBAL_AMBIENT = {0.1f, 0.1f, 0.1f, 1.0f};
const int TOLERANCE = 2;

struct FACE {
    VEC3 Normal;
    VEC3 U;
    VEC3 V;
};

// The six faces of the cube [-1, 1]^3, their corners wound clockwise seen from outside.
const FACE FACES[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

inline VEC3 Add(VEC3 a, VEC3 b, float s = 1.0f)
{
    return VEC3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

inline float Dot(VEC3 a, VEC3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline VEC3 Normalized(VEC3 v)
{
    float length = std::sqrt(Dot(v, v));
    return VEC3{v.x / length, v.y / length, v.z / length};
}

struct CUBE_OPTIONS {
    int Type = 0;
    float OutlineWidth = 0.0f;
    float OutlineDotWidth = 0.0f;
    FLOAT_COLOR Diffuse = DIFFUSE;
    FLOAT_COLOR Specular = {0, 0, 0, 0};
    float SpecularPower = 10.0f;
};

inline bool BuildCube(MV1_READ_MODEL* m, const CUBE_OPTIONS& options)
{
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "cube");
    material->Type = options.Type;
    material->Diffuse = VEC4{options.Diffuse.r, options.Diffuse.g, options.Diffuse.b, options.Diffuse.a};
    material->Ambient = VEC4{AMBIENT.r, AMBIENT.g, AMBIENT.b, 1};
    material->Emissive = VEC4{EMISSIVE.r, EMISSIVE.g, EMISSIVE.b, 1};
    material->Specular = VEC4{options.Specular.r, options.Specular.g, options.Specular.b, options.Specular.a};
    material->SpecularPower = options.SpecularPower;
    material->OutlineWidth = options.OutlineWidth;
    material->OutlinePixelWidth = options.OutlineDotWidth;
    material->OutlineColor = VEC4{1, 0, 0, 1};
    std::vector<VEC3> positions;
    std::vector<std::vector<int>> faces;
    for (const FACE& f : FACES) {
        int first = static_cast<int>(positions.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            positions.push_back(Add(Add(f.Normal, f.U, c[0]), f.V, c[1]));
        }
        faces.push_back({first, first + 1, first + 2, first + 3});
    }
    MV1_READ_MESH* mesh = HarvoTest::AddMesh(m, MV1_ReadModel_AddFrame(m, "cube", nullptr), positions, faces);
    if (mesh == nullptr) return false;
    mesh->MaterialNum = 1;
    mesh->Materials[0] = material;
    return true;
}

inline int Channel(float value)
{
    float v = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<int>(std::floor(v * 255.0f + 0.5f));
}

class ModelDraw : public HarvoTest::ModelLibrary, public testing::WithParamInterface<HarvoTest::TEST_BACKEND> {
protected:
    void SetUp() override
    {
        SavedBackend = HarvoTest::TestBackend;
        HarvoTest::TestBackend = GetParam();
        HarvoTest::ModelLibrary::SetUp();
        if (OnD3D9()) {
            ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        } else {
            ASSERT_EQ(D3D11_IsDeviceCreated(), 1);
        }
        Target = HarvoTest::MakeRenderTarget(WIDTH, HEIGHT, 0, 32, 0);
        ASSERT_GT(Target, 0);
        SetGraphDepthBuffer(Target, 1, 16);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        SetCameraClipRange(1.0f, 100.0f);
        UsePerspectiveCamera(0.8f);
        Eye = VEC3{3.0f, 4.0f, -5.0f};
        PointCamera(Eye, VEC3{0, 0, 0});
        // Lighting is a library-wide switch that outlives a start: a test before may have turned it off.
        EnableLighting(1);
        SetAmbientLightColor(GLOBAL_AMBIENT);
        SetDefaultLightDirectional(LightDirection);
        SetDefaultLightDiffuse(FLOAT_COLOR{1, 1, 1, 1});
        SetDefaultLightAmbient(LIGHT_AMBIENT);
        SetDefaultLightSpecular(FLOAT_COLOR{0, 0, 0, 0});
        Clear();
    }

    void TearDown() override
    {
        SetForceAlternate3DShaders(0);
        HarvoTest::ModelLibrary::TearDown();
        EXPECT_EQ(HarvoTest::TotalLiveObjects(), 0);
        HarvoTest::TestBackend = SavedBackend;
        SetUseDirect3DVersion(3);
    }

    bool OnD3D9() const { return HarvoTest::IsD3D9Backend(GetParam()); }
    // Direct3D 9 has per-pixel model shaders only with shader model 3.
    bool PerPixelLightingDrawn() const
    {
        return !OnD3D9() || (D3D9Backend.VertexShaderVersion >= D3DVS_VERSION(3, 0) &&
                             D3D9Backend.PixelShaderVersion >= D3DPS_VERSION(3, 0));
    }

    void Clear()
    {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        ClearDrawTargetDepth(nullptr);
    }

    std::vector<PIXEL> Read()
    {
        FlushPendingDraws();
        if (OnD3D9()) return HarvoTest::ReadD3D9DrawTarget();
        return ReadColours(D3D11State.TargetTextures[0]);
    }

    // A Direct3D 11 texture's pixels, as they are now, in red, green, blue order.
    static std::vector<PIXEL> ReadColours(ID3D11Texture2D* texture, int* width = nullptr)
    {
        std::vector<PIXEL> pixels = HarvoTest::ReadTexture(texture, width);
        // 32-bit graphs are kept in blue, green, red order; the reader hands out the bytes in memory order.
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Texture2D_GetDesc(texture, &desc);
        const DXGI_FORMAT bgr[] = {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_TYPELESS,
                                   DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_TYPELESS};
        if (std::find(std::begin(bgr), std::end(bgr), desc.Format) != std::end(bgr)) {
            for (PIXEL& p : pixels) std::swap(p.R, p.B);
        }
        return pixels;
    }

    PIXEL At(const std::vector<PIXEL>& pixels, VEC3 world)
    {
        VEC3D s = Graphics_ProjectToScreenD(VEC3D{world.x, world.y, world.z});
        int x = static_cast<int>(std::floor(s.x)), y = static_cast<int>(std::floor(s.y));
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return PIXEL{-1, -1, -1, -1};
        return pixels[static_cast<size_t>(y) * WIDTH + x];
    }

    // Emissive + ambient terms + N.L x diffuse of each channel, unclamped.
    static FLOAT_COLOR LitColour(float lambert, const FLOAT_COLOR& diffuse = DIFFUSE)
    {
        auto c = [lambert](float e, float a, float la, float d) {
            return e + GLOBAL_AMBIENT.r * a + la * a + (lambert > 0 ? lambert : 0) * d;
        };
        return FLOAT_COLOR{c(EMISSIVE.r, AMBIENT.r, LIGHT_AMBIENT.r, diffuse.r), c(EMISSIVE.g, AMBIENT.g, LIGHT_AMBIENT.g, diffuse.g),
                           c(EMISSIVE.b, AMBIENT.b, LIGHT_AMBIENT.b, diffuse.b), 1.0f};
    }

    // The lit colour with each channel clamped, as the fixed lighting has it.
    static PIXEL Lit(float lambert, const FLOAT_COLOR& diffuse = DIFFUSE)
    {
        FLOAT_COLOR c = LitColour(lambert, diffuse);
        return PIXEL{Channel(c.r), Channel(c.g), Channel(c.b), 0};
    }

    bool FaceVisible(const FACE& f) const
    {
        return Dot(f.Normal, Add(Eye, f.Normal, -1.0f)) > 0;
    }

    void ExpectPixel(const PIXEL& actual, const PIXEL& expected, const std::string& what, int tolerance = TOLERANCE)
    {
        EXPECT_NEAR(actual.R, expected.R, tolerance) << what;
        EXPECT_NEAR(actual.G, expected.G, tolerance) << what;
        EXPECT_NEAR(actual.B, expected.B, tolerance) << what;
    }

    // The three faces the camera sees, each in the lit colour of its N.L.
    void ExpectLitFaces(const std::vector<PIXEL>& pixels, const std::string& what)
    {
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            ExpectPixel(At(pixels, f.Normal), Lit(-Dot(f.Normal, LightDirection)),
                        what + ", face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                            std::to_string(f.Normal.z) + ")");
        }
        EXPECT_EQ(seen, 3) << what;
    }

    // The three faces the camera sees, each in the expected colour; Direct3D 9 draws the model through its
    // shaders with shader model 3 and again with shader model 2 (forced).
    void ExpectFacesOnEveryShaderModel(int model, const PIXEL& expected, const std::string& what)
    {
        const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
        for (int pass = 0; pass < (OnD3D9() ? 2 : 1); pass++) {
            const std::string name = what + (pass == 1 ? ", shader model 2" : "");
            if (pass == 1) {
                D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
                D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
            }
            int before = ModelD3D9State.ShaderPathLists;
            Clear();
            EXPECT_EQ(MV1RenderModel(model), 0) << name;
            std::vector<PIXEL> pixels = Read();
            if (OnD3D9()) {
                EXPECT_GT(ModelD3D9State.ShaderPathLists, before) << name;
            }
            int seen = 0;
            for (const FACE& f : FACES) {
                if (!FaceVisible(f)) continue;
                seen++;
                ExpectPixel(At(pixels, f.Normal), expected, name + ", face " + std::to_string(seen));
            }
            EXPECT_EQ(seen, 3) << name;
        }
        D3D9Backend.VertexShaderVersion = vs;
        D3D9Backend.PixelShaderVersion = ps;
    }

    int LoadCube(const CUBE_OPTIONS& options = CUBE_OPTIONS())
    {
        return Load([options](MV1_READ_MODEL* m) { return BuildCube(m, options); });
    }

    // A cube of material type 4 (three type parameters) with parameters 0.25, 0.5 and 0.75, drawn once;
    // its handle, or 0 or less when it could not be made or drawn.
    int DrawCubeWithTypeParameters()
    {
        CUBE_OPTIONS options;
        options.Type = 4;
        int model = LoadCube(options);
        if (model <= 0) return model;
        if (MV1SetMaterialTypeParam(model, 0, 0.25f, 0.5f, 0.75f) != 0 || MV1RenderModel(model) != 0) {
            MV1DeleteModelHandle(model);
            return 0;
        }
        return model;
    }

    // The cube with a sphere map showing the given graph (none for a graph of 0 or less).
    int LoadCubeWithSphereMap(const CUBE_OPTIONS& options, int sphere)
    {
        bool withSphere = sphere > 0;
        int model = Load([options, withSphere](MV1_READ_MODEL* m) {
            if (!BuildCube(m, options)) return false;
            if (withSphere) {
                m->FrameFirst->MeshFirst->Materials[0]->SphereMapTexture =
                    MV1_ReadModel_AddTexture(m, "sphere", "sphere.bmp", nullptr, 0, 0, false, false, false, false);
            }
            return true;
        });
        if (model > 0 && withSphere && MV1SetTextureGraphHandle(model, 0, sphere, FALSE) != 0) {
            MV1DeleteModelHandle(model);
            return -1;
        }
        return model;
    }

    // The cube loaded for instanced batches.
    int LoadInstancedCube()
    {
        MV1SetLoadModelUseInstancedDraw(1);
        int model = LoadCube();
        MV1SetLoadModelUseInstancedDraw(0);
        return model;
    }

    HarvoTest::TEST_BACKEND SavedBackend = HarvoTest::BACKEND_D3D11;
    int Target = -1;
    VEC3 Eye{};
    VEC3 LightDirection = Normalized(VEC3{-1.0f, -2.0f, 0.5f});
};

// The bar of the support's skinned bar, its root weights shared by `roots` frames at the root's place,
// so that each vertex has roots + 1 influences: a four-bone, eight-bone or free-bone list.
inline bool BuildSpreadBar(MV1_READ_MODEL* m, int roots, bool withShape = true)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_READ_FRAME* bone = MV1_ReadModel_AddFrame(m, "bone", root);
    if (root == nullptr || bone == nullptr) return false;
    bone->Translate = VEC3{4, 0, 0};
    std::vector<MV1_READ_FRAME*> shares;
    for (int r = 1; r < roots; r++) shares.push_back(MV1_ReadModel_AddFrame(m, ("share" + std::to_string(r)).c_str(), root));
    const float ring[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const int segments = 8;
    std::vector<VEC3> positions;
    for (int i = 0; i <= segments; i++) {
        for (const auto& c : ring) positions.push_back(VEC3{8.0f * i / segments, c[0], c[1]});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < segments; i++) {
        for (int k = 0; k < 4; k++) {
            int k1 = (k + 1) % 4;
            faces.push_back({4 * i + k, 4 * i + k1, 4 * (i + 1) + k1, 4 * (i + 1) + k});
        }
    }
    faces.push_back({0, 3, 2, 1});
    const int last = 4 * segments;
    faces.push_back({last, last + 1, last + 2, last + 3});
    MV1_READ_MESH* mesh = HarvoTest::AddMesh(m, root, positions, faces);
    if (mesh == nullptr) return false;
    std::vector<std::pair<int, float>> toRoot, toBone;
    for (int i = 0; i <= segments; i++) {
        float w = static_cast<float>(i) / segments;
        for (int c = 0; c < 4; c++) {
            if (w < 1.0f) toRoot.emplace_back(4 * i + c, (1.0f - w) / roots);
            if (w > 0.0f) toBone.emplace_back(4 * i + c, w);
        }
    }
    MAT4 identity = HarvoTest::Identity(), back;
    Mat4TranslationOut(&back, -4, 0, 0);
    HarvoTest::AddSkinWeight(m, mesh, 0, identity, toRoot);
    for (int r = 1; r < roots; r++) HarvoTest::AddSkinWeight(m, mesh, 1 + r, identity, toRoot);
    HarvoTest::AddSkinWeight(m, mesh, 1, back, toBone);
    if (!withShape) return true;
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "lift", root);
    shape->TargetMesh = mesh;
    shape->VertexNum = 4;
    shape->Vertex = HarvoTest::ChainArray<MV1_READ_SHAPE_VERTEX>(m, 4);
    for (int c = 0; c < 4; c++) shape->Vertex[c] = MV1_READ_SHAPE_VERTEX{last + c, VEC3{0, 2, 0}, VEC3{0, 0, 0}};
    return true;
}

// Frame matrices and their dependants are worked out again at the next draw.
inline void Touch(MV1_INST_MODEL* model)
{
    model->MatrixValid = 0;
    Memory_Fill(model->MatrixFlags, 0xff, static_cast<size_t>(model->MatrixFlagsSize));
}

// A vertex of the bar at x, its weight x / 8 on the bone turned by 90 degrees about z at (4, 0, 0).
inline VEC3 Bent(VEC3 p)
{
    float w = p.x / 8.0f;
    VEC3 turned = {4.0f - p.y, p.x - 4.0f, p.z};
    return VEC3{(1 - w) * p.x + w * turned.x, (1 - w) * p.y + w * turned.y, p.z};
}

class ModelBarDraw : public ModelDraw {
protected:
    void SetUp() override
    {
        ModelDraw::SetUp();
        EnableLighting(0);
        PointCamera(VEC3{4, 2, -20}, VEC3{4, 2, 0});
    }

    // The bar drawn with its bone turned by 90 degrees about z at (4, 0, 0), read back.
    std::vector<PIXEL> DrawTurned(int model)
    {
        MV1_INST_MODEL* record = Instance(model);
        MV1_INST_FRAME* bone = &record->Frames[1];
        bone->UseUserLocalMatrix = 1;
        MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
        Matrix4X4CT_SetFromF(&bone->UserLocalMatrix, &turn);
        Touch(record);
        Clear();
        EXPECT_EQ(MV1RenderModel(model), 0);
        return Read();
    }

    // Unlit, the bar shows its material's diffuse colour (the default material's).
    static PIXEL BarColour(int model)
    {
        const FLOAT_COLOR& d = Instance(model)->Materials[0].Diffuse;
        return PIXEL{Channel(d.r), Channel(d.g), Channel(d.b), 0};
    }
};

} // namespace SceneTest

// Models drawn on Direct3D 11 and on Direct3D 9 into a render-target graph and
// read back: a lit cube whose face colours are worked out here from the
// material and the light (per light kind, per-vertex and per-pixel, with fog
// and alpha test), the toon outline's width, a skinned bar bent at its second
// bone through four-bone, eight-bone and free-bone lists, a shape at three
// weights, instanced batches against single draws, and the picture after the
// device is made again.
#include "../Model/HvModelTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvGraphicsGraph.h"
#include "HvTestGraphs.h"
#include "HvGraphicsD3D9State.h"
#include "HvModel.h"
#include "HvModelD3D11.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Harvo;
using HarvoTest::Instance;
using HarvoTest::PIXEL;

namespace {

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

VEC3 Add(VEC3 a, VEC3 b, float s = 1.0f)
{
    return VEC3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

float Dot(VEC3 a, VEC3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VEC3 Normalized(VEC3 v)
{
    float length = std::sqrt(Dot(v, v));
    return VEC3{v.x / length, v.y / length, v.z / length};
}

struct CUBE_OPTIONS {
    int Type = 0;
    float OutlineWidth = 0.0f;
    float OutlineDotWidth = 0.0f;
    FLOAT_COLOR Diffuse = DIFFUSE;
};

bool BuildCube(MV1_READ_MODEL* m, const CUBE_OPTIONS& options)
{
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "cube");
    material->Type = options.Type;
    material->Diffuse = VEC4{options.Diffuse.r, options.Diffuse.g, options.Diffuse.b, options.Diffuse.a};
    material->Ambient = VEC4{AMBIENT.r, AMBIENT.g, AMBIENT.b, 1};
    material->Emissive = VEC4{EMISSIVE.r, EMISSIVE.g, EMISSIVE.b, 1};
    material->Specular = VEC4{0, 0, 0, 0};
    material->SpecularPower = 10.0f;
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

int Channel(float value)
{
    float v = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<int>(std::floor(v * 255.0f + 0.5f));
}

enum SCENE_BACKEND { ON_D3D11, ON_D3D9 };

std::string BackendName(const testing::TestParamInfo<int>& info)
{
    return info.param == ON_D3D9 ? "D3D9" : "D3D11";
}

class ModelDraw : public HarvoTest::ModelLibrary, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SavedBackend = HarvoTest::TestBackend;
        if (OnD3D9()) HarvoTest::TestBackend = HarvoTest::BACKEND_D3D9;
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
        if (OnD3D9()) SetUseDirect3DVersion(3);
    }

    bool OnD3D9() const { return GetParam() == ON_D3D9; }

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
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget();
        // 32-bit graphs are kept in blue, green, red order; the reader hands out the bytes in memory order.
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Texture2D_GetDesc(D3D11State.TargetTextures[0], &desc);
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

    // Emissive + ambient terms + N.L x diffuse, each channel clamped, as the fixed lighting has it.
    static PIXEL Lit(float lambert, const FLOAT_COLOR& diffuse = DIFFUSE)
    {
        auto c = [lambert](float e, float a, float la, float d) {
            return Channel(e + GLOBAL_AMBIENT.r * a + la * a + (lambert > 0 ? lambert : 0) * d);
        };
        return PIXEL{c(EMISSIVE.r, AMBIENT.r, LIGHT_AMBIENT.r, diffuse.r), c(EMISSIVE.g, AMBIENT.g, LIGHT_AMBIENT.g, diffuse.g),
                     c(EMISSIVE.b, AMBIENT.b, LIGHT_AMBIENT.b, diffuse.b), 0};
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

    int LoadCube(const CUBE_OPTIONS& options = CUBE_OPTIONS())
    {
        return Load([options](MV1_READ_MODEL* m) { return BuildCube(m, options); });
    }

    HarvoTest::TEST_BACKEND SavedBackend = HarvoTest::BACKEND_D3D11;
    int Target = -1;
    VEC3 Eye{};
    VEC3 LightDirection = Normalized(VEC3{-1.0f, -2.0f, 0.5f});
};

TEST_P(ModelDraw, CubeFacesShowTheirDirectionalLightingPerVertexAndPerPixel)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_BASE_FRAME* frame = &Instance(model)->Base->Frame[0];
    ASSERT_EQ(frame->NormalNum >= 6, true);
    for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(WIDTH * HEIGHT));
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            float lambert = -Dot(f.Normal, LightDirection);
            ExpectPixel(At(pixels, f.Normal), Lit(lambert),
                        "face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                            std::to_string(f.Normal.z) + ") per-pixel " + std::to_string(pixelLighting));
        }
        EXPECT_EQ(seen, 3);
        PIXEL corner = pixels[0];
        EXPECT_EQ(corner.R + corner.G + corner.B, 0) << "the background stays clear";
    }
    MV1DeleteModelHandle(model);
}

// The bar of the support's skinned bar, its root weights shared by `roots` frames at the root's place,
// so that each vertex has roots + 1 influences: a four-bone, eight-bone or free-bone list.
bool BuildSpreadBar(MV1_READ_MODEL* m, int roots)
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
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "lift", root);
    shape->TargetMesh = mesh;
    shape->VertexNum = 4;
    shape->Vertex = HarvoTest::ChainArray<MV1_READ_SHAPE_VERTEX>(m, 4);
    for (int c = 0; c < 4; c++) shape->Vertex[c] = MV1_READ_SHAPE_VERTEX{last + c, VEC3{0, 2, 0}, VEC3{0, 0, 0}};
    return true;
}

// Frame matrices and their dependants are worked out again at the next draw.
void Touch(MV1_INST_MODEL* model)
{
    model->MatrixValid = 0;
    Memory_Fill(model->MatrixFlags, 0xff, static_cast<size_t>(model->MatrixFlagsSize));
}

// A vertex of the bar at x, its weight x / 8 on the bone turned by 90 degrees about z at (4, 0, 0).
VEC3 Bent(VEC3 p)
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

    // Unlit, the bar shows its material's diffuse colour (the default material's).
    static PIXEL BarColour(int model)
    {
        const FLOAT_COLOR& d = Instance(model)->Materials[0].Diffuse;
        return PIXEL{Channel(d.r), Channel(d.g), Channel(d.b), 0};
    }
};

TEST_P(ModelBarDraw, BarsBendAtTheirBoneThroughEveryListKind)
{
    const struct {
        int Roots;
        int VertexType;
    } cases[] = {{1, 1}, {5, 2}, {9, 3}};
    for (const auto& c : cases) {
        int model = Load([c](MV1_READ_MODEL* m) { return BuildSpreadBar(m, c.Roots); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        // The rings of fewer influences (the ends) may go to a list of a smaller kind.
        bool kindFound = false;
        for (int t = 0; t < record->Base->TriangleListNum; t++) {
            kindFound = kindFound || record->Base->TriangleList[t].VertexType == c.VertexType;
        }
        EXPECT_TRUE(kindFound) << c.Roots << " root bones";
        MV1_INST_FRAME* bone = &record->Frames[1];
        bone->UseUserLocalMatrix = 1;
        MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
        Matrix4X4CT_SetFromF(&bone->UserLocalMatrix, &turn);
        Touch(record);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        std::string name = "list type " + std::to_string(c.VertexType);
        for (float x : {6.5f, 7.0f, 7.5f}) {
            ExpectPixel(At(pixels, Bent(VEC3{x, 0, -0.5f})), BarColour(model), name + " bent at x " + std::to_string(x));
            ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), PIXEL{0, 0, 0, 0}, name + " left its straight place");
        }
        ExpectPixel(At(pixels, VEC3{1.0f, 0, -0.5f}), BarColour(model), name + " root end");
        MV1DeleteModelHandle(model);
    }
}

TEST_P(ModelBarDraw, AShapeMovesTheBarsEndByItsWeight)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1); });
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    ASSERT_EQ(record->Base->ShapeNum, 1);
    for (float weight : {0.0f, 0.5f, 1.0f}) {
        record->Shapes[0].Weight = weight;
        record->Frames[0].ShapeChanged = 1;
        record->ShapeChanged = 1;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // The last segment's top edge at x = 7.9 rises by 0.95 of the end's lift (2 x weight).
        float top = 0.5f + 2.0f * weight * 0.95f;
        std::string name = "weight " + std::to_string(weight);
        ExpectPixel(At(pixels, VEC3{7.9f, top - 0.25f, -0.5f}), BarColour(model), name + " inside");
        ExpectPixel(At(pixels, VEC3{7.9f, top + 0.25f, -0.5f}), PIXEL{0, 0, 0, 0}, name + " above");
    }
    MV1DeleteModelHandle(model);
}

TEST_P(ModelDraw, AToonOutlineIsAtLeastItsDotWide)
{
    CUBE_OPTIONS options;
    options.Type = 1;
    options.OutlineWidth = 0.0001f;
    options.OutlineDotWidth = 5.0f;
    int model = LoadCube(options);
    ASSERT_GT(model, 0);
    EnableLighting(0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> pixels = Read();
    // Along the row through the cube's middle: the first lit pixels from the left are the outline's red.
    VEC3D centre = Graphics_ProjectToScreenD(VEC3D{0, 0, 0});
    int y = static_cast<int>(centre.y);
    int x = 0;
    while (x < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x].R + pixels[static_cast<size_t>(y) * WIDTH + x].G == 0) x++;
    ASSERT_LT(x, WIDTH / 2);
    int red = 0;
    while (x + red < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x + red].R == 255 &&
           pixels[static_cast<size_t>(y) * WIDTH + x + red].G == 0) {
        red++;
    }
    EXPECT_GE(red, 4) << "the outline covers its dot width";
    EXPECT_LE(red, 8);
    MV1DeleteModelHandle(model);
}

TEST_P(ModelDraw, InstancedBatchesDrawWhatSingleDrawsDraw)
{
    auto place = [](int model, int i) {
        MV1_INST_MODEL* record = Instance(model);
        record->Position = VEC3D{-3.0 + 0.5 * (i % 13), -2.5 + 0.5 * (i / 13), 2.0};
        record->Scale = VEC3{0.1f, 0.1f, 0.1f};
        Touch(record);
    };
    int single = LoadCube();
    MV1SetLoadModelUseInstancedDraw(1);
    int batched = LoadCube();
    MV1SetLoadModelUseInstancedDraw(0);
    ASSERT_GT(single, 0);
    ASSERT_GT(batched, 0);
    // Instanced batches need shaders; without them every copy is drawn on its own.
    bool instanced = GraphicsState.Caps.ShadersAvailable != 0;
    ASSERT_EQ(Instance(batched)->Base->UseInstancedDraw, instanced ? 1 : 0);
    if (instanced) ASSERT_EQ(Instance(batched)->Base->TriangleList[0].MaxInstanceCount, 54);
    FlushPendingDraws();
    int calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(single, i);
        ASSERT_EQ(MV1RenderModel(single), 0);
    }
    std::vector<PIXEL> expected = Read();
    int singleCalls = GraphicsState.DrawCallCount - calls;
    Clear();
    FlushPendingDraws();
    calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(batched, i);
        ASSERT_EQ(MV1RenderModel(batched), 0);
    }
    std::vector<PIXEL> actual = Read();
    EXPECT_EQ(GraphicsState.DrawCallCount - calls, instanced ? 3 : singleCalls) << "54 + 54 + 22 instances";
    int differing = 0, lit = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (expected[i].R + expected[i].G + expected[i].B > 0) lit++;
        if (std::abs(expected[i].R - actual[i].R) > 1 || std::abs(expected[i].G - actual[i].G) > 1 ||
            std::abs(expected[i].B - actual[i].B) > 1) {
            differing++;
        }
    }
    EXPECT_GT(lit, 130 * 4);
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(single);
    MV1DeleteModelHandle(batched);
}

TEST_P(ModelDraw, ARecreatedDeviceRebuildsTheBuffersAndThePicture)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> before = Read();
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    ASSERT_EQ(Instance(model)->Base->SetupVertexBuffer, 1);
    ASSERT_EQ(SetDrawTargetScreen(Target), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> after = Read();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
        if (std::abs(before[i].R - after[i].R) > 1 || std::abs(before[i].G - after[i].G) > 1) differing++;
    }
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(model);
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelDraw, testing::Values(ON_D3D11, ON_D3D9), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, ModelBarDraw, testing::Values(ON_D3D11, ON_D3D9), BackendName);

} // namespace

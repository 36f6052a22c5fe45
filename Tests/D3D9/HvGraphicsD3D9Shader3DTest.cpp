// The standard 3D shaders of Direct3D 9 against the fixed-function pipeline
// on the Wine device: unlit and lit triangles, each light type per vertex and
// per pixel, fog, specular highlights and the shader model 2 forms; the
// shadow-map constants and formats, the vertex-buffer declarations; and the
// switch back to the fixed-function pipeline.
#include "HvD3D9TestSupport.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsShader.h"
#include "HvTestCamera.h"
#include "HvTestShadowMapFormats.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const int NO_GRAPH = -5;

class D3D9Shader3D : public D3D9Device {
protected:
    void SetUp() override
    {
        D3D9Device::SetUp();
        UsePixelOrthographicCamera();
        Height = GraphicsState.ScreenHeight;
    }

    VEC3 At(float x, float y, float z = 0.0f) const { return VEC3{x, static_cast<float>(Height) - y, z}; }

    void Rect(int x1, int y1, int x2, int y2, unsigned int color, float z = 0.0f)
    {
        VEC3 a = At(x1, y1, z), b = At(x2, y1, z), c = At(x1, y2, z), d = At(x2, y2, z);
        ASSERT_EQ(RenderTriangle3D(a, b, c, color, 1), 0);
        ASSERT_EQ(RenderTriangle3D(c, b, d, color, 1), 0);
    }

    // An n x m grid of lit quads of cell pixels from (x, y), facing the camera, in white.
    void Grid(int x, int y, int n, int m, int cell, int graph = NO_GRAPH, float z = 0.0f)
    {
        std::vector<VERTEX_3D_NORMAL> v;
        auto vertex = [&](int i, int j) {
            VERTEX_3D_NORMAL p = {};
            p.Position = At(static_cast<float>(x + i * cell), static_cast<float>(y + j * cell), z);
            p.Normal = VEC3{0, 0, -1};
            p.Diffuse = COLOR_BGRA8{255, 255, 255, 255};
            p.Specular = COLOR_BGRA8{255, 255, 255, 255};
            p.U = static_cast<float>(i) / n;
            p.V = static_cast<float>(j) / m;
            return p;
        };
        for (int j = 0; j < m; j++) {
            for (int i = 0; i < n; i++) {
                v.push_back(vertex(i, j));
                v.push_back(vertex(i + 1, j));
                v.push_back(vertex(i, j + 1));
                v.push_back(vertex(i, j + 1));
                v.push_back(vertex(i + 1, j));
                v.push_back(vertex(i + 1, j + 1));
            }
        }
        const int count = static_cast<int>(v.size());
        if (Form == GRID_ARRAY) {
            ASSERT_EQ(RenderPrimitives3D(v.data(), count, 4, graph, 0), 0);
            return;
        }
        std::vector<uint16_t> indices(v.size());
        for (size_t i = 0; i < indices.size(); i++) indices[i] = static_cast<uint16_t>(i);
        if (Form == GRID_INDEXED) {
            ASSERT_EQ(RenderIndexedPrimitives3D(v.data(), count, indices.data(), count, 4, graph, 0), 0);
            return;
        }
        const int vb = MakeVertexBuffer(count, 0), ib = MakeIndexBuffer(count, 0);
        ASSERT_GE(vb, 0);
        ASSERT_GE(ib, 0);
        ASSERT_EQ(WriteVertexBufferData(0, v.data(), count, vb), 0);
        ASSERT_EQ(WriteIndexBufferData(0, indices.data(), count, ib), 0);
        ASSERT_EQ(RenderIndexedVertexBuffer(vb, ib, 4, graph, 0), 0);
        DisposeVertexBuffer(vb);
        DisposeIndexBuffer(ib);
    }

    // How Grid hands its quads over: a vertex array, an indexed one, or vertex and index buffers.
    enum { GRID_ARRAY, GRID_INDEXED, GRID_BUFFERS };
    int Form = GRID_ARRAY;

    // Lighting on, with no ambient light and the default light's colours.
    void Lit(FLOAT_COLOR diffuse, FLOAT_COLOR specular, FLOAT_COLOR ambient)
    {
        ASSERT_EQ(SetDefaultLightDiffuse(diffuse), 0);
        ASSERT_EQ(SetDefaultLightAmbient(ambient), 0);
        ASSERT_EQ(SetDefaultLightSpecular(specular), 0);
        ASSERT_EQ(SetAmbientLightColor(FLOAT_COLOR{0, 0, 0, 0}), 0);
        ASSERT_EQ(EnableLighting(1), 0);
    }

    // The family of the standard 3D table the bound pixel shader was made from, or -1.
    static int PixelElement()
    {
        const D3D9_SHADER_TABLE_BLOCK& b = D3D9Shaders.Default;
        int at = 0;
        for (int f = 0; f < b.FamilyCount; f++) {
            for (int i = 0; i < b.Families[f].Count; i++, at++) {
                if (b.Objects[at] != nullptr && b.Objects[at] == reinterpret_cast<IUnknown*>(D3D9State.PixelShader)) {
                    return i;
                }
            }
        }
        return -1;
    }

    static int PixelFamily()
    {
        const D3D9_SHADER_TABLE_BLOCK& b = D3D9Shaders.Default;
        int at = 0;
        for (int f = 0; f < b.FamilyCount; f++) {
            for (int i = 0; i < b.Families[f].Count; i++, at++) {
                if (b.Objects[at] != nullptr && b.Objects[at] == reinterpret_cast<IUnknown*>(D3D9State.PixelShader)) {
                    return f;
                }
            }
        }
        return -1;
    }

    // Draws the scene with the standard 3D shaders on, then off; returns both pictures.
    void Both(const std::function<void()>& scene, std::vector<PIXEL>* shaded, std::vector<PIXEL>* fixed)
    {
        D3D9Shaders.Standard3DOff = 0;
        SetClearColor(20, 40, 60, 0);
        ClearDrawTarget(nullptr);
        scene();
        *shaded = ReadD3D9DrawTarget(&Width);
        BoundVertexShader = D3D9State.VertexShader;
        BoundFamily = PixelFamily();
        D3D9Shaders.Standard3DOff = 1;
        ClearDrawTarget(nullptr);
        scene();
        *fixed = ReadD3D9DrawTarget(&Width);
        D3D9Shaders.Standard3DOff = 0;
    }

    // Pixels of the rectangle further apart than tolerance, the first few reported.
    int Differ(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b, int x1, int y1, int x2, int y2,
               int tolerance)
    {
        int wrong = 0;
        for (int y = y1; y < y2; y++) {
            for (int x = x1; x < x2; x++) {
                const PIXEL& s = HarvoTest::At(a, Width, x, y);
                const PIXEL& f = HarvoTest::At(b, Width, x, y);
                if (Near(f, s.R, s.G, s.B, tolerance)) continue;
                if (wrong++ < 3) {
                    ADD_FAILURE() << x << ", " << y << ": shader " << s.R << " " << s.G << " " << s.B << ", fixed "
                                  << f.R << " " << f.G << " " << f.B;
                }
            }
        }
        return wrong;
    }

    int Height = 0;
    int Width = 0;
    IDirect3DVertexShader9* BoundVertexShader = nullptr;
    int BoundFamily = -1;
};

// Families of the standard 3D shader table.
const int PER_PIXEL_PS = 1, UNLIT_PS = 6, PER_VERTEX_PS = 7;
const FLOAT_COLOR BLACK = {0, 0, 0, 0};

} // namespace

TEST_F(D3D9Shader3D, UnlitTrianglesDrawAsTheFixedPipelineDoes)
{
    std::vector<PIXEL> s, f;
    Both([&] { Rect(100, 50, 200, 120, MakeColorCode(0, 200, 100)); }, &s, &f);
    EXPECT_NE(BoundVertexShader, nullptr);
    EXPECT_EQ(Differ(s, f, 90, 40, 210, 130, 1), 0);
}

TEST_F(D3D9Shader3D, DirectionalLightPerVertexAndPerPixelAsTheFixedPipeline)
{
    Lit(FLOAT_COLOR{1.0f, 0.5f, 0.25f, 1.0f}, BLACK, FLOAT_COLOR{0.1f, 0.2f, 0.0f, 1.0f});
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{0.3f, -0.2f, 1.0f}), 0);
    auto scene = [&] { Grid(20, 20, 4, 4, 20); };
    std::vector<PIXEL> s, f;
    Both(scene, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 100, 100, 2), 0);
    ASSERT_EQ(SetForceAlternate3DShaders(1), 0);
    Both(scene, &s, &f);
    EXPECT_EQ(BoundFamily, PER_PIXEL_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 100, 100, 2), 0);
    ASSERT_EQ(SetForceAlternate3DShaders(0), 0);
}

TEST_F(D3D9Shader3D, PointAndSpotLightsPerVertexAsTheFixedPipeline)
{
    Lit(FLOAT_COLOR{0.9f, 0.8f, 0.6f, 1.0f}, BLACK, FLOAT_COLOR{0.05f, 0.05f, 0.1f, 1.0f});
    ASSERT_EQ(SetDefaultLightPoint(At(120, 70, -60), 150.0f, 0.2f, 0.004f, 0.0f), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 20, 10, 10); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 2), 0);
    ASSERT_EQ(SetDefaultLightSpot(At(120, 70, -80), VEC3{0.2f, 0.1f, 1.0f}, 0.9f, 0.5f, 400.0f, 0.5f, 0.002f, 0.0f),
              0);
    Both([&] { Grid(20, 20, 20, 10, 10); }, &s, &f);
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 2), 0);
}

TEST_F(D3D9Shader3D, PerPixelPointLightFollowsTheFixedPipelineOnAFineGrid)
{
    Lit(FLOAT_COLOR{0.9f, 0.8f, 0.6f, 1.0f}, BLACK, BLACK);
    ASSERT_EQ(SetDefaultLightPoint(At(120, 70, -60), 300.0f, 0.5f, 0.002f, 0.0f), 0);
    ASSERT_EQ(SetForceAlternate3DShaders(1), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 50, 25, 4); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_PIXEL_PS);
    // Per pixel against per vertex on 4-pixel cells: a few levels apart where the light saturates.
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 4), 0);
    ASSERT_EQ(SetForceAlternate3DShaders(0), 0);
}

TEST_F(D3D9Shader3D, SpecularHighlightAsTheFixedPipeline)
{
    Lit(FLOAT_COLOR{0.5f, 0.4f, 0.3f, 1.0f}, FLOAT_COLOR{1.0f, 1.0f, 1.0f, 1.0f}, BLACK);
    ASSERT_EQ(SetDefaultLightPoint(At(120, 70, -300), 2000.0f, 1.0f, 0.0f, 0.0f), 0);
    MATERIAL_PARAM m = {};
    m.Diffuse = FLOAT_COLOR{1, 1, 1, 1};
    m.Ambient = FLOAT_COLOR{1, 1, 1, 1};
    m.Specular = FLOAT_COLOR{0.8f, 0.8f, 0.8f, 1};
    m.Power = 20.0f;
    ASSERT_EQ(SetDrawMaterial(&m), 0);
    ASSERT_EQ(UseVertexSpecularColor(0), 0);
    ASSERT_EQ(EnableSpecular(1), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 20, 10, 10); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 2), 0);
}

TEST_F(D3D9Shader3D, FogOfEachFormulaAsTheFixedPipeline)
{
    ASSERT_EQ(EnableFog(1), 0);
    ASSERT_EQ(ChangeFogColor(0, 0, 255), 0);
    ASSERT_EQ(SetFogRange(500.0f, 1500.0f), 0);
    ASSERT_EQ(ChangeFogDensity(0.001f), 0);
    const float depths[] = {-400.0f, 0.0f, 300.0f};
    for (int formula = 1; formula <= 3; formula++) {
        SCOPED_TRACE(formula);
        ASSERT_EQ(SetFogFormula(formula), 0);
        std::vector<PIXEL> s, f;
        Both(
            [&] {
                for (int i = 0; i < 3; i++) Rect(20 + 80 * i, 20, 80 + 80 * i, 80, MakeColorCode(255, 0, 0), depths[i]);
            },
            &s, &f);
        EXPECT_EQ(BoundFamily, UNLIT_PS);
        EXPECT_EQ(Differ(s, f, 20, 20, 260, 80, 2), 0);
    }
}

TEST_F(D3D9Shader3D, ShaderModel2FormsDrawAsTheFixedPipeline)
{
    const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
    D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
    D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
    Lit(FLOAT_COLOR{0.9f, 0.8f, 0.6f, 1.0f}, BLACK, FLOAT_COLOR{0.05f, 0.05f, 0.1f, 1.0f});
    ASSERT_EQ(SetDefaultLightPoint(At(120, 70, -60), 150.0f, 0.2f, 0.004f, 0.0f), 0);
    ASSERT_EQ(EnableFog(1), 0);
    ASSERT_EQ(SetFogFormula(3), 0);
    ASSERT_EQ(SetFogRange(800.0f, 1200.0f), 0);
    // The per-pixel switch needs shader model 3: the per-vertex pair draws.
    ASSERT_EQ(SetForceAlternate3DShaders(1), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 20, 10, 10); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 2), 0);
    ASSERT_EQ(SetForceAlternate3DShaders(0), 0);
    D3D9Backend.VertexShaderVersion = vs;
    D3D9Backend.PixelShaderVersion = ps;
}

TEST_F(D3D9Shader3D, FourLightsTakeThePerPixelPair)
{
    Lit(FLOAT_COLOR{0.3f, 0.2f, 0.1f, 1.0f}, BLACK, BLACK);
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{0, 0, 1}), 0);
    int lights[3] = {CreateDirectionalLight(VEC3{0.5f, 0, 1}), CreatePointLight(At(60, 60, -50), 500, 1, 0, 0),
                     CreatePointLight(At(160, 60, -50), 500, 1, 0, 0)};
    for (int l : lights) {
        ASSERT_GE(l, 0);
        ASSERT_EQ(SetLightDiffuse(l, FLOAT_COLOR{0.2f, 0.2f, 0.3f, 1}), 0);
        ASSERT_EQ(SetLightAmbient(l, BLACK), 0);
        ASSERT_EQ(SetLightSpecular(l, BLACK), 0);
    }
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 50, 25, 4); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_PIXEL_PS);
    EXPECT_EQ(Differ(s, f, 20, 20, 220, 120, 3), 0);
    for (int l : lights) DisposeLight(l);
}

TEST_F(D3D9Shader3D, ShadowMapHoldsTheDepthAndShadowsTheFloorBehindAnOccluder)
{
    // Light slanting by 45 degrees in x: the occluder at z = -200 over x 100-160 shadows the floor (z = 0)
    // over x 300-360, where only the (black) ambient is left.
    Lit(FLOAT_COLOR{0.8f, 0.8f, 0.8f, 1.0f}, BLACK, BLACK);
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{1, 0, 1}), 0);
    int map = CreateShadowMap(512, 512);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{1, 0, 1}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, At(0, 160, -300), At(640, 0, 50)), 0);
    ASSERT_EQ(EnableDepthTest3D(1), 0);
    ASSERT_EQ(EnableDepthWrite3D(1), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    Grid(20, 20, 30, 6, 20);
    Grid(100, 40, 3, 3, 20, NO_GRAPH, -200.0f);
    EXPECT_EQ(PixelFamily(), 5);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    ASSERT_EQ(EnableDepthTest3D(0), 0);
    ASSERT_EQ(EnableDepthWrite3D(0), 0);
    ASSERT_EQ(BindShadowMap(0, map), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 30, 6, 20); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    EXPECT_EQ(D3D9State.Textures[8], Graphics_D3D9_ShadowMapTexture(Graphics_GetShadowMapRecord(map, 0)));
    // The map's sampler clamps in all three directions and filters linearly.
    const D3DSAMPLERSTATETYPE kinds[6] = {D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,
                                          D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};
    for (int k = 0; k < 6; k++) {
        DWORD value = 0;
        Direct3DDevice9_GetDevice()->GetSamplerState(8, kinds[k], &value);
        EXPECT_EQ(value, static_cast<DWORD>(k < 3 ? D3DTADDRESS_CLAMP : D3DTEXF_LINEAR)) << "state " << kinds[k];
    }
    const int lit = static_cast<int>(std::lround(255.0 * 0.8 * std::sqrt(0.5)));
    EXPECT_TRUE(Near(HarvoTest::At(f, Width, 330, 70), lit, lit, lit, 2)) << HarvoTest::At(f, Width, 330, 70).R;
    // Away from the shadow the picture is the fixed pipeline's; in it the light's share is gone.
    EXPECT_EQ(Differ(s, f, 30, 30, 280, 130, 2), 0);
    int shadowed = 0;
    for (int y = 45; y < 95; y++) {
        for (int x = 305; x < 355; x++) shadowed += Near(HarvoTest::At(s, Width, x, y), 0, 0, 0, 3) ? 1 : 0;
    }
    EXPECT_EQ(shadowed, 50 * 50) << HarvoTest::At(s, Width, 330, 70).R;
    // Indexed arrays and buffers of the same vertices go through the same shaders.
    for (int form : {GRID_INDEXED, GRID_BUFFERS}) {
        SCOPED_TRACE(form);
        Form = form;
        Both([&] { Grid(20, 20, 30, 6, 20); }, &s, &f);
        EXPECT_TRUE(Near(HarvoTest::At(s, Width, 330, 70), 0, 0, 0, 3)) << HarvoTest::At(s, Width, 330, 70).R;
        EXPECT_EQ(Differ(s, f, 30, 30, 280, 130, 2), 0);
    }
    Form = GRID_ARRAY;
    // The per-pixel pair tests the same map.
    ASSERT_EQ(SetForceAlternate3DShaders(1), 0);
    Both([&] { Grid(20, 20, 30, 6, 20); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_PIXEL_PS);
    EXPECT_TRUE(Near(HarvoTest::At(s, Width, 330, 70), 0, 0, 0, 3)) << HarvoTest::At(s, Width, 330, 70).R;
    EXPECT_TRUE(Near(HarvoTest::At(s, Width, 200, 70), lit, lit, lit, 2)) << HarvoTest::At(s, Width, 200, 70).R;
    ASSERT_EQ(SetForceAlternate3DShaders(0), 0);
    // A fade range twice the floor's depth beyond the occluder's, less the bias, leaves half the light there.
    // The floor point and the occluder point on one light ray lie (200, 0, 200) apart.
    const MAT4& m = Graphics_GetShadowMapRecord(map, 0)->LightViewProjection;
    const float beyond = 200.0f * (m.m[0][2] + m.m[2][2]) - 0.002f;
    ASSERT_GT(beyond, 0.01f);
    ASSERT_EQ(SetShadowMapFadeRange(map, 2.0f * beyond), 0);
    const int half = static_cast<int>(std::lround(255.0 * 0.8 * std::sqrt(0.5) * 0.5));
    for (int perPixel : {0, 1}) {
        ASSERT_EQ(SetForceAlternate3DShaders(perPixel), 0);
        Both([&] { Grid(20, 20, 30, 6, 20); }, &s, &f);
        EXPECT_TRUE(Near(HarvoTest::At(s, Width, 330, 70), half, half, half, 3)) << HarvoTest::At(s, Width, 330, 70).R;
        EXPECT_TRUE(Near(HarvoTest::At(s, Width, 200, 70), lit, lit, lit, 2)) << HarvoTest::At(s, Width, 200, 70).R;
    }
    ASSERT_EQ(SetForceAlternate3DShaders(0), 0);
    // And the shader model 2 forms, which fade the same; a range of 0 shadows at once.
    const DWORD vs = D3D9Backend.VertexShaderVersion, ps = D3D9Backend.PixelShaderVersion;
    D3D9Backend.VertexShaderVersion = D3DVS_VERSION(2, 0);
    D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
    for (float range : {2.0f * beyond, 0.0f}) {
        ASSERT_EQ(SetShadowMapFadeRange(map, range), 0);
        Both([&] { Grid(20, 20, 30, 6, 20); }, &s, &f);
        EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
        const int want = range > 0.0f ? half : 0;
        EXPECT_TRUE(Near(HarvoTest::At(s, Width, 330, 70), want, want, want, 3)) << HarvoTest::At(s, Width, 330, 70).R;
        EXPECT_EQ(Differ(s, f, 30, 30, 280, 130, 2), 0);
    }
    D3D9Backend.VertexShaderVersion = vs;
    D3D9Backend.PixelShaderVersion = ps;
    ASSERT_EQ(BindShadowMap(0, -1), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

// Three directional lights with a shadow map bound take a per-vertex pixel shader of the standard 3D
// table's last run; the empty map shadows nothing, so the lights add up as the fixed pipeline adds them.
TEST_F(D3D9Shader3D, ThreeLightsOverAnEmptyShadowMapAddUpAsTheFixedPipeline)
{
    Lit(FLOAT_COLOR{0.3f, 0.3f, 0.3f, 1.0f}, BLACK, BLACK);
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{0, 0, 1}), 0);
    int lights[2] = {CreateDirectionalLight(VEC3{0, 0, 1}), CreateDirectionalLight(VEC3{1, 0, 1})};
    const float diffuse[2] = {0.2f, 0.4f};
    for (int i = 0; i < 2; i++) {
        ASSERT_GE(lights[i], 0);
        ASSERT_EQ(SetLightDiffuse(lights[i], FLOAT_COLOR{diffuse[i], diffuse[i], diffuse[i], 1}), 0);
        ASSERT_EQ(SetLightAmbient(lights[i], BLACK), 0);
        ASSERT_EQ(SetLightSpecular(lights[i], BLACK), 0);
    }
    int map = CreateShadowMap(256, 256);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, At(0, 160, -300), At(640, 0, 50)), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    ASSERT_EQ(BindShadowMap(0, map), 0);
    std::vector<PIXEL> s, f;
    Both([&] { Grid(20, 20, 4, 4, 20); }, &s, &f);
    EXPECT_EQ(BoundFamily, PER_VERTEX_PS);
    // Drawn once more with the shaders to learn the element bound.
    Grid(20, 20, 4, 4, 20);
    ReadD3D9DrawTarget(&Width);
    const D3D9_SHADER_TABLE_BLOCK& b = D3D9Shaders.Default;
    int first = 0;
    for (int family = 0; family < PER_VERTEX_PS; family++) first += b.Families[family].Count;
    EXPECT_EQ((first + PixelElement()) / D3D9_DEFAULT_SHADER_BLOCK_ENTRIES,
              (D3D9_DEFAULT_SHADER_COUNT - 1) / D3D9_DEFAULT_SHADER_BLOCK_ENTRIES);
    // Facing the camera: the first two lights fall straight on, the third at 45 degrees.
    const int lit = static_cast<int>(std::lround(255.0 * (0.3 + 0.2 + 0.4 * std::sqrt(0.5))));
    EXPECT_TRUE(Near(HarvoTest::At(s, Width, 60, 60), lit, lit, lit, 2)) << HarvoTest::At(s, Width, 60, 60).R;
    EXPECT_EQ(Differ(s, f, 20, 20, 100, 100, 2), 0);
    ASSERT_EQ(BindShadowMap(0, -1), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
    for (int l : lights) DisposeLight(l);
}

// The constants the standard 3D shaders read the shadow-map slots from: per slot its bias, its fade range's
// reciprocal (a huge value for none: shadow at once) and one value per enabled light, 0 where the light casts
// no shadow into the slot, at fixed places of pixel registers 18-21; the transposed matrix of a slot's map in
// vertex registers 44 + 4 x slot, (0, 0, 0, -1) for an empty slot.
TEST_F(D3D9Shader3D, ShadowMapConstantsPlaceEachSlotsValuesLightsAndMatrix)
{
    auto pixel = [](int reg, int component) {
        const float* v = reinterpret_cast<const float*>(D3D9Constants.Sets[D3D9_CONSTANT_PIXEL_FLOAT][0].Values + reg * 16);
        EXPECT_EQ(D3D9Constants.Used[D3D9_CONSTANT_PIXEL_FLOAT][0][reg], 1) << reg;
        return v[component];
    };
    auto vertex = [](int reg) {
        const float* v = reinterpret_cast<const float*>(D3D9Constants.Sets[D3D9_CONSTANT_VERTEX_FLOAT][0].Values + reg * 16);
        EXPECT_EQ(D3D9Constants.Used[D3D9_CONSTANT_VERTEX_FLOAT][0][reg], 1) << reg;
        return std::vector<float>(v, v + 4);
    };
    // Five floats per slot from pixel register 18 on, in register order.
    auto slotValues = [&](int slot) {
        std::vector<float> out;
        for (int k = 0; k < 5; k++) out.push_back(pixel(18 + (slot * 5 + k) / 4, (slot * 5 + k) % 4));
        return out;
    };
    const std::vector<float> empty = {0, 0, 0, -1};
    int light = CreateDirectionalLight(VEC3{1, 0, 1});
    ASSERT_GE(light, 0);
    ASSERT_EQ(SetLightShadowSlot(light, 1, 0), 0);
    int map = CreateShadowMap(64, 64);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetShadowMapDepthBias(map, 0.25f), 0);
    ASSERT_EQ(SetShadowMapFadeRange(map, 4.0f), 0);
    // A slanted light over an area off the origin: a matrix unlike its transpose.
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{1, -2, 0.5f}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{-10, -5, -3}, VEC3{20, 15, 9}), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    ASSERT_EQ(BindShadowMap(1, map), 0);
    ASSERT_EQ(LightingState.EnabledCount, 2);
    const int second = LightingState.EnabledList[1];
    ASSERT_EQ(LightingState.LightTable[second]->ShadowSlotOff[1], 1) << "the created light is the second enabled one";
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        const std::vector<float> v = slotValues(slot);
        EXPECT_EQ(v[0], 1.0f);
        EXPECT_GT(v[1], 1e20f);
        EXPECT_EQ(std::vector<float>(v.begin() + 2, v.end()), std::vector<float>({1, 1, 1}));
        for (int r = 0; r < 4; r++) EXPECT_EQ(vertex(44 + 4 * slot + r), empty) << r;
    }
    EXPECT_EQ(slotValues(1), std::vector<float>({0.25f, 0.25f, 1, 0, 1}));
    const float last = pixel(21, 3);
    EXPECT_TRUE(last == 0.0f || last == 1.0f) << last;
    const MAT4& m = Graphics_GetShadowMapRecord(map, 0)->LightViewProjection;
    ASSERT_NE(m.m[3][0], m.m[0][3]);
    for (int r = 0; r < 4; r++) {
        EXPECT_EQ(vertex(48 + r), std::vector<float>({m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]})) << r;
    }
    // Emptied again, the slot reads as the others.
    ASSERT_EQ(BindShadowMap(1, -1), 0);
    const std::vector<float> v = slotValues(1);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_GT(v[1], 1e20f);
    EXPECT_EQ(v[3], 1.0f);
    for (int r = 0; r < 4; r++) EXPECT_EQ(vertex(48 + r), empty) << r;
    EXPECT_EQ(DisposeShadowMap(map), 0);
    DisposeLight(light);
}

// A 16-bit map takes the one-channel 16-bit integer or float format by its float flag and a 16-bit depth
// buffer; any other depth the 32-bit float format and a 32-bit depth buffer.
TEST_F(D3D9Shader3D, ShadowMapFormatsFollowTheBitsAndTheFloatFlag)
{
    int map = CreateShadowMap(64, 64);
    ASSERT_GE(map, 0);
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    ASSERT_NE(record, nullptr);
    const int savedFloat = record->FloatFormat, savedBits = record->ChannelBits;
    for (const auto& c : ShadowMapFormatCases) {
        SCOPED_TRACE(std::to_string(c.FloatFormat) + " " + std::to_string(c.Bits));
        ASSERT_EQ(GraphicsD3D9Bodies.ReleaseShadowMap(record), 0);
        EXPECT_EQ(Graphics_D3D9_ShadowMapDepth(record), nullptr);
        record->FloatFormat = c.FloatFormat;
        record->ChannelBits = c.Bits;
        const int made = GraphicsD3D9Bodies.CreateShadowMap(record, 0);
        EXPECT_EQ(record->BackEndColorFormat, c.Colour);
        EXPECT_EQ(record->BackEndDepthFormat, c.Depth);
        if (Graphics_D3D9_FormatOfRole(c.Colour) == D3DFMT_UNKNOWN) {
            EXPECT_EQ(made, -1);
            continue;
        }
        ASSERT_EQ(made, 0);
        D3DSURFACE_DESC depth = {}, colour = {};
        ASSERT_EQ(Graphics_D3D9_ShadowMapDepth(record)->GetDesc(&depth), S_OK);
        ASSERT_EQ(Graphics_D3D9_ShadowMapSurface(record)->GetDesc(&colour), S_OK);
        EXPECT_EQ(depth.Format, Graphics_D3D9_DepthFormat(c.Depth));
        EXPECT_EQ(colour.Format, Graphics_D3D9_FormatOfRole(c.Colour));
        EXPECT_EQ(depth.Width, 64u);
        EXPECT_EQ(colour.Usage & D3DUSAGE_RENDERTARGET, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    }
    GraphicsD3D9Bodies.ReleaseShadowMap(record);
    record->FloatFormat = savedFloat;
    record->ChannelBits = savedBits;
    ASSERT_EQ(GraphicsD3D9Bodies.CreateShadowMap(record, 0), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

TEST_F(D3D9Shader3D, CoreShaderConstantSettersReachTheConstantCache)
{
    const float values[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const int PIXEL_FLOAT = 3, APPLICATION = 3;
    ASSERT_EQ(Graphics_Platform_SetShaderConstants(PIXEL_FLOAT, APPLICATION, 40, values, 2, 1), 0);
    EXPECT_EQ(D3D9Constants.Used[PIXEL_FLOAT][APPLICATION][40], 1);
    EXPECT_EQ(D3D9Constants.Used[PIXEL_FLOAT][APPLICATION][41], 1);
    float back[4] = {};
    std::memcpy(back, D3D9Constants.Sets[PIXEL_FLOAT][APPLICATION].Values + 41 * 16, sizeof(back));
    EXPECT_EQ(back[2], 7.0f);
    ASSERT_EQ(Graphics_Platform_ResetShaderConstants(PIXEL_FLOAT, APPLICATION, 40, 2), 0);
    EXPECT_EQ(D3D9Constants.Used[PIXEL_FLOAT][APPLICATION][40], 0);
    EXPECT_EQ(Graphics_Platform_SetShaderConstants(PIXEL_FLOAT, APPLICATION, 250, values, 2, 1), -1);
}

// Vertex-buffer handles of type 0 and 1 take declarations equal to the standard formats 7 and 8.
TEST_F(D3D9Shader3D, VertexBufferDeclarationsMatchTheirStandardFormats)
{
    auto elements = [](IDirect3DVertexDeclaration9* declaration) {
        std::vector<D3DVERTEXELEMENT9> list(MAXD3DDECLLENGTH + 1);
        UINT count = 0;
        if (declaration == nullptr || FAILED(declaration->GetDeclaration(list.data(), &count))) count = 0;
        list.resize(count);
        return list;
    };
    for (int type = 0; type < 2; type++) {
        std::vector<D3DVERTEXELEMENT9> buffer = elements(D3D9Shaders.ShaderBufferDeclarations[type]);
        std::vector<D3DVERTEXELEMENT9> standard = elements(D3D9Shaders.StandardDeclarations[7 + type]);
        ASSERT_GT(buffer.size(), 1u) << "type " << type;
        ASSERT_EQ(buffer.size(), standard.size()) << "type " << type;
        EXPECT_EQ(std::memcmp(buffer.data(), standard.data(), buffer.size() * sizeof(D3DVERTEXELEMENT9)), 0)
            << "type " << type;
    }
    EXPECT_NE(D3D9Shaders.ShaderBufferDeclarations[0], D3D9Shaders.ShaderBufferDeclarations[1]);
}

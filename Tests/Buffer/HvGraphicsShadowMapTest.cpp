// Shadow maps: the light axes, the cover box and the fitted light camera, the
// slots and shader-texture bindings, beginning and ending with the draw
// settings put back, and on Direct3D 11 the formats a map takes by its bits and
// float flag and a map that receives drawn depth and is read by a shader
// afterwards.
#include "HvBufferTestSupport.h"
#include "HvTestShadowMapFormats.h"

#include <cmath>
#include <string>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::ShaderVertex;

namespace {

class ShadowMaps : public HarvoTest::StartedLibrary {
};

bool Same(VEC3 a, VEC3 b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

VEC3 Column(const MAT4& m, int column)
{
    return VEC3{m.m[0][column], m.m[1][column], m.m[2][column]};
}

// A shadow map, its Direct3D 11 texture, and a vertex buffer holding a quad
// from the map's left edge to x = right (clip space) at one depth, with the
// depth-writing test shaders bound.
struct DEPTH_SCENE {
    int Map;
    ID3D11Texture2D* Texture;
    int Buffer;
};

DEPTH_SCENE MakeDepthScene(int width, int height, float right, float depth)
{
    DEPTH_SCENE scene = {CreateShadowMap(width, height), nullptr, -1};
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(scene.Map, 0);
    if (record == nullptr) return scene;
    scene.Texture = static_cast<ID3D11Texture2D*>(record->BackEndObjects[SHADOW_MAP_D3D11_TEXTURE]);
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, depth, 0),  ShaderVertex(right, 1, depth, 0),
                                      ShaderVertex(-1, -1, depth, 0), ShaderVertex(-1, -1, depth, 0),
                                      ShaderVertex(right, 1, depth, 0), ShaderVertex(right, -1, depth, 0)};
    scene.Buffer = MakeVertexBuffer(6, 1);
    WriteVertexBufferData(0, quad, 6, scene.Buffer);
    BindVertexShader(HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH));
    BindPixelShader(HarvoTest::MakeShader(HarvoTest::TEST_PS_DEPTH));
    return scene;
}

// Draws the scene's quad into its map and reads the map back.
std::vector<float> DrawDepthScene(const DEPTH_SCENE& scene, int* width)
{
    if (BeginShadowMapRendering(scene.Map) < 0) return {};
    RenderVertexBufferTrianglesShader(scene.Buffer);
    EndShadowMapRendering();
    Graphics_Platform_FlushVertexBatch(0);
    return HarvoTest::ReadHalfTexture(scene.Texture, width);
}

TEST_F(ShadowMaps, LightDirectionsGiveAnOrthonormalLightFrame)
{
    int map = CreateShadowMap(64, 64);
    ASSERT_GE(map, 0);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    // The default direction (0, -1, 0).
    EXPECT_TRUE(Same(Column(record->LightRotation, 0), VEC3{0, 0, -1}));
    EXPECT_TRUE(Same(Column(record->LightRotation, 1), VEC3{1, 0, 0}));
    EXPECT_TRUE(Same(Column(record->LightRotation, 2), VEC3{0, -1, 0}));
    MAT4 viewProjection;
    ASSERT_EQ(QueryShadowMapViewProjection(map, &viewProjection), 0);
    const MAT4 zero = {};
    EXPECT_EQ(std::memcmp(&viewProjection, &zero, sizeof(MAT4)), 0);

    const VEC3 directions[] = {{1, 2, 3}, {0, 0, 1}, {0, 5, 0}, {0, 0, 0}};
    for (VEC3 d : directions) {
        ASSERT_EQ(SetShadowMapLightDir(map, d), 0);
        VEC3 x = Column(record->LightRotation, 0), y = Column(record->LightRotation, 1);
        VEC3 z = Column(record->LightRotation, 2);
        EXPECT_TRUE(Same(z, Vec3GetNormalized(d))) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(Vec3Dot(x, y), 0.0f, 1e-5f);
        EXPECT_NEAR(Vec3Dot(x, z), 0.0f, 1e-5f);
        EXPECT_NEAR(Vec3LengthSq(x), 1.0f, 1e-5f);
        EXPECT_NEAR(Vec3LengthSq(y), 1.0f, 1e-5f);
        EXPECT_TRUE(Same(Column(record->LightView, 2), z));
        EXPECT_TRUE(Same(record->LightDirection, d));
    }
    EXPECT_EQ(SetShadowMapLightDir(-1, VEC3{0, 1, 0}), -1);
    // Its deleter takes it once.
    EXPECT_EQ(DisposeShadowMap(map), 0);
    EXPECT_EQ(Graphics_GetShadowMapRecord(map, 0), nullptr);
    EXPECT_EQ(DisposeShadowMap(map), -1);
}

// The graph size queries answer for shadow maps with the map's size.
TEST_F(ShadowMaps, GraphSizeQueriesGiveTheMapSize)
{
    int map = CreateShadowMap(128, 32);
    ASSERT_GE(map, 0);
    int width = 0, height = 0;
    EXPECT_EQ(QueryGraphSize(map, &width, &height), 0);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 32);
    float widthF = 0, heightF = 0;
    EXPECT_EQ(QueryGraphSizeF(map, &widthF, &heightF), 0);
    EXPECT_EQ(widthF, 128.0f);
    EXPECT_EQ(heightF, 32.0f);
    width = height = 0;
    EXPECT_EQ(QueryGraphTextureSize(map, &width, &height), 0);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(DisposeShadowMap(map), 0);
    EXPECT_EQ(QueryGraphSize(map, &width, &height), -1) << "a deleted map is no longer answered";
    EXPECT_EQ(QueryGraphTextureSize(-2, &width, &height), -1) << "the screens have no texture size";
}

TEST_F(ShadowMaps, CoverBoxesAreSortedAndFlatOnesRefused)
{
    int map = CreateShadowMap(32, 32);
    ASSERT_GE(map, 0);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{1, 2, 3}, VEC3{0, 5, 1}), 0);
    EXPECT_TRUE(Same(record->CoverMin, VEC3{0, 2, 1}));
    EXPECT_TRUE(Same(record->CoverMax, VEC3{1, 5, 3}));
    EXPECT_TRUE(Same(record->CoverCorners[0], VEC3{0, 2, 1}));
    EXPECT_TRUE(Same(record->CoverCorners[5], VEC3{1, 2, 3}));
    EXPECT_TRUE(Same(record->CoverCorners[7], VEC3{1, 5, 3}));
    EXPECT_EQ(record->CoverAreaSet, 1);
    // A flat box: its sorted corners are stored, the previous box stays in use.
    EXPECT_EQ(SetShadowMapCoverArea(map, VEC3{0, 1, 0}, VEC3{4, 1, 4}), -1);
    EXPECT_TRUE(Same(record->CoverCorners[7], VEC3{1, 5, 3}));
    EXPECT_EQ(record->CoverAreaSet, 1);
    EXPECT_EQ(ClearShadowMapCoverArea(map), 0);
    EXPECT_EQ(record->CoverAreaSet, 0);
    EXPECT_EQ(ClearShadowMapCoverArea(map + 1), -1);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

TEST_F(ShadowMaps, TheFittedCameraMapsTheBoxOntoTheUnitCube)
{
    int map = CreateShadowMap(32, 32);
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{1, -2, 0.5f}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{-3, 0, -2}, VEC3{5, 4, 6}), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    MAT4 m;
    ASSERT_EQ(QueryShadowMapViewProjection(map, &m), 0);
    VEC3 low = {1e9f, 1e9f, 1e9f}, high = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; i++) {
        VEC3 p = {(i & 1) ? 5.0f : -3.0f, (i & 2) ? 4.0f : 0.0f, (i & 4) ? 6.0f : -2.0f};
        VEC3 q = Vec3Transform(p, m);
        low = VEC3{std::fmin(low.x, q.x), std::fmin(low.y, q.y), std::fmin(low.z, q.z)};
        high = VEC3{std::fmax(high.x, q.x), std::fmax(high.y, q.y), std::fmax(high.z, q.z)};
    }
    EXPECT_NEAR(low.x, -1.0f, 1e-4f);
    EXPECT_NEAR(low.y, -1.0f, 1e-4f);
    EXPECT_NEAR(low.z, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x, 1.0f, 1e-4f);
    EXPECT_NEAR(high.y, 1.0f, 1e-4f);
    EXPECT_NEAR(high.z, 1.0f, 1e-4f);
}

TEST_F(ShadowMaps, BeginAndEndPutTheDrawSettingsBack)
{
    int map = CreateShadowMap(128, 128);
    ASSERT_GE(map, 0);
    PointCamera(VEC3{10, 20, -30}, VEC3{1, 2, 3});
    UseOrthographicCamera(500.0f);
    EnableFog(1);
    MAT4 viewBefore, projectionBefore;
    Graphics_GetViewMatrix(&viewBefore);
    Graphics_GetProjectionMatrix(&projectionBefore);
    int modeBefore = TransformState.ProjectionMode;
    int screenBefore = GetDrawTargetScreen();

    EXPECT_EQ(EndShadowMapRendering(), -1);
    ASSERT_EQ(BindShadowMap(1, map), 0);
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlotCount, 1);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    // Beginning unbinds the map from its slot; a second begin is refused.
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlots[1], 0);
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlotCount, 0);
    EXPECT_EQ(BeginShadowMapRendering(map), -1);
    EXPECT_EQ(GetDrawTargetScreen(), map);
    EXPECT_EQ(GraphicsDrawState.DrawArea[2], 128);
    EXPECT_EQ(GraphicsDrawState.FogEnable, 0);
    EXPECT_EQ(TransformState.ProjectionMode, 2);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    EXPECT_EQ(EndShadowMapRendering(), -1);

    MAT4 viewAfter, projectionAfter;
    Graphics_GetViewMatrix(&viewAfter);
    Graphics_GetProjectionMatrix(&projectionAfter);
    EXPECT_EQ(std::memcmp(&viewAfter, &viewBefore, sizeof(MAT4)), 0);
    EXPECT_EQ(std::memcmp(&projectionAfter, &projectionBefore, sizeof(MAT4)), 0);
    EXPECT_EQ(TransformState.ProjectionMode, modeBefore);
    EXPECT_EQ(GetDrawTargetScreen(), screenBefore);
    EXPECT_EQ(GraphicsDrawState.FogEnable, 1);
    EXPECT_EQ(GraphicsDrawState.DrawArea[2], 640);
    EnableFog(0);
}

TEST_F(ShadowMaps, SlotsAndShaderTexturesTakeOnlyValidHandles)
{
    int map = CreateShadowMap(16, 16);
    ASSERT_GE(map, 0);
    struct Case {
        int Result, Expected;
        const char* Name;
    };
    const Case slotCases[] = {
        {BindShadowMap(3, map), -1, "slot 3"},       {BindShadowMap(-1, map), -1, "slot -1"},
        {BindShadowMap(0, map + 1), -1, "bad map"},  {BindShadowMap(2, map), 0, "slot 2"},
        {BindShaderTexture(16, map), -1, "index 16"}, {BindShaderTexture(3, -2), -1, "handle -2"},
        {BindShaderTexture(3, map), 0, "index 3"},   {BindShaderTexture(-1, map), -1, "index -1"},
    };
    for (const Case& c : slotCases) EXPECT_EQ(c.Result, c.Expected) << c.Name;
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlots[2], map);
    EXPECT_EQ(ShaderDrawBindings.Textures[3], map);
    EXPECT_EQ(BindShaderTexture(3, -1), 0);
    EXPECT_EQ(ShaderDrawBindings.Textures[3], 0);

    // The matrix entries of an empty slot give w = -1; a bound slot holds its transposed matrix.
    const float* matrices = Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_AUX);
    const float* parameters = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_AUX);
    EXPECT_EQ(matrices[3], -1.0f);
    EXPECT_EQ(matrices[15], -1.0f);
    EXPECT_EQ(parameters[0], 1.0f);
    EXPECT_EQ(parameters[1], 0.0f);
    ASSERT_EQ(SetShadowMapDepthBias(map, 0.125f), 0);
    EXPECT_EQ(parameters[16], 0.125f);
    EXPECT_EQ(parameters[17], 0.0007f);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    EXPECT_EQ(matrices[32 + 1], record->LightViewProjection.m[1][0]);
    // Deleting the map empties its slot.
    EXPECT_EQ(DisposeShadowMap(map), 0);
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlots[2], 0);
    EXPECT_EQ(GraphicsDrawState.ShadowMapSlotCount, 0);
    EXPECT_EQ(matrices[32 + 3], -1.0f);
}

// A slot's three light switches speak for the first three lights enabled for drawing only: each case
// turns the slot off for one enabled light, and the lights past the third change nothing, neither the
// slot nor what follows the three entries.
TEST_F(ShadowMaps, SlotLightSwitchesFollowTheFirstThreeEnabledLights)
{
    int map = CreateShadowMap(16, 16);
    ASSERT_GE(map, 0);
    ASSERT_EQ(BindShadowMap(2, map), 0);
    int lights[7];
    for (int& light : lights) {
        light = CreatePointLight(VEC3{0.0f, 0.0f, 0.0f}, 100.0f, 0.0f, 0.01f, 0.0f);
        ASSERT_GE(light, 0);
    }
    Graphics_UpdateLightsAndShadowParams();
    ASSERT_GE(LightingState.EnabledCount, 8) << "the default light and seven more";
    float* parameters = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_AUX);
    const float* bound = parameters + 16;
    const float past[2] = {parameters[24], parameters[25]};
    const struct {
        int Off;
        float Want[3];
    } cases[] = {{0, {0.0f, 1.0f, 1.0f}}, {2, {1.0f, 1.0f, 0.0f}}, {3, {1.0f, 1.0f, 1.0f}}, {7, {1.0f, 1.0f, 1.0f}}};
    for (const auto& c : cases) {
        int handle = LightingState.LightTable[LightingState.EnabledList[c.Off]]->Handle;
        ASSERT_EQ(SetLightShadowSlot(handle, 2, 0), 0);
        ASSERT_EQ(SetLightShadowSlot(handle, 0, 0), 0);
        Graphics_UpdateLightsAndShadowParams();
        for (int k = 0; k < 3; k++) EXPECT_EQ(bound[2 + k], c.Want[k]) << "light " << c.Off << ", switch " << k;
        EXPECT_EQ(parameters[24], past[0]) << "light " << c.Off;
        EXPECT_EQ(parameters[25], past[1]) << "light " << c.Off;
        // The empty slot reads as lit by every light whatever the lights say.
        const float empty[5] = {parameters[0], parameters[1], parameters[2], parameters[3], parameters[4]};
        EXPECT_EQ(std::vector<float>(empty, empty + 5), (std::vector<float>{1.0f, 0.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(SetLightShadowSlot(handle, 2, 1), 0);
        EXPECT_EQ(SetLightShadowSlot(handle, 0, 1), 0);
    }
    for (int light : lights) EXPECT_EQ(DisposeLight(light), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

// A 16-bit map takes the one-channel 16-bit integer or float colour format by its float flag and a 16-bit
// depth buffer; any other depth the 32-bit float format and a 32-bit depth buffer. The colour texture is a
// render target that shaders read, the depth texture a depth buffer only.
TEST_F(ShadowMaps, FormatsFollowTheBitsAndTheFloatFlag)
{
    int map = CreateShadowMap(64, 32);
    ASSERT_GE(map, 0);
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    ASSERT_NE(record, nullptr);
    const int savedFloat = record->FloatFormat, savedBits = record->ChannelBits;
    auto object = [&](int index) { return record->BackEndObjects[index]; };
    for (const auto& c : HarvoTest::ShadowMapFormatCases) {
        SCOPED_TRACE(std::to_string(c.FloatFormat) + " " + std::to_string(c.Bits));
        ASSERT_EQ(Graphics_D3D11_ReleaseShadowMapTexture(record), 0);
        for (int i = SHADOW_MAP_D3D11_TEXTURE; i <= SHADOW_MAP_D3D11_DEPTH_VIEW; i++) EXPECT_EQ(object(i), nullptr) << i;
        record->FloatFormat = c.FloatFormat;
        record->ChannelBits = c.Bits;
        const int made = Graphics_D3D11_CreateShadowMapTexture(record, 0);
        EXPECT_EQ(record->BackEndColorFormat, c.Colour);
        EXPECT_EQ(record->BackEndDepthFormat, c.Depth);
        const DXGI_FORMAT colourFormat = D3D11Formats.Roles[c.Colour];
        if (colourFormat == DXGI_FORMAT_UNKNOWN) {
            EXPECT_EQ(made, -1);
            continue;
        }
        ASSERT_EQ(made, 0);
        for (int i = SHADOW_MAP_D3D11_TEXTURE; i <= SHADOW_MAP_D3D11_DEPTH_VIEW; i++) EXPECT_NE(object(i), nullptr) << i;
        D3D11_TEXTURE2D_DESC colour = {}, depth = {};
        D3D11Texture2D_GetDesc(static_cast<ID3D11Texture2D*>(object(SHADOW_MAP_D3D11_TEXTURE)), &colour);
        D3D11Texture2D_GetDesc(static_cast<ID3D11Texture2D*>(object(SHADOW_MAP_D3D11_DEPTH_TEXTURE)), &depth);
        EXPECT_EQ(colour.Format, colourFormat);
        EXPECT_EQ(colour.BindFlags, static_cast<UINT>(D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE));
        EXPECT_EQ(colour.Width, 64u);
        EXPECT_EQ(colour.Height, 32u);
        EXPECT_EQ(depth.Format, (c.Depth == 0 ? D3D11Formats.Depth16 : D3D11Formats.Depth32).Texture);
        EXPECT_EQ(depth.BindFlags, static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL));
        EXPECT_EQ(depth.Width, 64u);
    }
    Graphics_D3D11_ReleaseShadowMapTexture(record);
    record->FloatFormat = savedFloat;
    record->ChannelBits = savedBits;
    ASSERT_EQ(Graphics_D3D11_CreateShadowMapTexture(record, 0), 0);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

TEST_F(ShadowMaps, DrawnDepthLandsInTheMapAndShadersReadIt)
{
    // A quad over the left three quarters of the map at depth 0.25.
    DEPTH_SCENE scene = MakeDepthScene(64, 32, 0.5f, 0.25f);
    ASSERT_NE(scene.Texture, nullptr);
    int map = scene.Map, buffer = scene.Buffer;
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(scene.Texture, &desc);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R16_FLOAT);
    EXPECT_EQ(desc.Width, 64u);
    int reader = HarvoTest::MakeShader(HarvoTest::TEST_PS_SHADOW_TEXTURE);

    int width = 0;
    std::vector<float> values = DrawDepthScene(scene, &width);
    ASSERT_EQ(values.size(), 64u * 32u);
    for (int y : {0, 16, 31}) {
        EXPECT_NEAR(values[y * width + 5], 0.25f, 1e-3f) << y;
        EXPECT_NEAR(values[y * width + 60], 1.0f, 1e-3f) << y;
    }

    // Drawing goes to the screen again, and a shader reads the map's middle through its texture slot.
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(BindShaderTexture(0, map), 0);
    ASSERT_EQ(BindPixelShader(reader), 0);
    ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
    int screenWidth = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&screenWidth);
    ASSERT_EQ(screenWidth, 640);
    // The map's middle holds depth 0.25: grey 64 where the quad covers the screen.
    EXPECT_EQ(pixels[240 * screenWidth + 100].R, 64);
    EXPECT_EQ(pixels[240 * screenWidth + 100].G, 64);
    EXPECT_EQ(pixels[240 * screenWidth + 620].R, 0);
    BindShaderTexture(0, -1);
    DisposeVertexBuffer(buffer);
}

// With a blur strength the map is softened by the 8-pixel Gaussian after the
// drawing ends: a depth step across the columns becomes the weighted mean of
// the taps (the centre, then pairs of columns on each side), rows stay alike.
TEST_F(ShadowMaps, BlurSoftensTheDepthEdgeAfterDrawing)
{
    // Depth 0.25 over columns 0-47, the cleared 1.0 from column 48 on.
    DEPTH_SCENE scene = MakeDepthScene(64, 32, 0.5f, 0.25f);
    ASSERT_NE(scene.Texture, nullptr);
    const int STRENGTH = 400;
    ASSERT_EQ(SetShadowMapBlur(scene.Map, STRENGTH), 0);
    int width = 0;
    std::vector<float> values = DrawDepthScene(scene, &width);
    ASSERT_EQ(values.size(), 64u * 32u);

    // Weights exp(-i^2 / (2 s)) for i = 0..3, normalised over the centre and both sides.
    const double s = STRENGTH / 100.0;
    double weights[4], sum = 0;
    for (int i = 0; i < 4; i++) {
        weights[i] = std::exp(-0.5 * i * i / s);
        sum += i == 0 ? weights[i] : 2 * weights[i];
    }
    auto drawn = [](int column) { return column < 48 ? 0.25 : 1.0; };
    auto expected = [&](int c) {
        double value = weights[0] / sum * drawn(c);
        for (int k = 1; k < 4; k++) {
            double right = (drawn(c + 2 * k - 1) + drawn(c + 2 * k)) / 2;
            double left = (drawn(c - 2 * k) + drawn(c - 2 * k + 1)) / 2;
            value += weights[k] / sum * (right + left);
        }
        return value;
    };
    for (int y : {8, 16, 24}) {
        for (int c = 38; c <= 58; c++) EXPECT_NEAR(values[y * width + c], expected(c), 2e-3) << y << " " << c;
    }
    EXPECT_GT(values[16 * width + 47], 0.3f) << "the edge is softened, not sharp";
    EXPECT_LT(values[16 * width + 48], 0.95f);

    // Strength 0 leaves the next drawing sharp.
    ASSERT_EQ(SetShadowMapBlur(scene.Map, 0), 0);
    values = DrawDepthScene(scene, &width);
    ASSERT_EQ(values.size(), 64u * 32u);
    EXPECT_NEAR(values[16 * width + 47], 0.25f, 1e-3f);
    EXPECT_NEAR(values[16 * width + 48], 1.0f, 1e-3f);
    DisposeVertexBuffer(scene.Buffer);
}

// Without the reset on a draw-screen change a shadow map is still drawn whole,
// and the application's draw area comes back with the screen.
TEST_F(ShadowMaps, DrawnWholeWhenTheDrawScreenChangeKeepsTheArea)
{
    DEPTH_SCENE scene = MakeDepthScene(64, 32, 1.0f, 0.5f);
    ASSERT_NE(scene.Texture, nullptr);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ASSERT_EQ(SetResetOnDrawTargetChange(0), 0);
    ASSERT_EQ(SetDrawClipRect(10, 8, 400, 300), 0);
    ASSERT_EQ(BeginShadowMapRendering(scene.Map), 0);
    RECT area = {};
    GetDrawClipRect(&area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 64);
    EXPECT_EQ(area.bottom, 32);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    int width = 0;
    std::vector<float> values = DrawDepthScene(scene, &width);
    ASSERT_EQ(values.size(), 64u * 32u);
    for (int at : {0, 5 * width + 9, 7 * width + 3, 31 * width + 63}) EXPECT_NEAR(values[at], 0.5f, 1e-3f) << at;
    GetDrawClipRect(&area);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, 8);
    EXPECT_EQ(area.right, 400);
    EXPECT_EQ(area.bottom, 300);
    SetResetOnDrawTargetChange(1);
    DisposeVertexBuffer(scene.Buffer);
}

TEST_F(ShadowMaps, StandardShadersWriteDepthIntoAMapAndReadBoundMaps)
{
    int map = CreateShadowMap(32, 32);
    ASSERT_GE(map, 0);
    ASSERT_EQ(Graphics_D3D11_StateCache_SetLightingEnable(1), 0);
    Graphics_UpdateEnabledLights();
    // The standard pair the state asks for, with the shadow variant as given.
    auto expected = [](int shadowDraw, int shadowIndex) {
        D3D11_NORMAL3D_STATE state = {};
        state.ShadowMapDraw = shadowDraw;
        state.Lighting = D3D11State.Fixed.LightingEnable;
        for (int i = 0; i < D3D11_LIGHT_SLOT_COUNT; i++) {
            if (D3D11State.Fixed.LightEnable[i] != 1) continue;
            state.LightTypes[i] = D3D11State.Fixed.Lights[i].Type;
            state.EnabledLightCount++;
        }
        state.ShadowIndex = shadowIndex;
        state.FogIndex = D3D11State.Fixed.FogEnable ? D3D11State.Fixed.FogMode : 0;
        state.AlphaTestVariant = Graphics_D3D11_GetAlphaTestVariant(D3D11State.AlphaTestOn, D3D11State.AlphaTestFunc);
        D3D11_NORMAL3D_CHOICE choice = {};
        EXPECT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&state, &choice), 0);
        return choice.PixelShader;
    };
    ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Setup(), 1);
    EXPECT_EQ(D3D11State.PixelShader, *expected(0, 0));
    ASSERT_EQ(BindShadowMap(0, map), 0);
    ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Setup(), 1);
    EXPECT_EQ(D3D11State.PixelShader, *expected(0, 1));
    EXPECT_NE(*expected(0, 1), *expected(0, 0));
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    EXPECT_EQ(D3D11State.Resources[D3D11_SHADOW_MAP_RESOURCE_SLOT], Graphics_D3D11_ShadowMapResourceView(record));
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Setup(), 1);
    EXPECT_EQ(D3D11State.PixelShader, *expected(1, 0));
    EXPECT_EQ(D3D11State.TargetViews[0], record->BackEndObjects[SHADOW_MAP_D3D11_TARGET_VIEW]);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    EXPECT_NE(D3D11State.TargetViews[0], record->BackEndObjects[SHADOW_MAP_D3D11_TARGET_VIEW]);
    Graphics_D3D11_StateCache_SetLightingEnable(0);
}

} // namespace

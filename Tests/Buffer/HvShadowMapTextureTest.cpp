// A shadow map's depth texture shown in a rectangle of the screen on
// Direct3D 11: the map is drawn into (depth 0.25 over its left three quarters,
// the cleared 1.0 elsewhere) and then shown stretched, and mirrored with the
// corners exchanged; an invalid handle is refused.
#include "HvBufferTestSupport.h"

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::ShaderVertex;

namespace {

class ShadowMapTexture : public HarvoTest::StartedLibrary {};

} // namespace

TEST_F(ShadowMapTexture, DepthShowsInTheRectangleTheWayRoundTheCornersSay)
{
    int map = CreateShadowMap(64, 32);
    ASSERT_GE(map, 0);
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.25f, 0), ShaderVertex(0.5f, 1, 0.25f, 0),
                                      ShaderVertex(-1, -1, 0.25f, 0), ShaderVertex(-1, -1, 0.25f, 0),
                                      ShaderVertex(0.5f, 1, 0.25f, 0), ShaderVertex(0.5f, -1, 0.25f, 0)};
    ASSERT_EQ(BindVertexShader(HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH)), 0);
    ASSERT_EQ(BindPixelShader(HarvoTest::MakeShader(HarvoTest::TEST_PS_DEPTH)), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(RenderTriangleList3DShader(quad, 2), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);

    SetClearColor(0, 0, 0, 0);
    struct CASE {
        const char* Name;
        int X1, X2;
        bool Mirrored;
    };
    // Twice the map's size: 128 x 64 pixels at (100, 50), the 0.25 part 96 pixels wide.
    for (const CASE& c : {CASE{"as it is", 100, 228, false}, CASE{"mirrored", 228, 100, true}}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderShadowMapTexture(map, c.X1, 50, c.X2, 114), 0) << c.Name;
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        int wrong = 0;
        for (int y = 40; y < 124; y++) {
            for (int x = 90; x < 240; x++) {
                // Pixel of the picture counted from the map's left edge; where the two depths meet, at
                // 96, the two pixels either side are not checked.
                int inMap = c.Mirrored ? 227 - x : x - 100;
                if (inMap == 95 || inMap == 96) continue;
                bool inside = x >= 100 && x < 228 && y >= 50 && y < 114;
                int expected = !inside ? 0 : inMap < 96 ? 64 : 255;
                if (pixels[y * width + x].R != expected) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << c.Name;
    }
    EXPECT_EQ(RenderShadowMapTexture(map + 77, 0, 0, 10, 10), -1);
    BindVertexShader(-1);
    BindPixelShader(-1);
}

// While a map is drawn into, it and its own depth buffer are the bound targets, also after the draw screen's
// depth buffer is applied again; when the drawing ends the screen's targets are back.
TEST_F(ShadowMapTexture, WhileDrawnTheMapAndItsDepthBufferStayBound)
{
    int map = CreateShadowMap(64, 32);
    ASSERT_GE(map, 0);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    ASSERT_NE(record, nullptr);
    ID3D11Texture2D *texture = nullptr, *depthTexture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    ID3D11DepthStencilView* depthView = nullptr;
    Graphics_D3D11_ShadowMapTarget(record, &texture, &view);
    Graphics_D3D11_ShadowMapDepth(record, &depthTexture, &depthView);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(depthView, nullptr);
    ID3D11RenderTargetView* screenView = D3D11State.TargetViews[0];
    ID3D11DepthStencilView* screenDepth = D3D11State.DepthView;
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    EXPECT_EQ(D3D11State.TargetViews[0], view);
    EXPECT_EQ(D3D11State.DepthView, depthView);
    ASSERT_EQ(SetDrawTargetDepthBuffer(-1), 0);
    EXPECT_EQ(D3D11State.TargetViews[0], view) << "after the depth buffer is applied again";
    EXPECT_EQ(D3D11State.DepthView, depthView) << "after the depth buffer is applied again";
    ASSERT_EQ(EndShadowMapRendering(), 0);
    EXPECT_EQ(D3D11State.TargetViews[0], screenView);
    EXPECT_EQ(D3D11State.DepthView, screenDepth);
    DisposeShadowMap(map);
}

// A map in use is bound with every draw's textures, at resource 8 + its slot behind empty slots, and sampled
// clamped and linear, so that a user shader drawing in 2D reads it too.
TEST_F(ShadowMapTexture, AMapInUseIsBoundWithTheDrawsOwnTextures)
{
    int map = CreateShadowMap(64, 32);
    ASSERT_GE(map, 0);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    ASSERT_NE(record, nullptr);
    ID3D11ShaderResourceView* view = Graphics_D3D11_ShadowMapResourceView(record);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(BindShadowMap(2, map), 0);
    SetBlendState(DRAW_BLEND_ALPHA, 128);
    ASSERT_EQ(RenderBox(10, 10, 20, 20, 0xFF0000, 1), 0);
    EXPECT_EQ(D3D11State.Resources[8], nullptr);
    EXPECT_EQ(D3D11State.Resources[9], nullptr);
    EXPECT_EQ(D3D11State.Resources[10], view);
    const D3D11_SAMPLER_DESC& sampler = D3D11State.SamplerDesc[10];
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    for (D3D11_TEXTURE_ADDRESS_MODE mode : {sampler.AddressU, sampler.AddressV, sampler.AddressW}) {
        EXPECT_EQ(mode, D3D11_TEXTURE_ADDRESS_CLAMP);
    }
    SetBlendState(DRAW_BLEND_NONE, 0);
    BindShadowMap(2, -1);
    DisposeShadowMap(map);
}

// State cache: setters that compare before they flush (the texture setters
// not at all while the cache is re-sent), the bounded shader-resource run,
// render targets that disagree in size, the depth buffer bound only while
// draws use it, the filter reset after any sampler filter, the default device
// state and the choice of the untested pixel shaders and of the twin without
// the default alpha test, and the mark of a viewport not applied.
#include "HvDrawTestSupport.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "../../Source/Library/Public/HarvoImage.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"
#include "HvTestGraphs.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsShader.h"

#include <functional>

using namespace Harvo;
using HarvoTest::D3D11Device;

namespace {

struct TARGET {
    ID3D11Texture2D* Texture = nullptr;
    ID3D11RenderTargetView* View = nullptr;

    TARGET(UINT width, UINT height, UINT mips = 1)
    {
        D3D11_TEXTURE2D_DESC desc = {width, height, mips, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
        D3D11Device_CreateTexture2D(&desc, nullptr, &Texture);
    }

    void MakeView(UINT mip)
    {
        D3D11_RENDER_TARGET_VIEW_DESC desc = {};
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = mip;
        D3D11Device_CreateRenderTargetView(Texture, &desc, &View);
    }

    ~TARGET()
    {
        if (View != nullptr) D3D11RenderTargetView_Release(View);
        if (Texture != nullptr) D3D11Texture2D_Release(Texture);
    }
};

void AppendBox()
{
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 8, 8, 0xFFFFFF), 0);
}

} // namespace

TEST_F(D3D11Device, AnUnchangedValueNeitherFlushesNorMarks)
{
    const int none[7] = {};
    AppendBox();
    int draws = GraphicsState.DrawCallCount;
    ASSERT_GT(D3D11State.Batch.Count, 0);
    D3D11State.BlendChanged = 0;
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(D3D11State.Blend.Row, none, 0), 0);
    EXPECT_EQ(D3D11State.BlendChanged, 0);
    EXPECT_GT(D3D11State.Batch.Count, 0);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(2, none, 0), 0);
    EXPECT_EQ(D3D11State.Batch.Count, 0);
    EXPECT_EQ(D3D11State.BlendChanged, 1);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
    AppendBox();
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(2, none, 0), 0);
    EXPECT_GT(D3D11State.Batch.Count, 0);
    D3D11State.Draw.ForceResend = 1;
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(2, none, 0), 0);
    D3D11State.Draw.ForceResend = 0;
    EXPECT_EQ(D3D11State.Batch.Count, 0);
}

// While the whole cache is re-sent the three texture setters store their values without drawing the batch.
TEST_F(D3D11Device, TextureSettersStoreWithoutDrawingWhileTheCacheIsResent)
{
    int texture = 0;
    const int ratio[2] = {77, 0};
    const struct {
        const char* What;
        std::function<int()> Set;
    } cases[] = {
        {"draw texture", [&] { return Graphics_D3D11_StateCache_SetTexture(&texture, nullptr); }},
        {"blend texture", [&] { return Graphics_D3D11_StateCache_SetBlendTexture(&texture, nullptr, 8, 8); }},
        {"blend parameters", [&] { return Graphics_D3D11_StateCache_SetBlendTextureParam(0, ratio); }},
    };
    for (const auto& c : cases) {
        AppendBox();
        const int pending = D3D11State.Batch.Count;
        ASSERT_GT(pending, 0) << c.What;
        D3D11State.Draw.ForceResend = 1;
        EXPECT_EQ(c.Set(), 0) << c.What;
        D3D11State.Draw.ForceResend = 0;
        EXPECT_EQ(D3D11State.Batch.Count, pending) << c.What;
        Graphics_D3D11_StateCache_Flush();
    }
    EXPECT_EQ(D3D11State.Draw.CrossFadeRatio, 77);
    const int none[2] = {};
    Graphics_D3D11_StateCache_SetBlendTextureParam(0, none);
    Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
}

TEST_F(D3D11Device, ShaderResourceRunsStayInsideTheSlots)
{
    ID3D11ShaderResourceView* views[4] = {D3D11Backend.Targets[0].BackBufferSRV, nullptr, nullptr, nullptr};
    const struct {
        int First, Count, Result;
    } cases[] = {{0, 4, 0}, {124, 4, 0}, {125, 4, -1}, {127, 2, -1}, {-1, 1, -1}, {0, -1, -1}, {0x7FFFFFFF, 2, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Graphics_D3D11_StateCache_SetShaderResources(c.First, c.Count, views), c.Result)
            << c.First << " + " << c.Count;
    }
    EXPECT_EQ(D3D11State.Resources[124], views[0]);
    EXPECT_EQ(D3D11State.Resources[127], nullptr);
    ID3D11ShaderResourceView* clear[4] = {};
    Graphics_D3D11_StateCache_SetShaderResources(124, 4, clear);
    Graphics_D3D11_StateCache_SetShaderResources(0, 4, clear);
}

// A graph's view released while the draw settings still name it as the draw or blend texture, before any draw
// bound it to a slot, is forgotten there too: the next commit would otherwise bind a released view.
TEST_F(D3D11Device, AReleasedViewIsLeftInNoDrawSetting)
{
    for (int blend = 0; blend <= 1; blend++) {
        int graph = HarvoTest::MakeSolidGraph(8, 8, 255, 0, 0);
        ASSERT_GT(graph, 0);
        GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        ASSERT_NE(record, nullptr);
        const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(record->DrawInfo[0].Tile);
        ASSERT_NE(texture, nullptr);
        ID3D11ShaderResourceView* view = texture->ResourceView;
        if (blend) {
            ASSERT_EQ(Graphics_D3D11_StateCache_SetBlendTexture(texture->Texture, view, 8, 8), 0);
        } else {
            ASSERT_EQ(Graphics_D3D11_StateCache_SetTexture(texture->Texture, view), 0);
        }
        ASSERT_EQ(DisposeGraph(graph), 0);
        EXPECT_NE(D3D11State.Draw.TextureView, view) << "blend " << blend;
        EXPECT_NE(D3D11State.Draw.BlendTextureView, view) << "blend " << blend;
        for (int i = 0; i < D3D11_RESOURCE_SLOTS; i++) EXPECT_NE(D3D11State.Resources[i], view) << "slot " << i;
    }
}

// Targets of different sizes fail and leave nothing bound, so no draw lands on the previous target.
TEST_F(D3D11Device, RenderTargetsOfDifferentSizesFailAndBindNothing)
{
    TARGET small(64, 64);
    small.MakeView(0);
    ASSERT_NE(small.View, nullptr);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(small.Texture, small.View, 1), -1);
    EXPECT_EQ(D3D11State.TargetsBound, 0);
    ID3D11RenderTargetView* bound[2] = {};
    D3D11_GetImmediateContext()->OMGetRenderTargets(2, bound, nullptr);
    EXPECT_EQ(bound[0], nullptr);
    EXPECT_EQ(bound[1], nullptr);
    for (ID3D11RenderTargetView* view : bound) {
        if (view != nullptr) view->Release();
    }
    EXPECT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, 1), 0);
    EXPECT_EQ(D3D11State.TargetsBound, 1);
    D3D11_GetImmediateContext()->OMGetRenderTargets(1, bound, nullptr);
    EXPECT_EQ(bound[0], D3D11State.TargetViews[0]);
    if (bound[0] != nullptr) bound[0]->Release();
    EXPECT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, 8), -1);
}

namespace {

ID3D11DepthStencilView* BoundDepthView()
{
    ID3D11RenderTargetView* target = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    D3D11_GetImmediateContext()->OMGetRenderTargets(1, &target, &depth);
    if (target != nullptr) target->Release();
    if (depth != nullptr) depth->Release();
    return depth;
}

} // namespace

// A draw that neither tests nor writes depth goes without the depth buffer;
// the next draw that tests it finds it bound again with what earlier draws
// wrote and what a clear made while it was unbound. Boxes of 8 x 8 in a row
// (0-7, 8-15, 16-23) at depths the test chooses, pixels read back per box.
TEST_F(D3D11Device, DepthBufferIsBoundOnlyWhileDrawsUseIt)
{
    ID3D11DepthStencilView* depth = D3D11State.DepthView;
    ASSERT_NE(depth, nullptr);
    const float savedDepth = GraphicsDrawState.Draw2DDepth;
    const unsigned red = MakeColorCode(200, 0, 0), green = MakeColorCode(0, 200, 0), blue = MakeColorCode(0, 0, 200);
    auto step = [](int test, float z, int x1, int x2, unsigned color) {
        EnableDepthTest(test);
        EnableDepthWrite(test);
        SetDraw2DDepth(z);
        RenderBox(x1, 0, x2, 8, color, 1);
        Graphics_Platform_FlushVertexBatch(0);
    };
    ClearDrawTarget(nullptr);
    step(1, 0.2f, 0, 16, red);  // depth 0.2 over boxes 0 and 1
    EXPECT_EQ(BoundDepthView(), depth);
    step(0, 0.8f, 8, 24, green);  // no test: boxes 1 and 2 green, depth kept
    EXPECT_EQ(BoundDepthView(), nullptr);
    step(1, 0.5f, 0, 24, blue);  // behind 0.2, in front of the cleared 1.0
    EXPECT_EQ(BoundDepthView(), depth);
    int width = 0;
    std::vector<HarvoTest::PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_GT(width, 24);
    const int wanted[3][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    for (int box = 0; box < 3; box++) {
        const HarvoTest::PIXEL& p = pixels[4 * width + box * 8 + 4];
        EXPECT_EQ(p.R, wanted[box][0]) << "box " << box;
        EXPECT_EQ(p.G, wanted[box][1]) << "box " << box;
        EXPECT_EQ(p.B, wanted[box][2]) << "box " << box;
    }
    // Cleared while unbound, the depth buffer lets a box at 0.9 through everywhere.
    step(0, 0.0f, 0, 8, red);
    ClearDrawTarget(nullptr);
    step(1, 0.9f, 0, 24, green);
    pixels = HarvoTest::ReadDrawTarget(&width);
    for (int box = 0; box < 3; box++) EXPECT_EQ(pixels[4 * width + box * 8 + 4].G, 200) << "box " << box;
    EnableDepthTest(0);
    EnableDepthWrite(0);
    SetDraw2DDepth(savedDepth);
    ClearDrawTarget(nullptr);
}

TEST_F(D3D11Device, TargetViewedAtAMipLevelSetsThatLevelsViewport)
{
    ID3D11Texture2D* screen = D3D11State.TargetTextures[0];
    ID3D11RenderTargetView* screenView = D3D11State.TargetViews[0];
    // The screen's depth buffer is bound with the screen; the smaller target goes without one.
    ID3D11Texture2D* depth = D3D11State.DepthTexture;
    ID3D11DepthStencilView* depthView = D3D11State.DepthView;
    D3D11_VIEWPORT saved = D3D11State.Viewport;
    {
        TARGET mipped(256, 128, 3);
        mipped.MakeView(2);
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        ASSERT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(mipped.Texture, mipped.View, 0), 0);
        EXPECT_EQ(D3D11State.Viewport.Width, 64.0f);
        EXPECT_EQ(D3D11State.Viewport.Height, 32.0f);
        Graphics_D3D11_StateCache_SetRenderTarget(screen, screenView, 0);
    }
    Graphics_D3D11_StateCache_SetDepthTarget(depth, depthView);
    Graphics_D3D11_StateCache_SetViewport(saved);
}

// Whatever filter was set directly, the filter mode puts its own filter back on every slot.
TEST_F(D3D11Device, FilterModeRestoresTheFilterAfterEveryFilterValue)
{
    const int filters[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55,
                           0x80, 0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0x95, 0xD5};
    for (int filter : filters) {
        for (int index : {-1, 5}) {
            ASSERT_EQ(Graphics_D3D11_StateCache_SetTextureFilterMode(0), 0);
            ASSERT_EQ(Graphics_D3D11_StateCache_SetSamplerFilter(static_cast<D3D11_FILTER>(filter), index), 0);
            ASSERT_EQ(Graphics_D3D11_StateCache_SetTextureFilterMode(0), 0);
            for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
                EXPECT_EQ(D3D11State.SamplerDesc[i].Filter, D3D11_FILTER_MIN_MAG_MIP_POINT)
                    << "filter " << filter << " index " << index << " slot " << i;
            }
        }
    }
    EXPECT_EQ(Graphics_D3D11_StateCache_SetTextureFilterMode(3), -1);
}

TEST_F(D3D11Device, AnisotropyIsClampedPerSlotOrForAll)
{
    ASSERT_EQ(Graphics_D3D11_StateCache_SetMaxAnisotropy(0, -1), 0);
    for (const D3D11_SAMPLER_DESC& d : D3D11State.SamplerDesc) EXPECT_EQ(d.MaxAnisotropy, 1u);
    EXPECT_EQ(D3D11State.AnisotropyMode, 1);
    ASSERT_EQ(Graphics_D3D11_StateCache_SetMaxAnisotropy(20, 3), 0);
    EXPECT_EQ(D3D11State.SamplerDesc[3].MaxAnisotropy, 16u);
    EXPECT_EQ(D3D11State.SamplerDesc[2].MaxAnisotropy, 1u);
    EXPECT_EQ(D3D11State.AnisotropyMode, -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetMaxAnisotropy(4, 16), 0);
    EXPECT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
}

// A draw gives every sampler the anisotropy level of the draw state, the starting one (1) included.
TEST_F(D3D11Device, DrawsTakeTheDrawStatesAnisotropyLevel)
{
    struct CASE {
        int Level;  // 0: left at the start value
        UINT Expected;
    };
    const CASE cases[] = {{0, 1u}, {4, 4u}, {20, 16u}, {-3, 1u}};
    for (const CASE& c : cases) {
        ASSERT_EQ(Graphics_D3D11_StateCache_SetMaxAnisotropy(16, -1), 0);
        if (c.Level != 0) SetAnisotropyLevel(c.Level);
        SetDrawSamplingMode(2);
        AppendBox();
        ASSERT_EQ(Graphics_Platform_FlushVertexBatch(0), 0);
        for (const D3D11_SAMPLER_DESC& d : D3D11State.SamplerDesc) EXPECT_EQ(d.MaxAnisotropy, c.Expected) << c.Level;
        SetAnisotropyLevel(1);
    }
    SetDrawSamplingMode(0);
}

TEST_F(D3D11Device, ConstantBufferSlotsStayInsideTheStage)
{
    ID3D11Buffer* buffers[3] = {};
    EXPECT_EQ(Graphics_D3D11_StateCache_SetVSConstantBuffers(12, 3, buffers), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetPSConstantBuffers(11, 3, buffers), 0);
}

TEST_F(D3D11Device, DefaultsDescribeTheLibrarysStartingState)
{
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    Graphics_D3D11_StateCache_SetDefaults();
    const D3D11_STATE_CACHE& s = D3D11State;
    EXPECT_EQ(s.Viewport.TopLeftX, 0.0f);
    EXPECT_EQ(s.Viewport.Width, static_cast<float>(width));
    EXPECT_EQ(s.Viewport.Height, static_cast<float>(height));
    EXPECT_EQ(s.Viewport.MaxDepth, 1.0f);
    for (const D3D11_SAMPLER_DESC& d : s.SamplerDesc) {
        EXPECT_EQ(d.Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
        EXPECT_EQ(d.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
        EXPECT_EQ(d.AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
    }
    EXPECT_EQ(s.DepthStencilDesc.DepthEnable, FALSE);
    EXPECT_EQ(s.DepthStencilDesc.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(s.RasterizerDesc.CullMode, D3D11_CULL_NONE);
    EXPECT_EQ(s.Blend.Row, 0);
    EXPECT_EQ(s.Topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(s.Batch.SubKind, 1);
    EXPECT_EQ(s.Draw.ShaderReselect, 1);
    EXPECT_EQ(s.Draw.ForceResend, 0);
    EXPECT_EQ(s.TargetTextures[0], D3D11Backend.Targets[0].BackBuffer);
    EXPECT_EQ(s.Batch.Write, s.Batch.Mapped);
}

// The re-send marks every built-in constant buffer; the first draw's commit uploads them all.
TEST_F(D3D11Device, RefreshLeavesTheConstantUploadToTheNextDraw)
{
    Graphics_D3D11_StateCache_RefreshAll();
    for (const D3D11_CONSTANT_BUFFER* record : D3D11ConstantBuffers.BuiltIn) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Changed, 1);
    }
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    Graphics_Platform_FlushVertexBatch(0);
    for (const D3D11_CONSTANT_BUFFER* record : D3D11ConstantBuffers.BuiltIn) EXPECT_EQ(record->Changed, 0);
}

// A viewport that was not applied re-sends the whole cache once; the re-sent viewport clears the mark.
TEST_F(D3D11Device, AnUnappliedViewportResendsTheCacheOnce)
{
    auto upload = [] {
        ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
        Graphics_Platform_FlushVertexBatch(0);
    };
    auto resent = [] { return D3D11ConstantBuffers.BuiltIn[0]->Changed == 1; };
    upload();
    D3D11State.ViewportRequest = 1;
    Graphics_D3D11_InvalidateViewport();
    EXPECT_FALSE(resent()) << "a mark already set sends nothing again";
    Graphics_D3D11_ValidateViewport();
    EXPECT_EQ(D3D11State.ViewportRequest, 0);
    Graphics_D3D11_InvalidateViewport();
    EXPECT_TRUE(resent());
    EXPECT_EQ(D3D11State.ViewportRequest, 0) << "the re-sent viewport validates it";
    upload();
    D3D11_VIEWPORT viewport = D3D11State.Viewport;
    viewport.Width -= 1;
    D3D11State.ViewportRequest = 1;
    EXPECT_EQ(Graphics_D3D11_StateCache_SetViewport(viewport), 0);
    EXPECT_EQ(D3D11State.ViewportRequest, 0);
    EXPECT_FALSE(resent());
}

// The draw-mode commit: blend row, batch sub-kind, wipe suppression and alpha test by the texture settings.
TEST_F(D3D11Device, DrawModeCommitChoosesRowSubKindAndAlphaTest)
{
    int texture = 0;
    int blendTexture = 0;
    const int none[7] = {};
    const struct {
        const char* What;
        int Mode, Textured, BlendType, UseAlpha, UseTransparent, WipePosition, WipeRange;
        int Row, SubKind, Suppressed, AlphaOn, AlphaFunc, AlphaRef;
    } cases[] = {
        {"untextured mode 3", 3, 0, -1, 0, 0, 0, 0, 16, 0, 0, 0, 5, -1},
        {"untextured mode 0", 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 5, -1},
        {"texture alpha in mode 0", 0, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 5, 0},
        {"transparent colour", 0, 1, -1, 0, 1, 0, 0, 0, 1, 0, 1, 5, 16},
        {"opaque texture in mode 1", 1, 1, -1, 0, 0, 0, 0, 1, 1, 0, 1, 5, 0},
        {"opaque texture in mode 4", 4, 1, -1, 0, 0, 0, 0, 4, 1, 0, 0, 5, -1},
        {"cross-fade", 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 5, -1},
        {"wipe at 255", 2, 1, 1, 0, 0, 255, 0, 0, 2, 1, 1, 7, 255},
        {"hard wipe at 0 with alpha", 2, 1, 1, 1, 0, 0, 1, 0, 2, 0, 1, 7, 1},
        {"soft wipe", 1, 1, 1, 0, 0, 100, 50, 1, 2, 0, 0, 5, -1},
    };
    for (const auto& c : cases) {
        Graphics_D3D11_StateCache_SetTexture(c.Textured ? &texture : nullptr, nullptr);
        Graphics_D3D11_StateCache_SetBlendTexture(c.BlendType >= 0 ? &blendTexture : nullptr, nullptr, 64, 64);
        if (c.BlendType >= 0) {
            const int params[2] = {c.BlendType == 1 ? c.WipePosition : 128, c.WipeRange};
            Graphics_D3D11_StateCache_SetBlendTextureParam(c.BlendType, params);
        }
        Graphics_D3D11_StateCache_SetDrawBlend(c.Mode, none, c.UseTransparent, c.UseAlpha);
        ASSERT_EQ(Graphics_D3D11_StateCache_ApplyDrawMode(), 0) << c.What;
        EXPECT_EQ(D3D11State.Blend.Row, c.Row) << c.What;
        EXPECT_EQ(D3D11State.Batch.SubKind, c.SubKind) << c.What;
        EXPECT_EQ(D3D11State.Batch.Suppressed, c.Suppressed) << c.What;
        EXPECT_EQ(D3D11State.AlphaTestOn, c.AlphaOn) << c.What;
        EXPECT_EQ(D3D11State.AlphaTestFunc, c.AlphaFunc) << c.What;
        EXPECT_EQ(D3D11State.AlphaTestRef, c.AlphaRef) << c.What;
        EXPECT_EQ(D3D11State.Draw.ShaderReselect, 0) << c.What;
    }
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
    Graphics_D3D11_StateCache_SetDrawBlend(0, none, 0, 0);
    Graphics_D3D11_StateCache_ApplyDrawMode();
}

// A draw without alpha test and with a zero colour offset takes the untested
// shader of its class; an offset or a test brings the tested one back, and
// the pixels follow the offset either way.
TEST_F(D3D11Device, UntestedShaderServesDrawsWithoutTestOrOffset)
{
    const int kind = D3D11_BLEND_TABLE[0].Kind;
    const D3D11_BUILTIN_SHADERS& s = D3D11BuiltinShaders;
    ASSERT_NE(s.UntestedNoTexturePS[kind], nullptr);
    const struct {
        const char* What;
        int Offset, TestMode;
        ID3D11PixelShader* Shader;
        int Red;
    } cases[] = {
        {"plain box", 0, -1, s.UntestedNoTexturePS[kind], 100},
        {"colour offset", 20, -1, s.NoTexturePS[kind][0], 120},
        {"offset back to 0", 0, -1, s.UntestedNoTexturePS[kind], 100},
        {"alpha test", 0, 7, s.NoTexturePS[kind][1], 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetDrawColorOffset(c.Offset, 0, 0);
        SetAlphaTestMode(c.TestMode, 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(0, 0, 8, 8, 0x646464u, 1), 0);
        int width = 0;
        std::vector<HarvoTest::PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        ASSERT_GT(width, 4);
        EXPECT_EQ(D3D11State.PixelShader, c.Shader);
        EXPECT_EQ(pixels[2 * width + 2].R, c.Red);
        EXPECT_EQ(pixels[2 * width + 2].G, 100);
    }
    SetDrawColorOffset(0, 0, 0);
    SetAlphaTestMode(-1, 0);
}

namespace {

// Texel alphas at the edges of the alpha test "above 0", one per column.
const int EDGE_ALPHAS[8] = {0, 1, 2, 127, 128, 253, 254, 255};
const int EDGE_SIDE = 16;

// A graph of edge alphas by column (two columns each) and colours by row.
int MakeEdgeAlphaGraph()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(EDGE_SIDE, EDGE_SIDE, &image) < 0) return -1;
    for (int y = 0; y < EDGE_SIDE; y++) {
        for (int x = 0; x < EDGE_SIDE; x++) {
            BaseImage_SetPixelRGBA(&image, x, y, 255 - y * 16, y * 16, (x * 16) ^ 0x80, EDGE_ALPHAS[x / 2]);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

// Background stripes, then the graph at (8, 8): through the vertex batch, or
// (asBatch false) as a caller's vertex array, which never takes the twin.
std::vector<HarvoTest::PIXEL> DrawEdgeAlphas(int graph, int param, bool asBatch, int* width)
{
    SetBlendState(DRAW_BLEND_NONE, 255);
    for (int y = 0; y < 32; y += 4) RenderBox(0, y, 32, y + 4, 0x10A0E0u ^ static_cast<unsigned>(y * 0x070305), 1);
    SetBlendState(param < 0 ? DRAW_BLEND_NONE : DRAW_BLEND_ALPHA, param < 0 ? 255 : param);
    if (asBatch) {
        RenderGraph(8, 8, graph, 1);
    } else {
        const COLOR_BGRA8 c = {255, 255, 255, 255};
        const float l = 8, t = 8, r = 8 + EDGE_SIDE, b = 8 + EDGE_SIDE;
        const VERTEX_2D_COLOR_UV v[6] = {{l, t, 0, 1, c, 0, 0}, {r, t, 0, 1, c, 1, 0}, {l, b, 0, 1, c, 0, 1},
                                         {l, b, 0, 1, c, 0, 1}, {r, t, 0, 1, c, 1, 0}, {r, b, 0, 1, c, 1, 1}};
        RenderTriangleList2D(v, 2, graph, 1);
    }
    return HarvoTest::ReadDrawTarget(width);
}

} // namespace

// The default alpha test "above 0" can be dropped where the shader's alpha is
// 0 or at least one step: point-sampled 8-bit texels under vertex alpha 255,
// with a blend that keeps the target at alpha 0. Each case draws the same
// graph through the batch and as a vertex array (the tested shader) and the
// pixels must agree exactly; the batch takes the twin only where it may.
TEST_F(D3D11Device, ExactAlphaTwinDrawsTheTestedShadersPixels)
{
    const int graph = MakeEdgeAlphaGraph();
    ASSERT_GT(graph, 0);
    const struct {
        const char* What;
        int Param, Sampling, Depth, Twin;
    } cases[] = {
        {"alpha blend at 255", 255, 0, 0, 1},
        {"texture alpha without blend mode", -1, 0, 0, 1},
        {"alpha blend at 254", 254, 0, 0, 0},
        {"alpha blend at 128", 128, 0, 0, 0},
        {"alpha blend at 1", 1, 0, 0, 0},
        {"bilinear sampling", 255, 1, 0, 0},
        {"depth writes", 255, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetDrawSamplingMode(c.Sampling);
        EnableDepthTest(c.Depth);
        EnableDepthWrite(c.Depth);
        int width = 0;
        ClearDrawTarget(nullptr);
        std::vector<HarvoTest::PIXEL> batch = DrawEdgeAlphas(graph, c.Param, true, &width);
        ASSERT_NE(D3D11State.ExactAlphaPixelShader, nullptr);
        EXPECT_EQ(D3D11State.PixelShader == D3D11State.ExactAlphaPixelShader, c.Twin != 0);
        ClearDrawTarget(nullptr);
        std::vector<HarvoTest::PIXEL> array = DrawEdgeAlphas(graph, c.Param, false, &width);
        EXPECT_EQ(D3D11State.PixelShader, D3D11State.DrawModePixelShader);
        ASSERT_GT(width, 32);
        int differ = 0;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                const HarvoTest::PIXEL& a = batch[y * width + x];
                const HarvoTest::PIXEL& b = array[y * width + x];
                if (a.R != b.R || a.G != b.G || a.B != b.B || a.A != b.A) differ++;
            }
        }
        EXPECT_EQ(differ, 0);
        // The background under texel alpha 0 stays; under alpha 255 the texel (255, 0, 112) replaces it.
        const HarvoTest::PIXEL& under = batch[8 * width + 8];
        const HarvoTest::PIXEL& beside = batch[8 * width + 7];
        EXPECT_TRUE(under.R == beside.R && under.G == beside.G && under.B == beside.B);
        if (c.Param == 255 || c.Param == -1) {
            bool bgra = D3D11State.TargetDescs[0].Format == DXGI_FORMAT_B8G8R8A8_UNORM;
            const HarvoTest::PIXEL& top = batch[8 * width + 8 + 15];
            EXPECT_EQ(bgra ? top.B : top.R, 255);
            EXPECT_EQ(top.G, 0);
            EXPECT_EQ(bgra ? top.R : top.B, 112);
        }
    }
    SetDrawSamplingMode(0);
    EnableDepthTest(0);
    EnableDepthWrite(0);
    SetBlendState(DRAW_BLEND_NONE, 255);
    DisposeGraph(graph);
}

// A blend texture given without a size keeps the last size's reciprocals: the blend coordinates stay finite.
TEST_F(D3D11Device, ABlendTextureWithoutASizeKeepsFiniteBlendSteps)
{
    const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    ASSERT_NE(main.BackBufferSRV, nullptr);
    ASSERT_EQ(Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0), 0);
    struct CASE {
        int Width, Height;
        float InvWidth, InvHeight;
    };
    for (const CASE& c : {CASE{64, 32, 1.0f / 64, 1.0f / 32}, CASE{0, 0, 1.0f / 64, 1.0f / 32}}) {
        ASSERT_EQ(Graphics_D3D11_StateCache_SetBlendTexture(main.BackBuffer, main.BackBufferSRV, c.Width, c.Height), 0);
        EXPECT_FLOAT_EQ(D3D11State.Draw.BlendTextureInvWidth, c.InvWidth) << c.Width;
        EXPECT_FLOAT_EQ(D3D11State.Draw.BlendTextureInvHeight, c.InvHeight) << c.Height;
        ASSERT_EQ(Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0), 0);
    }
}

// In texture-coordinate mode 1 each whole six-vertex quad of the caller's array takes the corner
// coordinates of the graph's first tile, whichever tile is drawn, mirrored as asked; vertices past the
// last whole quad keep theirs.
TEST_F(D3D11Device, QuadCoordinateModeWritesTheTileCornersIntoTheCallersQuads)
{
    // A part of a graph cut into two textures: its first tile ends where its second begins.
    SetMaxTextureSize(64);
    int whole = HarvoTest::MakeSolidGraph(70, 8, 255, 0, 0);
    SetMaxTextureSize(0);
    ASSERT_GT(whole, 0);
    int graph = CreateSubGraph(56, 0, 12, 8, whole);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->DrawInfoCount, 2);
    const GRAPH_DRAW_VERTEX* c = record->DrawInfo[0].Vertex;
    ASSERT_NE(c[0].u, record->DrawInfo[1].Vertex[0].u);
    struct CASE {
        int ReverseX, ReverseY;
    };
    for (const CASE& k : {CASE{0, 0}, CASE{1, 0}, CASE{0, 1}}) {
        VERTEX2D vertices[7] = {};
        for (VERTEX2D& v : vertices) v.U = v.V = -5.0f;
        ASSERT_EQ(Graphics_D3D11_DrawVertexArray2D(vertices, 7, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, record, 0, 1, 0,
                                                   k.ReverseX, k.ReverseY, 1, 0),
                  0);
        const float left = k.ReverseX ? c[3].u : c[0].u, right = k.ReverseX ? c[0].u : c[3].u;
        const float top = k.ReverseY ? c[3].v : c[0].v, bottom = k.ReverseY ? c[0].v : c[3].v;
        const float u[6] = {left, right, left, right, left, right}, v[6] = {top, top, bottom, bottom, bottom, top};
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(vertices[i].U, u[i]) << "vertex " << i << " reverse " << k.ReverseX << k.ReverseY;
            EXPECT_EQ(vertices[i].V, v[i]) << "vertex " << i << " reverse " << k.ReverseX << k.ReverseY;
        }
        EXPECT_EQ(vertices[6].U, -5.0f);
        EXPECT_EQ(vertices[6].V, -5.0f);
    }
    Graphics_Platform_FlushVertexBatch(0);
    DisposeGraph(graph);
    DisposeGraph(whole);
}

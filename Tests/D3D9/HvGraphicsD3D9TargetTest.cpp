// Draw targets on Direct3D 9: which depth buffer a draw target draws with (a
// depth graph that covers it, the graph's own, the main one, or none for a
// graph larger than the main one), the depth images copied between graphs,
// screen and graph rectangles copied into graphs on the device and through a
// lock, and multisampled render-target graphs resolved into their textures.
// Depth is seen through boxes drawn behind boxes drawn before.
#include "HvD3D9TestSupport.h"
#include "HvTestEntries.h"
#include "HvGraphicsGraph.h"
#include "HvTestGraphs.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

const int LESS = 2;
const unsigned RED = 0xFFC00000u, GREEN = 0xFF00C000u, BLUE = 0xFF0000C0u;

class D3D9Targets : public HarvoTest::D3D9Device {
protected:
    void SetUp() override
    {
        HarvoTest::D3D9Device::SetUp();
        SavedDepth = GraphicsDrawState.Draw2DDepth;
        SetDepthCompareFunc(LESS);
        // Render-target graphs come without depth buffers here unless a case gives them one.
        SetRenderTargetDepthBuffer(0);
    }

    void TearDown() override
    {
        SetRenderTargetDepthBuffer(1);
        EnableDepthTest(0);
        EnableDepthWrite(0);
        SetDraw2DDepth(SavedDepth);
        HarvoTest::D3D9Device::TearDown();
    }

    // A filled box at a depth, tested and written.
    static void DepthBox(int x1, int y1, int x2, int y2, float z, unsigned colour)
    {
        EnableDepthTest(1);
        EnableDepthWrite(1);
        SetDraw2DDepth(z);
        RenderBox(x1, y1, x2, y2, colour, 1);
        Graphics_Platform_FlushVertexBatch(0);
    }

    static void ClearAll()
    {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
    }

    // The graph drawn into: a near green box over its left half, then a far blue one over all of it;
    // its pixels (width 0 when they cannot be read).
    static std::vector<PIXEL> NearThenFar(int graph, int* width)
    {
        int w = 0, h = 0;
        QueryGraphSize(graph, &w, &h);
        *width = 0;
        if (SetDrawTargetScreen(graph) != 0) return {};
        ClearAll();
        DepthBox(0, 0, w / 2, h, 0.2f, GREEN);
        DepthBox(0, 0, w, h, 0.8f, BLUE);
        SetDrawTargetScreen(-2);
        return HarvoTest::ReadD3D9Graph(graph, width);
    }


    // A 32 x 32 four-sample render-target graph drawn into through its multisampled surface; 0 when the
    // device draws no four-sample targets.
    static int FourSampleGraph()
    {
        DWORD levels = 0;
        if (Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                                 &levels) != S_OK) {
            return 0;
        }
        const int graph = HarvoTest::MakeRenderTarget(32, 32, 4);
        const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(Graphics_GetGraphRecord(graph, 0));
        EXPECT_TRUE(t != nullptr && t->MultiSample != nullptr);
        return graph;
    }

    float SavedDepth = 0.0f;
};

// Left half drawn near into the target with the depth buffer it has; the screen's clear then clears
// the main depth buffer only; a far box over the whole target shows, by what it leaves, whose depth
// the target drew with when it came back.
TEST_F(D3D9Targets, ADepthGraphServesTheDrawTargetsItCovers)
{
    const int target = HarvoTest::MakeRenderTarget(64, 32);
    const int depth = HarvoTest::MakeRenderTarget(128, 64);
    const int small = HarvoTest::MakeRenderTarget(32, 32);
    ASSERT_GT(target, 0);
    ASSERT_GT(depth, 0);
    ASSERT_EQ(SetGraphDepthBuffer(depth, 1, 16), 0);
    ASSERT_EQ(SetGraphDepthBuffer(small, 1, 24), 0);
    // Its texture is as wide as the target's: the graph's own size decides.
    const GRAPHICS_CAPABILITIES savedCaps = GraphicsState.Caps;
    GraphicsState.Caps.TexturePow2Required = 1;
    GraphicsState.Caps.TextureNonPow2Conditional = 0;
    const int narrow = HarvoTest::MakeRenderTarget(60, 32);
    GraphicsState.Caps = savedCaps;
    ASSERT_GT(narrow, 0);
    ASSERT_EQ(Graphics_GetGraphRecord(narrow, 0)->SharedImage->Tiles[0].TextureWidth, 64);
    ASSERT_EQ(SetGraphDepthBuffer(narrow, 1, 16), 0);
    struct CASE {
        const char* Name;
        int DepthGraph;
        bool LeftKept;
    };
    const CASE cases[] = {
        {"depth graph that covers the target", depth, true},
        {"main depth buffer, cleared with the screen", -1, false},
        {"depth graph smaller than the target", small, false},
        {"depth graph narrower than the target, its texture as wide", narrow, false},
    };
    for (const CASE& c : cases) {
        ASSERT_EQ(SetDrawTargetDepthBuffer(c.DepthGraph), 0) << c.Name;
        ASSERT_EQ(SetDrawTargetScreen(target), 0);
        ClearAll();
        DepthBox(0, 0, 32, 32, 0.2f, GREEN);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ClearAll();
        ASSERT_EQ(SetDrawTargetScreen(target), 0);
        DepthBox(0, 0, 64, 32, 0.8f, RED);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(target, &width);
        ASSERT_EQ(width, 64) << c.Name;
        EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 16, 16), c.LeftKept ? GREEN : RED)) << c.Name;
        EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 48, 16), RED)) << c.Name;
    }
    // The screen, larger than the depth graph, keeps drawing with the main depth buffer.
    ASSERT_EQ(SetDrawTargetDepthBuffer(depth), 0);
    ClearAll();
    DepthBox(0, 0, 32, 32, 0.2f, GREEN);
    DepthBox(0, 0, 64, 32, 0.8f, RED);
    int width = 0;
    std::vector<PIXEL> screen = HarvoTest::ReadD3D9DrawTarget(&width);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(screen, width, 16, 16), GREEN)) << "main depth buffer on the screen";
    ASSERT_EQ(SetDrawTargetDepthBuffer(-1), 0);
}

// Drawing on the screen with a depth graph that covers it leaves a near box in that graph's depth; after
// shader target 0 is given up (a mip level keeps the call off the plain target switch) the screen still
// draws with that depth, so a far box stays behind the near one.
TEST_F(D3D9Targets, TheScreenBackFromShaderTargetZeroKeepsTheDepthGraphThatCoversIt)
{
    const int depth = HarvoTest::MakeRenderTarget(GraphicsDrawState.DrawTargetWidth, GraphicsDrawState.DrawTargetHeight);
    ASSERT_GT(depth, 0);
    ASSERT_EQ(SetGraphDepthBuffer(depth, 1, 16), 0);
    ASSERT_EQ(SetDrawTargetDepthBuffer(depth), 0);
    ClearAll();
    DepthBox(0, 0, 32, 32, 0.2f, GREEN);
    ASSERT_EQ(BindShaderRenderTarget(0, -1, 0, 1), 0);
    DepthBox(0, 0, 64, 32, 0.8f, RED);
    int width = 0;
    std::vector<PIXEL> screen = HarvoTest::ReadD3D9DrawTarget(&width);
    ASSERT_GT(width, 64);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(screen, width, 16, 16), GREEN));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(screen, width, 48, 16), RED));
    ASSERT_EQ(SetDrawTargetDepthBuffer(-1), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
}

TEST_F(D3D9Targets, OnlyRenderTargetsWithTheirOwnDepthAreDepthGraphs)
{
    const int plain = HarvoTest::MakeSolidGraph(16, 16, 1, 2, 3);
    const int without = HarvoTest::MakeRenderTarget(16, 16);
    const int with = HarvoTest::MakeRenderTarget(16, 16);
    ASSERT_EQ(SetGraphDepthBuffer(with, 1, 32), 0);
    EXPECT_EQ(SetGraphDepthBuffer(plain, 1, 16), -1);
    EXPECT_EQ(SetDrawTargetDepthBuffer(plain), -1);
    EXPECT_EQ(SetDrawTargetDepthBuffer(without), -1);
    EXPECT_EQ(SetDrawTargetDepthBuffer(with), 0);
    EXPECT_EQ(GraphicsDrawState.DepthBufferGraph, with);
    // Its depth switched off, the graph is refused again.
    ASSERT_EQ(SetDrawTargetDepthBuffer(-1), 0);
    ASSERT_EQ(SetGraphDepthBuffer(with, 0, -1), 0);
    EXPECT_EQ(SetDrawTargetDepthBuffer(with), -1);
}

// The main depth buffer is the screen's size rounded up to powers of two (1024 x 512 here): a wider
// graph without a depth buffer of its own draws with none, so a far box covers a near one.
TEST_F(D3D9Targets, AGraphWiderThanTheMainDepthBufferDrawsWithoutDepth)
{
    const int wide = HarvoTest::MakeRenderTarget(2048, 16);
    ASSERT_GT(wide, 0);
    ASSERT_EQ(SetDrawTargetScreen(wide), 0);
    IDirect3DSurface9* bound = nullptr;
    ASSERT_NE(Direct3DDevice9_GetDepthStencilSurface(&bound), S_OK);
    int width = 0;
    std::vector<PIXEL> pixels = NearThenFar(wide, &width);
    ASSERT_EQ(width, 2048);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 8, 8), BLUE));
    // Given a depth buffer of its own it keeps the near box.
    ASSERT_EQ(SetGraphDepthBuffer(wide, 1, 16), 0);
    pixels = NearThenFar(wide, &width);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 8, 8), GREEN));
}

// A near box in one graph's depth, copied into another's, hides a far box drawn there.
TEST_F(D3D9Targets, DepthImagesCopyBetweenGraphsOfOneSize)
{
    const int from = HarvoTest::MakeRenderTarget(64, 32), to = HarvoTest::MakeRenderTarget(64, 32);
    const int other = HarvoTest::MakeRenderTarget(32, 32), none = HarvoTest::MakeRenderTarget(64, 32);
    for (int graph : {from, to, other}) ASSERT_EQ(SetGraphDepthBuffer(graph, 1, 16), 0);
    ASSERT_EQ(SetDrawTargetScreen(from), 0);
    ClearAll();
    DepthBox(0, 0, 32, 32, 0.2f, GREEN);
    ASSERT_EQ(SetDrawTargetScreen(to), 0);
    ClearAll();
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(CopyGraphDepthBuffer(to, other), -1) << "sizes differ";
    EXPECT_EQ(CopyGraphDepthBuffer(to, none), -1) << "no depth buffer";
    EXPECT_EQ(CopyGraphDepthBuffer(none, from), -1) << "no depth buffer";
    ASSERT_EQ(CopyGraphDepthBuffer(to, from), 0);
    ASSERT_EQ(SetDrawTargetScreen(to), 0);
    DepthBox(0, 0, 64, 32, 0.8f, RED);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(to, &width);
    ASSERT_EQ(width, 64);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 16, 16), 0xFF000000u)) << "hidden behind the copied depth";
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 48, 16), RED));
}

// Four boxes of different colours on the screen; a rectangle across them copied into a graph at an
// offset, into render-target graphs on the device and into a plain graph through a lock.
TEST_F(D3D9Targets, ScreenAndGraphRectanglesCopyIntoGraphs)
{
    const unsigned colours[4] = {RED, GREEN, BLUE, 0xFFC0C000u};
    ClearAll();
    for (int k = 0; k < 4; k++) RenderBox(20 * k, 0, 20 * k + 20, 20, colours[k], 1);
    const int target = HarvoTest::MakeRenderTarget(40, 20);
    const int plain = HarvoTest::MakeSolidGraph(40, 20, 0, 0, 0);
    const int copy = HarvoTest::MakeRenderTarget(40, 20);
    ASSERT_GT(plain, 0);
    for (int destination : {target, plain}) {
        // Screen pixels 10-49 of row 0-19: half box 0, box 1, half box 2.
        ASSERT_EQ(CaptureDrawTargetToGraph(10, 0, 50, 20, destination), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(destination, &width);
        ASSERT_EQ(width, 40);
        for (int x = 0; x < 40; x++) {
            ASSERT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, x, 10), colours[(x + 10) / 20])) << destination << " x " << x;
        }
    }
    // Graph to graph: columns 10-29 of the render target to column 5 of another.
    FillGraph(copy, 0, 0, 0, 255);
    ASSERT_EQ(CopyGraphRectToGraph(target, 10, 0, 30, 20, 5, 0, copy), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(copy, &width);
    for (int x = 0; x < 40; x++) {
        const unsigned wanted = x >= 5 && x < 25 ? colours[(x - 5 + 10 + 10) / 20] : 0xFF000000u;
        EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, x, 10), wanted)) << "x " << x;
    }
    // Parts of larger graphs copy from and into their own places in the textures: columns 0-9 of the part
    // at column 10 of the render target to column 0 of the part at column 20 of the other.
    const int from = CreateSubGraph(10, 0, 20, 20, target), to = CreateSubGraph(20, 0, 20, 20, copy);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    FillGraph(copy, 0, 0, 0, 255);
    ASSERT_EQ(CopyGraphRectToGraph(from, 0, 0, 10, 20, 0, 0, to), 0);
    pixels = HarvoTest::ReadD3D9Graph(copy, &width);
    for (int x = 0; x < 40; x++) {
        const unsigned wanted = x >= 20 && x < 30 ? colours[(x - 20 + 10 + 10) / 20] : 0xFF000000u;
        EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, x, 10), wanted)) << "part, x " << x;
    }
}

// Drawn into through its multisampled surface, a graph shows the picture in its texture once drawing
// goes elsewhere; it has a depth buffer of its own, since the screen is not multisampled.
TEST_F(D3D9Targets, AMultisampledGraphIsResolvedWhenDrawingLeavesIt)
{
    const int graph = FourSampleGraph();
    if (graph == 0) GTEST_SKIP() << "the device draws no four-sample targets";
    ASSERT_GT(graph, 0);
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(Graphics_GetGraphRecord(graph, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->MultiSample, nullptr);
    ASSERT_NE(t->Depth, nullptr);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    EXPECT_EQ(D3D9State.Targets[0], t->MultiSample);
    int width = 0;
    std::vector<PIXEL> pixels = NearThenFar(graph, &width);
    ASSERT_EQ(width, 32);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 8, 16), GREEN));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 24, 16), BLUE));
}

// The main Z buffer's size and format as the device holds it.
D3DSURFACE_DESC MainZBuffer()
{
    D3DSURFACE_DESC desc = {};
    if (D3D9Backend.ZBuffer != nullptr) Direct3DSurface9_GetDesc(D3D9Backend.ZBuffer, &desc);
    return desc;
}

// The depth buffer the device draws with (no reference kept).
IDirect3DSurface9* BoundDepth()
{
    IDirect3DSurface9* bound = nullptr;
    if (Direct3DDevice9_GetDepthStencilSurface(&bound) != S_OK) return nullptr;
    Direct3D9Object_Release(bound);
    return bound;
}

// A setting made as before the first start-up, when both back-ends keep it; and the defaults afterwards.
template <typename SETTING>
int BeforeStartUp(SETTING setting)
{
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
    return setting();
}

// The next start-up makes the Z buffer as for an application that set nothing.
void ForgetZBufferSettings()
{
    D3D9Backend.ZBufferSizeSet = 0;
    D3D9Backend.ZBufferDepthSet = 0;
}

// Given before start-up, a size is rounded up to powers of two and a depth picks its format; the core's
// half-settings (-1 for what is not set) leave the other half alone.
TEST(D3D9ZBufferSettings, SizeAndDepthGivenBeforeStartUpShapeTheMainZBuffer)
{
    HarvoTest::StartOnD3D9(0);
    ASSERT_EQ(BeforeStartUp([] { return SetDepthBufferSize(800, 600); }), 0);
    ASSERT_EQ(BeforeStartUp([] { return SetDepthBufferBitDepth(24); }), 0);
    ASSERT_EQ(StartLibrary(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
    D3DSURFACE_DESC z = MainZBuffer();
    EXPECT_EQ(z.Width, 1024u);
    EXPECT_EQ(z.Height, 1024u);
    EXPECT_EQ(z.Format, Graphics_D3D9_DepthFormat(1));
    EXPECT_NE(z.Format, D3DFMT_D16);
    EXPECT_EQ(BoundDepth(), D3D9Backend.ZBuffer);
    EXPECT_EQ(EndLibrary(), 0);
    BeforeStartUp([] { return SetDepthBufferBitDepth(16); });
    ForgetZBufferSettings();
    HarvoTest::RestoreD3D11Choice();
}

// After start-up each setting makes the Z buffer anew, without a word in the log: the new one is bound
// where the old one was, a refused depth keeps it, and a draw target with its own depth keeps that one bound.
TEST_F(D3D9Targets, DepthBufferSettingsRemakeTheMainZBufferWhereItWasBound)
{
    struct CASE {
        int Width, Height, Depth, Result;
        UINT WantedWidth, WantedHeight;
        int SizeIndex;
    };
    const CASE cases[] = {
        {1, 1, -1, 0, 1, 1, 0},
        {300, 20, -1, 0, 512, 32, 0},
        {-1, -1, 32, 0, 512, 32, 2},
        {0, 64, 24, 0, 512, 32, 1},
        {64, 64, 20, -1, 512, 32, 1},
    };
    for (const CASE& c : cases) {
        IDirect3DSurface9* before = D3D9Backend.ZBuffer;
        int result = 0;
        const std::wstring log = HarvoTest::CaptureLog([&] {
            result = c.Width == -1 ? SetDepthBufferBitDepth(c.Depth)
                     : c.Depth == -1 ? SetDepthBufferSize(c.Width, c.Height)
                                     : Graphics_SetDepthBufferFormat(c.Width, c.Height, c.Depth);
        });
        EXPECT_EQ(result, c.Result) << c.Width << " x " << c.Height << " at " << c.Depth;
        // Only the device set-up reports the Z buffer's making; a remade one that succeeds says nothing.
        EXPECT_EQ(log.find(L"Ｚバッファ"), std::wstring::npos) << c.Width << " x " << c.Height << " at " << c.Depth;
        if (c.Result < 0) {
            EXPECT_EQ(D3D9Backend.ZBuffer, before) << "a refused depth keeps the Z buffer";
        }
        D3DSURFACE_DESC z = MainZBuffer();
        EXPECT_EQ(z.Width, c.WantedWidth) << c.Width << " x " << c.Height << " at " << c.Depth;
        EXPECT_EQ(z.Height, c.WantedHeight) << c.Width << " x " << c.Height << " at " << c.Depth;
        EXPECT_EQ(z.Format, Graphics_D3D9_DepthFormat(c.SizeIndex)) << c.Width << " x " << c.Height << " at " << c.Depth;
        EXPECT_EQ(BoundDepth(), D3D9Backend.ZBuffer);
    }
    // Made anew while a graph with its own depth is the draw target: that one stays bound.
    const int graph = HarvoTest::MakeRenderTarget(64, 64);
    ASSERT_EQ(SetGraphDepthBuffer(graph, 1, 16), 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    IDirect3DSurface9* own = BoundDepth();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, D3D9Backend.ZBuffer);
    ASSERT_EQ(SetDepthBufferSize(640, 480), 0);
    EXPECT_EQ(BoundDepth(), own);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(BoundDepth(), D3D9Backend.ZBuffer);
    // The new one tests depth on the screen as the old one did.
    ClearAll();
    DepthBox(0, 0, 16, 16, 0.2f, GREEN);
    DepthBox(0, 0, 32, 16, 0.8f, BLUE);
    int width = 0;
    std::vector<PIXEL> screen = HarvoTest::ReadD3D9DrawTarget(&width);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(screen, width, 8, 8), GREEN));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(screen, width, 24, 8), BLUE));
    ForgetZBufferSettings();
}

// A render-target graph made while a texture format is named by number gets a texture of that format,
// where the device draws into it; a half-float target keeps a sum of two additive boxes above 1.
TEST_F(D3D9Targets, AnExplicitFormatMakesTheRenderTargetsTexture)
{
    struct CASE {
        int Number;
        D3DFORMAT Format;
    };
    const CASE cases[] = {{2, D3DFMT_A8R8G8B8},      {3, D3DFMT_X8R8G8B8}, {4, D3DFMT_R5G6B5},
                          {16, D3DFMT_A16B16G16R16}, {19, D3DFMT_A16B16G16R16F}, {20, D3DFMT_R32F},
                          {22, D3DFMT_A32B32G32R32F}};
    int made = 0;
    for (const CASE& c : cases) {
        if (Direct3D9_CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3D9Backend.DisplayFormat, D3DUSAGE_RENDERTARGET,
                                        D3DRTYPE_TEXTURE, c.Format) != S_OK) {
            continue;
        }
        ASSERT_EQ(SetRenderTargetSurfaceFormat(c.Number), 0);
        const int graph = HarvoTest::MakeRenderTarget(16, 16);
        ASSERT_EQ(SetRenderTargetSurfaceFormat(0), 0);
        ASSERT_GT(graph, 0) << "format " << c.Number;
        const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(Graphics_GetGraphRecord(graph, 0));
        ASSERT_NE(t, nullptr);
        D3DSURFACE_DESC desc = {};
        ASSERT_EQ(t->Texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Format, c.Format) << "format " << c.Number;
        made++;
        if (c.Number != 19) continue;
        ASSERT_EQ(SetDrawTargetScreen(graph), 0);
        ClearAll();
        SetBlendState(2, 255);
        RenderBox(0, 0, 16, 16, MakeColorCode(200, 100, 0), 1);
        RenderBox(0, 0, 16, 16, MakeColorCode(200, 100, 0), 1);
        SetBlendState(0, 255);
        const FLOAT_COLOR sum = GetScreenPixelColorF(8, 8);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        EXPECT_NEAR(sum.r, 400 / 255.0f, 0.01f);
        EXPECT_NEAR(sum.g, 200 / 255.0f, 0.01f);
    }
    EXPECT_GE(made, 3);
}

// Drawing into a multisampled graph goes to its multisampled surface, which is resolved into the texture
// when drawing leaves it: what a fill or an image upload writes reaches that surface too, so a box drawn
// afterwards is added to the picture instead of replacing it.
TEST_F(D3D9Targets, FillsAndUploadsOfAMultisampledGraphOutliveItsResolve)
{
    const int graph = FourSampleGraph();
    if (graph == 0) GTEST_SKIP() << "the device draws no four-sample targets";
    ASSERT_GT(graph, 0);
    auto boxInside = [graph] {
        EXPECT_EQ(SetDrawTargetScreen(graph), 0);
        RenderBox(0, 0, 8, 8, GREEN, 1);
        EXPECT_EQ(SetDrawTargetScreen(-2), 0);
        int width = 0;
        return HarvoTest::ReadD3D9Graph(graph, &width);
    };
    ASSERT_EQ(FillGraph(graph, 0, 0, 192, 255), 0);
    std::vector<PIXEL> pixels = boxInside();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, 32, 4, 4), GREEN));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, 32, 20, 20), BLUE)) << "the fill";
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(32, 32, &image), 0);
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) BaseImage_SetPixelRGBA(&image, x, y, 8 * x, 8 * y, 100, 255);
    }
    ASSERT_EQ(RefillGraphFromBaseImages(&image, nullptr, graph, 0), 0);
    BaseImage_Free(&image);
    pixels = boxInside();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, 32, 4, 4), GREEN));
    EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, 32, 20, 24), 160, 192, 100, 0)) << "the upload";
    // So does a rectangle copied in from another graph on the device.
    const int red = HarvoTest::MakeRenderTarget(32, 32);
    ASSERT_EQ(FillGraph(red, 192, 0, 0, 255), 0);
    ASSERT_EQ(CopyGraphRectToGraph(red, 0, 0, 16, 16, 16, 16, graph), 0);
    pixels = boxInside();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, 32, 4, 4), GREEN));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, 32, 24, 24), RED)) << "the copy";
}

} // namespace

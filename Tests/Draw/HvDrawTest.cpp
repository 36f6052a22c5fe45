// The public box and clear functions end to end on the running back-end: the pixels a
// box covers, either corner order, outline against fill, and the clear colour; also the
// device queries that go with shader drawing (multisample quality, bindable targets).
#include "HvDrawTestSupport.h"
#include "HvTestGraphs.h"
#include "HvBaseImage.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvFile.h"
#include "HvGraphicsGraph.h"
#include "HvMemImg.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "../../Source/Library/Public/HarvoGraphicsPlatform.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "../../Source/Library/Public/HarvoShapes.h"

#include <atomic>
#include <cmath>

#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace Harvo;
using HarvoTest::DrawDevice;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;

TEST(ClearColour, EachGivenPointerReceivesItsComponent)
{
    SetClearColor(17, 34, 51, 68);
    int blue = -1;
    EXPECT_EQ(GetClearColor(nullptr, nullptr, &blue, nullptr), 0);
    EXPECT_EQ(blue, 51);
    int r = 0, g = 0, b = 0, a = 0;
    GetClearColor(&r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 17 + 34 + 51 + 68);
    SetClearColor(0, 0, 0, 0);
}

TEST_F(DrawDevice, ClearFillsTheWholeTargetWithTheClearColour)
{
    SetClearColor(17, 17, 17, 0);
    const RECT partial = {-1, 0, 10, 10};
    const RECT* rects[] = {nullptr, &partial};
    for (const RECT* rect : rects) {
        RenderBox(0, 0, 64, 64, 0xFFFFFFFF, 1);
        EXPECT_EQ(ClearDrawTarget(rect), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        for (size_t i : {size_t{0}, static_cast<size_t>(32 * width + 32), pixels.size() - 1}) {
            EXPECT_EQ(pixels[i].R, 17);
            EXPECT_EQ(pixels[i].G, 17);
            EXPECT_EQ(pixels[i].B, 17);
            if (HarvoTest::DrawTargetKeepsAlpha()) {
                EXPECT_EQ(pixels[i].A, 0);
            }
        }
    }
    EXPECT_EQ(ClearWholeDrawTarget(), 0);
    EXPECT_EQ(ClearDrawTargetDepth(nullptr), 0);
}


// (10, 10)-(200, 200) covers x and y from 10 to 199, in whichever corner order.
TEST_F(DrawDevice, BoxCoversItsHalfOpenRectangle)
{
    const int corners[][4] = {{10, 10, 200, 200}, {200, 200, 10, 10}, {200, 10, 10, 200}};
    for (const auto& c : corners) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(c[0], c[1], c[2], c[3], MakeColorCode(0, 200, 100), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        auto at = [&](int x, int y) { return pixels[y * width + x]; };
        for (int y : {9, 10, 105, 199, 200}) {
            for (int x : {9, 10, 105, 199, 200}) {
                bool inside = x >= 10 && x < 200 && y >= 10 && y < 200;
                EXPECT_EQ(at(x, y).G, inside ? 200 : 0) << x << ", " << y;
                EXPECT_EQ(at(x, y).B, inside ? 100 : 0) << x << ", " << y;
            }
        }
    }
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderBox(10, 10, 10, 200, 0xFFFFFFFF, 1), 0);
    EXPECT_EQ(ReadDrawTarget()[20 * 640 + 10].R, 0);
}

TEST_F(DrawDevice, OutlineDrawsOnlyTheBorder)
{
    ASSERT_EQ(RenderBox(10, 10, 200, 200, 0xFFFFFFFF, 0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    auto red = [&](int x, int y) { return pixels[y * width + x].R; };
    EXPECT_EQ(red(10, 10), 255);
    EXPECT_EQ(red(199, 199), 255);
    EXPECT_EQ(red(100, 10), 255);
    EXPECT_EQ(red(10, 100), 255);
    EXPECT_EQ(red(11, 11), 0);
    EXPECT_EQ(red(100, 100), 0);
    EXPECT_EQ(red(200, 200), 0);
}


// An outlined box covers each border pixel once, also one pixel wide or high: half-blended white over black
// gives half white on every border pixel and nothing elsewhere; an empty box draws nothing.
TEST_F(DrawDevice, OutlinedBoxesBlendEachBorderPixelOnce)
{
    struct CASE {
        int X1, Y1, X2, Y2;
    };
    const CASE cases[] = {{10, 10, 30, 11}, {10, 10, 11, 30}, {10, 10, 30, 12}, {10, 10, 12, 30},
                          {10, 10, 13, 13}, {30, 30, 10, 10}, {10, 10, 10, 30}, {10, 10, 30, 10}};
    const int half = 128;
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.X1) + "," + std::to_string(c.Y1) + " - " + std::to_string(c.X2) + "," +
                     std::to_string(c.Y2));
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, half), 0);
        ASSERT_EQ(RenderBox(c.X1, c.Y1, c.X2, c.Y2, MakeColorCode(255, 255, 255), 0), 0);
        ASSERT_EQ(SetBlendState(DRAW_BLEND_NONE, 255), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        const int left = std::min(c.X1, c.X2), right = std::max(c.X1, c.X2);
        const int top = std::min(c.Y1, c.Y2), bottom = std::max(c.Y1, c.Y2);
        int wrong = 0;
        for (int y = 5; y < 40; y++) {
            for (int x = 5; x < 40; x++) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                const bool border = inside && (x == left || x == right - 1 || y == top || y == bottom - 1);
                const int red = pixels[static_cast<size_t>(y) * width + x].R;
                if (border ? std::abs(red - half) > 2 : red != 0) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The shader model the running device draws with, times 100: Direct3D 11 at feature level 11_0 has 5.0;
// Direct3D 9 has 3.0 or 2.0 by the versions its capabilities give, and none once its shaders are off.
TEST_F(DrawDevice, TheShaderModelIsTheOneTheDeviceDrawsWith)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        EXPECT_EQ(GetShaderModelLevel(), 500);
        return;
    }
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        EXPECT_EQ(GetShaderModelLevel(), 0) << "the software renderer runs no shaders";
        return;
    }
    D3DCAPS9 caps = {};
    ASSERT_NE(GetD3D9Device(), nullptr);
    ASSERT_EQ(GetD3D9Device()->GetDeviceCaps(&caps), S_OK);
    DWORD vertex = caps.VertexShaderVersion & 0xFFFF, pixel = caps.PixelShaderVersion & 0xFFFF;
    ASSERT_GE(vertex, 0x200u);
    ASSERT_GE(pixel, 0x200u);
    EXPECT_EQ(GetShaderModelLevel(), vertex >= 0x300 && pixel >= 0x300 ? 300 : 200);
    ASSERT_EQ(SetUseShadersOnD3D9(FALSE), 0);
    EXPECT_EQ(GetShaderModelLevel(), 0) << "the fixed-function stages draw";
    ASSERT_EQ(SetUseShadersOnD3D9(TRUE), 0);
    EXPECT_EQ(GetShaderModelLevel(), vertex >= 0x300 && pixel >= 0x300 ? 300 : 200);
}

// A 16 x 16 render-target graph with an alpha channel as the draw screen.
class AlphaTarget : public DrawDevice {
protected:
    int Target = 0;

    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "MakeRenderTargetGraph with alpha returns -1 on the software renderer");
        DrawDevice::SetUp();
        Target = MakeRenderTargetGraph(16, 16, TRUE);
        ASSERT_GT(Target, 0);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        if (!HarvoTest::DrawTargetKeepsAlpha()) GTEST_SKIP() << "the device made the graph without an alpha channel";
    }

    void TearDown() override
    {
        if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) return;
        SetDrawTargetScreen(-2);
        if (Target > 0) DisposeGraph(Target);
        DrawDevice::TearDown();
    }
};

// A box at alpha 128 blended (mode 1) over a target of alpha 64: with the alpha channel blend off the
// target keeps its alpha, with it on the alpha blends as the colour does, 128 x 128 / 255 + 64 x 127 / 255.
TEST_F(AlphaTarget, AlphaChannelBlendOffKeepsTheTargetsAlpha)
{
    const struct {
        int Flag, Alpha;
    } cases[] = {{0, 64}, {1, 96}};
    for (const auto& c : cases) {
        SetClearColor(0, 0, 0, 64);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetAlphaChannelBlend(c.Flag), 0);
        SetBlendState(DRAW_BLEND_ALPHA, 128);
        ASSERT_EQ(RenderBox(0, 0, 16, 16, 0xFFFFFF, 1), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        std::vector<PIXEL> pixels = ReadDrawTarget();
        ASSERT_EQ(pixels.size(), 16u * 16u);
        EXPECT_NEAR(pixels[8 * 16 + 8].R, 128, 1) << "flag " << c.Flag;
        EXPECT_NEAR(pixels[8 * 16 + 8].A, c.Alpha, 1) << "flag " << c.Flag;
    }
    SetAlphaChannelBlend(1);
    SetClearColor(0, 0, 0, 0);
}

// Blend mode 0 writes the draw colour unblended; with the alpha-in-no-blend flag its alpha is the blend
// parameter, so a box at parameter 128 leaves alpha 128 in the target, and without the flag 255.
TEST_F(AlphaTarget, AlphaInNoBlendModeGivesTheDrawColourTheParametersAlpha)
{
    const struct {
        int Flag, Alpha;
    } cases[] = {{1, 128}, {0, 255}, {1, 128}};
    for (const auto& c : cases) {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetAlphaInNoBlendMode(c.Flag), 0);
        SetBlendState(DRAW_BLEND_NONE, 128);
        ASSERT_EQ(RenderBox(0, 0, 16, 16, 0xFFFFFF, 1), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        std::vector<PIXEL> pixels = ReadDrawTarget();
        ASSERT_EQ(pixels.size(), 16u * 16u);
        EXPECT_EQ(pixels[8 * 16 + 8].R, 255) << "flag " << c.Flag;
        EXPECT_NEAR(pixels[8 * 16 + 8].A, c.Alpha, 1) << "flag " << c.Flag;
    }
    SetAlphaInNoBlendMode(0);
}

// In blend mode 0 a graph drawn through an alpha blend graph (kind 2) into a target with an alpha channel
// leaves the target where the blend graph's value is 0 and draws the graph where it is full. The blend graph
// holds its value in every channel: Direct3D 11 reads blue, Direct3D 9 the alpha.
TEST_F(AlphaTarget, AlphaBlendGraphLeavesTheTargetWhereItsValueIsZero)
{
    int graph = HarvoTest::MakeSolidGraph(16, 16, 200, 100, 50, 255);
    BASEIMAGE half = {};
    ASSERT_EQ(BaseImage_CreateARGB8(16, 16, &half), 0);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const int v = x < 8 ? 0 : 255;
            BaseImage_SetPixelRGBA(&half, x, y, v, v, v, v);
        }
    }
    int blend = Graphics_CreateGraphFromBaseImages(&half, nullptr, 1, 0);
    BaseImage_Free(&half);
    ASSERT_GT(graph, 0);
    ASSERT_GT(blend, 0);
    SetClearColor(0, 0, 255, 255);
    ClearDrawTarget(nullptr);
    SetClearColor(0, 0, 0, 0);
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(SetBlendGraphWithKind(blend, 2), 0);
    ASSERT_EQ(RenderGraph(0, 0, graph, FALSE), 0);
    SetBlendGraphWithKind(-1, 0);
    std::vector<PIXEL> pixels = ReadDrawTarget();
    ASSERT_EQ(pixels.size(), 16u * 16u);
    for (int y = 0; y < 16; y += 5) {
        const PIXEL& kept = pixels[y * 16 + 3];
        EXPECT_EQ(kept.R, 0) << "row " << y;
        EXPECT_EQ(kept.G, 0) << "row " << y;
        EXPECT_EQ(kept.B, 255) << "row " << y;
        EXPECT_EQ(kept.A, 255) << "row " << y;
        const PIXEL& drawn = pixels[y * 16 + 12];
        EXPECT_NEAR(drawn.R, 200, 2) << "row " << y;
        EXPECT_NEAR(drawn.G, 100, 2) << "row " << y;
        EXPECT_NEAR(drawn.B, 50, 2) << "row " << y;
    }
    DisposeGraph(blend);
    DisposeGraph(graph);
}

// With the texture's colour ignored a red graph drawn in green bright draws green through its alpha.
TEST_F(DrawDevice, IgnoredTextureColourDrawsTheBrightColour)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer does not read SetIgnoreTextureColor");
    int graph = HarvoTest::MakeSolidGraph(8, 8, 255, 0, 0);
    ASSERT_GT(graph, 0);
    const struct {
        int Ignore, R, G;
    } cases[] = {{1, 0, 255}, {0, 0, 0}, {1, 0, 255}};
    SetDrawBrightColor(0, 255, 0);
    // Direct3D 9 also without its shaders, through the fixed-function stages.
    bool d3d9 = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9;
    for (int shaders = 1; shaders >= (d3d9 ? 0 : 1); shaders--) {
        if (d3d9) {
            ASSERT_EQ(SetUseShadersOnD3D9(shaders), 0);
        }
        for (const auto& c : cases) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(SetIgnoreTextureColor(c.Ignore), 0);
            ASSERT_EQ(RenderGraph(10, 10, graph, TRUE), 0);
            int width = 0;
            std::vector<PIXEL> pixels = ReadDrawTarget(&width);
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(pixels[14 * width + 14].R, c.R) << "ignore " << c.Ignore << ", shaders " << shaders;
            EXPECT_EQ(pixels[14 * width + 14].G, c.G) << "ignore " << c.Ignore << ", shaders " << shaders;
        }
    }
    if (d3d9) SetUseShadersOnD3D9(TRUE);
    SetIgnoreTextureColor(0);
    SetDrawBrightColor(255, 255, 255);
    DisposeGraph(graph);
}

// Blend mode 17 takes the graph's colour as premultiplied by its alpha a: at parameter p over grey 64 it gives
// c x p / 255 + 64 x (1 - a x p / 255) in each channel; the graph's colour is not multiplied by a again.
TEST_F(DrawDevice, PremultipliedAlphaBlendScalesTheGraphAndTheTargetByTheParameter)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws in blend modes 0 to 4, 10 and 11 only");
    const int colour[3] = {200, 100, 50};
    for (int alpha : {255, 128}) {
        int graph = HarvoTest::MakeSolidGraph(8, 8, colour[0], colour[1], colour[2], alpha);
        ASSERT_GT(graph, 0);
        for (int p : {64, 128, 255}) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(RenderBox(0, 0, 40, 40, MakeColorCode(64, 64, 64), 1), 0);
            SetBlendState(DRAW_BLEND_PMA_ALPHA, p);
            ASSERT_EQ(RenderGraph(10, 10, graph, TRUE), 0);
            SetBlendState(DRAW_BLEND_NONE, 255);
            int width = 0;
            std::vector<PIXEL> pixels = ReadDrawTarget(&width);
            ASSERT_FALSE(pixels.empty());
            const PIXEL& got = pixels[14 * width + 14];
            const int channels[3] = {got.R, got.G, got.B};
            for (int i = 0; i < 3; i++) {
                double expected = colour[i] * p / 255.0 + 64 * (1 - alpha / 255.0 * p / 255.0);
                EXPECT_NEAR(channels[i], expected, 3) << "alpha " << alpha << ", parameter " << p << ", channel " << i;
            }
            EXPECT_EQ(pixels[30 * width + 30].R, 64) << "beside the graph";
        }
        DisposeGraph(graph);
    }
}

// A 4-sample render-target graph as draw target with a box drawn into it and not yet resolved.
class MultisampledTarget : public DrawDevice {
protected:
    int Target = 0;

    void SetUp() override
    {
        DrawDevice::SetUp();
        Target = HarvoTest::MakeRenderTarget(32, 32, 4, 32);
        ASSERT_GT(Target, 0);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(4, 4, 20, 20, MakeColorCode(40, 160, 220), 1), 0);
    }

    void TearDown() override
    {
        SetDrawTargetScreen(-2);
        DisposeGraph(Target);
        DrawDevice::TearDown();
    }
};

// A pixel read sees what was just drawn, not the texture it is resolved into when the draw target changes.
TEST_F(MultisampledTarget, PixelReadsSeeWhatWasDrawn)
{
    const FLOAT_COLOR inside = GetScreenPixelColorF(10, 10), outside = GetScreenPixelColorF(26, 26);
    EXPECT_NEAR(inside.r * 255, 40, 1);
    EXPECT_NEAR(inside.g * 255, 160, 1);
    EXPECT_NEAR(inside.b * 255, 220, 1);
    EXPECT_NEAR(outside.g * 255, 0, 1);
}

// So does a lock of the graph while it is still the draw target.
TEST_F(MultisampledTarget, ALockSeesWhatWasDrawn)
{
    int pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    ASSERT_EQ(LockGraphPixels(Target, &pitch, &pixels, &format, 0), 0);
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->PixelByte, 4);
    const uint8_t* row = static_cast<const uint8_t*>(pixels) + 10 * pitch;
    uint32_t inside = 0, outside = 0;
    std::memcpy(&inside, row + 10 * 4, 4);
    std::memcpy(&outside, row + 26 * 4, 4);
    EXPECT_NEAR(static_cast<int>((inside & format->GreenMask) >> format->GreenShift), 160, 1);
    EXPECT_EQ((outside & format->GreenMask) >> format->GreenShift, 0u);
    EXPECT_EQ(UnlockGraphPixels(Target), 0);
}

namespace {

// Ways of writing pixels into a graph outside drawing; each puts (200, 90, 30) at (26, 26).
struct OUTSIDE_WRITE {
    const char* Name;
    std::function<void(int target)> Write;
};

const int WrittenRed = 200, WrittenGreen = 90, WrittenBlue = 30;

std::vector<OUTSIDE_WRITE> OutsideWrites()
{
    return {
        {"a lock",
         [](int target) {
             int pitch = 0;
             void* pixels = nullptr;
             const COLOR_FORMAT_DESC* format = nullptr;
             ASSERT_EQ(LockGraphPixels(target, &pitch, &pixels, &format, 0), 0);
             ASSERT_NE(format, nullptr);
             ASSERT_EQ(format->PixelByte, 4);
             const uint32_t written = (static_cast<uint32_t>(WrittenRed) << format->RedShift & format->RedMask) |
                                      (static_cast<uint32_t>(WrittenGreen) << format->GreenShift & format->GreenMask) |
                                      (static_cast<uint32_t>(WrittenBlue) << format->BlueShift & format->BlueMask) |
                                      format->AlphaMask;
             std::memcpy(static_cast<uint8_t*>(pixels) + 26 * pitch + 26 * 4, &written, 4);
             ASSERT_EQ(UnlockGraphPixels(target), 0);
         }},
        {"a copy from another graph",
         [](int target) {
             const int other = HarvoTest::MakeRenderTarget(8, 8, 0, 32);
             ASSERT_GT(other, 0);
             ASSERT_EQ(FillGraph(other, WrittenRed, WrittenGreen, WrittenBlue, 255), 0);
             ASSERT_EQ(CopyGraphRectToGraph(other, 0, 0, 4, 4, 24, 24, target), 0);
             DisposeGraph(other);
         }},
        {"a new image",
         [](int target) {
             // The fixture's first box, (4, 4)-(20, 20), is in the new image too.
             BASEIMAGE image = {};
             ASSERT_EQ(BaseImage_CreateARGB8(32, 32, &image), 0);
             for (int y = 0; y < 32; y++) {
                 for (int x = 0; x < 32; x++) BaseImage_SetPixelRGBA(&image, x, y, 40, 160, 220, 255);
             }
             BaseImage_SetPixelRGBA(&image, 26, 26, WrittenRed, WrittenGreen, WrittenBlue, 255);
             EXPECT_EQ(ReloadGraphFromBaseImage(&image, target), 0);
             BaseImage_Free(&image);
         }},
    };
}

void ExpectWrittenPixel(const FLOAT_COLOR& written, const char* when)
{
    EXPECT_NEAR(written.r * 255, WrittenRed, 1) << when;
    EXPECT_NEAR(written.g * 255, WrittenGreen, 1) << when;
    EXPECT_NEAR(written.b * 255, WrittenBlue, 1) << when;
}

} // namespace

// Pixels written into the graph outside drawing, through a lock, a copy from another graph or a new image,
// are what drawing into it goes on from: a box drawn afterwards joins them, and neither is lost when drawing
// leaves the graph.
TEST_F(MultisampledTarget, PixelsWrittenOutsideDrawingStayUnderLaterDrawing)
{
    for (const OUTSIDE_WRITE& c : OutsideWrites()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(RenderBox(24, 24, 28, 28, MakeColorCode(0, 0, 0), 1), 0);
        c.Write(Target);
        ASSERT_EQ(RenderBox(0, 24, 4, 28, MakeColorCode(0, 0, 250), 1), 0);
        auto expectPixels = [&](const char* when) {
            const FLOAT_COLOR box = GetScreenPixelColorF(2, 26), first = GetScreenPixelColorF(10, 10);
            ExpectWrittenPixel(GetScreenPixelColorF(26, 26), when);
            EXPECT_NEAR(box.b * 255, 250, 1) << when;
            EXPECT_NEAR(first.g * 255, 160, 1) << when;
        };
        expectPixels("while the graph is drawn into");
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        expectPixels("after drawing left the graph");
    }
}

// Written while another screen is drawn into, they show where the graph is drawn, and stay when drawing goes
// back into the graph.
TEST_F(MultisampledTarget, PixelsWrittenWhileAnotherScreenIsDrawnShowWhereTheGraphIsDrawn)
{
    for (const OUTSIDE_WRITE& c : OutsideWrites()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        ASSERT_EQ(RenderBox(24, 24, 28, 28, MakeColorCode(0, 0, 0), 1), 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        c.Write(Target);
        ASSERT_EQ(RenderGraph(100, 100, Target, 0), 0);
        ExpectWrittenPixel(GetScreenPixelColorF(126, 126), "where the graph was drawn");
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        ASSERT_EQ(RenderBox(0, 0, 2, 2, MakeColorCode(0, 0, 250), 1), 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ASSERT_EQ(SetDrawTargetScreen(Target), 0);
        ExpectWrittenPixel(GetScreenPixelColorF(26, 26), "after drawing into the graph again");
    }
}

// A filled quadrangle or triangle with slanted edges covers the pixels whose centres lie inside it, on every
// back-end alike (a shape moved by half a pixel covers other pixels along its slanted edges). Pixels whose
// centre lies on an edge are left out: the fill rule decides them.
TEST_F(DrawDevice, SlantedQuadranglesCoverThePixelsWhoseCentresAreInside)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        GTEST_SKIP() << "the software renderer walks slanted edges by its own rule";
    }
    struct CASE {
        const char* Name;
        int Corners;
        int X[4], Y[4];
    };
    const CASE cases[] = {{"quadrangle", 4, {20, 71, 63, 13}, {12, 21, 70, 57}},
                          {"triangle", 3, {17, 75, 30, 0}, {9, 33, 72, 0}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        const int* px = c.X;
        const int* py = c.Y;
        ClearDrawTarget(nullptr);
        const unsigned colour = MakeColorCode(0, 200, 100);
        ASSERT_EQ(c.Corners == 4 ? RenderQuadrangle(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], colour, TRUE)
                                 : RenderTriangle(px[0], py[0], px[1], py[1], px[2], py[2], colour, TRUE),
                  0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        int misses = 0, inside = 0;
        for (int y = 0; y < 80; y++) {
            for (int x = 0; x < 80; x++) {
                const double cx = x + 0.5, cy = y + 0.5;
                bool in = true, onEdge = false;
                for (int i = 0; i < c.Corners; i++) {
                    const int k = (i + 1) % c.Corners;
                    const double ex = px[k] - px[i], ey = py[k] - py[i];
                    const double side = (ex * (cy - py[i]) - ey * (cx - px[i])) / std::sqrt(ex * ex + ey * ey);
                    if (std::fabs(side) < 0.05) onEdge = true;
                    if (side < 0.0) in = false;
                }
                if (onEdge) continue;
                inside += in;
                const PIXEL p = pixels[static_cast<size_t>(y) * width + x];
                if ((p.G == 200) == in || misses++ >= 4) continue;
                ADD_FAILURE() << x << ", " << y << (in ? " left out" : " covered");
            }
        }
        EXPECT_GT(inside, 1000);
        EXPECT_EQ(misses, 0);
    }
}

// A half-transparent filled quadrangle blends each pixel it covers once, along the seam of its two halves too.
TEST_F(DrawDevice, HalfTransparentQuadranglesBlendEachPixelOnce)
{
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, 128), 0);
    ASSERT_EQ(RenderQuadrangle(10, 10, 60, 16, 54, 62, 12, 52, MakeColorCode(0, 200, 0), TRUE), 0);
    ASSERT_EQ(SetBlendState(DRAW_BLEND_NONE, 0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    const int once = 200 * 128 / 255;
    int covered = 0, other = 0;
    for (int y = 0; y < 70; y++) {
        for (int x = 0; x < 70; x++) {
            const int g = pixels[static_cast<size_t>(y) * width + x].G;
            if (g == 0) continue;
            covered++;
            if (std::abs(g - once) > 8 && other++ < 4) ADD_FAILURE() << x << ", " << y << ": " << g;
        }
    }
    EXPECT_GT(covered, 1500);
    EXPECT_EQ(other, 0);
}

// A draw area clips 3D drawing and moves none of it: inside the area each pixel is the one the whole
// target gets, outside it nothing is drawn.
TEST_F(DrawDevice, ADrawAreaClipsThreeDDrawingWithoutMovingIt)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) GTEST_SKIP() << "the software renderer draws no 3D";
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(VEC3{0, 0, -10}, VEC3{0, 0, 0});
    auto frame = [](int x1, int y1, int x2, int y2) {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        EXPECT_EQ(SetDrawClipRect(x1, y1, x2, y2), 0);
        EXPECT_EQ(RenderTriangle3D(VEC3{-4, -3, 0}, VEC3{4, -2, 0}, VEC3{-1, 4, 0}, MakeColorCode(0, 255, 0), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        return std::make_pair(pixels, width);
    };
    const int w = GraphicsDrawState.DrawTargetWidth, h = GraphicsDrawState.DrawTargetHeight;
    const auto whole = frame(0, 0, w, h);
    const RECT area = {w / 5, h / 6, w * 3 / 5, h * 2 / 3};
    const auto part = frame(area.left, area.top, area.right, area.bottom);
    SetDrawClipRect(0, 0, w, h);
    ASSERT_EQ(whole.first.size(), part.first.size());
    const int width = whole.second;
    int lit = 0, wrong = 0;
    for (size_t i = 0; i < whole.first.size(); i++) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        const int want = inside ? whole.first[i].G : 0;
        lit += inside && want > 0;
        if (std::abs(part.first[i].G - want) > 1 && wrong++ < 3) ADD_FAILURE() << "pixel " << x << ", " << y;
    }
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(wrong, 0);
}

// A clear of the whole target is no drawing: it reaches past a draw area set smaller, and the draw area
// holds for the drawing after it.
TEST_F(DrawDevice, ClearReachesPastTheDrawArea)
{
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(SetDrawClipRect(20, 20, 40, 40), 0);
    SetClearColor(40, 50, 60, 0);
    EXPECT_EQ(ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(RenderBox(0, 0, 64, 64, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
    EXPECT_EQ(at(5, 5).R, 40) << "outside the draw area";
    EXPECT_EQ(at(100, 100).G, 50);
    EXPECT_EQ(at(30, 30).R, 255) << "the box inside the draw area";
    EXPECT_EQ(at(45, 30).R, 40) << "the box is clipped to the draw area";
    SetDrawClipRect(0, 0, GraphicsDrawState.DrawTargetWidth, GraphicsDrawState.DrawTargetHeight);
    SetClearColor(0, 0, 0, 0);
}

namespace {

// The quality levels the device offers for a count in a format; 0 when it refuses the count.
unsigned DeviceQualityLevels(int format, int count)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        UINT levels = 0;
        if (GetD3D11Device()->CheckMultisampleQualityLevels(static_cast<DXGI_FORMAT>(format), count, &levels) != S_OK) {
            return 0;
        }
        return levels;
    }
    DWORD levels = 0;
    if (Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(format), TRUE,
                                             static_cast<D3DMULTISAMPLE_TYPE>(count), &levels) != S_OK) {
        return 0;
    }
    return levels;
}

// The device format of a 256 x 256 render-target graph without alpha made now.
int ProbeTargetFormat()
{
    int alpha = GetRenderTargetAlpha();
    SetRenderTargetAlpha(0);
    int graph = HarvoTest::MakeRenderTarget(256, 256);
    SetRenderTargetAlpha(alpha);
    if (graph <= 0) return 0;
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    int format = 0;
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        D3D11_TEXTURE2D_DESC desc = {};
        Graphics_D3D11_TileTexture(record->DrawInfo[0].Tile)->Texture->GetDesc(&desc);
        format = desc.Format;
    } else {
        D3DSURFACE_DESC desc = {};
        Graphics_D3D9_TileObjects(record->DrawInfo[0].Tile)->Texture->GetLevelDesc(0, &desc);
        format = desc.Format;
    }
    DisposeGraph(graph);
    return format;
}

} // namespace

// The quality is one less than the fewer levels the device offers for the count, in the format of an
// alpha-less render-target graph and in a 16-bit depth format; -1 where either refuses the count.
TEST_F(DrawDevice, MultisampleQualityIsTheDevicesForATargetGraphAndItsDepth)
{
    const int counts[] = {0, 1, 2, 4, 8, 16, 32};
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        for (int count : counts) EXPECT_EQ(QueryMultiSampleQuality(count), 0) << count;
        return;
    }
    bool d3d11 = HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11;
    int format = ProbeTargetFormat();
    ASSERT_NE(format, 0);
    int depth = d3d11 ? static_cast<int>(DXGI_FORMAT_D16_UNORM) : static_cast<int>(D3DFMT_D16);
    for (int count : counts) {
        int taken = count > 16 ? 16 : count;
        int expected = 0;
        if (d3d11 ? taken > 1 : taken > 0) {
            unsigned color = DeviceQualityLevels(format, taken), stencil = DeviceQualityLevels(depth, taken);
            unsigned fewer = color < stencil ? color : stencil;
            expected = fewer == 0 ? -1 : static_cast<int>(fewer) - 1;
        }
        EXPECT_EQ(QueryMultiSampleQuality(count), expected) << count;
    }
}

// How many targets a shader draw can bind: by the feature level on Direct3D 11, the device's count
// (at most 8) on Direct3D 9, none without a device.
TEST_F(DrawDevice, BindableRenderTargetsAreTheDevicesCount)
{
    int expected = 0;
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        D3D_FEATURE_LEVEL level = GetD3D11Device()->GetFeatureLevel();
        expected = level <= D3D_FEATURE_LEVEL_9_2 ? 1 : level == D3D_FEATURE_LEVEL_9_3 ? 4 : 8;
    } else if (HarvoTest::IsD3D9Backend(HarvoTest::TestBackend)) {
        D3DCAPS9 caps = {};
        ASSERT_EQ(GetD3D9Device()->GetDeviceCaps(&caps), S_OK);
        expected = caps.NumSimultaneousRTs > 8 ? 8 : static_cast<int>(caps.NumSimultaneousRTs);
    }
    EXPECT_EQ(GetBindableRenderTargetCount(), expected);
}

namespace {

std::atomic<int> HeldLoad{0};

// Reads "HVCL" images: waits while the test holds it, then gives 16 x 16 white pixels.
int ReadHeldWhiteImage(DATA_STREAM* stream, BASEIMAGE* out)
{
    char magic[4] = {};
    if (stream->Ops.Read(magic, 1, 4, stream->Stream) != 4 || std::memcmp(magic, "HVCL", 4) != 0) return -1;
    for (int spin = 0; HeldLoad.load() && spin < 5000; spin++) Sleep(1);
    if (BaseImage_CreateWithFormat(16, 16, MemImg_GetColorFormat(1, 0, 0), out) < 0) return -1;
    for (int y = 0; y < 16; y++) std::memset(static_cast<uint8_t*>(out->GraphData) + y * out->Pitch, 0xFF, 16 * 4);
    return 0;
}

} // namespace

// A software clear of the graph drawn into comes after a load still filling it, so the loaded pixels never
// land over the cleared ones.
TEST_F(DrawDevice, AClearOfAGraphTargetComesAfterItsPendingLoad)
{
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_SOFT) {
        GTEST_SKIP() << "only the software clear awaits a pending load; a device clear goes to the device at once";
    }
    const int target = MakeRenderTargetGraph(16, 16, FALSE);
    ASSERT_GT(target, 0);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    ASSERT_EQ(AddUserImageReader(ReadHeldWhiteImage), 0);
    const char image[4] = {'H', 'V', 'C', 'L'};
    HeldLoad = 1;
    System_SetAsyncLoadFlag(1);
    EXPECT_EQ(ReloadGraphFromMemory(image, sizeof(image), target), 0);
    System_SetAsyncLoadFlag(0);
    std::thread release([] {
        Sleep(100);
        HeldLoad = 0;
    });
    SetClearColor(0, 0, 255, 255);
    EXPECT_EQ(ClearDrawTarget(nullptr), 0);
    release.join();
    WaitHandleAsyncLoad(target);
    const FLOAT_COLOR pixel = GetScreenPixelColorF(8, 8);
    EXPECT_NEAR(pixel.r, 0.0f, 0.01f);
    EXPECT_NEAR(pixel.b, 1.0f, 0.01f);
    SetClearColor(0, 0, 0, 0);
    RemoveUserImageReader(ReadHeldWhiteImage);
    SetDrawTargetScreen(-2);
    DisposeGraph(target);
}

// The software renderer: with hardware rendering switched off, the screen is a
// software image that clears and boxes draw into under the blend mode, its
// parameter, the bright colour and the clip rectangle.
#include "Harvo.h"
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMemImg.h"
#include "HvTestLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;

namespace {

class SoftwareLibrary : public testing::Environment {
public:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        // A log of this program's own: the refusal tests count its lines while other programs run beside it.
        SetLogFileName("HvTestSoftRender.log");
        ASSERT_EQ(SetSoftwareRenderingMode(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override { EXPECT_EQ(EndLibrary(), 0); }
};

testing::Environment* const Library = testing::AddGlobalTestEnvironment(new SoftwareLibrary);

// The screen is 16 bits deep unless the application asked for more: raw values are R5G6B5.
uint32_t Rgb565(int r, int g, int b)
{
    return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

uint32_t ScreenPixel(int x, int y)
{
    return MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
}

class SoftwareScreen : public testing::Test {
protected:
    void SetUp() override
    {
        SetBlendState(0, 0);
        SetDrawBrightColor(255, 255, 255);
        ResetDrawClipRect();
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
    }
};

TEST_F(SoftwareScreen, TheScreenIsASoftwareImage)
{
    EXPECT_EQ(IsSoftwareRenderingInUse(), 1);
    const MEMIMG& screen = GraphicsState.ScreenImage;
    ASSERT_EQ(MemImg_IsValid(&screen), 1);
    EXPECT_EQ(screen.Width, 640);
    EXPECT_EQ(screen.Height, 480);
    EXPECT_EQ(screen.Base->ColorType, MEMIMG_COLOR_R5G6B5);
    EXPECT_EQ(GraphicsState.SoftDrawTarget, &GraphicsState.ScreenImage);
    for (int y = 0; y < 480; y += 53) {
        for (int x = 0; x < 640; x += 71) ASSERT_EQ(ScreenPixel(x, y), Rgb565(0, 0, 64)) << x << "," << y;
    }
}

TEST_F(SoftwareScreen, BoxesAndClearsLandOnTheScreen)
{
    uint32_t red = Rgb565(255, 0, 0);
    EXPECT_EQ(RenderBox(20, 10, 10, 30, red, 1), 0);
    for (int y = 8; y < 32; y++) {
        for (int x = 8; x < 22; x++) {
            bool inside = x >= 10 && x < 20 && y >= 10 && y < 30;
            ASSERT_EQ(ScreenPixel(x, y), inside ? red : Rgb565(0, 0, 64)) << x << "," << y;
        }
    }
    uint32_t green = Rgb565(0, 255, 0);
    EXPECT_EQ(RenderBox(40, 40, 44, 43, green, 0), 0);
    int drawn = 0;
    for (int y = 38; y < 46; y++) {
        for (int x = 38; x < 46; x++) {
            bool border = x >= 40 && x < 44 && y >= 40 && y < 43 && (x == 40 || x == 43 || y == 40 || y == 42);
            EXPECT_EQ(ScreenPixel(x, y) == green, border) << x << "," << y;
            drawn += ScreenPixel(x, y) == green ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 10);
    RECT part = {0, 0, 15, 15};
    SetClearColor(255, 255, 255, 255);
    ClearDrawTarget(&part);
    EXPECT_EQ(ScreenPixel(14, 14), 0xFFFFu);
    EXPECT_EQ(ScreenPixel(15, 15), red);
}

// Under additive blending a pixel drawn twice shows twice the colour: a box
// outline adds its colour once to each border pixel, for boxes of one pixel's
// width or height too, and a box without width or height draws nothing.
TEST_F(SoftwareScreen, BoxOutlinesDrawEachBorderPixelOnce)
{
    struct BOX {
        int X1, Y1, X2, Y2;
    };
    const BOX boxes[] = {{10, 10, 20, 15}, {30, 10, 31, 16}, {40, 10, 46, 11}, {50, 10, 51, 11}, {60, 10, 60, 16},
                         {70, 10, 76, 10}};
    const uint32_t black = Rgb565(0, 0, 0), once = Rgb565(64, 64, 64);
    for (const BOX& b : boxes) {
        SCOPED_TRACE(testing::Message() << b.X1 << "," << b.Y1 << " - " << b.X2 << "," << b.Y2);
        SetBlendState(0, 0);
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        SetBlendState(DRAW_BLEND_ADD, 255);
        EXPECT_EQ(RenderBox(b.X1, b.Y1, b.X2, b.Y2, Rgb565(64, 64, 64), 0), 0);
        for (int y = b.Y1 - 2; y < b.Y2 + 2; y++) {
            for (int x = b.X1 - 2; x < b.X2 + 2; x++) {
                bool inside = x >= b.X1 && x < b.X2 && y >= b.Y1 && y < b.Y2;
                bool border = inside && (x == b.X1 || x == b.X2 - 1 || y == b.Y1 || y == b.Y2 - 1);
                ASSERT_EQ(ScreenPixel(x, y), border ? once : black) << x << "," << y;
            }
        }
    }
}

TEST_F(SoftwareScreen, DrawStateReachesTheSoftwareDrawers)
{
    // Alpha blend at 128 of white over the background, per channel d + 128 x (s - d) / 255.
    SetBlendState(1, 128);
    RenderBox(0, 0, 4, 4, Rgb565(255, 255, 255), 1);
    uint32_t expected = static_cast<uint32_t>(0 + 128 * 31 / 255) << 11 | static_cast<uint32_t>(128 * 63 / 255) << 5 |
                        static_cast<uint32_t>(8 + 128 * (31 - 8) / 255);
    EXPECT_EQ(ScreenPixel(2, 2), expected);

    SetBlendState(0, 0);
    SetDrawBrightColor(128, 255, 0);
    RenderBox(10, 0, 12, 2, Rgb565(255, 255, 255), 1);
    EXPECT_EQ(ScreenPixel(10, 0), static_cast<uint32_t>((31 * 128 >> 8) << 11 | (63 * 255 >> 8) << 5));

    SetDrawBrightColor(255, 255, 255);
    SetDrawClipRect(100, 100, 103, 102);
    RenderBox(90, 90, 120, 120, 0x1234, 1);
    ResetDrawClipRect();
    int changed = 0;
    for (int y = 95; y < 110; y++) {
        for (int x = 95; x < 110; x++) {
            if (ScreenPixel(x, y) != Rgb565(0, 0, 64)) changed++;
        }
    }
    EXPECT_EQ(changed, 6) << "only the clip rectangle is drawn";
    EXPECT_EQ(ScreenPixel(102, 101), 0x1234u);
}

TEST_F(SoftwareScreen, CapturesIntoSoftImages)
{
    RenderBox(5, 5, 8, 7, Rgb565(255, 0, 0), 1);
    int image = CreateSoftImageX8R8G8B8(6, 6);
    ASSERT_NE(image, -1);
    ClearSoftImageToColor(image, 1, 2, 3, 0);
    EXPECT_EQ(CaptureDrawTargetToSoftImageAt(4, 4, 9, 8, image, 1, 1), 0);
    int r, g, b;
    ReadSoftImagePixel(image, 2, 2, &r, &g, &b, nullptr);
    EXPECT_GE(r, 248) << "screen (5, 5) is red";
    EXPECT_EQ(g + b, 0);
    ReadSoftImagePixel(image, 1, 1, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g, 0) << "screen (4, 4) is the background";
    EXPECT_GE(b, 64);
    ReadSoftImagePixel(image, 5, 4, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g, 0) << "the last column and row captured are x2 - 1 and y2 - 1";
    ReadSoftImagePixel(image, 0, 0, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g + b, 1 + 2 + 3) << "outside the destination rectangle nothing changes";
    ReadSoftImagePixel(image, 5, 5, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g + b, 1 + 2 + 3);

    EXPECT_EQ(CaptureDrawTargetToSoftImage(5, 5, 5, 8, image), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 7, 2, image), -1) << "wider than the soft image";
    EXPECT_EQ(CaptureDrawTargetToSoftImageAt(0, 0, 4, 4, image, 3, 0), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(636, 0, 642, 2, image), -1) << "past the screen";
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 2, 2, -1), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 6, 6, image), 0);
    DisposeSoftImage(image);
}

// Graphs keep software pixels and are drawn into the screen at their size and stretched.
TEST_F(SoftwareScreen, GraphsAndSoftImagesAreDrawnIntoTheScreen)
{
    int picture = CreateSoftImageX8R8G8B8(4, 3);
    ASSERT_NE(picture, -1);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) WriteSoftImagePixel(picture, x, y, 40 + x * 60, 30 + y * 80, 200 - x * 40, 255);
    }
    auto expected = [&](int x, int y) {
        int r, g, b;
        ReadSoftImagePixel(picture, x, y, &r, &g, &b, nullptr);
        return Rgb565(r, g, b);
    };
    EXPECT_EQ(RenderSoftImage(50, 60, picture), 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) EXPECT_EQ(ScreenPixel(50 + x, 60 + y), expected(x, y)) << x << "," << y;
    }
    EXPECT_EQ(ScreenPixel(49, 60), Rgb565(0, 0, 64));
    EXPECT_EQ(ScreenPixel(54, 62), Rgb565(0, 0, 64));
    EXPECT_EQ(ScreenPixel(53, 63), Rgb565(0, 0, 64));

    int copy = CreateSoftImageR5G6B5(4, 3);
    CopySoftImageRect(0, 0, 4, 3, picture, 0, 0, copy);
    const uint16_t* source = static_cast<const uint16_t*>(QuerySoftImagePixelAddress(copy));
    ASSERT_NE(source, nullptr);
    SetDrawClipRect(0, 0, 102, 200);
    EXPECT_EQ(RenderSoftImage(100, 100, copy), 0) << "drawn clipped by the clip rectangle";
    EXPECT_EQ(ScreenPixel(101, 100), static_cast<uint32_t>(source[1])) << "a 16-bit picture is copied as it is";
    EXPECT_EQ(ScreenPixel(102, 100), Rgb565(0, 0, 64));
    ResetDrawClipRect();
    DisposeSoftImage(copy);
    DisposeSoftImage(picture);
}

// The screen copies into graphs and is handed out whole for direct access.
TEST_F(SoftwareScreen, ScreenRectanglesReachGraphsAndTheScreenCanBeLocked)
{
    for (int i = 0; i < 6; i++) RenderBox(20 + i * 3, 30 + i * 2, 23 + i * 3, 32 + i * 2, Rgb565(40 * i, 255 - 40 * i, 7 * i), 1);
    int graph = MakeRenderTargetGraph(20, 12, 0);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(CaptureDrawTargetToGraph(18, 29, 38, 41, graph), 0);
    EXPECT_EQ(CaptureDrawTargetToGraph(18, 29, 38, 42, graph), -1) << "one row more than the graph";
    int pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    ASSERT_EQ(LockGraphPixels(graph, &pitch, &pixels, &format, 0), 0);
    ASSERT_EQ(format->PixelByte, 2);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 20; x++) {
            uint16_t value;
            memcpy(&value, static_cast<const uint8_t*>(pixels) + y * pitch + x * 2, 2);
            ASSERT_EQ(value, ScreenPixel(18 + x, 29 + y)) << x << "," << y;
        }
    }
    EXPECT_EQ(UnlockGraphPixels(graph), 0);
    // Screen to graph at an offset, and graph to graph.
    int other = MakeRenderTargetGraph(8, 8, 0);
    ASSERT_EQ(Graphics_CopyScreenRectToGraph(DRAW_SCREEN_BACK, 0, 0, 20, 30, 24, 34, 2, 3, other), 0);
    ASSERT_EQ(CopyGraphRectToGraph(graph, 0, 0, 2, 1, 6, 7, other), 0);
    ASSERT_EQ(LockGraphPixels(other, &pitch, &pixels, &format, 0), 0);
    auto at = [&](int x, int y) {
        uint16_t value;
        memcpy(&value, static_cast<const uint8_t*>(pixels) + y * pitch + x * 2, 2);
        return static_cast<uint32_t>(value);
    };
    EXPECT_EQ(at(2, 3), ScreenPixel(20, 30));
    EXPECT_EQ(at(5, 6), ScreenPixel(23, 33));
    EXPECT_EQ(at(7, 7), ScreenPixel(19, 29));
    UnlockGraphPixels(other);

    for (int screen : {DRAW_SCREEN_BACK, DRAW_SCREEN_FRONT}) {
        ASSERT_EQ(LockGraphPixels(screen, &pitch, &pixels, &format, 0), 0);
        EXPECT_EQ(pixels, static_cast<void*>(GraphicsState.ScreenImage.Pixels));
        EXPECT_EQ(pitch, GraphicsState.ScreenImage.Base->Pitch);
        EXPECT_EQ(format, GraphicsState.ScreenImage.Base->ColorFormat);
    }
    const uint16_t written = 0x1357;
    memcpy(static_cast<uint8_t*>(pixels) + 7 * pitch + 9 * 2, &written, 2);
    EXPECT_EQ(GetScreenPixel(9, 7), 0x1357);
    EXPECT_EQ(LockGraphPixels(DRAW_SCREEN_BACK, nullptr, nullptr, nullptr, 0), 0);
    DisposeGraph(other, 0);
    DisposeGraph(graph, 0);
}

// A clear stores the clear colour's alpha in a draw-target graph that keeps alpha (named as draw target
// past the setter, which takes no such graph on the software renderer).
TEST_F(SoftwareScreen, ClearsKeepTheClearColoursAlpha)
{
    BASEIMAGE picture = {};
    ASSERT_EQ(BaseImage_CreateARGB8(8, 4, &picture), 0);
    int graph = Graphics_CreateGraphFromBaseImages(&picture, nullptr, 1, 0);
    BaseImage_Free(&picture);
    ASSERT_NE(graph, -1);
    const int saved = GraphicsDrawState.RenderTargets[0];
    GraphicsDrawState.RenderTargets[0] = graph;
    const MEMIMG& image = Graphics_GetGraphRecord(graph, 0)->SoftwareImage;
    ASSERT_EQ(image.Base->UseAlpha, 1);
    for (int alpha : {0, 77, 255}) {
        SetClearColor(10, 20, 30, alpha);
        ClearDrawTarget(nullptr);
        for (int x = 0; x < 8; x++) {
            // The graph has the screen's 16-bit colour with an alpha byte.
            int r = -1, g = -1, b = -1, a = -1;
            BaseImage_UnpackColor(image.Base->ColorFormat, MemImg_GetPixelRaw(&image, x, 3), &r, &g, &b, &a);
            ASSERT_EQ(a, alpha);
            ASSERT_EQ(r >> 3, 10 >> 3);
            ASSERT_EQ(g >> 2, 20 >> 2);
            ASSERT_EQ(b >> 3, 30 >> 3);
        }
    }
    GraphicsDrawState.RenderTargets[0] = saved;
    DisposeGraph(graph, 0);
}

// A substitute character image takes the string's colour, as a glyph does.
TEST_F(SoftwareScreen, SubstituteImagesTakeTheTextColour)
{
    int white = MakeRenderTargetGraph(5, 4, 0);
    ASSERT_GT(white, 0);
    SetDrawTargetScreen(white);
    SetClearColor(255, 255, 255, 255);
    ClearDrawTarget(nullptr);
    SetDrawTargetScreen(DRAW_SCREEN_BACK);
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    ASSERT_EQ(AddCharImageToHandleW(font, L"A", white, 0, 0, 6), 0);
    struct CASE {
        int R, G, B;
    };
    for (CASE c : {CASE{255, 0, 0}, CASE{0, 128, 255}, CASE{255, 255, 255}}) {
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderStringToHandleW(100, 100, L"A", 1, MakeColorCode(c.R, c.G, c.B), font, 0, 0), 0);
        // The white image under the blitter's bright: each 5- or 6-bit channel times (bright + 1) / 256.
        auto scale = [](int full, int bright) { return full * (bright + 1) >> 8; };
        uint32_t tinted = static_cast<uint32_t>(scale(31, c.R) << 11 | scale(63, c.G) << 5 | scale(31, c.B));
        int hits = 0, others = 0;
        for (int y = 90; y < 130; y++) {
            for (int x = 95; x < 120; x++) {
                uint32_t p = ScreenPixel(x, y);
                hits += p == tinted;
                others += p != tinted && p != Rgb565(0, 0, 64);
            }
        }
        EXPECT_EQ(hits, 5 * 4) << c.R << "," << c.G << "," << c.B;
        EXPECT_EQ(others, 0);
    }
    EXPECT_EQ(GraphicsDrawState.Bright & 0xFFFFFF, 0xFFFFFFu) << "the draw bright is given back";
    DeleteFontHandle(font);
    DisposeGraph(white, 0);
}

} // namespace

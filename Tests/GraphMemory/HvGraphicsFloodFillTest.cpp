// Flood fill of the draw screen (the back screen or a graph) against the
// region the test fills itself in the read-back picture (four neighbours,
// inside the draw area), with the draw state left as it was; and the
// back-end rows of the world-matrix change between two 3D draws and of the
// alpha-target flag.
#include "HvGraphMemoryTestSupport.h"

#include "../Draw/HvDrawSceneTestSupport.h"

#include "HvMath.h"

#include <deque>

using namespace Harvo;

namespace HarvoTest {

namespace {

const unsigned int White = 0xFFFFFF;

struct SCREEN {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The draw screen (the back screen or a graph) as 0xRRGGBB values.
SCREEN ReadScreen()
{
    SCREEN s;
    QueryGraphSize(GetActiveDrawTarget(), &s.Width, &s.Height);
    BASEIMAGE image = {};
    BaseImage_CreateXRGB8(s.Width, s.Height, &image);
    CaptureDrawTargetToBaseImage(0, 0, s.Width, s.Height, &image);
    for (int y = 0; y < s.Height; y++) {
        for (int x = 0; x < s.Width; x++) s.Pixels.push_back(BaseImage_GetPixelARGB8(&image, x, y) & 0xFFFFFF);
    }
    BaseImage_Free(&image);
    return s;
}

// The test's own fill: the start colour's area (limit -1) or everything up to the limit, inside the area.
void ExpectedFill(SCREEN* s, int x, int y, uint32_t color, int64_t limit, const RECT& area)
{
    uint32_t start = s->At(x, y);
    auto fillable = [&](int px, int py) {
        if (px < area.left || py < area.top || px >= area.right || py >= area.bottom) return false;
        uint32_t v = s->At(px, py);
        return limit == -1 ? v == start : v != static_cast<uint32_t>(limit);
    };
    if (limit == -1 && start == color) return;
    std::vector<uint8_t> seen(s->Pixels.size(), 0);
    std::deque<std::pair<int, int>> queue = {{x, y}};
    while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        if (!fillable(px, py) || seen[static_cast<size_t>(py) * s->Width + px]) continue;
        seen[static_cast<size_t>(py) * s->Width + px] = 1;
        s->At(px, py) = color;
        queue.push_back({px - 1, py});
        queue.push_back({px + 1, py});
        queue.push_back({px, py - 1});
        queue.push_back({px, py + 1});
    }
}

int Differences(const SCREEN& a, const SCREEN& b)
{
    int count = 0;
    for (size_t i = 0; i < a.Pixels.size(); i++) count += a.Pixels[i] != b.Pixels[i];
    return count;
}

// A white outline with a white circle and a blue box inside it, on black.
void DrawScene()
{
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    RenderBox(20, 20, 120, 90, MakeColorCode(255, 255, 255), FALSE);
    RenderCircle(60, 50, 15, MakeColorCode(255, 255, 255), FALSE, 1);
    RenderBox(80, 30, 100, 60, MakeColorCode(0, 0, 255), TRUE);
}

class FloodFill : public GraphSource {
protected:
    void SetUp() override
    {
        GraphSource::SetUp();
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        DrawScene();
    }
};

} // namespace

TEST_F(FloodFill, FillsTheRegionTheTestComputes)
{
    struct CASE {
        const char* Name;
        int X, Y;
        unsigned int Color;
        unsigned int Limit;
    };
    const CASE cases[] = {
        {"area of the start colour", 30, 30, 0xFF0000, 0xFFFFFFFFu},
        {"up to the white outlines", 30, 30, 0x00FF00, White},
        {"inside the circle", 60, 50, 0xFF00FF, 0xFFFFFFFFu},
        {"the start colour already", 30, 30, 0x000000, 0xFFFFFFFFu},
        {"outside the outline", 5, 5, 0x00FFFF, White},
    };
    for (const CASE& c : cases) {
        DrawScene();
        SCREEN want = ReadScreen();
        RECT all = {0, 0, want.Width, want.Height};
        ExpectedFill(&want, c.X, c.Y, c.Color, c.Limit == 0xFFFFFFFFu ? int64_t(-1) : int64_t(c.Limit), all);
        int r = c.Color >> 16, g = (c.Color >> 8) & 0xFF, b = c.Color & 0xFF;
        // The limit is given without the alpha byte: MakeColorCode's white on Direct3D is 0xFFFFFFFF, which
        // means "the start colour's area".
        ASSERT_EQ(FloodFillDrawTarget(c.X, c.Y, MakeColorCode(r, g, b), c.Limit), 0) << c.Name;
        SCREEN got = ReadScreen();
        EXPECT_EQ(Differences(got, want), 0) << c.Name;
    }
}

TEST_F(FloodFill, StopsAtTheDrawAreaAndKeepsTheDrawState)
{
    SCREEN want = ReadScreen();
    RECT area = {0, 0, 70, want.Height};
    ExpectedFill(&want, 30, 30, 0xFF00FF, -1, area);
    SetDrawClipRect(0, 0, 70, want.Height);
    SetBlendState(1, 128);
    SetDrawSamplingMode(1);
    SetDrawBrightColor(200, 100, 50);
    GRAPHICS_DRAW_STATE before = GraphicsDrawState;
    ASSERT_EQ(FloodFillDrawTarget(30, 30, MakeColorCode(255, 0, 255), 0xFFFFFFFFu), 0);
    const GRAPHICS_DRAW_STATE& after = GraphicsDrawState;
    EXPECT_EQ(after.BlendMode, before.BlendMode);
    EXPECT_EQ(after.BlendParam, before.BlendParam);
    EXPECT_EQ(after.SamplingMode, before.SamplingMode);
    EXPECT_EQ(after.Bright, before.Bright);
    for (int i = 0; i < 4; i++) EXPECT_EQ(after.DrawArea[i], before.DrawArea[i]);
    SetDrawClipRect(0, 0, want.Width, want.Height);
    SetBlendState(0, 255);
    SetDrawBrightColor(255, 255, 255);
    EXPECT_EQ(Differences(ReadScreen(), want), 0);
}

// A graph as draw screen is filled itself, up to its outline also where it keeps fewer bits a channel than
// the colour codes; the back screen behind it keeps its picture. The region is the test's own fill of the
// read-back graph, with the outline's and the fill's colours as the graph holds them.
TEST_F(FloodFill, AGraphAsDrawScreenIsFilledUpToItsOutline)
{
    const SCREEN screen = ReadScreen();
    const int savedDepth = GetGraphColorBitDepth();
    for (int depth : {16, 32}) {
        SetGraphColorBitDepth(depth);
        int target = MakeRenderTargetGraph(160, 120, 0);
        ASSERT_GE(target, 0) << depth;
        ASSERT_EQ(SetDrawTargetScreen(target), 0) << depth;
        DrawScene();
        SCREEN want = ReadScreen();
        ASSERT_EQ(want.Width, 160) << depth;
        const uint32_t outline = want.At(20, 20);
        ASSERT_EQ(outline & 0xC0C0C0, 0xC0C0C0u) << depth << ": the outline reads back white";
        ASSERT_EQ(FloodFillDrawTarget(30, 30, MakeColorCode(0, 255, 0), White), 0) << depth;
        SCREEN got = ReadScreen();
        const uint32_t green = got.At(30, 30);
        EXPECT_EQ(green & 0xFF00FF, 0u) << depth;
        EXPECT_GE(green >> 8, 0xF0u) << depth;
        RECT all = {0, 0, want.Width, want.Height};
        ExpectedFill(&want, 30, 30, green, outline, all);
        EXPECT_EQ(Differences(got, want), 0) << depth;
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        DisposeGraph(target, 0);
    }
    SetGraphColorBitDepth(savedDepth);
    EXPECT_EQ(Differences(ReadScreen(), screen), 0) << "the back screen";
}

// Between two 3D draws the back-end takes the new world matrix: only the second triangle moves.
TEST_F(GraphSource, WorldMatrixChangedBetweenTwo3DDrawsMovesOnlyTheSecond)
{
    HV_SKIP_ON_BACKEND(BACKEND_SOFT, "the software renderer's 3D triangles return -1 (README limits)");
    EnableLighting(0);
    UsePixelOrthographicCamera();
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    const int height = GraphicsState.ScreenHeight;
    auto at = [&](float x, float y) { return VEC3{x, static_cast<float>(height) - y, 0.0f}; };
    MAT4 world;
    Mat4IdentityOut(&world);
    Graphics_SetWorldMatrix(&world);
    ASSERT_EQ(RenderTriangle3D(at(10, 10), at(50, 10), at(10, 50), MakeColorCode(255, 0, 0), TRUE), 0);
    world.m[3][0] = 100.0f;
    Graphics_SetWorldMatrix(&world);
    ASSERT_EQ(RenderTriangle3D(at(10, 10), at(50, 10), at(10, 50), MakeColorCode(0, 255, 0), TRUE), 0);
    PICTURE p = ReadPicture();
    EXPECT_TRUE(SameColour(p.At(20, 20), PIXEL{255, 0, 0, 255}, 2)) << "first at its place";
    EXPECT_TRUE(SameColour(p.At(120, 20), PIXEL{0, 255, 0, 255}, 2)) << "second moved";
    EXPECT_TRUE(SameColour(p.At(70, 20), PIXEL{0, 0, 0, 255}, 2)) << "nothing between";
    Mat4IdentityOut(&world);
    Graphics_SetWorldMatrix(&world);
}

TEST_F(GraphSource, AlphaRenderTargetsSetTheAlphaFlag)
{
    if (TestBackend == BACKEND_SOFT) {
        EXPECT_EQ(MakeRenderTargetGraph(16, 16, 1), -1);
        GTEST_SKIP() << "the software renderer makes no render targets with alpha (README limits)";
    }
    int alpha = MakeRenderTargetGraph(16, 16, 1), plain = MakeRenderTargetGraph(16, 16, 0);
    ASSERT_GE(alpha, 0);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(SetDrawTargetScreen(alpha), 0);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHasAlpha, 1);
    ASSERT_EQ(SetDrawTargetScreen(plain), 0);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHasAlpha, 0);
    ASSERT_EQ(SetDrawTargetScreen(alpha), 0);
    ASSERT_EQ(BindShaderRenderTarget(1, plain, 0, 0), 0);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHasAlpha, 0) << "two targets bound";
    BindShaderRenderTarget(1, -1, 0, 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHasAlpha, 0);
    const COLOR_FORMAT_DESC* display = Graphics_Platform_GetDisplayColorFormat();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->ColorBitDepth, 32);
}

} // namespace HarvoTest

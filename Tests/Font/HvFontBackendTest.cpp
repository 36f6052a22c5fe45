// Every way of drawing a string, on the test program's Direct3D 9 back-end
// against the same calls on Direct3D 11 in the same program: upright strings
// in the default font and in created plain, edged and anti-aliased fonts,
// blended, clipped, at float positions and as numbers, vertical, scaled,
// rotated at integer and float positions and onto four corners; and strings in
// a draw bright colour, plain and blended, on the software renderer too. Each
// picture read back agrees with Direct3D 11's within the drawing suites'
// tolerance.
#include "HvFontTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvTestGraphs.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::TEST_BACKEND;

namespace {

const wchar_t FACE[] = L"Tahoma";
const unsigned int WHITE = 0xFFFFFF;
const int TOLERANCE = 2;

struct FONTS {
    int Plain, Edged, Smooth;
};

struct TEXT_CASE {
    const char* Name;
    std::function<int(const FONTS&)> Draw;
};

// Each draw's result, or -1 when any of them failed.
int Both(int a, int b)
{
    return a == 0 && b == 0 ? 0 : -1;
}

const TEXT_CASE CASES[] = {
    {"default font", [](const FONTS&) { return RenderString(20, 20, "Score 12345 gj", WHITE, 0); }},
    {"plain font", [](const FONTS& f) { return RenderStringToHandle(20, 20, "Hi 42 gjq", 0xFFFF00, f.Plain, 0, 0); }},
    {"edged font",
     [](const FONTS& f) { return RenderStringToHandle(20, 20, "Edge 7", 0x40FF40, f.Edged, 0xFF2020, 0); }},
    {"anti-aliased, blended",
     [](const FONTS& f) {
         SetBlendState(1, 160);
         int result = RenderStringToHandle(20, 20, "Soft ag", WHITE, f.Smooth, 0, 0);
         SetBlendState(0, 255);
         return result;
     }},
    {"clipped",
     [](const FONTS& f) {
         SetDrawClipRect(30, 22, 70, 30);
         int result = RenderStringToHandle(20, 20, "Clipped text", WHITE, f.Plain, 0, 0);
         ResetDrawClipRect();
         return result;
     }},
    {"float position",
     [](const FONTS& f) { return RenderStringToHandleF(20.5f, 20.25f, "Float 3", WHITE, f.Plain, 0, 0); }},
    {"numbers",
     [](const FONTS& f) {
         return Both(RenderIntegerToHandle(20, 20, -4096, 10, WHITE, f.Plain, 0),
                     RenderRealToHandle(20, 50, 3.25, 2, WHITE, f.Edged, 0xFF0000));
     }},
    {"vertical", [](const FONTS& f) { return RenderVerticalStringToHandle(80, 20, "Tate 12", WHITE, f.Plain, 0); }},
    {"vertical, default font", [](const FONTS&) { return RenderVerticalString(80, 20, "Tate 34", WHITE, 0); }},
    {"vertical, edged",
     [](const FONTS& f) { return RenderVerticalStringToHandle(80, 20, "Edge 5", 0x40FF40, f.Edged, 0xFF2020); }},
    {"vertical, float position",
     [](const FONTS& f) { return RenderVerticalStringToHandleF(80.5f, 20.0f, "Tate 56", WHITE, f.Plain, 0); }},
    {"scaled",
     [](const FONTS& f) { return RenderScaledStringToHandle(20, 20, 2.0, 3.0, "Big 8", WHITE, f.Plain, 0, 0); }},
    {"scaled vertical",
     [](const FONTS& f) { return RenderScaledStringToHandle(120, 20, 3.0, 2.0, "Tall", WHITE, f.Plain, 0, 1); }},
    {"rotated",
     [](const FONTS& f) {
         return RenderRotatedStringToHandle(120, 100, 1.0, 1.0, 20.0, 8.0, 0.6, WHITE, f.Plain, 0, 0, "Turn 9");
     }},
    {"rotated, float position",
     [](const FONTS& f) {
         return RenderRotatedStringToHandleF(120.5f, 100.5f, 1.0, 1.0, 20.0, 8.0, -0.4, WHITE, f.Edged, 0xFF0000, 0,
                                             "Turn 10");
     }},
    {"rotated vertical",
     [](const FONTS& f) {
         return RenderRotatedStringToHandle(120, 100, 1.0, 1.0, 8.0, 20.0, 0.3, WHITE, f.Plain, 0, 1, "Tate");
     }},
    {"four corners",
     [](const FONTS& f) {
         return RenderQuadStringToHandle(20, 20, 140, 30, 150, 70, 10, 60, WHITE, f.Plain, 0, 0, "Quad 11");
     }},
};

// The draw bright colour is applied to the glyphs once, also where the software renderer composes the
// string in its work image first (blended): the string in the font, colour and blend mode given.
template <int MODE, int PARAM, unsigned int COLOUR, int VERTICAL>
int Brightened(const FONTS& f)
{
    SetDrawBrightColor(200, 150, 90);
    SetBlendState(MODE, PARAM);
    int result = RenderStringToHandle(VERTICAL ? 80 : 20, 20, "Lit 42 gj", COLOUR, f.Plain, 0, VERTICAL);
    SetDrawBrightColor(255, 255, 255);
    SetBlendState(0, 255);
    return result;
}

const TEXT_CASE BRIGHT_CASES[] = {
    {"bright", Brightened<0, 255, WHITE, 0>},
    {"bright, blended", Brightened<1, 160, WHITE, 0>},
    {"bright, added", Brightened<2, 255, 0x40FF40, 0>},
    {"bright, vertical and blended", Brightened<1, 200, WHITE, 1>},
};

const int VERSIONS[] = {3, 2, 1};

// The back-end the next start of the library takes.
void ChooseBackend(TEST_BACKEND backend)
{
    SetSoftwareRenderingMode(backend == HarvoTest::BACKEND_SOFT ? 1 : 0);
    if (backend != HarvoTest::BACKEND_SOFT) SetUseDirect3DVersion(VERSIONS[backend]);
}

// Every case drawn on a start of the back-end, each into the cleared back screen; the pictures.
template <size_t N>
std::vector<std::vector<PIXEL>> DrawCases(TEST_BACKEND backend, const TEXT_CASE (&cases)[N], int* width)
{
    std::vector<std::vector<PIXEL>> pictures;
    HarvoTest::UseWindowModeInBackground();
    ChooseBackend(backend);
    SetScreenMode(640, 480, 32, 60);
    if (StartLibrary() != 0) return pictures;
    // The pictures are read as the back-end that draws them keeps them.
    const TEST_BACKEND program = HarvoTest::TestBackend;
    HarvoTest::TestBackend = backend;
    FONTS fonts = {CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1),
                   CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 1, 0, -1),
                   CreateFontHandleW(FACE, 18, 6, HV_FONTTYPE_ANTIALIASING, 0, 0, 0, -1)};
    SetDrawTargetScreen(-2);
    SetClearColor(0, 0, 0, 0);
    for (const TEXT_CASE& c : cases) {
        ClearDrawTarget(nullptr);
        EXPECT_EQ(c.Draw(fonts), 0) << c.Name;
        pictures.push_back(HarvoTest::ReadDrawTarget(width));
    }
    HarvoTest::TestBackend = program;
    for (int font : {fonts.Plain, fonts.Edged, fonts.Smooth}) DeleteFontHandle(font);
    EXPECT_EQ(EndLibrary(), 0);
    return pictures;
}

// A texel sampled exactly on its border may fall to either side on two back-ends: the pictures may
// part at a few stroke edges, at most one pixel in fifty of the string, never anywhere else.
template <size_t N>
void ExpectWhatDirect3D11Draws(const TEXT_CASE (&cases)[N])
{
    int width = 0;
    std::vector<std::vector<PIXEL>> reference = DrawCases(HarvoTest::BACKEND_D3D11, cases, &width);
    int drawnWidth = 0;
    std::vector<std::vector<PIXEL>> drawn = DrawCases(HarvoTest::TestBackend, cases, &drawnWidth);
    ChooseBackend(HarvoTest::TestBackend);
    ASSERT_EQ(reference.size(), N);
    ASSERT_EQ(drawn.size(), N);
    ASSERT_EQ(drawnWidth, width);
    for (size_t i = 0; i < N; i++) {
        ASSERT_EQ(drawn[i].size(), reference[i].size()) << cases[i].Name;
        HarvoTest::PICTURE_DIFFERENCE d = HarvoTest::ComparePictures(drawn[i], reference[i], width, TOLERANCE);
        EXPECT_GT(d.Lit, 20) << cases[i].Name << ": Direct3D 11 drew the string";
        EXPECT_EQ(d.OffEdge, 0) << cases[i].Name << ", first difference at " << d.FirstX << ", " << d.FirstY;
        EXPECT_LE(d.Differing * 50, d.Lit) << cases[i].Name << ", first difference at " << d.FirstX << ", "
                                           << d.FirstY;
    }
}

TEST(TextOnEachBackend, EveryFormDrawsWhatDirect3D11Draws)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the pictures the others are compared with");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "rotated and four-corner text are not drawn on the software renderer");
    ExpectWhatDirect3D11Draws(CASES);
}

TEST(TextOnEachBackend, BrightStringsDrawWhatDirect3D11Draws)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the pictures the others are compared with");
    ExpectWhatDirect3D11Draws(BRIGHT_CASES);
}

// Scaled, turned and four-corner strings, which the software renderer stages in its work image before it
// stretches or turns them: a white plain font in a draw bright colour shows that colour at its full
// strokes, the bright applied once on every back-end.
TEST(TextOnEachBackend, StagedStringsTakeTheBrightColourOnce)
{
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    SetScreenMode(640, 480, 32, 60);
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    const int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    SetDrawTargetScreen(-2);
    SetClearColor(0, 0, 0, 0);
    for (const TEXT_CASE& c : CASES) {
        const std::string name = c.Name;
        if (name != "scaled" && name != "rotated" && name != "four corners") continue;
        ClearDrawTarget(nullptr);
        SetDrawBrightColor(200, 150, 90);
        EXPECT_EQ(c.Draw(FONTS{font, font, font}), 0) << c.Name;
        SetDrawBrightColor(255, 255, 255);
        PIXEL brightest = {0, 0, 0, 0};
        for (const PIXEL& p : HarvoTest::ReadDrawTarget()) {
            brightest = PIXEL{std::max(brightest.R, p.R), std::max(brightest.G, p.G), std::max(brightest.B, p.B), 0};
        }
        EXPECT_NEAR(brightest.R, 200, TOLERANCE) << c.Name;
        EXPECT_NEAR(brightest.G, 150, TOLERANCE) << c.Name;
        EXPECT_NEAR(brightest.B, 90, TOLERANCE) << c.Name;
    }
    DeleteFontHandle(font);
    EXPECT_EQ(EndLibrary(), 0);
}

} // namespace

namespace {

// Glyphs take their colour from the bright colour: Direct3D 9 modulates their texture by it even when it is
// white, which it does not for a graph drawn in white; the text leaves the draw state as it found it.
TEST(TextOnEachBackend, Direct3D9ModulatesGlyphsEvenByAWhiteBrightColour)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "the modulation is the Direct3D 9 stage programs' choice");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the modulation is the Direct3D 9 stage programs' choice");
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    int graph = HarvoTest::MakeSolidGraph(8, 8, 200, 100, 50);
    ASSERT_GT(graph, 0);
    SetDrawBrightColor(255, 255, 255);
    ASSERT_EQ(RenderGraph(0, 0, graph, TRUE), 0);
    EXPECT_EQ(D3D9State.Draw.ModulateColor, 0) << "a graph in white";
    ASSERT_EQ(RenderString(20, 20, "Text", WHITE, 0), 0);
    EXPECT_EQ(D3D9State.Draw.ModulateColor, 1) << "the glyphs";
    EXPECT_EQ(GraphicsDrawState.ForceDiffuseColor, 0);
    ASSERT_EQ(RenderGraph(0, 0, graph, TRUE), 0);
    EXPECT_EQ(D3D9State.Draw.ModulateColor, 0) << "a graph in white after the text";
    DisposeGraph(graph);
    EXPECT_EQ(EndLibrary(), 0);
}

} // namespace

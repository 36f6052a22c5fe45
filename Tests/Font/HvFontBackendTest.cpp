// Every way of drawing a string, on the test program's back-end against the
// same calls on Direct3D 11 in the same program: upright strings in the
// default font and in created plain, edged and anti-aliased fonts, blended,
// clipped, at float positions and as numbers, vertical, scaled, rotated at
// integer and float positions and onto four corners; and strings in a draw
// bright colour, plain and blended. Each picture read back agrees with
// Direct3D 11's within the drawing suites' tolerance, or, on the software
// renderer, where its own rules part from Direct3D's (README limits), as those
// rules move it.
#include "HvFontTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvTestGraphs.h"

#include <algorithm>
#include <cstring>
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
const int SMOOTH_BLEND = 160;

struct FONTS {
    int Plain, Edged, Smooth;
};

// How the software renderer's picture of a case stands to Direct3D 11's.
enum SOFT_PICTURE {
    SOFT_SAME,
    // Its edges of size 1 take the four side neighbours of the body, not the diagonal ones.
    SOFT_EDGE_CROSS,
    // Its anti-aliased glyphs take 16 coverage steps where Direct3D takes 64: darker by less than two of
    // them, never brighter.
    SOFT_COVERAGE_STEPS,
    // The same picture one pixel left.
    SOFT_PIXEL_LEFT,
    // Each pixel that either picture shows, the other shows within the case's reach (diagonals included);
    // with an edge colour, its edges of size 1 may also leave out pixels of Direct3D's edge.
    SOFT_NEAR,
    SOFT_NOT_COMPARED,
};

struct TEXT_CASE {
    const char* Name;
    std::function<int(const FONTS&)> Draw;
    SOFT_PICTURE Soft = SOFT_SAME;
    unsigned int EdgeColor = 0;
    int Reach = 0;
};

// Each draw's result, or -1 when any of them failed.
int Both(int a, int b)
{
    return a == 0 && b == 0 ? 0 : -1;
}

bool DrawnBySoftware()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
}

// "Quad 11" onto a parallelogram, twice its size and turned (2 right and 1 down a pixel along the string, 1
// left and 2 down across it): the same picture on every back-end. The software renderer maps the string's
// measured rectangle onto the corners and Direct3D its glyphs' extent, so each takes the corners of its own.
int DrawOnParallelogram(const FONTS& f)
{
    const char text[] = "Quad 11";
    const size_t length = std::strlen(text);
    int width = 0, height = 0, lines = 0;
    if (DrawnBySoftware()) {
        MeasureStringSizeToHandleLen(&width, &height, &lines, text, length, f.Plain, 0);
    } else {
        DRAW_CHAR_INFO info[16] = {};
        int count = MeasureStringCharInfoToHandleLen(info, std::size(info), text, length, f.Plain, 0);
        for (int i = 0; i < count; i++) {
            width = std::max(width, static_cast<int>(info[i].DrawX + info[i].SizeX));
            height = std::max(height, static_cast<int>(info[i].DrawY + info[i].SizeY));
        }
    }
    const int x = 40, y = 20;
    return RenderQuadStringToHandle(x, y, x + 2 * width, y + width, x + 2 * width - height, y + width + 2 * height,
                                    x - height, y + 2 * height, WHITE, f.Plain, 0, 0, text);
}

// "Tate" turned about the same point of the string on every back-end: Direct3D takes the centre of a
// vertical string along its column (8) and across it (20) leftwards from its right edge, the software
// renderer as a point of its upright picture, from the left edge and down.
int DrawRotatedVertical(const FONTS& f)
{
    const double along = 8.0, across = 20.0;
    if (!DrawnBySoftware()) {
        return RenderRotatedStringToHandle(120, 100, 1.0, 1.0, along, across, 0.3, WHITE, f.Plain, 0, 1, "Tate");
    }
    int width = 0, height = 0, lines = 0;
    MeasureStringSizeToHandleLen(&width, &height, &lines, "Tate", 4, f.Plain, 1);
    return RenderRotatedStringToHandle(120, 100, 1.0, 1.0, width - across, along, 0.3, WHITE, f.Plain, 0, 1, "Tate");
}

const TEXT_CASE CASES[] = {
    {"default font", [](const FONTS&) { return RenderString(20, 20, "Score 12345 gj", WHITE, 0); }},
    {"plain font", [](const FONTS& f) { return RenderStringToHandle(20, 20, "Hi 42 gjq", 0xFFFF00, f.Plain, 0, 0); }},
    {"edged font",
     [](const FONTS& f) { return RenderStringToHandle(20, 20, "Edge 7", 0x40FF40, f.Edged, 0xFF2020, 0); },
     SOFT_EDGE_CROSS, 0xFF2020},
    {"anti-aliased, blended",
     [](const FONTS& f) {
         SetBlendState(1, SMOOTH_BLEND);
         int result = RenderStringToHandle(20, 20, "Soft ag", WHITE, f.Smooth, 0, 0);
         SetBlendState(0, 255);
         return result;
     },
     SOFT_COVERAGE_STEPS},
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
     },
     SOFT_EDGE_CROSS, 0xFF0000},
    {"vertical", [](const FONTS& f) { return RenderVerticalStringToHandle(80, 20, "Tate 12", WHITE, f.Plain, 0); }},
    {"vertical, default font", [](const FONTS&) { return RenderVerticalString(80, 20, "Tate 34", WHITE, 0); }},
    {"vertical, edged",
     [](const FONTS& f) { return RenderVerticalStringToHandle(80, 20, "Edge 5", 0x40FF40, f.Edged, 0xFF2020); },
     SOFT_EDGE_CROSS, 0xFF2020},
    // The software renderer draws at the float position truncated; Direct3D samples these glyphs' texels
    // on their borders, taking either one.
    {"vertical, float position",
     [](const FONTS& f) { return RenderVerticalStringToHandleF(80.5f, 20.0f, "Tate 56", WHITE, f.Plain, 0); },
     SOFT_NEAR, 0, 1},
    {"scaled",
     [](const FONTS& f) { return RenderScaledStringToHandle(20, 20, 2.0, 3.0, "Big 8", WHITE, f.Plain, 0, 0); }},
    {"scaled at rate 1",
     [](const FONTS& f) { return RenderScaledStringToHandle(20, 20, 1.0, 1.0, "Big 8", WHITE, f.Plain, 0, 0); }},
    // The software renderer stretches the string as its work image holds it, moved up by half the font's
    // extra leading (here 1): across the column by the x rate 3, where Direct3D moves it by the y rate 2.
    {"scaled vertical",
     [](const FONTS& f) { return RenderScaledStringToHandle(120, 20, 3.0, 2.0, "Tall", WHITE, f.Plain, 0, 1); },
     SOFT_PIXEL_LEFT},
    // The software renderer turns the string from its work image about a whole pixel, sampling at pixel
    // corners; at a float position, truncated, the string moves by half a pixel more.
    {"rotated",
     [](const FONTS& f) {
         return RenderRotatedStringToHandle(120, 100, 1.0, 1.0, 20.0, 8.0, 0.6, WHITE, f.Plain, 0, 0, "Turn 9");
     },
     SOFT_NEAR, 0, 1},
    {"rotated, float position",
     [](const FONTS& f) {
         return RenderRotatedStringToHandleF(120.5f, 100.5f, 1.0, 1.0, 20.0, 8.0, -0.4, WHITE, f.Edged, 0xFF0000, 0,
                                             "Turn 10");
     },
     SOFT_NEAR, 0xFF0000, 2},
    {"rotated vertical", DrawRotatedVertical, SOFT_NEAR, 0, 1},
    // The software renderer maps a quadrangle that is no parallelogram as two evenly stretched triangles,
    // and its measured rectangle rather than the glyphs' extent.
    {"four corners",
     [](const FONTS& f) {
         return RenderQuadStringToHandle(20, 20, 140, 30, 150, 70, 10, 60, WHITE, f.Plain, 0, 0, "Quad 11");
     },
     SOFT_NOT_COMPARED},
    {"four corners of a parallelogram", DrawOnParallelogram},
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

bool IsNear(const PIXEL& p, const PIXEL& q)
{
    return std::abs(p.R - q.R) <= TOLERANCE && std::abs(p.G - q.G) <= TOLERANCE && std::abs(p.B - q.B) <= TOLERANCE;
}

bool IsNear(const PIXEL& p, unsigned int color)
{
    return IsNear(p, PIXEL{static_cast<int>(color >> 16), static_cast<int>((color >> 8) & 0xFF),
                           static_cast<int>(color & 0xFF), 255});
}

bool IsLit(const PIXEL& p)
{
    return p.R + p.G + p.B > 0;
}

const PIXEL BLACK = {0, 0, 0, 255};

// Direct3D 11's picture without the edge pixels that touch the body only diagonally.
std::vector<PIXEL> WithEdgeCrosses(const std::vector<PIXEL>& picture, int width, unsigned int edgeColor)
{
    std::vector<PIXEL> out = picture;
    for (size_t i = width; i + width < picture.size(); i++) {
        if (!IsNear(picture[i], edgeColor)) continue;
        bool touches = false;
        for (size_t n : {i - 1, i + 1, i - width, i + width}) {
            touches = touches || (IsLit(picture[n]) && !IsNear(picture[n], edgeColor));
        }
        if (!touches) out[i] = BLACK;
    }
    return out;
}

std::vector<PIXEL> OnePixelLeft(const std::vector<PIXEL>& picture)
{
    std::vector<PIXEL> out(picture.begin() + 1, picture.end());
    out.push_back(BLACK);
    return out;
}

// A texel sampled exactly on its border may fall to either side on two back-ends: the pictures may
// part at a few stroke edges, at most one pixel in fifty of the string, never anywhere else.
void ExpectTheSamePicture(const char* name, const std::vector<PIXEL>& drawn, const std::vector<PIXEL>& reference,
                          int width)
{
    HarvoTest::PICTURE_DIFFERENCE d = HarvoTest::ComparePictures(drawn, reference, width, TOLERANCE);
    EXPECT_EQ(d.OffEdge, 0) << name << ", first difference at " << d.FirstX << ", " << d.FirstY;
    EXPECT_LE(d.Differing * 50, d.Lit) << name << ", first difference at " << d.FirstX << ", " << d.FirstY;
}

// The pixels of the first picture whose colour the second shows nowhere within the reach (diagonals
// included); black where the second shows the edge colour, when one is given, passes.
int Strays(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b, int width, int reach, unsigned int edgeColor)
{
    int strays = 0;
    const int height = static_cast<int>(a.size()) / width;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const PIXEL& p = a[static_cast<size_t>(y) * width + x];
            if (edgeColor != 0 && !IsLit(p) && IsNear(b[static_cast<size_t>(y) * width + x], edgeColor)) continue;
            bool shown = false;
            for (int v = std::max(0, y - reach); v <= std::min(height - 1, y + reach); v++) {
                for (int u = std::max(0, x - reach); u <= std::min(width - 1, x + reach); u++) {
                    shown = shown || IsNear(p, b[static_cast<size_t>(v) * width + u]);
                }
            }
            strays += shown ? 0 : 1;
        }
    }
    return strays;
}

// The channels that are brighter than Direct3D 11's or darker by two of the software renderer's coverage
// steps of the blended string or more.
int OutsideCoverageSteps(const std::vector<PIXEL>& drawn, const std::vector<PIXEL>& reference)
{
    const int twoSteps = 2 * SMOOTH_BLEND / 16;
    int outside = 0;
    for (size_t i = 0; i < reference.size(); i++) {
        const int want[3] = {reference[i].R, reference[i].G, reference[i].B};
        const int got[3] = {drawn[i].R, drawn[i].G, drawn[i].B};
        for (int k = 0; k < 3; k++) outside += got[k] > want[k] + TOLERANCE || got[k] <= want[k] - twoSteps ? 1 : 0;
    }
    return outside;
}

void ExpectWhatDirect3D11Draws(const TEXT_CASE& c, const std::vector<PIXEL>& drawn,
                               const std::vector<PIXEL>& reference, int width)
{
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), IsLit), 20) << c.Name << ": Direct3D 11 drew it";
    switch (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? c.Soft : SOFT_SAME) {
    case SOFT_SAME: ExpectTheSamePicture(c.Name, drawn, reference, width); break;
    case SOFT_EDGE_CROSS:
        ExpectTheSamePicture(c.Name, drawn, WithEdgeCrosses(reference, width, c.EdgeColor), width);
        break;
    case SOFT_COVERAGE_STEPS: EXPECT_EQ(OutsideCoverageSteps(drawn, reference), 0) << c.Name; break;
    case SOFT_PIXEL_LEFT: ExpectTheSamePicture(c.Name, drawn, OnePixelLeft(reference), width); break;
    case SOFT_NEAR:
        EXPECT_EQ(Strays(drawn, reference, width, c.Reach, c.EdgeColor), 0) << c.Name << ", drawn";
        EXPECT_EQ(Strays(reference, drawn, width, c.Reach, 0), 0) << c.Name << ", Direct3D 11's";
        break;
    case SOFT_NOT_COMPARED: break;
    }
}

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
        ExpectWhatDirect3D11Draws(cases[i], drawn[i], reference[i], width);
    }
}

TEST(TextOnEachBackend, EveryFormDrawsWhatDirect3D11Draws)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "Direct3D 11 draws the pictures the others are compared with");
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

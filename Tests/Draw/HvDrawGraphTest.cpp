// Graph drawing end to end on Direct3D 11: a patterned graph drawn at a
// position, stretched, mirrored, rotated, as a quadrangle, tiled and as a
// region of itself, with its alpha channel or transparent colour honoured
// and in several blend modes. Every case reads the draw target back and maps
// each pixel centre into the graph itself to know the colour it must show;
// a recording back-end operation shows the corners the whole-graph draws pass.
#include "HvDrawTestSupport.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"
#include "../../Source/Library/Public/HarvoMask.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "HvBaseImage.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsDrawGraph.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMemImg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;

namespace {

const int SIDE = 16;
const double PI = 3.14159265358979323846;

// Texel (x, y) of the pattern: red along x, green along y, so every texel differs.
PIXEL Pattern(int x, int y)
{
    return PIXEL{20 + 12 * x, 20 + 12 * y, 90, 255};
}

// A wipe blend graph, dark over its left half, light over its right; dark and light in every channel:
// Direct3D 11 reads a blend graph's blue, Direct3D 9 its alpha.
PIXEL Wipe(int x, int)
{
    int v = x < SIDE / 2 ? 0 : 255;
    return PIXEL{v, v, v, v};
}

// Screen pixel centre to graph coordinates; false when the pixel is not to be checked.
typedef std::function<void(double sx, double sy, double* gx, double* gy)> TO_GRAPH;

// The software blitters weight by alpha / 256, where the devices divide by 255: one level lower.
int ColourTolerance()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? 1 : 0;
}

bool Near(int got, int want, int extra = 0)
{
    return std::abs(got - want) <= ColourTolerance() + extra;
}

// A draw of no area: the devices refuse it, the software drawers have nothing to do.
int NoAreaResult()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? 0 : -1;
}

class GraphDraw : public HarvoTest::DrawDevice {
protected:
    // A graph of the given texels, with an alpha channel unless opaque is set.
    int MakeGraph(int width, int height, std::function<PIXEL(int, int)> texel, bool opaque = false)
    {
        BASEIMAGE image = {};
        if ((opaque ? BaseImage_CreateXRGB8 : BaseImage_CreateARGB8)(width, height, &image) < 0) return -1;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                PIXEL p = texel(x, y);
                BaseImage_SetPixelRGBA(&image, x, y, p.R, p.G, p.B, p.A);
            }
        }
        int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
        BaseImage_Free(&image);
        return graph;
    }

    int PatternGraph() { return MakeGraph(SIDE, SIDE, Pattern); }

    // One draw through the blend graph as a wipe at border 128, in the coordinate mode and with the offset
    // given, which are set back afterwards; the draw's result.
    int DrawThroughWipe(int blend, int coordMode, int offsetX, const std::function<int()>& draw)
    {
        ClearDrawTarget(nullptr);
        SetBlendGraphCoordMode(coordMode);
        SetBlendGraphOffset(offsetX, 0);
        if (AttachBlendGraph(blend, 128, 0) != 0) return -2;
        const int result = draw();
        AttachBlendGraph(-1, 0, 0);
        SetBlendGraphOffset(0, 0);
        SetBlendGraphCoordMode(0);
        return result;
    }

    void Read()
    {
        Pixels = ReadDrawTarget(&Width);
        ASSERT_FALSE(Pixels.empty());
    }

    PIXEL At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }

    // The smallest box inside the given one that holds every pixel with red in it.
    RECT CoveredBox(RECT within) const
    {
        RECT box = {1000, 1000, -1, -1};
        for (int y = within.top; y < within.bottom; y++) {
            for (int x = within.left; x < within.right; x++) {
                if (At(x, y).R == 0) continue;
                box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                           std::max<LONG>(box.bottom, y + 1)};
            }
        }
        return box;
    }

    // Every pixel of the box whose centre maps clearly inside a texel shows that texel, and every
    // one that maps clearly outside the graph shows the background; pixels on texel edges are
    // skipped, and so are those the map answers NaN for. Fails unless most of the box was checked.
    // The software blitters sample at a pixel's corner (which one turns with the image) in fixed point:
    // there a pixel may show what any point just around one of its corners maps to.
    void ExpectMapped(RECT box, TO_GRAPH toGraph, PIXEL background = PIXEL{0, 0, 0, 0}, int width = SIDE,
                      int height = SIDE, std::function<PIXEL(int, int)> texel = Pattern)
    {
        std::vector<std::pair<double, double>> points = {{0.5, 0.5}};
        const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT && !CentreSampled;
        for (int corner = 0; soft && corner < 16; corner++) {
            const double nudge = 0.03;
            double cx = corner & 1, cy = corner >> 1 & 1;
            points.push_back({cx + ((corner & 4) ? nudge : -nudge), cy + ((corner & 8) ? nudge : -nudge)});
        }
        int checked = 0, total = 0;
        for (int y = box.top; y < box.bottom; y++) {
            for (int x = box.left; x < box.right; x++) {
                total++;
                PIXEL got = At(x, y), want = {};
                bool matched = false, judged = false;
                double gx = 0, gy = 0;
                bool ambiguous = false;
                for (size_t k = 0; k < points.size() && !matched; k++) {
                    toGraph(x + points[k].first, y + points[k].second, &gx, &gy);
                    // Near a shape's own edge the software pixel, which covers its whole square, is not judged.
                    ambiguous = ambiguous || std::isnan(gx);
                    if (std::isnan(gx)) continue;
                    bool outside = gx < 0 || gy < 0 || gx >= width || gy >= height;
                    if (!soft) {
                        const double edge = 0.05;
                        outside = gx < -edge || gy < -edge || gx > width + edge || gy > height + edge;
                        double fx = gx - std::floor(gx), fy = gy - std::floor(gy);
                        bool onEdge = fx < edge || fx > 1 - edge || fy < edge || fy > 1 - edge;
                        if (!outside && onEdge) continue;
                        if (!outside && (gx < 0 || gy < 0 || gx >= width || gy >= height)) continue;
                    }
                    want = outside ? background : texel(static_cast<int>(gx), static_cast<int>(gy));
                    judged = true;
                    matched = Near(got.R, want.R, ExtraTolerance) && Near(got.G, want.G, ExtraTolerance) &&
                              Near(got.B, want.B, ExtraTolerance);
                }
                if (!judged || (soft && ambiguous)) continue;
                checked++;
                ASSERT_TRUE(matched) << "pixel " << x << ", " << y << " (graph " << gx << ", " << gy << ") is "
                                     << got.R << " " << got.G << " " << got.B << ", not " << want.R << " "
                                     << want.G << " " << want.B;
            }
        }
        EXPECT_GT(checked, total / 2);
    }

    std::vector<PIXEL> Pixels;
    int Width = 0;
    // The draw fills and samples at pixel centres on the software renderer too: it is judged as on the devices.
    bool CentreSampled = false;
    // Levels a case may lie off beyond the back-end's own tolerance.
    int ExtraTolerance = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The inset of a sixteenth of a texel the devices' two-triangle quadrangle puts on each edge; the
// software one maps the graph's edges onto the corners.
double QuadInset(double g)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) return g;
    return 0.0625 + g * (SIDE - 0.125) / SIDE;
}

} // namespace

TEST_F(GraphDraw, AtAPositionEachPixelShowsItsTexelAndTheGraphIsClippedAtTheEdge)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    const int positions[][2] = {{20, 30}, {-5, -3}};
    for (const auto& p : positions) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraph(p[0], p[1], graph, 0), 0);
        Read();
        int x0 = p[0], y0 = p[1];
        RECT box = {std::max(0, x0 - 4), std::max(0, y0 - 4), x0 + SIDE + 4, y0 + SIDE + 4};
        ExpectMapped(box, [&](double sx, double sy, double* gx, double* gy) {
            *gx = sx - x0;
            *gy = sy - y0;
        });
    }
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphF(40.0f, 50.0f, graph, 0), 0);
    Read();
    ExpectMapped(RECT{36, 46, 60, 70}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 40;
        *gy = sy - 50;
    });
    EXPECT_EQ(RenderGraph(0, 0, graph + 1, 0), -1);
    DisposeGraph(graph, 0);
}

// Reversed corners mirror; the flipped and mirrored forms are stretched draws of the graph's own box.
TEST_F(GraphDraw, StretchedAndFlippedDrawsMapTheCornersOntoTheGraphCorners)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    struct CASE {
        int X1, Y1, X2, Y2;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {40, 40, 72, 56, [&] { return RenderGraphStretched(40, 40, 72, 56, graph, 0); }},
        {72, 40, 40, 56, [&] { return RenderGraphStretched(72, 40, 40, 56, graph, 0); }},
        {40, 88, 88, 40, [&] { return RenderGraphStretchedF(40.0f, 88.0f, 88.0f, 40.0f, graph, 0); }},
        {56, 40, 40, 56, [&] { return RenderGraphMirrored(40, 40, graph, 0); }},
        {56, 56, 40, 40, [&] { return RenderGraphFlipped(40, 40, graph, 0, 1, 5); }},
        {40, 56, 56, 40, [&] { return RenderGraphFlippedF(40.0f, 40.0f, graph, 0, 0, 1); }},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0);
        Read();
        RECT box = {std::min(c.X1, c.X2) - 3, std::min(c.Y1, c.Y2) - 3, std::max(c.X1, c.X2) + 3,
                    std::max(c.Y1, c.Y2) + 3};
        ExpectMapped(box, [&](double sx, double sy, double* gx, double* gy) {
            *gx = (sx - c.X1) * SIDE / (c.X2 - c.X1);
            *gy = (sy - c.Y1) * SIDE / (c.Y2 - c.Y1);
        });
    }
    EXPECT_EQ(RenderGraphStretched(40, 40, 40, 56, graph, 0), NoAreaResult());
    DisposeGraph(graph, 0);
}

namespace {

// One call of the back-end's graph operations: 1 at a position, 2 stretched.
struct GRAPH_CALL {
    int Kind;
    int X[4];
    float F[4];
    int Transparent, IntPos;
};
GRAPH_CALL LastGraphCall;

int RecordDrawGraph(int x, int y, float fx, float fy, GRAPH_HANDLE*, GRAPH_HANDLE*, int transparent, int intPos)
{
    LastGraphCall = GRAPH_CALL{1, {x, y, 0, 0}, {fx, fy, 0, 0}, transparent, intPos};
    return 7;
}

int RecordDrawGraphStretched(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2,
                             GRAPH_HANDLE*, GRAPH_HANDLE*, int transparent, int intPos)
{
    LastGraphCall = GRAPH_CALL{2, {x1, y1, x2, y2}, {fx1, fy1, fx2, fy2}, transparent, intPos};
    return 8;
}

// Puts the recording operations into the active back-end's table for as long as it lives.
struct RECORDING_GRAPH_BODIES {
    GRAPHICS_BACKEND_BODIES* Bodies;
    decltype(GRAPHICS_BACKEND_BODIES::DrawGraph) Draw;
    decltype(GRAPHICS_BACKEND_BODIES::DrawGraphStretched) Stretched;
    explicit RECORDING_GRAPH_BODIES(GRAPHICS_BACKEND_BODIES* bodies)
        : Bodies(bodies), Draw(bodies->DrawGraph), Stretched(bodies->DrawGraphStretched)
    {
        bodies->DrawGraph = RecordDrawGraph;
        bodies->DrawGraphStretched = RecordDrawGraphStretched;
    }
    ~RECORDING_GRAPH_BODIES()
    {
        Bodies->DrawGraph = Draw;
        Bodies->DrawGraphStretched = Stretched;
    }
};

} // namespace

// The whole-graph draws hand the back-end the integer corners (floats truncated toward zero) beside the
// caller's floats, integer-position flag 1 only from the integer forms, stretched corners in the caller's
// order, and the flipped and mirrored forms the graph's own box turned over; the back-end's result comes back.
TEST_F(GraphDraw, WholeGraphDrawsHandTheBackEndTruncatedCornersInTheCallersOrder)
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies == nullptr) GTEST_SKIP() << "the software renderer draws graphs without the back-end operations";
    int graph = MakeGraph(16, 8, Pattern);
    ASSERT_NE(graph, -1);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
        GRAPH_CALL Want;
    };
    const CASE cases[] = {
        {"at", [&] { return RenderGraph(3, 4, graph, 1); }, {1, {3, 4, 0, 0}, {3, 4, 0, 0}, 1, 1}},
        {"at F", [&] { return RenderGraphF(10.9f, -0.5f, graph, 0); }, {1, {10, 0, 0, 0}, {10.9f, -0.5f, 0, 0}, 0, 0}},
        {"at F left", [&] { return RenderGraphF(-2.7f, 5.2f, graph, 3); }, {1, {-2, 5, 0, 0}, {-2.7f, 5.2f, 0, 0}, 3, 0}},
        {"stretched", [&] { return RenderGraphStretched(100, 0, 0, 50, graph, 1); },
         {2, {100, 0, 0, 50}, {100, 0, 0, 50}, 1, 1}},
        {"stretched flat", [&] { return RenderGraphStretched(5, 5, 5, 20, graph, 1); },
         {2, {5, 5, 5, 20}, {5, 5, 5, 20}, 1, 1}},
        {"stretched F", [&] { return RenderGraphStretchedF(1.9f, -1.5f, 30.2f, 40.99f, graph, 0); },
         {2, {1, -1, 30, 40}, {1.9f, -1.5f, 30.2f, 40.99f}, 0, 0}},
        {"flipped none", [&] { return RenderGraphFlipped(3, 4, graph, 1, 0, 0); }, {1, {3, 4, 0, 0}, {3, 4, 0, 0}, 1, 1}},
        {"flipped x 5", [&] { return RenderGraphFlipped(3, 4, graph, 1, 5, 0); },
         {2, {19, 4, 3, 12}, {19, 4, 3, 12}, 1, 1}},
        {"flipped y", [&] { return RenderGraphFlipped(3, 4, graph, 1, 0, 1); },
         {2, {3, 12, 19, 4}, {3, 12, 19, 4}, 1, 1}},
        {"flipped both", [&] { return RenderGraphFlipped(3, 4, graph, 1, -1, 2); },
         {2, {19, 12, 3, 4}, {19, 12, 3, 4}, 1, 1}},
        {"mirrored", [&] { return RenderGraphMirrored(3, 4, graph, 1); }, {2, {19, 4, 3, 12}, {19, 4, 3, 12}, 1, 1}},
        {"flipped F none", [&] { return RenderGraphFlippedF(2.5f, 1.5f, graph, 0, 0, 0); },
         {1, {2, 1, 0, 0}, {2.5f, 1.5f, 0, 0}, 0, 0}},
        {"flipped F x", [&] { return RenderGraphFlippedF(2.5f, 1.5f, graph, 0, 1, 0); },
         {2, {18, 1, 2, 9}, {18.5f, 1.5f, 2.5f, 9.5f}, 0, 0}},
        {"flipped F both", [&] { return RenderGraphFlippedF(2.5f, 1.5f, graph, 0, 1, 1); },
         {2, {18, 9, 2, 1}, {18.5f, 9.5f, 2.5f, 1.5f}, 0, 0}},
        {"mirrored F", [&] { return RenderGraphMirroredF(2.5f, 1.5f, graph, 0); },
         {2, {18, 1, 2, 9}, {18.5f, 1.5f, 2.5f, 9.5f}, 0, 0}},
    };
    {
        RECORDING_GRAPH_BODIES recording(bodies);
        for (const CASE& c : cases) {
            LastGraphCall = GRAPH_CALL{};
            EXPECT_EQ(c.Draw(), c.Want.Kind == 1 ? 7 : 8) << c.Name;
            const GRAPH_CALL& got = LastGraphCall;
            EXPECT_EQ(got.Kind, c.Want.Kind) << c.Name;
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(got.X[k], c.Want.X[k]) << c.Name << " integer " << k;
                EXPECT_EQ(got.F[k], c.Want.F[k]) << c.Name << " float " << k;
            }
            EXPECT_EQ(got.Transparent, c.Want.Transparent) << c.Name;
            EXPECT_EQ(got.IntPos, c.Want.IntPos) << c.Name;
        }
        // An empty draw area: nothing reaches the back-end, and only the forms that read the graph's size
        // look at the handle first.
        ASSERT_EQ(SetDrawClipRect(10, 10, 10, 40), 0);
        const struct {
            const char* Name;
            std::function<int(int)> Draw;
            int BadHandle;
        } empty[] = {
            {"at", [](int g) { return RenderGraph(1, 1, g, 0); }, 0},
            {"at F", [](int g) { return RenderGraphF(1, 1, g, 0); }, 0},
            {"stretched", [](int g) { return RenderGraphStretched(1, 1, 9, 9, g, 0); }, 0},
            {"stretched F", [](int g) { return RenderGraphStretchedF(1, 1, 9, 9, g, 0); }, 0},
            {"flipped", [](int g) { return RenderGraphFlipped(1, 1, g, 0, 1, 0); }, -1},
            {"flipped F", [](int g) { return RenderGraphFlippedF(1, 1, g, 0, 0, 1); }, -1},
            {"mirrored", [](int g) { return RenderGraphMirrored(1, 1, g, 0); }, -1},
            {"mirrored F", [](int g) { return RenderGraphMirroredF(1, 1, g, 0); }, -1},
        };
        LastGraphCall = GRAPH_CALL{};
        for (const auto& c : empty) {
            EXPECT_EQ(c.Draw(graph), 0) << c.Name;
            EXPECT_EQ(c.Draw(-1), c.BadHandle) << c.Name;
        }
        EXPECT_EQ(LastGraphCall.Kind, 0);
        ResetDrawClipRect();
    }
    DisposeGraph(graph, 0);
}

// An even-sized graph turns about its centre, which sits on the given position.
TEST_F(GraphDraw, RotatedDrawsTurnClockwiseAboutTheCentre)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    struct CASE {
        double Scale, Angle;
        int FlipX;
    };
    const CASE cases[] = {{1.0, PI / 2, 0}, {2.0, 0.0, 0}, {1.5, PI / 6, 0}, {1.0, PI, 1}};
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraphRotated(100, 100, c.Scale, c.Angle, graph, 0, c.FlipX, 0), 0);
        Read();
        double cs = std::cos(c.Angle), sn = std::sin(c.Angle);
        ExpectMapped(RECT{60, 60, 140, 140}, [&](double sx, double sy, double* gx, double* gy) {
            double dx = sx - 100, dy = sy - 100;
            double ox = (dx * cs + dy * sn) / c.Scale, oy = (-dx * sn + dy * cs) / c.Scale;
            *gx = 8 + (c.FlipX ? -ox : ox);
            *gy = 8 + oy;
        });
    }
    EXPECT_EQ(RenderGraphRotated(100, 100, 0.0, 0.5, graph, 0, 0, 0), NoAreaResult());
    // A pivot at the top-left corner with no turn and no scale is a plain draw there.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphPivoted(30, 40, 0, 0, 1.0, 0.0, graph, 0, 0, 0), 0);
    Read();
    ExpectMapped(RECT{26, 36, 50, 60}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 30;
        *gy = sy - 40;
    });
    // Pivoting on the centre by a quarter turn matches the centred rotation.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphPivotedF(100.0f, 100.0f, 8.0f, 8.0f, 1.0, PI / 2, graph, 0, 0, 0), 0);
    Read();
    ExpectMapped(RECT{80, 80, 120, 120}, [](double sx, double sy, double* gx, double* gy) {
        *gx = 8 + (sy - 100);
        *gy = 8 - (sx - 100);
    });
    DisposeGraph(graph, 0);
}

// At a whole position, unturned, a graph of any size lands texel for texel: an odd side has its middle texel
// on the position's pixel, an even one the texel after its middle; point or linear sampled alike (linear
// sampling would blur a graph put half a pixel off). Twice the size, every texel covers two by two pixels.
TEST_F(GraphDraw, RotatedGraphsOfOddSizesLandTexelForTexel)
{
    const int sizes[][2] = {{31, 31}, {33, 17}, {32, 31}, {17, 32}};
    auto texel = [](int x, int y) { return PIXEL{10 + 7 * x, 10 + 7 * y, 90, 255}; };
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        int graph = MakeGraph(w, h, texel);
        ASSERT_NE(graph, -1);
        const int left = 100 - w / 2, top = 100 - h / 2;
        struct CASE {
            const char* Name;
            int Sampling;
            double Scale;
            std::function<int()> Draw;
        };
        const CASE cases[] = {
            {"point", 0, 1, [&] { return RenderGraphRotated(100, 100, 1.0, 0.0, graph, 0, 0, 0); }},
            {"linear", 1, 1, [&] { return RenderGraphRotated(100, 100, 1.0, 0.0, graph, 0, 0, 0); }},
            {"float form, point", 0, 1, [&] { return RenderGraphRotatedF(100.0f, 100.0f, 1.0, 0.0, graph, 0, 0, 0); }},
            {"twice, point", 0, 2, [&] { return RenderGraphRotated(100, 100, 2.0, 0.0, graph, 0, 0, 0); }},
        };
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " + c.Name);
            if (soft && c.Sampling != 0) continue;
            ASSERT_EQ(SetDrawSamplingMode(c.Sampling), 0);
            ClearDrawTarget(nullptr);
            ASSERT_EQ(c.Draw(), 0);
            Read();
            // Scaled, the graph's middle lies on the position's top-left corner.
            const double x0 = c.Scale == 1 ? left : 100 - w * c.Scale / 2, y0 = c.Scale == 1 ? top : 100 - h * c.Scale / 2;
            ExpectMapped(RECT{static_cast<LONG>(x0) - 3, static_cast<LONG>(y0) - 3,
                              static_cast<LONG>(x0 + w * c.Scale) + 3, static_cast<LONG>(y0 + h * c.Scale) + 3},
                         [&](double sx, double sy, double* gx, double* gy) {
                             *gx = (sx - x0) / c.Scale;
                             *gy = (sy - y0) / c.Scale;
                         },
                         PIXEL{0, 0, 0, 0}, w, h, texel);
        }
        SetDrawSamplingMode(0);
        DisposeGraph(graph, 0);
    }
}

// Turned by a quarter, a half or three quarters at a whole position, a graph sits where the unturned one sits:
// one with two odd sides turns about its middle texel, which stays on the position's pixel; any other about the
// position's top-left corner, which holds the graph point before its middle. It covers the unturned box turned
// about that point, and every pixel shows the texel its centre turns back onto (nearest sampling), on every
// back-end.
TEST_F(GraphDraw, TurnedGraphsSitWhereTheUnturnedOnesSit)
{
    const int sizes[][2] = {{31, 31}, {33, 17}, {32, 31}, {17, 32}, {32, 32}};
    const double angles[] = {PI / 2, PI, 3 * PI / 2};
    auto texel = [](int x, int y) { return PIXEL{10 + 7 * x, 10 + 7 * y, 90, 255}; };
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    const int X = 190, Y = 140;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const bool odd = w % 2 == 1 && h % 2 == 1;
        // The turning point on the screen and in the graph.
        const double px = X + (odd ? 0.5 : 0.0), py = Y + (odd ? 0.5 : 0.0);
        const double gx0 = odd ? w / 2.0 : (w - w % 2) / 2, gy0 = odd ? h / 2.0 : (h - h % 2) / 2;
        int graph = MakeGraph(w, h, texel);
        ASSERT_NE(graph, -1);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraphRotated(X, Y, 1.0, 0.0, graph, 0, 0, 0), 0);
        Read();
        const RECT unturned = CoveredBox(RECT{X - 40, Y - 40, X + 40, Y + 40});
        for (double angle : angles) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " by " + std::to_string(angle));
            ClearDrawTarget(nullptr);
            ASSERT_EQ(RenderGraphRotated(X, Y, 1.0, angle, graph, 0, 0, 0), 0);
            Read();
            // The unturned box's corners turned about the turning point (clockwise on the screen).
            const int quarter = static_cast<int>(std::lround(angle / (PI / 2)));
            auto turn = [&](double x, double y, double* tx, double* ty) {
                double dx = x - px, dy = y - py;
                for (int k = 0; k < quarter; k++) std::swap(dx, dy), dx = -dx;
                *tx = px + dx;
                *ty = py + dy;
            };
            double ax = 0, ay = 0, bx = 0, by = 0;
            turn(unturned.left, unturned.top, &ax, &ay);
            turn(unturned.right, unturned.bottom, &bx, &by);
            const RECT want = {static_cast<LONG>(std::lround(std::min(ax, bx))),
                               static_cast<LONG>(std::lround(std::min(ay, by))),
                               static_cast<LONG>(std::lround(std::max(ax, bx))),
                               static_cast<LONG>(std::lround(std::max(ay, by)))};
            const RECT box = CoveredBox(RECT{X - 40, Y - 40, X + 40, Y + 40});
            // The software blitters sample a turned graph at pixel corners: its edges may lie a pixel off
            // (README limits), and the texels are checked around the corners instead.
            EXPECT_TRUE(soft || SameRect(box, want)) << box.left << ", " << box.top << " - " << box.right << ", "
                                             << box.bottom << " where the unturned one covers " << unturned.left
                                             << ", " << unturned.top << " - " << unturned.right << ", "
                                             << unturned.bottom;
            const double cs = std::cos(angle), sn = std::sin(angle);
            ExpectMapped(RECT{X - 30, Y - 30, X + 30, Y + 30},
                         [&](double sx, double sy, double* gx, double* gy) {
                             const double dx = sx - px, dy = sy - py;
                             *gx = gx0 + dx * cs + dy * sn;
                             *gy = gy0 - dx * sn + dy * cs;
                         },
                         PIXEL{0, 0, 0, 0}, w, h, texel);
        }
        DisposeGraph(graph, 0);
    }
}

// A billboard of a graph held in several texture tiles, mirrored either way, shows the same picture as the
// graph held in one: each tile moves to the mirrored place of its part.
TEST_F(GraphDraw, AMirroredBillboardOfSeveralTilesShowsTheMirroredPicture)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws no graphs in the 3D scene (README limits)");
    const int side = 32;
    auto texel = [](int x, int y) { return PIXEL{20 + 7 * x, 20 + 7 * y, 90, 255}; };
    int whole = MakeGraph(side, side, texel);
    SetMaxTextureSize(16);
    int tiled = MakeGraph(side, side, texel);
    SetMaxTextureSize(0);
    ASSERT_NE(whole, -1);
    ASSERT_NE(tiled, -1);
    ASSERT_EQ(Graphics_GetGraphRecord(tiled, 0)->DrawInfoCount, 4);
    ASSERT_EQ(SetDrawSamplingMode(0), 0);
    const int flips[][2] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto& flip : flips) {
        SCOPED_TRACE("mirrored " + std::to_string(flip[0]) + ", flipped " + std::to_string(flip[1]));
        std::vector<PIXEL> pictures[2];
        int graphs[2] = {whole, tiled};
        for (int i = 0; i < 2; i++) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(RenderGraphBillboard(VEC3{320, 240, 0}, 0.5f, 0.5f, 128, 0.0f, graphs[i], 0, flip[0], flip[1]), 0);
            Read();
            pictures[i] = Pixels;
        }
        int lit = 0, differing = 0;
        for (size_t k = 0; k < pictures[0].size(); k++) {
            const PIXEL &a = pictures[0][k], &b = pictures[1][k];
            if (a.R != 0) lit++;
            if (std::abs(a.R - b.R) > 8 || std::abs(a.G - b.G) > 8) differing++;
        }
        EXPECT_GT(lit, 100 * 100);
        EXPECT_LT(differing, lit / 100) << "of " << lit;
    }
    DisposeGraph(whole, 0);
    DisposeGraph(tiled, 0);
}

TEST_F(GraphDraw, QuadrangleMapsTheGraphCornersOntoTheGivenCorners)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    // An axis-aligned box is a stretched draw.
    ASSERT_EQ(RenderGraphQuad(10, 10, 42, 10, 42, 26, 10, 26, graph, 0), 0);
    Read();
    ExpectMapped(RECT{6, 6, 46, 30}, [](double sx, double sy, double* gx, double* gy) {
        *gx = (sx - 10) / 2;
        *gy = sy - 10;
    });
    // A sheared parallelogram, once with the corners listed anticlockwise (mirrored).
    for (int mirrored = 0; mirrored < 2; mirrored++) {
        ClearDrawTarget(nullptr);
        if (mirrored) {
            ASSERT_EQ(RenderGraphQuadF(58, 40, 42, 40, 50, 56, 66, 56, graph, 0), 0);
        } else {
            ASSERT_EQ(RenderGraphQuadF(42, 40, 58, 40, 66, 56, 50, 56, graph, 0), 0);
        }
        Read();
        ExpectMapped(RECT{38, 36, 70, 60}, [&](double sx, double sy, double* gx, double* gy) {
            double rowY = sy - 40, rowX = sx - 42 - rowY / 2;
            if (rowX < 0 || rowX > SIDE || rowY < 0 || rowY > SIDE) {
                *gx = rowX;
                *gy = rowY;
                return;
            }
            *gx = QuadInset(mirrored ? SIDE - rowX : rowX);
            *gy = QuadInset(rowY);
        });
    }
    // A trapezoid is subdivided: its corners still show the graph's corner texels.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphQuadF(100, 100, 140, 100, 160, 140, 80, 140, graph, 0), 0);
    Read();
    const struct {
        int X, Y, Tx, Ty;
    } corners[] = {{101, 101, 0, 0}, {138, 101, 15, 0}, {82, 138, 0, 15}, {157, 138, 15, 15}};
    for (const auto& c : corners) {
        EXPECT_NEAR(At(c.X, c.Y).R, Pattern(c.Tx, c.Ty).R, ColourTolerance()) << c.X << ", " << c.Y;
        EXPECT_NEAR(At(c.X, c.Y).G, Pattern(c.Tx, c.Ty).G, ColourTolerance()) << c.X << ", " << c.Y;
    }
    EXPECT_EQ(At(85, 101).B, 0);
    DisposeGraph(graph, 0);
}

// Where a point of the screen falls on the graph when a quadrangle (corners in Z order) is cut into
// the 8 x 8 grid: rows of vertices spread evenly from the top edge to the bottom edge, each row
// evenly from its left end to its right end, each cell split along the diagonal from its top-left
// corner (as the strips of both devices split it) and mapped affinely. Points outside the quadrangle
// map well outside the graph.
void GridToGraph(const double* x, const double* y, double sx, double sy, double* gx, double* gy)
{
    const int n = 8;
    double px[n][n], py[n][n];
    for (int i = 0; i < n; i++) {
        double lx = x[0] + (x[2] - x[0]) * i / (n - 1), ly = y[0] + (y[2] - y[0]) * i / (n - 1);
        double rx = x[1] + (x[3] - x[1]) * i / (n - 1), ry = y[1] + (y[3] - y[1]) * i / (n - 1);
        for (int j = 0; j < n; j++) {
            px[i][j] = lx + (rx - lx) * j / (n - 1);
            py[i][j] = ly + (ry - ly) * j / (n - 1);
        }
    }
    *gx = *gy = -10;
    const double step = static_cast<double>(SIDE) / (n - 1);
    for (int i = 0; i + 1 < n; i++) {
        for (int j = 0; j + 1 < n; j++) {
            // The cell's corners tl, tr, bl, br as (row, column), and its two triangles.
            const int corner[4][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
            const int halves[2][3] = {{0, 1, 3}, {0, 3, 2}};
            for (const auto& t : halves) {
                const int* a = corner[t[0]];
                const int* b = corner[t[1]];
                const int* c = corner[t[2]];
                double ax = px[a[0]][a[1]], ay = py[a[0]][a[1]];
                double bx = px[b[0]][b[1]] - ax, by = py[b[0]][b[1]] - ay;
                double cx = px[c[0]][c[1]] - ax, cy = py[c[0]][c[1]] - ay;
                double det = bx * cy - by * cx;
                double wb = ((sx - ax) * cy - (sy - ay) * cx) / det, wc = (bx * (sy - ay) - by * (sx - ax)) / det;
                if (wb < 0 || wc < 0 || wb + wc > 1) continue;
                *gx = step * (a[1] + wb * (b[1] - a[1]) + wc * (c[1] - a[1]));
                *gy = step * (a[0] + wb * (b[0] - a[0]) + wc * (c[0] - a[0]));
                return;
            }
        }
    }
}

// A float trapezoid is no parallelogram: it is cut into the 8 x 8 grid, and every pixel shows the
// texel its place in the grid's cells maps to, the same on every device. The grid is drawn at once,
// as one indexed draw of triangle strips, and leaves nothing in the vertex batch: a flush after it
// draws nothing more.
TEST_F(GraphDraw, TrapezoidFollowsTheGridCells)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer maps a free quadrangle by its own textured "
                                                "quadrangle drawer, not a grid");
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    const double x[4] = {100, 140, 80, 160}, y[4] = {100, 100, 140, 140};
    // A box first, so that the batch holds vertices the grid must draw before itself.
    ASSERT_EQ(RenderBox(10, 10, 20, 20, 0xFFFFFF, TRUE), 0);
    int calls = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderGraphQuadF(100, 100, 140, 100, 160, 140, 80, 140, graph, 0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "the box's batch, then one indexed draw of the 7 bands";
    Graphics_Platform_FlushVertexBatch(0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "the grid goes around the batch";
    Read();
    EXPECT_EQ(At(15, 15).R, 255) << "the box drawn before the grid";
    ExpectMapped(RECT{76, 96, 164, 144}, [&](double sx, double sy, double* gx, double* gy) {
        GridToGraph(x, y, sx, sy, gx, gy);
    });
    DisposeGraph(graph, 0);
}

// The device's grid drawer, the same vertex layout on both: fewer than 2 columns or rows, more than
// 499 columns (a band would not fit the 1000 indices of one list) or more vertices than 16-bit indices
// reach are refused; a grid of 100 columns by 20 rows takes 2 x 100 + 2 indices a band, so four of its
// 19 bands fit one list and it is drawn in 5 draws. A drawer whose device is not running draws nothing
// and answers 0.
TEST_F(GraphDraw, GridDrawerSplitsItsBandsIntoLists)
{
    static_assert(sizeof(VERTEX_TEX_2D) == sizeof(D3D9_VERTEX_2D_TEX), "one grid serves both drawers");
    const bool d3d11 = HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11;
    const bool d3d9 = HarvoTest::IsD3D9Backend(HarvoTest::TestBackend);
    const struct {
        const char* Name;
        bool Running;
        std::function<int(const VERTEX_TEX_2D*, int, int)> Draw;
    } drawers[] = {
        {"Direct3D 11", d3d11, Graphics_D3D11_DrawVertexGrid},
        {"Direct3D 9", d3d9,
         [](const VERTEX_TEX_2D* grid, int columns, int rows) {
             return Graphics_D3D9_DrawVertexGridStrip(reinterpret_cast<const D3D9_VERTEX_2D_TEX*>(grid), columns,
                                                      rows);
         }},
    };
    std::vector<VERTEX_TEX_2D> grid(300 * 220);
    for (size_t i = 0; i < grid.size(); i++) {
        grid[i] = VERTEX_TEX_2D{static_cast<float>(i % 100), static_cast<float>(i / 100 % 20), 0.0f, 1.0f, 0, 0, 0};
    }
    for (const auto& d : drawers) {
        for (const auto& size : {std::pair<int, int>{1, 8}, {8, 1}, {500, 2}, {300, 220}}) {
            EXPECT_EQ(d.Draw(grid.data(), size.first, size.second), d.Running ? -1 : 0)
                << d.Name << ", " << size.first << " x " << size.second;
        }
        Graphics_Platform_FlushVertexBatch(0);
        int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(d.Draw(grid.data(), 100, 20), 0) << d.Name;
        EXPECT_EQ(GraphicsState.DrawCallCount - calls, d.Running ? 5 : 0) << d.Name;
        calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(d.Draw(grid.data(), 499, 2), 0) << d.Name;
        EXPECT_EQ(GraphicsState.DrawCallCount - calls, d.Running ? 1 : 0) << d.Name << ": the widest band fits one list";
    }
}

// A DXT1 file of 8 x 8 pixels in four blocks: block k runs from a pure colour (red, green, blue,
// white) down to black, and pixel i of a block takes index (i + k) mod 4. c0 > c1: four colours, the
// thirds 170 and 85 of a full channel.
std::vector<uint8_t> Dxt1File()
{
    std::vector<uint8_t> file(128, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    memcpy(file.data(), "DDS ", 4);
    put32(4, 124);
    put32(8, 0x1007);
    put32(12, 8);
    put32(16, 8);
    put32(76, 32);
    put32(80, 4);
    memcpy(file.data() + 84, "DXT1", 4);
    put32(108, 0x1000);
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int k = 0; k < 4; k++) {
        uint32_t indices = 0;
        for (int i = 0; i < 16; i++) indices |= static_cast<uint32_t>((i + k) % 4) << (2 * i);
        const uint8_t block[8] = {static_cast<uint8_t>(colours[k]), static_cast<uint8_t>(colours[k] >> 8), 0, 0,
                                  static_cast<uint8_t>(indices), static_cast<uint8_t>(indices >> 8),
                                  static_cast<uint8_t>(indices >> 16), static_cast<uint8_t>(indices >> 24)};
        file.insert(file.end(), block, block + 8);
    }
    return file;
}

// Kept compressed on the devices and expanded on the software renderer, a DXT1 graph shows every
// block where it belongs: each pixel the colour its index picks between its block's two colours.
TEST_F(GraphDraw, Dxt1GraphShowsEveryBlockInPlace)
{
    std::vector<uint8_t> file = Dxt1File();
    int graph = MakeGraphFromMemory(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(graph, -1);
    ASSERT_EQ(RenderGraph(10, 20, graph, 0), 0);
    Read();
    const PIXEL pure[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const int share[4] = {3, 0, 2, 1}; // thirds of the pure colour that indices 0 to 3 keep
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int k = (y / 4) * 2 + x / 4, i = (y % 4) * 4 + x % 4;
            int level = 255 * share[(i + k) % 4] / 3;
            PIXEL want = {pure[k].R ? level : 0, pure[k].G ? level : 0, pure[k].B ? level : 0, 255};
            PIXEL got = At(10 + x, 20 + y);
            EXPECT_NEAR(got.R, want.R, 1) << x << ", " << y;
            EXPECT_NEAR(got.G, want.G, 1) << x << ", " << y;
            EXPECT_NEAR(got.B, want.B, 1) << x << ", " << y;
        }
    }
    DisposeGraph(graph, 0);
}

#ifndef HV_TEST_FILES
#define HV_TEST_FILES ""
#endif

// The real DDS files of the image tests that come with a reference picture (tools/fetch-test-files.sh),
// drawn as graphs without their alpha: every pixel shows the reference's colour, within one level for
// the devices' own block decoding.
TEST_F(GraphDraw, RealBlockCompressedFilesDrawTheirReferencePictures)
{
    const std::string folder = std::string("Z:") + HV_TEST_FILES + "/pillow/Tests/images/";
    const char* files[] = {"dxt1-rgb-4bbp-noalpha_MipMaps-1", "dxt3-argb-8bbp-explicitalpha_MipMaps-1",
                           "dxt5-argb-8bbp-interpolatedalpha_MipMaps-1", "bc7-argb-8bpp_MipMaps-1",
                           "DXGI_FORMAT_BC7_UNORM_SRGB"};
    BASEIMAGE probe = {};
    if (BaseImage_LoadFile((folder + files[0] + ".png").c_str(), &probe, 0) != 0) {
        GTEST_SKIP() << "no real image files: run tools/fetch-test-files.sh";
    }
    BaseImage_Free(&probe);
    for (const char* name : files) {
        SCOPED_TRACE(name);
        BASEIMAGE reference = {};
        ASSERT_EQ(BaseImage_LoadFile((folder + name + ".png").c_str(), &reference, 0), 0);
        int graph = ReadGraphFromFile((folder + name + ".dds").c_str());
        ASSERT_NE(graph, -1);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraph(0, 0, graph, 0), 0);
        Read();
        int wrong = 0;
        for (int y = 0; y < reference.Height; y++) {
            for (int x = 0; x < reference.Width; x++) {
                int r = 0, g = 0, b = 0;
                BaseImage_GetPixelRGBA(&reference, x, y, &r, &g, &b, nullptr);
                PIXEL got = At(x, y);
                bool close = std::abs(got.R - r) <= 1 && std::abs(got.G - g) <= 1 && std::abs(got.B - b) <= 1;
                if (!close && wrong++ == 0) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << got.R << " " << got.G << " " << got.B
                                  << ", not " << r << " " << g << " " << b;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        BaseImage_Free(&reference);
        DisposeGraph(graph, 0);
    }
}

// In the two-triangle mode a quadrangle that is no parallelogram is drawn as two affine halves of the graph:
// its upper-left triangle onto the top-left, top-right and bottom-left corners, the lower-right one onto
// the other three, each texel where the half's own map puts it. Pixels within a pixel of the diagonal,
// which either half may take, are not judged.
TEST_F(GraphDraw, TheTwoTriangleModeMapsEachHalfOfTheGraphAffinely)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    // Corners top-left, top-right, bottom-right, bottom-left, as the drawing function takes them.
    const double P[4][2] = {{100, 100}, {140, 100}, {170, 150}, {80, 140}};
    ASSERT_EQ(SetModifiedGraphDrawMode(1), 0);
    ASSERT_EQ(RenderGraphQuad(100, 100, 140, 100, 170, 150, 80, 140, graph, 0), 0);
    ASSERT_EQ(SetModifiedGraphDrawMode(0), 0);
    Read();
    // Screen = origin + gx / SIDE * a + gy / SIDE * b, solved for (gx, gy).
    auto solve = [](double sx, double sy, const double* o, const double* a, const double* b, double* gx, double* gy) {
        double det = a[0] * b[1] - a[1] * b[0];
        double dx = sx - o[0], dy = sy - o[1];
        *gx = (dx * b[1] - dy * b[0]) / det * SIDE;
        *gy = (a[0] * dy - a[1] * dx) / det * SIDE;
    };
    ExpectMapped(RECT{76, 96, 174, 154}, [&](double sx, double sy, double* gx, double* gy) {
        // The diagonal from the top-right to the bottom-left corner, and the side of it the pixel lies on.
        const double dx = P[3][0] - P[1][0], dy = P[3][1] - P[1][1];
        const double side = ((sx - P[1][0]) * dy - (sy - P[1][1]) * dx) / std::sqrt(dx * dx + dy * dy);
        if (std::fabs(side) < 1.0) {
            *gx = *gy = NAN;
            return;
        }
        if (side < 0) {
            const double a[2] = {P[1][0] - P[0][0], P[1][1] - P[0][1]}, b[2] = {P[3][0] - P[0][0], P[3][1] - P[0][1]};
            solve(sx, sy, P[0], a, b, gx, gy);
            return;
        }
        const double a[2] = {P[2][0] - P[3][0], P[2][1] - P[3][1]}, b[2] = {P[2][0] - P[1][0], P[2][1] - P[1][1]};
        solve(sx, sy, P[2], a, b, gx, gy);
        *gx += SIDE;
        *gy += SIDE;
    });
    DisposeGraph(graph, 0);
}

// With textures of at most 16 x 16 a 32 x 32 graph is held in four tiles; every draw still shows
// each texel where it belongs, and a list draw, which needs one tile, is refused.
TEST_F(GraphDraw, GraphsOfSeveralTilesDrawTileByTile)
{
    const int side = 32;
    auto texel = [](int x, int y) { return PIXEL{8 * x, 8 * y, 90, 255}; };
    SetMaxTextureSize(16);
    int graph = MakeGraph(side, side, texel);
    SetMaxTextureSize(0);
    ASSERT_NE(graph, -1);
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    // The software renderer holds every graph in one software image.
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    EXPECT_EQ(record->DrawInfoCount, soft ? 0 : 4);
    const PIXEL none = {0, 0, 0, 0};
    ASSERT_EQ(RenderGraph(20, 30, graph, 0), 0);
    Read();
    ExpectMapped(RECT{16, 26, 56, 66}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 20;
        *gy = sy - 30;
    }, none, side, side, texel);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphStretched(148, 20, 100, 84, graph, 0), 0);
    Read();
    ExpectMapped(RECT{96, 16, 152, 88}, [](double sx, double sy, double* gx, double* gy) {
        *gx = (sx - 148) * 32 / -48;
        *gy = (sy - 20) / 2;
    }, none, side, side, texel);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphRotated(100, 100, 1.0, PI / 2, graph, 0, 0, 0), 0);
    Read();
    ExpectMapped(RECT{80, 80, 120, 120}, [](double sx, double sy, double* gx, double* gy) {
        *gx = 16 + (sy - 100);
        *gy = 16 - (sx - 100);
    }, none, side, side, texel);
    const GRAPH_LIST_VERTEX quad[4] = {{0, 0, 0, 0}, {8, 0, 1, 0}, {0, 8, 0, 1}, {8, 8, 1, 1}};
    GRAPH_QUAD_LIST list = {1, quad, graph, 0, 0};
    EXPECT_EQ(Graphics_DrawQuadList2D(&list), soft ? 0 : -1);
    DisposeGraph(graph, 0);
}

// A region across the tiles of a graph held in several textures is drawn through a temporary sub-graph
// by the float forms (one quad can show one tile only), mirrored and stretched as asked, and the clip
// form draws it from the whole graph; no handle is left behind.
TEST_F(GraphDraw, RegionsAcrossTilesShowTheirTexels)
{
    const int side = 32;
    auto texel = [](int x, int y) { return PIXEL{8 * x, 8 * y, 90, 255}; };
    SetMaxTextureSize(16);
    int graph = MakeGraph(side, side, texel);
    SetMaxTextureSize(0);
    ASSERT_NE(graph, -1);
    int handles = GetGraphHandleCount();
    struct CASE {
        const char* What;
        int FlipX, FlipY, Scale;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"int region", 0, 0, 1, [&] { return RenderGraphRegionF(50.0f, 60.0f, 10, 12, 12, 8, graph, 0, 0, 0); }},
        {"int region, flip x", 1, 0, 1, [&] { return RenderGraphRegionF(50.0f, 60.0f, 10, 12, 12, 8, graph, 0, 1, 0); }},
        {"float region, flip y", 0, 1, 1, [&] {
             return RenderGraphFloatRegionF(50.0f, 60.0f, 10.0f, 12.0f, 12.0f, 8.0f, graph, 0, 0, 1);
         }},
        {"float region stretched", 0, 0, 2, [&] {
             return RenderGraphFloatRegionStretchedF(50.0f, 60.0f, 74.0f, 76.0f, 10.0f, 12.0f, 12.0f, 8.0f, graph, 0);
         }},
        {"clip, flip x", 1, 0, 1, [&] { return RenderGraphRegion(50, 60, 10, 12, 12, 8, graph, 0, 1, 0); }},
    };
    const PIXEL none = {0, 0, 0, 0};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0);
        EXPECT_EQ(GetGraphHandleCount(), handles);
        Read();
        ExpectMapped(RECT{44, 54, 80, 82}, [&](double sx, double sy, double* gx, double* gy) {
            double rx = (sx - 50) / c.Scale, ry = (sy - 60) / c.Scale;
            bool inside = rx >= 0 && rx <= 12 && ry >= 0 && ry <= 8;
            *gx = inside ? 10 + (c.FlipX ? 12 - rx : rx) : -1;
            *gy = inside ? 12 + (c.FlipY ? 8 - ry : ry) : -1;
        }, none, side, side, texel);
    }
    DisposeGraph(graph, 0);
}

// A triangle list maps each vertex's texture coordinates: here the graph's upper-left half at twice its size.
TEST_F(GraphDraw, TriangleListDrawsTexturedTriangles)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    const GRAPH_LIST_VERTEX triangle[3] = {{10, 10, 0, 0}, {42, 10, 1, 0}, {10, 42, 0, 1}};
    GRAPH_TRIANGLE_LIST list = {1, triangle, graph, 0, 0};
    ASSERT_EQ(Graphics_DrawTriangleList2D(&list), 0);
    Read();
    ExpectMapped(RECT{6, 6, 46, 46}, [](double sx, double sy, double* gx, double* gy) {
        double rx = sx - 10, ry = sy - 10;
        bool nearDiagonal = std::fabs(rx + ry - 32) < 1.5;
        *gx = nearDiagonal ? NAN : rx + ry > 32 ? -1 : rx / 2;
        *gy = ry / 2;
    });
    DisposeGraph(graph, 0);
}

// A 128 x 96 fill with a 16 x 16 graph: 13 x 13 tiles whose first top-left corner lies at
// (64 - 104, 48 - 104); nothing outside the rectangle, and the draw area back afterwards.
TEST_F(GraphDraw, TiledFillRepeatsTheGraphInsideTheRectangleOnly)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    RECT before = {};
    GetDrawClipRect(&before);
    ASSERT_EQ(RenderGraphTiled(0, 0, 128, 96, 0, 0, 1.0, 0.0, graph, 0), 0);
    RECT after = {};
    GetDrawClipRect(&after);
    EXPECT_TRUE(SameRect(before, after));
    Read();
    for (int y = 0; y < 100; y += 3) {
        for (int x = 0; x < 132; x += 5) {
            bool inside = x < 128 && y < 96;
            PIXEL want = inside ? Pattern((x + 40) % SIDE, (y + 56) % SIDE) : PIXEL{0, 0, 0, 0};
            ASSERT_EQ(At(x, y).R, want.R) << x << ", " << y;
            ASSERT_EQ(At(x, y).G, want.G) << x << ", " << y;
        }
    }
    EXPECT_EQ(RenderGraphTiled(0, 0, 0, 96, 0, 0, 1.0, 0.0, graph, 0), 0);
    // A scale of 0 would collapse every tile to a point and grow their count without bound.
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderGraphTiled(0, 0, 128, 96, 0, 0, 0.0, 0.0, graph, 0), 0);
    Read();
    EXPECT_EQ(At(64, 48).R, 0);
    EXPECT_EQ(RenderGraphTiled(0, 0, 10, 10, 0, 0, 1.0, 0.0, -1, 0), -1);
    DisposeGraph(graph, 0);
}

// The tiling is anchored on the rectangle's centre and shifted by the offset reduced modulo the graph's
// size (its sign kept): with a 16 x 16 graph and an odd tile count, pixel x shows graph column
// (x - centre + offset % 16 + 8) mod 16. Corners given in either order tile the same rectangle. Unturned
// tiles land on whole pixels on every back-end, wherever the rectangle lies (the software renderer
// truncates their corners, so a step a hair off an integer would move or shrink a tile).
TEST_F(GraphDraw, TiledFillShiftsByTheOffsetModuloTheGraphSize)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    const struct {
        RECT Corners;
        int OffsetX, OffsetY;
    } cases[] = {
        {{0, 0, 128, 96}, 16, -32},  // whole graph sizes: as offset 0
        {{0, 0, 128, 96}, -8, 8},    // half a tile right and half a tile up
        {{128, 96, 0, 0}, 0, 0},     // corners exchanged
        {{10, 20, 90, 70}, 37, -19}, // 37 % 16 = 5, -19 % 16 = -3
    };
    auto wrap = [](int v) { return ((v % SIDE) + SIDE) % SIDE; };
    for (const auto& c : cases) {
        const RECT& r = c.Corners;
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << " - " << r.right << "," << r.bottom << " offset "
                                        << c.OffsetX << "," << c.OffsetY);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraphTiled(r.left, r.top, r.right, r.bottom, c.OffsetX, c.OffsetY, 1.0, 0.0, graph, 0), 0);
        Read();
        const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
        const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
        const int cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
        int wrong = 0;
        for (int y = 0; y < 100; y += 3) {
            for (int x = 0; x < 132; x += 5) {
                bool inside = x >= left && x < right && y >= top && y < bottom;
                PIXEL want = inside ? Pattern(wrap(x - cx + c.OffsetX % SIDE + SIDE / 2),
                                              wrap(y - cy + c.OffsetY % SIDE + SIDE / 2))
                                    : PIXEL{0, 0, 0, 0};
                wrong += At(x, y).R != want.R || At(x, y).G != want.G;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    DisposeGraph(graph, 0);
}

TEST_F(GraphDraw, RegionDrawsOnlyTheRectangleOfTheGraph)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    int handles = GetGraphHandleCount();
    RECT before = {};
    GetDrawClipRect(&before);
    struct CASE {
        int FlipX, FlipY;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {0, 0, [&] { return RenderGraphRegion(50, 60, 4, 2, 8, 6, graph, 0, 0, 0); }},
        {1, 0, [&] { return RenderGraphRegion(50, 60, 4, 2, 8, 6, graph, 0, 1, 0); }},
        {0, 1, [&] { return RenderGraphRegion(50, 60, 4, 2, 8, 6, graph, 0, 0, 1); }},
        {0, 0, [&] { return RenderGraphRegionF(50.0f, 60.0f, 4, 2, 8, 6, graph, 0, 0, 0); }},
        {1, 1, [&] { return RenderGraphFloatRegionF(50.0f, 60.0f, 4.0f, 2.0f, 8.0f, 6.0f, graph, 0, 1, 1); }},
        {0, 0, [&] { return RenderGraphRegionStretched(50, 60, 58, 66, 4, 2, 8, 6, graph, 0); }},
        {1, 0, [&] { return RenderGraphRegionStretched(58, 60, 50, 66, 4, 2, 8, 6, graph, 0); }},
        {0, 0, [&] { return RenderGraphRegionStretchedF(50.0f, 60.0f, 58.0f, 66.0f, 4, 2, 8, 6, graph, 0); }},
    };
    // Under a 2D matrix (here one that changes nothing) the regions go through temporary sub-graphs.
    const MAT4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (int matrix = 0; matrix < 2; matrix++) {
        if (matrix) Graphics_Set2DMatrix(&identity);
        for (const CASE& c : cases) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(c.Draw(), 0);
            RECT after = {};
            GetDrawClipRect(&after);
            EXPECT_TRUE(SameRect(before, after));
            EXPECT_EQ(GetGraphHandleCount(), handles);
            Read();
            ExpectMapped(RECT{40, 50, 70, 76}, [&](double sx, double sy, double* gx, double* gy) {
                double rx = sx - 50, ry = sy - 60;
                if (rx < 0 || rx > 8 || ry < 0 || ry > 6) {
                    *gx = -1;
                    *gy = -1;
                    return;
                }
                *gx = 4 + (c.FlipX ? 8 - rx : rx);
                *gy = 2 + (c.FlipY ? 6 - ry : ry);
            });
        }
    }
    Graphics_Reset2DMatrix();
    EXPECT_EQ(RenderGraphRegion(50, 60, 4, 2, 0, 6, graph, 0, 0, 0), -1);
    EXPECT_EQ(RenderGraphRegionStretchedF(0, 0, 10, 10, 4, 2, 8, -1, graph, 0), -1);
    DisposeGraph(graph, 0);
}

// A user 2D matrix moves what the 2D drawing places, on every device path; after its reset the same
// draws land where they are asked for. A filled box and a graph are checked pixel by pixel against the
// rectangles the matrix maps them to.
TEST_F(GraphDraw, User2DMatrixMovesBoxesAndGraphs)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        GTEST_SKIP() << "the software renderer's drawers take no transform: it does not apply the user 2D matrix";
    }
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    struct CASE {
        const char* Name;
        bool Reset;
        double Scale, Dx, Dy;
    };
    const CASE cases[] = {
        {"translation", false, 1, 7, 5}, {"scale", false, 2, 0, 0}, {"reset", true, 1, 0, 0}};
    const RECT box = {10, 12, 30, 26};
    const int graphX = 50, graphY = 40;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        const MAT4 matrix = {{{static_cast<float>(c.Scale), 0, 0, 0},
                              {0, static_cast<float>(c.Scale), 0, 0},
                              {0, 0, 1, 0},
                              {static_cast<float>(c.Dx), static_cast<float>(c.Dy), 0, 1}}};
        ASSERT_EQ(c.Reset ? Graphics_Reset2DMatrix() : Graphics_Set2DMatrix(&matrix), 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(box.left, box.top, box.right, box.bottom, 0xFFFFFF, 1), 0);
        ASSERT_EQ(RenderGraph(graphX, graphY, graph, 0), 0);
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 && D3D9Backend.UseProgrammableShaders) {
            Graphics_Platform_FlushVertexBatch(0);
            // Pre-transformed vertices ignore every transform: only the base 2D shader can move them.
            EXPECT_EQ(D3D9State.VertexShaderIsBase2D, c.Reset ? 0 : 1);
        }
        Read();
        const RECT moved = {static_cast<LONG>(box.left * c.Scale + c.Dx), static_cast<LONG>(box.top * c.Scale + c.Dy),
                            static_cast<LONG>(box.right * c.Scale + c.Dx),
                            static_cast<LONG>(box.bottom * c.Scale + c.Dy)};
        int wrong = 0;
        for (LONG y = moved.top - 4; y < moved.bottom + 4; y++) {
            for (LONG x = moved.left - 4; x < moved.right + 4; x++) {
                bool inside = x >= moved.left && x < moved.right && y >= moved.top && y < moved.bottom;
                PIXEL p = At(x, y);
                wrong += (inside ? p.R == 255 && p.G == 255 && p.B == 255 : p.R == 0 && p.G == 0 && p.B == 0) ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
        double left = graphX * c.Scale + c.Dx, top = graphY * c.Scale + c.Dy, side = SIDE * c.Scale;
        ExpectMapped(RECT{static_cast<LONG>(left) - 4, static_cast<LONG>(top) - 4, static_cast<LONG>(left + side) + 4,
                          static_cast<LONG>(top + side) + 4},
                     [&](double sx, double sy, double* gx, double* gy) {
                         *gx = (sx - left) / c.Scale;
                         *gy = (sy - top) / c.Scale;
                     });
    }
    DisposeGraph(graph, 0);
}

// A draw area narrower than the region's box: the clip strategy draws only where the two meet, and the
// area, its float copy and the software renderer's copy come back exactly as they were.
TEST_F(GraphDraw, RegionClipsToTheCallersDrawAreaAndRestoresIt)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    RECT whole = {};
    GetDrawClipRect(&whole);
    ASSERT_EQ(SetDrawClipRect(53, 0, 56, 480), 0);
    // A float copy the integer area does not give, to see that it is restored and not rebuilt.
    GraphicsDrawState.DrawAreaF[0] = 53.25f;
    const std::vector<float> savedF(GraphicsDrawState.DrawAreaF, GraphicsDrawState.DrawAreaF + 4);
    const RECT savedSoft = MemImgDrawState.DrawArea;
    struct CASE {
        const char* What;
        int FlipX;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"position", 0, [&] { return RenderGraphRegion(50, 60, 4, 2, 8, 6, graph, 0, 0, 0); }},
        {"position, flipped", 1, [&] { return RenderGraphRegion(50, 60, 4, 2, 8, 6, graph, 0, 1, 0); }},
        {"stretched", 0, [&] { return RenderGraphRegionStretched(50, 60, 58, 66, 4, 2, 8, 6, graph, 0); }},
        {"stretched, reversed", 1, [&] { return RenderGraphRegionStretched(58, 60, 50, 66, 4, 2, 8, 6, graph, 0); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        SetDrawClipRect(whole.left, whole.top, whole.right, whole.bottom);
        ClearDrawTarget(nullptr);
        SetDrawClipRect(53, 0, 56, 480);
        GraphicsDrawState.DrawAreaF[0] = 53.25f;
        ASSERT_EQ(c.Draw(), 0);
        EXPECT_EQ(std::vector<float>(GraphicsDrawState.DrawAreaF, GraphicsDrawState.DrawAreaF + 4), savedF);
        const int area[4] = {53, 0, 56, 480};
        for (int i = 0; i < 4; i++) EXPECT_EQ(GraphicsDrawState.DrawArea[i], area[i]);
        EXPECT_TRUE(SameRect(MemImgDrawState.DrawArea, savedSoft));
        Read();
        ExpectMapped(RECT{44, 56, 64, 70}, [&](double sx, double sy, double* gx, double* gy) {
            double rx = sx - 50, ry = sy - 60;
            bool shown = sx >= 53 && sx <= 56 && rx >= 0 && rx <= 8 && ry >= 0 && ry <= 6;
            *gx = shown ? 4 + (c.FlipX ? 8 - rx : rx) : -1;
            *gy = shown ? 2 + ry : -1;
        });
    }
    SetDrawClipRect(whole.left, whole.top, whole.right, whole.bottom);
    DisposeGraph(graph, 0);
}

// The region forms that go through a temporary sub-graph hand it the region alone: at no turn and scale 1
// the region lands with its own pivot, centre or corners where asked, and no handle is left behind. An
// empty region is refused by them and by the clip forms; the direct-quad forms draw it as nothing.
TEST_F(GraphDraw, SubGraphRegionFormsPlaceTheRegionAlone)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    int handles = GetGraphHandleCount();
    struct CASE {
        const char* What;
        int Left, Top;
        std::function<int(int width)> Draw;
    };
    const CASE cases[] = {
        {"quad", 50, 60, [&](int w) { return RenderGraphRegionQuad(50, 60, 58, 60, 58, 66, 50, 66, 4, 2, w, 6, graph, 0); }},
        {"quad F", 50, 60, [&](int w) {
             return RenderGraphRegionQuadF(50, 60, 58, 60, 58, 66, 50, 66, 4, 2, w, 6, graph, 0);
         }},
        {"rotated", 96, 97, [&](int w) { return RenderGraphRegionRotated(100, 100, 4, 2, w, 6, 1.0, 0.0, graph, 0, 0, 0); }},
        {"rotated F", 96, 97, [&](int w) {
             return RenderGraphRegionRotatedF(100.0f, 100.0f, 4, 2, w, 6, 1.0, 0.0, graph, 0, 0, 0);
         }},
        {"rotated fast", 96, 97, [&](int w) {
             return RenderGraphRegionRotatedFast(100, 100, 4, 2, w, 6, 1.0f, 0.0f, graph, 0, 0, 0);
         }},
        {"rotated fast F", 96, 97, [&](int w) {
             return RenderGraphRegionRotatedFastF(100.0f, 100.0f, 4, 2, w, 6, 1.0f, 0.0f, graph, 0, 0, 0);
         }},
        {"pivoted", 98, 99, [&](int w) {
             return RenderGraphRegionPivoted(100, 100, 4, 2, w, 6, 2, 1, 1.0, 0.0, graph, 0, 0, 0);
         }},
        {"pivoted F", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedF(100.0f, 100.0f, 4, 2, w, 6, 2.0f, 1.0f, 1.0, 0.0, graph, 0, 0, 0);
         }},
        {"pivoted fast", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedFast(100, 100, 4, 2, w, 6, 2, 1, 1.0f, 0.0f, graph, 0, 0, 0);
         }},
        {"pivoted fast F", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedFastF(100.0f, 100.0f, 4, 2, w, 6, 2.0f, 1.0f, 1.0f, 0.0f, graph, 0, 0, 0);
         }},
        {"pivoted XY", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedXY(100, 100, 4, 2, w, 6, 2, 1, 1.0, 1.0, 0.0, graph, 0, 0, 0);
         }},
        {"pivoted XY F", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedXYF(100.0f, 100.0f, 4, 2, w, 6, 2.0f, 1.0f, 1.0, 1.0, 0.0, graph, 0, 0, 0);
         }},
        {"pivoted XY fast", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedXYFast(100, 100, 4, 2, w, 6, 2, 1, 1.0f, 1.0f, 0.0f, graph, 0, 0, 0);
         }},
        {"pivoted XY fast F", 98, 99, [&](int w) {
             return RenderGraphRegionPivotedXYFastF(100.0f, 100.0f, 4, 2, w, 6, 2.0f, 1.0f, 1.0f, 1.0f, 0.0f, graph,
                                                    0, 0, 0);
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(8), 0);
        EXPECT_EQ(GetGraphHandleCount(), handles);
        Read();
        ExpectMapped(RECT{c.Left - 6, c.Top - 6, c.Left + 14, c.Top + 12}, [&](double sx, double sy, double* gx,
                                                                                double* gy) {
            double rx = sx - c.Left, ry = sy - c.Top;
            bool inside = rx >= 0 && rx <= 8 && ry >= 0 && ry <= 6;
            *gx = inside ? 4 + rx : -1;
            *gy = inside ? 2 + ry : -1;
        });
        ClearDrawTarget(nullptr);
        EXPECT_EQ(c.Draw(0), -1);
        EXPECT_EQ(c.Draw(-3), -1);
        EXPECT_EQ(GetGraphHandleCount(), handles);
        Read();
        for (int y = c.Top - 6; y < c.Top + 12; y++) {
            for (int x = c.Left - 6; x < c.Left + 14; x++) ASSERT_EQ(At(x, y).R, 0) << x << ", " << y;
        }
    }
    EXPECT_EQ(RenderGraphRegionStretched(0, 0, 10, 10, 4, 2, 8, 0, graph, 0), -1);
    EXPECT_EQ(RenderGraphRegionF(50.0f, 60.0f, 4, 2, 0, 6, graph, 0, 0, 0), 0);
    EXPECT_EQ(RenderGraphFloatRegionF(50.0f, 60.0f, 4.0f, 2.0f, 0.0f, 6.0f, graph, 0, 0, 0), 0);
    EXPECT_EQ(RenderGraphFloatRegionStretchedF(50.0f, 60.0f, 58.0f, 66.0f, 4.0f, 2.0f, 0.0f, 6.0f, graph, 0), 0);
    EXPECT_EQ(RenderGraphRegionF(50.0f, 60.0f, 4, 2, 8, 6, -1, 0, 0, 0), -1);
    DisposeGraph(graph, 0);
}

// Over a blue background: the graph's transparent texels show the background only with the
// transparency flag.
TEST_F(GraphDraw, TransparencyHonoursTheAlphaChannel)
{
    int graph = MakeGraph(SIDE, SIDE, [](int x, int y) {
        PIXEL p = Pattern(x, y);
        p.A = x < SIDE / 2 ? 0 : 255;
        return p;
    });
    ASSERT_NE(graph, -1);
    const PIXEL blue = {0, 0, 255, 255};
    for (int transparent = 0; transparent < 2; transparent++) {
        RenderBox(0, 0, 64, 64, MakeColorCode(blue.R, blue.G, blue.B), 1);
        ASSERT_EQ(RenderGraph(10, 10, graph, transparent), 0);
        Read();
        for (int x = 10; x < 10 + SIDE; x++) {
            PIXEL want = transparent && x - 10 < SIDE / 2 ? blue : Pattern(x - 10, 5);
            EXPECT_EQ(At(x, 15).R, want.R) << "transparency " << transparent << " at " << x;
            EXPECT_EQ(At(x, 15).B, want.B) << "transparency " << transparent << " at " << x;
        }
    }
    DisposeGraph(graph, 0);
}

TEST_F(GraphDraw, TransparentColourTexelsAreLeftOut)
{
    SetColorKeyRGB(255, 0, 255);
    int useKey = GetUseColorKey();
    SetUseColorKey(1);
    int depth = GetGraphColorBitDepth();
    SetGraphColorBitDepth(32);
    int graph = MakeGraph(SIDE, SIDE, [](int x, int y) {
        return (x + y) % 3 == 0 ? PIXEL{255, 0, 255, 255} : Pattern(x, y);
    }, true);
    SetGraphColorBitDepth(depth);
    SetUseColorKey(useKey);
    ASSERT_NE(graph, -1);
    RenderBox(0, 0, 64, 64, MakeColorCode(0, 200, 0), 1);
    ASSERT_EQ(RenderGraph(20, 20, graph, 1), 0);
    Read();
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            PIXEL want = (x + y) % 3 == 0 ? PIXEL{0, 200, 0, 255} : Pattern(x, y);
            ASSERT_EQ(At(20 + x, 20 + y).R, want.R) << x << ", " << y;
            ASSERT_EQ(At(20 + x, 20 + y).G, want.G) << x << ", " << y;
        }
    }
    DisposeGraph(graph, 0);
}

// Sampled linearly off the pixel grid, a colour-keyed graph blends the alpha its key gives: across the edge
// between its keyed (black) left half and its red right half each pixel takes red times the sampled alpha
// w, twice (colour and alpha are both filtered), over the blue background times 1 - w; an alpha test would
// show red times w or the background, with a hard step.
TEST_F(GraphDraw, ColourKeyedGraphsBlendTheirEdgesUnderLinearSampling)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer samples the nearest texel (README limits)");
    SetColorKeyRGB(0, 0, 0);
    int useKey = GetUseColorKey();
    SetUseColorKey(1);
    const int side = 8;
    int graph = MakeGraph(side, side, [](int x, int) { return x < side / 2 ? PIXEL{0, 0, 0, 255} : PIXEL{255, 0, 0, 255}; },
                          true);
    SetUseColorKey(useKey);
    ASSERT_NE(graph, -1);
    const int height = GraphicsDrawState.DrawTargetHeight;
    struct CASE {
        const char* Name;
        double Left, Scale;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"float position", 20.5, 1, [&] { return RenderGraphF(20.5f, 10.0f, graph, 1); }},
        {"stretched", 20, 4, [&] { return RenderGraphStretched(20, 10, 52, 42, graph, 1); }},
        {"billboard", 20, 4, [&] {
             return RenderGraphBillboard(VEC3{36.0f, static_cast<float>(height - 26), 0.0f}, 0.5f, 0.5f, 32.0f, 0.0f,
                                         graph, 1, 0, 0);
         }},
    };
    ASSERT_EQ(SetDrawSamplingMode(1), 0);
    const PIXEL background = {0, 0, 200, 255};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        RenderBox(0, 0, 80, 60, MakeColorCode(background.R, background.G, background.B), 1);
        ASSERT_EQ(c.Draw(), 0);
        Read();
        const int right = static_cast<int>(c.Left + side * c.Scale);
        for (int x = static_cast<int>(c.Left) + 1; x < right - 1; x++) {
            double texel = (x + 0.5 - c.Left) / c.Scale - 0.5;
            double w = std::min(1.0, std::max(0.0, texel - (side / 2 - 1)));
            PIXEL got = At(x, 14);
            EXPECT_NEAR(got.R, 255 * w * w, 3) << "at " << x;
            EXPECT_NEAR(got.B, background.B * (1 - w), 3) << "at " << x;
        }
    }
    SetDrawSamplingMode(0);
    DisposeGraph(graph, 0);
}

// One graph colour over one background colour in each mode, against the blend each mode names.
TEST_F(GraphDraw, BlendModesCombineTheGraphWithTheTarget)
{
    const PIXEL src = {200, 100, 50, 255}, dst = {40, 80, 120, 255};
    int graph = MakeGraph(SIDE, SIDE, [&](int, int) { return src; });
    ASSERT_NE(graph, -1);
    auto clamp = [](double v) { return static_cast<int>(v > 255 ? 255 : v); };
    struct CASE {
        int Mode, Param;
        std::function<int(int s, int d, double a)> Blend;
    };
    const CASE cases[] = {
        {DRAW_BLEND_NONE, 255, [](int s, int, double) { return s; }},
        {DRAW_BLEND_ALPHA, 128, [&](int s, int d, double a) { return clamp(s * a + d * (1 - a)); }},
        {2, 128, [&](int s, int d, double a) { return clamp(d + s * a); }},
        {DRAW_BLEND_MUL, 255, [&](int s, int d, double) { return clamp(d * s / 255.0); }},
    };
    for (const CASE& c : cases) {
        SetBlendState(DRAW_BLEND_NONE, 255);
        RenderBox(0, 0, 64, 64, MakeColorCode(dst.R, dst.G, dst.B), 1);
        SetBlendState(c.Mode, c.Param);
        ASSERT_EQ(RenderGraph(8, 8, graph, 0), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        Read();
        double a = c.Param / 255.0;
        PIXEL got = At(15, 15);
        EXPECT_NEAR(got.R, c.Blend(src.R, dst.R, a), 2) << "mode " << c.Mode;
        EXPECT_NEAR(got.G, c.Blend(src.G, dst.G, a), 2) << "mode " << c.Mode;
        EXPECT_NEAR(got.B, c.Blend(src.B, dst.B, a), 2) << "mode " << c.Mode;
        EXPECT_EQ(At(30, 30).R, dst.R) << "mode " << c.Mode;
    }
    DisposeGraph(graph, 0);
}

// With the depth test on, a graph drawn without its transparency flag still blends by its alpha channel
// and leaves out its transparent texels, which so write no depth: a box drawn behind shows through them
// only. Without the test its alpha channel is not used.
TEST_F(GraphDraw, TheDepthTestBringsTheAlphaChannelIntoTheBlend)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws without a depth buffer (README limits)");
    const PIXEL src = {200, 100, 50, 128}, dst = {40, 80, 120, 255};
    int graph = MakeGraph(SIDE, SIDE, [&](int x, int) {
        PIXEL p = src;
        p.A = x < SIDE / 2 ? 0 : src.A;
        return p;
    });
    ASSERT_NE(graph, -1);
    const double a = src.A / 255.0;
    auto blend = [a](int s, int d) { return static_cast<int>(s * a + d * (1 - a)); };
    for (int depth = 0; depth < 2; depth++) {
        ClearDrawTarget(nullptr);
        RenderBox(0, 0, 64, 64, MakeColorCode(dst.R, dst.G, dst.B), 1);
        EnableDepthTest(depth);
        EnableDepthWrite(depth);
        SetDraw2DDepth(0.5f);
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        ASSERT_EQ(RenderGraph(8, 8, graph, 0), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        SetDraw2DDepth(0.8f);
        if (depth) RenderBox(0, 0, 64, 64, MakeColorCode(0, 0, 255), 1);
        EnableDepthTest(0);
        EnableDepthWrite(0);
        SetDraw2DDepth(0.0f);
        Read();
        const PIXEL left = At(10, 15), right = At(20, 15);
        const PIXEL wantLeft = depth ? PIXEL{0, 0, 255, 255} : PIXEL{src.R, src.G, src.B, 255};
        const PIXEL wantRight = depth ? PIXEL{blend(src.R, dst.R), blend(src.G, dst.G), blend(src.B, dst.B), 255}
                                      : PIXEL{src.R, src.G, src.B, 255};
        EXPECT_NEAR(left.R, wantLeft.R, 2) << "depth test " << depth;
        EXPECT_NEAR(left.B, wantLeft.B, 2) << "depth test " << depth;
        EXPECT_NEAR(right.R, wantRight.R, 2) << "depth test " << depth;
        EXPECT_NEAR(right.G, wantRight.G, 2) << "depth test " << depth;
        EXPECT_NEAR(right.B, wantRight.B, 2) << "depth test " << depth;
    }
    DisposeGraph(graph, 0);
}

// A wipe blend graph with no border range shows the graph where the blend graph's blue reaches the
// border position: here its right half. The offset moves the blend graph against the graph, and
// in screen mode the blend graph sits at the offset on the screen; outside it the clamped edge
// texel decides. The same holds for an ordinary graph and one made as a blend graph.
TEST_F(GraphDraw, BlendGraphWipesTheGraphWhereItIsDark)
{
    int graph = PatternGraph();
    // The software blitters place the blend graph on the drawn graph's image only: the screen mode is refused.
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    ASSERT_NE(graph, -1);
    for (int madeAsBlendGraph : {0, 1}) {
        SetCreateBlendGraphFlag(madeAsBlendGraph);
        int blend = MakeGraph(SIDE, SIDE, Wipe);
        SetCreateBlendGraphFlag(0);
        ASSERT_NE(blend, -1);
        struct CASE {
            int OffsetX, CoordMode, FirstShown;
        };
        // Graph at x = 20: mode 0 shows from graph x 8 - offset, mode 1 from screen x offset + 8.
        const CASE cases[] = {{0, 0, 8}, {4, 0, 4}, {-6, 0, 14}, {0, 1, -12}, {26, 1, 14}};
        for (const CASE& c : cases) {
            ClearDrawTarget(nullptr);
            SetBlendGraphCoordMode(c.CoordMode);
            bool refused = soft && c.CoordMode != 0;
            ASSERT_EQ(RenderGraphBlendedWithOrigin(20, 20, graph, 0, c.OffsetX, 0, blend, 128, 0), refused ? -1 : 0);
            EXPECT_EQ(GraphicsDrawState.BlendGraph, -1);
            Read();
            for (int x = 0; x < SIDE; x++) {
                PIXEL want = x >= c.FirstShown && !refused ? Pattern(x, 3) : PIXEL{0, 0, 0, 0};
                // The software blitters weight by the alpha and the blend factor, each / 256: two levels at most.
                EXPECT_NEAR(At(20 + x, 23).R, want.R, 2 * ColourTolerance())
                    << "offset " << c.OffsetX << ", mode " << c.CoordMode << ", x " << x << ", made as one "
                    << madeAsBlendGraph;
            }
        }
        DisposeGraph(blend, 0);
    }
    SetBlendGraphCoordMode(0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraph(20, 20, graph, 0), 0);
    Read();
    EXPECT_EQ(At(20, 23).R, Pattern(0, 3).R);
    DisposeGraph(graph, 0);
}

// A turned graph takes its blend graph in its own coordinates, turned with it, or in screen coordinates, which
// stay where they are: by a quarter turn the wiped left half of the graph lands at the top, while the wipe of
// the screen's left half stays at the left.
TEST_F(GraphDraw, TurnedGraphsTakeTheBlendGraphInGraphOrScreenCoordinates)
{
    int graph = PatternGraph();
    int blend = MakeGraph(SIDE, SIDE, Wipe);
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    // The software blitters place the blend graph on the drawn graph's image only: the screen mode is refused.
    // They weight by the alpha and the blend factor, each / 256: a level more at most.
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    ExtraTolerance = ColourTolerance();
    struct CASE {
        int CoordMode, OffsetX;
    };
    // Screen mode with the blend graph's left edge moved to x = 92: dark left of x = 100.
    const CASE cases[] = {{0, 0}, {1, 92}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.CoordMode);
        const int result = DrawThroughWipe(blend, c.CoordMode, c.OffsetX,
                                           [&] { return RenderGraphRotated(100, 100, 1.0, PI / 2, graph, 0, 0, 0); });
        const bool refused = soft && c.CoordMode != 0;
        ASSERT_EQ(result, refused ? -1 : 0);
        if (refused) continue;
        Read();
        ExpectMapped(RECT{88, 88, 112, 112}, [&](double sx, double sy, double* gx, double* gy) {
            *gx = 8 + (sy - 100);
            *gy = 8 - (sx - 100);
            const bool wiped = c.CoordMode == 0 ? *gx < 8 : sx - c.OffsetX < 8;
            if (wiped) *gx = -1;
        });
    }
    ExtraTolerance = 0;
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// Every element of a quad or triangle list of the whole graph takes the blend graph as the graph drawn at its
// size does: in graph mode each one is wiped over its own left half (with the offset, from graph x 8 - offset),
// in screen mode the wipe stays on the screen left of the offset + 8, over the first element only.
TEST_F(GraphDraw, ListElementsTakeTheWholeBlendGraph)
{
    int graph = PatternGraph();
    int blend = MakeGraph(SIDE, SIDE, Wipe);
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    ExtraTolerance = ColourTolerance();
    const float lefts[2] = {20, 60}, top = 20, s = SIDE;
    GRAPH_LIST_VERTEX quads[8], triangles[6];
    for (int e = 0; e < 2; e++) {
        const float l = lefts[e];
        const GRAPH_LIST_VERTEX q[4] = {{l, top, 0, 0}, {l + s, top, 1, 0}, {l, top + s, 0, 1}, {l + s, top + s, 1, 1}};
        std::copy(q, q + 4, quads + 4 * e);
        std::copy(q, q + 3, triangles + 3 * e);
    }
    struct CASE {
        const char* What;
        bool Triangles;
        int CoordMode, OffsetX;
    };
    const CASE cases[] = {
        {"quads", false, 0, 0},
        {"quads, offset 4", false, 0, 4},
        {"triangles", true, 0, 0},
        {"quads, screen mode", false, 1, 52},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        const GRAPH_QUAD_LIST quadList = {2, quads, graph, 0, 0};
        const GRAPH_TRIANGLE_LIST triangleList = {2, triangles, graph, 0, 0};
        const int result = DrawThroughWipe(blend, c.CoordMode, c.OffsetX, [&] {
            return c.Triangles ? Graphics_DrawTriangleList2D(&triangleList) : Graphics_DrawQuadList2D(&quadList);
        });
        // The software blitters place the blend graph on the drawn graph's image only: the screen mode is refused.
        const bool refused = soft && c.CoordMode != 0;
        ASSERT_EQ(result, refused ? -1 : 0);
        if (refused) continue;
        Read();
        ExpectMapped(RECT{16, 16, 80, 40}, [&](double sx, double sy, double* gx, double* gy) {
            const double left = sx < 48 ? lefts[0] : lefts[1];
            *gx = sx - left;
            *gy = sy - top;
            if (*gx < 0 || *gx >= SIDE) return;
            if (c.Triangles && std::fabs(*gx + *gy - SIDE) < 1.5) *gx = NAN;
            const bool wiped = c.CoordMode == 0 ? *gx < 8 - c.OffsetX : sx - c.OffsetX < 8;
            if (wiped || (c.Triangles && *gx + *gy > SIDE)) *gx = -1;
        });
    }
    ExtraTolerance = 0;
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// A cross-fade blend graph (kind 0) mixes the graph's colour with the blend graph's under it by the ratio
// before it is drawn: at the graph's size and on a quadrangle twice its size, with the blend graph moved by
// the offset. A ratio of 0 shows the graph, 255 the blend graph.
TEST_F(GraphDraw, CrossFadeBlendGraphMixesTheGraphWithItByTheRatio)
{
    auto other = [](int x, int y) { return PIXEL{250 - 9 * y, 30 + 8 * x, 200 - 3 * x, 255}; };
    int graph = PatternGraph();
    int blend = MakeGraph(SIDE + 8, SIDE + 8, other);
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    const int quadX = 80, quadY = 20;
    for (int ratio : {0, 100, 255}) {
        for (int offset : {0, 5}) {
            ClearDrawTarget(nullptr);
            SetBlendGraphOffset(offset, offset / 2);
            ASSERT_EQ(SetBlendGraphWithKind(blend, 0, ratio), 0);
            ASSERT_EQ(RenderGraph(20, 20, graph, 0), 0);
            ASSERT_EQ(RenderGraphQuad(quadX, quadY, quadX + 2 * SIDE, quadY, quadX + 2 * SIDE, quadY + 2 * SIDE, quadX,
                                      quadY + 2 * SIDE, graph, 0),
                      0);
            SetBlendGraphWithKind(-1, 0);
            SetBlendGraphOffset(0, 0);
            Read();
            for (int y = 0; y < SIDE; y++) {
                for (int x = 0; x < SIDE; x++) {
                    const PIXEL s = Pattern(x, y), b = other(x + offset, y + offset / 2);
                    auto fade = [ratio](int from, int to) { return (from * (255 - ratio) + to * ratio) / 255.0; };
                    const std::string where = std::to_string(x) + "," + std::to_string(y) + " ratio " +
                                              std::to_string(ratio) + " offset " + std::to_string(offset);
                    for (const PIXEL& got : {At(20 + x, 20 + y), At(quadX + 2 * x + 1, quadY + 2 * y + 1)}) {
                        ASSERT_NEAR(got.R, fade(s.R, b.R), 2) << where;
                        ASSERT_NEAR(got.G, fade(s.G, b.G), 2) << where;
                        ASSERT_NEAR(got.B, fade(s.B, b.B), 2) << where;
                    }
                }
            }
        }
    }
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// A graph stretched to twice its size and cut by the draw area keeps its blend graph under the same graph
// pixels as where it is not cut: the cut moves the blend coordinates by graph pixels, not screen pixels. At
// ratio 255 the cross-fade shows the blend graph alone; graph mode and screen mode, the latter with the blend
// graph's corner on the stretched graph's corner.
TEST_F(GraphDraw, ACutStretchedGraphKeepsItsBlendGraphInPlace)
{
    auto other = [](int x, int y) { return PIXEL{30 + 7 * x, 250 - 7 * y, 60 + 3 * (x + y), 255}; };
    int graph = PatternGraph();
    int blend = MakeGraph(2 * SIDE, 2 * SIDE, other);
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    const int left = 20, top = 20, cut = 31;
    for (int mode : {0, 1}) {
        ClearDrawTarget(nullptr);
        SetBlendGraphCoordMode(mode);
        SetBlendGraphOffset(mode == 1 ? left : 0, mode == 1 ? top : 0);
        ASSERT_EQ(SetBlendGraphWithKind(blend, 0, 255), 0);
        ASSERT_EQ(SetDrawClipRect(cut, 0, 640, 480), 0);
        // The software blitters read a blend graph only on the drawn graph's own pixels: no screen mode.
        const bool refused = mode == 1 && HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
        EXPECT_EQ(RenderGraphStretched(left, top, left + 2 * SIDE, top + 2 * SIDE, graph, 0), refused ? -1 : 0);
        ResetDrawClipRect();
        SetBlendGraphWithKind(-1, 0);
        SetBlendGraphCoordMode(0);
        SetBlendGraphOffset(0, 0);
        if (refused) continue;
        Read();
        for (int y = top; y < top + 2 * SIDE; y += 5) {
            EXPECT_EQ(At(cut - 1, y).R, 0) << "mode " << mode << ": left of the cut, row " << y;
            for (int x = cut; x < left + 2 * SIDE; x++) {
                // Graph mode: graph pixel (gx, gy) shows blend pixel (gx, gy); screen mode: the screen pixel's.
                const int gx = (x - left) / 2, gy = (y - top) / 2;
                const PIXEL want = mode == 0 ? other(gx, gy) : other(x - left, y - top);
                const PIXEL got = At(x, y);
                const std::string where = "mode " + std::to_string(mode) + " at " + std::to_string(x) + "," +
                                          std::to_string(y);
                ASSERT_NEAR(got.R, want.R, 2) << where;
                ASSERT_NEAR(got.G, want.G, 2) << where;
                ASSERT_NEAR(got.B, want.B, 2) << where;
            }
        }
    }
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// An alpha blend graph (kind 2) weighs the graph's alpha by the blend graph's value: in blend mode 1 the graph
// shows over the background as far as the value says; in blend mode 0 an opaque graph is drawn whole.
TEST_F(GraphDraw, AlphaBlendGraphWeighsTheGraphsAlpha)
{
    // A ramp in every channel: Direct3D 11 and the software blitters read blue, Direct3D 9 the alpha.
    auto ramp = [](int x, int) {
        int v = x * 17;
        return PIXEL{v, v, v, v};
    };
    int graph = PatternGraph();
    int blend = MakeGraph(SIDE, SIDE, ramp);
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    const PIXEL back = {40, 60, 80, 255};
    for (int mode : {DRAW_BLEND_ALPHA, DRAW_BLEND_NONE}) {
        SetClearColor(back.R, back.G, back.B, 255);
        ClearDrawTarget(nullptr);
        SetBlendState(mode, 255);
        ASSERT_EQ(SetBlendGraphWithKind(blend, 2), 0);
        ASSERT_EQ(RenderGraph(20, 20, graph, 0), 0);
        SetBlendGraphWithKind(-1, 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        SetClearColor(0, 0, 0, 0);
        Read();
        for (int x = 0; x < SIDE; x++) {
            const PIXEL s = Pattern(x, 5);
            double a = mode == DRAW_BLEND_ALPHA ? ramp(x, 5).B / 255.0 : 1.0;
            const PIXEL& got = At(20 + x, 25);
            EXPECT_NEAR(got.R, back.R + (s.R - back.R) * a, 3) << "mode " << mode << ", x " << x;
            EXPECT_NEAR(got.G, back.G + (s.G - back.G) * a, 3) << "mode " << mode << ", x " << x;
        }
    }
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// A wipe with a border range softens the edge over a ramp: a white graph over
// black through a blend graph whose blue grows by 1 per column shows, at blue
// b, 255 - p + (b - p) x 255 / W (clamped) for border position p, so the
// border column is lit 255 - p and the ramp is W levels wide: 64, 128 or 255
// on the devices for ranges up to 64, up to 128 and above, the range + 1 in
// the software renderer's level table. A range of 0 or 1 cuts hard at p.
TEST_F(GraphDraw, BlendGraphBorderRangeSoftensTheEdgeOverARamp)
{
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    int graph = MakeGraph(256, 4, [](int, int) { return PIXEL{255, 255, 255, 255}; });
    // Direct3D 9 reads a blend graph by its alpha (README limits): the ramp is there too.
    const bool byAlpha =
        HarvoTest::TestBackend == HarvoTest::BACKEND_D3D9EX || HarvoTest::TestBackend == HarvoTest::BACKEND_D3D9;
    int blend = MakeGraph(256, 4, [byAlpha](int x, int) { return PIXEL{x, x, x, byAlpha ? x : 255}; });
    ASSERT_NE(graph, -1);
    ASSERT_NE(blend, -1);
    struct CASE {
        int Border, Range;
    } cases[] = {{128, 0}, {128, 32}, {128, 64}, {96, 100}, {160, 100}, {128, 200}};
    for (const CASE& c : cases) {
        const int ramp = soft ? c.Range + 1 : c.Range <= 64 ? 64 : c.Range <= 128 ? 128 : 255;
        auto expected = [&](int b) {
            if (c.Range <= 1) return b >= c.Border ? 255 : 0;
            int lit = 255 - c.Border + (b - c.Border) * 255 / ramp;
            return lit < 0 ? 0 : lit > 255 ? 255 : lit;
        };
        ClearDrawTarget(nullptr);
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        ASSERT_EQ(RenderGraphBlended(0, 0, graph, 1, blend, c.Border, c.Range), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        Read();
        int strays = 0;
        for (int x = 0; x < 256; x++) {
            // The hard cut's own column may go either way.
            if (c.Range <= 1 && x == c.Border) continue;
            strays += std::abs(At(x, 1).R - expected(x)) > 6;
        }
        EXPECT_EQ(strays, 0) << "border " << c.Border << ", range " << c.Range;
    }
    DisposeGraph(blend, 0);
    DisposeGraph(graph, 0);
}

// Painting replaces colour and alpha (each clamped) inside the rectangle only; a rectangle
// reaching past the graph is refused.
TEST_F(GraphDraw, FillGraphAndPaintGraphRegionReplaceTexels)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    ASSERT_EQ(PaintGraphRegion(graph, 4, 4, 4, 2, 300, 10, 20, -5), 0);
    EXPECT_EQ(PaintGraphRegion(graph, 13, 0, 4, 2, 0, 0, 0, 255), -1);
    EXPECT_EQ(PaintGraphRegion(graph, 2, 2, 0, -3, 0, 0, 0, 255), 0);
    ASSERT_EQ(RenderGraph(0, 0, graph, 0), 0);
    Read();
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            bool painted = x >= 4 && x < 8 && y >= 4 && y < 6;
            PIXEL want = painted ? PIXEL{255, 10, 20, 0} : Pattern(x, y);
            ASSERT_EQ(At(x, y).R, want.R) << x << ", " << y;
            ASSERT_EQ(At(x, y).G, want.G) << x << ", " << y;
        }
    }
    ASSERT_EQ(FillGraph(graph, 1, 2, 3, 255), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraph(0, 0, graph, 0), 0);
    Read();
    EXPECT_EQ(At(9, 9).R, 1);
    EXPECT_EQ(At(9, 9).B, 3);
    // Components outside 0..255 are clamped: red full, green none, and alpha 0 leaves a transparent draw unseen.
    ASSERT_EQ(FillGraph(graph, 300, -7, 3, -5), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraph(0, 0, graph, 0), 0);
    ASSERT_EQ(RenderGraph(SIDE, 0, graph, 1), 0);
    Read();
    EXPECT_EQ(At(9, 9).R, 255);
    EXPECT_EQ(At(9, 9).G, 0);
    EXPECT_EQ(At(9, 9).B, 3);
    EXPECT_EQ(At(SIDE + 9, 9).R, 0) << "alpha -5 fills with alpha 0";
    DisposeGraph(graph, 0);
}

// Painting a graph that can be drawn into (a render target with alpha on the devices, an alpha graph on
// the software renderer) replaces its alpha too instead of blending over it, and leaves the application's
// draw area, blend state and draw target as they were; a rectangle whose width would wrap round the int
// range past the bounds check is refused and changes nothing.
TEST_F(GraphDraw, PaintingAGraphThatCanBeDrawnIntoReplacesItsAlpha)
{
    const bool soft = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
    int graph = soft ? PatternGraph() : MakeRenderTargetGraph(SIDE, SIDE, TRUE);
    ASSERT_NE(graph, -1);
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (soft) ASSERT_FALSE(Graphics_GraphInDeviceTextures(record)) << "filled in its software image";
    else ASSERT_TRUE(record->SharedImage->Format.RenderTarget) << "filled by drawing into it";
    ASSERT_EQ(FillGraph(graph, 20, 40, 200, 255), 0);
    ASSERT_EQ(SetDrawClipRect(1, 2, 300, 200), 0);
    ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, 77), 0);
    const int screen = GetDrawTargetScreen();
    ASSERT_EQ(PaintGraphRegion(graph, 3, 4, 6, 5, 250, 120, 10, 100), 0);
    EXPECT_EQ(PaintGraphRegion(graph, 2, 0, INT_MAX, 3, 255, 255, 255, 255), -1);
    RECT area = {};
    GetDrawClipRect(&area);
    EXPECT_EQ(area.left, 1);
    EXPECT_EQ(area.top, 2);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 200);
    EXPECT_EQ(GraphicsDrawState.BlendMode, DRAW_BLEND_ALPHA);
    EXPECT_EQ(GraphicsDrawState.BlendParam, 77);
    EXPECT_EQ(GetDrawTargetScreen(), screen);

    // Drawn with its alpha over black, a painted pixel shows its colour at the painted alpha alone.
    SetBlendState(DRAW_BLEND_NONE, 255);
    ResetDrawClipRect();
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraph(0, 0, graph, 1), 0);
    Read();
    int wrong = 0;
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            bool painted = x >= 3 && x < 9 && y >= 4 && y < 9;
            const int want[3] = {painted ? 250 * 100 / 255 : 20, painted ? 120 * 100 / 255 : 40,
                                 painted ? 10 * 100 / 255 : 200};
            const PIXEL got = At(x, y);
            const int have[3] = {got.R, got.G, got.B};
            for (int i = 0; i < 3; i++) wrong += std::abs(have[i] - want[i]) > 1 + ColourTolerance();
        }
    }
    EXPECT_EQ(wrong, 0) << "at (4, 5): " << At(4, 5).R << " " << At(4, 5).G << " " << At(4, 5).B << ", at (0, 0): "
                        << At(0, 0).R << " " << At(0, 0).G << " " << At(0, 0).B;
    DisposeGraph(graph, 0);
}

// A fill of a part of a larger graph changes only that part of the shared image.
TEST_F(GraphDraw, FillingASubGraphFillsOnlyItsRectangle)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    int sub = CreateSubGraph(3, 5, 6, 4, graph);
    ASSERT_NE(sub, -1);
    ASSERT_EQ(FillGraph(sub, 200, 100, 50, 255), 0);
    ASSERT_EQ(RenderGraph(0, 0, graph, 0), 0);
    Read();
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            bool filled = x >= 3 && x < 9 && y >= 5 && y < 9;
            PIXEL want = filled ? PIXEL{200, 100, 50, 255} : Pattern(x, y);
            ASSERT_EQ(At(x, y).R, want.R) << x << ", " << y;
            ASSERT_EQ(At(x, y).G, want.G) << x << ", " << y;
            ASSERT_EQ(At(x, y).B, want.B) << x << ", " << y;
        }
    }
    DisposeGraph(sub, 0);
    DisposeGraph(graph, 0);
}

// A graph of BC7 blocks in every mode and with random fields shows, at its size, the texels the library's
// own decoder makes of them: Direct3D 11 samples the compressed texture, the software renderer draws the
// decoded pixels.
TEST_F(GraphDraw, Bc7BlocksOfEveryModeShowTheDecodedTexels)
{
    const int side = 32, blocks = side / 4;
    BASEIMAGE image = {};
    BaseImage_DescribeARGB8(&image.ColorData);
    // As the DDS reader describes BC7: 16-byte blocks of 8 bits a pixel, no pitch, the blocks row after row.
    image.ColorData.FormatKind = 6;
    image.ColorData.PixelByte = 16;
    image.ColorData.ColorBitDepth = 8;
    image.Width = image.Height = side;
    image.Pitch = 0;
    std::vector<uint8_t> data(static_cast<size_t>(blocks) * blocks * 16);
    uint32_t seed = 12345;
    for (size_t i = 0; i < data.size(); i++) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(seed >> 16);
    }
    // Block n is of mode n % 8: its first byte has that bit set and none below it.
    for (int n = 0; n < blocks * blocks; n++) {
        uint8_t& first = data[static_cast<size_t>(n) * 16];
        const int mode = n % 8;
        first = static_cast<uint8_t>((first & ~((2u << mode) - 1)) | 1u << mode);
    }
    image.GraphData = data.data();
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    ASSERT_GT(graph, 0);
    SetDrawSamplingMode(0);
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(RenderGraph(10, 20, graph, 0), 0);
    Read();
    std::vector<uint8_t> decoded(static_cast<size_t>(side) * side * 4);
    for (int by = 0; by < blocks; by++) {
        for (int bx = 0; bx < blocks; bx++) {
            BaseImage_DecodeBc7Block(&data[(static_cast<size_t>(by) * blocks + bx) * 16],
                                     &decoded[(static_cast<size_t>(by) * 4 * side + bx * 4) * 4], side * 4);
        }
    }
    int worst = 0;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const uint8_t* want = &decoded[(static_cast<size_t>(y) * side + x) * 4];
            PIXEL got = At(10 + x, 20 + y);
            int off = std::max({std::abs(got.R - want[2]), std::abs(got.G - want[1]), std::abs(got.B - want[0])});
            worst = std::max(worst, off);
        }
    }
    // A 16-bit software screen keeps 5 or 6 bits of each channel.
    EXPECT_LE(worst, GraphicsState.ScreenColorBitDepth == 16 ? 8 : 1);
    DisposeGraph(graph, 0);
}

TEST(GraphUtilities, ColourFormatFromMasks)
{
    const struct {
        uint32_t Bits, R, G, B, A;
        int RedWidth, GreenShift, NoneMask, NoneLoc, NoneWidth, PixelByte;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0, 5, 5, 0, 0, 0, 2},
        {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 8, 8, static_cast<int>(0xFF000000u), 24, 8, 4},
    };
    for (const auto& c : cases) {
        PIXEL_MASK_FORMAT in = {{7, 7, 7}, 0xAB00 | c.Bits, c.R, c.G, c.B, c.A};
        COLOR_FORMAT_DESC out = {};
        out.MaxPaletteNo = 99;
        ASSERT_EQ(BuildColorFormatFromMasks(&in, &out), 0);
        EXPECT_EQ(out.ColorBitDepth, c.Bits);
        EXPECT_EQ(out.PixelByte, c.PixelByte);
        EXPECT_EQ(out.RedWidth, c.RedWidth);
        EXPECT_EQ(out.GreenShift, c.GreenShift);
        EXPECT_EQ(out.BlueShift, 0);
        EXPECT_EQ(out.AlphaWidth, 0);
        EXPECT_EQ(static_cast<int>(out.NoneMask), c.NoneMask);
        EXPECT_EQ(out.NoneLoc, c.NoneLoc);
        EXPECT_EQ(out.NoneWidth, c.NoneWidth);
        EXPECT_EQ(out.MaxPaletteNo, 99);
    }
}

// A 16 x 16 24-bit bottom-up bitmap file of the pattern.
std::string WritePatternBmp()
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "HvDrawGraphTest.bmp";
    const uint32_t rowBytes = SIDE * 3, size = 54 + rowBytes * SIDE;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, SIDE);
    put32(22, SIDE);
    header[26] = 1;
    header[28] = 24;
    put32(34, rowBytes * SIDE);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return std::string();
    std::fwrite(header, 1, sizeof(header), file);
    for (int y = SIDE - 1; y >= 0; y--) {
        for (int x = 0; x < SIDE; x++) {
            PIXEL p = Pattern(x, y);
            const uint8_t bgr[3] = {static_cast<uint8_t>(p.B), static_cast<uint8_t>(p.G), static_cast<uint8_t>(p.R)};
            std::fwrite(bgr, 1, 3, file);
        }
    }
    std::fclose(file);
    return path;
}

// Base images and image files are drawn through a graph that is gone afterwards.
TEST_F(GraphDraw, BaseImagesAndImageFilesDrawStraightToTheScreen)
{
    int handles = GetGraphHandleCount();
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(SIDE, SIDE, &image), 0);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) BaseImage_SetPixelRGBA(&image, x, y, Pattern(x, y).R, Pattern(x, y).G, 90, 255);
    }
    ASSERT_EQ(RenderBaseImage(30, 40, &image), 0);
    BaseImage_Free(&image);
    Read();
    ExpectMapped(RECT{26, 36, 50, 60}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 30;
        *gy = sy - 40;
    });
    std::string path = WritePatternBmp();
    ASSERT_FALSE(path.empty());
    ClearDrawTarget(nullptr);
    // A file without alpha makes a graph of the creation colour depth: 32 bits keep the pattern exact.
    int depth = GetGraphColorBitDepth();
    SetGraphColorBitDepth(32);
    ASSERT_EQ(RenderImageFile(70, 20, path.c_str(), 0), 0);
    SetGraphColorBitDepth(depth);
    Read();
    ExpectMapped(RECT{66, 16, 90, 40}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 70;
        *gy = sy - 20;
    });
    std::remove(path.c_str());
    EXPECT_EQ(RenderImageFile(0, 0, path.c_str(), 0), -1);
    EXPECT_EQ(GetGraphHandleCount(), handles);
}

// Unturned (-0.0 is no turn), the pivoted draws put the pivot on the position and stretch the graph's box
// from there, the flips turning the box over in place; turned at scale 1, the XY forms turn the graph
// about the pivot texel for texel, as a centred rotation does.
TEST_F(GraphDraw, PivotedDrawsStretchUnturnedAndTurnAboutThePivot)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    // The graph's box (x1, y1) -> (x2, y2) as the texel corners (0, 0) -> (SIDE, SIDE) land.
    auto box = [](double x1, double y1, double x2, double y2) -> TO_GRAPH {
        return [=](double sx, double sy, double* gx, double* gy) {
            *gx = (sx - x1) * SIDE / (x2 - x1);
            *gy = (sy - y1) * SIDE / (y2 - y1);
        };
    };
    // Pivot (4, 3) on (100, 100), turned clockwise by a.
    auto turned = [](double a) -> TO_GRAPH {
        return [=](double sx, double sy, double* gx, double* gy) {
            double dx = sx - 100, dy = sy - 100;
            *gx = 4 + dx * std::cos(a) + dy * std::sin(a);
            *gy = 3 - dx * std::sin(a) + dy * std::cos(a);
        };
    };
    const float HALF_PI = static_cast<float>(PI / 2);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
        TO_GRAPH Map;
        RECT Box;
    };
    const CASE cases[] = {
        {"twice, mirrored", [&] { return RenderGraphPivotedF(100.0f, 100.0f, 4.0f, 8.0f, 2.0, 0.0, graph, 0, 1, 0); },
         box(124, 84, 92, 116), RECT{88, 80, 128, 120}},
        {"twice, -0.0, upside down", [&] { return RenderGraphPivoted(100, 100, 4, 8, 2.0, -0.0, graph, 0, 0, 1); },
         box(92, 116, 124, 84), RECT{88, 80, 128, 120}},
        {"fast, twice, both flips",
         [&] { return RenderGraphPivotedFast(100, 100, 4, 8, 2.0f, -0.0f, graph, 0, 1, 1); },
         box(124, 116, 92, 84), RECT{88, 80, 128, 120}},
        {"XY, 2 by 0.5", [&] { return RenderGraphPivotedXYF(100.0f, 100.0f, 4.0f, 8.0f, 2.0, 0.5, 0.0, graph, 0, 0, 0); },
         box(92, 96, 124, 104), RECT{88, 92, 128, 108}},
        {"XY, -0.0, own size", [&] { return RenderGraphPivotedXY(100, 100, 4, 8, 1.0, 1.0, -0.0, graph, 0, 0, 0); },
         box(96, 92, 112, 108), RECT{92, 88, 116, 112}},
        {"XY, quarter turn", [&] { return RenderGraphPivotedXY(100, 100, 4, 3, 1.0, 1.0, PI / 2, graph, 0, 0, 0); },
         turned(PI / 2), RECT{82, 90, 108, 118}},
        {"XY fast, quarter turn",
         [&] { return RenderGraphPivotedXYFastF(100.0f, 100.0f, 4.0f, 3.0f, 1.0f, 1.0f, HALF_PI, graph, 0, 0, 0); },
         turned(PI / 2), RECT{82, 90, 108, 118}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0);
        Read();
        ExpectMapped(c.Box, c.Map);
    }
    DisposeGraph(graph, 0);
}

// Turned and scaled unevenly, the pivoted XY draw becomes a free quadrangle about the pivot.
TEST_F(GraphDraw, PivotedXYTurnsAndScalesAboutThePivot)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    ASSERT_EQ(RenderGraphPivotedXY(100, 100, 4, 8, 2.0, 1.0, PI / 2, graph, 0, 0, 0), 0);
    Read();
    ExpectMapped(RECT{80, 80, 120, 140}, [](double sx, double sy, double* gx, double* gy) {
        double dx = sx - 100, dy = sy - 100;
        double ox = dy / 2.0, oy = -dx;
        bool inside = ox >= -4 && ox <= 12 && oy >= -8 && oy <= 8;
        *gx = inside ? QuadInset(4 + ox) : 4 + ox;
        *gy = inside ? QuadInset(8 + oy) : 8 + oy;
    });
    DisposeGraph(graph, 0);
}

TEST_F(GraphDraw, TileMapPlacesCellsOnTheFirstGraphsGrid)
{
    const PIXEL solid = {250, 10, 10, 255};
    int graphs[2] = {PatternGraph(), MakeGraph(8, 8, [&](int, int) { return solid; })};
    ASSERT_NE(graphs[0], -1);
    ASSERT_NE(graphs[1], -1);
    const int map[4] = {0, 1, -1, 0};
    Graphics_BeginDraw2D();
    auto core = HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? Graphics_SoftDrawGraphTileMap
                                                                  : Graphics_DrawGraphTileMap;
    ASSERT_EQ(core(10, 20, 2, 2, map, 2, 0, graphs, 0), 0);
    Read();
    ExpectMapped(RECT{10, 20, 26, 36}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 10;
        *gy = sy - 20;
    });
    ExpectMapped(RECT{26, 36, 42, 52}, [](double sx, double sy, double* gx, double* gy) {
        *gx = sx - 26;
        *gy = sy - 36;
    });
    EXPECT_EQ(At(30, 24).R, solid.R);
    EXPECT_EQ(At(30, 30).R, 0);
    EXPECT_EQ(At(15, 40).R, 0);
    const int broken[1] = {0};
    const int badGraphs[1] = {-1};
    EXPECT_EQ(core(0, 0, 1, 1, broken, 1, 0, badGraphs, 0), -1);
    DisposeGraph(graphs[0], 0);
    DisposeGraph(graphs[1], 0);
}

// Deleting the graphs that share an image takes the source and its sub-graphs, nothing else.
TEST_F(GraphDraw, SharedGraphsGoTogether)
{
    int graph = PatternGraph(), other = PatternGraph();
    int subs[2] = {CreateSubGraph(0, 0, 8, 8, graph), CreateSubGraph(8, 8, 8, 8, graph)};
    ASSERT_NE(subs[0], -1);
    ASSERT_NE(subs[1], -1);
    int w = 0, h = 0;
    // On the software renderer every graph but a blend graph can be drawn into.
    EXPECT_EQ(GetGraphDrawTargetFlag(graph), HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT ? 1 : 0);
    ASSERT_EQ(DisposeSharedGraphs(subs[1]), 0);
    for (int gone : {graph, subs[0], subs[1]}) EXPECT_EQ(QueryGraphSize(gone, &w, &h), -1);
    EXPECT_EQ(QueryGraphSize(other, &w, &h), 0);
    EXPECT_EQ(DisposeSharedGraphs(graph), -1);
    EXPECT_EQ(GetGraphDrawTargetFlag(graph), -1);
    DisposeGraph(other, 0);
}

// Equal overlaps keep the monitor listed first; a larger one later wins; no overlap, none; a
// monitor counts as soon as a rectangle's start lies on it, whatever the overlap comes to.
TEST(GraphMonitors, RectangleFindsTheMonitorItCoversMost)
{
    DISPLAY_MONITOR monitors[2] = {};
    Graphics_SetDisplayRect(&monitors[0], RECT{0, 0, 100, 100});
    Graphics_SetDisplayRect(&monitors[1], RECT{100, 0, 200, 100});
    DISPLAY_MONITOR* savedTable = GraphicsPlatform.Displays;
    int savedCount = GraphicsPlatform.DisplayCount;
    GraphicsPlatform.Displays = monitors;
    GraphicsPlatform.DisplayCount = 2;
    EXPECT_EQ(Graphics_FindMonitorForRect(RECT{50, 0, 150, 100}), &monitors[0]);
    EXPECT_EQ(Graphics_FindMonitorForRect(RECT{60, 0, 170, 50}), &monitors[1]);
    EXPECT_EQ(Graphics_FindMonitorForRect(RECT{300, 0, 400, 100}), nullptr);
    // A rectangle whose right lies left of its left still belongs to the monitor its left lies on.
    EXPECT_EQ(Graphics_FindMonitorForRect(RECT{150, 0, 120, 100}), &monitors[1]);
    GraphicsPlatform.Displays = savedTable;
    GraphicsPlatform.DisplayCount = savedCount;
}

// Under the mask screen a graph lands only where the mask leaves the screen open, whichever
// graph draw runs the frame; the draw goes to the real target beneath the mask.
TEST_F(GraphDraw, MaskScreenProtectsWhereItIsSet)
{
    int graph = PatternGraph();
    ASSERT_NE(graph, -1);
    ASSERT_EQ(OpenMaskScreen(), 0);
    std::vector<uint8_t> block(8 * 40, 255);
    ASSERT_EQ(RenderMaskData(100, 80, 8, 40, block.data(), 2), 0);
    const std::function<int()> draws[] = {
        [&] { return RenderGraph(100, 100, graph, 0); },
        [&] { return RenderGraphRotated(108, 108, 1.0, 0.0, graph, 0, 0, 0); },
        [&] { return RenderGraphQuad(100, 100, 116, 100, 116, 116, 100, 116, graph, 0); },
    };
    for (const auto& draw : draws) {
        EnableMaskScreen(0);
        ClearDrawTarget(nullptr);
        EnableMaskScreen(1);
        ASSERT_EQ(draw(), 0);
        Pixels = HarvoTest::ReadBackScreen(&Width);
        ASSERT_FALSE(Pixels.empty());
        ExpectMapped(RECT{96, 96, 120, 120}, [](double sx, double sy, double* gx, double* gy) {
            bool masked = sx >= 100 && sx < 108 && sy >= 96 && sy < 120;
            *gx = masked ? -1 : sx - 100;
            *gy = sy - 100;
        });
        // Pixel reads see the screen, masked and unmasked, not the mask screen drawing goes to.
        for (int x : {103, 112}) {
            const FLOAT_COLOR read = GetScreenPixelColorF(x, 105);
            EXPECT_NEAR(read.r * 255, At(x, 105).R, 1) << x;
            EXPECT_NEAR(read.g * 255, At(x, 105).G, 1) << x;
        }
    }
    CloseMaskScreen();
    DisposeGraph(graph, 0);
}

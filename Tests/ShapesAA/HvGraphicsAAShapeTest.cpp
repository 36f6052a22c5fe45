// Anti-aliased shapes, read back from the draw screen: white on black, a
// pixel's red channel is its coverage. The inside is the colour, two pixels
// beyond the edge is the background, the ramps between fall off monotonically
// (the software renderer, which samples the nearest texel, draws the edges
// aliased instead) and the coverage adds up to the area the test computes from
// the geometry. Blend-mode overrides are checked against colours computed
// here, and a masked shape lands only where the mask lets it through.
#include "../Draw/HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvMask.h"

#include <cmath>
#include <functional>

using namespace Harvo;

namespace HarvoTest {

namespace {

const double PI = 3.14159265358979;
const int TOLERANCE = 2;

struct POINT_F {
    double X, Y;
};

// A shape drawn white, the area its coverage must add up to, a pixel inside it, and rays from inside
// outward across its edge, each ending two pixels beyond the edge. The shapes sit off the pixel grid so
// that the rays meet pixels part covered.
struct COVERAGE_CASE {
    const char* Name;
    std::function<int()> Draw;
    double Area;
    int InsideX, InsideY;
    // Start pixel, unit step, steps to the edge pixel.
    struct RAY {
        int X, Y, Dx, Dy, ToEdge;
    } Rays[2];
};

double PolygonOvalArea(double rx, double ry, int n)
{
    return n / 2.0 * rx * ry * std::sin(2.0 * PI / n);
}

double RoundRectArea(double w, double h, double rx, double ry, int n)
{
    double quarter = (n - 1) / 2.0 * rx * ry * std::sin(PI / 2.0 / (n - 1));
    return w * h - 4.0 * rx * ry + 4.0 * quarter;
}

double TriangleArea(POINT_F a, POINT_F b, POINT_F c)
{
    return std::fabs((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2.0;
}

class AAShapePixels : public DrawDevice {
protected:
    void SetUp() override
    {
        DrawDevice::SetUp();
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        SetDrawSamplingMode(0);
    }

    std::vector<PIXEL> Draw(const std::function<int()>& draw)
    {
        ClearDrawTarget(nullptr);
        EXPECT_EQ(draw(), 0);
        return ReadDrawTarget(&Width);
    }

    const PIXEL& At(const std::vector<PIXEL>& p, int x, int y) const { return p[static_cast<size_t>(y) * Width + x]; }

    int Width = 0;
};

bool Near(int got, int want)
{
    return std::abs(got - want) <= TOLERANCE;
}

// The software renderer samples the edge textures at the nearest texel: its edges have no ramp.
bool AliasedEdges()
{
    return TestBackend == BACKEND_SOFT;
}

} // namespace

TEST_F(AAShapePixels, CoverageAddsUpToTheAreaWithSoftMonotoneEdges)
{
    const POINT_F t1 = {450, 200}, t2 = {600, 220}, t3 = {480, 330};
    const double lineLength = std::hypot(150.0, 80.0);
    const COVERAGE_CASE cases[] = {
        {"circle", [] { return RenderCircleAA(200.3f, 150.6f, 30, 128, 0xFFFFFF, 1, 1.0f); }, PolygonOvalArea(30.5, 30.5, 128),
         200, 150, {{200, 150, 1, 0, 30}, {200, 150, 0, -1, 30}}},
        {"oval", [] { return RenderOvalAA(320.4f, 300.3f, 50, 25, 128, 0xFFFFFF, 1, 1.0f); }, PolygonOvalArea(50.5, 25.5, 128),
         320, 300, {{320, 300, -1, 0, 50}, {320, 300, 0, 1, 25}}},
        {"rounded rectangle", [] { return RenderRoundRectAA(400.3f, 40.4f, 560.3f, 130.4f, 20, 12, 32, 0xFFFFFF, 1, 1.0f); },
         RoundRectArea(160, 90, 20.5, 12.5, 32), 480, 85, {{480, 85, 1, 0, 79}, {480, 85, 0, -1, 45}}},
        {"thick line", [] { return RenderLineAA(100, 300, 250, 380, 0xFFFFFF, 7.0f); }, lineLength * 7.0, 175, 340,
         // Across the line: the normal (0.47, -0.88) is near enough to straight up for a vertical ray.
         {{175, 340, 0, -1, 4}, {175, 340, 0, 1, 4}}},
        {"triangle", [&] { return RenderTriangleAA(450, 200, 600, 220, 480, 330, 0xFFFFFF, 1, 1.0f); },
         TriangleArea(t1, t2, t3), 510, 250, {{510, 250, 0, -1, 38}, {510, 250, -1, 0, 50}}},
    };
    for (const COVERAGE_CASE& c : cases) {
        std::vector<PIXEL> p = Draw(c.Draw);
        ASSERT_FALSE(p.empty());
        double sum = 0;
        for (const PIXEL& q : p) sum += q.R / 255.0;
        EXPECT_NEAR(sum, c.Area, c.Area * 0.01) << c.Name;
        const PIXEL& inside = At(p, c.InsideX, c.InsideY);
        EXPECT_TRUE(Near(inside.R, 255) && Near(inside.G, 255) && Near(inside.B, 255)) << c.Name;
        for (const COVERAGE_CASE::RAY& r : c.Rays) {
            int previous = 255, x = r.X, y = r.Y;
            bool ramp = false;
            for (int step = 0; step <= r.ToEdge + 6; step++, x += r.Dx, y += r.Dy) {
                int value = At(p, x, y).R;
                EXPECT_LE(value, previous + TOLERANCE) << c.Name << " at " << x << ", " << y;
                if (value > TOLERANCE && value < 255 - TOLERANCE) ramp = true;
                previous = std::min(previous, value);
            }
            EXPECT_EQ(ramp, !AliasedEdges()) << c.Name << ": the edge along the ray from " << r.X << ", " << r.Y;
            EXPECT_LE(previous, TOLERANCE) << c.Name << ": the ray from " << r.X << ", " << r.Y << " ends lit";
        }
    }
}

TEST_F(AAShapePixels, EdgesLieWhereTheGeometryPutsThem)
{
    // A box from 100 to 200: pixels 98 and 201 dark, 99 and 200 at most faint, 101 and 198 full.
    std::vector<PIXEL> p = Draw([] { return RenderBoxAA(100, 100, 200, 160, 0xFFFFFF, 1, 1.0f); });
    for (int x : {97, 98, 201, 202}) EXPECT_LE(At(p, x, 130).R, TOLERANCE) << x;
    for (int x : {101, 150, 198}) EXPECT_GE(At(p, x, 130).R, 255 - TOLERANCE) << x;
    // The edge pixels carry about half their area each side of the line.
    EXPECT_NEAR(At(p, 99, 130).R + At(p, 100, 130).R, 255, 40);
    // A box outline of thickness 8: solid 4 pixels either side of its edges, dark in the middle.
    p = Draw([] { return RenderBoxAA(100, 100, 200, 160, 0xFFFFFF, 0, 8.0f); });
    for (int x : {97, 100, 102}) EXPECT_GE(At(p, x, 130).R, 255 - TOLERANCE) << x;
    for (int x : {92, 150, 108}) EXPECT_LE(At(p, x, 130).R, TOLERANCE) << x;
}

TEST_F(AAShapePixels, ThinLinesOfThicknessOneAndHalfAreSeen)
{
    for (float thickness : {1.0f, 0.5f}) {
        std::vector<PIXEL> p = Draw([&] { return RenderLineAA(50, 420, 200, 420, 0xFFFFFF, thickness); });
        for (int x : {60, 120, 190}) {
            EXPECT_GE(At(p, x, 420).R, 255 - TOLERANCE) << thickness << " at " << x;
            EXPECT_LE(At(p, x, 418).R, TOLERANCE) << thickness << " at " << x;
            EXPECT_LE(At(p, x, 422).R, TOLERANCE) << thickness << " at " << x;
        }
        // A thin circle outline is seen all round.
        p = Draw([&] { return RenderCircleAA(300, 200, 40, 128, 0xFFFFFF, 0, thickness); });
        for (const auto& q : {std::pair<int, int>{340, 200}, {260, 200}, {300, 160}, {300, 240}}) {
            int brightest = 0;
            for (int d = -2; d <= 2; d++) {
                bool horizontal = q.second == 200;
                brightest = std::max(brightest, At(p, q.first + (horizontal ? d : 0), q.second + (horizontal ? 0 : d)).R);
            }
            EXPECT_GE(brightest, 128) << thickness << " near " << q.first << ", " << q.second;
        }
    }
}

TEST_F(AAShapePixels, BlendOverridesDrawTheColoursTheyStandFor)
{
    struct CASE {
        int Mode;
        PIXEL Want;
        // The software renderer has no premultiplied blending: the draw returns -1 there and changes nothing.
        bool Software;
    };
    // On grey (100, 150, 200) with the colour (128, 64, 255).
    const CASE cases[] = {
        {DRAW_BLEND_MUL, {100 * 128 / 255, 150 * 64 / 255, 200, 0}, true},
        {DRAW_BLEND_INVSRC, {127, 191, 0, 0}, true},
        {DRAW_BLEND_PMA_INVSRC, {127, 191, 0, 0}, false},
        {DRAW_BLEND_ALPHA, {128, 64, 255, 0}, true},
    };
    for (const CASE& c : cases) {
        SetClearColor(100, 150, 200, 255);
        SetBlendState(c.Mode, 255);
        SetDrawSamplingMode(0);
        const bool refused = TestBackend == BACKEND_SOFT && !c.Software;
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderCircleAA(200, 200, 30, 64, MakeColorCode(128, 64, 255), 1, 1.0f), refused ? -1 : 0) << c.Mode;
        std::vector<PIXEL> p = ReadDrawTarget(&Width);
        const PIXEL want = refused ? PIXEL{100, 150, 200, 0} : c.Want;
        const PIXEL& inside = At(p, 200, 200);
        EXPECT_TRUE(Near(inside.R, want.R) && Near(inside.G, want.G) && Near(inside.B, want.B))
            << c.Mode << ": " << inside.R << ", " << inside.G << ", " << inside.B;
        const PIXEL& outside = At(p, 240, 200);
        EXPECT_TRUE(outside.R == 100 && outside.G == 150 && outside.B == 200) << c.Mode;
        EXPECT_EQ(GraphicsDrawState.BlendMode, c.Mode);
        EXPECT_EQ(GraphicsDrawState.BlendParam, 255);
        EXPECT_EQ(GraphicsDrawState.SamplingMode, 0);
        EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
    }
    SetClearColor(0, 0, 0, 0);
}

// A bright colour set inside a batch ends with it on every back-end: what is drawn after the batch, and
// after the setter given the colour the batch saved, comes out unchanged.
TEST_F(AAShapePixels, TheBatchsEndPutsTheSavedBrightColourBackForAllDrawing)
{
    SetDrawBrightColor(255, 255, 255);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(BeginAntialiasedShapeBatch(), 0);
    SetDrawBrightColor(255, 0, 0);
    EXPECT_EQ(RenderCircleAA(100, 100, 20, 32, 0xFFFFFF, 1, 1.0f), 0);
    ASSERT_EQ(EndAntiAliasedShapeBatch(), 0);
    EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
    const unsigned int white = MakeColorCode(255, 255, 255);
    EXPECT_EQ(RenderBox(200, 200, 240, 240, white, 1), 0);
    SetDrawBrightColor(255, 255, 255);
    EXPECT_EQ(RenderBox(300, 200, 340, 240, white, 1), 0);
    std::vector<PIXEL> p = ReadDrawTarget(&Width);
    const PIXEL& circle = At(p, 100, 100);
    EXPECT_TRUE(Near(circle.R, 255) && Near(circle.G, 0) && Near(circle.B, 0))
        << circle.R << ", " << circle.G << ", " << circle.B;
    for (int x : {220, 320}) {
        const PIXEL& box = At(p, x, 220);
        EXPECT_TRUE(Near(box.R, 255) && Near(box.G, 255) && Near(box.B, 255))
            << x << ": " << box.R << ", " << box.G << ", " << box.B;
    }
}

TEST_F(AAShapePixels, AMaskedShapeLandsOnlyWhereTheMaskLetsItThrough)
{
    ClearDrawTarget(nullptr);
    ASSERT_EQ(OpenMaskScreen(), 0);
    // Bytes of 255 protect the left half of the box.
    std::vector<uint8_t> protect(50 * 60, 255);
    ASSERT_EQ(RenderMaskData(100, 100, 50, 60, protect.data(), 2), 0);
    EXPECT_EQ(RenderBoxAA(100, 100, 200, 160, 0xFFFFFF, 1, 1.0f), 0);
    ASSERT_EQ(CloseMaskScreen(), 0);
    std::vector<PIXEL> p = ReadBackScreen(&Width);
    ASSERT_FALSE(p.empty());
    for (int x : {105, 120, 145}) EXPECT_EQ(At(p, x, 130).R, 0) << x;
    for (int x : {155, 180, 195}) EXPECT_GE(At(p, x, 130).R, 255 - TOLERANCE) << x;
}

} // namespace HarvoTest

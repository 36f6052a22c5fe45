// The circle gauge on Direct3D 11: for a table of sweeps (whole turn, a
// middle part, clamped and mirrored, scaled) every pixel inside the sector
// shows the graph's own texel and every pixel outside shows the background,
// pixels within one of the sector's edges left unchecked; empty sweeps and a
// scale of 0 draw nothing; the draw area is back afterwards.
#include "HvDrawSceneTestSupport.h"

#include <cmath>
#include <string>

using namespace Harvo;
using HarvoTest::PICTURE;
using HarvoTest::PIXEL;
using HarvoTest::ReadPicture;
using HarvoTest::SameColour;

namespace {

const double PI = 3.14159265358979323846;
const int SIDE = 64;
const int CENTER_X = 200, CENTER_Y = 180;

PIXEL Texel(int x, int y)
{
    return PIXEL{30 + 3 * x, 30 + 3 * y, 200, 255};
}

struct SWEEP {
    const char* Name;
    double Start, End;
    double Scale;
    int ReverseX, ReverseY;
    // The sector's angles, clockwise from the top in turns, after the clamping.
    double From, To;
    bool FloatForm;
};

// 1 inside the sweep by more than a pixel, 0 outside by more than a pixel, -1 on its edge.
int InSweep(const SWEEP& s, double dx, double dy)
{
    // The picture is mirrored, so is the sector: the angle is that of the graph's own offset.
    double gx = s.ReverseX ? -dx : dx, gy = s.ReverseY ? -dy : dy;
    double r = std::hypot(gx, gy);
    // The picture is the sector cut to the graph's square (the clip rectangle, a pixel wider when
    // scaled) and to triangles whose far edges are chords of at most a quarter turn of the circle of
    // radius 0.75 side: inside R / sqrt(2) all of the sector is covered, beyond R nothing.
    double half = SIDE * s.Scale / 2, reach = 0.75 * SIDE * s.Scale;
    double square = std::fmax(std::fabs(gx), std::fabs(gy));
    if (r < 2) return -1;
    if (square > half + 2.5 || r > reach + 1.5) return 0;
    bool covered = square < half - 1.5 && r < reach / std::sqrt(2.0) - 1.5;
    double angle = std::atan2(gx, -gy) / (2 * PI);
    if (angle < 0) angle += 1;
    auto inside = [&](double a) {
        for (double turn = -1; turn <= 2; turn++) {
            if (a + turn >= s.From && a + turn <= s.To) return true;
        }
        return false;
    };
    // Distance in pixels to the sector's straight edges.
    double nearest = 1e9;
    for (double bound : {s.From, s.To}) {
        for (double turn = -1; turn <= 2; turn++) {
            double d = std::fabs(angle + turn - bound) * 2 * PI * r;
            nearest = std::fmin(nearest, d);
        }
    }
    bool full = s.To - s.From >= 1;
    if (!full && nearest < 1.5) return -1;
    if (!inside(angle)) return 0;
    return covered ? 1 : -1;
}

class Gauge : public HarvoTest::DrawDevice {};

// The software renderer weighs the texel by the vertex colour and the alpha, each / 256.
bool Soft()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
}

} // namespace

TEST_F(Gauge, SweepsShowTheGraphInsideAndTheBackgroundOutside)
{
    const int graph = HarvoTest::MakeTexelGraph(SIDE, SIDE, Texel);
    ASSERT_GT(graph, 0);
    const SWEEP sweeps[] = {
        {"0 to 100", 0, 100, 1, 0, 0, 0, 1, false},
        {"25 to 75", 25, 75, 1, 0, 0, 0.25, 0.75, false},
        {"10 to 20, one triangle", 10, 20, 1, 0, 0, 0.1, 0.2, false},
        {"-50 to 60 becomes the whole turn", -50, 60, 1, 0, 0, 0, 1, false},
        {"150 to 300 is clamped to 150 to 200", 150, 300, 1, 0, 0, 1.5, 2, false},
        {"mirrored left to right", 5, 40, 1, 1, 0, 0.05, 0.4, false},
        {"mirrored both ways", 60, 95, 1, 1, 1, 0.6, 0.95, false},
        {"scaled up", 30, 90, 2, 0, 0, 0.3, 0.9, false},
        {"float centre", 20, 70, 1, 0, 0, 0.2, 0.7, true},
    };
    RECT before = {};
    GetDrawClipRect(&before);
    for (const SWEEP& s : sweeps) {
        ClearDrawTarget(nullptr);
        int result = s.FloatForm ? RenderCircleGaugeF(CENTER_X, CENTER_Y, s.End, graph, s.Start, s.Scale, s.ReverseX,
                                                      s.ReverseY)
                                 : RenderCircleGauge(CENTER_X, CENTER_Y, s.End, graph, s.Start, s.Scale, s.ReverseX,
                                                     s.ReverseY);
        ASSERT_EQ(result, 0) << s.Name;
        PICTURE p = ReadPicture();
        int checkedInside = 0, wrong = 0;
        for (int y = 0; y < p.Height; y++) {
            for (int x = 0; x < p.Width; x++) {
                double dx = x + 0.5 - CENTER_X, dy = y + 0.5 - CENTER_Y;
                int side = InSweep(s, dx, dy);
                if (side < 0) continue;
                PIXEL expected = {0, 0, 0, 0};
                if (side == 1) {
                    checkedInside++;
                    // The texel under the graph's own offset, the picture laid over the scaled square.
                    double gx = s.ReverseX ? -dx : dx, gy = s.ReverseY ? -dy : dy;
                    expected = Texel(static_cast<int>(std::floor(gx / s.Scale + SIDE / 2.0)),
                                     static_cast<int>(std::floor(gy / s.Scale + SIDE / 2.0)));
                }
                if (!SameColour(p.At(x, y), expected, Soft() ? 2 : 0)) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << s.Name;
        EXPECT_GT(checkedInside, 100) << s.Name;
        RECT after = {};
        GetDrawClipRect(&after);
        EXPECT_TRUE(after.left == before.left && after.top == before.top && after.right == before.right &&
                    after.bottom == before.bottom)
            << s.Name;
    }
}

TEST_F(Gauge, EmptySweepsAndAFlatScaleDrawNothing)
{
    const int graph = HarvoTest::MakeTexelGraph(SIDE, SIDE, Texel);
    struct CASE {
        const char* Name;
        double Start, End, Scale;
    };
    const CASE cases[] = {
        {"start equals end", 50, 50, 1}, {"start after end", 60, 40, 1}, {"scale 0", 0, 100, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(RenderCircleGauge(CENTER_X, CENTER_Y, c.End, graph, c.Start, c.Scale, 0, 0), 0) << c.Name;
        EXPECT_EQ(RenderCircleGaugeF(CENTER_X + 0.5f, CENTER_Y, c.End, graph, c.Start, c.Scale, 0, 0), 0) << c.Name;
    }
    EXPECT_EQ(ReadPicture().LitBox().right, 0);
    EXPECT_EQ(RenderCircleGauge(CENTER_X, CENTER_Y, 100, 4242, 0, 1, 0, 0), -1);
}

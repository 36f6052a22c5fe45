// The public 2D shapes end to end on Direct3D 11: every shape filled and
// outlined, read back from the draw screen and compared with the pixels the
// test computes itself (the diamond rule of lines, the inside of triangles,
// the software images' circles and ovals, the span tables of rings), clipped at
// the draw area, with alpha and add blending, and the refusal of bad input.
#include "HvShapesTestSupport.h"

#include "../../Source/Library/Public/HarvoShapes.h"
#include "../../Source/Library/Public/HarvoShapesAA.h"
#include "HvGraphicsD3D11Shape.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsPlatform.h"
#include "HvTestGraphs.h"

using namespace Harvo;
using HarvoTest::BoxPixels;
using HarvoTest::Clipped;
using HarvoTest::DiamondLine;
using HarvoTest::LitPixels;
using HarvoTest::PIXEL;
using HarvoTest::PIXEL_SET;
using HarvoTest::SoftwarePixels;
using HarvoTest::Union;

namespace {

const RECT SCREEN = {0, 0, 640, 480};
const unsigned int WHITE = 0xFFFFFFFF;

class Shapes : public HarvoTest::DrawDevice {
protected:
    void TearDown() override
    {
        SetBlendState(DRAW_BLEND_NONE, 255);
        ResetDrawClipRect();
        HarvoTest::DrawDevice::TearDown();
    }

    void Clear()
    {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
    }

    // Clears to the grey background of the blending cases.
    void ClearGrey(int level)
    {
        SetClearColor(level, level, level, 255);
        ClearDrawTarget(nullptr);
    }
};

// A one-pixel line by the vertex rule: ends on pixel centres, an axis-aligned line moved back a tenth.
PIXEL_SET ExpectedLine(int x1, int y1, int x2, int y2)
{
    double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
    if (x1 == x2) {
        double d = y1 < y2 ? -0.1 : 0.1;
        ay += d;
        by += d;
    } else if (y1 == y2) {
        double d = x1 < x2 ? -0.1 : 0.1;
        ax += d;
        bx += d;
    }
    bool tie = false;
    PIXEL_SET lit = DiamondLine(ax, ay, bx, by, &tie);
    EXPECT_FALSE(tie) << "the line is meant to avoid the diamond rule's ties";
    return lit;
}

// A line between pixel centres, as the triangle and quadrangle outlines put them.
PIXEL_SET CentreLine(int x1, int y1, int x2, int y2)
{
    bool tie = false;
    PIXEL_SET lit = DiamondLine(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, &tie);
    EXPECT_FALSE(tie) << "the edge is meant to avoid the diamond rule's ties";
    return lit;
}



// The closed polygon through the n points (x, y pairs) as lines between pixel centres, without the corner pixels.
PIXEL_SET Outline(const int* points, int n)
{
    PIXEL_SET lines;
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        lines = Union(lines, CentreLine(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1]));
    }
    for (int i = 0; i < n; i++) lines.erase({points[2 * i], points[2 * i + 1]});
    return lines;
}

PIXEL_SET WithoutCorners(PIXEL_SET set, const int* points, int n)
{
    for (int i = 0; i < n; i++) set.erase({points[2 * i], points[2 * i + 1]});
    return set;
}

PIXEL_SET Triangle(int x1, int y1, int x2, int y2, int x3, int y3)
{
    const double x[3] = {double(x1), double(x2), double(x3)}, y[3] = {double(y1), double(y2), double(y3)};
    bool tie = false;
    PIXEL_SET lit = HarvoTest::TrianglePixels(x, y, &tie);
    EXPECT_FALSE(tie) << "the triangle is meant to have no pixel centre on an edge";
    return lit;
}

bool Near(const PIXEL& p, int r, int g, int b, int tolerance = 2)
{
    return std::abs(p.R - r) <= tolerance && std::abs(p.G - g) <= tolerance && std::abs(p.B - b) <= tolerance;
}

} // namespace

TEST_F(Shapes, OnePixelLinesLightTheDiamondRulePixels)
{
    // Axis-aligned either way, and slopes in all eight directions whose crossings never fall on a
    // pixel edge. The rasteriser under test leaves the end pixels of sloped lines that run
    // leftward or upward along their longer axis to its own rule, so those two are not compared.
    const int lines[][4] = {{10, 10, 10, 20},    {30, 20, 30, 10},    {40, 5, 60, 5},      {80, 5, 60, 5},
                            {100, 100, 131, 111}, {131, 211, 100, 200}, {100, 311, 131, 300}, {131, 400, 100, 411},
                            {200, 100, 211, 131}, {211, 231, 200, 200}, {200, 331, 211, 300}, {211, 300, 200, 331},
                            {40, 40, 70, 50},    {300, 300, 301, 239}};
    // A line-list item lights what the line drawn alone lights.
    for (int list : {0, 1}) {
        for (const auto& l : lines) {
            Clear();
            const BOX_DRAW_ITEM item = {l[0], l[1], l[2], l[3], 0xFFFFFF, 255};
            ASSERT_EQ(list ? RenderLineList(&item, 1) : RenderLine(l[0], l[1], l[2], l[3], WHITE, 1), 0);
            PIXEL_SET want = ExpectedLine(l[0], l[1], l[2], l[3]), lit = LitPixels();
            int dx = l[2] - l[0], dy = l[3] - l[1];
            bool backward = dx != 0 && dy != 0 && (std::abs(dx) > std::abs(dy) ? dx < 0 : dy < 0);
            if (backward) {
                for (PIXEL_SET* set : {&want, &lit}) {
                    set->erase({l[0], l[1]});
                    set->erase({l[2], l[3]});
                }
            }
            EXPECT_PIXELS(want, lit) << (list ? "list " : "") << l[0] << ", " << l[1] << " to " << l[2] << ", " << l[3];
        }
    }
    // The first pixel is lit and the last is not; equal ends light nothing.
    Clear();
    RenderLine(10, 10, 10, 20, WHITE, 1);
    RenderLine(50, 50, 50, 50, WHITE, 0);
    PIXEL_SET lit = LitPixels();
    EXPECT_EQ(lit.count({10, 10}), 1u);
    EXPECT_EQ(lit.count({10, 20}), 0u);
    EXPECT_EQ(lit.count({50, 50}), 0u);
}

TEST_F(Shapes, PixelsAndListsDrawEachItemInItsOwnColourAndAlpha)
{
    ClearGrey(100);
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    SetDrawBrightColor(0, 0, 0);
    const PIXEL_DRAW_ITEM pixels[] = {{5, 7, 0xFF0000, 255}, {6, 7, 0x00FF00, 128}, {600, 400, 0x0000FF, 0x180}};
    const BOX_DRAW_ITEM lines[] = {{100, 10, 131, 21, 0xFFFF00, 255}, {100, 30, 131, 41, 0x00FFFF, 64}};
    const BOX_DRAW_ITEM boxes[] = {{230, 40, 200, 10, 0xFF00FF, 255}, {240, 10, 250, 20, 0x804020, 128}};
    ASSERT_EQ(RenderPixelList(pixels, 3), 0);
    ASSERT_EQ(RenderLineList(lines, 2), 0);
    ASSERT_EQ(RenderBoxList(boxes, 2), 0);
    SetDrawBrightColor(255, 255, 255);
    int width = 0;
    std::vector<PIXEL> read = HarvoTest::ReadDrawTarget(&width);
    auto at = [&](int x, int y) { return read[static_cast<size_t>(y) * width + x]; };
    auto blend = [](int c, int a) { return (c * a + 100 * (255 - a) + 127) / 255; };
    EXPECT_TRUE(Near(at(5, 7), 255, 0, 0));
    EXPECT_TRUE(Near(at(6, 7), blend(0, 128), blend(255, 128), blend(0, 128)));
    EXPECT_TRUE(Near(at(600, 400), blend(0, 128), blend(0, 128), blend(255, 128))) << "the alpha's low byte";
    EXPECT_TRUE(Near(at(7, 7), 100, 100, 100));
    for (const auto& p : ExpectedLine(100, 10, 131, 21)) EXPECT_TRUE(Near(at(p.first, p.second), 255, 255, 0));
    for (const auto& p : ExpectedLine(100, 30, 131, 41)) {
        EXPECT_TRUE(Near(at(p.first, p.second), blend(0, 64), blend(255, 64), blend(255, 64)));
    }
    for (const auto& p : BoxPixels(200, 10, 230, 40)) ASSERT_TRUE(Near(at(p.first, p.second), 255, 0, 255));
    EXPECT_TRUE(Near(at(245, 15), blend(0x80, 128), blend(0x40, 128), blend(0x20, 128)));
    EXPECT_TRUE(Near(at(230, 25), 100, 100, 100)) << "the larger corner is exclusive";
}

TEST_F(Shapes, CirclesAndOvalsLightTheSoftwareImagesPixels)
{
    struct CASE {
        int X, Y, Rx, Ry, Fill;
        RECT Area;
    };
    // Radius 0, small and large shapes, wide and tall ovals, shapes cut by the draw area.
    const CASE cases[] = {
        {10, 10, 0, 0, 1, SCREEN},     {10, 10, 0, 0, 0, SCREEN},     {60, 60, 5, 5, 1, SCREEN},
        {60, 60, 5, 5, 0, SCREEN},     {200, 150, 40, 40, 0, SCREEN}, {320, 240, 300, 300, 0, SCREEN},
        {320, 240, 220, 220, 1, SCREEN}, {300, 200, 80, 23, 1, SCREEN}, {300, 200, 80, 23, 0, SCREEN},
        {300, 200, 17, 90, 1, SCREEN}, {300, 200, 17, 90, 0, SCREEN}, {100, 100, 60, 60, 1, {70, 50, 400, 130}},
        {100, 100, 60, 35, 0, {70, 50, 400, 130}}, {5, 470, 30, 12, 1, SCREEN}, {630, 5, 14, 14, 0, SCREEN},
    };
    for (const CASE& c : cases) {
        Clear();
        SetDrawClipRect(c.Area.left, c.Area.top, c.Area.right, c.Area.bottom);
        int result = c.Rx == c.Ry ? RenderCircle(c.X, c.Y, c.Rx, WHITE, c.Fill, 1)
                                  : RenderOval(c.X, c.Y, c.Rx, c.Ry, WHITE, c.Fill, 1);
        ASSERT_EQ(result, 0);
        PIXEL_SET want = SoftwarePixels(c.Area, [&](MEMIMG* image) {
            if (c.Rx == c.Ry) {
                MemImg_DrawCircle(image, c.X, c.Y, c.Rx, 0xFFFFFF, c.Fill, 0, 0);
            } else {
                MemImg_DrawOval(image, c.X, c.Y, c.Rx, c.Ry, 0xFFFFFF, c.Fill, 0, 0);
            }
        });
        ASSERT_FALSE(want.empty());
        EXPECT_PIXELS(want, LitPixels()) << c.X << ", " << c.Y << " r " << c.Rx << " x " << c.Ry << " fill " << c.Fill;
    }
}

// On a large draw target a shape outgrows the 2000 vertices of one hand-over and still lights the
// same pixels.
TEST_F(Shapes, LargeShapesAreHandedOverInPieces)
{
    const int side = 1400;
    int target = HarvoTest::MakeRenderTarget(side, side, 0, 32);
    ASSERT_GE(target, 0);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    const RECT area = {0, 0, side, side};
    for (int fill : {0, 1}) {
        for (int thickness : {1, 3}) {
            if (fill && thickness != 1) continue;
            Clear();
            Graphics_Platform_FlushVertexBatch(0);
            int before = GraphicsState.DrawCallCount;
            ASSERT_EQ(RenderCircle(700, 700, 690, WHITE, fill, thickness), 0);
            ASSERT_EQ(RenderOval(700, 700, 650, 400, WHITE, fill, thickness), 0);
            Graphics_Platform_FlushVertexBatch(0);
            // Direct3D 9 takes a whole outline in one draw.
            if (!fill && HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
                EXPECT_GE(GraphicsState.DrawCallCount - before, 4) << "thickness " << thickness;
            }
            PIXEL_SET want;
            if (thickness == 1) {
                want = SoftwarePixels(
                    area,
                    [&](MEMIMG* image) {
                        MemImg_DrawCircle(image, 700, 700, 690, 0xFFFFFF, fill, 0, 0);
                        MemImg_DrawOval(image, 700, 700, 650, 400, 0xFFFFFF, fill, 0, 0);
                    },
                    side, side);
            } else {
                std::vector<SCAN_SPAN> table(side);
                Graphics_BuildCircleSpans(700, 700, 690, thickness, table.data());
                want = HarvoTest::SpanTablePixels(table, area);
                table.assign(side, SCAN_SPAN{});
                ASSERT_EQ(Graphics_BuildOvalSpans(700, 700, 650, 400, thickness, table.data()), 0);
                want = Union(want, HarvoTest::SpanTablePixels(table, area));
            }
            EXPECT_PIXELS(want, LitPixels()) << "fill " << fill << " thickness " << thickness;
        }
    }
    SetDrawTargetScreen(-2);
    DisposeGraph(target, 0);
}

// The even flags come from the box: the shape spans exactly its columns and rows.
TEST_F(Shapes, OvalsInBoxesSpanExactlyTheirBox)
{
    const RECT boxes[] = {{0, 0, 10, 10}, {20, 20, 31, 30}, {50, 10, 71, 40}, {100, 10, 140, 25}, {200, 30, 201, 31}};
    for (const RECT& b : boxes) {
        for (int fill : {1, 0}) {
            Clear();
            ASSERT_EQ(RenderOvalInBox(b.left, b.top, b.right, b.bottom, WHITE, fill), 0);
            int w = b.right - b.left, h = b.bottom - b.top, rx = w / 2, ry = h / 2;
            int ex = rx * 2 == w, ey = ry * 2 == h;
            PIXEL_SET want = SoftwarePixels(SCREEN, [&](MEMIMG* image) {
                if (rx == ry) {
                    MemImg_DrawCircle(image, b.left + rx, b.top + ry, rx, 0xFFFFFF, fill, ex, ey);
                } else {
                    MemImg_DrawOval(image, b.left + rx, b.top + ry, rx, ry, 0xFFFFFF, fill, ex, ey);
                }
            });
            PIXEL_SET lit = LitPixels();
            EXPECT_PIXELS(want, lit) << b.left << ", " << b.top << " fill " << fill;
            EXPECT_EQ(Clipped(lit, b), lit) << "nothing outside the box";
            if (fill) {
                EXPECT_EQ(lit.count({b.left, b.top + ry}) + lit.count({b.left + rx, b.top}), 2u);
            }
        }
    }
    EXPECT_EQ(RenderOvalInBox(10, 10, 10, 20, WHITE, 1), 0);
    EXPECT_EQ(RenderOvalInBox(20, 10, 10, 20, WHITE, 1), 0);
}

// The tall oval's even flags keep its outline closed: no path through the unlit pixels (side by
// side, not diagonally) leads from outside into the centre.
TEST_F(Shapes, EvenTallOvalOutlinesStayClosed)
{
    for (int ex : {0, 1}) {
        for (int ey : {0, 1}) {
            for (int ry : {30, 17}) {
                Clear();
                ASSERT_EQ(Graphics_Platform_DrawOval(100, 100, 9, ry, static_cast<int>(WHITE), 0, ex, ey), 0);
                PIXEL_SET lit = LitPixels();
                PIXEL_SET reached = {{80, 100 - ry - 3}};
                std::vector<std::pair<int, int>> queue(reached.begin(), reached.end());
                while (!queue.empty()) {
                    auto p = queue.back();
                    queue.pop_back();
                    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (const auto& d : steps) {
                        std::pair<int, int> next = {p.first + d[0], p.second + d[1]};
                        if (next.first < 80 || next.first > 120 || next.second < 100 - ry - 3 ||
                            next.second > 100 + ry + 3 || lit.count(next) || !reached.insert(next).second) {
                            continue;
                        }
                        queue.push_back(next);
                    }
                }
                EXPECT_EQ(reached.count({100 - ex, 100 - ey}), 0u) << "ex " << ex << " ey " << ey << " ry " << ry;
            }
        }
    }
}

TEST_F(Shapes, ThickCirclesAndOvalsEqualTheirSpanTables)
{
    struct CASE {
        int X, Y, Rx, Ry, Thickness;
        RECT Area;
    };
    const CASE cases[] = {
        {100, 100, 5, 5, 2, SCREEN},       {100, 100, 20, 20, 7, SCREEN},   {320, 240, 200, 200, 12, SCREEN},
        {200, 200, 4, 4, 20, SCREEN},      {300, 150, 60, 25, 5, SCREEN},   {300, 150, 25, 60, 4, SCREEN},
        {150, 150, 90, 90, 9, {100, 120, 600, 170}}, {320, 240, 300, 120, 3, SCREEN}};
    for (const CASE& c : cases) {
        Clear();
        SetDrawClipRect(c.Area.left, c.Area.top, c.Area.right, c.Area.bottom);
        std::vector<SCAN_SPAN> table(static_cast<size_t>(c.Area.bottom));
        if (c.Rx == c.Ry) {
            ASSERT_EQ(RenderCircle(c.X, c.Y, c.Rx, WHITE, 1, c.Thickness), 0);
            Graphics_BuildCircleSpans(c.X, c.Y, c.Rx, c.Thickness, table.data());
        } else {
            ASSERT_EQ(RenderOval(c.X, c.Y, c.Rx, c.Ry, WHITE, 0, c.Thickness), 0);
            ASSERT_EQ(Graphics_BuildOvalSpans(c.X, c.Y, c.Rx, c.Ry, c.Thickness, table.data()), 0);
        }
        PIXEL_SET want = HarvoTest::SpanTablePixels(table, c.Area);
        ASSERT_FALSE(want.empty());
        EXPECT_PIXELS(want, LitPixels()) << c.X << ", " << c.Y << " r " << c.Rx << " x " << c.Ry << " t "
                                         << c.Thickness;
    }
}

TEST_F(Shapes, TrianglesAndQuadranglesFillTheirInsideAndOutlineTheirEdges)
{
    // Along every edge the smaller step has fewer factors of two than the larger one, so that no
    // pixel centre lies on the edge and no line meets the diamond rule's ties.
    const int t[6] = {10, 10, 38, 19, 4, 42};
    Clear();
    ASSERT_EQ(RenderTriangle(t[0], t[1], t[2], t[3], t[4], t[5], WHITE, 1), 0);
    EXPECT_PIXELS(Triangle(t[0], t[1], t[2], t[3], t[4], t[5]), LitPixels());
    Clear();
    ASSERT_EQ(RenderTriangle(t[0], t[1], t[4], t[5], t[2], t[3], WHITE, 1), 0);
    EXPECT_PIXELS(Triangle(t[0], t[1], t[2], t[3], t[4], t[5]), LitPixels()) << "either winding";
    // Outlines run between pixel centres (their own corners, chosen without the diamond rule's ties
    // for such lines); the corner pixels are left to the rasteriser, as the ends of lines running up.
    const int to[6] = {10, 10, 39, 19, 4, 43};
    Clear();
    ASSERT_EQ(RenderTriangle(to[0], to[1], to[2], to[3], to[4], to[5], WHITE, 0), 0);
    EXPECT_PIXELS(Outline(to, 3), WithoutCorners(LitPixels(), to, 3));

    // The quadrangle fills the triangles 1-2-4 and 3-4-2, so a crossed one shows two triangles.
    const int q[8] = {100, 100, 158, 107, 168, 163, 94, 148};
    Clear();
    ASSERT_EQ(RenderQuadrangle(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], WHITE, 1), 0);
    EXPECT_PIXELS(Union(Triangle(q[0], q[1], q[2], q[3], q[6], q[7]), Triangle(q[4], q[5], q[6], q[7], q[2], q[3])),
                  LitPixels());
    Clear();
    ASSERT_EQ(RenderQuadrangle(q[0], q[1], q[2], q[3], q[6], q[7], q[4], q[5], WHITE, 1), 0);
    EXPECT_PIXELS(Union(Triangle(q[0], q[1], q[2], q[3], q[4], q[5]), Triangle(q[6], q[7], q[4], q[5], q[2], q[3])),
                  LitPixels())
        << "crossed";
    const int qo[8] = {100, 100, 157, 108, 169, 163, 95, 149};
    Clear();
    ASSERT_EQ(RenderQuadrangle(qo[0], qo[1], qo[2], qo[3], qo[4], qo[5], qo[6], qo[7], WHITE, 0), 0);
    EXPECT_PIXELS(Outline(qo, 4), WithoutCorners(LitPixels(), qo, 4));
}

TEST_F(Shapes, ThickLinesFillTheirBand)
{
    // Odd thicknesses along an axis are boxes.
    Clear();
    ASSERT_EQ(RenderLine(10, 10, 10, 50, WHITE, 3), 0);
    ASSERT_EQ(RenderLine(20, 70, 60, 70, WHITE, 5), 0);
    EXPECT_PIXELS(Union(BoxPixels(9, 10, 12, 50), BoxPixels(20, 68, 60, 73)), LitPixels());

    // Every other line is the band of the thickness around it; pixels within a hair of its edges
    // are left out of the comparison.
    const int lines[][5] = {{100, 100, 100, 160, 4}, {200, 50, 260, 90, 6}, {300, 300, 250, 250, 3}, {40, 400, 90, 380, 2}};
    for (const auto& l : lines) {
        Clear();
        ASSERT_EQ(RenderLine(l[0], l[1], l[2], l[3], WHITE, l[4]), 0);
        double dx = l[2] - l[0], dy = l[3] - l[1], length = std::hypot(dx, dy), half = l[4] / 2.0;
        PIXEL_SET lit = LitPixels();
        int checked = 0;
        for (int y = std::min(l[1], l[3]) - 10; y <= std::max(l[1], l[3]) + 10; y++) {
            for (int x = std::min(l[0], l[2]) - 10; x <= std::max(l[0], l[2]) + 10; x++) {
                double px = x + 0.5 - l[0], py = y + 0.5 - l[1];
                double along = (px * dx + py * dy) / length, across = (px * dy - py * dx) / length;
                double margin = std::min({std::fabs(along), std::fabs(along - length), std::fabs(std::fabs(across) - half)});
                if (margin < 1e-3) continue;
                bool inside = along > 0 && along < length && std::fabs(across) < half;
                EXPECT_EQ(lit.count({x, y}), inside ? 1u : 0u) << x << ", " << y << " line " << l[0] << ", " << l[1];
                checked++;
            }
        }
        EXPECT_GT(checked, 400);
    }

    // A single point: a square of even thickness around it; an odd one takes the vertical form,
    // a box of no height.
    Clear();
    ASSERT_EQ(RenderLine(300, 100, 300, 100, WHITE, 4), 0);
    ASSERT_EQ(RenderLine(400, 100, 400, 100, WHITE, 5), 0);
    EXPECT_PIXELS(BoxPixels(298, 98, 302, 102), LitPixels());
}

TEST_F(Shapes, BlendingTouchesEveryPixelOnce)
{
    // Translucent fills: each row once, so every pixel carries the same blend.
    struct CASE {
        int Mode, Param;
        int Expected;
    };
    const CASE cases[] = {{DRAW_BLEND_ALPHA, 128, (200 * 128 + 80 * 127 + 127) / 255},
                          {2, 100, 80 + (200 * 100 + 127) / 255}};
    for (const CASE& c : cases) {
        ClearGrey(80);
        SetBlendState(c.Mode, c.Param);
        const unsigned int colour = MakeColorCode(200, 200, 200);
        RenderCircle(100, 100, 40, colour, 1, 1);
        RenderOval(300, 100, 70, 20, colour, 1, 1);
        RenderCircle(100, 300, 50, colour, 0, 9);
        RenderTriangle(400, 300, 461, 310, 406, 344, colour, 1);
        RenderBox(500, 200, 560, 260, colour, 1);
        SetBlendState(DRAW_BLEND_NONE, 255);
        std::vector<PIXEL> read;
        HarvoTest::LitPixels(&read);
        int counts[256] = {};
        for (const PIXEL& p : read) counts[p.G]++;
        int blended = 0;
        for (int level = 0; level < 256; level++) {
            if (level == 80) continue;
            if (std::abs(level - c.Expected) <= 2) {
                blended += counts[level];
            } else {
                EXPECT_EQ(counts[level], 0) << "mode " << c.Mode << " level " << level;
            }
        }
        EXPECT_GT(blended, 10000) << "mode " << c.Mode;
    }
}

// Translucent box outlines one or two pixels thin: every pixel of the border is blended once, none twice.
TEST_F(Shapes, ThinBoxOutlinesBlendEachPixelOnce)
{
    const int boxes[][4] = {{10, 10, 40, 11}, {50, 10, 51, 40}, {60, 10, 62, 12}, {70, 10, 71, 11}, {80, 10, 110, 30}};
    const int expected = (200 * 128 + 80 * 127 + 127) / 255;
    for (const auto& b : boxes) {
        ClearGrey(80);
        SetBlendState(DRAW_BLEND_ALPHA, 128);
        RenderBox(b[0], b[1], b[2], b[3], MakeColorCode(200, 200, 200), 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        std::vector<PIXEL> read;
        HarvoTest::LitPixels(&read);
        int once = 0, other = 0;
        for (const PIXEL& p : read) {
            if (p.G == 80) continue;
            (std::abs(p.G - expected) <= 2 ? once : other)++;
        }
        const int w = b[2] - b[0], h = b[3] - b[1];
        const int border = w <= 2 || h <= 2 ? w * h : 2 * w + 2 * h - 4;
        EXPECT_EQ(once, border) << b[0] << ", " << b[1] << " to " << b[2] << ", " << b[3];
        EXPECT_EQ(other, 0) << b[0] << ", " << b[1] << " to " << b[2] << ", " << b[3];
    }
}

TEST_F(Shapes, RoundedBoxesAreBoxesWithQuarterOvalCorners)
{
    struct CASE {
        int X1, Y1, X2, Y2, Rx, Ry;
    };
    // Ordinary radii, radii larger than half the box (halved), radius 0 (1), reversed corners.
    const CASE cases[] = {{20, 20, 200, 120, 30, 20}, {300, 50, 360, 90, 100, 100}, {400, 200, 460, 260, 0, -3},
                          {200, 400, 100, 300, 12, 25}};
    for (const CASE& c : cases) {
        int x1 = std::min(c.X1, c.X2), x2 = std::max(c.X1, c.X2), y1 = std::min(c.Y1, c.Y2), y2 = std::max(c.Y1, c.Y2);
        int rx = std::max(c.Rx, 1), ry = std::max(c.Ry, 1);
        if (2 * rx > x2 - x1) rx = (x2 - x1) / 2;
        if (2 * ry > y2 - y1) ry = (y2 - y1) / 2;
        int l = x1 + rx, t = y1 + ry, r = x2 - rx, b = y2 - ry;
        const RECT pieces[3] = {{l, y1, r, y2}, {x1, t, l, b}, {r, t, x2, b}};
        const struct {
            RECT Quarter;
            int Cx, Cy;
        } corners[4] = {{{x1, y1, l, t}, l, t}, {{r, y1, x2, t}, r - 1, t}, {{x1, b, l, y2}, l, b - 1},
                        {{r, b, x2, y2}, r - 1, b - 1}};
        for (int fill : {1, 0}) {
            PIXEL_SET want;
            PIXEL_SET border = Union(Union(BoxPixels(x1, y1, x2, y1 + 1), BoxPixels(x1, y2 - 1, x2, y2)),
                                     Union(BoxPixels(x1, y1, x1 + 1, y2), BoxPixels(x2 - 1, y1, x2, y2)));
            for (const RECT& piece : pieces) {
                want = Union(want, fill ? BoxPixels(piece.left, piece.top, piece.right, piece.bottom)
                                        : Clipped(border, piece));
            }
            for (const auto& corner : corners) {
                want = Union(want, SoftwarePixels(corner.Quarter, [&](MEMIMG* image) {
                                 MemImg_DrawOval(image, corner.Cx, corner.Cy, rx, ry, 0xFFFFFF, fill, 0, 0);
                             }));
            }
            Clear();
            ASSERT_EQ(RenderRoundedBox(c.X1, c.Y1, c.X2, c.Y2, c.Rx, c.Ry, WHITE, fill), 0);
            EXPECT_PIXELS(want, LitPixels()) << c.X1 << ", " << c.Y1 << " fill " << fill;
        }
    }
    // The draw area is the same afterwards, in both forms.
    SetDrawClipRect(10, 20, 300, 400);
    RenderRoundedBox(0, 0, 100, 100, 10, 10, WHITE, 0);
    const int area[4] = {10, 20, 300, 400};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(GraphicsDrawState.DrawArea[i], area[i]);
        EXPECT_EQ(GraphicsDrawState.DrawAreaF[i], static_cast<float>(area[i]));
    }
    EXPECT_EQ(MemImgDrawState.DrawArea.right, 300);
}

TEST_F(Shapes, BadInputIsRefusedAndDrawsNothing)
{
    Clear();
    const PIXEL_DRAW_ITEM pixel = {5, 5, 0xFFFFFF, 255};
    const BOX_DRAW_ITEM line = {5, 5, 50, 20, 0xFFFFFF, 255};
    const BOX_DRAW_ITEM box = {5, 5, 50, 20, 0xFFFFFF, 255};
    const int results[] = {
        RenderPixelList(nullptr, 3),
        RenderLineList(nullptr, 1),
        RenderBoxList(nullptr, 2),
        Graphics_Platform_DrawOval(100, 100, 0, 10, static_cast<int>(WHITE), 1, 0, 0),
        Graphics_Platform_DrawOval(100, 100, 10, 0, static_cast<int>(WHITE), 0, 0, 0),
        Graphics_Platform_DrawOvalThick(100, 100, 3, 9, static_cast<int>(WHITE), 9),
        Graphics_Platform_DrawPixelSet(nullptr, 2),
    };
    for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); i++) EXPECT_EQ(results[i], -1) << "case " << i;
    // Nothing to draw is no failure: a count of 0 or below draws nothing, with or without a list.
    EXPECT_EQ(RenderPixelList(&pixel, 0), 0);
    EXPECT_EQ(RenderPixelList(&pixel, -1), 0);
    EXPECT_EQ(RenderLineList(&line, -2), 0);
    EXPECT_EQ(RenderBoxList(&box, -1), 0);
    EXPECT_EQ(RenderBoxList(nullptr, 0), 0);
    EXPECT_EQ(RenderLineList(nullptr, -1), 0);
    EXPECT_EQ(Graphics_Platform_DrawLineSet(&line, -1), 0);
    EXPECT_EQ(Graphics_Platform_DrawPixelSet(&pixel, -2), 0);
    EXPECT_EQ(RenderCircle(100, 100, -1, WHITE, 1, 1), 0);
    EXPECT_EQ(RenderOval(100, 100, 0, 10, WHITE, 1, 1), 0);
    // A thickness of 0 or below takes the thick outline, which takes no thickness of 1 or less: -1 and
    // nothing drawn, the fill flag ignored.
    const int thinRings[] = {
        RenderCircle(100, 100, 20, WHITE, 1, 0),
        RenderCircle(100, 100, 20, WHITE, 0, -1),
        RenderOval(100, 100, 20, 10, WHITE, 1, -3),
        RenderOval(100, 100, 1, 1, WHITE, 1, -4),
        Graphics_Platform_DrawCircleThick(100, 100, 20, static_cast<int>(WHITE), 0),
        Graphics_Platform_DrawCircleThick(100, 100, 20, static_cast<int>(WHITE), 1),
        Graphics_Platform_DrawOvalThick(100, 100, 20, 10, static_cast<int>(WHITE), 0),
        Graphics_Platform_DrawOvalThick(100, 100, 20, 10, static_cast<int>(WHITE), 1),
    };
    for (size_t i = 0; i < sizeof(thinRings) / sizeof(thinRings[0]); i++) {
        EXPECT_EQ(thinRings[i], -1) << "thin ring " << i;
    }
    EXPECT_TRUE(LitPixels().empty());
}

// An empty draw area draws nothing and answers 0, the thick lines' quadrangle included.
TEST_F(Shapes, AnEmptyDrawAreaDrawsNothing)
{
    Clear();
    SetDrawClipRect(10, 10, 10, 400);
    const PIXEL_DRAW_ITEM pixel = {15, 15, 0xFFFFFF, 255};
    const int results[] = {
        RenderPixel(15, 15, WHITE),           RenderPixelList(&pixel, 1),
        RenderLine(0, 0, 100, 100, WHITE, 1), RenderLine(0, 0, 100, 60, WHITE, 6),
        RenderCircle(50, 50, 20, WHITE, 1, 1), RenderOval(50, 50, 20, 9, WHITE, 0, 4),
        RenderTriangle(0, 0, 90, 10, 5, 80, WHITE, 1), RenderRoundedBox(0, 0, 100, 100, 9, 9, WHITE, 1),
    };
    for (int result : results) EXPECT_EQ(result, 0);
    ResetDrawClipRect();
    EXPECT_TRUE(LitPixels().empty());
}

// A 2D matrix hands rounded boxes to the anti-aliased form: the same pixels as that shape with 16
// points per corner under the same matrix.
TEST_F(Shapes, RoundedBoxesUnderA2DMatrixAreDrawnAntiAliased)
{
    MAT4 shift = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 5, 0, 1}}};
    ASSERT_EQ(Graphics_Set2DMatrix(&shift), 0);
    EXPECT_EQ(RenderRoundedBox(0, 0, 100, 100, 10, 10, WHITE, 1), 0);
    std::vector<PIXEL> boxed;
    PIXEL_SET lit = LitPixels(&boxed);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderRoundRectAA(0, 0, 100, 100, 10, 10, 16, WHITE, 1, 1.0f), 0);
    std::vector<PIXEL> direct;
    EXPECT_PIXELS(LitPixels(&direct), lit);
    Graphics_Reset2DMatrix();
    EXPECT_GT(lit.size(), 5000u);
    ASSERT_EQ(boxed.size(), direct.size());
    int differing = 0;
    for (size_t i = 0; i < boxed.size(); i++) differing += boxed[i].R != direct[i].R ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

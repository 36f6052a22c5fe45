// The Direct3D 11 shape bodies below the public functions: the 3D point, line
// and triangle in measuring and drawing mode, the draw calls of sets and of
// shapes that outgrow the vertex scratch (a ring on a tall draw screen), the
// set items' colour words, and the order in which the device bodies hand over
// a circle outline's points.
#include "HvShapesTestSupport.h"

#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "HvGraphicsD3D11Shape.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsShapeEmit.h"
#include "HvTestGraphs.h"

#include <utility>
#include <vector>

using namespace Harvo;
using HarvoTest::LitPixels;
using HarvoTest::PIXEL_SET;

namespace {

class ShapeBodies : public HarvoTest::DrawDevice {
protected:
    // The world point that the current camera puts on the screen position, at mid depth.
    static VEC3 WorldAt(double x, double y)
    {
        Graphics_ComposeMatrices();
        VEC3D p = Graphics_UnprojectFromScreenD(VEC3D{x, y, 0.5});
        return VEC3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }

    // Draw calls made while the body ran and the batch was drawn after it.
    template <typename DRAW>
    static int DrawCalls(DRAW draw)
    {
        Graphics_Platform_FlushVertexBatch(0);
        int before = GraphicsState.DrawCallCount;
        draw();
        Graphics_Platform_FlushVertexBatch(0);
        return GraphicsState.DrawCallCount - before;
    }
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Draw flag 0 only writes the rectangle: truncated screen extremes widened by one pixel.
TEST_F(ShapeBodies, MeasuringModeWritesTheCoveredRectangle)
{
    const VEC3 point = WorldAt(100.7, 50.2), a = WorldAt(10.3, 20.4), b = WorldAt(30.6, 5.2), c = WorldAt(64.5, 90.9);
    RECT rect = {};
    ASSERT_EQ(Graphics_Platform_DrawPixel3D(&point, 0xFFFFFF, 0, &rect), 0);
    EXPECT_TRUE(SameRect(rect, RECT{99, 49, 101, 51})) << rect.left << " " << rect.top;
    ASSERT_EQ(Graphics_Platform_DrawLine3D(&a, &b, 0xFFFFFF, 0, &rect), 0);
    EXPECT_TRUE(SameRect(rect, RECT{9, 4, 31, 21})) << rect.left << " " << rect.top;
    ASSERT_EQ(Graphics_Platform_DrawTriangle3D(&a, &b, &c, 0xFFFFFF, 1, 0, &rect), 0);
    EXPECT_TRUE(SameRect(rect, RECT{9, 4, 65, 91})) << rect.left << " " << rect.top;
    EXPECT_EQ(Graphics_D3D11_DrawLine3D(&a, &b, 0xFFFFFF, 0, nullptr), -1);
    EXPECT_TRUE(LitPixels().empty());
}

// Drawn through the 3D batch kind: the projected line, point and triangle.
TEST_F(ShapeBodies, ThreeDShapesLightTheirProjectedPixels)
{
    Graphics_BeginDraw3D(0);
    const VEC3 a = WorldAt(100.5, 200.5), b = WorldAt(301.5, 260.5), point = WorldAt(400.5, 100.5);
    ASSERT_EQ(Graphics_Platform_DrawLine3D(&a, &b, 0xFFFFFF, 1, nullptr), 0);
    ASSERT_EQ(Graphics_Platform_DrawPixel3D(&point, 0xFFFFFF, 1, nullptr), 0);
    bool tie = false;
    PIXEL_SET want = HarvoTest::DiamondLine(100.5, 200.5, 301.5, 260.5, &tie);
    want.insert({400, 100});
    EXPECT_PIXELS(want, LitPixels());

    EXPECT_FALSE(tie);

    ClearDrawTarget(nullptr);
    const VEC3 p1 = WorldAt(10, 10), p2 = WorldAt(41, 20), p3 = WorldAt(6, 44);
    ASSERT_EQ(Graphics_Platform_DrawTriangle3D(&p1, &p2, &p3, 0xFFFFFF, 1, 1, nullptr), 0);
    const double x[3] = {10, 41, 6}, y[3] = {10, 20, 44};
    PIXEL_SET lit = LitPixels();
    EXPECT_TRUE(HarvoTest::Within(HarvoTest::PolygonWithin(x, y, 1e-3), lit));
    EXPECT_TRUE(HarvoTest::Within(lit, HarvoTest::PolygonWithin(x, y, -1e-3)));
    Graphics_BeginDraw2D();
}

// Sets start in an empty batch: lines of 2 vertices and points of 1 fill it while the
// count stays below the capacity of layout 0; one more spills into a second draw.
// Circles hand over every 2000 vertices.
TEST_F(ShapeBodies, SetsAndLargeShapesDrawInBatchFuls)
{
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_D3D11) GTEST_SKIP() << "the Direct3D 11 vertex batch's capacity";
    const int capacity = VERTEX_LAYOUT_CAPACITY[0];
    const int lineFit = (capacity - 1) / 2;
    std::vector<LINE_SET_ITEM> lines(lineFit + 1, LINE_SET_ITEM{10, 10, 200, 70, 0xFFFFFF, 255});
    EXPECT_EQ(DrawCalls([&] { Graphics_Platform_DrawLineSet(lines.data(), lineFit); }), 1);
    EXPECT_EQ(DrawCalls([&] { Graphics_Platform_DrawLineSet(lines.data(), lineFit + 1); }), 2);
    std::vector<PIXEL_SET_ITEM> points(capacity, PIXEL_SET_ITEM{3, 3, 0xFFFFFF, 255});
    EXPECT_EQ(DrawCalls([&] { Graphics_Platform_DrawPixelSet(points.data(), capacity - 1); }), 1);
    EXPECT_EQ(DrawCalls([&] { Graphics_Platform_DrawPixelSet(points.data(), capacity); }), 2);
    // A circle in view hands its points over once, one wholly outside the draw area not at all.
    EXPECT_EQ(DrawCalls([] { Graphics_Platform_DrawCircle(320, 240, 200, 0xFFFFFF, 0, 0, 0); }), 1);
    EXPECT_EQ(DrawCalls([] { Graphics_Platform_DrawCircle(320, 240, 2000, 0xFFFFFF, 0, 0, 0); }), 0);
    EXPECT_EQ(DrawCalls([] { Graphics_Platform_DrawLine(5, 5, 5, 5, 0xFFFFFF); }), 0);
}

// The first corner stays; the other two change places where the culling mode would drop the triangle.
TEST_F(ShapeBodies, FilledTriangleCornersTurnWhereTheCullingModeWouldDropThem)
{
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_D3D11) GTEST_SKIP() << "the Direct3D 11 vertex batch";
    struct CASE {
        int Cull, X2, Y2, X3, Y3;
        bool Turned;
    };
    // After (10, 10): (50, 10), (10, 50) is clockwise on screen, the pair the other way round anticlockwise,
    // (30, 10), (50, 10) in line.
    const CASE cases[] = {{0, 50, 10, 10, 50, false}, {0, 10, 50, 50, 10, false}, {1, 50, 10, 10, 50, false},
                          {1, 10, 50, 50, 10, true},  {1, 30, 10, 50, 10, true},  {2, 50, 10, 10, 50, true},
                          {2, 10, 50, 50, 10, false}, {2, 30, 10, 50, 10, true},  {3, 10, 50, 50, 10, false}};
    const int saved = GraphicsDrawState.CullMode;
    for (const CASE& c : cases) {
        GraphicsDrawState.CullMode = c.Cull;
        Graphics_Platform_FlushVertexBatch(0);
        ASSERT_EQ(Graphics_D3D11_DrawTriangle(10, 10, c.X2, c.Y2, c.X3, c.Y3, 0xFFFFFF, 1), 0);
        const VERTEX_BATCH_STATE& b = D3D11State.Batch;
        ASSERT_EQ(b.Count, 3);
        const auto* v = reinterpret_cast<const VERTEX_NOTEX_2D*>(b.Write - 3 * sizeof(VERTEX_NOTEX_2D));
        const float second[2] = {float(c.Turned ? c.X3 : c.X2), float(c.Turned ? c.Y3 : c.Y2)};
        const float third[2] = {float(c.Turned ? c.X2 : c.X3), float(c.Turned ? c.Y2 : c.Y3)};
        EXPECT_TRUE(v[0].X == 10.0f && v[0].Y == 10.0f) << "mode " << c.Cull;
        EXPECT_TRUE(v[1].X == second[0] && v[1].Y == second[1]) << "mode " << c.Cull << ": " << v[1].X << ", "
                                                                 << v[1].Y;
        EXPECT_TRUE(v[2].X == third[0] && v[2].Y == third[1]) << "mode " << c.Cull << ": " << v[2].X << ", "
                                                               << v[2].Y;
    }
    GraphicsDrawState.CullMode = saved;
    Graphics_Platform_FlushVertexBatch(0);
}

// A ring whose rows need more than a thousand segments is handed over a thousand segments (2000 vertices)
// at a time, on a draw screen taller than the window, and lights the runs of its span table.
TEST_F(ShapeBodies, RingsOfMoreThanAThousandSegmentsDrawInPieces)
{
    const int width = 200, height = 1300;
    // 32 bits a pixel, as the read-back takes them.
    const int target = HarvoTest::MakeRenderTarget(width, height, 0, 32);
    ASSERT_GT(target, 0);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    std::vector<SCAN_SPAN> table(height);
    ASSERT_EQ(Graphics_BuildOvalSpans(100, 650, 90, 640, 3, table.data()), 0);
    int segments = 0;
    for (const SCAN_SPAN& s : table) {
        if (s.Flags != 0) segments += (s.Flags & 0xC) != 0 && s.InnerLeft < s.InnerRight ? 2 : 1;
    }
    ASSERT_GT(segments, 2000) << "three pieces at least";
    const int white = static_cast<int>(0xFFFFFFFFu);
    const int calls = DrawCalls([&] { Graphics_Platform_DrawOvalThick(100, 650, 90, 640, white, 3); });
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        EXPECT_EQ(calls, (segments + 999) / 1000) << "a thousand segments a draw";
    }
    EXPECT_PIXELS(HarvoTest::SpanTablePixels(table, RECT{0, 0, width, height}), LitPixels());
    SetDrawTargetScreen(-2);
    DisposeGraph(target);
}

// A set item's word: its own red, green and blue with its alpha's low byte, in vertex-colour order.
TEST_F(ShapeBodies, SetItemColourWordsFollowTheVertexOrder)
{
    uint32_t word = Graphics_D3D11_SetItemColor(0xFF8000, 0x180);
    EXPECT_EQ(word >> 24, 0x80u);
    EXPECT_EQ((word >> 8) & 0xFF, 0x80u);
    EXPECT_EQ(D3D11Caps.VertexColorBGRA ? (word >> 16) & 0xFF : word & 0xFF, 0xFFu);
    EXPECT_EQ(D3D11Caps.VertexColorBGRA ? word & 0xFF : (word >> 16) & 0xFF, 0u);
}

namespace {

std::vector<std::pair<int, int>> RecordedPoints;

// Keeps the points a device body hands over, in their order.
struct RECORDING_SINK {
    bool Begin(int, int, bool refused) { return !refused; }
    void Row(int, int, int, int) {}
    void Point(int x, int y) { RecordedPoints.emplace_back(x, y); }
    void NoRows() {}
    void End() {}
};

} // namespace

// Each step of the walk lists the four points below the centre, then the four above; the axis points
// come first and the even flags leave out those they would double.
TEST(ShapeEmitter, CircleOutlinePointsComeInTheDeviceOrder)
{
    struct CASE {
        int Ex, Ey;
        std::vector<std::pair<int, int>> Points;
    };
    const CASE cases[] = {
        {0, 0, {{8, 10}, {12, 10}, {10, 12}, {10, 8},
                {8, 11}, {12, 11}, {11, 12}, {9, 12}, {12, 9}, {8, 9}, {11, 8}, {9, 8}}},
        {1, 1, {{8, 10}, {11, 10}, {10, 11}, {9, 11}, {11, 9}, {8, 9}, {10, 8}, {9, 8}}},
    };
    int saved[4];
    std::copy(GraphicsDrawState.DrawArea, GraphicsDrawState.DrawArea + 4, saved);
    const int area[4] = {0, 0, 64, 64};
    std::copy(area, area + 4, GraphicsDrawState.DrawArea);
    for (const CASE& c : cases) {
        RecordedPoints.clear();
        EXPECT_EQ(SHAPE_EMIT_BODIES<RECORDING_SINK>::Circle(10, 10, 2, 0xFFFFFF, 0, c.Ex, c.Ey), 0);
        EXPECT_EQ(RecordedPoints, c.Points) << "even flags " << c.Ex << c.Ey;
    }
    std::copy(saved, saved + 4, GraphicsDrawState.DrawArea);
}

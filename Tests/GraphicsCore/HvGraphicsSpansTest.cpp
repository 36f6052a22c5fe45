// Outline span tables: the rows a thick circle or oval outline covers, read
// back by the rule every drawer follows, and the growing work buffers.
#include <gtest/gtest.h>

#include "HvGraphics.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace Harvo;

namespace {

typedef std::vector<std::pair<int, int>> RUNS;

// The draw area the builders read, set for one test and put back after it.
class SpanTable : public testing::Test {
protected:
    void SetUp() override
    {
        std::copy(GraphicsDrawState.DrawArea, GraphicsDrawState.DrawArea + 4, Saved);
        SetArea(0, 0, 640, 480);
    }

    void TearDown() override { std::copy(Saved, Saved + 4, GraphicsDrawState.DrawArea); }

    void SetArea(int left, int top, int right, int bottom)
    {
        const int area[4] = {left, top, right, bottom};
        std::copy(area, area + 4, GraphicsDrawState.DrawArea);
        Table.assign(static_cast<size_t>(bottom), SCAN_SPAN{});
    }

    // Row by row: two runs when an inner edge leaves a gap, else one run from the outer edges.
    std::map<int, RUNS> Runs() const
    {
        std::map<int, RUNS> rows;
        for (size_t y = 0; y < Table.size(); y++) {
            const SCAN_SPAN& s = Table[y];
            if (s.Flags == 0) continue;
            if ((s.Flags & 0xC) && s.InnerLeft < s.InnerRight) {
                rows[static_cast<int>(y)] = {{s.OuterLeft, s.InnerLeft}, {s.InnerRight, s.OuterRight}};
            } else {
                rows[static_cast<int>(y)] = {{s.OuterLeft, s.OuterRight}};
            }
        }
        return rows;
    }

    std::map<int, RUNS> Circle(int cx, int cy, int r, int t)
    {
        std::fill(Table.begin(), Table.end(), SCAN_SPAN{});
        EXPECT_EQ(Graphics_BuildCircleSpans(cx, cy, r, t, Table.data()), 0);
        return Runs();
    }

    int Saved[4] = {};
    std::vector<SCAN_SPAN> Table;
};

} // namespace

TEST_F(SpanTable, CircleRingsAreThicknessPixelsWideAlongTheAxes)
{
    std::map<int, RUNS> thin = Circle(100, 100, 5, 1);
    ASSERT_EQ(thin.size(), 11u);
    EXPECT_EQ(thin.begin()->first, 95);
    EXPECT_EQ(thin[95], (RUNS{{98, 102}}));
    EXPECT_EQ(thin[96], (RUNS{{97, 97}, {103, 103}}));
    for (int y = 98; y <= 102; y++) EXPECT_EQ(thin[y], (RUNS{{95, 95}, {105, 105}})) << y;
    EXPECT_EQ(thin[105], (RUNS{{98, 102}}));
    std::map<int, RUNS> thick = Circle(100, 100, 5, 2);
    ASSERT_EQ(thick.size(), 13u);
    EXPECT_EQ(thick.begin()->first, 94);
    EXPECT_EQ(thick[100], (RUNS{{94, 95}, {105, 106}}));
    // Thicker than the diameter: a disc, one run on every row.
    for (const auto& row : Circle(100, 100, 3, 9)) EXPECT_EQ(row.second.size(), 1u) << row.first;
}

TEST_F(SpanTable, OvalsTraceTheirOwnRadiiAndRefuseAnEmptyRing)
{
    ASSERT_EQ(Graphics_BuildOvalSpans(100, 100, 3, 6, 1, Table.data()), 0);
    std::map<int, RUNS> tall = Runs();
    ASSERT_EQ(tall.size(), 13u);
    EXPECT_EQ(tall.begin()->first, 94);
    EXPECT_EQ(tall[94], (RUNS{{99, 99}, {101, 101}}));
    EXPECT_EQ(tall[106], (RUNS{{99, 99}, {101, 101}}));
    EXPECT_EQ(tall[100], (RUNS{{97, 97}, {103, 103}}));
    std::fill(Table.begin(), Table.end(), SCAN_SPAN{});
    EXPECT_EQ(Graphics_BuildOvalSpans(100, 100, 3, 9, 9, Table.data()), -1);
    EXPECT_TRUE(Runs().empty());
    // Equal radii give the circle's table whenever the oval accepts the thickness.
    for (int r = 1; r <= 12; r++) {
        for (int t = 1; t <= 5; t++) {
            std::fill(Table.begin(), Table.end(), SCAN_SPAN{});
            if (Graphics_BuildOvalSpans(200, 200, r, r, t, Table.data()) != 0) continue;
            std::map<int, RUNS> oval = Runs();
            EXPECT_EQ(oval, Circle(200, 200, r, t)) << "radius " << r << ", thickness " << t;
        }
    }
}

// A thickness of 0 or less puts the inner outline outside the outer one: no ring, and no row that would read
// as a run from unset outer edges.
TEST_F(SpanTable, NoThicknessWritesNoRow)
{
    for (int t : {0, -1, -4}) {
        EXPECT_TRUE(Circle(100, 100, 5, t).empty()) << "circle, thickness " << t;
        std::fill(Table.begin(), Table.end(), SCAN_SPAN{});
        EXPECT_EQ(Graphics_BuildOvalSpans(100, 100, 6, 4, t, Table.data()), 0) << t;
        EXPECT_TRUE(Runs().empty()) << "oval, thickness " << t;
    }
    // A ring radius that is not positive is refused first, whatever the thickness.
    for (int t : {-2, -4}) {
        std::fill(Table.begin(), Table.end(), SCAN_SPAN{});
        EXPECT_EQ(Graphics_BuildOvalSpans(100, 100, 1, 6, t, Table.data()), -1) << t;
        EXPECT_TRUE(Runs().empty()) << "oval, thickness " << t;
    }
}

TEST_F(SpanTable, RowsOutsideTheDrawAreaStayEmpty)
{
    SetArea(0, 98, 640, 103);
    std::map<int, RUNS> rows = Circle(100, 100, 5, 1);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.begin()->first, 98);
    EXPECT_EQ(rows.rbegin()->first, 102);
}

TEST(WorkBuffers, GrowOnDemandAndNeverShrink)
{
    Graphics_ReleaseWorkBuffers();
    EXPECT_EQ(Graphics_WorkBuffer(1), nullptr);
    ASSERT_EQ(Graphics_ReserveWorkBuffer(1, 1000), 0);
    void* block = Graphics_WorkBuffer(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GraphicsDrawState.WorkBufferSizes[1], 1000u);
    EXPECT_EQ(Graphics_ReserveWorkBuffer(1, 500), 0);
    EXPECT_EQ(Graphics_WorkBuffer(1), block);
    EXPECT_EQ(GraphicsDrawState.WorkBufferSizes[1], 1000u);
    ASSERT_EQ(Graphics_ReserveWorkBuffer(1, 40000), 0);
    EXPECT_EQ(GraphicsDrawState.WorkBufferSizes[1], 40000u);
    static_cast<uint8_t*>(Graphics_WorkBuffer(1))[39999] = 1;
    EXPECT_EQ(Graphics_ReserveWorkBuffer(3, 10), -1);
    EXPECT_EQ(Graphics_ReserveWorkBuffer(-1, 10), -1);
    EXPECT_EQ(Graphics_WorkBuffer(0), nullptr);
    EXPECT_EQ(Graphics_ReleaseWorkBuffers(), 0);
    EXPECT_EQ(Graphics_WorkBuffer(1), nullptr);
    EXPECT_EQ(GraphicsDrawState.WorkBufferSizes[1], 0u);
}

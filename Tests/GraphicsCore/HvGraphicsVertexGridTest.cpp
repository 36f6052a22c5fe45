// The strip indices of a vertex grid: the lists handed to the drawer for
// small grids written out by hand, the degenerate joins between bands, the
// split of a tall grid into lists of at most 1000 indices, and the grids
// refused before anything is drawn.
#include <gtest/gtest.h>

#include "HvGraphicsVertexGrid.h"

#include <set>
#include <utility>
#include <vector>

using namespace Harvo;

namespace {

typedef std::vector<std::vector<int>> LISTS;

// The lists the walk hands over, and its result; the drawer answers drawResult.
LISTS Walk(int columns, int rows, int* result, int drawResult = 0)
{
    LISTS lists;
    *result = Graphics_WalkVertexGridStrips(columns, rows, [&](const uint16_t* indices, int count) {
        lists.emplace_back(indices, indices + count);
        return drawResult;
    });
    return lists;
}

TEST(VertexGrid, SmallGridsGiveTheseStrips)
{
    const struct {
        int Columns, Rows;
        std::vector<int> Indices;
    } cases[] = {
        {2, 2, {2, 0, 3, 1}},
        // Band 0, its last index again, then band 1 from its first lower vertex twice.
        {3, 3, {3, 0, 4, 1, 5, 2, 2, 6, 6, 3, 7, 4, 8, 5}},
        {2, 3, {2, 0, 3, 1, 1, 4, 4, 2, 5, 3}},
        {4, 2, {4, 0, 5, 1, 6, 2, 7, 3}},
    };
    for (const auto& c : cases) {
        int result = -1;
        LISTS lists = Walk(c.Columns, c.Rows, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(lists.size(), 1u) << c.Columns << " x " << c.Rows;
        EXPECT_EQ(lists[0], c.Indices) << c.Columns << " x " << c.Rows;
    }
}

// Every list stays within 1000 indices and starts a band afresh; together the lists name every cell's
// two triangles exactly once, each split along the diagonal from its top-left corner.
TEST(VertexGrid, TallGridsAreSplitIntoListsThatCoverEveryCell)
{
    for (const auto& size : {std::pair<int, int>{100, 20}, {499, 2}, {499, 5}, {8, 8}, {256, 256}}) {
        const int columns = size.first, rows = size.second;
        int result = -1;
        LISTS lists = Walk(columns, rows, &result);
        EXPECT_EQ(result, 0);
        std::multiset<std::set<int>> triangles;
        for (const auto& list : lists) {
            ASSERT_LE(list.size(), static_cast<size_t>(VERTEX_GRID_INDEX_LIMIT)) << columns << " x " << rows;
            for (size_t k = 0; k + 2 < list.size(); k++) {
                std::set<int> t = {list[k], list[k + 1], list[k + 2]};
                if (t.size() == 3) triangles.insert(t);
            }
        }
        std::multiset<std::set<int>> cells;
        for (int r = 0; r + 1 < rows; r++) {
            for (int c = 0; c + 1 < columns; c++) {
                const int tl = r * columns + c, tr = tl + 1, bl = tl + columns, br = bl + 1;
                cells.insert({tl, br, bl});
                cells.insert({tl, tr, br});
            }
        }
        EXPECT_TRUE(triangles == cells) << columns << " x " << rows;
    }
    int result = -1;
    EXPECT_EQ(Walk(100, 20, &result).size(), 5u) << "four bands of 202 indices a list";
    EXPECT_EQ(Walk(499, 3, &result).size(), 2u) << "a band of the widest grid fills a list of its own";
}

TEST(VertexGrid, RefusedGridsAndFailedDrawsAnswerMinusOne)
{
    for (const auto& size : {std::pair<int, int>{1, 8}, {8, 1}, {0, 0}, {500, 2}, {256, 257}, {-3, 4}}) {
        int result = 0;
        EXPECT_TRUE(Walk(size.first, size.second, &result).empty()) << size.first << " x " << size.second;
        EXPECT_EQ(result, -1) << size.first << " x " << size.second;
    }
    int result = 0;
    EXPECT_EQ(Walk(100, 20, &result, -1).size(), 5u) << "a failed draw does not stop the lists after it";
    EXPECT_EQ(result, -1);
}

} // namespace

// Tile maps on Direct3D 11: cells on the first graph's grid, empty cells, a
// view cut at the map's edges and starting left of or above it, and the
// refusal of null arrays, invalid graphs and cells below -1.
#include "HvShapesTestSupport.h"

#include "../../Source/Library/Public/HarvoShapes.h"
#include "HvTestGraphs.h"

using namespace Harvo;
using HarvoTest::BoxPixels;
using HarvoTest::PIXEL;
using HarvoTest::PIXEL_SET;

namespace {

const int TILE = 8;

class TileMaps : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HarvoTest::DrawDevice::SetUp();
        // Red and green tiles of the grid's size, and a smaller blue one placed on the same grid.
        Graphs[0] = HarvoTest::MakeSolidGraph(TILE, TILE, 255, 0, 0);
        Graphs[1] = HarvoTest::MakeSolidGraph(TILE, TILE, 0, 255, 0);
        Graphs[2] = HarvoTest::MakeSolidGraph(4, 4, 0, 0, 255);
        for (int g : Graphs) ASSERT_GE(g, 0);
    }

    // Colour index of every lit pixel: 0 red, 1 green, 2 blue.
    std::map<std::pair<int, int>, int> Drawn()
    {
        std::vector<PIXEL> read;
        PIXEL_SET lit = HarvoTest::LitPixels(&read);
        std::map<std::pair<int, int>, int> drawn;
        for (const auto& p : lit) {
            const PIXEL& c = read[static_cast<size_t>(p.second) * 640 + p.first];
            drawn[p] = c.R > 128 ? 0 : c.G > 128 ? 1 : 2;
        }
        return drawn;
    }

    // What the cells of a block show from (x, y): graph cell's colour over its own size.
    static std::map<std::pair<int, int>, int> Expected(int x, int y, int columns, int rows, const int* cells,
                                                       int pitch)
    {
        std::map<std::pair<int, int>, int> want;
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < columns; c++) {
                int cell = cells[r * pitch + c];
                if (cell < 0) continue;
                int size = cell == 2 ? 4 : TILE;
                for (const auto& p : BoxPixels(x + c * TILE, y + r * TILE, x + c * TILE + size, y + r * TILE + size)) {
                    want[p] = cell;
                }
            }
        }
        return want;
    }

    int Graphs[3];
};

// A 5 x 3 map.
const int MAP[15] = {0, 1, -1, 2, 0, 1, -1, 0, 1, 2, 2, 0, 1, -1, 1};

} // namespace

TEST_F(TileMaps, CellsSitOnTheFirstGraphsGrid)
{
    ASSERT_EQ(RenderTileMap(20, 30, 5, 3, MAP, 0, 5, Graphs, 0), 0);
    EXPECT_EQ(Drawn(), Expected(20, 30, 5, 3, MAP, 5));

    // A block inside the map: its pitch skips the rest of each row.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderTileMap(100, 100, 2, 2, MAP + 6, 0, 5, Graphs, 0), 0);
    EXPECT_EQ(Drawn(), Expected(100, 100, 2, 2, MAP + 6, 5));
}

TEST_F(TileMaps, ViewsAreCutAtTheMapsEdges)
{
    struct CASE {
        int FirstColumn, FirstRow, Columns, Rows;
        // The block of the map that shows, and where.
        int ShownColumn, ShownRow, ShownColumns, ShownRows, X, Y;
    };
    const CASE cases[] = {
        {0, 0, 5, 3, 0, 0, 5, 3, 50, 60},
        {-2, 0, 4, 3, 0, 0, 2, 3, 50 + 2 * TILE, 60},
        {1, -1, 9, 9, 1, 0, 4, 3, 50, 60 + TILE},
        {-1, -2, 3, 3, 0, 0, 2, 1, 50 + TILE, 60 + 2 * TILE},
        {3, 2, 5, 5, 3, 2, 2, 1, 50, 60},
        {6, 0, 2, 2, 0, 0, 0, 0, 50, 60},
        {-4, 0, 2, 2, 0, 0, 0, 0, 50, 60},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        for (auto view : {RenderTileMapView, RenderTileMapViewAlt}) {
            ASSERT_EQ(view(5, 3, MAP, 0, Graphs, 0, c.FirstColumn, c.FirstRow, c.Columns, c.Rows, 50, 60), 0);
            EXPECT_EQ(Drawn(), Expected(c.X, c.Y, c.ShownColumns, c.ShownRows, MAP + c.ShownRow * 5 + c.ShownColumn, 5))
                << c.FirstColumn << ", " << c.FirstRow;
        }
    }
}

TEST_F(TileMaps, BadInputIsRefused)
{
    EXPECT_EQ(RenderTileMap(0, 0, 5, 3, nullptr, 0, 5, Graphs, 0), -1);
    EXPECT_EQ(RenderTileMap(0, 0, 5, 3, MAP, 0, 5, nullptr, 0), -1);
    EXPECT_EQ(RenderTileMapView(5, 3, nullptr, 0, Graphs, 0, 0, 0, 5, 3, 0, 0), -1);
    const int invalid[3] = {Graphs[0] + 0x10000, Graphs[1], Graphs[2]};
    EXPECT_EQ(RenderTileMap(0, 0, 5, 3, MAP, 0, 5, invalid, 0), -1);
    EXPECT_TRUE(HarvoTest::LitPixels().empty());

    // A cell below -1 stops the drawing there; the cells before it stay drawn.
    const int broken[4] = {0, 1, -2, 0};
    EXPECT_EQ(RenderTileMap(10, 10, 4, 1, broken, 0, 4, Graphs, 0), -1);
    EXPECT_EQ(Drawn(), Expected(10, 10, 2, 1, broken, 4));

    // An empty draw area answers 0 before any handle is looked at.
    SetDrawClipRect(5, 5, 5, 5);
    EXPECT_EQ(RenderTileMap(0, 0, 5, 3, MAP, 0, 5, invalid, 0), 0);
    ResetDrawClipRect();
}

// Tile maps: a block of int cells, each -1 or an index into an array of graph
// handles, drawn as a grid of graphs of the first graph's size inside the
// draw-call frame, and the view that cuts a block out of a larger map. Keeps
// no state.
// Calls: HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsGraph,
// HvGraphicsState, HvMask; reads the records of HvGraphics.
#include "HvDraw.h"

#include "Public/HarvoGraph.h"

namespace Harvo {

namespace {

// The rectangle the cells cover; products held in 64 bits and cut to the int range.
RECT TileMapRect(int x, int y, int columns, int rows, int width, int height)
{
    auto edge = [](int from, int count, int size) {
        int64_t end = from + static_cast<int64_t>(count) * size;
        return static_cast<LONG>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, end)));
    };
    return RECT{x, y, edge(x, columns, width), edge(y, rows, height)};
}

} // namespace

int RenderTileMap(int x, int y, int columns, int rows, const int* cells, int unused, int pitch, const int* graphs,
                  int transparent)
{
    if (cells == nullptr || graphs == nullptr) return -1;
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    const GRAPH_HANDLE* first = Graphics_GetGraphRecord(graphs[0], 0);
    if (first == nullptr) return -1;
    if (Graphics_HardwarePathUsable() && !d.Projection2DApplied) Graphics_BeginDraw2D();
    bool device = Graphics_GraphInDeviceTextures(first);
    bool emulate = d.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported && device;
    auto rect = [&] {
        RECT r = TileMapRect(x, y, columns, rows, first->Width, first->Height);
        Graphics_ClampToDrawArea(&r);
        return r;
    };
    return Graphics_DrawInBracket(emulate, rect, [&] {
        if (!device) return Graphics_SoftDrawGraphTileMap(x, y, columns, rows, cells, pitch, unused, graphs, transparent);
        return Graphics_DrawGraphTileMap(x, y, columns, rows, cells, pitch, unused, graphs, transparent);
    });
}

int RenderTileMapView(int mapWidth, int mapHeight, const int* map, int unused, const int* graphs, int transparent,
                      int firstColumn, int firstRow, int columns, int rows, int x, int y)
{
    if (map == nullptr || graphs == nullptr) return -1;
    int w = 0, h = 0;
    QueryGraphSize(graphs[0], &w, &h);
    if (firstColumn + columns > mapWidth) columns = mapWidth - firstColumn;
    if (firstRow + rows > mapHeight) rows = mapHeight - firstRow;
    if (firstColumn < 0) {
        x += -firstColumn * w;
        columns += firstColumn;
        firstColumn = 0;
    }
    if (firstRow < 0) {
        y += -firstRow * h;
        rows += firstRow;
        firstRow = 0;
    }
    // A view wholly outside the map draws nothing; its start then stays at the map's first cell.
    bool inside = columns > 0 && rows > 0;
    const int* start = inside ? map + static_cast<ptrdiff_t>(firstRow) * mapWidth + firstColumn : map;
    return RenderTileMap(x, y, columns, rows, start, unused, mapWidth, graphs, transparent);
}

int RenderTileMapViewAlt(int mapWidth, int mapHeight, const int* map, int unused, const int* graphs,
                         int transparent, int firstColumn, int firstRow, int columns, int rows, int x, int y)
{
    return RenderTileMapView(mapWidth, mapHeight, map, unused, graphs, transparent, firstColumn, firstRow, columns,
                             rows, x, y);
}

} // namespace Harvo

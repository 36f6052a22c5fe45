// Public functions: pixels, lines, circles, ovals, triangles, quadrangles and
// rounded boxes in one colour code, lists of pixels, lines and filled boxes
// with a colour each, and tile maps drawn from an array of graphs. Every
// function answers 0 when it drew or had nothing to draw (an empty draw area
// among them) and -1 when the back-end has no device or the input is bad.
#pragma once

#include <cstdint>

namespace Harvo {

// The items of the lists. On Direct3D each item is drawn in its own colour code with its alpha
// (the low byte, 0-255) whatever the bright colour; the software renderer draws the colour code
// under the current draw state (boxes, lines) or stores it unblended (pixels).
struct PIXEL_DRAW_ITEM {
    int X, Y;
    uint32_t Color;
    int Alpha;
};

// A box list item covers the pixels X1 <= x < X2, Y1 <= y < Y2, the corners in either order;
// a line list item is the line from (X1, Y1) to (X2, Y2).
struct BOX_DRAW_ITEM {
    int X1, Y1, X2, Y2;
    uint32_t Color;
    int Alpha;
};

int RenderPixel(int x, int y, unsigned int color);
// The lists: a count of 0 or below draws nothing (0); -1 for a null list with a count above 0.
int RenderPixelList(const PIXEL_DRAW_ITEM* items, int count);
// A one-pixel line for a thickness below 2 (the end point is not drawn); otherwise a filled band
// of that width along the line (a box when the line is vertical or horizontal and the thickness
// odd, a square of the thickness around a single point).
int RenderLine(int x1, int y1, int x2, int y2, unsigned int color, int thickness);
int RenderLineList(const BOX_DRAW_ITEM* items, int count);
int RenderBoxList(const BOX_DRAW_ITEM* items, int count);
// The pixels within the radius of the centre (2r + 1 across); thickness 1 fills or outlines by
// the fill flag, any other thickness draws a ring of that width (from r - t / 2 to r + t / 2;
// a thickness of 0 or below is a ring of no width: nothing). A negative radius draws nothing.
int RenderCircle(int x, int y, int radius, unsigned int color, int fill, int thickness);
// As RenderCircle with separate radii; nothing unless both are above 0.
int RenderOval(int x, int y, int radiusX, int radiusY, unsigned int color, int fill, int thickness);
// The circle or oval spanning exactly columns x1 to x2 - 1 and rows y1 to y2 - 1; nothing unless
// x1 < x2 and y1 < y2.
int RenderOvalInBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
// Filled (fill non-zero) or outlined through the points in the order given.
int RenderTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int color, int fill);
// Filled as the triangles (1, 2, 4) and (3, 4, 2), or outlined 1-2-3-4-1.
int RenderQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color,
                     int fill);
// A box with quarter-oval corners of the radii (at least 1, at most half the box); the draw area
// is the same afterwards. While a 2D matrix is set it is drawn anti-aliased (RenderRoundRectAA with
// 16 points per corner).
int RenderRoundedBox(int x1, int y1, int x2, int y2, int radiusX, int radiusY, unsigned int color, int fill);

// ---- Tile maps. A cell is -1 (empty) or an index into graphs, and every such index must lie
// inside that array: the functions cannot test it. Cells sit on the grid of graphs[0]'s size
// from (x, y). -1 for null arrays, an invalid graph or a cell below -1 (the cells before it stay
// drawn). unused is passed on and not read.
int RenderTileMap(int x, int y, int columns, int rows, const int* cells, int unused, int pitch, const int* graphs,
                  int transparent);
// The block of columns x rows cells from (firstColumn, firstRow) of a map mapWidth cells wide and
// mapHeight high, cut at the map's edges, drawn at (x, y) as if the cut cells were there.
int RenderTileMapView(int mapWidth, int mapHeight, const int* map, int unused, const int* graphs, int transparent,
                      int firstColumn, int firstRow, int columns, int rows, int x, int y);
int RenderTileMapViewAlt(int mapWidth, int mapHeight, const int* map, int unused, const int* graphs,
                         int transparent, int firstColumn, int firstRow, int columns, int rows, int x, int y);

} // namespace Harvo

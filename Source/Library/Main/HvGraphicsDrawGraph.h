// Graph drawing cores, shared internal header: the frame every graph draw
// runs (empty draw area, pause wait, graph and blend-graph lookup, 2D switch,
// subtraction emulation around the draw rectangle), and the quadrangle and
// tiled-fill cores the public drawing functions hand their work to.
#pragma once

#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMask.h"
#include "HvSystem.h"

namespace Harvo {

// Left and right into the draw area's left and right, top and bottom into its top and bottom.
void Graphics_ClampToDrawArea(RECT* rect);
// The graph lives in device textures.
bool Graphics_GraphInDeviceTextures(const GRAPH_HANDLE* graph);
// The rotated-graph angles (radians) that count as a quarter turn for the back-ends' half-pixel snapping:
// within 4 degrees of 0, 90, 180, 270 or 360 degrees, or outside -4 to 364 degrees.
bool Graphics_NearQuarterTurn(double angle);

// Runs draw() inside the mask's begin and end while the mask screen is in use, and between the two
// white fills of the subtraction emulation when emulate is set. makeRect() builds the draw
// rectangle, only when one of them needs it.
template <typename MAKE_RECT, typename DRAW>
int Graphics_DrawInBracket(bool emulate, MAKE_RECT makeRect, DRAW draw)
{
    if (!emulate && !MaskState.Active) return draw();
    const RECT area = makeRect();
    return Mask_DrawMasked(area, [&] {
        if (!emulate) return draw();
        Graphics_BlendEmulationPrePass(&area);
        int result = draw();
        Graphics_BlendEmulationPostPass(&area);
        return result;
    });
}

// Runs the frame around draw(graph, blend, inDeviceTextures). makeRect(graph) builds the draw
// rectangle, only when the mask or the subtraction emulation needs it. -1 when the library is not started
// (only with testStarted), for an invalid graph or a refused blend graph; 0 for an empty draw
// area; else the draw's result.
template <typename MAKE_RECT, typename DRAW>
int Graphics_RunGraphDrawFrame(int graphHandle, bool testStarted, MAKE_RECT makeRect, DRAW draw)
{
    if (testStarted && !SystemFlags.Started) return -1;
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(graphHandle, 0);
    if (graph == nullptr || (graph->SharedImage != nullptr && graph->SharedImage->TexturesLost)) return -1;
    GRAPH_HANDLE* blend = nullptr;
    if (d.BlendGraph > 0) {
        blend = Graphics_GetGraphRecord(d.BlendGraph, 0);
        if (Graphics_CheckBlendGraphSize(graph) != 0) return -1;
    }
    Graphics_RefreshGraphMovie(graph);
    if (Graphics_HardwarePathUsable() && !d.Projection2DApplied) Graphics_BeginDraw2D();
    bool device = Graphics_GraphInDeviceTextures(graph);
    bool emulate = d.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported && device;
    return Graphics_DrawInBracket(
        emulate, [&] { return makeRect(graph); }, [&] { return draw(graph, blend, device); });
}

// Free quadrangles, corners clockwise from the graph's top-left; the extra flag goes to the
// back-end unchanged. 0 for an empty draw area or when drawn, -1 for an invalid graph.
int Graphics_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                           int transparent, int extra);
int Graphics_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                            int graph, int transparent, int extra);
// Draws each cell of the map (indices into graphs, -1 empty) on the grid of graphs[0]'s size;
// every other cell must index the array. 0, or -1 without a device, for an invalid graph or a
// cell below -1 (the cells drawn so far stay).
int Graphics_DrawGraphTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int unused,
                              const int* graphs, int transparent);
// The same on the software draw target; the device is not needed.
int Graphics_SoftDrawGraphTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int unused,
                                  const int* graphs, int transparent);
struct DISPLAY_MONITOR;
// The monitor sharing the largest area with the desktop rectangle (the first of equals); null for none.
const DISPLAY_MONITOR* Graphics_FindMonitorForRect(const RECT& rect);
// Fills the rectangle with the graph repeated, rotated, scaled and scrolled; always 0.
int Graphics_DrawGraphTiledRotated(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale,
                                   double angle, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent);
int Graphics_SoftDrawGraphTiledRotated(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale,
                                       double angle, const GRAPH_HANDLE* graph, int transparent);
// The tile count per side of a tiled fill (odd), capped so that a tiny scale stays bounded.
int Graphics_TiledFillCount(int x1, int y1, int x2, int y2, int width, int height, double scale);

} // namespace Harvo

// Public functions: boxes, the clearing of the draw target and graph drawing.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Harvo {

struct BASEIMAGE;
struct COLOR_FORMAT_DESC;

// Channel masks of a pixel format; only the low byte of BitsPerPixel counts.
struct PIXEL_MASK_FORMAT {
    uint32_t Reserved[3];
    uint32_t BitsPerPixel;
    uint32_t RedMask, GreenMask, BlueMask, AlphaMask;
};

// Fills (fill 1) or outlines (fill 0) the pixels x1 <= x < x2, y1 <= y < y2 in
// either corner order; 0, or -1 when the back-end has no device.
int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
// Clears the draw target to the clear colour; null (or a negative left or top) clears all of it. 0.
// Direct3D 11 always clears the whole draw target (and its depth buffer); Direct3D 9 and the software
// renderer clear only the rectangle.
int ClearDrawTarget(const RECT* rect);
int ClearWholeDrawTarget();
// Clears the depth buffer to 1; 0.
int ClearDrawTargetDepth(const RECT* rect);
// Each non-null pointer receives its component of the clear colour; 0.
int GetClearColor(int* red, int* green, int* blue, int* alpha);

// ---- Graphs. Every function answers 0 when the draw area is empty or the draw is done, -1 for
// an invalid graph (or a refused blend graph), else the back-end's result. A non-zero flip
// mirrors the graph inside its own box.
int RenderGraph(int x, int y, int graph, int transparent);
int RenderGraphF(float x, float y, int graph, int transparent);
// Top-left onto (x1, y1), bottom-right onto (x2, y2); reversed corners mirror.
int RenderGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent);
int RenderGraphStretchedF(float x1, float y1, float x2, float y2, int graph, int transparent);
int RenderGraphFlipped(int x, int y, int graph, int transparent, int flipX, int flipY);
int RenderGraphFlippedF(float x, float y, int graph, int transparent, int flipX, int flipY);
int RenderGraphMirrored(int x, int y, int graph, int transparent);
int RenderGraphMirroredF(float x, float y, int graph, int transparent);
// Corners clockwise from the graph's top-left.
int RenderGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int transparent);
int RenderGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                     int transparent);
// Fills the rectangle with copies of the graph, scaled, turned about the rectangle's centre and
// shifted by the offset; 0, or -1 for an invalid graph.
int RenderGraphTiled(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int graph,
                     int transparent);
// The rectangle (srcX, srcY, width, height) of the graph.
int RenderGraphRegion(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent, int flipX,
                      int flipY);
int RenderGraphRegionF(float x, float y, int srcX, int srcY, int width, int height, int graph, int transparent,
                       int flipX, int flipY);
int RenderGraphFloatRegionF(float x, float y, float srcX, float srcY, float width, float height, int graph,
                            int transparent, int flipX, int flipY);
int RenderGraphRegionStretched(int x1, int y1, int x2, int y2, int srcX, int srcY, int width, int height, int graph,
                               int transparent);
int RenderGraphRegionStretchedF(float x1, float y1, float x2, float y2, int srcX, int srcY, int width, int height,
                                int graph, int transparent);
int RenderGraphFloatRegionStretchedF(float x1, float y1, float x2, float y2, float srcX, float srcY, float width,
                                     float height, int graph, int transparent);
int RenderGraphRegionQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int srcX, int srcY,
                          int width, int height, int graph, int transparent);
int RenderGraphRegionQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int srcX,
                           int srcY, int width, int height, int graph, int transparent);
int RenderGraphRegionRotated(int x, int y, int srcX, int srcY, int width, int height, double scale, double angle,
                             int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionRotatedF(float x, float y, int srcX, int srcY, int width, int height, double scale,
                              double angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionRotatedFast(int x, int y, int srcX, int srcY, int width, int height, float scale, float angle,
                                 int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionRotatedFastF(float x, float y, int srcX, int srcY, int width, int height, float scale,
                                  float angle, int graph, int transparent, int flipX, int flipY);
// (cx, cy) is a point of the region.
int RenderGraphRegionPivoted(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy, double scale,
                             double angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionPivotedF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                              double scale, double angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionPivotedFast(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                                 float scale, float angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionPivotedFastF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                  float scale, float angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRegionPivotedXY(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                               double scaleX, double scaleY, double angle, int graph, int transparent, int flipX,
                               int flipY);
int RenderGraphRegionPivotedXYF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                double scaleX, double scaleY, double angle, int graph, int transparent, int flipX,
                                int flipY);
int RenderGraphRegionPivotedXYFast(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                                   float scaleX, float scaleY, float angle, int graph, int transparent, int flipX,
                                   int flipY);
int RenderGraphRegionPivotedXYFastF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                    float scaleX, float scaleY, float angle, int graph, int transparent, int flipX,
                                    int flipY);
// The graph's centre on (x, y), scaled and turned clockwise by the angle (radians) about it.
int RenderGraphRotated(int x, int y, double scale, double angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRotatedF(float x, float y, double scale, double angle, int graph, int transparent, int flipX,
                        int flipY);
int RenderGraphRotatedFast(int x, int y, float scale, float angle, int graph, int transparent, int flipX, int flipY);
int RenderGraphRotatedFastF(float x, float y, float scale, float angle, int graph, int transparent, int flipX,
                            int flipY);
// The graph's point (cx, cy) on (x, y), scaled and turned about it.
int RenderGraphPivoted(int x, int y, int cx, int cy, double scale, double angle, int graph, int transparent,
                       int flipX, int flipY);
int RenderGraphPivotedF(float x, float y, float cx, float cy, double scale, double angle, int graph,
                        int transparent, int flipX, int flipY);
int RenderGraphPivotedFast(int x, int y, int cx, int cy, float scale, float angle, int graph, int transparent,
                           int flipX, int flipY);
int RenderGraphPivotedFastF(float x, float y, float cx, float cy, float scale, float angle, int graph,
                            int transparent, int flipX, int flipY);
int RenderGraphPivotedXY(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int graph,
                         int transparent, int flipX, int flipY);
int RenderGraphPivotedXYF(float x, float y, float cx, float cy, double scaleX, double scaleY, double angle,
                          int graph, int transparent, int flipX, int flipY);
int RenderGraphPivotedXYFast(int x, int y, int cx, int cy, float scaleX, float scaleY, float angle, int graph,
                             int transparent, int flipX, int flipY);
int RenderGraphPivotedXYFastF(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                              int graph, int transparent, int flipX, int flipY);

// ---- Graph utilities.
// Sets every pixel of the rectangle of the graph to the colour and alpha, each clamped into 0-255;
// 0, or -1 for an invalid graph or a rectangle reaching outside it.
int PaintGraphRegion(int graph, int x, int y, int width, int height, int red, int green, int blue, int alpha);
// Draws with the blend graph attached for this one call; 0.
int RenderGraphBlended(int x, int y, int graph, int transparent, int blendGraph, int borderParam, int borderRange);
int RenderGraphBlendedF(float x, float y, int graph, int transparent, int blendGraph, int borderParam,
                        int borderRange);
int RenderGraphBlendedWithOrigin(int x, int y, int graph, int transparent, int originX, int originY, int blendGraph,
                                 int borderParam, int borderRange);
// Draws the image through a temporary graph, transparent when it has an alpha channel; 0.
int RenderBaseImage(int x, int y, const BASEIMAGE* image);
// Deletes every graph that shows the graph's image; 0, or -1 for an invalid graph.
int DisposeSharedGraphs(int graph);
int EndAntiAliasedShapeBatch();
// 1 for a render-target graph, 0 for another, -1 for an invalid one.
int GetGraphDrawTargetFlag(int graph);
int GetSeparateAlphaBlendSupportFlag();
// Writes the bit depth, byte size, masks, shifts and widths (the spare bits too); 0.
int BuildColorFormatFromMasks(const PIXEL_MASK_FORMAT* in, COLOR_FORMAT_DESC* out);

} // namespace Harvo

// Drawing of the application's vertices, 3D shapes and lines, graphs in 3D
// space and the circle gauge, shared internal header: the graph resolution of
// the vertex-array and vertex-buffer draws, the bracket those draws run in,
// and the work buffers the graphics shut-down frees.
#pragma once

#include "HvGraphicsDrawGraph.h"

namespace Harvo {

// The graph of a vertex-array or vertex-buffer draw: null for -5 (no texture). -1 for an invalid
// graph, 0 when nothing is to be drawn (no hardware path, no device textures), 1 to draw. A graph
// playing a movie gets its current frame unless refreshMovie is false (the caller refreshes later).
int Graphics_ResolveDrawGraph(int graph, GRAPH_HANDLE** record, bool refreshMovie);

// Subtract blending is emulated on a device without the operation, for draws that reach it.
inline bool Graphics_NeedsBlendEmulation(bool drawn)
{
    return GraphicsDrawState.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported && drawn;
}

// Runs draw() in the mask and emulation bracket over the whole draw area.
template <typename DRAW>
int Graphics_DrawInDrawAreaBracket(bool emulate, DRAW draw)
{
    return Graphics_DrawInBracket(emulate, Mask_DrawAreaRect, draw);
}

// Graphics shut-down: frees the colour-adjustment copy of the vertex arrays, and the box list's buffers.
void Graphics_ReleaseVertexWorkBuffer();
void Graphics_ReleaseShapeWorkBuffers();

// One triangle of the circle gauge: the three offsets (x, y pairs) from the centre, mirrored by the
// reverse flags, textured by offset x k + 0.5 scaled by the sizes and moved by the texture offsets.
void Graphics_DrawGaugeTriangle(int graph, float centerX, float centerY, const float* offsets, float k,
                                float sizeU, float sizeV, float offsetU, float offsetV, int reverseX, int reverseY);

} // namespace Harvo

// Drawing vertex and index buffer handles: whole or a range, with or without
// an index buffer, with a graph (or untextured) or with the application's
// shaders. The vertices stay on the device; this module validates the
// handles and hands them to the back-end through the platform layer.
// Calls: HvDrawVertexArray, HvGraphicsBuffer, HvGraphicsDraw2D, HvGraphicsMovie,
// HvGraphicsSoft, HvGraphicsState, HvMask, Windows/HvGraphicsWin; reads the
// records of HvGraphics, HvGraphicsTransform.
#include "HvGraphicsShader.h"

#include "HvDrawPrimitive.h"

#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

const int TRIANGLE_LIST = 4;

// Runs a graph-form draw inside the frame: 3D matrices, then the mask and subtraction-emulation bracket over
// the draw area. The software renderer refuses the draw.
template <typename DRAW>
int DrawGraphForm(int draw, DRAW drawBody)
{
    if (!Graphics_HardwarePathUsable()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    if (!draw) return 0;
    if (!TransformState.Matrices3DApplied) Graphics_BeginDraw3D(0);
    return Graphics_DrawInDrawAreaBracket(Graphics_NeedsBlendEmulation(true), drawBody);
}

// The graph of a buffer draw, its movie's frame brought up to date once the buffers are validated.
void RefreshMovie(const GRAPH_HANDLE* graph)
{
    if (graph != nullptr) Graphics_RefreshGraphMovie(graph);
}

// The non-indexed graph forms; whole draws the whole buffer, its count read after its validation.
int DrawVertexBuffer(int vertexBuffer, int type, int first, int count, bool whole, int graph, int transparent)
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graphRecord = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &graphRecord, false);
    if (draw < 0) return -1;
    VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    if (vertices == nullptr) return -1;
    RefreshMovie(graphRecord);
    const int drawn = whole ? vertices->ElementCount : count;
    return DrawGraphForm(draw, [&]() {
        return Graphics_Platform_DrawPrimitiveBuffer(vertices, type, first, drawn, graphRecord, transparent);
    });
}

// The indexed graph forms; whole takes the counts of the whole buffers, read after their validation.
int DrawIndexedVertexBuffer(int vertexBuffer, int indexBuffer, int type, int baseVertex, int lowestVertex,
                            int vertexCount, int firstIndex, int indexCount, bool whole, int graph,
                            int transparent)
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graphRecord = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &graphRecord, false);
    if (draw < 0) return -1;
    VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    INDEX_BUFFER_HANDLE* indices = vertices != nullptr ? Graphics_GetIndexBufferRecord(indexBuffer, 0) : nullptr;
    if (indices == nullptr) return -1;
    RefreshMovie(graphRecord);
    const int usedVertices = whole ? vertices->ElementCount : vertexCount;
    const int usedIndices = whole ? indices->ElementCount : indexCount;
    return DrawGraphForm(draw, [&]() {
        return Graphics_Platform_DrawIndexedPrimitiveBuffer(vertices, indices, type, baseVertex, lowestVertex,
                                                            usedVertices, firstIndex, usedIndices, graphRecord,
                                                            transparent);
    });
}

} // namespace

int RenderVertexBufferRange(int vertexBuffer, int type, int first, int count, int graph, int transparent)
{
    return DrawVertexBuffer(vertexBuffer, type, first, count, false, graph, transparent);
}

int RenderVertexBuffer(int vertexBuffer, int type, int graph, int transparent)
{
    return DrawVertexBuffer(vertexBuffer, type, 0, 0, true, graph, transparent);
}

int RenderVertexBufferTriangles(int vertexBuffer, int graph, int transparent)
{
    return RenderVertexBuffer(vertexBuffer, TRIANGLE_LIST, graph, transparent);
}

int RenderIndexedVertexBufferRange(int vertexBuffer, int indexBuffer, int type, int baseVertex, int lowestVertex,
                                   int vertexCount, int firstIndex, int indexCount, int graph, int transparent)
{
    return DrawIndexedVertexBuffer(vertexBuffer, indexBuffer, type, baseVertex, lowestVertex, vertexCount,
                                   firstIndex, indexCount, false, graph, transparent);
}

int RenderIndexedVertexBuffer(int vertexBuffer, int indexBuffer, int type, int graph, int transparent)
{
    return DrawIndexedVertexBuffer(vertexBuffer, indexBuffer, type, 0, 0, 0, 0, 0, true, graph, transparent);
}

int RenderIndexedVertexBufferTriangles(int vertexBuffer, int indexBuffer, int graph, int transparent)
{
    return RenderIndexedVertexBuffer(vertexBuffer, indexBuffer, TRIANGLE_LIST, graph, transparent);
}

// The shader forms have no software body either: on the software path (the software renderer, or a user
// screen buffer drawn by it) the draw is refused, not passed on to a dispatcher that would answer 0 for
// work not done (and for handles it never looked at).
int RenderVertexBufferRangeShader(int vertexBuffer, int type, int first, int count)
{
    if (Graphics_SoftwarePathInUse()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    return Graphics_Platform_DrawShaderPrimitiveBuffer(vertexBuffer, type, first, count);
}

int RenderVertexBufferShader(int vertexBuffer, int type)
{
    const VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    if (vertices == nullptr) return -1;
    return RenderVertexBufferRangeShader(vertexBuffer, type, 0, vertices->ElementCount);
}

int RenderVertexBufferTrianglesShader(int vertexBuffer)
{
    return RenderVertexBufferShader(vertexBuffer, TRIANGLE_LIST);
}

int RenderIndexedVertexBufferRangeShader(int vertexBuffer, int indexBuffer, int type, int baseVertex,
                                         int lowestVertex, int vertexCount, int firstIndex, int indexCount)
{
    if (Graphics_SoftwarePathInUse()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    return Graphics_Platform_DrawIndexedShaderPrimitiveBuffer(vertexBuffer, indexBuffer, type, baseVertex,
                                                              lowestVertex, vertexCount, firstIndex, indexCount);
}

int RenderIndexedVertexBufferShader(int vertexBuffer, int indexBuffer, int type)
{
    const VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    const INDEX_BUFFER_HANDLE* indices = vertices != nullptr ? Graphics_GetIndexBufferRecord(indexBuffer, 0) : nullptr;
    if (indices == nullptr) return -1;
    return RenderIndexedVertexBufferRangeShader(vertexBuffer, indexBuffer, type, 0, 0, vertices->ElementCount, 0,
                                                indices->ElementCount);
}

int RenderIndexedVertexBufferTrianglesShader(int vertexBuffer, int indexBuffer)
{
    return RenderIndexedVertexBufferShader(vertexBuffer, indexBuffer, TRIANGLE_LIST);
}

} // namespace Harvo

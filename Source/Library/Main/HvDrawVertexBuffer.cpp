// Drawing vertex and index buffer handles: whole or a range, with or without
// an index buffer, with a graph (or untextured) or with the application's
// shaders. The vertices stay on the device; this module validates the
// handles and hands them to the back-end through the platform layer.
// Calls: HvDrawVertexArray, HvGraphicsBuffer, HvGraphicsDraw2D, HvGraphicsSoft,
// HvGraphicsState, HvMask, Windows/HvGraphicsWin; reads the records of
// HvGraphics, HvGraphicsTransform.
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

} // namespace

int RenderVertexBufferRange(int vertexBuffer, int type, int first, int count, int graph, int transparent)
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graphRecord = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &graphRecord);
    if (draw < 0) return -1;
    VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    if (vertices == nullptr) return -1;
    return DrawGraphForm(draw, [&]() {
        return Graphics_Platform_DrawPrimitiveBuffer(vertices, type, first, count, graphRecord, transparent);
    });
}

int RenderVertexBuffer(int vertexBuffer, int type, int graph, int transparent)
{
    const VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    if (vertices == nullptr) return -1;
    return RenderVertexBufferRange(vertexBuffer, type, 0, vertices->ElementCount, graph, transparent);
}

int RenderVertexBufferTriangles(int vertexBuffer, int graph, int transparent)
{
    return RenderVertexBuffer(vertexBuffer, TRIANGLE_LIST, graph, transparent);
}

int RenderIndexedVertexBufferRange(int vertexBuffer, int indexBuffer, int type, int baseVertex, int lowestVertex,
                                   int vertexCount, int firstIndex, int indexCount, int graph, int transparent)
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graphRecord = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &graphRecord);
    if (draw < 0) return -1;
    VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    INDEX_BUFFER_HANDLE* indices = vertices != nullptr ? Graphics_GetIndexBufferRecord(indexBuffer, 0) : nullptr;
    if (indices == nullptr) return -1;
    return DrawGraphForm(draw, [&]() {
        return Graphics_Platform_DrawIndexedPrimitiveBuffer(vertices, indices, type, baseVertex, lowestVertex,
                                                            vertexCount, firstIndex, indexCount, graphRecord,
                                                            transparent);
    });
}

int RenderIndexedVertexBuffer(int vertexBuffer, int indexBuffer, int type, int graph, int transparent)
{
    const VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(vertexBuffer, 0);
    const INDEX_BUFFER_HANDLE* indices = vertices != nullptr ? Graphics_GetIndexBufferRecord(indexBuffer, 0) : nullptr;
    if (indices == nullptr) return -1;
    return RenderIndexedVertexBufferRange(vertexBuffer, indexBuffer, type, 0, 0, vertices->ElementCount, 0,
                                          indices->ElementCount, graph, transparent);
}

int RenderIndexedVertexBufferTriangles(int vertexBuffer, int indexBuffer, int graph, int transparent)
{
    return RenderIndexedVertexBuffer(vertexBuffer, indexBuffer, TRIANGLE_LIST, graph, transparent);
}

int RenderVertexBufferRangeShader(int vertexBuffer, int type, int first, int count)
{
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

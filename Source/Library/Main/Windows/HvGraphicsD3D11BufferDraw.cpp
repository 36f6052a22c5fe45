// Direct3D 11 drawing of vertex buffers of plain 3D vertices with the
// built-in 3D shading: the texture set-up of 3D primitive draws (a graph, or
// the white texture for untextured ones) and the plain and indexed buffer
// draws.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Batch,
// HvGraphicsD3D11Buffer, HvGraphicsD3D11Draw, HvGraphicsD3D11Shader,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst,
// HvGraphicsD3D11StateShaders, ../HvGraphicsBuffer,
// ../HvGraphicsBuiltinTexture, ../HvGraphicsGraph, ../HvMathMatrix; reads the
// records of ../HvGraphics, ../HvGraphicsState, ../HvGraphicsTransform.
#include "HvGraphicsD3D11Resource.h"

#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsGraph.h"

namespace Harvo {

namespace {

const int PRIMITIVE_3D_FLAGS =
    DRAW_FLAG_TEXTURED | DRAW_FLAG_CULLING | DRAW_FLAG_SAMPLER_ADDRESS | DRAW_FLAG_DEPTH_3D | DRAW_FLAG_FOG;
const int LIT_FLAGS = DRAW_FLAG_LIGHTING | DRAW_FLAG_SPECULAR;
const int LAYOUT_VERTEX3D = 5;

// The 3D set-up of a buffer draw up to the vertex buffer; -1 when nothing may be drawn.
int SetupBufferDraw(VERTEX_BUFFER_HANDLE* vertices, int primitive, GRAPH_HANDLE* graph, int transparent)
{
    if (!Graphics_D3D11_IsDrawableTopology(primitive)) return -1;
    if (vertices->ElementType != 0 || Graphics_D3D11_DeviceBufferOf(vertices) == nullptr) return -1;
    if (Graphics_D3D11_SetupPrimitiveDraw3D(LIT_FLAGS, graph, transparent ? DRAW_FLAG_TRANSPARENT : 0, 0) < 0) {
        return -1;
    }
    Graphics_D3D11_StateCache_SetPrimitiveTopology(primitive);
    Graphics_D3D11_StateCache_SetInputLayout(Graphics_D3D11_BatchInputLayout(LAYOUT_VERTEX3D));
    if (!Graphics_D3D11_Shader_Normal3DDraw_Setup()) return -1;
    Graphics_D3D11_StateCache_SetVertexBuffer(Graphics_D3D11_DeviceBufferOf(vertices),
                                              static_cast<UINT>(sizeof(VERTEX3D)));
    return 0;
}

} // namespace

int Graphics_D3D11_ApplyViewMatrix(const MAT4* matrix)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_FlushVertexBatch(0);
    return Graphics_D3D11_StateCache_SetViewMatrix(matrix->m);
}

// The projection constant from the transform record: the 2D matrix or the 3D projection and viewport,
// each onto the draw area; the 2D shaders' screen mapping follows the same switch.
int Graphics_D3D11_RefreshProjectionMatrix(const MAT4*)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_FlushVertexBatch(0);
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    MAT4 projection;
    if (GraphicsDrawState.Projection2DApplied) {
        Mat4MultiplyOut(&projection, &t.User2DMatrix, &t.DrawAreaViewportInverse);
    } else {
        MAT4 withViewport;
        Mat4MultiplyOut(&withViewport, &t.ProjectionMatrix, &t.ViewportMatrix);
        Mat4MultiplyOut(&projection, &withViewport, &t.DrawAreaViewportInverse);
    }
    D3D11CoreDraw.Transform2D = GraphicsDrawState.Projection2DApplied && GraphicsDrawState.User2DMatrixEnabled;
    Graphics_D3D11_WriteAntiViewport(D3D11CoreDraw.Transform2D ? &t.User2DMatrix : nullptr);
    return Graphics_D3D11_StateCache_SetProjectionMatrix(projection.m);
}

int Graphics_D3D11_SetupPrimitiveDraw3D(int baseFlags, GRAPH_HANDLE* graph, int callerFlags, int tile)
{
    Graphics_D3D11_StateCache_Flush();
    int flags = baseFlags | callerFlags | PRIMITIVE_3D_FLAGS;
    if (graph == nullptr) {
        graph = Graphics_GetGraphRecord(Graphics_GetWhiteTexture(), 0);
        tile = 0;
    }
    // The tile is one of the graph's own: a part of a graph cut into several textures may begin in any of them.
    const GRAPH_SHARED_IMAGE* image = graph != nullptr ? graph->SharedImage : nullptr;
    if (image == nullptr || tile < 0 || tile >= graph->DrawInfoCount || graph->DrawInfo[tile].Tile == nullptr) {
        return -1;
    }
    if (image->Format.AlphaChannel) flags |= DRAW_FLAG_TEXTURE_ALPHA;
    if (image->Format.UseColorKey) flags |= DRAW_FLAG_TEXTURE_ALPHA_TEST;
    const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(graph->DrawInfo[tile].Tile);
    if (texture == nullptr) return -1;
    if (D3D11State.Draw.Texture != texture->Texture) {
        Graphics_D3D11_StateCache_SetTexture(texture->Texture, texture->ResourceView);
    }
    Graphics_D3D11_DrawPrologueIfNeeded(flags);
    return 0;
}

int Graphics_D3D11_DrawPrimitiveBuffer(VERTEX_BUFFER_HANDLE* buffer, int primitive, int first, int count,
                                       GRAPH_HANDLE* graph, int transparent)
{
    if (!D3D11_IsDeviceCreated() || !Graphics_BufferRunInside(buffer, first, count)) return -1;
    if (SetupBufferDraw(buffer, primitive, graph, transparent) < 0) return -1;
    return Graphics_D3D11_DrawFromVertexBuffer(first, count);
}

int Graphics_D3D11_DrawIndexedPrimitiveBuffer(VERTEX_BUFFER_HANDLE* vertices, INDEX_BUFFER_HANDLE* indices,
                                              int primitive, int baseVertex, int lowestVertex, int vertexCount,
                                              int firstIndex, int indexCount, GRAPH_HANDLE* graph, int transparent)
{
    if (!D3D11_IsDeviceCreated() || Graphics_D3D11_DeviceBufferOf(indices) == nullptr) return -1;
    if (!Graphics_IndexedRunInside(vertices, indices, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount)) {
        return -1;
    }
    if (SetupBufferDraw(vertices, primitive, graph, transparent) < 0) return -1;
    return Graphics_D3D11_DrawFromIndexBuffer(indices, firstIndex, indexCount, baseVertex);
}

int Graphics_D3D11_DrawFromVertexBuffer(int first, int count)
{
    Graphics_D3D11_StateCache_CommitForDraw();
    D3D11DeviceContext_Draw(static_cast<UINT>(count), static_cast<UINT>(first));
    GraphicsState.DrawCallCount++;
    return 0;
}

int Graphics_D3D11_DrawFromIndexBuffer(INDEX_BUFFER_HANDLE* indices, int firstIndex, int indexCount, int baseVertex)
{
    DXGI_FORMAT format = indices->ElementType == 1 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT;
    Graphics_D3D11_StateCache_SetIndexBuffer(Graphics_D3D11_DeviceBufferOf(indices), format);
    Graphics_D3D11_StateCache_CommitForDraw();
    D3D11DeviceContext_DrawIndexed(static_cast<UINT>(indexCount), static_cast<UINT>(firstIndex), baseVertex);
    GraphicsState.DrawCallCount++;
    return 0;
}

} // namespace Harvo

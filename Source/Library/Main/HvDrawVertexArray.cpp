// Drawing the application's vertex arrays with its own shaders: 2D and 3D
// shader vertices, plain or with 16-bit or 32-bit indices, and their
// triangle-list forms. The vertex bytes go to the back-end untouched through
// the platform layer.
#include "HvGraphicsShader.h"

#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

const int TRIANGLE_LIST = 4;

VERTEX2DSHADER* Vertices2D(const SHADER_VERTEX_2D* vertices)
{
    return static_cast<VERTEX2DSHADER*>(const_cast<SHADER_VERTEX_2D*>(vertices));
}

VERTEX3DSHADER* Vertices3D(const SHADER_VERTEX_3D* vertices)
{
    return static_cast<VERTEX3DSHADER*>(const_cast<SHADER_VERTEX_3D*>(vertices));
}

void Begin2D()
{
    if (!GraphicsDrawState.Projection2DApplied && Graphics_HardwarePathUsable()) Graphics_BeginDraw2D();
}

} // namespace

int RenderPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawShaderPrimitive2D(Vertices2D(vertices), vertexCount, type);
}

int RenderTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int triangleCount)
{
    return RenderPrimitives2DShader(vertices, triangleCount * 3, TRIANGLE_LIST);
}

int RenderIndexedPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawIndexedShaderPrimitive2D(Vertices2D(vertices), vertexCount, indices, indexCount,
                                                          type);
}

int RenderIndexedTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount)
{
    return RenderIndexedPrimitives2DShader(vertices, vertexCount, indices, triangleCount * 3, TRIANGLE_LIST);
}

int RenderIndexedPrimitives2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawIndexed32ShaderPrimitive2D(Vertices2D(vertices), vertexCount, indices, indexCount,
                                                            type);
}

int RenderIndexedTriangleList2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount)
{
    return RenderIndexedPrimitives2DShaderIndex32(vertices, vertexCount, indices, triangleCount * 3, TRIANGLE_LIST);
}

int RenderPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, int type)
{
    return Graphics_Platform_DrawShaderPrimitive3D(Vertices3D(vertices), vertexCount, type);
}

int RenderTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int triangleCount)
{
    return RenderPrimitives3DShader(vertices, triangleCount * 3, TRIANGLE_LIST);
}

int RenderIndexedPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type)
{
    return Graphics_Platform_DrawIndexedShaderPrimitive3D(Vertices3D(vertices), vertexCount, indices, indexCount,
                                                          type);
}

int RenderIndexedTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount)
{
    return RenderIndexedPrimitives3DShader(vertices, vertexCount, indices, triangleCount * 3, TRIANGLE_LIST);
}

int RenderIndexedPrimitives3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type)
{
    return Graphics_Platform_DrawIndexed32ShaderPrimitive3D(Vertices3D(vertices), vertexCount, indices, indexCount,
                                                            type);
}

int RenderIndexedTriangleList3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount)
{
    return RenderIndexedPrimitives3DShaderIndex32(vertices, vertexCount, indices, triangleCount * 3, TRIANGLE_LIST);
}

} // namespace Harvo

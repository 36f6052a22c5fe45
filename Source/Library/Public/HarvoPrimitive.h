// Public functions: the application's own vertex arrays drawn with the
// library's shading, 3D shapes, 3D lines, points and triangles, graphs
// standing in the 3D scene, and the circle gauge. The vertex records and the
// shader forms of the vertex arrays are in HarvoShader.h.
#pragma once

#include "HarvoMath.h"
#include "HarvoShader.h"

#include <cstdint>

namespace Harvo {

// ---- Vertex arrays. graph is a graph handle, or -5 for no texture (the vertex colours alone);
// transparent as in graph drawing. 0 when drawn or when nothing is drawn (a graph without device
// textures, a count of no whole primitive); -1 for an invalid graph, a negative count, a null array, a
// primitive type outside 1 to 6 (1 to 5 on Direct3D 11, which has no fans), or a back-end without a
// device. On the software renderer the 2D forms draw triangle lists, strips and fans (in the blend modes
// it draws) and return -1 for points and lines; the 3D forms return -1 there. Indices are not checked
// against the vertex count. The arrays are only read.
int RenderPrimitives2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, int type, int graph, int transparent);
int RenderTriangleList2D(const VERTEX_2D_COLOR_UV* vertices, int triangleCount, int graph, int transparent);
int RenderIndexedPrimitives2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                              int indexCount, int type, int graph, int transparent);
int RenderIndexedTriangleList2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int graph, int transparent);
int RenderIndexedPrimitives2DIndex32(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint32_t* indices,
                                     int indexCount, int type, int graph, int transparent);
int RenderIndexedTriangleList2DIndex32(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint32_t* indices,
                                       int triangleCount, int graph, int transparent);
// graphUV 1 maps the coordinates 0..1 onto the graph's part of its texture.
int RenderPrimitives2DCompact(const VERTEX_2D_COMPACT* vertices, int vertexCount, int type, int graph,
                              int transparent, int graphUV);
int RenderTriangleList2DCompact(const VERTEX_2D_COMPACT* vertices, int triangleCount, int graph, int transparent,
                                int graphUV);
int RenderPrimitives3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int vertexCount, int type, int graph,
                              int transparent);
int RenderTriangleList3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int triangleCount, int graph, int transparent);
int RenderTriangleList3DColorUVAlt(const VERTEX_3D_COLOR_UV* vertices, int triangleCount, int graph,
                                   int transparent);
int RenderIndexedPrimitives3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                                     int indexCount, int type, int graph, int transparent);
int RenderIndexedPrimitives3DColorUVIndex32(const VERTEX_3D_COLOR_UV* vertices, int vertexCount,
                                            const uint32_t* indices, int indexCount, int type, int graph,
                                            int transparent);
int RenderPrimitives3D(const VERTEX_3D_NORMAL* vertices, int vertexCount, int type, int graph, int transparent);
int RenderTriangleList3D(const VERTEX_3D_NORMAL* vertices, int triangleCount, int graph, int transparent);
int RenderIndexedPrimitives3D(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint16_t* indices,
                              int indexCount, int type, int graph, int transparent);
int RenderIndexedTriangleList3D(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int graph, int transparent);
int RenderIndexedPrimitives3DIndex32(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint32_t* indices,
                                     int indexCount, int type, int graph, int transparent);
int RenderIndexedTriangleList3DIndex32(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint32_t* indices,
                                       int triangleCount, int graph, int transparent);

// ---- 3D shapes, untextured, through RenderIndexedPrimitives3D with the current lighting and draw bright;
// colours are colour codes, filled when fill is non-zero (the boxes: fill 1 fills, any other value draws the
// edges). The D forms work in double and, with the large-coordinate mode on, re-base on their first point.
// 0, also when nothing could be drawn (a negative division count or one above 65536, a cone whose apex
// and base centre coincide); -1 on the software renderer, which draws no 3D. Meshes of more than 65536
// vertices use 32-bit indices.
int RenderSphere3D(VEC3 center, float radius, int divisions, unsigned int diffuse, unsigned int specular, int fill);
int RenderSphere3DD(VEC3D center, double radius, int divisions, unsigned int diffuse, unsigned int specular,
                    int fill);
int RenderCapsule3D(VEC3 center1, VEC3 center2, float radius, int divisions, unsigned int diffuse,
                    unsigned int specular, int fill);
int RenderCapsule3DD(VEC3D center1, VEC3D center2, double radius, int divisions, unsigned int diffuse,
                     unsigned int specular, int fill);
int RenderCone3D(VEC3 apex, VEC3 baseCenter, float radius, int divisions, unsigned int diffuse,
                 unsigned int specular, int fill);
int RenderCone3DD(VEC3D apex, VEC3D baseCenter, double radius, int divisions, unsigned int diffuse,
                  unsigned int specular, int fill);
// The normals point out of the box when corner1 is the smaller corner on every axis.
int RenderCube3D(VEC3 corner1, VEC3 corner2, unsigned int diffuse, unsigned int specular, int fill);
int RenderCube3DD(VEC3D corner1, VEC3D corner2, unsigned int diffuse, unsigned int specular, int fill);

// One box of RenderCubeList3D; its colours reach the vertices unchanged.
struct CUBE_LIST_ENTRY {
    float X1, Y1, Z1;
    float X2, Y2, Z2;
    COLOR_BGRA8 Diffuse;
    COLOR_BGRA8 Specular;
};

// 0 (a count of 0 or below draws nothing); -1 for a null array with boxes to draw, and on the software
// renderer.
int RenderCubeList3D(const CUBE_LIST_ENTRY* entries, int count, int fill);

// ---- 3D lines, points and triangles in one colour code, shaded by the draw bright and the blend parameter,
// without lighting or texture. 0 when drawn or when there is nothing to draw; -1 before start-up, with a
// blend graph set, without a ready device, and on the software renderer.
int RenderLine3D(VEC3 start, VEC3 end, unsigned int color);
int RenderLine3DD(VEC3D start, VEC3D end, unsigned int color);
int RenderPixel3D(VEC3 position, unsigned int color);
int RenderPixel3DD(VEC3D position, unsigned int color);
// fill 0 draws the three edges.
int RenderTriangle3D(VEC3 p1, VEC3 p2, VEC3 p3, unsigned int color, int fill);
int RenderTriangle3DD(VEC3D p1, VEC3D p2, VEC3D p3, unsigned int color, int fill);
// Screen pixels a length along the camera's right axis covers at the position.
float GetProjectedLength(VEC3 position, float length);

// ---- Graphs standing in the 3D scene, facing the camera. The projected forms are one world unit per graph
// pixel (times the scales), projected on the CPU: 0 for an empty draw area or a corner behind the camera
// (nothing drawn), -1 for an invalid graph, else the draw's result. Angles turn the picture anticlockwise as
// the camera sees it; only flip 1 mirrors the rotated form, any non-zero flip the pivoted one. The pivot is
// in graph pixels from the left and bottom edges.
int RenderGraphIn3D(float x, float y, float z, int graph, int transparent);
int RenderGraphIn3DScaled(float x, float y, float z, double scaleX, double scaleY, int graph, int transparent);
int RenderGraphIn3DRotated(float x, float y, float z, double scale, double angle, int graph, int transparent,
                           int flipX, int flipY);
int RenderGraphIn3DPivoted(float x, float y, float z, float pivotX, float pivotY, double scaleX, double scaleY,
                           double angle, int graph, int transparent, int flipX, int flipY);
// Billboards, size world units wide; (cx, cy) the point on the position as fractions of the width and height
// from the left and bottom edges. -1 before start-up, for an invalid graph or a refused blend graph; 0 for
// an empty draw area or a graph without device textures; else the back-end's result.
int RenderGraphBillboard(VEC3 position, float cx, float cy, float size, float angle, int graph, int transparent,
                         int flipX, int flipY);
// The graph's top-left, top-right, bottom-right and bottom-left corners at the given points of the camera
// plane around the position.
int RenderGraphBillboardQuad(VEC3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, int graph, int transparent);
// Through the application's shaders, the graph bound as shader texture 0 (it stays bound). -1 before
// start-up, for an invalid graph or without a device; else 0.
int RenderGraphBillboardShader(VEC3 position, float cx, float cy, float size, float angle, int graph,
                               int transparent, int flipX, int flipY);

// ---- The circle gauge: the sector of the graph between two percentages of a full turn, clockwise from the
// top (0 top, 25 right, 100 a full turn; both clamped into -100..200, a sweep over 100 becomes 0..100). The
// reverse flags mirror the picture. 0 when drawn or when there is nothing to draw (an empty sweep; a scale
// of 0 leaves no area); -1 for an invalid graph.
int RenderCircleGauge(int x, int y, double endPercent, int graph, double startPercent, double scale, int reverseX,
                      int reverseY);
int RenderCircleGaugeF(float x, float y, double endPercent, int graph, double startPercent, double scale,
                       int reverseX, int reverseY);

} // namespace Harvo

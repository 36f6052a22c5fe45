// The graphics platform layer at a glance: every back-end operation the
// graphics core reaches the hardware through, one list. Each entry gives the
// result type, the operation, its parameters, the argument names and the
// neutral result returned when no hardware back-end is active. From the list
// come the two body tables (GraphicsD3D11Bodies, GraphicsD3D9Bodies: one
// pointer per operation, filled by each back-end with its Graphics_D3D11_ /
// Graphics_D3D9_ body, null only where its neutral list says why) and the
// dispatchers Graphics_Platform_<operation>, which call the body of the
// active back-end.
#pragma once

#include "HvCommon.h"
#include "HvMath.h"
#include "Public/HarvoShapes.h"

#include <cstddef>

namespace Harvo {

// Turns lists of graphics operations into tables of function pointers and into functions that call
// through them. A call enters at Graphics_Platform_<operation>, takes the active back-end's table
// and jumps through the slot of the same name; with no active table it gives the entry's neutral
// result. An empty slot is looked up by its byte offset in that back-end's neutral list, which
// decides between the neutral result and a logged failure. Life-cycle steps have slots but no such
// function. Each back-end must fill its table before calls reach it.
struct BASEIMAGE;
// Forward declarations are enough for these records because the lists pass and return them only by
// pointer; VEC4, which GetPixelF returns by value, needs its full definition from HvMath.h. The
// three colour format getters have null as neutral result, so their callers must be ready for null
// when no back-end is active.
struct COLOR_FORMAT_DESC;
// Some operations take this record and others an int graph: FillGraph and LockGraph want the
// record, BltBmpOrBaseImageToGraph3 and SetShaderRenderTarget the int, and CheckZBufferGraph both.
// Keep to the form the entry gives, because the arguments go to the body unchanged.
struct GRAPH_HANDLE;
// Texture creation and release work on this record and not on GRAPH_HANDLE, so they act on the
// image as a whole.
struct GRAPH_SHARED_IMAGE;
// This list and GRAPH_TRIANGLE_LIST are passed without a count beside them, unlike the item arrays
// of DrawBoxSet, DrawLineSet and DrawPixelSet, which come with one.
struct GRAPH_QUAD_LIST;
struct GRAPH_TRIANGLE_LIST;
struct LIGHT_HANDLE;
struct MOVIE_HANDLE_RECORD;
// DrawPrimitiveBuffer and DrawIndexedPrimitiveBuffer take the buffer records, while their shader
// counterparts take int values in the same places. A change to one pair therefore does not carry
// over to the other by copying the argument list.
struct VERTEX_BUFFER_HANDLE;
struct INDEX_BUFFER_HANDLE;
// CreateShader receives an int, but releasing a shader and looking up its constants take the
// record. The constant buffers below follow the same split: an int to create, the record for
// everything after.
struct SHADER_HANDLE;
struct SHADER_CONSTANT_BUFFER_HANDLE;
// BeginShadowMapDraw and EndShadowMapDraw take the same record and form a pair around the drawing
// into the map. SetRenderTarget has two parameters of this type besides its graph targets.
struct SHADOW_MAP_HANDLE;
// The drawing operations take vertex arrays through pointers that are not const, so a body is
// allowed to write into the caller's array. Do not pass read-only data, or count on the contents
// staying the same, without looking at the body.
struct VERTEX2D;
// Not the same type as VERTEX3D on the next line, though one underscore is all that separates the
// names. This one goes to the operations ending in 3DSimple, VERTEX3D to DrawPrimitive3D and its
// indexed forms; since both are distinct types, mixing them up fails to compile.
struct VERTEX_3D;
struct VERTEX3D;
// The shader drawing operations that use this type and VERTEX3DSHADER have no graph or
// transparency parameter, so what they sample and how they blend has to be set up by other calls
// before the draw.
struct VERTEX2DSHADER;
struct VERTEX3DSHADER;

// The back-ends' set records are the applications' list items, passed through unchanged.
using BOX_SET_ITEM = BOX_DRAW_ITEM;
using LINE_SET_ITEM = BOX_DRAW_ITEM;
using PIXEL_SET_ITEM = PIXEL_DRAW_ITEM;

// A plain function pointer, so a lambda with captures does not fit; context has to travel in the
// 64-bit value, which is wide enough to carry a pointer.
typedef void (*GRAPHICS_DEVICE_CALLBACK)(uint64_t data);

// The device lost and restore callback setters of a back-end's body table, keeping each callback with its data
// in the back-end's state record; 0.
template <typename STATE, STATE& State> int Graphics_SetDeviceLostCallbackOf(GRAPHICS_DEVICE_CALLBACK callback,
                                                                             uint64_t data)
{
    // State is a template argument bound to one global object at compile time, not a function
    // parameter. Each instantiation is therefore an ordinary function with exactly the parameters
    // of the SetDeviceLostCallback slot and can be stored there directly. There is no test for
    // null: a null callback replaces the earlier one like any other value.
    State.DeviceLostCallback = callback;
    // Only the number is kept. If it carries a pointer, what it points to must stay alive for as
    // long as the callback may still be called.
    State.DeviceLostData = data;
    // The dispatcher's neutral result is also 0, so a caller cannot tell from the return value
    // whether the callback was stored or no back-end was active.
    return 0;
}
// Works like the setter above but writes its own pair of fields, so the two callbacks can be set
// in either order and one never overwrites the other. The STATE type must have all the fields
// named here; a missing one shows up only when a back-end instantiates the template. The State
// argument must be an object with static storage duration, since a reference to a local cannot be
// a template argument.
template <typename STATE, STATE& State> int Graphics_SetDeviceRestoreCallbackOf(GRAPHICS_DEVICE_CALLBACK callback,
                                                                                uint64_t data)
{
    // Callback and data are replaced together on every call, so a new callback does not run with
    // the data of the old one after the setter has returned.
    State.DeviceRestoreCallback = callback;
    State.DeviceRestoreData = data;
    return 0;
}

// Life-cycle steps of a back-end, called by the selection and life cycle of
// the platform layer (not dispatched by name): a null entry fails its step.
#define HV_GRAPHICS_LIFECYCLE(X) \
    X(int, SetupDevice, (), (), -1) \
    X(int, FinishDeviceSetup, (), (), 0) \
    X(int, RecreateDevice, (int change, int width, int height, int depth, int rate), \
      (change, width, height, depth, rate), 0) \
    X(int, ReleaseDeviceObjects, (), (), 0) \
    X(int, CheckDeviceLost, (), (), 0) \
    X(int, TerminateDevice, (), (), 0) \
    X(int, Present, (), (), 0) \
    X(int, ReleaseIdleSysMemTextures, (), (), 0) \
    X(int, ReleaseIdleSysMemSurfaces, (), (), 0) \
    X(int, SetDialogBoxMode, (int flag), (flag), 0)

// Operations whose dispatcher follows the plain rule: the active back-end's
// body with the arguments unchanged, else the neutral result.
#define HV_GRAPHICS_DISPATCH(X) \
    X(int, IsDeviceCreated, (), (), 0) \
    X(int, GetShaderModelLevel, (), (), 0) \
    X(int, GetMultiSampleQuality, (int samples), (samples), 0) \
    X(const COLOR_FORMAT_DESC*, GetScreenColorFormat, (), (), nullptr) \
    X(const COLOR_FORMAT_DESC*, GetDisplayColorFormat, (), (), nullptr) \
    X(const COLOR_FORMAT_DESC*, GetDefaultColorFormat, (), (), nullptr) \
    X(int, InitDeviceState, (), (), 0) \
    X(int, RefreshDeviceState, (), (), 0) \
    X(int, SetDeviceLostCallback, (GRAPHICS_DEVICE_CALLBACK callback, uint64_t data), (callback, data), 0) \
    X(int, SetDeviceRestoreCallback, (GRAPHICS_DEVICE_CALLBACK callback, uint64_t data), (callback, data), 0) \
    X(int, ReleaseSystemMemoryPools, (), (), 0) \
    X(int, SetupSubBackBuffer, (int unused), (unused), 0) \
    X(int, WaitVerticalBlank, (int count), (count), 0) \
    X(int, SetPresentVSync, (int flag), (flag), 0) \
    X(int, FlushVertexBatch, (int onWorker), (onWorker), 0) \
    X(int, CreateGraphImageTexture, (GRAPH_SHARED_IMAGE * image, int onWorker), (image, onWorker), 0) \
    X(int, ReleaseGraphImageTexture, (GRAPH_SHARED_IMAGE * image), (image), 0) \
    X(int, GetBaseImageConvFlags, \
      (GRAPH_SHARED_IMAGE * image, int colorKind, int* colorFlag, int alphaKind, int* alphaFlag), \
      (image, colorKind, colorFlag, alphaKind, alphaFlag), 0) \
    X(int, BltBmpOrBaseImageToGraph3, \
      (const RECT* source, int x, int y, int graph, const BASEIMAGE* color, const BASEIMAGE* alpha, int option, \
       int transparent, int tileSelection, int onWorker), \
      (source, x, y, graph, color, alpha, option, transparent, tileSelection, onWorker), 0) \
    X(int, FillGraph, (GRAPH_HANDLE * graph, int r, int g, int b, int a, int onWorker), \
      (graph, r, g, b, a, onWorker), 0) \
    X(int, CopyScreenRectToGraph, \
      (GRAPH_HANDLE * destination, GRAPH_HANDLE * source, int screen, int surface, int mipLevel, int unused1, \
       int unused2, int x1, int y1, int x2, int y2, int destX, int destY), \
      (destination, source, screen, surface, mipLevel, unused1, unused2, x1, y1, x2, y2, destX, destY), 0) \
    X(int, CopyGraphZBuffer, (GRAPH_HANDLE * destination, GRAPH_HANDLE * source), (destination, source), 0) \
    X(int, LockGraph, (GRAPH_HANDLE * graph, const COLOR_FORMAT_DESC** format, int writeOnly), \
      (graph, format, writeOnly), 0) \
    X(int, UnlockGraph, (GRAPH_HANDLE * graph), (graph), 0) \
    X(int, LockDrawTarget, \
      (const RECT* rect, BASEIMAGE* image, int screen, GRAPH_HANDLE* graph, int surface, int mipLevel, int unused, \
       int textureIndex), \
      (rect, image, screen, graph, surface, mipLevel, unused, textureIndex), 0) \
    X(int, UnlockDrawTarget, (), (), 0) \
    X(int, GetPixel, (int x, int y), (x, y), 0) \
    X(int, CopyMovieFrameToGraph, (MOVIE_HANDLE_RECORD * movie, GRAPH_HANDLE * graph), (movie, graph), 0) \
    X(int, FloodFill, (int x, int y, int color, uint64_t border), (x, y, color, border), 0) \
    X(int, ClearDrawTarget, (const RECT* rect), (rect), 0) \
    X(int, ClearDepthBuffer, (const RECT* rect), (rect), 0) \
    X(int, SetRenderTarget, \
      (int screen, int value1, int value2, GRAPH_HANDLE* target, GRAPH_HANDLE* previous, SHADOW_MAP_HANDLE* shadow, \
       SHADOW_MAP_HANDLE* shadow2), \
      (screen, value1, value2, target, previous, shadow, shadow2), 0) \
    X(int, SetShaderRenderTarget, (int index, int graph, int surface, int mipLevel), \
      (index, graph, surface, mipLevel), 0) \
    X(int, SetupDrawTargetDepthBuffer, (), (), 0) \
    X(int, CheckZBufferGraph, (int graph, GRAPH_HANDLE* record), (graph, record), 0) \
    X(int, RefreshDrawTargetAlphaFlag, (), (), 0) \
    X(int, SetDrawClipRect, (int x1, int y1, int x2, int y2), (x1, y1, x2, y2), 0) \
    X(int, SetWorldMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, ApplyViewMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, ChangeWorldMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, SetViewMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, SetProjectionMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, RefreshProjectionMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, SetViewportMatrix, (const MAT4* matrix), (matrix), 0) \
    X(int, SetTextureTransformMatrix, (int use, const MAT4* matrix, int sampler), (use, matrix, sampler), 0) \
    X(int, UpdateDiffuseColor, (int unused), (unused), 0) \
    X(int, SetAlphaTestMode, (int mode, int reference), (mode, reference), 0) \
    X(int, SetBlendMode, (int mode, int parameter), (mode, parameter), 0) \
    X(int, SetDrawBright, (int r, int g, int b), (r, g, b), 0) \
    X(int, SetCustomBlendMode, \
      (int enable, int source, int destination, int operation, int sourceAlpha, int destinationAlpha, \
       int alphaOperation, int parameter), \
      (enable, source, destination, operation, sourceAlpha, destinationAlpha, alphaOperation, parameter), 0) \
    X(int, SetDrawColorOffset, (int r, int g, int b), (r, g, b), 0) \
    X(int, SetBlendGraph, (GRAPH_HANDLE * graph, int type, const int* params), (graph, type, params), 0) \
    X(int, SetDrawSamplingMode, (int mode), (mode), 0) \
    X(int, SetMaxAnisotropy, (int level), (level), 0) \
    X(int, SetTextureAddressMode, (int mode, int sampler), (mode, sampler), 0) \
    X(int, SetTextureAddressModeUV, (int modeU, int modeV, int sampler), (modeU, modeV, sampler), 0) \
    X(int, ReapplyFogEnable, (), (), 0) \
    X(int, SetFogEnable, (int on), (on), 0) \
    X(int, SetFogMode, (int mode), (mode), 0) \
    X(int, SetFogColor, (int color), (color), 0) \
    X(int, SetFogStartEnd, (float start, float end), (start, end), 0) \
    X(int, SetFogDensity, (float density), (density), 0) \
    X(int, SetLightingEnable, (int on), (on), 0) \
    X(int, SetAmbientLight, (const float* color), (color), 0) \
    X(int, EnableLight, (int slot, int on), (slot, on), 0) \
    X(int, SetLight, (int slot, const LIGHT_HANDLE* light), (slot, light), 0) \
    X(int, SetLightingShaderFlag, (int flag), (flag), 0) \
    X(int, SetPixelOptionC, (int flag), (flag), 0) \
    X(int, SetUsePixelLighting, (int flag), (flag), 0) \
    X(int, SetQuadMappingMode, (int flag), (flag), 0) \
    X(int, SetUseShaders, (int flag), (flag), 0) \
    X(int, SetUse2DShaders, (int flag), (flag), 0) \
    X(int, SetGraphCreateFlag, (int flag), (flag), 0) \
    X(int, CreateVertexBuffer, (VERTEX_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, SetVertexBufferData, (VERTEX_BUFFER_HANDLE * buffer, int first, const void* data, int count), \
      (buffer, first, data, count), 0) \
    X(int, ReleaseVertexBuffer, (VERTEX_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, CreateIndexBuffer, (INDEX_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, SetIndexBufferData, (INDEX_BUFFER_HANDLE * buffer, int first, const void* data, int count), \
      (buffer, first, data, count), 0) \
    X(int, ReleaseIndexBuffer, (INDEX_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, CreateShader, (int shader, int kind, const void* code, int size, int freeCode, int onWorker), \
      (shader, kind, code, size, freeCode, onWorker), 0) \
    X(int, ReleaseShader, (SHADER_HANDLE * shader), (shader), 0) \
    X(int, GetShaderConstantIndex, (const wchar_t* name, SHADER_HANDLE* shader), (name, shader), 0) \
    X(int, GetShaderConstantRegisterCount, (const wchar_t* name, SHADER_HANDLE* shader), (name, shader), 0) \
    X(const float*, GetShaderConstantDefaultValue, (const wchar_t* name, SHADER_HANDLE* shader), (name, shader), \
      nullptr) \
    X(int, SetShaderConstants, (int type, int set, int first, const void* data, int count, int markUsed), \
      (type, set, first, data, count, markUsed), 0) \
    X(int, ResetShaderConstants, (int type, int set, int first, int count), (type, set, first, count), 0) \
    X(int, CreateShaderConstantBuffer, (int buffer, int size, int onWorker), (buffer, size, onWorker), 0) \
    X(void*, GetShaderConstantBufferData, (SHADER_CONSTANT_BUFFER_HANDLE * buffer), (buffer), nullptr) \
    X(int, SetShaderConstantBuffer, (SHADER_CONSTANT_BUFFER_HANDLE * buffer, int stage, int slot), \
      (buffer, stage, slot), 0) \
    X(int, UpdateShaderConstantBuffer, (SHADER_CONSTANT_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, ReleaseShaderConstantBuffer, (SHADER_CONSTANT_BUFFER_HANDLE * buffer), (buffer), 0) \
    X(int, LoadModelShaders, (), (), 0) \
    X(int, CreateShadowMap, (SHADOW_MAP_HANDLE * shadow, int onWorker), (shadow, onWorker), 0) \
    X(int, ReleaseShadowMap, (SHADOW_MAP_HANDLE * shadow), (shadow), 0) \
    X(int, BeginShadowMapDraw, (SHADOW_MAP_HANDLE * shadow), (shadow), 0) \
    X(int, EndShadowMapDraw, (SHADOW_MAP_HANDLE * shadow), (shadow), 0) \
    X(int, SetUseShadowMap, (int slot, SHADOW_MAP_HANDLE* shadow), (slot, shadow), 0) \
    X(int, UpdateShadowMapParams, (), (), 0) \
    X(int, UpdateShadowMapMatrices, (), (), 0) \
    HV_GRAPHICS_DISPATCH_DRAW(X)

// Drawing operations: every one answers int.
#define HV_GRAPHICS_DISPATCH_DRAW(X) \
    X(int, DrawPixel, (int x, int y, int color), (x, y, color), 0) \
    X(int, DrawPixelSet, (const PIXEL_SET_ITEM* items, int count), (items, count), 0) \
    X(int, DrawLine, (int x1, int y1, int x2, int y2, int color), (x1, y1, x2, y2, color), 0) \
    X(int, DrawLineSet, (const LINE_SET_ITEM* items, int count), (items, count), 0) \
    X(int, DrawLineBox, (int x1, int y1, int x2, int y2, int color), (x1, y1, x2, y2, color), 0) \
    X(int, FillBox, (int x1, int y1, int x2, int y2, int color), (x1, y1, x2, y2, color), 0) \
    X(int, DrawBoxSet, (const BOX_SET_ITEM* items, int count), (items, count), 0) \
    X(int, DrawCircle, (int x, int y, int r, int color, int fill, int evenWidth, int evenHeight), \
      (x, y, r, color, fill, evenWidth, evenHeight), 0) \
    X(int, DrawCircleThick, (int x, int y, int r, int color, int thickness), (x, y, r, color, thickness), 0) \
    X(int, DrawOval, (int x, int y, int rx, int ry, int color, int fill, int evenWidth, int evenHeight), \
      (x, y, rx, ry, color, fill, evenWidth, evenHeight), 0) \
    X(int, DrawOvalThick, (int x, int y, int rx, int ry, int color, int thickness), \
      (x, y, rx, ry, color, thickness), 0) \
    X(int, DrawTriangle, (int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill), \
      (x1, y1, x2, y2, x3, y3, color, fill), 0) \
    X(int, DrawQuadrangle, \
      (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color, int fill), \
      (x1, y1, x2, y2, x3, y3, x4, y4, color, fill), 0) \
    X(int, DrawQuadrangleF, \
      (float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int color, int fill), \
      (x1, y1, x2, y2, x3, y3, x4, y4, color, fill), 0) \
    X(int, DrawGraph, \
      (int x, int y, float fx, float fy, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int intPos), \
      (x, y, fx, fy, graph, blend, transparent, intPos), 0) \
    X(int, DrawGraphStretched, \
      (int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2, GRAPH_HANDLE* graph, \
       GRAPH_HANDLE* blend, int transparent, int intPos), \
      (x1, y1, x2, y2, fx1, fy1, fx2, fy2, graph, blend, transparent, intPos), 0) \
    X(int, DrawGraphRotated, \
      (int x, int y, float fx, float fy, double scale, double angle, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, \
       int transparent, int reverseX, int reverseY, int intPos), \
      (x, y, fx, fy, scale, angle, graph, blend, transparent, reverseX, reverseY, intPos), 0) \
    X(int, DrawGraphRotatedF, \
      (int x, int y, float fx, float fy, float scale, float angle, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, \
       int transparent, int reverseX, int reverseY, int intPos), \
      (x, y, fx, fy, scale, angle, graph, blend, transparent, reverseX, reverseY, intPos), 0) \
    X(int, DrawGraphQuad, \
      (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, \
       int transparent, unsigned char extra), \
      (x1, y1, x2, y2, x3, y3, x4, y4, graph, blend, transparent, extra), 0) \
    X(int, DrawGraphQuadF, \
      (float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, GRAPH_HANDLE* graph, \
       GRAPH_HANDLE* blend, int transparent, unsigned char extra), \
      (x1, y1, x2, y2, x3, y3, x4, y4, graph, blend, transparent, extra), 0) \
    X(int, DrawQuadList2D, (const GRAPH_QUAD_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend), \
      (list, graph, blend), 0) \
    X(int, DrawTriangleList2D, (const GRAPH_TRIANGLE_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend), \
      (list, graph, blend), 0) \
    X(int, DrawVertexArray2D, \
      (VERTEX2D * vertices, int count, int primitive, GRAPH_HANDLE* graph, int transparent, int uvMode, \
       int placed3D, int reverseX, int reverseY, int tile, int shadowMap), \
      (vertices, count, primitive, graph, transparent, uvMode, placed3D, reverseX, reverseY, tile, shadowMap), 0) \
    X(int, DrawPrimitive2D, \
      (VERTEX2D * vertices, int count, int primitive, GRAPH_HANDLE* graph, int transparent, int placed3D, \
       int unused1, int unused2, int tile), \
      (vertices, count, primitive, graph, transparent, placed3D, unused1, unused2, tile), 0) \
    X(int, DrawIndexedPrimitive2D, \
      (VERTEX2D * vertices, int vertexCount, const uint16_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawIndexed32Primitive2D, \
      (VERTEX2D * vertices, int vertexCount, const uint32_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawPrimitive3D, \
      (VERTEX3D * vertices, int count, int primitive, GRAPH_HANDLE* graph, int transparent), \
      (vertices, count, primitive, graph, transparent), 0) \
    X(int, DrawIndexedPrimitive3D, \
      (VERTEX3D * vertices, int vertexCount, const uint16_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawIndexed32Primitive3D, \
      (VERTEX3D * vertices, int vertexCount, const uint32_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawPrimitive3DSimple, \
      (VERTEX_3D * vertices, int count, int primitive, GRAPH_HANDLE* graph, int transparent), \
      (vertices, count, primitive, graph, transparent), 0) \
    X(int, DrawIndexedPrimitive3DSimple, \
      (VERTEX_3D * vertices, int vertexCount, const uint16_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawIndexed32Primitive3DSimple, \
      (VERTEX_3D * vertices, int vertexCount, const uint32_t* indices, int indexCount, int primitive, \
       GRAPH_HANDLE* graph, int transparent), \
      (vertices, vertexCount, indices, indexCount, primitive, graph, transparent), 0) \
    X(int, DrawShaderPrimitive2D, (VERTEX2DSHADER * vertices, int count, int primitive), \
      (vertices, count, primitive), 0) \
    X(int, DrawIndexedShaderPrimitive2D, \
      (VERTEX2DSHADER * vertices, int vertexCount, const uint16_t* indices, int indexCount, int primitive), \
      (vertices, vertexCount, indices, indexCount, primitive), 0) \
    X(int, DrawIndexed32ShaderPrimitive2D, \
      (VERTEX2DSHADER * vertices, int vertexCount, const uint32_t* indices, int indexCount, int primitive), \
      (vertices, vertexCount, indices, indexCount, primitive), 0) \
    X(int, DrawShaderPrimitive3D, (VERTEX3DSHADER * vertices, int count, int primitive), \
      (vertices, count, primitive), 0) \
    X(int, DrawIndexedShaderPrimitive3D, \
      (VERTEX3DSHADER * vertices, int vertexCount, const uint16_t* indices, int indexCount, int primitive), \
      (vertices, vertexCount, indices, indexCount, primitive), 0) \
    X(int, DrawIndexed32ShaderPrimitive3D, \
      (VERTEX3DSHADER * vertices, int vertexCount, const uint32_t* indices, int indexCount, int primitive), \
      (vertices, vertexCount, indices, indexCount, primitive), 0) \
    X(int, DrawPrimitiveBuffer, \
      (VERTEX_BUFFER_HANDLE * buffer, int primitive, int first, int count, GRAPH_HANDLE* graph, int transparent), \
      (buffer, primitive, first, count, graph, transparent), 0) \
    X(int, DrawIndexedPrimitiveBuffer, \
      (VERTEX_BUFFER_HANDLE * vertices, INDEX_BUFFER_HANDLE* indices, int primitive, int baseVertex, \
       int lowestVertex, int vertexCount, int firstIndex, int indexCount, GRAPH_HANDLE* graph, int transparent), \
      (vertices, indices, primitive, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount, graph, \
       transparent), 0) \
    X(int, DrawShaderPrimitiveBuffer, (int buffer, int primitive, int first, int count), \
      (buffer, primitive, first, count), 0) \
    X(int, DrawIndexedShaderPrimitiveBuffer, \
      (int vertices, int indices, int primitive, int baseVertex, int lowestVertex, int vertexCount, \
       int firstIndex, int indexCount), \
      (vertices, indices, primitive, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount), 0) \
    X(int, DrawPixel3D, (const VEC3* position, int color, int draw, RECT* rect), (position, color, draw, rect), 0) \
    X(int, DrawLine3D, (const VEC3* start, const VEC3* end, int color, int draw, RECT* rect), \
      (start, end, color, draw, rect), 0) \
    X(int, DrawTriangle3D, \
      (const VEC3* p1, const VEC3* p2, const VEC3* p3, int color, int fill, int draw, RECT* rect), \
      (p1, p2, p3, color, fill, draw, rect), 0) \
    X(int, DrawBillboard3D, \
      (const VEC3* position, float cx, float cy, float size, float angle, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, \
       int transparent, int reverseX, int reverseY, int draw, RECT* rect), \
      (position, cx, cy, size, angle, graph, blend, transparent, reverseX, reverseY, draw, rect), 0) \
    X(int, DrawBillboardQuad3D, \
      (const VEC3* position, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, \
       GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int draw, RECT* rect), \
      (position, x1, y1, x2, y2, x3, y3, x4, y4, graph, blend, transparent, draw, rect), 0)

// Operations with a dispatcher of their own (written out in HvGraphicsWin.cpp).
#define HV_GRAPHICS_DISPATCH_SPECIAL(X) \
    X(int, GetVideoMemorySize, (uint64_t * total, uint64_t* inUse), (total, inUse), 0) \
    X(int, CopyScreenRectToWindow, (HWND window, const RECT* source, const RECT* destination), \
      (window, source, destination), 0) \
    X(int, SetupFrontScreenTimer, (int screen), (screen), 0) \
    X(VEC4, GetPixelF, (VEC4 * result, int x, int y), (result, x, y), (VEC4{-1.0f, -1.0f, -1.0f, -1.0f})) \
    X(int, SetupZBuffer, (int width, int height, int depth), (width, height, depth), 0) \
    X(int, AllowHardwareVertexProcessing, (int flag), (flag), 0)

// Makes a function pointer member from an entry: X(int, GetPixel, (int x, int y), (x, y), 0)
// becomes int(*GetPixel)(int x, int y);. The parentheses around params and args keep their commas
// from splitting the macro arguments, and GetPixelF wraps its neutral value in parentheses for the
// same reason, as braces give no such protection. args and neutral are not used here but must be
// accepted, because every entry passes five arguments.
#define HV_GRAPHICS_BODY_FIELD(ret, name, params, args, neutral) ret(*name) params;
// The slots lie in list order: life cycle, then the plain dispatch list with the drawing
// operations at its end, then the special ones. A name may appear only once across all the lists,
// or the struct gets a duplicate member. Inserting an entry moves the offset of every slot after
// it, so everything that includes this header has to be rebuilt together.
struct GRAPHICS_BACKEND_BODIES {
    // This list is expanded only here. An operation added to it gets a slot in both tables but no
    // Graphics_Platform_ function, so its caller has to go through the table and check the slot
    // for null itself.
    HV_GRAPHICS_LIFECYCLE(HV_GRAPHICS_BODY_FIELD)
    HV_GRAPHICS_DISPATCH(HV_GRAPHICS_BODY_FIELD)
    HV_GRAPHICS_DISPATCH_SPECIAL(HV_GRAPHICS_BODY_FIELD)
};
#undef HV_GRAPHICS_BODY_FIELD

// The table is writable because the back-end fills it at run time. As a global it starts zeroed
// unless its definition says otherwise, which is why a slot nobody fills reads as null and can be
// detected.
extern GRAPHICS_BACKEND_BODIES GraphicsD3D11Bodies;
// The Direct3D 9 bodies arrive in groups: the Graphics_D3D9_Fill...Bodies functions for drawing,
// graph drawing, shapes, vertex arrays and textures each receive a table pointer. Leaving out one
// of these calls would leave its group of slots empty.
extern GRAPHICS_BACKEND_BODIES GraphicsD3D9Bodies;

// A slot a back-end leaves empty because it has nothing to do there: its dispatcher answers the
// neutral result. Any other empty slot of the active back-end is a missing body, which logs once
// and answers the failure result (-1, or null).
struct GRAPHICS_NEUTRAL_SLOT {
    // Byte offset of the slot within GRAPHICS_BACKEND_BODIES, the key by which an entry is found.
    // With 8-byte pointers SetupDevice is at 0 and FinishDeviceSetup at 8; IsDeviceCreated, the
    // first after ten life-cycle slots, is at 80. One key type thus serves slots whose function
    // types all differ. Never write such a number by hand, as it changes with the lists.
    size_t Offset;
    // Points to a string literal when made by the macro below, so it needs no freeing and stays
    // valid for the whole run.
    const char* Slot;
    // What the back-end leaves out and why.
    const char* Why;
};

// Takes the offset and the text from the same token, so the two cannot disagree, and a misspelt or
// removed operation fails to compile. The values fill the members by position, so the order
// Offset, Slot, Why must match the struct. As an illustration of the form, the name GetPixel gives
// {offsetof(GRAPHICS_BACKEND_BODIES, GetPixel), "GetPixel", why}.
#define HV_GRAPHICS_NEUTRAL_SLOT(name, why) {offsetof(GRAPHICS_BACKEND_BODIES, name), #name, why}

// Gives arrays of different lengths one type, so that the lookup can pick a back-end's list from
// its table pointer and search both in the same way.
struct GRAPHICS_NEUTRAL_SLOT_LIST {
    // Not owned: the array must live as long as the list, which for these globals means the whole
    // run.
    const GRAPHICS_NEUTRAL_SLOT* Slots;
    // Must equal the number of entries in Slots; the pointer alone carries no length. Too small a
    // count would hide the last entries, and their slots would then be treated as missing bodies.
    int Count;
};

// Belongs to GraphicsD3D11Bodies. An entry matters only while its slot is empty, since a filled
// slot is called without asking this list.
extern const GRAPHICS_NEUTRAL_SLOT_LIST GraphicsD3D11NeutralSlots;
// The lists are separate because a slot one back-end can leave out may be required in the other. A
// new dispatched operation therefore needs a decision for each back-end: a body in its table or an
// entry in its list.
extern const GRAPHICS_NEUTRAL_SLOT_LIST GraphicsD3D9NeutralSlots;

// The body table of the active back-end, null on the software path.
GRAPHICS_BACKEND_BODIES* Graphics_Platform_ActiveBodies();
// The neutral-list entry of a slot of that back-end's table; null when the slot is not on its list.
const GRAPHICS_NEUTRAL_SLOT* Graphics_Platform_FindNeutralSlot(const GRAPHICS_BACKEND_BODIES* bodies, size_t offset);
// An empty slot of the active back-end was called: 1 when it is on the neutral list, else 0 after
// logging the missing body (once per slot and back-end).
int Graphics_Platform_EmptySlot(const GRAPHICS_BACKEND_BODIES* bodies, size_t offset, const char* name);

// The result of a missing body: -1 for an int operation, the neutral null or value otherwise.
template <typename T>
T Graphics_Platform_MissingResult(T neutral)
{
    // For pointer and VEC4 operations the failure looks the same as having no back-end: GetPixelF
    // passes in four times -1.0f and gets them back, and the colour format getters get null. Only
    // the log tells the two cases apart for these.
    return neutral;
}

// A full specialization is not implicitly inline the way a template is, so without the keyword
// every source file including this header would define the function and linking would fail. It
// applies to exactly int: an operation returning another integer type would fall to the general
// version and report its neutral value instead of -1. It also has to stand before the first use
// with int.
template <>
inline int Graphics_Platform_MissingResult<int>(int)
{
    // The argument is ignored. Every int operation with a dispatcher has 0 as its neutral result,
    // so -1 lets the caller tell a missing body from an operation that has nothing to do.
    return -1;
}

// Joins the prefix and the name: X(int, GetPixel, (int x, int y), (x, y), 0) declares int
// Graphics_Platform_GetPixel(int x, int y);. The parameters come from the same text as the table
// slot, so a dispatcher and its slot cannot drift apart when an entry is edited.
#define HV_GRAPHICS_DECLARE_DISPATCHER(ret, name, params, args, neutral) ret Graphics_Platform_##name params;
// This expansion already covers the drawing operations, because HV_GRAPHICS_DISPATCH ends by
// expanding HV_GRAPHICS_DISPATCH_DRAW. The special list is declared the same way, but its
// functions are written by hand: after changing parameters there, change the definition too,
// otherwise it becomes a different overload and the declared function is left unresolved at link
// time.
HV_GRAPHICS_DISPATCH(HV_GRAPHICS_DECLARE_DISPATCHER)
HV_GRAPHICS_DISPATCH_SPECIAL(HV_GRAPHICS_DECLARE_DISPATCHER)
#undef HV_GRAPHICS_DECLARE_DISPATCHER

// Refresh rate of the main window's display in Hz; -1 below 20 or without a DC.
int Graphics_Platform_GetDisplayRefreshRate();
// The graphics core stores the colour; no back-end call.
int Graphics_Platform_SetBackgroundColor(int r, int g, int b, int a);
// The application's device lost and restored callbacks, stored in both back-ends whichever is active (or
// none yet), so the one that starts later finds them; 0.
int Graphics_Platform_SetLostCallback(GRAPHICS_DEVICE_CALLBACK callback, uint64_t data);
// Not the same as the generated Graphics_Platform_SetDeviceRestoreCallback, which reaches only the
// active back-end and, with none active, returns 0 without storing anything. Use this one to
// register before a back-end has been chosen.
int Graphics_Platform_SetRestoredCallback(GRAPHICS_DEVICE_CALLBACK callback, uint64_t data);

} // namespace Harvo

// Public functions: the graphics core's back-end settings and queries, present,
// the draw screen, the draw state (blend, bright, sampling, draw area, depth,
// culling, fog), the matrices, the camera, and the lights and material.
#pragma once

#include "HarvoImage.h"
#include "HarvoMath.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>

namespace Harvo {

// ---- Back-end settings and queries. Settings marked "before start-up" return -1 once started.
// Before start-up; 0 asks for the software renderer.
int SetHardwareRenderingFlag(int flag);
int EnableHardwareRendering(int flag);
// Only mode 1 asks for the software renderer.
int SetSoftwareRenderingMode(int mode);
// Before start-up; the value is stored as given (1 disables hardware rendering).
int SetHardwareDisabled(int value);
// Before start-up: 1 unless hardware was disabled; afterwards 1 while the hardware path is used.
int GetHardwareRenderingFlag();
int IsSoftwareRenderingInUse();
// Stored before start-up, ignored afterwards; always 0.
int SetSceneMultiSampling(int samples, int quality);
int SetGraphicsResetOnModeChange(int flag);
// Called with the value before a mode change or device reset releases device resources, and after they are
// made again.
typedef void (*GRAPHICS_EVENT_CALLBACK)(uint64_t data);
int SetGraphicsLostCallback(GRAPHICS_EVENT_CALLBACK callback, uint64_t data);
int SetGraphicsRestoredCallback(GRAPHICS_EVENT_CALLBACK callback, uint64_t data);
// Before start-up.
int SetLargeCoordinate3DMode(int flag);
int QueryMaxTextureSize(int* width, int* height);
int QueryMaxPrimitivesPerDraw();
int QueryMaxVertexIndex();
// The shader model times 100; 0 without a hardware back-end.
int GetShaderModelLevel();
// Total and free bytes, each clamped to 2147483647; -1 when the platform cannot tell.
int QueryVideoMemory(int* total, int* free);
int QueryVideoMemory64(uint64_t* total, uint64_t* used);
int IsReservedSettingOff();

// ---- Present.
// 0, or -1 before start-up, after a quit request or when the platform present failed.
int PresentScreen();
int RepaintScreen();
// Before start-up.
int EnablePresentVSync(int flag);
int IsPresentVSyncEnabled();
int WaitForVerticalBlanks(int count);
// Presents per second from the last two presents; 0 while they have the same time stamp.
float GetFrameRate();
int GetDrawCallCountLastFrame();
// Formats 0 to 4; after start-up only the buffer of the same format can be swapped.
int SetUserScreenBuffer(void* buffer, int format);
// Before start-up; -1 and switched off for an empty rectangle.
int SetPresentSourceRect(int left, int top, int right, int bottom);

// ---- Draw screen: -2 back screen, -4 front screen (the draw screen after start-up), or a render-target graph.
// A change resets the draw area to the whole screen and the camera to the screen camera, unless
// SetResetOnDrawTargetChange(0).
int SetDrawTargetScreen(int target);
int GetDrawTargetScreen();
int GetActiveDrawTarget();
int BindShaderRenderTarget(int index, int graph, int surface, int mipLevel);
int SetDrawTargetDepthBuffer(int graph);

// ---- Pixels of the draw screen. Rectangles are (x1, y1)-(x2, y2), x2 and y2 exclusive.
// 0xFFRRGGBB on a hardware back-end, the raw pixel value on the software path; -1 outside the draw screen.
int GetScreenPixel(int x, int y);
// Channels in 0..1; four -1 outside the draw screen or when it cannot be read.
FLOAT_COLOR GetScreenPixelColorF(int x, int y);
// Copies the rectangle into the image at (0, 0); 0, or -1 when it does not fit or cannot be read.
int CaptureDrawTargetToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination);
// The graph must be exactly the rectangle's size.
int CaptureDrawTargetToGraph(int x1, int y1, int x2, int y2, int graph);

// Fills the area around (x, y) of the draw screen: with limitColor -1 the pixels of the start pixel's colour,
// else every pixel up to limitColor, within the draw area; colours are colour codes. 0, or -1 when the screen
// cannot be read back.
int FloodFillDrawTarget(int x, int y, unsigned int newColor, unsigned int limitColor);

// ---- Saving (x1, y1)-(x2, y2) of the draw screen or a graph. Image format 0 BMP, 1 JPEG, 2 PNG, 3 DDS (a whole
// device-held graph as DDS keeps its mip levels and cube faces); PNG level -1 is the compressor's default.
// 0, or -1 for a rectangle outside the screen or graph, an unknown format or a failed write (an existing file
// of that name is then kept as it was).
int SaveDrawTargetToFile(int x1, int y1, int x2, int y2, const char* fileName, int imageFormat, int jpegQuality = 80,
                         int jpegOption = 1, int pngLevel = -1);
int SaveDrawTargetToFileLen(int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                            int imageFormat, int jpegQuality = 80, int jpegOption = 1, int pngLevel = -1);
int SaveDrawTargetToFileW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int imageFormat,
                          int jpegQuality = 80, int jpegOption = 1, int pngLevel = -1);
int SaveDrawTargetToBmp(int x1, int y1, int x2, int y2, const char* fileName);
int SaveDrawTargetToBmpLen(int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength);
int SaveDrawTargetToBmpW(int x1, int y1, int x2, int y2, const wchar_t* fileName);
int SaveDrawTargetToDds(int x1, int y1, int x2, int y2, const char* fileName);
int SaveDrawTargetToDdsLen(int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength);
int SaveDrawTargetToDdsW(int x1, int y1, int x2, int y2, const wchar_t* fileName);
int SaveDrawTargetToJpeg(int x1, int y1, int x2, int y2, const char* fileName, int quality = 80, int option = 1);
int SaveDrawTargetToJpegLen(int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                            int quality = 80, int option = 1);
int SaveDrawTargetToJpegW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int quality = 80, int option = 1);
int SaveDrawTargetToPng(int x1, int y1, int x2, int y2, const char* fileName, int level = -1);
int SaveDrawTargetToPngLen(int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                           int level = -1);
int SaveDrawTargetToPngW(int x1, int y1, int x2, int y2, const wchar_t* fileName, int level = -1);
int SaveGraphToFile(int graph, int x1, int y1, int x2, int y2, const char* fileName, int imageFormat,
                    int jpegQuality = 80, int jpegOption = 1, int pngLevel = -1);
int SaveGraphToFileLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                       int imageFormat, int jpegQuality = 80, int jpegOption = 1, int pngLevel = -1);
int SaveGraphToFileW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int imageFormat,
                     int jpegQuality = 80, int jpegOption = 1, int pngLevel = -1);
int SaveGraphToBmp(int graph, int x1, int y1, int x2, int y2, const char* fileName);
int SaveGraphToBmpLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength);
int SaveGraphToBmpW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName);
int SaveGraphToDds(int graph, int x1, int y1, int x2, int y2, const char* fileName);
int SaveGraphToDdsLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength);
int SaveGraphToDdsW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName);
int SaveGraphToJpeg(int graph, int x1, int y1, int x2, int y2, const char* fileName, int quality = 80,
                    int option = 1);
int SaveGraphToJpegLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                       int quality = 80, int option = 1);
int SaveGraphToJpegW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int quality = 80,
                     int option = 1);
int SaveGraphToPng(int graph, int x1, int y1, int x2, int y2, const char* fileName, int level = -1);
int SaveGraphToPngLen(int graph, int x1, int y1, int x2, int y2, const char* fileName, size_t fileNameLength,
                      int level = -1);
int SaveGraphToPngW(int graph, int x1, int y1, int x2, int y2, const wchar_t* fileName, int level = -1);

// ---- Draw state.
// The blend modes of SetBlendState. The source is the drawn colour (a graph's texel times the bright colour),
// the blend parameter (0-255) its opacity in the modes that blend by alpha.
enum DRAW_BLEND_MODE {
    DRAW_BLEND_NONE = 0,              // no blend: the source replaces the target (6 and 7 act the same)
    DRAW_BLEND_ALPHA = 1,             // alpha blend
    DRAW_BLEND_ADD = 2,               // additive
    DRAW_BLEND_SUB = 3,               // subtractive (target minus source)
    DRAW_BLEND_MUL = 4,               // multiply; the parameter does not weaken it
    DRAW_BLEND_ADD_ALPHA = 5,         // additive, as 2 (the draw step of the subtraction emulation)
    DRAW_BLEND_DEPTH_ONLY = 8,        // target unchanged: only depth is written
    DRAW_BLEND_INVERT = 9,            // inverts the target
    DRAW_BLEND_INVSRC = 10,           // alpha blend of the inverted source colour
    DRAW_BLEND_MULA = 11,             // multiply weakened by the alpha (the source moves toward white)
    DRAW_BLEND_ALPHA_X4 = 12,         // alpha blend of the source colour times 4
    DRAW_BLEND_ADD_X4 = 13,           // additive with the source colour times 4
    DRAW_BLEND_COPY = 14,             // source colour and alpha replace the target's (mode 0 with alpha)
    DRAW_BLEND_PREMULTIPLIED = 15,    // alpha blend of a premultiplied source (24 acts the same)
    DRAW_BLEND_TRUE_SUB = 16,         // true subtraction (target minus source)
    DRAW_BLEND_PMA_ALPHA = 17,        // 17 to 22: the premultiplied forms of 1, 2, 16, 10, 12 and 13
    DRAW_BLEND_PMA_ADD = 18,
    DRAW_BLEND_PMA_SUB = 19,
    DRAW_BLEND_PMA_INVSRC = 20,
    DRAW_BLEND_PMA_ALPHA_X4 = 21,
    DRAW_BLEND_PMA_ADD_X4 = 22,
    DRAW_BLEND_CLEAR = 23,            // clears the target to zero
    DRAW_BLEND_ADD_KEEP_ALPHA = 25,   // additive colour, target alpha kept (26 to 31: further factor pairs)
    DRAW_BLEND_CUSTOM = 32,           // the factors of SetBlendStateCustom
    DRAW_BLEND_MODE_COUNT = 33,
};

// Draws what the back-end has batched.
int FlushPendingDraws();
// mode: a DRAW_BLEND_MODE (DRAW_BLEND_NONE after start-up); the parameter is clamped to 0..255.
int SetBlendState(int mode, int param);
int SetBlendStateCustom(int enable, int colorSrc, int colorDest, int colorOp, int alphaSrc, int alphaDest,
                        int alphaOp, int param);
int SetAlphaInNoBlendMode(int flag);
// -1 when the device cannot blend alpha separately.
int SetAlphaChannelBlend(int flag);
int SetIgnoreTextureColor(int flag);
int SetDrawBrightColor(int r, int g, int b);
int SetDrawColorOffset(int r, int g, int b);
int SetAlphaTestMode(int mode, int ref);
int SetDrawSamplingMode(int mode);
int SetAnisotropyLevel(int level);
// Sampler 0 to 15, or -1 for all.
int SetSamplerAddressMode(int mode, int sampler);
int SetSamplerAddressModeUV(int modeU, int modeV, int sampler);
// (0, 0, 0, 0) until set; its alpha is what a saved screen holds where nothing was drawn.
int SetClearColor(int red, int green, int blue, int alpha);
// -1 when the draw screen is not valid.
int SetDrawClipRect(int left, int top, int right, int bottom);
int ResetDrawClipRect();
int AttachBlendGraph(int graph, int borderParam, int borderRange);
// Kind 0 takes one ratio, kind 1 a border position and range, kind 2 nothing; -1 for other kinds.
int SetBlendGraphWithKind(int graph, int kind, ...);
int SetBlendGraphWithKindV(int graph, int kind, va_list args);
// The Direct3D 9 device's vertex processing; -1 from that back-end once started.
int AllowHardwareVertexProcessing(int flag);
int SetBlendGraphOffset(int x, int y);
// 0 image coordinates, 1 screen coordinates; -1 otherwise.
int SetBlendGraphCoordMode(int mode);
int GetBlendState(int* mode, int* param);
int QueryBlendStateCustom(int* enable, int* colorSrc, int* colorDest, int* colorOp, int* alphaSrc, int* alphaDest,
                          int* alphaOp, int* param);
int QueryAlphaChannelBlend();
int QueryIgnoreTextureColor();
int QueryDrawBright(int* r, int* g, int* b);
int QueryDrawColorOffset(int* r, int* g, int* b);
int QueryAlphaTestMode(int* mode, int* ref);
int QueryDrawSamplingMode();
int QueryAnisotropyLevel();
int GetDrawClipRect(RECT* out);
int QueryPixelCenterFlag();
// The colour drawn pixels are multiplied by, 0xAARRGGBB: the bright colour, with the blend parameter as
// alpha while a blend mode is set or alpha is kept in no-blend mode, else alpha 255.
uint32_t Graphics_GetDrawDiffuseColor();
// Switches the draw state for anti-aliased shapes once for a run of shapes.
int BeginAntialiasedShapeBatch();

// ---- Depth, culling and fog.
int EnableDepthTest(int flag);
int EnableDepthTest3D(int flag);
int EnableDepthWrite(int flag);
int EnableDepthWrite3D(int flag);
int SetDepthCompareFunc(int func);
int SetDepthCompareFunc3D(int func);
int SetDepthBias(int bias);
int SetDepthBias3D(int bias);
int SetDraw2DDepth(float z);
int SetFaceCullingMode(int mode);
int SetFaceCulling(int mode);
int EnableFog(int flag);
int SetFogFormula(int mode);
int ChangeFogColor(int r, int g, int b);
int ChangeFogDensity(float density);
int SetFogRange(float start, float end);
int QueryFaceCullingMode();
int QueryFogEnabled();
int QueryFogFormula();
int QueryFogColor(int* r, int* g, int* b);
int QueryFogRange(float* start, float* end);
float QueryFogDensity();

// ---- Matrices, as the camera functions below set them; all return 0. Every setter draws what is
// batched first, even when the matrix is unchanged, and recomposes the frustum and billboard.
int Graphics_SetWorldMatrix(const MAT4* matrix);
int Graphics_SetWorldMatrixD(const MAT4D* matrix);
int Graphics_SetViewMatrix(const MAT4* matrix);
int Graphics_SetViewMatrixD(const MAT4D* matrix);
// Normalised coordinates to screen pixels.
int Graphics_SetViewportMatrix(const MAT4* matrix);
int Graphics_SetViewportMatrixD(const MAT4D* matrix);
// The projection in use, not kept as the camera's own: the next camera change rebuilds it.
int Graphics_SetProjectionMatrixD(const MAT4D* matrix);
// As UseCustomProjection and UseCustomProjectionD.
int Graphics_ApplyProjectionMatrix(const MAT4* matrix);
int Graphics_ApplyProjectionMatrixD(const MAT4D* matrix);
// Applied to 2D drawing coordinates until Graphics_Reset2DMatrix; clipping is then left to the device.
int Graphics_Set2DMatrix(const MAT4* matrix);
int Graphics_Set2DMatrixD(const MAT4D* matrix);
int Graphics_Reset2DMatrix();
// Handed to the device without being stored: the next 3D draw sends the stored matrix again.
int Graphics_SetWorldMatrixDirect(const MAT4* matrix);
int Graphics_SetTextureTransformDirect(int enable, const MAT4* matrix, int sampler);
int Graphics_GetWorldMatrix(MAT4* out);
int Graphics_GetWorldMatrixD(MAT4D* out);
int Graphics_GetViewMatrix(MAT4* out);
int Graphics_GetViewMatrixD(MAT4D* out);
int Graphics_GetProjectionMatrix(MAT4* out);
int Graphics_GetProjectionMatrixD(MAT4D* out);
int Graphics_GetViewportMatrix(MAT4* out);
int Graphics_GetViewportMatrixD(MAT4D* out);
int Graphics_GetDrawAreaViewportMatrix(MAT4* out);
int Graphics_GetDrawAreaViewportMatrixD(MAT4D* out);

// ---- Transform switch.
int SetFrustumFarDepthNegative(int flag);
int GetFrustumFarDepthNegative();

// ---- Camera.
int PointCamera(VEC3 eye, VEC3 target);
int PointCameraD(VEC3D eye, VEC3D target);
int PointCameraWithUp(VEC3 eye, VEC3 target, VEC3 up);
int PointCameraWithUpD(VEC3D eye, VEC3D target, VEC3D up);
int OrientCamera(VEC3 eye, float pitch, float yaw, float roll);
int OrientCameraD(VEC3D eye, double pitch, double yaw, double roll);
int SetCameraViewTransform(MAT4 matrix);
int SetCameraViewTransformD(MAT4D matrix);
int SetCameraClipRange(float nearDistance, float farDistance);
int SetCameraClipRangeD(double nearDistance, double farDistance);
int SetCameraPixelAspect(float factor);
int SetCameraPixelAspectD(double factor);
int UsePerspectiveCamera(float fieldOfView);
int UsePerspectiveCameraD(double fieldOfView);
int UseOrthographicCamera(float height);
int UseOrthographicCameraD(double height);
int UseCustomProjection(MAT4 matrix);
int UseCustomProjectionD(MAT4D matrix);
int SetCameraViewportCenter(float x, float y);
int SetCameraViewportCenterD(double x, double y);
// A scale within 1e-5 of zero becomes 1.
int SetCameraViewportScale(float scale);
int SetResetOnDrawTargetChange(int flag);
int GetResetOnDrawTargetChange();
// World, view, viewport and projection that map z = 0 one to one onto the screen pixels.
int ResetTransformsToScreen();

VEC3 QueryCameraEye();
VEC3D QueryCameraEyeD();
VEC3 QueryCameraTarget();
VEC3D QueryCameraTargetD();
VEC3 QueryCameraUp();
VEC3D QueryCameraUpD();
VEC3 QueryCameraDown();
VEC3D QueryCameraDownD();
// Directions are normalised; (-1, -1, -1) when eye and target coincide.
VEC3 QueryCameraForward();
VEC3D QueryCameraForwardD();
VEC3 QueryCameraBackward();
VEC3D QueryCameraBackwardD();
VEC3 QueryCameraRight();
VEC3D QueryCameraRightD();
VEC3 QueryCameraLeft();
VEC3D QueryCameraLeftD();
float QueryCameraYaw();
double QueryCameraYawD();
float QueryCameraPitch();
double QueryCameraPitchD();
float QueryCameraRoll();
double QueryCameraRollD();
float QueryCameraNear();
double QueryCameraNearD();
float QueryCameraFar();
double QueryCameraFarD();
float QueryCameraFieldOfView();
double QueryCameraFieldOfViewD();
float QueryCameraOrthoHeight();
double QueryCameraOrthoHeightD();
float QueryCameraPixelAspect();
double QueryCameraPixelAspectD();
int QueryCameraViewportCenter(float* x, float* y);
int QueryCameraViewportCenterD(double* x, double* y);
MAT4 QueryCameraViewMatrix();
MAT4D QueryCameraViewMatrixD();
MAT4 QueryCameraProjectionMatrix();
MAT4D QueryCameraProjectionMatrixD();
MAT4 QueryCameraViewportMatrix();
MAT4D QueryCameraViewportMatrixD();
MAT4 QueryCameraBillboardMatrix();
MAT4D QueryCameraBillboardMatrixD();
MAT4 QueryDrawAreaViewportMatrix();
MAT4D QueryDrawAreaViewportMatrixD();

// ---- Coordinate conversions. Screen positions are draw-screen pixels (x right, y down) with a depth
// 0 at the near plane and 1 at the far plane; float forms use the float matrices, D forms the double ones.
// World to screen divides by w whatever its sign: points behind the eye come out mirrored.
VEC3 Graphics_ProjectToScreen(VEC3 position);
VEC3D Graphics_ProjectToScreenD(VEC3D position);
// Before the division by w: (x, y, z, w).
VEC4 Graphics_ProjectToScreenW(VEC3 position);
VEC4D Graphics_ProjectToScreenWD(VEC3D position);
// Writes the screen x and y to the pointers that are not null; -1 (nothing written) for a null position
// or a point nearer than the near plane.
int ProjectPointToScreen(const VEC3* position, float* x, float* y);
int ProjectPointToScreenD(const VEC3D* position, double* x, double* y);
// (-1, -1, -1) while the composed matrix is singular.
VEC3 Graphics_UnprojectFromScreen(VEC3 screen);
VEC3D Graphics_UnprojectFromScreenD(VEC3D screen);
// The third value is a linear depth 0..1 between the camera's near and far distances.
VEC3 Graphics_UnprojectLinearDepth(VEC3 screen);
VEC3D Graphics_UnprojectLinearDepthD(VEC3D screen);
VEC3 Graphics_WorldToViewSpace(VEC3 position);
VEC3D Graphics_WorldToViewSpaceD(VEC3D position);
// Screen pixels a world width along the camera's right axis covers at the position.
double MeasureProjectedWidthD(VEC3D position, double width);
// Frustum planes in the order left, right, bottom, top, near, far; a point on a plane is inside.
int IsPointOutsideFrustum(VEC3 point);
int IsPointOutsideFrustumD(VEC3D point);
// Bit i set when the point lies outside plane i; 0 inside.
int GetFrustumOutcode(VEC3 point);
int GetFrustumOutcodeD(VEC3D point);
// The box of two opposite corners; 1 only when it lies wholly outside one plane.
int IsBoxOutsideFrustum(VEC3 corner1, VEC3 corner2);
int IsBoxOutsideFrustumD(VEC3D corner1, VEC3D corner2);
// The same for eight corners.
int Graphics_TestBoxAgainstFrustum(const VEC3* corners);
int Graphics_TestBoxAgainstFrustumD(const VEC3D* corners);

// ---- Texture-coordinate transform of 3D drawing (every sampler); 0.
// Rotation about the centre, then the offset, then the scale; (0, 0, 1, 1, 0, 0, 0) switches it off.
int SetTextureCoordTransform(float offsetU, float offsetV, float scaleU, float scaleV, float centerU, float centerV,
                             float angle);
int SetTextureCoordTransformMatrix(MAT4 matrix);
int ResetTextureCoordTransform();

// ---- Lights and material. Light functions return 0, or -1 for an invalid light handle; every per-light
// function but SetLightKind has a form with DefaultLight in place of Light that works on the default light.
struct MATERIAL_PARAM {
    FLOAT_COLOR Diffuse;
    FLOAT_COLOR Ambient;
    FLOAT_COLOR Specular;
    FLOAT_COLOR Emissive;
    float Power;
};

// New lights are enabled; each creator answers the handle or -1. The directional light's direction is normalised.
int CreateDirectionalLight(VEC3 direction);
int CreatePointLight(VEC3 position, float range, float atten0, float atten1, float atten2);
// The spot direction is kept as given.
int CreateSpotLight(VEC3 position, VEC3 direction, float outerAngle, float innerAngle, float range, float atten0,
                    float atten1, float atten2);
int DisposeLight(int light);
// Deletes every light but the default one.
int Graphics_DeleteUserLights();
int SetDefaultLightDirectional(VEC3 direction);
int SetDefaultLightPoint(VEC3 position, float range, float atten0, float atten1, float atten2);
int SetDefaultLightSpot(VEC3 position, VEC3 direction, float outerAngle, float innerAngle, float range,
                        float atten0, float atten1, float atten2);
// Kind 1 point, 2 spot, 3 directional; -1 for another kind.
int SetLightKind(int light, int kind);
int SetLightEnabled(int light, int flag);
int SetDefaultLightEnabled(int flag);
// The colour setters store alpha as 0.
int SetLightDiffuse(int light, FLOAT_COLOR color);
int SetDefaultLightDiffuse(FLOAT_COLOR color);
int SetLightSpecular(int light, FLOAT_COLOR color);
int SetDefaultLightSpecular(FLOAT_COLOR color);
int SetLightAmbient(int light, FLOAT_COLOR color);
int SetDefaultLightAmbient(FLOAT_COLOR color);
int SetLightPosition(int light, VEC3 position);
int SetDefaultLightPosition(VEC3 position);
// Normalised; a zero vector is kept as it is.
int SetLightDirection(int light, VEC3 direction);
int SetDefaultLightDirection(VEC3 direction);
int SetLightRangeAttenuation(int light, float range, float atten0, float atten1, float atten2);
int SetDefaultLightRangeAttenuation(float range, float atten0, float atten1, float atten2);
int SetLightConeAngles(int light, float outerAngle, float innerAngle);
int SetDefaultLightConeAngles(float outerAngle, float innerAngle);
// Shadow-map slot 0..2 (else -1): whether the light casts into it.
int SetLightShadowSlot(int light, int slot, int flag);
int SetDefaultLightShadowSlot(int slot, int flag);
// Getters: -1.0 in every component, or -1, for an invalid light handle.
FLOAT_COLOR QueryLightDiffuse(int light);
FLOAT_COLOR QueryDefaultLightDiffuse();
FLOAT_COLOR QueryLightSpecular(int light);
FLOAT_COLOR QueryDefaultLightSpecular();
FLOAT_COLOR QueryLightAmbient(int light);
FLOAT_COLOR QueryDefaultLightAmbient();
VEC3 QueryLightPosition(int light);
VEC3 QueryDefaultLightPosition();
VEC3 QueryLightDirection(int light);
VEC3 QueryDefaultLightDirection();
// Null pointers are skipped.
int QueryLightConeAngles(int light, float* outerAngle, float* innerAngle);
int QueryDefaultLightConeAngles(float* outerAngle, float* innerAngle);
int QueryLightRangeAttenuation(int light, float* range, float* atten0, float* atten1, float* atten2);
int QueryDefaultLightRangeAttenuation(float* range, float* atten0, float* atten1, float* atten2);
int QueryLightEnabled(int light);
int QueryDefaultLightEnabled();
int QueryLightKind(int light);
int QueryDefaultLightKind();
// The enabled lights in the order the back-end knows them: directional, then spot, then point lights.
int QueryEnabledLightCount();
// -1 unless 0 <= index < 256 and index < QueryEnabledLightCount().
int QueryEnabledLight(int index);
int EnableLighting(int flag);
int EnableSpecular(int flag);
// -1 for a null material.
int SetDrawMaterial(const MATERIAL_PARAM* material);
// 1 (the default) takes the colour from the vertices, 0 from the material.
int UseVertexDiffuseColor(int flag);
int UseVertexSpecularColor(int flag);
int SetLightingShaderFlag(int flag);
// The scene's ambient colour, black until set; r, g and b clamped to 0..1; only a hardware back-end takes it.
int SetAmbientLightColor(FLOAT_COLOR color);

} // namespace Harvo

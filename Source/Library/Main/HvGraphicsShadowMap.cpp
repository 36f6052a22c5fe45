// Shadow maps: handle-managed depth textures rendered from a directional
// light, their orthographic light camera fitted around a box or the current
// view volume, drawing into them with the draw settings saved and restored,
// the three binding slots, and the texture slots of shader drawing. Records
// are SHADOW_MAP_HANDLE (HvGraphicsShader.h); the slots live in
// GRAPHICS_DRAW_STATE.
// Calls: HvASyncLoad, HvDraw, HvGraphFilter, HvGraphicsCamera,
// HvGraphicsConvert, HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsLight,
// HvGraphicsScreen, HvGraphicsShader, HvGraphicsState, HvGraphicsTransform,
// HvHandle, HvMask, HvMath, HvMathMatrix, HvSystem, Windows/HvGraphicsWin,
// Windows/HvWindow; reads the records of HvGraphics.
#include "HvGraphicsShader.h"

#include "HvDrawPrimitive.h"
#include "HvGraphicsPlatform.h"
#include "HvMask.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include "Public/HarvoDraw.h"
#include "Public/HarvoFilter.h"

namespace Harvo {

namespace {

const float LIGHT_AXIS_EPSILON = 1e-7f;
const float COVER_EXTENT_MINIMUM = 1e-8f;
const float FIT_START = 1e8f;
const int SHADOW_MAP_FORMAT_BITS = 16;

void ApplyLightDirection(SHADOW_MAP_HANDLE* record, VEC3 direction)
{
    VEC3 z = Vec3GetNormalized(direction);
    VEC3 x = Vec3Cross(VEC3{0.0f, 1.0f, 0.0f}, z);
    if (Vec3LengthSq(x) <= LIGHT_AXIS_EPSILON) x = Vec3Cross(VEC3{1.0f, 0.0f, 0.0f}, z);
    VEC3 y = Vec3GetNormalized(Vec3Cross(z, x));
    x = Vec3GetNormalized(x);
    const VEC3 axes[3] = {x, y, z};
    for (int column = 0; column < 3; column++) {
        const float values[3] = {axes[column].x, axes[column].y, axes[column].z};
        for (int row = 0; row < 3; row++) {
            record->LightRotation.m[row][column] = values[row];
            record->LightView.m[row][column] = values[row];
        }
    }
    record->LightDirection = direction;
}

void RefitWhileDrawing(SHADOW_MAP_HANDLE* record)
{
    if (record->Drawing == 1) Graphics_FitShadowMapCamera(record);
}

// Brings the shaders' copies of every slot's matrix and parameters up to date.
void RefreshSlots()
{
    Graphics_UpdateShadowMapMatrices();
    Graphics_UpdateLightsAndShadowParams();
}

bool IsBound(int handle)
{
    for (int slot : GraphicsDrawState.ShadowMapSlots) {
        if (slot == handle) return true;
    }
    return false;
}

void CreateShadowMapAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int width = AsyncLoad_GetInt(area, &cursor);
    int height = AsyncLoad_GetInt(area, &cursor);
    Graphics_FinishHandleAsyncSetup(handle, Graphics_SetupShadowMap(handle, width, height, 1));
}

void SaveDrawSettings(SHADOW_MAP_SAVED_SETTINGS* saved)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    for (int i = 0; i < RENDER_TARGET_SLOTS; i++) {
        saved->RenderTargets[i] = d.RenderTargets[i];
        saved->Surfaces[i] = d.RenderTargetSurfaces[i];
        saved->MipLevels[i] = d.RenderTargetMipLevels[i];
    }
    saved->MaskScreen = QueryMaskScreenEnabled();
    saved->Fog = d.FogEnable;
    saved->Camera = CameraState;
    saved->ProjectionMode = t.ProjectionMode;
    saved->NearDistance = t.NearDistance;
    saved->FarDistance = t.FarDistance;
    saved->PixelAspect = t.PixelAspect;
    saved->FieldOfView = t.FieldOfView;
    saved->OrthoHeight = t.OrthoHeight;
    saved->ProjectionSource = t.ProjectionSource;
}

void RestoreCameraAndProjection(const SHADOW_MAP_SAVED_SETTINGS& saved)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    CameraState = saved.Camera;
    Graphics_SetViewMatrixD(&saved.Camera.CameraViewMatrix);
    SetCameraViewportCenterD(saved.Camera.ViewportCenterX, saved.Camera.ViewportCenterY);
    t.ProjectionMode = saved.ProjectionMode;
    t.NearDistance = saved.NearDistance;
    t.FarDistance = saved.FarDistance;
    t.PixelAspect = saved.PixelAspect;
    t.FieldOfView = saved.FieldOfView;
    t.OrthoHeight = saved.OrthoHeight;
    t.ProjectionSource = saved.ProjectionSource;
    Graphics_SetProjectionMatrixD(&saved.ProjectionSource);
}

VEC3 Unproject(float x, float y, float z)
{
    return Graphics_UnprojectFromScreen(VEC3{x, y, z});
}

// The camera frustum widened by half its far-plane width and height on each side and extended backward by its depth.
void TakeViewVolume(SHADOW_MAP_HANDLE* record)
{
    const float* area = GraphicsDrawState.DrawAreaF;
    VEC3 xp = Vec3Scale(Vec3Sub(Unproject(area[2], 0.0f, 1.0f), Unproject(area[0], 0.0f, 1.0f)), 0.5f);
    VEC3 yp = Vec3Scale(Vec3Sub(Unproject(0.0f, area[1], 1.0f), Unproject(0.0f, area[3], 1.0f)), 0.5f);
    VEC3 zm = Vec3Sub(Unproject(0.0f, 0.0f, 0.0f), Unproject(0.0f, 0.0f, 1.0f));
    VEC3 xm = Vec3Scale(xp, -1.0f), ym = Vec3Scale(yp, -1.0f);
    for (int i = 0; i < 8; i++) {
        VEC3 corner = Vec3DToVec3(TransformState.FrustumCorners[i >> 2][(i >> 1) & 1][i & 1]);
        if (i < 4) corner = Vec3Add(corner, zm);
        corner = Vec3Add(corner, (i & 1) ? xp : xm);
        corner = Vec3Add(corner, (i & 2) ? ym : yp);
        record->ViewVolume[i] = corner;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Records and creation.

SHADOW_MAP_HANDLE* Graphics_GetShadowMapRecord(int shadowMap, int noWait)
{
    return reinterpret_cast<SHADOW_MAP_HANDLE*>(Graphics_GetTypedHandle(shadowMap, HANDLE_TYPE_SHADOWMAP, noWait));
}

void Graphics_InitShadowMapRecord(HANDLE_HEADER* block)
{
    SHADOW_MAP_HANDLE* record = reinterpret_cast<SHADOW_MAP_HANDLE*>(block);
    record->BackEndObjects = record->BackEndStorage;
    record->Width = -1;
    record->Height = -1;
    record->DepthBias = 0.002f;
    record->BlurStrength = 0;
    record->FadeRange = 0.0007f;
    record->LightRotation.m[3][3] = 1.0f;
    record->LightProjection.m[3][3] = 1.0f;
    Mat4MultiplyOut(&record->LightViewProjection, &record->LightView, &record->LightProjection);
    ApplyLightDirection(record, VEC3{0.0f, -1.0f, 0.0f});
}

int Graphics_TerminateShadowMapRecord(HANDLE_HEADER* block)
{
    SHADOW_MAP_HANDLE* record = reinterpret_cast<SHADOW_MAP_HANDLE*>(block);
    const int handle = block->Handle;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        if (GraphicsDrawState.ShadowMapSlots[slot] == handle) BindShadowMap(slot, -1);
    }
    for (int& texture : ShaderDrawBindings.Textures) {
        if (texture == handle) texture = 0;
    }
    if (record->Drawing == 1) EndShadowMapRendering();
    Graphics_Platform_ReleaseShadowMap(record);
    return 0;
}

int Graphics_SetupShadowMapTexture(int shadowMap, int width, int height, int floatFormat, int bits, int onLoader)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 1);
    if (record == nullptr || width <= 0 || height <= 0) return -1;
    record->FloatFormat = floatFormat;
    record->ChannelBits = bits;
    record->Width = width;
    record->Height = height;
    record->LightView.m[3][3] = 1.0f;
    if (Graphics_Platform_CreateShadowMap(record, onLoader) < 0) return -1;
    return 0;
}

int Graphics_SetupShadowMap(int shadowMap, int width, int height, int onLoader)
{
    return Graphics_SetupShadowMapTexture(shadowMap, width, height, 1, SHADOW_MAP_FORMAT_BITS, onLoader);
}

int Graphics_CreateShadowMapEx(int width, int height, int async, int onLoader)
{
    if (!onLoader) Window_WaitWhileInactive();
    int shadowMap = Handle_Create(HANDLE_TYPE_SHADOWMAP, onLoader, -1);
    if (shadowMap < 0) return -1;
    if (!async || onLoader) {
        int result = Graphics_SetupShadowMap(shadowMap, width, height, onLoader);
        if (onLoader) Handle_FinishPendingAsyncLoad(shadowMap);
        if (result == 0) return shadowMap;
        Handle_Delete(shadowMap);
        return -1;
    }
    int queued = Handle_QueueAsyncRequest(shadowMap, CreateShadowMapAsyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, shadowMap);
        AsyncLoad_PutInt(area, cursor, width);
        AsyncLoad_PutInt(area, cursor, height);
    });
    if (queued == 0) return shadowMap;
    Handle_Delete(shadowMap);
    return -1;
}

int Graphics_DeleteAllShadowMaps()
{
    return Handle_DeleteAll(HANDLE_TYPE_SHADOWMAP, nullptr);
}

void Graphics_FitShadowMapCamera(SHADOW_MAP_HANDLE* record)
{
    const VEC3* points = record->CoverAreaSet == 1 ? record->CoverCorners : record->ViewVolume;
    VEC3 low = {FIT_START, FIT_START, FIT_START};
    VEC3 high = {-FIT_START, -FIT_START, -FIT_START};
    for (int i = 0; i < 8; i++) {
        VEC3 p = Vec3TransformNoTranslation(points[i], record->LightRotation);
        low = VEC3{p.x < low.x ? p.x : low.x, p.y < low.y ? p.y : low.y, p.z < low.z ? p.z : low.z};
        high = VEC3{p.x > high.x ? p.x : high.x, p.y > high.y ? p.y : high.y, p.z > high.z ? p.z : high.z};
    }
    record->LightView.m[3][0] = -(high.x + low.x) / 2.0f;
    record->LightView.m[3][1] = -(high.y + low.y) / 2.0f;
    record->LightView.m[3][2] = -low.z;
    record->LightProjection.m[0][0] = 2.0f / (high.x - low.x);
    record->LightProjection.m[1][1] = 2.0f / (high.y - low.y);
    record->LightProjection.m[2][2] = 1.0f / (high.z - low.z);
    Mat4MultiplyOut(&record->LightViewProjection, &record->LightView, &record->LightProjection);
    Graphics_SetViewMatrix(&record->LightView);
    Graphics_ApplyProjectionMatrix(&record->LightProjection);
}

int Graphics_IsShadowMapHandle(int handle)
{
    return Handle_HasType(handle, HANDLE_TYPE_SHADOWMAP) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Public functions.

int CreateShadowMap(int width, int height)
{
    if (!Graphics_Platform_IsDeviceCreated()) return -1;
    return Graphics_CreateShadowMapEx(width, height, System_GetAsyncLoadFlag(), 0);
}

int DisposeShadowMap(int shadowMap)
{
    return Handle_Delete(shadowMap);
}

int QueryShadowMapViewProjection(int shadowMap, MAT4* out)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    if (out != nullptr) *out = record->LightViewProjection;
    return 0;
}

int SetShadowMapLightDir(int shadowMap, VEC3 direction)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    ApplyLightDirection(record, direction);
    RefitWhileDrawing(record);
    return 0;
}

int SetShadowMapCoverArea(int shadowMap, VEC3 cornerA, VEC3 cornerB)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    VEC3& low = record->CoverMin;
    VEC3& high = record->CoverMax;
    low = VEC3{cornerA.x < cornerB.x ? cornerA.x : cornerB.x, cornerA.y < cornerB.y ? cornerA.y : cornerB.y,
               cornerA.z < cornerB.z ? cornerA.z : cornerB.z};
    high = VEC3{cornerA.x > cornerB.x ? cornerA.x : cornerB.x, cornerA.y > cornerB.y ? cornerA.y : cornerB.y,
                cornerA.z > cornerB.z ? cornerA.z : cornerB.z};
    if (high.x - low.x < COVER_EXTENT_MINIMUM || high.y - low.y < COVER_EXTENT_MINIMUM ||
        high.z - low.z < COVER_EXTENT_MINIMUM) {
        return -1;
    }
    record->CoverAreaSet = 1;
    for (int i = 0; i < 8; i++) {
        record->CoverCorners[i] = VEC3{(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
    }
    RefitWhileDrawing(record);
    return 0;
}

int ClearShadowMapCoverArea(int shadowMap)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    if (record->CoverAreaSet == 1) {
        record->CoverAreaSet = 0;
        RefitWhileDrawing(record);
    }
    return 0;
}

int SetShadowMapDepthBias(int shadowMap, float bias)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    record->DepthBias = bias;
    if (IsBound(shadowMap)) Graphics_UpdateLightsAndShadowParams();
    return 0;
}

int SetShadowMapFadeRange(int shadowMap, float range)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    record->FadeRange = range;
    if (IsBound(shadowMap)) Graphics_UpdateLightsAndShadowParams();
    return 0;
}

int SetShadowMapBlur(int shadowMap, int strength)
{
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    record->BlurStrength = strength;
    return 0;
}

int BeginShadowMapRendering(int shadowMap)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        if (d.ShadowMapSlots[slot] == shadowMap) BindShadowMap(slot, -1);
    }
    if (record->Drawing == 1) return -1;
    if (d.ShadowMapDrawing == 1) EndShadowMapRendering();
    SaveDrawSettings(&record->SavedDrawSettings);
    TakeViewVolume(record);
    EnableMaskScreen(0);
    EnableFog(0);
    d.ShadowMapSetupRequested = 1;
    if (SetDrawTargetScreen(shadowMap) < 0) {
        d.ShadowMapSetupRequested = 0;
        return -1;
    }
    for (int i = 1; i < RENDER_TARGET_SLOTS && i < g.Caps.RenderTargetCount; i++) BindShaderRenderTarget(i, -1, 0, 0);
    Graphics_FitShadowMapCamera(record);
    record->Drawing = 1;
    Graphics_Platform_BeginShadowMapDraw(record);
    // The map starts at the farthest depth; the application's background colour stays as it was.
    const int saved[5] = {g.ClearColorSet, g.ClearRed, g.ClearGreen, g.ClearBlue, g.ClearAlpha};
    SetClearColor(255, 255, 255, 255);
    ClearDrawTarget(nullptr);
    g.ClearColorSet = saved[0];
    g.ClearRed = saved[1];
    g.ClearGreen = saved[2];
    g.ClearBlue = saved[3];
    g.ClearAlpha = saved[4];
    return 0;
}

int EndShadowMapRendering()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.ShadowMapDrawing == 0) return -1;
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(d.ShadowMapDrawingHandle, 0);
    if (record == nullptr) {
        d.ShadowMapDrawing = 0;
        return -1;
    }
    if (record->Drawing == 0) return -1;
    Graphics_FlushBatch();
    const int shadowMap = d.ShadowMapDrawingHandle;
    record->Drawing = 0;
    d.ShadowMapDrawing = 0;
    d.ShadowMapDrawingHandle = 0;
    const SHADOW_MAP_SAVED_SETTINGS& saved = record->SavedDrawSettings;
    for (int i = 0; i < RENDER_TARGET_SLOTS && i < GraphicsState.Caps.RenderTargetCount; i++) {
        BindShaderRenderTarget(i, saved.RenderTargets[i], saved.Surfaces[i], saved.MipLevels[i]);
    }
    EnableMaskScreen(saved.MaskScreen);
    EnableFog(saved.Fog);
    RestoreCameraAndProjection(saved);
    Graphics_Platform_EndShadowMapDraw(record);
    // Softens the shadow edges: an 8-pixel Gaussian of the set strength over the whole map, in place.
    if (record->BlurStrength > 0) ApplyGraphFilter(shadowMap, IMAGE_FILTER_GAUSS, 8, record->BlurStrength);
    return 0;
}

int BindShadowMap(int slot, int shadowMap)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (slot < 0 || slot >= SHADOW_MAP_SLOTS) return -1;
    if (shadowMap < 0) {
        if (d.ShadowMapSlots[slot] != 0) d.ShadowMapSlotCount--;
        d.ShadowMapSlots[slot] = 0;
        Graphics_Platform_SetUseShadowMap(slot, nullptr);
        RefreshSlots();
        return 0;
    }
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(shadowMap, 0);
    if (record == nullptr) return -1;
    if (d.ShadowMapSlots[slot] == 0) d.ShadowMapSlotCount++;
    d.ShadowMapSlots[slot] = shadowMap;
    Graphics_Platform_SetUseShadowMap(slot, record);
    RefreshSlots();
    return 0;
}

int BindShaderTexture(int index, int handle)
{
    if (index < 0 || index >= SHADER_TEXTURE_SLOTS) return -1;
    if (handle == -1) {
        ShaderDrawBindings.Textures[index] = 0;
        return 0;
    }
    if (Graphics_GetTypedHandle(handle, HANDLE_TYPE_GRAPH, 0) == nullptr &&
        Graphics_GetShadowMapRecord(handle, 0) == nullptr) {
        return -1;
    }
    ShaderDrawBindings.Textures[index] = handle;
    return 0;
}

int RenderShadowMapTexture(int shadowMap, int x1, int y1, int x2, int y2)
{
    Graphics_WaitWhileInactive();
    if (Graphics_GetShadowMapRecord(shadowMap, 0) == nullptr) return -1;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    float offset = GraphicsState.Caps.PixelCenterCoordinates ? 0.0f : -0.5f;
    float left = x1 + offset, right = x2 + offset, top = y1 + offset, bottom = y2 + offset;
    auto vertex = [&](float x, float y, float u, float v) {
        VERTEX2D out = {};
        out.X = x;
        out.Y = y;
        out.Z = d.Draw2DDepth;
        out.Rhw = 1.0f;
        out.Color = COLOR_BGRA8{255, 255, 255, 255};
        out.U = u;
        out.V = v;
        return out;
    };
    VERTEX2D vertices[6] = {vertex(left, top, 0, 0),     vertex(right, top, 1, 0), vertex(left, bottom, 0, 1),
                            vertex(right, bottom, 1, 1), vertex(left, bottom, 0, 1), vertex(right, top, 1, 0)};
    bool hardware = Graphics_HardwarePathUsable();
    if (hardware && !d.Projection2DApplied) Graphics_BeginDraw2D();
    auto area = [&] {
        RECT r = {x1, y1, x2, y2};
        Graphics_ClampToDrawArea(&r);
        return r;
    };
    return Graphics_DrawInBracket(Graphics_NeedsBlendEmulation(hardware), area, [&] {
        if (!hardware) return 0;
        return Graphics_Platform_DrawVertexArray2D(vertices, 6, PRIMITIVE_TRIANGLE_LIST,
                                                   Graphics_ShadowMapAsGraphArgument(shadowMap), 0, 0, 0, 0, 0, 0, 1);
    });
}

void Graphics_ShadowSlotParams(int slot, float* out)
{
    const LIGHTING_STATE& lights = LightingState;
    const int shadowed = 3;
    int enabled = lights.EnabledCount < shadowed ? lights.EnabledCount : shadowed;
    for (int k = 0; k < shadowed; k++) out[2 + k] = 1.0f;
    const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(GraphicsDrawState.ShadowMapSlots[slot], 1);
    if (shadowMap == nullptr) {
        out[0] = 1.0f;
        out[1] = 0.0f;
        return;
    }
    out[0] = shadowMap->DepthBias;
    out[1] = shadowMap->FadeRange;
    for (int k = 0; k < enabled; k++) {
        const LIGHT_HANDLE* light = lights.LightTable[lights.EnabledList[k]];
        if (light != nullptr && light->ShadowSlotOff[slot]) out[2 + k] = 0.0f;
    }
}

void Graphics_ShadowSlotMatrix(int slot, float* out)
{
    const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(GraphicsDrawState.ShadowMapSlots[slot], 1);
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            // An empty slot gives w = -1 for every point: the shaders take it as lit.
            float empty = column == 3 ? -1.0f : 0.0f;
            out[row * 4 + column] = shadowMap != nullptr ? shadowMap->LightViewProjection.m[column][row] : empty;
        }
    }
}

} // namespace Harvo

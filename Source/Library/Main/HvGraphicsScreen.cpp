// Graphics screen: the present with its per-frame statistics (present times and
// draw calls), the present settings (vertical sync, source rectangle, user
// screen buffer), and the draw screen: selection, shader render targets and the
// depth-buffer graph. Works on GRAPHICS_SYSTEM_STATE and GRAPHICS_DRAW_STATE.
// Calls: HvClock, HvGraphicsCamera, HvGraphicsGraph, HvGraphicsShadowMap,
// HvGraphicsSoft, HvGraphicsState, HvMask, HvMemImg, HvModelRender,
// HvScreenLog, HvSystem, Windows/HvGraphicsPresentWin, Windows/HvGraphicsWin;
// reads the records of HvGraphics, HvGraphicsTransform, HvHandle.
#include "HvGraphics.h"
#include "HvASyncLoad.h"
#include "HvClock.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvMask.h"
#include "HvModel.h"
#include "HvScreenLog.h"
#include "HvSystem.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"

#include <cstring>

namespace Harvo {

namespace {

// The pixel layouts an application's screen buffer may have: 0 to 4.
const int USER_SCREEN_BUFFER_FORMATS = 5;

bool IsScreenValue(int target)
{
    return target == DRAW_SCREEN_BACK || target == DRAW_SCREEN_OTHER || target == DRAW_SCREEN_FRONT ||
           target == DRAW_SCREEN_OTHER2;
}

// A value with the graph type bits, an index below the graph maximum and a block in its slot.
bool NamesGraphSlot(int target)
{
    if (!Handle_HasType(target, HANDLE_TYPE_GRAPH)) return false;
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    int index = target & HANDLE_INDEX_BITS;
    return type.Registered && index < type.MaxCount && type.Slots[index] != nullptr;
}

int GraphRenderTargetFlag(const GRAPH_HANDLE* graph)
{
    return graph->SharedImage != nullptr && graph->SharedImage->Format.RenderTarget ? 1 : 0;
}

// Checks a new draw screen before anything changes; *graph is its graph record
// when it is one. A shadow map is taken only while its drawing is being set up,
// and the software renderer draws into no graph with alpha.
bool AcceptDrawTarget(int target, GRAPH_HANDLE** graph)
{
    *graph = nullptr;
    // While a shadow-map drawing is being set up, only a shadow map is taken.
    if (GraphicsDrawState.ShadowMapSetupRequested || Graphics_IsShadowMapHandle(target)) {
        return GraphicsDrawState.ShadowMapSetupRequested && Graphics_IsShadowMapHandle(target) &&
               Graphics_GetShadowMapRecord(target, 0) != nullptr;
    }
    if (NamesGraphSlot(target)) {
        *graph = Graphics_GetGraphRecord(target, 0);
        if (*graph == nullptr || !GraphRenderTargetFlag(*graph)) return false;
    }
    if (!IsScreenValue(target) && *graph == nullptr) return false;
    const MEMIMG_SHARED* soft = *graph != nullptr ? (*graph)->SoftwareImage.Base : nullptr;
    return Graphics_HardwarePathUsable() || soft == nullptr || !soft->UseAlpha;
}

// Sets the draw area while the area the application asked for stays as it was.
void SetDrawAreaKeepingRequest(int left, int top, int right, int bottom)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int requested[4];
    std::memcpy(requested, d.RequestedDrawArea, sizeof(requested));
    SetDrawClipRect(left, top, right, bottom);
    std::memcpy(d.RequestedDrawArea, requested, sizeof(requested));
}

// Draws the on-screen log over the whole screen, unblended at full brightness, and puts the
// application's draw area (as clipped), blend mode and bright colour back afterwards.
void DrawScreenLogOverFrame()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int area[4];
    std::memcpy(area, d.DrawArea, sizeof(area));
    int blendMode = d.BlendMode, blendParam = d.BlendParam;
    uint32_t bright = d.Bright;
    SetDrawClipRect(0, 0, g.ScreenWidth, g.ScreenHeight);
    SetBlendState(DRAW_BLEND_NONE, 0);
    SetDrawBrightColor(255, 255, 255);
    g.DrawingScreenLog = 1;
    ScreenLog_Draw();
    g.DrawingScreenLog = 0;
    SetDrawClipRect(area[0], area[1], area[2], area[3]);
    SetBlendState(blendMode, blendParam);
    SetDrawBrightColor((bright >> 16) & 0xFF, (bright >> 8) & 0xFF, bright & 0xFF);
}

} // namespace

// ---- Present.

void Graphics_RecordPresentTime()
{
    GraphicsState.PresentTime[1] = GraphicsState.PresentTime[0];
    GraphicsState.PresentTime[0] = System_GetPerformanceCounter();
}

// 0, or -1 before start-up, after a quit request or when the platform present failed.
int Graphics_Present()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    g.PresentRunning = 1;
    if (g.DrawingScreenLog) {
        g.PresentRunning = 0;
        return 0;
    }
    if (!SystemFlags.Started || System_IsQuitRequested()) {
        g.PresentRunning = 0;
        return -1;
    }
    // Model instances waiting in the instanced batch belong to the frame (and to a masked draw still open).
    MV1_FlushInstancedDraw();
    Mask_ClosePendingDraw();
    if (ScreenLog_IsShown()) DrawScreenLogOverFrame();
    int result = Graphics_Platform_Present();
    Graphics_RecordPresentTime();
    g.LastFrameDrawCalls = g.DrawCallCount;
    g.DrawCallCount = 0;
    g.PresentRunning = 0;
    return result;
}

int Graphics_RepaintScreen(int flag)
{
    if (GraphicsState.HardwareFlag) Graphics_Platform_SetupSubBackBuffer(flag);
    return Graphics_Present();
}

int PresentScreen()
{
    return Graphics_Present();
}

int RepaintScreen()
{
    Graphics_RepaintScreen(0);
    return 0;
}

int EnablePresentVSync(int flag)
{
    if (SystemFlags.Started) return -1;
    GraphicsState.VSyncOff = flag == 0 ? 1 : 0;
    Graphics_Platform_SetPresentVSync(flag);
    return 0;
}

int IsPresentVSyncEnabled()
{
    return GraphicsState.VSyncOff ? 0 : 1;
}

int WaitForVerticalBlanks(int count)
{
    return Graphics_Platform_WaitVerticalBlank(count);
}

// Two presents with the same time stamp give 0 rather than a division by zero.
float GetFrameRate()
{
    uint64_t last = GraphicsState.PresentTime[0], before = GraphicsState.PresentTime[1];
    if (last <= before) return 0.0f;
    return static_cast<float>(static_cast<double>(System_GetPerformanceFrequency()) /
                              static_cast<double>(last - before));
}

int GetDrawCallCountLastFrame()
{
    return GraphicsState.LastFrameDrawCalls;
}

// After start-up only a buffer of the same format replaces the one set; the
// screen image the library draws into follows it. A null buffer is refused
// then: the screen image has no pixels of its own to fall back to. A format
// outside the five layouts is refused too: the presents would read the buffer
// with a pixel size it does not have, past its end.
int SetUserScreenBuffer(void* buffer, int format)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (format < 0 || format >= USER_SCREEN_BUFFER_FORMATS) return -1;
    if (SystemFlags.Started) {
        if (g.UserScreenBuffer == nullptr || buffer == nullptr || format != g.UserScreenBufferFormat) return -1;
        g.UserScreenBuffer = buffer;
        if (g.DrawToUserScreenBuffer && MemImg_IsValid(&g.ScreenImage)) {
            g.ScreenImage.Pixels = static_cast<uint8_t*>(buffer);
        }
        return 0;
    }
    g.UserScreenBuffer = buffer;
    g.UserScreenBufferFormat = format;
    g.DrawToUserScreenBuffer = format == 0 || format == 4 ? 1 : 0;
    return 0;
}

int SetPresentSourceRect(int left, int top, int right, int bottom)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (SystemFlags.Started) return -1;
    if (left >= right || top >= bottom) {
        g.PresentSourceRectEnabled = 0;
        return -1;
    }
    g.PresentSourceRect = RECT{left, top, right, bottom};
    g.PresentSourceRectEnabled = 1;
    return 0;
}

// ---- Draw screen.

int Graphics_QueryDrawScreenSize(int screen, int mipLevel, int* width, int* height)
{
    if (screen == DRAW_SCREEN_BACK || screen == DRAW_SCREEN_FRONT) {
        *width = GraphicsState.ScreenWidth;
        *height = GraphicsState.ScreenHeight;
        return 0;
    }
    if (screen == DRAW_SCREEN_SIZED) {
        *width = GraphicsDrawState.DrawTargetWidth;
        *height = GraphicsDrawState.DrawTargetHeight;
        return 0;
    }
    if (Graphics_IsShadowMapHandle(screen)) {
        const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(screen, 0);
        if (shadowMap == nullptr) return -1;
        *width = shadowMap->Width;
        *height = shadowMap->Height;
        return 0;
    }
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(screen, 0);
    if (graph == nullptr) return -1;
    Graphics_GetMipLevelSize(graph->Width, graph->Height, mipLevel, width, height);
    return 0;
}

int Graphics_SetupDrawTargetDepthBuffer()
{
    return Graphics_Platform_SetupDrawTargetDepthBuffer();
}

int Graphics_UpdateDrawTargetState()
{
    return Graphics_Platform_RefreshDrawTargetAlphaFlag();
}

int Graphics_ResetDrawAreaAndCamera(int)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int width = 0, height = 0;
    if (Graphics_QueryDrawScreenSize(d.RenderTargets[0], 0, &width, &height) < 0) width = height = 0;
    if (TransformState.ResetOnDrawTargetChangeOff == 0) {
        SetDrawClipRect(0, 0, width, height);
        Graphics_ResetCameraForDrawScreen();
    } else if (d.ShadowMapSetupRequested) {
        // A shadow map is always drawn whole; the application's area waits for the next screen.
        SetDrawAreaKeepingRequest(0, 0, width, height);
    } else {
        const int* requested = d.RequestedDrawArea;
        SetDrawClipRect(requested[0], requested[1], requested[2], requested[3]);
    }
    return 0;
}

int SetDrawTargetScreen(int target)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (!GraphicsState.Initialized) return -1;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graph = nullptr;
    if (!AcceptDrawTarget(target, &graph)) return -1;
    SHADOW_MAP_HANDLE* shadowMap = d.ShadowMapSetupRequested ? Graphics_GetShadowMapRecord(target, 0) : nullptr;
    // The screen being left is the one drawn into until now, a running shadow map included.
    GRAPH_HANDLE* previous = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    SHADOW_MAP_HANDLE* previousShadowMap = previous == nullptr ? Graphics_GetShadowMapRecord(d.RenderTargets[0], 0)
                                                               : nullptr;
    // What was drawn on the front screen shows before it is left.
    if (d.RenderTargets[0] == DRAW_SCREEN_FRONT) Graphics_RepaintScreen(1);
    if (d.ShadowMapDrawing) EndShadowMapRendering();
    int maskWasOn = Mask_IsScreenEnabled();
    EnableMaskScreen(0);

    int width, height;
    const bool sized = Graphics_QueryDrawScreenSize(target, 0, &width, &height) == 0;
    // The mask screen grows to cover the new target, keeping its contents.
    if (sized && MaskState.Created && !d.ShadowMapSetupRequested) Mask_SetupScreen(1, width, height);
    int oldSurface = d.RenderTargetSurfaces[0], oldMip = d.RenderTargetMipLevels[0];
    d.RenderTargets[0] = target;
    d.RenderTargetSurfaces[0] = 0;
    d.RenderTargetMipLevels[0] = 0;
    if (sized) {
        d.DrawTargetWidth = width;
        d.DrawTargetHeight = height;
    }
    Graphics_UpdateDrawTargetState();
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetRenderTarget(target, oldSurface, oldMip, graph, previous, shadowMap, previousShadowMap);
    } else {
        Graphics_SelectSoftDrawTarget();
    }
    Graphics_ResetDrawAreaAndCamera(target);
    EnableMaskScreen(maskWasOn);
    if (shadowMap != nullptr) {
        d.ShadowMapSetupRequested = 0;
        d.ShadowMapDrawing = 1;
        d.ShadowMapDrawingHandle = target;
    }
    Graphics_Platform_SetupFrontScreenTimer(target);
    return 0;
}

int GetDrawTargetScreen()
{
    return GraphicsDrawState.RenderTargets[0];
}

int GetActiveDrawTarget()
{
    return GetDrawTargetScreen();
}

// An invalid graph leaves the slot without a render target; -1 on the software path.
int BindShaderRenderTarget(int index, int graph, int surface, int mipLevel)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (index < 0 || index >= GraphicsState.Caps.RenderTargetCount) return -1;
    if (index == 0 && surface == 0 && mipLevel == 0) return SetDrawTargetScreen(graph);
    if (!Graphics_HardwarePathUsable()) return -1;
    d.RenderTargets[index] = graph;
    d.RenderTargetSurfaces[index] = surface;
    d.RenderTargetMipLevels[index] = mipLevel;
    int width, height;
    if (index == 0 && QueryGraphSize(graph, &width, &height) == 0) {
        Graphics_GetMipLevelSize(width, height, mipLevel, &d.DrawTargetWidth, &d.DrawTargetHeight);
    }
    Graphics_UpdateDrawTargetState();
    if (Graphics_Platform_SetShaderRenderTarget(index, graph, surface, mipLevel) < 0) return -1;
    if (index == 0) Graphics_ResetDrawAreaAndCamera(graph);
    return 0;
}

int SetDrawTargetDepthBuffer(int graph)
{
    if (!GraphicsState.Initialized) return -1;
    Graphics_WaitWhileInactive();
    if (Graphics_Platform_CheckZBufferGraph(graph, Graphics_GetGraphRecord(graph, 0)) < 0) return -1;
    GraphicsDrawState.DepthBufferGraph = graph;
    Graphics_SetupDrawTargetDepthBuffer();
    return 0;
}

} // namespace Harvo

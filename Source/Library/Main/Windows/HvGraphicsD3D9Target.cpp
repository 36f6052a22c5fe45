// Direct3D 9 draw targets: render target 0 and the depth buffer that goes
// with the draw target, the shader render targets of the other slots, the
// resolve of a multisampled render-target graph into its texture, the copies
// of screen rectangles and depth images into graphs, and the draw target's
// alpha flag. Keeps which graph each slot was bound to (for its resolve when
// the slot changes).
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Draw,
// HvGraphicsD3D9ShadowMap, HvGraphicsD3D9StateCache, HvGraphicsD3D9Texture,
// HvMaskD3D9, ../HvGraphicsGraph, ../HvGraphicsGraphCopy, ../HvGraphicsPixel,
// ../HvGraphicsShadowMap, ../HvModelRender; reads the records of
// ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"
#include "../HvLog.h"
#include "../HvModel.h"
#include "HvMaskD3D9.h"

namespace Harvo {

namespace {

// The graph (handle) and face each render-target slot was last bound to; 0 when none.
struct BOUND_TARGETS {
    int Graphs[D3D9_TARGET_COUNT];
    int Faces[D3D9_TARGET_COUNT];
};

BOUND_TARGETS BoundTargets;

// Before the device copies or reads pixels: pending drawing goes out and the scene is closed.
void EndDrawing()
{
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
}

// A texture that is bound as a render target cannot be read while drawing into it.
void UnbindDrawTexture()
{
    D3D9State.Draw.Texture = nullptr;
    D3D9State.Draw.TextureDirty = 1;
    Graphics_D3D9_StateCache_SetTexture(0, nullptr);
}

IDirect3DSurface9* ScreenSurface()
{
    return D3D9Backend.SubBackBuffer != nullptr ? D3D9Backend.SubBackBuffer : D3D9Backend.BackBuffer;
}

void NoteSlot(int slot, int graph, int face)
{
    BoundTargets.Graphs[slot] = graph;
    BoundTargets.Faces[slot] = face;
}

// The graph the slot was bound to is resolved before the slot takes another surface.
void ResolveSlot(int slot)
{
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(BoundTargets.Graphs[slot], 0);
    if (graph != nullptr) Graphics_D3D9_ResolveMultiSample(graph, BoundTargets.Faces[slot]);
    NoteSlot(slot, 0, 0);
}

// The surface drawing into a render-target graph goes to: its multisampled one, else the face and level.
// The caller releases it.
IDirect3DSurface9* GraphTargetSurface(const GRAPH_HANDLE* graph, int face, int level)
{
    const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    if (image == nullptr || !image->Format.RenderTarget) return nullptr;
    if (face < 0 || face >= Graphics_D3D9_ImageFaceCount(image) || level < 0 ||
        level >= Graphics_D3D9_ImageLevelCount(image)) {
        return nullptr;
    }
    GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(graph);
    if (t == nullptr) return nullptr;
    if (t->MultiSample != nullptr) {
        t->MultiSample->AddRef();
        return t->MultiSample;
    }
    return Graphics_D3D9_TileSurface(t, face, level);
}

IDirect3DSurface9* DepthOf(const GRAPH_HANDLE* graph)
{
    GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(graph);
    return t != nullptr ? t->Depth : nullptr;
}

bool SurfaceSize(IDirect3DSurface9* surface, UINT* width, UINT* height)
{
    D3DSURFACE_DESC desc = {};
    if (surface == nullptr || Direct3DSurface9_GetDesc(surface, &desc) != S_OK) return false;
    *width = desc.Width;
    *height = desc.Height;
    return true;
}

// A depth surface serves a target no larger than itself.
bool Covers(IDirect3DSurface9* depth, UINT width, UINT height)
{
    UINT w = 0, h = 0;
    return SurfaceSize(depth, &w, &h) && w >= width && h >= height;
}

// The depth graph's depth surface when the graph is at least the given size, else none. Its surface has
// its texture's size, so it then covers a target's texture too.
IDirect3DSurface9* DepthGraphCovering(int width, int height)
{
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.DepthBufferGraph, 0);
    IDirect3DSurface9* depth = DepthOf(graph);
    return depth != nullptr && graph->Width >= width && graph->Height >= height ? depth : nullptr;
}

// The depth buffer of the draw target: a shadow map's own; the main one under the mask screen; for a
// graph the depth graph's when it is at least the graph's size, else the graph's own, else the main one
// when it covers the graph, else none; for the screen the depth graph's when it is at least the draw
// target's size, else the main one.
IDirect3DSurface9* ChooseDepth()
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    IDirect3DSurface9* main = D3D9Backend.ZBuffer;
    if (Graphics_IsShadowMapHandle(d.RenderTargets[0])) {
        SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(d.RenderTargets[0], 0);
        return shadowMap != nullptr ? Graphics_D3D9_ShadowMapDepth(shadowMap) : main;
    }
    if (Mask_D3D9_ActiveSurface() != nullptr) return main;
    const GRAPH_HANDLE* target = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(target);
    if (t == nullptr) {
        IDirect3DSurface9* chosen = DepthGraphCovering(d.DrawTargetWidth, d.DrawTargetHeight);
        return chosen != nullptr ? chosen : main;
    }
    IDirect3DSurface9* chosen = DepthGraphCovering(target->Width, target->Height);
    if (chosen != nullptr) return chosen;
    if (t->Depth != nullptr) return t->Depth;
    return Covers(main, static_cast<UINT>(target->Width), static_cast<UINT>(target->Height)) ? main : nullptr;
}

int Graphics_D3D9_SetupDrawTargetDepthBuffer()
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    Direct3DDevice9_SetDepthStencilSurface(ChooseDepth());
    return 0;
}

// Render target 0: the mask screen while masking, a shadow map, a render-target graph's face (its
// multisampled surface when it has one), else the screen; then the depth buffer that goes with it.
int SetRenderTargetBody(int, int oldFace, int, GRAPH_HANDLE* target, GRAPH_HANDLE* previous,
                        SHADOW_MAP_HANDLE* shadow, SHADOW_MAP_HANDLE*)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    EndDrawing();
    UnbindDrawTexture();
    if (previous != nullptr) Graphics_D3D9_ResolveMultiSample(previous, oldFace);
    NoteSlot(0, 0, 0);
    IDirect3DSurface9* chosen = nullptr;
    bool own = false;
    if (Mask_D3D9_ActiveSurface() != nullptr) {
        chosen = Mask_D3D9_ActiveSurface();
    } else if (shadow != nullptr) {
        chosen = Graphics_D3D9_ShadowMapSurface(shadow);
    } else if (target != nullptr) {
        chosen = GraphTargetSurface(target, d.RenderTargetSurfaces[0], d.RenderTargetMipLevels[0]);
        own = true;
        if (chosen == nullptr) return -1;
    } else {
        chosen = ScreenSurface();
    }
    if (chosen == nullptr) return -1;
    int result = Graphics_D3D9_StateCache_SetRenderTarget(0, chosen);
    // The cache keeps the pointer; the texture holds the surface for as long as the graph lives.
    if (own) Direct3D9Object_Release(chosen);
    if (target != nullptr) NoteSlot(0, target->Header.Handle, d.RenderTargetSurfaces[0]);
    Direct3DDevice9_SetDepthStencilSurface(ChooseDepth());
    D3D9State.Draw.BlendDirty = 1;
    return result;
}

// A slot takes a render-target graph's face, or nothing for a handle that is no graph; slot 0 also
// takes the depth buffer that goes with it.
int SetShaderRenderTargetBody(int slot, int graph, int face, int level)
{
    if (!Direct3DDevice9_IsCreated() || !D3D9Backend.UseProgrammableShaders) return -1;
    if (slot < 0 || slot >= D3D9_TARGET_COUNT) return -1;
    EndDrawing();
    UnbindDrawTexture();
    ResolveSlot(slot);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr) {
        GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        d.RenderTargets[slot] = 0;
        d.RenderTargetSurfaces[slot] = 0;
        d.RenderTargetMipLevels[slot] = 0;
        if (slot != 0) return Graphics_D3D9_StateCache_SetRenderTarget(slot, nullptr);
        int result = Graphics_D3D9_BindScreenTarget();
        // The screen draws with the depth graph that covers it, as after any change of target.
        Direct3DDevice9_SetDepthStencilSurface(ChooseDepth());
        return result;
    }
    IDirect3DSurface9* surface = GraphTargetSurface(record, face, level);
    if (surface == nullptr) return -1;
    int result = Graphics_D3D9_StateCache_SetRenderTarget(slot, surface);
    Direct3D9Object_Release(surface);
    NoteSlot(slot, graph, face);
    if (slot == 0) Direct3DDevice9_SetDepthStencilSurface(ChooseDepth());
    D3D9State.Draw.BlendDirty = 1;
    return result;
}

// A depth graph must be a render target with a depth surface of its own.
int CheckZBufferGraphBody(int, GRAPH_HANDLE* record)
{
    if (record == nullptr) return 0;
    if (record->SharedImage == nullptr || !record->SharedImage->Format.RenderTarget) return -1;
    return DepthOf(record) != nullptr ? 0 : -1;
}

// The depth surface of one render-target graph stretched onto another's of the same size.
int CopyGraphZBufferBody(GRAPH_HANDLE* destination, GRAPH_HANDLE* source)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    GRAPH_TEXTURE_D3D9* to = Graphics_D3D9_FirstTileObjects(destination);
    GRAPH_TEXTURE_D3D9* from = Graphics_D3D9_FirstTileObjects(source);
    if (to == nullptr || from == nullptr || !destination->SharedImage->Format.RenderTarget ||
        !source->SharedImage->Format.RenderTarget) {
        return -1;
    }
    if (to->MultiSample != nullptr || from->MultiSample != nullptr || to->Depth == nullptr || from->Depth == nullptr) {
        return -1;
    }
    const GRAPH_TEXTURE_TILE& a = destination->SharedImage->Tiles[0];
    const GRAPH_TEXTURE_TILE& b = source->SharedImage->Tiles[0];
    if (a.TextureWidth != b.TextureWidth || a.TextureHeight != b.TextureHeight) return -1;
    EndDrawing();
    if (Direct3DDevice9_StretchRect(from->Depth, nullptr, to->Depth, nullptr, D3DTEXF_NONE) != S_OK) {
        Log_AddTextW(L"Zバッファーイメージの転送に失敗しました\n");
        return -1;
    }
    return 0;
}

RECT MoveRect(RECT rect, const GRAPH_HANDLE* graph)
{
    if (graph == nullptr || graph->DrawInfoCount < 1) return rect;
    const int dx = graph->DrawInfo[0].SrcX, dy = graph->DrawInfo[0].SrcY;
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A rectangle of the screen or of a graph into a graph: on the device into a render target, else
// through a lock of the source and an image transfer.
int Graphics_D3D9_CopyScreenRectToGraph(GRAPH_HANDLE* destination, GRAPH_HANDLE* source, int screen, int face,
                                        int level, int, int, int x1, int y1, int x2, int y2, int destX, int destY)
{
    if (!Direct3DDevice9_IsCreated() || destination == nullptr || destination->SharedImage == nullptr) return -1;
    EndDrawing();
    if (!destination->SharedImage->Format.RenderTarget) {
        const RECT rect = {x1, y1, x2, y2};
        BASEIMAGE view = {};
        if (Graphics_LockScreenPixels(&rect, &view, screen, face, level, 1, 0) < 0) return -1;
        const RECT whole = {0, 0, view.Width, view.Height};
        int result = Graphics_CopyBaseImageToGraph(&whole, destX, destY, destination->Header.Handle, &view, nullptr, 0,
                                                   0, 0, 0);
        Graphics_UnlockScreenPixels();
        return result < 0 ? -1 : 0;
    }
    IDirect3DSurface9* from = nullptr;
    if (source == nullptr) {
        from = ScreenSurface();
        if (from != nullptr) from->AddRef();
    } else if (GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(source)) {
        from = t->MultiSample != nullptr ? (t->MultiSample->AddRef(), t->MultiSample) : Graphics_D3D9_TileSurface(t, face, 0);
    }
    GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(destination);
    IDirect3DSurface9* to = t != nullptr ? Graphics_D3D9_TileSurface(t, 0, 0) : nullptr;
    if (from != nullptr && to != nullptr) {
        const RECT fromRect = MoveRect(RECT{x1, y1, x2, y2}, source);
        const RECT toRect = MoveRect(RECT{destX, destY, destX + x2 - x1, destY + y2 - y1}, destination);
        Direct3DDevice9_StretchRect(from, &fromRect, to, &toRect, D3DTEXF_NONE);
        // Drawing into the destination goes on in its multisampled surface: it gets the copy too.
        if (t->MultiSample != nullptr) Direct3DDevice9_StretchRect(to, &toRect, t->MultiSample, &toRect, D3DTEXF_NONE);
    }
    if (from != nullptr) Direct3D9Object_Release(from);
    if (to != nullptr) Direct3D9Object_Release(to);
    return 0;
}

// The alpha flag belongs to one graph drawn alone: no other slot may hold a graph.
int RefreshDrawTargetAlphaFlagBody()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int others = 0;
    for (int i = 1; i < RENDER_TARGET_SLOTS; i++) {
        others |= Graphics_GetGraphRecord(d.RenderTargets[i], 0) != nullptr;
    }
    const GRAPH_HANDLE* target = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    int flag = !others && target != nullptr && target->SharedImage != nullptr &&
               target->SharedImage->Format.AlphaChannel && target->SharedImage->Format.Hardware;
    if (flag == d.DrawTargetHasAlpha) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    d.DrawTargetHasAlpha = flag;
    D3D9State.Draw.BlendDirty = 1;
    return 0;
}

} // namespace

int Graphics_D3D9_BindScreenTarget()
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    NoteSlot(0, 0, 0);
    IDirect3DSurface9* screen = ScreenSurface();
    if (screen == nullptr) return -1;
    int result = Graphics_D3D9_StateCache_SetRenderTarget(0, screen);
    Direct3DDevice9_SetDepthStencilSurface(D3D9Backend.ZBuffer);
    D3D9State.Draw.BlendDirty = 1;
    return result;
}

int Graphics_D3D9_BindTargetTable(int shaderTargets)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (!shaderTargets) {
        GRAPH_HANDLE* graph = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
        SHADOW_MAP_HANDLE* shadow = Graphics_IsShadowMapHandle(d.RenderTargets[0])
                                        ? Graphics_GetShadowMapRecord(d.RenderTargets[0], 0)
                                        : nullptr;
        return SetRenderTargetBody(d.RenderTargets[0], 0, d.RenderTargetSurfaces[0], graph, nullptr, shadow, nullptr);
    }
    for (int i = 1; i < RENDER_TARGET_SLOTS && i < D3D9_TARGET_COUNT; i++) {
        if (Graphics_GetGraphRecord(d.RenderTargets[i], 0) == nullptr) continue;
        SetShaderRenderTargetBody(i, d.RenderTargets[i], d.RenderTargetSurfaces[i], d.RenderTargetMipLevels[i]);
    }
    return 0;
}

IDirect3DSurface9* Graphics_D3D9_RealTargetSurface()
{
    if (!Direct3DDevice9_IsCreated()) return nullptr;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    IDirect3DSurface9* surface = nullptr;
    if (Graphics_IsShadowMapHandle(d.RenderTargets[0])) {
        SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(d.RenderTargets[0], 0);
        surface = shadowMap != nullptr ? Graphics_D3D9_ShadowMapSurface(shadowMap) : nullptr;
    } else if (const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(d.RenderTargets[0], 0)) {
        return GraphTargetSurface(graph, d.RenderTargetSurfaces[0], d.RenderTargetMipLevels[0]);
    } else {
        surface = ScreenSurface();
    }
    if (surface != nullptr) surface->AddRef();
    return surface;
}

void Graphics_D3D9_ResolveMultiSample(const GRAPH_HANDLE* graph, int face)
{
    GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(graph);
    if (t == nullptr || t->MultiSample == nullptr) return;
    IDirect3DSurface9* surface = Graphics_D3D9_TileSurface(t, face, 0);
    if (surface == nullptr) return;
    EndDrawing();
    Direct3DDevice9_StretchRect(t->MultiSample, nullptr, surface, nullptr, D3DTEXF_NONE);
    Direct3D9Object_Release(surface);
}

void Graphics_D3D9_ForgetTargetSurface(IDirect3DSurface9* surface)
{
    if (surface == nullptr || !Direct3DDevice9_IsCreated()) return;
    for (int i = D3D9_TARGET_COUNT - 1; i >= 0; i--) {
        if (D3D9State.Targets[i] != surface) continue;
        if (i == 0) {
            Graphics_D3D9_BindScreenTarget();
        } else {
            Graphics_D3D9_StateCache_SetRenderTarget(i, nullptr);
        }
    }
    IDirect3DSurface9* depth = nullptr;
    if (Direct3DDevice9_GetDepthStencilSurface(&depth) != S_OK) return;
    if (depth == surface) Direct3DDevice9_SetDepthStencilSurface(D3D9Backend.ZBuffer);
    if (depth != nullptr) Direct3D9Object_Release(depth);
}

void Graphics_D3D9_FillTargetBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->SetRenderTarget = SetRenderTargetBody;
    b->SetShaderRenderTarget = SetShaderRenderTargetBody;
    b->SetupDrawTargetDepthBuffer = Graphics_D3D9_SetupDrawTargetDepthBuffer;
    b->CheckZBufferGraph = CheckZBufferGraphBody;
    b->CopyGraphZBuffer = CopyGraphZBufferBody;
    b->CopyScreenRectToGraph = Graphics_D3D9_CopyScreenRectToGraph;
    b->RefreshDrawTargetAlphaFlag = RefreshDrawTargetAlphaFlagBody;
}

} // namespace Harvo

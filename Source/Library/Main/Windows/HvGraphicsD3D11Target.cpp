// Direct3D 11 render targets: the graphics core's draw screen and shader
// render-target slots turned into bound render-target and depth-stencil
// views, and the resolve of a multisampled graph when drawing into it ends.
// Binding goes through the state cache; the module keeps only which graph each
// slot was bound to, for the resolve when it moves away. Reads the graph
// records, the virtual screen, the main back buffer and the screen's depth buffer.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Batch,
// HvGraphicsD3D11ShadowMap, HvGraphicsD3D11StateCache, HvGraphicsD3D11StateShaders,
// HvGraphicsD3D11Texture, ../HvGraphicsGraph,
// ../HvGraphicsScreen, ../HvGraphicsShadowMap, ../HvGraphicsState, ../HvMask;
// reads the records of HvGraphicsD3D11, HvGraphicsD3D11Present, HvMaskD3D11, ../HvGraphics.
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphics.h"
#include "../HvMask.h"
#include "HvMaskD3D11.h"
#include "Public/HarvoMask.h"
#include "Public/HarvoShader.h"

namespace Harvo {

namespace {

// The graph handle and face bound at each render-target slot (0 for none); the
// core has already overwritten its own slot record when it asks for a new binding.
struct D3D11_BOUND_TARGETS {
    int Graphs[D3D11_TARGET_SLOTS];
    int Faces[D3D11_TARGET_SLOTS];
};

D3D11_BOUND_TARGETS D3D11BoundTargets;

const GRAPH_TEXTURE_TILE* FirstTile(const GRAPH_HANDLE* graph)
{
    if (graph == nullptr || graph->SharedImage == nullptr || graph->SharedImage->TileCount <= 0) return nullptr;
    return &graph->SharedImage->Tiles[0];
}

int LevelCount(const GRAPH_SHARED_IMAGE* image)
{
    return image->MipLevels > 0 ? image->MipLevels : 1;
}

// The render-target view of (face, level) of the graph's first tile; null when there is none.
ID3D11RenderTargetView* TargetView(const GRAPH_HANDLE* graph, int face, int level)
{
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(FirstTile(graph));
    if (t == nullptr || t->TargetViews == nullptr) return nullptr;
    const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    int faces = image->Format.CubeMap ? 6 : 1;
    int levels = LevelCount(image);
    if (face < 0 || face >= faces || level < 0 || level >= levels) return nullptr;
    return t->TargetViews[face * levels + level];
}

// Brings what was drawn into a multisampled graph into the texture drawing samples.
void ResolveGraph(const GRAPH_HANDLE* graph, int subresource)
{
    const GRAPH_TEXTURE_TILE* tile = FirstTile(graph);
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile);
    if (t == nullptr || t->MultiSampleTexture == nullptr) return;
    Graphics_D3D11_ResolveMultiSample(tile, subresource, Graphics_D3D11_ImageDxgiFormat(graph->SharedImage));
}

void BindDepthOf(const GRAPH_HANDLE* graph, int level)
{
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(FirstTile(graph));
    if (t == nullptr || t->DepthTexture == nullptr || t->DepthViews == nullptr ||
        level >= LevelCount(graph->SharedImage)) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        return;
    }
    Graphics_D3D11_StateCache_SetDepthTarget(t->DepthTexture, t->DepthViews[level]);
}

// The screen's depth buffer goes with render target 0 only when their sizes agree (a mask screen larger
// than the screen, say, is drawn without one): a depth buffer of another size would unbind every target.
void BindScreenDepth()
{
    const D3D11_STATE_CACHE& s = D3D11State;
    const D3D11_TEXTURE2D_DESC& target = s.TargetDescs[0];
    const int fits = s.TargetTextures[0] == nullptr || (static_cast<int>(target.Width) == D3D11Screen.DepthWidth &&
                                                        static_cast<int>(target.Height) == D3D11Screen.DepthHeight);
    if (!fits) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        return;
    }
    Graphics_D3D11_StateCache_SetDepthTarget(D3D11Screen.DepthTexture, D3D11Screen.DepthView);
}

int TextureWidth(const GRAPH_HANDLE* graph)
{
    return FirstTile(graph)->TextureWidth;
}

int TextureHeight(const GRAPH_HANDLE* graph)
{
    return FirstTile(graph)->TextureHeight;
}

void ResolveSlot(int slot)
{
    D3D11_BOUND_TARGETS& b = D3D11BoundTargets;
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(b.Graphs[slot], 1);
    if (graph != nullptr) ResolveGraph(graph, b.Faces[slot]);
    b.Graphs[slot] = 0;
    b.Faces[slot] = 0;
}

void NoteSlot(int slot, const GRAPH_HANDLE* graph, int face)
{
    D3D11BoundTargets.Graphs[slot] = graph != nullptr ? graph->Header.Handle : 0;
    D3D11BoundTargets.Faces[slot] = face;
}

int SetRenderTargetBody(int screen, int previousFace, int previousLevel, GRAPH_HANDLE* graph, GRAPH_HANDLE* previous,
                        SHADOW_MAP_HANDLE* shadow, SHADOW_MAP_HANDLE* previousShadow)
{
    return Graphics_D3D11_SetDrawTarget(screen, previousFace, previousLevel, graph, previous, shadow, previousShadow);
}

} // namespace

int Graphics_D3D11_ResolveMultiSample(const GRAPH_TEXTURE_TILE* tile, int subresource, DXGI_FORMAT format)
{
    GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile);
    if (t == nullptr || t->MultiSampleTexture == nullptr || t->Texture == nullptr) return 0;
    D3D11DeviceContext_ResolveSubresource(t->Texture, subresource, t->MultiSampleTexture, subresource, format);
    return 0;
}

void Graphics_D3D11_ScreenTarget(ID3D11Texture2D** texture, ID3D11RenderTargetView** view)
{
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    if (sub.TargetView != nullptr) {
        *texture = sub.MultiSampleTexture != nullptr ? sub.MultiSampleTexture : sub.Texture;
        *view = sub.TargetView;
        return;
    }
    *texture = D3D11Backend.Targets[0].BackBuffer;
    *view = D3D11Backend.Targets[0].BackBufferRTV;
}

ID3D11RenderTargetView* Graphics_D3D11_SlotTargetView(int slot)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const int handle = d.RenderTargets[slot];
    if (handle == 0) return nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    if (const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(handle, 0)) {
        Graphics_D3D11_ShadowMapTarget(shadowMap, &texture, &view);
    } else if (const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0)) {
        view = TargetView(graph, d.RenderTargetSurfaces[slot], d.RenderTargetMipLevels[slot]);
    } else if (handle == DRAW_SCREEN_SIZED) {
        view = D3D11State.TargetViews[slot];
    } else {
        Graphics_D3D11_ScreenTarget(&texture, &view);
    }
    return view;
}

int Graphics_D3D11_SetDrawTarget(int screen, int, int, GRAPH_HANDLE* graph, GRAPH_HANDLE* previous,
                                 SHADOW_MAP_HANDLE* shadowMap, SHADOW_MAP_HANDLE*)
{
    return Graphics_D3D11_ApplyDrawTarget(screen, graph, previous, shadowMap, nullptr, nullptr);
}

int Graphics_D3D11_ApplyDrawTarget(int, GRAPH_HANDLE* graph, GRAPH_HANDLE* previous, SHADOW_MAP_HANDLE* shadowMap,
                                   ID3D11RenderTargetView* outsideView, ID3D11DepthStencilView* outsideDepth)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_StateCache_Flush();
    // No texture that may become a render target stays bound for sampling.
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    ID3D11ShaderResourceView* none[D3D11_RESOURCE_SLOTS] = {};
    Graphics_D3D11_StateCache_SetShaderResources(0, D3D11_RESOURCE_SLOTS, none);
    if (previous != nullptr) ResolveGraph(previous, GraphicsDrawState.RenderTargetSurfaces[0]);
    if (previous == nullptr || previous->Header.Handle != D3D11BoundTargets.Graphs[0]) ResolveSlot(0);
    NoteSlot(0, graph, GraphicsDrawState.RenderTargetSurfaces[0]);
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    // While masking, drawing goes to the mask screen first.
    const bool masked = MaskState.Active && MaskD3D11.ScreenTexture != nullptr && MaskD3D11.ScreenTarget != nullptr;
    if (masked) {
        texture = MaskD3D11.ScreenTexture;
        view = MaskD3D11.ScreenTarget;
    } else if (shadowMap != nullptr) {
        Graphics_D3D11_ShadowMapTarget(shadowMap, &texture, &view);
    } else if (graph != nullptr) {
        GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(FirstTile(graph));
        texture = t != nullptr ? t->Texture : nullptr;
        view = TargetView(graph, GraphicsDrawState.RenderTargetSurfaces[0], GraphicsDrawState.RenderTargetMipLevels[0]);
        if (view == nullptr) texture = nullptr;
    } else if (outsideView != nullptr) {
        ID3D11Resource* resource = nullptr;
        D3D11View_GetResource(outsideView, &resource);
        texture = static_cast<ID3D11Texture2D*>(resource);
        view = outsideView;
        // The platform's reference is not ours; the view keeps the resource alive.
        if (resource != nullptr) resource->Release();
    } else {
        Graphics_D3D11_ScreenTarget(&texture, &view);
    }
    Graphics_D3D11_StateCache_SetRenderTarget(texture, view, 0);
    Graphics_D3D11_ApplyDepthBuffer(outsideDepth);
    // The mask screen may be larger than the target's depth buffer, which then cannot go with it.
    const D3D11_STATE_CACHE& c = D3D11State;
    if (masked && c.DepthTexture != nullptr &&
        (c.DepthDesc.Width != c.TargetDescs[0].Width || c.DepthDesc.Height != c.TargetDescs[0].Height)) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
    }
    return 0;
}

namespace {

// Width and height of the 2D texture behind a view; false when it has none.
bool ViewTextureSize(ID3D11View* view, UINT* width, UINT* height)
{
    ID3D11Resource* resource = nullptr;
    D3D11View_GetResource(view, &resource);
    if (resource == nullptr) return false;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    bool ok = dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    if (ok) {
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Texture2D_GetDesc(static_cast<ID3D11Texture2D*>(resource), &desc);
        *width = desc.Width;
        *height = desc.Height;
    }
    resource->Release();
    return ok;
}

} // namespace

// The draw-screen switch of a render-target graph, for an outside view: the front screen shows first, and
// the mask screen (off meanwhile) takes the view's size.
int Graphics_D3D11_SetDrawScreenD3D11View(ID3D11RenderTargetView* view, ID3D11DepthStencilView* depth)
{
    if (!GraphicsState.Initialized) return -1;
    Graphics_WaitWhileInactive();
    if (!D3D11_IsDeviceCreated() || view == nullptr) return -1;
    UINT width = 0, height = 0, depthWidth = 0, depthHeight = 0;
    if (!ViewTextureSize(view, &width, &height)) return -1;
    if (depth != nullptr && (!ViewTextureSize(depth, &depthWidth, &depthHeight) || depthWidth != width ||
                             depthHeight != height)) {
        return -1;
    }
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.RenderTargets[0] == DRAW_SCREEN_FRONT) Graphics_RepaintScreen(1);
    if (d.ShadowMapDrawing) EndShadowMapRendering();
    const int maskWasOn = Mask_IsScreenEnabled();
    EnableMaskScreen(0);
    if (MaskState.Created) Mask_SetupScreen(1, static_cast<int>(width), static_cast<int>(height));
    GRAPH_HANDLE* previous = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    d.RenderTargets[0] = DRAW_SCREEN_SIZED;
    d.RenderTargetSurfaces[0] = 0;
    d.RenderTargetMipLevels[0] = 0;
    d.DrawTargetWidth = static_cast<int>(width);
    d.DrawTargetHeight = static_cast<int>(height);
    Graphics_UpdateDrawTargetState();
    Graphics_D3D11_ApplyDrawTarget(DRAW_SCREEN_SIZED, nullptr, previous, nullptr, view, depth);
    Graphics_ResetDrawAreaAndCamera(DRAW_SCREEN_SIZED);
    EnableMaskScreen(maskWasOn);
    return 0;
}

int Graphics_D3D11_ApplyDepthBuffer(ID3D11DepthStencilView* outsideDepth)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(d.RenderTargets[0], 0);
    if (shadowMap != nullptr) {
        ID3D11Texture2D* texture = nullptr;
        ID3D11DepthStencilView* view = nullptr;
        Graphics_D3D11_ShadowMapDepth(shadowMap, &texture, &view);
        Graphics_D3D11_StateCache_SetDepthTarget(texture, view);
        return 0;
    }
    if (outsideDepth != nullptr) {
        ID3D11Resource* resource = nullptr;
        D3D11View_GetResource(outsideDepth, &resource);
        Graphics_D3D11_StateCache_SetDepthTarget(static_cast<ID3D11Texture2D*>(resource), outsideDepth);
        if (resource != nullptr) resource->Release();
        return 0;
    }
    const int level = d.RenderTargetMipLevels[0];
    GRAPH_HANDLE* target = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    GRAPH_HANDLE* depth = Graphics_GetGraphRecord(d.DepthBufferGraph, 0);
    if (target != nullptr && FirstTile(target) == nullptr) target = nullptr;
    if (depth != nullptr && FirstTile(depth) == nullptr) depth = nullptr;
    if (target != nullptr) {
        // The state cache binds targets and depth only at one size: a larger depth graph cannot serve.
        const int fits = depth != nullptr && TextureWidth(depth) == TextureWidth(target) &&
                         TextureHeight(depth) == TextureHeight(target);
        if (fits) {
            BindDepthOf(depth, level);
            return 0;
        }
        GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(FirstTile(target));
        if (t->DepthTexture != nullptr) {
            BindDepthOf(target, level);
        } else if (D3D11Screen.DepthWidth == TextureWidth(target) && D3D11Screen.DepthHeight == TextureHeight(target)) {
            BindScreenDepth();
        } else {
            Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        }
        return 0;
    }
    if (depth == nullptr || depth->Width != d.DrawTargetWidth || depth->Height != d.DrawTargetHeight) {
        BindScreenDepth();
        return 0;
    }
    BindDepthOf(depth, level);
    return 0;
}

int Graphics_D3D11_SetupDrawTargetDepthBuffer()
{
    return Graphics_D3D11_ApplyDepthBuffer(nullptr);
}

int Graphics_D3D11_SetShaderRenderTarget(int slot, int graph, int face, int level)
{
    if (!Graphics_D3D11_ShadersAvailable() || !D3D11_IsDeviceCreated()) return -1;
    if (slot < 0 || slot >= D3D11_TARGET_SLOTS) return -1;
    // A model waiting in its instanced batch belongs to the targets bound until now.
    Graphics_D3D11_StateCache_Flush();
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    ResolveSlot(slot);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record != nullptr) {
        if (record->SharedImage == nullptr || !record->SharedImage->Format.RenderTarget) return -1;
        GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(FirstTile(record));
        ID3D11RenderTargetView* view = TargetView(record, face, level);
        Graphics_D3D11_StateCache_SetRenderTarget(view != nullptr ? t->Texture : nullptr, view, slot);
        NoteSlot(slot, record, face);
        if (slot == 0) Graphics_SetupDrawTargetDepthBuffer();
        return 0;
    }
    d.RenderTargets[slot] = 0;
    d.RenderTargetSurfaces[slot] = 0;
    d.RenderTargetMipLevels[slot] = 0;
    Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, slot);
    return 0;
}

void Graphics_D3D11_FillTargetBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->SetRenderTarget = SetRenderTargetBody;
    b->SetShaderRenderTarget = Graphics_D3D11_SetShaderRenderTarget;
    b->SetupDrawTargetDepthBuffer = Graphics_D3D11_SetupDrawTargetDepthBuffer;
}

} // namespace Harvo

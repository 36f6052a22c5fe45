// Masks on Direct3D 11: the mask image texture that mirrors the mask buffer,
// the mask-screen texture drawing goes into while the mask is active, the copy
// of the real target under a masked draw into it and the masked transfer back
// at its end. Owns MASK_D3D11_STATE.
// Calls: ../HvGraphicsGraph, ../HvGraphicsScreen, ../HvGraphicsShadowMap,
// ../HvMask, ../HvModelRender, HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Present,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11Target, HvGraphicsD3D11Texture,
// HvGraphicsWin; reads the records of HvGraphicsD3D11, HvGraphicsD3D11Caps,
// HvGraphicsD3D11Shader, ../HvGraphicsState.
#include "HvMaskD3D11.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsShader.h"
#include "../HvLog.h"
#include "../HvMask.h"
#include "../HvModel.h"

#include <utility>

namespace Harvo {

// Redirects masked drawing into an off-screen texture and merges it back through a mask shader.
// SwitchTarget binds that texture or the real target, BeginDraw seeds it with the target's pixels
// and remembers the target, and EndDraw writes the masked result there. The mask comes from a
// graph or from the single-channel image that UploadBuffer fills from MaskState.Buffer. A size
// change runs MoveAside, Create, CarryOver in that order, because creation keeps a texture that
// exists and CarryOver needs the old and the new screen together. All of them share this one
// record.
MASK_D3D11_STATE MaskD3D11;

namespace {

// Uploads a rectangle of the mask buffer into the mask image texture.
void UploadBuffer(const RECT& rect)
{
    const MASK_SCREEN_STATE& m = MaskState;
    // Without a texture or a buffer this does nothing, so callers need not check first.
    if (MaskD3D11.ImageTexture == nullptr || m.Buffer == nullptr) return;
    D3D11_BOX box = {static_cast<UINT>(rect.left), static_cast<UINT>(rect.top), 0, static_cast<UINT>(rect.right),
                     static_cast<UINT>(rect.bottom), 1};
    // The source pointer must address the rectangle's own first byte, since the box only places
    // the data in the texture. At one byte per pixel, a pitch of 640 and a rectangle starting at
    // left 16, top 8 give offset 640 * 8 + 16 = 5136.
    const uint8_t* start = m.Buffer + static_cast<size_t>(m.Pitch) * rect.top + rect.left;
    D3D11DeviceContext_UpdateSubresource(MaskD3D11.ImageTexture, 0, &box, start, static_cast<UINT>(m.Pitch), 0);
}

// Gives -1 back so that a failing step can log and return in one statement.
int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

int CreateTexture(int width, int height, DXGI_FORMAT format, UINT binding, ID3D11Texture2D** texture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    // Default usage is what allows both UpdateSubresource on the mask image and render-target
    // binding on the mask screen; a dynamic or immutable texture would refuse these.
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = binding;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, texture) >= 0) return 0;
    *texture = nullptr;
    return -1;
}

int CreateResourceView(ID3D11Texture2D* texture, DXGI_FORMAT format, ID3D11ShaderResourceView** view)
{
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = format;
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MostDetailedMip = 0;
    desc.Texture2D.MipLevels = 1;
    if (D3D11Device_CreateShaderResourceView(texture, &desc, view) >= 0) return 0;
    *view = nullptr;
    return -1;
}

int CreateImageObjects(int width, int height)
{
    MASK_D3D11_STATE& s = MaskD3D11;
    // An existing texture is kept whatever size is asked for, so a new size takes effect only
    // after the old one has been taken out of the record.
    if (s.ImageTexture != nullptr) return 0;
    DXGI_FORMAT format = D3D11Formats.SingleChannel8;
    if (CreateTexture(width, height, format, D3D11_BIND_SHADER_RESOURCE, &s.ImageTexture) < 0) {
        return Fail(L"マスクイメージ用テクスチャの作成に失敗しました");
    }
    if (CreateResourceView(s.ImageTexture, format, &s.ImageView) < 0) {
        return Fail(L"マスクイメージテクスチャ用シェーダーリソースビューの作成に失敗しました");
    }
    // The texture was created without initial data, so the present mask buffer goes in at once.
    UploadBuffer(RECT{0, 0, width, height});
    return 0;
}

int CreateScreenObjects(int width, int height)
{
    MASK_D3D11_STATE& s = MaskD3D11;
    // MoveAside nulls this field, which is what lets a resize get past this test and build a new
    // screen.
    if (s.ScreenTexture != nullptr) return 0;
    DXGI_FORMAT format = D3D11Formats.Screen;
    // Both bindings are needed: draws and BeginDraw write to this texture, and EndDraw reads it as
    // the source of the masked transfer.
    if (CreateTexture(width, height, format, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET,
                      &s.ScreenTexture) < 0) {
        return Fail(L"マスク用スクリーンテクスチャの作成に失敗しました\n");
    }
    if (CreateResourceView(s.ScreenTexture, format, &s.ScreenView) < 0) {
        return Fail(L"マスクスクリーンテクスチャ用シェーダーリソースビューの作成に失敗しました");
    }
    D3D11_RENDER_TARGET_VIEW_DESC desc = {};
    desc.Format = format;
    desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MipSlice = 0;
    if (D3D11Device_CreateRenderTargetView(s.ScreenTexture, &desc, &s.ScreenTarget) < 0) {
        s.ScreenTarget = nullptr;
        return Fail(L"マスクスクリーンテクスチャ用レンダーターゲットビューの作成に失敗しました");
    }
    return 0;
}

// Null stands for no usable texture, whether the graph is null, has no shared image or has no
// tiles. EndDraw relies on this to fall back to the mask image. Only the first tile is ever looked
// at.
GRAPH_TEXTURE_D3D11* FirstTileTexture(const GRAPH_HANDLE* graph)
{
    const GRAPH_SHARED_IMAGE* image = graph != nullptr ? graph->SharedImage : nullptr;
    if (image == nullptr || image->TileCount <= 0 || image->Tiles == nullptr) return nullptr;
    return Graphics_D3D11_TileTexture(&image->Tiles[0]);
}

// The render-target view of the draw-target graph's current face and level; null when there is none.
ID3D11RenderTargetView* GraphTargetView(const GRAPH_HANDLE* graph, const GRAPH_TEXTURE_D3D11* t)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    const GRAPH_SHARED_IMAGE* image = graph->SharedImage;
    int faces = image->Format.CubeMap ? 6 : 1;
    int levels = image->MipLevels > 0 ? image->MipLevels : 1;
    int face = d.RenderTargetSurfaces[0], level = d.RenderTargetMipLevels[0];
    if (t->TargetViews == nullptr || face < 0 || face >= faces || level < 0 || level >= levels) return nullptr;
    // The views lie face by face, with all levels of one face together. In a cube map with 4
    // levels, face 2 at level 1 is entry 2 * 4 + 1 = 9; a plain graph has face 0 only, so the
    // index is the level.
    return t->TargetViews[face * levels + level];
}

// The draw target's own render target: the draw-target graph, else the virtual
// screen when there is one, else the main back buffer. A multisampled one is
// drawn in its twin and read through the single-sampled texture, which a
// resolve brings up to date first when asked to. False when there is none.
bool RealDrawTarget(bool resolve, ID3D11Texture2D** texture, ID3D11RenderTargetView** target,
                    ID3D11ShaderResourceView** view)
{
    *texture = nullptr;
    *target = nullptr;
    *view = nullptr;
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(GraphicsDrawState.RenderTargets[0], 1);
    if (graph != nullptr) {
        const GRAPH_TEXTURE_D3D11* t = FirstTileTexture(graph);
        if (t == nullptr) return false;
        if (resolve && t->MultiSampleTexture != nullptr) {
            Graphics_D3D11_ResolveMultiSample(&graph->SharedImage->Tiles[0], GraphicsDrawState.RenderTargetSurfaces[0],
                                              Graphics_D3D11_ImageDxgiFormat(graph->SharedImage));
        }
        *texture = t->MultiSampleTexture != nullptr ? t->MultiSampleTexture : t->Texture;
        *target = GraphTargetView(graph, t);
        *view = t->ResourceView;
    } else if (D3D11Screen.Sub.Texture != nullptr) {
        const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
        if (resolve && sub.MultiSampleTexture != nullptr) {
            D3D11DeviceContext_ResolveSubresource(sub.Texture, 0, sub.MultiSampleTexture, 0, sub.Format);
        }
        *texture = sub.MultiSampleTexture != nullptr ? sub.MultiSampleTexture : sub.Texture;
        *target = sub.TargetView;
        *view = sub.ResourceView;
    } else {
        const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
        *texture = main.BackBuffer;
        *target = main.BackBufferRTV;
        *view = main.BackBufferSRV;
    }
    // A caller needs all three, yet some may be set when the answer is false, for example a
    // texture whose face has no target view.
    return *texture != nullptr && *target != nullptr && *view != nullptr;
}

bool MaskInUse()
{
    return MaskState.Active && MaskD3D11.ScreenTexture != nullptr;
}

} // namespace

// Keeps the mask screen under the Old fields because its pixels exist nowhere else, while the mask
// image is simply released, as it can be filled again from the mask buffer. CarryOver must follow
// to release the old set.
int Mask_D3D11_MoveAside()
{
    MASK_D3D11_STATE& s = MaskD3D11;
    s.OldScreenTexture = std::exchange(s.ScreenTexture, nullptr);
    s.OldScreenView = std::exchange(s.ScreenView, nullptr);
    s.OldScreenTarget = std::exchange(s.ScreenTarget, nullptr);
    D3D11_ReleaseObject(s.ImageView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(s.ImageTexture, D3D11Texture2D_Release);
    return 0;
}

int Mask_D3D11_Create(int width, int height)
{
    // A failure at any step gives -1 and skips the later ones; objects that already exist count as
    // success.
    if (!D3D11_IsDeviceCreated()) return -1;
    if (Mask_CheckScreenFormats(D3D11Formats.ScreenRender != DXGI_FORMAT_UNKNOWN,
                                D3D11Formats.SingleChannel8 != DXGI_FORMAT_UNKNOWN) < 0) {
        return -1;
    }
    if (CreateImageObjects(width, height) < 0) return -1;
    return CreateScreenObjects(width, height);
}

int Mask_D3D11_CarryOver(int oldWidth, int oldHeight)
{
    MASK_D3D11_STATE& s = MaskD3D11;
    RECT old = {0, 0, oldWidth, oldHeight};
    UploadBuffer(old);
    if (s.OldScreenTexture != nullptr && s.ScreenTexture != nullptr) {
        // Source and destination use the same rectangle, so the old picture stays unscaled at the
        // top left. Going from 640x480 to 1024x768 writes only the first 640 columns and 480 rows.
        Graphics_D3D11_SimpleTransferBlt(s.OldScreenTexture, s.OldScreenView, &old, s.ScreenTexture, s.ScreenTarget,
                                         &old, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, 0);
    }
    for (int i = 0; i < D3D11_TARGET_SLOTS; i++) {
        // The null test matters because an unbound slot is null too and would otherwise match a
        // missing old screen.
        if (s.OldScreenTexture == nullptr || D3D11State.TargetTextures[i] != s.OldScreenTexture) continue;
        // Slots still bound to the old screen move to the new one before the old is released, so
        // the state cache keeps no pointer to a released texture.
        Graphics_D3D11_StateCache_SetRenderTarget(s.ScreenTexture, s.ScreenTarget, i);
    }
    D3D11_ReleaseObject(s.OldScreenTarget, D3D11RenderTargetView_Release);
    D3D11_ReleaseObject(s.OldScreenView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(s.OldScreenTexture, D3D11Texture2D_Release);
    return 0;
}

int Mask_D3D11_BeginDraw(const RECT* rect)
{
    MASK_D3D11_STATE& s = MaskD3D11;
    if (!MaskInUse()) return 0;
    ID3D11ShaderResourceView* view = nullptr;
    if (!RealDrawTarget(true, &s.TargetTexture, &s.TargetView, &view)) {
        // RealDrawTarget can fail with some pointers already filled in; clearing them is what
        // makes EndDraw skip this draw.
        s.TargetTexture = nullptr;
        s.TargetView = nullptr;
        return 0;
    }
    // Pixels the draw leaves alone then already hold the target's content, and blending sees the
    // real background.
    Graphics_D3D11_SimpleTransferBlt(s.TargetTexture, view, rect, s.ScreenTexture, s.ScreenTarget, rect, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return 0;
}

int Mask_D3D11_EndDraw(const RECT* rect)
{
    MASK_D3D11_STATE& s = MaskD3D11;
    // TargetTexture is null when BeginDraw found no target, and then there is nowhere to write
    // back to.
    if (!MaskInUse() || s.TargetTexture == nullptr) return 0;
    const MASK_SOURCE source = Mask_DrawSource();
    const GRAPH_TEXTURE_D3D11* t = FirstTileTexture(source.Graph);
    const bool inverted = source.Inverted;
    const D3D11_BUILTIN_SHADERS& shaders = D3D11BuiltinShaders;
    ID3D11Texture2D* input = s.ImageTexture;
    ID3D11ShaderResourceView* inputView = s.ImageView;
    ID3D11PixelShader* shader = inverted ? shaders.ReverseMaskPS[0] : shaders.MaskPS[0];
    int blend = 0;
    // A graph with a readable texture replaces the mask image, and its channel selects the shader.
    // Channel 1, inverted, takes ReverseMaskChannelPS[1]; without a graph, entry 0 of the plain
    // mask shaders stays chosen and blend remains 0.
    if (t != nullptr && t->Texture != nullptr && t->ResourceView != nullptr) {
        const int channel = source.Channel;
        input = t->Texture;
        inputView = t->ResourceView;
        shader = inverted ? shaders.ReverseMaskChannelPS[channel] : shaders.MaskChannelPS[channel];
        blend = 1;
    }
    if (shader == nullptr) return 0;
    Graphics_D3D11_SimpleTransferBlt(s.ScreenTexture, s.ScreenView, rect, s.TargetTexture, s.TargetView, rect, 0, blend,
                                     nullptr, shader, input, inputView, rect, nullptr, nullptr, nullptr, 0);
    return 0;
}

int Mask_D3D11_Release()
{
    MASK_D3D11_STATE& s = MaskD3D11;
    // Unbinds the mask screen from every slot before its release, so that no slot is left naming
    // it.
    for (int i = 0; i < D3D11_TARGET_SLOTS; i++) {
        if (s.ScreenTexture != nullptr && D3D11State.TargetTextures[i] == s.ScreenTexture) {
            Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, i);
        }
    }
    D3D11_ReleaseObject(s.ScreenTarget, D3D11RenderTargetView_Release);
    D3D11_ReleaseObject(s.ScreenView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(s.ScreenTexture, D3D11Texture2D_Release);
    D3D11_ReleaseObject(s.ImageView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(s.ImageTexture, D3D11Texture2D_Release);
    // These two are borrowed from the draw target by BeginDraw, so they are only forgotten here
    // and not released.
    s.TargetTexture = nullptr;
    s.TargetView = nullptr;
    return 0;
}

int Mask_D3D11_SwitchTarget()
{
    MASK_D3D11_STATE& s = MaskD3D11;
    // Vertices and model instances still queued belong to the previous target and must be drawn
    // before the binding changes.
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    if (MaskInUse()) {
        Graphics_D3D11_StateCache_SetRenderTarget(s.ScreenTexture, s.ScreenTarget, 0);
        Graphics_SetupDrawTargetDepthBuffer();
        // The mask screen may have grown past the target's depth buffer, which then cannot go with it.
        const D3D11_STATE_CACHE& c = D3D11State;
        // Direct3D 11 wants the bound render target and depth buffer to agree in size. A 1024x768
        // mask screen with a 640x480 depth buffer therefore draws without depth.
        if (c.DepthTexture != nullptr &&
            (c.DepthDesc.Width != c.TargetDescs[0].Width || c.DepthDesc.Height != c.TargetDescs[0].Height)) {
            Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
        }
    } else {
        const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        Graphics_D3D11_ApplyDrawTarget(d.RenderTargets[0], Graphics_GetGraphRecord(d.RenderTargets[0], 1), nullptr,
                                       Graphics_GetShadowMapRecord(d.RenderTargets[0], 1), nullptr, nullptr);
    }
    const int* area = GraphicsDrawState.DrawArea;
    // Raised around the viewport call alone, because the target has just changed even if the draw
    // area has not, and lowered again straight after.
    D3D11State.Draw.ForceResend = 1;
    Graphics_D3D11_StateCache_SetViewportRect(static_cast<float>(area[0]), static_cast<float>(area[1]),
                                              static_cast<float>(area[2]), static_cast<float>(area[3]));
    D3D11State.Draw.ForceResend = 0;
    return 0;
}

// The whole mask buffer, already filled, into the mask image; the flag is not used.
int Mask_D3D11_Fill(int)
{
    const RECT whole = Mask_ScreenRect();
    return Mask_D3D11_UpdateRect(&whole);
}

// The buffer's rectangle, cut to the mask screen, into the mask image.
int Mask_D3D11_UpdateRect(const RECT* rect)
{
    // Works on a copy, as clipping changes the rectangle. On a 640x480 mask screen, columns 600 to
    // 700 become 600 to 640, which keeps the upload box inside the texture; when nothing is left,
    // no upload happens.
    RECT clipped = *rect;
    if (Mask_ClipToScreen(&clipped)) UploadBuffer(clipped);
    return 0;
}

// Turns each name in the HV_MASK_PLATFORM list into the matching Mask_D3D11_ function and drops
// the other two arguments. The initializer is positional, so the list order must match the fields
// of MASK_PLATFORM_BODIES.
#define HV_MASK_D3D11_BODY(name, params, args) Mask_D3D11_##name,
MASK_PLATFORM_BODIES MaskD3D11Bodies = {HV_MASK_PLATFORM(HV_MASK_D3D11_BODY)};
#undef HV_MASK_D3D11_BODY

} // namespace Harvo

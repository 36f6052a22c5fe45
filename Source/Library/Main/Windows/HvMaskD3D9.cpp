// Masks on Direct3D 9: the mask image texture that mirrors the mask buffer
// (the mask byte in each texel's alpha), the mask-screen texture drawing
// goes into while the mask is active, the copy of the real target under a
// masked draw into it and, at its end, the mask screen drawn back onto the
// target as one quad through the mask: an alpha test on the mask image, or
// alpha blending by a mask graph's channel. Owns MASK_D3D9_STATE.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Draw, HvGraphicsD3D9Format,
// HvGraphicsD3D9StateCache, HvGraphicsD3D9Target, HvGraphicsD3D9Texture,
// HvGraphicsD3D9Transform, ../HvGraphicsScreen, ../HvMask, ../HvModelRender;
// reads the records of HvGraphicsD3D9Shader, ../HvGraphics,
// ../HvGraphicsState.
#include "HvMaskD3D9.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "../HvGraphicsGraph.h"
#include "../HvLog.h"
#include "../HvModel.h"

#include <cstring>
#include <utility>

namespace Harvo {

MASK_D3D9_STATE MaskD3D9;

namespace {

int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

int PowerOfTwo(int size)
{
    int p = 1;
    while (p < size) p <<= 1;
    return p;
}

bool MaskInUse()
{
    return MaskState.Active && MaskD3D9.ScreenSurface != nullptr;
}

// Where the mask byte goes in a texel: the alpha byte of A8R8G8B8, the high byte of the two 16-bit
// alpha formats (their alpha takes the byte's top bits); 0 bytes for a format that has no room for it.
int TexelBytes(D3DFORMAT format)
{
    if (format == D3DFMT_A8R8G8B8) return 4;
    return format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ? 2 : 0;
}

// The rectangle of the mask buffer into the mask image's alpha; -1 when the texture cannot be locked.
int Upload(IDirect3DTexture9* texture, const RECT& rect)
{
    const MASK_SCREEN_STATE& m = MaskState;
    const int bytes = TexelBytes(MaskD3D9.ImageFormat);
    if (texture == nullptr || m.Buffer == nullptr || bytes == 0) return 0;
    D3DLOCKED_RECT locked = {};
    if (Direct3DTexture9_LockRect(texture, 0, &locked, &rect, 0) != S_OK) return -1;
    for (LONG y = rect.top; y < rect.bottom; y++) {
        const uint8_t* from = m.Buffer + static_cast<size_t>(m.Pitch) * y + rect.left;
        uint8_t* to = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * (y - rect.top);
        for (LONG x = 0; x < rect.right - rect.left; x++) to[x * bytes + bytes - 1] = from[x];
    }
    Direct3DTexture9_UnlockRect(texture, 0);
    return 0;
}

int CreateImageTexture()
{
    MASK_D3D9_STATE& s = MaskD3D9;
    if (s.ImageTexture != nullptr) return 0;
    if (Direct3DDevice9_CreateTexture(s.TextureWidth, s.TextureHeight, 1, D3DUSAGE_DYNAMIC, s.ImageFormat,
                                      D3DPOOL_DEFAULT, &s.ImageTexture, nullptr) != S_OK) {
        s.ImageTexture = nullptr;
        return Fail(L"マスク用イメージテクスチャの作成に失敗しました");
    }
    // It starts all zero: the buffer reaches it through updates and fills.
    D3DLOCKED_RECT locked = {};
    if (Direct3DTexture9_LockRect(s.ImageTexture, 0, &locked, nullptr, 0) != S_OK) return 0;
    const size_t row = static_cast<size_t>(s.TextureWidth) * (TexelBytes(s.ImageFormat) > 0 ? TexelBytes(s.ImageFormat) : 4);
    for (int y = 0; y < s.TextureHeight; y++) {
        std::memset(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * y, 0, row);
    }
    Direct3DTexture9_UnlockRect(s.ImageTexture, 0);
    return 0;
}

int CreateScreenTexture(D3DFORMAT format)
{
    MASK_D3D9_STATE& s = MaskD3D9;
    if (s.ScreenTexture == nullptr) {
        if (Direct3DDevice9_CreateTexture(s.TextureWidth, s.TextureHeight, 1, D3DUSAGE_RENDERTARGET, format,
                                          D3DPOOL_DEFAULT, &s.ScreenTexture, nullptr) != S_OK) {
            s.ScreenTexture = nullptr;
            return Fail(L"マスク用スクリーンテクスチャの作成に失敗しました");
        }
    }
    if (s.ScreenSurface == nullptr && Direct3DTexture9_GetSurfaceLevel(s.ScreenTexture, 0, &s.ScreenSurface) != S_OK) {
        s.ScreenSurface = nullptr;
    }
    return 0;
}

// The draw area as the viewport and scissor rectangle again: binding a target sets both to the whole target
// (for the mask screen, larger than the draw target, a viewport that would stretch what the 3D transforms place).
void RestoreDrawArea()
{
    const int* area = GraphicsDrawState.DrawArea;
    int saved = D3D9State.ForceResend;
    D3D9State.ForceResend = 1;
    Graphics_D3D9_SetDrawAreaViewport(RECT{area[0], area[1], area[2], area[3]});
    D3D9State.ForceResend = saved;
}

void BindMaskScreen()
{
    Graphics_D3D9_StateCache_SetRenderTarget(0, MaskD3D9.ScreenSurface);
}

D3D9_TEXTURE_STAGE_INFO Stage(IDirect3DBaseTexture9* texture, int coordinates, int16_t colorArg, int16_t alphaOp,
                              int16_t alphaArg1, int16_t alphaArg2)
{
    D3D9_TEXTURE_STAGE_INFO stage = {};
    stage.Texture = reinterpret_cast<uintptr_t>(texture);
    stage.TextureCoordIndex = coordinates;
    stage.ResultTempArg = D3D9_KEEP;
    stage.ColorOp = D3DTOP_SELECTARG1;
    stage.ColorArg1 = colorArg;
    stage.ColorArg2 = D3D9_KEEP;
    stage.AlphaOp = alphaOp;
    stage.AlphaArg1 = alphaArg1;
    stage.AlphaArg2 = alphaArg2;
    return stage;
}

// The stages that let the mask screen's pixels through: by an alpha test on the mask image's alpha
// (0 passes, or, inverted, anything else), or by blending with the mask graph's alpha (its complement
// unless inverted). The mask graph's red, green or blue channel takes a pixel shader after the stages.
D3D9_BLEND_INFO MaskBlend(IDirect3DTexture9* input, bool graph, bool inverted)
{
    D3D9_BLEND_INFO b = {};
    b.UseTextureStageNum = 3;
    b.FactorColor = 0xFFFFFFFFu;
    b.SrcBlendAlpha = b.DestBlendAlpha = b.BlendOpAlpha = D3D9_KEEP;
    b.AlphaRef = 0;
    b.AlphaFunc = inverted ? D3DCMP_NOTEQUAL : D3DCMP_EQUAL;
    b.TextureStageInfo[0] = Stage(MaskD3D9.ScreenTexture, 0, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3D9_KEEP);
    if (!graph) {
        b.TextureStageInfo[1] = Stage(input, 1, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3D9_KEEP);
        b.AlphaTestEnable = 1;
        b.SrcBlend = b.DestBlend = b.BlendOp = D3D9_KEEP;
    } else {
        b.TextureStageInfo[1] = inverted ? Stage(input, 1, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3D9_KEEP)
                                         : Stage(input, 1, D3DTA_CURRENT, D3DTOP_SUBTRACT, D3DTA_TFACTOR, D3DTA_TEXTURE);
        b.AlphaBlendEnable = 1;
        b.SrcBlend = D3DBLEND_SRCALPHA;
        b.DestBlend = D3DBLEND_INVSRCALPHA;
        b.BlendOp = D3DBLENDOP_ADD;
    }
    D3D9_TEXTURE_STAGE_INFO& off = b.TextureStageInfo[2];
    off.ResultTempArg = D3D9_KEEP;
    off.ColorOp = off.AlphaOp = D3DTOP_DISABLE;
    off.ColorArg1 = off.AlphaArg1 = D3DTA_TEXTURE;
    off.ColorArg2 = off.AlphaArg2 = D3DTA_DIFFUSE;
    return b;
}

// The quad over the rectangle: the mask screen's coordinates in the first pair, the mask input's in
// the second, each by its texture's size.
void DrawQuad(const RECT& r, float inputWidth, float inputHeight)
{
    const MASK_D3D9_STATE& s = MaskD3D9;
    D3D9_VERTEX_2D_BLEND v[4];
    for (int i = 0; i < 4; i++) {
        const float x = static_cast<float>(i % 2 ? r.right : r.left), y = static_cast<float>(i / 2 ? r.bottom : r.top);
        v[i] = D3D9_VERTEX_2D_BLEND{x - 0.5f,      y - 0.5f,       0.0f,           1.0f,
                                    0xFFFFFFFFu,   0u,             x / s.TextureWidth, y / s.TextureHeight,
                                    x / inputWidth, y / inputHeight};
    }
    Graphics_D3D9_StateCache_SetFVF(D3D9_FVF_2D_BLEND);
    Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0]));
    GraphicsState.DrawCallCount++;
}

} // namespace

IDirect3DSurface9* Mask_D3D9_ActiveSurface()
{
    return MaskInUse() ? MaskD3D9.ScreenSurface : nullptr;
}

int Mask_D3D9_MoveAside()
{
    MASK_D3D9_STATE& s = MaskD3D9;
    s.OldImageTexture = std::exchange(s.ImageTexture, nullptr);
    s.OldScreenTexture = std::exchange(s.ScreenTexture, nullptr);
    s.OldScreenSurface = std::exchange(s.ScreenSurface, nullptr);
    return 0;
}

int Mask_D3D9_Create(int width, int height)
{
    MASK_D3D9_STATE& s = MaskD3D9;
    if (!Direct3DDevice9_IsCreated()) return -1;
    const D3DFORMAT screen = Graphics_D3D9_FormatOfRole(D3D9_ROLE_DRAWABLE_SCREEN);
    const D3DFORMAT image = Graphics_D3D9_FormatOfRole(D3D9_ROLE_ALPHA_TEST_SCREEN);
    if (Mask_CheckScreenFormats(screen != D3DFMT_UNKNOWN, image != D3DFMT_UNKNOWN) < 0) return -1;
    s.ImageFormat = image;
    s.TextureWidth = PowerOfTwo(width);
    s.TextureHeight = PowerOfTwo(height);
    if (CreateImageTexture() < 0) return -1;
    return CreateScreenTexture(screen);
}

int Mask_D3D9_CarryOver(int oldWidth, int oldHeight)
{
    MASK_D3D9_STATE& s = MaskD3D9;
    const RECT old = {0, 0, oldWidth, oldHeight};
    Upload(s.ImageTexture, old);
    Direct3D9Object_ReleaseAndClear(s.OldImageTexture);
    if (s.OldScreenSurface != nullptr && s.ScreenSurface != nullptr) {
        Graphics_D3D9_FlushVertexBatch(0);
        Graphics_D3D9_EnsureSceneEnded();
        Direct3DDevice9_StretchRect(s.OldScreenSurface, &old, s.ScreenSurface, &old, D3DTEXF_NONE);
    }
    for (int i = 0; i < D3D9_TARGET_COUNT; i++) {
        if (s.OldScreenSurface == nullptr || D3D9State.Targets[i] != s.OldScreenSurface) continue;
        Graphics_D3D9_StateCache_SetRenderTarget(i, s.ScreenSurface);
    }
    Direct3D9Object_ReleaseAndClear(s.OldScreenSurface);
    Direct3D9Object_ReleaseAndClear(s.OldScreenTexture);
    return 0;
}

// The real target's pixels under the rectangle into the mask screen, where the masked draw goes.
int Mask_D3D9_BeginDraw(const RECT* rect)
{
    MASK_D3D9_STATE& s = MaskD3D9;
    if (!MaskInUse()) return 0;
    Direct3D9Object_ReleaseAndClear(s.TargetSurface);
    s.TargetSurface = Graphics_D3D9_RealTargetSurface();
    if (s.TargetSurface == nullptr) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    Direct3DDevice9_StretchRect(s.TargetSurface, rect, s.ScreenSurface, rect, D3DTEXF_NONE);
    return 0;
}

// The mask screen drawn back onto the real target through the mask; drawing then goes on into the mask screen.
int Mask_D3D9_EndDraw(const RECT* rect)
{
    MASK_D3D9_STATE& s = MaskD3D9;
    if (!MaskInUse() || s.TargetSurface == nullptr) return 0;
    const MASK_SOURCE source = Mask_DrawSource();
    const GRAPH_HANDLE* graph = source.Graph;
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_FirstTileObjects(graph);
    const bool byGraph = t != nullptr && t->Texture != nullptr;
    const bool inverted = source.Inverted;
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_StateCache_SetRenderTarget(0, s.TargetSurface);
    RestoreDrawArea();
    Graphics_D3D9_EnsureSceneBegun();
    const DWORD depth = D3D9State.RenderStates[D3DRS_ZENABLE];
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, FALSE);
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
    Graphics_D3D9_StateCache_SetVertexBuffer(nullptr, 0);
    Graphics_D3D9_StateCache_SetIndexBuffer(nullptr);
    const D3D9_BLEND_INFO blend = MaskBlend(byGraph ? t->Texture : s.ImageTexture, byGraph, inverted);
    Graphics_D3D9_StateCache_SetBlendInfo(&blend, 0);
    const int channel = source.Channel;
    if (byGraph && D3D9Backend.UseProgrammableShaders && channel >= 1 && channel <= 3) {
        IDirect3DPixelShader9* shader = D3D9Shaders.BasePixelShaders[D3D9_BASE_MASK_FIRST + (inverted ? 5 : 1) + channel];
        if (shader != nullptr) Graphics_D3D9_StateCache_SetPixelShader(shader, 0);
    }
    const GRAPH_TEXTURE_TILE* tile = byGraph ? &graph->SharedImage->Tiles[0] : nullptr;
    DrawQuad(*rect, static_cast<float>(tile != nullptr ? tile->TextureWidth : s.TextureWidth),
             static_cast<float>(tile != nullptr ? tile->TextureHeight : s.TextureHeight));
    Graphics_D3D9_EnsureSceneEnded();
    Graphics_D3D9_EnsureSceneBegun();
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, depth);
    BindMaskScreen();
    RestoreDrawArea();
    // The next draw sets its own samplers, stages and blend again.
    Graphics_D3D9_InvalidatePrepare();
    D3D9State.Draw.BlendDirty = 1;
    D3D9State.Draw.TextureDirty = 1;
    return 0;
}

int Mask_D3D9_Release()
{
    MASK_D3D9_STATE& s = MaskD3D9;
    Graphics_D3D9_ForgetTargetSurface(s.ScreenSurface);
    Direct3D9Object_ReleaseAndClear(s.ImageTexture);
    Direct3D9Object_ReleaseAndClear(s.ScreenSurface);
    Direct3D9Object_ReleaseAndClear(s.ScreenTexture);
    Direct3D9Object_ReleaseAndClear(s.TargetSurface);
    return 0;
}

// Render target 0: the mask screen while masking, else the real draw target; then its depth buffer.
int Mask_D3D9_SwitchTarget()
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    IDirect3DSurface9* target = MaskInUse() ? MaskD3D9.ScreenSurface : Graphics_D3D9_RealTargetSurface();
    if (target == nullptr) return 0;
    if (target == MaskD3D9.ScreenSurface) {
        BindMaskScreen();
    } else {
        Graphics_D3D9_StateCache_SetRenderTarget(0, target);
        Direct3D9Object_Release(target);
    }
    Graphics_SetupDrawTargetDepthBuffer();
    RestoreDrawArea();
    D3D9State.Draw.BlendDirty = 1;
    return 0;
}

// The whole mask buffer, already filled, into the mask image; the flag is not used.
int Mask_D3D9_Fill(int)
{
    return Upload(MaskD3D9.ImageTexture, Mask_ScreenRect());
}

// The buffer's rectangle, already cut to the mask screen, cut to the draw area, into the mask image.
int Mask_D3D9_UpdateRect(const RECT* rect)
{
    const int* area = GraphicsDrawState.DrawArea;
    RECT clipped = *rect;
    Mask_ClipRect(&clipped, RECT{area[0], area[1], area[2], area[3]});
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return 0;
    return Upload(MaskD3D9.ImageTexture, clipped);
}

#define HV_MASK_D3D9_BODY(name, params, args) Mask_D3D9_##name,
MASK_PLATFORM_BODIES MaskD3D9Bodies = {HV_MASK_PLATFORM(HV_MASK_D3D9_BODY)};
#undef HV_MASK_D3D9_BODY

} // namespace Harvo

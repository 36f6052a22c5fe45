// Direct3D 9 shadow maps: a one-level, one-channel render-target texture
// that receives the depth values and a depth surface of its own, drawing
// into them, and the constants through which the standard 3D shaders see the
// three shadow-map slots (parameters from pixel float 18, matrices from
// vertex float 44). Device objects live in the handle's back-end part.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Draw, HvGraphicsD3D9Format,
// HvGraphicsD3D9StateCache, HvGraphicsD3D9Target, HvGraphicsD3D9Transform,
// ../HvGraphicsShadowMap; reads the records of ../HvHandle.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsShader.h"
#include "../HvHandle.h"
#include "../HvLog.h"

namespace Harvo {

namespace {

enum SHADOW_MAP_D3D9 {
    SHADOW_MAP_D3D9_TEXTURE,
    SHADOW_MAP_D3D9_SURFACE,
    SHADOW_MAP_D3D9_DEPTH,
};

const int UINT16_COLOR_FORMAT = 42;
const int FLOAT16_COLOR_FORMAT = 43;
const int FLOAT32_COLOR_FORMAT = 44;
const int DEPTH_SIZE_16 = 0;
const int DEPTH_SIZE_32 = 2;
const int PS_SHADOW_PARAMS = 18;
const int VS_SHADOW_MATRICES = 44;

template <typename OBJECT>
OBJECT*& ObjectOf(SHADOW_MAP_HANDLE* shadowMap, int index)
{
    return reinterpret_cast<OBJECT*&>(shadowMap->BackEndObjects[index]);
}

int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

int Graphics_D3D9_CreateShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap, int onWorker)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    bool bits16 = shadowMap->ChannelBits == 16;
    int colour = !bits16 ? FLOAT32_COLOR_FORMAT : shadowMap->FloatFormat ? FLOAT16_COLOR_FORMAT : UINT16_COLOR_FORMAT;
    shadowMap->BackEndColorFormat = colour;
    shadowMap->BackEndDepthFormat = bits16 ? DEPTH_SIZE_16 : DEPTH_SIZE_32;
    D3DFORMAT format = Graphics_D3D9_FormatOfRole(colour);
    if (format == D3DFMT_UNKNOWN) {
        return Fail(L"シャドウマップデータ用のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    }
    UINT width = static_cast<UINT>(shadowMap->Width), height = static_cast<UINT>(shadowMap->Height);
    IDirect3DSurface9*& depth = ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_DEPTH);
    if (depth == nullptr &&
        Direct3DDevice9_CreateDepthStencilSurface_ASync(width, height,
                                                        Graphics_D3D9_DepthFormat(shadowMap->BackEndDepthFormat),
                                                        D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr, onWorker) != S_OK) {
        depth = nullptr;
        return Fail(L"シャドウマップ用深度サーフェスの作成に失敗しました\n");
    }
    IDirect3DTexture9*& texture = ObjectOf<IDirect3DTexture9>(shadowMap, SHADOW_MAP_D3D9_TEXTURE);
    if (texture != nullptr) return 0;
    if (Direct3DDevice9_CreateTexture_ASync(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                            &texture, nullptr, onWorker) != S_OK) {
        texture = nullptr;
        return Fail(L"シャドウマップ用テクスチャの作成に失敗しました\n");
    }
    IDirect3DSurface9*& surface = ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_SURFACE);
    if (Direct3DTexture9_GetSurfaceLevel_ASync(texture, 0, &surface, onWorker) != S_OK) {
        surface = nullptr;
        return Fail(L"シャドウマップ用テクスチャのサーフェスアドレスの取得に失敗しました\n");
    }
    return 0;
}

int Graphics_D3D9_ReleaseShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap)
{
    IDirect3DSurface9*& surface = ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_SURFACE);
    Graphics_D3D9_FlushVertexBatch(0);
    // Still the draw target: drawing goes back to the screen before the surfaces go.
    if (surface != nullptr && D3D9State.Targets[0] == surface) Graphics_D3D9_BindScreenTarget();
    Direct3D9Object_ReleaseAndClear(ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_DEPTH));
    Direct3D9Object_ReleaseAndClear(surface);
    IDirect3DTexture9*& texture = ObjectOf<IDirect3DTexture9>(shadowMap, SHADOW_MAP_D3D9_TEXTURE);
    for (DWORD i = 0; i < D3D9_STAGE_COUNT; i++) {
        if (texture != nullptr && D3D9State.Textures[i] == texture) Graphics_D3D9_StateCache_SetTexture(i, nullptr);
    }
    Direct3D9Object_ReleaseAndClear(texture);
    return 0;
}

// The shadow switch the graphics core hands over (its lighting-shader setter passes the inverse of the
// application's value); it travels in the last float of the shadow-map parameters.
int ShadowSwitch;

// A fade range goes to the shaders as its reciprocal, so that the shadow test spends one multiply on it (which
// the fullest shader model 2 forms have room for); a range of 0 shadows at once.
const float SHADOW_AT_ONCE = 1e30f;

// Per slot five floats at fixed places of 4 registers (bias, the fade range's reciprocal, the three light
// values); the last float is the shadow switch.
int Graphics_D3D9_RefreshShadowMapParams()
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    float block[16];
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        float* params = block + slot * 5;
        Graphics_ShadowSlotParams(slot, params);
        params[1] = params[1] > 0.0f ? 1.0f / params[1] : SHADOW_AT_ONCE;
    }
    block[15] = ShadowSwitch ? 1.0f : 0.0f;
    Graphics_D3D9_SetBackendConstants(D3D9_CONSTANT_PIXEL_FLOAT, PS_SHADOW_PARAMS, block, 4);
    return 0;
}

// An unchanged switch keeps the batch (a re-apply pass sends it all the same).
int SetShadowSwitchBody(int flag)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    int value = flag ? 1 : 0;
    if (!D3D9State.ForceResend && value == ShadowSwitch) return 0;
    if (!D3D9State.ForceResend) Graphics_D3D9_FlushVertexBatch(0);
    ShadowSwitch = value;
    return Graphics_D3D9_RefreshShadowMapParams();
}

int Graphics_D3D9_RefreshShadowMapMatrices()
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        float rows[16];
        Graphics_ShadowSlotMatrix(slot, rows);
        Graphics_D3D9_SetBackendConstants(D3D9_CONSTANT_VERTEX_FLOAT, VS_SHADOW_MATRICES + 4 * slot, rows, 4);
    }
    return 0;
}

int Graphics_D3D9_SetUseShadowMap(int, SHADOW_MAP_HANDLE*)
{
    Graphics_D3D9_InvalidatePrepare();
    return 0;
}

// The draw-target switch has bound the map's surface and depth surface; its texture leaves the stages. The
// core clears the map after this.
int Graphics_D3D9_BeginShadowMapDraw(SHADOW_MAP_HANDLE* shadowMap)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    IDirect3DTexture9* texture = ObjectOf<IDirect3DTexture9>(shadowMap, SHADOW_MAP_D3D9_TEXTURE);
    for (DWORD i = 0; i < D3D9_STAGE_COUNT; i++) {
        if (texture != nullptr && D3D9State.Textures[i] == texture) Graphics_D3D9_StateCache_SetTexture(i, nullptr);
    }
    Graphics_D3D9_InvalidatePrepare();
    return 0;
}

int Graphics_D3D9_EndShadowMapDraw(SHADOW_MAP_HANDLE*)
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_InvalidatePrepare();
    return 0;
}

} // namespace

IDirect3DSurface9* Graphics_D3D9_ShadowMapSurface(SHADOW_MAP_HANDLE* shadowMap)
{
    return ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_SURFACE);
}

IDirect3DSurface9* Graphics_D3D9_ShadowMapDepth(SHADOW_MAP_HANDLE* shadowMap)
{
    return ObjectOf<IDirect3DSurface9>(shadowMap, SHADOW_MAP_D3D9_DEPTH);
}

IDirect3DTexture9* Graphics_D3D9_ShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap)
{
    return ObjectOf<IDirect3DTexture9>(shadowMap, SHADOW_MAP_D3D9_TEXTURE);
}

void Graphics_D3D9_ReleaseShadowMaps()
{
    Handle_ForEachBlock(HANDLE_TYPE_SHADOWMAP,
                        [](HANDLE_HEADER* block) { Graphics_D3D9_ReleaseShadowMapTexture(reinterpret_cast<SHADOW_MAP_HANDLE*>(block)); });
}

void Graphics_D3D9_RecreateShadowMaps()
{
    Handle_ForEachBlock(HANDLE_TYPE_SHADOWMAP,
                        [](HANDLE_HEADER* block) { Graphics_D3D9_CreateShadowMapTexture(reinterpret_cast<SHADOW_MAP_HANDLE*>(block), 0); });
}

void Graphics_D3D9_FillShadowMapBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->SetLightingShaderFlag = SetShadowSwitchBody;
    b->SetPixelOptionC = SetShadowSwitchBody;
    b->CreateShadowMap = Graphics_D3D9_CreateShadowMapTexture;
    b->ReleaseShadowMap = Graphics_D3D9_ReleaseShadowMapTexture;
    b->BeginShadowMapDraw = Graphics_D3D9_BeginShadowMapDraw;
    b->EndShadowMapDraw = Graphics_D3D9_EndShadowMapDraw;
    b->SetUseShadowMap = Graphics_D3D9_SetUseShadowMap;
    b->UpdateShadowMapParams = Graphics_D3D9_RefreshShadowMapParams;
    b->UpdateShadowMapMatrices = Graphics_D3D9_RefreshShadowMapMatrices;
}

} // namespace Harvo

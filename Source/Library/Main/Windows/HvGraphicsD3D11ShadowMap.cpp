// Direct3D 11 shadow maps: a one-channel colour render target holding the
// depth as a colour value with a depth buffer of its own, drawing into it,
// and the two built-in constant-buffer areas through which the 3D shaders see
// the three shadow-map slots (per-slot parameters in the pixel auxiliary
// record, per-slot matrices in the vertex auxiliary record).
// Calls: ../HvGraphicsShadowMap, HvD3D11Wrap, HvD3D11WrapContext,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst, HvGraphicsD3D11Texture;
// reads the records of HvGraphicsD3D11Caps, ../HvGraphicsState.
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Texture.h"

#include "../HvLog.h"

namespace Harvo {

namespace {

// Creates, releases and publishes the GPU side of a shadow map whose objects sit in the handle's
// BackEndObjects array. Creation picks the formats, then builds the depth pair and after it the
// colour texture with its target and resource views; release unbinds what the state cache still
// holds before it frees anything. The two update functions rewrite the system-memory constant
// records for the slots and mark them changed. At draw time the slot table in GraphicsDrawState is
// walked, either to bind the resource views directly or to add them to a draw's own view list.
const int FLOAT16_COLOR_FORMAT = 43;
const int FLOAT32_COLOR_FORMAT = 44;
const int UINT16_COLOR_FORMAT = 42;
const int DEPTH_FORMAT_16 = 0;
const int DEPTH_FORMAT_32 = 2;
const int PARAMETER_FLOATS = 8;
const int MATRIX_FLOATS = 16;


// Returns a reference to the array entry itself, so a device call given its address stores the new
// object straight into the handle. OBJECT must match what the index holds, because the cast checks
// nothing.
template <typename OBJECT>
OBJECT*& ObjectOf(SHADOW_MAP_HANDLE* shadowMap, int index)
{
    return reinterpret_cast<OBJECT*&>(shadowMap->BackEndObjects[index]);
}

// The read-only form hands out a copy of the pointer, so callers cannot replace the handle's entry
// through it.
template <typename OBJECT>
OBJECT* ObjectOf(const SHADOW_MAP_HANDLE* shadowMap, int index)
{
    return static_cast<OBJECT*>(shadowMap->BackEndObjects[index]);
}

// Any index other than DEPTH_FORMAT_16 yields the 32-bit entry.
const D3D11_DEPTH_FORMAT& DepthFormatOf(int index)
{
    return index == DEPTH_FORMAT_16 ? D3D11Formats.Depth16 : D3D11Formats.Depth32;
}

// Makes the map's own depth texture and view, reading BackEndDepthFormat, which must therefore be
// set before the call. Both objects land in the handle; -1 means one of them could not be made,
// and the reason is logged.
int CreateDepth(SHADOW_MAP_HANDLE* shadowMap, int onWorker)
{
    if (shadowMap->BackEndObjects[SHADOW_MAP_D3D11_DEPTH_TEXTURE] != nullptr) return 0;
    const D3D11_DEPTH_FORMAT& format = DepthFormatOf(shadowMap->BackEndDepthFormat);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(shadowMap->Width);
    desc.Height = static_cast<UINT>(shadowMap->Height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format.Texture;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D*& texture = ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_DEPTH_TEXTURE);
    if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &texture, onWorker) < 0 || texture == nullptr) {
        // The entry is a reference into the handle, so clearing it leaves the release function
        // nothing stale to free.
        texture = nullptr;
        Log_AddTextW(L"シャドウマップ用深度バッファテクスチャの作成に失敗しました\n");
        return -1;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
    // The view takes its own format from the pair, separate from the texture's. The zeroed rest of
    // the description selects mip 0 and a writable view.
    view.Format = format.DepthView;
    view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    ID3D11DepthStencilView*& depthView = ObjectOf<ID3D11DepthStencilView>(shadowMap, SHADOW_MAP_D3D11_DEPTH_VIEW);
    if (D3D11Device_CreateDepthStencilView_ASync(texture, &view, &depthView, onWorker) < 0 || depthView == nullptr) {
        depthView = nullptr;
        Log_AddTextW(L"シャドウマップ用深度ステンシルビューの作成に失敗しました\n");
        return -1;
    }
    return 0;
}

// Makes the texture the depth values are drawn into and the two views on it, all three in the same
// format. A map that already has its colour texture is left untouched.
int CreateColour(SHADOW_MAP_HANDLE* shadowMap, DXGI_FORMAT format, int onWorker)
{
    if (shadowMap->BackEndObjects[SHADOW_MAP_D3D11_TEXTURE] != nullptr) return 0;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(shadowMap->Width);
    desc.Height = static_cast<UINT>(shadowMap->Height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    // Both flags are needed: the map is first drawn into as a target and later read by shaders,
    // and each view below requires its own flag.
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D*& texture = ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_TEXTURE);
    if (D3D11Device_CreateTexture2D_ASync(&desc, nullptr, &texture, onWorker) < 0 || texture == nullptr) {
        texture = nullptr;
        Log_AddTextW(L"シャドウマップ用テクスチャの作成に失敗しました\n");
        return -1;
    }
    D3D11_RENDER_TARGET_VIEW_DESC target = {};
    target.Format = format;
    target.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    ID3D11RenderTargetView*& targetView = ObjectOf<ID3D11RenderTargetView>(shadowMap, SHADOW_MAP_D3D11_TARGET_VIEW);
    if (D3D11Device_CreateRenderTargetView_ASync(texture, &target, &targetView, onWorker) < 0 ||
        targetView == nullptr) {
        targetView = nullptr;
        Log_AddFormatW(L"シャドウマップ用レンダーターゲットビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                       format, shadowMap->Width, shadowMap->Height);
        return -1;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC resource = {};
    resource.Format = format;
    resource.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    // The zeroed description would ask for a view of no mip levels, which Direct3D 11 rejects, so
    // the single level is named here.
    resource.Texture2D.MipLevels = 1;
    ID3D11ShaderResourceView*& resourceView =
        ObjectOf<ID3D11ShaderResourceView>(shadowMap, SHADOW_MAP_D3D11_RESOURCE_VIEW);
    if (D3D11Device_CreateShaderResourceView_ASync(texture, &resource, &resourceView, onWorker) < 0 ||
        resourceView == nullptr) {
        resourceView = nullptr;
        Log_AddFormatW(
            L"シャドウマップ用シェーダーリソースビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n", format,
            shadowMap->Width, shadowMap->Height);
        return -1;
    }
    return 0;
}

// Looks up the record behind a slot's handle; callers treat null as an empty slot.
const SHADOW_MAP_HANDLE* SlotRecord(int slot)
{
    return Graphics_GetShadowMapRecord(GraphicsDrawState.ShadowMapSlots[slot], 1);
}

} // namespace

// Records the chosen formats in the handle, then creates the depth objects and the colour objects;
// a depth failure ends the call before any colour work. Returns 0 or -1.
int Graphics_D3D11_CreateShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap, int onWorker)
{
    bool bits16 = shadowMap->ChannelBits == 16;
    // FloatFormat matters only at 16 bits. With ChannelBits 16 it selects 43 when set and 42 when
    // not; with ChannelBits 32 the result is 44 either way, paired with depth format 2.
    int colour = !bits16 ? FLOAT32_COLOR_FORMAT : shadowMap->FloatFormat ? FLOAT16_COLOR_FORMAT : UINT16_COLOR_FORMAT;
    shadowMap->BackEndColorFormat = colour;
    shadowMap->BackEndDepthFormat = bits16 ? DEPTH_FORMAT_16 : DEPTH_FORMAT_32;
    DXGI_FORMAT format = D3D11Formats.Roles[colour];
    // The role table has no usable format for this choice, so the call fails before creating
    // anything.
    if (format == DXGI_FORMAT_UNKNOWN) {
        Log_AddTextW(L"シャドウマップデータ用のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
        return -1;
    }
    if (CreateDepth(shadowMap, onWorker) < 0) return -1;
    return CreateColour(shadowMap, format, onWorker);
}

int Graphics_D3D11_ReleaseShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap)
{
    // A map still bound as the draw screen is unbound first: the state cache would go on naming its views.
    ID3D11RenderTargetView* target = ObjectOf<ID3D11RenderTargetView>(shadowMap, SHADOW_MAP_D3D11_TARGET_VIEW);
    if (target != nullptr && D3D11State.TargetViews[0] == target) {
        Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, 0);
    }
    // The null test keeps a map without a depth view from matching an empty cache entry, since
    // null would equal null.
    if (D3D11State.DepthView != nullptr &&
        D3D11State.DepthView == ObjectOf<ID3D11DepthStencilView>(shadowMap, SHADOW_MAP_D3D11_DEPTH_VIEW)) {
        Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
    }
    D3D11_ReleaseObject(ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_TEXTURE), D3D11Texture2D_Release);
    // A draw of the map may still wait in the batch: the view releaser draws it first and unbinds the view.
    ID3D11ShaderResourceView*& view = ObjectOf<ID3D11ShaderResourceView>(shadowMap, SHADOW_MAP_D3D11_RESOURCE_VIEW);
    Graphics_D3D11_ReleaseShaderResourceView(view);
    // This writes through the reference, so the handle no longer names the released view.
    view = nullptr;
    D3D11_ReleaseObject(ObjectOf<ID3D11RenderTargetView>(shadowMap, SHADOW_MAP_D3D11_TARGET_VIEW),
                        D3D11RenderTargetView_Release);
    D3D11_ReleaseObject(ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_DEPTH_TEXTURE), D3D11Texture2D_Release);
    D3D11_ReleaseObject(ObjectOf<ID3D11DepthStencilView>(shadowMap, SHADOW_MAP_D3D11_DEPTH_VIEW),
                        D3D11DepthStencilView_Release);
    return 0;
}

// Refills the parameters of every slot, not just a changed one. Without a device there is no
// record to fill, and the call still answers 0.
int Graphics_D3D11_UpdateShadowMapParams()
{
    if (!D3D11_IsDeviceCreated()) return 0;
    float* entries = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_AUX);
    // Each slot owns eight consecutive floats, so slot 1 starts at float 8 and slot 2 at float 16.
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) Graphics_ShadowSlotParams(slot, entries + slot * PARAMETER_FLOATS);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_PIXEL_AUX);
    return 0;
}

int Graphics_D3D11_UpdateShadowMapMatrices()
{
    if (!D3D11_IsDeviceCreated()) return 0;
    float* entries = Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_AUX);
    // A matrix takes sixteen floats, so slot 1 starts at float 16 and slot 2 at float 32.
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) Graphics_ShadowSlotMatrix(slot, entries + slot * MATRIX_FLOATS);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_AUX);
    return 0;
}

// Binds nothing and ignores which slot changed. The settings flag makes the next draw run its
// prologue even when its draw flags equal the last ones.
int Graphics_D3D11_SetShadowMapSlot(int, SHADOW_MAP_HANDLE*)
{
    D3D11State.Draw.ShaderReselect = 1;
    D3D11State.Draw.SettingsChanged = 1;
    return 0;
}

// The draw-screen switch binds the map and its depth buffer, and the switch back puts the earlier targets back.
int Graphics_D3D11_BeginShadowMapDraw(SHADOW_MAP_HANDLE*)
{
    return 0;
}

int Graphics_D3D11_EndShadowMapDraw(SHADOW_MAP_HANDLE*)
{
    return 0;
}

// Nothing to prepare: deletion releases the map's objects itself.
int Graphics_D3D11_ShadowMap_PrepareDelete()
{
    return 0;
}

// Hands out the handle's own pointers without adding a reference, so they are valid only until the
// map is released. Both are null for a map that was never created.
void Graphics_D3D11_ShadowMapTarget(const SHADOW_MAP_HANDLE* shadowMap, ID3D11Texture2D** texture,
                                    ID3D11RenderTargetView** view)
{
    *texture = ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_TEXTURE);
    *view = ObjectOf<ID3D11RenderTargetView>(shadowMap, SHADOW_MAP_D3D11_TARGET_VIEW);
}

void Graphics_D3D11_ShadowMapDepth(const SHADOW_MAP_HANDLE* shadowMap, ID3D11Texture2D** texture,
                                   ID3D11DepthStencilView** view)
{
    *texture = ObjectOf<ID3D11Texture2D>(shadowMap, SHADOW_MAP_D3D11_DEPTH_TEXTURE);
    *view = ObjectOf<ID3D11DepthStencilView>(shadowMap, SHADOW_MAP_D3D11_DEPTH_VIEW);
}

ID3D11ShaderResourceView* Graphics_D3D11_ShadowMapResourceView(const SHADOW_MAP_HANDLE* shadowMap)
{
    return ObjectOf<ID3D11ShaderResourceView>(shadowMap, SHADOW_MAP_D3D11_RESOURCE_VIEW);
}

// Binds the views of all slots in one run and returns 1, or returns 0 and leaves the bindings
// alone when no slot has a record.
int Graphics_D3D11_BindShadowMapViews()
{
    ID3D11ShaderResourceView* views[SHADOW_MAP_SLOTS] = {};
    int bound = 0;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        const SHADOW_MAP_HANDLE* shadowMap = SlotRecord(slot);
        if (shadowMap == nullptr) continue;
        views[slot] = Graphics_D3D11_ShadowMapResourceView(shadowMap);
        bound = 1;
    }
    // Empty slots go out as null. With only slot 1 in use the run is null, view, null, which
    // clears whatever the neighbouring slots held.
    if (bound) Graphics_D3D11_StateCache_SetShaderResources(D3D11_SHADOW_MAP_RESOURCE_SLOT, SHADOW_MAP_SLOTS, views);
    return bound;
}

// Writes the views into the caller's array at their absolute resource slots and returns the new
// length of the list. The array must reach past the last shadow-map slot, and the caller's own
// entries must lie below the first one.
int Graphics_D3D11_AddShadowMapResources(ID3D11ShaderResourceView** views, int count)
{
    if (GraphicsDrawState.ShadowMapSlotCount <= 0) return count;
    // The filter mode speaks for the draw's own textures; these samplers leave it known, else every draw's
    // prologue would set it again over all slots and undo them.
    int filterMode = D3D11State.TextureFilterMode;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        if (GraphicsDrawState.ShadowMapSlots[slot] <= 0) continue;
        const SHADOW_MAP_HANDLE* shadowMap = SlotRecord(slot);
        if (shadowMap == nullptr) continue;
        int index = D3D11_SHADOW_MAP_RESOURCE_SLOT + slot;
        views[index] = Graphics_D3D11_ShadowMapResourceView(shadowMap);
        // Clamping makes a lookup outside the map read its edge texel instead of wrapping to the
        // opposite side.
        Graphics_D3D11_StateCache_SetSamplerAddressUVW(D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                                       D3D11_TEXTURE_ADDRESS_CLAMP, index);
        Graphics_D3D11_StateCache_SetSamplerFilter(D3D11_FILTER_MIN_MAG_MIP_LINEAR, index);
        // The length becomes one past the highest slot used. With slots 0 and 2 in use it ends at
        // the base slot plus 3, and the entry for slot 1 keeps what the caller put there.
        count = index + 1;
    }
    D3D11State.TextureFilterMode = filterMode;
    return count;
}

} // namespace Harvo

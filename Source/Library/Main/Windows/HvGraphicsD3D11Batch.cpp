// Direct3D 11 vertex batch and draw prologue: the pending-vertex buffer with
// its vertex layouts, the flush that draws it, the room check of every
// drawer, the draw colour, the draw-setting cache setters and the prologue
// that brings the state cache in line with the core's draw state. Works on the
// batch and draw-setting blocks of D3D11State.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvGraphicsD3D11StateShaders, ../HvGraphicsLight,
// ../HvModelRender, ../HvSystem; reads the records of HvGraphicsD3D11Caps, HvGraphicsD3D11Draw,
// ../HvGraphics, ../HvGraphicsState, ../HvGraphicsTransform.
#include "../HvGraphics.h"
#include "HvGraphicsD3D11State.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvModel.h"
#include "../HvSystem.h"

#include <cstring>

namespace Harvo {

// Gathers vertices in one dynamic buffer and draws them together when the kind, topology, room or
// a setting forces a flush. A draw needs the prologue first, because its setters flush what is
// pending before they store a new value. Graphics_D3D11_VertexBatch_Reserve then gives the write
// position, the caller fills it, and Graphics_D3D11_VertexBatch_Advance counts the vertices. A
// flush restarts the buffer, so a reserved pointer must not be kept across one. The wanted values
// sit in the core's state blocks and the current ones in D3D11State; the prologue sends just the
// differences.
const int VERTEX_LAYOUT_STRIDE[VERTEX_LAYOUT_COUNT] = {20, 28, 40, 16, 24, 48, 88, 40};
// Whole vertices that fit in the buffer, index for index with the strides above. A changed stride
// must be changed here too, or the room check lets a batch run past the buffer or flush early.
const int VERTEX_LAYOUT_CAPACITY[VERTEX_LAYOUT_COUNT] = {
    VERTEX_BATCH_BYTES / 20, VERTEX_BATCH_BYTES / 28, VERTEX_BATCH_BYTES / 40, VERTEX_BATCH_BYTES / 16,
    VERTEX_BATCH_BYTES / 24, VERTEX_BATCH_BYTES / 48, VERTEX_BATCH_BYTES / 88, VERTEX_BATCH_BYTES / 40};
// The row is the batch kind, the column the sub-kind, and the value an index into the two tables
// above. The last column of row 1 shares layout 0 with the first column of row 0.
const int VERTEX_BATCH_LAYOUT[2][3] = {{0, 1, 2}, {3, 4, 0}};

namespace {

// Values outside the table fall back rather than index past it: a kind other than 1 takes row 0, a
// sub-kind outside 0 to 2 takes column 0. Kind 1 with sub-kind 1 gives layout 4, so a stride of 24
// bytes.
int CurrentLayout()
{
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    int kind = b.Kind == 1 ? 1 : 0;
    int sub = b.SubKind >= 0 && b.SubKind <= 2 ? b.SubKind : 0;
    return VERTEX_BATCH_LAYOUT[kind][sub];
}

// Passes 0 for onWorker, so the flush runs here instead of being posted again. The kind was
// sign-extended into the parameter, so -1 (keep the current kind) arrives as -1.
int RenderVertexBatchCallback(D3D11_CALL_REQUEST* request)
{
    return Graphics_D3D11_RenderVertexBatch(static_cast<int>(request->Params[0]), 0);
}

// Gate of the draw setters: -1 without a device, 0 when the value is already cached, 1 when the
// caller must store it. The flush has to come before the caller changes the cache, so that pending
// vertices keep the old setting. ForceResend lets an equal value through.
int DrawSetterBegin(bool same)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    if (same && !D3D11State.Draw.ForceResend) return 0;
    Graphics_D3D11_StateCache_Flush();
    return 1;
}

// The texture setters (draw texture, blend texture, blend parameters) only store while the whole cache is
// re-sent: the re-send finds the batch drawn or, on a new device, empty.
int TextureSetterBegin(bool same)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    if (same && !D3D11State.Draw.ForceResend) return 0;
    if (!D3D11State.Draw.ForceResend) Graphics_D3D11_StateCache_Flush();
    return 1;
}

// The field is passed by reference so that one routine can compare and store any of the options.
// The value is also written to the pixel constants, reduced to 0 or 1, while the cache keeps the
// raw value for the next comparison.
int SetPixelOption(int& cached, int value, int floatFirst, int floatCount, bool asInt)
{
    int begun = DrawSetterBegin(cached == value);
    if (begun <= 0) return begun;
    cached = value;
    float* p = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_BASE);
    for (int i = 0; i < floatCount; i++) {
        if (asInt) {
            // Stores the integer bit pattern: an integer 1 and 1.0f differ in memory, so asInt
            // must match the type the shader declares for this constant.
            reinterpret_cast<int*>(p)[floatFirst + i] = value != 0 ? 1 : 0;
        } else {
            p[floatFirst + i] = value != 0 ? 1.0f : 0.0f;
        }
    }
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_PIXEL_BASE);
    D3D11State.Draw.ShaderReselect = 1;
    return 0;
}

// Picks the 3D or 2D depth settings by flag and calls a setter only for a value that differs from
// the cached descriptors, because an unneeded setter call could break up a batch.
void PrologueDepth(int flags)
{
    const D3D11_STATE_CACHE& s = D3D11State;
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    const D3D11_DEPTH_SETTING d = (flags & DRAW_FLAG_DEPTH_3D) != 0
                                      ? D3D11_DEPTH_SETTING{g.ZTest3D, g.ZWrite3D, g.ZCompare3D, g.ZBias3D}
                                      : D3D11_DEPTH_SETTING{g.ZTest2D, g.ZWrite2D, g.ZCompare2D, g.ZBias2D};
    // The cached write mask is reduced to 0 or 1, as is the wanted value below, so that any
    // nonzero Write compares equal to an enabled mask.
    int cachedWrite = s.DepthStencilDesc.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? 1 : 0;
    if (d.Enable != 0) {
        if (s.DepthStencilDesc.DepthEnable == 0) Graphics_D3D11_StateCache_SetDepthEnable(1);
        if ((d.Write != 0 ? 1 : 0) != cachedWrite) Graphics_D3D11_StateCache_SetDepthWriteEnable(d.Write);
        if (static_cast<int>(s.DepthStencilDesc.DepthFunc) != d.Function) Graphics_D3D11_StateCache_SetDepthFunc(d.Function);
        if (s.RasterizerDesc.DepthBias != d.Bias) Graphics_D3D11_StateCache_SetDepthBias(d.Bias);
        return;
    }
    // With the test off, writing is turned off as well. The compare function and bias stay as they
    // are and are compared again when the test comes back.
    if (s.DepthStencilDesc.DepthEnable != 0) Graphics_D3D11_StateCache_SetDepthEnable(0);
    if (cachedWrite) Graphics_D3D11_StateCache_SetDepthWriteEnable(0);
}

// Works out how the texture's alpha is used, sends the differing settings and only then applies
// the draw mode, since the setters called here raise ShaderReselect, which the last check reads.
void PrologueShaderSelection(int flags)
{
    const D3D11_CORE_DRAW_STATE& core = D3D11CoreDraw;
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int transparentUse = 0;
    int alphaUse = 0;
    if ((flags & DRAW_FLAG_TEXTURED) && (flags & DRAW_FLAG_TRANSPARENT)) {
        int a = (flags & DRAW_FLAG_TEXTURE_ALPHA_TEST) ? 1 : 0;
        int b = (flags & DRAW_FLAG_TEXTURE_ALPHA) ? 1 : 0;
        if (a || b) {
            // In a blend mode other than 0 and 8, either flag selects texture alpha alone. With
            // mode 0, sampling mode 1 and no keep flag, an alpha-test texture (a = 1, b = 0) also
            // ends as transparentUse 0, alphaUse 1; with sampling mode 0 it would be 1 and 0.
            if (core.BlendMode != 0 && core.BlendMode != 8) {
                alphaUse = 1;
            } else if (!(flags & DRAW_FLAG_KEEP_ALPHA_TEST) && core.SamplingMode == 1) {
                alphaUse = 1;
            } else {
                transparentUse = a;
                alphaUse = b;
            }
        }
    }
    if (d.PixelOptionA != core.PixelOption) Graphics_D3D11_StateCache_SetPixelOptionA(core.PixelOption);
    if (d.KeepTargetAlpha != core.KeepDestAlpha) Graphics_D3D11_StateCache_SetKeepTargetAlpha(core.KeepDestAlpha);
    // The custom blend values are compared as raw bytes over the cached array's size, so the
    // core's array must be at least that large.
    if (d.BlendMode != core.BlendMode || std::memcmp(d.CustomBlend, core.CustomBlend, sizeof(d.CustomBlend)) != 0 ||
        d.UseTransparentColor != transparentUse || d.UseTextureAlpha != alphaUse) {
        Graphics_D3D11_StateCache_SetDrawBlend(core.BlendMode, core.CustomBlend, transparentUse, alphaUse);
    }
    if (d.AlphaTestMode != core.AlphaTestMode || d.AlphaTestRef != core.AlphaTestRef) {
        Graphics_D3D11_StateCache_SetAlphaTest(core.AlphaTestMode, core.AlphaTestRef);
    }
    // The draw mode is also applied again when the bound pixel shader has another origin than 1,
    // even if no setting changed.
    if (d.ShaderReselect || d.TextureChanged || (Graphics_D3D11_ShadersAvailable() && D3D11State.PixelShaderOrigin != 1)) {
        Graphics_D3D11_StateCache_ApplyDrawMode();
    }
}

// The core's anisotropy level as the samplers take it (1 to 16); the back-end has no setter of its own for it.
int DrawStateAnisotropy()
{
    const int level = GraphicsDrawState.MaxAnisotropy;
    // A level of 0 gives 1 and a level of 32 gives 16.
    return level <= 0 ? 1 : level > 16 ? 16 : level;
}

void PrologueSamplers(int flags)
{
    const D3D11_CORE_DRAW_STATE& core = D3D11CoreDraw;
    const D3D11_STATE_CACHE& s = D3D11State;
    if (core.SamplingMode != s.TextureFilterMode) Graphics_D3D11_StateCache_SetTextureFilterMode(core.SamplingMode);
    const int anisotropy = DrawStateAnisotropy();
    if (anisotropy != s.AnisotropyMode) Graphics_D3D11_StateCache_SetMaxAnisotropy(anisotropy, -1);
    // With the flag, each sampler slot follows the core's address modes. One call covers both axes
    // when they agree; otherwise just the differing axis is sent.
    if (flags & DRAW_FLAG_SAMPLER_ADDRESS) {
        for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
            int u = core.AddressU[i];
            int v = core.AddressV[i];
            const D3D11_SAMPLER_DESC& d = s.SamplerDesc[i];
            if (u == v) {
                if (static_cast<int>(d.AddressU) != u || static_cast<int>(d.AddressV) != u) {
                    Graphics_D3D11_StateCache_SetSamplerAddress(u, i);
                }
                continue;
            }
            if (static_cast<int>(d.AddressU) != u) Graphics_D3D11_StateCache_SetSamplerAddressU(u, i);
            if (static_cast<int>(d.AddressV) != v) Graphics_D3D11_StateCache_SetSamplerAddressV(v, i);
        }
        return;
    }
    // Without the flag, slots 0 to 3 are forced to clamp, so a wrap mode left by an earlier draw
    // does not carry over.
    for (int i = 0; i < 4; i++) {
        const D3D11_SAMPLER_DESC& d = s.SamplerDesc[i];
        if (d.AddressU != D3D11_TEXTURE_ADDRESS_CLAMP || d.AddressV != D3D11_TEXTURE_ADDRESS_CLAMP) {
            Graphics_D3D11_StateCache_SetSamplerAddress(D3D11_TEXTURE_ADDRESS_CLAMP, i);
        }
    }
}

void PrologueCulling(int flags)
{
    int cached = D3D11State.RasterizerDesc.CullMode;
    if (flags & DRAW_FLAG_CULLING) {
        // Translates the Direct3D value back to the core's numbering before comparing:
        // D3D11_CULL_BACK is 3 in the API but 1 in the core, so the raw numbers would not match.
        int mode = cached == D3D11_CULL_FRONT ? 2 : cached == D3D11_CULL_BACK ? 1 : 0;
        if (mode != GraphicsDrawState.CullMode) Graphics_D3D11_StateCache_SetCullMode(GraphicsDrawState.CullMode);
        return;
    }
    if (cached != D3D11_CULL_NONE) Graphics_D3D11_StateCache_SetCullMode(0);
}

// The core's texture transform, once after each change; the next draw runs the prologue again.
void PrologueTextureTransform()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (t.TextureTransformApplied) return;
    Graphics_D3D11_StateCache_SetTextureTransform(t.TextureTransformEnabled, t.TextureTransformMatrix.m);
    t.TextureTransformApplied = 1;
    // Graphics_D3D11_DrawPrologue clears this flag on entry and calls this step near its end, so
    // the flag survives until the next check.
    D3D11State.Draw.SettingsChanged = 1;
}

} // namespace

int Graphics_D3D11_VertexBatch_CreateBuffer()
{
    Log_AddTextW(L"標準描画用の頂点バッファの作成.... ");
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = VERTEX_BATCH_BYTES;
    // Dynamic usage with CPU write access is what allows the write-discard map in
    // Graphics_D3D11_VertexBatch_Map. The buffer is not mapped here, so Write does not yet point
    // into it.
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    if (D3D11Device_CreateBuffer(&desc, nullptr, &b.Buffer) < 0 || b.Buffer == nullptr) {
        b.Buffer = nullptr;
        Log_AddTextW(L"失敗\n");
        return -1;
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

int Graphics_D3D11_VertexBatch_ReleaseBuffer()
{
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    if (b.Buffer == nullptr) return 0;
    // A buffer still mapped is unmapped before its release, provided there is a context to do it
    // with. Clearing the pointers afterwards makes a second call return at once.
    if (b.Mapped != nullptr && D3D11DeviceState.ImmediateContext != nullptr) D3D11DeviceContext_Unmap(b.Buffer, 0);
    D3D11Buffer_Release(b.Buffer);
    b.Buffer = nullptr;
    b.Mapped = nullptr;
    b.Write = nullptr;
    return 0;
}

// A failed map leaves both pointers null: no drawer writes until a later map succeeds.
void Graphics_D3D11_VertexBatch_Map()
{
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    if (b.Buffer != nullptr && b.Mapped == nullptr) {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Discard hands out fresh memory while the GPU may still read the previous batch, so there
        // is no wait. The old contents are lost, which suits a batch that restarts at vertex 0.
        if (D3D11DeviceContext_Map(b.Buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) >= 0) {
            b.Mapped = static_cast<uint8_t*>(mapped.pData);
        }
    }
    // Runs even when the buffer was already mapped: Write goes back to the start, and vertices not
    // yet drawn get overwritten.
    b.Write = b.Mapped;
}

// Draws the pending vertices, then starts an empty batch of newKind; a negative newKind keeps the
// kind. A worker call is handed to the main thread and returns -1 if that fails, otherwise the
// request's result.
int Graphics_D3D11_RenderVertexBatch(int newKind, int onWorker)
{
    if (onWorker) {
        D3D11_CALL_REQUEST request = {};
        request.Callback = RenderVertexBatchCallback;
        request.Params[0] = static_cast<uint64_t>(static_cast<int64_t>(newKind));
        return D3D11_RunOnMainThread(&request) < 0 ? -1 : request.Result;
    }
    if (!D3D11_IsDeviceCreated()) return -1;
    D3D11_STATE_CACHE& s = D3D11State;
    VERTEX_BATCH_STATE& b = s.Batch;
    // When quitting or suppressed, the vertices are dropped, not kept: the count is still reset
    // below.
    if (b.Count > 0 && !System_IsQuitRequested() && !b.Suppressed) {
        // Taken before Kind changes at the end, because the pending vertices were written in the
        // old layout.
        int layout = CurrentLayout();
        if (b.Mapped != nullptr) {
            // Direct3D 11 does not allow drawing from a buffer that is still mapped. Clearing
            // Mapped makes the map at the end fetch new memory.
            D3D11DeviceContext_Unmap(b.Buffer, 0);
            b.Mapped = nullptr;
        }
        if (b.Topology != s.Topology) Graphics_D3D11_StateCache_SetPrimitiveTopology(b.Topology);
        ID3D11InputLayout* input = Graphics_D3D11_BatchInputLayout(layout);
        if (input != s.InputLayout) Graphics_D3D11_StateCache_SetInputLayout(input);
        ID3D11VertexShader* shader = Graphics_D3D11_BatchVertexShader(layout);
        if (shader != s.VertexShader) Graphics_D3D11_StateCache_SetVertexShader(shader, 1);
        // A geometry shader left bound by another draw would process the batch's primitives too.
        if (s.GeometryShader != nullptr) Graphics_D3D11_StateCache_ResetGeometryShader();
        Graphics_D3D11_StateCache_SetVertexBuffer(b.Buffer, VERTEX_LAYOUT_STRIDE[layout]);
        // The argument is true only if no vertex colour passed to
        // Graphics_D3D11_VertexBatch_Advance had an alpha below 255.
        Graphics_D3D11_StateCache_CommitForBatchDraw(!b.Translucent);
        D3D11DeviceContext_Draw(b.Count, 0);
        GraphicsState.DrawCallCount++;
    }
    if (newKind >= 0) b.Kind = newKind;
    b.Count = 0;
    b.Translucent = 0;
    Graphics_D3D11_VertexBatch_Map();
    return 0;
}

// A model still waiting in its instanced batch was drawn before these vertices: it goes first.
uint8_t* Graphics_D3D11_VertexBatch_Reserve(int kind, int topology, int count)
{
    MV1_FlushInstancedDraw();
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    // Because of the >=, a batch stays one vertex short of capacity: with room for 10, 6 pending
    // plus 3 fit, but 6 plus 4 flush. Room is not checked again after the flush, so count itself
    // must be below the capacity. SubKind is not compared, so it must not change while vertices
    // are pending.
    if (b.Kind != kind || b.Topology != topology || b.Count + count >= VERTEX_LAYOUT_CAPACITY[CurrentLayout()]) {
        Graphics_D3D11_RenderVertexBatch(kind, 0);
        // Set after the flush, which still draws the old vertices with the old topology.
        b.Topology = topology;
    }
    // Null when the buffer could not be mapped, so callers must test it before writing.
    return b.Write;
}

// Must follow the writing of exactly count vertices at the reserved position. Write moves in
// bytes: 6 vertices of layout 0 advance it by 120. One colour with alpha below 255 marks the whole
// batch translucent until the next flush.
void Graphics_D3D11_VertexBatch_Advance(int count, uint32_t color)
{
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    if ((color >> 24) != 0xFF) b.Translucent = 1;
    b.Write += count * VERTEX_LAYOUT_STRIDE[CurrentLayout()];
    b.Count += count;
}

// Packs brightness and blend parameter into a vertex colour. Alpha 128 with red 255, green 128,
// blue 0 gives 0x80FF8000 in BGRA order and 0x800080FF otherwise; alpha is the top byte either
// way, where Graphics_D3D11_VertexBatch_Advance looks for it.
uint32_t Graphics_D3D11_MakeDrawColor()
{
    const D3D11_CORE_DRAW_STATE& c = D3D11CoreDraw;
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    bool blendAlpha = c.BlendMode != 0 || GraphicsDrawState.AlphaInNoBlendMode;
    // Blend mode 0 gives opaque vertices unless AlphaInNoBlendMode is set. The parameter is
    // masked, not clamped: 256 becomes 0, while a brightness of 300 becomes 255.
    uint32_t alpha = blendAlpha ? static_cast<uint32_t>(c.BlendParam) & 0xFF : 255;
    uint32_t r = clamp(c.BrightRed);
    uint32_t g = clamp(c.BrightGreen);
    uint32_t b = clamp(c.BrightBlue);
    if (D3D11Caps.VertexColorBGRA) return alpha << 24 | r << 16 | g << 8 | b;
    return alpha << 24 | b << 16 | g << 8 | r;
}

int Graphics_D3D11_StateCache_SetTexture(void* texture, ID3D11ShaderResourceView* view)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int begun = TextureSetterBegin(d.Texture == texture);
    if (begun <= 0) return begun;
    d.TextureChanged = 1;
    // Only a switch between a texture and none asks for another shader; going from one texture to
    // another just raises TextureChanged.
    if ((d.Texture == nullptr) != (texture == nullptr)) d.ShaderReselect = 1;
    d.Texture = texture;
    d.TextureView = view;
    d.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetBlendTexture(void* texture, ID3D11ShaderResourceView* view, int width, int height)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int begun = TextureSetterBegin(d.BlendTexture == texture);
    if (begun <= 0) return begun;
    d.TextureChanged = 1;
    d.SettingsChanged = 1;
    if ((d.BlendTexture == nullptr) != (texture == nullptr)) d.ShaderReselect = 1;
    d.BlendTexture = texture;
    d.BlendTextureView = view;
    // Guards the divisions below. Without a texture or with a size of 0, the previous sizes stay
    // in place. A 256 by 128 texture gives 0.00390625 and 0.0078125.
    if (texture != nullptr && width > 0 && height > 0) {
        d.BlendTextureWidth = static_cast<float>(width);
        d.BlendTextureHeight = static_cast<float>(height);
        d.BlendTextureInvWidth = 1.0f / width;
        d.BlendTextureInvHeight = 1.0f / height;
    }
    return 0;
}

int Graphics_D3D11_StateCache_SetBlendTextureParam(int type, const int* params)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    if (!D3D11_IsDeviceCreated()) return -1;
    // A type outside 0 to 2 is just recorded, without a flush or a change flag, and params is not
    // read.
    if (type < 0 || type > 2) {
        d.BlendTextureType = type;
        return 0;
    }
    // Each type compares only the parameters it uses: one for type 0, two for type 1, none for
    // type 2, so params may be shorter or unused accordingly.
    bool same = d.BlendTextureType == type && (type == 2 || (type == 0 && d.CrossFadeRatio == params[0]) ||
                                               (type == 1 && d.WipePosition == params[0] && d.WipeRange == params[1]));
    int begun = TextureSetterBegin(same);
    if (begun <= 0) return begun;
    if (type == 0) d.CrossFadeRatio = params[0];
    if (type == 1) {
        d.WipePosition = params[0];
        d.WipeRange = params[1];
    }
    d.BlendTextureType = type;
    d.ShaderReselect = 1;
    d.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetAlphaTest(int mode, int reference)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int begun = DrawSetterBegin(d.AlphaTestMode == mode && d.AlphaTestRef == reference);
    if (begun <= 0) return begun;
    d.AlphaTestMode = mode;
    d.AlphaTestRef = reference;
    d.SettingsChanged = 1;
    d.ShaderReselect = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetDrawBlend(int mode, const int* custom, int useTransparentColor, int useTextureAlpha)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    // Checked before the device, so a bad mode gives -1 and leaves the cache untouched. The custom
    // array is read for every valid mode and must match the cached array's size.
    if (mode < 0 || mode > D3D11_BLEND_CUSTOM_ROW) return -1;
    bool same = d.BlendMode == mode && std::memcmp(d.CustomBlend, custom, sizeof(d.CustomBlend)) == 0 &&
                d.UseTransparentColor == useTransparentColor && d.UseTextureAlpha == useTextureAlpha;
    int begun = DrawSetterBegin(same);
    if (begun <= 0) return begun;
    d.BlendMode = mode;
    std::memcpy(d.CustomBlend, custom, sizeof(d.CustomBlend));
    d.UseTransparentColor = useTransparentColor;
    d.UseTextureAlpha = useTextureAlpha;
    d.SettingsChanged = 1;
    d.ShaderReselect = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetKeepTargetAlpha(int flag)
{
    D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int begun = DrawSetterBegin(d.KeepTargetAlpha == flag);
    if (begun <= 0) return begun;
    d.KeepTargetAlpha = flag;
    d.SettingsChanged = 1;
    d.ShaderReselect = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetPixelOptionA(int value)
{
    // Floats 12 to 14 of the pixel constants take the same 0 or 1; option B uses float 15, the
    // last component of the same four-float register.
    return SetPixelOption(D3D11State.Draw.PixelOptionA, value, 12, 3, false);
}

int Graphics_D3D11_StateCache_SetPixelOptionB(int value)
{
    return SetPixelOption(D3D11State.Draw.PixelOptionB, value, 15, 1, false);
}

int Graphics_D3D11_StateCache_SetPixelOptionC(int value)
{
    // Float position 9 is written as an integer, unlike options A and B.
    return SetPixelOption(D3D11State.Draw.PixelOptionC, value, 9, 1, true);
}

namespace {

// Lights, material, colour sources and specular from the graphics core's lighting state.
void PrologueLighting(int flags)
{
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    LIGHTING_STATE& l = LightingState;
    if ((flags & DRAW_FLAG_LIGHTING) && !l.LightingOff) {
        // The light list is refreshed only while lighting is on; a change made while it is off
        // stays marked until a lit draw comes.
        if (l.LightsChanged) Graphics_UpdateEnabledLights();
        if (f.LightingEnable == 0) Graphics_D3D11_StateCache_SetLightingEnable(1);
    } else if (f.LightingEnable == 1) {
        Graphics_D3D11_StateCache_SetLightingEnable(0);
    }
    if (l.MaterialChanged) {
        l.MaterialChanged = 0;
        const MATERIAL_PARAM& m = l.Material;
        const D3D11_MATERIAL material = {{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a},
                                         {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a},
                                         {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a},
                                         {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a},
                                         m.Power};
        Graphics_D3D11_StateCache_SetMaterial(material);
    }
    int diffuseFromVertex = !l.VertexDiffuseOff;
    if (diffuseFromVertex != f.DiffuseFromVertex) Graphics_D3D11_StateCache_SetDiffuseFromVertex(diffuseFromVertex);
    int specularFromVertex = !l.VertexSpecularOff;
    if (specularFromVertex != f.SpecularFromVertex) {
        Graphics_D3D11_StateCache_SetSpecularFromVertex(specularFromVertex);
    }
    // Reduced to 0 or 1 so that it compares with the cached value; the raw flag bit could be
    // another nonzero number.
    int specular = (flags & DRAW_FLAG_SPECULAR) && !GraphicsDrawState.SpecularOff ? 1 : 0;
    if (specular != f.SpecularEnable) Graphics_D3D11_StateCache_SetSpecularEnable(specular);
}

// The alpha channel blend and the ignored texture colour are set in the graphics core alone, without a
// back-end setter: mirrored here; true when either changed.
bool MirrorCoreOnlySettings()
{
    D3D11_CORE_DRAW_STATE& core = D3D11CoreDraw;
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    if (core.KeepDestAlpha == g.KeepDestAlpha && core.PixelOption == g.IgnoreTextureColor) return false;
    core.KeepDestAlpha = g.KeepDestAlpha;
    core.PixelOption = g.IgnoreTextureColor;
    return true;
}

// The culling setter of the draw state reaches no back-end: a change of it between draws of one flag word
// shows only against the rasterizer's cached mode.
bool CullingStale(int flags)
{
    const int mode = (flags & DRAW_FLAG_CULLING) ? GraphicsDrawState.CullMode : 0;
    // Maps the core's mode to the Direct3D value, the reverse of PrologueCulling; a mode other
    // than 1 or 2 counts as no culling.
    const D3D11_CULL_MODE wanted = mode == 1 ? D3D11_CULL_BACK : mode == 2 ? D3D11_CULL_FRONT : D3D11_CULL_NONE;
    return D3D11State.RasterizerDesc.CullMode != wanted;
}

} // namespace

void Graphics_D3D11_DrawPrologue(int flags)
{
    D3D11_STATE_CACHE& s = D3D11State;
    D3D11_CORE_DRAW_STATE& core = D3D11CoreDraw;
    // Repeated here for callers that skip Graphics_D3D11_DrawPrologueIfNeeded; it must come before
    // the shader selection, which reads the mirrored values.
    MirrorCoreOnlySettings();
    // Both flags are cleared before the steps, not after. A blend or alpha-test setter called
    // below raises the first one again, so the next draw makes one more pass.
    s.Draw.SettingsChanged = 0;
    core.SettingsChanged = 0;
    PrologueLighting(flags);
    PrologueDepth(flags);
    if (static_cast<int>(s.RasterizerDesc.FillMode) != core.FillMode) Graphics_D3D11_StateCache_SetFillMode(core.FillMode);
    int fog = (flags & DRAW_FLAG_FOG) ? core.FogEnable : 0;
    if (fog != s.Fixed.FogEnable) Graphics_D3D11_StateCache_SetFogEnable(fog);
    // With a user shader, the blend, alpha-test and draw-mode choice is skipped, so these cached
    // settings stay as they were.
    if (!(flags & DRAW_FLAG_USER_SHADER)) PrologueShaderSelection(flags);
    PrologueSamplers(flags);
    PrologueCulling(flags);
    PrologueTextureTransform();
    s.Draw.LastFlags = flags;
}

void Graphics_D3D11_DrawPrologueIfNeeded(int flags)
{
    const D3D11_STATE_CACHE& s = D3D11State;
    // Called on its own line so that the mirroring happens on each draw, whatever the other
    // conditions give.
    bool mirrored = MirrorCoreOnlySettings();
    if (mirrored || D3D11CoreDraw.SettingsChanged || s.Draw.SettingsChanged || s.Draw.LastFlags != flags ||
        DrawStateAnisotropy() != s.AnisotropyMode || CullingStale(flags)) {
        Graphics_D3D11_DrawPrologue(flags);
    }
}

} // namespace Harvo

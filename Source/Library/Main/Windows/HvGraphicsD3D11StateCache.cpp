// Direct3D 11 state cache: every pipeline setter of the back-end (state
// descriptions, samplers, shaders, buffers, resources, render targets,
// viewport), the draw-mode commit that picks the pixel shader and blend row,
// the commit before a draw, the full refresh, and the default and restored
// device state. Owns D3D11_STATE_CACHE D3D11State.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Batch, HvGraphicsD3D11ShadowMap,
// HvGraphicsD3D11StateConst, HvGraphicsD3D11StateObjects,
// HvGraphicsD3D11StateShaders, HvGraphicsWin, ../HvGraphics,
// ../HvGraphicsTransform, ../HvModelRender;
// reads the records of ../HvGraphicsState, HvGraphicsD3D11,
// HvGraphicsD3D11Draw.
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Resource.h"
#include "../HvGraphicsPlatform.h"
#include "../HvModel.h"

#include <cstring>
#include <initializer_list>

namespace Harvo {

// Keeps one shared record of the Direct3D 11 pipeline state and spares the device a call when a
// setter is given what the record already holds. Fixed-function descriptions (rasterizer,
// depth-stencil, blend, samplers) are stored and flagged, and Commit turns the flagged ones into
// state objects just before a draw; shaders, buffers, views and the viewport go to the device
// context at once. Description, target and viewport setters first flush queued geometry, which was
// meant for the old state. ApplyDrawMode derives the pixel shader, alpha test and blend row from
// the draw settings. While ForceResend is set, the comparisons in the setters no longer stop a
// call, which is how RefreshAll, SetDefaults and Restore bring the device back in line with the
// record.
D3D11_STATE_CACHE D3D11State;

namespace {

// These names carry the D3D11 enum values as plain int, since the filter table and the alpha test
// fields of the draw settings are handled as int.
const int FilterPoint = D3D11_FILTER_MIN_MAG_MIP_POINT;
const int FilterLinear = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
const int FilterAnisotropic = D3D11_FILTER_ANISOTROPIC;
const int AlphaGreater = D3D11_COMPARISON_GREATER;
const int AlphaGreaterEqual = D3D11_COMPARISON_GREATER_EQUAL;

// Nonzero during a full resend. The setters then treat an equal value as a change, because the
// device may not hold what the cache says.
int Forced()
{
    return D3D11State.Draw.ForceResend;
}

// Setters that fail on this return -1 and leave the cached value as it was, so the cache does not
// claim a state that was not sent.
int NoDevice()
{
    return !D3D11_IsDeviceCreated();
}

// A description setter: -1 without a device, 0 when unchanged, else flush and store.
template <typename T>
int SetDescField(T& field, T value, int& changed)
{
    if (NoDevice()) return -1;
    if (field == value && !Forced()) return 0;
    // The flush has to come before the store: queued vertices are drawn through this same cache,
    // and storing first would draw them with the new value. The caller's changed flag then makes
    // Commit rebuild the state object, so several changes between two draws cost one rebuild.
    Graphics_D3D11_StateCache_Flush();
    field = value;
    changed = 1;
    D3D11State.Draw.SettingsChanged = 1;
    return 0;
}

// D3D11 numbers its address modes from 1 (wrap) to 5 (mirror once), so the 0 of a record that was
// never filled in is refused. SetDefaults replaces such zeros with clamp for this reason.
int ValidAddress(int mode)
{
    return mode >= D3D11_TEXTURE_ADDRESS_WRAP && mode <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
}

// Filter values are bit patterns with gaps between them, so a range check would let wrong ones
// through: 0x02 lies between two listed values and is still refused.
int KnownFilter(int filter)
{
    static const int filters[18] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55,
                                    0x80, 0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0x95, 0xD5};
    for (int f : filters) {
        if (f == filter) return 1;
    }
    return 0;
}

// A custom row uses elements 1, 2, 4 and 5 as blend factors and 3 and 6 as blend operations. The
// lookups return a negative number for a value they do not know, and one such value rejects the
// whole row. Element 0 is not checked here.
int ValidCustomBlend(const int* custom)
{
    static const int factorFields[4] = {1, 2, 4, 5};
    for (int i : factorFields) {
        if (Graphics_D3D11_CustomBlendFactor(custom[i]) < 0) return 0;
    }
    return Graphics_D3D11_CustomBlendOp(custom[3]) >= 0 && Graphics_D3D11_CustomBlendOp(custom[6]) >= 0;
}

// Two levels of flags: the one per slot tells which sampler to rebuild, the common one lets Commit
// pass over the samplers with a single test.
void MarkSampler(int index)
{
    D3D11State.SamplerChanged[index] = 1;
    D3D11State.SamplersChanged = 1;
    D3D11State.Draw.SettingsChanged = 1;
}

// Applies one change to the slots of an index (negative = all): each slot the
// predicate calls different (or every slot when forced) is flushed for once and set.
template <typename DIFFERS, typename SET>
int ForSlots(int index, DIFFERS differs, SET set)
{
    // The upper bound is not checked here, so callers must turn away an index of
    // D3D11_SAMPLER_SLOTS or more before this point. A negative index widens the loop to all
    // slots.
    int first = index < 0 ? 0 : index;
    int last = index < 0 ? D3D11_SAMPLER_SLOTS - 1 : index;
    bool flushed = false;
    for (int i = first; i <= last; i++) {
        if (!differs(D3D11State.SamplerDesc[i]) && !Forced()) continue;
        // One flush before the first write is enough, since nothing is queued between two slots of
        // the same loop. If no slot differs, there is no flush and the batch goes on growing.
        if (!flushed && !Forced()) Graphics_D3D11_StateCache_Flush();
        flushed = true;
        set(D3D11State.SamplerDesc[i]);
        MarkSampler(i);
    }
    return 0;
}

// The member pointer lets one body serve the U, V and W axes. Index -1 means all slots; anything
// lower is refused, as is a mode outside the D3D11 range.
int SetAddressField(int mode, int index, D3D11_TEXTURE_ADDRESS_MODE D3D11_SAMPLER_DESC::*field)
{
    if (NoDevice()) return -1;
    if (index < -1 || index >= D3D11_SAMPLER_SLOTS || !ValidAddress(mode)) return -1;
    auto value = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(mode);
    return ForSlots(
        index, [&](const D3D11_SAMPLER_DESC& d) { return d.*field != value; },
        [&](D3D11_SAMPLER_DESC& d) { d.*field = value; });
}

// Shared by the three shader stages: cached is the slot array of the stage and send its device
// call. One differing buffer resends the whole range, so with first 0 and count 3 a change in slot
// 1 sends slots 0 to 2. The cache is written after the send. Unlike the description setters, this
// does not flush queued draws.
int SetConstantSlots(ID3D11Buffer** cached, UINT first, UINT count, ID3D11Buffer* const* buffers,
                     void (*send)(UINT, UINT, ID3D11Buffer* const*))
{
    if (NoDevice() || first + count > static_cast<UINT>(D3D11_CONSTANT_BUFFER_SLOTS)) return -1;
    if (!Forced()) {
        bool same = true;
        for (UINT i = 0; i < count && same; i++) same = cached[first + i] == buffers[i];
        if (same) return 0;
    }
    send(first, count, buffers);
    for (UINT i = 0; i < count; i++) cached[first + i] = buffers[i];
    return 0;
}

// The library's own constant buffers at slots 0-3 of the given stages: a buffer bound there for a
// shader handle must not reach the library's shaders.
void BindBuiltInConstants(bool vertexStage, bool pixelStage)
{
    // Slot numbers are fixed by the position in these arrays and have to match the registers the
    // library's shaders read. The common buffer takes slot 0 in both stages; slots 1 to 3 differ
    // per stage. A buffer that does not exist yet is skipped and leaves its slot alone.
    D3D11_CONSTANT_BUFFER** b = D3D11ConstantBuffers.BuiltIn;
    D3D11_CONSTANT_BUFFER* vertex[4] = {b[D3D11_CB_COMMON], b[D3D11_CB_VERTEX_BASE], b[D3D11_CB_VERTEX_AUX],
                                        b[D3D11_CB_VERTEX_MODEL]};
    D3D11_CONSTANT_BUFFER* pixel[4] = {b[D3D11_CB_COMMON], b[D3D11_CB_PIXEL_BASE], b[D3D11_CB_PIXEL_AUX],
                                       b[D3D11_CB_PIXEL_FILTER]};
    for (uint32_t i = 0; i < 4; i++) {
        if (vertexStage && vertex[i] != nullptr) Graphics_D3D11_ConstantBuffer_SetVS(i, 1, &vertex[i]);
        if (pixelStage && pixel[i] != nullptr) Graphics_D3D11_ConstantBuffer_SetPS(i, 1, &pixel[i]);
    }
}

// Pixel and vertex stage get the same views, which is why a single Resources array can describe
// both. The views are read from the cache, so the caller must have stored them first.
void SendResources(int first, int count)
{
    D3D11DeviceContext_PSSetShaderResources(first, count, &D3D11State.Resources[first]);
    D3D11DeviceContext_VSSetShaderResources(first, count, &D3D11State.Resources[first]);
}

int SameSize(const D3D11_TEXTURE2D_DESC& a, const D3D11_TEXTURE2D_DESC& b)
{
    return a.Width == b.Width && a.Height == b.Height;
}

// The description is zeroed first, so an empty slot reads as 0 by 0 instead of keeping the size of
// the texture that was there before.
void DescribeTexture(ID3D11Texture2D* texture, D3D11_TEXTURE2D_DESC* desc)
{
    *desc = D3D11_TEXTURE2D_DESC{};
    if (texture != nullptr) D3D11Texture2D_GetDesc(texture, desc);
}

// The alpha test and factor colour chosen by the draw-mode commit.
struct DRAW_MODE_CHOICE {
    // Zero means no alpha test; AlphaFunc and AlphaRef are then ignored by the commit, which sends
    // its own neutral values.
    int AlphaOn;
    int AlphaFunc;
    int AlphaRef;
    // Set by SetFactor. While it is 0 the commit leaves the factor colour on the device as it is.
    int HasFactor;
    float Factor[4];
};

// The draw colour offset of the pixel base constants is 0 (its setter asks for a new shader choice).
bool ColorOffsetIsZero()
{
    // Floats 16 to 18 are the first three components of the fifth four-float register. The shaders
    // without an alpha test are chosen only while these are 0, so a change of the offset needs a
    // new run of ApplyDrawMode.
    const float* p = Graphics_D3D11_ConstantFloats(D3D11_CB_PIXEL_BASE);
    return p[16] == 0.0f && p[17] == 0.0f && p[18] == 0.0f;
}

// The user's alpha test when one is set, else the default test (greater than the reference) or none.
void UserOrDefaultAlpha(DRAW_MODE_CHOICE& c, bool defaultOn, int defaultRef)
{
    const D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    // Mode -1 stands for no user test. A user test wins over the default in both comparison and
    // reference: with a default of "above 16" and a user test of mode "less" and reference 100,
    // the result is "less than 100".
    bool user = d.AlphaTestMode != -1;
    c.AlphaOn = user || defaultOn ? 1 : 0;
    c.AlphaFunc = user ? d.AlphaTestMode : AlphaGreater;
    c.AlphaRef = user ? d.AlphaTestRef : defaultRef;
}

void SetFactor(DRAW_MODE_CHOICE& c, float r, float g, float b, float a)
{
    c.HasFactor = 1;
    c.Factor[0] = r;
    c.Factor[1] = g;
    c.Factor[2] = b;
    c.Factor[3] = a;
}

// Wipe: a hard edge at the border position, or a soft ramp of the given range.
void ChooseWipe(DRAW_MODE_CHOICE& c, int& row)
{
    const D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    int p = d.WipePosition;
    SetFactor(c, 0, 0, 0, 0);
    if (d.WipeRange <= 1) {
        // With "greater or equal", a reference of 0 would let every pixel pass, including fully
        // transparent ones. Where the texture's alpha or a transparent colour counts, position 0
        // therefore uses reference 1, so that alpha 0 still drops out.
        int reference = p == 0 && (d.UseTextureAlpha || d.UseTransparentColor) ? 1 : p;
        c.AlphaOn = 1;
        c.AlphaFunc = AlphaGreaterEqual;
        c.AlphaRef = reference;
        // The hard edge is cut by the alpha test alone, so the blend row goes back to 0. This
        // reaches the caller through the reference parameter and is the row it then commits.
        row = 0;
        SetFactor(c, 0, 0, 1, 0);
        return;
    }
    c.AlphaOn = 0;
    // Narrower ranges get a steeper ramp: the factor z is 4 up to range 64, 2 up to 128 and 1
    // above. The other three numbers go with it, so that the offset below falls to 0 exactly at
    // the knee.
    int scale = d.WipeRange <= 64 ? 1280 : d.WipeRange <= 128 ? 768 : 512;
    int knee = d.WipeRange <= 64 ? 1024 : d.WipeRange <= 128 ? 512 : 256;
    int slope = d.WipeRange <= 64 ? 64 : d.WipeRange <= 128 ? 128 : 255;
    float z = d.WipeRange <= 64 ? 4.0f : d.WipeRange <= 128 ? 2.0f : 1.0f;
    // Integer steps, traced for range 64: position 0 gives g = 1280 and w = 256 * 64 / 256 / 255 =
    // 0.251; position 128 gives g = 1280 - 642 = 638 and w = -(255 - 158) / 255 = -0.380; position
    // 255 gives g = 0 and w = -1. So w falls from slope / 255 to -1 as the wipe position rises.
    int g = scale - p * scale / 255;
    double w = g >= knee ? (g - knee) * slope / 256 / 255.0 : -(255 - g * 255 / knee) / 255.0;
    SetFactor(c, 0, 0, z, static_cast<float>(w));
}

// Texture formats whose alpha, read unfiltered, is 0 or at least 1/255: UNORM
// alpha of at most eight bits, or none (read as 1).
bool SteppedAlphaFormat(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B5G6R5_UNORM:
    case DXGI_FORMAT_B5G5R5A1_UNORM:
    case DXGI_FORMAT_B4G4R4A4_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_A8_UNORM:
        return true;
    // Formats outside the list, such as those with float or 16-bit alpha, can hold an alpha
    // between 0 and 1/255. It may round to 0 and fail the test without being 0, so the twin would
    // draw a faint pixel the test had dropped.
    default:
        return false;
    }
}

// The twin of a draw mode with the test "alpha above 0" (in 0-255 steps): a
// pixel fails it only when its alpha rounds to 0. With the vertex alpha at
// 255 and the texture's alpha in steps of 1/255 or coarser, the shader's alpha
// is then exactly 0 and a blend that ExactAlphaBlend accepts leaves the target
// as it was, so dropping the test changes no pixel.
ID3D11PixelShader* ExactAlphaTwin(const DRAW_MODE_CHOICE& c, int slice, int kind, int alphaFree)
{
    D3D11_STATE_CACHE& s = D3D11State;
    const D3D11_DRAW_SETTINGS& d = s.Draw;
    // Only the exact test "above 0" qualifies. A blend texture (slice above 0) or a nonzero colour
    // offset brings further terms into the shader, and the reasoning about exact zeros no longer
    // covers them.
    if (!c.AlphaOn || c.AlphaFunc != AlphaGreater || c.AlphaRef != 0 || slice > 0 || !ColorOffsetIsZero()) {
        return nullptr;
    }
    // The texture's alpha matters only for a single texture whose mode is not alpha-free.
    // Otherwise the format is not asked for and the filter is left out of the later check.
    bool sampled = slice == 0 && !alphaFree;
    if (sampled) {
        if (d.TextureView == nullptr) return nullptr;
        D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
        D3D11ShaderResourceView_GetDesc(d.TextureView, &view);
        if (!SteppedAlphaFormat(view.Format)) return nullptr;
    }
    // Remembered for ExactAlphaHolds, which runs at draw time. Filtering mixes neighbouring
    // texels: a quarter of alpha 1/255 and three quarters of alpha 0 give an alpha that rounds to
    // 0 but is not 0, hence the demand for point sampling when the texture's alpha is used.
    s.ExactAlphaTexture = d.Texture;
    s.ExactAlphaNeedsPoint = sampled ? 1 : 0;
    return Graphics_D3D11_UntestedPixelShader(slice, kind, d.PixelOptionA != 0, alphaFree);
}

// Source colour weighted by its alpha (or by nothing), destination by one or
// one minus source alpha, added or subtracted from the destination: with a
// source alpha of 0 every channel keeps the destination's value.
bool ExactAlphaBlend(const D3D11_RENDER_TARGET_BLEND_DESC& t)
{
    // With source alpha 0, "one minus source alpha" is 1, the same as the factor one, so the
    // destination term stays whole. Plain subtract is left out since it takes the destination away
    // from the source.
    auto keepsTarget = [](D3D11_BLEND b) { return b == D3D11_BLEND_INV_SRC_ALPHA || b == D3D11_BLEND_ONE; };
    auto adds = [](D3D11_BLEND_OP op) { return op == D3D11_BLEND_OP_ADD || op == D3D11_BLEND_OP_REV_SUBTRACT; };
    // The factor one is accepted for the alpha channel but not for colour: the source alpha is
    // itself 0 here and adds nothing, while the source colour may be anything.
    bool alphaSource = t.SrcBlendAlpha == D3D11_BLEND_SRC_ALPHA || t.SrcBlendAlpha == D3D11_BLEND_ZERO ||
                       t.SrcBlendAlpha == D3D11_BLEND_ONE;
    return t.BlendEnable && (t.SrcBlend == D3D11_BLEND_SRC_ALPHA || t.SrcBlend == D3D11_BLEND_ZERO) &&
           keepsTarget(t.DestBlend) && adds(t.BlendOp) && alphaSource && keepsTarget(t.DestBlendAlpha) &&
           adds(t.BlendOpAlpha);
}

// The state the next draw commits still lets the twin stand in: the texture it
// was chosen for, unfiltered where the texture's alpha counts, no depth or
// stencil writes (a dropped pixel writes neither), and a blend as above.
bool ExactAlphaHolds()
{
    const D3D11_STATE_CACHE& s = D3D11State;
    // Checked again at each draw because the sampler, depth and blend setters can run after
    // ApplyDrawMode made its choice, without making it choose again.
    if (s.Draw.Texture != s.ExactAlphaTexture) return false;
    if (s.ExactAlphaNeedsPoint && s.SamplerDesc[0].Filter != D3D11_FILTER_MIN_MAG_MIP_POINT) return false;
    const D3D11_DEPTH_STENCIL_DESC& z = s.DepthStencilDesc;
    // Depth testing without writing is accepted, since it leaves nothing behind. An enabled
    // stencil is refused whatever its operations are.
    if ((z.DepthEnable && z.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ZERO) || z.StencilEnable) return false;
    D3D11_BLEND_DESC blend = {};
    // Builds the description from the selected row, as the device would receive it; a failure
    // counts as "does not hold" and keeps the tested shader.
    if (Graphics_D3D11_BuildBlendDesc(s.Blend, s.BlendDesc, &blend) < 0) return false;
    // Only target 0 is examined, so independent blending per target has to be off. Alpha to
    // coverage would make the alpha decide about samples as well.
    return !blend.AlphaToCoverageEnable && !blend.IndependentBlendEnable && ExactAlphaBlend(blend.RenderTarget[0]);
}

// Binds the twin for a draw whose vertices all have alpha 255 where it still
// holds, else the draw mode's own shader; a shader the draw mode did not
// choose stays.
void ChoosePixelShaderTwin(bool fullAlpha)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (s.ExactAlphaPixelShader == nullptr) return;
    // A shader that is neither of the two was bound by someone else, for instance for a shader
    // handle, and must not be replaced by a draw-mode shader.
    if (s.PixelShader != s.ExactAlphaPixelShader && s.PixelShader != s.DrawModePixelShader) return;
    ID3D11PixelShader* shader = fullAlpha && ExactAlphaHolds() ? s.ExactAlphaPixelShader : s.DrawModePixelShader;
    if (shader == s.PixelShader) return;
    // Bound directly and not through SetPixelShader, so the origin and handle marks keep
    // describing the draw mode's choice. Swapping between the two shaders is a detail of the draw
    // and flushes nothing.
    D3D11DeviceContext_PSSetShader(shader, nullptr, 0);
    s.PixelShader = shader;
}

} // namespace

// The batch first, then a model waiting in its instanced batch: both were queued before the change.
void Graphics_D3D11_StateCache_Flush()
{
    // Setters call this before they touch the cache. Both calls may draw, and those draws read the
    // cached state as it stands now.
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

int Graphics_D3D11_StateCache_SetFillMode(int mode)
{
    // The mode is given in D3D11 numbering, unlike the cull mode below.
    if (mode != D3D11_FILL_WIREFRAME && mode != D3D11_FILL_SOLID) return -1;
    return SetDescField(D3D11State.RasterizerDesc.FillMode, static_cast<D3D11_FILL_MODE>(mode),
                        D3D11State.RasterizerChanged);
}

int Graphics_D3D11_StateCache_SetCullMode(int mode)
{
    // The caller's numbering is 1 for back and 2 for front, with no culling for other values;
    // D3D11 uses 3 and 2 for those two. RefreshAll has to translate the stored value back before
    // it calls this setter.
    D3D11_CULL_MODE cull = mode == 1 ? D3D11_CULL_BACK : mode == 2 ? D3D11_CULL_FRONT : D3D11_CULL_NONE;
    return SetDescField(D3D11State.RasterizerDesc.CullMode, cull, D3D11State.RasterizerChanged);
}

int Graphics_D3D11_StateCache_SetDepthBias(int bias)
{
    return SetDescField(D3D11State.RasterizerDesc.DepthBias, bias, D3D11State.RasterizerChanged);
}

int Graphics_D3D11_StateCache_SetDepthEnable(int enable)
{
    // Reduced to TRUE or FALSE before the comparison, so that passing 2 after 1 does not count as
    // a change and cause a flush.
    return SetDescField(D3D11State.DepthStencilDesc.DepthEnable, enable ? TRUE : FALSE,
                        D3D11State.DepthStencilChanged);
}

int Graphics_D3D11_StateCache_SetDepthWriteEnable(int flag)
{
    return SetDescField(D3D11State.DepthStencilDesc.DepthWriteMask,
                        flag ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO,
                        D3D11State.DepthStencilChanged);
}

int Graphics_D3D11_StateCache_SetDepthFunc(int function)
{
    if (function < D3D11_COMPARISON_NEVER || function > D3D11_COMPARISON_ALWAYS) return -1;
    return SetDescField(D3D11State.DepthStencilDesc.DepthFunc, static_cast<D3D11_COMPARISON_FUNC>(function),
                        D3D11State.DepthStencilChanged);
}

int Graphics_D3D11_StateCache_SetBlendMode(int row, const int* custom, int keepTargetAlpha)
{
    if (NoDevice()) return -1;
    if (row < -1 || row > D3D11_BLEND_CUSTOM_ROW) return -1;
    if (row == D3D11_BLEND_CUSTOM_ROW && !ValidCustomBlend(custom)) return -1;
    // The selection is compared as a whole, so a change in the custom values or in keepTargetAlpha
    // counts even while an ordinary row is in use. The custom array is copied for every row:
    // callers must pass a full array, as SetDefaults does with seven zeros, and not null.
    D3D11_BLEND_SELECTION next = {row, {}, keepTargetAlpha};
    std::memcpy(next.Custom, custom, sizeof(next.Custom));
    if (std::memcmp(&next, &D3D11State.Blend, sizeof(next)) == 0 && !Forced()) return 0;
    Graphics_D3D11_StateCache_Flush();
    D3D11State.Blend = next;
    D3D11State.BlendChanged = 1;
    D3D11State.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetSamplerFilter(D3D11_FILTER filter, int index)
{
    if (NoDevice()) return -1;
    // A slot beyond the range is ignored and reported as success, whereas an unknown filter value
    // fails.
    if (index >= D3D11_SAMPLER_SLOTS) return 0;
    if (!KnownFilter(filter)) return -1;
    // Any filter set here leaves the filter mode unknown, so the next mode change always restores it.
    D3D11State.TextureFilterMode = -1;
    return ForSlots(
        index, [&](const D3D11_SAMPLER_DESC& d) { return d.Filter != filter; },
        [&](D3D11_SAMPLER_DESC& d) { d.Filter = filter; });
}

int Graphics_D3D11_StateCache_SetTextureFilterMode(int mode)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    if (s.TextureFilterMode == mode && !Forced()) return 0;
    if (!Forced()) Graphics_D3D11_StateCache_Flush();
    static const int filters[3] = {FilterPoint, FilterLinear, FilterAnisotropic};
    if (mode < 0 || mode > 2) return -1;
    // SetSamplerFilter resets TextureFilterMode to -1, so the mode has to be stored after this
    // call. The other way round the mode would be lost, and the next equal request would flush and
    // run through the slots again.
    Graphics_D3D11_StateCache_SetSamplerFilter(static_cast<D3D11_FILTER>(filters[mode]), -1);
    s.TextureFilterMode = mode;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetMaxAnisotropy(int value, int index)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    if (index >= D3D11_SAMPLER_SLOTS) return 0;
    // D3D11 takes 1 to 16 here: 0 and negative values become 1, and 40 becomes 16.
    UINT clamped = value <= 0 ? 1 : value > 16 ? 16 : static_cast<UINT>(value);
    // AnisotropyMode holds the value shared by all slots, and -1 once a single slot has been set
    // on its own. That lets a repeated call for all slots return early, and tells Restore whether
    // there is one value to send.
    if (index < 0) {
        if (s.AnisotropyMode == static_cast<int>(clamped) && !Forced()) return 0;
        s.AnisotropyMode = static_cast<int>(clamped);
    } else {
        s.AnisotropyMode = -1;
    }
    return ForSlots(
        index, [&](const D3D11_SAMPLER_DESC& d) { return d.MaxAnisotropy != clamped; },
        [&](D3D11_SAMPLER_DESC& d) { d.MaxAnisotropy = clamped; });
}

int Graphics_D3D11_StateCache_SetSamplerAddress(int mode, int index)
{
    if (NoDevice()) return -1;
    if (index >= D3D11_SAMPLER_SLOTS || !ValidAddress(mode)) return -1;
    auto value = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(mode);
    // The three axes are set together, and a slot counts as different when just one of them
    // deviates. Any negative index means all slots.
    return ForSlots(
        index,
        [&](const D3D11_SAMPLER_DESC& d) { return d.AddressU != value || d.AddressV != value || d.AddressW != value; },
        [&](D3D11_SAMPLER_DESC& d) { d.AddressU = d.AddressV = d.AddressW = value; });
}

int Graphics_D3D11_StateCache_SetSamplerAddressU(int mode, int index)
{
    return SetAddressField(mode, index, &D3D11_SAMPLER_DESC::AddressU);
}

int Graphics_D3D11_StateCache_SetSamplerAddressV(int mode, int index)
{
    return SetAddressField(mode, index, &D3D11_SAMPLER_DESC::AddressV);
}

int Graphics_D3D11_StateCache_SetSamplerAddressW(int mode, int index)
{
    return SetAddressField(mode, index, &D3D11_SAMPLER_DESC::AddressW);
}

int Graphics_D3D11_StateCache_SetSamplerAddressUVW(int u, int v, int w, int index)
{
    // Applied axis by axis: when v or w is refused, the axes before it have already taken their
    // new mode.
    if (Graphics_D3D11_StateCache_SetSamplerAddressU(u, index) < 0) return -1;
    if (Graphics_D3D11_StateCache_SetSamplerAddressV(v, index) < 0) return -1;
    return Graphics_D3D11_StateCache_SetSamplerAddressW(w, index);
}

int Graphics_D3D11_StateCache_SetVertexShader(ID3D11VertexShader* shader, int origin)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // Cleared before the equality test, so the mark goes away even if the same shader is set
    // again. Commit reads it to decide whether the library's own constant buffers must return to
    // the vertex stage.
    s.VertexShaderFromHandle = 0;
    if (s.VertexShader == shader && !Forced()) return 0;
    if (NoDevice()) return -1;
    D3D11DeviceContext_VSSetShader(shader, nullptr, 0);
    s.VertexShader = shader;
    s.VertexShaderOrigin = origin;
    // Origin 0 raises SettingsChanged, while a shader of another origin leaves it alone.
    if (origin == 0) s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetPixelShader(ID3D11PixelShader* shader, int origin)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // Same rule as for the vertex shader; here the mark governs the constant buffers of the pixel
    // stage. The draw-mode commit calls this with origin 1.
    s.PixelShaderFromHandle = 0;
    if (s.PixelShader == shader && !Forced()) return 0;
    if (NoDevice()) return -1;
    D3D11DeviceContext_PSSetShader(shader, nullptr, 0);
    s.PixelShader = shader;
    s.PixelShaderOrigin = origin;
    if (origin == 0) s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetGeometryShader(ID3D11GeometryShader* shader)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (s.GeometryShader == shader && !Forced()) return 0;
    if (NoDevice()) return -1;
    D3D11DeviceContext_GSSetShader(shader, nullptr, 0);
    s.GeometryShader = shader;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_ResetVertexShader(int keep)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // With keep set, a shader of origin 1 stays bound. Without it, nothing is sent if shader and
    // input layout are both empty already.
    if (!Forced() && ((s.VertexShaderOrigin == 1 && keep) || (s.VertexShader == nullptr && s.InputLayout == nullptr))) {
        return 0;
    }
    if (NoDevice()) return -1;
    // Shader and layout are released together, each only if it was bound, and both during a forced
    // resend, when the cached null says nothing about the device.
    if (s.VertexShader != nullptr || Forced()) D3D11DeviceContext_VSSetShader(nullptr, nullptr, 0);
    if (s.InputLayout != nullptr || Forced()) D3D11DeviceContext_IASetInputLayout(nullptr);
    s.VertexShader = nullptr;
    s.InputLayout = nullptr;
    s.VertexShaderOrigin = 0;
    s.VertexShaderFromHandle = 0;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_ResetPixelShader(int keep)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // With keep set, the shader chosen by the draw mode (origin 1) stays; one of another origin is
    // unbound.
    if (!Forced() && ((s.PixelShaderOrigin == 1 && keep) || s.PixelShader == nullptr)) return 0;
    if (NoDevice()) return -1;
    D3D11DeviceContext_PSSetShader(nullptr, nullptr, 0);
    s.PixelShader = nullptr;
    s.PixelShaderOrigin = 0;
    s.PixelShaderFromHandle = 0;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_ResetGeometryShader()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (s.GeometryShader == nullptr && !Forced()) return 0;
    if (NoDevice()) return -1;
    D3D11DeviceContext_GSSetShader(nullptr, nullptr, 0);
    s.GeometryShader = nullptr;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetInputLayout(ID3D11InputLayout* layout)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    if (s.InputLayout == layout && !Forced()) return 0;
    if (layout != nullptr) D3D11DeviceContext_IASetInputLayout(layout);
    s.InputLayout = layout;
    s.Draw.SettingsChanged = 1;
    return 0;
}

int Graphics_D3D11_StateCache_SetVertexBuffer(ID3D11Buffer* buffer, UINT stride)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // The stride is part of the comparison, because the same buffer read with another vertex size
    // needs a new binding.
    if (s.VertexBuffer == buffer && s.VertexStride == stride && !Forced()) return 0;
    if (NoDevice()) return -1;
    UINT offset = 0;
    // A null buffer is recorded but not sent; the device call is made for a real buffer only.
    if (buffer != nullptr) D3D11DeviceContext_IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    s.VertexBuffer = buffer;
    s.VertexStride = stride;
    return 0;
}

int Graphics_D3D11_StateCache_SetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (s.IndexBuffer == buffer && !Forced()) return 0;
    if (NoDevice()) return -1;
    if (buffer != nullptr) D3D11DeviceContext_IASetIndexBuffer(buffer, format, 0);
    s.IndexBuffer = buffer;
    s.IndexFormat = format;
    return 0;
}

int Graphics_D3D11_StateCache_SetPrimitiveTopology(int topology)
{
    if (NoDevice()) return -1;
    if (D3D11State.Topology == topology && !Forced()) return 0;
    D3D11DeviceContext_IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(topology));
    D3D11State.Topology = topology;
    return 0;
}

int Graphics_D3D11_StateCache_SetVSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    return SetConstantSlots(D3D11State.VSConstants, first, count, buffers, D3D11DeviceContext_VSSetConstantBuffers);
}

int Graphics_D3D11_StateCache_SetPSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    return SetConstantSlots(D3D11State.PSConstants, first, count, buffers, D3D11DeviceContext_PSSetConstantBuffers);
}

int Graphics_D3D11_StateCache_SetGSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    return SetConstantSlots(D3D11State.GSConstants, first, count, buffers, D3D11DeviceContext_GSSetConstantBuffers);
}

int Graphics_D3D11_StateCache_SetShaderResources(int first, int count, ID3D11ShaderResourceView* const* views)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    // Written as a subtraction so that a large count cannot overflow the sum. The test on first
    // comes earlier in the condition and keeps the right side meaningful.
    if (first < 0 || count < 0 || count > D3D11_RESOURCE_SLOTS - first) return -1;
    int low = -1;
    int high = -1;
    for (int i = 0; i < count; i++) {
        // Collects the smallest span that covers the changes. If slots 1 and 3 out of 0 to 3
        // differ, low is 1 and high is 3, and one call sends slots 1 to 3, with the unchanged slot
        // 2 going along.
        if (s.Resources[first + i] == views[i] && !Forced()) continue;
        s.Resources[first + i] = views[i];
        if (low < 0) low = first + i;
        high = first + i;
    }
    if (low >= 0) SendResources(low, high - low + 1);
    return 0;
}

int Graphics_D3D11_StateCache_SetRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* view, int index)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (index < 0 || index >= D3D11_TARGET_SLOTS || NoDevice()) return -1;
    if (s.TargetTextures[index] == texture && s.TargetViews[index] == view && !Forced()) return 0;
    // Queued geometry belongs to the old target, so it must be drawn before the cached target
    // changes.
    Graphics_D3D11_StateCache_Flush();
    s.TargetTextures[index] = texture;
    s.TargetViews[index] = view;
    DescribeTexture(texture, &s.TargetDescs[index]);
    // The result can be -1 when the new size does not match the other targets. The new target
    // stays in the cache all the same, so a later call that sets a matching depth target binds
    // both.
    int result = Graphics_D3D11_StateCache_ApplyRenderTargets();
    if (index != 0 || texture == nullptr || view == nullptr) return result;
    D3D11_RENDER_TARGET_VIEW_DESC viewDesc = {};
    D3D11RenderTargetView_GetDesc(view, &viewDesc);
    // Views that are neither a 2D texture nor a 2D texture array count as mip 0, which leaves the
    // viewport alone.
    int mip = 0;
    if (viewDesc.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D) mip = viewDesc.Texture2D.MipSlice;
    if (viewDesc.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DARRAY) mip = viewDesc.Texture2DArray.MipSlice;
    int width = static_cast<int>(s.TargetDescs[0].Width);
    int height = static_cast<int>(s.TargetDescs[0].Height);
    int levelWidth = width;
    int levelHeight = height;
    // Each mip level halves the size, but not below 1: a 256 by 64 target at mip 3 gives 32 by 8,
    // and an 8 by 1 target at mip 2 gives 2 by 1.
    for (int i = 0; i < mip; i++) {
        levelWidth = levelWidth / 2 > 0 ? levelWidth / 2 : 1;
        levelHeight = levelHeight / 2 > 0 ? levelHeight / 2 : 1;
    }
    // The viewport changes only when the level is smaller than the full texture. For mip 0 the
    // caller's viewport stays in force, even if the new target has another size.
    if (levelWidth != width || levelHeight != height) {
        Graphics_D3D11_StateCache_SetViewportRect(0, 0, static_cast<float>(levelWidth), static_cast<float>(levelHeight));
    }
    return result;
}

int Graphics_D3D11_StateCache_SetDepthTarget(ID3D11Texture2D* texture, ID3D11DepthStencilView* view)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    if (s.DepthTexture == texture && s.DepthView == view && !Forced()) return 0;
    Graphics_D3D11_StateCache_Flush();
    s.DepthTexture = texture;
    s.DepthView = view;
    DescribeTexture(texture, &s.DepthDesc);
    return Graphics_D3D11_StateCache_ApplyRenderTargets();
}

// Targets of unequal sizes are unbound, so that nothing goes on drawing into the previous ones.
int Graphics_D3D11_StateCache_ApplyRenderTargets()
{
    D3D11_STATE_CACHE& s = D3D11State;
    int lowest = -1;
    // The first occupied slot provides the reference size. With no colour target at all there is
    // nothing to compare, and the depth view may be bound alone.
    for (int i = 0; i < D3D11_TARGET_SLOTS && lowest < 0; i++) {
        if (s.TargetTextures[i] != nullptr) lowest = i;
    }
    bool agree = true;
    if (lowest >= 0) {
        const D3D11_TEXTURE2D_DESC& reference = s.TargetDescs[lowest];
        for (int i = 0; i < D3D11_TARGET_SLOTS; i++) {
            if (s.TargetTextures[i] != nullptr && !SameSize(s.TargetDescs[i], reference)) agree = false;
        }
        // The depth texture must match too, even while DepthUsed is 0 and its view would not be
        // bound.
        if (s.DepthTexture != nullptr && !SameSize(s.DepthDesc, reference)) agree = false;
    }
    if (!agree) {
        ID3D11RenderTargetView* none[D3D11_TARGET_SLOTS] = {};
        D3D11DeviceContext_OMSetRenderTargets(D3D11_TARGET_SLOTS, none, nullptr);
        // The cache keeps the textures and views, and only this flag records that they are not on
        // the device. Changing colour and depth target one after the other to a new size passes
        // through this state: the first call returns -1 and the second one binds both.
        s.TargetsBound = 0;
        return -1;
    }
    D3D11DeviceContext_OMSetRenderTargets(D3D11_TARGET_SLOTS, s.TargetViews, s.DepthUsed ? s.DepthView : nullptr);
    s.TargetsBound = 1;
    return 0;
}

// Marks the cached viewport as not applied: the whole cache is sent again, once
// until a viewport is set.
void Graphics_D3D11_InvalidateViewport()
{
    if (NoDevice() || D3D11State.ViewportRequest) return;
    D3D11State.ViewportRequest = 1;
    Graphics_D3D11_StateCache_RefreshAll();
}

void Graphics_D3D11_ValidateViewport()
{
    if (NoDevice()) return;
    D3D11State.ViewportRequest = 0;
}

int Graphics_D3D11_StateCache_SetViewport(const D3D11_VIEWPORT& viewport)
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    const D3D11_VIEWPORT& v = s.Viewport;
    if (v.TopLeftX == viewport.TopLeftX && v.TopLeftY == viewport.TopLeftY && v.Width == viewport.Width &&
        v.Height == viewport.Height && !Forced()) {
        return 0;
    }
    if (!Forced()) Graphics_D3D11_StateCache_Flush();
    // A viewport that is about to be sent answers a pending request, so the flag is cleared here.
    Graphics_D3D11_ValidateViewport();
    D3D11DeviceContext_RSSetViewports(1, &viewport);
    s.Viewport = viewport;
    return 0;
}

int Graphics_D3D11_StateCache_SetViewportRect(float x1, float y1, float x2, float y2)
{
    // Takes two corners, not a size: (10, 20) and (110, 70) become a viewport at 10, 20 with width
    // 100 and height 50. The depth range is fixed at 0 to 1.
    return Graphics_D3D11_StateCache_SetViewport(D3D11_VIEWPORT{x1, y1, x2 - x1, y2 - y1, 0.0f, 1.0f});
}

int Graphics_D3D11_StateCache_ApplyDrawMode()
{
    D3D11_STATE_CACHE& s = D3D11State;
    D3D11_DRAW_SETTINGS& d = s.Draw;
    if (NoDevice()) return -1;
    // These two are the requests that this commit answers. Shaders, views, alpha test and blend
    // row are all chosen anew below from the draw settings.
    d.TextureChanged = 0;
    d.ShaderReselect = 0;
    d.SettingsChanged = 1;

    int row = d.BlendMode;
    if (row == 3) row = 16;
    // Draw mode 0 has no fixed row. It starts with row 14 when the target has alpha, and row 1
    // takes precedence when the texture's alpha has to count: for a single texture if
    // UseTextureAlpha is 1, with a blend texture if that is of type 1 or either alpha setting is
    // 1.
    if (row == 0) {
        if (GraphicsDrawState.DrawTargetHasAlpha) row = 14;
        if (d.Texture != nullptr) {
            bool alpha = d.UseTextureAlpha == 1 || d.UseTransparentColor == 1;
            if (d.BlendTexture == nullptr ? d.UseTextureAlpha == 1 : d.BlendTextureType == 1 || alpha) row = 1;
        }
    }
    // Row is used as a table index from here on, so values outside the table fall back to 0.
    if (row < 0 || row >= D3D11_BLEND_ROWS) row = 0;
    // Kind and enable are read before the wipe case can set the row to 0. The shader kind
    // therefore follows the draw mode, even when another blend row is committed in the end.
    int kind = D3D11_BLEND_TABLE[row].Kind;
    int enable = D3D11_BLEND_TABLE[row].Desc.BlendEnable;
    // 1 only if neither the texture's alpha nor a transparent colour is in use and depth testing
    // is off; with a blend texture, depth testing does not matter.
    int alphaFree = (d.UseTextureAlpha || d.UseTransparentColor ||
                     (s.DepthStencilDesc.DepthEnable && d.BlendTexture == nullptr)) ? 0 : 1;

    DRAW_MODE_CHOICE c = {};
    // Sized to reach past the two textures to the shadow map slots. The elements not named here
    // start as null.
    ID3D11ShaderResourceView* views[D3D11_SHADOW_MAP_RESOURCE_SLOT + SHADOW_MAP_SLOTS] = {d.TextureView,
                                                                                     d.BlendTextureView};
    int viewCount = 0;
    // Slice -1: the untextured table; 0 a texture alone; 1-3 with a blend texture of type 0-2.
    int slice = -1;
    s.Batch.Suppressed = 0;
    if (d.Texture == nullptr) {
        UserOrDefaultAlpha(c, false, 0);
        s.Batch.SubKind = 0;
    } else if (d.BlendTexture != nullptr) {
        viewCount = 2;
        s.Batch.SubKind = 2;
        // Blend texture types 0, 1 and 2 map to slices 1, 2 and 3, and an unknown type falls back
        // to slice 1.
        slice = d.BlendTextureType >= 0 && d.BlendTextureType <= 2 ? d.BlendTextureType + 1 : 1;
        if (d.BlendTextureType == 0) {
            UserOrDefaultAlpha(c, d.UseTransparentColor == 1 || enable == 1 || d.UseTextureAlpha == 1, 0);
            // The fade ratio of 0 to 255 goes to the shader as a fraction in the fourth component:
            // 128 becomes 0.502.
            SetFactor(c, 1, 1, 1, d.CrossFadeRatio / 255.0f);
        } else if (d.BlendTextureType == 1) {
            s.Batch.Suppressed = d.WipePosition == 255 ? 1 : 0;
            ChooseWipe(c, row);
        } else {
            UserOrDefaultAlpha(c, enable == 1, 0);
        }
    } else {
        viewCount = 1;
        s.Batch.SubKind = 1;
        // A transparent colour without a user test uses reference 16, so alpha 16 is dropped and
        // 17 is drawn. Otherwise a lone texture is tested against 0, and only where the blend row
        // is enabled and asks for a test by default.
        if (d.AlphaTestMode != -1 || d.UseTransparentColor == 1) {
            UserOrDefaultAlpha(c, true, 16);
        } else {
            UserOrDefaultAlpha(c, enable == 1 && D3D11_BLEND_TABLE[row].DefaultAlphaTest == 1, 0);
        }
        slice = 0;
    }
    // The tested shaders come in two forms: index 0 serves "greater" and also the case without a
    // test, index 1 any other comparison.
    int alphaIndex = c.AlphaOn && c.AlphaFunc != AlphaGreater ? 1 : 0;
    ID3D11PixelShader* shader =
        slice < 0 ? Graphics_D3D11_UntexturedPixelShader(kind, alphaIndex)
                  : Graphics_D3D11_TexturedPixelShader(slice, kind, d.PixelOptionA != 0, alphaFree, alphaIndex);
    // Without a test and without a colour offset, a shader that leaves out both can be used. The
    // lookup may return null, and then the shader chosen above stays.
    ID3D11PixelShader* untested = !c.AlphaOn && ColorOffsetIsZero()
                                      ? Graphics_D3D11_UntestedPixelShader(slice, kind, d.PixelOptionA != 0, alphaFree)
                                      : nullptr;
    if (untested != nullptr) shader = untested;
    s.DrawModePixelShader = shader;
    // A twin is looked for only if the chosen shader still tests. DrawModePixelShader is kept
    // beside it because ChoosePixelShaderTwin switches between the two from draw to draw.
    s.ExactAlphaPixelShader = untested == nullptr ? ExactAlphaTwin(c, slice, kind, alphaFree) : nullptr;
    Graphics_D3D11_VertexBatch_Map();
    s.AlphaTestOn = c.AlphaOn;
    s.AlphaTestIndex = alphaIndex;
    // Gets the number of views filled so far and returns the number to send, so that the textures
    // and the shadow maps go out in one call.
    viewCount = Graphics_D3D11_AddShadowMapResources(views, viewCount);

    if (viewCount > 0) Graphics_D3D11_StateCache_SetShaderResources(0, viewCount, views);
    if (c.AlphaOn) {
        if (s.AlphaTestRef != c.AlphaRef) Graphics_D3D11_StateCache_SetAlphaTestRef(c.AlphaRef);
        if (s.AlphaTestFunc != c.AlphaFunc) Graphics_D3D11_StateCache_SetAlphaTestFunc(c.AlphaFunc);
    } else {
        // No test is expressed as reference -1 with the comparison "greater". The setters are
        // called only if the cache holds something else.
        if (s.AlphaTestRef != -1) Graphics_D3D11_StateCache_SetAlphaTestRef(-1);
        if (s.AlphaTestFunc != AlphaGreater) Graphics_D3D11_StateCache_SetAlphaTestFunc(AlphaGreater);
    }
    if (c.HasFactor) Graphics_D3D11_StateCache_SetFactorColor(c.Factor);
    D3D11_BLEND_SELECTION wanted = {row, {}, d.KeepTargetAlpha};
    std::memcpy(wanted.Custom, d.CustomBlend, sizeof(wanted.Custom));
    if (std::memcmp(&wanted, &s.Blend, sizeof(wanted)) != 0) {
        Graphics_D3D11_StateCache_SetBlendMode(row, d.CustomBlend, d.KeepTargetAlpha);
    }
    // Origin 1 marks the shader as the draw mode's own, which is what ResetPixelShader looks at
    // when asked to keep it.
    if (shader != s.PixelShader) Graphics_D3D11_StateCache_SetPixelShader(shader, 1);
    return 0;
}

void Graphics_D3D11_StateCache_Commit()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (s.SamplersChanged) Graphics_D3D11_StateCache_ApplySamplerStates();
    if (s.RasterizerChanged) Graphics_D3D11_StateCache_ApplyRasterizerState();
    if (s.DepthStencilChanged) Graphics_D3D11_StateCache_ApplyDepthStencilState();
    if (s.BlendChanged) Graphics_D3D11_StateCache_ApplyBlendState();
    for (D3D11_CONSTANT_BUFFER* record : D3D11ConstantBuffers.BuiltIn) Graphics_D3D11_ConstantBuffer_Upload(record);
    // Bit 0 stands for the vertex stage and bit 1 for the pixel stage. A displaced stage gets its
    // buffers back only once its shader no longer comes from a handle. With both displaced (3) and
    // just the vertex shader from a handle, the mask is 2: the pixel stage is restored and 1
    // remains for a later commit.
    int stale = s.BuiltInConstantsDisplaced & ((s.VertexShaderFromHandle ? 0 : 1) | (s.PixelShaderFromHandle ? 0 : 2));
    if (stale == 0) return;
    BindBuiltInConstants(stale & 1, stale & 2);
    s.BuiltInConstantsDisplaced &= ~stale;
}

int Graphics_D3D11_StateCache_CommitForDraw()
{
    // Nothing is known here about the vertex alpha, so the draw mode's own shader is used, and a
    // twin left over from a batch draw is replaced.
    ChoosePixelShaderTwin(false);
    Graphics_D3D11_StateCache_Commit();
    return 0;
}

// The caller promises with a nonzero fullAlpha that each vertex of the batch has alpha 255. The
// exact-alpha shortcut rests on that promise, since a lower vertex alpha could scale the texture's
// alpha to a value between 0 and 1/255.
int Graphics_D3D11_StateCache_CommitForBatchDraw(int fullAlpha)
{
    ChoosePixelShaderTwin(fullAlpha != 0);
    Graphics_D3D11_StateCache_Commit();
    return 0;
}

int Graphics_D3D11_StateCache_ApplyStateObjects()
{
    if (NoDevice()) return -1;
    // The flush comes first, so waiting geometry is still drawn before the stages change. Hull,
    // domain and compute shaders are not part of the cache and are simply unbound; the four state
    // objects are then applied without a look at their changed flags.
    Graphics_D3D11_StateCache_Flush();
    D3D11DeviceContext_HSSetShader(nullptr, nullptr, 0);
    D3D11DeviceContext_DSSetShader(nullptr, nullptr, 0);
    D3D11DeviceContext_CSSetShader(nullptr, nullptr, 0);
    Graphics_D3D11_StateCache_ApplySamplerStates();
    Graphics_D3D11_StateCache_ApplyRasterizerState();
    Graphics_D3D11_StateCache_ApplyDepthStencilState();
    Graphics_D3D11_StateCache_ApplyBlendState();
    return 0;
}

void Graphics_D3D11_StateCache_RefreshAll()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return;
    // From here to the end of the function the setters are handed their own cached values. Without
    // this flag they would find them equal and send nothing.
    s.Draw.ForceResend = 1;
    s.Draw.SettingsChanged = 1;
    Graphics_D3D11_StateCache_SetFogEnable(s.Fixed.FogEnable);
    Graphics_D3D11_StateCache_SetViewport(s.Viewport);
    Graphics_D3D11_StateCache_SetTexture(s.Draw.Texture, s.Draw.TextureView);
    Graphics_D3D11_StateCache_ApplyStateObjects();
    // A mode of -1 means the filters were set slot by slot. There is no common mode to repeat
    // then, and the sampler descriptions already hold the right filters.
    if (s.TextureFilterMode >= 0) Graphics_D3D11_StateCache_SetTextureFilterMode(s.TextureFilterMode);
    // Comes after the texture has been set, because the choice of shader and blend row depends on
    // it.
    Graphics_D3D11_StateCache_ApplyDrawMode();
    Graphics_D3D11_StateCache_SetDepthEnable(s.DepthStencilDesc.DepthEnable);
    Graphics_D3D11_StateCache_SetDepthWriteEnable(s.DepthStencilDesc.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL);
    Graphics_D3D11_StateCache_SetDepthFunc(s.DepthStencilDesc.DepthFunc);
    Graphics_D3D11_StateCache_SetDepthBias(s.RasterizerDesc.DepthBias);
    Graphics_D3D11_StateCache_SetFillMode(s.RasterizerDesc.FillMode);
    int cull = s.RasterizerDesc.CullMode;
    // Translates the stored D3D11 value back to the setter's numbering; passing it on unchanged
    // would turn back culling (3) into none.
    Graphics_D3D11_StateCache_SetCullMode(cull == D3D11_CULL_FRONT ? 2 : cull == D3D11_CULL_BACK ? 1 : 0);
    Graphics_D3D11_StateCache_SetMaterial(s.Fixed.Material);
    Graphics_D3D11_StateCache_SetSpecularEnable(s.Fixed.SpecularEnable);
    Graphics_D3D11_StateCache_SetDiffuseFromVertex(s.Fixed.DiffuseFromVertex);
    Graphics_D3D11_StateCache_SetSpecularFromVertex(s.Fixed.SpecularFromVertex);
    Graphics_D3D11_StateCache_SetPrimitiveTopology(s.Topology);
    Graphics_D3D11_StateCache_SetInputLayout(s.InputLayout);
    Graphics_D3D11_StateCache_SetVertexShader(s.VertexShader, s.VertexShaderOrigin);
    Graphics_D3D11_StateCache_SetIndexBuffer(s.IndexBuffer, s.IndexFormat);
    Graphics_D3D11_StateCache_SetGeometryShader(s.GeometryShader);
    // By now this is the shader ApplyDrawMode decided on. It is sent here once more because
    // ApplyDrawMode skips the call when the cache already names that shader.
    Graphics_D3D11_StateCache_SetPixelShader(s.PixelShader, s.PixelShaderOrigin);
    Graphics_D3D11_StateCache_SetVertexBuffer(s.VertexBuffer, s.VertexStride);
    Graphics_D3D11_StateCache_ApplyRenderTargets();
    D3D11DeviceContext_RSSetViewports(1, &s.Viewport);
    // The next commit uploads them: every draw that reads them commits first.
    for (D3D11_CONSTANT_BUFFER* record : D3D11ConstantBuffers.BuiltIn) {
        if (record != nullptr) record->Changed = 1;
    }
    BindBuiltInConstants(true, true);
    // Both stages have just received the built-in buffers, and the shader setters above have
    // cleared the handle marks, so no stage counts as displaced any more.
    s.BuiltInConstantsDisplaced = 0;
    // Must be cleared at the end: left set, it would make each later setter call send and flush
    // even without a change.
    s.Draw.ForceResend = 0;
}

void Graphics_D3D11_StateCache_SetDefaults()
{
    D3D11_STATE_CACHE& s = D3D11State;
    // The cache may already contain the default values, so the setters below have to be forced to
    // reach the device.
    s.Draw.ForceResend = 1;
    s.RasterizerDesc = D3D11_RASTERIZER_DESC{D3D11_FILL_SOLID, D3D11_CULL_NONE, FALSE, 0, 0.0f, 0.0f,
                                             TRUE, FALSE, TRUE, FALSE};
    const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                             D3D11_COMPARISON_ALWAYS};
    s.DepthStencilDesc = D3D11_DEPTH_STENCIL_DESC{FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS_EQUAL,
                                                  FALSE, 0xFF, 0xFF, keep, keep};
    s.BlendDesc = D3D11_BLEND_DESC{};
    // All targets of the description start from row 0 of the blend table, so none is left with the
    // zeroed factors of the line before.
    for (D3D11_RENDER_TARGET_BLEND_DESC& t : s.BlendDesc.RenderTarget) t = D3D11_BLEND_TABLE[0].Desc;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        s.SamplerDesc[i] = D3D11_SAMPLER_DESC{D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                              D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0.0f, 16,
                                              D3D11_COMPARISON_ALWAYS, {0, 0, 0, 0}, -D3D11_FLOAT32_MAX,
                                              D3D11_FLOAT32_MAX};
        s.SamplerChanged[i] = 1;
    }
    s.SamplersChanged = s.RasterizerChanged = s.DepthStencilChanged = s.BlendChanged = 1;
    GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    // Zero is not a valid address mode and the sampler setters would refuse it. Entries that
    // already hold a mode are kept, so a choice made before the device was set up survives.
    for (int i = 0; i < 16; i++) {
        for (int* mode : {&g.AddressModeU[i], &g.AddressModeV[i], &g.AddressModeW[i], &D3D11CoreDraw.AddressU[i],
                          &D3D11CoreDraw.AddressV[i]}) {
            if (*mode == 0) *mode = D3D11_TEXTURE_ADDRESS_CLAMP;
        }
    }
    Graphics_D3D11_StateCache_SetTextureFilterMode(0);
    Graphics_D3D11_StateCache_SetMaxAnisotropy(16, -1);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Graphics_D3D11_StateCache_SetTextureTransform(0, identity);
    Graphics_D3D11_StateCache_SetLightingEnable(1);
    const D3D11_MATERIAL material = {{0.8f, 0.8f, 0.8f, 1.0f}, {0, 0, 0, 0}, {0.8f, 0.8f, 0.8f, 0.0f}, {0, 0, 0, 0},
                                     20.0f};
    Graphics_D3D11_StateCache_SetMaterial(material);
    Graphics_D3D11_StateCache_SetDiffuseFromVertex(1);
    Graphics_D3D11_StateCache_SetSpecularFromVertex(1);
    Graphics_D3D11_StateCache_SetSpecularEnable(1);
    Graphics_D3D11_StateCache_SetFogEnable(0);
    Graphics_D3D11_StateCache_SetFogColor(0);
    Graphics_D3D11_StateCache_SetFogMode(0);
    Graphics_D3D11_StateCache_SetFogStartEnd(0.0f, 1.0f);
    Graphics_D3D11_StateCache_SetFogDensity(1.0f);
    const float none[4] = {0, 0, 0, 0};
    Graphics_D3D11_StateCache_SetAmbientLight(none);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    Graphics_D3D11_StateCache_SetViewportRect(0, 0, static_cast<float>(width), static_cast<float>(height));
    Graphics_D3D11_StateCache_SetPixelOptionA(0);
    Graphics_D3D11_StateCache_SetPixelOptionB(0);
    Graphics_D3D11_StateCache_SetPixelOptionC(0);
    Graphics_D3D11_StateCache_SetKeepTargetAlpha(0);
    // Drawing starts on the back buffer of the first swap chain target.
    const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    Graphics_D3D11_StateCache_SetRenderTarget(main.BackBuffer, main.BackBufferRTV, 0);
    const int zeros[7] = {};
    Graphics_D3D11_StateCache_SetBlendMode(0, zeros, 0);
    Graphics_D3D11_StateCache_SetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    Graphics_D3D11_StateCache_SetAlphaTest(-1, 0);
    Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
    s.Draw.WipePosition = -1;
    s.Draw.BlendTextureType = 0;
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    s.Draw.UseTextureAlpha = 0;
    s.Draw.UseTransparentColor = 0;
    s.Draw.ForceResend = 0;
    Graphics_D3D11_StateCache_RefreshAll();
    // Set after the refresh on purpose: its ApplyDrawMode clears ShaderReselect, and an earlier
    // request would be lost. The first draw is thus asked to choose its shader again.
    s.Draw.SettingsChanged = 1;
    s.Draw.ShaderReselect = 1;
    s.Draw.TextureChanged = 0;
    s.Batch.DrawColor = 0xFFFFFFFF;
    s.Batch.Suppressed = 0;
    s.ViewportRequest = 0;
    s.Batch.Count = 0;
    s.Batch.Kind = 0;
    s.Batch.SubKind = 1;
    Graphics_D3D11_VertexBatch_Map();
}

D3D11_KEPT_SETTINGS Graphics_D3D11_StateCache_KeepSettings()
{
    const D3D11_STATE_CACHE& s = D3D11State;
    // A snapshot by value of the settings a user can choose, taken apart from the bound objects. A
    // field added here needs its counterpart in PutBackSettings, or it is read and never returned.
    D3D11_KEPT_SETTINGS kept = {};
    kept.BlendMode = s.Draw.BlendMode;
    std::memcpy(kept.CustomBlend, s.Draw.CustomBlend, sizeof(kept.CustomBlend));
    kept.PixelOptionA = s.Draw.PixelOptionA;
    kept.PixelOptionB = s.Draw.PixelOptionB;
    kept.PixelOptionC = s.Draw.PixelOptionC;
    kept.KeepTargetAlpha = s.Draw.KeepTargetAlpha;
    kept.AnisotropyMode = s.AnisotropyMode;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        kept.Address[i][0] = s.SamplerDesc[i].AddressU;
        kept.Address[i][1] = s.SamplerDesc[i].AddressV;
        kept.Address[i][2] = s.SamplerDesc[i].AddressW;
    }
    kept.TextureTransformEnable = s.TextureTransformEnable;
    std::memcpy(kept.TextureMatrix, s.TextureMatrix, sizeof(kept.TextureMatrix));
    kept.Topology = s.Topology;
    kept.Fixed = s.Fixed;
    return kept;
}

void Graphics_D3D11_StateCache_PutBackSettings(const D3D11_KEPT_SETTINGS& kept)
{
    // Writes to the cache only: no flush, no device call and no changed flag. The values reach the
    // device when Restore sends the cache, so this has to run before it.
    D3D11_STATE_CACHE& s = D3D11State;
    s.Draw.BlendMode = kept.BlendMode;
    std::memcpy(s.Draw.CustomBlend, kept.CustomBlend, sizeof(kept.CustomBlend));
    s.Draw.PixelOptionA = kept.PixelOptionA;
    s.Draw.PixelOptionB = kept.PixelOptionB;
    s.Draw.PixelOptionC = kept.PixelOptionC;
    s.Draw.KeepTargetAlpha = kept.KeepTargetAlpha;
    s.AnisotropyMode = kept.AnisotropyMode;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        s.SamplerDesc[i].AddressU = kept.Address[i][0];
        s.SamplerDesc[i].AddressV = kept.Address[i][1];
        s.SamplerDesc[i].AddressW = kept.Address[i][2];
    }
    s.TextureTransformEnable = kept.TextureTransformEnable;
    std::memcpy(s.TextureMatrix, kept.TextureMatrix, sizeof(kept.TextureMatrix));
    s.Topology = kept.Topology;
    s.Fixed = kept.Fixed;
}

int Graphics_D3D11_StateCache_Restore()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (NoDevice()) return -1;
    // The calls below mostly pass the cache its own values, and the forced mode is what makes them
    // take effect.
    s.Draw.ForceResend = 1;
    s.Draw.SettingsChanged = 1;
    // Textures are not brought back: the draw settings start without one, and the vertices still
    // counted in the batch are dropped.
    Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    s.Draw.UseTextureAlpha = 0;
    s.Draw.UseTransparentColor = 0;
    s.Batch.Count = 0;
    Graphics_D3D11_StateCache_SetDrawBlend(s.Draw.BlendMode, s.Draw.CustomBlend, 0, 0);
    Graphics_D3D11_StateCache_SetPixelOptionA(s.Draw.PixelOptionA);
    Graphics_D3D11_StateCache_SetPixelOptionB(s.Draw.PixelOptionB);
    Graphics_D3D11_StateCache_SetPixelOptionC(s.Draw.PixelOptionC);
    Graphics_D3D11_StateCache_SetKeepTargetAlpha(s.Draw.KeepTargetAlpha);
    // With -1 the slots hold different values. Sending it would be clamped to 1 and overwrite them
    // all, so the sampler descriptions are left to speak for themselves.
    if (s.AnisotropyMode > 0) Graphics_D3D11_StateCache_SetMaxAnisotropy(s.AnisotropyMode, -1);
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        const D3D11_SAMPLER_DESC& d = s.SamplerDesc[i];
        Graphics_D3D11_StateCache_SetSamplerAddressUVW(d.AddressU, d.AddressV, d.AddressW, i);
    }
    Graphics_D3D11_StateCache_SetTextureTransform(s.TextureTransformEnable, s.TextureMatrix);
    Graphics_D3D11_StateCache_SetPrimitiveTopology(s.Topology);
    D3D11_FIXED_FUNCTION& f = s.Fixed;
    Graphics_D3D11_StateCache_SetFogEnable(f.FogEnable);
    Graphics_D3D11_StateCache_SetFogMode(f.FogMode);
    Graphics_D3D11_StateCache_SetFogColor(f.FogColor);
    Graphics_D3D11_StateCache_SetFogStartEnd(f.FogStart, f.FogEnd);
    Graphics_D3D11_StateCache_SetFogDensity(f.FogDensity);
    // The core's double-precision transforms outlive the device: its own setters push them back.
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    Graphics_SetWorldMatrixD(&t.WorldMatrixD);
    Graphics_SetViewMatrixD(&t.ViewMatrixD);
    Graphics_SetProjectionMatrixD(&t.ProjectionMatrixD);
    Graphics_SetViewportMatrixD(&t.ViewportMatrixD);
    Graphics_D3D11_StateCache_SetAmbientLight(f.Ambient);
    Graphics_D3D11_StateCache_SetLightingEnable(f.LightingEnable);
    for (int i = 0; i < 6; i++) {
        // Type 0 marks an unused light slot. For the others the light data is set before the slot
        // is switched on or off.
        if (f.Lights[i].Type == 0) continue;
        Graphics_D3D11_StateCache_SetLight(i, f.Lights[i]);
        Graphics_D3D11_StateCache_SetLightEnable(i, f.LightEnable[i]);
    }
    s.Draw.ForceResend = 0;
    // The setters above cover the user's settings; the refresh then sends the remaining cached
    // state, such as the viewport, shaders and targets, and sets and clears the forced mode
    // itself.
    Graphics_D3D11_StateCache_RefreshAll();
    return 0;
}

void Graphics_D3D11_StateCache_Forget()
{
    // Clears the pointers without releasing anything and without a device call. A new device may
    // place an object at an old address, and a pointer left here would make a setter take it for
    // already bound. Descriptions, blend selection, viewport and topology are kept, so that
    // Restore has something to send.
    D3D11_STATE_CACHE& s = D3D11State;
    // The mapped memory belongs to a vertex buffer of the old device, so neither pointer may be
    // written through again until the batch has been mapped anew.
    s.Batch.Mapped = nullptr;
    s.Batch.Write = nullptr;
    s.Batch.Count = 0;
    std::memset(s.Resources, 0, sizeof(s.Resources));
    std::memset(s.VSConstants, 0, sizeof(s.VSConstants));
    std::memset(s.GSConstants, 0, sizeof(s.GSConstants));
    std::memset(s.PSConstants, 0, sizeof(s.PSConstants));
    s.InputLayout = nullptr;
    s.VertexShader = nullptr;
    s.GeometryShader = nullptr;
    s.PixelShader = nullptr;
    s.DrawModePixelShader = nullptr;
    s.ExactAlphaPixelShader = nullptr;
    s.VertexBuffer = nullptr;
    s.IndexBuffer = nullptr;
    std::memset(s.TargetTextures, 0, sizeof(s.TargetTextures));
    std::memset(s.TargetViews, 0, sizeof(s.TargetViews));
    std::memset(s.TargetDescs, 0, sizeof(s.TargetDescs));
    s.DepthTexture = nullptr;
    s.DepthView = nullptr;
    s.Draw.Texture = nullptr;
    s.Draw.TextureView = nullptr;
    s.Draw.BlendTexture = nullptr;
    s.Draw.BlendTextureView = nullptr;
    // Zeroed lights have type 0, so a later Restore passes over them unless PutBackSettings has
    // returned the kept lighting values first.
    std::memset(s.Fixed.Lights, 0, sizeof(s.Fixed.Lights));
    std::memset(s.Fixed.LightEnable, 0, sizeof(s.Fixed.LightEnable));
    s.Fixed.HighestLight = 0;
    s.Fixed.LightingEnable = 0;
    std::memset(s.Fixed.Ambient, 0, sizeof(s.Fixed.Ambient));
}

} // namespace Harvo

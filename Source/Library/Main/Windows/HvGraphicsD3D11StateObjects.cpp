// Direct3D 11 state objects: the blend-state table, the object caches that
// serve every common rasterizer, depth-stencil, blend and sampler description,
// the four apply steps of the commit and the release of all objects. Works on
// the state-object blocks of D3D11_STATE_CACHE D3D11State.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Shader,
// HvGraphicsD3D11StateCache.
#include "HvGraphicsD3D11State.h"
#include "../HvLog.h"

namespace Harvo {

namespace {

// Builds one render-target description from short names: colour source, destination and operation,
// then the same for alpha. The final 15 is the write mask for all four channels.
#define HV_BLEND(enable, src, dst, op, srcA, dstA, opA) \
    D3D11_RENDER_TARGET_BLEND_DESC { enable, D3D11_BLEND_##src, D3D11_BLEND_##dst, D3D11_BLEND_OP_##op, \
        D3D11_BLEND_##srcA, D3D11_BLEND_##dstA, D3D11_BLEND_OP_##opA, 15 }

// A filter's position here is its part of the sampler cache index, so the order must not change
// while cached samplers exist. The last nine entries are the first nine with the comparison bit
// 0x80 added.
const D3D11_FILTER SamplerFilters[18] = {
    static_cast<D3D11_FILTER>(0x00), static_cast<D3D11_FILTER>(0x01), static_cast<D3D11_FILTER>(0x04),
    static_cast<D3D11_FILTER>(0x05), static_cast<D3D11_FILTER>(0x10), static_cast<D3D11_FILTER>(0x11),
    static_cast<D3D11_FILTER>(0x14), static_cast<D3D11_FILTER>(0x15), static_cast<D3D11_FILTER>(0x55),
    static_cast<D3D11_FILTER>(0x80), static_cast<D3D11_FILTER>(0x81), static_cast<D3D11_FILTER>(0x84),
    static_cast<D3D11_FILTER>(0x85), static_cast<D3D11_FILTER>(0x90), static_cast<D3D11_FILTER>(0x91),
    static_cast<D3D11_FILTER>(0x94), static_cast<D3D11_FILTER>(0x95), static_cast<D3D11_FILTER>(0xD5),
};

// Indexed by the custom blend factor number, so the order is part of the interface: 4 selects
// source alpha, for example. CustomBlendFactor guards the range 0 to 10.
const D3D11_BLEND CustomFactors[11] = {
    D3D11_BLEND_ZERO,      D3D11_BLEND_ONE,           D3D11_BLEND_SRC_COLOR,  D3D11_BLEND_INV_SRC_COLOR,
    D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_INV_DEST_COLOR,
    D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA_SAT,
};

const D3D11_BLEND_OP CustomOps[5] = {D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_SUBTRACT, D3D11_BLEND_OP_REV_SUBTRACT,
                                     D3D11_BLEND_OP_MIN, D3D11_BLEND_OP_MAX};

int FilterIndex(D3D11_FILTER filter)
{
    for (int i = 0; i < 18; i++) {
        if (SamplerFilters[i] == filter) return i;
    }
    // An unlisted filter is not an error: the sampler cache index becomes -1 and ApplyObject makes
    // a one-off object for it.
    return -1;
}

int InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

int IsBool(int value)
{
    // These fields are plain integers, and the cache indexes reserve just one bit for each. A
    // value such as 2 would run into the neighbouring field's share and pick another description's
    // object.
    return value == 0 || value == 1;
}

int StencilFaceIsDefault(const D3D11_DEPTH_STENCILOP_DESC& face)
{
    return face.StencilFailOp == D3D11_STENCIL_OP_KEEP && face.StencilDepthFailOp == D3D11_STENCIL_OP_KEEP &&
           face.StencilPassOp == D3D11_STENCIL_OP_KEEP && face.StencilFunc == D3D11_COMPARISON_ALWAYS;
}

// The common frame of an apply: a cached object when the index allows, else a one-off owned by the slot.
template <typename OBJECT, typename DESC, typename CREATE>
int ApplyObject(int index, OBJECT** cache, const DESC& desc, OBJECT*& bound, int& owned, CREATE create,
                const wchar_t* oneOffMessage, const wchar_t* cachedMessage, ULONG (*release)(OBJECT*))
{
    // A one-off belongs to its slot and goes before the slot is refilled. A cached object is just
    // forgotten here, since the cache keeps it for later use.
    if (owned && bound != nullptr) release(bound);
    bound = nullptr;
    owned = 0;
    if (index >= 0) {
        // Cached objects are created on first need and then reused. A failed creation leaves the
        // entry null, so a later apply of the same description tries again.
        if (cache[index] == nullptr) {
            OBJECT* made = nullptr;
            if (create(&desc, &made) < 0 || made == nullptr) {
                // The message is passed as an argument and not as the format, so a percent sign in
                // it would be printed as it stands.
                Log_AddFormatW(L"%ls", cachedMessage);
                return -1;
            }
            cache[index] = made;
        }
        bound = cache[index];
        return 0;
    }
    OBJECT* made = nullptr;
    if (create(&desc, &made) < 0 || made == nullptr) {
        Log_AddFormatW(L"%ls", oneOffMessage);
        return -1;
    }
    bound = made;
    // Set after a successful creation and not before, so owned = 1 always goes with an object that
    // the next apply or release has to give back.
    owned = 1;
    return 0;
}

// Drops the bound object: released when the cache made it for itself, else
// only forgotten (its owner releases it).
template <typename OBJECT>
void ReleaseBound(OBJECT*& bound, int& owned, ULONG (*release)(OBJECT*))
{
    if (owned) D3D11_ReleaseObject(bound, release);
    bound = nullptr;
    owned = 0;
}

int ShouldApply(int& changed)
{
    // The mark is cleared before the work is done, so an apply that fails is not attempted again
    // until the next change or forced resend.
    if (!changed && !D3D11State.Draw.ForceResend) return 0;
    changed = 0;
    return 1;
}

} // namespace

const D3D11_BLEND_ROW D3D11_BLEND_TABLE[D3D11_BLEND_ROWS] = {
    {0, HV_BLEND(0, ONE, ZERO, ADD, ONE, ZERO, ADD), 1},
    {0, HV_BLEND(1, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD), 1},
    {0, HV_BLEND(1, SRC_ALPHA, ONE, ADD, SRC_ALPHA, ONE, ADD), 1},
    {0, HV_BLEND(1, INV_DEST_COLOR, ZERO, ADD, INV_DEST_ALPHA, ZERO, ADD), 1},
    {0, HV_BLEND(1, ZERO, SRC_COLOR, ADD, ZERO, SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, SRC_ALPHA, ONE, ADD, SRC_ALPHA, ONE, ADD), 1},
    {0, HV_BLEND(0, ONE, ZERO, ADD, ONE, ZERO, ADD), 1},
    {0, HV_BLEND(0, ONE, ZERO, ADD, ONE, ZERO, ADD), 1},
    {0, HV_BLEND(1, ZERO, ONE, ADD, ZERO, ONE, ADD), 0},
    {0, HV_BLEND(1, INV_DEST_COLOR, ZERO, ADD, INV_DEST_ALPHA, ZERO, ADD), 0},
    {2, HV_BLEND(1, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD), 1},
    {1, HV_BLEND(1, ZERO, SRC_COLOR, ADD, ZERO, SRC_ALPHA, ADD), 1},
    {3, HV_BLEND(1, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD), 1},
    {3, HV_BLEND(1, SRC_ALPHA, ONE, ADD, SRC_ALPHA, ONE, ADD), 1},
    {0, HV_BLEND(1, ONE, ZERO, ADD, ONE, ZERO, ADD), 0},
    {0, HV_BLEND(1, ONE, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, SRC_ALPHA, ONE, REV_SUBTRACT, SRC_ALPHA, ONE, REV_SUBTRACT), 1},
    {4, HV_BLEND(1, ONE, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 1},
    {4, HV_BLEND(1, ONE, ONE, ADD, ONE, ONE, ADD), 1},
    {4, HV_BLEND(1, ONE, ONE, REV_SUBTRACT, ONE, ONE, REV_SUBTRACT), 1},
    {5, HV_BLEND(1, ONE, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 1},
    {6, HV_BLEND(1, ONE, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 1},
    {6, HV_BLEND(1, ONE, ONE, ADD, ONE, ONE, ADD), 1},
    {0, HV_BLEND(1, ZERO, ZERO, ADD, ZERO, ZERO, ADD), 0},
    {0, HV_BLEND(1, ONE, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, ONE, ONE, ADD, ZERO, ONE, ADD), 0},
    {0, HV_BLEND(1, DEST_COLOR, INV_SRC_ALPHA, ADD, ZERO, ONE, ADD), 0},
    {0, HV_BLEND(1, ZERO, INV_SRC_COLOR, ADD, ZERO, INV_SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, SRC_ALPHA, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, SRC_ALPHA, ONE, ADD, ONE, ONE, ADD), 0},
    {0, HV_BLEND(1, DEST_COLOR, INV_SRC_ALPHA, ADD, INV_SRC_ALPHA, INV_SRC_ALPHA, ADD), 0},
    // Direct3D 11 takes no colour factor for alpha: the alpha half uses the alpha counterparts.
    {0, HV_BLEND(1, ONE, INV_SRC_COLOR, ADD, INV_SRC_ALPHA, INV_SRC_ALPHA, ADD), 0},
    {0, HV_BLEND(1, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD), 0},
};

#undef HV_BLEND

int Graphics_D3D11_CustomBlendFactor(int value)
{
    // -1 cannot be confused with a real factor, since the Direct3D blend values start at 1.
    // BuildBlendDesc relies on that to refuse a bad custom value before casting.
    return InRange(value, 0, 10) ? CustomFactors[value] : -1;
}

int Graphics_D3D11_CustomBlendOp(int value)
{
    return InRange(value, 0, 4) ? CustomOps[value] : -1;
}

// Maps a common description to a unique cache slot, or gives -1 for one that needs its own object.
int Graphics_D3D11_RasterizerCacheIndex(const D3D11_RASTERIZER_DESC& d)
{
    // These fields are not part of the index, so they must have their usual values. Otherwise two
    // different descriptions would share a slot and the second would get the first one's object.
    if (d.FrontCounterClockwise != 0 || d.DepthBias != 0 || d.DepthBiasClamp != 0.0f ||
        d.SlopeScaledDepthBias != 0.0f || d.ScissorEnable != 0 || d.AntialiasedLineEnable != 0) {
        return -1;
    }
    if (!InRange(d.CullMode, 1, 3) || !InRange(d.FillMode, 2, 3) || !IsBool(d.DepthClipEnable) ||
        !IsBool(d.MultisampleEnable)) {
        return -1;
    }
    // Clip and multisample fill 0 to 3, fill mode steps by 4 and cull mode by 16, so no two
    // combinations meet. Back culling (3), solid (3), clipping on and multisampling off give 48 +
    // 12 + 2 = 62; the range is 24 to 63.
    return d.CullMode * 16 + d.FillMode * 4 + d.DepthClipEnable * 2 + d.MultisampleEnable;
}

int Graphics_D3D11_DepthStencilCacheIndex(const D3D11_DEPTH_STENCIL_DESC& d)
{
    // Any use of stencil, or a face or mask that differs from the defaults, goes to a one-off
    // object, because the index below describes depth alone.
    if (d.StencilEnable != 0 || d.StencilReadMask != 0xFF || d.StencilWriteMask != 0xFF ||
        !StencilFaceIsDefault(d.FrontFace) || !StencilFaceIsDefault(d.BackFace)) {
        return -1;
    }
    if (!IsBool(d.DepthEnable) || !IsBool(d.DepthWriteMask) || !InRange(d.DepthFunc, 1, 8)) return -1;
    // The comparison runs from 1 to 8, so steps of 9 and 18 keep the combinations apart. Depth on,
    // writing on and less-or-equal (4) give 18 + 9 + 4 = 31; the highest index is 35.
    return d.DepthEnable * 18 + (d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? 9 : 0) + d.DepthFunc;
}

int Graphics_D3D11_BlendCacheIndex(const D3D11_BLEND_SELECTION& s)
{
    // The custom row and row -1 carry contents that the row number does not describe, so they must
    // not be cached. Row 1 with KeepTargetAlpha 1 gives index 3; the highest is 63.
    if (!InRange(s.Row, 0, 31) || !IsBool(s.KeepTargetAlpha)) return -1;
    return s.Row * 2 + s.KeepTargetAlpha;
}

int Graphics_D3D11_SamplerCacheIndex(const D3D11_SAMPLER_DESC& d)
{
    // Bias, comparison, border colour and mip limits are left out of the index and must therefore
    // be at these exact values. Of the anisotropy levels just 1, 2 and 16 are cached.
    if (d.MipLODBias != 0.0f || (d.MaxAnisotropy != 16 && d.MaxAnisotropy != 2 && d.MaxAnisotropy != 1) ||
        d.ComparisonFunc != D3D11_COMPARISON_ALWAYS || d.BorderColor[0] != 0.0f || d.BorderColor[1] != 0.0f ||
        d.BorderColor[2] != 0.0f || d.BorderColor[3] != 0.0f || d.MinLOD != -D3D11_FLOAT32_MAX ||
        d.MaxLOD != D3D11_FLOAT32_MAX) {
        return -1;
    }
    int filter = FilterIndex(d.Filter);
    if (filter < 0 || !InRange(d.AddressU, 1, 5) || !InRange(d.AddressV, 1, 5) || !InRange(d.AddressW, 1, 5)) {
        return -1;
    }
    int anisotropy = d.MaxAnisotropy == 1 ? 0 : d.MaxAnisotropy == 2 ? 1 : 2;
    // Mixed-radix number: three anisotropy choices, then a factor of 6 for each address mode, as
    // these run from 1 to 5. Filter position 7, wrap (1) on all axes and anisotropy 1 give 4536 +
    // 108 + 18 + 3 + 0 = 4665; the highest index is 17 * 648 + 647 = 11663.
    return filter * 648 + d.AddressU * 108 + d.AddressV * 18 + d.AddressW * 3 + anisotropy;
}

// Produces the full description from one of three sources: the caller's own for row -1, the seven
// custom numbers for the custom row, or the table. On -1 the output has not been touched.
int Graphics_D3D11_BuildBlendDesc(const D3D11_BLEND_SELECTION& s, const D3D11_BLEND_DESC& rowMinusOne,
                                  D3D11_BLEND_DESC* out)
{
    if (s.Row == -1) {
        *out = rowMinusOne;
        return 0;
    }
    D3D11_RENDER_TARGET_BLEND_DESC target = {};
    if (s.Row == D3D11_BLEND_CUSTOM_ROW) {
        // Custom holds enable, colour source, destination and operation, then alpha source,
        // destination and operation, in that order. All six translated values are checked before
        // any is cast to an enum.
        int factors[4] = {Graphics_D3D11_CustomBlendFactor(s.Custom[1]), Graphics_D3D11_CustomBlendFactor(s.Custom[2]),
                          Graphics_D3D11_CustomBlendFactor(s.Custom[4]), Graphics_D3D11_CustomBlendFactor(s.Custom[5])};
        int ops[2] = {Graphics_D3D11_CustomBlendOp(s.Custom[3]), Graphics_D3D11_CustomBlendOp(s.Custom[6])};
        if (factors[0] < 0 || factors[1] < 0 || factors[2] < 0 || factors[3] < 0 || ops[0] < 0 || ops[1] < 0) {
            return -1;
        }
        target = D3D11_RENDER_TARGET_BLEND_DESC{s.Custom[0] != 0, static_cast<D3D11_BLEND>(factors[0]),
                                                static_cast<D3D11_BLEND>(factors[1]),
                                                static_cast<D3D11_BLEND_OP>(ops[0]),
                                                static_cast<D3D11_BLEND>(factors[2]),
                                                static_cast<D3D11_BLEND>(factors[3]),
                                                static_cast<D3D11_BLEND_OP>(ops[1]), 15};
    } else {
        if (!InRange(s.Row, 0, 31)) return -1;
        target = D3D11_BLEND_TABLE[s.Row].Desc;
        // Source times 0 plus destination times 1 leaves the target's alpha as it was while colour
        // blends normally. The custom row and row -1 do not pass through here, so the flag has no
        // effect on them.
        if (s.KeepTargetAlpha == 1) {
            target.SrcBlendAlpha = D3D11_BLEND_ZERO;
            target.DestBlendAlpha = D3D11_BLEND_ONE;
            target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        }
    }
    *out = D3D11_BLEND_DESC{};
    // IndependentBlendEnable stays 0 from the zeroed description, so Direct3D applies the first
    // entry to all targets. Filling all eight keeps the description uniform.
    for (int i = 0; i < 8; i++) out->RenderTarget[i] = target;
    return 0;
}

int Graphics_D3D11_StateCache_ApplyRasterizerState()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (!ShouldApply(s.RasterizerChanged)) return 0;
    int result = ApplyObject(Graphics_D3D11_RasterizerCacheIndex(s.RasterizerDesc), s.RasterizerCache,
                             s.RasterizerDesc, s.Rasterizer, s.RasterizerOwned, D3D11Device_CreateRasterizerState,
                             L"ID3D11RasterizerState の作成に失敗しました　箇所１\n",
                             L"ID3D11RasterizerState の作成に失敗しました　箇所２\n", D3D11RasterizerState_Release);
    // On failure the slot is already empty and the context is not called, so it keeps the state it
    // had.
    if (result < 0) return -1;
    D3D11DeviceContext_RSSetState(s.Rasterizer);
    return 0;
}

int Graphics_D3D11_StateCache_ApplyDepthStencilState()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (!ShouldApply(s.DepthStencilChanged)) return 0;
    int result = ApplyObject(Graphics_D3D11_DepthStencilCacheIndex(s.DepthStencilDesc), s.DepthStencilCache,
                             s.DepthStencilDesc, s.DepthStencil, s.DepthStencilOwned,
                             D3D11Device_CreateDepthStencilState,
                             L"ID3D11DepthStencilState の作成に失敗しました　箇所１\n",
                             L"ID3D11DepthStencilState の作成に失敗しました　箇所２\n", D3D11DepthStencilState_Release);
    if (result < 0) return -1;
    // The stencil reference is fixed at 0, also for descriptions that enable stencil.
    D3D11DeviceContext_OMSetDepthStencilState(s.DepthStencil, 0);
    // The depth view is needed when either the depth or the stencil test is on. The targets are
    // applied again just when this answer flips and a depth view is bound, so switching between
    // two depth comparisons does not rebind them.
    int used = s.DepthStencilDesc.DepthEnable || s.DepthStencilDesc.StencilEnable ? 1 : 0;
    if (used == s.DepthUsed) return 0;
    s.DepthUsed = used;
    if (s.TargetsBound && s.DepthView != nullptr) Graphics_D3D11_StateCache_ApplyRenderTargets();
    return 0;
}

int Graphics_D3D11_StateCache_ApplyBlendState()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (!ShouldApply(s.BlendChanged)) return 0;
    // Done before the description is built, so that a refused custom value leaves the slot empty
    // instead of keeping the previous blend state recorded as bound. ApplyObject then finds
    // nothing left to release.
    ReleaseBound(s.BlendState, s.BlendOwned, D3D11BlendState_Release);
    const wchar_t* message = s.Blend.Row == -1   ? L"ID3D11BlendState の作成に失敗しました　箇所１\n"
                             : s.Blend.Row == 32 ? L"ID3D11BlendState の作成に失敗しました　箇所３\n"
                                                 : L"ID3D11BlendState の作成に失敗しました　箇所２\n";
    D3D11_BLEND_DESC desc;
    if (Graphics_D3D11_BuildBlendDesc(s.Blend, s.BlendDesc, &desc) < 0) {
        Log_AddFormatW(L"%ls", message);
        return -1;
    }
    int index = Graphics_D3D11_BlendCacheIndex(s.Blend);
    // The same text serves both message parameters, because the row has already decided which one
    // fits.
    if (ApplyObject(index, s.BlendCache, desc, s.BlendState, s.BlendOwned, D3D11Device_CreateBlendState, message,
                    message, D3D11BlendState_Release) < 0) {
        return -1;
    }
    // No table row and no custom factor refers to the constant blend factor, so zeros do for them.
    // The mask of all ones lets each sample through.
    const FLOAT factor[4] = {0, 0, 0, 0};
    D3D11DeviceContext_OMSetBlendState(s.BlendState, factor, 0xFFFFFFFF);
    return 0;
}

int Graphics_D3D11_StateCache_ApplySamplerStates()
{
    D3D11_STATE_CACHE& s = D3D11State;
    if (!ShouldApply(s.SamplersChanged)) return 0;
    int runStart = 0;
    int runLength = 0;
    // Changed slots next to each other are sent in one call. With slots 0, 1 and 3 changed, slot 2
    // closes the run and sends 0 and 1; slot 3 starts a new run that is sent after the loop.
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        if (!s.SamplerChanged[i] && !s.Draw.ForceResend) {
            if (runLength > 0) D3D11DeviceContext_PSSetSamplers(runStart, runLength, &s.Samplers[runStart]);
            runLength = 0;
            continue;
        }
        s.SamplerChanged[i] = 0;
        if (ApplyObject(Graphics_D3D11_SamplerCacheIndex(s.SamplerDesc[i]), s.SamplerCache, s.SamplerDesc[i],
                        s.Samplers[i], s.SamplerOwned[i], D3D11Device_CreateSamplerState,
                        L"ID3D11SamplerState の作成に失敗しました　箇所１\n",
                        L"ID3D11SamplerState の作成に失敗しました　箇所２\n", D3D11SamplerState_Release) < 0) {
            // The slots of this run are already recorded as bound: send them, or the context keeps their old
            // samplers while no mark is left to send them again.
            if (runLength > 0) D3D11DeviceContext_PSSetSamplers(runStart, runLength, &s.Samplers[runStart]);
            return -1;
        }
        // The run start moves when a run is empty and stays put while it grows, so runStart and
        // runLength always describe slots already filled by ApplyObject.
        if (runLength == 0) runStart = i;
        runLength++;
    }
    // A run that reaches the last slot has no unchanged slot behind it to close it, so it is sent
    // here.
    if (runLength > 0) D3D11DeviceContext_PSSetSamplers(runStart, runLength, &s.Samplers[runStart]);
    return 0;
}

void Graphics_D3D11_ReleaseDepthStencilStateArray(ID3D11DepthStencilState** states, int count)
{
    D3D11_ReleaseObjectArray(states, count, D3D11DepthStencilState_Release);
}

void Graphics_D3D11_ReleaseBlendStateArray(ID3D11BlendState** states, int count)
{
    D3D11_ReleaseObjectArray(states, count, D3D11BlendState_Release);
}

int Graphics_D3D11_StateCache_ReleaseRasterizerStates()
{
    D3D11_STATE_CACHE& s = D3D11State;
    s.RasterizerChanged = 0;
    // The bound pointer may refer to an object in the cache. It is dropped first, so that it does
    // not outlive the cache's own release on the next step; a one-off is released right here.
    ReleaseBound(s.Rasterizer, s.RasterizerOwned, D3D11RasterizerState_Release);
    Graphics_D3D11_RasterizerStateArray_Release(s.RasterizerCache, D3D11_RASTERIZER_CACHE);
    return 0;
}

int Graphics_D3D11_StateCache_ReleaseDepthStencilStates()
{
    D3D11_STATE_CACHE& s = D3D11State;
    // With the mark cleared, a later apply does nothing until a description changes or a resend is
    // forced, and so does not create objects again by itself.
    s.DepthStencilChanged = 0;
    ReleaseBound(s.DepthStencil, s.DepthStencilOwned, D3D11DepthStencilState_Release);
    Graphics_D3D11_ReleaseDepthStencilStateArray(s.DepthStencilCache, D3D11_DEPTH_STENCIL_CACHE);
    return 0;
}

int Graphics_D3D11_StateCache_ReleaseBlendStates()
{
    D3D11_STATE_CACHE& s = D3D11State;
    s.BlendChanged = 0;
    ReleaseBound(s.BlendState, s.BlendOwned, D3D11BlendState_Release);
    Graphics_D3D11_ReleaseBlendStateArray(s.BlendCache, D3D11_BLEND_CACHE);
    return 0;
}

int Graphics_D3D11_StateCache_ReleaseSamplerStates()
{
    D3D11_STATE_CACHE& s = D3D11State;
    s.SamplersChanged = 0;
    // Each slot has its own mark and its own ownership flag, so all must be reset before the
    // shared cache is released; several slots may point to the same cached sampler.
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        s.SamplerChanged[i] = 0;
        ReleaseBound(s.Samplers[i], s.SamplerOwned[i], D3D11SamplerState_Release);
    }
    Graphics_D3D11_SamplerStateArray_Release(s.SamplerCache, D3D11_SAMPLER_CACHE);
    return 0;
}

} // namespace Harvo

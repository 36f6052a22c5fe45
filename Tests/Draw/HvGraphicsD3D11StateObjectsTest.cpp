// State objects: cache indices built only from values in range, the blend
// table's rows as the device accepts them, the caching and one-off life of
// the objects on a real device, samplers sent in runs of changed slots, and
// the log line and empty binding of a description the device refuses.
#include "HvDrawTestSupport.h"
#include "HvTestEntries.h"

#include <functional>
#include <string>

using namespace Harvo;
using HarvoTest::D3D11Device;

namespace {

// Builds a description whose other fields stay at values the cache can index: no depth bias, depth
// clip and multisampling on, scissor and line antialiasing off. Taking plain ints lets a test pass
// fill or cull values that are not in the enumeration.
D3D11_RASTERIZER_DESC Rasterizer(int fill, int cull)
{
    return D3D11_RASTERIZER_DESC{static_cast<D3D11_FILL_MODE>(fill), static_cast<D3D11_CULL_MODE>(cull), FALSE, 0,
                                 0.0f, 0.0f, TRUE, FALSE, TRUE, FALSE};
}

// Full depth writes and an unused stencil are fixed, so two descriptions from here differ only in
// the enable flag and the comparison. The enable is an int because a test passes 2, which a BOOL
// can hold although it is neither TRUE nor FALSE.
D3D11_DEPTH_STENCIL_DESC DepthStencil(int enable, int function)
{
    const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                             D3D11_COMPARISON_ALWAYS};
    return D3D11_DEPTH_STENCIL_DESC{enable, D3D11_DEPTH_WRITE_MASK_ALL, static_cast<D3D11_COMPARISON_FUNC>(function),
                                    FALSE, 0xFF, 0xFF, keep, keep};
}

// LOD bias, border colour, comparison and LOD range are held constant; filter, the three address
// modes and anisotropy are the parts that vary. Values outside the enumerations are passed through
// unchecked, which the refusal tests rely on.
D3D11_SAMPLER_DESC Sampler(int filter, int u, int v, int w, UINT anisotropy)
{
    return D3D11_SAMPLER_DESC{static_cast<D3D11_FILTER>(filter), static_cast<D3D11_TEXTURE_ADDRESS_MODE>(u),
                              static_cast<D3D11_TEXTURE_ADDRESS_MODE>(v), static_cast<D3D11_TEXTURE_ADDRESS_MODE>(w),
                              0.0f, anisotropy, D3D11_COMPARISON_ALWAYS, {0, 0, 0, 0}, -D3D11_FLOAT32_MAX,
                              D3D11_FLOAT32_MAX};
}

// Reads the number of live objects of one kind, not a running total: the tests see it fall again
// when a one-off object is released. Compare it with a count taken earlier in the same test, since
// the device may already hold others.
int Count(D3D11_OBJECT_KIND kind)
{
    return D3D11DeviceState.ObjectCount.Count[kind];
}

} // namespace

// Every index lies inside its cache; a value outside the API's range is no index at all.
TEST(StateObjectIndex, OnlyCheckedValuesBecomeIndices)
{
    // Cull mode weighs 16 and fill mode 4, with the flags in the low two bits: 16 + 12 + 3 = 31.
    // The next check uses the highest cull mode, 48 + 12 + 3 = 63, which must be the last place.
    EXPECT_EQ(Graphics_D3D11_RasterizerCacheIndex(Rasterizer(3, 1)), 1 * 16 + 3 * 4 + 2 + 1);
    EXPECT_EQ(Graphics_D3D11_RasterizerCacheIndex(Rasterizer(3, 3)), D3D11_RASTERIZER_CACHE - 1);
    EXPECT_EQ(Graphics_D3D11_DepthStencilCacheIndex(DepthStencil(1, 8)), D3D11_DEPTH_STENCIL_CACHE - 1);
    // The highest value in each position must give the last place. Below the filter the digits add
    // up to 5 * 108 + 5 * 18 + 5 * 3 + 2 = 647, one short of the filter's weight of 648, so no two
    // filters overlap.
    EXPECT_EQ(Graphics_D3D11_SamplerCacheIndex(Sampler(0xD5, 5, 5, 5, 16)), D3D11_SAMPLER_CACHE - 1);
    // Filter 0x15 is the eighth valid filter, hence 7, not its raw value. Each address mode is a
    // base-6 digit and anisotropy a base-3 one, where 2 counts as 1: 4536 + 324 + 54 + 9 + 1 =
    // 4924.
    EXPECT_EQ(Graphics_D3D11_SamplerCacheIndex(Sampler(0x15, 3, 3, 3, 2)), 7 * 648 + 3 * 108 + 3 * 18 + 3 * 3 + 1);
    // Row 31 is the last row of the table and 1 asks to keep the target's alpha. With 32 rows and
    // two keep settings there are 64 places, so this pair takes the last, 63.
    D3D11_BLEND_SELECTION keep = {31, {}, 1};
    EXPECT_EQ(Graphics_D3D11_BlendCacheIndex(keep), 63);

    // A result of -1 means that the description has no place in the cache, which is not always an
    // error. Anisotropy 4 is legal for the device but is not one of the three values the index
    // knows, and row 32 is the custom row, which is described from its own seven values.
    const struct {
        const char* What;
        int Index;
    } refused[] = {
        {"fill 4", Graphics_D3D11_RasterizerCacheIndex(Rasterizer(4, 1))},
        {"fill 1", Graphics_D3D11_RasterizerCacheIndex(Rasterizer(1, 1))},
        {"cull 7", Graphics_D3D11_RasterizerCacheIndex(Rasterizer(3, 7))},
        {"depth function 9", Graphics_D3D11_DepthStencilCacheIndex(DepthStencil(1, 9))},
        {"depth function 0", Graphics_D3D11_DepthStencilCacheIndex(DepthStencil(1, 0))},
        {"depth enable 2", Graphics_D3D11_DepthStencilCacheIndex(DepthStencil(2, 4))},
        {"address 6", Graphics_D3D11_SamplerCacheIndex(Sampler(0, 6, 3, 3, 16))},
        {"address 0", Graphics_D3D11_SamplerCacheIndex(Sampler(0, 3, 3, 0, 16))},
        {"filter 0x02", Graphics_D3D11_SamplerCacheIndex(Sampler(0x02, 3, 3, 3, 16))},
        {"anisotropy 4", Graphics_D3D11_SamplerCacheIndex(Sampler(0x55, 3, 3, 3, 4))},
        {"row 32", Graphics_D3D11_BlendCacheIndex(D3D11_BLEND_SELECTION{32, {}, 0})},
        {"row -1", Graphics_D3D11_BlendCacheIndex(D3D11_BLEND_SELECTION{-1, {}, 0})},
        {"keep 2", Graphics_D3D11_BlendCacheIndex(D3D11_BLEND_SELECTION{5, {}, 2})},
    };
    for (const auto& c : refused) EXPECT_EQ(c.Index, -1) << c.What;
}

TEST(StateObjectIndex, CustomRowMapsTheLibraryNumberingAndRefusesTheRest)
{
    D3D11_BLEND_DESC unused = {};
    D3D11_BLEND_DESC desc = {};
    // After the leading 1 come source factor, destination factor and operation for colour, then
    // the same three for alpha. Operations sit one below Direct3D's numbers (2 becomes 3, 4
    // becomes 5), but factors follow no single offset: 4 becomes 5 while 9 becomes 8, so they
    // cannot be converted by adding one.
    D3D11_BLEND_SELECTION custom = {32, {1, 4, 5, 2, 1, 9, 4}, 0};
    ASSERT_EQ(Graphics_D3D11_BuildBlendDesc(custom, unused, &desc), 0);
    // Target 7 is the last of the eight, so reading it shows that the row is not written to target
    // 0 alone.
    const D3D11_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[7];
    EXPECT_EQ(t.SrcBlend, D3D11_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(t.BlendOp, D3D11_BLEND_OP_REV_SUBTRACT);
    EXPECT_EQ(t.DestBlendAlpha, D3D11_BLEND_INV_DEST_ALPHA);
    EXPECT_EQ(t.BlendOpAlpha, D3D11_BLEND_OP_MAX);
    // Each row spoils one position: a colour factor past the end, a negative one, a colour
    // operation past 4, an alpha operation past 4, and an alpha factor far out of range. One bad
    // value is enough to refuse the whole row.
    const int bad[][7] = {{1, 11, 0, 0, 1, 0, 0}, {1, 1, -1, 0, 1, 0, 0}, {1, 1, 0, 5, 1, 0, 0},
                          {1, 1, 0, 0, 1, 0, 7}, {1, 1, 0, 0, 40, 0, 0}};
    for (const auto& values : bad) {
        D3D11_BLEND_SELECTION s = {32, {}, 0};
        for (int i = 0; i < 7; i++) s.Custom[i] = values[i];
        EXPECT_EQ(Graphics_D3D11_BuildBlendDesc(s, unused, &desc), -1);
    }
}

TEST(StateObjectIndex, KeepTargetAlphaLeavesTheTargetAlpha)
{
    D3D11_BLEND_DESC unused = {};
    D3D11_BLEND_DESC desc = {};
    ASSERT_EQ(Graphics_D3D11_BuildBlendDesc(D3D11_BLEND_SELECTION{1, {}, 1}, unused, &desc), 0);
    EXPECT_EQ(desc.RenderTarget[0].SrcBlend, D3D11_BLEND_SRC_ALPHA);
    // Zero times the source plus one times the target gives back the target's alpha, while the
    // colour half above still blends by source alpha.
    EXPECT_EQ(desc.RenderTarget[0].SrcBlendAlpha, D3D11_BLEND_ZERO);
    EXPECT_EQ(desc.RenderTarget[0].DestBlendAlpha, D3D11_BLEND_ONE);
}

// The alpha half of a row whose blend names colour factors for alpha takes their alpha counterparts, the
// factors Direct3D 11 allows there; the other rows keep theirs.
TEST(StateObjectIndex, AlphaFactorsAreTheRowsOwnOrTheirAlphaCounterparts)
{
    struct CASE {
        int Row;
        D3D11_BLEND Source, Destination;
    };
    // The keep setting is 0 for these rows, since keeping the target's alpha would replace the
    // factors under test with ZERO and ONE.
    const CASE cases[] = {
        {25, D3D11_BLEND_ZERO, D3D11_BLEND_ONE},
        {27, D3D11_BLEND_ZERO, D3D11_BLEND_INV_SRC_ALPHA},
        {28, D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA},
        {30, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
        {31, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Row);
        D3D11_BLEND_DESC unused = {};
        D3D11_BLEND_DESC desc = {};
        ASSERT_EQ(Graphics_D3D11_BuildBlendDesc(D3D11_BLEND_SELECTION{c.Row, {}, 0}, unused, &desc), 0);
        EXPECT_EQ(desc.RenderTarget[0].SrcBlendAlpha, c.Source);
        EXPECT_EQ(desc.RenderTarget[0].DestBlendAlpha, c.Destination);
    }
}

// Each table row makes a blend state the device accepts, row 31 included.
TEST_F(D3D11Device, EveryBlendRowMakesAState)
{
    const int none[7] = {};
    // Both keep settings are run over the 32 rows, which covers the 64 places of the blend cache.
    for (int keep = 0; keep <= 1; keep++) {
        for (int row = 0; row < 32; row++) {
            ASSERT_EQ(Graphics_D3D11_StateCache_SetBlendMode(row, none, keep), 0);
            EXPECT_EQ(Graphics_D3D11_StateCache_ApplyBlendState(), 0) << "row " << row << " keep " << keep;
            EXPECT_NE(D3D11State.BlendState, nullptr);
            // A table row's state belongs to the cache. If it were marked as owned by the current
            // binding, it would be treated as a one-off and released at the next change while the
            // cache still pointed to it.
            EXPECT_EQ(D3D11State.BlendOwned, 0);
        }
    }
}

TEST_F(D3D11Device, OutOfRangeSettingsAreRefusedAndChangeNothing)
{
    const int none[7] = {};
    const int badCustom[7] = {1, 1, 12, 0, 1, 0, 0};
    // This copies the structure's pointers without taking references, so it serves only to compare
    // plain values below and must not be used to release anything.
    D3D11_STATE_CACHE before = D3D11State;
    EXPECT_EQ(Graphics_D3D11_StateCache_SetFillMode(7), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetDepthFunc(9), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetDepthFunc(0), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetSamplerAddress(0, 2), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetSamplerAddressU(6, -1), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetSamplerFilter(static_cast<D3D11_FILTER>(0x03), 0), -1);
    // Row 32 is the custom row, so 33 is the first number with no meaning. The next call has a
    // valid row, but factor 12 among its custom values must refuse it just the same.
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(33, none, 0), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetBlendMode(32, badCustom, 0), -1);
    EXPECT_EQ(Graphics_Platform_SetCustomBlendMode(1, 1, 0, 9, 1, 0, 0, 255), -1);
    EXPECT_EQ(D3D11State.RasterizerDesc.FillMode, before.RasterizerDesc.FillMode);
    EXPECT_EQ(D3D11State.DepthStencilDesc.DepthFunc, before.DepthStencilDesc.DepthFunc);
    EXPECT_EQ(D3D11State.SamplerDesc[2].AddressU, before.SamplerDesc[2].AddressU);
    EXPECT_EQ(D3D11State.SamplerDesc[0].Filter, before.SamplerDesc[0].Filter);
    EXPECT_EQ(D3D11State.Blend.Row, before.Blend.Row);
    // The platform entry point keeps its own record of the blend mode above the state cache. The
    // refused custom mode must not show up there either, or the two would disagree about what is
    // being drawn.
    EXPECT_EQ(D3D11CoreDraw.BlendMode, 0);
}

TEST_F(D3D11Device, CommonDescriptionsAreMadeOnceAndOneOffsAreReleased)
{
    const int none[7] = {};
    // Emptying the blend cache first makes the count a clean base. Otherwise rows 1 and 2 could
    // already exist and the expected rise of two would not appear.
    Graphics_D3D11_StateCache_ReleaseBlendStates();
    int blends = Count(D3D11_OBJECT_BLEND_STATE);
    for (int i = 0; i < 4; i++) {
        // The rows alternate 1, 2, 1, 2, so four applies make two objects and the last two applies
        // find theirs in the cache.
        Graphics_D3D11_StateCache_SetBlendMode(1 + i % 2, none, 0);
        ASSERT_EQ(Graphics_D3D11_StateCache_ApplyBlendState(), 0);
    }
    EXPECT_EQ(Count(D3D11_OBJECT_BLEND_STATE), blends + 2);
    const int custom[7] = {1, 4, 5, 0, 1, 0, 0};
    for (int i = 0; i < 3; i++) {
        // The keep setting goes 0, 1, 0, so the description differs each time and a new one-off is
        // made. The count stays at two cached states plus one because each new one-off replaces
        // the one before it.
        Graphics_D3D11_StateCache_SetBlendMode(32, custom, i % 2);
        ASSERT_EQ(Graphics_D3D11_StateCache_ApplyBlendState(), 0);
        EXPECT_EQ(D3D11State.BlendOwned, 1);
        EXPECT_EQ(Count(D3D11_OBJECT_BLEND_STATE), blends + 3);
    }
    // Going back to a cached row has to release the last one-off, which brings the count down from
    // three above the base to two.
    Graphics_D3D11_StateCache_SetBlendMode(2, none, 0);
    Graphics_D3D11_StateCache_ApplyBlendState();
    EXPECT_EQ(Count(D3D11_OBJECT_BLEND_STATE), blends + 2);

    int rasterizers = Count(D3D11_OBJECT_RASTERIZER_STATE);
    // Depth bias has no digit in the rasterizer index, so any value but 0 leads to a one-off
    // object.
    Graphics_D3D11_StateCache_SetDepthBias(1);
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplyRasterizerState(), 0);
    EXPECT_EQ(D3D11State.RasterizerOwned, 1);
    EXPECT_EQ(Count(D3D11_OBJECT_RASTERIZER_STATE), rasterizers + 1);
    Graphics_D3D11_StateCache_SetDepthBias(0);
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplyRasterizerState(), 0);
    EXPECT_EQ(D3D11State.RasterizerOwned, 0);
    // The count returns exactly to its base because the state without bias was already cached when
    // the base was taken; the apply finds it again and only the one-off goes.
    EXPECT_EQ(Count(D3D11_OBJECT_RASTERIZER_STATE), rasterizers);
}

// A slot whose sampler cannot be made ends the apply; the changed slots before it in the same run are
// still sent, so the context holds what the cache records as bound, and the slots after it wait for the
// next apply with their marks kept.
TEST_F(D3D11Device, FailedSamplerStillSendsEarlierSlots)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // Sends whatever is still pending, so that the four slots marked below are the only changes
    // the next apply sees.
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    const D3D11_SAMPLER_DESC good = Sampler(0x15, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_MIRROR,
                                            D3D11_TEXTURE_ADDRESS_MIRROR, 1);
    // Address mode 0 is no mode: the device refuses the description.
    const D3D11_SAMPLER_DESC refused = Sampler(0x15, 0, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_MIRROR, 1);
    const D3D11_SAMPLER_DESC descs[4] = {good, good, refused, good};
    // Writing the descriptions directly goes round the setters, which would refuse address mode 0.
    // The slot's mark and the shared flag therefore have to be set by hand, here and in the tests
    // below.
    for (int i = 0; i < 4; i++) {
        s.SamplerDesc[i] = descs[i];
        s.SamplerChanged[i] = 1;
    }
    s.SamplersChanged = 1;
    EXPECT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), -1);
    EXPECT_EQ(s.SamplerChanged[2], 0);
    EXPECT_EQ(s.SamplerChanged[3], 1);
    EXPECT_EQ(s.Samplers[2], nullptr);
    // PSGetSamplers adds a reference to each sampler it returns, so every pointer that is not null
    // must be released after the comparison.
    ID3D11SamplerState* bound[2] = {};
    D3D11DeviceState.ImmediateContext->PSGetSamplers(0, 2, bound);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(s.Samplers[i], nullptr) << "slot " << i;
        EXPECT_EQ(bound[i], s.Samplers[i]) << "slot " << i;
        if (bound[i] != nullptr) bound[i]->Release();
    }
    // Only slot 2 is marked again. Slot 3 still carries its mark from the failed apply, so both
    // are handled by this one.
    s.SamplerDesc[2] = good;
    s.SamplerChanged[2] = 1;
    s.SamplersChanged = 1;
    EXPECT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    ID3D11SamplerState* later[2] = {};
    D3D11DeviceState.ImmediateContext->PSGetSamplers(2, 2, later);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(later[i], s.Samplers[2 + i]) << "slot " << 2 + i;
        if (later[i] != nullptr) later[i]->Release();
    }
}

// Only changed slots are sent: slot 2, unchanged between changed slots 1 and 3, keeps whatever the context
// holds there (here a sampler put in behind the cache's back), so the changes go out as the runs 0-1 and 3.
// A forced re-send sends every slot, and slot 2 holds the cache's sampler again.
TEST_F(D3D11Device, ChangedSamplersAreSentInRunsAndAForcedResendSendsAll)
{
    D3D11_STATE_CACHE& s = D3D11State;
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    // The cache is a global structure, so the four descriptions are kept here and put back at the
    // end of the test.
    D3D11_SAMPLER_DESC saved[4];
    std::memcpy(saved, s.SamplerDesc, sizeof(saved));
    const D3D11_SAMPLER_DESC first = Sampler(0x00, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP,
                                             D3D11_TEXTURE_ADDRESS_WRAP, 1);
    const D3D11_SAMPLER_DESC second = Sampler(0x15, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_CLAMP,
                                              D3D11_TEXTURE_ADDRESS_CLAMP, 1);
    auto change = [&s](int slot, const D3D11_SAMPLER_DESC& desc) {
        s.SamplerDesc[slot] = desc;
        s.SamplerChanged[slot] = 1;
        s.SamplersChanged = 1;
    };
    for (int i = 0; i < 4; i++) change(i, first);
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    // This description must differ from those in the cache: Direct3D 11 returns the existing
    // object for an equal description, and the foreign sampler could then not be told from the
    // cache's own.
    const D3D11_SAMPLER_DESC outside = Sampler(0x14, D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_BORDER,
                                               D3D11_TEXTURE_ADDRESS_BORDER, 1);
    ID3D11SamplerState* foreign = nullptr;
    ASSERT_EQ(D3D11DeviceState.Device->CreateSamplerState(&outside, &foreign), S_OK);
    ID3D11DeviceContext* context = D3D11DeviceState.ImmediateContext;
    // The cache does not learn of this call, so s.Samplers[2] still names the first description's
    // sampler while the context holds the foreign one. That difference makes an unwanted send to
    // slot 2 visible.
    context->PSSetSamplers(2, 1, &foreign);
    for (int slot : {0, 1, 3}) change(slot, second);
    ASSERT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    ID3D11SamplerState* bound[4] = {};
    context->PSGetSamplers(0, 4, bound);
    // Slot 2 is expected to hold the foreign sampler. Had the changes gone out as one range from 0
    // to 3, the cache's sampler would have overwritten it.
    const ID3D11SamplerState* wanted[4] = {s.Samplers[0], s.Samplers[1], foreign, s.Samplers[3]};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(bound[i], wanted[i]) << "slot " << i;
        if (bound[i] != nullptr) bound[i]->Release();
    }
    EXPECT_NE(s.Samplers[0], s.Samplers[2]) << "the changed slots hold the second description's sampler";
    // No slot is marked as changed at this point, so the forced re-send alone has to bring slot 2
    // back in line. The test clears the flag itself afterwards, so that later applies send only
    // changes again.
    s.Draw.ForceResend = 1;
    EXPECT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
    s.Draw.ForceResend = 0;
    ID3D11SamplerState* all[D3D11_SAMPLER_SLOTS] = {};
    context->PSGetSamplers(0, D3D11_SAMPLER_SLOTS, all);
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        EXPECT_EQ(all[i], s.Samplers[i]) << "slot " << i;
        if (all[i] != nullptr) all[i]->Release();
    }
    // Gives up the reference from CreateSamplerState. The forced send has already replaced this
    // sampler in slot 2.
    foreign->Release();
    for (int i = 0; i < 4; i++) change(i, saved[i]);
    EXPECT_EQ(Graphics_D3D11_StateCache_ApplySamplerStates(), 0);
}

// A description that cannot be made fails the apply, names its kind and place in the log, and binds
// nothing; its changed flag is spent, so it is not tried again before the next change. (Wine makes
// rasterizer, depth-stencil and plain blend states of any description, so only these two can be refused.)
TEST_F(D3D11Device, ARefusedDescriptionFailsNamesItsKindAndBindsNothing)
{
    D3D11_STATE_CACHE& s = D3D11State;
    // Describe puts a bad description into the cache and marks it changed, Apply runs the matching
    // apply function, and Bound reads the pointer the cache then records. A further kind of state
    // needs only another entry.
    struct CASE {
        const char* Name;
        const wchar_t* Message;
        std::function<void()> Describe;
        std::function<int()> Apply;
        std::function<void*()> Bound;
    } cases[] = {
        {"custom blend row", L"ID3D11BlendState の作成に失敗しました　箇所３\n",
         [&] {
             // Factor 11 is past the library's numbering: the custom row cannot be described.
             s.Blend = D3D11_BLEND_SELECTION{D3D11_BLEND_CUSTOM_ROW, {1, 11, 5, 0, 1, 0, 0}, 0};
             s.BlendChanged = 1;
         },
         Graphics_D3D11_StateCache_ApplyBlendState, [&]() -> void* { return s.BlendState; }},
        {"sampler one-off", L"ID3D11SamplerState の作成に失敗しました　箇所１\n",
         [&] {
             s.SamplerDesc[0] = Sampler(0x15, 0, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 1);
             s.SamplerChanged[0] = 1;
             s.SamplersChanged = 1;
         },
         Graphics_D3D11_StateCache_ApplySamplerStates, [&]() -> void* { return s.Samplers[0]; }},
    };
    for (const CASE& c : cases) {
        int result = 0;
        // Only the first apply runs inside the capture, so the message found must come from the
        // failure itself and not from the repeated apply below.
        const std::wstring log = HarvoTest::CaptureLog([&] {
            c.Describe();
            result = c.Apply();
        });
        EXPECT_EQ(result, -1) << c.Name;
        EXPECT_NE(log.find(c.Message), std::wstring::npos) << c.Name;
        EXPECT_EQ(c.Bound(), nullptr) << c.Name;
        // Returning 0 here means that nothing was pending, not that the description became valid;
        // the bound pointer was null just before.
        EXPECT_EQ(c.Apply(), 0) << c.Name << ": the refused description waits for the next change";
    }
    // The cases leave descriptions in the global cache that cannot be made, so the defaults are
    // set again before another test uses it.
    Graphics_D3D11_StateCache_SetDefaults();
}

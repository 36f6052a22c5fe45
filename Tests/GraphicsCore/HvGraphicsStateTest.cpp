// Draw state: every setter stores what its getter returns, reaches the
// back-end with the clamped values after the flush it owes, marks the state
// dirty only where the back-end reads the value at draw time, and does nothing
// when called again with the stored value; the reset's defaults; the draw area.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Harvo;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

// Must match the recorded text of a flush exactly. Run compares calls with it to decide which
// expected calls survive on the software path, so a different spelling would drop the flush from
// that list.
const char* const FLUSH = "FlushVertexBatch(0)";

// One row of the setter table. Run calls Set, compares the recorded calls and the dirty flag, asks
// ReadBack, then does the same round with Repeat if there is one.
struct SETTER_CASE {
    const char* Name;
    std::function<int()> Set;
    // Called after Set with the values now stored: must change nothing; null for setters that do not compare.
    std::function<int()> Repeat;
    // Calls in the order they must arrive when the back-end is driven. For the software path Run
    // cuts this list down to its flushes, so rows are written once for both paths.
    Strings Expected;
    // Whether Set must leave DrawStateDirty at 1. Run clears the flag just before Set, so a row
    // with false also proves that the setter leaves it alone.
    bool Dirty;
    // Runs after Set and again after Repeat, so it may only look at the state and must not change
    // it.
    std::function<bool()> ReadBack;
};

// Passes null for the parameter, so each use also relies on GetBlendState accepting a missing
// output.
int BlendMode()
{
    // A start value that no check here expects, so a getter that writes nothing fails the
    // comparison.
    int mode = -9;
    GetBlendState(&mode, nullptr);
    return mode;
}

bool BrightIs(int r, int g, int b)
{
    int qr, qg, qb;
    QueryDrawBright(&qr, &qg, &qb);
    return qr == r && qg == g && qb == b;
}

// Reads the three per-axis arrays directly, without a bounds check: sampler has to be a valid
// index, 0 to SAMPLER_COUNT - 1.
bool AddressModesAre(int sampler, int u, int v, int w)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    return d.AddressModeU[sampler] == u && d.AddressModeV[sampler] == v && d.AddressModeW[sampler] == w;
}

// Run resets the draw state before each row, so a row may count on the defaults, such as address
// mode 3 on samplers it did not touch or ZCompare2D still at 4. A row that expects calls must set
// something other than the default, because a setter given the stored value does nothing.
const SETTER_CASE SetterCases[] = {
    {"blend mode and clamped parameter", [] { return SetBlendState(1, 300); }, [] { return SetBlendState(1, 255); },
     {"SetBlendMode(1,255)"}, true,
     [] {
         // Set passed 300 and 255 is stored. Repeat passes 255 and must count as the same value,
         // so the comparison has to use the clamped number.
         int mode, param;
         GetBlendState(&mode, &param);
         return mode == 1 && param == 255;
     }},
    {"blend call repeated with the parameter out of range", [] { return SetBlendState(1, 300); },
     [] { return SetBlendState(1, 300); }, {"SetBlendMode(1,255)"}, true,
     [] { return BlendMode() == 1 && GraphicsDrawState.BlendParam == 255; }},
    {"blend parameter alone is not dirty", [] { return SetBlendState(0, 100); }, [] { return SetBlendState(0, 100); },
     {"SetBlendMode(0,100)"}, false, [] { return BlendMode() == 0 && GraphicsDrawState.BlendParam == 100; }},
    {"custom blend", [] { return SetBlendStateCustom(1, 4, 5, 0, 1, 5, 0, 999); },
     [] { return SetBlendStateCustom(1, 4, 5, 0, 1, 5, 0, 255); }, {"SetCustomBlendMode(1,4,5,0,1,5,0,255)"}, true,
     [] {
         // GetBlendState reports a custom blend only as mode 32, so the eight parts are read
         // through their own query. The last one went in as 999 and comes back as 255; the other
         // seven are unchanged.
         int v[8];
         QueryBlendStateCustom(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
         const int expected[8] = {1, 4, 5, 0, 1, 5, 0, 255};
         return BlendMode() == 32 && std::equal(v, v + 8, expected);
     }},
    {"alpha in no-blend mode", [] { return SetAlphaInNoBlendMode(1); }, nullptr, {}, true,
     [] { return GraphicsDrawState.AlphaInNoBlendMode == 1; }},
    {"alpha channel blend off keeps the target alpha", [] { return SetAlphaChannelBlend(0); },
     [] { return SetAlphaChannelBlend(0); }, {}, true, [] { return QueryAlphaChannelBlend() == 0; }},
    {"ignore texture colour", [] { return SetIgnoreTextureColor(1); }, [] { return SetIgnoreTextureColor(1); }, {},
     true, [] { return QueryIgnoreTextureColor() == 1; }},
    {"bright clamped", [] { return SetDrawBrightColor(300, -5, 7); }, [] { return SetDrawBrightColor(255, 0, 7); },
     {"SetDrawBright(255,0,7)"}, false, [] { return BrightIs(255, 0, 7); }},
    {"colour offset flushes first", [] { return SetDrawColorOffset(10, 20, 300); },
     [] { return SetDrawColorOffset(10, 20, 300); }, {FLUSH, "SetDrawColorOffset(10,20,300)"}, false,
     [] {
         int r, g, b;
         QueryDrawColorOffset(&r, &g, &b);
         // Unlike the bright colour, the offset is not clamped: 300 comes back as 300. The float
         // copy is scaled by 1/255, so green 20 becomes about 0.0784, compared with a tolerance
         // because the division is rounded.
         return r == 10 && g == 20 && b == 300 && std::fabs(GraphicsDrawState.ColorOffsetF[1] - 20 / 255.0f) < 1e-6f;
     }},
    {"alpha test with clamped reference", [] { return SetAlphaTestMode(5, 300); },
     [] { return SetAlphaTestMode(5, 255); }, {"SetAlphaTestMode(5,255)"}, true,
     [] {
         // Only the reference is clamped, from 300 to 255; the mode is stored as given.
         int mode, ref;
         QueryAlphaTestMode(&mode, &ref);
         return mode == 5 && ref == 255;
     }},
    {"sampling mode", [] { return SetDrawSamplingMode(2); }, [] { return SetDrawSamplingMode(2); },
     {"SetDrawSamplingMode(2)"}, true, [] { return QueryDrawSamplingMode() == 2; }},
    {"anisotropy", [] { return SetAnisotropyLevel(8); }, [] { return SetAnisotropyLevel(8); }, {"SetMaxAnisotropy(8)"},
     true, [] { return QueryAnisotropyLevel() == 8; }},
    {"address mode of one sampler", [] { return SetSamplerAddressMode(2, 3); },
     [] { return SetSamplerAddressMode(2, 3); }, {FLUSH, "SetTextureAddressMode(2,3)"}, true,
     [] { return AddressModesAre(3, 2, 2, 2) && AddressModesAre(2, 3, 3, 3) && AddressModesAre(4, 3, 3, 3); }},
    {"address mode of all samplers", [] { return SetSamplerAddressMode(1, -1); },
     [] { return SetSamplerAddressMode(1, -1); }, {FLUSH, "SetTextureAddressMode(1,-1)"}, true,
     [] { return AddressModesAre(0, 1, 1, 1) && AddressModesAre(15, 1, 1, 1); }},
    {"address modes U and V leave W", [] { return SetSamplerAddressModeUV(1, 2, 15); },
     [] { return SetSamplerAddressModeUV(1, 2, 15); }, {FLUSH, "SetTextureAddressModeUV(1,2,15)"}, true,
     [] { return AddressModesAre(15, 1, 2, 3) && AddressModesAre(14, 3, 3, 3); }},
    {"address mode of sampler 16 is ignored", [] { return SetSamplerAddressMode(2, 16); }, nullptr, {}, false,
     [] { return AddressModesAre(15, 3, 3, 3); }},
    {"depth test 2D and 3D", [] { return EnableDepthTest(1); }, [] { return EnableDepthTest(1); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZTest2D == 1 && GraphicsDrawState.ZTest3D == 1; }},
    {"depth test 3D", [] { return EnableDepthTest3D(1); }, [] { return EnableDepthTest3D(1); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZTest2D == 0 && GraphicsDrawState.ZTest3D == 1; }},
    {"depth write 2D and 3D", [] { return EnableDepthWrite(1); }, [] { return EnableDepthWrite(1); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZWrite2D == 1 && GraphicsDrawState.ZWrite3D == 1; }},
    {"depth write 3D", [] { return EnableDepthWrite3D(1); }, [] { return EnableDepthWrite3D(1); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZWrite2D == 0 && GraphicsDrawState.ZWrite3D == 1; }},
    {"depth compare", [] { return SetDepthCompareFunc(2); }, [] { return SetDepthCompareFunc(2); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZCompare2D == 2 && GraphicsDrawState.ZCompare3D == 2; }},
    {"depth compare 3D", [] { return SetDepthCompareFunc3D(7); }, [] { return SetDepthCompareFunc3D(7); }, {FLUSH},
     true, [] { return GraphicsDrawState.ZCompare2D == 4 && GraphicsDrawState.ZCompare3D == 7; }},
    {"depth bias", [] { return SetDepthBias(3); }, [] { return SetDepthBias(3); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZBias2D == 3 && GraphicsDrawState.ZBias3D == 3; }},
    {"depth bias 3D", [] { return SetDepthBias3D(4); }, [] { return SetDepthBias3D(4); }, {FLUSH}, true,
     [] { return GraphicsDrawState.ZBias2D == 0 && GraphicsDrawState.ZBias3D == 4; }},
    {"2D depth is stored only", [] { return SetDraw2DDepth(0.7f); }, nullptr, {}, false,
     [] { return GraphicsDrawState.Draw2DDepth == 0.7f; }},
    {"culling does not flush", [] { return SetFaceCullingMode(2); }, [] { return SetFaceCullingMode(2); }, {}, true,
     [] { return QueryFaceCullingMode() == 2; }},
    {"culling by its second name", [] { return SetFaceCulling(1); }, [] { return SetFaceCulling(1); }, {}, true,
     [] { return QueryFaceCullingMode() == 1; }},
    {"fog switch", [] { return EnableFog(1); }, [] { return EnableFog(1); }, {FLUSH, "SetFogEnable(1)"}, true,
     [] { return QueryFogEnabled() == 1; }},
    {"fog formula", [] { return SetFogFormula(1); }, [] { return SetFogFormula(1); }, {FLUSH, "SetFogMode(1)"},
     false, [] { return QueryFogFormula() == 1; }},
    {"fog colour keeps the low byte of each channel", [] { return ChangeFogColor(256, 0x1FF, 2); },
     [] { return ChangeFogColor(0, 255, 2); }, {FLUSH, "SetFogColor(-16711934)"}, false,
     [] {
         // 256 keeps a low byte of 0 and 0x1FF keeps 255, so Repeat with (0, 255, 2) names the
         // same colour. Packed with alpha 0xFF this is 0xFF00FF02, which the recorded call shows
         // as the signed value -16711934.
         int r, g, b;
         QueryFogColor(&r, &g, &b);
         return r == 0 && g == 255 && b == 2 && GraphicsDrawState.FogColor == 0xFF00FF02u;
     }},
    {"fog density", [] { return ChangeFogDensity(0.5f); }, [] { return ChangeFogDensity(0.5f); },
     {FLUSH, "SetFogDensity(0.5)"}, false, [] { return QueryFogDensity() == 0.5f; }},
    {"fog range", [] { return SetFogRange(10.0f, 20.0f); }, [] { return SetFogRange(10.0f, 20.0f); },
     {FLUSH, "SetFogStartEnd(10,20)"}, false,
     [] {
         float start, end;
         QueryFogRange(&start, &end);
         return start == 10.0f && end == 20.0f;
     }},
    {"background colour", [] { return SetClearColor(1, 2, 3, 4); }, nullptr, {}, false,
     [] {
         // The background colour lives in GraphicsState, not in the draw state, and ClearColorSet
         // records that one was given.
         const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
         return g.ClearColorSet == 1 && g.ClearRed == 1 && g.ClearGreen == 2 && g.ClearBlue == 3 && g.ClearAlpha == 4;
     }},
    {"blend graph offset", [] { return SetBlendGraphOffset(3, -4); }, nullptr, {}, false,
     [] { return GraphicsDrawState.BlendGraphOffsetX == 3 && GraphicsDrawState.BlendGraphOffsetY == -4; }},
    {"blend graph coordinate mode", [] { return SetBlendGraphCoordMode(1); }, nullptr, {}, false,
     [] { return GraphicsDrawState.BlendGraphCoordMode == 1; }},
};

class DrawStateSetters : public HarvoTest::RecordingBackEnd {
protected:
    // hardwarePath only selects which calls are expected. The caller must have put GraphicsState
    // on the matching path beforehand.
    void Run(const SETTER_CASE& c, bool hardwarePath)
    {
        // All rows share the assertions below, so the row's name is needed in a failure message to
        // tell them apart.
        SCOPED_TRACE(c.Name);
        // The reset comes before the two clears because it leaves the state dirty itself. Clearing
        // first would make rows that expect no dirty mark fail.
        Graphics_InitDrawState();
        Calls.clear();
        DrawStateDirty = 0;
        EXPECT_EQ(c.Set(), 0);
        Strings expected;
        for (const std::string& call : c.Expected) {
            // On the software path {FLUSH, "SetFogEnable(1)"} becomes {FLUSH}, and a row with only
            // "SetBlendMode(1,255)" expects no call at all. The dirty flag and the stored values
            // are checked the same way on both paths.
            if (hardwarePath || call == FLUSH) expected.push_back(call);
        }
        EXPECT_EQ(Calls, expected);
        EXPECT_EQ(DrawStateDirty, c.Dirty ? 1 : 0);
        EXPECT_TRUE(c.ReadBack());
        // An empty std::function tests as false, which is how a null Repeat ends the row here.
        if (!c.Repeat) return;
        // Cleared again so that calls and dirty marks left by Set are not blamed on Repeat.
        Calls.clear();
        DrawStateDirty = 0;
        EXPECT_EQ(c.Repeat(), 0);
        // The message is evaluated only when the check fails, which means Calls has an entry;
        // front() is therefore not reached on an empty list.
        EXPECT_TRUE(Calls.empty()) << "the stored value was set again: " << Calls.front();
        EXPECT_EQ(DrawStateDirty, 0);
        EXPECT_TRUE(c.ReadBack());
    }
};

} // namespace

TEST_F(DrawStateSetters, StoreReachTheBackEndAfterTheirFlushAndSkipTheStoredValue)
{
    for (const SETTER_CASE& c : SetterCases) Run(c, true);
}

// Drawing into the application's buffer is the software path: values are stored and
// flushes still happen, but nothing is pushed.
TEST_F(DrawStateSetters, OnTheSoftwarePathNothingIsPushed)
{
    // Set once for the whole loop, so it has to survive the reset that Run makes for each row. If
    // the reset cleared it, pushed calls would appear and the rows would fail.
    GraphicsState.DrawToUserScreenBuffer = 1;
    for (const SETTER_CASE& c : SetterCases) Run(c, false);
}

TEST_F(DrawStateSetters, RefusalsChangeNothing)
{
    // The table shows the same SetAlphaChannelBlend(0) succeeding; here the missing capability
    // alone turns it into a refusal, and the stored value stays 1.
    GraphicsState.Caps.SeparateAlphaBlendSupported = 0;
    EXPECT_EQ(SetAlphaChannelBlend(0), -1);
    EXPECT_EQ(QueryAlphaChannelBlend(), 1);
    EXPECT_EQ(SetBlendGraphCoordMode(2), -1);
    EXPECT_EQ(GraphicsDrawState.BlendGraphCoordMode, 0);
    // Graph 0 asks for removal, yet kind 3 is still refused: the kind is checked even when there
    // is no graph to attach.
    EXPECT_EQ(SetBlendGraphWithKind(0, 3), -1);
    // A refusal must come before any side effect, so not even a flush may be recorded.
    EXPECT_TRUE(Calls.empty());
}

TEST_F(DrawStateSetters, VertexProcessingGoesToTheDirect3D9BackEndWhicheverIsActive)
{
    // Static so that the lambda can write to it without a capture. It starts at -1 to differ from
    // the flag 0 that is passed.
    static int received = -1;
    GraphicsD3D9Bodies.AllowHardwareVertexProcessing = [](int flag) {
        received = flag;
        // Not 0, because 0 is the result with no body installed; -1 proves that the body's own
        // result is handed back.
        return -1;
    };
    EXPECT_EQ(AllowHardwareVertexProcessing(0), -1);
    EXPECT_EQ(received, 0);
    // A null entry must be skipped and give 0. Clearing it also stops the lambda from being called
    // after this point.
    GraphicsD3D9Bodies.AllowHardwareVertexProcessing = nullptr;
    EXPECT_EQ(AllowHardwareVertexProcessing(1), 0);
}

// NaN compares unequal to itself, so the check for an already stored value cannot match and each
// call goes through.
TEST_F(DrawStateSetters, NaNFogDensityIsAlwaysStoredAndFlushed)
{
    // The second round is the one that matters: NaN is already stored then, and the flush must
    // still happen.
    for (int i = 0; i < 2; i++) {
        Calls.clear();
        ChangeFogDensity(std::nanf(""));
        EXPECT_EQ(CallsNamed("FlushVertexBatch").size(), 1u);
        EXPECT_TRUE(std::isnan(QueryFogDensity()));
    }
}

TEST_F(DrawStateSetters, DiffuseColourTakesTheBlendParameterAsAlphaOnlyWhenBlending)
{
    SetDrawBrightColor(255, 128, 0);
    struct CASE {
        int Mode, Param, AlphaInNoBlend;
        uint32_t Expected;
    };
    // Bright (255, 128, 0) gives the low bytes FF8000. Mode 0 takes alpha FF and ignores parameter
    // 7, unless AlphaInNoBlendMode is 1, which gives 07. Mode 1 uses its parameter, 100, as alpha
    // 0x64.
    for (const CASE& c : {CASE{0, 7, 0, 0xFFFF8000u}, CASE{0, 7, 1, 0x07FF8000u}, CASE{1, 100, 0, 0x64FF8000u}}) {
        SetBlendState(c.Mode, c.Param);
        GraphicsDrawState.AlphaInNoBlendMode = c.AlphaInNoBlend;
        EXPECT_EQ(Graphics_GetDrawDiffuseColor(), c.Expected) << c.Mode << " " << c.AlphaInNoBlend;
    }
}

TEST_F(DrawStateSetters, BlendGraphIsValidatedClampedAndRemoved)
{
    int graph = MakeGraph(64, 64);
    EXPECT_EQ(AttachBlendGraph(graph, 300, 5), 0);
    EXPECT_EQ(GraphicsDrawState.BlendGraph, graph);
    // The border parameter is clamped from 300 to 255, while the range 5 is kept as passed.
    EXPECT_EQ(GraphicsDrawState.BlendGraphBorderParam, 255);
    EXPECT_EQ(GraphicsDrawState.BlendGraphBorderRange, 5);
    // Compares only the SetBlendGraph records, so other calls made while the graph was created or
    // attached do not matter.
    EXPECT_EQ(CallsNamed("SetBlendGraph"), Strings{"SetBlendGraph(p,1,p)"});

    EXPECT_EQ(SetBlendGraphWithKind(graph + 1, 0, 10), -1) << "a stale handle";
    // The refused handle must leave the graph attached earlier in place.
    EXPECT_EQ(GraphicsDrawState.BlendGraph, graph);

    Calls.clear();
    EXPECT_EQ(SetBlendGraphWithKind(0, 2), 0);
    // Removal is requested with 0 but stored as -1, the same value the reset gives. The back-end
    // receives a null graph together with the kind.
    EXPECT_EQ(GraphicsDrawState.BlendGraph, -1);
    EXPECT_EQ(Calls, Strings{"SetBlendGraph(null,2,p)"});
}

// The body calls no setter and no reset, so it reads the state as the fixture's setup leaves it.
TEST_F(DrawStateSetters, ResetGivesTheDocumentedDefaults)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // The OR is 0 only if all four switches are 0.
    EXPECT_EQ(d.ZTest2D | d.ZWrite2D | d.ZTest3D | d.ZWrite3D, 0);
    EXPECT_EQ(d.ZCompare2D, 4);
    EXPECT_EQ(d.ZCompare3D, 4);
    EXPECT_EQ(d.Draw2DDepth, 0.2f);
    EXPECT_EQ(QueryDrawSamplingMode(), 0);
    EXPECT_EQ(QueryAnisotropyLevel(), 1);
    EXPECT_EQ(d.FillMode, 3);
    EXPECT_EQ(BlendMode(), 0);
    EXPECT_EQ(d.BlendParam, 0);
    EXPECT_EQ(d.BlendGraph, -1);
    EXPECT_EQ(d.AlphaTestMode, -1);
    EXPECT_TRUE(BrightIs(255, 255, 255));
    EXPECT_EQ(QueryFogEnabled(), 0);
    EXPECT_EQ(QueryFogFormula(), 3);
    EXPECT_EQ(d.FogColor, 0xFFFFFFFFu);
    EXPECT_EQ(d.FogStart, 0.0f);
    EXPECT_EQ(d.FogEnd, 1500.0f);
    for (int i = 0; i < SAMPLER_COUNT; i++) EXPECT_TRUE(AddressModesAre(i, 3, 3, 3)) << i;
    EXPECT_EQ(GetDrawTargetScreen(), -4);
    RECT area;
    GetDrawClipRect(&area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 640);
    EXPECT_EQ(area.bottom, 480);
    EXPECT_EQ(d.ViewportScale, 1.0f);
    EXPECT_EQ(DrawStateDirty, 1);
}

TEST_F(DrawStateSetters, ResetKeepsTheLargeCoordinateModeAndTheRequestedArea)
{
    GraphicsDrawState.LargeCoordinate3DMode = 1;
    // A changed blend mode, which must be back at 0 afterwards, proves that the reset really ran
    // while the coordinate mode was kept.
    SetBlendState(2, 9);
    Graphics_InitDrawState();
    EXPECT_EQ(GraphicsDrawState.LargeCoordinate3DMode, 1);
    EXPECT_EQ(BlendMode(), 0);
    // The reset ends with the draw area of the front screen.
    EXPECT_EQ(GraphicsDrawState.RequestedDrawArea[2], 640);
}

// The corners may come in any order: (100, 50, 10, 5) becomes (10, 5, 100, 50). The result is then
// cut to the 640 by 480 screen. An area with left equal to right is stored and marked empty; it
// still flushes, but no rectangle reaches the back-end.
TEST_F(DrawStateSetters, DrawAreaIsSortedClippedAndEmptyAreasStopThere)
{
    struct CASE {
        int In[4];
        int Out[4];
        int Empty;
        Strings Expected;
    };
    const CASE cases[] = {
        {{100, 50, 10, 5}, {10, 5, 100, 50}, 0, {FLUSH, "SetDrawClipRect(10,5,100,50)"}},
        {{-20, -20, 5000, 5000}, {0, 0, 640, 480}, 0, {FLUSH, "SetDrawClipRect(0,0,640,480)"}},
        {{10, 10, 10, 100}, {10, 10, 10, 100}, 1, {FLUSH}},
    };
    for (const CASE& c : cases) {
        Calls.clear();
        EXPECT_EQ(SetDrawClipRect(c.In[0], c.In[1], c.In[2], c.In[3]), 0);
        RECT area;
        GetDrawClipRect(&area);
        EXPECT_EQ(area.left, c.Out[0]);
        EXPECT_EQ(area.top, c.Out[1]);
        EXPECT_EQ(area.right, c.Out[2]);
        EXPECT_EQ(area.bottom, c.Out[3]);
        EXPECT_EQ(GraphicsDrawState.DrawAreaEmpty, c.Empty);
        // The request is kept as passed, before sorting and clipping: in the first case it holds
        // 100 while the area's left edge is 10.
        EXPECT_EQ(GraphicsDrawState.RequestedDrawArea[0], c.In[0]);
        EXPECT_EQ(Calls, c.Expected);
    }
    // Starts from the empty area of the last case, so it also shows that the empty mark is taken
    // back.
    EXPECT_EQ(ResetDrawClipRect(), 0);
    RECT area;
    GetDrawClipRect(&area);
    EXPECT_EQ(area.right, 640);
    EXPECT_EQ(area.bottom, 480);
    EXPECT_EQ(GraphicsDrawState.DrawAreaEmpty, 0);
}

TEST_F(DrawStateSetters, DrawAreaBuildsItsViewportAndDropsTheAppliedProjections)
{
    // All three marks are set by hand first, so that finding them at 0 later proves the new area
    // cleared them.
    GraphicsDrawState.Projection2DApplied = 1;
    TransformState.ProjectionApplied = 1;
    TransformState.Matrices3DApplied = 1;
    SetDrawClipRect(100, 20, 300, 220);
    // A reference, not a copy, because the checks after the second SetDrawClipRect must see the
    // rebuilt matrix.
    const MAT4D& v = TransformState.DrawAreaViewportD;
    // The diagonal holds half the size and the last row the centre. For x from 100 to 300 that is
    // 100 and 200; for y from 20 to 220 it is 100 and 120, with the y scale negative because
    // screen rows count downwards.
    EXPECT_EQ(v.m[0][0], 100.0);
    EXPECT_EQ(v.m[1][1], -100.0);
    EXPECT_EQ(v.m[3][0], 200.0);
    EXPECT_EQ(v.m[3][1], 120.0);
    MAT4D product;
    // The stored inverse has to be rebuilt with the viewport; a stale one would not multiply to
    // the identity.
    Mat4MultiplyOutD(&product, &v, &TransformState.DrawAreaViewportInverseD);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(product.m[i][j], i == j ? 1.0 : 0.0, 1e-12);
    }
    EXPECT_EQ(GraphicsDrawState.Projection2DApplied, 0);
    EXPECT_EQ(TransformState.ProjectionApplied, 0);
    EXPECT_EQ(TransformState.Matrices3DApplied, 0);

    // An odd-sized area keeps its centre between pixels, so its edges map to clip space -1 and 1 exactly.
    SetDrawClipRect(1, 1, 8, 6);
    // For x from 1 to 8 the half width is 3.5 and the centre 4.5, giving edges 1 and 8. For y from
    // 1 to 6 they are 2.5 and 3.5. Halves are exact in binary, so plain equality works; rounding
    // the centre to a whole pixel would break it.
    EXPECT_EQ(v.m[3][0] - v.m[0][0], 1.0) << "clip x -1";
    EXPECT_EQ(v.m[3][0] + v.m[0][0], 8.0) << "clip x 1";
    EXPECT_EQ(v.m[3][1] + v.m[1][1], 1.0) << "clip y 1";
    EXPECT_EQ(v.m[3][1] - v.m[1][1], 6.0) << "clip y -1";
}

TEST_F(DrawStateSetters, DrawAreaOfAnInvalidScreenOnlyKeepsTheRequest)
{
    // A number that was not obtained from MakeGraph and must not resolve to a drawable screen.
    GraphicsDrawState.RenderTargets[0] = 12345;
    RECT before;
    GetDrawClipRect(&before);
    EXPECT_EQ(SetDrawClipRect(1, 2, 3, 4), -1);
    RECT after;
    GetDrawClipRect(&after);
    EXPECT_EQ(after.right, before.right);
    // The request is stored before the target is looked up, so it changes even though the call
    // returns -1 and the area in force stays.
    EXPECT_EQ(GraphicsDrawState.RequestedDrawArea[3], 4);
}

TEST_F(DrawStateSetters, DrawAreaOfAGraphFollowsTheMipLevelInUse)
{
    GraphicsDrawState.RenderTargets[0] = MakeGraph(256, 128);
    // Both target fields must be set before the call, since clipping uses them. Level 2 halves
    // each side twice: 256 by 128 becomes 64 by 32, and the request of 1000 is cut to that.
    GraphicsDrawState.RenderTargetMipLevels[0] = 2;
    SetDrawClipRect(0, 0, 1000, 1000);
    RECT area;
    GetDrawClipRect(&area);
    EXPECT_EQ(area.right, 64);
    EXPECT_EQ(area.bottom, 32);
}

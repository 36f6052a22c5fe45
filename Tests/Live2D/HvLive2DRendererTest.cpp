// The Live2D render state on each device back-end: a request reaches the
// graphics settings only when it differs from the last one applied since the
// capture, or when it is forced; kinds outside their range change nothing; the
// viewport becomes the draw area, truncated.
#include "HvGraphics.h"
#include "HvLive2DRenderer.h"
#include "HvLive2DTestDraw.h"
#include "Public/HarvoGraphics.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A single table of steps drives one render state object through its blend, culling, sampler,
// depth and viewport setters, and after each step Setting reads one global graphics setting back.
// To see whether a request was passed on, a step first plants a different value straight in the
// global settings: if the planted value survives, the request was dropped. Steps build on the
// values and requests left by the ones before them, so their order matters. The fixture puts the
// global settings back after the test, since they outlive the state object.
class Live2DRenderState : public Live2DOnBackend {
protected:
    void TearDown() override
    {
        // googletest runs TearDown even when an ASSERT ended the body early, so a half-finished
        // table leaves none of its settings behind. The reset comes before the base class tears
        // its part down.
        SetBlendState(DRAW_BLEND_NONE, 255);
        SetFaceCulling(0);
        SetAlphaTestMode(-1, 0);
        EnableDepthTest(0);
        ResetDrawClipRect();
        Live2DOnBackend::TearDown();
    }
};

HV_LIVE2D_ON_DEVICE_BACKENDS(Live2DRenderState);

// The four AREA values stay last, together and in this order, because Setting turns them into an
// index: AREA_RIGHT is 6, less AREA_LEFT at 4 gives sides[2], the right edge.
enum SETTING { BLEND_MODE, CULLING, SAMPLING, DEPTH_TEST, AREA_LEFT, AREA_TOP, AREA_RIGHT, AREA_BOTTOM };

// Reads the global settings and not the state object, so a step sees what was applied, not what
// the state remembers.
int Setting(SETTING which)
{
    int mode = -1, parameter = -1;
    RECT area = {};
    switch (which) {
    case BLEND_MODE: GetBlendState(&mode, &parameter); return mode;
    case CULLING: return QueryFaceCullingMode();
    case SAMPLING: return QueryDrawSamplingMode();
    case DEPTH_TEST: return GraphicsDrawState.ZTest2D;
    default: break;
    }
    GetDrawClipRect(&area);
    const LONG sides[4] = {area.left, area.top, area.right, area.bottom};
    return int(sides[which - AREA_LEFT]);
}

using STATE = K_CubismRenderState_Harvo;

TEST_P(Live2DRenderState, RequestsReachTheSettingsOnlyWhenTheyChange)
{
    // The two factors differ in their last component alone, the smallest change a request can
    // carry there.
    const float none[4] = {0, 0, 0, 0}, other[4] = {0, 0, 0, 1};
    const struct STEP {
        const char* Name;
        std::function<void(STATE&)> Do;
        SETTING Which;
        int Want;
    } steps[] = {
        {"the first blend request applies", [&](STATE& s) { s.SetBlendKind(2, none, ~0u, false); }, BLEND_MODE, 24},
        {"the same request again is not applied",
         [&](STATE& s) {
             // ADD is planted behind the state's back. The state still remembers kind 2, so the
             // repeat is dropped and ADD stays; had it been applied, 24 would be read.
             SetBlendState(DRAW_BLEND_ADD, 255);
             s.SetBlendKind(2, none, ~0u, false);
         },
         BLEND_MODE, DRAW_BLEND_ADD},
        {"a forced one is", [&](STATE& s) { s.SetBlendKind(2, none, ~0u, true); }, BLEND_MODE, 24},
        {"another blend factor counts as a change",
         [&](STATE& s) {
             // Without the planted ADD, the 24 left by the step before would pass even if this
             // request were dropped.
             SetBlendState(DRAW_BLEND_ADD, 255);
             s.SetBlendKind(2, other, ~0u, false);
         },
         BLEND_MODE, 24},
        {"so does another sample mask",
         [&](STATE& s) {
             // The factor stays at other, as in the step before, so the sample mask is the one
             // difference.
             SetBlendState(DRAW_BLEND_ADD, 255);
             s.SetBlendKind(2, other, 1u, false);
         },
         BLEND_MODE, 24},
        {"blend kind 6 changes nothing", [&](STATE& s) { s.SetBlendKind(6, none, ~0u, true); }, BLEND_MODE, 24},
        {"blend kind 5 is the mask mode", [&](STATE& s) { s.SetBlendKind(5, none, ~0u, false); }, BLEND_MODE, 27},
        {"blend kind 0 is alpha blending", [&](STATE& s) { s.SetBlendKind(0, none, ~0u, false); }, BLEND_MODE,
         DRAW_BLEND_ALPHA},
        {"culling kind 2 culls", [&](STATE& s) { s.SetCullKind(2, false); }, CULLING, 2},
        {"culling kind 3 changes nothing", [&](STATE& s) { s.SetCullKind(3, true); }, CULLING, 2},
        {"an unchanged culling kind is not applied",
         [&](STATE& s) {
             // Also shows that the refused kind 3 was not remembered: the state still holds 2, so
             // asking for 2 is a repeat.
             SetFaceCulling(0);
             s.SetCullKind(2, false);
         },
         CULLING, 0},
        {"culling kind 0 is mode 1", [&](STATE& s) { s.SetCullKind(0, false); }, CULLING, 1},
        {"sampler kind 0 is nearest", [&](STATE& s) { s.SetSamplerKind(0, false); }, SAMPLING, 0},
        {"sampler kind 2 changes nothing", [&](STATE& s) { s.SetSamplerKind(2, true); }, SAMPLING, 0},
        {"sampler kind 1 is anisotropic", [&](STATE& s) { s.SetSamplerKind(1, false); }, SAMPLING, 2},
        {"depth kind 2 tests depth", [&](STATE& s) { s.SetDepthKind(2, 0, false); }, DEPTH_TEST, 1},
        {"depth kind 3 changes nothing", [&](STATE& s) { s.SetDepthKind(3, 0, true); }, DEPTH_TEST, 1},
        {"depth kind 1 does not", [&](STATE& s) { s.SetDepthKind(1, 0, false); }, DEPTH_TEST, 0},
        {"a viewport's left is truncated",
         [&](STATE& s) { s.SetViewport(10.7f, 20.2f, 100.9f, 50.5f, 0, 1, false); }, AREA_LEFT, 10},
        {"its top", [&](STATE&) {}, AREA_TOP, 20},
        {"its right is left + width truncated", [&](STATE&) {}, AREA_RIGHT, 111},
        {"its bottom top + height truncated", [&](STATE&) {}, AREA_BOTTOM, 70},
        {"the same viewport again is not applied",
         [&](STATE& s) {
             // The planted right edge of 200 stays because the request is a repeat. The next step
             // changes just the depth range and brings back 111: 10.7 + 100.9 = 111.6, truncated
             // after the sum.
             SetDrawClipRect(0, 0, 200, 150);
             s.SetViewport(10.7f, 20.2f, 100.9f, 50.5f, 0, 1, false);
         },
         AREA_RIGHT, 200},
        {"another depth range counts as a change",
         [&](STATE& s) { s.SetViewport(10.7f, 20.2f, 100.9f, 50.5f, 0, 0.5f, false); }, AREA_RIGHT, 111},
        // A capture forgets what was applied: the first request of each kind applies again.
        {"after a capture the last blend kind applies again",
         [&](STATE& s) {
             // Blend kind 0 with this factor and mask was the last blend request applied, so
             // without the capture it would be dropped as a repeat and ADD would remain.
             s.Capture();
             SetBlendState(DRAW_BLEND_ADD, 255);
             s.SetBlendKind(0, none, ~0u, false);
         },
         BLEND_MODE, DRAW_BLEND_ALPHA},
        {"and the last culling kind",
         [&](STATE& s) {
             SetFaceCulling(2);
             s.SetCullKind(0, false);
         },
         CULLING, 1},
    };
    // Made by the framework's own New, so it has to be given back through Live2DFramework_Delete.
    STATE* state = Live2DFramework_New<STATE>();
    ASSERT_NE(state, nullptr);
    state->Capture();
    for (const STEP& step : steps) {
        step.Do(*state);
        // EXPECT lets the later steps run after a mismatch, though these may then fail as a
        // consequence.
        EXPECT_EQ(Setting(step.Which), step.Want) << step.Name;
    }
    // The last two steps asked for blend kind 0 and culling kind 0, and the state must remember
    // both.
    EXPECT_EQ(state->GetCurrent().BlendKind, 0);
    EXPECT_EQ(state->GetCurrent().CullKind, 0);
    // The capture lets every alpha test pass while a model is drawn.
    int mode = -1, reference = -1;
    QueryAlphaTestMode(&mode, &reference);
    EXPECT_EQ(mode, 8);
    EXPECT_EQ(reference, 0);
    Live2DFramework_Delete(state);
}

} // namespace

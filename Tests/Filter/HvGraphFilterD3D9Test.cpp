// Filter passes on the device, the Direct3D 9 ones in particular: the
// application's draw state and shader bindings after a filter (read back and
// drawn with), sources gathered from sub-graphs, filters into the screen, the
// RGBA-mix shaders and their choice, the two-pass hue shift of shader model
// 2 and the kinds it refuses, the fall-backs when the shaders cannot run, and
// the shadow-map blur.
#include "HvGraphFilterTestSupport.h"

#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvTestGraphs.h"
#include "Windows/HvGraphFilterD3D11.h"
#include "Windows/HvGraphFilterD3D9.h"
#include "Windows/HvGraphFilterShaders.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "../../Source/Library/Public/HarvoShader.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Harvo;
using namespace FilterTest;

namespace {

const char* const NO_FILTER_PASSES = "the Direct3D 9 filter passes and their fall-backs apply to Direct3D 9 only";

// The filter ran on the CPU body: the same call with the shaders-ready flag off.
Image CpuResult(const std::function<int(int dest)>& run, int w = W, int h = H)
{
    int dest = MakeTarget(w, h);
    Shaders off(0);
    run(dest);
    Image out = ReadGraph(dest);
    DisposeGraph(dest);
    return out;
}

void ExpectNear(const Image& got, const Image& want, int tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    int bad = 0;
    for (size_t i = 0; i < got.size(); i++) {
        if (!Near(got[i], want[i], tolerance) && bad++ < 3) {
            ADD_FAILURE() << "pixel " << i << " got " << Show(got[i]) << " want " << Show(want[i]);
        }
    }
}

int Blend(int source, int dest, int alpha)
{
    return (source * alpha + dest * (255 - alpha) + 127) / 255;
}

// A pixel shader handle of the back-end in use, for the application's bindings.
int SomePixelShader()
{
    return OnD3D9() ? GraphFilter_D3D9_LoadShader("Invert.pso", SHADER_KIND_PIXEL)
                    : GraphFilter_D3D11_LoadShader("Invert.pso", SHADER_KIND_PIXEL);
}

} // namespace

// After the filters every setting the passes change is the application's again, and drawing with it gives
// what the settings give: alpha blending at 128 inside the clip rectangle, nearest-point sampling, the alpha
// test; the shader bindings are the application's, and on Direct3D 9 the device's targets too.
TEST_F(GraphFilter, TheApplicationsStateAndBindingsComeBack)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer runs no filter passes: it has no shaders");
    const int canvas = MakeTarget(48, 32), mapped = MakeTarget(W, H), shader = SomePixelShader();
    const int texels = MakeGraph(Image{PX{60, 10, 200, 255}, PX{90, 90, 90, 60}}, 2, 1);
    ASSERT_GE(canvas, 0);
    ASSERT_GE(shader, 0);
    ASSERT_EQ(FillGraph(canvas, 40, 80, 120, 255), 0);
    ASSERT_EQ(SetDrawTargetScreen(canvas), 0);
    ASSERT_EQ(SetDrawClipRect(8, 4, 40, 28), 0);
    SetBlendState(DRAW_BLEND_ALPHA, 128);
    SetDrawSamplingMode(0);
    SetAlphaTestMode(5, 100);
    EnableFog(1);
    EnableLighting(1);
    EnableDepthTest3D(1);
    BindPixelShader(shader);
    BindShaderTexture(0, blend);
    BindShaderTexture(1, texels);
    const GRAPHICS_DRAW_STATE before = GraphicsDrawState;
    const SHADER_DRAW_BINDINGS bindings = ShaderDrawBindings;
    IDirect3DSurface9* depth = nullptr;
    static D3D9_STATE_CACHE cacheBefore;
    const int constantSets = D3D9Constants.UseMask;
    if (OnD3D9()) {
        Direct3DDevice9_GetDepthStencilSurface(&depth);
        cacheBefore = D3D9State;
    }

    EXPECT_EQ(ApplyGraphFilterTo(source, mapped, IMAGE_FILTER_GAUSS, 16, 300), 0);
    EXPECT_EQ(ApplyGraphFilterTo(source, mapped, IMAGE_FILTER_LEVEL, 20, 230, 50, 0, 255), 0);
    EXPECT_EQ(ApplyGraphBlendTo(source, blend, mapped, 200, IMAGE_BLEND_MULTIPLE), 0);

    const GRAPHICS_DRAW_STATE& after = GraphicsDrawState;
    EXPECT_EQ(after.BlendMode, before.BlendMode);
    EXPECT_EQ(after.BlendParam, before.BlendParam);
    EXPECT_EQ(after.SamplingMode, before.SamplingMode);
    EXPECT_EQ(after.AlphaTestMode, before.AlphaTestMode);
    EXPECT_EQ(after.AlphaTestRef, before.AlphaTestRef);
    EXPECT_EQ(after.FogEnable, before.FogEnable);
    EXPECT_EQ(after.ZTest3D, before.ZTest3D);
    EXPECT_EQ(LightingState.LightingOff, 0);
    EXPECT_EQ(GetDrawTargetScreen(), canvas);
    EXPECT_EQ(ShaderDrawBindings.PixelShader, bindings.PixelShader);
    EXPECT_EQ(ShaderDrawBindings.VertexShader, bindings.VertexShader);
    EXPECT_EQ(ShaderDrawBindings.Textures[0], blend);
    EXPECT_EQ(ShaderDrawBindings.Textures[1], texels);
    if (OnD3D9()) {
        IDirect3DSurface9* depthAfter = nullptr;
        Direct3DDevice9_GetDepthStencilSurface(&depthAfter);
        EXPECT_EQ(depthAfter, depth);
        for (int i = 0; i < D3D9_TARGET_COUNT; i++) EXPECT_EQ(D3D9State.Targets[i], cacheBefore.Targets[i]) << i;
        EXPECT_EQ(std::memcmp(&D3D9State.Viewport, &cacheBefore.Viewport, sizeof(D3DVIEWPORT9)), 0);
        EXPECT_EQ(std::memcmp(&D3D9State.Scissor, &cacheBefore.Scissor, sizeof(RECT)), 0);
        EXPECT_EQ(D3D9Constants.UseMask, constantSets);
        if (depth != nullptr) depth->Release();
        if (depthAfter != nullptr) depthAfter->Release();
    }

    // Drawn with what the application set: the shaders go first, the draws take the library's.
    BindPixelShader(0);
    EnableFog(0);
    EnableLighting(0);
    EnableDepthTest3D(0);
    ASSERT_EQ(RenderBox(0, 0, 48, 32, 0xFFFFFF, 1), 0);
    ASSERT_EQ(RenderGraphStretched(0, 0, 48, 32, texels, 1), 0);
    SetDrawTargetScreen(-2);
    const Image out = ReadGraph(canvas);
    ASSERT_EQ(out.size(), 48u * 32u);
    const PX background = {120, 80, 40, 255};
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 48; x++) {
            const PX& p = out[y * 48 + x];
            PX want = background;
            if (x >= 8 && x < 40 && y >= 4 && y < 28) {
                // The box at alpha 128, then the left texel at 128 (the right one fails the alpha test).
                want = PX{Blend(255, want.b, 128), Blend(255, want.g, 128), Blend(255, want.r, 128), want.a};
                if (x < 24) want = PX{Blend(60, want.b, 128), Blend(10, want.g, 128), Blend(200, want.r, 128), want.a};
            }
            ASSERT_TRUE(Near(p, PX{want.b, want.g, want.r, p.a}, 2)) << x << "," << y << " " << Show(p);
        }
    }
    DisposeShader(shader);
    DisposeGraph(texels);
    DisposeGraph(mapped);
    DisposeGraph(canvas);
}

// Sub-graphs (their pixels away from the corner of their texture) are gathered into a work target first: their
// result is the full graph's at the same pixels. A filter in place goes through work targets and is copied
// back, a filter into the screen ends where the screen is: both give the pixels of a filter into a target.
TEST_F(GraphFilter, GatheredInPlaceAndOnScreenResultsAreTheFullGraphs)
{
    const int sub = CreateSubGraph(3, 2, 10, 5, source);
    ASSERT_GE(sub, 0);
    struct Case {
        const char* Name;
        std::function<int(int from, int dest)> Run;
    };
    const Case cases[] = {
        {"invert", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INVERT_PMA); }},
        {"hsb", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB, 0, 40, 30, 20); }},
        {"level", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL_PMA, 30, 200, 80, 10, 250); }},
        {"gauss", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 16, 250); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int whole = MakeTarget(), part = MakeTarget(10, 5);
        ASSERT_EQ(c.Run(source, whole), 0);
        ASSERT_EQ(c.Run(sub, part), 0);
        const Image full = ReadGraph(whole), out = ReadGraph(part);
        int own = MakeGraph(Fixture(7));
        ASSERT_EQ(c.Run(own, own), 0);
        ExpectNear(ReadGraph(own), full, 0);
        DisposeGraph(own);
        // The blur of a sub-graph reads its texture beyond the graph's edge: only whole graphs compare.
        if (std::string(c.Name) == "gauss") {
            DisposeGraph(whole);
            DisposeGraph(part);
            continue;
        }
        ASSERT_EQ(out.size(), 50u);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 10; x++) {
                ASSERT_TRUE(Near(out[y * 10 + x], full[(y + 2) * W + x + 3], 0)) << x << "," << y;
            }
        }
        DisposeGraph(whole);
        DisposeGraph(part);
    }
    ASSERT_EQ(ApplyGraphFilterTo(source, -2, IMAGE_FILTER_INVERT), 0);
    BASEIMAGE screen = {};
    RECT area = {0, 0, W, H};
    ASSERT_EQ(GraphFilter_ReadGraphRect(-2, &screen, &area), 0);
    const Image s = Fixture(7);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const uint8_t* p = GraphFilter_Row(screen, y) + x * 4;
            const PX& in = s[y * W + x];
            EXPECT_TRUE(Near(PX{p[0], p[1], p[2], 0}, PX{255 - in.b, 255 - in.g, 255 - in.r, 0}, 0)) << x << "," << y;
        }
    }
    BaseImage_Free(&screen);
    DisposeGraph(sub);
}

// A sub-graph is gathered whatever face culling the application set (either winding culled, each time from
// another place of the source, so that no earlier gathering can stand in): its filtered pixels are the full
// graph's, and the culling is the application's again afterwards.
TEST_F(GraphFilter, GatheringIgnoresTheApplicationsCulling)
{
    const Image s = Fixture(7);
    const struct {
        int Cull, X;
    } cases[] = {{2, 3}, {1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cull);
        const int sub = CreateSubGraph(c.X, 2, 10, 5, source);
        ASSERT_GE(sub, 0);
        ASSERT_EQ(SetFaceCullingMode(c.Cull), 0);
        const int part = MakeTarget(10, 5);
        ASSERT_EQ(ApplyGraphFilterTo(sub, part, IMAGE_FILTER_INVERT), 0);
        EXPECT_EQ(QueryFaceCullingMode(), c.Cull);
        const Image out = ReadGraph(part);
        ASSERT_EQ(out.size(), 50u);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 10; x++) {
                const PX& in = s[(y + 2) * W + x + c.X];
                ASSERT_TRUE(Near(out[y * 10 + x], PX{255 - in.b, 255 - in.g, 255 - in.r, in.a}, 0))
                    << x << "," << y << " " << Show(out[y * 10 + x]);
            }
        }
        DisposeGraph(part);
        DisposeGraph(sub);
    }
    SetFaceCullingMode(0);
}

// Every form of the RGBA-mix shaders (compiled table, the two patterns with the graphs traded, the general
// shader with selectors 8-15 acting as 0-7) moves the channels the selectors name.
TEST_F(GraphFilter, RgbaMixShadersMoveTheNamedChannels)
{
    const int selectors[][4] = {{2, 1, 0, 3}, {6, 5, 4, 7}, {0, 1, 2, 7}, {4, 5, 6, 1}, {0, 0, 0, 5},
                                {5, 5, 5, 2}, {3, 3, 3, 4}, {0, 8, 2, 13}, {15, 6, 1, 4}, {3, 2, 1, 0}};
    const Image s = Fixture(7), b = Fixture(99);
    auto pick = [&](size_t i, int selector) {
        const PX& p = (selector & 4) ? b[i] : s[i];
        const int k = selector & 3;
        return k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a;
    };
    for (const auto& sel : selectors) {
        for (int kind : {IMAGE_BLEND_RGBA_MIX, IMAGE_BLEND_RGBA_MIX_PMA}) {
            SCOPED_TRACE(std::to_string(sel[0]) + " " + std::to_string(sel[1]) + " " + std::to_string(sel[2]) + " " +
                         std::to_string(sel[3]) + (kind == IMAGE_BLEND_RGBA_MIX ? "" : " pma"));
            int dest = MakeTarget();
            // The CPU body takes selectors 0 to 7 only; the shaders read 8 to 15 as 0 to 7.
            const bool refused = OnSoft() && *std::max_element(sel, sel + 4) >= 8;
            ASSERT_EQ(ApplyGraphBlendTo(source, blend, dest, 255, kind, sel[0], sel[1], sel[2], sel[3]), refused ? -1 : 0);
            if (refused) {
                DisposeGraph(dest);
                continue;
            }
            const Image out = ReadGraph(dest);
            ASSERT_EQ(out.size(), s.size());
            for (size_t i = 0; i < out.size(); i++) {
                const PX want = {pick(i, sel[2]), pick(i, sel[1]), pick(i, sel[0]), pick(i, sel[3])};
                ASSERT_TRUE(Near(out[i], want, 0)) << "pixel " << i << " got " << Show(out[i]) << " want " << Show(want);
            }
            DisposeGraph(dest);
        }
    }
}

// The shader a set of selectors takes: the cache slot, the file name, the graphs traded, the selectors as the
// shader reads them.
TEST(GraphFilterShaders, RgbaMixChoiceBySelectors)
{
    struct Case {
        int Selectors[5];  // red, green, blue, alpha, premultiplied
        int Slot;
        int Table;
        const char* Name;
        int Swap;
        int Read[4];
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 0}, 180, 54, "", 0, {0, 1, 2, 3}},
        {{4, 5, 6, 7, 1}, 181, 55, "", 1, {0, 1, 2, 3}},
        {{2, 1, 0, 3, 1}, 421, 295, "", 0, {2, 1, 0, 3}},
        {{3, 2, 1, 0, 0}, 582, 456, "", 0, {3, 2, 1, 0}},
        {{0, 0, 0, 7, 0}, 100, -1, "RGBAMix_SRSRSRBA.pso", 0, {0, 0, 0, 7}},
        {{4, 4, 4, 2, 0}, 98, -1, "RGBAMix_SRSRSRBB.pso", 1, {0, 0, 0, 6}},
        {{0, 1, 2, 7, 1}, 93, -1, "RGBAMix_SRSGSBBA_PMA.pso", 0, {0, 1, 2, 7}},
        {{5, 5, 5, 0, 0}, 102, -1, "RGBAMix_SGSGSGBR.pso", 1, {1, 1, 1, 4}},
        {{3, 3, 3, 4, 0}, 84, -1, "RGBAMix_Base.pso", 0, {3, 3, 3, 4}},
        {{0, 8, 2, 3, 1}, 85, -1, "RGBAMix_Base_PMA.pso", 0, {0, 8, 2, 3}},
        {{0, 2, 1, 5, 0}, 84, -1, "RGBAMix_Base.pso", 0, {0, 2, 1, 5}},
        {{-1, 0, 0, 0, 0}, 84, -1, "RGBAMix_Base.pso", 0, {-1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GRAPH_FILTER_RGBA_MIX_CHOICE choice;
        const int* s = c.Selectors;
        GraphFilter_ChooseRgbaMix(s[0], s[1], s[2], s[3], s[4], &choice);
        SCOPED_TRACE(std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) + " " +
                     std::to_string(s[3]) + " " + std::to_string(s[4]));
        EXPECT_EQ(choice.Slot, c.Slot);
        EXPECT_EQ(choice.Table, c.Table);
        EXPECT_STREQ(choice.Name, c.Name);
        EXPECT_EQ(choice.Swap, c.Swap);
        for (int i = 0; i < 4; i++) EXPECT_EQ(choice.Selectors[i], c.Read[i]) << i;
    }
}

// With shader model 2 the hue shift takes two passes through a half-float work target, and matches the CPU
// body as the one pass of shader model 3 does.
TEST_F(GraphFilter, ShaderModel2ShiftsTheHueInTwoPasses)
{
    if (!OnD3D9()) GTEST_SKIP() << NO_FILTER_PASSES;
    const DWORD version = D3D9Backend.PixelShaderVersion;
    D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
    for (int kind : {IMAGE_FILTER_HSB, IMAGE_FILTER_HSB_PMA}) {
        auto run = [kind](int s, int d) { return ApplyGraphFilterTo(s, d, kind, 0, -150, 80, -30); };
        int dest = MakeTarget();
        EXPECT_EQ(run(source, dest), 0);
        ExpectNear(ReadGraph(dest), CpuResult([&](int d) { return run(source, d); }), 2);
        DisposeGraph(dest);
    }
    // The first pass's target: a 16 x 8 half-float work target in slot 0.
    EXPECT_GT(GraphFilterD3D9WorkTextures[1][0][4][3][0], 0);
    D3D9Backend.PixelShaderVersion = version;
}

// On a shader model 2 device the kinds whose one-pass shaders take shader model 3 run in two ps_2_0 passes
// through a half-float work target: the brightness scale and the set-hue HSB give the CPU bodies' bytes, in
// place too, and Lanczos3 follows its window.
TEST_F(GraphFilter, ShaderModel2RunsTheLongKindsInTwoPasses)
{
    if (!OnD3D9()) GTEST_SKIP() << NO_FILTER_PASSES;
    const DWORD version = D3D9Backend.PixelShaderVersion;
    D3D9Backend.PixelShaderVersion = D3DPS_VERSION(2, 0);
    struct Case {
        const char* Name;
        std::function<int(int from, int dest)> Run;
    };
    const Case cases[] = {
        {"brightness scale", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE, 30, 200); }},
        {"brightness scale pma",
         [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE_PMA, 100, 101); }},
        {"brightness scale wide", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE, 0, 255); }},
        {"hsb set hue", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB, 1, 200, 60, -40); }},
        {"hsb set hue pma", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB_PMA, 1, 359, -70, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Image want = CpuResult([&](int d) { return c.Run(source, d); });
        int dest = MakeTarget();
        EXPECT_EQ(c.Run(source, dest), 0);
        ExpectNear(ReadGraph(dest), want, 0);
        int own = MakeGraph(Fixture(7));
        EXPECT_EQ(c.Run(own, own), 0);
        ExpectNear(ReadGraph(own), want, 0);
        DisposeGraph(own);
        DisposeGraph(dest);
    }
    // The first passes' targets: 16 x 8 half-float work targets in slot 0.
    EXPECT_GT(GraphFilterD3D9WorkTextures[1][0][4][3][0], 0);

    const int bowlGraph = MakeGraph(BowlImage()), big = MakeTarget(32, 16);
    ASSERT_EQ(ApplyGraphFilterTo(bowlGraph, big, IMAGE_FILTER_LANCZOS3, 32, 16), 0);
    const Image out = ReadGraph(big);
    ASSERT_EQ(out.size(), 32u * 16u);
    for (int oy = 5; oy <= 10; oy++) {
        for (int ox = 5; ox <= 26; ox++) EXPECT_NEAR(out[oy * 32 + ox].g, LanczosReference(ox, oy), 2.0) << ox << "," << oy;
    }
    // Across into a 32-pixel-wide half-float target of the source's 8 rows.
    EXPECT_GT(GraphFilterD3D9WorkTextures[1][0][5][3][0], 0);
    // A flat source stays flat, the edges included.
    const int flat = MakeGraph(Image(W * H, PX{90, 150, 30, 255}));
    ASSERT_EQ(ApplyGraphFilterTo(flat, big, IMAGE_FILTER_LANCZOS3, 32, 16), 0);
    for (const PX& p : ReadGraph(big)) ASSERT_TRUE(Near(p, PX{90, 150, 30, 255}, 1)) << Show(p);
    // Bicubic fits one ps_2_0 pass: at the source's own size it gives the source back.
    int same = MakeTarget();
    EXPECT_EQ(ApplyGraphFilterTo(source, same, IMAGE_FILTER_BICUBIC, W, H), 0);
    ExpectNear(ReadGraph(same), Fixture(7), 1);
    DisposeGraph(same);
    D3D9Backend.PixelShaderVersion = version;
    DisposeGraph(flat);
    DisposeGraph(bowlGraph);
    DisposeGraph(big);
}

// Primitives still waiting to be drawn when a filter starts land in their own draw target with their own
// state, not in a pass's target: the canvas shows the white box, the filter's destination only the filter.
TEST_F(GraphFilter, PendingPrimitivesLandBeforeTheFilterPasses)
{
    if (OnSoft()) GTEST_SKIP() << "the software renderer draws at once and has no filter passes";
    const int canvas = MakeTarget(), dest = MakeTarget();
    ASSERT_EQ(SetDrawTargetScreen(canvas), 0);
    ASSERT_EQ(RenderBox(2, 1, 10, 5, MakeColorCode(255, 255, 255), 1), 0);
    ASSERT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_INVERT), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    const Image s = Fixture(7), out = ReadGraph(dest), drawn = ReadGraph(canvas);
    ASSERT_EQ(out.size(), s.size());
    ASSERT_EQ(drawn.size(), s.size());
    int wrong = 0;
    for (size_t i = 0; i < s.size(); i++) {
        const int x = static_cast<int>(i) % W, y = static_cast<int>(i) / W;
        const int box = x >= 2 && x < 10 && y >= 1 && y < 5 ? 255 : 0;
        if (drawn[i].r != box || drawn[i].g != box || drawn[i].b != box) wrong++;
        if (!Near(out[i], PX{255 - s[i].b, 255 - s[i].g, 255 - s[i].r, s[i].a}, 0)) wrong++;
    }
    EXPECT_EQ(wrong, 0);
    DisposeGraph(dest);
    DisposeGraph(canvas);
}

// A pixel shader the device refuses: the filter fails, logs, and leaves the destination as it was; the slot
// stays empty and the next call, with shaders again, draws.
TEST_F(GraphFilter, RefusedShadersFailAndChangeNothing)
{
    if (!OnD3D9()) GTEST_SKIP() << NO_FILTER_PASSES;
    int dest = MakeTarget();
    const Image before = ReadGraph(dest);
    D3D9Shaders.RefusePixelShaders = 1;
    EXPECT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_INVERT), -1);
    EXPECT_EQ(ApplyGraphBlendTo(source, blend, dest, 255, IMAGE_BLEND_RGBA_MIX, 1, 2, 3, 0), -1);
    D3D9Shaders.RefusePixelShaders = 0;
    ExpectNear(ReadGraph(dest), before, 0);
    EXPECT_EQ(GraphFilterState.Cache[23], -1);
    EXPECT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_INVERT), 0);
    EXPECT_GE(GraphFilterState.Cache[23], 0);
    const Image s = Fixture(7), out = ReadGraph(dest);
    for (size_t i = 0; i < out.size(); i++) ASSERT_TRUE(Near(out[i], PX{255 - s[i].b, 255 - s[i].g, 255 - s[i].r, s[i].a}, 0));
    DisposeGraph(dest);
}

// A device the library draws on without shaders: the filters run their CPU bodies, the resizes too (a resize to
// the source's own size gives it back).
TEST(GraphFilterWithoutShaders, CpuBodiesRunAndDeviceOnlyKindsDoNothing)
{
    if (!OnD3D9()) GTEST_SKIP() << NO_FILTER_PASSES;
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    D3D9Backend.ShadersForbidden = 1;
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(GraphicsState.Caps.ShadersAvailable, 0);
    const int source = MakeGraph(Fixture(7)), dest = MakeTarget();
    EXPECT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_PREMULTIPLIED_ALPHA), 0);
    const Image s = Fixture(7), out = ReadGraph(dest);
    ASSERT_EQ(out.size(), s.size());
    for (size_t i = 0; i < out.size(); i++) {
        const PX want = {s[i].b * s[i].a >> 8, s[i].g * s[i].a >> 8, s[i].r * s[i].a >> 8, s[i].a};
        ASSERT_TRUE(Near(out[i], want, 0)) << i;
    }
    EXPECT_EQ(ApplyGraphFilterTo(source, dest, IMAGE_FILTER_LANCZOS3, W, H), 0);
    ExpectNear(ReadGraph(dest), s, 0);
    DisposeGraph(source);
    DisposeGraph(dest);
    EXPECT_EQ(EndLibrary(), 0);
    D3D9Backend.ShadersForbidden = 0;
}

namespace {

float HalfToFloat(uint16_t h)
{
    const int exponent = (h >> 10) & 31, mantissa = h & 1023;
    const float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                      : std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

// The depth a Direct3D 9 shadow map of half floats holds, read through a system-memory copy.
std::vector<float> ReadShadowMap(int map, int width, int height)
{
    std::vector<float> values;
    SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    IDirect3DSurface9* surface = record != nullptr ? Graphics_D3D9_ShadowMapSurface(record) : nullptr;
    IDirect3DSurface9* copy = nullptr;
    Graphics_Platform_FlushVertexBatch(0);
    if (surface == nullptr || Direct3DDevice9_CreateOffscreenPlainSurface(width, height, D3DFMT_R16F, D3DPOOL_SYSTEMMEM,
                                                                          &copy, nullptr) != S_OK) {
        return values;
    }
    D3DLOCKED_RECT locked = {};
    if (Direct3DDevice9_GetRenderTargetData(surface, copy) == S_OK &&
        Direct3DSurface9_LockRect(copy, &locked, nullptr, D3DLOCK_READONLY) == S_OK) {
        for (int y = 0; y < height; y++) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < width; x++) values.push_back(HalfToFloat(row[x]));
        }
        Direct3DSurface9_UnlockRect(copy);
    }
    Direct3D9Object_Release(copy);
    return values;
}

// One direction of the 8-pixel blur as the CPU body computes it, the edges repeated.
std::vector<float> BlurLines(const std::vector<float>& in, int width, int height, bool across, const float* weights)
{
    std::vector<float> out(in.size());
    auto at = [&](int x, int y) {
        x = std::max(0, std::min(width - 1, x));
        y = std::max(0, std::min(height - 1, y));
        return in[y * width + x];
    };
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            float v = weights[0] * at(x, y);
            for (int k = 1; k < 4; k++) {
                const int a = 2 * k - 1, b = 2 * k;
                const float pair = across ? at(x + a, y) + at(x + b, y) + at(x - a, y) + at(x - b, y)
                                          : at(x, y + a) + at(x, y + b) + at(x, y - a) + at(x, y - b);
                v += weights[k] / 2 * pair;
            }
            out[y * width + x] = v;
        }
    }
    return out;
}

} // namespace

// A blur strength softens a Direct3D 9 shadow map after its drawing ends: the drawn depth blurred across and
// then down by the 8-pixel Gaussian, through half-float work targets.
TEST_F(GraphFilter, ShadowMapBlurOnDirect3D9)
{
    if (!OnD3D9()) GTEST_SKIP() << "the map is read back through Direct3D 9 surfaces (the Buffer suite blurs it on Direct3D 11)";
    const int width = 64, height = 32, map = CreateShadowMap(width, height);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{-100, -100, -100}, VEC3{100, 100, 100}), 0);
    // A quad at z 0 over the left part and a higher one at z -50 over a corner: depth steps both ways.
    auto draw = [&] {
        EXPECT_EQ(BeginShadowMapRendering(map), 0);
        RenderTriangle3D(VEC3{-100, -100, 0}, VEC3{20, -100, 0}, VEC3{-100, 100, 0}, 0xFFFFFF, 1);
        RenderTriangle3D(VEC3{-100, 100, 0}, VEC3{20, -100, 0}, VEC3{20, 100, 0}, 0xFFFFFF, 1);
        RenderTriangle3D(VEC3{40, 30, -50}, VEC3{100, 30, -50}, VEC3{40, 100, -50}, 0xFFFFFF, 1);
        RenderTriangle3D(VEC3{40, 100, -50}, VEC3{100, 30, -50}, VEC3{100, 100, -50}, 0xFFFFFF, 1);
        EXPECT_EQ(EndShadowMapRendering(), 0);
        return ReadShadowMap(map, width, height);
    };
    const std::vector<float> sharp = draw();
    ASSERT_EQ(sharp.size(), size_t(width * height));
    float lowest = 1.0f, highest = 0.0f;
    for (float v : sharp) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    ASSERT_LT(lowest + 0.05f, highest) << "the quads leave depth steps in the map";

    ASSERT_EQ(SetShadowMapBlur(map, 400), 0);
    const std::vector<float> blurred = draw();
    ASSERT_EQ(blurred.size(), sharp.size());
    GraphFilter_RefreshGaussWeights(8, 4.0f);
    const float* weights = GraphFilterState.GaussWeights;
    const std::vector<float> want = BlurLines(BlurLines(sharp, width, height, true, weights), width, height, false, weights);
    int bad = 0;
    for (size_t i = 0; i < want.size(); i++) {
        if (std::fabs(blurred[i] - want[i]) > 3e-3f && bad++ < 3) {
            ADD_FAILURE() << "texel " << i << " " << blurred[i] << " want " << want[i] << " (sharp " << sharp[i] << ")";
        }
    }
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

// A multisampled destination gets the pass result in its multisampled surface as in its texture, so that the
// next resolve keeps it; a gradient graph that is the multisampled draw screen is read with what was drawn.
TEST_F(GraphFilter, MultisampledGraphsTakeAndGiveWhatWasDrawn)
{
    if (!OnD3D9()) GTEST_SKIP() << NO_FILTER_PASSES;
    DWORD levels = 0;
    if (Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                             &levels) != S_OK) {
        GTEST_SKIP() << "the device draws no four-sample targets";
    }
    const int sampled = HarvoTest::MakeRenderTarget(W, H, 4), dest = MakeTarget();
    ASSERT_GT(sampled, 0);
    ASSERT_EQ(ApplyGraphFilterTo(source, sampled, IMAGE_FILTER_INVERT), 0);
    // Drawing goes into the graph and leaves it again: the resolve copies its multisampled surface.
    ASSERT_EQ(SetDrawTargetScreen(sampled), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    const Image s = Fixture(7), out = ReadGraph(sampled);
    ASSERT_EQ(out.size(), s.size());
    for (size_t i = 0; i < out.size(); i++) {
        // The graph has no alpha channel.
        ASSERT_TRUE(Near(out[i], PX{255 - s[i].b, 255 - s[i].g, 255 - s[i].r, out[i].a}, 0)) << i << " " << Show(out[i]);
    }
    // A box drawn into the graph as the draw screen is the gradient the map reads, in the premultiplied form
    // too (an opaque gradient premultiplies to itself); each box has its own colour, so that a map reading
    // the texture the previous resolve left fails.
    const struct {
        int Kind;
        unsigned Color;
        PX Expected;
    } cases[] = {{IMAGE_FILTER_GRADIENT_MAP, 0x3060A0, PX{0xA0, 0x60, 0x30, 0}},
                 {IMAGE_FILTER_GRADIENT_MAP_PMA, 0x90C020, PX{0x20, 0xC0, 0x90, 0}}};
    for (const auto& c : cases) {
        ASSERT_EQ(SetDrawTargetScreen(sampled), 0);
        ASSERT_EQ(RenderBox(0, 0, W, H, c.Color, 1), 0);
        ASSERT_EQ(ApplyGraphFilterTo(source, dest, c.Kind, sampled, 0), 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        for (const PX& p : ReadGraph(dest)) {
            ASSERT_TRUE(Near(p, PX{c.Expected.b, c.Expected.g, c.Expected.r, p.a}, 0)) << c.Kind << " " << Show(p);
        }
    }
    DisposeGraph(dest);
    DisposeGraph(sampled);
}

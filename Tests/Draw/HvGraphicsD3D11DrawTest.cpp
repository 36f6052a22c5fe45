// Boxes drawn on the device and read back: filled and outlined boxes in every
// blend mode against the blend equation computed here, box sets, and the
// simple-transfer blit. Needs the built-in shaders; without them the file is
// empty.
#include "HvDrawTestSupport.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include <algorithm>
#include <cmath>

using namespace Harvo;
using HarvoTest::D3D11Device;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;

namespace {

// Channels here run from 0 to 1, while PIXEL holds them as 0 to 255; Expected converts between the
// two.
struct COLOR4 {
    float R, G, B, A;
};

// The alpha of 100 is neither empty nor full, so the destination-alpha factors give values
// distinct from 0 and 1.
const PIXEL Background = {40, 90, 160, 100};
// The alpha here is never read: ColorCode sets its own top byte and Vertex picks the alpha by
// mode.
const PIXEL BoxColor = {200, 100, 50, 0};
const int BlendParam = 128;

// Gives the multiplier for one channel, with 3 meaning alpha. The colour factors read the channel
// itself, the alpha factors the same value for all four. A factor without a case counts as 0, so a
// blend row that uses one needs a case here first.
float Factor(D3D11_BLEND factor, const COLOR4& s, const COLOR4& d, int channel)
{
    const float sc[4] = {s.R, s.G, s.B, s.A};
    const float dc[4] = {d.R, d.G, d.B, d.A};
    switch (factor) {
    case D3D11_BLEND_ZERO: return 0.0f;
    case D3D11_BLEND_ONE: return 1.0f;
    case D3D11_BLEND_SRC_COLOR: return sc[channel];
    case D3D11_BLEND_INV_SRC_COLOR: return 1.0f - sc[channel];
    case D3D11_BLEND_SRC_ALPHA: return s.A;
    case D3D11_BLEND_INV_SRC_ALPHA: return 1.0f - s.A;
    case D3D11_BLEND_DEST_ALPHA: return d.A;
    case D3D11_BLEND_INV_DEST_ALPHA: return 1.0f - d.A;
    case D3D11_BLEND_DEST_COLOR: return dc[channel];
    case D3D11_BLEND_INV_DEST_COLOR: return 1.0f - dc[channel];
    // For colour channels the smaller of source alpha and remaining destination alpha wins: with
    // alphas 128 and 100 that is min(0.502, 0.608) = 0.502.
    case D3D11_BLEND_SRC_ALPHA_SAT: return channel == 3 ? 1.0f : std::min(s.A, 1.0f - d.A);
    default: return 0.0f;
    }
}

// Inputs are already multiplied by their factors, except for MIN and MAX. Results may leave 0 to
// 1, as with 0.2 - 0.5; Expected clamps them afterwards.
float Operate(D3D11_BLEND_OP op, float s, float d)
{
    switch (op) {
    case D3D11_BLEND_OP_SUBTRACT: return s - d;
    case D3D11_BLEND_OP_REV_SUBTRACT: return d - s;
    case D3D11_BLEND_OP_MIN: return std::min(s, d);
    case D3D11_BLEND_OP_MAX: return std::max(s, d);
    default: return s + d;
    }
}

// What the untextured pixel shader of a blend kind writes for a vertex colour.
COLOR4 ShaderOutput(int kind, COLOR4 c)
{
    // Inversion has to come before the alpha multiply below. For kind 5, red 200 at alpha 128
    // becomes 0.216, then 0.108; the other order would give 0.606.
    if (kind == 2 || kind == 5) c = COLOR4{1 - c.R, 1 - c.G, 1 - c.B, c.A};
    float* rgb[3] = {&c.R, &c.G, &c.B};
    for (float* v : rgb) {
        // Fades the colour towards white as alpha falls: red 0.784 at alpha 0.502 gives 0.394 +
        // 0.498 = 0.892, and alpha 0 gives pure white.
        if (kind == 1) *v = *v * c.A + (1 - c.A);
        // The cap applies before the alpha multiply, so for kind 6 a red of 0.784 becomes 1 and
        // then 0.502, not 1.
        if (kind == 3 || kind == 6) *v = std::min(*v * 4.0f, 1.0f);
        if (kind >= 4) *v *= c.A;
    }
    return c;
}

// Runs the vertex colour through the shader model, then blends it with the target pixel as the
// output merger would. For SRC_ALPHA and INV_SRC_ALPHA added, red 200 at alpha 128 over 40 gives
// 100.4 + 19.9, so 120. With blending off the shader output replaces the target.
PIXEL Expected(const D3D11_RENDER_TARGET_BLEND_DESC& blend, int kind, const COLOR4& vertex, const PIXEL& target)
{
    COLOR4 s = ShaderOutput(kind, vertex);
    COLOR4 d = {target.R / 255.0f, target.G / 255.0f, target.B / 255.0f, target.A / 255.0f};
    const float sc[4] = {s.R, s.G, s.B, s.A};
    const float dc[4] = {d.R, d.G, d.B, d.A};
    int out[4];
    for (int i = 0; i < 4; i++) {
        float v = sc[i];
        if (blend.BlendEnable) {
            D3D11_BLEND sf = i == 3 ? blend.SrcBlendAlpha : blend.SrcBlend;
            D3D11_BLEND df = i == 3 ? blend.DestBlendAlpha : blend.DestBlend;
            D3D11_BLEND_OP op = i == 3 ? blend.BlendOpAlpha : blend.BlendOp;
            // Direct3D 11 ignores the blend factors for MIN and MAX, so the raw source and
            // destination values are compared.
            bool minMax = op == D3D11_BLEND_OP_MIN || op == D3D11_BLEND_OP_MAX;
            v = Operate(op, minMax ? sc[i] : sc[i] * Factor(sf, s, d, i), minMax ? dc[i] : dc[i] * Factor(df, s, d, i));
        }
        // Clamps and rounds to the nearest step, as storing into an 8-bit normalised target does.
        out[i] = static_cast<int>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
    }
    return PIXEL{out[0], out[1], out[2], out[3]};
}

// One step of tolerance per channel absorbs rounding differences between the device and the float
// arithmetic here. The mode is only printed, to tell which pass of a loop failed.
void ExpectNear(const PIXEL& got, const PIXEL& want, const char* what, int mode)
{
    EXPECT_NEAR(got.R, want.R, 1) << what << " mode " << mode;
    EXPECT_NEAR(got.G, want.G, 1) << what << " mode " << mode;
    EXPECT_NEAR(got.B, want.B, 1) << what << " mode " << mode;
    EXPECT_NEAR(got.A, want.A, 1) << what << " mode " << mode;
}

// Fixture whose tests start on a target cleared to Background, so that the destination side of
// each blend is known.
class Boxes : public D3D11Device {
protected:
    void SetUp() override
    {
        D3D11Device::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it must be checked
        // again before touching the device.
        if (IsSkipped()) return;
        SetClearColor(Background.R, Background.G, Background.B, Background.A);
        ClearDrawTarget(nullptr);
    }

    void TearDown() override
    {
        // TearDown runs for skipped tests as well, hence the check. Resetting the mode keeps a
        // test's blend state from reaching the next one.
        if (!IsSkipped()) Graphics_Platform_SetBlendMode(0, 255);
        D3D11Device::TearDown();
    }

    unsigned int ColorCode() const
    {
        // Packs the colour as alpha, red, green, blue from the top byte down: 200, 100, 50 becomes
        // 0xFFC86432. Callers cast it to int, where it is negative.
        return 0xFF000000u | BoxColor.R << 16 | BoxColor.G << 8 | BoxColor.B;
    }

    // The blend row and vertex colour a box in this mode is drawn with.
    const D3D11_BLEND_ROW& Row(int mode) const
    {
        // Mode 3 is drawn with row 16; other modes index the table directly, so a custom mode such
        // as 32 must not be passed here.
        return D3D11_BLEND_TABLE[mode == 3 ? 16 : mode];
    }

    COLOR4 Vertex(int mode) const
    {
        // Mode 0 is expected to ignore the blend parameter and draw with full alpha; the other
        // modes carry 128 / 255.
        return COLOR4{BoxColor.R / 255.0f, BoxColor.G / 255.0f, BoxColor.B / 255.0f,
                      (mode == 0 ? 255 : BlendParam) / 255.0f};
    }
};

} // namespace

TEST_F(Boxes, FilledBoxInEveryBlendModeOfTheTable)
{
    for (int mode = 0; mode < 32; mode++) {
        // Each pass needs a fresh background, or the box would blend over the previous mode's
        // result.
        ClearDrawTarget(nullptr);
        ASSERT_EQ(Graphics_Platform_SetBlendMode(mode, BlendParam), 0);
        // The corners are given in reverse on purpose: the box must still cover 10 to 199 on both
        // axes, with the larger edge at 200 left out.
        ASSERT_EQ(Graphics_Platform_FillBox(200, 200, 10, 10, static_cast<int>(ColorCode())), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        PIXEL want = Expected(Row(mode).Desc, Row(mode).Kind, Vertex(mode), Background);
        ExpectNear(pixels[10 * width + 10], want, "top-left", mode);
        ExpectNear(pixels[199 * width + 199], want, "bottom-right", mode);
        ExpectNear(pixels[200 * width + 200], Background, "outside", mode);
        ExpectNear(pixels[9 * width + 10], Background, "above", mode);
    }
}

TEST_F(Boxes, CustomBlendUsesTheGivenFactors)
{
    // Each row holds the seven custom blend numbers, passed unchanged both to the drawing call and
    // to the desc builder below.
    const int custom[][7] = {{1, 1, 1, 0, 0, 1, 0}, {1, 4, 5, 2, 1, 0, 0}, {1, 0, 0, 4, 9, 8, 3}, {0, 1, 1, 0, 1, 1, 0}};
    for (const auto& c : custom) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(Graphics_Platform_SetCustomBlendMode(c[0], c[1], c[2], c[3], c[4], c[5], c[6], BlendParam), 0);
        ASSERT_EQ(Graphics_Platform_FillBox(10, 10, 40, 40, static_cast<int>(ColorCode())), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        D3D11_BLEND_DESC desc = {};
        D3D11_BLEND_SELECTION selection = {32, {c[0], c[1], c[2], c[3], c[4], c[5], c[6]}, 0};
        ASSERT_EQ(Graphics_D3D11_BuildBlendDesc(selection, desc, &desc), 0);
        // The expectation comes from the desc built from the same numbers, so this checks that the
        // device draws what that desc says. Kind 0 leaves the vertex colour as it is.
        ExpectNear(pixels[20 * width + 20], Expected(desc.RenderTarget[0], 0, Vertex(32), Background), "custom", 32);
    }
}

// The outline's corners are blended once, like every other border pixel.
TEST_F(Boxes, OutlineBlendsEachBorderPixelOnce)
{
    for (int mode : {0, 1, 2, 16}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(Graphics_Platform_SetBlendMode(mode, BlendParam), 0);
        // Reversed corners again: the border runs along columns 20 and 49 and rows 10 and 39.
        ASSERT_EQ(Graphics_Platform_DrawLineBox(50, 40, 20, 10, static_cast<int>(ColorCode())), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        PIXEL want = Expected(Row(mode).Desc, Row(mode).Kind, Vertex(mode), Background);
        // The four corners come first, then a point on each side. Under a source-alpha blend a
        // corner hit twice would show: red would go from 40 to 120 and on to 160.
        const int border[][2] = {{20, 10}, {49, 10}, {20, 39}, {49, 39}, {35, 10}, {20, 25}, {49, 25}, {35, 39}};
        for (const auto& p : border) ExpectNear(pixels[p[1] * width + p[0]], want, "border", mode);
        // Points just inside two corners, in the middle, on the excluded edge and just outside the
        // top left.
        const int off[][2] = {{21, 11}, {48, 38}, {35, 25}, {50, 40}, {19, 9}};
        for (const auto& p : off) ExpectNear(pixels[p[1] * width + p[0]], Background, "off the border", mode);
    }
}

TEST_F(Boxes, BoxSetAlphaIgnoresTheDrawBright)
{
    Graphics_Platform_SetBlendMode(1, 255);
    // With brightness at zero, an alpha scaled by it would make the boxes vanish; the expected
    // pixels use each item's own alpha, 128 and 255.
    Graphics_Platform_SetDrawBright(0, 0, 0);
    BOX_SET_ITEM items[2] = {{30, 30, 10, 10, 0xFF0000, 128}, {40, 10, 50, 20, 0x00FF00, 255}};
    ASSERT_EQ(Graphics_Platform_DrawBoxSet(items, 2), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    const D3D11_BLEND_ROW& row = D3D11_BLEND_TABLE[1];
    ExpectNear(pixels[15 * width + 15], Expected(row.Desc, 0, COLOR4{1, 0, 0, 128 / 255.0f}, Background), "red", 1);
    ExpectNear(pixels[15 * width + 45], Expected(row.Desc, 0, COLOR4{0, 1, 0, 1}, Background), "green", 1);
    // The fixture's TearDown resets only the blend mode, so the brightness is put back here.
    Graphics_Platform_SetDrawBright(255, 255, 255);
}

namespace {

// A 64 x 64 texture the blit draws into, with its view; false when the device refused either.
bool MakeCopyTarget(ID3D11Texture2D** copy, ID3D11RenderTargetView** copyView)
{
    D3D11_TEXTURE2D_DESC desc = {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    // The view is created only once the texture exists, since the second call needs it. On success
    // the caller owns both and must release them.
    return D3D11Device_CreateTexture2D(&desc, nullptr, copy) >= 0 &&
           D3D11Device_CreateRenderTargetView(*copy, nullptr, copyView) >= 0;
}

// The shader-resource view of the texture the screen is drawn into.
ID3D11ShaderResourceView* ScreenResource(ID3D11Texture2D* screen)
{
    return D3D11Screen.Sub.Texture == screen ? D3D11Screen.Sub.ResourceView : D3D11Backend.Targets[0].BackBufferSRV;
}

} // namespace

TEST_F(Boxes, SimpleTransferCopiesAndScalesARectangle)
{
    ASSERT_EQ(Graphics_Platform_FillBox(0, 0, 16, 16, static_cast<int>(ColorCode())), 0);
    // The blit reads the screen texture directly, so the queued box has to reach it first.
    Graphics_Platform_FlushVertexBatch(0);
    ID3D11Texture2D* screen = D3D11State.TargetTextures[0];
    ID3D11RenderTargetView* screenView = D3D11State.TargetViews[0];
    ID3D11ShaderResourceView* screenResource = ScreenResource(screen);
    ID3D11Texture2D* copy = nullptr;
    ID3D11RenderTargetView* copyView = nullptr;
    ASSERT_TRUE(MakeCopyTarget(&copy, &copyView));
    const float black[4] = {0, 0, 0, 1};
    D3D11DeviceContext_ClearRenderTargetView(copyView, black);
    // A 32-pixel square stretched over 64 doubles everything, so the 16-pixel box should fill the
    // copy up to pixel 31.
    RECT from = {0, 0, 32, 32};
    RECT to = {0, 0, 64, 64};
    Graphics_D3D11_SimpleTransferBlt(screen, screenResource, &from, copy, copyView, &to, 0, 0, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The blit draws into another target but must leave the screen's view bound.
    EXPECT_EQ(D3D11State.TargetViews[0], screenView);
    PIXEL box = {BoxColor.R, BoxColor.G, BoxColor.B, 255};
    // ReadDrawTarget reads whichever target is current, so the copy is bound just for the read and
    // the screen is bound again afterwards.
    auto readCopy = [&] {
        Graphics_D3D11_StateCache_SetRenderTarget(copy, copyView, 0);
        std::vector<PIXEL> pixels = ReadDrawTarget();
        Graphics_D3D11_StateCache_SetRenderTarget(screen, screenView, 0);
        return pixels;
    };
    std::vector<PIXEL> pixels = readCopy();
    ASSERT_EQ(pixels.size(), 64u * 64u);
    ExpectNear(pixels[0], box, "copied box", 0);
    // Pixel 31 samples the source at 31.5 / 2 = 15.75, still in the box's last texel, and pixel 33
    // at 16.75, already background. Filtering between texels would mix the two here.
    ExpectNear(pixels[31 * 64 + 31], box, "scaled box", 0);
    ExpectNear(pixels[33 * 64 + 33], Background, "scaled background", 0);

    // Custom vertices place the quad themselves: the box's texels over the right half only.
    D3D11DeviceContext_ClearRenderTargetView(copyView, black);
    // Texture coordinates are fractions of the whole screen texture, so the box's 16 pixels are
    // divided by its real size; a width of 640 would give 0.025.
    float u = 16.0f / D3D11State.TargetDescs[0].Width;
    float v = 16.0f / D3D11State.TargetDescs[0].Height;
    float custom[4][21] = {};
    const float corners[4][4] = {{32, 0, 0, 0}, {64, 0, u, 0}, {32, 64, 0, v}, {64, 64, u, v}};
    for (int i = 0; i < 4; i++) {
        // Only the position and the texture coordinates at 5 and 6 are filled in; the remaining
        // floats stay zero.
        custom[i][0] = corners[i][0];
        custom[i][1] = corners[i][1];
        custom[i][5] = corners[i][2];
        custom[i][6] = corners[i][3];
    }
    // The rectangles are the same as before, so if they still placed the quad, pixel (10, 10)
    // would show the box instead of black.
    Graphics_D3D11_SimpleTransferBlt(screen, screenResource, &from, copy, copyView, &to, 0, 0, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, custom, nullptr, nullptr, 0);
    pixels = readCopy();
    ExpectNear(pixels[10 * 64 + 10], PIXEL{0, 0, 0, 255}, "left of the custom quad", 0);
    ExpectNear(pixels[10 * 64 + 40], box, "custom quad", 0);
    ExpectNear(pixels[60 * 64 + 60], box, "custom quad", 0);
    D3D11RenderTargetView_Release(copyView);
    D3D11Texture2D_Release(copy);
}

// The blit binds its own state straight on the device and puts the cached state back: a blended box drawn
// next through the batch, with nothing set in between, lands where and as it would without the blit.
TEST_F(Boxes, ABoxDrawnAfterATransferLandsAsWithoutIt)
{
    ASSERT_EQ(Graphics_Platform_SetBlendMode(1, BlendParam), 0);
    ASSERT_EQ(Graphics_Platform_FillBox(0, 0, 16, 16, static_cast<int>(ColorCode())), 0);
    Graphics_Platform_FlushVertexBatch(0);
    ID3D11Texture2D* screen = D3D11State.TargetTextures[0];
    ID3D11Texture2D* copy = nullptr;
    ID3D11RenderTargetView* copyView = nullptr;
    ASSERT_TRUE(MakeCopyTarget(&copy, &copyView));
    Graphics_D3D11_SimpleTransferBlt(screen, ScreenResource(screen), nullptr, copy, copyView, nullptr, 1, 0, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The box lies outside the 64 x 64 copy, so a viewport or target left over from the blit would
    // misplace or lose it.
    ASSERT_EQ(Graphics_Platform_FillBox(100, 100, 120, 120, static_cast<int>(ColorCode())), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    // Column 120 is sampled below, so the target must be wider than that.
    ASSERT_GT(width, 120);
    const PIXEL want = Expected(Row(1).Desc, Row(1).Kind, Vertex(1), Background);
    ExpectNear(pixels[100 * width + 100], want, "top-left of the box after the blit", 1);
    ExpectNear(pixels[119 * width + 119], want, "bottom-right of the box after the blit", 1);
    ExpectNear(pixels[120 * width + 120], Background, "outside the box", 1);
    D3D11RenderTargetView_Release(copyView);
    D3D11Texture2D_Release(copy);
}


namespace {

// Stands in for VirtualAlloc and reports failure the way the real one does, by returning null.
LPVOID WINAPI RefuseVirtualAlloc(LPVOID, SIZE_T, DWORD, DWORD)
{
    return nullptr;
}

} // namespace

// A filled circle or oval whose row table cannot be had draws nothing and fails, saying so once per shape.
TEST_F(D3D11Device, AFillWithoutItsRowTableFailsAndSaysSo)
{
    const int saved = GraphicsDrawState.DrawArea[3];
    // Work buffers are dropped first, so that a table kept from earlier drawing cannot serve these
    // fills.
    Graphics_ReleaseWorkBuffers();
    // A draw area a quarter of a giga-row deep asks the heap for more than it holds.
    GraphicsDrawState.DrawArea[3] = 1 << 28;
    int circle = 0, oval = 0;
    const std::wstring log = HarvoTest::CaptureLog([&] {
        // The replacement lives until the lambda ends, so both shapes are drawn while allocation
        // is refused.
        HarvoTest::ScopedEntry<decltype(WinAPI.VirtualAlloc)> refuse(WinAPI.VirtualAlloc, RefuseVirtualAlloc);
        const unsigned white = MakeColorCode(255, 255, 255);
        circle = Graphics_Platform_DrawCircle(60, 60, 20, white, 1, 0, 0);
        oval = Graphics_Platform_DrawOval(160, 60, 30, 15, white, 1, 0, 0);
    });
    // Restored before the checks, since a failing ASSERT returns from the test at once.
    GraphicsDrawState.DrawArea[3] = saved;
    EXPECT_EQ(circle, -1);
    EXPECT_EQ(oval, -1);
    const std::wstring line = L"メモリの確保に失敗しました in G_D3D_DrawCircle";
    size_t first = log.find(line);
    ASSERT_NE(first, std::wstring::npos);
    // Searching from one past the first hit demands a second message, one for the circle and one
    // for the oval; both are logged with the same text.
    EXPECT_NE(log.find(line, first + 1), std::wstring::npos);
    int width = 0;
    std::vector<PIXEL> p = ReadDrawTarget(&width);
    ASSERT_FALSE(p.empty());
    // Both shapes are centred on row 60, at columns 60 and 160; a white fill would have left red
    // at 255 there.
    for (int x : {60, 160}) EXPECT_EQ(p[static_cast<size_t>(60) * width + x].R, 0) << "x " << x;
}

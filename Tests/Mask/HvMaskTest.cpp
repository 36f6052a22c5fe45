// The mask screen on the running back-end: opening and closing, masked boxes
// read back from the real draw target against the mask the test wrote,
// nesting, the invert flag, a 16-bit mask image on Direct3D 9, enlarging while
// bound, a device-style release and restore, and the calls refused without a
// mask screen. On the software renderer the mask screen is the work image the
// drawers draw into.
#include "../Draw/HvDrawTestSupport.h"

#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsGraph.h"
#include "HvMask.h"
#include "HvTestGraphs.h"
#include "HvWindow.h"
#include "Windows/HvMaskD3D11.h"
#include "Windows/HvMaskD3D9.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "../../Source/Library/Public/HarvoShader.h"
#include "../../Source/Library/Public/HarvoShapes.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace Harvo;
using HarvoTest::WorldVertexAt;
using HarvoTest::DrawDevice;
using HarvoTest::PIXEL;
using HarvoTest::ReadTexture;

namespace {

bool OnD3D9()
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9;
}

bool OnSoft()
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_SOFTWARE;
}

// The real target under the mask screen: the virtual screen (the sub back buffer on Direct3D 9).
std::vector<PIXEL> ReadScreen(int* width)
{
    if (OnSoft()) return HarvoTest::ReadSoftDrawTarget(width, &GraphicsState.ScreenImage);
    if (OnD3D9()) return HarvoTest::ReadD3D9Surface(D3D9Backend.SubBackBuffer, width);
    return ReadTexture(D3D11Screen.Sub.Texture, width);
}

// Render target 0 is the mask screen.
bool DrawsIntoMaskScreen()
{
    if (OnSoft()) return MemImg_IsValid(&MaskState.WorkImage) && GraphicsState.SoftDrawTarget == &MaskState.WorkImage;
    if (OnD3D9()) return MaskD3D9.ScreenSurface != nullptr && D3D9State.Targets[0] == MaskD3D9.ScreenSurface;
    return MaskD3D11.ScreenTexture != nullptr && D3D11State.TargetTextures[0] == MaskD3D11.ScreenTexture;
}

// Render target 0 is the virtual screen.
bool DrawsIntoScreen()
{
    if (OnSoft()) return GraphicsState.SoftDrawTarget == &GraphicsState.ScreenImage;
    if (OnD3D9()) return D3D9State.Targets[0] == D3D9Backend.SubBackBuffer;
    return D3D11State.TargetTextures[0] == D3D11Screen.Sub.Texture;
}

bool MaskObjectsGone()
{
    if (OnSoft()) return !MemImg_IsValid(&MaskState.WorkImage);
    if (OnD3D9()) return MaskD3D9.ScreenTexture == nullptr && MaskD3D9.ImageTexture == nullptr;
    return MaskD3D11.ScreenTexture == nullptr && MaskD3D11.ImageTexture == nullptr;
}

const void* MaskScreenObject()
{
    if (OnSoft()) return MaskState.WorkImage.Pixels;
    return OnD3D9() ? static_cast<const void*>(MaskD3D9.ScreenTexture) : MaskD3D11.ScreenTexture;
}

// Width of the mask-screen texture: Direct3D 9 makes it a power of two.
UINT MaskScreenTextureWidth()
{
    if (OnSoft()) return static_cast<UINT>(MaskState.WorkImage.Width);
    if (OnD3D9()) return static_cast<UINT>(MaskD3D9.TextureWidth);
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(MaskD3D11.ScreenTexture, &desc);
    return desc.Width;
}

uint8_t Checker(int x, int y)
{
    return ((x / 10 + y / 10) % 2) != 0 ? 200 : 0;
}

class MaskDevice : public DrawDevice {
protected:
    void TearDown() override
    {
        SetDrawSamplingMode(0);
        SetMaskInvert(0);
        CloseMaskScreen();
        DrawDevice::TearDown();
    }
};

} // namespace

TEST(MaskScreen, RefusedWhileTheModuleIsNotSetUp)
{
    ASSERT_EQ(MaskState.SetupFlag, 0);
    EXPECT_EQ(OpenMaskScreen(), -1);
    EXPECT_EQ(CloseMaskScreen(), -1);
    EXPECT_EQ(EnableMaskScreen(1), -1);
    EXPECT_EQ(AssignMaskGraph(-1), -1);
    EXPECT_EQ(ClearMaskScreen(0), -1);
    EXPECT_EQ(CreateBlankMask(4, 4), -1);
    EXPECT_EQ(RenderMaskData(0, 0, 1, 1, "", 2), -1);
    EXPECT_EQ(SelectMaskGraphChannel(2), 0);
    EXPECT_EQ(SelectMaskGraphChannel(4), -1);
    EXPECT_EQ(SelectMaskGraphChannel(-1), -1);
    EXPECT_EQ(MaskState.MaskGraphChannel, 2);
    SelectMaskGraphChannel(0);
}

TEST_F(MaskDevice, OpenMakesAZeroScreenInUseAndCloseReleasesIt)
{
    int before = HarvoTest::TotalLiveObjects();
    EXPECT_EQ(MaskState.Enabled, 1);
    EXPECT_EQ(MaskState.Active, 0);
    EXPECT_EQ(EnableMaskScreen(1), -1);
    ASSERT_EQ(OpenMaskScreen(), 0);
    EXPECT_EQ(MaskState.Width, 640);
    EXPECT_EQ(MaskState.Height, 480);
    EXPECT_EQ(MaskState.Pitch, 640);
    ASSERT_NE(MaskState.Buffer, nullptr);
    std::vector<uint8_t> zero(static_cast<size_t>(640) * 480, 0);
    EXPECT_EQ(std::memcmp(MaskState.Buffer, zero.data(), zero.size()), 0);
    EXPECT_EQ(QueryMaskScreenEnabled(), 1);
    EXPECT_EQ(MaskState.Active, 1);
    EXPECT_TRUE(DrawsIntoMaskScreen());
    ASSERT_EQ(EnableMaskScreen(0), 0);
    EXPECT_EQ(MaskState.Active, 0);
    EXPECT_TRUE(DrawsIntoScreen());
    ASSERT_EQ(EnableMaskScreen(1), 0);
    ASSERT_EQ(CloseMaskScreen(), 0);
    EXPECT_EQ(QueryMaskScreenEnabled(), 0);
    EXPECT_EQ(MaskState.Active, 0);
    EXPECT_EQ(MaskState.Buffer, nullptr);
    EXPECT_TRUE(DrawsIntoScreen());
    EXPECT_TRUE(MaskObjectsGone());
    EXPECT_EQ(HarvoTest::TotalLiveObjects(), before);
    EXPECT_EQ(ClearMaskScreen(1), -1);
}

// A 16-bit screen gives Direct3D 9 an A1R5G5B5 mask image: each mask byte goes into a texel's high byte,
// whose top bit is the alpha the test reads, so bytes below 128 let the drawing through and the others
// protect (inverted: the other way round).
TEST_F(MaskDevice, SixteenBitMaskImageTakesTheTopBitOfEachByte)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_D3D11, "the Direct3D 11 mask image is one 8-bit channel");
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer reads the mask bytes themselves");
    const int W = 120, H = 30;
    const uint8_t values[] = {0, 1, 127, 128, 200, 255};
    std::vector<uint8_t> pattern(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) pattern[static_cast<size_t>(y) * W + x] = values[x / 20];
    }
    for (int invert : {0, 1}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(0, 0, W, H, MakeColorCode(0, 255, 0), 1), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        // The mask image a 16-bit screen would have been given, in place of the 32-bit one.
        MASK_D3D9_STATE& s = MaskD3D9;
        Direct3D9Object_ReleaseAndClear(s.ImageTexture);
        s.ImageFormat = D3DFMT_A1R5G5B5;
        if (Direct3DDevice9_CreateTexture(s.TextureWidth, s.TextureHeight, 1, D3DUSAGE_DYNAMIC, D3DFMT_A1R5G5B5,
                                          D3DPOOL_DEFAULT, &s.ImageTexture, nullptr) != S_OK) {
            s.ImageTexture = nullptr;
            GTEST_SKIP() << "the device makes no dynamic A1R5G5B5 texture";
        }
        SetMaskInvert(invert);
        ASSERT_EQ(RenderMaskData(0, 0, W, H, pattern.data(), 2), 0);
        ASSERT_EQ(RenderBox(0, 0, W, H, MakeColorCode(255, 255, 255), 1), 0);
        ASSERT_EQ(CloseMaskScreen(), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        ASSERT_FALSE(pixels.empty());
        for (int i = 0; i < 6; i++) {
            const bool through = (values[i] < 128) != (invert != 0);
            const PIXEL& p = pixels[static_cast<size_t>(H / 2) * width + i * 20 + 10];
            EXPECT_EQ(p.R, through ? 255 : 0) << "byte " << int(values[i]) << " invert " << invert;
            EXPECT_EQ(p.G, 255);
        }
    }
}

// Green under everything, then a white box through a checkerboard mask of
// bytes 200 and 0: the box lands where the mask lets it through (any non-zero
// byte protects; invert flags 1 and 2 both swap the meaning on the Direct3D back-ends,
// only 1 on the software renderer), under either sampling mode.
TEST_F(MaskDevice, MaskedBoxLandsOnlyWhereTheMaskLetsItThrough)
{
    const int W = 200, H = 140;
    std::vector<uint8_t> pattern(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) pattern[static_cast<size_t>(y) * W + x] = Checker(x, y);
    }
    // Each invert flag under nearest-point and under bilinear sampling: the mask is read texel for texel.
    for (int run = 0; run < 6; run++) {
        const int invert = run / 2, mode = run % 2;
        SCOPED_TRACE(mode ? "bilinear" : "nearest");
        ASSERT_EQ(SetDrawSamplingMode(mode), 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(0, 0, W, H, MakeColorCode(0, 255, 0), 1), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        SetMaskInvert(invert);
        ASSERT_EQ(RenderMaskData(0, 0, W, H, pattern.data(), 2), 0);
        if (OnD3D9()) {
            for (DWORD sampler : {0u, 1u}) ASSERT_EQ(Graphics_D3D9_SetSamplerFilter(sampler, -1, 0), 0);
        }
        ASSERT_EQ(RenderBox(20, 25, 180, 125, MakeColorCode(255, 255, 255), 1), 0);
        // The copy back through the mask leaves the samplers as the draw mode set them.
        const DWORD filter = mode ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        for (DWORD sampler = 0; OnD3D9() && sampler < 2; sampler++) {
            EXPECT_EQ(D3D9State.SamplerStates[sampler][D3DSAMP_MAGFILTER], filter) << sampler;
            EXPECT_EQ(D3D9State.SamplerStates[sampler][D3DSAMP_MINFILTER], filter) << sampler;
        }
        ASSERT_EQ(CloseMaskScreen(), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        ASSERT_FALSE(pixels.empty());
        int wrong = 0;
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                bool inBox = x >= 20 && x < 180 && y >= 25 && y < 125;
                bool inverts = OnSoft() ? invert == 1 : invert != 0;
                bool through = (Checker(x, y) == 0) != inverts;
                int red = inBox && through ? 255 : 0;
                const PIXEL& p = pixels[static_cast<size_t>(y) * width + x];
                if (p.R != red || p.G != 255) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << "invert " << invert;
    }
    SetDrawSamplingMode(0);
}

// The graph forms of vertex-buffer drawing are masked like vertex arrays: a white quad over the checkerboard
// mask lands only where the mask lets it through, by each form, placed by the 3D transforms where the camera
// shows it (on Direct3D 9 the mask screen is larger than the draw target).
TEST_F(MaskDevice, VertexBufferDrawsAreMaskedLikeVertexArrays)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws no vertex buffers (README limits)");
    const int W = 200, H = 140;
    std::vector<uint8_t> pattern(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) pattern[static_cast<size_t>(y) * W + x] = Checker(x, y);
    }
    EnableLighting(0);
    const uint32_t white = 0xFFFFFFFF;
    const VERTEX_3D_NORMAL quad[4] = {WorldVertexAt(20, 25, 0.5f, white), WorldVertexAt(180, 25, 0.5f, white),
                                      WorldVertexAt(20, 125, 0.5f, white), WorldVertexAt(180, 125, 0.5f, white)};
    const VERTEX_3D_NORMAL list[6] = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    int vertices = MakeVertexBuffer(4, 0), triangles = MakeVertexBuffer(6, 0), indexBuffer = MakeIndexBuffer(6, 0);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 4, vertices), 0);
    ASSERT_EQ(WriteVertexBufferData(0, list, 6, triangles), 0);
    ASSERT_EQ(WriteIndexBufferData(0, indices, 6, indexBuffer), 0);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"vertex array", [&] { return RenderIndexedPrimitives3D(quad, 4, indices, 6, 4, -5, 1); }},
        {"vertex buffer", [&] { return RenderVertexBuffer(triangles, 4, -5, 1); }},
        {"vertex buffer range", [&] { return RenderVertexBufferRange(triangles, 4, 0, 6, -5, 1); }},
        {"indexed vertex buffer", [&] { return RenderIndexedVertexBuffer(vertices, indexBuffer, 4, -5, 1); }},
        {"indexed vertex buffer range",
         [&] { return RenderIndexedVertexBufferRange(vertices, indexBuffer, 4, 0, 0, 4, 0, 6, -5, 1); }},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(0, 0, W, H, MakeColorCode(0, 255, 0), 1), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        ASSERT_EQ(RenderMaskData(0, 0, W, H, pattern.data(), 2), 0);
        ASSERT_EQ(c.Draw(), 0) << c.Name;
        ASSERT_EQ(CloseMaskScreen(), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        ASSERT_FALSE(pixels.empty());
        int wrong = 0, firstX = -1, firstY = -1;
        // The quad's edges fall on pixel edges; its border pixels are left out.
        for (int y = 27; y < 123; y++) {
            for (int x = 22; x < 178; x++) {
                const size_t at = static_cast<size_t>(y) * width + x;
                const int red = Checker(x, y) == 0 ? 255 : 0;
                const PIXEL& p = pixels[at];
                if (std::abs(p.R - red) <= 2 && p.G >= 253) continue;
                if (wrong++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(wrong, 0) << c.Name << ", first at " << firstX << ", " << firstY;
    }
    DisposeIndexBuffer(indexBuffer);
    DisposeVertexBuffer(triangles);
    DisposeVertexBuffer(vertices);
    EnableLighting(1);
}

TEST_F(MaskDevice, OnlyTheOutermostEndCopiesBack)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    RECT outer = {0, 0, 64, 64};
    RECT begin = outer;
    Mask_BeginMaskedDraw(&begin);
    ASSERT_EQ(RenderBox(10, 10, 20, 20, MakeColorCode(255, 255, 255), 1), 0);
    EXPECT_EQ(MaskState.Nesting, 1);
    int width = 0;
    EXPECT_EQ(ReadScreen(&width)[15 * width + 15].R, 0);
    RECT end = outer;
    Mask_EndMaskedDraw(&end);
    EXPECT_EQ(MaskState.Nesting, 0);
    EXPECT_EQ(ReadScreen(&width)[15 * width + 15].R, 255);
    // An end without a begin closes nothing.
    Mask_EndMaskedDraw(&end);
    EXPECT_EQ(MaskState.Nesting, 0);
}

// A rectangle empty after clipping copies nothing but still closes its level;
// the hooks clip in place to the draw area.
TEST_F(MaskDevice, HooksClipInPlaceAndEmptyEndsStillClose)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    RECT rect = {-20, 470, 700, 400};
    Mask_BeginMaskedDraw(&rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 470);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 470);
    Mask_EndMaskedDraw(&rect);
    EXPECT_EQ(MaskState.Nesting, 0);
}

// Under the mask screen a clear reaches the draw target itself, whole or in a rectangle: the next
// masked draw starts from a copy of it and leaves the clear where it was.
TEST_F(MaskDevice, ClearUnderTheMaskScreenReachesTheDrawTarget)
{
    const unsigned int red = MakeColorCode(255, 0, 0), green = MakeColorCode(0, 255, 0);
    for (bool whole : {true, false}) {
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(0, 0, 200, 200, red, 1), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        SetClearColor(0, 0, 255, 255);
        // Direct3D 11 clears the whole target whatever the rectangle (the README's limits).
        const RECT part = {20, 20, 100, 100};
        ClearDrawTarget(whole ? nullptr : &part);
        ASSERT_EQ(RenderBox(150, 150, 160, 160, green, 1), 0);
        ASSERT_EQ(CloseMaskScreen(), 0);
        SetClearColor(0, 0, 0, 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        ASSERT_FALSE(pixels.empty());
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
        const bool wholeClear = whole || (!OnD3D9() && !OnSoft());
        for (const POINT& p : {POINT{50, 50}, POINT{300, 300}, POINT{120, 120}}) {
            bool inPart = p.x >= 20 && p.x < 100 && p.y >= 20 && p.y < 100;
            bool cleared = wholeClear || inPart;
            bool wasRed = p.x < 200 && p.y < 200;
            EXPECT_EQ(at(p.x, p.y).B, cleared ? 255 : 0) << p.x << "," << p.y << (whole ? " whole" : " part");
            EXPECT_EQ(at(p.x, p.y).R, !cleared && wasRed ? 255 : 0) << p.x << "," << p.y;
        }
        EXPECT_EQ(at(155, 155).G, 255);
    }
}

TEST_F(MaskDevice, ClearMaskScreenDecidesForTheWholeScreen)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    for (int flag : {1, 0}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(ClearMaskScreen(flag), 0);
        EXPECT_EQ(MaskState.Buffer[479 * MaskState.Pitch + 639], flag ? 255 : 0);
        ASSERT_EQ(RenderBox(100, 100, 300, 300, MakeColorCode(255, 255, 255), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        EXPECT_EQ(pixels[200 * width + 200].R, flag ? 0 : 255);
    }
    // The back-end's fill sends the CPU bytes as they are, whatever its flag.
    std::memset(MaskState.Buffer, 255, static_cast<size_t>(MaskState.Pitch) * 240);
    ASSERT_EQ(Mask_Platform_Fill(0), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(100, 100, 300, 300, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadScreen(&width);
    EXPECT_EQ(pixels[200 * width + 200].R, 0);
    EXPECT_EQ(pixels[250 * width + 200].R, 255);
}

// A back-end update of a rectangle that reaches past the mask screen sends the
// part inside it, and one wholly outside sends nothing: a masked box then
// follows the buffer as it is inside the screen.
TEST_F(MaskDevice, UpdatesReachingPastTheScreenSendWhatLiesInside)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    const int w = MaskState.Width, h = MaskState.Height;
    const struct {
        const char* Name;
        RECT Update;
        bool Blocks;  // the buffer's 255 reaches the mask image
    } cases[] = {
        {"past every side", {-50, -50, w + 2000, h + 2000}, true},
        {"left and above the screen", {-400, -300, -10, -5}, false},
        {"right and below the screen", {w + 10, h + 10, w + 500, h + 500}, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ClearMaskScreen(0), 0);
        std::memset(MaskState.Buffer, 255, static_cast<size_t>(MaskState.Pitch) * h);
        RECT update = c.Update;
        ASSERT_EQ(Mask_Platform_UpdateRect(&update), 0) << c.Name;
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(100, 100, 300, 300, MakeColorCode(255, 255, 255), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadScreen(&width);
        ASSERT_FALSE(pixels.empty());
        // The software mask reads the buffer itself: there nothing waits for an update.
        const bool blocked = c.Blocks || OnSoft();
        EXPECT_EQ(pixels[200 * width + 200].R, blocked ? 0 : 255) << c.Name;
    }
}

// A pending masked draw over the draw area is closed by the next clear.
TEST_F(MaskDevice, PendingDrawClosesAtTheNextClear)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    Mask_OpenPendingDraw();
    EXPECT_EQ(MaskState.PendingEnd, 1);
    EXPECT_EQ(MaskState.Nesting, 1);
    Mask_OpenPendingDraw();
    EXPECT_EQ(MaskState.Nesting, 1);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(MaskState.PendingEnd, 0);
    EXPECT_EQ(MaskState.Nesting, 0);
}

TEST_F(MaskDevice, EnlargingKeepsContentsAndRebindsTheSlot)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    std::vector<uint8_t> block(100, 77);
    ASSERT_EQ(RenderMaskData(630, 470, 10, 10, block.data(), 2), 0);
    // Opening again keeps what is there.
    ASSERT_EQ(OpenMaskScreen(), 0);
    EXPECT_EQ(MaskState.Buffer[475 * 640 + 635], 77);
    const void* old = MaskScreenObject();
    ASSERT_EQ(Mask_SetupScreen(1, 800, 600), 0);
    EXPECT_EQ(MaskState.Width, 800);
    EXPECT_EQ(MaskState.Pitch, 800);
    EXPECT_EQ(MaskState.Buffer[475 * 800 + 635], 77);
    EXPECT_EQ(MaskState.Buffer[475 * 800 + 645], 0);
    EXPECT_NE(MaskScreenObject(), old);
    EXPECT_TRUE(DrawsIntoMaskScreen());
    EXPECT_EQ(MaskScreenTextureWidth(), OnD3D9() ? 1024u : 800u);
    ASSERT_EQ(Mask_SetupScreen(1, 320, 240), 0);
    EXPECT_EQ(MaskState.Width, 800);
    EXPECT_EQ(MaskState.Height, 600);
    // The carried-over mask image still protects its corner.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(620, 460, 640, 480, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadScreen(&width);
    EXPECT_EQ(pixels[465 * width + 625].R, 255);
    EXPECT_EQ(pixels[475 * width + 635].R, 0);
}

// A move of the main window re-applies the mask on the front screen and keeps it in use.
TEST_F(MaskDevice, WindowMoveKeepsTheMaskInUse)
{
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_FRONT), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(Window_OnMove(MAKELPARAM(20, 30)), 0);
    EXPECT_EQ(QueryMaskScreenEnabled(), 1);
    EXPECT_EQ(MaskState.Active, 1);
    EXPECT_TRUE(DrawsIntoMaskScreen());
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
}

TEST_F(MaskDevice, ReleaseAndRestoreGiveAZeroMaskInUseAgain)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(ClearMaskScreen(1), 0);
    ASSERT_EQ(Mask_ReleaseScreen(), 0);
    EXPECT_EQ(MaskState.Buffer, nullptr);
    EXPECT_TRUE(MaskObjectsGone());
    ASSERT_EQ(Mask_RestoreScreen(), 0);
    ASSERT_NE(MaskState.Buffer, nullptr);
    EXPECT_EQ(MaskState.Buffer[0], 0);
    EXPECT_EQ(MaskState.Active, 1);
    EXPECT_TRUE(DrawsIntoMaskScreen());
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(0, 0, 8, 8, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    EXPECT_EQ(ReadScreen(&width)[4 * width + 4].R, 255);
}

TEST_F(MaskDevice, MaskGraphMustBeAValidRenderTarget)
{
    ASSERT_EQ(AssignMaskGraph(-1), 0);
    EXPECT_EQ(MaskState.MaskGraph, 0);
    EXPECT_EQ(AssignMaskGraph(12345), -1);
    EXPECT_EQ(AssignMaskGraph(HANDLE_TYPE_GRAPH << HANDLE_TYPE_SHIFT), -1);
    EXPECT_EQ(MaskState.MaskGraph, 0);
}

namespace {

// A 32-bit render-target graph, so that its channels keep 8-bit values and read back 4 bytes a texel.
int MakeRenderTarget(int width, int height, int samples = 0)
{
    return HarvoTest::MakeRenderTarget(width, height, samples, 32);
}

// A render-target graph's pixels (its resolved texture when it is multisampled).
std::vector<PIXEL> ReadGraph(int graph, int* width)
{
    if (OnSoft()) {
        const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        return record != nullptr ? HarvoTest::ReadSoftDrawTarget(width, &record->SoftwareImage) : std::vector<PIXEL>{};
    }
    if (OnD3D9()) return HarvoTest::ReadD3D9Graph(graph, width);
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || record->SharedImage->TileCount <= 0) return {};
    const GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0]);
    return t != nullptr ? ReadTexture(t->Texture, width) : std::vector<PIXEL>{};
}

} // namespace

// White over black through a mask graph filled with red 128, green 0, blue 255
// and alpha 255: the selected channel weighs the drawn pixel (inverted forms
// the other way).
TEST_F(MaskDevice, MaskGraphChannelWeighsTheDrawnPixel)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer masks through the mask screen only, "
                                                "not through a mask graph (README limits)");
    int graph = MakeRenderTarget(640, 480);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(FillGraph(graph, 128, 0, 255, 255), 0);

    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(AssignMaskGraph(graph), 0);
    EXPECT_EQ(MaskState.MaskGraph, graph);
    struct CASE {
        int Channel, Invert, Red;
    };
    const CASE cases[] = {{0, 0, 0}, {1, 0, 127}, {2, 0, 255}, {3, 0, 0}, {0, 1, 255}, {1, 1, 128}, {2, 1, 0}, {3, 1, 255}};
    for (const CASE& c : cases) {
        ASSERT_EQ(SelectMaskGraphChannel(c.Channel), 0);
        SetMaskInvert(c.Invert);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(10, 10, 50, 50, MakeColorCode(255, 255, 255), 1), 0);
        int width = 0;
        int red = ReadScreen(&width)[30 * width + 30].R;
        EXPECT_NEAR(red, c.Red, 1) << "channel " << c.Channel << " invert " << c.Invert;
    }
    // Once the graph is gone the mask image (all zero: everything passes) is used and the graph forgotten.
    SetMaskInvert(0);
    ASSERT_EQ(DisposeGraph(graph, 0), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(10, 10, 50, 50, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    EXPECT_EQ(ReadScreen(&width)[30 * width + 30].R, 255);
    EXPECT_EQ(MaskState.MaskGraph, 0);
}

// A draw-target graph larger than the screen enlarges the mask screen, which keeps its bytes.
// A draw-target graph larger than the screen enlarges the mask screen, which
// keeps its bytes; a multisampled graph is masked through its resolved pixels.
TEST_F(MaskDevice, LargerDrawTargetGrowsTheMaskAndIsMaskedToo)
{
    for (int samples : {0, 4}) {
        int graph = MakeRenderTarget(800, 600, samples);
        ASSERT_GT(graph, 0);
        ASSERT_EQ(FillGraph(graph, 0, 0, 0, 255), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        std::vector<uint8_t> block(100, 255);
        ASSERT_EQ(RenderMaskData(600, 400, 10, 10, block.data(), 2), 0);
        ASSERT_EQ(SetDrawTargetScreen(graph), 0);
        EXPECT_EQ(MaskState.Width, 800);
        // Opened while the larger graph is the target, the mask covers it at once.
        ASSERT_EQ(CloseMaskScreen(), 0);
        ASSERT_EQ(OpenMaskScreen(), 0);
        EXPECT_EQ(MaskState.Width, 800);
        EXPECT_EQ(MaskState.Height, 600);
        ASSERT_EQ(RenderMaskData(600, 400, 10, 10, block.data(), 2), 0);
        EXPECT_EQ(MaskState.Height, 600);
        EXPECT_EQ(MaskState.Buffer[405 * 800 + 605], 255);
        EXPECT_TRUE(DrawsIntoMaskScreen());
        std::vector<uint8_t> corner(100, 255);
        ASSERT_EQ(RenderMaskData(780, 580, 10, 10, corner.data(), 2), 0);
        ASSERT_EQ(RenderBox(590, 390, 800, 600, MakeColorCode(255, 255, 255), 1), 0);
        ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
        EXPECT_EQ(MaskState.Width, 800);
        int width = 0;
        std::vector<PIXEL> pixels = ReadGraph(graph, &width);
        ASSERT_EQ(width, 800);
        EXPECT_EQ(pixels[395 * width + 595].R, 255) << samples;
        EXPECT_EQ(pixels[405 * width + 605].R, 0) << samples;
        EXPECT_EQ(pixels[500 * width + 700].R, 255) << samples;
        EXPECT_EQ(pixels[585 * width + 785].R, 0) << samples;
        ASSERT_EQ(CloseMaskScreen(), 0);
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
}

// On a multisampled target each masked draw starts from what the draws before it left there: the green
// box drawn first shows round the white triangle, inside the triangle's bounding rectangle too.
TEST_F(MaskDevice, MaskedDrawsOnAMultisampledTargetBuildOnEachOther)
{
    const int w = 200, h = 200;
    int graph = MakeRenderTarget(w, h, 4);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(FillGraph(graph, 0, 0, 0, 255), 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(RenderBox(0, 0, w, h, MakeColorCode(0, 255, 0), 1), 0);
    ASSERT_EQ(RenderTriangle(0, 0, 100, 0, 0, 100, MakeColorCode(255, 255, 255), 1), 0);
    ASSERT_EQ(CloseMaskScreen(), 0);
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadGraph(graph, &width);
    ASSERT_EQ(width, w);
    int wrong = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The triangle's edge pixels are mixed by the samples; only those clearly on one side count.
            if (x + y >= 97 && x + y <= 102) continue;
            const bool inside = x + y < 97;
            const PIXEL& p = pixels[static_cast<size_t>(y) * width + x];
            const int white = inside ? 255 : 0;
            if (p.R != white || p.G != 255 || p.B != white) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(DisposeGraph(graph, 0), 0);
}

// Clearing the mask screen while a target larger than the screen is drawn into protects (or frees) the
// whole target: the masked box reaches no pixel of it, or every one.
TEST_F(MaskDevice, AClearedMaskCoversAWholeTargetLargerThanTheScreen)
{
    const int w = 800, h = 600;
    int graph = MakeRenderTarget(w, h, 0);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag ? "protected" : "free");
        ASSERT_EQ(FillGraph(graph, 0, 0, 0, 255), 0);
        ASSERT_EQ(ClearMaskScreen(flag), 0);
        ASSERT_EQ(RenderBox(0, 0, w, h, MakeColorCode(255, 255, 255), 1), 0);
        ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadGraph(graph, &width);
        ASSERT_EQ(width, w);
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i++) wrong += pixels[i].R != (flag ? 0 : 255);
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    }
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
    ASSERT_EQ(CloseMaskScreen(), 0);
    EXPECT_EQ(DisposeGraph(graph, 0), 0);
}

// A region drawn while the mask screen is in use puts the draw area back through the setter: the
// drawing that follows covers the whole area again, not only the region's box.
TEST_F(MaskDevice, RegionDrawLeavesTheDrawAreaWholeUnderTheMask)
{
    int graph = HarvoTest::MakeSolidGraph(32, 32, 0, 0, 255);
    ASSERT_GT(graph, 0);
    SetDrawClipRect(0, 0, 300, 200);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(RenderGraphRegion(50, 60, 8, 8, 16, 16, graph, 0, 0, 0), 0);
    ASSERT_EQ(RenderBox(100, 100, 400, 300, MakeColorCode(255, 255, 255), 1), 0);
    ASSERT_EQ(CloseMaskScreen(), 0);
    ResetDrawClipRect();
    int width = 0;
    std::vector<PIXEL> pixels = ReadScreen(&width);
    ASSERT_FALSE(pixels.empty());
    int wrong = 0;
    for (int y = 0; y < 320; y++) {
        for (int x = 0; x < 420; x++) {
            bool box = x >= 100 && x < 300 && y >= 100 && y < 200;
            bool region = x >= 50 && x < 66 && y >= 60 && y < 76;
            const PIXEL& p = pixels[static_cast<size_t>(y) * width + x];
            int r = box ? 255 : 0, b = box || region ? 255 : 0;
            if (p.R != r || p.G != r || p.B != b) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    DisposeGraph(graph);
}

// The Direct3D 9 full-screen copy of the sub back buffer into the scale
// rectangle: a quad over the sub back buffer's texture, sampled by the nearest
// texel or bilinearly as the screen-stretch filter says, after which the
// back-end draws into its own target again.
#include "HvD3D9TestSupport.h"

#include "HvGraphicsD3D9.h"

using namespace Harvo;
using HarvoTest::D3D9Device;
using HarvoTest::PIXEL;

namespace {

// Black and white columns over the top-left quarter shown in the whole back buffer, twice their size.
TEST_F(D3D9Device, TheFullScreenCopySamplesAsTheScreenStretchFilterSays)
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (b.SubBackBufferTexture == nullptr) GTEST_SKIP() << "the sub back buffer is a plain surface here";
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ASSERT_EQ(RenderBox(0, 0, 320, 240, MakeColorCode(0, 0, 0), 1), 0);
    for (int x = 1; x < 320; x += 2) ASSERT_EQ(RenderBox(x, 0, x + 1, 240, MakeColorCode(255, 255, 255), 1), 0);
    Graphics_Platform_FlushVertexBatch(0);
    // Mode 2 keeps the scale rectangle as given: the whole 640 x 480 back buffer.
    int savedMode = GraphicsState.FullScreenModeInEffect;
    RECT savedScale = GraphicsState.FullScreenScaleRect;
    GraphicsState.FullScreenModeInEffect = 2;
    GraphicsState.FullScreenScaleRect = RECT{0, 0, 640, 480};
    const RECT source = {0, 0, 320, 240};
    for (int filter : {0, 1}) {
        ASSERT_EQ(SetFullScreenFilter(filter, 0), 0);
        ASSERT_EQ(Direct3DDevice9_CopySubBackBuffer(&source), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Surface(b.BackBuffer, &width);
        ASSERT_EQ(width, 640);
        EXPECT_EQ(HarvoTest::CountStretchedColumnStrays(pixels, width, filter == 1), 0) << "filter " << filter;
    }
    GraphicsState.FullScreenModeInEffect = savedMode;
    GraphicsState.FullScreenScaleRect = savedScale;
    SetFullScreenFilter(0, 0);
    // The back-end draws into the sub back buffer again.
    EXPECT_EQ(D3D9State.Targets[0], b.SubBackBuffer);
    ASSERT_EQ(RenderBox(400, 300, 410, 310, MakeColorCode(0, 200, 0), 1), 0);
    int width = 0;
    std::vector<PIXEL> drawn = HarvoTest::ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[static_cast<size_t>(305) * width + 405].G, 200);
}

} // namespace

// The maximum-luminance volume texture: made with each device, and read back
// through a staging copy and compared, texel by texel at sample points, with
// the colour function it is built from.
#include "HvGraphTexels.h"

#include "HvGraphicsD3D11.h"
#include "HvGraphicsPlatform.h"

using namespace Harvo;

namespace HarvoTest {

namespace {

class VolumeTexture : public DrawDevice {};

int LiveVolumes()
{
    return D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_TEXTURE3D];
}

// The device set-up makes the texture; a new device makes its own, and the old one's is gone.
TEST_F(VolumeTexture, EachDeviceMakesItsOwnAtSetUp)
{
    EXPECT_NE(D3D11Backend.MaxLuminanceView, nullptr);
    EXPECT_EQ(LiveVolumes(), 1);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    EXPECT_NE(D3D11Backend.MaxLuminanceView, nullptr);
    EXPECT_EQ(LiveVolumes(), 1);
    Graphics_D3D11_MaxLuminanceTexture_Release();
    EXPECT_EQ(LiveVolumes(), 0);
    EXPECT_EQ(Graphics_D3D11_MaxLuminanceTexture_Setup(), 0);
    EXPECT_EQ(LiveVolumes(), 1);
}

TEST_F(VolumeTexture, TexelsHoldTheColourAtFullBrightness)
{
    ASSERT_NE(D3D11Backend.MaxLuminanceView, nullptr);
    ID3D11Texture3D* volume = D3D11Backend.MaxLuminanceTexture;
    ASSERT_NE(volume, nullptr);
    D3D11_TEXTURE3D_DESC desc = {};
    volume->GetDesc(&desc);
    ASSERT_EQ(desc.Width, 128u);
    ASSERT_EQ(desc.Depth, 128u);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture3D* staging = nullptr;
    ASSERT_GE(D3D11Device_CreateTexture3D(&desc, nullptr, &staging), 0);
    D3D11DeviceContext_CopyResource(staging, volume);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    ASSERT_GE(D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped), 0);
    const int points[][3] = {{0, 0, 0}, {7, 7, 7}, {64, 0, 0}, {8, 0, 0}, {10, 50, 120}, {127, 127, 127},
                             {100, 20, 20}, {3, 90, 40}, {127, 0, 127}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1] << ", " << p[2]);
        const uint8_t* texel = static_cast<const uint8_t*>(mapped.pData) + p[2] * mapped.DepthPitch +
                               p[1] * mapped.RowPitch + p[0] * 4;
        uint8_t r = 255, g = 255, b = 255;
        // Colours too dark for a hue are white.
        if (p[0] >= 8 || p[1] >= 8 || p[2] >= 8) Graphics_MaxLuminanceColor(2 * p[0], 2 * p[1], 2 * p[2], &r, &g, &b);
        EXPECT_EQ(texel[0], b);
        EXPECT_EQ(texel[1], g);
        EXPECT_EQ(texel[2], r);
        EXPECT_EQ(texel[3], 255);
    }
    // Pure red at half brightness becomes pure red at full brightness.
    const uint8_t* red = static_cast<const uint8_t*>(mapped.pData) + 64 * 4;
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[0], 0);
    D3D11DeviceContext_Unmap(staging, 0);
    D3D11Texture3D_Release(staging);
}

} // namespace

} // namespace HarvoTest

// Colour-format descriptions of the Direct3D 11 texture formats.
#include <gtest/gtest.h>

#include "HvBaseImage.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11Texture.h"

using namespace Harvo;

TEST(DxgiColorFormats, MaskFormatsFollowTheirMasks)
{
    const COLOR_FORMAT_DESC* rgba = Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->RedShift, 0) << "red is the lowest byte";
    EXPECT_EQ(rgba->RedWidth, 8);
    EXPECT_EQ(rgba->AlphaShift, 24);
    EXPECT_EQ(rgba->PixelByte, 4);
    // Compares addresses: the default must be the very description the lookup returns, not an
    // equal copy.
    EXPECT_EQ(Graphics_D3D11_GetDefaultColorFormat(), rgba) << "the default graph format";
    const COLOR_FORMAT_DESC* bgrx = Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_B8G8R8X8_UNORM);
    ASSERT_NE(bgrx, nullptr);
    EXPECT_EQ(bgrx->AlphaWidth, 0);
    // The three colours fill bits 0 to 23. The unused top byte is reported as None bits at 24, not
    // as alpha.
    EXPECT_EQ(bgrx->NoneMask, 0xFF000000u);
    EXPECT_EQ(bgrx->NoneLoc, 24);
    EXPECT_EQ(bgrx->NoneWidth, 8);
    const COLOR_FORMAT_DESC* r5g6b5 = Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_B5G6R5_UNORM);
    ASSERT_NE(r5g6b5, nullptr);
    // Blue takes bits 0 to 4, green 5 to 10 and red 11 to 15. That uses all 16 bits, so no None
    // bits remain.
    EXPECT_EQ(r5g6b5->GreenShift, 5);
    EXPECT_EQ(r5g6b5->GreenWidth, 6);
    EXPECT_EQ(r5g6b5->NoneMask, 0u);
    EXPECT_EQ(r5g6b5->PixelByte, 2);
}

TEST(DxgiColorFormats, ChannelFormatsCarryChannelsAndOthersAreNull)
{
    const COLOR_FORMAT_DESC* half = Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R16G16B16A16_FLOAT);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->ChannelNum, 4);
    EXPECT_EQ(half->ChannelBitDepth, 16);
    EXPECT_EQ(half->FloatTypeFlag, 1);
    // Four channels of 16 bits make 64 bits, or 8 bytes. ColorBitDepth stays 0 for such a format,
    // so its size has to be read from here.
    EXPECT_EQ(half->PixelByte, 8);
    EXPECT_EQ(half->ColorBitDepth, 0);
    EXPECT_EQ(Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R8_UNORM)->PixelByte, 1);
    // Depth and block-compressed formats have no description, so a caller that may pass one has to
    // check for null.
    EXPECT_EQ(Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_D24_UNORM_S8_UINT), nullptr);
    EXPECT_EQ(Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_BC1_UNORM), nullptr);
}

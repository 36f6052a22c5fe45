// Direct3D 11 colour formats: the colour-format description of each texture
// format the back-end moves pixels of, for the conversion engine.
// Calls: ../HvBaseImage.
#include "../HvBaseImage.h"
#include "HvGraphicsD3D11.h"

#include <d3d11.h>

namespace Harvo {

namespace {

// Turns a DXGI texture format into the COLOR_FORMAT_DESC that the pixel conversion code takes. A
// constant table describes the formats, and the lookup expands all of its rows into a static array
// on the first call, then only searches. Row i of the table and description i belong together, so
// one index serves both.
struct DXGI_FORMAT_ROW {
    DXGI_FORMAT Format;
    int Bits;
    uint32_t Red, Green, Blue, Alpha;
    int Channels, ChannelBits, Float;
};

// A row takes one of two forms. Packed formats give Bits and the masks and leave the channel
// fields zero; the others leave Bits and masks zero and give channel count, channel width and a
// float flag. B5G6R5 has red in the top five of its 16 bits, 0xF800.
const DXGI_FORMAT_ROW DxgiFormatRows[] = {
    {DXGI_FORMAT_B5G6R5_UNORM, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0},
    {DXGI_FORMAT_B5G5R5A1_UNORM, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, 0, 0},
    {DXGI_FORMAT_B4G4R4A4_UNORM, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, 0, 0},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, 0, 0},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0, 0},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0, 0, 0},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 0, 0, 0, 0, 0, 4, 16, 0},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 0, 0, 0, 0, 4, 16, 1},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, 0, 0, 0, 4, 32, 1},
    {DXGI_FORMAT_R8_UNORM, 0, 0, 0, 0, 0, 1, 8, 0},
    {DXGI_FORMAT_R16_UNORM, 0, 0, 0, 0, 0, 1, 16, 0},
    {DXGI_FORMAT_R16_FLOAT, 0, 0, 0, 0, 0, 1, 16, 1},
    {DXGI_FORMAT_R32_FLOAT, 0, 0, 0, 0, 0, 1, 32, 1},
    {DXGI_FORMAT_R8G8_UNORM, 0, 0, 0, 0, 0, 2, 8, 0},
    {DXGI_FORMAT_R16G16_UNORM, 0, 0, 0, 0, 0, 2, 16, 0},
    {DXGI_FORMAT_R16G16_FLOAT, 0, 0, 0, 0, 0, 2, 16, 1},
    {DXGI_FORMAT_R32G32_FLOAT, 0, 0, 0, 0, 0, 2, 32, 1},
};

constexpr int DXGI_FORMAT_ROW_COUNT = sizeof(DxgiFormatRows) / sizeof(DxgiFormatRows[0]);

struct DXGI_FORMAT_TABLE {
    int Filled;
    COLOR_FORMAT_DESC Descriptions[DXGI_FORMAT_ROW_COUNT];
};

DXGI_FORMAT_TABLE DxgiFormats;

} // namespace

// Filled on the first call, on the main thread, before any loader thread asks.
const COLOR_FORMAT_DESC* Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT format)
{
    if (!DxgiFormats.Filled) {
        for (int i = 0; i < DXGI_FORMAT_ROW_COUNT; i++) {
            const DXGI_FORMAT_ROW& row = DxgiFormatRows[i];
            BaseImage_DescribeFromMasks(&DxgiFormats.Descriptions[i], row.Bits, row.Red, row.Green, row.Blue, row.Alpha,
                                        row.Channels, row.ChannelBits, row.Float);
        }
        DxgiFormats.Filled = 1;
    }
    for (int i = 0; i < DXGI_FORMAT_ROW_COUNT; i++) {
        if (DxgiFormatRows[i].Format == format) return &DxgiFormats.Descriptions[i];
    }
    // A format without a row gives null, not a nearest match, so a new upload format needs its own
    // row first.
    return nullptr;
}

} // namespace Harvo

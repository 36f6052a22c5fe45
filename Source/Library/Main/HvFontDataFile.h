// Font data file images ("FNTF"), internal header: the file's layout, its
// glyph entries, and the reader that checks an image and points a font
// handle record's FontData* fields into a copy of it. Portable; the loaders
// and the writer (HvFontData.cpp) build on it.
#pragma once

#include "HvFont.h"

#include <cstdint>

namespace Harvo {

// The 24-byte head (mark, version, image offset, work size, glyph count,
// extra count) is followed by the LZ-packed header part; offsets below count
// from the start of the unpacked header.
constexpr uint32_t FONT_DATA_HEAD_SIZE = 24;
constexpr uint32_t FONT_DATA_NAME_OFFSET = 24;
constexpr uint32_t FONT_DATA_SETTINGS_OFFSET = 280;
constexpr uint32_t FONT_DATA_KERNING_COUNT_OFFSET = 300;
constexpr uint32_t FONT_DATA_IMAGE_KIND_OFFSET = 344;
constexpr uint32_t FONT_DATA_GLYPHS_OFFSET = 412;
constexpr uint32_t FONT_DATA_GLYPH_ENTRY_SIZE = 32;
// The kerning pairs follow the glyph entries: first, second, amount, 4 reserved bytes.
constexpr uint32_t FONT_DATA_KERNING_ENTRY_SIZE = 16;

// The fields of one glyph entry.
struct FONT_DATA_GLYPH {
    uint32_t Code;
    int Packed;
    int OffsetX, OffsetY, Advance;
    int Width, Height;
    uint32_t ImageOffset;
    uint32_t Pitch;
};

uint32_t FontData_ReadU32(const uint8_t* p);
FONT_DATA_GLYPH FontData_ReadGlyph(const uint8_t* entry);
// Bytes of one image line of a glyph of the image type (0: 1 bit, 4: 4 bits, 8: 8 bits a pixel).
uint32_t FontData_BytesPerLine(int imageType, int width);
// Checks the file image and reads it into the record (a block the record
// owns in FontDataBlock, set even on failure); 0, or -1 for a damaged or
// refused image.
int FontData_ReadImage(FONT_HANDLE_RECORD* font, const uint8_t* file, uint32_t size, int edgeSize);
// The image of a glyph that is not empty, unpacked into the work area when
// packed; null when its packed data is damaged.
const uint8_t* FontData_GlyphImage(FONT_HANDLE_RECORD* font, const FONT_DATA_GLYPH& glyph);

} // namespace Harvo

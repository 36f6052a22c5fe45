// The built-in fallback font data (HvFontFallback.cpp, written by its generator).
#pragma once

#include <cstdint>

namespace Harvo {

constexpr int FALLBACK_FONT_DATA_SIZE = 84;
// Bytes of the packed bitmap image that the base64 text decodes to.
constexpr uint32_t FALLBACK_GLYPH_PACKED_MAX = 605;

extern const uint8_t FALLBACK_FONT_DATA[FALLBACK_FONT_DATA_SIZE];
extern const char FALLBACK_GLYPH_TEXT[];

} // namespace Harvo

// The built-in fallback font, written by Source/Tools/HvFontFallback/HvFontFallbackGen.py
// from glyphs.txt: a glyph-less font data image and the 8 x 16 bitmap
// characters of the codes 0 to 127 (a packed 1-bit image file in base64 text).
// Calls: no other module.
#include "HvFontFallback.h"

namespace Harvo {

const uint8_t FALLBACK_FONT_DATA[FALLBACK_FONT_DATA_SIZE] = {
    0x46, 0x4E, 0x54, 0x46, 0x01, 0x00, 0x00, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x84, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0xFE, 0x48,
    0x00, 0x61, 0x00, 0x72, 0x00, 0x76, 0x00, 0x6F, 0x00, 0x20, 0x00, 0x46, 0x00, 0x61, 0x00, 0x6C, 0x00,
    0x6C, 0x00, 0x62, 0x00, 0x61, 0x00, 0x63, 0x00, 0x6B, 0x00, 0xFE, 0x04, 0x07, 0x00, 0x06, 0x00, 0x10,
    0x00, 0x10, 0xFE, 0x08, 0xE9, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0E, 0xFE, 0x7C, 0x03, 0xF5,
};

const char FALLBACK_GLYPH_TEXT[] =
    "XQIAAAPggAAF0CAAD+Qk0+CAD+CAA+AAAAKAAAAID+GAMBAAH+EBgIAAATC/4QAwIA/hAD//4AAf///hA4/pAFCBAg/ngPBAAAGP"
    "4QbhAQEP6IDwQk/gCHOCD+kA88ADggABAAEAQQIBAICP5wDzQAOCA0KCgoPAgQEP4AgP5gDwAAAP4Ylv4Qf/6wD/4ov/5gD/4MAQ"
    "U4/ggC/nAPPP4YgRAwAP4Ifv6QDzgAEAj+kA8EADg8OCAE/hgfOP5gDwg4ADg0OCA8ADAY/ogP/hFyAST+CIX+AX4B/mAP/hGiAR"
    "gA/gB/MP54D/5NAQEB/kkAAf4wD/4pdgH+GXcC/qAPBP6QDwT+CbYBECAg/gH+Af6gDygQ/gEfAv54DzT+AQMBEAAQEAggIAgo/n"
    "APOAA8EDgoKCgoBDj+CS0B/mAP/j0B/wH+yA8Q/llNAf5oD/4ZlAP+WA/+KVMC/pgPNP7YDwT+EZYCPP4YXzj+YA84/hG1ATgAOB"
    "z+iA/+PAH3IP4JaQP+YA/+EXMDIAAAMP4B4QL+AYoB/lgPIDgI/gGiAzAwMBD+AXgE/mgPEP4BFgL+CTsCIP4BCgL+aA8ICCg4OB"
    "A4BDAwIAAICP5gDzgwBBAYBCAIODz+AF8QBP5oDxA4CAgEGAQ4OP4B9gQg/gBJ/kgP/ukBBP4ZUwQI/gj9MP5wD/4h/gEQ/gF/A/"
    "54DxAAKP4JhwMI/gkhAv4B6gT+aA8UDP4AH/4JPQX+AcoC/lgPKCg4IDQgIAj+CeoDCP6ADzwQ/gFbBf4ZfQX+eA8QCDAQ/gC//h"
    "GlBf5YD/5cEAY";

} // namespace Harvo

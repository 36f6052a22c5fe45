// The conversion engine: the general path against a per-pixel reference on a
// table of format pairs, the special destinations, same-layout copies, the
// fast paths' plain shifts, the options and the channel formats.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Zero-fills the descriptor, hands it to the given describe function and returns it by value. The
// function's int result is dropped, so a describe call that failed would only show later, as wrong
// pixels or a failed conversion.
COLOR_FORMAT_DESC Described(int (*describe)(COLOR_FORMAT_DESC*))
{
    COLOR_FORMAT_DESC f = {};
    describe(&f);
    return f;
}

// Builds a per-channel format rather than a packed one: bit count and masks are all 0, and the
// channel count, bits per channel and float flag carry the layout. Channels(4, 32, 1) gives four
// 32-bit floats per pixel.
COLOR_FORMAT_DESC Channels(int count, int bits, int isFloat)
{
    COLOR_FORMAT_DESC f;
    BaseImage_DescribeFromMasks(&f, 0, 0, 0, 0, 0, count, bits, isFloat);
    return f;
}

// Builds the value byte by byte, lowest first, so it works at odd addresses and for 3-byte pixels:
// bytes 34 12 read as 0x1234. bytes must be 0 to 4, because a fifth would shift a 32-bit value by
// 32.
uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Inverse of ReadLE. Bits above the given byte count are dropped, so a 24-bit pixel passed with a
// top byte loses it here.
void WriteLE(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The general rule: widen a w-bit value by v x (2^dw - 1) / (2^sw - 1), narrow by dropping low bits.
uint32_t Rescale(uint32_t v, int from, int to)
{
    // A channel of width 0 was masked to 0 by the caller; returning early also keeps the widening
    // below from dividing by (1 << 0) - 1, which is 0.
    if (from == to || from == 0) return v;
    // The division truncates: 5-bit 16 widened to 8 bits is 16 * 255 / 31 = 131, while the maximum
    // 31 gives exactly 255. The product is taken in 64 bits so that wide fields can't overflow it.
    if (to > from) return static_cast<uint32_t>(uint64_t(v) * ((1u << to) - 1) / ((1u << from) - 1));
    // Narrowing truncates too, without rounding: 0x7F from 8 to 4 bits gives 7. A target width of
    // 0 shifts every bit out and gives 0.
    return v >> (from - to);
}

// Works out the expected destination pixel one channel at a time from masks, shifts and widths
// alone, so it shares no conversion code with the engine. It covers packed and palette formats;
// per-channel formats have no place in it.
uint32_t Reference(const COLOR_FORMAT_DESC& s, const COLOR_FORMAT_DESC& d, const uint8_t* pixel)
{
    // An 8-bit source is an index, so its colour is fetched from the palette first. The source
    // masks are then applied to that 32-bit entry and not to the index.
    uint32_t v = s.ColorBitDepth == 8 ? s.Palette[pixel[0]] : ReadLE(pixel, s.PixelByte);
    const uint32_t sm[4] = {s.RedMask, s.GreenMask, s.BlueMask, s.AlphaMask};
    const int ss[4] = {s.RedShift, s.GreenShift, s.BlueShift, s.AlphaShift};
    const int sw[4] = {s.RedWidth, s.GreenWidth, s.BlueWidth, s.AlphaWidth};
    const int ds[4] = {d.RedShift, d.GreenShift, d.BlueShift, d.AlphaShift};
    const int dw[4] = {d.RedWidth, d.GreenWidth, d.BlueWidth, d.AlphaWidth};
    uint32_t out = 0;
    for (int c = 0; c < 4; c++) {
        uint32_t value;
        // The destination alpha width is tested before the source's, since a destination without
        // alpha must get nothing ORed in, even when the source has alpha.
        if (c == 3 && dw[3] == 0) {
            value = 0;
        } else if (c == 3 && sw[3] == 0) {
            // A source without alpha counts as opaque: the field gets its maximum, for example 15
            // for a 4-bit alpha.
            value = (1u << dw[3]) - 1;
        } else {
            value = Rescale((v & sm[c]) >> ss[c], sw[c], dw[c]);
        }
        out |= value << ds[c];
    }
    // Bits that belong to no channel are expected to be set in 16- and 32-bit destinations. A
    // 24-bit pixel gets no such bits added.
    return d.ColorBitDepth == 24 ? out : out | d.NoneMask;
}

// Holds both descriptors by value, so the table can be filled straight from the temporaries that
// Described returns.
struct PAIR {
    const char* Name;
    COLOR_FORMAT_DESC Source, Dest;
};

TEST(ConvertGeneralPath, MatchesThePerPixelReferenceOnFormatPairs)
{
    COLOR_FORMAT_DESC palette = {};
    BaseImage_DescribePal8(&palette, 0);
    COLOR_FORMAT_DESC paletteAlpha = {};
    BaseImage_DescribePal8(&paletteAlpha, 1);
    // Replaces the top byte of entry i with i and keeps its colour, so random indices bring in the
    // whole range of top bytes instead of one constant.
    for (int i = 0; i < 256; i++) paletteAlpha.Palette[i] = (paletteAlpha.Palette[i] & 0xFFFFFF) | (i * 0x01000000u);
    const PAIR pairs[] = {
        {"R5G6B5 to A8R8G8B8", Described(BaseImage_DescribeR5G6B5), Described(BaseImage_DescribeARGB8)},
        {"A8R8G8B8 to A4R4G4B4", Described(BaseImage_DescribeARGB8), Described(BaseImage_DescribeA4R4G4B4)},
        {"A4R4G4B4 to A8R8G8B8", Described(BaseImage_DescribeA4R4G4B4), Described(BaseImage_DescribeARGB8)},
        {"A1R5G5B5 to A8R8G8B8", Described(BaseImage_DescribeA1R5G5B5), Described(BaseImage_DescribeARGB8)},
        {"R8G8B8 to A4R4G4B4", Described(BaseImage_DescribeRGB8), Described(BaseImage_DescribeA4R4G4B4)},
        {"X8R8G8B8 to R8G8B8", Described(BaseImage_DescribeXRGB8), Described(BaseImage_DescribeRGB8)},
        {"A8R8G8B8 to R5G6B5", Described(BaseImage_DescribeARGB8), Described(BaseImage_DescribeR5G6B5)},
        {"B8G8R8A8 to A8R8G8B8", Described(BaseImage_DescribeBGRA8), Described(BaseImage_DescribeARGB8)},
        {"R5G5B5A1 to A8R8G8B8", Described(BaseImage_DescribeR5G5B5A1), Described(BaseImage_DescribeARGB8)},
        {"A8R8G8B8 to R5G5B5A1", Described(BaseImage_DescribeARGB8), Described(BaseImage_DescribeR5G5B5A1)},
        {"palette to A4R4G4B4", palette, Described(BaseImage_DescribeA4R4G4B4)},
        {"palette alpha to A1R5G5B5", paletteAlpha, Described(BaseImage_DescribeA1R5G5B5)},
        {"X1R5G5B5 to R8G8B8", Described(BaseImage_DescribeX1R5G5B5), Described(BaseImage_DescribeRGB8)},
    };
    // Source and destination offsets differ from each other and between x and y, so swapping an
    // axis or using one image's offset for the other moves the result and fails the comparison.
    const int width = 7, height = 3, left = 2, top = 1, destX = 3, destY = 2;
    for (const PAIR& pair : pairs) {
        SCOPED_TRACE(pair.Name);
        int sBytes = pair.Source.PixelByte, dBytes = pair.Dest.PixelByte;
        // The extra 3 and 1 bytes make most pitches something other than a whole number of pixels.
        // A 4-byte destination has a pitch of (3 + 7 + 2) * 4 + 1 = 49, so its rows also start at
        // unaligned addresses.
        int sPitch = (left + width + 1) * sBytes + 3, dPitch = (destX + width + 2) * dBytes + 1;
        // The source ends with the rectangle's last row, while the destination has one spare row
        // below it, where a write past the bottom can be seen.
        Bytes source(static_cast<size_t>(sPitch) * (top + height)), dest(static_cast<size_t>(dPitch) * (destY + height + 1));
        // Seeding inside the loop gives each pair the same byte stream, so a failure doesn't
        // depend on which pairs ran before it.
        uint32_t seed = 99;
        for (uint8_t& b : source) b = static_cast<uint8_t>(NextRandom(&seed) >> 24);
        // Multiplying by 7 makes neighbouring bytes differ and repeats only after 256 of them. The
        // copy taken next is what untouched bytes are compared with.
        for (size_t i = 0; i < dest.size(); i++) dest[i] = static_cast<uint8_t>(i * 7);
        Bytes before = dest;
        RECT rect = {left, top, left + width, top + height};
        POINT point = {destX, destY};
        // No alpha image, no key and all options off, so only the formats, pitches and offsets
        // shape the output.
        ASSERT_EQ(BaseImage_ConvertBlt(dest.data(), dPitch, &pair.Dest, source.data(), sPitch, &pair.Source, nullptr, 0,
                                       nullptr, point, &rect, 0, 0, 0, 0, 0, 0, 0, 0),
                  0);
        for (int y = 0; y < destY + height + 1; y++) {
            // The limit is in bytes, so the scan also reaches the odd byte left at the end of each
            // row, where no whole pixel fits.
            for (int x = 0; x * dBytes < dPitch; x++) {
                const uint8_t* d = dest.data() + y * dPitch + x * dBytes;
                bool inside = x >= destX && x < destX + width && y >= destY && y < destY + height;
                if (!inside) {
                    // The second condition stops inside the row when the last step covers only
                    // part of a pixel.
                    for (int i = 0; i < dBytes && x * dBytes + i < dPitch; i++) {
                        ASSERT_EQ(d[i], before[y * dPitch + x * dBytes + i]) << "written outside at " << x << "," << y;
                    }
                    continue;
                }
                // Maps the destination position back to its source pixel: destination (3, 2) comes
                // from source (2, 1).
                const uint8_t* s = source.data() + (y - destY + top) * sPitch + (x - destX + left) * sBytes;
                // The reference is cut to the bytes the destination stores. Four bytes need their
                // own case because 1u << 32 is undefined.
                ASSERT_EQ(ReadLE(d, dBytes), Reference(pair.Source, pair.Dest, s) & (dBytes == 4 ? 0xFFFFFFFFu : (1u << (dBytes * 8)) - 1))
                    << std::hex << "source " << ReadLE(s, sBytes) << " at " << std::dec << x << "," << y;
            }
        }
    }
}

// Converts one source pixel into one destination pixel (destination prefilled) with options.
uint32_t ConvertOne(const COLOR_FORMAT_DESC& dest, const COLOR_FORMAT_DESC& source, uint32_t pixel, uint32_t prefill = 0,
                    int keyToAlpha = 0, uint32_t key = 0, int dither = 0, int clearRGB = 0, int redToAlpha = 0,
                    int skip = 0, int* result = nullptr)
{
    // Sixteen bytes fit the widest pixel used in these tests, four 32-bit floats, and serve as the
    // pitch for the single row.
    uint8_t s[16] = {}, d[16] = {};
    // pixel is a raw value in the source's own layout, or the index for a palette source. At most
    // 4 bytes are written because that is all a uint32_t holds.
    WriteLE(s, source.PixelByte < 4 ? source.PixelByte : 4, pixel);
    WriteLE(d, dest.PixelByte < 4 ? dest.PixelByte : 4, prefill);
    RECT rect = {0, 0, 1, 1};
    POINT point = {0, 0};
    // After the rectangle come, in this order, mirror x, key to alpha, the key, dither mode, clear
    // RGB, red to alpha, skip key pixels and the request for the largest index. All but the key
    // are ints, so swapped arguments would compile without complaint.
    int r = BaseImage_ConvertBlt(d, 16, &dest, s, 16, &source, nullptr, 0, nullptr, point, &rect, 0, keyToAlpha, key,
                                 dither, clearRGB, redToAlpha, skip, 0);
    // The return code is handed out only on request. Other callers notice a failed conversion
    // because the returned pixel is then not the expected one.
    if (result != nullptr) *result = r;
    return ReadLE(d, dest.PixelByte < 4 ? dest.PixelByte : 4);
}

// The same source pixel can give different colours depending on the destination: white in R5G6B5
// becomes F8 FC F8 by plain shifts in X8R8G8B8, but FF FF FF by scaling in A8R8G8B8. These
// expectations pin which rule each pair follows.
TEST(ConvertPaths, FastPathsShiftWhileTheGeneralPathSpreads)
{
    COLOR_FORMAT_DESC r565 = Described(BaseImage_DescribeR5G6B5), x1 = Described(BaseImage_DescribeX1R5G5B5);
    COLOR_FORMAT_DESC a1 = Described(BaseImage_DescribeA1R5G5B5), a4 = Described(BaseImage_DescribeA4R4G4B4);
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), xrgb = Described(BaseImage_DescribeXRGB8);
    COLOR_FORMAT_DESC abgr = Described(BaseImage_DescribeABGR8), rgb = Described(BaseImage_DescribeRGB8);
    COLOR_FORMAT_DESC bgr = Described(BaseImage_DescribeBGR8);
    const struct {
        const char* Name;
        const COLOR_FORMAT_DESC *Dest, *Source;
        // Values are in each format's own layout. X1 green 1 (0x0020) becomes 0x0060 in R5G6B5,
        // because the lowest green bit is copied into the added sixth bit as well as shifted up.
        uint32_t Pixel, Expected;
    } cases[] = {
        {"565 to X8R8G8B8 shifts", &xrgb, &r565, 0xFFFF, 0x00F8FCF8},
        {"565 to A8R8G8B8 spreads", &argb, &r565, 0xFFFF, 0xFFFFFFFF},
        {"565 red 16 spreads to 131", &argb, &r565, 16u << 11, 0xFF830000},
        {"X1 to 565", &r565, &x1, 0x7FFF, 0xFFFF},
        {"X1 low green to 565", &r565, &x1, 0x0020, 0x0060},
        {"X1 to A4", &a4, &x1, 0x7FFF, 0xFFFF},
        {"X1 blue to A4", &a4, &x1, 0x001F, 0xF00F},
        {"565 to A1 sets alpha", &a1, &r565, 0x0000, 0x8000},
        {"A8R8G8B8 to A4 narrows", &a4, &argb, 0x80FF7F01, 0x8F70},
        {"A8R8G8B8 to X8 keeps the top byte", &xrgb, &argb, 0x12345678, 0x12345678},
        {"A8R8G8B8 to A8B8G8R8", &abgr, &argb, 0x80112233, 0x80332211},
        {"R8G8B8 to A8B8G8R8", &abgr, &rgb, 0x112233, 0xFF332211},
        {"B8G8R8 to 565", &r565, &bgr, 0xF800FF, 0xF81F},
        {"X8R8G8B8 to X1", &x1, &xrgb, 0xFFF80808, 0x7C21},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertOne(*c.Dest, *c.Source, c.Pixel), c.Expected) << c.Name;
}

// One pixel through each row of the fast-path table, keyed and not: plain shifts, the bytes moved, alpha set or
// left clear by the key as each row compares it (the palette entry with its alpha, the whole 32-bit key of
// 24-bit sources, the key cut to 5-bit fields for 16-bit sources).
TEST(ConvertPaths, EveryFastPathRowWritesItsPixel)
{
    // Describes packed formats directly from their masks, so each layout in the table can be read
    // off here without relying on the named describe functions.
    auto masks = [](int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        COLOR_FORMAT_DESC f = {};
        BaseImage_DescribeFromMasks(&f, bits, r, g, b, a, 0, 0, 0);
        return f;
    };
    COLOR_FORMAT_DESC argb = masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    COLOR_FORMAT_DESC xrgb = masks(32, 0xFF0000, 0xFF00, 0xFF, 0);
    COLOR_FORMAT_DESC abgr = masks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    COLOR_FORMAT_DESC xbgr = masks(32, 0xFF, 0xFF00, 0xFF0000, 0);
    COLOR_FORMAT_DESC rgb = masks(24, 0xFF0000, 0xFF00, 0xFF, 0), bgr = masks(24, 0xFF, 0xFF00, 0xFF0000, 0);
    COLOR_FORMAT_DESC r565 = masks(16, 0xF800, 0x7E0, 0x1F, 0), x1 = masks(16, 0x7C00, 0x3E0, 0x1F, 0);
    COLOR_FORMAT_DESC a1 = masks(16, 0x7C00, 0x3E0, 0x1F, 0x8000), a4 = masks(16, 0xF00, 0xF0, 0xF, 0xF000);
    // These two hold the same 5-bit fields as X1 and A1 but one bit higher, leaving bit 0 unused
    // or as alpha.
    COLOR_FORMAT_DESC r5x1 = masks(16, 0xF800, 0x7C0, 0x3E, 0), r5a1 = masks(16, 0xF800, 0x7C0, 0x3E, 0x1);
    COLOR_FORMAT_DESC pal = {};
    BaseImage_DescribePal8(&pal, 0);
    // Entry 5 gets an alpha of 0x80, neither 0 nor 255, so the table can show that unkeyed rows
    // write 255 instead of it, and that the palette key comparison includes it.
    pal.Palette[5] = 0x80C06030;
    const struct {
        const char* Name;
        const COLOR_FORMAT_DESC *Dest, *Source;
        uint32_t Pixel;
        int KeyToAlpha;
        // The key is A8R8G8B8 whatever the source is. 0xF0A028 cut to 5 bits is 30, 20, 5. Pixel
        // 0xF525 has green 41, which halves to 20 and matches for the 16-bit destinations. The
        // 32-bit destinations compare all six green bits, so there only 0xF505, with green 40,
        // matches.
        uint32_t Key, Expected;
    } cases[] = {
        {"palette to R5G6B5", &r565, &pal, 0x5, 0, 0x0, 0xC306},
        {"palette to X1R5G5B5", &x1, &pal, 0x5, 0, 0x0, 0x6186},
        {"palette to A8B8G8R8, alpha 255", &abgr, &pal, 0x5, 0, 0x0, 0xFF3060C0},
        {"palette to A8R8G8B8, alpha 255", &argb, &pal, 0x5, 0, 0x0, 0xFFC06030},
        {"palette to A1R5G5B5, key", &a1, &pal, 0x5, 1, 0x80C06030, 0x6186},
        {"palette to A8R8G8B8, key", &argb, &pal, 0x5, 1, 0x80C06030, 0xC06030},
        {"palette to A8B8G8R8, key", &abgr, &pal, 0x5, 1, 0x80C06030, 0x3060C0},
        {"palette to A1R5G5B5, key without the entry's alpha", &a1, &pal, 0x5, 1, 0xC06030, 0xE186},
        {"palette to A8R8G8B8, key without the entry's alpha", &argb, &pal, 0x5, 1, 0xC06030, 0xFFC06030},
        {"palette to A8B8G8R8, key without the entry's alpha", &abgr, &pal, 0x5, 1, 0xC06030, 0xFF3060C0},
        {"B8G8R8 to A1R5G5B5", &a1, &bgr, 0x563412, 0, 0x0, 0x88CA},
        {"B8G8R8 to X1R5G5B5 sets the top bit", &x1, &bgr, 0x563412, 0, 0x0, 0x88CA},
        {"B8G8R8 to A8R8G8B8", &argb, &bgr, 0x563412, 0, 0x0, 0xFF123456},
        {"B8G8R8 to A8B8G8R8", &abgr, &bgr, 0x563412, 0, 0x0, 0xFF563412},
        {"R8G8B8 to A1R5G5B5, key", &a1, &rgb, 0x563412, 1, 0x563412, 0x28C2},
        {"R8G8B8 to A8B8G8R8, key", &abgr, &rgb, 0x563412, 1, 0x563412, 0x123456},
        {"R8G8B8 to A1R5G5B5, key with a top byte", &a1, &rgb, 0x563412, 1, 0x1563412, 0xA8C2},
        {"R8G8B8 to A8B8G8R8, key with a top byte", &abgr, &rgb, 0x563412, 1, 0x1563412, 0xFF123456},
        {"B8G8R8 to A1R5G5B5, key", &a1, &bgr, 0x563412, 1, 0x123456, 0x8CA},
        {"B8G8R8 to A8R8G8B8, key", &argb, &bgr, 0x563412, 1, 0x123456, 0x123456},
        {"B8G8R8 to A8B8G8R8, other colour", &abgr, &bgr, 0x563412, 1, 0x123457, 0xFF563412},
        {"X8R8G8B8 to R5G6B5", &r565, &xrgb, 0x12C4A398, 0, 0x0, 0xC513},
        {"X8R8G8B8 to A8B8G8R8", &abgr, &xrgb, 0x12C4A398, 0, 0x0, 0xFF98A3C4},
        {"X8B8G8R8 to A8R8G8B8", &argb, &xbgr, 0x12C4A398, 0, 0x0, 0xFF98A3C4},
        {"X8B8G8R8 to X8R8G8B8 sets the top byte", &xrgb, &xbgr, 0x12C4A398, 0, 0x0, 0xFF98A3C4},
        {"X8B8G8R8 to R5G6B5", &r565, &xbgr, 0x12C4A398, 0, 0x0, 0x9D18},
        {"X8B8G8R8 to X1R5G5B5", &x1, &xbgr, 0x12C4A398, 0, 0x0, 0x4E98},
        {"X8R8G8B8 to A8B8G8R8, key on 24 bits", &abgr, &xrgb, 0x12C4A398, 1, 0xFFC4A398, 0x98A3C4},
        {"A1R5G5B5 to A8B8G8R8", &abgr, &a1, 0xD5AB, 0, 0x0, 0xFF5868A8},
        {"R5G6B5 to R5G5B5A1, key", &r5a1, &r565, 0xF525, 1, 0xF0A028, 0xF50A},
        {"R5G6B5 to A1R5G5B5, key", &a1, &r565, 0xF525, 1, 0xF0A028, 0x7A85},
        {"R5G6B5 to R5G5B5A1, other colour", &r5a1, &r565, 0xF526, 1, 0xF0A028, 0xF50D},
        {"R5G6B5 to A1R5G5B5, other colour", &a1, &r565, 0xF526, 1, 0xF0A028, 0xFA86},
        {"R5G6B5 to A8R8G8B8, key", &argb, &r565, 0xF505, 1, 0xF0A028, 0xF0A028},
        {"R5G6B5 to A8B8G8R8, key", &abgr, &r565, 0xF505, 1, 0xF0A028, 0x28A0F0},
        {"R5G6B5 to A8R8G8B8, other colour", &argb, &r565, 0xF525, 1, 0xF0A028, 0xFFF0A428},
        {"R5G6B5 to A8B8G8R8, other colour", &abgr, &r565, 0xF525, 1, 0xF0A028, 0xFF28A4F0},
        {"R5G6B5 to R8G8B8", &rgb, &r565, 0xD5AB, 0, 0x0, 0xD0B458},
        {"R5G6B5 to A8B8G8R8", &abgr, &r565, 0xD5AB, 0, 0x0, 0xFF58B4D0},
        {"X1R5G5B5 to R5G5B5A1, key", &r5a1, &x1, 0x7A85, 1, 0xF0A028, 0xF50A},
        {"X1R5G5B5 to A8R8G8B8, key", &argb, &x1, 0x7A85, 1, 0xF0A028, 0xF0A028},
        {"X1R5G5B5 to A8B8G8R8, key", &abgr, &x1, 0x7A85, 1, 0xF0A028, 0x28A0F0},
        {"X1R5G5B5 to R5G5B5A1, other colour", &r5a1, &x1, 0x7A86, 1, 0xF0A028, 0xF50D},
        {"X1R5G5B5 to A8R8G8B8, other colour", &argb, &x1, 0x7A86, 1, 0xF0A028, 0xFFF0A030},
        {"X1R5G5B5 to A8B8G8R8, other colour", &abgr, &x1, 0x7A86, 1, 0xF0A028, 0xFF30A0F0},
        {"X1R5G5B5 to R5G6B5, key unused", &r565, &x1, 0x7A85, 1, 0xF0A028, 0xF505},
        {"X1R5G5B5 to A1R5G5B5", &a1, &x1, 0x5AB3, 0, 0x0, 0xDAB3},
        {"X1R5G5B5 to A8R8G8B8", &argb, &x1, 0x5AB3, 0, 0x0, 0xFFB0A898},
        {"X1R5G5B5 to A8B8G8R8", &abgr, &x1, 0x5AB3, 0, 0x0, 0xFF98A8B0},
        {"R5G5B5X1 to R5G6B5", &r565, &r5x1, 0xD5AB, 0, 0x0, 0xD595},
        {"R5G5B5X1 to X1R5G5B5", &x1, &r5x1, 0xD5AB, 0, 0x0, 0xEAD5},
        {"R5G5B5X1 to A1R5G5B5", &a1, &r5x1, 0xD5AB, 0, 0x0, 0xEAD5},
        {"R5G5B5X1 to A4R4G4B4", &a4, &r5x1, 0xD5AB, 0, 0x0, 0xFDBA},
        {"R5G5B5X1 to A8B8G8R8", &abgr, &r5x1, 0xD5AB, 0, 0x0, 0xFFA8B0D0},
        {"R5G5B5X1 to A8R8G8B8", &argb, &r5x1, 0xD5AB, 0, 0x0, 0xFFD0B0A8},
    };
    for (const auto& c : cases) {
        // The 0x5A prefill shows that keyed pixels are still written: they lose their alpha but
        // keep their converted colour, and no old bits remain.
        EXPECT_EQ(ConvertOne(*c.Dest, *c.Source, c.Pixel, 0x5A5A5A5A, c.KeyToAlpha, c.Key), c.Expected) << c.Name;
    }
}

// The rows 24-bit images and 32-bit images with alpha take into 32-bit
// textures give, at every row length (vector steps and the pixels after
// them), the pixels computed here: channels moved, alpha added, key colours
// transparent, a key above 24 bits matching nothing.
TEST(ConvertPaths, TextureRowsMoveTheChannelsAtEveryLength)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), abgr = Described(BaseImage_DescribeABGR8);
    COLOR_FORMAT_DESC rgb = Described(BaseImage_DescribeRGB8);
    // The three colour bytes all differ, so a comparison made with red and blue swapped would not
    // match the keyed pixels.
    const uint32_t key = 0x00C01020;
    const struct {
        const char* Name;
        const COLOR_FORMAT_DESC *Dest, *Source;
        int KeyToAlpha;
        uint32_t Key;
    } cases[] = {
        {"R8G8B8 to A8R8G8B8", &argb, &rgb, 0, 0},
        {"R8G8B8 to A8B8G8R8", &abgr, &rgb, 0, 0},
        {"R8G8B8 keyed to A8R8G8B8", &argb, &rgb, 1, key},
        {"R8G8B8 keyed to A8B8G8R8", &abgr, &rgb, 1, key},
        {"R8G8B8 with a wide key to A8B8G8R8", &abgr, &rgb, 1, key | 0x01000000},
        {"A8R8G8B8 to A8B8G8R8", &abgr, &argb, 0, 0},
    };
    // Short widths leave little or no room for a vector step, and the others end in remainders of
    // different sizes. Four-pixel steps, for example, would leave 1 pixel over at 5 and 13, and 3
    // at 7 and 31.
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 31, 64};
    // Seeded once for all cases, so each width and format sees new pixels but the whole run stays
    // repeatable.
    uint32_t random = 99;
    for (const auto& c : cases) {
        const int sBytes = c.Source->PixelByte;
        for (int width : widths) {
            SCOPED_TRACE(testing::Message() << c.Name << ", width " << width);
            const int height = 2;
            std::vector<uint8_t> source(static_cast<size_t>(width) * height * sBytes);
            std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
            for (size_t i = 0; i < colours.size(); i++) {
                uint32_t v = NextRandom(&random);
                // Every third pixel has the key's colour.
                if (i % 3 == 1) v = (v & 0xFF000000u) | (key & 0xFFFFFF);
                // Keeps the expected input equal to what a 3-byte pixel can store; a leftover
                // random top byte would otherwise be part of the recorded colour.
                colours[i] = sBytes == 3 ? v & 0xFFFFFF : v;
                WriteLE(&source[i * sBytes], sBytes, colours[i]);
            }
            // Sized to exactly the pixels converted, with rows back to back, so a store beyond the
            // first row's end lands in the second row.
            std::vector<uint32_t> dest(colours.size(), 0x5A5A5A5Au);
            RECT rect = {0, 0, width, height};
            ASSERT_EQ(BaseImage_ConvertBlt(dest.data(), width * 4, c.Dest, source.data(), width * sBytes, c.Source,
                                           nullptr, 0, nullptr, POINT{0, 0}, &rect, 0, c.KeyToAlpha, c.Key, 0, 0, 0,
                                           0, 0),
                      0);
            for (size_t i = 0; i < colours.size(); i++) {
                uint32_t v = colours[i];
                // A 32-bit source keeps its own alpha. For 24-bit sources the pixel is cut to 24
                // bits but the key is not, so 0x01C01020 equals no pixel and all of them stay
                // opaque.
                uint32_t alpha = sBytes == 4 ? v >> 24 : c.KeyToAlpha && (v & 0xFFFFFF) == c.Key ? 0 : 0xFF;
                uint32_t r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
                // The layout is chosen by address, which works because the table points at the
                // local descriptors themselves. A8B8G8R8 swaps red and blue and leaves green and
                // alpha where they are.
                uint32_t want = c.Dest == &argb ? alpha << 24 | r << 16 | g << 8 | b : alpha << 24 | b << 16 | g << 8 | r;
                ASSERT_EQ(dest[i], want) << "pixel " << i;
            }
        }
    }
}

// The one- and two-channel 8-bit rows and the 16-to-16-bit rows, taken a
// block of pixels at a time, give every pixel its plain-shift rule at every
// row length and write nothing after the rectangle.
TEST(ConvertPaths, BlockRowsGiveEachPixelItsRuleAtEveryLength)
{
    COLOR_FORMAT_DESC one = Channels(1, 8, 0), two = Channels(2, 8, 0), argb = Described(BaseImage_DescribeARGB8);
    COLOR_FORMAT_DESC r565 = Described(BaseImage_DescribeR5G6B5), x1 = Described(BaseImage_DescribeX1R5G5B5);
    COLOR_FORMAT_DESC a1 = Described(BaseImage_DescribeA1R5G5B5), a4 = Described(BaseImage_DescribeA4R4G4B4);
    const struct {
        const char* Name;
        const COLOR_FORMAT_DESC *Dest, *Source;
        // Takes the source pixel as a number and returns the destination pixel. Lambdas without
        // captures convert to this plain function pointer, so the rules can't refer to the local
        // formats.
        uint32_t (*Rule)(uint32_t p);
    } cases[] = {
        {"one channel to one", &one, &one, [](uint32_t p) { return p; }},
        {"one channel to two", &two, &one, [](uint32_t p) { return p | p << 8; }},
        {"one channel to A8R8G8B8", &argb, &one, [](uint32_t p) { return p * 0x01010101u; }},
        {"two channels to two", &two, &two, [](uint32_t p) { return p; }},
        {"two channels to A8R8G8B8", &argb, &two, [](uint32_t p) { return p | p << 16; }},
        {"565 to X1", &x1, &r565, [](uint32_t p) { return (p & 0xFFC0) >> 1 | (p & 0x1F); }},
        {"565 to A1", &a1, &r565, [](uint32_t p) { return (p & 0xFFC0) >> 1 | (p & 0x1F) | 0x8000; }},
        {"X1 to 565", &r565, &x1, [](uint32_t p) { return (p & 0x7FE0) << 1 | (p & 0x3F); }},
        {"X1 to A4", &a4, &x1,
         [](uint32_t p) { return (p & 0x1E) >> 1 | (p & 0x3C0) >> 2 | (p & 0x7800) >> 3 | 0xF000; }},
    };
    // Sits on and around multiples of 8 and 16, so rows end just before, at and just after a full
    // block, besides widths too short for one.
    const int widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 33};
    uint32_t random = 7;
    for (const auto& c : cases) {
        const int sBytes = c.Source->PixelByte, dBytes = c.Dest->PixelByte;
        for (int width : widths) {
            SCOPED_TRACE(testing::Message() << c.Name << ", width " << width);
            // Each destination row has one spare pixel after the rectangle, which serves as the
            // guard checked below.
            const int height = 2, dPitch = (width + 1) * dBytes;
            std::vector<uint8_t> source(static_cast<size_t>(width) * height * sBytes);
            for (uint8_t& b : source) b = static_cast<uint8_t>(NextRandom(&random));
            // Clears bit 15 of each pixel, the high byte being the odd one, so X1 sources come
            // with their unused bit at 0. The test says nothing about pixels that have it set.
            if (c.Source == &x1) {
                for (size_t i = 1; i < source.size(); i += 2) source[i] &= 0x7F;
            }
            std::vector<uint8_t> dest(static_cast<size_t>(dPitch) * height, 0xA5);
            RECT rect = {0, 0, width, height};
            ASSERT_EQ(BaseImage_ConvertBlt(dest.data(), dPitch, c.Dest, source.data(), width * sBytes, c.Source,
                                           nullptr, 0, nullptr, POINT{0, 0}, &rect, 0, 0, 0, 0, 0, 0, 0, 0),
                      0);
            for (int y = 0; y < height; y++) {
                const uint8_t* d = &dest[static_cast<size_t>(y) * dPitch];
                for (int x = 0; x < width; x++) {
                    uint32_t p = ReadLE(&source[(static_cast<size_t>(y) * width + x) * sBytes], sBytes);
                    // Rules may produce bits above the destination's size; 565 and X1 results fit
                    // in 16 bits, but the mask is applied to all so that one comparison serves
                    // every row.
                    uint32_t mask = dBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * dBytes)) - 1;
                    ASSERT_EQ(ReadLE(d + x * dBytes, dBytes), c.Rule(p) & mask) << x << ", " << y;
                }
                // A block store that rounded the row up to a full block would overwrite this guard
                // pixel, even though every pixel inside the rectangle was right.
                for (int k = 0; k < dBytes; k++) ASSERT_EQ(d[width * dBytes + k], 0xA5) << "after row " << y;
            }
        }
    }
}

TEST(ConvertPaths, OptionsDitherKeyAndClear)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), xrgb = Described(BaseImage_DescribeXRGB8);
    COLOR_FORMAT_DESC a4 = Described(BaseImage_DescribeA4R4G4B4), rgb = Described(BaseImage_DescribeRGB8);
    COLOR_FORMAT_DESC r565 = Described(BaseImage_DescribeR5G6B5);
    // Without dither this pixel gives 0x8F70. At threshold 0 any dropped bits raise the field by
    // one: 7F becomes 8 and 01 becomes 1, while 80 drops nothing and FF is already at 15.
    EXPECT_EQ(ConvertOne(a4, argb, 0x80FF7F01, 0, 0, 0, 1), 0x8F81u) << "ordered dither, threshold 0";
    // The same pixel without dither keeps its top byte 0x12. Here the unused byte comes out as FF,
    // which is how the change of path can be seen.
    EXPECT_EQ(ConvertOne(xrgb, argb, 0x12345678, 0, 0, 0, 1), 0xFF345678u) << "dither goes the general way";
    EXPECT_EQ(ConvertOne(argb, rgb, 0xFF00FF, 0, 1, 0x00FF00FF), 0x00FF00FFu) << "key pixel transparent";
    EXPECT_EQ(ConvertOne(argb, rgb, 0xFF00FE, 0, 1, 0x00FF00FF), 0xFFFF00FEu);
    // The key FF00FF becomes 31, 0, 31 in R5G6B5, which is 0xF81F. The next check raises green by
    // a single step to 0xF83F, and that is enough to stay opaque.
    EXPECT_EQ(ConvertOne(argb, r565, 0xF81F, 0, 1, 0xFF00FF) >> 24, 0u) << "key quantised to the source";
    EXPECT_EQ(ConvertOne(argb, r565, 0xF83F, 0, 1, 0xFF00FF) >> 24, 0xFFu);
    // The colour goes to 0 while alpha is still the 255 given to a source without alpha.
    EXPECT_EQ(ConvertOne(argb, xrgb, 0x00102030, 0, 0, 0, 0, 1), 0xFF000000u) << "clear RGB";
    EXPECT_EQ(ConvertOne(argb, xrgb, 0x00802030, 0, 0, 0, 0, 0, 1), 0x80802030u) << "red to alpha";
    EXPECT_EQ(ConvertOne(xrgb, argb, 0x80FF0000, 0, 0, 0, 0, 0, 1), 0xFFFF0000u)
        << "red to alpha leaves the colour of a destination without alpha alone";
    EXPECT_EQ(ConvertOne(r565, rgb, 0xFF0000, 0, 0, 0, 0, 0, 1), 0xF800u) << "the same when the widths are scaled";
    // Skipping leaves the destination as it was, unlike key to alpha, which writes the pixel. On
    // 32-bit sources with alpha the key carries its alpha too, here 0x80.
    EXPECT_EQ(ConvertOne(argb, argb, 0x80FF00FF, 0x11111111, 0, 0x80FF00FF, 0, 0, 0, 1), 0x11111111u)
        << "skipped key pixel";
    EXPECT_EQ(ConvertOne(argb, argb, 0x80FF00FE, 0x11111111, 0, 0x80FF00FF, 0, 0, 0, 1), 0x80FF00FEu);
    // The key's top byte 0x12 is ignored here, whereas the key-to-alpha rows for 24-bit sources
    // treat a key with a top byte as matching nothing.
    EXPECT_EQ(ConvertOne(rgb, rgb, 0x00FF00FF, 0x111111, 0, 0x12FF00FF, 0, 0, 0, 1), 0x111111u)
        << "24-bit key compared on 24 bits";
    EXPECT_EQ(ConvertOne(argb, xrgb, 0x00FF00FF, 0x22222222, 0, 0xFF00FF, 0, 0, 0, 1), 0x22222222u)
        << "X8R8G8B8 to A8R8G8B8 skip loop";
    EXPECT_EQ(ConvertOne(argb, xrgb, 0x00FF00FE, 0x22222222, 0, 0xFF00FF, 0, 0, 0, 1), 0xFFFF00FEu);
    int result = 0;
    COLOR_FORMAT_DESC palette = {};
    BaseImage_DescribePal8(&palette, 0);
    // Only the return code matters: a conversion to a palette without the request for the largest
    // index returns 0, not the index it wrote.
    ConvertOne(palette, r565, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, &result);
    EXPECT_EQ(result, 0);
    // Relies on entry 7 of the palette that BaseImage_DescribePal8 fills in being pure red.
    EXPECT_EQ(ConvertOne(xrgb, palette, 0x07), 0xFFFF0000u) << "palette to X8R8G8B8 sets the top byte";
}

TEST(ConvertPaths, ErrorCarryDitherRunsAcrossTheRow)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), a4 = Described(BaseImage_DescribeA4R4G4B4);
    // Four equal pixels make the carry the only thing that can differ between them, and a
    // single-pixel call through ConvertOne could not show it.
    uint32_t source[4] = {0xFF080808, 0xFF080808, 0xFF080808, 0xFF080808};
    uint16_t dest[4] = {};
    RECT rect = {0, 0, 4, 1};
    POINT point = {0, 0};
    // Dither mode 2 selects the carried error. Each pixel drops 8 per colour channel: the first
    // stays at 0, and the second reaches 8 + 8 = 16, over 15, and steps up to 1. Alpha FF stays at
    // 15 throughout.
    BaseImage_ConvertBlt(dest, 8, &a4, source, 16, &argb, nullptr, 0, nullptr, point, &rect, 0, 0, 0, 2, 0, 0, 0, 0);
    // Dropped bits 8 of 15 per pixel: the carry passes 15 on every second pixel.
    EXPECT_EQ(dest[0], 0xF000);
    EXPECT_EQ(dest[1], 0xF111);
    EXPECT_EQ(dest[2], 0xF000);
    EXPECT_EQ(dest[3], 0xF111);
}

// A dithered step that carries a field past its maximum leaves the maximum,
// also for the field in the pixel's top bits.
TEST(ConvertPaths, DitherCarryInTheTopBitsStaysAtTheMaximum)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8);
    COLOR_FORMAT_DESC a2 = {}, topRed = {};
    // Alpha fills bits 30 and 31, so raising it from 3 to 4 would carry out of the 32-bit pixel
    // and leave 0, turning an opaque pixel transparent.
    BaseImage_DescribeFromMasks(&a2, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u, 0, 0, 0);
    BaseImage_DescribeFromMasks(&topRed, 32, 0xF0000000u, 0xFF00, 0xFF, 0, 0, 0, 0);
    EXPECT_EQ(ConvertOne(a2, argb, 0xFFFFFFFF, 0, 0, 0, 1), 0xFFFFFFFFu) << "alpha in the top bits";
    // Alpha FE narrows to 3 and drops 0x3E, so dithering wants to step up although the source was
    // below its maximum.
    EXPECT_EQ(ConvertOne(a2, argb, 0xFE000000, 0, 0, 0, 1) >> 30, 3u);
    // Red narrows to 15 in bits 28 to 31, green and blue are copied as 01 and 02, and the unused
    // bits 16 to 27 are set, which together give 0xFFFF0102.
    EXPECT_EQ(ConvertOne(topRed, argb, 0xFFFF0102, 0, 0, 0, 1), 0xFFFF0102u) << "red in the top bits, unused bits set";
}

TEST(ConvertPaths, ReverseXAlphaImagesAndEmptyRectangles)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), xrgb = Described(BaseImage_DescribeXRGB8);
    uint32_t source[3] = {0x010101, 0x020202, 0x030303};
    uint32_t dest[5] = {};
    RECT rect = {0, 0, 3, 1};
    POINT point = {1, 0};
    // With x mirrored, the rectangle still covers destination columns 1 to 3; only the order
    // inside it turns round. Columns 0 and 4 show that nothing spills to either side.
    BaseImage_ConvertBlt(dest, 20, &argb, source, 12, &xrgb, nullptr, 0, nullptr, point, &rect, 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dest[0], 0u);
    EXPECT_EQ(dest[3], 0xFF010101u) << "the first source column lands at x + width - 1";
    EXPECT_EQ(dest[1], 0xFF030303u);
    EXPECT_EQ(dest[4], 0u);

    // One alpha pixel per source pixel, with the value in the red byte: 0x400000 gives alpha 0x40.
    // The colour still comes from the main source.
    uint32_t alpha[3] = {0x400000, 0x800000, 0xFF0000};
    POINT origin = {0, 0};
    BaseImage_ConvertBlt(dest, 20, &argb, source, 12, &xrgb, alpha, 12, &xrgb, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dest[0], 0x40010101u) << "alpha from the alpha image's red";
    EXPECT_EQ(dest[2], 0xFF030303u);
    // Left equals right, so the width is 0. The call reports -1 and must leave the marker 7 in
    // place.
    RECT empty = {2, 0, 2, 1};
    dest[0] = 7;
    EXPECT_EQ(BaseImage_ConvertBlt(dest, 20, &argb, source, 12, &xrgb, nullptr, 0, nullptr, origin, &empty, 0, 0, 0, 0,
                                   0, 0, 0, 0),
              -1);
    EXPECT_EQ(dest[0], 7u);
}

TEST(ConvertPaths, PaletteDestinationsAndFourBitRows)
{
    COLOR_FORMAT_DESC pal = {};
    BaseImage_DescribePal8(&pal, 0);
    uint8_t indices[3] = {1, 2, 3};
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    COLOR_FORMAT_DESC four = pal;
    // Only the depth changes, so the palette stays identical and the indices come through
    // unchanged, packed two to a byte.
    four.ColorBitDepth = 4;
    RECT rect = {0, 0, 3, 1};
    POINT even = {2, 0}, odd = {1, 0};
    // Two pixels share a byte, so an odd x would start in the middle of one. The call is refused
    // with -1, and the untouched bytes are confirmed after the next call.
    EXPECT_EQ(BaseImage_ConvertBlt(out, 4, &four, indices, 3, &pal, nullptr, 0, nullptr, odd, &rect, 0, 0, 0, 0, 0, 0, 0,
                                   0),
              -1);
    EXPECT_EQ(BaseImage_ConvertBlt(out, 4, &four, indices, 3, &pal, nullptr, 0, nullptr, even, &rect, 0, 0, 0, 0, 0, 0,
                                   0, 0),
              0);
    EXPECT_EQ(out[0], 0xEE);
    // x = 2 is byte 1. The first pixel takes the low half and the second the high half, so indices
    // 1 and 2 become 0x21.
    EXPECT_EQ(out[1], 0x21);
    // The third pixel stands alone in its byte: the high half is written as 0 instead of keeping
    // the old 0xE.
    EXPECT_EQ(out[2], 0x03);
    EXPECT_EQ(out[3], 0xEE);

    uint8_t copied[3] = {};
    POINT origin = {0, 0};
    EXPECT_EQ(BaseImage_ConvertBlt(copied, 3, &pal, indices, 3, &pal, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0,
                                   0, 0, 1),
              3)
        << "identical palettes copy indices and return the largest";
    // Moves the colour of index 2 to entry 9 and puts another colour at 2, so copying indices
    // would give 2 and only a lookup by colour gives 9.
    COLOR_FORMAT_DESC other = pal;
    other.Palette[9] = pal.Palette[2];
    other.Palette[2] = 0x00010203;
    // The largest index is requested here as well, but with differing palettes the call returns 0.
    EXPECT_EQ(BaseImage_ConvertBlt(copied, 3, &other, indices, 3, &pal, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0,
                                   0, 0, 0, 1),
              0);
    EXPECT_EQ(copied[1], 9) << "remapped through the colour";

    COLOR_FORMAT_DESC rgb = Described(BaseImage_DescribeRGB8);
    uint8_t row[24] = {};
    row[15] = 0xFF; // blue of pixel 5
    // Pixel 5 starts at byte 5 * 3 = 15. Scaling the left edge by the destination's one byte per
    // pixel would read from byte 5, where the row is black.
    RECT fromFive = {5, 0, 6, 1};
    uint8_t index = 0xEE;
    BaseImage_ConvertBlt(&index, 1, &pal, row, 24, &rgb, nullptr, 0, nullptr, origin, &fromFive, 0, 0, 0, 0, 0, 0, 0,
                         0);
    // The expected index comes from packing the same blue into the palette, so the test doesn't
    // depend on where the palette keeps it.
    EXPECT_EQ(index, BaseImage_PackColor(&pal, 0, 0, 0xFF, 0)) << "the left edge's pixel, in source units";
}

TEST(ConvertChannels, FloatAndSixteenBitChannelsConvertThroughTheGeneralPath)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8);
    COLOR_FORMAT_DESC f32 = Channels(4, 32, 1), f16 = Channels(4, 16, 1), one = Channels(1, 32, 1);
    COLOR_FORMAT_DESC i16 = Channels(2, 16, 0), i16x4 = Channels(4, 16, 0);
    RECT rect = {0, 0, 1, 1};
    POINT origin = {0, 0};
    // Has one value above 1, one below 0 and one in between. Integer targets clamp and truncate
    // them: 1.5 gives FF, -0.5 gives 0, and 0.5 * 255 = 127.5 gives 7F.
    float source[4] = {1.5f, -0.5f, 0.5f, 1.0f};
    uint32_t packed = 0;
    BaseImage_ConvertBlt(&packed, 4, &argb, source, 16, &f32, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(packed, 0xFFFF007Fu);
    float half[4] = {0.25f, 0, 0, 0};
    BaseImage_ConvertBlt(&packed, 4, &argb, half, 16, &f32, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(packed >> 24, 0u) << "float alpha is kept, not replaced by the maximum";

    // Red FFFF and green 80FF keep their high bytes, FF and 80. Blue and alpha don't exist in the
    // source and come out as FF.
    uint16_t ints[2] = {0xFFFF, 0x80FF};
    BaseImage_ConvertBlt(&packed, 4, &argb, ints, 4, &i16, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(packed, 0xFFFF80FFu) << "missing channels read 65535";
    uint16_t rgba16[4] = {0x1000, 0x2000, 0x3000, 0x4000};
    BaseImage_ConvertBlt(&packed, 4, &argb, rgba16, 8, &i16x4, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0,
                         0);
    EXPECT_EQ(packed >> 24, 0x40u) << "16-bit alpha is kept too";

    // The absent channels of a float source read 1.0, so one value widens to 0.75, 1, 1, 1 and the
    // result is opaque.
    float single = 0.75f;
    float wide[4] = {};
    BaseImage_ConvertBlt(wide, 16, &f32, &single, 4, &one, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(wide[0], 0.75f);
    EXPECT_EQ(wide[1], 1.0f);
    EXPECT_EQ(wide[3], 1.0f);

    uint16_t halves[4] = {};
    BaseImage_ConvertBlt(halves, 8, &f16, source, 16, &f32, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    // Half floats can hold values outside 0 to 1, so 1.5 passes through, while the 16-bit integer
    // target just below limits it to 65535.
    EXPECT_EQ(halves[0], BaseImage_FloatToHalf(1.5f)) << "float to half unclamped";
    uint16_t clamped[4] = {};
    BaseImage_ConvertBlt(clamped, 8, &i16x4, source, 16, &f32, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0,
                         0);
    EXPECT_EQ(clamped[0], 65535);
    EXPECT_EQ(clamped[1], 0);
    // 0.5 * 65535 = 32767.5, cut down and not rounded up.
    EXPECT_EQ(clamped[2], 32767);

    // Packed channels become fractions of their maximum: blue 0x33 is 51 / 255 = 0.2. The floats
    // are stored red first, so blue is element 2.
    uint32_t pixel = 0x80FF0033;
    float back[4] = {};
    BaseImage_ConvertBlt(back, 16, &f32, &pixel, 4, &argb, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(back[3], 0x80 / 255.0f);
    COLOR_FORMAT_DESC rgb = Described(BaseImage_DescribeRGB8);
    uint32_t rgbPixel = 0x000000FF;
    BaseImage_ConvertBlt(back, 16, &f32, &rgbPixel, 4, &rgb, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(back[3], 1.0f) << "a packed format without alpha reads 1.0";

    float copy[4] = {};
    BaseImage_ConvertBlt(copy, 16, &f32, source, 16, &f32, nullptr, 0, nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    // Compared as bytes, so the copy must keep 1.5 and -0.5 exactly; any clamping on the way would
    // show here.
    EXPECT_EQ(0, memcmp(copy, source, 16)) << "identical float formats reproduce the source";
}

} // namespace

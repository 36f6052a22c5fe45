// Base images: colour codes of the screen, packing and unpacking pixel
// values, single-pixel reads and writes, half floats, data sizes, the
// in-place transforms (turn, mirror, flip) and scaled copies. No state of its
// own; reads the graphics core's hardware flag and screen depth.
// Calls: HvBaseImage, HvBaseImageCopy, HvGraphics.
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

// Finds a pixel at GraphData plus y times Pitch plus x times PixelByte, and interprets it as float
// channels, as a palette index for one-byte pixels, or through masks and shifts for two to four
// bytes. The RGBA getters and setters expand block-compressed data first, then check the
// coordinates, and only then form the address. BaseImage_ScaleCopyRect is built on that getter and
// setter pair, so source and destination may differ in format. MakeColorCode and SplitColorCode
// choose their layout from the current graphics state, so a code must be split under the same
// state it was made in.
uint32_t Widen(uint32_t value, int width)
{
    if (width <= 0 || width >= 32) return value;
    return value * 255u / ((1u << width) - 1);
}

// The value is put together lowest byte first whatever the host's byte order, and p needs no
// alignment. WritePixel uses the same order, so the two must change together.
uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3: return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    // The casts come before the shifts because a byte promotes to int, and shifting a value of 128
    // or more by 24 would reach the sign bit.
    case 4: return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    default: return 0;
    }
}

void WritePixel(uint8_t* p, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes && i < 4; i++) p[i] = static_cast<uint8_t>(value >> (i * 8));
}

// There is no bounds check here, so callers must have validated x and y or loop within Width and
// Height. Widening to ptrdiff_t before multiplying keeps large offsets out of int arithmetic on
// 64-bit targets.
uint8_t* PixelAt(const BASEIMAGE* image, int x, int y)
{
    return static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(y) * image->Pitch +
           static_cast<ptrdiff_t>(x) * image->ColorData.PixelByte;
}

// The cast to unsigned turns a negative coordinate into a huge one, so a single comparison covers
// both ends: -1 becomes 4294967295 and fails against the width.
int Inside(const BASEIMAGE* image, int x, int y)
{
    return static_cast<unsigned>(x) < static_cast<unsigned>(image->Width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(image->Height);
}

// The software screen's format: R5G6B5 at 16 bits, X8R8G8B8 otherwise.
void SoftwareScreenFormat(COLOR_FORMAT_DESC* format)
{
    if (GetScreenBitDepth() == 16) {
        BaseImage_DescribeR5G6B5(format);
    } else {
        BaseImage_DescribeXRGB8(format);
    }
}

// With a device, drawing into the application's screen buffer is still software drawing.
int HardwareDrawing()
{
    return GraphicsState.HardwareFlag != 0 && GraphicsState.DrawToUserScreenBuffer == 0;
}

// The temporary holds four bytes, so bytes must be 1 to 4; the callers check this before they
// start swapping. The two pixels must not overlap, as memcpy requires.
void SwapPixels(uint8_t* a, uint8_t* b, int bytes)
{
    uint8_t t[4];
    memcpy(t, a, bytes);
    memcpy(a, b, bytes);
    memcpy(b, t, bytes);
}

void MirrorRow(uint8_t* row, int width, int bytes)
{
    // Stopping at half the width matters, since going on would swap the pairs back. With width 5,
    // pixels 0 and 4 then 1 and 3 change places, and pixel 2 stays.
    for (int x = 0; x < width / 2; x++) SwapPixels(row + x * bytes, row + (width - 1 - x) * bytes, bytes);
}

int MirrorRows(BASEIMAGE* image)
{
    int bytes = image->ColorData.PixelByte;
    if (bytes < 1 || bytes > 4) return 0;
    for (int y = 0; y < image->Height; y++) MirrorRow(PixelAt(image, 0, y), image->Width, bytes);
    return 0;
}

// Stores float components in a float channel format; -1 for other channel widths.
int StoreFloatChannels(uint8_t* p, const COLOR_FORMAT_DESC& format, const float* values)
{
    if (format.ChannelBitDepth != 16 && format.ChannelBitDepth != 32) return -1;
    // Channels are stored back to back in red, green, blue, alpha order, and values beyond
    // ChannelNum are dropped. With two 16-bit channels, red goes to byte 0 and green to byte 2.
    for (int k = 0; k < 4 && k < format.ChannelNum; k++) {
        if (format.ChannelBitDepth == 16) {
            uint16_t half = BaseImage_FloatToHalf(values[k]);
            memcpy(p + k * 2, &half, 2);
        } else {
            memcpy(p + k * 4, &values[k], 4);
        }
    }
    return 0;
}

// Reads the float channels that exist; 0, or -1 for other channel widths.
int LoadFloatChannels(const uint8_t* p, const COLOR_FORMAT_DESC& format, float* values, int* present)
{
    if (format.ChannelBitDepth != 16 && format.ChannelBitDepth != 32) return -1;
    for (int k = 0; k < 4; k++) {
        // Entries of values whose present flag is 0 are left unset, so a caller must test the flag
        // before using them.
        present[k] = k < format.ChannelNum;
        if (!present[k]) continue;
        if (format.ChannelBitDepth == 16) {
            uint16_t half;
            memcpy(&half, p + k * 2, 2);
            values[k] = BaseImage_HalfToFloat(half);
        } else {
            memcpy(&values[k], p + k * 4, 4);
        }
    }
    return 0;
}

// Copying the bytes reads the float's bit pattern without the undefined behaviour of a pointer
// cast.
uint32_t Bits(float value)
{
    uint32_t b;
    memcpy(&b, &value, 4);
    return b;
}

// A float channel on the 0-255 scale; values a file holds past the int range
// saturate, and NaN reads as 0.
int FloatChannelToInt(float value)
{
    return Math_FloatToInt(value * 255.0f);
}

} // namespace

unsigned int MakeColorCode(int red, int green, int blue)
{
    if (HardwareDrawing()) {
        // This path does not mask the components, so they must be 0 to 255; a green of 256 would
        // land in red's lowest bit.
        return 0xFF000000u | static_cast<unsigned>(red) << 16 | static_cast<unsigned>(green) << 8 |
               static_cast<unsigned>(blue);
    }
    COLOR_FORMAT_DESC f;
    SoftwareScreenFormat(&f);
    // Only the high bits of each component survive: with a 5-bit red, 200 becomes 200 >> 3 = 25.
    // Adding NoneMask sets the bits that belong to no channel.
    return ((static_cast<unsigned>(red) & 0xFF) >> (8 - f.RedWidth) << f.RedShift) +
           ((static_cast<unsigned>(green) & 0xFF) >> (8 - f.GreenWidth) << f.GreenShift) +
           ((static_cast<unsigned>(blue) & 0xFF) >> (8 - f.BlueWidth) << f.BlueShift) + f.NoneMask;
}

// The outputs are written without a null test, so all three pointers are required. In a 16-bit
// software format the low bits are already lost: a red made from 200 is held as 25 and comes back
// as 25 * 255 / 31 = 205.
int SplitColorCode(unsigned int color, int* red, int* green, int* blue)
{
    if (HardwareDrawing()) {
        *red = static_cast<int>((color >> 16) & 0xFF);
        *green = static_cast<int>((color >> 8) & 0xFF);
        *blue = static_cast<int>(color & 0xFF);
        return 0;
    }
    COLOR_FORMAT_DESC f;
    SoftwareScreenFormat(&f);
    *red = static_cast<int>(Widen((color & f.RedMask) >> f.RedShift, f.RedWidth));
    *green = static_cast<int>(Widen((color & f.GreenMask) >> f.GreenShift, f.GreenWidth));
    *blue = static_cast<int>(Widen((color & f.BlueMask) >> f.BlueShift, f.BlueWidth));
    return 0;
}

uint32_t BaseImage_PackColor(const COLOR_FORMAT_DESC* format, unsigned int red, unsigned int green,
                             unsigned int blue, unsigned int alpha)
{
    // Formats made of 8-bit channels put red in the lowest byte, the reverse of the screen codes.
    // Components are not masked here, so the caller must keep them within 0 to 255.
    if (format->ChannelNum != 0 && format->ChannelBitDepth == 8) {
        switch (format->ChannelNum) {
        case 1: return red;
        case 2: return red | green << 8;
        case 3: return red | green << 8 | blue << 16;
        default: return red | green << 8 | blue << 16 | alpha << 24;
        }
    }
    if (format->PixelByte == 1) {
        // The search keeps the palette entry with the smallest squared distance in red, green and
        // blue; alpha plays no part. The starting value exceeds the largest possible distance for
        // byte components, 3 * 255 * 255 = 195075, so some entry is always taken.
        uint32_t best = 0xFFFFFF;
        int bestIndex = 0;
        for (int i = 0; i < 256; i++) {
            uint32_t entry = format->Palette[i];
            int dr = static_cast<int>((entry >> 16) & 0xFF) - static_cast<int>(red);
            int dg = static_cast<int>((entry >> 8) & 0xFF) - static_cast<int>(green);
            int db = static_cast<int>(entry & 0xFF) - static_cast<int>(blue);
            uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            // The strict comparison means the lowest index wins when several entries are equally
            // close.
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        return static_cast<uint32_t>(bestIndex);
    }
    auto part = [](unsigned int value, int width, int shift) -> uint32_t {
        // A width above 8 would make the shift count below negative, so such a channel contributes
        // 0, as does an absent one.
        if (width == 0 || width > 8) return 0;
        return ((value & 0xFF) >> (8 - width)) << shift;
    };
    uint32_t packed = part(red, format->RedWidth, format->RedShift) +
                      part(green, format->GreenWidth, format->GreenShift) +
                      part(blue, format->BlueWidth, format->BlueShift);
    if (format->AlphaWidth != 0) packed += part(alpha, format->AlphaWidth, format->AlphaShift);
    // Addition works like OR here only while NoneMask shares no bits with the channel masks, which
    // BaseImage_UpdateUnusedMask ensures when it computes the mask.
    return packed + format->NoneMask;
}

int BaseImage_UnpackColor(const COLOR_FORMAT_DESC* format, uint32_t value, int* red, int* green, int* blue,
                          int* alpha)
{
    const COLOR_FORMAT_DESC& f = *format;
    // A channel of width 0 reads as 0, so a format without alpha reports alpha 0 rather than 255.
    // Others are stretched to the full byte range: a 5-bit 31 gives 255 and 16 gives 16 * 255 / 31
    // = 131.
    auto channel = [value](uint32_t mask, int shift, int width) -> int {
        if (width == 0) return 0;
        return static_cast<int>(Widen((value & mask) >> shift, width));
    };
    if (red != nullptr) *red = channel(f.RedMask, f.RedShift, f.RedWidth);
    if (green != nullptr) *green = channel(f.GreenMask, f.GreenShift, f.GreenWidth);
    if (blue != nullptr) *blue = channel(f.BlueMask, f.BlueShift, f.BlueWidth);
    if (alpha != nullptr) *alpha = channel(f.AlphaMask, f.AlphaShift, f.AlphaWidth);
    return 0;
}

uint32_t BaseImage_ConvertPixelValue(const COLOR_FORMAT_DESC* destination, const COLOR_FORMAT_DESC* source,
                                     uint32_t value)
{
    const COLOR_FORMAT_DESC& d = *destination;
    const COLOR_FORMAT_DESC& s = *source;
    // With identical masks and depth the channels are already in place, so the value passes
    // through with only the unused bits set.
    if (d.ColorBitDepth == s.ColorBitDepth && d.RedMask == s.RedMask && d.GreenMask == s.GreenMask &&
        d.BlueMask == s.BlueMask && d.AlphaMask == s.AlphaMask) {
        return value | d.NoneMask;
    }
    auto channel = [value](uint32_t sMask, int sShift, int sWidth, int dWidth, int dShift) -> uint32_t {
        uint32_t c = (value & sMask) >> sShift;
        // Widths are changed by shifting alone, unlike Widen: a 5-bit 31 going to 8 bits becomes
        // 31 << 3 = 248, not 255. Narrowing drops the low bits.
        c = dWidth > sWidth ? c << (dWidth - sWidth) : c >> (sWidth - dWidth);
        return dWidth == 0 ? 0 : c << dShift;
    };
    uint32_t result = channel(s.RedMask, s.RedShift, s.RedWidth, d.RedWidth, d.RedShift) |
                      channel(s.GreenMask, s.GreenShift, s.GreenWidth, d.GreenWidth, d.GreenShift) |
                      channel(s.BlueMask, s.BlueShift, s.BlueWidth, d.BlueWidth, d.BlueShift);
    // A source without alpha counts as opaque, so every alpha bit of the destination is set; if
    // the destination has none, its mask should add nothing.
    if (s.AlphaWidth == 0) {
        result |= d.AlphaMask;
    } else {
        result |= channel(s.AlphaMask, s.AlphaShift, s.AlphaWidth, d.AlphaWidth, d.AlphaShift);
    }
    return result | d.NoneMask;
}

int BaseImage_GetPixelRGBA(BASEIMAGE* image, int x, int y, int* red, int* green, int* blue, int* alpha)
{
    // Compressed blocks have no address for a single pixel, so expansion has to succeed before
    // PixelAt or the format fields are used.
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (!Inside(image, x, y)) return -1;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    const uint8_t* p = PixelAt(image, x, y);
    int* outputs[4] = {red, green, blue, alpha};
    if (f.FloatTypeFlag) {
        float values[4];
        int present[4];
        if (LoadFloatChannels(p, f, values, present) != 0) return -1;
        for (int k = 0; k < 4; k++) {
            // A channel the float format lacks leaves the caller's variable untouched, whereas
            // masked formats write 0 for it. Callers that need a defined value must set one
            // beforehand.
            if (present[k] && outputs[k] != nullptr) *outputs[k] = FloatChannelToInt(values[k]);
        }
        return 0;
    }
    if (f.PixelByte == 1) {
        uint32_t entry = f.Palette[p[0]];
        // Palette entries hold alpha in the top byte, then red, green and blue downwards;
        // BaseImage_SetPaletteEntry writes the same layout.
        uint32_t channels[4] = {(entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF, entry >> 24};
        for (int k = 0; k < 4; k++) {
            if (outputs[k] != nullptr) *outputs[k] = static_cast<int>(channels[k]);
        }
        return 0;
    }
    if (f.PixelByte < 2 || f.PixelByte > 4) return -1;
    return BaseImage_UnpackColor(&f, ReadPixel(p, f.PixelByte), red, green, blue, alpha);
}

int BaseImage_GetPixelRGBAF(BASEIMAGE* image, int x, int y, float* red, float* green, float* blue, float* alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (!Inside(image, x, y)) return -1;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    const uint8_t* p = PixelAt(image, x, y);
    float* outputs[4] = {red, green, blue, alpha};
    if (f.FloatTypeFlag) {
        float values[4];
        int present[4];
        if (LoadFloatChannels(p, f, values, present) != 0) return -1;
        for (int k = 0; k < 4; k++) {
            // Float channels are handed over as stored, so they may lie outside 0.0 to 1.0.
            // Integer and palette pixels are divided by 255 further down and stay within that
            // range.
            if (present[k] && outputs[k] != nullptr) *outputs[k] = values[k];
        }
        return 0;
    }
    int channels[4];
    if (f.PixelByte == 1) {
        uint32_t entry = f.Palette[p[0]];
        channels[0] = static_cast<int>((entry >> 16) & 0xFF);
        channels[1] = static_cast<int>((entry >> 8) & 0xFF);
        channels[2] = static_cast<int>(entry & 0xFF);
        channels[3] = static_cast<int>(entry >> 24);
    } else if (f.PixelByte >= 2 && f.PixelByte <= 4) {
        BaseImage_UnpackColor(&f, ReadPixel(p, f.PixelByte), &channels[0], &channels[1], &channels[2], &channels[3]);
    } else {
        return -1;
    }
    for (int k = 0; k < 4; k++) {
        if (outputs[k] != nullptr) *outputs[k] = static_cast<float>(channels[k]) / 255.0f;
    }
    return 0;
}

// The coordinates are not checked and compressed data is not expanded, so the caller must pass a
// position inside a plain image. A result of 0 can mean an unsupported pixel size or a pixel that
// is really 0.
uint32_t BaseImage_GetPixelARGB8(const BASEIMAGE* image, int x, int y)
{
    if (image->GraphData == nullptr) return 0;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    if (f.PixelByte < 2 || f.PixelByte > 4) return 0;
    uint32_t v = ReadPixel(PixelAt(image, x, y), f.PixelByte);
    auto place = [v](uint32_t mask, int shift, int width, int top) -> uint32_t {
        if (width == 0 || width > top) return 0;
        // The channel is aligned to the top of its byte, with zeros below it: a 5-bit red of 31 is
        // shifted by 24 - 5 = 19 and gives 0xF80000, so it reads as 248.
        return ((v & mask) >> shift) << (top - width);
    };
    return place(f.RedMask, f.RedShift, f.RedWidth, 24) | place(f.GreenMask, f.GreenShift, f.GreenWidth, 16) |
           place(f.BlueMask, f.BlueShift, f.BlueWidth, 8) | place(f.AlphaMask, f.AlphaShift, f.AlphaWidth, 32);
}

int BaseImage_GetPixelPaletteCode(const BASEIMAGE* image, int x, int y)
{
    if (image->ColorData.FormatKind != 0 || image->ColorData.PixelByte != 1 || !Inside(image, x, y)) return -1;
    return *PixelAt(image, x, y);
}

int BaseImage_GetPaletteEntry(const BASEIMAGE* image, int index, int* red, int* green, int* blue, int* alpha)
{
    if (index < 0 || index >= 256) return -1;
    uint32_t entry = image->ColorData.Palette[index];
    if (red != nullptr) *red = static_cast<int>((entry >> 16) & 0xFF);
    if (green != nullptr) *green = static_cast<int>((entry >> 8) & 0xFF);
    if (blue != nullptr) *blue = static_cast<int>(entry & 0xFF);
    if (alpha != nullptr) *alpha = static_cast<int>(entry >> 24);
    return 0;
}

int BaseImage_GetHighestPaletteCode(const BASEIMAGE* image)
{
    if (image->ColorData.FormatKind != 0 || image->ColorData.PixelByte != 1) return -1;
    int highest = 0;
    for (int y = 0; y < image->Height; y++) {
        const uint8_t* row = PixelAt(image, 0, y);
        for (int x = 0; x < image->Width; x++) {
            // No index can exceed 255, so the scan can end here. An image without pixels yields 0.
            if (row[x] == 255) return 255;
            if (row[x] > highest) highest = row[x];
        }
    }
    return highest;
}

// What the pixel block holds: each face (six for a cube map) with its mip
// levels, block formats in whole blocks; plain levels after the first are
// packed rows. -1 for a format kind that is not known.
int64_t BaseImage_GetDataSize(const BASEIMAGE* image)
{
    const COLOR_FORMAT_DESC& f = image->ColorData;
    if (f.FormatKind > 7) return -1;
    // A count other than 6 is treated as a single face.
    const int64_t faces = image->GraphDataCount == 6 ? 6 : 1;
    if (f.FormatKind != 0) return BaseImage_BlockFaceSize(image) * faces;
    int64_t total = static_cast<int64_t>(image->Pitch) * image->Height;
    int64_t w = image->Width, h = image->Height;
    // Each side halves but never drops below 1. An 8 x 2 image with 4-byte pixels, pitch 32 and
    // three levels takes 64 + 16 + 8 = 88 bytes per face.
    for (int level = 1; level < image->MipMapCount; level++) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        total += w * h * f.PixelByte;
    }
    return total * faces;
}

float BaseImage_HalfToFloat(uint16_t half)
{
    if (half == 0) return 0.0f;
    uint32_t sign = half & 0x8000u;
    // The exponent bias is 15 in a half and 127 in a float, hence the 112. For 0x3C00 the exponent
    // 15 becomes 127, which is 1.0.
    uint32_t exponent = ((half & 0x7C00u) >> 10) + 112;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = sign << 16 | ((exponent << 23) & 0x7F800000u) | mantissa << 13;
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

uint16_t BaseImage_FloatToHalf(float value)
{
    uint32_t b = Bits(value);
    if (b == 0) return 0;
    int e = static_cast<int>((b & 0x7F800000u) >> 23) - 112;
    // Magnitudes below 2 to the power -15 have no exponent left after removing the bias
    // difference, so they become 0 and lose their sign.
    if (e < 0) return 0;
    if (e > 31) e = 31;
    // The low 13 mantissa bits are cut off, not rounded. For 1.0 the exponent is 127 - 112 = 15,
    // and 15 << 10 gives 0x3C00.
    return static_cast<uint16_t>(((b >> 16) & 0x8000u) | ((static_cast<uint32_t>(e) << 10) & 0x7C00u) |
                                 (((b & 0x7FFFFFu) >> 13) & 0x3FFu));
}

FLOAT_COLOR BaseImage_MakeFloatColor(float red, float green, float blue, float alpha)
{
    return FLOAT_COLOR{red, green, blue, alpha};
}

BYTE_COLOR BaseImage_MakeByteColor(int red, int green, int blue, int alpha)
{
    // The initialiser follows the structure's field order, blue first, while the parameters start
    // with red. The casts keep the low 8 bits, so 256 turns into 0.
    return BYTE_COLOR{static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red),
                      static_cast<uint8_t>(alpha)};
}

int BaseImage_SetPixelRGBA(BASEIMAGE* image, int x, int y, int red, int green, int blue, int alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (!Inside(image, x, y)) return -1;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    uint8_t* p = PixelAt(image, x, y);
    if (f.FloatTypeFlag) {
        // Float formats receive the 0 to 255 scale divided by 255 with no clamping, so 510 is
        // stored as 2.0.
        float values[4] = {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
        return StoreFloatChannels(p, f, values);
    }
    uint32_t packed = BaseImage_PackColor(&f, static_cast<unsigned>(red), static_cast<unsigned>(green),
                                          static_cast<unsigned>(blue), static_cast<unsigned>(alpha));
    if (f.PixelByte >= 1 && f.PixelByte <= 4) WritePixel(p, f.PixelByte, packed);
    return 0;
}

int BaseImage_SetPixelRGBAF(BASEIMAGE* image, int x, int y, float red, float green, float blue, float alpha)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return -1;
    if (!Inside(image, x, y)) return -1;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    uint8_t* p = PixelAt(image, x, y);
    float values[4] = {red, green, blue, alpha};
    if (f.FloatTypeFlag) return StoreFloatChannels(p, f, values);
    // A NaN has no byte value: it stores 0, like a component below 0.0.
    unsigned bytes[4];
    for (int k = 0; k < 4; k++) {
        // Clamping has to precede the cast, because converting a negative or too large float to
        // unsigned is undefined. The product is truncated: 0.5 gives 127.
        bytes[k] = !(values[k] > 0.0f) ? 0 : values[k] > 1.0f ? 255 : static_cast<unsigned>(values[k] * 255.0f);
    }
    uint32_t packed = BaseImage_PackColor(&f, bytes[0], bytes[1], bytes[2], bytes[3]);
    if (f.PixelByte >= 1 && f.PixelByte <= 4) WritePixel(p, f.PixelByte, packed);
    return 0;
}

int BaseImage_SetPixelPaletteCode(BASEIMAGE* image, int x, int y, int value)
{
    if (image->ColorData.FormatKind != 0 || image->ColorData.PixelByte != 1 || !Inside(image, x, y)) return -1;
    *PixelAt(image, x, y) = static_cast<uint8_t>(value);
    return 0;
}

int BaseImage_SetPaletteEntry(BASEIMAGE* image, int index, int red, int green, int blue, int alpha)
{
    if (index < 0 || index >= 256) return -1;
    // Masking keeps an out-of-range component from spilling into the next one; 256 is stored as 0.
    image->ColorData.Palette[index] = (static_cast<uint32_t>(alpha) & 0xFF) << 24 |
                                      (static_cast<uint32_t>(red) & 0xFF) << 16 |
                                      (static_cast<uint32_t>(green) & 0xFF) << 8 | (static_cast<uint32_t>(blue) & 0xFF);
    return 0;
}

// Run this after changing a format's widths, masks or depth, since packing and conversion merge
// NoneMask into the pixels they produce. A 32-bit format with three 8-bit channels in the low
// bytes and no alpha gets 0xFF000000.
void BaseImage_UpdateUnusedMask(COLOR_FORMAT_DESC* format)
{
    int used = format->RedWidth + format->GreenWidth + format->BlueWidth + format->AlphaWidth;
    if (used == format->ColorBitDepth) {
        format->NoneMask = 0;
        return;
    }
    // Shifting a 32-bit value by 32 is undefined, so full depth needs its own case.
    uint32_t all = format->ColorBitDepth >= 32 ? 0xFFFFFFFFu : (1u << format->ColorBitDepth) - 1;
    format->NoneMask = all & ~(format->RedMask | format->GreenMask | format->BlueMask | format->AlphaMask);
}

int BaseImage_Turn180(BASEIMAGE* image)
{
    if (image->ColorData.FormatKind != 0) return -1;
    int bytes = image->ColorData.PixelByte;
    if (bytes < 1 || bytes > 4) return 0;
    int w = image->Width;
    int h = image->Height;
    // Each pixel of the upper half trades places with the one opposite through the centre;
    // continuing past h / 2 would undo the turn.
    for (int y = 0; y < h / 2; y++) {
        for (int x = 0; x < w; x++) SwapPixels(PixelAt(image, x, y), PixelAt(image, w - 1 - x, h - 1 - y), bytes);
    }
    // With an odd height the middle row is its own opposite, so it only needs mirroring: row 1 of
    // a 3-row image.
    if (h % 2 == 1) MirrorRow(PixelAt(image, 0, (h - 1) / 2), w, bytes);
    return 0;
}

int BaseImage_MirrorHorizontalPlain(BASEIMAGE* image)
{
    if (image->ColorData.FormatKind != 0) return -1;
    return MirrorRows(image);
}

int BaseImage_FlipVertical(BASEIMAGE* image)
{
    if (image->ColorData.FormatKind != 0) return -1;
    int bytes = image->ColorData.PixelByte;
    if (bytes < 1 || bytes > 4) return 0;
    for (int y = 0; y < image->Height / 2; y++) {
        uint8_t* top = PixelAt(image, 0, y);
        uint8_t* bottom = PixelAt(image, 0, image->Height - 1 - y);
        // Only Width pixels are exchanged, so padding bytes at the end of a row stay where they
        // are. The middle row of an odd height is not touched.
        for (int x = 0; x < image->Width; x++) SwapPixels(top + x * bytes, bottom + x * bytes, bytes);
    }
    return 0;
}

int BaseImage_MirrorHorizontal(BASEIMAGE* image)
{
    // An empty image fails here, whereas BaseImage_MirrorHorizontalPlain returns 0 for an empty
    // plain image.
    if (image->Width == 0 || image->Height == 0) return -1;
    return MirrorRows(image);
}

int BaseImage_ScaleCopyRect(int srcX1, int srcY1, int srcX2, int srcY2, BASEIMAGE* source, int dstX1, int dstY1,
                            int dstX2, int dstY2, BASEIMAGE* destination, int filter)
{
    // The right and bottom edges are exclusive, so x2 may equal the width. Empty or reversed
    // rectangles are refused, which also keeps dw and dh from being zero in the divisions below.
    auto valid = [](int x1, int y1, int x2, int y2, const BASEIMAGE* image) {
        return x1 < x2 && y1 < y2 && x1 >= 0 && x1 < image->Width && y1 >= 0 && y1 < image->Height && x2 > 0 &&
               x2 <= image->Width && y2 > 0 && y2 <= image->Height;
    };
    if (!valid(srcX1, srcY1, srcX2, srcY2, source) || !valid(dstX1, dstY1, dstX2, dstY2, destination)) return -1;
    uint32_t w = static_cast<uint32_t>(srcX2 - srcX1), h = static_cast<uint32_t>(srcY2 - srcY1);
    uint32_t dw = static_cast<uint32_t>(dstX2 - dstX1), dh = static_cast<uint32_t>(dstY2 - dstY1);
    // Equal sizes are handed to the plain copy, so filter has no effect there.
    if (w == dw && h == dh) {
        return BaseImage_CopyRectTo(srcX1, srcY1, static_cast<int>(w), static_cast<int>(h), dstX1, dstY1, source,
                                    destination);
    }
    // Positions advance in 16.16 fixed point, in 64 bits so that large sizes cannot overflow.
    // Going from 3 columns to 2 gives a step of 98304, or 1.5, and samples columns 0 and 1. The
    // step rounds down, so sampling stays left of srcX2.
    uint64_t stepX = (static_cast<uint64_t>(w) << 16) / dw;
    uint64_t stepY = (static_cast<uint64_t>(h) << 16) / dh;
    uint64_t fy = static_cast<uint64_t>(srcY1) << 16;
    for (uint32_t row = 0; row < dh; row++, fy += stepY) {
        uint64_t fx = static_cast<uint64_t>(srcX1) << 16;
        for (uint32_t column = 0; column < dw; column++, fx += stepX) {
            int sx = static_cast<int>(fx >> 16), sy = static_cast<int>(fy >> 16);
            // Starting from zeros gives a defined value to channels that the getter leaves
            // unwritten.
            int c[4] = {0, 0, 0, 0};
            if (filter != 1) {
                BaseImage_GetPixelRGBA(source, sx, sy, &c[0], &c[1], &c[2], &c[3]);
            } else {
                // Neighbours past the source's edge take the edge pixel.
                int nx = sx + 1 < source->Width ? sx + 1 : sx;
                int ny = sy + 1 < source->Height ? sy + 1 : sy;
                int s[4][4] = {};
                const int at[4][2] = {{sx, sy}, {nx, sy}, {sx, ny}, {nx, ny}};
                for (int i = 0; i < 4; i++) BaseImage_GetPixelRGBA(source, at[i][0], at[i][1], &s[i][0], &s[i][1], &s[i][2], &s[i][3]);
                uint32_t lx = static_cast<uint32_t>(fx & 0xFFFF), ly = static_cast<uint32_t>(fy & 0xFFFF);
                uint32_t gx = 0xFFFF - lx, gy = 0xFFFF - ly;
                // The four weights are the products of the horizontal and vertical shares. The
                // largest product, 65535 * 65535 = 4294836225, still fits in 32 bits; shares
                // counted up to 0x10000 could wrap to 0.
                uint32_t weights[4] = {gx * gy >> 16, lx * gy >> 16, gx * ly >> 16, lx * ly >> 16};
                for (int k = 0; k < 4; k++) {
                    uint64_t sum = 0;
                    for (int i = 0; i < 4; i++) sum += static_cast<uint64_t>(s[i][k]) * weights[i];
                    c[k] = static_cast<int>(sum >> 16);
                }
            }
            BaseImage_SetPixelRGBA(destination, dstX1 + static_cast<int>(column), dstY1 + static_cast<int>(row), c[0],
                                   c[1], c[2], c[3]);
        }
    }
    return 0;
}

int Math_AbsInt(int value)
{
    // The smallest int has no positive counterpart and negating it would overflow, so it is
    // returned unchanged and callers can still receive a negative number.
    if (value == INT32_MIN) return value;
    return value < 0 ? -value : value;
}

} // namespace Harvo

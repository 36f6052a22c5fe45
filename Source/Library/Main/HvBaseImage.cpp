// Base images: start-up and shut-down of the image module.
// Image files land with the image subsystem; until then images are plain
// 32-bit records, and what needs a decoder or the conversion engine fails.
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvMemory.h"
#include "Windows/HvWinAPI.h"

#include <cstring>

namespace Harvo {

namespace {

int IsPlain32(const COLOR_FORMAT_DESC& format)
{
    return format.PixelByte == 4 && format.RedMask == 0xFF0000 && format.GreenMask == 0xFF00 &&
           format.BlueMask == 0xFF;
}

uint32_t PackChannel(int value, int width, int shift)
{
    if (width == 0) return 0;
    uint32_t v = static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    return (v >> (8 - width)) << shift;
}

} // namespace

int BaseImage_Initialize()
{
    return 0;
}

int BaseImage_Terminate()
{
    return 0;
}

unsigned int MakeColorCode(int red, int green, int blue)
{
    if (GraphicsState.HardwareFlag || GetScreenBitDepth() != 16) {
        return 0xFF000000u | (static_cast<unsigned>(red & 0xFF) << 16) | (static_cast<unsigned>(green & 0xFF) << 8) |
               static_cast<unsigned>(blue & 0xFF);
    }
    return (static_cast<unsigned>(red & 0xF8) << 8) | (static_cast<unsigned>(green & 0xFC) << 3) |
           (static_cast<unsigned>(blue & 0xF8) >> 3);
}

namespace {

// The lowest run of set bits of a mask: its shift and width; 0 and 0 for an empty mask.
void MaskRun(uint32_t mask, int* shift, int* width)
{
    *shift = 0;
    *width = 0;
    if (mask == 0) return;
    while (((mask >> *shift) & 1) == 0) (*shift)++;
    while (*shift + *width < 32 && ((mask >> (*shift + *width)) & 1) != 0) (*width)++;
}

} // namespace

int BaseImage_DescribeFromMasks(COLOR_FORMAT_DESC* format, int bits, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t alpha, int channels, int channelBits, int floatFlag)
{
    memset(format, 0, sizeof(*format));
    if (channels != 0 && channelBits != 0) {
        format->ChannelNum = channels;
        format->ChannelBitDepth = channelBits;
        format->FloatTypeFlag = floatFlag;
        format->PixelByte = channels * channelBits / 8;
        return 0;
    }
    format->ColorBitDepth = bits;
    format->PixelByte = bits / 8;
    format->RedMask = red;
    format->GreenMask = green;
    format->BlueMask = blue;
    format->AlphaMask = alpha;
    uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    format->NoneMask = all & ~(red | green | blue | alpha);
    MaskRun(red, &format->RedShift, &format->RedWidth);
    MaskRun(green, &format->GreenShift, &format->GreenWidth);
    MaskRun(blue, &format->BlueShift, &format->BlueWidth);
    MaskRun(alpha, &format->AlphaShift, &format->AlphaWidth);
    MaskRun(format->NoneMask, &format->NoneLoc, &format->NoneWidth);
    return 0;
}

int BaseImage_CreateXRGB8(int width, int height, BASEIMAGE* out)
{
    if (width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000) return -1;
    memset(out, 0, sizeof(*out));
    BaseImage_DescribeXRGB8(&out->ColorData);
    out->Width = width;
    out->Height = height;
    out->Pitch = width * 4;
    out->GraphData = Memory_AllocZero(static_cast<size_t>(out->Pitch) * height, HV_HERE);
    if (out->GraphData == nullptr) return -1;
    out->GraphDataCount = 1;
    return 0;
}

int BaseImage_CopyTo(int x, int y, const BASEIMAGE* source, BASEIMAGE* destination)
{
    if (!IsPlain32(source->ColorData) || !IsPlain32(destination->ColorData)) return -1;
    if (x < 0 || y < 0 || x + source->Width > destination->Width || y + source->Height > destination->Height) return -1;
    for (int row = 0; row < source->Height; row++) {
        const uint8_t* from = static_cast<const uint8_t*>(source->GraphData) + static_cast<size_t>(row) * source->Pitch;
        uint8_t* to = static_cast<uint8_t*>(destination->GraphData) +
                      static_cast<size_t>(row + y) * destination->Pitch + static_cast<size_t>(x) * 4;
        memcpy(to, from, static_cast<size_t>(source->Width) * 4);
    }
    return 0;
}

uint32_t BaseImage_PackColor(const COLOR_FORMAT_DESC* format, int red, int green, int blue, int alpha)
{
    return PackChannel(red, format->RedWidth, format->RedShift) |
           PackChannel(green, format->GreenWidth, format->GreenShift) |
           PackChannel(blue, format->BlueWidth, format->BlueShift) |
           PackChannel(alpha, format->AlphaWidth, format->AlphaShift) | format->NoneMask;
}

int BaseImage_Free(BASEIMAGE* image)
{
    if (image->GraphData != nullptr) Memory_Free(image->GraphData);
    memset(image, 0, sizeof(*image));
    return 0;
}

int BaseImage_FreeLoaded(BASEIMAGE* image)
{
    return BaseImage_Free(image);
}

int BaseImage_MakeSubView(const BASEIMAGE* image, int x1, int y1, int x2, int y2, BASEIMAGE* out)
{
    if (x1 < 0 || y1 < 0 || x2 <= x1 || y2 <= y1 || x2 > image->Width || y2 > image->Height) return -1;
    if (image->ColorData.MaxPaletteNo != 0 || image->MipMapCount > 1) return -1;
    *out = *image;
    out->Width = x2 - x1;
    out->Height = y2 - y1;
    out->GraphData = static_cast<uint8_t*>(image->GraphData) + static_cast<size_t>(y1) * image->Pitch +
                     static_cast<size_t>(x1) * image->ColorData.PixelByte;
    return 0;
}

void BaseImage_DescribeARGB8(COLOR_FORMAT_DESC* format)
{
    BaseImage_DescribeFromMasks(format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0, 0);
}

void BaseImage_DescribeXRGB8(COLOR_FORMAT_DESC* format)
{
    BaseImage_DescribeFromMasks(format, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
}

int BaseImage_ConvertBlt(void*, int, const COLOR_FORMAT_DESC*, const void*, int, const COLOR_FORMAT_DESC*, const void*,
                         int, const COLOR_FORMAT_DESC*, POINT, const RECT*, int, int, int, int, int, int, int, int)
{
    return -1;
}

int BaseImage_LoadColorAlphaW(const wchar_t*, const void*, size_t, BASEIMAGE*)
{
    return -1;
}

HBITMAP BaseImage_CreateDIBFromFileW(const wchar_t*, int, const BASEIMAGE*)
{
    return nullptr;
}

HBITMAP CreateDIBGraph(const BITMAPINFOHEADER* header, const void* rows, int, const BASEIMAGE*)
{
    WinAPI_EnsureLoaded();
    if (header->biWidth <= 0 || header->biHeight == 0 || header->biBitCount == 0) return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    size_t stride = ((static_cast<size_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
    void* bits = nullptr;
    HBITMAP bitmap = WinAPI.CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS,
                                             &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) return bitmap;
    memcpy(bits, rows, stride * static_cast<size_t>(height));
    return bitmap;
}

} // namespace Harvo

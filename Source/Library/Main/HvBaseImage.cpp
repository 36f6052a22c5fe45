// Base images: start-up and shut-down of the image module, pixel access by
// channel, and loading through a table of image readers (empty until the image
// subsystem installs its readers, so until then no file decodes); what needs
// the conversion engine or a block decoder fails. Owns BASEIMAGE_LOADER_SETTINGS.
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "Windows/HvWinAPI.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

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


BASEIMAGE_LOADER_SETTINGS BaseImageLoader;

namespace {

int IsBlockKind(int kind)
{
    return kind >= 1 && kind <= 11;
}

uint32_t ReadPixelValue(const BASEIMAGE* image, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(image->GraphData) + static_cast<size_t>(y) * image->Pitch +
                       static_cast<size_t>(x) * image->ColorData.PixelByte;
    switch (image->ColorData.PixelByte) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    case 3:
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    default:
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
}

void WritePixelValue(BASEIMAGE* image, int x, int y, uint32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(image->GraphData) + static_cast<size_t>(y) * image->Pitch +
                 static_cast<size_t>(x) * image->ColorData.PixelByte;
    for (int i = 0; i < image->ColorData.PixelByte; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

int ScaleChannel(uint32_t pixel, int width, int shift)
{
    if (width == 0) return 0;
    uint32_t max = (1u << width) - 1;
    return static_cast<int>((((pixel >> shift) & max) * 255 + max / 2) / max);
}

int IsReadablePixel(const BASEIMAGE* image, int x, int y)
{
    const COLOR_FORMAT_DESC& f = image->ColorData;
    if (image->GraphData == nullptr || IsBlockKind(f.FormatKind) || f.ChannelNum != 0) return 0;
    if (f.PixelByte < 1 || f.PixelByte > 4) return 0;
    return x >= 0 && y >= 0 && x < image->Width && y < image->Height;
}

} // namespace

int BaseImage_CreateWithFormat(int width, int height, const COLOR_FORMAT_DESC* format, BASEIMAGE* out)
{
    memset(out, 0, sizeof(*out));
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || format->PixelByte <= 0) return -1;
    out->ColorData = *format;
    out->Width = width;
    out->Height = height;
    out->Pitch = (width * format->PixelByte + 3) / 4 * 4;
    out->GraphData = Memory_AllocZero(static_cast<size_t>(out->Pitch) * height, HV_HERE);
    if (out->GraphData == nullptr) return -1;
    out->MipMapCount = 0;
    out->GraphDataCount = 0;
    return 0;
}

int BaseImage_CreateARGB8(int width, int height, BASEIMAGE* out)
{
    COLOR_FORMAT_DESC format;
    BaseImage_DescribeARGB8(&format);
    return BaseImage_CreateWithFormat(width, height, &format, out);
}

void BaseImage_UnpackColor(const COLOR_FORMAT_DESC* format, uint32_t pixel, int* r, int* g, int* b, int* a)
{
    if (r != nullptr) *r = ScaleChannel(pixel, format->RedWidth, format->RedShift);
    if (g != nullptr) *g = ScaleChannel(pixel, format->GreenWidth, format->GreenShift);
    if (b != nullptr) *b = ScaleChannel(pixel, format->BlueWidth, format->BlueShift);
    if (a != nullptr) *a = ScaleChannel(pixel, format->AlphaWidth, format->AlphaShift);
}

int BaseImage_GetPixelRGBA(const BASEIMAGE* image, int x, int y, int* r, int* g, int* b, int* a)
{
    if (!IsReadablePixel(image, x, y)) return -1;
    uint32_t value = ReadPixelValue(image, x, y);
    const COLOR_FORMAT_DESC& f = image->ColorData;
    if (f.MaxPaletteNo != 0 && f.PixelByte == 1) {
        uint32_t entry = f.Palette[value & 0xFF];
        if (r != nullptr) *r = static_cast<int>((entry >> 16) & 0xFF);
        if (g != nullptr) *g = static_cast<int>((entry >> 8) & 0xFF);
        if (b != nullptr) *b = static_cast<int>(entry & 0xFF);
        if (a != nullptr) *a = static_cast<int>(entry >> 24);
        return 0;
    }
    BaseImage_UnpackColor(&f, value, r, g, b, a);
    return 0;
}

int BaseImage_SetPixelRGBA(BASEIMAGE* image, int x, int y, int r, int g, int b, int a)
{
    if (!IsReadablePixel(image, x, y) || image->ColorData.MaxPaletteNo != 0) return -1;
    WritePixelValue(image, x, y, BaseImage_PackColor(&image->ColorData, r, g, b, a));
    return 0;
}

uint32_t BaseImage_GetPixelARGB8(const BASEIMAGE* image, int x, int y)
{
    int r = 0, g = 0, b = 0, a = 0;
    if (BaseImage_GetPixelRGBA(image, x, y, &r, &g, &b, &a) < 0) return 0;
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

void BaseImage_UpdateUnusedMask(COLOR_FORMAT_DESC* format)
{
    if (format->ChannelNum != 0 || IsBlockKind(format->FormatKind)) return;
    int bits = format->ColorBitDepth;
    uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    format->NoneMask = all & ~(format->RedMask | format->GreenMask | format->BlueMask | format->AlphaMask);
    MaskRun(format->NoneMask, &format->NoneLoc, &format->NoneWidth);
}

void BaseImage_MirrorHorizontal(BASEIMAGE* image)
{
    int bytes = image->ColorData.PixelByte;
    if (image->GraphData == nullptr || bytes <= 0 || IsBlockKind(image->ColorData.FormatKind)) return;
    for (int y = 0; y < image->Height; y++) {
        uint8_t* row = static_cast<uint8_t*>(image->GraphData) + static_cast<size_t>(y) * image->Pitch;
        for (int l = 0, r = image->Width - 1; l < r; l++, r--) {
            for (int i = 0; i < bytes; i++) {
                uint8_t t = row[l * bytes + i];
                row[l * bytes + i] = row[r * bytes + i];
                row[r * bytes + i] = t;
            }
        }
    }
}

size_t BaseImage_GetPixelDataSize(const BASEIMAGE* image)
{
    int kind = image->ColorData.FormatKind;
    int levels = image->MipMapCount > 1 ? image->MipMapCount : 1;
    size_t level = 0;
    if (kind >= 1 && kind <= 7) {
        size_t blockBytes = kind == 1 ? 8 : 16;
        level = static_cast<size_t>((image->Width + 3) / 4) * static_cast<size_t>((image->Height + 3) / 4) * blockBytes;
    } else {
        level = static_cast<size_t>(image->Pitch) * static_cast<size_t>(image->Height);
    }
    size_t total = 0;
    for (int i = 0; i < levels; i++) {
        total += level;
        level = level / 4 < 8 ? 8 : level / 4;
    }
    int faces = image->GraphDataCount > 1 ? image->GraphDataCount : 1;
    return total * static_cast<size_t>(faces);
}

int BaseImage_ExpandBlockCompressed(BASEIMAGE* image, int)
{
    return IsBlockKind(image->ColorData.FormatKind) ? -1 : 0;
}

int BaseImage_CreateFromBitmapInfo(const BITMAPINFO* info, const void* pixels, BASEIMAGE* out, int)
{
    memset(out, 0, sizeof(*out));
    if (info == nullptr || pixels == nullptr) return -1;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bits = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight == 0 || (bits != 16 && bits != 24 && bits != 32)) return -1;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return -1;
    COLOR_FORMAT_DESC format;
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
        BaseImage_DescribeFromMasks(&format, bits, masks[0], masks[1], masks[2], 0, 0, 0, 0);
    } else if (bits == 16) {
        BaseImage_DescribeFromMasks(&format, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0);
    } else {
        BaseImage_DescribeFromMasks(&format, bits, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0);
    }
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (BaseImage_CreateWithFormat(h.biWidth, height, &format, out) < 0) return -1;
    size_t stride = (static_cast<size_t>(h.biWidth) * bits + 31) / 32 * 4;
    size_t rowBytes = static_cast<size_t>(h.biWidth) * format.PixelByte;
    for (int y = 0; y < height; y++) {
        int sourceRow = h.biHeight < 0 ? y : height - 1 - y;
        memcpy(static_cast<uint8_t*>(out->GraphData) + static_cast<size_t>(y) * out->Pitch,
               static_cast<const uint8_t*>(pixels) + static_cast<size_t>(sourceRow) * stride, rowBytes);
    }
    return 1;
}

void BaseImage_InitLoadParam(BASEIMAGE_LOAD_PARAM* param, int)
{
    param->ConvertFlag = 1;
    param->UseTransparentColor = BaseImageLoader.UseTransparentColor;
    param->TransparentColor = BaseImageLoader.TransparentColor;
    param->Readers = BaseImageLoader.Readers;
    param->ReaderCount = BaseImageLoader.Readers != nullptr ? BaseImageLoader.ReaderCount : 0;
}

void BaseImage_SetReaders(const BASEIMAGE_READER* readers, int count)
{
    BaseImageLoader.Readers = count > 0 ? readers : nullptr;
    BaseImageLoader.ReaderCount = count > 0 ? count : 0;
}

int BaseImage_MakeAlphaFileName(const wchar_t* fileName, wchar_t* out, size_t capacity)
{
    size_t length = wcslen(fileName);
    size_t dot = length;
    for (size_t i = length; i > 0; i--) {
        wchar_t c = fileName[i - 1];
        if (c == L'\\' || c == L'/') break;
        if (c == L'.') {
            dot = i - 1;
            break;
        }
    }
    if (length + 3 > capacity) return -1;
    memcpy(out, fileName, dot * sizeof(wchar_t));
    out[dot] = L'_';
    out[dot + 1] = L'a';
    memcpy(out + dot + 2, fileName + dot, (length - dot + 1) * sizeof(wchar_t));
    return 0;
}

namespace {

constexpr int64_t LOAD_FILE_LIMIT = 0x7FFFFFFF;

// Reads a whole file through the file-access table into new memory; null when it cannot be read.
void* ReadWholeFile(const wchar_t* fileName, size_t* size)
{
    uintptr_t stream = File_SourceOpen(fileName, 0, 1, 0);
    if (stream == 0) return nullptr;
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    size_t bytes = length > 0 && length <= LOAD_FILE_LIMIT ? static_cast<size_t>(length) : 0;
    void* data = bytes != 0 ? Memory_Alloc(bytes, HV_HERE) : nullptr;
    if (data != nullptr && File_SourceRead(data, 1, bytes, stream) != bytes) {
        Memory_Free(data);
        data = nullptr;
    }
    File_SourceClose(stream);
    *size = data != nullptr ? bytes : 0;
    return data;
}

int DecodeWithReaders(const BASEIMAGE_LOAD_PARAM* param, const void* data, size_t size, BASEIMAGE* out)
{
    memset(out, 0, sizeof(*out));
    if (data == nullptr || size == 0) return -1;
    for (int i = 0; i < param->ReaderCount; i++) {
        if (param->Readers[i] != nullptr && param->Readers[i](data, size, out) == 0) return 0;
        memset(out, 0, sizeof(*out));
    }
    return -1;
}

int DecodeSource(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* fileName, const void* memory, size_t size,
                 int fromMemory, BASEIMAGE* out)
{
    if (fromMemory) return DecodeWithReaders(param, memory, size, out);
    if (fileName == nullptr) return -1;
    size_t fileSize = 0;
    void* data = ReadWholeFile(fileName, &fileSize);
    int result = DecodeWithReaders(param, data, fileSize, out);
    Memory_Free(data);
    return result;
}

// Converts to A8R8G8B8 and clears every pixel of the transparent colour.
int ClearTransparentPixels(const BASEIMAGE_LOAD_PARAM* param, BASEIMAGE* image)
{
    BASEIMAGE converted;
    if (BaseImage_CreateARGB8(image->Width, image->Height, &converted) < 0) return -1;
    uint32_t key = param->TransparentColor & 0xFFFFFF;
    for (int y = 0; y < image->Height; y++) {
        for (int x = 0; x < image->Width; x++) {
            uint32_t pixel = BaseImage_GetPixelARGB8(image, x, y);
            if (image->ColorData.AlphaWidth == 0) pixel |= 0xFF000000u;
            if ((pixel & 0xFFFFFF) == key) pixel = 0;
            BaseImage_SetPixelRGBA(&converted, x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF,
                                   pixel >> 24);
        }
    }
    BaseImage_FreeLoaded(image);
    *image = converted;
    return 0;
}

} // namespace

int BaseImage_LoadColorAlphaWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* fileName,
                                       const void* memory, size_t size, int fromMemory, const void* alphaMemory,
                                       size_t alphaSize, int alphaFromMemory, BASEIMAGE* color, BASEIMAGE* alpha,
                                       int mirror, int colorKeyOff)
{
    if (alpha != nullptr) memset(alpha, 0, sizeof(*alpha));
    if (DecodeSource(param, fileName, memory, size, fromMemory, color) < 0) return -1;
    if (!colorKeyOff && param->ConvertFlag && param->UseTransparentColor && ClearTransparentPixels(param, color) < 0) {
        BaseImage_FreeLoaded(color);
        return -1;
    }
    if (mirror) BaseImage_MirrorHorizontal(color);
    if (alpha == nullptr) return 1;
    int alphaResult = -1;
    if (alphaFromMemory) {
        alphaResult = alphaMemory != nullptr ? DecodeWithReaders(param, alphaMemory, alphaSize, alpha) : -1;
    } else if (fileName != nullptr) {
        wchar_t alphaName[1024];
        if (BaseImage_MakeAlphaFileName(fileName, alphaName, 1024) == 0) {
            alphaResult = DecodeSource(param, alphaName, nullptr, 0, 0, alpha);
        }
    }
    if (alphaResult < 0) return 1;
    if (mirror) BaseImage_MirrorHorizontal(alpha);
    return 0;
}

} // namespace Harvo

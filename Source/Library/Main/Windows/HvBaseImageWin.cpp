// Base images, Windows half: GDI bitmaps (DIB sections) made from DIBs and
// image files, images made from DIBs (through GDI for the forms not read
// directly), the desktop capture and the layered
// window entry points, and the image view of a DIB section's pixels that the
// graph copies read. No state.
// Calls: HvD3D11Wrap, HvGraphicsD3D11Desktop, HvWindowShape, ../HvBaseImage,
// ../HvBaseImageBmp, ../HvBaseImageCopy, ../HvBaseImageLoad,
// ../HvBaseImagePixel; reads the records of HvGraphicsWin, HvWindow.
#include "../HvBaseImage.h"
#include "HvGraphicsD3D11.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvWindow.h"
#include "../HvWindowShape.h"
#include "HvWinAPI.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr size_t ALPHA_NAME_BYTES = 512;
constexpr DWORD DIB_ALPHA_BITFIELDS = 6; // bit fields with an alpha mask

int Bits(const COLOR_FORMAT_DESC* format)
{
    return format == nullptr ? 0 : format->ColorBitDepth;
}

// The colour table of a 1-, 4- or 8-bit target: as many of its palette entries as the bits index, with
// the reserved byte 0. Its size in bytes, or 0 for a bit count no DIB has.
size_t TargetPalette(const COLOR_FORMAT_DESC* target, RGBQUAD* table)
{
    int bits = Bits(target);
    if (bits != 1 && bits != 4 && bits != 8) return 0;
    size_t count = size_t(1) << bits;
    for (size_t i = 0; i < count; i++) {
        uint32_t entry = target->Palette[i];
        table[i] = RGBQUAD{static_cast<BYTE>(entry), static_cast<BYTE>(entry >> 8), static_cast<BYTE>(entry >> 16), 0};
    }
    return count * sizeof(RGBQUAD);
}

// The uncompressed DIB layouts of 16 and 24 bits.
void DescribePlainDib(COLOR_FORMAT_DESC* format, int bits)
{
    if (bits == 16) BaseImage_DescribeX1R5G5B5(format);
    else BaseImage_DescribeRGB8(format);
}

} // namespace

int BaseImageWin_DrawDibTo24(const BITMAPINFO* info, const void* bits, int width, int height, void** pixels,
                             int* pitch)
{
    WinAPI_EnsureLoaded();
    HDC dc = WinAPI.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof(header));
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    void* sectionBits = nullptr;
    HBITMAP bitmap = WinAPI.CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                             &sectionBits, nullptr, 0);
    if (bitmap == nullptr || sectionBits == nullptr) {
        Log_AddTextW(L"ＤＩＢの作成に失敗しました3\n");
        if (bitmap != nullptr) WinAPI.DeleteObject(bitmap);
        if (dc != nullptr) WinAPI.DeleteDC(dc);
        return -1;
    }
    BITMAP record;
    memset(&record, 0, sizeof(record));
    WinAPI.GetObjectA(bitmap, sizeof(record), &record);
    size_t rowSize = (static_cast<size_t>(record.bmWidthBytes) + 3) / 4 * 4;
    size_t rows = static_cast<size_t>(record.bmHeight < 0 ? -record.bmHeight : record.bmHeight);
    HGDIOBJ previous = WinAPI.SelectObject(dc, bitmap);
    WinAPI.SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                             static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
    WinAPI.SelectObject(dc, previous);
    WinAPI.DeleteDC(dc);
    void* block = Memory_Alloc(rowSize * rows == 0 ? 1 : rowSize * rows, HV_HERE);
    if (block == nullptr) {
        Log_AddTextW(L"２４ビットカラー化したグラフィックを格納するメモリ領域の確保に失敗しました\n");
        WinAPI.DeleteObject(bitmap);
        return -1;
    }
    memcpy(block, sectionBits, rowSize * rows);
    WinAPI.DeleteObject(bitmap);
    *pixels = block;
    *pitch = static_cast<int>(rowSize);
    return 0;
}

int BaseImage_ConvertFromDIB(const BITMAPINFO* info, const void* pixels, BASEIMAGE* image, int copyFlag)
{
    memset(image, 0, sizeof(*image));
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || pixels == nullptr) return -1;
    image->Width = h.biWidth;
    image->Height = Math_AbsInt(h.biHeight);
    int bits = h.biBitCount;
    COLOR_FORMAT_DESC& f = image->ColorData;
    // Bit fields are read here top-down, and bottom-up too when they carry an alpha mask or have 24 bits: GDI
    // would draw them without alpha, and black for the alpha form and for 24 bits, which it takes no masks for.
    bool described = BaseImage_DescribeDibBitFields(&h, &f) == 0;
    bool fields = described && (h.biHeight < 0 || f.AlphaWidth != 0 || bits == 24);
    bool maskBits = bits == 16 || bits == 24 || bits == 32;
    bool maskForm = (h.biCompression == BI_BITFIELDS || h.biCompression == DIB_ALPHA_BITFIELDS) && maskBits;
    // Masks that overlap or are no single run of bits give no colours to read by: refused, not drawn black.
    if (maskForm && !described && (h.biHeight < 0 || bits == 24)) return -1;
    bool plain = h.biHeight < 0 && h.biCompression == BI_RGB;
    // A top-down 32-bit DIB without bit fields has no layout here to read it by.
    if (plain && bits == 32) return -1;
    bool direct = fields || (plain && (bits == 16 || bits == 24));
    if (!direct) {
        void* block = nullptr;
        int pitch = 0;
        if (BaseImageWin_DrawDibTo24(info, pixels, image->Width, image->Height, &block, &pitch) != 0) return -1;
        BaseImage_DescribeRGB8(&image->ColorData);
        image->Pitch = pitch;
        image->GraphData = block;
        return 1;
    }
    if (!fields) DescribePlainDib(&f, bits);
    BaseImage_UpdateUnusedMask(&f);
    int64_t pitch = (static_cast<int64_t>(image->Width) * f.PixelByte + 3) / 4 * 4;
    if (pitch * image->Height > INT32_MAX) return -1;
    image->Pitch = static_cast<int>(pitch);
    bool bottomUp = h.biHeight > 0;
    if (copyFlag != 1 && !bottomUp) {
        image->GraphData = const_cast<void*>(pixels);
        return copyFlag;
    }
    size_t rowBytes = static_cast<size_t>(pitch);
    image->GraphData = Memory_Alloc(rowBytes * image->Height, HV_HERE);
    if (image->GraphData == nullptr) return -1;
    // A bottom-up DIB stores its top row last.
    for (int y = 0; y < image->Height; y++) {
        int stored = bottomUp ? image->Height - 1 - y : y;
        memcpy(static_cast<uint8_t*>(image->GraphData) + y * rowBytes,
               static_cast<const uint8_t*>(pixels) + stored * rowBytes, rowBytes);
    }
    return 1;
}

HBITMAP CreateDIBGraph(const BITMAPINFO* info, const void* pixels, int reverse, COLOR_FORMAT_DESC* target)
{
    WinAPI_EnsureLoaded();
    if (info == nullptr || pixels == nullptr) return nullptr;
    const BITMAPINFOHEADER& source = info->bmiHeader;
    HDC dc = WinAPI.CreateCompatibleDC(nullptr);
    size_t tableBytes = 0;
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof(header));
    header.biSize = sizeof(header);
    header.biWidth = source.biWidth;
    header.biHeight = -Math_AbsInt(source.biHeight);
    header.biPlanes = 1;
    const void* table = nullptr;
    uint32_t masks[3] = {};
    RGBQUAD palette[256];
    bool no16 = BaseImageState.NoUse16BitDIB == 1 || BaseImage_GetDitherMode() != 0;
    if (target == nullptr || (Bits(target) == 16 && no16)) {
        if (source.biBitCount == 8) {
            header.biBitCount = 8;
            header.biCompression = source.biCompression;
            table = info->bmiColors;
            tableBytes = 256 * sizeof(RGBQUAD);
        } else {
            header.biBitCount = 24;
            header.biCompression = BI_RGB;
            if (target != nullptr) BaseImage_DescribeRGB8(target);
        }
    } else if (Bits(target) == 16 || (Bits(target) > 24 && source.biBitCount != 24)) {
        header.biCompression = BI_BITFIELDS;
        masks[0] = target->RedMask;
        masks[1] = target->GreenMask;
        masks[2] = target->BlueMask;
        table = masks;
        tableBytes = sizeof(masks);
        header.biBitCount = static_cast<WORD>(Bits(target));
    } else {
        if (Bits(target) == 32) BaseImage_DescribeRGB8(target);
        header.biCompression = BI_RGB;
        header.biBitCount = static_cast<WORD>(Bits(target));
        if (Bits(target) <= 8) {
            // A palette target lends the section its own colours, so GDI picks the nearest entry per pixel.
            tableBytes = TargetPalette(target, palette);
            table = palette;
            if (tableBytes == 0) {
                Log_AddTextW(L"ＤＩＢの作成に失敗しました3\n");
                WinAPI.DeleteDC(dc);
                return nullptr;
            }
        }
    }
    BITMAPINFO* made = static_cast<BITMAPINFO*>(Memory_Alloc(sizeof(header) + tableBytes, HV_HERE));
    if (made == nullptr) {
        Log_AddTextW(L"メモリの確保に失敗しました in CreateDIBGraph \n");
        WinAPI.DeleteDC(dc);
        return nullptr;
    }
    memcpy(made, &header, sizeof(header));
    if (tableBytes != 0) memcpy(made->bmiColors, table, tableBytes);
    void* bits = nullptr;
    HBITMAP bitmap = WinAPI.CreateDIBSection(dc, made, DIB_RGB_COLORS, &bits, nullptr, 0);
    Memory_Free(made);
    if (bitmap == nullptr) {
        Log_AddTextW(L"ＤＩＢの作成に失敗しました3\n");
        WinAPI.DeleteDC(dc);
        return nullptr;
    }
    if (bits == nullptr) {
        Log_AddTextW(L"ＤＩＢの作成に失敗しました2\n");
        WinAPI.DeleteObject(bitmap);
        WinAPI.DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ previous = WinAPI.SelectObject(dc, bitmap);
    int width = source.biWidth;
    int height = Math_AbsInt(source.biHeight);
    if (reverse) {
        WinAPI.StretchDIBits(dc, 0, 0, width, source.biHeight, width - 1, 0, -width, height, pixels, info,
                             DIB_RGB_COLORS, SRCCOPY);
    } else {
        WinAPI.SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                 static_cast<UINT>(height), pixels, info, DIB_RGB_COLORS);
    }
    WinAPI.SelectObject(dc, previous);
    WinAPI.DeleteDC(dc);
    return bitmap;
}

HBITMAP BaseImage_CreateDIBW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, int reverse,
                             COLOR_FORMAT_DESC* target)
{
    BITMAPINFO* info = nullptr;
    void* pixels = nullptr;
    BASEIMAGE unused;
    memset(&unused, 0, sizeof(unused));
    if (BaseImage_LoadExW(path, memory, memorySize, fromMemory, 1, 0, 0, &unused, &info, &pixels) != 0) {
        return nullptr;
    }
    HBITMAP bitmap = CreateDIBGraph(info, pixels, reverse, target);
    Memory_Free(pixels);
    Memory_Free(info);
    return bitmap;
}

HBITMAP BaseImage_CreateDIBFromFileW(const wchar_t* path, int reverse, COLOR_FORMAT_DESC* target)
{
    return BaseImage_CreateDIBW(path, nullptr, 0, 0, reverse, target);
}

int BaseImage_CreateColorAlphaDIBFromFileW(const wchar_t* path, HBITMAP* color, HBITMAP* alpha, int reverse,
                                           COLOR_FORMAT_DESC* target)
{
    *color = BaseImage_CreateDIBFromFileW(path, reverse, target);
    if (*color == nullptr) return -1;
    if (alpha == nullptr) return 0;
    wchar_t name[ALPHA_NAME_BYTES / sizeof(wchar_t)];
    BaseImage_MakeAlphaFileName(path, name, sizeof(name));
    *alpha = BaseImage_CreateDIBFromFileW(name, reverse, target);
    return 0;
}

int BaseImage_CreateColorAlphaDIBW(const wchar_t* path, const void* colorMemory, int colorSize,
                                   const void* alphaMemory, int alphaSize, int source, HBITMAP* color, HBITMAP* alpha,
                                   int reverse, COLOR_FORMAT_DESC* target)
{
    if (source == 0) return BaseImage_CreateColorAlphaDIBFromFileW(path, color, alpha, reverse, target);
    if (source != 1) return -1;
    *color = BaseImage_CreateDIBW(nullptr, colorMemory, colorSize, 1, reverse, target);
    if (*color == nullptr) return -1;
    if (alpha != nullptr && alphaMemory != nullptr && alphaSize != 0) {
        *alpha = BaseImage_CreateDIBW(nullptr, alphaMemory, alphaSize, 1, reverse, target);
    }
    return 0;
}

int BaseImage_Make24BitDIB(BITMAPINFO* info, int width, int height, int sourcePitch, const void* source,
                           void** pixels)
{
    if (width <= 0 || height <= 0) return -1;
    size_t fromPitch = sourcePitch == 0 ? static_cast<size_t>(width) * 3 : static_cast<size_t>(sourcePitch);
    size_t toPitch = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(toPitch * height, HV_HERE));
    if (block == nullptr) return -1;
    if (fromPitch == toPitch) {
        memcpy(block, source, toPitch * height);
    } else {
        size_t row = fromPitch < toPitch ? fromPitch : toPitch;
        for (int y = 0; y < height; y++) {
            memcpy(block + y * toPitch, static_cast<const uint8_t*>(source) + y * fromPitch, row);
        }
    }
    *pixels = block;
    memset(info, 0, sizeof(BITMAPINFOHEADER) + 4);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = -height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    return 0;
}

HBITMAP BaseImage_CreateDIB(const char* path, const void* memory, int memorySize, int fromMemory, int reverse,
                            COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (!fromMemory && (wide.From(path) != 0 || wide.Path == nullptr)) return nullptr;
    return BaseImage_CreateDIBW(wide.Path, memory, memorySize, fromMemory, reverse, target);
}

HBITMAP BaseImage_CreateDIBLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                               int reverse, COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (!fromMemory && wide.From(path, pathLength) != 0) return nullptr;
    return BaseImage_CreateDIBW(wide.Path, memory, memorySize, fromMemory, reverse, target);
}

int BaseImage_CreateColorAlphaDIBFromFile(const char* path, HBITMAP* color, HBITMAP* alpha, int reverse,
                                          COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_CreateColorAlphaDIBFromFileW(wide.Path, color, alpha, reverse, target);
}

int BaseImage_CreateColorAlphaDIBFromFileLen(const char* path, size_t pathLength, HBITMAP* color, HBITMAP* alpha,
                                             int reverse, COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_CreateColorAlphaDIBFromFileW(wide.Path, color, alpha, reverse, target);
}

// The path is read only for file sources (source 0).
int BaseImage_CreateColorAlphaDIB(const char* path, const void* colorMemory, int colorSize, const void* alphaMemory,
                                  int alphaSize, int source, HBITMAP* color, HBITMAP* alpha, int reverse,
                                  COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (source == 0 && wide.From(path) != 0) return -1;
    return BaseImage_CreateColorAlphaDIBW(wide.Path, colorMemory, colorSize, alphaMemory, alphaSize, source, color,
                                          alpha, reverse, target);
}

int BaseImage_CreateColorAlphaDIBLen(const char* path, size_t pathLength, const void* colorMemory, int colorSize,
                                     const void* alphaMemory, int alphaSize, int source, HBITMAP* color,
                                     HBITMAP* alpha, int reverse, COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (source == 0 && wide.From(path, pathLength) != 0) return -1;
    return BaseImage_CreateColorAlphaDIBW(wide.Path, colorMemory, colorSize, alphaMemory, alphaSize, source, color,
                                          alpha, reverse, target);
}

HBITMAP BaseImage_CreateDIBFromFile(const char* path, int reverse, COLOR_FORMAT_DESC* target)
{
    return BaseImage_CreateDIB(path, nullptr, 0, 0, reverse, target);
}

HBITMAP BaseImage_CreateDIBFromFileLen(const char* path, size_t pathLength, int reverse, COLOR_FORMAT_DESC* target)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return nullptr;
    return BaseImage_CreateDIBFromFileW(wide.Path, reverse, target);
}

int BaseImage_UpdateLayeredWindow(const BASEIMAGE* image)
{
    return Window_UpdateLayeredWindowFromImage(image, nullptr, 1, 0);
}

int BaseImage_UpdateLayeredWindowRect(const BASEIMAGE* image, int x1, int y1, int x2, int y2)
{
    RECT rect = {x1, y1, x2, y2};
    return Window_UpdateLayeredWindowFromImage(image, &rect, 1, 0);
}

int BaseImage_UpdateLayeredWindowPremul(const BASEIMAGE* image)
{
    return Window_UpdateLayeredWindowFromImage(image, nullptr, 1, 1);
}

int BaseImage_UpdateLayeredWindowPremulRect(const BASEIMAGE* image, int x1, int y1, int x2, int y2)
{
    RECT rect = {x1, y1, x2, y2};
    return Window_UpdateLayeredWindowFromImage(image, &rect, 1, 1);
}

// The Direct3D 11 desktop duplication when that back-end draws, else (or when
// the system refuses the duplication) a GDI copy of the desktop.
int BaseImage_CaptureDesktop(int x1, int y1, int x2, int y2, BASEIMAGE* image, int destinationX, int destinationY)
{
    if (x1 >= x2 || y1 >= y2) return -1;
    WinAPI_EnsureLoaded();
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 && D3D11_IsDeviceCreated() &&
        Graphics_D3D11_CaptureDesktopToBaseImage(x1, y1, x2, y2, image, destinationX, destinationY) == 0) {
        return 0;
    }
    int64_t w = static_cast<int64_t>(x2) - x1, h = static_cast<int64_t>(y2) - y1;
    if (destinationX + w > image->Width) w = image->Width - static_cast<int64_t>(destinationX);
    if (destinationY + h > image->Height) h = image->Height - static_cast<int64_t>(destinationY);
    if (w <= 0 || h <= 0) return -1;
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HWND window = WindowState.MainWindow;
    HDC windowDc = WinAPI.GetDC(window);
    if (windowDc == nullptr) return -1;
    void* bits = nullptr;
    HBITMAP section = WinAPI.CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memoryDc = WinAPI.CreateCompatibleDC(windowDc);
    WinAPI.ReleaseDC(window, windowDc);
    // Nothing is copied from pixels GDI did not hand out.
    if (section == nullptr || bits == nullptr || memoryDc == nullptr) {
        if (memoryDc != nullptr) WinAPI.DeleteDC(memoryDc);
        if (section != nullptr) WinAPI.DeleteObject(section);
        return -1;
    }
    HGDIOBJ previous = WinAPI.SelectObject(memoryDc, section);
    HWND desktop = WinAPI.GetDesktopWindow();
    HDC desktopDc = WinAPI.GetDC(desktop);
    // Without the desktop's context the section holds no capture: the destination stays as it was.
    if (desktopDc != nullptr) {
        WinAPI.BitBlt(memoryDc, 0, 0, static_cast<int>(w), static_cast<int>(h), desktopDc, x1, y1, SRCCOPY);
        WinAPI.ReleaseDC(desktop, desktopDc);
        BASEIMAGE captured;
        memset(&captured, 0, sizeof(captured));
        BaseImage_DescribeXRGB8(&captured.ColorData);
        captured.Width = static_cast<int>(w);
        captured.Height = static_cast<int>(h);
        captured.Pitch = static_cast<int>(w * 4);
        captured.GraphData = bits;
        BaseImage_CopyTo(destinationX, destinationY, &captured, image);
    }
    WinAPI.SelectObject(memoryDc, previous);
    WinAPI.DeleteDC(memoryDc);
    WinAPI.DeleteObject(section);
    return desktopDc != nullptr ? 0 : -1;
}

int Graphics_BitmapToBaseImageView(const BASEIMAGE* templateImage, HBITMAP bitmap, BASEIMAGE* out)
{
    memset(out, 0, sizeof(*out));
    if (bitmap == nullptr || templateImage == nullptr) return -1;
    WinAPI_EnsureLoaded();
    BITMAP info = {};
    if (WinAPI.GetObjectA(bitmap, sizeof(info), &info) == 0 || info.bmBits == nullptr) return -1;
    // The pixels are read in the template's format: rows of it wider than the bitmap's would read past them.
    int pitch = (info.bmWidthBytes + 3) / 4 * 4;
    if (info.bmWidth <= 0 || info.bmHeight <= 0 ||
        static_cast<int64_t>(info.bmWidth) * templateImage->ColorData.PixelByte > pitch) {
        return -1;
    }
    out->ColorData = templateImage->ColorData;
    out->Width = info.bmWidth;
    out->Height = info.bmHeight;
    out->Pitch = pitch;
    out->GraphData = info.bmBits;
    return 0;
}

} // namespace Harvo

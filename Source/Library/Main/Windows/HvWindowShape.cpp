// Window shape and layered window: regions built from runs of opaque pixels of
// a mask bitmap or of the draw screen, and the layered update that hands the
// screen picture to the desktop window manager through a cached DIB section.
// Owns WINDOW_SHAPE_STATE; reads WindowState.
// Calls: HvBaseImageWin, HvWinAPIWrap, HvWindowSettings, HvWindowStyle,
// ../HvBaseImage, ../HvBaseImageConvert, ../HvBaseImageCopy,
// ../HvBaseImagePixel, ../HvGraphics, ../HvGraphicsPixel; reads the records of
// HvWindow.
#include "../HvWindowShape.h"

#include "../HvGraphics.h"
#include "../HvWindow.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

namespace {

// Windows Vista and later draw every layered picture with per-pixel alpha.
const int SYSTEM_VERSION_VISTA = 264;
// Drops the top byte, so colour comparisons ignore whatever a pixel holds in its alpha or unused
// bits.
const uint32_t RGB_MASK = 0xFFFFFF;

// Looks only at the three colour masks and leaves the alpha mask unchecked, so pictures with and
// without an alpha channel both pass. Callers rely on this to read a pixel as 0xRRGGBB under
// RGB_MASK.
int IsPlain32(const COLOR_FORMAT_DESC& format)
{
    return format.PixelByte == 4 && format.RedMask == 0xFF0000 && format.GreenMask == 0xFF00 &&
           format.BlueMask == 0xFF;
}

int IsArgb8(const COLOR_FORMAT_DESC& format)
{
    return IsPlain32(format) && format.AlphaMask == 0xFF000000;
}

int IsXrgb8(const COLOR_FORMAT_DESC& format)
{
    return IsPlain32(format) && format.AlphaMask == 0;
}

int IsR5G6B5(const COLOR_FORMAT_DESC& format)
{
    return format.PixelByte == 2 && format.RedMask == 0xF800 && format.GreenMask == 0x07E0 &&
           format.BlueMask == 0x001F;
}

// Joins the runs of pixels for which opaque(x, y) holds, row by row.
template <typename Opaque>
HRGN RegionFromRuns(int width, int height, Opaque opaque)
{
    // CombineRgn needs an existing region as its destination, so the result starts as an empty
    // one. A mask without opaque pixels therefore yields an empty region, not null.
    HRGN region = WinAPI.CreateRectRgn(0, 0, 0, 0);
    if (region == nullptr) return nullptr;
    for (int y = 0; y < height; y++) {
        int x = 0;
        while (x < width) {
            while (x < width && !opaque(x, y)) x++;
            int start = x;
            while (x < width && opaque(x, y)) x++;
            // Reached with x equal to start only when the rest of the row is transparent; x is
            // then the width and the loop ends.
            if (x == start) continue;
            // Right and bottom edges are exclusive: opaque pixels 3 to 5 of row 7 give start 3 and
            // x 6, hence the rectangle (3, 7, 6, 8).
            HRGN run = WinAPI.CreateRectRgn(start, y, x, y + 1);
            if (run == nullptr) continue;
            WinAPI.CombineRgn(region, region, run, RGN_OR);
            // CombineRgn has copied the run into the result, so the handle is freed at once;
            // keeping one per run would use up GDI handles on a large mask.
            WinAPI.DeleteObject(run);
        }
    }
    return region;
}

// Deletes the region only while the program still owns it. After a successful SetWindowRgn the
// system owns the handle, and RegionTaken records that, so here it is merely forgotten.
void ReleaseRegion()
{
    if (WindowShapeState.WindowRegion != nullptr && !WindowShapeState.RegionTaken) {
        WinAPI.DeleteObject(WindowShapeState.WindowRegion);
    }
    WindowShapeState.WindowRegion = nullptr;
    WindowShapeState.RegionTaken = 0;
}

// Takes ownership of the region. Without a main window, or if SetWindowRgn fails, RegionTaken
// stays 0 and the handle remains ours; WindowShape_OnCreate can hand it over later.
void StoreRegion(HRGN region)
{
    ReleaseRegion();
    WindowShapeState.WindowRegion = region;
    if (WindowState.MainWindow != nullptr && WinAPI.SetWindowRgn(WindowState.MainWindow, region, TRUE)) {
        WindowShapeState.RegionTaken = 1;
    }
}

// The pixel memory belongs to the DIB section, so LayeredBits is cleared together with the bitmap
// and must not be used afterwards. The zeroed fields make the next PrepareSection build a new
// section.
void ReleaseSection()
{
    if (WindowShapeState.LayeredBitmap != nullptr) WinAPI.DeleteObject(WindowShapeState.LayeredBitmap);
    WindowShapeState.LayeredBitmap = nullptr;
    WindowShapeState.LayeredBits = nullptr;
    WindowShapeState.LayeredWidth = 0;
    WindowShapeState.LayeredHeight = 0;
}

// A top-down 32-bit section of the size, kept while the size stays; 0 or -1.
int PrepareSection(HDC dc, int width, int height)
{
    WINDOW_SHAPE_STATE& s = WindowShapeState;
    // The height includes the caption rows, so a change to a style with another caption height
    // also rebuilds the section, not just a new picture size.
    if (s.LayeredBitmap != nullptr && s.LayeredWidth == width && s.LayeredHeight == height) return 0;
    ReleaseSection();
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down: row 0 comes first in memory, which is the
    // order the fill functions write in.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = WinAPI.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Nothing has been stored in the state yet, so a failure leaves the cache empty and the next
    // call tries again.
    if (section == nullptr || bits == nullptr) {
        if (section != nullptr) WinAPI.DeleteObject(section);
        return -1;
    }
    // Rows of 32-bit pixels need no padding, so the section is exactly width * height * 4 bytes.
    // Zero is fully transparent, and the caption rows keep that value when only the picture below
    // them is filled.
    memset(bits, 0, static_cast<size_t>(width) * height * 4);
    BaseImage_DescribeARGB8(&s.LayeredFormat);
    s.LayeredBitmap = section;
    s.LayeredBits = static_cast<uint32_t*>(bits);
    s.LayeredWidth = width;
    s.LayeredHeight = height;
    return 0;
}

// The offset is computed as a signed, pointer-wide value, so a large row number times the pitch
// does not overflow an int.
const uint8_t* RowOf(const BASEIMAGE& image, int y)
{
    return static_cast<const uint8_t*>(image.GraphData) + static_cast<ptrdiff_t>(y) * image.Pitch;
}

// Writes op(source pixel) for every 32-bit source pixel into the section rows.
template <typename Op>
void Map32(uint32_t* destination, const BASEIMAGE& image, Op op)
{
    // Source rows are stepped by the image's pitch, but destination rows are packed at image.Width
    // pixels. This fits only a section that was prepared with the same width.
    for (int y = 0; y < image.Height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(RowOf(image, y));
        uint32_t* out = destination + static_cast<size_t>(y) * image.Width;
        for (int x = 0; x < image.Width; x++) out[x] = op(row[x]);
    }
}

// Scales the colours by alpha, as UpdateLayeredWindow expects with AC_SRC_ALPHA. 0x80FFFFFF
// becomes 0x807F7F7F, since 255 * 128 >> 8 is 127.
uint32_t Premultiply(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    // Opaque pixels must skip the arithmetic: 255 * 255 >> 8 is 254, which would darken them
    // slightly.
    if (alpha == 255) return pixel;
    uint32_t blue = ((pixel & 0xFF) * alpha) >> 8;
    uint32_t green = (((pixel >> 8) & 0xFF) * alpha) >> 8;
    uint32_t red = (((pixel >> 16) & 0xFF) * alpha) >> 8;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Converts the whole image into packed rows of four bytes per pixel, so the format passed in must
// be a 32-bit one. Callers take any result other than 0 as failure.
int ConvertInto(uint32_t* destination, const COLOR_FORMAT_DESC& format, const BASEIMAGE& image, int useKey,
                uint32_t key)
{
    RECT source = {0, 0, image.Width, image.Height};
    POINT origin = {0, 0};
    return BaseImage_ConvertBlt(destination, image.Width * 4, &format, image.GraphData, image.Pitch, &image.ColorData,
                                nullptr, 0, nullptr, origin, &source, 0, useKey, static_cast<int>(key), 0, 0, 0, 0, 0);
}

void FillPerPixelAlpha(uint32_t* destination, const BASEIMAGE& image, int premultiplied, uint32_t key)
{
    // The key colour counts only while LayeredAlpha is off; with it on, the picture's own alpha
    // alone decides what shows.
    int useKey = WindowShapeState.LayeredAlpha == 0;
    auto keyed = [&](uint32_t pixel) { return useKey && (pixel & RGB_MASK) == key; };
    if (IsArgb8(image.ColorData)) {
        if (premultiplied) {
            // A keyed pixel becomes 0 as a whole, not just in its alpha, because a premultiplied
            // pixel with alpha 0 must carry no colour.
            Map32(destination, image, [&](uint32_t p) { return keyed(p) ? 0u : p; });
        } else {
            Map32(destination, image, [&](uint32_t p) { return keyed(p) ? 0u : Premultiply(p); });
        }
        return;
    }
    // Other formats have the key applied during the conversion, so the loop below has only the
    // multiplication left to do.
    if (ConvertInto(destination, WindowShapeState.LayeredFormat, image, useKey, key) != 0) return;
    if (premultiplied) return;
    size_t count = static_cast<size_t>(image.Width) * image.Height;
    for (size_t i = 0; i < count; i++) destination[i] = Premultiply(destination[i]);
}

// Ignores the source's alpha: the key colour becomes fully transparent and everything else gets
// alpha 255. Such pixels need no premultiplying.
void FillOpaque(uint32_t* destination, const BASEIMAGE& image, uint32_t key)
{
    auto opaque = [&](uint32_t p) { return (p & RGB_MASK) == key ? 0u : (p | 0xFF000000u); };
    if (IsPlain32(image.ColorData)) {
        Map32(destination, image, opaque);
        return;
    }
    if (IsR5G6B5(image.ColorData)) {
        // The key is reduced to 5-6-5 so that it can be compared before expansion: 0xFF00FF
        // becomes 0xF81F. Comparing afterwards would miss it, because the expanded pixel is
        // 0xF800F8.
        uint32_t key16 = ((key >> 8) & 0xF800) | ((key >> 5) & 0x07E0) | ((key >> 3) & 0x001F);
        for (int y = 0; y < image.Height; y++) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(RowOf(image, y));
            uint32_t* out = destination + static_cast<size_t>(y) * image.Width;
            for (int x = 0; x < image.Width; x++) {
                uint32_t p = row[x];
                // Channels are widened by shifting, which leaves their low bits zero: 0xFFFF
                // becomes red 0xF8, green 0xFC and blue 0xF8.
                uint32_t red = (p & 0xF800) >> 8;
                uint32_t green = (p & 0x07E0) >> 3;
                uint32_t blue = (p & 0x001F) << 3;
                out[x] = p == key16 ? 0u : 0xFF000000u | (red << 16) | (green << 8) | blue;
            }
        }
        return;
    }
    // The conversion runs without a key, since the opaque step afterwards does the keying and sets
    // the alpha in one pass.
    if (ConvertInto(destination, WindowShapeState.LayeredFormat, image, 0, key) != 0) return;
    size_t count = static_cast<size_t>(image.Width) * image.Height;
    for (size_t i = 0; i < count; i++) destination[i] = opaque(destination[i]);
}

// Before Vista: a colour-keyed X8R8G8B8 picture under caption rows of the key colour.
void FillColorKeyed(uint32_t* section, int captionRows, const BASEIMAGE& image, uint32_t key)
{
    // Takes the start of the section rather than of the picture, because the caption rows must
    // hold the key colour for ULW_COLORKEY to leave them transparent.
    size_t captionPixels = static_cast<size_t>(captionRows) * image.Width;
    for (size_t i = 0; i < captionPixels; i++) section[i] = key;
    uint32_t* destination = section + captionPixels;
    if (IsPlain32(image.ColorData)) {
        // Key-coloured pixels are kept as they are; the window manager drops them when it compares
        // against the key.
        Map32(destination, image, [](uint32_t p) { return p & RGB_MASK; });
        return;
    }
    COLOR_FORMAT_DESC xrgb;
    BaseImage_DescribeXRGB8(&xrgb);
    ConvertInto(destination, xrgb, image, 0, key);
}

int UpdateLayered(HWND window, const BASEIMAGE& image, int perPixelAlpha, int premultiplied)
{
    // The section is taller than the picture by the caption rows, so that the picture lands on the
    // client area of the window.
    int caption = WindowShape_CaptionRows();
    int screenWidth = 0;
    int screenHeight = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    HDC screenDc = WinAPI.GetDC(nullptr);
    HWND output = Window_GetOutputHWND();
    HDC windowDc = WinAPI.GetDC(output);
    int result = PrepareSection(windowDc, image.Width, image.Height + caption);
    if (result == 0) {
        uint32_t key = Graphics_GetTransparentColor() & RGB_MASK;
        // Skips the caption rows: at width 640 and 26 rows the picture starts 16640 pixels into
        // the section.
        uint32_t* picture = WindowShapeState.LayeredBits + static_cast<size_t>(caption) * image.Width;
        int vista = WindowState.Settings.SystemVersion >= SYSTEM_VERSION_VISTA;
        if (perPixelAlpha) {
            FillPerPixelAlpha(picture, image, premultiplied, key);
        } else if (vista) {
            FillOpaque(picture, image, key);
        } else {
            FillColorKeyed(WindowShapeState.LayeredBits, caption, image, key);
        }
        HDC memoryDc = WinAPI.CreateCompatibleDC(windowDc);
        HGDIOBJ previous = WinAPI.SelectObject(memoryDc, WindowShapeState.LayeredBitmap);
        POINT destination = {WindowState.WindowRect.left, WindowState.WindowRect.top};
        SIZE size = {screenWidth, screenHeight + caption};
        POINT source = {0, 0};
        // The constant alpha of 255 adds no fading, so the result depends on the pixels' own alpha
        // alone. With ULW_COLORKEY the key colour decides instead.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // A COLORREF stores red in the low byte, the reverse of the key: 0xFF8000 has to be passed
        // as 0x0080FF.
        COLORREF keyColour = RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
        DWORD flags = perPixelAlpha || vista ? ULW_ALPHA : ULW_COLORKEY;
        WinAPI.UpdateLayeredWindow(window, screenDc, &destination, &size, memoryDc, &source, keyColour, &blend, flags);
        // The cached bitmap has to leave the DC before the DC is deleted; while selected, it could
        // not be deleted by ReleaseSection later.
        WinAPI.SelectObject(memoryDc, previous);
        WinAPI.DeleteDC(memoryDc);
    }
    // Both DCs are released on the failure path too. The result tells only whether the section
    // could be prepared.
    WinAPI.ReleaseDC(output, windowDc);
    WinAPI.ReleaseDC(nullptr, screenDc);
    return result;
}

// The early return matters because reselecting the style can recentre the window. Selecting the
// current style again is what carries the changed flag into the extended style, through
// WindowShape_GetExtendedStyle.
int SetLayeredFlag(int* field, int flag)
{
    if (*field == flag) return 0;
    *field = flag;
    SelectWindowStyle(Window_GetStyleNumber());
    return 0;
}

} // namespace

WINDOW_SHAPE_STATE WindowShapeState;

// The caller owns the returned region. An empty size gives an empty region, while missing pixels
// or an unsupported pixel size give the full rectangle, so the window stays whole.
HRGN Window_CreateRegionFromMask(int width, int height, const void* pixels, int pitch, int bytesPerPixel)
{
    WinAPI_EnsureLoaded();
    if (width <= 0 || height <= 0) return WinAPI.CreateRectRgn(0, 0, 0, 0);
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || pixels == nullptr) {
        return RegionFromRuns(width, height, [](int, int) { return true; });
    }
    const uint8_t* base = static_cast<const uint8_t*>(pixels);
    return RegionFromRuns(width, height, [&](int x, int y) {
        const uint8_t* pixel = base + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytesPerPixel;
        // One non-zero byte makes a pixel opaque. For a paletted mask this tests the index and not
        // the colour behind it.
        for (int i = 0; i < bytesPerPixel; i++) {
            if (pixel[i] != 0) return true;
        }
        return false;
    });
}

// Everything that differs from the given colour becomes part of the region, which the caller then
// owns. Null means that the conversion or the region failed.
HRGN Window_CreateRegionFromImage(const BASEIMAGE* image, int r, int g, int b)
{
    WinAPI_EnsureLoaded();
    BASEIMAGE converted;
    memset(&converted, 0, sizeof(converted));
    const BASEIMAGE* source = image;
    // The pixel test below reads 32-bit pixels directly, so any other layout, including one with
    // alpha, first goes through a temporary copy.
    if (!IsXrgb8(image->ColorData)) {
        if (BaseImage_CreateXRGB8(image->Width, image->Height, &converted) != 0) return nullptr;
        // The copy expands a block-compressed image in place.
        if (BaseImage_CopyTo(0, 0, const_cast<BASEIMAGE*>(image), &converted) != 0) {
            BaseImage_Free(&converted);
            return nullptr;
        }
        source = &converted;
    }
    // The key is packed in the source's own format and then masked, so both sides of the
    // comparison are bare colour bits.
    uint32_t key = BaseImage_PackColor(&source->ColorData, r, g, b, 255) & RGB_MASK;
    HRGN region = RegionFromRuns(source->Width, source->Height, [&](int x, int y) {
        return (reinterpret_cast<const uint32_t*>(RowOf(*source, y))[x] & RGB_MASK) != key;
    });
    if (source == &converted) BaseImage_Free(&converted);
    return region;
}

int Window_UpdateLayeredWindowFromImage(const BASEIMAGE* image, const RECT* sourceRect, int perPixelAlpha,
                                        int premultiplied)
{
    WinAPI_EnsureLoaded();
    if (image == nullptr || image->GraphData == nullptr || image->Width <= 0 || image->Height <= 0) return -1;
    // This copies the descriptor and shares the pixel memory with the caller's image, so nothing
    // has to be freed here.
    BASEIMAGE view = *image;
    if (sourceRect != nullptr &&
        BaseImage_MakeSubImageView(image, sourceRect->left, sourceRect->top, sourceRect->right, sourceRect->bottom,
                                   &view) != 0) {
        return -1;
    }
    if (WindowState.MainWindow == nullptr) return -1;
    return UpdateLayered(WindowState.MainWindow, view, perPixelAlpha, premultiplied);
}

// Hands over a region that was set before the window existed. Once the system has taken it,
// RegionTaken keeps ReleaseRegion from deleting it.
void WindowShape_OnCreate(HWND window)
{
    if (WindowShapeState.WindowRegion == nullptr) return;
    if (WinAPI.SetWindowRgn(window, WindowShapeState.WindowRegion, FALSE)) WindowShapeState.RegionTaken = 1;
}

// The picture lines up with the client area: below the caption of a style that has one.
int WindowShape_CaptionRows()
{
    // WS_CAPTION consists of two bits, one of them being WS_BORDER, so the whole mask is compared;
    // a plain non-zero test would also accept a window with only a border.
    int captioned = (Window_GetStyleTableEntry(Window_GetStyleNumber(), 0) & WS_CAPTION) == WS_CAPTION;
    return captioned ? WindowState.CaptionHeight : 0;
}

int WindowShape_IsLayered()
{
    return WindowShapeState.LayeredColorKey || WindowShapeState.LayeredAlpha ? 1 : 0;
}

// Click-through has no effect alone: WS_EX_TRANSPARENT is added only once the colour key or alpha
// flag has made the window layered.
DWORD WindowShape_GetExtendedStyle()
{
    if (!WindowShape_IsLayered()) return 0;
    return WindowShapeState.LayeredClickThrough ? WS_EX_LAYERED | WS_EX_TRANSPARENT : WS_EX_LAYERED;
}

void WindowShape_Terminate()
{
    WinAPI_EnsureLoaded();
    // The window is detached from its shape first, while the stored handle still shows that one
    // was set; ReleaseRegion then clears it.
    if (WindowState.MainWindow != nullptr && WindowShapeState.WindowRegion != nullptr) {
        WinAPI.SetWindowRgn(WindowState.MainWindow, nullptr, FALSE);
    }
    ReleaseRegion();
    ReleaseSection();
}

// A file given: the window is cut to the bitmap's non-zero pixels; null: the region is dropped.
int SetWindowShapeFromFileW(const wchar_t* fileName)
{
    WinAPI_EnsureLoaded();
    if (fileName == nullptr) {
        ReleaseRegion();
        return 0;
    }
    HBITMAP bitmap = BaseImage_CreateDIBFromFileW(fileName, 0, nullptr);
    if (bitmap == nullptr) return -1;
    DIBSECTION dib;
    memset(&dib, 0, sizeof(dib));
    // A null bmBits means that the pixels cannot be read directly, so the bitmap is rejected just
    // like a failed GetObject.
    if (WinAPI.GetObjectW(bitmap, sizeof(dib), &dib) == 0 || dib.dsBm.bmBits == nullptr) {
        WinAPI.DeleteObject(bitmap);
        return -1;
    }
    int width = dib.dsBm.bmWidth;
    int height = dib.dsBm.bmHeight;
    int bytesPerPixel = dib.dsBm.bmBitsPixel / 8;
    // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, which gives a pitch of
    // 16.
    int pitch = ((width * dib.dsBm.bmBitsPixel / 8) + 3) & ~3;
    // The image module's DIB sections are top-down (what GetObject reports of
    // their height cannot be relied on to say so).
    const uint8_t* top = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    HRGN region = Window_CreateRegionFromMask(width, height, top, pitch, bytesPerPixel);
    // Only now may the bitmap go, because the mask was read straight from its memory.
    WinAPI.DeleteObject(bitmap);
    if (region == nullptr) return -1;
    // Reached only with a finished region, so a failed load leaves the earlier shape in place.
    StoreRegion(region);
    return 0;
}

int SetWindowShapeFromFile(const char* fileName)
{
    return SetWindowShapeFromFileLen(fileName, APP_TEXT_TO_TERMINATOR);
}

int SetWindowShapeFromFileLen(const char* fileName, size_t fileNameLength)
{
    // The converted name lives in this local object, so its text is valid only until the function
    // returns.
    APP_TEXT_W name;
    if (name.Convert(fileName, fileNameLength) != 0) return -1;
    return SetWindowShapeFromFileW(name.Text);
}

// 0, or -1 when the screen cannot be captured.
int SetWindowShapeFromScreen()
{
    WinAPI_EnsureLoaded();
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    BASEIMAGE image;
    if (BaseImage_CreateXRGB8(width, height, &image) != 0) return -1;
    if (CaptureDrawTargetToBaseImage(0, 0, width, height, &image) != 0) {
        BaseImage_Free(&image);
        return -1;
    }
    // The shape follows what the draw target holds at this moment; later drawing does not change
    // it until the function is called again.
    uint32_t key = Graphics_GetTransparentColor();
    HRGN region = Window_CreateRegionFromImage(&image, (key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    BaseImage_Free(&image);
    if (region == nullptr) return -1;
    StoreRegion(region);
    return 0;
}

// Reports the stored region, so it is also 1 for a shape that still waits for its window.
int HasWindowShape()
{
    return WindowShapeState.WindowRegion != nullptr ? 1 : 0;
}

int UseLayeredWindowColorKey(int flag)
{
    return SetLayeredFlag(&WindowShapeState.LayeredColorKey, flag);
}

int UseLayeredWindowAlpha(int flag)
{
    return SetLayeredFlag(&WindowShapeState.LayeredAlpha, flag);
}

int SetLayeredWindowClickThrough(int flag)
{
    return SetLayeredFlag(&WindowShapeState.LayeredClickThrough, flag);
}

} // namespace Harvo

// Text into the mask screen: the strings' glyphs are stored into the mask
// bytes (255 where the flag is set, else 0) by the font engine's memory-image
// renderer, whichever cache the font keeps its glyphs in, then the touched
// rectangle goes to the back-end's mask image.
// Part of the mask module (HvMask.h).
// Calls: HvBaseImage, HvFontDefault, HvFontImage, HvFontQuery, HvGraphics,
// HvMask.
#include "HvMask.h"

#include "HvBaseImage.h"
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvString.h"
#include "Public/HarvoSystem.h"

#include <cstdarg>

namespace Harvo {

namespace {

// Sizes in characters of the stack buffers that formatted text is built in. The wide form with a
// font handle has twice the room of the wide form on the default font.
const int FORMAT_NARROW_CHARS = 2048;
const int FORMAT_WIDE_CHARS = 1024;
const int FORMAT_WIDE_HANDLE_CHARS = 2048;

// Holds a length at the int limit. The size_t value of -1 would also end up there, so
// RenderMaskTextToHandleW tests for it before calling this.
int LengthOf(size_t length)
{
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

// Narrow text takes the wide path: Font_WithWideText calls back with the converted text, its
// length in units and the font handle to draw with. A length of -1 stands for text that ends at
// its terminator.
int NarrowToMask(int x, int y, int flag, int font, const char* text, int length)
{
    return Font_WithWideText(text, length, font, [&](const wchar_t* wide, int units, int handle) {
        return RenderMaskTextToHandleW(x, y, flag, handle, wide, static_cast<size_t>(units));
    });
}

} // namespace

// Describes the mask buffer as an 8-bit image, so that the font renderer writes the flag's value
// straight into the mask bytes with no copy in between.
int RenderMaskTextToHandleW(int x, int y, int flag, int font, const wchar_t* text, size_t length)
{
    MASK_SCREEN_STATE& s = MaskState;
    if (s.Buffer == nullptr) return -1;
    Font_EnsureDefaultFont();
    BASEIMAGE screen = {};
    BaseImage_DescribePal8KeepPalette(&screen.ColorData);
    GetMainScreenSize(&screen.Width, &screen.Height);
    // The mask buffer may be smaller than the screen mode after a size change.
    if (screen.Width > s.Width) screen.Width = s.Width;
    // Only the size is cut down. The pitch below stays that of the buffer, or the rows would be
    // addressed wrongly.
    if (screen.Height > s.Height) screen.Height = s.Height;
    screen.Pitch = s.Pitch;
    screen.GraphData = s.Buffer;
    const RECT clip = Mask_DrawAreaRect();
    // Passed for both colour arguments of the renderer, so both write the same byte.
    const uint32_t value = flag != 0 ? 255 : 0;
    const int units = length == static_cast<size_t>(-1) ? -1 : LengthOf(length);
    // Starts at zero so that the rectangle handed on below is empty if the renderer reports no
    // size.
    int size[2] = {0, 0};
    int result =
        Font_RenderStringToMemoryImageAnyCacheW(x, y, text, units, value, value, &screen, &clip, font, 0, size);
    // Runs whatever the result was; the touched rectangle is the size the renderer reported,
    // placed at (x, y).
    Mask_UpdateScreenRect(x, y, x + size[0], y + size[1]);
    return result;
}

int RenderMaskTextToHandle(int x, int y, int flag, int font, const char* text)
{
    return NarrowToMask(x, y, flag, font, text, -1);
}

int RenderMaskTextToHandleLen(int x, int y, int flag, int font, const char* text, size_t length)
{
    return NarrowToMask(x, y, flag, font, text, LengthOf(length));
}

// The default font is resolved at each call, so a change of the default takes effect with the next
// text drawn.
int RenderMaskTextW(int x, int y, int flag, const wchar_t* text, size_t length)
{
    return RenderMaskTextToHandleW(x, y, flag, Font_ResolveDefaultHandle(), text, length);
}

int RenderMaskText(int x, int y, int flag, const char* text)
{
    return NarrowToMask(x, y, flag, Font_ResolveDefaultHandle(), text, -1);
}

int RenderMaskTextLen(int x, int y, int flag, const char* text, size_t length)
{
    return NarrowToMask(x, y, flag, Font_ResolveDefaultHandle(), text, LengthOf(length));
}

// The formatted text is drawn from the local buffer up to its terminator, so a result longer than
// the buffer cannot be drawn in full.
int RenderFormattedMaskTextToHandleVa(int x, int y, int flag, int font, const char* format, va_list args)
{
    char buffer[FORMAT_NARROW_CHARS];
    String_FormatBoundedVa(buffer, FORMAT_NARROW_CHARS, format, args);
    return RenderMaskTextToHandle(x, y, flag, font, buffer);
}

int RenderFormattedMaskTextToHandle(int x, int y, int flag, int font, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedMaskTextToHandleVa(x, y, flag, font, format, args);
    va_end(args);
    return result;
}

int RenderFormattedMaskTextToHandleW(int x, int y, int flag, int font, const wchar_t* format, ...)
{
    wchar_t buffer[FORMAT_WIDE_HANDLE_CHARS];
    va_list args;
    va_start(args, format);
    String_FormatBoundedVaW(buffer, FORMAT_WIDE_HANDLE_CHARS, format, args);
    va_end(args);
    // The length of -1 asks for drawing up to the terminator, as the formatted length is not kept.
    return RenderMaskTextToHandleW(x, y, flag, font, buffer, static_cast<size_t>(-1));
}

int RenderFormattedMaskTextVa(int x, int y, int flag, const char* format, va_list args)
{
    return RenderFormattedMaskTextToHandleVa(x, y, flag, Font_ResolveDefaultHandle(), format, args);
}

int RenderFormattedMaskText(int x, int y, int flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedMaskTextVa(x, y, flag, format, args);
    va_end(args);
    return result;
}

int RenderFormattedMaskTextW(int x, int y, int flag, const wchar_t* format, ...)
{
    wchar_t buffer[FORMAT_WIDE_CHARS];
    va_list args;
    va_start(args, format);
    String_FormatBoundedVaW(buffer, FORMAT_WIDE_CHARS, format, args);
    va_end(args);
    return RenderMaskTextToHandleW(x, y, flag, Font_ResolveDefaultHandle(), buffer, static_cast<size_t>(-1));
}

} // namespace Harvo

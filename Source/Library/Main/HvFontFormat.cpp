// printf-style string drawing: formats the arguments into a call-local
// buffer (in the drawing font's character code, or UTF-16 for the wide forms)
// and draws the text through the string drawers, horizontally or vertically,
// with or without an edge colour, at integer or float positions. Keeps no
// state; calls the character-code formatter and the string drawers.
#include "HvFont.h"

#include "HvChar.h"
#include "HvString.h"

namespace Harvo {

namespace {

const int FORMAT_BYTES = 2048;
const int FORMAT_UNITS = 2048;

struct FORMAT_TARGET {
    int X, Y;
    float XF, YF;
    int Float;
    unsigned int Color, EdgeColor;
    int Vertical;
};

FORMAT_TARGET AtInt(int x, int y, unsigned int color, unsigned int edgeColor, int vertical)
{
    return FORMAT_TARGET{x, y, 0.0f, 0.0f, 0, color, edgeColor, vertical};
}

FORMAT_TARGET AtFloat(float x, float y, unsigned int color, unsigned int edgeColor, int vertical)
{
    return FORMAT_TARGET{0, 0, x, y, 1, color, edgeColor, vertical};
}

// The char forms: the text is formatted in the font's character code; -1 for a bad font handle.
int FormatNarrow(const FORMAT_TARGET& t, int handle, const char* format, va_list args)
{
    if (handle == -2) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    if (code < 0) return -1;
    char text[FORMAT_BYTES];
    text[0] = 0;
    // Codes of wider units get as many units as the byte buffer holds.
    size_t capacity = static_cast<size_t>(FORMAT_BYTES / CharCode_GetUnitSize(code));
    if (CharCode_StrFormatBoundedVa(code, 0, CharCode_GetCharCode(), CharCode_GetWCharCode(), text, capacity, format,
                                    args) < 0) {
        return -1;
    }
    if (t.Float) return RenderStringToHandleF(t.XF, t.YF, text, t.Color, handle, t.EdgeColor, t.Vertical);
    return RenderStringToHandle(t.X, t.Y, text, t.Color, handle, t.EdgeColor, t.Vertical);
}

int FormatWide(const FORMAT_TARGET& t, int handle, const wchar_t* format, va_list args)
{
    wchar_t text[FORMAT_UNITS];
    text[0] = 0;
    if (String_FormatBoundedVaW(text, FORMAT_UNITS, format, args) < 0) return -1;
    size_t length = static_cast<size_t>(CharCode_StrLength(CharCode_GetWCharCode(), text));
    if (t.Float) return RenderStringToHandleFW(t.XF, t.YF, text, length, t.Color, handle, t.EdgeColor, t.Vertical);
    return RenderStringToHandleW(t.X, t.Y, text, length, t.Color, handle, t.EdgeColor, t.Vertical);
}

} // namespace

int RenderFormattedStringVa(int x, int y, unsigned int color, const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, 0, 0), -2, format, args);
}

int RenderFormattedString(int x, int y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringFVa(float x, float y, unsigned int color, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 0), -2, format, args);
}

int RenderFormattedStringF(float x, float y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringFVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, 0, 0), handle, format, args);
}

int RenderFormattedStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringToHandleVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 0), handle, format, args);
}

int RenderFormattedStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringToHandleFVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                    va_list args)
{
    return FormatNarrow(AtInt(x, y, color, edgeColor, 0), -2, format, args);
}

int RenderFormattedStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                     va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 0), -2, format, args);
}

int RenderFormattedStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                   ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeFVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                            const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, edgeColor, 0), handle, format, args);
}

int RenderFormattedStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                          const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeToHandleVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                             const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 0), handle, format, args);
}

int RenderFormattedStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                           const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeToHandleFVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringW(int x, int y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtInt(x, y, color, 0, 0), -2, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringFW(float x, float y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 0), -2, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtInt(x, y, color, 0, 0), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 0), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringVa(int x, int y, unsigned int color, const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, 0, 1), -2, format, args);
}

int RenderFormattedVerticalString(int x, int y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringFVa(float x, float y, unsigned int color, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 1), -2, format, args);
}

int RenderFormattedVerticalStringF(float x, float y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringFVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format,
                                            va_list args)
{
    return FormatNarrow(AtInt(x, y, color, 0, 1), handle, format, args);
}

int RenderFormattedVerticalStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringToHandleVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format,
                                             va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 1), handle, format, args);
}

int RenderFormattedVerticalStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringToHandleFVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                            const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, edgeColor, 1), -2, format, args);
}

int RenderFormattedVerticalStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                          ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                             const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 1), -2, format, args);
}

int RenderFormattedVerticalStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor,
                                           const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeFVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                                    int handle, const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, edgeColor, 1), handle, format, args);
}

int RenderFormattedVerticalStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeToHandleVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                                     int handle, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 1), handle, format, args);
}

int RenderFormattedVerticalStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor,
                                                   int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeToHandleFVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringW(int x, int y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtInt(x, y, color, color, 1), -2, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringFW(float x, float y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, color, 1), -2, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtInt(x, y, color, 0, 1), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format,
                                            ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 1), handle, format, args);
    va_end(args);
    return result;
}

} // namespace Harvo

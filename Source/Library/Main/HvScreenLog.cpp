// On-screen log: keeps 80 lines of text with the colours of each unit, wraps at
// the screen width, turns tabs into spaces, scrolls when the screen is full and
// draws the lines in runs of equal colours when a frame is presented. Owns
// ScreenLogState.
// Calls: HvBaseImagePixel, HvCharPrint, HvFont, HvFontDraw, HvFontMeasure,
// HvFontQuery, HvGraphics, Windows/HvLogWin.
#include "HvScreenLog.h"

#include "HvChar.h"
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoCore.h"
#include "Public/HarvoFont.h"
#include "Public/HarvoImage.h"

#include <cstring>

namespace Harvo {

namespace {

const int FORMAT_UNITS = 2048;
const int CONVERT_UNITS = 512;
const int DEFAULT_FONT_SIZE = 16;

bool IsHighSurrogate(wchar_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}

// Prepared, or prepared now; false while the log cannot be shown yet.
bool EnsurePrepared()
{
    return ScreenLogState.Prepared || Log_InitScreenLog() == 0;
}

void ClearLine(int line)
{
    std::memset(ScreenLogState.Text[line], 0, sizeof(ScreenLogState.Text[line]));
    std::memset(ScreenLogState.Colors[line], 0, sizeof(ScreenLogState.Colors[line]));
}

int MainScreenWidth()
{
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    return width;
}

// The font that measures and draws: the application's font while it is valid (an invalid one is dropped),
// else the log's own font, or the default font when that could not be made.
int DrawingFont(int* lineHeight)
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (s.UserFont > 0) {
        int size = GetFontHandleSize(s.UserFont);
        if (size >= 0) {
            // A font of size 0 leaves no line height: lines are then 16 pixels apart.
            *lineHeight = size > 0 ? size : DEFAULT_FONT_SIZE;
            return s.UserFont;
        }
        s.UserFont = 0;
    }
    *lineHeight = s.FontSize > 0 ? s.FontSize : DEFAULT_FONT_SIZE;
    return s.OwnFont == -1 ? -2 : s.OwnFont;
}

int LinesThatFit(int height, int lineHeight)
{
    int lines = height / lineHeight;
    return lines > SCREEN_LOG_LINES ? SCREEN_LOG_LINES : lines;
}

// Converts narrow text of the char code setting (length in units, negative to the terminator) and prints it.
template <typename PRINT>
int PrintConverted(const char* text, int length, PRINT print)
{
    if (text == nullptr) return 0;
    wchar_t stack[CONVERT_UNITS];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(text, length, CharCode_GetCharCode(), stack, CONVERT_UNITS, &heap) < 0) return -1;
    int result = print(heap != nullptr ? heap : stack);
    Memory_Free(heap);
    return result;
}

// Draws one run of equal colours; the left edge moves on by its width.
void DrawRun(int* left, int top, const wchar_t* run, int length, const SCREEN_LOG_COLOR& color, int font)
{
    RenderStringToHandleW(*left, top, run, static_cast<size_t>(length), color.Text, font, color.Edge, 0);
    *left += MeasureStringWidthToHandleW(run, static_cast<uint64_t>(length), length, font, 0);
}

void DrawLine(int line, int left, int top, int font)
{
    const wchar_t* text = ScreenLogState.Text[line];
    const SCREEN_LOG_COLOR* colors = ScreenLogState.Colors[line];
    int start = 0;
    for (int i = 0; text[i] != 0; i++) {
        bool same = colors[i].Text == colors[start].Text && colors[i].Edge == colors[start].Edge;
        if (same) continue;
        DrawRun(&left, top, text + start, i - start, colors[start], font);
        start = i;
    }
    int end = static_cast<int>(String_LengthW(text));
    if (end > start) DrawRun(&left, top, text + start, end - start, colors[start], font);
}

} // namespace

SCREEN_LOG_STATE ScreenLogState = {};

// -1 while the log cannot be shown yet; 0 once prepared.
int Log_InitScreenLog()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!LogWin_CanShowScreenLog()) return -1;
    if (s.Prepared) return 0;
    s.Prepared = 1;
    s.FontSize = DEFAULT_FONT_SIZE;
    s.OwnFont = -1;
    s.FontNeeded = 1;
    s.Shown = 0;
    s.TabWidth = 4;
    s.CurrentLine = 0;
    s.Column = 0;
    s.LineWidth = 0;
    std::memset(s.Text, 0, sizeof(s.Text));
    std::memset(s.Colors, 0, sizeof(s.Colors));
    return 0;
}

int Log_TerminateScreenLog()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!s.Prepared) return 0;
    if (s.OwnFont > 0 && !s.FontNeeded) DeleteFontHandle(s.OwnFont);
    s.OwnFont = -1;
    s.FontNeeded = 1;
    s.Prepared = 0;
    return 0;
}

int ScreenLog_PrepareFont()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!EnsurePrepared() || !s.FontNeeded) return 0;
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    s.OwnFont = Font_CreateHandle(&param, nullptr, s.FontSize, 4, HV_FONTTYPE_EDGE, -1, -1, 0, -1, 0);
    if (s.OwnFont < 0) {
        s.OwnFont = -2;
    } else {
        // The font system raises FontNeeded when it deletes the handle.
        SetFontHandleDeleteFlag(s.OwnFont, &s.FontNeeded);
    }
    s.FontNeeded = 0;
    return 0;
}

int ScreenLog_PrintW(const wchar_t* text)
{
    ScreenLogState.Shown = 1;
    return ScreenLog_AddText(text);
}

int ScreenLog_Print(const char* text)
{
    return PrintConverted(text, -1, ScreenLog_PrintW);
}

int ScreenLog_PrintLineW(const wchar_t* text, int newLine)
{
    ScreenLogState.Shown = 1;
    ScreenLog_AddText(text);
    if (newLine) ScreenLog_AddText(L"\n");
    return 0;
}

int ScreenLog_PrintLine(const char* text, int newLine)
{
    return PrintConverted(text, -1, [newLine](const wchar_t* wide) { return ScreenLog_PrintLineW(wide, newLine); });
}

int ScreenLog_PrintLineLen(const char* text, size_t length, int newLine)
{
    int units = length > 0x7FFFFFF0 ? 0x7FFFFFF0 : static_cast<int>(length);
    return PrintConverted(text, units, [newLine](const wchar_t* wide) { return ScreenLog_PrintLineW(wide, newLine); });
}

int ScreenLog_PrintFormatW(const wchar_t* format, ...)
{
    wchar_t text[FORMAT_UNITS];
    va_list args;
    va_start(args, format);
    int written = String_FormatBoundedVaW(text, FORMAT_UNITS, format, args);
    va_end(args);
    if (written < 0) return -1;
    ScreenLogState.Shown = 1;
    return ScreenLog_AddText(text);
}

int ScreenLog_PrintFormatVa(const char* format, va_list args)
{
    // 2048 units of the narrow code, whose units may be up to four bytes wide.
    char text[FORMAT_UNITS * 4];
    int code = CharCode_GetCharCode();
    if (CharCode_StrFormatBoundedVa(code, 0, code, CharCode_GetWCharCode(), text, FORMAT_UNITS, format, args) < 0) {
        return -1;
    }
    return ScreenLog_Print(text);
}

int ScreenLog_PrintFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ScreenLog_PrintFormatVa(format, args);
    va_end(args);
    return result;
}

int ScreenLog_AddText(const wchar_t* text)
{
    if (!EnsurePrepared() || text == nullptr) return 0;
    ScreenLog_PrepareFont();
    for (const wchar_t* at = text; *at != 0;) {
        wchar_t unit = *at;
        if (unit < 7 || unit > 13) {
            int taken = ScreenLog_AddChar(at);
            at += taken > 0 ? taken : 1;
            continue;
        }
        if (unit == '\t') {
            for (int i = 0; i < ScreenLogState.TabWidth; i++) ScreenLog_AddChar(L" ");
        } else if (unit == '\n') {
            ScreenLog_NewLine();
        }
        at++;
    }
    return 0;
}

int ScreenLog_AddChar(const wchar_t* text)
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!EnsurePrepared()) return 0;
    ScreenLog_PrepareFont();
    int screenWidth = MainScreenWidth();
    // A high surrogate takes the unit after it, except at the end of the text, where it stands alone
    // so that it never takes the terminator with it.
    int units = IsHighSurrogate(text[0]) && text[1] != 0 ? 2 : 1;
    int lineHeight = 0;
    int font = DrawingFont(&lineHeight);
    int width = MeasureStringWidthToHandleW(text, static_cast<uint64_t>(units), units, font, 0);
    if (width < 0) width = 0;
    if (s.Column + units >= SCREEN_LOG_LINE_UNITS || s.LineWidth + width >= screenWidth) ScreenLog_NewLine();
    s.LineWidth += width;
    SCREEN_LOG_COLOR color = s.UserColorsSet ? s.UserColors
                                             : SCREEN_LOG_COLOR{MakeColorCode(255, 255, 255), MakeColorCode(0, 0, 0)};
    for (int i = 0; i < units; i++) {
        s.Text[s.CurrentLine][s.Column + i] = text[i];
        s.Colors[s.CurrentLine][s.Column + i] = color;
    }
    s.Column += units;
    s.Text[s.CurrentLine][s.Column] = 0;
    return units;
}

int ScreenLog_NewLine()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!EnsurePrepared()) return 0;
    ScreenLog_PrepareFont();
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    int lineHeight = 0;
    DrawingFont(&lineHeight);
    if (s.CurrentLine + 1 < LinesThatFit(height, lineHeight)) {
        s.CurrentLine++;
    } else if (s.CurrentLine > 0) {
        size_t lines = static_cast<size_t>(s.CurrentLine);
        std::memmove(s.Text[0], s.Text[1], lines * sizeof(s.Text[0]));
        std::memmove(s.Colors[0], s.Colors[1], lines * sizeof(s.Colors[0]));
    }
    ClearLine(s.CurrentLine);
    s.LineWidth = 0;
    s.Column = 0;
    return 0;
}

int ScreenLog_Clear()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!EnsurePrepared()) return 0;
    ScreenLog_PrepareFont();
    std::memset(s.Text, 0, sizeof(s.Text));
    std::memset(s.Colors, 0, sizeof(s.Colors));
    s.CurrentLine = 0;
    s.Column = 0;
    s.LineWidth = 0;
    return 0;
}

int ClearScreenLog()
{
    ScreenLog_Clear();
    ScreenLogState.Shown = 0;
    return 0;
}

int SetScreenLogShown(int value)
{
    ScreenLogState.Shown = value;
    return 0;
}

int ScreenLog_IsShown()
{
    return ScreenLogState.Shown;
}

int SetScreenLogDrawArea(int left, int top, int right, int bottom)
{
    int* area = ScreenLogState.DrawArea;
    area[0] = left;
    area[1] = top;
    area[2] = right;
    area[3] = bottom;
    return 0;
}

int SetScreenLogFontHandle(int handle)
{
    ScreenLogState.UserFont = handle;
    return 0;
}

int SetScreenLogFontSize(int size)
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    s.FontSize = size < 0 ? DEFAULT_FONT_SIZE : size;
    if (s.OwnFont >= 0) {
        if (!s.FontNeeded) DeleteFontHandle(s.OwnFont);
        s.OwnFont = -1;
        s.FontNeeded = 1;
    }
    return ScreenLog_PrepareFont();
}

int SetScreenLogColor(unsigned int color, unsigned int edgeColor)
{
    ScreenLogState.UserColorsSet = 1;
    ScreenLogState.UserColors = SCREEN_LOG_COLOR{color, edgeColor};
    return 0;
}

int ScreenLog_Draw()
{
    SCREEN_LOG_STATE& s = ScreenLogState;
    if (!EnsurePrepared()) return 0;
    int area[4] = {s.DrawArea[0], s.DrawArea[1], s.DrawArea[2], s.DrawArea[3]};
    if (area[2] - area[0] == 0 || area[3] - area[1] == 0) {
        area[0] = area[1] = 0;
        GetMainScreenSize(&area[2], &area[3]);
    }
    ScreenLog_PrepareFont();
    int lineHeight = 0;
    int font = DrawingFont(&lineHeight);
    int lines = LinesThatFit(area[3] - area[1], lineHeight);
    for (int line = 0; line < lines; line++) DrawLine(line, area[0], area[1] + line * lineHeight, font);
    return 0;
}

} // namespace Harvo

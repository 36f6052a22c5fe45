// On-screen log: a scrolling console of text lines drawn over each presented
// frame, with per-character colours and a font of its own.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Harvo {

constexpr int SCREEN_LOG_LINES = 80;
constexpr int SCREEN_LOG_LINE_UNITS = 255;

struct SCREEN_LOG_COLOR {
    uint32_t Text;
    uint32_t Edge;
};

struct SCREEN_LOG_STATE {
    int Prepared;
    int UserFont;
    // -1 none yet, -2 creation failed (then the default font draws).
    int OwnFont;
    int FontNeeded;
    int Column;
    int CurrentLine;
    wchar_t Text[SCREEN_LOG_LINES][SCREEN_LOG_LINE_UNITS];
    SCREEN_LOG_COLOR Colors[SCREEN_LOG_LINES][SCREEN_LOG_LINE_UNITS];
    int UserColorsSet;
    SCREEN_LOG_COLOR UserColors;
    int Shown;
    int FontSize;
    int TabWidth;
    int LineWidth;
    int DrawArea[4];
};

extern SCREEN_LOG_STATE ScreenLogState;

// -1 while the log cannot be shown yet; 0 once prepared.
int Log_InitScreenLog();
int Log_TerminateScreenLog();
int ScreenLog_PrepareFont();
int ScreenLog_AddText(const wchar_t* text);
// Units taken (1, or 2 for a surrogate pair); 0 when the log cannot be prepared.
int ScreenLog_AddChar(const wchar_t* text);
int ScreenLog_NewLine();
int ScreenLog_Clear();
int ScreenLog_IsShown();
int ScreenLog_Draw();

// Windows half: 1 when a main window and a device to draw with exist.
int LogWin_CanShowScreenLog();

} // namespace Harvo

// Blocking prompts for simple programs: a line of text or a number asked for at
// a screen position, with its own frame loop over a copy of the screen, until
// Enter or Escape; the screens, draw settings and colour key are put back.
// Calls: HvDrawGraph, HvGraphics, HvGraphicsDraw2D, HvGraphicsGraph,
// HvGraphicsGraphCreate, HvGraphicsGraphFormat, HvGraphicsPixel,
// HvGraphicsScreen, HvGraphicsState, HvInputString, HvInputStringDraw,
// Windows/HvInputStringWin, Windows/HvSystemWin.
#include "HvInputString.h"

#include "HvChar.h"
#include "HvDraw.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMemory.h"
#include "Public/HarvoGraph.h"
#include "HvString.h"
#include "HvSystem.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

const int FRONT_SCREEN = -4;
const int BACK_SCREEN = -2;

int PromptBody(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed, int singleByteOnly,
               int numbersOnly, int doubleByteOnly, int multiLine, int drawCandidates)
{
    INPUT_STRING_STATE& s = InputStringState;
    DRAW_SETTINGS_SNAPSHOT settings;
    Graphics_CaptureScreenDrawSettings(&settings);
    int keyR = 0, keyG = 0, keyB = 0;
    GetColorKeyRGB(&keyR, &keyG, &keyB);
    int w = 0, h = 0;
    GetMainScreenSize(&w, &h);
    RECT area{};
    GetDrawClipRect(&area);
    SetColorKeyRGB(0, 0, 0);

    s.ImeWantedByHandle = !singleByteOnly;
    InputString_ApplyImeEnable(0);

    GRAPH_SETUP_PARAM param;
    Graphics_InitGraphSetupParams(&param, 32, 0, 0);
    int front = Graphics_CreateEmptyGraph(&param, w, h, 0, 0, 0, 0, 0);
    int back = Graphics_CreateEmptyGraph(&param, w, h, 0, 0, 0, 0, 0);
    SetDrawTargetScreen(FRONT_SCREEN);
    SetDrawClipRect(0, 0, w, h);
    CaptureDrawTargetToGraph(0, 0, w, h, front);
    SetDrawTargetScreen(BACK_SCREEN);
    SetDrawClipRect(0, 0, w, h);
    CaptureDrawTargetToGraph(0, 0, w, h, back);

    int state = -1;
    int handle = CreateKeyInputHandle(maxLength, cancelAllowed, singleByteOnly, numbersOnly, doubleByteOnly, multiLine);
    if (handle != -1) {
        ActivateKeyInputHandle(handle);
        RenderKeyInputHandle(x, y, handle, drawCandidates);
        SetDrawTargetScreen(BACK_SCREEN);
        state = 0;
        while (System_DispatchWindowMessages() == 0) {
            state = QueryKeyInputHandleState(handle);
            if (state != 0) break;
            RenderGraph(0, 0, front, 0);
            RenderImeInputModeName(area.right, area.bottom);
            SetDrawClipRect(area.left, area.top, area.right, area.bottom);
            RenderKeyInputHandle(x, y, handle, drawCandidates);
            SetDrawClipRect(0, 0, w, h);
            PresentScreen();
        }
    }
    // A quitting library leaves the graphs and the handle to its shut-down.
    if (System_DispatchWindowMessages() != 0) return -1;
    if (state == 1) GetKeyInputHandleTextW(buffer, handle);
    SetDrawClipRect(0, 0, w, h);
    RenderGraph(0, 0, back, 0);
    SetDrawTargetScreen(FRONT_SCREEN);
    RenderGraph(0, 0, front, 0);
    if (handle != -1) DisposeKeyInputHandle(handle);
    DisposeGraph(front, 0);
    DisposeGraph(back, 0);
    Graphics_ApplyScreenDrawSettings(&settings);
    SetColorKeyRGB(keyR, keyG, keyB);
    s.ImeWantedByHandle = 0;
    InputString_ApplyImeEnable(0);
    return state;
}

// The number prompt's out-of-range answers, kept inside int.
int OneAbove(int value)
{
    return value == INT_MAX ? INT_MAX : value + 1;
}

int OneBelow(int value)
{
    return value == INT_MIN ? INT_MIN : value - 1;
}

} // namespace

int PromptStringInputW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed, int singleByteOnly,
                       int numbersOnly, int doubleByteOnly, int multiLine, int drawCandidates)
{
    return PromptBody(x, y, maxLength, buffer, cancelAllowed, singleByteOnly, numbersOnly, doubleByteOnly, multiLine,
                      drawCandidates);
}

int PromptStringInput(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed, int singleByteOnly,
                      int numbersOnly, int doubleByteOnly, int multiLine, int drawCandidates)
{
    // A length whose UTF-16 copy has no size in memory cannot be allocated.
    if (maxLength >= SIZE_MAX / sizeof(wchar_t)) return -1;
    wchar_t stackBuffer[512];
    wchar_t* wide = stackBuffer;
    if (maxLength + 1 > 512) {
        wide = static_cast<wchar_t*>(Memory_Alloc(static_cast<size_t>((maxLength + 1) * 2), HV_HERE));
        if (wide == nullptr) return -1;
    }
    wide[0] = 0;
    int result = PromptStringInputW(x, y, maxLength, wide, cancelAllowed, singleByteOnly, numbersOnly, doubleByteOnly,
                                    multiLine, drawCandidates);
    if (result == 1 && buffer != nullptr) {
        CharCode_ConvertString(wide, -1, CharCode_GetWCharCode(), buffer, static_cast<size_t>(maxLength + 1) * 4,
                               CharCode_GetCharCode());
    }
    if (wide != stackBuffer) Memory_Free(wide);
    return result;
}

int PromptStringW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed)
{
    return PromptStringInputW(x, y, maxLength, buffer, cancelAllowed, 0, 0, 0, 0, 1);
}

int PromptString(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed)
{
    return PromptStringInput(x, y, maxLength, buffer, cancelAllowed, 0, 0, 0, 0, 1);
}

int PromptSingleByteStringW(int x, int y, uint64_t maxLength, wchar_t* buffer, int cancelAllowed)
{
    return PromptStringInputW(x, y, maxLength, buffer, cancelAllowed, 1, 0, 0, 0, 1);
}

int PromptSingleByteString(int x, int y, uint64_t maxLength, char* buffer, int cancelAllowed)
{
    return PromptStringInput(x, y, maxLength, buffer, cancelAllowed, 1, 0, 0, 0, 1);
}

// A quit during the prompt answers with the failure value, never an unchecked number.
int PromptNumberInput(int x, int y, int maximum, int minimum, int cancelAllowed)
{
    wchar_t text[50];
    swprintf(text, 50, L"%d", maximum);
    size_t length = wcslen(text);
    swprintf(text, 50, L"%d", minimum);
    if (wcslen(text) > length) length = wcslen(text);
    for (;;) {
        text[0] = 0;
        int result = PromptStringInputW(x, y, length, text, cancelAllowed, 1, 1, 0, 0, 1);
        if (result == -1) return OneBelow(minimum);
        if (result == 2) return OneAbove(maximum);
        int value = String_ToIntW(text);
        if (value <= maximum && value >= minimum) return value;
    }
}

} // namespace Harvo

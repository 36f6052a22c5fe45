// Text input: start-up and shut-down of the text-services sink and the per-frame key
// input for key-input handles.
// Until key-input handles land, the character ring only collects what the
// window procedure pushes; the IME messages go to the system.
#include "HvInputString.h"
#include "Windows/HvWinAPI.h"

namespace Harvo {

INPUT_STRING_STATE InputStringState;

int InputString_Initialize()
{
    return 0;
}

int InputString_TerminateTsf()
{
    return 0;
}

int InputString_ProcessKeyInput()
{
    return 0;
}

int InputString_DeleteAllHandles()
{
    return 0;
}

// Full when write + 1 equals read, or read is 0 and write is at the end.
int InputString_IsCharRingFull()
{
    const INPUT_STRING_STATE& s = InputStringState;
    return s.CharRingWrite + 1 == s.CharRingRead || (s.CharRingRead == 0 && s.CharRingWrite == INPUT_CHAR_RING_SIZE);
}

int InputString_PushChar(wchar_t unit)
{
    INPUT_STRING_STATE& s = InputStringState;
    if (InputString_IsCharRingFull()) return -1;
    if (s.CharRingWrite == INPUT_CHAR_RING_SIZE) s.CharRingWrite = 0;
    s.CharRing[s.CharRingWrite++] = unit;
    return 0;
}

LRESULT InputString_OnImeNotify(HWND window, UINT message, WPARAM first, LPARAM second)
{
    WinAPI_EnsureLoaded();
    return WinAPI.DefWindowProcW(window, message, first, second);
}

} // namespace Harvo

// Text input: start-up and shut-down of the text-services sink and the per-frame key
// input for key-input handles.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// Text-input fields the window code reads.
constexpr int INPUT_CHAR_RING_SIZE = 1024;

struct INPUT_STRING_STATE {
    int ImeInUse;
    int ImeSwitchedOn;
    int ImeReapplyRequested;
    int Composing;
    wchar_t CharRing[INPUT_CHAR_RING_SIZE];
    int CharRingRead;
    int CharRingWrite;
};

extern INPUT_STRING_STATE InputStringState;

int InputString_Initialize();
int InputString_TerminateTsf();
int InputString_ProcessKeyInput();
// Deletes every key-input handle (window shut-down).
int InputString_DeleteAllHandles();
// Appends a UTF-16 unit to the input character ring; -1 when full.
int InputString_PushChar(wchar_t unit);
int InputString_IsCharRingFull();
LRESULT InputString_OnImeNotify(HWND window, UINT message, WPARAM first, LPARAM second);

} // namespace Harvo

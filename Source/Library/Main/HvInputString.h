// Text input: start-up and shut-down of the text-services sink and the per-frame key
// input for key-input handles.
#pragma once

namespace Harvo {

// Text-input fields the window code reads.
struct INPUT_STRING_STATE {
    int ImeInUse;
    int ImeSwitchedOn;
    int ImeReapplyRequested;
};

extern INPUT_STRING_STATE InputStringState;

int InputString_Initialize();
int InputString_TerminateTsf();
int InputString_ProcessKeyInput();

} // namespace Harvo

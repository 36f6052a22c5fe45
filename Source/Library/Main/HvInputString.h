// Text input: start-up and shut-down of the text-services sink and the per-frame key
// input for key-input handles.
#pragma once

namespace Harvo {

int InputString_Initialize();
int InputString_TerminateTsf();
int InputString_ProcessKeyInput();

} // namespace Harvo

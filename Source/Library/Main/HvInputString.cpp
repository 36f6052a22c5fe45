// Text input: start-up and shut-down of the text-services sink and the per-frame key
// input for key-input handles.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvInputString.h"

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

} // namespace Harvo

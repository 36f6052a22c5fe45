// Input devices: start-up and shut-down and the per-frame keyboard and pad services.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvInput.h"

namespace Harvo {

int Input_Initialize()
{
    return 0;
}

int Input_Terminate()
{
    return 0;
}

int Input_UpdateKeyboardState(int)
{
    return 0;
}

int Input_UpdatePadVibration()
{
    return 0;
}

int Input_ApplyPadVibration()
{
    return 0;
}

int Input_ReacquireDevices()
{
    return 0;
}

} // namespace Harvo

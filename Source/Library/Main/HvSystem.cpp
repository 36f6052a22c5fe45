// Library start-up, message processing and shut-down.
#include "HvSystem.h"
#include "Harvo.h"
#include "Windows/HvWinAPI.h"

namespace Harvo {

SYSTEM_FLAGS SystemFlags;

int StartLibrary()
{
    WinAPI_EnsureLoaded();
    return 0;
}

int EndLibrary()
{
    return WinAPI_UnloadFunctions();
}

int DispatchWindowMessages()
{
    return System_DispatchWindowMessages();
}

int System_DispatchWindowMessages()
{
    return -1;
}

} // namespace Harvo

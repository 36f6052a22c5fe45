// Library start-up, message processing and shut-down.
#include "Harvo.h"
#include "Windows/HvWinAPI.h"

namespace Harvo {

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
    return -1;
}

} // namespace Harvo

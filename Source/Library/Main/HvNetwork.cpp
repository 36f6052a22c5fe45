// Networking: the socket pump of the message pass and the shut-down.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvNetwork.h"

namespace Harvo {

int Network_PumpSocketMessages(int)
{
    return 0;
}

int Network_Terminate()
{
    return 0;
}

LRESULT Network_OnSocketMessage(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

} // namespace Harvo

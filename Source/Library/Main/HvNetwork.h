// Networking: the socket pump of the message pass and the shut-down.
#pragma once

#include "HvCommon.h"

namespace Harvo {

int Network_PumpSocketMessages(int);
int Network_Terminate();
LRESULT Network_OnSocketMessage(HWND window, UINT message, WPARAM first, LPARAM second);

} // namespace Harvo

// Networking: the socket pump of the message pass and the shut-down.
#pragma once

namespace Harvo {

int Network_PumpSocketMessages(int);
int Network_Terminate();

} // namespace Harvo

// On-screen log: start and end of the log shown on the screen.
#pragma once

namespace Harvo {

int Log_InitScreenLog();
int Log_TerminateScreenLog();

} // namespace Harvo

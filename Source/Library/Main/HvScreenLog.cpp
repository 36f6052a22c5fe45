// On-screen log: start and end of the log shown on the screen.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvScreenLog.h"

namespace Harvo {

int Log_InitScreenLog()
{
    return 0;
}

int Log_TerminateScreenLog()
{
    return 0;
}

} // namespace Harvo

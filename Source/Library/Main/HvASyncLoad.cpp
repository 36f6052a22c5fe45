// Asynchronous loading until the loader lands: no threads, nothing queued.
#include "HvASyncLoad.h"

namespace Harvo {

int AsyncLoad_Initialize(uint32_t)
{
    return 0;
}

int AsyncLoad_StartThreads(int)
{
    return 0;
}

int AsyncLoad_StopThreads()
{
    return 0;
}

int AsyncLoad_Terminate()
{
    return 0;
}

int AsyncLoad_ProcessMainThreadRequests()
{
    return 0;
}

} // namespace Harvo

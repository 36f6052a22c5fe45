// Asynchronous loading: the loader's life cycle and the main-thread pump.
#pragma once

#include "HvCommon.h"

namespace Harvo {

int AsyncLoad_Initialize(uint32_t mainThreadId);
int AsyncLoad_StartThreads(int processors);
int AsyncLoad_StopThreads();
int AsyncLoad_Terminate();
int AsyncLoad_ProcessMainThreadRequests();

} // namespace Harvo

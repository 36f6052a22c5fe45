// Public functions: memory, log and asynchronous-loading settings.
#pragma once

namespace Harvo {

// 0 switches the log file off.
int SetLogFileOutput(int flag);
} // namespace Harvo

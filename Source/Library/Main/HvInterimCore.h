// Interim system services: the file-time conversion of the system module,
// until the system module provides it.
#pragma once

#include "HvFile.h"

namespace Harvo {

// Converts a Windows file time to local calendar time.
void System_FileTimeToDate(const FILETIME* time, FILE_DATE* out);

} // namespace Harvo

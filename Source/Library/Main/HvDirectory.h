// Current directory: read and set the process's current directory with the
// path in the narrow (CharCode) or wide (WCharCode) code of the settings.
#pragma once

#include "HvChar.h"

namespace Harvo {

// 0 when the current directory was changed, -1 when the platform refused.
int Directory_SetCurrent(const char* path);
int Directory_SetCurrentW(const wchar_t* path);
// The buffer, holding the current directory (size in bytes).
char* Directory_GetCurrent(char* buffer, size_t size);
wchar_t* Directory_GetCurrentW(wchar_t* buffer, size_t size);

// Windows half: the platform calls on UTF-16 paths.
int Directory_SetCurrentUtf16Win(const wchar_t* path);
// Units before the terminator, or -1 when the query failed or needs more than the capacity.
int Directory_GetCurrentUtf16Win(wchar_t* buffer, int capacity);

} // namespace Harvo

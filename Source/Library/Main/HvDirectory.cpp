// Current directory in the codes of the settings: converts between the
// setting's code and UTF-16 (HvChar) and leaves the platform calls to the
// Windows half. No state.
// Calls: Windows/HvDirectoryWin.
#include "HvDirectory.h"

namespace Harvo {

namespace {

const int PathUnits = 1024;

int SetCurrentIn(const void* path, int code)
{
    wchar_t converted[PathUnits];
    if (CharCode_ConvertString(path, -1, code, converted, sizeof(converted), CHAR_CODE_UTF16LE) <= 0) return -1;
    return Directory_SetCurrentUtf16Win(converted) != 0 ? 0 : -1;
}

// A failed query gives the empty string rather than an unfilled buffer.
void GetCurrentIn(void* buffer, size_t size, int code)
{
    wchar_t current[PathUnits];
    if (Directory_GetCurrentUtf16Win(current, PathUnits) < 0) current[0] = 0;
    CharCode_ConvertString(current, -1, CHAR_CODE_UTF16LE, buffer, size, code);
}

} // namespace

int Directory_SetCurrent(const char* path)
{
    return SetCurrentIn(path, CharCode_GetCharCode());
}

int Directory_SetCurrentW(const wchar_t* path)
{
    return SetCurrentIn(path, CharCode_GetWCharCode());
}

char* Directory_GetCurrent(char* buffer, size_t size)
{
    GetCurrentIn(buffer, size, CharCode_GetCharCode());
    return buffer;
}

wchar_t* Directory_GetCurrentW(wchar_t* buffer, size_t size)
{
    GetCurrentIn(buffer, size, CharCode_GetWCharCode());
    return buffer;
}

} // namespace Harvo

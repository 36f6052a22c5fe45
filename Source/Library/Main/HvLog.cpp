// Log placeholder: sends every text to the debugger output until the log file
// writer lands.
#include "HvLog.h"
#include "Windows/HvWinAPI.h"

#include <cstdarg>
#include <cwchar>

namespace Harvo {

int Log_AddTextW(const wchar_t* text)
{
    WinAPI_EnsureLoaded();
    WinAPI.OutputDebugStringW(text);
    return 0;
}

int Log_AddErrorW(int, const wchar_t* text)
{
    Log_AddTextW(text);
    return -1;
}

int Log_AddFormatW(const wchar_t* format, ...)
{
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    vswprintf(text, 1024, format, args);
    va_end(args);
    return Log_AddTextW(text);
}

int Log_AddErrorFormatW(int code, const wchar_t* format, ...)
{
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    vswprintf(text, 1024, format, args);
    va_end(args);
    return Log_AddErrorW(code, text);
}

int Log_IndentIncrease()
{
    return 0;
}

int Log_IndentDecrease()
{
    return 0;
}

int Log_OpenFile()
{
    return 0;
}

int Log_CloseFile()
{
    return 0;
}

int SetLogFileOutput(int)
{
    return 0;
}

} // namespace Harvo

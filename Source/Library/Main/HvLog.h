// Log: the library's messages, written to the log file and the debugger output.
#pragma once

#include "HvCommon.h"

namespace Harvo {

int Log_AddTextW(const wchar_t* text);
// -1 (an entry with an error code makes its writer fail).
int Log_AddErrorW(int code, const wchar_t* text);
int Log_AddFormatW(const wchar_t* format, ...);
int Log_AddErrorFormatW(int code, const wchar_t* format, ...);
int Log_IndentIncrease();
int Log_IndentDecrease();
int Log_OpenFile();
int Log_CloseFile();
int SetLogFileOutput(int flag);

} // namespace Harvo

// Log: the library's and the application's messages, written to the log file
// (UTF-8 with a byte-order mark) and to the debugger output.
#pragma once

#include "HvThread.h"
#include "Public/HarvoCore.h"

#include <cstdarg>

namespace Harvo {

enum {
    LOG_KIND_APPLICATION = 0,
    LOG_KIND_LIBRARY = 1,
};

constexpr int LOG_FILE_NAME_UNITS = 256;
constexpr int LOG_DIRECTORY_UNITS = 1536;

struct LOG_STATE {
    int Opened;
    int NoTimeStamp;
    int LogOff;
    int LibraryOff;
    int StartTime;
    wchar_t UserFileName[LOG_FILE_NAME_UNITS];
    wchar_t Directory[LOG_DIRECTORY_UNITS];
    int DatedName;
    wchar_t FileName[LOG_FILE_NAME_UNITS];
    int IndentDepth;
    int LineOpen;
    LOCK_RECORD Lock;
};

extern LOG_STATE LogState;

// The core writer: text in the wide code; -1 when an error code was given or a
// buffer could not be had, else 0.
int Log_WriteText(int kind, int code, const wchar_t* text);

int Log_AddTextW(const wchar_t* text);
int Log_AddTextShiftJIS(const char* text);
int Log_AddText(const wchar_t* text);
// -1 (an entry with an error code makes its writer fail).
int Log_AddErrorW(int code, const wchar_t* text);
int Log_AddErrorShiftJIS(int code, const char* text);
int Log_AddError(int code, const wchar_t* text);

// Formatted writers; all but the Raw form append a line feed.
int Log_AddFormatW(const wchar_t* format, ...);
int Log_AddErrorFormatW(int code, const wchar_t* format, ...);
int Log_AddFormat(const wchar_t* format, ...);
int Log_AddErrorFormat(int code, const wchar_t* format, ...);
int Log_WriteFormat(int kind, int code, const wchar_t* format, ...);
int Log_AddFormatShiftJIS(const char* format, ...);
int Log_AddErrorFormatNarrow(int code, const char* format, ...);

// Formats into a wide-code buffer; units written before the terminator.
int Log_FormatW(wchar_t* buffer, size_t capacity, const wchar_t* format, ...);

int Log_IndentIncrease();
int Log_IndentDecrease();
int Log_OpenFile();
int Log_CloseFile();
// The full path of the log file in a buffer of size bytes; an empty folder is
// first fetched (the file layer's current directory) and remembered.
int Log_GetFilePath(wchar_t* buffer, size_t size);

// Windows half.
int LogWin_CreateFile(const wchar_t* path);
int LogWin_AppendText(const wchar_t* path, const wchar_t* text, char* buffer, size_t bufferSize);
void LogWin_GetLocalTime(int* year, int* month, int* day, int* hour, int* minute, int* second);

} // namespace Harvo

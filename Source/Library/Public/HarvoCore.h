// Public functions: memory, log, on-screen log and asynchronous-loading settings.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Harvo {

// Memory debugging; each setter returns the previous value.
int SetMemoryCheckEachCall(int flag);
int SetMemoryLogEachCall(int flag);
int SetMemoryTotalsEachCall(int flag);
// Calls for blocks of exactly this size are logged; a negative size logs every call.
int64_t SetMemoryTraceSize(int64_t size);
int DrawMemoryUsageMap(int x, int y, int width, int height);

// Log settings: "Log.txt" in the current folder, made anew by the first line of each run; the name, folder
// and dated-name settings apply to the next file opened. The leak report of EndLibrary follows the line
// "Alloc memory dump" and ends with the totals line ("Alloc num:0" when no block was left).
int SetLogFileOutput(int flag);
int SetLibraryLogOutput(int flag);
int SetLogTimeStamp(int flag);
int SetLogFileNameDated(int value);
// -1 when the name needs more than 255 characters.
int SetLogFileNameW(const wchar_t* name);
int SetLogFileName(const char* name);
int SetLogFileNameLen(const char* name, size_t length);
// -1 when the path needs more than 1535 characters.
int SetLogDirectoryW(const wchar_t* path);
int SetLogDirectory(const char* path);
int SetLogDirectoryLen(const char* path, size_t length);
int IncreaseLogIndent();
int DecreaseLogIndent();

// The application's log entries, in its narrow character code; they are
// written while the library's own messages are switched off. 0, or -1 when a
// buffer cannot be had; the Error forms always return -1.
int Log_AddApplicationText(const char* text);
int Log_AddApplicationTextLen(const char* text, size_t length);
int Log_AddApplicationError(const char* text);
// Formatted (at most 2048 characters) with a line feed appended; the Raw form
// appends none.
int Log_AddApplicationFormat(const char* format, ...);
int Log_AddApplicationFormatVa(const char* format, va_list args);
int Log_AddApplicationErrorFormat(const char* format, ...);
int Log_AddApplicationErrorFormatVa(const char* format, va_list args);
int Log_AddApplicationErrorFormatRaw(const char* format, ...);
int Log_AddApplicationErrorFormatRawVa(const char* format, va_list args);

// On-screen log: text printed here is drawn over every presented frame. Narrow text is in the
// char code setting; tabs become spaces, a line feed starts a new line, other control codes are dropped.
int ScreenLog_PrintW(const wchar_t* text);
int ScreenLog_Print(const char* text);
int ScreenLog_PrintLineW(const wchar_t* text, int newLine);
int ScreenLog_PrintLine(const char* text, int newLine);
int ScreenLog_PrintLineLen(const char* text, size_t length, int newLine);
// Formats into 2048 units; -1 when the format fails.
int ScreenLog_PrintFormatW(const wchar_t* format, ...);
int ScreenLog_PrintFormat(const char* format, ...);
int ScreenLog_PrintFormatVa(const char* format, va_list args);
// Empties the log and stops showing it.
int ClearScreenLog();
int SetScreenLogShown(int value);
// An empty area draws over the whole screen.
int SetScreenLogDrawArea(int left, int top, int right, int bottom);
// A font handle of the application; 0 or less: the log's own font.
int SetScreenLogFontHandle(int handle);
// A negative size is 16.
int SetScreenLogFontSize(int size);
int SetScreenLogColor(unsigned int color, unsigned int edgeColor);

// Asynchronous loading. The loader threads start with the first queued load, not in StartLibrary;
// when they cannot be made, that load fails, the log says so, and the next load tries again.
int SetAsyncLoadThreadCount(int count);
// The library-wide switch: while it is non-zero, load, create and File functions queue their work and return
// at once. 0.
int System_SetAsyncLoadFlag(int flag);
// 1 while the switch is on, else 0.
int System_GetAsyncLoadFlag();
// Waits until the handle's loads have finished; -1 for an invalid handle.
int WaitHandleAsyncLoad(int handle);
// Waits until no request is queued or running.
int WaitAllAsyncLoads();

// The result a queued operation stored for its handle (the bytes of a queued
// file read, say); -1 for a bad handle.
int Handle_GetAsyncLoadResult(int handle);

} // namespace Harvo

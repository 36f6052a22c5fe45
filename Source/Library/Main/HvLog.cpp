// Log: builds each entry into a line (time stamp, indentation, CR LF line
// ends) and appends it to the log file through the Windows half. Owns
// LOG_STATE. It allocates only outside the log lock.
// Calls: HvChar, HvCharPrint, HvClock, HvFile, HvMemory, HvString, HvSystem,
// Windows/HvLogWin, Windows/HvThreadWin.
#include "HvLog.h"

#include "HvClock.h"
#include "Public/HarvoCore.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"

#include <cwchar>

namespace Harvo {

namespace {

constexpr int WIDE_CODE = CHAR_CODE_UTF16LE;
// The application's narrow code until the character-code settings land.
constexpr size_t LINE_STACK_UNITS = 1024;
constexpr size_t CONVERT_STACK_UNITS = 512;
// Room for the longest folder, a separator and the longest name.
constexpr size_t PATH_UNITS = LOG_DIRECTORY_UNITS + LOG_FILE_NAME_UNITS + 2;
constexpr size_t FORMAT_W_UNITS = 1024;
constexpr size_t FORMAT_UNITS = 2048;

size_t WideLength(const wchar_t* text)
{
    size_t length = 0;
    while (text[length] != 0) length++;
    return length;
}

// A buffer on the stack when it fits, else a no-dump block taken outside the
// log lock (so that the allocator's trace never sees it).
struct SCRATCH {
    void* Heap;
    void* Data;
};

bool Scratch_Get(SCRATCH* scratch, void* stack, size_t stackBytes, size_t bytes)
{
    scratch->Heap = nullptr;
    scratch->Data = stack;
    if (bytes <= stackBytes) return true;
    scratch->Heap = Memory_AllocCore(bytes, 0, nullptr, -1, 1);
    scratch->Data = scratch->Heap;
    return scratch->Heap != nullptr;
}

void Scratch_Release(SCRATCH* scratch)
{
    if (scratch->Heap != nullptr) Memory_Free(scratch->Heap);
}

// Bytes of a unit of the code; a code of no known unit counts as bytes.
size_t UnitBytes(int code)
{
    int unit = CharCode_GetUnitSizeCore(code);
    return unit > 0 ? static_cast<size_t>(unit) : 1;
}

// Converts text of the given code (length in its units, negative up to the
// terminator) into the wide code, then writes it. Only a terminated text of the
// wide code goes as it is: one with a length may run on past it.
int WriteConverted(int kind, int code, const void* text, int length, int sourceCode)
{
    if (sourceCode == WIDE_CODE && length < 0) return Log_WriteText(kind, code, static_cast<const wchar_t*>(text));
    size_t units = length >= 0 ? static_cast<size_t>(length) : static_cast<size_t>(CharCode_StrLength(sourceCode, text));
    size_t textBytes = units * UnitBytes(sourceCode);
    wchar_t stack[CONVERT_STACK_UNITS];
    SCRATCH scratch;
    size_t bytes = textBytes * 2 + 32;
    if (!Scratch_Get(&scratch, stack, textBytes + 16 <= CONVERT_STACK_UNITS ? sizeof(stack) : 0, bytes)) return -1;
    wchar_t* wide = static_cast<wchar_t*>(scratch.Data);
    wide[0] = 0;
    int written = CharCode_ConvertString(text, static_cast<int>(units), sourceCode, wide, bytes, WIDE_CODE);
    if (written <= 0) wide[0] = 0;
    int result = Log_WriteText(kind, code, wide);
    Scratch_Release(&scratch);
    return result;
}

int FormatVa(int outputCode, int wide, void* buffer, size_t capacity, const void* format, va_list args)
{
    int written = CharCode_StrFormatBoundedVa(outputCode, wide, GetCharCodeSetting(), WIDE_CODE, buffer, capacity, format, args);
    return written < 0 ? -1 : written;
}

// Appends a line feed (capacity and length in units of the code) within the
// buffer, overwriting the last unit when full.
void AppendLineFeed(int textCode, void* buffer, size_t capacity, int length)
{
    size_t at = static_cast<size_t>(length);
    if (at > capacity - 2) at = capacity - 2;
    size_t unit = UnitBytes(textCode);
    unsigned char* end = static_cast<unsigned char*>(buffer) + at * unit;
    int written = CharCode_EncodeChar('\n', textCode, end, unit);
    CharCode_EncodeChar(0, textCode, end + written, unit);
}

int FormatWideAndWrite(int kind, int code, size_t capacity, const wchar_t* format, va_list args)
{
    wchar_t text[FORMAT_UNITS];
    int length = FormatVa(WIDE_CODE, 1, text, capacity, format, args);
    if (length < 0) return -1;
    AppendLineFeed(WIDE_CODE, text, capacity, length);
    return Log_WriteText(kind, code, text);
}

int FormatNarrowAndWrite(int kind, int code, int formatCode, bool lineFeed, const char* format, va_list args)
{
    // 2048 units of the narrow code, whose units may be up to four bytes wide.
    alignas(4) char text[FORMAT_UNITS * 4];
    int length = FormatVa(formatCode, 0, text, FORMAT_UNITS, format, args);
    if (length < 0) return -1;
    if (lineFeed) AppendLineFeed(formatCode, text, FORMAT_UNITS, length);
    return WriteConverted(kind, code, text, -1, formatCode);
}

void CopyBounded(wchar_t* destination, size_t capacity, size_t* at, const wchar_t* source)
{
    while (*source != 0 && *at + 1 < capacity) destination[(*at)++] = *source++;
    destination[*at] = 0;
}

// Copies text into line at *at, writing each LF as CR LF until the first LF
// already preceded by a CR; from there the text goes unchanged.
void CopyWithLineEnds(wchar_t* line, size_t* at, const wchar_t* text)
{
    bool convert = true;
    for (size_t i = 0; text[i] != 0; i++) {
        if (text[i] == '\n' && convert) {
            if (i > 0 && text[i - 1] == '\r') convert = false;
            else line[(*at)++] = '\r';
        }
        line[(*at)++] = text[i];
    }
    line[*at] = 0;
}

} // namespace

LOG_STATE LogState;

namespace {

// An empty folder becomes the file layer's current directory, remembered for
// later writes. It is fetched outside the log lock: the installed file table
// may take locks or log of its own, and a line it logs meanwhile does not
// fetch again.
void FetchDirectoryWhenEmpty()
{
    static thread_local bool fetching = false;
    if (fetching || LogState.Directory[0] != 0) return;
    fetching = true;
    File_SourceGetCurrentDir(LogState.Directory, sizeof(LogState.Directory));
    fetching = false;
}

// The path from the folder as it stands; inside the log lock, where nothing is fetched.
int BuildFilePath(wchar_t* buffer, size_t size)
{
    size_t capacity = size / sizeof(wchar_t);
    if (capacity == 0) return -1;
    size_t at = 0;
    buffer[0] = 0;
    CopyBounded(buffer, capacity, &at, LogState.Directory);
    if (at > 0 && buffer[at - 1] != '\\' && buffer[at - 1] != '/') CopyBounded(buffer, capacity, &at, L"\\");
    CopyBounded(buffer, capacity, &at, LogState.FileName);
    return 0;
}

} // namespace

int Log_WriteText(int kind, int code, const wchar_t* text)
{
    const int failure = code != 0 ? -1 : 0;
    if (text == nullptr) text = L"";
    if (code != 0) System_SetLastError(code, text);
    if (LogState.LogOff || (kind == LOG_KIND_LIBRARY && LogState.LibraryOff)) return failure;
    if (!LogState.Opened) Log_OpenFile();
    if (!LogState.Opened) return failure;

    size_t length = WideLength(text);
    size_t depth = LogState.IndentDepth > 0 ? static_cast<size_t>(LogState.IndentDepth) : 0;
    size_t units = depth + length * 2 + 16;
    wchar_t lineStack[LINE_STACK_UNITS];
    char utf8Stack[LINE_STACK_UNITS * 8 + 8];
    SCRATCH line, utf8;
    if (!Scratch_Get(&line, lineStack, units < LINE_STACK_UNITS ? sizeof(lineStack) : 0, units * sizeof(wchar_t))) {
        return -1;
    }
    if (!Scratch_Get(&utf8, utf8Stack, units < LINE_STACK_UNITS ? sizeof(utf8Stack) : 0, units * 8 + 8)) {
        Scratch_Release(&line);
        return -1;
    }
    wchar_t* buffer = static_cast<wchar_t*>(line.Data);
    FetchDirectoryWhenEmpty();

    Thread_EnterLock(&LogState.Lock, HV_HERE);
    size_t at = 0;
    buffer[0] = 0;
    if (!LogState.LineOpen) {
        if (!LogState.NoTimeStamp) {
            at += Log_FormatW(buffer, 16, L"%d:", System_GetMillisecondClock() - LogState.StartTime);
        }
        for (size_t i = 0; i < depth; i++) buffer[at++] = '\t';
        buffer[at] = 0;
    }
    CopyWithLineEnds(buffer, &at, text);
    if (at > 0) LogState.LineOpen = buffer[at - 1] != '\n';
    wchar_t path[PATH_UNITS];
    BuildFilePath(path, sizeof(path));
    LogWin_AppendText(path, buffer, static_cast<char*>(utf8.Data), units * 8 + 8);
    Thread_LeaveLock(&LogState.Lock);

    Scratch_Release(&utf8);
    Scratch_Release(&line);
    return failure;
}

int Log_AddTextW(const wchar_t* text)
{
    return WriteConverted(LOG_KIND_LIBRARY, 0, text, -1, CHAR_CODE_UTF16LE);
}

int Log_AddTextShiftJIS(const char* text)
{
    return WriteConverted(LOG_KIND_LIBRARY, 0, text, -1, CHAR_CODE_CP932);
}

int Log_AddText(const wchar_t* text)
{
    return Log_WriteText(LOG_KIND_LIBRARY, 0, text);
}

int Log_AddErrorW(int code, const wchar_t* text)
{
    return WriteConverted(LOG_KIND_LIBRARY, code, text, -1, CHAR_CODE_UTF16LE);
}

int Log_AddErrorShiftJIS(int code, const char* text)
{
    return WriteConverted(LOG_KIND_LIBRARY, code, text, -1, CHAR_CODE_CP932);
}

int Log_AddError(int code, const wchar_t* text)
{
    return Log_WriteText(LOG_KIND_LIBRARY, code, text);
}

int Log_AddApplicationText(const char* text)
{
    return WriteConverted(LOG_KIND_APPLICATION, 0, text, -1, GetCharCodeSetting());
}

int Log_AddApplicationTextLen(const char* text, size_t length)
{
    if (length > 0x7FFFFFF0) return -1;
    return WriteConverted(LOG_KIND_APPLICATION, 0, text, static_cast<int>(length), GetCharCodeSetting());
}

int Log_AddApplicationError(const char* text)
{
    Log_AddApplicationText(text);
    return -1;
}

int Log_AddFormatW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWideAndWrite(LOG_KIND_LIBRARY, 0, FORMAT_W_UNITS, format, args);
    va_end(args);
    return result;
}

int Log_AddErrorFormatW(int code, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWideAndWrite(LOG_KIND_LIBRARY, code, FORMAT_W_UNITS, format, args);
    va_end(args);
    return code != 0 ? -1 : result;
}

int Log_AddFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWideAndWrite(LOG_KIND_LIBRARY, 0, FORMAT_UNITS, format, args);
    va_end(args);
    return result;
}

int Log_AddErrorFormat(int code, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWideAndWrite(LOG_KIND_LIBRARY, code, FORMAT_UNITS, format, args);
    va_end(args);
    return code != 0 ? -1 : result;
}

int Log_WriteFormat(int kind, int code, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWideAndWrite(kind, code, FORMAT_UNITS, format, args);
    va_end(args);
    return code != 0 ? -1 : result;
}

int Log_AddFormatShiftJIS(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatNarrowAndWrite(LOG_KIND_LIBRARY, 0, CHAR_CODE_CP932, true, format, args);
    va_end(args);
    return result;
}

// Formats and converts in the narrow code, so that both steps agree on it.
int Log_AddErrorFormatNarrow(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatNarrowAndWrite(LOG_KIND_LIBRARY, code, GetCharCodeSetting(), true, format, args);
    va_end(args);
    return result;
}

int Log_AddApplicationFormatVa(const char* format, va_list args)
{
    return FormatNarrowAndWrite(LOG_KIND_APPLICATION, 0, GetCharCodeSetting(), true, format, args);
}

int Log_AddApplicationFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Log_AddApplicationFormatVa(format, args);
    va_end(args);
    return result;
}

int Log_AddApplicationErrorFormatVa(const char* format, va_list args)
{
    FormatNarrowAndWrite(LOG_KIND_APPLICATION, 0, GetCharCodeSetting(), true, format, args);
    return -1;
}

int Log_AddApplicationErrorFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log_AddApplicationErrorFormatVa(format, args);
    va_end(args);
    return -1;
}

int Log_AddApplicationErrorFormatRawVa(const char* format, va_list args)
{
    FormatNarrowAndWrite(LOG_KIND_APPLICATION, 0, GetCharCodeSetting(), false, format, args);
    return -1;
}

int Log_AddApplicationErrorFormatRaw(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log_AddApplicationErrorFormatRawVa(format, args);
    va_end(args);
    return -1;
}

int Log_FormatW(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    if (capacity == 0) return 0;
    va_list args;
    va_start(args, format);
    int written = FormatVa(WIDE_CODE, 1, buffer, capacity, format, args);
    va_end(args);
    if (written < 0) {
        buffer[0] = 0;
        return 0;
    }
    return written;
}

int Log_IndentIncrease()
{
    LogState.IndentDepth++;
    return 0;
}

int Log_IndentDecrease()
{
    if (LogState.IndentDepth > 0) LogState.IndentDepth--;
    return 0;
}

int IncreaseLogIndent()
{
    return Log_IndentIncrease();
}

int DecreaseLogIndent()
{
    return Log_IndentDecrease();
}

// Creates the file anew once per run (and after Log_CloseFile); 0.
int Log_OpenFile()
{
    if (LogState.Opened || LogState.LogOff) return 0;
    if (LogState.UserFileName[0] != 0) {
        wcscpy(LogState.FileName, LogState.UserFileName);
    } else if (LogState.DatedName == 1) {
        int year, month, day, hour, minute, second;
        LogWin_GetLocalTime(&year, &month, &day, &hour, &minute, &second);
        Log_FormatW(LogState.FileName, LOG_FILE_NAME_UNITS, L"Log%d_%d_%d_%d_%d_%d.txt", year, month, day, hour,
                    minute, second);
    } else {
        wcscpy(LogState.FileName, L"Log.txt");
    }
    wchar_t path[PATH_UNITS];
    Log_GetFilePath(path, sizeof(path));
    Thread_InitLock(&LogState.Lock);
    LogWin_CreateFile(path);
    LogState.IndentDepth = 0;
    LogState.LineOpen = 0;
    LogState.StartTime = System_GetMillisecondClock();
    LogState.Opened = 1;
    return 0;
}

int Log_CloseFile()
{
    if (!LogState.Opened) return 0;
    Thread_DeleteLock(&LogState.Lock);
    LogState.Opened = 0;
    return 0;
}

int Log_GetFilePath(wchar_t* buffer, size_t size)
{
    FetchDirectoryWhenEmpty();
    return BuildFilePath(buffer, size);
}

int SetLogFileOutput(int flag)
{
    LogState.LogOff = !flag;
    return 0;
}

int SetLibraryLogOutput(int flag)
{
    LogState.LibraryOff = !flag;
    return 0;
}

int SetLogTimeStamp(int flag)
{
    LogState.NoTimeStamp = !flag;
    return 0;
}

int SetLogFileNameDated(int value)
{
    LogState.DatedName = value;
    return 0;
}

int SetLogFileNameW(const wchar_t* name)
{
    if (name == nullptr) return -1;
    size_t length = WideLength(name);
    if (length >= LOG_FILE_NAME_UNITS) return -1;
    wmemcpy(LogState.UserFileName, name, length + 1);
    return 0;
}

namespace {

// Converts a narrow setting into the wide code, then hands it to the setter.
int SetNarrow(const char* text, int length, int units, int (*setter)(const wchar_t*))
{
    if (text == nullptr) return -1;
    size_t count = length >= 0 ? static_cast<size_t>(length)
                               : static_cast<size_t>(CharCode_StrLength(GetCharCodeSetting(), text));
    if (count >= static_cast<size_t>(units) * 4) return -1;
    wchar_t wide[LOG_DIRECTORY_UNITS * 4];
    int written = CharCode_ConvertString(text, static_cast<int>(count), GetCharCodeSetting(), wide, sizeof(wide), WIDE_CODE);
    if (written <= 0) return -1;
    return setter(wide);
}

} // namespace

int SetLogFileName(const char* name)
{
    return SetNarrow(name, -1, LOG_FILE_NAME_UNITS, SetLogFileNameW);
}

int SetLogFileNameLen(const char* name, size_t length)
{
    if (length > 0x7FFFFFF0) return -1;
    return SetNarrow(name, static_cast<int>(length), LOG_FILE_NAME_UNITS, SetLogFileNameW);
}

int SetLogDirectoryW(const wchar_t* path)
{
    if (path == nullptr) return -1;
    size_t length = WideLength(path);
    if (length >= LOG_DIRECTORY_UNITS) return -1;
    wmemcpy(LogState.Directory, path, length + 1);
    return 0;
}

int SetLogDirectory(const char* path)
{
    return SetNarrow(path, -1, LOG_DIRECTORY_UNITS, SetLogDirectoryW);
}

int SetLogDirectoryLen(const char* path, size_t length)
{
    if (length > 0x7FFFFFF0) return -1;
    return SetNarrow(path, static_cast<int>(length), LOG_DIRECTORY_UNITS, SetLogDirectoryW);
}

} // namespace Harvo

// Windows half of the log: creates the file with its byte-order mark, appends
// one converted entry per write and sends it to the debugger output. Calls the
// entry-point table and the character-code converter.
#include "../HvLog.h"
#include "../HvChar.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

namespace Harvo {

int LogWin_CreateFile(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    DeleteFile_Wrap(path);
    HANDLE file = CreateFile_Wrap(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return 0;
    static const unsigned char ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    DWORD written = 0;
    WinAPI.WriteFile(file, ByteOrderMark, sizeof(ByteOrderMark), &written, nullptr);
    WinAPI.CloseHandle(file);
    return 0;
}

int LogWin_AppendText(const wchar_t* path, const wchar_t* text, char* buffer, size_t bufferSize)
{
    WinAPI_EnsureLoaded();
    HANDLE file = CreateFile_Wrap(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == nullptr) file = INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE) {
        WinAPI.SetFilePointer(file, 0, nullptr, FILE_END);
        int bytes = CharCode_ConvertString(text, -1, CHAR_CODE_UTF16LE, buffer, bufferSize, CHAR_CODE_UTF8);
        if (bytes > 1) {
            DWORD written = 0;
            WinAPI.WriteFile(file, buffer, static_cast<DWORD>(bytes - 1), &written, nullptr);
        }
    }
    OutputDebugString_Wrap(text);
    if (file != INVALID_HANDLE_VALUE) WinAPI.CloseHandle(file);
    return 0;
}

void LogWin_GetLocalTime(int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    WinAPI_EnsureLoaded();
    SYSTEMTIME time;
    WinAPI.GetLocalTime(&time);
    *year = time.wYear;
    *month = time.wMonth;
    *day = time.wDay;
    *hour = time.wHour;
    *minute = time.wMinute;
    *second = time.wSecond;
}

} // namespace Harvo

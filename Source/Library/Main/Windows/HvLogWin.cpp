// Windows half of the log: creates the file with its byte-order mark, appends
// one converted entry per write and sends it to the debugger output. Also says
// whether the on-screen log has a device to draw with.
// Calls: HvD3D11Wrap, HvDirectDraw, HvWinAPIWrap; reads the records of
// HvGraphicsWin, HvWindow, ../HvGraphics.
#include "../HvLog.h"
#include "../HvChar.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D11.h"
#include "../HvGraphicsPlatform.h"
#include "../HvScreenLog.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

namespace Harvo {

namespace {

// The log runs inside its lock, where no memory may be taken: the narrow path
// and text of the ANSI entry points are converted into buffers of the caller.
HANDLE OpenLogFile(const wchar_t* path, DWORD creation)
{
    if (WinAPIWrap_UseUnicode()) {
        return WinAPI.CreateFileW(path, GENERIC_WRITE, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    char narrow[6144];
    if (CharCode_ConvertString(path, -1, CHAR_CODE_UTF16LE, narrow, sizeof(narrow), GetCharCodeSetting()) <= 0) {
        return INVALID_HANDLE_VALUE;
    }
    return WinAPI.CreateFileA(narrow, GENERIC_WRITE, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void DebugOutput(const wchar_t* text, char* buffer, size_t bufferSize)
{
    if (WinAPIWrap_UseUnicode()) {
        WinAPI.OutputDebugStringW(text);
        return;
    }
    if (CharCode_ConvertString(text, -1, CHAR_CODE_UTF16LE, buffer, bufferSize, GetCharCodeSetting()) > 0) {
        WinAPI.OutputDebugStringA(buffer);
    }
}

void DeleteLogFile(const wchar_t* path)
{
    if (WinAPIWrap_UseUnicode()) {
        WinAPI.DeleteFileW(path);
        return;
    }
    char narrow[6144];
    if (CharCode_ConvertString(path, -1, CHAR_CODE_UTF16LE, narrow, sizeof(narrow), GetCharCodeSetting()) > 0) {
        WinAPI.DeleteFileA(narrow);
    }
}

} // namespace

int LogWin_CreateFile(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    DeleteLogFile(path);
    HANDLE file = OpenLogFile(path, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return 0;
    static const unsigned char ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
    DWORD written = 0;
    WinAPI.WriteFile(file, ByteOrderMark, sizeof(ByteOrderMark), &written, nullptr);
    WinAPI.CloseHandle(file);
    return 0;
}

int LogWin_AppendText(const wchar_t* path, const wchar_t* text, char* buffer, size_t bufferSize)
{
    WinAPI_EnsureLoaded();
    HANDLE file = OpenLogFile(path, OPEN_ALWAYS);
    if (file != INVALID_HANDLE_VALUE) {
        WinAPI.SetFilePointer(file, 0, nullptr, FILE_END);
        int bytes = CharCode_ConvertString(text, -1, CHAR_CODE_UTF16LE, buffer, bufferSize, CHAR_CODE_UTF8);
        if (bytes > 1) {
            DWORD written = 0;
            WinAPI.WriteFile(file, buffer, static_cast<DWORD>(bytes - 1), &written, nullptr);
        }
    }
    DebugOutput(text, buffer, bufferSize);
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

// The on-screen log draws through the device of the running back-end.
int LogWin_CanShowScreenLog()
{
    if (WindowState.MainWindow == nullptr) return 0;
    if (!GraphicsState.HardwareFlag) return Graphics_Platform_GetDirectDraw() != nullptr ? 1 : 0;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) return Graphics_Platform_GetDirectDraw() != nullptr ? 1 : 0;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return D3D11_IsDeviceCreated() ? 1 : 0;
    return 0;
}

} // namespace Harvo

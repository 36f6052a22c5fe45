// Text-converting wrappers of the Windows API: each calls the UTF-16 entry
// point while the system's wide entry points work, else converts its texts to
// the narrow code and calls the ANSI one. Callers have loaded the table.
#pragma once

#include "HvWinAPI.h"

namespace Harvo {

// Set to make every wrapper take its ANSI path (systems whose wide entry points are stubs).
extern int WinAPIWrap_ForceAnsi;

// Heap blocks taken for texts too long for the stack buffers; FailAfter > 0 makes
// the FailAfter-th next block fail (0 = never).
struct WINAPI_WRAP_HEAP_STATS {
    int Taken;
    int Live;
    size_t LastSize;
    int FailAfter;
};
extern WINAPI_WRAP_HEAP_STATS WinAPIWrap_HeapStats;

// 1 while the wrappers call the UTF-16 entry points.
int WinAPIWrap_UseUnicode();

// Length of an application text that runs to its terminator.
constexpr size_t APP_TEXT_TO_TERMINATOR = static_cast<size_t>(-1);

// An application text (narrow code) as UTF-16 for the W bodies of the public
// functions: on the stack when length + 16 is at most 512 units, else in a heap
// block of twice the length plus 32 bytes. A null text stays null.
struct APP_TEXT_W {
    wchar_t Stack[512];
    wchar_t* Heap = nullptr;
    const wchar_t* Text = nullptr;

    APP_TEXT_W() = default;
    APP_TEXT_W(const APP_TEXT_W&) = delete;
    APP_TEXT_W& operator=(const APP_TEXT_W&) = delete;
    ~APP_TEXT_W();
    // 0, or -1 when the heap block cannot be had.
    int Convert(const char* text, size_t length);
};

// Entry point chosen, arguments unchanged.
int CopyAcceleratorTable_Wrap(HACCEL table, LPACCEL entries, int count);
HACCEL CreateAcceleratorTable_Wrap(LPACCEL entries, int count);
LRESULT DefWindowProc_Wrap(HWND window, UINT message, WPARAM first, LPARAM second);
LRESULT DispatchMessage_Wrap(const MSG* message);
BOOL GetMessage_Wrap(LPMSG message, HWND window, UINT first, UINT last);
LONG_PTR GetWindowLongPtr_Wrap(HWND window, int index);
LONG GetWindowLong_Wrap(HWND window, int index);
BOOL IsDialogMessage_Wrap(HWND dialog, LPMSG message);
HCURSOR LoadCursor_Wrap(HINSTANCE instance, LPCWSTR name);
HICON LoadIcon_Wrap(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenu_Wrap(HINSTANCE instance, LPCWSTR name);
BOOL PeekMessage_Wrap(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
BOOL PostMessage_Wrap(HWND window, UINT message, WPARAM first, LPARAM second);
BOOL PostThreadMessage_Wrap(DWORD thread, UINT message, WPARAM first, LPARAM second);
LRESULT SendMessage_Wrap(HWND window, UINT message, WPARAM first, LPARAM second);
ULONG_PTR SetClassLongPtr_Wrap(HWND window, int index, LONG_PTR value);
DWORD SetClassLong_Wrap(HWND window, int index, LONG value);
LONG_PTR SetWindowLongPtr_Wrap(HWND window, int index, LONG_PTR value);
LONG SetWindowLong_Wrap(HWND window, int index, LONG value);
BOOL SystemParametersInfo_Wrap(UINT action, UINT first, PVOID second, UINT winIni);
int TranslateAccelerator_Wrap(HWND window, HACCEL table, LPMSG message);

// UTF-16 entry point only; the ANSI path does the work itself or refuses.
int EnumFontFamiliesEx_Wrap(HDC dc, LPLOGFONTW font, FONTENUMPROCW procedure, LPARAM data, DWORD flags);
DWORD GetCharacterPlacement_Wrap(HDC dc, LPCWSTR text, int count, int maxExtent, LPGCP_RESULTSW results,
                                 DWORD flags);
DWORD CharLowerBuff_Wrap(LPWSTR text, DWORD length);
int lstrcmp_Wrap(LPCWSTR a, LPCWSTR b);
LPWSTR lstrcpy_Wrap(LPWSTR destination, LPCWSTR source);
LPWSTR lstrcpyn_Wrap(LPWSTR destination, LPCWSTR source, int count);
int lstrlen_Wrap(LPCWSTR text);

// Texts converted on the ANSI path.
HANDLE CreateFile_Wrap(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                       DWORD flags, HANDLE templateFile);
BOOL DeleteFile_Wrap(LPCWSTR path);
BOOL SetCurrentDirectory_Wrap(LPCWSTR path);
HMODULE GetModuleHandle_Wrap(LPCWSTR name);
HFONT CreateFont_Wrap(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                      DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                      DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HWND CreateWindowEx_Wrap(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
HWND FindWindow_Wrap(LPCWSTR className, LPCWSTR windowName);
HRSRC FindResource_Wrap(HMODULE module, LPCWSTR name, LPCWSTR type);
int MessageBox_Wrap(HWND window, LPCWSTR text, LPCWSTR caption, UINT type);
void OutputDebugString_Wrap(LPCWSTR text);
UINT RegisterWindowMessage_Wrap(LPCWSTR name);
BOOL SetWindowText_Wrap(HWND window, LPCWSTR text);
BOOL UnregisterClass_Wrap(LPCWSTR className, HINSTANCE instance);
BOOL TextOut_Wrap(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32_Wrap(HDC dc, LPCWSTR text, int count, LPSIZE size);
LONG RegOpenKey_Wrap(HKEY key, LPCWSTR subKey, PHKEY result);
LONG RegOpenKeyEx_Wrap(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegQueryValueEx_Wrap(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                          LPDWORD dataSize);
LONG RegEnumKey_Wrap(HKEY key, DWORD index, LPWSTR name, DWORD nameSize);
HDC CreateDC_Wrap(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
LONG ChangeDisplaySettings_Wrap(DEVMODEW* mode, DWORD flags);
BOOL EnumDisplaySettings_Wrap(LPCWSTR device, DWORD modeIndex, DEVMODEW* mode);
BOOL EnumDisplayDevices_Wrap(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW displayDevice, DWORD flags);
HANDLE FindFirstFile_Wrap(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFile_Wrap(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL GetMonitorInfo_Wrap(HMONITOR monitor, LPMONITORINFO info);
BOOL GetTextMetrics_Wrap(HDC dc, LPTEXTMETRICW metrics);
BOOL GetVersionEx_Wrap(LPOSVERSIONINFOW info);
BOOL VerifyVersionInfo_Wrap(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask);
ATOM RegisterClassEx_Wrap(const WNDCLASSEXW* windowClass);
ATOM RegisterClass_Wrap(const WNDCLASSW* windowClass);
BOOL InsertMenuItem_Wrap(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL SetMenuItemInfo_Wrap(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL GetMenuItemInfo_Wrap(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
DWORD GetGlyphOutline_Wrap(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD bufferSize,
                           LPVOID buffer, const MAT2* matrix);
UINT DragQueryFile_Wrap(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// Units written without the terminator, or the size needed with it when the buffer is too small.
DWORD GetCurrentDirectory_Wrap(DWORD length, LPWSTR buffer);
DWORD GetTempPath_Wrap(DWORD length, LPWSTR buffer);
UINT GetTempFileName_Wrap(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR buffer);

// COM object creation; with asyncThread set the call runs on the main thread.
HRESULT CoCreateInstance_ASync(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* result,
                               int asyncThread);

} // namespace Harvo

// Window settings and queries, the extra windows whose messages are pumped,
// the mouse cursor and the dropped-file list. Works on WINDOW_STATE.
// Calls: HvMenu, HvSystemWin, HvWinAPIWrap, HvWindow, HvWindowStyle,
// ../HvGraphics, ../HvGraphicsDisplay, ../HvSystem; reads the records of
// ../HvClock.
#include "../HvWindow.h"

#include "../HvChar.h"
#include "../HvClock.h"
#include "../HvGraphics.h"
#include "../HvMemory.h"
#include "../HvMenu.h"
#include "../HvSystem.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

const int CHAR_REPEAT_DEFAULT_MS = 40;

WINDOW_SETTINGS& Settings()
{
    return WindowState.Settings;
}

// Copies at most 255 units and a terminator.
void CopyText(wchar_t* destination, const wchar_t* source, int length)
{
    int count = 0;
    while (count < WINDOW_TEXT_UNITS - 1 && (length < 0 ? source[count] != 0 : count < length)) {
        destination[count] = source[count];
        count++;
    }
    destination[count] = 0;
}

// Converts narrow text of the application's code into a wide buffer of 256 units; -1 on failure.
int ConvertNarrow(const char* text, int length, wchar_t* out)
{
    out[0] = 0;
    if (text == nullptr) return 0;
    int written = CharCode_ConvertString(text, length, GetCharCodeSetting(), out, WINDOW_TEXT_UNITS * sizeof(wchar_t),
                                         CHAR_CODE_UTF16LE);
    return written < 0 ? -1 : 0;
}

void ApplyCursorState(int visible)
{
    if (visible) {
        while (WinAPI.ShowCursor(TRUE) < 0) {
        }
        return;
    }
    while (WinAPI.ShowCursor(FALSE) >= 0) {
    }
}

void RemoveOldestDroppedFile()
{
    WINDOW_STATE& w = WindowState;
    Memory_Free(w.DroppedFiles[0]);
    for (int i = 1; i < w.DroppedFileCount; i++) w.DroppedFiles[i - 1] = w.DroppedFiles[i];
    w.DroppedFileCount--;
    w.DroppedFiles[w.DroppedFileCount] = nullptr;
}

} // namespace

int SetWindowCaptionW(const wchar_t* text)
{
    CopyText(Settings().WindowText, text != nullptr ? text : L"", -1);
    Settings().WindowTextSet = 1;
    if (WindowState.MainWindow != nullptr) {
        WinAPI_EnsureLoaded();
        SetWindowText_Wrap(WindowState.MainWindow, Settings().WindowText);
    }
    return 0;
}

int SetWindowCaption(const char* text)
{
    wchar_t wide[WINDOW_TEXT_UNITS];
    if (ConvertNarrow(text, -1, wide) == -1) return -1;
    return SetWindowCaptionW(wide);
}

int SetWindowCaptionLen(const char* text, size_t length)
{
    wchar_t wide[WINDOW_TEXT_UNITS];
    if (ConvertNarrow(text, static_cast<int>(length), wide) == -1) return -1;
    return SetWindowCaptionW(wide);
}

int SetMainWindowText(const char* text)
{
    return SetWindowCaption(text);
}

int SetMainWindowTitle(const char* text)
{
    return SetWindowCaption(text);
}

int SetMainWindowTextLen(const char* text, size_t length)
{
    return SetWindowCaptionLen(text, length);
}

// -1 once the main window exists.
int SetWindowClassNameW(const wchar_t* name)
{
    if (WindowState.MainWindow != nullptr) return -1;
    CopyText(Settings().ClassName, name != nullptr ? name : L"", -1);
    return 0;
}

int SetWindowClassName(const char* name)
{
    if (WindowState.MainWindow != nullptr) return -1;
    wchar_t wide[WINDOW_TEXT_UNITS];
    if (ConvertNarrow(name, -1, wide) == -1) return -1;
    return SetWindowClassNameW(wide);
}

int SetWindowClassNameLen(const char* name, size_t length)
{
    if (WindowState.MainWindow != nullptr) return -1;
    wchar_t wide[WINDOW_TEXT_UNITS];
    if (ConvertNarrow(name, static_cast<int>(length), wide) == -1) return -1;
    return SetWindowClassNameW(wide);
}

int IsAnotherInstanceRunning()
{
    WinAPI_EnsureLoaded();
    Window_SetupClassName();
    return FindWindow_Wrap(Settings().ClassName, nullptr) != nullptr ? 1 : 0;
}

int AllowMultipleInstances(int flag)
{
    Settings().AllowMultipleInstances = flag;
    return 0;
}

int SetKeepRunningWhileInactive(int flag)
{
    Settings().RunInBackground = flag;
    return 0;
}

int SetActivationCallback(void (*callback)(int active, void* data), void* data)
{
    Settings().ActivationCallback = callback;
    Settings().ActivationData = data;
    return 0;
}

int SetWindowMessageHook(LRESULT (*hook)(HWND window, UINT message, WPARAM first, LPARAM second))
{
    Settings().MessageHook = hook;
    return 0;
}

int UseWindowMessageHookResult(int flag)
{
    WindowState.MessageHookHandled = flag;
    return 0;
}

int SetShutdownCallbackW(void (*callback)(void* data), void* data, const wchar_t* reason)
{
    Settings().ShutdownCallback = callback;
    Settings().ShutdownData = data;
    const wchar_t* text = reason != nullptr && reason[0] != 0 ? reason : L"Wait...";
    wcsncpy(Settings().ShutdownReason, text, CountOf(Settings().ShutdownReason) - 1);
    Settings().ShutdownReason[CountOf(Settings().ShutdownReason) - 1] = 0;
    return 0;
}

int SetShutdownCallback(void (*callback)(void* data), void* data, const char* reason)
{
    wchar_t wide[512];
    wide[0] = 0;
    if (reason != nullptr &&
        CharCode_ConvertString(reason, -1, GetCharCodeSetting(), wide, sizeof(wide), CHAR_CODE_UTF16LE) < 0) {
        return -1;
    }
    return SetShutdownCallbackW(callback, data, wide);
}

int SetDestroyOnClose(int flag)
{
    Settings().CloseLeftToApplication = flag ? 0 : 1;
    return 0;
}

int IsWindowCloseRequested(int reset)
{
    int requested = WindowState.CloseState == WINDOW_CLOSE_REQUESTED ? 1 : 0;
    if (reset && requested && Settings().CloseLeftToApplication) WindowState.CloseState = WINDOW_CLOSE_RUNNING;
    return requested;
}

int SetPostQuitOnDestroy(int flag)
{
    Settings().NoQuitMessage = flag ? 0 : 1;
    return 0;
}

int SetNoWindowFrame(int flag)
{
    if (Settings().NoWindowFrame == flag) return 0;
    Settings().NoWindowFrame = flag;
    if (WindowState.MainWindow == nullptr) return 0;
    WinAPI_EnsureLoaded();
    WinAPI.SetWindowPos(WindowState.MainWindow, nullptr, 0, 0, 0, 0,
                        SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

int EnableWindowRepaint(int flag)
{
    Settings().NoPaint = flag ? 0 : 1;
    return 0;
}

int CatchMaximizeButton(int flag)
{
    Settings().CatchMaximize = flag;
    return 0;
}

int IsMaximizeButtonPressed(int clear)
{
    int pressed = WindowState.MaximizePressed;
    if (clear) WindowState.MaximizePressed = 0;
    return pressed;
}

// Below 0 restores the default of 40 ms.
int SetCharRepeatFilterTime(int milliseconds)
{
    Settings().CharRepeatIntervalSet = milliseconds >= 0 ? 1 : 0;
    Settings().CharRepeatInterval = milliseconds >= 0 ? milliseconds : CHAR_REPEAT_DEFAULT_MS;
    return 0;
}

int SetDialogWindow(HWND window)
{
    Settings().DialogWindow = window;
    return 0;
}

// -1 when 100 windows are listed.
int AddPumpedWindow(HWND window)
{
    WINDOW_SETTINGS& settings = Settings();
    if (settings.PumpedWindowCount >= WINDOW_PUMPED_MAX) return -1;
    settings.PumpedWindows[settings.PumpedWindowCount++] = window;
    return 0;
}

// -1 when the window is not listed.
int RemovePumpedWindow(HWND window)
{
    WINDOW_SETTINGS& settings = Settings();
    for (int i = 0; i < settings.PumpedWindowCount; i++) {
        if (settings.PumpedWindows[i] != window) continue;
        for (int j = i + 1; j < settings.PumpedWindowCount; j++) settings.PumpedWindows[j - 1] = settings.PumpedWindows[j];
        settings.PumpedWindowCount--;
        settings.PumpedWindows[settings.PumpedWindowCount] = nullptr;
        return 0;
    }
    return -1;
}

int SetResourceModule(HMODULE module)
{
    Settings().ResourceModule = module;
    return 0;
}

int SetWindowIconHandle(HICON icon)
{
    Settings().IconHandle = icon;
    if (WindowState.MainWindow == nullptr) return 0;
    WinAPI_EnsureLoaded();
    SetClassLongPtr_Wrap(WindowState.MainWindow, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    return 0;
}

int SetWindowIconId(int id)
{
    Settings().IconId = id;
    if (WindowState.MainWindow == nullptr) return 0;
    WinAPI_EnsureLoaded();
    HICON icon = LoadIcon_Wrap(WindowState.Instance, MAKEINTRESOURCEW(id != 0 ? id : 32512));
    SetClassLongPtr_Wrap(WindowState.MainWindow, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    return 0;
}

// -1 once the library has started.
int SetPreserveFpuPrecision(int flag)
{
    if (SystemFlags.Started) return -1;
    Settings().PreserveFpu = flag;
    return 0;
}

void Window_FileTimeToDateTime(const FILETIME* time, DATE_TIME* out)
{
    WinAPI_EnsureLoaded();
    FILETIME local;
    SYSTEMTIME calendar = {};
    WinAPI.FileTimeToLocalFileTime(time, &local);
    WinAPI.FileTimeToSystemTime(&local, &calendar);
    *out = DATE_TIME{calendar.wYear, calendar.wMonth, calendar.wDay, calendar.wHour, calendar.wMinute, calendar.wSecond};
}

HMODULE Window_GetResourceModule()
{
    if (Settings().ResourceModule != nullptr) return Settings().ResourceModule;
    WinAPI_EnsureLoaded();
    return GetModuleHandle_Wrap(nullptr);
}

int Window_GetCursorDisplaySetting()
{
    return Settings().CursorVisibleSetting;
}

HWND Window_GetMainHWND()
{
    return WindowState.MainWindow;
}

HWND Window_GetOutputHWND()
{
    WINDOW_SETTINGS& settings = Settings();
    if (settings.UserWindowMode && settings.UserChildWindow != nullptr) return settings.UserChildWindow;
    return WindowState.MainWindow;
}

int IsWindowActive()
{
    return WindowState.Active;
}

int Window_GetActiveFlag()
{
    return WindowState.Active;
}

int IsWindowMinimized()
{
    return WindowState.Minimised;
}

int Window_GetRunInBackground()
{
    return Settings().RunInBackground;
}

int IsMainWindowDestroyed()
{
    return WindowState.Destroyed;
}

int IsWindowClosing()
{
    return WindowState.ForcedClose;
}

int WasPausedWhileInactive(int reset)
{
    int paused = WindowState.WasPaused;
    if (reset) WindowState.WasPaused = 0;
    return paused;
}

int WasPaintRequested()
{
    int painted = WindowState.PaintedMark;
    WindowState.PaintedMark = 0;
    return painted;
}

int GetLastSysCharW(int clear)
{
    int character = WindowState.LastSysChar;
    if (clear) WindowState.LastSysChar = 0;
    return character;
}

// The character converted into the application's code.
int GetLastSysChar(int clear)
{
    uint32_t converted = CharCode_ConvertChar(WindowState.LastSysChar, CHAR_CODE_UTF16LE, GetCharCodeSetting());
    int character = static_cast<int>(converted);
    if (clear) WindowState.LastSysChar = 0;
    return character;
}

// 1 code page 932, 2 949, 3 950, 4 936, 5 1252, 6 32764; any other number selects 932.
int SetApplicationCharSet(int type)
{
    static const int Codes[] = {CHAR_CODE_CP932, CHAR_CODE_CP949, CHAR_CODE_CP950, CHAR_CODE_CP936, CHAR_CODE_CP1252,
                                CHAR_CODE_LATIN9};
    int code = type >= 1 && type <= 6 ? Codes[type - 1] : CHAR_CODE_CP932;
    CharCode_SetCharCode(code);
    return 0;
}

void Window_SetVideoInfo(const wchar_t* directXText, const wchar_t* driverFile, const wchar_t* driverName)
{
    WINDOW_SETTINGS& settings = WindowState.Settings;
    const wchar_t* texts[3] = {directXText, driverFile, driverName};
    wchar_t* stored[3] = {settings.DirectXText, settings.VideoDriverFile, settings.VideoDriverName};
    for (int i = 0; i < 3; i++) {
        if (texts[i] == nullptr) continue;
        wcsncpy(stored[i], texts[i], 255);
        stored[i][255] = 0;
    }
}

void Window_ResetVideoInfo()
{
    Window_SetVideoInfo(L"DirectX 7.0", L"", L"");
}

int GetMachineInfoW(wchar_t* osName, wchar_t* directXText, wchar_t* cpuName, int* cpuMHz, double* freeMemoryMB,
                    double* totalMemoryMB, wchar_t* videoDriverFile, wchar_t* videoDriverName, double* freeVideoMB,
                    double* totalVideoMB)
{
    const WINDOW_SETTINGS& settings = Settings();
    if (osName != nullptr) wcscpy(osName, settings.OsName);
    if (directXText != nullptr) wcscpy(directXText, settings.DirectXText);
    if (cpuName != nullptr) wcscpy(cpuName, settings.CpuName);
    if (cpuMHz != nullptr) *cpuMHz = settings.CpuMHz;
    if (freeMemoryMB != nullptr) *freeMemoryMB = settings.FreeMemory / 1048576.0;
    if (totalMemoryMB != nullptr) *totalMemoryMB = settings.TotalMemory / 1048576.0;
    if (videoDriverFile != nullptr) wcscpy(videoDriverFile, settings.VideoDriverFile);
    if (videoDriverName != nullptr) wcscpy(videoDriverName, settings.VideoDriverName);
    if (freeVideoMB != nullptr) *freeVideoMB = 0;
    if (totalVideoMB != nullptr) *totalVideoMB = 0;
    return 0;
}

int GetMachineInfo(char* osName, char* directXText, char* cpuName, int* cpuMHz, double* freeMemoryMB,
                   double* totalMemoryMB, char* videoDriverFile, char* videoDriverName, double* freeVideoMB,
                   double* totalVideoMB)
{
    wchar_t texts[5][256];
    GetMachineInfoW(texts[0], texts[1], texts[2], cpuMHz, freeMemoryMB, totalMemoryMB, texts[3], texts[4], freeVideoMB,
                    totalVideoMB);
    char* outputs[5] = {osName, directXText, cpuName, videoDriverFile, videoDriverName};
    for (int i = 0; i < 5; i++) {
        if (outputs[i] == nullptr) continue;
        CharCode_ConvertString(texts[i], -1, CHAR_CODE_UTF16LE, outputs[i], 256, GetCharCodeSetting());
    }
    return 0;
}

HINSTANCE GetApplicationInstance()
{
    return WindowState.Instance;
}

int IsPerformanceCounterAvailable()
{
    return ClockState.UsePerformanceCounter;
}

int GetWindowsVersionCode()
{
    return Settings().SystemVersion;
}

int GetLibraryVersionInfo(int* library, int* directX, int* windows)
{
    if (library != nullptr) *library = 0x324C;
    if (directX != nullptr) *directX = Settings().DirectXVersion;
    if (windows != nullptr) *windows = Settings().SystemVersion;
    return 0;
}

int HasMMX()
{
    return Settings().HasMMX;
}

int HasSSE()
{
    return Settings().HasSSE;
}

int HasSSE2()
{
    return Settings().HasSSE2;
}

const wchar_t* GetOsNameW()
{
    return Settings().OsName;
}

int GetAsyncLoadSetting()
{
    return System_GetAsyncLoadFlag();
}

int GetLowWord(int value)
{
    return value & 0xFFFF;
}

int SetClipboardTextLenW(const wchar_t* text, size_t length)
{
    wchar_t* copy = static_cast<wchar_t*>(Memory_Alloc((length + 1) * sizeof(wchar_t), HV_HERE));
    if (copy == nullptr) return -1;
    memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = 0;
    int result = System_SetClipboardTextW(copy);
    Memory_Free(copy);
    return result;
}

int Window_AdoptUserWindowSize()
{
    // Before start-up the user window is not the main window yet.
    const WINDOW_SETTINGS& settings = Settings();
    HWND output = settings.UserChildWindow != nullptr ? settings.UserChildWindow
                  : settings.UserWindowMode         ? settings.UserWindow
                                                    : nullptr;
    if (output == nullptr) return 0;
    ChangeWindowMode(1);
    WinAPI_EnsureLoaded();
    RECT client = {};
    WinAPI.GetClientRect(output, &client);
    SetScreenMode(client.right - client.left, client.bottom - client.top, 32, 60);
    return 0;
}

// -1 once the library has started; a null window leaves user-window mode.
int AttachUserWindow(HWND window)
{
    if (SystemFlags.Started) return -1;
    WINDOW_SETTINGS& settings = Settings();
    settings.UserWindowMode = window != nullptr ? 1 : 0;
    settings.UserWindow = window;
    if (window == nullptr) return 0;
    return Window_AdoptUserWindowSize();
}

// -1 once the library has started.
int AttachUserChildWindow(HWND window)
{
    if (SystemFlags.Started) return -1;
    Settings().UserChildWindow = window;
    return Window_AdoptUserWindowSize();
}

int Window_MustPause()
{
    WINDOW_STATE& w = WindowState;
    if (GraphicsState.PresentRunning || w.Painting || (w.Active && !w.Minimised)) return 0;
    if (Settings().UserWindowMode || SystemFlags.NoWindow) return 0;
    return Settings().RunInBackground ? 0 : 1;
}

int SetCursorVisible(int show)
{
    WINDOW_STATE& w = WindowState;
    WINDOW_SETTINGS& settings = Settings();
    if (show != -1) settings.CursorVisibleSetting = show;
    int wanted = settings.CursorVisibleSetting == 1 || (!settings.CursorIgnoresMenu && Menu_ShouldBeShown()) ? 1 : 0;
    if (w.MainWindow == nullptr) return 0;
    if (show != -1 && wanted == w.CursorShown) return 0;
    WinAPI_EnsureLoaded();
    if (wanted) {
        ApplyCursorState(1);
    } else if (Graphics_IsDisplayModeFullScreen()) {
        ApplyCursorState(0);
    } else {
        ApplyCursorState(Window_IsCursorInClientArea() ? 0 : 1);
    }
    PostMessage_Wrap(w.MainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.MainWindow), 0);
    w.CursorShown = wanted;
    return 0;
}

int IgnoreMenuForCursor(int flag)
{
    if (Settings().CursorIgnoresMenu == flag) return 0;
    Settings().CursorIgnoresMenu = flag;
    return SetCursorVisible(Settings().CursorVisibleSetting);
}

int Window_IsCursorInClientArea()
{
    WinAPI_EnsureLoaded();
    POINT cursor;
    WinAPI.GetCursorPos(&cursor);
    const RECT& client = WindowState.ClientScreenRect;
    return cursor.x >= client.left && cursor.x < client.right && cursor.y >= client.top + Window_ToolbarHeight() &&
           cursor.y < client.bottom;
}

int Window_GetCursorScreenPosition(int* x, int* y)
{
    WinAPI_EnsureLoaded();
    POINT cursor;
    WinAPI.GetCursorPos(&cursor);
    return Window_ScreenToDrawPosition(cursor.x, cursor.y, x, y);
}

int Window_SetCursorScreenPosition(int x, int y)
{
    WinAPI_EnsureLoaded();
    WINDOW_STATE& w = WindowState;
    if (!Settings().WindowMode) {
        int displayX = x, displayY = y;
        if (Graphics_ScreenToDisplayPos(x, y, &displayX, &displayY) != 0) {
            displayX = x;
            displayY = y;
        }
        WinAPI.SetCursorPos(displayX, displayY);
        return 0;
    }
    int width, height;
    GetMainScreenSize(&width, &height);
    double rx, ry;
    Window_GetStretchRatio(&rx, &ry);
    int maxX = static_cast<int>(width * rx), maxY = static_cast<int>(height * ry);
    int px = static_cast<int>(x * rx), py = static_cast<int>(y * ry);
    px = px < 0 ? 0 : (px > maxX ? maxX : px);
    py = py < 0 ? 0 : (py > maxY ? maxY : py);
    px += w.ClientScreenRect.left;
    py += w.ClientScreenRect.top + Window_ToolbarHeight();
    if (w.MaximizedFit && !Settings().ResizeNoStretch && !Settings().ClientSizeSet) {
        px += (w.MaximizedClientRect.right - w.MaximizedClientRect.left - maxX) / 2;
        py += (w.MaximizedClientRect.bottom - w.MaximizedClientRect.top - maxY) / 2;
    }
    WinAPI.SetCursorPos(px, py);
    return 0;
}

int AllowCursorOutsideWindow(int allow)
{
    WINDOW_STATE& w = WindowState;
    int confine = allow ? 0 : 1;
    if (Settings().ConfineCursor == confine) return 0;
    Settings().ConfineCursor = confine;
    if (!SystemFlags.Started) return 0;
    WinAPI_EnsureLoaded();
    if (!confine || !w.Active || Graphics_IsDisplayModeFullScreen()) {
        WinAPI.ClipCursor(nullptr);
        return 0;
    }
    w.CursorClipped = 0;
    return 0;
}

int SetDragFileAccept(int accept)
{
    if (Settings().DropAccept == accept) return 0;
    if (WindowState.MainWindow != nullptr) {
        WinAPI_EnsureLoaded();
        WinAPI.DragAcceptFiles(WindowState.MainWindow, accept ? TRUE : FALSE);
    }
    Settings().DropAccept = accept;
    return 0;
}

int Window_ApplyDragFileAccept()
{
    if (WindowState.MainWindow == nullptr) return 0;
    WinAPI_EnsureLoaded();
    WinAPI.DragAcceptFiles(WindowState.MainWindow, Settings().DropAccept ? TRUE : FALSE);
    return 0;
}

void Window_AddDroppedFiles(WPARAM dropParameter)
{
    WINDOW_STATE& w = WindowState;
    HDROP drop = reinterpret_cast<HDROP>(dropParameter);
    UINT count = DragQueryFile_Wrap(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count && w.DroppedFileCount < WINDOW_DROPPED_FILE_MAX; i++) {
        UINT length = DragQueryFile_Wrap(drop, i, nullptr, 0);
        wchar_t* path = static_cast<wchar_t*>(Memory_Alloc((length + 1) * sizeof(wchar_t), HV_HERE));
        if (path == nullptr) break;
        DragQueryFile_Wrap(drop, i, path, length + 1);
        w.DroppedFiles[w.DroppedFileCount++] = path;
    }
    WinAPI.DragFinish(drop);
}

int GetDroppedFileCount()
{
    return WindowState.DroppedFileCount;
}

// -1 when empty; a null buffer asks for the size. A size of 0 or less with a
// buffer also only reports the size: a copy is never unbounded.
int GetDroppedFilePathW(wchar_t* buffer, int bufferBytes)
{
    WINDOW_STATE& w = WindowState;
    if (w.DroppedFileCount == 0) return -1;
    const wchar_t* path = w.DroppedFiles[0];
    int needed = static_cast<int>((wcslen(path) + 1) * sizeof(wchar_t));
    if (buffer == nullptr || bufferBytes <= 0) return needed;
    int capacity = bufferBytes / static_cast<int>(sizeof(wchar_t));
    if (capacity == 0) return needed;
    int length = 0;
    while (length < capacity - 1 && path[length] != 0) length++;
    memcpy(buffer, path, length * sizeof(wchar_t));
    buffer[length] = 0;
    RemoveOldestDroppedFile();
    return 0;
}

int GetDroppedFilePath(char* buffer, int bufferBytes)
{
    WINDOW_STATE& w = WindowState;
    if (w.DroppedFileCount == 0) return -1;
    const wchar_t* path = w.DroppedFiles[0];
    int needed = CharCode_ConvertString(path, -1, CHAR_CODE_UTF16LE, nullptr, 0, GetCharCodeSetting());
    if (buffer == nullptr || bufferBytes <= 0) return needed;
    CharCode_ConvertString(path, -1, CHAR_CODE_UTF16LE, buffer, static_cast<size_t>(bufferBytes), GetCharCodeSetting());
    RemoveOldestDroppedFile();
    return 0;
}

int ClearDroppedFiles()
{
    WINDOW_STATE& w = WindowState;
    for (int i = 0; i < w.DroppedFileCount; i++) {
        Memory_Free(w.DroppedFiles[i]);
        w.DroppedFiles[i] = nullptr;
    }
    w.DroppedFileCount = 0;
    return 0;
}

} // namespace Harvo

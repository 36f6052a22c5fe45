// Public functions: start-up, message processing and shut-down.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

// Starts the library and opens the main window; 0, or -1 on failure.
int StartLibrary();
// Ends everything StartLibrary started; 0.
int EndLibrary();
// One pass of window messages and per-frame services; 0, or -1 once a quit was requested.
int DispatchWindowMessages();

// Screen mode (the draw target, present and draw state are in HarvoGraphics.h); 640 x 480 x 16 unless set
// before start-up.
int SetScreenMode(int width, int height, int colorBitDepth, int refreshRate);
// The screen size set (640 x 480 when none is); either output may be null.
int GetMainScreenSize(int* width, int* height);
// The colour depth asked for (16 when none is).
int GetScreenBitDepth();
int QueryScreenBitDepth();
// The screen size and depth as stored, 0 where none was set; either output may be null.
int GetStoredScreenMode(int* width, int* height, int* colorBitDepth);
// Draws on a 320 x 240 screen shown at 640 x 480; before start-up only (-1 after).
int EnableSmallScreenEmulation(int flag);
int SetDepthBufferSize(int width, int height);
int SetDepthBufferBitDepth(int bitDepth);

// A display mode; all four -1 stands for no mode.
struct DISPLAY_MODE {
    int Width;
    int Height;
    int ColorBitDepth;
    int RefreshRate;
};

// Full screen: 0 the desktop mode scaled to fit, 1 the desktop mode when it holds the screen, 2 a mode of the
// screen's size shown 1:1, 3 the largest mode scaled to fit.
int SelectFullScreenMode(int mode);
int QueryFullScreenMode(int* requested, int* inEffect);
// The display mode full screen uses; all -1 in window mode or with mode 0.
DISPLAY_MODE QueryFullScreenDisplayMode();
// 0 bilinear, 1 nearest-neighbour scaling of the screen in full screen; the parameter is kept only.
int SetFullScreenFilter(int filter, int parameter);

// Displays: -1 (or the all -1 mode) for an index out of range or without a display table.
int CountDisplays();
int DescribeDisplay(int index, int* x, int* y, int* width, int* height, int* isPrimary, int* refreshRate);
int CountDisplayModes(int index);
DISPLAY_MODE QueryDisplayModeAt(int modeIndex, int index);
// The mode with the largest area (0 x 0 without modes).
int QueryLargestDisplayMode(int* width, int* height, int index);
// The display full screen and new windows use from the next device creation; a negative index takes the one
// under the mouse cursor.
int SelectDisplay(int index);
int SelectDisplayByIndex(int index);
// Selects the display of the Direct3D 9 adapter with this device identifier; 0 or -1.
int SelectDisplayByDeviceIdentifier(const GUID* identifier);
// Refresh rate of the display the main window is on; -1 when it cannot be read.
int GetDisplayRefreshRate();

// Clocks: milliseconds (bit 31 cleared) and microseconds.
int System_GetMillisecondClock();
int64_t System_GetMicrosecondClock();

// Window mode and style. ChangeWindowMode: 1 window, 0 full screen (the default); before
// start-up it selects the mode the window is created in.
int ChangeWindowMode(int windowMode);
// Style numbers 0-11; -1 outside.
int SelectWindowStyle(int number);
// 0 normal, 1 bottom, 2 top, 3 top-most; -1 outside.
int SetWindowZOrder(int type, int activate);
int SetWindowShown(int show);
int SetWindowMinimized(int minimized);
// Lets the user switch window mode with Alt+Enter and the maximise button.
int AllowUserWindowModeToggle(int allow, void (*callback)(void* data), void* data);

// Window size, position and stretch.
int SetWindowClientSize(int width, int height);
int SetWindowStretchRate(double x, double y);
// stretch 1: resizing scales the picture; otherwise the client size changes alone.
int AllowWindowResize(int resizable, int stretch);
int SetWindowPosition(int x, int y);
int PresetWindowPosition(int x, int y);
int SetWindowMaxClientSize(int width, int height);
int SetWindowMinClientSize(int width, int height);
int GetWindowResizeSettings(int* stretch);
int IsWindowMaximized();
int GetWindowPosition(int* x, int* y);
int GetWindowClientSize(int* width, int* height);
int GetWindowFrameSizes(int* left, int* right, int* top, int* bottom);
int GetWindowFrameBounds(RECT* rect);
int GetDrawAreaOnScreen(RECT* rect);

// Window text and identity; text forms in the application's code, with a length, and UTF-16.
int SetWindowCaption(const char* text);
int SetWindowCaptionLen(const char* text, size_t length);
int SetWindowCaptionW(const wchar_t* text);
int SetMainWindowText(const char* text);
int SetMainWindowTitle(const char* text);
int SetMainWindowTextLen(const char* text, size_t length);
// -1 once the main window exists.
int SetWindowClassName(const char* name);
int SetWindowClassNameLen(const char* name, size_t length);
int SetWindowClassNameW(const wchar_t* name);
int IsAnotherInstanceRunning();
int AllowMultipleInstances(int flag);

// Behaviour of the window and the message processing.
int SetKeepRunningWhileInactive(int flag);
int SetActivationCallback(void (*callback)(int active, void* data), void* data);
int SetWindowMessageHook(LRESULT (*hook)(HWND window, UINT message, WPARAM first, LPARAM second));
int UseWindowMessageHookResult(int flag);
int SetShutdownCallback(void (*callback)(void* data), void* data, const char* reason);
int SetShutdownCallbackW(void (*callback)(void* data), void* data, const wchar_t* reason);
int SetDestroyOnClose(int flag);
int IsWindowCloseRequested(int reset);
int SetPostQuitOnDestroy(int flag);
int SetNoWindowFrame(int flag);
int EnableWindowRepaint(int flag);
int CatchMaximizeButton(int flag);
int IsMaximizeButtonPressed(int clear);
// Below 0 restores the default of 40 ms.
int SetCharRepeatFilterTime(int milliseconds);
int SetDialogWindow(HWND window);
// Further windows whose messages are processed with the library's; at most 100.
int AddPumpedWindow(HWND window);
int RemovePumpedWindow(HWND window);
int SetResourceModule(HMODULE module);
int SetWindowIconHandle(HICON icon);
int SetWindowIconId(int id);
int SetPreserveFpuPrecision(int flag);
// The application's own window; -1 once the library has started.
int AttachUserWindow(HWND window);
int AttachUserChildWindow(HWND window);

// Queries.
HWND Window_GetMainHWND();
int IsWindowActive();
int IsWindowMinimized();
int IsMainWindowDestroyed();
int IsWindowClosing();
int WasPausedWhileInactive(int reset);
int WasPaintRequested();
// The character of the last Alt key press (in the application's code in the first form); clear resets it.
int GetLastSysChar(int clear);
int GetLastSysCharW(int clear);
// 1 code page 932, 2 949, 3 950, 4 936, 5 1252, 6 32764; other numbers select 932.
int SetApplicationCharSet(int type);
// Texts of 256 units (null skips one); memory sizes in megabytes.
int GetMachineInfo(char* osName, char* directXText, char* cpuName, int* cpuMHz, double* freeMemoryMB,
                   double* totalMemoryMB, char* videoDriverFile, char* videoDriverName, double* freeVideoMB,
                   double* totalVideoMB);
int GetMachineInfoW(wchar_t* osName, wchar_t* directXText, wchar_t* cpuName, int* cpuMHz, double* freeMemoryMB,
                    double* totalMemoryMB, wchar_t* videoDriverFile, wchar_t* videoDriverName, double* freeVideoMB,
                    double* totalVideoMB);
HINSTANCE GetApplicationInstance();
int IsPerformanceCounterAvailable();
int GetWindowsVersionCode();
int GetLibraryVersionInfo(int* library, int* directX, int* windows);
int HasMMX();
int HasSSE();
int HasSSE2();
const wchar_t* GetOsNameW();
int GetAsyncLoadSetting();
int GetLowWord(int value);
int SetClipboardTextLenW(const wchar_t* text, size_t length);

// Mouse cursor and dropped files.
// 1 show, 0 hide; -1 re-applies the stored setting.
int SetCursorVisible(int show);
int IgnoreMenuForCursor(int flag);
int AllowCursorOutsideWindow(int allow);
int SetDragFileAccept(int accept);
int GetDroppedFileCount();
// Oldest first; -1 when none. A null buffer (or a size of 0 or less) returns the bytes needed.
int GetDroppedFilePath(char* buffer, int bufferBytes);
int GetDroppedFilePathW(wchar_t* buffer, int bufferBytes);
int ClearDroppedFiles();

// The low-level keyboard hook that swallows the Windows keys and Ctrl+Esc while
// the application is active; a null path uses the built-in hook library.
// 0, or -1 when the built-in library cannot be written.
int SetSystemKeyHook(int flag, const char* path);
int SetSystemKeyHookLen(int flag, const char* path, size_t length);
int SetSystemKeyHookW(int flag, const wchar_t* path);

// Profile (ini-style) files, from a file or an image in memory. charCode -1 is
// the application's code; a byte-order mark decides over it. A null section
// lists the sections, a null key the keys of the section, each name ended by
// a zero and the list by one more. Units written, or -1.
int ReadIniString(const char* section, const char* key, const char* defaultText, char* buffer, size_t bufferBytes,
                  const char* path, int charCode);
int ReadIniStringFromMemory(const char* section, const char* key, const char* defaultText, char* buffer,
                            size_t bufferBytes, const void* image, size_t imageBytes, int charCode);
int ReadIniInt(const char* section, const char* key, int defaultValue, const char* path, int charCode);
int ReadIniIntFromMemory(const char* section, const char* key, int defaultValue, const void* image,
                         size_t imageBytes, int charCode);
int ReadIniStringLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                     const char* defaultText, size_t defaultLength, char* buffer, size_t bufferBytes,
                     const char* path, size_t pathLength, int charCode);
int ReadIniStringFromMemoryLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                               const char* defaultText, size_t defaultLength, char* buffer, size_t bufferBytes,
                               const void* image, size_t imageBytes, int charCode);
int ReadIniIntLen(const char* section, size_t sectionLength, const char* key, size_t keyLength, int defaultValue,
                  const char* path, size_t pathLength, int charCode);
int ReadIniIntFromMemoryLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                            int defaultValue, const void* image, size_t imageBytes, int charCode);

// Sleeps; 0 for a negative time.
int SleepMilliseconds(int milliseconds);
// Waits on the high-resolution counter, running message passes while more than 4 ms are left.
int WaitMillisecondsPrecise(int milliseconds);
// Clipboard text: 0 after a copy cut to the buffer and always terminated. With a null buffer or a size of
// 0 or less nothing is copied and the result is the size needed plus 1; -1 when there is no such text.
int GetClipboardText(char* buffer, int bufferBytes);
int GetClipboardTextW(wchar_t* buffer, int bufferBytes);
int SetClipboardText(const char* text);
int SetClipboardTextLen(const char* text, size_t length);
int SetClipboardTextW(const wchar_t* text);
// Waits until no key, pad or mouse button is held, then until one is pressed; its code, or 0 on quit.
int WaitAnyInput();

// Random numbers. A random handle is a private generator with its own seed.
typedef void* RANDOM_HANDLE;
// A number in 0 .. max from the library's generator.
int System_RandomUpTo(int max);
int SeedRandom(int seed);
// Null when out of memory; a negative seed is drawn from the library's generator.
RANDOM_HANDLE CreateRandomHandle(int seed);
int DeleteRandomHandle(RANDOM_HANDLE handle);
// -1 for a null handle.
int SeedRandomHandle(RANDOM_HANDLE handle, int seed);
// A number in 0 .. max; -1 for a null handle.
int GetRandomWithHandle(RANDOM_HANDLE handle, int max);

} // namespace Harvo

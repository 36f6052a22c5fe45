// Library start-up and shut-down: the public StartLibrary, EndLibrary and
// DispatchWindowMessages, the library lock, the fatal-error exit. Owns
// SYSTEM_FLAGS; starts and ends every other module in their fixed order.
// Calls: HvArchive_, HvBaseImage, HvCharPrint, HvClock, HvFile, HvGraphics,
// HvGraphicsScreen, HvInput, HvLive2DCubism4, HvModel, HvMovie, HvRandom,
// HvScreenLog, HvSoftImage, HvSound, HvSoundConvert, HvSoundMusic,
// Windows/HvGraphicsWin, Windows/HvInputStringWin, Windows/HvNetworkWin,
// Windows/HvSoundWasapi, Windows/HvSystemWin, Windows/HvThreadWin,
// Windows/HvWindow.
#include "HvSystem.h"

#include "HvASyncLoad.h"
#include "HvArchive_.h"
#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvInput.h"
#include "HvInputString.h"
#include "HvLive2DCubism4.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModel.h"
#include "HvMovie.h"
#include "HvNetwork.h"
#include "HvRandom.h"
#include "HvScreenLog.h"
#include "HvSoftImage.h"
#include "HvSound.h"
#include "HvSoundConvert.h"
#include "HvUseCLib.h"
#include "HvWindow.h"
#include "Harvo.h"

#include <cwchar>

namespace Harvo {

SYSTEM_FLAGS SystemFlags;

namespace {

const int ERROR_CODE_START_FAILED = 0x01010001;

wchar_t SavedCurrentDirectory[3072 / sizeof(wchar_t)];

LIBRARY_LOCK& Lock()
{
    return WindowState.Lock;
}

// Queue places whose events are made with the lock; a place further back gets
// its event the first time the queue grows that long (each event is a kernel
// object, and 4096 of them cost a noticeable part of start-up and shut-down).
const int LIBRARY_LOCK_EAGER_EVENTS = 8;

void CreateLibraryLockEvents()
{
    LIBRARY_LOCK& lock = Lock();
    lock.EventsCreated = 1;
    for (int i = 0; i < LIBRARY_LOCK_EAGER_EVENTS; i++) lock.Waiters[i].Event = SystemWin_CreateWaiterEvent();
    Thread_InitLock(&lock.Inner);
}

// Takes the lock when it is free with nobody queued, already ours, or free
// with the caller first in the queue. Called with the inner lock held.
int TryTakeLibraryLock(uint32_t caller)
{
    LIBRARY_LOCK& lock = Lock();
    int mine = lock.Locked && lock.Owner == caller;
    int freeForAnyone = !lock.Locked && lock.WaiterCount == 0;
    int freeForFirst = !lock.Locked && lock.WaiterCount > 0 && lock.Waiters[0].ThreadId == caller;
    if (!mine && !freeForAnyone && !freeForFirst) return 0;
    if (freeForFirst) {
        // The first entry's event moves behind the queued range; no event is lost.
        HANDLE event = lock.Waiters[0].Event;
        for (int i = 1; i < lock.WaiterCount; i++) lock.Waiters[i - 1] = lock.Waiters[i];
        lock.Waiters[lock.WaiterCount - 1].ThreadId = 0;
        lock.Waiters[lock.WaiterCount - 1].Event = event;
        lock.WaiterCount--;
    }
    lock.Locked = 1;
    lock.Owner = caller;
    lock.Count++;
    return 1;
}

int DisplayModeMatches(const DISPLAY_MODE& mode, int width, int height, int depth, int accept32)
{
    if (mode.Width != width || mode.Height != height) return 0;
    return (accept32 && mode.ColorBitDepth == 32) || mode.ColorBitDepth == depth;
}

// 1 when the monitor has the mode; the count of -1 (no table) also ends the search.
int FindDisplayMode(int width, int height, int depth, int accept32)
{
    if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
    int monitor = Graphics_Platform_GetTargetMonitor();
    int count = Graphics_GetDisplayModeCount(monitor);
    if (count < 0) return 1;
    for (int i = 0; i < count; i++) {
        DISPLAY_MODE mode;
        Graphics_GetDisplayMode(&mode, i, monitor);
        if (DisplayModeMatches(mode, width, height, depth, accept32)) return 1;
    }
    return 0;
}

int RefusesColorDepth()
{
    if (SystemFlags.NoWindow) return 0;
    int desktop = System_GetDesktopBitsPerPixel();
    int desktopMode = WindowState.Settings.WindowMode == 1 || Graphics_GetFullScreenModeInEffect() == 0;
    return (desktop == 24 && desktopMode) || GetScreenBitDepth() == 24;
}

// Logs the failure while the log is still open, then ends what was started.
int FailStartUp()
{
    Log_IndentDecrease();
    Log_AddFormatW(L"ＨＶライブラリの初期化処理失敗");
    System_EndLibrary();
    SystemFlags.StartingUp = 0;
    return -1;
}

void StartBaseModules()
{
    CharCode_Init();
    Math_InitSinTable();
    CharCode_InitSettings();
    Theora_Initialize();
    Archive_Initialize();
    File_SetUserSourceOps(nullptr);
    File_SourceGetCurrentDir(SavedCurrentDirectory, sizeof(SavedCurrentDirectory));
    Log_OpenFile();
}

void EndModules()
{
    SoftImage_DeleteAll();
    Log_TerminateScreenLog();
    Network_Terminate();
    Live2DModel_EndSystem();
    Sound_StopBackgroundMusic();
    MV1_EndModelSystem();
    Graphics_Terminate();
    BaseImage_Terminate();
    SoftImage_Terminate();
    Movie_TerminateSystem();
    Input_Terminate();
    InputString_TerminateTsf();
    Sound_TerminateSystem();
    SoundConvert_TerminateSystem();
    Window_Terminate();
    // A start-up that failed before the sound start leaves the enumerator made ahead.
    Sound_Platform_DiscardPreparedOutput();
    System_TerminateCom();
}

} // namespace

int StartLibrary()
{
    if (SystemFlags.Started) return 0;
    System_EnterLibraryLock();
    int result = System_StartLibrary();
    System_LeaveLibraryLock();
    return result;
}

int EndLibrary()
{
    if (!SystemFlags.Started) return 0;
    System_EnterLibraryLock();
    int result = System_EndLibrary();
    System_LeaveLibraryLock();
    System_DisposeLibraryLock();
    return result;
}

int DispatchWindowMessages()
{
    System_EnterLibraryLock();
    int result = System_DispatchWindowMessages();
    System_LeaveLibraryLock();
    return result;
}

void System_SearchDisplayMode()
{
    int accept32 = 0;
    for (;;) {
        int depth = GetScreenBitDepth();
        int width, height;
        GetMainScreenSize(&width, &height);
        Log_AddFormatW(L"設定されている画面設定 %dx%d %dbit color", width, height, depth);
        if (FindDisplayMode(width, height, depth, accept32)) return;
        Log_AddFormatW(L"対応している画面モードなし");
        if (width != 640 || height != 480 || depth != 16) return;
        if (GraphicsState.NotUseHardware) {
            // One retry accepting 32-bit modes; a monitor without them ends the search.
            if (accept32) return;
            accept32 = 1;
            continue;
        }
        SetScreenMode(640, 480, 32, GraphicsState.ScreenRefreshRate);
    }
}

int System_StartLibrary()
{
    if (SystemFlags.Started) return 0;
    Log_AddFormatW(L"ＨＶライブラリの初期化処理開始");
    Log_IndentIncrease();
    SystemWin_LoadEntryPoints();
    SystemFlags.StartingUp = 1;
    WindowState.QuitFlag = 0;
    System_ClearQuitRequest();
    StartBaseModules();

    if (WindowState.Settings.WindowMode == 0 && Graphics_GetFullScreenModeInEffect() != 0) System_SearchDisplayMode();
    if (RefusesColorDepth()) {
        Log_AddTextW(L"ＨＶライブラリは２４ビットカラーモードに対応していません\n");
        Log_IndentDecrease();
        Log_AddErrorFormatW(ERROR_CODE_START_FAILED, L"ＨＶライブラリの初期化処理失敗");
        System_EndLibrary();
        SystemFlags.StartingUp = 0;
        return -1;
    }
    System_InitPerformanceCounter();
    // The device's slowest first object is made meanwhile; nothing of it shows before the graphics start-up.
    if (!SystemFlags.NoGraphics) Graphics_Platform_StartEarlyDevice();
    System_LogSystemInfo();
    Graphics_SetRestoreHandler(nullptr);
    System_InitializeCom();
    // The audio driver loads meanwhile too; it makes no display request that could race the device's.
    if (!SystemFlags.NoSound) Sound_Platform_PrepareOutput();
    if (!SystemFlags.NoGraphics) Graphics_Platform_WaitEarlyDevice();

    if (Window_Initialize() == -1) return FailStartUp();
    if (!SystemFlags.NoInput && Input_Initialize() == -1) return FailStartUp();
    if (!SystemFlags.NoSound) {
        SoundConvert_InitializeSystem();
        Sound_InitializeSystem();
    }
    if (!SystemFlags.NoGraphics) {
        BaseImage_Initialize();
        SoftImage_Initialize();
        Movie_InitializeSystem();
        if (Graphics_Initialize() < 0) return FailStartUp();
    }
    InputString_Initialize();
    SystemFlags.Started = 1;

    if (WindowState.Settings.WindowMode == 0 && Graphics_GetFullScreenModeInEffect() != 0 &&
        !WindowState.Settings.UserWindowMode) {
        Window_BringToFront(WindowState.MainWindow, 1);
    }
    Log_InitScreenLog();
    SetDrawTargetScreen(-2);
    SetDrawTargetScreen(-4);
    if (!SystemFlags.NoGraphics) {
        if (MV1_StartModelSystem() < 0) return FailStartUp();
        Live2DModel_StartSystem();
    }
    SystemFlags.StartingUp = 0;
    if (WindowState.PendingSizeDeferredClear) {
        WindowState.Settings.ClientSizeSet = 0;
        WindowState.PendingSizeDeferredClear = 0;
    }
    Log_IndentDecrease();
    Log_AddFormatW(L"ＨＶライブラリの初期化処理終了");
    return 0;
}

// Ends every module in order. A start-up that failed before the library
// counted as started is ended too, so that a later StartLibrary can succeed.
int System_EndLibrary()
{
    if (!SystemFlags.Started && !SystemFlags.StartingUp) return 0;
    SystemWin_LoadEntryPoints();
    WindowState.CloseState = WINDOW_CLOSE_SHUTDOWN;
    HWND mainWindow = WindowState.MainWindow;
    EndModules();
    SystemFlags.Started = 0;
    if (!SystemFlags.NoWindow && mainWindow != nullptr) {
        while (System_DispatchWindowMessages() == 0 && !WindowState.QuitFlag && !WindowState.Destroyed) {
        }
    }
    // A quit before the shut-down stops the passes before the close: the window is destroyed here, and only
    // then can its class go (the next start-up's registration would fail and set the quit flag).
    if (!SystemFlags.NoWindow) {
        SystemWin_DestroyLeftoverWindows(mainWindow);
        SystemWin_TakeDestroyQuit();
    }
    SystemWin_UnregisterWindowClass();
    File_SourceSetCurrentDir(SavedCurrentDirectory);
    Archive_Terminate();
    Memory_DumpAllocations();
    Log_CloseFile();
    Memory_Terminate();
    // A platform thread still holding library objects calls through the table.
    if (Memory_GetPlatformHolds() == 0) SystemWin_UnloadEntryPoints();
    return 0;
}

void System_EnterLibraryLock()
{
    SystemWin_LoadEntryPoints();
    LIBRARY_LOCK& lock = Lock();
    if (!lock.EventsCreated) CreateLibraryLockEvents();
    uint32_t caller = Thread_GetCurrentId();
    for (;;) {
        Thread_EnterLock(&lock.Inner, HV_HERE);
        if (TryTakeLibraryLock(caller)) {
            Thread_LeaveLock(&lock.Inner);
            return;
        }
        HANDLE event = nullptr;
        if (lock.WaiterCount < LIBRARY_LOCK_WAITER_MAX) {
            HANDLE& place = lock.Waiters[lock.WaiterCount].Event;
            if (place == nullptr) place = SystemWin_CreateWaiterEvent();
            event = place;
        }
        // A full queue, or a place without an event, waits outside the queue.
        if (event == nullptr) {
            Thread_LeaveLock(&lock.Inner);
            Thread_SleepFor(1);
            continue;
        }
        lock.Waiters[lock.WaiterCount].ThreadId = caller;
        lock.WaiterCount++;
        Thread_LeaveLock(&lock.Inner);
        SystemWin_WaitAndResetEvent(event);
    }
}

void System_LeaveLibraryLock()
{
    SystemWin_LoadEntryPoints();
    LIBRARY_LOCK& lock = Lock();
    Thread_EnterLock(&lock.Inner, HV_HERE);
    int wake = 0;
    if (lock.Count == 1) {
        lock.Locked = 0;
        lock.Owner = 0xFFFFFFFFu;
        wake = lock.WaiterCount > 0;
    }
    lock.Count--;
    HANDLE first = lock.Waiters[0].Event;
    Thread_LeaveLock(&lock.Inner);
    if (!wake) return;
    SystemWin_SetEvent(first);
    Thread_SleepFor(0);
}

void System_DisposeLibraryLock()
{
    LIBRARY_LOCK& lock = Lock();
    if (!lock.EventsCreated) return;
    SystemWin_LoadEntryPoints();
    lock.EventsCreated = 0;
    for (auto& waiter : lock.Waiters) {
        if (waiter.Event != nullptr) SystemWin_CloseEvent(waiter.Event);
        waiter.Event = nullptr;
    }
    Thread_DeleteLock(&lock.Inner);
}

int System_RequestQuit()
{
    SystemFlags.QuitRequested = 1;
    return 0;
}

int System_IsQuitRequested()
{
    return SystemFlags.QuitRequested;
}

int System_ClearQuitRequest()
{
    SystemFlags.QuitRequested = 0;
    return 0;
}

int System_IsStarted()
{
    return SystemFlags.Started;
}

int System_SetAsyncLoadFlag(int flag)
{
    SystemFlags.AsyncLoad = flag;
    return 0;
}

int System_GetAsyncLoadFlag()
{
    return SystemFlags.AsyncLoad != 0 ? 1 : 0;
}

int System_SetNoWindowFlag(int flag)
{
    SystemFlags.NoWindow = flag;
    if (flag == 1) SystemFlags.NoGraphics = 1;
    return 0;
}

int System_SetNoGraphicsFlag(int flag)
{
    SystemFlags.NoGraphics = flag;
    return 0;
}

int System_GetNoGraphicsFlag()
{
    return SystemFlags.NoGraphics;
}

int System_SetNoSoundFlag(int flag)
{
    SystemFlags.NoSound = flag;
    return 0;
}

int System_SetNoInputFlag(int flag)
{
    SystemFlags.NoInput = flag;
    return 0;
}

int System_SetLastError(int code, const wchar_t* text)
{
    SystemFlags.LastErrorCode = code;
    const int capacity = CountOf(SystemFlags.LastErrorMessage);
    int length = 0;
    if (text != nullptr) {
        while (length < capacity - 1 && text[length] != 0) length++;
        memcpy(SystemFlags.LastErrorMessage, text, length * sizeof(wchar_t));
    }
    SystemFlags.LastErrorMessage[length] = 0;
    return 0;
}

int SetClipboardTextLen(const char* text, size_t length)
{
    int bytes = CharCode_ConvertString(text, static_cast<int>(length), GetCharCodeSetting(), nullptr, 0,
                                       CHAR_CODE_UTF16LE);
    size_t size = static_cast<size_t>(bytes > 0 ? bytes : 2);
    wchar_t* wide = static_cast<wchar_t*>(Memory_Alloc(size, HV_HERE));
    if (wide == nullptr) return -1;
    wide[0] = 0;
    CharCode_ConvertString(text, static_cast<int>(length), GetCharCodeSetting(), wide, size, CHAR_CODE_UTF16LE);
    int result = System_SetClipboardTextW(wide);
    Memory_Free(wide);
    return result;
}

int SetClipboardText(const char* text)
{
    return SetClipboardTextLen(text, strlen(text));
}

int System_GetLastErrorCode()
{
    return SystemFlags.LastErrorCode;
}

uint32_t System_GetRandom32()
{
    return Random_MTNext();
}

uint32_t System_GetRandom32State(MT_RANDOM_STATE* state)
{
    return Random_MTNextState(state);
}

int SleepMilliseconds(int milliseconds)
{
    Thread_SleepFor(milliseconds < 0 ? 0 : static_cast<uint32_t>(milliseconds));
    return 0;
}

// Message passes with 1 ms sleeps until 4 ms are left, then a spin on the tick counter.
int WaitMillisecondsPrecise(int milliseconds)
{
    uint64_t start = System_GetPerformanceCounter();
    if (milliseconds > 4) {
        uint64_t coarse = System_MillisecondsToTicks(static_cast<uint64_t>(milliseconds - 4));
        while (System_GetPerformanceCounter() - start < coarse) {
            if (System_DispatchWindowMessages() != 0) return 0;
            Thread_SleepFor(1);
        }
    }
    uint64_t whole = System_MillisecondsToTicks(static_cast<uint64_t>(milliseconds < 0 ? 0 : milliseconds));
    while (System_GetPerformanceCounter() - start < whole) {
    }
    return 0;
}

// The message in the application's character code, within the buffer.
int System_GetLastErrorMessage(char* buffer, int bufferBytes)
{
    if (buffer == nullptr || bufferBytes <= 0) return 0;
    CharCode_ConvertString(SystemFlags.LastErrorMessage, -1, GetWCharCodeSetting(), buffer,
                           static_cast<size_t>(bufferBytes), GetCharCodeSetting());
    return 0;
}

int GetClipboardText(char* buffer, int bufferBytes)
{
    return System_GetClipboardText(buffer, bufferBytes);
}

// Waits until nothing is held, then returns the first input pressed; 0 when a
// message pass ends the wait.
int WaitAnyInput()
{
    while (DispatchWindowMessages() == 0 && CheckAnyInputPressed(7) != 0) Thread_SleepFor(1);
    int pressed = 0;
    while (DispatchWindowMessages() == 0) {
        pressed = CheckAnyInputPressed(7);
        if (pressed != 0) return pressed;
        Thread_SleepFor(1);
    }
    return pressed;
}

int GetClipboardTextW(wchar_t* buffer, int bufferBytes)
{
    return System_GetClipboardTextW(buffer, bufferBytes);
}

int SetClipboardTextW(const wchar_t* text)
{
    return System_SetClipboardTextW(text);
}

// The library lock inside the window state stays intact: clearing a live lock
// would lose its events and break its critical section. For the same reason the
// sound state is left alone while its list locks exist (sound is running).
int System_ClearStateBlocks()
{
    memset(&GraphicsState, 0, sizeof(GraphicsState));
    if (!SoundState.LocksMade) memset(&SoundState, 0, sizeof(SoundState));
    memset(&WindowState.Settings, 0, sizeof(WindowState.Settings));
    char* runState = reinterpret_cast<char*>(&WindowState.Instance);
    memset(runState, 0, sizeof(WindowState) - static_cast<size_t>(runState - reinterpret_cast<char*>(&WindowState)));
    return 0;
}

int System_ExitWithErrorText(const wchar_t* text)
{
    Log_AddTextW(text);
    Log_AddTextW(L"\n");
    System_EndLibrary();
    System_DisposeLibraryLock();
    SystemWin_ExitProcess();
    return -1;
}

// The log's own text code is UTF-16, so the text needs no conversion.
int System_ExitWithErrorW(const wchar_t* text)
{
    return System_ExitWithErrorText(text);
}

int System_ExitWithErrorFormatW(const wchar_t* format, ...)
{
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    CharCode_StrFormatBoundedVa(CHAR_CODE_UTF16LE, 1, GetCharCodeSetting(), CHAR_CODE_UTF16LE, text, 1024, format,
                                args);
    va_end(args);
    return System_ExitWithErrorText(text);
}

// A format in the application's code, formatted into 1024 UTF-16 units.
int System_ExitWithErrorFormat(const char* format, ...)
{
    wchar_t wideFormat[1024];
    if (CharCode_ConvertString(format, -1, GetCharCodeSetting(), wideFormat, sizeof(wideFormat), CHAR_CODE_UTF16LE) <= 0) {
        return -1;
    }
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    CharCode_StrFormatBoundedVa(CHAR_CODE_UTF16LE, 0, GetCharCodeSetting(), CHAR_CODE_UTF16LE, text, 1024, wideFormat,
                                args);
    va_end(args);
    return System_ExitWithErrorW(text);
}

} // namespace Harvo

// The message pass and the Windows facts the start-up reads: desktop colour
// depth, the performance counter, the processor count and COM. Drives the
// per-frame services of the sound, loader, input, network and memory modules.
// Calls: HvGraphicsWin, HvMenu, HvNetworkWin, HvWinAPIWrap, HvWindow,
// HvWindowSettings, HvWindowStyle, ../HvASyncLoad, ../HvClock, ../HvGraphicsScreen, ../HvInput,
// ../HvInputPad, ../HvInputStringEdit, ../HvSound, ../HvSoundStream; reads the
// records of ../HvSystem, HvResource.
#include "../HvASyncLoad.h"
#include "../HvChar.h"
#include "../HvLog.h"
#include "../HvGraphicsPlatform.h"
#include "../HvInput.h"
#include "../HvInputString.h"
#include "../HvMemory.h"
#include "../HvMenu.h"
#include "../HvNetwork.h"
#include "../HvResource.h"
#include "../HvSound.h"
#include "../HvString.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <intrin.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// Drains the thread's window messages, holds the caller while its window is paused, and then runs
// the per-frame work of the other modules. System_DispatchWindowMessages is the way in: it applies
// a pending mode change, pumps, replays the queued activation events and runs the services, in
// that order. The rest reports on the machine, moves text through the clipboard, starts and ends
// COM, and helps the shut-down with events and windows. WindowState is the shared record: its quit
// flag ends the pumping, and the processor count stored by System_LogSystemInfo decides whether
// sound work is done in this pass.
struct SYSTEM_WIN_STATE {
    int ComStarted;
};

// Zeroed as a static, so COM counts as not started until System_InitializeCom succeeds.
SYSTEM_WIN_STATE SystemWin;

// Windows queues messages per thread, so the mode toggle and the pause loop ask this first; on
// another thread the loop leaves after one drain.
int IsMainThread()
{
    return WinAPI.GetCurrentThreadId() == WindowState.MainThreadId;
}

// Clips the cursor once it lies inside the client area of an active window.
void ClipCursorToClient()
{
    WINDOW_STATE& w = WindowState;
    // While CursorClipped stays set, later passes return here without asking for the cursor
    // position again.
    if (!w.Settings.ConfineCursor || !w.Active || w.Minimised || Window_IsExclusiveFullScreen() || w.CursorClipped) return;
    POINT cursor;
    WinAPI.GetCursorPos(&cursor);
    const RECT& client = w.ClientScreenRect;
    if (cursor.x <= client.left || cursor.x > client.right || cursor.y <= client.top || cursor.y > client.bottom) return;
    w.CursorClipped = 1;
    WinAPI.ClipCursor(&client);
}

// Takes the next message of the thread, of any window or none. A look that finds none ends the
// take: it sees every thread message and main-window message too, and each further peek would be
// another trip to the window server on every empty frame.
int TakeMessage(MSG* message)
{
    if (!PeekMessage_Wrap(message, nullptr, 0, 0, PM_NOREMOVE)) return 0;
    // The removing peek fills the record anew, so its own result is returned: the message handled
    // is the one really taken off the queue.
    return PeekMessage_Wrap(message, nullptr, 0, 0, PM_REMOVE);
}

void TranslateAndDispatch(MSG* message)
{
    WINDOW_STATE& w = WindowState;
    // A key that matched the table has already been turned into a command message; dispatching it
    // as well would handle the key twice.
    if (MenuState.KeyTable != nullptr && TranslateAccelerator_Wrap(w.MainWindow, MenuState.KeyTable, message)) return;
    // For a key press this posts the character message to the thread's queue, where a later take
    // finds it.
    WinAPI.TranslateMessage(message);
    DispatchMessage_Wrap(message);
}

// Takes at most one message for the dialog and one for each registered window per call.
// DrainMessages calls it after each message it takes and once more when the queue is empty, so
// these windows get turns between the others.
void PumpCompanionWindows()
{
    WINDOW_STATE& w = WindowState;
    MSG message;
    // IsDialogMessage handles what it accepts by itself, so only a message it refuses is
    // dispatched.
    if (w.Settings.DialogWindow != nullptr && PeekMessage_Wrap(&message, w.Settings.DialogWindow, 0, 0, PM_REMOVE) &&
        !IsDialogMessage_Wrap(w.Settings.DialogWindow, &message)) {
        TranslateAndDispatch(&message);
    }
    for (int i = 0; i < w.Settings.PumpedWindowCount; i++) {
        if (!PeekMessage_Wrap(&message, w.Settings.PumpedWindows[i], 0, 0, PM_REMOVE)) continue;
        WinAPI.TranslateMessage(&message);
        DispatchMessage_Wrap(&message);
    }
}

// DRAIN_IDLE means that no message was taken by the main take; DRAIN_HANDLED makes RunPausedLoop
// look once more before it may return.
enum DRAIN_RESULT { DRAIN_IDLE, DRAIN_HANDLED, DRAIN_QUIT };

// Dispatches every waiting message; DRAIN_QUIT when a message arrived after the quit.
DRAIN_RESULT DrainMessages()
{
    WINDOW_STATE& w = WindowState;
    DRAIN_RESULT result = DRAIN_IDLE;
    MSG message;
    for (;;) {
        int taken = TakeMessage(&message);
        if (taken) {
            result = DRAIN_HANDLED;
            // A message the dialog accepted is finished: it skips the activation and quit checks
            // below, but the companions still get their turn.
            if (w.Settings.DialogWindow != nullptr && IsDialogMessage_Wrap(w.Settings.DialogWindow, &message)) {
                PumpCompanionWindows();
                continue;
            }
            // The low word of wParam is nonzero on activation. The flag is set before the
            // dispatch, so the window procedure already sees the new state.
            if (message.message == WM_ACTIVATEAPP && !Window_IsExclusiveFullScreen()) {
                w.Active = LOWORD(message.wParam) != 0 ? 1 : 0;
            }
            // Tested before the WM_QUIT case, so the quit itself is still dispatched and the loop
            // goes on. The next message to get here ends the drain undispatched; if none follows,
            // the result is DRAIN_HANDLED.
            if (w.QuitFlag) return DRAIN_QUIT;
            if (message.message == WM_QUIT) {
                w.QuitFlag = 1;
                SystemFlags.QuitRequested = 1;
            }
            TranslateAndDispatch(&message);
        }
        PumpCompanionWindows();
        if (!taken) return result;
    }
}

void ProcessSoundThreadWork()
{
    // With two or more logical processors nothing below runs here; a count of 0 or 1 does the
    // sound work on the calling thread.
    if (WindowState.Settings.LogicalProcessors > 1) return;
    Sound_ProcessStreamSounds();
    Sound_ProcessSoftSoundPlayers();
    Sound_Update3DPlayingList();
    Sound_PrunePlayingList();
}

// A due repaint request is taken; the screen is presented again only when no
// inactive-window image stands in for it.
void RepaintWhilePaused()
{
    WINDOW_STATE& w = WindowState;
    uint32_t now = static_cast<uint32_t>(System_GetMillisecondClock());
    // A request that comes within 64 ms of the last repaint is kept, not dropped: a later pass of
    // the pause loop takes it.
    if (!w.RepaintRequest || now - w.LastRepaintTime <= 64) return;
    if (ResourceState.InactiveImage.GraphData == nullptr) RepaintScreen();
    w.LastRepaintTime = now;
    w.RepaintRequest = 0;
}

// Keeps pumping while the application is paused (inactive or minimised and
// not running in the background), serving sound, loading and housekeeping.
void RunPausedLoop()
{
    WINDOW_STATE& w = WindowState;
    int nothingHandled = 0;
    int passes = 0;
    int pauseNoted = 0;
    for (;;) {
        int inactive = Window_IsInactive();
        // A queued activation event ends the pause, because ProcessQueuedEvents can handle it only
        // after this loop has returned.
        int paused = !w.ForcedClose && w.Events.Count == 0 && inactive;
        // An active program leaves once a drain has found nothing. The flag starts at 0, so the
        // first pass drains before it can leave here, unless the quit flag is already set.
        if (!paused && (nothingHandled || w.QuitFlag)) return;
        // The start time is noted once per call, however many passes the pause lasts.
        if (inactive && !pauseNoted) {
            pauseNoted = 1;
            w.PauseStartTime = System_GetMillisecondClock();
            w.WasPaused = 1;
        }
        nothingHandled = 1;
        if (inactive) {
            // Gives the processor away; without a sleep a paused program would spin through this
            // loop.
            WinAPI.Sleep(1);
            RepaintWhilePaused();
        }
        DRAIN_RESULT drained = DrainMessages();
        if (drained == DRAIN_QUIT) return;
        if (drained == DRAIN_HANDLED) nothingHandled = 0;
        // Asked again because the drain may have activated the window. While the pause lasts
        // RunFrameServices is not reached, so the work that cannot wait is done here.
        if (Window_IsInactive()) {
            Memory_PeriodicUpdate();
            Network_PumpSocketMessages(1);
            ProcessSoundThreadWork();
            AsyncLoad_ProcessMainThreadRequests();
            WinAPI.Sleep(1);
        }
        // A quit leaves even while the window is inactive, where the test at the top would not.
        if (w.QuitFlag || !IsMainThread()) return;
        passes++;
        // Once closing has begun, an inactive window can hold the caller for ten passes at most.
        if (w.CloseState != WINDOW_CLOSE_RUNNING && passes >= 10) return;
    }
}

// Alt+Enter or the maximise button asked for the other window mode.
void ApplyPendingModeToggle()
{
    WINDOW_STATE& w = WindowState;
    // A request that cannot be served now stays pending for a later pass.
    if (!w.PendingModeToggle || !w.Settings.UserModeToggle || !IsMainThread()) return;
    // Cleared before the change, so a pass run from inside it does not start the same change
    // again.
    w.PendingModeToggle = 0;
    ChangeWindowMode(Window_IsExclusiveFullScreen() ? 1 : 0);
    if (w.Settings.UserModeToggleCallback != nullptr) w.Settings.UserModeToggleCallback(w.Settings.UserModeToggleData);
}

void ProcessQueuedEvents()
{
    WINDOW_EVENT_RING& ring = WindowState.Events;
    // After a forced close the events stay in the ring unprocessed.
    if (WindowState.ForcedClose) return;
    while (ring.Count > 0) {
        // The slot is released before its event is processed, so events added meanwhile are picked
        // up by this same loop. Read wraps from the last slot to 0.
        int index = ring.Read;
        ring.Read = (ring.Read + 1) % WINDOW_EVENT_RING_SIZE;
        ring.Count--;
        Window_ProcessEvent(ring.Activation[index], ring.Second[index], ring.FromAppActivation[index], 0);
    }
}

// Runs once per pass, after the pumping, so the keyboard update and the text input come after this
// pass's messages.
void RunFrameServices()
{
    WINDOW_STATE& w = WindowState;
    ProcessSoundThreadWork();
    Sound_DeleteStoppedAutoDeleteSounds();
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) Graphics_Platform_TrimSurfacePools();
    // After a quit no further loading requests are started.
    if (!w.QuitFlag) AsyncLoad_ProcessMainThreadRequests();
    Sound_UpdateMusicPlayback();
    Input_UpdateKeyboardState(0);
    Input_UpdatePadVibration();
    Network_PumpSocketMessages(1);
    Memory_PeriodicUpdate();
    Sound_HandleOutputDeviceChange();
    // Marks the text input as running: a message pass called from inside it returns 0 at once
    // instead of running these services again.
    w.TextInputRunning = 1;
    InputString_ProcessKeyInput();
    w.TextInputRunning = 0;
}

} // namespace

// Gives -1 once the quit flag is set and 0 otherwise. A nested call made during text input gets 0
// whatever the flag says.
int System_DispatchWindowMessages()
{
    WINDOW_STATE& w = WindowState;
    if (w.TextInputRunning) return 0;
    WinAPI_EnsureLoaded();
    w.InsideMessagePass = 1;
    w.RepaintedInPass = 0;
    ClipCursorToClient();
    if (!SystemFlags.NoWindow && w.MainWindow != nullptr) {
        // When the user's own window is in use, no messages are drained here; queued events and
        // frame services still run.
        if (!w.Settings.UserWindowMode) {
            ApplyPendingModeToggle();
            RunPausedLoop();
            if (IsMainThread() && !MenuState.AlwaysShown) Window_UpdateFullScreenMenu();
        }
        ProcessQueuedEvents();
    }
    // Without a window the services run only in the mode that wants none; a window not yet
    // created, or already gone, skips them.
    if (SystemFlags.NoWindow || w.MainWindow != nullptr) RunFrameServices();
    w.InsideMessagePass = 0;
    return w.QuitFlag ? -1 : 0;
}

// Bits per pixel of the desktop: BITSPIXEL times PLANES of the screen.
int System_GetDesktopBitsPerPixel()
{
    WinAPI_EnsureLoaded();
    HDC screen = WinAPI.GetDC(nullptr);
    int bits = WinAPI.GetDeviceCaps(screen, BITSPIXEL) * WinAPI.GetDeviceCaps(screen, PLANES);
    WinAPI.ReleaseDC(nullptr, screen);
    return bits;
}

namespace {

const wchar_t LIBRARY_VERSION_TEXT[] = L"3.24l";

// Codes rise with the release within a line: 1 to 3 for platform 1, 260 to 269 for platform 2, and
// 0 when neither matched.
struct OS_VERSION {
    const wchar_t* Name;
    int Code;
};

// The name and code of an NT version; 10.0 splits into 10 and 11 by build only
// when the kernel's own call told the version.
OS_VERSION NtVersion(DWORD major, DWORD minor, DWORD build, int fromKernel)
{
    if (major == 3) return {L"NT 3.51", 260};
    if (major == 4) return {L"4.0", 261};
    if (major == 5) return minor == 0 ? OS_VERSION{L"2000", 262} : OS_VERSION{L"XP", 263};
    if (major == 6) {
        static const OS_VERSION Six[] = {{L"Vista", 264}, {L"7", 265}, {L"8", 266}, {L"8.1", 267}, {L"10", 268}};
        // The minor number is the index, capped at the last entry: 6.3 gives 8.1, while 6.4 and
        // above give 10.
        return Six[minor < 4 ? minor : 4];
    }
    // Both releases report 10.0, so only the build separates them: kernel build 22631 gives 11,
    // 19045 gives 10.
    return fromKernel && build >= 22000 ? OS_VERSION{L"11", 269} : OS_VERSION{L"10", 268};
}

int VersionAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    // Both fields need their own condition. The minor number counts only when the major ones are
    // equal, so 10.0 passes a test for 6.3.
    ULONGLONG mask = WinAPI.VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = WinAPI.VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfo_Wrap(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
}

// The classic query stops at 6.2 for programs without a manifest: the kernel's
// own call tells the truth (1), else the verification functions are asked (0).
int TrueVersion(DWORD* major, DWORD* minor, DWORD* build, OS_VERSION* version)
{
    // The empty name tells the caller which path was taken: it stays null when the numbers still
    // have to go through NtVersion.
    version->Name = nullptr;
    if (WinAPI.RtlGetVersion != nullptr) {
        RTL_OSVERSIONINFOW actual = {};
        actual.dwOSVersionInfoSize = sizeof(actual);
        if (WinAPI.RtlGetVersion(&actual) == 0) {
            *major = actual.dwMajorVersion;
            *minor = actual.dwMinorVersion;
            *build = actual.dwBuildNumber;
            return 1;
        }
    }
    if (WinAPI.VerifyVersionInfoW == nullptr || WinAPI.VerSetConditionMask == nullptr) return 0;
    // Tested from the highest down, since 10.0 would also pass the test for 6.3. These answers set
    // the name and code but leave the caller's numbers as they were.
    if (VersionAtLeast(10, 1)) {
        *version = {L"10 After", 268};
    } else if (VersionAtLeast(10, 0)) {
        *version = {L"10", 268};
    } else if (VersionAtLeast(6, 3)) {
        *version = {L"8.1", 267};
    } else {
        *version = {L"8", 266};
    }
    return 0;
}

void DetectSystemVersion()
{
    WINDOW_SETTINGS& settings = WindowState.Settings;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionEx_Wrap(&info);
    // Stands when the platform id is neither 1 (the 95 line) nor 2 (the NT line).
    OS_VERSION version = {L"3.1", 0};
    const wchar_t* suffix = L"";
    if (info.dwPlatformId == 1) {
        version = info.dwMinorVersion == 0 ? OS_VERSION{L"95", 1}
                                           : (info.dwMinorVersion == 10 ? OS_VERSION{L"98", 2} : OS_VERSION{L"Me", 3});
        if (version.Code == 1 && info.szCSDVersion[0] == L'C') suffix = L"OSR2";
        if (version.Code == 2 && info.szCSDVersion[0] == L'A') suffix = L"SE";
    } else if (info.dwPlatformId == 2) {
        DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion, build = info.dwBuildNumber;
        version.Name = nullptr;
        int fromKernel = major >= 6 && minor >= 2 ? TrueVersion(&major, &minor, &build, &version) : 0;
        if (version.Name == nullptr) version = NtVersion(major, minor, build, fromKernel);
        info.dwBuildNumber = build;
    }
    settings.SystemVersion = version.Code;
    wchar_t name[128];
    String_FormatBoundedW(name, CountOf(name), L"Windows %s%s", version.Name, suffix);
    if (info.dwBuildNumber != 0) {
        // On the 95 line the high word of the build repeats the version, so it is masked off:
        // 0x040A07CE becomes 0x07CE, build 1998.
        String_FormatBoundedW(settings.OsName, CountOf(settings.OsName), L"%s ( Build %d %s )", name,
                   static_cast<int>(info.dwBuildNumber & 0xFFFF), info.szCSDVersion);
    } else {
        String_FormatBoundedW(settings.OsName, CountOf(settings.OsName), L"%s", name);
    }
    Log_AddFormatW(L"%s", settings.OsName);
}

// Instruction-set level: 1 base, 3 MMX, 4 with SSE, 5 with SSE2.
int DetectProcessor(char vendor[13], char brand[49], int* hasTsc)
{
    int registers[4];
    __cpuid(registers, 0);
    // The vendor text lies in EBX, EDX, ECX, but the array holds EAX, EBX, ECX, EDX: hence the
    // order 1, 3, 2.
    memcpy(vendor, &registers[1], 4);
    memcpy(vendor + 4, &registers[3], 4);
    memcpy(vendor + 8, &registers[2], 4);
    vendor[12] = 0;
    __cpuid(registers, 1);
    int features = registers[3];
    *hasTsc = (features >> 4) & 1;
    // An empty brand is the sign for LogProcessor that the processor does not supply one.
    brand[0] = 0;
    __cpuid(registers, static_cast<int>(0x80000000u));
    // The brand needs the leaves 0x80000002 to 0x80000004, so the highest leaf must lie above
    // 0x80000003. Compared as signed numbers these values would be negative.
    if (static_cast<unsigned>(registers[0]) > 0x80000003u) {
        for (int leaf = 0; leaf < 3; leaf++) {
            __cpuid(registers, static_cast<int>(0x80000002u + leaf));
            memcpy(brand + leaf * 16, registers, 16);
        }
        brand[48] = 0;
    }
    int level = 1;
    if (features & (1 << 23)) level = 3;
    // Each level requires the one below: an SSE2 bit without the SSE bit leaves the level at 3.
    if (level == 3 && (features & (1 << 25))) level = 4;
    if (level == 4 && (features & (1 << 26))) level = 5;
    return level;
}

// The counter's rate over 100 ms of the millisecond clock, polled without a pause.
void MeasureProcessorSpeed()
{
    uint64_t start = __rdtsc();
    int begin = System_GetMillisecondClock();
    while (System_GetMillisecondClock() - begin < 100) {
    }
    uint64_t difference = __rdtsc() - start;
    // At 3 GHz the counter gains 300,000,000 in 100 ms: divided by 100,000 that is 3000 MHz, and
    // times 10 it is 3,000,000,000 ticks per second.
    WindowState.Settings.CpuMHz = static_cast<int>(difference / 100000);
    WindowState.Settings.CpuTicksPerSecond = difference * 10;
    Log_AddFormatW(L"現時点のＣＰＵ動作速度：大体%.2fGHz", WindowState.Settings.CpuMHz / 1000.0);
}

void LogProcessor()
{
    WINDOW_SETTINGS& settings = WindowState.Settings;
    char vendor[13], brand[49];
    int hasTsc = 0;
    int level = DetectProcessor(vendor, brand, &hasTsc);
    settings.HasTimeStampCounter = hasTsc;
    // Reading the counter on a processor without one is an invalid instruction, so the feature bit
    // is asked first.
    if (hasTsc) MeasureProcessorSpeed();
    settings.HasMMX = level >= 3;
    settings.HasSSE = level >= 4;
    settings.HasSSE2 = level >= 5;
    if (level == 1) Log_AddTextW(L"ＭＭＸは使えません\n");
    // The levels add up: level 5 writes this line and the two after it.
    if (level >= 3) Log_AddTextW(L"ＭＭＸ命令を使用します\n");
    if (level >= 4) Log_AddTextW(L"ＳＳＥ命令が使用可能です\n");
    if (level >= 5) Log_AddTextW(L"ＳＳＥ２命令が使用可能です\n");
    wchar_t wideVendor[13];
    // The cast through unsigned char keeps bytes above 127 from turning into negative values; the
    // thirteenth is the ending zero.
    for (int i = 0; i < 13; i++) wideVendor[i] = static_cast<unsigned char>(vendor[i]);
    Log_AddTextW(L"ＣＰＵベンダ：");
    Log_AddTextW(wideVendor);
    Log_AddTextW(L"\n");
    if (brand[0] == 0) return;
    for (int i = 0; i < 49; i++) settings.CpuName[i] = static_cast<unsigned char>(brand[i]);
    Log_AddFormatW(L"ＣＰＵ名：%s", settings.CpuName);
}

} // namespace

int System_LogSystemInfo()
{
    WinAPI_EnsureLoaded();
    WINDOW_SETTINGS& settings = WindowState.Settings;
    Log_AddTextW(L"システムの情報を出力します\n");
    Log_IndentIncrease();
    wchar_t version[64];
    Log_FormatW(version, CountOf(version), L"ＨＶライブラリ Ver%s\n", LIBRARY_VERSION_TEXT);
    Log_AddTextW(version);
    SYSTEM_INFO info;
    WinAPI.GetSystemInfo(&info);
    // Also steers ProcessSoundThreadWork, which does its work in the message pass only up to a
    // count of 1.
    settings.LogicalProcessors = static_cast<int>(info.dwNumberOfProcessors);
    Log_AddFormatW(L"論理プロセッサの数 : %d", settings.LogicalProcessors);
    Log_AddTextW(L"ＯＳ  ");
    DetectSystemVersion();
    settings.DirectXVersion = 0x70000;
    // Until a Direct3D back-end names its own.
    Window_ResetVideoInfo();
    // Zeroed so that a failed query leaves a period of 0 and skips the matching end call. The
    // finer timer is held just around the processor measurement.
    TIMECAPS caps = {};
    if (WinAPI.timeGetDevCaps(&caps, sizeof(caps)) == 0) WinAPI.timeBeginPeriod(caps.wPeriodMin);
    LogProcessor();
    if (caps.wPeriodMin != 0) WinAPI.timeEndPeriod(caps.wPeriodMin);
    Log_IndentDecrease();
    return 0;
}

// -1 when COM is already started.
int System_InitializeCom()
{
    WinAPI_EnsureLoaded();
    if (SystemWin.ComStarted) return -1;
    Log_AddTextW(L"ＣＯＭの初期化... ");
    // S_FALSE, for a thread that had COM already, is no failure here and needs its CoUninitialize
    // too. The apartment belongs to the calling thread, so System_TerminateCom must run on the
    // same one.
    if (FAILED(WinAPI.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        Log_AddTextW(L"失敗\n");
        return -1;
    }
    Log_AddTextW(L"成功\n");
    SystemWin.ComStarted = 1;
    return 0;
}

// -1 when COM is not started.
int System_TerminateCom()
{
    if (!SystemWin.ComStarted) return -1;
    WinAPI_EnsureLoaded();
    WinAPI.CoUninitialize();
    Log_AddTextW(L"ＣＯＭを終了... 完了\n");
    SystemWin.ComStarted = 0;
    return 0;
}

namespace {

// Copies one clipboard format; with a null buffer (or a size of 0 or less) the
// block's size plus 1. A copy always ends terminated inside the buffer.
int ReadClipboard(UINT format, void* buffer, int bufferBytes, int unitSize)
{
    WinAPI_EnsureLoaded();
    // While one program has the clipboard open others cannot open it, so each way out below closes
    // it.
    if (!WinAPI.OpenClipboard(WindowState.MainWindow)) return -1;
    HANDLE block = WinAPI.IsClipboardFormatAvailable(format) ? WinAPI.GetClipboardData(format) : nullptr;
    if (block == nullptr) {
        WinAPI.CloseClipboard();
        return -1;
    }
    int blockBytes = static_cast<int>(WinAPI.GlobalSize(block));
    if (buffer == nullptr || bufferBytes <= 0) {
        WinAPI.CloseClipboard();
        return blockBytes + 1;
    }
    const char* data = static_cast<const char*>(WinAPI.GlobalLock(block));
    // Capacity counts whole units: 10 bytes of wide text hold 5, that is 4 characters and the
    // ending zero.
    int capacity = bufferBytes / unitSize, blockUnits = blockBytes / unitSize, length = 0;
    if (data != nullptr) {
        while (length < capacity - 1 && length < blockUnits) {
            int zero = 1;
            // A unit ends the text only when all its bytes are zero; a wide A, 41 00, does not.
            for (int b = 0; b < unitSize; b++) zero = zero && data[length * unitSize + b] == 0;
            if (zero) break;
            length++;
        }
        memcpy(buffer, data, static_cast<size_t>(length) * unitSize);
        WinAPI.GlobalUnlock(block);
    }
    // After a failed lock the length is still 0, so the buffer becomes an empty text and the
    // result is -1. A buffer smaller than one unit is left untouched.
    if (capacity > 0) memset(static_cast<char*>(buffer) + static_cast<size_t>(length) * unitSize, 0, unitSize);
    WinAPI.CloseClipboard();
    return data != nullptr ? 0 : -1;
}

} // namespace

// The size is in bytes: an array of 64 wide characters is passed as 128.
int System_GetClipboardTextW(wchar_t* buffer, int bufferBytes)
{
    return ReadClipboard(CF_UNICODETEXT, buffer, bufferBytes, static_cast<int>(sizeof(wchar_t)));
}

int System_GetClipboardText(char* buffer, int bufferBytes)
{
    return ReadClipboard(CF_TEXT, buffer, bufferBytes, 1);
}

int System_SetClipboardTextW(const wchar_t* text)
{
    WinAPI_EnsureLoaded();
    size_t length = wcslen(text);
    // The clipboard takes only movable memory; the extra unit carries the ending zero. Until the
    // clipboard accepts the block, every failure below must free it.
    HGLOBAL block = WinAPI.GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
    if (block == nullptr) return 0;
    void* data = WinAPI.GlobalLock(block);
    if (data == nullptr) {
        WinAPI.GlobalFree(block);
        return 0;
    }
    memcpy(data, text, (length + 1) * sizeof(wchar_t));
    WinAPI.GlobalUnlock(block);
    if (!WinAPI.OpenClipboard(WindowState.MainWindow)) {
        WinAPI.GlobalFree(block);
        return 0;
    }
    // Emptying makes the main window the owner, which has to happen before new data is set.
    WinAPI.EmptyClipboard();
    // The clipboard owns the block only when it took it.
    if (WinAPI.SetClipboardData(CF_UNICODETEXT, block) == nullptr) WinAPI.GlobalFree(block);
    WinAPI.CloseClipboard();
    return 0;
}

int System_GetBatteryPercent()
{
    WinAPI_EnsureLoaded();
    SYSTEM_POWER_STATUS status;
    if (WinAPI.GetSystemPowerStatus == nullptr || !WinAPI.GetSystemPowerStatus(&status)) return -1;
    // On mains power the answer is 100, whatever the charge.
    if (status.ACLineStatus == 1) return 100;
    // 255 is the system's value for an unknown charge.
    return status.BatteryLifePercent == 255 ? -1 : status.BatteryLifePercent;
}

void SystemWin_LoadEntryPoints()
{
    WinAPI_EnsureLoaded();
}

void SystemWin_UnloadEntryPoints()
{
    WinAPI_UnloadFunctions();
}

// Manual reset, not signalled at first: once set it stays set until SystemWin_WaitAndResetEvent
// resets it, so a set that comes before the wait is not lost. The event helpers do not load the
// entry points themselves; that must have happened earlier.
HANDLE SystemWin_CreateWaiterEvent()
{
    return WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

void SystemWin_WaitAndResetEvent(HANDLE event)
{
    WinAPI.WaitForSingleObject(event, INFINITE);
    WinAPI.ResetEvent(event);
}

void SystemWin_SetEvent(HANDLE event)
{
    WinAPI.SetEvent(event);
}

void SystemWin_CloseEvent(HANDLE event)
{
    WinAPI.CloseHandle(event);
}

// Windows refuses this while a window of the class still exists, so the windows must be destroyed
// first.
void SystemWin_UnregisterWindowClass()
{
    UnregisterClass_Wrap(WindowState.Settings.ClassName, WindowState.Instance);
}

void SystemWin_DestroyLeftoverWindows(HWND mainWindow)
{
    if (mainWindow == nullptr) return;
    for (;;) {
        HWND window = FindWindow_Wrap(WindowState.Settings.ClassName, nullptr);
        // Stops at a window other than the given one: the search by class name also finds windows
        // of other programs.
        if (window == nullptr || window != mainWindow) return;
        WinAPI.DestroyWindow(window);
        WinAPI.Sleep(100);
    }
}

// A pass after the destroy usually drains the quit, but once the quit flag is set no pass drains any more (a
// WM_QUIT came before the shut-down destroyed the window): the quit would wait for the next StartLibrary and
// end the new run at its first pass.
void SystemWin_TakeDestroyQuit()
{
    if (!WindowState.Destroyed || WindowState.Settings.NoQuitMessage) return;
    MSG message;
    // The range from WM_QUIT to WM_QUIT takes just the quit and leaves other messages queued;
    // finding none is fine.
    PeekMessage_Wrap(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void SystemWin_ExitProcess()
{
    WinAPI_EnsureLoaded();
    // Ends the process at once with an exit code that reads as -1 when signed.
    WinAPI.ExitProcess(0xFFFFFFFFu);
}

} // namespace Harvo

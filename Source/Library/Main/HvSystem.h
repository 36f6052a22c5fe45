// System start-up and shut-down: the process-wide run flags, the start-up and
// shut-down bodies, the message pass and the fatal-error exit.
#pragma once

#include "HvClock.h"
#include "HvCommon.h"
#include "HvRandom.h"
#include "Public/HarvoCore.h"

namespace Harvo {

struct SYSTEM_FLAGS {
    int Started;
    int StartingUp;
    int NoWindow;
    int NoGraphics;
    int NoSound;
    int NoInput;
    int QuitRequested;
    int AsyncLoad;
    int LastErrorCode;
    wchar_t LastErrorMessage[8192 / sizeof(wchar_t)];
};

extern SYSTEM_FLAGS SystemFlags;

int System_StartLibrary();
int System_EndLibrary();
// One message pass; 0, or -1 once a quit was requested.
int System_DispatchWindowMessages();

void System_EnterLibraryLock();
void System_LeaveLibraryLock();
// Closes the lock's events and inner lock; the next enter creates them again.
void System_DisposeLibraryLock();

int System_RequestQuit();
int System_IsQuitRequested();
int System_ClearQuitRequest();
int System_IsStarted();
// 1 also switches graphics off.
int System_SetNoWindowFlag(int flag);
int System_SetNoGraphicsFlag(int flag);
int System_GetNoGraphicsFlag();
int System_SetNoSoundFlag(int flag);
int System_SetNoInputFlag(int flag);
// Null empties the message; the copy always stays terminated.
int System_SetLastError(int code, const wchar_t* text);
int System_GetLastErrorCode();
int System_GetLastErrorMessage(char* buffer, int bufferBytes);
// Clipboard text; with a null buffer the block size plus 1; a negative size copies without bound.
int System_GetClipboardTextW(wchar_t* buffer, int bufferBytes);
int System_GetClipboardText(char* buffer, int bufferBytes);
int System_SetClipboardTextW(const wchar_t* text);
// 100 on mains power, else the charge; -1 when unknown.
int System_GetBatteryPercent();
uint32_t System_GetRandom32();
// The next value of a caller's own generator state.
uint32_t System_GetRandom32State(MT_RANDOM_STATE* state);
// Zeroes the graphics, window and sound state records.
int System_ClearStateBlocks();
// The full-screen display-mode search of the start-up; 640 x 480 x 16 may
// become 640 x 480 x 32 (or accept 32-bit modes with software rendering).
void System_SearchDisplayMode();

// Windows half (HvSystemWin.cpp): desktop depth, system facts, COM, and what start-up, shut-down and the
// library lock ask of the platform.
int System_GetDesktopBitsPerPixel();
int System_LogSystemInfo();
int System_InitializeCom();
int System_TerminateCom();
// The entry-point table the library calls the platform through, loaded once and released at the end.
void SystemWin_LoadEntryPoints();
void SystemWin_UnloadEntryPoints();
// The library lock's waiter events: manual-reset, made unsignalled.
HANDLE SystemWin_CreateWaiterEvent();
void SystemWin_WaitAndResetEvent(HANDLE event);
void SystemWin_SetEvent(HANDLE event);
void SystemWin_CloseEvent(HANDLE event);
// The end of the main window: a window of the class that is still the main window destroyed until none is
// left, then its class unregistered (which fails while a window of it exists).
void SystemWin_DestroyLeftoverWindows(HWND mainWindow);
void SystemWin_UnregisterWindowClass();
// Takes the quit the main window's destroy posted from the thread's queue, so that it ends only this run.
void SystemWin_TakeDestroyQuit();
void SystemWin_ExitProcess();

// Fatal exit: logs the text, shuts the library down and ends the process.
int System_ExitWithErrorText(const wchar_t* text);
int System_ExitWithErrorW(const wchar_t* text);
int System_ExitWithErrorFormatW(const wchar_t* format, ...);
int System_ExitWithErrorFormat(const char* format, ...);

} // namespace Harvo

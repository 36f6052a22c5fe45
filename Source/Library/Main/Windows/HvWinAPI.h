// The table of Windows entry points: every platform call of the library goes
// through a function pointer fetched by name at run time, so the program links
// against nothing but LoadLibraryA, GetProcAddress and FreeLibrary.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>
#include <imm.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mmsystem.h>
#include <objbase.h>
#include <oleauto.h>
#include <propvarutil.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <usp10.h>

#include "../HvCommon.h"

// Entry points the MinGW-w64 headers do not declare.
extern "C" LONG WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW info);
extern "C" BOOL WINAPI WINNLSEnableIME(HWND window, BOOL enable);

namespace Harvo {

#define HV_WINAPI_WS2_32(F) F(WSAGetLastError) F(WSAStartup) F(WSACleanup) F(WSAAsyncSelect) \
    F(getaddrinfo) F(freeaddrinfo) F(gethostbyaddr) F(gethostbyname) F(gethostname) F(ntohs) F(htons) \
    F(connect) F(socket) F(send) F(sendto) F(recvfrom) F(accept) F(closesocket) F(shutdown) F(listen) \
    F(bind) F(inet_addr) F(recv) F(setsockopt)

#define HV_WINAPI_IMM32(F) F(ImmAssociateContext) F(ImmGetContext) F(ImmReleaseContext) \
    F(ImmGetOpenStatus) F(ImmGetConversionStatus) F(ImmNotifyIME) F(ImmSetOpenStatus) \
    F(ImmGetCandidateListW) F(ImmGetCandidateListCountW) F(ImmGetCompositionStringW) \
    F(ImmSetCompositionStringW)

#define HV_WINAPI_WINMM(F) F(timeSetEvent) F(timeKillEvent) F(timeBeginPeriod) F(timeEndPeriod) \
    F(timeGetTime) F(timeGetDevCaps) F(joyGetPosEx) F(joyGetDevCapsW) F(mciSendCommandW) F(waveOutOpen) \
    F(waveOutClose) F(waveOutPrepareHeader) F(waveOutUnprepareHeader) F(waveOutWrite) F(waveOutReset)

#define HV_WINAPI_KERNEL32(F) F(GetModuleHandleA) F(GetModuleHandleW) F(VerifyVersionInfoA) \
    F(VerifyVersionInfoW) F(VerSetConditionMask) F(CreateEventA) F(SetEvent) F(ResetEvent) F(CreateThread) \
    F(SetThreadPriority) F(GetThreadPriority) F(ExitThread) F(GetExitCodeThread) F(GetCurrentThread) \
    F(GetCurrentThreadId) F(SuspendThread) F(ResumeThread) F(WaitForSingleObject) F(WaitForMultipleObjects) \
    F(GetProcessHeap) F(HeapAlloc) F(HeapFree) F(VirtualAlloc) F(VirtualFree) F(VirtualQuery) F(GlobalAlloc) \
    F(GlobalFree) F(GlobalLock) F(GlobalUnlock) F(GlobalSize) F(CreateSemaphoreA) F(ReleaseSemaphore) \
    F(GetVersionExA) F(GetVersionExW) F(GetSystemInfo) F(lstrlenA) F(lstrlenW) F(lstrcmpA) F(lstrcmpW) \
    F(lstrcpyA) F(lstrcpyW) F(lstrcpynA) F(lstrcpynW) F(GetTickCount) F(QueryPerformanceCounter) \
    F(QueryPerformanceFrequency) F(CloseHandle) F(GetTempPathA) F(GetTempPathW) F(GetTempFileNameA) \
    F(GetTempFileNameW) F(CreateFileA) F(CreateFileW) F(DeleteFileA) F(DeleteFileW) F(MoveFileExW) F(GetFileSize) \
    F(WriteFile) F(ReadFile) F(SetFilePointer) F(FindFirstFileA) F(FindFirstFileW) F(FindNextFileA) \
    F(FindNextFileW) F(FindClose) F(SetCurrentDirectoryA) F(SetCurrentDirectoryW) F(GetCurrentDirectoryA) \
    F(GetCurrentDirectoryW) F(Sleep) F(InitializeCriticalSection) F(DeleteCriticalSection) \
    F(EnterCriticalSection) F(TryEnterCriticalSection) F(LeaveCriticalSection) F(ExitProcess) F(LoadResource) F(FindResourceA) \
    F(FindResourceW) F(LockResource) F(SizeofResource) F(GetOEMCP) F(OutputDebugStringA) \
    F(OutputDebugStringW) F(GlobalMemoryStatus) F(MulDiv) F(GetLocalTime) F(GetSystemPowerStatus) \
    F(FileTimeToLocalFileTime) F(FileTimeToSystemTime) F(GetLastError) F(MultiByteToWideChar)

#define HV_WINAPI_OLE32(F) F(CoCreateInstance) F(CoTaskMemAlloc) F(CoTaskMemFree) F(CoInitializeEx) \
    F(CoFreeUnusedLibraries) F(CoUninitialize) F(CLSIDFromString)

#define HV_WINAPI_OLEAUT32(F) F(SysAllocString) F(SysFreeString) F(VariantClear) F(VariantInit)

#define HV_WINAPI_COMCTL32(F) F(InitCommonControls)

#define HV_WINAPI_OLE32_EXTRA(F) F(CoSetProxyBlanket) F(PropVariantClear)

#define HV_WINAPI_USER32(F) F(WINNLSEnableIME) F(UpdateLayeredWindow) F(CreateWindowExA) F(CreateWindowExW) \
    F(DestroyWindow) F(IsWindow) F(ShowWindow) F(UpdateWindow) F(BringWindowToTop) F(SetForegroundWindow) \
    F(GetWindowThreadProcessId) F(SetActiveWindow) F(GetForegroundWindow) F(GetDesktopWindow) F(FindWindowA) \
    F(FindWindowW) F(MoveWindow) F(SetWindowPos) F(GetClientRect) F(AdjustWindowRectEx) F(GetWindowRect) \
    F(SetWindowLongA) F(SetWindowLongW) F(SetWindowLongPtrA) F(SetWindowLongPtrW) F(GetWindowLongA) \
    F(GetWindowLongW) F(GetWindowLongPtrA) F(GetWindowLongPtrW) F(SetWindowTextA) F(SetWindowTextW) \
    F(ClientToScreen) F(EnumDisplayDevicesA) F(EnumDisplayDevicesW) F(ShutdownBlockReasonCreate) \
    F(ShutdownBlockReasonDestroy) F(SetTimer) F(PostThreadMessageA) F(PostThreadMessageW) F(PeekMessageA) \
    F(PeekMessageW) F(GetMessageA) F(GetMessageW) F(SendMessageA) F(SendMessageW) F(PostMessageA) \
    F(PostMessageW) F(PostQuitMessage) F(DefWindowProcA) F(DefWindowProcW) F(TranslateAcceleratorA) \
    F(TranslateAcceleratorW) F(TranslateMessage) F(DispatchMessageA) F(DispatchMessageW) \
    F(MsgWaitForMultipleObjects) F(GetQueueStatus) F(RegisterWindowMessageA) F(RegisterWindowMessageW) \
    F(RegisterClassA) F(RegisterClassW) F(RegisterClassExA) F(RegisterClassExW) F(UnregisterClassA) \
    F(UnregisterClassW) F(SetClassLongA) F(SetClassLongW) F(SetClassLongPtrA) F(SetClassLongPtrW) F(GetDC) \
    F(ReleaseDC) F(BeginPaint) F(EndPaint) F(MessageBoxA) F(MessageBoxW) F(GetSystemMetrics) \
    F(ChangeDisplaySettingsA) F(ChangeDisplaySettingsW) F(ShowCursor) F(SetCursorPos) F(GetCursorPos) \
    F(SetCursor) F(LoadCursorA) F(LoadCursorW) F(LoadIconA) F(LoadIconW) F(ClipCursor) F(LoadMenuA) \
    F(LoadMenuW) F(CreateMenu) F(DeleteMenu) F(DestroyMenu) F(EnableMenuItem) F(GetSubMenu) \
    F(SetMenuItemInfoA) F(SetMenuItemInfoW) F(GetMenuItemInfoA) F(GetMenuItemInfoW) F(SetMenu) \
    F(DrawMenuBar) F(GetMenuItemCount) F(InsertMenuItemA) F(InsertMenuItemW) F(SetWindowRgn) F(FillRect) \
    F(SystemParametersInfoA) F(SystemParametersInfoW) F(AttachThreadInput) F(UnhookWindowsHookEx) \
    F(GetKeyboardState) F(KillTimer) F(EnumDisplaySettingsA) F(EnumDisplaySettingsW) F(EnumDisplayMonitors) \
    F(IsDialogMessageA) F(IsDialogMessageW) F(OpenClipboard) F(CloseClipboard) F(EmptyClipboard) \
    F(SetClipboardData) F(GetClipboardData) F(IsClipboardFormatAvailable) F(CreateAcceleratorTableA) \
    F(CreateAcceleratorTableW) F(DestroyAcceleratorTable) F(CopyAcceleratorTableA) F(CopyAcceleratorTableW) \
    F(GetMonitorInfoA) F(GetMonitorInfoW) F(CharLowerBuffA) F(CharLowerBuffW) F(GetRawInputDeviceList) \
    F(GetRawInputDeviceInfoA) F(CloseTouchInputHandle) F(GetTouchInputInfo) F(IsTouchWindow) \
    F(RegisterTouchWindow) F(UnregisterTouchWindow)

#define HV_WINAPI_GDI32(F) F(AddFontMemResourceEx) F(RemoveFontMemResourceEx) F(GetFontUnicodeRanges) \
    F(GetDeviceCaps) F(EnumFontFamiliesExA) F(EnumFontFamiliesExW) F(CreateFontA) F(CreateFontW) \
    F(GetTextMetricsA) F(GetTextMetricsW) F(GetTextExtentPoint32A) F(GetTextExtentPoint32W) \
    F(GetCharacterPlacementA) F(GetCharacterPlacementW) F(GetGlyphOutlineA) F(GetGlyphOutlineW) F(TextOutA) \
    F(TextOutW) F(SetTextColor) F(SetBkColor) F(SetBkMode) F(CreateCompatibleDC) F(CreateDCA) F(CreateDCW) \
    F(GetObjectA) F(GetObjectW) F(GetStockObject) F(SelectObject) F(DeleteObject) F(DeleteDC) \
    F(CreateSolidBrush) F(Rectangle) F(BitBlt) F(CreateDIBSection) F(StretchDIBits) F(SetDIBitsToDevice) \
    F(CreateRectRgn) F(CombineRgn) F(GetKerningPairsW)

#define HV_WINAPI_ADVAPI32(F) F(RegOpenKeyA) F(RegOpenKeyW) F(RegEnumKeyA) F(RegEnumKeyW) F(RegOpenKeyExA) \
    F(RegOpenKeyExW) F(RegQueryValueExA) F(RegQueryValueExW) F(RegCloseKey)

#define HV_WINAPI_SHELL32(F) F(DragQueryFileA) F(DragQueryFileW) F(DragFinish) F(DragAcceptFiles)

#define HV_WINAPI_NTDLL(F) F(RtlGetVersion)

#define HV_WINAPI_MFPLAT(F) F(MFStartup) F(MFShutdown) F(MFCreateMediaType) \
    F(MFCreateWaveFormatExFromMFMediaType) F(MFCreateAttributes) F(MFCreateAsyncResult) F(MFInvokeCallback)

#define HV_WINAPI_MFREADWRITE(F) F(MFCreateSourceReaderFromURL) F(MFCreateSourceReaderFromByteStream)

#define HV_WINAPI_PROPSYS(F) F(PropVariantToInt64)

#define HV_WINAPI_USP10(F) F(ScriptItemize) F(ScriptShape)

#define HV_WINAPI_SHCORE(F) F(SetProcessDpiAwareness) F(GetProcessDpiAwareness) F(GetDpiForMonitor)

#define HV_WINAPI_DWMAPI(F) F(DwmEnableComposition) F(DwmGetWindowAttribute)

// The 19 libraries in load order: (module field, file name, entry-point list).
#define HV_WINAPI_LIBRARIES(L) \
    L(Ws2_32Module, "ws2_32.dll", HV_WINAPI_WS2_32) \
    L(Imm32Module, "Imm32.dll", HV_WINAPI_IMM32) \
    L(WinmmModule, "winmm.dll", HV_WINAPI_WINMM) \
    L(Kernel32Module, "kernel32.dll", HV_WINAPI_KERNEL32) \
    L(Ole32Module, "ole32.dll", HV_WINAPI_OLE32) \
    L(OleAut32Module, "oleaut32.dll", HV_WINAPI_OLEAUT32) \
    L(ComCtl32Module, "comctl32.dll", HV_WINAPI_COMCTL32) \
    L(Ole32ExtraModule, "Ole32.dll", HV_WINAPI_OLE32_EXTRA) \
    L(User32Module, "User32.dll", HV_WINAPI_USER32) \
    L(Gdi32Module, "gdi32.dll", HV_WINAPI_GDI32) \
    L(AdvApi32Module, "advapi32.dll", HV_WINAPI_ADVAPI32) \
    L(Shell32Module, "shell32.dll", HV_WINAPI_SHELL32) \
    L(NtDllModule, "ntdll.dll", HV_WINAPI_NTDLL) \
    L(MfPlatModule, "Mfplat.dll", HV_WINAPI_MFPLAT) \
    L(MfReadWriteModule, "Mfreadwrite.dll", HV_WINAPI_MFREADWRITE) \
    L(PropSysModule, "Propsys.dll", HV_WINAPI_PROPSYS) \
    L(Usp10Module, "usp10.dll", HV_WINAPI_USP10) \
    L(ShCoreModule, "shcore.dll", HV_WINAPI_SHCORE) \
    L(DwmApiModule, "dwmapi.dll", HV_WINAPI_DWMAPI)

typedef HRESULT(WINAPI* D3DCOMPILE_FUNC)(const void* source, SIZE_T sourceSize, const char* sourceName,
                                           const void* defines, void* include, const char* entryPoint,
                                           const char* target, UINT flags1, UINT flags2, void** code,
                                           void** errors);
typedef HRESULT(WINAPI* D3DXCOMPILESHADER_FUNC)(const char* source, UINT sourceLength, const void* defines,
                                                  void* include, const char* functionName, const char* profile,
                                                  DWORD flags, void** shader, void** errors, void** constants);

#define HV_WINAPI_FIELD(name) decltype(&::name) name;
#define HV_WINAPI_LIBRARY_FIELDS(module, file, list) HMODULE module; list(HV_WINAPI_FIELD)

struct WINAPI_TABLE {
    int Loaded;
    int UseUnicode;
    HV_WINAPI_LIBRARIES(HV_WINAPI_LIBRARY_FIELDS)
    HMODULE D3DCompilerModule;
    D3DCOMPILE_FUNC D3DCompile;
    HMODULE D3DX9CompilerModule;
    D3DXCOMPILESHADER_FUNC D3DXCompileShader;
};

#undef HV_WINAPI_LIBRARY_FIELDS
#undef HV_WINAPI_FIELD

extern WINAPI_TABLE WinAPI;

int WinAPI_LoadFunctions();
int WinAPI_UnloadFunctions();
int WinAPI_LoadD3DCompiler();
int WinAPI_LoadD3DX9Compiler();

// Run before touching the table: loads it on first use and makes the process
// system-DPI aware once per load.
inline void WinAPI_EnsureLoaded()
{
    if (WinAPI.Loaded) return;
    WinAPI_LoadFunctions();
    if (WinAPI.SetProcessDpiAwareness) WinAPI.SetProcessDpiAwareness(PROCESS_SYSTEM_DPI_AWARE);
}

// The rectangle of every monitor together, in desktop coordinates (the table must be loaded).
inline RECT WinAPI_VirtualScreenRect()
{
    int left = WinAPI.GetSystemMetrics(SM_XVIRTUALSCREEN), top = WinAPI.GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + WinAPI.GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + WinAPI.GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace Harvo

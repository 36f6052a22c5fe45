// Graphics platform layer, Windows half: the monitor table read from the
// display settings of the desktop.
#include "../HvGraphicsPlatform.h"
#include "../HvMemory.h"
#include "HvWinAPI.h"

namespace Harvo {

GRAPHICS_PLATFORM_STATE GraphicsPlatform;

namespace {

int CountDisplayModes()
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    int count = 0;
    while (WinAPI.EnumDisplaySettingsW(nullptr, count, &mode)) count++;
    return count;
}

// Fills at most capacity modes; the list may change between the two passes.
int ReadDisplayModes(DISPLAY_MODE* modes, int capacity)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    int count = 0;
    while (count < capacity && WinAPI.EnumDisplaySettingsW(nullptr, count, &mode)) {
        modes[count] = DISPLAY_MODE{static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                                    static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmDisplayFrequency)};
        count++;
    }
    return count;
}

} // namespace

int Graphics_Platform_SetupDisplayInfo()
{
    WinAPI_EnsureLoaded();
    Graphics_Platform_FreeDisplayInfo();
    DISPLAY_MONITOR* monitor = static_cast<DISPLAY_MONITOR*>(Memory_AllocZero(sizeof(DISPLAY_MONITOR), HV_HERE));
    if (monitor == nullptr) return -1;
    int capacity = CountDisplayModes();
    monitor->Modes = static_cast<DISPLAY_MODE*>(Memory_AllocZero(sizeof(DISPLAY_MODE) * (capacity + 1), HV_HERE));
    if (monitor->Modes == nullptr) {
        Memory_Free(monitor);
        return -1;
    }
    monitor->ModeCount = ReadDisplayModes(monitor->Modes, capacity);
    DEVMODEW current = {};
    current.dmSize = sizeof(current);
    WinAPI.EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current);
    monitor->DesktopWidth = static_cast<int>(current.dmPelsWidth);
    monitor->DesktopHeight = static_cast<int>(current.dmPelsHeight);
    monitor->ColorBitDepth = static_cast<int>(current.dmBitsPerPel);
    monitor->RefreshRate = static_cast<int>(current.dmDisplayFrequency);
    monitor->Rect = RECT{0, 0, monitor->DesktopWidth, monitor->DesktopHeight};
    HDC screen = WinAPI.GetDC(nullptr);
    monitor->DpiX = WinAPI.GetDeviceCaps(screen, LOGPIXELSX);
    monitor->DpiY = WinAPI.GetDeviceCaps(screen, LOGPIXELSY);
    WinAPI.ReleaseDC(nullptr, screen);
    GraphicsPlatform.Monitors = monitor;
    GraphicsPlatform.MonitorCount = 1;
    GraphicsPlatform.PrimaryMonitor = 0;
    return 0;
}

void Graphics_Platform_FreeDisplayInfo()
{
    for (int i = 0; i < GraphicsPlatform.MonitorCount; i++) Memory_Free(GraphicsPlatform.Monitors[i].Modes);
    Memory_Free(GraphicsPlatform.Monitors);
    GraphicsPlatform.Monitors = nullptr;
    GraphicsPlatform.MonitorCount = 0;
}

int Graphics_Platform_GetTargetMonitor()
{
    return GraphicsPlatform.MonitorChosen ? GraphicsPlatform.ChosenMonitor : GraphicsPlatform.PrimaryMonitor;
}

void Graphics_Platform_TrimSurfacePools()
{
}

void Graphics_Platform_OnActivate()
{
}

void Graphics_Platform_ReleaseDeviceObjects()
{
}

void* Graphics_Platform_GetDirectDraw()
{
    return nullptr;
}

void Graphics_D3D11_SetFullscreenState(int)
{
}

} // namespace Harvo

// Public functions: the graphics back-end settings made before start-up.
#pragma once

#include <windows.h>

namespace Harvo {

// 0 software only, 1 Direct3D 9, 2 Direct3D 9Ex, 3 Direct3D 11 with Direct3D 9 as fallback; -1 otherwise.
int SetUseDirect3DVersion(int version);
int SetUseDirect3D9Ex(int flag);
int SetUseDirect3D11(int flag);
// 0 draws in software only.
int SetUseHardware(int flag);
// A D3D_FEATURE_LEVEL value, 0 for the default list; -1 above 11_1 or once started.
int SetDirect3D11MinimumFeatureLevel(int level);
int SetDesktopCompositionOff(int flag);
int SetUseMultiThreadDevice(int flag);
// Accepted at any time.
int SetDialogBoxModeFlag(int flag);
int GetDialogBoxModeFlag();
// Shows software presents in another window (null: the output window again); the scales are kept for the back-ends.
int SetPresentTargetWindow(HWND window, double scaleX, double scaleY);

// Copies the source rectangle of the back screen into the destination
// rectangle of a window's client area; 0, or -1 before start-up, after a quit
// request or in full screen other than mode 0.
int CopyScreenRectToWindow(HWND window, const RECT* source, const RECT* destination);
// The whole back screen with its top-left corner at (x, y) of the client area.
int CopyScreenToWindowAt(HWND window, int x, int y);
// Sends every cached device state to the device again.
int RefreshDeviceState();

} // namespace Harvo

// Public functions: the graphics back-end settings made before start-up.
#pragma once

#include <windows.h>

// The native objects the queries below hand out; an application that uses
// them includes <d3d11.h> or <d3d9.h> itself.
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11Texture2D;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct IDirect3DDevice9;
struct IDirect3DSurface9;

namespace Harvo {

// The one choice of back-end, before start-up: 0 software only, 1 Direct3D 9, 2 Direct3D 9Ex, 3 (the default)
// Direct3D 11 with Direct3D 9 as fallback; -1 otherwise.
int SetUseDirect3DVersion(int version);
// Forbids Direct3D 11 whatever the flag; 0 also forbids Direct3D 9Ex.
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

// ---- Native objects of the running back-end (null, or -1, on the other one or before start-up).
// The library keeps its references: the caller must not release what these return.
ID3D11Device* GetD3D11Device();
ID3D11DeviceContext* GetD3D11DeviceContext();
ID3D11Texture2D* GetD3D11BackBufferTexture2D();
ID3D11RenderTargetView* GetD3D11BackBufferRenderTargetView();
ID3D11Texture2D* GetD3D11DepthBufferTexture2D();
// The D3D_FEATURE_LEVEL of the Direct3D 11 device, or -1.
int GetD3D11FeatureLevel();
IDirect3DDevice9* GetD3D9Device();
IDirect3DSurface9* GetD3D9BackBufferSurface();
// The texture and views of a graph's first tile.
ID3D11Texture2D* GetGraphD3D11Texture2D(int graph);
ID3D11RenderTargetView* GetGraphD3D11RenderTargetView(int graph);
ID3D11DepthStencilView* GetGraphD3D11DepthStencilView(int graph);

// ---- Direct3D 9 adapters; these work before start-up as well.
int GetDirect3D9AdapterCount();
// Copies the adapter's description, at most 512 bytes with its terminating zero; 0 or -1.
int GetDirect3D9AdapterDescription(int index, char* buffer);
// The adapter's device identifier (kept by the library), or null.
const GUID* GetDirect3D9AdapterIdentifier(int index);

// ---- The application's Direct3D 11 objects.
// A graph over the application's 2D texture (the graph adds its own reference), or -1.
int CreateGraphFromD3D11Texture2D(ID3D11Texture2D* texture);
// Draws into the application's render-target view (and depth view of the same size, or null); 0 or -1.
int SetDrawScreenD3D11View(ID3D11RenderTargetView* view, ID3D11DepthStencilView* depth);

// ---- The desktop and other windows.
// Copies a rectangle of the desktop (virtual-screen coordinates) or of a window's client area
// into the graph at (destX, destY); 0 or -1.
int CopyDesktopRectToGraph(int x1, int y1, int x2, int y2, int graph, int destX, int destY);
int CopyWindowRectToGraph(HWND window, int x1, int y1, int x2, int y2, int graph, int destX, int destY);
// A top-down capture of a desktop rectangle at 24 or 32 bits a pixel, kept by the library
// until the next capture of another size or the end; null otherwise.
void* CaptureDesktopRect(int x1, int y1, int x2, int y2, int* width, int* height, int* pitch, int bits);

} // namespace Harvo

// Present dispatch and the software present: owns GRAPHICS_PRESENT_STATE (the
// present target window and the black-frame count). Hardware back-ends present
// through their body; the software path shows the screen MEMIMG in the window
// through GDI after the DirectDraw vertical-blank wait, stretching it when the
// window is scaled.
// Calls: HvDirectDraw, HvGraphicsD3D11Present, HvGraphicsD3D9, HvGraphicsWin, HvToolbar,
// HvWindowSettings, HvWindowStyle, ../HvGraphics, ../HvGraphicsDisplay,
// ../HvGraphicsPixel, ../HvGraphicsScreen, ../HvMemImg, ../HvMemImgBlit;
// reads the records of HvWindow, HvWindowShape, ../HvGraphicsState.
#include "../HvGraphicsPlatform.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D9.h"

#include "HvDirectDraw.h"
#include "HvWinAPI.h"
#include "../HvMemImg.h"
#include "../HvMemImgBlit.h"
#include "../HvToolbar.h"
#include "../HvWindow.h"
#include "../HvWindowShape.h"
#include "../Public/HarvoMath.h"

namespace Harvo {

namespace {

constexpr UINT_PTR FRONT_SCREEN_TIMER_ID = 0x7FFF;
constexpr UINT FRONT_SCREEN_TIMER_MS = 32;
constexpr DWORD RASTER_SOURCE_COPY = 0xCC0020;

// A bitmap header followed by the three colour masks that BI_BITFIELDS reads.
struct PRESENT_BITMAP_INFO {
    BITMAPINFOHEADER Header;
    DWORD Masks[3];
};

struct USER_BUFFER_FORMAT {
    WORD Bits;
    DWORD Red, Green, Blue;
};

constexpr USER_BUFFER_FORMAT USER_BUFFER_FORMATS[] = {
    {16, 0xF800, 0x07E0, 0x001F}, {16, 0xF800, 0x07C0, 0x003E}, {16, 0x7C00, 0x03E0, 0x001F},
    {32, 0xFF, 0xFF00, 0xFF0000}, {32, 0xFF0000, 0xFF00, 0xFF},
};

bool Present_LayeredWindow()
{
    return WindowShapeState.LayeredColorKey != 0 || WindowShapeState.LayeredAlpha != 0;
}

// The size the screen takes in the window: the screen scaled by the window's
// stretch ratio; with a tool bar the screen keeps its height below it.
RECT Present_DestinationRect(int screenWidth, int screenHeight)
{
    if (!Window_IsWindowed() && GraphicsState.FullScreenResolutionModeInEffect != 0) return {0, 0, screenWidth, screenHeight};
    double ratioX = 1.0, ratioY = 1.0;
    Window_GetStretchRatio(&ratioX, &ratioY);
    RECT rect = {0, 0, static_cast<LONG>(screenWidth * ratioX), static_cast<LONG>(screenHeight * ratioY)};
    if (Window_GetToolbarHeight() > 0) {
        RECT client = {};
        WinAPI.GetClientRect(WindowState.MainWindow, &client);
        rect.top = client.bottom - screenHeight;
        rect.bottom = client.bottom;
    }
    return rect;
}

// The picture to show: the screen, or the partial-screen rectangle of it
// stretched over the auxiliary image. Null for an empty partial rectangle.
const MEMIMG* Present_SourceImage(int screenWidth, int screenHeight)
{
    if (!GraphicsState.PresentSourceRectEnabled) return &GraphicsState.ScreenImage;
    RECT part = GraphicsState.PresentSourceRect;
    RECT screen = {0, 0, screenWidth, screenHeight};
    Rect_Clip(&part, &screen);
    if (part.right - part.left < 1 || part.bottom - part.top < 1) return nullptr;
    MEMIMG view = {};
    MemImg_MakeSubImage(&view, &GraphicsState.ScreenImage, part.left, part.top, part.right - part.left,
                        part.bottom - part.top);
    MEMIMG_DRAW_STATE saved = MemImgDrawState;
    MemImg_SetDrawArea(&screen);
    MemImg_SetDrawBlendMode(0, 255);
    MemImg_SetDrawBright(0xFFFFFF);
    MemImg_DrawScaled(&GraphicsState.AuxScreenImage, &view, &screen, 0, nullptr);
    MemImgDrawState = saved;
    MemImg_Free(&view);
    return &GraphicsState.AuxScreenImage;
}

// Rows top-down, colours by the three masks.
void Present_StartHeader(PRESENT_BITMAP_INFO* info, int screenHeight)
{
    *info = {};
    BITMAPINFOHEADER& h = info->Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biHeight = -screenHeight;
    h.biPlanes = 1;
    h.biCompression = BI_BITFIELDS;
}

// The header of an image, rows top-down; false when the image has no GDI layout.
bool Present_ImageHeader(PRESENT_BITMAP_INFO* info, const MEMIMG* image, int screenHeight)
{
    Present_StartHeader(info, screenHeight);
    const COLOR_FORMAT_DESC* format = image->Base->ColorFormat;
    if (format->ColorBitDepth != 16 && format->ColorBitDepth != 32) return false;
    info->Header.biBitCount = format->ColorBitDepth;
    // A header row then spans exactly one row of the image, padding included.
    info->Header.biWidth = image->Base->Pitch / format->PixelByte;
    info->Masks[0] = format->RedMask;
    info->Masks[1] = format->GreenMask;
    info->Masks[2] = format->BlueMask;
    return true;
}

// The header for the picture: the user's screen buffer when there is one, else the image.
bool Present_FillHeader(PRESENT_BITMAP_INFO* info, const MEMIMG* source, int screenWidth, int screenHeight,
                        const void** pixels)
{
    if (GraphicsState.UserScreenBuffer == nullptr) {
        *pixels = source->Pixels;
        return Present_ImageHeader(info, source, screenHeight);
    }
    Present_StartHeader(info, screenHeight);
    int type = GraphicsState.UserScreenBufferFormat;
    if (type < 0 || type >= CountOf(USER_BUFFER_FORMATS)) return false;
    const USER_BUFFER_FORMAT& f = USER_BUFFER_FORMATS[type];
    info->Header.biWidth = screenWidth;
    info->Header.biBitCount = f.Bits;
    info->Masks[0] = f.Red;
    info->Masks[1] = f.Green;
    info->Masks[2] = f.Blue;
    *pixels = GraphicsState.UserScreenBuffer;
    return true;
}

void Present_FullScreen(HDC dc, const PRESENT_BITMAP_INFO& info, const void* pixels, int screenWidth,
                        int screenHeight)
{
    GRAPHICS_PRESENT_STATE& p = GraphicsPresentState;
    if (p.BlackFrameCount > 0) {
        p.BlackFrameCount--;
        SetWindowPosition(0, 0);
        HGDIOBJ previous = WinAPI.SelectObject(dc, WinAPI.GetStockObject(BLACK_BRUSH));
        WinAPI.Rectangle(dc, 0, 0, GraphicsState.FullScreenDisplayMode.Width, GraphicsState.FullScreenDisplayMode.Height);
        WinAPI.SelectObject(dc, previous);
    }
    const BITMAPINFO* bitmap = reinterpret_cast<const BITMAPINFO*>(&info);
    int mode = GraphicsState.FullScreenResolutionModeInEffect;
    if (mode == 0 || mode == 1 || mode == 3) {
        Graphics_UpdateFullScreenScaleRect();
        const RECT& r = GraphicsState.FullScreenScaleRect;
        WinAPI.StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, screenWidth, screenHeight,
                             pixels, bitmap, DIB_RGB_COLORS, RASTER_SOURCE_COPY);
    } else if (mode == 2) {
        WinAPI.SetDIBitsToDevice(dc, 0, 0, screenWidth, screenHeight, 0, 0, 0, screenHeight, pixels, bitmap,
                                 DIB_RGB_COLORS);
    }
}

void Present_Windowed(HDC dc, const PRESENT_BITMAP_INFO& info, const void* pixels, int screenWidth, int screenHeight,
                      const RECT& dest)
{
    const BITMAPINFO* bitmap = reinterpret_cast<const BITMAPINFO*>(&info);
    int w = dest.right - dest.left;
    int h = dest.bottom - dest.top;
    if (w == screenWidth && h == screenHeight) {
        WinAPI.SetDIBitsToDevice(dc, 0, 0, screenWidth, screenHeight, 0, 0, 0, screenHeight, pixels, bitmap,
                                 DIB_RGB_COLORS);
        return;
    }
    RECT client = {};
    WinAPI.GetClientRect(WindowState.MainWindow, &client);
    int x = (client.right - client.left - w) / 2;
    int y = (client.bottom - client.top - h) / 2;
    WinAPI.StretchDIBits(dc, x, y, w, h, 0, 0, screenWidth, screenHeight, pixels, bitmap, DIB_RGB_COLORS,
                         RASTER_SOURCE_COPY);
}

int Present_Software()
{
    int screenWidth, screenHeight;
    GetMainScreenSize(&screenWidth, &screenHeight);
    RECT dest = Present_DestinationRect(screenWidth, screenHeight);
    if (!MemImg_IsValid(&GraphicsState.ScreenImage) || !MemImg_IsValid(&GraphicsState.AuxScreenImage)) return 0;
    WinAPI_EnsureLoaded();
    if (!GraphicsState.VSyncOff) DirectDraw_WaitForVerticalBlank();
    // A layered window takes the back screen, locked for reading, as its image.
    if (Present_LayeredWindow()) return Graphics_UpdateLayeredWindowFromBackScreen();
    const MEMIMG* source = Present_SourceImage(screenWidth, screenHeight);
    if (source == nullptr) return -1;
    PRESENT_BITMAP_INFO info;
    const void* pixels = nullptr;
    if (!Present_FillHeader(&info, source, screenWidth, screenHeight, &pixels)) return 0;
    HWND window = GraphicsPresentState.TargetWindow != nullptr ? GraphicsPresentState.TargetWindow
                                                               : Window_GetOutputHWND();
    HDC dc = WinAPI.GetDC(window);
    if (dc == nullptr) return 0;
    bool windowed = Window_IsWindowed() || GraphicsState.FullScreenResolutionModeInEffect == 0;
    const BITMAPINFO* bitmap = reinterpret_cast<const BITMAPINFO*>(&info);
    if (windowed && GraphicsState.Emulate320x240) {
        WinAPI.StretchDIBits(dc, 0, 0, 640, 480, 0, 0, 320, 240, pixels, bitmap, DIB_RGB_COLORS, RASTER_SOURCE_COPY);
    } else if (!Window_IsWindowed()) {
        Present_FullScreen(dc, info, pixels, screenWidth, screenHeight);
    } else {
        Present_Windowed(dc, info, pixels, screenWidth, screenHeight, dest);
    }
    WinAPI.ReleaseDC(window, dc);
    return 0;
}

} // namespace

GRAPHICS_PRESENT_STATE GraphicsPresentState;

int Graphics_Platform_Present()
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (!GraphicsState.HardwareFlag) return Present_Software();
    if (bodies == nullptr || bodies->Present == nullptr) return 0;
    return bodies->Present();
}

int Graphics_Platform_SetPresentTargetWindow(HWND window, double scaleX, double scaleY)
{
    GraphicsPresentState.TargetWindow = window;
    GraphicsPresentState.ScaleX = scaleX;
    GraphicsPresentState.ScaleY = scaleY;
    // Direct3D 11 presents through a swap chain of that window (of the output window for none).
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return Graphics_D3D11_SetOutputWindow(window, scaleX, scaleY);
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        return Graphics_D3D9_SetPresentTargetWindow(nullptr, scaleX, scaleY);
    }
    return 0;
}

int SetPresentTargetWindow(HWND window, double scaleX, double scaleY)
{
    return Graphics_Platform_SetPresentTargetWindow(window, scaleX, scaleY);
}

int Graphics_Software_CopyScreenRectToWindow(HWND window, const RECT* source, const RECT* destination)
{
    const MEMIMG& screen = GraphicsState.ScreenImage;
    if (!MemImg_IsValid(&screen)) return 0;
    WinAPI_EnsureLoaded();
    if (!GraphicsState.VSyncOff) DirectDraw_WaitForVerticalBlank();
    int screenWidth, screenHeight;
    GetMainScreenSize(&screenWidth, &screenHeight);
    PRESENT_BITMAP_INFO info;
    if (!Present_ImageHeader(&info, &screen, screenHeight)) return 0;
    HDC dc = WinAPI.GetDC(window);
    if (dc == nullptr) return 0;
    // The source's vertical position counts from the bottom row even for a top-down picture.
    WinAPI.StretchDIBits(dc, destination->left, destination->top, destination->right - destination->left,
                         destination->bottom - destination->top, source->left, screenHeight - source->bottom,
                         source->right - source->left, source->bottom - source->top, screen.Pixels,
                         reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, RASTER_SOURCE_COPY);
    WinAPI.ReleaseDC(window, dc);
    return 0;
}

int Graphics_Software_SetupFrontScreenTimer(int screen)
{
    if (screen != DRAW_SCREEN_FRONT) return 0;
    WinAPI_EnsureLoaded();
    WinAPI.SetTimer(WindowState.MainWindow, FRONT_SCREEN_TIMER_ID, FRONT_SCREEN_TIMER_MS,
                    Graphics_Platform_FrontScreenTimerProc);
    return 0;
}

void Graphics_Platform_FrontScreenTick(TIMERPROC rearm)
{
    WinAPI_EnsureLoaded();
    WinAPI.KillTimer(WindowState.MainWindow, FRONT_SCREEN_TIMER_ID);
    if (GraphicsDrawState.RenderTargets[0] != DRAW_SCREEN_FRONT || GraphicsDrawState.RenderTargetSurfaces[0] != 0) return;
    if (Present_LayeredWindow()) return;
    if (WindowState.Active == 1) RepaintScreen();
    WinAPI.SetTimer(WindowState.MainWindow, FRONT_SCREEN_TIMER_ID, FRONT_SCREEN_TIMER_MS, rearm);
}

void CALLBACK Graphics_Platform_FrontScreenTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    Graphics_Platform_FrontScreenTick(Graphics_Platform_FrontScreenTimerProc);
}

} // namespace Harvo

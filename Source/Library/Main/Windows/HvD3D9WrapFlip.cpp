// Direct3D 9 screen flip: copies the sub back buffer the back-end draws into
// to the device's back buffer (1:1, stretched or fitted into the full-screen
// scale rectangle), presents swap chain 0, repaints a maximised window's
// borders, feeds layered windows, and presents rectangles to other windows.
// Owns nothing beyond the device layer's countdown.
// Calls: ../HvBaseImageConvert, ../HvGraphics, ../HvGraphicsDisplay,
// ../HvGraphicsGraphFormat, ../HvGraphicsPixel, ../HvModelRender, HvD3D9Wrap,
// HvDirectDraw, HvGraphicsD3D9, HvGraphicsD3D9Pool, HvGraphicsD3D9StateCache,
// HvGraphicsD3D9Texture, HvGraphicsPresentWin, HvGraphicsWin, HvSystemWin,
// HvThreadWin, HvToolbar, HvWindowSettings, HvWindowStyle; reads the records
// of ../HvBaseImage, HvWindow, HvWindowShape.
#include "HvGraphicsD3D9.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Pool.h"
#include "../HvBaseImage.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvModel.h"
#include "../HvSystem.h"
#include "../HvThread.h"
#include "../HvWindow.h"
#include "../HvToolbar.h"
#include "../HvWindowShape.h"
#include "HvDirectDraw.h"
#include "HvWinAPI.h"

namespace Harvo {

void CALLBACK Direct3D9_FrontScreenTimerProc(HWND window, UINT, UINT_PTR, DWORD);

namespace {

const UINT_PTR FrontScreenTimerId = 0x7FFF;
const UINT FrontScreenTimerMilliseconds = 32;
const int BorderFillFlips = 3;

bool DesktopStyle()
{
    return Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() == 0;
}

int ScreenWidth()
{
    int width = 0;
    GetMainScreenSize(&width, nullptr);
    return width;
}

int ScreenHeight()
{
    int height = 0;
    GetMainScreenSize(nullptr, &height);
    return height;
}

D3DCOLOR BackgroundColour()
{
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    return D3DCOLOR_ARGB(g.ClearAlpha, g.ClearRed, g.ClearGreen, g.ClearBlue);
}

void Snap(LONG& edge, LONG target)
{
    if (edge - target <= 1 && target - edge <= 1) edge = target;
}

bool PictureFitSuspended()
{
    return WindowState.Settings.ResizeNoStretch || WindowState.Settings.ClientSizeSet;
}


// The layered window shows the back screen read into system memory; -1 when it cannot be read. A refused
// update shows nothing and is no failed flip, as a minimised window is none.
int UpdateLayeredWindow()
{
    if (!GraphicsState.VSyncOff) DirectDraw_WaitForVerticalBlank();
    return Graphics_UpdateLayeredWindowFromBackScreen();
}

void FillBand(HDC dc, HBRUSH brush, LONG left, LONG top, LONG right, LONG bottom)
{
    RECT band = {left, top, right, bottom};
    WinAPI.FillRect(dc, &band, brush);
}

// After a paint request the client area outside the picture is painted in the background colour, three times.
void FillBorders(const RECT& destination)
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    if (!WindowState.MaximizedFit || GraphicsPresentState.TargetWindow != nullptr || Window_GetToolbarHeight() != 0 ||
        PictureFitSuspended()) {
        return;
    }
    if (WindowState.RepaintRequest) {
        WindowState.RepaintRequest = 0;
        s.BorderFillCountdown = BorderFillFlips;
    }
    if (s.BorderFillCountdown <= 0) return;
    s.BorderFillCountdown--;
    HWND window = Window_GetOutputHWND();
    RECT c = {};
    WinAPI.GetClientRect(window, &c);
    const RECT& d = destination;
    if (c.left == d.left && c.top == d.top && c.right == d.right && c.bottom == d.bottom) return;
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    HBRUSH own = g.ClearColorSet ? WinAPI.CreateSolidBrush(RGB(g.ClearRed, g.ClearGreen, g.ClearBlue)) : nullptr;
    HBRUSH brush = own != nullptr ? own : static_cast<HBRUSH>(WinAPI.GetStockObject(BLACK_BRUSH));
    HDC dc = WinAPI.GetDC(window);
    if (dc != nullptr) {
        if (c.top != d.top) FillBand(dc, brush, c.left, c.top, c.right, d.top);
        if (c.bottom != d.bottom) FillBand(dc, brush, c.left, d.bottom, c.right, c.bottom);
        if (c.left != d.left) FillBand(dc, brush, c.left, d.top, d.left, d.bottom);
        if (c.right != d.right) FillBand(dc, brush, d.right, d.top, c.right, d.bottom);
        WinAPI.ReleaseDC(window, dc);
    }
    if (own != nullptr) WinAPI.DeleteObject(own);
}

int LogStretchFailure(int place, HRESULT result)
{
    Log_AddFormatW(L"Direct3DDevice9 StretchRect 失敗 箇所%ls 戻り値 0x%08x", place == 1 ? L"１" : place == 2 ? L"２" : L"３",
                   static_cast<unsigned>(result));
    return -1;
}

// The copy rectangle of the sub back buffer: the display area when on; false when it is empty.
bool CopyRect(RECT* r)
{
    *r = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    if (!GraphicsState.PresentSourceRectEnabled) return true;
    RECT area = GraphicsState.PresentSourceRect;
    if (area.left < r->left) area.left = r->left;
    if (area.top < r->top) area.top = r->top;
    if (area.right > r->right) area.right = r->right;
    if (area.bottom > r->bottom) area.bottom = r->bottom;
    *r = area;
    return area.right - area.left >= 1 && area.bottom - area.top >= 1;
}

// The application's screen buffer into the sub back buffer through a pooled system-memory surface; -1 only
// when a quit came while waiting for a free surface.
int UploadUserScreenImage()
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    const COLOR_FORMAT_DESC* target = Graphics_D3D9_GetD3DFormatColorFormat(b.SubFormat);
    const COLOR_FORMAT_DESC* source = Graphics_GetStandardColorFormat(GraphicsState.UserScreenBufferFormat);
    int entry = Graphics_D3D9_AcquireSysMemSurface(b.SubWidth, b.SubHeight, b.SubFormat, 0);
    while (entry < 0) {
        if (System_DispatchWindowMessages() < 0) return -1;
        Thread_SleepFor(1);
        entry = Graphics_D3D9_AcquireSysMemSurface(b.SubWidth, b.SubHeight, b.SubFormat, 0);
    }
    IDirect3DSurface9* system = Graphics_D3D9_SysMemSurface(entry);
    D3DLOCKED_RECT locked = {};
    if (system != nullptr && target != nullptr && source != nullptr &&
        Direct3DSurface9_LockRect(system, &locked, nullptr, D3DLOCK_DISCARD) == S_OK) {
        const RECT screen = {0, 0, ScreenWidth(), ScreenHeight()};
        BaseImage_ConvertBlt(locked.pBits, locked.Pitch, target, GraphicsState.UserScreenBuffer,
                             source->PixelByte * screen.right, source, nullptr, 0, nullptr, POINT{0, 0}, &screen, 0,
                             0, 0, BaseImageState.DitherMode, 0, 0, 0, 0);
        Direct3DSurface9_UnlockRect(system);
    }
    const RECT all = {0, 0, b.SubWidth, b.SubHeight};
    const POINT origin = {0, 0};
    if (system != nullptr) Direct3DDevice9_UpdateSurface(system, &all, b.SubBackBuffer, &origin);
    Graphics_D3D9_ReleaseSysMemSurface(entry, 0);
    return 0;
}

// Sub back buffer to the device's back buffer; -1 on a failed copy.
int CopyToBackBuffer(const RECT& r)
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    D3DTEXTUREFILTERTYPE filter = GraphicsState.PresentSourceRectEnabled ? D3DTEXF_POINT : D3DTEXF_NONE;
    if (Window_IsWindowed()) {
        HRESULT result = Direct3DDevice9_StretchRect(b.SubBackBuffer, &r, b.BackBuffer, nullptr, filter);
        return result != S_OK ? LogStretchFailure(1, result) : 0;
    }
    int mode = Graphics_GetFullScreenModeInEffect();
    if (mode == 0 || mode == 1 || mode == 3) {
        if (Direct3DDevice9_CopySubBackBuffer(&r) >= 0) return 0;
        Log_AddFormatW(L"サブバックバッファの内容をバックバッファへ転送する処理が失敗しました");
        return -1;
    }
    if (mode == 2) {
        HRESULT result = Direct3DDevice9_StretchRect(b.SubBackBuffer, &r, b.BackBuffer, nullptr, filter);
        return result != S_OK ? LogStretchFailure(2, result) : 0;
    }
    return 0;
}

// What the full-screen copy changes behind the back-end's drawing, kept through the state cache: render
// targets 0-7, sampler 0's filters, the depth test and the viewport (binding target 0 resets it), which
// holds drawing to the draw area. Begin binds the back buffer alone.
struct COPY_STATE {
    IDirect3DSurface9* BackupTargetSurface[D3D9_TARGET_COUNT];
    DWORD Magnify, Minify, Depth;
    D3DVIEWPORT9 BackupViewport;

    void Begin()
    {
        const D3D9_STATE_CACHE& c = D3D9State;
        for (int i = 0; i < D3D9_TARGET_COUNT; i++) BackupTargetSurface[i] = c.Targets[i];
        Magnify = c.SamplerStates[0][D3DSAMP_MAGFILTER];
        Minify = c.SamplerStates[0][D3DSAMP_MINFILTER];
        Depth = c.RenderStates[D3DRS_ZENABLE];
        BackupViewport = c.Viewport;
        Graphics_D3D9_StateCache_SetRenderTarget(0, D3D9Backend.BackBuffer);
        for (int i = 1; i < D3D9_TARGET_COUNT; i++) Graphics_D3D9_StateCache_SetRenderTarget(i, nullptr);
    }

    void End() const
    {
        for (int i = 0; i < D3D9_TARGET_COUNT; i++) {
            Graphics_D3D9_StateCache_SetRenderTarget(i, BackupTargetSurface[i]);
        }
        Direct3DDevice9_SetSamplerState(0, D3DSAMP_MAGFILTER, Magnify);
        Direct3DDevice9_SetSamplerState(0, D3DSAMP_MINFILTER, Minify);
        Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, Depth);
        D3D9State.ForceResend = 1;
        Graphics_D3D9_StateCache_SetViewport(&BackupViewport);
        D3D9State.ForceResend = 0;
    }
};

void ClearBackBuffer()
{
    Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_TARGET, BackgroundColour(), 1.0f, 0);
}

struct COPY_VERTEX {
    float X, Y, Z, Rhw;
    D3DCOLOR Diffuse;
    float U, V;
};
static_assert(sizeof(COPY_VERTEX) == 28, "the copy quad's vertex format is D3DFVF_XYZRHW | DIFFUSE | TEX1");
const DWORD COPY_VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The sub back buffer's texture copied by stage 0 alone, without blending or testing.
D3D9_BLEND_INFO CopyBlendInfo()
{
    D3D9_BLEND_INFO blend = {};
    blend.AlphaFunc = D3DCMP_LESS;
    blend.SrcBlend = blend.DestBlend = blend.BlendOp = -1;
    blend.SrcBlendAlpha = blend.DestBlendAlpha = blend.BlendOpAlpha = -1;
    blend.UseTextureStageNum = 2;
    D3D9_TEXTURE_STAGE_INFO& copy = blend.TextureStageInfo[0];
    copy = D3D9_TEXTURE_STAGE_INFO{reinterpret_cast<uintptr_t>(D3D9Backend.SubBackBufferTexture), 0, -1, D3DTA_CURRENT,
                                   -1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, -1, D3DTOP_SELECTARG1};
    blend.TextureStageInfo[1] =
        D3D9_TEXTURE_STAGE_INFO{0, 0, -1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                D3DTOP_DISABLE};
    return blend;
}

// The sub back buffer's texture drawn as one quad over the scale rectangle of the back buffer, sampled
// by the nearest texel or bilinearly as the screen-stretch filter says; the state cache's targets,
// viewport and depth test, and sampler 0's filters, are what they were afterwards.
void DrawSubBackBufferQuad(const RECT& source, const RECT& scale)
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    COPY_STATE saved;
    saved.Begin();
    ClearBackBuffer();
    Graphics_D3D9_EnsureSceneBegun();
    DWORD filter = GraphicsState.FullScreenScalingFilter == 1 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    Direct3DDevice9_SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    Direct3DDevice9_SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    Graphics_D3D9_StateCache_SetDepthEnable(0);
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
    Graphics_D3D9_StateCache_SetVertexBuffer(nullptr, 0);
    Graphics_D3D9_StateCache_SetIndexBuffer(nullptr);
    D3D9_BLEND_INFO BlendInfo = CopyBlendInfo();
    Graphics_D3D9_StateCache_SetBlendInfo(&BlendInfo, 0);
    float w = static_cast<float>(b.SubWidth);
    float h = static_cast<float>(b.SubHeight);
    auto corner = [&](LONG x, LONG y, LONG u, LONG v) {
        return COPY_VERTEX{static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu,
                           static_cast<float>(u) / w, static_cast<float>(v) / h};
    };
    const COPY_VERTEX quad[4] = {corner(scale.left, scale.top, source.left, source.top),
                                 corner(scale.right, scale.top, source.right, source.top),
                                 corner(scale.left, scale.bottom, source.left, source.bottom),
                                 corner(scale.right, scale.bottom, source.right, source.bottom)};
    Graphics_D3D9_StateCache_SetFVF(COPY_VERTEX_FORMAT);
    Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(COPY_VERTEX));
    Graphics_D3D9_EnsureSceneEnded();
    saved.End();
}

} // namespace

// The source and destination rectangles of a windowed present: stretched by
// the window ratio, centred in a maximised window, kept clear of the tool bar.
void Direct3DDevice9_WindowedPresentRects(RECT* source, RECT* destination)
{
    int w = ScreenWidth();
    int h = ScreenHeight();
    *source = RECT{0, 0, w, h};
    if (!Window_IsWindowed() && Graphics_GetFullScreenModeInEffect() != 0) {
        *destination = *source;
        return;
    }
    double rx = 1.0;
    double ry = 1.0;
    Window_GetStretchRatio(&rx, &ry);
    LONG sw = static_cast<LONG>(w * rx);
    LONG sh = static_cast<LONG>(h * ry);
    if (GraphicsPresentState.TargetWindow != nullptr) {
        // Another window takes the stored ratios: the fit to a maximised main window is no business of it.
        const WINDOW_SETTINGS& stored = WindowState.Settings;
        *destination = RECT{0, 0, static_cast<LONG>(w * stored.StretchRateX * GraphicsPresentState.ScaleX),
                            static_cast<LONG>(h * stored.StretchRateY * GraphicsPresentState.ScaleY)};
    } else {
        *destination = RECT{0, 0, sw, sh};
    }
    const RECT& c = WindowState.MaximizedClientRect;
    if (GraphicsPresentState.TargetWindow == nullptr && WindowState.MaximizedFit && !PictureFitSuspended()) {
        LONG left = (c.right - c.left - sw) / 2;
        LONG top = (c.bottom - c.top - sh) / 2;
        *destination = RECT{left, top, left + sw, top + sh};
        Snap(destination->left, c.left);
        Snap(destination->top, c.top);
        Snap(destination->right, c.right);
        Snap(destination->bottom, c.bottom);
    }
    int toolbar = Window_GetToolbarHeight();
    if (toolbar == 0) return;
    if (PictureFitSuspended()) {
        destination->top = toolbar;
        destination->bottom = toolbar + sh;
    } else {
        LONG clientHeight = WindowState.ClientScreenRect.bottom - WindowState.ClientScreenRect.top;
        destination->top = clientHeight - sh;
        destination->bottom = clientHeight;
    }
}

int Direct3DDevice9_ScreenFlip()
{
    WinAPI_EnsureLoaded();
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    RECT source;
    RECT destination;
    Direct3DDevice9_WindowedPresentRects(&source, &destination);
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    if (WindowShapeState.LayeredColorKey || WindowShapeState.LayeredAlpha) return UpdateLayeredWindow();
    if (GraphicsState.Emulate320x240 && DesktopStyle()) {
        double rx = 1.0;
        double ry = 1.0;
        Window_GetStretchRatio(&rx, &ry);
        destination = RECT{0, 0, static_cast<LONG>(640 * rx), static_cast<LONG>(480 * ry)};
        source = RECT{0, 0, 320, 240};
    }
    if (b.SubBackBuffer != nullptr) {
        RECT r;
        if (!CopyRect(&r)) return -1;
        if (GraphicsState.UserScreenBuffer != nullptr && UploadUserScreenImage() < 0) return -1;
        if (CopyToBackBuffer(r) < 0) return -1;
    }
    if (s.SwapChain != nullptr && !WindowState.Minimised) {
        if (Window_IsWindowed()) {
            HWND window = GraphicsPresentState.TargetWindow != nullptr ? GraphicsPresentState.TargetWindow
                                                                       : Window_GetOutputHWND();
            if (s.SwapChain->Present(&source, &destination, window, nullptr, 0) != S_OK) return -1;
            FillBorders(destination);
        } else if (s.SwapChain->Present(nullptr, nullptr, Window_GetOutputHWND(), nullptr, 0) != S_OK) {
            return -1;
        }
    }
    if (s.SwapChain != nullptr && Window_GetRunInBackground() && !GraphicsState.VSyncOff && WindowState.Minimised) {
        DirectDraw_WaitForVerticalBlank();
    }
    return 0;
}

// The sub back buffer fitted into the full-screen scale rectangle of the back buffer.
int Direct3DDevice9_CopySubBackBuffer(const RECT* source)
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    Graphics_UpdateFullScreenScaleRect();
    const RECT scale = GraphicsState.FullScreenScaleRect;
    if (b.SubBackBufferTexture != nullptr) {
        DrawSubBackBufferQuad(*source, scale);
        return 0;
    }
    bool linear =
        GraphicsState.FullScreenScalingFilter != 1 && (b.Caps.StretchRectFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR);
    D3DTEXTUREFILTERTYPE filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    COPY_STATE saved;
    saved.Begin();
    ClearBackBuffer();
    saved.End();
    HRESULT result = Direct3DDevice9_StretchRect(b.SubBackBuffer, source, b.BackBuffer, &scale, filter);
    return result != S_OK ? LogStretchFailure(3, result) : 0;
}

int Direct3DDevice9_PresentRect(HWND window, const RECT* source, const RECT* destination)
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    if (b.SubBackBuffer != nullptr &&
        Direct3DDevice9_StretchRect(b.SubBackBuffer, nullptr, b.BackBuffer, nullptr, D3DTEXF_NONE) != S_OK) {
        return -1;
    }
    if (s.SwapChain != nullptr && s.SwapChain->Present(source, destination, window, nullptr, 0) != S_OK) return -1;
    return 0;
}

int Direct3DDevice9_SetupFrontScreenTimer(int flag)
{
    WinAPI_EnsureLoaded();
    if (flag && WindowState.MainWindow != nullptr) {
        WinAPI.SetTimer(WindowState.MainWindow, FrontScreenTimerId, FrontScreenTimerMilliseconds,
                        Direct3D9_FrontScreenTimerProc);
    }
    return 0;
}

// Shows the front screen again every 32 ms for as long as it stays the draw target.
void CALLBACK Direct3D9_FrontScreenTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    Graphics_Platform_FrontScreenTick(Direct3D9_FrontScreenTimerProc);
}

} // namespace Harvo

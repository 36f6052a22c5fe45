// Entry points that make sense for one back-end only or work around the
// back-ends: the native Direct3D objects, the Direct3D 9 adapter queries,
// graphs over the application's Direct3D 11 textures and its views as the draw
// screen, and GDI copies of the desktop or a window into graphs and into a
// capture buffer this module keeps. Reads GRAPHICS_PLATFORM_STATE.
// Calls: HvD3D11Wrap, HvD3D9Wrap, HvGraphicsD3D11Desktop,
// HvGraphicsD3D11Format, HvGraphicsD3D11Present, HvGraphicsD3D11Target,
// HvGraphicsD3D9Adapter, HvGraphicsD3D9Texture, HvGraphicsWin, ../HvBaseImage, ../HvGraphicsGraph,
// ../HvGraphicsGraphCopy, ../HvGraphicsGraphFormat, ../HvGraphicsState,
// ../HvModelRender; reads the records of HvWindow.
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsD3D9State.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsPlatform.h"
#include "../HvModel.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphicsPlatform.h"

namespace Harvo {

namespace {

// The 32-bit or 24-bit top-down section of the last GDI desktop capture, reused while its size and depth stay.
struct GDI_CAPTURE_BUFFER {
    HBITMAP Section;
    void* Pixels;
    int Width, Height, Bits;
};

GDI_CAPTURE_BUFFER GdiCapture = {};

int OnD3D11()
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 && D3D11_IsDeviceCreated();
}

int OnD3D9()
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 && Direct3DDevice9_IsCreated();
}

// The application is given a native object of the device: from then on its
// own calls may draw where the library's bookkeeping does not see them.
int HandingOutD3D11()
{
    if (!OnD3D11()) return 0;
    Graphics_D3D11_NoteNativeObjectHandedOut();
    return 1;
}

// The first texture of a graph on Direct3D 11, its pending load waited for; null otherwise.
GRAPH_TEXTURE_D3D11* FirstGraphTexture(int graph)
{
    if (!HandingOutD3D11()) return nullptr;
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr || !record->SharedImage->Format.Hardware) return nullptr;
    if (record->SharedImage->TileCount <= 0) return nullptr;
    return Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0]);
}

// What waits to be drawn, a model's instanced batch too, goes before the copy into the graph.
void FlushBeforeCopy()
{
    WinAPI_EnsureLoaded();
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Clips (x1, y1)-(x2, y2) to the bounds, moving the destination point with a clipped left or top edge, and then
// to the graph's size at that point; 0 when something is left.
int ClipCopy(const RECT& bounds, int graphWidth, int graphHeight, RECT* r, int* dx, int* dy)
{
    if (r->left < bounds.left) {
        *dx += bounds.left - r->left;
        r->left = bounds.left;
    }
    if (r->top < bounds.top) {
        *dy += bounds.top - r->top;
        r->top = bounds.top;
    }
    if (r->right > bounds.right) r->right = bounds.right;
    if (r->bottom > bounds.bottom) r->bottom = bounds.bottom;
    if (r->right <= r->left || r->bottom <= r->top) return -1;
    if (*dx < 0) {
        r->left -= *dx;
        *dx = 0;
    }
    if (*dy < 0) {
        r->top -= *dy;
        *dy = 0;
    }
    if (*dx + (r->right - r->left) > graphWidth) r->right = r->left + graphWidth - *dx;
    if (*dy + (r->bottom - r->top) > graphHeight) r->bottom = r->top + graphHeight - *dy;
    return r->right > r->left && r->bottom > r->top ? 0 : -1;
}

// A top-down DIB section of the main window's device context; null when GDI refuses.
HBITMAP MakeSection(int width, int height, int bits, void** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    HWND window = WindowState.MainWindow;
    HDC dc = WinAPI.GetDC(window);
    HBITMAP section = WinAPI.CreateDIBSection(dc, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
    if (dc != nullptr) WinAPI.ReleaseDC(window, dc);
    if (section != nullptr && *pixels == nullptr) {
        WinAPI.DeleteObject(section);
        return nullptr;
    }
    return section;
}

// Copies the rectangle of the source device context into the graph at (dx, dy) through a 32-bit section;
// 0, or -1 when GDI refuses (a failed BitBlt only when it is checked).
int CopyDcRectToGraph(HDC source, const RECT& r, int graph, int dx, int dy, int checkBlt)
{
    int width = r.right - r.left, height = r.bottom - r.top;
    void* pixels = nullptr;
    HBITMAP section = MakeSection(width, height, 32, &pixels);
    if (section == nullptr) return -1;
    HDC memory = WinAPI.CreateCompatibleDC(source);
    if (memory == nullptr) {
        WinAPI.DeleteObject(section);
        return -1;
    }
    HGDIOBJ previous = WinAPI.SelectObject(memory, section);
    int copied = WinAPI.BitBlt(memory, 0, 0, width, height, source, r.left, r.top, SRCCOPY) != 0;
    WinAPI.SelectObject(memory, previous);
    WinAPI.DeleteDC(memory);
    int result = -1;
    if (copied || !checkBlt) {
        BASEIMAGE image = {};
        BaseImage_DescribeXRGB8(&image.ColorData);
        image.Width = width;
        image.Height = height;
        image.Pitch = width * 4;
        image.GraphData = pixels;
        RECT all = {0, 0, width, height};
        result = Graphics_CopyImagesToGraphAt(nullptr, nullptr, nullptr, 0, &image, nullptr, &all, dx, dy, graph) < 0
                     ? -1
                     : 0;
    }
    WinAPI.DeleteObject(section);
    return result;
}

void FreeGdiCapture()
{
    if (GdiCapture.Section != nullptr) WinAPI.DeleteObject(GdiCapture.Section);
    GdiCapture = {};
}

} // namespace

// ---------------------------------------------------------------------------
// Native objects.

ID3D11Device* GetD3D11Device()
{
    return HandingOutD3D11() ? D3D11_GetDevice() : nullptr;
}

ID3D11DeviceContext* GetD3D11DeviceContext()
{
    return HandingOutD3D11() ? D3D11_GetImmediateContext() : nullptr;
}

ID3D11Texture2D* GetD3D11BackBufferTexture2D()
{
    if (!HandingOutD3D11()) return nullptr;
    return Graphics_D3D11_GetBackBufferTexture2D();
}

ID3D11RenderTargetView* GetD3D11BackBufferRenderTargetView()
{
    return HandingOutD3D11() ? Graphics_D3D11_GetBackBufferRenderTargetView() : nullptr;
}

ID3D11Texture2D* GetD3D11DepthBufferTexture2D()
{
    return HandingOutD3D11() ? Graphics_D3D11_GetDepthBufferTexture2D() : nullptr;
}

int GetD3D11FeatureLevel()
{
    return D3D11_IsDeviceCreated() ? D3D11DeviceState.FeatureLevel : -1;
}

IDirect3DDevice9* GetD3D9Device()
{
    return OnD3D9() ? Graphics_D3D9_GetDevice() : nullptr;
}

IDirect3DSurface9* GetD3D9BackBufferSurface()
{
    return OnD3D9() ? Graphics_D3D9_GetBackBufferSurface() : nullptr;
}

int Graphics_Platform_GetDeviceKind()
{
    if (Direct3D9_IsCreated()) return Direct3D9_IsEx() ? 2 : 1;
    return D3D11_IsDeviceCreated() ? 3 : 0;
}

ID3D11Texture2D* GetGraphD3D11Texture2D(int graph)
{
    GRAPH_TEXTURE_D3D11* t = FirstGraphTexture(graph);
    return t != nullptr ? t->Texture : nullptr;
}

ID3D11RenderTargetView* GetGraphD3D11RenderTargetView(int graph)
{
    GRAPH_TEXTURE_D3D11* t = FirstGraphTexture(graph);
    return t != nullptr && t->TargetViews != nullptr ? t->TargetViews[0] : nullptr;
}

ID3D11DepthStencilView* GetGraphD3D11DepthStencilView(int graph)
{
    GRAPH_TEXTURE_D3D11* t = FirstGraphTexture(graph);
    return t != nullptr && t->DepthViews != nullptr ? t->DepthViews[0] : nullptr;
}

// ---------------------------------------------------------------------------
// Direct3D 9 adapters, whatever the back-end.

int GetDirect3D9AdapterCount()
{
    return Graphics_D3D9_GetAdapterCount();
}

int GetDirect3D9AdapterDescription(int index, char* buffer)
{
    return Graphics_D3D9_GetAdapterDescription(index, buffer);
}

const GUID* GetDirect3D9AdapterIdentifier(int index)
{
    return Graphics_D3D9_GetAdapterIdentifier(index);
}

int SelectDisplayByDeviceIdentifier(const GUID* identifier)
{
    return Graphics_D3D9_SelectDisplayByDeviceIdentifier(identifier);
}

// ---------------------------------------------------------------------------
// Graphs over the application's textures and views.

int CreateGraphFromD3D11Texture2D(ID3D11Texture2D* texture)
{
    if (texture == nullptr || !HandingOutD3D11()) return -1;
    Graphics_WaitWhileInactive();
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(texture, &desc);
    const COLOR_FORMAT_DESC* format = Graphics_D3D11_GetDxgiColorFormat(desc.Format);
    if (format == nullptr || desc.SampleDesc.Count > 1) return -1;
    int wanted = GraphModule.Settings.WantedHandle;
    int graph = Graphics_AllocGraphHandle(wanted > 0 ? wanted : -1, 0);
    if (graph < 0) return -1;
    GRAPH_SETUP_PARAM setup = {};
    Graphics_FillGraphSetupParams(&setup);
    Graphics_ReleaseGraphSetupParams(&setup);
    setup.ColorBitDepth = format->ColorBitDepth;
    setup.ChannelFloat = format->FloatTypeFlag;
    setup.ChannelCount = format->ChannelNum;
    setup.ChannelBitDepth = format->ChannelBitDepth;
    setup.ExistingTexture = texture;
    if (Graphics_SetupGraphImage(&setup, graph, static_cast<int>(desc.Width), static_cast<int>(desc.Height), 0,
                                 format->AlphaWidth != 0, 0, 0, 0, -1, 0) < 0) {
        DisposeGraph(graph, 0);
        return -1;
    }
    return graph;
}

int SetDrawScreenD3D11View(ID3D11RenderTargetView* view, ID3D11DepthStencilView* depth)
{
    if (view == nullptr || !HandingOutD3D11()) return -1;
    return Graphics_D3D11_SetDrawScreenD3D11View(view, depth);
}

// ---------------------------------------------------------------------------
// The desktop and other windows.

int CopyDesktopRectToGraph(int x1, int y1, int x2, int y2, int graph, int destX, int destY)
{
    FlushBeforeCopy();
    int width = 0, height = 0;
    if (QueryGraphSize(graph, &width, &height) < 0 || x1 >= x2 || y1 >= y2) return -1;
    if (OnD3D11() && Graphics_D3D11_CaptureDesktopToGraph(x1, y1, x2, y2, graph, destX, destY) == 0) return 0;
    RECT r = {x1, y1, x2, y2};
    if (ClipCopy(WinAPI_VirtualScreenRect(), width, height, &r, &destX, &destY) < 0) return -1;
    HWND desktop = WinAPI.GetDesktopWindow();
    HDC dc = WinAPI.GetDC(desktop);
    if (dc == nullptr) return -1;
    int result = CopyDcRectToGraph(dc, r, graph, destX, destY, 0);
    WinAPI.ReleaseDC(desktop, dc);
    return result;
}

int CopyWindowRectToGraph(HWND window, int x1, int y1, int x2, int y2, int graph, int destX, int destY)
{
    FlushBeforeCopy();
    int width = 0, height = 0;
    if (QueryGraphSize(graph, &width, &height) < 0 || x1 >= x2 || y1 >= y2) return -1;
    RECT client = {};
    if (window == nullptr || !WinAPI.GetClientRect(window, &client)) return -1;
    RECT r = {x1, y1, x2, y2};
    if (ClipCopy(client, width, height, &r, &destX, &destY) < 0) return -1;
    HDC dc = WinAPI.GetDC(window);
    if (dc == nullptr) return -1;
    int result = CopyDcRectToGraph(dc, r, graph, destX, destY, 1);
    WinAPI.ReleaseDC(window, dc);
    return result;
}

void* CaptureDesktopRect(int x1, int y1, int x2, int y2, int* width, int* height, int* pitch, int bits)
{
    FlushBeforeCopy();
    if ((bits != 24 && bits != 32) || x1 >= x2 || y1 >= y2) return nullptr;
    if (OnD3D11()) {
        void* pixels = Graphics_D3D11_CaptureDesktopToBuffer(x1, y1, x2, y2, width, height, pitch, bits);
        if (pixels != nullptr) return pixels;
    }
    RECT screen = WinAPI_VirtualScreenRect();
    RECT r = {x1 > screen.left ? x1 : screen.left, y1 > screen.top ? y1 : screen.top,
              x2 < screen.right ? x2 : screen.right, y2 < screen.bottom ? y2 : screen.bottom};
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return nullptr;
    if (GdiCapture.Section == nullptr || GdiCapture.Width != w || GdiCapture.Height != h || GdiCapture.Bits != bits) {
        FreeGdiCapture();
        GdiCapture.Section = MakeSection(w, h, bits, &GdiCapture.Pixels);
        if (GdiCapture.Section == nullptr) {
            GdiCapture = {};
            return nullptr;
        }
        GdiCapture.Width = w;
        GdiCapture.Height = h;
        GdiCapture.Bits = bits;
    }
    HWND desktop = WinAPI.GetDesktopWindow();
    HDC dc = WinAPI.GetDC(desktop);
    if (dc == nullptr) return nullptr;
    HDC memory = WinAPI.CreateCompatibleDC(dc);
    if (memory != nullptr) {
        HGDIOBJ previous = WinAPI.SelectObject(memory, GdiCapture.Section);
        WinAPI.BitBlt(memory, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
        WinAPI.SelectObject(memory, previous);
        WinAPI.DeleteDC(memory);
    }
    WinAPI.ReleaseDC(desktop, dc);
    if (memory == nullptr) return nullptr;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (pitch != nullptr) *pitch = (bits * w / 8 + 3) / 4 * 4;
    return GdiCapture.Pixels;
}

void Graphics_Platform_FreeCaptureBuffer()
{
    FreeGdiCapture();
}

} // namespace Harvo

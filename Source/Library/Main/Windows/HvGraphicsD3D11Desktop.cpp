// Direct3D 11 desktop captures through DXGI desktop duplication: the main
// swap-chain target keeps a duplication of its output and a copy of the
// newest desktop frame, and the captures read rectangles of that copy (always
// clipped to it) into a BASEIMAGE, a buffer the module keeps, or a graph.
// Owns DESKTOP_CAPTURE_BUFFER.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11Present,
// HvGraphicsD3D11ReadBack, ../HvBaseImage, ../HvBaseImageConvert,
// ../HvBaseImageCopy, ../HvGraphicsGraph, ../HvGraphicsGraphCopy; reads the
// records of HvGraphicsD3D11.
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsGraph.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "HvWinAPI.h"

namespace Harvo {

namespace {

const HRESULT WaitTimeout = static_cast<HRESULT>(0x887A0027);

// The pixels of the last capture into memory, reused while the size stays.
struct DESKTOP_CAPTURE_BUFFER {
    void* Pixels;
    int Width, Height;
    size_t Bytes;
};

DESKTOP_CAPTURE_BUFFER CaptureBuffer = {};

SWAP_CHAIN_TARGET& MainTarget()
{
    return D3D11Backend.Targets[0];
}

void ReleaseFrame(IDXGIOutputDuplication* duplication, IDXGIResource* resource, ID3D11Texture2D* frame)
{
    if (frame != nullptr) frame->Release();
    if (resource != nullptr) resource->Release();
    duplication->ReleaseFrame();
}

// A new copy texture of the frame's size and format with its view; -1 when either cannot be made.
int MakeCopyTexture(SWAP_CHAIN_TARGET& t, const D3D11_TEXTURE2D_DESC& frame)
{
    D3D11_ReleaseObject(t.DesktopCopyView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(t.DesktopCopy, D3D11Texture2D_Release);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = frame.Width;
    desc.Height = frame.Height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = frame.Format;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.MiscFlags = D3D11_RESOURCE_MISC_GDI_COMPATIBLE;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &t.DesktopCopy) < 0) {
        t.DesktopCopy = nullptr;
        return -1;
    }
    t.DesktopCopyDesc = desc;
    return 0;
}

int MakeCopyView(SWAP_CHAIN_TARGET& t, const D3D11_TEXTURE2D_DESC& frame)
{
    D3D11_ReleaseObject(t.DesktopCopyView, D3D11ShaderResourceView_Release);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = frame.Format;
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MipLevels = frame.MipLevels;
    if (D3D11Device_CreateShaderResourceView(t.DesktopCopy, &desc, &t.DesktopCopyView) < 0) {
        t.DesktopCopyView = nullptr;
        return -1;
    }
    return 0;
}

// The desktop rectangle in the copy's coordinates (the copy shows the output's desktop rectangle), clipped to
// the copy, the only image the captures read; 0 when something is left. The clipped-off left and top widths
// come back through the shift.
int ClipToCopy(const SWAP_CHAIN_TARGET& t, RECT* r, POINT* shift = nullptr)
{
    DXGI_OUTPUT_DESC output = {};
    if (t.Output != nullptr && t.Output->GetDesc(&output) >= 0) {
        const RECT& at = output.DesktopCoordinates;
        *r = RECT{r->left - at.left, r->top - at.top, r->right - at.left, r->bottom - at.top};
    }
    POINT moved = {r->left < 0 ? -r->left : 0, r->top < 0 ? -r->top : 0};
    r->left += moved.x;
    r->top += moved.y;
    if (r->right > static_cast<LONG>(t.DesktopCopyDesc.Width)) r->right = static_cast<LONG>(t.DesktopCopyDesc.Width);
    if (r->bottom > static_cast<LONG>(t.DesktopCopyDesc.Height)) {
        r->bottom = static_cast<LONG>(t.DesktopCopyDesc.Height);
    }
    if (shift != nullptr) *shift = moved;
    return r->left < r->right && r->top < r->bottom ? 0 : -1;
}

// The captures into memory first keep to the monitors' rectangle; 0 when something is left.
int ClipToVirtualScreen(RECT* r)
{
    const RECT screen = WinAPI_VirtualScreenRect();
    if (r->left < screen.left) r->left = screen.left;
    if (r->top < screen.top) r->top = screen.top;
    if (r->right > screen.right) r->right = screen.right;
    if (r->bottom > screen.bottom) r->bottom = screen.bottom;
    return r->left < r->right && r->top < r->bottom ? 0 : -1;
}

// 1 with the newest frame in the copy, 0 when the window is gone (nothing captured), -1 on failure.
int PrepareCapture()
{
    WinAPI_EnsureLoaded();
    if (!WinAPI.IsWindow(MainTarget().Window)) return 0;
    if (Graphics_D3D11_CaptureDesktopFrame() < 0 || MainTarget().DesktopCopy == nullptr) return -1;
    return 1;
}

} // namespace

int Graphics_D3D11_CaptureDesktopFrame()
{
    SWAP_CHAIN_TARGET& t = D3D11Backend.Targets[D3D11Backend.OutputTarget];
    WinAPI_EnsureLoaded();
    if (!WinAPI.IsWindow(t.Window)) return 0;
    if (t.Output1 == nullptr || D3D11DeviceState.Device == nullptr) return -1;
    if (t.Duplication == nullptr &&
        DXGIOutput1_DuplicateOutput(t.Output1, D3D11DeviceState.Device, &t.Duplication) < 0) {
        t.Duplication = nullptr;
        return -1;
    }
    DXGI_OUTDUPL_FRAME_INFO info = {};
    IDXGIResource* resource = nullptr;
    HRESULT acquired = t.Duplication->AcquireNextFrame(0, &info, &resource);
    if (acquired == WaitTimeout) return 0;
    if (acquired < 0) {
        Log_AddFormatW(L"IDXGIOutputDuplication::AcquireNextFrame エラー : 0x%08x", static_cast<unsigned>(acquired));
        return -1;
    }
    // Every path from here releases the acquired frame, so that the next acquisition can succeed.
    ID3D11Texture2D* frame = nullptr;
    if (resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&frame)) < 0) {
        ReleaseFrame(t.Duplication, resource, nullptr);
        return -1;
    }
    D3D11_TEXTURE2D_DESC desc = {};
    frame->GetDesc(&desc);
    int stale = t.DesktopCopy == nullptr || desc.Width != t.DesktopCopyDesc.Width ||
                desc.Height != t.DesktopCopyDesc.Height;
    if (stale && MakeCopyTexture(t, desc) < 0) {
        ReleaseFrame(t.Duplication, resource, frame);
        return -1;
    }
    D3D11DeviceContext_CopyResource(t.DesktopCopy, frame);
    int result = MakeCopyView(t, desc);
    ReleaseFrame(t.Duplication, resource, frame);
    return result;
}

void Graphics_D3D11_ReleaseDesktopCapture(SWAP_CHAIN_TARGET* target)
{
    D3D11_ReleaseObject(target->DesktopCopyView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(target->DesktopCopy, D3D11Texture2D_Release);
    if (target->Duplication != nullptr) target->Duplication->Release();
    target->Duplication = nullptr;
}

void Graphics_D3D11_FreeDesktopCaptureBuffer()
{
    Memory_Free(CaptureBuffer.Pixels);
    CaptureBuffer = {};
}

int Graphics_D3D11_CaptureDesktopToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination, int destX,
                                             int destY)
{
    int ready = PrepareCapture();
    if (ready <= 0) return ready;
    RECT r = {x1, y1, x2, y2};
    if (ClipToVirtualScreen(&r) < 0 || ClipToCopy(MainTarget(), &r) < 0) return -1;
    BASEIMAGE view = {};
    ID3D11Texture2D* staging = nullptr;
    if (Graphics_D3D11_ReadBackTexture(MainTarget().DesktopCopy, 0, 0, &r, &view, &staging) < 0) return -1;
    BaseImage_CopyTo(destX, destY, &view, destination);
    Graphics_D3D11_ReleaseReadBackTexture(staging);
    return 0;
}

void* Graphics_D3D11_CaptureDesktopToBuffer(int x1, int y1, int x2, int y2, int* width, int* height, int* pitch,
                                            int bits)
{
    if (PrepareCapture() <= 0) return nullptr;
    RECT r = {x1, y1, x2, y2};
    if (ClipToVirtualScreen(&r) < 0 || ClipToCopy(MainTarget(), &r) < 0) return nullptr;
    int w = r.right - r.left, h = r.bottom - r.top;
    int rowBytes = (bits * w / 8 + 3) / 4 * 4;
    size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(h);
    if (CaptureBuffer.Pixels == nullptr || CaptureBuffer.Width != w || CaptureBuffer.Height != h ||
        CaptureBuffer.Bytes < bytes) {
        Graphics_D3D11_FreeDesktopCaptureBuffer();
        // Sized for the 32-bit rows, so that either depth fits.
        size_t largest = static_cast<size_t>(w) * 4 * static_cast<size_t>(h);
        CaptureBuffer.Pixels = Memory_Alloc(largest, HV_HERE);
        if (CaptureBuffer.Pixels == nullptr) return nullptr;
        CaptureBuffer = {CaptureBuffer.Pixels, w, h, largest};
    }
    BASEIMAGE view = {};
    ID3D11Texture2D* staging = nullptr;
    if (Graphics_D3D11_ReadBackTexture(MainTarget().DesktopCopy, 0, 0, &r, &view, &staging) < 0) return nullptr;
    COLOR_FORMAT_DESC format = {};
    if (bits == 24) {
        BaseImage_DescribeRGB8(&format);
    } else {
        BaseImage_DescribeARGB8(&format);
    }
    RECT all = {0, 0, w, h};
    BaseImage_ConvertBlt(CaptureBuffer.Pixels, rowBytes, &format, view.GraphData, view.Pitch, &view.ColorData,
                         nullptr, 0, nullptr, POINT{0, 0}, &all, 0, 0, 0, 0, 0, 0, 0, 0);
    Graphics_D3D11_ReleaseReadBackTexture(staging);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (pitch != nullptr) *pitch = rowBytes;
    return CaptureBuffer.Pixels;
}

int Graphics_D3D11_CaptureDesktopToGraph(int x1, int y1, int x2, int y2, int graph, int destX, int destY)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr) return -1;
    int ready = PrepareCapture();
    if (ready <= 0) return ready;
    SWAP_CHAIN_TARGET& t = MainTarget();
    RECT r = {x1, y1, x2, y2};
    POINT shift = {};
    if (ClipToCopy(t, &r, &shift) < 0) return -1;
    // A part clipped off the left or top moves the destination with it.
    destX += shift.x;
    destY += shift.y;
    if (record->SharedImage->Format.RenderTarget) {
        GRAPH_TEXTURE_D3D11* texture =
            record->SharedImage->TileCount > 0 ? Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[0]) : nullptr;
        if (t.DesktopCopyView == nullptr || texture == nullptr || texture->Texture == nullptr ||
            texture->TargetViews == nullptr || texture->TargetViews[0] == nullptr) {
            return -1;
        }
        RECT to = {destX, destY, destX + r.right - r.left, destY + r.bottom - r.top};
        Graphics_D3D11_SimpleTransferBlt(t.DesktopCopy, t.DesktopCopyView, &r, texture->Texture,
                                         texture->TargetViews[0], &to, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, 0);
        return 0;
    }
    BASEIMAGE view = {};
    ID3D11Texture2D* staging = nullptr;
    if (Graphics_D3D11_ReadBackTexture(t.DesktopCopy, 0, 0, &r, &view, &staging) < 0) return -1;
    RECT all = {0, 0, view.Width, view.Height};
    Graphics_CopyBaseImageToGraph(&all, destX, destY, graph, &view, nullptr, 0, 0, 0, 0);
    Graphics_D3D11_ReleaseReadBackTexture(staging);
    return 0;
}

} // namespace Harvo

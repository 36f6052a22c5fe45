// Direct3D 11 screen objects and present: the screen's depth buffer, the
// general vertex buffer, the virtual screen (the draw target copied into the
// swap chain's back buffer at present), the simple-transfer blit that copies
// it, the present itself, and the set-up and release of the drawing half's
// device objects. Owns D3D11_SCREEN_BUFFERS D3D11Screen.
// Calls: ../HvBaseImageConvert, ../HvGraphics, ../HvGraphicsDisplay,
// ../HvGraphicsGraphFormat, ../HvGraphicsPixel, ../HvGraphicsScreen, ../HvMask,
// ../HvModelRender, HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11,
// HvGraphicsD3D11Batch, HvGraphicsD3D11Draw, HvGraphicsD3D11Format,
// HvGraphicsD3D11InputLayout, HvGraphicsD3D11Shader, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvGraphicsD3D11StateObjects,
// HvGraphicsD3D11StateShaders, HvGraphicsD3D11Submit, HvGraphicsD3D11Upload,
// HvGraphicsWin, HvModelD3D11, HvResource, HvToolbar, HvWindowSettings,
// HvWindowStyle; reads the records of ../HvGraphicsState, HvGraphicsD3D11Caps,
// HvWindow, HvWindowShape.
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvModelD3D11.h"
#include "../HvGraphicsPlatform.h"
#include "../HvGraphicsGraph.h"
#include "../HvLog.h"
#include "../HvMask.h"
#include "../HvMemory.h"
#include "../HvResource.h"
#include "../HvToolbar.h"
#include "../HvWindow.h"
#include "../HvWindowShape.h"
#include "HvWinAPI.h"

#include <cstring>

namespace Harvo {

// Carries the finished picture to the window. Drawing goes into a texture of the screen's size,
// D3D11Screen.Sub, and the present copies or scales it into the back buffer, then shows the swap
// chain or updates a layered window. The set-up calls build the depth buffer and transfer states
// first; the virtual screen may wait until a present needs it. The transfer blit binds directly on
// the device context and afterwards puts back what the state cache holds, so the two stay in step.
// A small record tells when the screen is one plain colour and a clear can replace the copy.
D3D11_SCREEN_BUFFERS D3D11Screen;

namespace {

const DXGI_FORMAT ScreenFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

// Floats per blit vertex: clip x, y and source and blend coordinates (plain),
// or clip x, y and eight coordinate pairs (custom); the caller's custom vertex
// has x, y, three unused floats and the sixteen coordinates.
const int PLAIN_TRANSFER_FLOATS = 6;
const int CUSTOM_TRANSFER_FLOATS = 18;
const int CALLER_VERTEX_FLOATS = 21;
const UINT_PTR RepaintTimerId = 0x7FFF;
const UINT RepaintMilliseconds = 32;
const int FrontScreen = -4;
const int BackScreen = -2;
// Rows of the format table: the device's 16-bit colour and 16-bit alpha-test formats.
const int ColorRole16 = 6;
const int ColorRoleAlphaTest16 = 10;

const D3D11_DEPTH_FORMAT& DepthFormat()
{
    // A depth other than 32 or 24 bits falls to the 16-bit format.
    int bits = D3D11Screen.DepthBits;
    return bits == 32 ? D3D11Formats.Depth32 : bits == 24 ? D3D11Formats.Depth24 : D3D11Formats.Depth16;
}

RECT WholeTexture(const D3D11_TEXTURE2D_DESC& desc)
{
    return RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

HRESULT CreateTransferSampler(D3D11_FILTER filter, D3D11_TEXTURE_ADDRESS_MODE address, ID3D11SamplerState** out)
{
    // One address mode serves u, v and w. The anisotropy of 16 has no effect with the point and
    // linear filters passed here, and the LOD range is left open.
    D3D11_SAMPLER_DESC desc = {filter, address, address, address, 0.0f, 16, D3D11_COMPARISON_ALWAYS,
                               {0, 0, 0, 0}, -D3D11_FLOAT32_MAX, D3D11_FLOAT32_MAX};
    return D3D11Device_CreateSamplerState(&desc, out);
}

HRESULT CreateTransferBlend(int alpha, ID3D11BlendState** out)
{
    // ONE and ZERO make the source replace the destination, with write mask 15 for all four
    // channels. IndependentBlendEnable stays FALSE, so Direct3D uses entry 0 for all targets, and
    // that is the only entry the alpha case has to change.
    D3D11_BLEND_DESC desc = {};
    for (D3D11_RENDER_TARGET_BLEND_DESC& t : desc.RenderTarget) {
        t = D3D11_RENDER_TARGET_BLEND_DESC{TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD,
                                           D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 15};
    }
    if (alpha) {
        D3D11_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[0];
        // The alpha channel is blended with the same factors as the colour: source alpha 0.5 over
        // destination alpha 1.0 gives 0.5 * 0.5 + 1.0 * 0.5 = 0.75.
        t.SrcBlend = t.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
        t.DestBlend = t.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    }
    return D3D11Device_CreateBlendState(&desc, out);
}

int TransferSetupFail(const wchar_t* message)
{
    Log_AddFormatW(L"%ls", message);
    return -1;
}

// Puts back what the blit bound directly, from the state cache.
void RestoreCachedState(bool blendSampler, bool blendView, bool thirdView)
{
    // The blit doesn't tell the cache about its binds, so the cache still holds the state from
    // before it. Without this resend the context would keep the blit's shaders, layout and states
    // while the cache described others. The three flags limit slots 1 and 2 to blits that used
    // them.
    D3D11_STATE_CACHE& s = D3D11State;
    UINT offset = 0;
    D3D11DeviceContext_IASetVertexBuffers(0, 1, &s.VertexBuffer, &s.VertexStride, &offset);
    D3D11DeviceContext_VSSetShader(s.VertexShader, nullptr, 0);
    D3D11DeviceContext_PSSetShader(s.PixelShader, nullptr, 0);
    D3D11DeviceContext_IASetInputLayout(s.InputLayout);
    D3D11DeviceContext_IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(s.Topology));
    const FLOAT factor[4] = {0, 0, 0, 0};
    D3D11DeviceContext_OMSetBlendState(s.BlendState, factor, 0xFFFFFFFF);
    D3D11DeviceContext_OMSetDepthStencilState(s.DepthStencil, 0);
    D3D11DeviceContext_RSSetState(s.Rasterizer);
    D3D11DeviceContext_PSSetSamplers(0, 1, &s.Samplers[0]);
    if (blendSampler) D3D11DeviceContext_PSSetSamplers(1, 1, &s.Samplers[1]);
    if (thirdView) D3D11DeviceContext_PSSetSamplers(2, 1, &s.Samplers[2]);
    // Render targets go back before the shader resources. Direct3D 11 puts null in a resource slot
    // when the texture is still bound for output, which would happen if a cached view belonged to
    // the blit's destination.
    Graphics_D3D11_StateCache_ApplyRenderTargets();
    D3D11DeviceContext_RSSetViewports(1, &s.Viewport);
    D3D11DeviceContext_PSSetShaderResources(0, 1, &s.Resources[0]);
    if (blendView) D3D11DeviceContext_PSSetShaderResources(1, 1, &s.Resources[1]);
    if (thirdView) D3D11DeviceContext_PSSetShaderResources(2, 1, &s.Resources[2]);
}

// The main window's picture rectangle: stretched by the window ratio, centred
// while the maximised window fits the screen, and kept clear of the tool bar.
RECT MainWindowDestination(int width, int height, double sx, double sy)
{
    const WINDOW_STATE& w = WindowState;
    // Either setting switches the fit off: the picture is then not centred, and it hangs from the
    // tool bar's lower edge instead of standing on the bottom of the client area.
    int fitSuspended = w.Settings.ResizeNoStretch || w.Settings.ClientSizeSet;
    int clientWidth = w.ClientScreenRect.right - w.ClientScreenRect.left;
    int clientHeight = w.ClientScreenRect.bottom - w.ClientScreenRect.top;
    int scaledWidth = static_cast<int>(width * sx);
    int scaledHeight = static_cast<int>(height * sy);
    int x0 = 0;
    int y0 = 0;
    if (w.MaximizedFit && !fitSuspended) {
        // A 640 x 480 screen stretched by 2 in a 1920 x 1080 client area is 1280 x 960, which puts
        // it at x = (1920 - 1280) / 2 = 320 and y = 60.
        x0 = (clientWidth - scaledWidth) / 2;
        y0 = (clientHeight - scaledHeight) / 2;
    }
    RECT destination = {x0, y0, x0 + scaledWidth, y0 + scaledHeight};
    if (Window_GetToolbarHeight() == 0) return destination;
    if (fitSuspended) {
        destination.top = Window_GetToolbarHeight();
        destination.bottom = destination.top + scaledHeight;
    } else {
        // With a tool bar the picture is aligned to the bottom of the client area, which leaves
        // the spare height at the top for the bar: 960 rows in a client height of 1080 start at
        // 120. The centred y0 is dropped here, while left and right keep x0.
        destination.bottom = clientHeight;
        destination.top = clientHeight - scaledHeight;
    }
    return destination;
}

// Where the screen goes in the back buffer: the core's full-screen scale
// rectangle (mode 2 unscaled at the origin), by the window rules in window mode.
// The source shrinks to 320 x 240 under the small-screen emulation.
RECT PresentDestination(int width, int height, RECT* source)
{
    if (!Window_IsWindowed()) {
        if (GraphicsState.FullScreenResolutionModeInEffect == 2) return RECT{0, 0, width, height};
        // The scale rectangle is worked out again before it is read, so a change of screen size or
        // scaling shows at the next present.
        Graphics_UpdateFullScreenScaleRect();
        return GraphicsState.FullScreenScaleRect;
    }
    double sx = 1.0;
    double sy = 1.0;
    Window_GetStretchRatio(&sx, &sy);
    // An extra output window gets the picture at its origin, scaled by the factors given to
    // Graphics_D3D11_SetOutputWindow. Centring and the tool bar concern the main window only.
    if (D3D11Backend.OutputTarget != 0) {
        return RECT{0, 0, static_cast<int>(width * sx * D3D11Screen.OutputScaleX),
                    static_cast<int>(height * sy * D3D11Screen.OutputScaleY)};
    }
    if (GraphicsState.Emulate320x240) {
        *source = RECT{0, 0, 320, 240};
        // The top left 320 x 240 pixels are shown at the size of a 640 x 480 screen, so at ratio 1
        // each source pixel covers 2 x 2 window pixels. The source set here replaces a valid area
        // that PresentSource chose.
        return RECT{0, 0, static_cast<int>(640 * sx), static_cast<int>(480 * sy)};
    }
    return MainWindowDestination(width, height, sx, sy);
}

// The valid area clipped to the screen, or the whole screen; false when it is
// less than one pixel wide or high.
bool PresentSource(const SUB_BACK_BUFFER_STATE& sub, RECT* source)
{
    *source = RECT{0, 0, sub.Width, sub.Height};
    if (!GraphicsState.PresentSourceRectEnabled) return true;
    RECT screen = *source;
    const RECT& area = GraphicsState.PresentSourceRect;
    *source = RECT{area.left > 0 ? area.left : 0, area.top > 0 ? area.top : 0,
                   area.right < screen.right ? area.right : screen.right,
                   area.bottom < screen.bottom ? area.bottom : screen.bottom};
    // On a 640 x 480 screen, an area of (-10, 20) to (700, 200) becomes (0, 20) to (640, 200). An
    // area wholly outside ends up with no width or height and gives false, which makes the present
    // fail with -1.
    return source->right - source->left >= 1 && source->bottom - source->top >= 1;
}

// A target is made with its output; the wait needs one.
void WaitForVerticalBlank(const SWAP_CHAIN_TARGET& target)
{
    if (target.Output != nullptr) DXGIOutput_WaitForVBlank(target.Output);
}

// Cuts what would fall past the right and bottom edges and shortens the source by the same share,
// so the picture is cropped and not squeezed. With source.right 640, destination.right 1280 and a
// back buffer 960 wide, 320 * 640 / 1280 = 160 comes off the source, leaving 480 for 960. The
// tests for more than zero also guard the divisions.
void ClipToBackBuffer(RECT& source, RECT& destination, const D3D11_TEXTURE2D_DESC& back)
{
    LONG w = static_cast<LONG>(back.Width);
    LONG h = static_cast<LONG>(back.Height);
    if (destination.right > w && destination.right > 0) {
        source.right -= (destination.right - w) * source.right / destination.right;
        destination.right = w;
    }
    if (destination.bottom > h && destination.bottom > 0) {
        source.bottom -= (destination.bottom - h) * source.bottom / destination.bottom;
        destination.bottom = h;
    }
}

void ResizeToClient(int index)
{
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    RECT client = {};
    // The main window's size comes from the rectangle that the window code keeps; other targets
    // are asked for theirs.
    if (index == 0) {
        client = WindowState.ClientScreenRect;
    } else {
        WinAPI.GetClientRect(target.Window, &client);
    }
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    // An empty client area, as a minimised window has, can't size a back buffer, so the old one
    // stays.
    if (width == 0 || height == 0) return;
    if (width == static_cast<int>(target.BackBufferDesc.Width) && height == static_cast<int>(target.BackBufferDesc.Height)) {
        return;
    }
    // The virtual screen must exist before the resize. When it is made here for the first time,
    // its set-up copies the present back buffer into it, and resizing would lose that picture.
    Graphics_D3D11_SetupSubBackBuffer();
    Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(index, width, height);
}

int ScreenSampleCount(UINT* count, UINT* quality)
{
    *count = 1;
    *quality = 0;
    // Count 1 and quality 0 are already stored at this point, so callers can use both values even
    // when the result is 0.
    if (GraphicsState.MultiSampleCount <= 1 || D3D11DeviceState.FeatureLevel < D3D_FEATURE_LEVEL_10_0) return 0;
    *count = static_cast<UINT>(GraphicsState.MultiSampleCount);
    *quality = static_cast<UINT>(GraphicsState.MultiSampleQuality);
    // The device may lower the requested count. The result is judged by the fitted count, so a
    // request that ends at 1 is treated as no multisampling.
    D3D11Device_FitMultiSampleCountAndQuality(ScreenFormat, count, quality, 0);
    return *count > 1 ? 1 : 0;
}

int SubBackBufferFail(const wchar_t* format, DXGI_FORMAT texture)
{
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    Log_AddFormatW(format, static_cast<int>(texture), sub.Width, sub.Height);
    return -1;
}

bool Supports2D(DXGI_FORMAT format)
{
    UINT support = 0;
    return D3D11Device_CheckFormatSupport(format, &support) >= 0 && (support & D3D11_FORMAT_SUPPORT_TEXTURE2D) != 0;
}

DXGI_FORMAT FiveFiveFiveTextureFormat()
{
    // B5G5R5A1 comes first because it can hold 5:5:5 pixels as they are. The fallbacks need a
    // conversion, which UserScreenTextureFormat reports by comparing the format returned here.
    if (Supports2D(DXGI_FORMAT_B5G5R5A1_UNORM)) return DXGI_FORMAT_B5G5R5A1_UNORM;
    if (Supports2D(DXGI_FORMAT_B5G6R5_UNORM)) return DXGI_FORMAT_B5G6R5_UNORM;
    return D3D11Formats.Roles[ColorRoleAlphaTest16];
}

// The texture an application's screen image is uploaded into, and whether its
// pixels must be converted on the way.
DXGI_FORMAT UserScreenTextureFormat(int userFormat, int* convert)
{
    DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM;
    switch (userFormat) {
    case 0:
        format = D3D11Formats.Roles[ColorRole16];
        *convert = format != DXGI_FORMAT_B5G6R5_UNORM;
        return format;
    // Formats 1 and 2 share the same choice of texture, but format 1 is converted even when
    // B5G5R5A1 is available, while format 2 is then copied as it is.
    case 1:
        *convert = 1;
        return FiveFiveFiveTextureFormat();
    case 2:
        format = FiveFiveFiveTextureFormat();
        *convert = format != DXGI_FORMAT_B5G5R5A1_UNORM;
        return format;
    case 4:
        *convert = !Supports2D(DXGI_FORMAT_B8G8R8A8_UNORM);
        return *convert ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    // Values without a case of their own are uploaded as R8G8B8A8 without conversion.
    default:
        *convert = 0;
        return format;
    }
}

int TextureBytesPerPixel(DXGI_FORMAT format)
{
    // Lists the 16-bit formats and counts anything else as 4 bytes. A new screen format of another
    // size has to be added here, or the conversion buffer and its pitch come out wrong.
    return format == DXGI_FORMAT_B5G6R5_UNORM || format == DXGI_FORMAT_B5G5R5A1_UNORM ||
                   format == DXGI_FORMAT_B4G4R4A4_UNORM
               ? 2
               : 4;
}

int UserImageBytesPerPixel(int userFormat)
{
    return userFormat <= 2 ? 2 : 4;
}

int ReserveConversionBuffer(SUB_BACK_BUFFER_STATE& sub)
{
    // Width is widened to size_t first, so the whole product is worked out in that type. Width,
    // height and format of the virtual screen must be set before this call.
    size_t bytes = static_cast<size_t>(sub.Width) * sub.Height * TextureBytesPerPixel(sub.Format);
    sub.ConversionBuffer = Memory_AllocZero(bytes, HV_HERE);
    return sub.ConversionBuffer != nullptr ? 0 : -1;
}

// Uploads the application's screen image into the virtual screen, through the
// conversion buffer when the texture holds another format.
void UploadUserScreenImage(SUB_BACK_BUFFER_STATE& sub)
{
    int userFormat = GraphicsState.UserScreenBufferFormat;
    const void* pixels = GraphicsState.UserScreenBuffer;
    // The application's rows are taken as tightly packed: 640 pixels in format 0 make a pitch of
    // 1280 bytes.
    UINT pitch = static_cast<UINT>(sub.Width * UserImageBytesPerPixel(userFormat));
    // The buffer is reserved only when the texture format differs from the application's pixels,
    // so its presence is the test for converting. After the conversion, pixels and pitch describe
    // the buffer and the upload below is the same for both cases.
    if (sub.ConversionBuffer != nullptr) {
        RECT all = {0, 0, sub.Width, sub.Height};
        int destinationPitch = sub.Width * TextureBytesPerPixel(sub.Format);
        BaseImage_ConvertBlt(sub.ConversionBuffer, destinationPitch, Graphics_D3D11_GetDxgiColorFormat(sub.Format), pixels,
                             static_cast<int>(pitch), Graphics_GetStandardColorFormat(userFormat), nullptr, 0, nullptr,
                             POINT{0, 0}, &all, 0, 0, 0, 0, 0, 0, 0, 0);
        pixels = sub.ConversionBuffer;
        pitch = static_cast<UINT>(destinationPitch);
    }
    D3D11_BOX box = {0, 0, 0, static_cast<UINT>(sub.Width), static_cast<UINT>(sub.Height), 1};
    D3D11DeviceContext_UpdateSubresource(sub.Texture, 0, &box, pixels, pitch, 0);
}

} // namespace

int Graphics_D3D11_DepthBuffer_Setup()
{
    if (!D3D11_IsDeviceCreated()) return -1;
    // The old buffer is dropped first, so calling this again after a change of size, depth or
    // sample count replaces it.
    Graphics_D3D11_DepthBuffer_Release();
    Log_AddTextW(L"深度バッファを作成します.... ");
    D3D11_SCREEN_BUFFERS& s = D3D11Screen;
    GetMainScreenSize(&s.DepthWidth, &s.DepthHeight);
    // The default of 16 is stored in D3D11Screen, so DepthFormat and later set-ups see it too.
    if (s.DepthBits == 0) s.DepthBits = 16;
    UINT count = 1;
    UINT quality = 0;
    // Direct3D needs the same sample count in colour and depth targets bound together. The virtual
    // screen asks the same function, which keeps both in agreement as long as the settings don't
    // change between the two set-ups.
    ScreenSampleCount(&count, &quality);
    const D3D11_DEPTH_FORMAT& format = DepthFormat();
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = s.DepthWidth;
    desc.Height = s.DepthHeight;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format.Texture;
    desc.SampleDesc = DXGI_SAMPLE_DESC{count, quality};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
    view.Format = format.DepthView;
    // The view dimension has to match the texture: a texture with more than one sample accepts
    // only the multisample form.
    view.ViewDimension = count > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    const wchar_t* failure = nullptr;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &s.DepthTexture) < 0) {
        failure = L"深度バッファ用 Texture2D の作成に失敗しました\n";
    } else if (D3D11Device_CreateDepthStencilView(s.DepthTexture, &view, &s.DepthView) < 0) {
        failure = L"深度バッファ用 DepthStencilView の作成に失敗しました\n";
    }
    // Both creation failures end here, so a texture made before its view failed is released as
    // well.
    if (failure != nullptr) {
        Graphics_D3D11_DepthBuffer_Release();
        Log_AddTextW(failure);
        return -1;
    }
    // A new buffer holds no depth yet: bound and at the far plane, it is ready for drawing before any clear.
    Graphics_D3D11_StateCache_SetDepthTarget(s.DepthTexture, s.DepthView);
    D3D11DeviceContext_ClearDepthStencilView(s.DepthView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    Log_AddTextW(L"成功\n");
    return 0;
}

void Graphics_D3D11_DepthBuffer_Release()
{
    D3D11_ReleaseObject(D3D11Screen.DepthView, D3D11DepthStencilView_Release);
    D3D11_ReleaseObject(D3D11Screen.DepthTexture, D3D11Texture2D_Release);
}

int Graphics_D3D11_GeneralVertexBuffer_Grow(uint32_t bytes)
{
    D3D11_SCREEN_BUFFERS& s = D3D11Screen;
    // The buffer grows but doesn't shrink. A plain blit needs 4 * 24 = 96 bytes and a custom one 4
    // * 72 = 288, so after one custom blit both sizes fit. Growing discards the old contents, so
    // users have to write their vertices after this call.
    if (s.GeneralVertexBuffer != nullptr && s.GeneralVertexBytes >= bytes) return 0;
    Graphics_D3D11_GeneralVertexBuffer_Release();
    return Graphics_D3D11_CreateGeneralBuffer(bytes, D3D11_BIND_VERTEX_BUFFER,
                                             L"汎用描画用の頂点バッファの作成に失敗しました( サイズ %d byte )\n",
                                             &s.GeneralVertexBuffer, &s.GeneralVertexBytes);
}

// The state cache lets go of the buffer before it goes.
int Graphics_D3D11_GeneralVertexBuffer_Release()
{
    if (D3D11Screen.GeneralVertexBuffer != nullptr && D3D11State.VertexBuffer == D3D11Screen.GeneralVertexBuffer) {
        Graphics_D3D11_StateCache_SetVertexBuffer(nullptr, 0);
    }
    D3D11_ReleaseObject(D3D11Screen.GeneralVertexBuffer, D3D11Buffer_Release);
    D3D11Screen.GeneralVertexBytes = 0;
    return 0;
}

int Graphics_D3D11_SetupSubBackBuffer()
{
    SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    // An existing texture ends the call at once with success, which lets the present and resize
    // paths call this every time.
    if (sub.Texture != nullptr) return 0;
    if (!D3D11_IsDeviceCreated()) return -1;
    // A set-up that failed part way left what it made before the failure: it goes now, not leaked.
    Graphics_D3D11_ReleaseSubBackBuffer();
    // Draws still waiting belong to the target bound until now, and must be in its picture before
    // that picture is copied further down.
    Graphics_D3D11_StateCache_Flush();
    GetMainScreenSize(&sub.Width, &sub.Height);
    // With a screen buffer supplied by the application, the texture is only a source for the
    // present. It then gets no multisampling, no render-target view and no place as the draw
    // target.
    int user = GraphicsState.UserScreenBuffer != nullptr;
    int convert = 0;
    sub.Format = user ? UserScreenTextureFormat(GraphicsState.UserScreenBufferFormat, &convert) : ScreenFormat;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = sub.Width;
    desc.Height = sub.Height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = ScreenFormat;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    UINT count = 1;
    UINT quality = 0;
    // With multisampling there are two textures: drawing goes into the multisampled one, and
    // sub.Texture receives the resolved picture at each present.
    if (!user && ScreenSampleCount(&count, &quality)) {
        desc.SampleDesc = DXGI_SAMPLE_DESC{count, quality};
        if (D3D11Device_CreateTexture2D(&desc, nullptr, &sub.MultiSampleTexture) < 0) {
            sub.MultiSampleTexture = nullptr;
            return SubBackBufferFail(L"サブバックバッファマルチサンプリング用テクスチャの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                                     ScreenFormat);
        }
    }
    if (user) {
        desc.Format = sub.Format;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        if (convert && ReserveConversionBuffer(sub) < 0) {
            Log_AddTextW(L"サブバックバッファへのテクスチャ転送用のメモリ確保に失敗しました\n");
            return -1;
        }
    }
    // The sample count goes back to 1, because this texture is the destination of the resolve and
    // the source that the blit reads.
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &sub.Texture) < 0) {
        sub.Texture = nullptr;
        return SubBackBufferFail(L"サブバックバッファ用テクスチャの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                                 sub.Format);
    }
    ID3D11Texture2D* drawn = sub.MultiSampleTexture != nullptr ? sub.MultiSampleTexture : sub.Texture;
    if (!user) {
        D3D11_RENDER_TARGET_VIEW_DESC target = {};
        target.Format = ScreenFormat;
        target.ViewDimension =
            sub.MultiSampleTexture != nullptr ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
        if (D3D11Device_CreateRenderTargetView(drawn, &target, &sub.TargetView) < 0) {
            sub.TargetView = nullptr;
            return SubBackBufferFail(L"サブバックバッファ用レンダーターゲットビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                                     ScreenFormat);
        }
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC resource = {};
    resource.Format = sub.Format;
    resource.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    resource.Texture2D.MipLevels = 1;
    if (D3D11Device_CreateShaderResourceView(sub.Texture, &resource, &sub.ResourceView) < 0) {
        sub.ResourceView = nullptr;
        return SubBackBufferFail(L"サブバックバッファ用シェーダーリソースビューの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                                 sub.Format);
    }
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    if (!user && main.BackBuffer != nullptr) {
        RECT copy = {0, 0, static_cast<LONG>(main.BackBufferDesc.Width < static_cast<UINT>(sub.Width) ? main.BackBufferDesc.Width : sub.Width),
                     static_cast<LONG>(main.BackBufferDesc.Height < static_cast<UINT>(sub.Height) ? main.BackBufferDesc.Height : sub.Height)};
        // Brings over what was drawn straight into the back buffer before the virtual screen
        // existed, unscaled and limited to the common area: a 640 x 480 back buffer and an 800 x
        // 600 screen share 640 x 480. The blit can write into a multisampled target, which
        // CopyResource can't do from a single-sampled source.
        Graphics_D3D11_SimpleTransferBlt(main.BackBuffer, main.BackBufferSRV, &copy, drawn, sub.TargetView, &copy,
                                         0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    const float black[4] = {0, 0, 0, 0};
    // The back buffer is cleared only after its picture has been carried over.
    if (main.BackBufferRTV != nullptr) D3D11DeviceContext_ClearRenderTargetView(main.BackBufferRTV, black);
    if (user) return 0;
    // ForceResend is raised for this one call, so that the new target is sent to the device, and
    // lowered directly after it so that later calls aren't affected.
    D3D11State.Draw.ForceResend = 1;
    Graphics_D3D11_StateCache_SetRenderTarget(drawn, sub.TargetView, 0);
    D3D11State.Draw.ForceResend = 0;
    return 0;
}

int Graphics_D3D11_ReleaseSubBackBuffer()
{
    SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    // The one-colour record describes the texture that is about to go. Left valid, it could be
    // taken as true for a new texture whose view has the same address.
    D3D11Screen.Uniform.Valid = 0;
    D3D11_ReleaseObject(sub.ResourceView, D3D11ShaderResourceView_Release);
    D3D11_ReleaseObject(sub.TargetView, D3D11RenderTargetView_Release);
    D3D11_ReleaseObject(sub.MultiSampleTexture, D3D11Texture2D_Release);
    D3D11_ReleaseObject(sub.Texture, D3D11Texture2D_Release);
    if (sub.ConversionBuffer != nullptr) Memory_Free(sub.ConversionBuffer);
    sub.ConversionBuffer = nullptr;
    return 0;
}

int Graphics_D3D11_SimpleTransferBlt_Setup()
{
    D3D11_SCREEN_BUFFERS& s = D3D11Screen;
    Log_AddTextW(L"画像の単純転送処理の初期化... ");
    // The null tests let a later call skip objects that exist. The indices are a contract with the
    // blit: blend 0 overwrites and 1 mixes by alpha; sampler 0 is nearest with clamp, 1 linear
    // with clamp and 2 nearest with wrap.
    if (s.TransferBlend[0] == nullptr) {
        if (CreateTransferBlend(0, &s.TransferBlend[0]) < 0) {
            return TransferSetupFail(L"単純転送用の ID3D11BlendState の作成に失敗しました\n");
        }
        if (CreateTransferBlend(1, &s.TransferBlend[1]) < 0) {
            return TransferSetupFail(L"単純アルファブレンド転送用の ID3D11BlendState の作成に失敗しました\n");
        }
    }
    if (s.TransferSampler[0] == nullptr &&
        CreateTransferSampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, &s.TransferSampler[0]) < 0) {
        return TransferSetupFail(L"最近点サンプリング単純転送用の ID3D11SamplerState の作成に失敗しました\n");
    }
    if (s.TransferSampler[1] == nullptr &&
        CreateTransferSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, &s.TransferSampler[1]) < 0) {
        return TransferSetupFail(L"バイリニア補間単純転送用の ID3D11SamplerState の作成に失敗しました\n");
    }
    if (s.TransferSampler[2] == nullptr &&
        CreateTransferSampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, &s.TransferSampler[2]) < 0) {
        return TransferSetupFail(L"最近点サンプリング及びWRAP単純転送用の ID3D11SamplerState の作成に失敗しました\n");
    }
    if (s.TransferRasterizer == nullptr) {
        // Back faces are culled and clockwise counts as front, which suits the blit's strip order
        // of top left, top right, bottom left. The scissor test is off, so the clip rectangle of
        // normal drawing can't cut the copied picture.
        D3D11_RASTERIZER_DESC desc = {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
        if (D3D11Device_CreateRasterizerState(&desc, &s.TransferRasterizer) < 0) {
            return TransferSetupFail(L"単純転送用の ID3D11RasterizerState の作成に失敗しました\n");
        }
    }
    if (s.TransferDepthStencil == nullptr) {
        const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                                 D3D11_COMPARISON_ALWAYS};
        // Depth and stencil tests are off and depth writes are masked, as the blit binds no depth
        // buffer and has to cover its whole rectangle.
        D3D11_DEPTH_STENCIL_DESC desc = {FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS, FALSE, 0xFF, 0xFF,
                                         keep, keep};
        if (D3D11Device_CreateDepthStencilState(&desc, &s.TransferDepthStencil) < 0) {
            return TransferSetupFail(L"単純転送用の ID3D11DepthStencilState の作成に失敗しました\n");
        }
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

int Graphics_D3D11_SimpleTransferBlt_Release()
{
    D3D11_SCREEN_BUFFERS& s = D3D11Screen;
    for (ID3D11SamplerState*& sampler : s.TransferSampler) D3D11_ReleaseObject(sampler, D3D11SamplerState_Release);
    D3D11_ReleaseObject(s.TransferRasterizer, D3D11RasterizerState_Release);
    D3D11_ReleaseObject(s.TransferDepthStencil, D3D11DepthStencilState_Release);
    for (ID3D11BlendState*& blend : s.TransferBlend) D3D11_ReleaseObject(blend, D3D11BlendState_Release);
    return 0;
}

int Graphics_D3D11_SimpleTransferBlt(ID3D11Texture2D* source, ID3D11ShaderResourceView* sourceView,
                                     const RECT* sourceRect, ID3D11Texture2D* destination,
                                     ID3D11RenderTargetView* destinationView, const RECT* destinationRect,
                                     int bilinear, int alphaBlend, ID3D11VertexShader* vertexShader,
                                     ID3D11PixelShader* pixelShader, ID3D11Texture2D* blend,
                                     ID3D11ShaderResourceView* blendView, const RECT* blendRect,
                                     const void* customVertices, ID3D11Texture2D* third,
                                     ID3D11ShaderResourceView* thirdView, uint8_t wrapThird)
{
    D3D11_SCREEN_BUFFERS& s = D3D11Screen;
    // Waiting draws may read the destination or write to the source, so they go out first, under
    // the state they were collected for.
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    D3D11_TEXTURE2D_DESC sourceDesc = {};
    D3D11_TEXTURE2D_DESC destinationDesc = {};
    D3D11_TEXTURE2D_DESC blendDesc = {};
    D3D11Texture2D_GetDesc(source, &sourceDesc);
    D3D11Texture2D_GetDesc(destination, &destinationDesc);
    if (blend != nullptr) D3D11Texture2D_GetDesc(blend, &blendDesc);
    RECT from = sourceRect != nullptr ? *sourceRect : WholeTexture(sourceDesc);
    RECT to = destinationRect != nullptr ? *destinationRect : WholeTexture(destinationDesc);
    RECT mix = blendRect != nullptr ? *blendRect : WholeTexture(blendDesc);
    float dw = static_cast<float>(destinationDesc.Width);
    float dh = static_cast<float>(destinationDesc.Height);
    // Maps destination pixels to clip space with y turned over: on a 640 x 480 target x = 160
    // gives 160 / 640 * 2 - 1 = -0.5, and y = 0 gives +1, the top.
    auto clipX = [dw](float x) { return x / dw * 2.0f - 1.0f; };
    auto clipY = [dh](float y) { return -(y / dh * 2.0f - 1.0f); };
    const int custom = customVertices != nullptr ? 1 : 0;
    float vertices[4][CUSTOM_TRANSFER_FLOATS] = {};
    if (custom) {
        const float* in = static_cast<const float*>(customVertices);
        for (int i = 0; i < 4; i++, in += CALLER_VERTEX_FLOATS) {
            vertices[i][0] = clipX(in[0]);
            vertices[i][1] = clipY(in[1]);
            // Only the position is converted from destination pixels. The sixteen coordinates are
            // passed on as given, not divided by a texture size, so the caller supplies them in
            // the units its shader expects.
            for (int k = 0; k < 16; k++) vertices[i][2 + k] = in[5 + k];
        }
    } else {
        // The corners run top left, top right, bottom left, bottom right, the order a triangle
        // strip needs. The source and blend arrays below must keep the same order.
        const LONG xs[4] = {to.left, to.right, to.left, to.right};
        const LONG ys[4] = {to.top, to.top, to.bottom, to.bottom};
        const LONG us[4] = {from.left, from.right, from.left, from.right};
        const LONG vs[4] = {from.top, from.top, from.bottom, from.bottom};
        const LONG bu[4] = {mix.left, mix.right, mix.left, mix.right};
        const LONG bv[4] = {mix.top, mix.top, mix.bottom, mix.bottom};
        for (int i = 0; i < 4; i++) {
            float* v = vertices[i];
            v[0] = clipX(static_cast<float>(xs[i]));
            v[1] = clipY(static_cast<float>(ys[i]));
            // Coordinates are plain pixel edges divided by the size, with no half-texel shift.
            // Direct3D 11 has its pixel centres at .5, so an unscaled blit samples each texel at
            // its centre.
            v[2] = us[i] / static_cast<float>(sourceDesc.Width);
            v[3] = vs[i] / static_cast<float>(sourceDesc.Height);
            v[4] = blend != nullptr ? bu[i] / static_cast<float>(blendDesc.Width) : 0.0f;
            v[5] = blend != nullptr ? bv[i] / static_cast<float>(blendDesc.Height) : 0.0f;
        }
    }
    const UINT stride = (custom ? CUSTOM_TRANSFER_FLOATS : PLAIN_TRANSFER_FLOATS) * sizeof(float);
    // If the buffer can't grow or be mapped, the blit gives up before binding anything, so nothing
    // has to be put back. The result is 0 in that case too.
    if (Graphics_D3D11_GeneralVertexBuffer_Grow(stride * 4) < 0) return 0;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Discarding gives fresh memory on each blit, so the vertices of an earlier one that the GPU
    // hasn't read yet aren't overwritten.
    if (D3D11DeviceContext_Map(s.GeneralVertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0 ||
        mapped.pData == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(mapped.pData);
    // The local rows are 18 floats apart for both kinds of vertex. Copying one stride per row
    // packs a plain vertex to its first 6 floats.
    for (int i = 0; i < 4; i++) std::memcpy(out + i * stride, vertices[i], stride);
    D3D11DeviceContext_Unmap(s.GeneralVertexBuffer, 0);

    ID3D11SamplerState* sampler = s.TransferSampler[bilinear ? 1 : 0];
    // The target is bound before the source view. At present the source is the virtual screen,
    // which may still be the render target, and Direct3D would put null in the resource slot while
    // it is. No depth view is bound, so its size and sample count needn't match the destination.
    D3D11DeviceContext_OMSetRenderTargets(1, &destinationView, nullptr);
    D3D11DeviceContext_PSSetShaderResources(0, 1, &sourceView);
    if (blendView != nullptr) D3D11DeviceContext_PSSetShaderResources(1, 1, &blendView);
    if (thirdView != nullptr) D3D11DeviceContext_PSSetShaderResources(2, 1, &thirdView);
    // The viewport spans the whole destination, because the clip positions were worked out against
    // its full size and not against destinationRect.
    const D3D11_VIEWPORT viewport = {0, 0, dw, dh, 0.0f, 1.0f};
    D3D11DeviceContext_RSSetViewports(1, &viewport);
    D3D11DeviceContext_PSSetSamplers(0, 1, &sampler);
    if (blend != nullptr) D3D11DeviceContext_PSSetSamplers(1, 1, &sampler);
    // The wrapping sampler takes the nearest texel whatever bilinear says, so wrapThird also turns
    // smoothing off for the third texture.
    if (third != nullptr) D3D11DeviceContext_PSSetSamplers(2, 1, wrapThird ? &s.TransferSampler[2] : &sampler);
    D3D11DeviceContext_RSSetState(s.TransferRasterizer);
    D3D11DeviceContext_OMSetDepthStencilState(s.TransferDepthStencil, 0);
    const FLOAT factor[4] = {0, 0, 0, 0};
    D3D11DeviceContext_OMSetBlendState(s.TransferBlend[alphaBlend ? 1 : 0], factor, 0xFFFFFFFF);
    D3D11DeviceContext_IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    // Layout, default shader and stride all follow the same custom flag. A caller's own vertex
    // shader has to accept the layout picked here: two coordinate pairs without custom vertices,
    // eight with them.
    D3D11DeviceContext_IASetInputLayout(Graphics_D3D11_SimpleTransferInputLayout(custom));
    D3D11DeviceContext_VSSetShader(vertexShader != nullptr ? vertexShader : Graphics_D3D11_SimpleTransferVertexShader(custom),
                                   nullptr, 0);
    D3D11DeviceContext_PSSetShader(pixelShader != nullptr ? pixelShader : Graphics_D3D11_SimpleTransferPixelShader(),
                                   nullptr, 0);
    UINT offset = 0;
    D3D11DeviceContext_IASetVertexBuffers(0, 1, &s.GeneralVertexBuffer, &stride, &offset);
    D3D11DeviceContext_Draw(4, 0);
    GraphicsState.DrawCallCount++;
    RestoreCachedState(blend != nullptr, blendView != nullptr, thirdView != nullptr);
    return 0;
}

namespace {

// The single-sampled virtual screen drawn by the library alone.
bool UniformScreenTracked(ID3D11RenderTargetView* view)
{
    // The one-colour shortcut depends on the pixel write count noticing every change. It is
    // therefore refused for a multisampled screen, for an application's own buffer and once a
    // native object has been handed out.
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    return view != nullptr && view == sub.TargetView && sub.MultiSampleTexture == nullptr &&
           GraphicsState.UserScreenBuffer == nullptr && !D3D11Screen.Uniform.NativeHandedOut;
}

bool ScreenIsUniform()
{
    const UNIFORM_SCREEN_STATE& u = D3D11Screen.Uniform;
    // The record holds only while the write count equals the one noted with it. A draw doesn't
    // have to report anything here: the moved count ends the match.
    return u.Valid && UniformScreenTracked(D3D11Screen.Sub.TargetView) &&
           u.Writes == D3D11DeviceContext_PixelWriteCount();
}

} // namespace

bool Graphics_D3D11_ScreenHoldsColor(ID3D11RenderTargetView* view, const float color[4])
{
    // The colours are compared byte by byte. Values that are equal but stored differently, such as
    // 0.0 and -0.0, count as different.
    return view == D3D11Screen.Sub.TargetView && ScreenIsUniform() &&
           std::memcmp(D3D11Screen.Uniform.Color, color, sizeof(D3D11Screen.Uniform.Color)) == 0;
}

void Graphics_D3D11_NoteScreenCleared(ID3D11RenderTargetView* view, const float color[4])
{
    if (!UniformScreenTracked(view)) return;
    UNIFORM_SCREEN_STATE& u = D3D11Screen.Uniform;
    u.Valid = 1;
    // Call this after the clear has been issued, so that the count noted here already includes it.
    u.Writes = D3D11DeviceContext_PixelWriteCount();
    std::memcpy(u.Color, color, sizeof(u.Color));
}

void Graphics_D3D11_NoteNativeObjectHandedOut()
{
    // This flag goes up and isn't lowered here. Whoever holds the object can write to the screen
    // without moving the pixel write count, so the one-colour record can't be relied on from then
    // on.
    D3D11Screen.Uniform.NativeHandedOut = 1;
}

// The common case: the whole virtual screen onto a back buffer of its size and
// format, unscaled. A copy of the texture gives the pixels the transfer blit
// gives at 1:1, without drawing a full-screen quad.
bool IsUnscaledCopy(const SUB_BACK_BUFFER_STATE& sub, const SWAP_CHAIN_TARGET& target, const RECT& source,
                    const RECT& destination)
{
    // CopyResource needs equal size, format, sample count, mip levels and array size, and it
    // copies whole textures, so both rectangles must also cover the full screen. An application's
    // 16-bit screen, for example, fails the format test against a 32-bit back buffer and goes
    // through the blit.
    const D3D11_TEXTURE2D_DESC& back = target.BackBufferDesc;
    const RECT whole = {0, 0, sub.Width, sub.Height};
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    return back.Width == static_cast<UINT>(sub.Width) && back.Height == static_cast<UINT>(sub.Height) &&
           back.Format == sub.Format && back.SampleDesc.Count == 1 && back.MipLevels == 1 && back.ArraySize == 1 &&
           same(source, whole) && same(destination, whole);
}

// The virtual screen (or its valid area) scaled into the target's back buffer;
// -1 for an empty valid area.
int CopyToBackBuffer(SUB_BACK_BUFFER_STATE& sub, SWAP_CHAIN_TARGET& target)
{
    RECT source;
    if (!PresentSource(sub, &source)) return -1;
    // The destination is worked out for the full screen size even when source is a smaller valid
    // area, so that area is stretched to fill it. This call may also replace source, and clipping
    // has to come after it.
    RECT destination = PresentDestination(sub.Width, sub.Height, &source);
    ClipToBackBuffer(source, destination, target.BackBufferDesc);
    // When the sizes differ the picture may leave borders, so the back buffer is first filled with
    // the background colour. Equal sizes go without this clear.
    if (static_cast<UINT>(sub.Width) != target.BackBufferDesc.Width ||
        static_cast<UINT>(sub.Height) != target.BackBufferDesc.Height) {
        const float background[4] = {GraphicsState.ClearRed / 255.0f, GraphicsState.ClearGreen / 255.0f,
                                     GraphicsState.ClearBlue / 255.0f, GraphicsState.ClearAlpha / 255.0f};
        D3D11DeviceContext_ClearRenderTargetView(target.BackBufferRTV, background);
    }
    if (GraphicsState.UserScreenBuffer != nullptr) UploadUserScreenImage(sub);
    // The copy and the blit both read sub.Texture, so the samples have to be resolved into it
    // before either path is taken.
    if (sub.MultiSampleTexture != nullptr) {
        D3D11DeviceContext_ResolveSubresource(sub.Texture, 0, sub.MultiSampleTexture, 0, ScreenFormat);
    }
    if (IsUnscaledCopy(sub, target, source, destination)) {
        // A screen of one colour gives the back buffer the same bytes through a clear.
        if (ScreenIsUniform()) {
            D3D11DeviceContext_ClearRenderTargetView(target.BackBufferRTV, D3D11Screen.Uniform.Color);
            // Clearing the back buffer can move the write count although the virtual screen hasn't
            // changed. Noting the count again keeps the record valid for the next present.
            D3D11Screen.Uniform.Writes = D3D11DeviceContext_PixelWriteCount();
            return 0;
        }
        D3D11DeviceContext_CopyResource(target.BackBuffer, sub.Texture);
        return 0;
    }
    // Scaling mode 0 smooths; any other (the 320 x 240 emulation, pixel art) samples the nearest pixel.
    int smooth = GraphicsState.FullScreenScalingFilter == 0 ? 1 : 0;
    Graphics_D3D11_SimpleTransferBlt(sub.Texture, sub.ResourceView, &source, target.BackBuffer, target.BackBufferRTV,
                                     &destination, smooth, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0);
    return 0;
}

namespace {

// The virtual screen where the present needs it, and what waits to be drawn drawn into it.
void PrepareVirtualScreen()
{
    // Only full-screen mode 2, with no valid area and no application buffer, can do without the
    // virtual screen. Drawing then goes straight to the back buffer unless a virtual screen was
    // made earlier.
    if (Window_IsWindowed() || GraphicsState.FullScreenResolutionModeInEffect != 2 || GraphicsState.PresentSourceRectEnabled ||
        GraphicsState.UserScreenBuffer != nullptr) {
        Graphics_D3D11_SetupSubBackBuffer();
    }
    Graphics_D3D11_StateCache_Flush();
}

} // namespace

int Graphics_D3D11_PrepareBackBuffer(int index)
{
    PrepareVirtualScreen();
    // The resize comes after waiting draws have been sent, so they are part of the picture that is
    // kept.
    ResizeToClient(index);
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    // Without a virtual screen the picture is already in the back buffer, so there is nothing to
    // copy and the call succeeds.
    if (sub.Texture == nullptr || target.BackBuffer == nullptr) return 0;
    return CopyToBackBuffer(sub, target);
}

int Graphics_D3D11_Present()
{
    WinAPI_EnsureLoaded();
    if (!D3D11_IsDeviceCreated()) return -1;
    if (!Window_PresentAllowed()) return 0;
    int index = D3D11Backend.OutputTarget;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    if (!WinAPI.IsWindow(target.Window)) {
        // With the window gone there is nothing to show, but waiting draws are still sent so that
        // they don't pile up.
        PrepareVirtualScreen();
        return 0;
    }
    if (Graphics_D3D11_PrepareBackBuffer(index) < 0) return -1;
    if (WindowShapeState.LayeredColorKey || WindowShapeState.LayeredAlpha) {
        // A layered window is updated from the back screen and doesn't pass through the swap
        // chain's present, so the wait for the vertical blank has to be made separately. It uses
        // the output of the main target.
        if (!GraphicsState.VSyncOff) WaitForVerticalBlank(D3D11Backend.Targets[0]);
        if (Graphics_UpdateLayeredWindowFromBackScreen() < 0) return -1;
    } else if (target.SwapChain != nullptr) {
        if (DXGISwapChain_Present(target.SwapChain, GraphicsState.VSyncOff ? 0 : 1, 0) < 0) return -1;
        // Present can return at once for a window that isn't visible. The extra wait keeps a
        // program that runs in the background at the screen's pace while it is minimised.
        if (WindowState.Settings.RunInBackground && !GraphicsState.VSyncOff && WindowState.Minimised) {
            WaitForVerticalBlank(target);
        }
    }
    Graphics_D3D11_RefreshDrawMode();
    return 0;
}

int Graphics_D3D11_SetDrawTargetScreen(int screen)
{
    WinAPI_EnsureLoaded();
    if (screen == FrontScreen && WindowState.MainWindow != nullptr) {
        // Setting a timer again with the same window and id replaces it, so repeated calls don't
        // add timers. Choosing another screen doesn't stop it here; the timer procedure notices
        // the change and doesn't start it again.
        WinAPI.SetTimer(WindowState.MainWindow, RepaintTimerId, RepaintMilliseconds, Graphics_D3D11_RepaintTimerProc);
    }
    return 0;
}

// Shows the front screen again every 32 ms for as long as it stays the draw target.
void CALLBACK Graphics_D3D11_RepaintTimerProc(HWND window, UINT, UINT_PTR, DWORD)
{
    WinAPI_EnsureLoaded();
    // Each tick stops the timer and starts it again at the end, so the 32 ms count from the end of
    // a repaint and each early return ends the series.
    WinAPI.KillTimer(window, RepaintTimerId);
    if (GraphicsDrawState.RenderTargets[0] != FrontScreen || GraphicsDrawState.RenderTargetSurfaces[0] != 0) return;
    // A layered window is updated by its own presents; the timer stops with it.
    if (WindowShapeState.LayeredColorKey || WindowShapeState.LayeredAlpha) return;
    // An inactive window only skips the repaint; the timer goes on and repainting resumes when the
    // window is active again.
    if (WindowState.Active) RepaintScreen();
    WinAPI.SetTimer(window, RepaintTimerId, RepaintMilliseconds, Graphics_D3D11_RepaintTimerProc);
}

int Graphics_D3D11_SetOutputWindow(HWND window, double scaleX, double scaleY)
{
    WinAPI_EnsureLoaded();
    D3D11Screen.OutputScaleX = scaleX;
    D3D11Screen.OutputScaleY = scaleY;
    if (window != nullptr && !WinAPI.IsWindow(window)) return -1;
    // A null window goes back to the main output window, with 1 as the second argument in place of
    // 0.
    int index = window != nullptr ? Graphics_D3D11_SwapChainTarget_Setup(window, 0)
                                  : Graphics_D3D11_SwapChainTarget_Setup(Window_GetOutputHWND(), 1);
    // A target other than the main one needs the virtual screen as its source. OutputTarget
    // changes only after both steps succeed, so a failure leaves the present on the earlier
    // window.
    if (index < 0 || (index > 0 && Graphics_D3D11_SetupSubBackBuffer() < 0)) return -1;
    D3D11Backend.OutputTarget = index;
    return 0;
}

ID3D11Texture2D* Graphics_D3D11_GetBackBufferTexture2D()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    // What a pending masked draw holds belongs in the picture handed out.
    Mask_ClosePendingDraw();
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    // With multisampling the caller gets the texture that is drawn into, with its samples
    // unresolved. Without a virtual screen the main back buffer stands in, the same fallback the
    // view getter uses.
    if (sub.MultiSampleTexture != nullptr) return sub.MultiSampleTexture;
    return sub.Texture != nullptr ? sub.Texture : D3D11Backend.Targets[0].BackBuffer;
}

ID3D11RenderTargetView* Graphics_D3D11_GetBackBufferRenderTargetView()
{
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    return sub.TargetView != nullptr ? sub.TargetView : D3D11Backend.Targets[0].BackBufferRTV;
}

ID3D11Texture2D* Graphics_D3D11_GetDepthBufferTexture2D()
{
    return D3D11Screen.DepthTexture;
}

int Graphics_D3D11_DrawObjects_Setup()
{
    // The order matters. Input layouts need the shader bytecode, and the screen objects may make a
    // virtual screen whose set-up runs the transfer blit, which needs the vertex layouts, shaders
    // and transfer states made before it. A failing step returns at once and leaves what the
    // earlier ones made.
    if (Graphics_D3D11_VertexBatch_CreateBuffer() < 0) return -1;
    if (Graphics_D3D11_Shader_Initialize() < 0) return -1;
    if (Graphics_D3D11_ConstantBuffer_CreateBuiltIn() < 0) return -1;
    if (Graphics_D3D11_InputLayout_Create() < 0) return -1;
    // The result isn't checked, so drawing is set up even if this texture can't be made.
    Graphics_D3D11_MaxLuminanceTexture_Setup();
    if (Graphics_D3D11_SimpleTransferBlt_Setup() < 0) return -1;
    if (Graphics_D3D11_ScreenObjects_Setup(0) < 0) return -1;
    // The alternate 3D shaders may have been chosen before the device existed; below 10.0 they cannot run.
    if (D3D11DeviceState.FeatureLevel < D3D_FEATURE_LEVEL_10_0) D3D11Screen.UsePixelLighting = 0;
    Graphics_D3D11_CoreDraw_Reset();
    Graphics_D3D11_StateCache_SetDefaults();
    // Read after the reset above, so that the clip rectangle is set from the draw area as the
    // reset left it.
    const RECT& area = D3D11CoreDraw.DrawArea;
    Graphics_D3D11_SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    D3D11State.Batch.DrawColor = Graphics_D3D11_MakeDrawColor();
    return 0;
}

void Graphics_D3D11_DrawObjects_Release()
{
    MV1_D3D11_ReleaseBoneBuffer();
    Graphics_D3D11_SimpleTransferBlt_Release();
    Graphics_D3D11_Texture_TerminateCommonBuffer();
    Graphics_D3D11_StateCache_ReleaseSamplerStates();
    Graphics_D3D11_StateCache_ReleaseRasterizerStates();
    Graphics_D3D11_StateCache_ReleaseDepthStencilStates();
    Graphics_D3D11_StateCache_ReleaseBlendStates();
    // This may call the state cache to unbind the buffer, so the cache must still be usable at
    // this point.
    Graphics_D3D11_GeneralVertexBuffer_Release();
    Graphics_D3D11_GeneralIndexBuffer_Release(DXGI_FORMAT_R16_UINT);
    Graphics_D3D11_GeneralIndexBuffer_Release(DXGI_FORMAT_R32_UINT);
    Graphics_D3D11_VertexBatch_ReleaseBuffer();
    if (D3D11_IsDeviceCreated()) Graphics_D3D11_InputLayout_Release();
    // The model layouts are released without a test around the call because the function makes the
    // device check itself.
    Graphics_D3D11_InputLayout_Model_Release();
    if (D3D11_IsDeviceCreated()) Graphics_D3D11_Shader_Terminate();
    Graphics_D3D11_ConstantBuffer_ReleaseBuiltIn();
}

int Graphics_D3D11_ScreenObjects_Setup(int hadSub)
{
    if (Graphics_D3D11_DepthBuffer_Setup() < 0) return -1;
    // hadSub asks for the virtual screen to be made at once, for callers that had one before.
    // Otherwise it is left to the first present in window mode and in full-screen mode 0, while
    // the other modes make it now.
    if (!hadSub && (Window_IsWindowed() || GraphicsState.FullScreenResolutionModeInEffect == 0)) return 0;
    return Graphics_D3D11_SetupSubBackBuffer();
}

void Graphics_D3D11_ScreenObjects_Release()
{
    // Depth buffer and virtual screen go together, since their size and sample count have to agree
    // when they are made again.
    Graphics_D3D11_DepthBuffer_Release();
    Graphics_D3D11_ReleaseSubBackBuffer();
}

} // namespace Harvo

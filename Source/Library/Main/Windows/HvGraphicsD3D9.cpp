// Direct3D 9 back-end: life cycle (set-up, finishing step, reset, release,
// shut-down), the capabilities and formats it reads from the device and how
// it reads the back buffer back, the Z buffer, the colour lookup volume, the
// circle span offsets it measures at start-up, the sub back buffer it draws
// into, the present step, and its body table for the
// platform dispatchers. Owns GRAPHICS_D3D9_STATE D3D9Backend and
// GraphicsD3D9Bodies.
// Calls: HvD3D9Wrap, HvD3D9WrapFlip, HvDirectDraw, HvGraphicsD3D9* (17 files),
// HvGraphicsWin, HvResource, HvWinAPIWrap, HvWindowSettings, HvWindowStyle, ../HvBaseImagePixel, ../HvClock,
// ../HvDraw, ../HvDrawShape, ../HvGraphics, ../HvGraphicsBuiltinTexture, ../HvGraphicsDisplay, ../HvGraphicsGraph,
// ../HvGraphicsPixel, ../HvGraphicsRestore, ../HvGraphicsScreenMode, ../HvGraphicsTransform, ../HvInput,
// ../HvMask, ../HvMemImg, ../HvModelRender, ../HvSystem; reads the records of ../HvGraphicsState.
#include "HvGraphicsD3D9.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9Pool.h"
#include "../HvChar.h"
#include "../HvClock.h"
#include "../HvDraw.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvInput.h"
#include "../HvLog.h"
#include "../HvMask.h"
#include "../HvMemImg.h"
#include "../HvModel.h"
#include "../HvResource.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvDirectDraw.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

GRAPHICS_D3D9_STATE D3D9Backend;

namespace {

int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value) p <<= 1;
    return p;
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

// The capabilities as the graphics core reads them.
void PublishCaps()
{
    const D3DCAPS9& c = D3D9Backend.Caps;
    GRAPHICS_CAPABILITIES& out = GraphicsState.Caps;
    out.RenderTargetCount = c.NumSimultaneousRTs < D3D9_TARGET_COUNT ? static_cast<int>(c.NumSimultaneousRTs)
                                                                     : D3D9_TARGET_COUNT;
    // A device that reports no limit is held to 256.
    out.MaxTextureWidth = c.MaxTextureWidth > 0 ? static_cast<int>(c.MaxTextureWidth) : 256;
    out.MaxTextureHeight = c.MaxTextureHeight > 0 ? static_cast<int>(c.MaxTextureHeight) : 256;
    out.MaxTextureSize = out.MaxTextureWidth < out.MaxTextureHeight ? out.MaxTextureWidth : out.MaxTextureHeight;
    out.MaxPrimitiveCount = static_cast<int>(c.MaxPrimitiveCount);
    out.MaxVertexIndex = static_cast<int>(c.MaxVertexIndex);
    out.TextureSquareOnly = (c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
    out.TexturePow2Required = (c.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
    out.TextureNonPow2Conditional = (c.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? 1 : 0;
    out.BlendOpSupported = (c.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) ? 1 : 0;
    out.SeparateAlphaBlendSupported = (c.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) ? 1 : 0;
    out.PixelCenterCoordinates = 0;
    // The library's and the application's shader programs follow the base shader set-up.
    out.ShadersAvailable = 0;
    out.ApplicationShadersAvailable = 0;
}

// The device at the current settings; a refused Ex device has the plain object tried at the same ones.
int CreateDeviceOnce()
{
    int result = Direct3D9_CreateDevice();
    if (result == -2) {
        if (Direct3D9_Create() != 0) return -1;
        result = Direct3D9_CreateDevice();
    }
    return result == 0 ? 0 : -1;
}

// Refused at the requested mode, the device is tried at 32 bits, then at 800 x 600, then at 1024 x 768;
// not with an application screen buffer, which holds the screen at its own size and depth.
int CreateDeviceWithFallBacks()
{
    if (CreateDeviceOnce() == 0) return 0;
    if (GraphicsState.UserScreenBuffer != nullptr) return -1;
    GraphicsState.ScreenColorBitDepth = 32;
    MemImg_SetDefaultColorType(1);
    if (CreateDeviceOnce() == 0) return 0;
    Graphics_SetMainScreenSize(800, 600);
    if (CreateDeviceOnce() == 0) return 0;
    Graphics_SetMainScreenSize(1024, 768);
    return CreateDeviceOnce();
}

int GetShaderModelLevelBody();

// Full screen at a resolution mode of its own: display positions convert through the monitor of the
// adapter the device runs on.
void RecordFullScreenMonitor()
{
    if (Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() == 0) return;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    HMONITOR monitor = Direct3D9_GetAdapterMonitor(Direct3D9_GetDeviceAdapter());
    if (monitor == nullptr || !GetMonitorInfo_Wrap(monitor, &info)) return;
    GraphicsState.FullScreenDisplayRect = info.rcMonitor;
}

// Multisampling needs the programmable shaders of shader model 2.
void DropSamplesWithoutShaderModel2()
{
    if (GetShaderModelLevelBody() >= 200) return;
    GraphicsState.MultiSampleCount = 0;
    GraphicsState.MultiSampleQuality = 0;
}

// The driver of the first adapter, logged, and kept in the graphics core's capabilities in the narrow code
// (the identifier's bytes are Latin-1).
void ReportAdapter()
{
    GRAPHICS_CAPABILITIES& caps = GraphicsState.Caps;
    caps.AdapterDriverName[0] = 0;
    caps.AdapterDescription[0] = 0;
    Window_SetVideoInfo(nullptr, L"", L"");
    D3DADAPTER_IDENTIFIER9 id = {};
    if (Direct3D9_GetAdapterIdentifier(0, 0, &id) != S_OK) return;
    id.Driver[sizeof(id.Driver) - 1] = 0;
    id.Description[sizeof(id.Description) - 1] = 0;
    Log_AddFormatW(L"Driver:%S  Description:%S", id.Driver, id.Description);
    CharCode_ConvertString(id.Driver, -1, CHAR_CODE_LATIN1, caps.AdapterDriverName, sizeof(caps.AdapterDriverName),
                           GetCharCodeSetting());
    CharCode_ConvertString(id.Description, -1, CHAR_CODE_LATIN1, caps.AdapterDescription,
                           sizeof(caps.AdapterDescription), GetCharCodeSetting());
    // The system information reports both as the video driver's.
    wchar_t driver[sizeof(id.Driver)], description[sizeof(id.Description)];
    CharCode_ConvertString(id.Driver, -1, CHAR_CODE_LATIN1, driver, sizeof(driver), CHAR_CODE_UTF16LE);
    CharCode_ConvertString(id.Description, -1, CHAR_CODE_LATIN1, description, sizeof(description), CHAR_CODE_UTF16LE);
    Window_SetVideoInfo(nullptr, driver, description);
}

// The screen's format; a back buffer in another format is named by its number.
void ReportScreenFormat()
{
    const D3DFORMAT format = D3D9Backend.BackBufferFormat;
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5) {
        Log_AddFormatW(L"画面のフォーマットは %s です", Graphics_D3D9_FormatName(format));
        return;
    }
    Log_AddFormatW(L"バックバッファが対応していないフォーマット %d です", static_cast<int>(format));
}

void ReportVertexTextureFetch()
{
    struct ROW {
        D3DFORMAT Format;
        const wchar_t* Usable;
        const wchar_t* NotUsable;
    };
    static const ROW rows[] = {
        {D3DFMT_A8R8G8B8, L"A8R8G8B8 カラーフォーマットは頂点テクスチャフェッチに使用できます\n",
         L"A8R8G8B8 カラーフォーマットは頂点テクスチャフェッチに使用できません\n"},
        {D3DFMT_X8R8G8B8, L"X8R8G8B8 カラーフォーマットは頂点テクスチャフェッチに使用できます\n",
         L"X8R8G8B8 カラーフォーマットは頂点テクスチャフェッチに使用できません\n"},
        {D3DFMT_R5G6B5, L"R5G6B5 カラーフォーマットは頂点テクスチャフェッチに使用できます\n",
         L"R5G6B5 カラーフォーマットは頂点テクスチャフェッチに使用できません\n"},
        {D3DFMT_A1R5G5B5, L"A1R5G5B5 カラーフォーマットは頂点テクスチャフェッチに使用できます\n",
         L"A1R5G5B5 カラーフォーマットは頂点テクスチャフェッチに使用できません\n"},
        {D3DFMT_X1R5G5B5, L"X1R5G5B5 カラーフォーマットは頂点テクスチャフェッチに使用できます\n",
         L"X1R5G5B5 カラーフォーマットは頂点テクスチャフェッチに使用できません\n"},
    };
    for (const ROW& row : rows) {
        bool usable = Direct3D9_CheckDeviceFormat(Direct3D9_GetDeviceAdapter(), D3DDEVTYPE_HAL,
                                                  D3D9Backend.BackBufferFormat, D3DUSAGE_QUERY_VERTEXTEXTURE,
                                                  D3DRTYPE_TEXTURE, row.Format) == S_OK;
        Log_AddTextW(usable ? row.Usable : row.NotUsable);
    }
}

void ReportCaps()
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    const D3DCAPS9& c = b.Caps;
    const GRAPHICS_CAPABILITIES& caps = GraphicsState.Caps;
    Log_AddFormatW(L"一度に描画できるプリミティブの最大数:%d", caps.MaxPrimitiveCount);
    Log_AddFormatW(L"対応している最大頂点インデックス:%d", caps.MaxVertexIndex);
    Log_AddFormatW(L"同時にレンダリングできるバッファの数:%d", caps.RenderTargetCount);
    Log_AddFormatW(L"最大テクスチャサイズ　幅:%d 高さ:%d", caps.MaxTextureWidth, caps.MaxTextureHeight);
    Log_AddFormatW(L"テクスチャステージテンポラリレジスタ：%s",
                   (c.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) != 0 ? L"使用可" : L"使用不可");
    Log_AddFormatW(L"減算合成のハードウェア対応：%s", caps.BlendOpSupported ? L"ネイティブ" : L"エミュレート");
    if (b.HardwareVertexProcessing) {
        Log_AddFormatW(L"ハードウェア頂点シェーダーバージョンコード：%x", static_cast<int>(c.VertexShaderVersion & 0xFFFF));
        Log_AddTextW(L"エミュレーション頂点シェーダーバージョンコード：エミュレーション無し");
    } else {
        Log_AddFormatW(L"ハードウェア頂点シェーダーバージョンコード：%x", static_cast<int>(b.VertexShaderVersion & 0xFFFF));
        Log_AddFormatW(L"エミュレーション頂点シェーダーバージョンコード：%x", static_cast<int>(c.VertexShaderVersion & 0xFFFF));
    }
    Log_AddFormatW(L"ピクセルシェーダーバージョンコード：%x", static_cast<int>(c.PixelShaderVersion & 0xFFFF));
}

void CopyLockedRows(const D3DLOCKED_RECT& from, const D3DLOCKED_RECT& to, int rows, size_t rowBytes)
{
    for (int y = 0; y < rows; y++) {
        std::memcpy(static_cast<uint8_t*>(to.pBits) + static_cast<size_t>(y) * to.Pitch,
                    static_cast<const uint8_t*>(from.pBits) + static_cast<size_t>(y) * from.Pitch, rowBytes);
    }
}

// The back buffer's top-left size x size pixels copied into the locked surface by locking the back
// buffer; the counter ticks it took, -1 when the lock failed.
int64_t TimeLockedRead(int size, size_t rowBytes, const D3DLOCKED_RECT& into)
{
    IDirect3DSurface9* back = D3D9Backend.BackBuffer;
    const RECT area = {0, 0, size, size};
    const uint64_t start = System_GetPerformanceCounter();
    D3DLOCKED_RECT from = {};
    if (Direct3DSurface9_LockRect(back, &from, &area, D3DLOCK_READONLY) != S_OK) return -1;
    CopyLockedRows(from, into, size, rowBytes);
    Direct3DSurface9_UnlockRect(back);
    return static_cast<int64_t>(System_GetPerformanceCounter() - start);
}

// The same pixels through a render target, GetRenderTargetData and a second system-memory surface.
int64_t TimeTargetRead(D3DFORMAT format, int size, size_t rowBytes, const D3DLOCKED_RECT& into)
{
    const RECT area = {0, 0, size, size};
    const uint64_t start = System_GetPerformanceCounter();
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* system = nullptr;
    if (Direct3DDevice9_CreateRenderTarget(size, size, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr) !=
        S_OK) {
        target = nullptr;
    }
    if (Direct3DDevice9_CreateOffscreenPlainSurface(size, size, format, D3DPOOL_SYSTEMMEM, &system, nullptr) != S_OK) {
        system = nullptr;
    }
    D3DLOCKED_RECT from = {};
    bool read = target != nullptr && system != nullptr &&
                Direct3DDevice9_StretchRect(D3D9Backend.BackBuffer, &area, target, &area, D3DTEXF_NONE) == S_OK &&
                Direct3DDevice9_GetRenderTargetData(target, system) == S_OK &&
                Direct3DSurface9_LockRect(system, &from, nullptr, D3DLOCK_READONLY) == S_OK;
    if (read) {
        CopyLockedRows(from, into, size, rowBytes);
        Direct3DSurface9_UnlockRect(system);
    }
    Direct3D9Object_ReleaseAndClear(target);
    Direct3D9Object_ReleaseAndClear(system);
    return read ? static_cast<int64_t>(System_GetPerformanceCounter() - start) : -1;
}

// Whether the screen read-back locks the back buffer: three trials of both ways (the last one counts),
// locking when it was strictly faster. A multisampled back buffer cannot be locked.
void DecideBackBufferLock()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    b.UseBackBufferLock = 0;
    if (GraphicsState.MultiSampleCount != 0) {
        Log_AddTextW(L"フルシーンアンチエイリアスを使用する場合はバックバッファはロックできません\n");
        return;
    }
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(b.BackBuffer, &desc);
    const COLOR_FORMAT_DESC* pixel = Graphics_D3D9_GetD3DFormatColorFormat(desc.Format);
    int size = 256;
    while (size > 1 && (size > ScreenWidth() || size > ScreenHeight())) size /= 2;
    int64_t lockTime = -1;
    int64_t targetTime = -1;
    for (int trial = 0; trial < 3 && pixel != nullptr; trial++) {
        lockTime = targetTime = -1;
        const size_t rowBytes = static_cast<size_t>(size) * pixel->PixelByte;
        IDirect3DSurface9* copy = nullptr;
        if (Direct3DDevice9_CreateOffscreenPlainSurface(size, size, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr) !=
            S_OK) {
            continue;
        }
        D3DLOCKED_RECT into = {};
        if (Direct3DSurface9_LockRect(copy, &into, nullptr, 0) == S_OK) {
            lockTime = TimeLockedRead(size, rowBytes, into);
            if (lockTime >= 0) targetTime = TimeTargetRead(desc.Format, size, rowBytes, into);
            Direct3DSurface9_UnlockRect(copy);
        }
        Direct3D9Object_Release(copy);
    }
    if (lockTime < 0 || targetTime < 0) {
        Log_AddTextW(L"バックバッファはロックできません\n");
        return;
    }
    Log_AddFormatW(L"バックバッファロック転送の時間:%dnsec  一時的な描画可能バッファを使用した転送の時間:%dnsec",
                   static_cast<int>(System_TicksToNanoseconds(static_cast<uint64_t>(lockTime))),
                   static_cast<int>(System_TicksToNanoseconds(static_cast<uint64_t>(targetTime))));
    b.UseBackBufferLock = lockTime < targetTime ? 1 : 0;
    Log_AddTextW(b.UseBackBufferLock ? L"バックバッファロックを使用します\n" : L"バックバッファロックを使用しません\n");
}

// The device (with its fall-backs), its caps, display format and back buffer, and the formats the
// device takes; -1 when it cannot be made or a format that must exist is missing.
int CreateDeviceAndReadCaps()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    DropSamplesWithoutShaderModel2();
    if (CreateDeviceWithFallBacks() != 0) return -1;
    // Presents space their vertical-blank waits by the display's period.
    DirectDraw_MeasureRefreshPeriod();
    RecordFullScreenMonitor();
    Direct3DDevice9_GetDeviceCaps(&b.Caps);
    D3DDISPLAYMODE mode = {};
    Direct3D9_GetAdapterDisplayMode(Direct3D9_GetDeviceAdapter(), &mode);
    b.DisplayFormat = mode.Format;
    if (Direct3DDevice9_GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &b.BackBuffer) != S_OK) {
        b.BackBuffer = nullptr;
        return -1;
    }
    Log_AddTextW(L"成功\n");
    D3DSURFACE_DESC back = {};
    Direct3DSurface9_GetDesc(b.BackBuffer, &back);
    b.BackBufferFormat = back.Format;
    PublishCaps();
    ReportAdapter();
    ReportScreenFormat();
    Graphics_D3D9_ChooseDepthFormats();
    if (!Graphics_D3D9_ChooseTextureFormats()) return -1;
    ReportVertexTextureFetch();
    ReportCaps();
    DecideBackBufferLock();
    return 0;
}

void ReleaseDeviceSurfaces()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    Direct3D9Object_ReleaseAndClear(b.ZBuffer);
    Direct3D9Object_ReleaseAndClear(b.MaxLuminanceVolumeTexture);
    Direct3D9Object_ReleaseAndClear(b.SubBackBuffer);
    Direct3D9Object_ReleaseAndClear(b.SubBackBufferTexture);
    Direct3D9Object_ReleaseAndClear(b.BackBuffer);
}

int ReleaseDeviceObjectsBody()
{
    Graphics_D3D9_ReleaseDeviceObjects();
    return 0;
}

// On activation a device that is not ready to draw is made again at the same mode.
int CheckDeviceLostBody()
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_EnsureSceneEnded();
    if (Direct3DDevice9_TestCooperativeLevel()) Graphics_ReapplyDeviceSettings();
    return 0;
}

int Graphics_D3D9_SetDialogBoxMode(int flag)
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_EnsureSceneEnded();
    Direct3DDevice9_SetDialogBoxMode(flag ? TRUE : FALSE);
    return 0;
}

// The main Z buffer's surface: the application's size, else the screen's rounded up to powers of two
// (stored); its depth, else 16 bits; sampled as the screen is. Only the device set-up reports its
// progress: a size or depth the application sets later logs nothing but a failure.
int CreateZBufferSurface(bool announce)
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (announce) Log_AddTextW(L"Ｚバッファを作成します.... ");
    if (!b.ZBufferSizeSet || b.ZBufferWidth == 0 || b.ZBufferHeight == 0) {
        b.ZBufferWidth = NextPowerOfTwo(ScreenWidth());
        b.ZBufferHeight = NextPowerOfTwo(ScreenHeight());
    }
    if (!b.ZBufferDepthSet || b.ZBufferBits == 0) b.ZBufferBits = 16;
    D3DFORMAT format = Graphics_D3D9_DepthFormat(b.ZBufferBits == 24 ? 1 : b.ZBufferBits == 32 ? 2 : 0);
    b.ZBufferFormat = format;
    HRESULT result = format == D3DFMT_UNKNOWN
                         ? D3DERR_NOTAVAILABLE
                         : Direct3DDevice9_CreateDepthStencilSurface(
                               b.ZBufferWidth, b.ZBufferHeight, format,
                               static_cast<D3DMULTISAMPLE_TYPE>(GraphicsState.MultiSampleCount),
                               GraphicsState.MultiSampleQuality, TRUE, &b.ZBuffer, nullptr);
    if (result < 0) {
        b.ZBuffer = nullptr;
        Log_AddTextW(L"Ｚバッファの作成に失敗しました\n");
        return -1;
    }
    if (announce) Log_AddTextW(L"成功\n");
    return 0;
}

// The main Z buffer made anew at the stored size and depth; when it was the bound depth buffer the new
// one takes its place, cleared. -1 when it cannot be made (nothing is bound then).
int RecreateZBuffer()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    Graphics_D3D9_FlushVertexBatch(0);
    IDirect3DSurface9* bound = nullptr;
    bool rebind = false;
    if (Direct3DDevice9_GetDepthStencilSurface(&bound) == S_OK && bound != nullptr) {
        rebind = bound == b.ZBuffer;
        Direct3D9Object_Release(bound);
    }
    if (rebind) Direct3DDevice9_SetDepthStencilSurface(nullptr);
    Direct3D9Object_ReleaseAndClear(b.ZBuffer);
    if (CreateZBufferSurface(false) < 0) return -1;
    if (!rebind) return 0;
    Direct3DDevice9_SetDepthStencilSurface(b.ZBuffer);
    Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return 0;
}

// A width and height both above 0 are stored rounded up to powers of two, a depth above 0 must be 16, 24
// or 32 (else -1, a size given with it staying stored); with a device the Z buffer is made anew at once.
int Graphics_D3D9_SetupZBuffer(int width, int height, int depth)
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (width > 0 && height > 0) {
        b.ZBufferWidth = NextPowerOfTwo(width);
        b.ZBufferHeight = NextPowerOfTwo(height);
        b.ZBufferSizeSet = 1;
    }
    if (depth > 0) {
        if (depth != 16 && depth != 24 && depth != 32) return -1;
        b.ZBufferBits = depth;
        b.ZBufferDepthSet = 1;
    }
    if (!Direct3DDevice9_IsCreated()) return 0;
    return RecreateZBuffer();
}

int AllowHardwareVertexProcessingBody(int flag)
{
    if (System_IsStarted()) return -1;
    D3D9Backend.NoHardwareVertexProcessing = flag ? 0 : 1;
    return 0;
}

int SetUse2DShadersBody(int flag)
{
    return Graphics_D3D9_SetUseBuiltinShaders(flag);
}

int SetUsePixelLightingBody(int flag)
{
    Graphics_Platform_FlushVertexBatch(0);
    D3D9Shaders.PerPixelSwitch = flag ? 1 : 0;
    return 0;
}

// The graphics core's shader-constant setters, on the back-end's constant cache.
int SetShaderConstantsBody(int type, int set, int first, const void* data, int count, int markUsed)
{
    return Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, type, set, first, data, count, markUsed);
}

int ResetShaderConstantsBody(int type, int set, int first, int count)
{
    return Graphics_D3D9_ShaderConstants_Reset(&D3D9Constants, type, set, first, count);
}

int SetUseShadersBody(int flag)
{
    if (System_IsStarted()) return -1;
    D3D9Backend.ShadersForbidden = flag ? 0 : 1;
    return 0;
}

// The shader model times 100 that the device draws with: 0 while its programmable shaders are not in
// use (missing, refused or switched off), else 300 or 200 by the adapter's shader versions (0 below 2.0 on
// both).
int GetShaderModelLevelBody()
{
    if (Direct3DDevice9_IsCreated() && (!D3D9Backend.UseProgrammableShaders || D3D9Shaders.SwitchedOff)) return 0;
    D3DCAPS9 caps = D3D9Backend.Caps;
    if (!Direct3DDevice9_IsCreated() &&
        (!Direct3D9_IsCreated() || Direct3D9_GetDeviceCaps(Direct3D9_GetDeviceAdapter(), D3DDEVTYPE_HAL, &caps) != S_OK)) {
        return 0;
    }
    DWORD vertex = caps.VertexShaderVersion & 0xFFFF;
    DWORD pixel = caps.PixelShaderVersion & 0xFFFF;
    if (vertex < 0x200 && pixel < 0x200) return 0;
    return vertex < 0x300 || pixel < 0x300 ? 200 : 300;
}

int CopyScreenRectToWindowBody(HWND window, const RECT* source, const RECT* destination)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    return Direct3DDevice9_PresentRect(window, source, destination);
}

int SetupFrontScreenTimerBody(int screen)
{
    return Direct3DDevice9_SetupFrontScreenTimer(screen == DRAW_SCREEN_FRONT ? 1 : 0);
}

int WaitVerticalBlankBody(int count)
{
    return DirectDraw_WaitVerticalBlankCount(count);
}

int TerminateDeviceBody()
{
    return Graphics_D3D9_TerminateDevice();
}

int ReleaseSystemMemoryPoolsBody()
{
    Graphics_D3D9_FreeSysMemPools();
    return 0;
}

// The sub back buffer exists in full screen whenever the screen is shown scaled.
int SetupSubBackBufferBody(int)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() == 0) return 0;
    return Graphics_D3D9_CreateSubBackBuffer() < 0 ? -1 : 0;
}

// DirectDraw's total and free local video memory; in use is their difference.
int Graphics_D3D9_GetVideoMemorySize(uint64_t* total, uint64_t* inUse)
{
    int all = 0, free = 0;
    if (DirectDraw_GetAvailableVidMem(&all, &free) < 0) return -1;
    const uint64_t totalBytes = static_cast<uint32_t>(all), freeBytes = static_cast<uint32_t>(free);
    if (total != nullptr) *total = totalBytes;
    if (inUse != nullptr) *inUse = totalBytes > freeBytes ? totalBytes - freeBytes : 0;
    return 0;
}

// The model shaders come unpacked from the back-end's archive before a model loads; an archive that does not
// open refuses the load (the unpack answers 1 when ready, 0 when not).
int LoadModelShadersBody()
{
    return Graphics_D3D9_UnpackModelShaderArchive() ? 0 : -1;
}

// The two-triangle switch of the graph quadrangles (also taken while a blend graph is set).
int SetQuadMappingModeBody(int flag)
{
    Graphics_D3D9_FlushVertexBatch(0);
    D3D9Backend.TwoTriangleQuads = flag ? 1 : 0;
    return 0;
}

// The device does not fill: 2 sends the caller to its read-back fill.
int FloodFillBody(int, int, int, uint64_t)
{
    return 2;
}

GRAPHICS_BACKEND_BODIES MakeBodies()
{
    GRAPHICS_BACKEND_BODIES b = {};
    b.SetupDevice = Graphics_D3D9_SetupDevice;
    b.FinishDeviceSetup = Graphics_D3D9_FinishDeviceSetup;
    b.RecreateDevice = Graphics_D3D9_RecreateDevice;
    b.ReleaseDeviceObjects = ReleaseDeviceObjectsBody;
    b.CheckDeviceLost = CheckDeviceLostBody;
    b.TerminateDevice = TerminateDeviceBody;
    b.Present = Graphics_D3D9_Present;
    b.SetDialogBoxMode = Graphics_D3D9_SetDialogBoxMode;
    b.IsDeviceCreated = Graphics_D3D9_IsDeviceCreated;
    b.GetShaderModelLevel = GetShaderModelLevelBody;
    b.SetDeviceLostCallback = Graphics_SetDeviceLostCallbackOf<GRAPHICS_D3D9_STATE, D3D9Backend>;
    b.SetDeviceRestoreCallback = Graphics_SetDeviceRestoreCallbackOf<GRAPHICS_D3D9_STATE, D3D9Backend>;
    b.WaitVerticalBlank = WaitVerticalBlankBody;
    b.SetUseShaders = SetUseShadersBody;
    b.SetUse2DShaders = SetUse2DShadersBody;
    b.SetUsePixelLighting = SetUsePixelLightingBody;
    b.SetShaderConstants = SetShaderConstantsBody;
    b.ResetShaderConstants = ResetShaderConstantsBody;
    b.CopyScreenRectToWindow = CopyScreenRectToWindowBody;
    b.SetupFrontScreenTimer = SetupFrontScreenTimerBody;
    b.SetupZBuffer = Graphics_D3D9_SetupZBuffer;
    b.AllowHardwareVertexProcessing = AllowHardwareVertexProcessingBody;
    b.FloodFill = FloodFillBody;
    b.ReleaseSystemMemoryPools = ReleaseSystemMemoryPoolsBody;
    b.SetupSubBackBuffer = SetupSubBackBufferBody;
    b.GetVideoMemorySize = Graphics_D3D9_GetVideoMemorySize;
    b.LoadModelShaders = LoadModelShadersBody;
    b.SetQuadMappingMode = SetQuadMappingModeBody;
    Graphics_D3D9_FillDrawBodies(&b);
    Graphics_D3D9_FillTextureBodies(&b);
    Graphics_D3D9_FillTargetBodies(&b);
    Graphics_D3D9_FillGraphDrawBodies(&b);
    Graphics_D3D9_FillShapeBodies(&b);
    Graphics_D3D9_FillVertexArrayBodies(&b);
    Graphics_D3D9_FillTransformBodies(&b);
    Graphics_D3D9_FillDraw3DBodies(&b);
    Graphics_D3D9_FillBillboardBodies(&b);
    Graphics_D3D9_FillShadowMapBodies(&b);
    Graphics_D3D9_FillUserShaderBodies(&b);
    return b;
}

} // namespace

GRAPHICS_BACKEND_BODIES GraphicsD3D9Bodies = MakeBodies();

namespace {

const GRAPHICS_NEUTRAL_SLOT D3D9NeutralSlots[] = {
    HV_GRAPHICS_NEUTRAL_SLOT(SetPresentVSync, "an empty step on every back-end: presents read the setting"),
    HV_GRAPHICS_NEUTRAL_SLOT(SetGraphCreateFlag, "the graphics core keeps the graph-creation flag; no back-end reads it"),
    HV_GRAPHICS_NEUTRAL_SLOT(GetDefaultColorFormat, "only Direct3D 11 names a default graph format; nothing asks this one"),
};

} // namespace

const GRAPHICS_NEUTRAL_SLOT_LIST GraphicsD3D9NeutralSlots = {
    D3D9NeutralSlots, static_cast<int>(sizeof(D3D9NeutralSlots) / sizeof(D3D9NeutralSlots[0]))};

int Graphics_D3D9_SetupDevice()
{
    return Graphics_D3D9_CreateDeviceObjects() < 0 ? -1 : 0;
}

int Graphics_D3D9_CreateDeviceObjects()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    b.DeviceSetUp = 0;
    if (Direct3D9_LoadDLL() < 0 || DirectDraw_Create() < 0 || Direct3D9_Create() != 0 ||
        CreateDeviceAndReadCaps() != 0 || Graphics_D3D9_CreateZBuffer() != 0) {
        Graphics_D3D9_ReleaseDevice();
        return -1;
    }
    // A sub back buffer refused here is made again by the present.
    if (!Window_IsWindowed() && Graphics_GetFullScreenModeInEffect() != 0) Graphics_D3D9_CreateSubBackBuffer();
    b.DeviceSetUp = 1;
    GraphicsState.HardwareFlag = 1;
    return 0;
}

int Graphics_D3D9_CreateZBuffer()
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    Direct3D9Object_ReleaseAndClear(D3D9Backend.ZBuffer);
    if (CreateZBufferSurface(true) < 0) return -1;
    Direct3DDevice9_SetDepthStencilSurface(D3D9Backend.ZBuffer);
    Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return 0;
}

namespace {

// The lookup filled into a system-memory volume of its size, which the device copies; -1 with its message.
int UploadMaxLuminanceVolume(IDirect3DVolumeTexture9* target)
{
    const UINT side = MAX_LUMINANCE_SIDE;
    IDirect3DVolumeTexture9* source = nullptr;
    if (Direct3DDevice9_CreateVolumeTexture(side, side, side, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source,
                                            nullptr) != S_OK) {
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗しました\n");
        return -1;
    }
    D3DLOCKED_BOX locked = {};
    const D3DBOX box = {0, 0, side, side, 0, side};
    int result = 0;
    if (Direct3DVolumeTexture9_LockBox(source, 0, &locked, &box, 0) != S_OK) {
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャのロックに失敗しました\n");
        result = -1;
    } else {
        Graphics_FillMaxLuminanceVolume(static_cast<uint8_t*>(locked.pBits), static_cast<size_t>(locked.RowPitch),
                                        static_cast<size_t>(locked.SlicePitch));
        Direct3DVolumeTexture9_UnlockBox(source, 0);
        if (Direct3DDevice9_UpdateTexture(source, target) != S_OK) result = -1;
    }
    Direct3D9Object_Release(source);
    return result;
}

} // namespace

int Graphics_D3D9_CreateMaxLuminanceVolumeTexture()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (!Direct3DDevice9_IsCreated()) return -1;
    Direct3D9Object_ReleaseAndClear(b.MaxLuminanceVolumeTexture);
    const UINT side = MAX_LUMINANCE_SIDE;
    if (Direct3DDevice9_CreateVolumeTexture(side, side, side, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                            &b.MaxLuminanceVolumeTexture, nullptr) != S_OK) {
        b.MaxLuminanceVolumeTexture = nullptr;
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました\n");
        return -1;
    }
    if (UploadMaxLuminanceVolume(b.MaxLuminanceVolumeTexture) == 0) return 0;
    Direct3D9Object_ReleaseAndClear(b.MaxLuminanceVolumeTexture);
    return -1;
}

D3DFORMAT Graphics_D3D9_DepthFormat(int sizeIndex)
{
    const D3DFORMAT* formats = D3D9Backend.DepthFormats;
    if (sizeIndex == 2 && formats[2] != D3DFMT_UNKNOWN) return formats[2];
    return sizeIndex == 0 ? formats[0] : formats[1];
}

namespace {

// A filled test circle whose row through its centre must cover x 6 to 26 exactly; the square is then covered
// in the background colour. It is drawn on black, since the screen holds the background colour of a setting
// made before start-up, which would read as lit.
bool CircleSpanMisplaced()
{
    RenderBox(5, 5, 28, 28, 0, 1);
    RenderCircle(16, 16, 10, MakeColorCode(255, 255, 255), 1, 1);
    // The read carries an opaque alpha: only the colour tells whether the pixel was lit.
    const int left = GetScreenPixel(5, 16) & 0xFFFFFF;
    const int right = GetScreenPixel(26, 16) & 0xFFFFFF;
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    RenderBox(5, 5, 28, 28, MakeColorCode(g.ClearRed, g.ClearGreen, g.ClearBlue), 1);
    return left != 0 || right == 0;
}

// The left span offset that makes this device fill circles as the other back-ends do: -0.5, else -0.1,
// else 0. The right offset stays -0.5.
void CalibrateCircleOffsets()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    b.CircleLeftOffset = -0.5f;
    b.CircleRightOffset = -0.5f;
    if (!CircleSpanMisplaced()) return;
    b.CircleLeftOffset = -0.1f;
    if (CircleSpanMisplaced()) b.CircleLeftOffset = 0.0f;
}

} // namespace

int Graphics_D3D9_FinishDeviceSetup()
{
    Graphics_D3D9_StateCache_RefreshAll();
    Graphics_D3D9_ClearFilterFlag();
    CalibrateCircleOffsets();
    return 0;
}

int Graphics_D3D9_IsDeviceCreated()
{
    return Direct3DDevice9_IsCreated();
}

int Graphics_D3D9_SetUseDirect3D9Ex(int flag)
{
    if (System_IsStarted()) return -1;
    Graphics_Platform_SetUseHardware(1);
    Graphics_Platform_SetUseDirect3D11(0);
    GraphicsPlatform.NotUseDirect3D9Ex = flag ? 0 : 1;
    return 0;
}

int Graphics_D3D9_ClearFilterFlag()
{
    D3D9Backend.FilterFlag = 0;
    return 0;
}

// The sub back buffer: a render-target texture of the screen size, or a
// multisampled surface; what the back buffer shows is copied into it. With an
// application screen buffer it is a plain texture of the buffer's kind, which
// the present fills from the buffer.
int Graphics_D3D9_CreateSubBackBuffer()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (b.SubBackBuffer != nullptr) return 0;
    if (!Direct3DDevice9_IsCreated()) return -1;
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    int width = ScreenWidth();
    int height = ScreenHeight();
    const bool user = GraphicsState.UserScreenBuffer != nullptr;
    if (user) {
        GraphicsState.MultiSampleCount = 0;
        GraphicsState.MultiSampleQuality = 0;
    }
    b.SubBackBufferTexture = nullptr;
    if (GraphicsState.MultiSampleCount == 0) {
        bool pow2 = (b.Caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
        b.SubWidth = pow2 ? NextPowerOfTwo(width) : width;
        b.SubHeight = pow2 ? NextPowerOfTwo(height) : height;
        b.SubFormat = user ? Graphics_D3D9_UserScreenFormat(GraphicsState.UserScreenBufferFormat) : b.DisplayFormat;
        if (Direct3DDevice9_CreateTexture(b.SubWidth, b.SubHeight, 1, user ? 0 : D3DUSAGE_RENDERTARGET, b.SubFormat,
                                          D3DPOOL_DEFAULT, &b.SubBackBufferTexture, nullptr) != S_OK) {
            b.SubBackBufferTexture = nullptr;
            Log_AddFormatW(L"サブバックバッファ用テクスチャの作成に失敗しました  Format:%d  SizeX:%d  SizeY:%d \n",
                           static_cast<int>(b.DisplayFormat), b.SubWidth, b.SubHeight);
        } else if (Direct3DTexture9_GetSurfaceLevel(b.SubBackBufferTexture, 0, &b.SubBackBuffer) != S_OK) {
            b.SubBackBuffer = nullptr;
            Log_AddTextW(L"サブバックバッファ用テクスチャのサーフェスアドレスの取得に失敗しました\n");
            return -1;
        }
    }
    if (b.SubBackBuffer == nullptr && !user) {
        b.SubWidth = width;
        b.SubHeight = height;
        b.SubFormat = b.DisplayFormat;
        if (Direct3DDevice9_CreateRenderTarget(width, height, b.DisplayFormat,
                                               static_cast<D3DMULTISAMPLE_TYPE>(GraphicsState.MultiSampleCount),
                                               GraphicsState.MultiSampleQuality, FALSE, &b.SubBackBuffer,
                                               nullptr) != S_OK) {
            b.SubBackBuffer = nullptr;
            Log_AddTextW(L"サブバックバッファの作成に失敗しました\n");
            return -1;
        }
    }
    if (!user) Direct3DDevice9_StretchRect(b.BackBuffer, nullptr, b.SubBackBuffer, nullptr, D3DTEXF_NONE);
    Direct3DDevice9_ColorFill(b.BackBuffer, nullptr, 0);
    if (!user) Graphics_D3D9_StateCache_ForceRenderTarget(0, b.SubBackBuffer);
    return 0;
}

int Graphics_D3D9_Present()
{
    if (!Window_PresentAllowed()) return 0;
    // Only a full screen shown at its own resolution is drawn straight into the back buffer.
    const GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() != 2 || g.PresentSourceRectEnabled ||
        g.UserScreenBuffer != nullptr) {
        Graphics_D3D9_CreateSubBackBuffer();
    }
    return Direct3DDevice9_ScreenFlip();
}

int Graphics_D3D9_SetPresentTargetWindow(HWND, double, double)
{
    return 0;
}

namespace {

// The new device holds none of the core's matrices: each is sent again by the next draw that needs it.
void ForgetAppliedMatrices()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    GraphicsDrawState.Projection2DApplied = 0;
    t.Matrices3DApplied = 0;
    t.WorldApplied = 0;
    t.ViewApplied = 0;
    t.ProjectionApplied = 0;
    t.TextureTransformApplied = 0;
}

} // namespace

// After device loss (change 0) the new device gets the draw target of the core's target table, the draw area
// and the matrices it had; a mode change (1) leaves those to the core, which sets the new screen up.
int Graphics_D3D9_RecreateDevice(int change, int width, int height, int depth, int rate)
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    const GRAPHICS_KEPT_DRAW_STATE kept = Graphics_KeepDrawState();
    if (b.DeviceLostCallback != nullptr) b.DeviceLostCallback(b.DeviceLostData);
    if (!System_GetNoGraphicsFlag()) Graphics_Platform_ReleaseDeviceObjects();
    if (change == 1) {
        // Through the core's setter, so that the size the core draws and projects with follows too.
        Graphics_SetMainScreenSize(width, height);
        GraphicsState.ScreenColorBitDepth = depth;
        GraphicsState.ScreenRefreshRate = rate;
        MemImg_SetDefaultColorType(depth == 32 ? 1 : 0);
    } else {
        Input_Terminate();
        Input_Initialize();
    }
    if (System_GetNoGraphicsFlag()) return 0;
    GraphicsState.FullScreenResolutionModeInEffect = GraphicsState.FullScreenResolutionMode;
    // Without a new device nothing is restored: the graphs and the application's restored callback would be
    // told of a device that is not there. The failure shows in the log and in the -1 of later drawing.
    if (Graphics_D3D9_CreateDeviceObjects() < 0) return 0;
    Graphics_D3D9_RecreateResources();
    Graphics_D3D9_StateCache_Restore();
    ForgetAppliedMatrices();
    // The mask screen first: while masking, drawing goes to it.
    Mask_RestoreScreen();
    Graphics_D3D9_BindTargetTable(0);
    // Graphs made to be dropped with the device go; the others get their pictures back.
    Graphics_DeleteDiscardableGraphs();
    if (!GraphicsState.ModeChangeRunning) Graphics_RestoreAllResources();
    // What the restored callback draws after device loss belongs in the frame's draw area, not the new device's.
    if (change == 0) Graphics_PutBackDrawArea(kept);
    if (b.DeviceRestoreCallback != nullptr) b.DeviceRestoreCallback(b.DeviceRestoreData);
    Graphics_D3D9_StateCache_RefreshAll();
    if (change == 0) Graphics_PutBackDrawState(kept, 1);
    Graphics_D3D9_BindTargetTable(1);
    return 0;
}

void Graphics_D3D9_ReleaseDeviceObjects()
{
    // The mask screen is made again from a cleared mask buffer once the device is back.
    Mask_ReleaseScreen();
    Graphics_D3D9_ReleaseHandleObjects();
    Graphics_D3D9_ReleaseDevice();
}

int Graphics_D3D9_ReleaseDevice()
{
    WinAPI_EnsureLoaded();
    Graphics_D3D9_ReleaseBuiltinShaders();
    Graphics_D3D9_ReleaseVertexDeclarations();
    ReleaseDeviceSurfaces();
    Graphics_D3D9_ReleaseBatchObjects();
    Direct3DDevice9_Release();
    D3D9Backend.SceneOpen = 0;
    D3D9Backend.DeviceSetUp = 0;
    Direct3D9_Release();
    DirectDraw_Release();
    Direct3D9_FreeDLL();
    GraphicsState.HardwareFlag = 0;
    return 0;
}

int Graphics_D3D9_TerminateDevice()
{
    Mask_ReleaseScreen();
    Graphics_D3D9_ReleaseHandleObjects();
    Graphics_D3D9_FreeSysMemPools();
    int result = Graphics_D3D9_ReleaseDevice();
    Graphics_D3D9_FreeBaseShaderArchives();
    Graphics_D3D9_FreeDefaultShaderArchive();
    Graphics_D3D9_FreeModelShaderArchive();
    return result;
}

int Graphics_D3D9_EnsureSceneBegun()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (!Direct3DDevice9_IsCreated() || b.SceneOpen) return 0;
    Direct3DDevice9_BeginScene();
    b.SceneOpen = 1;
    return 0;
}

int Graphics_D3D9_EnsureSceneEnded()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (!Direct3DDevice9_IsCreated() || !b.SceneOpen) return 0;
    Direct3DDevice9_EndScene();
    b.SceneOpen = 0;
    return 0;
}

} // namespace Harvo

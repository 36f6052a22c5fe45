// The Direct3D 11 back-end's life cycle on the main window: selection and
// set-up with the swap chain, re-creation, release in order, the fall back
// when no Direct3D 11 device can be made, and the vertex batch's flush and
// room check.
#include <gtest/gtest.h>

#include "HvASyncLoad.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D9.h"
#include "HvHandle.h"
#include "HvGraphicsPlatform.h"
#include "HvSystem.h"
#include "HvTestLibrary.h"
#include "HvGraphics.h"
#include "Public/HarvoCore.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoGraphicsPlatform.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;
using HarvoTest::CaptureLog;

namespace {

int TotalCount()
{
    int total = 0;
    for (int i = 0; i < D3D11_OBJECT_KIND_COUNT; i++) total += D3D11DeviceState.ObjectCount.Count[i];
    return total;
}

// The start-up made a device already; each test sets one up itself.
class BackEnd : public StartedLibrary {
protected:
    GRAPHICS_PLATFORM_STATE SavedPlatform = GraphicsPlatform;
    int SavedMinimum = D3D11DeviceState.MinimumFeatureLevel;

    void SetUp() override
    {
        StartedLibrary::SetUp();
        Graphics_Platform_TerminateDevice();
        SavedPlatform = GraphicsPlatform;
    }

    void TearDown() override
    {
        Graphics_Platform_TerminateDevice();
        EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
        EXPECT_EQ(D3D11DeviceState.D3D11Library, nullptr);
        EXPECT_EQ(D3D11DeviceState.DXGILibrary, nullptr);
        EXPECT_EQ(D3D11Backend.TargetCount, 0);
        EXPECT_EQ(TotalCount(), 0);
        D3D11DeviceState.MinimumFeatureLevel = SavedMinimum;
        GraphicsPlatform = SavedPlatform;
        StartedLibrary::TearDown();
    }
};

TEST_F(BackEnd, SelectsDirect3D11AndMakesTheSwapChainOnTheMainWindow)
{
    GraphicsState.MultiSampleCount = 0;
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    EXPECT_EQ(GraphicsState.HardwareFlag, 1);
    EXPECT_EQ(Graphics_Platform_IsDeviceCreated(), 1);
    EXPECT_GE(D3D11DeviceState.FeatureLevel, D3D_FEATURE_LEVEL_11_0);
    ASSERT_EQ(D3D11Backend.TargetCount, 1);
    const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    EXPECT_EQ(main.Desc.OutputWindow, WindowState.MainWindow);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(static_cast<int>(main.BackBufferDesc.Width), width);
    EXPECT_EQ(static_cast<int>(main.BackBufferDesc.Height), height);
    EXPECT_EQ(main.BackBufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(main.BackBufferRTV, nullptr);
    EXPECT_NE(main.Output, nullptr);
    // No multisampling asked: one sample, and the request stays 0, which Direct3D 9 reads as none.
    EXPECT_EQ(main.Desc.SampleDesc.Count, 1u);
    EXPECT_EQ(GraphicsState.MultiSampleCount, 0);
    // The back buffer and the screen's depth buffer are counted once each, and the back buffer's two views.
    EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_TEXTURE2D], 2);
    EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_RENDER_TARGET_VIEW], 1);
    EXPECT_EQ(Graphics_Platform_FinishDeviceSetup(), 0);
    EXPECT_EQ(Graphics_Platform_Present(), 0);
}

// Only the bit depth of the screen's depth buffer is kept, and only while no device exists: a depth other
// than 16, 24 or 32 is refused then, and every value is ignored once the device is there.
TEST_F(BackEnd, TheZBufferDepthIsKeptOnlyBeforeTheDevice)
{
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
    const int saved = D3D11Screen.DepthBits;
    struct CASE {
        int Depth;
        int Result;
        int Kept;
    };
    for (const CASE& c : {CASE{20, -1, saved}, CASE{24, 0, 24}, CASE{0, 0, 24}, CASE{-1, 0, 24}, CASE{8, -1, 24},
                          CASE{16, 0, 16}, CASE{33, -1, 16}, CASE{32, 0, 32}}) {
        EXPECT_EQ(Graphics_Platform_SetupZBuffer(640, 480, c.Depth), c.Result) << c.Depth;
        EXPECT_EQ(D3D11Screen.DepthBits, c.Kept) << c.Depth;
    }
    D3D11Screen.DepthBits = saved;
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    for (int depth : {20, 16, 32}) {
        EXPECT_EQ(Graphics_Platform_SetupZBuffer(640, 480, depth), 0) << depth;
        EXPECT_EQ(D3D11Screen.DepthBits, saved) << depth;
    }
}

TEST_F(BackEnd, SameWindowKeepsItsTargetAndAnotherWindowGetsOne)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    int before = TotalCount();
    int width = 0;
    int height = 0;
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Setup(WindowState.MainWindow, 1), 0);
    EXPECT_EQ(TotalCount(), before);
    EXPECT_EQ(D3D11Backend.TargetCount, 1);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, 320, 200), 0);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 320u);
    EXPECT_EQ(TotalCount(), before);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, 0, 200), -1);
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(Graphics_D3D11_SwapChainTarget_Recreate(0), 0);
    EXPECT_EQ(D3D11Backend.Targets[0].InUse, 1);
    EXPECT_NE(D3D11Backend.Targets[0].SwapChain, nullptr);
    EXPECT_EQ(static_cast<int>(D3D11Backend.Targets[0].BackBufferDesc.Width), width);
    EXPECT_EQ(TotalCount(), before);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Release(nullptr, 7), -1);
    // Either half of the set-up refuses an index outside the table and makes nothing.
    for (int index : {-1, D3D11_SWAP_CHAIN_TARGET_MAX}) {
        EXPECT_EQ(Graphics_D3D11_SwapChainTarget_CreateSwapChain(index), -1) << index;
        EXPECT_EQ(Graphics_D3D11_SwapChainTarget_SetupBackBuffer(index), -1) << index;
    }
    EXPECT_EQ(TotalCount(), before);
}

// A failed re-creation leaves a target in use without a swap chain: resizing it is refused, not called on
// nothing, and the target is still released whole.
TEST_F(BackEnd, ATargetLeftWithoutASwapChainRefusesResizes)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    ASSERT_EQ(Graphics_D3D11_SwapChainTarget_ReleaseBackBuffer(0), 0);
    ASSERT_NE(main.SwapChain, nullptr);
    main.SwapChain->Release();
    main.SwapChain = nullptr;
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, 320, 200), -1);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_ResizeTarget(0, 320, 200, 0), -1);
    EXPECT_EQ(main.InUse, 1);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Release(nullptr, 0), 0);
    EXPECT_EQ(D3D11Backend.TargetCount, 0);
}

// The screen's sample request reaches the swap chain only from feature level 10_0 on, and what the swap
// chain was made with is what the graphics core reads back (a request of 0 stays 0).
TEST_F(BackEnd, TheSwapChainTakesTheSampleRequestFromFeatureLevel10On)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    const int level = D3D11DeviceState.FeatureLevel;
    const struct {
        int Level, Request;
        bool Multisampled;
        int ReadBack; // -1: the fitted count
    } cases[] = {{D3D_FEATURE_LEVEL_11_0, 4, true, -1}, {D3D_FEATURE_LEVEL_10_0, 4, true, -1},
                 {D3D_FEATURE_LEVEL_9_3, 4, false, 1},  {D3D_FEATURE_LEVEL_9_1, 8, false, 1},
                 {D3D_FEATURE_LEVEL_11_0, 1, false, 1}, {D3D_FEATURE_LEVEL_11_0, 0, false, 0}};
    for (const auto& c : cases) {
        D3D11DeviceState.FeatureLevel = static_cast<D3D_FEATURE_LEVEL>(c.Level);
        GraphicsState.MultiSampleCount = c.Request;
        GraphicsState.MultiSampleQuality = 3;
        const int result = Graphics_D3D11_SwapChainTarget_Recreate(0);
        D3D11DeviceState.FeatureLevel = static_cast<D3D_FEATURE_LEVEL>(level);
        ASSERT_EQ(result, 0) << std::hex << c.Level << std::dec << ", " << c.Request;
        const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
        const int count = static_cast<int>(main.Desc.SampleDesc.Count);
        EXPECT_EQ(count > 1, c.Multisampled) << std::hex << c.Level << std::dec << ", " << c.Request;
        EXPECT_EQ(static_cast<int>(main.BackBufferDesc.SampleDesc.Count), count);
        EXPECT_EQ(GraphicsState.MultiSampleCount, c.ReadBack < 0 ? count : c.ReadBack) << c.Request;
        EXPECT_EQ(GraphicsState.MultiSampleQuality, static_cast<int>(main.Desc.SampleDesc.Quality)) << c.Request;
        if (!c.Multisampled) EXPECT_EQ(main.Desc.SampleDesc.Quality, 0u) << c.Request;
    }
    GraphicsState.MultiSampleCount = 0;
    GraphicsState.MultiSampleQuality = 0;
}

// Another window's swap chain is made at that window's client size, windowed, and logged with its frame;
// asking again gives the same slot, and a full table gives none.
TEST_F(BackEnd, AnotherWindowGetsAWindowedSwapChainOfItsClientSize)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    HWND other = CreateWindowExW(0, L"STATIC", L"output", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 333, 222, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    RECT client = {};
    RECT frame = {};
    GetClientRect(other, &client);
    GetWindowRect(other, &frame);
    int index = -1;
    std::wstring captured = CaptureLog([&] { index = Graphics_D3D11_SwapChainTarget_Setup(other, 0); });
    ASSERT_GT(index, 0);
    const SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    EXPECT_EQ(D3D11Backend.TargetCount, 2);
    EXPECT_EQ(target.Main, 0);
    EXPECT_EQ(target.ExclusiveFullScreen, 0);
    EXPECT_TRUE(target.Desc.Windowed);
    EXPECT_EQ(target.Desc.OutputWindow, other);
    EXPECT_EQ(static_cast<int>(target.BackBufferDesc.Width), static_cast<int>(client.right - client.left));
    EXPECT_EQ(static_cast<int>(target.BackBufferDesc.Height), static_cast<int>(client.bottom - client.top));
    wchar_t line[160];
    swprintf(line, 160, L"[ウインドウモード %dx%d ( %d, %d )-( %d, %d ) Not Main Target]",
             static_cast<int>(client.right - client.left), static_cast<int>(client.bottom - client.top),
             static_cast<int>(frame.left), static_cast<int>(frame.top), static_cast<int>(frame.right),
             static_cast<int>(frame.bottom));
    EXPECT_NE(captured.find(line), std::wstring::npos) << testing::PrintToString(std::wstring(line));
    const int objects = TotalCount();
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Setup(other, 0), index);
    EXPECT_EQ(TotalCount(), objects);

    // Every slot counted as used: a new window is refused, with nothing made, while a known one is found.
    HWND third = CreateWindowExW(0, L"STATIC", L"third", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(third, nullptr);
    const int used = D3D11Backend.TargetCount;
    D3D11Backend.TargetCount = D3D11_SWAP_CHAIN_TARGET_MAX;
    const int refused = Graphics_D3D11_SwapChainTarget_Setup(third, 0);
    const int found = Graphics_D3D11_SwapChainTarget_Setup(other, 0);
    D3D11Backend.TargetCount = used;
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(found, index);
    EXPECT_EQ(TotalCount(), objects);
    for (int i = 0; i < D3D11_SWAP_CHAIN_TARGET_MAX; i++) {
        EXPECT_FALSE(D3D11Backend.Targets[i].InUse && D3D11Backend.Targets[i].Window == third) << i;
    }
    DestroyWindow(third);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Release(other, -1), 0);
    EXPECT_EQ(D3D11Backend.TargetCount, 1);
    DestroyWindow(other);
}

// Each expected text appears after the one before it.
void ExpectInOrder(const std::wstring& log, const std::vector<std::wstring>& texts)
{
    size_t at = 0;
    for (const std::wstring& text : texts) {
        size_t found = log.find(text, at);
        ASSERT_NE(found, std::wstring::npos) << "missing after offset " << at << ": " << testing::PrintToString(text);
        at = found + text.size();
    }
}

// The adapter table is built once per process, so its lines are not expected here.
TEST_F(BackEnd, EachSetUpAndShutDownStepIsLogged)
{
    int result = 0;
    std::wstring captured = CaptureLog([&] {
        result = Graphics_Platform_SetupDevice();
        Graphics_Platform_TerminateDevice();
    });
    ASSERT_EQ(result, 0);
    ExpectInOrder(captured, {
                                L"d3d11.dll の読み込み.... 成功\n",
                                L"dxgi.dll の読み込み.... 成功\n",
                                L"API CreateDXGIFactory2 のアドレスを取得します.... ",
                                L"API CreateDXGIFactory6 のアドレスを取得します.... ",
                                L"API D3D11CreateDevice のアドレスを取得します.... 成功\n",
                                L"IDXGIAdapter を取得します.... 成功\n",
                                L"IDXGIAdapter1 を取得します.... 成功\n",
                                L"IDXGIAdapter2 を取得します.... ",
                                L"IDXGIAdapter3 を取得します.... ",
                                L"IDXGIAdapter4 を取得します.... ",
                                L"Direct3D 11 FeatureLevel 11_0 以上を対象とします\n",
                                L"ID3D11Device オブジェクトを取得します.... 成功\n",
                                L"IDXGIDevice1 を取得します.... ",
                                L"[ウインドウモード ",
                                L"を作成します.... 成功\n",
                                L"IDXGIOutput を取得します.... 成功\n",
                                L"d3d11.dll の解放 1\n",
                                L"dxgi.dll の解放 1\n",
                                L"Direct3D11 のオブジェクト数を出力\n",
                                L"Direct3D11 のオブジェクト合計数 : 0",
                            });
    // The windowed line names the main window's client rectangle on the desktop, not its frame.
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    const RECT& client = WindowState.ClientScreenRect;
    wchar_t windowed[128];
    swprintf(windowed, 128, L"[ウインドウモード %dx%d ( %d, %d )-( %d, %d )]", width, height,
             static_cast<int>(client.left), static_cast<int>(client.top), static_cast<int>(client.right),
             static_cast<int>(client.bottom));
    EXPECT_NE(captured.find(windowed), std::wstring::npos) << testing::PrintToString(std::wstring(windowed));
    // Nothing was left alive, so no interface line stands between the two count lines.
    size_t head = captured.find(L"Direct3D11 のオブジェクト数を出力\n");
    size_t tail = captured.find(L"Direct3D11 のオブジェクト合計数 : 0");
    EXPECT_EQ(captured.substr(head, tail - head).find(L"ID3D11"), std::wstring::npos);
}

std::vector<std::string> CallbackOrder;

TEST_F(BackEnd, RecreationMakesEverythingAgainAtTheNewSize)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    CallbackOrder.clear();
    Graphics_Platform_SetDeviceLostCallback(
        [](uint64_t data) {
            CallbackOrder.push_back("lost" + std::to_string(data) + (D3D11_IsDeviceCreated() ? "+" : "-"));
        },
        1);
    Graphics_Platform_SetDeviceRestoreCallback(
        [](uint64_t data) {
            CallbackOrder.push_back("restored" + std::to_string(data) + (D3D11_IsDeviceCreated() ? "+" : "-"));
        },
        2);
    ID3D11Device* first = D3D11_GetDevice();
    ASSERT_NE(first, nullptr);
    // The graphs made at start-up (the default font's glyph cache) get their textures again too.
    int graphs = Handle_GetCount(HANDLE_TYPE_GRAPH);
    EXPECT_EQ(Graphics_Platform_RecreateDevice(1, 800, 600, 32, 60), 0);
    EXPECT_EQ(CallbackOrder, (std::vector<std::string>{"lost1+", "restored2+"}));
    EXPECT_EQ(D3D11_IsDeviceCreated(), 1);
    EXPECT_EQ(D3D11Backend.TargetCount, 1);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 800u);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Height, 600u);
    EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_TEXTURE2D], 2 + graphs);
    Graphics_Platform_SetDeviceLostCallback(nullptr, 0);
    Graphics_Platform_SetDeviceRestoreCallback(nullptr, 0);
    SetScreenMode(640, 480, 32, 60);
}

namespace {

ID3D11Device* DeviceAtMainThreadCall = nullptr;
std::atomic<int> LoadFinished{0};

int RecordDevice(ASYNC_MAIN_THREAD_CALL*)
{
    DeviceAtMainThreadCall = D3D11_GetDevice();
    return 0;
}

// A load that hands one call to the main thread, as loads making textures do.
void LoadNeedingTheMainThread(ASYNC_LOAD_REQUEST*)
{
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = RecordDevice;
    AsyncLoad_RunOnMainThread(&call);
    LoadFinished = 1;
}

} // namespace

// A load in flight when the device is replaced finishes first: its main-thread
// call runs on the old device, and nothing is left for the new one.
TEST_F(BackEnd, RecreationFinishesTheLoadsInFlightFirst)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ID3D11Device* first = D3D11_GetDevice();
    DeviceAtMainThreadCall = nullptr;
    LoadFinished = 0;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(0);
    ASSERT_NE(request, nullptr);
    request->Callback = LoadNeedingTheMainThread;
    ASSERT_EQ(AsyncLoad_AddRequest(request), 0);
    EXPECT_EQ(Graphics_Platform_RecreateDevice(1, 640, 480, 32, 60), 0);
    EXPECT_EQ(LoadFinished, 1);
    EXPECT_EQ(AsyncLoad_GetRequestCount(), 0);
    EXPECT_EQ(DeviceAtMainThreadCall, first);
    WaitAllAsyncLoads();
}

// A device made again for the same mode keeps what was set on the old one:
// the fog and the texture transform reach the new device, not the defaults.
class RecreatedDevice : public StartedLibrary {};

TEST_F(RecreatedDevice, FogAndTextureTransformSurvive)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    ASSERT_EQ(EnableFog(1), 0);
    ASSERT_EQ(SetFogFormula(2), 0);
    ASSERT_EQ(ChangeFogColor(10, 20, 30), 0);
    ASSERT_EQ(SetFogRange(5.0f, 50.0f), 0);
    ASSERT_EQ(ChangeFogDensity(0.25f), 0);
    MAT4 transform = Mat4GetIdentity();
    transform.m[3][0] = 0.5f;
    transform.m[3][1] = 0.25f;
    ASSERT_EQ(SetTextureCoordTransformMatrix(transform), 0);
    ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, 128), 0);
    // A draw sends the fog switch with the other draw settings.
    ASSERT_EQ(RenderBox(0, 0, 4, 4, 0xFFFFFF, 1), 0);
    Graphics_Platform_FlushVertexBatch(0);
    const D3D11_FIXED_FUNCTION before = D3D11State.Fixed;
    ASSERT_EQ(D3D11State.TextureTransformEnable, 1);
    // The old device is marked: the new one may reuse its address, but not its private data.
    static const GUID OLD_DEVICE = {0x5d1f0c3a, 0x7b2e, 0x4a11, {0x9c, 0x3d, 0x21, 0x6e, 0x44, 0x8a, 0x10, 0x42}};
    const int mark = 1;
    ASSERT_EQ(D3D11_GetDevice()->SetPrivateData(OLD_DEVICE, sizeof mark, &mark), S_OK);

    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 640, 480, 32, 60), 0);
    int read = 0;
    UINT size = sizeof read;
    EXPECT_NE(D3D11_GetDevice()->GetPrivateData(OLD_DEVICE, &size, &read), S_OK) << "a device of its own";
    EXPECT_EQ(D3D11CoreDraw.FogEnable, 1);
    EXPECT_EQ(D3D11CoreDraw.BlendMode, DRAW_BLEND_ALPHA);
    EXPECT_EQ(D3D11CoreDraw.BlendParam, 128);
    const D3D11_FIXED_FUNCTION& after = D3D11State.Fixed;
    EXPECT_EQ(after.FogMode, before.FogMode);
    EXPECT_EQ(after.FogColor, before.FogColor);
    EXPECT_EQ(after.FogStart, 5.0f);
    EXPECT_EQ(after.FogEnd, 50.0f);
    EXPECT_EQ(after.FogDensity, 0.25f);
    EXPECT_EQ(D3D11State.TextureTransformEnable, 1);
    EXPECT_EQ(D3D11State.TextureMatrix[3][0], 0.5f);
    EXPECT_EQ(D3D11State.TextureMatrix[3][1], 0.25f);
    EnableFog(0);
    SetBlendState(DRAW_BLEND_NONE, 255);
    ResetTextureCoordTransform();
}

// The vertex colour of the new device comes from the core's bright colour and blend parameter, which the
// setters will not send again while they stay the same.
TEST_F(RecreatedDevice, BoxesKeepTheBrightColourAndBlendAlpha)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    ASSERT_EQ(SetDrawBrightColor(200, 100, 50), 0);
    ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, 96), 0);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 640, 480, 32, 60), 0);
    const uint32_t alpha = 96u << 24;
    const uint32_t expected = D3D11Caps.VertexColorBGRA ? alpha | 200u << 16 | 100u << 8 | 50u
                                                        : alpha | 50u << 16 | 100u << 8 | 200u;
    EXPECT_EQ(D3D11State.Batch.DrawColor, expected);
    Graphics_Platform_FlushVertexBatch(0);
    ASSERT_EQ(RenderBox(0, 0, 4, 4, 0xFFFFFF, 1), 0);
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    ASSERT_EQ(b.Count, 6);
    const int bytes = b.Count * static_cast<int>(sizeof(VERTEX_NOTEX_2D));
    const auto* v = reinterpret_cast<const VERTEX_NOTEX_2D*>(b.Write - bytes);
    EXPECT_EQ(v[0].Color, expected);
    SetDrawBrightColor(255, 255, 255);
    SetBlendState(DRAW_BLEND_NONE, 255);
}

// The vertex batch: a flush draws only what is pending and leaves the buffer mapped for the next drawer.
class VertexBatch : public StartedLibrary {};

TEST_F(VertexBatch, AFlushDrawsOnlyPendingVerticesAndLeavesTheBufferMapped)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    Graphics_Platform_FlushVertexBatch(0);
    const int calls = GraphicsState.DrawCallCount;
    EXPECT_EQ(Graphics_D3D11_RenderVertexBatch(-1, 0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls) << "an empty batch draws nothing";
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Write, b.Mapped);

    ASSERT_EQ(RenderBox(0, 0, 4, 4, 0xFFFFFF, 1), 0);
    ASSERT_EQ(b.Count, 6);
    EXPECT_EQ(Graphics_D3D11_RenderVertexBatch(-1, 0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1);
    EXPECT_EQ(b.Count, 0);
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Write, b.Mapped);

    // Once a quit is asked for, what is pending is dropped undrawn.
    ASSERT_EQ(RenderBox(0, 0, 4, 4, 0xFFFFFF, 1), 0);
    ASSERT_EQ(b.Count, 6);
    SystemFlags.QuitRequested = 1;
    const int result = Graphics_D3D11_RenderVertexBatch(-1, 0);
    SystemFlags.QuitRequested = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1);
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(b.Write, b.Mapped);
}

// A drawer flushes first when its vertices would fill the layout's room (the count reaching the capacity
// counts as full) or when it needs another vertex kind or topology; otherwise it adds to the batch.
TEST_F(VertexBatch, ADrawerFlushesWhenItsVerticesReachTheRoomOrChangeTheRun)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    Graphics_Platform_FlushVertexBatch(0);
    const VERTEX_BATCH_STATE saved = b;
    struct CASE {
        int Kind, Topology, Pending, Needed;
        bool Flushes;
    };
    const CASE cases[] = {
        {0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 3269, 6, false},
        {0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 3270, 6, true},
        {0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 3275, 1, true},
        {0, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, 10, 2, true},
        {1, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 10, 3, true},
    };
    // The skip flag keeps the flushes from drawing vertices that were never written.
    b.Suppressed = 1;
    for (const CASE& c : cases) {
        b.Kind = 0;
        b.SubKind = 0;
        b.Topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        b.Count = c.Pending;
        Graphics_D3D11_VertexBatch_Reserve(c.Kind, c.Topology, c.Needed);
        EXPECT_EQ(b.Count, c.Flushes ? 0 : c.Pending) << c.Pending << " + " << c.Needed;
        EXPECT_EQ(b.Kind, c.Kind);
        EXPECT_EQ(b.Topology, c.Topology);
    }
    b.Count = 0;
    b.Kind = saved.Kind;
    b.SubKind = saved.SubKind;
    b.Topology = saved.Topology;
    b.Suppressed = saved.Suppressed;
    b.Write = b.Mapped;
}

// After an anisotropy set for one sampler alone there is no all-samplers value to send again: the new device
// keeps its samplers' default anisotropy instead of dropping every sampler to 1.
TEST_F(RecreatedDevice, APerSamplerAnisotropyLeavesTheOtherSamplersAtTheirDefault)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    ASSERT_EQ(Graphics_D3D11_StateCache_SetMaxAnisotropy(4, 3), 0);
    ASSERT_EQ(D3D11State.AnisotropyMode, -1);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 640, 480, 32, 60), 0);
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        if (i != 3) EXPECT_EQ(D3D11State.SamplerDesc[i].MaxAnisotropy, 16u) << "sampler " << i;
    }
    Graphics_D3D11_StateCache_SetMaxAnisotropy(16, -1);
}

// Every negative sampler index names all sixteen samplers, not -1 alone: a caller passing another negative
// value must not find its address mode refused.
TEST_F(RecreatedDevice, ANegativeSamplerIndexSetsTheAddressOfEverySampler)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    const int saved = D3D11CoreDraw.AddressU[0];
    for (int sampler : {-1, -2, -16, INT32_MIN}) {
        ASSERT_EQ(Graphics_Platform_SetTextureAddressMode(D3D11_TEXTURE_ADDRESS_WRAP, -1), 0);
        EXPECT_EQ(Graphics_Platform_SetTextureAddressMode(D3D11_TEXTURE_ADDRESS_MIRROR, sampler), 0) << sampler;
        for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
            const D3D11_SAMPLER_DESC& d = D3D11State.SamplerDesc[i];
            EXPECT_EQ(d.AddressU, D3D11_TEXTURE_ADDRESS_MIRROR) << "index " << sampler << " sampler " << i;
            EXPECT_EQ(d.AddressV, D3D11_TEXTURE_ADDRESS_MIRROR) << "index " << sampler << " sampler " << i;
            EXPECT_EQ(d.AddressW, D3D11_TEXTURE_ADDRESS_MIRROR) << "index " << sampler << " sampler " << i;
            EXPECT_EQ(D3D11CoreDraw.AddressV[i], D3D11_TEXTURE_ADDRESS_MIRROR) << "index " << sampler;
        }
    }
    EXPECT_EQ(Graphics_Platform_SetTextureAddressMode(D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_SAMPLER_SLOTS), -1);
    Graphics_Platform_SetTextureAddressMode(saved, -1);
}

// The projection setter sends the matrix it is given, transposed into rows 4 to 7 of the vertex constants,
// not the projection the core would compose.
TEST_F(RecreatedDevice, TheProjectionSetterSendsTheMatrixItIsGiven)
{
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    MAT4 given = {};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) given.m[r][c] = static_cast<float>(r * 4 + c + 1);
    }
    ASSERT_EQ(Graphics_Platform_SetProjectionMatrix(&given), 0);
    const float* rows = Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_BASE) + 16;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_EQ(rows[c * 4 + r], given.m[r][c]) << r << "," << c;
    }
    EXPECT_EQ(Graphics_Platform_RefreshProjectionMatrix(nullptr), 0);
}

BOOL InFullScreen(IDXGISwapChain* chain)
{
    BOOL on = FALSE;
    chain->GetFullscreenState(&on, nullptr);
    return on;
}

// The activation switch reaches the swap chain only when it changes the state the back-end holds (set past
// the switch here, so a call that should be left out shows on the swap chain), and the shut-down leaves
// exclusive full screen before the swap chain goes.
TEST_F(BackEnd, TheFullScreenSwitchReachesTheSwapChainOnlyOnAChange)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    IDXGISwapChain* chain = D3D11Backend.Targets[0].SwapChain;
    ASSERT_NE(chain, nullptr);
    struct CASE {
        int Held;
        int On;
        BOOL Wanted;
    };
    for (const CASE& c : {CASE{1, 1, FALSE}, CASE{0, 1, TRUE}, CASE{0, 0, TRUE}, CASE{1, 0, FALSE}}) {
        SCOPED_TRACE(testing::Message() << "held " << c.Held << ", on " << c.On);
        D3D11Backend.ExclusiveFullScreen = c.Held;
        Graphics_D3D11_SetSwapChainFullScreen(c.On);
        EXPECT_EQ(InFullScreen(chain), c.Wanted);
        EXPECT_EQ(D3D11Backend.ExclusiveFullScreen, c.On);
    }
    Graphics_D3D11_SetSwapChainFullScreen(1);
    ASSERT_EQ(InFullScreen(chain), TRUE);
    chain->AddRef();
    Graphics_Platform_TerminateDevice();
    EXPECT_EQ(InFullScreen(chain), FALSE);
    EXPECT_EQ(D3D11Backend.ExclusiveFullScreen, 0);
    chain->Release();
}

TEST_F(BackEnd, ReleasingDeviceObjectsLeavesNothingAlive)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    Graphics_Platform_ReleaseDeviceObjects();
    EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
    EXPECT_EQ(TotalCount(), 0);
    EXPECT_EQ(Graphics_Platform_IsDeviceCreated(), 0);
}

// Null entries are skipped; each object is released once and its entry cleared.
TEST_F(BackEnd, ABlendStateArrayIsReleasedAndCleared)
{
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
    ID3D11BlendState* states[3] = {};
    for (int i : {0, 2}) {
        D3D11_BLEND_DESC desc = {};
        desc.RenderTarget[0].RenderTargetWriteMask = static_cast<UINT8>(i == 0 ? 0x3 : 0xC);
        ASSERT_EQ(D3D11Device_CreateBlendState(&desc, &states[i]), S_OK);
    }
    const int before = D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_BLEND_STATE];
    Graphics_D3D11_ReleaseBlendStateArray(states, 3);
    for (ID3D11BlendState* state : states) EXPECT_EQ(state, nullptr);
    EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_BLEND_STATE], before - 2);
}

// With the Direct3D 9 device refused by its test hook, that step fails too. A
// minimum above every level (stored past the setter) must fail the creation
// rather than let the runtime choose its own levels.
TEST_F(BackEnd, NoDirect3D11DeviceFallsThroughDirect3D9ToSoftware)
{
    struct CASE {
        int NotUseDirect3D11;
        int Minimum;
    };
    D3D9DeviceState.RefuseDevice = 1;
    for (const CASE& c : {CASE{1, 0}, CASE{0, 0xC000}}) {
        GraphicsPlatform.NotUseDirect3D11 = c.NotUseDirect3D11;
        D3D11DeviceState.MinimumFeatureLevel = c.Minimum;
        ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
        EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_SOFTWARE);
        EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
        EXPECT_EQ(D3D11DeviceState.D3D11Library, nullptr);
        EXPECT_EQ(D3D11Backend.TargetCount, 0);
        EXPECT_EQ(GraphicsState.HardwareFlag, 0);
        EXPECT_EQ(TotalCount(), 0);
    }
    D3D9DeviceState.RefuseDevice = 0;
}

TEST_F(BackEnd, SettingsAreRefusedOnceStarted)
{
    EXPECT_EQ(SetDirect3D11MinimumFeatureLevel(0xA000), -1);
    EXPECT_EQ(D3D11DeviceState.MinimumFeatureLevel, SavedMinimum);
    EXPECT_EQ(Graphics_D3D11_SetUseWARPDriver(1), -1);
    const int savedBgra = D3D11DeviceState.BgraSupport;
    for (int flag : {0, 1}) {
        D3D11DeviceState.BgraSupport = flag;
        EXPECT_EQ(Graphics_D3D11_SetUseBGRASupport(!flag), -1);
        EXPECT_EQ(Graphics_D3D11_GetBgraSupport(), flag);
    }
    D3D11DeviceState.BgraSupport = savedBgra;
    EXPECT_EQ(Graphics_Platform_SetUseDirect3D11(0), -1);
    EXPECT_EQ(GraphicsPlatform.NotUseDirect3D11, SavedPlatform.NotUseDirect3D11);
}

class AdapterSetting : public testing::Test {
protected:
    GRAPHICS_PLATFORM_STATE SavedPlatform = GraphicsPlatform;
    int SavedIndex = D3D11DeviceState.AdapterIndex;
    void TearDown() override
    {
        Graphics_Platform_FreeDisplayInfo();
        GraphicsPlatform = SavedPlatform;
        D3D11DeviceState.AdapterIndex = SavedIndex;
    }
};

TEST_F(AdapterSetting, IndexSelectsTheDisplayOfThatAdapter)
{
    GraphicsPlatform.Displays = nullptr;
    GraphicsPlatform.DisplaySelected = 0;
    D3D11DeviceState.AdapterIndex = 0;
    EXPECT_EQ(Graphics_D3D11_SetAdapterIndex(DXGI_ADAPTER_MAX), -1);
    EXPECT_EQ(D3D11DeviceState.AdapterIndex, 0);
    EXPECT_EQ(GraphicsPlatform.DisplaySelected, 0);
    ASSERT_GE(D3D11DeviceState.AdapterCount, 1);
    ASSERT_EQ(Graphics_D3D11_SetAdapterIndex(0), 0);
    EXPECT_EQ(GraphicsPlatform.DisplaySelected, 1);
    const DISPLAY_MONITOR& chosen = GraphicsPlatform.Displays[GraphicsPlatform.SelectedDisplayIndex];
    EXPECT_EQ(std::wstring(chosen.DeviceName), std::wstring(D3D11DeviceState.Adapters[0].Outputs[0].DeviceName));
    // The library was not started: the table was built with DXGI loaded and freed again.
    EXPECT_EQ(D3D11DeviceState.DXGILibrary, nullptr);
    EXPECT_EQ(DXGIFactory_IsCreated(), 0);
}

TEST(MaxLuminance, FullBrightnessKeepsHueAndSaturation)
{
    struct CASE {
        int In[3];
        int Out[3];
    };
    const CASE cases[] = {
        {{0, 0, 0}, {255, 255, 255}},     {{128, 128, 128}, {255, 255, 255}}, {{300, 0, 0}, {255, 0, 0}},
        {{100, 50, 0}, {255, 127, 0}},    {{0, 100, 100}, {0, 255, 255}},     {{0, 50, 100}, {0, 127, 255}},
        {{200, 100, 200}, {255, 128, 255}}, {{10, 20, 40}, {64, 128, 255}},
    };
    for (const CASE& c : cases) {
        uint8_t r = 0, g = 0, b = 0;
        Graphics_MaxLuminanceColor(c.In[0], c.In[1], c.In[2], &r, &g, &b);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.Out[0], c.Out[1], c.Out[2]}))
            << c.In[0] << "," << c.In[1] << "," << c.In[2];
    }
}

} // namespace

// The loader forms of the Direct3D 9 wrappers: called with the on-worker flag
// on a loading thread they run on the main thread, with the flag 0 they are
// the direct call, and the buffer creators answer 0 / -1. A recorder in the
// device's method table notes the thread of every device call, so a load that
// reaches the device from its own thread shows.
#include "HvD3D9TestSupport.h"

#include "HvASyncLoad.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsGraph.h"
#include "HvModel.h"
#include "HvSystem.h"
#include "HvTestGraphs.h"
#include "HvTestModelFiles.h"
#include "HvTestThreadCalls.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::D3D9Device;
using HarvoTest::PIXEL;
using HarvoTest::MethodIndex;
using HarvoTest::THREAD_CALLS;
using HarvoTest::THREAD_CALL_RECORDER;
using HarvoTest::ThreadCalls;

namespace {

// The thread record of the hooked device calls.
const THREAD_CALLS& Calls = ThreadCalls();

#define HOOKED_DEVICE_METHODS(X) \
    X(CreateTexture) X(CreateCubeTexture) X(CreateVertexBuffer) X(CreateIndexBuffer) X(CreateRenderTarget) \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(UpdateSurface) X(UpdateTexture) \
    X(ColorFill) X(StretchRect) X(CreateVertexShader) X(CreatePixelShader) X(DrawPrimitive) \
    X(DrawIndexedPrimitive) X(Clear) X(SetTexture) X(SetRenderState)

// The device's calls, by thread.
class DEVICE_CALL_RECORDER : public THREAD_CALL_RECORDER {
public:
    DEVICE_CALL_RECORDER()
        : THREAD_CALL_RECORDER(D3D9DeviceState.Device, HarvoTest::D3D9DeviceMethodCount())
    {
#define HOOK_ONE(name) HV_HOOK_THREAD_CALL(*this, IDirect3DDevice9, name);
        HOOKED_DEVICE_METHODS(HOOK_ONE)
#undef HOOK_ONE
        Start();
    }
};

// Runs the function on a loading thread and waits for it, serving its main-thread calls meanwhile.
template <typename F>
void OnLoaderThread(F function)
{
    static F* pending = nullptr;
    pending = &function;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(0);
    ASSERT_NE(request, nullptr);
    request->Callback = [](ASYNC_LOAD_REQUEST*) { (*pending)(); };
    ASSERT_EQ(AsyncLoad_AddRequest(request), 0);
    WaitAllAsyncLoads();
}

// An X8R8G8B8 picture whose pixel (x, y) is (x * 8, y * 8, 0x40).
BASEIMAGE Gradient(int width, int height)
{
    BASEIMAGE image = {};
    BaseImage_CreateARGB8(width, height, &image);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) BaseImage_SetPixelRGBA(&image, x, y, x * 8, y * 8, 0x40, 255);
    }
    return image;
}

class D3D9Wrap : public D3D9Device {
protected:
    void TearDown() override
    {
        System_SetAsyncLoadFlag(0);
        D3D9Device::TearDown();
    }
};

// A graph loaded on a loading thread, a plain one and a render target: every device call it needs ran on the
// main thread, and the graph then shows the picture.
TEST_F(D3D9Wrap, AGraphLoadedOnALoaderThreadReachesTheDeviceOnlyOnTheMainThread)
{
    BASEIMAGE image = Gradient(24, 16);
    int graph = -1;
    int target = -1;
    {
        DEVICE_CALL_RECORDER recorder;
        System_SetAsyncLoadFlag(1);
        GRAPH_CREATE_PARAM param;
        Graphics_InitGraphCreateParam(&param);
        graph = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 0, 0, 1, 0);
        ASSERT_GT(graph, 0);
        ASSERT_EQ(WaitHandleAsyncLoad(graph), 0);
        System_SetAsyncLoadFlag(0);
        OnLoaderThread([&target] { target = HarvoTest::MakeRenderTarget(32, 32, 0, 0, 1); });
        EXPECT_GT(Calls.Count.load(), 0);
        EXPECT_EQ(Calls.OffMainThread.load(), 0) << "last: " << Calls.LastOffMainThread;
    }
    ASSERT_EQ(Handle_GetAsyncLoadResult(graph), 0);
    ASSERT_GT(target, 0);
    ASSERT_EQ(RenderGraph(10, 20, graph, FALSE), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
    for (int y = 0; y < 16; y += 5) {
        for (int x = 0; x < 24; x += 7) {
            EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, width, 10 + x, 20 + y), x * 8, y * 8, 0x40))
                << x << ", " << y;
        }
    }
    BaseImage_Free(&image);
}

// The body run on a started Direct3D 9Ex library and then on a plain Direct3D 9 one.
template <typename F>
void OnEachD3D9Device(F body)
{
    for (int plain = 0; plain <= 1; plain++) {
        SCOPED_TRACE(plain ? "plain Direct3D 9" : "Direct3D 9Ex");
        HarvoTest::StartOnD3D9(plain);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(Direct3D9_IsEx(), plain ? 0 : 1);
        body();
        System_SetAsyncLoadFlag(0);
        EXPECT_EQ(EndLibrary(), 0);
        HarvoTest::RestoreD3D11Choice();
    }
}

// A render-target graph filled on a loading thread (a movie graph's first picture), with a box of the main
// thread still waiting in the batch: both reach the device from the main thread alone, the box first.
TEST(D3D9WrapDevices, ARenderTargetFilledOnALoaderThreadIsFilledOnTheMainThread)
{
    OnEachD3D9Device([] {
        const int target = HarvoTest::MakeRenderTarget(16, 16);
        ASSERT_GT(target, 0);
        ASSERT_EQ(RenderBox(0, 0, 8, 8, MakeColorCode(250, 0, 0), 1), 0);
        int filled = -2;
        {
            DEVICE_CALL_RECORDER recorder;
            OnLoaderThread([&] { filled = Graphics_FillGraph(target, 10, 20, 240, 255, 1); });
            EXPECT_GT(Calls.Count.load(), 0);
            EXPECT_EQ(Calls.OffMainThread.load(), 0) << "last: " << Calls.LastOffMainThread;
        }
        EXPECT_EQ(filled, 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(target, &width);
        ASSERT_EQ(width, 16);
        EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, width, 5, 9), 10, 20, 240, 0));
        pixels = HarvoTest::ReadD3D9DrawTarget(&width);
        ASSERT_GT(width, 8);
        EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, width, 4, 4), 250, 0, 0, 0));
        DisposeGraph(target);
    });
}

// A graph drawn and then given a new picture on a loading thread: the draw made before shows the old
// picture, one made after the new.
TEST(D3D9WrapDevices, ADrawMadeBeforeALoaderThreadRefillShowsTheOldPicture)
{
    OnEachD3D9Device([] {
        BASEIMAGE before = Gradient(24, 16), after = {};
        ASSERT_EQ(BaseImage_CreateARGB8(24, 16, &after), 0);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 24; x++) BaseImage_SetPixelRGBA(&after, x, y, 0, 0xE0, 0, 255);
        }
        GRAPH_CREATE_PARAM param;
        Graphics_InitGraphCreateParam(&param);
        const int graph = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &before, nullptr, 0, 0, 0, 0);
        ASSERT_GT(graph, 0);
        ASSERT_EQ(RenderGraph(0, 0, graph, FALSE), 0);
        ASSERT_EQ(BaseImage_SaveBmp("refill.bmp", &after), 0);
        System_SetAsyncLoadFlag(1);
        ASSERT_EQ(ReloadGraphFromFile("refill.bmp", graph), 0);
        ASSERT_EQ(WaitHandleAsyncLoad(graph), 0);
        System_SetAsyncLoadFlag(0);
        ASSERT_EQ(Handle_GetAsyncLoadResult(graph), 0);
        ASSERT_EQ(RenderGraph(40, 0, graph, FALSE), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
        ASSERT_GT(width, 64);
        for (int x = 0; x < 24; x += 7) {
            EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, width, x, 10), x * 8, 80, 0x40)) << "before, x " << x;
            EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(pixels, width, 40 + x, 10), 0, 0xE0, 0)) << "after, x " << x;
        }
        DisposeGraph(graph);
        BaseImage_Free(&before);
        BaseImage_Free(&after);
    });
}

// A model whose vertex buffers a loading thread makes, locks and fills.
TEST_F(D3D9Wrap, AModelLoadedOnALoaderThreadMakesItsBuffersOnTheMainThread)
{
    std::vector<uint8_t> file = HarvoTest::WritePmd(HarvoTest::SamplePmd());
    int model = -1;
    {
        DEVICE_CALL_RECORDER recorder;
        System_SetAsyncLoadFlag(1);
        model = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()));
        ASSERT_GT(model, 0);
        ASSERT_EQ(WaitHandleAsyncLoad(model), 0);
        System_SetAsyncLoadFlag(0);
        EXPECT_GT(Calls.Count.load(), 0);
        EXPECT_EQ(Calls.OffMainThread.load(), 0) << "last: " << Calls.LastOffMainThread;
    }
    ASSERT_EQ(Handle_GetAsyncLoadResult(model), 0);
    MV1_BASE_MODEL* base = MV1_CheckModelHandle(model)->Base;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->SetupVertexBuffer, 1);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// The loader forms on a loading thread: a system-memory surface made, locked, written and unlocked there, a
// buffer made and filled; the main thread then finds what was written.
TEST_F(D3D9Wrap, EachLoaderFormRunsOnTheMainThreadAndHandsItsResultBack)
{
    IDirect3DSurface9* surface = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    HRESULT made = E_FAIL, locked = E_FAIL, unlocked = E_FAIL;
    int bufferMade = -2, bufferLocked = -2;
    {
        DEVICE_CALL_RECORDER recorder;
        OnLoaderThread([&] {
            made = Direct3DDevice9_CreateOffscreenPlainSurface_ASync(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                                     &surface, nullptr, 1);
            if (made != S_OK) return;
            D3DLOCKED_RECT rect = {};
            locked = Direct3DSurface9_LockRect_ASync(surface, &rect, nullptr, 0, 1);
            if (locked != S_OK) return;
            for (int y = 0; y < 2; y++) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
                for (int x = 0; x < 4; x++) row[x] = 0xFF000000u | static_cast<uint32_t>(x * 0x10 + y);
            }
            unlocked = Direct3DSurface9_UnlockRect_ASync(surface, 1);
            bufferMade = Direct3DDevice9_CreateVertexBuffer_ASync(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                                                  1);
            void* data = nullptr;
            if (bufferMade == 0) bufferLocked = Direct3DVertexBuffer9_Lock_ASync(buffer, 0, 0, &data, 0, 1);
            if (bufferLocked == S_OK) {
                std::memset(data, 0, 64);
                Direct3DVertexBuffer9_Unlock_ASync(buffer, 1);
            }
        });
        EXPECT_GE(Calls.Count.load(), 2);
        EXPECT_EQ(Calls.OffMainThread.load(), 0) << "last: " << Calls.LastOffMainThread;
    }
    ASSERT_EQ(made, S_OK);
    EXPECT_EQ(locked, S_OK);
    EXPECT_EQ(unlocked, S_OK);
    EXPECT_EQ(bufferMade, 0);
    EXPECT_EQ(bufferLocked, S_OK);
    D3DLOCKED_RECT rect = {};
    ASSERT_EQ(Direct3DSurface9_LockRect(surface, &rect, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < 2; y++) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rect.pBits) + y * rect.Pitch);
        for (int x = 0; x < 4; x++) EXPECT_EQ(row[x], 0xFF000000u | static_cast<uint32_t>(x * 0x10 + y));
    }
    Direct3DSurface9_UnlockRect(surface);
    EXPECT_EQ(Direct3D9Object_Release_ASync(surface, 0), 0u);
    EXPECT_EQ(Direct3D9Object_Release_ASync(buffer, 0), 0u);
}

// With the flag set off a loading thread nothing is queued or called: -1 and the log line.
TEST_F(D3D9Wrap, AFlaggedCallOffALoaderThreadRunsNothing)
{
    IDirect3DTexture9* texture = nullptr;
    DEVICE_CALL_RECORDER recorder;
    EXPECT_EQ(Direct3DDevice9_CreateTexture_ASync(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr, 1),
              -1);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(Calls.Count.load(), 0);
    ASSERT_EQ(Direct3DDevice9_CreateTexture_ASync(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr, 0),
              S_OK);
    EXPECT_EQ(Calls.Count.load(), 1);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 8u);
    Direct3D9Object_Release(texture);
}

// The buffer creators' loader forms: 0 for a buffer made, -1 for a refused one; the direct forms keep the HRESULT.
TEST_F(D3D9Wrap, TheBufferCreatorsAnswerZeroOrMinusOne)
{
    struct CASE {
        UINT Length;
        int Expected;
    };
    for (const CASE& c : {CASE{256, 0}, CASE{0, -1}}) {
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
        EXPECT_EQ(Direct3DDevice9_CreateVertexBuffer_ASync(c.Length, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices,
                                                           0),
                  c.Expected)
            << c.Length;
        EXPECT_EQ(Direct3DDevice9_CreateIndexBuffer_ASync(c.Length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                          D3DPOOL_DEFAULT, &indices, 0),
                  c.Expected)
            << c.Length;
        EXPECT_EQ(vertices != nullptr, c.Expected == 0);
        EXPECT_EQ(indices != nullptr, c.Expected == 0);
        Direct3D9Object_ReleaseAndClear(vertices);
        Direct3D9Object_ReleaseAndClear(indices);
    }
    IDirect3DVertexBuffer9* refused = nullptr;
    HRESULT direct = Direct3DDevice9_CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &refused, nullptr);
    EXPECT_LT(direct, 0);
    EXPECT_NE(direct, -1);
}

TEST(D3D9WrapWithoutDevice, TheBufferCreatorsFailWithoutCallingAnything)
{
    ASSERT_EQ(Direct3DDevice9_IsCreated(), 0);
    auto* untouched = reinterpret_cast<IDirect3DVertexBuffer9*>(static_cast<uintptr_t>(0x1234));
    IDirect3DVertexBuffer9* vertices = untouched;
    EXPECT_EQ(Direct3DDevice9_CreateVertexBuffer_ASync(64, 0, 0, D3DPOOL_DEFAULT, &vertices, 0), -1);
    EXPECT_EQ(vertices, untouched);
    auto* indices = reinterpret_cast<IDirect3DIndexBuffer9*>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(Direct3DDevice9_CreateIndexBuffer_ASync(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, 0), -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(indices), 0x1234u);
}

// The callback reads each argument back from its slot.
TEST_F(D3D9Wrap, TheCallbackCallsWithTheArgumentsOfTheSlots)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASYNC_MAIN_THREAD_CALL call = {};
    const intptr_t slots[] = {16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, reinterpret_cast<intptr_t>(&cube), 0};
    std::memcpy(call.Data, slots, sizeof slots);
    ASSERT_EQ(Direct3DDevice9_CreateCubeTexture_ASyncCallback(&call), S_OK);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetLevelCount(), 2u);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(cube->GetLevelDesc(1, &desc), S_OK);
    EXPECT_EQ(desc.Width, 8u);
    ASYNC_MAIN_THREAD_CALL release = {};
    release.Data[0] = reinterpret_cast<intptr_t>(cube);
    EXPECT_EQ(Direct3D9Object_Release_ASyncCallback(&release), 0);
}

} // namespace

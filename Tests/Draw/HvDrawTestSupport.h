// Shared by the drawing tests: a started library on the test program's
// back-end and the read-back of the current draw target's pixels.
#pragma once

#include <gtest/gtest.h>

#include "HvDraw.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsPlatform.h"
#include "HvTestLibrary.h"
#include "HvTestReadBack.h"
#include "Public/HarvoShader.h"

#include "HvASyncLoad.h"
#include "HvMemImg.h"

#include <cstring>
#include <functional>
#include <vector>

namespace HarvoTest {

inline int TotalLiveObjects()
{
    int total = 0;
    for (int count : Harvo::D3D11DeviceState.ObjectCount.Count) total += count;
    return total;
}

// A single-sampled texture's pixels read through a staging copy, pending drawing done first.
// Unseen: the copy is made on the context itself, where the library's count of
// pixel writes does not see it.
inline std::vector<PIXEL> ReadTexture(ID3D11Texture2D* target, int* width = nullptr, bool unseen = false)
{
    using namespace Harvo;
    Graphics_Platform_FlushVertexBatch(0);
    D3D11_TEXTURE2D_DESC desc = {};
    D3D11Texture2D_GetDesc(target, &desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    std::vector<PIXEL> pixels;
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &staging) < 0) return pixels;
    if (unseen) {
        D3D11_GetImmediateContext()->CopyResource(staging, target);
    } else {
        D3D11DeviceContext_CopyResource(staging, target);
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
        for (UINT y = 0; y < desc.Height; y++) {
            const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch;
            for (UINT x = 0; x < desc.Width; x++) {
                const uint8_t* p = row + x * 4;
                pixels.push_back(PIXEL{p[0], p[1], p[2], p[3]});
            }
        }
        D3D11DeviceContext_Unmap(staging, 0);
    }
    D3D11Texture2D_Release(staging);
    if (width != nullptr) *width = static_cast<int>(desc.Width);
    return pixels;
}

// A software image of the software renderer (its draw target by default), each pixel unpacked from its
// format (alpha 0 without one).
inline std::vector<PIXEL> ReadSoftDrawTarget(int* width = nullptr, const Harvo::MEMIMG* image = nullptr)
{
    using namespace Harvo;
    std::vector<PIXEL> pixels;
    if (image == nullptr) image = GraphicsState.SoftDrawTarget;
    if (image == nullptr || !MemImg_IsValid(image)) return pixels;
    for (int y = 0; y < image->Height; y++) {
        for (int x = 0; x < image->Width; x++) {
            PIXEL p = {};
            BaseImage_UnpackColor(image->Base->ColorFormat, MemImg_GetPixelRaw(image, x, y), &p.R, &p.G, &p.B, &p.A);
            pixels.push_back(p);
        }
    }
    if (width != nullptr) *width = image->Width;
    return pixels;
}

// Render target 0 of the running back-end's state cache, or the software draw target.
inline std::vector<PIXEL> ReadDrawTarget(int* width = nullptr)
{
    if (TestBackend == BACKEND_SOFT) return ReadSoftDrawTarget(width);
    if (Harvo::GraphicsPlatform.Api == Harvo::GRAPHICS_PLATFORM_D3D9) return ReadD3D9DrawTarget(width);
    return ReadTexture(Harvo::D3D11State.TargetTextures[0], width);
}

inline void RunLoaderBody(Harvo::ASYNC_LOAD_REQUEST* request)
{
    int cursor = 0;
    auto* body = static_cast<std::function<void()>*>(
        Harvo::AsyncLoad_GetPointer(Harvo::AsyncLoad_GetParameters(request), &cursor));
    (*body)();
}

// Queues the body to a loader thread; the caller serves its main-thread calls.
inline bool QueueOnLoaderThread(std::function<void()>* body)
{
    using namespace Harvo;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(8);
    if (request == nullptr) return false;
    int cursor = 0;
    AsyncLoad_PutPointer(AsyncLoad_GetParameters(request), &cursor, body);
    request->Callback = RunLoaderBody;
    return AsyncLoad_AddRequest(request) == 0;
}

// Serves the loader threads' main-thread calls until the flag is set; false after about 5 s.
template <typename FLAG>
bool ServeUntil(const FLAG& done)
{
    for (int i = 0; i < 5000 && !done; i++) {
        Harvo::AsyncLoad_ProcessMainThreadRequests();
        Sleep(1);
    }
    return done;
}

// A plain 3D vertex at the world point that the camera shows at screen pixel (x, y) and depth z.
inline Harvo::VERTEX_3D_NORMAL WorldVertexAt(float x, float y, float z, uint32_t argb)
{
    using namespace Harvo;
    VEC3D world = Graphics_UnprojectFromScreenD(VEC3D{x, y, z});
    VERTEX_3D_NORMAL v = {};
    v.Position = VEC3{static_cast<float>(world.x), static_cast<float>(world.y), static_cast<float>(world.z)};
    v.Normal = VEC3{0, 0, -1};
    std::memcpy(&v.Diffuse, &argb, 4);
    return v;
}

// The back screen itself, whatever the draw target is (the software renderer's screen image).
inline std::vector<PIXEL> ReadBackScreen(int* width = nullptr)
{
    using namespace Harvo;
    if (TestBackend == BACKEND_SOFT) return ReadSoftDrawTarget(width, &GraphicsState.ScreenImage);
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        return ReadD3D9Surface(D3D9Backend.SubBackBuffer != nullptr ? D3D9Backend.SubBackBuffer : D3D9Backend.BackBuffer,
                               width);
    }
    return ReadTexture(D3D11Screen.Sub.Texture, width);
}

// The draw target keeps what is drawn into its alpha channel: the Direct3D 9 screen, made in the
// desktop's format, has none.
inline bool DrawTargetKeepsAlpha()
{
    using namespace Harvo;
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) return true;
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(D3D9State.Targets[0], &desc);
    return desc.Format == D3DFMT_A8R8G8B8;
}

// The Direct3D back-end the test program was told to use is the one that runs.
inline bool OnChosenDevice()
{
    using namespace Harvo;
    if (TestBackend == BACKEND_D3D11) return D3D11_IsDeviceCreated() == 1;
    if (TestBackend == BACKEND_SOFT) return GraphicsPlatform.Api == GRAPHICS_PLATFORM_SOFTWARE;
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 && Direct3DDevice9_IsCreated() &&
           Direct3D9_IsEx() == (TestBackend == BACKEND_D3D9EX ? 1 : 0);
}

// A started library whose device, draw state and clear colour are reset for
// each test; every live Direct3D 11 object is gone after the shut-down.
class DrawDevice : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        ASSERT_TRUE(OnChosenDevice());
        Harvo::SetClearColor(0, 0, 0, 0);
        Harvo::ClearDrawTarget(nullptr);
    }

    void TearDown() override
    {
        StartedLibrary::TearDown();
        EXPECT_EQ(TotalLiveObjects(), 0);
    }
};

// The tests of the Direct3D 11 back-end's own objects (state cache, state objects, batch, swap chain):
// the other back-ends have none of them.
class D3D11Device : public DrawDevice {
protected:
    void SetUp() override
    {
        if (TestBackend != BACKEND_D3D11) GTEST_SKIP() << "the Direct3D 11 back-end's own objects";
        DrawDevice::SetUp();
    }

    void TearDown() override
    {
        if (TestBackend == BACKEND_D3D11) DrawDevice::TearDown();
    }
};

} // namespace HarvoTest

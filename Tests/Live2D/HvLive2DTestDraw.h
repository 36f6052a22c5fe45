// Live2D test helpers: a library started once per hardware back-end, solid
// PNG textures, and one model drawn into a render-target graph cleared to
// grey, read back as red, green, blue, alpha; an asynchronous open noting the
// end of its load.
#pragma once

#include "../Draw/HvDrawTestSupport.h"
#include "HvBaseImage.h"
#include "HvGraphicsPlatform.h"
#include "HvHandle.h"
#include "HvLive2DCubism4.h"
#include "HvSystem.h"
#include "HvThread.h"
#include "HvTestLibrary.h"
#include "HvTestReadBack.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoGraphicsPlatform.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoLive2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace HarvoTest {

const int LIVE2D_TARGET = 256;

// Opens a model on the loader thread with a callback for the end of its load, set before the load can end:
// its end takes the handle type's lock.
inline int OpenLive2DAsyncNotingItsEnd(const std::wstring& path, Harvo::HANDLE_FINISH_CALLBACK note, void* data)
{
    Harvo::LOCK_RECORD* lock = &Harvo::HandleTypes[Harvo::LIVE2D_MODEL_HANDLE_TYPE].Lock;
    Harvo::Thread_EnterLock(lock, HV_HERE);
    Harvo::System_SetAsyncLoadFlag(1);
    int model = Harvo::Live2DOpenModelW(path.c_str());
    Harvo::System_SetAsyncLoadFlag(0);
    EXPECT_EQ(Harvo::Handle_SetAsyncLoadFinishCallback(model, note, reinterpret_cast<intptr_t>(data)), 0);
    Harvo::Thread_LeaveLock(lock);
    return model;
}

// The drawing fixtures run on each device back-end of the program (DeviceBackends).
class Live2DOnBackend : public StartedLibrary, public testing::WithParamInterface<TEST_BACKEND> {
protected:
    void SetUp() override
    {
        Before = TestBackend;
        TestBackend = GetParam();
        StartedLibrary::SetUp();
    }
    void TearDown() override
    {
        StartedLibrary::TearDown();
        TestBackend = Before;
        Harvo::SetUseDirect3DVersion(3);
    }
    TEST_BACKEND Before = BACKEND_D3D11;
};

#define HV_LIVE2D_ON_DEVICE_BACKENDS(fixture)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, testing::ValuesIn(DeviceBackends()), BackendName)
const int LIVE2D_GREY = 64;

// A 4 x 4 PNG of one colour; without alpha it is a 24-bit file (a is then not stored).
inline void WriteSolidPng(const std::wstring& path, int r, int g, int b, int a, bool withAlpha = true)
{
    Harvo::BASEIMAGE image = {};
    ASSERT_EQ(withAlpha ? Harvo::BaseImage_CreateARGB8(4, 4, &image) : Harvo::BaseImage_CreateRGB8(4, 4, &image), 0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) Harvo::BaseImage_SetPixelRGBA(&image, x, y, r, g, b, a);
    }
    EXPECT_EQ(Harvo::BaseImage_SavePngW(path.c_str(), &image, 0), 0);
    Harvo::BaseImage_Free(&image);
}

// The current draw target (LIVE2D_TARGET wide) as red, green, blue, alpha.
inline std::vector<PIXEL> ReadLive2DTarget()
{
    int width = 0;
    if (Harvo::GraphicsPlatform.Api == Harvo::GRAPHICS_PLATFORM_D3D9) {
        std::vector<PIXEL> pixels = ReadD3D9DrawTarget(&width);
        EXPECT_EQ(width, LIVE2D_TARGET);
        return pixels;
    }
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    EXPECT_EQ(width, LIVE2D_TARGET);
    // The 32-bit target holds blue, green, red, alpha in its bytes.
    for (PIXEL& p : pixels) std::swap(p.R, p.B);
    return pixels;
}

inline std::vector<PIXEL> DrawModelPixels(int target, int model)
{
    Harvo::SetDrawTargetScreen(target);
    Harvo::SetClearColor(LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255);
    Harvo::ClearDrawTarget(nullptr);
    EXPECT_EQ(Harvo::Live2DRenderBegin(), 0);
    EXPECT_EQ(Harvo::Live2DRenderModel(model), 0);
    EXPECT_EQ(Harvo::Live2DRenderEnd(), 0);
    return ReadLive2DTarget();
}

// Direct3D 9: every sampler filters as the draw sampling mode says, its levels too (the nearest one by
// the nearest texel, else blended), as the back-end keeps them between draws (a Live2D mesh draw changes
// samplers 0 and 1 for itself).
inline void ExpectD3D9SamplersOfTheDrawSamplingMode()
{
    if (Harvo::GraphicsPlatform.Api != Harvo::GRAPHICS_PLATFORM_D3D9) return;
    const DWORD filters[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC};
    const DWORD mipFilters[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
    const int mode = Harvo::QueryDrawSamplingMode();
    for (int i = 0; i < Harvo::D3D9_SAMPLER_COUNT; i++) {
        const DWORD* states = Harvo::D3D9State.SamplerStates[i];
        EXPECT_EQ(states[D3DSAMP_MINFILTER], filters[mode]) << "sampler " << i;
        EXPECT_EQ(states[D3DSAMP_MAGFILTER], filters[mode]) << "sampler " << i;
        EXPECT_EQ(states[D3DSAMP_MIPFILTER], mipFilters[mode]) << "sampler " << i;
    }
}

inline bool SameColour(const PIXEL& a, const PIXEL& b, int tolerance = 0)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

// Every fifth pixel against the colour the test computes for it; pixels next to an edge
// (a neighbour expected otherwise) may go either way.
inline void ExpectPixels(const std::vector<PIXEL>& pixels, const std::function<PIXEL(int x, int y)>& expected)
{
    ASSERT_EQ(pixels.size(), size_t(LIVE2D_TARGET * LIVE2D_TARGET));
    int wrong = 0;
    for (int y = 2; y < LIVE2D_TARGET; y += 5) {
        for (int x = 2; x < LIVE2D_TARGET; x += 5) {
            PIXEL e = expected(x, y);
            if (!SameColour(expected(x - 1, y - 1), e) || !SameColour(expected(x + 1, y + 1), e)) continue;
            const PIXEL& got = pixels[size_t(y) * LIVE2D_TARGET + x];
            if (!SameColour(got, e, 2) && wrong++ < 5) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << got.R << " " << got.G << " " << got.B << " for "
                              << e.R << " " << e.G << " " << e.B;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace HarvoTest

// Shared by the Direct3D 9 tests: a library started on Direct3D 9Ex (or plain
// Direct3D 9) with the test hooks of the device layer cleared afterwards.
#pragma once

#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvGraphics.h"
#include "HvBaseImage.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "HvTestLibrary.h"
#include "HvTestReadBack.h"
#include "HvTestThreadCalls.h"

namespace HarvoTest {

inline void StartOnD3D9(int plain)
{
    UseWindowModeInBackground();
    if (plain) {
        Harvo::SetUseDirect3DVersion(1);
    } else {
        Harvo::SetUseDirect3D9Ex(TRUE);
    }
}

// The entries of the device's method table: those of IDirect3DDevice9Ex on an Ex device.
inline size_t D3D9DeviceMethodCount()
{
    return Harvo::Direct3D9_IsEx() ? MethodIndex(&IDirect3DDevice9Ex::GetDisplayModeEx) + 1
                                   : MethodIndex(&IDirect3DDevice9::CreateQuery) + 1;
}

inline void RestoreD3D11Choice()
{
    Harvo::D3D9DeviceState.RefuseCreate9Ex = 0;
    Harvo::D3D9DeviceState.RefuseDeviceEx = 0;
    Harvo::D3D9DeviceState.RefuseMixedVertexProcessing = 0;
    Harvo::D3D9DeviceState.RefuseDevice = 0;
    Harvo::D3D9DeviceState.RefuseNarrowerThan = 0;
    for (D3DFORMAT& format : Harvo::D3D9DeviceState.RefuseFormats) format = D3DFMT_UNKNOWN;
    Harvo::SetUseDirect3DVersion(3);
}

// A started Direct3D 9Ex library, black clear colour, cleared target.
class D3D9Device : public testing::Test {
protected:
    void SetUp() override
    {
        StartOnD3D9(0);
        ASSERT_EQ(Harvo::StartLibrary(), 0);
        ASSERT_EQ(Harvo::GraphicsPlatform.Api, Harvo::GRAPHICS_PLATFORM_D3D9);
        Harvo::SetClearColor(0, 0, 0, 0);
        Harvo::ClearDrawTarget(nullptr);
    }

    void TearDown() override
    {
        EXPECT_EQ(Harvo::EndLibrary(), 0);
        RestoreD3D11Choice();
    }
};

inline PIXEL At(const std::vector<PIXEL>& pixels, int width, int x, int y)
{
    return pixels[static_cast<size_t>(y) * width + x];
}

inline bool Near(const PIXEL& p, int r, int g, int b, int tolerance = 1)
{
    auto close = [tolerance](int a, int e) { return a - e <= tolerance && e - a <= tolerance; };
    return close(p.R, r) && close(p.G, g) && close(p.B, b);
}

// The pixel has the colour code's red, green and blue exactly.
inline bool Is(const PIXEL& p, unsigned colour)
{
    return Near(p, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, 0);
}

} // namespace HarvoTest

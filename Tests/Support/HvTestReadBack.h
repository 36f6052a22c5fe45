// Shared read-back of drawn pixels: the pixel record the drawing tests compare,
// the Direct3D 9 read of a render-target surface into system memory, and a
// graph read through its pixel lock.
#pragma once

#include <d3d9.h>

#include <vector>

namespace HarvoTest {

struct PIXEL {
    int R, G, B, A;
};

// A surface's pixels (32-bit formats) through GetRenderTargetData, pending drawing done first; empty on failure.
std::vector<PIXEL> ReadD3D9Surface(IDirect3DSurface9* surface, int* width = nullptr);
// Render target 0 of the Direct3D 9 state cache.
std::vector<PIXEL> ReadD3D9DrawTarget(int* width = nullptr);
// A graph's pixels through a lock of its 32-bit texture on a Direct3D back-end; empty when it cannot be read.
std::vector<PIXEL> ReadD3D9Graph(int graph, int* width);

} // namespace HarvoTest

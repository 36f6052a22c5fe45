// Shared read-back of drawn pixels: the pixel record the drawing tests compare,
// the Direct3D 9 read of a render-target surface into system memory, and a
// graph read through its pixel lock.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace HarvoTest {

struct PIXEL {
    int R, G, B, A;
};

// Where a picture differs from a reference of the same size by more than the tolerance in a colour
// channel: how many pixels the reference lights (not black), how many differ, how many of those lie off
// the edges of the reference's strokes (no pixel beside them in the reference shows what was drawn
// there), and the first one.
struct PICTURE_DIFFERENCE {
    int Lit = 0, Differing = 0, OffEdge = 0, FirstX = -1, FirstY = -1;
};
PICTURE_DIFFERENCE ComparePictures(const std::vector<PIXEL>& drawn, const std::vector<PIXEL>& reference, int width,
                                   int tolerance);

// A picture of black and white columns (white on the odd ones) over the top-left quarter of the screen
// shown twice its size in a 640-wide picture: the pixels of three rows that do not show nearest sampling
// (each column repeated) or bilinear sampling (neighbours mixed by a quarter and three quarters), within 2.
int CountStretchedColumnStrays(const std::vector<PIXEL>& pixels, int width, bool nearest);

// A surface's pixels (32-bit formats) through GetRenderTargetData, pending drawing done first; empty on failure.
std::vector<PIXEL> ReadD3D9Surface(IDirect3DSurface9* surface, int* width = nullptr);
// Render target 0 of the Direct3D 9 state cache.
std::vector<PIXEL> ReadD3D9DrawTarget(int* width = nullptr);
// A graph's pixels through a lock of its 32-bit texture on a Direct3D back-end; empty when it cannot be read.
std::vector<PIXEL> ReadD3D9Graph(int graph, int* width);

// One level of a texture as the bytes of its own format (Format), copied texel for texel into a render
// target of that format and read from there, as textures of the default pool cannot be locked; a format
// that no render target takes comes widened to D3DFMT_A8R8G8B8. Empty on failure.
struct D3D9_TEXELS {
    int Width = 0, Height = 0, Pitch = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    std::vector<uint8_t> Bytes;
};
D3D9_TEXELS ReadD3D9Texture(IDirect3DTexture9* texture, int level = 0);
// The bit masks of the 16- and 32-bit colour formats (red, green, blue, alpha); false for another format.
bool D3D9FormatMasks(D3DFORMAT format, uint32_t masks[4], int* bits);

} // namespace HarvoTest

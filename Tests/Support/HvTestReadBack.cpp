#include "HvTestReadBack.h"

#include "HvBaseImage.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoGraph.h"

namespace HarvoTest {

std::vector<PIXEL> ReadD3D9Surface(IDirect3DSurface9* surface, int* width)
{
    using namespace Harvo;
    std::vector<PIXEL> pixels;
    if (surface == nullptr) return pixels;
    Graphics_Platform_FlushVertexBatch(0);
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(surface, &desc);
    IDirect3DSurface9* system = nullptr;
    if (Direct3DDevice9_CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &system,
                                                    nullptr) != S_OK) {
        return pixels;
    }
    D3DLOCKED_RECT locked = {};
    if (Direct3DDevice9_GetRenderTargetData(surface, system) == S_OK &&
        Direct3DSurface9_LockRect(system, &locked, nullptr, D3DLOCK_READONLY) == S_OK) {
        bool alpha = desc.Format == D3DFMT_A8R8G8B8;
        for (UINT y = 0; y < desc.Height; y++) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; x++) {
                const uint8_t* p = row + x * 4;
                pixels.push_back(PIXEL{p[2], p[1], p[0], alpha ? p[3] : 255});
            }
        }
        Direct3DSurface9_UnlockRect(system);
    }
    Direct3D9Object_Release(system);
    if (width != nullptr) *width = static_cast<int>(desc.Width);
    return pixels;
}

std::vector<PIXEL> ReadD3D9DrawTarget(int* width)
{
    return ReadD3D9Surface(Harvo::D3D9State.Targets[0], width);
}

// Graphs of 32-bit textures keep blue, green, red and alpha in memory.
std::vector<PIXEL> ReadD3D9Graph(int graph, int* width)
{
    int w = 0, h = 0;
    Harvo::QueryGraphSize(graph, &w, &h);
    int pitch = 0;
    void* pixels = nullptr;
    const Harvo::COLOR_FORMAT_DESC* format = nullptr;
    std::vector<PIXEL> out;
    *width = 0;
    if (Harvo::LockGraphPixels(graph, &pitch, &pixels, &format, 0) != 0) return out;
    for (int y = 0; format->PixelByte == 4 && y < h; y++) {
        const unsigned char* row = static_cast<const unsigned char*>(pixels) + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < w; x++) out.push_back(PIXEL{row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]});
    }
    Harvo::UnlockGraphPixels(graph);
    if (!out.empty()) *width = w;
    return out;
}

} // namespace HarvoTest

#include "HvTestReadBack.h"

#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"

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

} // namespace HarvoTest

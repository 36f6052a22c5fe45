// Masks on Direct3D 9: the GPU side of the mask screen, a mask image texture
// that mirrors the mask buffer in its alpha channel and a mask-screen texture
// that is the render target while masking is active. Kept by HvMaskD3D9.cpp.
#pragma once

#include "HvGraphicsD3D9.h"
#include "../HvMask.h"

namespace Harvo {

struct MASK_D3D9_STATE {
    // Mirror of the mask buffer: the mask byte in the alpha of the alpha-test format.
    IDirect3DTexture9* ImageTexture;
    D3DFORMAT ImageFormat;
    IDirect3DTexture9* ScreenTexture;
    IDirect3DSurface9* ScreenSurface;
    // The power-of-two size of both textures.
    int TextureWidth, TextureHeight;
    // The previous objects while the mask screen is enlarged.
    IDirect3DTexture9* OldImageTexture;
    IDirect3DTexture9* OldScreenTexture;
    IDirect3DSurface9* OldScreenSurface;
    // The real draw target, remembered at the begin of a masked draw for its end.
    IDirect3DSurface9* TargetSurface;
};

extern MASK_D3D9_STATE MaskD3D9;

// The mask-screen surface drawing goes to while the mask is in use; null otherwise.
IDirect3DSurface9* Mask_D3D9_ActiveSurface();

// The bodies of the mask dispatch (HvMask.h).
#define HV_MASK_DECLARE_D3D9(name, params, args) int Mask_D3D9_##name params;
HV_MASK_PLATFORM(HV_MASK_DECLARE_D3D9)
#undef HV_MASK_DECLARE_D3D9

} // namespace Harvo

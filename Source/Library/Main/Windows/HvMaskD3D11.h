// Masks on Direct3D 11: the GPU side of the mask screen, a mask image texture
// that mirrors the mask buffer and a mask-screen texture that is the render
// target while masking is active. Kept by HvMaskD3D11.cpp.
#pragma once

#include "HvGraphicsD3D11.h"
#include "../HvMask.h"

namespace Harvo {

struct MASK_D3D11_STATE {
    // Mirror of the mask buffer, one R8 texel per mask byte.
    ID3D11Texture2D* ImageTexture;
    ID3D11ShaderResourceView* ImageView;
    ID3D11Texture2D* ScreenTexture;
    ID3D11ShaderResourceView* ScreenView;
    ID3D11RenderTargetView* ScreenTarget;
    // The previous mask-screen objects while the mask screen is enlarged.
    ID3D11Texture2D* OldScreenTexture;
    ID3D11ShaderResourceView* OldScreenView;
    ID3D11RenderTargetView* OldScreenTarget;
    // The real draw target, remembered at the begin of a masked draw for its end.
    ID3D11Texture2D* TargetTexture;
    ID3D11RenderTargetView* TargetView;
};

extern MASK_D3D11_STATE MaskD3D11;

// The bodies of the mask dispatch (HvMask.h).
#define HV_MASK_DECLARE_D3D11(name, params, args) int Mask_D3D11_##name params;
HV_MASK_PLATFORM(HV_MASK_DECLARE_D3D11)
#undef HV_MASK_DECLARE_D3D11

} // namespace Harvo

// Direct3D 11 graph textures: the device objects behind each texture tile of a
// graph image (GRAPH_TEXTURE_D3D11); the drawing half reads the records to
// sample a graph.
#pragma once

#include "HvGraphicsD3D11State.h"
#include "HvGraphicsGraph.h"

namespace Harvo {

// One per texture tile, kept in the tile's platform room. Null where absent.
struct GRAPH_TEXTURE_D3D11 {
    ID3D11Texture2D* MultiSampleTexture;
    // The texture drawing samples; the image's outside texture when it has one.
    ID3D11Texture2D* Texture;
    ID3D11ShaderResourceView* ResourceView;
    // Render targets only: faces x levels views, index face x level count + level.
    ID3D11RenderTargetView** TargetViews;
    ID3D11Texture2D* DepthTexture;
    // One per level.
    ID3D11DepthStencilView** DepthViews;
    ID3D11ShaderResourceView* DepthResourceView;
};

static_assert(sizeof(GRAPH_TEXTURE_D3D11) <= GRAPH_PLATFORM_TEXTURE_BYTES, "the tile's platform room holds the record");

inline GRAPH_TEXTURE_D3D11* Graphics_D3D11_TileTexture(const GRAPH_TEXTURE_TILE* tile)
{
    return tile != nullptr ? static_cast<GRAPH_TEXTURE_D3D11*>(tile->PlatformTexture) : nullptr;
}

} // namespace Harvo

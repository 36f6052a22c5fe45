// Direct3D 11 graph textures: the device objects behind each texture tile of a
// graph image (GRAPH_TEXTURE_D3D11), their creation and release, the texture
// uploads, read-back into system memory and the render-target binding of draw
// screens. Shared by HvGraphicsD3D11Texture, HvGraphicsD3D11Upload,
// HvGraphicsD3D11ReadBack and HvGraphicsD3D11Target; the drawing half reads
// the records to sample a graph.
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

// The rectangle moved by (dx, dy).
inline RECT Graphics_D3D11_MoveRect(const RECT& r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The DXGI format of an image's colour format; DXGI_FORMAT_UNKNOWN when the device has none.
DXGI_FORMAT Graphics_D3D11_ImageDxgiFormat(const GRAPH_SHARED_IMAGE* image);

// ---- Graph image textures ------------------------------------------------

// Creates every missing object of every tile; 0 (also for a software image), -1 on failure.
int Graphics_D3D11_CreateGraphImageTexture(GRAPH_SHARED_IMAGE* image, int onWorker);
int Graphics_D3D11_ReleaseGraphImageTexture(GRAPH_SHARED_IMAGE* image);
// Unbinds the view from every cached slot, then releases it.
int Graphics_D3D11_ReleaseShaderResourceView(ID3D11ShaderResourceView* view);
// -1 without a device, 2 for a graph that is no render target, 0 after clearing.
int Graphics_D3D11_FillGraphColor(GRAPH_HANDLE* graph, int r, int g, int b, int a);
const COLOR_FORMAT_DESC* Graphics_D3D11_GetScreenColorFormat();
// The format graphs take when nothing asks for another: 8-bit red, green, blue and alpha.
const COLOR_FORMAT_DESC* Graphics_D3D11_GetDefaultColorFormat();
// The highest quality level of a default render-target graph with that sample count, or -1.
int Graphics_D3D11_GetMultiSampleQuality(int samples);
int Graphics_D3D11_ReapplyFogEnable();
// Around a device re-creation: every graph's device objects go, and come back empty.
void Graphics_D3D11_ReleaseGraphHandleTextures();
int Graphics_D3D11_RecreateHandleResources();

// ---- Texture image transfer ----------------------------------------------

int Graphics_D3D11_Texture_SetupCommonBuffer(uint32_t size);
int Graphics_D3D11_Texture_TerminateCommonBuffer();
// Tile mode 1 places the rectangle in image coordinates, any other in graph coordinates.
int Graphics_D3D11_CopyBaseImageToGraph(const RECT* source, int destX, int destY, int graph, const BASEIMAGE* color,
                                        const BASEIMAGE* alpha, int option, int transparent, int tileMode,
                                        int onWorker);
int Graphics_D3D11_BltBmpOrBaseImageToGraph3_NoMipMapBlt(const GRAPH_SHARED_IMAGE* image, const RECT* source,
                                                         const RECT* destination, ID3D11Texture2D* texture,
                                                         int textureWidth, int textureHeight, int usedWidth,
                                                         int usedHeight, const BASEIMAGE* color,
                                                         const BASEIMAGE* alpha, const COLOR_FORMAT_DESC* format,
                                                         int option, int transparent, int onWorker);
int Graphics_D3D11_BltBmpOrBaseImageToGraph3_MipMapBlt(const GRAPH_SHARED_IMAGE* image, const RECT* source,
                                                       const RECT* destination, ID3D11Texture2D* texture,
                                                       int textureWidth, int textureHeight, const BASEIMAGE* color,
                                                       const BASEIMAGE* alpha, const COLOR_FORMAT_DESC* format,
                                                       int option, int transparent, int onWorker);
int Graphics_D3D11_GetBaseImageConvFlags(GRAPH_SHARED_IMAGE* image, int colorKind, int* colorFlag, int alphaKind,
                                         int* alphaFlag);
int Graphics_D3D11_CopyScreenRectToGraph(GRAPH_HANDLE* destination, GRAPH_HANDLE* source, int screen, int surface,
                                         int mipLevel, int left, int top, int right, int bottom, int destX,
                                         int destY);

// ---- Read-back -----------------------------------------------------------

// On success the staging texture stays mapped for the view; release it after the last use.
int Graphics_D3D11_ReadBackTexture(ID3D11Texture2D* texture, int arraySlice, int mipLevel, const RECT* rect,
                                   BASEIMAGE* view, ID3D11Texture2D** staging);
int Graphics_D3D11_ReleaseReadBackTexture(ID3D11Texture2D* staging);
int Graphics_D3D11_LockDrawTarget(const RECT* rect, BASEIMAGE* view, GRAPH_HANDLE* graph, int face, int mipLevel,
                                  int tileIndex);
int Graphics_D3D11_UnlockDrawTarget();
// 0xFFRRGGBB of the draw screen's pixel, or -1.
int Graphics_D3D11_GetPixel(int x, int y);
// r, g, b, a of the draw screen's pixel in 0..1, or four -1.
VEC4 Graphics_D3D11_GetPixelF(int x, int y);
int Graphics_D3D11_LockGraph(GRAPH_HANDLE* graph, const COLOR_FORMAT_DESC** format, int writeOnly);
int Graphics_D3D11_UnlockGraph(GRAPH_HANDLE* graph);

// ---- Render targets ------------------------------------------------------

int Graphics_D3D11_ResolveMultiSample(const GRAPH_TEXTURE_TILE* tile, int subresource, DXGI_FORMAT format);
int Graphics_D3D11_SetDrawTarget(int screen, int previousFace, int previousLevel, GRAPH_HANDLE* graph,
                                 GRAPH_HANDLE* previous, SHADOW_MAP_HANDLE* shadow, SHADOW_MAP_HANDLE* previousShadow);
// Render target 0 is the shadow map, else the graph, else the outside view, else the screen.
int Graphics_D3D11_ApplyDrawTarget(int screen, GRAPH_HANDLE* graph, GRAPH_HANDLE* previous, SHADOW_MAP_HANDLE* shadowMap,
                                   ID3D11RenderTargetView* outsideView, ID3D11DepthStencilView* outsideDepth);
int Graphics_D3D11_ApplyDepthBuffer(ID3D11DepthStencilView* outsideDepth);
// Draw into a render-target view the application made (and its depth view, same size, or none):
// the draw screen becomes the sized screen of the view's texture. -1 when the sizes differ.
int Graphics_D3D11_SetDrawScreenD3D11View(ID3D11RenderTargetView* view, ID3D11DepthStencilView* depth);
int Graphics_D3D11_SetupDrawTargetDepthBuffer();
int Graphics_D3D11_SetShaderRenderTarget(int slot, int graph, int face, int level);
// The texture and view the screen is drawn into: the virtual screen, else the main back buffer.
void Graphics_D3D11_ScreenTarget(ID3D11Texture2D** texture, ID3D11RenderTargetView** view);
// The view the draw state's render-target slot names (0 to 7): a shadow map's, a graph's of the slot's face
// and level, the bound one for an outside view, else the screen's; null for an empty slot or a missing view.
ID3D11RenderTargetView* Graphics_D3D11_SlotTargetView(int slot);

// Fill the body-table entries of the graph-texture, read-back and render-target operations.
void Graphics_D3D11_FillTextureBodies(GRAPHICS_BACKEND_BODIES* bodies);
void Graphics_D3D11_FillReadBackBodies(GRAPHICS_BACKEND_BODIES* bodies);
void Graphics_D3D11_FillTargetBodies(GRAPHICS_BACKEND_BODIES* bodies);

} // namespace Harvo

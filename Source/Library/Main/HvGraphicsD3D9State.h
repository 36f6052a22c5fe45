// Direct3D 9 back-end state: the state cache (every render, sampler and
// texture-stage state, texture, target, vertex format and viewport as last
// sent, so that a repeated value is not sent again), the blend and
// texture-stage record, the draw settings the 2D drawing builds that record
// from, and the vertex batch. Shared by the back-end's files.
#pragma once

#include "HvGraphicsD3D9.h"
#include "HvGraphicsDispatch.h"

namespace Harvo {

constexpr int D3D9_STAGE_COUNT = 16;
constexpr int D3D9_SAMPLER_COUNT = 16;
constexpr int D3D9_TARGET_COUNT = 4;
constexpr int D3D9_RENDER_STATE_COUNT = 256;
constexpr int D3D9_SAMPLER_STATE_COUNT = 14;
constexpr int D3D9_STAGE_STATE_COUNT = 33;
// Stage entry value that leaves the device's value as it is.
constexpr int D3D9_KEEP = -1;

struct D3D9_TEXTURE_STAGE_INFO {
    // The stage's IDirect3DBaseTexture9, or a graph handle in the low 32 bits when the caller says so.
    uint64_t Texture;
    int TextureCoordIndex;
    int ResultTempArg;
    int16_t AlphaArg1, AlphaArg2, AlphaOp;
    int16_t ColorArg1, ColorArg2, ColorOp;
};

struct D3D9_BLEND_INFO {
    int AlphaTestEnable;
    int AlphaRef;
    int AlphaFunc;
    int AlphaBlendEnable;
    int SeparateAlphaBlendEnable;
    uint32_t FactorColor;
    int SrcBlend, DestBlend, BlendOp;
    int SrcBlendAlpha, DestBlendAlpha, BlendOpAlpha;
    int UseTextureStageNum;
    D3D9_TEXTURE_STAGE_INFO TextureStageInfo[D3D9_STAGE_COUNT];
};

// The draw settings the 2D drawing applies through the blend record.
struct D3D9_DRAW_SETTINGS {
    int BlendMode;
    int BlendParam;
    int CustomBlend[7];
    int AlphaTestMode;
    int AlphaTestParam;
    int AlphaChannelTrans;
    int AlphaTestTrans;
    int ModulateColor;
    int ModulateAlpha;
    int IgnoreTextureColor;
    IDirect3DTexture9* Texture;
    int BlendDirty;
    int TextureDirty;
    int SamplingMode;
    int BrightRed, BrightGreen, BrightBlue;
    RECT DrawArea;
};

struct D3D9_STATE_CACHE {
    int ForceResend;
    DWORD RenderStates[D3D9_RENDER_STATE_COUNT];
    uint8_t RenderStateKnown[D3D9_RENDER_STATE_COUNT];
    DWORD SamplerStates[D3D9_SAMPLER_COUNT][D3D9_SAMPLER_STATE_COUNT];
    uint8_t SamplerStateKnown[D3D9_SAMPLER_COUNT][D3D9_SAMPLER_STATE_COUNT];
    DWORD StageStates[D3D9_STAGE_COUNT][D3D9_STAGE_STATE_COUNT];
    uint8_t StageStateKnown[D3D9_STAGE_COUNT][D3D9_STAGE_STATE_COUNT];
    IDirect3DBaseTexture9* Textures[D3D9_STAGE_COUNT];
    IDirect3DSurface9* Targets[D3D9_TARGET_COUNT];
    DWORD FVF;
    // Stream 0; DrawPrimitiveUP leaves it unbound.
    IDirect3DVertexBuffer9* StreamBuffer;
    UINT StreamStride;
    D3DVIEWPORT9 Viewport;
    RECT Scissor;
    D3DMATRIX Transforms[4];
    uint8_t TransformKnown[4];
    // The last applied blend record.
    D3D9_BLEND_INFO Blend;
    D3D9_DRAW_SETTINGS Draw;
};

extern D3D9_STATE_CACHE D3D9State;

// ---- State cache (HvGraphicsD3D9StateCache.cpp) --------------------------
int Graphics_D3D9_StateCache_Initialize();
// Sends every cached value again.
int Graphics_D3D9_StateCache_RefreshAll();
int Graphics_D3D9_StateCache_SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
int Graphics_D3D9_StateCache_SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
int Graphics_D3D9_StateCache_SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
int Graphics_D3D9_StateCache_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
int Graphics_D3D9_StateCache_SetFVF(DWORD fvf);
int Graphics_D3D9_StateCache_SetStreamSource(IDirect3DVertexBuffer9* buffer, UINT stride);
// Binding target 0 also sets the viewport to the whole target; -1 for a null target 0.
int Graphics_D3D9_StateCache_SetRenderTarget(int index, IDirect3DSurface9* surface);
int Graphics_D3D9_StateCache_ForceRenderTarget(int index, IDirect3DSurface9* surface);
int Graphics_D3D9_StateCache_SetViewport(const D3DVIEWPORT9* viewport);
int Graphics_D3D9_StateCache_SetScissorRect(const RECT* rect);
int Graphics_D3D9_StateCache_SetTransform(int index, const D3DMATRIX* matrix);
// Applies a blend record, or the one the draw settings give (null); -1 when nothing changed or no device.
int Graphics_D3D9_StateCache_ApplyBlendInfo(const D3D9_BLEND_INFO* record);
int Graphics_D3D9_StateCache_SetBlendInfo(const D3D9_BLEND_INFO* record);
// Builds the record the draw settings give.
void Graphics_D3D9_BuildBlendInfo(const D3D9_DRAW_SETTINGS& draw, D3D9_BLEND_INFO* out);
// The library's custom blend codes (factors 0-10, operations 0-4) as device values; -1 when out of range.
int Graphics_D3D9_CustomBlendFactor(int code);
int Graphics_D3D9_CustomBlendOp(int code);

// ---- Vertex batch and drawing (HvGraphicsD3D9Draw.cpp) -------------------
// Vertex of untextured 2D drawing (D3DFVF_XYZRHW | D3DFVF_DIFFUSE).
struct D3D9_VERTEX_2D {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Vertex of textured 2D drawing (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct D3D9_VERTEX_2D_TEX {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

constexpr DWORD D3D9_FVF_2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD D3D9_FVF_2D_TEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Room for the vertices of one batch; false when there is none (no device).
void* Graphics_D3D9_Batch_Reserve(DWORD fvf, D3DPRIMITIVETYPE type, int vertices);
void Graphics_D3D9_Batch_Advance(int vertices);
int Graphics_D3D9_FlushVertexBatch(int onWorker);
void Graphics_D3D9_ReleaseBatchObjects();
// Untextured pieces into the batch (pixel rectangles, lines between pixel centres, points); false when full.
bool Graphics_D3D9_AppendRect(int left, int top, int right, int bottom, D3DCOLOR color);
bool Graphics_D3D9_AppendLine(float ax, float ay, float bx, float by, D3DCOLOR color);
bool Graphics_D3D9_AppendPoint(int x, int y, D3DCOLOR color);
// A colour code scaled by the draw colour, with its alpha.
D3DCOLOR Graphics_D3D9_UserColor(int color);
// The draw colour (bright and blend parameter as alpha) as D3DCOLOR.
D3DCOLOR Graphics_D3D9_GetDiffuseColor();
// The draw settings applied before a draw of the given texture (null: untextured).
void Graphics_D3D9_ApplyDrawMode(IDirect3DTexture9* texture, int alphaChannel, int alphaTest);
void Graphics_D3D9_FillDrawBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillShapeBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillVertexArrayBodies(GRAPHICS_BACKEND_BODIES* b);

// ---- Graph textures (HvGraphicsD3D9Texture.cpp) ---------------------------
struct GRAPH_TEXTURE_TILE;
void Graphics_D3D9_ChooseTextureFormats();
// The tile's 2D texture, null when it has none.
IDirect3DTexture9* Graphics_D3D9_TileTexture(const GRAPH_TEXTURE_TILE* tile);
void Graphics_D3D9_FillTextureBodies(GRAPHICS_BACKEND_BODIES* b);
int Graphics_D3D9_CreateZBuffer();
// Every resource's device objects, released before a device goes and made again for a new one.
void Graphics_D3D9_ReleaseResources();
int Graphics_D3D9_RecreateResources();

} // namespace Harvo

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
constexpr int D3D9_TARGET_COUNT = 8;
constexpr int D3D9_RENDER_STATE_COUNT = 256;
constexpr int D3D9_SAMPLER_STATE_COUNT = 14;
constexpr int D3D9_STAGE_STATE_COUNT = 33;
// Stage entry value that leaves the device's value as it is.
constexpr int D3D9_KEEP = -1;
constexpr int D3D9_LIGHT_COUNT = 256;
// Lights that reach the built-in shaders' constants.
constexpr int D3D9_SHADER_LIGHT_COUNT = 6;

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
    // The target's alpha stays as it is (separate alpha factors ZERO and ONE).
    int KeepDestAlpha;
    IDirect3DTexture9* Texture;
    // The blend graph's texture of the current graph draw (null for every other draw), and the kind and
    // values last set with it: 0 cross-fade by the ratio, 1 wipe at the position over the range, 2 alpha mask.
    IDirect3DTexture9* BlendTexture;
    int BlendGraphType;
    int CrossFadeRatio;
    int WipePosition, WipeRange;
    int BlendDirty;
    int TextureDirty;
    int SamplingMode;
    int BrightRed, BrightGreen, BrightBlue;
};

// Lights, material, fog and texture transforms as last given (light indices 0-255 are kept).
struct D3D9_FIXED_FUNCTION {
    float AmbientColor[4];
    int MaxEnabledLightIndex;
    // Lights given since the cache was emptied, and their switches.
    uint8_t LightKnown[D3D9_LIGHT_COUNT];
    uint8_t LightEnabled[D3D9_LIGHT_COUNT];
    D3DLIGHT9 Lights[D3D9_LIGHT_COUNT];
    D3DMATERIAL9 Material;
    // The model renderer's four material parameters, and those the registers last got with the material.
    float MaterialExtra[4];
    float MaterialExtraSent[4];
    int MaterialKnown;
    // Vertex float 43: x the diffuse, y the specular colour taken from the vertex.
    float ColorSource[4];
    int TextureTransformEnable[D3D9_STAGE_COUNT];
    D3DMATRIX TextureTransform[D3D9_STAGE_COUNT];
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
    // 1 while the applied blend set-up draws nothing (a wipe standing at its end): a flush then drops the batch.
    int SkipDraw;
    D3D9_DRAW_SETTINGS Draw;
    D3D9_FIXED_FUNCTION Fixed;
    // The draw-preparation word of the last prepared drawing, -1 when the next one prepares anew.
    int LastPrepareFlags;
    IDirect3DIndexBuffer9* IndexBuffer;
    // Bound shaders, each with its mark: 1 for the base 2D shaders, which survive a clear with keep set.
    IDirect3DVertexShader9* VertexShader;
    int VertexShaderIsBase2D;
    IDirect3DPixelShader9* PixelShader;
    int PixelShaderIsBase2D;
    IDirect3DVertexDeclaration9* VertexDeclaration;
    // The base pixel shader the last built record chose (null: the fixed-function stages).
    IDirect3DPixelShader9* BlendPixelShader;
    // The factor colour as last written to pixel float 5.
    float FactorColor[4];
    int FactorColorKnown;
    // Whether the last record built from the draw settings had a texture and a blend texture, and how
    // many were built: a change of the textures alone binds them to that record's stages instead.
    int BuiltTextured, BuiltBlendTextured;
    int BlendRecordBuilds;
};

extern D3D9_STATE_CACHE D3D9State;

// ---- Shader-constant cache (HvGraphicsD3D9ShaderConstant.cpp) -------------
constexpr int D3D9_CONSTANT_TYPE_COUNT = 6;
constexpr int D3D9_CONSTANT_SET_COUNT = 4;
constexpr int D3D9_CONSTANT_MAX_REGISTERS = 256;

// Constant types: vertex float, int, bool, pixel float, int, bool.
enum D3D9_SHADER_CONSTANT_TYPE {
    D3D9_CONSTANT_VERTEX_FLOAT,
    D3D9_CONSTANT_VERTEX_INT,
    D3D9_CONSTANT_VERTEX_BOOL,
    D3D9_CONSTANT_PIXEL_FLOAT,
    D3D9_CONSTANT_PIXEL_INT,
    D3D9_CONSTANT_PIXEL_BOOL,
};

// One client's copy of one constant type: its used registers as sorted, disjoint half-open runs, and values.
struct D3D9_SHADER_CONSTANT_SET {
    uint16_t Runs[D3D9_CONSTANT_MAX_REGISTERS][2];
    int RunCount;
    int RegisterCount;
    int ElementSize;
    uint8_t Values[D3D9_CONSTANT_MAX_REGISTERS * 16];
};

struct D3D9_SHADER_CONSTANT_CACHE {
    int Active[D3D9_CONSTANT_SET_COUNT];
    int UseMask;
    D3D9_SHADER_CONSTANT_SET Sets[D3D9_CONSTANT_TYPE_COUNT][D3D9_CONSTANT_SET_COUNT];
    uint8_t Used[D3D9_CONSTANT_TYPE_COUNT][D3D9_CONSTANT_SET_COUNT][D3D9_CONSTANT_MAX_REGISTERS];
    // What the device holds (or would hold with programmable shaders on).
    D3D9_SHADER_CONSTANT_SET Device[D3D9_CONSTANT_TYPE_COUNT];
    // The set whose value the device sees, 0xFF for none.
    uint8_t Winner[D3D9_CONSTANT_TYPE_COUNT][D3D9_CONSTANT_MAX_REGISTERS];
};

extern D3D9_SHADER_CONSTANT_CACHE D3D9Constants;

int Graphics_D3D9_ShaderConstants_Initialize(D3D9_SHADER_CONSTANT_CACHE* cache);
// Registers first .. first + count - 1 of a set; -1 for a type, set or range out of bounds.
int Graphics_D3D9_ShaderConstants_Set(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int set, int first,
                                      const void* values, int count, int markUsed);
int Graphics_D3D9_ShaderConstants_Reset(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int set, int first, int count);
// Bits 0-3 switch the sets on; -1 without a device.
int Graphics_D3D9_ShaderConstants_SetUseMask(D3D9_SHADER_CONSTANT_CACHE* cache, int mask);
// Values null: each register's winning value. The device is called only with programmable shaders on.
int Graphics_D3D9_ShaderConstants_Send(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int first, const void* values,
                                       int count);
// The device copy of every type again, after a reset.
int Graphics_D3D9_ShaderConstants_SendAll(D3D9_SHADER_CONSTANT_CACHE* cache);
int Graphics_D3D9_ShaderConstants_ClearRuns(D3D9_SHADER_CONSTANT_SET* set, int registers);
int Graphics_D3D9_ShaderConstants_UpdateRuns(D3D9_SHADER_CONSTANT_SET* set, int add, int first, int count);
int Graphics_D3D9_ShaderConstants_PaintRuns(const D3D9_SHADER_CONSTANT_SET* set, uint8_t* map, int number);
// Set 0 of the back-end's cache, marked used.
void Graphics_D3D9_SetBackendConstants(int type, int first, const void* values, int count);
// Pixel float 22: (0, red, green, blue) of the draw state's colour offset, which the pixel shaders add.
constexpr int COLOR_OFFSET_REGISTER = 22;
void Graphics_D3D9_SendColorOffset();

// ---- State cache (HvGraphicsD3D9StateCache.cpp) --------------------------
// The first device's state: the cache starts empty (the draw settings stay) and the defaults are sent.
int Graphics_D3D9_StateCache_Initialize();
// A device made anew gets every cached value again; -1 without a device.
int Graphics_D3D9_StateCache_Restore();
// Sends every cached value again.
int Graphics_D3D9_StateCache_RefreshAll();
int Graphics_D3D9_StateCache_SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
// The depth test on for a flag of exactly 1, else off; -1 without a device.
int Graphics_D3D9_StateCache_SetDepthEnable(int flag);
int Graphics_D3D9_StateCache_SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
// The magnification, minification and mip filters of a sampling mode (0 nearest, 1 bilinear, 2
// anisotropic); -1 for another mode.
int Graphics_D3D9_StateCache_SetSamplingFilters(DWORD sampler, int mode);
int Graphics_D3D9_StateCache_SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
int Graphics_D3D9_StateCache_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
// The texture-coordinate index of every stage the device has back to the stage's own number.
int Graphics_D3D9_StateCache_ResetTexCoordIndices();
int Graphics_D3D9_StateCache_SetFVF(DWORD fvf);
int Graphics_D3D9_StateCache_SetVertexBuffer(IDirect3DVertexBuffer9* buffer, UINT stride);
int Graphics_D3D9_StateCache_SetIndexBuffer(IDirect3DIndexBuffer9* buffer);
// The draws from memory: every one goes through these, since the device drops stream 0 after
// DrawPrimitiveUP and stream 0 and the index buffer after DrawIndexedPrimitiveUP, and so does the cache.
int Graphics_D3D9_StateCache_DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);
int Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                   UINT count, const void* indices, D3DFORMAT indexFormat,
                                                   const void* vertices, UINT stride);
// Binding target 0 also sets the viewport to the whole target; -1 for a null target 0.
int Graphics_D3D9_StateCache_SetRenderTarget(int index, IDirect3DSurface9* surface);
int Graphics_D3D9_StateCache_ForceRenderTarget(int index, IDirect3DSurface9* surface);
int Graphics_D3D9_StateCache_SetViewport(const D3DVIEWPORT9* viewport);
int Graphics_D3D9_StateCache_SetScissorRect(const RECT* rect);
// The draw area as the viewport (the projection is composed for it) and as the scissor rectangle.
void Graphics_D3D9_SetDrawAreaViewport(const RECT& area);
int Graphics_D3D9_StateCache_SetTransform(int index, const D3DMATRIX* matrix);
// Shader bindings (flushing the pending batch before a change); flag 1 marks a base 2D shader.
int Graphics_D3D9_StateCache_SetVertexShader(IDirect3DVertexShader9* shader, int flag);
int Graphics_D3D9_StateCache_SetPixelShader(IDirect3DPixelShader9* shader, int flag);
// A vertex declaration in place of the format (the format is then unknown to the cache).
int Graphics_D3D9_StateCache_SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
// Unbinds the vertex shader (and declaration) or the pixel shader, unless keep is set and it is a base 2D one.
int Graphics_D3D9_StateCache_ClearVertexShader(int keep);
int Graphics_D3D9_StateCache_ClearPixelShader(int keep);
// The pixel-shader type (0-6) of a blend mode's row.
int Graphics_D3D9_BlendModeType(int mode);
// Applies a blend record, or the one the draw settings give (null); -1 when nothing changed or no device.
int Graphics_D3D9_StateCache_ApplyBlendInfo(const D3D9_BLEND_INFO* record, int keepStageOps);
int Graphics_D3D9_StateCache_SetBlendInfo(const D3D9_BLEND_INFO* record, int keepStageOps);
// Builds the record the draw settings give, and the base pixel shader that replaces its stages (null
// for the fixed-function stages).
void Graphics_D3D9_BuildBlendInfo(const D3D9_DRAW_SETTINGS& draw, D3D9_BLEND_INFO* out,
                                  IDirect3DPixelShader9** shader);
// The library's custom blend codes (factors 0-10, operations 0-4) as device values; -1 when out of range.
int Graphics_D3D9_CustomBlendFactor(int code);
int Graphics_D3D9_CustomBlendOp(int code);

// ---- Transforms, lights, material and fog (HvGraphicsD3D9Transform.cpp) --
// The draw-preparation word: what the preparation takes from the draw state for a kind of drawing.
enum D3D9_DRAW_PREP_FLAGS {
    D3D9_PREP_TRANSPARENT = 0x1,
    D3D9_PREP_INTEGER_POSITION = 0x2,
    D3D9_PREP_GOURAUD = 0x8,
    D3D9_PREP_MODULATE_COLOR = 0x20,
    D3D9_PREP_MODULATE_ALPHA = 0x40,
    D3D9_PREP_FOG = 0x80,
    D3D9_PREP_LIGHTING = 0x200,
    D3D9_PREP_SPECULAR = 0x400,
    D3D9_PREP_DEPTH_3D = 0x800,
    D3D9_PREP_ADDRESS = 0x1000,
    D3D9_PREP_CULLING = 0x4000,
    D3D9_PREP_TEXTURED = 0x8000,
    D3D9_PREP_TEXTURE_ALPHA = 0x10000,
    D3D9_PREP_TEXTURE_ALPHA_TEST = 0x20000,
    // Screen-space vertices (pre-transformed): never the 3D shaders, whatever the depth settings.
    D3D9_PREP_SCREEN_VERTICES = 0x40000,
};

// Each setter sends to the device and writes the built-in shaders' registers of constant set 0;
// 0 without a device, -1 when the device refuses.
int Graphics_D3D9_StateCache_SetAmbientColor(uint32_t color);
int Graphics_D3D9_StateCache_SetMaterial(const D3DMATERIAL9* material);
int Graphics_D3D9_StateCache_SetLight(int index, const D3DLIGHT9* light);
int Graphics_D3D9_StateCache_SetLightEnable(int index, int enable);
// The lighting and fog switches (fog also in vertex bool 3), sent when they change.
int Graphics_D3D9_StateCache_SetLightingEnable(int flag);
int Graphics_D3D9_StateCache_SetFogEnable(int flag);
int Graphics_D3D9_StateCache_SetUseVertexDiffuseColor(int flag);
int Graphics_D3D9_StateCache_SetUseVertexSpecularColor(int flag);
int Graphics_D3D9_StateCache_SetViewMatrix(const D3DMATRIX& matrix);
int Graphics_D3D9_StateCache_SetProjectionMatrix(const D3DMATRIX& matrix);
// The projection composed again from the core's matrices and draw area, and sent.
int Graphics_D3D9_RefreshProjection();
int Graphics_D3D9_StateCache_SetWorldMatrix(const D3DMATRIX& matrix);
int Graphics_D3D9_StateCache_SetTextureTransform(int enable, const D3DMATRIX& matrix, int stage);
// Depth, culling, fill, fog, lighting, specular, shading and address modes for the word's kind of drawing.
void Graphics_D3D9_PrepareGeometry(int flags);
// The next drawing prepares anew.
void Graphics_D3D9_InvalidatePrepare();
// Fog, ambient colour, matrices, lights and material of the graphics core sent to a new device.
void Graphics_D3D9_RestoreFixedFunction();
void Graphics_D3D9_FillTransformBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillDraw3DBodies(GRAPHICS_BACKEND_BODIES* b);
// Primitives of a list or strip of that many vertices or indices (0 when too few).
UINT Graphics_D3D9_PrimitiveCount(int type, int vertices);
// Shader handles on Direct3D 9 (HvGraphicsD3D9UserShader.cpp): their device objects go and come with the
// device; the bodies of shader creation and the application-shader buffer draws.
void Graphics_D3D9_ReleaseShaderHandles();
void Graphics_D3D9_RecreateShaderHandles();
void Graphics_D3D9_FillUserShaderBodies(GRAPHICS_BACKEND_BODIES* b);
// The application's shader of a shader handle bound; -1 for a handle without one of that kind.
int Graphics_D3D9_StateCache_SetVertexShaderHandle(int shader);
int Graphics_D3D9_StateCache_SetPixelShaderHandle(int shader);
// The device state of a draw through the shader bindings: geometry by the preparation word, the draw state's
// blend and alpha test, the shader textures on their stages and the bound pixel shader; vertex type -1 takes
// pre-transformed vertices of the blend format with no vertex shader, 1 the declaration of the shader
// vertices with the bound vertex shader.
void Graphics_D3D9_ApplyShaderBindings(int prepareFlags, int vertexType);
void Graphics_D3D9_FillBillboardBodies(GRAPHICS_BACKEND_BODIES* b);
// The device buffers of every vertex and index buffer handle, released and made again around a new device.
void Graphics_D3D9_ReleaseBufferHandles();
void Graphics_D3D9_RecreateBufferHandles();

// ---- Model vertex declarations and shader selection (HvGraphicsD3D9Model.cpp) -
struct MV1_D3D9_SHADER_INDEX;
// The elements of model declaration (bump 0-1, skin kind 0-2, texture coordinates 0-8), closed by the end
// element; the vertex size in bytes, or -1 for a key out of range.
int Graphics_D3D9_ModelDeclarationElements(int bump, int skin, int texCoords, D3DVERTEXELEMENT9* elements);
// Binds declaration [bump][skin][texture coordinates], made on first use; -1 when it cannot be made.
int Graphics_D3D9_SetModelVertexDeclaration(int bump, int skin, int texCoords);
void Graphics_D3D9_ReleaseModelVertexDeclarations();
// The digits of the model shader indices that the back-end's state gives (shadow maps, fog).
void Graphics_D3D9_SetupModelShaderBaseIndex(MV1_D3D9_SHADER_INDEX* index);
// Binds the built-in model shaders of the indices (-1 skips a stage); 1 when bound, 0 otherwise. Shaded
// (1): the mesh's own pass of a material the lighting shades (plain or toon), which the lighting on
// lights by the ambient terms even without a light.
int Graphics_D3D9_SetupModelShader(int vs, int pvs, int ps, int pps, int shaded);

// ---- Shadow maps (HvGraphicsD3D9ShadowMap.cpp) ----------------------------
struct SHADOW_MAP_HANDLE;
IDirect3DSurface9* Graphics_D3D9_ShadowMapSurface(SHADOW_MAP_HANDLE* shadowMap);
IDirect3DSurface9* Graphics_D3D9_ShadowMapDepth(SHADOW_MAP_HANDLE* shadowMap);
IDirect3DTexture9* Graphics_D3D9_ShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap);
void Graphics_D3D9_ReleaseShadowMaps();
void Graphics_D3D9_RecreateShadowMaps();
void Graphics_D3D9_FillShadowMapBodies(GRAPHICS_BACKEND_BODIES* b);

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

// Vertex of a graph drawn with a blend graph: the specular colour is white (a constant one for the stage
// programs), the first coordinate pair reads the blend graph, the second the drawn graph.
struct D3D9_VERTEX_2D_BLEND {
    float x, y, z, rhw;
    D3DCOLOR color, specular;
    float bu, bv, u, v;
};

constexpr DWORD D3D9_FVF_2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD D3D9_FVF_2D_TEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD D3D9_FVF_2D_BLEND = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
// World-space vertices: untextured (x, y, z, colour), textured (with u, v), lit (normal, two colours, two
// coordinate pairs).
constexpr DWORD D3D9_FVF_3D = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD D3D9_FVF_3D_TEX = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD D3D9_FVF_3D_LIT = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

struct D3D9_VERTEX_3D {
    float x, y, z;
    D3DCOLOR color;
};

// Bytes of one vertex of a format the back-end draws.
UINT Graphics_D3D9_VertexStride(DWORD fvf);

// One sampler's filters in a draw sampling mode (0-2) without changing the mode the other samplers keep
// (-1: the draw sampling mode's), blending between mip levels whatever the mode when mipmapped is
// non-zero. 0, or -1 without a device.
int Graphics_D3D9_SetSamplerFilter(DWORD sampler, int mode, int mipmapped);
// Room for the vertices of one batch; false when there is none (no device).
void* Graphics_D3D9_Batch_Reserve(DWORD fvf, D3DPRIMITIVETYPE type, int vertices);
void Graphics_D3D9_Batch_Advance(int vertices);
int Graphics_D3D9_FlushVertexBatch(int onWorker);
void Graphics_D3D9_ReleaseBatchObjects();
// Untextured pieces into the batch (pixel rectangles, lines between pixel centres, points); false when full.
bool Graphics_D3D9_AppendRect(int left, int top, int right, int bottom, D3DCOLOR color);
bool Graphics_D3D9_AppendLine(float ax, float ay, float bx, float by, D3DCOLOR color);
bool Graphics_D3D9_AppendPoint(int x, int y, D3DCOLOR color);
// The six vertices of a pixel rectangle, as the batch takes them.
void Graphics_D3D9_WriteRect(D3D9_VERTEX_2D* out, int left, int top, int right, int bottom, D3DCOLOR color);
// The same with the left and right x given as they are drawn, for spans that carry their own offsets.
void Graphics_D3D9_WriteSpanRect(D3D9_VERTEX_2D* out, float left, int top, float right, int bottom, D3DCOLOR color);
// A colour code scaled by the draw colour, with its alpha.
D3DCOLOR Graphics_D3D9_UserColor(int color);
// The draw colour (bright and blend parameter as alpha) as D3DCOLOR.
D3DCOLOR Graphics_D3D9_GetDiffuseColor();
// The draw settings applied before a draw of the given texture (null: untextured).
void Graphics_D3D9_ApplyDrawMode(IDirect3DTexture9* texture, int alphaChannel, int alphaTest);
struct GRAPH_DRAW_INFO;
struct GRAPH_HANDLE;
// The draw-preparation bits of a graph drawing: the caller's transparency, textured, and the graph image's
// alpha channel and colour key.
int Graphics_D3D9_GraphPrepareBits(const GRAPH_HANDLE* graph, int transparent);
// The draw settings applied before a draw with a draw-preparation word (D3D9_DRAW_PREP_FLAGS); a graph's
// transparency follows the word's graph bits (blended, or alpha-tested for a colour key drawn unblended
// and, under linear sampling, at an integer position).
void Graphics_D3D9_PrepareDraw(IDirect3DTexture9* texture, int flags);
// The same for a graph tile drawn through the blend graph's texture (null: none).
void Graphics_D3D9_PrepareBlendDraw(IDirect3DTexture9* texture, int flags, IDirect3DTexture9* blendTexture);
// The blend graph's tile drawn with tile i of the graph: the same index when both have as many, else the
// first; null without a blend graph.
const GRAPH_DRAW_INFO* Graphics_D3D9_BlendTileFor(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i);
// The blend-texture coordinates of a corner at screen position (x, y) and graph position (gx, gy).
void Graphics_D3D9_BlendCoords(float x, float y, float gx, float gy, const GRAPH_DRAW_INFO& blendTile, float* bu,
                               float* bv);
void Graphics_D3D9_FillDrawBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* b);
void Graphics_D3D9_FillShapeBodies(GRAPHICS_BACKEND_BODIES* b);
// The shape bodies (HvGraphicsD3D9DrawShape.cpp): circles and ovals through the shape emitter, filled as rows
// or outlined as points; the thick forms from the span tables (-1 for a thickness of 1 or less). Non-zero
// even or trim flags take one pixel off the right or lower half.
int Graphics_D3D9_DrawCircle(int x, int y, int r, int color, int fill, int evenWidth, int evenHeight);
int Graphics_D3D9_DrawThickCircle(int x, int y, int r, int color, int thickness);
int Graphics_D3D9_DrawOval(int x, int y, int rx, int ry, int color, int fill, int trimRight, int trimBottom);
int Graphics_D3D9_DrawOvalThick(int x, int y, int rx, int ry, int color, int thickness);
int Graphics_D3D9_DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int Graphics_D3D9_DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color, int fill);
int Graphics_D3D9_DrawQuadrangleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                  int color, int fill);
void Graphics_D3D9_FillVertexArrayBodies(GRAPHICS_BACKEND_BODIES* b);
// A grid of 2D vertices (row after row, columns x rows, positions as the device takes them) drawn at once as
// indexed triangle strips, the vertex batch and a waiting model instance drawn first; 0 (also without a
// device), -1 for fewer than 2 columns or rows, more than 499 columns or more vertices than 16-bit indices
// reach.
int Graphics_D3D9_DrawVertexGridStrip(const D3D9_VERTEX_2D_TEX* grid, int columns, int rows);

// ---- Graph textures (HvGraphicsD3D9Texture.cpp) ---------------------------
struct GRAPH_TEXTURE_TILE;
struct GRAPH_SHARED_IMAGE;
struct GRAPH_HANDLE;

// One per texture tile, kept in the tile's platform room: the texture (a cube texture for a cube map),
// and for a render-target graph its multisampled surface and its own depth surface when it has them.
struct GRAPH_TEXTURE_D3D9 {
    IDirect3DTexture9* Texture;
    IDirect3DCubeTexture9* Cube;
    IDirect3DSurface9* MultiSample;
    IDirect3DSurface9* Depth;
};

// Texture formats by colour-format index, then two roles of the screen's colour depth: the drawable
// colour format and the alpha-test one. Unknown where the device offers none.
constexpr int D3D9_ROLE_DRAWABLE_SCREEN = 49;
constexpr int D3D9_ROLE_ALPHA_TEST_SCREEN = 50;
constexpr int D3D9_ROLE_COUNT = 51;
// Chooses and logs every role; false when one that must exist has no format (HvGraphicsD3D9Format.cpp).
bool Graphics_D3D9_ChooseTextureFormats();
D3DFORMAT Graphics_D3D9_FormatOfRole(int role);
D3DFORMAT Graphics_D3D9_UserScreenFormat(int number);
// The depth formats for 16, 24 and 32 bits, logged.
void Graphics_D3D9_ChooseDepthFormats();
// "D3DFMT_" and the format's name, as the log gives it.
const wchar_t* Graphics_D3D9_FormatName(D3DFORMAT format);
// The tile's 2D texture, null when it has none.
IDirect3DTexture9* Graphics_D3D9_TileTexture(const GRAPH_TEXTURE_TILE* tile);
GRAPH_TEXTURE_D3D9* Graphics_D3D9_TileObjects(const GRAPH_TEXTURE_TILE* tile);
// The objects of the first tile of a graph's image (a render target has one tile); null without them.
GRAPH_TEXTURE_D3D9* Graphics_D3D9_FirstTileObjects(const GRAPH_HANDLE* graph);
// The surface of one face and level, with a reference the caller releases; null when there is none.
IDirect3DSurface9* Graphics_D3D9_TileSurface(const GRAPH_TEXTURE_D3D9* t, int face, int level);
// The same for a caller that may run on a loading thread.
IDirect3DSurface9* Graphics_D3D9_TileSurface_ASync(const GRAPH_TEXTURE_D3D9* t, int face, int level, int onWorker);
// The texture format of a graph image: the one its request names by number, else its colour role's.
D3DFORMAT Graphics_D3D9_ImageFormat(const GRAPH_SHARED_IMAGE* image);
// The format of the image's colour role (D3DFMT_UNKNOWN when the device has none for it).
D3DFORMAT Graphics_D3D9_ImageRoleFormat(const GRAPH_SHARED_IMAGE* image);
// The pixel layout of a format the back-end reads and writes; null for another one.
const COLOR_FORMAT_DESC* Graphics_D3D9_GetD3DFormatColorFormat(D3DFORMAT format);
int Graphics_D3D9_ImageFaceCount(const GRAPH_SHARED_IMAGE* image);
int Graphics_D3D9_ImageLevelCount(const GRAPH_SHARED_IMAGE* image);
void Graphics_D3D9_FillTextureBodies(GRAPHICS_BACKEND_BODIES* b);
int Graphics_D3D9_CreateZBuffer();
// The depth format of a depth-size index: 0 16 bits, 1 24 bits, 2 32 bits.
D3DFORMAT Graphics_D3D9_DepthFormat(int sizeIndex);

// ---- Draw targets (HvGraphicsD3D9Target.cpp) ------------------------------
// Render target 0 back on the sub back buffer (or the back buffer) with the main Z buffer.
int Graphics_D3D9_BindScreenTarget();
// The graphics core's target table bound on a new device: with shaderTargets 0 the draw target (a graph's
// face, a shadow map or the screen) with its depth buffer, else the application's targets of slots 1 and up.
int Graphics_D3D9_BindTargetTable(int shaderTargets);
// A multisampled render-target graph's surface copied into its texture's face.
void Graphics_D3D9_ResolveMultiSample(const GRAPH_HANDLE* graph, int face);
// The surface the draw state's target draws into without the mask: a shadow map's, a graph's
// multisampled one or its face, else the screen; with a reference the caller releases, null when none.
IDirect3DSurface9* Graphics_D3D9_RealTargetSurface();
// Every cached binding of a surface that is about to go is dropped (target 0 goes back to the screen).
void Graphics_D3D9_ForgetTargetSurface(IDirect3DSurface9* surface);
void Graphics_D3D9_FillTargetBodies(GRAPHICS_BACKEND_BODIES* b);
// The device's own back buffer and the device, for the application's native access; null without them.
IDirect3DSurface9* Graphics_D3D9_GetBackBufferSurface();
IDirect3DDevice9* Graphics_D3D9_GetDevice();
// Every resource's device objects, released before a device goes and made again for a new one.
int Graphics_D3D9_ReleaseHandleObjects();
int Graphics_D3D9_RecreateResources();

} // namespace Harvo

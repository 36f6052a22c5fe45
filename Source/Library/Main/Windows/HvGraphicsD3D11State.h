// Direct3D 11 back-end, drawing half: constant buffers, the state cache with
// its state objects and blend table, the fixed-function constants, the vertex
// batch, the draw prologue with its draw-setting cache, the virtual screen and
// the simple-transfer blit. Shared by the HvGraphicsD3D11State*, Batch, Draw
// and Present files; the device layer is HvGraphicsD3D11.h.
#pragma once

#include "HvGraphicsD3D11.h"
#include "HvGraphicsDispatch.h"

#include "HvGraphicsD3D11Shader.h"
#include "Public/HarvoShapes.h"

namespace Harvo {

// ---- Constant buffers ----------------------------------------------------

struct D3D11_CONSTANT_BUFFER {
    uint32_t Size;
    ID3D11Buffer* Buffer;
    uint8_t* Data;
    int Changed;
    D3D11_CONSTANT_BUFFER* Next;
    D3D11_CONSTANT_BUFFER* Previous;
};

// The seven built-in records, in creation (and upload) order.
enum D3D11_BUILTIN_CONSTANT_BUFFER {
    D3D11_CB_COMMON,
    D3D11_CB_VERTEX_BASE,
    D3D11_CB_VERTEX_AUX,
    D3D11_CB_VERTEX_MODEL,
    D3D11_CB_PIXEL_BASE,
    D3D11_CB_PIXEL_AUX,
    D3D11_CB_PIXEL_FILTER,
    D3D11_CB_BUILTIN_COUNT
};

const int D3D11_CONSTANT_BUFFER_SLOTS = 14;

struct D3D11_CONSTANT_BUFFER_STATE {
    D3D11_CONSTANT_BUFFER* Head;
    int Count;
    D3D11_CONSTANT_BUFFER* BuiltIn[D3D11_CB_BUILTIN_COUNT];
};

extern D3D11_CONSTANT_BUFFER_STATE D3D11ConstantBuffers;

D3D11_CONSTANT_BUFFER* Graphics_D3D11_ConstantBuffer_Create(uint32_t size, int onWorker);
int Graphics_D3D11_ConstantBuffer_Delete(D3D11_CONSTANT_BUFFER* record);
int Graphics_D3D11_ConstantBuffer_Upload(D3D11_CONSTANT_BUFFER* record);
// Makes the device buffer of a record whose buffer went with the old device, and sends the copy; 0 or -1.
int Graphics_D3D11_ConstantBuffer_RecreateDevice(D3D11_CONSTANT_BUFFER* record);
int Graphics_D3D11_ConstantBuffer_SetVS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records);
int Graphics_D3D11_ConstantBuffer_SetPS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records);
int Graphics_D3D11_ConstantBuffer_SetGS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records);
int Graphics_D3D11_ConstantBuffer_CreateBuiltIn();
int Graphics_D3D11_ConstantBuffer_ReleaseBuiltIn();
// Float n of a built-in record's system-memory copy.
float* Graphics_D3D11_ConstantFloats(int builtIn);
void Graphics_D3D11_MarkConstantsChanged(int builtIn);

// ---- The graphics core's draw state as pushed to this back-end -----------

// What the dispatchers have told the back-end of the core's draw state; the
// prologue brings the state cache in line with it.
struct D3D11_DEPTH_SETTING {
    int Enable;
    int Write;
    int Function;
    int Bias;
};

struct D3D11_CORE_DRAW_STATE {
    int SettingsChanged;
    int BlendMode;
    int BlendParam;
    int CustomBlend[7];
    int BrightRed, BrightGreen, BrightBlue;
    int AlphaTestMode;
    int AlphaTestRef;
    int SamplingMode;
    int AddressU[16];
    int AddressV[16];
    int FillMode;
    int CullMode;
    int FogEnable;
    int KeepDestAlpha;
    int PixelOption;
    int Transform2D;
    float Depth2D;
    D3D11_DEPTH_SETTING Depth2DSetting;
    D3D11_DEPTH_SETTING Depth3DSetting;
    RECT DrawArea;
};

extern D3D11_CORE_DRAW_STATE D3D11CoreDraw;

// The core's defaults: blend mode 0 at 255, white bright, solid fill, the whole screen.
void Graphics_D3D11_CoreDraw_Reset();

// ---- Blend table ---------------------------------------------------------

const int D3D11_BLEND_ROWS = 33;
const int D3D11_BLEND_CUSTOM_ROW = 32;

struct D3D11_BLEND_ROW {
    int Kind;
    D3D11_RENDER_TARGET_BLEND_DESC Desc;
    int DefaultAlphaTest;
};

extern const D3D11_BLEND_ROW D3D11_BLEND_TABLE[D3D11_BLEND_ROWS];

// Library custom-blend numbering to Direct3D 11; -1 outside the table.
int Graphics_D3D11_CustomBlendFactor(int value);
int Graphics_D3D11_CustomBlendOp(int value);

// ---- Draw settings and the state cache -----------------------------------

enum DRAW_FLAG {
    DRAW_FLAG_TRANSPARENT = 0x00001,
    DRAW_FLAG_KEEP_ALPHA_TEST = 0x00002,
    DRAW_FLAG_UNTEXTURED = 0x00020,
    DRAW_FLAG_FOG = 0x00080,
    DRAW_FLAG_USER_SHADER = 0x00100,
    DRAW_FLAG_LIGHTING = 0x00200,
    DRAW_FLAG_SPECULAR = 0x00400,
    DRAW_FLAG_DEPTH_3D = 0x00800,
    DRAW_FLAG_SAMPLER_ADDRESS = 0x01000,
    DRAW_FLAG_CULLING = 0x04000,
    DRAW_FLAG_TEXTURED = 0x08000,
    DRAW_FLAG_TEXTURE_ALPHA = 0x10000,
    DRAW_FLAG_TEXTURE_ALPHA_TEST = 0x20000,
};

struct D3D11_DRAW_SETTINGS {
    int LastFlags;
    int SettingsChanged;
    int UseTextureAlpha;
    int UseTransparentColor;
    int AlphaTestMode;
    int AlphaTestRef;
    int BlendMode;
    int CustomBlend[7];
    int ShaderReselect;
    int TextureChanged;
    int KeepTargetAlpha;
    int PixelOptionA;
    int PixelOptionB;
    int PixelOptionC;
    int BlendTextureType;
    int CrossFadeRatio;
    int WipePosition;
    int WipeRange;
    float BlendTextureWidth, BlendTextureHeight;
    float BlendTextureInvWidth, BlendTextureInvHeight;
    void* Texture;
    ID3D11ShaderResourceView* TextureView;
    void* BlendTexture;
    ID3D11ShaderResourceView* BlendTextureView;
    int ForceResend;
};

struct VERTEX_BATCH_STATE {
    uint8_t* Mapped;
    uint8_t* Write;
    ID3D11Buffer* Buffer;
    int Count;
    int Kind;
    int SubKind;
    int Topology;
    uint32_t DrawColor;
    int Suppressed;
    // Some vertex of the batch may carry an alpha below 255.
    int Translucent;
};

const int VERTEX_LAYOUT_COUNT = 8;
// The pending-vertex batch: the draw-call count shows where it fills.
const int VERTEX_BATCH_BYTES = 65536;
extern const int VERTEX_LAYOUT_STRIDE[VERTEX_LAYOUT_COUNT];
extern const int VERTEX_LAYOUT_CAPACITY[VERTEX_LAYOUT_COUNT];
extern const int VERTEX_BATCH_LAYOUT[2][3];

struct VERTEX_NOTEX_2D {
    float X, Y, Z, Rhw;
    uint32_t Color;
};

// Layout 3: a world position and one colour (batch kind 1).
struct VERTEX_NOTEX_3D {
    float X, Y, Z;
    uint32_t Color;
};

// Layout 1: one texture.
struct VERTEX_TEX_2D {
    float X, Y, Z, Rhw;
    uint32_t Color;
    float U, V;
};

// Layout 2: the blend texture's coordinates in TEXCOORD0, the graph's in TEXCOORD1.
struct VERTEX_BLENDTEX_2D {
    float X, Y, Z, Rhw;
    uint32_t Color, Specular;
    float BlendU, BlendV;
    float U, V;
};

struct D3D11_LIGHT {
    int Type;
    float Diffuse[4], Specular[4], Ambient[4];
    float Position[3], Direction[3];
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

struct D3D11_MATERIAL {
    float Diffuse[4], Ambient[4], Specular[4], Emissive[4];
    float Power;
};

struct D3D11_FIXED_FUNCTION {
    int FogEnable;
    int FogMode;
    uint32_t FogColor;
    float FogStart, FogEnd, FogDensity;
    float Ambient[4];
    int HighestLight;
    int LightEnable[6];
    D3D11_LIGHT Lights[6];
    int LightingEnable;
    int SpecularEnable;
    D3D11_MATERIAL Material;
    // The last mesh material's type parameters, kept beside its material; no built-in shader reads them.
    float MaterialTypeParam[4];
    float GlobalAmbient[4];
    int DiffuseFromVertex;
    int SpecularFromVertex;
};

const int D3D11_SAMPLER_SLOTS = 16;
const int D3D11_SAMPLER_CACHE = 11664;
const int D3D11_RASTERIZER_CACHE = 64;
const int D3D11_DEPTH_STENCIL_CACHE = 36;
const int D3D11_BLEND_CACHE = 66;
const int D3D11_RESOURCE_SLOTS = 128;
const int D3D11_TARGET_SLOTS = 8;

struct D3D11_BLEND_SELECTION {
    int Row;
    int Custom[7];
    int KeepTargetAlpha;
};

struct D3D11_STATE_CACHE {
    D3D11_DRAW_SETTINGS Draw;
    VERTEX_BATCH_STATE Batch;
    D3D11_FIXED_FUNCTION Fixed;
    // Samplers.
    int TextureFilterMode;
    int AnisotropyMode;
    int SamplersChanged;
    int SamplerChanged[D3D11_SAMPLER_SLOTS];
    D3D11_SAMPLER_DESC SamplerDesc[D3D11_SAMPLER_SLOTS];
    ID3D11SamplerState* Samplers[D3D11_SAMPLER_SLOTS];
    int SamplerOwned[D3D11_SAMPLER_SLOTS];
    ID3D11SamplerState* SamplerCache[D3D11_SAMPLER_CACHE];
    // Viewport and state objects.
    D3D11_VIEWPORT Viewport;
    int RasterizerChanged;
    D3D11_RASTERIZER_DESC RasterizerDesc;
    ID3D11RasterizerState* Rasterizer;
    int RasterizerOwned;
    ID3D11RasterizerState* RasterizerCache[D3D11_RASTERIZER_CACHE];
    int DepthStencilChanged;
    D3D11_DEPTH_STENCIL_DESC DepthStencilDesc;
    ID3D11DepthStencilState* DepthStencil;
    int DepthStencilOwned;
    ID3D11DepthStencilState* DepthStencilCache[D3D11_DEPTH_STENCIL_CACHE];
    D3D11_BLEND_SELECTION Blend;
    int BlendChanged;
    D3D11_BLEND_DESC BlendDesc;
    ID3D11BlendState* BlendState;
    int BlendOwned;
    ID3D11BlendState* BlendCache[D3D11_BLEND_CACHE];
    // Bindings.
    ID3D11ShaderResourceView* Resources[D3D11_RESOURCE_SLOTS];
    int AlphaTestOn;
    int AlphaTestFunc;
    int AlphaTestRef;
    int AlphaTestIndex;
    int Topology;
    ID3D11Buffer* VSConstants[D3D11_CONSTANT_BUFFER_SLOTS];
    ID3D11Buffer* GSConstants[D3D11_CONSTANT_BUFFER_SLOTS];
    ID3D11Buffer* PSConstants[D3D11_CONSTANT_BUFFER_SLOTS];
    int VertexShaderOrigin;
    ID3D11VertexShader* VertexShader;
    ID3D11GeometryShader* GeometryShader;
    int PixelShaderOrigin;
    ID3D11PixelShader* PixelShader;
    // 1 while the bound shader is a shader handle's (an application's or a module's own), which reads the
    // constant buffers bound for it; the library's shaders read its built-in ones at slots 0-3.
    int VertexShaderFromHandle;
    int PixelShaderFromHandle;
    // Stages (1 vertex, 2 pixel) where a shader handle's constant buffer took one of slots 0-3, which
    // the next commit for the library's own shader there binds back.
    int BuiltInConstantsDisplaced;
    // The draw mode's pixel shader, and its twin without the alpha test where
    // that test (alpha above 0) can only drop pixels the blend leaves as they
    // are; the twin is null when there is none.
    ID3D11PixelShader* DrawModePixelShader;
    ID3D11PixelShader* ExactAlphaPixelShader;
    // The texture the twin was chosen for, and whether its alpha must come
    // unfiltered (point sampling keeps it in the texture's own steps).
    void* ExactAlphaTexture;
    int ExactAlphaNeedsPoint;
    ID3D11Buffer* IndexBuffer;
    DXGI_FORMAT IndexFormat;
    ID3D11InputLayout* InputLayout;
    ID3D11Buffer* VertexBuffer;
    UINT VertexStride;
    ID3D11Texture2D* TargetTextures[D3D11_TARGET_SLOTS];
    D3D11_TEXTURE2D_DESC TargetDescs[D3D11_TARGET_SLOTS];
    ID3D11RenderTargetView* TargetViews[D3D11_TARGET_SLOTS];
    ID3D11Texture2D* DepthTexture;
    D3D11_TEXTURE2D_DESC DepthDesc;
    ID3D11DepthStencilView* DepthView;
    int TextureTransformEnable;
    float TextureMatrix[4][4];
    // Whether the last render-target apply bound the cached targets.
    int TargetsBound;
    // Whether the depth-stencil state last sent tests or writes depth or stencil. The depth view is
    // bound only then: a bound but unused depth buffer still slows every draw on some drivers.
    int DepthUsed;
    int ViewportRequest;
    // 1 while the standard 3D shaders draw without texture flags and depth test, else 0.
    int ShaderSelect;
};

extern D3D11_STATE_CACHE D3D11State;

// Draws the pending batch before a state change.
void Graphics_D3D11_StateCache_Flush();

// State objects (results 0, -1 when creation fails).
int Graphics_D3D11_StateCache_ApplyRasterizerState();
int Graphics_D3D11_StateCache_ApplyDepthStencilState();
int Graphics_D3D11_StateCache_ApplyBlendState();
int Graphics_D3D11_StateCache_ApplySamplerStates();
int Graphics_D3D11_StateCache_ReleaseRasterizerStates();
int Graphics_D3D11_StateCache_ReleaseDepthStencilStates();
int Graphics_D3D11_StateCache_ReleaseBlendStates();
int Graphics_D3D11_StateCache_ReleaseSamplerStates();
// Releases and clears every object an array of depth-stencil states holds.
void Graphics_D3D11_ReleaseDepthStencilStateArray(ID3D11DepthStencilState** states, int count);
void Graphics_D3D11_ReleaseBlendStateArray(ID3D11BlendState** states, int count);
// The object-cache index of a description, -1 when it is not cacheable or holds a value out of range.
int Graphics_D3D11_RasterizerCacheIndex(const D3D11_RASTERIZER_DESC& desc);
int Graphics_D3D11_DepthStencilCacheIndex(const D3D11_DEPTH_STENCIL_DESC& desc);
int Graphics_D3D11_BlendCacheIndex(const D3D11_BLEND_SELECTION& selection);
int Graphics_D3D11_SamplerCacheIndex(const D3D11_SAMPLER_DESC& desc);
// Builds the blend description of a selection; -1 for a row or custom value out of range.
int Graphics_D3D11_BuildBlendDesc(const D3D11_BLEND_SELECTION& selection, const D3D11_BLEND_DESC& rowMinusOne,
                                  D3D11_BLEND_DESC* out);

// Pipeline setters (0, or -1 without a device or for an argument out of range).
int Graphics_D3D11_StateCache_SetFillMode(int mode);
int Graphics_D3D11_StateCache_SetCullMode(int mode);
int Graphics_D3D11_StateCache_SetDepthBias(int bias);
int Graphics_D3D11_StateCache_SetDepthEnable(int enable);
int Graphics_D3D11_StateCache_SetDepthWriteEnable(int flag);
int Graphics_D3D11_StateCache_SetDepthFunc(int function);
int Graphics_D3D11_StateCache_SetBlendMode(int row, const int* custom, int keepTargetAlpha);
int Graphics_D3D11_StateCache_SetSamplerFilter(D3D11_FILTER filter, int index);
int Graphics_D3D11_StateCache_SetTextureFilterMode(int mode);
int Graphics_D3D11_StateCache_SetMaxAnisotropy(int value, int index);
int Graphics_D3D11_StateCache_SetSamplerAddress(int mode, int index);
int Graphics_D3D11_StateCache_SetSamplerAddressU(int mode, int index);
int Graphics_D3D11_StateCache_SetSamplerAddressV(int mode, int index);
int Graphics_D3D11_StateCache_SetSamplerAddressW(int mode, int index);
int Graphics_D3D11_StateCache_SetSamplerAddressUVW(int u, int v, int w, int index);
int Graphics_D3D11_StateCache_SetVertexShader(ID3D11VertexShader* shader, int origin);
int Graphics_D3D11_StateCache_SetPixelShader(ID3D11PixelShader* shader, int origin);
int Graphics_D3D11_StateCache_SetGeometryShader(ID3D11GeometryShader* shader);
int Graphics_D3D11_StateCache_ResetVertexShader(int keep);
int Graphics_D3D11_StateCache_ResetPixelShader(int keep);
int Graphics_D3D11_StateCache_ResetGeometryShader();
int Graphics_D3D11_StateCache_SetInputLayout(ID3D11InputLayout* layout);
int Graphics_D3D11_StateCache_SetVertexBuffer(ID3D11Buffer* buffer, UINT stride);
int Graphics_D3D11_StateCache_SetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format);
int Graphics_D3D11_StateCache_SetPrimitiveTopology(int topology);
int Graphics_D3D11_StateCache_SetVSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
int Graphics_D3D11_StateCache_SetPSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
int Graphics_D3D11_StateCache_SetGSConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
// -1 also for a run that does not fit the 128 slots.
int Graphics_D3D11_StateCache_SetShaderResources(int first, int count, ID3D11ShaderResourceView* const* views);
int Graphics_D3D11_StateCache_SetRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* view, int index);
int Graphics_D3D11_StateCache_SetDepthTarget(ID3D11Texture2D* texture, ID3D11DepthStencilView* view);
// 0 when bound; -1 when the set targets differ in size and nothing was bound.
int Graphics_D3D11_StateCache_ApplyRenderTargets();
// A mark that the cached viewport was not applied; setting a viewport clears it.
void Graphics_D3D11_InvalidateViewport();
void Graphics_D3D11_ValidateViewport();
int Graphics_D3D11_StateCache_SetViewport(const D3D11_VIEWPORT& viewport);
int Graphics_D3D11_StateCache_SetViewportRect(float x1, float y1, float x2, float y2);
int Graphics_D3D11_StateCache_ApplyDrawMode();
void Graphics_D3D11_StateCache_Commit();
int Graphics_D3D11_StateCache_CommitForDraw();
// The same for the vertex batch; fullAlpha: every vertex of the batch has alpha 255.
int Graphics_D3D11_StateCache_CommitForBatchDraw(int fullAlpha);
int Graphics_D3D11_StateCache_ApplyStateObjects();
void Graphics_D3D11_StateCache_RefreshAll();
void Graphics_D3D11_StateCache_SetDefaults();
// The settings of the cache that Restore sends again, kept over the new device's defaults.
struct D3D11_KEPT_SETTINGS {
    int BlendMode;
    int CustomBlend[7];
    int PixelOptionA, PixelOptionB, PixelOptionC;
    int KeepTargetAlpha;
    int AnisotropyMode;
    D3D11_TEXTURE_ADDRESS_MODE Address[D3D11_SAMPLER_SLOTS][3];
    int TextureTransformEnable;
    float TextureMatrix[4][4];
    int Topology;
    D3D11_FIXED_FUNCTION Fixed;
};
D3D11_KEPT_SETTINGS Graphics_D3D11_StateCache_KeepSettings();
// Writes kept settings back into the cache; Restore then sends them.
void Graphics_D3D11_StateCache_PutBackSettings(const D3D11_KEPT_SETTINGS& kept);
int Graphics_D3D11_StateCache_Restore();
// Forgets every bound object (the device is gone).
void Graphics_D3D11_StateCache_Forget();

// Fixed-function constants.
int Graphics_D3D11_StateCache_SetMaterial(const D3D11_MATERIAL& material);
int Graphics_D3D11_StateCache_SetAmbientLight(const float* color);
int Graphics_D3D11_StateCache_SetLight(int index, const D3D11_LIGHT& light);
int Graphics_D3D11_StateCache_SetLightEnable(int index, int enable);
int Graphics_D3D11_StateCache_UpdateAmbientTerms();
int Graphics_D3D11_StateCache_SetLightingEnable(int flag);
int Graphics_D3D11_StateCache_SetSpecularEnable(int flag);
int Graphics_D3D11_StateCache_SetDiffuseFromVertex(int flag);
int Graphics_D3D11_StateCache_SetSpecularFromVertex(int flag);
int Graphics_D3D11_StateCache_SetOutlineWidth(float width);
int Graphics_D3D11_StateCache_SetFogEnable(int flag);
int Graphics_D3D11_StateCache_SetShaderSelect(int flag);
int Graphics_D3D11_StateCache_SetFogMode(int mode);
int Graphics_D3D11_StateCache_SetFogColor(uint32_t color);
int Graphics_D3D11_StateCache_SetFogDensity(float density);
int Graphics_D3D11_StateCache_SetFogStartEnd(float start, float end);
int Graphics_D3D11_StateCache_UpdateFogConstants();
int Graphics_D3D11_StateCache_SetFactorColor(const float* color);
int Graphics_D3D11_StateCache_SetAlphaTestFunc(int function);
int Graphics_D3D11_StateCache_SetAlphaTestRef(int reference);
int Graphics_D3D11_StateCache_SetPixelConstantFlag(int flag);
int Graphics_D3D11_StateCache_SetPremultipliedAlpha(int flag);
int Graphics_D3D11_StateCache_SetTextureTransform(int enable, const float matrix[4][4]);
int Graphics_D3D11_StateCache_UploadTextureTransform();
int Graphics_D3D11_StateCache_SetViewMatrix(const float matrix[4][4]);
int Graphics_D3D11_StateCache_SetWorldMatrix(const float matrix[4][4]);
int Graphics_D3D11_StateCache_SetProjectionMatrix(const float matrix[4][4]);
int Graphics_D3D11_StateCache_SetAntiViewportMatrix(const float matrix[4][4]);

// Draw-setting cache.
int Graphics_D3D11_StateCache_SetTexture(void* texture, ID3D11ShaderResourceView* view);
int Graphics_D3D11_StateCache_SetBlendTexture(void* texture, ID3D11ShaderResourceView* view, int width, int height);
int Graphics_D3D11_StateCache_SetBlendTextureParam(int type, const int* params);
int Graphics_D3D11_StateCache_SetAlphaTest(int mode, int reference);
int Graphics_D3D11_StateCache_SetDrawBlend(int mode, const int* custom, int useTransparentColor, int useTextureAlpha);
int Graphics_D3D11_StateCache_SetKeepTargetAlpha(int flag);
int Graphics_D3D11_StateCache_SetPixelOptionA(int value);
int Graphics_D3D11_StateCache_SetPixelOptionB(int value);
int Graphics_D3D11_StateCache_SetPixelOptionC(int value);
void Graphics_D3D11_DrawPrologue(int flags);
// Runs the prologue when a settings-changed flag is set or the flags differ from the last ones.
void Graphics_D3D11_DrawPrologueIfNeeded(int flags);

// ---- Vertex batch --------------------------------------------------------

int Graphics_D3D11_VertexBatch_CreateBuffer();
int Graphics_D3D11_VertexBatch_ReleaseBuffer();
int Graphics_D3D11_RenderVertexBatch(int newKind, int onWorker);
// Maps the batch buffer when it exists and is not mapped; the write pointer follows.
void Graphics_D3D11_VertexBatch_Map();
// The room check: flushes when kind, topology or room do not fit; null when there is nowhere to write.
uint8_t* Graphics_D3D11_VertexBatch_Reserve(int kind, int topology, int count);
// Counts written vertices; color: the colour they all share (its alpha marks the batch), 0 when they differ.
void Graphics_D3D11_VertexBatch_Advance(int count, uint32_t color);
// The draw colour from the core's bright and blend parameter, in vertex-colour order.
uint32_t Graphics_D3D11_MakeDrawColor();

// ---- Built-in shaders as this half binds them ----------------------------

ID3D11VertexShader* Graphics_D3D11_BatchVertexShader(int layout);
ID3D11InputLayout* Graphics_D3D11_BatchInputLayout(int layout);
ID3D11PixelShader* Graphics_D3D11_UntexturedPixelShader(int kind, int alphaTest);
ID3D11PixelShader* Graphics_D3D11_TexturedPixelShader(int slice, int kind, int optionA, int alphaFree, int alphaTest);
// The same shader without alpha test and colour offset (slice -1 untextured, 0 textured), for a draw
// that tests nothing and adds no offset; null for a blend texture or when it could not be made.
ID3D11PixelShader* Graphics_D3D11_UntestedPixelShader(int slice, int kind, int optionA, int alphaFree);
ID3D11VertexShader* Graphics_D3D11_SimpleTransferVertexShader(int custom);
ID3D11PixelShader* Graphics_D3D11_SimpleTransferPixelShader();
ID3D11InputLayout* Graphics_D3D11_SimpleTransferInputLayout(int custom);
// 1 when the built-in shaders a draw needs exist.
int Graphics_D3D11_ShadersAvailable();

// ---- Depth buffer, virtual screen, simple transfer -----------------------

struct SUB_BACK_BUFFER_STATE {
    int Width, Height;
    ID3D11Texture2D* MultiSampleTexture;
    ID3D11Texture2D* Texture;
    ID3D11RenderTargetView* TargetView;
    ID3D11ShaderResourceView* ResourceView;
    DXGI_FORMAT Format;
    // The application's screen image in the texture's format, when the two differ.
    void* ConversionBuffer;
};

// The virtual screen while it holds one clear colour and nothing else: the
// present clears the back buffer to that colour instead of copying it, and a
// clear to the same colour leaves the screen as it is. Pixel-write counts
// (D3D11DeviceContext_PixelWriteCount) tell that nothing was drawn since.
struct UNIFORM_SCREEN_STATE {
    int Valid;
    unsigned Writes;
    float Color[4];
    // Set once the application holds native objects of the device: its own
    // calls can draw into the screen without the count seeing them.
    int NativeHandedOut;
};

struct D3D11_SCREEN_BUFFERS {
    SUB_BACK_BUFFER_STATE Sub;
    UNIFORM_SCREEN_STATE Uniform;
    ID3D11Texture2D* DepthTexture;
    ID3D11DepthStencilView* DepthView;
    int DepthWidth, DepthHeight;
    int DepthBits;
    ID3D11Buffer* GeneralVertexBuffer;
    UINT GeneralVertexBytes;
    ID3D11BlendState* TransferBlend[2];
    ID3D11SamplerState* TransferSampler[3];
    ID3D11RasterizerState* TransferRasterizer;
    ID3D11DepthStencilState* TransferDepthStencil;
    // Scale of the picture in an output window other than the main one.
    double OutputScaleX, OutputScaleY;
    int UsePixelLighting;
    int QuadMappingMode;
    // Set by the lighting-shader switch: the standard 3D draws take the unlit shaders.
    int LightingShaderOff;
};

extern D3D11_SCREEN_BUFFERS D3D11Screen;

int Graphics_D3D11_DepthBuffer_Setup();
void Graphics_D3D11_DepthBuffer_Release();
int Graphics_D3D11_GeneralVertexBuffer_Grow(uint32_t bytes);
int Graphics_D3D11_GeneralVertexBuffer_Release();
int Graphics_D3D11_SetupSubBackBuffer();
// The present up to the swap chain: the virtual screen (made when the present
// needs it) scaled into the back buffer of target index, resized to its
// window's client area first. 0, or -1 for an empty valid area.
int Graphics_D3D11_PrepareBackBuffer(int index);
int Graphics_D3D11_ReleaseSubBackBuffer();
// A clear of view to color: true when it is the virtual screen and already
// holds just that colour, so the clear can be left out.
bool Graphics_D3D11_ScreenHoldsColor(ID3D11RenderTargetView* view, const float color[4]);
// After a clear of view to color: remembers it when view is the virtual screen.
void Graphics_D3D11_NoteScreenCleared(ID3D11RenderTargetView* view, const float color[4]);
// The application was handed a native object of the device.
void Graphics_D3D11_NoteNativeObjectHandedOut();
int Graphics_D3D11_SimpleTransferBlt_Setup();
int Graphics_D3D11_SimpleTransferBlt_Release();
// Draws a source rectangle of a texture into a render-target rectangle as one
// quad outside the cached state, which it puts back afterwards. Null
// rectangles are whole textures, null shaders the built-in transfer shaders;
// custom vertices (four of 21 floats) replace the rectangles. 0.
int Graphics_D3D11_SimpleTransferBlt(ID3D11Texture2D* source, ID3D11ShaderResourceView* sourceView,
                                     const RECT* sourceRect, ID3D11Texture2D* destination,
                                     ID3D11RenderTargetView* destinationView, const RECT* destinationRect,
                                     int bilinear, int alphaBlend, ID3D11VertexShader* vertexShader,
                                     ID3D11PixelShader* pixelShader, ID3D11Texture2D* blend,
                                     ID3D11ShaderResourceView* blendView, const RECT* blendRect,
                                     const void* customVertices, ID3D11Texture2D* third,
                                     ID3D11ShaderResourceView* thirdView, uint8_t wrapThird);
// Device set-up steps d to g of the back-end and their release: the draw
// objects go before the full-screen switch, the screen's depth buffer and
// virtual screen after it.
int Graphics_D3D11_DrawObjects_Setup();
void Graphics_D3D11_DrawObjects_Release();
// The screen's depth buffer, then the virtual screen when full screen scales the picture or one existed
// before (hadSub). 0 or -1.
int Graphics_D3D11_ScreenObjects_Setup(int hadSub);
void Graphics_D3D11_ScreenObjects_Release();

// ---- Drawing bodies ------------------------------------------------------

// The vertex colour of an untextured shape: the draw colour's channels scaled by the colour
// code's red, green and blue (truncating), the draw alpha kept, in vertex-colour order.
uint32_t Graphics_D3D11_UserColor(int color);
// The colour word of a set item: its own red, green and blue with the low byte of its alpha.
uint32_t Graphics_D3D11_SetItemColor(uint32_t color, int alpha);
// Unbinds the draw texture and runs the prologue with the flags under its call rule.
void Graphics_D3D11_BeginUntexturedDraw(int flags);

int Graphics_D3D11_FillBox(int x1, int y1, int x2, int y2, int color);
int Graphics_D3D11_DrawLineBox(int x1, int y1, int x2, int y2, int color);
int Graphics_D3D11_DrawBoxSet(const BOX_SET_ITEM* items, int count);
int Graphics_D3D11_ClearDrawTarget(const RECT* rect);
int Graphics_D3D11_ClearDepthBuffer(const RECT* rect);
int Graphics_D3D11_UpdateDiffuseColor(int unused);
int Graphics_D3D11_SetBlendMode(int mode, int parameter);
int Graphics_D3D11_SetDrawBright(int r, int g, int b);
int Graphics_D3D11_SetAlphaTestMode(int mode, int reference);
int Graphics_D3D11_SetCustomBlendMode(int enable, int source, int destination, int operation, int sourceAlpha,
                                      int destinationAlpha, int alphaOperation, int parameter);
int Graphics_D3D11_SetDrawClipRect(int x1, int y1, int x2, int y2);
// The 2D shaders' screen-to-clip constant for the draw area, the user 2D matrix (or null) applied first.
void Graphics_D3D11_WriteAntiViewport(const MAT4* user2D);
int Graphics_D3D11_SetDrawSamplingMode(int mode);
int Graphics_D3D11_FlushVertexBatch(int onWorker);
// On the front screen (-4) starts the 32 ms repaint timer of the main window; 0.
int Graphics_D3D11_SetDrawTargetScreen(int screen);
// Presents into another window (null: the main window again), with its own swap chain; 0 or -1.
int Graphics_D3D11_SetOutputWindow(HWND window, double scaleX, double scaleY);
// The virtual screen's texture (multisampled one first), else the main back buffer; pending drawing done first.
ID3D11Texture2D* Graphics_D3D11_GetBackBufferTexture2D();
ID3D11RenderTargetView* Graphics_D3D11_GetBackBufferRenderTargetView();
ID3D11Texture2D* Graphics_D3D11_GetDepthBufferTexture2D();
void CALLBACK Graphics_D3D11_RepaintTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
int Graphics_D3D11_RefreshDrawMode();
// Fills the body-table entries of the operations this half provides.
void Graphics_D3D11_FillDrawBodies(GRAPHICS_BACKEND_BODIES* bodies);

// Graph drawing (HvGraphicsD3D11DrawGraph.cpp): 0, or -1 without a device (and for the cases
// the bodies refuse: a stretched rectangle of no width or height, a rotation of scale 0, a list
// over a graph of several tiles).
int Graphics_D3D11_DrawGraph(int x, int y, float fx, float fy, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend,
                             int transparent, int intPos);
int Graphics_D3D11_DrawGraphStretched(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2,
                                      GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int intPos);
// Corners in Z order: top-left, top-right, bottom-left, bottom-right.
int Graphics_D3D11_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GRAPH_HANDLE* graph,
                                 GRAPH_HANDLE* blend, int transparent, unsigned char extra);
int Graphics_D3D11_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                  GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, unsigned char extra);
int Graphics_D3D11_DrawGraphRotated(int x, int y, float fx, float fy, double scale, double angle,
                                    GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int reverseX,
                                    int reverseY, int intPos);
int Graphics_D3D11_DrawGraphRotatedF(int x, int y, float fx, float fy, float scale, float angle, GRAPH_HANDLE* graph,
                                     GRAPH_HANDLE* blend, int transparent, int reverseX, int reverseY, int intPos);
void Graphics_D3D11_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* bodies);

} // namespace Harvo

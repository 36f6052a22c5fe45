// Direct3D 11 built-in shaders: the packed shader archives carried inside the
// library (base, filter, shader-file, default and model), where each compiled
// shader lies once they are unpacked, the light-type combination tables, the
// shader objects made from them and the standard input layouts.
// Shared by HvGraphicsD3D11Shader.cpp, HvGraphicsD3D11InputLayout.cpp and the
// rest of the Direct3D 11 back-end.
#pragma once

#include "HvArchive_.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsLightTypes.h"
#include "HvShaderArchiveText.h"

namespace Harvo {

// Where one compiled shader lies inside an unpacked archive; {null, 0} when
// the archive has no such shader.
struct SHADER_BLOB_REF {
    const void* Code;
    int Size;
};

// ---- Family sizes -----------------------------------------------------------

const int D3D11_STANDARD_LAYOUT_COUNT = 8;
const int D3D11_BLEND_CLASS_COUNT = 7;
const int D3D11_ALPHA_TEST_VARIANT_COUNT = 2;
const int D3D11_BLEND_TEXTURE_SLICE_COUNT = 4;  // none, cross-fade, wipe, alpha mask
const int D3D11_MASK_CHANNEL_COUNT = 4;         // alpha, red, green, blue
const int D3D11_FOG_MODE_COUNT = 4;
const int D3D11_SHADOW_VARIANT_COUNT = 2;
const int D3D11_LIGHT_SLOT_COUNT = 6;
const int D3D11_LIGHT6_COMBINATION_COUNT = LIGHT6_COMBINATION_COUNT;
const int D3D11_LIGHT3_COMBINATION_COUNT = LIGHT3_COMBINATION_COUNT;
const int D3D11_LIGHT_KIND3_COMBINATION_COUNT = LIGHT_KIND3_COMBINATION_COUNT;

const int D3D11_BASE_SHADER_COUNT = 259;
const int D3D11_UNTESTED_SHADER_COUNT = 35;
const int D3D11_FILTER_SHADER_COUNT = 512;
const int D3D11_DEFAULT_SHADER_COUNT = 2822;
const int D3D11_MODEL_SHADER_COUNT = 2476;
const int D3D11_MODEL_SHADER_FAMILY_COUNT = 18;

// ---- Blob tables, one array per family in archive order ---------------------

struct D3D11_BASE_SHADER_REFS {
    SHADER_BLOB_REF StandardVS[D3D11_STANDARD_LAYOUT_COUNT];
    SHADER_BLOB_REF NoTexturePS[D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    // [blend-texture slice][blend class][pixel option A][alpha-free][alpha test]
    SHADER_BLOB_REF TexturePS[D3D11_BLEND_TEXTURE_SLICE_COUNT][D3D11_BLEND_CLASS_COUNT][2][2]
                             [D3D11_ALPHA_TEST_VARIANT_COUNT];
    SHADER_BLOB_REF MaskPS[1];
    SHADER_BLOB_REF ReverseMaskPS[1];
    SHADER_BLOB_REF MaskChannelPS[D3D11_MASK_CHANNEL_COUNT];
    SHADER_BLOB_REF ReverseMaskChannelPS[D3D11_MASK_CHANNEL_COUNT];
    SHADER_BLOB_REF SimpleTransferVS[1];
    SHADER_BLOB_REF SimpleTransferTex8VS[1];
    SHADER_BLOB_REF SimpleTransferPS[1];
};

struct D3D11_DEFAULT_SHADER_REFS {
    SHADER_BLOB_REF PixelLightingVS[D3D11_SHADOW_VARIANT_COUNT][D3D11_FOG_MODE_COUNT];
    SHADER_BLOB_REF PixelLightingPS[D3D11_SHADOW_VARIANT_COUNT][D3D11_LIGHT6_COMBINATION_COUNT]
                                   [D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    SHADER_BLOB_REF ShadowMapVS[2];
    SHADER_BLOB_REF NoLightingVS[D3D11_FOG_MODE_COUNT];
    SHADER_BLOB_REF VertexLightingVS[D3D11_SHADOW_VARIANT_COUNT][D3D11_FOG_MODE_COUNT]
                                    [D3D11_LIGHT3_COMBINATION_COUNT];
    SHADER_BLOB_REF ShadowMapPS[D3D11_ALPHA_TEST_VARIANT_COUNT];
    SHADER_BLOB_REF NoLightingPS[D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    SHADER_BLOB_REF VertexLightingPS[D3D11_SHADOW_VARIANT_COUNT][D3D11_LIGHT_KIND3_COMBINATION_COUNT]
                                    [D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
};

// The untested archive: the base fixed-function pixel shaders without alpha
// test and colour offset, for draws that need neither (untextured [class],
// textured without blend texture [class][option A][alpha-free]).
struct D3D11_UNTESTED_SHADER_REFS {
    SHADER_BLOB_REF NoTexturePS[D3D11_BLEND_CLASS_COUNT];
    SHADER_BLOB_REF TexturePS[D3D11_BLEND_CLASS_COUNT][2][2];
};

static_assert(sizeof(D3D11_BASE_SHADER_REFS) == D3D11_BASE_SHADER_COUNT * sizeof(SHADER_BLOB_REF),
              "base archive families");
static_assert(sizeof(D3D11_UNTESTED_SHADER_REFS) == D3D11_UNTESTED_SHADER_COUNT * sizeof(SHADER_BLOB_REF),
              "untested archive families");
static_assert(sizeof(D3D11_DEFAULT_SHADER_REFS) == D3D11_DEFAULT_SHADER_COUNT * sizeof(SHADER_BLOB_REF),
              "default archive families");

// One family of the model archive: its size and whether it holds vertex (1)
// or pixel (0) shaders. The model shader set-up indexes them.
struct D3D11_SHADER_FAMILY {
    int Count;
    int Vertex;
};

extern const D3D11_SHADER_FAMILY D3D11_MODEL_SHADER_FAMILIES[D3D11_MODEL_SHADER_FAMILY_COUNT];

// ---- Archive states -----------------------------------------------------------

struct SHADER_ARCHIVE_STATE {
    int Setup;
    unsigned char* Buffer;
    uint32_t BufferSize;
};

struct D3D11_BASE_SHADER_ARCHIVE {
    SHADER_ARCHIVE_STATE Base;
    D3D11_BASE_SHADER_REFS Refs;
    LIGHT_TYPE_COMBINATION_TABLES LightTypes;
    unsigned char* FilterBuffer;
    SHADER_BLOB_REF FilterPS[D3D11_FILTER_SHADER_COUNT];
    unsigned char* ShaderFileBuffer;
    uint32_t ShaderFileSize;
    ARCHIVE_READER ShaderFiles;
    unsigned char* UntestedBuffer;
    D3D11_UNTESTED_SHADER_REFS Untested;
};

struct D3D11_DEFAULT_SHADER_ARCHIVE {
    SHADER_ARCHIVE_STATE Base;
    D3D11_DEFAULT_SHADER_REFS Refs;
};

struct D3D11_MODEL_SHADER_ARCHIVE {
    SHADER_ARCHIVE_STATE Base;
    SHADER_BLOB_REF Refs[D3D11_MODEL_SHADER_COUNT];  // families back to back, as the family table says
};

extern D3D11_BASE_SHADER_ARCHIVE D3D11BaseShaderArchive;
extern D3D11_DEFAULT_SHADER_ARCHIVE D3D11DefaultShaderArchive;
extern D3D11_MODEL_SHADER_ARCHIVE D3D11ModelShaderArchive;

// The embedded archive texts (generated at build time).
extern SHADER_ARCHIVE_TEXT D3D11BaseShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11BaseUntestedShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11FilterShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11ShaderFileArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11DefaultShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11Live2DShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D11ModelShaderArchiveText;

// ---- Shader objects -----------------------------------------------------------

struct D3D11_BUILTIN_SHADERS {
    int Initialized;  // read by the draw prologue
    // Base archive.
    ID3D11VertexShader* StandardVS[D3D11_STANDARD_LAYOUT_COUNT];
    ID3D11PixelShader* NoTexturePS[D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    ID3D11PixelShader* TexturePS[D3D11_BLEND_TEXTURE_SLICE_COUNT][D3D11_BLEND_CLASS_COUNT][2][2]
                                [D3D11_ALPHA_TEST_VARIANT_COUNT];
    ID3D11PixelShader* MaskPS[1];
    ID3D11PixelShader* ReverseMaskPS[1];
    ID3D11PixelShader* MaskChannelPS[D3D11_MASK_CHANNEL_COUNT];
    ID3D11PixelShader* ReverseMaskChannelPS[D3D11_MASK_CHANNEL_COUNT];
    ID3D11VertexShader* SimpleTransferVS[1];
    ID3D11VertexShader* SimpleTransferTex8VS[1];
    ID3D11PixelShader* SimpleTransferPS[1];
    // Untested archive, made with the base families; null where one could not be made.
    ID3D11PixelShader* UntestedNoTexturePS[D3D11_BLEND_CLASS_COUNT];
    ID3D11PixelShader* UntestedTexturePS[D3D11_BLEND_CLASS_COUNT][2][2];
    // Default archive, made on first use.
    ID3D11VertexShader* PixelLightingVS[D3D11_SHADOW_VARIANT_COUNT][D3D11_FOG_MODE_COUNT];
    ID3D11PixelShader* PixelLightingPS[D3D11_SHADOW_VARIANT_COUNT][D3D11_LIGHT6_COMBINATION_COUNT]
                                      [D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    ID3D11VertexShader* ShadowMapVS[2];
    ID3D11VertexShader* NoLightingVS[D3D11_FOG_MODE_COUNT];
    ID3D11VertexShader* VertexLightingVS[D3D11_SHADOW_VARIANT_COUNT][D3D11_FOG_MODE_COUNT]
                                       [D3D11_LIGHT3_COMBINATION_COUNT];
    ID3D11PixelShader* ShadowMapPS[D3D11_ALPHA_TEST_VARIANT_COUNT];
    ID3D11PixelShader* NoLightingPS[D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    ID3D11PixelShader* VertexLightingPS[D3D11_SHADOW_VARIANT_COUNT][D3D11_LIGHT_KIND3_COMBINATION_COUNT]
                                       [D3D11_BLEND_CLASS_COUNT][D3D11_ALPHA_TEST_VARIANT_COUNT];
    // Model archive, made on first use; a vertex family's entries hold
    // ID3D11VertexShader, a pixel family's ID3D11PixelShader.
    ID3D11DeviceChild* ModelShaders[D3D11_MODEL_SHADER_COUNT];
};

extern D3D11_BUILTIN_SHADERS D3D11BuiltinShaders;

// Reads count 16-bit sizes at *sizes; each non-zero one fills the entry with
// {*code, size} and advances *code; a zero size leaves the entry as it was.
void Graphics_D3D11_ShaderArchive_FillBlobRefs(const uint16_t** sizes, const unsigned char** code,
                                               SHADER_BLOB_REF* out, int count);
// Walks an unpacked archive of entryCount table entries into refs (entryCount
// refs); 0, or -1 when the table or the code runs past the buffer's end.
int Graphics_D3D11_ShaderArchive_Walk(const unsigned char* buffer, uint32_t bufferSize, SHADER_BLOB_REF* refs,
                                      int entryCount);
// Fills the three light-type combination tables.

// 1 when unpacked (now or before), 0 on failure.
// The unpacked bytes of an archive text (decoded in place once) in a new library block, or null.
unsigned char* Graphics_D3D11_UnpackArchiveText(SHADER_ARCHIVE_TEXT* text, uint32_t* size);
int Graphics_D3D11_ShaderArchive_SetupBase();
int Graphics_D3D11_ShaderArchive_SetupDefault();
int Graphics_D3D11_ShaderArchive_SetupModel();
// Free the unpacked buffers; 1.
int Graphics_D3D11_ShaderArchive_ReleaseBase();
int Graphics_D3D11_ShaderArchive_ReleaseDefault();
int Graphics_D3D11_ShaderArchive_ReleaseModel();

// Create count shaders in order: 0, or -(i + 1) when shader i fails (the
// bitwise complement of the failing index).
int Graphics_D3D11_VertexShaderArray_Create(const SHADER_BLOB_REF* refs, ID3D11VertexShader** out, int count);
int Graphics_D3D11_PixelShaderArray_Create(const SHADER_BLOB_REF* refs, ID3D11PixelShader** out, int count);
// Release each non-null object and null it.
void Graphics_D3D11_VertexShaderArray_Release(ID3D11VertexShader** objects, int count);
void Graphics_D3D11_PixelShaderArray_Release(ID3D11PixelShader** objects, int count);
void Graphics_D3D11_RasterizerStateArray_Release(ID3D11RasterizerState** objects, int count);
void Graphics_D3D11_SamplerStateArray_Release(ID3D11SamplerState** objects, int count);

// Unpacks the base archives and creates the base shader objects; 0 or -1.
int Graphics_D3D11_Shader_Initialize();
// Releases every built-in shader object; -1 without a device, else 0.
int Graphics_D3D11_Shader_Terminate();

// What the standard 3D shader choice depends on, gathered from the state
// cache and the graphics core by the caller.
struct D3D11_NORMAL3D_STATE {
    int ShadowMapDraw;      // drawing into a shadow map
    int Lighting;
    int LightTypes[D3D11_LIGHT_SLOT_COUNT];  // type of each enabled slot, 0 for a disabled one
    int EnabledLightCount;
    int PerPixelLighting;
    int ShadowIndex;        // 1 when a shadow map is in use
    int FogIndex;           // the fog mode when fog is on, else 0
    int BlendClass;         // 0-6
    int AlphaTestVariant;   // Graphics_D3D11_GetAlphaTestVariant
};

// Where the chosen pair lies: byte code and object slot of each shader.
struct D3D11_NORMAL3D_CHOICE {
    const SHADER_BLOB_REF* VertexRef;
    ID3D11VertexShader** VertexShader;
    const SHADER_BLOB_REF* PixelRef;
    ID3D11PixelShader** PixelShader;
};

// Chooses the standard 3D pair in the unpacked default archive; -1 when an
// index of the state is out of range.
int Graphics_D3D11_Shader_ChooseNormal3D(const D3D11_NORMAL3D_STATE* state, D3D11_NORMAL3D_CHOICE* choice);
// Unpacks the default archive when needed, chooses the pair and creates what
// is not created yet; 1 with both shaders, 0 on failure.
int Graphics_D3D11_Shader_Normal3DDraw_Create(const D3D11_NORMAL3D_STATE* state, ID3D11VertexShader** vertex,
                                              ID3D11PixelShader** pixel);
// Chooses the standard 3D pair for the current lights, fog, blend and alpha test (no shadow map), creates what
// is missing and binds it; 1 with both bound, 0 on failure.
int Graphics_D3D11_Shader_Normal3DDraw_Setup();
// 1 when alpha testing is on and its compare mode is not 5 (greater), else 0.
int Graphics_D3D11_GetAlphaTestVariant(int alphaTestOn, int compareMode);

// ---- Input layouts --------------------------------------------------------------

const int D3D11_MODEL_LAYOUT_BUMP_COUNT = 2;
const int D3D11_MODEL_LAYOUT_SKINNING_COUNT = 3;
const int D3D11_INPUT_ELEMENT_MAX = 16;

// One vertex format: its elements and stride.
struct D3D11_VERTEX_FORMAT {
    const char* Name;
    UINT Stride;
    int ElementCount;
    D3D11_INPUT_ELEMENT_DESC Elements[D3D11_INPUT_ELEMENT_MAX];
};

struct D3D11_INPUT_LAYOUTS {
    ID3D11InputLayout* Standard[D3D11_STANDARD_LAYOUT_COUNT];
    ID3D11InputLayout* SimpleTransfer;
    ID3D11InputLayout* SimpleTransferTex8;
    ID3D11InputLayout* Model[D3D11_MODEL_LAYOUT_BUMP_COUNT][D3D11_MODEL_LAYOUT_SKINNING_COUNT];
};

extern D3D11_INPUT_LAYOUTS D3D11InputLayouts;
// The standard formats; their colour elements become B8G8R8A8 once a device
// with BGRA vertex colours has made its layouts.
extern D3D11_VERTEX_FORMAT D3D11StandardVertexFormats[D3D11_STANDARD_LAYOUT_COUNT];
extern const D3D11_VERTEX_FORMAT D3D11SimpleTransferVertexFormat;
extern const D3D11_VERTEX_FORMAT D3D11SimpleTransferTex8VertexFormat;

// Builds the model format [bump][skinning]; its element count.
int Graphics_D3D11_InputLayout_BuildModelFormat(int bump, int skinning, D3D11_VERTEX_FORMAT* format);
// The standard and simple-transfer layouts; 0 or -1.
int Graphics_D3D11_InputLayout_Create();
// -1 without a device; else releases the standard and simple-transfer layouts, 0.
int Graphics_D3D11_InputLayout_Release();
// 0 when the model layout exists or was made; -1 without a device or on failure.
int Graphics_D3D11_InputLayout_Model_Create(int bump, int skinning);
int Graphics_D3D11_InputLayout_Model_Release();

} // namespace Harvo

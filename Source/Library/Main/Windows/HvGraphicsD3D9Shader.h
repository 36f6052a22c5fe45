// Direct3D 9 built-in shaders, shared by the back-end's files: the five
// carried shader blocks and where each code lies once they are unpacked, the
// shader objects made from them, the light-type combination tables, the
// vertex declarations, the selection of the standard 3D pair and the base 2D
// shaders made at every device creation. Owned by HvGraphicsD3D9Shader.cpp
// (blocks, selection, declarations) and HvGraphicsD3D9BaseShader.cpp.
#pragma once

#include "HvArchive_.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsLightTypes.h"
#include "HvShaderArchiveText.h"

#include <atomic>

namespace Harvo {

constexpr int D3D9_DEFAULT_SHADER_COUNT = 3574;
constexpr int D3D9_DEFAULT_FAMILY_COUNT = 8;
// The standard 3D block is carried in runs of this many entries, each unpacked when one of its shaders is first made.
constexpr int D3D9_DEFAULT_SHADER_BLOCK_ENTRIES = 64;
constexpr int D3D9_MODEL_SHADER_COUNT = 52203;
constexpr int D3D9_MODEL_FAMILY_COUNT = 15;
// The model block is carried in runs of this many entries, each unpacked when one of its shaders is first made.
constexpr int D3D9_MODEL_SHADER_BLOCK_ENTRIES = 256;
constexpr int D3D9_FILTER_SHADER_COUNT = 512;
// 14 untextured, 224 blended, the mask blend, four channel masks and their four reversed twins.
constexpr int D3D9_BASE_PIXEL_SHADER_COUNT = 247;
constexpr int D3D9_BASE_BLENDED_FIRST = 14;
constexpr int D3D9_BASE_MASK_FIRST = 238;
constexpr int D3D9_MODEL_DECLARATION_COUNT = 54;
constexpr int D3D9_STANDARD_DECLARATION_COUNT = 10;

// Families of the standard 3D block, in block order.
enum D3D9_DEFAULT_FAMILY {
    D3D9_PIXEL_LIGHTING_VS,
    D3D9_PIXEL_LIGHTING_PS,
    D3D9_SHADOW_DRAW_VS,
    D3D9_UNLIT_VS,
    D3D9_VERTEX_LIGHTING_VS,
    D3D9_SHADOW_DRAW_PS,
    D3D9_UNLIT_PS,
    D3D9_VERTEX_LIGHTING_PS,
};

struct D3D9_SHADER_FAMILY {
    int Count;
    int Vertex;  // 1 vertex shaders, 0 pixel shaders
};

// One table block (standard 3D or model), carried in runs of entries: set up
// on first use under the lock of a handle type, its set-up flag tested before
// and again inside the lock, when its size table opens; a run is unpacked when
// one of its shaders is first made.
struct D3D9_SHADER_TABLE_BLOCK {
    std::atomic<int> Setup;
    SHADER_BLOCK_ARCHIVE* Carried;
    const D3D9_SHADER_FAMILY* Families;
    int FamilyCount;
    int Count;
    int LockType;
    // Families back to back: the code of each element (null for size 0 and until its run is
    // unpacked) and its object.
    const DWORD** Codes;
    IUnknown** Objects;
};

struct D3D9_SHADER_STATE {
    D3D9_SHADER_TABLE_BLOCK Default;
    D3D9_SHADER_TABLE_BLOCK Model;
    // Base blocks: the base and filter file archives and the filter table.
    int BaseSetup;
    unsigned char* BaseBuffer;
    unsigned char* FilterTable;
    unsigned char* FilterBuffer;
    ARCHIVE_READER BaseArchive;
    ARCHIVE_READER FilterArchive;
    const DWORD* FilterCodes[D3D9_FILTER_SHADER_COUNT];
    LIGHT_TYPE_COMBINATION_TABLES Combos;
    IDirect3DVertexShader9* Base2DVertexShader;
    IDirect3DPixelShader9* BasePixelShaders[D3D9_BASE_PIXEL_SHADER_COUNT];
    IDirect3DVertexDeclaration9* ModelDeclarations[D3D9_MODEL_DECLARATION_COUNT];
    IDirect3DVertexDeclaration9* StandardDeclarations[D3D9_STANDARD_DECLARATION_COUNT];
    // Vertex-buffer handles of type 0 and type 1 (the standard formats 7 and 8).
    IDirect3DVertexDeclaration9* ShaderBufferDeclarations[2];
    // Selection state: a light slot after the third is on; the per-pixel lighting switch; the
    // application switched the built-in shaders off.
    int MoreThanThreeLights;
    int PerPixelSwitch;
    int SwitchedOff;
    // Test hook: 1 keeps 3D drawing on the fixed-function pipeline while the base shaders draw 2D.
    int Standard3DOff;
    float Constant23[4];
    int Constant23Known;
    // Index parts of the model shaders.
    int VertexPart, PixelPart, PixelLightingVertexPart, PixelLightingPixelPart;
    // Test hooks: every creation of that stage fails.
    int RefuseVertexShaders;
    int RefusePixelShaders;
};

extern D3D9_SHADER_STATE D3D9Shaders;

// The carried blocks (generated at build time).
extern SHADER_ARCHIVE_TEXT D3D9DefaultShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D9ModelShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D9FilterShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D9BaseShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D9Live2DShaderArchiveText;
extern SHADER_ARCHIVE_TEXT D3D9FilterFileArchiveText;

// The unpacked bytes of a block in a new library block, the text left as it is; null on failure.
unsigned char* Graphics_D3D9_UnpackShaderText(const SHADER_ARCHIVE_TEXT* text, uint32_t* size);

// 1 when ready, 0 on failure (out of memory or a damaged block).
int Graphics_D3D9_UnpackDefaultShaderArchive();
int Graphics_D3D9_FreeDefaultShaderArchive();
int Graphics_D3D9_UnpackBaseShaderArchives();
int Graphics_D3D9_FreeBaseShaderArchives();
int Graphics_D3D9_UnpackModelShaderArchive();
int Graphics_D3D9_FreeModelShaderArchive();
// 1 when the model block is set up and carries code for the element at this packed index (its run
// need not be unpacked yet), else 0.
int Graphics_D3D9_ModelShaderCarried(int index);

// Binds the standard 3D pair for the current state: 1, or 0 when no pair can be bound.
int Graphics_D3D9_Shader_Normal3DDraw_Setup();
// Binds the model shaders of four packed indices (-1 = none); 1 when bound, 0 on failure. Lit (1), a
// mesh without a light on takes the lit shaders at light combination 0, else the unlit ones.
int Graphics_D3D9_SelectModelShaders(int vertexIndex, int pixelLightingVertexIndex, int pixelIndex,
                                     int pixelLightingPixelIndex, int lit);
void Graphics_D3D9_UpdateModelShaderIndexParts();
void Graphics_D3D9_CreateVertexDeclarations();
// Releases every object made from the standard 3D (0) or the model (1) block.
void Graphics_D3D9_ReleaseBlockObjects(int model);
int Graphics_D3D9_ReleaseVertexDeclarations();

// Decides at device creation whether the built-in shaders are used and makes the base shaders; 1.
int Graphics_D3D9_SetupBaseShaders();
int Graphics_D3D9_ReleaseBuiltinShaders();
void Graphics_D3D9_ReleaseVertexShaderArray(IDirect3DVertexShader9** shaders, int count);
void Graphics_D3D9_ReleasePixelShaderArray(IDirect3DPixelShader9** shaders, int count);
// 1 while the 2D drawing uses the base pixel shaders.
int Graphics_D3D9_BaseShadersActive();
// Binds the shaders of a prepared drawing: the standard 3D pair (threeD 1) or the base pixel shader the
// record chose, or none when the built-in shaders are off or the 3D pair cannot be bound.
void Graphics_D3D9_ApplyDrawShaders(int threeD);
// Binds vertex format 0-9: its code, or, for a screen-space format while a user 2D transform is drawn with
// the built-in shaders, the base 2D vertex shader and the index's declaration.
void Graphics_D3D9_SelectVertexFormat(int index);
// Binds vertex format 0-9 by its code alone, whatever transform is in force.
void Graphics_D3D9_SelectFixedVertexFormat(int index);
// The application's switch of the built-in shaders (SetUseShadersOnD3D9): 0 draws with the stages.
int Graphics_D3D9_SetUseBuiltinShaders(int flag);
// The base pixel shader of untextured (texture 0) or textured drawing by blend-mode type and options.
IDirect3DPixelShader9* Graphics_D3D9_BasePixelShader(int textured, int type, int ignoreColor, int ignoreAlpha);

} // namespace Harvo

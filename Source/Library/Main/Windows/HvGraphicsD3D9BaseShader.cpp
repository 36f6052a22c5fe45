// Direct3D 9 base shaders: at every device creation, whether the built-in
// shaders are used at all, and the 2D vertex shader, the untextured, blended
// and mask pixel shaders made from the base archive's files; the release of
// every built-in shader object before the device goes; the choice between a
// vertex format and the base 2D vertex shader for each draw. Writes the
// programmable-shader flag of GRAPHICS_D3D9_STATE and the base objects of
// D3D9_SHADER_STATE.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Draw, HvGraphicsD3D9Shader,
// HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9StateCache, ../HvArchiveReader,
// ../HvGraphFilter, ../HvModelRender; reads the records of ../HvGraphics, ../HvGraphicsState.
#include "../HvGraphFilter.h"
#include "HvGraphicsD3D9Shader.h"
#include "../HvChar.h"
#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvModel.h"

#include <cstdio>

namespace Harvo {

namespace {

// The vertex formats by index: the flexible-vertex-format code, and whether the index is drawn by that
// code alone (world-space vertices go through the device's transforms already).
struct VERTEX_FORMAT {
    DWORD Code;
    int FvfOnly;
};

const VERTEX_FORMAT VertexFormats[D3D9_STANDARD_DECLARATION_COUNT] = {
    {0x144, 0}, {0x44, 0}, {0x144, 0}, {0x2C4, 0}, {0x2C4, 0},
    {0x42, 1},  {0x142, 1}, {0x2D2, 1}, {0x2D2, 1}, {0x844, 0}};

// The code of a base archive file, null when the name is not in it.
const DWORD* BaseFile(const char* name)
{
    ARCHIVE_READER& archive = D3D9Shaders.BaseArchive;
    int offset = 0, size = 0;
    if (Archive_FindFileLocation(&archive, CHAR_CODE_LATIN1, name, &offset, &size) < 0 || size < 4) return nullptr;
    const unsigned char* image = static_cast<const unsigned char*>(Archive_GetMemoryImage(&archive));
    return image != nullptr ? reinterpret_cast<const DWORD*>(image + offset) : nullptr;
}

// Creates the pixel shader of a named file into *out; false when the file is there and the creation fails.
bool CreateNamedPixelShader(const char* name, IDirect3DPixelShader9** out)
{
    const DWORD* code = BaseFile(name);
    if (code == nullptr) return true;
    if (D3D9Shaders.RefusePixelShaders || Direct3DDevice9_CreatePixelShader(code, out) != S_OK) {
        *out = nullptr;
        return false;
    }
    return true;
}

// The untextured and blended pixel shaders, digits counted up with ach fastest.
bool CreateBlendShaders()
{
    IDirect3DPixelShader9** shaders = D3D9Shaders.BasePixelShaders;
    char name[64];
    for (int type = 0; type < 7; type++) {
        for (int ach = 0; ach < 2; ach++) {
            std::snprintf(name, sizeof(name), "ps_nonetex_type%d_ach%d.pso", type, ach);
            if (!CreateNamedPixelShader(name, &shaders[type * 2 + ach])) return false;
        }
    }
    for (int element = 0; element < 224; element++) {
        std::snprintf(name, sizeof(name), "ps_blend%d_type%d_igcolor%d_igtalpha%d_ach%d.pso", element / 56,
                      element / 8 % 7, element / 4 % 2, element / 2 % 2, element % 2);
        if (!CreateNamedPixelShader(name, &shaders[D3D9_BASE_BLENDED_FIRST + element])) return false;
    }
    return true;
}

bool CreateMaskShaders()
{
    IDirect3DPixelShader9** shaders = D3D9Shaders.BasePixelShaders + D3D9_BASE_MASK_FIRST;
    if (!CreateNamedPixelShader("ps_mask_blend.pso", &shaders[0])) return false;
    static const char channels[4] = {'a', 'r', 'g', 'b'};
    char name[64];
    for (int c = 0; c < 4; c++) {
        std::snprintf(name, sizeof(name), "ps_mask_blend_use_grhandle_ch%c.pso", channels[c]);
        if (!CreateNamedPixelShader(name, &shaders[1 + c])) return false;
        std::snprintf(name, sizeof(name), "ps_mask_blend_use_grhandle_ch%c_reverse.pso", channels[c]);
        if (!CreateNamedPixelShader(name, &shaders[5 + c])) return false;
    }
    return true;
}

bool ShaderModel(DWORD vertex, DWORD pixel)
{
    return D3D9Backend.VertexShaderVersion >= vertex && D3D9Backend.PixelShaderVersion >= pixel;
}

// How the base shaders came out: made, refused (the decision is then logged), or refused at the blend
// shaders, whose message stands for the decision.
enum BASE_SHADER_RESULT { BASE_SHADERS_MADE, BASE_SHADERS_REFUSED, BASE_SHADERS_REFUSED_QUIETLY };

// Creates the base shaders, logging why when the built-in shaders cannot be used.
BASE_SHADER_RESULT CreateBaseShaders()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!Graphics_D3D9_UnpackBaseShaderArchives()) {
        Log_AddTextW(L"シェーダーコードを展開するメモリ領域の確保に失敗しました\n");
        return BASE_SHADERS_REFUSED;
    }
    const DWORD* vertex = BaseFile("Base2DVertexShader.vso");
    if (vertex != nullptr &&
        (s.RefuseVertexShaders || Direct3DDevice9_CreateVertexShader(vertex, &s.Base2DVertexShader) != S_OK)) {
        s.Base2DVertexShader = nullptr;
        Log_AddTextW(L"２Ｄ描画用基本頂点シェーダーオブジェクトの作成に失敗しました\n");
        return BASE_SHADERS_REFUSED;
    }
    if (!CreateBlendShaders()) {
        Log_AddTextW(L"基本シェーダーオブジェクトの作成に失敗しました\n");
        return BASE_SHADERS_REFUSED_QUIETLY;
    }
    if (!CreateMaskShaders()) {
        Log_AddTextW(L"マスク処理用シェーダーオブジェクトの作成に失敗しました\n");
        return BASE_SHADERS_REFUSED;
    }
    return BASE_SHADERS_MADE;
}

} // namespace

int Graphics_D3D9_SetupBaseShaders()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    Graphics_D3D9_ReleaseBuiltinShaders();
    b.UseProgrammableShaders = 0;
    b.VertexShaderVersion = b.Caps.VertexShaderVersion;
    b.PixelShaderVersion = b.Caps.PixelShaderVersion;
    bool capable = ShaderModel(D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0)) ||
                   ShaderModel(D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0));
    BASE_SHADER_RESULT made = capable && !b.ShadersForbidden ? CreateBaseShaders() : BASE_SHADERS_REFUSED;
    b.UseProgrammableShaders = made == BASE_SHADERS_MADE ? 1 : 0;
    // The filters, the models' and the movies' shader paths run with the base shaders; the filters'
    // shaders and work resources of an earlier device are gone.
    GraphicsState.Caps.ShadersAvailable = b.UseProgrammableShaders;
    GraphFilter_ResetTables();
    GraphicsState.Caps.ApplicationShadersAvailable = b.UseProgrammableShaders;
    if (made != BASE_SHADERS_REFUSED_QUIETLY) {
        Log_AddTextW(b.UseProgrammableShaders ? L"プログラマブルシェーダーを使用します\n"
                                              : L"プログラマブルシェーダーを使用しません\n");
    }
    const float vertex0[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    const float pixel0[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_VERTEX_FLOAT, 0, 0, vertex0, 1, 1);
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, 0, 0, pixel0, 1, 1);
    D3D9Shaders.Constant23Known = 0;
    if (b.UseProgrammableShaders) Graphics_D3D9_CreateVertexDeclarations();
    if (b.UseProgrammableShaders) {
        Graphics_D3D9_CreateMaxLuminanceVolumeTexture();
    } else {
        Direct3D9Object_ReleaseAndClear(b.MaxLuminanceVolumeTexture);
    }
    return 1;
}

int Graphics_D3D9_ReleaseBuiltinShaders()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
    Graphics_D3D9_ReleaseVertexShaderArray(&s.Base2DVertexShader, 1);
    Graphics_D3D9_ReleasePixelShaderArray(s.BasePixelShaders, D3D9_BASE_PIXEL_SHADER_COUNT);
    Graphics_D3D9_ReleaseBlockObjects(0);
    Graphics_D3D9_ReleaseBlockObjects(1);
    return 0;
}

void Graphics_D3D9_ReleaseVertexShaderArray(IDirect3DVertexShader9** shaders, int count)
{
    for (int i = 0; i < count; i++) Direct3D9Object_ReleaseAndClear(shaders[i]);
}

void Graphics_D3D9_ReleasePixelShaderArray(IDirect3DPixelShader9** shaders, int count)
{
    for (int i = 0; i < count; i++) Direct3D9Object_ReleaseAndClear(shaders[i]);
}

int Graphics_D3D9_BaseShadersActive()
{
    return D3D9Backend.UseProgrammableShaders && !D3D9Shaders.SwitchedOff ? 1 : 0;
}

void Graphics_D3D9_ApplyDrawShaders(int threeD)
{
    if (Graphics_D3D9_BaseShadersActive() && threeD && !D3D9Shaders.Standard3DOff &&
        Graphics_D3D9_Shader_Normal3DDraw_Setup()) {
        return;
    }
    Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    IDirect3DPixelShader9* pixel = Graphics_D3D9_BaseShadersActive() && !threeD ? D3D9State.BlendPixelShader : nullptr;
    Graphics_D3D9_StateCache_SetPixelShader(pixel, pixel != nullptr ? 1 : 0);
}

// Pre-transformed vertices pass the device's transforms by, so under a user 2D transform the 2D formats
// are drawn through the base 2D vertex shader, which applies the projection of constants 2-5.
void Graphics_D3D9_SelectVertexFormat(int index)
{
    if (index < 0 || index >= D3D9_STANDARD_DECLARATION_COUNT) return;
    const D3D9_SHADER_STATE& s = D3D9Shaders;
    const VERTEX_FORMAT& format = VertexFormats[index];
    IDirect3DVertexDeclaration9* declaration = s.StandardDeclarations[index];
    if (D3D9Backend.UseProgrammableShaders && GraphicsDrawState.User2DMatrixEnabled &&
        GraphicsDrawState.Projection2DApplied && !format.FvfOnly && s.Base2DVertexShader != nullptr &&
        declaration != nullptr) {
        Graphics_D3D9_StateCache_SetVertexShader(s.Base2DVertexShader, 1);
        Graphics_D3D9_StateCache_SetVertexDeclaration(declaration);
        return;
    }
    Graphics_D3D9_SelectFixedVertexFormat(index);
}

void Graphics_D3D9_SelectFixedVertexFormat(int index)
{
    if (index < 0 || index >= D3D9_STANDARD_DECLARATION_COUNT) return;
    // The base 2D shader an earlier transformed draw left bound would still place these vertices.
    if (D3D9State.VertexShaderIsBase2D) Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    Graphics_D3D9_StateCache_SetFVF(VertexFormats[index].Code);
}

int Graphics_D3D9_SetUseBuiltinShaders(int flag)
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    int off = flag ? 0 : 1;
    if (s.SwitchedOff == off) return 0;
    // Without a device there is nothing drawn or bound yet: the device set-up reads the stored switch.
    if (!Direct3DDevice9_IsCreated()) {
        s.SwitchedOff = off;
        return 0;
    }
    // What waits was meant for the shaders of the old setting, a model in its instanced batch too.
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneEnded();
    s.SwitchedOff = off;
    D3D9State.Draw.BlendDirty = 1;
    D3D9State.LastPrepareFlags = -1;
    Graphics_D3D9_StateCache_RefreshAll();
    return 0;
}

IDirect3DPixelShader9* Graphics_D3D9_BasePixelShader(int textured, int type, int ignoreColor, int ignoreAlpha)
{
    if (type < 0 || type > 6) return nullptr;
    IDirect3DPixelShader9** shaders = D3D9Shaders.BasePixelShaders;
    if (!textured) return shaders[type * 2];
    return shaders[D3D9_BASE_BLENDED_FIRST + type * 8 + (ignoreColor ? 4 : 0) + (ignoreAlpha ? 2 : 0)];
}

} // namespace Harvo

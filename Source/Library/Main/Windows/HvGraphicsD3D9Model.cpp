// What the Direct3D 9 back-end gives the model drawing: the table of 54 model
// vertex declarations (bump, skin kind, texture-coordinate count), made on
// first use and released with the device objects, the digits of the model
// shader indices that the back-end's state gives, and the binding of the
// built-in model shaders. Owns the declaration table.
// Calls: HvD3D9Wrap, HvGraphicsD3D9Shader, HvGraphicsD3D9StateCache; reads the
// records of HvGraphicsD3D9, ../HvGraphicsLight, ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Shader.h"

#include "../HvGraphics.h"
#include "../HvGraphicsShader.h"
#include "HvModelD3D9.h"

namespace Harvo {

namespace {

const int TEX_COORD_KEYS = 9;
const int ELEMENT_MAX = 20;

IDirect3DVertexDeclaration9* ModelDeclarations[2][3][TEX_COORD_KEYS];

void Push(D3DVERTEXELEMENT9* elements, int* n, WORD* offset, BYTE type, BYTE usage, BYTE usageIndex, WORD bytes)
{
    elements[(*n)++] = D3DVERTEXELEMENT9{0, *offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
    *offset = static_cast<WORD>(*offset + bytes);
}

} // namespace

int Graphics_D3D9_ModelDeclarationElements(int bump, int skin, int texCoords, D3DVERTEXELEMENT9* elements)
{
    if (bump < 0 || bump > 1 || skin < 0 || skin > 2 || texCoords < 0 || texCoords >= TEX_COORD_KEYS) return -1;
    int n = 0;
    WORD offset = 0;
    Push(elements, &n, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    if (skin >= 1) Push(elements, &n, &offset, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    if (skin == 2) Push(elements, &n, &offset, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 1, 4);
    if (skin >= 1) Push(elements, &n, &offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0, 16);
    if (skin == 2) Push(elements, &n, &offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 1, 16);
    if (bump) {
        Push(elements, &n, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12);
        Push(elements, &n, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12);
    }
    Push(elements, &n, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    Push(elements, &n, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    Push(elements, &n, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    for (int g = 0; g < texCoords; g++) {
        Push(elements, &n, &offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(g), 16);
    }
    elements[n] = D3DVERTEXELEMENT9{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    return offset;
}

int Graphics_D3D9_SetModelVertexDeclaration(int bump, int skin, int texCoords)
{
    D3DVERTEXELEMENT9 elements[ELEMENT_MAX];
    if (!Direct3DDevice9_IsCreated() || Graphics_D3D9_ModelDeclarationElements(bump, skin, texCoords, elements) < 0) {
        return -1;
    }
    IDirect3DVertexDeclaration9*& declaration = ModelDeclarations[bump][skin][texCoords];
    if (declaration == nullptr && Direct3DDevice9_CreateVertexDeclaration(elements, &declaration) < 0) {
        declaration = nullptr;
        return -1;
    }
    return Graphics_D3D9_StateCache_SetVertexDeclaration(declaration);
}

void Graphics_D3D9_ReleaseModelVertexDeclarations()
{
    for (auto& bump : ModelDeclarations) {
        for (auto& skin : bump) {
            for (IDirect3DVertexDeclaration9*& declaration : skin) {
                if (declaration != nullptr && D3D9State.VertexDeclaration == declaration) D3D9State.VertexDeclaration = nullptr;
                Direct3D9Object_ReleaseAndClear(declaration);
            }
        }
    }
}

void Graphics_D3D9_SetupModelShaderBaseIndex(MV1_D3D9_SHADER_INDEX* index)
{
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    if (D3D9Backend.UseProgrammableShaders) {
        Graphics_D3D9_UpdateModelShaderIndexParts();
        const D3D9_SHADER_STATE& s = D3D9Shaders;
        *index = MV1_D3D9_SHADER_INDEX{s.VertexPart, s.PixelPart, s.PixelLightingVertexPart, s.PixelLightingPixelPart};
        return;
    }
    int drawing = g.ShadowMapDrawing ? 1 : 0;
    int shadowMap = 0;
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) shadowMap |= g.ShadowMapSlots[slot] > 0 ? 1 : 0;
    int fog = g.FogEnable && g.FogMode >= 0 && g.FogMode <= 3 ? g.FogMode : 0;
    index->VS = 3840 * drawing + 960 * shadowMap + 40 * fog;
    index->PS = 76800 * drawing + 19200 * shadowMap;
    index->PVS = fog + 24 * shadowMap;
    index->PPS = 80640 * shadowMap;
}

namespace {

// The index less its digit of the given weight and range.
int WithoutDigit(int index, int weight, int range)
{
    return index < 0 ? index : index - (index / weight % range) * weight;
}

// The index with its digit of the given weight (range 2) set.
int WithDigit(int index, int weight)
{
    return index < 0 ? index : WithoutDigit(index, weight, 2) + weight;
}

// The vertex-lighting shaders carry three lights: with a fourth to sixth one on, only the
// pixel-lighting pair draws the mesh as the fixed pipeline does.
bool PixelLightingCodeExists(int pixelLightingVertex)
{
    return pixelLightingVertex >= 0 && Graphics_D3D9_ModelShaderCarried(pixelLightingVertex);
}

} // namespace

int Graphics_D3D9_SetupModelShader(int vs, int pvs, int ps, int pps, int shaded)
{
    if (!D3D9Backend.UseProgrammableShaders || !Graphics_D3D9_UnpackModelShaderArchive()) return 0;
    // With the lighting off the mesh takes the unlit shaders: no light digits. The library's switch
    // counts, not the device's: toon meshes turn the fixed lighting off and light in their shaders.
    if (LightingState.LightingOff) {
        vs = WithoutDigit(vs, 2, 20);
        ps = WithoutDigit(ps, 2, 10);
        pps = WithoutDigit(pps, 2, 84);
    } else if (D3D9Shaders.MoreThanThreeLights && !PixelLightingCodeExists(pvs)) {
        return 0;
    }
    // A shader model 3.0 device takes the 3.0 forms.
    if (D3D9Backend.VertexShaderVersion >= D3DVS_VERSION(3, 0) &&
        D3D9Backend.PixelShaderVersion >= D3DPS_VERSION(3, 0)) {
        vs = WithDigit(vs, 1920);
        ps = WithDigit(ps, 38400);
    }
    return Graphics_D3D9_SelectModelShaders(vs, pvs, ps, pps, shaded && !LightingState.LightingOff ? 1 : 0);
}

} // namespace Harvo

// Direct3D 9 model material state and shader indices: the fixed-function
// material, culling, colour offset, the head of the blend record, the vertex
// colour sources and the lighting and specular switches of a mesh and of its
// toon outline, the outline's texture stages, and the digits of the four
// shader indices. No state of its own.
// Calls: HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9StateCache,
// HvGraphicsD3D9Transform, HvModelD3D9Texture, ../HvGraphicsLight,
// ../HvGraphicsState; reads the records of HvGraphicsD3D9.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

namespace {

const DWORD CULL_MODES[3] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};

bool IsToon(int type)
{
    return type == 1 || type == 2;
}

D3DCOLORVALUE Color(const FLOAT_COLOR& c)
{
    return D3DCOLORVALUE{c.r, c.g, c.b, c.a};
}

D3DCOLORVALUE Scaled(const FLOAT_COLOR& color, const FLOAT_COLOR& scale, bool use)
{
    if (!use) return Color(color);
    return D3DCOLORVALUE{color.r * scale.r, color.g * scale.g, color.b * scale.b, color.a * scale.a};
}

void SetCullMode(int mode)
{
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_CULLMODE, CULL_MODES[mode == 0 ? 0 : mode == 2 ? 2 : 1]);
}

// Sets the material and notes that the next ordinary 3D draw sends its own again.
void SetMaterial(const D3DMATERIAL9& material)
{
    LightingState.MaterialChanged = 1;
    Graphics_D3D9_InvalidatePrepare();
    Graphics_D3D9_StateCache_SetMaterial(&material);
}

int BlendParam(const MV1_INST_MESH* mesh)
{
    return mesh->DrawBlendParam != -1 ? mesh->DrawBlendParam : mesh->Material->BlendParam;
}

// Alpha test and factor colour, shared by the mesh and its outline.
void SetupAlphaAndFactor(D3D9_BLEND_INFO* blend, const MV1_INST_MESH* mesh)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    blend->AlphaTestEnable = material->UseAlphaTest;
    blend->AlphaFunc = material->AlphaFunc;
    blend->AlphaRef = material->AlphaRef;
    int alpha = static_cast<int>(mesh->DrawMaterialResult.Opacity * BlendParam(mesh));
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    blend->FactorColor = static_cast<uint32_t>(alpha) << 24 | 0xffffffu;
}

void SetBlend(D3D9_BLEND_INFO* blend, int on, int source, int destination, int operation)
{
    blend->AlphaBlendEnable = on;
    blend->SrcBlend = source;
    blend->DestBlend = destination;
    blend->BlendOp = operation;
}

// Mode 0 draws with the blend state the back-end applied last.
void SetCurrentBlend(D3D9_BLEND_INFO* blend)
{
    const D3D9_BLEND_INFO& last = D3D9State.Blend;
    SetBlend(blend, 0, last.SrcBlend, last.DestBlend, last.BlendOp);
}

// The main pass: unlisted modes keep the fields as they stand.
void SetupMeshBlend(D3D9_BLEND_INFO* blend, const MV1_INST_MESH* mesh)
{
    int mode = GraphicsDrawState.ShadowMapDrawing ? 0 : MV1_D3D9_MeshBlendMode(mesh);
    int source = mesh->Frame->Model->UsePremultipliedAlpha ? D3DBLEND_ONE : D3DBLEND_SRCALPHA;
    switch (mode) {
    case 0: SetCurrentBlend(blend); break;
    case 1: SetBlend(blend, 1, source, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD); break;
    case 2: SetBlend(blend, 1, source, D3DBLEND_ONE, D3DBLENDOP_ADD); break;
    case 3: SetBlend(blend, 1, source, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT); break;
    case 4:
    case 11: SetBlend(blend, 1, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD); break;
    case 10: SetBlend(blend, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD); break;
    case 14: SetBlend(blend, 1, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD); break;
    default: break;
    }
}

// The outline: no premultiplied form; unlisted modes keep the main pass's fields.
void SetupOutlineBlend(D3D9_BLEND_INFO* blend, const MV1_INST_MESH* mesh)
{
    switch (MV1_D3D9_MeshBlendMode(mesh)) {
    case 0: SetCurrentBlend(blend); break;
    case 1:
    case 10: SetBlend(blend, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD); break;
    case 2: SetBlend(blend, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD); break;
    case 4:
    case 11: SetBlend(blend, 1, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD); break;
    default: break;
    }
}

// The digits the material gives the four indices.
void AddMaterialDigits(MV1_D3D9_SHADER_INDEX* index, const MV1_INST_MESH* mesh, int specular)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_BASE_MATERIAL* base = mesh->BaseMesh->Material;
    int type = base->Type;
    if (type >= 3 && type <= 8) {
        int shadowMap = (index->VS / 960) % 2;
        index->VS = shadowMap * 960;
        index->PS -= ((index->PS / 2) % 10) * 2;
        index->PPS -= ((index->PPS / 2) % 84) * 2;
        index->PS += type * 230400;
    } else if (type == 1) {
        index->PS += 1920;
        index->PPS += 161280;
        if (material->DiffuseToonBlendType == 2) {
            index->PS += 160;
            index->PPS += 1344;
        }
        if (material->SpecularToonBlendType == 1 && specular) {
            index->PS += 80;
            index->PPS += 672;
        }
    } else if (type == 2) {
        index->PS += 2880;
        index->PPS += 169344;
        if (material->SphereMapTexture >= 0 && material->SphereMapBlendType == 2) {
            index->PS += 320;
            index->PPS += 2688;
        } else if (material->SphereMapTexture >= 0 && material->SphereMapBlendType == 1) {
            index->PS += 640;
            index->PPS += 5376;
        }
    }
    // A blend type outside 0 to 3 (damaged data) would carry into the next digits: one layer instead.
    int second = material->DiffuseLayerNum > 1 ? material->DiffuseLayer[1].BlendType : -1;
    if (second >= 0 && second <= 3) {
        index->PS += 3840 * (second + 1);
        index->PPS += 16128 * (second + 1);
    }
    if (base->NormalLayerNum != 0) {
        index->VS += 160;
        index->PS += 20;
        index->PVS += 4;
        index->PPS += 168;
    }
    if (specular) {
        index->VS += 1;
        index->PS += 1;
        index->PPS += 1;
    }
    if (material->SpecularLayerNum != 0) {
        index->PS += 40;
        index->PPS += 336;
    }
}

} // namespace

int MV1_D3D9_MeshBlendMode(const MV1_INST_MESH* mesh)
{
    return mesh->DrawBlendMode != -1 ? mesh->DrawBlendMode : mesh->Material->BlendMode;
}

bool MV1_D3D9_SetupMeshMaterial(MV1_D3D9_SHADER_INDEX* index, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh,
                                int* specular)
{
    const MV1_DRAW_MATERIAL& state = mesh->DrawMaterialResult;
    const MV1_INST_MATERIAL* material = mesh->Material;
    bool scale = state.UseColorScale != 0;
    D3DMATERIAL9 m = {};
    m.Diffuse = Scaled(material->Diffuse, state.DiffuseScale, scale);
    if (m.Diffuse.a <= 1e-7f) return false;
    m.Ambient = Scaled(material->Ambient, state.AmbientScale, scale);
    m.Specular = Scaled(material->Specular, state.SpecularScale, scale);
    m.Emissive = Scaled(material->Emissive, state.EmissiveScale, scale);
    m.Power = material->SpecularPower;
    // The parameters go to the shaders with the material, after the power.
    for (int k = 0; k < 4; k++) D3D9State.Fixed.MaterialExtra[k] = material->TypeParam[k];
    SetMaterial(m);
    const MV1_BASE_MESH* base = mesh->BaseMesh;
    SetCullMode(GraphicsDrawState.ShadowMapDrawing ? 0 : base->BackCulling);
    SetDrawColorOffset(material->AddColorR, material->AddColorG, material->AddColorB);
    blend->SeparateAlphaBlendEnable = 0;
    blend->SrcBlendAlpha = blend->DestBlendAlpha = blend->BlendOpAlpha = D3D9_KEEP;
    SetupAlphaAndFactor(blend, mesh);
    SetupMeshBlend(blend, mesh);
    blend->UseTextureStageNum = material->DiffuseLayerNum;
    int type = base->Material->Type;
    // Without shaders toon meshes are lit on the CPU, which makes their vertex colours.
    bool toonOnCPU = IsToon(type) && !D3D9Backend.UseProgrammableShaders;
    bool on = base->UseVertexSpecularColor || m.Specular.r > 1e-5f || m.Specular.g > 1e-5f || m.Specular.b > 1e-5f;
    // The CPU toon lighting makes the specular colour itself.
    if (toonOnCPU) on = false;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SPECULARENABLE, on ? TRUE : FALSE);
    *specular = on ? 1 : 0;
    Graphics_D3D9_StateCache_SetUseVertexDiffuseColor(toonOnCPU ? 1 : base->UseVertexDiffuse);
    Graphics_D3D9_StateCache_SetUseVertexSpecularColor(toonOnCPU ? 1 : base->UseVertexSpecularColor);
    // Types 1 to 8 shade without the device's lighting; the others take the library's switch again.
    if (type >= 1 && type <= 8) {
        Graphics_D3D9_StateCache_SetLightingEnable(0);
    } else {
        EnableLighting(LightingState.LightingOff ? 0 : 1);
    }
    AddMaterialDigits(index, mesh, *specular);
    return true;
}

void MV1_D3D9_SetupOutlineMaterial(D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh, float width)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    D3DMATERIAL9 m = {};
    m.Diffuse = D3DCOLORVALUE{material->OutlineColor.r, material->OutlineColor.g, material->OutlineColor.b, 1.0f};
    SetMaterial(m);
    const float widths[4] = {width, width, width, width};
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_VERTEX_FLOAT, 2, 42, widths, 1, 0);
    SetCullMode(2);
    SetDrawColorOffset(material->AddColorR, material->AddColorG, material->AddColorB);
    SetupAlphaAndFactor(blend, mesh);
    SetupOutlineBlend(blend, mesh);
    blend->UseTextureStageNum = 1;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    Graphics_D3D9_StateCache_SetLightingEnable(0);
}

void MV1_D3D9_SetupOutlineTextureStages(MV1_BASE_MODEL*, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh, int shaderPath)
{
    IDirect3DBaseTexture9* white = MV1_D3D9_WhiteTexture();
    D3D9_TEXTURE_STAGE_INFO* stages = blend->TextureStageInfo;
    if (shaderPath) {
        blend->UseTextureStageNum = 3;
        stages[0].Texture = reinterpret_cast<uintptr_t>(white);
        stages[0].TextureCoordIndex = 0;
        Graphics_D3D9_StateCache_SetBlendInfo(blend, 1);
        Graphics_D3D9_StateCache_ResetTexCoordIndices();
        return;
    }
    auto stage = [](uintptr_t texture, int16_t a1, int16_t a2, int16_t aop, int16_t c1, int16_t c2, int16_t cop) {
        return D3D9_TEXTURE_STAGE_INFO{texture, 0, 0, a1, a2, aop, c1, c2, cop};
    };
    stages[0] = stage(reinterpret_cast<uintptr_t>(white), D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                      D3DTA_DIFFUSE, D3DTOP_MODULATE);
    int count = 1;
    if (blend->FactorColor != 0xffffffffu) {
        if (MV1_D3D9_MeshBlendMode(mesh) == 11) {
            stages[1] = stage(0, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TFACTOR,
                              D3DTOP_BLENDFACTORALPHA);
        } else {
            stages[1] = stage(0, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE,
                              D3DTOP_SELECTARG1);
        }
        count = 2;
    }
    // The record counts the stages in use; the applier sets the closing one behind them.
    stages[count] = stage(0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE);
    blend->UseTextureStageNum = count;
    Graphics_D3D9_StateCache_SetBlendInfo(blend, 0);
}

} // namespace Harvo

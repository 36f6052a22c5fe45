// Direct3D 11 mesh material and texture state: the material colours, cull
// mode, factor colour, colour offset and blend state of a mesh or its toon
// outline, the texture slots with their samplers and the views they take.
// No state of its own.
// Calls: HvGraphicsD3D11ShadowMap, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, ../HvGraphicsGraph, ../HvGraphicsShadowMap,
// ../HvGraphicsState, ../HvMathMatrix, ../HvModelChunk, ../HvModelTexture;
// reads the records of ../HvGraphicsLight, ../HvGraphicsShader,
// ../HvGraphicsTransform, ../HvModel, HvGraphicsD3D11.
#include "HvModelD3D11.h"

#include "../HvGraphics.h"
#include "../HvModelChunk.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsShader.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoModelApi.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Turns a mesh's material into Direct3D 11 state, through the state cache for nearly everything it
// sets. For the mesh itself, colours, culling and blending come first and may reject the mesh; the
// texture step fills a local array of views, sets samplers as it goes, and binds the views in one
// call at the end. The outline pass has its own material and texture steps but shares the blend
// step. A texture reaches its view by way of its graph handle, and a null view stands for an empty
// slot. Overrides held by the mesh win over the material's values.
const int SLOT_COUNT = 11;
const int CLAMP = 3;
const D3D11_FILTER FILTERS[3] = {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                 D3D11_FILTER_ANISOTROPIC};

// The built-in white (0) or black (1) texture, made on first use.
ID3D11ShaderResourceView* DefaultView(int which)
{
    // A negative handle means the texture does not exist yet. Should it still be negative after
    // the creation call, the lookup below returns null.
    if (ModelState.DefaultTextureGraph[which] < 0) MV1_CreateDefaultTextures();
    return MV1_D3D11_GetGraphTextureView(ModelState.DefaultTextureGraph[which]);
}

int AddressMode(int mode)
{
    // The modes 1 to 5 are Direct3D 11's own address values, where 1 is wrap and 3 is clamp. Any
    // other value, such as 0 or 7, becomes wrap, so the sampler never gets an invalid mode.
    return mode >= 1 && mode <= 5 ? mode : 1;
}

void SetSamplerFrom(const MV1_INST_TEXTURE* texture, int slot)
{
    Graphics_D3D11_StateCache_SetSamplerAddressUVW(AddressMode(texture->AddressModeU), AddressMode(texture->AddressModeV),
                                                   CLAMP, slot);
    // The range check also guards the index into FILTERS: 0 is point, 1 linear, 2 anisotropic, and
    // anything else falls back to linear.
    int filter = texture->FilterMode >= 0 && texture->FilterMode <= 2 ? texture->FilterMode : 1;
    Graphics_D3D11_StateCache_SetSamplerFilter(FILTERS[filter], slot);
}

void SetClampLinear(int slot)
{
    Graphics_D3D11_StateCache_SetSamplerAddressUVW(CLAMP, CLAMP, CLAMP, slot);
    Graphics_D3D11_StateCache_SetSamplerFilter(FILTERS[1], slot);
}

// A slot from a model texture index; the fallback view when the index names none.
ID3D11ShaderResourceView* LayerView(const MV1_INST_MESH* mesh, int index, int slot, ID3D11ShaderResourceView* fallback)
{
    // The fallback covers only an index without a texture, and the slot's sampler is then left
    // alone. A texture that exists but whose graph has no view gives null instead.
    const MV1_INST_TEXTURE* texture = MV1_MeshTexture(mesh, index);
    if (texture == nullptr) return fallback;
    SetSamplerFrom(texture, slot);
    return MV1_D3D11_GetTextureView(texture);
}

// A toon gradient: a negative index is the built-in ramp of that number, or the given view for
// the diffuse gradient of type 2; a built-in one keeps the slot's sampler as it is.
ID3D11ShaderResourceView* GradientView(const MV1_INST_MESH* mesh, int index, int slot, ID3D11ShaderResourceView* builtIn)
{
    if (index >= 0) return LayerView(mesh, index, slot, DefaultView(0));
    if (builtIn != nullptr) return builtIn;
    int ramp = MV1GetDefaultRampTexture(index);
    return ramp < 0 ? DefaultView(0) : MV1_D3D11_GetGraphTextureView(ramp);
}

// Null, and so an empty slot 5, when the index names no texture. The sampler is set before the
// graph is resolved, so the built-in replacement for a failed image is sampled with the texture's
// own modes.
ID3D11ShaderResourceView* SphereMapView(const MV1_INST_MESH* mesh)
{
    const MV1_INST_TEXTURE* texture = MV1_MeshTexture(mesh, mesh->Material->SphereMapTexture);
    if (texture == nullptr) return nullptr;
    SetSamplerFrom(texture, 5);
    bool failed = false;
    int graph = MV1_SphereMapGraphHandle(texture, &failed);
    // A sphere map whose image failed multiplies by white or adds black: it changes nothing.
    if (failed) return DefaultView(mesh->Material->SphereMapBlendType == 2 ? 0 : 1);
    return MV1_D3D11_GetGraphTextureView(graph);
}

FLOAT_COLOR Scaled(const FLOAT_COLOR& color, const FLOAT_COLOR& scale, bool use)
{
    // With scaling off the scale is not read at all. Products are not clamped; an alpha of 0.5
    // scaled by 0.5 gives 0.25.
    if (!use) return color;
    return FLOAT_COLOR{color.r * scale.r, color.g * scale.g, color.b * scale.b, color.a * scale.a};
}

void Copy4(float* out, const FLOAT_COLOR& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

int BlendParam(const MV1_INST_MESH* mesh)
{
    // -1 means the mesh has no override. Zero is a real override and gives a factor alpha of 0.
    return mesh->DrawBlendParam != -1 ? mesh->DrawBlendParam : mesh->Material->BlendParam;
}

// Factor colour, colour offset and blend state, shared by the mesh and its outline.
void SetupBlend(const MV1_INST_MESH* mesh)
{
    // Opacity travels in the factor's alpha only: opacity 0.5 with a blend parameter of 128 gives
    // 0.5 * 128 / 255, about 0.25.
    const float factor[4] = {1.0f, 1.0f, 1.0f, mesh->DrawMaterialResult.Opacity * BlendParam(mesh) / 255.0f};
    Graphics_D3D11_StateCache_SetFactorColor(factor);
    const MV1_INST_MATERIAL* material = mesh->Material;
    SetDrawColorOffset(material->AddColorR, material->AddColorG, material->AddColorB);
    int mode = mesh->DrawBlendMode != -1 ? mesh->DrawBlendMode : material->BlendMode;
    // A shadow map pass and shader mode 1 force mode 0, whatever the mesh or material asks for.
    if (GraphicsDrawState.ShadowMapDrawing || ModelState.DrawShaderMode == 1) mode = 0;
    int premultiplied = mesh->Frame->Model->UsePremultipliedAlpha;
    int row;
    switch (mode) {
    case 0:
    case 4:
    case 10:
    case 11:
    case 14:
        row = mode;
        break;
    case 1:
        // Modes 1 and 2 have separate rows, 17 and 18, for models with premultiplied alpha. Mode 3
        // takes row 16 in both cases.
        row = premultiplied ? 17 : 1;
        break;
    case 2:
        row = premultiplied ? 18 : 2;
        break;
    case 3:
        row = 16;
        break;
    default:
        return; // the other modes keep the blend state in force
    }
    int keepAlpha = ModelState.DrawShaderMode == 1 ? 0 : GraphicsDrawState.KeepDestAlpha;
    const int noCustom[sizeof(D3D11State.Blend.Custom) / sizeof(int)] = {};
    Graphics_D3D11_StateCache_SetBlendMode(row, noCustom, keepAlpha);
}

// The texture-coordinate transform of the mesh's frame and its diffuse texture's scale.
void SetupTextureTransform(const MV1_INST_MESH* mesh)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    // Only the first diffuse layer's scale counts; the other layers share the resulting transform.
    const MV1_INST_TEXTURE* diffuse = material->DiffuseLayerNum > 0 ? MV1_MeshTexture(mesh, material->DiffuseLayer[0].Texture) : nullptr;
    // Scales within 0.0001 of 1 count as unscaled, so rounding noise does not switch the transform
    // on.
    bool scaled = diffuse != nullptr && (std::fabs(diffuse->ScaleU - 1.0f) > 1e-4f || std::fabs(diffuse->ScaleV - 1.0f) > 1e-4f);
    const MV1_INST_FRAME* frame = mesh->Frame;
    if (scaled || frame->UseTextureTransform) {
        MAT4 m = frame->UseTextureTransform ? frame->TextureTransform : Mat4GetIdentity();
        if (scaled) {
            // The scale is multiplied into the frame's transform, or into identity when the frame
            // has none. With identity and a ScaleU of 2 the U coordinate is doubled.
            m.m[0][0] *= diffuse->ScaleU;
            m.m[1][1] *= diffuse->ScaleV;
        }
        Graphics_D3D11_StateCache_SetTextureTransform(1, m.m);
        // The cache now holds this mesh's transform, so the general one is marked as not applied.
        TransformState.TextureTransformApplied = 0;
        return;
    }
    Graphics_D3D11_StateCache_SetTextureTransform(0, nullptr);
    // Turning the transform off conflicts with the general one only if that is enabled, so only
    // then is the mark cleared.
    if (TransformState.TextureTransformEnabled) TransformState.TextureTransformApplied = 0;
}

} // namespace

bool MV1_D3D11_SetupMeshMaterial(MV1_INST_MESH* mesh)
{
    const MV1_DRAW_MATERIAL& state = mesh->DrawMaterialResult;
    const MV1_INST_MATERIAL* material = mesh->Material;
    bool scale = state.UseColorScale != 0;
    FLOAT_COLOR diffuse = Scaled(material->Diffuse, state.DiffuseScale, scale);
    // Tested after scaling and before any state is changed, so a material alpha of 1 with a scale
    // of 0 skips the mesh and leaves the device state as it was. Opacity is not part of this test;
    // it acts only through the factor colour.
    if (diffuse.a <= 1e-7f) return false;
    FLOAT_COLOR specular = Scaled(material->Specular, state.SpecularScale, scale);
    D3D11_MATERIAL d = {};
    Copy4(d.Diffuse, diffuse);
    Copy4(d.Ambient, Scaled(material->Ambient, state.AmbientScale, scale));
    Copy4(d.Specular, specular);
    Copy4(d.Emissive, Scaled(material->Emissive, state.EmissiveScale, scale));
    d.Power = material->SpecularPower;
    // The type parameters have no place in D3D11_MATERIAL, so they go straight into the
    // fixed-function record. The length is that of the source array, so the destination must be at
    // least as large.
    std::memcpy(D3D11State.Fixed.MaterialTypeParam, material->TypeParam, sizeof material->TypeParam);
    LightingState.MaterialChanged = 1;
    Graphics_D3D11_StateCache_SetMaterial(d);
    const MV1_BASE_MESH* base = mesh->BaseMesh;
    // Shadow map passes use cull mode 0 regardless of the mesh's own setting.
    Graphics_D3D11_StateCache_SetCullMode(GraphicsDrawState.ShadowMapDrawing ? 0 : base->BackCulling);
    SetupBlend(mesh);
    // The colour was scaled above, so a scale of zero also turns specular off, unless the vertices
    // supply it. Alpha is not looked at.
    bool specularOn = base->UseVertexSpecularColor || specular.r > 1e-5f || specular.g > 1e-5f || specular.b > 1e-5f;
    Graphics_D3D11_StateCache_SetSpecularEnable(specularOn ? 1 : 0);
    Graphics_D3D11_StateCache_SetDiffuseFromVertex(base->UseVertexDiffuse);
    Graphics_D3D11_StateCache_SetSpecularFromVertex(base->UseVertexSpecularColor);
    return true;
}

void MV1_D3D11_SetupMeshTextures(MV1_INST_MESH* mesh)
{
    SetupTextureTransform(mesh);
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_BASE_MATERIAL* base = mesh->BaseMesh->Material;
    ID3D11ShaderResourceView* white = MV1_D3D11_GetWhiteTextureView();
    // Slots not filled below stay null and are still passed on, up to the count given at the end.
    ID3D11ShaderResourceView* views[D3D11_SAMPLER_SLOTS] = {};
    views[0] = material->DiffuseLayerNum > 0 ? LayerView(mesh, material->DiffuseLayer[0].Texture, 0, white) : white;
    // Reads the base material, as the shader key does for its normal-map digit, so that shader and
    // slot 1 agree. Without a normal layer the slot stays null.
    if (base->NormalLayerNum > 0) views[1] = LayerView(mesh, base->NormalLayer[0].Texture, 1, nullptr);
    views[2] = material->SpecularLayerNum > 0 ? LayerView(mesh, material->SpecularLayer[0].Texture, 2, white) : white;
    // Only the toon types 1 and 2 fill slots 3 to 6. For a negative diffuse gradient index, type 2
    // takes white where type 1 takes a built-in ramp.
    if (base->Type == 1 || base->Type == 2) {
        views[3] = GradientView(mesh, material->DiffuseToonTexture, 3, base->Type == 2 ? white : nullptr);
        views[4] = GradientView(mesh, material->SpecularToonTexture, 4, nullptr);
        if (material->SphereMapTexture >= 0) views[5] = SphereMapView(mesh);
        views[6] = D3D11Backend.MaxLuminanceView;
        SetClampLinear(6);
    }
    // The same test of two or more layers chooses the shader's second-layer digit, so the two must
    // change together.
    if (material->DiffuseLayerNum >= 2) views[7] = LayerView(mesh, material->DiffuseLayer[1].Texture, 7, white);
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        // A shadow map slot holding 0 or less gives a null view; its sampler is set all the same.
        views[D3D11_SHADOW_MAP_RESOURCE_SLOT + slot] = MV1_D3D11_GetShadowMapTextureView(GraphicsDrawState.ShadowMapSlots[slot]);
        SetClampLinear(D3D11_SHADOW_MAP_RESOURCE_SLOT + slot);
    }
    int count = SLOT_COUNT;
    // Runs last so that the application's textures replace the model's in the same slots.
    if (ModelState.UseUserShader) {
        const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        for (int j = 0; j < SHADER_TEXTURE_SLOTS; j++) {
            int handle = ShaderDrawBindings.Textures[j];
            ID3D11ShaderResourceView* view = MV1_D3D11_GetGraphTextureView(handle);
            // A handle may name a graph or a shadow map, so both are tried. If neither has a view,
            // the slot keeps the model's texture and sampler.
            if (view == nullptr) view = MV1_D3D11_GetShadowMapTextureView(handle);
            if (view == nullptr) continue;
            views[j] = view;
            Graphics_D3D11_StateCache_SetSamplerAddressUVW(d.AddressModeU[j], d.AddressModeV[j], d.AddressModeW[j], j);
            int sampling = d.SamplingMode >= 0 && d.SamplingMode <= 2 ? d.SamplingMode : 1;
            Graphics_D3D11_StateCache_SetSamplerFilter(FILTERS[sampling], j);
            // The count only grows: a texture in slot 12 raises it to 13, while one in slot 2
            // leaves it at 11.
            if (j + 1 > count) count = j + 1;
        }
    }
    Graphics_D3D11_StateCache_SetShaderResources(0, count, views);
}

void MV1_D3D11_SetupOutlineMaterial(MV1_INST_MESH* mesh, float width)
{
    const FLOAT_COLOR& outline = mesh->Material->OutlineColor;
    D3D11_MATERIAL d = {};
    // Only diffuse is set; ambient, specular, emissive and power stay zero. Alpha is 1 here
    // because the opacity comes in through SetupBlend.
    Copy4(d.Diffuse, FLOAT_COLOR{outline.r, outline.g, outline.b, 1.0f});
    LightingState.MaterialChanged = 1;
    Graphics_D3D11_StateCache_SetMaterial(d);
    Graphics_D3D11_StateCache_SetOutlineWidth(width);
    Graphics_D3D11_StateCache_SetCullMode(2);
    SetupBlend(mesh);
    Graphics_D3D11_StateCache_SetSpecularEnable(0);
    // The outline's colour is the material's, never the vertices'.
    Graphics_D3D11_StateCache_SetDiffuseFromVertex(0);
}

void MV1_D3D11_SetupOutlineTextures(MV1_INST_MESH*)
{
    ID3D11ShaderResourceView* white = MV1_D3D11_GetWhiteTextureView();
    // Replaces slot 0 alone; the other slots keep the views bound before.
    Graphics_D3D11_StateCache_SetShaderResources(0, 1, &white);
}

// A graph's texture view, waiting for its pending load; null for a graph that is not valid.
ID3D11ShaderResourceView* MV1_D3D11_GetGraphTextureView(int graph)
{
    GRAPH_HANDLE* record = graph >= 0 ? Graphics_GetGraphRecord(graph, 0) : nullptr;
    const GRAPH_SHARED_IMAGE* image = record != nullptr ? record->SharedImage : nullptr;
    if (image == nullptr || image->Tiles == nullptr || image->TileCount < 1) return nullptr;
    // Only the first tile is used, so a graph split over several tiles gives the view of its first
    // part.
    const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(&image->Tiles[0]);
    return texture != nullptr ? texture->ResourceView : nullptr;
}

ID3D11ShaderResourceView* MV1_D3D11_GetShadowMapTextureView(int shadowMap)
{
    // Zero counts as no shadow map here, unlike graph handles, where 0 is accepted.
    SHADOW_MAP_HANDLE* record = shadowMap > 0 ? Graphics_GetShadowMapRecord(shadowMap, 0) : nullptr;
    return record != nullptr ? Graphics_D3D11_ShadowMapResourceView(record) : nullptr;
}

ID3D11ShaderResourceView* MV1_D3D11_GetWhiteTextureView()
{
    return DefaultView(0);
}

ID3D11ShaderResourceView* MV1_D3D11_GetTextureView(const MV1_INST_TEXTURE* texture)
{
    return MV1_D3D11_GetGraphTextureView(MV1_TextureGraphHandle(texture));
}

} // namespace Harvo

// Direct3D 9 model textures and texture stages: the texture slots, samplers,
// coordinate transform and toon constants of a mesh for the shader path, and
// for the fixed-function path the stage program that combines its textures,
// toon ramps, sphere map, vertex colours and factor colour. No state of its
// own.
// Calls: HvGraphicsD3D9, HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9ShadowMap,
// HvGraphicsD3D9StateCache, HvGraphicsD3D9Texture, HvGraphicsD3D9Transform,
// HvModelD3D9Material, ../HvGraphicsGraph, ../HvGraphicsShadowMap,
// ../HvMathMatrix, ../HvModelChunk, ../HvModelTexture; reads the records of
// HvModelD3D9, ../HvGraphicsShader, ../HvGraphicsState, ../HvGraphicsTransform,
// ../HvModel.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"
#include "../HvModelChunk.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"
#include "Public/HarvoModelApi.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Prepares the texture side of one mesh draw. MV1_D3D9_SetupMeshTextures picks ShaderStages or
// FixedFunctionStages, and each fills the stage array of the caller's blend record and hands it to
// the state cache near its end. The helpers that find a texture also send its sampler states
// straight to the cache, so the stage number they are given must be the one the texture is then
// stored under. Missing textures fall back to default textures held in ModelState, which are
// created on first need.
const int SLOT_COUNT = 11;
const int CLAMP = D3DTADDRESS_CLAMP;
// Filters (minification, magnification, mip) of a model texture's filter mode.
const DWORD FILTERS[3][3] = {{D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},
                             {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
                             {D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_LINEAR}};
// The shadow maps and the brightness volume: linear on every axis, mip levels included.
const DWORD ALL_LINEAR[3] = {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR};

void SetSamplerAddress(int stage, int u, int v, int w)
{
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_ADDRESSU, static_cast<DWORD>(u));
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_ADDRESSV, static_cast<DWORD>(v));
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_ADDRESSW, static_cast<DWORD>(w));
}

void SetSamplerFilters(int stage, int u, int v, int w, const DWORD* f)
{
    SetSamplerAddress(stage, u, v, w);
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_MINFILTER, f[0]);
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_MAGFILTER, f[1]);
    Graphics_D3D9_StateCache_SetSamplerState(stage, D3DSAMP_MIPFILTER, f[2]);
}

// A filter mode outside 0 to 2 uses row 1, linear without mip levels, so the table is never read
// out of bounds.
void SetSampler(int stage, int u, int v, int w, int filter)
{
    SetSamplerFilters(stage, u, v, w, FILTERS[filter >= 0 && filter <= 2 ? filter : 1]);
}

// Values outside the Direct3D address modes, such as 0, become wrap, so no invalid value reaches
// the sampler.
int AddressMode(int mode)
{
    return mode >= D3DTADDRESS_WRAP && mode <= D3DTADDRESS_MIRRORONCE ? mode : D3DTADDRESS_WRAP;
}

// A model texture's device texture, its sampler set on the stage; clamp forces clamping.
IDirect3DBaseTexture9* LayerTexture(const MV1_INST_MESH* mesh, int index, int stage, IDirect3DBaseTexture9* fallback,
                                    bool clamp = false)
{
    // The fallback stands in only for a missing model texture, and the stage's sampler is then
    // left as it was. A model texture whose graph yields no device texture returns null instead,
    // so callers can get null even when they pass white.
    const MV1_INST_TEXTURE* texture = MV1_MeshTexture(mesh, index);
    if (texture == nullptr) return fallback;
    // The third axis is clamped in either case; the texture's own modes apply to U and V alone.
    int u = clamp ? CLAMP : AddressMode(texture->AddressModeU), v = clamp ? CLAMP : AddressMode(texture->AddressModeV);
    SetSampler(stage, u, v, CLAMP, texture->FilterMode);
    return MV1_D3D9_GraphTexture(MV1_TextureGraphHandle(texture));
}

// The sphere map: one whose image failed multiplies by white or adds black, changing nothing.
IDirect3DBaseTexture9* SphereMapTexture(const MV1_INST_MESH* mesh, int stage, bool clamp)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_INST_TEXTURE* texture = MV1_MeshTexture(mesh, material->SphereMapTexture);
    if (texture == nullptr) return nullptr;
    // Called only for its effect on the sampler. The returned texture is dropped because the image
    // to bind comes from MV1_SphereMapGraphHandle below, which also reports failure.
    LayerTexture(mesh, material->SphereMapTexture, stage, nullptr, clamp);
    bool failed = false;
    int graph = MV1_SphereMapGraphHandle(texture, &failed);
    if (!failed) return MV1_D3D9_GraphTexture(graph);
    if (ModelState.DefaultTextureGraph[1] < 0) MV1_CreateDefaultTextures();
    Graphics_D3D9_EnsureSceneBegun();
    return material->SphereMapBlendType == 2 ? MV1_D3D9_WhiteTexture()
                                             : MV1_D3D9_GraphTexture(ModelState.DefaultTextureGraph[1]);
}

// A toon ramp: the model texture (its sampler clamped on request), or for a negative index the
// built-in ramp of that number (white when it cannot be made), which keeps the stage's sampler.
IDirect3DBaseTexture9* RampTexture(const MV1_INST_MESH* mesh, int index, int stage, bool clamp)
{
    if (index < 0) {
        // The built-in ramp lookup takes the negative index itself, and a negative result means
        // there is no ramp.
        int ramp = MV1GetDefaultRampTexture(index);
        Graphics_D3D9_EnsureSceneBegun();
        IDirect3DBaseTexture9* texture = ramp >= 0 ? MV1_D3D9_GraphTexture(ramp) : nullptr;
        return texture != nullptr ? texture : MV1_D3D9_WhiteTexture();
    }
    return LayerTexture(mesh, index, stage, MV1_D3D9_WhiteTexture(), clamp);
}

bool Scaled(const MV1_INST_MESH* mesh, const MV1_INST_TEXTURE** diffuse)
{
    // Only the first diffuse layer decides the scale. The out parameter is written even when the
    // result is false, and it is null without a layer. A true result guarantees it is not null,
    // which TextureMatrix relies on when it reads the scale. A ScaleU of 1.00005 counts as
    // unscaled, 1.01 as scaled.
    const MV1_INST_MATERIAL* material = mesh->Material;
    *diffuse = material->DiffuseLayerNum > 0 ? MV1_MeshTexture(mesh, material->DiffuseLayer[0].Texture) : nullptr;
    return *diffuse != nullptr &&
           (std::fabs((*diffuse)->ScaleU - 1.0f) > 1e-4f || std::fabs((*diffuse)->ScaleV - 1.0f) > 1e-4f);
}

MAT4 TextureMatrix(const MV1_INST_MESH* mesh, const MV1_INST_TEXTURE* diffuse, bool scaled)
{
    const MV1_INST_FRAME* frame = mesh->Frame;
    // The scale is multiplied into the two diagonal entries, on top of the frame's transform if it
    // has one. With no frame transform and a ScaleU of 2, coordinate 0.25 becomes 0.5. The diffuse
    // pointer may be null when scaled is false.
    MAT4 m = frame->UseTextureTransform ? frame->TextureTransform : Mat4GetIdentity();
    if (scaled) {
        m.m[0][0] *= diffuse->ScaleU;
        m.m[1][1] *= diffuse->ScaleV;
    }
    return m;
}

D3D9_TEXTURE_STAGE_INFO Stage(IDirect3DBaseTexture9* texture, int coord, int16_t c1, int16_t c2, int16_t cop, int16_t a1,
                              int16_t a2, int16_t aop)
{
    // The parameters come colour first, but the record stores the alpha arguments and operation
    // before the colour ones, so the two groups swap places here.
    return D3D9_TEXTURE_STAGE_INFO{reinterpret_cast<uintptr_t>(texture), coord, 0, a1, a2, aop, c1, c2, cop};
}

// A stage that passes the current colour and alpha through.
D3D9_TEXTURE_STAGE_INFO PassStage(IDirect3DBaseTexture9* texture, int coord)
{
    // Selecting the first argument ignores the second, so the bound texture has no influence on
    // the result; the stage merely keeps its place in the chain.
    return Stage(texture, coord, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_DIFFUSE,
                 D3DTOP_SELECTARG1);
}

// Colour of texture and current by a layer blend type: 0 blend by texture alpha, 1 add, 2 modulate,
// 3 modulate times two.
int16_t LayerOp(int type)
{
    switch (type) {
    case 1: return D3DTOP_ADD;
    case 2: return D3DTOP_MODULATE;
    case 3: return D3DTOP_MODULATE2X;
    // Type 0 and unknown types share the blend by texture alpha.
    default: return D3DTOP_BLENDTEXTUREALPHA;
    }
}

void ToonStages(const MV1_INST_MESH* mesh, D3D9_TEXTURE_STAGE_INFO* stages, int* n)
{
    // Appends stages from *n on and advances it, so the caller must already have filled stage 0,
    // whose result is the first "current" here. Coordinate set 1 looks up the diffuse ramp. Set 2
    // serves the sphere map for type 2 and the specular ramp for type 1, which never meet in one
    // mesh. These are the sets that the toon vertex lighting writes.
    const MV1_INST_MATERIAL* material = mesh->Material;
    int type = mesh->BaseMesh->Material->Type;
    if (type == 2 && material->SphereMapTexture >= 0 && material->SphereMapBlendType != 3) {
        // The index is taken before it is advanced, because the sampler must be set on the same
        // stage that receives the texture.
        int stage = *n;
        IDirect3DBaseTexture9* sphere = SphereMapTexture(mesh, stage, true);
        int blendType = material->SphereMapBlendType;
        stages[(*n)++] = blendType == 1 || blendType == 2
                             ? Stage(sphere, 2, D3DTA_TEXTURE, D3DTA_CURRENT, blendType == 1 ? D3DTOP_ADD : D3DTOP_MODULATE,
                                     D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1)
                             : PassStage(sphere, 2);
    }
    // Remembered because the type 1 branch may later redirect this stage's result into the
    // temporary register.
    int diffuseStage = *n;
    IDirect3DBaseTexture9* ramp = RampTexture(mesh, material->DiffuseToonTexture, diffuseStage, true);
    int diffuseType = material->DiffuseToonBlendType;
    stages[(*n)++] = diffuseType == 0 || diffuseType == 2
                         ? Stage(ramp, 1, D3DTA_TEXTURE, D3DTA_CURRENT,
                                 diffuseType == 0 ? D3DTOP_BLENDTEXTUREALPHA : D3DTOP_MODULATE, D3DTA_CURRENT,
                                 D3DTA_DIFFUSE, D3DTOP_SELECTARG1)
                         : PassStage(ramp, 1);
    if (type == 1) {
        int specularType = material->SpecularToonBlendType;
        bool temp = MV1_D3D9_TempArgSupported();
        int stage = *n;
        // True for a negative index, but also for a model ramp of blend type 1 on a device without
        // the temporary register; in that second case no texture is bound.
        bool builtIn = material->SpecularToonTexture < 0 || (!temp && specularType == 1);
        IDirect3DBaseTexture9* specularRamp =
            builtIn ? (material->SpecularToonTexture < 0 ? RampTexture(mesh, material->SpecularToonTexture, stage, true) : nullptr)
                    : LayerTexture(mesh, material->SpecularToonTexture, stage, MV1_D3D9_WhiteTexture(), true);
        // With a temporary register the ramped diffuse colour is parked there, while the next
        // stage multiplies the specular ramp by the specular vertex colour. A last stage joins the
        // two. Parked 0.6 and highlight 0.3 give 0.9 for type 1; type 0 mixes them by current
        // alpha; other types keep the parked colour and drop the highlight.
        if (temp) {
            stages[diffuseStage].ResultTempArg = 1;
            stages[(*n)++] = Stage(specularRamp, 2, D3DTA_TEXTURE, D3DTA_SPECULAR, D3DTOP_MODULATE, D3DTA_CURRENT,
                                   D3DTA_DIFFUSE, D3DTOP_SELECTARG1);
            int16_t combine = specularType == 0 ? D3DTOP_BLENDCURRENTALPHA : specularType == 1 ? D3DTOP_ADD : D3DTOP_SELECTARG1;
            // Alpha is taken from the register as well, so it is the value that left the diffuse
            // ramp stage.
            stages[(*n)++] = Stage(nullptr, 0, D3DTA_TEMP, D3DTA_CURRENT, combine, D3DTA_TEMP, D3DTA_DIFFUSE,
                                   D3DTOP_SELECTARG1);
        } else {
            // Without the register there is one running colour, so the ramp is combined with it
            // directly and the specular vertex colour takes no part.
            stages[(*n)++] = specularType == 0 || specularType == 1
                                 ? Stage(specularRamp, 2, D3DTA_TEXTURE, D3DTA_CURRENT,
                                         specularType == 0 ? D3DTOP_BLENDTEXTUREALPHA : D3DTOP_ADD, D3DTA_CURRENT,
                                         D3DTA_DIFFUSE, D3DTOP_SELECTARG1)
                                 : PassStage(specularRamp, 2);
        }
    } else {
        // Adds the specular vertex colour by a stage, since MV1_D3D9_SetupMeshTextures switches
        // the device's own specular addition off for toon types on this path.
        stages[(*n)++] = Stage(nullptr, 0, D3DTA_SPECULAR, D3DTA_CURRENT, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_DIFFUSE,
                               D3DTOP_SELECTARG1);
    }
}

void FixedFunctionStages(D3D9_BLEND_INFO* blend, const MV1_INST_MESH* mesh)
{
    const MV1_INST_TEXTURE* diffuse = nullptr;
    bool scaled = Scaled(mesh, &diffuse);
    const MV1_INST_FRAME* frame = mesh->Frame;
    MAT4 m = TextureMatrix(mesh, diffuse, scaled);
    Graphics_D3D9_StateCache_SetTextureTransform(scaled || frame->UseTextureTransform ? 1 : 0,
                                                 MV1_D3D9_ToD3DMatrix(m), -1);
    // The device's texture transform has just been replaced by the mesh's, so the shared flag is
    // cleared to match.
    TransformState.TextureTransformApplied = 0;
    const MV1_INST_MATERIAL* material = mesh->Material;
    D3D9_TEXTURE_STAGE_INFO* stages = blend->TextureStageInfo;
    int n = 0;
    IDirect3DBaseTexture9* white = MV1_D3D9_WhiteTexture();
    // Without a diffuse layer white is multiplied in, which leaves the vertex's diffuse colour and
    // alpha unchanged.
    IDirect3DBaseTexture9* first =
        material->DiffuseLayerNum > 0 ? LayerTexture(mesh, material->DiffuseLayer[0].Texture, 0, white) : white;
    stages[n++] = Stage(first, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                        D3DTOP_MODULATE);
    int type = mesh->BaseMesh->Material->Type;
    if (type == 1 || type == 2) {
        // Toon types never reach the second diffuse layer below, because their coordinate set 1
        // carries the ramp lookup.
        ToonStages(mesh, stages, &n);
    } else if (material->DiffuseLayerNum >= 2) {
        int stage = n;
        IDirect3DBaseTexture9* second = LayerTexture(mesh, material->DiffuseLayer[1].Texture, stage, white);
        stages[n++] = Stage(second, 1, D3DTA_TEXTURE, D3DTA_CURRENT, LayerOp(material->DiffuseLayer[1].BlendType),
                            D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1);
    }
    // Opaque white would change nothing, so the stage is left out. Otherwise blend mode 11 mixes
    // the colour with the factor by the factor's alpha: at alpha 0.25 a quarter of the current
    // colour stays and three quarters come from the factor. Other modes keep the colour and
    // multiply only the alpha.
    if (blend->FactorColor != 0xffffffffu) {
        stages[n++] = MV1_D3D9_MeshBlendMode(mesh) == 11
                          ? Stage(nullptr, 0, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_BLENDFACTORALPHA, D3DTA_CURRENT,
                                  D3DTA_DIFFUSE, D3DTOP_SELECTARG1)
                          : Stage(nullptr, 0, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                                  D3DTA_TFACTOR, D3DTOP_MODULATE);
    }
    // The record counts the stages in use; the applier sets the closing one behind them.
    stages[n] = Stage(nullptr, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                      D3DTOP_DISABLE);
    // The closing stage is stored but not counted, so the array must hold n + 1 entries. The
    // longest chain is five stages, for example base, sphere map, ramp, specular and factor for
    // type 2, with the closing one at index 5.
    blend->UseTextureStageNum = n;
    Graphics_D3D9_StateCache_SetBlendInfo(blend, 0);
}

void ShaderStages(D3D9_BLEND_INFO* blend, const MV1_INST_MESH* mesh)
{
    const MV1_INST_TEXTURE* diffuse = nullptr;
    bool scaled = Scaled(mesh, &diffuse);
    // Starts as identity, and the constants are sent even when no transform applies; otherwise the
    // previous mesh's values would stay in force.
    float columns[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    if (scaled || mesh->Frame->UseTextureTransform) {
        MAT4 m = TextureMatrix(mesh, diffuse, scaled);
        // Points are row vectors, so each output coordinate needs a matrix column. The copy turns
        // the first two columns into four-value constants; m.m[3][0], for instance, lands in
        // columns[0][3].
        for (int c = 0; c < 2; c++) {
            for (int r = 0; r < 4; r++) columns[c][r] = m.m[r][c];
        }
    }
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_VERTEX_FLOAT, 2, 88, columns, 2, 1);
    D3D9_TEXTURE_STAGE_INFO* stages = blend->TextureStageInfo;
    // Empties each stage first, so a slot that is not filled below cannot keep a texture from an
    // earlier draw.
    for (int s = 0; s < D3D9_STAGE_COUNT; s++) {
        stages[s].Texture = 0;
        stages[s].TextureCoordIndex = s >= 1 && s <= 5 ? s : 0;
    }
    auto put = [stages](int slot, IDirect3DBaseTexture9* texture) { stages[slot].Texture = reinterpret_cast<uintptr_t>(texture); };
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_BASE_MATERIAL* base = mesh->BaseMesh->Material;
    IDirect3DBaseTexture9* white = MV1_D3D9_WhiteTexture();
    bool toon = base->Type == 1 || base->Type == 2;
    put(0, material->DiffuseLayerNum > 0 ? LayerTexture(mesh, material->DiffuseLayer[0].Texture, 0, white) : white);
    if (base->NormalLayerNum > 0) put(1, LayerTexture(mesh, base->NormalLayer[0].Texture, 1, nullptr));
    if (material->SpecularLayerNum > 0) {
        put(2, LayerTexture(mesh, material->SpecularLayer[0].Texture, 2, white));
    } else if (toon) {
        put(2, white);
    }
    if (toon) {
        // For type 2 a negative index means plain white; type 1 gets the built-in ramp of that
        // number from RampTexture.
        put(3, base->Type == 2 && material->DiffuseToonTexture < 0 ? white : RampTexture(mesh, material->DiffuseToonTexture, 3, false));
        put(4, RampTexture(mesh, material->SpecularToonTexture, 4, false));
        if (material->SphereMapTexture >= 0) put(5, SphereMapTexture(mesh, 5, false));
        // Only the sampler is set here. The volume texture for this slot is bound at the end, once
        // the record has been applied.
        SetSamplerFilters(6, CLAMP, CLAMP, CLAMP, ALL_LINEAR);
        const FLOAT_COLOR& c = material->OutlineColor;
        // Without an outline (width 0) the scale is 0, not infinite.
        float inverse = material->OutlineWidth != 0.0f ? 1.0f / material->OutlineWidth : 0.0f;
        const float constants[2][4] = {{c.r, c.g, c.b, c.a}, {inverse, inverse, inverse, inverse}};
        Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, 2, 6, constants, 2, 1);
    }
    if (material->DiffuseLayerNum >= 2) put(7, LayerTexture(mesh, material->DiffuseLayer[1].Texture, 7, white));
    // An empty or unknown shadow map puts null in its slot, while the sampler is set regardless.
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        int handle = GraphicsDrawState.ShadowMapSlots[slot];
        SHADOW_MAP_HANDLE* record = handle > 0 ? Graphics_GetShadowMapRecord(handle, 0) : nullptr;
        put(8 + slot, record != nullptr ? Graphics_D3D9_ShadowMapTexture(record) : nullptr);
        SetSamplerFilters(8 + slot, CLAMP, CLAMP, CLAMP, ALL_LINEAR);
    }
    int count = SLOT_COUNT;
    // The application's textures replace the mesh's slot by slot; an empty binding below the
    // current count leaves the mesh's texture in place.
    if (ModelState.UseUserShader) {
        const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        for (int j = 0; j < SHADER_TEXTURE_SLOTS; j++) {
            int handle = ShaderDrawBindings.Textures[j];
            IDirect3DBaseTexture9* texture = MV1_D3D9_GraphTexture(handle);
            // A handle is tried as a graph first and as a shadow map only if that gives no
            // texture.
            SHADOW_MAP_HANDLE* shadow = texture == nullptr && handle > 0 ? Graphics_GetShadowMapRecord(handle, 0) : nullptr;
            if (shadow != nullptr) texture = Graphics_D3D9_ShadowMapTexture(shadow);
            if (texture == nullptr) {
                // Clears a possible gap. If slot 13 is bound but 11 and 12 are not, those two
                // become empty entries and the count then rises to 14, covering them.
                if (j >= count) stages[j] = D3D9_TEXTURE_STAGE_INFO{0, 0, 0, -1, -1, -1, -1, -1, -1};
                continue;
            }
            put(j, texture);
            // The application's textures sample as its own draws do, mip levels included.
            SetSamplerAddress(j, d.AddressModeU[j], d.AddressModeV[j], d.AddressModeW[j]);
            // One sampling mode is shared by the slots while address modes are per slot. An
            // out-of-range mode becomes 1.
            int sampling = d.SamplingMode >= 0 && d.SamplingMode <= 2 ? d.SamplingMode : 1;
            Graphics_D3D9_StateCache_SetSamplingFilters(static_cast<DWORD>(j), sampling);
            if (j + 1 > count) count = j + 1;
        }
    }
    blend->UseTextureStageNum = count;
    Graphics_D3D9_StateCache_SetBlendInfo(blend, 1);
    // Toon kind 1's highlight looks up each colour at full brightness on stage 6.
    IDirect3DVolumeTexture9* brightest = D3D9Backend.MaxLuminanceVolumeTexture;
    // Must follow SetBlendInfo, which would otherwise apply the record's empty slot 6 over it. The
    // test for an empty slot lets an application's texture there win.
    if (base->Type == 1 && stages[6].Texture == 0 && brightest != nullptr) Graphics_D3D9_StateCache_SetTexture(6, brightest);
    Graphics_D3D9_StateCache_ResetTexCoordIndices();
}

} // namespace

IDirect3DBaseTexture9* MV1_D3D9_GraphTexture(int graph)
{
    // Only the first tile is used. A negative handle, an unknown graph or an image without tiles
    // gives null, so callers can pass a handle without checking it.
    GRAPH_HANDLE* record = graph >= 0 ? Graphics_GetGraphRecord(graph, 0) : nullptr;
    const GRAPH_SHARED_IMAGE* image = record != nullptr ? record->SharedImage : nullptr;
    if (image == nullptr || image->Tiles == nullptr || image->TileCount < 1) return nullptr;
    return Graphics_D3D9_TileTexture(&image->Tiles[0]);
}

IDirect3DBaseTexture9* MV1_D3D9_WhiteTexture()
{
    // Created on first use. If creation leaves the handle negative, the lookup below returns null,
    // so white is not guaranteed.
    if (ModelState.DefaultTextureGraph[0] < 0) {
        MV1_CreateDefaultTextures();
        Graphics_D3D9_EnsureSceneBegun();
    }
    return MV1_D3D9_GraphTexture(ModelState.DefaultTextureGraph[0]);
}

bool MV1_D3D9_TempArgSupported()
{
    // The module's own switch overrides the device: when it is set, the capability bit does not
    // matter.
    return !ModelD3D9State.TempArgOff && (D3D9Backend.Caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) != 0;
}

void MV1_D3D9_SetupMeshTextures(MV1_BASE_MODEL*, D3D9_BLEND_INFO* blend, MV1_INST_MESH* mesh, int shaderPath, int specular)
{
    int type = mesh->BaseMesh->Material->Type;
    // Toon stages on the fixed-function path handle the specular colour themselves, so leaving
    // this state on would add it a second time.
    if (!shaderPath && (type == 1 || type == 2)) specular = 0;
    Graphics_D3D9_StateCache_SetRenderState(D3DRS_SPECULARENABLE, specular ? TRUE : FALSE);
    if (shaderPath) {
        ShaderStages(blend, mesh);
    } else {
        FixedFunctionStages(blend, mesh);
    }
}

} // namespace Harvo

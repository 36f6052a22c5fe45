// Direct3D 11 model shaders: forms the variant key of a triangle list from its
// mesh, material and the current draw state, picks the entries of the model
// shader archive's 18 tables, creates them on first use and binds them with
// the input layout of the list's vertex format (or the application's shaders).
// No state of its own: the archive, shader slots and layouts are the
// back-end's.
// Calls: HvGraphicsD3D11InputLayout, HvGraphicsD3D11Shader,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst,
// HvGraphicsD3D11UserShader; reads the records of HvGraphicsD3D11Present,
// ../HvGraphicsLight, ../HvGraphicsShader, ../HvGraphicsState, ../HvModel.
#include "HvModelD3D11.h"

#include "../HvGraphics.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D11State.h"
#include "../HvGraphicsShader.h"
#include "../HvLog.h"

#include <initializer_list>

namespace Harvo {

namespace {

// The tables in archive order.
enum MODEL_TABLE {
    // TableStart adds up the family counts in this order, so moving, adding or removing an entry
    // without the same change in the archive's families shifts the start of every later table.
    TABLE_SPECIAL_PS,
    TABLE_PIXEL_VS,
    TABLE_PIXEL_TOON1_PS,
    TABLE_PIXEL_TOON2_PS,
    TABLE_PIXEL_PS,
    TABLE_TYPE_PS,
    TABLE_OUTLINE_SHADOW_VS,
    TABLE_OUTLINE_VS,
    TABLE_SHADOW_VS,
    TABLE_UNLIT_VS,
    TABLE_VERTEX_VS,
    TABLE_SHADOW_TOON_PS,
    TABLE_SHADOW_PS,
    TABLE_UNLIT_TOON_PS,
    TABLE_UNLIT_PS,
    TABLE_VERTEX_TOON1_PS,
    TABLE_VERTEX_TOON2_PS,
    TABLE_VERTEX_PS,
};

// One chosen entry: its position among all 2476, or -1 for none.
struct SHADER_PAIR {
    int Vertex;
    // The two are chosen separately: Choose can set a vertex entry and leave the pixel entry at
    // -1.
    int Pixel;
};

struct VARIANT_KEY {
    // Digits filled by GatherKey and used as table indices by Choose. Each must stay below the
    // size listed for it there, for example V below 3, F below 4, M below 5 and A below 2. C is
    // the exception: it counts enabled lights from 0 to 6 and is lowered by one before use.
    int V, N, F, S, M, A, T, D, E, K, L, P, C;
};

int TableStart(int table)
{
    int first = 0;
    // The first table starts at 0. The special table has 2 entries, so the per-pixel vertex table
    // starts at 2, and its 2 * 3 * 2 * 4 = 48 entries put the next one at 50.
    for (int i = 0; i < table; i++) first += D3D11_MODEL_SHADER_FAMILIES[i].Count;
    return first;
}

// Row-major position of the indices within their dimensions, first slowest.
int Entry(int table, std::initializer_list<int> indices, std::initializer_list<int> sizes)
{
    int position = 0;
    const int* size = sizes.begin();
    // Indices {1, 2, 1, 3} in sizes {2, 3, 2, 4} run through 1, 5, 11 and 47, the last of 48
    // entries. Nothing checks the ranges: an index beyond its size lands on another variant, and
    // both lists must be equally long.
    for (int index : indices) position = position * *size++ + index;
    return TableStart(table) + position;
}

VARIANT_KEY GatherKey(const MV1_INST_MESH* mesh, int vertexKind, int alphaVariant)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MV1_BASE_MATERIAL* base = mesh->BaseMesh->Material;
    const D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    VARIANT_KEY key = {};
    // Kind 3 shares the shaders of kind 0 and, since the layout is looked up by the same digit,
    // its input layout too.
    key.V = vertexKind == 3 ? 0 : vertexKind;
    key.N = base->NormalLayerNum > 0 ? 1 : 0;
    key.F = f.FogEnable && f.FogMode >= 0 && f.FogMode <= 3 ? f.FogMode : 0;
    key.S = GraphicsDrawState.ShadowMapSlotCount > 0 ? 1 : 0;
    int second = material->DiffuseLayerNum >= 2 ? material->DiffuseLayer[1].BlendType : -1;
    // Shifted by one so that 0 can mean no second layer: blend type 2 becomes 3, and an unknown
    // type counts as none.
    key.M = second >= 0 && second <= 3 ? second + 1 : 0;
    key.A = alphaVariant;
    key.T = base->Type >= 0 && base->Type <= 8 ? base->Type : 0;
    key.D = material->DiffuseToonBlendType == 2 ? 1 : 0;
    key.E = material->SpecularToonBlendType == 1 ? 1 : 0;
    // Blend types 1 and 2 change places here to follow the table's order; 0 also covers a material
    // without a sphere map.
    if (material->SphereMapTexture >= 0) key.K = material->SphereMapBlendType == 1 ? 2 : material->SphereMapBlendType == 2 ? 1 : 0;
    int types[3] = {};
    for (int i = 0; i < 6; i++) {
        if (f.LightEnable[i] != 1) continue;
        // All six lights are counted, but only the first three give a type. With lights 0, 1 and 4
        // enabled the count is 3 and the third type stays 0.
        key.C++;
        if (i < 3 && f.Lights[i].Type >= 1 && f.Lights[i].Type <= 3) types[i] = f.Lights[i].Type;
    }
    const LIGHT_TYPE_COMBINATION_TABLES& tables = D3D11BaseShaderArchive.LightTypes;
    static const int KIND[4] = {0, 1, 1, 2};
    // The tables are read only for types in non-increasing order: 3, 2, 1 is looked up, 1, 3, 0
    // takes index 0. Four type values give 20 such triples, the size Choose uses for this digit.
    key.L = types[0] >= types[1] && types[1] >= types[2] ? tables.Light3Index[types[0]][types[1]][types[2]] : 0;
    // The pixel shaders do not tell types 1 and 2 apart, so types 3, 2, 1 become kinds 2, 1, 1.
    // Three kinds leave 10 triples instead of 20.
    int k0 = KIND[types[0]], k1 = KIND[types[1]], k2 = KIND[types[2]];
    key.P = k0 >= k1 && k1 >= k2 ? tables.Kind3Index[k0][k1][k2] : 0;
    return key;
}

int ShadowPixel(const VARIANT_KEY& k)
{
    // Types 1 and 2 share one table, split by the first index; each leaves the digit it does not
    // use at 0. Type 2 with K = 2 and A = 1 gives position 21 of 24. The remaining types differ
    // only in the alpha test.
    if (k.T == 1) return Entry(TABLE_SHADOW_TOON_PS, {0, 0, k.D, k.A}, {2, 3, 2, 2});
    if (k.T == 2) return Entry(TABLE_SHADOW_TOON_PS, {1, k.K, 0, k.A}, {2, 3, 2, 2});
    return Entry(TABLE_SHADOW_PS, {k.A}, {2});
}

// The first pair (per-pixel, or the special pass) and the second pair (everything else).
void Choose(const VARIANT_KEY& k, int outline, SHADER_PAIR* first, SHADER_PAIR* second)
{
    *first = {-1, -1};
    // The order of the tests decides: the outline comes before everything else, shader mode 1
    // before the shadow map pass, and that before the material type and lighting.
    if (outline && GraphicsDrawState.ShadowMapDrawing) {
        *second = {Entry(TABLE_OUTLINE_SHADOW_VS, {k.V, k.N}, {3, 2}), Entry(TABLE_SHADOW_PS, {k.A}, {2})};
    } else if (outline) {
        *second = {Entry(TABLE_OUTLINE_VS, {k.V, k.N, k.F}, {3, 2, 4}), Entry(TABLE_UNLIT_PS, {0, k.A}, {5, 2})};
    } else if (ModelState.DrawShaderMode == 1) {
        *first = {Entry(TABLE_PIXEL_VS, {0, k.V, k.N, 0}, {2, 3, 2, 4}), Entry(TABLE_SPECIAL_PS, {k.N}, {2})};
        *second = *first;
    } else if (GraphicsDrawState.ShadowMapDrawing) {
        *second = {Entry(TABLE_SHADOW_VS, {k.V, k.N}, {3, 2}), ShadowPixel(k)};
    } else if (k.T >= 3) {
        *second = {Entry(TABLE_UNLIT_VS, {k.V, k.N, 0}, {3, 2, 4}), Entry(TABLE_TYPE_PS, {k.T, k.A}, {9, 2})};
    } else if (D3D11State.Fixed.LightingEnable) {
        // The vertex shader is picked by the finer light index L, the pixel shader by the coarser
        // P.
        int pixel = k.T == 1   ? Entry(TABLE_VERTEX_TOON1_PS, {k.S, k.D, k.E, k.N, k.P, k.A}, {2, 2, 2, 2, 10, 2})
                    : k.T == 2 ? Entry(TABLE_VERTEX_TOON2_PS, {k.S, k.K, k.P, k.A}, {2, 3, 10, 2})
                               : Entry(TABLE_VERTEX_PS, {k.S, k.M, k.N, k.P, k.A}, {2, 5, 2, 10, 2});
        *second = {Entry(TABLE_VERTEX_VS, {k.S, k.V, k.N, k.F, k.L}, {2, 3, 2, 4, 20}), pixel};
        // Apart from shader mode 1, this is the only branch that fills the first pair; in the
        // others it stays at -1 and the second pair is used.
        first->Vertex = Entry(TABLE_PIXEL_VS, {k.S, k.V, k.N, k.F}, {2, 3, 2, 4});
        if (k.C >= 1) {
            // One to six lights map to 0 to 5. With no light the pixel entry stays -1, which sends
            // the list to the second pair.
            int c = k.C - 1;
            first->Pixel = k.T == 1   ? Entry(TABLE_PIXEL_TOON1_PS, {k.S, k.D, k.E, k.N, c, k.A}, {2, 2, 2, 2, 6, 2})
                           : k.T == 2 ? Entry(TABLE_PIXEL_TOON2_PS, {k.S, k.K, c, k.A}, {2, 3, 6, 2})
                                      : Entry(TABLE_PIXEL_PS, {k.S, k.M, k.N, c, k.A}, {2, 5, 2, 6, 2});
        }
    } else {
        // For type 2 the sphere map digit plays no part without lighting; only the alpha variant
        // varies.
        int pixel = k.T == 1   ? Entry(TABLE_UNLIT_TOON_PS, {0, k.D, k.A}, {2, 2, 2})
                    : k.T == 2 ? Entry(TABLE_UNLIT_TOON_PS, {1, 0, k.A}, {2, 2, 2})
                               : Entry(TABLE_UNLIT_PS, {k.M, k.A}, {5, 2});
        *second = {Entry(TABLE_UNLIT_VS, {k.V, k.N, k.F}, {3, 2, 4}), pixel};
    }
}

bool Exists(int entry)
{
    // The sign is tested first, so -1 never reaches the array.
    return entry >= 0 && D3D11ModelShaderArchive.Refs[entry].Code != nullptr;
}

template <typename SHADER>
bool Ensure(int entry, int (*create)(const SHADER_BLOB_REF*, SHADER**, int), const wchar_t* failure, SHADER** out)
{
    // Vertex and pixel shaders share this array through their common base interface. The cast back
    // at the end is right only because an entry number belongs to a table of one shader kind.
    ID3D11DeviceChild*& slot = D3D11BuiltinShaders.ModelShaders[entry];
    if (slot == nullptr) {
        SHADER* shader = nullptr;
        // A variant without code fails as its creation would.
        const SHADER_BLOB_REF* code = &D3D11ModelShaderArchive.Refs[entry];
        // A failure leaves the slot empty, so the next draw that needs this variant tries again
        // and logs again.
        if (code->Code == nullptr || create(code, &shader, 1) != 0) {
            Log_AddTextW(failure);
            return false;
        }
        slot = shader;
    }
    *out = static_cast<SHADER*>(slot);
    return true;
}

bool BindPair(const SHADER_PAIR& pair, bool firstPair)
{
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* pixel = nullptr;
    if (!Ensure(pair.Vertex, Graphics_D3D11_VertexShaderArray_Create,
                firstPair ? L"MV1_D3D11_ShaderSetup で頂点シェーダーの作成に失敗しました その１\n"
                          : L"MV1_D3D11_ShaderSetup で頂点シェーダーの作成に失敗しました その２\n",
                &vertex)) {
        return false;
    }
    Graphics_D3D11_StateCache_SetVertexShader(vertex, 0);
    // The built-in pairs have no geometry stage, so one left by an application's shader must be
    // removed or it would run between the two.
    if (D3D11State.GeometryShader != nullptr) Graphics_D3D11_StateCache_ResetGeometryShader();
    if (!Ensure(pair.Pixel, Graphics_D3D11_PixelShaderArray_Create,
                firstPair ? L"MV1_D3D11_ShaderSetup でピクセルシェーダーの作成に失敗しました その１\n"
                          : L"MV1_D3D11_ShaderSetup でピクセルシェーダーの作成に失敗しました その２\n",
                &pixel)) {
        return false;
    }
    Graphics_D3D11_StateCache_SetPixelShader(pixel, 0);
    return true;
}

// The application's shaders; true when every one that is set could be bound.
bool BindUserShaders()
{
    const SHADER_DRAW_BINDINGS& b = ShaderDrawBindings;
    bool ok = true;
    // A handle of 0 or less means the application did not set that stage, which is not a failure.
    // The remaining stages are tried even after one fails.
    if (b.VertexShader > 0 && Graphics_D3D11_StateCache_SetVertexShaderHandle(b.VertexShader) < 0) ok = false;
    if (b.GeometryShader > 0 && Graphics_D3D11_StateCache_SetGeometryShaderHandle(b.GeometryShader) < 0) ok = false;
    if (b.PixelShader > 0 && Graphics_D3D11_StateCache_SetPixelShaderHandle(b.PixelShader) < 0) ok = false;
    return ok;
}

} // namespace

// Returns 1 when the list is ready to draw, and 0 when the archive, a built-in shader or the input
// layout is not available.
int MV1_D3D11_ShaderSetup(MV1_INST_MESH* mesh, int vertexKind, int outline)
{
    if (!Graphics_D3D11_ShaderArchive_SetupModel()) return 0;
    const MV1_INST_MATERIAL* material = mesh->Material;
    int alphaVariant = 0;
    if (material->UseAlphaTest) {
        alphaVariant = Graphics_D3D11_GetAlphaTestVariant(1, material->AlphaFunc);
        Graphics_D3D11_StateCache_SetAlphaTestFunc(material->AlphaFunc);
        // The reference is limited to 0 to 255, so 300 becomes 255. That keeps it apart from -1,
        // which is passed when the material has no alpha test.
        Graphics_D3D11_StateCache_SetAlphaTestRef(material->AlphaRef < 0 ? 0 : material->AlphaRef > 255 ? 255 : material->AlphaRef);
    } else {
        Graphics_D3D11_StateCache_SetAlphaTestRef(-1);
    }
    VARIANT_KEY key = GatherKey(mesh, vertexKind, alphaVariant);
    SHADER_PAIR first, second;
    Choose(key, outline, &first, &second);
    // The built-in shaders are also the way back when one of the application's shaders cannot be
    // bound.
    if (!(ModelState.UseUserShader && BindUserShaders())) {
        // The vertex-lit tables cover the types of three lights at most, so a fourth enabled light
        // asks for the per-pixel pair.
        bool perPixel = ModelState.DrawShaderMode == 1 || LightingState.EnabledCount > 3 || D3D11Screen.UsePixelLighting;
        // Both halves need code; otherwise the second pair is taken whole, never mixed with the
        // first.
        bool useFirst = perPixel && Exists(first.Vertex) && Exists(first.Pixel);
        const SHADER_PAIR& pair = useFirst ? first : second;
        if (!BindPair(pair, useFirst)) return 0;
    }
    // A reference to the shared slot, so the layout made by the creation call shows up in it and
    // later lists reuse it.
    ID3D11InputLayout*& layout = D3D11InputLayouts.Model[key.N][key.V];
    if (layout == nullptr) Graphics_D3D11_InputLayout_Model_Create(key.N, key.V);
    // A list whose layout cannot be made is not drawn.
    if (layout == nullptr) return 0;
    Graphics_D3D11_StateCache_SetInputLayout(layout);
    return 1;
}

} // namespace Harvo

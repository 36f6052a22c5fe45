// The material functions of the model API: lighting colours and power, texture
// layers, blend mode, alpha test and colour offset, toon gradients and outline,
// names, types and type parameters, in model, base and all-materials forms.
// Every setter checks, compares, draws what is pending, stores and raises the
// change flags of the meshes drawn with the material. No state.
// Calls: HvModel, HvModelChange, HvModelInstance, HvModelRender,
// HvModelTexture, Windows/HvGraphicsWin, Windows/HvModelWin.
#include "HvGraphicsPlatform.h"
#include "HvModel.h"
#include "HvModelDispatch.h"

#include "HvUseCLib.h"
#include "Public/HarvoModelApi.h"

namespace Harvo {

namespace {

// MINUS_ONE and ZERO are what the colour getters return for a bad handle or index. The model forms
// of the lighting colours use MINUS_ONE, while their base forms and both outline colour getters
// use ZERO, which a caller can't tell from a real all-zero colour.
const FLOAT_COLOR MINUS_ONE = {-1.0f, -1.0f, -1.0f, -1.0f};
const FLOAT_COLOR ZERO = {0.0f, 0.0f, 0.0f, 0.0f};

// Chooses what follows a store. RAISE_MESHES marks the meshes that draw with the material as
// changed, and STORE_ONLY leaves their flags and cached answers alone. Both go through the same
// comparison and the same flush.
enum PROPAGATION { STORE_ONLY, RAISE_MESHES };

// Runs after a setter has found a difference and before it writes. Vertices and instanced draws
// still queued were issued under the old material values, so they have to go out while those
// values are in place; flushing after the store would draw them with the new ones.
void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Colours compare as bit patterns; floats as floats, so a NaN is always stored.
bool Same(int a, int b)
{
    return a == b;
}
bool Same(float a, float b)
{
    return a == b;
}
bool Same(const FLOAT_COLOR& a, const FLOAT_COLOR& b)
{
    // Comparing bytes means that -0.0 over a stored 0.0 counts as a change, while a NaN with the
    // same bits as the stored one does not. The int and float overloads use the ordinary ==
    // instead.
    return Memory_Compare(&a, &b, sizeof a) == 0;
}

// A mesh drawn with a changed material decides its semi-transparency again (and so do its frames
// and its model) and refreshes its draw state.
void RaiseMesh(MV1_INST_MESH* mesh)
{
    // The walk up the frames is skipped when the mesh has no cached answer. This relies on a rule:
    // a frame or model may hold a valid answer only while the meshes below it hold theirs. Code
    // that clears a mesh's flag must therefore clear its parents' flags too.
    if (mesh->SemiTransCacheValid) {
        mesh->SemiTransCacheValid = 0;
        // Starts at the frame that owns the mesh and follows Parent up to the root, since the
        // answer of each frame on that path may have been built from this mesh.
        for (MV1_INST_FRAME* f = mesh->Frame; f != nullptr; f = f->Parent) f->SemiTransCacheValid = 0;
        mesh->Frame->Model->SemiTransCacheValid = 0;
    }
    // Done even when no answer was cached, because the draw state depends on the material whether
    // or not semi-transparency has been worked out.
    MV1_SetChangeFlags(&mesh->DrawStateChange);
}

// Finds the users of a material by comparing pointers, so MATERIAL must be an element of this
// model's own Materials array and not a copy. Several meshes may share one material, so the loop
// does not stop at the first match.
void RaiseModelMeshes(MV1_INST_MODEL* model, const MV1_INST_MATERIAL* material)
{
    for (int i = 0; i < model->Base->MeshNum; i++) {
        if (model->Meshes[i].Material == material) RaiseMesh(&model->Meshes[i]);
    }
}

// The meshes of every model of the base that draw with the base material.
void RaiseBaseMeshes(MV1_BASE_MODEL* base, const MV1_BASE_MATERIAL* material)
{
    for (int i = 0; i < base->MeshNum; i++) {
        // The match is made once on the base mesh. The same index i then picks the corresponding
        // mesh in each model, because a model's Meshes array runs parallel to the base's Mesh
        // array.
        if (base->Mesh[i].Material != material) continue;
        for (MV1_INST_MODEL* m = base->FirstInstance; m != nullptr; m = m->NextModel) {
            // A model can be in the list of instances without a mesh array; it has nothing to mark
            // and is passed over.
            if (m->Meshes != nullptr) RaiseMesh(&m->Meshes[i]);
        }
    }
}

// The gate for the model forms: it resolves the handle and checks the index against the base's
// MaterialNum, which is also the length used for the model's Materials. With 3 materials, 0 to 2
// pass, and -1 and 3 give null.
MV1_INST_MODEL* ModelWithMaterial(int handle, int index)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || index < 0 || index >= model->Base->MaterialNum) return nullptr;
    return model;
}

// The same gate for handles of a base. A model handle and a base handle are looked up by different
// functions and are not interchangeable here.
MV1_BASE_MODEL* BaseWithMaterial(int handle, int index)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr || index < 0 || index >= base->MaterialNum) return nullptr;
    return base;
}

// Returns the model's own material, whose parameters are stored apart from the base's. A value set
// through the model form is therefore not seen by the base getter, nor the other way round.
MV1_INST_MATERIAL* ModelMaterial(int handle, int index)
{
    MV1_INST_MODEL* model = ModelWithMaterial(handle, index);
    return model == nullptr ? nullptr : &model->Materials[index];
}

MV1_BASE_MATERIAL* BaseMaterial(int handle, int index)
{
    MV1_BASE_MODEL* base = BaseWithMaterial(handle, index);
    return base == nullptr ? nullptr : &base->Material[index];
}

// Gives 0 for a bad handle, so a later test such as texture >= count rejects each texture index
// from 0 up without a separate handle check. Negative indices need their own treatment in the
// callers.
int TextureCountOfModel(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? 0 : model->Base->TextureNum;
}

int TextureCountOfBase(int handle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    return base == nullptr ? 0 : base->TextureNum;
}

// The model form of a change: DIFFERS tells whether the new value is new, STORE writes it.
template <typename DIFFERS, typename STORE>
int ChangeModel(int handle, int index, PROPAGATION propagation, DIFFERS differs, STORE store)
{
    // The order matters from here on: check, compare, flush, store, raise. An equal value leaves
    // before the flush, so setting the same value again costs no draw call and still returns 0 as
    // a success.
    MV1_INST_MODEL* model = ModelWithMaterial(handle, index);
    if (model == nullptr) return -1;
    MV1_INST_MATERIAL* material = &model->Materials[index];
    if (!differs(*material)) return 0;
    FlushBeforeChange();
    store(*material);
    // Raised after the store, so that whatever is worked out again from these flags reads the new
    // value.
    if (propagation == RAISE_MESHES) RaiseModelMeshes(model, material);
    return 0;
}

// The base form follows the same steps but writes only the base's material. Models made from the
// base keep the values in their own Materials; with RAISE_MESHES their meshes are still marked,
// through RaiseBaseMeshes.
template <typename DIFFERS, typename STORE>
int ChangeBase(int handle, int index, PROPAGATION propagation, DIFFERS differs, STORE store)
{
    MV1_BASE_MODEL* base = BaseWithMaterial(handle, index);
    if (base == nullptr) return -1;
    MV1_BASE_MATERIAL* material = &base->Material[index];
    if (!differs(*material)) return 0;
    FlushBeforeChange();
    store(*material);
    if (propagation == RAISE_MESHES) RaiseBaseMeshes(base, material);
    return 0;
}

// Stands in for a comparison where the base forms of the diffuse and specular layer setters store
// without looking. Setting the same texture again through them still flushes, and the diffuse ones
// also raise the meshes.
bool Always(const MV1_MATERIAL_PARAMS&)
{
    return true;
}

// One body for the plain int, float and colour setters, with the field passed as a pointer to
// member. T is deduced from both FIELD and VALUE, so the two must have exactly the same type, and
// Same needs an overload for it.
template <typename T> int SetModelField(int handle, int index, T MV1_MATERIAL_PARAMS::*field, T value, PROPAGATION p)
{
    return ChangeModel(
        handle, index, p, [&](const MV1_MATERIAL_PARAMS& m) { return !Same(m.*field, value); },
        [&](MV1_MATERIAL_PARAMS& m) { m.*field = value; });
}

template <typename T> int SetBaseField(int handle, int index, T MV1_MATERIAL_PARAMS::*field, T value, PROPAGATION p)
{
    return ChangeBase(
        handle, index, p, [&](const MV1_MATERIAL_PARAMS& m) { return !Same(m.*field, value); },
        [&](MV1_MATERIAL_PARAMS& m) { m.*field = value; });
}

// BAD is returned for a bad handle or index. For most int fields that is -1, and the caller picks
// it at each call.
template <typename T> T GetModelField(int handle, int index, T MV1_MATERIAL_PARAMS::*field, T bad)
{
    const MV1_INST_MATERIAL* m = ModelMaterial(handle, index);
    return m == nullptr ? bad : m->*field;
}

template <typename T> T GetBaseField(int handle, int index, T MV1_MATERIAL_PARAMS::*field, T bad)
{
    const MV1_BASE_MATERIAL* m = BaseMaterial(handle, index);
    return m == nullptr ? bad : m->*field;
}

// The All form: the model form for every material in turn, stopping at the first failure.
template <typename SET> int ForAllMaterials(int handle, SET set)
{
    // The handle is checked here to get the count, and SET checks it again for each material. A
    // model without materials returns 0, as there was nothing to fail.
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    for (int i = 0; i < model->Base->MaterialNum; i++) {
        // Stopping here does not undo anything: the materials before i keep the new value.
        if (set(i) != 0) return -1;
    }
    return 0;
}

// Each material is compared and flushed on its own, so in a model where only one of five differs,
// only that one causes a flush and raises its meshes.
template <typename T> int SetAllField(int handle, T MV1_MATERIAL_PARAMS::*field, T value)
{
    return ForAllMaterials(handle, [&](int i) { return SetModelField(handle, i, field, value, RAISE_MESHES); });
}

// Three consecutive int fields (the colour offset, the alpha test) set together, without propagation.
struct TRIPLE {
    // Pointers to members rather than to data, so one constant table serves the materials of
    // models and bases alike. The order in the table is the order of the three arguments of the
    // setters and getters.
    int MV1_MATERIAL_PARAMS::*Field[3];
};
const TRIPLE ADD_COLOR = {{&MV1_MATERIAL_PARAMS::AddColorR, &MV1_MATERIAL_PARAMS::AddColorG,
                           &MV1_MATERIAL_PARAMS::AddColorB}};
const TRIPLE ALPHA_TEST = {{&MV1_MATERIAL_PARAMS::UseAlphaTest, &MV1_MATERIAL_PARAMS::AlphaFunc,
                            &MV1_MATERIAL_PARAMS::AlphaRef}};

bool TripleDiffers(const MV1_MATERIAL_PARAMS& m, const TRIPLE& t, const int* v)
{
    // The subscript binds tighter than .*, so this reads the member named by t.Field[0]. One
    // differing value is enough: stored (1, 2, 3) against new (1, 2, 4) is a change, and all three
    // are then written together.
    return m.*t.Field[0] != v[0] || m.*t.Field[1] != v[1] || m.*t.Field[2] != v[2];
}

void TripleStore(MV1_MATERIAL_PARAMS& m, const TRIPLE& t, const int* v)
{
    for (int i = 0; i < 3; i++) m.*t.Field[i] = v[i];
}

int SetModelTriple(int handle, int index, const TRIPLE& t, int a, int b, int c)
{
    // The arguments are gathered into an array whose positions match TRIPLE::Field. The lambdas
    // capture it by reference, which holds because ChangeModel calls them before it returns.
    const int v[3] = {a, b, c};
    return ChangeModel(
        handle, index, STORE_ONLY, [&](const MV1_MATERIAL_PARAMS& m) { return TripleDiffers(m, t, v); },
        [&](MV1_MATERIAL_PARAMS& m) { TripleStore(m, t, v); });
}

int SetBaseTriple(int handle, int index, const TRIPLE& t, int a, int b, int c)
{
    const int v[3] = {a, b, c};
    return ChangeBase(
        handle, index, STORE_ONLY, [&](const MV1_MATERIAL_PARAMS& m) { return TripleDiffers(m, t, v); },
        [&](MV1_MATERIAL_PARAMS& m) { TripleStore(m, t, v); });
}

int GetTriple(const MV1_MATERIAL_PARAMS* m, const TRIPLE& t, int* a, int* b, int* c)
{
    // A null material means the lookup failed. The outputs are then left untouched, so the caller
    // has to look at the result before using them.
    if (m == nullptr) return -1;
    int* out[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        // A null output is skipped, which lets a caller ask for just one or two of the three
        // values.
        if (out[i] != nullptr) *out[i] = m->*t.Field[i];
    }
    return 0;
}

// ---- Texture layers.

int LayerTexture(const MV1_MATERIAL_PARAMS* m, bool specular, int layer)
{
    if (m == nullptr) return -1;
    int count = specular ? m->SpecularLayerNum : m->DiffuseLayerNum;
    // A layer beyond the count may still hold an old texture number, since taking a layer out of
    // use changes only the count. The count therefore decides, and an unused layer answers -1.
    if (count <= layer) return -1;
    return specular ? m->SpecularLayer[layer].Texture : m->DiffuseLayer[layer].Texture;
}

// Diffuse layer 0 or 1 in use with the texture; a second layer also puts the first in use.
bool DiffuseLayerDiffers(const MV1_MATERIAL_PARAMS& m, int layer, int texture)
{
    // The layer counts as different when it is not in use yet, even if its Texture already holds
    // the wanted number. With DiffuseLayerNum 1, setting layer 1 is a change whatever the texture.
    return m.DiffuseLayerNum < layer + 1 || m.DiffuseLayer[layer].Texture != texture;
}

void StoreDiffuseLayer(MV1_MATERIAL_PARAMS& m, int layer, int texture)
{
    // The count only grows here. Setting layer 1 on a material with no layers makes the count 2,
    // and layer 0 comes into use with whatever texture number it already held; setting layer 0
    // with a count of 2 leaves the second layer in use.
    if (m.DiffuseLayerNum < layer + 1) m.DiffuseLayerNum = layer + 1;
    m.DiffuseLayer[layer].Texture = texture;
}

int SetModelDiffuseLayer(int handle, int index, int layer, int texture)
{
    // A diffuse layer can't be taken out of use this way: a negative texture is an error here,
    // unlike in the specular and normal map setters. A bad handle has a texture count of 0 and is
    // turned away by the same line.
    if (texture < 0 || texture >= TextureCountOfModel(handle)) return -1;
    return ChangeModel(
        handle, index, RAISE_MESHES, [&](const MV1_MATERIAL_PARAMS& m) { return DiffuseLayerDiffers(m, layer, texture); },
        [&](MV1_MATERIAL_PARAMS& m) { StoreDiffuseLayer(m, layer, texture); });
}

int SetBaseDiffuseLayer(int handle, int index, int layer, int texture)
{
    if (texture < 0 || texture >= TextureCountOfBase(handle)) return -1;
    return ChangeBase(handle, index, RAISE_MESHES, Always,
                      [&](MV1_MATERIAL_PARAMS& m) { StoreDiffuseLayer(m, layer, texture); });
}

// A negative texture takes the layer out of use.
bool SingleLayerDiffers(int count, const MV1_MATERIAL_LAYER& layer, int texture)
{
    // With a count of 0, texture -1 is no change, but texture 4 is one even if the layer still
    // holds 4. With a count of 1 and texture 4 stored, -1 and 5 are changes and 4 is not.
    return texture < 0 ? count != 0 : count == 0 || layer.Texture != texture;
}

void StoreSingleLayer(int* count, MV1_MATERIAL_LAYER* layer, int texture)
{
    // Only the count is cleared. The texture number stays in the layer, which is why readers go by
    // the count first.
    if (texture < 0) {
        *count = 0;
        return;
    }
    // A count above 1 is kept, so replacing the first layer does not drop later ones.
    if (*count == 0) *count = 1;
    layer->Texture = texture;
}

// Gradient and sphere-map textures: -1 (the built-in one, or none) up to the texture count - 1.
bool ToonTextureValid(int texture, int count)
{
    // With 3 textures, -1, 0, 1 and 2 pass while -2 and 3 fail. For a bad handle the count is 0
    // and -1 still passes, so the setter that follows must check the handle itself, as ChangeModel
    // and ChangeBase do.
    return texture >= -1 && texture < count;
}

// The parameter count of a material type.
int TypeParamCount(int type)
{
    static const int Counts[9] = {0, 0, 0, 2, 3, 1, 2, 3, 1};
    // A type outside 0 to 8 has no parameters instead of reading past the table. Type 4, for
    // example, takes three and type 0 none. The largest entry is 3, which bounds how much is
    // written to the buffers filled from this count.
    return type >= 0 && type <= 8 ? Counts[type] : 0;
}

void ReadTypeParams(va_list params, int count, float* out)
{
    // A float passed through an ellipsis is promoted to double, so it must be taken out as double
    // and narrowed again. Callers have to pass at least COUNT floating-point arguments; an int or
    // a missing one is undefined behaviour.
    for (int i = 0; i < count; i++) out[i] = static_cast<float>(va_arg(params, double));
}

// Shared by the ellipsis form and the va_list form. The new parameters are not compared with the
// old ones, so each valid call flushes and raises the meshes, even for a type that takes no
// parameters.
int MV1_SetMaterialTypeParamBody(int handle, int index, va_list params)
{
    MV1_INST_MODEL* model = ModelWithMaterial(handle, index);
    if (model == nullptr) return -1;
    FlushBeforeChange();
    MV1_INST_MATERIAL* material = &model->Materials[index];
    // The type lives in the base material but the parameters go into the model's own. The type
    // must be set before this call, because it decides how many arguments are read at this moment.
    ReadTypeParams(params, TypeParamCount(material->BaseMaterial->Type), material->TypeParam);
    RaiseModelMeshes(model, material);
    return 0;
}

int MV1_SetMaterialTypeParamAllBody(int handle, va_list params)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // Material 0 is read below for its type, so a model without materials is refused here, whereas
    // the other All forms return 0 for it.
    if (model == nullptr || model->Base->MaterialNum == 0) return -1;
    FlushBeforeChange();
    // An argument list can be walked only once, so the values are read into this buffer and then
    // copied to each material. Four places are enough, as the longest parameter list has three.
    float values[4];
    // The type of material 0 sets the count for the whole model. If it is type 3, two values are
    // read and copied into each material, whatever the types of the others.
    int count = TypeParamCount(model->Base->Material[0].Type);
    ReadTypeParams(params, count, values);
    for (int i = 0; i < model->Base->MaterialNum; i++) {
        MV1_INST_MATERIAL* material = &model->Materials[i];
        for (int k = 0; k < count; k++) material->TypeParam[k] = values[k];
        RaiseModelMeshes(model, material);
    }
    return 0;
}

} // namespace

// ---- Lighting colours and power.

FLOAT_COLOR MV1GetMaterialAmbientColor(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::Ambient, MINUS_ONE); }
FLOAT_COLOR MV1GetBaseMaterialAmbientColor(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::Ambient, ZERO); }
FLOAT_COLOR MV1GetMaterialDiffuseColor(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::Diffuse, MINUS_ONE); }
FLOAT_COLOR MV1GetBaseMaterialDiffuseColor(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::Diffuse, ZERO); }
FLOAT_COLOR MV1GetMaterialEmissiveColor(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::Emissive, MINUS_ONE); }
FLOAT_COLOR MV1GetBaseMaterialEmissiveColor(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::Emissive, ZERO); }
FLOAT_COLOR MV1GetMaterialSpecularColor(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::Specular, MINUS_ONE); }
FLOAT_COLOR MV1GetBaseMaterialSpecularColor(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::Specular, ZERO); }
// Both forms return -1.0f on failure here, unlike the colours, whose model and base forms differ.
float MV1GetMaterialSpecularPower(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularPower, -1.0f); }
float MV1GetBaseMaterialSpecularPower(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularPower, -1.0f); }

int MV1SetMaterialAmbientColor(int m, int i, FLOAT_COLOR c) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::Ambient, c, RAISE_MESHES); }
int MV1SetBaseMaterialAmbientColor(int b, int i, FLOAT_COLOR c) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::Ambient, c, RAISE_MESHES); }
int MV1SetMaterialDiffuseColor(int m, int i, FLOAT_COLOR c) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::Diffuse, c, RAISE_MESHES); }
int MV1SetBaseMaterialDiffuseColor(int b, int i, FLOAT_COLOR c) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::Diffuse, c, RAISE_MESHES); }
int MV1SetMaterialEmissiveColor(int m, int i, FLOAT_COLOR c) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::Emissive, c, RAISE_MESHES); }
int MV1SetBaseMaterialEmissiveColor(int b, int i, FLOAT_COLOR c) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::Emissive, c, RAISE_MESHES); }
int MV1SetMaterialSpecularColor(int m, int i, FLOAT_COLOR c) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::Specular, c, RAISE_MESHES); }
int MV1SetBaseMaterialSpecularColor(int b, int i, FLOAT_COLOR c) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::Specular, c, RAISE_MESHES); }
// The specular power is stored without marking the meshes. The pending draws still go out first,
// so they keep the old power.
int MV1SetMaterialSpecularPower(int m, int i, float p) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularPower, p, STORE_ONLY); }
int MV1SetBaseMaterialSpecularPower(int b, int i, float p) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularPower, p, STORE_ONLY); }

// ---- Texture layers.

int MV1GetMaterialDiffuseMapTexture(int m, int i) { return LayerTexture(ModelMaterial(m, i), false, 0); }
int MV1GetBaseMaterialDiffuseMapTexture(int b, int i) { return LayerTexture(BaseMaterial(b, i), false, 0); }
int MV1GetMaterialSubDiffuseMapTexture(int m, int i) { return LayerTexture(ModelMaterial(m, i), false, 1); }
int MV1GetBaseMaterialSubDiffuseMapTexture(int b, int i) { return LayerTexture(BaseMaterial(b, i), false, 1); }
int MV1GetMaterialSpecularMapTexture(int m, int i) { return LayerTexture(ModelMaterial(m, i), true, 0); }
int MV1GetBaseMaterialSpecularMapTexture(int b, int i) { return LayerTexture(BaseMaterial(b, i), true, 0); }

// Answered from the model's base: the normal map is set per base in this API, so the models of one
// base share it.
int MV1GetMaterialNormalTexIndex(int model, int material)
{
    return MV1GetBaseMaterialNormalTexIndex(MV1GetBaseHandleOfModel(model), material);
}

int MV1SetMaterialDiffuseMapTexture(int m, int i, int t) { return SetModelDiffuseLayer(m, i, 0, t); }
int MV1SetBaseMaterialDiffuseMapTexture(int b, int i, int t) { return SetBaseDiffuseLayer(b, i, 0, t); }
int MV1SetMaterialSubDiffuseMapTexture(int m, int i, int t) { return SetModelDiffuseLayer(m, i, 1, t); }
int MV1SetBaseMaterialSubDiffuseMapTexture(int b, int i, int t) { return SetBaseDiffuseLayer(b, i, 1, t); }

int MV1SetMaterialSpecularMapTexture(int handle, int index, int texture)
{
    // Only the upper bound is tested, because a negative texture is a valid request to take the
    // layer out of use. With a bad handle, -1 gets past this line and fails in ChangeModel.
    if (texture >= TextureCountOfModel(handle)) return -1;
    return ChangeModel(
        handle, index, STORE_ONLY,
        [&](const MV1_MATERIAL_PARAMS& m) { return SingleLayerDiffers(m.SpecularLayerNum, m.SpecularLayer[0], texture); },
        [&](MV1_MATERIAL_PARAMS& m) { StoreSingleLayer(&m.SpecularLayerNum, &m.SpecularLayer[0], texture); });
}

int MV1SetBaseMaterialSpecularMapTexture(int handle, int index, int texture)
{
    if (texture >= TextureCountOfBase(handle)) return -1;
    // Stores without comparing and leaves the mesh flags as they are. The models' own specular
    // layers are not written.
    return ChangeBase(handle, index, STORE_ONLY, Always, [&](MV1_MATERIAL_PARAMS& m) {
        StoreSingleLayer(&m.SpecularLayerNum, &m.SpecularLayer[0], texture);
    });
}

// The vertex layout of the material's lists follows its normal map, so the buffers are built again.
int MV1SetBaseMaterialNormalMapTexture(int handle, int index, int texture)
{
    MV1_BASE_MODEL* base = BaseWithMaterial(handle, index);
    // A negative texture passes and removes the normal map. A texture number at or above the
    // base's count is refused before anything is flushed or changed.
    if (base == nullptr || texture >= base->TextureNum) return -1;
    FlushBeforeChange();
    MV1_BASE_MATERIAL* material = &base->Material[index];
    // Has to come before the buffers are set up again, since their layout is chosen from the layer
    // count and not from an argument.
    StoreSingleLayer(&material->NormalLayerNum, &material->NormalLayer[0], texture);
    // The old buffers are released before new ones are built, and this happens even when the same
    // texture is set again, so the call is costly. Pending draws that use the old buffers were
    // flushed above.
    MV1_Platform_ReleaseModelBaseVertexBuffer(handle);
    return MV1_Platform_SetupModelBaseVertexBuffer(handle, 1, 0) < 0 ? -1 : 0;
}

// ---- Blend mode, alpha test and colour offset.

int MV1GetMaterialDrawAddColor(int m, int i, int* r, int* g, int* b) { return GetTriple(ModelMaterial(m, i), ADD_COLOR, r, g, b); }
int MV1GetBaseMaterialDrawAddColor(int m, int i, int* r, int* g, int* b) { return GetTriple(BaseMaterial(m, i), ADD_COLOR, r, g, b); }
int MV1GetMaterialDrawAlphaTestEnable(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::UseAlphaTest, -1); }
int MV1GetBaseMaterialDrawAlphaTestEnable(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::UseAlphaTest, -1); }
int MV1GetMaterialDrawAlphaTestMode(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::AlphaFunc, -1); }
int MV1GetBaseMaterialDrawAlphaTestMode(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::AlphaFunc, -1); }
int MV1GetMaterialDrawAlphaTestParam(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::AlphaRef, -1); }
int MV1GetBaseMaterialDrawAlphaTestParam(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::AlphaRef, -1); }
int MV1GetMaterialDrawBlendMode(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::BlendMode, -1); }
int MV1GetBaseMaterialDrawBlendMode(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::BlendMode, -1); }
int MV1GetMaterialDrawBlendParam(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::BlendParam, -1); }
int MV1GetBaseMaterialDrawBlendParam(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::BlendParam, -1); }

// The colour offset and the alpha test are set as triples with STORE_ONLY: pending draws are
// flushed, but no mesh loses its cached semi-transparency or has its draw state marked.
int MV1SetMaterialDrawAddColor(int m, int i, int r, int g, int b) { return SetModelTriple(m, i, ADD_COLOR, r, g, b); }
int MV1SetBaseMaterialDrawAddColor(int m, int i, int r, int g, int b) { return SetBaseTriple(m, i, ADD_COLOR, r, g, b); }
int MV1SetMaterialDrawAlphaTest(int m, int i, int e, int mode, int p) { return SetModelTriple(m, i, ALPHA_TEST, e, mode, p); }
int MV1SetBaseMaterialDrawAlphaTest(int b, int i, int e, int mode, int p) { return SetBaseTriple(b, i, ALPHA_TEST, e, mode, p); }

int MV1SetMaterialDrawAddColorAll(int model, int r, int g, int b)
{
    // The lambda's i runs over valid indices only, so a failure in the middle would have to come
    // from the handle.
    return ForAllMaterials(model, [&](int i) { return MV1SetMaterialDrawAddColor(model, i, r, g, b); });
}

int MV1SetMaterialDrawAlphaTestAll(int model, int enable, int mode, int param)
{
    return ForAllMaterials(model, [&](int i) { return MV1SetMaterialDrawAlphaTest(model, i, enable, mode, param); });
}

// Unlike the alpha test, the blend mode and its parameter raise the meshes, because a mesh's
// semi-transparency answer has to be worked out again after they change.
int MV1SetMaterialDrawBlendMode(int m, int i, int v) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::BlendMode, v, RAISE_MESHES); }
int MV1SetMaterialDrawBlendModeAll(int m, int v) { return SetAllField(m, &MV1_MATERIAL_PARAMS::BlendMode, v); }
int MV1SetBaseMaterialDrawBlendMode(int b, int i, int v) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::BlendMode, v, RAISE_MESHES); }
int MV1SetMaterialDrawBlendParam(int m, int i, int v) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::BlendParam, v, RAISE_MESHES); }
int MV1SetMaterialDrawBlendParamAll(int m, int v) { return SetAllField(m, &MV1_MATERIAL_PARAMS::BlendParam, v); }
int MV1SetBaseMaterialDrawBlendParam(int b, int i, int v) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::BlendParam, v, RAISE_MESHES); }

// ---- Toon gradients, sphere map and outline.

int MV1GetMaterialDiffuseGradBlendType(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::DiffuseToonBlendType, -1); }
int MV1GetBaseMaterialDiffuseGradBlendType(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::DiffuseToonBlendType, -1); }
int MV1GetMaterialDiffuseGradTexture(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::DiffuseToonTexture, -1); }
int MV1GetBaseMaterialDiffuseGradTexture(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::DiffuseToonTexture, -1); }
// On failure both outline colour getters give ZERO, whereas the outline widths give -1.0f. A
// caller who needs to detect a bad index can use a width getter instead.
FLOAT_COLOR MV1GetMaterialOutlineColor(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlineColor, ZERO); }
FLOAT_COLOR MV1GetBaseMaterialOutlineColor(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::OutlineColor, ZERO); }
float MV1GetMaterialOutlineDotWidth(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlinePixelWidth, -1.0f); }
float MV1GetBaseMaterialOutlineDotWidth(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::OutlinePixelWidth, -1.0f); }
float MV1GetMaterialOutlineWidth(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlineWidth, -1.0f); }
float MV1GetBaseMaterialOutlineWidth(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::OutlineWidth, -1.0f); }
int MV1GetMaterialSpecularGradBlendType(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularToonBlendType, -1); }
int MV1GetBaseMaterialSpecularGradBlendType(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularToonBlendType, -1); }
int MV1GetMaterialSpecularGradTexture(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularToonTexture, -1); }
int MV1GetBaseMaterialSpecularGradTexture(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularToonTexture, -1); }
int MV1GetMaterialSphereMapBlendType(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::SphereMapBlendType, -1); }
int MV1GetBaseMaterialSphereMapBlendType(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::SphereMapBlendType, -1); }
int MV1GetMaterialSphereMapTexture(int m, int i) { return GetModelField(m, i, &MV1_MATERIAL_PARAMS::SphereMapTexture, -1); }
int MV1GetBaseMaterialSphereMapTexture(int b, int i) { return GetBaseField(b, i, &MV1_MATERIAL_PARAMS::SphereMapTexture, -1); }

// The blend type is stored as given, with no range check; only the texture setters below test
// their value.
int MV1SetMaterialDiffuseGradBlendType(int m, int i, int v) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::DiffuseToonBlendType, v, RAISE_MESHES); }
int MV1SetMaterialDiffuseGradBlendTypeAll(int m, int v) { return SetAllField(m, &MV1_MATERIAL_PARAMS::DiffuseToonBlendType, v); }
int MV1SetBaseMaterialDiffuseGradBlendType(int b, int i, int v) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::DiffuseToonBlendType, v, RAISE_MESHES); }
int MV1SetMaterialOutlineColor(int m, int i, FLOAT_COLOR c) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlineColor, c, RAISE_MESHES); }
int MV1SetMaterialOutlineColorAll(int m, FLOAT_COLOR c) { return SetAllField(m, &MV1_MATERIAL_PARAMS::OutlineColor, c); }
// The base form compares the components as floats: -0.0 equals 0.0 and a NaN is always stored.
int MV1SetBaseMaterialOutlineColor(int b, int i, FLOAT_COLOR c)
{
    return ChangeBase(
        b, i, RAISE_MESHES,
        [&](const MV1_MATERIAL_PARAMS& m) {
            const FLOAT_COLOR& o = m.OutlineColor;
            return !(o.r == c.r && o.g == c.g && o.b == c.b && o.a == c.a);
        },
        [&](MV1_MATERIAL_PARAMS& m) { m.OutlineColor = c; });
}
int MV1SetMaterialOutlineDotWidth(int m, int i, float w) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlinePixelWidth, w, RAISE_MESHES); }
int MV1SetMaterialOutlineDotWidthAll(int m, float w) { return SetAllField(m, &MV1_MATERIAL_PARAMS::OutlinePixelWidth, w); }
int MV1SetBaseMaterialOutlineDotWidth(int b, int i, float w) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::OutlinePixelWidth, w, RAISE_MESHES); }
int MV1SetMaterialOutlineWidth(int m, int i, float w) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::OutlineWidth, w, RAISE_MESHES); }
int MV1SetMaterialOutlineWidthAll(int m, float w) { return SetAllField(m, &MV1_MATERIAL_PARAMS::OutlineWidth, w); }
int MV1SetBaseMaterialOutlineWidth(int b, int i, float w) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::OutlineWidth, w, RAISE_MESHES); }
int MV1SetMaterialSpecularGradBlendType(int m, int i, int v) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularToonBlendType, v, RAISE_MESHES); }
int MV1SetMaterialSpecularGradBlendTypeAll(int m, int v) { return SetAllField(m, &MV1_MATERIAL_PARAMS::SpecularToonBlendType, v); }
int MV1SetBaseMaterialSpecularGradBlendType(int b, int i, int v) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularToonBlendType, v, RAISE_MESHES); }
int MV1SetMaterialSphereMapBlendType(int m, int i, int v) { return SetModelField(m, i, &MV1_MATERIAL_PARAMS::SphereMapBlendType, v, RAISE_MESHES); }
int MV1SetMaterialSphereMapBlendTypeAll(int m, int v) { return SetAllField(m, &MV1_MATERIAL_PARAMS::SphereMapBlendType, v); }
int MV1SetBaseMaterialSphereMapBlendType(int b, int i, int v) { return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::SphereMapBlendType, v, RAISE_MESHES); }

int MV1SetMaterialDiffuseGradTexture(int m, int i, int t)
{
    // The texture is checked before the material, but both kinds of failure return -1, so the
    // caller can't tell which argument was refused.
    if (!ToonTextureValid(t, TextureCountOfModel(m))) return -1;
    return SetModelField(m, i, &MV1_MATERIAL_PARAMS::DiffuseToonTexture, t, RAISE_MESHES);
}

int MV1SetBaseMaterialDiffuseGradTexture(int b, int i, int t)
{
    // The limit is the texture count of the base itself. A model form gets the same limit, because
    // its count is read through model->Base.
    if (!ToonTextureValid(t, TextureCountOfBase(b))) return -1;
    return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::DiffuseToonTexture, t, RAISE_MESHES);
}

int MV1SetMaterialSpecularGradTexture(int m, int i, int t)
{
    if (!ToonTextureValid(t, TextureCountOfModel(m))) return -1;
    return SetModelField(m, i, &MV1_MATERIAL_PARAMS::SpecularToonTexture, t, RAISE_MESHES);
}

int MV1SetBaseMaterialSpecularGradTexture(int b, int i, int t)
{
    if (!ToonTextureValid(t, TextureCountOfBase(b))) return -1;
    return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::SpecularToonTexture, t, RAISE_MESHES);
}

int MV1SetMaterialSphereMapTexture(int m, int i, int t)
{
    if (!ToonTextureValid(t, TextureCountOfModel(m))) return -1;
    return SetModelField(m, i, &MV1_MATERIAL_PARAMS::SphereMapTexture, t, RAISE_MESHES);
}

int MV1SetBaseMaterialSphereMapTexture(int b, int i, int t)
{
    if (!ToonTextureValid(t, TextureCountOfBase(b))) return -1;
    return SetBaseField(b, i, &MV1_MATERIAL_PARAMS::SphereMapTexture, t, RAISE_MESHES);
}

// ---- Names, count, types and type parameters.

int MV1GetBaseMaterialCount(int handle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    return base == nullptr ? -1 : base->MaterialNum;
}

int MV1GetMaterialCount(int model)
{
    // A model has no count of its own. Its materials match those of the base one for one, so the
    // base answers.
    return MV1GetBaseMaterialCount(MV1GetBaseHandleOfModel(model));
}

const char* MV1GetBaseMaterialName(int b, int i)
{
    const MV1_BASE_MATERIAL* m = BaseMaterial(b, i);
    // Hands out the base's own text, not a copy. The caller must not free it or keep it longer
    // than the base exists.
    return m == nullptr ? nullptr : m->Name;
}

const wchar_t* MV1GetBaseMaterialNameW(int b, int i)
{
    const MV1_BASE_MATERIAL* m = BaseMaterial(b, i);
    return m == nullptr ? nullptr : m->NameW;
}

const char* MV1GetMaterialName(int model, int i)
{
    return MV1GetBaseMaterialName(MV1GetBaseHandleOfModel(model), i);
}

const wchar_t* MV1GetMaterialNameW(int model, int i)
{
    return MV1GetBaseMaterialNameW(MV1GetBaseHandleOfModel(model), i);
}

// Read straight from the base without a material index, so only the handle can fail; -1 marks
// that.
int MV1GetMaterialNumberOrderFlag(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->MaterialNumberOrderFlag;
}

int MV1GetBaseMaterialType(int b, int i)
{
    const MV1_BASE_MATERIAL* m = BaseMaterial(b, i);
    return m == nullptr ? -1 : m->Type;
}

int MV1GetMaterialType(int model, int i)
{
    return MV1GetBaseMaterialType(MV1GetBaseHandleOfModel(model), i);
}

// The type exists only in the base material, so a change reaches each model of the base, and their
// meshes are raised for that reason. TypeParam is left as it was; parameters for the new type have
// to be set afterwards.
int MV1SetBaseMaterialType(int handle, int index, int type)
{
    MV1_BASE_MODEL* base = BaseWithMaterial(handle, index);
    if (base == nullptr) return -1;
    MV1_BASE_MATERIAL* material = &base->Material[index];
    if (material->Type == type) return 0;
    FlushBeforeChange();
    material->Type = type;
    RaiseBaseMeshes(base, material);
    return 0;
}

// Takes a model handle but changes the shared base material, so other models made from the same
// base change type as well.
int MV1SetMaterialType(int model, int i, int type)
{
    return MV1SetBaseMaterialType(MV1GetBaseHandleOfModel(model), i, type);
}

int MV1SetMaterialTypeAll(int model, int type)
{
    // Each step goes through the base. Materials that already have the type return 0 early without
    // a flush.
    return ForAllMaterials(model, [&](int i) { return MV1SetMaterialType(model, i, type); });
}

int MV1SetMaterialTypeParam(int model, int material, ...)
{
    va_list params;
    // The second argument must name the last parameter before the ellipsis. The list is ended
    // below on the same path whether the body succeeded or not, which is why the result is kept in
    // a variable.
    va_start(params, material);
    int result = MV1_SetMaterialTypeParamBody(model, material, params);
    va_end(params);
    return result;
}

int MV1SetMaterialTypeParamV(int model, int material, va_list params)
{
    // The body reads from the caller's list, which afterwards has an indeterminate value. The
    // caller may only pass it to va_end and must not read further arguments from it.
    return MV1_SetMaterialTypeParamBody(model, material, params);
}

int MV1SetMaterialTypeParamAll(int model, ...)
{
    va_list params;
    va_start(params, model);
    int result = MV1_SetMaterialTypeParamAllBody(model, params);
    va_end(params);
    return result;
}

int MV1SetMaterialTypeParamAllV(int model, va_list params)
{
    return MV1_SetMaterialTypeParamAllBody(model, params);
}

// Works on the base's own parameters, with the count taken from the type in the same material.
// Models keep their own TypeParam values, though their meshes are marked as changed.
int MV1SetBaseMaterialTypeParamV(int handle, int index, va_list params)
{
    MV1_BASE_MODEL* base = BaseWithMaterial(handle, index);
    if (base == nullptr) return -1;
    FlushBeforeChange();
    MV1_BASE_MATERIAL* material = &base->Material[index];
    ReadTypeParams(params, TypeParamCount(material->Type), material->TypeParam);
    RaiseBaseMeshes(base, material);
    return 0;
}

} // namespace Harvo

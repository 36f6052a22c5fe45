// The texture, triangle-list and model-level functions of the model API:
// texture names, paths, sizes, sampling and application graphs (a model's
// texture draws with its application graph, else its own image, else the
// base's), image replacement from files, the triangle lists with their bones
// and stored positions, and the per-model depth, wireframe and alpha settings
// with the library-wide draw switches. No state.
// Calls: HvGraphicsGraph, HvModel, HvModelFrame, HvModelInstance,
// HvModelMatrix, HvModelRender, HvModelTexture, Windows/HvGraphicsWin.
#include "HvGraphicsPlatform.h"
#include "HvModel.h"

#include "HvCharName.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoModelApi.h"

namespace Harvo {

namespace {

// Stands in for a path the base does not have, so the path getters can keep null for a bad handle.
// It is static, so the returned pointer stays valid.
const wchar_t EMPTY_PATH[1] = {0};

// Sends out the queued vertex batch and instanced model draws, so that they are drawn with the
// setting they were queued under. The setters call it after their no-change test, which keeps a
// repeated value from breaking up a batch, and before they write the new value.
void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Both pointers are set or both are null, so callers test Texture alone. They point into the model
// and are not owned.
struct TEXTURE_REF {
    MV1_INST_MODEL* Model;
    MV1_INST_TEXTURE* Texture;
};

TEXTURE_REF TextureOf(int handle, int texture)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // The instance's texture array is indexed like the base's, so the base's count is the limit
    // for both.
    if (model == nullptr || texture < 0 || texture >= model->Base->TextureNum) return TEXTURE_REF{};
    return TEXTURE_REF{model, &model->Textures[texture]};
}

// The owner is written on success only, so a caller that passes one has to start it at a known
// value. ReloadBase needs it because the loader takes the base model along with the texture.
MV1_BASE_TEXTURE* BaseTextureOf(int baseHandle, int texture, MV1_BASE_MODEL** owner = nullptr)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    if (base == nullptr || texture < 0 || texture >= base->TextureNum) return nullptr;
    if (owner != nullptr) *owner = base;
    return &base->Texture[texture];
}

// A model texture's paths are its own once it has its own image, else the base's as they are now.
const wchar_t* ColorPathW(const MV1_INST_TEXTURE* t)
{
    return t->UseOwnImages ? t->ColorFilePathW : t->BaseTexture->ColorFilePathW;
}

const wchar_t* AlphaPathW(const MV1_INST_TEXTURE* t)
{
    return t->UseOwnImages ? t->AlphaFilePathW : t->BaseTexture->AlphaFilePathW;
}

// ---- What a texture draws with, in precedence order.

int BaseGraph(const MV1_BASE_TEXTURE* b)
{
    // An application graph set on the base hides the base's own image. This and the three
    // functions below switch on the same flag, so graph, width, height and transparency come from
    // one source.
    return b->UseUserGraphHandle ? b->UserGraphHandle : b->GraphHandle;
}

int BaseWidth(const MV1_BASE_TEXTURE* b)
{
    return b->UseUserGraphHandle ? b->UserGraphWidth : b->Width;
}

int BaseHeight(const MV1_BASE_TEXTURE* b)
{
    return b->UseUserGraphHandle ? b->UserGraphHeight : b->Height;
}

int BaseSemiTrans(const MV1_BASE_TEXTURE* b)
{
    return b->UseUserGraphHandle ? b->UserGraphSemiTrans : b->SemiTransFlag;
}

// One body serves model and base textures, whose address fields share their names. Both modes are
// tested together, so changing U and V costs one flush.
template <typename T> int SetAddressModes(T* t, int u, int v)
{
    if (t->AddressModeU == u && t->AddressModeV == v) return 0;
    FlushBeforeChange();
    t->AddressModeU = u;
    t->AddressModeV = v;
    return 0;
}

template <typename T> int SetFilter(T* t, int mode)
{
    if (t->FilterMode == mode) return 0;
    FlushBeforeChange();
    t->FilterMode = mode;
    return 0;
}

// ---- Image replacement.

int ReloadModel(int handle, int index, const wchar_t* colorPath, const wchar_t* alphaPath, bool keepColor,
                bool keepAlpha, int bump, float scale, bool keepBump)
{
    // The loader takes the full set of paths and bump values at once, so each keep flag swaps the
    // caller's argument for what the texture uses now. A call that changes just the colour path
    // keeps the alpha path and both bump values this way.
    TEXTURE_REF r = TextureOf(handle, index);
    if (r.Texture == nullptr) return -1;
    MV1_INST_TEXTURE* t = r.Texture;
    // The kept paths come through ColorPathW and AlphaPathW, so the first replacement on a texture
    // without its own image carries the base's other path over. Reversal and the zero-alpha
    // setting pass through unchanged.
    return MV1_LoadModelTextureImages(r.Model->Base, t, keepColor ? ColorPathW(t) : colorPath,
                                      keepAlpha ? AlphaPathW(t) : alphaPath, keepBump ? t->BumpFlag : bump,
                                      keepBump ? t->BumpDistance : scale, t->ReverseImage, t->ZeroAlphaBmpOpaque, 0);
}

int ReloadBase(int handle, int index, const wchar_t* colorPath, const wchar_t* alphaPath, bool keepColor,
               bool keepAlpha, int bump, float scale, bool keepBump)
{
    // The base counterpart of ReloadModel. It has no fallback for kept values, because the base's
    // own fields are the source.
    MV1_BASE_MODEL* base = nullptr;
    MV1_BASE_TEXTURE* t = BaseTextureOf(handle, index, &base);
    if (t == nullptr) return -1;
    return MV1_LoadModelBaseTextureImages(base, t, keepColor ? t->ColorFilePathW : colorPath,
                                          keepAlpha ? t->AlphaFilePathW : alphaPath, keepBump ? t->BumpMapFlag : bump,
                                          keepBump ? t->BumpMapPixelDistance : scale, t->ReverseImage,
                                          t->ZeroAlphaBmpOpaque, 0);
}

// ---- Triangle lists.

struct LIST_REF {
    // The list itself belongs to the base. The model is carried along for what a list does not
    // hold, such as the frame matrices and the way to the base's material array.
    MV1_INST_MODEL* Model;
    MV1_BASE_TRIANGLE_LIST* List;
};

LIST_REF ListOf(int handle, int list)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr || list < 0 || list >= model->Base->TriangleListNum) return LIST_REF{};
    return LIST_REF{model, &model->Base->TriangleList[list]};
}

int RecordSize(const MV1_BASE_TRIANGLE_LIST* list)
{
    // Bytes per stored vertex for types 0, 1 and 2. The steps of 16 and 32 over the first size
    // match the 4 and 8 float weights the skinned types carry. Other types bring their own record
    // size.
    static const int Sizes[3] = {32, 48, 64};
    return list->VertexType < 3 ? Sizes[list->VertexType] : list->PosUnitSize;
}

// The position does not sit at the same place in all record types: skinned records start with
// their weights, so the offset depends on the type.
const float* RecordPosition(const uint8_t* record, int vertexType)
{
    return reinterpret_cast<const float*>(record + MV1_RecordPositionOffset(vertexType));
}

// T is deduced from the field and from the value, and the two must agree. That is why the setters
// of the uint8_t fields below cast their flag first.
template <typename T> int SetModelFlag(int handle, T MV1_INST_MODEL::*field, T value)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->*field == value) return 0;
    FlushBeforeChange();
    model->*field = value;
    return 0;
}

// The same test, flush and store for the switches in ModelState, which hold for the whole library
// and so need no handle and cannot fail.
int SetLibrarySwitch(int* field, int value)
{
    if (*field == value) return 0;
    FlushBeforeChange();
    *field = value;
    return 0;
}

} // namespace

// The order is application graph, then the texture's own image, then the base, the same as in the
// graph and size getters. It reduces the flag to yes or no, while MV1GetTextureSemiTransState
// returns the number as stored.
bool MV1_TextureSemiTrans(const MV1_INST_TEXTURE* t)
{
    if (t->UseUserGraphHandle) return t->UserGraphSemiTrans != 0;
    if (t->UseOwnImages) return t->OwnSemiTrans != 0;
    return BaseSemiTrans(t->BaseTexture) != 0;
}

// ---- Texture queries.

int MV1GetBaseTextureCount(int handle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    return base == nullptr ? -1 : base->TextureNum;
}

int MV1GetTextureCount(int model)
{
    // Count and names belong to the base, so the model versions find the base handle and ask
    // there. Replacing a model texture's image does not change them.
    return MV1GetBaseTextureCount(MV1GetBaseHandleOfModel(model));
}

const char* MV1GetBaseTextureName(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    // The pointer refers to the base's own string and no copy is made, so the caller must not free
    // it.
    return t == nullptr ? nullptr : t->Name;
}

const wchar_t* MV1GetBaseTextureNameW(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? nullptr : t->NameW;
}

const char* MV1GetTextureName(int model, int i) { return MV1GetBaseTextureName(MV1GetBaseHandleOfModel(model), i); }
const wchar_t* MV1GetTextureNameW(int model, int i) { return MV1GetBaseTextureNameW(MV1GetBaseHandleOfModel(model), i); }

const char* MV1GetTextureColorFilePath(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return nullptr;
    // Repeats the choice ColorPathW makes, for the narrow string. An application graph has no
    // effect on the answer: the path is that of the image behind it.
    return r.Texture->UseOwnImages ? r.Texture->ColorFilePath : r.Texture->BaseTexture->ColorFilePath;
}

const wchar_t* MV1GetTextureColorFilePathW(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? nullptr : ColorPathW(r.Texture);
}

const char* MV1GetTextureAlphaFilePath(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return nullptr;
    return r.Texture->UseOwnImages ? r.Texture->AlphaFilePath : r.Texture->BaseTexture->AlphaFilePath;
}

const wchar_t* MV1GetTextureAlphaFilePathW(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? nullptr : AlphaPathW(r.Texture);
}

const wchar_t* MV1GetBaseTextureColorFilePathW(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? nullptr : t->ColorFilePathW;
}

const wchar_t* MV1GetBaseTextureAlphaFilePathW(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? nullptr : t->AlphaFilePathW;
}

int MV1GetTextureGraphHandle(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    const MV1_INST_TEXTURE* t = r.Texture;
    // The application graph wins over the texture's own image, and that over the base's, which may
    // itself be an application graph set on the base. The width, height and transparency getters
    // follow the same order, so their answers describe this graph.
    if (t->UseUserGraphHandle) return t->UserGraphHandle;
    if (t->UseOwnImages) return t->OwnGraphHandle;
    return BaseGraph(t->BaseTexture);
}

int MV1GetTextureWidth(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    const MV1_INST_TEXTURE* t = r.Texture;
    // The size recorded when the graph was set. The graph is not asked again, so a later change of
    // its size shows up after the next MV1SetTextureGraphHandle.
    if (t->UseUserGraphHandle) return t->UserGraphWidth;
    if (t->UseOwnImages) return t->Width;
    return BaseWidth(t->BaseTexture);
}

int MV1GetTextureHeight(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    const MV1_INST_TEXTURE* t = r.Texture;
    if (t->UseUserGraphHandle) return t->UserGraphHeight;
    if (t->UseOwnImages) return t->Height;
    return BaseHeight(t->BaseTexture);
}

// The flag as it was given: an application graph's as the application said.
int MV1GetTextureSemiTransState(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    const MV1_INST_TEXTURE* t = r.Texture;
    if (t->UseUserGraphHandle) return t->UserGraphSemiTrans;
    if (t->UseOwnImages) return t->OwnSemiTrans;
    return BaseSemiTrans(t->BaseTexture);
}

int MV1GetBaseTextureGraphHandle(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : BaseGraph(t);
}

int MV1GetBaseTextureWidth(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : BaseWidth(t);
}

int MV1GetBaseTextureHeight(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : BaseHeight(t);
}

int MV1GetBaseTextureSemiTransState(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : BaseSemiTrans(t);
}

int MV1GetTextureAddressModeU(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    // Read from the model's own texture. MV1SetBaseTextureAddressMode writes the base's fields
    // alone, so the two can differ; the filter mode works the same way.
    return r.Texture == nullptr ? -1 : r.Texture->AddressModeU;
}

int MV1GetTextureAddressModeV(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? -1 : r.Texture->AddressModeV;
}

int MV1GetBaseTextureAddressModeU(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : t->AddressModeU;
}

int MV1GetBaseTextureAddressModeV(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : t->AddressModeV;
}

int MV1GetTextureFilter(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? -1 : r.Texture->FilterMode;
}

int MV1GetBaseTextureFilter(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : t->FilterMode;
}

int MV1GetTextureBumpImageFlag(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? -1 : r.Texture->BumpFlag;
}

int MV1GetBaseTextureBumpImageFlag(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : t->BumpMapFlag;
}

float MV1GetTextureBumpImageScale(int model, int i)
{
    TEXTURE_REF r = TextureOf(model, i);
    // The distance the texture holds now, which MV1SetTextureBumpImageFlag reuses when it turns
    // the flag on or off.
    return r.Texture == nullptr ? -1.0f : r.Texture->BumpDistance;
}

float MV1GetBaseTextureBumpImageScale(int base, int i)
{
    const MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1.0f : t->BumpMapPixelDistance;
}

// ---- Texture settings.

int MV1SetTextureAddressMode(int model, int i, int u, int v)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? -1 : SetAddressModes(r.Texture, u, v);
}

int MV1SetBaseTextureAddressMode(int base, int i, int u, int v)
{
    MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : SetAddressModes(t, u, v);
}

int MV1SetTextureFilter(int model, int i, int mode)
{
    TEXTURE_REF r = TextureOf(model, i);
    return r.Texture == nullptr ? -1 : SetFilter(r.Texture, mode);
}

int MV1SetBaseTextureFilter(int base, int i, int mode)
{
    MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    return t == nullptr ? -1 : SetFilter(t, mode);
}

int MV1SetModelTextureFilter(int handle, int mode)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // Goes through the single setter, so textures already in this mode are skipped without a
    // flush. The loop limit keeps each index valid, so the results need no check.
    for (int i = 0; i < model->Base->TextureNum; i++) MV1SetTextureFilter(handle, i, mode);
    return 0;
}

// The texture draws with the application's graph (which it never deletes); -1 goes back to its own.
int MV1SetTextureGraphHandle(int model, int i, int graph, int semiTrans)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    MV1_INST_TEXTURE* t = r.Texture;
    if (graph == -1) {
        if (t->UseUserGraphHandle || t->UseOwnImages) FlushBeforeChange();
        // The texture's own image and its base were left untouched while the graph was in use, so
        // clearing the flag is enough to bring them back.
        t->UseUserGraphHandle = 0;
        t->UserGraphHandle = 0;
        return 0;
    }
    int width = 0, height = 0;
    // The size is asked before the comparison, because the same handle may have a new size: if a
    // graph recorded as 256x256 is now 512x256, the call counts as a change and stores the new
    // size.
    QueryGraphSize(graph, &width, &height);
    if (t->UseUserGraphHandle && t->UserGraphHandle == graph && t->UserGraphSemiTrans == semiTrans &&
        t->UserGraphWidth == width && t->UserGraphHeight == height) {
        return 0;
    }
    // Queued draws still refer to the earlier graph, so they go out before the five fields are
    // replaced.
    FlushBeforeChange();
    t->UseUserGraphHandle = 1;
    t->UserGraphHandle = graph;
    t->UserGraphSemiTrans = semiTrans;
    t->UserGraphWidth = width;
    t->UserGraphHeight = height;
    return 0;
}

int MV1SetBaseTextureGraphHandle(int base, int i, int graph, int semiTrans)
{
    MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    if (t == nullptr) return -1;
    if (graph == -1) {
        t->UseUserGraphHandle = 0;
        t->UserGraphHandle = 0;
        return 0;
    }
    t->UseUserGraphHandle = 1;
    t->UserGraphHandle = graph;
    t->UserGraphSemiTrans = semiTrans;
    int width = 0, height = 0;
    // The recorded size is replaced only when the query returns 0.
    if (QueryGraphSize(graph, &width, &height) == 0) {
        t->UserGraphWidth = width;
        t->UserGraphHeight = height;
    }
    return 0;
}

// ---- Image replacement.

int MV1SetTextureColorFilePathW(int model, int i, const wchar_t* path)
{
    // The new colour path goes in while the alpha path and bump values are kept. The 0 and 0.0f
    // are placeholders that ReloadModel ignores because keepBump is true.
    return ReloadModel(model, i, path, nullptr, false, true, 0, 0.0f, true);
}

int MV1SetTextureColorFilePath(int model, int i, const char* path)
{
    // The text is converted to wide characters and passed to the wide setter, whose result comes
    // back through the wrapper, so the loading rules live in one place.
    return CharCode_CallWithWide(path, [=](const wchar_t* wide) { return MV1SetTextureColorFilePathW(model, i, wide); });
}

int MV1SetTextureColorFilePathLen(int model, int i, const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length,
                                    [=](const wchar_t* wide) { return MV1SetTextureColorFilePathW(model, i, wide); });
}

int MV1SetTextureAlphaFilePathW(int model, int i, const wchar_t* path)
{
    // The mirror of the colour setter: the null colour path is ignored because keepColor is true.
    return ReloadModel(model, i, nullptr, path, true, false, 0, 0.0f, true);
}

int MV1SetTextureAlphaFilePath(int model, int i, const char* path)
{
    return CharCode_CallWithWide(path, [=](const wchar_t* wide) { return MV1SetTextureAlphaFilePathW(model, i, wide); });
}

int MV1SetTextureAlphaFilePathLen(int model, int i, const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length,
                                    [=](const wchar_t* wide) { return MV1SetTextureAlphaFilePathW(model, i, wide); });
}

int MV1SetBaseTextureColorFilePathW(int base, int i, const wchar_t* path)
{
    // Replaces the image on the base. A model texture without its own image or application graph
    // takes its image from there, while one that has either keeps it.
    return ReloadBase(base, i, path, nullptr, false, true, 0, 0.0f, true);
}

int MV1SetBaseTextureAlphaFilePathW(int base, int i, const wchar_t* path)
{
    return ReloadBase(base, i, nullptr, path, true, false, 0, 0.0f, true);
}

int MV1SetTextureBumpImageFlag(int model, int i, int flag)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    // Both paths are kept, and keepBump is false so that the new flag gets through. The bump
    // distance then has to be passed explicitly, which is why the texture is looked up here as
    // well as in ReloadModel.
    return ReloadModel(model, i, nullptr, nullptr, true, true, flag, r.Texture->BumpDistance, false);
}

int MV1SetBaseTextureBumpImageFlag(int base, int i, int flag)
{
    MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    if (t == nullptr) return -1;
    // Passes the base's present distance with the new flag, for the same reason as the model
    // version.
    return ReloadBase(base, i, nullptr, nullptr, true, true, flag, t->BumpMapPixelDistance, false);
}

// The scale is compared with the one the last successful load used, so a call after a failed
// reload tries again.
int MV1SetTextureBumpImageScale(int model, int i, float scale)
{
    TEXTURE_REF r = TextureOf(model, i);
    if (r.Texture == nullptr) return -1;
    if (r.Texture->BumpDistance == scale) return 0;
    FlushBeforeChange();
    // The scale takes effect through the image load, so changing it means a full reload with the
    // present paths and bump flag. An equal scale returned above without touching the files.
    return ReloadModel(model, i, nullptr, nullptr, true, true, r.Texture->BumpFlag, scale, false);
}

int MV1SetBaseTextureBumpImageScale(int base, int i, float scale)
{
    MV1_BASE_TEXTURE* t = BaseTextureOf(base, i);
    if (t == nullptr) return -1;
    // An equal scale skips the reload. Otherwise both images are loaded again from the base's
    // present paths.
    if (t->BumpMapPixelDistance == scale) return 0;
    FlushBeforeChange();
    return ReloadBase(base, i, nullptr, nullptr, true, true, t->BumpMapFlag, scale, false);
}

// ---- Triangle lists.

int MV1GetTriangleListCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->TriangleListNum;
}

int MV1GetTriangleListVertexType(int handle, int list)
{
    LIST_REF l = ListOf(handle, list);
    if (l.List == nullptr) return -1;
    const MV1_BASE_MATERIAL* material = l.List->Container->Material;
    // A material with normal layers adds 4 to the stored type, so types 0, 1 and 2 are reported as
    // 4, 5 and 6. A list without a material reports its type unchanged.
    return l.List->VertexType + (material != nullptr && material->NormalLayerNum != 0 ? 4 : 0);
}

int MV1GetTriangleListVertexCount(int handle, int list)
{
    LIST_REF l = ListOf(handle, list);
    return l.List == nullptr ? -1 : l.List->VertexNum;
}

int MV1GetTriangleListPolygonCount(int handle, int list)
{
    LIST_REF l = ListOf(handle, list);
    // Three indices make one triangle: 36 indices give 12.
    return l.List == nullptr ? -1 : l.List->IndexNum / 3;
}

int MV1GetTriangleListUseMaterial(int handle, int list)
{
    LIST_REF l = ListOf(handle, list);
    if (l.List == nullptr || l.List->Container->Material == nullptr) return -1;
    // The material pointer goes into the base's material array, so the subtraction gives its
    // index, the number by which callers name a material. A list with no material gives -1, like a
    // bad handle.
    return static_cast<int>(l.List->Container->Material - l.Model->Base->Material);
}

int MV1GetTriangleListBoneMatrixCount(int handle, int list)
{
    LIST_REF l = ListOf(handle, list);
    return l.List == nullptr ? -1 : l.List->UseBoneNum;
}

int MV1GetTriangleListUseBoneFrameCount(int handle, int list)
{
    // The same number under a second name, so the two cannot drift apart.
    return MV1GetTriangleListBoneMatrixCount(handle, list);
}

// The n-th used bone slot's frame; slots holding -1 are skipped, bones outside the frame's table too.
int MV1GetTriangleListUseBoneFrame(int handle, int list, int n)
{
    LIST_REF l = ListOf(handle, list);
    if (l.List == nullptr || n < 0) return -1;
    const MV1_BASE_FRAME* frame = l.List->Container->Container;
    for (int slot = 0; slot < MV1_TRIANGLE_LIST_USE_BONE_MAX; slot++) {
        int bone = l.List->UseBone[slot];
        // The order of the two tests matters: n counts down only at slots that hold a bone. With
        // slots 5, -1, 7 and n = 1, slot 0 takes n to 0, slot 1 is passed over without counting,
        // and slot 2 is chosen.
        if (bone < 0 || n-- != 0) continue;
        // Two steps lead to the frame: the slot gives an index into the frame's skin bones, and
        // that entry names the bone's frame. Once the n-th slot is found the search ends, so an
        // index past the table gives -1.
        return bone < frame->SkinBoneNum ? frame->SkinBone[bone]->BoneFrame : -1;
    }
    return -1;
}

MAT4 MV1GetTriangleListBoneMatrix(int handle, int list, int slot)
{
    MAT4 out = {};
    LIST_REF l = ListOf(handle, list);
    // Here slot is the raw position in UseBone, with unused slots counted, unlike n in
    // MV1GetTriangleListUseBoneFrame. Bad input and unused slots give an all-zero matrix.
    if (l.List == nullptr || slot < 0 || slot >= l.List->UseBoneNum) return out;
    int bone = l.List->UseBone[slot];
    const MV1_BASE_FRAME* baseFrame = l.List->Container->Container;
    if (bone < 0 || bone >= baseFrame->SkinBoneNum) return out;
    // A setter may have left the matrices stale, so they are brought up to date before the bone's
    // matrix is read.
    if (!l.Model->MatrixValid) MV1_UpdateFrameMatrices(l.Model, 0);
    // The list hangs on a base frame, but the matrices belong to the model, so the base frame's
    // index picks the matching frame of this instance.
    const MV1_INST_FRAME* frame = &l.Model->Frames[baseFrame->Index];
    Matrix4X4CT_ToMat4(&out, frame->SkinBoneMatrixRefs[bone]);
    return out;
}

// The stored positions (and skin weights of 4- and 8-bone lists) of a triangle's corners; 3 or -1.
int MV1GetTriangleListPolygonVertexPosition(int handle, int list, int triangle, VEC3* positions, float* weights)
{
    LIST_REF l = ListOf(handle, list);
    if (l.List == nullptr || triangle < 0 || triangle >= l.List->IndexNum / 3) return -1;
    const MV1_BASE_TRIANGLE_LIST* t = l.List;
    // The records start at an aligned address within the stored block, so indexing has to begin
    // from the adjusted pointer.
    const uint8_t* records = MV1_AlignPositions(t->NormalPosition);
    const int size = RecordSize(t);
    // Floats of weight per corner: 4 for type 1, 8 for type 2 and none for the rest, in which case
    // the weights array is left untouched.
    const int weightCount = t->VertexType == 1 ? 4 : t->VertexType == 2 ? 8 : 0;
    // A corner past the list's vertices (a damaged file) fails the call before anything is written.
    for (int k = 0; k < 3; k++) {
        if (t->Index[3 * triangle + k] >= t->VertexNum) return -1;
    }
    for (int k = 0; k < 3; k++) {
        // Corners lie three to a triangle, so triangle 2 reads indices 6, 7 and 8.
        int vertex = t->Index[3 * triangle + k];
        // The cast makes the multiplication run in size_t, so a large vertex number times the
        // record size does not overflow an int.
        const uint8_t* record = records + static_cast<size_t>(vertex) * size;
        const float* p = RecordPosition(record, t->VertexType);
        if (positions != nullptr) positions[k] = VEC3{p[0], p[1], p[2]};
        const float* w = reinterpret_cast<const float*>(record);
        // The weights lie at the start of the record and are packed corner after corner: with 4
        // per corner, corner 2 fills entries 8 to 11. The caller's array needs 12 floats for type
        // 1 and 24 for type 2. Either output pointer may be null.
        for (int i = 0; weights != nullptr && i < weightCount; i++) weights[k * weightCount + i] = w[i];
    }
    return 3;
}

// ---- Model-level queries and flags.

int MV1GetLightCount(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->Base->LightNum;
}

// 1 the vertex data, 2 the name strings, 3 the animation records and keys.
int MV1GetModelDataSize(int handle, int kind)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    const MV1_BASE_MODEL* b = model->Base;
    switch (kind) {
    case 1: return b->VertexBufferSize;
    // Narrow and wide names are stored separately, so both sizes count.
    case 2: return b->StringSize + b->StringSizeW;
    case 3:
        // The sum of the animation set, animation and key set records, each count times its record
        // size, plus the key data itself.
        return MV1_ANIMSET_RECORD_BYTES * b->AnimSetNum + b->AnimKeyDataSize + MV1_ANIM_RECORD_BYTES * b->AnimNum +
               MV1_KEYSET_RECORD_BYTES * b->AnimKeySetNum;
    default: return -1;
    }
}

const wchar_t* MV1GetModelDirectoryPath(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return nullptr;
    // Null means a bad handle, and the empty path means the base has no directory recorded, so
    // callers can tell the two apart. MV1GetModelFilePath follows the same rule.
    return model->Base->DirectoryPath != nullptr ? model->Base->DirectoryPath : EMPTY_PATH;
}

const wchar_t* MV1GetModelFilePath(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return nullptr;
    return model->Base->FilePathW != nullptr ? model->Base->FilePathW : EMPTY_PATH;
}

int MV1GetModelNoFrameRotation(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    // Reads the field that MV1SetModelNoFrameRotation writes, which also marks the model's
    // matrices as changed.
    return model == nullptr ? -1 : (model->UseFrameBaseParts ? 1 : 0);
}

int MV1GetModelUsePremultipliedAlpha(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : (model->UsePremultipliedAlpha ? 1 : 0);
}

// The flag becomes 0 or 1 before SetModelFlag compares it, so 2 after 1 is no change and causes no
// flush.
int MV1SetModelUsePremultipliedAlpha(int m, int flag) { return SetModelFlag(m, &MV1_INST_MODEL::UsePremultipliedAlpha, static_cast<uint8_t>(flag != 0)); }
// Stored as given, as are the three settings below, so a change from 1 to 2 counts as a new value
// and flushes.
int MV1SetModelUseZBuffer(int m, int flag) { return SetModelFlag(m, &MV1_INST_MODEL::ZBufferEnable, flag); }
int MV1SetModelWriteZBuffer(int m, int flag) { return SetModelFlag(m, &MV1_INST_MODEL::ZWriteEnable, flag); }
int MV1SetModelZCompareFunc(int m, int func) { return SetModelFlag(m, &MV1_INST_MODEL::ZCompareFunc, func); }
int MV1SetModelZBias(int m, int bias) { return SetModelFlag(m, &MV1_INST_MODEL::ZBias, bias); }
// Reduced to 0 or 1 like the premultiplied alpha flag, and cast to match the field's type.
int MV1SetModelWireFrame(int m, int flag) { return SetModelFlag(m, &MV1_INST_MODEL::WireFrame, static_cast<uint8_t>(flag != 0)); }

int MV1SetSemiTransDrawMode(int mode)
{
    // Applies to the drawing of all models, not to one handle, and returns 0 whether or not the
    // value changed.
    return SetLibrarySwitch(&ModelState.SemiTransDrawFilter, mode);
}

int MV1SetUseUserShader(int flag)
{
    return SetLibrarySwitch(&ModelState.UseUserShader, flag);
}

} // namespace Harvo

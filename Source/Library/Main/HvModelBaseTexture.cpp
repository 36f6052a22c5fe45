// Textures added to and deleted from model base data while models made from it
// exist, and graphs loaded from image files the way model textures are made.
// A deletion is refused while any material of the base or of its models still
// uses the texture; otherwise the records above it move down and every texture
// index of those materials is renumbered. No state.
// Calls: HvASyncLoad, HvGraphicsGraph, HvHandle, HvModel, HvModelChange,
// HvModelRender, HvModelString, HvModelTexture, HvPath, HvSystem,
// Windows/HvGraphicsWin, Windows/HvWindow.
#include "HvModel.h"

#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include "HvUseCLib.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoModel.h"

namespace Harvo {

namespace {

// Grows or shrinks a base's texture array together with the matching arrays of its models, so that
// slot i means the same texture in all of them. Both changes flush queued drawing before touching
// an array, and repoint the model records once the base array has settled. Adding does everything
// that can fail on new arrays before the base is altered; deleting checks for use before it
// releases anything. The graph loaders share one synchronous core, run either directly or from an
// asynchronous callback.
const int ABSOLUTE_PATH_BYTES = 2048;

// Queued drawing goes out while the old arrays and texture indices are still in force, so this has
// to come before the first record is moved or released.
void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// The link goes by position alone: record i of a model belongs to record i of the base. Texture
// and TextureNum must already hold their new values.
void RelinkModelTextures(MV1_BASE_MODEL* base)
{
    for (MV1_INST_MODEL* m = base->FirstInstance; m != nullptr; m = m->NextModel) {
        for (int i = 0; i < base->TextureNum; i++) m->Textures[i].BaseTexture = &base->Texture[i];
    }
}

// ---- Use and renumbering of texture indices.

bool LayersUse(const MV1_MATERIAL_LAYER* layers, int count, int index)
{
    for (int i = 0; i < count; i++) {
        if (layers[i].Texture == index) return true;
    }
    return false;
}

// Covers the fields that base and model materials have in common. Normal map layers are not among
// them; BaseUses tests those separately.
bool ParamsUse(const MV1_MATERIAL_PARAMS& m, int index)
{
    return LayersUse(m.DiffuseLayer, m.DiffuseLayerNum, index) ||
           LayersUse(m.SpecularLayer, m.SpecularLayerNum, index) || m.DiffuseToonTexture == index ||
           m.SpecularToonTexture == index || m.SphereMapTexture == index;
}

// With texture 2 removed, 5 becomes 4, while 1 and a negative index stay as they are. An index
// equal to the removed one would also stay, so the caller must have ruled that case out first.
void Lower(int* texture, int removed)
{
    if (*texture > removed) (*texture)--;
}

void LowerLayers(MV1_MATERIAL_LAYER* layers, int count, int removed)
{
    for (int i = 0; i < count; i++) Lower(&layers[i].Texture, removed);
}

// Has to cover the same fields as ParamsUse. A field handled in only one of the two would let a
// material end up on the wrong texture after a deletion.
void LowerParams(MV1_MATERIAL_PARAMS* m, int removed)
{
    LowerLayers(m->DiffuseLayer, m->DiffuseLayerNum, removed);
    LowerLayers(m->SpecularLayer, m->SpecularLayerNum, removed);
    Lower(&m->DiffuseToonTexture, removed);
    Lower(&m->SpecularToonTexture, removed);
    Lower(&m->SphereMapTexture, removed);
}

bool BaseUses(const MV1_BASE_MODEL* base, int index)
{
    for (int i = 0; i < base->MaterialNum; i++) {
        const MV1_BASE_MATERIAL& m = base->Material[i];
        if (ParamsUse(m, index) || LayersUse(m.NormalLayer, m.NormalLayerNum, index)) return true;
    }
    return false;
}

bool ModelsUse(const MV1_BASE_MODEL* base, int index)
{
    for (const MV1_INST_MODEL* model = base->FirstInstance; model != nullptr; model = model->NextModel) {
        for (int i = 0; i < base->MaterialNum; i++) {
            if (ParamsUse(model->Materials[i], index)) return true;
        }
    }
    return false;
}

// ---- Adding.

// The new last record of the base: its name, its images and graph, and its settings.
int LoadNewBaseTexture(MV1_BASE_MODEL* base, MV1_BASE_TEXTURE* t, const wchar_t* name, const wchar_t* colorPath,
                       const wchar_t* alphaPath, int addressU, int addressV, int filter, int bump,
                       float bumpDistance, int reverse, int bmpZeroAlpha, int onWorker)
{
    *t = MV1_BASE_TEXTURE{};
    t->NameOwnBlock = 1;
    if (!MV1_DupStringW(name, &t->NameW) || !MV1_DupStringWToA(name, &t->Name)) return -1;
    t->ReverseImage = reverse;
    t->ZeroAlphaBmpOpaque = bmpZeroAlpha;
    t->GraphHandle = 0;
    char* colorA = nullptr;
    wchar_t* colorW = nullptr;
    char* alphaA = nullptr;
    wchar_t* alphaW = nullptr;
    if (MV1_LoadTextureFiles(&t->ColorImage, &t->ColorImageSize, &t->AlphaImage, &t->AlphaImageSize, &t->GraphHandle,
                             &t->SemiTransFlag, &t->DefaultTextureFlag, &colorA, &colorW, &alphaA, &alphaW, colorPath,
                             alphaPath, base->DirectoryPath, bump, bumpDistance, reverse, bmpZeroAlpha, nullptr, 0, 1,
                             0, onWorker) < 0) {
        Log_AddFormatW(L"Read Model Convert Error : Texture File : Load Error : %s\n", t->NameW);
        t->GraphHandle = 0;
        return -1;
    }
    // Path copies are kept only for the files whose image was kept.
    auto keep = [](bool kept, int* own, char** a, wchar_t** w, char* newA, wchar_t* newW) {
        // Ownership of both strings passes to the record here. Otherwise they are freed, and the
        // record's path fields keep the null they were cleared to.
        if (kept) {
            *own = 1;
            *a = newA;
            *w = newW;
            return;
        }
        Memory_Free(newA);
        Memory_Free(newW);
    };
    keep(t->ColorImage != nullptr, &t->OwnColorFilePath, &t->ColorFilePath, &t->ColorFilePathW, colorA, colorW);
    keep(t->AlphaImage != nullptr, &t->OwnAlphaFilePath, &t->AlphaFilePath, &t->AlphaFilePathW, alphaA, alphaW);
    t->AddressModeU = addressU;
    t->AddressModeV = addressV;
    t->FilterMode = filter;
    t->BumpMapFlag = bump;
    t->BumpMapPixelDistance = bumpDistance;
    t->ScaleU = 1.0f;
    t->ScaleV = 1.0f;
    QueryGraphSize(t->GraphHandle, &t->Width, &t->Height);
    return 0;
}

// Every model gets an array one record longer, the new record following the new base texture.
// All arrays are made before any is installed, so a failure changes nothing.
int GrowModelTextures(MV1_BASE_MODEL* base, MV1_BASE_TEXTURE* added)
{
    int count = base->InstanceNum;
    MV1_INST_TEXTURE** arrays = nullptr;
    if (count > 0) {
        arrays = static_cast<MV1_INST_TEXTURE**>(Memory_AllocZero(sizeof(MV1_INST_TEXTURE*) * count, HV_HERE));
        if (arrays == nullptr) return -1;
    }
    int made = 0;
    for (MV1_INST_MODEL* m = base->FirstInstance; m != nullptr && made < count; m = m->NextModel, made++) {
        arrays[made] = static_cast<MV1_INST_TEXTURE*>(
            Memory_AllocZero(sizeof(MV1_INST_TEXTURE) * (base->TextureNum + 1), HV_HERE));
        if (arrays[made] == nullptr) {
            Log_AddFormatW(L"新しいテクスチャ情報を格納するメモリ領域の確保に失敗しました\n");
            for (int i = 0; i < made; i++) Memory_Free(arrays[i]);
            Memory_Free(arrays);
            return -1;
        }
    }
    made = 0;
    for (MV1_INST_MODEL* m = base->FirstInstance; m != nullptr && made < count; m = m->NextModel, made++) {
        MV1_INST_TEXTURE* textures = arrays[made];
        // The byte copy hands over whatever the old records own, so only the old array itself may
        // be freed afterwards, not its contents. The copied records keep their old base links
        // until RelinkModelTextures runs.
        if (base->TextureNum > 0) Memory_Copy(textures, m->Textures, sizeof(MV1_INST_TEXTURE) * base->TextureNum);
        MV1_InitModelTexture(&textures[base->TextureNum], added);
        // An array without this flag is not a block of its own and must not go to Memory_Free.
        if (m->TexturesOwnBlock) Memory_Free(m->Textures);
        m->Textures = textures;
        m->TexturesOwnBlock = 1;
    }
    Memory_Free(arrays);
    return 0;
}

} // namespace

// ---- Loading a texture graph.

int MV1_LoadTextureGraphBase(int graph, const wchar_t* path, int onWorker)
{
    void* color = nullptr;
    void* alpha = nullptr;
    int colorSize = 0;
    int alphaSize = 0;
    int semiTrans = 0;
    int defaultTexture = 0;
    int result = MV1_LoadTextureFiles(&color, &colorSize, &alpha, &alphaSize, &graph, &semiTrans, &defaultTexture,
                                      nullptr, nullptr, nullptr, nullptr, path, nullptr, nullptr, 0, 0.1f, 0, 0,
                                      nullptr, 0, 0, 0, onWorker);
    if (result < 0) return -1;
    // Only the graph is wanted here, so the file images handed back with it are freed at once.
    Memory_Free(color);
    Memory_Free(alpha);
    return 0;
}

// The deferred half of MV1LoadTextureGraphW. One cursor steps through the parameter area, so the
// values must be read in the order they were stored: the graph handle, then the path.
void MV1_LoadTextureGraph_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int graph = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int result = MV1_LoadTextureGraphBase(graph, path, 1);
    HANDLE_HEADER* block = Handle_IsValid(graph);
    // The result is stored before the load is marked finished, and a failed graph is disposed of
    // only after both steps.
    if (block != nullptr) block->LoadResult = result;
    Handle_FinishPendingAsyncLoad(graph);
    if (result < 0) DisposeGraph(graph, 0);
}

// The model gets its own copy of the settings, but the path strings stay shared pointers into the
// base record. UseOwnImages is left zero, so MV1_TextureGraphHandle falls through to a user graph
// or the base's graph.
void MV1_InitModelTexture(MV1_INST_TEXTURE* t, MV1_BASE_TEXTURE* b)
{
    *t = MV1_INST_TEXTURE{};
    t->BaseTexture = b;
    t->AlphaFilePath = b->AlphaFilePath;
    t->AlphaFilePathW = b->AlphaFilePathW;
    t->ColorFilePath = b->ColorFilePath;
    t->ColorFilePathW = b->ColorFilePathW;
    t->BumpFlag = b->BumpMapFlag;
    t->BumpDistance = b->BumpMapPixelDistance;
    t->OwnGraphHandle = -1;
    t->UseUserGraphHandle = b->UseUserGraphHandle;
    t->UserGraphHandle = b->UserGraphHandle;
    t->UserGraphWidth = b->UserGraphWidth;
    t->UserGraphHeight = b->UserGraphHeight;
    t->UserGraphSemiTrans = b->UserGraphSemiTrans;
    t->AddressModeU = b->AddressModeU;
    t->AddressModeV = b->AddressModeV;
    t->ScaleU = b->ScaleU;
    t->ScaleV = b->ScaleV;
    t->FilterMode = b->FilterMode;
    t->ReverseImage = b->ReverseImage;
    t->ZeroAlphaBmpOpaque = b->ZeroAlphaBmpOpaque;
}

// Appends at the end, so existing indices stay valid: with 3 textures the new one gets index 3.
// Success returns 0, not that index.
int MV1AddModelBaseTexture(int baseHandle, const wchar_t* name, const wchar_t* colorPath, const wchar_t* alphaPath,
                           const void* unused1, const void* unused2, int addressModeU, int addressModeV,
                           int filterMode, int bumpFlag, float bumpDistance, unsigned char reverse,
                           unsigned char bmpZeroAlpha, int onWorker)
{
    (void)unused1;
    (void)unused2;
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    if (base == nullptr) return -1;
    FlushBeforeChange();
    int count = base->TextureNum;
    MV1_BASE_TEXTURE* textures =
        static_cast<MV1_BASE_TEXTURE*>(Memory_AllocZero(sizeof(MV1_BASE_TEXTURE) * (count + 1), HV_HERE));
    if (textures == nullptr) {
        Log_AddFormatW(L"新しいテクスチャ基本情報を格納するメモリ領域の確保に失敗しました\n");
        return -1;
    }
    if (count > 0) Memory_Copy(textures, base->Texture, sizeof(MV1_BASE_TEXTURE) * count);
    MV1_BASE_TEXTURE* added = &textures[count];
    if (LoadNewBaseTexture(base, added, name != nullptr ? name : L"NoName", colorPath, alphaPath, addressModeU,
                           addressModeV, filterMode, bumpFlag, bumpDistance, reverse != 0 ? 1 : 0,
                           bmpZeroAlpha != 0 ? 1 : 0, onWorker) < 0 ||
        GrowModelTextures(base, added) < 0) {
        // Only the new record is released. The others are byte copies of records still in use in
        // base->Texture, and releasing them would destroy what the base owns.
        MV1_ReleaseBaseTexture(added);
        Memory_Free(textures);
        return -1;
    }
    if (base->TextureOwnBlock) Memory_Free(base->Texture);
    base->Texture = textures;
    base->TextureOwnBlock = 1;
    base->TextureNum = count + 1;
    RelinkModelTextures(base);
    return 0;
}

int MV1DeleteModelBaseTexture(int baseHandle, int index)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(baseHandle);
    if (base == nullptr || index < 0 || index >= base->TextureNum) return -1;
    FlushBeforeChange();
    if (BaseUses(base, index)) {
        Log_AddFormatW(L"削除しようとしたテクスチャは基本データのマテリアルで使用されています\n");
        return -1;
    }
    if (ModelsUse(base, index)) {
        Log_AddFormatW(L"削除しようとしたテクスチャはモデルデータのマテリアルで使用されています\n");
        return -1;
    }
    // Counts the records behind the deleted one. With 5 textures and index 1 this is 3, and
    // records 2 to 4 move to 1 to 3. The arrays keep their size; only the count drops.
    int after = base->TextureNum - index - 1;
    for (MV1_INST_MODEL* m = base->FirstInstance; m != nullptr; m = m->NextModel) {
        // The release must come before the move, which overwrites this record and the references
        // it holds.
        MV1_ReleaseModelTextureImages(&m->Textures[index]);
        if (after > 0) Memory_Move(&m->Textures[index], &m->Textures[index + 1], sizeof(MV1_INST_TEXTURE) * after);
    }
    MV1_ReleaseBaseTexture(&base->Texture[index]);
    if (after > 0) Memory_Move(&base->Texture[index], &base->Texture[index + 1], sizeof(MV1_BASE_TEXTURE) * after);
    base->TextureNum--;
    // Moved model records still carry their old links: the one now in slot 1 points at base slot 2
    // until this call.
    RelinkModelTextures(base);
    for (int i = 0; i < base->MaterialNum; i++) {
        MV1_BASE_MATERIAL* m = &base->Material[i];
        LowerParams(m, index);
        LowerLayers(m->NormalLayer, m->NormalLayerNum, index);
    }
    for (MV1_INST_MODEL* model = base->FirstInstance; model != nullptr; model = model->NextModel) {
        for (int i = 0; i < base->MaterialNum; i++) LowerParams(&model->Materials[i], index);
        // The materials' texture indices may have changed, so each mesh has its draw state flagged
        // as changed.
        for (int i = 0; i < base->MeshNum; i++) MV1_SetChangeFlags(&model->Meshes[i].DrawStateChange);
    }
    return 0;
}

// A queued load returns the handle before the file has been read, so a later failure shows only
// through the handle. With onWorker set the load runs directly, whatever async says.
int MV1LoadTextureGraphW(const wchar_t* path, int async, int onWorker)
{
    if (path == nullptr) return -1;
    if (!onWorker) Window_WaitWhileInactive();
    int graph = Graphics_AllocGraphHandle(-1, onWorker);
    if (graph < 0) return -1;
    if (async && !onWorker) {
        wchar_t FullPath[ABSOLUTE_PATH_BYTES / 2];
        // The path is made absolute now, because a relative one would be resolved later, when the
        // current directory may have changed.
        if (File_MakeAbsolutePathW(path, FullPath, sizeof FullPath, nullptr) < 0) FullPath[0] = 0;
        int queued = Handle_QueueAsyncRequest(graph, MV1_LoadTextureGraph_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, graph);
            AsyncLoad_PutStringW(area, cursor, FullPath);
        });
        if (queued == 0) return graph;
        DisposeGraph(graph, 0);
        return -1;
    }
    int result = MV1_LoadTextureGraphBase(graph, path, onWorker);
    if (onWorker) Handle_FinishPendingAsyncLoad(graph);
    if (result == 0) return graph;
    DisposeGraph(graph, 0);
    return -1;
}

int MV1LoadTextureGraph(const char* path)
{
    return CharCode_CallWithWide(
        path, [](const wchar_t* wide) { return MV1LoadTextureGraphW(wide, System_GetAsyncLoadFlag(), 0); });
}

int MV1LoadTextureGraphLen(const char* path, size_t pathLength)
{
    return CharCode_CallWithWideLen(path, pathLength, [](const wchar_t* wide) {
        return MV1LoadTextureGraphW(wide, System_GetAsyncLoadFlag(), 0);
    });
}

} // namespace Harvo

// Models: start and end of the model system (the ModelBase and Model handle
// types), the library-wide load settings and their setters, application
// loader functions, the load-time physics name filter, handle checks and the
// deletion of models and model bases with their terminate callbacks. State:
// ModelState.
// Calls: HvASyncLoad, HvGraphicsGraph, HvGraphicsGraphFormat, HvHandle,
// HvModelAnim, HvModelHit, HvModelMemChain, HvModelPhysicsModel, HvModelRender,
// HvModelString, HvSystem, Windows/HvGraphicsWin, Windows/HvModelWin,
// Windows/HvWindowSettings; reads the records of HvGraphics, HvModelMatrix.
#include "HvModel.h"

#include "HvASyncLoad.h"
#include "HvCharName.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsDispatch.h"
#include "HvLog.h"
#include "HvModelDispatch.h"
#include "HvModelRead.h"
#include "HvSystem.h"
#include "Public/HarvoSystem.h"

namespace Harvo {

// Holds the state shared by the whole model system. It has static storage, so it begins all zero:
// Started is 0, and the handle checks below answer null until MV1_StartModelSystem succeeds. The
// load settings, loader list and name filter can be changed before the start and outlive
// MV1_EndModelSystem. The exception is the smoothing angle, which each start puts back to its
// default.
MV1_MODEL_STATE ModelState;

namespace {

// Names must stay below this length in both forms, so the longest stored name has 62 units and its
// terminator fits the 64-unit slots.
const int PHYSICS_NAME_LIMIT = 63;

void InitModelBlock(HANDLE_HEADER*)
{
}

// The model API's rule for a handle of one of the two types, with or without the wait.
HANDLE_HEADER* CheckHandle(int handle, int type, bool wait)
{
    if (!ModelState.Started || handle < 0) return nullptr;
    // The type is tested before the slot is looked up, because the callers cast the returned
    // header straight to the record of that type.
    if (!Handle_HasType(handle, type)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(handle);
    // Without the wait, a block whose load is still pending is returned as it is, so NoWait
    // callers may see a partly filled record.
    if (block != nullptr && wait && block->PendingLoads != 0) {
        // The whole check again: the load may have failed and taken the handle with it.
        int waited = AsyncLoad_WaitRequest(block->RequestIndex);
        block = Handle_IsValid(handle);
        // A wait that failed with the load still pending gives null, since the record is not
        // ready. If the count has reached zero meanwhile, the load result below decides.
        if (block != nullptr && waited < 0 && block->PendingLoads != 0) return nullptr;
    }
    // A failed load counts as gone at once; its loader thread deletes the handle right after.
    if (block == nullptr || block->LoadResult < 0) return nullptr;
    return block;
}

// Substring search, not equality: with "hair" in the list, "hair_L" matches. An empty list matches
// nothing.
template <typename CHAR> bool ContainsAny(const CHAR* name, const CHAR (*names)[MV1_PHYSICS_FILTER_NAME_UNITS], int count,
                                          const CHAR* (*find)(const CHAR*, const CHAR*))
{
    for (int i = 0; i < count; i++) {
        if (find(name, names[i]) != nullptr) return true;
    }
    return false;
}

const char* FindNarrow(const char* text, const char* sub)
{
    return String_FindString(text, sub);
}

const wchar_t* FindWide(const wchar_t* text, const wchar_t* sub)
{
    return String_FindStringW(text, sub);
}

// The two flag values ask different questions. Non-zero asks whether the keep list of mode 1
// admits the name, and gives 1 in any other mode. Zero asks whether the leave-out list of mode 0
// names it, and gives 0 in any other mode. With "hair" stored, "skirt" gives 0 for both flags in
// mode 1; in mode 0 it gives 1 for a non-zero flag and 0 for zero.
template <typename CHAR> int MatchFilter(const CHAR* name, int flag, const CHAR (*names)[MV1_PHYSICS_FILTER_NAME_UNITS],
                                         const CHAR* (*find)(const CHAR*, const CHAR*))
{
    const MV1_PHYSICS_NAME_FILTER& filter = ModelState.NameFilter;
    if (flag != 0) {
        if (filter.Mode != 1) return 1;
        return ContainsAny(name, names, filter.Num, find) ? 1 : 0;
    }
    if (filter.Mode == 0) return ContainsAny(name, names, filter.Num, find) ? 1 : 0;
    return 0;
}

void FreeAndClear(void** block)
{
    if (*block == nullptr) return;
    Memory_Free(*block);
    *block = nullptr;
}

// Frees through a void* copy, because a T** does not convert to void**, then clears the caller's
// typed pointer. Null is accepted, so a release path may run over fields that were never filled.
template <typename T> void FreeOwn(T** block)
{
    void* raw = *block;
    FreeAndClear(&raw);
    *block = nullptr;
}

// Takes the model out of its base's doubly linked instance list. The end pointers move only when
// they name this model; for a sole instance both become null. The model's own links keep their old
// values, so this must run once per model and while the base record still exists.
void UnlinkFromBase(MV1_INST_MODEL* model)
{
    MV1_BASE_MODEL* base = model->Base;
    if (model->NextModel != nullptr) model->NextModel->PrevModel = model->PrevModel;
    if (model->PrevModel != nullptr) model->PrevModel->NextModel = model->NextModel;
    if (base->FirstInstance == model) base->FirstInstance = model->NextModel;
    if (base->LastInstance == model) base->LastInstance = model->PrevModel;
    base->InstanceNum--;
}

void ReleaseBaseTextures(MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->TextureNum; i++) MV1_ReleaseBaseTexture(&base->Texture[i]);
    if (base->TextureOwnBlock) FreeOwn(&base->Texture);
}

// Frees only the arrays flagged as blocks of their own; an unflagged pointer must not be passed to
// the free. The walk reads the frame, mesh, list and animation set records, so it has to come
// before the base's memory chain and data buffer are released.
void ReleaseBaseOwnBlocks(MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        if (base->ShapeMesh[i].VertexOwnBlock) FreeOwn(&base->ShapeMesh[i].Vertex);
    }
    for (int i = 0; i < base->FrameNum; i++) {
        if (base->Frame[i].NormalOwnBlock) FreeOwn(&base->Frame[i].Normal);
    }
    for (int i = 0; i < base->MeshNum; i++) {
        if (base->Mesh[i].VertexOwnBlock) FreeOwn(&base->Mesh[i].Vertex);
    }
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        if (list->MeshVertexIndexOwnBlock) FreeOwn(&list->MeshVertexIndex);
        // NormalPosition keeps the address as allocated, and users round it up to 16 bytes with
        // MV1_AlignPositions. Storing the rounded address here would break this free.
        if (list->NormalPositionOwnBlock) FreeOwn(&list->NormalPosition);
        MV1_Platform_ReleaseTriangleListVertexWork(list);
    }
    for (int i = 0; i < base->AnimSetNum; i++) {
        if (base->AnimSet[i].NameOwnBlock) {
            FreeOwn(&base->AnimSet[i].Name);
            FreeOwn(&base->AnimSet[i].NameW);
        }
    }
}

} // namespace

void MV1_ReleaseModelTextureImages(MV1_INST_TEXTURE* texture)
{
    // Without images of its own the texture shares its paths with the base texture, and freeing
    // them here would leave the base with dangling pointers. The flag is cleared at the end, so a
    // second call does nothing.
    if (!texture->UseOwnImages) return;
    FreeOwn(&texture->ColorFilePath);
    FreeOwn(&texture->AlphaFilePath);
    FreeOwn(&texture->ColorFilePathW);
    FreeOwn(&texture->AlphaFilePathW);
    FreeOwn(&texture->ColorImage);
    FreeOwn(&texture->AlphaImage);
    DisposeGraph(texture->OwnGraphHandle, 0);
    texture->OwnGraphHandle = -1;
    texture->UseOwnImages = 0;
}

void MV1_ReleaseBaseTexture(MV1_BASE_TEXTURE* texture)
{
    if (texture->NameOwnBlock) {
        FreeOwn(&texture->Name);
        FreeOwn(&texture->NameW);
    }
    // In a base texture 0 means no graph, whereas a model texture marks that with -1.
    // UserGraphHandle is not disposed of here: that graph belongs to the application.
    if (texture->GraphHandle > 0) DisposeGraph(texture->GraphHandle, 0);
    texture->GraphHandle = 0;
    if (texture->OwnColorFilePath) {
        FreeOwn(&texture->ColorFilePath);
        FreeOwn(&texture->ColorFilePathW);
    }
    if (texture->OwnAlphaFilePath) {
        FreeOwn(&texture->AlphaFilePath);
        FreeOwn(&texture->AlphaFilePathW);
    }
    FreeOwn(&texture->ColorImage);
    FreeOwn(&texture->AlphaImage);
}


// ---- Start and end.

int MV1_StartModelSystem()
{
    // When the hardware path is not usable this still returns 0 but leaves Started at 0, so
    // success does not mean that models can be used.
    if (ModelState.Started || !Graphics_HardwarePathUsable()) return 0;
    // The back-end's struct is laid over the fixed PFBuffer bytes inside each base triangle list,
    // so a larger struct would overwrite the fields after it. With 8-byte pointers it takes 24 of
    // the 32 bytes.
    if (sizeof(MV1_TRIANGLE_LIST_BASE_PF) > MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE) {
        Log_AddFormatW(L"トライアングルリスト基データの環境依存用バッファのサイズが足りません "
                       L"MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE:%dbyte  sizeof( MV1_TRIANGLE_LIST_BASE_PF ):%dbyte",
                       MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE, static_cast<int>(sizeof(MV1_TRIANGLE_LIST_BASE_PF)));
        return -1;
    }
    if (Handle_RegisterType(HANDLE_TYPE_MODELBASE, sizeof(MV1_BASE_MODEL), MV1_MAX_HANDLES, InitModelBlock,
                            MV1_TerminateModelBase, nullptr, L"ModelBase") < 0)
        return -1;
    if (Handle_RegisterType(HANDLE_TYPE_MODEL, sizeof(MV1_INST_MODEL), MV1_MAX_HANDLES, InitModelBlock,
                            MV1_TerminateModel, nullptr, L"Model") < 0) {
        // Undoes the first registration, so a failed start leaves neither type registered and can
        // be tried again.
        Handle_UnregisterType(HANDLE_TYPE_MODELBASE);
        return -1;
    }
    ModelState.Load.SmoothingAngle = MV1_DEFAULT_SMOOTHING_ANGLE;
    for (int& graph : ModelState.DefaultTextureGraph) graph = -1;
    for (int& graph : ModelState.RampTexture) graph = -1;
    ModelState.Started = 1;
    return 0;
}

int MV1_EndModelSystem()
{
    if (!ModelState.Started) return 0;
    // Models go before bases, because ending a model reads its base and then drops one reference
    // to it. Both handle types must still be registered while their records are deleted.
    MV1DeleteAllModels();
    MV1DeleteAllModelBases();
    FreeOwn(&ModelState.DrawMeshBuffer);
    ModelState.DrawMeshBufferCount = 0;
    MV1_Platform_EndModelSystem();
    Handle_UnregisterType(HANDLE_TYPE_MODEL);
    Handle_UnregisterType(HANDLE_TYPE_MODELBASE);
    FreeOwn(&ModelState.HitWorkBuffer);
    ModelState.HitWorkBufferSize = 0;
    ModelState.Started = 0;
    return 0;
}

// Fills the settings part from the library-wide state and sets up the graph parameters. The file
// fields are left for the caller to set. As each load works on this copy, a setter called later
// does not affect it.
void MV1_InitLoadParam(MV1_LOAD_PARAM* loadParam)
{
    *static_cast<MV1_LOAD_SETTINGS*>(loadParam) = ModelState.Load;
    Graphics_InitGraphCreateParam(&loadParam->GraphCreateParam);
    // A stored 0 means no limit was chosen and becomes the maximum, 54.
    if (loadParam->TriangleListMaxBones == 0) loadParam->TriangleListMaxBones = MV1_TRIANGLE_LIST_USE_BONE_MAX;
}

// ---- Handles.

int MV1_AddModelHandle(int async)
{
    return Handle_Create(HANDLE_TYPE_MODEL, async, -1);
}

int MV1_AddModelBaseHandle(int async)
{
    return Handle_Create(HANDLE_TYPE_MODELBASE, async, -1);
}

MV1_INST_MODEL* MV1_CheckModelHandle(int model)
{
    return reinterpret_cast<MV1_INST_MODEL*>(CheckHandle(model, HANDLE_TYPE_MODEL, true));
}

MV1_BASE_MODEL* MV1_CheckModelBaseHandle(int base)
{
    return reinterpret_cast<MV1_BASE_MODEL*>(CheckHandle(base, HANDLE_TYPE_MODELBASE, true));
}

MV1_INST_MODEL* MV1_GetModelNoWait(int model)
{
    return reinterpret_cast<MV1_INST_MODEL*>(CheckHandle(model, HANDLE_TYPE_MODEL, false));
}

MV1_BASE_MODEL* MV1_GetModelBaseNoWait(int base)
{
    return reinterpret_cast<MV1_BASE_MODEL*>(CheckHandle(base, HANDLE_TYPE_MODELBASE, false));
}

// On a loader thread only the vertex batch flush is requested; the instanced batch is drawn on the
// main thread alone.
void MV1_FlushDraw(int onWorker)
{
    Graphics_Platform_FlushVertexBatch(onWorker);
    if (!onWorker) MV1_FlushInstancedDraw();
}

// A loader thread hands the flush to the main thread; the model was never drawn there.
int MV1_DeleteModel(int model)
{
    // The waiting instanced batch is remembered as a pointer to its model, so on the main thread
    // it is drawn before the record can go.
    MV1_FlushDraw(AsyncLoad_IsMainThread() ? 0 : 1);
    return Handle_Delete(model);
}

// Gives up one reference rather than always destroying the base: the terminate callback frees the
// contents only when the count runs out.
void MV1_DeleteModelBase(int base)
{
    Handle_Delete(base);
}

// Terminate callback of a model handle. A model that never got a base has only its data block to
// free. Otherwise everything that reads the base or the model's records is released first, then
// the link to the base, and the data block last.
int MV1_TerminateModel(HANDLE_HEADER* block)
{
    MV1_INST_MODEL* model = reinterpret_cast<MV1_INST_MODEL*>(block);
    if (model->Base != nullptr) {
        // Every slot index can be passed, since an unused slot is simply refused. The slots must
        // be emptied before their array is freed below.
        for (int slot = 0; slot < model->AttachedAnimSlotCount; slot++) MV1_DetachAnimSlot(model, slot);
        MV1_Platform_ReleaseModelVertexBuffer(block->Handle);
        FreeOwn(&model->AttachedAnimSlots);
        model->AttachedAnimFrameTable = nullptr;
        MV1_TerminateModelHitData(model);
        if (model->Base->PhysicsRigidBodyNum != 0) MV1_Physics_ReleaseModel(model);
        for (int i = 0; i < model->Base->TextureNum && model->Textures != nullptr; i++) {
            MV1_ReleaseModelTextureImages(&model->Textures[i]);
        }
        if (model->TexturesOwnBlock) FreeOwn(&model->Textures);
        // Unlinking writes to the base's list and counter, so it must precede the next call, which
        // may free the base if this was its last reference.
        UnlinkFromBase(model);
        MV1_DeleteModelBase(model->BaseHandle);
        model->Base = nullptr;
    }
    FreeOwn(&model->DataBlock);
    return 0;
}

// Terminate callback of a base handle. Each call drops one reference; while any remain it returns
// 1 and leaves the contents alone. With a count of 2, the first call returns 1 and the second
// frees everything and returns 0.
int MV1_TerminateModelBase(HANDLE_HEADER* block)
{
    MV1_BASE_MODEL* base = reinterpret_cast<MV1_BASE_MODEL*>(block);
    base->RefCount--;
    if (base->RefCount >= 1) return 1;
    MV1_Platform_ReleaseModelBaseVertexBuffer(block->Handle);
    MV1_Platform_TerminateModelBase(base);
    FreeOwn(&base->VertexBuffer);
    // These pointers are cleared without a free of their own, so that none keeps an old address
    // once the vertex buffer is gone.
    for (void*& area : base->TriangleListPosition) area = nullptr;
    base->MeshPosition = nullptr;
    base->MeshNormal = nullptr;
    base->MeshVertex = nullptr;
    base->MeshFace = nullptr;
    base->TriangleListMeshVertexIndex = nullptr;
    ReleaseBaseTextures(base);
    ReleaseBaseOwnBlocks(base);
    MV1_MemChainFreeAll(&base->MemChain);
    FreeOwn(&base->DataBuffer);
    return 0;
}

int MV1DeleteModelHandle(int model)
{
    // The check does not wait, so a model that is still loading can be deleted at once. A stale
    // handle or one of another type gives -1.
    if (MV1_GetModelNoWait(model) == nullptr) return -1;
    return MV1_DeleteModel(model);
}

// -1 while the model system is not started: its handle types are not registered then.
int MV1DeleteAllModels()
{
    return Handle_DeleteAll(HANDLE_TYPE_MODEL, nullptr);
}

int MV1DeleteAllModelBases()
{
    return Handle_DeleteAll(HANDLE_TYPE_MODELBASE, nullptr);
}

// ---- Application loaders.

int MV1AddModelLoaderFunction(MV1_MODEL_LOADER loader)
{
    MV1_LOADER_REGISTRY& registry = ModelState.Loaders;
    // The limit is tested before the search for duplicates, so with 128 loaders held any call
    // gives -1. Below the limit, adding a loader again returns 0 and keeps its first place in the
    // order.
    if (registry.Num >= MV1_MAX_LOADER_FUNCTIONS) return -1;
    for (int i = 0; i < registry.Num; i++) {
        if (registry.Loaders[i] == loader) return 0;
    }
    registry.Loaders[registry.Num++] = loader;
    return 0;
}

int MV1RemoveModelLoaderFunction(MV1_MODEL_LOADER loader)
{
    MV1_LOADER_REGISTRY& registry = ModelState.Loaders;
    for (int i = 0; i < registry.Num; i++) {
        if (registry.Loaders[i] != loader) continue;
        registry.Num--;
        // Closes the gap and keeps the order of the rest: removing B from A, B, C leaves A, C with
        // Num 2. An unknown loader also returns 0.
        for (int j = i; j < registry.Num; j++) registry.Loaders[j] = registry.Loaders[j + 1];
        return 0;
    }
    return 0;
}

// ---- The physics name filter.

int MV1AddLoadPhysicsNameFilterW(const wchar_t* name)
{
    MV1_PHYSICS_NAME_FILTER& filter = ModelState.NameFilter;
    if (name == nullptr || name[0] == 0 || filter.Num >= MV1_MAX_PHYSICS_FILTER_NAMES) return -1;
    if (String_LengthW(name) >= static_cast<size_t>(PHYSICS_NAME_LIMIT)) return -1;
    char converted[252] = {};
    CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), converted, sizeof converted, CHAR_CODE_CP932);
    // The CP932 form has to fit too, as each name is stored in both forms for the two match
    // functions. Forty two-byte characters pass the wide test but make 80 bytes and are refused.
    if (String_Length(converted) >= PHYSICS_NAME_LIMIT) return -1;
    // Clearing the filter resets only the count, so a slot may still hold an older, longer name.
    // Both forms are written before Num is raised, so the same index serves both.
    Memory_Fill(filter.NameW[filter.Num], 0, sizeof filter.NameW[0]);
    String_CopyW(filter.NameW[filter.Num], name);
    Memory_Fill(filter.Name[filter.Num], 0, sizeof filter.Name[0]);
    String_Copy(filter.Name[filter.Num], converted);
    filter.Num++;
    return 0;
}

int MV1AddLoadPhysicsNameFilter(const char* name)
{
    return CharCode_CallWithWide(name, [](const wchar_t* wide) { return MV1AddLoadPhysicsNameFilterW(wide); });
}

int MV1AddLoadPhysicsNameFilterLen(const char* name, size_t nameLength)
{
    return CharCode_CallWithWideLen(name, nameLength,
                                    [](const wchar_t* wide) { return MV1AddLoadPhysicsNameFilterW(wide); });
}

int MV1ClearLoadPhysicsNameFilter()
{
    // The mode stays as set. In mode 1 an emptied filter therefore admits no name at all.
    ModelState.NameFilter.Num = 0;
    return 0;
}

int MV1SetLoadPhysicsNameFilterMode(int mode)
{
    if (mode != 0 && mode != 1) return -1;
    ModelState.NameFilter.Mode = mode;
    return 0;
}

int MV1_MatchPhysicsNameFilter(const char* name, int flag)
{
    return MatchFilter<char>(name, flag, ModelState.NameFilter.Name, FindNarrow);
}

int MV1_MatchPhysicsNameFilterW(const wchar_t* name, int flag)
{
    return MatchFilter<wchar_t>(name, flag, ModelState.NameFilter.NameW, FindWide);
}

int MV1_PhysicsNameFilterMode()
{
    return ModelState.NameFilter.Mode;
}

// ---- Load settings.

int MV1SetLoadModelRecalcNormals(int flag)
{
    ModelState.Load.RecalcNormals = flag;
    return 0;
}

int MV1SetLoadModelSmoothingAngle(float angle)
{
    ModelState.Load.SmoothingAngle = angle;
    return 0;
}

int MV1SetLoadModelIgnoreScaling(int flag)
{
    ModelState.Load.IgnoreScaling = flag;
    return 0;
}

int MV1SetLoadModelPositionOptimize(int flag)
{
    ModelState.Load.PositionOptimize = flag;
    return 0;
}

int MV1SetLoadModelInsertDegeneratePolygons(int flag)
{
    ModelState.Load.InsertDegeneratePolygons = flag;
    return 0;
}

int MV1SetLoadModelUsePhysicsMode(int mode)
{
    ModelState.Load.PhysicsMode = mode;
    return 0;
}

int MV1SetLoadModelPhysicsWorldGravity(float gravity)
{
    ModelState.Load.PhysicsGravity = gravity;
    // Records that a gravity was chosen, which lets an explicit 0 be told from no setting.
    ModelState.Load.PhysicsGravitySet = 1;
    return 0;
}

int MV1SetLoadModelPhysicsPrecision(int precision)
{
    if (precision < 0) return -1;
    // Values above 5 are lowered to 5 instead of refused, so 9 is stored as 5; negative values are
    // refused above.
    ModelState.Load.PhysicsPrecision = precision > 5 ? 5 : precision;
    return 0;
}

int MV1SetLoadModelVmdBakeDoubleRate(int flag)
{
    if (flag != 0 && flag != 1) return -1;
    ModelState.Load.VmdBakeDoubleRate = flag;
    return 0;
}

int MV1SetLoadModelUseInstancedDraw(int flag)
{
    ModelState.Load.UseInstancedDraw = flag;
    return 0;
}

int MV1SetLoadModelTriangleListMaxBones(int maxBones)
{
    // Accepts 0 for the default or 8 to 54; 7 and 55 both give -1 and leave the old value. The
    // upper bound is the size of a triangle list's UseBone array.
    if (maxBones != 0 && (maxBones < 8 || maxBones > MV1_TRIANGLE_LIST_USE_BONE_MAX)) return -1;
    ModelState.Load.TriangleListMaxBones = maxBones;
    return 0;
}

int MV1SetLoadModelTextureLoad(int flag)
{
    // Stored inverted, so the zero-initialised settings mean that textures are loaded.
    // KeepTextureFiles below follows the same pattern.
    ModelState.Load.NoTextureLoad = flag == 0 ? 1 : 0;
    return 0;
}

int MV1SetLoadModelReleaseTextureFiles(int flag)
{
    ModelState.Load.KeepTextureFiles = flag == 0 ? 1 : 0;
    return 0;
}

int MV1SetLoadModelIKOff(int flag)
{
    ModelState.Load.IKOff = flag;
    return 0;
}

int MV1SetLoadModelAnimBakeGravity(int index, VEC3 gravity)
{
    if (index < 0 || index > 255) return -1;
    ModelState.Load.AnimBakeGravity[index] = gravity;
    return 0;
}

int MV1SetLoadModelAnimFilePathW(const wchar_t* path)
{
    MV1_LOAD_SETTINGS& s = ModelState.Load;
    // Null turns the setting off through the flag alone; the stored stem and directory stay but no
    // longer count as set.
    if (path == nullptr) {
        s.AnimFilePathSet = 0;
        return 0;
    }
    s.AnimFilePathSet = 1;
    // The sizes passed are in bytes, not characters, as the splitter's parameters expect.
    MV1_SplitModelFilePath(path, s.AnimFileStem, sizeof s.AnimFileStem, s.AnimFileDirectory,
                           sizeof s.AnimFileDirectory);
    return 0;
}

int MV1SetLoadModelAnimFilePath(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* wide) { return MV1SetLoadModelAnimFilePathW(wide); });
}

int MV1SetLoadModelAnimFilePathLen(const char* path, size_t pathLength)
{
    return CharCode_CallWithWideLen(path, pathLength,
                                    [](const wchar_t* wide) { return MV1SetLoadModelAnimFilePathW(wide); });
}

// ---- Precision of model matrices.

int SetUseDoublePrecision(int flag)
{
    // The choice is refused once the system is running, so matrices cannot change precision
    // midway.
    if (System_IsStarted()) return -1;
    ModelMatrixState.UseDoublePrecision = flag;
    SetPreserveFpuPrecision(1);
    return 0;
}

} // namespace Harvo

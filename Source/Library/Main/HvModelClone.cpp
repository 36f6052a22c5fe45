// Clones of model base data: a deep copy of a base under a new ModelBase
// handle, its records rebased into its own data block, its vertex arrays laid
// out anew in one vertex block and its textures given graphs of their own;
// and the public clone of a model made from such a copy. No state.
// Calls: HvGraphicsGraph, HvHandle, HvModel, HvModelBase, HvModelInstance,
// HvModelOptimize, HvModelReadConvert, HvModelTexture, Windows/HvModelWin.
#include "HvModel.h"

#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelConvert.h"
#include "HvModelDispatch.h"
#include "HvString.h"
#include "HvUseCLib.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

namespace {

// Moves pointers into the source's data block onto the same place in the clone's.
struct REBASE {
    const uint8_t* From;
    size_t Size;
    uint8_t* To;

    // Keeps the offset and swaps the block: with From at 1000, Size at 500 and To at 9000, a
    // pointer 1040 becomes 9040. Null and pointers outside the block, such as names or textures
    // held in a block of their own, stay as they are, so the caller has to deal with those.
    template <typename T> void operator()(T*& pointer) const
    {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(pointer);
        // The end address itself still counts as inside, so an empty array placed at the very end
        // of the block moves too.
        if (at == nullptr || at < From || at > From + Size) return;
        pointer = reinterpret_cast<T*>(To + (at - From));
    }
};

template <typename T> void RebaseNames(const REBASE& r, T* record)
{
    r(record->Name);
    r(record->NameW);
}

void RebaseFrames(const REBASE& r, MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_BASE_FRAME* f = &base->Frame[i];
        // The container is the base record, which lies outside the data block, so it is set
        // directly instead of being moved.
        f->Container = base;
        RebaseNames(r, f);
        r(f->ChangeDrawMaterialInfo.MaskWords);
        r(f->ChangeMatrixInfo.MaskWords);
        r(f->Parent);
        r(f->FirstChild);
        r(f->LastChild);
        r(f->Prev);
        r(f->Next);
        r(f->Mesh);
        r(f->DrivenSkinBone);
        r(f->SkinBone);
        // The array of bone pointers has just been moved, so its entries are changed in the
        // clone's copy and not in the source's.
        for (int k = 0; k < f->SkinBoneNum && f->SkinBone != nullptr; k++) r(f->SkinBone[k]);
        r(f->Light);
        r(f->Shape);
        r(f->PhysicsRigidBody);
    }
    for (int i = 0; i < base->FrameUseSkinBoneNum; i++) r(base->FrameUseSkinBone[i]);
}

// Leaves the vertex pointers alone (Face, Vertex, NormalPosition, MeshVertexIndex and the shape
// vertices): they still lead to the source's arrays, which CopyVertexData reads later through
// these same fields.
void RebaseMeshes(const REBASE& r, MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* m = &base->Mesh[i];
        r(m->Container);
        r(m->Material);
        r(m->ChangeInfo.MaskWords);
        r(m->TriangleList);
    }
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* t = &base->TriangleList[i];
        r(t->Container);
        r(t->Index);
        r(t->ToonOutlineIndex);
        Memory_Fill(t->PFBuffer, 0, sizeof t->PFBuffer); // the back-end's work belongs to the source
        t->VertexBufferChunk = nullptr;                   // and so do its chunks
        t->MeshVertexIndexOwnBlock = 0;
        t->NormalPositionOwnBlock = 0;
    }
    for (int i = 0; i < base->ShapeNum; i++) {
        MV1_BASE_SHAPE* s = &base->Shape[i];
        r(s->Container);
        RebaseNames(r, s);
        r(s->Mesh);
    }
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        r(base->ShapeMesh[i].TargetMesh);
        base->ShapeMesh[i].VertexOwnBlock = 0;
    }
}

void RebaseOthers(const REBASE& r, MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->MaterialNum; i++) RebaseNames(r, &base->Material[i]);
    for (int i = 0; i < base->LightNum; i++) RebaseNames(r, &base->Light[i]);
    for (int i = 0; i < base->SkinBoneNum; i++) r(base->SkinBone[i].UseFrame);
    for (int i = 0; i < base->PhysicsRigidBodyNum; i++) {
        RebaseNames(r, &base->PhysicsRigidBody[i]);
        r(base->PhysicsRigidBody[i].TargetFrame);
    }
    for (int i = 0; i < base->PhysicsJointNum; i++) {
        MV1_BASE_JOINT* j = &base->PhysicsJoint[i];
        RebaseNames(r, j);
        r(j->RigidBodyA);
        r(j->RigidBodyB);
    }
    for (int i = 0; i < base->AnimKeySetNum; i++) {
        MV1_BASE_KEYSET* k = &base->AnimKeySet[i];
        // KeyTime is treated as a pointer for time type 1 alone; for other types it is left as
        // copied.
        if (k->TimeType == 1) r(k->KeyTime);
        r(k->KeyData);
    }
    for (int i = 0; i < base->AnimNum; i++) {
        MV1_BASE_ANIM* a = &base->Anim[i];
        r(a->Container);
        r(a->TargetFrame);
        r(a->KeySet);
    }
    for (int i = 0; i < base->AnimSetNum; i++) {
        MV1_BASE_ANIMSET* s = &base->AnimSet[i];
        if (!s->NameOwnBlock) RebaseNames(r, s);
        r(s->Anim);
    }
    if (base->AnimTargetFrameTable != nullptr) {
        // One entry per animation set and frame: 3 sets and 20 frames make 60 pointers, and null
        // entries stay null.
        for (int i = 0; i < base->AnimSetNum * base->FrameNum; i++) r(base->AnimTargetFrameTable[i]);
    }
}

// Has to run before the other Rebase functions, because they reach the clone's records through the
// pointers moved here and would otherwise write into the source's. A texture array in its own
// block is not moved; DetachFromSource replaces it.
void RebaseBase(const REBASE& r, MV1_BASE_MODEL* base)
{
    r(base->NameW);
    r(base->FilePathW);
    r(base->DirectoryPath);
    r(base->ChangeDrawMaterialTable);
    r(base->ChangeMatrixTable);
    r(base->Frame);
    r(base->FirstTopFrame);
    r(base->LastTopFrame);
    r(base->FrameUseSkinBone);
    r(base->Material);
    r(base->Texture);
    r(base->Mesh);
    r(base->Light);
    r(base->SkinBone);
    r(base->SkinBoneUseFrame);
    r(base->Shape);
    r(base->ShapeMesh);
    r(base->PhysicsRigidBody);
    r(base->PhysicsJoint);
    r(base->TriangleList);
    r(base->TriangleListIndex);
    r(base->StringBuffer);
    r(base->StringBufferW);
    r(base->AnimKeyData);
    r(base->AnimKeySet);
    r(base->Anim);
    r(base->AnimSet);
    r(base->AnimTargetFrameTable);
}

// A null source counts as success and gives null; false means that the allocation failed, and then
// *out is null as well. The caller owns the new block.
bool DupBytes(const void* source, size_t bytes, void** out)
{
    *out = nullptr;
    if (source == nullptr) return true;
    *out = Memory_Alloc(bytes, HV_HERE);
    if (*out == nullptr) return false;
    Memory_Copy(*out, source, bytes);
    return true;
}

// Expects the two fields to hold the source's strings and replaces them with copies. Both are
// cleared first, so a failed allocation leaves null and not a string the source owns. Sizes
// include the terminator: a three-letter name takes 4 bytes, and 4 * sizeof(wchar_t) when wide.
bool DupNames(char** name, wchar_t** nameW)
{
    const char* a = *name;
    const wchar_t* w = *nameW;
    *name = nullptr;
    *nameW = nullptr;
    return DupBytes(a, a != nullptr ? String_Length(a) + 1 : 0, reinterpret_cast<void**>(name)) &&
           DupBytes(w, w != nullptr ? (String_LengthW(w) + 1) * sizeof(wchar_t) : 0, reinterpret_cast<void**>(nameW));
}

// Right after the copy: nothing the release of the clone frees may still belong to the source.
bool DetachFromSource(const REBASE& r, MV1_BASE_MODEL* clone, const MV1_BASE_MODEL* source)
{
    // A failure is remembered but does not stop the work, so that the remaining fields are
    // detached too before the half-made clone is deleted.
    bool ok = true;
    if (source->TextureOwnBlock) {
        clone->Texture = nullptr;
        clone->TextureOwnBlock = 0;
        void* copy = nullptr;
        ok = DupBytes(source->Texture, sizeof(MV1_BASE_TEXTURE) * static_cast<size_t>(source->TextureNum), &copy);
        clone->Texture = static_cast<MV1_BASE_TEXTURE*>(copy);
        clone->TextureOwnBlock = copy != nullptr ? 1 : 0;
        if (clone->Texture == nullptr) clone->TextureNum = 0;
    }
    for (int i = 0; i < clone->TextureNum; i++) {
        MV1_BASE_TEXTURE* t = &clone->Texture[i];
        // The copied record still names the source's graph, file paths and file images. Clearing
        // them keeps the clone from releasing these; MakeTextures later makes a graph for the
        // clone.
        t->GraphHandle = 0;
        t->DefaultTextureFlag = 0;
        t->UseUserGraphHandle = 0;
        t->UserGraphHandle = 0;
        t->OwnColorFilePath = 0;
        t->OwnAlphaFilePath = 0;
        t->ColorFilePath = nullptr;
        t->ColorFilePathW = nullptr;
        t->AlphaFilePath = nullptr;
        t->AlphaFilePathW = nullptr;
        t->ColorImage = nullptr;
        t->ColorImageSize = 0;
        t->AlphaImage = nullptr;
        t->AlphaImageSize = 0;
        // DupNames stands before && ok so that it runs even after an earlier failure; otherwise
        // this texture would keep the source's name pointers.
        if (t->NameOwnBlock) ok = DupNames(&t->Name, &t->NameW) && ok;
        else RebaseNames(r, t);
    }
    for (int i = 0; i < clone->AnimSetNum; i++) {
        MV1_BASE_ANIMSET* s = &clone->AnimSet[i];
        if (s->NameOwnBlock) ok = DupNames(&s->Name, &s->NameW) && ok;
    }
    for (int i = 0; i < clone->FrameNum; i++) clone->Frame[i].NormalOwnBlock = 0;
    for (int i = 0; i < clone->MeshNum; i++) clone->Mesh[i].VertexOwnBlock = 0;
    return ok;
}

// ---- The vertex block.

template <typename VISIT> void ForEachVertexArray(MV1_BASE_MODEL* base, VISIT visit)
{
    // Hands visit the area, the address of the array pointer, the size in bytes and whether it is
    // a position array. CopyVertexData measures in one pass and copies in another, so both must
    // see the same arrays and sizes; a new kind of vertex array has to be added here to be cloned.
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* t = &base->TriangleList[i];
        // The position area follows from the list's vertex type: type 2 goes to
        // MV1_VDATA_POSITION0 + 2, which is MV1_VDATA_POSITION2. A type above 3 would land in the
        // index area.
        visit(MV1_VDATA_POSITION0 + t->VertexType, reinterpret_cast<void**>(&t->NormalPosition),
              static_cast<size_t>(t->VertexNum) * t->PosUnitSize, true);
        visit(MV1_VDATA_LIST_VERTEX_INDEX, reinterpret_cast<void**>(&t->MeshVertexIndex),
              sizeof(int) * static_cast<size_t>(t->VertexNum), false);
    }
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* m = &base->Mesh[i];
        visit(MV1_VDATA_FACE, reinterpret_cast<void**>(&m->Face), sizeof(MV1_MESH_FACE) * static_cast<size_t>(m->FaceNum),
              false);
        visit(MV1_VDATA_MESH_VERTEX, reinterpret_cast<void**>(&m->Vertex),
              static_cast<size_t>(m->VertexNum) * m->VertUnitSize, false);
    }
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_BASE_FRAME* f = &base->Frame[i];
        visit(MV1_VDATA_NORMAL, reinterpret_cast<void**>(&f->Normal),
              sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(f->NormalNum), false);
        visit(MV1_VDATA_FRAME_POSITION, reinterpret_cast<void**>(&f->Position),
              static_cast<size_t>(f->PositionNum) * f->PosUnitSize, false);
    }
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        MV1_BASE_SHAPE_MESH* s = &base->ShapeMesh[i];
        visit(MV1_VDATA_SHAPE_VERTEX, reinterpret_cast<void**>(&s->Vertex),
              sizeof(MV1_BASE_SHAPE_VERTEX) * static_cast<size_t>(s->VertexNum), false);
    }
}

// Every vertex array of the clone copied from the source's arrays into one new block.
bool CopyVertexData(MV1_BASE_MODEL* clone)
{
    // The first pass adds up the bytes of each area, the second hands out consecutive places in
    // it. Lists of 100 and 50 vertices need 400 and 200 bytes of 4-byte mesh vertex indices, so
    // that area takes 600 bytes and the second list starts at byte 400.
    size_t sizes[MV1_VDATA_COUNT] = {};
    ForEachVertexArray(clone, [&](int area, void**, size_t bytes, bool) { sizes[area] += bytes; });
    MV1_VDATA_AREA areas[MV1_VDATA_COUNT] = {};
    size_t total = 0;
    clone->VertexBuffer = MV1_AllocVertexAreas(sizes, areas, &total);
    bool any = false;
    for (size_t s : sizes) any = any || s != 0;
    // A null block is an error only when something was asked for; a model without vertex data
    // passes with no block.
    if (any && clone->VertexBuffer == nullptr) {
        // Nothing may point at the source's arrays once this fails.
        ForEachVertexArray(clone, [](int, void** array, size_t, bool) { *array = nullptr; });
        return false;
    }
    ForEachVertexArray(clone, [&](int area, void** array, size_t bytes, bool aligned) {
        uint8_t* at = areas[area].Start + areas[area].Used;
        if (*array != nullptr && bytes != 0) {
            Memory_Copy(at, aligned ? MV1_AlignPositions(*array) : *array, bytes);
        }
        *array = areas[area].Start != nullptr ? at : nullptr;
        areas[area].Used += bytes;
    });
    clone->VertexBufferSize = static_cast<int>(total);
    MV1_PointVertexAreas(clone, areas);
    return true;
}

// Faces again from the triangle lists, three indices a face in list order.
void RebuildFaces(MV1_BASE_MODEL* base)
{
    // Runs after CopyVertexData, since it reads MeshVertexIndex and writes Face in the clone's
    // block. The face number runs on across a mesh's lists: lists of 6 and 3 indices fill faces 0
    // and 1, then 2.
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* mesh = &base->Mesh[i];
        int face = 0;
        for (int t = 0; t < mesh->TriangleListNum; t++) {
            const MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[t];
            // Indices left over after the last full triple are ignored, and FaceNum bounds the
            // writes because the array was sized by it.
            for (int k = 0; k + 2 < list->IndexNum && face < mesh->FaceNum; k += 3, face++) {
                MV1_MESH_FACE& out = mesh->Face[face];
                out.TriangleListType = list->VertexType;
                out.TriangleListIndex = static_cast<uint16_t>(t);
                for (int c = 0; c < 3; c++) {
                    // The index names a vertex of the list, and MeshVertexIndex turns that into a
                    // vertex of the mesh.
                    out.VertexIndex[c] = static_cast<uint32_t>(list->MeshVertexIndex[list->Index[k + c]]);
                }
            }
        }
    }
}

// Relies on both texture arrays having the same order. Stops at the first failure; textures not
// reached keep the graph handle 0 that DetachFromSource gave them.
bool MakeTextures(MV1_BASE_MODEL* clone, const MV1_BASE_MODEL* source)
{
    for (int i = 0; i < clone->TextureNum; i++) {
        MV1_BASE_TEXTURE* t = &clone->Texture[i];
        const MV1_BASE_TEXTURE* s = &source->Texture[i];
        // The graph comes from the file images the source keeps: a source that released them cannot be cloned.
        void* color = s->ColorImage;
        void* alpha = s->AlphaImage;
        int colorSize = s->ColorImageSize;
        int alphaSize = s->AlphaImageSize;
        int result = MV1_LoadTextureFiles(&color, &colorSize, &alpha, &alphaSize, &t->GraphHandle, &t->SemiTransFlag,
                                          &t->DefaultTextureFlag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, s->BumpMapFlag, s->BumpMapPixelDistance, s->ReverseImage,
                                          s->ZeroAlphaBmpOpaque, nullptr, 1, 0, 0, 0);
        if (result < 0) {
            if (t->GraphHandle < 0) t->GraphHandle = 0;
            Log_AddFormatW(L"MV1 CloneModel Error : Texture LoadError : %s\n", t->NameW != nullptr ? t->NameW : L"");
            return false;
        }
        QueryGraphSize(t->GraphHandle, &t->Width, &t->Height);
    }
    return true;
}

bool BuildClone(MV1_BASE_MODEL* clone, const MV1_BASE_MODEL* source)
{
    // The header belongs to the clone's own handle, so it is kept across the copy of the whole
    // record.
    HANDLE_HEADER header = clone->Header;
    Memory_Copy(clone, source, sizeof(MV1_BASE_MODEL));
    clone->Header = header;
    // The copy also took over the source's blocks, model list, reference count and chunk lists.
    // They are cleared before anything can fail, since deleting a failed clone must not reach
    // them.
    clone->DataBuffer = nullptr;
    clone->VertexBuffer = nullptr;
    clone->InstanceNum = 0;
    clone->FirstInstance = nullptr;
    clone->LastInstance = nullptr;
    clone->RefCount = 0;
    clone->MemChain = nullptr;
    clone->TotalVertexBufferNum = 0;
    clone->SetupVertexBuffer = 0;
    for (int k = 0; k < MV1_VERTEX_BUFFER_KINDS; k++) {
        clone->VertexBufferNum[k] = 0;
        clone->VertexBufferFirst[k] = nullptr;
        clone->VertexBufferLast[k] = nullptr;
    }
    clone->TextureOwnBlock = 0;
    size_t bytes = static_cast<size_t>(source->DataSize);
    // Asks for at least one byte, so that an empty data block is not mistaken for a failed
    // allocation.
    clone->DataBuffer = Memory_Alloc(bytes > 0 ? bytes : 1, HV_HERE);
    if (clone->DataBuffer == nullptr) {
        // An empty record: its release has nothing of the source's to free.
        Memory_Fill(reinterpret_cast<uint8_t*>(clone) + sizeof(HANDLE_HEADER), 0,
                    sizeof(MV1_BASE_MODEL) - sizeof(HANDLE_HEADER));
        return false;
    }
    Memory_Copy(clone->DataBuffer, source->DataBuffer, bytes);
    REBASE r{static_cast<const uint8_t*>(source->DataBuffer), bytes, static_cast<uint8_t*>(clone->DataBuffer)};
    RebaseBase(r, clone);
    RebaseFrames(r, clone);
    RebaseMeshes(r, clone);
    RebaseOthers(r, clone);
    bool detached = DetachFromSource(r, clone, source);
    // Vertex data is copied even when detaching failed: CopyVertexData replaces or clears each
    // array pointer, and without it the deletion would meet the source's arrays.
    if (!CopyVertexData(clone) || !detached) return false;
    if (!MakeTextures(clone, source)) return false;
    RebuildFaces(clone);
    MV1_SetupFrameBaseMatrices(clone);
    MV1_SetupMeshBaseSemiTransFlags(clone);
    if (clone->UseInstancedDraw) MV1_SetupInstancedDraw(clone);
    return true;
}

} // namespace

int MV1_CloneModelBase(int handle)
{
    MV1_BASE_MODEL* source = MV1_CheckModelBaseHandle(handle);
    if (source == nullptr) return -1;
    int made = MV1_AddModelBaseHandle(0);
    if (made < 0) return -1;
    // Adding a handle may move no records, but the source is looked up again to be sure it is still valid.
    source = MV1_CheckModelBaseHandle(handle);
    MV1_BASE_MODEL* clone = reinterpret_cast<MV1_BASE_MODEL*>(Handle_GetDataNoLock(made));
    bool ok = source != nullptr && clone != nullptr && BuildClone(clone, source);
    // This step and the next follow the load settings in force now, which may differ from those
    // the source was loaded with. Each runs only if all before it succeeded.
    if (ok && ModelState.Load.PositionOptimize) ok = MV1_OptimizeModelBaseVertices(made) == 0;
    if (ok && ModelState.Load.RecalcNormals) {
        ok = MV1_RecalcModelBaseNormals(made, ModelState.Load.SmoothingAngle, 0) == 0;
    }
    if (!ok) {
        MV1_DeleteModelBase(made);
        return -1;
    }
    // Comes after the optional steps, so that the lists are set up from their final vertices.
    for (int i = 0; i < clone->TriangleListNum; i++) {
        MV1_SetupTriangleListPositions(&clone->TriangleList[i]);
        MV1_SetupToonOutlineIndices(&clone->TriangleList[i]);
    }
    return made;
}

// Takes nothing but the base from the given model: the new model is made from the cloned base, so
// state set on the source model itself is not carried over. Gives the new model's handle, or -1.
int MV1CloneModel(int model)
{
    MV1_INST_MODEL* record = MV1_CheckModelHandle(model);
    if (record == nullptr) return -1;
    int base = MV1_CloneModelBase(record->BaseHandle);
    if (base < 0) return -1;
    MV1_Platform_SetupModelBaseVertexBuffer(base, 1, 0);
    int made = MV1_AddModelHandle(0);
    if (made >= 0 && MV1MakeModel(made, base, 0) == 0) return made;
    if (made >= 0) MV1_DeleteModel(made);
    MV1_DeleteModelBase(base);
    return -1;
}

} // namespace Harvo

// The mesh work the PMD and PMX loaders share: bone frames added parents
// first, one skin weight per bone from the vertices' bone slots, and the
// morph mesh that takes over every face a morph moves. No state.
// Calls: HvMathMatrix, HvModelLoaderVMD, HvModelMemChain, HvModelReadBuild.
#include "HvModelLoader.h"

#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

#include <cstring>

namespace Harvo {

namespace {

// MV1_LoaderMorphTables fills its tables with 0xFF bytes, so each entry starts out as this value.
// As the largest uint32_t it fails a "< targetNum" test and passes ">= targetNum", so an
// unnumbered vertex counts as no morph target without a check of its own.
const uint32_t NO_NUMBER = 0xFFFFFFFF;

// Returns false so that a caller can log and leave in one return statement.
bool Fail(const wchar_t* tag, const wchar_t* message)
{
    Log_AddFormatW(L"%s Load Error : %s\n", tag, message);
    return false;
}

bool FailArray(const wchar_t* tag, const wchar_t* what, const wchar_t* array)
{
    Log_AddFormatW(L"%s Load Error : %s%sを保存するメモリ領域の確保に失敗しました\n", tag, what, array);
    return false;
}

// Appends to mesh->SkinWeights without a bounds check, so the caller must keep the number of
// weights within that array. Data has room for the given entries but none are written here;
// callers fill it through DataNum++. The memory belongs to the model's chain and is not freed in
// this file.
MV1_READ_SKIN_WEIGHT* AddWeight(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, const MAT4& modelToBone, int frame,
                                uint32_t entries)
{
    MV1_READ_SKIN_WEIGHT* w = MV1_ReadModel_AddSkinWeight(model);
    if (w == nullptr) return nullptr;
    mesh->SkinWeights[mesh->SkinWeightNum++] = w;
    w->ModelLocalMatrix = modelToBone;
    w->TargetFrame = frame;
    w->Data = static_cast<MV1_READ_SKIN_WEIGHT_ONE*>(
        MV1_MemChainAlloc(sizeof(MV1_READ_SKIN_WEIGHT_ONE) * (entries > 0 ? entries : 1), &model->MemChain, HV_HERE));
    return w->Data != nullptr ? w : nullptr;
}

// Slot s names a bone of the model that no earlier slot of the vertex names.
bool FirstSlotOf(const MV1_LOADER_VERTEX_BONES& v, int s, uint32_t boneNum)
{
    // With bones {3, 3, -1, 5} and boneNum 6, slots 0 and 3 pass; slot 1 repeats bone 3 and slot 2
    // names none. The counting and the filling pass both use this test, so they agree on the
    // number of entries.
    int32_t b = v.Bone[s];
    if (b < 0 || static_cast<uint32_t>(b) >= boneNum) return false;
    for (int e = 0; e < s; e++) {
        if (v.Bone[e] == b) return false;
    }
    return true;
}

// A bone named in several slots of a vertex takes their weights together.
float SlotWeight(const MV1_LOADER_VERTEX_BONES& v, int32_t bone)
{
    // With bones {3, 3, -1, 5} and weights {0.5, 0.25, 0, 0.25}, bone 3 gets 0.75.
    float weight = 0.0f;
    for (int s = 0; s < 4; s++) {
        if (v.Bone[s] == bone) weight += v.Weight[s];
    }
    return weight;
}

// Gives a vertex the next free morph number on first sight and returns the same number afterwards.
// The two tables stay inverse for the vertices added here: NewVertexIndex goes old to new,
// MorphVertexList new to old.
uint32_t AddVertex(MV1_MORPH_TABLES* t, uint32_t vertex, uint32_t* count)
{
    if (t->NewVertexIndex[vertex] == NO_NUMBER) {
        t->NewVertexIndex[vertex] = *count;
        t->MorphVertexList[(*count)++] = vertex;
    }
    return t->NewVertexIndex[vertex];
}

bool CopyVertices(MV1_READ_MODEL* model, const MV1_READ_MESH* mesh, MV1_READ_MESH* morph, const uint32_t* newToOld,
                  uint32_t count, const wchar_t* tag)
{
    if (!MV1_LoaderMeshArrays(model, morph, count, 1, L"表情データの", tag)) return false;
    for (uint32_t e = 0; e < count; e++) {
        uint32_t old = newToOld[e];
        morph->Positions[e] = mesh->Positions[old];
        morph->PositionOutlineScale[e] = mesh->PositionOutlineScale[old];
        morph->Normals[e] = mesh->Normals[old];
        morph->UVs[0][e] = mesh->UVs[0][old];
    }
    return true;
}

// Two different tests decide where an entry goes. The morph mesh takes each vertex that has a new
// number, while the mesh drops only the targets, numbered below targetNum. With targetNum 2 and
// new numbers 0, 5 and NO_NUMBER, the morph weight gets the first two entries and the mesh keeps
// the last two, so the vertex numbered 5 is weighted in both.
bool SplitSkinWeights(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, MV1_READ_MESH* morph, const uint32_t* oldToNew,
                      uint32_t targetNum, const wchar_t* tag)
{
    int weights = mesh->SkinWeightNum;
    for (int i = 0; i < weights; i++) {
        MV1_READ_SKIN_WEIGHT* w = mesh->SkinWeights[i];
        uint32_t moved = 0;
        // Counts exactly the entries the copy loop below writes, as it sizes the new Data array.
        for (int d = 0; d < w->DataNum; d++) moved += oldToNew[w->Data[d].TargetVertex] != NO_NUMBER;
        if (moved != 0) {
            MV1_READ_SKIN_WEIGHT* mw = AddWeight(model, morph, w->ModelLocalMatrix, w->TargetFrame, moved);
            if (mw == nullptr) return Fail(tag, L"表情データ用スキニングメッシュウエイト値を格納するメモリ領域の確保に失敗しました");
            for (int d = 0; d < w->DataNum; d++) {
                uint32_t n = oldToNew[w->Data[d].TargetVertex];
                if (n != NO_NUMBER) mw->Data[mw->DataNum++] = {static_cast<int>(n), w->Data[d].Weight};
            }
        }
        // Morph targets now live in the morph mesh; the mesh keeps at least the last entry.
        int kept = 0;
        // Compacts in place: kept never passes d, so no unread entry is overwritten. It has to
        // follow the copy to the morph weight, which reads the full list.
        for (int d = 0; d < w->DataNum; d++) {
            bool outside = oldToNew[w->Data[d].TargetVertex] >= targetNum;
            if (outside || (d == w->DataNum - 1 && kept == 0)) w->Data[kept++] = w->Data[d];
        }
        w->DataNum = kept;
    }
    return true;
}

} // namespace

// Adds neither tag nor line break, unlike the file's own Fail; the message has to bring both.
bool MV1_LoaderFail(const wchar_t* message)
{
    Log_AddFormatW(message);
    return false;
}

// The format needs one conversion that takes an int, as the number is cast to int.
bool MV1_LoaderFailAt(const wchar_t* format, uint32_t number)
{
    Log_AddFormatW(format, static_cast<int>(number));
    return false;
}

bool MV1_LoaderMeshArrays(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, uint32_t count, int uvSets,
                          const wchar_t* what, const wchar_t* tag)
{
    // An empty mesh still gets arrays of one element, so the pointers are valid while the counts
    // stay 0.
    size_t n = count > 0 ? count : 1;
    // One block holds both arrays at 16 bytes a vertex: 12 for the position, 4 for the outline
    // scale. With 10 vertices the positions take bytes 0 to 119 and the scales 120 to 159.
    uint8_t* positions = static_cast<uint8_t*>(MV1_MemChainAlloc(n * 16, &model->MemChain, HV_HERE));
    if (positions == nullptr) return FailArray(tag, what, L"頂点座標");
    mesh->Positions = reinterpret_cast<VEC3*>(positions);
    mesh->PositionOutlineScale = reinterpret_cast<float*>(positions + n * sizeof(VEC3));
    mesh->Normals = static_cast<VEC3*>(MV1_MemChainAlloc(n * sizeof(VEC3), &model->MemChain, HV_HERE));
    if (mesh->Normals == nullptr) return FailArray(tag, what, L"頂点法線");
    mesh->PositionNum = mesh->NormalNum = static_cast<int>(count);
    for (int k = 0; k < uvSets; k++) {
        mesh->UVs[k] = static_cast<VEC4*>(MV1_MemChainAlloc(n * sizeof(VEC4), &model->MemChain, HV_HERE));
        if (mesh->UVs[k] == nullptr) return FailArray(tag, what, L"頂点テクスチャ座標");
        mesh->UVNum[k] = static_cast<int>(count);
    }
    return true;
}

// The callback must set frames[bone] before it returns true, since this loop reads frames to see
// which bones are done. The entries must all be null on entry, because made counts only bones
// added here. With parents {1, -1}, the first sweep skips bone 0 and adds bone 1, and the second
// adds bone 0.
bool MV1_LoaderAddBoneFrames(uint32_t boneNum, const int32_t* parents, MV1_READ_FRAME* const* frames,
                             bool (*add)(void* context, uint32_t bone), void* context, const wchar_t* tag)
{
    // The parents index frames below, so the range is checked for all bones before the first is
    // added; -1 means no parent.
    for (uint32_t i = 0; i < boneNum; i++) {
        if (parents[i] < -1 || parents[i] >= static_cast<int32_t>(boneNum)) return Fail(tag, L"ボーンの親番号が不正です");
    }
    uint32_t made = 0;
    while (made < boneNum) {
        uint32_t before = made;
        for (uint32_t i = 0; i < boneNum; i++) {
            if (frames[i] != nullptr || (parents[i] >= 0 && frames[parents[i]] == nullptr)) continue;
            if (!add(context, i)) return false;
            made++;
        }
        // Bones that wait on each other, or a bone that is its own parent, never become ready.
        // Without this test the outer loop would not end.
        if (made == before) return Fail(tag, L"ボーンの親子関係が循環しています");
    }
    return true;
}

// Counts the entries per bone, creates a weight of that exact size for each bone in use, then
// fills them. The weights of a vertex are taken as they come and are not normalised.
bool MV1_LoaderBuildSkinWeights(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, const MV1_LOADER_VERTEX_BONES* vertices,
                                uint32_t vertexNum, MV1_READ_FRAME* const* boneFrames, uint32_t boneNum,
                                const wchar_t* tag)
{
    // A bone yields at most one skin weight, so this limit bounds what AddWeight appends to the
    // mesh.
    if (boneNum > MV1_READ_MAX_MESH_SKINWEIGHT_NUM) return Fail(tag, L"ボーンの数が多すぎます");
    // Counting relies on the zero fill, and the extra element keeps the size above zero for a
    // model without bones.
    uint32_t* counts = static_cast<uint32_t*>(Memory_AllocZero(sizeof(uint32_t) * (boneNum + 1), HV_HERE));
    MV1_READ_SKIN_WEIGHT** weights =
        static_cast<MV1_READ_SKIN_WEIGHT**>(Memory_AllocZero(sizeof(MV1_READ_SKIN_WEIGHT*) * (boneNum + 1), HV_HERE));
    bool ok = counts != nullptr && weights != nullptr;
    for (uint32_t v = 0; ok && v < vertexNum; v++) {
        for (int s = 0; s < 4; s++) {
            if (FirstSlotOf(vertices[v], s, boneNum)) counts[vertices[v].Bone[s]]++;
        }
    }
    for (uint32_t i = 0; ok && i < boneNum; i++) {
        if (counts[i] == 0) continue;
        const VEC3& p = boneFrames[i]->LoaderPosition;
        MAT4 modelToBone;
        // Takes a model position to one relative to the bone, by translation alone: for a bone at
        // (0, 10, 0), a vertex at (0, 12, 0) becomes (0, 2, 0).
        Mat4TranslationOut(&modelToBone, -p.x, -p.y, -p.z);
        weights[i] = AddWeight(model, mesh, modelToBone, boneFrames[i]->Index, counts[i]);
        ok = weights[i] != nullptr;
    }
    // One pass over the vertices keeps every bone's entries in vertex order.
    for (uint32_t v = 0; ok && v < vertexNum; v++) {
        for (int s = 0; s < 4; s++) {
            int32_t b = vertices[v].Bone[s];
            if (!FirstSlotOf(vertices[v], s, boneNum)) continue;
            MV1_READ_SKIN_WEIGHT* w = weights[b];
            w->Data[w->DataNum++] = {static_cast<int>(v), SlotWeight(vertices[v], b)};
        }
    }
    // Failures above only clear ok, so both temporary arrays are released on either outcome.
    Memory_Free(counts);
    Memory_Free(weights);
    return ok ? true : Fail(tag, L"スキニングメッシュウエイト値を格納するメモリ領域の確保に失敗しました");
}

// The tables in t all point into the one returned block. The caller owns it, and freeing it ends
// all six together.
uint32_t* MV1_LoaderMorphTables(uint32_t vertexNum, uint32_t targetNum, uint32_t faceNum, uint32_t materialNum,
                                MV1_MORPH_TABLES* t, const wchar_t* tag)
{
    // Faces of a mesh without materials still name material 0; targets may repeat a vertex.
    uint64_t v = vertexNum, f = faceNum, m = materialNum > 0 ? materialNum : 1;
    // Summed in 64 bits so that large counts do not wrap. With 4 vertices, 2 targets, 3 faces and
    // 1 material it is 4 + 6 + 6 + 2 = 18 entries.
    uint64_t entries = v + (v + targetNum) + 2 * f + 2 * m;
    uint32_t* block = static_cast<uint32_t*>(Memory_Alloc(entries * sizeof(uint32_t), HV_HERE));
    if (block == nullptr) {
        Fail(tag, L"一時保存用の頂点データを格納するメモリ領域の確保に失敗しました");
        return nullptr;
    }
    std::memset(block, 0xFF, entries * sizeof(uint32_t));
    t->NewVertexIndex = block;
    t->MorphVertexList = t->NewVertexIndex + v;
    t->NewFaceIndex = t->MorphVertexList + v + targetNum;
    t->MorphFaceList = t->NewFaceIndex + f;
    t->NewMaterialIndex = t->MorphFaceList + f;
    t->MorphMaterialList = t->NewMaterialIndex + m;
    return block;
}

// Before the call, the caller must have entered the targets in NewVertexIndex and in the first
// targetNum places of MorphVertexList; this function numbers the other vertices from there. The
// mesh loses faces and skin entries but keeps its vertex arrays, so its old indices stay valid.
bool MV1_LoaderSplitMorphMesh(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, MV1_READ_MESH* morph, MV1_MORPH_TABLES* t,
                              uint32_t targetNum, const wchar_t* tag)
{
    uint32_t vertices = targetNum, faces = 0, materials = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        const MV1_READ_FACE* face = &mesh->Faces[f];
        bool touched = false;
        // Tests for targets only, not for any numbered vertex. With targetNum 2, a face of target
        // a with b and c numbers those 2 and 3; a later face of b, c and d stays in the mesh. A
        // plain "has a number" test would spread the morph mesh across connected faces.
        for (int k = 0; k < 3; k++) touched = touched || t->NewVertexIndex[face->VertexIndex[k]] < targetNum;
        if (!touched) continue;
        uint32_t mi = static_cast<uint32_t>(face->MaterialIndex);
        if (t->NewMaterialIndex[mi] == NO_NUMBER) {
            t->NewMaterialIndex[mi] = materials;
            t->MorphMaterialList[materials++] = mi;
        }
        t->NewFaceIndex[f] = faces;
        t->MorphFaceList[faces++] = static_cast<uint32_t>(f);
        for (int k = 0; k < 3; k++) AddVertex(t, static_cast<uint32_t>(face->VertexIndex[k]), &vertices);
    }
    // A mesh without materials gives a morph mesh without them, although its faces were numbered
    // through material 0.
    morph->MaterialNum = mesh->MaterialNum > 0 ? static_cast<int>(materials) : 0;
    for (int k = 0; k < morph->MaterialNum; k++) morph->Materials[k] = mesh->Materials[t->MorphMaterialList[k]];
    if (MV1_ReadModel_SetupMeshFaces(model, morph, static_cast<int>(faces), 3) < 0)
        return Fail(tag, L"表情データの面情報を保存するメモリ領域の確保に失敗しました");
    if (!CopyVertices(model, mesh, morph, t->MorphVertexList, vertices, tag)) return false;
    for (uint32_t k = 0; k < faces; k++) {
        const MV1_READ_FACE* old = &mesh->Faces[t->MorphFaceList[k]];
        MV1_READ_FACE* face = &morph->Faces[k];
        face->IndexNum = 3;
        for (int c = 0; c < 3; c++) {
            int n = static_cast<int>(t->NewVertexIndex[old->VertexIndex[c]]);
            // One index serves all three because CopyVertices fills positions, normals and UVs in
            // the same order.
            face->VertexIndex[c] = face->NormalIndex[c] = face->UVIndex[0][c] = n;
        }
        face->MaterialIndex = static_cast<int>(t->NewMaterialIndex[old->MaterialIndex]);
    }
    // Must come after the morph faces are built: MorphFaceList holds positions in the uncompacted
    // face array.
    int kept = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        if (t->NewFaceIndex[f] == NO_NUMBER) mesh->Faces[kept++] = mesh->Faces[f];
    }
    mesh->FaceNum = kept;
    return SplitSkinWeights(model, mesh, morph, t->NewVertexIndex, targetNum, tag);
}

// ---- Motions beside the model (or under the name the application set).

namespace {

// One search for motion files 0, 1, ... under a name and directory; counter numbers the animation sets.
void BakeMotionsOf(const MV1_LOAD_PARAM* p, const wchar_t* name, const wchar_t* directory, MV1_LOADER_BAKE_FUNC bake,
                   void* context, int* counter)
{
    float baseGravity = p->PhysicsGravitySet ? p->PhysicsGravity : -122.5f;
    int nameLength = static_cast<int>(String_LengthW(name));
    // The search ends at the first number that does not load, so a gap in the numbering hides the
    // files after it.
    for (int n = 0;; n++) {
        MV1_VMD_MOTION_OPTIONS options = {};
        options.BaseGravity = &baseGravity;
        void* image = nullptr;
        int size = 0;
        if (MV1_VMD_LoadMotionFile(&image, &size, n, p->FileCallbacks, name, nameLength, directory, &options) == 0) return;
        // A gravity given in the options wins, then a table entry numbered 0 to 255, then the base
        // gravity along Y.
        VEC3 gravity = options.GravityEnable   ? VEC3{options.Gravity[0], options.Gravity[1], options.Gravity[2]}
                       : options.GravityNo >= 0 && options.GravityNo < 256 ? p->AnimBakeGravity[options.GravityNo]
                                                                            : VEC3{0.0f, baseGravity, 0.0f};
        int baked = bake(context, *counter, image, size, &options, gravity);
        // The image is released before the result of bake is tested, so a failed bake releases it
        // too; bake must not keep the pointer. The way of release depends on whether a directory
        // was given.
        if (directory != nullptr) Memory_Free(image);
        else if (p->FileCallbacks != nullptr && p->FileCallbacks->FileReleaseFunc != nullptr)
            p->FileCallbacks->FileReleaseFunc(image, p->FileCallbacks->FileUserData);
        // A non-zero result ends this search without using up the number, so the next search
        // starts with it.
        if (baked != 0) return;
        (*counter)++;
    }
}

} // namespace

void MV1_LoaderBakeMotions(const MV1_LOAD_PARAM* param, MV1_LOADER_BAKE_FUNC bake, void* context)
{
    // Shared by both searches so that set numbers run on: if the first bakes sets 0 and 1, the
    // second starts at 2.
    int counter = 0;
    if (param->AnimFilePathSet) BakeMotionsOf(param, param->AnimFileStem, param->AnimFileDirectory, bake, context, &counter);
    BakeMotionsOf(param, param->FileName, param->Directory, bake, context, &counter);
}

} // namespace Harvo

// Reference polygons (flat copies of a model's, frame's or mesh's triangles in
// local or world coordinates), the hit grid over a world positions-only list
// and the hit checks that walk it. State: the lists and grids hang off their
// owners; the one shared bit buffer lives in ModelState.
// Calls: HvGraphicsDraw2D, HvMath, HvMathHit, HvModel, HvModelFrame, HvModelMatrix.
#include "HvModel.h"
#include "Public/HarvoModelApi.h"

#include "HvGraphics.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelMatrix.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

// Both corners of an empty list's bounds get this value, which makes its extent zero on the three
// axes.
const float EMPTY_BOUND = -9999999827968.0f;

// The owner a frame and mesh index select, with its list slots.
struct REF_OWNER {
    // With Frame and Mesh both null, the model itself is the owner.
    MV1_INST_MODEL* Model = nullptr;
    MV1_INST_FRAME* Frame = nullptr; // the frame owner
    MV1_INST_MESH* Mesh = nullptr;   // the mesh owner
    // Points at the owner's own array, so a list stored through it belongs to the model, frame or
    // mesh. Models and frames have four slots, meshes two.
    MV1_REF_POLY_LIST** Lists = nullptr;
    uint8_t* State = nullptr;
    MV1_HIT_INFO** Hit = nullptr;
};

// Two negative indexes select the model, a negative mesh index alone selects the frame, and
// otherwise a mesh is selected. Returns false for a bad handle or an index past the end.
bool SelectOwner(int handle, int frameIndex, int meshIndex, REF_OWNER* owner)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return false;
    MV1_BASE_MODEL* base = model->Base;
    owner->Model = model;
    if (frameIndex < 0 && meshIndex < 0) {
        owner->Lists = model->RefPolys;
        owner->State = &model->RefPolyState;
        owner->Hit = &model->HitInfo;
        return true;
    }
    if (meshIndex < 0) {
        if (frameIndex >= base->FrameNum) return false;
        MV1_INST_FRAME* frame = &model->Frames[frameIndex];
        owner->Frame = frame;
        owner->Lists = frame->RefPolys;
        owner->State = &frame->RefPolyState;
        owner->Hit = &frame->HitInfo;
        return true;
    }
    MV1_INST_MESH* mesh = nullptr;
    // With a valid frame, meshIndex counts within that frame. With a frame index out of range,
    // negative or too large, it counts over the meshes of the whole model.
    if (frameIndex >= 0 && frameIndex < base->FrameNum) {
        if (meshIndex >= base->Frame[frameIndex].MeshNum) return false;
        mesh = model->Frames[frameIndex].FirstMesh + meshIndex;
    } else {
        if (meshIndex >= base->MeshNum) return false;
        mesh = &model->Meshes[meshIndex];
    }
    owner->Mesh = mesh;
    owner->Lists = mesh->RefPolys;
    owner->State = &mesh->RefPolyState;
    owner->Hit = &mesh->HitInfo;
    return true;
}

// A mesh has slot 0 for local and 1 for world. A model or frame has 0 for local full, 1 for local
// positions, 2 for world full and 3 for world positions.
int ListSlot(const REF_OWNER& owner, bool world, bool positions)
{
    if (owner.Mesh != nullptr) return world ? 1 : 0;
    return (world ? 2 : 0) + (positions ? 1 : 0);
}

uint8_t ListBit(const REF_OWNER& owner, bool world, bool positions)
{
    // A mesh has no positions-only list, so its bit is that of the full list whatever the caller
    // asked for.
    return MV1_RefPolyBit(world ? 1 : 0, owner.Mesh != nullptr ? 0 : (positions ? 1 : 0));
}

// ---- Capacities.

void CountMesh(const MV1_BASE_MESH* mesh, bool positions, int* polygons, int* vertices)
{
    // Vertices are not counted here, because the meshes of a frame share its positions; CountFrame
    // adds those once.
    if (positions) {
        *polygons += mesh->FaceNum;
        return;
    }
    // Full lists keep the vertices of each triangle list apart, so corners shared between two
    // lists are counted in both.
    for (int t = 0; t < mesh->TriangleListNum; t++) {
        *polygons += mesh->TriangleList[t].IndexNum / 3;
        *vertices += mesh->TriangleList[t].VertexNum;
    }
}

// For positions only, a frame with 18 positions and two meshes of 10 and 20 faces needs 30
// polygons and 18 vertices.
void CountFrame(const MV1_BASE_FRAME* frame, bool positions, int* polygons, int* vertices)
{
    for (int m = 0; m < frame->MeshNum; m++) CountMesh(&frame->Mesh[m], positions, polygons, vertices);
    if (positions) *vertices += frame->PositionNum;
}

// ---- Collecting.

void AddPolygon(MV1_REF_POLY_LIST* list, const MV1_BASE_MODEL* base, const MV1_BASE_MESH* mesh, int frameLocal,
                int v0, int v1, int v2)
{
    // There is no capacity test here: the block was sized by CountMesh and CountFrame, so the
    // collecting loops must not add more polygons than those count.
    MV1_REF_POLY* poly = &list->Polygons[list->PolygonCount++];
    poly->FrameIndex = static_cast<int16_t>(mesh->Container->Index);
    // Mesh and material numbers come from the distance to the start of the base arrays, and a mesh
    // without a material gets 0. They are stored in 16 bits.
    poly->MeshIndex = static_cast<int16_t>(mesh - base->Mesh);
    poly->MaterialIndex = static_cast<int16_t>(mesh->Material != nullptr ? mesh->Material - base->Material : 0);
    poly->FrameLocal = static_cast<int16_t>(frameLocal);
    poly->VertexIndex[0] = v0;
    poly->VertexIndex[1] = v1;
    poly->VertexIndex[2] = v2;
}

// Writes the polygons and the parts of the vertices that don't depend on the pose. For a world
// list, positions and normals are left to UpdateListVertices.
void CollectMeshFull(MV1_REF_POLY_LIST* list, const MV1_BASE_MODEL* base, const MV1_BASE_MESH* mesh, int frameLocal,
                     bool world)
{
    // At most two UV sets are copied, even if the mesh has more.
    int uvSets = mesh->UVSetUnitNum < 2 ? mesh->UVSetUnitNum : 2;
    for (int t = 0; t < mesh->TriangleListNum; t++) {
        const MV1_BASE_TRIANGLE_LIST* tl = &mesh->TriangleList[t];
        // Indexes in a triangle list start at 0, so they are shifted by the vertices already
        // collected. After a list of 4 vertices, index 2 of the next list becomes vertex 6.
        int first = list->VertexCount;
        // An incomplete last triangle is dropped, in step with the count: 7 indexes give 7 / 3 = 2
        // triangles.
        for (int i = 0; i + 2 < tl->IndexNum; i += 3) {
            AddPolygon(list, base, mesh, frameLocal, first + tl->Index[i], first + tl->Index[i + 1],
                       first + tl->Index[i + 2]);
        }
        const uint8_t* records = MV1_AlignPositions(tl->NormalPosition);
        int offset = MV1_RecordPositionOffset(tl->VertexType);
        int normalOffset = tl->VertexType == 0 || tl->VertexType == 3 ? 16 : 32;
        for (int v = 0; v < tl->VertexNum; v++) {
            MV1_REF_VERTEX* out = &list->Vertices[first + v];
            int meshVertex = tl->MeshVertexIndex[v];
            // A vertex with no valid source in the mesh keeps the zero colours and UVs of the
            // freshly cleared block.
            if (meshVertex >= 0 && meshVertex < mesh->VertexNum) {
                MV1_MESH_VERTEX* source = MV1_MeshVertex(mesh, meshVertex);
                Memory_Copy(out->DiffuseColor, source->DiffuseColor, 4);
                Memory_Copy(out->SpecularColor, source->SpecularColor, 4);
                const float* uv = MV1_VertexUV(source);
                for (int s = 0; s < uvSets; s++) {
                    // The sets lie UVUnitNum floats apart, of which the first two are taken. With
                    // 4 floats per set, set 1 is read from floats 4 and 5.
                    out->UV[s][0] = uv[s * mesh->UVUnitNum];
                    out->UV[s][1] = uv[s * mesh->UVUnitNum + 1];
                }
            }
            if (!world) {
                const uint8_t* record = records + static_cast<size_t>(v) * tl->PosUnitSize;
                Memory_Copy(&out->Position, record + offset, sizeof(VEC3));
                Memory_Copy(&out->Normal, record + normalOffset, sizeof(VEC3));
            }
        }
        // Raised after the loop, since first must stay the start of this triangle list while its
        // vertices are written.
        list->VertexCount += tl->VertexNum;
    }
}

// Positions are shared by the frame's meshes, so the polygons refer to frame positions through
// each mesh vertex's PositionIndex.
void CollectFramePositions(MV1_REF_POLY_LIST* list, const MV1_BASE_MODEL* base, const MV1_BASE_FRAME* frame,
                           int frameLocal, bool world)
{
    int first = list->VertexCount;
    for (int m = 0; m < frame->MeshNum; m++) {
        const MV1_BASE_MESH* mesh = &frame->Mesh[m];
        for (int f = 0; f < mesh->FaceNum; f++) {
            const MV1_MESH_FACE* face = &mesh->Face[f];
            int corner[3];
            for (int k = 0; k < 3; k++) {
                uint32_t vertex = face->VertexIndex[k];
                // The unsigned comparison rejects any index past the mesh's vertices, and such a
                // corner falls back to the frame's position 0.
                corner[k] = vertex < static_cast<uint32_t>(mesh->VertexNum)
                                ? MV1_MeshVertex(mesh, static_cast<int>(vertex))->PositionIndex
                                : 0;
            }
            AddPolygon(list, base, mesh, frameLocal, first + corner[0], first + corner[1], first + corner[2]);
        }
    }
    if (!world) {
        for (int p = 0; p < frame->PositionNum; p++) {
            list->Vertices[first + p].Position = MV1_FramePosition(frame, p)->Position;
        }
    }
    list->VertexCount += frame->PositionNum;
}

// The order of meshes, triangle lists and positions must match UpdateFrameVertices. A refill
// rewrites the vertices from index 0 but leaves the polygons and their indexes as collected here.
void CollectFrame(MV1_REF_POLY_LIST* list, const MV1_BASE_MODEL* base, const MV1_BASE_FRAME* frame, int frameLocal,
                  bool world, bool positions)
{
    if (positions) {
        CollectFramePositions(list, base, frame, frameLocal, world);
        return;
    }
    for (int m = 0; m < frame->MeshNum; m++) CollectMeshFull(list, base, &frame->Mesh[m], frameLocal, world);
}

// ---- World vertices.

// The skin bone's matrix and frame, or null for a number that names no bone of the frame.
const MATRIX4X4CT* SkinBone(const MV1_INST_FRAME* frame, int skinBone, int* boneFrame)
{
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    if (skinBone < 0 || skinBone >= base->SkinBoneNum || frame->SkinBoneMatrixRefs == nullptr) return nullptr;
    // Written only when the bone is valid, so the caller's default frame survives a failure.
    if (boneFrame != nullptr) *boneFrame = base->SkinBone[skinBone]->BoneFrame;
    return frame->SkinBoneMatrixRefs[skinBone];
}

// Blends up to count (bone, weight) pairs; false when no pair names a bone.
bool BlendSlots(const MV1_INST_FRAME* frame, const MV1_SKINBONE_BLEND* pairs, int count, MATRIX4X4CT* out,
                int* dominantFrame)
{
    // The owning frame is the answer until a bone is found.
    int bestFrame = frame->BaseFrame->Index;
    float bestWeight = 0;
    bool any = false;
    // A first pair of full weight decides alone: its matrix is copied and the remaining pairs are
    // not looked at.
    if (count > 0 && pairs[0].BoneWeight == 1.0f) {
        const MATRIX4X4CT* m = SkinBone(frame, pairs[0].BoneIndex, &bestFrame);
        if (m == nullptr) return false;
        Matrix4X4CT_Copy(out, m);
        *dominantFrame = bestFrame;
        return true;
    }
    Memory_Fill(out, 0, sizeof *out);
    for (int k = 0; k < count; k++) {
        float weight = pairs[k].BoneWeight;
        if (k > 0 && weight == 0.0f) continue;
        int boneFrame = 0;
        const MATRIX4X4CT* m = SkinBone(frame, pairs[k].BoneIndex, &boneFrame);
        if (m == nullptr) continue;
        // The first valid bone sets the matrix and later ones add to it, each scaled by its
        // weight.
        if (!any) {
            Matrix4X4CT_SetScaled(out, m, weight);
        } else {
            Matrix4X4CT_AddScaled(out, m, weight);
        }
        // The frame reported for the vertex is that of the heaviest bone. Weights 0.3, 0.5 and 0.2
        // give the second bone's frame; on a tie the earlier one stays.
        if (!any || weight > bestWeight) {
            bestWeight = weight;
            bestFrame = boneFrame;
        }
        any = true;
    }
    *dominantFrame = bestFrame;
    return any;
}

// The pairs up to max that come before the first bone of -1.
int CountPairs(const MV1_SKINBONE_BLEND* pairs, int max)
{
    int count = 0;
    while (count < max && pairs[count].BoneIndex != -1) count++;
    return count;
}

// Transforms one triangle list into world space and writes it at VertexCount, which it then
// advances. The caller must set the count to 0 before the first list and go through the lists in
// collecting order.
void UpdateListVertices(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* tl, MV1_REF_POLY_LIST* list)
{
    const uint8_t* records = MV1_AlignPositions(tl->NormalPosition);
    int offset = MV1_RecordPositionOffset(tl->VertexType);
    int normalOffset = tl->VertexType == 0 || tl->VertexType == 3 ? 16 : 32;
    for (int v = 0; v < tl->VertexNum; v++) {
        const uint8_t* record = records + static_cast<size_t>(v) * tl->PosUnitSize;
        MV1_REF_VERTEX* out = &list->Vertices[list->VertexCount + v];
        VEC3 position, normal;
        Memory_Copy(&position, record + offset, sizeof position);
        Memory_Copy(&normal, record + normalOffset, sizeof normal);
        MATRIX4X4CT blend;
        // Rigid vertices, and skinned ones whose pairs name no usable bone, follow the frame's own
        // matrix.
        const MATRIX4X4CT* matrix = &frame->LocalWorldMatrix;
        int dominant = frame->BaseFrame->Index;
        MV1_SKINBONE_BLEND slots[8];
        const MV1_SKINBONE_BLEND* pairs = slots;
        int count = 0;
        if (tl->VertexType == 1 || tl->VertexType == 2) {
            // Type 1 records carry 4 weights and type 2 records 8, stored as floats from the start
            // of the record.
            count = tl->VertexType == 1 ? 4 : 8;
            const float* w = reinterpret_cast<const float*>(record);
            for (int k = 0; k < count; k++) {
                // The bone bytes sit in two groups of four: weight 2 takes its bone from byte 46,
                // weight 5 from byte 61.
                int byte = k < 4 ? record[44 + k] : record[60 + k - 4];
                // Bone bytes come from the file: one outside the list's bone table names no bone.
                slots[k] = MV1_SKINBONE_BLEND{byte < tl->UseBoneNum ? tl->UseBone[byte] : -1, w[k]};
            }
        } else if (tl->VertexType == 3) {
            // Type 3 records hold ready pairs from byte 32 on, whose bone numbers are used without
            // going through UseBone.
            pairs = reinterpret_cast<const MV1_SKINBONE_BLEND*>(record + 32);
            count = CountPairs(pairs, tl->MaxBoneNum);
        }
        // The matrix pointer moves to the blend only on success, so a partly filled blend is never
        // used.
        if (count > 0 && BlendSlots(frame, pairs, count, &blend, &dominant)) matrix = &blend;
        Matrix4X4CT_TransformVector(&out->Position, &position, matrix);
        Matrix4X4CT_TransformNormal(&out->Normal, &normal, matrix);
        out->FrameIndex = dominant;
    }
    list->VertexCount += tl->VertexNum;
}

void UpdateFramePositions(const MV1_INST_FRAME* frame, MV1_REF_POLY_LIST* list)
{
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    // A record is a 12-byte position followed by 8-byte bone and weight pairs, so a size of 44
    // leaves room for (44 - 12) / 8 = 4 pairs.
    int pairCount = (base->PosUnitSize - 12) / 8;
    for (int p = 0; p < base->PositionNum; p++) {
        MV1_MESH_POSITION* record = MV1_FramePosition(base, p);
        const MV1_SKINBONE_BLEND* pairs = MV1_PositionBlend(record);
        int count = CountPairs(pairs, pairCount);
        MV1_REF_VERTEX* out = &list->Vertices[list->VertexCount + p];
        MATRIX4X4CT blend;
        const MATRIX4X4CT* matrix = &frame->LocalWorldMatrix;
        int dominant = base->Index;
        if (count > 0 && BlendSlots(frame, pairs, count, &blend, &dominant)) matrix = &blend;
        Matrix4X4CT_TransformVector(&out->Position, &record->Position, matrix);
        // Positions-only vertices get their position and frame here; their normals and colours are
        // not filled.
        out->FrameIndex = dominant;
    }
    list->VertexCount += base->PositionNum;
}

void UpdateFrameVertices(const MV1_INST_FRAME* frame, bool positions, MV1_REF_POLY_LIST* list)
{
    if (positions) {
        UpdateFramePositions(frame, list);
        return;
    }
    const MV1_BASE_FRAME* base = frame->BaseFrame;
    for (int m = 0; m < base->MeshNum; m++) {
        const MV1_BASE_MESH* mesh = &base->Mesh[m];
        for (int t = 0; t < mesh->TriangleListNum; t++) UpdateListVertices(frame, &mesh->TriangleList[t], list);
    }
}

// Computes a box for each polygon and one for the whole list. The list's box is taken from polygon
// corners, so a vertex that no polygon uses does not widen it.
void UpdateBounds(MV1_REF_POLY_LIST* list)
{
    if (list->PolygonCount == 0) {
        list->MinPosition = list->MaxPosition = VEC3{EMPTY_BOUND, EMPTY_BOUND, EMPTY_BOUND};
        return;
    }
    // Starting from a real corner rather than from zero keeps the origin out of the box when the
    // model lies away from it.
    list->MinPosition = list->MaxPosition = list->Vertices[list->Polygons[0].VertexIndex[0]].Position;
    for (int i = 0; i < list->PolygonCount; i++) {
        MV1_REF_POLY* poly = &list->Polygons[i];
        VEC3 lo = list->Vertices[poly->VertexIndex[0]].Position, hi = lo;
        for (int k = 1; k < 3; k++) {
            VEC3 p = list->Vertices[poly->VertexIndex[k]].Position;
            lo = VEC3{p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
            hi = VEC3{p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
        }
        poly->MinPosition = lo;
        poly->MaxPosition = hi;
        VEC3& mn = list->MinPosition;
        VEC3& mx = list->MaxPosition;
        if (lo.x < mn.x) mn.x = lo.x;
        if (lo.y < mn.y) mn.y = lo.y;
        if (lo.z < mn.z) mn.z = lo.z;
        if (hi.x > mx.x) mx.x = hi.x;
        if (hi.y > mx.y) mx.y = hi.y;
        if (hi.z > mx.z) mx.z = hi.z;
    }
}

// Creates the selected list when absent; false on an allocation failure.
bool CreateList(const REF_OWNER& owner, bool world, bool positions, bool* created)
{
    // A mesh has no positions-only list, so the request is turned into one for its full list.
    positions = positions && owner.Mesh == nullptr;
    // A reference into the owner's array, so the assignment at the end stores the list with its
    // owner.
    MV1_REF_POLY_LIST*& slot = owner.Lists[ListSlot(owner, world, positions)];
    *created = false;
    if (slot != nullptr) return true;
    MV1_BASE_MODEL* base = owner.Model->Base;
    int polygons = 0, vertices = 0;
    if (owner.Mesh != nullptr) {
        CountMesh(owner.Mesh->BaseMesh, false, &polygons, &vertices);
    } else if (owner.Frame != nullptr) {
        CountFrame(owner.Frame->BaseFrame, positions, &polygons, &vertices);
    } else {
        for (int f = 0; f < base->FrameNum; f++) CountFrame(&base->Frame[f], positions, &polygons, &vertices);
    }
    // Header, polygons and vertices share one block, so a single free releases the list and the
    // two pointers must not be freed on their own.
    size_t bytes = sizeof(MV1_REF_POLY_LIST) + sizeof(MV1_REF_POLY) * static_cast<size_t>(polygons) +
                   sizeof(MV1_REF_VERTEX) * static_cast<size_t>(vertices);
    MV1_REF_POLY_LIST* list = static_cast<MV1_REF_POLY_LIST*>(Memory_AllocZero(bytes, HV_HERE));
    if (list == nullptr) {
        Log_AddTextW(L"参照用ポリゴンを格納するメモリ領域の確保に失敗しました\n");
        return false;
    }
    list->Polygons = reinterpret_cast<MV1_REF_POLY*>(list + 1);
    list->Vertices = reinterpret_cast<MV1_REF_VERTEX*>(list->Polygons + polygons);
    if (owner.Mesh != nullptr) {
        // FrameLocal becomes 1 in the list of a mesh or a frame and 0 in the list of a whole
        // model.
        CollectMeshFull(list, base, owner.Mesh->BaseMesh, 1, world);
    } else if (owner.Frame != nullptr) {
        CollectFrame(list, base, owner.Frame->BaseFrame, 1, world, positions);
    } else {
        for (int f = 0; f < base->FrameNum; f++) CollectFrame(list, base, &base->Frame[f], 0, world, positions);
    }
    // A world list has no positions yet; RefreshList computes its bounds once it has transformed
    // the vertices.
    if (!world) UpdateBounds(list);
    slot = list;
    *created = true;
    return true;
}

// Creates the list if needed and brings it up to date. Returns 0 on success, also when there was
// nothing to do, and -1 when the list could not be allocated.
int RefreshList(const REF_OWNER& owner, bool world, bool positions)
{
    positions = positions && owner.Mesh == nullptr;
    MV1_INST_MODEL* model = owner.Model;
    // The back-end gets the camera as for a model draw; the world stays the caller's.
    Graphics_BeginDraw3D(1);
    // This must come before the state is tested, because updating the matrices is what clears the
    // world bits of lists that have gone stale.
    if (!model->MatrixValid) MV1_UpdateFrameMatrices(model, 0);
    bool created = false;
    if (!CreateList(owner, world, positions, &created)) return -1;
    uint8_t bit = ListBit(owner, world, positions);
    // A set bit means the contents are current. Local bits survive pose changes, so a local list
    // is normally filled once.
    if (*owner.State & bit) return 0;
    *owner.State |= bit;
    MV1_REF_POLY_LIST* list = owner.Lists[ListSlot(owner, world, positions)];
    bool refilled = false;
    if (world) {
        *owner.State &= static_cast<uint8_t>(~MV1_HIT_INFO_CURRENT);
        // Restarts the refill at the first vertex. PolygonCount stays, because the triangles
        // themselves don't change with the pose.
        list->VertexCount = 0;
        if (owner.Mesh != nullptr) {
            MV1_BASE_MESH* mesh = owner.Mesh->BaseMesh;
            for (int t = 0; t < mesh->TriangleListNum; t++) {
                UpdateListVertices(owner.Mesh->Frame, &mesh->TriangleList[t], list);
            }
        } else if (owner.Frame != nullptr) {
            UpdateFrameVertices(owner.Frame, positions, list);
        } else {
            for (int f = 0; f < model->Base->FrameNum; f++) UpdateFrameVertices(&model->Frames[f], positions, list);
        }
        refilled = true;
    }
    if (list->PolygonCount == 0 || created || refilled) UpdateBounds(list);
    return 0;
}

// Releases the grid and empties the owner's slot, after which the next RefreshGrid builds one from
// scratch. The polygons belong to the list and are left alone.
void FreeGrid(MV1_HIT_INFO** slot, uint8_t* state)
{
    MV1_HIT_INFO* grid = *slot;
    *state &= static_cast<uint8_t>(~MV1_HIT_INFO_CURRENT);
    if (grid == nullptr) return;
    *slot = nullptr;
    // The first block lies inside the grid's own allocation, so the separate frees start at the
    // second.
    MV1_HIT_ENTRY_BLOCK* block = grid->FirstBlock->Next;
    while (block != nullptr) {
        MV1_HIT_ENTRY_BLOCK* next = block->Next;
        Memory_Free(block);
        block = next;
    }
    Memory_Free(grid);
}

// The list a grid is built from: world, positions only (a mesh's world list).
MV1_REF_POLY_LIST* GridList(const REF_OWNER& owner)
{
    // Slot 3 for a model or frame. For a mesh the positions argument is ignored and this gives
    // slot 1.
    return owner.Lists[ListSlot(owner, true, true)];
}

int SetupGrid(const REF_OWNER& owner, int divX, int divY, int divZ);

// Rebuilds the cells when the world list has moved. Each polygon is entered in the cells its box
// touches, so one polygon may appear in several.
int RefreshGrid(const REF_OWNER& owner)
{
    // Without a grid, SetupGrid makes one of 32 x 8 x 32 cells and calls back here, this time with
    // the slot filled.
    if (*owner.Hit == nullptr) return SetupGrid(owner, 32, 8, 32);
    // Refreshing the list clears the current bit if the vertices were refilled, so it has to run
    // before that bit is tested.
    if (RefreshList(owner, true, true) < 0) return -1;
    if (*owner.State & MV1_HIT_INFO_CURRENT) return 0;
    *owner.State |= MV1_HIT_INFO_CURRENT;
    MV1_HIT_INFO* grid = *owner.Hit;
    MV1_REF_POLY_LIST* list = GridList(owner);
    // A list that grew past the grid's first block (set up for a smaller list) still fits: later
    // blocks are sized by the list at hand.
    grid->MinPosition = list->MinPosition;
    grid->MaxPosition = list->MaxPosition;
    const float* mn = &grid->MinPosition.x;
    const float* mx = &grid->MaxPosition.x;
    const int div[3] = {grid->DivisionX, grid->DivisionY, grid->DivisionZ};
    float* size = &grid->CellSize.x;
    float* unit = &grid->UnitDiv.x;
    for (int a = 0; a < 3; a++) {
        // An extent of 64 in 32 divisions gives cells of size 2 and a factor of 0.5. A polygon
        // reaching from offset 3 to offset 7 then covers cells 1 to 3.
        size[a] = (mx[a] - mn[a]) / static_cast<float>(div[a]);
        // A flat or nearly flat axis would give a division by almost zero below. With size 1 its
        // polygons land in cell 0 of that axis.
        if (size[a] < 0.00001f) size[a] = 1.0f;
        unit[a] = 1.0f / size[a];
    }
    size_t cellCount = static_cast<size_t>(div[0]) * div[1] * div[2];
    // The old entries are about to be overwritten, so the chains that lead to them are dropped
    // first.
    for (size_t i = 0; i < cellCount; i++) grid->Cells[i] = nullptr;
    MV1_HIT_ENTRY_BLOCK* block = grid->FirstBlock;
    // Blocks from an earlier build are kept and reused; the later ones are reset as they are
    // reached.
    block->Used = 0;
    for (int i = 0; i < list->PolygonCount; i++) {
        MV1_REF_POLY* poly = &list->Polygons[i];
        const float* pmn = &poly->MinPosition.x;
        const float* pmx = &poly->MaxPosition.x;
        int lo[3], hi[3];
        for (int a = 0; a < 3; a++) {
            lo[a] = MV1_HitGridIndex((pmn[a] - mn[a]) * unit[a]);
            hi[a] = MV1_HitGridIndex((pmx[a] - mn[a]) * unit[a]);
            // The grid's own maximum scales to exactly div, one past the last cell, so it is
            // pulled back.
            if (lo[a] >= div[a]) lo[a] = div[a] - 1;
            if (hi[a] >= div[a]) hi[a] = div[a] - 1;
            if (lo[a] < 0) lo[a] = 0;
        }
        for (int z = lo[2]; z <= hi[2]; z++) {
            for (int y = lo[1]; y <= hi[1]; y++) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    if (block->Used == block->Capacity) {
                        if (block->Next == nullptr) {
                            // One block of this size is chained at a time, whenever the current
                            // one is full. The capacity can't be 0, since this loop runs only with
                            // at least one polygon.
                            int capacity = list->PolygonCount;
                            size_t bytes = sizeof(MV1_HIT_ENTRY_BLOCK) + sizeof(MV1_HIT_CELL_ENTRY) * capacity;
                            MV1_HIT_ENTRY_BLOCK* next = static_cast<MV1_HIT_ENTRY_BLOCK*>(Memory_Alloc(bytes, HV_HERE));
                            if (next == nullptr) {
                                Log_AddTextW(L"コリジョン追加情報を格納するメモリ領域の確保に失敗しました\n");
                                // The grid is left out of date, so the next refresh builds it again.
                                *owner.State &= static_cast<uint8_t>(~MV1_HIT_INFO_CURRENT);
                                return -1;
                            }
                            next->Capacity = capacity;
                            next->Entries = reinterpret_cast<MV1_HIT_CELL_ENTRY*>(next + 1);
                            next->Next = nullptr;
                            block->Next = next;
                        }
                        block = block->Next;
                        block->Used = 0;
                    }
                    MV1_HIT_CELL_ENTRY* entry = &block->Entries[block->Used++];
                    // X runs fastest, then Y, then Z. In a 32 x 8 x 32 grid, cell (1, 2, 3) is 1 +
                    // 2 * 32 + 3 * 256 = 833; VisitBox and WalkLine must use the same formula.
                    size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * div[0] +
                                  static_cast<size_t>(z) * div[0] * div[1];
                    entry->Polygon = poly;
                    // New entries go to the head of the chain, so a cell lists its polygons in
                    // reverse order of entry.
                    entry->Next = grid->Cells[cell];
                    grid->Cells[cell] = entry;
                }
            }
        }
    }
    return 0;
}

// The cells of a grid of those divisions (each at least 1), or 0 when its cell table could not be
// addressed: the product wraps for divisions a caller may pass, and a wrapped count would size a table
// far smaller than the cell indexes the build writes.
size_t GridCellCount(int divX, int divY, int divZ)
{
    // A quarter of the address space, counted in pointers, leaves room for the header and entries
    // that are added to the byte count.
    const size_t limit = SIZE_MAX / 4 / sizeof(MV1_HIT_CELL_ENTRY*);
    size_t plane = static_cast<size_t>(divX) * static_cast<size_t>(divY);
    // Dividing the limit tests the last product without computing it, so the test cannot wrap.
    if (plane > limit / static_cast<size_t>(divZ)) return 0;
    return plane * static_cast<size_t>(divZ);
}

// Makes or keeps a grid of the given divisions and then fills it through RefreshGrid. Returns -1
// for a division below 1 or a failed allocation.
int SetupGrid(const REF_OWNER& owner, int divX, int divY, int divZ)
{
    if (divX < 1 || divY < 1 || divZ < 1) return -1;
    // The list must exist before the grid is allocated, because its polygon count sizes the first
    // entry block.
    if (GridList(owner) == nullptr && RefreshList(owner, true, true) < 0) return -1;
    MV1_REF_POLY_LIST* list = GridList(owner);
    MV1_HIT_INFO* grid = *owner.Hit;
    bool sameDivisions = grid != nullptr && grid->DivisionX == divX && grid->DivisionY == divY &&
                         grid->DivisionZ == divZ;
    if (grid != nullptr && !sameDivisions) {
        // Other divisions make a new grid of their size.
        FreeGrid(owner.Hit, owner.State);
        grid = nullptr;
    }
    if (grid == nullptr) {
        size_t cells = GridCellCount(divX, divY, divZ);
        if (cells == 0) {
            Log_AddTextW(L"コリジョン情報を格納するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        // One block holds the header, the cell table, the first entry block and two entries per
        // polygon. 100 polygons start with 200 entries, and RefreshGrid chains more when they span
        // more cells.
        size_t bytes = sizeof(MV1_HIT_INFO) + sizeof(MV1_HIT_CELL_ENTRY*) * cells + sizeof(MV1_HIT_ENTRY_BLOCK) +
                       sizeof(MV1_HIT_CELL_ENTRY) * 2 * static_cast<size_t>(list->PolygonCount);
        grid = static_cast<MV1_HIT_INFO*>(Memory_AllocZero(bytes, HV_HERE));
        if (grid == nullptr) {
            Log_AddTextW(L"コリジョン情報を格納するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        grid->Cells = reinterpret_cast<MV1_HIT_CELL_ENTRY**>(grid + 1);
        // Follows the cell table directly, so this offset must agree with the byte count above.
        grid->FirstBlock = reinterpret_cast<MV1_HIT_ENTRY_BLOCK*>(grid->Cells + cells);
        grid->FirstBlock->Capacity = 2 * list->PolygonCount;
        grid->FirstBlock->Used = 0;
        grid->FirstBlock->Entries = reinterpret_cast<MV1_HIT_CELL_ENTRY*>(grid->FirstBlock + 1);
        grid->FirstBlock->Next = nullptr;
        grid->DivisionX = divX;
        grid->DivisionY = divY;
        grid->DivisionZ = divZ;
        *owner.Hit = grid;
        *owner.State &= static_cast<uint8_t>(~MV1_HIT_INFO_CURRENT);
    }
    return RefreshGrid(owner);
}

// Frees one list and clears its bit, so that a later setup collects it again.
void TerminateList(const REF_OWNER& owner, bool world, bool positions)
{
    positions = positions && owner.Mesh == nullptr;
    MV1_REF_POLY_LIST*& slot = owner.Lists[ListSlot(owner, world, positions)];
    // True for the one list the grid is built from: world positions for a model or frame, the
    // world list for a mesh. Freeing another list leaves the grid in place.
    if (world && positions == (owner.Mesh == nullptr)) {
        // The grid points into this list: it goes with it.
        FreeGrid(owner.Hit, owner.State);
    }
    if (slot != nullptr) Memory_Free(slot);
    slot = nullptr;
    *owner.State &= static_cast<uint8_t>(~ListBit(owner, world, positions));
}

// ---- Hit checks.

struct HIT_TARGET {
    // Both pointers are borrowed from the owner and end with its list and grid.
    MV1_REF_POLY_LIST* List = nullptr;
    MV1_HIT_INFO* Grid = nullptr;
};

bool SelectHitTarget(int handle, int frameIndex, int meshIndex, HIT_TARGET* target)
{
    REF_OWNER owner;
    if (!SelectOwner(handle, frameIndex, meshIndex, &owner)) return false;
    // A grid that already exists is used as it stands. After a pose change the caller must run
    // MV1RefreshHitInfo, or the check sees the polygons where they were.
    if (*owner.Hit == nullptr) {
        if (MV1RefreshHitInfo(handle, frameIndex, meshIndex) < 0) return false;
    }
    target->Grid = *owner.Hit;
    target->List = GridList(owner);
    return target->Grid != nullptr && target->List != nullptr;
}

// The comparisons are strict, so a box that merely touches the grid's bounds still goes on to the
// full check.
bool BoxOutside(const MV1_HIT_INFO* grid, VEC3 lo, VEC3 hi)
{
    return lo.x > grid->MaxPosition.x || lo.y > grid->MaxPosition.y || lo.z > grid->MaxPosition.z ||
           hi.x < grid->MinPosition.x || hi.y < grid->MinPosition.y || hi.z < grid->MinPosition.z;
}

// Cheap rejection by the polygon's own box; as in BoxOutside, touching counts as overlap.
bool PolyOutside(const MV1_REF_POLY* poly, VEC3 lo, VEC3 hi)
{
    return poly->MinPosition.x > hi.x || poly->MinPosition.y > hi.y || poly->MinPosition.z > hi.z ||
           poly->MaxPosition.x < lo.x || poly->MaxPosition.y < lo.y || poly->MaxPosition.z < lo.z;
}

VEC3 Min3(VEC3 a, VEC3 b)
{
    return VEC3{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}

VEC3 Max3(VEC3 a, VEC3 b)
{
    return VEC3{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

void FillRecord(MV1_HIT_POLY* out, const MV1_REF_POLY_LIST* list, const MV1_REF_POLY* poly, VEC3 hitPosition)
{
    out->Hit = 1;
    out->HitPosition = hitPosition;
    out->FrameIndex = static_cast<uint16_t>(poly->FrameIndex);
    out->MeshIndex = static_cast<uint16_t>(poly->MeshIndex);
    out->MaterialIndex = static_cast<uint16_t>(poly->MaterialIndex);
    // The index counts within the list the grid was built from, which for a whole model runs over
    // its frames.
    out->PolygonIndex = static_cast<int>(poly - list->Polygons);
    for (int k = 0; k < 3; k++) {
        const MV1_REF_VERTEX* v = &list->Vertices[poly->VertexIndex[k]];
        out->Positions[k] = v->Position;
        // The frame whose bone weighs most on this corner, or the polygon's own frame when no bone
        // moves it.
        out->VertexFrameIndices[k] = v->FrameIndex;
    }
    // The normal comes from the world corners rather than from vertex normals. Corners (0,0,0),
    // (1,0,0) and (0,1,0) give (0,0,1), so the winding decides its side.
    out->Normal = Vec3GetNormalized(
        Vec3Cross(Vec3Sub(out->Positions[1], out->Positions[0]), Vec3Sub(out->Positions[2], out->Positions[0])));
}

struct RESULT_BUILDER {
    // The records pass to the caller in the end, who frees them with MV1FreeHitResult.
    MV1_HIT_POLY_LIST List = {0, nullptr};
    int Capacity = 0;
    bool Full = false;

    // Must succeed before Append is called; on false there is nothing to free.
    bool Start()
    {
        List.Polys = static_cast<MV1_HIT_POLY*>(Memory_Alloc(sizeof(MV1_HIT_POLY) * 1000, HV_HERE));
        Capacity = 1000;
        return List.Polys != nullptr;
    }
    MV1_HIT_POLY* Append()
    {
        // Capacity doubles when it is used up: 1000, 2000, 4000. Growing may move the buffer, so a
        // record pointer is good only until the next Append.
        if (List.Count == Capacity) {
            void* grown = Memory_Realloc(List.Polys, sizeof(MV1_HIT_POLY) * Capacity * 2, HV_HERE);
            if (grown == nullptr) {
                Log_AddTextW(L"メモリ不足の為当たったポリゴンすべてを保存することができませんでした\n");
                // List.Polys is replaced only on success, so the records found so far can still be
                // returned.
                Full = true;
                return nullptr;
            }
            List.Polys = static_cast<MV1_HIT_POLY*>(grown);
            Capacity *= 2;
        }
        MV1_HIT_POLY* record = &List.Polys[List.Count++];
        Memory_Fill(record, 0, sizeof *record);
        return record;
    }
    MV1_HIT_POLY_LIST Finish()
    {
        // With no hits the buffer is freed at once, so a caller sees a count of 0 with a null
        // pointer.
        if (List.Count == 0 && List.Polys != nullptr) {
            Memory_Free(List.Polys);
            List.Polys = nullptr;
        }
        return List;
    }
};

uint8_t* ClearedBits(const MV1_REF_POLY_LIST* list)
{
    // One bit for each polygon, rounded up to whole bytes: 9 polygons take 2. The bits mark
    // polygons already seen, since one polygon can be entered in many cells.
    size_t bytes = (static_cast<size_t>(list->PolygonCount) + 7) / 8;
    // The buffer is shared by the hit checks, so a second check must not start while another is
    // still using its bits.
    uint8_t* bits = static_cast<uint8_t*>(MV1_ReserveHitWorkBuffer(bytes));
    if (bits != nullptr) Memory_Fill(bits, 0, bytes);
    return bits;
}

// The cell a scaled offset falls in, kept inside 0 .. div - 1 before it becomes an int: a query far larger than
// the grid would otherwise overflow the conversion and reach no cell at all.
int CellIndexInGrid(float scaled, int div)
{
    // Written as a negation so that a NaN also ends in cell 0.
    if (!(scaled >= 0)) return 0;
    if (scaled >= static_cast<float>(div)) return div - 1;
    return MV1_HitGridIndex(scaled);
}

// Visits the cells a box reaches; test returns false to stop.
template <typename Test>
void VisitBox(const HIT_TARGET& target, uint8_t* bits, VEC3 lo, VEC3 hi, Test test)
{
    const MV1_HIT_INFO* grid = target.Grid;
    const float* mn = &grid->MinPosition.x;
    const float* unit = &grid->UnitDiv.x;
    const float* qlo = &lo.x;
    const float* qhi = &hi.x;
    const int div[3] = {grid->DivisionX, grid->DivisionY, grid->DivisionZ};
    int first[3], last[3];
    for (int a = 0; a < 3; a++) {
        first[a] = CellIndexInGrid((qlo[a] - mn[a]) * unit[a], div[a]);
        // The range reaches one cell past the one that holds the high corner, up to the last cell
        // of the axis.
        last[a] = CellIndexInGrid((qhi[a] - mn[a]) * unit[a], div[a]) + 1;
        if (last[a] >= div[a]) last[a] = div[a] - 1;
    }
    for (int z = first[2]; z <= last[2]; z++) {
        for (int y = first[1]; y <= last[1]; y++) {
            for (int x = first[0]; x <= last[0]; x++) {
                size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * div[0] +
                              static_cast<size_t>(z) * div[0] * div[1];
                for (MV1_HIT_CELL_ENTRY* e = grid->Cells[cell]; e != nullptr; e = e->Next) {
                    int n = static_cast<int>(e->Polygon - target.List->Polygons);
                    // Polygon 13 is bit 5 of byte 1. The bit is set before the box test, so a
                    // polygon found again in another cell is neither rejected nor tested a second
                    // time.
                    if (bits[n >> 3] & (1 << (n & 7))) continue;
                    bits[n >> 3] |= static_cast<uint8_t>(1 << (n & 7));
                    if (PolyOutside(e->Polygon, lo, hi)) continue;
                    if (!test(e->Polygon)) return;
                }
            }
        }
    }
}

// Finds the cell where the line starts or enters the grid, then steps from cell to neighbouring
// cell until the line ends or leaves the grid. Polygons not seen before go to test, which returns
// false to stop the walk.
template <typename Test>
void WalkLine(const HIT_TARGET& target, uint8_t* bits, VEC3 start, VEC3 end, Test test)
{
    const MV1_HIT_INFO* grid = target.Grid;
    VEC3 d = Vec3Sub(end, start);
    float lengthSq = Vec3Dot(d, d);
    // A line shorter than about 0.000003 has no usable direction and hits nothing.
    if (lengthSq <= 1e-11f) return;
    float length = Math_Sqrt(lengthSq);
    // The direction has length 1, so t and the distances below are in world units and can be
    // compared with length.
    VEC3 dir = Vec3Scale(d, 1.0f / length);
    const float* mn = &grid->MinPosition.x;
    const float* mx = &grid->MaxPosition.x;
    const float* unit = &grid->UnitDiv.x;
    const float* size = &grid->CellSize.x;
    const float* s = &start.x;
    const float* dv = &dir.x;
    const int div[3] = {grid->DivisionX, grid->DivisionY, grid->DivisionZ};
    float p[3] = {0, 0, 0};
    float t = 0;
    int index[3] = {0, 0, 0};
    bool entered = true;
    for (int a = 0; a < 3; a++) {
        if (!(s[a] >= mn[a] && s[a] < mx[a])) entered = false;
    }
    if (entered) {
        // A start inside the grid needs no entry point; the walk begins in its own cell with t at
        // 0.
        for (int a = 0; a < 3; a++) {
            p[a] = s[a];
            index[a] = MV1_HitGridIndex((s[a] - mn[a]) * unit[a]);
        }
    } else {
        for (int a = 0; a < 3 && !entered; a++) {
            float faceValue;
            int faceIndex;
            if (s[a] < mn[a]) {
                // The start lies below the grid on this axis and the line heads further away, so
                // it can't reach the grid at all.
                if (dv[a] < 0) return;
                // Nearly parallel to this face, so the quotient would be useless; another axis may
                // still give the entry.
                if (!(dv[a] > 1e-7f)) continue;
                faceValue = mn[a];
                faceIndex = 0;
            } else if (s[a] > mx[a]) {
                if (dv[a] > 0) return;
                if (!(dv[a] < -1e-7f)) continue;
                faceValue = mx[a];
                faceIndex = div[a] - 1;
            } else {
                continue;
            }
            // Distance along the line to the face. From -4 towards a face at 0 with a direction
            // component of 0.8, that is 4 / 0.8 = 5.
            float tt = (faceValue - s[a]) / dv[a];
            float q[3];
            for (int b = 0; b < 3; b++) q[b] = s[b] + dv[b] * tt;
            bool inside = true;
            for (int b = 0; b < 3; b++) {
                if (b != a && !(q[b] >= mn[b] && q[b] < mx[b])) inside = false;
            }
            if (!inside) continue;
            entered = true;
            t = tt;
            for (int b = 0; b < 3; b++) {
                p[b] = q[b];
                // On the axis that was entered, the cell is known from the face. Computing it from
                // the rounded point could land just outside.
                index[b] = b == a ? faceIndex : MV1_HitGridIndex((q[b] - mn[b]) * unit[b]);
            }
        }
        if (!entered) return;
    }
    // Rounding can push a scaled point to one past the last cell, so the index is clamped before
    // it reaches the cell table.
    for (int a = 0; a < 3; a++) {
        if (index[a] < 0) index[a] = 0;
        if (index[a] > div[a] - 1) index[a] = div[a] - 1;
    }
    for (;;) {
        size_t cell = static_cast<size_t>(index[0]) + static_cast<size_t>(index[1]) * div[0] +
                      static_cast<size_t>(index[2]) * div[0] * div[1];
        for (MV1_HIT_CELL_ENTRY* e = grid->Cells[cell]; e != nullptr; e = e->Next) {
            int n = static_cast<int>(e->Polygon - target.List->Polygons);
            if (bits[n >> 3] & (1 << (n & 7))) continue;
            bits[n >> 3] |= static_cast<uint8_t>(1 << (n & 7));
            // The box is that of the whole line, not of its part in this cell, since the polygon
            // is marked as seen and won't be offered again further on.
            if (PolyOutside(e->Polygon, Min3(start, end), Max3(start, end))) continue;
            if (!test(e->Polygon)) return;
        }
        int axis = -1;
        float best = 0;
        for (int a = 0; a < 3; a++) {
            if (!(dv[a] > 1e-7f || dv[a] < -1e-7f)) continue;
            // The next boundary is the cell's far side in the direction of travel. With a minimum
            // of 0, cell size 2 and index 3, it is 8 going up and 6 going down.
            float boundary = dv[a] > 0 ? mn[a] + size[a] * (index[a] + 1) : mn[a] + size[a] * index[a];
            float distance = (boundary - p[a]) / dv[a];
            // The nearest boundary decides which axis is stepped, so the walk doesn't jump over a
            // cell the line crosses.
            if (axis < 0 || distance < best) {
                axis = a;
                best = distance;
            }
        }
        if (axis < 0) return;
        if (dv[axis] > 0) {
            // Stepping past the last cell means the line has left the grid.
            if (index[axis] >= div[axis] - 1) return;
            index[axis]++;
        } else {
            if (index[axis] <= 0) return;
            index[axis]--;
        }
        t += best;
        // The end of the line falls within the cell just searched, so the next one is out of
        // reach.
        if (t >= length) return;
        for (int a = 0; a < 3; a++) p[a] += dv[a] * best;
    }
}

VEC3 Corner(const MV1_REF_POLY_LIST* list, const MV1_REF_POLY* poly, int k)
{
    return list->Vertices[poly->VertexIndex[k]].Position;
}

// The common part of the sphere, capsule and triangle checks. The caller passes a box that must
// cover its whole shape, and a test that takes three corners, sets the hit position and returns
// whether they are hit.
template <typename Test>
MV1_HIT_POLY_LIST CheckAllInBox(int handle, int frameIndex, int meshIndex, VEC3 lo, VEC3 hi, Test test)
{
    MV1_HIT_POLY_LIST empty = {0, nullptr};
    HIT_TARGET target;
    if (!SelectHitTarget(handle, frameIndex, meshIndex, &target)) return empty;
    if (BoxOutside(target.Grid, lo, hi)) return empty;
    RESULT_BUILDER result;
    // The result buffer is taken before the bits, so a failure to get the bits has to free it.
    if (!result.Start()) return empty;
    uint8_t* bits = ClearedBits(target.List);
    if (bits == nullptr) {
        Log_AddTextW(L"当たり判定処理用テンポラリバッファの確保に失敗しました2\n");
        Memory_Free(result.List.Polys);
        return empty;
    }
    // The value returned to VisitBox means go on, not hit. It is false only when a record could
    // not be stored, which ends the visit with the records found so far.
    VisitBox(target, bits, lo, hi, [&](const MV1_REF_POLY* poly) {
        VEC3 position;
        if (!test(Corner(target.List, poly, 0), Corner(target.List, poly, 1), Corner(target.List, poly, 2),
                  &position)) {
            return true;
        }
        MV1_HIT_POLY* record = result.Append();
        if (record == nullptr) return false;
        FillRecord(record, target.List, poly, position);
        return true;
    });
    return result.Finish();
}

} // namespace

int MV1_HitGridIndex(float value)
{
    // Truncates towards zero, so -0.4 gives 0, not -1. A value beyond the range of int has no
    // defined result, so callers with open-ended input clamp first, as CellIndexInGrid does.
    return static_cast<int>(value);
}

// Hands out the one buffer kept in ModelState, enlarging it when needed. The contents are not
// cleared, and a later call may move the buffer and leave earlier pointers dangling.
void* MV1_ReserveHitWorkBuffer(size_t size)
{
    if (ModelState.HitWorkBuffer != nullptr && size < ModelState.HitWorkBufferSize) {
        return ModelState.HitWorkBuffer;
    }
    // The extra 1 MiB spares small increases a new allocation: a request for 100 bytes reserves
    // 1048676.
    size_t grown = size + 1048576;
    void* block = ModelState.HitWorkBuffer == nullptr ? Memory_Alloc(grown, HV_HERE)
                                                      : Memory_Realloc(ModelState.HitWorkBuffer, grown, HV_HERE);
    // On failure ModelState still holds the old block with its old size.
    if (block == nullptr) return nullptr;
    ModelState.HitWorkBuffer = block;
    ModelState.HitWorkBufferSize = grown;
    return block;
}

void MV1_TerminateModelHitData(MV1_INST_MODEL* model)
{
    // Clears the slots and the state along with the memory, so running this twice on a model frees
    // nothing a second time.
    auto freeOwner = [](MV1_REF_POLY_LIST** lists, int count, uint8_t* state, MV1_HIT_INFO** hit) {
        FreeGrid(hit, state);
        for (int i = 0; i < count; i++) {
            if (lists[i] != nullptr) Memory_Free(lists[i]);
            lists[i] = nullptr;
        }
        *state = 0;
    };
    freeOwner(model->RefPolys, 4, &model->RefPolyState, &model->HitInfo);
    // The frame and mesh counts come from the base, so without one only the model's own lists can
    // be freed.
    if (model->Base == nullptr) return;
    for (int f = 0; f < model->Base->FrameNum && model->Frames != nullptr; f++) {
        MV1_INST_FRAME* frame = &model->Frames[f];
        freeOwner(frame->RefPolys, 4, &frame->RefPolyState, &frame->HitInfo);
    }
    for (int m = 0; m < model->Base->MeshNum && model->Meshes != nullptr; m++) {
        MV1_INST_MESH* mesh = &model->Meshes[m];
        freeOwner(mesh->RefPolys, 2, &mesh->RefPolyState, &mesh->HitInfo);
    }
}

// ---- reference polygons.

int MV1SetupRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex)
{
    // Sets up the list or refreshes an existing one; RefreshList tells the two cases apart, which
    // is why MV1RefreshRefPoly can simply forward here.
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return -1;
    return RefreshList(owner, world != 0, positionsOnly != 0);
}

int MV1RefreshRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex)
{
    return MV1SetupRefPoly(model, frameIndex, world, positionsOnly, meshIndex);
}

// The header of a list, set up on first use; a list that exists is handed over as it stands.
MV1_REF_POLY_LIST MV1GetRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex)
{
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return MV1_REF_POLY_LIST{};
    bool positions = owner.Mesh == nullptr && positionsOnly != 0;
    int slot = ListSlot(owner, world != 0, positions);
    if (owner.Lists[slot] == nullptr &&
        MV1RefreshRefPoly(model, frameIndex, world, positions ? 1 : 0, meshIndex) < 0) {
        return MV1_REF_POLY_LIST{};
    }
    // The header is a copy, but its pointers lead into the list the model still owns. They end
    // when that list is terminated, and the caller must not free them.
    return owner.Lists[slot] == nullptr ? MV1_REF_POLY_LIST{} : *owner.Lists[slot];
}

int MV1TerminateRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex)
{
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return -1;
    // Ending the world list that the hit grid is built from ends the grid as well.
    TerminateList(owner, world != 0, positionsOnly != 0);
    return 0;
}

// ---- the hit grid.

bool MV1_GetModelHitGrid(const MV1_INST_MODEL* model, int divisions[3], VEC3* min, VEC3* max, VEC3* cell)
{
    // Reports the grid of the model as a whole, not those of its frames or meshes. Without one,
    // the output parameters are left untouched.
    const MV1_HIT_INFO* hit = model->HitInfo;
    if (hit == nullptr) return false;
    divisions[0] = hit->DivisionX;
    divisions[1] = hit->DivisionY;
    divisions[2] = hit->DivisionZ;
    *min = hit->MinPosition;
    *max = hit->MaxPosition;
    *cell = hit->CellSize;
    return true;
}

int MV1SetupHitInfo(int model, int frameIndex, int divX, int divY, int divZ, int meshIndex)
{
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return -1;
    // An existing grid of the same divisions is kept and refreshed; one of other divisions is
    // replaced.
    return SetupGrid(owner, divX, divY, divZ);
}

int MV1RefreshHitInfo(int model, int frameIndex, int meshIndex)
{
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return -1;
    // Also creates the grid, with the default divisions, when the owner has none.
    return RefreshGrid(owner);
}

int MV1TerminateHitInfo(int model, int frameIndex, int meshIndex)
{
    REF_OWNER owner;
    if (!SelectOwner(model, frameIndex, meshIndex, &owner)) return -1;
    // The reference polygon lists stay; a later setup can build a new grid from them.
    FreeGrid(owner.Hit, owner.State);
    return 0;
}

// ---- hit checks.

MV1_HIT_POLY MV1HitCheckLine(int model, int frameIndex, VEC3 start, VEC3 end, int meshIndex)
{
    MV1_HIT_POLY result;
    // The early returns rely on this: a zeroed record has Hit 0 and so reads as no hit.
    Memory_Fill(&result, 0, sizeof result);
    HIT_TARGET target;
    if (!SelectHitTarget(model, frameIndex, meshIndex, &target)) return result;
    if (BoxOutside(target.Grid, Min3(start, end), Max3(start, end))) return result;
    uint8_t* bits = ClearedBits(target.List);
    if (bits == nullptr) {
        Log_AddTextW(L"当たり判定処理用テンポラリバッファの確保に失敗しました\n");
        return result;
    }
    const MV1_REF_POLY* best = nullptr;
    float bestDistance = 0;
    VEC3 bestPosition = {0, 0, 0};
    float bestWeights[3] = {0, 0, 0};
    WalkLine(target, bits, start, end, [&](const MV1_REF_POLY* poly) {
        VEC3 p0 = Corner(target.List, poly, 0), p1 = Corner(target.List, poly, 1), p2 = Corner(target.List, poly, 2);
        SEGMENT_HIT hit;
        float w[3];
        HitCheck_LineTriangleCore(&hit, start, end, p0, p1, p2, &w[0], &w[1], &w[2], 1);
        if (!hit.Hit) return true;
        VEC3 d = Vec3Sub(hit.Position, start);
        float distance = Vec3Dot(d, d);
        // Squared distances from the start are enough to find the nearest hit. On equal distances
        // the polygon met first stays.
        if (best != nullptr && !(distance < bestDistance)) return true;
        VEC3 e01 = Vec3Sub(p0, p1), e02 = Vec3Sub(p0, p2), e12 = Vec3Sub(p1, p2);
        // Triangles with an edge shorter than about 0.0003 (squared length up to 1e-7) are passed
        // over, even when the line test reports a hit.
        if (!(Vec3Dot(e01, e01) > 1e-7f && Vec3Dot(e02, e02) > 1e-7f && Vec3Dot(e12, e12) > 1e-7f)) return true;
        best = poly;
        bestDistance = distance;
        bestPosition = hit.Position;
        for (int k = 0; k < 3; k++) bestWeights[k] = w[k];
        // The walk goes on after a hit. A large polygon can be met in an early cell and hit far
        // along the line, while a nearer hit still waits in a later cell.
        return true;
    });
    if (best != nullptr) {
        FillRecord(&result, target.List, best, bestPosition);
        // FillRecord leaves the weights alone, so those of the nearest hit are added here.
        for (int k = 0; k < 3; k++) result.Weights[k] = bestWeights[k];
    }
    return result;
}

MV1_HIT_POLY_LIST MV1HitCheckLineAll(int model, int frameIndex, VEC3 start, VEC3 end, int meshIndex)
{
    MV1_HIT_POLY_LIST empty = {0, nullptr};
    HIT_TARGET target;
    if (!SelectHitTarget(model, frameIndex, meshIndex, &target)) return empty;
    if (BoxOutside(target.Grid, Min3(start, end), Max3(start, end))) return empty;
    RESULT_BUILDER result;
    if (!result.Start()) return empty;
    uint8_t* bits = ClearedBits(target.List);
    if (bits == nullptr) {
        Log_AddTextW(L"当たり判定処理用テンポラリバッファの確保に失敗しました\n");
        return result.List;
    }
    // Records are stored in the order the walk meets the polygons, which is not always the order
    // of distance from the start.
    WalkLine(target, bits, start, end, [&](const MV1_REF_POLY* poly) {
        SEGMENT_HIT hit = HitCheck_LineTriangle(start, end, Corner(target.List, poly, 0), Corner(target.List, poly, 1),
                                                Corner(target.List, poly, 2));
        if (!hit.Hit) return true;
        MV1_HIT_POLY* record = result.Append();
        // Out of memory for more records: the walk ends and the list holds the hits found up to
        // here.
        if (record == nullptr) return false;
        FillRecord(record, target.List, poly, hit.Position);
        return true;
    });
    if (result.Full) return result.List;
    return result.Finish();
}

MV1_HIT_POLY_LIST MV1HitCheckSphere(int model, int frameIndex, VEC3 center, float radius, int meshIndex)
{
    // Widening the centre by the radius on each axis gives the smallest box that holds the sphere.
    VEC3 r = {radius, radius, radius};
    return CheckAllInBox(model, frameIndex, meshIndex, Vec3Sub(center, r), Vec3Add(center, r),
                         [&](VEC3 p0, VEC3 p1, VEC3 p2, VEC3* position) {
                             // The point of the triangle nearest the centre decides the hit and is
                             // also reported as the hit position, even for a triangle that merely
                             // fails the test and is not stored.
                             VEC3 q = Geom_ClosestPointOnTriangle(center, p0, p1, p2);
                             VEC3 d = Vec3Sub(center, q);
                             *position = q;
                             // Touching counts: at radius 2 and distance 2 the comparison is 4 >=
                             // 4. Squares avoid a square root.
                             return radius * radius >= Vec3Dot(d, d);
                         });
}

MV1_HIT_POLY_LIST MV1HitCheckCapsule(int model, int frameIndex, VEC3 point1, VEC3 point2, float radius, int meshIndex)
{
    // The box spans both end points and is widened by the radius, so it also covers the round
    // ends.
    VEC3 r = {radius, radius, radius};
    return CheckAllInBox(model, frameIndex, meshIndex, Vec3Sub(Min3(point1, point2), r),
                         Vec3Add(Max3(point1, point2), r), [&](VEC3 p0, VEC3 p1, VEC3 p2, VEC3* position) {
                             *position = VEC3{0, 0, 0};
                             // Compares the squared distance between the axis segment and the
                             // triangle with the squared radius. No contact point is worked out,
                             // so HitPosition in the records is zero.
                             return Geom_SegmentTriangleDistSq(point1, point2, p0, p1, p2) <= radius * radius;
                         });
}

MV1_HIT_POLY_LIST MV1HitCheckTriangle(int model, int frameIndex, VEC3 point1, VEC3 point2, VEC3 point3,
                                      int meshIndex)
{
    return CheckAllInBox(model, frameIndex, meshIndex, Min3(Min3(point1, point2), point3),
                         Max3(Max3(point1, point2), point3), [&](VEC3 p0, VEC3 p1, VEC3 p2, VEC3* position) {
                             *position = VEC3{0, 0, 0};
                             // The triangle test yields no contact point, so the records carry a
                             // zero HitPosition, as for the capsule.
                             return HitCheck_TriangleTriangle(point1, point2, point3, p0, p1, p2) != 0;
                         });
}

MV1_HIT_POLY MV1GetHitResultPoly(MV1_HIT_POLY_LIST list, int index)
{
    MV1_HIT_POLY result;
    Memory_Fill(&result, 0, sizeof result);
    // A bad index or an empty list gives a zeroed record, whose Hit is 0.
    if (index < 0 || index >= list.Count || list.Polys == nullptr) return result;
    return list.Polys[index];
}

int MV1FreeHitResult(MV1_HIT_POLY_LIST* list)
{
    if (list->Polys != nullptr) Memory_Free(list->Polys);
    // Resetting pointer and count means that a second call on the same list frees nothing. Other
    // copies of the list still hold the old pointer and must not be used.
    list->Polys = nullptr;
    list->Count = 0;
    return 0;
}

} // namespace Harvo

// Two in-place rewrites of model base data, frame by frame: merging equal
// positions, mesh vertices and list vertices (compacting every array touched),
// and recalculating normals smoothed over neighbouring faces, with the mesh
// vertices, triangle lists and shape vertices that depend on them made again.
// No state.
// Calls: HvModel, HvModelBase, Windows/HvModelWin.
#include "HvModel.h"

#include "HvLog.h"
#include "HvMath.h"
#include "HvMemory.h"
#include "HvModelDispatch.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

// ---- Vertex optimisation.

int UsedPairs(MV1_MESH_POSITION* position, int pairs)
{
    const MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(position);
    // Used pairs stand at the front and a BoneIndex of -1 ends them. A position that fills all its
    // pairs has no such mark, so the pairs bound stops the walk.
    int used = 0;
    while (used < pairs && blend[used].BoneIndex != -1) used++;
    return used;
}

// Bit-identical position and the same used weight pairs.
bool SamePosition(const MV1_BASE_FRAME* frame, int a, int b, int pairs)
{
    MV1_MESH_POSITION* pa = MV1_FramePosition(frame, a);
    MV1_MESH_POSITION* pb = MV1_FramePosition(frame, b);
    if (Memory_Compare(&pa->Position, &pb->Position, static_cast<int>(sizeof(VEC3))) != 0) return false;
    // Only the pairs in use are compared, so whatever lies behind the -1 mark cannot keep two
    // positions apart. The order of the pairs matters: the same weights listed in another order do
    // not match.
    int used = UsedPairs(pa, pairs);
    if (used != UsedPairs(pb, pairs)) return false;
    return used == 0 || Memory_Compare(MV1_PositionBlend(pa), MV1_PositionBlend(pb),
                                       used * static_cast<int>(sizeof(MV1_SKINBONE_BLEND))) == 0;
}

// The tables of one merge pass: merged flags, the kept element each merged one went to, new numbers.
struct MERGE_WORK {
    // The three tables are sized for the largest element count of the frame and reused by the
    // position, mesh vertex and list vertex passes. Each pass clears Merged for its own count and
    // overwrites the others, so a pass must finish using its numbers before the next begins.
    int* Renumber;
    int* MergeTo;
    uint8_t* Merged;
};

// Kept elements numbered in order; merged ones take the number of the element they went to.
int NumberKept(const MERGE_WORK& w, int count)
{
    // Two loops, because a merged element can only take its number once the kept one has it.
    // MergeTo names a kept element, so one step is enough. With 5 elements, 2 merged into 0 and 4
    // into 1, the numbers become 0, 1, 0, 2, 1 and 3 is returned.
    int kept = 0;
    for (int i = 0; i < count; i++) {
        if (!w.Merged[i]) w.Renumber[i] = kept++;
    }
    for (int i = 0; i < count; i++) {
        if (w.Merged[i]) w.Renumber[i] = w.Renumber[w.MergeTo[i]];
    }
    return kept;
}

// Closes the gaps in place. A kept record moves only to a lower index, so going upwards writes
// over slots that were already moved or dropped; going downwards would destroy records still to be
// moved. Indices that refer to the records must be renumbered by the caller.
void CompactRecords(const MERGE_WORK& w, uint8_t* records, int count, int unit)
{
    for (int i = 0; i < count; i++) {
        if (w.Merged[i] || w.Renumber[i] == i) continue;
        Memory_Move(records + static_cast<size_t>(w.Renumber[i]) * unit, records + static_cast<size_t>(i) * unit,
                    static_cast<size_t>(unit));
    }
}

int MergePositions(MV1_BASE_FRAME* frame, const MERGE_WORK& w)
{
    int count = frame->PositionNum;
    // A position record is a VEC3 followed by its weight pairs, so the rest of the unit size gives
    // the number of pairs, 0 for an unskinned frame.
    int pairs = (frame->PosUnitSize - static_cast<int>(sizeof(VEC3))) / static_cast<int>(sizeof(MV1_SKINBONE_BLEND));
    Memory_Fill(w.Merged, 0, static_cast<size_t>(count));
    int merged = 0;
    for (int m = 0; m < count; m++) {
        // The first of several equal positions is kept and later ones point straight at it;
        // skipping merged ones here keeps MergeTo from forming chains.
        if (w.Merged[m]) continue;
        for (int e = m + 1; e < count; e++) {
            if (w.Merged[e] || !SamePosition(frame, m, e, pairs)) continue;
            w.MergeTo[e] = m;
            w.Merged[e] = 1;
            merged++;
        }
    }
    return merged;
}

// Merges list vertices that refer to the same mesh vertex, so the list's MeshVertexIndex must
// already hold the new mesh vertex numbers. Indices, both vertex arrays and the size totals of
// list, frame and base model are then brought into line.
void OptimizeListVertices(MV1_BASE_TRIANGLE_LIST* list, const MERGE_WORK& w)
{
    MV1_BASE_FRAME* frame = list->Container->Container;
    MV1_BASE_MODEL* base = frame->Container;
    MV1_Platform_ReleaseTriangleListVertexWork(list);
    int count = list->VertexNum;
    Memory_Fill(w.Merged, 0, static_cast<size_t>(count));
    int merged = 0;
    for (int n = 0; n < count; n++) {
        if (w.Merged[n]) continue;
        for (int p = n + 1; p < count; p++) {
            if (w.Merged[p] || list->MeshVertexIndex[p] != list->MeshVertexIndex[n]) continue;
            w.MergeTo[p] = n;
            w.Merged[p] = 1;
            merged++;
        }
    }
    if (merged == 0) return;
    int kept = NumberKept(w, count);
    // Triangle indices are remapped while the old vertex count still applies; their number stays
    // the same, since only vertices are shared, not triangles.
    for (int i = 0; i < list->IndexNum; i++) list->Index[i] = static_cast<uint16_t>(w.Renumber[list->Index[i]]);
    CompactRecords(w, reinterpret_cast<uint8_t*>(list->MeshVertexIndex), count, static_cast<int>(sizeof(int)));
    CompactRecords(w, MV1_AlignPositions(list->NormalPosition), count, list->PosUnitSize);
    list->VertexNum = kept;
    base->TriangleListMeshVertexIndexNum -= merged;
    base->TriangleListVertexNum -= merged;
    frame->VertexNum -= merged;
    // Vertex types below 3 are totalled as a number of vertices, the others as bytes, because
    // their unit size varies from list to list.
    if (list->VertexType < 3) base->TriangleListPositionNum[list->VertexType] -= merged;
    else base->TriangleListPositionSize3 -= merged * list->PosUnitSize;
    base->VertexBufferSize -= merged * (static_cast<int>(sizeof(int)) + list->PosUnitSize);
    MV1_SetupToonOutlineIndices(list);
}

// Compares whole vertex records byte by byte, so it has to run after PositionIndex was renumbered:
// two vertices that differed only by pointing at two equal positions become identical then. Every
// reference to a mesh vertex, in shapes, faces and triangle lists, is renumbered along with the
// merge.
void OptimizeMeshVertices(MV1_BASE_MESH* mesh, const MERGE_WORK& w)
{
    MV1_BASE_FRAME* frame = mesh->Container;
    MV1_BASE_MODEL* base = frame->Container;
    int count = mesh->VertexNum;
    int unit = mesh->VertUnitSize;
    Memory_Fill(w.Merged, 0, static_cast<size_t>(count));
    int merged = 0;
    for (int b = 0; b < count; b++) {
        if (w.Merged[b]) continue;
        for (int d = b + 1; d < count; d++) {
            if (w.Merged[d] || Memory_Compare(MV1_MeshVertex(mesh, b), MV1_MeshVertex(mesh, d), unit) != 0) continue;
            w.MergeTo[d] = b;
            w.Merged[d] = 1;
            merged++;
        }
    }
    if (merged == 0) return;
    int kept = NumberKept(w, count);
    // Shape vertices name mesh vertices by number, so those aimed at this mesh follow the
    // renumbering. A target outside the old range is left as it is, since Renumber has no entry
    // for it.
    for (int s = 0; s < frame->ShapeNum; s++) {
        MV1_BASE_SHAPE* shape = &frame->Shape[s];
        for (int m = 0; m < shape->MeshNum; m++) {
            MV1_BASE_SHAPE_MESH* shapeMesh = &shape->Mesh[m];
            if (shapeMesh->TargetMesh != mesh) continue;
            for (int v = 0; v < shapeMesh->VertexNum; v++) {
                int& target = shapeMesh->Vertex[v].TargetMeshVertex;
                if (target >= 0 && target < count) target = w.Renumber[target];
            }
        }
    }
    CompactRecords(w, reinterpret_cast<uint8_t*>(mesh->Vertex), count, unit);
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (uint32_t& index : mesh->Face[f].VertexIndex) index = static_cast<uint32_t>(w.Renumber[index]);
    }
    for (int t = 0; t < mesh->TriangleListNum; t++) {
        MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[t];
        for (int i = 0; i < list->VertexNum; i++) list->MeshVertexIndex[i] = w.Renumber[list->MeshVertexIndex[i]];
    }
    mesh->VertexNum = kept;
    base->MeshVertexSize -= merged * unit;
    base->VertexBufferSize -= merged * unit;
    // Kept for last: OptimizeListVertices writes its own numbers into w, after which the mesh
    // vertex numbers used above are gone.
    for (int t = 0; t < mesh->TriangleListNum; t++) OptimizeListVertices(&mesh->TriangleList[t], w);
}

// ---- Normal recalculation.

VEC3 UnitOrZero(VEC3 v)
{
    float length = Math_Sqrt(Vec3LengthSq(v));
    // Written as a negated test so that a length that is not a number also gives the zero vector,
    // and a zero length never reaches the division.
    if (!(length > 0.0f)) return VEC3{0, 0, 0};
    return Vec3Scale(v, 1.0f / length);
}

// v with its part along the edge taken away.
VEC3 AcrossEdge(VEC3 v, VEC3 edge, float edgeLengthSq)
{
    // An edge of zero length has no direction, so v comes back whole. Otherwise the projection is
    // subtracted: v (3, 4, 0) on edge (2, 0, 0) has a factor of 6 / 4 = 1.5, which leaves (0, 4,
    // 0).
    if (!(edgeLengthSq > 0.0f)) return v;
    return Vec3Sub(v, Vec3Scale(edge, Vec3Dot(v, edge) / edgeLengthSq));
}

// One node per face corner, stored at the corner's own number. Next links the corners that use the
// same position, and -1 ends the list.
struct FACE_NODE {
    int Face;
    int Mesh;
    int Next;
};

// Faces are numbered through all meshes of the frame in order, and corner k of face f is number 3
// * f + k. The arrays are slices of three blocks that RecalcNormals allocates and frees, so no
// pointer here may be freed by itself.
struct RECALC_WORK {
    MV1_BASE_FRAME* Frame;
    int FaceTotal;
    VEC3* FaceNormal;       // per face of the frame
    int* CornerPosition;    // per corner
    int* Corner;            // per corner: the number of the corner whose normal it shares
    MV1_BASE_SHAPE_VERTEX* Capture; // per shape, PositionNum records
    VEC3* CornerNormal;     // per corner
    uint8_t* CornerState;   // 1 done, bit 2 in the fan being built
    int* NormalNumber;      // per corner number: the new normal index
    int* CornerNormalIndex; // per corner
    int* FanFace;           // members of the fan being built
    int* FanCorner;
    int FanNum;
    int* PositionHead; // per position: the newest face node
    FACE_NODE* Node;   // per corner
};

const VEC3& PositionOf(const RECALC_WORK& w, int position)
{
    return MV1_FramePosition(w.Frame, position)->Position;
}

// A face joins a fan through one corner only, but it counts as a member whichever corner that was,
// so all three marks are tested.
bool FanHasFace(const RECALC_WORK& w, int face)
{
    for (int k = 0; k < 3; k++) {
        if (w.CornerState[3 * face + k] & 4) return true;
    }
    return false;
}

// A face across the edge being crossed. Group and Value rank it by how far it is turned from the
// current face; Consistent tells whether both faces are wound the same way.
struct CANDIDATE {
    int Face;
    int Centre;
    int ThirdPosition;
    bool Consistent;
    int Group;
    float Value;
};

// One walk around the centre from the fan's first face; true when it came back to that face.
bool WalkFan(RECALC_WORK& w, int centre, int direction, float cosLimit)
{
    const int first = w.FanFace[0];
    int current = first;
    int currentCorner = w.FanCorner[0];
    int previous = -1;
    const VEC3& c = PositionOf(w, centre);
    for (;;) {
        // The walk crosses the edge from the centre to the far corner. Corner numbers add up to 3,
        // which gives the remaining one: from corner 1 forwards, far is 2 and third is 0;
        // backwards, far is 0 and third is 2.
        int farCorner = direction > 0 ? (currentCorner + 1) % 3 : (currentCorner + 2) % 3;
        int thirdCorner = 3 - currentCorner - farCorner;
        int farPosition = w.CornerPosition[3 * current + farCorner];
        int thirdPosition = w.CornerPosition[3 * current + thirdCorner];
        VEC3 edge = Vec3Sub(PositionOf(w, farPosition), c);
        float edgeLengthSq = Vec3LengthSq(edge);
        VEC3 normal = w.FaceNormal[current];
        // A unit vector in the plane of the current face, at right angles to the edge and pointing
        // into the face. With the face normal it forms the axes in which the faces around the edge
        // are measured.
        VEC3 inward = UnitOrZero(AcrossEdge(Vec3Sub(PositionOf(w, thirdPosition), c), edge, edgeLengthSq));
        CANDIDATE best{-1, 0, -1, false, 0, 0.0f};
        for (int n = w.PositionHead[centre]; n >= 0; n = w.Node[n].Next) {
            int g = w.Node[n].Face;
            // Leaving out the previous face keeps the walk from turning back. It also means a fan
            // needs at least three faces to close, because the second face cannot step straight
            // back to the first.
            if (g == current || g == previous) continue;
            // The first face stays reachable so that a walk can close the fan.
            if (g != first && FanHasFace(w, g)) continue;
            if (Vec3LengthSq(w.FaceNormal[g]) == 0.0f) continue; // no area, no direction
            const int* pos = &w.CornerPosition[3 * g];
            // pair is the corner where the shared edge starts, in either direction. The corner
            // opposite follows from it: for pair 2 the edge runs from corner 2 to corner 0 and the
            // third is (2 + 2) % 3 = 1.
            int pair = -1;
            for (int j = 0; j < 3 && pair < 0; j++) {
                int a = pos[j];
                int b = pos[(j + 1) % 3];
                if ((a == centre && b == farPosition) || (a == farPosition && b == centre)) pair = j;
            }
            if (pair < 0) continue;
            int third = pos[(pair + 2) % 3];
            // The same three positions again make the current triangle doubled, for instance as a
            // back side, and not a neighbour.
            if (third == thirdPosition) continue;
            bool runsFromCentre = pos[pair] == centre;
            CANDIDATE cand;
            cand.Face = g;
            cand.Centre = runsFromCentre ? pair : (pair + 1) % 3;
            cand.ThirdPosition = third;
            // The current face runs centre to far going forwards and far to centre going backwards.
            cand.Consistent = direction > 0 ? !runsFromCentre : runsFromCentre;
            VEC3 wing = AcrossEdge(Vec3Sub(PositionOf(w, third), c), edge, edgeLengthSq);
            float x = Vec3Dot(wing, inward);
            float y = Vec3Dot(wing, normal);
            float length = Math_Sqrt(x * x + y * y);
            if (length > 0.0f) {
                x /= length;
                y /= length;
            } else {
                x = 0.0f;
                y = 0.0f;
            }
            // Ranks candidates by the angle turned from the current face through the side of its
            // normal, smallest first. Group 1 covers 0 to 180 degrees with x falling, group 0 the
            // rest with -x falling. A face at 90 degrees scores (1, 0), a flat continuation (1,
            // -1) and one at 270 degrees (0, 0), so they are taken in that order.
            cand.Group = y >= 0.0f ? 1 : 0;
            cand.Value = cand.Group ? x : -x;
            if (best.Face < 0 || cand.Group > best.Group || (cand.Group == best.Group && cand.Value > best.Value)) {
                best = cand;
            } else if (cand.ThirdPosition == best.ThirdPosition && cand.Consistent && !best.Consistent) {
                best = cand; // the same triangle wound the other way round
            }
        }
        // The walk stops at an open border, at a neighbour wound the other way, or at an edge
        // sharper than the limit. The test is between neighbouring faces, not against the first
        // one, so a fan of many gentle steps may turn by more than the smoothing angle in total.
        if (best.Face < 0 || !best.Consistent || Vec3Dot(w.FaceNormal[best.Face], normal) < cosLimit) return false;
        if (best.Face == first) return true;
        // FanHasFace has kept out faces already in the fan, so FanNum stays within the FaceTotal
        // entries of these arrays and the walk must end.
        w.FanFace[w.FanNum] = best.Face;
        w.FanCorner[w.FanNum] = best.Centre;
        w.FanNum++;
        w.CornerState[3 * best.Face + best.Centre] |= 4;
        previous = current;
        current = best.Face;
        currentCorner = best.Centre;
    }
}

// Collects the faces around one corner that are joined by smooth edges and gives all their corners
// there the same normal and the same number. A corner with no smooth neighbour ends up with its
// own face normal.
void BuildFan(RECALC_WORK& w, int face, int corner, float cosLimit)
{
    int centre = w.CornerPosition[3 * face + corner];
    w.FanFace[0] = face;
    w.FanCorner[0] = corner;
    w.FanNum = 1;
    w.CornerState[3 * face + corner] |= 4;
    // A closed walk has met the whole ring already. Otherwise a second walk starts again from the
    // first face in the other direction and appends to the same fan.
    if (!WalkFan(w, centre, 1, cosLimit)) WalkFan(w, centre, -1, cosLimit);
    VEC3 sum{0, 0, 0};
    // Unit normals are added, so each face weighs the same whatever its area. Faces without area
    // add nothing, and normals that cancel out give a zero normal.
    for (int i = 0; i < w.FanNum; i++) sum = Vec3Add(sum, w.FaceNormal[w.FanFace[i]]);
    VEC3 normal = UnitOrZero(sum);
    int number = 3 * face + corner;
    for (int i = 0; i < w.FanNum; i++) {
        int at = 3 * w.FanFace[i] + w.FanCorner[i];
        w.CornerNormal[at] = normal;
        // Writing 1 marks the corner done and drops the fan mark 4 in one go, so the next fan
        // starts with no members left over.
        w.CornerState[at] = 1;
        w.Corner[at] = number;
    }
}

void* AllocOrLog(size_t bytes, const wchar_t* message)
{
    // At least one byte is requested, so that a size of 0, as with a frame without faces, is not a
    // special case for the callers.
    void* block = Memory_Alloc(bytes > 0 ? bytes : 1, HV_HERE);
    if (block == nullptr) Log_AddTextW(message);
    return block;
}

// Frees a previous own block and makes the array its own block of the given bytes (copied from data).
bool InstallOwn(void** array, int* ownFlag, void* data, size_t bytes, const wchar_t* message)
{
    // The new block is obtained and filled before the old one is released, so a failed allocation
    // leaves the array usable. With ownFlag 0 the array is not a block of its own and must not be
    // freed here.
    void* block = AllocOrLog(bytes, message);
    if (block == nullptr) return false;
    Memory_Copy(block, data, bytes);
    if (*ownFlag) Memory_Free(*array);
    *array = block;
    *ownFlag = 1;
    return true;
}

bool InstallNormals(RECALC_WORK& w)
{
    MV1_BASE_FRAME* frame = w.Frame;
    MV1_BASE_MODEL* base = frame->Container;
    int corners = 3 * w.FaceTotal;
    // Gives each fan one normal index in order of first appearance: shared corner numbers 0, 1, 2,
    // 0, 4, 2 become indices 0, 1, 2, 0, 3, 2 with a count of 4.
    for (int i = 0; i < corners; i++) w.NormalNumber[i] = -1;
    int count = 0;
    for (int i = 0; i < corners; i++) {
        int& number = w.NormalNumber[w.Corner[i]];
        if (number < 0) number = count++;
        w.CornerNormalIndex[i] = number;
    }
    // A new block is needed only when the normals outgrow the array. Nothing is copied over from
    // the old one, as the loop below writes every record up to count.
    if (count > frame->NormalNum) {
        void* block = AllocOrLog(sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(count),
                                 L"法線再計算で法線を格納するメモリの確保に失敗しました\n");
        if (block == nullptr) return false;
        if (frame->NormalOwnBlock) Memory_Free(frame->Normal);
        frame->Normal = static_cast<MV1_MESH_NORMAL*>(block);
        frame->NormalOwnBlock = 1;
    }
    for (int i = 0; i < corners; i++) {
        MV1_MESH_NORMAL& record = frame->Normal[w.CornerNormalIndex[i]];
        record.Normal = w.CornerNormal[i];
        record.Tangent = VEC3{0, 0, 0};
        record.Binormal = VEC3{0, 0, 0};
    }
    // The totals move by the difference to the old count, which is negative when smoothing shares
    // more normals; NormalNum may therefore change only after both sums.
    base->MeshNormalNum += count - frame->NormalNum;
    base->VertexBufferSize += (count - frame->NormalNum) * static_cast<int>(sizeof(MV1_MESH_NORMAL));
    frame->NormalNum = count;
    return true;
}

// Links the new vertices of one position; the node's index is the vertex number. Vertex data
// itself stays in the made array of RebuildMesh.
struct VERTEX_NODE {
    int Next;
};

// The list's mesh vertices and indices again from the faces that belong to it.
bool RebuildList(MV1_BASE_MESH* mesh, int t, int* listVertexOf)
{
    MV1_BASE_FRAME* frame = mesh->Container;
    MV1_BASE_MODEL* base = frame->Container;
    MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[t];
    MV1_Platform_ReleaseTriangleListVertexWork(list);
    int* vertices = static_cast<int*>(AllocOrLog(sizeof(int) * (static_cast<size_t>(list->IndexNum) + 1),
                                                 L"トライアングルリストのメッシュ頂点インデックス格納用メモリの確保に失敗しました\n"));
    if (vertices == nullptr) return false;
    // Maps a mesh vertex to its number in this list, -1 while unused. The table is shared by the
    // lists of all meshes, so it is cleared for each one.
    for (int v = 0; v < mesh->VertexNum; v++) listVertexOf[v] = -1;
    int count = 0;
    int indices = 0;
    // Faces are taken in mesh order and only while a whole triangle still fits, so Index is never
    // written past its old IndexNum. Vertices get numbers at first use: faces 5, 6, 7 and 7, 6, 9
    // give indices 0, 1, 2, 2, 1, 3.
    for (int f = 0; f < mesh->FaceNum && indices + 3 <= list->IndexNum; f++) {
        const MV1_MESH_FACE& face = mesh->Face[f];
        if (face.TriangleListIndex != t) continue;
        for (uint32_t v : face.VertexIndex) {
            if (listVertexOf[v] < 0) {
                listVertexOf[v] = count;
                vertices[count++] = static_cast<int>(v);
            }
            list->Index[indices++] = static_cast<uint16_t>(listVertexOf[v]);
        }
    }
    list->IndexNum = static_cast<uint16_t>(indices);
    int change = count - list->VertexNum;
    // Only a list with more vertices than before needs new arrays; the position block has 16 spare
    // bytes so that its data can start at an aligned address. Its contents are not carried over,
    // as MV1_SetupTriangleListPositions runs once the new count is in place.
    if (change > 0) {
        bool ok = InstallOwn(reinterpret_cast<void**>(&list->MeshVertexIndex), &list->MeshVertexIndexOwnBlock,
                             vertices, sizeof(int) * static_cast<size_t>(count),
                             L"トライアングルリストのメッシュ頂点インデックス格納用メモリの確保に失敗しました\n");
        void* positions = ok ? AllocOrLog(static_cast<size_t>(list->PosUnitSize) * count + 16,
                                          L"トライアングルリストの座標データ格納用メモリの確保に失敗しました\n")
                             : nullptr;
        if (positions == nullptr) {
            Memory_Free(vertices);
            return false;
        }
        if (list->NormalPositionOwnBlock) Memory_Free(list->NormalPosition);
        list->NormalPosition = positions;
        list->NormalPositionOwnBlock = 1;
    } else {
        Memory_Copy(list->MeshVertexIndex, vertices, sizeof(int) * static_cast<size_t>(count));
    }
    Memory_Free(vertices);
    list->VertexNum = count;
    if (list->VertexType < 3) base->TriangleListPositionNum[list->VertexType] += change;
    else base->TriangleListPositionSize3 += change * list->PosUnitSize;
    base->TriangleListMeshVertexIndexNum += change;
    base->TriangleListVertexNum += change;
    frame->VertexNum += change;
    base->VertexBufferSize += change * (static_cast<int>(sizeof(int)) + list->PosUnitSize);
    MV1_SetupTriangleListPositions(list);
    MV1_SetupToonOutlineIndices(list);
    return true;
}

// The mesh's vertices made again with the new normal numbers, equal ones shared per position.
bool RebuildMesh(RECALC_WORK& w, MV1_BASE_MESH* mesh, int faceStart, VERTEX_NODE* nodes, int* listVertexOf)
{
    MV1_BASE_FRAME* frame = w.Frame;
    MV1_BASE_MODEL* base = frame->Container;
    const int unit = mesh->VertUnitSize;
    // The worst case is a vertex of its own for every face corner. One slot beyond that serves as
    // scratch space for the vertex being compared.
    const size_t capacity = 3 * static_cast<size_t>(mesh->FaceNum);
    uint8_t* made = static_cast<uint8_t*>(
        AllocOrLog(static_cast<size_t>(unit) * (capacity + 1), L"法線再計算に使用する作業用メモリの確保に失敗しました\n"));
    if (made == nullptr) return false;
    // The new indices go into a copy, because the old ones are still needed to read the source
    // vertices, and the mesh must keep matching faces if the vertex array cannot be replaced.
    MV1_MESH_FACE* faces = static_cast<MV1_MESH_FACE*>(AllocOrLog(
        sizeof(MV1_MESH_FACE) * static_cast<size_t>(mesh->FaceNum), L"法線再計算に使用する作業用メモリの確保に失敗しました_2\n"));
    if (faces == nullptr) {
        Memory_Free(made);
        return false;
    }
    Memory_Copy(faces, mesh->Face, sizeof(MV1_MESH_FACE) * static_cast<size_t>(mesh->FaceNum));
    for (int p = 0; p < frame->PositionNum; p++) w.PositionHead[p] = -1;
    uint8_t* candidate = made + static_cast<size_t>(unit) * capacity;
    int count = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (int k = 0; k < 3; k++) {
            Memory_Copy(candidate, MV1_MeshVertex(mesh, static_cast<int>(mesh->Face[f].VertexIndex[k])),
                        static_cast<size_t>(unit));
            MV1_MESH_VERTEX* vertex = reinterpret_cast<MV1_MESH_VERTEX*>(candidate);
            // Everything but the normal is taken from the old vertex. One old vertex whose corners
            // now have normals 4 and 7 therefore splits into two, while corners that end up with
            // equal records share one.
            vertex->NormalIndex = w.CornerNormalIndex[3 * (faceStart + f) + k];
            int found = -1;
            // Equal records have equal positions, so only the vertices already made for this
            // position need comparing.
            for (int n = w.PositionHead[vertex->PositionIndex]; n >= 0 && found < 0; n = nodes[n].Next) {
                if (Memory_Compare(made + static_cast<size_t>(unit) * n, candidate, unit) == 0) found = n;
            }
            if (found < 0) {
                found = count++;
                Memory_Copy(made + static_cast<size_t>(unit) * found, candidate, static_cast<size_t>(unit));
                nodes[found].Next = w.PositionHead[vertex->PositionIndex];
                w.PositionHead[vertex->PositionIndex] = found;
            }
            faces[f].VertexIndex[k] = static_cast<uint32_t>(found);
        }
    }
    bool ok = true;
    size_t bytes = static_cast<size_t>(unit) * count;
    if (count > mesh->VertexNum) {
        ok = InstallOwn(reinterpret_cast<void**>(&mesh->Vertex), &mesh->VertexOwnBlock, made, bytes,
                        L"法線再計算に使用する作業用メモリの確保に失敗しました\n");
    } else {
        Memory_Copy(mesh->Vertex, made, bytes);
    }
    Memory_Free(made);
    if (ok) {
        Memory_Copy(mesh->Face, faces, sizeof(MV1_MESH_FACE) * static_cast<size_t>(mesh->FaceNum));
        base->MeshVertexSize += (count - mesh->VertexNum) * unit;
        base->VertexBufferSize += (count - mesh->VertexNum) * unit;
        mesh->VertexNum = count;
    }
    Memory_Free(faces);
    // Tangents are set up once the new vertices and faces are both in place, and the lists come
    // afterwards because RebuildList reads those faces and vertices.
    if (!ok || MV1_SetupTangents(mesh) < 0) return false;
    for (int t = 0; t < mesh->TriangleListNum; t++) {
        if (!RebuildList(mesh, t, listVertexOf)) return false;
    }
    return true;
}

// Every new vertex at a position a shape moved gets that shape vertex, with no normal change.
bool RebuildShapes(RECALC_WORK& w)
{
    MV1_BASE_FRAME* frame = w.Frame;
    MV1_BASE_MODEL* base = frame->Container;
    for (int s = 0; s < frame->ShapeNum; s++) {
        const MV1_BASE_SHAPE_VERTEX* capture = w.Capture + static_cast<size_t>(s) * frame->PositionNum;
        MV1_BASE_SHAPE* shape = &frame->Shape[s];
        for (int m = 0; m < shape->MeshNum; m++) {
            MV1_BASE_SHAPE_MESH* shapeMesh = &shape->Mesh[m];
            MV1_BASE_MESH* target = shapeMesh->TargetMesh;
            MV1_BASE_SHAPE_VERTEX* made = static_cast<MV1_BASE_SHAPE_VERTEX*>(
                AllocOrLog(sizeof(MV1_BASE_SHAPE_VERTEX) * static_cast<size_t>(target->VertexNum),
                           L"シェイプ頂点データ格納用メモリの確保に失敗しました\n"));
            if (made == nullptr) return false;
            int count = 0;
            // Shape data was captured per position, so a vertex that was split gets one shape
            // vertex for each of its parts. There can be at most one per mesh vertex, which is the
            // size of the made array.
            for (int v = 0; v < target->VertexNum; v++) {
                int position = MV1_MeshVertex(target, v)->PositionIndex;
                if (position < 0 || position >= frame->PositionNum || capture[position].TargetMeshVertex == -1) continue;
                made[count].TargetMeshVertex = v;
                made[count].Position = capture[position].Position;
                made[count].Normal = VEC3{0, 0, 0};
                count++;
            }
            size_t bytes = sizeof(MV1_BASE_SHAPE_VERTEX) * static_cast<size_t>(count);
            bool ok = true;
            if (count > shapeMesh->VertexNum) {
                ok = InstallOwn(reinterpret_cast<void**>(&shapeMesh->Vertex), &shapeMesh->VertexOwnBlock, made, bytes,
                                L"シェイプ頂点データ格納用メモリの確保に失敗しました\n");
            } else {
                Memory_Copy(shapeMesh->Vertex, made, bytes);
            }
            Memory_Free(made);
            if (!ok) return false;
            int change = count - shapeMesh->VertexNum;
            shapeMesh->VertexNum = count;
            base->ShapeVertexNum += change;
            base->VertexBufferSize += change * static_cast<int>(sizeof(MV1_BASE_SHAPE_VERTEX));
        }
    }
    return true;
}

// Stores shape vertices by position instead of by mesh vertex, since RebuildMesh replaces the
// vertex numbers. It must therefore run before any mesh is rebuilt. If several vertices at one
// position are moved by a shape, the last one read stands for all.
void CaptureShapes(RECALC_WORK& w)
{
    MV1_BASE_FRAME* frame = w.Frame;
    for (int s = 0; s < frame->ShapeNum; s++) {
        MV1_BASE_SHAPE_VERTEX* capture = w.Capture + static_cast<size_t>(s) * frame->PositionNum;
        const MV1_BASE_SHAPE* shape = &frame->Shape[s];
        for (int m = 0; m < shape->MeshNum; m++) {
            const MV1_BASE_SHAPE_MESH* shapeMesh = &shape->Mesh[m];
            for (int v = 0; v < shapeMesh->VertexNum; v++) {
                int target = shapeMesh->Vertex[v].TargetMeshVertex;
                if (target < 0 || target >= shapeMesh->TargetMesh->VertexNum) continue;
                int position = MV1_MeshVertex(shapeMesh->TargetMesh, target)->PositionIndex;
                if (position >= 0 && position < frame->PositionNum) capture[position] = shapeMesh->Vertex[v];
            }
        }
    }
}

// Numbers faces and corners through all meshes and links the corners at each position. The lists
// span the whole frame, so fans can cross from one mesh to another where they share positions.
void FaceNormalsAndLists(RECALC_WORK& w)
{
    MV1_BASE_FRAME* frame = w.Frame;
    for (int p = 0; p < frame->PositionNum; p++) w.PositionHead[p] = -1;
    int face = 0;
    for (int m = 0; m < frame->MeshNum; m++) {
        MV1_BASE_MESH* mesh = &frame->Mesh[m];
        for (int f = 0; f < mesh->FaceNum; f++, face++) {
            for (int k = 0; k < 3; k++) {
                int at = 3 * face + k;
                int position = MV1_MeshVertex(mesh, static_cast<int>(mesh->Face[f].VertexIndex[k]))->PositionIndex;
                w.CornerPosition[at] = position;
                w.Corner[at] = at;
                w.CornerState[at] = 0;
                w.CornerNormal[at] = VEC3{0, 0, 0};
                w.Node[at] = FACE_NODE{face, m, w.PositionHead[position]};
                w.PositionHead[position] = at;
            }
            const VEC3& p0 = PositionOf(w, w.CornerPosition[3 * face]);
            const VEC3& p1 = PositionOf(w, w.CornerPosition[3 * face + 1]);
            const VEC3& p2 = PositionOf(w, w.CornerPosition[3 * face + 2]);
            // Faces without area get a zero normal, which WalkFan uses to pass over them as
            // neighbours.
            w.FaceNormal[face] = UnitOrZero(Vec3Cross(Vec3Sub(p1, p0), Vec3Sub(p2, p0)));
        }
    }
}

// Positions or vertices outside their arrays: nothing is rewritten for such a frame.
bool FrameIndicesValid(const MV1_BASE_FRAME* frame)
{
    // The rebuild uses these numbers directly as array indices, so the whole frame is checked
    // before anything in it is changed.
    for (int m = 0; m < frame->MeshNum; m++) {
        const MV1_BASE_MESH* mesh = &frame->Mesh[m];
        for (int v = 0; v < mesh->VertexNum; v++) {
            int position = MV1_MeshVertex(mesh, v)->PositionIndex;
            if (position < 0 || position >= frame->PositionNum) return false;
        }
        for (int f = 0; f < mesh->FaceNum; f++) {
            for (uint32_t v : mesh->Face[f].VertexIndex) {
                if (v >= static_cast<uint32_t>(mesh->VertexNum)) return false;
            }
        }
    }
    return true;
}

// Returns 1 when the frame was rewritten and -1 on failure. Capturing shapes and building fans
// read the old data; after that come normals, then meshes with their lists, and shapes last,
// because they need the final vertex numbers.
int RecalcNormals(RECALC_WORK& w, float smoothingAngle)
{
    MV1_BASE_FRAME* frame = w.Frame;
    const size_t faces = static_cast<size_t>(w.FaceTotal);
    const size_t corners = 3 * faces;
    const size_t positions = static_cast<size_t>(frame->PositionNum);
    float sinLimit = 0.0f;
    float cosLimit = 1.0f;
    Math_SinCos(smoothingAngle, &sinLimit, &cosLimit);

    size_t captureBytes = sizeof(MV1_BASE_SHAPE_VERTEX) * positions * static_cast<size_t>(frame->ShapeNum);
    uint8_t* block1 = static_cast<uint8_t*>(AllocOrLog(sizeof(VEC3) * faces + 2 * sizeof(int) * corners + captureBytes,
                                                       L"法線再計算用のメモリの確保に失敗しました\n"));
    if (block1 == nullptr) return -1;
    w.Capture = reinterpret_cast<MV1_BASE_SHAPE_VERTEX*>(block1);
    w.FaceNormal = reinterpret_cast<VEC3*>(block1 + captureBytes);
    w.Corner = reinterpret_cast<int*>(w.FaceNormal + faces);
    w.CornerPosition = w.Corner + corners;
    // Bytes of 0xFF make TargetMeshVertex -1, the mark RebuildShapes reads as a position the shape
    // does not move.
    Memory_Fill(w.Capture, 0xFF, captureBytes);

    uint8_t* block2 = static_cast<uint8_t*>(AllocOrLog(
        (sizeof(VEC3) + 2 * sizeof(int)) * corners + 2 * sizeof(int) * faces + corners, L"法線再計算用のメモリの確保に失敗しました_2\n"));
    if (block2 == nullptr) {
        Memory_Free(block1);
        return -1;
    }
    w.CornerNormal = reinterpret_cast<VEC3*>(block2);
    w.NormalNumber = reinterpret_cast<int*>(w.CornerNormal + corners);
    w.CornerNormalIndex = w.NormalNumber + corners;
    w.FanFace = w.CornerNormalIndex + corners;
    w.FanCorner = w.FanFace + faces;
    // The byte array comes last in its block, so the float and int arrays before it keep their
    // 4-byte alignment.
    w.CornerState = reinterpret_cast<uint8_t*>(w.FanCorner + faces);

    uint8_t* block3 = static_cast<uint8_t*>(
        AllocOrLog(sizeof(int) * positions + sizeof(FACE_NODE) * corners, L"法線再計算用のメモリの確保に失敗しました_3\n"));
    if (block3 == nullptr) {
        Memory_Free(block2);
        Memory_Free(block1);
        return -1;
    }
    w.Node = reinterpret_cast<FACE_NODE*>(block3);
    w.PositionHead = reinterpret_cast<int*>(w.Node + corners);

    CaptureShapes(w);
    FaceNormalsAndLists(w);
    for (int f = 0; f < w.FaceTotal; f++) {
        for (int k = 0; k < 3; k++) {
            // Corners taken into an earlier fan are already marked done, so a new fan starts only
            // from a corner that has no normal yet.
            if (w.CornerState[3 * f + k] == 0) BuildFan(w, f, k, cosLimit);
        }
    }
    int result = -1;
    if (InstallNormals(w)) {
        // The face lists are done with: their block holds the vertex lists of the rebuild now.
        Memory_Free(block3);
        block3 = static_cast<uint8_t*>(AllocOrLog(sizeof(int) * positions + (sizeof(VERTEX_NODE) + sizeof(int)) * corners,
                                                  L"法線再計算に使用する作業用メモリの確保に失敗しました_3\n"));
        if (block3 != nullptr) {
            VERTEX_NODE* nodes = reinterpret_cast<VERTEX_NODE*>(block3);
            int* listVertexOf = reinterpret_cast<int*>(nodes + corners);
            // The heads per position now start lists of new vertices instead of face nodes;
            // RebuildMesh resets them for each mesh.
            w.PositionHead = listVertexOf + corners;
            result = 1;
            int faceStart = 0;
            for (int m = 0; m < frame->MeshNum && result == 1; m++) {
                MV1_BASE_MESH* mesh = &frame->Mesh[m];
                if (mesh->FaceNum > 0 && !RebuildMesh(w, mesh, faceStart, nodes, listVertexOf)) result = -1;
                // Advances for meshes without faces too, keeping the face numbers in step with
                // those given by FaceNormalsAndLists.
                faceStart += mesh->FaceNum;
            }
            if (result == 1 && !RebuildShapes(w)) result = -1;
        }
    }
    Memory_Free(block3);
    Memory_Free(block2);
    Memory_Free(block1);
    return result;
}

bool FrameHasMeshes(const MV1_BASE_MODEL* base, int frame)
{
    return frame >= 0 && frame < base->FrameNum && base->Frame[frame].MeshNum > 0;
}

} // namespace

int MV1_OptimizeFrameVertices(MV1_BASE_FRAME* frame)
{
    if (frame->MeshNum == 0) return 0;
    MV1_BASE_MODEL* base = frame->Container;
    int largest = frame->PositionNum;
    for (int m = 0; m < frame->MeshNum; m++) {
        const MV1_BASE_MESH* mesh = &frame->Mesh[m];
        if (mesh->VertexNum > largest) largest = mesh->VertexNum;
        for (int t = 0; t < mesh->TriangleListNum; t++) {
            if (mesh->TriangleList[t].VertexNum > largest) largest = mesh->TriangleList[t].VertexNum;
        }
    }
    // Two ints and one flag byte per element make 9 bytes: a largest count of 1000 asks for 9001,
    // the extra byte covering a count of 0.
    uint8_t* block = static_cast<uint8_t*>(Memory_Alloc(9 * static_cast<size_t>(largest) + 1, HV_HERE));
    if (block == nullptr) {
        Log_AddTextW(L"頂点情報最適化処理用のメモリの確保に失敗しました\n");
        return -1;
    }
    MERGE_WORK w;
    w.Renumber = reinterpret_cast<int*>(block);
    w.MergeTo = w.Renumber + largest;
    w.Merged = reinterpret_cast<uint8_t*>(w.MergeTo + largest);
    int merged = MergePositions(frame, w);
    if (merged > 0) {
        int count = frame->PositionNum;
        int kept = NumberKept(w, count);
        CompactRecords(w, reinterpret_cast<uint8_t*>(frame->Position), count, frame->PosUnitSize);
        base->MeshPositionSize -= merged * frame->PosUnitSize;
        base->VertexBufferSize -= merged * frame->PosUnitSize;
        frame->PositionNum = kept;
        // All meshes get their new position numbers before any vertices are compared, since the
        // first vertex pass overwrites the Renumber table they are read from.
        for (int m = 0; m < frame->MeshNum; m++) {
            MV1_BASE_MESH* mesh = &frame->Mesh[m];
            for (int v = 0; v < mesh->VertexNum; v++) {
                int& position = MV1_MeshVertex(mesh, v)->PositionIndex;
                if (position >= 0 && position < count) position = w.Renumber[position];
            }
        }
        for (int m = 0; m < frame->MeshNum; m++) OptimizeMeshVertices(&frame->Mesh[m], w);
    }
    Memory_Free(block);
    return 0;
}

// Returns 0 when there is nothing to do, 1 when the normals were made again and -1 on failure, so
// callers test for a negative result. The angle is recorded in the frame only once its indices
// have proved valid.
int MV1_RecalcFrameNormals(MV1_BASE_FRAME* frame, float smoothingAngle)
{
    if (frame->MeshNum == 0 || !ModelState.Started) return 0;
    if (!FrameIndicesValid(frame)) return -1;
    frame->SmoothingAngle = smoothingAngle;
    frame->AutoCreateNormal = 1;
    RECALC_WORK w{};
    w.Frame = frame;
    for (int m = 0; m < frame->MeshNum; m++) w.FaceTotal += frame->Mesh[m].FaceNum;
    int result = RecalcNormals(w, smoothingAngle);
    // The lists of a shaped mesh may have grown: instances made later size their shape positions by the totals.
    if (result == 1 && !MV1_CountShapeTargets(frame->Container)) return -1;
    return result;
}

// The vertex buffer is released before the base data changes and set up again from the new data
// only after every frame has succeeded. Frames without meshes are passed over.
int MV1_OptimizeModelBaseVerticesRecord(MV1_BASE_MODEL* base)
{
    MV1_Platform_ReleaseModelBaseVertexBuffer(base->Header.Handle);
    for (int i = 0; i < base->FrameNum; i++) {
        if (base->Frame[i].MeshNum > 0 && MV1_OptimizeFrameVertices(&base->Frame[i]) < 0) return -1;
    }
    MV1_Platform_SetupModelBaseVertexBuffer(base->Header.Handle, 1, 0);
    return 0;
}

int MV1_RecalcModelBaseNormalsRecord(MV1_BASE_MODEL* base, float smoothingAngle, int onWorker)
{
    MV1_Platform_ReleaseModelBaseVertexBuffer(base->Header.Handle);
    for (int i = 0; i < base->FrameNum; i++) {
        if (base->Frame[i].MeshNum > 0 && MV1_RecalcFrameNormals(&base->Frame[i], smoothingAngle) < 0) return -1;
    }
    MV1_Platform_SetupModelBaseVertexBuffer(base->Header.Handle, 1, onWorker);
    return 0;
}

int MV1_OptimizeModelBaseVertices(int handle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr) return -1;
    return MV1_OptimizeModelBaseVerticesRecord(base);
}

// A frame without meshes is an error here, while the call for a whole model simply skips such
// frames.
int MV1_OptimizeFrameBaseVertices(int handle, int frame)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr || !FrameHasMeshes(base, frame)) return -1;
    MV1_Platform_ReleaseModelBaseVertexBuffer(handle);
    if (MV1_OptimizeFrameVertices(&base->Frame[frame]) < 0) return -1;
    MV1_Platform_SetupModelBaseVertexBuffer(handle, 1, 0);
    return 0;
}

// async does not move the recalculation to another thread; it is only handed on to the vertex
// buffer setup at the end.
int MV1_RecalcModelBaseNormals(int handle, float smoothingAngle, int async)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr) return -1;
    return MV1_RecalcModelBaseNormalsRecord(base, smoothingAngle, async);
}

int MV1_RecalcFrameBaseNormals(int handle, int frame, float smoothingAngle)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr || !FrameHasMeshes(base, frame)) return -1;
    MV1_Platform_ReleaseModelBaseVertexBuffer(handle);
    if (MV1_RecalcFrameNormals(&base->Frame[frame], smoothingAngle) < 0) return -1;
    MV1_Platform_SetupModelBaseVertexBuffer(handle, 1, 0);
    return 0;
}

} // namespace Harvo

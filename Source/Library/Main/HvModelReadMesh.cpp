// The mesh and frame steps of the intermediate-model conversion: skin
// influences and the triangle-list plan of each mesh (bone sets under the
// bone and index limits), then the frames of the model base with their
// transform parts, change masks, shapes, normals, positions, skin bones,
// meshes with merged vertices, filled triangle lists, shape meshes and
// lights. No state of its own.
// Calls: HvMathMatrix, HvModelBase, HvModelChange, HvModelMatrix,
// HvModelMemChain, HvModelReadConvert.
#include "HvModelConvert.h"

#include "HvLog.h"
#include "HvMemory.h"

namespace Harvo {

namespace {

// Ceiling on the indices of one triangle list, counted as three per triangle. Bone sets stay
// strictly below it (Fits), while sequentially filled lists are closed once they reach it.
const int INDEX_LIMIT = MV1_TRIANGLE_LIST_INDEX_LIMIT;
// Bytes of one list position record for types 0, 1 and 2. Type 3 has no entry here because its
// record grows with the bone count, see FreeBonePositionSize.
const int POSITION_SIZES[3] = {32, 48, 64};
const float ROTATION_TOLERANCE = 0.00001f;
// Sizes the stack record in BuildBaseMesh. UVSets must not return more than this for a material,
// or the candidate vertex would run past that buffer.
const int MAX_UV_SETS = MV1_READ_MAX_MATERIAL_TEXTURE_NUM;

// Rounds up to a multiple of 16 for values of zero or more: 32 stays 32, 33 becomes 48.
int Round16(int value)
{
    return (value + 15) / 16 * 16;
}

// A mesh without materials is handled as if it had one, so it still gets one plan and one base
// mesh. Its faces must then carry material index 0, since that index selects the plan.
int MaterialCount(const MV1_READ_MESH* mesh)
{
    return mesh->MaterialNum > 0 ? mesh->MaterialNum : 1;
}

// A null material or one without diffuse textures still gets one UV set. CountPlanSizes and
// BuildBaseMesh both take the set count from here, which keeps the counted vertex size and the
// built one equal.
int UVSets(const MV1_READ_MATERIAL* material)
{
    return material != nullptr && material->DiffuseTextureNum > 1 ? material->DiffuseTextureNum : 1;
}

// Position record size of a type 3 list: 8 bytes per bone on top of 32, rounded up to 16. Nine
// bones give 104, so the record takes 112 bytes.
int FreeBonePositionSize(int maxBones)
{
    return Round16(8 * maxBones + 32);
}

// A count of zero still asks for one element, so a null result means a failed allocation and not
// an empty array. The memory belongs to the read model's chain and is not released here. Callers
// add to fresh records without clearing them, so they rely on the chain handing out zeroed memory.
template <typename T> T* ChainArray(MV1_CONVERT* c, size_t count)
{
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &c->Read->MemChain, HV_HERE));
}

// Returns false in every case, which lets a caller log and leave in one statement.
bool Fail(const wchar_t* message)
{
    Log_AddFormatW(message);
    return false;
}

// ---- Skin influences.

int CornerBoneCount(const MV1_BIT_SET_TABLE* table, int position, uint8_t* scratch)
{
    // The scratch buffer must hold UnitSize bytes and is overwritten by the call, so it cannot be
    // the buffer in which SkinInfluences gathers the bits of the face.
    MV1_BitSetTable_Get(table, position, scratch);
    return MV1_CountBits(scratch, table->UnitSize);
}

// Turns the per-bone weight lists into per-vertex and per-face bone bit sets, then classes each
// face by its most heavily weighted corner. PlanSkinnedFaces reads the face results, and
// CopyPositions later reads the vertex bits and weights.
bool SkinInfluences(MV1_CONVERT* c, MV1_READ_MESH* mesh)
{
    MV1_MEMCHAIN_HEADER** chain = &c->Read->MemChain;
    int weights = mesh->SkinWeightNum;
    // One block serves two arrays: 2 bytes per face for the bone counts, then 1 byte per face for
    // the types. With 10 faces the types start at byte 20. Putting the 16-bit array first keeps it
    // aligned.
    uint8_t* faceBlock = ChainArray<uint8_t>(c, 3 * static_cast<size_t>(mesh->FaceNum));
    if (faceBlock == nullptr) return Fail(L"Read Model Convert Error : トライアングルタイプ配列格納用メモリの確保に失敗しました\n");
    mesh->FaceBoneNum = reinterpret_cast<uint16_t*>(faceBlock);
    mesh->FaceType = faceBlock + 2 * static_cast<size_t>(mesh->FaceNum);
    if (MV1_BitSetTable_Init(&mesh->SkinVerticesBlend, weights, mesh->PositionNum, chain) < 0) {
        return Fail(L"Read Model Convert Error : 頂点へのボーンの影響に関するデータの初期化に失敗しました\n");
    }
    // A table with one row per position and one column per skin weight, addressed as position *
    // weights + w. Only columns whose bit is set in SkinVerticesBlend are read back.
    mesh->SkinVerticeWeightInfo = ChainArray<float>(c, static_cast<size_t>(mesh->PositionNum) * weights);
    if (mesh->SkinVerticeWeightInfo == nullptr) {
        return Fail(L"Read Model Convert Error : 頂点へのボーンの影響値の情報を格納するメモリの確保に失敗しました\n");
    }
    if (MV1_BitSetTable_Init(&mesh->SkinFaceBlend, weights, mesh->FaceNum, chain) < 0) {
        return Fail(L"Read Model Convert Error : 面へのボーンの影響に関するデータの初期化に失敗しました\n");
    }
    for (int w = 0; w < weights; w++) {
        const MV1_READ_SKIN_WEIGHT* skin = mesh->SkinWeights[w];
        for (int e = 0; e < skin->DataNum; e++) {
            const MV1_READ_SKIN_WEIGHT_ONE& one = skin->Data[e];
            // Written as a negated comparison so that a NaN weight is skipped along with zero and
            // negative ones.
            if (!(one.Weight > 0.0f)) continue;
            MV1_BitSetTable_SetBit(&mesh->SkinVerticesBlend, one.TargetVertex, w);
            // If one skin weight names the same vertex twice, the later entry replaces the earlier
            // one; the two are not added.
            mesh->SkinVerticeWeightInfo[static_cast<size_t>(one.TargetVertex) * weights + w] = one.Weight;
        }
    }
    int unit = mesh->SkinVerticesBlend.UnitSize;
    uint8_t* bits = ChainArray<uint8_t>(c, 2 * static_cast<size_t>(unit));
    if (bits == nullptr) return Fail(L"Read Model Convert Error : 面へのボーンの影響に関するデータの初期化に失敗しました\n");
    uint8_t* scratch = bits + unit;
    for (int f = 0; f < mesh->FaceNum; f++) {
        const MV1_READ_FACE* face = &mesh->Faces[f];
        // The first corner seeds the bits and the remaining corners are merged in, so bits ends up
        // as the union of the bones of the face, while most keeps the largest count found on a
        // single corner.
        MV1_BitSetTable_Get(&mesh->SkinVerticesBlend, face->VertexIndex[0], bits);
        int most = CornerBoneCount(&mesh->SkinVerticesBlend, face->VertexIndex[0], scratch);
        for (int k = 1; k < face->IndexNum; k++) {
            MV1_BitSetTable_OrInto(&mesh->SkinVerticesBlend, face->VertexIndex[k], bits);
            int count = CornerBoneCount(&mesh->SkinVerticesBlend, face->VertexIndex[k], scratch);
            if (count > most) most = count;
        }
        MV1_BitSetTable_Set(&mesh->SkinFaceBlend, f, bits);
        // The count covers the union over the corners, but the type below follows the busiest
        // corner. Corners with 2, 3 and 5 different bones give a count of 10 and type 2. The type
        // bounds are 1 to 4 bones for type 1, 5 to 8 for type 2, and 9 or more for type 3.
        mesh->FaceBoneNum[f] = static_cast<uint16_t>(MV1_CountBits(bits, unit));
        mesh->FaceType[f] = static_cast<uint8_t>(most >= 9 ? 3 : most >= 5 ? 2 : most >= 1 ? 1 : 0);
    }
    return true;
}

// ---- Bone sets.

bool SetHolds(const MV1_BONE_SET* set, uint16_t bone)
{
    for (int i = 0; i < set->BoneNum; i++) {
        if (set->Bone[i] == bone) return true;
    }
    return false;
}

// The comparison is strict, so a set never reaches the index limit exactly.
bool Fits(const MV1_BONE_SET* set, int triangles)
{
    return (set->TriangleNum + triangles) * 3 < INDEX_LIMIT;
}

// An empty bone list is held by any set, so the result is true for a count of zero.
bool HoldsAll(const MV1_BONE_SET* set, const uint16_t* bones, int count)
{
    for (int i = 0; i < count; i++) {
        if (!SetHolds(set, bones[i])) return false;
    }
    return true;
}

// The bone set that takes a face, or -1 when the type's 128 sets cannot take it.
int PlaceInSet(MV1_TYPE_POLYGON_INFO* info, const uint16_t* bones, int count, int triangles, int limit)
{
    // The first pass looks for a set that has room and already holds all the bones of the face.
    // Trying this before any set is extended saves bone slots for faces that bring new bones.
    int taken = -1;
    for (int s = 0; s < info->TriangleListNum && taken < 0; s++) {
        if (Fits(&info->BoneSet[s], triangles) && HoldsAll(&info->BoneSet[s], bones, count)) taken = s;
    }
    if (taken < 0 && info->TriangleListNum == 0) info->TriangleListNum = 1;
    // Here sets may gain bones. The sets are scanned in order, and if none can take the face an
    // empty one is opened and the scan repeats. The caller passes no more bones than the limit, so
    // a fresh set has slots for them.
    while (taken < 0) {
        for (int s = 0; s < info->TriangleListNum && taken < 0; s++) {
            MV1_BONE_SET* set = &info->BoneSet[s];
            if (!Fits(set, triangles)) continue;
            for (int i = 0; i < count; i++) {
                if (SetHolds(set, bones[i])) continue;
                if (set->BoneNum + 1 > limit) break;
                set->Bone[set->BoneNum++] = bones[i];
            }
            if (HoldsAll(set, bones, count)) taken = s;
        }
        if (taken >= 0) break;
        if (info->TriangleListNum >= MV1_BONE_SET_MAX) return -1;
        info->TriangleListNum++;
    }
    // The triangles are booked at once, because Fits judges the next face by this total.
    info->BoneSet[taken].TriangleNum += triangles;
    return taken;
}

// Division rounded up: triangles whose indices exactly fill the limit need one list, and one more
// triangle makes it two. The plan and FillLists both use this, so the lists opened match the lists
// counted.
int SequentialLists(int triangles)
{
    return (3 * triangles + INDEX_LIMIT - 1) / INDEX_LIMIT;
}

// Settles the final type of each face and, for types 1 and 2, its bone set. The bones buffer needs
// one entry per skin weight of the mesh, as a face can be touched by all of them.
void PlanSkinnedFaces(MV1_CONVERT* c, MV1_READ_MESH* mesh, MV1_MATERIAL_POLYGON_INFO* plans, uint16_t* bones)
{
    for (int f = 0; f < mesh->FaceNum; f++) {
        MV1_READ_FACE* face = &mesh->Faces[f];
        MV1_MATERIAL_POLYGON_INFO* plan = &plans[face->MaterialIndex];
        int type = mesh->FaceType[f], triangles = face->PolygonNum;
        if (type == 1 || type == 2) {
            int count = MV1_BitSetTable_GetIndices(&mesh->SkinFaceBlend, f, bones);
            // A face with more bones than a list may use, or past the last bone set, takes a free-bone list.
            int set = count <= c->BonesPerList ? PlaceInSet(&plan->TypeInfo[type], bones, count, triangles, c->BonesPerList)
                                               : -1;
            if (set >= 0) {
                plan->TriangleNum[type] += triangles;
                mesh->FaceUseTriangleList[f] = static_cast<uint16_t>(set);
                // Types 1 and 2 count as 4 and 8 bones however few the face uses, so MaxBoneNum
                // covers the largest corner count these types allow.
                int least = type == 1 ? 4 : 8;
                if (plan->MaxBoneNum < least) plan->MaxBoneNum = least;
                continue;
            }
            // The demotion is written back to the mesh because BuildBaseMesh reads FaceType again
            // later. If only the local type changed, the face would be counted as type 3 but
            // filled as its old type.
            mesh->FaceType[f] = 3;
            type = 3;
        }
        if (type == 3) {
            plan->TriangleNum[3] += triangles;
            // Uses the union count of the face, which is at least as large as the count of any of
            // its corners. The value also sets the record size of the type 3 lists.
            if (plan->MaxBoneNum < mesh->FaceBoneNum[f]) plan->MaxBoneNum = mesh->FaceBoneNum[f];
            continue;
        }
        // No weight on any corner: drawn by the frame's matrix in a rigid list.
        plan->TriangleNum[0] += triangles;
    }
}

// Adds the needs of one planned mesh to the totals of the read model. Vertex sizes are upper
// bounds, taken as three separate vertices per triangle, since merging happens only when the base
// mesh is built.
void CountPlanSizes(MV1_CONVERT* c, MV1_READ_MESH* mesh, MV1_MATERIAL_POLYGON_INFO* plans)
{
    MV1_READ_MODEL* read = c->Read;
    MV1_READ_FRAME* frame = mesh->Container;
    bool shape = mesh->IsShapeTarget != 0;
    int most = 0;
    mesh->TListNum = 0;
    mesh->TListIndexSize = 0;
    for (int& bytes : mesh->TListTypeIndexSize) bytes = 0;
    for (int l = 0; l < MaterialCount(mesh); l++) {
        MV1_MATERIAL_POLYGON_INFO* plan = &plans[l];
        read->MeshNormalNum += mesh->NormalNum;
        if (plan->MaxBoneNum > most) most = plan->MaxBoneNum;
        int uvSets = UVSets(mesh->MaterialNum > 0 ? mesh->Materials[l] : nullptr);
        for (int t = 0; t < 4; t++) {
            int triangles = plan->TriangleNum[t];
            if (triangles == 0) continue;
            read->MeshFaceNum += triangles;
            read->TListMeshVertexIndexNum += 3 * triangles;
            // Types 0 to 2 have fixed record sizes, so vertices are counted. Type 3 records differ
            // in size from plan to plan, so their bytes are counted instead, and twice over for a
            // shape target.
            if (t < 3) read->TListVertexNum[t] += 3 * triangles;
            else read->TListPositionSize3 += Round16(3 * triangles * FreeBonePositionSize(plan->MaxBoneNum)) * (shape ? 2 : 1);
            // Matches VertUnitSize in BuildBaseMesh: 20 bytes plus two floats per UV set. One
            // triangle with one set counts 3 * 28 = 84 bytes. A change to the vertex layout has to
            // be made in both places.
            read->MeshVertexSize += 3 * triangles * (20 + 8 * uvSets);
            if (shape) read->ShapeVertexNum += 3 * triangles * frame->ShapeNum;
            // Lists of types 1 and 2 follow the bone sets already formed by PlaceInSet, whereas
            // types 0 and 3 are split by index count alone.
            int lists = t == 1 || t == 2 ? plan->TypeInfo[t].TriangleListNum : SequentialLists(triangles);
            if (t == 0) plan->TypeInfo[0].TriangleListNum = lists;
            read->TriangleListNum += lists;
            read->IndexNum += 3 * triangles;
            mesh->TListNum += lists;
            // Three indices of two bytes each per triangle.
            mesh->TListIndexSize += 6 * triangles;
            mesh->TListTypeIndexSize[t] += 6 * triangles;
        }
    }
    mesh->MaxBoneBlendNum = most;
    // The frame keeps the largest value among its meshes. MV1_Convert_Frames turns it into the
    // number of blend slots per position, so the meshes of a frame must be planned before that
    // frame is converted.
    if (frame->MaxBoneBlendNum < most) frame->MaxBoneBlendNum = most;
    read->MeshNormalNum += mesh->NormalNum;
}

// ---- Frames.

bool MatrixIsIdentity3(const MAT4& m)
{
    // Compares exactly, without tolerance, and looks only at the upper 3x3 part, so a matrix that
    // only translates passes too.
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            if (m.m[r][k] != (r == k ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

typedef int (*EULER_EXTRACT)(const MAT4*, float*, float*, float*);
typedef int (*EULER_BUILD)(MAT4*, float, float, float);

struct ORDER_TRY {
    EULER_EXTRACT Extract;
    EULER_BUILD Build;
    int Order;
};

// The number stored in RotateOrder comes from the row itself, not from its place in the table.
// Rows can be moved to change which order is tried first, as long as each number stays with its
// pair of functions.
const ORDER_TRY ORDER_TRIES[6] = {
    {Mat4ToEulerXYZ, Mat4RotationXYZOut, 0}, {Mat4ToEulerXZY, Mat4RotationXZYOut, 1},
    {Mat4ToEulerYXZ, Mat4RotationYXZOut, 3}, {Mat4ToEulerYZX, Mat4RotationYZXOut, 2},
    {Mat4ToEulerZXY, Mat4RotationZXYOut, 4}, {Mat4ToEulerZYX, Mat4RotationZYXOut, 5},
};

// Folds the frame's matrix into translate, rotate (with the first order that reproduces it) and scale.
void FoldFrameMatrix(const MV1_READ_FRAME* rf, MV1_BASE_FRAME* bf, bool ignoreScale)
{
    MAT4 m = rf->Matrix;
    // The translation lies in the fourth row. A zero row leaves the Translate value set by
    // SetupFrameRecord in place; otherwise the matrix wins, and the row is cleared so that what
    // remains is rotation and scale.
    if (m.m[3][0] != 0.0f || m.m[3][1] != 0.0f || m.m[3][2] != 0.0f) {
        bf->Translate = VEC3{m.m[3][0], m.m[3][1], m.m[3][2]};
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    }
    MAT4 unit = m;
    for (int r = 0; r < 3; r++) {
        // Normalising the rows strips the scale and leaves the rotation. A row of zero length
        // stays zero instead of being divided. Rows (2,0,0), (0,3,0), (0,0,1) become the identity,
        // so no rotation is extracted and 2, 3, 1 ends up as the scale.
        float length = Math_Sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        for (int k = 0; k < 3; k++) unit.m[r][k] = length > 0.0f ? m.m[r][k] / length : 0.0f;
    }
    MAT4 scale = m;
    if (!MatrixIsIdentity3(unit)) {
        MAT4 rotation;
        bool found = false;
        for (const ORDER_TRY& attempt : ORDER_TRIES) {
            // The angles are written straight into the frame, so on a match they are already in
            // place and only the order is left to store.
            attempt.Extract(&unit, &bf->Rotate.x, &bf->Rotate.y, &bf->Rotate.z);
            attempt.Build(&rotation, bf->Rotate.x, bf->Rotate.y, bf->Rotate.z);
            if (MV1_MatrixRotationEqual(&rotation, &unit, ROTATION_TOLERANCE)) {
                bf->RotateOrder = attempt.Order;
                found = true;
                break;
            }
        }
        if (!found) {
            // No order reproduced the matrix within the tolerance. Rotate still holds the angles
            // of the last attempt, so the XYZ angles are extracted again to agree with order 0.
            Mat4ToEulerXYZ(&unit, &bf->Rotate.x, &bf->Rotate.y, &bf->Rotate.z);
            Mat4RotationXYZOut(&rotation, bf->Rotate.x, bf->Rotate.y, bf->Rotate.z);
            bf->RotateOrder = 0;
        }
        MAT4 inverse;
        Mat4InverseOut(&inverse, &rotation);
        // With row vectors the matrix is scale times rotation, so multiplying by the inverse
        // rotation on the right leaves the scale, whose diagonal is read below.
        Mat4MultiplyOut(&scale, &m, &inverse);
    }
    if (ignoreScale) return;
    const float d[3] = {scale.m[0][0], scale.m[1][1], scale.m[2][2]};
    for (float v : d) {
        // Scale is written only if some axis differs from 1 by more than about 0.00001. Otherwise
        // the value copied from the read frame stays.
        if (v < 0.99999f || v > 1.00001f) {
            bf->Scale = VEC3{d[0], d[1], d[2]};
            return;
        }
    }
}

// Appends to a doubly linked sibling list. Next of the new node is not written, so the node must
// arrive with it null.
template <typename T> void AppendChild(T** first, T** last, T* node)
{
    if (*first == nullptr) {
        *first = node;
    } else {
        node->Prev = *last;
        (*last)->Next = node;
    }
    *last = node;
}

// Gives the frame a run of bits in two tables: one for itself, its child frames and the meshes,
// the other for frames only. It reads ChangeCounter and FrameNum before the caller advances them,
// and TotalChildNum must already be set.
bool SetupChangeMasks(MV1_CONVERT* c, MV1_BASE_FRAME* bf, int meshTotal)
{
    MV1_BASE_MODEL* base = c->Base;
    int drawBit = c->ChangeCounter + 1, drawRun = 1 + bf->TotalChildNum + meshTotal;
    int matrixBit = base->FrameNum + 1, matrixRun = 1 + bf->TotalChildNum;
    // The run may start in the middle of a word, so that offset counts towards the words needed.
    // Start bit 30 with a run of 6 gives (30 + 6 + 31) / 32 = 2 words, since bits 30 to 35 cross a
    // word border.
    int drawWords = (drawBit % 32 + drawRun + 31) / 32, matrixWords = (matrixBit % 32 + matrixRun + 31) / 32;
    if (base->ChangeDrawMaterialTableSize + 4 * drawWords > c->DrawTableCapacity ||
        base->ChangeMatrixTableSize + 4 * matrixWords > c->MatrixTableCapacity)
        return false;
    // The table sizes are kept in bytes while the tables are addressed in 32-bit words, hence the
    // division by 4 here and the factor 4 when the size advances.
    MV1_SetupChangeInfo(&bf->ChangeDrawMaterialInfo, base->ChangeDrawMaterialTable + base->ChangeDrawMaterialTableSize / 4,
                        drawBit, drawRun);
    base->ChangeDrawMaterialTableSize += 4 * drawWords;
    MV1_SetupChangeInfo(&bf->ChangeMatrixInfo, base->ChangeMatrixTable + base->ChangeMatrixTableSize / 4, matrixBit,
                        matrixRun);
    base->ChangeMatrixTableSize += 4 * matrixWords;
    return true;
}

// ---- Vertex data of one mesh.

bool CopyNormals(MV1_CONVERT* c, MV1_BASE_FRAME* frame, const MV1_READ_MESH* mesh, bool first, int* normalBase)
{
    // The normals of a frame's meshes form one array: the first mesh sets its start and later ones
    // rely on their block following directly. The offset handed back lets vertices index that
    // shared array.
    MV1_MESH_NORMAL* normals = static_cast<MV1_MESH_NORMAL*>(
        MV1_Convert_Take(c, MV1_VDATA_NORMAL, sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(mesh->NormalNum)));
    if (normals == nullptr) return false;
    if (first) {
        frame->Normal = normals;
        frame->NormalNum = 0;
    }
    // Tangents and binormals count only as a pair; if either is missing both are stored as zero
    // and the frame flag is left alone.
    bool tangents = mesh->Tangents != nullptr && mesh->Binormals != nullptr;
    if (tangents) frame->Flag |= 16;
    for (int i = 0; i < mesh->NormalNum; i++) {
        normals[i].Normal = mesh->Normals[i];
        normals[i].Tangent = tangents ? mesh->Tangents[i] : VEC3{0, 0, 0};
        normals[i].Binormal = tangents ? mesh->Binormals[i] : VEC3{0, 0, 0};
    }
    *normalBase = frame->NormalNum;
    frame->NormalNum += mesh->NormalNum;
    c->Base->MeshNormalNum += mesh->NormalNum;
    return true;
}

bool CopyPositions(MV1_CONVERT* c, MV1_BASE_FRAME* frame, MV1_READ_MESH* mesh, bool first, int boneBase,
                   uint16_t* bones)
{
    // The record size varies per frame: 12 bytes of position plus 8 per blend slot, so 44 bytes
    // with four slots. Records must therefore be stepped through by PosUnitSize and not by plain
    // array indexing.
    size_t bytes = static_cast<size_t>(frame->PosUnitSize) * mesh->PositionNum;
    uint8_t* records = static_cast<uint8_t*>(MV1_Convert_Take(c, MV1_VDATA_FRAME_POSITION, bytes));
    if (records == nullptr) return false;
    if (first) {
        frame->Position = reinterpret_cast<MV1_MESH_POSITION*>(records);
        frame->PositionNum = 0;
    }
    for (int p = 0; p < mesh->PositionNum; p++) {
        MV1_MESH_POSITION* position = reinterpret_cast<MV1_MESH_POSITION*>(records + static_cast<size_t>(p) * frame->PosUnitSize);
        position->Position = mesh->Positions[p];
        if (frame->MaxBoneBlendNum <= 0) continue;
        MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(position);
        int count = mesh->SkinWeightNum > 0 ? MV1_BitSetTable_GetIndices(&mesh->SkinVerticesBlend, p, bones) : 0;
        // More weights than the frame's slots would be written past the record.
        if (count > frame->MaxBoneBlendNum) {
            return Fail(L"Read Model Convert Error : 頂点に影響するボーンの数がフレームの最大数を超えています\n");
        }
        float sum = 0.0f;
        for (int k = 0; k < count; k++) {
            // The bits give skin weight numbers local to this mesh. Adding boneBase turns them
            // into positions in the frame's SkinBone array, which MakeSkinBones fills in the same
            // order afterwards.
            blend[k].BoneIndex = bones[k] + boneBase;
            blend[k].BoneWeight = mesh->SkinVerticeWeightInfo[static_cast<size_t>(p) * mesh->SkinWeightNum + bones[k]];
            sum += blend[k].BoneWeight;
        }
        // Scales the weights so that they sum to 1: 0.5 and 0.3 become 0.625 and 0.375. A vertex
        // without weights is left out, which also avoids dividing by zero.
        if (count > 0 && sum != 1.0f) {
            for (int k = 0; k < count; k++) blend[k].BoneWeight *= 1.0f / sum;
        }
        // A bone index of -1 ends the list early. A position that uses all its slots has no such
        // end mark, so readers must also stop at the slot count.
        if (count < frame->MaxBoneBlendNum) blend[count] = MV1_SKINBONE_BLEND{-1, 0.0f};
    }
    frame->PositionNum += mesh->PositionNum;
    c->Base->MeshPositionSize += static_cast<int>(bytes);
    return true;
}

// Creates one skin bone per skin weight, in weight order, because blend indices and list bones are
// computed as weight number plus boneBase. Skipping or reordering a weight here would shift those
// references.
bool MakeSkinBones(MV1_CONVERT* c, MV1_BASE_FRAME* frame, const MV1_READ_MESH* mesh)
{
    MV1_BASE_MODEL* base = c->Base;
    for (int w = 0; w < mesh->SkinWeightNum; w++) {
        const MV1_READ_SKIN_WEIGHT* skin = mesh->SkinWeights[w];
        if (skin->TargetFrame == -1) {
            Log_AddFormatW(L"Read Model Convert Error : フレーム %s のスキニングメッシュのスキンウエイト情報で一致するノードの無いリンク情報がありました\n",
                           frame->NameW);
            return false;
        }
        MV1_BASE_SKIN_BONE* bone = &base->SkinBone[base->SkinBoneNum++];
        bone->BoneFrame = skin->TargetFrame;
        Matrix4X4CTF_FromMat4(&bone->ModelLocalMatrix, &skin->ModelLocalMatrix);
        bone->ModelLocalMatrixIsTranslateOnly = MatrixIsIdentity3(skin->ModelLocalMatrix) ? 1 : 0;
        bone->UseFrameNum = 1;
        bone->UseFrame = &base->SkinBoneUseFrame[base->SkinBoneUseFrameNum++];
        bone->UseFrame->FrameIndex = frame->Index;
        // The frame's bone pointers are a slice of one array shared by the model. The slice stays
        // unbroken because the meshes of one frame are converted before the next frame begins.
        if (frame->SkinBoneNum == 0) frame->SkinBone = &base->FrameUseSkinBone[base->FrameUseSkinBoneNum];
        frame->SkinBone[frame->SkinBoneNum++] = bone;
        base->FrameUseSkinBoneNum++;
    }
    return true;
}

// Clamps to 0 to 255 and truncates, so 0.5 gives 127. A NaN fails both comparisons and gives 0.
uint8_t ColorByte(float x)
{
    if (x >= 1.0f) return 255;
    if (x >= 0.0f) return static_cast<uint8_t>(x * 255.0f);
    return 0;
}

// Stores the first three components in reverse and the fourth last: (1, 0.5, 0, 1) becomes the
// bytes 0, 127, 255, 255.
void PutColor(uint8_t* out, const VEC4& color)
{
    out[0] = ColorByte(color.z);
    out[1] = ColorByte(color.y);
    out[2] = ColorByte(color.x);
    out[3] = ColorByte(color.w);
}

// The vertex record of one face corner.
void BuildCandidate(const MV1_READ_MESH* mesh, const MV1_READ_FACE* face, int corner, const MV1_READ_MATERIAL* material,
                    int uvSets, int positionBase, int normalBase, uint8_t* out, int size)
{
    // The whole record is cleared first because FindOrAddVertex compares raw bytes. Anything left
    // unset, such as a missing UV set, must be equal in equal corners or they would not merge.
    Memory_Fill(out, 0, static_cast<size_t>(size));
    MV1_MESH_VERTEX* v = reinterpret_cast<MV1_MESH_VERTEX*>(out);
    int position = face->VertexIndex[corner];
    v->PositionIndex = position + positionBase;
    v->NormalIndex = face->NormalIndex[corner] + normalBase;
    v->PositionOutlineScale = mesh->PositionOutlineScale != nullptr ? mesh->PositionOutlineScale[position] : 1.0f;
    // Vertex colours take precedence over the material's diffuse colour, and white is used when
    // the mesh has neither.
    if (mesh->VertexColorNum > 0 && mesh->VertexColors != nullptr) {
        PutColor(v->DiffuseColor, mesh->VertexColors[face->VertexColorIndex[corner]]);
    } else if (material != nullptr) {
        PutColor(v->DiffuseColor, material->Diffuse);
    } else {
        Memory_Fill(v->DiffuseColor, 255, 4);
    }
    if (material != nullptr) PutColor(v->SpecularColor, material->Specular);
    else Memory_Fill(v->SpecularColor, 255, 4);
    float* uv = MV1_VertexUV(v);
    for (int m = 0; m < uvSets && m < MV1_READ_MAX_UV_NUM; m++) {
        if (mesh->UVNum[m] <= 0 || mesh->UVs[m] == nullptr) continue;
        const VEC4& t = mesh->UVs[m][face->UVIndex[m][corner]];
        uv[m * 2] = t.x;
        uv[m * 2 + 1] = t.y;
    }
}

// ---- Triangle lists.

struct LIST_FILL {
    MV1_CONVERT* Convert;
    MV1_BASE_MESH* Mesh;
    MV1_BASE_FRAME* Frame;
    // The list opened last. AddFace and CloseList work on this one, so only one list is open at a
    // time.
    MV1_BASE_TRIANGLE_LIST* List;
};

// Starts the next list of the mesh at the current ends of the shared blocks. Faces then go in
// through AddFace, and CloseList books the space used, so the three must run in that order for
// each list.
bool OpenList(LIST_FILL& fill, int type, int maxBones)
{
    MV1_CONVERT* c = fill.Convert;
    MV1_BASE_MODEL* base = c->Base;
    MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[base->TriangleListNum++];
    fill.Mesh->TriangleListNum++;
    list->Container = fill.Mesh;
    list->VertexType = static_cast<uint16_t>(type);
    list->PosUnitSize = static_cast<uint16_t>(type < 3 ? POSITION_SIZES[type] : FreeBonePositionSize(maxBones));
    if (type == 3) list->MaxBoneNum = maxBones;
    for (int& bone : list->UseBone) bone = -1;
    list->Index = base->TriangleListIndex + c->IndexUsed;
    // The outline indices mirror the normal ones at a distance of IndexTotal, so the index array
    // has to hold twice that many entries.
    list->ToonOutlineIndex = list->Index + c->IndexTotal;
    // Taking zero bytes returns the current end of the block without moving it. AddFace then
    // appends one entry at a time from this address, which works only while nothing else takes
    // from the same block.
    list->MeshVertexIndex = reinterpret_cast<int*>(MV1_Convert_Take(c, MV1_VDATA_LIST_VERTEX_INDEX, 0));
    list->NormalPosition = MV1_Convert_Take(c, MV1_VDATA_POSITION0 + type, 0);
    // The map leads from mesh vertex to list vertex and holds for one list only. Without the
    // reset, a vertex shared with an earlier list would keep its number from there.
    for (int v = 0; v < fill.Mesh->VertexNum; v++) c->VertexMap[v] = -1;
    if (type != 0) fill.Frame->IsSkinMesh = 1;
    fill.List = list;
    return list->MeshVertexIndex != nullptr && list->NormalPosition != nullptr;
}

// Adds one triangle, giving a mesh vertex its list number on first use. In a new list, faces
// (7,9,4) and (9,7,5) produce list vertices 7, 9, 4, 5 and indices 0, 1, 2, 1, 0, 3.
bool AddFace(LIST_FILL& fill, MV1_MESH_FACE* face)
{
    MV1_CONVERT* c = fill.Convert;
    MV1_BASE_TRIANGLE_LIST* list = fill.List;
    // IndexUsed moves only in CloseList, so the indices of the open list are added separately to
    // see whether three more fit.
    if (c->IndexUsed + list->IndexNum + 3 > c->IndexTotal) return false;
    // The number counts from the first list of the mesh across all types. With one rigid list in
    // front, bone set 0 of type 1 becomes list 1.
    face->TriangleListIndex = static_cast<uint16_t>(list - fill.Mesh->TriangleList);
    for (int k = 0; k < 3; k++) {
        uint32_t v = face->VertexIndex[k];
        if (c->VertexMap[v] < 0) {
            int* slot = static_cast<int*>(MV1_Convert_Take(c, MV1_VDATA_LIST_VERTEX_INDEX, sizeof(int)));
            if (slot == nullptr) return false;
            *slot = static_cast<int>(v);
            c->VertexMap[v] = list->VertexNum++;
        }
        list->Index[list->IndexNum++] = static_cast<uint16_t>(c->VertexMap[v]);
    }
    return true;
}

bool CloseList(LIST_FILL& fill)
{
    MV1_CONVERT* c = fill.Convert;
    MV1_BASE_MODEL* base = c->Base;
    MV1_BASE_TRIANGLE_LIST* list = fill.List;
    size_t bytes = static_cast<size_t>(list->VertexNum) * list->PosUnitSize;
    // The position block is taken only now because the vertex count was unknown before. It starts
    // at the address OpenList stored, provided nothing was taken from that block in between, and
    // it must exist before the positions are set up below.
    if (MV1_Convert_Take(c, MV1_VDATA_POSITION0 + list->VertexType, bytes) == nullptr) return false;
    c->IndexUsed += list->IndexNum;
    base->TriangleListIndexNum += list->IndexNum;
    base->TriangleListMeshVertexIndexNum += list->VertexNum;
    if (list->VertexType < 3) base->TriangleListPositionNum[list->VertexType] += list->VertexNum;
    else base->TriangleListPositionSize3 += static_cast<int>(bytes);
    MV1_SetupTriangleListPositions(list);
    MV1_SetupToonOutlineIndices(list);
    return true;
}

// Lists of one type filled in face order, each closed once it holds the index limit or more.
bool FillSequential(LIST_FILL& fill, int type, int lists, int maxBones)
{
    MV1_BASE_MESH* mesh = fill.Mesh;
    // Carried over from list to list, so each new list resumes at the face where the last one
    // stopped and no face is added twice.
    int next = 0;
    for (int l = 0; l < lists; l++) {
        if (!OpenList(fill, type, maxBones)) return false;
        for (; next < mesh->FaceNum && fill.List->IndexNum < INDEX_LIMIT; next++) {
            if (mesh->Face[next].TriangleListType != type) continue;
            if (!AddFace(fill, &mesh->Face[next])) return false;
        }
        if (!CloseList(fill)) return false;
    }
    return true;
}

// A face's bone set is read from the plan of its intermediate face (the base mesh's faces are the material's
// faces in order): the face record's list number already holds the list position of the faces placed before.
bool FillBoneSets(LIST_FILL& fill, int type, const MV1_READ_MESH* rm, int material, int boneBase)
{
    MV1_BASE_MESH* mesh = fill.Mesh;
    const MV1_TYPE_POLYGON_INFO& info = rm->MaterialPolyList[material].TypeInfo[type];
    for (int s = 0; s < info.TriangleListNum; s++) {
        if (!OpenList(fill, type, 0)) return false;
        const MV1_BONE_SET& set = info.BoneSet[s];
        fill.List->UseBoneNum = set.BoneNum;
        // The set stores weight numbers of the mesh; the offset makes them indices into the
        // frame's skin bones, matching those in the position blends.
        for (int b = 0; b < set.BoneNum; b++) fill.List->UseBone[b] = set.Bone[b] + boneBase;
        int f = 0;
        for (int r = 0; r < rm->FaceNum; r++) {
            if (rm->Faces[r].MaterialIndex != material) continue;
            // The counter f advances for every face of the material, before the type and set are
            // tested. Moving the increment behind the test would pair later faces with the wrong
            // plan entries.
            MV1_MESH_FACE* face = &mesh->Face[f++];
            if (face->TriangleListType != type || rm->FaceUseTriangleList[r] != s) continue;
            if (!AddFace(fill, face)) return false;
        }
        if (!CloseList(fill)) return false;
    }
    return true;
}

// Fills the lists by type from 0 to 3. Their records follow one another from the next free one,
// which is what lets AddFace derive a list number by pointer difference.
bool FillLists(MV1_CONVERT* c, MV1_BASE_FRAME* frame, MV1_BASE_MESH* mesh, const MV1_READ_MESH* rm, int material,
               int boneBase)
{
    const MV1_MATERIAL_POLYGON_INFO& plan = rm->MaterialPolyList[material];
    LIST_FILL fill = {c, mesh, frame, nullptr};
    mesh->TriangleList = &c->Base->TriangleList[c->Base->TriangleListNum];
    if (plan.TriangleNum[0] > 0 && !FillSequential(fill, 0, SequentialLists(plan.TriangleNum[0]), 0)) return false;
    for (int t = 1; t <= 2; t++) {
        if (plan.TriangleNum[t] > 0 && !FillBoneSets(fill, t, rm, material, boneBase)) return false;
    }
    if (plan.TriangleNum[3] > 0 && !FillSequential(fill, 3, SequentialLists(plan.TriangleNum[3]), plan.MaxBoneNum)) {
        return false;
    }
    return true;
}

// ---- Base meshes.

int FindOrAddVertex(MV1_CONVERT* c, MV1_BASE_MESH* mesh, int position, uint32_t list, const uint8_t* candidate,
                    int* nodes)
{
    // Candidates for merging are chained per source position, so only vertices at the same
    // position are compared. The list number must match as well, which keeps corners with
    // different numbers apart even if their bytes are equal.
    for (int n = c->MergeHeads[position]; n >= 0; n = c->MergeNodes[n].Next) {
        const MV1_MERGE_NODE& node = c->MergeNodes[n];
        if (node.List == list && Memory_Compare(MV1_MeshVertex(mesh, node.Vertex), candidate,
                                                static_cast<size_t>(mesh->VertUnitSize)) == 0)
            return node.Vertex;
    }
    if (*nodes >= c->MergeNodeCapacity) return -1;
    uint8_t* record = static_cast<uint8_t*>(MV1_Convert_Take(c, MV1_VDATA_MESH_VERTEX, static_cast<size_t>(mesh->VertUnitSize)));
    if (record == nullptr) return -1;
    Memory_Copy(record, candidate, static_cast<size_t>(mesh->VertUnitSize));
    int vertex = mesh->VertexNum++;
    // The new node goes to the front of its position's chain, with the former head as its
    // successor.
    c->MergeNodes[*nodes] = MV1_MERGE_NODE{vertex, list, c->MergeHeads[position]};
    c->MergeHeads[position] = (*nodes)++;
    return vertex;
}

// Builds the base mesh for one material of a read mesh: its faces, then the merged vertices, then
// the triangle lists. Normals and positions must already be copied, since the bases passed in
// refer to them.
bool BuildBaseMesh(MV1_CONVERT* c, MV1_BASE_FRAME* frame, MV1_READ_MESH* rm, int l, int positionBase,
                   int normalBase, int boneBase)
{
    MV1_BASE_MODEL* base = c->Base;
    MV1_BASE_MESH* mesh = &base->Mesh[base->MeshNum++];
    const MV1_READ_MATERIAL* material = rm->MaterialNum > 0 ? rm->Materials[l] : nullptr;
    mesh->Container = frame;
    mesh->Material = material != nullptr ? &base->Material[material->Index] : base->Material;
    MV1_SetupChangeInfo(&mesh->ChangeInfo, nullptr, c->ChangeCounter + 1, 0);
    // Each base mesh uses up one bit of the draw change masks. Its frame took its own bit just
    // before, so the mesh bits follow that of the frame.
    c->ChangeCounter++;
    mesh->Visible = 1;
    mesh->BackCulling = material != nullptr && material->DoubleSided ? 0 : 1;
    mesh->UVSetUnitNum = UVSets(material);
    mesh->UVUnitNum = 2;
    mesh->VertUnitSize = 20 + mesh->UVSetUnitNum * mesh->UVUnitNum * 4;
    int faces = 0;
    for (int f = 0; f < rm->FaceNum; f++) faces += rm->Faces[f].MaterialIndex == l ? 1 : 0;
    // The faces are counted beforehand because their block is taken in one piece, whereas vertices
    // are appended singly from the address fetched on the next line.
    mesh->Face = static_cast<MV1_MESH_FACE*>(MV1_Convert_Take(c, MV1_VDATA_FACE, sizeof(MV1_MESH_FACE) * static_cast<size_t>(faces)));
    mesh->Vertex = static_cast<MV1_MESH_VERTEX*>(MV1_Convert_Take(c, MV1_VDATA_MESH_VERTEX, 0));
    if (mesh->Face == nullptr || mesh->Vertex == nullptr) return false;
    // Merge chains hold vertex numbers of one base mesh, so they are emptied for each one and the
    // node count below restarts at zero.
    for (int i = 0; i < rm->PositionNum; i++) c->MergeHeads[i] = -1;
    uint8_t candidate[20 + 8 * MAX_UV_SETS];
    bool skin = rm->SkinWeightNum > 0;
    int nodes = 0;
    for (int f = 0; f < rm->FaceNum; f++) {
        const MV1_READ_FACE* face = &rm->Faces[f];
        if (face->MaterialIndex != l) continue;
        MV1_MESH_FACE* out = &mesh->Face[mesh->FaceNum++];
        out->TriangleListType = skin ? rm->FaceType[f] : 0;
        out->TriangleListIndex = skin ? rm->FaceUseTriangleList[f] : 65535;
        for (int k = 0; k < 3; k++) {
            BuildCandidate(rm, face, k, material, mesh->UVSetUnitNum, positionBase, normalBase, candidate,
                           mesh->VertUnitSize);
            // One corner whose diffuse alpha is below 255 is enough to mark the whole mesh.
            if (reinterpret_cast<MV1_MESH_VERTEX*>(candidate)->DiffuseColor[3] != 255) mesh->NotOneDiffuseAlpha = 1;
            int vertex = FindOrAddVertex(c, mesh, face->VertexIndex[k], out->TriangleListIndex, candidate, &nodes);
            if (vertex < 0) return false;
            out->VertexIndex[k] = static_cast<uint32_t>(vertex);
        }
    }
    if (c->Read->FaceNormalFlip) {
        // Reverses the winding by swapping corners 1 and 2. This has to happen before FillLists,
        // which copies the corner order into the list indices.
        for (int f = 0; f < mesh->FaceNum; f++) {
            uint32_t swap = mesh->Face[f].VertexIndex[1];
            mesh->Face[f].VertexIndex[1] = mesh->Face[f].VertexIndex[2];
            mesh->Face[f].VertexIndex[2] = swap;
        }
    }
    base->MeshFaceNum += mesh->FaceNum;
    base->MeshVertexSize += mesh->VertexNum * mesh->VertUnitSize;
    return FillLists(c, frame, mesh, rm, l, boneBase);
}

// One shape mesh of a shape on a base mesh; one that moves no vertex is dropped and its record reused.
bool MakeShapeMesh(MV1_CONVERT* c, const MV1_READ_SHAPE* rs, MV1_BASE_SHAPE* shape, MV1_BASE_MESH* mesh,
                   int positionBase)
{
    MV1_BASE_MODEL* base = c->Base;
    MV1_BASE_SHAPE_MESH* shapeMesh = &base->ShapeMesh[base->ShapeMeshNum];
    *shapeMesh = MV1_BASE_SHAPE_MESH{};
    shapeMesh->TargetMesh = mesh;
    shapeMesh->Vertex = static_cast<MV1_BASE_SHAPE_VERTEX*>(MV1_Convert_Take(c, MV1_VDATA_SHAPE_VERTEX, 0));
    for (int v = 0; v < mesh->VertexNum; v++) {
        // PositionIndex counts within the frame, while the shape's table is indexed by positions
        // of the read mesh, hence the subtraction. A negative entry means the shape does not move
        // that position. A position split into several mesh vertices gets one shape vertex for
        // each.
        int target = rs->PositionToShapeVertex[MV1_MeshVertex(mesh, v)->PositionIndex - positionBase];
        if (target < 0) continue;
        MV1_BASE_SHAPE_VERTEX* out = static_cast<MV1_BASE_SHAPE_VERTEX*>(
            MV1_Convert_Take(c, MV1_VDATA_SHAPE_VERTEX, sizeof(MV1_BASE_SHAPE_VERTEX)));
        if (out == nullptr) return false;
        out->TargetMeshVertex = v;
        out->Position = rs->Vertex[target].Position;
        out->Normal = rs->ValidNormal ? rs->Vertex[target].Normal : VEC3{0, 0, 0};
        shapeMesh->VertexNum++;
    }
    if (shapeMesh->VertexNum == 0) return true;
    // Every shape mesh adds its mesh's counts, also when an earlier shape already moves the mesh.
    if (!MV1_AddShapeTargetCounts(base, mesh)) return false;
    mesh->Shape = 1;
    if (shape->MeshNum == 0) shape->Mesh = shapeMesh;
    shape->MeshNum++;
    base->ShapeMeshNum++;
    base->ShapeVertexNum += shapeMesh->VertexNum;
    return true;
}

// The shape meshes of the frame's shapes that move this intermediate mesh, shape after shape. A shape moves
// one intermediate mesh only, so its shape meshes lie one after another.
bool MakeShapeMeshes(MV1_CONVERT* c, MV1_BASE_FRAME* frame, const MV1_READ_MESH* rm, MV1_BASE_MESH* first,
                     int meshes, int positionBase)
{
    // Counts every shape of the frame, also those aimed at another mesh, so that k stays in step
    // with the shape records MV1_Convert_Frames created in the same order.
    int k = 0;
    for (const MV1_READ_SHAPE* rs = rm->Container->ShapeFirst; rs != nullptr && k < frame->ShapeNum;
         rs = rs->NextInFrame, k++) {
        if (rs->TargetMesh != rm) continue;
        for (int m = 0; m < meshes; m++) {
            if (!MakeShapeMesh(c, rs, &frame->Shape[k], &first[m], positionBase)) return false;
        }
    }
    return true;
}

bool ConvertMesh(MV1_CONVERT* c, MV1_BASE_FRAME* frame, MV1_READ_MESH* rm, bool first, uint16_t* bones)
{
    int normalBase = 0;
    if (!CopyNormals(c, frame, rm, first, &normalBase)) return false;
    // Both bases are read before the calls below advance the counters. Read any later, they would
    // point past this mesh's own bones and positions.
    int boneBase = frame->SkinBoneNum;
    int positionBase = frame->PositionNum;
    if (!CopyPositions(c, frame, rm, first, boneBase, bones)) return false;
    if (!MakeSkinBones(c, frame, rm)) return false;
    MV1_BASE_MODEL* base = c->Base;
    if (first) frame->Mesh = &base->Mesh[base->MeshNum];
    // Remembered before BuildBaseMesh advances MeshNum. The base meshes of one read mesh lie side
    // by side from here, and MakeShapeMeshes walks them by index.
    MV1_BASE_MESH* firstMesh = &base->Mesh[base->MeshNum];
    int meshes = MaterialCount(rm);
    frame->MeshNum += meshes;
    for (int l = 0; l < meshes; l++) {
        if (!BuildBaseMesh(c, frame, rm, l, positionBase, normalBase, boneBase)) return false;
    }
    return MakeShapeMeshes(c, frame, rm, firstMesh, meshes, positionBase);
}

void CopyLight(MV1_BASE_MODEL* base, MV1_BASE_FRAME* frame, const MV1_READ_FRAME* rf)
{
    const MV1_READ_LIGHT* rl = rf->Light;
    MV1_BASE_LIGHT* light = &base->Light[base->LightNum];
    light->Index = base->LightNum++;
    frame->Light = light;
    // The frame's own copies: the light's names were never counted into the string blocks.
    light->Name = frame->Name;
    light->NameW = frame->NameW;
    light->FrameIndex = rf->Index;
    light->Type = rl->Type;
    light->Param = rl->Param;
    light->Diffuse = FLOAT_COLOR{rl->Colour1.x, rl->Colour1.y, rl->Colour1.z, rl->Colour1.w};
    light->Specular = FLOAT_COLOR{rl->Colour2.x, rl->Colour2.y, rl->Colour2.z, rl->Colour2.w};
    light->Ambient = FLOAT_COLOR{rl->Colour3.x, rl->Colour3.y, rl->Colour3.z, rl->Colour3.w};
    light->Range = rl->Range;
    light->Falloff = rl->Falloff;
    light->Attenuation0 = rl->Attenuation0;
    light->Attenuation1 = rl->Attenuation1;
    light->Attenuation2 = rl->Attenuation2;
    light->Theta = rl->Theta;
    light->Phi = rl->Phi;
}

// Links the frame into the hierarchy and sets its transform. The separate parts are copied first
// and FoldFrameMatrix then overrides those that the matrix supplies, so the two steps cannot
// change places.
void SetupFrameRecord(MV1_CONVERT* c, MV1_READ_FRAME* rf, MV1_BASE_FRAME* bf)
{
    MV1_BASE_MODEL* base = c->Base;
    bf->SmoothingAngle = rf->SmoothingAngle;
    bf->AutoCreateNormal = c->Read->AutoCreateNormal;
    bf->Container = base;
    rf->BaseFrame = bf;
    bf->Name = MV1_AddBaseString(base, rf->Name);
    bf->NameW = MV1_AddBaseStringW(base, rf->NameW);
    if (rf->Parent != nullptr) {
        // The parent's base frame is known only if the parent was converted earlier, so the frame
        // list must put parents before their children.
        MV1_BASE_FRAME* parent = rf->Parent->BaseFrame;
        bf->Parent = parent;
        AppendChild(&parent->FirstChild, &parent->LastChild, bf);
    } else {
        AppendChild(&base->FirstTopFrame, &base->LastTopFrame, bf);
        base->TopFrameNum++;
    }
    bf->Translate = rf->Translate;
    bf->Rotate = rf->Rotate;
    bf->RotateOrder = rf->RotateOrder;
    bf->Quaternion = rf->Quaternion;
    bf->PreRotate = rf->PreRotate;
    bf->PostRotate = rf->PostRotate;
    bool ignoreScale = c->Param->IgnoreScaling != 0;
    bf->Scale = ignoreScale ? VEC3{1, 1, 1} : rf->Scale;
    bf->IgnoreParentTransform = rf->IgnoreParentTransform;
    FoldFrameMatrix(rf, bf, ignoreScale);
    bf->TotalChildNum = rf->TotalChildNum;
}

} // namespace

// Plans one mesh and adds its needs to the totals of the read model, without creating base
// records. Returns 0, or -1 after a failed allocation or initialisation.
int MV1_Convert_PlanMesh(MV1_CONVERT* c, MV1_READ_MESH* mesh)
{
    MV1_READ_MODEL* read = c->Read;
    int materials = MaterialCount(mesh);
    bool skin = mesh->SkinWeightNum > 0;
    if (skin && !SkinInfluences(c, mesh)) return -1;
    MV1_MATERIAL_POLYGON_INFO* plans = ChainArray<MV1_MATERIAL_POLYGON_INFO>(c, static_cast<size_t>(materials));
    if (plans == nullptr) {
        Fail(L"Read Model Convert Error : マテリアル毎のポリゴンデータを格納するメモリの確保に失敗しました\n");
        return -1;
    }
    // Kept on the mesh because FillLists reads the same plan when the triangle lists are built.
    mesh->MaterialPolyList = plans;
    read->BaseMeshNum += materials;
    // Assumes that each shape of the frame moves each of these meshes. MakeShapeMesh may use fewer
    // records.
    if (mesh->IsShapeTarget) read->ShapeMeshNum += materials * mesh->Container->ShapeNum;
    if (!skin) {
        // Without skin weights no bone sets are needed, and the triangles go straight to type 0.
        for (int f = 0; f < mesh->FaceNum; f++) plans[mesh->Faces[f].MaterialIndex].TriangleNum[0] += mesh->Faces[f].PolygonNum;
    } else {
        mesh->FaceUseTriangleList = ChainArray<uint16_t>(c, static_cast<size_t>(mesh->FaceNum));
        uint16_t* bones = ChainArray<uint16_t>(c, static_cast<size_t>(mesh->SkinWeightNum));
        if (mesh->FaceUseTriangleList == nullptr || bones == nullptr) {
            Fail(L"Read Model Convert Error : 各面とトライアングルリストの関係を保存するメモリ領域の確保に失敗しました\n");
            return -1;
        }
        PlanSkinnedFaces(c, mesh, plans, bones);
    }
    CountPlanSizes(c, mesh, plans);
    return 0;
}

// Converts the frames in list order and returns 0, or -1 at the first failure, leaving what was
// built so far in place. The meshes must have been planned beforehand, since plans and blend slot
// counts are read here.
int MV1_Convert_Frames(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    MV1_READ_MODEL* read = c->Read;
    // Finds the largest weight count of any mesh, so that one scratch array of bone numbers serves
    // every CopyPositions call.
    int mostWeights = 1;
    for (MV1_READ_FRAME* rf = read->FrameFirst; rf != nullptr; rf = rf->Next) {
        for (MV1_READ_MESH* m = rf->MeshFirst; m != nullptr; m = m->NextInFrame) {
            if (m->SkinWeightNum > mostWeights) mostWeights = m->SkinWeightNum;
        }
    }
    uint16_t* bones = ChainArray<uint16_t>(c, static_cast<size_t>(mostWeights));
    if (bones == nullptr) return -1;
    for (MV1_READ_FRAME* rf = read->FrameFirst; rf != nullptr; rf = rf->Next) {
        MV1_BASE_FRAME* bf = &base->Frame[base->FrameNum];
        SetupFrameRecord(c, rf, bf);
        bf->TotalMeshNum = rf->TotalMeshMaterialNum;
        if (!SetupChangeMasks(c, bf, bf->TotalMeshNum)) return -1;
        // Follows SetupChangeMasks, which derives its first matrix bit from the old FrameNum, and
        // precedes ConvertMesh, which stores this index in the skin bones.
        bf->Index = base->FrameNum++;
        c->ChangeCounter++;
        bf->MaxBoneBlendNum = rf->MaxBoneBlendNum;
        bf->PosUnitSize = 12 + 8 * rf->MaxBoneBlendNum;
        // A plain assignment, so it has to come before ConvertMesh, where CopyNormals adds the
        // tangent bit.
        bf->Flag = (rf->Visible ? 1 : 0) | (rf->UsePreRotate ? 4 : 0) | (rf->UsePostRotate ? 8 : 0);
        if (rf->ShapeNum > 0) {
            // The shape records are created before the meshes because MakeShapeMeshes looks them
            // up by position and stops at ShapeNum.
            bf->Shape = &base->Shape[base->ShapeNum];
            for (MV1_READ_SHAPE* rs = rf->ShapeFirst; rs != nullptr; rs = rs->NextInFrame) {
                MV1_BASE_SHAPE* shape = &base->Shape[base->ShapeNum++];
                shape->Container = bf;
                shape->Name = MV1_AddBaseString(base, rs->Name);
                shape->NameW = MV1_AddBaseStringW(base, rs->NameW);
                bf->ShapeNum++;
            }
        }
        if (rf->MeshNum > 0 && rf->MeshFirst != nullptr && rf->MeshFirst->PositionNum > 0) {
            for (MV1_READ_MESH* rm = rf->MeshFirst; rm != nullptr; rm = rm->NextInFrame) {
                if (!ConvertMesh(c, bf, rm, rm == rf->MeshFirst, bones)) return -1;
            }
        }
        if (rf->Light != nullptr) CopyLight(base, bf, rf);
    }
    return 0;
}

} // namespace Harvo

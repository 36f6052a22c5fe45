// Geometry of intermediate meshes: polygons split into triangles (with back
// faces where the material asks), smoothed vertex normals grouped around each
// position within the frame's smoothing angle, tangents and binormals from UV
// set 0, zero-area polygons along hard edges, and the merging of coincident
// positions with equal skin influences. No state.
// Calls: HvMath, HvModelMemChain, HvModelReadBuild.
#include "HvModelRead.h"

#include "HvLog.h"
#include "HvMath.h"
#include "HvMemory.h"

namespace Harvo {

namespace {

// Upper bound on the corners one smoothing group can gather; it sizes the member arrays, and Walk
// stops when they are full.
const int GROUP_MAX = 1024;
// Compared on each axis separately, not as a distance.
const float POSITION_TOLERANCE = 1e-5f;

// The vector divided by its length, or zero for a zero-length one: a face of no area has no direction to give.
VEC3 SafeNormalize(VEC3 v)
{
    float length = Math_Sqrt(Vec3LengthSq(v));
    // Written as a negated test so that a length that is not a number also gives the zero vector.
    if (!(length > 0.0f)) return VEC3{0, 0, 0};
    return VEC3{v.x / length, v.y / length, v.z / length};
}

// A block of count triangle faces, each with three entries in each of its index arrays.
MV1_READ_FACE* NewTriangleBlock(MV1_READ_MODEL* model, int count)
{
    // One allocation holds the face records followed by all their index arrays, so freeing the
    // face pointer frees everything. A count of zero still asks for one byte.
    size_t bytes = (sizeof(MV1_READ_FACE) + sizeof(int) * 3 * MV1_READ_FACE_INDEX_ARRAYS) * static_cast<size_t>(count);
    MV1_READ_FACE* faces = static_cast<MV1_READ_FACE*>(MV1_MemChainAlloc(bytes > 0 ? bytes : 1, &model->MemChain, HV_HERE));
    if (faces == nullptr) return nullptr;
    int* cursor = reinterpret_cast<int*>(faces + count);
    for (int i = 0; i < count; i++) {
        MV1_READ_FACE* f = &faces[i];
        f->IndexNum = 3;
        f->PolygonNum = 1;
        f->VertexIndex = cursor;
        f->NormalIndex = cursor + 3;
        f->VertexColorIndex = cursor + 6;
        for (int k = 0; k < MV1_READ_MAX_UV_NUM; k++) f->UVIndex[k] = cursor + 9 + 3 * k;
        // Each face owns one consecutive run of index entries: three vertex, three normal, three
        // colour, then three per UV set. A new index array must be added to
        // MV1_READ_FACE_INDEX_ARRAYS too, or neighbouring faces would overlap.
        cursor += 3 * MV1_READ_FACE_INDEX_ARRAYS;
    }
    return faces;
}

// Every kind of index moves together, so a corner keeps its own normal, colour and UV wherever it
// is placed in the new face.
void CopyCorner(MV1_READ_FACE* to, int toCorner, const MV1_READ_FACE* from, int fromCorner)
{
    to->VertexIndex[toCorner] = from->VertexIndex[fromCorner];
    to->NormalIndex[toCorner] = from->NormalIndex[fromCorner];
    to->VertexColorIndex[toCorner] = from->VertexColorIndex[fromCorner];
    for (int k = 0; k < MV1_READ_MAX_UV_NUM; k++) to->UVIndex[k][toCorner] = from->UVIndex[k][fromCorner];
}

// The order of a, b and c sets the winding: passing 2, 1, 0 gives the same triangle facing the
// other way. With keepNormal false the normal is zero until FaceNormals computes it.
void SetTriangle(MV1_READ_FACE* to, const MV1_READ_FACE* from, int a, int b, int c, bool keepNormal)
{
    CopyCorner(to, 0, from, a);
    CopyCorner(to, 1, from, b);
    CopyCorner(to, 2, from, c);
    to->MaterialIndex = from->MaterialIndex;
    to->Normal = keepNormal ? from->Normal : VEC3{0, 0, 0};
}

// Takes over a block from NewTriangleBlock, and count must be the number that block was made with,
// since the index buffer is located just past the last face record. The old faces are released
// here, so callers finish reading them first.
void InstallFaces(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, MV1_READ_FACE* faces, int count)
{
    MV1_MemChainFree(&model->MemChain, mesh->Faces);
    mesh->Faces = faces;
    mesh->FaceNum = count;
    mesh->FaceIndexBuffer = reinterpret_cast<int*>(faces + count);
    mesh->FaceIndexCapacity = 3;
}

// A face whose material number is out of range or whose material is null counts as single-sided.
bool DuplicatesBack(const MV1_READ_MESH* mesh, const MV1_READ_FACE* face)
{
    int m = face->MaterialIndex;
    return m >= 0 && m < mesh->MaterialNum && mesh->Materials[m] != nullptr && mesh->Materials[m]->DuplicateBackFaces;
}

// A quadrilateral is cut along corners 1 and 3 when corner 1 or corner 3 is reflex.
bool SplitsAlong13(const MV1_READ_MESH* mesh, const MV1_READ_FACE* face)
{
    const VEC3* p = mesh->Positions;
    VEC3 p0 = p[face->VertexIndex[0]], p1 = p[face->VertexIndex[1]], p2 = p[face->VertexIndex[2]],
         p3 = p[face->VertexIndex[3]];
    // Each product is the turn direction of one triangle: a is 0-2-1, b is 1-2-3, c is 0-1-3. All
    // three agree only when corner 1 turns against its neighbours. With corners (0,0), (1,1),
    // (4,0), (1,4) the z values are 4, 9 and 3, so the cut runs from 1 to 3.
    VEC3 a = Vec3Cross(Vec3Sub(p0, p2), Vec3Sub(p2, p1));
    VEC3 b = Vec3Cross(Vec3Sub(p2, p3), Vec3Sub(p3, p1));
    VEC3 c = Vec3Cross(Vec3Sub(p3, p0), Vec3Sub(p0, p1));
    if (Vec3Dot(a, b) > 0.0f && Vec3Dot(a, c) > 0.0f) return true;
    // The same test for corner 3: a and b are the turns at corners 0 and 2, and c is the turn at
    // corner 3 negated, so agreement means corner 3 is the reflex one. Zero products, from corners
    // in line, fail the test and leave the cut along 0 and 2.
    a = Vec3Cross(Vec3Sub(p0, p1), Vec3Sub(p1, p3));
    b = Vec3Cross(Vec3Sub(p1, p2), Vec3Sub(p2, p3));
    c = Vec3Cross(Vec3Sub(p2, p0), Vec3Sub(p0, p3));
    return Vec3Dot(a, b) > 0.0f && Vec3Dot(a, c) > 0.0f;
}

// ---- Normal generation.

struct FAN_NODE {
    int Face;
    int Next;
};

// Shared state of one normal pass. A slot is one corner of one triangle, numbered face * 3 +
// corner, and both Flags and Normals are indexed by slot.
struct NORMAL_WORK {
    MV1_READ_MESH* Mesh;
    const int* SlotBase; // first slot of each face
    // Bit 1 means the slot has its normal; bit 2 means the slot is in the group now being
    // gathered. FormGroup clears bit 2 when the group closes.
    uint8_t* Flags;
    VEC3* Normals;
    // For each position, the first node of a linked list of the faces that use it, or -1.
    int* Heads;
    FAN_NODE* Nodes;
    // Cosine of the smoothing angle, so a smaller dot product means a sharper edge.
    float Threshold;
    int MemberFace[GROUP_MAX];
    uint8_t MemberCorner[GROUP_MAX];
    int MemberNum;
    // Running sum of the members' face normals, normalized only once the group is complete.
    VEC3 FaceNorm;
};

struct WALK_CANDIDATE {
    int Face;
    int Corner; // the candidate's corner at the gathering position
    bool Reversed;
    // 0 when the candidate lies within the first half turn from the current face, 1 when it lies
    // beyond it.
    int Class;
    float Score;
};

uint8_t& SlotFlag(NORMAL_WORK& w, int face, int corner)
{
    return w.Flags[w.SlotBase[face] + corner];
}

// Looks at all three corners, so a face enters a group at most once even if it touches the
// position with more than one corner.
bool InGroup(NORMAL_WORK& w, int face)
{
    for (int c = 0; c < 3; c++) {
        if (SlotFlag(w, face, c) & 2) return true;
    }
    return false;
}

// Projects v onto the plane spanned by x and y, which Walk sets perpendicular to the shared edge,
// leaving only the angle around that edge.
VEC3 Planar(const VEC3& x, const VEC3& y, const VEC3& v)
{
    return SafeNormalize(VEC3{Vec3Dot(x, v), Vec3Dot(y, v), 0.0f});
}

// The three cases are the three rotations of the opposite winding; the same winding does not
// match.
bool SameTriangleReversed(const int* f, const int* b)
{
    return (f[0] == b[0] && f[1] == b[2] && f[2] == b[1]) || (f[0] == b[1] && f[1] == b[0] && f[2] == b[2]) ||
           (f[0] == b[2] && f[1] == b[1] && f[2] == b[0]);
}

// The match of face F at V and A across the walk's edge; false when F does not continue the fan.
bool MatchCandidate(const MV1_READ_FACE* f, int v, int a, int b, bool forward, int* k, bool* reversed)
{
    // Indices run past the face's own corner count without wrapping, up to entry 2m - 1. This
    // depends on the second copy of the vertex indices that MakeMeshNormals writes behind the
    // first.
    int m = f->IndexNum;
    const int* fv = f->VertexIndex;
    for (int i = 0; i < m; i++) {
        int edge = forward ? fv[i + 1] : fv[i + m - 1];
        // "Same" means the face runs along the edge in the current face's direction, so its
        // winding disagrees; "back" means it runs the opposite way, as a consistently wound
        // neighbour does.
        bool same = fv[i] == v && edge == a;
        bool back = edge == v && fv[i] == a;
        if (!same && !back) continue;
        int farCorner = forward ? fv[i + 2] : fv[i + m - 2];
        if (farCorner == b) continue; // the same triangle as the current face
        *k = i;
        *reversed = back;
        return true;
    }
    return false;
}

bool Better(const MV1_READ_MESH* mesh, const WALK_CANDIDATE& c, const WALK_CANDIDATE& best)
{
    if (best.Face < 0) return true;
    // A triangle and its back face share the far corner and so score equally. Only a reversed
    // candidate can continue the walk, so it has to win over its twin whatever the list order.
    if (c.Reversed && !best.Reversed &&
        SameTriangleReversed(mesh->Faces[c.Face].VertexIndex, mesh->Faces[best.Face].VertexIndex))
        return true;
    // Class is decided before score. Together they pick the face met first when turning around the
    // edge from the current one: candidates at 90, 170, 200 and 350 degrees score about 0, -0.98,
    // 0.94 and -0.98, the last two in class 1, and rank in that order.
    if (c.Class == 0 && best.Class == 1) return true;
    return c.Class == best.Class && c.Score > best.Score;
}

// Walks the fan around one corner's position in one direction; true when it came back to the start face.
bool Walk(NORMAL_WORK& w, int startFace, int startCorner, bool forward)
{
    MV1_READ_MESH* mesh = w.Mesh;
    const VEC3* p = mesh->Positions;
    int cf = startFace, cc = startCorner, pf = -1;
    while (w.MemberNum < GROUP_MAX) {
        const MV1_READ_FACE* face = &mesh->Faces[cf];
        int n = face->IndexNum;
        int v = face->VertexIndex[cc];
        // v is the position being circled, a the other end of the edge to cross, and b the current
        // triangle's remaining corner. Walking backward crosses the edge on the other side of v.
        int a = forward ? face->VertexIndex[cc + 1] : face->VertexIndex[cc + n - 1];
        int b = forward ? face->VertexIndex[cc + 2] : face->VertexIndex[cc + n - 2];
        // Builds a frame around the edge: z runs along it, x points from it towards b, and y is
        // perpendicular to the current face. In that frame r is (1, 0), the direction of the
        // current face itself.
        VEC3 z = SafeNormalize(Vec3Sub(p[a], p[v]));
        VEC3 toB = Vec3Sub(p[b], p[v]);
        VEC3 y = SafeNormalize(Vec3Cross(z, toB));
        VEC3 x = SafeNormalize(Vec3Cross(y, z));
        VEC3 r = Planar(x, y, toB);
        WALK_CANDIDATE best = {-1, 0, false, 0, 0.0f};
        for (int node = w.Heads[v]; node >= 0; node = w.Nodes[node].Next) {
            int f = w.Nodes[node].Face;
            if (f == cf || f == pf || InGroup(w, f)) continue;
            const MV1_READ_FACE* other = &mesh->Faces[f];
            int k;
            bool reversed;
            if (!MatchCandidate(other, v, a, b, forward, &k, &reversed)) continue;
            int m = other->IndexNum;
            int q = forward ? other->VertexIndex[k + 2] : other->VertexIndex[k + m - 2];
            VEC3 d = Planar(x, y, Vec3Sub(p[q], p[v]));
            // The sign of this 2D cross product tells on which side of the current face the
            // candidate lies. A flat continuation has d = (-1, 0) and s = 0, so it falls in class
            // 0. The sense is mirrored for the backward walk.
            float s = r.x * d.y - r.y * d.x;
            bool turnedBack = forward ? s < 0.0f : s > 0.0f;
            WALK_CANDIDATE c;
            c.Face = f;
            // For a reversed candidate this is its corner at v, next to the matched corner k. For
            // a same-direction one it would be the corner at a, but such a candidate ends the walk
            // before the value is used.
            c.Corner = forward ? (k + 1 == m ? 0 : k + 1) : (k == 0 ? m - 1 : k - 1);
            c.Reversed = reversed;
            c.Class = turnedBack ? 1 : 0;
            c.Score = turnedBack ? -Vec3Dot(r, d) : Vec3Dot(r, d);
            if (Better(mesh, c, best)) best = c;
        }
        // An open border, or a neighbour wound the other way, ends the smoothing on this side.
        if (best.Face < 0 || !best.Reversed) return false;
        // Compares neighbours with each other, not with the start face, so a group can bend
        // further than the angle in total. With a 30 degree limit, three faces 20 degrees apart in
        // turn all join although the outer two differ by 40.
        if (Vec3Dot(face->Normal, mesh->Faces[best.Face].Normal) < w.Threshold) return false;
        if (best.Face == startFace) return true;
        w.MemberFace[w.MemberNum] = best.Face;
        w.MemberCorner[w.MemberNum] = static_cast<uint8_t>(best.Corner);
        w.MemberNum++;
        w.FaceNorm = Vec3Add(w.FaceNorm, mesh->Faces[best.Face].Normal);
        SlotFlag(w, best.Face, best.Corner) |= 2;
        pf = cf;
        cf = best.Face;
        // In the new face the crossed edge now lies on the other side of v, so the next step
        // crosses the far edge and the walk keeps turning the same way.
        cc = best.Corner;
    }
    return false;
}

void FormGroup(NORMAL_WORK& w, int face, int corner)
{
    MV1_READ_MESH* mesh = w.Mesh;
    // The start corner is always a member, so a corner with no smooth neighbour simply gets its
    // own face normal.
    w.MemberNum = 1;
    w.MemberFace[0] = face;
    w.MemberCorner[0] = static_cast<uint8_t>(corner);
    w.FaceNorm = mesh->Faces[face].Normal;
    SlotFlag(w, face, corner) |= 2;
    // The backward walk adds to the members and the sum left by the forward one, so a fan with a
    // border is gathered on both sides of the start face.
    if (!Walk(w, face, corner, true)) Walk(w, face, corner, false);
    VEC3 normal = SafeNormalize(w.FaceNorm);
    int startSlot = w.SlotBase[face] + corner;
    for (int i = 0; i < w.MemberNum; i++) {
        int slot = w.SlotBase[w.MemberFace[i]] + w.MemberCorner[i];
        w.Normals[slot] = normal;
        w.Flags[slot] = 1;
        // All members refer to the start slot, which is what makes them share one normal;
        // CompactNormals later drops the slots nobody refers to.
        mesh->Faces[w.MemberFace[i]].NormalIndex[w.MemberCorner[i]] = startSlot;
    }
}

void FaceNormals(const MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    for (int i = 0; i < mesh->FaceNum; i++) {
        MV1_READ_FACE* f = &mesh->Faces[i];
        VEC3 p0 = mesh->Positions[f->VertexIndex[0]];
        VEC3 e1 = Vec3Sub(mesh->Positions[f->VertexIndex[1]], p0);
        VEC3 e2 = Vec3Sub(mesh->Positions[f->VertexIndex[2]], p0);
        // Normalizing gives each face equal weight in a group's sum, whatever its area. A face
        // without area contributes zero, and its dot product of 0 also breaks a group when the
        // smoothing angle is under 90 degrees.
        f->Normal = SafeNormalize(model->FaceNormalFlip ? Vec3Cross(e2, e1) : Vec3Cross(e1, e2));
    }
}

// Numbers the used slots in order of first appearance, so indices 0, 0, 5, 5 become 0, 0, 1, 1.
// Both maps need room for one entry per slot. The indices are rewritten only after the allocation
// succeeds.
bool CompactNormals(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, NORMAL_WORK& w, int slots, int* newToOld,
                    int* oldToNew)
{
    for (int i = 0; i < slots; i++) oldToNew[i] = -1;
    int count = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (int c = 0; c < 3; c++) {
            int old = mesh->Faces[f].NormalIndex[c];
            if (oldToNew[old] >= 0) continue;
            oldToNew[old] = count;
            newToOld[count++] = old;
        }
    }
    VEC3* normals = static_cast<VEC3*>(
        MV1_MemChainAlloc(sizeof(VEC3) * static_cast<size_t>(count > 0 ? count : 1), &model->MemChain, HV_HERE));
    if (normals == nullptr) {
        Log_AddFormatW(L"Read Model Convert Error : 法線自動作成処理で格納する法線のメモリの確保に失敗しました _ 2\n");
        return false;
    }
    for (int i = 0; i < count; i++) normals[i] = w.Normals[newToOld[i]];
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (int c = 0; c < 3; c++) mesh->Faces[f].NormalIndex[c] = oldToNew[mesh->Faces[f].NormalIndex[c]];
    }
    // From here the mesh points to memory from the model's chain instead of the caller's work
    // block.
    mesh->Normals = normals;
    mesh->NormalNum = count;
    return true;
}

// ---- Degenerate polygons.

struct SEAM {
    // Face numbers in the mesh, with A always the lower.
    int A, B;
    uint8_t Corner[4]; // a, b on face A; f, e on face B
};

struct SEAM_TABLE {
    SEAM* Seams;
    int Num;
    int Capacity;
};

// Grows the table instead of writing past it: edges shared by many faces can give more than 3 seams a face.
bool AddSeam(SEAM_TABLE* table, const SEAM& seam)
{
    if (table->Num == table->Capacity) {
        int capacity = table->Capacity * 2;
        void* grown = Memory_Realloc(table->Seams, sizeof(SEAM) * static_cast<size_t>(capacity), HV_HERE);
        // On failure the table still holds its earlier pointer, and the caller releases it.
        if (grown == nullptr) return false;
        table->Seams = static_cast<SEAM*>(grown);
        table->Capacity = capacity;
    }
    table->Seams[table->Num++] = seam;
    return true;
}

const uint8_t EDGE_CORNERS[3][2] = {{0, 1}, {1, 2}, {2, 0}};
// All six ordered corner pairs, so a shared edge is found whichever way the second face is wound.
const uint8_t PARTNER_CORNERS[6][2] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}};

// Compares every pair of triangles, so the time grows with the square of the face count.
bool FindSeams(const MV1_READ_MESH* mesh, SEAM_TABLE* table)
{
    for (int j = 0; j < mesh->FaceNum; j++) {
        const MV1_READ_FACE* fa = &mesh->Faces[j];
        for (int k = j + 1; k < mesh->FaceNum; k++) {
            const MV1_READ_FACE* fb = &mesh->Faces[k];
            for (const uint8_t* edge : EDGE_CORNERS) {
                int a = edge[0], b = edge[1];
                for (const uint8_t* pair : PARTNER_CORNERS) {
                    int f = pair[0], e = pair[1];
                    if (fb->VertexIndex[f] != fa->VertexIndex[a] || fb->VertexIndex[e] != fa->VertexIndex[b]) continue;
                    // An edge is a seam when the normal index differs at one end or both; equal
                    // indices at both ends mean the surface is smooth there.
                    if (fb->NormalIndex[f] == fa->NormalIndex[a] && fb->NormalIndex[e] == fa->NormalIndex[b]) continue;
                    SEAM seam = {j, k, {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(f),
                                        static_cast<uint8_t>(e)}};
                    if (!AddSeam(table, seam)) return false;
                    // At most one seam per edge of the first face for each partner face.
                    break;
                }
            }
        }
    }
    return true;
}

// ---- Position merging.

struct INFLUENCE {
    int SkinWeight;
    float Weight;
};

// Order does not matter. Equal counts plus a match for every entry of a prove equality because a
// list holds each skin weight only once. Weights are compared bit for bit, without tolerance.
bool SameInfluences(const INFLUENCE* a, int aNum, const INFLUENCE* b, int bNum)
{
    if (aNum != bNum) return false;
    for (int i = 0; i < aNum; i++) {
        bool found = false;
        for (int j = 0; j < bNum && !found; j++) {
            found = b[j].SkinWeight == a[i].SkinWeight && Memory_Compare(&b[j].Weight, &a[i].Weight, sizeof(float)) == 0;
        }
        if (!found) return false;
    }
    return true;
}

bool Coincide(const VEC3& a, const VEC3& b)
{
    VEC3 d = Vec3Sub(a, b);
    return !(d.x > POSITION_TOLERANCE || d.x < -POSITION_TOLERANCE || d.y > POSITION_TOLERANCE ||
             d.y < -POSITION_TOLERANCE || d.z > POSITION_TOLERANCE || d.z < -POSITION_TOLERANCE);
}

// Touches only the first IndexNum entries; the second copy used for the normals is written afresh
// by MakeMeshNormals.
void RenumberCorners(MV1_READ_MESH* mesh, int from, int to)
{
    for (int f = 0; f < mesh->FaceNum; f++) {
        MV1_READ_FACE* face = &mesh->Faces[f];
        for (int c = 0; c < face->IndexNum; c++) {
            if (face->VertexIndex[c] == from) face->VertexIndex[c] = to;
        }
    }
}

} // namespace

// ---- Triangulation.

uint8_t MV1_ReadModel_TriangulateMesh(MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    int extra = 0;
    for (int i = 0; i < mesh->FaceNum; i++) {
        const MV1_READ_FACE* f = &mesh->Faces[i];
        // A face needs three corners: anything less would be read as corners it does not have.
        if (f->IndexNum < 3 || f->IndexNum > mesh->FaceIndexCapacity) {
            Log_AddFormatW(L"Read Model Error : 頂点が３つ未満の面があります\n");
            return 0;
        }
        // A face of n corners gives n - 2 triangles, one of which takes the face's own place, and
        // back faces double them all. A double-sided quadrilateral adds 1 + 2 = 3, for four
        // triangles in total.
        extra += f->IndexNum - 3;
        if (DuplicatesBack(mesh, f)) extra += f->IndexNum - 2;
    }
    // Everything is already a single-sided triangle, so the existing block stays.
    if (extra == 0) return 1;
    MV1_READ_FACE* faces = NewTriangleBlock(model, mesh->FaceNum + extra);
    if (faces == nullptr) {
        Log_AddFormatW(L"Read Model Error : ３ポリ変換後のデータを格納するメモリ領域の確保に失敗しました\n");
        return 0;
    }
    int next = mesh->FaceNum;
    // The first triangle of each polygon keeps the polygon's face number and normal; back faces
    // and the remaining triangles go behind the original count.
    for (int i = 0; i < mesh->FaceNum; i++) {
        const MV1_READ_FACE* f = &mesh->Faces[i];
        bool along13 = f->IndexNum == 4 && SplitsAlong13(mesh, f);
        if (along13) SetTriangle(&faces[i], f, 1, 2, 3, true);
        else SetTriangle(&faces[i], f, 0, 1, 2, true);
        if (DuplicatesBack(mesh, f)) {
            SetTriangle(&faces[next], &faces[i], 2, 1, 0, false);
            next++;
        }
    }
    for (int i = 0; i < mesh->FaceNum; i++) {
        const MV1_READ_FACE* f = &mesh->Faces[i];
        int n = f->IndexNum;
        bool back = DuplicatesBack(mesh, f);
        auto append = [&](int a, int b, int c) {
            SetTriangle(&faces[next], f, a, b, c, false);
            next++;
            if (!back) return;
            // By now next has moved on, so next - 1 is the front triangle just written, and 2, 1,
            // 0 reverses it.
            SetTriangle(&faces[next], &faces[next - 1], 2, 1, 0, false);
            next++;
        };
        // Must give the same answer as in the first loop, which already placed 1-2-3; this adds
        // the other half.
        if (n == 4 && SplitsAlong13(mesh, f)) {
            append(0, 1, 3);
            continue;
        }
        // The first triangle was 0-1-2. The rest is cut as a strip from both ends instead of a fan
        // from one corner: five corners give 0-2-4 and 4-2-3; six give 0-2-5, 5-2-3 and 5-3-4.
        int owed = n - 3, backCursor = 0, front = 2;
        while (owed > 0) {
            int previous = backCursor == 0 ? n - 1 : backCursor - 1;
            append(backCursor, front, previous);
            backCursor = previous;
            if (--owed == 0) break;
            append(backCursor, front, front + 1);
            front++;
            owed--;
        }
    }
    // The old faces are read until this point, so the exchange has to come last.
    InstallFaces(model, mesh, faces, mesh->FaceNum + extra);
    return 1;
}

// ---- Normals and tangents.

int MV1_ReadModel_MakeMeshNormals(MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    float angle = mesh->Container != nullptr ? mesh->Container->SmoothingAngle : MV1_READ_DEFAULT_SMOOTHING_ANGLE;
    // A clearly negative angle selects the default; a value a hair below zero is used as it is.
    if (angle < -0.00001f) angle = MV1_DEFAULT_SMOOTHING_ANGLE;
    float sine, cosine;
    Math_SinCos(angle, &sine, &cosine);
    // Has to come before the grouping, which compares and adds these face normals.
    FaceNormals(model, mesh);
    int slots = mesh->FaceNum * 3;
    // One zeroed block: normals, three int arrays, then the flag bytes, with the byte array last
    // so that it does not disturb the alignment of the others.
    size_t workBytes = (sizeof(VEC3) + 1 + 2 * sizeof(int) + sizeof(int)) * static_cast<size_t>(slots) + 16;
    uint8_t* work = static_cast<uint8_t*>(Memory_AllocZero(workBytes, HV_HERE));
    if (work == nullptr) {
        Log_AddFormatW(L"Read Model Convert Error : 法線自動作成処理で格納する法線のメモリの確保に失敗しました\n");
        return 0;
    }
    VEC3* normals = reinterpret_cast<VEC3*>(work);
    int* newToOld = reinterpret_cast<int*>(normals + slots);
    int* oldToNew = newToOld + slots;
    int* slotBase = oldToNew + slots;
    uint8_t* flags = reinterpret_cast<uint8_t*>(slotBase + slots);
    for (int f = 0; f < mesh->FaceNum; f++) slotBase[f] = f * 3;
    // Doubles the index room of each face so that its vertex indices can be stored twice.
    if (MV1_ReadModel_SetupMeshFaces(model, mesh, mesh->FaceNum, mesh->FaceIndexCapacity * 2) < 0) {
        Memory_Free(work);
        Log_AddFormatW(L"Read Model Convert Error : 法線自動作成処理で格納する頂点インデックスのメモリの確保に失敗しました\n");
        return 0;
    }
    for (int f = 0; f < mesh->FaceNum; f++) {
        MV1_READ_FACE* face = &mesh->Faces[f];
        // A triangle 7, 8, 9 becomes 7, 8, 9, 7, 8, 9: two past corner 2 is entry 4, which reads 8
        // without any wrapping.
        for (int c = 0; c < face->IndexNum; c++) face->VertexIndex[face->IndexNum + c] = face->VertexIndex[c];
    }
    size_t fanBytes = sizeof(int) * static_cast<size_t>(mesh->PositionNum) + sizeof(FAN_NODE) * static_cast<size_t>(slots);
    uint8_t* fans = static_cast<uint8_t*>(Memory_Alloc(fanBytes > 0 ? fanBytes : 1, HV_HERE));
    if (fans == nullptr) {
        Memory_Free(work);
        Log_AddFormatW(L"Read Model Convert Error : 関係する面の情報を格納するメモリの確保に失敗しました\n");
        return 0;
    }
    NORMAL_WORK* w = static_cast<NORMAL_WORK*>(Memory_AllocZero(sizeof(NORMAL_WORK), HV_HERE));
    if (w == nullptr) {
        Memory_Free(fans);
        Memory_Free(work);
        Log_AddFormatW(L"Read Model Convert Error : 関係する面の情報を格納するメモリの確保に失敗しました\n");
        return 0;
    }
    w->Mesh = mesh;
    w->SlotBase = slotBase;
    w->Flags = flags;
    w->Normals = normals;
    w->Heads = reinterpret_cast<int*>(fans);
    w->Nodes = reinterpret_cast<FAN_NODE*>(w->Heads + mesh->PositionNum);
    w->Threshold = cosine;
    for (int i = 0; i < mesh->PositionNum; i++) w->Heads[i] = -1;
    int nodes = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (int c = 0; c < 3; c++) {
            int v = mesh->Faces[f].VertexIndex[c];
            // Each corner is pushed at the head of its position's list, so faces with higher
            // numbers are visited first.
            w->Nodes[nodes] = FAN_NODE{f, w->Heads[v]};
            w->Heads[v] = nodes++;
        }
    }
    mesh->NormalNum = slots;
    // Temporary: these point into the work block and must be replaced or cleared before it is
    // freed below.
    mesh->Normals = normals;
    mesh->NormalFlags = flags;
    for (int f = 0; f < mesh->FaceNum; f++) {
        if ((flags[f * 3] & 1) && (flags[f * 3 + 1] & 1) && (flags[f * 3 + 2] & 1)) continue;
        for (int c = 0; c < mesh->Faces[f].IndexNum && c < 3; c++) {
            // Corners already given a normal as members of another group do not start one of their
            // own.
            if (!(flags[f * 3 + c] & 1)) FormGroup(*w, f, c);
        }
    }
    Memory_Fill(flags, 0, static_cast<size_t>(slots));
    bool ok = CompactNormals(model, mesh, *w, slots, newToOld, oldToNew);
    mesh->NormalFlags = nullptr;
    if (!ok) {
        mesh->Normals = nullptr;
        mesh->NormalNum = 0;
    }
    Memory_Free(w);
    Memory_Free(fans);
    Memory_Free(work);
    return ok ? 1 : 0;
}

// Needs triangles, finished normals and UV set 0. There is one tangent and one binormal per
// normal, so corners sharing a normal share these too. Returns 0 on success and -1 on failure,
// unlike the other steps, which return 1 and 0.
int MV1_ReadModel_MakeMeshTangents(MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    // Fresh arrays every time: the normals were just made anew, so any older ones have another length.
    size_t bytes = sizeof(VEC3) * 2 * static_cast<size_t>(mesh->NormalNum);
    VEC3* block = static_cast<VEC3*>(MV1_MemChainAlloc(bytes > 0 ? bytes : 1, &model->MemChain, HV_HERE));
    if (block == nullptr) return -1;
    mesh->Binormals = block;
    mesh->Tangents = block + mesh->NormalNum;
    const VEC4* uv = mesh->UVs[0];
    for (int f = 0; f < mesh->FaceNum; f++) {
        const MV1_READ_FACE* face = &mesh->Faces[f];
        const VEC3& p0 = mesh->Positions[face->VertexIndex[0]];
        const VEC3& p1 = mesh->Positions[face->VertexIndex[1]];
        const VEC3& p2 = mesh->Positions[face->VertexIndex[2]];
        const VEC4& t0 = uv[face->UVIndex[0][0]];
        const VEC4& t1 = uv[face->UVIndex[0][1]];
        const VEC4& t2 = uv[face->UVIndex[0][2]];
        const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        float du[3], dv[3];
        for (int c = 0; c < 3; c++) {
            // Treats one position axis, u and v as a plane through the three corners; the plane's
            // slopes are the change of that axis along u and v. With corners (0,0,0), (2,0,0),
            // (0,2,0) and UVs (0,0), (1,0), (0,1), the x axis gives p = (1, -2, 0), so du is 2 and
            // dv is 0.
            VEC3 p = Vec3Cross(VEC3{e1[c], t1.x - t0.x, t1.y - t0.y}, VEC3{e2[c], t2.x - t0.x, t2.y - t0.y});
            du[c] = 1.0f;
            dv[c] = 0.0f;
            // Coordinates along one line give p.x 0: that axis counts as undetermined, like a short p.
            if (Vec3LengthSq(p) >= 1e-7f && p.x != 0.0f) {
                du[c] = -p.y / p.x;
                dv[c] = -p.z / p.x;
            }
        }
        for (int c = 0; c < 3; c++) {
            int n = face->NormalIndex[c];
            // Sums over all faces using the normal; the additions count on the new block starting
            // out as zeros.
            mesh->Tangents[n] = Vec3Add(mesh->Tangents[n], VEC3{du[0], du[1], du[2]});
            mesh->Binormals[n] = Vec3Add(mesh->Binormals[n], VEC3{dv[0], dv[1], dv[2]});
        }
    }
    for (int i = 0; i < mesh->NormalNum; i++) {
        VEC3 t = Vec3GetNormalized(mesh->Tangents[i]);
        VEC3 w = Vec3GetNormalized(Vec3Cross(t, mesh->Binormals[i]));
        // Crossing back with t removes the part of the binormal that runs along the tangent,
        // leaving the two perpendicular and the binormal on its original side.
        mesh->Binormals[i] = Vec3GetNormalized(Vec3Cross(w, t));
        mesh->Tangents[i] = t;
    }
    return 0;
}

// ---- Degenerate polygons.

int MV1_ReadModel_AddDegeneratePolygons(MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    // At least 1, because AddSeam grows by doubling and could not leave zero.
    SEAM_TABLE table = {nullptr, 0, mesh->FaceNum * 3 > 0 ? mesh->FaceNum * 3 : 1};
    table.Seams = static_cast<SEAM*>(Memory_Alloc(sizeof(SEAM) * static_cast<size_t>(table.Capacity), HV_HERE));
    if (table.Seams == nullptr || !FindSeams(mesh, &table)) {
        Memory_Free(table.Seams);
        Log_AddFormatW(L"Read Model Error : 縮退ポリゴン追加作業用のメモリの確保に失敗しました\n");
        return 0;
    }
    if (table.Num == 0) {
        Memory_Free(table.Seams);
        return 1;
    }
    // Two triangles per seam fill the quadrilateral between the two sides of the edge.
    int total = mesh->FaceNum + 2 * table.Num;
    MV1_READ_FACE* faces = NewTriangleBlock(model, total);
    if (faces == nullptr) {
        Memory_Free(table.Seams);
        Log_AddFormatW(L"Read Model Error : 縮退ポリゴン追加後の面データを格納するメモリ領域の確保に失敗しました\n");
        return 0;
    }
    for (int i = 0; i < mesh->FaceNum; i++) SetTriangle(&faces[i], &mesh->Faces[i], 0, 1, 2, true);
    int next = mesh->FaceNum;
    for (int s = 0; s < table.Num; s++) {
        const SEAM& seam = table.Seams[s];
        const MV1_READ_FACE* a = &mesh->Faces[seam.A];
        const MV1_READ_FACE* b = &mesh->Faces[seam.B];
        MV1_READ_FACE* first = &faces[next++];
        MV1_READ_FACE* second = &faces[next++];
        // The quadrilateral's corners lie in pairs on the same two positions, so it has no area.
        // What differs is the normal: some corners carry face A's indices and others face B's,
        // which keeps the two sides joined if they are moved apart along their normals.
        CopyCorner(first, 0, a, seam.Corner[0]);
        CopyCorner(first, 1, b, seam.Corner[2]);
        CopyCorner(first, 2, a, seam.Corner[1]);
        CopyCorner(second, 0, a, seam.Corner[1]);
        CopyCorner(second, 1, b, seam.Corner[2]);
        CopyCorner(second, 2, b, seam.Corner[3]);
        first->MaterialIndex = a->MaterialIndex;
        second->MaterialIndex = a->MaterialIndex;
    }
    InstallFaces(model, mesh, faces, total);
    Memory_Free(table.Seams);
    return 1;
}

// ---- Coincident positions.

int MV1_ReadModel_OptimizeMeshPositions(MV1_READ_MODEL* model, MV1_READ_MESH* mesh)
{
    // n stays the old position count to the end, since the skin weights keep old numbers until the
    // last loop.
    int n = mesh->PositionNum, weights = mesh->SkinWeightNum;
    size_t perPosition = sizeof(VEC3) + sizeof(INFLUENCE) * static_cast<size_t>(weights) + sizeof(int) * 2 + 1;
    uint8_t* work = static_cast<uint8_t*>(Memory_AllocZero(perPosition * static_cast<size_t>(n) + 16, HV_HERE));
    if (work == nullptr) {
        Log_AddFormatW(L"Read Model Convert Error : 頂点最適化処理で使用するテンポラリバッファの確保に失敗しました\n");
        return 0;
    }
    VEC3* saved = reinterpret_cast<VEC3*>(work);
    // Each position has room for one entry per skin weight, addressed as position * weights.
    INFLUENCE* influences = reinterpret_cast<INFLUENCE*>(saved + n);
    int* influenceNum = reinterpret_cast<int*>(influences + static_cast<size_t>(n) * weights);
    int* newNumber = influenceNum + n;
    uint8_t* merged = reinterpret_cast<uint8_t*>(newNumber + n);
    // Comparison and compaction read this copy, so they do not depend on what has already been
    // written to the mesh.
    Memory_Copy(saved, mesh->Positions, sizeof(VEC3) * static_cast<size_t>(n));
    for (int w = 0; w < weights; w++) {
        const MV1_READ_SKIN_WEIGHT* skin = mesh->SkinWeights[w];
        for (int e = 0; e < skin->DataNum; e++) {
            int target = skin->Data[e].TargetVertex;
            if (target < 0 || target >= n) continue;
            INFLUENCE* list = influences + static_cast<size_t>(target) * weights;
            // A weight naming one position twice overwrites its entry, so a list never outgrows its room.
            int at = 0;
            while (at < influenceNum[target] && list[at].SkinWeight != w) at++;
            list[at] = INFLUENCE{w, skin->Data[e].Weight};
            if (at == influenceNum[target]) influenceNum[target]++;
        }
    }
    bool any = false;
    for (int i = 0; i < n; i++) {
        if (merged[i]) continue;
        for (int j = i + 1; j < n; j++) {
            // Later positions are compared with the kept one only, so merging does not spread
            // along a chain: at x = 0, 0.000008 and 0.000016 the second joins the first, but the
            // third stays.
            if (merged[j] || !Coincide(saved[i], saved[j])) continue;
            if (!SameInfluences(influences + static_cast<size_t>(i) * weights, influenceNum[i],
                                influences + static_cast<size_t>(j) * weights, influenceNum[j]))
                continue;
            // Corners move to the lower number at once, so no corner refers to a merged position
            // when the final numbers are assigned.
            RenumberCorners(mesh, j, i);
            merged[j] = 1;
            any = true;
        }
    }
    if (!any) {
        Memory_Free(work);
        return 1;
    }
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (merged[i]) continue;
        // With four positions and number 2 merged into 0, positions 0, 1 and 3 become 0, 1 and 2.
        // Since count never exceeds i, the tables below can be packed in place.
        newNumber[i] = count;
        mesh->Positions[count] = saved[i];
        // Tables kept per position follow their positions.
        if (mesh->PositionOutlineScale != nullptr) mesh->PositionOutlineScale[count] = mesh->PositionOutlineScale[i];
        for (MV1_READ_SHAPE* shape = model->ShapeFirst; shape != nullptr; shape = shape->Next) {
            if (shape->TargetMesh == mesh && shape->PositionToShapeVertex != nullptr) {
                shape->PositionToShapeVertex[count] = shape->PositionToShapeVertex[i];
            }
        }
        count++;
    }
    mesh->PositionNum = count;
    for (int f = 0; f < mesh->FaceNum; f++) {
        MV1_READ_FACE* face = &mesh->Faces[f];
        for (int c = 0; c < face->IndexNum; c++) face->VertexIndex[c] = newNumber[face->VertexIndex[c]];
    }
    for (int w = 0; w < weights; w++) {
        MV1_READ_SKIN_WEIGHT* skin = mesh->SkinWeights[w];
        for (int e = 0; e < skin->DataNum; e++) {
            int target = skin->Data[e].TargetVertex;
            if (target < 0 || target >= n) continue;
            // The kept position already has an identical entry in this skin weight, so the merged
            // one's share is set to zero instead of being counted twice.
            if (merged[target]) skin->Data[e].Weight = 0.0f;
            else skin->Data[e].TargetVertex = newNumber[target];
        }
    }
    Memory_Free(work);
    return 1;
}

} // namespace Harvo

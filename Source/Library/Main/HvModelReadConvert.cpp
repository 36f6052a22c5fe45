// The conversion of an intermediate model into model base data: the model is
// checked, its keys converted and its meshes prepared and planned; then one
// data block holding every record array and string of the new base is laid
// out and filled (animations, textures with their graphs, materials, frames
// and meshes, physics descriptions), the vertex data is compacted into an
// exact block and the base is set up for drawing. No state.
// Calls: HvASyncLoad, HvGraphicsGraph, HvHandle, HvModel, HvModelBase,
// HvModelMemChain, HvModelOptimize, HvModelReadAnim, HvModelReadBuild,
// HvModelReadGeometry, HvModelReadMesh, HvModelTexture, HvPath.
#include "HvModelConvert.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

namespace {

const float DEFAULT_GRAVITY = MV1_DEFAULT_PHYSICS_GRAVITY;
// A size in bytes, which has to fit the Directory array in MV1_CONVERT.
const size_t DIRECTORY_BYTES = 3076;
const int ABSOLUTE_PATH_BYTES = 3072;
const int APP_PATH_BYTES = 2048;
const int MAX_LAYERS = MV1_MATERIAL_LAYER_MAX;

// Logs the reason and always returns false, so a check can refuse and leave in a single statement.
bool Refuse(const wchar_t* what)
{
    Log_AddFormatW(L"Read Model Convert Error : %s\n", what);
    return false;
}

// Rounds up to a multiple of 16: 17 gives 32, while 16 and 0 stay as they are.
size_t Align16(size_t value)
{
    return (value + 15) & ~static_cast<size_t>(15);
}

size_t Align4(size_t value)
{
    return (value + 3) & ~static_cast<size_t>(3);
}

// The bytes a narrow string takes in the string block: its length with the terminator, rounded up
// to 4. Three characters take 4 bytes and four take 8; null counts like an empty string. Counting
// and storing both use this function, and the block is exact only as long as they do.
int NarrowBytes(const char* text)
{
    return text != nullptr ? static_cast<int>(String_Length(text)) / 4 * 4 + 4 : 4;
}

// The same for wide strings of two-byte units: one character takes 4 bytes, two take 6 rounded up
// to 8.
int WideBytes(const wchar_t* text)
{
    return text != nullptr ? static_cast<int>(String_LengthW(text)) / 2 * 4 + 4 : 4;
}

// A texture path in the application's character code, made from its UTF-16 form (null for none): the
// intermediate record's narrow form is in the model's own code, which is UTF-16 for some formats.
const char* AppPath(const wchar_t* path, char (&out)[APP_PATH_BYTES])
{
    // A null path stays null, which is counted and stored as an empty string of 4 bytes.
    if (path == nullptr) return nullptr;
    out[0] = 0;
    CharCode_ConvertString(path, -1, CharCode_GetWCharCode(), out, APP_PATH_BYTES, CharCodeSettings.CharCode);
    out[APP_PATH_BYTES - 1] = 0;
    return out;
}

int WidePathBytes(const wchar_t* text)
{
    int units = text != nullptr ? static_cast<int>(String_LengthW(text)) : 0;
    // Counts the terminator and rounds up to 4 bytes: three units need (3 + 1) * 2 = 8 bytes, and
    // a null path needs 4.
    return ((units + 1) * 2 + 3) / 4 * 4;
}

// Only the first mesh decides: if it has no positions, the whole frame is passed over with all its
// meshes. Checking, counting and planning share this test, and they must agree, or the sizes of
// the data block would not fit what is filled in.
bool Converted(const MV1_READ_FRAME* frame)
{
    return frame->MeshNum > 0 && frame->MeshFirst != nullptr && frame->MeshFirst->PositionNum > 0;
}

// Asks for at least one element, so that null means a failed allocation and not an empty array.
// The memory belongs to the read model's chain and goes when that is freed.
template <typename T> T* ChainArray(MV1_READ_MODEL* model, size_t count)
{
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &model->MemChain, HV_HERE));
}

// ---- The check of the intermediate model: every count, list and index the conversion follows.

struct MODEL_TABLES {
    // Each table maps an index to its record, which lets Known verify that a pointer really leads
    // to a record of this model.
    MV1_READ_FRAME** Frames;
    MV1_READ_MATERIAL** Materials;
    MV1_READ_TEXTURE** Textures;
};

// Walks a list of at most count records; false when it is longer or shorter, or its numbering is off.
template <typename T, typename NEXT> bool WalkList(T* first, int count, T** table, NEXT next)
{
    int i = 0;
    for (T* r = first; r != nullptr; r = next(r), i++) {
        // The count is tested before the table is written, so a list that is too long or runs in a
        // circle stops at the table's end. Each Index must equal the position, because the base
        // arrays are filled in list order and addressed by these indices.
        if (i >= count || r->Index != i) return false;
        if (table != nullptr) table[i] = r;
    }
    return i == count;
}

// The variant for lists whose numbering is not their position, such as the meshes of one frame. It
// too ends on a circular list, after count records.
template <typename T, typename NEXT> bool CountList(T* first, int count, NEXT next)
{
    int i = 0;
    for (T* r = first; r != nullptr; r = next(r), i++) {
        if (i >= count) return false;
    }
    return i == count;
}

template <typename T> bool Known(T* record, T* const* table, int count)
{
    // The index is range-checked first, then the table must hold this very pointer, so a record
    // with a plausible index from another model is refused.
    return record != nullptr && record->Index >= 0 && record->Index < count && table[record->Index] == record;
}

bool InRange(int value, int count)
{
    return value >= 0 && value < count;
}

bool CheckMaterial(const MV1_READ_MATERIAL* m, const MODEL_TABLES& t, int textures)
{
    const int counts[3] = {m->DiffuseTextureNum, m->SpecularTextureNum, m->NormalTextureNum};
    MV1_READ_TEXTURE* const* lists[3] = {m->DiffuseTextures, m->SpecularTextures, m->NormalTextures};
    for (int k = 0; k < 3; k++) {
        // Two limits apply: the arrays of the intermediate record, and the layers that a base
        // material can hold. Both have to be met before the lists are read.
        if (counts[k] < 0 || counts[k] > MV1_READ_MAX_MATERIAL_TEXTURE_NUM) return Refuse(L"material texture count");
        if (counts[k] > MAX_LAYERS) return Refuse(L"a material has more than 8 texture layers of one kind");
        for (int j = 0; j < counts[k]; j++) {
            // An empty layer slot is accepted here, since the filling passes over null entries.
            if (lists[k][j] != nullptr && !Known(lists[k][j], t.Textures, textures)) return Refuse(L"material texture");
        }
    }
    const MV1_READ_TEXTURE* extra[3] = {m->DiffuseToonTexture, m->SpecularToonTexture, m->SphereMapTexture};
    for (const MV1_READ_TEXTURE* tex : extra) {
        if (tex != nullptr && !Known(const_cast<MV1_READ_TEXTURE*>(tex), t.Textures, textures)) {
            return Refuse(L"material texture");
        }
    }
    return true;
}

bool CheckFaces(const MV1_READ_MESH* mesh, bool keepNormals)
{
    if (mesh->FaceNum < 0 || (mesh->FaceNum > 0 && mesh->Faces == nullptr)) return Refuse(L"mesh faces");
    // A mesh without materials will be given one default material before the filling, so material
    // index 0 is already valid for its faces.
    int materials = mesh->MaterialNum > 0 ? mesh->MaterialNum : 1;
    bool colours = mesh->VertexColorNum > 0 && mesh->VertexColors != nullptr;
    for (int f = 0; f < mesh->FaceNum; f++) {
        const MV1_READ_FACE* face = &mesh->Faces[f];
        if (face->IndexNum < 3) return Refuse(L"a face has fewer than 3 corners");
        // The index arrays hold FaceIndexCapacity entries each, so this must be known before the
        // loop below reads them.
        if (face->IndexNum > mesh->FaceIndexCapacity) return Refuse(L"a face has more corners than its arrays");
        if (!InRange(face->MaterialIndex, materials)) return Refuse(L"face material index");
        for (int k = 0; k < face->IndexNum; k++) {
            if (!InRange(face->VertexIndex[k], mesh->PositionNum)) return Refuse(L"face position index");
            // The file's normal indices are left unchecked when the normals are going to be made
            // anew, because they are not used in that case.
            if (keepNormals && !InRange(face->NormalIndex[k], mesh->NormalNum)) return Refuse(L"face normal index");
            if (colours && !InRange(face->VertexColorIndex[k], mesh->VertexColorNum)) return Refuse(L"face colour index");
            for (int m = 0; m < MV1_READ_MAX_UV_NUM; m++) {
                // UV sets with no entries are skipped, so their index arrays may hold anything.
                if (mesh->UVNum[m] > 0 && !InRange(face->UVIndex[m][k], mesh->UVNum[m])) return Refuse(L"face UV index");
            }
        }
    }
    return true;
}

bool CheckMesh(const MV1_CONVERT* c, const MV1_READ_MESH* mesh, const MODEL_TABLES& t)
{
    const MV1_READ_MODEL* read = c->Read;
    if (mesh->MaterialNum < 0 || mesh->MaterialNum > MV1_READ_MAX_MESH_MATERIAL_NUM) {
        return Refuse(L"a mesh has more than 1024 materials");
    }
    if (mesh->SkinWeightNum < 0 || mesh->SkinWeightNum > MV1_READ_MAX_MESH_SKINWEIGHT_NUM) {
        return Refuse(L"a mesh has more than 4096 skin weights");
    }
    for (int l = 0; l < mesh->MaterialNum; l++) {
        if (!Known(mesh->Materials[l], t.Materials, read->MaterialNum)) return Refuse(L"mesh material");
    }
    if (mesh->PositionNum < 0 || (mesh->PositionNum > 0 && mesh->Positions == nullptr)) return Refuse(L"mesh positions");
    if (mesh->NormalNum < 0 || (mesh->NormalNum > 0 && mesh->Normals == nullptr)) return Refuse(L"mesh normals");
    for (int m = 0; m < MV1_READ_MAX_UV_NUM; m++) {
        if (mesh->UVNum[m] > 0 && mesh->UVs[m] == nullptr) return Refuse(L"mesh UV set");
    }
    // This must remain the same condition as the one in PrepareMesh. If that kept the file's
    // normals in a case where this one expects new ones, unchecked normal indices would be used.
    bool regenerate = mesh->NormalNum == 0 || read->AutoCreateNormal || c->Param->RecalcNormals;
    if (!CheckFaces(mesh, !regenerate)) return false;
    for (int w = 0; w < mesh->SkinWeightNum; w++) {
        const MV1_READ_SKIN_WEIGHT* skin = mesh->SkinWeights[w];
        if (skin == nullptr || skin->DataNum < 0 || (skin->DataNum > 0 && skin->Data == nullptr)) {
            return Refuse(L"skin weight");
        }
        // A target frame of -1 is let through as well as any existing frame index.
        if (skin->TargetFrame < -1 || skin->TargetFrame >= read->FrameNum) return Refuse(L"skin weight frame index");
        for (int e = 0; e < skin->DataNum; e++) {
            if (!InRange(skin->Data[e].TargetVertex, mesh->PositionNum)) return Refuse(L"skin weight position index");
        }
    }
    return true;
}

bool CheckFrames(MV1_CONVERT* c, const MODEL_TABLES& t)
{
    MV1_READ_MODEL* read = c->Read;
    // Fills the frame table first; the parent test below and the later physics check look frames
    // up in it.
    if (!WalkList(read->FrameFirst, read->FrameNum, t.Frames, [](MV1_READ_FRAME* f) { return f->Next; })) {
        return Refuse(L"frame list");
    }
    for (int i = 0; i < read->FrameNum; i++) {
        MV1_READ_FRAME* frame = t.Frames[i];
        // Parents come before their children: anything else is a cycle or a stray link.
        if (frame->Parent != nullptr && (!Known(frame->Parent, t.Frames, read->FrameNum) || frame->Parent->Index >= i)) {
            return Refuse(L"a frame's parent does not come before it");
        }
        if (!CountList(frame->MeshFirst, frame->MeshNum, [](MV1_READ_MESH* m) { return m->NextInFrame; })) {
            return Refuse(L"frame mesh list");
        }
        for (MV1_READ_MESH* mesh = frame->MeshFirst; mesh != nullptr; mesh = mesh->NextInFrame) {
            if (mesh->Container != frame) return Refuse(L"mesh frame");
            // Meshes of frames that are not converted are only tested for their links, since their
            // contents are not read later.
            if (Converted(frame) && !CheckMesh(c, mesh, t)) return false;
        }
        if (!CountList(frame->ShapeFirst, frame->ShapeNum, [](MV1_READ_SHAPE* s) { return s->NextInFrame; })) {
            return Refuse(L"frame shape list");
        }
        for (MV1_READ_SHAPE* shape = frame->ShapeFirst; shape != nullptr; shape = shape->NextInFrame) {
            if (shape->Container != frame || shape->TargetMesh == nullptr || shape->VertexNum < 0 ||
                (shape->VertexNum > 0 && shape->Vertex == nullptr))
                return Refuse(L"shape");
            for (int v = 0; v < shape->VertexNum; v++) {
                // MakeShapeTables writes into a table at this position without testing it again,
                // so the range has to be settled here.
                if (!InRange(shape->Vertex[v].TargetPosition, shape->TargetMesh->PositionNum)) {
                    return Refuse(L"shape position index");
                }
            }
        }
    }
    return true;
}

bool CheckKeySets(MV1_READ_ANIM* anim)
{
    if (!CountList(anim->KeySetFirst, anim->KeySetNum, [](MV1_READ_KEYSET* k) { return k->Next; })) {
        return Refuse(L"key set list");
    }
    for (MV1_READ_KEYSET* k = anim->KeySetFirst; k != nullptr; k = k->Next) {
        // A key set with individual times needs a time array as well as its values; evenly spaced
        // keys do without one.
        if (k->Num < 0 || (k->Num > 0 && k->KeyData == nullptr) || (k->TimeType == 1 && k->Num > 0 && k->KeyTime == nullptr)) {
            return Refuse(L"key set");
        }
    }
    return true;
}

bool CheckAnimations(MV1_READ_MODEL* read)
{
    if (!CountList(read->AnimFirst, read->AnimNum, [](MV1_READ_ANIM* a) { return a->Next; })) {
        return Refuse(L"animation list");
    }
    // Key sets are checked through the model's list of animations and again through the sets
    // below, since the later steps that count and fill go by the sets.
    for (MV1_READ_ANIM* anim = read->AnimFirst; anim != nullptr; anim = anim->Next) {
        if (!CheckKeySets(anim)) return false;
    }
    if (!WalkList(read->AnimSetFirst, read->AnimSetNum, static_cast<MV1_READ_ANIMSET**>(nullptr),
                  [](MV1_READ_ANIMSET* s) { return s->Next; }))
        return Refuse(L"animation set list");
    for (MV1_READ_ANIMSET* set = read->AnimSetFirst; set != nullptr; set = set->Next) {
        if (!CountList(set->AnimFirst, set->AnimNum, [](MV1_READ_ANIM* a) { return a->NextInSet; })) {
            return Refuse(L"animation set");
        }
        for (MV1_READ_ANIM* anim = set->AnimFirst; anim != nullptr; anim = anim->NextInSet) {
            // The index later selects both a frame of the base and a column of the animation
            // table, so it must lie within the frame count.
            if (!InRange(anim->TargetFrameIndex, read->FrameNum)) return Refuse(L"animation frame index");
            if (!CheckKeySets(anim)) return false;
        }
    }
    return true;
}

bool CheckPhysics(MV1_READ_MODEL* read, const MODEL_TABLES& t)
{
    if (!WalkList(read->RigidBodyFirst, read->RigidBodyNum, static_cast<MV1_READ_RIGIDBODY**>(nullptr),
                  [](MV1_READ_RIGIDBODY* b) { return b->Next; }))
        return Refuse(L"rigid body list");
    for (MV1_READ_RIGIDBODY* body = read->RigidBodyFirst; body != nullptr; body = body->Next) {
        // A body must have a frame: the filling follows the pointer without a test for null.
        if (!Known(body->Frame, t.Frames, read->FrameNum)) return Refuse(L"rigid body frame");
    }
    if (!WalkList(read->JointFirst, read->JointNum, static_cast<MV1_READ_JOINT**>(nullptr),
                  [](MV1_READ_JOINT* j) { return j->Next; }))
        return Refuse(L"joint list");
    for (MV1_READ_JOINT* joint = read->JointFirst; joint != nullptr; joint = joint->Next) {
        // Joints name their bodies by index, and the filling turns these directly into addresses
        // in the body array.
        if (!InRange(joint->RigidBodyA, read->RigidBodyNum) || !InRange(joint->RigidBodyB, read->RigidBodyNum)) {
            return Refuse(L"joint rigid body index");
        }
    }
    return true;
}

bool CheckModel(MV1_CONVERT* c)
{
    MV1_READ_MODEL* read = c->Read;
    // Negative counts are refused before they are cast to size_t, where they would become enormous
    // array sizes.
    if (read->FrameNum < 0 || read->MaterialNum < 0 || read->TextureNum < 0) return Refuse(L"record counts");
    MODEL_TABLES t;
    t.Frames = ChainArray<MV1_READ_FRAME*>(read, static_cast<size_t>(read->FrameNum));
    t.Materials = ChainArray<MV1_READ_MATERIAL*>(read, static_cast<size_t>(read->MaterialNum));
    t.Textures = ChainArray<MV1_READ_TEXTURE*>(read, static_cast<size_t>(read->TextureNum));
    if (t.Frames == nullptr || t.Materials == nullptr || t.Textures == nullptr) return false;
    // Textures are walked before materials and materials before frames, because each check looks
    // records up in the tables filled earlier.
    if (!WalkList(read->TextureFirst, read->TextureNum, t.Textures, [](MV1_READ_TEXTURE* x) { return x->Next; })) {
        return Refuse(L"texture list");
    }
    if (!WalkList(read->MaterialFirst, read->MaterialNum, t.Materials, [](MV1_READ_MATERIAL* x) { return x->Next; })) {
        return Refuse(L"material list");
    }
    for (int i = 0; i < read->MaterialNum; i++) {
        if (!CheckMaterial(t.Materials[i], t, read->TextureNum)) return false;
    }
    // The order matters: CheckPhysics uses the frame table that CheckFrames fills.
    return CheckFrames(c, t) && CheckAnimations(read) && CheckPhysics(read, t);
}

// ---- Preparation.

template <typename VISIT> bool ForEachConvertedMesh(MV1_READ_MODEL* read, VISIT visit)
{
    // Visits the meshes frame by frame in list order and stops with false as soon as the visitor
    // returns false.
    for (MV1_READ_FRAME* frame = read->FrameFirst; frame != nullptr; frame = frame->Next) {
        if (!Converted(frame)) continue;
        for (MV1_READ_MESH* mesh = frame->MeshFirst; mesh != nullptr; mesh = mesh->NextInFrame) {
            if (!visit(frame, mesh)) return false;
        }
    }
    return true;
}

bool MakeShapeTables(MV1_READ_MODEL* read)
{
    for (MV1_READ_FRAME* frame = read->FrameFirst; frame != nullptr; frame = frame->Next) {
        for (MV1_READ_SHAPE* shape = frame->ShapeFirst; shape != nullptr; shape = shape->NextInFrame) {
            int positions = shape->TargetMesh->PositionNum;
            // The table turns a position number into the number of the shape vertex that moves it.
            // With shape vertices for positions 5 and 2, entry 5 becomes 0, entry 2 becomes 1 and
            // the others stay at -1. If two vertices name the same position, the later one wins.
            shape->PositionToShapeVertex = ChainArray<int>(read, static_cast<size_t>(positions));
            if (shape->PositionToShapeVertex == nullptr) {
                Log_AddFormatW(L"Read Model Convert Error : シェイプ対象頂点テーブル用メモリの確保に失敗しました\n");
                return false;
            }
            for (int p = 0; p < positions; p++) shape->PositionToShapeVertex[p] = -1;
            for (int v = 0; v < shape->VertexNum; v++) shape->PositionToShapeVertex[shape->Vertex[v].TargetPosition] = v;
            shape->TargetMesh->IsShapeTarget = 1;
        }
    }
    return true;
}

bool GiveDefaultMaterial(MV1_READ_MODEL* read)
{
    // A model without materials gets the default one even when it has no mesh to convert, so the
    // finished base has at least one material.
    bool needed = read->MaterialNum == 0;
    // The result can be ignored because this visitor always returns true; the pass only looks for
    // a mesh with no material.
    ForEachConvertedMesh(read, [&](MV1_READ_FRAME*, MV1_READ_MESH* mesh) {
        needed = needed || mesh->MaterialNum == 0;
        return true;
    });
    if (!needed) return true;
    // Wide, so that the name reads the same whatever code the model keeps its names in.
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterialW(read, L"NoMaterial");
    if (material == nullptr) {
        Log_AddFormatW(L"Read Model Convert Error : Material オブジェクトの追加に失敗しました\n");
        return false;
    }
    // All meshes without a material share the one new record. It was added to the material list,
    // so the later counts include it.
    return ForEachConvertedMesh(read, [material](MV1_READ_FRAME*, MV1_READ_MESH* mesh) {
        if (mesh->MaterialNum != 0) return true;
        mesh->MaterialNum = 1;
        mesh->Materials[0] = material;
        return true;
    });
}

bool PrepareMesh(MV1_CONVERT* c, MV1_READ_FRAME* frame, MV1_READ_MESH* mesh)
{
    MV1_READ_MODEL* read = c->Read;
    const MV1_LOAD_PARAM* p = c->Param;
    // The steps depend on each other: triangles first, then the positions, then normals and
    // tangents, then the degenerate polygons. Counting and planning come last, when the face list
    // is final.
    if (!MV1_ReadModel_TriangulateMesh(read, mesh)) return false;
    if (p->PositionOptimize && !MV1_ReadModel_OptimizeMeshPositions(read, mesh)) return false;
    if (mesh->NormalNum == 0 || read->AutoCreateNormal || p->RecalcNormals) {
        // The frame keeps the smoothing angle from the reader only if the model itself asks for
        // new normals; otherwise the angle from the load parameters replaces it.
        if (!read->AutoCreateNormal) frame->SmoothingAngle = p->SmoothingAngle;
        if (!MV1_ReadModel_MakeMeshNormals(read, mesh)) return false;
        // Tangents are made only for a mesh that has coordinates in its first UV set.
        if (mesh->UVNum[0] > 0) MV1_ReadModel_MakeMeshTangents(read, mesh);
    }
    if (p->InsertDegeneratePolygons && !MV1_ReadModel_AddDegeneratePolygons(read, mesh)) return false;
    mesh->TriangleNum = 0;
    for (int f = 0; f < mesh->FaceNum; f++) {
        // A face with n corners counts as n - 2 triangles, so a face of 3 corners adds exactly
        // one.
        mesh->Faces[f].PolygonNum = mesh->Faces[f].IndexNum - 2;
        mesh->TriangleNum += mesh->Faces[f].PolygonNum;
    }
    read->TriangleNum += mesh->TriangleNum;
    // Keeps the largest mesh seen, not the sum: Build makes one work buffer of this size, which
    // serves one mesh after another.
    if (mesh->PositionNum > c->WorkPositions) c->WorkPositions = mesh->PositionNum;
    if (mesh->TriangleNum > c->WorkTriangles) c->WorkTriangles = mesh->TriangleNum;
    return MV1_Convert_PlanMesh(c, mesh) == 0;
}

// A mesh becomes one base mesh per material, and at least one. A frame with two meshes of 3 and 1
// materials therefore owns 4.
int OwnBaseMeshes(const MV1_READ_FRAME* frame)
{
    if (!Converted(frame)) return 0;
    int count = 0;
    for (const MV1_READ_MESH* mesh = frame->MeshFirst; mesh != nullptr; mesh = mesh->NextInFrame) {
        count += mesh->MaterialNum > 0 ? mesh->MaterialNum : 1;
    }
    return count;
}

// Totals below every frame (TotalMeshMaterialNum ends as the frame's and its descendants' base meshes) and the
// exact words of both change-mask tables, bit positions simulated as the frames will be filled.
void CountFrames(MV1_CONVERT* c)
{
    MV1_READ_MODEL* read = c->Read;
    for (MV1_READ_FRAME* frame = read->FrameFirst; frame != nullptr; frame = frame->Next) {
        int own = OwnBaseMeshes(frame);
        // Setting the totals here, in the same pass that adds to the ancestors, works only because
        // parents come before their children: a frame is reset before any descendant adds to it.
        frame->TotalMeshMaterialNum = own;
        frame->TotalChildNum = 0;
        for (MV1_READ_FRAME* a = frame->Parent; a != nullptr; a = a->Parent) {
            a->TotalChildNum++;
            a->TotalMeshMaterialNum += own;
        }
    }
    int counter = 0, frames = 0, draw = 0, matrix = 0;
    for (MV1_READ_FRAME* frame = read->FrameFirst; frame != nullptr; frame = frame->Next) {
        // Bit positions start at 1. The mask begins at the word holding the frame's own bit, so
        // the offset inside that word counts too. With draw bit 40, 10 descendants and 20 base
        // meshes, it is (8 + 1 + 10 + 20 + 31) / 32 = 2 words, or 8 bytes.
        int drawBit = counter + 1, matrixBit = frames + 1;
        draw += 4 * ((drawBit % 32 + 1 + frame->TotalChildNum + frame->TotalMeshMaterialNum + 31) / 32);
        matrix += 4 * ((matrixBit % 32 + 1 + frame->TotalChildNum + 31) / 32);
        // Advances by the frame itself and its own base meshes only; those of its descendants are
        // added when the walk reaches them.
        counter += 1 + OwnBaseMeshes(frame);
        frames++;
    }
    c->DrawTableCapacity = static_cast<int>(Align16(static_cast<size_t>(draw)));
    c->MatrixTableCapacity = static_cast<int>(Align16(static_cast<size_t>(matrix)));
    read->ChangeDrawTableSize = c->DrawTableCapacity;
    read->ChangeMatrixTableSize = c->MatrixTableCapacity;
}

bool Prepare(MV1_CONVERT* c)
{
    MV1_READ_MODEL* read = c->Read;
    // The animation keys are converted before anything is counted, so the key totals describe the
    // keys that will actually be copied.
    MV1_ReadModel_ConvertAnimKeys(read);
    if (!MakeShapeTables(read) || !GiveDefaultMaterial(read)) return false;
    read->TriangleNum = 0;
    if (!ForEachConvertedMesh(read, [c](MV1_READ_FRAME* f, MV1_READ_MESH* m) { return PrepareMesh(c, f, m); })) {
        return false;
    }
    // A second pass, so that MaxBoneBlendNum is read after all meshes of the frame have been
    // prepared. Each position takes 12 bytes and 8 more per blended bone: 100 positions with 4
    // bones take 100 * 44 = 4400 bytes.
    ForEachConvertedMesh(read, [read](MV1_READ_FRAME* f, MV1_READ_MESH* m) {
        int bytes = m->PositionNum * (12 + 8 * f->MaxBoneBlendNum);
        m->TListDataSize += bytes;
        read->MeshPositionSize += bytes;
        return true;
    });
    CountFrames(c);
    read->MeshPositionSize = static_cast<int>(Align16(static_cast<size_t>(read->MeshPositionSize)));
    read->MeshVertexSize = static_cast<int>(Align16(static_cast<size_t>(read->MeshVertexSize)));
    return true;
}

// ---- The data block.

struct DATA_COUNTS {
    // Most of these are record counts, but Strings, StringsW and KeyData are byte counts.
    int Frames, Materials, Textures, Lights, SkinBones, Shapes, ShapeMeshes, Bodies, Joints, Meshes, Lists, Index;
    int Strings, StringsW, AnimSets, Anims, KeySets, KeyData;
};

struct DATA_LAYOUT {
    // Byte offsets from the start of the data block. Total is the size of the whole block.
    size_t FilePath, FileName, Directory, DrawTable, MatrixTable, Frames, SkinBonePointers, Materials, Textures, Lights;
    size_t SkinBones, UseFrames, Shapes, ShapeMeshes, Bodies, Joints, Meshes, Lists, Index, Strings, StringsW;
    size_t AnimSets, Anims, KeySets, KeyData, AnimTable, Total;
};

// Counts a name exactly as MV1_AddBaseString and MV1_AddBaseStringW will store it, null names
// included.
void CountNames(DATA_COUNTS* n, const char* name, const wchar_t* nameW)
{
    n->Strings += NarrowBytes(name);
    n->StringsW += WideBytes(nameW);
}

int KeySetBytes(const MV1_READ_KEYSET* k)
{
    // Keys with their own times need 4 more bytes each: 10 keys of 12 bytes take 120 + 40 = 160
    // bytes. CopyKeySet must advance by the same amount.
    return k->Num * MV1_AnimKeyValueSize(k->Type) + (k->TimeType == 1 ? 4 * k->Num : 0);
}

void CountAnimations(MV1_READ_MODEL* read, DATA_COUNTS* n)
{
    // Counts through the sets, the way FillAnimations copies. An animation that is in the model's
    // list but in no set takes no room.
    for (MV1_READ_ANIMSET* set = read->AnimSetFirst; set != nullptr; set = set->Next) {
        n->AnimSets++;
        CountNames(n, set->Name, set->NameW);
        for (MV1_READ_ANIM* anim = set->AnimFirst; anim != nullptr; anim = anim->NextInSet) {
            n->Anims++;
            for (MV1_READ_KEYSET* k = anim->KeySetFirst; k != nullptr; k = k->Next) {
                n->KeySets++;
                n->KeyData += KeySetBytes(k);
            }
        }
    }
}

void CountRecords(MV1_CONVERT* c, DATA_COUNTS* n)
{
    MV1_READ_MODEL* read = c->Read;
    *n = DATA_COUNTS{};
    n->Frames = read->FrameNum;
    n->Materials = read->MaterialNum;
    n->Textures = read->TextureNum;
    for (MV1_READ_FRAME* f = read->FrameFirst; f != nullptr; f = f->Next) {
        CountNames(n, f->Name, f->NameW);
        // Lights are counted by the frames that point to them, not by the model's light list.
        n->Lights += f->Light != nullptr ? 1 : 0;
        n->Shapes += f->ShapeNum;
        for (MV1_READ_SHAPE* s = f->ShapeFirst; s != nullptr; s = s->NextInFrame) CountNames(n, s->Name, s->NameW);
        if (!Converted(f)) continue;
        for (MV1_READ_MESH* m = f->MeshFirst; m != nullptr; m = m->NextInFrame) n->SkinBones += m->SkinWeightNum;
    }
    for (MV1_READ_MATERIAL* m = read->MaterialFirst; m != nullptr; m = m->Next) CountNames(n, m->Name, m->NameW);
    for (MV1_READ_TEXTURE* t = read->TextureFirst; t != nullptr; t = t->Next) {
        CountNames(n, t->Name, t->NameW);
        char path[APP_PATH_BYTES];
        // The path is counted whether or not it will be stored. FillTexture leaves it out when the
        // image did not load, so the string block can only end up too large, never too small.
        CountNames(n, AppPath(t->ColorFilePathW, path), t->ColorFilePathW);
        CountNames(n, AppPath(t->AlphaFilePathW, path), t->AlphaFilePathW);
    }
    for (MV1_READ_RIGIDBODY* b = read->RigidBodyFirst; b != nullptr; b = b->Next) CountNames(n, b->Name, b->NameW);
    for (MV1_READ_JOINT* j = read->JointFirst; j != nullptr; j = j->Next) CountNames(n, j->Name, j->NameW);
    n->Bodies = read->RigidBodyNum;
    n->Joints = read->JointNum;
    // These four totals come from the planning of the meshes, which must have run before this.
    n->ShapeMeshes = read->ShapeMeshNum;
    n->Meshes = read->BaseMeshNum;
    n->Lists = read->TriangleListNum;
    n->Index = read->IndexNum;
    CountAnimations(read, n);
}

void PlanDataBlock(MV1_CONVERT* c, const DATA_COUNTS& n, DATA_LAYOUT* l)
{
    size_t at = 0;
    // Reserves the next part and returns its offset, keeping each start at a multiple of 16.
    // Reserving 10 bytes and then 20 gives the offsets 0 and 16 and leaves the cursor at 48.
    auto take = [&at](size_t bytes) {
        size_t start = at;
        at = Align16(at + bytes);
        return start;
    };
    MV1_READ_MODEL* read = c->Read;
    l->FilePath = take(static_cast<size_t>(WidePathBytes(read->FilePathW)));
    l->FileName = take(static_cast<size_t>(WidePathBytes(read->FileNameW)));
    l->Directory = take(static_cast<size_t>(WidePathBytes(c->Directory)));
    // The matrix table has to follow the directory directly, because CopyBaseStrings takes its
    // offset as the end of the directory text.
    l->MatrixTable = take(static_cast<size_t>(c->MatrixTableCapacity));
    l->DrawTable = take(static_cast<size_t>(c->DrawTableCapacity));
    l->Frames = take(sizeof(MV1_BASE_FRAME) * n.Frames);
    l->SkinBonePointers = take(sizeof(MV1_BASE_SKIN_BONE*) * n.SkinBones);
    l->Materials = take(sizeof(MV1_BASE_MATERIAL) * n.Materials);
    l->Textures = take(sizeof(MV1_BASE_TEXTURE) * n.Textures);
    l->Lights = take(sizeof(MV1_BASE_LIGHT) * n.Lights);
    l->SkinBones = take(sizeof(MV1_BASE_SKIN_BONE) * n.SkinBones);
    l->UseFrames = take(sizeof(MV1_SKIN_BONE_USE_FRAME) * n.SkinBones);
    l->Shapes = take(sizeof(MV1_BASE_SHAPE) * n.Shapes);
    l->ShapeMeshes = take(sizeof(MV1_BASE_SHAPE_MESH) * n.ShapeMeshes);
    l->Bodies = take(sizeof(MV1_BASE_RIGIDBODY) * n.Bodies);
    l->Joints = take(sizeof(MV1_BASE_JOINT) * n.Joints);
    l->Meshes = take(sizeof(MV1_BASE_MESH) * n.Meshes);
    l->Lists = take(sizeof(MV1_BASE_TRIANGLE_LIST) * n.Lists);
    // Reserves two 16-bit entries for each planned index.
    l->Index = take(sizeof(uint16_t) * 2 * static_cast<size_t>(n.Index));
    l->Strings = take(static_cast<size_t>(n.Strings));
    l->StringsW = take(static_cast<size_t>(n.StringsW));
    l->AnimSets = take(sizeof(MV1_BASE_ANIMSET) * n.AnimSets);
    l->Anims = take(sizeof(MV1_BASE_ANIM) * n.Anims);
    l->KeySets = take(sizeof(MV1_BASE_KEYSET) * n.KeySets);
    l->KeyData = take(static_cast<size_t>(n.KeyData));
    // One pointer for every pair of animation set and frame: 3 sets and 50 frames give 150
    // entries.
    l->AnimTable = take(sizeof(MV1_BASE_ANIM*) * static_cast<size_t>(n.AnimSets) * n.Frames);
    l->Total = at;
}

template <typename T> T* At(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(block) + offset);
}

// Turns the offsets into typed pointers. An empty array still gets a non-null address, shared with
// what follows it, so the counts and not the pointers tell whether there is anything to read.
void PointDataBlock(MV1_BASE_MODEL* base, const DATA_LAYOUT& l, const DATA_COUNTS& n)
{
    void* b = base->DataBuffer;
    base->FilePathW = At<wchar_t>(b, l.FilePath);
    base->NameW = At<wchar_t>(b, l.FileName);
    base->DirectoryPath = At<wchar_t>(b, l.Directory);
    base->ChangeDrawMaterialTable = At<uint32_t>(b, l.DrawTable);
    base->ChangeMatrixTable = At<uint32_t>(b, l.MatrixTable);
    base->Frame = At<MV1_BASE_FRAME>(b, l.Frames);
    base->FrameUseSkinBone = At<MV1_BASE_SKIN_BONE*>(b, l.SkinBonePointers);
    base->Material = At<MV1_BASE_MATERIAL>(b, l.Materials);
    base->Texture = At<MV1_BASE_TEXTURE>(b, l.Textures);
    base->Light = At<MV1_BASE_LIGHT>(b, l.Lights);
    base->SkinBone = At<MV1_BASE_SKIN_BONE>(b, l.SkinBones);
    base->SkinBoneUseFrame = At<MV1_SKIN_BONE_USE_FRAME>(b, l.UseFrames);
    base->Shape = At<MV1_BASE_SHAPE>(b, l.Shapes);
    base->ShapeMesh = At<MV1_BASE_SHAPE_MESH>(b, l.ShapeMeshes);
    base->PhysicsRigidBody = At<MV1_BASE_RIGIDBODY>(b, l.Bodies);
    base->PhysicsJoint = At<MV1_BASE_JOINT>(b, l.Joints);
    base->Mesh = At<MV1_BASE_MESH>(b, l.Meshes);
    base->TriangleList = At<MV1_BASE_TRIANGLE_LIST>(b, l.Lists);
    base->TriangleListIndex = At<uint16_t>(b, l.Index);
    base->StringBuffer = At<char>(b, l.Strings);
    base->StringBufferW = At<wchar_t>(b, l.StringsW);
    // The capacities are the exact counted bytes without the padding to 16, and the string
    // functions test against them.
    base->StringCapacity = n.Strings;
    base->StringCapacityW = n.StringsW;
    base->AnimSet = At<MV1_BASE_ANIMSET>(b, l.AnimSets);
    base->Anim = At<MV1_BASE_ANIM>(b, l.Anims);
    base->AnimKeySet = At<MV1_BASE_KEYSET>(b, l.KeySets);
    base->AnimKeyData = At<uint8_t>(b, l.KeyData);
    base->AnimTargetFrameTable = At<MV1_BASE_ANIM*>(b, l.AnimTable);
}

// ---- The vertex-data block.

void VertexAreaSizes(const MV1_READ_MODEL* read, size_t* sizes)
{
    // The first three vertex types have fixed sizes of 32, 48 and 64 bytes, while the fourth is
    // already planned in bytes. MV1_AllocVertexAreas relies on the position areas being multiples
    // of 16, so a new vertex size has to keep to that.
    sizes[MV1_VDATA_POSITION0] = 32 * static_cast<size_t>(read->TListVertexNum[0]);
    sizes[MV1_VDATA_POSITION1] = 48 * static_cast<size_t>(read->TListVertexNum[1]);
    sizes[MV1_VDATA_POSITION2] = 64 * static_cast<size_t>(read->TListVertexNum[2]);
    sizes[MV1_VDATA_POSITION3] = static_cast<size_t>(read->TListPositionSize3);
    sizes[MV1_VDATA_LIST_VERTEX_INDEX] = sizeof(int) * static_cast<size_t>(read->TListMeshVertexIndexNum);
    sizes[MV1_VDATA_FACE] = sizeof(MV1_MESH_FACE) * static_cast<size_t>(read->MeshFaceNum);
    sizes[MV1_VDATA_NORMAL] = sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(read->MeshNormalNum);
    sizes[MV1_VDATA_FRAME_POSITION] = static_cast<size_t>(read->MeshPositionSize);
    sizes[MV1_VDATA_MESH_VERTEX] = static_cast<size_t>(read->MeshVertexSize);
    sizes[MV1_VDATA_SHAPE_VERTEX] = sizeof(MV1_BASE_SHAPE_VERTEX) * static_cast<size_t>(read->ShapeVertexNum);
}


// Keeps the distance from the start of the area and changes only the start: a pointer 64 bytes
// into the old area ends 64 bytes into the new one. Null stays null.
template <typename T> void Move(T*& pointer, const MV1_VDATA_AREA& from, const MV1_VDATA_AREA& to)
{
    if (pointer == nullptr) return;
    pointer = reinterpret_cast<T*>(to.Start + (reinterpret_cast<uint8_t*>(pointer) - from.Start));
}

template <typename T> void AreaStart(T*& pointer, const MV1_VDATA_AREA& area)
{
    // An area of which nothing was used gives null, even if room was reserved for it.
    pointer = area.Used != 0 ? reinterpret_cast<T*>(area.Start) : nullptr;
}

bool PlannedListOrShapeData(const MV1_READ_MODEL* read)
{
    return read->TListVertexNum[0] != 0 || read->TListVertexNum[1] != 0 || read->TListVertexNum[2] != 0 ||
           read->TListPositionSize3 != 0 || read->TListMeshVertexIndexNum != 0 || read->ShapeVertexNum != 0;
}

bool CompactVertexData(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    // No block means that the plan asked for no vertex data, so there is nothing to move.
    if (c->VertexBlock == nullptr) return true;
    // The compaction serves the lists and shapes the plan bounded from above; a block of frame data alone
    // keeps the size it was made with.
    if (!PlannedListOrShapeData(c->Read)) {
        MV1_PointVertexAreas(base, c->Area);
        return true;
    }
    size_t sizes[MV1_VDATA_COUNT];
    // The bytes really taken become the sizes of the new block, in place of the planned upper
    // bounds.
    for (int a = 0; a < MV1_VDATA_COUNT; a++) sizes[a] = c->Area[a].Used;
    MV1_VDATA_AREA fresh[MV1_VDATA_COUNT] = {};
    size_t bytes = 0;
    void* block = MV1_AllocVertexAreas(sizes, fresh, &bytes);
    bool empty = true;
    for (size_t s : sizes) empty = empty && s == 0;
    // The allocator also returns null when nothing is asked for, so a null block is an error only
    // if some size is not zero.
    if (block == nullptr && !empty) {
        Memory_Free(c->VertexBlock);
        c->VertexBlock = nullptr;
        // The base must not go on pointing at the block that was just freed.
        base->VertexBuffer = nullptr;
        Log_AddTextW(L"Read Model Convert Error : 頂点座標と頂点法線を格納するメモリ領域の確保に失敗しました\n");
        return false;
    }
    for (int a = 0; a < MV1_VDATA_COUNT && block != nullptr; a++) {
        Memory_Copy(fresh[a].Start, c->Area[a].Start, sizes[a]);
        // Used has to be set along with the copy: MV1_PointVertexAreas would otherwise take the
        // new area for an empty one and give null.
        fresh[a].Used = sizes[a];
    }
    const MV1_VDATA_AREA* old = c->Area;
    // Every pointer into the old block has to be rebased here, each with the area it came from. A
    // new record type that points into the vertex data must be added to these loops, or it would
    // keep an address in freed memory.
    for (int i = 0; i < base->FrameNum; i++) {
        Move(base->Frame[i].Position, old[MV1_VDATA_FRAME_POSITION], fresh[MV1_VDATA_FRAME_POSITION]);
        Move(base->Frame[i].Normal, old[MV1_VDATA_NORMAL], fresh[MV1_VDATA_NORMAL]);
    }
    for (int i = 0; i < base->MeshNum; i++) {
        Move(base->Mesh[i].Vertex, old[MV1_VDATA_MESH_VERTEX], fresh[MV1_VDATA_MESH_VERTEX]);
        Move(base->Mesh[i].Face, old[MV1_VDATA_FACE], fresh[MV1_VDATA_FACE]);
    }
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        Move(base->ShapeMesh[i].Vertex, old[MV1_VDATA_SHAPE_VERTEX], fresh[MV1_VDATA_SHAPE_VERTEX]);
    }
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        Move(list->MeshVertexIndex, old[MV1_VDATA_LIST_VERTEX_INDEX], fresh[MV1_VDATA_LIST_VERTEX_INDEX]);
        // The vertex type selects the area, which requires the four position areas to be numbered
        // one after another.
        Move(list->NormalPosition, old[MV1_VDATA_POSITION0 + list->VertexType], fresh[MV1_VDATA_POSITION0 + list->VertexType]);
    }
    Memory_Free(c->VertexBlock);
    c->VertexBlock = block;
    // Later steps go by the recorded areas, so these must describe the new block too.
    for (int a = 0; a < MV1_VDATA_COUNT; a++) c->Area[a] = fresh[a];
    base->VertexBuffer = block;
    base->VertexBufferSize = static_cast<int>(bytes);
    MV1_PointVertexAreas(base, c->Area);
    return true;
}

// ---- Filling: animations, textures, materials, physics.

void CopyKeySet(MV1_CONVERT* c, MV1_BASE_ANIMSET* set, MV1_BASE_KEYSET* out, const MV1_READ_KEYSET* in)
{
    MV1_BASE_MODEL* base = c->Base;
    out->Type = in->Type;
    out->DataType = in->DataType;
    out->TargetShapeIndex = in->TargetShapeIndex;
    out->TimeType = in->TimeType;
    out->Num = in->Num;
    // Start and unit time are copied only for evenly spaced keys; otherwise the times follow the
    // values.
    if (in->TimeType == 0) {
        out->UnitTime = in->UnitTime;
        out->StartTime = in->StartTime;
    }
    int size = MV1_AnimKeyValueSize(in->Type);
    // AnimKeyDataSize serves as the write position in the shared key block and moves on with each
    // set of values and times.
    uint8_t* data = base->AnimKeyData + base->AnimKeyDataSize;
    out->KeyData = data;
    bool scale = in->DataType >= MV1_ANIMKEY_DATATYPE_SCALE && in->DataType <= MV1_ANIMKEY_DATATYPE_SCALE_Z;
    // With scaling ignored, the keys remain but their values become 1, so the animation keeps its
    // times and number of keys. Ten vector keys are written as 30 ones.
    if (c->Param->IgnoreScaling && scale) {
        float* values = reinterpret_cast<float*>(data);
        int floats = in->Type == MV1_ANIMKEY_TYPE_VECTOR ? 3 : 1;
        bool ones = in->Type == MV1_ANIMKEY_TYPE_VECTOR || (in->Type >= MV1_ANIMKEY_TYPE_FLAT && in->Type <= MV1_ANIMKEY_TYPE_BLEND);
        for (int i = 0; ones && i < in->Num * floats; i++) values[i] = 1.0f;
    } else {
        Memory_Copy(data, in->KeyData, static_cast<size_t>(in->Num) * size);
    }
    base->AnimKeyDataSize += in->Num * size;
    set->KeyDataSize += in->Num * size;
    if (in->TimeType != 1) return;
    // The times lie directly behind the values of the same key set, as KeySetBytes counted them.
    out->KeyTime = reinterpret_cast<float*>(base->AnimKeyData + base->AnimKeyDataSize);
    Memory_Copy(out->KeyTime, in->KeyTime, sizeof(float) * static_cast<size_t>(in->Num));
    base->AnimKeyDataSize += 4 * in->Num;
    set->KeyDataSize += 4 * in->Num;
}

void FillAnimations(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    int position = 0;
    for (MV1_READ_ANIMSET* rs = c->Read->AnimSetFirst; rs != nullptr; rs = rs->Next, position++) {
        MV1_BASE_ANIMSET* set = &base->AnimSet[base->AnimSetNum++];
        set->Name = MV1_AddBaseString(base, rs->Name);
        set->NameW = MV1_AddBaseStringW(base, rs->NameW);
        set->OptionWord1 = rs->OptionWord1;
        set->KeySplitDisable = rs->KeySplitDisable;
        set->OptionWord3 = rs->OptionWord3;
        set->Index = rs->Index;
        set->MaxTime = rs->MaxTime;
        set->AnimNum = rs->AnimNum;
        // The animations of a set occupy one unbroken run of the shared array, so a start pointer
        // and a count describe them. Key sets are laid out in the same way for each animation.
        set->Anim = &base->Anim[base->AnimNum];
        base->AnimNum += rs->AnimNum;
        int k = 0;
        for (MV1_READ_ANIM* ra = rs->AnimFirst; ra != nullptr; ra = ra->NextInSet, k++) {
            MV1_BASE_ANIM* anim = &set->Anim[k];
            anim->Container = set;
            // Only the address is taken; the frames themselves are filled later, and the frame
            // array does not move.
            anim->TargetFrame = &base->Frame[ra->TargetFrameIndex];
            anim->TargetFrameIndex = ra->TargetFrameIndex;
            // One row per set and one column per frame: set 2 of a model with 50 frames and target
            // frame 7 use entry 2 * 50 + 7 = 107. Pairs without an animation stay null from the
            // zeroed block.
            base->AnimTargetFrameTable[position * c->Read->FrameNum + ra->TargetFrameIndex] = anim;
            anim->MaxTime = ra->MaxTime;
            anim->RotateOrder = ra->RotateOrder;
            anim->KeySetNum = ra->KeySetNum;
            anim->KeySet = &base->AnimKeySet[base->AnimKeySetNum];
            base->AnimKeySetNum += ra->KeySetNum;
            int j = 0;
            for (MV1_READ_KEYSET* rk = ra->KeySetFirst; rk != nullptr; rk = rk->Next, j++) {
                CopyKeySet(c, set, &anim->KeySet[j], rk);
            }
        }
    }
}

// Returns either the given path or the caller's buffer, so the result is valid only while both
// exist. Without a directory, or when no absolute form can be made, the path is used as it stands.
const wchar_t* AbsolutePath(const MV1_CONVERT* c, const wchar_t* path, wchar_t* buffer)
{
    if (path == nullptr || !c->HasDirectory) return path;
    if (File_MakeAbsolutePathW(path, buffer, ABSOLUTE_PATH_BYTES, c->Directory) < 0) return path;
    return buffer;
}

bool FillTexture(MV1_CONVERT* c, MV1_BASE_TEXTURE* t, const MV1_READ_TEXTURE* rt)
{
    MV1_BASE_MODEL* base = c->Base;
    const MV1_LOAD_PARAM* p = c->Param;
    t->ReverseImage = rt->ReverseImage;
    t->ZeroAlphaBmpOpaque = rt->ZeroAlphaBmpOpaque;
    t->Name = MV1_AddBaseString(base, rt->Name);
    t->NameW = MV1_AddBaseStringW(base, rt->NameW);
    wchar_t colour[ABSOLUTE_PATH_BYTES / sizeof(wchar_t)], alpha[ABSOLUTE_PATH_BYTES / sizeof(wchar_t)];
    const wchar_t* colourPath = AbsolutePath(c, rt->ColorFilePathW, colour);
    const wchar_t* alphaPath = AbsolutePath(c, rt->AlphaFilePathW, alpha);
    t->GraphHandle = 0;
    // A failure here ends the whole conversion, not just this texture. The absolute paths serve
    // only for loading.
    if (MV1_LoadTextureFiles(&t->ColorImage, &t->ColorImageSize, &t->AlphaImage, &t->AlphaImageSize, &t->GraphHandle,
                             &t->SemiTransFlag, &t->DefaultTextureFlag, nullptr, nullptr, nullptr, nullptr, colourPath,
                             alphaPath, c->HasDirectory ? c->Directory : nullptr, rt->BumpMapFlag,
                             rt->BumpMapPixelDistance, rt->ReverseImage, rt->ZeroAlphaBmpOpaque, c->Callbacks, 0, 1,
                             p->NoTextureLoad, c->OnWorker) < 0) {
        Log_AddFormat(L"Read Model Convert Error : Texture Load Error : %s\n", rt->NameW);
        return false;
    }
    char path[APP_PATH_BYTES];
    // The path is kept when its image was loaded, or when loading was switched off on purpose.
    // This must come before the images are released below, as the test looks at the image pointer.
    if (rt->ColorFilePathW != nullptr && (t->ColorImage != nullptr || p->NoTextureLoad)) {
        // The stored path is the one from the record, not the absolute one, so the base does not
        // become tied to the directory of this load.
        t->ColorFilePath = MV1_AddBaseString(base, AppPath(rt->ColorFilePathW, path));
        t->ColorFilePathW = MV1_AddBaseStringW(base, rt->ColorFilePathW);
    }
    if (rt->AlphaFilePathW != nullptr && (t->AlphaImage != nullptr || p->NoTextureLoad)) {
        t->AlphaFilePath = MV1_AddBaseString(base, AppPath(rt->AlphaFilePathW, path));
        t->AlphaFilePathW = MV1_AddBaseStringW(base, rt->AlphaFilePathW);
    }
    // Unless the caller wants to keep them, the file images are dropped once the graph is made.
    // Pointers and sizes are cleared together.
    if (!p->KeepTextureFiles) {
        Memory_Free(t->ColorImage);
        Memory_Free(t->AlphaImage);
        t->ColorImage = nullptr;
        t->AlphaImage = nullptr;
        t->ColorImageSize = 0;
        t->AlphaImageSize = 0;
    }
    t->AddressModeU = rt->AddressModeU;
    t->AddressModeV = rt->AddressModeV;
    t->ScaleU = rt->ScaleU;
    t->ScaleV = rt->ScaleV;
    t->FilterMode = rt->FilterMode;
    t->BumpMapFlag = rt->BumpMapFlag;
    t->BumpMapPixelDistance = rt->BumpMapPixelDistance;
    // The size is asked for only when there is a graph; otherwise width and height stay 0.
    if (t->GraphHandle > 0) QueryGraphSize(t->GraphHandle, &t->Width, &t->Height);
    return true;
}

FLOAT_COLOR Colour(const VEC4& v)
{
    return FLOAT_COLOR{v.x, v.y, v.z, v.w};
}

// A layer refers to its texture by index. That index is valid in the base because CheckModel made
// sure that it equals the position in the list.
void FillLayers(MV1_MATERIAL_LAYER* layers, int* layerNum, MV1_READ_TEXTURE* const* textures, int count)
{
    *layerNum = count;
    for (int j = 0; j < count; j++) {
        if (textures[j] == nullptr) continue;
        layers[j].Texture = textures[j]->Index;
        layers[j].BlendType = textures[j]->LayerBlendType;
    }
}

void FillMaterial(MV1_BASE_MODEL* base, MV1_BASE_MATERIAL* m, const MV1_READ_MATERIAL* rm)
{
    m->Name = MV1_AddBaseString(base, rm->Name);
    m->NameW = MV1_AddBaseStringW(base, rm->NameW);
    m->Diffuse = Colour(rm->Diffuse);
    m->Ambient = Colour(rm->Ambient);
    m->Specular = Colour(rm->Specular);
    m->Emissive = Colour(rm->Emissive);
    m->SpecularPower = rm->SpecularPower;
    m->Type = rm->Type;
    m->BlendMode = rm->BlendMode;
    m->BlendParam = rm->BlendParam;
    FillLayers(m->DiffuseLayer, &m->DiffuseLayerNum, rm->DiffuseTextures, rm->DiffuseTextureNum);
    FillLayers(m->SpecularLayer, &m->SpecularLayerNum, rm->SpecularTextures, rm->SpecularTextureNum);
    FillLayers(m->NormalLayer, &m->NormalLayerNum, rm->NormalTextures, rm->NormalTextureNum);
    // A toon texture record takes precedence over the default number, which is used only when the
    // record is null.
    m->DiffuseToonTexture = rm->DiffuseToonTexture != nullptr ? rm->DiffuseToonTexture->Index : rm->DiffuseToonTextureDefault;
    m->SpecularToonTexture =
        rm->SpecularToonTexture != nullptr ? rm->SpecularToonTexture->Index : rm->SpecularToonTextureDefault;
    // The sphere map has no default number; -1 says that there is none.
    m->SphereMapTexture = rm->SphereMapTexture != nullptr ? rm->SphereMapTexture->Index : -1;
    m->DiffuseToonBlendType = rm->DiffuseToonBlendType;
    m->SpecularToonBlendType = rm->SpecularToonBlendType;
    m->SphereMapBlendType = rm->SphereMapBlendType;
    m->OutlineWidth = rm->OutlineWidth;
    m->OutlinePixelWidth = rm->OutlinePixelWidth;
    m->OutlineColor = Colour(rm->OutlineColor);
}

bool FillTexturesAndMaterials(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    for (MV1_READ_TEXTURE* rt = c->Read->TextureFirst; rt != nullptr; rt = rt->Next) {
        // The count goes up before the texture is filled, so if the loading fails the base already
        // counts the unfinished texture.
        if (!FillTexture(c, &base->Texture[base->TextureNum++], rt)) return false;
    }
    for (MV1_READ_MATERIAL* rm = c->Read->MaterialFirst; rm != nullptr; rm = rm->Next) {
        FillMaterial(base, &base->Material[base->MaterialNum++], rm);
    }
    return true;
}

void FillPhysics(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    for (MV1_READ_RIGIDBODY* rb = c->Read->RigidBodyFirst; rb != nullptr; rb = rb->Next) {
        MV1_BASE_RIGIDBODY* body = &base->PhysicsRigidBody[base->PhysicsRigidBodyNum++];
        body->Index = rb->Index;
        body->Name = MV1_AddBaseString(base, rb->Name);
        body->NameW = MV1_AddBaseStringW(base, rb->NameW);
        body->TargetFrame = &base->Frame[rb->Frame->Index];
        // The frame gets a link back to its body. If several bodies name the same frame, it keeps
        // the last one.
        body->TargetFrame->PhysicsRigidBody = body;
        body->CollisionGroup = rb->CollisionGroup;
        body->CollisionMask = rb->CollisionMask;
        body->ShapeType = rb->ShapeType;
        body->ShapeSize = rb->ShapeSize;
        body->Position = rb->Position;
        body->Rotation = rb->Rotation;
        body->Mass = rb->Mass;
        body->LinearDamping = rb->LinearDamping;
        body->AngularDamping = rb->AngularDamping;
        body->Restitution = rb->Restitution;
        body->Friction = rb->Friction;
        body->BodyType = rb->BodyType;
        body->AttachedToCenterFrame = rb->AttachedToCenterFrame;
    }
    for (MV1_READ_JOINT* rj = c->Read->JointFirst; rj != nullptr; rj = rj->Next) {
        MV1_BASE_JOINT* joint = &base->PhysicsJoint[base->PhysicsJointNum++];
        joint->Index = rj->Index;
        joint->Name = MV1_AddBaseString(base, rj->Name);
        joint->NameW = MV1_AddBaseStringW(base, rj->NameW);
        // CheckPhysics has confirmed both indices, so they can be turned into addresses without
        // another test.
        joint->RigidBodyA = &base->PhysicsRigidBody[rj->RigidBodyA];
        joint->RigidBodyB = &base->PhysicsRigidBody[rj->RigidBodyB];
        // Copies the whole part that both joint types have in common in one assignment; a field
        // added to MV1_JOINT_FRAME is carried over without a change here.
        static_cast<MV1_JOINT_FRAME&>(*joint) = *rj;
    }
}

// ---- After filling.

void CountListTotals(MV1_BASE_MODEL* base)
{
    // Adds each list to its mesh, its frame and the model, so it may run only once per base. A
    // list of 300 indices adds 100 triangles to its mesh and to the frame.
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        MV1_BASE_MESH* mesh = list->Container;
        mesh->TriangleNum += list->IndexNum / 3;
        mesh->Container->TriangleNum += list->IndexNum / 3;
        mesh->Container->VertexNum += list->VertexNum;
        base->TriangleListVertexNum += list->VertexNum;
    }
}

bool FixUseFrames(MV1_BASE_MODEL* base)
{
    // Records for each use of a bone where that bone stands in the frame's own bone list. A bone
    // that is missing from the list of a frame said to use it means inconsistent data, and the
    // conversion fails.
    for (int i = 0; i < base->SkinBoneNum; i++) {
        MV1_BASE_SKIN_BONE* bone = &base->SkinBone[i];
        for (int u = 0; u < bone->UseFrameNum; u++) {
            MV1_SKIN_BONE_USE_FRAME* use = &bone->UseFrame[u];
            const MV1_BASE_FRAME* frame = &base->Frame[use->FrameIndex];
            int k = 0;
            while (k < frame->SkinBoneNum && frame->SkinBone[k] != bone) k++;
            if (k == frame->SkinBoneNum) {
                Log_AddTextW(L"エラー０");
                return false;
            }
            use->IndexInFrame = k;
        }
    }
    return true;
}

void CopyBaseStrings(MV1_CONVERT* c, const DATA_LAYOUT& l)
{
    MV1_BASE_MODEL* base = c->Base;
    MV1_READ_MODEL* read = c->Read;
    const wchar_t* sources[3] = {read->FilePathW, read->FileNameW, c->Directory};
    wchar_t* targets[3] = {base->FilePathW, base->NameW, base->DirectoryPath};
    // Each text may run up to the start of the next part, so these ends must follow the order in
    // PlanDataBlock.
    const size_t ends[3] = {l.FileName, l.Directory, l.MatrixTable};
    const size_t starts[3] = {l.FilePath, l.FileName, l.Directory};
    for (int i = 0; i < 3; i++) {
        // A missing source is skipped, and the zeroed block then reads as an empty string.
        if (sources[i] != nullptr) String_CopyBoundedW(targets[i], ends[i] - starts[i], sources[i]);
    }
}

bool FillBase(MV1_CONVERT* c, const DATA_LAYOUT& l)
{
    MV1_BASE_MODEL* base = c->Base;
    MV1_READ_MODEL* read = c->Read;
    const MV1_LOAD_PARAM* p = c->Param;
    CopyBaseStrings(c, l);
    base->UseInstancedDraw = p->UseInstancedDraw;
    base->ModelValue = read->ModelKindFlag;
    base->TriangleNum = read->TriangleNum;
    base->PhysicsGravity = p->PhysicsGravitySet ? p->PhysicsGravity : DEFAULT_GRAVITY;
    FillAnimations(c);
    // Textures and materials are complete before the frames and their meshes are built.
    if (!FillTexturesAndMaterials(c) || MV1_Convert_Frames(c) < 0) return false;
    FillPhysics(c);
    // Compaction has to wait for the frames, since only then are the used sizes known and the
    // pointers to be moved in place.
    if (!CompactVertexData(c)) return false;
    CountListTotals(base);
    if (!FixUseFrames(base)) return false;
    // The sizes reached by filling are rounded in the same way as the capacities planned in
    // CountFrames.
    base->ChangeDrawMaterialTableSize = static_cast<int>(Align16(static_cast<size_t>(base->ChangeDrawMaterialTableSize)));
    base->ChangeMatrixTableSize = static_cast<int>(Align16(static_cast<size_t>(base->ChangeMatrixTableSize)));
    // The skin bones must be merged and sorted: frames drive their skin matrices from the sorted runs.
    if (!MV1_OptimizeSkinBones(base)) return false;
    if (read->TranslucentDoubleSided) {
        for (int i = 0; i < base->MeshNum; i++) {
            // Only meshes whose material has a diffuse alpha below 1 lose their back-face culling;
            // opaque ones keep theirs.
            if (base->Mesh[i].Material->Diffuse.a < 1.0f) base->Mesh[i].BackCulling = 0;
        }
    }
    MV1_SetupFrameBaseMatrices(base);
    MV1_SetupMeshBaseSemiTransFlags(base);
    if (p->UseInstancedDraw) MV1_SetupInstancedDraw(base);
    return true;
}

bool Finish(MV1_CONVERT* c)
{
    MV1_BASE_MODEL* base = c->Base;
    const MV1_LOAD_PARAM* p = c->Param;
    // The merge nodes and the vertex map lie in the same block and go with it. The pointer is
    // cleared because the end of the conversion frees it once more.
    Memory_Free(c->MergeHeads);
    c->MergeHeads = nullptr;
    // The record forms: this thread may be the one loading the handle, so nothing waits for it.
    if (p->PositionOptimize && MV1_OptimizeModelBaseVerticesRecord(base) < 0) return false;
    if (p->RecalcNormals && MV1_RecalcModelBaseNormalsRecord(base, p->SmoothingAngle, c->OnWorker) < 0) return false;
    // Runs after the two steps above, which may have changed the vertices and normals that the
    // lists draw from.
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_SetupTriangleListPositions(&base->TriangleList[i]);
        MV1_SetupToonOutlineIndices(&base->TriangleList[i]);
    }
    return true;
}

bool Build(MV1_CONVERT* c)
{
    DATA_COUNTS counts;
    CountRecords(c, &counts);
    DATA_LAYOUT layout;
    PlanDataBlock(c, counts, &layout);
    c->IndexTotal = counts.Index;
    // From here on the handle is in c->Handle, so a failure in any later step lets the caller
    // delete the half-built base.
    c->Handle = MV1_AddModelBaseHandle(c->Async);
    if (c->Handle < 0) {
        Log_AddFormatW(L"Read Model Convert Error : モデル基本データハンドルの取得に失敗しました\n");
        return false;
    }
    c->Base = reinterpret_cast<MV1_BASE_MODEL*>(Handle_GetDataNoLock(c->Handle));
    MV1_BASE_MODEL* base = c->Base;
    // The block has to be zeroed: skipped strings, unused table entries and optional pointers are
    // never written and are read as empty or null.
    base->DataBuffer = Memory_AllocZero(layout.Total > 0 ? layout.Total : 1, HV_HERE);
    if (base->DataBuffer == nullptr) {
        Log_AddTextW(L"Read Model Convert Error : モデル基本データ保存用のメモリの確保に失敗しました\n");
        return false;
    }
    base->DataSize = static_cast<int64_t>(layout.Total);
    // One allocation carries three work arrays. For 100 positions and 50 triangles these are 100
    // heads, 150 nodes and 150 map entries, the last two counting three corners per triangle.
    size_t work = sizeof(int) * static_cast<size_t>(c->WorkPositions) +
                  (sizeof(MV1_MERGE_NODE) + sizeof(int)) * 3 * static_cast<size_t>(c->WorkTriangles);
    if (work != 0) {
        c->MergeHeads = static_cast<int*>(Memory_Alloc(work, HV_HERE));
        if (c->MergeHeads == nullptr) {
            Log_AddTextW(L"Read Model Convert Error : モデル基本データ構築に使用するテンポラリバッファの確保に失敗しました\n");
            return false;
        }
        c->MergeNodes = reinterpret_cast<MV1_MERGE_NODE*>(c->MergeHeads + c->WorkPositions);
        c->MergeNodeCapacity = 3 * c->WorkTriangles;
        // Sized by the corners, not the positions: a mesh can have more vertices than positions.
        c->VertexMap = reinterpret_cast<int*>(c->MergeNodes + c->MergeNodeCapacity);
    }
    // Must come before any filling, since the fill functions write through these pointers.
    PointDataBlock(base, layout, counts);
    size_t sizes[MV1_VDATA_COUNT];
    VertexAreaSizes(c->Read, sizes);
    size_t bytes = 0;
    c->VertexBlock = MV1_AllocVertexAreas(sizes, c->Area, &bytes);
    bool anyVertexData = false;
    // Separates a failed allocation from a model without vertex data, as both give a null block.
    for (size_t s : sizes) anyVertexData = anyVertexData || s != 0;
    if (anyVertexData && c->VertexBlock == nullptr) {
        Log_AddTextW(L"Read Model Convert Error : 頂点座標と頂点法線を一時的に格納するメモリ領域の確保に失敗しました\n");
        return false;
    }
    base->VertexBuffer = c->VertexBlock;
    base->VertexBufferSize = static_cast<int>(bytes);
    // Finish runs only on a completely filled base, after the vertex data has its final block.
    return FillBase(c, layout) && Finish(c);
}

void SetDirectory(MV1_CONVERT* c, const wchar_t* directory)
{
    c->Directory[0] = 0;
    c->HasDirectory = directory != nullptr;
    if (directory == nullptr) return;
    String_CopyBoundedW(c->Directory, DIRECTORY_BYTES, directory);
    size_t n = String_LengthW(c->Directory);
    // Ends the directory with a separator so that a file name can follow it. An empty directory is
    // left empty, because a lone slash would mean the root.
    if (n > 0 && c->Directory[n - 1] != L'\\' && c->Directory[n - 1] != L'/') {
        String_AppendBoundedW(c->Directory, DIRECTORY_BYTES, L"/");
    }
}

} // namespace

// A block holding the areas back to back from a 16-byte aligned start, its size their sum and the 16 the
// alignment may need, which is what the base reports as its vertex data. The position areas come first and
// are whole multiples of 16, so each stays aligned; the others need their records' 4. Null when nothing is
// asked for.
void* MV1_AllocVertexAreas(const size_t* sizes, MV1_VDATA_AREA* areas, size_t* blockBytes)
{
    size_t total = 16;
    bool any = false;
    for (int a = 0; a < MV1_VDATA_COUNT; a++) {
        total += Align4(sizes[a]);
        any = any || sizes[a] != 0;
    }
    // The areas and the block size are not written when null is returned, so callers start them at
    // zero.
    if (!any) return nullptr;
    void* block = Memory_Alloc(total, HV_HERE);
    if (block == nullptr) return nullptr;
    uint8_t* at = MV1_AlignPositions(block);
    for (int a = 0; a < MV1_VDATA_COUNT; a++) {
        // Each area starts with nothing used; MV1_Convert_Take raises the last value as parts are
        // handed out.
        areas[a] = MV1_VDATA_AREA{at, sizes[a], 0};
        at += Align4(sizes[a]);
    }
    *blockBytes = total;
    return block;
}

// Sets the base's pointers from what is used, not from what is reserved, so it gives the right
// result only after the areas have been filled.
void MV1_PointVertexAreas(MV1_BASE_MODEL* base, const MV1_VDATA_AREA* areas)
{
    for (int t = 0; t < 4; t++) AreaStart(base->TriangleListPosition[t], areas[MV1_VDATA_POSITION0 + t]);
    AreaStart(base->TriangleListMeshVertexIndex, areas[MV1_VDATA_LIST_VERTEX_INDEX]);
    AreaStart(base->MeshFace, areas[MV1_VDATA_FACE]);
    AreaStart(base->MeshNormal, areas[MV1_VDATA_NORMAL]);
    AreaStart(base->MeshPosition, areas[MV1_VDATA_FRAME_POSITION]);
    AreaStart(base->MeshVertex, areas[MV1_VDATA_MESH_VERTEX]);
    AreaStart(base->ShapeVertex, areas[MV1_VDATA_SHAPE_VERTEX]);
}

// Hands out the next bytes of an area and never moves what was handed out before, so the pointers
// last until the compaction. The size is not rounded: the caller must ask for whole records to
// keep the next part aligned. Null means that the area is absent or too small.
void* MV1_Convert_Take(MV1_CONVERT* c, int area, size_t bytes)
{
    MV1_VDATA_AREA& a = c->Area[area];
    if (a.Start == nullptr || a.Used + bytes > a.Capacity) return nullptr;
    void* at = a.Start + a.Used;
    a.Used += bytes;
    return at;
}

// Copies a string into the counted block and returns its address there. Equal strings are not
// shared, and null is stored as an empty string that still takes 4 bytes.
char* MV1_AddBaseString(MV1_BASE_MODEL* base, const char* text)
{
    if (text == nullptr) text = "";
    int bytes = NarrowBytes(text);
    // The blocks are sized for every name: a string that would not fit is stored empty at the end.
    if (base->StringSize + bytes > base->StringCapacity) return base->StringBuffer + base->StringCapacity - 1;
    char* copy = base->StringBuffer + base->StringSize;
    Memory_Copy(copy, text, String_Length(text) + 1);
    base->StringSize += bytes;
    return copy;
}

wchar_t* MV1_AddBaseStringW(MV1_BASE_MODEL* base, const wchar_t* text)
{
    if (text == nullptr) text = L"";
    int bytes = WideBytes(text);
    if (base->StringSizeW + bytes > base->StringCapacityW) {
        // The capacity is in bytes and is divided to reach the last wide character of the block.
        return base->StringBufferW + base->StringCapacityW / static_cast<int>(sizeof(wchar_t)) - 1;
    }
    // StringSizeW is a byte offset, so the address is formed on a byte pointer before it becomes a
    // wide one.
    wchar_t* copy = reinterpret_cast<wchar_t*>(reinterpret_cast<uint8_t*>(base->StringBufferW) + base->StringSizeW);
    Memory_Copy(copy, text, (String_LengthW(text) + 1) * sizeof(wchar_t));
    base->StringSizeW += bytes;
    return copy;
}

bool MV1_MatrixRotationEqual(const MAT4* a, const MAT4* b, float tolerance)
{
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            // Both comparisons are strict, so with a tolerance of 0 even identical matrices are
            // unequal, and a NaN in either matrix gives false. Only the first three rows and
            // columns are looked at.
            if (!(b->m[r][k] - tolerance < a->m[r][k] && a->m[r][k] < b->m[r][k] + tolerance)) return false;
        }
    }
    return true;
}

int MV1_ReadModel_ConvertToModelBase(const MV1_LOAD_PARAM* loadParam, MV1_READ_MODEL* model,
                                     const wchar_t* directoryPathW, const MV1_FILE_CALLBACKS* callbacks,
                                     int asyncThread)
{
    // The state lives on the heap and starts zeroed, so the cleanup can run after a failure at any
    // step. The read model is changed by the conversion but not released, which remains up to the
    // caller.
    MV1_CONVERT* c = static_cast<MV1_CONVERT*>(Memory_AllocZero(sizeof(MV1_CONVERT), HV_HERE));
    if (c == nullptr) return -1;
    c->Param = loadParam;
    c->Read = model;
    c->Handle = -1;
    c->Async = asyncThread;
    // Device work of a conversion off the main thread goes to the main thread.
    c->OnWorker = asyncThread || !AsyncLoad_IsMainThread() ? 1 : 0;
    c->Callbacks = callbacks;
    int bones = loadParam->TriangleListMaxBones;
    // A limit outside the range falls back to the maximum and is not clamped to the nearest end: 0
    // gives the maximum, not 1.
    c->BonesPerList = bones < 1 || bones > MV1_TRIANGLE_LIST_USE_BONE_MAX ? MV1_TRIANGLE_LIST_USE_BONE_MAX : bones;
    SetDirectory(c, directoryPathW);
    // Nothing is prepared before the check has passed, since the later steps follow indices and
    // pointers without testing them again.
    bool ok = CheckModel(c) && Prepare(c) && Build(c);
    int handle = c->Handle;
    // Still needed for a conversion that failed before Finish released the buffer; after Finish
    // the pointer is null.
    Memory_Free(c->MergeHeads);
    // The pending asynchronous load is closed before a failed base is deleted, and on success as
    // well.
    if (handle >= 0 && asyncThread) Handle_FinishPendingAsyncLoad(handle);
    if (!ok && handle >= 0) {
        MV1_DeleteModelBase(handle);
        handle = -1;
    }
    Memory_Free(c);
    return ok ? handle : -1;
}

} // namespace Harvo

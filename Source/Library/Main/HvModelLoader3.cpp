// PMD loader: PMD 1.0 files read in place into an intermediate model (one
// mesh under the frame "Mesh", materials with toon, texture and sphere-map
// textures, bone frames with skin weights, IK records, morphs as a second
// mesh with one shape each, rigid bodies and joints), then converted into a
// model base. Every count and index of the file is checked against the image
// and the table it indexes. No state but the two bone names made once.
// Calls: HvMath, HvModelLoaderBake, HvModelLoaderMesh, HvModelLoaderPose.h,
// HvModelMemChain, HvModelReadBuild, HvModelReadConvert.
#include "HvModelLoader.h"
#include "HvModelLoaderPose.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMath.h"
#include "HvMemory.h"
#include "HvModelMatrix.h"
#include "HvString.h"
#include "HvUseCLib.h"

#include <cstring>
#include <mutex>

namespace Harvo {

namespace {

// The fixed part before the first count: 3 bytes of signature, 4 of version, 20 of model name and
// 256 of comment, which makes 283.
const size_t HEADER_BYTES = 283;
// The bit pattern of 1.0f, so the version field can be compared as an integer without a float
// read.
const uint32_t VERSION_1_0 = 0x3F800000;
// Position 12, normal 12, UV 8, two bone numbers 4, weight byte 1 and edge byte 1 make 38. The
// offsets in BuildMesh and BuildSkinWeights rest on this layout.
const uint32_t VERTEX_BYTES = 38;
// Diffuse 16, power 4, specular 12, ambient 12, toon 1, edge 1, index count 4 and texture name 20
// make 70.
const uint32_t MATERIAL_BYTES = 70;
const uint32_t BONE_BYTES = 39;
// Sizes both FrameDim and the parent array on the stack of BuildBoneFrames, so the bone count has
// to be checked against it before either is filled.
const uint32_t MAX_BONES = 1024;
// In the 16-bit bone fields this marks a root bone when it stands as a parent, and the centre bone
// when it stands in a rigid body.
const uint32_t NO_BONE = 0xFFFF;
// A rigid body count of this value is treated just like a count of zero.
const uint32_t NO_PHYSICS_COUNT = 0xFDFDFDFD;
const uint32_t TOON_NAMES = 10;
const uint32_t TOON_NAME_BYTES = 100;

// The working state of one load, passed to each step. The byte pointers lead into the file image
// and own nothing, so the image has to stay in memory as long as they are used. Bone, IKInfo and
// the physics arrays are separate allocations.
struct PMD_LOAD {
    const MV1_LOAD_PARAM* Param;
    MV1_READ_MODEL RModel;
    MV1_FILE_CURSOR In;
    uint32_t VertexNum, IndexNum, FaceNum, MaterialNum, BoneNum, IKNum, MorphNum;
    const uint8_t* Vertices;
    const uint8_t* Indices;
    const uint8_t* Materials;
    const uint8_t* Bones;
    const uint8_t* IKs;
    const uint8_t* Morphs;
    const uint8_t* ToonNames;
    MV1_READ_FRAME* MeshFrame;
    MV1_READ_MESH* Mesh;
    PMD_READ_BONE_INFO* Bone;
    PMD_READ_IK_INFO* IKInfo;
    // Head of a list threaded through the IKInfo array. SolveIK follows the list order, not the
    // file order, and the array has to outlive the list.
    PMD_READ_IK_INFO* IKFirst;
    uint32_t* MorphTables;
    bool HasPhysics;
    MV1_PMD_PHYSICS MLPhysicsInfo;
    // Indexed by the bone number of the file; an entry stays null until that bone's frame has been
    // added.
    MV1_READ_FRAME* FrameDim[MAX_BONES];
    // Shared scratch buffer: the next FieldName or formatted name overwrites it, so a pointer into
    // it is good only until then.
    char String[1024];
};

wchar_t KneeWord[8];
wchar_t CenterBoneName[8];
std::once_flag NamesOnce;

// call_once lets several loads start at the same time: one thread converts the words, and the
// others wait until both are complete.
void PrepareNames()
{
    std::call_once(NamesOnce, [] {
        int wide = CharCode_GetWCharCode();
        CharCode_ConvertString(L"ひざ", -1, CHAR_CODE_UTF16LE, KneeWord, sizeof KneeWord, wide);
        CharCode_ConvertString(L"センター", -1, CHAR_CODE_UTF16LE, CenterBoneName, sizeof CenterBoneName, wide);
    });
}

constexpr auto Fail = MV1_LoaderFail;
constexpr auto FailAt = MV1_LoaderFailAt;

bool Short()
{
    return Fail(L"PMD Load Error : ファイルのデータが足りません\n");
}

// A fixed-size name field as a terminated string in the load's buffer.
const char* FieldName(PMD_LOAD* l, const uint8_t* field, size_t bytes)
{
    // Clearing the whole buffer first ends the string even when the name fills its field to the
    // last byte. The field has to be shorter than the buffer; the callers pass 20 or 99 bytes.
    std::memset(l->String, 0, sizeof l->String);
    std::memcpy(l->String, field, bytes);
    return l->String;
}

// Notes where a table of count records begins and steps over it.
bool Table(MV1_FILE_CURSOR* in, uint32_t count, uint32_t recordBytes, const uint8_t** start)
{
    *start = in->Data + in->Pos;
    // The product is formed in 64 bits. In 32 bits, 113025456 vertices of 38 bytes would wrap to
    // 32 bytes and pass the size check. When the take fails, the start already noted must not be
    // used.
    return MV1_CursorTake(in, static_cast<uint64_t>(count) * recordBytes) != nullptr;
}

// The sections lie back to back without an offset table, so each one can be found only by stepping
// over the one before. This pass notes starts and counts; the contents are read later.
bool WalkMandatorySections(PMD_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    if (in->Size < HEADER_BYTES) return Short();
    in->Pos = HEADER_BYTES;
    l->VertexNum = MV1_CursorU32(in);
    if (!Table(in, l->VertexNum, VERTEX_BYTES, &l->Vertices)) return Short();
    l->IndexNum = MV1_CursorU32(in);
    if (!Table(in, l->IndexNum, 2, &l->Indices)) return Short();
    // Rounds down: 8 indices give 2 faces, and the last 2 indices are not used.
    l->FaceNum = l->IndexNum / 3;
    l->MaterialNum = MV1_CursorU32(in);
    if (!Table(in, l->MaterialNum, MATERIAL_BYTES, &l->Materials)) return Short();
    l->BoneNum = MV1_CursorU16(in);
    if (!Table(in, l->BoneNum, BONE_BYTES, &l->Bones)) return Short();
    l->IKNum = MV1_CursorU16(in);
    // IK records differ in length, so they cannot be stepped over with a single product. Only
    // their start is kept, and BuildIK walks them from here.
    l->IKs = in->Data + in->Pos;
    // No table follows the IK count in this function, so a file that ends inside that count is
    // caught only here.
    if (in->Short) return Short();
    if (l->BoneNum > MAX_BONES) return Fail(L"PMD Load Error : ボーンの数が多すぎます\n");
    return true;
}

// ---- Bones.

bool AddBoneFrame(PMD_LOAD* l, uint32_t i, uint32_t parent)
{
    const uint8_t* file = l->Bones + static_cast<size_t>(i) * BONE_BYTES;
    // The parent's frame is taken from FrameDim, so a parent has to be added before its children.
    MV1_READ_FRAME* parentFrame = parent == NO_BONE ? nullptr : l->FrameDim[parent];
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(&l->RModel, FieldName(l, file, 20), parentFrame);
    if (frame == nullptr) return Fail(L"PMD Load Error : フレームオブジェクトの追加に失敗しました\n");
    l->FrameDim[i] = frame;
    PMD_READ_BONE_INFO* bone = &l->Bone[i];
    // Knees are recognised by name alone: the word anywhere in the bone's name is enough. SolveIK
    // restricts such a bone to one axis.
    bone->Knee = String_FindStringW(frame->NameW, MV1_KneeWord()) != nullptr;
    bone->Position = MV1_ReadLEVec3(file + 27);
    frame->LoaderPosition = bone->Position;
    // The file gives bone positions in model space, while a frame wants the offset from its
    // parent. With the parent at y = 10 and the bone at y = 12, Translate.y is 2; a root keeps its
    // position unchanged.
    frame->Translate = parentFrame != nullptr ? Vec3Sub(bone->Position, parentFrame->LoaderPosition) : bone->Position;
    // The way back from a frame to its bone record, which BuildIK uses to look at the parent of a
    // bone.
    frame->LoaderData = bone;
    bone->Frame = frame;
    bone->Base = file;
    bone->Type = file[24];
    bone->Translate = frame->Translate;
    bone->Rotate = VEC4{0, 0, 0, 1};
    // The rest pose is kept apart from the current pose, so that it is still there after motions
    // have changed Translate and Rotate.
    bone->InitTranslate = bone->Translate;
    bone->InitRotate = bone->Rotate;
    return true;
}

// Adapter for the shared bone helper, which knows the load only as a void pointer and a bone by
// its number.
bool AddBoneFrameAt(void* context, uint32_t i)
{
    PMD_LOAD* l = static_cast<PMD_LOAD*>(context);
    return AddBoneFrame(l, i, Bytes_ReadLE16(l->Bones + static_cast<size_t>(i) * BONE_BYTES + 20));
}

bool BuildBoneFrames(PMD_LOAD* l)
{
    // Zero-filled, so that the fields the baking reads before it writes them hold nothing stale.
    l->Bone = static_cast<PMD_READ_BONE_INFO*>(
        Memory_AllocZero(sizeof(PMD_READ_BONE_INFO) * (l->BoneNum > 0 ? l->BoneNum : 1), HV_HERE));
    if (l->Bone == nullptr) return Fail(L"PMD Load Error : 読み込み処理用ボーン情報を格納するメモリ領域の確保に失敗しました\n");
    std::memset(l->FrameDim, 0, sizeof l->FrameDim);
    int32_t parents[MAX_BONES];
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        uint32_t parent = Bytes_ReadLE16(l->Bones + static_cast<size_t>(i) * BONE_BYTES + 20);
        // The shared helper takes signed parent numbers, so the file's 0xFFFF becomes -1 here;
        // AddBoneFrameAt reads the field again and passes on the raw value.
        parents[i] = parent == NO_BONE ? -1 : static_cast<int32_t>(parent);
    }
    return MV1_LoaderAddBoneFrames(l->BoneNum, parents, l->FrameDim, AddBoneFrameAt, l, L"PMD");
}

// A vertex names bone 0 for its weight byte in percent and bone 1 for the rest; one bone twice weighs 1.
bool BuildSkinWeights(PMD_LOAD* l)
{
    // Temporary list with one entry per vertex, at least one so that an empty model does not ask
    // for zero bytes. It is freed below whether or not the weights could be built.
    MV1_LOADER_VERTEX_BONES* bones = static_cast<MV1_LOADER_VERTEX_BONES*>(
        Memory_Alloc(sizeof(MV1_LOADER_VERTEX_BONES) * (l->VertexNum > 0 ? l->VertexNum : 1), HV_HERE));
    if (bones == nullptr) return Fail(L"PMD Load Error : スキニングメッシュウエイト値を格納するメモリ領域の確保に失敗しました\n");
    for (uint32_t v = 0; v < l->VertexNum; v++) {
        const uint8_t* file = l->Vertices + static_cast<size_t>(v) * VERTEX_BYTES;
        int32_t b0 = static_cast<int32_t>(Bytes_ReadLE16(file + 32));
        int32_t b1 = static_cast<int32_t>(Bytes_ReadLE16(file + 34));
        float percent = static_cast<float>(file[36]);
        // Weight byte 30 with bones 4 and 7 gives 0.3 to bone 4 and 0.7 to bone 7. With equal
        // bones the weight byte is ignored and the second slot stays -1, so the same bone is not
        // listed twice.
        bones[v] = b0 == b1 ? MV1_LOADER_VERTEX_BONES{{b0, -1, -1, -1}, {1.0f, 0, 0, 0}}
                            : MV1_LOADER_VERTEX_BONES{{b0, b1, -1, -1}, {percent / 100.0f, (100.0f - percent) / 100.0f, 0, 0}};
    }
    bool ok = MV1_LoaderBuildSkinWeights(&l->RModel, l->Mesh, bones, l->VertexNum, l->FrameDim, l->BoneNum, L"PMD");
    Memory_Free(bones);
    return ok;
}

// The sort key of an IK entry: its first chain bone (0 for an empty chain).
uint32_t IKKey(const PMD_READ_IK_INFO* ik)
{
    return ik->ChainLength > 0 ? Bytes_ReadLE16(ik->ChainBone) : 0;
}

bool BuildIK(PMD_LOAD* l)
{
    // Leaving early is fine for the cursor too: with no records it already stands where the morph
    // section begins.
    if (l->IKNum == 0) return true;
    l->IKInfo = static_cast<PMD_READ_IK_INFO*>(Memory_AllocZero(sizeof(PMD_READ_IK_INFO) * l->IKNum, HV_HERE));
    if (l->IKInfo == nullptr) return Fail(L"PMD Load Error : 読み込み処理用ＩＫ情報を格納するメモリ領域の確保に失敗しました\n");
    MV1_FILE_CURSOR* in = &l->In;
    // Goes back to the noted start. After the loop the cursor stands just past the last IK record,
    // which is where SkipMorphsAndGroups goes on reading.
    in->Pos = static_cast<size_t>(l->IKs - in->Data);
    for (uint32_t k = 0; k < l->IKNum; k++) {
        PMD_READ_IK_INFO* ik = &l->IKInfo[k];
        // The fixed part is goal 2, target 2, chain length 1, iterations 2 and weight 4 bytes. The
        // chain follows with 2 bytes per bone, so a chain of 3 makes a record of 17 bytes.
        ik->Base = MV1_CursorTake(in, 11);
        if (ik->Base == nullptr) return Short();
        uint32_t goal = Bytes_ReadLE16(ik->Base), target = Bytes_ReadLE16(ik->Base + 2);
        ik->ChainLength = ik->Base[4];
        ik->ChainBone = MV1_CursorTake(in, 2u * ik->ChainLength);
        if (ik->ChainBone == nullptr) return Short();
        // The goal, the target and the whole chain are checked before a pointer into Bone is
        // formed. SolveIK indexes bones with the same chain numbers and does not check them again.
        if (goal >= l->BoneNum || target >= l->BoneNum) return Fail(L"PMD Load Error : ＩＫのボーン番号が不正です\n");
        for (int c = 0; c < ik->ChainLength; c++) {
            if (Bytes_ReadLE16(ik->ChainBone + 2 * c) >= l->BoneNum)
                return Fail(L"PMD Load Error : ＩＫのボーン番号が不正です\n");
        }
        ik->Bone = &l->Bone[goal];
        ik->TargetBone = &l->Bone[target];
        // Target and chain bones are marked as driven by IK; the goal bone is not marked by its
        // own record, since it only gives the position to reach.
        ik->TargetBone->IK = 1;
        ik->Iterations = static_cast<uint16_t>(Bytes_ReadLE16(ik->Base + 5));
        ik->ControlWeight = Bytes_ReadLEFloat(ik->Base + 7);
        for (int c = 0; c < ik->ChainLength; c++) l->Bone[Bytes_ReadLE16(ik->ChainBone + 2 * c)].IK = 1;
        MV1_LoaderInsertIK(&l->IKFirst, ik, IKKey);
    }
    // Needs a pass of its own after the last record, because a later record can still mark a
    // bone's parent. It flags bones that are not in IK themselves but hang directly on one that
    // is.
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        MV1_READ_FRAME* parent = l->Bone[i].Frame->Parent;
        if (l->Bone[i].IK || parent == nullptr || parent->LoaderData == nullptr) continue;
        if (static_cast<PMD_READ_BONE_INFO*>(parent->LoaderData)->IK) l->Bone[i].ParentIK = 1;
    }
    return true;
}

// ---- Mesh.

bool BuildMesh(PMD_LOAD* l)
{
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&l->RModel, l->MeshFrame);
    if (mesh == nullptr) return Fail(L"PMD Load Error : メッシュオブジェクトの追加に失敗しました\n");
    // Stored before the weights are built, because BuildSkinWeights takes the mesh from the load.
    l->Mesh = mesh;
    if (MV1_ReadModel_SetupMeshFaces(&l->RModel, mesh, static_cast<int>(l->FaceNum), 3) < 0)
        return Fail(L"PMD Load Error : 面情報を保存するメモリ領域の確保に失敗しました\n");
    if (!MV1_LoaderMeshArrays(&l->RModel, mesh, l->VertexNum, 1, L"", L"PMD") || !BuildSkinWeights(l)) return false;
    for (uint32_t v = 0; v < l->VertexNum; v++) {
        const uint8_t* file = l->Vertices + static_cast<size_t>(v) * VERTEX_BYTES;
        mesh->Positions[v] = MV1_ReadLEVec3(file);
        mesh->Normals[v] = MV1_ReadLEVec3(file + 12);
        mesh->UVs[0][v] = VEC4{Bytes_ReadLEFloat(file + 24), Bytes_ReadLEFloat(file + 28), 0, 0};
        // The edge byte works the other way round: a nonzero value switches the outline off for
        // this vertex by scaling it to 0.
        mesh->PositionOutlineScale[v] = file[37] != 0 ? 0.0f : 1.0f;
    }
    for (uint32_t t = 0; t < l->FaceNum; t++) {
        MV1_READ_FACE* face = &mesh->Faces[t];
        face->IndexNum = 3;
        for (int k = 0; k < 3; k++) {
            // Corner k of face t is index 3t + k, at 2 bytes each: corner 1 of face 2 is index 7,
            // at byte 14.
            uint32_t index = Bytes_ReadLE16(l->Indices + 2 * (3 * static_cast<size_t>(t) + k));
            if (index >= l->VertexNum) return Fail(L"PMD Load Error : 面の頂点番号が不正です\n");
            // A PMD vertex holds position, normal and UV together, so one checked index serves for
            // all three lists.
            face->VertexIndex[k] = face->NormalIndex[k] = face->UVIndex[0][k] = static_cast<int>(index);
        }
    }
    return true;
}

// ---- Optional sections and physics.

bool SkipMorphsAndGroups(PMD_LOAD* l, uint32_t* groups)
{
    MV1_FILE_CURSOR* in = &l->In;
    l->MorphNum = MV1_CursorU16(in);
    l->Morphs = in->Data + in->Pos;
    // Stops as soon as the cursor runs short, so a bad count does not keep the loop turning over
    // missing data.
    for (uint32_t s = 0; s < l->MorphNum && !in->Short; s++) {
        MV1_CursorTake(in, 20);
        uint32_t v = MV1_CursorU32(in);
        // Together with the name and the count this makes 25 bytes plus 16 per vertex: a morph of
        // 3 vertices takes 73. BuildShapes relies on the sizes checked here and walks the same
        // records without the cursor.
        MV1_CursorTake(in, 1 + 16ull * v);
    }
    uint32_t shown = MV1_CursorU8(in);
    MV1_CursorTake(in, 2ull * shown);
    *groups = MV1_CursorU8(in);
    // The group names are not used, but their count goes back to the caller, because the size of a
    // later optional section depends on it.
    MV1_CursorTake(in, 50ull * *groups);
    return in->Short ? Short() : true;
}

// A file may end exactly between two optional sections, and then the rest is simply absent. Ending
// inside a section is an error, which the reads themselves detect.
bool Present(const MV1_FILE_CURSOR* in)
{
    return in->Pos < in->Size;
}

// Expects a count above zero. Fills the physics records that motion baking uses; they reach the
// model itself only through AddPhysicsToModel.
bool ReadRigidBodies(PMD_LOAD* l, uint32_t count)
{
    MV1_PMD_PHYSICS* ph = &l->MLPhysicsInfo;
    std::memset(ph, 0, sizeof *ph);
    l->HasPhysics = true;
    const uint8_t* records = nullptr;
    // Taking the records first ties the count to the bytes really in the file before memory is
    // allocated for it.
    if (!Table(&l->In, count, PMD_RIGIDBODY_BYTES, &records)) return Short();
    ph->Bodies = static_cast<MV1_PMD_PHYSICS_BODY*>(
        Memory_AllocZero(sizeof(MV1_PMD_PHYSICS_BODY) * count, HV_HERE));
    if (ph->Bodies == nullptr) return Fail(L"PMD Load Error : 物理演算情報配列を格納するメモリ領域の確保に失敗しました\n");
    ph->BodyNum = static_cast<int>(count);
    for (uint32_t r = 0; r < count; r++) {
        MV1_PMD_PHYSICS_BODY* body = &ph->Bodies[r];
        body->Source = records + static_cast<size_t>(r) * PMD_RIGIDBODY_BYTES;
        std::memcpy(body->Name, body->Source, 20);
        body->ShapeType = body->Source[25];
        body->BoneIndex = static_cast<uint16_t>(Bytes_ReadLE16(body->Source + 20));
        if (body->BoneIndex != NO_BONE && body->BoneIndex >= l->BoneNum)
            return Fail(L"PMD Load Error : 剛体のボーン番号が不正です\n");
        // The conditions in the loop header limit the search to bodies without a bone number and
        // end it at the first bone with the centre name. This depends on Bone starting out null
        // from the zero-filled allocation.
        for (uint32_t i = 0; body->BoneIndex == NO_BONE && body->Bone == nullptr && i < l->BoneNum; i++) {
            if (String_CompareW(l->Bone[i].Frame->NameW, MV1_CenterBoneName()) == 0) body->Bone = &l->Bone[i];
        }
        if (body->BoneIndex != NO_BONE) body->Bone = &l->Bone[body->BoneIndex];
        // A body meant for the centre bone of a model that has none has nothing to move with.
        if (body->Bone == nullptr) return Fail(L"PMD Load Error : 剛体を付けるセンターボーンがありません\n");
        body->Bone->HasRigidBody = 1;
        // When several bodies name the same bone, the index of the last one stays.
        body->Bone->RigidBodyIndex = static_cast<int>(r);
        body->Bone->PhysicsKeysDone = 0;
        body->BodyType = body->Source[82];
        // Decided by name, so a body that gives the centre bone's number explicitly gets the flag
        // as well.
        body->AttachedToCenterFrame = String_CompareW(body->Bone->Frame->NameW, MV1_CenterBoneName()) == 0;
    }
    uint32_t joints = MV1_CursorU32(&l->In);
    const uint8_t* jointRecords = nullptr;
    if (l->In.Short || !Table(&l->In, joints, PMD_JOINT_BYTES, &jointRecords)) return Short();
    ph->JointNum = static_cast<int>(joints);
    // No joints is a valid end of the section; Joints then stays null from the memset above.
    if (joints == 0) return true;
    ph->Joints = static_cast<MV1_PMD_PHYSICS_JOINT*>(Memory_AllocZero(sizeof(MV1_PMD_PHYSICS_JOINT) * joints, HV_HERE));
    if (ph->Joints == nullptr) return Fail(L"PMD Load Error : 物理演算ジョイント情報を格納するメモリ領域の確保に失敗しました\n");
    for (uint32_t j = 0; j < joints; j++) {
        const uint8_t* file = jointRecords + static_cast<size_t>(j) * PMD_JOINT_BYTES;
        // Compared as unsigned numbers, so a stored -1 reads as 4294967295 and is refused too.
        if (Bytes_ReadLE32(file + 20) >= count || Bytes_ReadLE32(file + 24) >= count)
            return Fail(L"PMD Load Error : ジョイントの剛体番号が不正です\n");
        std::memcpy(ph->Joints[j].File, file, PMD_JOINT_BYTES);
    }
    return true;
}

// Applied to the rotation angles of rigid bodies: a value whose float class falls under the mask
// is replaced by 0, and others pass through unchanged.
float FiniteOrZero(float value)
{
    return (Math_FloatClassD(value) & 0x207) != 0 ? 0.0f : value;
}

// Runs only for physics mode 2. It depends on the checks in ReadRigidBodies: each body there has a
// bone, and the joints' body numbers are in range.
bool AddPhysicsToModel(PMD_LOAD* l)
{
    MV1_PMD_PHYSICS* ph = &l->MLPhysicsInfo;
    for (int r = 0; r < ph->BodyNum; r++) {
        const MV1_PMD_PHYSICS_BODY* body = &ph->Bodies[r];
        const uint8_t* f = body->Source;
        MV1_READ_RIGIDBODY* rb = MV1_ReadModel_AddRigidBody(&l->RModel, body->Name, body->Bone->Frame);
        if (rb == nullptr) return Fail(L"PMD Load Error : 物理計算用剛体情報の追加に失敗しました\n");
        rb->CollisionGroup = f[22];
        rb->CollisionMask = static_cast<int>(Bytes_ReadLE16(f + 23));
        rb->ShapeType = f[25];
        rb->ShapeSize = MV1_ReadLEVec3(f + 26);
        rb->Position = MV1_ReadLEVec3(f + 38);
        VEC3 rotation = MV1_ReadLEVec3(f + 50);
        rb->Rotation = VEC3{FiniteOrZero(rotation.x), FiniteOrZero(rotation.y), FiniteOrZero(rotation.z)};
        rb->Mass = Bytes_ReadLEFloat(f + 62);
        rb->LinearDamping = Bytes_ReadLEFloat(f + 66);
        rb->AngularDamping = Bytes_ReadLEFloat(f + 70);
        rb->Restitution = Bytes_ReadLEFloat(f + 74);
        rb->Friction = Bytes_ReadLEFloat(f + 78);
        rb->BodyType = f[82];
        rb->AttachedToCenterFrame = body->AttachedToCenterFrame;
    }
    for (int j = 0; j < ph->JointNum; j++) {
        const uint8_t* f = ph->Joints[j].File;
        // One byte more than the field and zeroed, so a name that uses all 20 bytes is still
        // terminated.
        char name[21] = {};
        std::memcpy(name, f, 20);
        MV1_READ_JOINT* joint = MV1_ReadModel_AddPhysicsJoint(&l->RModel, name);
        if (joint == nullptr) return Fail(L"PMD Load Error : 物理計算用剛体接合情報の追加に失敗しました\n");
        joint->RigidBodyA = static_cast<int>(Bytes_ReadLE32(f + 20));
        joint->RigidBodyB = static_cast<int>(Bytes_ReadLE32(f + 24));
        joint->Position = MV1_ReadLEVec3(f + 28);
        joint->Rotation = MV1_ReadLEVec3(f + 40);
        joint->LinearLimitMin = MV1_ReadLEVec3(f + 52);
        joint->LinearLimitMax = MV1_ReadLEVec3(f + 64);
        joint->AngularLimitMin = MV1_ReadLEVec3(f + 76);
        joint->AngularLimitMax = MV1_ReadLEVec3(f + 88);
        joint->LinearSpring = MV1_ReadLEVec3(f + 100);
        // The angular spring is converted from degrees to radians here, while the angular limits
        // above are stored as the file gives them.
        joint->AngularSpring = MV1_DegreesToRadians(MV1_ReadLEVec3(f + 112));
    }
    return true;
}

// The sections come in a fixed order: bone display list, English names, toon names, physics. Each
// can be reached only through the earlier ones, so even unused data has to be stepped over.
bool ReadOptionalSections(PMD_LOAD* l, uint32_t groups)
{
    MV1_FILE_CURSOR* in = &l->In;
    if (!Present(in)) return true;
    uint32_t shown = MV1_CursorU32(in);
    if (MV1_CursorTake(in, 3ull * shown) == nullptr) return Short();
    if (!Present(in)) return true;
    if (MV1_CursorU8(in) != 0) {
        // The English names repeat the model name, the comment, the bones, the morphs without the
        // base, and the groups. With 100 bones, 11 morphs and 5 groups that is 276 + 2000 + 200 +
        // 250 = 2726 bytes. The test on MorphNum keeps 0 - 1 from wrapping to a huge unsigned
        // number.
        uint64_t bytes = 20 + 256 + 20ull * l->BoneNum + (l->MorphNum > 1 ? 20ull * (l->MorphNum - 1) : 0) + 50ull * groups;
        if (MV1_CursorTake(in, bytes) == nullptr) return Short();
    }
    if (!Present(in)) return true;
    l->ToonNames = MV1_CursorTake(in, TOON_NAMES * TOON_NAME_BYTES);
    if (l->ToonNames == nullptr) return Short();
    // Physics mode 1 ends the reading here, so HasPhysics is not set and the body records are not
    // examined.
    if (!Present(in) || l->Param->PhysicsMode == 1) return true;
    uint32_t bodies = MV1_CursorU32(in);
    if (in->Short) return Short();
    if (bodies == 0 || bodies == NO_PHYSICS_COUNT) return true;
    if (!ReadRigidBodies(l, bodies)) return false;
    // In modes other than 2 the bodies stay in MLPhysicsInfo, for the baking, and the model gets
    // none.
    return l->Param->PhysicsMode != 2 || AddPhysicsToModel(l);
}

// ---- Materials.

MV1_READ_TEXTURE* AddTexture(PMD_LOAD* l, const char* name, bool reverse)
{
    return MV1_ReadModel_AddTexture(&l->RModel, name, name, nullptr, 0, 0.1f, true, reverse, true, false);
}

// Splits a texture field into a texture and a sphere-map file name; the mode is 1 additive, 2 multiplicative.
void SplitTextureField(const char* field, char* texture, char* sphere, int* mode)
{
    // Both names start empty, so a caller can tell from the first character whether there is a
    // file to load. The field comes from 20 bytes, which fits the callers' 32-byte buffers.
    texture[0] = sphere[0] = '\0';
    *mode = 2;
    if (field[0] == '\0') return;
    size_t i = 0;
    while (field[i] != '\0' && field[i] != '.' && field[i] != '*') i++;
    // Looks only at the first dot or star. "a.sph" is a sphere map alone with mode 2, "a.spa" one
    // with mode 1; whatever follows the extension is dropped. A shorter field is not overrun,
    // because the tests stop at the terminator.
    if (field[i] == '.' && field[i + 1] == 's' && field[i + 2] == 'p' && (field[i + 3] == 'h' || field[i + 3] == 'a')) {
        std::memcpy(sphere, field, i + 4);
        sphere[i + 4] = '\0';
        *mode = field[i + 3] == 'a' ? 1 : 2;
        return;
    }
    while (field[i] != '\0' && field[i] != '*') i++;
    // Here the name continues up to a star or the end. "face.bmp*s.spa" gives the texture
    // "face.bmp" and the sphere map "s.spa".
    std::memcpy(texture, field, i);
    texture[i] = '\0';
    if (field[i] != '*') return;
    String_CopyBounded(sphere, 32, field + i + 1);
    // The last letter decides the mode: "s.spa" gives 1 and "s.sph" gives 2. Nothing after the
    // star leaves an empty name, and the length test avoids reading before its start.
    size_t n = std::strlen(sphere);
    *mode = n > 0 && sphere[n - 1] == 'a' ? 1 : 2;
}

bool BuildMaterialTextures(PMD_LOAD* l, MV1_READ_MATERIAL* material, const uint8_t* file, uint32_t m)
{
    char TexFileName[32], SphFileName[32];
    int mode;
    // FieldName overwrites the shared buffer, so the material's name and its toon name must
    // already have been handed over, as they are in BuildMaterials.
    SplitTextureField(FieldName(l, file + 50, 20), TexFileName, SphFileName, &mode);
    if (TexFileName[0] != '\0') {
        MV1_READ_TEXTURE* t = AddTexture(l, TexFileName, false);
        if (t == nullptr) return FailAt(L"PMD Load Error : No.%d の テクスチャオブジェクトの作成に失敗しました\n", m);
        material->DiffuseTextures[0] = t;
        material->DiffuseTextureNum = 1;
    }
    if (SphFileName[0] != '\0') {
        MV1_READ_TEXTURE* t = AddTexture(l, SphFileName, false);
        if (t == nullptr) return FailAt(L"PMD Load Error : No.%d の スフィアマップテクスチャオブジェクトの作成に失敗しました\n", m);
        material->SphereMapTexture = t;
        material->SphereMapBlendType = mode;
    }
    return true;
}

bool BuildMaterials(PMD_LOAD* l)
{
    // Runs on across the materials: the file stores no first face, and each material takes the
    // faces right after those of the one before.
    uint32_t face = 0;
    for (uint32_t m = 0; m < l->MaterialNum; m++) {
        const uint8_t* file = l->Materials + static_cast<size_t>(m) * MATERIAL_BYTES;
        // The material record has no name field, so a name is made from its number, such as
        // "Mat_0".
        String_FormatBounded(l->String, sizeof l->String, "Mat_%d", static_cast<int>(m));
        MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(&l->RModel, l->String);
        if (material == nullptr) return FailAt(L"PMD Load Error : No.%d の Material オブジェクトの追加に失敗しました\n", m);
        material->Type = 2;
        material->Diffuse = VEC4{Bytes_ReadLEFloat(file), Bytes_ReadLEFloat(file + 4), Bytes_ReadLEFloat(file + 8),
                                 Bytes_ReadLEFloat(file + 12)};
        material->SpecularPower = Bytes_ReadLEFloat(file + 16);
        VEC3 specular = MV1_ReadLEVec3(file + 20), ambient = MV1_ReadLEVec3(file + 32);
        material->Specular = VEC4{specular.x, specular.y, specular.z, 0};
        material->Ambient = VEC4{ambient.x, ambient.y, ambient.z, 0};
        // A toon index past the ten names has no name to take: it gets the default toon.
        uint32_t toon = file[44];
        // This name also serves when the file ends before its toon names. Otherwise an index from
        // 0 to 9 picks a name from the table.
        const char* toonName = "toon0.bmp";
        if (toon < TOON_NAMES && l->ToonNames != nullptr) {
            FieldName(l, l->ToonNames + toon * TOON_NAME_BYTES, TOON_NAME_BYTES - 1);
            // Only the part before a star is taken as the toon's file name.
            char* star = std::strchr(l->String, '*');
            if (star != nullptr) *star = '\0';
            toonName = l->String;
        }
        MV1_READ_TEXTURE* toonTexture = AddTexture(l, toonName, true);
        if (toonTexture == nullptr) return FailAt(L"PMD Load Error : No.%d の トゥーン用テクスチャオブジェクトの作成に失敗しました\n", m);
        toonTexture->AddressModeU = toonTexture->AddressModeV = 3;
        material->DiffuseToonTexture = toonTexture;
        if (file[45] != 0) {
            material->OutlineWidth = 0.01f;
            material->OutlinePixelWidth = 1.1f;
        }
        // Widened first: a count near 2^32 must not wrap to a material of no faces.
        uint64_t faces = (uint64_t{Bytes_ReadLE32(file + 46)} + 2) / 3;
        // Indices were rounded up to faces just above: 10 indices give 12 / 3 = 4. The subtraction
        // cannot wrap, because this same test has kept face at or below FaceNum for the earlier
        // materials.
        if (faces > l->FaceNum - face) return Fail(L"PMD Load Error : マテリアルの面の数が面の総数を超えています\n");
        // Faces get the number of the mesh slot the material is about to take, not m. If material
        // 1 has no faces, material 2 takes slot 1.
        for (uint64_t k = 0; k < faces; k++) l->Mesh->Faces[face++].MaterialIndex = l->Mesh->MaterialNum;
        if (!BuildMaterialTextures(l, material, file, m)) return false;
        // A material without faces stays in the model's list but uses no slot of the mesh, so it
        // does not count towards the limit below.
        if (faces == 0) continue;
        if (l->Mesh->MaterialNum >= MV1_READ_MAX_MESH_MATERIAL_NUM) return Fail(L"PMD Load Error : マテリアルの数が多すぎます\n");
        l->Mesh->Materials[l->Mesh->MaterialNum++] = material;
    }
    return true;
}

// ---- Morphs.

bool BuildShapes(PMD_LOAD* l, MV1_READ_MESH* morph, uint32_t baseNum)
{
    // The first morph record is the base, and its entries begin after 25 bytes of name, count and
    // one more byte. The second record starts after the 16-byte entries of the base.
    const uint8_t* base = l->Morphs + 25;
    const uint8_t* p = l->Morphs + 25 + 16ull * baseNum;
    for (uint32_t s = 1; s < l->MorphNum; s++) {
        uint32_t count = Bytes_ReadLE32(p + 20);
        MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(&l->RModel, FieldName(l, p, 20), l->MeshFrame);
        if (shape == nullptr) return Fail(L"PMD Load Error : シェイプオブジェクトの追加に失敗しました\n");
        shape->TargetMesh = morph;
        shape->VertexNum = static_cast<int>(count);
        // Taken from the model's memory chain, so nothing is freed here, not even on the failure
        // paths below.
        shape->Vertex = static_cast<MV1_READ_SHAPE_VERTEX*>(
            MV1_MemChainAlloc(sizeof(MV1_READ_SHAPE_VERTEX) * (count > 0 ? count : 1), &l->RModel.MemChain, HV_HERE));
        if (shape->Vertex == nullptr) return Fail(L"PMD Load Error : シェイプ頂点データを格納するメモリ領域の確保に失敗しました\n");
        for (uint32_t t = 0; t < count; t++) {
            const uint8_t* entry = p + 25 + 16ull * t;
            // Entries of the later morphs name an entry of the base list, not a vertex of the
            // file, so the limit is baseNum.
            uint32_t e = Bytes_ReadLE32(entry);
            if (e >= baseNum) return Fail(L"PMD Load Error : 表情の頂点番号が不正です\n");
            // The file's offset is added to the base entry's position, and the mesh position is
            // then subtracted. With base y = 10, offset 0.5 and mesh y = 10 the result is 0.5;
            // with mesh y = 9 it would be 1.5, so the shape still ends at 10.5.
            VEC3 absolute = Vec3Add(MV1_ReadLEVec3(base + 16ull * e + 4), MV1_ReadLEVec3(entry + 4));
            shape->Vertex[t].TargetPosition = static_cast<int>(e);
            shape->Vertex[t].Position = Vec3Sub(absolute, morph->Positions[e]);
        }
        p += 25 + 16ull * count;
    }
    return true;
}

bool BuildMorphs(PMD_LOAD* l)
{
    // The first morph is only the base list, so a file with a single morph has no shape to build.
    if (l->MorphNum <= 1) return true;
    uint32_t baseNum = Bytes_ReadLE32(l->Morphs + 20);
    if (baseNum == 0) return true;
    MV1_READ_MESH* morph = MV1_ReadModel_AddMesh(&l->RModel, l->MeshFrame);
    if (morph == nullptr) return Fail(L"PMD Load Error : スキンメッシュオブジェクトの追加に失敗しました\n");
    MV1_MORPH_TABLES t;
    l->MorphTables = MV1_LoaderMorphTables(l->VertexNum, baseNum, l->FaceNum, l->MaterialNum, &t, L"PMD");
    if (l->MorphTables == nullptr) return false;
    // Base entry e becomes morph vertex e, so the shapes can name base entries directly.
    for (uint32_t e = 0; e < baseNum; e++) {
        uint32_t v = Bytes_ReadLE32(l->Morphs + 25 + 16ull * e);
        if (v >= l->VertexNum) return Fail(L"PMD Load Error : 表情の頂点番号が不正です\n");
        // The two lists are inverse to each other: if base entry 2 names file vertex 57,
        // NewVertexIndex[57] is 2 and MorphVertexList[2] is 57.
        t.NewVertexIndex[v] = e;
        t.MorphVertexList[e] = v;
    }
    // The split has to come first, because BuildShapes reads the positions of the morph mesh.
    return MV1_LoaderSplitMorphMesh(&l->RModel, l->Mesh, morph, &t, baseNum, L"PMD") && BuildShapes(l, morph, baseNum);
}

// ---- The load.

// ---- Motions beside the model (or under the name the application set), each baked into an animation set.

int BakeMotion(void* context, int motion, const void* image, int size, const MV1_VMD_MOTION_OPTIONS* options,
               const VEC3& gravity)
{
    PMD_LOAD* l = static_cast<PMD_LOAD*>(context);
    const MV1_LOAD_PARAM* p = l->Param;
    // Puts the matrices back to the initial pose, so a motion does not start from what the
    // previous one left behind.
    MV1_PMD_UpdateBoneMatrices(l->Bone, static_cast<int>(l->BoneNum), 1, 0);
    MV1_PMD_PHYSICS* physics = MV1_LoaderMotionPhysics(l->Param, l->HasPhysics, &l->MLPhysicsInfo, options, gravity);
    // Motion 2 is named "Anim002".
    String_FormatBounded(l->String, sizeof l->String, "Anim%03d", motion);
    // With IKOff set, a null list is passed in place of the IK entries, so there is nothing for
    // the solver to walk.
    return MV1_PMD_BakeVmdMotion(static_cast<uint32_t>(motion), &l->RModel, image, size, l->String,
                                 options->LoopMotionFlag, options->DisablePhysicsFlag, l->Bone, static_cast<int>(l->BoneNum),
                                 p->IKOff != 0 ? nullptr : l->IKFirst, physics, p->VmdBakeDoubleRate == 1);
}

// The order of the steps matters. Bones come before the mesh, whose weights refer to their frames,
// and before IK and rigid bodies, which point into Bone.
bool BuildModel(PMD_LOAD* l)
{
    MV1_READ_MODEL* model = &l->RModel;
    model->NameCharCode = CHAR_CODE_CP932;
    model->TranslucentDoubleSided = 1;
    model->ModelKindFlag = 1;
    if (MV1_ReadModel_CopyFileNames(model, l->Param) < 0)
        return Fail(L"PMD Load Error : ファイル名を保存するメモリの確保に失敗しました\n");
    if (!WalkMandatorySections(l)) return false;
    l->MeshFrame = MV1_ReadModel_AddFrame(model, "Mesh", nullptr);
    if (l->MeshFrame == nullptr) return Fail(L"PMD Load Error : フレームオブジェクトの追加に失敗しました\n");
    uint32_t groups = 0;
    if (!BuildBoneFrames(l)) return false;
    MV1_PMD_UpdateBoneMatrices(l->Bone, static_cast<int>(l->BoneNum), 1, 0);
    // BuildIK leaves the cursor at the morph section that SkipMorphsAndGroups reads next, so these
    // two cannot change places.
    if (!BuildMesh(l) || !BuildIK(l) || !SkipMorphsAndGroups(l, &groups)) return false;
    // The optional sections come before the materials because they find the toon names. Morphs
    // come after the materials, since they split the mesh whose faces have just been given their
    // materials.
    if (!ReadOptionalSections(l, groups) || !BuildMaterials(l) || !BuildMorphs(l)) return false;
    // Motions come last, because baking uses the finished bones, the IK list and the physics
    // records.
    MV1_LoaderBakeMotions(l->Param, BakeMotion, l);
    return true;
}

} // namespace

const wchar_t* MV1_KneeWord()
{
    PrepareNames();
    return KneeWord;
}

// Returns a pointer to static storage, which the caller must not free. The words are prepared on
// demand, so no earlier load is needed.
const wchar_t* MV1_CenterBoneName()
{
    PrepareNames();
    return CenterBoneName;
}

int MV1_LoadPmdModel(const MV1_LOAD_PARAM* loadParam, int async)
{
    const uint8_t* image = static_cast<const uint8_t*>(loadParam->FileImage);
    // A missing signature returns -1 without a log line; only a file that begins with "Pmd" but
    // has another version is reported. The size is tested before the bytes are compared.
    if (image == nullptr || loadParam->FileSize < 3 || std::memcmp(image, "Pmd", 3) != 0) return -1;
    if (loadParam->FileSize < 7 || Bytes_ReadLE32(image + 3) != VERSION_1_0) {
        Log_AddFormatW(L"PMD Load Error : バージョン１．０以外は読み込めません\n");
        return -1;
    }
    PrepareNames();
    return MV1_LoaderRun(loadParam, async, BuildModel);
}


// ---- Bone pose and IK of the motion baking.

void MV1_PMD_SetBonePoseAtFrame(PMD_READ_BONE_INFO* bone, int sample, int pass, int lastSample, int interpolate,
                                float rate)
{
    MV1_LoaderSetBonePose(bone, bone->IK != 0, sample, pass, lastSample, interpolate, rate);
}

void MV1_PMD_UpdateBoneMatrices(PMD_READ_BONE_INFO* bones, int count, int useInitial, int keepIK)
{
    MV1_LoaderUpdateBoneMatrices(bones, count, useInitial, keepIK);
}

// Turns the links of each chain one at a time so that the target bone approaches the goal bone. It
// starts from IKRotate and the world matrices, so the pose and the matrices have to be set for the
// current sample before the call.
void MV1_PMD_SolveIK(PMD_READ_BONE_INFO* bones, PMD_READ_IK_INFO* first)
{
    for (PMD_READ_IK_INFO* ik = first; ik != nullptr; ik = ik->Next) {
        // Row 3 of the world matrix is the translation. The goal is read once per entry and stays
        // fixed through its iterations.
        VEC3 goal = MV1_LoaderRow(ik->Bone->WorldMatrix, 3);
        PMD_READ_BONE_INFO* target = ik->TargetBone;
        MV1_VMD_QuaternionToMatrix(&target->IKLocalMatrix, target->IKRotate, target->Translate);
        for (int n = 0; n < ik->Iterations; n++) {
            for (int j = 0; j < ik->ChainLength; j++) {
                PMD_READ_BONE_INFO* link = &bones[Bytes_ReadLE16(ik->ChainBone + 2 * j)];
                // A knee turns about its parent's x axis only.
                auto axisOf = [link](const VEC3& v, const MAT4& pw, VEC3* out) {
                    // Other bones get a free axis from the helper, which may report that there is
                    // none; the knee's axis is fixed, so it always reports one.
                    if (!link->Knee) return MV1_LoaderLocalAxis(v, pw, out);
                    *out = MV1_LoaderSignedAxis(v, pw, 0);
                    return true;
                };
                // The factor grows along the chain: with a control weight of 0.5, link 0 gets 1.0
                // and link 2 gets 3.0.
                MV1_IK_TURN turn = MV1_LoaderTurnLink(link, target, goal, ik->ControlWeight * static_cast<float>(j + 1) * 2.0f,
                                                      axisOf);
                // Leaves only the loop over the links. The rotations reached so far are still
                // copied into the poses below.
                if (turn == MV1_IK_AT_GOAL) break;
                if (turn == MV1_IK_SKIPPED) continue;
                // A knee bends one way only: its angle about x stays at or below zero.
                if (link->Knee && Math_Atan2(link->IKLocalMatrix.m[2][1], link->IKLocalMatrix.m[2][2]) < 0.0f) {
                    // Changing the sign of these two elements and of the quaternion's x turns a
                    // rotation about x into its opposite. Matrix and quaternion must change
                    // together, because the matrix drives the rest of this pass and IKRotate is
                    // what goes into the pose.
                    link->IKLocalMatrix.m[1][2] = -link->IKLocalMatrix.m[1][2];
                    link->IKLocalMatrix.m[2][1] = -link->IKLocalMatrix.m[2][1];
                    link->IKRotate.x = -link->IKRotate.x;
                }
                // Chain entry 0 lies nearest the target, so turning link j moves links j to 0.
                // They are rebuilt downwards from j, because each world matrix is made from that
                // of its parent; links beyond j have not moved.
                for (int k = j; k >= 0; k--) {
                    PMD_READ_BONE_INFO* b = &bones[Bytes_ReadLE16(ik->ChainBone + 2 * k)];
                    MV1_LoaderWorldFromParent(b, b->IKLocalMatrix);
                }
                // The target hangs below the chain, so it is rebuilt last; the next link's turn
                // needs its new position.
                MV1_LoaderWorldFromParent(target, target->IKLocalMatrix);
            }
            // Each pass leaves its result in the poses; an entry of no passes leaves them as they were.
            for (int j = 0; j < ik->ChainLength; j++) {
                PMD_READ_BONE_INFO* link = &bones[Bytes_ReadLE16(ik->ChainBone + 2 * j)];
                link->Rotate = link->IKRotate;
            }
            target->Rotate = target->IKRotate;
        }
    }
}

} // namespace Harvo

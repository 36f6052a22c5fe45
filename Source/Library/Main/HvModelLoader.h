// Model file loaders: the readers of outside model formats that the load road
// tries after the MV1 reader, the bounded cursor the binary readers walk a
// file image with, the working bone and physics records of the PMD loader,
// and the text reader of MQO files they share with their tests.
#pragma once

#include "HvByteOrder.h"
#include "HvMemory.h"
#include "HvModelPhysics.h"
#include "HvModelRead.h"

#include <cstring>

namespace Harvo {

// A read position in a file image: a read that would pass the end takes nothing and marks the cursor short.
struct MV1_FILE_CURSOR {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
    bool Short;
};

inline const uint8_t* MV1_CursorTake(MV1_FILE_CURSOR* c, uint64_t bytes)
{
    if (c->Short || c->Pos > c->Size || bytes > c->Size - c->Pos) {
        c->Short = true;
        return nullptr;
    }
    const uint8_t* p = c->Data + c->Pos;
    c->Pos += static_cast<size_t>(bytes);
    return p;
}

inline VEC3 MV1_ReadLEVec3(const uint8_t* p)
{
    return VEC3{Bytes_ReadLEFloat(p), Bytes_ReadLEFloat(p + 4), Bytes_ReadLEFloat(p + 8)};
}

// Joint spring angles, multiplied by pi before the division by 180: the stored radians round by that
// order, which a single factor of pi / 180 misses by a unit in the last place for many whole degrees.
inline VEC3 MV1_DegreesToRadians(const VEC3& degrees)
{
    auto turn = [](float d) { return d * 3.1415927f / 180.0f; };
    return VEC3{turn(degrees.x), turn(degrees.y), turn(degrees.z)};
}

// 0 when the cursor ran short; the value otherwise.
inline uint32_t MV1_CursorU8(MV1_FILE_CURSOR* c)
{
    const uint8_t* p = MV1_CursorTake(c, 1);
    return p != nullptr ? p[0] : 0;
}
inline uint32_t MV1_CursorU16(MV1_FILE_CURSOR* c)
{
    const uint8_t* p = MV1_CursorTake(c, 2);
    return p != nullptr ? Bytes_ReadLE16(p) : 0;
}
inline uint32_t MV1_CursorU32(MV1_FILE_CURSOR* c)
{
    const uint8_t* p = MV1_CursorTake(c, 4);
    return p != nullptr ? Bytes_ReadLE32(p) : 0;
}

// ---- VMD motions read into memory (HvModelLoaderVMD.cpp): keys grouped by name, every list ascending by frame.

constexpr int VMD_MAX_NODES = 2048;
constexpr uint32_t VMD_MAX_FRAME = 1u << 20; // a later key frame is taken for a damaged file

struct VMD_READ_KEY_INFO {
    uint32_t Frame;
    int PhysicsOff;
    VEC3 Position;
    VEC4 Quaternion;
    int Linear[4];
    float Curve[4][4]; // per curve (x, y, z, rotation): X1, Y1, X2, Y2, three times the control points
    VEC3* BakedPos;
    VEC4* BakedRot;
    float* BakedPhysicsOff;
    VMD_READ_KEY_INFO* Prev;
    VMD_READ_KEY_INFO* Next;
};

struct VMD_READ_NODE_INFO {
    uint32_t KeyCount;
    uint32_t MaxFrame;
    uint32_t MinFrame;
    char Name[16];
    VMD_READ_KEY_INFO* FirstKey;
};

struct VMD_READ_FACE_KEY_INFO {
    uint32_t Frame;
    float Weight;
    VMD_READ_FACE_KEY_INFO* Prev;
    VMD_READ_FACE_KEY_INFO* Next;
};

struct VMD_READ_FACE_INFO {
    uint32_t KeyCount;
    uint32_t MaxFrame;
    uint32_t MinFrame;
    char Name[16];
    VMD_READ_FACE_KEY_INFO* FirstKey;
};

struct VMD_READ_CAMERA_KEY_INFO {
    uint32_t Frame;
    float Distance;
    VEC3 Position;
    VEC3 Rotation;
    int Linear[6];
    float Curve[6][4]; // per curve (x, y, z, rotation, distance, view angle): X1, Y1, X2, Y2
    uint32_t ViewAngle;
    uint8_t Perspective;
    VMD_READ_CAMERA_KEY_INFO* Prev;
    VMD_READ_CAMERA_KEY_INFO* Next;
};

struct VMD_READ_CAMERA_INFO {
    uint32_t KeyCount;
    uint32_t MaxFrame;
    uint32_t MinFrame;
    VMD_READ_CAMERA_KEY_INFO* FirstKey;
};

struct VMD_READ_INFO {
    uint32_t NodeCount;
    VMD_READ_NODE_INFO* Node;
    uint32_t FaceNodeCount;
    VMD_READ_FACE_INFO* FaceNode;
    VMD_READ_KEY_INFO* KeyBuffer;
    VMD_READ_FACE_KEY_INFO* FaceKeyBuffer;
    VMD_READ_CAMERA_KEY_INFO* CameraKeyBuffer;
    VMD_READ_CAMERA_INFO* Camera;
    uint32_t MaxFrame;
};

// 0, or -1 with a message (nothing stays allocated).
int MV1_VMD_ReadData(VMD_READ_INFO* info, const void* image, int size);
int MV1_VMD_TerminateReadData(VMD_READ_INFO* info);
// The key curve at time t (0 to 1) from the previous key; note the argument order X1, X2, Y1, Y2.
void MV1_VMD_EvalBezierCurve(const int* linear, const float* t, float* result, const float* x1, const float* x2,
                             const float* y1, const float* y2);
void MV1_VMD_InvertRigidMatrix(const MAT4* source, MAT4* result);
// A zero quaternion has no direction to keep: it becomes the identity.
void MV1_VMD_NormalizeQuaternion(VEC4* result, const VEC4* source);
void MV1_VMD_EulerToQuaternion(VEC4* result, const VEC3* angles);
void MV1_VMD_QuaternionToEuler(VEC3* result, const VEC4* source);

// The options a motion file's name carries; BaseGravity points at the caller's gravity, which a G group makes
// positive.
struct MV1_VMD_MOTION_OPTIONS {
    int LoopMotionFlag;
    int DisablePhysicsFlag;
    float* BaseGravity;
    int GravityNo; // -1: none
    int GravityEnable;
    float Gravity[3];
};

// Motion file number of a model: with a directory the first file "<name><number, 3 digits>*.vmd" found there
// (image from Memory_Alloc), else "<name><number>L.vmd" or "<name><number>.vmd" through the application's
// read function (image handed back through its release function). 1 found and read, 0 not.
int MV1_VMD_LoadMotionFile(void** VmdData, int* FileSize, int number, const MV1_FILE_CALLBACKS* callbacks,
                           const wchar_t* name, int nameLength, const wchar_t* directory, MV1_VMD_MOTION_OPTIONS* options);

// What the PMD and PMX loaders keep of one bone while they pose it and bake motions into it.
struct MV1_LOADER_BONE {
    MV1_READ_ANIM* Anim;
    MV1_READ_FRAME* Frame;
    VEC3* KeyPos;
    VEC4* KeyRot;
    float* KeyPhysicsOff;
    float* KeyPosTime;
    float* KeyRotTime;
    MAT4* PhysicsMatrixKeys;
    MAT4* LocalMatrixKeys; // one local matrix per baked frame, for bones moved through an IK parent
    int HasRigidBody;
    int IK;
    int RestPoseOnly;
    int ParentIK;
    MAT4 LocalMatrix;
    int WorldMatrixValid;
    MAT4 WorldMatrix;
    int AnimMatrixSaved;
    MAT4 AnimWorldMatrix;
    VEC3 Translate;
    VEC4 Rotate;
    float PhysicsOff;
    VEC3 SaveTranslate;
    VEC4 SaveRotate;
    MAT4 SaveWorldMatrix;
    VEC3 Position;
    MAT4 IKLocalMatrix;
    VEC4 IKRotate;
    VEC3 InitTranslate;
    VEC4 InitRotate;
    int RigidBodyIndex;
    int PhysicsKeysDone;
    VMD_READ_NODE_INFO* VmdNode;
    VMD_READ_KEY_INFO* VmdKey;
};

// ---- Rotation and matrix helpers of the motion baking. A quaternion is x, y, z, w; a MAT4 is used with row
// vectors, so a product A * B applies A first.

// The Hamilton product a * b: b applies first, then a in the frame b's result stands in.
inline VEC4 MV1_VMD_MultiplyQuaternion(const VEC4& a, const VEC4& b)
{
    return VEC4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The rotation of q (taken as it is, not normalised) with the translation t in row 3.
inline void MV1_VMD_QuaternionToMatrix(MAT4* out, const VEC4& q, const VEC3& t)
{
    float xx = 2 * q.x * q.x, yy = 2 * q.y * q.y, zz = 2 * q.z * q.z, xy = 2 * q.x * q.y, xz = 2 * q.x * q.z;
    float yz = 2 * q.y * q.z, wx = 2 * q.w * q.x, wy = 2 * q.w * q.y, wz = 2 * q.w * q.z;
    *out = MAT4{{{1 - (yy + zz), xy + wz, xz - wy, 0},
                 {xy - wz, 1 - (xx + zz), yz + wx, 0},
                 {xz + wy, yz - wx, 1 - (xx + yy), 0},
                 {t.x, t.y, t.z, 1}}};
}

// out = a * b for affine matrices; out is neither a nor b.
inline void MV1_VMD_MultiplyAffineMatrix(MAT4* out, const MAT4& a, const MAT4& b)
{
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++) {
            out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0.0f);
        }
        out->m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
}

// The bone records free their matrix buffers (and forget them); the array itself is the caller's.
template <typename BONE> void MV1_LoaderFreeBoneKeys(BONE* bones, uint32_t count)
{
    for (uint32_t i = 0; bones != nullptr && i < count; i++) {
        Memory_Free(bones[i].PhysicsMatrixKeys);
        Memory_Free(bones[i].LocalMatrixKeys);
        bones[i].PhysicsMatrixKeys = nullptr;
        bones[i].LocalMatrixKeys = nullptr;
    }
}

// The PMD loader's working record of one bone.
struct PMD_READ_BONE_INFO : MV1_LOADER_BONE {
    const uint8_t* Base; // the bone's file record
    uint32_t Type;
    int Knee;
};

// One IK entry of a PMD file, in a list ascending by the first chain bone.
struct PMD_READ_IK_INFO {
    const uint8_t* Base;
    PMD_READ_BONE_INFO* Bone;
    PMD_READ_BONE_INFO* TargetBone;
    uint16_t Iterations;
    float ControlWeight;
    int ChainLength;
    const uint8_t* ChainBone;
    PMD_READ_IK_INFO* Prev;
    PMD_READ_IK_INFO* Next;
};

constexpr int PMD_RIGIDBODY_BYTES = 83;
constexpr int PMD_JOINT_BYTES = 124;

struct MV1_PMD_PHYSICS_BODY {
    const uint8_t* Source;
    char Name[24];
    uint16_t BoneIndex;
    PMD_READ_BONE_INFO* Bone;
    int ShapeType;
    int BodyType;
    uint8_t AttachedToCenterFrame;
    int Excluded; // the physics name filter kept the body out: no body is made
    MV1_PHYSICS_BODY Body;
};

struct MV1_PMD_PHYSICS_JOINT {
    uint8_t File[PMD_JOINT_BYTES];
    MV1_PHYSICS_JOINT Joint;
};

// The physics set a PMD or PMX load simulates its motions with.
template <typename BODY, typename JOINT> struct MV1_LOADER_PHYSICS {
    VEC3 Gravity;
    int FrameCount;
    int Loop;
    int PassNum;
    int SubStepPower;
    int BodyNum;
    BODY* Bodies;
    int JointNum;
    JOINT* Joints;
    MV1_PHYSICS_WORLD World;
};

using MV1_PMD_PHYSICS = MV1_LOADER_PHYSICS<MV1_PMD_PHYSICS_BODY, MV1_PMD_PHYSICS_JOINT>;


// ---- PMX records as read from the file, and the PMX loader's working records.

constexpr int PMX_MAX_IK_LINKS = 64;

struct PMX_IKLINK {
    int32_t Bone;
    uint8_t LimitFlag;
    VEC3 LowerLimit;
    VEC3 UpperLimit;
};

struct PMX_IK {
    int32_t TargetBone;
    int32_t LoopCount; // 0 to 65535
    float LimitAngle;
    int32_t LinkCount;
    PMX_IKLINK Link[PMX_MAX_IK_LINKS];
};

struct PMX_BONE {
    wchar_t Name[128];
    VEC3 Position;
    int32_t Parent;
    int32_t Layer;
    uint8_t TailIsBone, Rotatable, Movable, Visible, Operable, IKFlag, RotateGrant, MoveGrant, FixedAxis, LocalAxis,
        AfterPhysics, ExternalParent;
    VEC3 TailOffset;
    int32_t TailBone;
    int32_t GrantParent;
    float GrantRate;
    VEC3 FixedAxisVector;
    VEC3 LocalAxisX;
    VEC3 LocalAxisZ;
    int32_t ExternalKey;
    PMX_IK IK;
};

struct PMX_RIGIDBODY {
    wchar_t Name[128];
    int32_t Bone;
    uint8_t Group;
    uint16_t NoCollisionMask;
    uint8_t Shape;
    VEC3 Size;
    VEC3 Position;
    VEC3 Rotation;
    float Mass;
    float MoveAttenuation;
    float RotationAttenuation;
    float Repulsion;
    float Friction;
    uint8_t PhysicsType;
};

struct PMX_JOINT {
    wchar_t Name[128];
    uint8_t Type;
    int32_t BodyA;
    int32_t BodyB;
    VEC3 Position, Rotation, MoveLower, MoveUpper, RotationLower, RotationUpper, SpringMove, SpringRotation;
};

struct PMX_READ_BONE_INFO : MV1_LOADER_BONE {
    const PMX_BONE* Base;
    int Grant;
};

// One IK bone of a PMX file, in a list ascending by the bone of its first link.
struct PMX_READ_IK_INFO {
    const PMX_IK* Base;
    PMX_READ_BONE_INFO* Bone;
    PMX_READ_BONE_INFO* TargetBone;
    PMX_READ_IK_INFO* Prev;
    PMX_READ_IK_INFO* Next;
};

struct MV1_PMX_PHYSICS_BODY {
    const PMX_RIGIDBODY* Source;
    PMX_READ_BONE_INFO* Bone;
    uint8_t AttachedToCenterFrame;
    int Excluded;
    MV1_PHYSICS_BODY Body;
};

struct MV1_PMX_PHYSICS_JOINT {
    const PMX_JOINT* Source;
    MV1_PHYSICS_JOINT Joint;
};

using MV1_PMX_PHYSICS = MV1_LOADER_PHYSICS<MV1_PMX_PHYSICS_BODY, MV1_PMX_PHYSICS_JOINT>;

// ---- Physics sets of the motion baking (HvModelPhysicsBake.cpp); every operation gives 0.

// The world with the set's gravity and the bodies and joints the name filter (with the no-physics flag as its
// mode value) does not leave out; bodies are placed on their bones' world matrices.
int MV1_PMDPhysics_Setup(MV1_PMD_PHYSICS* physics, int mode);
// One sub-step of half frame frame in pass pass (the first call of the bake settles the world instead); the
// simulated poses go into the bones' world matrices and, unless noKey, their local matrices into
// PhysicsMatrixKeys (slot frame with everyFrame, else frame / 2 at even frames; looping motions from pass 2 on).
int MV1_PMDPhysics_Step(MV1_PMD_PHYSICS* physics, int frame, int pass, uint8_t everyFrame, int noKey, int subSteps);
// 1 when body index does not drive its bone (left out, following its bone, or on the centre bone), else 0.
int MV1_PMDPhysics_BodyFollowsBone(const MV1_PMD_PHYSICS* physics, int index);
int MV1_PMDPhysics_Release(MV1_PMD_PHYSICS* physics);
int MV1_PMXPhysics_Setup(MV1_PMX_PHYSICS* physics, int mode);
int MV1_PMXPhysics_Step(MV1_PMX_PHYSICS* physics, int frame, int pass, uint8_t everyFrame, int noKey, int subSteps);
int MV1_PMXPhysics_BodyFollowsBone(const MV1_PMX_PHYSICS* physics, int index);
int MV1_PMXPhysics_Release(MV1_PMX_PHYSICS* physics);


// PMX files (HvModelLoader4.cpp): the new ModelBase handle, or -1.
int MV1_LoadPmxModel(const MV1_LOAD_PARAM* loadParam, int async);

// The PMX twins of the PMD bone pose and IK below: grant bones pose from their per-sample arrays like IK bones,
// and IK links turn within their angle limits.
void MV1_PMX_SetBonePoseAtFrame(PMX_READ_BONE_INFO* bone, int sample, int pass, int lastSample, int interpolate,
                                float rate);
void MV1_PMX_UpdateBoneMatrices(PMX_READ_BONE_INFO* bones, int count, int useInitial, int keepIK);
void MV1_PMX_SolveIK(PMX_READ_BONE_INFO* bones, PMX_READ_IK_INFO* first);
// The 3 x 3 block of out = a * b; the rest of out stays. Out is neither a nor b.
void MV1_VMD_MultiplyRotationMatrix(MAT4* out, const MAT4& a, const MAT4& b);
// The rotation quaternion of the matrix's 3 x 3 block.
void MV1_VMD_MatrixToQuaternion(VEC4* out, const MAT4* matrix);
// The PMX twin of MV1_PMD_BakeVmdMotion; the set's name is wide.
int MV1_PMX_BakeVmdMotion(uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, const wchar_t* name,
                          int loop, int noPhysics, PMX_READ_BONE_INFO* bones, int boneNum, PMX_READ_IK_INFO* ik,
                          MV1_PMX_PHYSICS* physics, uint8_t halfFrameKeys);

// ---- Mesh work of the PMD and PMX loaders (HvModelLoaderMesh.cpp); tag is "PMD" or "PMX" for the messages.

// Adds the bone frames parents first, in passes: add makes bone i's frame (into frames) once its parent (-1:
// none) has one. False, with a message, for a parent outside the bones or parents in a cycle.
bool MV1_LoaderAddBoneFrames(uint32_t boneNum, const int32_t* parents, MV1_READ_FRAME* const* frames,
                             bool (*add)(void* context, uint32_t bone), void* context, const wchar_t* tag);

// The bones of one vertex: up to four slots, -1 for an empty one.
struct MV1_LOADER_VERTEX_BONES {
    int32_t Bone[4];
    float Weight[4];
};

// One skin weight per bone that a vertex names (entries in vertex order), its matrix from the bone frame's
// model-space position.
bool MV1_LoaderBuildSkinWeights(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, const MV1_LOADER_VERTEX_BONES* vertices,
                                uint32_t vertexNum, MV1_READ_FRAME* const* boneFrames, uint32_t boneNum,
                                const wchar_t* tag);

// Old-to-new and new-to-old numbers of the vertices, faces and materials the morph mesh takes; 0xFFFFFFFF: none.
struct MV1_MORPH_TABLES {
    uint32_t* NewVertexIndex;
    uint32_t* MorphVertexList;
    uint32_t* NewFaceIndex;
    uint32_t* MorphFaceList;
    uint32_t* NewMaterialIndex;
    uint32_t* MorphMaterialList;
};

// The tables in one block the caller frees, or null; targetNum bounds the morph targets, which may repeat.
uint32_t* MV1_LoaderMorphTables(uint32_t vertexNum, uint32_t targetNum, uint32_t faceNum, uint32_t materialNum,
                                MV1_MORPH_TABLES* tables, const wchar_t* tag);
// With the first targetNum new vertices numbered (the morph targets), moves every triangle that uses one of them
// into the morph mesh with its vertices, materials and skin weights; the mesh keeps the rest.
bool MV1_LoaderSplitMorphMesh(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, MV1_READ_MESH* morph,
                              MV1_MORPH_TABLES* tables, uint32_t targetNum, const wchar_t* tag);

// Inserts an IK entry into a list ascending by key; of equal keys the later entry comes first.
template <typename IK, typename KEYOF> void MV1_LoaderInsertIK(IK** first, IK* ik, KEYOF keyOf)
{
    auto key = keyOf(ik);
    IK* at = *first;
    if (at == nullptr) {
        *first = ik;
        return;
    }
    while (at->Next != nullptr && keyOf(at) < key) at = at->Next;
    if (at->Next == nullptr && keyOf(at) < key) {
        at->Next = ik;
        ik->Prev = at;
        return;
    }
    ik->Next = at;
    ik->Prev = at->Prev;
    if (at->Prev != nullptr) at->Prev->Next = ik;
    else *first = ik;
    at->Prev = ik;
}

// A load step's failure: the message (a format with one number for the second form) logged, false.
bool MV1_LoaderFail(const wchar_t* message);
bool MV1_LoaderFailAt(const wchar_t* format, uint32_t number);

// One load of the PMD or PMX loader: its state record (with Param, In, RModel and the morph, bone, IK and physics
// arrays freed here) made, built, converted into the new ModelBase handle and freed; the handle or -1.
template <typename LOAD> int MV1_LoaderRun(const MV1_LOAD_PARAM* loadParam, int async, bool (*build)(LOAD*))
{
    LOAD* l = static_cast<LOAD*>(Memory_AllocZero(sizeof(LOAD), HV_HERE));
    if (l == nullptr) return -1;
    l->Param = loadParam;
    l->In = MV1_FILE_CURSOR{static_cast<const uint8_t*>(loadParam->FileImage), static_cast<size_t>(loadParam->FileSize),
                            0, false};
    MV1_ReadModel_Init(&l->RModel);
    int handle = -1;
    if (build(l)) {
        handle = MV1_ReadModel_ConvertToModelBase(loadParam, &l->RModel, loadParam->Directory, loadParam->FileCallbacks, async);
    }
    Memory_Free(l->MorphTables);
    MV1_LoaderFreeBoneKeys(l->Bone, l->BoneNum);
    Memory_Free(l->Bone);
    Memory_Free(l->IKInfo);
    Memory_Free(l->MLPhysicsInfo.Bodies);
    Memory_Free(l->MLPhysicsInfo.Joints);
    MV1_ReadModel_Terminate(&l->RModel);
    Memory_Free(l);
    return handle < 0 ? -1 : handle;
}

// Positions with their outline scales, normals and uvSets texture-coordinate sets for count vertices of a mesh;
// what names the arrays in the messages ("" or the morph data's word).
bool MV1_LoaderMeshArrays(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, uint32_t count, int uvSets,
                          const wchar_t* what, const wchar_t* tag);

// One motion file of a model for a loader to bake: 0 baked, else the search of its source ends.
using MV1_LOADER_BAKE_FUNC = int (*)(void* context, int motion, const void* image, int size,
                                     const MV1_VMD_MOTION_OPTIONS* options, const VEC3& gravity);

// The motion files of a load, those of the application's motion file name first, then the model's own, each
// given to bake with its number (counting over both sources) and the gravity its options choose; the images are
// released the way they were read.
void MV1_LoaderBakeMotions(const MV1_LOAD_PARAM* param, MV1_LOADER_BAKE_FUNC bake, void* context);

// The physics set filled for one motion; given to the baking only when the model's bodies are simulated into its
// motions (physics mode 0), else null.
template <typename PHYSICS>
PHYSICS* MV1_LoaderMotionPhysics(const MV1_LOAD_PARAM* param, bool made, PHYSICS* physics,
                                 const MV1_VMD_MOTION_OPTIONS* options, const VEC3& gravity)
{
    physics->Loop = options->LoopMotionFlag ? 1 : 0;
    physics->PassNum = options->LoopMotionFlag ? 3 : 1;
    physics->Gravity = gravity;
    physics->SubStepPower = param->PhysicsPrecision;
    return made && param->PhysicsMode == 0 ? physics : nullptr;
}

// The wide names the PMD and PMX loaders compare bone names with, made once per process.
const wchar_t* MV1_KneeWord();
const wchar_t* MV1_CenterBoneName();

// PMD files (HvModelLoader3.cpp): the new ModelBase handle, or -1.
int MV1_LoadPmdModel(const MV1_LOAD_PARAM* loadParam, int async);

// The pose of a PMD bone at a half-frame sample (Translate, Rotate, PhysicsOff): from its per-sample arrays for an
// IK bone, else from its motion keys through the key cursor, blended by rate towards the next sample when
// interpolate is set.
void MV1_PMD_SetBonePoseAtFrame(PMD_READ_BONE_INFO* bone, int sample, int pass, int lastSample, int interpolate,
                                float rate);
// Local matrices from the poses (or the rest poses), then world matrices parent first; keepIK leaves the IK bones'
// matrices as they are.
void MV1_PMD_UpdateBoneMatrices(PMD_READ_BONE_INFO* bones, int count, int useInitial, int keepIK);
// Every IK entry of the list by cyclic coordinate descent, with the step limit and the knee rule.
void MV1_PMD_SolveIK(PMD_READ_BONE_INFO* bones, PMD_READ_IK_INFO* first);
// The camera keys of a motion as the animation of a new top frame of that name, one key per whole frame:
// 0 (also without camera keys), or -1 with a message.
int MV1_VMD_SetupCameraAnimation(const VMD_READ_INFO* info, MV1_READ_MODEL* model, const wchar_t* frameName,
                                 MV1_READ_ANIMSET* set);
// A VMD file alone as a model: its camera animation in the set "Anim000" (the last of the built-in readers).
int MV1_LoadVmdAsModel(const MV1_LOAD_PARAM* loadParam, int async);

// One VMD motion baked into a new animation set of the model named name (HvModelLoaderBake.cpp): the bones'
// keys sampled every half frame, IK solved on them, the rigid bodies of the physics set (null: none) simulated,
// keys per whole frame unless halfFrameKeys, matrix keys for simulated bones and bones moved through an IK
// parent, morph weights as shape keys. 0, or -1 with a message (what was added stays in the model).
int MV1_PMD_BakeVmdMotion(uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, const char* name,
                          int loop, int noPhysics, PMD_READ_BONE_INFO* bones, int boneNum, PMD_READ_IK_INFO* ik,
                          MV1_PMD_PHYSICS* physics, uint8_t halfFrameKeys);

// The state of the MQO text reader: the text, its code page and the next byte.
struct MQO_MODEL {
    int CharCode;
    const uint8_t* Data;
    int DataSize;
    const uint8_t* Pos;
};

// MQO files (HvModelLoader2.cpp): the new ModelBase handle, or -1.
int MV1_LoadMqoModel(const MV1_LOAD_PARAM* loadParam, int async);
int MV1_MQO_SkipSpace(MQO_MODEL* model, int lineMode);
int MV1_MQO_ReadWord(MQO_MODEL* model, char* buffer, int size);
int MV1_MQO_ReadInt(MQO_MODEL* model);
float MV1_MQO_ReadFloat(MQO_MODEL* model);
int MV1_MQO_ReadString(MQO_MODEL* model, char* buffer, int size);
int MV1_MQO_SkipChunk(MQO_MODEL* model);

} // namespace Harvo

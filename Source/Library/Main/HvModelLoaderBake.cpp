// VMD motion baking of PMD and PMX models, written once for both: one motion
// sampled every half frame into translation and rotation key sets of the
// bones it names, the IK chains solved on the sampled poses and recorded into
// the keys of their bones (PMX grant bones with their grant parents' share),
// the rigid bodies simulated while it plays, matrix keys for the bones they
// drive and for bones moved through an IK parent, keys thinned to whole
// frames where they start at frame 0, and the morph weights as shape keys;
// all of it as one new animation set of the intermediate model. No state.
// Calls: HvModel, HvModelLoader3, HvModelLoader4, HvModelLoaderPose.h,
// HvModelLoaderVMD, HvModelLoaderVmdCamera, HvModelMemChain,
// HvModelPhysicsBake, HvModelReadBuild.
#include "HvModel.h"
#include "HvModelLoader.h"
#include "HvModelLoaderPose.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelMatrix.h"
#include "HvString.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

const int NAME_UNITS = 128;
const int KEY_PAIR_BYTES = 36;         // a translation and a rotation key with their times
const int WHOLE_MATRIX_KEY_BYTES = 52; // 12 floats and a time
const int MATRIX_PAIR_BYTES = 56;      // a translation, a 3 x 3 rotation and their two times

template <typename BONE, typename IKINFO, typename PHYSICS> struct BAKE {
    MV1_READ_MODEL* Model;
    VMD_READ_INFO Vmd;
    MV1_READ_ANIMSET* Set;
    BONE* Bones;
    int BoneNum;
    IKINFO* IK;
    PHYSICS* Physics;
    const wchar_t* Tag;
    uint32_t MaxFrame;
    uint32_t Motion;
    uint32_t Slots; // matrix keys per bone: one per half frame with HalfFrameKeys, else one per frame
    bool HalfFrameKeys;
    int Passes;
    int SubSteps;
    int SubStepFlag;
};

using PMD_BAKE = BAKE<PMD_READ_BONE_INFO, PMD_READ_IK_INFO, MV1_PMD_PHYSICS>;
using PMX_BAKE = BAKE<PMX_READ_BONE_INFO, PMX_READ_IK_INFO, MV1_PMX_PHYSICS>;

// ---- Where the formats differ: PMX grant bones are posed like IK bones and record their grant parents' share.

bool ArrayPosed(const PMD_READ_BONE_INFO* bone)
{
    return bone->IK != 0;
}

bool ArrayPosed(const PMX_READ_BONE_INFO* bone)
{
    return bone->IK != 0 || bone->Grant != 0;
}

void Pose(PMD_READ_BONE_INFO* bone, int m, int pass, int last, int interpolate, float f)
{
    MV1_PMD_SetBonePoseAtFrame(bone, m, pass, last, interpolate, f);
}

void Pose(PMX_READ_BONE_INFO* bone, int m, int pass, int last, int interpolate, float f)
{
    MV1_PMX_SetBonePoseAtFrame(bone, m, pass, last, interpolate, f);
}

void Update(PMD_READ_BONE_INFO* bones, int count, int keepIK)
{
    MV1_PMD_UpdateBoneMatrices(bones, count, 0, keepIK);
}

void Update(PMX_READ_BONE_INFO* bones, int count, int keepIK)
{
    MV1_PMX_UpdateBoneMatrices(bones, count, 0, keepIK);
}

void Solve(PMD_READ_BONE_INFO* bones, PMD_READ_IK_INFO* ik)
{
    MV1_PMD_SolveIK(bones, ik);
}

void Solve(PMX_READ_BONE_INFO* bones, PMX_READ_IK_INFO* ik)
{
    MV1_PMX_SolveIK(bones, ik);
}

// On a half frame that needs no IK: which bones take a new pose, and whether the IK bones keep their matrices.
bool ShortcutPoses(const PMD_READ_BONE_INFO* bone, bool hasIK)
{
    return hasIK && !bone->IK;
}

bool ShortcutPoses(const PMX_READ_BONE_INFO* bone, bool)
{
    return !bone->IK && !bone->Grant;
}

int ShortcutKeep(const PMD_READ_BONE_INFO*, bool hasIK)
{
    return hasIK ? 1 : 0;
}

int ShortcutKeep(const PMX_READ_BONE_INFO*, bool)
{
    return 1;
}

void RecordPose(PMD_BAKE*, PMD_READ_BONE_INFO* bone, uint32_t m)
{
    bone->KeyPos[m] = bone->SaveTranslate;
    bone->KeyRot[m] = bone->SaveRotate;
}

// The end of a grant chain from bone: grant parents followed while they take the same kind of grant. A parent
// outside the bones, one naming itself, or a walk longer than the bones (a loop) ends it.
const PMX_READ_BONE_INFO* GrantTarget(const PMX_BAKE* b, const PMX_READ_BONE_INFO* bone, bool move)
{
    auto takes = [move](const PMX_READ_BONE_INFO* x) { return move ? x->Base->MoveGrant : x->Base->RotateGrant; };
    auto parentOf = [b](const PMX_READ_BONE_INFO* x) -> const PMX_READ_BONE_INFO* {
        int32_t p = x->Base->GrantParent;
        return p >= 0 && p < b->BoneNum ? &b->Bones[p] : nullptr;
    };
    const PMX_READ_BONE_INFO* target = parentOf(bone);
    for (int steps = 0; target != nullptr && takes(target) && steps < b->BoneNum; steps++) {
        const PMX_READ_BONE_INFO* next = parentOf(target);
        if (next == nullptr || next == target) break;
        target = next;
    }
    return target;
}

void RecordPose(PMX_BAKE* b, PMX_READ_BONE_INFO* bone, uint32_t m)
{
    bone->KeyPos[m] = bone->SaveTranslate;
    bone->KeyRot[m] = bone->SaveRotate;
    if (!bone->Grant) return;
    float rate = bone->Base->GrantRate;
    const PMX_READ_BONE_INFO* move = bone->Base->MoveGrant ? GrantTarget(b, bone, true) : nullptr;
    if (move != nullptr) {
        bone->KeyPos[m] = rate == 1.0f ? move->SaveTranslate
                                       : Vec3Add(bone->SaveTranslate, Vec3Scale(Vec3Sub(move->SaveTranslate, bone->SaveTranslate), rate));
    }
    const PMX_READ_BONE_INFO* turn = bone->Base->RotateGrant ? GrantTarget(b, bone, false) : nullptr;
    if (turn != nullptr) {
        if (rate == 1.0f) bone->KeyRot[m] = turn->SaveRotate;
        else MV1_QuaternionSlerp(&bone->SaveRotate, &turn->SaveRotate, rate, &bone->KeyRot[m]);
    }
}

int PhysicsSetup(MV1_PMD_PHYSICS* p, int mode) { return MV1_PMDPhysics_Setup(p, mode); }
int PhysicsSetup(MV1_PMX_PHYSICS* p, int mode) { return MV1_PMXPhysics_Setup(p, mode); }
int PhysicsStep(MV1_PMD_PHYSICS* p, int m, int l, uint8_t h, int e, int n) { return MV1_PMDPhysics_Step(p, m, l, h, e, n); }
int PhysicsStep(MV1_PMX_PHYSICS* p, int m, int l, uint8_t h, int e, int n) { return MV1_PMXPhysics_Step(p, m, l, h, e, n); }
int FollowsBone(const MV1_PMD_PHYSICS* p, int i) { return MV1_PMDPhysics_BodyFollowsBone(p, i); }
int FollowsBone(const MV1_PMX_PHYSICS* p, int i) { return MV1_PMXPhysics_BodyFollowsBone(p, i); }
int PhysicsRelease(MV1_PMD_PHYSICS* p) { return MV1_PMDPhysics_Release(p); }
int PhysicsRelease(MV1_PMX_PHYSICS* p) { return MV1_PMXPhysics_Release(p); }

MV1_READ_ANIMSET* AddSet(MV1_READ_MODEL* model, const char* name)
{
    return MV1_ReadModel_AddAnimSet(model, name);
}

MV1_READ_ANIMSET* AddSet(MV1_READ_MODEL* model, const wchar_t* name)
{
    return MV1_ReadModel_AddAnimSetW(model, name);
}

// ---- The bake, once for both formats.

template <typename B> bool Fail(const B* b, const wchar_t* text)
{
    Log_AddFormatW(L"%s Load Error : %s", b->Tag, text);
    return false;
}

template <typename T, typename B> T* ChainArray(B* b, uint64_t count, const wchar_t* message)
{
    T* array = static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1), &b->Model->MemChain, HV_HERE));
    if (array == nullptr) Fail(b, message);
    return array;
}

MV1_READ_FRAME* FrameNamed(MV1_READ_MODEL* model, const char* name932)
{
    char name[sizeof(VMD_READ_NODE_INFO::Name) + 1] = {};
    std::memcpy(name, name932, sizeof(VMD_READ_NODE_INFO::Name));
    wchar_t wide[NAME_UNITS] = {};
    CharCode_ConvertString(name, -1, CHAR_CODE_CP932, wide, sizeof wide, CharCode_GetWCharCode());
    for (MV1_READ_FRAME* f = model->FrameFirst; f != nullptr; f = f->Next) {
        if (f->NameW != nullptr && String_CompareW(f->NameW, wide) == 0) return f;
    }
    return nullptr;
}

// The translation and rotation key sets of a bone's animation with num keys each, and its arrays.
template <typename B, typename BONE>
bool AddBoneKeySets(B* b, BONE* bone, uint32_t num, float totalTime, bool physicsOff, const wchar_t* keySetMessage,
                    const wchar_t* rotationMessage)
{
    MV1_READ_KEYSET* pos = MV1_ReadModel_AddKeySet(b->Model, bone->Anim);
    if (pos == nullptr) return Fail(b, keySetMessage);
    MV1_READ_KEYSET* rot = MV1_ReadModel_AddKeySet(b->Model, bone->Anim);
    if (rot == nullptr) return Fail(b, rotationMessage);
    pos->Type = MV1_ANIMKEY_TYPE_VECTOR;
    pos->DataType = MV1_ANIMKEY_DATATYPE_TRANSLATE;
    rot->Type = MV1_ANIMKEY_TYPE_QUATERNION_VMD;
    rot->DataType = MV1_ANIMKEY_DATATYPE_ROTATE;
    pos->TotalTime = rot->TotalTime = totalTime;
    pos->Num = rot->Num = static_cast<int>(num);
    const wchar_t* timeMessage = L"アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n";
    const wchar_t* keyMessage = L"アニメーションキーを格納するメモリ領域の確保に失敗しました\n";
    bone->KeyPosTime = ChainArray<float>(b, num, timeMessage);
    bone->KeyPos = bone->KeyPosTime != nullptr ? ChainArray<VEC3>(b, num, keyMessage) : nullptr;
    bone->KeyRotTime = bone->KeyPos != nullptr ? ChainArray<float>(b, num, timeMessage) : nullptr;
    bone->KeyRot = bone->KeyRotTime != nullptr ? ChainArray<VEC4>(b, num, keyMessage) : nullptr;
    bone->KeyPhysicsOff = nullptr;
    if (bone->KeyRot == nullptr) return false;
    if (physicsOff && (bone->KeyPhysicsOff = ChainArray<float>(b, num, keyMessage)) == nullptr) return false;
    pos->KeyTime = bone->KeyPosTime;
    pos->KeyData = bone->KeyPos;
    rot->KeyTime = bone->KeyRotTime;
    rot->KeyData = bone->KeyRot;
    b->Model->KeyDataSize += KEY_PAIR_BYTES * static_cast<int>(num);
    return true;
}

// Writes samples through the five cursors of a bone's key arrays.
struct SAMPLE_WRITER {
    MV1_LOADER_BONE* Bone;
    uint32_t At;
    uint32_t Num;
    void Put(float time, const VEC3& pos, const VEC4& rot, float physicsOff)
    {
        if (At >= Num) return;
        Bone->KeyPosTime[At] = Bone->KeyRotTime[At] = time;
        Bone->KeyPos[At] = pos;
        Bone->KeyRot[At] = rot;
        Bone->KeyPhysicsOff[At] = physicsOff;
        At++;
    }
    void Mark(VMD_READ_KEY_INFO* key)
    {
        uint32_t at = At < Num ? At : Num - 1;
        key->BakedPos = Bone->KeyPos + at;
        key->BakedRot = Bone->KeyRot + at;
        key->BakedPhysicsOff = Bone->KeyPhysicsOff + at;
    }
};

VEC3 KeyPosition(const VMD_READ_KEY_INFO* k, const MV1_READ_FRAME* frame)
{
    return Vec3Add(k->Position, frame->Translate);
}

VEC4 KeyRotation(const VMD_READ_KEY_INFO* k)
{
    VEC4 q;
    MV1_VMD_NormalizeQuaternion(&q, &k->Quaternion);
    return q;
}

float KeyPhysicsOff(const VMD_READ_KEY_INFO* k)
{
    return k->PhysicsOff ? 1.0f : 0.0f;
}

float Eased(const VMD_READ_KEY_INFO* key, int curve, float rate)
{
    float out = rate;
    const float* c = key->Curve[curve];
    MV1_VMD_EvalBezierCurve(&key->Linear[curve], &rate, &out, &c[0], &c[2], &c[1], &c[3]);
    return out;
}

// The samples of one node: one per half frame from its first key to its last (from 0 to 2M for a bone posed from
// its arrays).
void SampleNode(MV1_LOADER_BONE* bone, bool arrays, const VMD_READ_NODE_INFO* node, uint32_t num)
{
    SAMPLE_WRITER w{bone, 0, num};
    const MV1_READ_FRAME* frame = bone->Frame;
    VMD_READ_KEY_INFO* first = node->FirstKey;
    if (first->Next == nullptr) {
        if (!arrays) w.Mark(first);
        for (uint32_t k = 0; k < num; k++) {
            w.Put(arrays ? k * 0.5f : static_cast<float>(first->Frame), KeyPosition(first, frame), KeyRotation(first),
                  KeyPhysicsOff(first));
        }
        return;
    }
    if (arrays) {
        for (uint32_t k = 0; k < 2 * first->Frame; k++) {
            w.Put(static_cast<float>(first->Frame), KeyPosition(first, frame), KeyRotation(first), KeyPhysicsOff(first));
        }
    }
    VMD_READ_KEY_INFO* last = first;
    for (VMD_READ_KEY_INFO* key = first->Next; key != nullptr; key = key->Next) {
        VMD_READ_KEY_INFO* prev = key->Prev;
        w.Mark(prev);
        VEC3 p0 = prev->Position, p1 = key->Position;
        for (uint32_t k = 2 * prev->Frame; k < 2 * key->Frame; k++) {
            float t = k * 0.5f;
            float rate = (t - prev->Frame) / static_cast<float>(key->Frame - prev->Frame);
            VEC3 pos{p0.x + (p1.x - p0.x) * Eased(key, 0, rate), p0.y + (p1.y - p0.y) * Eased(key, 1, rate),
                     p0.z + (p1.z - p0.z) * Eased(key, 2, rate)};
            VEC4 rot;
            MV1_QuaternionSlerp(&prev->Quaternion, &key->Quaternion, Eased(key, 3, rate), &rot);
            float off = KeyPhysicsOff(prev) + (KeyPhysicsOff(key) - KeyPhysicsOff(prev)) * Eased(key, 0, rate);
            w.Put(t, Vec3Add(pos, frame->Translate), rot, off);
        }
        last = key;
    }
    w.Mark(last);
    w.Put(static_cast<float>(last->Frame), KeyPosition(last, frame), KeyRotation(last), KeyPhysicsOff(last));
    // A bone posed from its arrays has a sample for every half frame: the last one repeats to the end.
    while (arrays && w.At > 0 && w.At < num) {
        uint32_t k = w.At;
        w.Put(k * 0.5f, bone->KeyPos[k - 1], bone->KeyRot[k - 1], bone->KeyPhysicsOff[k - 1]);
    }
}

template <typename B> bool BakeNodes(B* b)
{
    for (uint32_t n = 0; n < b->Vmd.NodeCount; n++) {
        VMD_READ_NODE_INFO* node = &b->Vmd.Node[n];
        MV1_READ_FRAME* frame = FrameNamed(b->Model, node->Name);
        if (frame == nullptr || frame->LoaderData == nullptr || node->FirstKey == nullptr) continue;
        auto* bone = static_cast<decltype(b->Bones)>(frame->LoaderData);
        bool arrays = ArrayPosed(bone);
        bone->Anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
        if (bone->Anim == nullptr) return Fail(b, L"アニメーションの追加に失敗しました\n");
        bone->Anim->TargetFrameIndex = frame->Index;
        bone->Anim->MaxTime = static_cast<float>(arrays ? b->MaxFrame : node->MaxFrame);
        bone->VmdNode = node;
        uint32_t num = arrays ? 2 * b->MaxFrame + 1 : 2 * (node->MaxFrame - node->MinFrame) + 1;
        if (!AddBoneKeySets(b, bone, num, static_cast<float>(node->MaxFrame), true,
                            L"アニメーション座標キーセットの追加に失敗しました\n",
                            L"アニメーション回転キーセットの追加に失敗しました\n")) {
            return false;
        }
        SampleNode(bone, arrays, node, num);
    }
    return true;
}

// A looping motion's buffer starts zeroed: its keys are written from the third pass on.
template <typename B> MAT4* MatrixBuffer(B* b, bool zero)
{
    MAT4* keys = static_cast<MAT4*>(Memory_Alloc(sizeof(MAT4) * b->Slots, HV_HERE));
    if (keys == nullptr) Fail(b, L"アニメーション行列キーを格納するメモリ領域の確保に失敗しました\n");
    else if (zero) Memory_Fill(keys, 0, sizeof(MAT4) * b->Slots);
    return keys;
}

template <typename B> bool PrepareBones(B* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        auto* bone = &b->Bones[i];
        bone->PhysicsOff = 0.0f;
        bone->RestPoseOnly = 0;
        if (bone->Anim != nullptr) {
            bone->VmdKey = bone->VmdNode->FirstKey;
        } else if (!ArrayPosed(bone)) {
            bone->Translate = bone->Frame->Translate;
            bone->Rotate = VEC4{0, 0, 0, 1};
        } else {
            bone->RestPoseOnly = 1;
            bone->Anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
            if (bone->Anim == nullptr) return Fail(b, L"アニメーションの追加に失敗しました\n");
            bone->Anim->TargetFrameIndex = bone->Frame->Index;
            bone->Anim->MaxTime = static_cast<float>(b->MaxFrame);
            const wchar_t* message = L"アニメーションキーセットの追加に失敗しました\n";
            if (!AddBoneKeySets(b, bone, 2 * b->MaxFrame + 1, static_cast<float>(b->MaxFrame), false, message, message)) {
                return false;
            }
        }
        if (bone->ParentIK && (bone->LocalMatrixKeys = MatrixBuffer(b, false)) == nullptr) return false;
        if (b->Physics != nullptr && bone->HasRigidBody &&
            (bone->PhysicsMatrixKeys = MatrixBuffer(b, b->Physics->Loop != 0)) == nullptr) {
            return false;
        }
    }
    return true;
}

template <typename B> void SaveBones(B* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        auto* bone = &b->Bones[i];
        bone->SaveTranslate = bone->Translate;
        bone->SaveRotate = bone->Rotate;
        bone->SaveWorldMatrix = bone->WorldMatrix;
    }
}

// The pass-0 record of half frame m: the poses of the bones posed from their arrays, and the local matrices of the
// bones moved through an IK parent.
template <typename B> void Record(B* b, uint32_t m, bool shortcut)
{
    for (int i = 0; i < b->BoneNum; i++) {
        auto* bone = &b->Bones[i];
        if (ArrayPosed(bone)) bone->KeyPosTime[m] = bone->KeyRotTime[m] = m * 0.5f;
    }
    if (shortcut) return;
    bool matrices = b->HalfFrameKeys || (m & 1) == 0;
    uint32_t slot = b->HalfFrameKeys ? m : m / 2;
    for (int i = 0; i < b->BoneNum; i++) {
        auto* bone = &b->Bones[i];
        if (ArrayPosed(bone)) {
            RecordPose(b, bone, m);
        } else if (bone->ParentIK && matrices) {
            const auto* parent = MV1_LoaderParentBone(bone);
            if (parent == nullptr) {
                bone->LocalMatrixKeys[slot] = bone->SaveWorldMatrix;
                continue;
            }
            MAT4 InvParentBoneLWM;
            MV1_VMD_InvertRigidMatrix(&parent->SaveWorldMatrix, &InvParentBoneLWM);
            MV1_VMD_MultiplyAffineMatrix(&bone->LocalMatrixKeys[slot], bone->SaveWorldMatrix, InvParentBoneLWM);
        }
    }
}

// Every pass over the half frames: pose, matrices, IK (pass 0) and physics per sub-step, then the pass-0 record.
template <typename B> void SampleAll(B* b)
{
    uint32_t last = 2 * b->MaxFrame;
    bool hasIK = b->IK != nullptr;
    float fraction = 1.0f / static_cast<float>(b->SubSteps);
    for (int l = 0; l < b->Passes; l++) {
        for (int i = 0; i < b->BoneNum; i++) {
            auto* bone = &b->Bones[i];
            if (bone->Anim != nullptr && !ArrayPosed(bone)) bone->VmdKey = bone->VmdNode->FirstKey;
        }
        for (uint32_t m = 0; m <= last; m++) {
            // Keys kept per whole frame need no IK on odd half frames.
            bool shortcut = (m & 1) != 0 && !b->HalfFrameKeys && !b->SubStepFlag;
            float f = 0.0f;
            for (int s = 0; s < b->SubSteps; s++, f += fraction) {
                int interpolate = s == 0 ? 0 : b->SubStepFlag;
                for (int i = 0; i < b->BoneNum; i++) {
                    auto* bone = &b->Bones[i];
                    if (!shortcut || ShortcutPoses(bone, hasIK)) Pose(bone, static_cast<int>(m), l, static_cast<int>(last), interpolate, f);
                }
                Update(b->Bones, b->BoneNum, shortcut ? ShortcutKeep(b->Bones, hasIK) : 0);
                if (!shortcut && l == 0 && hasIK) Solve(b->Bones, b->IK);
                if (b->Physics != nullptr) {
                    for (int i = 0; i < b->BoneNum; i++) b->Bones[i].AnimMatrixSaved = 0;
                    PhysicsStep(b->Physics, static_cast<int>(m), l, b->HalfFrameKeys ? 1 : 0, interpolate, b->SubSteps);
                }
                if (s == 0) SaveBones(b);
            }
            if (l == 0) Record(b, m, shortcut);
        }
    }
}

// Key o of a matrix-key set: its time and the rows of its matrix.
template <typename B> float SlotTime(const B* b, int o)
{
    return b->HalfFrameKeys ? o * 0.5f : static_cast<float>(o);
}

// A new animation of the bone with one whole-transform key per slot.
template <typename B, typename BONE> bool AddWholeTransformKeys(B* b, BONE* bone, const MAT4* keys)
{
    MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
    if (anim == nullptr) return Fail(b, L"行列アニメーションの追加に失敗しました\n");
    anim->TargetFrameIndex = bone->Frame->Index;
    anim->MaxTime = static_cast<float>(b->MaxFrame);
    MV1_READ_KEYSET* set = MV1_ReadModel_AddKeySet(b->Model, anim);
    if (set == nullptr) return Fail(b, L"行列アニメーションキーセットの追加に失敗しました\n");
    set->Type = MV1_ANIMKEY_TYPE_MATRIX4X4C;
    set->DataType = MV1_ANIMKEY_DATATYPE_MATRIX4X4C;
    set->TimeType = 1;
    set->TotalTime = static_cast<float>(b->MaxFrame);
    set->Num = static_cast<int>(b->Slots);
    set->KeyTime = ChainArray<float>(b, b->Slots, L"行列アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n");
    if (set->KeyTime == nullptr) return false;
    float* values = ChainArray<float>(b, 12ull * b->Slots, L"行列アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
    if (values == nullptr) return false;
    set->KeyData = values;
    b->Model->KeyDataSize += WHOLE_MATRIX_KEY_BYTES * static_cast<int>(b->Slots);
    for (int o = 0; o < set->Num; o++) {
        set->KeyTime[o] = SlotTime(b, o);
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 3; c++) values[12 * o + 3 * r + c] = keys[o].m[r][c];
        }
    }
    bone->Anim = anim;
    return true;
}

// The bone's translation and rotation keys become one translation and one 3 x 3 rotation key per slot.
template <typename B, typename BONE> bool ConvertToMatrixKeys(B* b, BONE* bone, const MAT4* keys)
{
    MV1_READ_ANIM* anim = bone->Anim;
    if (anim->KeySetNum < 2) return true;
    MV1_READ_KEYSET* first = anim->KeySetFirst;
    MV1_READ_KEYSET* pos = first->Type == MV1_ANIMKEY_TYPE_VECTOR ? first : first->Next;
    MV1_READ_KEYSET* rot = pos == first ? first->Next : first;
    float* rotation = ChainArray<float>(b, 9ull * b->Slots, L"行列アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
    if (rotation == nullptr) return false;
    // Arrays of a key per half frame are large enough for the new keys.
    if (first->Num != static_cast<int>(2 * b->MaxFrame + 1)) {
        VEC3* values = ChainArray<VEC3>(b, b->Slots, L"座標アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
        if (values == nullptr) return false;
        pos->KeyData = values;
        const wchar_t* timeMessage = L"アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n";
        if ((pos->KeyTime = ChainArray<float>(b, b->Slots, timeMessage)) == nullptr) return false;
        if ((rot->KeyTime = ChainArray<float>(b, b->Slots, timeMessage)) == nullptr) return false;
    }
    b->Model->KeyDataSize += MATRIX_PAIR_BYTES * static_cast<int>(b->Slots) - KEY_PAIR_BYTES * first->Num;
    pos->Num = rot->Num = static_cast<int>(b->Slots);
    rot->Type = MV1_ANIMKEY_TYPE_MATRIX3X3;
    rot->DataType = MV1_ANIMKEY_DATATYPE_MATRIX3X3;
    rot->KeyData = rotation;
    VEC3* translation = static_cast<VEC3*>(pos->KeyData);
    for (int o = 0; o < pos->Num; o++) {
        pos->KeyTime[o] = rot->KeyTime[o] = SlotTime(b, o);
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) rotation[9 * o + 3 * r + c] = keys[o].m[r][c];
        }
        translation[o] = VEC3{keys[o].m[3][0], keys[o].m[3][1], keys[o].m[3][2]};
    }
    return true;
}

template <typename B> bool Simulated(const B* b, int bone)
{
    const auto* x = &b->Bones[bone];
    return b->Physics != nullptr && x->HasRigidBody && !FollowsBone(b->Physics, x->RigidBodyIndex);
}

// Matrix keys of the bones the simulated bodies drive, then of the bones moved through an IK parent.
template <typename B> bool MakeMatrixKeys(B* b)
{
    for (int i = 0; b->Physics != nullptr && i < b->Physics->BodyNum; i++) {
        if (FollowsBone(b->Physics, i)) continue;
        auto* bone = b->Physics->Bodies[i].Bone;
        bool ok = bone->Anim == nullptr || bone->PhysicsKeysDone ? AddWholeTransformKeys(b, bone, bone->PhysicsMatrixKeys)
                                                                 : ConvertToMatrixKeys(b, bone, bone->PhysicsMatrixKeys);
        if (!ok) return false;
        bone->PhysicsKeysDone = 1;
    }
    for (int i = 0; i < b->BoneNum; i++) {
        auto* bone = &b->Bones[i];
        if (!bone->ParentIK || bone->HasRigidBody) continue;
        bool ok = bone->Anim == nullptr ? AddWholeTransformKeys(b, bone, bone->LocalMatrixKeys)
                                        : ConvertToMatrixKeys(b, bone, bone->LocalMatrixKeys);
        if (!ok) return false;
    }
    return true;
}

// Keys made every half frame from frame 0 become one key per frame.
template <typename B> void ThinKeys(B* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        MV1_READ_ANIM* anim = b->Bones[i].Anim;
        if (anim == nullptr || anim->KeySetNum < 2 || b->Bones[i].ParentIK || Simulated(b, i)) continue;
        MV1_READ_KEYSET* first = anim->KeySetFirst;
        MV1_READ_KEYSET* second = first->Next;
        MV1_READ_KEYSET* pos = first->Type == MV1_ANIMKEY_TYPE_VECTOR ? first : second;
        MV1_READ_KEYSET* rot = pos == first ? second : first;
        int n = pos->Num;
        if (n != rot->Num || n == 1 || (n & 1) == 0) continue;
        bool halves = true;
        for (int o = 0; o < n && halves; o++) {
            halves = Math_FloatToInt(rot->KeyTime[o] * 2.0f) == o && Math_FloatToInt(pos->KeyTime[o] * 2.0f) == o;
        }
        if (!halves) continue;
        int kept = n / 2 + 1;
        VEC3* p = static_cast<VEC3*>(pos->KeyData);
        VEC4* r = static_cast<VEC4*>(rot->KeyData);
        for (int o = 0; o < kept; o++) {
            p[o] = p[2 * o];
            r[o] = r[2 * o];
            pos->KeyTime[o] = rot->KeyTime[o] = static_cast<float>(o);
        }
        pos->Num = rot->Num = kept;
        b->Model->KeyDataSize += KEY_PAIR_BYTES * (kept - n);
    }
}

template <typename B> bool BakeMorphs(B* b)
{
    if (b->Vmd.FaceNodeCount == 0) return true;
    MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
    if (anim == nullptr) return Fail(b, L"アニメーションの追加に失敗しました\n");
    anim->TargetFrameIndex = 0;
    anim->MaxTime = 0.0f;
    MV1_READ_FRAME* frame = b->Model->FrameFirst;
    for (uint32_t n = 0; frame != nullptr && n < b->Vmd.FaceNodeCount; n++) {
        const VMD_READ_FACE_INFO* node = &b->Vmd.FaceNode[n];
        char name[sizeof node->Name + 1] = {};
        std::memcpy(name, node->Name, sizeof node->Name);
        wchar_t wide[NAME_UNITS] = {};
        CharCode_ConvertString(name, -1, CHAR_CODE_CP932, wide, sizeof wide, CharCode_GetWCharCode());
        int index = 0;
        MV1_READ_SHAPE* shape = frame->ShapeFirst;
        for (; shape != nullptr && String_CompareW(shape->NameW, wide) != 0; shape = shape->NextInFrame) index++;
        if (shape == nullptr) continue;
        if (static_cast<float>(node->MaxFrame) > anim->MaxTime) anim->MaxTime = static_cast<float>(node->MaxFrame);
        MV1_READ_KEYSET* keys = MV1_ReadModel_AddKeySet(b->Model, anim);
        if (keys == nullptr) return Fail(b, L"アニメーション表情キーセットの追加に失敗しました\n");
        keys->Type = MV1_ANIMKEY_TYPE_LINEAR;
        keys->DataType = MV1_ANIMKEY_DATATYPE_SHAPE;
        keys->TargetShapeIndex = index;
        keys->TotalTime = static_cast<float>(node->MaxFrame);
        keys->Num = static_cast<int>(node->KeyCount);
        keys->KeyTime = ChainArray<float>(b, node->KeyCount, L"アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n");
        if (keys->KeyTime == nullptr) return false;
        float* weights = ChainArray<float>(b, node->KeyCount, L"アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
        if (weights == nullptr) return false;
        keys->KeyData = weights;
        b->Model->KeyDataSize += 8 * static_cast<int>(node->KeyCount);
        uint32_t k = 0;
        for (const VMD_READ_FACE_KEY_INFO* key = node->FirstKey; key != nullptr && k < node->KeyCount; key = key->Next, k++) {
            keys->KeyTime[k] = static_cast<float>(key->Frame);
            weights[k] = key->Weight;
        }
    }
    return true;
}

// Passes, sub-steps and the sub-step flag: one of each without physics; a looping motion runs its passes to reach
// a steady cycle.
template <typename B> void SetLoopParameters(B* b)
{
    b->Passes = 1;
    b->SubSteps = 1;
    b->SubStepFlag = 0;
    if (b->Physics == nullptr) return;
    if (b->Physics->Loop) b->Passes = b->Physics->PassNum;
    b->Physics->FrameCount = static_cast<int>(2 * b->MaxFrame + 1);
    int shift = b->Physics->SubStepPower;
    b->SubStepFlag = shift != 0 ? 1 : 0;
    b->SubSteps = 1 << shift;
}

template <typename B, typename NAME> bool Bake(B* b, NAME name, int loop)
{
    b->Set = AddSet(b->Model, name);
    if (b->Set == nullptr) return Fail(b, L"アニメーションセットの追加に失敗しました\n");
    b->Set->StartTime = 0.0f;
    b->Set->MaxTime = static_cast<float>(b->MaxFrame);
    b->Set->OptionWord3 = loop != 0 ? 1 : 0;
    for (int i = 0; i < b->BoneNum; i++) {
        b->Bones[i].Anim = nullptr;
        b->Bones[i].VmdNode = nullptr;
    }
    if (!BakeNodes(b)) return false;
    wchar_t camera[256];
    String_FormatBoundedW(camera, sizeof camera / sizeof camera[0], L"Camera%03d", static_cast<int>(b->Motion));
    if (MV1_VMD_SetupCameraAnimation(&b->Vmd, b->Model, camera, b->Set) < 0) return false;
    if (b->Bones == nullptr) return true;
    if (!PrepareBones(b)) return false;
    SetLoopParameters(b);
    SampleAll(b);
    if (!MakeMatrixKeys(b)) return false;
    if (!b->HalfFrameKeys) ThinKeys(b);
    return BakeMorphs(b);
}

template <typename BONE, typename IKINFO, typename PHYSICS, typename NAME>
int BakeMotion(const wchar_t* tag, uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, NAME name,
               int loop, int noPhysics, BONE* bones, int boneNum, IKINFO* ik, PHYSICS* physics, uint8_t halfFrameKeys)
{
    BAKE<BONE, IKINFO, PHYSICS> b = {};
    b.Tag = tag;
    // With the no-physics flag, a filter of names to leave out leaves out the whole physics.
    if (noPhysics && MV1_PhysicsNameFilterMode() == 0) physics = nullptr;
    if (MV1_VMD_ReadData(&b.Vmd, image, size) < 0) return -1;
    b.Model = model;
    b.Bones = boneNum > 0 ? bones : nullptr;
    b.BoneNum = b.Bones != nullptr ? boneNum : 0;
    b.IK = ik;
    b.Physics = b.Bones != nullptr ? physics : nullptr;
    b.MaxFrame = b.Vmd.MaxFrame;
    b.Motion = motion;
    b.HalfFrameKeys = halfFrameKeys != 0;
    b.Slots = b.HalfFrameKeys ? 2 * b.MaxFrame + 1 : b.MaxFrame + 1;
    if (b.Physics != nullptr) PhysicsSetup(b.Physics, noPhysics);
    // A bake that fails half-way (memory running out) leaves key sets without keys, which would make the whole
    // model fail to convert: what it added is taken back and the model goes on without the motion.
    const MV1_READ_ANIM_MARK mark = MV1_ReadModel_MarkAnimations(model);
    bool ok = Bake(&b, name, loop);
    if (!ok) MV1_ReadModel_RollBackAnimations(model, mark);
    MV1_VMD_TerminateReadData(&b.Vmd);
    if (b.Physics != nullptr) PhysicsRelease(b.Physics);
    MV1_LoaderFreeBoneKeys(b.Bones, static_cast<uint32_t>(b.BoneNum));
    return ok ? 0 : -1;
}

} // namespace

int MV1_PMD_BakeVmdMotion(uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, const char* name, int loop,
                          int noPhysics, PMD_READ_BONE_INFO* bones, int boneNum, PMD_READ_IK_INFO* ik,
                          MV1_PMD_PHYSICS* physics, uint8_t halfFrameKeys)
{
    return BakeMotion(L"PMD", motion, model, image, size, name, loop, noPhysics, bones, boneNum, ik, physics, halfFrameKeys);
}

int MV1_PMX_BakeVmdMotion(uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, const wchar_t* name,
                          int loop, int noPhysics, PMX_READ_BONE_INFO* bones, int boneNum, PMX_READ_IK_INFO* ik,
                          MV1_PMX_PHYSICS* physics, uint8_t halfFrameKeys)
{
    return BakeMotion(L"PMX", motion, model, image, size, name, loop, noPhysics, bones, boneNum, ik, physics, halfFrameKeys);
}

} // namespace Harvo

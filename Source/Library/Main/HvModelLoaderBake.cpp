// VMD motion baking of PMD models: one motion sampled every half frame into
// translation and rotation key sets of the bones it names, the IK chains
// solved on the sampled poses and recorded into the keys of their bones,
// keys thinned to whole frames where they start at frame 0, and the morph
// weights as shape keys; all of it as one new animation set of the
// intermediate model. No state; calls the VMD reader, the bone pose and IK
// code and the intermediate model builder.
#include "HvModelLoader.h"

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
const int KEY_PAIR_BYTES = 36; // a translation and a rotation key with their times

struct PMD_BAKE {
    MV1_READ_MODEL* Model;
    VMD_READ_INFO Vmd;
    MV1_READ_ANIMSET* Set;
    PMD_READ_BONE_INFO* Bones;
    int BoneNum;
    PMD_READ_IK_INFO* IK;
    uint32_t MaxFrame;
    uint32_t Motion;
    bool HalfFrameKeys;
};

bool Fail(const wchar_t* text)
{
    Log_AddFormatW(L"PMD Load Error : %s", text);
    return false;
}

template <typename T> T* ChainArray(MV1_READ_MODEL* model, uint64_t count, const wchar_t* message)
{
    T* array = static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1), &model->MemChain, HV_HERE));
    if (array == nullptr) Fail(message);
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
bool AddBoneKeySets(PMD_BAKE* b, PMD_READ_BONE_INFO* bone, uint32_t num, float totalTime, bool physicsOff,
                    const wchar_t* keySetMessage, const wchar_t* rotationMessage)
{
    MV1_READ_KEYSET* pos = MV1_ReadModel_AddKeySet(b->Model, bone->Anim);
    if (pos == nullptr) return Fail(keySetMessage);
    MV1_READ_KEYSET* rot = MV1_ReadModel_AddKeySet(b->Model, bone->Anim);
    if (rot == nullptr) return Fail(rotationMessage);
    pos->Type = MV1_ANIMKEY_TYPE_VECTOR;
    pos->DataType = MV1_ANIMKEY_DATATYPE_TRANSLATE;
    rot->Type = MV1_ANIMKEY_TYPE_QUATERNION_VMD;
    rot->DataType = MV1_ANIMKEY_DATATYPE_ROTATE;
    pos->TotalTime = rot->TotalTime = totalTime;
    pos->Num = rot->Num = static_cast<int>(num);
    const wchar_t* timeMessage = L"アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n";
    const wchar_t* keyMessage = L"アニメーションキーを格納するメモリ領域の確保に失敗しました\n";
    bone->KeyPosTime = ChainArray<float>(b->Model, num, timeMessage);
    bone->KeyPos = bone->KeyPosTime != nullptr ? ChainArray<VEC3>(b->Model, num, keyMessage) : nullptr;
    bone->KeyRotTime = bone->KeyPos != nullptr ? ChainArray<float>(b->Model, num, timeMessage) : nullptr;
    bone->KeyRot = bone->KeyRotTime != nullptr ? ChainArray<VEC4>(b->Model, num, keyMessage) : nullptr;
    bone->KeyPhysicsOff = nullptr;
    if (bone->KeyRot == nullptr) return false;
    if (physicsOff && (bone->KeyPhysicsOff = ChainArray<float>(b->Model, num, keyMessage)) == nullptr) return false;
    pos->KeyTime = bone->KeyPosTime;
    pos->KeyData = bone->KeyPos;
    rot->KeyTime = bone->KeyRotTime;
    rot->KeyData = bone->KeyRot;
    b->Model->KeyDataSize += KEY_PAIR_BYTES * static_cast<int>(num);
    return true;
}

// Writes samples through the five cursors of a bone's key arrays.
struct SAMPLE_WRITER {
    PMD_READ_BONE_INFO* Bone;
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

// The samples of one node: one per half frame from its first key to its last (from 0 to 2M for an IK bone).
void SampleNode(PMD_READ_BONE_INFO* bone, const VMD_READ_NODE_INFO* node, uint32_t num)
{
    SAMPLE_WRITER w{bone, 0, num};
    const MV1_READ_FRAME* frame = bone->Frame;
    VMD_READ_KEY_INFO* first = node->FirstKey;
    if (first->Next == nullptr) {
        if (!bone->IK) w.Mark(first);
        for (uint32_t k = 0; k < num; k++) {
            w.Put(bone->IK ? k * 0.5f : static_cast<float>(first->Frame), KeyPosition(first, frame), KeyRotation(first),
                  KeyPhysicsOff(first));
        }
        return;
    }
    if (bone->IK) {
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
    // An IK bone has a sample for every half frame: the last one repeats to the end.
    while (bone->IK && w.At > 0 && w.At < num) {
        uint32_t k = w.At;
        w.Put(k * 0.5f, bone->KeyPos[k - 1], bone->KeyRot[k - 1], bone->KeyPhysicsOff[k - 1]);
    }
}

bool BakeNodes(PMD_BAKE* b)
{
    for (uint32_t n = 0; n < b->Vmd.NodeCount; n++) {
        VMD_READ_NODE_INFO* node = &b->Vmd.Node[n];
        MV1_READ_FRAME* frame = FrameNamed(b->Model, node->Name);
        if (frame == nullptr || frame->LoaderData == nullptr || node->FirstKey == nullptr) continue;
        PMD_READ_BONE_INFO* bone = static_cast<PMD_READ_BONE_INFO*>(frame->LoaderData);
        bone->Anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
        if (bone->Anim == nullptr) return Fail(L"アニメーションの追加に失敗しました\n");
        bone->Anim->TargetFrameIndex = frame->Index;
        bone->Anim->MaxTime = static_cast<float>(bone->IK ? b->MaxFrame : node->MaxFrame);
        bone->VmdNode = node;
        uint32_t num = bone->IK ? 2 * b->MaxFrame + 1 : 2 * (node->MaxFrame - node->MinFrame) + 1;
        if (!AddBoneKeySets(b, bone, num, static_cast<float>(node->MaxFrame), true,
                            L"アニメーション座標キーセットの追加に失敗しました\n",
                            L"アニメーション回転キーセットの追加に失敗しました\n")) {
            return false;
        }
        SampleNode(bone, node, num);
    }
    return true;
}

bool PrepareBones(PMD_BAKE* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        PMD_READ_BONE_INFO* bone = &b->Bones[i];
        bone->PhysicsOff = 0.0f;
        bone->RestPoseOnly = 0;
        if (bone->Anim != nullptr) {
            bone->VmdKey = bone->VmdNode->FirstKey;
            continue;
        }
        if (!bone->IK) {
            bone->Translate = bone->Frame->Translate;
            bone->Rotate = VEC4{0, 0, 0, 1};
            continue;
        }
        bone->RestPoseOnly = 1;
        bone->Anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
        if (bone->Anim == nullptr) return Fail(L"アニメーションの追加に失敗しました\n");
        bone->Anim->TargetFrameIndex = bone->Frame->Index;
        bone->Anim->MaxTime = static_cast<float>(b->MaxFrame);
        const wchar_t* message = L"アニメーションキーセットの追加に失敗しました\n";
        if (!AddBoneKeySets(b, bone, 2 * b->MaxFrame + 1, static_cast<float>(b->MaxFrame), false, message, message)) {
            return false;
        }
    }
    return true;
}

void SaveBones(PMD_BAKE* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        PMD_READ_BONE_INFO* bone = &b->Bones[i];
        bone->SaveTranslate = bone->Translate;
        bone->SaveRotate = bone->Rotate;
        bone->SaveWorldMatrix = bone->WorldMatrix;
    }
}

// One pass over the half frames: pose, matrices and IK, then the IK bones' results recorded.
void SampleAll(PMD_BAKE* b)
{
    uint32_t last = 2 * b->MaxFrame;
    for (int i = 0; i < b->BoneNum; i++) {
        if (b->Bones[i].Anim != nullptr && !b->Bones[i].IK) b->Bones[i].VmdKey = b->Bones[i].VmdNode->FirstKey;
    }
    for (uint32_t m = 0; m <= last; m++) {
        // Keys kept per whole frame need no IK on odd half frames.
        bool shortcut = (m & 1) != 0 && !b->HalfFrameKeys;
        for (int i = 0; i < b->BoneNum; i++) {
            if (!shortcut || (b->IK != nullptr && !b->Bones[i].IK)) {
                MV1_PMD_SetBonePoseAtFrame(&b->Bones[i], static_cast<int>(m), 0, static_cast<int>(last), 0, 0.0f);
            }
        }
        MV1_PMD_UpdateBoneMatrices(b->Bones, b->BoneNum, 0, shortcut && b->IK != nullptr ? 1 : 0);
        if (!shortcut && b->IK != nullptr) MV1_PMD_SolveIK(b->Bones, b->IK);
        SaveBones(b);
        for (int i = 0; i < b->BoneNum; i++) {
            PMD_READ_BONE_INFO* bone = &b->Bones[i];
            if (!bone->IK) continue;
            bone->KeyPosTime[m] = bone->KeyRotTime[m] = m * 0.5f;
            if (shortcut) continue;
            bone->KeyPos[m] = bone->SaveTranslate;
            bone->KeyRot[m] = bone->SaveRotate;
        }
    }
}

// Keys made every half frame from frame 0 become one key per frame.
void ThinKeys(PMD_BAKE* b)
{
    for (int i = 0; i < b->BoneNum; i++) {
        MV1_READ_ANIM* anim = b->Bones[i].Anim;
        if (anim == nullptr || anim->KeySetNum < 2) continue;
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

bool BakeMorphs(PMD_BAKE* b)
{
    if (b->Vmd.FaceNodeCount == 0) return true;
    MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(b->Model, b->Set);
    if (anim == nullptr) return Fail(L"アニメーションの追加に失敗しました\n");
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
        if (keys == nullptr) return Fail(L"アニメーション表情キーセットの追加に失敗しました\n");
        keys->Type = MV1_ANIMKEY_TYPE_LINEAR;
        keys->DataType = MV1_ANIMKEY_DATATYPE_SHAPE;
        keys->TargetShapeIndex = index;
        keys->TotalTime = static_cast<float>(node->MaxFrame);
        keys->Num = static_cast<int>(node->KeyCount);
        keys->KeyTime = ChainArray<float>(b->Model, node->KeyCount, L"アニメーションキータイムを格納するメモリ領域の確保に失敗しました\n");
        if (keys->KeyTime == nullptr) return false;
        float* weights = ChainArray<float>(b->Model, node->KeyCount, L"アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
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

bool Bake(PMD_BAKE* b, const char* name)
{
    b->Set = MV1_ReadModel_AddAnimSet(b->Model, name);
    if (b->Set == nullptr) return Fail(L"アニメーションセットの追加に失敗しました\n");
    b->Set->StartTime = 0.0f;
    b->Set->MaxTime = static_cast<float>(b->MaxFrame);
    for (int i = 0; i < b->BoneNum; i++) {
        b->Bones[i].Anim = nullptr;
        b->Bones[i].VmdNode = nullptr;
    }
    if (!BakeNodes(b)) return false;
    wchar_t camera[16];
    String_FormatBoundedW(camera, sizeof camera / sizeof camera[0], L"Camera%03u", b->Motion);
    if (MV1_VMD_SetupCameraAnimation(&b->Vmd, b->Model, camera, b->Set) < 0) return false;
    if (b->Bones == nullptr) return true;
    if (!PrepareBones(b)) return false;
    SampleAll(b);
    if (!b->HalfFrameKeys) ThinKeys(b);
    return BakeMorphs(b);
}

} // namespace

int MV1_PMD_BakeVmdMotion(uint32_t motion, MV1_READ_MODEL* model, const void* image, int size, const char* name, int, int,
                          PMD_READ_BONE_INFO* bones, int boneNum, PMD_READ_IK_INFO* ik, MV1_PMD_PHYSICS*,
                          uint8_t halfFrameKeys)
{
    PMD_BAKE b = {};
    if (MV1_VMD_ReadData(&b.Vmd, image, size) < 0) return -1;
    b.Model = model;
    b.Bones = boneNum > 0 ? bones : nullptr;
    b.BoneNum = b.Bones != nullptr ? boneNum : 0;
    b.IK = ik;
    b.MaxFrame = b.Vmd.MaxFrame;
    b.Motion = motion;
    b.HalfFrameKeys = halfFrameKeys != 0;
    bool ok = Bake(&b, name);
    MV1_VMD_TerminateReadData(&b.Vmd);
    return ok ? 0 : -1;
}

} // namespace Harvo

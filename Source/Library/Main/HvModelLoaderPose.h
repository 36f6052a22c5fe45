// Bone pose and IK steps the PMD and PMX motion baking share: a bone's pose at
// a half-frame sample, its local and world matrices parent first, and one CCD
// turn of an IK chain link. What differs between the formats (which bones read
// their per-sample arrays, a link's turning axis and limits) comes from the
// caller. Templates over the two working-bone records; no state.
#pragma once

#include "HvModelLoader.h"
#include "HvModelMatrix.h"
#include "HvUseCLib.h"

namespace Harvo {

template <typename BONE> BONE* MV1_LoaderParentBone(const BONE* bone)
{
    const MV1_READ_FRAME* parent = bone->Frame->Parent;
    return parent != nullptr ? static_cast<BONE*>(parent->LoaderData) : nullptr;
}

inline VEC3 MV1_LoaderRow(const MAT4& m, int r)
{
    return VEC3{m.m[r][0], m.m[r][1], m.m[r][2]};
}

template <typename BONE> void MV1_LoaderWorldFromParent(BONE* bone, const MAT4& local)
{
    const BONE* parent = MV1_LoaderParentBone(bone);
    if (parent == nullptr) {
        bone->WorldMatrix = local;
        return;
    }
    MAT4 world;
    MV1_VMD_MultiplyAffineMatrix(&world, local, parent->WorldMatrix);
    bone->WorldMatrix = world;
}

// The pose at index i of the arrays, blended towards index next by rate when interpolating.
inline void MV1_LoaderPoseFrom(MV1_LOADER_BONE* bone, const VEC3* p, const VEC4* r, const float* f, uint32_t i,
                               uint32_t next, int interpolate, float rate)
{
    if (!interpolate) {
        bone->Translate = p[i];
        bone->Rotate = r[i];
        bone->PhysicsOff = f != nullptr ? f[i] : 0.0f;
        return;
    }
    bone->Translate = Vec3Add(Vec3Scale(Vec3Sub(p[next], p[i]), rate), p[i]);
    bone->PhysicsOff = f != nullptr ? (f[next] - f[i]) * rate + f[i] : 0.0f;
    MV1_QuaternionSlerp(&r[i], &r[next], rate, &bone->Rotate);
}

// The pose of a bone at a sample: from its per-sample arrays when fromArrays (IK and, in PMX, grant bones), else
// through its key cursor.
inline void MV1_LoaderSetBonePose(MV1_LOADER_BONE* bone, bool fromArrays, int sample, int pass, int lastSample,
                                  int interpolate, float rate)
{
    if (fromArrays) {
        if (bone->RestPoseOnly && pass == 0) {
            bone->Translate = bone->Frame->Translate;
            bone->Rotate = VEC4{0, 0, 0, 1};
            bone->PhysicsOff = 0.0f;
            return;
        }
        uint32_t next = sample == lastSample ? 0 : static_cast<uint32_t>(sample) + 1;
        MV1_LoaderPoseFrom(bone, bone->KeyPos, bone->KeyRot, bone->KeyPhysicsOff, static_cast<uint32_t>(sample), next,
                           interpolate, rate);
        return;
    }
    if (bone->Anim == nullptr || bone->VmdKey == nullptr) return;
    VMD_READ_KEY_INFO* k = bone->VmdKey;
    uint32_t at = static_cast<uint32_t>(sample);
    // Keys that share a frame write no samples between them, so the cursor passes every key the sample has reached:
    // left on one of them, it would read samples past the node's last key.
    while (k->Next != nullptr && at >= 2 * k->Next->Frame) k = k->Next;
    bone->VmdKey = k;
    if (k->Next == nullptr || at <= 2 * k->Frame) {
        bone->Translate = k->BakedPos[0];
        bone->Rotate = k->BakedRot[0];
        bone->PhysicsOff = k->BakedPhysicsOff != nullptr ? k->BakedPhysicsOff[0] : 0.0f;
        return;
    }
    uint32_t i = at - 2 * k->Frame;
    uint32_t next = sample == lastSample ? 0 : i + 1;
    MV1_LoaderPoseFrom(bone, k->BakedPos, k->BakedRot, k->BakedPhysicsOff, i, next, interpolate, rate);
}

template <typename BONE> void MV1_LoaderUpdateBoneMatrices(BONE* bones, int count, int useInitial, int keepIK)
{
    for (int i = 0; i < count; i++) {
        BONE* b = &bones[i];
        b->WorldMatrixValid = 0;
        if (keepIK && b->IK) continue;
        const VEC4& q = useInitial ? b->InitRotate : b->Rotate;
        const VEC3& t = useInitial ? b->InitTranslate : b->Translate;
        b->IKRotate = q;
        MV1_VMD_QuaternionToMatrix(&b->LocalMatrix, q, t);
    }
    // Sweeps until every bone is resolved; a sweep that resolves nothing ends them (no parent chain loops here).
    int resolved = 0;
    for (bool progress = true; resolved < count && progress;) {
        progress = false;
        for (int i = 0; i < count; i++) {
            BONE* b = &bones[i];
            if (b->WorldMatrixValid) continue;
            const BONE* parent = MV1_LoaderParentBone(b);
            if (!(keepIK && b->IK) && parent != nullptr && !parent->WorldMatrixValid) continue;
            if (!(keepIK && b->IK)) MV1_LoaderWorldFromParent(b, b->LocalMatrix);
            b->WorldMatrixValid = 1;
            resolved++;
            progress = true;
        }
    }
}

constexpr float MV1_IK_SAME_DIRECTION = 0.0000001f;

enum MV1_IK_TURN { MV1_IK_AT_GOAL, MV1_IK_SKIPPED, MV1_IK_TURNED };

// One CCD turn of a link towards the goal, by at most maxHalf as a half angle, about the axis that axisOf makes of
// the turn's world axis and the parent's world matrix (false: no usable axis). On MV1_IK_TURNED the link's
// IKRotate and IKLocalMatrix hold the turned rotation; the caller limits it and updates the chain.
template <typename BONE, typename AXIS>
MV1_IK_TURN MV1_LoaderTurnLink(BONE* link, const BONE* target, const VEC3& goal, float maxHalf, AXIS axisOf)
{
    const BONE* parent = MV1_LoaderParentBone(link);
    if (link == target || parent == nullptr) return MV1_IK_SKIPPED;
    VEC3 bonePos = MV1_LoaderRow(link->WorldMatrix, 3);
    VEC3 toTarget = Vec3Sub(bonePos, MV1_LoaderRow(target->WorldMatrix, 3));
    VEC3 toGoal = Vec3Sub(bonePos, goal);
    // A link on the end effector or on the goal has no direction to turn: the step is skipped.
    if (Vec3Dot(toTarget, toTarget) < MV1_IK_SAME_DIRECTION || Vec3Dot(toGoal, toGoal) < MV1_IK_SAME_DIRECTION)
        return MV1_IK_SKIPPED;
    VEC3 v1 = Vec3GetNormalized(toTarget);
    VEC3 v2 = Vec3GetNormalized(toGoal);
    VEC3 d = Vec3Sub(v1, v2);
    if (Vec3Dot(d, d) < MV1_IK_SAME_DIRECTION) return MV1_IK_AT_GOAL;
    VEC3 v;
    if (!axisOf(Vec3Cross(v1, v2), parent->WorldMatrix, &v)) return MV1_IK_SKIPPED;
    float c = Vec3Dot(v1, v2);
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    float h = Math_Acos(c) * 0.5f;
    if (h > maxHalf) h = maxHalf;
    float sinH, cosH;
    Math_SinCos(h, &sinH, &cosH);
    link->IKRotate = MV1_VMD_MultiplyQuaternion(VEC4{v.x * sinH, v.y * sinH, v.z * sinH, cosH}, link->IKRotate);
    MV1_VMD_QuaternionToMatrix(&link->IKLocalMatrix, link->IKRotate, link->Translate);
    return MV1_IK_TURNED;
}

// The turn's world axis in the parent's frame, normalised; false when it has no direction (opposite vectors).
inline bool MV1_LoaderLocalAxis(const VEC3& v, const MAT4& parentWorld, VEC3* out)
{
    VEC3 local{Vec3Dot(v, MV1_LoaderRow(parentWorld, 0)), Vec3Dot(v, MV1_LoaderRow(parentWorld, 1)),
               Vec3Dot(v, MV1_LoaderRow(parentWorld, 2))};
    if (Vec3Dot(local, local) < MV1_IK_SAME_DIRECTION) return false;
    *out = Vec3GetNormalized(local);
    return true;
}

// The unit axis along the parent's row r, signed to the side the turn's world axis points to.
inline VEC3 MV1_LoaderSignedAxis(const VEC3& v, const MAT4& parentWorld, int r)
{
    float s = Vec3Dot(v, MV1_LoaderRow(parentWorld, r)) >= 0.0f ? 1.0f : -1.0f;
    VEC3 axis{0, 0, 0};
    (r == 0 ? axis.x : r == 1 ? axis.y : axis.z) = s;
    return axis;
}

} // namespace Harvo

// Physics sets of the PMD and PMX motion baking: the world made from a
// loader's rigid-body and joint records (the load-time name filter leaving
// bodies out), one bake step that settles or advances the world, writes the
// simulated poses into the bones and records their local matrices as keys,
// the query of which bodies follow their bones, and the release. The two
// formats differ only in where a body's values come from. No state.
// Calls: HvModel, HvModelLoaderPose.h, HvModelLoaderVMD, HvModelPhysicsWorld.
#include "HvModel.h"
#include "HvModelLoader.h"
#include "HvModelLoaderPose.h"
#include "HvUseCLib.h"
#include "HvMath.h"

#include <cstring>

namespace Harvo {

namespace {

const float FRAME_SECONDS = 0.016666668f;
const int SETTLE_STEPS = 180; // per sub-step count: 3 s of the first pose
const float BLEND_MIN = 0.0001f;
const int LOOP_BLEND_FRAMES = 6;

float FiniteOrZero(float value)
{
    return (Math_FloatClassD(value) & 0x207) != 0 ? 0.0f : value;
}

VEC3 Finite(const VEC3& v)
{
    return VEC3{FiniteOrZero(v.x), FiniteOrZero(v.y), FiniteOrZero(v.z)};
}

// ---- What each format gives a body and a joint.

bool LeftOut(const MV1_PMD_PHYSICS_BODY* body, int mode)
{
    return MV1_MatchPhysicsNameFilter(body->Name, mode) != 0;
}

bool LeftOut(const MV1_PMX_PHYSICS_BODY* body, int mode)
{
    return MV1_MatchPhysicsNameFilterW(body->Source->Name, mode) != 0;
}

int BodyType(const MV1_PMD_PHYSICS_BODY* body)
{
    return body->BodyType;
}

int BodyType(const MV1_PMX_PHYSICS_BODY* body)
{
    return body->Source->PhysicsType;
}

void FillSetup(const MV1_PMD_PHYSICS_BODY* body, MV1_RIGIDBODY_SETUP_INFO* info)
{
    const uint8_t* f = body->Source;
    info->CollisionGroup = f[22];
    info->CollisionMask = Bytes_ReadLE16(f + 23);
    info->ShapeType = body->ShapeType;
    VEC3 size = MV1_ReadLEVec3(f + 26);
    info->ShapeSize[0] = size.x;
    info->ShapeSize[1] = size.y;
    info->ShapeSize[2] = size.z;
    info->Position = MV1_ReadLEVec3(f + 38);
    info->Rotation = Finite(MV1_ReadLEVec3(f + 50));
    info->Mass = Bytes_ReadLEFloat(f + 62);
    info->LinearDamping = Bytes_ReadLEFloat(f + 66);
    info->AngularDamping = Bytes_ReadLEFloat(f + 70);
    info->Restitution = Bytes_ReadLEFloat(f + 74);
    info->Friction = Bytes_ReadLEFloat(f + 78);
}

void FillSetup(const MV1_PMX_PHYSICS_BODY* body, MV1_RIGIDBODY_SETUP_INFO* info)
{
    const PMX_RIGIDBODY* b = body->Source;
    info->CollisionGroup = b->Group;
    info->CollisionMask = b->NoCollisionMask;
    info->ShapeType = b->Shape;
    info->ShapeSize[0] = b->Size.x;
    info->ShapeSize[1] = b->Size.y;
    info->ShapeSize[2] = b->Size.z;
    // The file places the body in model space; the world wants it relative to its bone.
    const MAT4& bone = body->Bone->WorldMatrix;
    info->Position = Vec3Sub(b->Position, VEC3{bone.m[3][0], bone.m[3][1], bone.m[3][2]});
    info->Rotation = Finite(b->Rotation);
    info->Mass = b->Mass;
    info->LinearDamping = b->MoveAttenuation;
    info->AngularDamping = b->RotationAttenuation;
    info->Restitution = b->Repulsion;
    info->Friction = b->Friction;
}

// The joint's two body indices and its eight vectors in the file's order: position, rotation, the lower and upper
// linear and angular limits, the linear and angular spring stiffness.
constexpr int JOINT_VECTORS = 8;

struct JOINT_VALUES {
    uint32_t BodyA, BodyB;
    VEC3 Vectors[JOINT_VECTORS];
};

JOINT_VALUES ReadJoint(const MV1_PMD_PHYSICS_JOINT* joint)
{
    JOINT_VALUES v;
    v.BodyA = Bytes_ReadLE32(joint->File + 20);
    v.BodyB = Bytes_ReadLE32(joint->File + 24);
    for (int i = 0; i < JOINT_VECTORS; i++) v.Vectors[i] = MV1_ReadLEVec3(joint->File + 28 + 12 * i);
    return v;
}

JOINT_VALUES ReadJoint(const MV1_PMX_PHYSICS_JOINT* joint)
{
    const PMX_JOINT* j = joint->Source;
    // A negative index becomes one no body table reaches.
    JOINT_VALUES v{static_cast<uint32_t>(j->BodyA), static_cast<uint32_t>(j->BodyB),
                   {j->Position, j->Rotation, j->MoveLower, j->MoveUpper, j->RotationLower, j->RotationUpper,
                    j->SpringMove, j->SpringRotation}};
    return v;
}

// ---- The operations, once for both formats.

template <typename BODY> bool Drives(const BODY* body)
{
    return !body->Body.Disabled && BodyType(body) != 0 && !body->AttachedToCenterFrame;
}

template <typename PHYSICS> int Setup(PHYSICS* p, int mode)
{
    MV1_Physics_CreateWorld(&p->World, &p->Gravity);
    for (int i = 0; i < p->BodyNum; i++) {
        auto* body = &p->Bodies[i];
        std::memset(&body->Body, 0, sizeof body->Body);
        body->Excluded = LeftOut(body, mode) ? 1 : 0;
        if (body->Excluded) {
            body->Body.Disabled = 1;
            continue;
        }
        MV1_RIGIDBODY_SETUP_INFO info = {};
        FillSetup(body, &info);
        info.BodyType = BodyType(body);
        info.BoneMatrix = &body->Bone->WorldMatrix;
        MV1_Physics_AddRigidBody(&p->World, &body->Body, &info);
    }
    uint32_t bodies = static_cast<uint32_t>(p->BodyNum);
    for (int j = 0; j < p->JointNum; j++) {
        auto* joint = &p->Joints[j];
        JOINT_VALUES v = ReadJoint(joint);
        std::memset(&joint->Joint, 0, sizeof joint->Joint);
        if (v.BodyA >= bodies || v.BodyB >= bodies || p->Bodies[v.BodyA].Body.Disabled ||
            p->Bodies[v.BodyB].Body.Disabled) {
            joint->Joint.Disabled = 1;
            continue;
        }
        MV1_JOINT_FRAME frame = {v.Vectors[0], v.Vectors[1], v.Vectors[2], v.Vectors[3], v.Vectors[4], v.Vectors[5],
                                 v.Vectors[6], MV1_DegreesToRadians(v.Vectors[7])};
        MV1_JOINT_SETUP_INFO info = {frame, p->Bodies[v.BodyA].Body.RigidBody, p->Bodies[v.BodyB].Body.RigidBody};
        MV1_Physics_AddJoint(&p->World, &joint->Joint, &info);
    }
    return 0;
}

template <typename PHYSICS> void RefreshFollowers(PHYSICS* p)
{
    for (int i = 0; i < p->BodyNum; i++) {
        auto* body = &p->Bodies[i];
        if (!body->Body.Disabled && !Drives(body)) MV1_Physics_FollowBone(&body->Body, &body->Bone->WorldMatrix);
    }
}

// a x inverse(b) for rigid matrices, b applied last.
MAT4 RelativeTo(const MAT4& a, const MAT4& b)
{
    MAT4 inverse, out;
    MV1_VMD_InvertRigidMatrix(&b, &inverse);
    MV1_VMD_MultiplyAffineMatrix(&out, a, inverse);
    return out;
}

const MAT4& Animated(const MV1_LOADER_BONE* bone)
{
    return bone->AnimMatrixSaved ? bone->AnimWorldMatrix : bone->WorldMatrix;
}

void Blend(MAT4* to, const MAT4& toward, float t)
{
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) to->m[r][c] += (toward.m[r][c] - to->m[r][c]) * t;
    }
}

// The simulated bone's local matrix, moved toward its animated one by the bone's physics-off value.
template <typename BONE> MAT4 RecordedLocal(const BONE* bone)
{
    const BONE* parent = MV1_LoaderParentBone(bone);
    MAT4 local = parent != nullptr ? RelativeTo(bone->WorldMatrix, parent->WorldMatrix) : bone->WorldMatrix;
    if (bone->PhysicsOff >= BLEND_MIN) {
        MAT4 animated = parent != nullptr ? RelativeTo(Animated(bone), Animated(parent)) : Animated(bone);
        Blend(&local, animated, bone->PhysicsOff);
    }
    return local;
}

template <typename PHYSICS>
int Step(PHYSICS* p, int frame, int pass, uint8_t everyFrame, int noKey, int subSteps)
{
    float dt = FRAME_SECONDS / static_cast<float>(subSteps);
    if (frame == 0 && pass == 0) {
        for (int i = 0; i < p->BodyNum; i++) {
            auto* body = &p->Bodies[i];
            if (!body->Body.Disabled) MV1_Physics_SetBodyFromBone(&body->Body, &body->Bone->WorldMatrix);
        }
        RefreshFollowers(p);
        for (int s = 0; s < SETTLE_STEPS * subSteps; s++) {
            MV1_Physics_StepWorldFixed(&p->World, dt, dt);
            RefreshFollowers(p);
        }
    } else {
        MV1_Physics_StepWorldFixed(&p->World, dt, dt);
        RefreshFollowers(p);
    }
    for (int i = 0; i < p->BodyNum; i++) {
        auto* body = &p->Bodies[i];
        if (!Drives(body)) continue;
        body->Bone->AnimWorldMatrix = body->Bone->WorldMatrix;
        body->Bone->AnimMatrixSaved = 1;
        MV1_Physics_BodyToBone(&body->Body, &body->Bone->WorldMatrix);
    }
    if ((p->Loop && pass <= 1) || noKey || (!everyFrame && (frame & 1) != 0)) return 0;
    int key = everyFrame ? frame : frame / 2;
    bool closing = p->Loop && p->FrameCount >= LOOP_BLEND_FRAMES && frame > p->FrameCount - LOOP_BLEND_FRAMES;
    for (int i = 0; i < p->BodyNum; i++) {
        auto* body = &p->Bodies[i];
        if (!Drives(body) || body->Bone->PhysicsMatrixKeys == nullptr) continue;
        MAT4 local = RecordedLocal(body->Bone);
        // The last frames of a loop move toward its first key, so that the recorded cycle closes.
        if (closing) {
            float t = static_cast<float>(frame - (p->FrameCount - LOOP_BLEND_FRAMES)) / LOOP_BLEND_FRAMES;
            Blend(&local, body->Bone->PhysicsMatrixKeys[0], t);
        }
        body->Bone->PhysicsMatrixKeys[key] = local;
    }
    return 0;
}

template <typename PHYSICS> int FollowsBone(const PHYSICS* p, int index)
{
    if (index < 0 || index >= p->BodyNum) return 1;
    return Drives(&p->Bodies[index]) ? 0 : 1;
}

template <typename PHYSICS> int Release(PHYSICS* p)
{
    for (int i = 0; i < p->BodyNum; i++) MV1_Physics_ReleaseRigidBody(&p->Bodies[i].Body);
    for (int j = 0; j < p->JointNum; j++) MV1_Physics_ReleaseJoint(&p->Joints[j].Joint);
    MV1_Physics_ReleaseWorld(&p->World);
    return 0;
}

} // namespace

int MV1_PMDPhysics_Setup(MV1_PMD_PHYSICS* physics, int mode)
{
    return Setup(physics, mode);
}

int MV1_PMDPhysics_Step(MV1_PMD_PHYSICS* physics, int frame, int pass, uint8_t everyFrame, int noKey, int subSteps)
{
    return Step(physics, frame, pass, everyFrame, noKey, subSteps);
}

int MV1_PMDPhysics_BodyFollowsBone(const MV1_PMD_PHYSICS* physics, int index)
{
    return FollowsBone(physics, index);
}

int MV1_PMDPhysics_Release(MV1_PMD_PHYSICS* physics)
{
    return Release(physics);
}

int MV1_PMXPhysics_Setup(MV1_PMX_PHYSICS* physics, int mode)
{
    return Setup(physics, mode);
}

int MV1_PMXPhysics_Step(MV1_PMX_PHYSICS* physics, int frame, int pass, uint8_t everyFrame, int noKey, int subSteps)
{
    return Step(physics, frame, pass, everyFrame, noKey, subSteps);
}

int MV1_PMXPhysics_BodyFollowsBone(const MV1_PMX_PHYSICS* physics, int index)
{
    return FollowsBone(physics, index);
}

int MV1_PMXPhysics_Release(MV1_PMX_PHYSICS* physics)
{
    return Release(physics);
}

} // namespace Harvo

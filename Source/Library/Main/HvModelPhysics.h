// Model physics on Bullet: the records of a physics world, a rigid body and a
// joint with their set-up records, and the operations the model instances
// and the PMD and PMX motion baking call. Bullet's types stay inside
// HvModelPhysicsWorld.cpp; a body keeps its offset from its bone as the 16
// floats of an OpenGL-form matrix, which needs no Bullet header and no
// alignment beyond a float's.
#pragma once

#include <cstdint>

#include "Public/HarvoMath.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btAxisSweep3;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionShape;
class btRigidBody;
class btGeneric6DofSpringConstraint;

namespace Harvo {

struct K_btKinematicMotionState;

struct MV1_PHYSICS_WORLD {
    btDefaultCollisionConfiguration* CollisionConfiguration;
    btCollisionDispatcher* Dispatcher;
    btAxisSweep3* Broadphase;
    btSequentialImpulseConstraintSolver* Solver;
    btDiscreteDynamicsWorld* DynamicsWorld; // null: no world
};

// A rigid transform in the OpenGL layout Bullet reads and writes (the layout of a MAT4).
struct MV1_PHYSICS_TRANSFORM {
    float m[16];
};

struct MV1_PHYSICS_BODY {
    int Disabled; // left out: no Bullet objects, every operation skips it
    btCollisionShape* Shape;
    btRigidBody* RigidBody;
    MV1_PHYSICS_TRANSFORM Offset; // the body's pose relative to its bone
    MV1_PHYSICS_TRANSFORM InverseOffset;
    K_btKinematicMotionState* MotionState;
};

struct MV1_PHYSICS_JOINT {
    int Disabled;
    btGeneric6DofSpringConstraint* Constraint;
};

struct MV1_RIGIDBODY_SETUP_INFO {
    int CollisionGroup;
    uint32_t CollisionMask; // 16 bits used
    int ShapeType;          // 0 sphere, 1 box, 2 capsule
    float ShapeSize[3];
    VEC3 Position;
    VEC3 Rotation;
    float Mass;
    float LinearDamping;
    float AngularDamping;
    float Restitution;
    float Friction;
    int BodyType; // 0 kinematic, carried by its bone
    const MAT4* BoneMatrix;
};

// A joint's place, limits and springs: what the model's, the reader's and the world's joint records share.
struct MV1_JOINT_FRAME {
    VEC3 Position;
    VEC3 Rotation;
    VEC3 LinearLimitMin;
    VEC3 LinearLimitMax;
    VEC3 AngularLimitMin;
    VEC3 AngularLimitMax;
    VEC3 LinearSpring;
    VEC3 AngularSpring;
};

struct MV1_JOINT_SETUP_INFO : MV1_JOINT_FRAME {
    btRigidBody* RigidBodyA;
    btRigidBody* RigidBodyB;
};

int MV1_Physics_CreateWorld(MV1_PHYSICS_WORLD* world, const VEC3* gravity);
// A shape kind other than 0, 1 or 2 leaves the body disabled.
int MV1_Physics_AddRigidBody(MV1_PHYSICS_WORLD* world, MV1_PHYSICS_BODY* body, const MV1_RIGIDBODY_SETUP_INFO* info);
int MV1_Physics_AddJoint(MV1_PHYSICS_WORLD* world, MV1_PHYSICS_JOINT* joint, const MV1_JOINT_SETUP_INFO* info);
int MV1_Physics_SetBodyFromBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix);
int MV1_Physics_ReleaseRigidBody(MV1_PHYSICS_BODY* body);
int MV1_Physics_ReleaseJoint(MV1_PHYSICS_JOINT* joint);
// -1 when the world does not exist.
int MV1_Physics_ReleaseWorld(MV1_PHYSICS_WORLD* world);
// The Bullet objects (world parts, shapes, motion states, bodies, constraints) made and not yet deleted.
int MV1_Physics_LiveObjectCount();

// What the users of a world need beyond Bullet's own calls.
int MV1_Physics_StepWorld(MV1_PHYSICS_WORLD* world, float step);
// One Bullet step of t seconds with at most one fixed sub-step of the given length.
int MV1_Physics_StepWorldFixed(MV1_PHYSICS_WORLD* world, float t, float fixedStep);
int MV1_Physics_SetWorldGravity(MV1_PHYSICS_WORLD* world, const VEC3* gravity);
// Writes bone x Offset into the motion state that Bullet reads a kinematic body from.
void MV1_Physics_FollowBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix);
// The bone matrix a simulated body gives: its world transform x InverseOffset.
void MV1_Physics_BodyToBone(const MV1_PHYSICS_BODY* body, MAT4* boneMatrix);

} // namespace Harvo

// Model physics on Bullet: one dynamics world per user, rigid bodies with a
// sphere, box or capsule shape that are kinematic (carried by their bone) or
// simulated, six-degree-of-freedom spring joints, and the motion state
// through which Bullet reads a kinematic body's pose. Matrices go to Bullet
// as they lie in memory: a MAT4's row-vector layout is Bullet's OpenGL form.
// Calls: Bullet.
#include "HvModelPhysics.h"

#include <cstring>

#include <btBulletDynamicsCommon.h>

namespace Harvo {

// Holds one pose. Bullet reads it for a kinematic body and writes to it for a simulated one;
// MV1_Physics_FollowBone sets the field directly.
struct K_btKinematicMotionState : public btMotionState {
    btTransform WorldTransform;

    void getWorldTransform(btTransform& transform) const override { transform = WorldTransform; }
    void setWorldTransform(const btTransform& transform) override { WorldTransform = transform; }
};

namespace {

// The world spans 100000 units on each axis. The 16-bit axis sweep divides that into steps of
// about 1.5 units, so a larger world makes the broadphase coarser.
const btScalar WORLD_HALF_SIZE = 50000.0f;
// The parts of one world: configuration, dispatcher, broadphase, solver and dynamics world.
const int WORLD_PARTS = 5;

// Bullet objects made and not yet deleted (main thread only).
int LiveObjects = 0;
// Each body in a world takes one broadphase handle, so this bounds the bodies per world.
const unsigned short BROADPHASE_HANDLES = 2048;

btTransform FromGL(const float* m)
{
    btTransform t;
    t.setFromOpenGLMatrix(m);
    return t;
}

// Reads the matrix as 16 floats in a row. The translation in the fourth row lands in floats 12 to
// 14, where the OpenGL form keeps it, so no transpose is needed.
btTransform FromGL(const MAT4* m)
{
    return FromGL(&m->m[0][0]);
}

void ToGL(const btTransform& t, float* m)
{
    t.getOpenGLMatrix(m);
}

// Builds a pose from a position and angles in radians; the turn about X is applied first, then Y,
// then Z.
btTransform EulerPose(const VEC3& position, const VEC3& rotation)
{
    btTransform t;
    t.setIdentity();
    t.getBasis().setEulerZYX(rotation.x, rotation.y, rotation.z);
    t.setOrigin(btVector3(position.x, position.y, position.z));
    return t;
}

btVector3 Bt(const VEC3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// A sphere takes its radius from the first size, a box its three half extents, and a capsule its
// radius and the distance between its end centres along Y: radius 1 and height 2 stand 4 units
// tall. Other types give null.
btCollisionShape* NewShape(const MV1_RIGIDBODY_SETUP_INFO* info)
{
    switch (info->ShapeType) {
    case 0: return new btSphereShape(info->ShapeSize[0]);
    case 1: return new btBoxShape(btVector3(info->ShapeSize[0], info->ShapeSize[1], info->ShapeSize[2]));
    case 2: return new btCapsuleShape(info->ShapeSize[0], info->ShapeSize[1]);
    default: return nullptr;
    }
}

btCollisionShape* MakeShape(const MV1_RIGIDBODY_SETUP_INFO* info)
{
    btCollisionShape* shape = NewShape(info);
    if (shape != nullptr) LiveObjects++;
    return shape;
}

// Accepts null, so the failure path of MV1_Physics_AddRigidBody can call it whether or not a shape
// was made.
void DeleteShape(btCollisionShape* shape)
{
    if (shape == nullptr) return;
    delete shape;
    LiveObjects--;
}

} // namespace

// Counts 5 for a world, 3 for a body (shape, motion state, rigid body) and 1 for a joint. A world
// with 2 bodies and 1 joint makes 12, and releasing it brings the count back to where it was.
int MV1_Physics_LiveObjectCount()
{
    return LiveObjects;
}

int MV1_Physics_CreateWorld(MV1_PHYSICS_WORLD* world, const VEC3* gravity)
{
    // Overwrites the old pointers without deleting anything, so a world in use must be released
    // first.
    std::memset(world, 0, sizeof *world);
    btDefaultCollisionConstructionInfo construction;
    world->CollisionConfiguration = new btDefaultCollisionConfiguration(construction);
    world->Dispatcher = new btCollisionDispatcher(world->CollisionConfiguration);
    world->Broadphase = new btAxisSweep3(btVector3(-WORLD_HALF_SIZE, -WORLD_HALF_SIZE, -WORLD_HALF_SIZE),
                                         btVector3(WORLD_HALF_SIZE, WORLD_HALF_SIZE, WORLD_HALF_SIZE),
                                         BROADPHASE_HANDLES, nullptr, false);
    world->Solver = new btSequentialImpulseConstraintSolver();
    // Built last because it works on the other four parts; the release deletes in the reverse
    // order.
    world->DynamicsWorld = new btDiscreteDynamicsWorld(world->Dispatcher, world->Broadphase, world->Solver,
                                                       world->CollisionConfiguration);
    world->DynamicsWorld->setGravity(Bt(*gravity));
    LiveObjects += WORLD_PARTS;
    return 0;
}

int MV1_Physics_AddRigidBody(MV1_PHYSICS_WORLD* world, MV1_PHYSICS_BODY* body, const MV1_RIGIDBODY_SETUP_INFO* info)
{
    std::memset(body, 0, sizeof *body);
    body->Shape = MakeShape(info);
    // A body without a shape cannot be built; it is left out like a filtered one.
    if (body->Shape == nullptr || world->DynamicsWorld == nullptr) {
        // The shape exists here when it was the world that was missing.
        DeleteShape(body->Shape);
        body->Shape = nullptr;
        body->Disabled = 1;
        return 0;
    }
    // The body's pose relative to its bone. The inverse is kept as well, since
    // MV1_Physics_BodyToBone needs it for each simulated body in each step.
    btTransform offset = EulerPose(info->Position, info->Rotation);
    ToGL(offset, body->Offset.m);
    ToGL(offset.inverse(), body->InverseOffset.m);

    btScalar mass = 0.0f;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // A kinematic body keeps mass 0, which tells Bullet that forces do not move it; a simulated
    // one gets the inertia of its shape.
    if (info->BodyType != 0) {
        mass = info->Mass;
        body->Shape->calculateLocalInertia(mass, inertia);
    }
    body->MotionState = new K_btKinematicMotionState();
    // Must be set before the body is constructed, because Bullet takes the starting pose from the
    // motion state.
    body->MotionState->WorldTransform = FromGL(info->BoneMatrix) * offset;

    btRigidBody::btRigidBodyConstructionInfo construction(mass, body->MotionState, body->Shape, inertia);
    construction.m_linearDamping = info->LinearDamping;
    construction.m_angularDamping = info->AngularDamping;
    construction.m_friction = info->Friction;
    construction.m_restitution = info->Restitution;
    construction.m_additionalDamping = true;
    body->RigidBody = new btRigidBody(construction);
    // The motion state and the body; the shape was already counted when it was made.
    LiveObjects += 2;
    if (info->BodyType == 0) {
        body->RigidBody->setCollisionFlags(body->RigidBody->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet does not read the motion state of a sleeping body, so a kinematic one has to stay
        // awake to follow its bone.
        body->RigidBody->setActivationState(DISABLE_DEACTIVATION);
    }
    // No speed is below zero, so simulated bodies do not fall asleep either.
    body->RigidBody->setSleepingThresholds(0.0f, 0.0f);
    // Turns a group number from 0 to 15 into its bit: group 3 gives 8. Two bodies collide only if
    // each one's mask contains the other's group bit.
    int group = static_cast<uint16_t>(1u << (info->CollisionGroup & 31));
    world->DynamicsWorld->addRigidBody(body->RigidBody, group, static_cast<int>(info->CollisionMask & 0xFFFF));
    return 0;
}

int MV1_Physics_AddJoint(MV1_PHYSICS_WORLD* world, MV1_PHYSICS_JOINT* joint, const MV1_JOINT_SETUP_INFO* info)
{
    std::memset(joint, 0, sizeof *joint);
    if (info->RigidBodyA == nullptr || info->RigidBodyB == nullptr || world->DynamicsWorld == nullptr) {
        joint->Disabled = 1;
        return 0;
    }
    btTransform pose = EulerPose(info->Position, info->Rotation);
    // The joint's pose is expressed in the space of each body as it stands now, so both frames
    // coincide at the start. The bodies must still be in their setup pose.
    btTransform inA = info->RigidBodyA->getWorldTransform().inverse() * pose;
    btTransform inB = info->RigidBodyB->getWorldTransform().inverse() * pose;
    btGeneric6DofSpringConstraint* constraint =
        new btGeneric6DofSpringConstraint(*info->RigidBodyA, *info->RigidBodyB, inA, inB, true);
    LiveObjects++;
    constraint->setLinearLowerLimit(Bt(info->LinearLimitMin));
    constraint->setLinearUpperLimit(Bt(info->LinearLimitMax));
    constraint->setAngularLowerLimit(Bt(info->AngularLimitMin));
    constraint->setAngularUpperLimit(Bt(info->AngularLimitMax));
    const float linear[3] = {info->LinearSpring.x, info->LinearSpring.y, info->LinearSpring.z};
    const float angular[3] = {info->AngularSpring.x, info->AngularSpring.y, info->AngularSpring.z};
    for (int i = 0; i < 3; i++) {
        // A linear axis without stiffness gets no spring and is held by its limits alone.
        if (linear[i] == 0.0f) continue;
        constraint->enableSpring(i, true);
        constraint->setStiffness(i, linear[i]);
    }
    // The rotation springs are always on, also with a stiffness of 0.
    for (int i = 0; i < 3; i++) {
        constraint->enableSpring(i + 3, true);
        constraint->setStiffness(i + 3, angular[i]);
    }
    constraint->calculateTransforms();
    // Makes the pose the joint was built in the rest position, so the springs pull back to it.
    constraint->setEquilibriumPoint();
    // With false, Bullet still lets the two linked bodies collide; the groups and masks decide.
    world->DynamicsWorld->addConstraint(constraint, false);
    joint->Constraint = constraint;
    return 0;
}

void MV1_Physics_FollowBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix)
{
    if (body->Disabled || body->MotionState == nullptr) return;
    body->MotionState->WorldTransform = FromGL(boneMatrix) * FromGL(body->Offset.m);
}

// Leaves the matrix unwritten for a disabled body, so the caller must check first, as
// MV1_Physics_StepModel does.
void MV1_Physics_BodyToBone(const MV1_PHYSICS_BODY* body, MAT4* boneMatrix)
{
    if (body->Disabled || body->RigidBody == nullptr) return;
    // Undoes body = bone * offset: with an offset of 2 along y and the body at y 5, the bone is at
    // y 3. The pose is read from the body because Bullet may interpolate the one in the motion
    // state.
    ToGL(body->RigidBody->getWorldTransform() * FromGL(body->InverseOffset.m), &boneMatrix->m[0][0]);
}

int MV1_Physics_SetBodyFromBone(MV1_PHYSICS_BODY* body, const MAT4* boneMatrix)
{
    if (body->Disabled || body->RigidBody == nullptr) return 0;
    MV1_Physics_FollowBone(body, boneMatrix);
    btRigidBody* rigid = body->RigidBody;
    rigid->setCenterOfMassTransform(body->MotionState->WorldTransform);
    // For a kinematic body the call above leaves the old pose as the interpolation pose, so it is
    // set here as well; otherwise the jump would count as movement.
    rigid->setInterpolationWorldTransform(rigid->getWorldTransform());
    const btVector3 zero(0.0f, 0.0f, 0.0f);
    rigid->setLinearVelocity(zero);
    rigid->setAngularVelocity(zero);
    rigid->setInterpolationLinearVelocity(zero);
    rigid->setInterpolationAngularVelocity(zero);
    // With speeds and forces cleared, the body starts from rest and carries nothing over from
    // before the reset.
    rigid->clearForces();
    return 0;
}

int MV1_Physics_StepWorld(MV1_PHYSICS_WORLD* world, float step)
{
    if (world->DynamicsWorld == nullptr) return -1;
    // The elapsed time equals the substep length, so one substep covers the whole call.
    world->DynamicsWorld->stepSimulation(step, 1, step);
    return 0;
}

int MV1_Physics_StepWorldFixed(MV1_PHYSICS_WORLD* world, float t, float fixedStep)
{
    if (world->DynamicsWorld == nullptr) return -1;
    // Runs at most one substep. With t 0.02 and a substep of 1/60, one is run and about 0.0033 s
    // stays in Bullet's accumulator for the next call.
    world->DynamicsWorld->stepSimulation(t, 1, fixedStep);
    return 0;
}

int MV1_Physics_SetWorldGravity(MV1_PHYSICS_WORLD* world, const VEC3* gravity)
{
    if (world->DynamicsWorld == nullptr) return -1;
    // Bullet also passes the new gravity to the active simulated bodies already in the world, so
    // they need not be added again.
    world->DynamicsWorld->setGravity(Bt(*gravity));
    return 0;
}

int MV1_Physics_ReleaseRigidBody(MV1_PHYSICS_BODY* body)
{
    if (body->Disabled) return 0;
    DeleteShape(body->Shape);
    body->Shape = nullptr;
    // Only forgotten here: the motion state and the body still belong to the world and are deleted
    // by MV1_Physics_ReleaseWorld, which has to follow.
    body->MotionState = nullptr;
    body->RigidBody = nullptr;
    return 0;
}

int MV1_Physics_ReleaseJoint(MV1_PHYSICS_JOINT* joint)
{
    if (joint->Disabled) return 0;
    joint->Constraint = nullptr;
    return 0;
}

int MV1_Physics_ReleaseWorld(MV1_PHYSICS_WORLD* world)
{
    btDiscreteDynamicsWorld* dynamics = world->DynamicsWorld;
    if (dynamics == nullptr) return -1;
    // Constraints go first because they refer to the bodies. Both loops run backwards, since
    // removing an entry changes the places of those after it.
    for (int i = dynamics->getNumConstraints() - 1; i >= 0; i--) {
        btTypedConstraint* constraint = dynamics->getConstraint(i);
        dynamics->removeConstraint(constraint);
        delete constraint;
        LiveObjects--;
    }
    for (int i = dynamics->getNumCollisionObjects() - 1; i >= 0; i--) {
        btCollisionObject* object = dynamics->getCollisionObjectArray()[i];
        btRigidBody* rigid = btRigidBody::upcast(object);
        if (rigid != nullptr && rigid->getMotionState() != nullptr) {
            // Deleting a rigid body does not delete its motion state, so that goes separately,
            // while the body can still name it.
            delete rigid->getMotionState();
            LiveObjects--;
        }
        dynamics->removeCollisionObject(object);
        delete object;
        LiveObjects--;
    }
    delete world->DynamicsWorld;
    world->DynamicsWorld = nullptr;
    delete world->Solver;
    world->Solver = nullptr;
    delete world->Broadphase;
    world->Broadphase = nullptr;
    delete world->Dispatcher;
    world->Dispatcher = nullptr;
    delete world->CollisionConfiguration;
    world->CollisionConfiguration = nullptr;
    LiveObjects -= WORLD_PARTS;
    return 0;
}

} // namespace Harvo

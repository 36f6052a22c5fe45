// Physics layer on Bullet: body kinds, group bits, springs, falling under
// gravity against the semi-implicit Euler sum, following a bone, release.
#include <gtest/gtest.h>

#include "HvModelPhysics.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

using namespace Harvo;

namespace {

// Row-vector layout: the offset sits in row 3, where the tests read positions back as m[3][0] to
// m[3][2]. The zero start matters because a local matrix has no defined contents.
MAT4 Translation(float x, float y, float z)
{
    MAT4 m = {};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The zeroed info leaves position and rotation offsets at zero, so the body sits right on its bone
// unless a test sets them. Only the bone's address is stored here, so the caller's matrix must
// still exist when the info is used.
MV1_RIGIDBODY_SETUP_INFO Sphere(const MAT4* bone, int bodyType, int group)
{
    MV1_RIGIDBODY_SETUP_INFO info = {};
    info.CollisionGroup = group;
    info.CollisionMask = 0;
    info.ShapeType = 0;
    info.ShapeSize[0] = 1.0f;
    info.Mass = 2.0f;
    info.BodyType = bodyType;
    info.BoneMatrix = bone;
    return info;
}

struct World : ::testing::Test {
    MV1_PHYSICS_WORLD world;
    void SetUp() override
    {
        VEC3 gravity = {0.0f, -10.0f, 0.0f};
        MV1_Physics_CreateWorld(&world, &gravity);
    }
    void TearDown() override
    {
        // The joint test releases the world itself, and a second release returns -1, so the
        // pointer decides whether there is still a world to release.
        if (world.DynamicsWorld != nullptr) MV1_Physics_ReleaseWorld(&world);
    }
};

} // namespace

TEST_F(World, KinematicBodiesHaveNoMassAndGroupBitsFollowTheNumber)
{
    MAT4 bone = Translation(0, 0, 0);
    // Pairs of group number and expected filter bits: 1 shifted by the number modulo 32, cut to 16
    // bits. So 3 gives 8 and 15 gives 0x8000, 16 and 31 fall outside the 16 bits and give 0, and
    // 32 wraps round to 1.
    const int groups[][2] = {{3, 8}, {0, 1}, {15, 0x8000}, {16, 0}, {31, 0}, {32, 1}};
    MV1_PHYSICS_BODY bodies[6];
    for (int i = 0; i < 6; i++) {
        MV1_RIGIDBODY_SETUP_INFO info = Sphere(&bone, 0, groups[i][0]);
        MV1_Physics_AddRigidBody(&world, &bodies[i], &info);
        ASSERT_FALSE(bodies[i].Disabled);
        // Sphere asks for mass 2, yet a kinematic body must end up with inverse mass 0, which
        // Bullet treats as immovable by forces.
        EXPECT_EQ(bodies[i].RigidBody->getInvMass(), 0.0f);
        EXPECT_TRUE(bodies[i].RigidBody->isKinematicObject());
        EXPECT_EQ(bodies[i].RigidBody->getBroadphaseProxy()->m_collisionFilterGroup, groups[i][1]) << groups[i][0];
    }
    for (auto& body : bodies) MV1_Physics_ReleaseRigidBody(&body);
}

TEST_F(World, UnknownShapeLeavesTheBodyOut)
{
    MAT4 bone = Translation(0, 0, 0);
    MV1_RIGIDBODY_SETUP_INFO info = Sphere(&bone, 1, 0);
    info.ShapeType = 7;
    MV1_PHYSICS_BODY body;
    MV1_Physics_AddRigidBody(&world, &body, &info);
    EXPECT_TRUE(body.Disabled);
    EXPECT_EQ(body.RigidBody, nullptr);
    EXPECT_EQ(world.DynamicsWorld->getNumCollisionObjects(), 0);
    // Release is also called for a body that never got a Bullet object.
    MV1_Physics_ReleaseRigidBody(&body);
}

TEST_F(World, SimulatedBodyFallsAndReadsBackThroughItsOffset)
{
    MAT4 bone = Translation(1, 20, 0);
    MV1_RIGIDBODY_SETUP_INFO info = Sphere(&bone, 1, 0);
    info.Position = {0.0f, 2.0f, 0.0f};
    MV1_PHYSICS_BODY body;
    MV1_Physics_AddRigidBody(&world, &body, &info);
    EXPECT_NEAR(body.RigidBody->getInvMass(), 0.5f, 1e-6f);
    btVector3 start = body.RigidBody->getWorldTransform().getOrigin();
    EXPECT_NEAR(start.y(), 22.0f, 1e-5f);
    const int steps = 30;
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < steps; i++) MV1_Physics_StepWorld(&world, dt);
    // Semi-implicit Euler: the velocity first, then the position, every step.
    float expected = 22.0f - 10.0f * dt * dt * steps * (steps + 1) / 2.0f;
    // The drop is 10 * 465 / 3600 = 1.29, to about 20.71. The exact parabola would give 20.75, so
    // the tolerance of 0.02 still tells the two apart.
    EXPECT_NEAR(body.RigidBody->getWorldTransform().getOrigin().y(), expected, 0.02f);
    MAT4 back = {};
    MV1_Physics_BodyToBone(&body, &back);
    // Reading back takes the body's offset of 2 off again, so the bone lands at about 18.71.
    EXPECT_NEAR(back.m[3][1], expected - 2.0f, 0.02f);
    EXPECT_NEAR(back.m[3][0], 1.0f, 1e-4f);
    EXPECT_NEAR(back.m[0][0], 1.0f, 1e-4f);
    MV1_Physics_ReleaseRigidBody(&body);
}

TEST_F(World, KinematicBodyFollowsItsBoneAndPutBackZeroesMotion)
{
    MAT4 bone = Translation(0, 0, 0);
    MV1_RIGIDBODY_SETUP_INFO info = Sphere(&bone, 0, 0);
    info.Position = {0.0f, 0.0f, 1.0f};
    // The quarter turn shows that the body's own rotation does not turn its offset: z ends at 7 +
    // 1 = 8 and x stays 5, where a turned offset would have moved x.
    info.Rotation = {0.0f, 1.5707964f, 0.0f};
    MV1_PHYSICS_BODY body;
    MV1_Physics_AddRigidBody(&world, &body, &info);
    MAT4 moved = Translation(5, 6, 7);
    MV1_Physics_FollowBone(&body, &moved);
    MV1_Physics_StepWorld(&world, 1.0f / 60.0f);
    btVector3 at = body.RigidBody->getWorldTransform().getOrigin();
    EXPECT_NEAR(at.x(), 5.0f, 1e-4f);
    EXPECT_NEAR(at.y(), 6.0f, 1e-4f);
    EXPECT_NEAR(at.z(), 8.0f, 1e-4f);

    MV1_RIGIDBODY_SETUP_INFO dynamic = Sphere(&bone, 1, 1);
    MV1_PHYSICS_BODY falling;
    MV1_Physics_AddRigidBody(&world, &falling, &dynamic);
    for (int i = 0; i < 10; i++) MV1_Physics_StepWorld(&world, 1.0f / 60.0f);
    // Ten steps give a speed of about 10 * 10 / 60 = 1.67 downward, so there is real motion for
    // the put-back to clear.
    EXPECT_LT(falling.RigidBody->getLinearVelocity().y(), -1.0f);
    // No step follows, so the velocity must be exactly zero and the pose must already be the
    // bone's.
    MV1_Physics_SetBodyFromBone(&falling, &moved);
    EXPECT_EQ(falling.RigidBody->getLinearVelocity().length(), 0.0f);
    EXPECT_NEAR(falling.RigidBody->getWorldTransform().getOrigin().z(), 7.0f, 1e-5f);
    MV1_Physics_ReleaseRigidBody(&body);
    MV1_Physics_ReleaseRigidBody(&falling);
}

TEST_F(World, JointSpringsFollowTheGivenAxesAndReleaseTwiceFails)
{
    MAT4 boneA = Translation(0, 0, 0);
    MAT4 boneB = Translation(0, -2, 0);
    MV1_RIGIDBODY_SETUP_INFO infoA = Sphere(&boneA, 0, 0);
    MV1_RIGIDBODY_SETUP_INFO infoB = Sphere(&boneB, 1, 1);
    MV1_PHYSICS_BODY a, b;
    MV1_Physics_AddRigidBody(&world, &a, &infoA);
    MV1_Physics_AddRigidBody(&world, &b, &infoB);
    MV1_JOINT_SETUP_INFO joint = {};
    // The joint takes the Bullet bodies themselves, so both must have been added before it is set
    // up.
    joint.RigidBodyA = a.RigidBody;
    joint.RigidBodyB = b.RigidBody;
    joint.LinearSpring = {0.0f, 5.0f, 0.0f};
    MV1_PHYSICS_JOINT j;
    MV1_Physics_AddJoint(&world, &j, &joint);
    ASSERT_NE(j.Constraint, nullptr);
    // Linear axes 0 to 2 get a spring only where the stiffness is not zero, here y alone. Angular
    // axes 3 to 5 have theirs enabled even at stiffness 0.
    const bool enabled[6] = {false, true, false, true, true, true};
    for (int i = 0; i < 6; i++) EXPECT_EQ(j.Constraint->isSpringEnabled(i), enabled[i]) << i;
    EXPECT_EQ(j.Constraint->getStiffness(1), 5.0f);
    EXPECT_EQ(j.Constraint->getStiffness(4), 0.0f);
    // Locked limits hold the second body where the joint found it.
    for (int i = 0; i < 60; i++) MV1_Physics_StepWorld(&world, 1.0f / 60.0f);
    // Falling freely for 60 steps would take the body about 5.08 down, to -7.08, so staying near
    // -2 shows the joint holding it.
    EXPECT_NEAR(b.RigidBody->getWorldTransform().getOrigin().y(), -2.0f, 0.05f);
    MV1_Physics_ReleaseRigidBody(&a);
    MV1_Physics_ReleaseRigidBody(&b);
    // The joint is released after both bodies it links.
    MV1_Physics_ReleaseJoint(&j);
    EXPECT_EQ(MV1_Physics_ReleaseWorld(&world), 0);
    EXPECT_EQ(MV1_Physics_ReleaseWorld(&world), -1);
}

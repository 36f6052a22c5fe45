// Run-time physics of a model: a ball falling onto a floor and a jointed
// chain hanging from an anchor track the same world stepped with Bullet in
// the test; the reset puts the bodies back on their frames, gravity turns,
// a body on the centre frame leaves its frame alone, a queued step is waited
// for, and a step of no time is refused.
#include "../Model/HvModelTestSupport.h"

#include "HvModel.h"
#include "HvModelPhysics.h"
#include "HvSystem.h"

#include <btBulletDynamicsCommon.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct BodySpec {
    const char* Frame;
    VEC3 At;
    int Shape;
    VEC3 Size;
    int Type;
};

const BodySpec BODIES[] = {
    {"floor", {0, 0, 0}, 1, {10, 1, 10}, 0},
    {"ball", {0, 10, 0}, 0, {1, 0, 0}, 1},
    {"anchor", {5, 10, 0}, 0, {0.5f, 0, 0}, 0},
    {"link1", {5, 8, 0}, 0, {0.5f, 0, 0}, 1},
    {"link2", {5, 6, 0}, 0, {0.5f, 0, 0}, 1},
};
const int BODY_COUNT = 5;

struct JointSpec {
    int A, B;
    VEC3 At;
};
const JointSpec JOINTS[] = {{2, 3, {5, 9, 0}}, {3, 4, {5, 7, 0}}};

void FillBody(MV1_RIGIDBODY_SETUP_INFO* info, const BodySpec& spec, const MAT4* bone)
{
    *info = {};
    info->CollisionGroup = 0;
    info->CollisionMask = 0xFFFF;
    info->ShapeType = spec.Shape;
    info->ShapeSize[0] = spec.Size.x;
    info->ShapeSize[1] = spec.Size.y;
    info->ShapeSize[2] = spec.Size.z;
    info->Mass = 1.0f;
    info->LinearDamping = 0.1f;
    info->AngularDamping = 0.1f;
    info->Restitution = 0.0f;
    info->Friction = 0.5f;
    info->BodyType = spec.Type;
    info->BoneMatrix = bone;
}

bool BuildPhysicsModel(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* frames[BODY_COUNT];
    for (int i = 0; i < BODY_COUNT; i++) {
        frames[i] = MV1_ReadModel_AddFrame(m, BODIES[i].Frame, nullptr);
        if (frames[i] == nullptr) return false;
        frames[i]->Translate = BODIES[i].At;
    }
    if (AddMesh(m, frames[0], {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {{0, 1, 2}}) == nullptr) return false;
    for (int i = 0; i < BODY_COUNT; i++) {
        MV1_READ_RIGIDBODY* body = MV1_ReadModel_AddRigidBody(m, BODIES[i].Frame, frames[i]);
        if (body == nullptr) return false;
        MAT4 unused = Identity();
        MV1_RIGIDBODY_SETUP_INFO info;
        FillBody(&info, BODIES[i], &unused);
        body->CollisionGroup = info.CollisionGroup;
        body->CollisionMask = static_cast<int>(info.CollisionMask);
        body->ShapeType = info.ShapeType;
        body->ShapeSize = BODIES[i].Size;
        body->Mass = info.Mass;
        body->LinearDamping = info.LinearDamping;
        body->AngularDamping = info.AngularDamping;
        body->Restitution = info.Restitution;
        body->Friction = info.Friction;
        body->BodyType = info.BodyType;
    }
    for (const JointSpec& j : JOINTS) {
        MV1_READ_JOINT* joint = MV1_ReadModel_AddPhysicsJoint(m, "joint");
        if (joint == nullptr) return false;
        joint->RigidBodyA = j.A;
        joint->RigidBodyB = j.B;
        joint->Position = j.At;
        joint->AngularLimitMin = VEC3{-1, -1, -1};
        joint->AngularLimitMax = VEC3{1, 1, 1};
    }
    return true;
}

// The same world stepped with Bullet directly.
struct Reference {
    MV1_PHYSICS_WORLD World;
    MV1_PHYSICS_BODY Bodies[BODY_COUNT];
    MV1_PHYSICS_JOINT Joints[2];

    explicit Reference(float gravityY)
    {
        VEC3 gravity = {0, gravityY, 0};
        MV1_Physics_CreateWorld(&World, &gravity);
        for (int i = 0; i < BODY_COUNT; i++) {
            MAT4 bone = Identity();
            bone.m[3][0] = BODIES[i].At.x, bone.m[3][1] = BODIES[i].At.y, bone.m[3][2] = BODIES[i].At.z;
            MV1_RIGIDBODY_SETUP_INFO info;
            FillBody(&info, BODIES[i], &bone);
            MV1_Physics_AddRigidBody(&World, &Bodies[i], &info);
        }
        for (int j = 0; j < 2; j++) {
            MV1_JOINT_SETUP_INFO info = {};
            info.RigidBodyA = Bodies[JOINTS[j].A].RigidBody;
            info.RigidBodyB = Bodies[JOINTS[j].B].RigidBody;
            info.Position = JOINTS[j].At;
            info.AngularLimitMin = VEC3{-1, -1, -1};
            info.AngularLimitMax = VEC3{1, 1, 1};
            MV1_Physics_AddJoint(&World, &Joints[j], &info);
        }
    }
    ~Reference()
    {
        for (auto& j : Joints) MV1_Physics_ReleaseJoint(&j);
        for (auto& b : Bodies) MV1_Physics_ReleaseRigidBody(&b);
        MV1_Physics_ReleaseWorld(&World);
    }
    void Step(float seconds)
    {
        World.DynamicsWorld->stepSimulation(seconds, 1, seconds < 1.0f / 60 ? seconds : 0.016666668f);
    }
    VEC3 Position(int body)
    {
        btVector3 p = Bodies[body].RigidBody->getWorldTransform().getOrigin();
        return VEC3{p.x(), p.y(), p.z()};
    }
};

class ModelPhysics : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        MV1SetLoadModelPhysicsWorldGravity(-9.8f);
        Model = Load(BuildPhysicsModel);
        ModelState.Load.PhysicsGravitySet = 0;
        ASSERT_NE(-1, Model);
        ASSERT_EQ(BODY_COUNT, Instance(Model)->Base->PhysicsRigidBodyNum);
    }
    void TearDown() override
    {
        ModelLibrary::TearDown();
        EXPECT_EQ(0, MV1_Physics_LiveObjectCount()) << "every Bullet object is gone with the library";
    }

    VEC3 FramePosition(int frame)
    {
        MAT4D m = FrameWorld(Instance(Model), frame);
        return VEC3{static_cast<float>(m.m[3][0]), static_cast<float>(m.m[3][1]), static_cast<float>(m.m[3][2])};
    }

    int Model = -1;
};

void ExpectNear(VEC3 a, VEC3 b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ModelPhysics, ABallOnAFloorAndAJointedChainTrackBullet)
{
    Reference reference(-9.8f);
    for (int step = 0; step < 240; step++) {
        // Long steps simulate 1/60 s, as the reference does.
        float ms = step % 3 == 0 ? 100.0f : 10.0f;
        ASSERT_EQ(0, MV1StepPhysics(Model, ms));
        reference.Step(ms / 1000.0f);
        if (step % 40 == 0 || step == 239) {
            SCOPED_TRACE(step);
            for (int body : {1, 3, 4}) ExpectNear(FramePosition(body), reference.Position(body), 1e-3f);
        }
    }
    // The ball rests on the floor's top (y 1) with its radius (1) below its centre.
    EXPECT_NEAR(2.0f, FramePosition(1).y, 0.05f);
    // The links hang below the anchor on their joints.
    EXPECT_NEAR(5.0f, FramePosition(3).x, 0.3f);
    EXPECT_LT(FramePosition(4).y, FramePosition(3).y);
    // The kinematic floor and anchor keep their frames.
    ExpectNear(FramePosition(0), VEC3{0, 0, 0}, 1e-6f);
    ExpectNear(FramePosition(2), VEC3{5, 10, 0}, 1e-6f);
}

TEST_F(ModelPhysics, AResetPutsTheBodiesBackAndGravityTurns)
{
    for (int step = 0; step < 60; step++) MV1StepPhysics(Model, 16.0f);
    EXPECT_LT(FramePosition(1).y, 9.0f);
    // Moving the model recomputes every frame from its animation; the reset puts the bodies there.
    ASSERT_EQ(0, MV1SetModelPosition(Model, VEC3{1, 0, 0}));
    ASSERT_EQ(0, MV1ResetPhysics(Model));
    EXPECT_EQ(1, Instance(Model)->PhysicsResetPending);
    ASSERT_EQ(0, MV1StepPhysics(Model, 10.0f));
    EXPECT_EQ(0, Instance(Model)->PhysicsResetPending);
    // Back on its frame, falling from rest: one step of 10 ms moves it by about g t^2.
    EXPECT_NEAR(10.0f, FramePosition(1).y, 0.01f);
    EXPECT_NEAR(1.0f, FramePosition(1).x, 1e-4f);
    EXPECT_NEAR(1.0f, FramePosition(0).x, 1e-6f) << "the floor follows its frame";

    ASSERT_EQ(0, MV1SetModelGravity(Model, VEC3{0, 9.8f, 0}));
    ASSERT_EQ(0, MV1SetModelPosition(Model, VEC3{0, 0, 0}));
    ASSERT_EQ(0, MV1ResetPhysics(Model));
    for (int step = 0; step < 30; step++) MV1StepPhysics(Model, 16.0f);
    EXPECT_GT(FramePosition(1).y, 10.5f) << "the ball now falls upwards";
}

TEST_F(ModelPhysics, StepsOfNoTimeAndBadHandlesAreRefused)
{
    // Queued steps are refused alike: a bad handle queues nothing and says so.
    for (int queued : {0, 1}) {
        SCOPED_TRACE(queued ? "queued" : "on the calling thread");
        System_SetAsyncLoadFlag(queued);
        EXPECT_EQ(-1, MV1StepPhysics(Model, 0.0f));
        EXPECT_EQ(-1, MV1StepPhysics(Model, -5.0f));
        EXPECT_EQ(-1, MV1StepPhysics(-1, 10.0f));
        System_SetAsyncLoadFlag(0);
    }
    EXPECT_EQ(-1, MV1ResetPhysics(-1));
    EXPECT_EQ(-1, MV1SetModelGravity(-1, VEC3{0, 0, 0}));
    // A model without rigid bodies steps without work.
    int plain = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    EXPECT_EQ(0, MV1StepPhysics(plain, 10.0f));
    EXPECT_EQ(0, MV1ResetPhysics(plain));
    EXPECT_EQ(0, MV1SetModelGravity(plain, VEC3{0, 1, 0}));
}

// A simulated body on the centre frame never writes its pose to the frame; the same body elsewhere falls.
TEST_F(ModelPhysics, ABodyOnTheCentreFrameNeverMovesItsFrame)
{
    for (int centre : {0, 1}) {
        SCOPED_TRACE(centre ? "on the centre frame" : "on another frame");
        int model = Load([centre](MV1_READ_MODEL* m) {
            MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "body", nullptr);
            if (frame == nullptr) return false;
            frame->Translate = VEC3{0, 10, 0};
            if (AddMesh(m, frame, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {{0, 1, 2}}) == nullptr) return false;
            MV1_READ_RIGIDBODY* body = MV1_ReadModel_AddRigidBody(m, "ball", frame);
            if (body == nullptr) return false;
            body->CollisionMask = 0xFFFF;
            body->ShapeSize = VEC3{1, 0, 0};
            body->Mass = 1.0f;
            body->BodyType = 1;
            body->AttachedToCenterFrame = centre;
            return true;
        });
        ASSERT_NE(-1, model);
        for (int step = 0; step < 30; step++) ASSERT_EQ(0, MV1StepPhysics(model, 16.0f));
        const double y = FrameWorld(Instance(model), 0).m[3][1];
        if (centre) EXPECT_NEAR(10.0, y, 1e-6);
        else EXPECT_LT(y, 9.0);
        EXPECT_EQ(0, MV1DeleteModelHandle(model));
    }
}

// A queued step returns at once; the next call that reads the model waits for it and sees the stepped pose,
// the same as a step on the calling thread gives a copy of the model.
TEST_F(ModelPhysics, AQueuedStepIsWaitedForByTheNextReadOfTheModel)
{
    int copy = MV1CopyModel(Model);
    ASSERT_NE(-1, copy);
    for (int step = 0; step < 5; step++) {
        SCOPED_TRACE(step);
        System_SetAsyncLoadFlag(1);
        EXPECT_EQ(0, MV1StepPhysics(Model, 16.0f));
        System_SetAsyncLoadFlag(0);
        ASSERT_EQ(0, MV1StepPhysics(copy, 16.0f));
        VEC3 queued = MV1GetFrameOrigin(Model, 1), direct = MV1GetFrameOrigin(copy, 1);
        EXPECT_EQ(0, Instance(Model)->Header.PendingLoads);
        EXPECT_EQ(0, Instance(Model)->Header.LoadResult);
        ExpectNear(queued, direct, 1e-6f);
    }
    EXPECT_LT(MV1GetFrameOrigin(Model, 1).y, 10.0f);
    EXPECT_EQ(0, MV1DeleteModelHandle(copy));
}

TEST_F(ModelPhysics, EveryBulletObjectGoesWithItsModel)
{
    const int one = MV1_Physics_LiveObjectCount();
    // The world's five parts and, per body, its shape, motion state and body, plus the joints.
    EXPECT_EQ(5 + 3 * BODY_COUNT + Instance(Model)->Base->PhysicsJointNum, one);
    int copy = MV1CopyModel(Model);
    ASSERT_NE(-1, copy);
    EXPECT_EQ(2 * one, MV1_Physics_LiveObjectCount());
    for (int step = 0; step < 10; step++) ASSERT_EQ(0, MV1StepPhysics(copy, 16.0f));
    EXPECT_EQ(0, MV1DeleteModelHandle(copy));
    EXPECT_EQ(one, MV1_Physics_LiveObjectCount());
    EXPECT_EQ(0, MV1DeleteModelHandle(Model));
    EXPECT_EQ(0, MV1_Physics_LiveObjectCount());
}

} // namespace

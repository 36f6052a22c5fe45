// The physics sets of the motion baking on a set made here: which bodies
// drive their bones, keys recorded per frame or per second frame, only from
// the third pass of a looping motion with its last frames moved toward the
// first key, the physics-off blend, and the release of every Bullet object.
#include <gtest/gtest.h>

#include "HvModelLoader.h"

#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

const double STEP = 0.016666668f;
const float GRAVITY = -100.0f;
const int SETTLE = 180;

double Fallen(double y0, int n)
{
    return y0 + GRAVITY * STEP * STEP * n * (n + 1) / 2.0;
}

PMX_RIGIDBODY Sphere(const wchar_t* name, int32_t bone, VEC3 position, uint8_t type)
{
    PMX_RIGIDBODY b = {};
    std::wcscpy(b.Name, name);
    b.Bone = bone;
    b.Shape = 0;
    b.Size = VEC3{0.5f, 0, 0};
    b.Position = position;
    b.Mass = 1.0f;
    b.PhysicsType = type;
    return b;
}

// Three root bones: "ball" at (0, 10, 0) with a simulated body, "post" with a kinematic one, and a centre bone
// whose simulated body never drives it.
struct Set {
    MV1_READ_FRAME Frames[3] = {};
    PMX_READ_BONE_INFO Bones[3] = {};
    PMX_RIGIDBODY Records[3];
    MV1_PMX_PHYSICS_BODY Bodies[3] = {};
    MV1_PMX_PHYSICS Physics = {};
    std::vector<MAT4> Keys;
    explicit Set(int slots) : Keys(slots, MAT4{})
    {
        const VEC3 places[3] = {{0, 10, 0}, {50, 0, 0}, {-50, 0, 0}};
        const uint8_t types[3] = {1, 0, 1};
        for (int i = 0; i < 3; i++) {
            Frames[i].LoaderData = &Bones[i];
            Bones[i].Frame = &Frames[i];
            Bones[i].HasRigidBody = 1;
            Bones[i].RigidBodyIndex = i;
            Records[i] = Sphere(i == 0 ? L"ball" : L"other", i, places[i], types[i]);
            Bodies[i].Source = &Records[i];
            Bodies[i].Bone = &Bones[i];
        }
        Bodies[2].AttachedToCenterFrame = 1;
        Bones[0].PhysicsMatrixKeys = Keys.data();
        Physics.Gravity = VEC3{0, GRAVITY, 0};
        Physics.BodyNum = 3;
        Physics.Bodies = Bodies;
        Rest();
    }
    // What the baking does before each step: the bones back in their animated (here: rest) pose.
    void Rest()
    {
        const VEC3 places[3] = {{0, 10, 0}, {50, 0, 0}, {-50, 0, 0}};
        for (int i = 0; i < 3; i++) {
            Mat4TranslationOut(&Bones[i].WorldMatrix, places[i].x, places[i].y, places[i].z);
            Bones[i].AnimMatrixSaved = 0;
        }
    }
    // Passes from to to - 1 over frames frames.
    void Run(int from, int to, int frames, uint8_t everyFrame)
    {
        for (int pass = from; pass < to; pass++) {
            for (int frame = 0; frame < frames; frame++) {
                Rest();
                MV1_PMXPhysics_Step(&Physics, frame, pass, everyFrame, 0, 1);
            }
        }
    }
};

} // namespace

TEST(PhysicsBake, KeysOfTheDrivenBoneFollowTheFallPerFrameOrPerSecondFrame)
{
    int baseline = MV1_Physics_LiveObjectCount();
    for (uint8_t everyFrame : {1, 0}) {
        SCOPED_TRACE(everyFrame);
        Set s(21);
        s.Physics.FrameCount = 21;
        MV1_PMXPhysics_Setup(&s.Physics, 0);
        EXPECT_EQ(MV1_PMXPhysics_BodyFollowsBone(&s.Physics, 0), 0);
        EXPECT_EQ(MV1_PMXPhysics_BodyFollowsBone(&s.Physics, 1), 1); // kinematic
        EXPECT_EQ(MV1_PMXPhysics_BodyFollowsBone(&s.Physics, 2), 1); // on the centre bone
        EXPECT_EQ(MV1_PMXPhysics_BodyFollowsBone(&s.Physics, 3), 1); // no such body
        s.Run(0, 1, 21, everyFrame);
        // Frame a comes after 180 settling steps and a further a steps; with every frame off, frame 2k is key k.
        for (int a = 0; a < 21; a++) {
            if (!everyFrame && (a & 1) != 0) continue;
            int key = everyFrame ? a : a / 2;
            EXPECT_NEAR(s.Keys[key].m[3][1], Fallen(10, SETTLE + a), 0.5) << a;
            EXPECT_NEAR(s.Keys[key].m[0][0], 1.0f, 1e-4f);
        }
        // The kinematic and the centre body leave their bones alone.
        EXPECT_FLOAT_EQ(s.Bones[1].WorldMatrix.m[3][0], 50.0f);
        EXPECT_FLOAT_EQ(s.Bones[2].WorldMatrix.m[3][1], 0.0f);
        MV1_PMXPhysics_Release(&s.Physics);
    }
    EXPECT_EQ(MV1_Physics_LiveObjectCount(), baseline);
}

TEST(PhysicsBake, ALoopIsRecordedInItsThirdPassAndClosesOnItsFirstKey)
{
    Set s(61);
    s.Physics.FrameCount = 61;
    s.Physics.Loop = 1;
    MV1_PMXPhysics_Setup(&s.Physics, 0);
    s.Run(0, 2, 61, 1);
    // Nothing recorded in the first two passes.
    EXPECT_EQ(s.Keys[10].m[3][1], 0.0f);
    s.Run(2, 3, 61, 1);
    // Pass 2 frame a follows 180 + 60 + 61 + a + 1 steps; frames above 55 move toward key 0 by (a - 55) / 6.
    auto fallen = [](int a) { return Fallen(10, SETTLE + 60 + 61 + a + 1); };
    double first = fallen(0);
    const int frames[] = {0, 30, 55, 58, 60};
    const double toward[] = {0, 0, 0, 0.5, 5.0 / 6};
    for (int i = 0; i < 5; i++) {
        double l = fallen(frames[i]);
        EXPECT_NEAR(s.Keys[frames[i]].m[3][1], l + (first - l) * toward[i], 0.5) << frames[i];
    }
    MV1_PMXPhysics_Release(&s.Physics);
}

TEST(PhysicsBake, ThePhysicsOffValueBlendsTowardTheAnimatedPose)
{
    const float rates[] = {0.00005f, 0.25f, 1.0f};
    for (float rate : rates) {
        SCOPED_TRACE(rate);
        Set s(11);
        s.Physics.FrameCount = 11;
        MV1_PMXPhysics_Setup(&s.Physics, 0);
        s.Bones[0].PhysicsOff = rate;
        s.Run(0, 1, 11, 1);
        double simulated = Fallen(10, SETTLE + 10);
        // Below 0.0001 the simulated pose stays as it is.
        double expected = rate < 0.0001f ? simulated : simulated + (10 - simulated) * rate;
        EXPECT_NEAR(s.Keys[10].m[3][1], expected, 0.5);
        MV1_PMXPhysics_Release(&s.Physics);
    }
}

// The bone pose and IK of the PMD and PMX motion baking on bone records made
// here: the quaternion and matrix helpers against rotations the test
// computes, world matrices resolved parent first whatever the bone order, the
// pose read from baked key samples through the key cursor, IK chains that
// bring their end onto the goal within the step limit and the knee rule, and
// PMX links held inside their angle limits, split in the order their limits
// choose.
#include "HvModelLoader.h"
#include "HvModelTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct Quat {
    double x, y, z, w;
};

Quat Mul(const Quat& a, const Quat& b)
{
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v turned by q: q v q*.
VEC3D Turn(const Quat& q, const VEC3D& v)
{
    Quat r = Mul(Mul(q, Quat{v.x, v.y, v.z, 0}), Quat{-q.x, -q.y, -q.z, q.w});
    return VEC3D{r.x, r.y, r.z};
}

Quat AxisAngle(double x, double y, double z, double angle)
{
    double s = std::sin(angle / 2);
    return Quat{x * s, y * s, z * s, std::cos(angle / 2)};
}

VEC4 ToVec4(const Quat& q)
{
    return VEC4{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

Quat FromVec4(const VEC4& q)
{
    return Quat{q.x, q.y, q.z, q.w};
}

// Bones with frames: each bone's frame has its parent's frame as parent and the bone as loader data.
template <typename BONE> class BoneSetOf {
public:
    explicit BoneSetOf(int count) : Bones(count), Frames(count) {}
    void Set(int i, int parent, VEC3 translate)
    {
        std::memset(&Bones[i], 0, sizeof Bones[i]);
        std::memset(&Frames[i], 0, sizeof Frames[i]);
        Frames[i].Parent = parent >= 0 ? &Frames[parent] : nullptr;
        Frames[i].LoaderData = &Bones[i];
        Frames[i].Translate = translate;
        Bones[i].Frame = &Frames[i];
        Bones[i].Translate = translate;
        Bones[i].InitTranslate = translate;
        Bones[i].Rotate = VEC4{0, 0, 0, 1};
        Bones[i].InitRotate = VEC4{0, 0, 0, 1};
        Parent.resize(Bones.size(), -1);
        Parent[i] = parent;
    }
    // A bone's model-space position and rotation from the poses alone.
    VEC3D Position(int i, Quat* rotation = nullptr) const
    {
        Quat q{0, 0, 0, 1};
        VEC3D p{0, 0, 0};
        std::vector<int> chain;
        for (int b = i; b >= 0; b = Parent[b]) chain.insert(chain.begin(), b);
        for (int b : chain) {
            VEC3D t{Bones[b].Translate.x, Bones[b].Translate.y, Bones[b].Translate.z};
            VEC3D moved = Turn(q, t);
            p = VEC3D{p.x + moved.x, p.y + moved.y, p.z + moved.z};
            q = Mul(q, FromVec4(Bones[b].Rotate));
        }
        if (rotation != nullptr) *rotation = q;
        return p;
    }
    std::vector<BONE> Bones;
    std::vector<MV1_READ_FRAME> Frames;
    std::vector<int> Parent;
};

using BoneSet = BoneSetOf<PMD_READ_BONE_INFO>;
using PmxBoneSet = BoneSetOf<PMX_READ_BONE_INFO>;

double Distance(const VEC3D& a, const VEC3D& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

VEC3D RowOf(const MAT4& m, int r)
{
    return VEC3D{m.m[r][0], m.m[r][1], m.m[r][2]};
}

// An IK entry over the chain (listed from the link next to the target towards the root).
struct IKEntry {
    std::vector<uint8_t> Chain;
    PMD_READ_IK_INFO Info = {};
    IKEntry(BoneSet& set, int goal, int target, std::vector<int> links, int iterations, float weight)
    {
        for (int l : links) {
            Chain.push_back(static_cast<uint8_t>(l));
            Chain.push_back(0);
            set.Bones[l].IK = 1;
        }
        Info.Bone = &set.Bones[goal];
        Info.TargetBone = &set.Bones[target];
        set.Bones[target].IK = 1;
        Info.Iterations = static_cast<uint16_t>(iterations);
        Info.ControlWeight = weight;
        Info.ChainLength = static_cast<int>(links.size());
        Info.ChainBone = Chain.data();
    }
};

} // namespace

TEST(LoaderPose, QuaternionHelpersAgreeWithTurnedVectors)
{
    Quat a = AxisAngle(0, 0, 1, 0.7), b = AxisAngle(1, 0, 0, -1.1);
    VEC4 product = MV1_VMD_MultiplyQuaternion(ToVec4(a), ToVec4(b));
    Quat expected = Mul(a, b);
    EXPECT_NEAR(product.x, expected.x, 1e-6);
    EXPECT_NEAR(product.w, expected.w, 1e-6);
    // Row vectors: v * M turns v by q and adds the translation.
    MAT4 m;
    MV1_VMD_QuaternionToMatrix(&m, ToVec4(expected), VEC3{1, 2, 3});
    VEC3D v{0.3, -0.5, 0.8};
    VEC3D turned = Turn(expected, v);
    for (int c = 0; c < 3; c++) {
        double got = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + m.m[3][c];
        double want = (c == 0 ? turned.x : c == 1 ? turned.y : turned.z) + (c + 1);
        EXPECT_NEAR(got, want, 1e-5) << c;
    }
    // A * B applies A first.
    MAT4 ma, mb, ab;
    MV1_VMD_QuaternionToMatrix(&ma, ToVec4(a), VEC3{1, 0, 0});
    MV1_VMD_QuaternionToMatrix(&mb, ToVec4(b), VEC3{0, 0, 2});
    MV1_VMD_MultiplyAffineMatrix(&ab, ma, mb);
    VEC3D first = Turn(a, v);
    first.x += 1;
    VEC3D both = Turn(b, first);
    EXPECT_NEAR(v.x * ab.m[0][2] + v.y * ab.m[1][2] + v.z * ab.m[2][2] + ab.m[3][2], both.z + 2, 1e-5);
    EXPECT_EQ(ab.m[3][3], 1.0f);
    EXPECT_EQ(ab.m[0][3], 0.0f);
}

TEST(LoaderPose, WorldMatricesResolveParentFirstInAnyOrder)
{
    // Stored child first: 0 is the child of 1, 1 of 2.
    BoneSet set(3);
    set.Set(2, -1, VEC3{1, 0, 0});
    set.Set(1, 2, VEC3{0, 2, 0});
    set.Set(0, 1, VEC3{0, 0, 3});
    set.Bones[2].Rotate = ToVec4(AxisAngle(0, 0, 1, 1.5707963));
    set.Bones[1].Rotate = ToVec4(AxisAngle(1, 0, 0, 0.5));
    MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 3, 0, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(set.Bones[i].WorldMatrixValid, 1);
        VEC3D want = set.Position(i);
        EXPECT_LT(Distance(RowOf(set.Bones[i].WorldMatrix, 3), want), 1e-5) << i;
    }
    // The rest pose ignores the current rotations.
    MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 3, 1, 0);
    EXPECT_LT(Distance(RowOf(set.Bones[0].WorldMatrix, 3), VEC3D{1, 2, 3}), 1e-6);
    // Kept IK bones keep their world matrix; their children build on it.
    set.Bones[1].IK = 1;
    set.Bones[1].WorldMatrix.m[3][0] = 10.0f;
    MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 3, 0, 1);
    EXPECT_EQ(set.Bones[1].WorldMatrix.m[3][0], 10.0f);
    EXPECT_NEAR(set.Bones[0].WorldMatrix.m[3][0], 10.0 + set.Bones[1].WorldMatrix.m[2][0] * 3.0, 1e-5);
}

TEST(LoaderPose, PoseComesFromTheBakedSamplesOfTheCursorKey)
{
    BoneSet set(1);
    set.Set(0, -1, VEC3{0, 0, 0});
    // Key 0 at frame 0 owns samples 0-3, key 1 at frame 2 its own sample.
    std::vector<VEC3> pos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    std::vector<VEC4> rot(5, VEC4{0, 0, 0, 1});
    rot[4] = ToVec4(AxisAngle(0, 1, 0, 1.0));
    VMD_READ_KEY_INFO keys[2] = {};
    keys[0].Frame = 0;
    keys[0].Next = &keys[1];
    keys[0].BakedPos = pos.data();
    keys[0].BakedRot = rot.data();
    keys[1].Frame = 2;
    keys[1].Prev = &keys[0];
    keys[1].BakedPos = pos.data() + 4;
    keys[1].BakedRot = rot.data() + 4;
    MV1_READ_ANIM anim = {};
    PMD_READ_BONE_INFO* bone = &set.Bones[0];
    bone->Anim = &anim;
    bone->VmdKey = &keys[0];
    for (int sample = 0; sample <= 5; sample++) {
        MV1_PMD_SetBonePoseAtFrame(bone, sample, 0, 5, 0, 0.0f);
        EXPECT_FLOAT_EQ(bone->Translate.x, static_cast<float>(sample < 4 ? sample : 4)) << sample;
    }
    EXPECT_EQ(bone->VmdKey, &keys[1]);
    EXPECT_NEAR(bone->Rotate.y, std::sin(0.5), 1e-6);
    // Half way from sample 1 to 2.
    bone->VmdKey = &keys[0];
    MV1_PMD_SetBonePoseAtFrame(bone, 1, 0, 5, 1, 0.5f);
    EXPECT_FLOAT_EQ(bone->Translate.x, 1.5f);
    // An IK bone reads its own per-sample arrays; at the last sample it blends towards the first.
    bone->IK = 1;
    bone->KeyPos = pos.data();
    bone->KeyRot = rot.data();
    MV1_PMD_SetBonePoseAtFrame(bone, 4, 1, 4, 1, 0.5f);
    EXPECT_FLOAT_EQ(bone->Translate.x, 2.0f);
    bone->RestPoseOnly = 1;
    MV1_PMD_SetBonePoseAtFrame(bone, 3, 0, 4, 0, 0.0f);
    EXPECT_FLOAT_EQ(bone->Translate.x, 0.0f);
    EXPECT_FLOAT_EQ(bone->Rotate.w, 1.0f);
}

// A motion that ends with several keys on one frame (the reader keeps them all, in file order): they write no
// samples between them, so all point at the last frame's one sample, and every later sample holds that pose. The
// node's arrays are followed by samples of another node, which no pose may read.
TEST(LoaderPose, KeysSharingTheLastFrameHoldItsSample)
{
    BoneSet set(1);
    set.Set(0, -1, VEC3{0, 0, 0});
    std::vector<VEC3> pos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {99, 99, 99}, {99, 99, 99}, {99, 99, 99}, {99, 99, 99}};
    std::vector<VEC4> rot(pos.size(), VEC4{0, 0, 0, 1});
    const int KEYS = 5;
    VMD_READ_KEY_INFO keys[KEYS] = {};
    for (int k = 0; k < KEYS; k++) {
        keys[k].Frame = k == 0 ? 0 : 1;
        keys[k].Prev = k > 0 ? &keys[k - 1] : nullptr;
        keys[k].Next = k + 1 < KEYS ? &keys[k + 1] : nullptr;
        keys[k].BakedPos = pos.data() + (k == 0 ? 0 : 2);
        keys[k].BakedRot = rot.data() + (k == 0 ? 0 : 2);
    }
    MV1_READ_ANIM anim = {};
    PMD_READ_BONE_INFO* bone = &set.Bones[0];
    bone->Anim = &anim;
    bone->VmdKey = &keys[0];
    // The motion runs to frame 4 (another node's last key): samples 0 to 8.
    for (int sample = 0; sample <= 8; sample++) {
        MV1_PMD_SetBonePoseAtFrame(bone, sample, 0, 8, 0, 0.0f);
        EXPECT_FLOAT_EQ(bone->Translate.x, static_cast<float>(sample < 2 ? sample : 2)) << sample;
    }
    EXPECT_EQ(bone->VmdKey, &keys[KEYS - 1]);
    // Blending towards the next sample stays inside the arrays too.
    bone->VmdKey = &keys[0];
    for (int sample = 0; sample < 8; sample++) {
        MV1_PMD_SetBonePoseAtFrame(bone, sample, 0, 8, 1, 0.5f);
        EXPECT_LE(bone->Translate.x, 2.0f) << sample;
    }
}

TEST(LoaderPose, IKBringsTheEndOntoTheGoal)
{
    // root, upper arm at the root, lower arm 2 up, tip 2 further; the goal bone hangs off the root.
    auto arm = [](BoneSet& set, VEC3 goal) {
        set.Set(0, -1, VEC3{0, 0, 0});
        set.Set(1, 0, VEC3{0, 0, 0});
        set.Set(2, 1, VEC3{0, 2, 0});
        set.Set(3, 2, VEC3{0, 2, 0});
        set.Set(4, 0, goal);
    };
    struct IKCase {
        const char* Name;
        VEC3 Goal;
        int Iterations;
        float Weight;
        double Reach; // largest distance left from tip to goal
    };
    const IKCase cases[] = {
        {"reachable goal", {2, 2, 0.5f}, 40, 1.0f, 1e-2},
        {"goal behind", {-1.5f, 1, -1}, 60, 0.5f, 1e-2},
    };
    for (const IKCase& c : cases) {
        BoneSet set(5);
        arm(set, c.Goal);
        IKEntry ik(set, 4, 3, {2, 1}, c.Iterations, c.Weight);
        MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 5, 0, 0);
        MV1_PMD_SolveIK(set.Bones.data(), &ik.Info);
        VEC3D goal{c.Goal.x, c.Goal.y, c.Goal.z};
        // The poses written back reproduce the solved chain.
        EXPECT_LT(Distance(set.Position(3), goal), c.Reach) << c.Name;
        EXPECT_LT(Distance(RowOf(set.Bones[3].WorldMatrix, 3), set.Position(3)), 1e-4) << c.Name;
    }
    // No iterations, or a step limit of 0: nothing moves.
    for (std::pair<int, float> still : {std::make_pair(0, 1.0f), std::make_pair(10, 0.0f)}) {
        BoneSet set(5);
        arm(set, VEC3{2, 2, 0});
        IKEntry ik(set, 4, 3, {2, 1}, still.first, still.second);
        MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 5, 0, 0);
        MV1_PMD_SolveIK(set.Bones.data(), &ik.Info);
        EXPECT_LT(Distance(set.Position(3), VEC3D{0, 4, 0}), 1e-6) << still.first;
    }
    // An entry of no passes leaves the poses even where the solver's rotations differ from them (here the rest
    // pose's), and builds only the end's matrix from its solver rotation.
    BoneSet set(5);
    arm(set, VEC3{2, 2, 0});
    IKEntry ik(set, 4, 3, {2, 1}, 0, 1.0f);
    const VEC4 bent = ToVec4(AxisAngle(0, 0, 1, 0.6));
    for (int b : {1, 2, 3}) set.Bones[b].Rotate = bent;
    MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 5, 1, 0);
    MV1_PMD_SolveIK(set.Bones.data(), &ik.Info);
    for (int b : {1, 2, 3}) {
        EXPECT_EQ(set.Bones[b].Rotate.z, bent.z) << b;
        EXPECT_EQ(set.Bones[b].Rotate.w, bent.w) << b;
    }
    EXPECT_EQ(set.Bones[3].IKLocalMatrix.m[0][0], 1.0f);
    EXPECT_EQ(set.Bones[3].IKLocalMatrix.m[3][1], 2.0f);
}

TEST(LoaderPose, AKneeBendsAboutItsParentsXAxisOneWayOnly)
{
    // Thigh at the root, knee 2 down, ankle 2 further; the goal lies in front of the leg and closer.
    BoneSet set(5);
    set.Set(0, -1, VEC3{0, 4, 0});
    set.Set(1, 0, VEC3{0, 0, 0});
    set.Set(2, 1, VEC3{0, -2, 0});
    set.Set(3, 2, VEC3{0, -2, 0});
    set.Set(4, 0, VEC3{0, -3, -1.0f});
    set.Bones[2].Knee = 1;
    IKEntry ik(set, 4, 3, {2, 1}, 40, 0.5f);
    MV1_PMD_UpdateBoneMatrices(set.Bones.data(), 5, 0, 0);
    MV1_PMD_SolveIK(set.Bones.data(), &ik.Info);
    const VEC4& knee = set.Bones[2].Rotate;
    EXPECT_NEAR(knee.y, 0.0f, 1e-6);
    EXPECT_NEAR(knee.z, 0.0f, 1e-6);
    // The knee's angle about x stays at or below zero: its matrix's atan2(m21, m22), the negated angle, is not negative.
    MAT4 local;
    MV1_VMD_QuaternionToMatrix(&local, knee, VEC3{0, 0, 0});
    EXPECT_GE(std::atan2(local.m[2][1], local.m[2][2]), -1e-6);
    EXPECT_LT(knee.w, 0.9999f);
    EXPECT_LT(Distance(set.Position(3), VEC3D{0, 1, -1}), 0.1);
}

// ---- PMX links with angle limits.

namespace {

// A PMX IK entry over links (next to the target first), each with its limits (LimitFlag 0: none).
struct PmxIKEntry {
    PMX_IK Base = {};
    PMX_READ_IK_INFO Info = {};
    PmxIKEntry(PmxBoneSet& set, int goal, int target, const std::vector<PMX_IKLINK>& links, int loops, float limit)
    {
        for (size_t i = 0; i < links.size(); i++) {
            Base.Link[i] = links[i];
            set.Bones[links[i].Bone].IK = 1;
        }
        Base.LinkCount = static_cast<int32_t>(links.size());
        Base.LoopCount = loops;
        Base.LimitAngle = limit;
        Base.TargetBone = target;
        Info.Base = &Base;
        Info.Bone = &set.Bones[goal];
        Info.TargetBone = &set.Bones[target];
        set.Bones[target].IK = 1;
    }
};

// Thigh at (0, 4, 0), knee 2 down, ankle 2 further; the goal bone hangs off the thigh at goal.
void Leg(PmxBoneSet& set, VEC3 goal)
{
    set.Set(0, -1, VEC3{0, 4, 0});
    set.Set(1, 0, VEC3{0, 0, 0});
    set.Set(2, 1, VEC3{0, -2, 0});
    set.Set(3, 2, VEC3{0, -2, 0});
    set.Set(4, 0, goal);
}

PMX_IKLINK Link(int bone, uint8_t flag, VEC3 lower, VEC3 upper)
{
    return PMX_IKLINK{bone, flag, lower, upper};
}

} // namespace

TEST(LoaderPose, MatrixToQuaternionInvertsQuaternionToMatrixOnEveryBranch)
{
    const Quat cases[] = {
        {0, 0, 0, 1},
        AxisAngle(0, 1, 0, 3.14159265358979),          // trace -1: the Y branch
        AxisAngle(1, 0, 0, 3.0),                       // the X branch
        AxisAngle(0, 0, 1, -2.9),                      // the Z branch
        AxisAngle(0.48, 0.6, 0.64, 1.2),               // the trace branch
        AxisAngle(0.8, 0.0, -0.6, 2.5),                // small w
    };
    for (const Quat& q : cases) {
        MAT4 m;
        MV1_VMD_QuaternionToMatrix(&m, ToVec4(q), VEC3{5, 6, 7});
        VEC4 back;
        MV1_VMD_MatrixToQuaternion(&back, &m);
        // q and -q are the same rotation: compare with the sign of the larger overlap.
        double dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        double s = dot < 0 ? -1 : 1;
        EXPECT_NEAR(back.x, s * q.x, 1e-5) << q.w;
        EXPECT_NEAR(back.y, s * q.y, 1e-5) << q.w;
        EXPECT_NEAR(back.z, s * q.z, 1e-5) << q.w;
        EXPECT_NEAR(back.w, s * q.w, 1e-5) << q.w;
        if (std::fabs(q.w) >= 0.5) {
            EXPECT_GE(back.w, 0.0f);
        }
    }
    MAT4 identity;
    MV1_VMD_QuaternionToMatrix(&identity, VEC4{0, 0, 0, 1}, VEC3{0, 0, 0});
    VEC4 q;
    MV1_VMD_MatrixToQuaternion(&q, &identity);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    // The 3 x 3 product leaves the rest of its output alone.
    MAT4 a, b, out;
    MV1_VMD_QuaternionToMatrix(&a, ToVec4(cases[4]), VEC3{1, 2, 3});
    MV1_VMD_QuaternionToMatrix(&b, ToVec4(cases[5]), VEC3{4, 5, 6});
    std::memset(&out, 0, sizeof out);
    out.m[3][0] = 9;
    MV1_VMD_MultiplyRotationMatrix(&out, a, b);
    Quat ab = Mul(cases[5], cases[4]); // a applies first, then b
    MAT4 expected;
    MV1_VMD_QuaternionToMatrix(&expected, ToVec4(ab), VEC3{0, 0, 0});
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) EXPECT_NEAR(out.m[r][c], expected.m[r][c], 1e-5) << r << c;
    }
    EXPECT_EQ(out.m[3][0], 9.0f);
    EXPECT_EQ(out.m[0][3], 0.0f);
}

TEST(LoaderPose, PmxLinksStayInsideTheirAngleLimits)
{
    const float PI_F = 3.1415927f;
    // The goal lies in front of the leg and closer, at (0, 1, -1): the knee has to bend.
    VEC3 goal{0, -3, -1.0f};
    struct LimitCase {
        const char* Name;
        PMX_IKLINK Knee;
        int Loops;
    };
    const LimitCase cases[] = {
        {"x only, bending side", Link(2, 1, {-PI_F, 0, 0}, {-0.0087f, 0, 0}), 40},
        {"x only, one loop", Link(2, 1, {-PI_F, 0, 0}, {-0.0087f, 0, 0}), 1},
        {"all zero", Link(2, 1, {0, 0, 0}, {0, 0, 0}), 40},
        {"flag 2 is no limit", Link(2, 2, {0, 0, 0}, {0, 0, 0}), 40},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PmxBoneSet set(5);
        Leg(set, goal);
        PmxIKEntry ik(set, 4, 3, {c.Knee, Link(1, 0, {}, {})}, c.Loops, 0.5f);
        MV1_PMX_UpdateBoneMatrices(set.Bones.data(), 5, 0, 0);
        MV1_PMX_SolveIK(set.Bones.data(), &ik.Info);
        const VEC4& knee = set.Bones[2].Rotate;
        MAT4 local;
        MV1_VMD_QuaternionToMatrix(&local, knee, VEC3{0, 0, 0});
        // The angle about x: local is Rx(a) with m12 = sin a, m22 = cos a.
        double angle = std::atan2(local.m[1][2], local.m[2][2]);
        if (c.Knee.LimitFlag != 1) {
            EXPECT_LT(Distance(set.Position(3), VEC3D{0, 1, -1}), 0.1);
            continue;
        }
        if (c.Knee.UpperLimit.x == 0.0f) {
            EXPECT_NEAR(knee.w, 1.0f, 1e-5);
            continue;
        }
        // Only about x, and on the bending side of the limit.
        EXPECT_NEAR(knee.y, 0.0f, 1e-5);
        EXPECT_NEAR(knee.z, 0.0f, 1e-5);
        EXPECT_LE(angle, -0.0087 + 1e-4);
        EXPECT_GE(angle, -3.1416);
        if (c.Loops > 1) {
            EXPECT_LT(angle, -0.1);
            EXPECT_LT(Distance(set.Position(3), VEC3D{0, 1, -1}), 0.1);
        }
    }
}

// An entry of no loops leaves the poses even where the solver's rotations differ from them (here the rest pose's).
TEST(LoaderPose, APmxEntryOfNoLoopsLeavesThePoses)
{
    PmxBoneSet set(5);
    Leg(set, VEC3{0, -3, -1.0f});
    PmxIKEntry ik(set, 4, 3, {Link(2, 0, {}, {}), Link(1, 0, {}, {})}, 0, 0.5f);
    const VEC4 bent = ToVec4(AxisAngle(1, 0, 0, -0.6));
    for (int b : {1, 2, 3}) set.Bones[b].Rotate = bent;
    MV1_PMX_UpdateBoneMatrices(set.Bones.data(), 5, 1, 0);
    MV1_PMX_SolveIK(set.Bones.data(), &ik.Info);
    for (int b : {1, 2, 3}) {
        EXPECT_EQ(set.Bones[b].Rotate.x, bent.x) << b;
        EXPECT_EQ(set.Bones[b].Rotate.w, bent.w) << b;
    }
}

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

// The rotation of q as a row-vector matrix: row i is axis i turned by q.
Mat3 MatrixOf(const Quat& q)
{
    Mat3 m;
    for (int i = 0; i < 3; i++) {
        VEC3D axis = Turn(q, VEC3D{i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0});
        m[i] = {axis.x, axis.y, axis.z};
    }
    return m;
}

Mat3 Product(const Mat3& a, const Mat3& b)
{
    Mat3 m{};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    return m;
}

Mat3 RotationAbout(int axis, double a)
{
    double c = std::cos(a), s = std::sin(a);
    if (axis == 0) return Mat3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    if (axis == 1) return Mat3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    return Mat3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// The three orders a limited link's rotation is split in, named by their middle axis: M = R(first) R(middle) R(last).
const int ORDERS[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}};

// Angles about x, y and z of m split in the order whose middle axis is middle.
std::array<double, 3> Split(const Mat3& m, int middle)
{
    std::array<double, 3> a{};
    if (middle == 0) a = {std::asin(-m[2][1]), std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
    if (middle == 1) a = {std::atan2(m[1][2], m[2][2]), std::asin(-m[0][2]), std::atan2(m[0][1], m[0][0])};
    if (middle == 2) a = {std::atan2(m[1][2], m[1][1]), std::atan2(m[2][0], m[0][0]), std::asin(-m[1][0])};
    return a;
}

Mat3 Join(const std::array<double, 3>& a, int middle)
{
    const int* o = ORDERS[middle];
    return Product(Product(RotationAbout(o[0], a[o[0]]), RotationAbout(o[1], a[o[1]])), RotationAbout(o[2], a[o[2]]));
}

// A one-link chain, link at the root and end 2 above it, turned once towards the goal; the link's rotation.
Quat OneTurn(const PMX_IKLINK& link)
{
    PmxBoneSet set(4);
    set.Set(0, -1, VEC3{0, 0, 0});
    set.Set(1, 0, VEC3{0, 0, 0});
    set.Set(2, 1, VEC3{0, 2, 0});
    set.Set(3, 0, VEC3{1, 2, 1.2f});
    PmxIKEntry ik(set, 3, 2, {link}, 1, 4.0f);
    MV1_PMX_UpdateBoneMatrices(set.Bones.data(), 4, 0, 0);
    MV1_PMX_SolveIK(set.Bones.data(), &ik.Info);
    return FromVec4(set.Bones[1].Rotate);
}

} // namespace

// Limits choose the order a link's rotation is split in (the middle axis is the first whose range lies inside a
// quarter turn each way); each angle is clamped on its own and the rotation rebuilt in that order. One loop: no
// single-axis turns and no mirroring off a limit.
TEST(LoaderPose, PmxLimitsSplitTheRotationInTheirOrderAndClampEachAngle)
{
    const Mat3 free = MatrixOf(OneTurn(Link(1, 0, {}, {})));
    for (int middle = 0; middle < 3; middle++) {
        const std::array<double, 3> angles = Split(free, middle);
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) ASSERT_NEAR(Join(angles, middle)[r][c], free[r][c], 1e-6) << "the test's own split";
        }
        // bound -1: no angle bound; else that axis limited to half its free angle.
        for (int bound = -1; bound < 3; bound++) {
            SCOPED_TRACE(testing::Message() << "middle " << middle << " bound " << bound);
            float lo[3], up[3];
            for (int a = 0; a < 3; a++) {
                // Inside a quarter turn on the middle axis, beyond it on the others (those before it decide).
                float range = a == middle ? 1.5f : 3.0f;
                lo[a] = -range;
                up[a] = range;
            }
            std::array<double, 3> expected = angles;
            if (bound >= 0) {
                ASSERT_GT(std::fabs(angles[bound]), 0.05);
                expected[bound] = angles[bound] / 2;
                (angles[bound] > 0 ? up[bound] : lo[bound]) = static_cast<float>(expected[bound]);
            }
            Mat3 limited = MatrixOf(OneTurn(Link(1, 1, {lo[0], lo[1], lo[2]}, {up[0], up[1], up[2]})));
            Mat3 want = Join(expected, middle);
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 3; c++) EXPECT_NEAR(limited[r][c], want[r][c], 1e-4) << r << c;
            }
        }
    }
}

TEST(LoaderPose, AGrantBonePosesFromItsSamplesNotItsKeyCursor)
{
    PmxBoneSet set(1);
    set.Set(0, -1, VEC3{1, 0, 0});
    PMX_READ_BONE_INFO* bone = &set.Bones[0];
    VEC3 positions[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    VEC4 rotations[3] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    bone->KeyPos = positions;
    bone->KeyRot = rotations;
    bone->Grant = 1;
    MV1_PMX_SetBonePoseAtFrame(bone, 2, 0, 2, 0, 0.0f);
    EXPECT_FLOAT_EQ(bone->Translate.x, 3.0f);
    // Without the grant (nor IK) the bone reads its key cursor, which it has none of here: it keeps its pose.
    bone->Grant = 0;
    MV1_PMX_SetBonePoseAtFrame(bone, 1, 0, 2, 0, 0.0f);
    EXPECT_FLOAT_EQ(bone->Translate.x, 3.0f);
}

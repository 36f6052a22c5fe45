// VMD motions beside PMD and PMX models made here, baked while the model
// loads: bone poses at frames and between them against values the test
// computes from the keys, whole-frame and half-frame keys, an IK chain that
// follows its moving goal, PMX grant bones and the bones they carry, rigid
// bodies falling under gravity against the integrator's own sum, the loop
// flag, morph keys, a motion that does not load leaving the model without
// it, and the key counts and times each kind of node bakes to at both key
// rates.
#include "HvChar.h"
#include "HvModelLoader.h"
#include "HvModelTestSupport.h"
#include "HvTestEntries.h"
#include "HvTestModelFiles.h"
#include "HvWinAPI.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const double PI = 3.14159265358979;

std::wstring Folder()
{
    return TempPath(L"harvo-bake");
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    WriteAll(path, bytes.data(), bytes.size());
}

// Straight-line curves (x1 = y1 = 20, x2 = y2 = 107); y1At is where the file keeps y1 (1 for bones, 2 for cameras).
template <size_t N> void Straight(uint8_t (&curves)[N][4], int y1At)
{
    for (auto& c : curves) {
        c[0] = 20;
        c[y1At] = 20;
        c[3 - y1At] = 107;
        c[3] = 107;
    }
}

// A linear curve for all four of a key's curves.
VmdBoneKey Key(const char* name, uint32_t frame, VEC3 position, double angleZ)
{
    VmdBoneKey k{name, frame, {position.x, position.y, position.z},
                 {0, 0, static_cast<float>(std::sin(angleZ / 2)), static_cast<float>(std::cos(angleZ / 2))}, {}, false};
    Straight(k.Curve, 1);
    return k;
}

// Bones: root, upper (at the root), lower (2 up), tip (2 further), goal (an IK bone at the tip's rest place).
PmdFile Arm(bool ik)
{
    PmdFile f;
    f.Vertices = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1}, {1, 1}, 100, 0},
        {{1, 0, 0}, {0, 0, -1}, {1, 1}, {1, 2}, 50, 0},
        {{1, 4, 0}, {0, 0, -1}, {1, 0}, {3, 3}, 100, 0},
    };
    f.Indices = {0, 1, 2};
    f.Materials = {{{1, 1, 1, 1}, 1.0f, {0, 0, 0}, {0, 0, 0}, 255, 0, 3, ""}};
    f.Bones = {
        {"root", 0xFFFF, 0, {0, 0, 0}}, {"upper", 0, 0, {0, 0, 0}}, {"lower", 1, 0, {0, 2, 0}},
        {"tip", 2, 0, {0, 4, 0}},       {"goal", 0, 2, {0, 4, 0}},
    };
    if (ik) f.IKs = {{4, 3, 40, 1.0f, {2, 1}}};
    f.Morphs = {{"base", {{2, {1, 4, 0}}}}, {"smile", {{0, {0, 0.5f, 0}}}}};
    f.Optional = false;
    return f;
}

class MotionBake : public ModelFileLibrary {
protected:
    std::wstring Dir = Folder();
    void SetUp() override
    {
        ModelFileLibrary::SetUp();
        CreateDirectoryW(Dir.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const wchar_t* f : {L"\\arm.pmd", L"\\arm.pmx", L"\\arm000.vmd", L"\\arm001.vmd", L"\\arm000L.vmd"})
            DeleteFileW((Dir + f).c_str());
        RemoveDirectoryW(Dir.c_str());
        MV1SetLoadModelVmdBakeDoubleRate(0);
        MV1SetLoadModelPhysicsWorldGravity(-122.5f);
        ModelFileLibrary::TearDown();
    }
    // The model file (arm.pmd or arm.pmx) with its motions arm000.vmd, arm001.vmd, ... (suffix after the number).
    int LoadModelFile(const wchar_t* name, const std::vector<uint8_t>& model, const std::vector<VmdFile>& motions,
                      const wchar_t* suffix = L"")
    {
        WriteBytes(Dir + L"\\" + name, model);
        for (size_t i = 0; i < motions.size(); i++)
            WriteBytes(Dir + L"\\arm00" + std::to_wstring(i) + suffix + L".vmd", WriteVmd(motions[i]));
        return MV1LoadModelFromFileW((Dir + L"\\" + name).c_str());
    }
    int LoadArm(const PmdFile& pmd, const std::vector<VmdFile>& motions)
    {
        return LoadModelFile(L"arm.pmd", WritePmd(pmd), motions);
    }
    int FrameOf(int model, const char* name)
    {
        const MV1_BASE_MODEL* base = BaseOf(model);
        for (int i = 0; i < base->FrameNum; i++) {
            if (std::strcmp(base->Frame[i].Name, name) == 0) return i;
        }
        return -1;
    }
    // The world matrix of a frame with set 0 at time t.
    MAT4D At(int model, int slot, const char* frame, float t)
    {
        MV1_INST_MODEL* instance = Instance(model);
        MV1_ApplyAttachedAnimTime(instance, slot, instance->AttachedAnimSlots[slot].Anim, t);
        UpdateFrames(instance);
        return FrameWorld(instance, FrameOf(model, frame));
    }
};

// Row-vector world matrix of a turn about z by angle with the translation.
MAT4D TurnZ(double angle, double x, double y, double z)
{
    double c = std::cos(angle), s = std::sin(angle);
    return MAT4D{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

} // namespace

TEST_F(MotionBake, BonePosesFollowTheKeysAtAndBetweenFrames)
{
    VmdFile motion;
    // lower: moved by 1 along x and turned a quarter about z from frame 0 to 10; root keyed once at frame 4.
    motion.Bones = {Key("lower", 10, {1, 0, 0}, PI / 2), Key("lower", 0, {0, 0, 0}, 0), Key("root", 4, {0, 0, 0}, 0)};
    for (int doubleRate : {0, 1}) {
        SCOPED_TRACE(doubleRate);
        MV1SetLoadModelVmdBakeDoubleRate(doubleRate);
        int model = LoadArm(Arm(false), {motion});
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->AnimSetNum, 1);
        EXPECT_STREQ(base->AnimSet[0].Name, "Anim000");
        EXPECT_FLOAT_EQ(base->AnimSet[0].MaxTime, 10.0f);
        int slot = MV1AttachAnimSet(model, 0);
        ASSERT_GE(slot, 0);
        for (float t : {0.0f, 2.5f, 5.0f, 7.5f, 10.0f}) {
            SCOPED_TRACE(t);
            double f = t / 10.0;
            // lower sits 2 above upper, which stays at rest.
            ExpectNearMatrix(At(model, slot, "lower", t), TurnZ(f * PI / 2, f, 2, 0), 1e-4);
            // tip rides on lower: 2 up in lower's turned frame.
            double a = f * PI / 2;
            ExpectNearMatrix(At(model, slot, "tip", t), TurnZ(a, f - 2 * std::sin(a), 2 + 2 * std::cos(a), 0), 1e-4);
        }
    }
}

TEST_F(MotionBake, AnIKChainKeepsItsEndOnTheMovingGoal)
{
    VmdFile motion;
    motion.Bones = {Key("goal", 0, {0, 0, 0}, 0), Key("goal", 10, {2, -2, 0.5f}, 0)};
    int model = LoadArm(Arm(true), {motion});
    ASSERT_GE(model, 0);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    for (float t : {0.0f, 3.0f, 6.0f, 10.0f}) {
        SCOPED_TRACE(t);
        MAT4D tip = At(model, slot, "tip", t);
        double f = t / 10.0;
        double gx = 2 * f, gy = 4 - 2 * f, gz = 0.5 * f;
        double d = std::sqrt((tip.m[3][0] - gx) * (tip.m[3][0] - gx) + (tip.m[3][1] - gy) * (tip.m[3][1] - gy) +
                             (tip.m[3][2] - gz) * (tip.m[3][2] - gz));
        EXPECT_LT(d, 2e-2);
        // The links are 2 long: IK turns them, never stretches them.
        MAT4D lower = At(model, slot, "lower", t);
        EXPECT_NEAR(std::hypot(std::hypot(tip.m[3][0] - lower.m[3][0], tip.m[3][1] - lower.m[3][1]),
                               tip.m[3][2] - lower.m[3][2]),
                    2.0, 1e-3);
    }
}

TEST_F(MotionBake, MorphKeysAndSeveralMotionsBecomeSetsOfTheirOwn)
{
    VmdFile first;
    first.Bones = {Key("lower", 0, {0, 0, 0}, 0), Key("lower", 4, {0, 1, 0}, 0)};
    first.Morphs = {{"smile", 0, 0.0f}, {"smile", 6, 1.0f}, {"nothing", 2, 1.0f}};
    VmdFile second;
    second.Bones = {Key("upper", 0, {0, 0, 0}, 0), Key("upper", 2, {0, 0, 1}, 0)};
    int model = LoadArm(Arm(false), {first, second});
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->AnimSetNum, 2);
    EXPECT_STREQ(base->AnimSet[1].Name, "Anim001");
    EXPECT_FLOAT_EQ(base->AnimSet[0].MaxTime, 6.0f);
    // The morph weight reaches its key values.
    bool morph = false;
    for (int a = 0; a < base->AnimSet[0].AnimNum; a++) {
        const MV1_BASE_ANIM* anim = &base->AnimSet[0].Anim[a];
        for (int k = 0; k < anim->KeySetNum; k++) morph = morph || anim->KeySet[k].DataType == MV1_ANIMKEY_DATATYPE_SHAPE;
    }
    EXPECT_TRUE(morph);
    int slot = MV1AttachAnimSet(model, 1);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(At(model, slot, "upper", 1.0f).m[3][2], 0.5, 1e-4);
    // A motion file that is no VMD file is not baked; the model still loads.
    std::vector<uint8_t> broken = {'n', 'o', 'p', 'e'};
    WriteBytes(Dir + L"\\arm.pmd", WritePmd(Arm(false)));
    WriteBytes(Dir + L"\\arm000.vmd", broken);
    DeleteFileW((Dir + L"\\arm001.vmd").c_str());
    int plain = MV1LoadModelFromFileW((Dir + L"\\arm.pmd").c_str());
    ASSERT_GE(plain, 0);
    EXPECT_EQ(BaseOf(plain)->AnimSetNum, 0);
}

namespace {

// Commits of more than 32 MiB fail, as when the address space runs out: smaller heap regions still come.
LPVOID WINAPI RefuseLargeCommit(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    if (size > (SIZE_T(32) << 20)) return nullptr;
    return VirtualAlloc(address, size, type, protect);
}

} // namespace

TEST_F(MotionBake, AMotionThatRunsOutOfMemoryIsLeftOutAndTheModelLoads)
{
    // Keys from frame 0 to the last frame a file may name: 2^21 + 1 half-frame rotations take 32 MiB and 16 bytes.
    VmdFile huge;
    huge.Bones = {Key("lower", 0, {0, 0, 0}, 0), Key("lower", VMD_MAX_FRAME, {0, 1, 0}, 0)};
    VmdFile small;
    small.Bones = {Key("upper", 0, {0, 0, 0}, 0), Key("upper", 2, {0, 0, 1}, 0)};
    // A first load sets the model shaders up, whose unpacking takes a large block of its own.
    int plain = LoadArm(Arm(false), {});
    ASSERT_GE(plain, 0);
    const int frames = BaseOf(plain)->FrameNum;
    MV1DeleteModelHandle(plain);
    WinAPI_EnsureLoaded();
    int model = -1;
    std::wstring log = CaptureLog([&] {
        ScopedEntry<decltype(WinAPI.VirtualAlloc)> refused(WinAPI.VirtualAlloc, RefuseLargeCommit);
        model = LoadArm(Arm(false), {huge, small});
    });
    ASSERT_GE(model, 0);
    EXPECT_NE(log.find(L"PMD Load Error : アニメーションキーを格納するメモリ領域の確保に失敗しました\n"), std::wstring::npos);
    // The failed motion ends the search for motion files: the model has neither, and is the model without motions.
    EXPECT_EQ(BaseOf(model)->AnimSetNum, 0);
    EXPECT_EQ(BaseOf(model)->FrameNum, frames);
    EXPECT_EQ(MV1GetAnimSetCount(model), 0);
}

// ---- PMX motions: the same bone steps, grant bones and the bones they carry.

namespace {

PmxVertex PmxPoint(float x, float y, int32_t bone)
{
    return PmxVertex{{x, y, 0}, {0, 0, -1}, {0, 0}, {}, 0, {bone, -1, -1, -1}, {1, 0, 0, 0}, 1.0f};
}

PmxBone PmxJointBone(const wchar_t* name, float x, float y, int32_t parent, uint16_t flags = 0x1E)
{
    PmxBone b;
    b.Name = name;
    b.Position[0] = x;
    b.Position[1] = y;
    b.Position[2] = 0;
    b.Parent = parent;
    b.Flags = flags;
    return b;
}

// The arm of Arm() in PMX (model-space positions), with "twist" at (3, 0, 0) taking half of lower's rotation and
// "twistTip" 1 above it.
PmxFile PmxArm()
{
    PmxFile f;
    f.Vertices = {PmxPoint(0, 0, 0), PmxPoint(1, 0, 1), PmxPoint(1, 4, 2)};
    f.Indices = {0, 1, 2};
    f.Materials = {{L"m", L"m", {1, 1, 1, 1}, {0, 0, 0}, 1, {0, 0, 0}, 0, {0, 0, 0, 1}, 1, -1, -1, 0, 1, 0, 3}};
    PmxBone twist = PmxJointBone(L"twist", 3, 0, 0, 0x11E);
    twist.GrantParent = 2;
    twist.GrantRate = 0.5f;
    f.Bones = {PmxJointBone(L"root", 0, 0, -1), PmxJointBone(L"upper", 0, 0, 0), PmxJointBone(L"lower", 0, 2, 1),
               PmxJointBone(L"tip", 0, 4, 2), twist, PmxJointBone(L"twistTip", 3, 1, 4)};
    return f;
}

} // namespace

TEST_F(MotionBake, PmxBonesFollowTheKeysAndGrantBonesTakeTheirShare)
{
    VmdFile motion;
    motion.Bones = {Key("lower", 10, {1, 0, 0}, PI / 2), Key("lower", 0, {0, 0, 0}, 0)};
    for (int doubleRate : {0, 1}) {
        SCOPED_TRACE(doubleRate);
        MV1SetLoadModelVmdBakeDoubleRate(doubleRate);
        int model = LoadModelFile(L"arm.pmx", WritePmx(PmxArm()), {motion});
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->AnimSetNum, 1);
        EXPECT_STREQ(base->AnimSet[0].Name, "Anim000");
        EXPECT_EQ(base->AnimSet[0].OptionWord3, 0);
        // The keyed bone, the grant bone and the bone it carries; the model has no IK bone.
        std::vector<std::string> animated;
        for (int a = 0; a < base->AnimSet[0].AnimNum; a++) {
            animated.push_back(base->Frame[base->AnimSet[0].Anim[a].TargetFrameIndex].Name);
        }
        std::sort(animated.begin(), animated.end());
        EXPECT_EQ(animated, (std::vector<std::string>{"lower", "twist", "twistTip"}));
        int slot = MV1AttachAnimSet(model, 0);
        ASSERT_GE(slot, 0);
        for (float t : {0.0f, 2.5f, 5.0f, 7.5f, 10.0f}) {
            SCOPED_TRACE(t);
            double f = t / 10.0, a = f * PI / 2;
            ExpectNearMatrix(At(model, slot, "lower", t), TurnZ(a, f, 2, 0), 1e-4);
            ExpectNearMatrix(At(model, slot, "tip", t), TurnZ(a, f - 2 * std::sin(a), 2 + 2 * std::cos(a), 0), 1e-4);
            // Half of lower's turn, and the bone it carries turns with it (by its matrix keys).
            ExpectNearMatrix(At(model, slot, "twist", t), TurnZ(a / 2, 3, 0, 0), 1e-4);
            ExpectNearMatrix(At(model, slot, "twistTip", t), TurnZ(a / 2, 3 - std::sin(a / 2), std::cos(a / 2), 0), 1e-4);
        }
    }
}

// ---- Rigid bodies simulated into the motion.

namespace {

const float GRAVITY = -10.0f;
const double STEP = 0.016666668f;
const int SETTLE = 180;

// The height of a body dropped from rest at y0 after n steps of the semi-implicit Euler integrator.
// Bullet's extra damping stops a body slower than 0.1 after a step, so gravity times the step stays above that.
double Fallen(double y0, int n, double step = STEP, double gravity = GRAVITY)
{
    return y0 + gravity * step * step * n * (n + 1) / 2.0;
}

// A bone "hang" at (0, 10, 0) with a simulated sphere on it, and a bone "anchor" far off with a kinematic sphere,
// the two joined by a joint that leaves every axis free.
PmdFile HangingPmd()
{
    PmdFile f = Arm(false);
    f.Bones = {{"hang", 0xFFFF, 0, {0, 10, 0}}, {"anchor", 0xFFFF, 0, {100, 0, 0}}, {"root", 0xFFFF, 0, {0, 0, 0}},
               {"upper", 2, 0, {0, 0, 0}}, {"lower", 3, 0, {0, 2, 0}}};
    f.Optional = true;
    f.Bodies = {{"ball", 0, 0, 0, 0, {0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, 0, 0, 0, 1},
                {"post", 1, 1, 0, 0, {0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, 0, 0, 0, 0}};
    PmdJoint joint = {"free", 0, 1, {}};
    for (int axis = 0; axis < 3; axis++) {
        joint.Values[6 + axis] = joint.Values[12 + axis] = 1.0f;   // lower limits above
        joint.Values[9 + axis] = joint.Values[15 + axis] = -1.0f;  // the upper ones: free
    }
    f.Joints = {joint};
    return f;
}

PmxFile HangingPmx()
{
    PmxFile f = PmxArm();
    f.Bones = {PmxJointBone(L"hang", 0, 10, -1), PmxJointBone(L"anchor", 100, 0, -1), PmxJointBone(L"root", 0, 0, -1),
               PmxJointBone(L"upper", 0, 0, 2), PmxJointBone(L"lower", 0, 2, 3)};
    f.Bodies = {{L"ball", 0, 0, 0, 0, {0.5f, 0, 0}, {0, 10, 0}, {0, 0, 0}, 1, 0, 0, 0, 0, 1},
                {L"post", 1, 1, 0, 0, {0.5f, 0, 0}, {100, 0, 0}, {0, 0, 0}, 1, 0, 0, 0, 0, 0}};
    PmxJoint joint = {L"free", 0, 1, {}};
    for (int axis = 0; axis < 3; axis++) {
        joint.Values[6 + axis] = joint.Values[12 + axis] = 1.0f;
        joint.Values[9 + axis] = joint.Values[15 + axis] = -1.0f;
    }
    f.Joints = {joint};
    return f;
}

} // namespace

TEST_F(MotionBake, SimulatedBodiesFallUnderGravityIntoTheirBonesKeys)
{
    MV1SetLoadModelPhysicsWorldGravity(GRAVITY);
    // Motion 0 keys the body's bone (its keys become matrix keys), motion 1 only the anchor (the body's bone gets
    // an animation of whole transforms).
    VmdFile keyed, other;
    keyed.Bones = {Key("hang", 0, {0, 0, 0}, 0), Key("hang", 10, {0, 0, 0}, 0)};
    other.Bones = {Key("anchor", 0, {0, 0, 0}, 0), Key("anchor", 10, {0, 0, 0}, 0)};
    struct FormatCase {
        const wchar_t* Name;
        std::vector<uint8_t> File;
    };
    const FormatCase formats[] = {{L"arm.pmd", WritePmd(HangingPmd())}, {L"arm.pmx", WritePmx(HangingPmx())}};
    for (const FormatCase& format : formats) {
        SCOPED_TRACE(format.Name[4] == L'x' ? "PMX" : "PMD");
        int model = LoadModelFile(format.Name, format.File, {keyed, other});
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->AnimSetNum, 2);
        // Physics mode 0: the bodies went into the motions, not into the model.
        EXPECT_EQ(base->PhysicsRigidBodyNum, 0);
        for (int set = 0; set < 2; set++) {
            SCOPED_TRACE(set);
            int slot = MV1AttachAnimSet(model, set);
            ASSERT_GE(slot, 0);
            for (int frame : {0, 1, 4, 10}) {
                // Frame f is half frame 2f: the world was settled for 180 steps at half frame 0, then stepped once
                // per half frame.
                MAT4D hang = At(model, slot, "hang", static_cast<float>(frame));
                EXPECT_NEAR(hang.m[3][1], Fallen(10, SETTLE + 2 * frame), 0.05) << frame;
                EXPECT_NEAR(hang.m[3][0], 0.0, 1e-3);
                EXPECT_NEAR(hang.m[0][0], 1.0, 1e-4);
                // The kinematic body's bone keeps its place.
                EXPECT_NEAR(At(model, slot, "anchor", static_cast<float>(frame)).m[3][0], 100.0, 1e-4);
            }
            MV1DetachAnimSet(model, slot);
        }
        MV1DeleteModelHandle(model);
    }
    // Two motions that both key the body's bone: the first set turns those keys into matrix keys; the bone's
    // physics keys are made once per load, so the second set keeps its motion keys and adds whole transforms.
    int twice = LoadModelFile(L"arm.pmd", WritePmd(HangingPmd()), {keyed, keyed});
    ASSERT_GE(twice, 0);
    const int hangFrame = FrameOf(twice, "hang");
    for (int set = 0; set < 2; set++) {
        const MV1_BASE_ANIMSET* animSet = &BaseOf(twice)->AnimSet[set];
        int animations = 0;
        for (int a = 0; a < animSet->AnimNum; a++) animations += animSet->Anim[a].TargetFrameIndex == hangFrame ? 1 : 0;
        EXPECT_EQ(animations, 1 + set) << "set " << set;
        int slot = MV1AttachAnimSet(twice, set);
        ASSERT_GE(slot, 0);
        EXPECT_NEAR(At(twice, slot, "hang", 10.0f).m[3][1], Fallen(10, SETTLE + 20), 0.05) << "set " << set;
        MV1DetachAnimSet(twice, slot);
    }
    MV1DeleteModelHandle(twice);
    // A body the name filter leaves out (with the joint that touches it) is not simulated: its bone keeps its keys.
    ASSERT_EQ(MV1AddLoadPhysicsNameFilter("bal"), 0);
    int filtered = LoadModelFile(L"arm.pmd", WritePmd(HangingPmd()), {keyed});
    MV1ClearLoadPhysicsNameFilter();
    ASSERT_GE(filtered, 0);
    int filteredSlot = MV1AttachAnimSet(filtered, 0);
    ASSERT_GE(filteredSlot, 0);
    EXPECT_NEAR(At(filtered, filteredSlot, "hang", 10.0f).m[3][1], 10.0, 1e-4);
    // Physics mode 2: the bodies go into the model and the motion is baked without them.
    MV1SetLoadModelUsePhysicsMode(2);
    int model = LoadModelFile(L"arm.pmd", WritePmd(HangingPmd()), {keyed});
    ASSERT_GE(model, 0);
    EXPECT_EQ(BaseOf(model)->PhysicsRigidBodyNum, 2);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(At(model, slot, "hang", 10.0f).m[3][1], 10.0, 1e-4);
}

TEST_F(MotionBake, SubStepsSettleOncePerSubStepOfTheFirstHalfFrame)
{
    const float gravity = 10 * GRAVITY;
    MV1SetLoadModelPhysicsWorldGravity(gravity);
    MV1SetLoadModelPhysicsPrecision(1);
    VmdFile keyed;
    keyed.Bones = {Key("hang", 0, {0, 0, 0}, 0), Key("hang", 10, {0, 0, 0}, 0)};
    int model = LoadArm(HangingPmd(), {keyed});
    MV1SetLoadModelPhysicsPrecision(0);
    ASSERT_GE(model, 0);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    // Two sub-steps of half the step: half frame 0 settles 360 of them and is recorded, its second sub-step puts
    // the body back on its bone and settles again, then every half frame adds two; keys are taken at the first
    // sub-step of even half frames.
    EXPECT_NEAR(At(model, slot, "hang", 0.0f).m[3][1], Fallen(10, 2 * SETTLE, STEP / 2, gravity), 0.5);
    for (int frame : {1, 4, 10}) {
        double expected = Fallen(10, 2 * SETTLE - 1 + 4 * frame, STEP / 2, gravity);
        EXPECT_NEAR(At(model, slot, "hang", static_cast<float>(frame)).m[3][1], expected, 0.5) << frame;
    }
}

TEST_F(MotionBake, ALoopingMotionIsMarkedAndRecordsItsThirdPassClosingOnItsFirstKey)
{
    MV1SetLoadModelPhysicsWorldGravity(GRAVITY);
    VmdFile keyed;
    keyed.Bones = {Key("hang", 0, {0, 0, 0}, 0), Key("hang", 10, {0, 0, 0}, 0)};
    int model = LoadModelFile(L"arm.pmd", WritePmd(HangingPmd()), {keyed}, L"L");
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->AnimSetNum, 1);
    EXPECT_EQ(base->AnimSet[0].OptionWord3, 1);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    // Two passes of 21 half frames ran before the recorded one (the first settling at its start), so half frame m
    // of the third comes after 180 + 20 + 21 + m + 1 steps; from half frame 16 on the keys move toward the first.
    const int before = SETTLE + 20 + 21 + 1;
    double first = Fallen(10, before);
    for (int frame : {0, 3, 7, 8, 10}) {
        int m = 2 * frame;
        double y = Fallen(10, before + m);
        if (m > 15) y += (first - y) * (m - 15) / 6.0;
        EXPECT_NEAR(At(model, slot, "hang", static_cast<float>(frame)).m[3][1], y, 0.1) << frame;
    }
}

// ---- Camera keys and a VMD file loaded alone.

namespace {

VmdCameraKey Camera(uint32_t frame, float distance, float x, uint32_t viewAngle, uint8_t perspective)
{
    VmdCameraKey k{frame, distance, {x, 0, 0}, {0, 0.5f, 0}, {}, viewAngle, perspective};
    Straight(k.Curve, 2);
    return k;
}

} // namespace

TEST_F(MotionBake, CameraKeysBecomeOneKeyPerWholeFrameOfAFrameOfTheirOwn)
{
    struct CameraCase {
        std::vector<VmdCameraKey> Keys;
        int Num;
        float FirstTime;
    };
    const CameraCase cases[] = {
        {{Camera(0, -45, 0, 30, 1), Camera(2, -25, 4, 40, 0)}, 3, 0},
        {{Camera(20, -25, 4, 40, 0), Camera(10, -45, 0, 30, 1)}, 11, 10}, // sorted by the reader
        {{Camera(5, -10, 1, 20, 1)}, 1, 5},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.Num);
        VmdFile file;
        file.Cameras = c.Keys;
        std::vector<uint8_t> bytes = WriteVmd(file);
        VMD_READ_INFO info;
        ASSERT_EQ(MV1_VMD_ReadData(&info, bytes.data(), static_cast<int>(bytes.size())), 0);
        MV1_READ_MODEL read;
        MV1_ReadModel_Init(&read);
        MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(&read, "Anim000");
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(MV1_VMD_SetupCameraAnimation(&info, &read, L"Camera000", set), 0);
        ASSERT_EQ(read.FrameNum, 1);
        ASSERT_NE(read.AnimFirst, nullptr);
        const MV1_READ_ANIM* anim = read.AnimFirst;
        EXPECT_EQ(anim->TargetFrameIndex, read.FrameFirst->Index);
        EXPECT_EQ(anim->KeySetNum, 5);
        const MV1_READ_KEYSET* sets[5];
        int n = 0;
        for (const MV1_READ_KEYSET* k = anim->KeySetFirst; k != nullptr && n < 5; k = k->Next) sets[n++] = k;
        ASSERT_EQ(n, 5);
        for (const MV1_READ_KEYSET* k : sets) {
            ASSERT_EQ(k->Num, c.Num);
            for (int i = 0; i < c.Num; i++) EXPECT_FLOAT_EQ(k->KeyTime[i], c.FirstTime + static_cast<float>(i));
        }
        // The last key holds the stored values of the latest camera key.
        const VmdCameraKey* last = &c.Keys[0];
        for (const VmdCameraKey& k : c.Keys) last = k.Frame > last->Frame ? &k : last;
        const float* distance = static_cast<const float*>(sets[2]->KeyData);
        const float* projection = static_cast<const float*>(sets[4]->KeyData);
        EXPECT_FLOAT_EQ(distance[c.Num - 1], last->Distance);
        EXPECT_FLOAT_EQ(static_cast<const float*>(sets[3]->KeyData)[c.Num - 1], static_cast<float>(last->ViewAngle));
        EXPECT_FLOAT_EQ(static_cast<const VEC3*>(sets[0]->KeyData)[c.Num - 1].x, last->Position[0]);
        if (c.Num == 3) {
            // Straight curves blend halfway at frame 1; the projection switches at the second key.
            EXPECT_NEAR(distance[1], -35.0f, 1e-4f);
            EXPECT_NEAR(static_cast<const VEC3*>(sets[0]->KeyData)[1].x, 2.0f, 1e-4f);
            EXPECT_NEAR(static_cast<const float*>(sets[3]->KeyData)[1], 35.0f, 1e-4f);
            EXPECT_EQ((std::vector<float>{projection[0], projection[1], projection[2]}), (std::vector<float>{1, 1, 0}));
        }
        MV1_VMD_TerminateReadData(&info);
        MV1_ReadModel_Terminate(&read);
    }
    // A motion without camera keys adds nothing.
    VmdFile none;
    none.Bones = {Key("lower", 0, {0, 0, 0}, 0)};
    std::vector<uint8_t> bytes = WriteVmd(none);
    VMD_READ_INFO info;
    ASSERT_EQ(MV1_VMD_ReadData(&info, bytes.data(), static_cast<int>(bytes.size())), 0);
    MV1_READ_MODEL read;
    MV1_ReadModel_Init(&read);
    EXPECT_EQ(MV1_VMD_SetupCameraAnimation(&info, &read, L"Camera000", MV1_ReadModel_AddAnimSet(&read, "a")), 0);
    EXPECT_EQ(read.FrameNum, 0);
    MV1_VMD_TerminateReadData(&info);
    MV1_ReadModel_Terminate(&read);
}

TEST_F(MotionBake, AVmdFileAloneLoadsAsItsCameraAnimation)
{
    VmdFile file;
    file.Bones = {Key("lower", 0, {0, 0, 0}, 0)};
    file.Cameras = {Camera(0, -45, 0, 30, 1), Camera(10, -25, 4, 40, 0)};
    std::vector<uint8_t> bytes = WriteVmd(file);
    int model = LoadBytes(bytes, bytes.size());
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->FrameNum, 1);
    EXPECT_STREQ(base->Frame[0].Name, "Camera000");
    ASSERT_EQ(base->AnimSetNum, 1);
    EXPECT_STREQ(base->AnimSet[0].Name, "Anim000");
    EXPECT_FLOAT_EQ(base->AnimSet[0].MaxTime, 10.0f);
    // The camera's position and rotation stay whole key sets although some of their components never change.
    ASSERT_EQ(base->AnimSet[0].AnimNum, 1);
    EXPECT_EQ(base->AnimSet[0].Anim[0].TargetFrameIndex, 0);
    EXPECT_EQ(base->AnimSet[0].Anim[0].KeySetNum, 5);
    // A file no reader takes still fails, and the last reader says why, also of an empty file.
    std::vector<uint8_t> other(64, 'z');
    for (size_t size : {other.size(), size_t{0}}) {
        int result = 0;
        const std::wstring log = HarvoTest::CaptureLog([&] { result = LoadBytes(other, size); });
        EXPECT_EQ(result, -1) << size;
        EXPECT_NE(log.find(L"VMD Load Error : \u5bfe\u5fdc\u3057\u3066\u3044\u306a\u3044 VMD \u30d0\u30fc\u30b8\u30e7\u30f3\u3067\u3059\n"),
                  std::wstring::npos)
            << size << " " << log;
    }
}

// ---- Key layout of a bake straight into an intermediate model.

namespace {

// Working bones on frames of their own (all at the root), each bone the loader data of its frame.
struct BakeBones {
    MV1_READ_MODEL Read;
    std::vector<PMD_READ_BONE_INFO> Bones;
    explicit BakeBones(const std::vector<std::pair<const wchar_t*, bool>>& bones) : Bones(bones.size())
    {
        MV1_ReadModel_Init(&Read);
        Read.NameCharCode = CharCode_GetCharCode();
        for (size_t i = 0; i < bones.size(); i++) {
            MV1_READ_FRAME* frame = MV1_ReadModel_AddFrameW(&Read, bones[i].first, nullptr);
            frame->Translate = VEC3{0, static_cast<float>(i), 0};
            frame->LoaderData = &Bones[i];
            Bones[i] = {};
            Bones[i].Frame = frame;
            Bones[i].IK = bones[i].second ? 1 : 0;
            Bones[i].Translate = Bones[i].InitTranslate = frame->Translate;
            Bones[i].Rotate = Bones[i].InitRotate = VEC4{0, 0, 0, 1};
        }
    }
    ~BakeBones() { MV1_ReadModel_Terminate(&Read); }
    int Bake(const VmdFile& motion, uint8_t halfFrameKeys)
    {
        std::vector<uint8_t> bytes = WriteVmd(motion);
        return MV1_PMD_BakeVmdMotion(0, &Read, bytes.data(), static_cast<int>(bytes.size()), "Anim000", 0, 0, Bones.data(),
                                     static_cast<int>(Bones.size()), nullptr, nullptr, halfFrameKeys);
    }
    // The translation key set of the animation of the frame named name (null: none).
    const MV1_READ_KEYSET* Translation(const wchar_t* name) const
    {
        for (const MV1_READ_ANIM* a = Read.AnimFirst; a != nullptr; a = a->Next) {
            const MV1_READ_FRAME* f = Read.FrameFirst;
            while (f != nullptr && f->Index != a->TargetFrameIndex) f = f->Next;
            if (f == nullptr || std::wcscmp(f->NameW, name) != 0) continue;
            for (const MV1_READ_KEYSET* k = a->KeySetFirst; k != nullptr; k = k->Next) {
                if (k->Type == MV1_ANIMKEY_TYPE_VECTOR) return k;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST_F(MotionBake, KeyCountsAndTimesFollowEachNodesKeysAndTheKeyRate)
{
    // M = 6. "ik" is an IK bone keyed from frame 2, "idle" an IK bone the motion does not name.
    VmdFile motion;
    motion.Bones = {Key("fromZero", 0, {0, 0, 0}, 0), Key("fromZero", 4, {4, 0, 0}, 0),
                    Key("late", 2, {0, 0, 0}, 0),     Key("late", 6, {0, 0, 2}, 0),
                    Key("once", 3, {1, 1, 1}, 0),     Key("shared", 0, {0, 0, 0}, 0),
                    Key("shared", 2, {5, 0, 0}, 0),   Key("shared", 2, {7, 0, 0}, 0),
                    Key("ik", 2, {2, 0, 0}, 0),       Key("ik", 4, {4, 0, 0}, 0),
                    Key("nobody", 1, {0, 0, 0}, 0)};
    struct Layout {
        const wchar_t* Bone;
        int Count[2];     // without and with HalfFrameKeys
        float FirstTime;
        float Step[2];
    };
    const Layout layouts[] = {
        {L"fromZero", {5, 9}, 0, {1, 0.5f}},
        {L"late", {9, 9}, 2, {0.5f, 0.5f}}, // starts after frame 0: never thinned
        {L"once", {1, 1}, 3, {0, 0}},
        {L"shared", {3, 5}, 0, {1, 0.5f}},  // two keys on frame 2 sample nothing between them
        {L"ik", {7, 13}, 0, {1, 0.5f}},
        {L"idle", {7, 13}, 0, {1, 0.5f}},
    };
    for (uint8_t half : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(half);
        BakeBones set({{L"fromZero", false}, {L"late", false}, {L"once", false}, {L"shared", false}, {L"ik", true},
                       {L"idle", true}});
        ASSERT_EQ(set.Bake(motion, half), 0);
        ASSERT_NE(set.Read.AnimSetFirst, nullptr);
        EXPECT_FLOAT_EQ(set.Read.AnimSetFirst->MaxTime, 6.0f);
        int total = 0;
        for (const MV1_READ_KEYSET* k = set.Read.KeySetFirst; k != nullptr; k = k->ModelNext) {
            total += k->Num * (MV1_AnimKeyValueSize(k->Type) + 4);
        }
        EXPECT_EQ(set.Read.KeyDataSize, total);
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(l.Bone, l.Bone + std::wcslen(l.Bone)));
            const MV1_READ_KEYSET* pos = set.Translation(l.Bone);
            ASSERT_NE(pos, nullptr);
            ASSERT_EQ(pos->Num, l.Count[half]);
            for (int i = 0; i < pos->Num; i++) EXPECT_FLOAT_EQ(pos->KeyTime[i], l.FirstTime + l.Step[half] * i) << i;
        }
        const VEC3* late = static_cast<const VEC3*>(set.Translation(L"late")->KeyData);
        // Frame 4, halfway between its keys, plus the frame's offset from its parent.
        EXPECT_NEAR(late[4].z, 1.0f, 1e-4f);
        EXPECT_NEAR(late[4].y, 1.0f, 1e-5f);
        // The IK bone holds its first key before frame 2 and its last key after frame 4; the unnamed one its rest.
        const VEC3* ik = static_cast<const VEC3*>(set.Translation(L"ik")->KeyData);
        const int perFrame = half ? 2 : 1;
        EXPECT_NEAR(ik[0].x, 2.0f, 1e-5f);
        EXPECT_NEAR(ik[3 * perFrame].x, 3.0f, 1e-5f);
        EXPECT_NEAR(ik[6 * perFrame].x, 4.0f, 1e-5f);
        EXPECT_NEAR(ik[6 * perFrame].y, 4.0f, 1e-5f);
        const VEC3* idle = static_cast<const VEC3*>(set.Translation(L"idle")->KeyData);
        EXPECT_NEAR(idle[3 * perFrame].y, 5.0f, 1e-5f);
        EXPECT_NEAR(idle[3 * perFrame].x, 0.0f, 1e-5f);
    }
    // All keys on frame 0: one half frame, one key per set, left alone by the thinning.
    VmdFile still;
    still.Bones = {Key("fromZero", 0, {1, 0, 0}, 0), Key("ik", 0, {2, 0, 0}, 0)};
    BakeBones set({{L"fromZero", false}, {L"ik", true}, {L"idle", true}});
    ASSERT_EQ(set.Bake(still, 0), 0);
    for (const wchar_t* bone : {L"fromZero", L"ik", L"idle"}) {
        const MV1_READ_KEYSET* pos = set.Translation(bone);
        ASSERT_NE(pos, nullptr);
        EXPECT_EQ(pos->Num, 1);
        EXPECT_EQ(pos->KeyTime[0], 0.0f);
    }
}

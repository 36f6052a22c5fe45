// Attached animations sampled against interpolations the test computes:
// linear keys, quaternion keys turned by slerp, two sets blended by their
// rates, and key sets the conversion reduced.
#include "HvModelTestSupport.h"

#include <cmath>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class AttachedAnimations : public ModelLibrary {
protected:
    // Attaches a set of the model and returns its slot.
    int Attach(int model, int set)
    {
        int slot = MV1AttachAnimSet(model, set);
        EXPECT_GE(slot, 0);
        return slot;
    }
    void SetTime(MV1_INST_MODEL* model, int slot, float time)
    {
        MV1_ApplyAttachedAnimTime(model, slot, model->AttachedAnimSlots[slot].Anim, time);
    }
    void SetRate(MV1_INST_MODEL* model, int slot, int frame, float rate)
    {
        model->AttachedAnimFrameTable[static_cast<size_t>(frame) * model->AttachedAnimSlotCount + slot].BlendRate = rate;
    }
};

// Two frames, the second at (1, 0, 0) under the first.
MV1_READ_FRAME* TwoFrames(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_READ_FRAME* arm = MV1_ReadModel_AddFrame(m, "arm", root);
    arm->Translate = VEC3{1, 0, 0};
    return arm;
}

VEC3D TranslationOf(const MAT4D& m)
{
    return VEC3D{m.m[3][0], m.m[3][1], m.m[3][2]};
}

TEST_F(AttachedAnimations, LinearKeysAreInterpolatedByTime)
{
    const std::vector<float> times = {0.0f, 4.0f, 10.0f};
    const std::vector<float> values = {1, 0, 0, 2, 2, 0, 1, -1, 3};
    int model = Load([&](MV1_READ_MODEL* m) {
        TwoFrames(m);
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "move"), 1, 10.0f);
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, times, values);
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int slot = Attach(model, 0);
    for (float t : {0.0f, 1.0f, 4.0f, 6.5f, 10.0f}) {
        SCOPED_TRACE(t);
        int k = t < 4.0f ? 0 : 1;
        float f = (t - times[k]) / (times[k + 1] - times[k]);
        SetTime(instance, slot, t);
        UpdateFrames(instance);
        VEC3D p = TranslationOf(FrameWorld(instance, 1));
        EXPECT_NEAR(p.x, values[3 * k] + f * (values[3 * k + 3] - values[3 * k]), 1e-5);
        EXPECT_NEAR(p.y, values[3 * k + 1] + f * (values[3 * k + 4] - values[3 * k + 1]), 1e-5);
        EXPECT_NEAR(p.z, values[3 * k + 2] + f * (values[3 * k + 5] - values[3 * k + 2]), 1e-5);
    }
}

TEST_F(AttachedAnimations, QuaternionKeysTurnAtAnEvenRate)
{
    const double full = 2.0 * 3.14159265358979 / 3.0; // a turn of 120 degrees: slerp and a normalised lerp differ
    int model = Load([&](MV1_READ_MODEL* m) {
        TwoFrames(m);
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "turn"), 1, 8.0f);
        float s = static_cast<float>(std::sin(full / 2)), c = static_cast<float>(std::cos(full / 2));
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_DATATYPE_ROTATE, {0.0f, 8.0f}, {0, 0, 0, 1, 0, 0, s, c});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int slot = Attach(model, 0);
    SetTime(instance, slot, 8.0f);
    UpdateFrames(instance);
    // The sense of the turn is the quaternion form's; the end key says which it is.
    MAT4D end = FrameWorld(instance, 1);
    double sense = end.m[0][1] > 0 ? 1.0 : -1.0;
    for (float t : {0.0f, 2.0f, 3.0f, 6.0f, 8.0f}) {
        SCOPED_TRACE(t);
        SetTime(instance, slot, t);
        UpdateFrames(instance);
        MAT4D expected;
        Mat4RotationZOutD(&expected, sense * full * t / 8.0);
        MAT4D actual = FrameWorld(instance, 1);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5) << r << "," << c;
    }
}

TEST_F(AttachedAnimations, TwoSetsBlendTheirDifferencesFromTheRestPoseByRate)
{
    int model = Load([&](MV1_READ_MODEL* m) {
        TwoFrames(m);
        MV1_READ_ANIM* a = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "along"), 1, 10.0f);
        AddKeys(m, a, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f}, {1, 0, 0, 3, 0, 0});
        MV1_READ_ANIM* b = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "up"), 1, 10.0f);
        AddKeys(m, b, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f}, {1, 0, 0, 1, 4, 0});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int along = Attach(model, 0), up = Attach(model, 1);
    struct Case {
        float TimeA, TimeB, RateA, RateB;
    };
    for (const Case& c : {Case{5, 2.5f, 0.3f, 0.7f}, Case{10, 10, 0.5f, 0.5f}, Case{2, 8, 1.0f, 0.25f}}) {
        SCOPED_TRACE(c.RateA);
        SetTime(instance, along, c.TimeA);
        SetTime(instance, up, c.TimeB);
        SetRate(instance, along, 1, c.RateA);
        SetRate(instance, up, 1, c.RateB);
        UpdateFrames(instance);
        // The rest pose is (1, 0, 0); each set adds its rate times its offset from it.
        VEC3D p = TranslationOf(FrameWorld(instance, 1));
        EXPECT_NEAR(p.x, 1.0 + c.RateA * (2.0 * c.TimeA / 10.0), 1e-5);
        EXPECT_NEAR(p.y, c.RateB * (4.0 * c.TimeB / 10.0), 1e-5);
        EXPECT_NEAR(p.z, 0.0, 1e-5);
    }
}

// Blending keeps the order of the rest pose: the scale acts before the rotation. Two halves of an animation
// that holds a turned, unevenly scaled frame at its rest pose give that rest pose again.
TEST_F(AttachedAnimations, ABlendOfTheRestPoseKeepsAnUnevenScaleBeforeTheTurn)
{
    const float quarter = 1.5707963f;
    int model = Load([&](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* arm = TwoFrames(m);
        arm->Scale = VEC3{2, 1, 1};
        arm->Rotate = VEC3{0, 0, quarter};
        MV1_READ_ANIM* a = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "hold"), 1, 10.0f);
        AddKeys(m, a, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_SCALE, {0.0f, 10.0f}, {2, 1, 1, 2, 1, 1});
        AddKeys(m, a, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_ROTATE, {0.0f, 10.0f}, {0, 0, quarter, 0, 0, quarter});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    int first = Attach(model, 0), second = Attach(model, 0);
    for (float rate : {0.5f, 0.25f}) {
        SCOPED_TRACE(rate);
        SetTime(instance, first, 5.0f);
        SetTime(instance, second, 5.0f);
        SetRate(instance, first, 1, rate);
        SetRate(instance, second, 1, 1.0f - rate);
        UpdateFrames(instance);
        // The x axis is doubled, then turned onto y: (1, 0, 0) goes to (0, 2, 0).
        MAT4D world = FrameWorld(instance, 1);
        EXPECT_NEAR(world.m[0][0], 0.0, 1e-4);
        EXPECT_NEAR(world.m[0][1], 2.0, 1e-4);
        EXPECT_NEAR(world.m[1][0], -1.0, 1e-4);
        EXPECT_NEAR(world.m[1][1], 0.0, 1e-4);
        EXPECT_NEAR(world.m[2][2], 1.0, 1e-4);
    }
}

TEST_F(AttachedAnimations, ReducedKeysStayWithinTheirToleranceOfEveryDroppedKey)
{
    // A slow curve: each key lies close to the line to its next one, far from the line over the whole run.
    const int n = 201;
    const double a = 1e-8;
    std::vector<float> times, values;
    for (int i = 0; i < n; i++) {
        times.push_back(static_cast<float>(i));
        values.insert(values.end(), {1.0f, static_cast<float>(a * i * i), 0.0f});
    }
    int model = Load([&](MV1_READ_MODEL* m) {
        TwoFrames(m);
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "curve"), 1, static_cast<float>(n - 1));
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, times, values);
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    const MV1_BASE_ANIM& anim = instance->Base->AnimSet[0].Anim[0];
    int keys = 0;
    for (int k = 0; k < anim.KeySetNum; k++) keys += anim.KeySet[k].Num;
    EXPECT_LT(keys, n);
    int slot = Attach(model, 0);
    for (int i = 0; i < n; i++) {
        SetTime(instance, slot, times[i]);
        UpdateFrames(instance);
        VEC3D p = TranslationOf(FrameWorld(instance, 1));
        // The moving component is split off into one-float keys, reduced with a tolerance of 1e-5.
        EXPECT_NEAR(p.y, a * i * i, 1.05e-5) << "key " << i;
        EXPECT_NEAR(p.x, 1.0, 1e-6) << "key " << i;
    }
}

// ---- Attaching and detaching.

// Sets that each hold the frame at one place: set s puts frame "arm" at x = 2 + s.
void PlacingSets(MV1_READ_MODEL* m, int armFrame, int sets)
{
    for (int s = 0; s < sets; s++) {
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, ("place" + std::to_string(s)).c_str()), armFrame, 10);
        const float x = 2.0f + static_cast<float>(s);
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0, 10}, {x, 0, 0, x, 0, 0});
    }
}

double ArmX(MV1_INST_MODEL* model, int frame)
{
    UpdateFrames(model);
    return FrameWorld(model, frame).m[3][0];
}

TEST_F(AttachedAnimations, AttachmentsTakeTheLowestFreeSlotAndGrowPastFour)
{
    int model = Load([](MV1_READ_MODEL* m) {
        TwoFrames(m);
        PlacingSets(m, 1, 6);
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    for (int s = 0; s < 6; s++) EXPECT_EQ(MV1AttachAnimSet(model, s), s);
    EXPECT_GE(instance->AttachedAnimSlotCount, 8);
    // Rates are not normalised: every set adds its whole offset from the rest pose at x = 1.
    EXPECT_NEAR(ArmX(instance, 1), 1.0 + (1 + 2 + 3 + 4 + 5 + 6), 1e-5);
    for (int slot = 1; slot < 6; slot++) EXPECT_EQ(MV1DetachAnimSet(model, slot), 0);
    EXPECT_NEAR(ArmX(instance, 1), 2.0, 1e-5);
    EXPECT_EQ(MV1AttachAnimSet(model, 3), 1);
    EXPECT_NEAR(ArmX(instance, 1), 1.0 + 1 + 4, 1e-5);
    EXPECT_EQ(MV1DetachAnimSet(model, 4), 0); // not in use
    EXPECT_EQ(MV1DetachAnimSet(model, -1), -1);
    EXPECT_EQ(MV1DetachAnimSet(model, instance->AttachedAnimSlotCount), -1);
    EXPECT_EQ(MV1AttachAnimSet(model, 6), -1);
    EXPECT_EQ(MV1DetachAnimSet(model, 0), 0);
    EXPECT_EQ(MV1DetachAnimSet(model, 1), 0);
    EXPECT_NEAR(ArmX(instance, 1), 1.0, 1e-5);
}

TEST_F(AttachedAnimations, SetsOfAnotherModelBindFramesByNameOrByPlace)
{
    int source = Load([](MV1_READ_MODEL* m) {
        TwoFrames(m);
        PlacingSets(m, 1, 1);
        return true;
    });
    // The target's first child is another frame; its arm comes second.
    int target = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
        MV1_ReadModel_AddFrame(m, "spare", root);
        MV1_ReadModel_AddFrame(m, "arm", root)->Translate = VEC3{1, 0, 0};
        return true;
    });
    ASSERT_GE(source, 0);
    ASSERT_GE(target, 0);
    MV1_INST_MODEL* instance = Instance(target);
    struct Case {
        int NameCheck;
        double Spare, Arm;
    };
    for (const Case& c : {Case{1, 0.0, 2.0}, Case{0, 2.0, 1.0}}) {
        SCOPED_TRACE(c.NameCheck);
        int slot = MV1AttachAnimSet(target, 0, source, c.NameCheck);
        ASSERT_GE(slot, 0);
        EXPECT_NEAR(ArmX(instance, 1), c.Spare, 1e-5);
        EXPECT_NEAR(ArmX(instance, 2), c.Arm, 1e-5);
        EXPECT_EQ(MV1DetachAnimSet(target, slot), 0);
    }
}

// ---- Rotation keys far apart.

struct TurnCase {
    const char* Name;
    std::vector<float> Times;
    std::vector<float> Angles; // about x
    float Time;
    double Expected;
};

TEST_F(AttachedAnimations, RotationKeysMoreThanAQuarterTurnApartBlendTheirMatrices)
{
    const double c = std::cos(2.0), s = std::sin(2.0);
    const TurnCase cases[] = {
        // Under a quarter turn apart the angle itself is interpolated.
        {"angles", {0, 10}, {0, 1.5f}, 2.5f, 0.375},
        // Further apart the two rotation matrices are blended and made orthonormal again.
        {"matrices", {0, 10}, {0, 2.0f}, 2.5f, std::atan2(0.25 * s, 0.75 + 0.25 * c)},
        {"before the first key", {2, 10}, {0.4f, 1.0f}, 0.0f, 0.4},
    };
    for (const TurnCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        int model = Load([&tc](MV1_READ_MODEL* m) {
            TwoFrames(m);
            MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "turn"), 1, 10);
            AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_ROTATE, tc.Times,
                    {tc.Angles[0], 0, 0, tc.Angles[1], 0, 0});
            return true;
        });
        ASSERT_GE(model, 0);
        MV1_INST_MODEL* instance = Instance(model);
        int slot = Attach(model, 0);
        SetTime(instance, slot, tc.Time);
        UpdateFrames(instance);
        MAT4D world = FrameWorld(instance, 1);
        // Rotation matrices take the fast sine and cosine.
        EXPECT_NEAR(world.m[1][1], std::cos(tc.Expected), 1e-4);
        EXPECT_NEAR(world.m[2][2], std::cos(tc.Expected), 1e-4);
        EXPECT_NEAR(std::fabs(world.m[1][2]), std::sin(tc.Expected), 1e-4);
        EXPECT_NEAR(world.m[0][0], 1.0, 1e-6);
        EXPECT_NEAR(world.m[3][0], 1.0, 1e-6);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

} // namespace

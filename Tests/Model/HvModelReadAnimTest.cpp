// The key conversion of intermediate models: rotation-matrix keys turned into
// unwrapped Euler keys in the first order without gimbal lock, vector keys
// split by their constant components, and key sets reduced by the times of
// their keys, within their tolerance at every key they drop, or made evenly
// spaced; and the skin bones of a converted model merged where they repeat
// and sorted by the frames that move them.
#include "HvModelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const float PI = 3.1415927f;
const float TWO_PI = 6.2831855f;

// One key set as the conversion should leave it.
struct ExpectedKeys {
    int DataType;
    int Type;
    int TimeType;
    std::vector<float> Times; // explicit times, or the start time and the step for evenly spaced keys
    std::vector<float> Values;
};

struct KeyCase {
    const char* Name;
    std::function<void(MV1_READ_MODEL*, MV1_READ_ANIM*)> Build;
    int RotateOrder;
    std::vector<ExpectedKeys> Expected; // in the animation's list order
};

std::vector<float> MatrixKey(const MAT4& m)
{
    std::vector<float> key;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) key.push_back(m.m[r][c]);
    return key;
}

// Matrix keys at times 0, 1, ... of the given rotations.
void MatrixKeys(MV1_READ_MODEL* m, MV1_READ_ANIM* anim, const std::vector<MAT4>& rotations)
{
    std::vector<float> times, values;
    for (size_t i = 0; i < rotations.size(); i++) {
        times.push_back(static_cast<float>(i));
        std::vector<float> key = MatrixKey(rotations[i]);
        values.insert(values.end(), key.begin(), key.end());
    }
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_MATRIX3X3, MV1_ANIMKEY_DATATYPE_MATRIX3X3, times, values);
}

MAT4 AboutX(float angle)
{
    MAT4 m;
    Mat4RotationXOut(&m, angle);
    return m;
}

MAT4 AboutY(float angle)
{
    MAT4 m;
    Mat4RotationYOut(&m, angle);
    return m;
}

// Vector keys of three equal components each.
std::vector<float> Triples(const std::vector<float>& values)
{
    std::vector<float> out;
    for (float v : values) out.insert(out.end(), {v, v, v});
    return out;
}

MV1_READ_KEYSET* Translation(MV1_READ_MODEL* m, MV1_READ_ANIM* anim, const std::vector<float>& times,
                             const std::vector<float>& values)
{
    return AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, times, values);
}

int ValueFloats(int type)
{
    return type == MV1_ANIMKEY_TYPE_VECTOR ? 3 : 1;
}

// The bytes the key sets' values and explicit times take.
int KeyBytes(const MV1_READ_MODEL& m)
{
    int bytes = 0;
    for (const MV1_READ_KEYSET* k = m.KeySetFirst; k != nullptr; k = k->ModelNext) {
        bytes += k->Num * 4 * ValueFloats(k->Type) + (k->TimeType == 1 ? 4 * k->Num : 0);
    }
    return bytes;
}

class KeyConversion : public StartedLibrary {};

TEST_F(KeyConversion, KeySetsTakeTheirConvertedAndReducedForms)
{
    const std::vector<KeyCase> cases = {
        {"a quarter turn about y locks the first order",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { MatrixKeys(m, a, {AboutY(PI / 2), AboutY(PI / 2), AboutY(PI / 2)}); },
         1,
         {{MV1_ANIMKEY_DATATYPE_ROTATE, MV1_ANIMKEY_TYPE_VECTOR, 0, {0, 2}, {0, PI / 2, 0}}}},
        {"a jump past minus a half turn is unwrapped",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { MatrixKeys(m, a, {AboutX(3.0f), AboutX(-3.0f)}); },
         0,
         {{MV1_ANIMKEY_DATATYPE_ROTATE_X, MV1_ANIMKEY_TYPE_LINEAR, 1, {0, 1}, {3.0f, -3.0f + TWO_PI}},
          {MV1_ANIMKEY_DATATYPE_ROTATE_Y, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 1}, {0}},
          {MV1_ANIMKEY_DATATYPE_ROTATE_Z, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 1}, {0}}}},
        {"a jump past a quarter turn is unwrapped",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { MatrixKeys(m, a, {AboutX(0.0f), AboutX(2.0f)}); },
         0,
         {{MV1_ANIMKEY_DATATYPE_ROTATE_X, MV1_ANIMKEY_TYPE_LINEAR, 1, {0, 1}, {0.0f, 2.0f - TWO_PI}},
          {MV1_ANIMKEY_DATATYPE_ROTATE_Y, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 1}, {0}},
          {MV1_ANIMKEY_DATATYPE_ROTATE_Z, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 1}, {0}}}},
        {"constant components are split off and shrink to one key",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) {
             Translation(m, a, {0, 1, 2, 3}, {0, 5, 5, 1, 5, 5, 0, 5, 5, 2, 5, 5});
         },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE_X, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 1}, {0, 1, 0, 2}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Y, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 3}, {5}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Z, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 3}, {5}}}},
        {"equal keys shrink to one",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { Translation(m, a, {0, 1, 2, 4}, Triples({2, 2, 2, 2})); },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE, MV1_ANIMKEY_TYPE_VECTOR, 0, {0, 4}, Triples({2})}}},
        {"even explicit times become a start and a step",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { Translation(m, a, {2, 3, 4, 5}, Triples({0, 1, 0, 2})); },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE, MV1_ANIMKEY_TYPE_VECTOR, 0, {2, 1}, Triples({0, 1, 0, 2})}}},
        // x rises and falls by 1 a key, so a split-off x keeps every third key; their times are evenly spaced.
        {"kept keys at even times become a start and a step",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) {
             std::vector<float> times, values;
             for (int i = 0; i <= 12; i++) {
                 int phase = i % 6;
                 times.push_back(static_cast<float>(i));
                 values.insert(values.end(), {static_cast<float>(phase <= 3 ? phase : 6 - phase), 5, 5});
             }
             Translation(m, a, times, values);
         },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE_X, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 3}, {0, 3, 0, 3, 0}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Y, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 12}, {5}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Z, MV1_ANIMKEY_TYPE_LINEAR, 0, {0, 12}, {5}}}},
        {"two keys keep their times",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { Translation(m, a, {0, 1}, Triples({0, 1})); },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE, MV1_ANIMKEY_TYPE_VECTOR, 1, {0, 1}, Triples({0, 1})}}},
        {"uneven times weigh a key by its time",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) { Translation(m, a, {0, 1, 3}, Triples({0, 1, 3})); },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE, MV1_ANIMKEY_TYPE_VECTOR, 1, {0, 3}, Triples({0, 3})}}},
        // Evenly spaced keys weigh by their times too: a key on the line from the last kept one is dropped
        // however many keys lie between them.
        {"even keys weigh a key by its time",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) {
             MV1_READ_KEYSET* k = Translation(m, a, {0, 1, 2, 3, 4, 5, 6, 7, 8}, Triples({0, 1, 2, 3, 4, 5, 6, 7, 20}));
             m->KeyDataSize -= 4 * k->Num;
             k->TimeType = 0;
             k->StartTime = 0;
             k->UnitTime = 1;
         },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE, MV1_ANIMKEY_TYPE_VECTOR, 1, {0, 7, 8}, Triples({0, 7, 20})}}},
        // Only linear component sets merge into a vector: a merged step set would be interpolated.
        {"component step keys stay apart",
         [](MV1_READ_MODEL* m, MV1_READ_ANIM* a) {
             for (int k = 0; k < 3; k++) {
                 float v = 3.0f * k;
                 AddKeys(m, a, MV1_ANIMKEY_TYPE_FLAT, MV1_ANIMKEY_DATATYPE_TRANSLATE_X + k, {0, 1, 2}, {v, v + 1, v + 2});
             }
         },
         0,
         {{MV1_ANIMKEY_DATATYPE_TRANSLATE_X, MV1_ANIMKEY_TYPE_FLAT, 1, {0, 1, 2}, {0, 1, 2}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Y, MV1_ANIMKEY_TYPE_FLAT, 1, {0, 1, 2}, {3, 4, 5}},
          {MV1_ANIMKEY_DATATYPE_TRANSLATE_Z, MV1_ANIMKEY_TYPE_FLAT, 1, {0, 1, 2}, {6, 7, 8}}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_READ_MODEL m;
        MV1_ReadModel_Init(&m);
        MV1_ReadModel_AddFrame(&m, "frame", nullptr);
        MV1_READ_ANIM* anim = AddAnim(&m, MV1_ReadModel_AddAnimSet(&m, "set"), 0, 0);
        c.Build(&m, anim);
        MV1_ReadModel_ConvertAnimKeys(&m);
        EXPECT_EQ(anim->RotateOrder, c.RotateOrder);
        ASSERT_EQ(anim->KeySetNum, static_cast<int>(c.Expected.size()));
        EXPECT_GE(m.KeyDataSize, KeyBytes(m));
        const MV1_READ_KEYSET* keys = anim->KeySetFirst;
        for (size_t s = 0; s < c.Expected.size(); s++, keys = keys->Next) {
            SCOPED_TRACE(s);
            const ExpectedKeys& e = c.Expected[s];
            ASSERT_NE(keys, nullptr);
            EXPECT_EQ(keys->DataType, e.DataType);
            ASSERT_EQ(keys->Type, e.Type);
            ASSERT_EQ(keys->TimeType, e.TimeType);
            const int floats = ValueFloats(e.Type);
            ASSERT_EQ(keys->Num * floats, static_cast<int>(e.Values.size()));
            if (e.TimeType == 0) {
                EXPECT_EQ(keys->StartTime, e.Times[0]);
                EXPECT_EQ(keys->UnitTime, e.Times[1]);
            } else {
                ASSERT_EQ(keys->Num, static_cast<int>(e.Times.size()));
                for (int k = 0; k < keys->Num; k++) EXPECT_EQ(keys->KeyTime[k], e.Times[k]) << "key " << k;
            }
            const float* values = static_cast<const float*>(keys->KeyData);
            for (size_t v = 0; v < e.Values.size(); v++) EXPECT_NEAR(values[v], e.Values[v], 2e-6f) << "value " << v;
        }
        MV1_ReadModel_Terminate(&m);
    }
}

TEST_F(KeyConversion, EulerKeysRebuildTheirMatricesInTheChosenOrder)
{
    // Turns about all three axes, one of them a quarter turn about y in the middle.
    std::vector<MAT4> rotations;
    for (int i = 0; i < 5; i++) {
        MAT4 m;
        Mat4RotationXYZOut(&m, 0.3f * i, i == 2 ? 1.5707964f : -0.2f * i, 0.1f + 0.25f * i);
        rotations.push_back(m);
    }
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    MV1_ReadModel_AddFrame(&m, "frame", nullptr);
    MV1_READ_ANIM* anim = AddAnim(&m, MV1_ReadModel_AddAnimSet(&m, "set"), 0, 0);
    MatrixKeys(&m, anim, rotations);
    MV1_ReadModel_ConvertAnimKeys(&m);
    ASSERT_EQ(anim->KeySetNum, 1);
    const MV1_READ_KEYSET* keys = anim->KeySetFirst;
    ASSERT_EQ(keys->Type, MV1_ANIMKEY_TYPE_VECTOR);
    ASSERT_EQ(keys->Num, 5);
    typedef int (*BUILD)(MAT4*, float, float, float);
    const BUILD build[6] = {Mat4RotationXYZOut, Mat4RotationXZYOut, Mat4RotationYZXOut,
                            Mat4RotationYXZOut, Mat4RotationZXYOut, Mat4RotationZYXOut};
    ASSERT_GE(anim->RotateOrder, 0);
    ASSERT_LT(anim->RotateOrder, 6);
    const float* angles = static_cast<const float*>(keys->KeyData);
    for (int i = 0; i < 5; i++) {
        MAT4 rebuilt;
        build[anim->RotateOrder](&rebuilt, angles[3 * i], angles[3 * i + 1], angles[3 * i + 2]);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_NEAR(rebuilt.m[r][c], rotations[i].m[r][c], 1e-5f) << i << r << c;
    }
    MV1_ReadModel_Terminate(&m);
}

// ---- Reduction against every dropped key.

// Translation keys at explicit times, and the tolerance of the key sets they end in: that of vector keys, or
// that of single floats when constant components split them.
struct CurveCase {
    const char* Name;
    std::vector<float> Times;
    std::vector<float> Values; // x, y, z per key
    double Tolerance;
};

// A slow bend over keys at times 0 .. 2000: x = bend * t^2, and y and z bend along or stay at 5.
CurveCase SlowBend(const char* name, float bend, bool constantYZ)
{
    CurveCase c{name, {}, {}, constantYZ ? 1e-5 : 1e-6};
    for (int i = 0; i <= 2000; i++) {
        float t = static_cast<float>(i), x = bend * t * t;
        c.Times.push_back(t);
        c.Values.insert(c.Values.end(), {x, constantYZ ? 5.0f : 2 * x, constantYZ ? 5.0f : -x});
    }
    return c;
}

float KeyTimeOf(const MV1_READ_KEYSET* keys, int k)
{
    return keys->TimeType == 1 ? keys->KeyTime[k] : keys->StartTime + keys->UnitTime * static_cast<float>(k);
}

// Component c of key set keys read at time t, on the line between the keys around t.
double ValueAt(const MV1_READ_KEYSET* keys, int c, double t)
{
    const int floats = ValueFloats(keys->Type);
    const float* values = static_cast<const float*>(keys->KeyData);
    int k = 0;
    while (k + 1 < keys->Num && KeyTimeOf(keys, k + 1) <= t) k++;
    if (k + 1 >= keys->Num) return values[floats * k + c];
    double t0 = KeyTimeOf(keys, k), t1 = KeyTimeOf(keys, k + 1);
    double w = (t - t0) / (t1 - t0);
    return values[floats * k + c] + w * (values[floats * (k + 1) + c] - values[floats * k + c]);
}

// A reduced set holds every key it dropped within its tolerance, also where the dropped keys bend away slowly
// and where the kept keys could be thinned once more.
TEST_F(KeyConversion, ReducedKeySetsStayWithinTheirToleranceAtEveryKeyTime)
{
    const std::vector<CurveCase> cases = {
        SlowBend("a slow bend of a whole vector", 1e-9f, false),
        SlowBend("a slow bend split off from constant components", 1e-8f, true),
        // The kept keys 0, 2 and 5 of x would lose key 2 to a second pass, leaving key 1 off by 1.4e-5.
        {"kept keys that another pass would thin",
         {0, 1, 2, 3, 5},
         {0, 5, 5, 1.4e-5f, 5, 5, 0.9e-5f, 5, 5, 0, 5, 5, 0, 5, 5},
         1e-5},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_READ_MODEL m;
        MV1_ReadModel_Init(&m);
        MV1_ReadModel_AddFrame(&m, "frame", nullptr);
        MV1_READ_ANIM* anim = AddAnim(&m, MV1_ReadModel_AddAnimSet(&m, "set"), 0, 0);
        Translation(&m, anim, c.Times, c.Values);
        MV1_ReadModel_ConvertAnimKeys(&m);
        int reduced = 0;
        for (const MV1_READ_KEYSET* keys = anim->KeySetFirst; keys != nullptr; keys = keys->Next) {
            const bool vector = keys->Type == MV1_ANIMKEY_TYPE_VECTOR;
            ASSERT_TRUE(vector || keys->Type == MV1_ANIMKEY_TYPE_LINEAR);
            const int first = vector ? 0 : keys->DataType - MV1_ANIMKEY_DATATYPE_TRANSLATE_X;
            for (int axis = 0; axis < ValueFloats(keys->Type); axis++) {
                double worst = 0;
                size_t worstKey = 0;
                for (size_t k = 0; k < c.Times.size(); k++) {
                    double off = std::fabs(ValueAt(keys, axis, c.Times[k]) - c.Values[3 * k + first + axis]);
                    if (off <= worst) continue;
                    worst = off;
                    worstKey = k;
                }
                EXPECT_LE(worst, c.Tolerance * 1.01) << "component " << first + axis << " key " << worstKey;
            }
            reduced += keys->Num < static_cast<int>(c.Times.size());
        }
        EXPECT_GE(reduced, 1);
        MV1_ReadModel_Terminate(&m);
    }
}

// Keys dropped from one line are checked each against the line that replaces them, so a run of dropped keys
// is cut after 1024 to bound that work: a straight line of 3000 keys keeps a key at least every 1025.
TEST_F(KeyConversion, ARunOfDroppedKeysEndsAfter1024)
{
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    MV1_ReadModel_AddFrame(&m, "frame", nullptr);
    MV1_READ_ANIM* anim = AddAnim(&m, MV1_ReadModel_AddAnimSet(&m, "set"), 0, 0);
    const int count = 3000;
    std::vector<float> times, values;
    for (int k = 0; k < count; k++) {
        // Unevenly spaced, so that no evenly spaced form takes the set.
        float t = static_cast<float>(k) + (k % 2 == 1 ? 0.25f : 0.0f);
        times.push_back(t);
        values.insert(values.end(), {t, 2 * t, 3 * t});
    }
    Translation(&m, anim, times, values);
    MV1_ReadModel_ConvertAnimKeys(&m);
    const MV1_READ_KEYSET* keys = anim->KeySetFirst;
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->Type, MV1_ANIMKEY_TYPE_VECTOR);
    // However straight the line, no run of dropped keys between two kept ones passes 1024.
    ASSERT_GE(keys->Num, 3);
    int previous = 0;
    for (int i = 1; i < keys->Num; i++) {
        int at = static_cast<int>(std::lower_bound(times.begin(), times.end(), keys->KeyTime[i]) - times.begin());
        ASSERT_LT(at, count);
        EXPECT_LE(at - previous - 1, 1024) << "kept key " << i;
        previous = at;
    }
    EXPECT_EQ(previous, count - 1);
    for (int k = 0; k < count; k += 7) {
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_NEAR(ValueAt(keys, axis, times[k]), values[3 * k + axis], 1e-3) << "key " << k;
        }
    }
    MV1_ReadModel_Terminate(&m);
}

// ---- Skin bones.

class SkinBones : public ModelLibrary {};

// A mesh of the root skinned to frames 3, 1 and 2 in that order, and one of frame 4 skinned to frame 1 alone.
bool BuildShuffledBones(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    for (const char* name : {"a", "b", "c"}) MV1_ReadModel_AddFrame(m, name, root);
    MV1_READ_FRAME* other = MV1_ReadModel_AddFrame(m, "other", root);
    const std::vector<VEC3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    MV1_READ_MESH* mesh = AddMesh(m, root, triangle, {{0, 1, 2}});
    AddSkinWeight(m, mesh, 3, Identity(), {{0, 1.0f}});
    AddSkinWeight(m, mesh, 1, Identity(), {{1, 1.0f}});
    AddSkinWeight(m, mesh, 2, Identity(), {{2, 1.0f}});
    MV1_READ_MESH* second = AddMesh(m, other, triangle, {{0, 1, 2}});
    AddSkinWeight(m, second, 1, Identity(), {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
    return true;
}

TEST_F(SkinBones, RepeatedBonesMergeAndBonesFollowTheOrderOfTheirFrames)
{
    int model = Load(BuildShuffledBones);
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    ASSERT_EQ(base->FrameNum, 5);
    ASSERT_EQ(base->SkinBoneNum, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(base->SkinBone[i].BoneFrame, i + 1);
    // The frames' lists still name the bones of their weights, now through the merged and moved records.
    const MV1_BASE_FRAME& root = base->Frame[0];
    ASSERT_EQ(root.SkinBoneNum, 3);
    EXPECT_EQ(root.SkinBone[0], &base->SkinBone[2]);
    EXPECT_EQ(root.SkinBone[1], &base->SkinBone[0]);
    EXPECT_EQ(root.SkinBone[2], &base->SkinBone[1]);
    const MV1_BASE_FRAME& other = base->Frame[4];
    ASSERT_EQ(other.SkinBoneNum, 1);
    EXPECT_EQ(other.SkinBone[0], &base->SkinBone[0]);
    EXPECT_EQ(base->SkinBone[0].UseFrameNum, 2);
    EXPECT_EQ(base->SkinBone[1].UseFrameNum, 1);
    EXPECT_EQ(base->SkinBone[2].UseFrameNum, 1);
    for (int f = 1; f <= 3; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(base->Frame[f].DrivenSkinBoneNum, 1);
        EXPECT_EQ(base->Frame[f].DrivenSkinBone, &base->SkinBone[f - 1]);
    }
    EXPECT_EQ(base->Frame[0].DrivenSkinBoneNum, 0);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

} // namespace

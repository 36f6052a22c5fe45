// The animation functions of the model API: set lookups, names and renames,
// sizes; attachments (time clamps, frame times that reach the pose, blend
// rates, the shape switch, local matrices); key values by key and at a time
// for every key kind, with the failure value of each result kind.
#include "../Model/HvModelTestSupport.h"

#include "HvModel.h"

#include <cmath>
#include <cstring>
#include <deque>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Two root frames "root" (with child "bone" and grandchild "tip") and "other"; sets "walk"
// (bone moves), a second "walk", and "keys" with one key set of every kind on frame "tip".
bool BuildAnimated(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_READ_FRAME* bone = MV1_ReadModel_AddFrame(m, "bone", root);
    MV1_READ_FRAME* tip = MV1_ReadModel_AddFrame(m, "tip", bone);
    MV1_ReadModel_AddFrame(m, "other", nullptr);
    bone->Translate = VEC3{4, 0, 0};
    tip->Translate = VEC3{2, 0, 0};
    MV1_READ_ANIMSET* walk = MV1_ReadModel_AddAnimSet(m, "walk");
    AddKeys(m, AddAnim(m, walk, 1, 10.0f), MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f},
            {0, 0, 0, 10, 20, 30});
    MV1_READ_ANIMSET* again = MV1_ReadModel_AddAnimSet(m, "walk");
    AddKeys(m, AddAnim(m, again, 1, 4.0f), MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 4.0f},
            {4, 0, 0, 4, 8, 0});
    MV1_READ_ANIMSET* keys = MV1_ReadModel_AddAnimSet(m, "keys");
    MV1_READ_ANIM* anim = AddAnim(m, keys, 2, 20.0f);
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_FLAT, MV1_ANIMKEY_DATATYPE_SHAPE, {0.0f, 10.0f, 20.0f}, {1, 5, 3});
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_DATATYPE_TRANSLATE_Y, {0.0f, 10.0f, 20.0f}, {1, 5, 3});
    std::vector<float> m43(24, 0.0f), m33(18, 0.0f);
    for (int i = 0; i < 12; i++) m43[i] = static_cast<float>(i + 1), m43[12 + i] = static_cast<float>(3 * (i + 1));
    for (int i = 0; i < 9; i++) m33[i] = static_cast<float>(i + 1), m33[9 + i] = static_cast<float>(-(i + 1));
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_MATRIX4X4C, MV1_ANIMKEY_DATATYPE_MATRIX4X4C, {0.0f, 20.0f}, m43);
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_MATRIX3X3, MV1_ANIMKEY_DATATYPE_MATRIX3X3, {0.0f, 20.0f}, m33);
    const float s = std::sqrt(0.5f);
    AddKeys(m, anim, MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_DATATYPE_ROTATE, {0.0f, 20.0f}, {0, 0, 0, 1, 0, 0, s, s});
    // Evenly spaced keys from time 0, step 2.
    MV1_READ_KEYSET* even = MV1_ReadModel_AddKeySet(m, anim);
    even->Type = MV1_ANIMKEY_TYPE_VECTOR;
    even->DataType = MV1_ANIMKEY_DATATYPE_SCALE;
    even->TimeType = 0;
    even->Num = 3;
    even->UnitTime = 2.0f;
    even->StartTime = 0.0f;
    even->TotalTime = 4.0f;
    float* data = ChainArray<float>(m, 9);
    const float values[9] = {1, 1, 1, 3, 1, 1, 1, 1, 1};
    std::memcpy(data, values, sizeof values);
    even->KeyData = data;
    m->KeyDataSize += static_cast<int>(sizeof values);
    return true;
}

class ModelApiAnim : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Model = Load(BuildAnimated);
        ASSERT_NE(-1, Model);
        Keys = MV1FindAnimSet(Model, "keys");
        ASSERT_EQ(2, Keys);
    }
    // The base's key-set index of the n-th key set of the "keys" animation.
    int KeySet(int n) { return MV1GetAnimKeySet(Model, Keys, 0, n); }
    // Puts known keys into a key set of the base (the loader reshapes the keys it is given).
    int Plant(int n, int type, std::vector<float> times, std::vector<float> values, float step = 0.0f)
    {
        int index = KeySet(n);
        MV1_BASE_KEYSET* k = &BaseOf(Model)->AnimKeySet[index];
        Times.push_back(std::move(times));
        Values.push_back(std::move(values));
        k->Type = static_cast<uint8_t>(type);
        k->TimeType = step > 0.0f ? 0 : 1;
        if (step > 0.0f) {
            k->UnitTime = step;
            k->StartTime = Times.back()[0];
            k->Num = static_cast<int>(Times.back()[1]);
        } else {
            k->KeyTime = Times.back().data();
            k->Num = static_cast<int>(Times.back().size());
        }
        k->KeyData = Values.back().data();
        return index;
    }

    std::deque<std::vector<float>> Times, Values;

    int Model = -1;
    int Keys = -1;
};

void ExpectVec(VEC3 expected, VEC3 actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

bool AllMinusOne(const MAT4& m)
{
    for (const auto& row : m.m) {
        for (float v : row) {
            if (v != -1.0f) return false;
        }
    }
    return true;
}

TEST_F(ModelApiAnim, SetsAreFoundNamedCountedAndRenamed)
{
    EXPECT_EQ(3, MV1GetAnimSetCount(Model));
    EXPECT_EQ(0, MV1FindAnimSet(Model, "walk")); // the first of two sets of that name
    EXPECT_EQ(0, MV1FindAnimSetW(Model, L"walk"));
    EXPECT_EQ(2, MV1FindAnimSetLen(Model, "keys and more", 4));
    EXPECT_EQ(-1, MV1FindAnimSet(Model, "Walk"));
    EXPECT_STREQ("walk", MV1GetAnimSetName(Model, 1));
    EXPECT_STREQ(L"keys", MV1GetAnimSetNameW(Model, 2));
    EXPECT_EQ(nullptr, MV1GetAnimSetName(Model, -1));
    EXPECT_EQ(nullptr, MV1GetAnimSetNameW(Model, 3));
    EXPECT_FLOAT_EQ(10.0f, MV1GetAnimSetTotalTime(Model, 0));
    EXPECT_FLOAT_EQ(4.0f, MV1GetAnimSetTotalTime(Model, 1));
    EXPECT_EQ(0, MV1GetAnimSetLoopFlag(Model, 0));
    EXPECT_EQ(1, MV1GetAnimSetAnimCount(Model, Keys));
    EXPECT_EQ(2, MV1GetAnimTargetFrame(Model, Keys, 0));
    EXPECT_STREQ("tip", MV1GetAnimTargetFrameName(Model, Keys, 0));
    EXPECT_STREQ(L"tip", MV1GetAnimTargetFrameNameW(Model, Keys, 0));
    // The loader may split or merge key sets; the index runs on through the sets' animations.
    const int before = MV1GetAnimKeySetCount(Model, 0, 0) + MV1GetAnimKeySetCount(Model, 1, 0);
    const int count = MV1GetAnimKeySetCount(Model, Keys, 0);
    EXPECT_EQ(before, KeySet(0));
    EXPECT_EQ(before + count - 1, KeySet(count - 1));
    EXPECT_EQ(-1, KeySet(count));
    EXPECT_EQ(before + count, MV1GetKeySetCount(Model));
    EXPECT_EQ(-1, MV1GetAnimTargetFrame(Model, Keys, 1));

    // Two vector keys with explicit times: 2 times and 6 floats.
    const int walkBytes = 4 * (2 + 6);
    // One set, one animation and one key set count 80, 48 and 40 bytes.
    const int records = 80 + 48 + 40;
    EXPECT_EQ(walkBytes + records, MV1GetAnimSetDataSize(Model, nullptr, 0));
    EXPECT_EQ(MV1GetAnimSetDataSize(Model, nullptr, 1), MV1GetAnimSetDataSize(Model, L"ignored", 1));
    EXPECT_NE(MV1GetAnimSetDataSize(Model, nullptr, 0), MV1GetAnimSetDataSize(Model, nullptr, 1));
    EXPECT_EQ(walkBytes + records, MV1GetAnimSetDataSize(Model, L"walk", -1));
    EXPECT_EQ(-1, MV1GetAnimSetDataSize(Model, L"none", -1));
    EXPECT_EQ(-1, MV1GetAnimSetDataSize(Model, nullptr, -1));

    // A rename twice frees the first copies (the leak report stays empty); every model of the base sees it.
    int copy = MV1CopyModel(Model);
    ASSERT_NE(-1, copy);
    EXPECT_EQ(0, MV1SetAnimSetName(Model, 0, "run"));
    EXPECT_EQ(0, MV1SetAnimSetNameLen(Model, 0, "sprint!", 6));
    EXPECT_STREQ("sprint", MV1GetAnimSetName(copy, 0));
    EXPECT_STREQ(L"sprint", MV1GetAnimSetNameW(copy, 0));
    EXPECT_EQ(1, MV1FindAnimSet(copy, "walk"));
    EXPECT_EQ(0, MV1SetAnimSetNameW(Model, 2, L"keys2"));
    EXPECT_EQ(-1, MV1SetAnimSetNameW(Model, 3, L"none"));
    EXPECT_EQ(-1, MV1SetAnimSetNameW(Model, 0, nullptr));
}

// The model's animation size is the sum of its sets' sizes: the key bytes and 80, 48 and 40 bytes per set,
// animation and key set.
TEST_F(ModelApiAnim, TheModelsAnimationSizeIsTheSumOfItsSets)
{
    int sets = 0;
    for (int set = 0; set < MV1GetAnimSetCount(Model); set++) sets += MV1GetAnimSetDataSize(Model, nullptr, set);
    EXPECT_EQ(sets, MV1GetModelDataSize(Model, 3));
}

TEST_F(ModelApiAnim, BadHandlesAndEmptyModelsFail)
{
    int empty = Load([](MV1_READ_MODEL* m) { return MV1_ReadModel_AddFrame(m, "only", nullptr) != nullptr; });
    ASSERT_NE(-1, empty);
    EXPECT_EQ(0, MV1GetAnimSetCount(empty));
    EXPECT_EQ(0, MV1GetKeySetCount(empty));
    EXPECT_EQ(-1, MV1FindAnimSet(empty, "walk"));
    EXPECT_EQ(-1, MV1GetAnimSetAnimCount(empty, 0));
    const int base = MV1GetBaseHandleOfModel(Model);
    for (int handle : {-1, 0, base, empty + 1}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(-1, MV1GetAnimSetCount(handle));
        EXPECT_EQ(-1, MV1FindAnimSetW(handle, L"walk"));
        EXPECT_FLOAT_EQ(-1.0f, MV1GetAnimSetTotalTime(handle, 0));
        EXPECT_EQ(-1, MV1GetKeySetCount(handle));
        EXPECT_FLOAT_EQ(-1.0f, MV1GetAttachedAnimTime(handle, 0));
        EXPECT_EQ(-1, MV1SetAttachedAnimTime(handle, 0, 1.0f));
    }
}

TEST_F(ModelApiAnim, AttachmentTimesClampAndDriveThePose)
{
    int attach = MV1AttachAnimSet(Model, 0);
    ASSERT_EQ(0, attach);
    EXPECT_EQ(0, MV1GetAttachedAnimSetIndex(Model, attach));
    EXPECT_FLOAT_EQ(10.0f, MV1GetAttachedAnimTotalTime(Model, attach));
    EXPECT_EQ(1, MV1GetAttachedAnimTargetFrameCount(Model, attach));
    EXPECT_EQ(1, MV1GetAttachedAnimTargetFrame(Model, attach, 0));
    EXPECT_EQ(-1, MV1GetAttachedAnimTargetFrame(Model, attach, 1));
    EXPECT_EQ(0, MV1GetAttachedAnimFrameAnim(Model, attach, 1));
    EXPECT_EQ(-1, MV1GetAttachedAnimFrameAnim(Model, attach, 0));

    const struct {
        float Time, Stored;
    } times[] = {{2.5f, 2.5f}, {50.0f, 10.0f}, {-3.0f, 0.0f}, {10.0f, 10.0f}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.Time);
        EXPECT_EQ(0, MV1SetAttachedAnimTime(Model, attach, t.Time));
        EXPECT_FLOAT_EQ(t.Stored, MV1GetAttachedAnimTime(Model, attach));
        float f = t.Stored / 10.0f;
        ExpectVec(VEC3{10 * f, 20 * f, 30 * f}, MV1GetAttachedAnimFrameLocalPosition(Model, attach, 1));
    }
    // A frame the attachment does not drive: identity and zero position; a bad frame: all -1.
    MAT4 none = MV1GetAttachedAnimFrameLocalMatrix(Model, attach, 0), identity = Identity();
    EXPECT_EQ(0, std::memcmp(&none, &identity, sizeof none));
    ExpectVec(VEC3{0, 0, 0}, MV1GetAttachedAnimFrameLocalPosition(Model, attach, 3));
    EXPECT_TRUE(AllMinusOne(MV1GetAttachedAnimFrameLocalMatrix(Model, attach, 4)));
    ExpectVec(VEC3{-1, -1, -1}, MV1GetAttachedAnimFrameLocalPosition(Model, attach, -1));

    // A NaN time is stored as it is, neither clamped nor made 0.
    EXPECT_EQ(0, MV1SetAttachedAnimTime(Model, attach, std::nanf("")));
    EXPECT_TRUE(std::isnan(MV1GetAttachedAnimTime(Model, attach)));

    // A frame time shows in the pose at once (the attachment is evaluated again).
    EXPECT_EQ(0, MV1SetAttachedAnimTime(Model, attach, 10.0f));
    MV1GetAttachedAnimFrameLocalPosition(Model, attach, 1); // evaluated at 10
    EXPECT_EQ(0, MV1SetAttachedAnimFrameTime(Model, attach, 1, 5.0f));
    EXPECT_FLOAT_EQ(5.0f, MV1GetAttachedAnimFrameTime(Model, attach, 1));
    EXPECT_FLOAT_EQ(10.0f, MV1GetAttachedAnimFrameTime(Model, attach, 0));
    ExpectVec(VEC3{5, 10, 15}, MV1GetAttachedAnimFrameLocalPosition(Model, attach, 1));
    ExpectVec(VEC3{5, 10, 15}, MV1GetFrameOrigin(Model, 1));
    EXPECT_EQ(0, MV1SetAttachedAnimFrameTime(Model, attach, 0, -1.0f, 1)); // removes the override below frame 0
    EXPECT_FLOAT_EQ(10.0f, MV1GetAttachedAnimFrameTime(Model, attach, 1));
    ExpectVec(VEC3{10, 20, 30}, MV1GetFrameOrigin(Model, 1));

    // Detached and out-of-range attach indices fail everywhere.
    EXPECT_EQ(0, MV1DetachAnimSet(Model, attach));
    for (int bad : {attach, 4, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(-1, MV1GetAttachedAnimSetIndex(Model, bad));
        EXPECT_FLOAT_EQ(-1.0f, MV1GetAttachedAnimTime(Model, bad));
        EXPECT_FLOAT_EQ(-1.0f, MV1GetAttachedAnimBlend(Model, bad));
        EXPECT_EQ(-1, MV1GetAttachedAnimShapeFlag(Model, bad));
        EXPECT_TRUE(AllMinusOne(MV1GetAttachedAnimFrameLocalMatrix(Model, bad, 1)));
        EXPECT_EQ(-1, MV1SetAttachedAnimBlend(Model, bad, 0.5f));
        EXPECT_EQ(-1, MV1SetAttachedAnimShapeFlag(Model, bad, 1));
    }
}

TEST_F(ModelApiAnim, BlendRatesPerModelAndPerFrame)
{
    int a = MV1AttachAnimSet(Model, 0), b = MV1AttachAnimSet(Model, 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    MV1SetAttachedAnimTime(Model, a, 10.0f); // bone at (10, 20, 30)
    MV1SetAttachedAnimTime(Model, b, 4.0f);  // bone at (4, 8, 0)
    EXPECT_EQ(0, MV1SetAttachedAnimBlend(Model, a, 0.0f));
    EXPECT_FLOAT_EQ(0.0f, MV1GetAttachedAnimBlend(Model, a));
    EXPECT_FLOAT_EQ(0.0f, MV1GetAttachedAnimFrameBlend(Model, a, 3));
    ExpectVec(VEC3{4, 8, 0}, MV1GetFrameOrigin(Model, 1));
    // Per frame, with descendants: the bone's rate, the tip follows; frame 0 keeps its own.
    EXPECT_EQ(0, MV1SetAttachedAnimFrameBlend(Model, a, 1, 1.0f, 1));
    EXPECT_EQ(0, MV1SetAttachedAnimFrameBlend(Model, b, 1, 0.0f));
    EXPECT_FLOAT_EQ(1.0f, MV1GetAttachedAnimFrameBlend(Model, a, 2));
    EXPECT_FLOAT_EQ(0.0f, MV1GetAttachedAnimFrameBlend(Model, a, 0));
    ExpectVec(VEC3{10, 20, 30}, MV1GetFrameOrigin(Model, 1));
    // The same rate again with descendants changes nothing below.
    MV1SetAttachedAnimFrameBlend(Model, a, 2, 0.25f);
    EXPECT_EQ(0, MV1SetAttachedAnimFrameBlend(Model, a, 1, 1.0f, 1));
    EXPECT_FLOAT_EQ(0.25f, MV1GetAttachedAnimFrameBlend(Model, a, 2));
    // The model-wide getter reads frame 0's rate.
    MV1SetAttachedAnimFrameBlend(Model, a, 0, 0.75f);
    EXPECT_FLOAT_EQ(0.75f, MV1GetAttachedAnimBlend(Model, a));
    EXPECT_EQ(-1, MV1SetAttachedAnimFrameBlend(Model, a, 4, 1.0f));
}

TEST_F(ModelApiAnim, ShapeSwitchStoresTheNegationAndMarksShapedFrames)
{
    int bar = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_NE(-1, bar);
    int attach = MV1AttachAnimSet(bar, 0);
    ASSERT_GE(attach, 0);
    MV1_INST_MODEL* model = Instance(bar);
    EXPECT_EQ(1, MV1GetAttachedAnimShapeFlag(bar, attach));
    model->ShapeChanged = 0;
    model->Frames[0].ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetAttachedAnimShapeFlag(bar, attach, 0));
    EXPECT_EQ(0, MV1GetAttachedAnimShapeFlag(bar, attach));
    EXPECT_EQ(1, model->ShapeChanged);
    EXPECT_EQ(1, model->Frames[0].ShapeChanged); // the frame that holds the shape
    EXPECT_EQ(0, MV1SetAttachedAnimShapeFlag(bar, attach, 2));
    EXPECT_EQ(1, MV1GetAttachedAnimShapeFlag(bar, attach));
    model->ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetAttachedAnimShapeFlag(bar, attach, 1));
    EXPECT_EQ(0, model->ShapeChanged);
}

// A frame whose shape moves only its second mesh is marked too: the frames marked are those with shapes,
// not those whose first mesh is deformed.
TEST_F(ModelApiAnim, ShapeSwitchMarksAFrameWhoseShapeMovesALaterMesh)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "pair", nullptr);
        AddMesh(m, frame, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        MV1_READ_MESH* moved = AddMesh(m, frame, {{4, 0, 0}, {5, 0, 0}, {4, 1, 0}}, {{0, 1, 2}});
        MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "lift", frame);
        shape->TargetMesh = moved;
        shape->VertexNum = 1;
        shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, 1);
        shape->Vertex[0] = MV1_READ_SHAPE_VERTEX{0, VEC3{0, 1, 0}, VEC3{0, 0, 0}};
        AddKeys(m, AddAnim(m, MV1_ReadModel_AddAnimSet(m, "still"), 0, 10.0f), MV1_ANIMKEY_TYPE_VECTOR,
                MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f}, {0, 0, 0, 0, 0, 0});
        return true;
    });
    ASSERT_NE(-1, model);
    MV1_INST_MODEL* record = Instance(model);
    ASSERT_EQ(2, record->Base->Frame[0].MeshNum);
    ASSERT_EQ(0, record->Base->Frame[0].Mesh[0].Shape);
    int attach = MV1AttachAnimSet(model, 0);
    ASSERT_GE(attach, 0);
    record->ShapeChanged = 0;
    record->Frames[0].ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetAttachedAnimShapeFlag(model, attach, 0));
    EXPECT_EQ(1, record->ShapeChanged);
    EXPECT_EQ(1, record->Frames[0].ShapeChanged);
}

TEST_F(ModelApiAnim, KeyValuesByKeyAndAtATime)
{
    const float r = std::sqrt(0.5f);
    std::vector<float> m43(24), m33(18);
    for (int i = 0; i < 12; i++) m43[i] = static_cast<float>(i + 1), m43[12 + i] = static_cast<float>(3 * (i + 1));
    for (int i = 0; i < 9; i++) m33[i] = static_cast<float>(i + 1), m33[9 + i] = static_cast<float>(-(i + 1));
    const int flat = Plant(0, MV1_ANIMKEY_TYPE_FLAT, {0, 10, 20}, {1, 5, 3});
    const int linear = Plant(1, MV1_ANIMKEY_TYPE_LINEAR, {0, 10, 20}, {1, 5, 3});
    const int mat43 = Plant(2, MV1_ANIMKEY_TYPE_MATRIX4X4C, {0, 20}, m43);
    const int mat33 = Plant(3, MV1_ANIMKEY_TYPE_MATRIX3X3, {0, 20}, m33);
    const int quat = Plant(4, MV1_ANIMKEY_TYPE_QUATERNION_X, {0, 20}, {0, 0, 0, 1, r, 0, 0, r});
    const int even = Plant(5, MV1_ANIMKEY_TYPE_VECTOR, {0, 3}, {1, 1, 1, 3, 1, 1, 1, 1, 1}, 2.0f); // from 0, step 2
    const int walk = Plant(6, MV1_ANIMKEY_TYPE_VECTOR, {0, 10}, {0, 0, 0, 10, 20, 30});
    const int zeroStep = Plant(7, MV1_ANIMKEY_TYPE_VECTOR, {0, 2}, {1, 1, 1, 3, 1, 1}, 1e-9f);
    EXPECT_EQ(MV1_ANIMKEY_TYPE_FLAT, MV1GetKeySetDataType(Model, flat));
    EXPECT_EQ(MV1_ANIMKEY_DATATYPE_SHAPE, MV1GetKeySetTargetType(Model, KeySet(0)));
    EXPECT_EQ(1, MV1GetKeySetTimeType(Model, flat));
    EXPECT_EQ(0, MV1GetKeySetTimeType(Model, even));
    EXPECT_EQ(3, MV1GetKeySetKeyCount(Model, flat));
    EXPECT_FLOAT_EQ(10.0f, MV1GetAnimKeyTime(Model, flat, 1));
    EXPECT_FLOAT_EQ(4.0f, MV1GetAnimKeyTime(Model, even, 2));
    EXPECT_FLOAT_EQ(-1.0f, MV1GetAnimKeyTime(Model, flat, 3));

    // Stepped floats never blend; linear ones do.
    const struct {
        float Time, Flat, Linear;
        int Key;
    } floats[] = {{-5, 1, 1, 0}, {0, 1, 1, 0}, {5, 1, 3, 0}, {15, 5, 4, 1}, {20, 3, 3, 2}, {99, 3, 3, 2}};
    for (const auto& f : floats) {
        SCOPED_TRACE(f.Time);
        EXPECT_FLOAT_EQ(f.Flat, MV1GetAnimKeyValueFloatAtTime(Model, flat, f.Time));
        EXPECT_FLOAT_EQ(f.Linear, MV1GetAnimKeyValueFloatLinearAtTime(Model, linear, f.Time));
        EXPECT_EQ(f.Key, MV1GetAnimKeyIndexAtTime(Model, flat, f.Time));
    }
    EXPECT_FLOAT_EQ(5.0f, MV1GetAnimKeyValueFloat(Model, flat, 1));
    EXPECT_FLOAT_EQ(3.0f, MV1GetAnimKeyValueFloatLinear(Model, linear, 2));

    // Vectors with explicit times, and evenly spaced ones (time 3 is key 1 at rate 0.5).
    ExpectVec(VEC3{2.5f, 5, 7.5f}, MV1GetAnimKeyValueVectorAtTime(Model, walk, 2.5f));
    ExpectVec(VEC3{10, 20, 30}, MV1GetAnimKeyValueVectorAtTime(Model, walk, 50.0f));
    ExpectVec(VEC3{0, 0, 0}, MV1GetAnimKeyValueVectorAtTime(Model, walk, -5.0f));
    ExpectVec(VEC3{10, 20, 30}, MV1GetAnimKeyValueVector(Model, walk, 1));
    EXPECT_EQ(1, MV1GetAnimKeyIndexAtTime(Model, even, 3.0f));
    EXPECT_EQ(0, MV1GetAnimKeyIndexAtTime(Model, zeroStep, 50.0f));
    ExpectVec(VEC3{2, 1, 1}, MV1GetAnimKeyValueVectorAtTime(Model, even, 3.0f));

    // Matrices: 4x3 rows with the translation last; 3x3 with a zero translation and 1 in the corner.
    MAT4 a = MV1GetAnimKeyValueMatrix(Model, mat43, 0);
    EXPECT_FLOAT_EQ(1.0f, a.m[0][0]);
    EXPECT_FLOAT_EQ(6.0f, a.m[1][2]);
    EXPECT_FLOAT_EQ(10.0f, a.m[3][0]);
    EXPECT_FLOAT_EQ(0.0f, a.m[0][3]);
    EXPECT_FLOAT_EQ(1.0f, a.m[3][3]);
    MAT4 half = MV1GetAnimKeyValueMatrixAtTime(Model, mat43, 10.0f);
    EXPECT_FLOAT_EQ(2.0f * 12.0f, half.m[3][2]); // (12 + 36) / 2
    MAT4 b = MV1GetAnimKeyValueMatrixAtTime(Model, mat33, 5.0f);
    EXPECT_FLOAT_EQ(0.5f * 1.0f, b.m[0][0]); // 1 toward -1 by a quarter
    EXPECT_FLOAT_EQ(0.0f, b.m[3][0]);
    EXPECT_FLOAT_EQ(1.0f, b.m[3][3]);

    // Quaternions turn half way: 45 degrees about x.
    VEC4 q = MV1GetAnimKeyValueQuaternionAtTime(Model, quat, 10.0f);
    EXPECT_NEAR(std::sin(3.14159265f / 8), q.x, 1e-5f);
    EXPECT_NEAR(std::cos(3.14159265f / 8), q.w, 1e-5f);
    VEC4 last = MV1GetAnimKeyValueQuaternion(Model, quat, 1);
    EXPECT_NEAR(std::sqrt(0.5f), last.w, 1e-6f);

    // Wrong kinds and bad indices give the failure value of the result kind.
    ExpectVec(VEC3{-1, -1, -1}, MV1GetAnimKeyValueVector(Model, quat, 0), 0.0f);
    ExpectVec(VEC3{-1, -1, -1}, MV1GetAnimKeyValueVector(Model, walk, 2), 0.0f);
    VEC4 badQ = MV1GetAnimKeyValueQuaternionAtTime(Model, walk, 1.0f);
    EXPECT_EQ(-1.0f, badQ.x);
    EXPECT_EQ(-1.0f, badQ.w);
    EXPECT_TRUE(AllMinusOne(MV1GetAnimKeyValueMatrix(Model, flat, 0)));
    EXPECT_TRUE(AllMinusOne(MV1GetAnimKeyValueMatrixAtTime(Model, MV1GetKeySetCount(Model), 0.0f)));
    EXPECT_FLOAT_EQ(-1.0f, MV1GetAnimKeyValueFloat(Model, linear, 0));
    EXPECT_FLOAT_EQ(-1.0f, MV1GetAnimKeyValueFloatLinearAtTime(Model, flat, 0.0f));
    EXPECT_EQ(-1, MV1GetKeySetDataType(Model, -1));
}

} // namespace

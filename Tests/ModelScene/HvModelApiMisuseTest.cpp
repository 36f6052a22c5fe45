// Caller misuse of the model functions: every function that takes a model or
// base handle, or an index into a model, is called with stale, forged and
// foreign handles, -1 and 0, and with indexes below, at and far past the count
// of a small real model, and must give its failure result, leave the caller's
// buffers alone and allocate nothing.
#include "../Model/HvModelTestSupport.h"

#include "HvTestHandles.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvModel.h"
#include "HvTestGraphs.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// ---- Failure results. Most getters give -1 in every component, names null.

bool Bad(int v)
{
    // The overload is picked by the return type of the call a row wraps, so one spelling,
    // Bad(...), serves handles, counts, flags, names, colours and matrices. A function whose
    // result type changes silently moves to another overload and so to another failure value.
    return v == -1;
}
bool Bad(float v)
{
    // An exact comparison is right here, because -1 has an exact float form and a refused getter
    // hands back that constant, not a computed value.
    return v == -1.0f;
}
bool Bad(const char* s)
{
    // Only a null pointer counts as a failure. An empty name is a real answer, so it makes this
    // false.
    return s == nullptr;
}
bool Bad(const wchar_t* s)
{
    return s == nullptr;
}
// Walks the value as a plain run of floats, so it suits only types made of floats and nothing
// else. The number of turns comes from the size: a VEC3 of 12 bytes gives three. One component
// that is not -1 already means the call did not fail.
template <typename T> bool AllMinusOne(const T& v)
{
    const float* f = reinterpret_cast<const float*>(&v);
    for (size_t i = 0; i < sizeof v / sizeof(float); i++) {
        if (f[i] != -1.0f) return false;
    }
    return true;
}
bool Bad(const FLOAT_COLOR& c)
{
    return AllMinusOne(c);
}
bool Bad(const VEC3& v)
{
    return AllMinusOne(v);
}
bool Bad(const VEC4& v)
{
    return AllMinusOne(v);
}
bool Bad(const MAT4& m)
{
    return AllMinusOne(m);
}
// Compares bytes, not numbers, so it also works for results that mix integers and floats, such as
// a hit record. Two things follow: a component of -0.0f counts as not zero, since its sign bit is
// set, and padding inside the type takes part, which is why the reference value is cleared with
// memset and not by assigning members.
template <typename T> bool Zeros(const T& v)
{
    T zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&v, &zero, sizeof v) == 0;
}
// The failure result of the matrix getters that fall back to "no transform". The reference comes
// from the library's own identity function and is compared byte by byte, so a nearly identical
// matrix, or one holding -0.0f, is not taken for a refusal.
bool IsIdentity(const MAT4& m)
{
    MAT4 identity;
    Mat4IdentityOut(&identity);
    return std::memcmp(&m, &identity, sizeof m) == 0;
}
bool IsIdentity(const MAT4D& m)
{
    MAT4D identity;
    Mat4IdentityOutD(&identity);
    return std::memcmp(&m, &identity, sizeof m) == 0;
}
// A refused hit check gives an empty list, which still goes back through MV1FreeHitResult.
bool Empty(MV1_HIT_POLY_LIST list)
{
    // The verdict is taken before the list is freed, because MV1FreeHitResult clears Count and
    // Polys: asked afterwards, a list full of hits would look empty too. Freeing here, in the
    // by-value copy, lets a row be a single expression that owns nothing, also in the control call
    // where the list does hold hits.
    bool empty = list.Count == 0 && list.Polys == nullptr;
    MV1FreeHitResult(&list);
    return empty;
}

// Plain in-range arguments for the setters, so that a refusal can only come from the handle or the
// index.
const FLOAT_COLOR GREY = {0.5f, 0.5f, 0.5f, 1.0f};
const VEC3 ONE3 = {1, 1, 1};

// ---- What a row's index counts. For the kinds ending in _OR_ROOT or _OR_NAME a negative value is a
// valid choice (the root level, the whole model, a look-up by name), so only indexes at and past the
// count are bad for them.
enum INDEX {
    // Marks a row whose call has no index to vary: Sweep then tries the bad handles alone. It is
    // also entry 0 of the count table, which stays unused.
    NONE,
    FRAME,
    FRAME_OR_ROOT,
    MESH,
    MESH_OR_ROOT,
    MATERIAL,
    TEXTURE,
    TEXTURE_OR_RAMP, // texture arguments where -1 is the built-in ramp or no texture
    TEXTURE_OR_NONE, // texture arguments where a negative value removes the layer
    ANIM_SET,
    ANIM_SET_OR_NAME,
    ANIM,          // of set 0
    ANIM_KEY_SET,  // of set 0, animation 0
    ATTACH,
    ATTACH_SLOT,   // the slot table's capacity: detaching a free slot inside it is no misuse
    ATTACH_TARGET, // target frames of attachment 0
    KEY_SET,
    KEY,           // of any key set
    SHAPE,
    SHAPE_MESH,    // target meshes of shape 0
    TRIANGLE_LIST,
    TRIANGLE,      // of triangle list 0
    BONE_FRAME,    // of triangle list 0
    BONE_SLOT,     // of triangle list 0
    CHILD,         // of frame 0
    FRAME_MESH,    // of frame 0
    MESH_LIST,     // triangle lists of mesh 0
    // The kinds from here on have fixed counts that do not come from the model, and the check in
    // Counts that each kind has at least one entry stops at MESH_LIST just above. A new kind that
    // is counted from the model belongs before this line, and GRAVITY_SLOT has to stay last
    // because it sizes the count table.
    CATEGORY,
    DATA_KIND,
    GRAVITY_SLOT,
};

// Which handle a row's first argument is; SOURCE is a second model argument where -1 means "none".
enum HOLDER { MODEL, BASE, SOURCE, LIBRARY };

using Check = bool (*)(int handle, int index);

// One call to try, with what Sweep needs to break it in one argument at a time. Check is a plain
// function pointer, so the lambda stored here cannot capture: anything a call needs besides the
// handle and the index has to come from constants or from the namespace variables the fixture
// fills.
struct Row {
    // The source text of the call, printed when a check fails. A sweep reports dozens of rows from
    // the same few lines, so this is what tells them apart.
    const char* Call;
    INDEX Index;
    // True when the call gave its failure result. Sweep expects true for bad arguments and false
    // for the control call.
    Check Fails;
    // The index the bad handles are tried with, valid for the fixture's model.
    int Valid;
    // Whether the call must succeed with the valid handle and index: false where that would destroy or
    // make something, or where the valid answer is the failure value itself.
    bool Control;
};

// Turns one expression, written in terms of h (the handle) and i (the index), into a Row with its
// own text as the label. The casts to void keep rows that use only one of the two free of
// unused-parameter warnings. The expression is taken as __VA_ARGS__, so a comma outside
// parentheses would not split it.
#define CALL_ROW(valid, control, index, ...) \
    Row{#__VA_ARGS__, index, [](int h, int i) { (void)h; (void)i; return __VA_ARGS__; }, valid, control}
// The usual row: index 0 is the valid one and the valid call must succeed.
#define ROW(index, ...) CALL_ROW(0, true, index, __VA_ARGS__)
// For calls where index 0 will not do as the valid one. Data kinds start at 1, for example, and a
// key getter needs a key set of its own value type. The index is evaluated when the table is
// built, inside the test body, so it may read what SetUp has stored.
#define ROW_AT(valid, index, ...) CALL_ROW(valid, true, index, __VA_ARGS__)
// For calls tried only with bad arguments. MV1CopyModel would make a model nobody deletes,
// MV1DeleteModelHandle would take away the model under test, and the position of an unmoved model
// is all zeros, the same as a refusal.
#define BAD_ONLY(index, ...) CALL_ROW(0, false, index, __VA_ARGS__)

// Handles a few rows need besides the one under test, set by the fixture.
int ValidModel = -1;
// A live handle of a quite different kind. It serves as a foreign handle in the bad lists and as a
// real graph for the rows that give a texture its picture.
int Graph = -1;
// Maps a key set's data type to the index of a key set having it, -1 where the model has none.
// Being at namespace scope it outlives a test, so SetUp clears it before filling it again.
int KeyOfType[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
// Where the writer rows would put their file if they were not refused. TearDown looks for it, so a
// writer that returns -1 but leaves output behind is still caught.
std::wstring OutFileW;
std::string OutFile;

// A skinned bar (frames root and bone, a shape, set "wave" moving bone) beside a textured quad, and a set
// "keys" of one key set of each value type the key getters read (quaternion, step, linear, 4x3 matrix).
bool BuildMisuseModel(MV1_READ_MODEL* m)
{
    // The bar goes first, so its parts take the low numbers the tables rely on: triangle list 0
    // has bones, frame 0 has a child and a mesh, and set 0 is its animation.
    if (!BuildSkinnedBar(m, BarShape{}) || !BuildTexturedQuad(m)) return false;
    // Added after the bar's set, so it becomes set 1 and the rows about set 0 are not affected.
    MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "keys");
    const std::vector<float> times = {0.0f, 5.0f, 10.0f};
    // Values that change from key to key in every component, so that loading keeps each set whole.
    const float s1 = 0.247404f, c1 = 0.968912f, s2 = 0.479426f, c2 = 0.877583f;
    // One key set to add. Values is flat, key after key, so its length has to be the number of
    // times (3) multiplied by the components of one key: 12 for the quaternions, 9 for the
    // vectors, 3 for the single floats and 36 for the matrices of 12 floats.
    struct KEYS {
        int Type, DataType;
        std::vector<float> Values;
    };
    // s1, c1 and s2, c2 are the sine and cosine of 0.25 and 0.5, so the squares of each pair add
    // up to 1. That makes (0, s1, 0, c1) a unit quaternion and the block c1, -s1, s1, c1 a pure
    // rotation. Each matrix is three rows of four with the translation in the fourth column: 1, 2,
    // 3 in the first key, 2, 3, 4 in the second and 3, 4, 5 in the third.
    const KEYS kinds[] = {
        {MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_DATATYPE_ROTATE, {0, 0, 0, 1, 0, s1, 0, c1, 0, s2, 0, c2}},
        {MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_SCALE, {1, 2, 3, 3, 1, 2, 2, 5, 4}},
        {MV1_ANIMKEY_TYPE_FLAT, MV1_ANIMKEY_DATATYPE_TRANSLATE_X, {1, 3, 2}},
        {MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_DATATYPE_TRANSLATE_Y, {1, 3, 2}},
        {MV1_ANIMKEY_TYPE_MATRIX4X4C, MV1_ANIMKEY_DATATYPE_MATRIX4X4C,
         {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, c1, -s1, 0, 2, s1, c1, 0, 3, 0, 0, 1, 4, c2, -s2, 0, 3, s2, c2, 0, 4, 0, 0, 1, 5}},
    };
    // Spreads the five animations over the three frames: the counter runs 2, 3, 4, 5, 6, which
    // modulo 3 gives frames 2, 0, 1, 2, 0. The frames must exist by now, so the bar and the quad
    // have to be built first.
    int frame = 2;
    // The animation's length of 10 matches the time of the last key.
    for (const KEYS& k : kinds) AddKeys(m, AddAnim(m, set, frame++ % 3, 10.0f), k.Type, k.DataType, times, k.Values);
    return true;
}

// A model of one frame and nothing else: every list it has is empty, so index 0 is already past them.
bool BuildEmptyModel(MV1_READ_MODEL* m)
{
    return MV1_ReadModel_AddFrame(m, "alone", nullptr) != nullptr;
}

// Prepares one good model and one specimen of each sort of bad handle, reads the model's counts,
// and lets a test hand a table of rows to Sweep. The bad handles are made from the good ones, so
// they differ from a valid handle in one respect each. Tests that need their own sequence of calls
// use the same members directly.
class ModelApiMisuse : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        // Has to exist before the first LoadModel, which passes its address along with the texture
        // callbacks.
        Bmp = SmallBmp(24, 0);
        // Asked here and not in a constructor: a virtual call made while the base part is being
        // built would not reach the override, and the model depends on the answer.
        OnEmpty = OnEmptyModel();
        Model = OnEmpty ? Load(BuildEmptyModel) : LoadModel();
        ASSERT_NE(-1, Model);
        // The base belongs to the model and goes with its last user, so the fixture keeps the
        // handle without deleting it.
        Base = MV1GetBaseHandleOfModel(Model);
        ASSERT_NE(-1, Base);
        // The same handle again at namespace scope, for row lambdas and getter tables that cannot
        // capture the fixture.
        ValidModel = Model;
        if (!OnEmpty) {
            // The first attachment must land in slot 0, since the ATTACH rows take 0 as their
            // valid index. The empty model has no set to attach.
            ASSERT_EQ(0, MV1AttachAnimSet(Model, 0));
        }
        Graph = MakeSolidGraph(4, 4, 10, 20, 30);
        ASSERT_NE(-1, Graph);
        // A second model of the same base, deleted: its handle is stale while the base lives on.
        StaleModel = MV1CopyModel(Model);
        // Deleting the copy must succeed, or the "stale" handle would still name a live model and
        // the rows would rightly accept it.
        ASSERT_EQ(0, MV1DeleteModelHandle(StaleModel));
        // A model of a base of its own: deleting it deletes the base too.
        int other = LoadModel();
        // The base handle has to be read before its model is deleted, as there is no model to ask
        // afterwards.
        StaleBase = MV1GetBaseHandleOfModel(other);
        ASSERT_EQ(0, MV1DeleteModelHandle(other));
        // Proves that the base went with its only model. If something still held it, the BASE
        // sweeps would be testing a good handle.
        ASSERT_EQ(nullptr, MV1_CheckModelBaseHandle(StaleBase));
        // Needed for the empty model above all: without the reset it would inherit key set numbers
        // from a test that ran before it.
        for (int& k : KeyOfType) k = -1;
        // The mask keeps the slot inside the eight entries whatever the type reads as. Where
        // several key sets share a type the last one stays, which is enough because the rows need
        // just one of each.
        for (int k = 0; k < MV1GetKeySetCount(Model); k++) KeyOfType[MV1GetKeySetDataType(Model, k) & 7] = k;
        // These are the value types for which the model API has a getter in the tables below, and
        // each needs a key set, otherwise its control call would have nothing to read.
        for (int type : {0, 1, 2, 4, 5}) {
            if (!OnEmpty) {
                ASSERT_NE(-1, KeyOfType[type]) << "key type " << type;
            }
        }
        OutFileW = TempPath(L"HvMisuse.out");
        OutFile.assign(OutFileW.begin(), OutFileW.end());
        // Removes what an earlier, interrupted run may have left, so that the check in TearDown
        // sees only what this test wrote.
        _wremove(OutFileW.c_str());
        // Comes last because it asks about attachment 0, which must be in place. A fatal failure
        // in there also keeps the test body from running, as Google Test skips the body once SetUp
        // has failed fatally.
        Counts();
    }

    void TearDown() override
    {
        // Checked for every test of the fixture, not just the one with the writer rows, since the
        // path is the same throughout.
        EXPECT_TRUE(ReadAll(OutFileW).empty()) << "a refused writer left a file";
        _wremove(OutFileW.c_str());
        // The library is shut down after the file check and clean-up, in the reverse of SetUp's
        // order.
        ModelLibrary::TearDown();
    }

    // The switch between the two models. Tests written with TEST_F keep this answer and get the
    // small model.
    virtual bool OnEmptyModel() const { return false; }

    // Each call loads afresh and yields a model on a base of its own, unlike MV1CopyModel, which
    // shares the base. The tests about stale bases and foreign animation sources depend on that
    // difference.
    int LoadModel()
    {
        return MV1LoadModelFromImage(Image(BuildMisuseModel), static_cast<int>(sizeof(ModelImage)), ReadTextureFile,
                                     ReleaseTextureFile, &Bmp);
    }

    // The handle with its slot moved to a free one.
    static int FreeSlot(int handle) { return (handle & ~HANDLE_INDEX_BITS) | 1000; }

    // The ways a handle can be wrong: stale, live but of another kind (a base or a model in the
    // other's place, and a graph), the plain numbers -1 and 0, and three made by altering the
    // valid handle. FreeSlot keeps the upper bits of the handle and replaces the slot number with
    // 1000, so it looks right in kind but points at an entry nobody uses.
    std::vector<int> BadHandles(HOLDER holder) const
    {
        switch (holder) {
        case MODEL:
            return {StaleModel, Base, Graph, -1, 0, ForgedHandle(Model), FreeSlot(Model), PastTheTableHandle(Model)};
        case BASE:
            return {StaleBase, Model, Graph, -1, 0, ForgedHandle(Base), FreeSlot(Base), PastTheTableHandle(Base)};
        case SOURCE:
            // The same list as for a model but without -1, which as a source means "use the
            // model's own sets" and would succeed.
            return {StaleModel, Base, Graph, 0, ForgedHandle(Model), FreeSlot(Model), PastTheTableHandle(Model)};
        // Library-wide tables take no handle. An empty list makes Sweep skip the handle loop and
        // go straight to the indexes.
        case LIBRARY: return {};
        }
        return {};
    }

    // The count of each kind of index, read from the model under test.
    void Counts()
    {
        // Kinds that index the same list share one count. They differ only in which negative
        // values BadIndexes treats as wrong.
        Count[FRAME] = Count[FRAME_OR_ROOT] = MV1GetFrameCount(Model);
        Count[MESH] = Count[MESH_OR_ROOT] = MV1GetMeshCount(Model);
        Count[MATERIAL] = MV1GetMaterialCount(Model);
        Count[TEXTURE] = Count[TEXTURE_OR_RAMP] = Count[TEXTURE_OR_NONE] = MV1GetTextureCount(Model);
        Count[ANIM_SET] = Count[ANIM_SET_OR_NAME] = MV1GetAnimSetCount(Model);
        Count[ANIM] = MV1GetAnimSetAnimCount(Model, 0);
        Count[ANIM_KEY_SET] = MV1GetAnimKeySetCount(Model, 0, 0);
        // SetUp attached exactly one set to the small model and none to the empty one.
        Count[ATTACH] = OnEmpty ? 0 : 1;
        // Read from the instance itself, because the public calls tell of attachments and not of
        // the table's size. With one attachment in a larger table, index 1 is a bad ATTACH but
        // still an acceptable ATTACH_SLOT.
        Count[ATTACH_SLOT] = Instance(Model)->AttachedAnimSlotCount;
        Count[ATTACH_TARGET] = MV1GetAttachedAnimTargetFrameCount(Model, 0);
        Count[KEY_SET] = MV1GetKeySetCount(Model);
        // Loading drops keys a set does not need, so key sets differ in length: past the longest is bad for all.
        for (int k = 0; k < Count[KEY_SET]; k++) Count[KEY] = std::max(Count[KEY], MV1GetKeySetKeyCount(Model, k));
        Count[SHAPE] = MV1GetShapeCount(Model);
        Count[SHAPE_MESH] = MV1GetShapeTargetMeshCount(Model, 0);
        Count[TRIANGLE_LIST] = MV1GetTriangleListCount(Model);
        Count[TRIANGLE] = MV1GetTriangleListPolygonCount(Model, 0);
        Count[BONE_FRAME] = MV1GetTriangleListUseBoneFrameCount(Model, 0);
        Count[BONE_SLOT] = MV1GetTriangleListBoneMatrixCount(Model, 0);
        Count[CHILD] = MV1GetFrameChildCount(Model, 0);
        Count[FRAME_MESH] = MV1GetFrameMeshCount(Model, 0);
        Count[MESH_LIST] = MV1GetMeshTriangleListCount(Model, 0);
        // Fixed sizes, not taken from the model. Since data kinds start at 1, a bound of 4 leaves
        // 1, 2 and 3 as the good ones.
        Count[CATEGORY] = 3;
        Count[DATA_KIND] = 4;
        Count[GRAVITY_SLOT] = 256;
        // The counts of what the empty model lacks come back as -1.
        for (int& count : Count) count = std::max(count, 0);
        // On the small model each of these lists needs an entry, because a count of 0 would make
        // the rows' valid index 0 a bad one and the control call would fail for the wrong reason.
        // The loop starts at FRAME and so passes over NONE.
        for (int kind = FRAME; kind <= MESH_LIST && !OnEmpty; kind++) ASSERT_GT(Count[kind], 0) << "index kind " << kind;
    }

    std::vector<int> BadIndexes(INDEX index) const
    {
        // The count itself is the most telling bad index: it is the first one past the end and the
        // one an off-by-one check lets through. The huge values catch an offset that is multiplied
        // before it is checked, and INT_MIN a check that only compares against the count.
        const int count = Count[index];
        if (index == FRAME_OR_ROOT || index == MESH_OR_ROOT || index == ANIM_SET_OR_NAME || index == TEXTURE_OR_NONE) {
            return {count, 1000000, INT_MAX};
        }
        // Here -1 is a legal choice but -2 is not, so the negative side starts one lower than for
        // an ordinary index.
        if (index == TEXTURE_OR_RAMP) return {-2, count, 1000000, INT_MAX, INT_MIN};
        // Data kinds start at 1.
        if (index == DATA_KIND) return {0, -1, count, 1000000, INT_MIN};
        // For a list of 3 entries this gives -1, 3, 1000000, INT_MAX and INT_MIN.
        return {-1, count, 1000000, INT_MAX, INT_MIN};
    }

    // Every row must fail for every bad handle (with a valid index) and for every bad index (with the valid
    // handle), and allocate nothing doing so; then, as a control, succeed with the valid pair (which the
    // empty model has none of).
    void Sweep(HOLDER holder, const std::vector<Row>& rows)
    {
        // A SOURCE table falls to Model as well, but its row has neither an index nor a control
        // call, so the value is not used there. LIBRARY rows ignore the handle they are given.
        const int valid = holder == BASE ? Base : holder == LIBRARY ? -1 : Model;
        for (const Row& row : rows) {
            // Read again for each row, because the control call at the end of a row may rightly
            // allocate. Those blocks then belong to the next row's starting count and are not
            // blamed on it.
            const int blocks = Memory_GetAllocCount();
            // Only one argument is wrong at a time: here the index is the valid one, in the next
            // loop the handle is. A refusal can therefore be put down to the argument under test.
            for (int handle : BadHandles(holder)) {
                EXPECT_TRUE(row.Fails(handle, row.Valid)) << row.Call << " with handle " << std::hex << handle;
            }
            if (row.Index != NONE) {
                // On the empty model this is where index 0 gets tried, as the count is 0 for each
                // list the model lacks.
                for (int index : BadIndexes(row.Index)) {
                    EXPECT_TRUE(row.Fails(valid, index)) << row.Call << " with index " << index;
                }
            }
            // Equality, not "no more than": a refused call that freed something of the model's
            // would show up here too.
            EXPECT_EQ(blocks, Memory_GetAllocCount()) << row.Call << " kept memory";
            // Without the control a function that always fails, or a row with a slip in its other
            // arguments, would pass unnoticed. Controls act on the one model in table order, so
            // what a setter changes is still in force for the rows after it. Getters that could
            // then be misread stand before the setters in the tables.
            if (row.Control && !OnEmpty) {
                EXPECT_FALSE(row.Fails(valid, row.Valid)) << row.Call << " fails on valid arguments too";
            }
        }
    }

    std::vector<uint8_t> Bmp;
    // Stored once in SetUp, so that the steps which only make sense on a model with content can be
    // skipped.
    bool OnEmpty = false;
    int Model = -1;
    int Base = -1;
    int StaleModel = -1;
    int StaleBase = -1;
    // Indexed directly by INDEX, one entry for each value including the unused NONE. It starts at
    // zero, which the search for the longest key set relies on.
    int Count[GRAVITY_SLOT + 1] = {};
};

// The sweeps run on the small model and on the empty one.
enum SWEEP_MODEL { SMALL_MODEL, EMPTY_MODEL };

// Runs each sweep twice, with a fresh fixture each time. On the small model the indexes at the
// count are wrong; on the empty one the lists themselves are missing, which reaches code that
// would read a first entry without looking. The control calls are left out there.
class ModelApiMisuseSweep : public ModelApiMisuse, public testing::WithParamInterface<int> {
protected:
    bool OnEmptyModel() const override { return GetParam() == EMPTY_MODEL; }
};

// Gives readable test names in place of 0 and 1. Google Test accepts only letters, digits and
// underscores in such a name and wants each to be different.
std::string SweepModelName(const testing::TestParamInfo<int>& info)
{
    return info.param == EMPTY_MODEL ? "EmptyModel" : "SmallModel";
}

INSTANTIATE_TEST_SUITE_P(Models, ModelApiMisuseSweep, testing::Values(SMALL_MODEL, EMPTY_MODEL), SweepModelName);

TEST_P(ModelApiMisuseSweep, ModelFunctionsRefuseBadModels)
{
    // The copying, deleting and writing rows are BAD_ONLY because success would leave a second
    // model, no model or a file. Their OutFile argument is read when the call is made, after SetUp
    // has filled it. The data size row starts at kind 1, as kind 0 is one of the bad ones.
    Sweep(MODEL, {
        BAD_ONLY(NONE, Bad(MV1CopyModel(h))),
        BAD_ONLY(NONE, Bad(MV1CloneModel(h))),
        ROW(NONE, Bad(MV1GetBaseHandleOfModel(h))),
        BAD_ONLY(NONE, Bad(MV1DeleteModelHandle(h))),
        BAD_ONLY(NONE, Bad(MV1WriteMV1File(h, OutFile.c_str()))),
        BAD_ONLY(NONE, Bad(MV1WriteMV1FileLen(h, OutFile.c_str(), OutFile.size()))),
        BAD_ONLY(NONE, Bad(MV1WriteMV1FileW(h, OutFileW.c_str()))),
        BAD_ONLY(NONE, Bad(MV1WriteXFile(h, OutFile.c_str()))),
        BAD_ONLY(NONE, Bad(MV1WriteXFileLen(h, OutFile.c_str(), OutFile.size()))),
        BAD_ONLY(NONE, Bad(MV1WriteXFileW(h, OutFileW.c_str()))),
        ROW(NONE, Bad(MV1RefreshVertexColorsFromMaterials(h))),
        ROW(NONE, Bad(MV1StepPhysics(h, 16.0f))),
        ROW(NONE, Bad(MV1ResetPhysics(h))),
        ROW(NONE, Bad(MV1SetModelGravity(h, VEC3{0, -9.8f, 0}))),
        ROW(NONE, Bad(MV1GetLightCount(h))),
        ROW(NONE, Bad(MV1GetModelDirectoryPath(h))),
        ROW(NONE, Bad(MV1GetModelFilePath(h))),
        ROW(NONE, Bad(MV1GetModelNoFrameRotation(h))),
        ROW(NONE, Bad(MV1GetModelUsePremultipliedAlpha(h))),
        ROW(NONE, Bad(MV1SetModelUsePremultipliedAlpha(h, 1))),
        ROW(NONE, Bad(MV1SetModelUseZBuffer(h, 0))),
        ROW(NONE, Bad(MV1SetModelWriteZBuffer(h, 0))),
        ROW(NONE, Bad(MV1SetModelZCompareFunc(h, 4))),
        ROW(NONE, Bad(MV1SetModelZBias(h, 2))),
        ROW(NONE, Bad(MV1SetModelWireFrame(h, 1))),
        ROW(NONE, Bad(MV1SetModelUseShapes(h, 0))),
        ROW(NONE, Bad(MV1SetModelUseVertexDiffuseColor(h, 1))),
        ROW(NONE, Bad(MV1SetModelUseVertexSpecularColor(h, 1))),
        ROW(NONE, Bad(MV1SetMaxAnisotropy(h, 4))),
        ROW(NONE, Bad(MV1SetModelTextureFilter(h, 1))),
        ROW(NONE, Bad(MV1SetModelNoFrameRotation(h, 1))),
        ROW(NONE, Bad(MV1SetModelRigidBodyFrameHold(h, 1))),
        ROW_AT(1, DATA_KIND, Bad(MV1GetModelDataSize(h, i))),
    });
}

TEST_P(ModelApiMisuseSweep, DrawingRefusesBadModelsAndParts)
{
    // The part indexes are tried on the valid model as well, so a draw must turn down a bad frame,
    // mesh or triangle list before it looks anything up. The controls really draw.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1RenderModel(h))),
        ROW(FRAME, Bad(MV1RenderFrame(h, i))),
        ROW(MESH, Bad(MV1RenderMesh(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1RenderTriangleList(h, i))),
        ROW(NONE, Bad(MV1RenderModelDebug(h, 0xffffffffu, 1, 0.5f, 1, 1))),
    });
}

TEST_P(ModelApiMisuseSweep, ModelDrawStateAndTransformRefuseBadModels)
{
    // The failure value differs by getter: -1 for colours, opacity and flags, zeros for vectors,
    // identity for the world matrices. An unmoved model gives zeros or identity as its true
    // answer, hence BAD_ONLY for those. Scale can keep its control, since a valid scale is not
    // zero. The setters come last because they pass cleared matrices, which would change what the
    // getters report.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetModelAmbientScale(h))),
        ROW(NONE, Bad(MV1GetModelDiffuseScale(h))),
        ROW(NONE, Bad(MV1GetModelEmissiveScale(h))),
        ROW(NONE, Bad(MV1GetModelSpecularScale(h))),
        ROW(NONE, Bad(MV1GetModelOpacity(h))),
        ROW(NONE, Bad(MV1IsModelVisible(h))),
        ROW(NONE, Bad(MV1IsModelSemiTrans(h))),
        ROW(NONE, Bad(MV1SetModelAmbientScale(h, GREY))),
        ROW(NONE, Bad(MV1SetModelDiffuseScale(h, GREY))),
        ROW(NONE, Bad(MV1SetModelEmissiveScale(h, GREY))),
        ROW(NONE, Bad(MV1SetModelSpecularScale(h, GREY))),
        ROW(NONE, Bad(MV1SetModelOpacity(h, 0.5f))),
        ROW(NONE, Bad(MV1SetModelVisibility(h, 0))),
        BAD_ONLY(NONE, Zeros(MV1GetModelPosition(h))),
        BAD_ONLY(NONE, Zeros(MV1GetModelPositionD(h))),
        BAD_ONLY(NONE, Zeros(MV1GetModelRotationXYZ(h))),
        BAD_ONLY(NONE, Zeros(MV1GetModelRotationMatrix(h))),
        BAD_ONLY(NONE, Zeros(MV1GetModelAxisZ(h))),
        BAD_ONLY(NONE, Zeros(MV1GetModelAxisY(h))),
        ROW(NONE, Bad(MV1GetModelAxisTwist(h))),
        ROW(NONE, Zeros(MV1GetModelScale(h))),
        BAD_ONLY(NONE, IsIdentity(MV1GetModelToWorldMatrix(h))),
        BAD_ONLY(NONE, IsIdentity(MV1GetModelToWorldMatrixD(h))),
        BAD_ONLY(NONE, IsIdentity(MV1GetModelTransformMatrix(h))),
        BAD_ONLY(NONE, IsIdentity(MV1GetModelTransformMatrixD(h))),
        ROW(NONE, Bad(MV1SetModelPosition(h, ONE3))),
        ROW(NONE, Bad(MV1SetModelPositionD(h, VEC3D{1, 1, 1}))),
        ROW(NONE, Bad(MV1SetModelRotationXYZ(h, ONE3))),
        ROW(NONE, Bad(MV1SetModelRotationMatrix(h, MAT4{}))),
        ROW(NONE, Bad(MV1SetModelRotationAxes(h, VEC3{0, 0, 1}, VEC3{0, 1, 0}, 0.5f))),
        ROW(NONE, Bad(MV1SetModelYawFromDirection(h, VEC3{1, 0, 0}, 0.0f))),
        ROW(NONE, Bad(MV1SetModelScale(h, ONE3))),
        ROW(NONE, Bad(MV1SetMatrix(h, MAT4{}))),
        ROW(NONE, Bad(MV1SetMatrixD(h, MAT4D{}))),
    });
}

TEST_P(ModelApiMisuseSweep, ReferencePolygonsAndHitChecksRefuseBadModelsFramesAndMeshes)
{
    // Frame and mesh are alternatives, so each function appears twice: once with the frame varied
    // and the mesh at -1, once the other way round. The extra set-up row pairs a bad mesh with a
    // real frame, so that the frame cannot hide it. The lines and volumes of the hit checks are
    // placed to meet the small model, because the control needs a result that is not empty.
    Sweep(MODEL, {
        ROW(FRAME_OR_ROOT, Bad(MV1SetupRefPoly(h, i, 1, 0, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1SetupRefPoly(h, -1, 1, 0, i))),
        ROW(MESH_OR_ROOT, Bad(MV1SetupRefPoly(h, 0, 0, 0, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1RefreshRefPoly(h, i, 1, 1, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1RefreshRefPoly(h, -1, 1, 1, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1TerminateRefPoly(h, i, 1, 0, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1TerminateRefPoly(h, -1, 1, 0, i))),
        ROW(FRAME_OR_ROOT, Zeros(MV1GetRefPoly(h, i, 1, 0, -1))),
        ROW(MESH_OR_ROOT, Zeros(MV1GetRefPoly(h, -1, 1, 0, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1SetupHitInfo(h, i, 4, 4, 4, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1SetupHitInfo(h, -1, 4, 4, 4, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1RefreshHitInfo(h, i, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1RefreshHitInfo(h, -1, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1TerminateHitInfo(h, i, -1))),
        ROW(MESH_OR_ROOT, Bad(MV1TerminateHitInfo(h, -1, i))),
        ROW(FRAME_OR_ROOT, Zeros(MV1HitCheckLine(h, i, VEC3{-10, 0.2f, 0.1f}, VEC3{10, 0.2f, 0.1f}, -1))),
        ROW(MESH_OR_ROOT, Zeros(MV1HitCheckLine(h, -1, VEC3{-10, 0.2f, 0.1f}, VEC3{10, 0.2f, 0.1f}, i))),
        ROW(FRAME_OR_ROOT, Empty(MV1HitCheckLineAll(h, i, VEC3{-10, 0.2f, 0.1f}, VEC3{10, 0.2f, 0.1f}, -1))),
        ROW(MESH_OR_ROOT, Empty(MV1HitCheckLineAll(h, -1, VEC3{-10, 0.2f, 0.1f}, VEC3{10, 0.2f, 0.1f}, i))),
        ROW(FRAME_OR_ROOT, Empty(MV1HitCheckSphere(h, i, VEC3{0, 0, 0}, 5.0f, -1))),
        ROW(MESH_OR_ROOT, Empty(MV1HitCheckSphere(h, -1, VEC3{0, 0, 0}, 5.0f, i))),
        ROW(FRAME_OR_ROOT, Empty(MV1HitCheckCapsule(h, i, VEC3{0, -5, 0}, VEC3{0, 5, 0}, 2.0f, -1))),
        ROW(MESH_OR_ROOT, Empty(MV1HitCheckCapsule(h, -1, VEC3{0, -5, 0}, VEC3{0, 5, 0}, 2.0f, i))),
        ROW(FRAME_OR_ROOT, Empty(MV1HitCheckTriangle(h, i, VEC3{-5, 0, -5}, VEC3{5, 0, -5}, VEC3{0, 0, 5}, -1))),
        ROW(MESH_OR_ROOT, Empty(MV1HitCheckTriangle(h, -1, VEC3{-5, 0, -5}, VEC3{5, 0, -5}, VEC3{0, 0, 5}, i))),
    });
}

// Divisions below one, and grids whose cell table could not be addressed (the cell count passes what
// a size can hold, or wraps to a small one), are refused without a grid; a sound grid still follows.
TEST_F(ModelApiMisuse, HitGridsOfImpossibleDivisionsAreRefused)
{
    // One complete set-up and release before the count is read, so that anything such a cycle
    // leaves behind is already in the starting count and the refusals below can be held to exactly
    // that number.
    ASSERT_EQ(0, MV1SetupHitInfo(Model, -1, 4, 4, 4));
    ASSERT_EQ(0, MV1TerminateHitInfo(Model, -1));
    const int blocks = Memory_GetAllocCount();
    // The first three fail on a single division below one. In the others each division is positive
    // and only the product is the trouble: 2^21 * 2^21 * 2^22 and 2^30 * 2^30 * 2^4 are both
    // exactly 2^64, which wraps to 0 in a 64-bit size and would look like a tiny table. INT_MAX
    // cubed is about 2^93.
    const int divisions[][3] = {
        {0, 8, 8}, {8, -1, 8}, {8, 8, INT_MIN}, {1 << 21, 1 << 21, 1 << 22}, {INT_MAX, INT_MAX, INT_MAX},
        {1 << 30, 1 << 30, 16},
    };
    for (const auto& d : divisions) {
        // Checked after each set of divisions and not once at the end, so that a failure names the
        // divisions that caused it.
        EXPECT_EQ(-1, MV1SetupHitInfo(Model, -1, d[0], d[1], d[2])) << d[0] << " x " << d[1] << " x " << d[2];
        EXPECT_EQ(blocks, Memory_GetAllocCount()) << d[0] << " x " << d[1] << " x " << d[2];
    }
    // The refusals must not leave the model in a state where a proper grid can no longer be made
    // or searched. The line runs through the bar, so a hit is due.
    EXPECT_EQ(0, MV1SetupHitInfo(Model, -1, 4, 4, 4));
    EXPECT_EQ(1, MV1HitCheckLine(Model, -1, VEC3{-10, 0.2f, 0.1f}, VEC3{10, 0.2f, 0.1f}).Hit);
}

TEST_F(ModelApiMisuse, HitResultEntriesOutsideTheListAreZeros)
{
    MV1_HIT_POLY_LIST list = MV1HitCheckSphere(Model, -1, VEC3{0, 0, 0}, 20.0f);
    // The list needs real entries, otherwise the index equal to Count would be 0 and say nothing
    // about reading past the end.
    ASSERT_GT(list.Count, 0);
    for (int index : {-1, list.Count, 1000000, INT_MAX, INT_MIN}) {
        EXPECT_TRUE(Zeros(MV1GetHitResultPoly(list, index))) << "entry " << index;
    }
    // A list that claims three entries but has no storage: index 0 passes the range check, so only
    // a look at the pointer can turn it down.
    MV1_HIT_POLY_LIST none = {3, nullptr};
    EXPECT_TRUE(Zeros(MV1GetHitResultPoly(none, 0)));
    EXPECT_EQ(0, MV1FreeHitResult(&list));
}

TEST_P(ModelApiMisuseSweep, AnimationSetsAndAttachmentsRefuseBadModelsSetsAndAttachments)
{
    // Order matters here: the look-ups of "wave" stand before the rows that rename set 0, whose
    // control calls really do rename it. Functions with several indexes get one row for each, with
    // the others held valid. The frame rows use frame 1, the bone, because that is the frame the
    // attached set moves; a frame without animation could rightly answer with the failure value.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetAnimSetCount(h))),
        ROW(NONE, Bad(MV1FindAnimSet(h, "wave"))),
        ROW(NONE, Bad(MV1FindAnimSetLen(h, "wave", 4))),
        ROW(NONE, Bad(MV1FindAnimSetW(h, L"wave"))),
        ROW(ANIM_SET, Bad(MV1GetAnimSetName(h, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimSetNameW(h, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimSetTotalTime(h, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimSetLoopFlag(h, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimSetAnimCount(h, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimTargetFrame(h, i, 0))),
        ROW(ANIM, Bad(MV1GetAnimTargetFrame(h, 0, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimTargetFrameName(h, i, 0))),
        ROW(ANIM, Bad(MV1GetAnimTargetFrameName(h, 0, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimTargetFrameNameW(h, i, 0))),
        ROW(ANIM, Bad(MV1GetAnimTargetFrameNameW(h, 0, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimKeySetCount(h, i, 0))),
        ROW(ANIM, Bad(MV1GetAnimKeySetCount(h, 0, i))),
        ROW(ANIM_SET, Bad(MV1GetAnimKeySet(h, i, 0, 0))),
        ROW(ANIM, Bad(MV1GetAnimKeySet(h, 0, i, 0))),
        ROW(ANIM_KEY_SET, Bad(MV1GetAnimKeySet(h, 0, 0, i))),
        ROW(ANIM_SET_OR_NAME, Bad(MV1GetAnimSetDataSize(h, nullptr, i))),
        ROW(NONE, Bad(MV1GetAnimSetDataSize(h, L"wave", -1))),
        ROW(ANIM_SET, Bad(MV1SetAnimSetName(h, i, "renamed"))),
        ROW(ANIM_SET, Bad(MV1SetAnimSetNameLen(h, i, "renamed", 7))),
        ROW(ANIM_SET, Bad(MV1SetAnimSetNameW(h, i, L"renamed"))),
        BAD_ONLY(ANIM_SET, Bad(MV1AttachAnimSet(h, i))),
        BAD_ONLY(ATTACH_SLOT, Bad(MV1DetachAnimSet(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimSetIndex(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimTime(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimTotalTime(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimFrameTime(h, i, 1))),
        ROW_AT(1, FRAME, Bad(MV1GetAttachedAnimFrameTime(h, 0, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimBlend(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimFrameBlend(h, i, 1))),
        ROW_AT(1, FRAME, Bad(MV1GetAttachedAnimFrameBlend(h, 0, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimShapeFlag(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimTargetFrameCount(h, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimTargetFrame(h, i, 0))),
        ROW(ATTACH_TARGET, Bad(MV1GetAttachedAnimTargetFrame(h, 0, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimFrameAnim(h, i, 1))),
        ROW_AT(1, FRAME, Bad(MV1GetAttachedAnimFrameAnim(h, 0, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimFrameLocalMatrix(h, i, 1))),
        ROW_AT(1, FRAME, Bad(MV1GetAttachedAnimFrameLocalMatrix(h, 0, i))),
        ROW(ATTACH, Bad(MV1GetAttachedAnimFrameLocalPosition(h, i, 1))),
        ROW_AT(1, FRAME, Bad(MV1GetAttachedAnimFrameLocalPosition(h, 0, i))),
        ROW(ATTACH, Bad(MV1SetAttachedAnimTime(h, i, 5.0f))),
        ROW(ATTACH, Bad(MV1SetAttachedAnimFrameTime(h, i, 1, 5.0f))),
        ROW_AT(1, FRAME, Bad(MV1SetAttachedAnimFrameTime(h, 0, i, 5.0f))),
        ROW(ATTACH, Bad(MV1SetAttachedAnimBlend(h, i, 0.5f))),
        ROW(ATTACH, Bad(MV1SetAttachedAnimFrameBlend(h, i, 1, 0.5f))),
        ROW_AT(1, FRAME, Bad(MV1SetAttachedAnimFrameBlend(h, 0, i, 0.5f))),
        ROW(ATTACH, Bad(MV1SetAttachedAnimShapeFlag(h, i, 1))),
    });
    // A source model that is not a live model refuses the attachment (-1 there means the model's own sets).
    Sweep(SOURCE, {BAD_ONLY(NONE, Bad(MV1AttachAnimSet(ValidModel, 0, h)))});
}

// A set attached from another model keeps that model's base data, whose keys it reads, alive after the
// source model is deleted, and lets it go with the attachment.
TEST_F(ModelApiMisuse, AnAttachmentOutlivesItsDeletedSourceModel)
{
    int source = LoadModel();
    int sourceBase = MV1GetBaseHandleOfModel(source);
    // If both models shared a base, Model would keep it alive by itself and the test would prove
    // nothing.
    ASSERT_NE(Base, sourceBase);
    int attach = MV1AttachAnimSet(Model, 0, source);
    ASSERT_NE(-1, attach);
    ASSERT_EQ(0, MV1SetAttachedAnimTime(Model, attach, 10.0f));
    // Taken while the source still lives, as the value to compare with. Frame 1 is used because
    // the set moves it.
    const MAT4 posed = MV1GetAttachedAnimFrameLocalMatrix(Model, attach, 1);
    ASSERT_EQ(0, MV1DeleteModelHandle(source));
    // The model is gone but its base must not be, since the attachment still reads keys from it.
    EXPECT_NE(nullptr, MV1_CheckModelBaseHandle(sourceBase));
    // Moves the time away and back, so that the pose at 10 has to be worked out once more from the
    // keys and cannot simply be the matrix left from before.
    ASSERT_EQ(0, MV1SetAttachedAnimTime(Model, attach, 0.0f));
    ASSERT_EQ(0, MV1SetAttachedAnimTime(Model, attach, 10.0f));
    const MAT4 again = MV1GetAttachedAnimFrameLocalMatrix(Model, attach, 1);
    // Same keys and same time have to give the same bits, so no tolerance is needed.
    EXPECT_EQ(0, std::memcmp(&posed, &again, sizeof posed));
    EXPECT_EQ(0, MV1RenderModel(Model));
    // The attachment is the last user of the source's base, so detaching it must release the base,
    // which the next check confirms.
    EXPECT_EQ(0, MV1DetachAnimSet(Model, attach));
    EXPECT_EQ(nullptr, MV1_CheckModelBaseHandle(sourceBase));
    // A model deleted with the attachment still on lets the source's base go as well.
    source = LoadModel();
    sourceBase = MV1GetBaseHandleOfModel(source);
    // A copy is used because this half ends by deleting the model that holds the attachment, and
    // Model is still needed by the fixture.
    int copy = MV1CopyModel(Model);
    ASSERT_NE(-1, MV1AttachAnimSet(copy, 0, source));
    ASSERT_EQ(0, MV1DeleteModelHandle(source));
    // The order is the point: first the source goes, then the model with the set still attached.
    // The base must be given up by the model's deletion, with no detach call in between.
    ASSERT_EQ(0, MV1DeleteModelHandle(copy));
    EXPECT_EQ(nullptr, MV1_CheckModelBaseHandle(sourceBase));
}

TEST_P(ModelApiMisuseSweep, KeySetsRefuseBadModelsKeySetsAndKeys)
{
    // Where the key is varied, the key set is fixed to one of the getter's own type, so a refusal
    // is about the key and not the type. Where the key set is varied, that same set is the valid
    // index through ROW_AT. On the empty model KeyOfType holds -1, so these calls are bad in more
    // than one way and must still fail.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetKeySetCount(h))),
        ROW(KEY_SET, Bad(MV1GetKeySetDataType(h, i))),
        ROW(KEY_SET, Bad(MV1GetKeySetTargetType(h, i))),
        ROW(KEY_SET, Bad(MV1GetKeySetTimeType(h, i))),
        ROW(KEY_SET, Bad(MV1GetKeySetKeyCount(h, i))),
        ROW(KEY_SET, Bad(MV1GetAnimKeyTime(h, i, 0))),
        ROW(KEY, Bad(MV1GetAnimKeyTime(h, 0, i))),
        ROW(KEY_SET, Bad(MV1GetAnimKeyIndexAtTime(h, i, 5.0f))),
        ROW(KEY, Bad(MV1GetAnimKeyValueFloat(h, KeyOfType[4], i))),
        ROW_AT(KeyOfType[4], KEY_SET, Bad(MV1GetAnimKeyValueFloatAtTime(h, i, 5.0f))),
        ROW(KEY, Bad(MV1GetAnimKeyValueFloatLinear(h, KeyOfType[5], i))),
        ROW_AT(KeyOfType[5], KEY_SET, Bad(MV1GetAnimKeyValueFloatLinearAtTime(h, i, 5.0f))),
        ROW(KEY, Bad(MV1GetAnimKeyValueMatrix(h, KeyOfType[2], i))),
        ROW_AT(KeyOfType[2], KEY_SET, Bad(MV1GetAnimKeyValueMatrixAtTime(h, i, 5.0f))),
        ROW(KEY, Bad(MV1GetAnimKeyValueQuaternion(h, KeyOfType[0], i))),
        ROW_AT(KeyOfType[0], KEY_SET, Bad(MV1GetAnimKeyValueQuaternionAtTime(h, i, 5.0f))),
        ROW(KEY, Bad(MV1GetAnimKeyValueVector(h, KeyOfType[1], i))),
        ROW_AT(KeyOfType[1], KEY_SET, Bad(MV1GetAnimKeyValueVectorAtTime(h, i, 5.0f))),
    });
}

// A key getter of one value type refuses the key sets of every other type.
TEST_F(ModelApiMisuse, KeyGettersRefuseKeySetsOfAnotherValueType)
{
    // Type is the one key type the getter can read. Fails takes only the key set, and reaches the
    // model through ValidModel because a function pointer cannot capture.
    struct KeyGetter {
        const char* Name;
        int Type;
        bool (*Fails)(int keySet);
    };
    // Each value type has a getter by key number and one by time. Key 0 and time 5 are valid for
    // the key sets of the model, which leaves the type as the only possible reason to refuse.
    const KeyGetter getters[] = {
        {"float", 4, [](int k) { return Bad(MV1GetAnimKeyValueFloat(ValidModel, k, 0)); }},
        {"float at time", 4, [](int k) { return Bad(MV1GetAnimKeyValueFloatAtTime(ValidModel, k, 5.0f)); }},
        {"linear", 5, [](int k) { return Bad(MV1GetAnimKeyValueFloatLinear(ValidModel, k, 0)); }},
        {"linear at time", 5, [](int k) { return Bad(MV1GetAnimKeyValueFloatLinearAtTime(ValidModel, k, 5.0f)); }},
        {"matrix", 2, [](int k) { return Bad(MV1GetAnimKeyValueMatrix(ValidModel, k, 0)); }},
        {"matrix at time", 2, [](int k) { return Bad(MV1GetAnimKeyValueMatrixAtTime(ValidModel, k, 5.0f)); }},
        {"quaternion", 0, [](int k) { return Bad(MV1GetAnimKeyValueQuaternion(ValidModel, k, 0)); }},
        {"quaternion at time", 0, [](int k) { return Bad(MV1GetAnimKeyValueQuaternionAtTime(ValidModel, k, 5.0f)); }},
        {"vector", 1, [](int k) { return Bad(MV1GetAnimKeyValueVector(ValidModel, k, 0)); }},
        {"vector at time", 1, [](int k) { return Bad(MV1GetAnimKeyValueVectorAtTime(ValidModel, k, 5.0f)); }},
    };
    for (const KeyGetter& g : getters) {
        // Ten getters against five types give 50 calls, of which exactly 10 must succeed. The
        // expectation is written as an equality so that both directions are checked: the linear
        // getter must fail on type 4 and must not fail on type 5.
        for (int type : {0, 1, 2, 4, 5}) {
            EXPECT_EQ(type != g.Type, g.Fails(KeyOfType[type])) << g.Name << " getter on a key set of type " << type;
        }
    }
}

TEST_P(ModelApiMisuseSweep, MaterialColoursAndLayersRefuseBadModelsAndMaterials)
{
    // The sub-diffuse, specular and normal layer getters are BAD_ONLY since -1 is also the honest
    // answer for a material without that layer. A setter taking two indexes has two rows, one
    // varying the material with texture 0 and one varying the texture with material 0. The forms
    // for the whole model have no material to vary, hence NONE.
    Sweep(MODEL, {
        ROW(MATERIAL, Bad(MV1GetMaterialAmbientColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDiffuseColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialEmissiveColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialSpecularColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialSpecularPower(h, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialAmbientColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetMaterialDiffuseColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetMaterialEmissiveColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetMaterialSpecularColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetMaterialSpecularPower(h, i, 4.0f))),
        ROW(MATERIAL, Bad(MV1GetMaterialDiffuseMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialSubDiffuseMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialSpecularMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialNormalTexIndex(h, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialDiffuseMapTexture(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetMaterialDiffuseMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialSubDiffuseMapTexture(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetMaterialSubDiffuseMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialSpecularMapTexture(h, i, 0))),
        ROW(TEXTURE_OR_NONE, Bad(MV1SetMaterialSpecularMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDrawAlphaTestEnable(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDrawAlphaTestMode(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDrawAlphaTestParam(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDrawBlendMode(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialDrawBlendParam(h, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialDrawAddColor(h, i, 10, 20, 30))),
        ROW(NONE, Bad(MV1SetMaterialDrawAddColorAll(h, 10, 20, 30))),
        ROW(MATERIAL, Bad(MV1SetMaterialDrawAlphaTest(h, i, 1, 4, 128))),
        ROW(NONE, Bad(MV1SetMaterialDrawAlphaTestAll(h, 1, 4, 128))),
        ROW(MATERIAL, Bad(MV1SetMaterialDrawBlendMode(h, i, 1))),
        ROW(NONE, Bad(MV1SetMaterialDrawBlendModeAll(h, 1))),
        ROW(MATERIAL, Bad(MV1SetMaterialDrawBlendParam(h, i, 128))),
        ROW(NONE, Bad(MV1SetMaterialDrawBlendParamAll(h, 128))),
    });
}

TEST_P(ModelApiMisuseSweep, MaterialToonTypesAndNamesRefuseBadModelsAndMaterials)
{
    // The outline colour is the odd one out: it fails with zeros where the other material colours
    // fail with -1, and as a material may really have a zero outline colour it gets no control.
    // The ramp and sphere textures accept -1 as a choice, so their setters use TEXTURE_OR_RAMP and
    // are tried from -2 downwards.
    Sweep(MODEL, {
        ROW(MATERIAL, Bad(MV1GetMaterialDiffuseGradBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialDiffuseGradTexture(h, i))),
        BAD_ONLY(MATERIAL, Zeros(MV1GetMaterialOutlineColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialOutlineDotWidth(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialOutlineWidth(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialSpecularGradBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialSpecularGradTexture(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialSphereMapBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetMaterialSphereMapTexture(h, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialDiffuseGradBlendType(h, i, 1))),
        ROW(NONE, Bad(MV1SetMaterialDiffuseGradBlendTypeAll(h, 1))),
        ROW(MATERIAL, Bad(MV1SetMaterialDiffuseGradTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetMaterialDiffuseGradTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialOutlineColor(h, i, GREY))),
        ROW(NONE, Bad(MV1SetMaterialOutlineColorAll(h, GREY))),
        ROW(MATERIAL, Bad(MV1SetMaterialOutlineDotWidth(h, i, 1.0f))),
        ROW(NONE, Bad(MV1SetMaterialOutlineDotWidthAll(h, 1.0f))),
        ROW(MATERIAL, Bad(MV1SetMaterialOutlineWidth(h, i, 1.0f))),
        ROW(NONE, Bad(MV1SetMaterialOutlineWidthAll(h, 1.0f))),
        ROW(MATERIAL, Bad(MV1SetMaterialSpecularGradBlendType(h, i, 1))),
        ROW(NONE, Bad(MV1SetMaterialSpecularGradBlendTypeAll(h, 1))),
        ROW(MATERIAL, Bad(MV1SetMaterialSpecularGradTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetMaterialSpecularGradTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialSphereMapBlendType(h, i, 1))),
        ROW(NONE, Bad(MV1SetMaterialSphereMapBlendTypeAll(h, 1))),
        ROW(MATERIAL, Bad(MV1SetMaterialSphereMapTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetMaterialSphereMapTexture(h, 0, i))),
        ROW(NONE, Bad(MV1GetMaterialCount(h))),
        ROW(MATERIAL, Bad(MV1GetMaterialName(h, i))),
        ROW(MATERIAL, Bad(MV1GetMaterialNameW(h, i))),
        ROW(NONE, Bad(MV1GetMaterialNumberOrderFlag(h))),
        ROW(MATERIAL, Bad(MV1GetMaterialType(h, i))),
        ROW(MATERIAL, Bad(MV1SetMaterialType(h, i, 1))),
        ROW(NONE, Bad(MV1SetMaterialTypeAll(h, 1))),
        ROW(MATERIAL, Bad(MV1SetMaterialTypeParam(h, i, 0.5, 0.5))),
        ROW(NONE, Bad(MV1SetMaterialTypeParamAll(h, 0.5, 0.5))),
    });
}

TEST_P(ModelApiMisuseSweep, BaseMaterialsRefuseBadBasesAndMaterials)
{
    // The base getters do not mirror the model's in one respect: colours fail with zeros here, not
    // with -1. Only the diffuse colour keeps a control, since the others may be zero in a sound
    // material. The valid model's own handle is among the bad ones, so a function that accepts
    // either kind of handle is caught.
    Sweep(BASE, {
        BAD_ONLY(MATERIAL, Zeros(MV1GetBaseMaterialAmbientColor(h, i))),
        ROW(MATERIAL, Zeros(MV1GetBaseMaterialDiffuseColor(h, i))),
        BAD_ONLY(MATERIAL, Zeros(MV1GetBaseMaterialEmissiveColor(h, i))),
        BAD_ONLY(MATERIAL, Zeros(MV1GetBaseMaterialSpecularColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialSpecularPower(h, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialAmbientColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDiffuseColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialEmissiveColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSpecularColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSpecularPower(h, i, 4.0f))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDiffuseMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialSubDiffuseMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialSpecularMapTexture(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialNormalTexIndex(h, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDiffuseMapTexture(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetBaseMaterialDiffuseMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSubDiffuseMapTexture(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetBaseMaterialSubDiffuseMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSpecularMapTexture(h, i, 0))),
        ROW(TEXTURE_OR_NONE, Bad(MV1SetBaseMaterialSpecularMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialNormalMapTexture(h, i, 0))),
        ROW(TEXTURE_OR_NONE, Bad(MV1SetBaseMaterialNormalMapTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDrawAlphaTestEnable(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDrawAlphaTestMode(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDrawAlphaTestParam(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDrawBlendMode(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDrawBlendParam(h, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDrawAddColor(h, i, 10, 20, 30))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDrawAlphaTest(h, i, 1, 4, 128))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDrawBlendMode(h, i, 1))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDrawBlendParam(h, i, 128))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialDiffuseGradBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialDiffuseGradTexture(h, i))),
        BAD_ONLY(MATERIAL, Zeros(MV1GetBaseMaterialOutlineColor(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialOutlineDotWidth(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialOutlineWidth(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialSpecularGradBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialSpecularGradTexture(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialSphereMapBlendType(h, i))),
        BAD_ONLY(MATERIAL, Bad(MV1GetBaseMaterialSphereMapTexture(h, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDiffuseGradBlendType(h, i, 1))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialDiffuseGradTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetBaseMaterialDiffuseGradTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialOutlineColor(h, i, GREY))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialOutlineDotWidth(h, i, 1.0f))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialOutlineWidth(h, i, 1.0f))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSpecularGradBlendType(h, i, 1))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSpecularGradTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetBaseMaterialSpecularGradTexture(h, 0, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSphereMapBlendType(h, i, 1))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialSphereMapTexture(h, i, 0))),
        ROW(TEXTURE_OR_RAMP, Bad(MV1SetBaseMaterialSphereMapTexture(h, 0, i))),
        ROW(NONE, Bad(MV1GetBaseMaterialCount(h))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialName(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialNameW(h, i))),
        ROW(MATERIAL, Bad(MV1GetBaseMaterialType(h, i))),
        ROW(MATERIAL, Bad(MV1SetBaseMaterialType(h, i, 1))),
    });
}

// The va_list forms, called through one variadic helper; the All form takes no material.
using SET_PARAMS = int (*)(int handle, int material, va_list params);

// Packs its trailing arguments into a va_list, which a row cannot do inside one expression. The
// values are passed as doubles, and va_start has to name material because it is the last parameter
// before the dots.
int WithParams(SET_PARAMS set, int handle, int material, ...)
{
    va_list params;
    va_start(params, material);
    // The callee may use up the list, so after this call nothing but va_end may touch it.
    int result = set(handle, material, params);
    va_end(params);
    return result;
}

// Gives the whole-model form the same signature as the others by dropping the material, so that
// WithParams can call it too.
int SetAllParams(int model, int, va_list params)
{
    return MV1SetMaterialTypeParamAllV(model, params);
}

TEST_P(ModelApiMisuseSweep, MaterialTypeParameterListsRefuseBadHandlesAndMaterials)
{
    // Both forms get the same two parameters. Only the handle or the material is wrong, so a
    // refusal has to come before the parameters matter.
    Sweep(MODEL, {
        ROW(MATERIAL, Bad(WithParams(MV1SetMaterialTypeParamV, h, i, 0.5, 0.5))),
        ROW(NONE, Bad(WithParams(SetAllParams, h, 0, 0.5, 0.5))),
    });
    Sweep(BASE, {ROW(MATERIAL, Bad(WithParams(MV1SetBaseMaterialTypeParamV, h, i, 0.5, 0.5)))});
}

TEST_P(ModelApiMisuseSweep, FrameTreeAndNamesRefuseBadModelsAndFrames)
{
    // A negative frame means the top level for the child functions, so for those only indexes from
    // the count upwards are wrong. The name copies are given no buffer, and their controls show
    // that this alone is no failure. The parent row's control asks about frame 0, so a frame with
    // nothing above it has to report that by some value other than -1.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetFrameCount(h))),
        ROW(FRAME, Bad(MV1GetParentFrame(h, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1GetFrameChildCount(h, i))),
        ROW(FRAME_OR_ROOT, Bad(MV1GetChildFrame(h, i, 0))),
        ROW(CHILD, Bad(MV1GetChildFrame(h, 0, i))),
        ROW(FRAME, Bad(MV1GetFrameMeshCount(h, i))),
        ROW(FRAME, Bad(MV1GetMeshOfFrame(h, i, 0))),
        ROW(FRAME_MESH, Bad(MV1GetMeshOfFrame(h, 0, i))),
        ROW(FRAME, Bad(MV1GetFrameTriangleCount(h, i))),
        ROW(FRAME, Bad(MV1GetFrameVertexCount(h, i))),
        ROW(FRAME, Bad(MV1GetNameOfFrame(h, i))),
        ROW(FRAME, Bad(MV1GetNameOfFrameW(h, i))),
        ROW(FRAME, Bad(MV1CopyFrameName(h, i, nullptr))),
        ROW(FRAME, Bad(MV1CopyFrameNameW(h, i, nullptr))),
        ROW(NONE, Bad(MV1FindFrame(h, "root"))),
        ROW(NONE, Bad(MV1FindFrameLen(h, "root", 4))),
        ROW(NONE, Bad(MV1FindFrameW(h, L"root"))),
        ROW(FRAME_OR_ROOT, Bad(MV1FindChildFrame(h, i, "bone"))),
        ROW(FRAME_OR_ROOT, Bad(MV1FindChildFrameLen(h, i, "bone", 4))),
        ROW(FRAME_OR_ROOT, Bad(MV1FindChildFrameW(h, i, L"bone"))),
    });
}

TEST_P(ModelApiMisuseSweep, FrameMatricesAndDrawStateRefuseBadModelsAndFrames)
{
    // The matrix and origin rows take frame 1 as the valid one, because its transforms differ from
    // the failure values, identity and zeros. The getters come before the setters, whose controls
    // put a cleared matrix on frame 0. The bounds fail with zeros here, while the bounds of a mesh
    // fail with -1.
    Sweep(MODEL, {
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameInitialLocalMatrix(h, i))),
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameInitialLocalMatrixD(h, i))),
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameCurrentLocalMatrix(h, i))),
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameCurrentLocalMatrixD(h, i))),
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameToWorldMatrix(h, i))),
        ROW_AT(1, FRAME, IsIdentity(MV1GetFrameToWorldMatrixD(h, i))),
        ROW_AT(1, FRAME, Zeros(MV1GetFrameOrigin(h, i))),
        ROW_AT(1, FRAME, Zeros(MV1GetFrameOriginD(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsMax(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsMaxD(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsMin(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsMinD(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsCenter(h, i))),
        ROW(FRAME, Zeros(MV1GetFrameBoundsCenterD(h, i))),
        ROW(FRAME, Bad(MV1SetFrameUserLocalMatrix(h, i, MAT4{}))),
        ROW(FRAME, Bad(MV1SetFrameUserLocalMatrixD(h, i, MAT4D{}))),
        ROW(FRAME, Bad(MV1SetFrameUserWorldMatrix(h, i, MAT4{}))),
        ROW(FRAME, Bad(MV1SetFrameUserWorldMatrixD(h, i, MAT4D{}))),
        ROW(FRAME, Bad(MV1ResetFrameUserLocalMatrix(h, i))),
        ROW(FRAME, Bad(MV1ResetFrameUserWorldMatrix(h, i))),
        ROW(FRAME, Bad(MV1GetFrameDiffuseScale(h, i))),
        ROW(FRAME, Bad(MV1GetFrameAmbientScale(h, i))),
        ROW(FRAME, Bad(MV1GetFrameSpecularScale(h, i))),
        ROW(FRAME, Bad(MV1GetFrameEmissiveScale(h, i))),
        ROW(FRAME, Bad(MV1GetFrameOpacity(h, i))),
        ROW(FRAME, Bad(MV1IsFrameVisible(h, i))),
        ROW(FRAME, Bad(MV1GetFrameBaseVisibility(h, i))),
        ROW(FRAME, Bad(MV1IsFrameSemiTrans(h, i))),
        ROW(FRAME, Bad(MV1SetFrameDiffuseScale(h, i, GREY))),
        ROW(FRAME, Bad(MV1SetFrameAmbientScale(h, i, GREY))),
        ROW(FRAME, Bad(MV1SetFrameSpecularScale(h, i, GREY))),
        ROW(FRAME, Bad(MV1SetFrameEmissiveScale(h, i, GREY))),
        ROW(FRAME, Bad(MV1SetFrameOpacity(h, i, 0.5f))),
        ROW(FRAME, Bad(MV1SetFrameVisibility(h, i, 0))),
        ROW(FRAME, Bad(MV1SetFrameBaseVisibility(h, i, 0))),
        ROW(FRAME, Bad(MV1SetFrameTextureTransform(h, i, 0.5f, 0, 1, 1, 0, 0, 0))),
        ROW(FRAME, Bad(MV1SetFrameTextureTransformMatrix(h, i, MAT4{}))),
        ROW(FRAME, Bad(MV1ResetFrameTextureTransform(h, i))),
    });
}

TEST_P(ModelApiMisuseSweep, MeshFunctionsRefuseBadModelsAndMeshes)
{
    // The blend getters have no control, as their valid answer may itself be -1. The category rows
    // take a category number in place of a mesh, bounded by a fixed count and not by the model's
    // content.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetMeshCount(h))),
        ROW(MESH, Bad(MV1GetMeshMaterial(h, i))),
        ROW(MESH, Bad(MV1GetMeshTriangleListCount(h, i))),
        ROW(MESH, Bad(MV1GetMeshTriangleList(h, i, 0))),
        ROW(MESH_LIST, Bad(MV1GetMeshTriangleList(h, 0, i))),
        ROW(MESH, Bad(MV1GetMeshTriangleCount(h, i))),
        ROW(MESH, Bad(MV1GetMeshVertexCount(h, i))),
        ROW(MESH, Bad(MV1GetMeshBoundsMax(h, i))),
        ROW(MESH, Bad(MV1GetMeshBoundsMin(h, i))),
        ROW(MESH, Bad(MV1GetMeshVisibility(h, i))),
        ROW(MESH, Bad(MV1GetMeshOpacity(h, i))),
        ROW(MESH, Bad(MV1GetMeshDiffuseScale(h, i))),
        ROW(MESH, Bad(MV1GetMeshAmbientScale(h, i))),
        ROW(MESH, Bad(MV1GetMeshSpecularScale(h, i))),
        ROW(MESH, Bad(MV1GetMeshEmissiveScale(h, i))),
        BAD_ONLY(MESH, Bad(MV1GetMeshDrawBlendMode(h, i))),
        BAD_ONLY(MESH, Bad(MV1GetMeshDrawBlendParam(h, i))),
        ROW(MESH, Bad(MV1SetMeshVisibility(h, i, 0))),
        ROW(MESH, Bad(MV1SetMeshDiffuseScale(h, i, GREY))),
        ROW(MESH, Bad(MV1SetMeshAmbientScale(h, i, GREY))),
        ROW(MESH, Bad(MV1SetMeshSpecularScale(h, i, GREY))),
        ROW(MESH, Bad(MV1SetMeshEmissiveScale(h, i, GREY))),
        ROW(MESH, Bad(MV1SetMeshOpacity(h, i, 0.5f))),
        ROW(MESH, Bad(MV1SetMeshDrawBlendMode(h, i, 1))),
        ROW(MESH, Bad(MV1SetMeshDrawBlendParam(h, i, 128))),
        ROW(MESH, Bad(MV1IsMeshSemiTrans(h, i))),
        ROW(MESH, Bad(MV1GetMeshBackCulling(h, i))),
        ROW(MESH, Bad(MV1SetMeshBackCulling(h, i, 2))),
        ROW(MESH, Bad(MV1GetMeshBaseVisibility(h, i))),
        ROW(MESH, Bad(MV1SetMeshBaseVisibility(h, i, 0))),
        ROW(MESH, Bad(MV1GetMeshShapeFlag(h, i))),
        ROW(MESH, Bad(MV1GetMeshUseVertexDiffuseColor(h, i))),
        ROW(MESH, Bad(MV1GetMeshUseVertexSpecularColor(h, i))),
        ROW(MESH, Bad(MV1SetMeshUseVertexDiffuseColor(h, i, 1))),
        ROW(MESH, Bad(MV1SetMeshUseVertexSpecularColor(h, i, 1))),
        ROW(CATEGORY, Bad(MV1GetMeshCategoryVisibility(h, i))),
        ROW(CATEGORY, Bad(MV1SetMeshCategoryVisibility(h, i, 0))),
    });
    // The same mesh count applies to the base, since a model and its base describe the same
    // meshes.
    Sweep(BASE, {
        ROW(MESH, Bad(MV1GetBaseMeshShapeFlag(h, i))),
        ROW(MESH, Bad(MV1GetBaseMeshUseVertexDiffuseColor(h, i))),
        ROW(MESH, Bad(MV1GetBaseMeshUseVertexSpecularColor(h, i))),
        ROW(MESH, Bad(MV1SetBaseMeshUseVertexDiffuseColor(h, i, 1))),
        ROW(MESH, Bad(MV1SetBaseMeshUseVertexSpecularColor(h, i, 1))),
    });
}

TEST_P(ModelApiMisuseSweep, ShapesRefuseBadHandlesAndShapes)
{
    // The index rows reach the target meshes through shape 0, which has at least one on the small
    // model. The name look-ups have controls, so "lift" must be the name of the bar's shape.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetShapeCount(h))),
        ROW(SHAPE, Bad(MV1GetShapeName(h, i))),
        ROW(SHAPE, Bad(MV1GetShapeNameW(h, i))),
        ROW(SHAPE, Bad(MV1GetShapeTargetMeshCount(h, i))),
        ROW(SHAPE, Bad(MV1GetShapeTargetMesh(h, i, 0))),
        ROW(SHAPE_MESH, Bad(MV1GetShapeTargetMesh(h, 0, i))),
        ROW(NONE, Bad(MV1FindShape(h, "lift"))),
        ROW(NONE, Bad(MV1FindShapeLen(h, "lift", 4))),
        ROW(NONE, Bad(MV1FindShapeW(h, L"lift"))),
        ROW(SHAPE, Bad(MV1GetShapeWeight(h, i))),
        ROW(SHAPE, Bad(MV1GetShapeAppliedWeight(h, i))),
        ROW(SHAPE, Bad(MV1SetShapeWeight(h, i, 0.5f))),
    });
    // Shapes belong to the base data, so the counts read through the model hold here too, and
    // "lift" has to be found by both routes.
    Sweep(BASE, {
        ROW(NONE, Bad(MV1GetBaseShapeCount(h))),
        ROW(SHAPE, Bad(MV1GetBaseShapeName(h, i))),
        ROW(SHAPE, Bad(MV1GetBaseShapeNameW(h, i))),
        ROW(SHAPE, Bad(MV1GetBaseShapeTargetMeshCount(h, i))),
        ROW(SHAPE, Bad(MV1GetBaseShapeTargetMesh(h, i, 0))),
        ROW(SHAPE_MESH, Bad(MV1GetBaseShapeTargetMesh(h, 0, i))),
        ROW(NONE, Bad(MV1FindBaseShapeW(h, L"lift"))),
    });
}

TEST_P(ModelApiMisuseSweep, ModelTexturesRefuseBadModelsAndTextures)
{
    // The path setters are BAD_ONLY because a successful call would change which file the texture
    // stands for. The alpha path getters are as well, because a texture without an alpha file
    // rightly gives null. The row that hands over Graph passes a live graph, so only the texture
    // index or the model can be at fault.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetTextureCount(h))),
        ROW(TEXTURE, Bad(MV1GetTextureName(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureNameW(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureColorFilePath(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureColorFilePathW(h, i))),
        BAD_ONLY(TEXTURE, Bad(MV1GetTextureAlphaFilePath(h, i))),
        BAD_ONLY(TEXTURE, Bad(MV1GetTextureAlphaFilePathW(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureGraphHandle(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureWidth(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureHeight(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureSemiTransState(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureAddressModeU(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureAddressModeV(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureFilter(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureBumpImageFlag(h, i))),
        ROW(TEXTURE, Bad(MV1GetTextureBumpImageScale(h, i))),
        ROW(TEXTURE, Bad(MV1SetTextureAddressMode(h, i, 2, 3))),
        ROW(TEXTURE, Bad(MV1SetTextureFilter(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetTextureGraphHandle(h, i, Graph, 0))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureColorFilePath(h, i, "paint.bmp"))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureColorFilePathLen(h, i, "paint.bmp", 9))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureColorFilePathW(h, i, L"paint.bmp"))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureAlphaFilePath(h, i, "paint.bmp"))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureAlphaFilePathLen(h, i, "paint.bmp", 9))),
        BAD_ONLY(TEXTURE, Bad(MV1SetTextureAlphaFilePathW(h, i, L"paint.bmp"))),
        ROW(TEXTURE, Bad(MV1SetTextureBumpImageFlag(h, i, 1))),
        ROW(TEXTURE, Bad(MV1SetTextureBumpImageScale(h, i, 2.0f))),
    });
}

TEST_P(ModelApiMisuseSweep, BaseTexturesRefuseBadBasesAndTextures)
{
    // Adding and deleting a texture are tried with bad arguments only. A successful call would
    // change the number of textures, and the counts read in SetUp would no longer tell where the
    // list ends.
    Sweep(BASE, {
        ROW(NONE, Bad(MV1GetBaseTextureCount(h))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureName(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureNameW(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureColorFilePathW(h, i))),
        BAD_ONLY(TEXTURE, Bad(MV1GetBaseTextureAlphaFilePathW(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureGraphHandle(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureWidth(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureHeight(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureSemiTransState(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureAddressModeU(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureAddressModeV(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureFilter(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureBumpImageFlag(h, i))),
        ROW(TEXTURE, Bad(MV1GetBaseTextureBumpImageScale(h, i))),
        ROW(TEXTURE, Bad(MV1SetBaseTextureAddressMode(h, i, 2, 3))),
        ROW(TEXTURE, Bad(MV1SetBaseTextureFilter(h, i, 0))),
        ROW(TEXTURE, Bad(MV1SetBaseTextureGraphHandle(h, i, Graph, 0))),
        BAD_ONLY(TEXTURE, Bad(MV1SetBaseTextureColorFilePathW(h, i, L"paint.bmp"))),
        BAD_ONLY(TEXTURE, Bad(MV1SetBaseTextureAlphaFilePathW(h, i, L"paint.bmp"))),
        ROW(TEXTURE, Bad(MV1SetBaseTextureBumpImageFlag(h, i, 1))),
        ROW(TEXTURE, Bad(MV1SetBaseTextureBumpImageScale(h, i, 2.0f))),
        BAD_ONLY(NONE, Bad(MV1AddModelBaseTexture(h, L"more", L"paint.bmp", nullptr, nullptr, nullptr, 1, 1, 1, 0, 0.0f, 0,
                                             0, 0))),
        BAD_ONLY(TEXTURE, Bad(MV1DeleteModelBaseTexture(h, i))),
    });
}

TEST_P(ModelApiMisuseSweep, TriangleListsRefuseBadModelsListsTrianglesAndBones)
{
    // The bone rows go through triangle list 0, which belongs to the skinned bar; a list without
    // bones would have no valid bone index to compare with. The bone matrix getter fails with
    // zeros, not with identity as the frame matrices do.
    Sweep(MODEL, {
        ROW(NONE, Bad(MV1GetTriangleListCount(h))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListVertexType(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListVertexCount(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListPolygonCount(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListUseMaterial(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListBoneMatrixCount(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListUseBoneFrameCount(h, i))),
        ROW(TRIANGLE_LIST, Bad(MV1GetTriangleListUseBoneFrame(h, i, 0))),
        ROW(BONE_FRAME, Bad(MV1GetTriangleListUseBoneFrame(h, 0, i))),
        ROW(TRIANGLE_LIST, Zeros(MV1GetTriangleListBoneMatrix(h, i, 0))),
        ROW(BONE_SLOT, Zeros(MV1GetTriangleListBoneMatrix(h, 0, i))),
    });
}

// The getters with out-pointers leave the caller's storage as it was when they fail.
TEST_F(ModelApiMisuse, RefusedOutPointersAreLeftUntouched)
{
    // Brings functions with different output types to one signature, so that a single loop can
    // guard the same raw buffer around each of them.
    struct OutCase {
        const char* Name;
        int (*Call)(int model, int index, void* out);
        // Chosen for each case so that both sides are covered: some are far past the end or just
        // beyond it, others are -1.
        int Index; // the bad index tried with the valid model
    };
    // The lambdas lay several outputs one after another in the same buffer: three ints for a
    // colour, three positions followed by floats, or two corners of a box. All of it has to fit
    // the 256 bytes that are checked.
    const OutCase cases[] = {
        {"MV1CopyFrameName", [](int m, int i, void* out) { return MV1CopyFrameName(m, i, static_cast<char*>(out)); },
         1000},
        {"MV1CopyFrameNameW",
         [](int m, int i, void* out) { return MV1CopyFrameNameW(m, i, static_cast<wchar_t*>(out)); }, -1},
        {"MV1GetMaterialDrawAddColor",
         [](int m, int i, void* out) {
             int* rgb = static_cast<int*>(out);
             return MV1GetMaterialDrawAddColor(m, i, rgb, rgb + 1, rgb + 2);
         },
         2},
        {"MV1GetBaseMaterialDrawAddColor",
         [](int m, int i, void* out) {
             int* rgb = static_cast<int*>(out);
             // Starts from a model handle like the other cases. For a bad model the look-up gives
             // -1, so the base function is then tried with -1; for the valid model the base is
             // good and the index is what is wrong.
             return MV1GetBaseMaterialDrawAddColor(MV1GetBaseHandleOfModel(m), i, rgb, rgb + 1, rgb + 2);
         },
         -1},
        {"MV1GetTriangleListPolygonVertexPosition",
         [](int m, int i, void* out) {
             VEC3* positions = static_cast<VEC3*>(out);
             return MV1GetTriangleListPolygonVertexPosition(m, 0, i, positions, reinterpret_cast<float*>(positions + 3));
         },
         1000000},
        {"MV1GetTriangleListPolygonVertexPosition list",
         [](int m, int i, void* out) {
             VEC3* positions = static_cast<VEC3*>(out);
             return MV1GetTriangleListPolygonVertexPosition(m, i, 0, positions, reinterpret_cast<float*>(positions + 3));
         },
         -1},
        {"MV1GetModelBounds",
         [](int m, int, void* out) {
             VEC3* box = static_cast<VEC3*>(out);
             // The bounds take no index, so the second half of the loop would have nothing bad to
             // pass. The valid model is therefore swapped for -1, which makes that call fail as
             // well.
             return MV1GetModelBounds(m == ValidModel ? -1 : m, box, box + 1);
         },
         0},
    };
    for (const OutCase& c : cases) {
        for (int handle : BadHandles(MODEL)) {
            // The alignment makes the raw bytes fit to be written as ints, floats or wide
            // characters. The fill is a value that neither a cleared nor a -1 result would leave
            // behind.
            alignas(16) unsigned char out[256];
            std::memset(out, 0x5a, sizeof out);
            EXPECT_EQ(-1, c.Call(handle, 0, out)) << c.Name << " with handle " << std::hex << handle;
            // An ASSERT, so that the first changed byte ends the test and not up to 256 messages
            // follow for one call.
            for (unsigned char byte : out) ASSERT_EQ(0x5a, byte) << c.Name << " wrote through a refused call";
        }
        alignas(16) unsigned char out[256];
        std::memset(out, 0x5a, sizeof out);
        // Now the model is good and only the index is bad: a function that writes its outputs
        // first and checks the index later would show up here, though it might pass the handle
        // loop.
        EXPECT_EQ(-1, c.Call(Model, c.Index, out)) << c.Name << " with index " << c.Index;
        for (unsigned char byte : out) ASSERT_EQ(0x5a, byte) << c.Name << " wrote through a refused call";
    }
    // A triangle index of the list's count, and null outputs where the bounds take them.
    VEC3 positions[3];
    // The exact count is taken from the model, as the index just past the last triangle; the table
    // above uses only far-off values for this call.
    EXPECT_EQ(-1, MV1GetTriangleListPolygonVertexPosition(Model, 0, Count[TRIANGLE], positions));
    // Leaving out an output is no misuse for these two functions: they must succeed and skip what
    // was not asked for.
    EXPECT_EQ(0, MV1GetModelBounds(Model, nullptr, nullptr));
    EXPECT_EQ(0, MV1GetMaterialDrawAddColor(Model, 0, nullptr, nullptr, nullptr));
}

TEST_P(ModelApiMisuseSweep, LibraryTablesRefuseNumbersOutsideThem)
{
    // There is no handle to spoil, so only the slot numbers are tried: -1, 256 and the extremes.
    // The result does not depend on which of the two models is loaded.
    Sweep(LIBRARY, {
        ROW(GRAVITY_SLOT, Bad(MV1GetLoadModelAnimBakeGravity(i))),
        ROW(GRAVITY_SLOT, Bad(MV1SetLoadModelAnimBakeGravity(i, VEC3{0, -9.8f, 0}))),
    });
    // Kept out of the table because the built-in ramps are asked for by negative numbers, so 0 and
    // 1 are wrong here although they would be valid in an ordinary list.
    for (int kind : {0, 1, -3, 1000000, INT_MIN}) EXPECT_EQ(-1, MV1GetDefaultRampTexture(kind)) << kind;
}

// Load-time settings that take a range refuse what lies outside it, and loads refuse images that are not there.
TEST_F(ModelApiMisuse, LoadSettingsAndImagesOutsideTheirRangeAreRefused)
{
    // Both 7 and 55 are refused, so the accepted numbers lie within 8 to 54. A change to those
    // limits has to be followed here.
    for (int bones : {-1, 1, 7, 55, INT_MAX, INT_MIN}) EXPECT_EQ(-1, MV1SetLoadModelTriangleListMaxBones(bones)) << bones;
    for (int precision : {-1, INT_MIN}) EXPECT_EQ(-1, MV1SetLoadModelPhysicsPrecision(precision)) << precision;
    for (int mode : {-1, 2, INT_MAX}) EXPECT_EQ(-1, MV1SetLoadPhysicsNameFilterMode(mode)) << mode;
    // Read after the settings and before the loads, so the comparison below covers the failed
    // loads alone.
    const int blocks = Memory_GetAllocCount();
    // Begins with four letters and is zero from there on. The loader therefore has to look further
    // than the start of the image before it trusts sizes or offsets in it.
    const uint8_t junk[64] = {'M', 'V', '1', '1'};
    EXPECT_EQ(-1, MV1LoadModelFromImage(nullptr, 64));
    // The pointer is good here and only the size is wrong, the reverse of the call above.
    for (int size : {-1, 0, INT_MIN}) EXPECT_EQ(-1, MV1LoadModelFromImage(junk, size)) << size;
    EXPECT_EQ(-1, MV1LoadModelFromImage(junk, static_cast<int>(sizeof junk)));
    EXPECT_EQ(blocks, Memory_GetAllocCount());
    // A set asked for by name with no name, or by a name no set has.
    EXPECT_EQ(-1, MV1GetAnimSetDataSize(Model, nullptr, -1));
    EXPECT_EQ(-1, MV1GetAnimSetDataSize(Model, L"missing", -1));
    // The counterpart: the same call with a name the model does have returns a real size.
    EXPECT_LT(0, MV1GetAnimSetDataSize(Model, L"wave", -1));
}

// A hit list freed twice is harmless: the first free empties it.
TEST_F(ModelApiMisuse, AHitListFreedTwiceIsEmptied)
{
    MV1_HIT_POLY_LIST list = MV1HitCheckSphere(Model, -1, VEC3{0, 0, 0}, 20.0f);
    // An empty list would make both frees trivial, so the sphere has to have found something.
    ASSERT_GT(list.Count, 0);
    EXPECT_EQ(0, MV1FreeHitResult(&list));
    // The free works on the caller's own list through the pointer. Clearing both members is what
    // lets the second call see that there is nothing left to release.
    EXPECT_EQ(0, list.Count);
    EXPECT_EQ(nullptr, list.Polys);
    EXPECT_EQ(0, MV1FreeHitResult(&list));
}

// An application graph given to a texture and deleted (or a value that never was a graph) leaves the
// model drawable: the draw finds no graph behind the handle.
// A draw that cannot have its mesh sort buffer draws nothing and says so, for the whole model as for one of its
// frames; once memory is there again both draw.
TEST_F(ModelApiMisuse, DrawsWithoutTheirSortBufferFail)
{
    const MV1_BASE_MODEL* base = BaseOf(Model);
    // The size to fail is worked out from this number below. With no meshes it would be 0, which
    // is the value that switches the failing off.
    ASSERT_GT(base->MeshNum, 0);
    // The size below counts each mesh once, which holds for a base drawn without instancing.
    ASSERT_EQ(0, base->UseInstancedDraw);
    // Looks for the first frame that owns a mesh, since drawing a frame without any would not need
    // the buffer and could not fail for lack of it.
    int frame = 0;
    while (frame < base->FrameNum && base->Frame[frame].MeshNum == 0) frame++;
    ASSERT_LT(frame, base->FrameNum);
    // Lets the whole-model draw and the frame draw go through the same steps. The model case
    // ignores the frame.
    struct Case {
        const char* Name;
        int (*Draw)(int model, int frame);
    } cases[] = {
        {"model", [](int m, int) { return MV1RenderModel(m); }},
        {"frame", [](int m, int f) { return MV1RenderFrame(m, f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The buffer only grows: start without one, so that this draw has to make it.
        Memory_Free(ModelState.DrawMeshBuffer);
        // The pointer and the count are reset together: a stale pointer would be freed again, and
        // a count left standing would make the draw believe the old buffer is still large enough.
        ModelState.DrawMeshBuffer = nullptr;
        ModelState.DrawMeshBufferCount = 0;
        // Fails only requests of exactly this size, so other allocations during the draw go
        // through. It is three pointers for each mesh of the base, also when just one frame is
        // drawn: with 2 meshes and 8-byte pointers, 48 bytes. If the buffer's layout changes, this
        // has to change with it, or the draw will get its memory and return 0.
        Memory_FailAllocationsOfSize(sizeof(void*) * 3 * static_cast<size_t>(base->MeshNum));
        EXPECT_EQ(-1, c.Draw(Model, frame));
        // Switches the failing off again, so that the next draw can make its buffer. It has to
        // happen before anything else asks for a block of that size.
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(0, c.Draw(Model, frame));
        // Carries out what the successful draw has queued, so that the next case starts with
        // nothing pending.
        FlushPendingDraws();
    }
}

TEST_F(ModelApiMisuse, ATextureGraphDeletedUnderTheModelStillDraws)
{
    // The test draws into a target of its own, so the draws have a real surface to work on.
    const int target = MakeRenderTarget(32, 32);
    ASSERT_NE(-1, target);
    ASSERT_EQ(0, SetDrawTargetScreen(target));
    const int graph = MakeSolidGraph(4, 4, 200, 10, 10);
    // Set on the model and on its base, so that whichever of the two a draw consults, it meets the
    // deleted graph.
    ASSERT_EQ(0, MV1SetTextureGraphHandle(Model, 0, graph, 0));
    ASSERT_EQ(0, MV1SetBaseTextureGraphHandle(Base, 0, graph, 0));
    // Both settings now hold a handle to a graph that no longer exists. The textures did not keep
    // it alive, and the draw has to cope with that.
    ASSERT_EQ(0, DisposeGraph(graph));
    EXPECT_EQ(0, MV1RenderModel(Model));
    // The setters take any number without looking at it, so the check is left to the draw. Two
    // further kinds of wrong handle are tried: an altered graph handle on the model, and a live
    // handle of another kind, the model itself, on the base.
    ASSERT_EQ(0, MV1SetTextureGraphHandle(Model, 0, ForgedHandle(Graph), 0));
    ASSERT_EQ(0, MV1SetBaseTextureGraphHandle(Base, 0, Model, 1));
    EXPECT_EQ(0, MV1RenderModel(Model));
    // Draws may be held back, so the queue is emptied here, while the wrong handles are still set,
    // and any trouble with them shows up inside this test.
    FlushPendingDraws();
}

} // namespace

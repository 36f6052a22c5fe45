// The frame, mesh and shape functions of the model API: walking the tree and
// searching names (narrow ones converted on the stack or the heap), stored,
// current and world matrices, user matrices, the frame and mesh draw state
// with the semi-transparency answers up the tree, texture transforms, the
// resets of both, base settings copied into models made afterwards, shape
// weights and the weight applied with an attachment.
#include "../Model/HvModelTestSupport.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvModel.h"
#include "HvTestEntries.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// root (mesh of two lists' worth of triangles) -> arm -> hand; root2 -> "hand" again (a second frame
// of that name); "arm" translated by (10, 0, 0), "hand" by (0, 2, 0).
bool BuildTree(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_READ_FRAME* arm = MV1_ReadModel_AddFrame(m, "arm", root);
    MV1_READ_FRAME* hand = MV1_ReadModel_AddFrame(m, "hand", arm);
    MV1_READ_FRAME* root2 = MV1_ReadModel_AddFrame(m, "root2", nullptr);
    MV1_ReadModel_AddFrame(m, "hand", root2);
    arm->Translate = VEC3{10, 0, 0};
    hand->Translate = VEC3{0, 2, 0};
    if (AddMesh(m, root, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}) == nullptr) return false;
    if (AddMesh(m, hand, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) == nullptr) return false;
    MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "lift");
    AddKeys(m, AddAnim(m, set, 1, 10.0f), MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f},
            {10, 0, 0, 10, 8, 0});
    return true;
}

class ModelApiFrame : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Model = Load(BuildTree);
        ASSERT_NE(-1, Model);
        ASSERT_EQ(5, MV1GetFrameCount(Model));
    }
    int Model = -1;
};

bool Same(FLOAT_COLOR a, FLOAT_COLOR b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(ModelApiFrame, TheTreeWalksAndSearchesFollowFrameOrder)
{
    EXPECT_EQ(-2, MV1GetParentFrame(Model, 0));
    EXPECT_EQ(1, MV1GetParentFrame(Model, 2));
    EXPECT_EQ(-1, MV1GetParentFrame(Model, 5));
    EXPECT_EQ(2, MV1GetFrameChildCount(Model, -1));
    EXPECT_EQ(-1, MV1GetFrameChildCount(Model, -2));
    EXPECT_EQ(3, MV1GetChildFrame(Model, -1, 1));
    EXPECT_EQ(-1, MV1GetChildFrame(Model, -1, 2));
    EXPECT_EQ(4, MV1GetChildFrame(Model, 3, 0));
    EXPECT_EQ(-1, MV1GetChildFrame(Model, 3, 1));
    EXPECT_EQ(1, MV1GetFrameMeshCount(Model, 2));
    EXPECT_EQ(1, MV1GetMeshOfFrame(Model, 2, 0));
    EXPECT_EQ(-1, MV1GetMeshOfFrame(Model, 2, 1));
    EXPECT_EQ(2, MV1GetFrameTriangleCount(Model, 0));
    EXPECT_EQ(1, MV1GetFrameTriangleCount(Model, 2));
    EXPECT_EQ(0, MV1GetFrameVertexCount(Model, 1));
    EXPECT_STREQ("arm", MV1GetNameOfFrame(Model, 1));
    EXPECT_STREQ(L"root2", MV1GetNameOfFrameW(Model, 3));
    EXPECT_EQ(nullptr, MV1GetNameOfFrame(Model, -1));
    char name[8] = {};
    wchar_t wide[8] = {};
    EXPECT_EQ(5, MV1CopyFrameName(Model, 3, nullptr));
    EXPECT_EQ(4, MV1CopyFrameName(Model, 2, name));
    EXPECT_STREQ("hand", name);
    EXPECT_EQ(3, MV1CopyFrameNameW(Model, 1, wide));
    EXPECT_STREQ(L"arm", wide);

    EXPECT_EQ(2, MV1FindFrame(Model, "hand")); // the lower of two
    EXPECT_EQ(1, MV1FindFrameLen(Model, "armchair", 3));
    EXPECT_EQ(-2, MV1FindFrameW(Model, L"Hand"));
    EXPECT_EQ(-2, MV1FindFrameW(Model, L""));
    EXPECT_EQ(-1, MV1FindFrameW(Model, nullptr));
    EXPECT_EQ(2, MV1FindChildFrame(Model, 0, "hand"));
    EXPECT_EQ(4, MV1FindChildFrameW(Model, 3, L"hand"));
    EXPECT_EQ(-2, MV1FindChildFrame(Model, -1, "hand")); // roots only
    EXPECT_EQ(3, MV1FindChildFrameLen(Model, -1, "root2x", 5));
    EXPECT_EQ(-2, MV1FindChildFrame(Model, 1, "arm")); // never the frame itself
    EXPECT_EQ(-2, MV1FindChildFrame(Model, 4, "hand"));
    EXPECT_EQ(-1, MV1FindChildFrame(Model, 5, "hand"));
    EXPECT_EQ(-1, MV1FindChildFrame(Model, -2, "hand"));
    for (int bad : {-1, MV1GetBaseHandleOfModel(Model)}) {
        EXPECT_EQ(-1, MV1GetFrameCount(bad));
        EXPECT_EQ(-1, MV1FindFrame(bad, "hand"));
        EXPECT_EQ(-1, MV1CopyFrameName(bad, 0, nullptr));
    }
}

// A narrow name reaches the UTF-16 search through a stack buffer up to 496 units and a heap block beyond,
// whose refusal fails the call; a Len form's length past any string is refused, not cut to its low bits.
TEST_F(ModelApiFrame, NamesConvertOnTheStackOrTheHeapAndHugeLengthsAreRefused)
{
    ASSERT_NE(CharCode_GetCharCode(), CharCode_GetWCharCode());
    for (size_t units : {size_t{496}, size_t{497}}) {
        const std::string name(units, 'a');
        Memory_FailAllocationsOfSize(2 * units + 32);
        const int refused = MV1FindFrame(Model, name.c_str());
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(refused, units == 496 ? -2 : -1) << units;
        EXPECT_EQ(MV1FindFrame(Model, name.c_str()), -2) << units;
    }
    EXPECT_EQ(-1, MV1FindFrameLen(Model, "armchair", (size_t{1} << 32) + 3));
}

TEST_F(ModelApiFrame, MatricesFollowAnimationsAndUserMatrices)
{
    auto origin = [&](int f) { return MV1GetFrameOrigin(Model, f); };
    EXPECT_FLOAT_EQ(10.0f, origin(2).x);
    EXPECT_FLOAT_EQ(2.0f, origin(2).y);
    VEC3D originD = MV1GetFrameOriginD(Model, 2);
    EXPECT_DOUBLE_EQ(2.0, originD.y);
    MAT4 initial = MV1GetFrameInitialLocalMatrix(Model, 1);
    EXPECT_FLOAT_EQ(10.0f, initial.m[3][0]);
    EXPECT_FLOAT_EQ(10.0f, static_cast<float>(MV1GetFrameInitialLocalMatrixD(Model, 1).m[3][0]));
    MAT4 bad = MV1GetFrameToWorldMatrix(Model, 5), identity = Identity();
    EXPECT_EQ(0, memcmp(&bad, &identity, sizeof bad));
    VEC3 zero = MV1GetFrameOrigin(-1, 0);
    EXPECT_EQ(0.0f, zero.x);

    // One attachment at rate 1 gives its own matrix; at 0.5 the blend toward the stored one.
    int attach = MV1AttachAnimSet(Model, 0);
    ASSERT_GE(attach, 0);
    MV1SetAttachedAnimTime(Model, attach, 10.0f);
    EXPECT_FLOAT_EQ(8.0f, MV1GetFrameCurrentLocalMatrix(Model, 1).m[3][1]);
    EXPECT_FLOAT_EQ(10.0f, MV1GetFrameToWorldMatrix(Model, 2).m[3][1]); // the hand follows
    EXPECT_DOUBLE_EQ(10.0, MV1GetFrameToWorldMatrixD(Model, 2).m[3][0]);
    MV1SetAttachedAnimBlend(Model, attach, 0.5f);
    EXPECT_FLOAT_EQ(4.0f, MV1GetFrameCurrentLocalMatrix(Model, 1).m[3][1]);
    EXPECT_FLOAT_EQ(4.0f, static_cast<float>(MV1GetFrameCurrentLocalMatrixD(Model, 1).m[3][1]));
    // No contributing attachment: a translation-only frame answers its translation.
    MV1SetAttachedAnimBlend(Model, attach, 0.0f);
    MAT4 rest = MV1GetFrameCurrentLocalMatrix(Model, 1);
    EXPECT_FLOAT_EQ(10.0f, rest.m[3][0]);
    EXPECT_FLOAT_EQ(0.0f, rest.m[3][1]);
    EXPECT_FLOAT_EQ(1.0f, rest.m[0][0]);

    // A user local matrix replaces the local one; a user world matrix the whole world matrix.
    MAT4 lift;
    Mat4TranslationOut(&lift, 0, 0, 5);
    EXPECT_EQ(0, MV1SetFrameUserLocalMatrix(Model, 1, lift));
    EXPECT_FLOAT_EQ(5.0f, MV1GetFrameCurrentLocalMatrix(Model, 1).m[3][2]);
    EXPECT_FLOAT_EQ(5.0f, origin(2).z);
    EXPECT_FLOAT_EQ(2.0f, origin(2).y);
    MAT4D away;
    Mat4TranslationOutD(&away, 100, 0, 0);
    EXPECT_EQ(0, MV1SetFrameUserWorldMatrixD(Model, 2, away));
    EXPECT_FLOAT_EQ(100.0f, origin(2).x);
    EXPECT_EQ(0, MV1ResetFrameUserLocalMatrix(Model, 1));
    EXPECT_EQ(0, MV1ResetFrameUserWorldMatrix(Model, 2));
    EXPECT_FLOAT_EQ(10.0f, origin(2).x);
    EXPECT_EQ(-1, MV1SetFrameUserWorldMatrix(Model, 5, lift));

    // Boxes: the hand's mesh in its own coordinates; frames without meshes are zero.
    VEC3 max = MV1GetFrameBoundsMax(Model, 2), min = MV1GetFrameBoundsMin(Model, 2);
    EXPECT_FLOAT_EQ(1.0f, max.x);
    EXPECT_FLOAT_EQ(0.0f, min.y);
    EXPECT_FLOAT_EQ(0.5f, MV1GetFrameBoundsCenter(Model, 2).x);
    EXPECT_DOUBLE_EQ(0.5, MV1GetFrameBoundsCenterD(Model, 2).y);
    EXPECT_EQ(0.0f, MV1GetFrameBoundsMax(Model, 1).x);
    EXPECT_EQ(1.0, MV1GetFrameBoundsMaxD(Model, 0).y);
    EXPECT_EQ(0.0, MV1GetFrameBoundsMinD(Model, 0).x);
}

// One root frame "spin" at rest (identity, unit scale), keyed by its one animation to a turn of 0.7 about z
// and the given scale.
ModelRecipe SpinRecipe(VEC3 scale)
{
    return [scale](MV1_READ_MODEL* m) {
        if (MV1_ReadModel_AddFrame(m, "spin", nullptr) == nullptr) return false;
        MV1_READ_ANIM* anim = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "spin"), 0, 1.0f);
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_ROTATE, {0.0f, 1.0f}, {0, 0, 0.7f, 0, 0, 0.7f});
        AddKeys(m, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_SCALE, {0.0f, 1.0f},
                {scale.x, scale.y, scale.z, scale.x, scale.y, scale.z});
        return true;
    };
}

// Row r of a frame matrix is column r of the MAT4 the API answers.
struct ROWS {
    float m[3][4];
};

ROWS RowsOf(const MAT4& matrix)
{
    ROWS rows;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) rows.m[r][c] = matrix.m[c][r];
    }
    return rows;
}

VEC3 RowVector(const ROWS& rows, int r)
{
    return VEC3{rows.m[r][0], rows.m[r][1], rows.m[r][2]};
}

VEC3 Unit(VEC3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return VEC3{v.x / length, v.y / length, v.z / length};
}

VEC3 Cross(VEC3 a, VEC3 b)
{
    return VEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Several attachments of the spin (matrix M, scale x kx) blend over the identity rest pose: the rest plus the
// rate-weighted differences (not their average), rows 2, 0, 1 made orthonormal, then number c of each row
// times scale component c, so that the scale acts before the turn as in the animation's own matrix.
TEST_F(ModelApiFrame, BlendedAnimationsScaleTheColumnsOfTheOrthonormalisedSum)
{
    const float kx = 2.0f;
    int spin = Load(SpinRecipe(VEC3{kx, 1, 1}));
    ASSERT_NE(-1, spin);
    int first = MV1AttachAnimSet(spin, 0), second = MV1AttachAnimSet(spin, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(0, MV1SetAttachedAnimBlend(spin, second, 0.0f));
    const ROWS animated = RowsOf(MV1GetFrameCurrentLocalMatrix(spin, 0));
    const struct {
        float First, Second;
    } cases[] = {{0.5f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(0, MV1SetAttachedAnimBlend(spin, first, c.First));
        EXPECT_EQ(0, MV1SetAttachedAnimBlend(spin, second, c.Second));
        const float rate = c.First + c.Second;
        ROWS sum;
        for (int r = 0; r < 3; r++) {
            for (int k = 0; k < 4; k++) sum.m[r][k] = (r == k ? 1.0f : 0.0f) + rate * (animated.m[r][k] - (r == k ? 1.0f : 0.0f));
        }
        VEC3 row2 = Unit(RowVector(sum, 2));
        VEC3 row0 = Unit(Cross(RowVector(sum, 1), row2));
        VEC3 row1 = Cross(row2, row0);
        const VEC3 rows[3] = {row0, row1, row2};
        const float scale[3] = {1.0f + rate * (kx - 1.0f), 1.0f, 1.0f};
        const ROWS got = RowsOf(MV1GetFrameCurrentLocalMatrix(spin, 0));
        for (int r = 0; r < 3; r++) {
            const float want[3] = {rows[r].x * scale[0], rows[r].y * scale[1], rows[r].z * scale[2]};
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(want[k], got.m[r][k], 1e-5f) << "rates " << c.First << ", " << c.Second << " row " << r;
            }
        }
    }
}

// A keyed scale marks an animation's matrix as scaled: any keyed scale for the one attachment at rate 1, only
// one off 1 by more than the floats next to it in a blend.
TEST_F(ModelApiFrame, AKeyedScaleCountsInABlendOnlyWhenItIsOffOne)
{
    const struct {
        VEC3 Scale;
        float Rate;
        int Scaled;
    } cases[] = {{{1, 1.0000001f, 1}, 1.0f, 1}, {{1, 1.0000001f, 1}, 0.5f, 0}, {{1, 1, 0.99999994f}, 1.0f, 1},
                 {{1, 1.0000002f, 1}, 0.5f, 1}, {{0.9999999f, 1, 1}, 0.5f, 0}, {{1, 1, 0.99999994f}, 0.5f, 0},
                 {{1, 1, 0.9999998f}, 0.5f, 1}};
    for (const auto& c : cases) {
        int spin = Load(SpinRecipe(c.Scale));
        ASSERT_NE(-1, spin);
        int attach = MV1AttachAnimSet(spin, 0);
        ASSERT_GE(attach, 0);
        EXPECT_EQ(0, MV1SetAttachedAnimBlend(spin, attach, c.Rate));
        MV1GetFrameCurrentLocalMatrix(spin, 0);
        const MV1_INST_MODEL* model = Instance(spin);
        const MV1_ANIM_STATE* state = model->AttachedAnimFrameTable[attach].State;
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(1, state->LocalBuilt);
        EXPECT_EQ(c.Scaled, state->LocalScaled) << "scale " << c.Scale.x << ", " << c.Scale.y << ", " << c.Scale.z
                                                << " at rate " << c.Rate;
        MV1DeleteModelHandle(spin);
    }
}

// A frame asked first after a mesh's opacity changed sees the change: the mesh's raised draw state is
// worked out before the frame reads it, and the frame's answer follows the mesh back.
TEST_F(ModelApiFrame, AFrameSeesItsMeshOpacityChangedBeforeItIsAsked)
{
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 1, 0.5f));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 2));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 3));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 1));
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 1, 1.0f));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 0, 0.25f));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 2));
}

// The model's answer comes from its root frames, each asked in turn: all of them keep their answers.
TEST_F(ModelApiFrame, TheModelsSemiTransparencyAsksEveryRootFrame)
{
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 0, 0.5f));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    const MV1_INST_MODEL* record = Instance(Model);
    ASSERT_EQ(2, record->TopFrameCount);
    for (int i = 0; i < record->TopFrameCount; i++) {
        EXPECT_EQ(1, record->TopFrames[i]->SemiTransCacheValid) << "root frame " << i;
    }
    EXPECT_EQ(1, record->Frames[0].SemiTrans);
    EXPECT_EQ(0, record->Frames[3].SemiTrans);
}

TEST_F(ModelApiFrame, DrawStateSettersDropSemiTransparencyAnswersUpTheTree)
{
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 3)); // no meshes below
    EXPECT_EQ(0, MV1SetFrameOpacity(Model, 2, 0.5f));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 2));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 1));
    EXPECT_EQ(0, MV1SetFrameOpacity(Model, 2, 1.0f));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 0));
    // A parent's diffuse alpha reaches the mesh below through the refresh.
    EXPECT_EQ(0, MV1SetFrameDiffuseScale(Model, 1, FLOAT_COLOR{1, 1, 1, 0.5f}));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 1));
    EXPECT_EQ(0, MV1SetFrameDiffuseScale(Model, 1, FLOAT_COLOR{1, 1, 1, 1}));
    EXPECT_EQ(0, MV1IsMeshSemiTrans(Model, 1));

    EXPECT_EQ(0, MV1SetFrameOpacity(Model, 1, 1.5f)); // not clamped
    EXPECT_FLOAT_EQ(1.5f, MV1GetFrameOpacity(Model, 1));
    const FLOAT_COLOR tint = {0.5f, 0.25f, 1, 1};
    const struct {
        int (*Set)(int, int, FLOAT_COLOR);
        FLOAT_COLOR (*Get)(int, int);
        int (*SetMesh)(int, int, FLOAT_COLOR);
        FLOAT_COLOR (*GetMesh)(int, int);
    } scales[] = {{MV1SetFrameAmbientScale, MV1GetFrameAmbientScale, MV1SetMeshAmbientScale, MV1GetMeshAmbientScale},
                  {MV1SetFrameSpecularScale, MV1GetFrameSpecularScale, MV1SetMeshSpecularScale, MV1GetMeshSpecularScale},
                  {MV1SetFrameEmissiveScale, MV1GetFrameEmissiveScale, MV1SetMeshEmissiveScale, MV1GetMeshEmissiveScale},
                  {MV1SetFrameDiffuseScale, MV1GetFrameDiffuseScale, MV1SetMeshDiffuseScale, MV1GetMeshDiffuseScale}};
    for (const auto& s : scales) {
        EXPECT_EQ(0, s.Set(Model, 0, tint));
        EXPECT_TRUE(Same(tint, s.Get(Model, 0)));
        EXPECT_EQ(0, s.SetMesh(Model, 1, tint));
        EXPECT_TRUE(Same(tint, s.GetMesh(Model, 1)));
        EXPECT_EQ(-1, s.Set(Model, 5, tint));
        EXPECT_TRUE(Same(FLOAT_COLOR{-1, -1, -1, -1}, s.Get(Model, -1)));
        EXPECT_TRUE(Same(FLOAT_COLOR{-1, -1, -1, -1}, s.GetMesh(Model, 2)));
    }
    EXPECT_EQ(0, MV1SetFrameVisibility(Model, 1, 0));
    EXPECT_EQ(0, MV1IsFrameVisible(Model, 1));
    EXPECT_EQ(-1, MV1IsFrameVisible(Model, 5));

    // The base visibility reaches models made afterwards only.
    EXPECT_EQ(1, MV1GetFrameBaseVisibility(Model, 4));
    EXPECT_EQ(0, MV1SetFrameBaseVisibility(Model, 4, 0));
    EXPECT_EQ(0, MV1GetFrameBaseVisibility(Model, 4));
    EXPECT_EQ(1, MV1IsFrameVisible(Model, 4));
    int later = MV1CopyModel(Model);
    ASSERT_NE(-1, later);
    EXPECT_EQ(0, MV1IsFrameVisible(later, 4));
    EXPECT_EQ(0, MV1SetMeshBaseVisibility(Model, 1, 0));
    EXPECT_EQ(1, MV1GetMeshVisibility(Model, 1));
    int latest = MV1CopyModel(Model);
    EXPECT_EQ(0, MV1GetMeshVisibility(latest, 1));
    EXPECT_EQ(0, MV1GetMeshBaseVisibility(latest, 1));
}

namespace {

// A frame of 1100 children, then 1100 more root frames: a refresh from the frame or from the model
// reaches every child and every root, the first ones too.
bool BuildWideTree(MV1_READ_MODEL* m)
{
    const int WIDE = 1100;
    MV1_READ_FRAME* wide = MV1_ReadModel_AddFrame(m, "wide", nullptr);
    MV1_READ_FRAME* first = nullptr;
    for (int i = 0; i < WIDE; i++) {
        MV1_READ_FRAME* child = MV1_ReadModel_AddFrame(m, "child", wide);
        if (first == nullptr) first = child;
    }
    MV1_READ_FRAME* last = nullptr;
    for (int i = 0; i < WIDE; i++) last = MV1_ReadModel_AddFrame(m, "root", nullptr);
    if (first == nullptr || last == nullptr) return false;
    if (AddMesh(m, first, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) == nullptr) return false;
    return AddMesh(m, last, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) != nullptr;
}

} // namespace

TEST_F(ModelLibrary, DrawStateRefreshesReachEveryChildAndEveryRootOfAWideTree)
{
    int model = Load(BuildWideTree);
    ASSERT_NE(-1, model);
    ASSERT_EQ(2201, MV1GetFrameCount(model));
    const int firstChildMesh = MV1GetMeshOfFrame(model, 1, 0);
    const int lastRootMesh = MV1GetMeshOfFrame(model, 2200, 0);
    ASSERT_GE(firstChildMesh, 0);
    ASSERT_GE(lastRootMesh, 0);
    EXPECT_EQ(0, MV1IsMeshSemiTrans(model, firstChildMesh));

    EXPECT_EQ(0, MV1SetFrameOpacity(model, 0, 0.5f));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(model, firstChildMesh)) << "the first child of a frame of 1100";
    EXPECT_EQ(0, MV1IsMeshSemiTrans(model, lastRootMesh)) << "a root frame outside the changed frame";
    EXPECT_EQ(0, MV1SetFrameOpacity(model, 0, 1.0f));
    EXPECT_EQ(0, MV1IsMeshSemiTrans(model, firstChildMesh));

    EXPECT_EQ(0, MV1SetModelOpacity(model, 0.5f));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(model, firstChildMesh)) << "below the first of 1101 root frames";
    EXPECT_EQ(1, MV1IsMeshSemiTrans(model, lastRootMesh)) << "the last root frame";
    EXPECT_EQ(0, MV1DeleteModelHandle(model));
}

TEST_F(ModelApiFrame, TextureTransformsTurnThenMoveThenScale)
{
    MV1_INST_FRAME* frame = &Instance(Model)->Frames[0];
    EXPECT_EQ(0, MV1SetFrameTextureTransform(Model, 0, 0, 0, 1, 1, 0.5f, 0.5f, 1.5707964f));
    EXPECT_EQ(1, frame->UseTextureTransform);
    const float uv[4] = {1, 0.5f, 1, 0};
    float out[4] = {};
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) out[c] += uv[r] * frame->TextureTransform.m[r][c];
    }
    EXPECT_NEAR(0.5f, out[0], 1e-6f);
    EXPECT_NEAR(1.0f, out[1], 1e-6f);
    EXPECT_NEAR(1.0f, out[2], 1e-6f);
    EXPECT_EQ(1.0f, frame->TextureTransform.m[3][3]);
    EXPECT_EQ(0, MV1SetFrameTextureTransform(Model, 0, 0.25f, 0, 2, 1, 0, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, frame->TextureTransform.m[2][0]); // the move, then the scale
    EXPECT_EQ(0, MV1SetFrameTextureTransform(Model, 0, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_EQ(0, frame->UseTextureTransform);
    MAT4 identity = Identity();
    EXPECT_EQ(0, memcmp(&identity, &frame->TextureTransform, sizeof identity));
    EXPECT_EQ(0, MV1SetFrameTextureTransformMatrix(Model, 0, identity));
    EXPECT_EQ(1, frame->UseTextureTransform);
    EXPECT_EQ(-1, MV1SetFrameTextureTransformMatrix(Model, 5, identity));
}

// A reset acts only on an override in force. The texture transform's reset then draws what waits in the
// batch first and gives the identity; the user matrices' resets leave the matrices to be computed again
// and raise the frame's change flags. Resetting what is off draws nothing and leaves the matrices valid.
TEST_F(ModelApiFrame, ResetsActOnlyOnAnOverrideInForce)
{
    MV1_INST_MODEL* model = Instance(Model);
    MV1_INST_FRAME* frame = &model->Frames[0];
    const unsigned white = MakeColorCode(255, 255, 255);
    MAT4 shift = Identity();
    shift.m[2][0] = 0.5f;
    for (int on : {0, 1}) {
        SCOPED_TRACE(on ? "texture transform on" : "texture transform off");
        if (on) ASSERT_EQ(0, MV1SetFrameTextureTransformMatrix(Model, 0, shift));
        ASSERT_EQ(0, RenderBox(0, 0, 4, 4, white, TRUE));
        const int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(0, MV1ResetFrameTextureTransform(Model, 0));
        EXPECT_EQ(calls + on, GraphicsState.DrawCallCount);
        EXPECT_EQ(0, frame->UseTextureTransform);
        const MAT4 identity = Identity();
        EXPECT_EQ(0, memcmp(&identity, &frame->TextureTransform, sizeof identity));
    }
    MAT4 lift;
    Mat4TranslationOut(&lift, 0, 0, 5);
    struct RESET_CASE {
        const char* Name;
        int Frame;
        int (*Set)(int, int, MAT4);
        int (*Reset)(int, int);
    };
    const RESET_CASE cases[] = {
        {"user local", 1, MV1SetFrameUserLocalMatrix, MV1ResetFrameUserLocalMatrix},
        {"user world", 2, MV1SetFrameUserWorldMatrix, MV1ResetFrameUserWorldMatrix},
    };
    for (const RESET_CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_INST_FRAME* f = &model->Frames[c.Frame];
        for (int on : {0, 1}) {
            if (on) ASSERT_EQ(0, c.Set(Model, c.Frame, lift));
            MV1GetFrameOrigin(Model, c.Frame);
            ASSERT_EQ(1, model->MatrixValid);
            memset(model->MatrixFlags, 0, model->MatrixFlagsSize);
            EXPECT_EQ(0, c.Reset(Model, c.Frame));
            EXPECT_EQ(on ? 0 : 1, model->MatrixValid) << "on " << on;
            EXPECT_EQ(on != 0, MV1_ChangeFlagIsSet(&f->MatrixChange)) << "on " << on;
        }
        EXPECT_EQ(0, f->UseUserLocalMatrix);
        EXPECT_EQ(0, f->UseUserWorldMatrix);
    }
}

TEST_F(ModelApiFrame, MeshSettingsCountsAndPasses)
{
    EXPECT_EQ(2, MV1GetMeshCount(Model));
    EXPECT_EQ(0, MV1GetMeshMaterial(Model, 1));
    EXPECT_EQ(1, MV1GetMeshTriangleListCount(Model, 0));
    EXPECT_EQ(1, MV1GetMeshTriangleList(Model, 1, 0));
    EXPECT_EQ(-1, MV1GetMeshTriangleList(Model, 1, 1));
    EXPECT_EQ(2, MV1GetMeshTriangleCount(Model, 0));
    EXPECT_EQ(3, MV1GetMeshVertexCount(Model, 1));
    EXPECT_FLOAT_EQ(1.0f, MV1GetMeshBoundsMax(Model, 0).y);
    EXPECT_FLOAT_EQ(-1.0f, MV1GetMeshBoundsMin(Model, 2).x);

    EXPECT_EQ(0, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshDrawBlendMode(Model, 0, 0)); // only alpha blending at 255 is opaque
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshDrawBlendMode(Model, 0, -1));
    EXPECT_EQ(0, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshDrawBlendParam(Model, 0, 128));
    EXPECT_EQ(128, MV1GetMeshDrawBlendParam(Model, 0));
    EXPECT_EQ(1, MV1IsMeshSemiTrans(Model, 0));
    EXPECT_EQ(1, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshDrawBlendParam(Model, 0, -1));
    EXPECT_EQ(0, MV1IsFrameSemiTrans(Model, 0));
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 1, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, MV1GetMeshOpacity(Model, 1));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetMeshOpacity(Model, 1, 1.0f));
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));

    EXPECT_EQ(0, MV1SetMeshBackCulling(Model, 0, 258));
    EXPECT_EQ(2, MV1GetMeshBackCulling(Model, 0));
    EXPECT_EQ(0, MV1SetMeshVisibility(Model, 0, 0));
    EXPECT_EQ(0, MV1GetMeshVisibility(Model, 0));
    EXPECT_EQ(0, MV1SetMeshUseVertexSpecularColor(Model, 0, 1));
    EXPECT_EQ(1, MV1GetBaseMeshUseVertexSpecularColor(MV1GetBaseHandleOfModel(Model), 0));
    EXPECT_EQ(0, MV1SetModelUseVertexDiffuseColor(Model, 1));
    EXPECT_EQ(1, MV1GetMeshUseVertexDiffuseColor(Model, 1));
    EXPECT_EQ(0, MV1GetMeshShapeFlag(Model, 0));
    EXPECT_EQ(-1, MV1GetBaseMeshShapeFlag(Model, 0));

    const int expected[3] = {1, 1, 0};
    for (int c = 0; c < 3; c++) EXPECT_EQ(expected[c], MV1GetMeshCategoryVisibility(Model, c));
    EXPECT_EQ(-1, MV1GetMeshCategoryVisibility(Model, 3));
    EXPECT_EQ(0, MV1SetMeshCategoryVisibility(Model, 2, 1));
    EXPECT_EQ(1, MV1GetMeshCategoryVisibility(Model, 2));
    EXPECT_EQ(-1, MV1SetMeshCategoryVisibility(Model, -1, 1));
    EXPECT_EQ(0, MV1SetMaxAnisotropy(Model, 99));
    EXPECT_EQ(99, Instance(Model)->MaxAnisotropy);
    EXPECT_EQ(-1, MV1SetMaxAnisotropy(-1, 1));
}

TEST_F(ModelApiFrame, ShapeWeightsAndTheWeightAppliedWithAnAttachment)
{
    int bar = Load([](MV1_READ_MODEL* m) {
        if (!BuildSkinnedBar(m, BarShape{})) return false;
        MV1_READ_SHAPE* again = MV1_ReadModel_AddShape(m, "lift", m->FrameFirst);
        again->TargetMesh = m->MeshFirst;
        again->VertexNum = 1;
        again->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, 1);
        again->Vertex[0] = MV1_READ_SHAPE_VERTEX{0, VEC3{0, 1, 0}, VEC3{0, 0, 0}};
        // A shape key on the root frame drives shape 0 to 1.0.
        MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "smile");
        MV1_READ_KEYSET* keys = AddKeys(m, AddAnim(m, set, 0, 1.0f), MV1_ANIMKEY_TYPE_LINEAR, MV1_ANIMKEY_DATATYPE_SHAPE,
                                        {0.0f, 1.0f}, {1.0f, 1.0f});
        keys->TargetShapeIndex = 0;
        return true;
    });
    ASSERT_NE(-1, bar);
    const int base = MV1GetBaseHandleOfModel(bar);
    EXPECT_EQ(2, MV1GetShapeCount(bar));
    EXPECT_EQ(2, MV1GetBaseShapeCount(base));
    EXPECT_STREQ("lift", MV1GetShapeName(bar, 1));
    EXPECT_STREQ(L"lift", MV1GetBaseShapeNameW(base, 0));
    EXPECT_EQ(0, MV1FindShape(bar, "lift"));
    EXPECT_EQ(0, MV1FindShapeLen(bar, "lifted", 4));
    EXPECT_EQ(-2, MV1FindShapeW(bar, L"frown"));
    EXPECT_EQ(-1, MV1FindShapeW(bar, nullptr));
    EXPECT_EQ(-2, MV1FindShape(Model, "lift"));
    EXPECT_EQ(1, MV1GetShapeTargetMeshCount(bar, 0));
    EXPECT_EQ(0, MV1GetShapeTargetMesh(bar, 0, 0));
    EXPECT_EQ(-1, MV1GetShapeTargetMesh(bar, 0, 1));

    MV1_INST_MODEL* model = Instance(bar);
    model->ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetShapeWeight(bar, 0, 1e-8f, 0)); // below the threshold: nothing
    EXPECT_EQ(0, model->ShapeChanged);
    EXPECT_EQ(0, MV1SetShapeWeight(bar, 0, 0.25f, 0));
    EXPECT_EQ(1, model->ShapeChanged);
    EXPECT_FLOAT_EQ(0.25f, MV1GetShapeWeight(bar, 0));
    EXPECT_FLOAT_EQ(0.25f, MV1GetShapeAppliedWeight(bar, 0));
    int attach = MV1AttachAnimSet(bar, MV1FindAnimSet(bar, "smile"));
    ASSERT_GE(attach, 0);
    MV1SetAttachedAnimBlend(bar, attach, 0.5f);
    EXPECT_FLOAT_EQ(0.75f, MV1GetShapeAppliedWeight(bar, 0));
    MV1SetAttachedAnimShapeFlag(bar, attach, 0);
    EXPECT_FLOAT_EQ(0.25f, MV1GetShapeAppliedWeight(bar, 0));
    EXPECT_EQ(0, MV1SetShapeWeight(bar, 0, 3.0f, 1));
    // A weight applied alone or not at all reads no animation: the stale matrices are left for the next reader.
    ASSERT_EQ(0, MV1SetModelPosition(bar, VEC3{1, 0, 0}));
    EXPECT_FLOAT_EQ(3.0f, MV1GetShapeAppliedWeight(bar, 0));
    EXPECT_EQ(0, model->MatrixValid);
    EXPECT_EQ(0, MV1SetShapeWeight(bar, 0, 3.0f, 2));
    EXPECT_FLOAT_EQ(0.0f, MV1GetShapeAppliedWeight(bar, 0));
    EXPECT_EQ(0, model->MatrixValid);
    EXPECT_FLOAT_EQ(-1.0f, MV1GetShapeAppliedWeight(bar, 2));
    EXPECT_EQ(-1, MV1SetShapeWeight(bar, 2, 1.0f, 0));

    // Switching the model's shapes off marks every shaped frame once.
    model->Frames[0].ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetModelUseShapes(bar, 0));
    EXPECT_EQ(1, model->ShapeDisabled);
    EXPECT_EQ(1, model->Frames[0].ShapeChanged);
    model->Frames[0].ShapeChanged = 0;
    EXPECT_EQ(0, MV1SetModelUseShapes(bar, 0));
    EXPECT_EQ(0, model->Frames[0].ShapeChanged);
}

TEST_F(ModelApiFrame, ReferencePolygonHeadersAreSetUpOnceAndCopied)
{
    MV1_REF_POLY_LIST all = MV1GetRefPoly(Model, -1, 0, 0);
    EXPECT_EQ(3, all.PolygonCount);
    ASSERT_NE(nullptr, all.Polygons);
    MV1_REF_POLY_LIST mesh = MV1GetRefPoly(Model, -1, 1, 0, 1);
    EXPECT_EQ(1, mesh.PolygonCount);
    EXPECT_FLOAT_EQ(10.0f, mesh.MinPosition.x); // the hand's triangle in world space
    MV1_REF_POLY_LIST frameMesh = MV1GetRefPoly(Model, 2, 1, 0, 0);
    EXPECT_EQ(mesh.Polygons, frameMesh.Polygons);
    // Moving the model does not refresh an existing list.
    MV1SetModelPosition(Model, VEC3{0, 100, 0});
    EXPECT_FLOAT_EQ(10.0f, MV1GetRefPoly(Model, -1, 1, 0, 1).MinPosition.x);
    EXPECT_FLOAT_EQ(2.0f, MV1GetRefPoly(Model, -1, 1, 0, 1).MinPosition.y);
    for (MV1_REF_POLY_LIST bad : {MV1GetRefPoly(Model, 5, 0, 0), MV1GetRefPoly(Model, 2, 0, 0, 1),
                                  MV1GetRefPoly(-1, -1, 0, 0)}) {
        EXPECT_EQ(0, bad.PolygonCount);
        EXPECT_EQ(nullptr, bad.Vertices);
        EXPECT_EQ(0.0f, bad.MaxPosition.x);
    }
    EXPECT_EQ(1, MV1GetRefPoly(Model, 5, 0, 0, 1).PolygonCount); // a model mesh index
}

// A list whose memory cannot be had answers zeros and stays absent: the next call sets it up.
TEST_F(ModelApiFrame, ReferencePolygonHeaderIsZeroWhenItsMemoryIsRefused)
{
    // The hand's mesh: one triangle of three vertices in one block behind the header.
    const size_t bytes = sizeof(MV1_REF_POLY_LIST) + sizeof(MV1_REF_POLY) + 3 * sizeof(MV1_REF_VERTEX);
    MV1_REF_POLY_LIST refused = {};
    refused.PolygonCount = -1;
    std::wstring log = CaptureLog([&] {
        Memory_FailAllocationsOfSize(bytes);
        refused = MV1GetRefPoly(Model, -1, 0, 0, 1);
        Memory_FailAllocationsOfSize(0);
    });
    EXPECT_NE(std::wstring::npos, log.find(L"参照用ポリゴンを格納するメモリ領域の確保に失敗しました\n")) << log;
    EXPECT_EQ(0, refused.PolygonCount);
    EXPECT_EQ(0, refused.VertexCount);
    EXPECT_EQ(nullptr, refused.Polygons);
    EXPECT_EQ(nullptr, refused.Vertices);
    EXPECT_EQ(0.0f, refused.MinPosition.x);
    EXPECT_EQ(0.0f, refused.MaxPosition.z);
    EXPECT_EQ(nullptr, Instance(Model)->Meshes[1].RefPolys[0]);
    MV1_REF_POLY_LIST later = MV1GetRefPoly(Model, -1, 0, 0, 1);
    EXPECT_EQ(1, later.PolygonCount);
    EXPECT_EQ(3, later.VertexCount) << "the refused size was this list's";
    EXPECT_NE(nullptr, later.Vertices);
}

} // namespace

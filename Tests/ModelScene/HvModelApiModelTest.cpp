// The model-level API: draw-state setters and getters (store, no-change
// returns without raising, clamps, the colour-scale switch) and the model
// transform (numeric and bit compares, the shared rotation record, the user
// matrix switch, the composed matrix and the load-time gravity settings), and
// what the triangle-list getters read from rigid, four-bone, eight-bone and
// free-bone lists.
#include "HvModelSceneSupport.h"

#include "HvModel.h"

#include <cmath>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Each test starts with its own freshly loaded skinned bar, so the default values it relies on
// (scales of one, opacity 1, position 0) are those of an untouched model.
class ModelApi : public ModelLibrary {
protected:
    void SetUp() override
    {
        // The base set-up runs before Load, and the assertion stops a test from going on with
        // handle -1, which the API functions treat as an error case.
        ModelLibrary::SetUp();
        Model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
        ASSERT_NE(-1, Model);
    }

    // Whether the model's change space of the given kind was raised since the last ClearFlags.
    bool Raised(bool matrix)
    {
        MV1_INST_MODEL* model = Instance(Model);
        // Only bit 0 of the first flag element is looked at; bits raised for other change spaces
        // do not count here.
        return ((matrix ? model->MatrixFlags : model->DrawStateFlags)[0] & 1) != 0;
    }
    // Zeroes both flag arrays by their byte sizes, so a later Raised answers for just the calls
    // made in between. It touches nothing else: stored values and MatrixValid stay as they were.
    void ClearFlags()
    {
        MV1_INST_MODEL* model = Instance(Model);
        memset(model->DrawStateFlags, 0, model->DrawStateFlagsSize);
        memset(model->MatrixFlags, 0, model->MatrixFlagsSize);
    }

    int Model = -1;
};

// Exact comparison is enough because the colours used (0.25, 0.5, 0.75, 1, -1) are all exact in
// binary floating point.
bool SameColor(FLOAT_COLOR a, FLOAT_COLOR b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Pairs a setter with its getter so that one loop can put the four scales through the same checks.
struct ScaleCase {
    const char* Name;
    int (*Set)(int, FLOAT_COLOR);
    FLOAT_COLOR (*Get)(int);
};

TEST_F(ModelApi, ColourScalesStoreRaiseOnlyOnChangeAndSwitchTheScaleFlag)
{
    const ScaleCase cases[] = {
        {"ambient", MV1SetModelAmbientScale, MV1GetModelAmbientScale},
        {"diffuse", MV1SetModelDiffuseScale, MV1GetModelDiffuseScale},
        {"emissive", MV1SetModelEmissiveScale, MV1GetModelEmissiveScale},
        {"specular", MV1SetModelSpecularScale, MV1GetModelSpecularScale},
    };
    // half keeps its blue at 1, so a scale counts as changed when just some of its components
    // differ from one; bad is what a getter returns for an invalid handle.
    const FLOAT_COLOR one = {1, 1, 1, 1}, half = {0.5f, 0.25f, 1, 0.75f}, bad = {-1, -1, -1, -1};
    MV1_INST_MODEL* model = Instance(Model);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Earlier passes leave their own scale at half, so finding one here also shows that
        // setting one scale does not spill into the next.
        EXPECT_TRUE(SameColor(one, c.Get(Model)));
        ClearFlags();
        // Writing the value already stored succeeds with 0 but raises nothing.
        EXPECT_EQ(0, c.Set(Model, one));
        EXPECT_FALSE(Raised(false));
        EXPECT_EQ(0, c.Set(Model, half));
        EXPECT_TRUE(Raised(false));
        EXPECT_EQ(1, model->DrawMaterial.UseColorScale);
        EXPECT_TRUE(SameColor(half, c.Get(Model)));
        EXPECT_EQ(-1, c.Set(-1, half));
        EXPECT_TRUE(SameColor(bad, c.Get(-1)));
    }
    // The flag stays while any scale is not exactly one and clears with the last.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(1, model->DrawMaterial.UseColorScale) << i;
        cases[i].Set(Model, one);
    }
    EXPECT_EQ(0, model->DrawMaterial.UseColorScale);
}

TEST_F(ModelApi, OpacityIsClampedAndVisibilityKeepsItsLowByte)
{
    struct Case {
        float Given;
        float Stored;
        bool Raises;
    };
    // The rows depend on their order, as each starts from the opacity the row before stored. The
    // first gives 1.5, which clamps to the loaded 1.0 and raises nothing: the comparison is made
    // after the clamp, not on the given number.
    const Case opacity[] = {{1.5f, 1.0f, false}, {0.25f, 0.25f, true}, {0.25f, 0.25f, false}, {-0.5f, 0.0f, true},
                            {2.0f, 1.0f, true}};
    for (const Case& c : opacity) {
        SCOPED_TRACE(c.Given);
        ClearFlags();
        EXPECT_EQ(0, MV1SetModelOpacity(Model, c.Given));
        EXPECT_EQ(c.Stored, MV1GetModelOpacity(Model));
        EXPECT_EQ(c.Raises, Raised(false));
    }
    // 2 comes back as 2, so the value is not reduced to 0 or 1, while 256 (0x100) has a low byte
    // of 0 and reads as hidden.
    const int visibility[][2] = {{2, 2}, {256, 0}, {1, 1}};
    for (const auto& v : visibility) {
        EXPECT_EQ(0, MV1SetModelVisibility(Model, v[0]));
        EXPECT_EQ(v[1], MV1IsModelVisible(Model));
    }
    // -1 lies outside the clamped range 0 to 1, so a failed opacity query cannot be mistaken for a
    // stored opacity.
    EXPECT_EQ(-1.0f, MV1GetModelOpacity(-1));
    EXPECT_EQ(-1, MV1IsModelVisible(-1));
    EXPECT_EQ(-1, MV1SetModelOpacity(-1, 0.5f));
    EXPECT_EQ(-1, MV1SetModelVisibility(-1, 0));
    EXPECT_EQ(-1, MV1IsModelSemiTrans(-1));
}

TEST_F(ModelApi, SemiTransparencyIsAskedAnewAfterTheDiffuseAlphaOrOpacityChanges)
{
    // Asking before anything changes matters: an answer kept from this call and not refreshed
    // would make the next query fail.
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetModelDiffuseScale(Model, FLOAT_COLOR{1, 1, 1, 0.5f}));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    // The alpha goes back to 1 first, so the final answer of 1 can come from the opacity alone.
    EXPECT_EQ(0, MV1SetModelDiffuseScale(Model, FLOAT_COLOR{1, 1, 1, 1}));
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetModelOpacity(Model, 0.5f));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
}

TEST_F(ModelApi, PositionsCompareAsNumbersAndScalesAsBits)
{
    ClearFlags();
    // -0.0 equals the loaded 0.0 as a number although its sign bit differs, so the position counts
    // as unchanged.
    EXPECT_EQ(0, MV1SetModelPosition(Model, VEC3{-0.0f, 0, 0}));
    EXPECT_FALSE(Raised(true));
    // 1.25, 2 and 3 are exact in both float and double, which lets both getters be compared
    // without a tolerance.
    EXPECT_EQ(0, MV1SetModelPositionD(Model, VEC3D{1.25, 2, 3}));
    EXPECT_TRUE(Raised(true));
    EXPECT_EQ(0, Instance(Model)->MatrixValid);
    EXPECT_EQ(1.25f, MV1GetModelPosition(Model).x);
    EXPECT_EQ(3.0, MV1GetModelPositionD(Model).z);

    // The result is dropped; the call makes the scale checks start after a world matrix query
    // instead of directly after the position change, which left MatrixValid at 0.
    MV1GetModelToWorldMatrix(Model);
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{1, 1, 1}));
    EXPECT_FALSE(Raised(true));
    // Stores -0.0 in z so that the next call differs from it in the sign bit alone.
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{2, 1, -0.0f}));
    EXPECT_TRUE(Raised(true));
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{2, 1, 0.0f}));
    EXPECT_TRUE(Raised(true)) << "-0.0 and 0.0 differ bit for bit";
    EXPECT_EQ(2.0f, MV1GetModelScale(Model).x);
}

TEST_F(ModelApi, RotationGettersReadTheirSliceOfTheSharedRecord)
{
    // The setters for angles, axes and matrix write one record, and the getters read it without
    // converting. After the angles 0.1, 0.2, 0.3, the Z axis getter finds the second number in its
    // y, and the matrix getter finds the third in m[2][0]. A getter is therefore meaningful only
    // after the setter of its own kind.
    ASSERT_EQ(0, MV1SetModelRotationXYZ(Model, VEC3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(0.2f, MV1GetModelAxisZ(Model).y);
    EXPECT_EQ(0.0f, MV1GetModelAxisTwist(Model));
    EXPECT_EQ(0.3f, MV1GetModelRotationMatrix(Model).m[2][0]);

    MAT4 turn = Identity();
    // A quarter turn about z for row vectors: (1, 0, 0) goes to (0, 1, 0).
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    ASSERT_EQ(0, MV1SetModelRotationMatrix(Model, turn));
    EXPECT_EQ(1.0f, MV1GetModelRotationMatrix(Model).m[0][1]);
    ClearFlags();
    MAT4 moved = turn;
    // Row 3 holds the translation. The 9 is neither compared nor stored, which is why m[3][0]
    // still reads 0 below.
    moved.m[3][0] = 9;
    EXPECT_EQ(0, MV1SetModelRotationMatrix(Model, moved));
    EXPECT_FALSE(Raised(true)) << "only the rotation part is compared";
    EXPECT_EQ(0.0f, MV1GetModelRotationMatrix(Model).m[3][0]);

    // Both axes are given unnormalised. Z becomes (0, 0, 1), and Y, already at right angles to it,
    // becomes (0.7071, 0.7071, 0).
    ASSERT_EQ(0, MV1SetModelRotationAxes(Model, VEC3{0, 0, 2}, VEC3{1, 1, 0}, 0.5f));
    VEC3 y = MV1GetModelAxisY(Model);
    EXPECT_NEAR(std::sqrt(0.5f), y.x, 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), y.y, 1e-6f);
    EXPECT_EQ(1.0f, MV1GetModelAxisZ(Model).z);
    EXPECT_EQ(0.5f, MV1GetModelAxisTwist(Model));
    // The setter still returns 0 here; the failure shows only in the stored Y axis, whose x reads
    // -1.
    ASSERT_EQ(0, MV1SetModelRotationAxes(Model, VEC3{0, 0, 1}, VEC3{0, 0, 3}, 0));
    EXPECT_EQ(-1.0f, MV1GetModelAxisY(Model).x) << "a Y axis along Z cannot be normalised";

    // Yaw 0 faces along -z, so facing +x takes minus a quarter turn.
    EXPECT_EQ(0, MV1SetModelYawFromDirection(Model, VEC3{1, 0, 0}, 0));
    EXPECT_NEAR(-1.5707964f, MV1GetModelRotationXYZ(Model).y, 1e-6f);
    EXPECT_EQ(0, MV1SetModelYawFromDirection(Model, VEC3{0, 0, -1}, 0));
    EXPECT_NEAR(0.0f, MV1GetModelRotationXYZ(Model).y, 1e-6f);

    // An invalid handle has no common failure value: the rotation matrix has 0 in its first
    // element, the twist is -1, and the world matrix has 1 in its last corner.
    MAT4 zero = MV1GetModelRotationMatrix(-1);
    EXPECT_EQ(0.0f, zero.m[0][0]);
    EXPECT_EQ(-1.0f, MV1GetModelAxisTwist(-1));
    EXPECT_EQ(1.0f, MV1GetModelToWorldMatrix(-1).m[3][3]);
}

TEST_F(ModelApi, TheWorldMatrixIsScaleThenRotationThenTranslationUnlessAUserMatrixIsSet)
{
    MV1SetModelScale(Model, VEC3{2, 2, 2});
    MV1SetModelRotationXYZ(Model, VEC3{0, 0, 1.5707964f});
    MV1SetModelPosition(Model, VEC3{10, 0, 0});
    MAT4 world = MV1GetModelToWorldMatrix(Model);
    // (1, 0, 0) scaled to (2, 0, 0), turned about z to (0, 2, 0), moved to (10, 2, 0).
    EXPECT_NEAR(0.0f, world.m[0][0] * 1 + world.m[3][0] - 10, 1e-5f);
    EXPECT_NEAR(2.0f, world.m[0][1] + world.m[3][1], 1e-5f);
    // Position is applied last, so it stays 10; scaling after the move would make it 20.
    EXPECT_NEAR(10.0, MV1GetModelToWorldMatrixD(Model).m[3][0], 1e-6);

    ClearFlags();
    EXPECT_EQ(0, MV1SetMatrix(Model, Identity()));
    EXPECT_FALSE(Raised(true)) << "the identity without a user matrix changes nothing";
    MAT4 user = Identity();
    user.m[3][1] = 7;
    EXPECT_EQ(0, MV1SetMatrix(Model, user));
    EXPECT_TRUE(Raised(true));
    EXPECT_EQ(7.0f, MV1GetModelTransformMatrix(Model).m[3][1]);
    EXPECT_EQ(7.0f, MV1GetModelToWorldMatrix(Model).m[3][1]);
    // Passing the identity switches the user matrix off. Scale, rotation and position were kept
    // meanwhile, so the composed matrix returns with its translation of 10.
    EXPECT_EQ(0, MV1SetMatrix(Model, Identity()));
    EXPECT_NEAR(10.0f, MV1GetModelTransformMatrix(Model).m[3][0], 1e-5f);
    EXPECT_NEAR(10.0, MV1GetModelTransformMatrixD(Model).m[3][0], 1e-5);
    EXPECT_EQ(-1, MV1SetMatrix(-1, user));
    EXPECT_EQ(-1, MV1SetModelNoFrameRotation(-1, 1));
    EXPECT_EQ(-1, MV1SetModelRigidBodyFrameHold(-1, 1));

    ClearFlags();
    // Any non-zero value is kept as 1: after 5, setting 1 is no change and raises nothing.
    EXPECT_EQ(0, MV1SetModelNoFrameRotation(Model, 5));
    EXPECT_TRUE(Raised(true));
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelNoFrameRotation(Model, 1));
    EXPECT_FALSE(Raised(true));
    // 3 is likewise stored as 1, but this switch leaves the matrix flags alone. No ClearFlags is
    // needed before it, since the call above raised nothing.
    EXPECT_EQ(0, MV1SetModelRigidBodyFrameHold(Model, 3));
    EXPECT_FALSE(Raised(true));
    EXPECT_EQ(1, Instance(Model)->PhysicsFrameLock);
}

TEST_F(ModelApi, LoadTimeGravityGettersReadTheLoadSettings)
{
    // With the set mark at 0 the getter falls back to its default of -122.5 instead of a stored
    // gravity.
    ModelState.Load.PhysicsGravitySet = 0;
    EXPECT_EQ(-122.5f, MV1GetLoadModelPhysicsWorldGravity());
    MV1SetLoadModelPhysicsWorldGravity(-9.8f);
    EXPECT_EQ(-9.8f, MV1GetLoadModelPhysicsWorldGravity());
    // 255 is the last valid slot; 256 and -1 fall outside the table and give a vector of -1.
    MV1SetLoadModelAnimBakeGravity(255, VEC3{1, 2, 3});
    EXPECT_EQ(2.0f, MV1GetLoadModelAnimBakeGravity(255).y);
    EXPECT_EQ(-1.0f, MV1GetLoadModelAnimBakeGravity(256).x);
    EXPECT_EQ(-1.0f, MV1GetLoadModelAnimBakeGravity(-1).z);
    // These settings live in ModelState, not in the model, so they are put back to zero and unset
    // for whatever loads next.
    MV1SetLoadModelAnimBakeGravity(255, VEC3{0, 0, 0});
    ModelState.Load.PhysicsGravitySet = 0;
}

TEST_F(ModelApi, TheDrawShaderModeIsStored)
{
    EXPECT_EQ(0, MV1SetDrawShaderMode(1));
    EXPECT_EQ(1, ModelState.DrawShaderMode);
    // The mode is global state too, so the test ends with it at 0.
    EXPECT_EQ(0, MV1SetDrawShaderMode(0));
    EXPECT_EQ(0, ModelState.DrawShaderMode);
}

} // namespace

// Has no model of its own: each test loads the shape it needs and deletes the handle at its end.
class ModelTriangleLists : public ModelLibrary {};

// Numbers a damaged file may leave in a list: a bone slot naming no skin bone of its frame gives no frame
// and the zero matrix, a corner past the list's vertices fails the position query before it writes.
TEST_F(ModelTriangleLists, NumbersOutsideTheirTablesAreRefused)
{
    int model = Load([](MV1_READ_MODEL* m) { return SceneTest::BuildSpreadBar(m, 1, false); });
    ASSERT_GT(model, 0);
    MV1_BASE_TRIANGLE_LIST* list = &Instance(model)->Base->TriangleList[0];
    ASSERT_GT(list->UseBoneNum, 0);
    const int bone = list->UseBone[0];
    // SkinBoneNum is one past the last skin bone, the smallest number that must be refused.
    list->UseBone[0] = list->Container->Container->SkinBoneNum;
    EXPECT_EQ(MV1GetTriangleListUseBoneFrame(model, 0, 0), -1);
    const MAT4 none = MV1GetTriangleListBoneMatrix(model, 0, 0);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_EQ(none.m[r][c], 0.0f) << r << " " << c;
    }
    list->UseBone[0] = bone;
    const uint16_t corner = list->Index[2];
    // Only the third corner is damaged. A query that wrote as it went would already have filled
    // two corners, so the untouched 7s show that the indices are checked first.
    list->Index[2] = static_cast<uint16_t>(list->VertexNum);
    VEC3 corners[3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    // Three corners of four weights, as one root and the bone fit a four-bone list.
    float weights[12];
    std::fill(std::begin(weights), std::end(weights), 7.0f);
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, 0, corners, weights), -1);
    for (const VEC3& p : corners) EXPECT_EQ(p.x, 7.0f);
    for (float w : weights) EXPECT_EQ(w, 7.0f);
    list->Index[2] = corner;
    // The same call succeeds once the index is restored, so the damaged corner alone caused the
    // refusal.
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, 0, corners, weights), 3);
    MV1DeleteModelHandle(model);
}

// The bar of 8 segments over 4, 8 and more influences a vertex: every list's triangles lie on the bar's
// rings, with the root's and the bone's weights of their place along it (types 1 and 2 only); the
// lists use the bar's frames; every bone matrix is the identity at rest, and the bone's turns its end.
TEST_F(ModelTriangleLists, GettersReadEveryListKindOfTheBar)
{
    // With the bone added, a vertex has up to 2, 6 or 10 influences, which calls for list types 1,
    // 2 and 3.
    for (int roots : {1, 5, 9}) {
        const int type = roots == 1 ? 1 : roots == 5 ? 2 : 3;
        const std::string name = std::to_string(roots) + " roots";
        int model = Load([roots](MV1_READ_MODEL* m) { return SceneTest::BuildSpreadBar(m, roots, false); });
        ASSERT_GT(model, 0) << name;
        int triangles = 0, typed = 0;
        for (int list = 0; list < MV1GetTriangleListCount(model); list++) {
            const int kind = MV1GetTriangleListVertexType(model, list);
            ASSERT_GE(kind, 1) << name;
            ASSERT_LE(kind, type) << name;
            // A bar may also hold lists of a lower type than its heaviest one, so the lists of the
            // expected type are counted and at least one is required below.
            typed += kind == type ? 1 : 0;
            EXPECT_EQ(MV1GetTriangleListUseMaterial(model, list), 0) << name;
            EXPECT_GT(MV1GetTriangleListVertexCount(model, list), 0) << name;
            const int bones = MV1GetTriangleListBoneMatrixCount(model, list);
            EXPECT_EQ(MV1GetTriangleListUseBoneFrameCount(model, list), bones) << name;
            for (int n = 0; n < bones; n++) {
                const int frame = MV1GetTriangleListUseBoneFrame(model, list, n);
                // The bar's frames are its roots and one bone, numbered 0 to roots.
                EXPECT_TRUE(frame >= 0 && frame <= roots) << name << " bone " << n;
                const MAT4 rest = MV1GetTriangleListBoneMatrix(model, list, n);
                for (int r = 0; r < 4; r++) {
                    for (int c = 0; c < 4; c++) EXPECT_NEAR(rest.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << name;
                }
            }
            EXPECT_EQ(MV1GetTriangleListUseBoneFrame(model, list, bones), -1) << name;
            const int count = MV1GetTriangleListPolygonCount(model, list);
            triangles += count;
            for (int t = 0; t < count; t++) {
                VEC3 corners[3];
                // Room for the largest case, three corners of eight weights; the -1 fill cannot be
                // taken for a real weight.
                float weights[24];
                std::fill(std::begin(weights), std::end(weights), -1.0f);
                ASSERT_EQ(MV1GetTriangleListPolygonVertexPosition(model, list, t, corners, weights), 3) << name;
                const int each = kind == 1 ? 4 : kind == 2 ? 8 : 0;
                for (int k = 0; k < 3; k++) {
                    const VEC3 p = corners[k];
                    EXPECT_NEAR(std::fabs(p.y), 0.5f, 1e-5f) << name;
                    EXPECT_NEAR(std::fabs(p.z), 0.5f, 1e-5f) << name;
                    EXPECT_NEAR(p.x, std::round(p.x), 1e-5f) << name;
                    if (each == 0) continue;
                    // The root's share (1 - x / 8) split over the roots, and the bone's x / 8.
                    std::vector<float> got(weights + k * each, weights + (k + 1) * each), want(static_cast<size_t>(each), 0.0f);
                    const float w = p.x / 8.0f;
                    int at = 0;
                    // A zero share takes no slot. At x = 8 five roots would otherwise need five
                    // slots for nothing, more than a four-weight list has. At x = 2 with five
                    // roots, w is 0.25: each root gets 0.15, the bone 0.25, and two of eight slots
                    // stay 0.
                    if (w < 1.0f) {
                        for (int r = 0; r < roots; r++) want[static_cast<size_t>(at++)] = (1.0f - w) / roots;
                    }
                    if (w > 0.0f) want[static_cast<size_t>(at++)] = w;
                    // Sorting both sides leaves the order of the bones within a list out of the
                    // comparison.
                    std::sort(got.begin(), got.end());
                    std::sort(want.begin(), want.end());
                    for (int i = 0; i < each; i++) EXPECT_NEAR(got[i], want[i], 1e-3f) << name << " weight " << i;
                }
                if (each == 0) {
                    EXPECT_EQ(weights[0], -1.0f) << name << ": no weights for free-bone lists";
                }
            }
        }
        // Eight segments of four sides with two triangles each, plus two end caps of two, make 68.
        // The sum over the lists shows that splitting the bar neither loses nor repeats a
        // triangle.
        EXPECT_EQ(triangles, 8 * 4 * 2 + 2 * 2) << name;
        EXPECT_GE(typed, 1) << name;
        // The bone frame turned a quarter about z at (4, 0, 0): its matrix carries the bar's end (8, 0, 0)
        // to (4, 4, 0).
        MV1_INST_FRAME* bone = &Instance(model)->Frames[1];
        bone->UseUserLocalMatrix = 1;
        // This type keeps the translation in the last column, transposed against MAT4. The bone
        // matrix first takes off the rest position: (8, 0, 0) becomes (4, 0, 0), turns to (0, 4,
        // 0) and moves to (4, 4, 0).
        MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
        Matrix4X4CT_SetFromF(&bone->UserLocalMatrix, &turn);
        // The frame's fields were written directly, not through a setter, so Touch has to come
        // before the matrices are read again.
        SceneTest::Touch(Instance(model));
        int found = 0;
        for (int list = 0; list < MV1GetTriangleListCount(model); list++) {
            for (int n = 0; n < MV1GetTriangleListBoneMatrixCount(model, list); n++) {
                if (MV1GetTriangleListUseBoneFrame(model, list, n) != 1) continue;
                const MAT4 m = MV1GetTriangleListBoneMatrix(model, list, n);
                EXPECT_NEAR(8 * m.m[0][0] + m.m[3][0], 4.0f, 1e-4f) << name;
                EXPECT_NEAR(8 * m.m[0][1] + m.m[3][1], 4.0f, 1e-4f) << name;
                found++;
            }
        }
        // Without this, the loop would pass unnoticed if no list used the bone's frame.
        EXPECT_GT(found, 0) << name;
        MV1DeleteModelHandle(model);
    }
}

// A rigid cube's list gives every corner at the cube's faces (all three on one face) and no weights: the
// weights array stays as it was, null outputs only check the numbers, and a list cut to 7 indices holds
// two whole triangles.
TEST_F(ModelTriangleLists, ARigidListGivesCornersWithoutWeights)
{
    int model = Load([](MV1_READ_MODEL* m) { return SceneTest::BuildCube(m, SceneTest::CUBE_OPTIONS{}); });
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1GetTriangleListCount(model), 1);
    ASSERT_EQ(MV1GetTriangleListVertexType(model, 0), 0);
    EXPECT_EQ(MV1GetTriangleListBoneMatrixCount(model, 0), 0);
    EXPECT_EQ(MV1GetTriangleListUseBoneFrame(model, 0, 0), -1);
    const int count = MV1GetTriangleListPolygonCount(model, 0);
    ASSERT_EQ(count, 12);
    for (int t = 0; t < count; t++) {
        VEC3 corners[3];
        float weights[24];
        std::fill(std::begin(weights), std::end(weights), 7.0f);
        ASSERT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, t, corners, weights), 3) << t;
        for (float w : weights) EXPECT_EQ(w, 7.0f) << "triangle " << t;
        // Counts the axes on which the three corners agree. A triangle lying on one face gives
        // exactly 1; 0 would mean it cuts through the cube, and 2 that it has collapsed to a line.
        int shared = 0;
        for (int axis = 0; axis < 3; axis++) {
            float at[3];
            for (int k = 0; k < 3; k++) {
                at[k] = axis == 0 ? corners[k].x : axis == 1 ? corners[k].y : corners[k].z;
                EXPECT_EQ(std::fabs(at[k]), 1.0f) << "triangle " << t << " corner " << k;
            }
            shared += at[0] == at[1] && at[1] == at[2] ? 1 : 0;
        }
        EXPECT_EQ(shared, 1) << "triangle " << t;
    }
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, count, nullptr, nullptr), -1);
    MV1_BASE_TRIANGLE_LIST* list = &Instance(model)->Base->TriangleList[0];
    const uint16_t indices = list->IndexNum;
    // 7 / 3 leaves two whole triangles and one spare index. Triangle 2 would need indices 6 to 8,
    // so it is refused although index 6 is there.
    list->IndexNum = 7;
    EXPECT_EQ(MV1GetTriangleListPolygonCount(model, 0), 2);
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, 1, nullptr, nullptr), 3);
    EXPECT_EQ(MV1GetTriangleListPolygonVertexPosition(model, 0, 2, nullptr, nullptr), -1);
    list->IndexNum = indices;
    MV1DeleteModelHandle(model);
}

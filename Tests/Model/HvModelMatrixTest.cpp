// Frame matrices of model instances against plain 4x4 products, in float and
// double precision, for every rotation order of a frame's parts; the
// application's frame matrices, an ignored parent and a model turned by axis
// vectors; a flat frame's inverse; the local kinds of rest frames and the
// local matrices of animation parts; a frame's parts composed in their
// rotation order; products, transforms and the element-wise operations of the
// matrices themselves.
#include "HvModelTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct PrecisionCase {
    int UseDouble;
    double ModelOffset; // where the model stands on x
    double Tolerance;
};

class FrameMatrices : public ModelLibrary, public testing::WithParamInterface<PrecisionCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SetUseDoublePrecision(GetParam().UseDouble), 0);
        ModelLibrary::SetUp();
    }
    void TearDown() override
    {
        ModelLibrary::TearDown();
        SetUseDoublePrecision(0);
    }
};

MAT4D Axis(int axis, double angle)
{
    MAT4D m;
    if (axis == 0) Mat4RotationXOutD(&m, angle);
    else if (axis == 1) Mat4RotationYOutD(&m, angle);
    else Mat4RotationZOutD(&m, angle);
    return m;
}

MAT4D Multiply(const MAT4D& a, const MAT4D& b)
{
    MAT4D out;
    Mat4MultiplyOutD(&out, &a, &b);
    return out;
}

// Row vectors: the letters of an order are the axes in the order they turn a point.
MAT4D Rotation(const char* order, const VEC3& angles)
{
    const double values[3] = {angles.x, angles.y, angles.z};
    MAT4D m;
    Mat4IdentityOutD(&m);
    for (int i = 0; i < 3; i++) {
        int axis = order[i] - 'X';
        m = Multiply(m, Axis(axis, values[axis]));
    }
    return m;
}

MAT4D Scaling(const VEC3& s)
{
    MAT4D m;
    Mat4ScalingOutD(&m, s.x, s.y, s.z);
    return m;
}

MAT4D Translation(double x, double y, double z)
{
    MAT4D m;
    Mat4TranslationOutD(&m, x, y, z);
    return m;
}

MAT4 ToFloat(const MAT4D& m)
{
    MAT4 out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.m[r][c] = static_cast<float>(m.m[r][c]);
    return out;
}

const char* const ORDERS[6] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX"};

TEST_P(FrameMatrices, EqualPlainProductsForEveryRotationOrder)
{
    const VEC3 translate = {1.0f, 2.0f, -3.0f};
    const VEC3 rotate = {0.3f, -0.5f, 0.7f};
    const VEC3 scale = {1.0f, 2.0f, 0.5f};
    const VEC3 childAngles = {-0.4f, 0.2f, 0.9f};
    const MAT4D childLocal = Multiply(Rotation("ZXY", childAngles), Translation(4.0, 0.0, -1.0));
    for (int order = 0; order < 6; order++) {
        SCOPED_TRACE(ORDERS[order]);
        int model = Load([&](MV1_READ_MODEL* m) {
            MV1_READ_FRAME* parent = MV1_ReadModel_AddFrame(m, "parent", nullptr);
            MV1_READ_FRAME* child = MV1_ReadModel_AddFrame(m, "child", parent);
            parent->Translate = translate;
            parent->Rotate = rotate;
            parent->RotateOrder = order;
            parent->Scale = scale;
            child->Matrix = ToFloat(childLocal);
            return true;
        });
        ASSERT_GE(model, 0);
        MV1_INST_MODEL* instance = Instance(model);
        instance->Position = VEC3D{GetParam().ModelOffset, 0.0, 0.0};
        UpdateFrames(instance);
        MAT4D parentWorld = Multiply(Multiply(Multiply(Scaling(scale), Rotation(ORDERS[order], rotate)),
                                              Translation(translate.x, translate.y, translate.z)),
                                     Translation(GetParam().ModelOffset, 0.0, 0.0));
        ExpectNearMatrix(FrameWorld(instance, 0), parentWorld, GetParam().Tolerance);
        ExpectNearMatrix(FrameWorld(instance, 1), Multiply(childLocal, parentWorld), GetParam().Tolerance);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// A frame squashed flat (scale 0 on y) has no inverse: its model-to-frame matrix is the frame-to-model
// matrix itself, the same on every load.
TEST_P(FrameMatrices, AFlatFrameKeepsItsOwnMatrixAsItsInverse)
{
    for (int load = 0; load < 2; load++) {
        int model = Load([](MV1_READ_MODEL* m) {
            MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "flat", nullptr);
            if (frame == nullptr) return false;
            frame->Scale = VEC3{2, 0, 1};
            frame->Translate = VEC3{1, 2, 3};
            return true;
        });
        ASSERT_GE(model, 0);
        const MV1_BASE_FRAME* frame = &BaseOf(model)->Frame[0];
        EXPECT_EQ(std::memcmp(&frame->ModelToFrameMatrix, &frame->FrameToModelMatrix, sizeof frame->ModelToFrameMatrix), 0);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

MAT4D Rows(const VEC3D& x, const VEC3D& y, const VEC3D& z)
{
    MAT4D m;
    Mat4IdentityOutD(&m);
    const VEC3D* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; r++) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
    }
    return m;
}

// What the middle frame of a chain composes with: its parent, the application's local or world matrix, or the
// model's matrix when it ignores its parent; its child always composes with the middle frame's result. The
// model turned by axis vectors: x is the up axis crossed with the direction, then the roll about z comes first.
TEST_P(FrameMatrices, OverridesAndTheIgnoredParentPickWhatAFrameComposesWith)
{
    const double offset = GetParam().ModelOffset;
    const MAT4D user = Multiply(Rotation("XYZ", VEC3{0.4f, -0.2f, 1.1f}), Translation(5.0, -6.0, 7.0));
    const double root = std::sqrt(0.5);
    struct Case {
        const char* Name;
        bool UserWorld, UserLocal, IgnoreParent;
        VEC3 Direction, Up;
        float Roll;
        MAT4D ModelTurn; // the rotation the axes stand for
    };
    const Case cases[] = {
        {"rest", false, false, false, {0, 0, 1}, {0, 1, 0}, 0.0f, Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
        {"user world", true, false, false, {0, 0, 1}, {0, 1, 0}, 0.0f, Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
        {"user local", false, true, false, {1, 0, 0}, {0, 1, 0}, 0.0f, Rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0})},
        {"ignored parent", false, false, true, {0, 0, 1}, {0, 1, 0}, 0.0f, Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
        {"rolled axes", false, false, false, {0, -1, 0}, {0, 0, 1}, 0.5f,
         Multiply(Axis(2, 0.5), Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}))},
        {"slanted axes", false, false, true, {0, static_cast<float>(root), static_cast<float>(root)}, {0, 1, 0}, 0.0f,
         Rows({root, 0, 0}, {0, 1, 0}, {0, root, root})},
    };
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* a = MV1_ReadModel_AddFrame(m, "a", nullptr);
        MV1_READ_FRAME* b = MV1_ReadModel_AddFrame(m, "b", a);
        MV1_READ_FRAME* c = MV1_ReadModel_AddFrame(m, "c", b);
        a->Translate = VEC3{1, 0, 0};
        b->Translate = VEC3{0, 2, 0};
        c->Translate = VEC3{0, 0, 3};
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_INST_FRAME* middle = &instance->Frames[1];
        MAT4 userF = ToFloat(user);
        Matrix4X4CT_FromMat4(&middle->UserWorldMatrix, &userF);
        Matrix4X4CT_FromMat4(&middle->UserLocalMatrix, &userF);
        middle->UseUserWorldMatrix = c.UserWorld ? 1 : 0;
        middle->UseUserLocalMatrix = c.UserLocal ? 1 : 0;
        instance->Base->Frame[1].IgnoreParentTransform = c.IgnoreParent ? 1 : 0;
        instance->Position = VEC3D{offset, 0.0, 0.0};
        instance->RotateType = 3;
        instance->RotateAxisZ = c.Direction;
        instance->RotateAxisY = c.Up;
        instance->RotateAxisTwist = c.Roll;
        UpdateFrames(instance);
        const MAT4D modelWorld = Multiply(c.ModelTurn, Translation(offset, 0.0, 0.0));
        const MAT4D first = Multiply(Translation(1, 0, 0), modelWorld);
        MAT4D second = Multiply(Translation(0, 2, 0), c.IgnoreParent ? modelWorld : first);
        if (c.UserLocal) second = Multiply(user, first);
        if (c.UserWorld) second = user;
        ExpectNearMatrix(FrameWorld(instance, 0), first, GetParam().Tolerance);
        ExpectNearMatrix(FrameWorld(instance, 1), second, GetParam().Tolerance);
        ExpectNearMatrix(FrameWorld(instance, 2), Multiply(Translation(0, 0, 3), second), GetParam().Tolerance);
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

class FrameLocalMatrices : public ModelLibrary {};

// A frame's local kind: scales count only outside the float just below and just above 1, either sign of zero is
// zero and a NaN is not, a pre-rotation makes a full transform whatever its angles; a root frame's matrix to the
// model is its local matrix to the bit.
TEST_F(FrameLocalMatrices, LocalKindsFollowTheScaleTheAnglesAndTheTranslation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* Name;
        VEC3 Scale, Rotate, Translate;
        int Flag;
        uint8_t Scaled;
        int Kind;
    } cases[] = {
        {"unit", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {"scale one float above", {1.0000001f, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {"scale one float below", {1, 0.99999994f, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {"scale three floats above", {1, 1, 1.0000003f}, {0, 0, 0}, {0, 0, 0}, 0, 1, 2},
        {"negative zero angle", {1, 1, 1}, {-0.0f, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {"negative zero angle, moved", {1, 1, 1}, {-0.0f, 0, 0}, {0, 1, 0}, 0, 0, 1},
        {"negative zero move", {1, 1, 1}, {0, 0, 0}, {0, -0.0f, 0}, 0, 0, 0},
        {"NaN angle", {1, 1, 1}, {0, nan, 0}, {0, 0, 0}, 0, 0, 2},
        {"pre-rotation of no angle", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 4, 0, 2},
        {"post-rotation of no angle", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 8, 0, 2},
    };
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    std::vector<MV1_BASE_FRAME> frames(count);
    for (int i = 0; i < count; i++) {
        frames[i].Scale = cases[i].Scale;
        frames[i].Rotate = cases[i].Rotate;
        frames[i].Translate = cases[i].Translate;
        frames[i].Flag = cases[i].Flag;
    }
    MV1_BASE_MODEL base = {};
    base.Frame = frames.data();
    base.FrameNum = count;
    MV1_SetupFrameBaseMatrices(&base);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(frames[i].LocalScaled, cases[i].Scaled);
        EXPECT_EQ(frames[i].LocalKind, cases[i].Kind);
        EXPECT_EQ(std::memcmp(&frames[i].FrameToModelMatrix, &frames[i].LocalMatrix, sizeof frames[i].LocalMatrix), 0);
    }
}

VEC3 Transformed(const MATRIX4X4CT_F& m, const VEC3& p)
{
    VEC3 out;
    Matrix4X4CTF_TransformVector(&out, &p, &m);
    return out;
}

void ExpectNearVec3(const VEC3& a, const VEC3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A local matrix from an animation's parts: no flags and no pre- or post-rotation is the identity whatever the
// parts hold; the first quaternion form wins over the second; a pre-rotation applies the angles without their
// flag; the scale acts on a point before the rotation, and the translation is not scaled.
TEST_F(FrameLocalMatrices, LocalMatricesOfAnimationParts)
{
    const VEC3 move = {5, 6, 7}, scale = {2, 1, 1}, quarterZ = {0, 0, 1.5707964f}, none = {0, 0, 0};
    const VEC4 q = {0.1f, 0.2f, 0.3f, 0.9273618f};
    MATRIX4X4CT_F m, formA, alone, flagged;
    MV1_BuildLocalMatrix(&m, 0, &move, &scale, 0, nullptr, &quarterZ, nullptr, &q);
    MATRIX4X4CT_F identity;
    Matrix4X4CTF_Identity(&identity);
    EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
    MV1_BuildLocalMatrix(&m, MV1_ANIMVALUE_QUATERNION_X | MV1_ANIMVALUE_QUATERNION_VMD, &move, &scale, 0, nullptr,
                         &quarterZ, nullptr, &q);
    MV1_BuildLocalMatrix(&formA, MV1_ANIMVALUE_QUATERNION_X, &move, &scale, 0, nullptr, &quarterZ, nullptr, &q);
    EXPECT_EQ(std::memcmp(&m, &formA, sizeof m), 0);
    MV1_BuildLocalMatrix(&alone, 0, &move, &scale, 0, &none, &quarterZ, nullptr, &q);
    MV1_BuildLocalMatrix(&flagged, MV1_ANIMVALUE_ROTATE, &move, &scale, 0, nullptr, &quarterZ, nullptr, &q);
    ExpectNearVec3(Transformed(alone, VEC3{1, 0, 0}), Transformed(flagged, VEC3{1, 0, 0}));
    ExpectNearVec3(Transformed(alone, VEC3{1, 0, 0}), VEC3{0, 1, 0});
    MV1_BuildLocalMatrix(&m, MV1_ANIMVALUE_SCALE | MV1_ANIMVALUE_ROTATE | MV1_ANIMVALUE_TRANSLATE, &move, &scale, 0,
                         nullptr, &quarterZ, nullptr, &q);
    ExpectNearVec3(Transformed(m, VEC3{1, 0, 0}), VEC3{5, 8, 7});
    ExpectNearVec3(Transformed(m, VEC3{0, 0, 0}), move);
}

// ---- Arithmetic of the 4x3 matrices, in both precisions.

// A matrix with a linear part far from the identity and a translation.
const MATRIX4X4CT_F FIRST = {{{0.5f, -2.0f, 0.25f, 3.0f}, {1.5f, 0.75f, -1.0f, -4.0f}, {-0.5f, 2.5f, 2.0f, 0.5f}}};
const MATRIX4X4CT_F SECOND = {{{0.0f, 1.0f, 2.0f, -1.0f}, {-3.0f, 0.5f, 1.0f, 2.0f}, {1.0f, 1.0f, -0.25f, 6.0f}}};

class MatrixArithmetic : public testing::TestWithParam<int> {
protected:
    void SetUp() override { ModelMatrixState.UseDoublePrecision = GetParam(); }
    void TearDown() override { ModelMatrixState.UseDoublePrecision = 0; }
    static MATRIX4X4CT Of(const MATRIX4X4CT_F& f)
    {
        MATRIX4X4CT m;
        Matrix4X4CT_SetFromF(&m, &f);
        return m;
    }
    static MATRIX4X4CT_F AsF(const MATRIX4X4CT& m)
    {
        MATRIX4X4CT_F f;
        Matrix4X4CT_GetAsF(&f, &m);
        return f;
    }
};

void ExpectSameElements(const MATRIX4X4CT_F& a, const MATRIX4X4CT_F& b, const char* what)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(a.m[r][c], b.m[r][c]) << what << " row " << r << " column " << c;
}

MAT4D Transposed(const MAT4D& m)
{
    MAT4D out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.m[r][c] = m.m[c][r];
    return out;
}

// A frame's parts compose as scale, pre-rotation, rotation, the undoing of the post-rotation (all in the frame's
// order), the extra rotation in x-y-z order and the move; an unknown order leaves out the three ordered turns.
TEST(FrameComposition, PartsComposeInTheirOrderAndThePostRotationIsUndone)
{
    const VEC3 scale = {2.0f, 0.5f, 1.5f};
    const VEC3 pre = {0.2f, -0.6f, 0.4f};
    const VEC3 rotate = {0.3f, 0.5f, 0.7f};
    const VEC3 post = {-0.8f, 0.1f, 0.35f};
    const VEC3 extra = {0.25f, -0.15f, 0.6f};
    const VEC3 translate = {1.0f, 2.0f, 3.0f};
    struct Case {
        int Order;
        bool Pre, Post, Extra;
    };
    std::vector<Case> cases;
    for (int order = 0; order < 6; order++) {
        cases.push_back({order, true, true, false});
        cases.push_back({order, false, true, true});
        cases.push_back({order, true, false, false});
    }
    cases.push_back({6, true, true, true});
    cases.push_back({-1, true, true, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.Order << " pre " << c.Pre << " post " << c.Post);
        MAT4 out;
        EXPECT_EQ(MV1_ComposeFrameMatrix(c.Pre ? &pre : nullptr, &rotate, c.Post ? &post : nullptr, &scale, &translate,
                                         c.Extra ? &extra : nullptr, &out, c.Order),
                  0);
        MAT4D expected = Scaling(scale);
        bool known = c.Order >= 0 && c.Order < 6;
        if (known && c.Pre) expected = Multiply(expected, Rotation(ORDERS[c.Order], pre));
        if (known) expected = Multiply(expected, Rotation(ORDERS[c.Order], rotate));
        // A turn's inverse is its transpose.
        if (known && c.Post) expected = Multiply(expected, Transposed(Rotation(ORDERS[c.Order], post)));
        if (c.Extra) expected = Multiply(expected, Rotation("XYZ", extra));
        expected = Multiply(expected, Translation(translate.x, translate.y, translate.z));
        ExpectNearMatrix(ToDouble(out), expected, 1e-5);
    }
}

// The product applies the first operand to a point, then the second; the translation-only product ignores the
// first operand's linear part; a direction is moved by the linear part alone.
TEST_P(MatrixArithmetic, ProductsAndTransformsActOnPointsAsComposedMaps)
{
    const MATRIX4X4CT first = Of(FIRST), second = Of(SECOND);
    MATRIX4X4CT product;
    Matrix4X4CT_Mult(&product, &first, &second);
    MATRIX4X4CT productF1;
    Matrix4X4CT_MultF1(&productF1, &FIRST, &second);
    ExpectSameElements(AsF(productF1), AsF(product), "float first operand");
    for (const VEC3& p : {VEC3{0, 0, 0}, VEC3{1, -2, 3}, VEC3{-0.5f, 4, 0.25f}}) {
        VEC3 once, twice, direct;
        Matrix4X4CT_TransformVector(&once, &p, &first);
        Matrix4X4CT_TransformVector(&twice, &once, &second);
        Matrix4X4CT_TransformVector(&direct, &p, &product);
        ExpectNearVec3(direct, twice);
        // A direction: the point's image less the image of the origin, by rows of the linear part.
        VEC3 normal;
        Matrix4X4CT_TransformNormal(&normal, &p, &first);
        const float(*f)[4] = FIRST.m;
        ExpectNearVec3(normal, VEC3{f[0][0] * p.x + f[0][1] * p.y + f[0][2] * p.z,
                                    f[1][0] * p.x + f[1][1] * p.y + f[1][2] * p.z,
                                    f[2][0] * p.x + f[2][1] * p.y + f[2][2] * p.z});
    }
    MATRIX4X4CT_F translation;
    Matrix4X4CTF_Translate(&translation, FIRST.m[0][3], FIRST.m[1][3], FIRST.m[2][3]);
    MATRIX4X4CT viaTranslate, viaProduct;
    Matrix4X4CT_MultTranslate(&viaTranslate, &FIRST, &second);
    Matrix4X4CT_MultF1(&viaProduct, &translation, &second);
    ExpectSameElements(AsF(viaTranslate), AsF(viaProduct), "translation only");
}

TEST_P(MatrixArithmetic, ElementwiseOperationsScaleAndAccumulate)
{
    const MATRIX4X4CT second = Of(SECOND);
    MATRIX4X4CT m = Of(FIRST);
    Matrix4X4CT_SetScaled(&m, &second, 0.0f);
    ExpectSameElements(AsF(m), MATRIX4X4CT_F{}, "weight 0 gives zeros, not the identity");
    Matrix4X4CT_AddScaled(&m, &second, 0.5f);
    Matrix4X4CT_AddScaled(&m, &second, 0.25f);
    MATRIX4X4CT_F expected;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) expected.m[r][c] = SECOND.m[r][c] * 0.75f;
    ExpectSameElements(AsF(m), expected, "accumulated weights");

    // The float-only forms of the animation blend: a weight of 1 adds the plain difference.
    MATRIX4X4CT_F scaled = FIRST, plain = FIRST, sum = FIRST;
    Matrix4X4CTF_AddScaledDiff(&scaled, &SECOND, &FIRST, 1.0f);
    Matrix4X4CTF_AddDiff(&plain, &SECOND, &FIRST);
    ExpectSameElements(scaled, plain, "weight 1");
    Matrix4X4CTF_Add(&sum, &SECOND);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) expected.m[r][c] = FIRST.m[r][c] + SECOND.m[r][c];
    ExpectSameElements(sum, expected, "sum");
}

INSTANTIATE_TEST_SUITE_P(Precision, MatrixArithmetic, testing::Values(0, 1));

// Far from the origin only the double form keeps the frames' small offsets.
INSTANTIATE_TEST_SUITE_P(Precision, FrameMatrices,
                         testing::Values(PrecisionCase{0, 0.0, 1e-4}, PrecisionCase{1, 0.0, 1e-4},
                                         PrecisionCase{1, 1.0e7, 1e-4}));

} // namespace

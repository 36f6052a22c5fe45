// Frame matrices of model instances against plain 4x4 products, in float and
// double precision, for every rotation order of a frame's parts; a flat
// frame's inverse.
#include "HvModelTestSupport.h"

#include <cstring>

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

// Far from the origin only the double form keeps the frames' small offsets.
INSTANTIATE_TEST_SUITE_P(Precision, FrameMatrices,
                         testing::Values(PrecisionCase{0, 0.0, 1e-4}, PrecisionCase{1, 0.0, 1e-4},
                                         PrecisionCase{1, 1.0e7, 1e-4}));

} // namespace

// Vectors, matrices and hit tests as an application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

TEST(MathHeader, VectorsMatricesAndHits)
{
    VEC3 z = Vec3GetCross(Vec3Make(1, 0, 0), Vec3Make(0, 1, 0));
    EXPECT_FLOAT_EQ(0.0f, z.x);
    EXPECT_FLOAT_EQ(0.0f, z.y);
    EXPECT_FLOAT_EQ(1.0f, z.z);
    EXPECT_FLOAT_EQ(5.0f, Vec3GetLength(Vec3Make(3, 4, 0)));

    // A point moved by a translation and back by its inverse.
    MAT4 move, back;
    EXPECT_EQ(0, Mat4TranslationOut(&move, 2, -3, 4));
    EXPECT_EQ(0, Mat4InverseOut(&back, &move));
    VEC3 p = Vec3Make(1, 1, 1), moved, restored;
    EXPECT_EQ(0, Vec3TransformOut(&moved, &p, &move));
    EXPECT_FLOAT_EQ(-2.0f, moved.y);
    EXPECT_EQ(0, Vec3TransformOut(&restored, &moved, &back));
    EXPECT_NEAR(1.0f, restored.x, 1e-6f);
    EXPECT_NEAR(1.0f, restored.y, 1e-6f);
    EXPECT_NEAR(1.0f, restored.z, 1e-6f);

    EXPECT_EQ(1, HitCheck_SphereSphere(Vec3Make(0, 0, 0), 1.0f, Vec3Make(1.5f, 0, 0), 1.0f));
    EXPECT_EQ(0, HitCheck_SphereSphere(Vec3Make(0, 0, 0), 1.0f, Vec3Make(2.5f, 0, 0), 1.0f));
}

} // namespace

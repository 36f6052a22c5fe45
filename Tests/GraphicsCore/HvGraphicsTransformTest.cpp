// Transforms: each matrix setter flushes, stores both precisions, recomposes
// and pushes the float copy in that order; the composition, billboard, frustum
// and projection rebuild; the direct pushes and the 2D matrix.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cmath>

using namespace Harvo;
using HarvoTest::CallNames;
using HarvoTest::Calls;
using HarvoTest::LastMatrix;

namespace {

using Strings = std::vector<std::string>;

// The offsets land in row 3, so Translation(4, 5, 6) has m[3][0] == 4. Matrices here act on row
// vectors, and a product applies its left factor first.
MAT4D Translation(double x, double y, double z)
{
    MAT4D m;
    Mat4TranslationOutD(&m, x, y, z);
    return m;
}

MAT4D Product(const MAT4D& a, const MAT4D& b)
{
    MAT4D out;
    Mat4MultiplyOutD(&out, &a, &b);
    return out;
}

// A tolerance of 0 demands equal elements; the tests use it where a matrix must be stored or kept
// unchanged.
void ExpectNear(const MAT4D& a, const MAT4D& b, double tolerance)
{
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
    }
}

// The double is narrowed before comparing, since the float copy can hold no more than that.
void ExpectFloatCopy(const MAT4& f, const MAT4D& d)
{
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(f.m[i][j], static_cast<float>(d.m[i][j]));
    }
}

class Transforms : public HarvoTest::RecordingBackEnd {};

} // namespace

TEST_F(Transforms, SettersFlushThenPushTheirMatrixEvenWhenUnchanged)
{
    struct CASE {
        const char* Name;
        int (*Set)(const MAT4D*);
        const char* Dispatcher;
        // The view and viewport rows point at the same flag, ViewApplied, so either setter marks
        // it.
        int* Flag;
        const MAT4D* Stored;
        const MAT4* StoredF;
    };
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    const CASE cases[] = {
        {"world", Graphics_SetWorldMatrixD, "SetWorldMatrix", &t.WorldApplied, &t.WorldMatrixD, &t.WorldMatrix},
        {"view", Graphics_SetViewMatrixD, "SetViewMatrix", &t.ViewApplied, &t.ViewMatrixD, &t.ViewMatrix},
        {"viewport", Graphics_SetViewportMatrixD, "SetViewportMatrix", &t.ViewApplied, &t.ViewportMatrixD,
         &t.ViewportMatrix},
    };
    MAT4D m = Translation(1.5, -2.0, 3.25);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second pass sets the same matrix again and must give the same calls: the setters do
        // not skip an unchanged matrix.
        for (int pass = 0; pass < 2; pass++) {
            Calls.clear();
            *c.Flag = 0;
            EXPECT_EQ(c.Set(&m), 0);
            EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", c.Dispatcher}));
            EXPECT_EQ(*c.Flag, 1);
            ExpectNear(*c.Stored, m, 0);
            ExpectFloatCopy(*c.StoredF, m);
            EXPECT_EQ(LastMatrix[c.Dispatcher].m[3][2], 3.25f);
        }
    }
}

TEST_F(Transforms, OffTheHardwarePathMatricesAreComposedButNotPushed)
{
    // Drawing into a user buffer takes the setters off the hardware path. The batch is still
    // flushed and the product still composed, but without a push WorldApplied has to stay 0.
    GraphicsState.DrawToUserScreenBuffer = 1;
    TransformState.WorldApplied = 0;
    MAT4D m = Translation(4, 5, 6);
    Graphics_SetWorldMatrixD(&m);
    EXPECT_EQ(CallNames(), Strings{"FlushVertexBatch"});
    EXPECT_EQ(TransformState.WorldApplied, 0);
    EXPECT_EQ(TransformState.ComposedD.m[3][0], 4.0);
}

TEST_F(Transforms, CompositionBillboardAndFloatForms)
{
    MAT4D world = Translation(1, 2, 3), view, projection, viewport;
    Mat4RotationYOutD(&view, 0.5);
    // The offset of 7 gives the view a translation, which the billboard matrix checked below must
    // not carry over.
    view.m[3][0] = 7;
    Mat4PerspectiveLHOutD(&projection, 1.0, 1.0, 100.0, 0.75);
    Mat4ViewportOutD(&viewport, 320, 240, 640, 480);
    Graphics_SetWorldMatrixD(&world);
    MAT4 viewF;
    Mat4DToMat4Out(&viewF, &view);
    Graphics_SetViewMatrix(&viewF);
    Graphics_SetProjectionMatrixD(&projection);
    Graphics_SetViewportMatrixD(&viewport);

    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    // The view came in as floats: the stored double copy is the float one widened.
    ExpectNear(t.ViewMatrixD, view, 1e-6);
    // The expected products start from the stored view, not the local one. Passing through float
    // has already rounded the rotation terms, an error far above the 1e-12 allowed for WorldView.
    const MAT4D& storedView = t.ViewMatrixD;
    ExpectNear(t.ComposedD, Product(Product(Product(world, storedView), projection), viewport), 1e-9);
    ExpectNear(t.WorldView, Product(world, storedView), 1e-12);
    ExpectFloatCopy(t.Composed, t.ComposedD);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // The billboard is the transpose of the view's 3x3 rotation part, which undoes that
            // rotation; row 3 and column 3 are all 0, even the corner element.
            double expected = i < 3 && j < 3 ? t.ViewMatrixD.m[j][i] : 0.0;
            EXPECT_EQ(t.BillboardD.m[i][j], expected) << i << "," << j;
        }
    }
    MAT4 back;
    Graphics_GetViewMatrix(&back);
    EXPECT_FLOAT_EQ(back.m[3][0], 7.0f);
}

// The corners are the draw area's pixels unprojected; every plane faces inward.
TEST_F(Transforms, FrustumFollowsTheDrawAreaAndFacesInward)
{
    SetDrawClipRect(0, 0, 640, 480);
    Graphics_ResetCameraForDrawScreen();
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    VEC3D nearTopLeft = t.FrustumCorners[0][0][0];
    // The screen camera maps z = 0 one to one: the near plane lies in front of it, centred on the screen.
    VEC3D centre = Vec3ScaleD(Vec3AddD(t.FrustumCorners[1][0][0], t.FrustumCorners[1][1][1]), 0.5);
    EXPECT_NEAR(centre.x, 320.0, 1e-3);
    EXPECT_NEAR(centre.y, 240.0, 1e-3);
    // The first corner must lie left of the centre, which also rules out a frustum collapsed to
    // one point.
    EXPECT_LT(nearTopLeft.x, 320.0);
    VEC3D inside = {320.0, 240.0, 0.0};
    for (int i = 0; i < 6; i++) {
        const VEC4D& p = t.FrustumPlanes[i];
        // The plane value x*px + y*py + z*pz + w is positive on the inner side. A single reversed
        // normal would make it negative for this point in mid-screen.
        EXPECT_GT(p.x * inside.x + p.y * inside.y + p.z * inside.z + p.w, 0.0) << "plane " << i;
    }
}

TEST_F(Transforms, EmptyDrawAreaZeroesTheFrustumAndASingularMatrixGivesMinusOne)
{
    // Left and right are both 5, so the area has height but no width. Setting the world matrix
    // then rebuilds the frustum with that area, and the results are zeros.
    SetDrawClipRect(5, 5, 5, 100);
    MAT4D identity;
    Mat4IdentityOutD(&identity);
    Graphics_SetWorldMatrixD(&identity);
    EXPECT_EQ(TransformState.FrustumCorners[1][1][1].x, 0.0);
    EXPECT_EQ(TransformState.FrustumPlanes[5].w, 0.0);

    // A proper area comes back first, so that the -1 values below can come only from the singular
    // matrix.
    SetDrawClipRect(0, 0, 640, 480);
    MAT4D zero = {};
    // A zero viewport factor makes the whole product zero, which has no inverse to unproject the
    // corners with. Corners and planes are then -1, distinct from the zeros of an empty area.
    Graphics_SetViewportMatrixD(&zero);
    EXPECT_EQ(TransformState.FrustumCorners[0][1][0].y, -1.0);
    EXPECT_EQ(TransformState.FrustumPlanes[2].x, -1.0);
    EXPECT_EQ(TransformState.ComposedInverseValid, 0);
}

TEST_F(Transforms, FarDepthNegativeRebuildsOnlyOnChange)
{
    Graphics_ResetCameraForDrawScreen();
    VEC3D farCorner = TransformState.FrustumCorners[1][0][0];
    Calls.clear();
    EXPECT_EQ(SetFrustumFarDepthNegative(0), 0);
    EXPECT_EQ(TransformState.FrustumCorners[1][0][0].z, farCorner.z);
    // Any non-zero argument counts as on: 5 reads back as 1. The far corner moves, yet no platform
    // call is recorded, not even a flush.
    EXPECT_EQ(SetFrustumFarDepthNegative(5), 0);
    EXPECT_EQ(GetFrustumFarDepthNegative(), 1);
    EXPECT_NE(TransformState.FrustumCorners[1][0][0].z, farCorner.z);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(Transforms, ProjectionSetterFlushesTwiceAndRefreshesTheBackEnd)
{
    // Set beforehand so that the 0 checked below proves the setter cleared it.
    GraphicsDrawState.Projection2DApplied = 1;
    MAT4D m = Translation(0, 0, 1);
    Graphics_SetProjectionMatrixD(&m);
    EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", "FlushVertexBatch", "RefreshProjectionMatrix"}));
    EXPECT_EQ(GraphicsDrawState.Projection2DApplied, 0);
    EXPECT_EQ(TransformState.ProjectionApplied, 1);
}

TEST_F(Transforms, RebuildUsesTheDrawAspectExceptForAUserMatrixAndKeepsARefusedOne)
{
    // Height over width is 400 / 800 = 0.5, the factor that scales the x axis of the projection.
    GraphicsDrawState.DrawTargetWidth = 800;
    GraphicsDrawState.DrawTargetHeight = 400;
    UsePerspectiveCameraD(1.0);
    // The angle of 1.0 is halved to 0.5 radians: cot is about 1.8305, so m[1][1] is 1.8305 and
    // m[0][0] about 0.9152.
    double cot = 1.0 / std::tan(0.5);
    EXPECT_NEAR(TransformState.ProjectionMatrixD.m[0][0], 0.5 * cot, 1e-12);
    EXPECT_NEAR(TransformState.ProjectionMatrixD.m[1][1], cot, 1e-12);

    UseOrthographicCameraD(2.0);
    // A view height of 2 at this aspect is 4 wide, and 2 / 4 = 0.5.
    EXPECT_NEAR(TransformState.ProjectionMatrixD.m[0][0], 0.5, 1e-12);

    MAT4D user = Translation(9, 8, 7);
    UseCustomProjectionD(user);
    // Both a new target width and a new pixel aspect would alter a computed projection; the user's
    // matrix must come through exactly as given.
    GraphicsDrawState.DrawTargetWidth = 100;
    SetCameraPixelAspectD(3.0);
    ExpectNear(TransformState.ProjectionMatrixD, user, 0);

    UsePerspectiveCameraD(1.0);
    MAT4D before = TransformState.ProjectionMatrixD;
    // With near and far only 0.00001 apart no new projection is made, and the previous one stays
    // in force.
    SetCameraClipRangeD(50.0, 50.00001);
    ExpectNear(TransformState.ProjectionMatrixD, before, 0);

    // A draw screen without a width has no aspect: the rebuild keeps the projection instead of dividing by 0.
    SetCameraClipRangeD(10.0, 1000.0);
    // Taken after the usable clip range is back, so the check below depends on the missing width
    // alone. The angle of 0.8 differs from the earlier 1.0, so a rebuild would show.
    before = TransformState.ProjectionMatrixD;
    GraphicsDrawState.DrawTargetWidth = 0;
    UsePerspectiveCameraD(0.8);
    ExpectNear(TransformState.ProjectionMatrixD, before, 0);
    GraphicsDrawState.DrawTargetWidth = 800;
}

TEST_F(Transforms, DirectPushesLeaveTheStoredMatricesStale)
{
    MAT4 m;
    Mat4TranslationOut(&m, 1, 2, 3);
    // All three flags start at 1, so the zeros below show that the direct pushes cleared them. A
    // direct push leaves the stored matrix out of step with the device, and the cleared flags
    // record that.
    TransformState.Matrices3DApplied = 1;
    TransformState.WorldApplied = 1;
    TransformState.TextureTransformApplied = 1;
    Graphics_SetWorldMatrixDirect(&m);
    EXPECT_EQ(TransformState.WorldApplied, 0);
    EXPECT_EQ(TransformState.Matrices3DApplied, 0);
    EXPECT_EQ(TransformState.WorldMatrixD.m[3][0], 0.0) << "a direct push is not stored";
    Graphics_SetTextureTransformDirect(1, &m, 2);
    EXPECT_EQ(TransformState.TextureTransformApplied, 0);
    // The exact list also shows that direct pushes do not flush the vertex batch, unlike the
    // storing setters.
    EXPECT_EQ(Calls, (Strings{"SetWorldMatrix(M)", "SetTextureTransformMatrix(1,M,2)"}));
}

TEST_F(Transforms, TwoDMatrixOnAndOff)
{
    GraphicsDrawState.Projection2DApplied = 1;
    MAT4D m = Translation(10, 20, 0);
    Graphics_Set2DMatrixD(&m);
    EXPECT_EQ(GraphicsDrawState.User2DMatrixEnabled, 1);
    EXPECT_EQ(GraphicsDrawState.Projection2DApplied, 0);
    EXPECT_EQ(TransformState.User2DMatrix.m[3][1], 20.0f);
    // Raised again because switching the matrix on has already cleared it; switching off must
    // clear it too.
    GraphicsDrawState.Projection2DApplied = 1;
    Graphics_Reset2DMatrix();
    EXPECT_EQ(GraphicsDrawState.User2DMatrixEnabled, 0);
    EXPECT_EQ(GraphicsDrawState.Projection2DApplied, 0);
    EXPECT_EQ(TransformState.User2DMatrixD.m[3][1], 0.0);
    // One flush for each switch and no matrix push: here the change shows only in the state and
    // the cleared flag.
    EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", "FlushVertexBatch"}));
}

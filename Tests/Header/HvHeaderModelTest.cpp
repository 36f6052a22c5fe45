// Models as an application reaches them before any file reader exists: the
// loader road through application loaders, refused handles, and the checks of
// the load settings and the physics name filter.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Harvo;

// DecliningLoader counts its calls here, since a plain function pointer can carry no state of its
// own. A test that reads the counter must set it to 0 first.
int LoaderCalls = 0;

// Answers -1 to turn the image down, so the load as a whole must fail while the counter still
// proves that the loader was asked.
int DecliningLoader(const MV1_LOAD_PARAM*)
{
    LoaderCalls++;
    return -1;
}

// Reports failure for any companion file and leaves the output pointer and size unwritten, so a
// caller may not use them after the -1.
int ReadNothing(const char*, void**, int*, void*)
{
    return -1;
}

// ReadNothing hands out no memory, so there is nothing to free and success is the only answer
// needed.
int ReleaseNothing(void*, void*)
{
    return 0;
}

// The same bytes are loaded twice, once with the loader registered and once after its removal. The
// counter goes from 0 to 1 on the first load and must stay at 1 on the second, which shows that
// removal takes effect.
TEST(ModelHeader, ImagesGoToTheApplicationsLoadersAndFailedLoadsLeaveNoModel)
{
    // As this is an array, sizeof gives 21: the 20 characters and the terminating zero. A pointer
    // in its place would give the size of the pointer.
    const char image[] = "no model of any kind";
    LoaderCalls = 0;
    // An assertion stops the test here, because the call counts below mean nothing if the loader
    // was never registered.
    ASSERT_EQ(0, MV1AddModelLoaderFunction(DecliningLoader));
    EXPECT_EQ(-1, MV1LoadModelFromImage(image, sizeof image, ReadNothing, ReleaseNothing, nullptr));
    EXPECT_EQ(1, LoaderCalls);
    // A loader left registered would raise the count on the next load and would also be asked by
    // later tests in the same process.
    EXPECT_EQ(0, MV1RemoveModelLoaderFunction(DecliningLoader));
    EXPECT_EQ(-1, MV1LoadModelFromImage(image, sizeof image));
    EXPECT_EQ(1, LoaderCalls);

    // Files are not offered to the application's loaders.
    const std::wstring missing = HarvoHeaderTest::Folder() + L"missing.mv1";
    EXPECT_EQ(-1, MV1LoadModelFromFileW(missing.c_str()));
    EXPECT_EQ(-1, MV1LoadModelFromFile("missing.mv1"));
    // The length 11 ends the name right after missing.mv1, so the words behind it must not become
    // part of the file name.
    EXPECT_EQ(-1, MV1LoadModelFromFileLen("missing.mv1 and more", 11));
    EXPECT_EQ(1, LoaderCalls);
}

// The same handles go through copying, deleting, writing, drawing and texture calls, so each of
// these has to check the handle before it does any work. Calls that take no model handle follow
// after the loop.
TEST(ModelHeader, HandlesThatNameNoModelAreRefused)
{
    // The value 7 marks both vectors as untouched. A refused bounds query must not write to them,
    // which is checked after the loop.
    VEC3 max = {7, 7, 7}, min = {7, 7, 7};
    // The three values cover a negative number, zero and the largest positive int, so a check of
    // the sign alone would not pass.
    for (int handle : {-1, 0, 0x7fffffff}) {
        // Adds the handle to any failure message inside the loop; otherwise one could not tell
        // which of the three values failed.
        SCOPED_TRACE(handle);
        EXPECT_EQ(-1, MV1CopyModel(handle));
        EXPECT_EQ(-1, MV1CloneModel(handle));
        EXPECT_EQ(-1, MV1GetBaseHandleOfModel(handle));
        EXPECT_EQ(-1, MV1DeleteModelHandle(handle));
        EXPECT_EQ(-1, MV1GetModelBounds(handle, &max, &min));
        EXPECT_EQ(-1, MV1GetBaseMaterialNormalTexIndex(handle, 0));
        EXPECT_EQ(-1, MV1AttachAnimSet(handle, 0));
        EXPECT_EQ(-1, MV1DetachAnimSet(handle, 0));
        EXPECT_EQ(-1, MV1WriteMV1File(handle, "never.mv1"));
        // The length is that of the whole name: 9 characters for never.mv1, and 7 for never.x
        // further down.
        EXPECT_EQ(-1, MV1WriteMV1FileLen(handle, "never.mv1", 9));
        EXPECT_EQ(-1, MV1WriteMV1FileW(handle, L"never.mv1"));
        EXPECT_EQ(-1, MV1WriteXFile(handle, "never.x"));
        EXPECT_EQ(-1, MV1WriteXFileLen(handle, "never.x", 7));
        EXPECT_EQ(-1, MV1WriteXFileW(handle, L"never.x"));
        EXPECT_EQ(-1, MV1RenderModel(handle));
        EXPECT_EQ(-1, MV1RenderFrame(handle, 0));
        EXPECT_EQ(-1, MV1RenderMesh(handle, 0));
        EXPECT_EQ(-1, MV1RenderTriangleList(handle, 0));
        EXPECT_EQ(-1, MV1RenderModelDebug(handle, 0xffffff, 1, 1.0f, 1, 1));
        EXPECT_EQ(-1, MV1AddModelBaseTexture(handle, L"t", L"t.bmp", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0.1f, 0, 0,
                                             0));
        EXPECT_EQ(-1, MV1DeleteModelBaseTexture(handle, 0));
    }
    EXPECT_EQ(-1, MV1LoadTextureGraph(nullptr));
    EXPECT_EQ(-1, MV1LoadTextureGraphLen(nullptr, 0));
    EXPECT_EQ(-1, MV1LoadTextureGraphW(nullptr, 0, 0));
    EXPECT_EQ(-1, MV1SetSemiTransDrawFilter(3));
    // One component of each vector is sampled, the first of max and the last of min, to show that
    // the refused query wrote to neither.
    EXPECT_FLOAT_EQ(7.0f, max.x);
    EXPECT_FLOAT_EQ(7.0f, min.z);
    // Deleting everything succeeds even when there is nothing to delete, unlike deleting a single
    // handle that names no model.
    EXPECT_EQ(0, MV1DeleteAllModels());
    EXPECT_EQ(0, MV1DeleteAllModelBases());
    // The precision of model matrices is chosen before the library starts.
    EXPECT_EQ(-1, SetUseDoublePrecision(1));
}

// Getters that return a struct have no error code, so the refusal shows in the contents: colours
// hold -1, vectors and the rotation matrix hold zeros, and the world and transform matrices are
// the identity. Code that relies on these fallbacks breaks if one kind is changed into another.
TEST(ModelHeader, ModelStateTransformHitAndPhysicsCallsRefuseHandlesThatNameNoModel)
{
    const int bad = -1;
    const FLOAT_COLOR one = {1, 1, 1, 1};
    for (FLOAT_COLOR c : {MV1GetModelAmbientScale(bad), MV1GetModelDiffuseScale(bad), MV1GetModelEmissiveScale(bad),
                          MV1GetModelSpecularScale(bad)}) {
        EXPECT_EQ(-1.0f, c.r);
    }
    EXPECT_EQ(-1.0f, MV1GetModelOpacity(bad));
    EXPECT_EQ(-1, MV1IsModelVisible(bad));
    EXPECT_EQ(-1, MV1IsModelSemiTrans(bad));
    EXPECT_EQ(-1, MV1SetModelAmbientScale(bad, one));
    EXPECT_EQ(-1, MV1SetModelDiffuseScale(bad, one));
    EXPECT_EQ(-1, MV1SetModelEmissiveScale(bad, one));
    EXPECT_EQ(-1, MV1SetModelSpecularScale(bad, one));
    EXPECT_EQ(-1, MV1SetModelOpacity(bad, 1));
    EXPECT_EQ(-1, MV1SetModelVisibility(bad, 1));
    // This mode belongs to the library and not to a model, so it takes no handle and succeeds
    // among the refusals.
    EXPECT_EQ(0, MV1SetDrawShaderMode(0));

    const VEC3 v = {1, 2, 3};
    MAT4 identity = {};
    MAT4D identityD = {};
    // Both matrices start as all zeros, so setting the four diagonal elements to 1 makes each an
    // identity. The comma joins the two assignments into one loop body.
    for (int i = 0; i < 4; i++) identity.m[i][i] = 1, identityD.m[i][i] = 1;
    EXPECT_EQ(0.0f, MV1GetModelPosition(bad).x);
    EXPECT_EQ(0.0, MV1GetModelPositionD(bad).x);
    EXPECT_EQ(0.0f, MV1GetModelRotationXYZ(bad).x);
    // A zero at [0][0] tells this fallback apart from the identity that the world and transform
    // matrices give below.
    EXPECT_EQ(0.0f, MV1GetModelRotationMatrix(bad).m[0][0]);
    EXPECT_EQ(0.0f, MV1GetModelAxisZ(bad).z);
    EXPECT_EQ(0.0f, MV1GetModelAxisY(bad).y);
    // The twist is a single float, so it can carry -1 as its refusal where the axis vectors answer
    // with zeros.
    EXPECT_EQ(-1.0f, MV1GetModelAxisTwist(bad));
    EXPECT_EQ(0.0f, MV1GetModelScale(bad).x);
    // The next four checks each read a different diagonal element, from [0][0] to [3][3], so
    // between them they cover the whole diagonal across the float and double forms.
    EXPECT_EQ(1.0f, MV1GetModelToWorldMatrix(bad).m[0][0]);
    EXPECT_EQ(1.0, MV1GetModelToWorldMatrixD(bad).m[1][1]);
    EXPECT_EQ(1.0f, MV1GetModelTransformMatrix(bad).m[2][2]);
    EXPECT_EQ(1.0, MV1GetModelTransformMatrixD(bad).m[3][3]);
    EXPECT_EQ(-1, MV1SetModelPosition(bad, v));
    EXPECT_EQ(-1, MV1SetModelPositionD(bad, VEC3D{1, 2, 3}));
    EXPECT_EQ(-1, MV1SetModelRotationXYZ(bad, v));
    EXPECT_EQ(-1, MV1SetModelRotationMatrix(bad, identity));
    EXPECT_EQ(-1, MV1SetModelRotationAxes(bad, v, v, 0));
    EXPECT_EQ(-1, MV1SetModelYawFromDirection(bad, v, 0));
    EXPECT_EQ(-1, MV1SetModelScale(bad, v));
    EXPECT_EQ(-1, MV1SetMatrix(bad, identity));
    EXPECT_EQ(-1, MV1SetMatrixD(bad, identityD));
    EXPECT_EQ(-1, MV1SetModelNoFrameRotation(bad, 1));
    EXPECT_EQ(-1, MV1SetModelRigidBodyFrameHold(bad, 1));
    // Gravity is a load setting without a handle, so a value other than zero is expected even
    // though no model exists.
    EXPECT_NE(0.0f, MV1GetLoadModelPhysicsWorldGravity());
    // Index 256 is one past the last that the matching setter accepts, 255, and the refusal shows
    // as -1 in the vector.
    EXPECT_EQ(-1.0f, MV1GetLoadModelAnimBakeGravity(256).x);

    EXPECT_EQ(-1, MV1SetupRefPoly(bad, -1, 1, 1));
    EXPECT_EQ(-1, MV1RefreshRefPoly(bad, -1, 1, 1));
    EXPECT_EQ(-1, MV1TerminateRefPoly(bad, -1, 1, 1));
    EXPECT_EQ(-1, MV1SetupHitInfo(bad));
    EXPECT_EQ(-1, MV1RefreshHitInfo(bad));
    EXPECT_EQ(-1, MV1TerminateHitInfo(bad));
    EXPECT_EQ(0, MV1HitCheckLine(bad, -1, v, VEC3{0, 0, 0}).Hit);
    // All four lists come from a refused handle, so each must be a valid empty list that can still
    // be read and freed.
    MV1_HIT_POLY_LIST lists[] = {MV1HitCheckLineAll(bad, -1, v, VEC3{0, 0, 0}), MV1HitCheckSphere(bad, -1, v, 1),
                                 MV1HitCheckCapsule(bad, -1, v, v, 1), MV1HitCheckTriangle(bad, -1, v, v, v)};
    for (MV1_HIT_POLY_LIST& list : lists) {
        EXPECT_EQ(0, list.Count);
        // Index 0 is already out of range in an empty list, so the answer has to be a polygon
        // marked as not hit.
        EXPECT_EQ(0, MV1GetHitResultPoly(list, 0).Hit);
        // Freeing takes the address of the list, hence the loop by reference, and it must succeed
        // when there is nothing to free.
        EXPECT_EQ(0, MV1FreeHitResult(&list));
    }

    EXPECT_EQ(-1, MV1StepPhysics(bad, 16));
    EXPECT_EQ(-1, MV1ResetPhysics(bad));
    EXPECT_EQ(-1, MV1SetModelGravity(bad, v));
    EXPECT_EQ(-1, MV1ResetFrameTextureTransform(bad, 0));
    EXPECT_EQ(-1, MV1ResetFrameUserLocalMatrix(bad, 0));
    EXPECT_EQ(-1, MV1ResetFrameUserWorldMatrix(bad, 0));
    EXPECT_EQ(-1, MV1RefreshVertexColorsFromMaterials(bad));
}

// One row of the settings table: the text shown on failure, the expected return value and the call
// itself. The call is stored and not made while the table is built, so the settings change only
// when the loop reaches the row.
struct SettingCase {
    const char* Name;
    int Result;
    std::function<int()> Call;
};

// Rows run from top to bottom and change settings shared by the whole library, so their order
// matters: filter names are added before the row that clears them. Each refused value sits beside
// an accepted one; for bones, 0, 8 and 54 pass while 7 and 55 fail.
TEST(ModelHeader, LoadSettingsRefuseValuesOutsideTheirRanges)
{
    const SettingCase cases[] = {
        {"recalculated normals", 0, [] { return MV1SetLoadModelRecalcNormals(1); }},
        {"smoothing angle", 0, [] { return MV1SetLoadModelSmoothingAngle(0.5f); }},
        {"ignored scaling", 0, [] { return MV1SetLoadModelIgnoreScaling(1); }},
        {"position merging", 0, [] { return MV1SetLoadModelPositionOptimize(1); }},
        {"degenerate polygons", 0, [] { return MV1SetLoadModelInsertDegeneratePolygons(1); }},
        {"physics mode", 0, [] { return MV1SetLoadModelUsePhysicsMode(2); }},
        {"physics gravity", 0, [] { return MV1SetLoadModelPhysicsWorldGravity(-9.8f); }},
        {"precision 9 stored as 5", 0, [] { return MV1SetLoadModelPhysicsPrecision(9); }},
        {"negative precision", -1, [] { return MV1SetLoadModelPhysicsPrecision(-1); }},
        {"double-rate baking", 0, [] { return MV1SetLoadModelVmdBakeDoubleRate(1); }},
        {"double-rate baking of 2", -1, [] { return MV1SetLoadModelVmdBakeDoubleRate(2); }},
        {"instanced drawing", 0, [] { return MV1SetLoadModelUseInstancedDraw(1); }},
        {"bones 0", 0, [] { return MV1SetLoadModelTriangleListMaxBones(0); }},
        {"bones 8", 0, [] { return MV1SetLoadModelTriangleListMaxBones(8); }},
        {"bones 54", 0, [] { return MV1SetLoadModelTriangleListMaxBones(54); }},
        {"bones 7", -1, [] { return MV1SetLoadModelTriangleListMaxBones(7); }},
        {"bones 55", -1, [] { return MV1SetLoadModelTriangleListMaxBones(55); }},
        {"texture loading", 0, [] { return MV1SetLoadModelTextureLoad(0); }},
        {"texture files kept", 0, [] { return MV1SetLoadModelReleaseTextureFiles(0); }},
        {"IK off", 0, [] { return MV1SetLoadModelIKOff(1); }},
        {"gravity 255", 0, [] { return MV1SetLoadModelAnimBakeGravity(255, VEC3{0, -1, 0}); }},
        {"gravity 256", -1, [] { return MV1SetLoadModelAnimBakeGravity(256, VEC3{0, -1, 0}); }},
        {"gravity -1", -1, [] { return MV1SetLoadModelAnimBakeGravity(-1, VEC3{0, -1, 0}); }},
        {"motion path", 0, [] { return MV1SetLoadModelAnimFilePath("C:\\motions\\dance.vmd"); }},
        {"motion path of a length", 0, [] { return MV1SetLoadModelAnimFilePathLen("C:\\motions\\walk.vmd trailing", 20); }},
        {"wide motion path", 0, [] { return MV1SetLoadModelAnimFilePathW(L"motions/run.vmd"); }},
        {"motion path off", 0, [] { return MV1SetLoadModelAnimFilePathW(nullptr); }},
        {"filter name", 0, [] { return MV1AddLoadPhysicsNameFilter("hair"); }},
        {"filter name of a length", 0, [] { return MV1AddLoadPhysicsNameFilterLen("skirt and more", 5); }},
        {"wide filter name", 0, [] { return MV1AddLoadPhysicsNameFilterW(L"sleeve"); }},
        {"empty filter name", -1, [] { return MV1AddLoadPhysicsNameFilterW(L""); }},
        {"filter mode 1", 0, [] { return MV1SetLoadPhysicsNameFilterMode(1); }},
        {"filter mode 2", -1, [] { return MV1SetLoadPhysicsNameFilterMode(2); }},
        {"filter cleared", 0, [] { return MV1ClearLoadPhysicsNameFilter(); }},
    };
    // A failed row is reported by name and the loop goes on, so the resets below are reached
    // whatever the rows return.
    for (const SettingCase& c : cases) EXPECT_EQ(c.Result, c.Call()) << c.Name;

    // Later tests load with the settings an application starts with.
    MV1SetLoadModelRecalcNormals(0);
    MV1SetLoadModelSmoothingAngle(1.5620697f);
    MV1SetLoadModelIgnoreScaling(0);
    MV1SetLoadModelPositionOptimize(0);
    MV1SetLoadModelInsertDegeneratePolygons(0);
    MV1SetLoadModelUsePhysicsMode(0);
    MV1SetLoadModelPhysicsPrecision(0);
    MV1SetLoadModelVmdBakeDoubleRate(0);
    MV1SetLoadModelUseInstancedDraw(0);
    MV1SetLoadModelTriangleListMaxBones(0);
    // Loading textures and releasing their files go back to 1, because the table switched both
    // off, while the flags around them go back to 0.
    MV1SetLoadModelTextureLoad(1);
    MV1SetLoadModelReleaseTextureFiles(1);
    MV1SetLoadModelIKOff(0);
    // Only the filter mode needs a reset here, since the last row of the table has already emptied
    // the list of names.
    MV1SetLoadPhysicsNameFilterMode(0);
}

} // namespace

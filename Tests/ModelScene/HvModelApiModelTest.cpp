// The model-level API: draw-state setters and getters (store, no-change
// returns without raising, clamps, the colour-scale switch) and the model
// transform (numeric and bit compares, the shared rotation record, the user
// matrix switch, the composed matrix and the load-time gravity settings).
#include "../Model/HvModelTestSupport.h"

#include "HvModel.h"

#include <cmath>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelApi : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
        ASSERT_NE(-1, Model);
    }

    // Whether the model's change space of the given kind was raised since the last ClearFlags.
    bool Raised(bool matrix)
    {
        MV1_INST_MODEL* model = Instance(Model);
        return ((matrix ? model->MatrixFlags : model->DrawStateFlags)[0] & 1) != 0;
    }
    void ClearFlags()
    {
        MV1_INST_MODEL* model = Instance(Model);
        memset(model->DrawStateFlags, 0, model->DrawStateFlagsSize);
        memset(model->MatrixFlags, 0, model->MatrixFlagsSize);
    }

    int Model = -1;
};

bool SameColor(FLOAT_COLOR a, FLOAT_COLOR b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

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
    const FLOAT_COLOR one = {1, 1, 1, 1}, half = {0.5f, 0.25f, 1, 0.75f}, bad = {-1, -1, -1, -1};
    MV1_INST_MODEL* model = Instance(Model);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(SameColor(one, c.Get(Model)));
        ClearFlags();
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
    const Case opacity[] = {{1.5f, 1.0f, false}, {0.25f, 0.25f, true}, {0.25f, 0.25f, false}, {-0.5f, 0.0f, true},
                            {2.0f, 1.0f, true}};
    for (const Case& c : opacity) {
        SCOPED_TRACE(c.Given);
        ClearFlags();
        EXPECT_EQ(0, MV1SetModelOpacity(Model, c.Given));
        EXPECT_EQ(c.Stored, MV1GetModelOpacity(Model));
        EXPECT_EQ(c.Raises, Raised(false));
    }
    const int visibility[][2] = {{2, 2}, {256, 0}, {1, 1}};
    for (const auto& v : visibility) {
        EXPECT_EQ(0, MV1SetModelVisibility(Model, v[0]));
        EXPECT_EQ(v[1], MV1IsModelVisible(Model));
    }
    EXPECT_EQ(-1.0f, MV1GetModelOpacity(-1));
    EXPECT_EQ(-1, MV1IsModelVisible(-1));
    EXPECT_EQ(-1, MV1SetModelOpacity(-1, 0.5f));
    EXPECT_EQ(-1, MV1SetModelVisibility(-1, 0));
    EXPECT_EQ(-1, MV1IsModelSemiTrans(-1));
}

TEST_F(ModelApi, SemiTransparencyIsAskedAnewAfterTheDiffuseAlphaOrOpacityChanges)
{
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetModelDiffuseScale(Model, FLOAT_COLOR{1, 1, 1, 0.5f}));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetModelDiffuseScale(Model, FLOAT_COLOR{1, 1, 1, 1}));
    EXPECT_EQ(0, MV1IsModelSemiTrans(Model));
    EXPECT_EQ(0, MV1SetModelOpacity(Model, 0.5f));
    EXPECT_EQ(1, MV1IsModelSemiTrans(Model));
}

TEST_F(ModelApi, PositionsCompareAsNumbersAndScalesAsBits)
{
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelPosition(Model, VEC3{-0.0f, 0, 0}));
    EXPECT_FALSE(Raised(true));
    EXPECT_EQ(0, MV1SetModelPositionD(Model, VEC3D{1.25, 2, 3}));
    EXPECT_TRUE(Raised(true));
    EXPECT_EQ(0, Instance(Model)->MatrixValid);
    EXPECT_EQ(1.25f, MV1GetModelPosition(Model).x);
    EXPECT_EQ(3.0, MV1GetModelPositionD(Model).z);

    MV1GetModelToWorldMatrix(Model);
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{1, 1, 1}));
    EXPECT_FALSE(Raised(true));
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{2, 1, -0.0f}));
    EXPECT_TRUE(Raised(true));
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelScale(Model, VEC3{2, 1, 0.0f}));
    EXPECT_TRUE(Raised(true)) << "-0.0 and 0.0 differ bit for bit";
    EXPECT_EQ(2.0f, MV1GetModelScale(Model).x);
}

TEST_F(ModelApi, RotationGettersReadTheirSliceOfTheSharedRecord)
{
    ASSERT_EQ(0, MV1SetModelRotationXYZ(Model, VEC3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(0.2f, MV1GetModelAxisZ(Model).y);
    EXPECT_EQ(0.0f, MV1GetModelAxisTwist(Model));
    EXPECT_EQ(0.3f, MV1GetModelRotationMatrix(Model).m[2][0]);

    MAT4 turn = Identity();
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    ASSERT_EQ(0, MV1SetModelRotationMatrix(Model, turn));
    EXPECT_EQ(1.0f, MV1GetModelRotationMatrix(Model).m[0][1]);
    ClearFlags();
    MAT4 moved = turn;
    moved.m[3][0] = 9;
    EXPECT_EQ(0, MV1SetModelRotationMatrix(Model, moved));
    EXPECT_FALSE(Raised(true)) << "only the rotation part is compared";
    EXPECT_EQ(0.0f, MV1GetModelRotationMatrix(Model).m[3][0]);

    ASSERT_EQ(0, MV1SetModelRotationAxes(Model, VEC3{0, 0, 2}, VEC3{1, 1, 0}, 0.5f));
    VEC3 y = MV1GetModelAxisY(Model);
    EXPECT_NEAR(std::sqrt(0.5f), y.x, 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), y.y, 1e-6f);
    EXPECT_EQ(1.0f, MV1GetModelAxisZ(Model).z);
    EXPECT_EQ(0.5f, MV1GetModelAxisTwist(Model));
    ASSERT_EQ(0, MV1SetModelRotationAxes(Model, VEC3{0, 0, 1}, VEC3{0, 0, 3}, 0));
    EXPECT_EQ(-1.0f, MV1GetModelAxisY(Model).x) << "a Y axis along Z cannot be normalised";

    EXPECT_EQ(0, MV1SetModelYawFromDirection(Model, VEC3{1, 0, 0}, 0));
    EXPECT_NEAR(-1.5707964f, MV1GetModelRotationXYZ(Model).y, 1e-6f);
    EXPECT_EQ(0, MV1SetModelYawFromDirection(Model, VEC3{0, 0, -1}, 0));
    EXPECT_NEAR(0.0f, MV1GetModelRotationXYZ(Model).y, 1e-6f);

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
    EXPECT_EQ(0, MV1SetMatrix(Model, Identity()));
    EXPECT_NEAR(10.0f, MV1GetModelTransformMatrix(Model).m[3][0], 1e-5f);
    EXPECT_NEAR(10.0, MV1GetModelTransformMatrixD(Model).m[3][0], 1e-5);
    EXPECT_EQ(-1, MV1SetMatrix(-1, user));
    EXPECT_EQ(-1, MV1SetModelNoFrameRotation(-1, 1));
    EXPECT_EQ(-1, MV1SetModelRigidBodyFrameHold(-1, 1));

    ClearFlags();
    EXPECT_EQ(0, MV1SetModelNoFrameRotation(Model, 5));
    EXPECT_TRUE(Raised(true));
    ClearFlags();
    EXPECT_EQ(0, MV1SetModelNoFrameRotation(Model, 1));
    EXPECT_FALSE(Raised(true));
    EXPECT_EQ(0, MV1SetModelRigidBodyFrameHold(Model, 3));
    EXPECT_FALSE(Raised(true));
    EXPECT_EQ(1, Instance(Model)->PhysicsFrameLock);
}

TEST_F(ModelApi, LoadTimeGravityGettersReadTheLoadSettings)
{
    ModelState.Load.PhysicsGravitySet = 0;
    EXPECT_EQ(-122.5f, MV1GetLoadModelPhysicsWorldGravity());
    MV1SetLoadModelPhysicsWorldGravity(-9.8f);
    EXPECT_EQ(-9.8f, MV1GetLoadModelPhysicsWorldGravity());
    MV1SetLoadModelAnimBakeGravity(255, VEC3{1, 2, 3});
    EXPECT_EQ(2.0f, MV1GetLoadModelAnimBakeGravity(255).y);
    EXPECT_EQ(-1.0f, MV1GetLoadModelAnimBakeGravity(256).x);
    EXPECT_EQ(-1.0f, MV1GetLoadModelAnimBakeGravity(-1).z);
    MV1SetLoadModelAnimBakeGravity(255, VEC3{0, 0, 0});
    ModelState.Load.PhysicsGravitySet = 0;
}

TEST_F(ModelApi, TheDrawShaderModeIsStored)
{
    EXPECT_EQ(0, MV1SetDrawShaderMode(1));
    EXPECT_EQ(1, ModelState.DrawShaderMode);
    EXPECT_EQ(0, MV1SetDrawShaderMode(0));
    EXPECT_EQ(0, ModelState.DrawShaderMode);
}

} // namespace

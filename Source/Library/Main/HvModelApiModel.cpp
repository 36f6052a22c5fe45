// The model-level draw-state functions (colour scales, opacity, visibility,
// the draw shader mode) and the model transform (position, rotation, scale,
// user matrix and the load-time gravity settings). Setters store, flush and
// raise the change flags; the model core recomputes what depends on them.
// Calls: HvMath, HvModel, HvModelApi, HvModelApiFrame, HvModelChange,
// HvModelFrame, HvModelMatrix, HvModelRender, Windows/HvGraphicsWin.
#include "HvGraphicsPlatform.h"
#include "HvModel.h"
#include "HvModelMatrix.h"
#include "Public/HarvoModelApi.h"

#include "HvUseCLib.h"
#include "HvMath.h"

namespace Harvo {

namespace {

// What the four colour getters give for a handle that does not resolve: -1 in all four channels,
// matching the -1 the int getters and several float getters use.
const FLOAT_COLOR BAD_COLOR = {-1.0f, -1.0f, -1.0f, -1.0f};

void FlushBeforeChange()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// The common body of the model-level draw-state setters.
int SetModelDrawState(int handle, bool (*setter)(MV1_DRAW_MATERIAL*, const MV1_CHANGE_INFO*, FLOAT_COLOR),
                      FLOAT_COLOR color, bool semiTrans)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The setter's false means there is nothing to do: the call still succeeds, but no batch is
    // flushed and no flag is raised. The null change info goes with the flags being raised below
    // for the whole model.
    if (!setter(&model->DrawMaterial, nullptr, color)) return 0;
    FlushBeforeChange();
    // Dropping the cache makes the next MV1IsModelSemiTrans ask the root frames again. The caller
    // decides through semiTrans whether its value can alter that answer.
    if (semiTrans) model->SemiTransCacheValid = 0;
    MV1_SetAllChangeFlags(model->DrawStateFlags, model->DrawStateFlagsSize);
    return 0;
}

// The member pointer picks which of the four scales to read, so the public getters differ in one
// argument and share the handle check.
FLOAT_COLOR GetModelColor(int handle, FLOAT_COLOR MV1_DRAW_MATERIAL::*field)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return BAD_COLOR;
    return model->DrawMaterial.*field;
}

// Nothing is computed here. Clearing MatrixValid leaves the work to the next reader that needs the
// matrices, such as UpdatedModel, so setting position, rotation and scale in a row costs one
// update rather than three.
void MarkMatrixChanged(MV1_INST_MODEL* model)
{
    model->MatrixValid = 0;
    MV1_SetAllChangeFlags(model->MatrixFlags, model->MatrixFlagsSize);
}

// Compares bytes, not numbers: 0.0f and -0.0f count as different, while a NaN matches itself when
// its bits are the same.
bool SameBits(const void* a, const void* b, int bytes)
{
    return Memory_Compare(a, b, bytes) == 0;
}

MAT4 IdentityMat4()
{
    MAT4 m = {};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1.0f;
    return m;
}

MAT4D IdentityMat4D()
{
    MAT4D m = {};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1.0;
    return m;
}

// The reading end of the lazy update: matrices left stale by MarkMatrixChanged are recomputed here
// before use. A bad handle passes through as null, which the caller has to test.
MV1_INST_MODEL* UpdatedModel(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model != nullptr && !model->MatrixValid) MV1_UpdateFrameMatrices(model, 0);
    return model;
}

int SetUserMatrix(MV1_INST_MODEL* model, bool use, const MATRIX4X4CT& converted)
{
    // The matrix is held in float or double form, as the library is set at the time, so the
    // comparison and the copy cover just the bytes of the form in use.
    int bytes = Matrix4X4CT_IsDouble() ? static_cast<int>(sizeof(MATRIX4X4CT_D)) : static_cast<int>(sizeof(MATRIX4X4CT_F));
    if (!model->UseUserMatrix && !use) return 0;
    // Equal bits end the call only while the user matrix is in use. After it was turned off, the
    // old values are still stored, and setting the same matrix again has to count as a change.
    if (model->UseUserMatrix && use && SameBits(&model->UserMatrix, &converted, bytes)) return 0;
    model->UseUserMatrix = use ? 1 : 0;
    if (use) Memory_Copy(&model->UserMatrix, &converted, bytes);
    MarkMatrixChanged(model);
    return 0;
}

} // namespace

// ---- model draw state.

FLOAT_COLOR MV1GetModelAmbientScale(int model) { return GetModelColor(model, &MV1_DRAW_MATERIAL::AmbientScale); }
FLOAT_COLOR MV1GetModelDiffuseScale(int model) { return GetModelColor(model, &MV1_DRAW_MATERIAL::DiffuseScale); }
FLOAT_COLOR MV1GetModelEmissiveScale(int model) { return GetModelColor(model, &MV1_DRAW_MATERIAL::EmissiveScale); }
FLOAT_COLOR MV1GetModelSpecularScale(int model) { return GetModelColor(model, &MV1_DRAW_MATERIAL::SpecularScale); }

float MV1GetModelOpacity(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1.0f : model->DrawMaterial.Opacity;
}

int MV1IsModelVisible(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1 : model->DrawMaterial.Visible;
}

// Answers from the cache while it is valid. The diffuse scale and opacity setters invalidate it,
// and the next call rebuilds it from the root frames.
int MV1IsModelSemiTrans(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->SemiTransCacheValid) return model->SemiTrans;
    model->SemiTrans = 0;
    // Every root frame is asked, also after a yes: each answer fills that frame's own cache.
    for (int i = 0; i < model->TopFrameCount; i++) {
        // TopFrames holds pointers into the Frames array, so the subtraction gives the frame's
        // index. Testing for above 0 keeps an error result of -1 from counting as a yes.
        if (MV1IsFrameSemiTrans(handle, static_cast<int>(model->TopFrames[i] - model->Frames)) > 0) model->SemiTrans = 1;
    }
    model->SemiTransCacheValid = 1;
    return model->SemiTrans;
}

int MV1SetModelAmbientScale(int model, FLOAT_COLOR scale)
{
    return SetModelDrawState(model, MV1_DrawState_SetAmbientScale, scale, false);
}

int MV1SetModelDiffuseScale(int model, FLOAT_COLOR scale)
{
    // The one colour scale that passes true: a new diffuse scale also drops the semi-transparency
    // cache, while ambient, emissive and specular leave it valid.
    return SetModelDrawState(model, MV1_DrawState_SetDiffuseScale, scale, true);
}

int MV1SetModelEmissiveScale(int model, FLOAT_COLOR scale)
{
    return SetModelDrawState(model, MV1_DrawState_SetEmissiveScale, scale, false);
}

int MV1SetModelSpecularScale(int model, FLOAT_COLOR scale)
{
    return SetModelDrawState(model, MV1_DrawState_SetSpecularScale, scale, false);
}

int MV1SetModelOpacity(int handle, float opacity)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The clamp comes before the value is handed on, so 1.5 is stored as 1.0 and -0.2 as 0.0.
    if (opacity < 0.0f) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    if (!MV1_DrawState_SetOpacity(&model->DrawMaterial, nullptr, opacity)) return 0;
    FlushBeforeChange();
    // Opacity takes part in the semi-transparency answer, so the cached one is dropped as for the
    // diffuse scale. Visibility below leaves it alone.
    model->SemiTransCacheValid = 0;
    MV1_SetAllChangeFlags(model->DrawStateFlags, model->DrawStateFlagsSize);
    return 0;
}

int MV1SetModelVisibility(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (!MV1_DrawState_SetVisible(&model->DrawMaterial, nullptr, static_cast<uint8_t>(flag & 0xff))) return 0;
    FlushBeforeChange();
    MV1_SetAllChangeFlags(model->DrawStateFlags, model->DrawStateFlagsSize);
    return 0;
}

int MV1SetDrawShaderMode(int mode)
{
    if (mode == ModelState.DrawShaderMode) return 0;
    // The mode is shared by the whole library, so the queued draws of all models go out under the
    // old mode before the new one is stored.
    FlushBeforeChange();
    ModelState.DrawShaderMode = mode;
    return 0;
}

// ---- model transform.

VEC3 MV1GetModelPosition(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return VEC3{0, 0, 0};
    // The position is stored in doubles and narrowed here, which loses detail far from the origin:
    // 16777217.0 comes back as 16777216. MV1GetModelPositionD returns the stored value unrounded.
    return VEC3{static_cast<float>(model->Position.x), static_cast<float>(model->Position.y),
                static_cast<float>(model->Position.z)};
}

VEC3D MV1GetModelPositionD(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? VEC3D{0, 0, 0} : model->Position;
}

// Returns the stored angles whatever rotation type is in force. After MV1SetModelRotationMatrix or
// MV1SetModelRotationAxes they are still the last angles set, not those of the current rotation.
VEC3 MV1GetModelRotationXYZ(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? VEC3{0, 0, 0} : model->RotateXYZ;
}

MAT4 MV1GetModelRotationMatrix(int handle)
{
    // A bad handle yields an all-zero matrix here, whereas the world and transform matrix getters
    // below yield the identity.
    MAT4 out = {};
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model != nullptr) Matrix4X4CTF_ToMat4(&out, &model->RotateMatrix);
    return out;
}

VEC3 MV1GetModelAxisZ(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? VEC3{0, 0, 0} : model->RotateAxisZ;
}

VEC3 MV1GetModelAxisY(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? VEC3{0, 0, 0} : model->RotateAxisY;
}

float MV1GetModelAxisTwist(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? -1.0f : model->RotateAxisTwist;
}

VEC3 MV1GetModelScale(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    return model == nullptr ? VEC3{0, 0, 0} : model->Scale;
}

MAT4 MV1GetModelToWorldMatrix(int handle)
{
    MV1_INST_MODEL* model = UpdatedModel(handle);
    if (model == nullptr) return IdentityMat4();
    MAT4 out;
    Matrix4X4CT_ToMat4(&out, &model->LocalWorldMatrix);
    return out;
}

MAT4D MV1GetModelToWorldMatrixD(int handle)
{
    MV1_INST_MODEL* model = UpdatedModel(handle);
    if (model == nullptr) return IdentityMat4D();
    MAT4D out;
    Matrix4X4CT_ToMat4D(&out, &model->LocalWorldMatrix);
    return out;
}

MAT4 MV1GetModelTransformMatrix(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return IdentityMat4();
    // The user matrix is returned as stored, with no update needed. Without one, the answer is the
    // local-to-world matrix, brought up to date first if a setter left it stale.
    if (!model->UseUserMatrix) return MV1GetModelToWorldMatrix(handle);
    MAT4 out;
    Matrix4X4CT_ToMat4(&out, &model->UserMatrix);
    return out;
}

MAT4D MV1GetModelTransformMatrixD(int handle)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return IdentityMat4D();
    if (!model->UseUserMatrix) return MV1GetModelToWorldMatrixD(handle);
    MAT4D out;
    Matrix4X4CT_ToMat4D(&out, &model->UserMatrix);
    return out;
}

int MV1SetModelPositionD(int handle, VEC3D position)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // Compared as numbers, unlike the rotation and scale setters, so -0.0 against 0.0 is no change
    // here.
    if (model->Position.x == position.x && model->Position.y == position.y && model->Position.z == position.z)
        return 0;
    model->Position = position;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetModelPosition(int handle, VEC3 position)
{
    return MV1SetModelPositionD(handle, VEC3D{position.x, position.y, position.z});
}

int MV1SetModelRotationXYZ(int handle, VEC3 angles)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // The type is part of the test because the angles survive a switch to a matrix or axes.
    // Without it, setting the same angles again to return to angle rotation would be ignored.
    if (model->RotateType == 0 && SameBits(&model->RotateXYZ, &angles, static_cast<int>(sizeof angles))) return 0;
    model->RotateType = 0;
    model->RotateXYZ = angles;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetModelRotationMatrix(int handle, MAT4 matrix)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MATRIX4X4CT_F converted;
    Matrix4X4CTF_FromMat4(&converted, &matrix);
    // Clears the fourth column of the three rows, so just the 3x3 part acts as rotation; the
    // comparison below can therefore leave that column out.
    for (int r = 0; r < 3; r++) converted.m[r][3] = 0.0f;
    if (model->RotateType == 2) {
        bool same = true;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                if (!SameBits(&converted.m[r][c], &model->RotateMatrix.m[r][c], 4)) same = false;
            }
        }
        if (same) return 0;
    }
    model->RotateType = 2;
    model->RotateMatrix = converted;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetModelRotationAxes(int handle, VEC3 axisZ, VEC3 axisY, float twist)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    model->RotateType = 3;
    // The axes are made perpendicular: z is normalised, x is z cross axisY, and y is rebuilt from
    // x cross z. For axisZ (0,0,2) and axisY (0,1,1), z is (0,0,1), x is (-1,0,0) and the stored y
    // is (0,1,0). MV1GetModelAxisY therefore may differ from the axis passed in.
    VEC3 z = Vec3GetNormalized(axisZ);
    VEC3 x = Vec3Cross(z, axisY);
    VEC3 y = Vec3GetNormalized(Vec3Cross(x, z));
    model->RotateAxisZ = z;
    model->RotateAxisY = y;
    model->RotateAxisTwist = twist;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetModelYawFromDirection(int handle, VEC3 direction, float angle)
{
    // Direction (0,0,-1) with angle 0 gives pi/2 + 0 - pi/2 = 0, and (1,0,0) gives -pi/2. The y
    // part of the direction is ignored, and the call replaces the whole rotation, so earlier x and
    // z angles become 0.
    float yaw = -Math_Atan2(direction.z, direction.x) + angle - MATH_HALF_PI;
    return MV1SetModelRotationXYZ(handle, VEC3{0.0f, yaw, 0.0f});
}

int MV1SetModelScale(int handle, VEC3 scale)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (SameBits(&model->Scale, &scale, static_cast<int>(sizeof scale))) return 0;
    model->Scale = scale;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetMatrix(int handle, MAT4 matrix)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MAT4 identity = IdentityMat4();
    // An exact identity means no user matrix, which hands the model back to its position, rotation
    // and scale. The test is on bits, so an identity with a -0.0 in it counts as a user matrix.
    bool use = !SameBits(&matrix, &identity, static_cast<int>(sizeof matrix));
    MATRIX4X4CT converted = {};
    Matrix4X4CT_FromMat4(&converted, &matrix);
    return SetUserMatrix(model, use, converted);
}

int MV1SetMatrixD(int handle, MAT4D matrix)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MAT4D identity = IdentityMat4D();
    // Tested in double before conversion, so a matrix that differs from the identity by less than
    // a float can hold still turns the user matrix on.
    bool use = !SameBits(&matrix, &identity, static_cast<int>(sizeof matrix));
    MATRIX4X4CT converted = {};
    Matrix4X4CT_FromMat4D(&converted, &matrix);
    return SetUserMatrix(model, use, converted);
}

int MV1SetModelNoFrameRotation(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // Reduced to 0 or 1 before the comparison, so passing 5 when 1 is stored is no change and
    // keeps the matrices valid.
    uint8_t value = flag != 0 ? 1 : 0;
    if (model->UseFrameBaseParts == value) return 0;
    model->UseFrameBaseParts = value;
    MarkMatrixChanged(model);
    return 0;
}

int MV1SetModelRigidBodyFrameHold(int handle, int flag)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    // Stored without marking the matrices stale, unlike the other transform settings.
    model->PhysicsFrameLock = flag != 0 ? 1 : 0;
    return 0;
}

float MV1GetLoadModelPhysicsWorldGravity()
{
    // The separate set flag lets an explicit gravity of 0 be told from one that was not given,
    // which reads as -122.5.
    return ModelState.Load.PhysicsGravitySet ? ModelState.Load.PhysicsGravity : -122.5f;
}

VEC3 MV1GetLoadModelAnimBakeGravity(int gravityNo)
{
    // Valid slots run from 0 to 255; anything else gives -1 in all three parts.
    if (gravityNo < 0 || gravityNo >= 256) return VEC3{-1.0f, -1.0f, -1.0f};
    return ModelState.Load.AnimBakeGravity[gravityNo];
}

} // namespace Harvo

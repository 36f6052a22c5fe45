// Graphics camera: the record CAMERA_STATE (eye, target, up, angles, the view
// matrix it built, the viewport centre), the camera setters and queries, the
// screen camera set up for every new draw screen and the screen transforms.
// Turns each change into a matrix for the transform setters; uses the math module.
// Calls: HvGraphicsTransform, HvMath, HvMathMatrix; reads the records of
// HvGraphicsState.
#include "HvGraphics.h"
#include "HvMath.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

namespace {

// Bound on both horizontal parts of the view direction, below which the camera counts as looking
// straight up or down and yaw can no longer be read from it.
const double ANGLE_EPSILON = 1e-8;
const float TAN_30 = 0.57735026f;
const float SCREEN_FIELD_OF_VIEW = 1.0471976f;
const double SCREEN_TRANSFORM_FIELD_OF_VIEW = 1.0471975511965976;
const double PI_OVER_6 = 0.5235987755982989;

} // namespace

// Holds what the camera setters were last given or worked out. The matrices in effect are kept in
// TransformState, so the two can differ after a call that sets only one of them.
CAMERA_STATE CameraState;

namespace {

VEC3D ToD(VEC3 v)
{
    return Vec3ToVec3D(v);
}

VEC3 ToF(VEC3D v)
{
    return Vec3DToVec3(v);
}

MAT4 ToF(const MAT4D& m)
{
    MAT4 out;
    Mat4DToMat4Out(&out, &m);
    return out;
}

// Builds the look-at view, sets it and remembers it as the camera's.
void ApplyLookAt(VEC3D eye, VEC3D target, VEC3D up)
{
    MAT4D view;
    Mat4LookAtLHOutD(&view, &eye, &target, &up);
    Graphics_SetViewMatrixD(&view);
    CameraState.CameraViewMatrix = view;
}

// Turns (x, z) of a vector about the y axis by the angle whose sine and cosine are given.
void TurnAboutY(VEC3D* v, double s, double c)
{
    // Both results are computed before either is stored, because z still needs the old x.
    double x = v->z * s + v->x * c;
    double z = v->z * c - v->x * s;
    v->x = x;
    v->z = z;
}

// The scale enlarges the viewport about its centre and leaves the centre alone: 640 x 480 at scale
// 2 gives a 1280 x 960 viewport around the same point.
void ApplyScreenViewport(int width, int height, double centerX, double centerY)
{
    float scale = GraphicsDrawState.ViewportScale;
    MAT4D viewport;
    Mat4ViewportOutD(&viewport, centerX, centerY, static_cast<float>(width) * scale,
                     static_cast<float>(height) * scale);
    Graphics_SetViewportMatrixD(&viewport);
}

} // namespace

// Reads yaw, pitch and roll (radians) back from TransformState.ViewMatrixD, so the view must be
// set before the call. It undoes the rotations OrientCameraD applies, one at a time: yaw from the
// view direction, then pitch with the yaw taken out, then roll with both taken out.
int Graphics_DeriveCameraAngles()
{
    const MAT4D& v = TransformState.ViewMatrixD;
    CAMERA_STATE& c = CameraState;
    // The columns of the view matrix's rotation part are the camera's right, up and forward axes
    // in world space.
    VEC3D x = {v.m[0][0], v.m[1][0], v.m[2][0]};
    VEC3D y = {v.m[0][1], v.m[1][1], v.m[2][1]};
    VEC3D z = {v.m[0][2], v.m[1][2], v.m[2][2]};
    // Looking straight up or down, yaw and roll turn about the same axis and can't be told apart.
    // Yaw is fixed at 0 and the whole turn goes into roll. Forward y is -sin(pitch), so looking
    // down gives a pitch of +pi/2.
    if (z.x > -ANGLE_EPSILON && z.x < ANGLE_EPSILON && z.z > -ANGLE_EPSILON && z.z < ANGLE_EPSILON) {
        c.CameraYaw = 0.0;
        if (z.y < 0.0) {
            c.CameraPitch = MATH_PI_D / 2;
            c.CameraRoll = Math_Atan2D(-y.x, y.z);
        } else {
            c.CameraPitch = -MATH_PI_D / 2;
            c.CameraRoll = Math_Atan2D(-y.x, -y.z);
        }
        return 0;
    }
    // An up axis pointing below the horizon is read as a pitch beyond a quarter turn, with yaw
    // taken from the reversed direction. The angles may thus differ from those given while
    // describing the same view: a roll of pi alone comes back as pitch pi, a yaw of half a turn
    // and roll 0.
    bool upsideDown = y.y < 0.0;
    c.CameraYaw = upsideDown ? Math_Atan2D(-z.x, -z.z) : Math_Atan2D(z.x, z.z);
    double s, co;
    // Turning by the negative yaw brings the forward axis into the plane x = 0, where pitch is a
    // plain two-argument arctangent.
    Math_SinCosD(-c.CameraYaw, &s, &co);
    TurnAboutY(&x, s, co);
    TurnAboutY(&z, s, co);
    if (upsideDown) {
        // The quarter turn is added outside the arctangent to keep the sign of the pitch. With
        // forward y = -0.866 and z = -0.5 the arctangent gives 30 degrees and the pitch is 120;
        // with y = +0.866 it is -120.
        c.CameraPitch = z.y > 0.0 ? -Math_Atan2D(-z.z, z.y) - MATH_PI_D / 2 : Math_Atan2D(-z.z, -z.y) + MATH_PI_D / 2;
    } else {
        c.CameraPitch = Math_Atan2D(-z.y, z.z);
    }
    // With pitch undone as well, the right axis is (cos roll, sin roll, 0), so its y and x give
    // the roll.
    Math_SinCosD(-c.CameraPitch, &s, &co);
    double turnedY = x.y * co - x.z * s;
    c.CameraRoll = Math_Atan2D(turnedY, x.x);
    return 0;
}

// Sets up a perspective camera under which one world unit in the plane z = 0 covers one pixel. It
// goes through the public setters, so CameraState and TransformState both follow. The viewport
// scale is not reset and still applies.
int Graphics_ResetCameraForDrawScreen()
{
    int width = GraphicsDrawState.DrawTargetWidth, height = GraphicsDrawState.DrawTargetHeight;
    SetCameraPixelAspect(1.0f);
    MAT4 identity;
    Mat4IdentityOut(&identity);
    Graphics_SetWorldMatrix(&identity);
    CameraState.ViewportCenterX = width / 2.0;
    CameraState.ViewportCenterY = height / 2.0;
    SetCameraViewportCenterD(CameraState.ViewportCenterX, CameraState.ViewportCenterY);
    // Half the height divided by tan(30 degrees) is the distance at which a 60 degree field of
    // view spans the full height. For 640 x 480 that is 240 / 0.577 = 415.7, giving an eye of
    // (320, 240, -415.7), a near plane of about 41.6 and a far plane of about 20415.7. The halving
    // is done in integers, so a height of 481 also gives 240.
    float distance = static_cast<float>(height / 2) / TAN_30;
    float centerX = static_cast<float>(width) / 2.0f, centerY = static_cast<float>(height) / 2.0f;
    // The target lies one unit in front of the eye, so the view runs along +z.
    PointCameraWithUp(VEC3{centerX, centerY, -distance}, VEC3{centerX, centerY, 1.0f - distance},
                      VEC3{0.0f, 1.0f, 0.0f});
    UsePerspectiveCamera(SCREEN_FIELD_OF_VIEW);
    SetCameraClipRange(distance * 0.1f, distance + 20000.0f);
    return 0;
}

int PointCamera(VEC3 eye, VEC3 target)
{
    return PointCameraD(ToD(eye), ToD(target));
}

int PointCameraD(VEC3D eye, VEC3D target)
{
    return PointCameraWithUpD(eye, target, VEC3D{0.0, 1.0, 0.0});
}

int PointCameraWithUp(VEC3 eye, VEC3 target, VEC3 up)
{
    return PointCameraWithUpD(ToD(eye), ToD(target), ToD(up));
}

// The other PointCamera forms end here. The given up vector need not be perpendicular to the view:
// two cross products keep only its perpendicular part, and that is what QueryCameraUp returns. Eye
// and target must differ and up must not be parallel to the line between them, or the cross
// products are zero and there is no direction to normalise.
int PointCameraWithUpD(VEC3D eye, VEC3D target, VEC3D up)
{
    CAMERA_STATE& c = CameraState;
    c.CameraEye = eye;
    c.CameraTarget = target;
    VEC3D direction = Vec3SubD(target, eye);
    VEC3D side = Vec3CrossD(direction, up);
    VEC3D rawUp = Vec3CrossD(side, direction);
    Vec3NormalizeOutD(&c.CameraUp, &rawUp);
    // Must come before the angles are derived, as they are read from the view matrix set here.
    ApplyLookAt(eye, target, c.CameraUp);
    Graphics_DeriveCameraAngles();
    return 0;
}

int OrientCamera(VEC3 eye, float pitch, float yaw, float roll)
{
    return OrientCameraD(ToD(eye), pitch, yaw, roll);
}

// The angles are stored as given, not derived back from the view.
int OrientCameraD(VEC3D eye, double pitch, double yaw, double roll)
{
    CAMERA_STATE& c = CameraState;
    c.CameraYaw = yaw;
    c.CameraPitch = pitch;
    c.CameraRoll = roll;
    c.CameraEye = eye;
    double sp, cp, sy, cy, sr, cr;
    Math_SinCosD(pitch, &sp, &cp);
    Math_SinCosD(yaw, &sy, &cy);
    Math_SinCosD(roll, &sr, &cr);
    // Pitch 0 and yaw 0 look along +z. A positive pitch looks down, a positive yaw turns towards
    // +x, and pitch pi/2 gives (0, -1, 0).
    VEC3D forward = {sy * cp, -sp, cy * cp};
    VEC3D up = {sy * sp, cp, cy * sp};
    VEC3D right = {cy, 0.0, -sy};
    // A positive roll tilts the up vector away from the camera's right; at pi/2 it becomes the
    // left direction.
    VEC3D rolledUp = Vec3SubD(Vec3ScaleD(up, cr), Vec3ScaleD(right, sr));
    // Forward has length 1, so the stored target is always one unit from the eye, whatever target
    // an earlier PointCamera call set.
    VEC3D target = Vec3AddD(eye, forward);
    ApplyLookAt(eye, target, rolledUp);
    c.CameraTarget = target;
    c.CameraUp = rolledUp;
    return 0;
}

int SetCameraViewTransform(MAT4 matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, &matrix);
    return SetCameraViewTransformD(copy);
}

// Only the matrix is replaced. Eye, target, up and angles in CameraState keep the values of the
// last PointCamera or OrientCamera call, and so do the queries that read them.
int SetCameraViewTransformD(MAT4D matrix)
{
    CameraState.CameraViewMatrix = matrix;
    return Graphics_SetViewMatrixD(&matrix);
}

int SetCameraClipRange(float nearDistance, float farDistance)
{
    return SetCameraClipRangeD(nearDistance, farDistance);
}

// Besides shaping the projection, both distances are the range Graphics_UnprojectLinearDepthD maps
// its 0 to 1 depth onto.
int SetCameraClipRangeD(double nearDistance, double farDistance)
{
    TransformState.NearDistance = nearDistance;
    TransformState.FarDistance = farDistance;
    return Graphics_RebuildProjection();
}

int SetCameraPixelAspect(float factor)
{
    return SetCameraPixelAspectD(factor);
}

int SetCameraPixelAspectD(double factor)
{
    TransformState.PixelAspect = factor;
    return Graphics_RebuildProjection();
}

int UsePerspectiveCamera(float fieldOfView)
{
    return UsePerspectiveCameraD(fieldOfView);
}

// ProjectionMode is 0 for perspective, 1 for orthographic and 2 for a caller's matrix. Each setter
// writes its own parameter only, so the field of view and the orthographic height survive a change
// of mode.
int UsePerspectiveCameraD(double fieldOfView)
{
    TransformState.ProjectionMode = 0;
    TransformState.FieldOfView = fieldOfView;
    return Graphics_RebuildProjection();
}

int UseOrthographicCamera(float height)
{
    return UseOrthographicCameraD(height);
}

int UseOrthographicCameraD(double height)
{
    TransformState.ProjectionMode = 1;
    TransformState.OrthoHeight = height;
    return Graphics_RebuildProjection();
}

int UseCustomProjection(MAT4 matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, &matrix);
    return UseCustomProjectionD(copy);
}

int UseCustomProjectionD(MAT4D matrix)
{
    TransformState.ProjectionMode = 2;
    TransformState.ProjectionSource = matrix;
    return Graphics_RebuildProjection();
}

int SetCameraViewportCenter(float x, float y)
{
    return SetCameraViewportCenterD(x, y);
}

// The centre is stored as well as applied so that SetCameraViewportScale can rebuild the viewport
// around it later.
int SetCameraViewportCenterD(double x, double y)
{
    CameraState.ViewportCenterX = x;
    CameraState.ViewportCenterY = y;
    ApplyScreenViewport(GraphicsDrawState.DrawTargetWidth, GraphicsDrawState.DrawTargetHeight, x, y);
    return 0;
}

int SetCameraViewportScale(float scale)
{
    // A scale of practically zero means the default of 1, since it would collapse the viewport to
    // a point and leave its matrix without an inverse. Negative scales beyond the bound pass
    // unchanged.
    if (scale > -1e-5f && scale < 1e-5f) scale = 1.0f;
    GraphicsDrawState.ViewportScale = scale;
    return SetCameraViewportCenterD(CameraState.ViewportCenterX, CameraState.ViewportCenterY);
}

int SetResetOnDrawTargetChange(int flag)
{
    // The flag is stored inverted: 0 in the record means the reset is on, and any nonzero argument
    // is reported back as 1.
    TransformState.ResetOnDrawTargetChangeOff = flag == 0 ? 1 : 0;
    return 0;
}

int GetResetOnDrawTargetChange()
{
    return TransformState.ResetOnDrawTargetChangeOff ? 0 : 1;
}

// Puts world, viewport, view and projection matrices in place directly, without the camera
// setters. Nothing is written to CameraState or to the stored mode, field of view and clip
// distances, so the queries for those still describe the earlier camera.
int ResetTransformsToScreen()
{
    int width = GraphicsDrawState.DrawTargetWidth, height = GraphicsDrawState.DrawTargetHeight;
    MAT4D identity;
    Mat4IdentityOutD(&identity);
    Graphics_SetWorldMatrixD(&identity);
    ApplyScreenViewport(width, height, width / 2.0, height / 2.0);
    double distance = (height / 2) / PI_OVER_6;
    VEC3D eye = {width / 2.0, height / 2.0, -distance};
    VEC3D target = {width / 2.0, height / 2.0, -distance + 1.0};
    VEC3D up = {0.0, 1.0, 0.0};
    MAT4D view;
    Mat4LookAtLHOutD(&view, &eye, &target, &up);
    Graphics_SetViewMatrixD(&view);
    MAT4D projection;
    Mat4PerspectiveLHOutD(&projection, SCREEN_TRANSFORM_FIELD_OF_VIEW, distance * 0.1, distance + 1000.0, -1.0);
    return Graphics_ApplyProjectionMatrixD(&projection);
}

// The float queries round the result of the double form or the stored double; no separate float
// copy of the camera is kept here.
VEC3 QueryCameraEye() { return ToF(QueryCameraEyeD()); }
VEC3D QueryCameraEyeD() { return CameraState.CameraEye; }
VEC3 QueryCameraTarget() { return ToF(QueryCameraTargetD()); }
VEC3D QueryCameraTargetD() { return CameraState.CameraTarget; }
VEC3 QueryCameraUp() { return ToF(QueryCameraUpD()); }
VEC3D QueryCameraUpD() { return CameraState.CameraUp; }
VEC3 QueryCameraDown() { return ToF(QueryCameraDownD()); }
VEC3D QueryCameraDownD() { return Vec3ScaleD(CameraState.CameraUp, -1.0); }
VEC3 QueryCameraForward() { return ToF(QueryCameraForwardD()); }

// Worked out from the stored eye and target, not from the view matrix, so a matrix given to
// SetCameraViewTransform does not affect it. The same holds for the backward, right and left
// queries.
VEC3D QueryCameraForwardD()
{
    return Vec3GetNormalizedD(Vec3SubD(CameraState.CameraTarget, CameraState.CameraEye));
}

VEC3 QueryCameraBackward() { return ToF(QueryCameraBackwardD()); }

VEC3D QueryCameraBackwardD()
{
    return Vec3GetNormalizedD(Vec3SubD(CameraState.CameraEye, CameraState.CameraTarget));
}

VEC3 QueryCameraRight() { return ToF(QueryCameraRightD()); }

VEC3D QueryCameraRightD()
{
    const CAMERA_STATE& c = CameraState;
    // Up x forward points right in the left-handed system: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    // QueryCameraLeftD swaps eye and target to get the opposite sign.
    return Vec3GetNormalizedD(Vec3CrossD(c.CameraUp, Vec3SubD(c.CameraTarget, c.CameraEye)));
}

VEC3 QueryCameraLeft() { return ToF(QueryCameraLeftD()); }

VEC3D QueryCameraLeftD()
{
    const CAMERA_STATE& c = CameraState;
    return Vec3GetNormalizedD(Vec3CrossD(c.CameraUp, Vec3SubD(c.CameraEye, c.CameraTarget)));
}

float QueryCameraYaw() { return static_cast<float>(CameraState.CameraYaw); }
double QueryCameraYawD() { return CameraState.CameraYaw; }
float QueryCameraPitch() { return static_cast<float>(CameraState.CameraPitch); }
double QueryCameraPitchD() { return CameraState.CameraPitch; }
float QueryCameraRoll() { return static_cast<float>(CameraState.CameraRoll); }
double QueryCameraRollD() { return CameraState.CameraRoll; }
float QueryCameraNear() { return static_cast<float>(TransformState.NearDistance); }
double QueryCameraNearD() { return TransformState.NearDistance; }
float QueryCameraFar() { return static_cast<float>(TransformState.FarDistance); }
double QueryCameraFarD() { return TransformState.FarDistance; }
// Returns the last value set, even while an orthographic or custom projection is in use.
float QueryCameraFieldOfView() { return static_cast<float>(TransformState.FieldOfView); }
double QueryCameraFieldOfViewD() { return TransformState.FieldOfView; }
float QueryCameraOrthoHeight() { return static_cast<float>(TransformState.OrthoHeight); }
double QueryCameraOrthoHeightD() { return TransformState.OrthoHeight; }
float QueryCameraPixelAspect() { return static_cast<float>(TransformState.PixelAspect); }
double QueryCameraPixelAspectD() { return TransformState.PixelAspect; }

// Either pointer may be null when only one coordinate is wanted.
int QueryCameraViewportCenter(float* x, float* y)
{
    if (x != nullptr) *x = static_cast<float>(CameraState.ViewportCenterX);
    if (y != nullptr) *y = static_cast<float>(CameraState.ViewportCenterY);
    return 0;
}

int QueryCameraViewportCenterD(double* x, double* y)
{
    if (x != nullptr) *x = CameraState.ViewportCenterX;
    if (y != nullptr) *y = CameraState.ViewportCenterY;
    return 0;
}

// Returns the view in effect from TransformState, not CameraState.CameraViewMatrix, so it also
// reflects a view set by ResetTransformsToScreen.
MAT4 QueryCameraViewMatrix() { return ToF(TransformState.ViewMatrixD); }
MAT4D QueryCameraViewMatrixD() { return TransformState.ViewMatrixD; }
MAT4 QueryCameraProjectionMatrix() { return ToF(TransformState.ProjectionMatrixD); }
MAT4D QueryCameraProjectionMatrixD() { return TransformState.ProjectionMatrixD; }
MAT4 QueryCameraViewportMatrix() { return ToF(TransformState.ViewportMatrixD); }
MAT4D QueryCameraViewportMatrixD() { return TransformState.ViewportMatrixD; }
MAT4 QueryCameraBillboardMatrix() { return ToF(TransformState.BillboardD); }
MAT4D QueryCameraBillboardMatrixD() { return TransformState.BillboardD; }
MAT4 QueryDrawAreaViewportMatrix() { return ToF(TransformState.DrawAreaViewportD); }
MAT4D QueryDrawAreaViewportMatrixD() { return TransformState.DrawAreaViewportD; }

} // namespace Harvo

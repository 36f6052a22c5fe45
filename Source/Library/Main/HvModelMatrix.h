// Model matrices: the affine 4x3 matrix every frame, skin bone, animation key
// and model placement is kept in, in float or double by one library-wide
// setting fixed before start-up; conversions to and from MAT4/MAT4D, the
// builders and the arithmetic of the frame-matrix update. State: the
// precision setting (ModelMatrixState).
#pragma once

#include "HvMath.h"
#include "HvUseCLib.h"

namespace Harvo {

// Row r gives output coordinate r; columns 0-2 are the linear part, column 3 the translation.
struct MATRIX4X4CT_F {
    float m[3][4];
};

struct MATRIX4X4CT_D {
    double m[3][4];
};

// Every slot has room for the double form; the setting says which form it holds.
union MATRIX4X4CT {
    MATRIX4X4CT_F mf;
    MATRIX4X4CT_D md;
};

struct MODEL_MATRIX_STATE {
    int UseDoublePrecision;
};

extern MODEL_MATRIX_STATE ModelMatrixState;

inline bool Matrix4X4CT_IsDouble() { return ModelMatrixState.UseDoublePrecision != 0; }

// ---- Conversions (output first).
void Matrix4X4CTF_ToMat4(MAT4* out, const MATRIX4X4CT_F* in);
void Matrix4X4CTF_ToMat4D(MAT4D* out, const MATRIX4X4CT_F* in);
void Matrix4X4CTD_ToMat4(MAT4* out, const MATRIX4X4CT_D* in);
void Matrix4X4CTD_ToMat4D(MAT4D* out, const MATRIX4X4CT_D* in);
void Matrix4X4CTF_FromMat4(MATRIX4X4CT_F* out, const MAT4* in);
void Matrix4X4CTF_FromMat4D(MATRIX4X4CT_F* out, const MAT4D* in);
void Matrix4X4CTD_FromMat4(MATRIX4X4CT_D* out, const MAT4* in);
void Matrix4X4CTD_FromMat4D(MATRIX4X4CT_D* out, const MAT4D* in);
void Matrix4X4CTF_FromD(MATRIX4X4CT_F* out, const MATRIX4X4CT_D* in);
void Matrix4X4CTD_FromF(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* in);

void Matrix4X4CT_ToMat4(MAT4* out, const MATRIX4X4CT* in);
void Matrix4X4CT_ToMat4D(MAT4D* out, const MATRIX4X4CT* in);
void Matrix4X4CT_FromMat4(MATRIX4X4CT* out, const MAT4* in);
void Matrix4X4CT_FromMat4D(MATRIX4X4CT* out, const MAT4D* in);
void Matrix4X4CT_SetFromF(MATRIX4X4CT* out, const MATRIX4X4CT_F* in);
void Matrix4X4CT_SetFromD(MATRIX4X4CT* out, const MATRIX4X4CT_D* in);
void Matrix4X4CT_GetAsF(MATRIX4X4CT_F* out, const MATRIX4X4CT* in);
void Matrix4X4CT_GetAsD(MATRIX4X4CT_D* out, const MATRIX4X4CT* in);
void Matrix4X4CT_Copy(MATRIX4X4CT* out, const MATRIX4X4CT* in);

// ---- Builders.
void Matrix4X4CTF_Identity(MATRIX4X4CT_F* out);
void Matrix4X4CTD_Identity(MATRIX4X4CT_D* out);
void Matrix4X4CT_Identity(MATRIX4X4CT* out);
void Matrix4X4CTF_Scale(MATRIX4X4CT_F* out, double x, double y, double z);
void Matrix4X4CTD_Scale(MATRIX4X4CT_D* out, double x, double y, double z);
void Matrix4X4CT_Scale(MATRIX4X4CT* out, double x, double y, double z);
void Matrix4X4CTF_Translate(MATRIX4X4CT_F* out, double x, double y, double z);
void Matrix4X4CTD_Translate(MATRIX4X4CT_D* out, double x, double y, double z);
void Matrix4X4CT_Translate(MATRIX4X4CT* out, double x, double y, double z);
void Matrix4X4CTF_FromQuaternion(MATRIX4X4CT_F* out, const VEC4* q);
void Matrix4X4CTD_FromQuaternion(MATRIX4X4CT_D* out, const VEC4* q);
void Matrix4X4CT_FromQuaternion(MATRIX4X4CT* out, const VEC4* q);
void Matrix4X4CTF_RotationXYZ(MATRIX4X4CT_F* out, float x, float y, float z);
void Matrix4X4CTD_RotationXYZ(MATRIX4X4CT_D* out, float x, float y, float z);
void Matrix4X4CT_RotationXYZ(MATRIX4X4CT* out, float x, float y, float z);
void Matrix4X4CTF_RotationXZY(MATRIX4X4CT_F* out, float x, float y, float z);
void Matrix4X4CTF_RotationYZX(MATRIX4X4CT_F* out, float x, float y, float z);
void Matrix4X4CTF_RotationYXZ(MATRIX4X4CT_F* out, float x, float y, float z);
void Matrix4X4CTF_RotationZXY(MATRIX4X4CT_F* out, float x, float y, float z);
void Matrix4X4CTF_RotationZYX(MATRIX4X4CT_F* out, float x, float y, float z);
// The float Euler rotation of an order 0-5; false (out untouched) for another order.
bool Matrix4X4CTF_RotationByOrder(MATRIX4X4CT_F* out, int order, float x, float y, float z);

// ---- Arithmetic (the output is never an input of a product or transform).
void Matrix4X4CTF_AddScaled(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src, float weight);
void Matrix4X4CTD_AddScaled(MATRIX4X4CT_D* dst, const MATRIX4X4CT_D* src, float weight);
void Matrix4X4CT_AddScaled(MATRIX4X4CT* dst, const MATRIX4X4CT* src, float weight);
void Matrix4X4CTF_SetScaled(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src, float weight);
void Matrix4X4CTD_SetScaled(MATRIX4X4CT_D* dst, const MATRIX4X4CT_D* src, float weight);
void Matrix4X4CT_SetScaled(MATRIX4X4CT* dst, const MATRIX4X4CT* src, float weight);
void Matrix4X4CTF_Add(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src);
void Matrix4X4CTF_AddDiff(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* a, const MATRIX4X4CT_F* b);
void Matrix4X4CTF_AddScaledDiff(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* a, const MATRIX4X4CT_F* b, float weight);
// out = first, then second.
void Matrix4X4CTF_Mult(MATRIX4X4CT_F* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_F* second);
void Matrix4X4CTD_Mult(MATRIX4X4CT_D* out, const MATRIX4X4CT_D* first, const MATRIX4X4CT_D* second);
void Matrix4X4CT_Mult(MATRIX4X4CT* out, const MATRIX4X4CT* first, const MATRIX4X4CT* second);
void Matrix4X4CTD_MultF1(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_D* second);
void Matrix4X4CT_MultF1(MATRIX4X4CT* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT* second);
// The translation by first's column 3, then second.
void Matrix4X4CTF_MultTranslate(MATRIX4X4CT_F* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_F* second);
void Matrix4X4CTD_MultTranslate(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_D* second);
void Matrix4X4CT_MultTranslate(MATRIX4X4CT* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT* second);
void Matrix4X4CTF_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT_F* m);
void Matrix4X4CTD_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT_D* m);
void Matrix4X4CT_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT* m);
void Matrix4X4CTF_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT_F* m);
void Matrix4X4CTD_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT_D* m);
void Matrix4X4CT_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT* m);

// Normalises row 2, then row 0 = row 1 x row 2 (normalised), row 1 = row 2 x row 0.
void Matrix4X4CTF_Orthonormalize(MATRIX4X4CT_F* m);
// Multiplies column c of every row by scale component c.
void Matrix4X4CTF_ScaleColumns(MATRIX4X4CT_F* m, const VEC3* scale);


// Spherical interpolation from a (t = 0) to b (t = 1), along the shorter way; a when the two are equal or
// opposite. Shared by the animation evaluation and the motion baking of the loaders.
inline void MV1_QuaternionSlerp(const VEC4* a, const VEC4* b, float t, VEC4* out)
{
    float d = a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
    if (1.0f - d * d <= 0.0f || d >= 1.0f) {
        *out = *a;
        return;
    }
    float theta = Math_Acos(d);
    float sign = 1.0f;
    if (d < 0.0f && theta > MATH_HALF_PI) {
        theta = Math_Acos(-d);
        sign = -1.0f;
    }
    float sinTheta, cosTheta, s1, c1, s2, c2;
    Math_SinCos(theta, &sinTheta, &cosTheta);
    Math_SinCos((1.0f - t) * theta, &s1, &c1);
    Math_SinCos(t * theta, &s2, &c2);
    float k1 = s1 / sinTheta, k2 = sign * s2 / sinTheta;
    *out = VEC4{a->x * k1 + b->x * k2, a->y * k1 + b->y * k2, a->z * k1 + b->z * k2, a->w * k1 + b->w * k2};
}

} // namespace Harvo

// Math subsystem, shared internal header: the table-driven fast sine and
// cosine, and the precision-generic shims through which the math modules write
// each kernel once for float and double (the inline vector, scalar and
// rectangle helpers are in the public header). No state; uses the base math
// functions of HvUseCLib.
#pragma once

#include "HvCommon.h"
#include "HvUseCLib.h"
#include "Public/HarvoMath.h"

#include <cstring>

namespace Harvo {

// Pi in both precisions, and the float turns derived from it (the nearest floats to 2 pi and pi / 2).
constexpr float MATH_PI = 3.14159265358979323846f;
constexpr double MATH_PI_D = 3.14159265358979323846;
constexpr float MATH_TWO_PI = 2.0f * MATH_PI;
constexpr float MATH_HALF_PI = MATH_PI / 2.0f;

// Sine and cosine rounded to 1/65536 of a turn from the table for |angle| <= 10;
// the float adder's rounding of the 1.5 * 2^23 addend yields the index.
inline void Math_SinCosFast(float angle, float* sine, float* cosine)
{
    if (angle > 10.0f || angle < -10.0f) {
        Math_SinCos(angle, sine, cosine);
        return;
    }
    float sum = angle * 10430.378f + 12582912.0f;
    uint32_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    *sine = Math_SinTable[bits & 0xFFFF];
    *cosine = Math_SinTable[(bits + 0x4000) & 0xFFFF];
}

// ---- Precision-generic shims for the math modules' kernels.
inline float Real_Sqrt(float x) { return Math_Sqrt(x); }
inline double Real_Sqrt(double x) { return Math_SqrtD(x); }
inline float Real_Atan2(float y, float x) { return Math_Atan2(y, x); }
inline double Real_Atan2(double y, double x) { return Math_Atan2D(y, x); }
inline void Real_SinCos(float a, float* s, float* c) { Math_SinCos(a, s, c); }
inline void Real_SinCos(double a, double* s, double* c) { Math_SinCosD(a, s, c); }
inline float Real_Abs(float x) { return Math_Abs(x); }
inline double Real_Abs(double x) { return Math_AbsD(x); }

inline VEC3 Vec_Add(VEC3 a, VEC3 b) { return Vec3Add(a, b); }
inline VEC3D Vec_Add(VEC3D a, VEC3D b) { return Vec3AddD(a, b); }
inline VEC3 Vec_Sub(VEC3 a, VEC3 b) { return Vec3Sub(a, b); }
inline VEC3D Vec_Sub(VEC3D a, VEC3D b) { return Vec3SubD(a, b); }
inline VEC3 Vec_Scale(VEC3 v, float s) { return Vec3Scale(v, s); }
inline VEC3D Vec_Scale(VEC3D v, double s) { return Vec3ScaleD(v, s); }
inline float Vec_Dot(VEC3 a, VEC3 b) { return Vec3Dot(a, b); }
inline double Vec_Dot(VEC3D a, VEC3D b) { return Vec3DotD(a, b); }
inline VEC3 Vec_Cross(VEC3 a, VEC3 b) { return Vec3Cross(a, b); }
inline VEC3D Vec_Cross(VEC3D a, VEC3D b) { return Vec3CrossD(a, b); }
inline float Vec_LengthSq(VEC3 v) { return Vec3LengthSq(v); }
inline double Vec_LengthSq(VEC3D v) { return Vec3LengthSqD(v); }
inline VEC3 Vec_Normalized(VEC3 v) { return Vec3GetNormalized(v); }
inline VEC3D Vec_Normalized(VEC3D v) { return Vec3GetNormalizedD(v); }
inline void Vec_NormalizeOut(VEC3* out, const VEC3* v) { Vec3NormalizeOut(out, v); }
inline void Vec_NormalizeOut(VEC3D* out, const VEC3D* v) { Vec3NormalizeOutD(out, v); }
inline float Vec_Angle(VEC3 a, VEC3 b) { return Vec3GetAngle(a, b); }
inline double Vec_Angle(VEC3D a, VEC3D b) { return Vec3GetAngleD(a, b); }

// Component i (0 x, 1 y, 2 z) of a vector of either precision.
template <typename V> inline auto& Vec_At(V& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

} // namespace Harvo

// Base functions in place of the C library's: floating-point wrappers,
// float-to-integer conversions, the sine table, 64- and 128-bit integer
// helpers, rectangle conversions and the memory helpers.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct FLOAT_RECT {
    float left, top, right, bottom;
};

struct DOUBLE_RECT {
    double left, top, right, bottom;
};

// An unsigned 128-bit integer, least significant word first.
struct INT128_WORDS {
    uint32_t Words[4];
};

extern float Math_SinTable[65536];

float Math_Acos(float x);
double Math_AcosD(double x);
float Math_Asin(float x);
double Math_AsinD(double x);
float Math_Atan2(float y, float x);
double Math_Atan2D(double y, double x);
float Math_Exp(float x);
double Math_ExpD(double x);
float Math_Pow(float x, float y);
double Math_PowD(double x, double y);
float Math_Sqrt(float x);
double Math_SqrtD(double x);
void Math_SinCos(float angle, float* sine, float* cosine);
void Math_SinCosD(double angle, double* sine, double* cosine);
double Math_Log10D(double x);

int Math_FloatToInt(float value);
int64_t Math_DoubleToInt64(double value);
// The C runtime's class bits: 0x1 and 0x2 NaN, 0x4 and 0x200 infinities, ...
int Math_FloatClassD(double value);
void Rect_FromFloatRect(const FLOAT_RECT* source, RECT* out);
void Rect_FromDoubleRect(const DOUBLE_RECT* source, RECT* out);

int Math_InitSinTable();

void Int128_Multiply64(const uint32_t a[2], const uint32_t b[2], INT128_WORDS* out);
// 0, or -1 (quotient left untouched) for a zero divisor.
int Int128_Divide64(const INT128_WORDS* dividend, const uint32_t divisor[2], uint32_t quotient[2]);
void Int64_ShiftLeft(uint32_t value[2], int shift);
void Int64_ShiftRight(uint32_t value[2], int shift);

// 0 when equal; -1 when a's first differing byte is greater, +1 when smaller.
int Memory_Compare(const void* a, const void* b, int size);
void Memory_Copy(void* destination, const void* source, size_t size);
void Memory_Move(void* destination, const void* source, size_t size);
void Memory_Fill(void* destination, int value, size_t size);
void Memory_Fill32(void* destination, uint32_t value, int count);
// Offset in bytes of the first zero unit (unitSize 1 or 2) in the first limit
// bytes, or limit when there is none. Reads whole aligned 16-byte blocks, so
// it may look at bytes past the zero but never at a page the text does not touch.
size_t Memory_ZeroUnitOffset(const void* data, size_t limit, int unitSize);

} // namespace Harvo

// Base functions in place of the C library's. Only the sine table is state:
// zero until start-up fills it, constant afterwards.
// Calls: no other module.
#include "HvUseCLib.h"
#include "HvMath.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Harvo {

// Gives the library its own math, wide-integer and memory functions, partly thin calls into the C
// library and partly code with fixed edge-case results. Math_InitSinTable must run before anything
// reads the sine table, which it fills through Math_SinCos. The 128-bit functions hold numbers as
// 32-bit words, lowest first, and the division is built from the compare, shift and subtract
// helpers before it. The memory functions differ in how they treat overlap, and the zero search
// reads whole aligned blocks of 16 bytes.
float Math_SinTable[65536];

// The float versions calculate in double and round once at the end. Arguments outside a function's
// domain give NaN, as with Math_Acos(1.5f).
float Math_Acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
double Math_AcosD(double x) { return acos(x); }
float Math_Asin(float x) { return static_cast<float>(asin(static_cast<double>(x))); }
double Math_AsinD(double x) { return asin(x); }
float Math_Atan2(float y, float x) { return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x))); }
double Math_Atan2D(double y, double x) { return atan2(y, x); }
float Math_Exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
double Math_ExpD(double x) { return exp(x); }
float Math_Pow(float x, float y) { return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y))); }
double Math_PowD(double x, double y) { return pow(x, y); }
float Math_Sqrt(float x) { return static_cast<float>(sqrt(static_cast<double>(x))); }
double Math_SqrtD(double x) { return sqrt(x); }
double Math_Log10D(double x) { return log10(x); }

void Math_SinCos(float angle, float* sine, float* cosine)
{
    *sine = static_cast<float>(sin(static_cast<double>(angle)));
    *cosine = static_cast<float>(cos(static_cast<double>(angle)));
}

void Math_SinCosD(double angle, double* sine, double* cosine)
{
    *sine = sin(angle);
    *cosine = cos(angle);
}

// NaN gives 0 and values beyond the range saturate, rather than leaving the
// result to the processor.
int Math_FloatToInt(float value)
{
    // NaN is the one value that differs from itself. It must go first, since both range checks
    // below are false for it and it would reach the cast.
    if (value != value) return 0;
    // The limit is 2^31 because a float cannot hold INT32_MAX; the next float below it is
    // 2147483520, which still fits. Values in range are cut towards zero: -2.7 gives -2.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

int64_t Math_DoubleToInt64(double value)
{
    if (value != value) return 0;
    // The limit is 2^63, as INT64_MAX has no exact double.
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

int Math_FloatClassD(double value)
{
    return _fpclass(value);
}

void Rect_FromFloatRect(const FLOAT_RECT* source, RECT* out)
{
    // Edges are cut towards zero, so both 0.9 and -0.9 become 0. The plain cast does not saturate
    // as Math_FloatToInt does, so the edges must already fit a LONG.
    out->left = static_cast<LONG>(source->left);
    out->top = static_cast<LONG>(source->top);
    out->right = static_cast<LONG>(source->right);
    out->bottom = static_cast<LONG>(source->bottom);
}

void Rect_FromDoubleRect(const DOUBLE_RECT* source, RECT* out)
{
    out->left = static_cast<LONG>(source->left);
    out->top = static_cast<LONG>(source->top);
    out->right = static_cast<LONG>(source->right);
    out->bottom = static_cast<LONG>(source->bottom);
}

// Each step in float arithmetic, in this order, so the table is the same on every machine.
int Math_InitSinTable()
{
    for (int i = 0; i < 65536; i++) {
        // Volatile forces each step to be rounded to float and stored, so the compiler cannot
        // merge the steps or keep extra precision. Entry i is the sine of i / 65536 of a turn:
        // 16384 gives a quarter turn.
        volatile float angle = static_cast<float>(i);
        angle = angle * MATH_PI;
        angle = angle * 2.0f;
        angle = angle / 65536.0f;
        float cosine;
        Math_SinCos(angle, &Math_SinTable[i], &cosine);
    }
    return 0;
}

void Int128_Multiply64(const uint32_t a[2], const uint32_t b[2], INT128_WORDS* out)
{
    uint32_t words[4] = {};
    for (int i = 0; i < 2; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < 2; j++) {
            // Cannot overflow: the largest product plus two full 32-bit words is exactly 2^64 - 1.
            uint64_t sum = static_cast<uint64_t>(a[i]) * b[j] + words[i + j] + carry;
            words[i + j] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        // No earlier row has written this word, so the carry is stored rather than added.
        words[i + 2] = static_cast<uint32_t>(carry);
    }
    // Written only at the end, so the output may share memory with an input.
    for (int i = 0; i < 4; i++) out->Words[i] = words[i];
}

namespace {

int CompareWords(const uint32_t a[4], const uint32_t b[4])
{
    for (int i = 3; i >= 0; i--) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

void ShiftWordsLeft(uint32_t words[4])
{
    // From the top word down, so that each word takes in its lower neighbour's bit before that
    // neighbour is shifted. The right shift goes upwards for the same reason.
    for (int i = 3; i > 0; i--) words[i] = (words[i] << 1) | (words[i - 1] >> 31);
    words[0] <<= 1;
}

void ShiftWordsRight(uint32_t words[4])
{
    for (int i = 0; i < 3; i++) words[i] = (words[i] >> 1) | (words[i + 1] << 31);
    words[3] >>= 1;
}

void SubtractWords(uint32_t a[4], const uint32_t b[4])
{
    uint64_t borrow = 0;
    for (int i = 0; i < 4; i++) {
        uint64_t difference = static_cast<uint64_t>(a[i]) - b[i] - borrow;
        a[i] = static_cast<uint32_t>(difference);
        // A difference below zero wraps in 64 bits and leaves the upper half non-zero, which is
        // the borrow for the next word.
        borrow = (difference >> 32) != 0 ? 1 : 0;
    }
}

} // namespace

// Bit-by-bit long division; a shifted divisor that would pass 2^128 ends the
// division, so every input terminates.
int Int128_Divide64(const INT128_WORDS* dividend, const uint32_t divisor[2], uint32_t quotient[2])
{
    if (divisor[0] == 0 && divisor[1] == 0) return -1;
    uint32_t remainder[4] = {dividend->Words[0], dividend->Words[1], dividend->Words[2], dividend->Words[3]};
    const uint32_t base[4] = {divisor[0], divisor[1], 0, 0};
    uint32_t result[4] = {};
    for (;;) {
        uint32_t shifted[4] = {base[0], base[1], base[2], base[3]};
        int shifts = 0;
        // Each round looks for the largest shifted divisor that still fits, sets its quotient bit
        // and subtracts it. For 100 / 7 it takes 56, 28 and 14, setting bits 3, 2 and 1: quotient
        // 14, with 2 left over.
        while (CompareWords(shifted, remainder) <= 0 && (shifted[3] & 0x80000000u) == 0) {
            ShiftWordsLeft(shifted);
            shifts++;
        }
        if (CompareWords(shifted, remainder) <= 0) {
            // The divisor reached the top bit without passing the remainder.
            result[shifts / 32] |= 1u << (shifts % 32);
            SubtractWords(remainder, shifted);
            continue;
        }
        // Not even the unshifted divisor fits, so what remains is the remainder, which is not
        // returned.
        if (shifts == 0) break;
        // The search stopped one step past the fit, so the last shift is taken back.
        ShiftWordsRight(shifted);
        shifts--;
        result[shifts / 32] |= 1u << (shifts % 32);
        SubtractWords(remainder, shifted);
    }
    // Only the low 64 bits of the quotient are handed out.
    quotient[0] = result[0];
    quotient[1] = result[1];
    return 0;
}

void Int64_ShiftLeft(uint32_t value[2], int shift)
{
    uint64_t whole = (static_cast<uint64_t>(value[1]) << 32) | value[0];
    if (shift <= 0) return;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so zero is set explicitly. Bits
    // cross between the words: {0x80000000, 0} shifted by 1 gives {0, 1}.
    whole = shift >= 64 ? 0 : whole << shift;
    value[0] = static_cast<uint32_t>(whole);
    value[1] = static_cast<uint32_t>(whole >> 32);
}

void Int64_ShiftRight(uint32_t value[2], int shift)
{
    uint64_t whole = (static_cast<uint64_t>(value[1]) << 32) | value[0];
    if (shift <= 0) return;
    // A logical shift: zeros come in from the top even when the highest bit is set.
    whole = shift >= 64 ? 0 : whole >> shift;
    value[0] = static_cast<uint32_t>(whole);
    value[1] = static_cast<uint32_t>(whole >> 32);
}

int Memory_Compare(const void* a, const void* b, int size)
{
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    if (size <= 0) return 0;
    int order = std::memcmp(left, right, static_cast<size_t>(size));
    // The sign is the reverse of memcmp's: -1 when a is the greater, 1 when b is.
    return order > 0 ? -1 : order < 0 ? 1 : 0;
}

// Forward byte order: a destination that starts inside the source repeats
// the bytes before it, as a byte-by-byte copy does.
void Memory_Copy(void* destination, const void* source, size_t size)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    // In these cases a forward copy and memmove give the same bytes, so the faster call can serve.
    if (to <= from || to >= from + size) {
        std::memmove(to, from, size);
        return;
    }
    // Copying 3 bytes of "abcd" one place up gives "aaaa"; memmove would give "aabc".
    for (size_t i = 0; i < size; i++) to[i] = from[i];
}

void Memory_Move(void* destination, const void* source, size_t size)
{
    if (destination == source || size == 0) return;
    std::memmove(destination, source, size);
}

void Memory_Fill(void* destination, int value, size_t size)
{
    std::memset(destination, static_cast<unsigned char>(value), size);
}

void Memory_Fill32(void* destination, uint32_t value, int count)
{
    uint32_t* to = static_cast<uint32_t*>(destination);
    // The count is in 32-bit values, not bytes; zero or a negative count writes nothing.
    for (int i = 0; i < count; i++) to[i] = value;
}

namespace {

// An aligned 16-byte block never crosses a page, so reading the bytes around a
// text's ends is safe; the address checker would still call them overreads.
__attribute__((no_sanitize_address)) unsigned ZeroUnits(const unsigned char* block, int unitSize)
{
    __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    __m128i zero = _mm_setzero_si128();
    // One mask bit per byte, so a zero 16-bit unit sets two neighbouring bits, the lower at its
    // first byte.
    __m128i equal = unitSize == 1 ? _mm_cmpeq_epi8(bytes, zero) : _mm_cmpeq_epi16(bytes, zero);
    return static_cast<unsigned>(_mm_movemask_epi8(equal));
}

} // namespace

size_t Memory_ZeroUnitOffset(const void* data, size_t limit, int unitSize)
{
    const unsigned char* text = static_cast<const unsigned char*>(data);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(text) & 15;
    // Units that straddle the lanes are looked at one by one.
    if (offset % unitSize != 0) {
        size_t at = 0;
        while (at + unitSize <= limit && (text[at] | text[at + unitSize - 1]) != 0) at += unitSize;
        return at < limit ? at : limit;
    }
    const unsigned char* block = text - offset;
    // Shifts out the bits of the bytes before the text: with the text 6 bytes into its block, bit
    // 6 becomes bit 0.
    unsigned zeros = ZeroUnits(block, unitSize) >> offset;
    // Offset in the text of the byte that bit 0 of zeros stands for.
    size_t start = 0;
    while (zeros == 0) {
        start = static_cast<size_t>(block + 16 - text);
        // Checked before the next load, so a block that starts at or beyond the limit is not read.
        if (start >= limit) return limit;
        block += 16;
        zeros = ZeroUnits(block, unitSize);
    }
    // The loop ends only with a bit set, which __builtin_ctz needs. With the text 6 bytes into its
    // block, a zero at byte 3 of the second block gives 10 + 3 = 13. A hit beyond the limit counts
    // as none.
    size_t at = start + static_cast<size_t>(__builtin_ctz(zeros));
    return at < limit ? at : limit;
}

} // namespace Harvo

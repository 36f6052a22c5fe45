// Math, wide-integer and memory helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "HvUseCLib.h"

using namespace Harvo;

namespace {

// The helpers take 64-bit values as two 32-bit words, low word first; Join is the inverse.
void Split(uint64_t value, uint32_t out[2])
{
    out[0] = static_cast<uint32_t>(value);
    out[1] = static_cast<uint32_t>(value >> 32);
}

uint64_t Join(const uint32_t words[2])
{
    return static_cast<uint64_t>(words[1]) << 32 | words[0];
}

// a x b / c through the two 128-bit helpers, as the clocks scale counts.
uint64_t Scale(uint64_t a, uint64_t b, uint64_t c)
{
    // The product needs up to 128 bits. UINT64_MAX x 16 / 4 would lose its top bits in a 64-bit
    // multiplication before the division could bring it down.
    uint32_t x[2], y[2], divisor[2], quotient[2] = {};
    Split(a, x);
    Split(b, y);
    Split(c, divisor);
    INT128_WORDS product;
    Int128_Multiply64(x, y, &product);
    EXPECT_EQ(Int128_Divide64(&product, divisor, quotient), 0);
    return Join(quotient);
}

} // namespace

TEST(UseCLib, MemoryHelpers)
{
    // The sign is opposite to memcmp: -1 means that the first block is the larger one.
    EXPECT_EQ(Memory_Compare("ab", "aa", 2), -1);
    EXPECT_EQ(Memory_Compare("aa", "ab", 2), 1);
    // Read as signed, 80 would be the smaller byte and the result 1.
    EXPECT_EQ(Memory_Compare("\x80", "\x01", 1), -1) << "bytes are unsigned";
    EXPECT_EQ(Memory_Compare("xy", "ab", 0), 0);
    EXPECT_EQ(Memory_Compare("same", "same", 4), 0);

    char up[8] = "abcdef";
    // The target overlaps the source from behind, so the bytes must move back to front; otherwise
    // the first a would spread.
    Memory_Move(up + 1, up, 5);
    EXPECT_STREQ(up, "aabcde");
    char down[8] = "abcdef";
    Memory_Move(down, down + 1, 5);
    EXPECT_STREQ(down, "bcdeff");
    Memory_Move(down, down, 6);
    EXPECT_STREQ(down, "bcdeff");
    char forward[8] = "abcdef";
    // Copying from the front reads bytes it has just written, so the a spreads over the range.
    // Overlapping blocks therefore need Memory_Move.
    Memory_Copy(forward + 1, forward, 5);
    EXPECT_STREQ(forward, "aaaaaa") << "front to back, also over an overlap";

    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    // Only the low byte of the fill value is used, so 0x1FF stores FF.
    Memory_Fill(bytes, 0x1FF, 5);
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[5], 6);
    uint32_t words[4] = {};
    // The count is in 32-bit words, not bytes: three of the four are filled.
    Memory_Fill32(words, 0xDEADBEEF, 3);
    EXPECT_EQ(words[2], 0xDEADBEEFu);
    EXPECT_EQ(words[3], 0u);
    Memory_Fill32(words, 1, 0);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
}

// Every start alignment, zero position and limit, in byte and in two-byte units.
TEST(UseCLib, ZeroUnitOffsetFindsTheFirstZeroUnit)
{
    // Aligned so that start is exactly the distance from a 16-byte boundary. For two-byte units
    // the odd starts also test units that are not aligned.
    alignas(16) unsigned char buffer[128];
    for (int unit : {1, 2}) {
        for (size_t start = 0; start < 16; start++) {
            // 200 lies beyond the buffer for any start and unit and stands for a text without a
            // zero unit.
            for (size_t zeroAt : {0, 1, 2, 3, 14, 15, 16, 17, 30, 31, 32, 33, 60, 200}) {
                memset(buffer, 0x41, sizeof(buffer));
                size_t at = zeroAt * unit;
                if (start + at + unit <= sizeof(buffer)) memset(buffer + start + at, 0, unit);
                // A zero byte inside a unit that is not zero must not end a two-byte text.
                if (unit == 2 && zeroAt > 0) buffer[start + 1] = 0;
                size_t expected = start + at + unit <= sizeof(buffer) ? at : SIZE_MAX;
                for (size_t limit : {size_t(0), size_t(5 * unit), size_t(100), sizeof(buffer) - start}) {
                    // Rounds down to whole units: with start 1 and two-byte units, 127 bytes
                    // become 126.
                    size_t limitBytes = limit / unit * unit;
                    // Without a zero before the limit the limit itself is the answer. A zero at 60
                    // with a limit of 5 gives 5.
                    size_t want = expected < limitBytes ? expected : limitBytes;
                    ASSERT_EQ(want, Memory_ZeroUnitOffset(buffer + start, limitBytes, unit))
                        << "unit " << unit << " start " << start << " zero at " << zeroAt << " limit " << limit;
                }
            }
        }
    }
}

TEST(UseCLib, WideIntegers)
{
    uint32_t max[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    INT128_WORDS square;
    // The largest product, 2^128 - 2^65 + 1, carries through all four words; its low half is 1.
    Int128_Multiply64(max, max, &square);
    EXPECT_EQ(square.Words[0], 1u);
    EXPECT_EQ(square.Words[1], 0u);
    EXPECT_EQ(square.Words[2], 0xFFFFFFFEu);
    EXPECT_EQ(square.Words[3], 0xFFFFFFFFu);
    uint32_t quotient[2];
    ASSERT_EQ(Int128_Divide64(&square, max, quotient), 0);
    EXPECT_EQ(Join(quotient), UINT64_MAX);

    struct Case {
        uint64_t A, B, C, Expected;
    };
    // Quotients are truncated, so 35 / 36 is 0. UINT64_MAX x 16 / 4 does not fit 64 bits, and the
    // low 64 remain.
    const Case cases[] = {
        {1000, 1000000000000ULL, 3, 333333333333333ULL},
        {5, 7, 36, 0},
        {UINT64_MAX, 16, 4, 0xFFFFFFFFFFFFFFFCULL},
        {48000, 123456789012ULL, 44100, 134374736339ULL},
        {1, 1, 1, 1},
        {0, 99, 7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Scale(c.A, c.B, c.C), c.Expected) << c.A << " x " << c.B << " / " << c.C;

    // The quotient may be stored over the divisor.
    uint32_t shared[2] = {3, 0};
    INT128_WORDS nine = {{9, 0, 0, 0}};
    // Works only if the divisor is no longer needed once the first word of the quotient is stored.
    Int128_Divide64(&nine, shared, shared);
    EXPECT_EQ(Join(shared), 3u);

    // A zero divisor is an error, not a division by zero or an endless loop.
    uint32_t zero[2] = {0, 0};
    uint32_t untouched[2] = {7, 7};
    // On failure the quotient keeps its old contents, so callers must look at the result code.
    EXPECT_EQ(Int128_Divide64(&square, zero, untouched), -1);
    EXPECT_EQ(untouched[0], 7u);
    // A dividend whose shifted divisor never passes it still ends.
    INT128_WORDS top = {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    uint32_t one[2] = {1, 0};
    EXPECT_EQ(Int128_Divide64(&top, one, quotient), 0);
    EXPECT_EQ(Join(quotient), UINT64_MAX);

    uint32_t value[2];
    Split(0x00000001F0000000ULL, value);
    // Bits leave the low word and enter the high one: 1F0000000 becomes 1F00000000.
    Int64_ShiftLeft(value, 4);
    EXPECT_EQ(Join(value), 0x0000001F00000000ULL);
    // A count above 32 crosses a whole word: 1F in the high word ends up as 1 in the low one.
    Int64_ShiftRight(value, 36);
    EXPECT_EQ(Join(value), 1u);
    Int64_ShiftLeft(value, 0);
    EXPECT_EQ(Join(value), 1u);
    // C++ leaves a 64-bit shift by 64 undefined; the helper defines it as 0.
    Int64_ShiftLeft(value, 64);
    EXPECT_EQ(Join(value), 0u);
}

TEST(UseCLib, ConversionsAndMath)
{
    EXPECT_EQ(Math_FloatToInt(-2.7f), -2);
    // NaN gives 0 and values out of range stop at the nearest limit, where a plain cast would be
    // undefined.
    EXPECT_EQ(Math_FloatToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Math_FloatToInt(1e20f), INT32_MAX);
    EXPECT_EQ(Math_DoubleToInt64(-1e300), INT64_MIN);
    EXPECT_EQ(Math_DoubleToInt64(12345678901.9), 12345678901LL);
    FLOAT_RECT floats = {-0.5f, 1.9f, 2.5f, -3.99f};
    RECT rect;
    // Edges are cut towards zero, not rounded down: -0.5 becomes 0 and -3.99 becomes -3.
    Rect_FromFloatRect(&floats, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 2);
    EXPECT_EQ(rect.bottom, -3);
    DOUBLE_RECT doubles = {-1.5, 2.9, 3.1, -0.1};
    Rect_FromDoubleRect(&doubles, &rect);
    EXPECT_EQ(rect.left, -1);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_FLOAT_EQ(Math_Atan2(1.0f, 0.0f), 1.5707964f);
    EXPECT_DOUBLE_EQ(Math_PowD(2.0, 10.0), 1024.0);
    EXPECT_DOUBLE_EQ(Math_Log10D(1000.0), 3.0);
    float s, c;
    Math_SinCos(0.0f, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);

    struct Class {
        double Value;
        // One bit per class, with the same values as the C runtime's _fpclass.
        int Bits;
    };
    // 5e-324 is the smallest denormal double. The two zeros compare equal, so their class must
    // come from the sign bit.
    const Class classes[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0x2}, {-INFINITY, 0x4}, {-1.0, 0x8},
        {-5e-324, 0x10}, {-0.0, 0x20}, {0.0, 0x40}, {5e-324, 0x80}, {1.0, 0x100}, {INFINITY, 0x200},
    };
    for (const Class& k : classes) EXPECT_EQ(Math_FloatClassD(k.Value), k.Bits) << k.Value;
}

TEST(UseCLib, SineTable)
{
    // Fills the table, so it has to run before any entry is read. A full turn is 65536 steps:
    // 16384 is 90 degrees and 8192 is 45.
    Math_InitSinTable();
    EXPECT_EQ(Math_SinTable[0], 0.0f);
    EXPECT_NEAR(Math_SinTable[16384], 1.0f, 1e-6f);
    EXPECT_NEAR(Math_SinTable[32768], 0.0f, 1e-6f);
    EXPECT_NEAR(Math_SinTable[49152], -1.0f, 1e-6f);
    EXPECT_NEAR(Math_SinTable[8192], 0.70710678f, 1e-6f);
}

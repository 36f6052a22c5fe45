// Number text: decimal text to double, int and 64-bit int, and int to text in
// any radix, for strings in any character code.
#pragma once

#include "HvChar.h"

namespace Harvo {

// The digit groups of a decimal number, one digit per entry, as the parsers collect them.
struct DECIMAL_DIGITS {
    int Integer[256];
    int Fraction[256];
    int Exponent[256];
    int IntegerCount;
    int FractionCount;
    int ExponentCount;
    int Negative;
    int ExponentNegative;
};

// 0.0 for a null text; -1.0 when the work buffer cannot be allocated.
double CharCode_StrToDouble(int code, const void* text);
// Saturating; 0 for a null text; -1 when a buffer cannot be allocated.
int CharCode_StrToInt(int code, const void* text);
// Wrapping; 0 for a null text; -1 for 256 digits or more.
int64_t CharCode_StrToInt64(int code, const void* text);
// The buffer, or null for a radix outside 2 to 36.
void* CharCode_StrFromInt(int code, int value, void* buffer, int radix);
// The buffer, or null when not even the terminator fits or the radix is outside 2 to 36.
void* CharCode_StrFromIntBounded(int code, int value, void* buffer, size_t size, int radix);

// (I + F) x 10^E from collected digit groups, the arithmetic shared with the scanner.
double CharCode_DigitsToDouble(const DECIMAL_DIGITS* digits);

} // namespace Harvo

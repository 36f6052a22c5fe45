// Formatted print: the library's own printf core over any character code, its
// conversion helpers and the floating-point digit generators.
#pragma once

#include "HvChar.h"

namespace Harvo {

// Each helper writes at destination within room bytes in the output code and
// returns the bytes written; nothing is written that would leave no room for a terminator.
int CharCode_FormatChar(uint32_t value, int zero, int minus, int width, void* destination, size_t room, int code);
int CharCode_FormatString(const void* str, int zero, int minus, int width, int precision, void* destination,
                          size_t room, int code);
int CharCode_FormatInteger(uint64_t magnitude, int negative, int isSigned, int radix, int alternate, int zero,
                           int minus, int plus, int space, int width, int precision, int upper, void* destination,
                           size_t room, int code);
int CharCode_FormatRepeatChar(int count, uint32_t value, void* destination, size_t room, int code);
int CharCode_FormatFloat(double value, int type, int alternate, int zero, int minus, int plus, int space, int width,
                         int precision, void* destination, size_t room, int code);

// Digit generators: ASCII text into buffer, returning its length.
int CharCode_FormatFloatFixed(double value, int alternate, int precision, char* buffer);
int CharCode_FormatFloatExp(double value, int alternate, int precision, int upper, char* buffer);
int CharCode_FormatFloatGeneral(double value, int alternate, int precision, int upper, char* buffer);
int CharCode_FormatFloatHex(double value, int alternate, int precision, int upper, char* buffer);
int CharCode_FormatNonFiniteText(int nan, int alternate, int precision, int zeroFill, char* buffer);
int CharCode_FormatNonFiniteExp(int nan, int alternate, int precision, int upper, char* buffer);
int CharCode_FormatNonFiniteGeneral(int nan, int alternate, int precision, char* buffer);
int CharCode_FormatNonFiniteHex(int nan, int alternate, int precision, int upper, char* buffer);

// Up to 1024 ASCII digits as a wrapping 32-bit int; count = digits taken.
int CharCode_ParseDecimalValues(const uint32_t* values, int* count);

} // namespace Harvo

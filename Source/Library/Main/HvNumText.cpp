// Number text: the library's own parsers from decimal text to double, int and
// 64-bit int, and its int-to-text printers, for text in any character code.
// No state; decodes through HvChar's value arrays.
// Calls: only the base modules.
#include "HvNumText.h"

#include <cmath>

namespace Harvo {

namespace {

// Exponents beyond this already make any 255-digit mantissa overflow or vanish.
const int64_t ExponentLimit = int64_t(1) << 40;

// Accepts space, line feed, carriage return, tab, vertical tab and form feed. Zero is not a blank,
// so skipping stops at the end of the text.
bool IsNumberBlank(uint32_t value)
{
    return value == 0x20 || value == 0x0A || value == 0x0D || value == 0x09 || value == 0x0B || value == 0x0C;
}

bool IsDigit(uint32_t value)
{
    return value >= '0' && value <= '9';
}

int SkipNumberBlanks(const uint32_t* values)
{
    int i = 0;
    while (IsNumberBlank(values[i])) i++;
    return i;
}

// Appends one digit to a group and refuses the 256th. CollectDecimal passes the refusal on, and
// the whole number then reads as 0.0.
bool AddDigit(int* group, int* count, uint32_t value)
{
    if (*count >= 255) return false;
    group[(*count)++] = static_cast<int>(value - '0');
    return true;
}

// Sorts the number at values into digit groups; false for the forms that give 0.0.
bool CollectDecimal(const uint32_t* values, DECIMAL_DIGITS* d)
{
    bool point = false;
    bool exponent = false;
    // The loop needs no bound because the terminating zero, like any other foreign character,
    // reaches the last branch. Trailing text is therefore ignored: "12abc" gives 12.
    for (int i = 0;; i++) {
        uint32_t c = values[i];
        if (IsDigit(c)) {
            // The exponent is tested first, since in "1.5e2" the point has been seen too when the
            // 2 arrives.
            bool added = exponent ? AddDigit(d->Exponent, &d->ExponentCount, c)
                         : point  ? AddDigit(d->Fraction, &d->FractionCount, c)
                                  : AddDigit(d->Integer, &d->IntegerCount, c);
            if (!added) return false;
        } else if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent) return false;
            exponent = true;
        } else if (c == '+' || c == '-') {
            // A sign is taken only after the e and before the first exponent digit: "1e-3" is
            // accepted, "1-2" makes the result 0.0.
            if (!exponent || d->ExponentCount != 0) return false;
            if (c == '-') d->ExponentNegative = 1;
        } else {
            return true;
        }
    }
}

// Radix digits of a magnitude, most significant first; returns their count.
int RadixDigits(uint32_t magnitude, int radix, char* digits)
{
    // Radix 2 is the longest case, and a 32-bit magnitude then has at most 32 digits.
    char reversed[32];
    int count = 0;
    // The body runs once even for 0, which gives "0" instead of no digits. For 26 in radix 16 it
    // yields 'a' and then '1', and the loop below turns them round to "1a".
    do {
        uint32_t digit = magnitude % radix;
        reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= radix;
    } while (magnitude > 0);
    for (int i = 0; i < count; i++) digits[i] = reversed[count - 1 - i];
    return count;
}

// Ten digits and 26 letters allow radix 36 at most. Below 2, RadixDigits would divide by zero or
// never bring the magnitude down to 0.
bool IsValidRadix(int radix)
{
    return radix >= 2 && radix <= 36;
}

} // namespace

// The scale is applied one power of ten at a time, as the text's own rule says,
// but stops once it has overflowed or vanished, so huge exponents cost nothing.
double CharCode_DigitsToDouble(const DECIMAL_DIGITS* d)
{
    double integer = 0.0;
    double multiplier = 1.0;
    for (int k = d->IntegerCount - 1; k >= 0; k--) {
        if (d->Integer[k] != 0) integer += d->Integer[k] * multiplier;
        multiplier *= 10.0;
    }
    double fraction = 0.0;
    multiplier = 0.1;
    for (int k = 0; k < d->FractionCount; k++) {
        fraction += d->Fraction[k] * multiplier;
        multiplier /= 10.0;
    }
    // Both parts are negated before they are added, so "-0" keeps its sign as negative zero.
    if (d->Negative) {
        integer = -integer;
        fraction = -fraction;
    }
    int64_t exponent = 0;
    int64_t place = 1;
    for (int k = d->ExponentCount - 1; k >= 0; k--) {
        // Past the limit only a nonzero digit matters, and it pins the exponent to the limit.
        // Leading zeros change nothing, so an exponent of 5 behind twenty zeros is still 5, and
        // place cannot overflow.
        if (place >= ExponentLimit) {
            if (d->Exponent[k] != 0) exponent = ExponentLimit;
            continue;
        }
        exponent += d->Exponent[k] * place;
        if (exponent > ExponentLimit) exponent = ExponentLimit;
        place *= 10;
    }
    if (d->ExponentNegative) exponent = -exponent;
    double mantissa = integer + fraction;
    // Zero leaves before scaling, since "0e999" would otherwise multiply 0 by infinity and give
    // NaN.
    if (mantissa == 0.0) return mantissa;
    double scale = 1.0;
    // At most one of the two loops runs, depending on the exponent's sign. For "1.5e2" the scale
    // becomes 100 and the result 150.
    for (int64_t i = 0; i < exponent && !std::isinf(scale); i++) scale *= 10.0;
    for (int64_t i = 0; i < -exponent && scale != 0.0; i++) scale /= 10.0;
    return mantissa * scale;
}

// Null text gives 0.0 and text that cannot be decoded gives -1.0, which a caller cannot tell from
// a parsed "-1".
double CharCode_StrToDouble(int code, const void* text)
{
    if (text == nullptr) return 0.0;
    VALUE_ARRAY array;
    if (CharCode_OpenValueArray(&array, text, code) != 0) return -1.0;
    const uint32_t* values = array.Values + SkipNumberBlanks(array.Values);
    DECIMAL_DIGITS digits = {};
    double result = 0.0;
    if (values[0] == '-' || values[0] == '+') {
        digits.Negative = values[0] == '-';
        values++;
    }
    // At least one digit is needed before or after the point: ".5" gives 0.5, while "-" and "e5"
    // stay at 0.0.
    if (values[0] != 0 && CollectDecimal(values, &digits) && (digits.IntegerCount > 0 || digits.FractionCount > 0)) {
        result = CharCode_DigitsToDouble(&digits);
    }
    CharCode_CloseValueArray(&array);
    return result;
}

// Reads the leading decimal digits and clamps to the int range. Null text or text without digits
// gives 0, a failed decode -1.
int CharCode_StrToInt(int code, const void* text)
{
    if (text == nullptr) return 0;
    VALUE_ARRAY array;
    if (CharCode_OpenValueArray(&array, text, code) != 0) return -1;
    const uint32_t* values = array.Values + SkipNumberBlanks(array.Values);
    bool negative = values[0] == '-';
    if (values[0] == '-' || values[0] == '+') values++;
    int count = 0;
    while (IsDigit(values[count])) count++;
    const int64_t high = 2147483647;
    const int64_t low = -2147483647 - 1;
    int64_t sum = 0;
    // A negative multiplier makes the sum run downwards, so the lowest int is reached without
    // negating a value that has no positive counterpart.
    int64_t multiplier = negative ? -1 : 1;
    int64_t result = 0;
    bool saturated = false;
    for (int k = count - 1; k >= 0 && !saturated; k--) {
        int digit = static_cast<int>(values[k] - '0');
        // Once the multiplier passes the int range it stops growing, so any count of leading zeros
        // is harmless and the 64-bit sum cannot overflow. A nonzero digit at that place saturates.
        bool limit = negative ? multiplier <= low : multiplier >= high;
        if (digit != 0) {
            if (limit) {
                saturated = true;
                break;
            }
            sum += digit * multiplier;
            // For "2147483648" the lower nine digits sum to 147483648; the leading 2 brings
            // 2147483648, and the result becomes 2147483647.
            if (negative ? sum <= low : sum >= high) saturated = true;
        }
        if (!limit) multiplier *= 10;
    }
    result = saturated ? (negative ? low : high) : sum;
    CharCode_CloseValueArray(&array);
    return static_cast<int>(result);
}

// Unlike CharCode_StrToInt this does not clamp: values beyond 64 bits wrap. Null text gives 0; a
// failed decode or 256 digits and more give -1.
int64_t CharCode_StrToInt64(int code, const void* text)
{
    if (text == nullptr) return 0;
    VALUE_ARRAY array;
    if (CharCode_OpenValueArray(&array, text, code) != 0) return -1;
    const uint32_t* values = array.Values + SkipNumberBlanks(array.Values);
    uint64_t result = 0;
    bool negative = values[0] == '-';
    if (values[0] == '-' || values[0] == '+' || IsDigit(values[0])) {
        if (!IsDigit(values[0])) values++;
        int count = 0;
        while (IsDigit(values[count])) count++;
        if (count >= 256) {
            CharCode_CloseValueArray(&array);
            return -1;
        }
        // Unsigned arithmetic keeps the wrap well defined. For "-5" the negation below gives 2^64
        // - 5, which the final cast returns as -5.
        for (int k = 0; k < count; k++) result = result * 10 + (values[k] - '0');
        if (negative) result = 0 - result;
    }
    CharCode_CloseValueArray(&array);
    return static_cast<int64_t>(result);
}

// No size is passed, so the buffer must hold a possible minus, up to 32 digits and the terminator,
// each in the width of the code.
void* CharCode_StrFromInt(int code, int value, void* buffer, int radix)
{
    if (!IsValidRadix(radix) || CharCode_GetUnitSizeCore(code) < 0) return nullptr;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // Subtracting as unsigned also handles the lowest int: -2147483648 gives the magnitude
    // 2147483648. The minus is written in any radix, so -255 in radix 16 is "-ff".
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (value < 0) out += CharCode_EncodeCharNoLimit('-', code, out);
    char digits[32];
    int count = RadixDigits(magnitude, radix, digits);
    for (int i = 0; i < count; i++) out += CharCode_EncodeCharNoLimit(static_cast<unsigned char>(digits[i]), code, out);
    CharCode_EncodeCharNoLimit(0, code, out);
    return buffer;
}

// Writes the leading characters of the number that fit with the terminator.
void* CharCode_StrFromIntBounded(int code, int value, void* buffer, size_t size, int radix)
{
    if (!IsValidRadix(radix)) return nullptr;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // Writing the terminator first measures its width and proves that it fits; without room for it
    // the call gives nullptr.
    int terminator = CharCode_EncodeChar(0, code, out, size);
    if (terminator == 0) return nullptr;
    char text[34];
    int length = 0;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (value < 0) text[length++] = '-';
    length += RadixDigits(magnitude, radix, text + length);
    size_t pos = 0;
    for (int i = 0; i < length; i++) {
        // pos never goes beyond size minus the terminator, so the subtraction cannot wrap. With
        // size 4 and a one-byte code, -1234 becomes "-12" and its terminator.
        if (size - pos <= static_cast<size_t>(terminator)) break;
        // The terminator's bytes are held back from the space offered, so the closing write below
        // always has room.
        int bytes = CharCode_EncodeChar(static_cast<unsigned char>(text[i]), code, out + pos, size - pos - terminator);
        if (bytes == 0) break;
        pos += bytes;
    }
    CharCode_EncodeChar(0, code, out + pos, size - pos);
    return buffer;
}

} // namespace Harvo

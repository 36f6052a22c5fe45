// Formatted print: the library's own printf core, which writes into a buffer
// in any character code and checks every character against the capacity, and
// its floating-point half with the library's own digit generators. No state.
// Calls: only the base modules.
#include "HvCharPrint.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvUseCLib.h"

#include <cmath>
#include <cstdint>

namespace Harvo {

namespace {

const char DigitTable[] = "0123456789abcdef0123456789ABCDEF";

// Digit text of the floating-point generators: enough for the 309 integer
// digits of the largest double besides the point and the precision digits.
const int FloatTextExtra = 340;
// Digit text of an integer: the precision's zeros and up to 32 more.
const int IntegerTextExtra = 32;
// Precisions below this keep their digit text on the stack.
const int StackPrecision = 1024;

enum FORMAT_SIZE {
    FORMAT_SIZE_NONE = -1,
    FORMAT_SIZE_H = 0,
    FORMAT_SIZE_L = 1,
    FORMAT_SIZE_LL = 2,
    FORMAT_SIZE_W = 3,
    FORMAT_SIZE_I = 4,
    FORMAT_SIZE_I32 = 5,
    FORMAT_SIZE_I64 = 6,
};

struct FORMAT_FIELD {
    int Alternate, Zero, Space, Plus, Minus;
    int Width, Precision, Size, Type;
    int WidthStarted, PrecisionStarted, SizeStarted;
};

// A writer over the destination: every character is written only when it and
// the terminator still fit; the first that does not fit stops all later ones.
struct FORMAT_OUTPUT {
    unsigned char* Base;
    size_t Room;
    int Code;
    size_t Terminator;
    size_t Written;
    bool Full;
};

FORMAT_OUTPUT OpenOutput(void* destination, size_t room, int code)
{
    FORMAT_OUTPUT out = {static_cast<unsigned char*>(destination), room, code, 0, 0, false};
    int unitSize = CharCode_GetUnitSizeCore(code);
    out.Terminator = unitSize > 0 ? static_cast<size_t>(unitSize) : 0;
    out.Full = unitSize < 0 || room < out.Terminator;
    return out;
}

// Writes one character when it and the terminator fit; a miss stops nothing after it.
bool PutWhenItFits(FORMAT_OUTPUT* out, uint32_t value)
{
    if (out->Full) return false;
    size_t left = out->Room - out->Written;
    int bytes = left < out->Terminator ? 0 : CharCode_EncodeChar(value, out->Code, out->Base + out->Written,
                                                                  left - out->Terminator);
    out->Written += bytes;
    return bytes != 0;
}

bool Put(FORMAT_OUTPUT* out, uint32_t value)
{
    if (PutWhenItFits(out, value)) return true;
    out->Full = true;
    return false;
}

void PutRepeat(FORMAT_OUTPUT* out, int count, uint32_t value)
{
    for (int i = 0; i < count && Put(out, value); i++) {
    }
}

void PutAscii(FORMAT_OUTPUT* out, const char* text, int length)
{
    for (int i = 0; i < length && Put(out, static_cast<unsigned char>(text[i])); i++) {
    }
}

bool RoomBeyondTerminator(const FORMAT_OUTPUT* out)
{
    return !out->Full && out->Room - out->Written > out->Terminator;
}

// Whole units that fit before the terminator's room.
size_t UnitsThatFit(const FORMAT_OUTPUT* out)
{
    if (out->Full || out->Terminator == 0) return 0;
    return (out->Room - out->Written - out->Terminator) / out->Terminator;
}

void PutUnits(FORMAT_OUTPUT* out, const void* str, size_t units)
{
    size_t fit = UnitsThatFit(out);
    if (units > fit) units = fit;
    Memory_Copy(out->Base + out->Written, str, units * out->Terminator);
    out->Written += units * out->Terminator;
}

// Decimal digits of a fraction f in [0, 1), the unit u shrinking with them;
// true when the text's rounding rule asks for one more pass.
bool ExtractDecimalDigits(double f, double* u, int count, char* out)
{
    for (int k = 0; k < count; k++) {
        *u /= 10.0;
        f *= 10.0;
        int digit = static_cast<int>(fmod(f, 10.0));
        f -= digit;
        out[k] = static_cast<char>('0' + digit);
    }
    return fmod(f * 10.0, 10.0) > 5.0;
}

int PositivePrecision(int precision)
{
    return precision < 0 ? 6 : precision;
}

// The digit text for a precision: the stack for short ones, else a heap block
// of the precision plus extra bytes; without one the precision falls back to
// what the stack holds.
char* DigitText(char* stack, int* precision, int extra)
{
    if (*precision < StackPrecision) return stack;
    char* text = static_cast<char*>(Memory_Alloc(static_cast<size_t>(*precision) + extra, HV_HERE));
    if (text != nullptr) return text;
    *precision = StackPrecision;
    return stack;
}

// The exponent form's pieces; returns the value as rounded by the first pass.
double ExponentDigits(double value, int count, int* exponent, int* lead, char* digits)
{
    for (int pass = 0;; pass++) {
        double m = value;
        double u = 1.0;
        int x = 0;
        if (value != 0.0) {
            while (m < 1.0) {
                m *= 10.0;
                x--;
                u /= 10.0;
            }
            while (m >= 10.0) {
                m /= 10.0;
                x++;
                u *= 10.0;
            }
        }
        bool round = ExtractDecimalDigits(fmod(m, 1.0), &u, count, digits);
        if (pass == 0 && round) {
            value += u;
            continue;
        }
        *exponent = x;
        *lead = static_cast<int>(m);
        return value;
    }
}

int PutExponentSuffix(char* buffer, int length, int exponent, int upper)
{
    buffer[length++] = upper ? 'E' : 'e';
    buffer[length++] = exponent >= 0 ? '+' : '-';
    int magnitude = exponent < 0 ? -exponent : exponent;
    buffer[length++] = static_cast<char>('0' + magnitude / 100 % 10);
    buffer[length++] = static_cast<char>('0' + magnitude / 10 % 10);
    buffer[length++] = static_cast<char>('0' + magnitude % 10);
    return length;
}

int DecimalText(int value, char* out)
{
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < count; i++) out[i] = reversed[count - 1 - i];
    return count;
}

void ResetField(FORMAT_FIELD* field)
{
    *field = FORMAT_FIELD{0, 0, 0, 0, 0, -1, -1, FORMAT_SIZE_NONE, -1, 0, 0, 0};
}

bool IsConversionLetter(uint32_t value)
{
    switch (value) {
    case 'c': case 'C': case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'e': case 'E':
    case 'f': case 'g': case 'G': case 'a': case 'A': case 'n': case 'p': case 's': case 'S': case 'Z':
        return true;
    default:
        return false;
    }
}

// Parses flags, width, precision and size after a '%'; returns the values taken.
int ParseField(const uint32_t* values, FORMAT_FIELD* field, va_list* args)
{
    ResetField(field);
    int i = 0;
    for (;;) {
        uint32_t v = values[i];
        if (v == ' ' || v == '#' || v == '+' || v == '-') {
            if (field->WidthStarted) break;
            if (v == ' ') field->Space = 1;
            if (v == '#') field->Alternate = 1;
            if (v == '+') field->Plus = 1;
            if (v == '-') field->Minus = 1;
            i++;
        } else if (v == '*') {
            if (field->SizeStarted) break;
            int argument = va_arg(*args, int);
            if (field->PrecisionStarted) {
                field->Precision = argument;
            } else {
                field->Width = argument;
            }
            i++;
        } else if (v == '.') {
            if (field->PrecisionStarted) break;
            field->WidthStarted = field->PrecisionStarted = 1;
            field->Precision = 0;
            i++;
        } else if (v >= '0' && v <= '9') {
            if (field->SizeStarted) break;
            int count;
            if (field->PrecisionStarted) {
                field->Precision = CharCode_ParseDecimalValues(values + i, &count);
                i += count;
            } else if (!field->WidthStarted && v == '0') {
                field->Zero = 1;
                i++;
            } else {
                field->WidthStarted = 1;
                field->Width = CharCode_ParseDecimalValues(values + i, &count);
                i += count;
            }
        } else if (v == 'h' || v == 'l' || v == 'w' || v == 'I') {
            field->WidthStarted = field->PrecisionStarted = field->SizeStarted = 1;
            i++;
            if (v == 'h') field->Size = FORMAT_SIZE_H;
            if (v == 'w') field->Size = FORMAT_SIZE_W;
            if (v == 'l') {
                field->Size = FORMAT_SIZE_L;
                if (values[i] == 'l') {
                    field->Size = FORMAT_SIZE_LL;
                    i++;
                }
            }
            if (v == 'I') {
                field->Size = FORMAT_SIZE_I;
                if (values[i] == '3' && values[i + 1] == '2') {
                    field->Size = FORMAT_SIZE_I32;
                    i += 2;
                } else if (values[i] == '6' && values[i + 1] == '4') {
                    field->Size = FORMAT_SIZE_I64;
                    i += 2;
                }
            }
        } else {
            if (IsConversionLetter(v)) {
                field->Type = static_cast<int>(v);
                i++;
            }
            break;
        }
    }
    return i;
}

bool Is64BitSize(int size)
{
    return size == FORMAT_SIZE_LL || size == FORMAT_SIZE_I || size == FORMAT_SIZE_I64;
}

uint32_t CharArgument(int argument, int argumentCode)
{
    switch (CharCode_GetUnitSizeCore(argumentCode)) {
    case 1: return static_cast<uint32_t>(argument) & 0xFF;
    case 2: return static_cast<uint32_t>(argument) & 0xFFFF;
    default: return static_cast<uint32_t>(argument);
    }
}

// A string argument, converted to the output code when its code differs.
int FormatStringArgument(const void* str, int argumentCode, const FORMAT_FIELD* field, FORMAT_OUTPUT* out)
{
    if (str == nullptr) return 0;
    size_t before = out->Written;
    if (argumentCode == out->Code) {
        out->Written += CharCode_FormatString(str, field->Zero, field->Minus, field->Width, field->Precision,
                                              out->Base + out->Written, out->Room - out->Written, out->Code);
        return static_cast<int>(out->Written - before);
    }
    unsigned char stack[512];
    size_t units = static_cast<size_t>(CharCode_StrLength(argumentCode, str));
    size_t size = (units + 1) * out->Terminator * 8;
    unsigned char* buffer = size <= sizeof(stack) ? stack : static_cast<unsigned char*>(Memory_Alloc(size, HV_HERE));
    if (buffer == nullptr) return 0;
    CharCode_ConvertString(str, -1, argumentCode, buffer, size, out->Code);
    out->Written += CharCode_FormatString(buffer, field->Zero, field->Minus, field->Width, field->Precision,
                                          out->Base + out->Written, out->Room - out->Written, out->Code);
    if (buffer != stack) Memory_Free(buffer);
    return static_cast<int>(out->Written - before);
}

void PerformConversion(const FORMAT_FIELD* field, int wide, int charCode, int wcharCode, va_list* args,
                       FORMAT_OUTPUT* out)
{
    int ownCode = wide ? wcharCode : charCode;
    int otherCode = wide ? charCode : wcharCode;
    unsigned char* at = out->Base + out->Written;
    size_t left = out->Room - out->Written;
    int written = 0;
    switch (field->Type) {
    case 'c':
    case 'C': {
        int argumentCode = field->Type == 'c' ? ownCode : otherCode;
        uint32_t value = CharArgument(va_arg(*args, int), argumentCode);
        if (argumentCode != out->Code) value = CharCode_ConvertChar(value, argumentCode, out->Code);
        written = CharCode_FormatChar(value, field->Zero, field->Minus, field->Width, at, left, out->Code);
        break;
    }
    case 'd':
    case 'i': {
        int64_t value;
        if (field->Size == FORMAT_SIZE_H) {
            value = static_cast<int16_t>(va_arg(*args, int));
        } else if (Is64BitSize(field->Size)) {
            value = va_arg(*args, long long);
        } else {
            value = va_arg(*args, int);
        }
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        written = CharCode_FormatInteger(magnitude, value < 0, 1, 10, field->Alternate, field->Zero, field->Minus,
                                         field->Plus, field->Space, field->Width, field->Precision, 0, at, left, out->Code);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        uint64_t value;
        if (field->Size == FORMAT_SIZE_H) {
            value = static_cast<uint16_t>(va_arg(*args, int));
        } else if (Is64BitSize(field->Size)) {
            value = va_arg(*args, unsigned long long);
        } else {
            value = va_arg(*args, unsigned int);
        }
        int radix = field->Type == 'o' ? 8 : field->Type == 'u' ? 10 : 16;
        written = CharCode_FormatInteger(value, 0, 0, radix, field->Alternate, field->Zero, field->Minus, field->Plus,
                                         field->Space, field->Width, field->Precision, field->Type == 'X', at, left,
                                         out->Code);
        break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        double value = va_arg(*args, double);
        written = CharCode_FormatFloat(value, field->Type, field->Alternate, field->Zero, field->Minus, field->Plus,
                                       field->Space, field->Width, field->Precision, at, left, out->Code);
        break;
    }
    case 'p': {
        uint64_t value = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
        written = CharCode_FormatInteger(value, 0, 0, 16, field->Alternate, field->Zero, field->Minus, field->Plus,
                                         field->Space, field->Width, 16, 1, at, left, out->Code);
        break;
    }
    case 's':
    case 'S': {
        const void* str = va_arg(*args, const void*);
        FormatStringArgument(str, field->Type == 's' ? ownCode : otherCode, field, out);
        return;
    }
    default:
        return;
    }
    out->Written += written;
}

} // namespace

int CharCode_ParseDecimalValues(const uint32_t* values, int* count)
{
    uint32_t result = 0;
    int taken = 0;
    while (taken < 1024 && values[taken] >= '0' && values[taken] <= '9') {
        result = result * 10 + (values[taken] - '0');
        taken++;
    }
    if (count != nullptr) *count = taken;
    return static_cast<int>(result);
}

int CharCode_FormatRepeatChar(int count, uint32_t value, void* destination, size_t room, int code)
{
    FORMAT_OUTPUT out = OpenOutput(destination, room, code);
    PutRepeat(&out, count, value);
    return static_cast<int>(out.Written);
}

int CharCode_FormatChar(uint32_t value, int zero, int minus, int width, void* destination, size_t room, int code)
{
    FORMAT_OUTPUT out = OpenOutput(destination, room, code);
    if (width < 0) width = 1;
    if (minus) zero = 0;
    int pad = width - 1;
    if (minus) {
        // The padding stands on its own: a character too long for the room
        // left, or one the code cannot hold, still leaves its spaces.
        PutWhenItFits(&out, value);
        PutRepeat(&out, pad, ' ');
    } else {
        PutRepeat(&out, pad, zero ? '0' : ' ');
        Put(&out, value);
    }
    return static_cast<int>(out.Written);
}

// The precision counts units, so a cut may fall inside a multi-unit character.
int CharCode_FormatString(const void* str, int zero, int minus, int width, int precision, void* destination,
                          size_t room, int code)
{
    FORMAT_OUTPUT out = OpenOutput(destination, room, code);
    if (out.Full) return 0;
    int length = CharCode_StrLength(code, str);
    if (precision >= 0 && precision < length) length = precision;
    int pad = width < 0 ? 0 : width - length;
    if (minus) {
        PutUnits(&out, str, static_cast<size_t>(length));
        if (RoomBeyondTerminator(&out)) PutRepeat(&out, pad, ' ');
    } else {
        PutRepeat(&out, pad, zero ? '0' : ' ');
        if (RoomBeyondTerminator(&out)) PutUnits(&out, str, static_cast<size_t>(length));
    }
    return static_cast<int>(out.Written);
}

int CharCode_FormatInteger(uint64_t magnitude, int negative, int isSigned, int radix, int alternate, int zero,
                           int minus, int plus, int space, int width, int precision, int upper, void* destination,
                           size_t room, int code)
{
    FORMAT_OUTPUT out = OpenOutput(destination, room, code);
    if (out.Full || radix < 2 || radix > 16) return 0;
    if (width < 0) width = 0;
    bool precisionGiven = precision >= 0;
    if (!precisionGiven) precision = 1;
    if (minus || precisionGiven) zero = 0;
    if (!isSigned) {
        negative = plus = space = 0;
    } else {
        alternate = 0;
        if (plus) space = 0;
        if (negative) plus = space = 0;
    }
    char stack[StackPrecision + IntegerTextExtra];
    char* text = DigitText(stack, &precision, IntegerTextExtra);
    char digits[64];
    int count = 0;
    while (magnitude > 0) {
        digits[count++] = DigitTable[upper * 16 + static_cast<int>(magnitude % radix)];
        magnitude /= radix;
    }
    if (count == 0 && precision == 0) digits[count++] = '0';
    int zeros = precision > count ? precision - count : 0;
    Memory_Fill(text, '0', static_cast<size_t>(zeros));
    for (int i = 0; i < count; i++) text[zeros + i] = digits[count - 1 - i];
    const char* prefix = !alternate ? "" : radix == 8 ? "0" : radix == 16 ? (upper ? "0X" : "0x") : "";
    int prefixLength = prefix[0] == 0 ? 0 : prefix[1] == 0 ? 1 : 2;
    char sign = negative ? '-' : plus ? '+' : space ? ' ' : 0;
    int pad = width - zeros - count - (sign != 0) - prefixLength;
    if (!minus && !zero) PutRepeat(&out, pad, ' ');
    if (sign != 0) Put(&out, static_cast<unsigned char>(sign));
    PutAscii(&out, prefix, prefixLength);
    if (zero) PutRepeat(&out, pad, '0');
    PutAscii(&out, text, zeros + count);
    if (text != stack) Memory_Free(text);
    if (minus) PutRepeat(&out, pad, ' ');
    return static_cast<int>(out.Written);
}

int CharCode_FormatFloatFixed(double value, int alternate, int precision, char* buffer)
{
    precision = PositivePrecision(precision);
    char integerDigits[320];
    int integerCount = 0;
    for (int pass = 0;; pass++) {
        double whole = value - fmod(value, 1.0);
        integerCount = 0;
        if (value < 1.0) {
            integerDigits[integerCount++] = '0';
        } else {
            do {
                int digit = static_cast<int>(fmod(whole, 10.0));
                whole = (whole - digit) / 10.0;
                if (integerCount < CountOf(integerDigits)) integerDigits[integerCount++] = static_cast<char>('0' + digit);
            } while (whole >= 1.0);
        }
        double unit = 1.0;
        bool round = ExtractDecimalDigits(fmod(value, 1.0), &unit, precision, buffer + integerCount + 1);
        if (pass == 0 && round) {
            value += unit;
            continue;
        }
        break;
    }
    for (int i = 0; i < integerCount; i++) buffer[i] = integerDigits[integerCount - 1 - i];
    int length = integerCount;
    if (precision > 0 || alternate) {
        buffer[length++] = '.';
        length += precision;
    }
    return length;
}

int CharCode_FormatFloatExp(double value, int alternate, int precision, int upper, char* buffer)
{
    precision = PositivePrecision(precision);
    int exponent, lead;
    ExponentDigits(value, precision, &exponent, &lead, buffer + 2);
    buffer[0] = static_cast<char>('0' + lead);
    int length = 1;
    if (precision > 0 || alternate) {
        buffer[1] = '.';
        length = 2 + precision;
    }
    return PutExponentSuffix(buffer, length, exponent, upper);
}

int CharCode_FormatFloatGeneral(double value, int alternate, int precision, int upper, char* buffer)
{
    precision = PositivePrecision(precision);
    if (precision == 0) precision = 1;
    int exponent, lead;
    ExponentDigits(value, precision - 1, &exponent, &lead, buffer + 2);
    int last = -1;
    for (int k = 0; k < precision - 1; k++) {
        if (buffer[2 + k] != '0') last = k;
    }
    if (exponent < -4 || exponent >= precision) {
        buffer[0] = static_cast<char>('0' + lead);
        int length = 1;
        if (alternate) {
            buffer[1] = '.';
            length = 2 + precision - 1;
        } else if (last >= 0) {
            buffer[1] = '.';
            length = 2 + last + 1;
        }
        return PutExponentSuffix(buffer, length, exponent, upper);
    }
    int fixedPrecision;
    if (alternate) {
        fixedPrecision = precision - exponent - 1;
    } else if (exponent < 0) {
        fixedPrecision = precision - exponent - 1 < last - exponent + 1 ? precision - exponent - 1 : last - exponent + 1;
    } else {
        fixedPrecision = last - exponent + 1 > 0 ? last - exponent + 1 : 0;
    }
    // The fixed form rounds the original value itself: handing it the value
    // already rounded above would round the same digit twice (0.666668 for 2/3).
    return CharCode_FormatFloatFixed(value, alternate, fixedPrecision, buffer);
}

int CharCode_FormatFloatHex(double value, int alternate, int precision, int upper, char* buffer)
{
    precision = PositivePrecision(precision);
    int exponent = 0;
    int lead = 0;
    for (int pass = 0;; pass++) {
        double m = value;
        double u = 1.0;
        int x = 0;
        if (value != 0.0) {
            while (m < 1.0) {
                m *= 2.0;
                x--;
                u /= 2.0;
            }
            while (m >= 2.0) {
                m /= 2.0;
                x++;
                u *= 2.0;
            }
        }
        double f = fmod(m, 1.0);
        for (int k = 0; k < precision; k++) {
            u /= 16.0;
            f *= 16.0;
            int digit = static_cast<int>(fmod(f, 16.0));
            f -= digit;
            buffer[4 + k] = DigitTable[upper * 16 + digit];
        }
        if (pass == 0 && fmod(f * 16.0, 16.0) > 8.0) {
            value += u;
            continue;
        }
        exponent = x;
        lead = static_cast<int>(m);
        break;
    }
    buffer[0] = '0';
    buffer[1] = 'x';
    buffer[2] = static_cast<char>('0' + lead);
    int length = 3;
    if (precision > 0 || alternate) {
        buffer[3] = '.';
        length = 4 + precision;
    }
    buffer[length++] = upper ? 'P' : 'p';
    buffer[length++] = exponent >= 0 ? '+' : '-';
    char number[16];
    int count = DecimalText(exponent < 0 ? -exponent : exponent, number);
    for (int i = 0; i < count; i++) buffer[length++] = number[i];
    return length;
}

int CharCode_FormatNonFiniteText(int nan, int alternate, int precision, int zeroFill, char* buffer)
{
    static const char* const nanTexts[6] = {"1", "1.$", "1.#R", "1.#QO", "1.#QNB", "1.#QNAN"};
    static const char* const infinityTexts[5] = {"1", "1.$", "1.#J", "1.#IO", "1.#INF"};
    precision = PositivePrecision(precision);
    int length = 0;
    if (precision == 0) {
        buffer[length++] = '1';
        if (alternate) buffer[length++] = '.';
        return length;
    }
    int limit = nan ? 5 : 4;
    const char* text = nan ? nanTexts[precision < limit ? precision : limit]
                           : infinityTexts[precision < limit ? precision : limit];
    while (text[length] != 0) {
        buffer[length] = text[length];
        length++;
    }
    if (zeroFill) {
        for (int i = limit; i < precision; i++) buffer[length++] = '0';
    }
    return length;
}

int CharCode_FormatNonFiniteExp(int nan, int alternate, int precision, int upper, char* buffer)
{
    int length = CharCode_FormatNonFiniteText(nan, alternate, precision, 1, buffer);
    buffer[length++] = upper ? 'E' : 'e';
    for (const char* p = "+000"; *p != 0; p++) buffer[length++] = *p;
    return length;
}

int CharCode_FormatNonFiniteGeneral(int nan, int alternate, int precision, char* buffer)
{
    precision = PositivePrecision(precision);
    return CharCode_FormatNonFiniteText(nan, alternate, precision > 0 ? precision - 1 : 0, 0, buffer);
}

int CharCode_FormatNonFiniteHex(int nan, int alternate, int precision, int upper, char* buffer)
{
    buffer[0] = '0';
    buffer[1] = 'x';
    int length = 2 + CharCode_FormatNonFiniteText(nan, alternate, precision, 1, buffer + 2);
    buffer[length++] = upper ? 'P' : 'p';
    buffer[length++] = '+';
    buffer[length++] = '0';
    return length;
}

int CharCode_FormatFloat(double value, int type, int alternate, int zero, int minus, int plus, int space, int width,
                         int precision, void* destination, size_t room, int code)
{
    FORMAT_OUTPUT out = OpenOutput(destination, room, code);
    if (out.Full) return 0;
    int kind = Math_FloatClassD(value);
    bool nan = (kind & 0x3) != 0;
    bool infinite = (kind & 0x204) != 0;
    bool negative = (kind & 0x4) != 0 || (!nan && !infinite && value < 0.0);
    if (negative && !infinite) value = -value;
    if (width < 0) width = 0;
    if (minus) zero = 0;
    if (plus) space = 0;
    if (negative) plus = space = 0;

    char stack[StackPrecision + FloatTextExtra];
    char* text = DigitText(stack, &precision, FloatTextExtra);
    bool upper = type == 'E' || type == 'G' || type == 'A';
    int length;
    if (nan || infinite) {
        switch (type) {
        case 'f': length = CharCode_FormatNonFiniteText(nan, alternate, precision, 1, text); break;
        case 'e': case 'E': length = CharCode_FormatNonFiniteExp(nan, alternate, precision, upper, text); break;
        case 'g': case 'G': length = CharCode_FormatNonFiniteGeneral(nan, alternate, precision, text); break;
        default: length = CharCode_FormatNonFiniteHex(nan, alternate, precision, upper, text); break;
        }
    } else {
        switch (type) {
        case 'f': length = CharCode_FormatFloatFixed(value, alternate, precision, text); break;
        case 'e': case 'E': length = CharCode_FormatFloatExp(value, alternate, precision, upper, text); break;
        case 'g': case 'G': length = CharCode_FormatFloatGeneral(value, alternate, precision, upper, text); break;
        default: length = CharCode_FormatFloatHex(value, alternate, precision, upper, text); break;
        }
    }
    char sign = negative ? '-' : plus ? '+' : space ? ' ' : 0;
    int pad = width - (sign != 0) - length;
    if (!minus && !zero) PutRepeat(&out, pad, ' ');
    if (sign != 0) Put(&out, static_cast<unsigned char>(sign));
    if (zero) PutRepeat(&out, pad, '0');
    PutAscii(&out, text, length);
    if (minus) PutRepeat(&out, pad, ' ');
    if (text != stack) Memory_Free(text);
    return static_cast<int>(out.Written);
}

int CharCode_StrFormatBoundedVa(int outputCode, int wide, int charCode, int wcharCode, void* buffer,
                                size_t capacity, const void* format, va_list args)
{
    VALUE_ARRAY array;
    if (CharCode_OpenValueArray(&array, format, outputCode) != 0) return -1;
    int unitSize = CharCode_GetUnitSizeCore(outputCode);
    size_t room = 0;
    if (unitSize > 0) room = capacity > SIZE_MAX / unitSize ? SIZE_MAX : capacity * unitSize;
    FORMAT_OUTPUT out = OpenOutput(buffer, room, outputCode);
    if (out.Full) {
        CharCode_CloseValueArray(&array);
        return 0;
    }
    const uint32_t* values = array.Values;
    va_list list;
    va_copy(list, args);
    for (int i = 0; values[i] != 0 && !out.Full;) {
        if (values[i] == '%' && values[i + 1] == '%') {
            Put(&out, '%');
            i += 2;
        } else if (values[i] == '%') {
            FORMAT_FIELD field;
            i += 1 + ParseField(values + i + 1, &field, &list);
            PerformConversion(&field, wide, charCode, wcharCode, &list, &out);
        } else {
            Put(&out, values[i]);
            i++;
        }
        if (out.Room - out.Written <= out.Terminator) break;
    }
    va_end(list);
    CharCode_EncodeChar(0, outputCode, out.Base + out.Written, out.Room - out.Written);
    CharCode_CloseValueArray(&array);
    return static_cast<int>(out.Written / unitSize);
}

int CharCode_StrFormatVa(int outputCode, int wide, int charCode, int wcharCode, void* buffer, const void* format,
                         va_list args)
{
    return CharCode_StrFormatBoundedVa(outputCode, wide, charCode, wcharCode, buffer, 2147483647, format, args);
}

int CharCode_StrFormatBounded(int outputCode, int wide, int charCode, int wcharCode, void* buffer, size_t capacity,
                              const void* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = CharCode_StrFormatBoundedVa(outputCode, wide, charCode, wcharCode, buffer, capacity, format, args);
    va_end(args);
    return result;
}

int CharCode_StrFormat(int outputCode, int wide, int charCode, int wcharCode, void* buffer, const void* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = CharCode_StrFormatVa(outputCode, wide, charCode, wcharCode, buffer, format, args);
    va_end(args);
    return result;
}

} // namespace Harvo

// Formatted scan: the library's own scanf core, reading values out of a text
// in any character code by a format in the same code and storing them through
// the argument pointers. No state.
// Calls: HvCharPrint, HvNumText.
#include "HvCharPrint.h"
#include "HvNumText.h"

#include <cstring>

namespace Harvo {

namespace {

const int SetCapacity = 1024;

struct SCAN_STATE {
    const uint32_t* Text;
    int Pos;
    int End;
    const uint32_t* Format;
    int FormatPos;
    int Stored;
    int InputCode, CharCode, WCharCode, Wide;
    va_list* Args;
};

struct SCAN_FIELD {
    int Width;
    int Suppress;
    int Short, Long, Is64;
    int Letter;
};

enum SCAN_RESULT {
    SCAN_STOP,
    SCAN_STORED,
};

bool IsBlank(uint32_t value)
{
    return value == 0x20 || value == 0x0A || value == 0x0D || value == 0x09;
}

bool AtEnd(const SCAN_STATE* s)
{
    return s->Text[s->Pos] == 0;
}

uint32_t ReadValue(SCAN_STATE* s)
{
    return s->Text[s->Pos++];
}

void SkipTextBlanks(SCAN_STATE* s)
{
    s->Pos += CharCode_SkipBlankCodePoints(s->Text + s->Pos);
}

void* TakeDestination(SCAN_STATE* s, const SCAN_FIELD* field)
{
    return field->Suppress ? nullptr : va_arg(*s->Args, void*);
}

int DigitValue(uint32_t value, int radix)
{
    int digit = -1;
    if (value >= '0' && value <= '9') digit = static_cast<int>(value - '0');
    if (value >= 'a' && value <= 'f') digit = static_cast<int>(value - 'a' + 10);
    if (value >= 'A' && value <= 'F') digit = static_cast<int>(value - 'A' + 10);
    return digit < radix ? digit : -1;
}

// Uses one of a limited width; true when it is used up.
bool UseWidth(int* width)
{
    if (*width < 0) return false;
    (*width)--;
    return *width <= 0;
}

// The common start of the numbers: blanks, an optional '-', the first value.
bool StartNumber(SCAN_STATE* s, int* width, bool* negative, uint32_t* value)
{
    SkipTextBlanks(s);
    if (AtEnd(s)) return false;
    *value = ReadValue(s);
    *negative = false;
    if (*value != '-') return true;
    *negative = true;
    if (UseWidth(width)) return false;
    if (AtEnd(s)) return false;
    *value = ReadValue(s);
    return true;
}

void StoreInteger(void* destination, const SCAN_FIELD* field, uint64_t value)
{
    if (destination == nullptr) return;
    if (field->Is64) {
        *static_cast<int64_t*>(destination) = static_cast<int64_t>(value);
    } else if (field->Short) {
        *static_cast<int16_t*>(destination) = static_cast<int16_t>(value);
    } else {
        *static_cast<int32_t*>(destination) = static_cast<int32_t>(value);
    }
}

SCAN_RESULT ScanInteger(SCAN_STATE* s, const SCAN_FIELD* field)
{
    void* destination = TakeDestination(s, field);
    int width = field->Width;
    bool negative;
    uint32_t v;
    if (!StartNumber(s, &width, &negative, &v)) return SCAN_STOP;
    int radix = 10;
    switch (field->Letter) {
    case 'x': case 'X': radix = 16; break;
    case 'o': case 'O': radix = 8; break;
    case 'i': case 'I':
        if (v == '0' && s->Text[s->Pos] == 'x') {
            if (UseWidth(&width)) return SCAN_STOP;
            ReadValue(s);
            if (UseWidth(&width) || AtEnd(s)) return SCAN_STOP;
            v = ReadValue(s);
            radix = 16;
        } else if (v == '0') {
            radix = 8;
        }
        break;
    default: break;
    }
    uint64_t value = 0;
    int digits = 0;
    bool ended = false;
    while (digits < 255 && width != 0) {
        int digit = DigitValue(v, radix);
        if (digit < 0) break;
        value = value * radix + digit;
        digits++;
        UseWidth(&width);
        if (AtEnd(s)) {
            ended = true;
            break;
        }
        v = ReadValue(s);
    }
    if (ended) {
        s->End = 1;
    } else {
        s->Pos--;
    }
    if (digits == 0) return SCAN_STOP;
    StoreInteger(destination, field, negative ? 0 - value : value);
    return SCAN_STORED;
}

SCAN_RESULT ScanFloat(SCAN_STATE* s, const SCAN_FIELD* field)
{
    void* destination = TakeDestination(s, field);
    int width = field->Width;
    bool negative;
    uint32_t v;
    if (!StartNumber(s, &width, &negative, &v)) return SCAN_STOP;
    DECIMAL_DIGITS digits = {};
    digits.Negative = negative;
    bool point = false;
    bool exponent = false;
    bool ended = false;
    for (;;) {
        bool accepted = false;
        if (v == '.' && !point) {
            point = accepted = true;
        } else if ((v == 'e' || v == 'E') && !exponent) {
            exponent = accepted = true;
        } else if ((v == '+' || v == '-') && exponent && digits.ExponentCount == 0) {
            if (v == '-') digits.ExponentNegative = 1;
            accepted = true;
        } else if (v >= '0' && v <= '9') {
            int* group = exponent ? digits.Exponent : point ? digits.Fraction : digits.Integer;
            int* count = exponent ? &digits.ExponentCount : point ? &digits.FractionCount : &digits.IntegerCount;
            if (*count < 255) {
                group[(*count)++] = static_cast<int>(v - '0');
                accepted = true;
            }
        }
        if (!accepted) break;
        if (AtEnd(s)) {
            ended = true;
            break;
        }
        v = ReadValue(s);
        if (UseWidth(&width)) break;
    }
    if (ended) {
        s->End = 1;
    } else {
        s->Pos--;
    }
    if (digits.IntegerCount == 0 && digits.FractionCount == 0) return SCAN_STOP;
    double value = CharCode_DigitsToDouble(&digits);
    if (destination != nullptr) {
        if (field->Long) {
            *static_cast<double*>(destination) = value;
        } else {
            *static_cast<float*>(destination) = static_cast<float>(value);
        }
    }
    return SCAN_STORED;
}

int StoreCodeOf(const SCAN_STATE* s, int letter)
{
    bool own = letter == 'c' || letter == 's';
    return (own == (s->Wide != 0)) ? s->WCharCode : s->CharCode;
}

// Writes one text value in the store code; the units stored, 0 when the
// character would not fit in the room left (in units; negative means no
// limit), so a multi-unit character never runs past a given width.
int StoreChar(const SCAN_STATE* s, uint32_t value, int storeCode, unsigned char* at, int room)
{
    if (s->InputCode != storeCode) value = CharCode_ConvertChar(value, s->InputCode, storeCode);
    unsigned char scratch[8];
    int unitSize = CharCode_GetUnitSizeCore(storeCode);
    int units = CharCode_EncodeCharNoLimit(value, storeCode, scratch) / unitSize;
    if (room >= 0 && units > room) return 0;
    if (at != nullptr) memcpy(at, scratch, static_cast<size_t>(units) * unitSize);
    return units;
}

SCAN_RESULT ScanChars(SCAN_STATE* s, const SCAN_FIELD* field)
{
    unsigned char* destination = static_cast<unsigned char*>(TakeDestination(s, field));
    int storeCode = StoreCodeOf(s, field->Letter);
    int unitSize = CharCode_GetUnitSizeCore(storeCode);
    if (unitSize < 0) return SCAN_STOP;
    // Without a width one whole character is taken, whatever its units; a
    // given width is also the room, in units, the character must fit.
    int width = field->Width < 0 ? 1 : field->Width;
    int units = 0;
    while (units < width) {
        if (AtEnd(s)) {
            s->End = 1;
            break;
        }
        uint32_t v = ReadValue(s);
        int written = StoreChar(s, v, storeCode, destination != nullptr ? destination + units * unitSize : nullptr,
                                field->Width < 0 ? -1 : width - units);
        if (written == 0) {
            s->Pos--;
            break;
        }
        units += written;
    }
    return SCAN_STORED;
}

SCAN_RESULT ScanString(SCAN_STATE* s, const SCAN_FIELD* field)
{
    unsigned char* destination = static_cast<unsigned char*>(TakeDestination(s, field));
    int storeCode = StoreCodeOf(s, field->Letter);
    int unitSize = CharCode_GetUnitSizeCore(storeCode);
    if (unitSize < 0) return SCAN_STOP;
    SkipTextBlanks(s);
    if (AtEnd(s)) return SCAN_STOP;
    int units = 0;
    do {
        if (AtEnd(s)) {
            s->End = 1;
            break;
        }
        uint32_t v = ReadValue(s);
        if (IsBlank(v)) {
            s->Pos--;
            break;
        }
        int written = StoreChar(s, v, storeCode, destination != nullptr ? destination + units * unitSize : nullptr,
                                field->Width < 0 ? -1 : field->Width - units);
        if (written == 0) {
            s->Pos--;
            break;
        }
        units += written;
    } while (field->Width < 0 || units < field->Width);
    if (destination != nullptr) CharCode_EncodeCharNoLimit(0, storeCode, destination + units * unitSize);
    return SCAN_STORED;
}

void AddToSet(uint32_t* set, int* count, uint32_t value)
{
    if (*count < SetCapacity - 1) set[(*count)++] = value;
}

// The members end at the first 0, one a range may have added.
bool InSet(const uint32_t* set, int count, uint32_t value)
{
    for (int i = 0; i < count && set[i] != 0; i++) {
        if (set[i] == value) return true;
    }
    return false;
}

// Reads the set after '['; false when the format ends before its ']'. A set
// beyond its capacity keeps its first 1023 characters.
bool ParseSet(SCAN_STATE* s, uint32_t* set, int* count, bool* negated)
{
    const uint32_t* f = s->Format;
    int j = s->FormatPos + 1;
    *count = 0;
    *negated = f[j] == '^';
    if (*negated) j++;
    if (f[j] == ']') {
        s->FormatPos = j + 1;
        return true;
    }
    bool previousAdded = false;
    uint32_t previous = 0;
    for (;;) {
        uint32_t c = f[j];
        if (c == 0) return false;
        if (c == ']') break;
        if (c == '-' && previousAdded && f[j + 1] != ']' && f[j + 1] != 0) {
            uint32_t low = previous & 0xFF;
            uint32_t high = f[j + 1] & 0xFF;
            if (low > high) {
                uint32_t t = low;
                low = high;
                high = t;
            }
            for (uint32_t v = low; v <= high; v++) {
                if (v != previous) AddToSet(set, count, v);
            }
            previousAdded = false;
            j += 2;
            continue;
        }
        AddToSet(set, count, c);
        previous = c;
        previousAdded = true;
        j++;
    }
    s->FormatPos = j + 1;
    return true;
}

SCAN_RESULT ScanSet(SCAN_STATE* s, const SCAN_FIELD* field)
{
    if (field->Short || field->Long || field->Is64) return SCAN_STOP;
    uint32_t set[SetCapacity];
    int count;
    bool negated;
    if (!ParseSet(s, set, &count, &negated)) return SCAN_STOP;
    unsigned char* destination = static_cast<unsigned char*>(TakeDestination(s, field));
    SkipTextBlanks(s);
    if (AtEnd(s)) return SCAN_STOP;
    size_t bytes = 0;
    int chars = 0;
    bool stopped = false;
    for (;;) {
        if (AtEnd(s)) {
            s->End = 1;
            break;
        }
        uint32_t v = ReadValue(s);
        if (InSet(set, count, v) == negated) {
            stopped = true;
            break;
        }
        unsigned char scratch[8];
        bytes += CharCode_EncodeCharNoLimit(v, s->InputCode, destination != nullptr ? destination + bytes : scratch);
        chars++;
        if (field->Width > 0 && chars >= field->Width) break;
    }
    if (destination != nullptr) CharCode_EncodeCharNoLimit(0, s->InputCode, destination + bytes);
    if (stopped) s->Pos--;
    return SCAN_STORED;
}

// Matches a literal run of the format; a mismatch only leaves the rest unmatched.
void MatchLiteral(SCAN_STATE* s, int start, int end)
{
    for (int i = start; i < end; i++) {
        if (AtEnd(s)) {
            s->End = 1;
            return;
        }
        if (ReadValue(s) != s->Format[i]) return;
    }
}

// One conversion after a '%'; false when it ends the scan.
bool ScanConversion(SCAN_STATE* s)
{
    const uint32_t* f = s->Format;
    SCAN_FIELD field = {-1, 0, 0, 0, 0, 0};
    s->FormatPos++;
    if (f[s->FormatPos] == 0) return false;
    if (f[s->FormatPos] == '*') {
        field.Suppress = 1;
        if (f[++s->FormatPos] == 0) return false;
    }
    if (f[s->FormatPos] >= '0' && f[s->FormatPos] <= '9') {
        int count;
        field.Width = CharCode_ParseDecimalValues(f + s->FormatPos, &count);
        s->FormatPos += count;
        if (f[s->FormatPos] == 0 || field.Width == 0) return false;
    }
    uint32_t c = f[s->FormatPos];
    if (c == 'h' || c == 'H') {
        field.Short = 1;
        s->FormatPos++;
    } else if (c == 'l' || c == 'L') {
        field.Long = 1;
        s->FormatPos++;
    } else if (c == 'I' && f[s->FormatPos + 1] == '6' && f[s->FormatPos + 2] == '4') {
        field.Is64 = 1;
        s->FormatPos += 3;
    }
    if (f[s->FormatPos] == 0) return false;
    field.Letter = static_cast<int>(f[s->FormatPos]);
    SCAN_RESULT result;
    switch (field.Letter) {
    case 'd': case 'D': case 'u': case 'U': case 'x': case 'X': case 'o': case 'O': case 'i': case 'I':
        s->FormatPos++;
        result = ScanInteger(s, &field);
        break;
    case 'f': case 'F': case 'g': case 'G': case 'e': case 'E':
        s->FormatPos++;
        result = ScanFloat(s, &field);
        break;
    case 'c': case 'C':
        s->FormatPos++;
        result = ScanChars(s, &field);
        break;
    case 's': case 'S':
        s->FormatPos++;
        result = ScanString(s, &field);
        break;
    case '[':
        result = ScanSet(s, &field);
        break;
    default:
        // Unknown letters count, and stay in the format as the start of a literal run.
        result = SCAN_STORED;
        break;
    }
    if (result == SCAN_STOP) return false;
    if (!field.Suppress) s->Stored++;
    return true;
}

} // namespace

int CharCode_StrScanVa(int inputCode, int wide, int charCode, int wcharCode, const void* text, const void* format,
                       va_list args)
{
    VALUE_ARRAY textValues;
    VALUE_ARRAY formatValues;
    if (CharCode_OpenValueArray(&textValues, text, inputCode) != 0) return 0;
    if (CharCode_OpenValueArray(&formatValues, format, inputCode) != 0) {
        CharCode_CloseValueArray(&textValues);
        return 0;
    }
    va_list list;
    va_copy(list, args);
    SCAN_STATE s = {textValues.Values, 0, 0, formatValues.Values, 0, 0, inputCode, charCode, wcharCode, wide, &list};
    const uint32_t* f = s.Format;
    for (;;) {
        uint32_t c = f[s.FormatPos];
        if (c == 0) break;
        if (IsBlank(c)) {
            while (IsBlank(f[s.FormatPos])) s.FormatPos++;
            SkipTextBlanks(&s);
            if (AtEnd(&s)) break;
        } else if (c == '%' && f[s.FormatPos + 1] == '%') {
            MatchLiteral(&s, s.FormatPos, s.FormatPos + 1);
            s.FormatPos += 2;
        } else if (c == '%') {
            if (!ScanConversion(&s)) break;
        } else {
            int end = s.FormatPos + 1;
            while (f[end] != 0 && f[end] != '%' && !IsBlank(f[end])) end++;
            MatchLiteral(&s, s.FormatPos, end);
            s.FormatPos = end;
        }
    }
    va_end(list);
    CharCode_CloseValueArray(&formatValues);
    CharCode_CloseValueArray(&textValues);
    return s.Stored;
}

int CharCode_StrScan(int inputCode, int wide, int charCode, int wcharCode, const void* text, const void* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = CharCode_StrScanVa(inputCode, wide, charCode, wcharCode, text, format, args);
    va_end(args);
    return result;
}

} // namespace Harvo

// Formatted reading from File handles: the library's own scanf-style reader
// over a handle's stream, reading one character at a time in the handle's text
// code and storing through the argument pointers in the narrow or wide code.
// No state of its own.
// Calls: HvFileHandle, HvFileText.
#include "HvFileHandle.h"

#include "HvChar.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

// Reads typed values out of a stream under a scanf-style format. Two entry functions, one for
// narrow formats and one for 16-bit formats, fill a SCAN_STATE and widen the format to a
// zero-terminated array of 32-bit values, so that one loop, RunScan, serves both. RunScan hands a
// '%' item to ScanDirective, which parses width and modifiers and picks a reader. The readers
// share a one-character look-ahead: ReadChar consumes a character, and a reader that does not want
// it calls PutBack, unless EndFlag says nothing was read. Argument pointers come from one shared
// va_list in format order, so a suppressed item must take none.
const size_t FORMAT_STACK_BYTES = 4096;
// Size of the digit buffers in ScanFloat and the first form's limit on the digits of a number.
// DIGITS_MAX_UNITS must not exceed it, because ScanFloat fills the same buffers in both forms.
const int DIGITS_MAX = 255;
const int DIGITS_MAX_UNITS = 127;
// Members a set can hold; the arrays have one more entry for the closing zero. Members beyond this
// are dropped while the format is still parsed up to the ']'.
const int SET_MAX = 1023;
// Beyond these the value is infinite or zero anyway; the loop stays short.
const int64_t EXPONENT_MAX = 1000;
// Room for one encoded character, also passed as the capacity when a terminator is written.
const int SCRATCH_BYTES = 64;
// Gather buffer of the second form. One unit is held back, so an item has at most 511 units and
// takes 512 with its terminator.
const int GATHER_UNITS = 512;

struct SCAN_STATE {
    DATA_STREAM* Stream;
    // The second form: the input is 16-bit units, without detection.
    int Units;
    // Digits accepted per number, or per part of a float: integer, fraction and exponent are
    // counted apart.
    int DigitsMax;
    // Points at the entry function's own copy of the list, so that a pointer taken in one reader
    // advances the list for the next one.
    va_list* Args;
    // Code of the format in the first form and of the output of 'c', 's' and '['.
    int Narrow;
    int NarrowUnit;
    // Output code of 'C' and 'S' in the first form.
    int WideCode;
    // Code the input is decoded from; Unit is its unit size in bytes.
    int Code;
    int Unit;
    // Set when a read found no character. The readers test it before PutBack, since there is then
    // nothing to give back.
    int EndFlag;
    // The last character read, in the input code; in the second form one 16-bit unit, or a joined
    // surrogate pair after ReadUnitOrPair.
    uint32_t Char;
    // How far the last read moved the stream, which is the distance PutBack seeks back.
    int CharBytes;
};

struct SCAN_DIRECTIVE {
    // -1 means no width was given. ScanDirective refuses 0, so the readers start with -1 or a
    // positive number.
    int Width;
    int Suppress;
    // Selects a 16-bit destination for integers; Is64 is tested first.
    int Short;
    // Selects double instead of float. Integers ignore it, so "%ld" stores 32 bits like "%d".
    int Long;
    int Is64;
    int Negative;
};

// STEP_DONE lets the scan go on and does not by itself mean that something was stored; that is
// reported through ScanDirective's counted.
enum STEP {
    STEP_STOP,
    STEP_DONE,
};

bool IsWhite(uint32_t c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// White space of the format and the input; the second form knows no TAB.
bool IsBlank(const SCAN_STATE* st, uint32_t c)
{
    return st->Units ? c == ' ' || c == '\n' || c == '\r' : IsWhite(c);
}

// Reads one character into Char and CharBytes, or sets EndFlag and returns false. Both forms end
// up with the same fields, so the callers need not know which one is running.
bool ReadChar(SCAN_STATE* st)
{
    if (st->Units) {
        uint16_t unit = 0;
        size_t read = st->Stream->Ops.Read(&unit, 2, 1, st->Stream->Stream);
        // The read may still be running when the call returns, and it fills a local variable, so
        // it has to finish before unit is used or goes out of scope.
        File_WaitStreamIdle(st->Stream);
        st->Char = unit;
        st->CharBytes = 2;
        if (read == 1) return true;
    } else if (File_ReadCharInCode(&st->Char, st->Unit, &st->CharBytes, st->Stream, st->Code)) {
        return true;
    }
    st->EndFlag = 1;
    return false;
}

// Undoes the last read by seeking back CharBytes from the current position. It fits one read only:
// a second call without a ReadChar between would move the stream back over an earlier character.
void PutBack(SCAN_STATE* st)
{
    st->Stream->Ops.Seek(st->Stream->Stream, -int64_t(st->CharBytes), 1);
    File_WaitStreamIdle(st->Stream);
}

// false at the end of the data.
bool SkipWhite(SCAN_STATE* st)
{
    if (st->Units) {
        bool found = false;
        while (ReadChar(st)) {
            if (IsBlank(st, st->Char)) continue;
            PutBack(st);
            found = true;
            break;
        }
        // Running out of data here is reported by the return value alone. The flag is cleared so
        // that it speaks only for reads made after the skip.
        st->EndFlag = 0;
        return found;
    }
    int end = 0;
    File_SkipWhiteSpace(st->Stream, &end, st->Unit, st->Code);
    return end == 0;
}

// Lowers a given width by one; false when it reaches 0.
bool TakeWidth(SCAN_DIRECTIVE* item)
{
    // Without a width there is nothing to count down and the number may go on.
    if (item->Width < 0) return true;
    item->Width--;
    return item->Width > 0;
}

// The digit's value, or -1 when the character is not a digit of this base: '7' is 7 in base 8,
// while '8' gives -1 there.
int DigitValue(uint32_t c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9') value = int(c - '0');
    else if (c >= 'a' && c <= 'f') value = int(c - 'a') + 10;
    else if (c >= 'A' && c <= 'F') value = int(c - 'A') + 10;
    return value >= 0 && value < base ? value : -1;
}

// Reads the first character of a number and takes a leading minus.
bool ReadSign(SCAN_STATE* st, SCAN_DIRECTIVE* item)
{
    if (!SkipWhite(st) || !ReadChar(st)) return false;
    if (st->Char != '-') return true;
    item->Negative = 1;
    // The minus uses up one place of the width: "%3d" on "-1234" leaves two digits and gives -12.
    // With "%1d" no place is left, and the item fails.
    return TakeWidth(item) && ReadChar(st);
}

// Reads an integer in the base of the conversion. On entering the digit loop Char already holds
// the first candidate; the loop reads one character past each digit it takes, so exactly one
// unread character is left over at the end unless the data ran out.
STEP ScanInteger(SCAN_STATE* st, SCAN_DIRECTIVE* item, uint32_t conversion)
{
    if (!ReadSign(st, item)) return STEP_STOP;
    int base = 10;
    if (conversion == 'o' || conversion == 'O') base = 8;
    if (conversion == 'x' || conversion == 'X') base = 16;
    // With 'i' the text chooses the base: 017 is read as octal 15 and 0x1F as 31. The prefix
    // characters count against the width like digits.
    if ((conversion == 'i' || conversion == 'I') && st->Char == '0') {
        if (!TakeWidth(item) || !ReadChar(st)) return STEP_STOP;
        base = 8;
        if (st->Char == 'x') {
            if (!TakeWidth(item) || !ReadChar(st)) return STEP_STOP;
            base = 16;
        }
    }
    // Unsigned, so that too many digits wrap instead of being undefined; the store then keeps the
    // low bits. 4294967295 read with "%d" arrives as -1.
    uint64_t value = 0;
    int count = 0;
    while (count < st->DigitsMax && (item->Width < 0 || count < item->Width)) {
        int digit = DigitValue(st->Char, base);
        if (digit < 0) break;
        value = value * uint64_t(base) + uint64_t(digit);
        count++;
        // The look-ahead is read even when the width is now used up; the loop condition then ends
        // the loop and the character is put back below.
        if (!ReadChar(st)) break;
    }
    if (!st->EndFlag) PutBack(st);
    if (count == 0) return STEP_STOP;
    if (item->Negative) value = 0 - value;
    // Tested before any va_arg: a suppressed item has no pointer in the list, and taking one would
    // shift the items after it.
    if (item->Suppress) return STEP_DONE;
    if (item->Is64) *va_arg(*st->Args, int64_t*) = int64_t(value);
    else if (item->Short) *va_arg(*st->Args, int16_t*) = int16_t(value);
    else *va_arg(*st->Args, int32_t*) = int32_t(value);
    return STEP_DONE;
}

// Builds the value in double because the digits can be far more than an integer type holds; 255
// digits still stay below the largest double.
double DigitsValue(const unsigned char* digits, int count)
{
    double value = 0;
    for (int i = 0; i < count; i++) value = value * 10.0 + digits[i];
    return value;
}

// Collects the digits of the integer, fraction and exponent parts in three buffers and computes
// the value once the number has ended. For "-2.5e1" the parts are 2, 5 and 1, giving (-2 - 0.5) *
// 10 = -25.
STEP ScanFloat(SCAN_STATE* st, SCAN_DIRECTIVE* item)
{
    if (!ReadSign(st, item)) return STEP_STOP;
    unsigned char digits[3][DIGITS_MAX];
    // Index 0 is the integer part, 1 the fraction and 2 the exponent; part selects where the next
    // digit goes.
    int counts[3] = {0, 0, 0};
    int part = 0;
    bool dot = false, exponent = false, exponentNegative = false;
    for (;;) {
        uint32_t c = st->Char;
        bool take = true;
        if (c == '.') {
            take = !dot;
            dot = true;
            part = 1;
        } else if (c == 'e' || c == 'E') {
            take = !exponent;
            exponent = true;
            part = 2;
        } else if (c == '+' || c == '-') {
            // A sign belongs to the exponent until its first digit.
            take = exponent && counts[2] == 0;
            if (take && c == '-') exponentNegative = true;
        } else if (c >= '0' && c <= '9') {
            // A digit beyond the limit ends the number and is put back, which also keeps the index
            // inside the buffer.
            take = counts[part] < st->DigitsMax;
            if (take) digits[part][counts[part]++] = static_cast<unsigned char>(c - '0');
        } else {
            take = false;
        }
        if (!take) break;
        // The order matters: the next character is read before the width is lowered, so whichever
        // way the loop ends without the data running out, one unread character is there for
        // PutBack. "%3f" on "3.145" takes "3.1" and puts back the '4'.
        if (!ReadChar(st) || !TakeWidth(item)) break;
    }
    if (!st->EndFlag) PutBack(st);
    // One digit before or after the point is enough, so "5." and ".5" are numbers while "." or
    // "e5" end the scan.
    if (counts[0] == 0 && counts[1] == 0) return STEP_STOP;
    double integer = DigitsValue(digits[0], counts[0]);
    double fraction = 0, factor = 0.1;
    // Each digit is weighted by its place: for .25 this is 2 * 0.1 + 5 * 0.01.
    for (int i = 0; i < counts[1]; i++, factor /= 10.0) fraction += digits[1][i] * factor;
    if (item->Negative) {
        integer = -integer;
        fraction = -fraction;
    }
    int64_t power10 = 0;
    // Stops adding digits once the limit is passed, so a long exponent cannot overflow power10.
    for (int i = 0; i < counts[2] && power10 <= EXPONENT_MAX; i++) power10 = power10 * 10 + digits[2][i];
    if (power10 > EXPONENT_MAX) power10 = EXPONENT_MAX;
    double power = 1.0;
    for (int64_t i = 0; i < power10; i++) {
        if (exponentNegative) power /= 10.0;
        else power *= 10.0;
    }
    double value = (integer + fraction) * power;
    if (item->Suppress) return STEP_DONE;
    if (item->Long) *va_arg(*st->Args, double*) = value;
    else *va_arg(*st->Args, float*) = float(value);
    return STEP_DONE;
}

// Encodes the character read at out (or into the scratch); the bytes written.
int EncodeAt(SCAN_STATE* st, int outCode, unsigned char* out, unsigned char* scratch)
{
    uint32_t value = CharCode_ConvertChar(st->Char, st->Code, outCode);
    int bytes = CharCode_EncodeChar(value, outCode, out != nullptr ? out : scratch, SCRATCH_BYTES);
    // A failed encoding counts as no bytes, so a negative result cannot move the caller's write
    // position back.
    return bytes < 0 ? 0 : bytes;
}

// A given width also bounds the bytes written to that many units of the
// output code, as a buffer sized from the width expects: a character of a
// multi-byte code that would pass it is left for the next read.
bool PassesWidth(const SCAN_DIRECTIVE* item, int outUnit, int written, int bytes)
{
    // With a one-byte unit and "%3s", a two-byte character fits at 0 (2 <= 3) but not at 2 (4 >
    // 3).
    return item->Width >= 0 && written + bytes > item->Width * outUnit;
}

// Without a width one whole character is taken; a given width also bounds the
// bytes, so a character that would pass it is left unread, as in the text
// scanner.
STEP ScanChars(SCAN_STATE* st, SCAN_DIRECTIVE* item, uint32_t conversion)
{
    int outCode = conversion == 'C' ? st->WideCode : st->Narrow;
    int outUnit = CharCode_GetUnitSize(outCode);
    int width = item->Width < 0 ? 1 : item->Width;
    unsigned char* out = item->Suppress ? nullptr : va_arg(*st->Args, unsigned char*);
    unsigned char encoded[SCRATCH_BYTES];
    int taken = 0, written = 0;
    while (taken < width) {
        if (!ReadChar(st)) break;
        // Encoded into the local buffer first, because the size must be known before anything goes
        // into the caller's memory.
        int bytes = EncodeAt(st, outCode, nullptr, encoded);
        if (PassesWidth(item, outUnit, written, bytes)) {
            PutBack(st);
            break;
        }
        if (out != nullptr) memcpy(out + written, encoded, size_t(bytes));
        written += bytes;
        taken += bytes / st->NarrowUnit;
        // A character that encodes to nothing still uses up a place, so the loop moves towards its
        // width.
        if (bytes == 0) taken++;
    }
    return STEP_DONE;
}

// Skips leading white space, then copies up to the next blank, the width or the end of the data.
// The blank is put back for the rest of the format to match.
STEP ScanString(SCAN_STATE* st, SCAN_DIRECTIVE* item, uint32_t conversion)
{
    if (!SkipWhite(st)) return STEP_STOP;
    int outCode = conversion == 'S' ? st->WideCode : st->Narrow;
    int outUnit = CharCode_GetUnitSize(outCode);
    unsigned char* out = item->Suppress ? nullptr : va_arg(*st->Args, unsigned char*);
    int taken = 0, written = 0;
    for (;;) {
        if (!ReadChar(st)) break;
        if (IsBlank(st, st->Char)) {
            PutBack(st);
            break;
        }
        unsigned char encoded[SCRATCH_BYTES];
        int bytes = EncodeAt(st, outCode, nullptr, encoded);
        if (PassesWidth(item, outUnit, written, bytes)) {
            PutBack(st);
            break;
        }
        if (out != nullptr) memcpy(out + written, encoded, size_t(bytes));
        written += bytes;
        taken += bytes / st->NarrowUnit;
        if (item->Width >= 0 && taken >= item->Width) break;
    }
    // The terminator comes on top of the width, so the caller's buffer needs room for width units
    // plus one.
    if (out != nullptr) CharCode_EncodeChar(0, outCode, out + written, SCRATCH_BYTES);
    return STEP_DONE;
}

// Reads the set of the format after '['; false when the format ends first.
bool ParseSet(const uint32_t* format, int* cursor, uint32_t* set, bool* negated)
{
    int i = *cursor, count = 0;
    *negated = false;
    if (format[i] == '^') {
        *negated = true;
        i++;
    }
    // '[' stands for "no range can start here". With it a '-' at the start of the set, or right
    // after a finished range, is an ordinary member.
    uint32_t previous = '[';
    while (format[i] != 0 && format[i] != ']') {
        uint32_t c = format[i];
        if (c == '-' && previous != '[' && format[i + 1] != 0 && format[i + 1] != ']') {
            // Ranges in this form cover the values 0 to 255; a reversed range such as "z-a" is
            // swapped below.
            uint32_t low = previous & 0xFF, high = format[i + 1] & 0xFF;
            if (high < low) {
                uint32_t swap = low;
                low = high;
                high = swap;
            }
            for (uint32_t v = low; v <= high && count < SET_MAX; v++) {
                // The start of the range was stored as an ordinary member when it was read, so it
                // is left out here: for "a-d" the loop adds b, c and d.
                if (v != previous) set[count++] = v;
            }
            i += 2;
            previous = '[';
            continue;
        }
        if (count < SET_MAX) set[count++] = c;
        previous = c;
        i++;
    }
    set[count] = 0;
    // The cursor moves only for a set that was closed; the caller stops the scan otherwise.
    if (format[i] == 0) return false;
    *cursor = i + 1;
    return true;
}

// Linear search up to the closing zero, so a character of value 0 is in no set.
bool InSet(const uint32_t* set, uint32_t c)
{
    for (; *set != 0; set++) {
        if (*set == c) return true;
    }
    return false;
}

// Copies characters while they belong to the set, or while they do not for '^'. White space in
// front is skipped first, so it does not reach the set even when the set contains a blank.
STEP ScanSet(SCAN_STATE* st, SCAN_DIRECTIVE* item, const uint32_t* format, int* cursor, bool modified)
{
    if (modified) return STEP_STOP;
    uint32_t set[SET_MAX + 1];
    bool negated = false;
    if (!ParseSet(format, cursor, set, &negated)) return STEP_STOP;
    unsigned char* out = item->Suppress ? nullptr : va_arg(*st->Args, unsigned char*);
    if (!SkipWhite(st)) return STEP_STOP;
    int taken = 0, written = 0;
    bool full = false;
    for (;;) {
        if (!ReadChar(st)) break;
        // Stops when membership equals negated: outside a plain set, or inside a '^' set.
        if (InSet(set, st->Char) == negated) break;
        unsigned char encoded[SCRATCH_BYTES];
        int bytes = EncodeAt(st, st->Narrow, nullptr, encoded);
        // The width bounds the bytes too: a buffer sized from it must hold them.
        if (PassesWidth(item, st->NarrowUnit, written, bytes)) break;
        if (out != nullptr) memcpy(out + written, encoded, size_t(bytes));
        written += bytes;
        taken++;
        // Counts characters, not bytes, and cannot match when the width is -1.
        if (taken == item->Width) {
            full = true;
            break;
        }
    }
    if (out != nullptr) CharCode_EncodeChar(0, st->Narrow, out + written, SCRATCH_BYTES);
    // A character is waiting to be put back only if the loop stopped on one it refused. When the
    // width was reached the last character has been stored, and giving it back would read it
    // twice.
    if (!st->EndFlag && !full) PutBack(st);
    return STEP_DONE;
}

// The second form's characters and strings: 16-bit units gathered (at most
// 511), then copied as they are, or converted to code page 932 for 'S'.
STEP ScanTextW(SCAN_STATE* st, SCAN_DIRECTIVE* item, uint32_t conversion)
{
    bool chars = conversion == 'c';
    if (!chars && !SkipWhite(st)) return STEP_STOP;
    void* out = item->Suppress ? nullptr : va_arg(*st->Args, void*);
    uint16_t units[GATHER_UNITS];
    // Without a width 'c' takes one unit and strings take what the buffer holds. A longer word is
    // cut at 511 units and its rest stays in the stream for the next item.
    int width = item->Width < 0 ? (chars ? 1 : GATHER_UNITS - 1) : item->Width;
    if (width > GATHER_UNITS - 1) width = GATHER_UNITS - 1;
    int count = 0;
    while (count < width) {
        if (!ReadChar(st)) break;
        if (!chars && IsBlank(st, st->Char)) {
            PutBack(st);
            break;
        }
        units[count++] = static_cast<uint16_t>(st->Char);
    }
    // The input is consumed before this point, so a suppressed item still moves the stream.
    if (out == nullptr) return STEP_DONE;
    if (conversion == 'S') {
        // The size passed allows two bytes per unit and one more: 10 units give 21 bytes.
        CharCode_ConvertString(units, count, CHAR_CODE_UTF16LE, out, size_t(count) * 2 + 1, CHAR_CODE_CP932);
        return STEP_DONE;
    }
    memcpy(out, units, size_t(count) * 2);
    // 'c' fills a plain array and adds no terminator.
    if (!chars) static_cast<uint16_t*>(out)[count] = 0;
    return STEP_DONE;
}

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// D83D and DE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
uint32_t JoinSurrogates(uint32_t high, uint32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The set of the second form: 16-bit units, a surrogate pair kept as one
// member, ranges over 16-bit values.
bool ParseSetW(const uint32_t* format, int* cursor, uint32_t* set, bool* negated)
{
    int i = *cursor, count = 0;
    *negated = format[i] == '^';
    if (*negated) i++;
    uint32_t previous = '[';
    while (format[i] != 0 && format[i] != ']') {
        uint32_t c = format[i];
        int length = 1;
        // Joined so that it compares equal to what ReadUnitOrPair delivers for the same character
        // in the data.
        if (IsHighSurrogate(c) && IsLowSurrogate(format[i + 1])) {
            c = JoinSurrogates(c, format[i + 1]);
            length = 2;
        }
        if (c == '-' && previous != '[' && format[i + 1] != 0 && format[i + 1] != ']') {
            uint32_t low = previous, high = format[i + 1];
            if (high < low) {
                uint32_t swap = low;
                low = high;
                high = swap;
            }
            for (uint32_t v = low; v <= high && count < SET_MAX; v++) {
                if (v != previous) set[count++] = v;
            }
            i += 2;
            previous = '[';
            continue;
        }
        if (count < SET_MAX) set[count++] = c;
        previous = c;
        i += length;
    }
    set[count] = 0;
    if (format[i] == 0) return false;
    *cursor = i + 1;
    return true;
}

// Reads one unit, or a whole surrogate pair (CharBytes 4).
bool ReadUnitOrPair(SCAN_STATE* st)
{
    if (!ReadChar(st)) return false;
    uint32_t high = st->Char;
    if (!IsHighSurrogate(high)) return true;
    if (!ReadChar(st)) {
        // The data ended after a lone high surrogate. That unit itself was read, so the flag is
        // cleared and Char and CharBytes are set back to describe it; the caller can then store it
        // or put it back like another character.
        st->EndFlag = 0;
        st->Char = high;
        st->CharBytes = 2;
        return true;
    }
    if (IsLowSurrogate(st->Char)) {
        st->Char = JoinSurrogates(high, st->Char);
        st->CharBytes = 4;
        return true;
    }
    // The unit after the high surrogate is not its partner and goes back to the stream. CharBytes
    // stays 2, which also fits the high surrogate now returned.
    PutBack(st);
    st->Char = high;
    return true;
}

// The set reader over 16-bit units: works like ScanSet, but gathers into a local buffer and copies
// at the end. Width and taken count units, so a pair uses two.
STEP ScanSetW(SCAN_STATE* st, SCAN_DIRECTIVE* item, const uint32_t* format, int* cursor, bool modified)
{
    if (modified) return STEP_STOP;
    uint32_t set[SET_MAX + 1];
    bool negated = false;
    if (!ParseSetW(format, cursor, set, &negated)) return STEP_STOP;
    uint16_t* out = item->Suppress ? nullptr : va_arg(*st->Args, uint16_t*);
    if (!SkipWhite(st)) return STEP_STOP;
    uint16_t units[GATHER_UNITS];
    int taken = 0;
    bool full = false;
    for (;;) {
        if (!ReadUnitOrPair(st)) break;
        if (InSet(set, st->Char) == negated) break;
        int length = st->Char > 0xFFFF ? 2 : 1;
        // Checked with the whole length so that a pair is not split: with "%3[" and one pair
        // taken, a second pair would make 4 units and is put back.
        if (taken + length > GATHER_UNITS - 1 || PassesWidth(item, 1, taken, length)) break;
        if (length == 2) {
            // Splits the value again: 0x1F600 less 0x10000 is 0xF600, whose upper part 0x3D gives
            // D83D and whose low ten bits 0x200 give DE00.
            units[taken] = static_cast<uint16_t>(0xD800 + ((st->Char - 0x10000) >> 10));
            units[taken + 1] = static_cast<uint16_t>(0xDC00 + ((st->Char - 0x10000) & 0x3FF));
        } else {
            units[taken] = static_cast<uint16_t>(st->Char);
        }
        taken += length;
        if (item->Width >= 0 && taken >= item->Width) {
            full = true;
            break;
        }
    }
    if (out != nullptr) {
        memcpy(out, units, size_t(taken) * 2);
        out[taken] = 0;
    }
    if (!st->EndFlag && !full) PutBack(st);
    return STEP_DONE;
}

// One directive at format[*cursor] (just after the '%'): STEP_STOP ends the
// scan; *counted is set when an item was stored.
STEP ScanDirective(SCAN_STATE* st, const uint32_t* format, int* cursor, bool* counted)
{
    // Starts with no width, not suppressed and no modifier.
    SCAN_DIRECTIVE item = {-1, 0, 0, 0, 0, 0};
    int i = *cursor;
    if (format[i] == '*') {
        item.Suppress = 1;
        i++;
    }
    if (format[i] == 0) return STEP_STOP;
    if (format[i] >= '0' && format[i] <= '9') {
        int digits = 0;
        item.Width = File_ParseDigits(format + i, &digits);
        i += digits;
        // An explicit width of 0 ends the scan, as does a format that stops after the digits.
        if (format[i] == 0 || item.Width == 0) return STEP_STOP;
    }
    bool modified = true;
    uint32_t c = format[i];
    if (c == 'h' || c == 'H') item.Short = 1;
    else if (c == 'l' || c == 'L') item.Long = 1;
    else if (c == 'I' && format[i + 1] == '6' && format[i + 2] == '4') item.Is64 = 1;
    else modified = false;
    if (modified) {
        // "I64" is three characters long, the other modifiers one. An 'I' without "64" is not a
        // modifier and is read as the conversion below.
        i += item.Is64 ? 3 : 1;
        if (format[i] == 0) return STEP_STOP;
    }
    uint32_t conversion = format[i++];
    *cursor = i;
    STEP step = STEP_DONE;
    // The second form passes over these conversions: no input is read and no pointer is taken.
    if (st->Units && (conversion == 'C' || conversion == 'e' || conversion == 'E')) return STEP_DONE;
    if (st->Units && (conversion == 'c' || conversion == 's' || conversion == 'S' || conversion == '[')) {
        step = conversion == '[' ? ScanSetW(st, &item, format, cursor, modified) : ScanTextW(st, &item, conversion);
        *counted = step == STEP_DONE && !item.Suppress;
        return step;
    }
    switch (conversion) {
    case 'd': case 'D': case 'u': case 'U': case 'i': case 'I': case 'o': case 'O': case 'x': case 'X':
        step = ScanInteger(st, &item, conversion);
        break;
    case 'f': case 'F': case 'g': case 'G': case 'e': case 'E': step = ScanFloat(st, &item); break;
    case 'c': case 'C': step = ScanChars(st, &item, conversion); break;
    case 's': case 'S': step = ScanString(st, &item, conversion); break;
    case '[': step = ScanSet(st, &item, format, cursor, modified); break;
    default:
        // An unknown conversion takes no pointer and counts for nothing.
        return STEP_DONE;
    }
    *counted = step == STEP_DONE && !item.Suppress;
    return step;
}

// Matches the literal run at format[*cursor]; a mismatching character stays
// consumed, and the scan goes on after the run either way.
void MatchLiteral(SCAN_STATE* st, const uint32_t* format, int* cursor)
{
    int i = *cursor;
    bool matching = true;
    while (format[i] != 0 && !IsBlank(st, format[i])) {
        uint32_t expected = format[i];
        if (expected == '%') {
            if (format[i + 1] != '%') break;
            i++;
        }
        i++;
        if (!matching) continue;
        // After the first mismatch no more input is read; the loop only moves the cursor to the
        // end of the run.
        if (!ReadChar(st) || st->Char != expected) matching = false;
    }
    *cursor = i;
}

// Asks the stream itself, not EndFlag, which records a single failed read.
bool AtEnd(SCAN_STATE* st)
{
    return st->Stream->Ops.Eof(st->Stream->Stream) != 0;
}

// The main loop over the decoded format: the items stored, or -1 when the
// data is at its end with nothing stored.
int RunScan(SCAN_STATE* stp, const uint32_t* values)
{
    SCAN_STATE& st = *stp;
    int assigned = 0, i = 0;
    while (values[i] != 0) {
        if (AtEnd(&st)) break;
        // "%%" is not a directive and falls through to MatchLiteral, which compares it with one
        // '%' in the data. A '%' at the very end does go to ScanDirective, which stops on the
        // closing zero.
        if (values[i] == '%' && values[i + 1] != '%') {
            i++;
            bool counted = false;
            STEP step = ScanDirective(&st, values, &i, &counted);
            // Counted before the stop is tested; a reader that stops has left counted false.
            if (counted) assigned++;
            if (step == STEP_STOP) break;
            continue;
        }
        if (IsBlank(&st, values[i])) {
            while (IsBlank(&st, values[i])) i++;
            // One blank in the format matches a run of white space of whatever length, including
            // none.
            if (!SkipWhite(&st)) break;
            continue;
        }
        MatchLiteral(&st, values, &i);
    }
    // Suppressed items do not count, so a format of nothing but those gives -1 when it reaches the
    // end of the data.
    return AtEnd(&st) && assigned == 0 ? -1 : assigned;
}

} // namespace

// The value stops at 0x7FFFFFFF instead of overflowing, while count still covers the whole run, so
// the caller can step over it.
int File_ParseDigits(const uint32_t* text, int* count)
{
    int value = 0, n = 0;
    for (; text[n] >= '0' && text[n] <= '9'; n++) {
        int digit = int(text[n] - '0');
        // Tests before multiplying: 214748364 followed by 7 just fits, followed by 8 it becomes
        // 0x7FFFFFFF.
        value = value > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : value * 10 + digit;
    }
    if (count != nullptr) *count = n;
    return value;
}

int File_ScanStream(FILE_HANDLE* file, const char* format, va_list args)
{
    DATA_STREAM* stream = &file->Stream;
    // The order counts: detection runs only on a stream not yet at its end, and before
    // File_GetTextCode is asked below.
    if (format == nullptr || stream->Ops.Eof(stream->Stream) != 0 || File_DetectTextCode(file) < 0) return -1;
    SCAN_STATE st = {};
    st.Stream = stream;
    va_list copy;
    // A va_list parameter may be an array type that has decayed to a pointer, so its address
    // cannot stand for a va_list*. The copy is a real object, and each return after this line has
    // to end it.
    va_copy(copy, args);
    st.Args = &copy;
    st.DigitsMax = DIGITS_MAX;
    st.Narrow = CharCode_GetCharCode();
    st.NarrowUnit = CharCode_GetUnitSize(st.Narrow);
    st.WideCode = CharCode_GetWCharCode();
    st.Code = File_GetTextCode(file);
    st.Unit = CharCode_GetUnitSize(st.Code);
    if (st.NarrowUnit <= 0 || st.Unit <= 0) {
        va_end(copy);
        return -1;
    }
    // A first pass without a buffer measures the decoded format in bytes.
    int bytes = CharCode_DecodeToCodePoints(format, st.Narrow, nullptr, 0);
    uint32_t stack[FORMAT_STACK_BYTES / sizeof(uint32_t)];
    uint32_t* values = stack;
    size_t capacity = sizeof(stack);
    // Keeps 64 bytes beyond the measured size, which the memset leaves as the closing zeros the
    // parsers stop on. A measured 4032 bytes still fits the stack array; more goes to the heap.
    if (bytes < 0 || size_t(bytes) + 64 > sizeof(stack)) {
        capacity = size_t(bytes < 0 ? 0 : bytes) + 64;
        values = static_cast<uint32_t*>(Memory_Alloc(capacity, HV_HERE));
        if (values == nullptr) {
            va_end(copy);
            return -1;
        }
    }
    memset(values, 0, capacity);
    CharCode_DecodeToCodePoints(format, st.Narrow, values, capacity);

    int assigned = RunScan(&st, values);
    // Freed only when it came from Memory_Alloc; a short format lives on the stack.
    if (values != stack) Memory_Free(values);
    va_end(copy);
    return assigned;
}

int File_ScanStreamW(FILE_HANDLE* file, const wchar_t* format, va_list args)
{
    DATA_STREAM* stream = &file->Stream;
    if (format == nullptr || stream->Ops.Eof(stream->Stream) != 0) return -1;
    SCAN_STATE st = {};
    st.Stream = stream;
    st.Units = 1;
    st.DigitsMax = DIGITS_MAX_UNITS;
    st.Narrow = CharCode_GetCharCode();
    st.NarrowUnit = CharCode_GetUnitSize(st.Narrow);
    st.WideCode = CharCode_GetWCharCode();
    st.Code = CHAR_CODE_UTF16LE;
    st.Unit = 2;
    if (st.NarrowUnit <= 0) return -1;
    // A byte-order mark at the start is skipped.
    if (stream->Ops.Tell(stream->Stream) == 0 && ReadChar(&st) && st.Char != 0xFEFF) {
        stream->Ops.Seek(stream->Stream, 0, 0);
        File_WaitStreamIdle(stream);
    }
    // The probe above may have hit the end of the data; its flag must not reach the readers.
    st.EndFlag = 0;
    size_t length = 0;
    while (format[length] != 0) length++;
    uint32_t stack[FORMAT_STACK_BYTES / sizeof(uint32_t)];
    uint32_t* values = stack;
    // One value per unit, the closing zero and 64 spare bytes: up to 1007 units fit the stack
    // array.
    size_t capacity = (length + 1) * sizeof(uint32_t) + 64;
    if (capacity > sizeof(stack)) {
        values = static_cast<uint32_t*>(Memory_Alloc(capacity, HV_HERE));
        if (values == nullptr) return -1;
    }
    memset(values, 0, capacity);
    for (size_t i = 0; i < length; i++) values[i] = static_cast<uint16_t>(format[i]);
    va_list copy;
    // Made after the last early return, so one va_end below is enough.
    va_copy(copy, args);
    st.Args = &copy;
    int assigned = RunScan(&st, values);
    va_end(copy);
    if (values != stack) Memory_Free(values);
    return assigned;
}

int File_ScanHandleArgs(int handle, const char* format, va_list args)
{
    // With 0 the call first waits for the handle's queued operations, so the scan starts where the
    // earlier reads and seeks leave the stream.
    FILE_HANDLE* file = File_GetHandle(handle, 0);
    // An invalid handle gives the same -1 as data at its end.
    if (file == nullptr) return -1;
    return File_ScanStream(file, format, args);
}

int ScanFileHandleV(int handle, const char* format, va_list args)
{
    return File_ScanHandleArgs(handle, format, args);
}

int ScanFileHandle(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = File_ScanHandleArgs(handle, format, args);
    // Ends the list started here; the scan itself worked on its own copy.
    va_end(args);
    return result;
}

} // namespace Harvo

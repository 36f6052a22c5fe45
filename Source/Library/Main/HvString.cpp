// String functions by character code: measuring, copying, comparing,
// searching and case conversion of strings in any of the twelve codes, walking
// them through HvChar's decoder; then the String_ wrappers that supply the
// narrow or wide code of CharCodeSettings. No state.
// Calls: HvChar, HvCharPrint, HvCharScan, HvNumText, HvUseCLib.
#include "HvString.h"
#include "HvNumText.h"
#include "HvUseCLib.h"
#include "Public/HarvoText.h"

namespace Harvo {

namespace {

// Strings of every code are walked as raw bytes, so the same code serves one-, two- and four-byte
// units and needs no aligned pointer. Being unsigned, a byte of 0x80 or more widens without sign
// extension in UnitAt.
typedef const unsigned char* BYTES;

// Builds the numeric value of one code unit from its bytes, in the byte order of the code and not
// of the machine. The bytes 00 41 give 0x0041 under CHAR_CODE_UTF16BE and 0x4100 under any other
// code with two-byte units. Comparisons depend on this: ordering raw little-endian bytes would put
// 0x0100 before 0x00FF.
uint32_t UnitAt(BYTES p, int code, int unitSize)
{
    switch (unitSize) {
    case 1:
        return p[0];
    case 2:
        return code == CHAR_CODE_UTF16BE ? (static_cast<uint32_t>(p[0]) << 8 | p[1])
                                         : (static_cast<uint32_t>(p[1]) << 8 | p[0]);
    // A size other than 1 or 2 reads four bytes, so callers must reject the negative size of an
    // unknown code before they get here.
    default:
        if (code == CHAR_CODE_UTF32BE) {
            return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
        }
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
}

// Zero looks the same in both byte orders, so no code is needed. All bytes of the unit must be
// zero: 41 00 is a two-byte unit with a zero half and not a terminator.
bool ZeroUnit(BYTES p, int unitSize)
{
    for (int i = 0; i < unitSize; i++) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Counts units, not bytes or characters, up to the terminator. It steps by whole units, so two
// zero bytes that straddle a border do not count: 41 00 00 42 is two nonzero units in a two-byte
// code. There is no limit, so the string must be terminated.
int LengthInUnits(BYTES p, int unitSize)
{
    int length = 0;
    while (!ZeroUnit(p + static_cast<size_t>(length) * unitSize, unitSize)) length++;
    return length;
}

// Zeroes one whole unit. A single zero byte would not end a string of two- or four-byte units.
void PutTerminator(unsigned char* p, int unitSize)
{
    for (int i = 0; i < unitSize; i++) p[i] = 0;
}

// Bytes of the character at p for the walks that stop at a bad unit: 0 at the
// terminator or at a unit that begins no valid character.
int WholeCharBytes(BYTES p, int code)
{
    int bytes;
    uint32_t value = CharCode_DecodeChar(p, code, &bytes);
    // The decoder's value decides, not its byte count, so one test covers both the terminator and
    // a bad unit.
    return value == 0 ? 0 : bytes;
}

// Step of the searching walks: a bad unit is stepped over as one unit.
int SearchStep(BYTES p, int code, int unitSize, uint32_t* value)
{
    int bytes;
    *value = CharCode_DecodeChar(p, code, &bytes);
    // The step must never be 0, or the walks in FindSubString, FindCharacter and ChangeCase would
    // stay on a bad unit forever.
    return bytes == 0 ? unitSize : bytes;
}

// 1: sub matches at s; 0: a unit differs; -1: s ended first.
int MatchAt(BYTES s, BYTES sub, int code, int unitSize)
{
    // Compares units without decoding, since equal units in the same code mean equal text.
    for (size_t k = 0;; k += unitSize) {
        uint32_t wanted = UnitAt(sub + k, code, unitSize);
        // The end of sub is tested first. An empty sub therefore matches at once, and a sub that
        // ends exactly where s ends is a match and not a -1.
        if (wanted == 0) return 1;
        uint32_t found = UnitAt(s + k, code, unitSize);
        // Must precede the difference test, because the terminator of s also differs from the
        // wanted unit and would be reported as 0. With s "ab" and sub "abc" the third round wants
        // "c", finds the terminator and gives -1.
        if (found == 0) return -1;
        if (found != wanted) return 0;
    }
}

// Searches for sub at every unit (byUnit) or at every character start; returns
// the pointer and its character index of the first or the last match.
BYTES FindSubString(int code, const void* str, const void* sub, bool byUnit, bool last, int* index)
{
    *index = -1;
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return nullptr;
    BYTES p = static_cast<BYTES>(str);
    BYTES found = nullptr;
    // An empty str is never tested, so it gives nullptr and index -1 even for an empty sub. In a
    // byUnit walk chars counts units, which is why the callers that pass byUnit use only the
    // pointer.
    for (int chars = 0; !ZeroUnit(p, unitSize); chars++) {
        int match = MatchAt(p, static_cast<BYTES>(sub), code, unitSize);
        // The rest of the string is shorter than sub, and every later start leaves even less, so
        // no further match is possible. A match found earlier is still returned.
        if (match < 0) break;
        if (match > 0) {
            found = p;
            *index = chars;
            // For the last match the walk goes on and overwrites the result. It moves on by one
            // step and not by the length of sub, so overlapping matches count: the last "aa" in
            // "aaa" has index 1.
            if (!last) break;
        }
        uint32_t value;
        // A unit walk may match in the middle of a multi-unit character, while a character walk
        // tests character starts only. The pointer and index searches can therefore settle on
        // different places in the same text.
        p += byUnit ? unitSize : SearchStep(p, code, unitSize, &value);
    }
    return found;
}

// Compares decoded character values, so value is the number CharCode_DecodeChar yields for the
// character, whatever its length in units. The index counts characters, with each bad unit counted
// as one.
BYTES FindCharacter(int code, const void* str, uint32_t value, bool last, int* index)
{
    *index = -1;
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return nullptr;
    BYTES p = static_cast<BYTES>(str);
    BYTES found = nullptr;
    for (int chars = 0; !ZeroUnit(p, unitSize); chars++) {
        uint32_t current;
        int step = SearchStep(p, code, unitSize, &current);
        // A bad unit decodes to 0, and the second test keeps it from matching. A search for 0
        // therefore finds nothing; unlike strchr, it does not return the terminator.
        if (current == value && current != 0) {
            found = p;
            *index = chars;
            if (!last) break;
        }
        p += step;
    }
    return found;
}

// Shifts each character whose value lies in first..lastValue by delta, in place, and returns str
// so that calls can be nested. An unknown code leaves the string as it was.
void* ChangeCase(int code, void* str, uint32_t first, uint32_t lastValue, int delta)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return str;
    unsigned char* p = static_cast<unsigned char*>(str);
    while (!ZeroUnit(p, unitSize)) {
        uint32_t value;
        // The step is taken from the character before it is rewritten, so the walk goes on by the
        // length that was read.
        int step = SearchStep(p, code, unitSize, &value);
        // A negative delta works through unsigned wraparound: 0x61 plus -32 becomes 0x41. The
        // encoder gets no size here, so the shifted character must not need more bytes than the
        // one it replaces.
        if (value >= first && value <= lastValue) CharCode_EncodeCharNoLimit(value + delta, code, p);
        p += step;
    }
    return str;
}

// Expects a and b to differ; equal values would give 1. The callers test for inequality first.
int Sign(uint32_t a, uint32_t b)
{
    return a < b ? -1 : 1;
}

// The string's own units and its terminator are all the room there is: a
// character that would pass the terminator writes nothing, and one that ends on
// it replaces it without a new one.
int SetCharAt(int code, unsigned char* p, uint32_t value, int unitSize)
{
    // Room is measured from p, not from the start of the string, and the 1 stands for the
    // terminator. With three two-byte units left after and including p it is (3 + 1) * 2 = 8
    // bytes.
    size_t room = (static_cast<size_t>(LengthInUnits(p, unitSize)) + 1) * unitSize;
    // The encoder gets the room in bytes, and its result is divided so that the setters report
    // units. Nothing behind p is shifted here, whatever the length of the old character.
    return CharCode_EncodeChar(value, code, p, room) / unitSize;
}

// Reads the setting anew on each call and keeps no copy, so a change of the code applies from the
// next wrapper call on. A buffer filled under one setting must be read under the same one.
int Narrow()
{
    return CharCode_GetCharCode();
}

int Wide()
{
    return CharCode_GetWCharCode();
}

// Shared by the narrow format functions. The narrow code goes in twice, once for buffer and format
// and once as half of the narrow and wide pair; the 0 goes with a narrow format, where the wide
// functions pass 1.
int FormatNarrowVa(char* buffer, size_t capacity, const char* format, va_list args)
{
    int wide = Wide();
    int narrow = Narrow();
    return CharCode_StrFormatBoundedVa(narrow, 0, narrow, wide, buffer, capacity, format, args);
}

} // namespace

// Returns units. An unknown code gives 0, which a caller cannot tell from an empty string.
int CharCode_StrLength(int code, const void* str)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return 0;
    return LengthInUnits(static_cast<BYTES>(str), unitSize);
}

int CharCode_StrCharCount(int code, const void* str)
{
    return CharCode_CountChars(str, code);
}

// Measures src first and moves it with its terminator in one step, so five two-byte units take (5
// + 1) * 2 = 12 bytes. dst must have that room. An unknown code writes nothing.
void CharCode_StrCopy(int code, void* dst, const void* src)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return;
    size_t bytes = (static_cast<size_t>(LengthInUnits(static_cast<BYTES>(src), unitSize)) + 1) * unitSize;
    Memory_Move(dst, src, bytes);
}

// size is in bytes for every code, and a byte count that is no multiple of the unit is rounded
// down: 7 bytes of two-byte units hold 3, so at most 2 are copied before the terminator. The cut
// falls between units and may split a character; CharCode_StrCopyCharsBounded keeps characters
// whole.
void CharCode_StrCopyBounded(int code, void* dst, size_t size, const void* src)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    // A size below one unit has no room even for a terminator, and would make capacity 0 and
    // capacity - 1 wrap to a huge number.
    if (unitSize < 0 || size < static_cast<size_t>(unitSize)) return;
    size_t capacity = size / unitSize;
    size_t length = static_cast<size_t>(LengthInUnits(static_cast<BYTES>(src), unitSize));
    if (length > capacity - 1) length = capacity - 1;
    Memory_Move(dst, src, length * unitSize);
    PutTerminator(static_cast<unsigned char*>(dst) + length * unitSize, unitSize);
}

// The copy starts on the terminator of dst and brings its own. dst must already be a terminated
// string with room for both texts.
void CharCode_StrAppend(int code, void* dst, const void* src)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return;
    size_t length = static_cast<size_t>(LengthInUnits(static_cast<BYTES>(dst), unitSize));
    CharCode_StrCopy(code, static_cast<unsigned char*>(dst) + length * unitSize, src);
}

// size is the whole buffer in bytes, including the text already in it, and not the room left over.
// dst must be terminated, because its length is measured without regard to size.
void CharCode_StrAppendBounded(int code, void* dst, size_t size, const void* src)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || size < static_cast<size_t>(unitSize)) return;
    size_t used = static_cast<size_t>(LengthInUnits(static_cast<BYTES>(dst), unitSize)) * unitSize;
    // Only room for the terminator is left, so dst stays as it is. With two-byte units and size 8,
    // 6 used bytes stop here, while 4 used bytes leave 4, enough for one unit and a terminator.
    // The size test above keeps the subtraction from wrapping.
    if (used >= size - unitSize) return;
    CharCode_StrCopyBounded(code, static_cast<unsigned char*>(dst) + used, size - used, src);
}

// Works like strncpy: exactly n units are written, with zeros filling what src does not supply.
// For "abc", n = 5 gives three units and two zeros, but n = 3 gives no terminator, so the caller
// must add one where it is needed.
void CharCode_StrCopyUnits(int code, void* dst, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || n <= 0) return;
    BYTES from = static_cast<BYTES>(src);
    unsigned char* to = static_cast<unsigned char*>(dst);
    size_t count = static_cast<size_t>(n);
    // The loop below tests the count before the unit, so src is never read past n units and need
    // not be terminated if it has that many.
    size_t copied = 0;
    while (copied < count && !ZeroUnit(from + copied * unitSize, unitSize)) copied++;
    Memory_Move(to, from, copied * unitSize);
    Memory_Fill(to + copied * unitSize, 0, (count - copied) * unitSize);
}

// Only lowers n to the units that fit. The result may fill the buffer without a terminator, unlike
// that of CharCode_StrCopyBounded.
void CharCode_StrCopyUnitsBounded(int code, void* dst, size_t size, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || size < static_cast<size_t>(unitSize)) return;
    size_t capacity = size / unitSize;
    // The test for n > 0 comes first because a negative n would turn into a huge size_t. Zero and
    // negative counts go on to CharCode_StrCopyUnits, which ignores them.
    if (n > 0 && static_cast<size_t>(n) > capacity) n = static_cast<int>(capacity > 0x7FFFFFFF ? 0x7FFFFFFF : capacity);
    CharCode_StrCopyUnits(code, dst, src, n);
}

// Finds the end of the n characters first, then moves them in one block. It stops early at the
// terminator or a bad unit and, for a known code, always terminates dst, so n of 0 or less gives
// an empty string.
void CharCode_StrCopyChars(int code, void* dst, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return;
    BYTES from = static_cast<BYTES>(src);
    size_t pos = 0;
    for (int i = 0; i < n; i++) {
        int bytes = WholeCharBytes(from + pos, code);
        if (bytes == 0) break;
        pos += bytes;
    }
    Memory_Move(dst, from, pos);
    PutTerminator(static_cast<unsigned char*>(dst) + pos, unitSize);
}

void CharCode_StrCopyCharsBounded(int code, void* dst, size_t size, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || size < static_cast<size_t>(unitSize)) return;
    // Rounds the byte size down to whole units, so the terminator cannot reach past the buffer: 7
    // bytes of two-byte units count as 6.
    size_t room = size / unitSize * unitSize;
    BYTES from = static_cast<BYTES>(src);
    size_t pos = 0;
    for (int i = 0; i < n; i++) {
        int bytes = WholeCharBytes(from + pos, code);
        // Keeps one unit free for the terminator and takes a character whole or not at all. With
        // room 6 in UTF-16, a one-unit character is taken (0 + 2 + 2), but a surrogate pair after
        // it needs 2 + 4 + 2 = 8 and ends the copy.
        if (bytes == 0 || pos + bytes + unitSize > room) break;
        pos += bytes;
    }
    Memory_Move(dst, from, pos);
    PutTerminator(static_cast<unsigned char*>(dst) + pos, unitSize);
}

// Copies from the given character to the end. A position equal to the character count is the
// terminator and gives an empty string.
void CharCode_StrCopyFromCharPos(int code, void* dst, const void* src, int index)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return;
    const void* start = CharCode_StrPointerAtCharPos(code, src, index);
    // The position lies past the end or behind a bad unit. dst becomes empty, whereas the unit
    // position version leaves it untouched.
    if (start == nullptr) {
        PutTerminator(static_cast<unsigned char*>(dst), unitSize);
        return;
    }
    CharCode_StrCopy(code, dst, start);
}

void CharCode_StrCopyFromCharPosBounded(int code, void* dst, size_t size, const void* src, int index)
{
    // Four zero bytes form a terminator for every unit size, so this one object serves as the
    // empty string in all codes.
    static const uint32_t empty = 0;
    const void* start = CharCode_StrPointerAtCharPos(code, src, index);
    // For an unknown code start is also null, but the bounded copy then returns before it writes
    // anything.
    CharCode_StrCopyBounded(code, dst, size, start != nullptr ? start : &empty);
}

// A negative index or one past the terminator leaves dst unchanged. An index equal to the length
// is accepted and copies an empty string.
void CharCode_StrCopyFromUnitPos(int code, void* dst, const void* src, int index)
{
    const void* start = CharCode_StrPointerAtUnitPos(code, src, index);
    if (start != nullptr) CharCode_StrCopy(code, dst, start);
}

void CharCode_StrCopyFromUnitPosBounded(int code, void* dst, size_t size, const void* src, int index)
{
    const void* start = CharCode_StrPointerAtUnitPos(code, src, index);
    if (start != nullptr) CharCode_StrCopyBounded(code, dst, size, start);
}

// Combines the position lookup with CharCode_StrCopyChars, so dst is terminated whether or not the
// position exists.
void CharCode_StrCopyCharsAtCharPos(int code, void* dst, const void* src, int index, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return;
    const void* start = CharCode_StrPointerAtCharPos(code, src, index);
    if (start == nullptr) {
        PutTerminator(static_cast<unsigned char*>(dst), unitSize);
        return;
    }
    CharCode_StrCopyChars(code, dst, start, n);
}

void CharCode_StrCopyCharsAtCharPosBounded(int code, void* dst, size_t size, const void* src, int index, int n)
{
    static const uint32_t empty = 0;
    const void* start = CharCode_StrPointerAtCharPos(code, src, index);
    CharCode_StrCopyCharsBounded(code, dst, size, start != nullptr ? start : &empty, n);
}

// An index equal to the length is refused here, though CharCode_StrPointerAtUnitPos accepts it,
// and dst keeps its contents. A valid index follows the rules of CharCode_StrCopyUnits: zeros fill
// the rest, and a full count brings no terminator.
void CharCode_StrCopyUnitsAtUnitPos(int code, void* dst, const void* src, int index, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || index < 0 || index >= LengthInUnits(static_cast<BYTES>(src), unitSize)) return;
    CharCode_StrCopyUnits(code, dst, static_cast<BYTES>(src) + static_cast<size_t>(index) * unitSize, n);
}

void CharCode_StrCopyUnitsAtUnitPosBounded(int code, void* dst, size_t size, const void* src, int index, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || index < 0 || index >= LengthInUnits(static_cast<BYTES>(src), unitSize)) return;
    CharCode_StrCopyUnitsBounded(code, dst, size, static_cast<BYTES>(src) + static_cast<size_t>(index) * unitSize, n);
}

// Turns the count from the end into a position from the start: "hello" with n = 2 has 5
// characters, so the copy starts at character 3 and gives "lo". A string with fewer than n
// characters is copied whole.
void CharCode_StrCopyLastChars(int code, void* dst, const void* src, int n)
{
    int count = CharCode_CountChars(src, code);
    if (count < n) {
        CharCode_StrCopy(code, dst, src);
        return;
    }
    // A negative n is treated as 0 for the position, which then points at the terminator, and the
    // copy takes no characters. Without this, count - n would ask for a position past the end.
    CharCode_StrCopyChars(code, dst, CharCode_StrPointerAtCharPos(code, src, count - (n < 0 ? 0 : n)), n);
}

void CharCode_StrCopyLastCharsBounded(int code, void* dst, size_t size, const void* src, int n)
{
    int count = CharCode_CountChars(src, code);
    if (count < n) {
        CharCode_StrCopyBounded(code, dst, size, src);
        return;
    }
    CharCode_StrCopyCharsBounded(code, dst, size, CharCode_StrPointerAtCharPos(code, src, count - (n < 0 ? 0 : n)), n);
}

// Only a source shorter than n brings its terminator along. "hello" with n = 9 writes six units,
// with n = 2 just the two units "lo" and nothing after them, so the caller must know the count or
// terminate dst itself.
void CharCode_StrCopyLastUnits(int code, void* dst, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || n < 0) return;
    int length = LengthInUnits(static_cast<BYTES>(src), unitSize);
    if (length < n) {
        Memory_Move(dst, src, (static_cast<size_t>(length) + 1) * unitSize);
        return;
    }
    Memory_Move(dst, static_cast<BYTES>(src) + static_cast<size_t>(length - n) * unitSize,
                static_cast<size_t>(n) * unitSize);
}

void CharCode_StrCopyLastUnitsBounded(int code, void* dst, size_t size, const void* src, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || n < 0) return;
    // After this cut the short-source branch still fits: it runs only if length < n, so length + 1
    // units are at most n. With one-byte units, size 4 and n = 10, "hello" yields the four units
    // "ello".
    if (static_cast<size_t>(n) * unitSize > size) n = static_cast<int>(size / unitSize);
    CharCode_StrCopyLastUnits(code, dst, src, n);
}

// Walks from the start, so the cost grows with index. Positions from 0 to the character count are
// valid, the last being the terminator; a bad unit before the position gives nullptr. A negative
// index skips the loop and returns str itself.
void* CharCode_StrPointerAtCharPos(int code, const void* str, int index)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return nullptr;
    BYTES p = static_cast<BYTES>(str);
    for (int i = 0; i < index; i++) {
        int bytes = WholeCharBytes(p, code);
        if (bytes == 0) return nullptr;
        p += bytes;
    }
    return const_cast<unsigned char*>(p);
}

// Accepts 0 to the length inclusive, so the terminator can be addressed, and refuses a negative
// index. It does not look at character borders: the pointer may fall inside a multi-unit
// character.
void* CharCode_StrPointerAtUnitPos(int code, const void* str, int index)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0 || index < 0 || index > LengthInUnits(static_cast<BYTES>(str), unitSize)) return nullptr;
    return const_cast<unsigned char*>(static_cast<BYTES>(str) + static_cast<size_t>(index) * unitSize);
}

namespace {

uint32_t CharAtPointer(int code, const void* p, int* units)
{
    int dummy;
    if (units == nullptr) units = &dummy;
    int unitSize = CharCode_GetUnitSizeCore(code);
    // A missing position arrives here as a null pointer and gives value 0 with 0 units. The size
    // test also keeps the division below from using a negative unit size.
    if (p == nullptr || unitSize < 0) {
        *units = 0;
        return 0;
    }
    int bytes;
    uint32_t value = CharCode_DecodeChar(p, code, &bytes);
    *units = bytes / unitSize;
    return value;
}

} // namespace

uint32_t CharCode_StrGetCharAtCharPos(int code, const void* str, int index, int* units)
{
    return CharAtPointer(code, CharCode_StrPointerAtCharPos(code, str, index), units);
}

// Decodes from the given unit even if it lies in the middle of a character, so the result may
// differ from that of any character position.
uint32_t CharCode_StrGetCharAtUnitPos(int code, const void* str, int index, int* units)
{
    return CharAtPointer(code, CharCode_StrPointerAtUnitPos(code, str, index), units);
}

// Returns -1 if the position does not exist, otherwise the units reported by SetCharAt. The unit
// size needs no test here, because an unknown code has already produced a null pointer.
int CharCode_StrSetCharAtCharPos(int code, void* str, int index, uint32_t value)
{
    void* p = CharCode_StrPointerAtCharPos(code, str, index);
    if (p == nullptr) return -1;
    return SetCharAt(code, static_cast<unsigned char*>(p), value, CharCode_GetUnitSizeCore(code));
}

int CharCode_StrSetCharAtUnitPos(int code, void* str, int index, uint32_t value)
{
    void* p = CharCode_StrPointerAtUnitPos(code, str, index);
    if (p == nullptr) return -1;
    return SetCharAt(code, static_cast<unsigned char*>(p), value, CharCode_GetUnitSizeCore(code));
}

int CharCode_StrCompare(int code, const void* a, const void* b)
{
    // The largest int serves as no limit; the comparison ends at the first difference or at the
    // common terminator.
    return CharCode_StrCompareUnits(code, a, b, 0x7FFFFFFF);
}

// Orders by unit value, not by character value. In UTF-16, U+10000 starts with the unit 0xD800 and
// so sorts before U+E000. A count of 0 or less, like an unknown code, compares as equal.
int CharCode_StrCompareUnits(int code, const void* a, const void* b, int n)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return 0;
    BYTES p = static_cast<BYTES>(a);
    BYTES q = static_cast<BYTES>(b);
    for (int i = 0; i < n; i++, p += unitSize, q += unitSize) {
        uint32_t x = UnitAt(p, code, unitSize);
        uint32_t y = UnitAt(q, code, unitSize);
        if (x != y) return Sign(x, y);
        // Both units are equal here, so a zero means that both strings end together. Testing one
        // of them is enough.
        if (x == 0) return 0;
    }
    return 0;
}

// Sets each byte of the second string against a whole unit of the first, so a plain literal can be
// compared with text in a wide code without converting it.
int CharCode_StrCompareAscii(int code, const void* str, const char* bytes)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return 0;
    BYTES p = static_cast<BYTES>(str);
    for (size_t i = 0;; i++, p += unitSize) {
        uint32_t x = UnitAt(p, code, unitSize);
        // Without the cast to unsigned char, a byte of 0x80 or more could become negative and then
        // a huge uint32_t that equals no unit.
        uint32_t y = static_cast<unsigned char>(bytes[i]);
        if (x != y) return Sign(x, y);
        if (x == 0) return 0;
    }
}

// Walks both strings with one shared offset. That works because the loop goes on only after two
// characters of equal byte length.
int CharCode_StrCompareNoCase(int code, const void* a, const void* b)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return 0;
    BYTES p = static_cast<BYTES>(a);
    BYTES q = static_cast<BYTES>(b);
    for (size_t offset = 0;;) {
        int lengthA, lengthB;
        uint32_t x = CharCode_DecodeChar(p + offset, code, &lengthA);
        uint32_t y = CharCode_DecodeChar(q + offset, code, &lengthB);
        // A unit that begins no character ends its string as the terminator does.
        if (lengthA == 0) lengthA = unitSize;
        if (lengthB == 0) lengthB = unitSize;
        // Folds a to z only, and to upper case, which affects the order against the signs between
        // the two ranges: "a" becomes 0x41 and sorts before "_" (0x5F), while CharCode_StrCompare
        // puts it after.
        if (x >= 0x61 && x <= 0x7A) x -= 32;
        if (y >= 0x61 && y <= 0x7A) y -= 32;
        // Byte length decides before value, so the character with the shorter encoding sorts
        // first.
        if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
        if (x != y) return Sign(x, y);
        if (x == 0) return 0;
        offset += lengthA;
    }
}

// Compares up to n decoded characters, case included. The terminator and a bad unit both decode to
// 0 and end the comparison, so two strings that stop at the same character are equal.
int CharCode_StrCompareChars(int code, const void* a, const void* b, int n)
{
    if (CharCode_GetUnitSizeCore(code) < 0) return 0;
    BYTES p = static_cast<BYTES>(a);
    BYTES q = static_cast<BYTES>(b);
    for (int i = 0; i < n; i++) {
        int lengthA, lengthB;
        uint32_t x = CharCode_DecodeChar(p, code, &lengthA);
        uint32_t y = CharCode_DecodeChar(q, code, &lengthB);
        if (x == 0 && y == 0) return 0;
        if (x != y || lengthA != lengthB || x == 0 || y == 0) {
            // Values are compared as signed numbers. A string that has ended has value 0 and sorts
            // before one that goes on with an ordinary character.
            return static_cast<int32_t>(x) < static_cast<int32_t>(y) ? -1 : 1;
        }
        p += lengthA;
        q += lengthB;
    }
    return 0;
}

// An unknown code compares as equal, like the plain comparisons; only a
// missing position gives -1.
int CharCode_StrCompareCharsAtCharPos(int code, const void* a, const void* b, int index, int n)
{
    // Must come before the lookup, which returns null for an unknown code too and would turn the
    // equal result into -1.
    if (CharCode_GetUnitSizeCore(code) < 0) return 0;
    // The index applies to a only; b is compared from its beginning.
    const void* start = CharCode_StrPointerAtCharPos(code, a, index);
    if (start == nullptr) return -1;
    return CharCode_StrCompareChars(code, start, b, n);
}

int CharCode_StrCompareUnitsAtUnitPos(int code, const void* a, const void* b, int index, int n)
{
    if (CharCode_GetUnitSizeCore(code) < 0) return 0;
    const void* start = CharCode_StrPointerAtUnitPos(code, a, index);
    // A missing position gives the same -1 as a smaller string, so the result alone does not tell
    // the two apart.
    if (start == nullptr) return -1;
    return CharCode_StrCompareUnits(code, start, b, n);
}

void* CharCode_StrFindChar(int code, const void* str, uint32_t value)
{
    int index;
    return const_cast<unsigned char*>(FindCharacter(code, str, value, false, &index));
}

// Returns a character index and not a unit offset; -1 means not found. To reach the character from
// it, use the character position functions.
int CharCode_StrFindCharIndex(int code, const void* str, uint32_t value)
{
    int index;
    FindCharacter(code, str, value, false, &index);
    return index;
}

void* CharCode_StrFindLastChar(int code, const void* str, uint32_t value)
{
    int index;
    return const_cast<unsigned char*>(FindCharacter(code, str, value, true, &index));
}

int CharCode_StrFindLastCharIndex(int code, const void* str, uint32_t value)
{
    int index;
    FindCharacter(code, str, value, true, &index);
    return index;
}

// Searches unit by unit and returns a pointer into str itself. The index version below steps by
// characters instead, so the pointer cannot be derived from that index in general.
void* CharCode_StrFindString(int code, const void* str, const void* sub)
{
    int index;
    return const_cast<unsigned char*>(FindSubString(code, str, sub, true, false, &index));
}

int CharCode_StrFindStringIndex(int code, const void* str, const void* sub)
{
    int index;
    FindSubString(code, str, sub, false, false, &index);
    return index;
}

void* CharCode_StrFindLastString(int code, const void* str, const void* sub)
{
    int index;
    return const_cast<unsigned char*>(FindSubString(code, str, sub, true, true, &index));
}

int CharCode_StrFindLastStringIndex(int code, const void* str, const void* sub)
{
    int index;
    FindSubString(code, str, sub, false, true, &index);
    return index;
}

// Changes only a to z, in place: 0x61 - 32 = 0x41. Accented and other letters stay as they are.
void* CharCode_StrToUpper(int code, void* str)
{
    return ChangeCase(code, str, 0x61, 0x7A, -32);
}

void* CharCode_StrToLower(int code, void* str)
{
    return ChangeCase(code, str, 0x41, 0x5A, 32);
}

// From here on the wrappers supply a code from the settings and leave the work to the functions
// above or to the number and format modules. Names ending in W use the wide code, the others the
// narrow one.
double String_ToDouble(const char* text) { return CharCode_StrToDouble(Narrow(), text); }
double String_ToDoubleW(const wchar_t* text) { return CharCode_StrToDouble(Wide(), text); }
int String_ToInt(const char* text) { return CharCode_StrToInt(Narrow(), text); }
int String_ToIntW(const wchar_t* text) { return CharCode_StrToInt(Wide(), text); }

char* String_FromInt(int value, char* buffer, int radix)
{
    return static_cast<char*>(CharCode_StrFromInt(Narrow(), value, buffer, radix));
}

wchar_t* String_FromIntW(int value, wchar_t* buffer, int radix)
{
    return static_cast<wchar_t*>(CharCode_StrFromInt(Wide(), value, buffer, radix));
}

char* String_FromIntBounded(int value, char* buffer, size_t size, int radix)
{
    return static_cast<char*>(CharCode_StrFromIntBounded(Narrow(), value, buffer, size, radix));
}

wchar_t* String_FromIntBoundedW(int value, wchar_t* buffer, size_t size, int radix)
{
    return static_cast<wchar_t*>(CharCode_StrFromIntBounded(Wide(), value, buffer, size, radix));
}

void String_Append(char* dst, const char* src) { CharCode_StrAppend(Narrow(), dst, src); }
void String_AppendW(wchar_t* dst, const wchar_t* src) { CharCode_StrAppend(Wide(), dst, src); }
void String_AppendBounded(char* dst, size_t size, const char* src) { CharCode_StrAppendBounded(Narrow(), dst, size, src); }

// size is handed on unchanged and therefore counts bytes, not wchar_t elements: a buffer of 10
// two-byte elements has size 20.
void String_AppendBoundedW(wchar_t* dst, size_t size, const wchar_t* src)
{
    CharCode_StrAppendBounded(Wide(), dst, size, src);
}

// The whole int is taken as the character value and not cut to one byte as in strchr, so a
// multi-byte character can be sought. Searching for 0 gives null.
char* String_FindChar(const char* str, int value)
{
    return static_cast<char*>(CharCode_StrFindChar(Narrow(), str, static_cast<uint32_t>(value)));
}

// The value is limited to 16 bits, so a character above 0xFFFF, which takes two units in UTF-16,
// cannot be found through this wrapper.
wchar_t* String_FindCharW(const wchar_t* str, wchar_t value)
{
    return static_cast<wchar_t*>(CharCode_StrFindChar(Wide(), str, static_cast<uint16_t>(value)));
}

int String_Compare(const char* a, const char* b) { return CharCode_StrCompare(Narrow(), a, b); }
int String_CompareW(const wchar_t* a, const wchar_t* b) { return CharCode_StrCompare(Wide(), a, b); }
void String_Copy(char* dst, const char* src) { CharCode_StrCopy(Narrow(), dst, src); }
void String_CopyW(wchar_t* dst, const wchar_t* src) { CharCode_StrCopy(Wide(), dst, src); }
void String_CopyBounded(char* dst, size_t size, const char* src) { CharCode_StrCopyBounded(Narrow(), dst, size, src); }

// As in the narrow version, size is in bytes, and one smaller than a unit of the wide code leaves
// dst unwritten.
void String_CopyBoundedW(wchar_t* dst, size_t size, const wchar_t* src)
{
    CharCode_StrCopyBounded(Wide(), dst, size, src);
}

int String_CompareNoCase(const char* a, const char* b) { return CharCode_StrCompareNoCase(Narrow(), a, b); }
int String_CompareNoCaseW(const wchar_t* a, const wchar_t* b) { return CharCode_StrCompareNoCase(Wide(), a, b); }
int String_Length(const char* str) { return CharCode_StrLength(Narrow(), str); }

// Units before the first zero unit; independent of the settings.
size_t String_LengthW(const wchar_t* str)
{
    // Steps by wchar_t elements and not by the unit size of the wide code, and returns size_t
    // where String_Length returns int.
    size_t length = 0;
    while (str[length] != 0) length++;
    return length;
}

int String_CompareUnits(const char* a, const char* b, int n) { return CharCode_StrCompareUnits(Narrow(), a, b, n); }

int String_CompareUnitsW(const wchar_t* a, const wchar_t* b, int n)
{
    return CharCode_StrCompareUnits(Wide(), a, b, n);
}

// Follows CharCode_StrCopyUnits: a source of n or more units leaves dst without a terminator.
void String_CopyUnits(char* dst, const char* src, int n) { CharCode_StrCopyUnits(Narrow(), dst, src, n); }
void String_CopyUnitsW(wchar_t* dst, const wchar_t* src, int n) { CharCode_StrCopyUnits(Wide(), dst, src, n); }

void String_CopyUnitsBounded(char* dst, size_t size, const char* src, int n)
{
    CharCode_StrCopyUnitsBounded(Narrow(), dst, size, src, n);
}

void String_CopyUnitsBoundedW(wchar_t* dst, size_t size, const wchar_t* src, int n)
{
    CharCode_StrCopyUnitsBounded(Wide(), dst, size, src, n);
}

char* String_FindLastChar(const char* str, int value)
{
    return static_cast<char*>(CharCode_StrFindLastChar(Narrow(), str, static_cast<uint32_t>(value)));
}

wchar_t* String_FindLastCharW(const wchar_t* str, wchar_t value)
{
    return static_cast<wchar_t*>(CharCode_StrFindLastChar(Wide(), str, static_cast<uint16_t>(value)));
}

char* String_FindString(const char* str, const char* sub)
{
    return static_cast<char*>(CharCode_StrFindString(Narrow(), str, sub));
}

wchar_t* String_FindStringW(const wchar_t* str, const wchar_t* sub)
{
    return static_cast<wchar_t*>(CharCode_StrFindString(Wide(), str, sub));
}

char* String_ToUpper(char* str) { return static_cast<char*>(CharCode_StrToUpper(Narrow(), str)); }
wchar_t* String_ToUpperW(wchar_t* str) { return static_cast<wchar_t*>(CharCode_StrToUpper(Wide(), str)); }

int String_FormatBoundedVa(char* buffer, size_t capacity, const char* format, va_list args)
{
    return FormatNarrowVa(buffer, capacity, format, args);
}

// Same call as the narrow version, but with the wide code for buffer and format and 1 as the flag.
// The narrow code is still passed as part of the pair.
int String_FormatBoundedVaW(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args)
{
    int wide = Wide();
    int narrow = Narrow();
    return CharCode_StrFormatBoundedVa(wide, 1, narrow, wide, buffer, capacity, format, args);
}

// Takes no capacity, so the buffer must be large enough for whatever the format and arguments
// produce.
int String_FormatVa(char* buffer, const char* format, va_list args)
{
    int wide = Wide();
    int narrow = Narrow();
    return CharCode_StrFormatVa(narrow, 0, narrow, wide, buffer, format, args);
}

int String_FormatVaW(wchar_t* buffer, const wchar_t* format, va_list args)
{
    int wide = Wide();
    int narrow = Narrow();
    return CharCode_StrFormatVa(wide, 1, narrow, wide, buffer, format, args);
}

int String_FormatBounded(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in a variable because va_end has to run before the function returns. The
    // other variadic functions follow the same pattern.
    int result = String_FormatBoundedVa(buffer, capacity, format, args);
    va_end(args);
    return result;
}

int String_FormatBoundedW(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = String_FormatBoundedVaW(buffer, capacity, format, args);
    va_end(args);
    return result;
}

int String_Format(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = String_FormatVa(buffer, format, args);
    va_end(args);
    return result;
}

int String_FormatW(wchar_t* buffer, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = String_FormatVaW(buffer, format, args);
    va_end(args);
    return result;
}


int ConvertTextCharCode(int sourceCode, const void* source, int destinationCode, void* destination)
{
    // The largest int is passed as the destination size, which amounts to no limit: the caller
    // must supply a destination that holds the whole converted text.
    return CharCode_ConvertString(source, -1, sourceCode, destination, 2147483647, destinationCode);
}

// The decoder functions take the text first and the code second, the reverse of the order used
// here.
int GetCharByteCount(int code, const void* text) { return CharCode_GetCharBytes(text, code); }
int GetCharCodeSetting() { return CharCode_GetCharCode(); }
int GetWCharCodeSetting() { return CharCode_GetWCharCode(); }
int SetCharCodeSetting(int code) { return CharCode_SetCharCode(code); }

double ConvertTextToDouble(const char* text) { return CharCode_StrToDouble(Narrow(), text); }
int ConvertTextToInt(const char* text) { return CharCode_StrToInt(Narrow(), text); }

char* ConvertIntToText(int value, char* buffer, int radix)
{
    return static_cast<char*>(CharCode_StrFromInt(Narrow(), value, buffer, radix));
}

char* ConvertIntToTextBounded(int value, char* buffer, size_t size, int radix)
{
    return static_cast<char*>(CharCode_StrFromIntBounded(Narrow(), value, buffer, size, radix));
}

int FormatTextBoundedVa(char* buffer, size_t capacity, const char* format, va_list args)
{
    return FormatNarrowVa(buffer, capacity, format, args);
}

// Goes through the bounded formatter with the largest int as capacity, whereas String_FormatVa
// calls the unbounded one. The caller still has to provide enough room.
int FormatTextVa(char* buffer, const char* format, va_list args)
{
    return FormatNarrowVa(buffer, 2147483647, format, args);
}

int FormatTextBounded(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatNarrowVa(buffer, capacity, format, args);
    va_end(args);
    return result;
}

int FormatText(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatNarrowVa(buffer, 2147483647, format, args);
    va_end(args);
    return result;
}

// The scanning counterpart of FormatNarrowVa, with the same narrow code twice and the same 0 flag.
int ScanTextVa(const char* text, const char* format, va_list args)
{
    int wide = Wide();
    int narrow = Narrow();
    return CharCode_StrScanVa(narrow, 0, narrow, wide, text, format, args);
}

int ScanText(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ScanTextVa(text, format, args);
    va_end(args);
    return result;
}

// The int functions around void operations return a constant 0. It reports nothing, not even that
// an unknown code or a missing position left the destination unchanged.
int AppendText(char* destination, const char* source)
{
    CharCode_StrAppend(Narrow(), destination, source);
    return 0;
}

// size is the full byte size of destination, including the text already there. What does not fit
// is cut off without notice.
int AppendTextBounded(char* destination, size_t size, const char* source)
{
    CharCode_StrAppendBounded(Narrow(), destination, size, source);
    return 0;
}

int FindTextCharIndex(const char* text, unsigned int value) { return CharCode_StrFindCharIndex(Narrow(), text, value); }

char* FindTextChar(const char* text, unsigned int value)
{
    return static_cast<char*>(CharCode_StrFindChar(Narrow(), text, value));
}

int CompareText(const char* a, const char* b) { return CharCode_StrCompare(Narrow(), a, b); }

int CopyText(char* destination, const char* source)
{
    CharCode_StrCopy(Narrow(), destination, source);
    return 0;
}

int CopyTextBounded(char* destination, size_t size, const char* source)
{
    CharCode_StrCopyBounded(Narrow(), destination, size, source);
    return 0;
}

// units may be null. A result of 0 with 0 units means that the position is missing or holds no
// valid character.
unsigned int GetTextCharAtCharPos(const char* text, int index, int* units)
{
    return CharCode_StrGetCharAtCharPos(Narrow(), text, index, units);
}

unsigned int GetTextCharAtUnitPos(const char* text, int index, int* units)
{
    return CharCode_StrGetCharAtUnitPos(Narrow(), text, index, units);
}

int CompareTextNoCase(const char* a, const char* b) { return CharCode_StrCompareNoCase(Narrow(), a, b); }
int GetTextCharCount(const char* text) { return CharCode_StrCharCount(Narrow(), text); }
int GetTextLength(const char* text) { return CharCode_StrLength(Narrow(), text); }
int CompareTextChars(const char* a, const char* b, int count) { return CharCode_StrCompareChars(Narrow(), a, b, count); }
int CompareTextUnits(const char* a, const char* b, int count) { return CharCode_StrCompareUnits(Narrow(), a, b, count); }

int CopyTextChars(char* destination, const char* source, int count)
{
    CharCode_StrCopyChars(Narrow(), destination, source, count);
    return 0;
}

int CopyTextCharsBounded(char* destination, size_t size, const char* source, int count)
{
    CharCode_StrCopyCharsBounded(Narrow(), destination, size, source, count);
    return 0;
}

// Pads with zeros up to count, and writes no terminator if source has count or more units.
// CopyTextChars, in contrast, terminates.
int CopyTextUnits(char* destination, const char* source, int count)
{
    CharCode_StrCopyUnits(Narrow(), destination, source, count);
    return 0;
}

int CopyTextUnitsBounded(char* destination, size_t size, const char* source, int count)
{
    CharCode_StrCopyUnitsBounded(Narrow(), destination, size, source, count);
    return 0;
}

// An index past the end empties destination; CopyTextFromUnitPos leaves it as it was in that case.
int CopyTextFromCharPos(char* destination, const char* source, int index)
{
    CharCode_StrCopyFromCharPos(Narrow(), destination, source, index);
    return 0;
}

int CopyTextFromCharPosBounded(char* destination, size_t size, const char* source, int index)
{
    CharCode_StrCopyFromCharPosBounded(Narrow(), destination, size, source, index);
    return 0;
}

int CopyTextFromUnitPos(char* destination, const char* source, int index)
{
    CharCode_StrCopyFromUnitPos(Narrow(), destination, source, index);
    return 0;
}

int CopyTextFromUnitPosBounded(char* destination, size_t size, const char* source, int index)
{
    CharCode_StrCopyFromUnitPosBounded(Narrow(), destination, size, source, index);
    return 0;
}

// index counts characters in a, and b is compared from its start. A result of -1 can also mean
// that a has no such position.
int CompareTextCharsAtCharPos(const char* a, const char* b, int index, int count)
{
    return CharCode_StrCompareCharsAtCharPos(Narrow(), a, b, index, count);
}

int CompareTextUnitsAtUnitPos(const char* a, const char* b, int index, int count)
{
    return CharCode_StrCompareUnitsAtUnitPos(Narrow(), a, b, index, count);
}

int CopyTextCharsAtCharPos(char* destination, const char* source, int index, int count)
{
    CharCode_StrCopyCharsAtCharPos(Narrow(), destination, source, index, count);
    return 0;
}

int CopyTextCharsAtCharPosBounded(char* destination, size_t size, const char* source, int index, int count)
{
    CharCode_StrCopyCharsAtCharPosBounded(Narrow(), destination, size, source, index, count);
    return 0;
}

// An index at or past the end of source changes nothing, not even the first unit of destination.
int CopyTextUnitsAtUnitPos(char* destination, const char* source, int index, int count)
{
    CharCode_StrCopyUnitsAtUnitPos(Narrow(), destination, source, index, count);
    return 0;
}

int CopyTextUnitsAtUnitPosBounded(char* destination, size_t size, const char* source, int index, int count)
{
    CharCode_StrCopyUnitsAtUnitPosBounded(Narrow(), destination, size, source, index, count);
    return 0;
}

// The result points into text, so it is valid only as long as that buffer, and writing through it
// changes the caller's string.
char* GetTextPointerAtCharPos(const char* text, int index)
{
    return static_cast<char*>(CharCode_StrPointerAtCharPos(Narrow(), text, index));
}

char* GetTextPointerAtUnitPos(const char* text, int index)
{
    return static_cast<char*>(CharCode_StrPointerAtUnitPos(Narrow(), text, index));
}

// Gives -1 for a missing position and otherwise the units written, 0 if the character would pass
// the terminator.
int SetTextCharAtCharPos(char* text, int index, unsigned int value)
{
    return CharCode_StrSetCharAtCharPos(Narrow(), text, index, value);
}

int SetTextCharAtUnitPos(char* text, int index, unsigned int value)
{
    return CharCode_StrSetCharAtUnitPos(Narrow(), text, index, value);
}

int FindTextLastCharIndex(const char* text, unsigned int value)
{
    return CharCode_StrFindLastCharIndex(Narrow(), text, value);
}

char* FindTextLastChar(const char* text, unsigned int value)
{
    return static_cast<char*>(CharCode_StrFindLastChar(Narrow(), text, value));
}

int CopyTextLastChars(char* destination, const char* source, int count)
{
    CharCode_StrCopyLastChars(Narrow(), destination, source, count);
    return 0;
}

int CopyTextLastCharsBounded(char* destination, size_t size, const char* source, int count)
{
    CharCode_StrCopyLastCharsBounded(Narrow(), destination, size, source, count);
    return 0;
}

// Terminates destination only if source has fewer than count units, while CopyTextLastChars
// terminates in both cases.
int CopyTextLastUnits(char* destination, const char* source, int count)
{
    CharCode_StrCopyLastUnits(Narrow(), destination, source, count);
    return 0;
}

int CopyTextLastUnitsBounded(char* destination, size_t size, const char* source, int count)
{
    CharCode_StrCopyLastUnitsBounded(Narrow(), destination, size, source, count);
    return 0;
}

// The index counts characters, with the search stepping from one character start to the next; -1
// means no match.
int FindTextLastStringIndex(const char* text, const char* sub)
{
    return CharCode_StrFindLastStringIndex(Narrow(), text, sub);
}

char* FindTextLastString(const char* text, const char* sub)
{
    return static_cast<char*>(CharCode_StrFindLastString(Narrow(), text, sub));
}

int FindTextStringIndex(const char* text, const char* sub) { return CharCode_StrFindStringIndex(Narrow(), text, sub); }

char* FindTextString(const char* text, const char* sub)
{
    return static_cast<char*>(CharCode_StrFindString(Narrow(), text, sub));
}

// Works in the caller's buffer and returns the same pointer, so text must be writable and not a
// string literal.
char* ConvertTextToUpper(char* text) { return static_cast<char*>(CharCode_StrToUpper(Narrow(), text)); }

} // namespace Harvo

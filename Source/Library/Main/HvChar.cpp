// Character codes: per-character decoding and encoding in the twelve codes,
// the code-page tables (built on first use through the Windows half), the
// converters between codes and the narrow/wide settings. Owns
// CharCodeSettings and the six tables.
// Calls: HvMemory, HvUseCLib, Windows/HvCharWin.
#include "HvChar.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <emmintrin.h>

#include <cstring>

namespace Harvo {

namespace {

// Text moves here in one pattern: read one character as a number, map it to the destination code,
// measure its encoded form, then write it if that form and the terminator still fit. Code-page
// values map through Unicode with a forward and a reverse table, which must be built before the
// core converters index them. CharCode_ConvertString tries same-code copying first, then the
// kernels for 932, UTF-8 and UTF-16LE, then the general loop. The table order below is also the
// slot order of CodePageTables, and the 932 kernels rely on 932 being slot 0.
const int TableCodes[6] = {CHAR_CODE_CP932, CHAR_CODE_CP936, CHAR_CODE_CP949,
                           CHAR_CODE_CP950, CHAR_CODE_CP1252, CHAR_CODE_LATIN9};

// The eight places where the Latin-9 table differs from code page 1252.
const uint16_t Latin9Replacements[8][2] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

// A decoded character may take up to six bytes (UTF-8's longest form).
const int MaxCharBytes = 8;

// Slots run parallel to TableCodes. As statics they start zeroed, so Built is 0 until BuildTable
// has filled a slot. The 932 kernels take slot 0 directly without a lookup.
CODE_PAGE_TABLE CodePageTables[6];
int CharCodeInitialised;

int TableIndex(int code)
{
    for (int i = 0; i < 6; i++) {
        if (TableCodes[i] == code) return i;
    }
    // Covers the Unicode codes, Latin-1 and unknown codes alike; TableOf turns it into a null
    // pointer.
    return -1;
}

bool IsTableCode(int code)
{
    return TableIndex(code) >= 0;
}

bool IsUnicodeCode(int code)
{
    return code == CHAR_CODE_UTF16LE || code == CHAR_CODE_UTF16BE || code == CHAR_CODE_UTF8 ||
           code == CHAR_CODE_UTF32LE || code == CHAR_CODE_UTF32BE;
}

// In 932 the bytes 0xA0 to 0xDF are single characters, so the lead range has a gap. In the other
// double-byte codes every byte from 0x80 up counts as a lead.
bool IsLeadByte(int code, unsigned byte)
{
    if (code == CHAR_CODE_CP932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x80;
}

uint32_t ReadUnit16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (static_cast<uint32_t>(p[0]) << 8 | p[1]) : (static_cast<uint32_t>(p[1]) << 8 | p[0]);
}

uint32_t ReadUnit32(const unsigned char* p, bool bigEndian)
{
    if (bigEndian) {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[0];
}

void WriteUnit16(unsigned char* p, uint32_t unit, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
    p[bigEndian ? 1 : 0] = static_cast<unsigned char>(unit);
}

void WriteUnit32(unsigned char* p, uint32_t value, bool bigEndian)
{
    // Takes the value from its low byte up: for i = 0 the low byte lands at offset 3 in big-endian
    // order and at offset 0 in little-endian order.
    for (int i = 0; i < 4; i++) p[bigEndian ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
}

// Tests the whole unit, because a UTF-16 or UTF-32 unit may hold zero bytes without being the
// terminator.
bool IsZeroUnit(const unsigned char* p, int unitSize)
{
    for (int i = 0; i < unitSize; i++) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Allows the old five- and six-byte forms up to 0x7FFFFFFF, so the result can exceed the four
// bytes of modern UTF-8. For example 0x20AC lies between 0x800 and 0xFFFF and takes 3. Zero means
// the value has no form.
int Utf8FormLength(uint32_t value)
{
    if (value < 0x80) return 1;
    if (value < 0x800) return 2;
    if (value < 0x10000) return 3;
    if (value <= 0x1FFFFF) return 4;
    if (value <= 0x3FFFFFF) return 5;
    if (value <= 0x7FFFFFFF) return 6;
    return 0;
}

// Bytes of the form the code writes for the value; 0 when the code cannot hold it.
int EncodedLength(uint32_t value, int code)
{
    switch (code) {
    case CHAR_CODE_CP932:
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950:
        // Double-byte characters travel as one number, lead byte times 256 plus trail byte, so a
        // value below 256 is a single byte.
        return value < 256 ? 1 : 2;
    case CHAR_CODE_CP1252:
    case CHAR_CODE_LATIN9:
    case CHAR_CODE_LATIN1:
        // The value is not checked here: WriteForm keeps only the low byte, so the caller must
        // have mapped it to 255 or less.
        return 1;
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE:
        // 0x10FFFF is the highest value a surrogate pair can express; from 0x10000 up a pair of
        // two units is needed.
        if (value > 0x10FFFF) return 0;
        return value < 0x10000 ? 2 : 4;
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        return 4;
    case CHAR_CODE_UTF8:
        return Utf8FormLength(value);
    default:
        return 0;
    }
}

// Writes the form of EncodedLength; the caller has checked the length.
void WriteForm(uint32_t value, int code, int length, unsigned char* out)
{
    switch (code) {
    case CHAR_CODE_CP932:
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950:
        if (length == 1) {
            out[0] = static_cast<unsigned char>(value);
        } else {
            out[0] = static_cast<unsigned char>(value >> 8);
            out[1] = static_cast<unsigned char>(value);
        }
        return;
    case CHAR_CODE_CP1252:
    case CHAR_CODE_LATIN9:
    case CHAR_CODE_LATIN1:
        out[0] = static_cast<unsigned char>(value);
        return;
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE: {
        bool big = code == CHAR_CODE_UTF16BE;
        if (length == 2) {
            WriteUnit16(out, value, big);
            return;
        }
        // The value less 0x10000 gives twenty bits, ten per unit. For 0x1F600 the rest is 0xF600,
        // so the lead is 0xD800 + 0x3D = 0xD83D and the trail is 0xDC00 + 0x200 = 0xDE00. The
        // trail can use the value itself, since subtracting 0x10000 leaves its low ten bits alone.
        WriteUnit16(out, 0xD800 + (((value - 0x10000) >> 10) & 0x3FF), big);
        WriteUnit16(out + 2, 0xDC00 + (value & 0x3FF), big);
        return;
    }
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        WriteUnit32(out, value, code == CHAR_CODE_UTF32BE);
        return;
    case CHAR_CODE_UTF8: {
        // Lead-byte markers, indexed by the length of the form; entries 0 and 1 are fillers, as
        // length 1 is written without a marker.
        static const unsigned char leads[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        if (length == 1) {
            out[0] = static_cast<unsigned char>(value);
            return;
        }
        // Fills from the last byte back, six bits at a time, so what remains of the value belongs
        // in the lead byte. For 0x20AC this writes 0xAC, then 0x82, and leaves 2, which gives the
        // lead 0xE2.
        for (int i = length - 1; i > 0; i--) {
            out[i] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            value >>= 6;
        }
        out[0] = static_cast<unsigned char>(leads[length] | value);
        return;
    }
    default:
        return;
    }
}

CODE_PAGE_TABLE* TableOf(int code)
{
    int index = TableIndex(code);
    return index < 0 ? nullptr : &CodePageTables[index];
}

// Builds a table once and returns at once for a code without one, so callers may pass both codes
// of a pair unchecked. The tables must exist before CharCode_ConvertCharCore or a kernel uses
// them, as neither builds any.
void BuildTable(int code)
{
    CODE_PAGE_TABLE* table = TableOf(code);
    if (table == nullptr || table->Built) return;
    // Latin-9 starts as a copy of the 1252 table and gets its eight differing places patched in
    // further down.
    CharCode_FillTableWin(code == CHAR_CODE_LATIN9 ? CHAR_CODE_CP1252 : code, table);
    // BulkReady says that the shortcuts of the bulk kernels agree with the table. The first one is
    // that ASCII maps to itself both ways, because whole ASCII runs are widened or narrowed
    // without a lookup. Zero is left out, since the kernels stop before it.
    table->BulkReady = 1;
    for (unsigned b = 1; b < 128; b++) {
        if (table->Forward[b] != b || table->Reverse[b] != b) table->BulkReady = 0;
    }
    // The second condition is that no surrogate unit has a mapping: BulkUtf16To932 looks units up
    // one by one and recognises a pair only after its lead has come back as 0.
    for (unsigned unit = 0xD800; unit < 0xE000; unit++) {
        if (table->Reverse[unit] != 0) table->BulkReady = 0;
    }
    if (code == CHAR_CODE_LATIN9) {
        for (const auto& pair : Latin9Replacements) {
            table->Forward[pair[0]] = pair[1];
            table->Reverse[pair[1]] = pair[0];
        }
    }
    // Set last, so the early return above applies only to a table that has been filled and
    // patched.
    table->Built = 1;
}

void BuildTablesOf(int sourceCode, int destinationCode)
{
    BuildTable(sourceCode);
    BuildTable(destinationCode);
}

// Rule of the string converter: like CharCode_ConvertCharCore, except that 932
// into Latin-1 goes through UTF-16 and keeps only values up to 255.
uint32_t ConvertForString(uint32_t value, int sourceCode, int destinationCode)
{
    if (sourceCode == CHAR_CODE_CP932 && destinationCode == CHAR_CODE_LATIN1) {
        // Slot 0 is the 932 table, and the range test keeps the index within 16 bits. The
        // half-width katakana byte 0xB1 maps to U+FF71 and is dropped here, while
        // CharCode_ConvertCharCore would pass 0xB1 on because it is below 256.
        uint32_t unicode = value <= 0xFFFF ? CodePageTables[0].Forward[value] : 0;
        return unicode <= 255 ? unicode : 0;
    }
    return CharCode_ConvertCharCore(value, sourceCode, destinationCode);
}

// Copies unit by unit without decoding, so sequences that a decoder would reject pass through
// unchanged. A null destination only measures. The result is in bytes and includes the terminator.
int CopySameCode(const void* source, int sourceLength, int unitSize, void* destination, size_t destinationSize)
{
    if (destination != nullptr && destinationSize < static_cast<size_t>(unitSize)) return 0;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    unsigned char* to = static_cast<unsigned char*>(destination);
    size_t copied = 0;
    for (;;) {
        // The length is tested before the unit is read, so a source with a given length needs no
        // terminator.
        if (sourceLength >= 0 && copied >= static_cast<size_t>(sourceLength)) break;
        if (IsZeroUnit(from + copied * unitSize, unitSize)) break;
        // Asks for room for this unit and the terminator. With one-byte units and a size of 4,
        // three units are copied (at copied = 2 the need is 4) and the fourth byte takes the zero.
        if (to != nullptr && (copied + 2) * unitSize > destinationSize) break;
        if (to != nullptr) {
            for (int i = 0; i < unitSize; i++) to[copied * unitSize + i] = from[copied * unitSize + i];
        }
        copied++;
    }
    if (to != nullptr) {
        for (int i = 0; i < unitSize; i++) to[copied * unitSize + i] = 0;
    }
    return static_cast<int>((copied + 1) * unitSize);
}

// Fast kernels for the common direct pairs. Each reader yields the next
// character as a Unicode value (0: no mapping, dropped) and returns false at
// the end of the text; each writer measures and writes one value. They follow
// the general path's rules exactly, only without its per-character dispatch.
// room is the source bytes left (at least one unit): a character cut off by
// the source length ends the text as one cut off by the terminator does, so
// no reader looks past the length it was given.
struct READ_CP932 {
    static constexpr int UNIT = 1;
    const uint16_t* Forward;
    bool Next(const unsigned char*& p, size_t room, int64_t& units, uint32_t& value) const
    {
        unsigned b = p[0];
        if (b == 0) return false;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            // A lead byte without its trail ends the text, just as the general decoder reports it
            // as invalid.
            if (room < 2 || p[1] == 0) return false;
            // Lead and trail form the same packed number that the table is indexed with. A 0 found
            // there is still a successful read: p has moved on, and ConvertDirect skips the
            // character.
            value = Forward[b << 8 | p[1]];
            p += 2;
            units += 2;
            return true;
        }
        value = Forward[b];
        p++;
        units++;
        return true;
    }
};

struct READ_UTF8 {
    static constexpr int UNIT = 1;
    bool Next(const unsigned char*& p, size_t room, int64_t& units, uint32_t& value) const
    {
        unsigned b = p[0];
        if (b < 0x80) {
            if (b == 0) return false;
            value = b;
            p++;
            units++;
            return true;
        }
        // Shortcut for the three-byte form. When a byte is missing or zero, the general branch
        // below takes over and ends the text.
        if ((b & 0xF0) == 0xE0 && room >= 3 && p[1] != 0 && p[2] != 0) {
            value = (b & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            // An overlong form such as E0 80 80 decodes to 0, which ends the text here as it does
            // in the general loop.
            if (value == 0) return false;
            p += 3;
            units += 3;
            return true;
        }
        int length = CharCode_GetCharBytesCore(p, CHAR_CODE_UTF8);
        // The length is -1 for a byte that cannot start a character (0x80 to 0xBF, 0xFE, 0xFF). It
        // must be ruled out before the cast and before length indexes firstMasks.
        if (length < 0 || static_cast<size_t>(length) > room) return false;
        static const unsigned char firstMasks[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
        uint32_t v = b & firstMasks[length];
        for (int i = 1; i < length; i++) {
            // Tested byte by byte in order, so reading stops at a terminator inside the sequence
            // and never goes beyond it.
            if (p[i] == 0) return false;
            v = (v << 6) | (p[i] & 0x3F);
        }
        if (v == 0) return false;
        value = v;
        p += length;
        units += length;
        return true;
    }
};

struct READ_UTF16LE {
    static constexpr int UNIT = 2;
    bool Next(const unsigned char*& p, size_t room, int64_t& units, uint32_t& value) const
    {
        uint32_t unit = static_cast<uint32_t>(p[1]) << 8 | p[0];
        if (unit == 0) return false;
        // High bytes 0xD8 to 0xDB mark a lead surrogate, so four bytes must be left before the
        // next unit may be read.
        if (p[1] >= 0xD8 && p[1] <= 0xDB) {
            if (room < 4) return false;
            uint32_t low = static_cast<uint32_t>(p[3]) << 8 | p[2];
            if (low == 0) return false;
            // Without a trail after it, the lead is passed on as a value of its own and only two
            // bytes are consumed, so the following unit is read as a normal character.
            if (low < 0xDC00 || low > 0xDFFF) {
                value = unit;
                p += 2;
                units++;
                return true;
            }
            // Joins the ten low bits of each unit: 0xD83D and 0xDE00 give 0x3D shifted by ten,
            // plus 0x200, plus 0x10000, which is 0x1F600.
            value = (((unit & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
            p += 4;
            units += 2;
            return true;
        }
        value = unit;
        p += 2;
        units++;
        return true;
    }
};

struct WRITE_UTF16LE {
    // Long UTF-8 forms can yield values above 0x10FFFF; length 0 makes ConvertDirect drop them.
    int Length(uint32_t value) const { return value > 0x10FFFF ? 0 : value < 0x10000 ? 2 : 4; }
    void Write(uint32_t value, int length, unsigned char* out) const
    {
        if (length == 2) {
            out[0] = static_cast<unsigned char>(value);
            out[1] = static_cast<unsigned char>(value >> 8);
            return;
        }
        WriteForm(value, CHAR_CODE_UTF16LE, length, out);
    }
};

struct WRITE_UTF8 {
    int Length(uint32_t value) const { return Utf8FormLength(value); }
    void Write(uint32_t value, int length, unsigned char* out) const
    {
        if (length == 1) {
            out[0] = static_cast<unsigned char>(value);
            return;
        }
        WriteForm(value, CHAR_CODE_UTF8, length, out);
    }
};

// The 932 writer maps the Unicode value through the reverse table first.
struct WRITE_CP932 {
    const uint16_t* Reverse;
    // The table covers 16-bit values only. Anything above has no 932 form and becomes 0, which
    // Length reports as not encodable.
    uint32_t Map(uint32_t value) const { return value <= 0xFFFF ? Reverse[value] : 0; }
    int Length(uint32_t value) const
    {
        uint32_t mapped = Map(value);
        return mapped == 0 ? 0 : mapped < 256 ? 1 : 2;
    }
    void Write(uint32_t value, int length, unsigned char* out) const
    {
        // Write receives the Unicode value and not the mapped one, so the lookup of Length is
        // repeated here.
        uint32_t mapped = Map(value);
        if (length == 1) {
            out[0] = static_cast<unsigned char>(mapped);
            return;
        }
        // Lead byte first, whatever the byte order of the machine.
        out[0] = static_cast<unsigned char>(mapped >> 8);
        out[1] = static_cast<unsigned char>(mapped);
    }
};

// unitsRead and written carry on where a bulk kernel stopped; from is the
// first unit not yet read.
template <typename Reader, typename Writer>
int ConvertDirect(const Reader& reader, const Writer& writer, const unsigned char* from, int sourceLength,
                  unsigned char* to, size_t size, size_t terminator, int64_t unitsRead = 0, size_t written = 0)
{
    for (;;) {
        if (sourceLength >= 0 && unitsRead >= sourceLength) break;
        // The length counts source units but the readers test bytes, hence the factor UNIT. A
        // negative length means that only the terminator ends the text.
        size_t room = sourceLength < 0 ? SIZE_MAX : static_cast<size_t>(sourceLength - unitsRead) * Reader::UNIT;
        uint32_t value;
        if (!reader.Next(from, room, unitsRead, value)) break;
        // The reader has already moved past a character without a mapping, so it is simply left
        // out; no substitute character is written.
        if (value == 0) continue;
        int length = writer.Length(value);
        if (length == 0) continue;
        if (to != nullptr) {
            // Room is needed for the whole character and the terminator, so a character is never
            // split and the zero written after the loop fits. The caller must have made sure that
            // size holds at least the terminator.
            if (written + length + terminator > size) break;
            writer.Write(value, length, to + written);
        }
        written += length;
    }
    if (to != nullptr) {
        for (size_t i = 0; i < terminator; i++) to[written + i] = 0;
    }
    return static_cast<int>(written + terminator);
}

// ---- bulk kernels between 932 and UTF-16LE ----
// Most text goes between these two codes. A bulk kernel converts the text up
// to one unit before its first zero unit (or its length), so that every
// character it meets lies wholly inside the text, and goes on in stretches
// that are sure to fit into the room left; so it checks neither per
// character. Runs of ASCII go 16 bytes or 8 units at a time. ConvertDirect
// then finishes the text, which keeps the rules at its end and at a full
// destination those of the general kernels.

bool Is932Lead(unsigned b)
{
    // Each unsigned subtraction folds two comparisons into one: a b below the range wraps to a
    // huge number and fails. 0x81 + 0x1F is 0xA0 and 0xE0 + 0x1D is 0xFD, so the ranges end at
    // 0x9F and 0xFC, as in IsLeadByte.
    return b - 0x81 < 0x1F || b - 0xE0 < 0x1D;
}

// Bytes of the units before the first zero unit or the length, whichever comes first.
size_t BytesBeforeZero(const unsigned char* text, int length, int unit)
{
    size_t limit = length < 0 ? SIZE_MAX : static_cast<size_t>(length) * unit;
    return Memory_ZeroUnitOffset(text, limit, unit);
}

// How far from p the kernel may go: up to end (which the last character read
// may pass by a unit), and with Write only as many source bytes as are sure to
// fit into the room left when each may give outPerByte destination bytes.
template <bool Write>
const unsigned char* FittingEnd(const unsigned char* p, const unsigned char* end, size_t room, size_t outPerByte,
                                size_t unit)
{
    if (p >= end) return p;
    if (!Write) return end;
    // Rounds down to whole source units. From UTF-16 with 7 bytes left, 7 / 1 / 2 * 2 gives 6
    // source bytes; from 932 with 7 bytes left, 7 / 2 gives 3. When it comes to 0 the kernel
    // returns and ConvertDirect handles the last bytes.
    size_t fit = room / outPerByte / unit * unit;
    return static_cast<size_t>(end - p) > fit ? p + fit : end;
}

// Returns the first byte not converted and adds the output size to written. With Write false the
// same walk only counts, and to is not touched. Requires BulkReady, because ASCII runs bypass the
// table.
template <bool Write>
const unsigned char* Bulk932ToUtf16(const CODE_PAGE_TABLE& table, const unsigned char* p, const unsigned char* end,
                                    unsigned char* to, size_t room, size_t& written)
{
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        // Worked out anew for every stretch: a double-byte character takes two source bytes but
        // yields only two output bytes, half of what was reserved, so the stop can move further
        // on.
        const unsigned char* stop = FittingEnd<Write>(p, end, room - written, 2, 1);
        if (p >= stop) return p;
        if (stop - p >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // One bit per byte, set for bytes from 0x80 up, so the count of trailing zeros is the
            // length of the ASCII run. A mask of 0x0008 means three ASCII bytes come first.
            unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            // Nothing goes past the last character written, so a part run goes byte by byte.
            unsigned run = high == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high));
            if (Write && run == 16) {
                // Interleaving with zero bytes turns 16 ASCII bytes into 16 little-endian units.
                // The 32 bytes fit, because stop reserves two output bytes for each source byte.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + written), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + written + 16), _mm_unpackhi_epi8(bytes, zero));
            } else if (Write) {
                for (unsigned i = 0; i < run; i++) {
                    to[written + 2 * i] = p[i];
                    to[written + 2 * i + 1] = 0;
                }
            }
            p += run;
            written += 2 * run;
            // After a shorter run p stands on a non-ASCII byte still before stop, so it can be
            // read below without another test.
            if (run == 16) continue;
        }
        // The characters up to the next ASCII byte.
        unsigned b = p[0];
        for (;;) {
            uint16_t value;
            if (Is932Lead(b)) {
                // p[1] lies inside the text even for the last character, because end is set one
                // byte before the end of the text.
                value = table.Forward[b << 8 | p[1]];
                p += 2;
            } else {
                // Also takes ASCII bytes when fewer than 16 bytes remain before stop and the
                // vector step was passed over.
                value = table.Forward[b];
                p++;
            }
            // Stored even when the value is 0; written then stays where it is and the next
            // character overwrites it. This saves a branch, and the room was already reserved by
            // stop.
            if (Write) memcpy(to + written, &value, sizeof(value));
            written += value != 0 ? 2 : 0;
            if (p >= stop) break;
            b = p[0];
            // Back to the outer loop, where a run of ASCII can again be taken 16 bytes at a time.
            if (b < 0x80) break;
        }
    }
}

// The counterpart of Bulk932ToUtf16, with the same contract for p, written and Write. It also
// requires BulkReady, both for the ASCII runs and for the handling of surrogates.
template <bool Write>
const unsigned char* BulkUtf16To932(const CODE_PAGE_TABLE& table, const unsigned char* p, const unsigned char* end,
                                    unsigned char* to, size_t room, size_t& written)
{
    // A unit is ASCII exactly when none of these bits is set, that is, when it is below 0x80.
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        const unsigned char* stop = FittingEnd<Write>(p, end, room - written, 1, 2);
        if (p >= stop) return p;
        if (stop - p >= 16) {
            __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            unsigned ascii =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero)));
            // The mask holds two bits per unit, hence the division by 2. With 0x003F the first
            // clear bit is bit 6, so three units are ASCII.
            unsigned run = ascii == 0xFFFF ? 8 : static_cast<unsigned>(__builtin_ctz(~ascii)) / 2;
            if (Write && run == 8) {
                // Packing narrows the eight units to bytes; the same register is given twice, and
                // only the low eight bytes are stored.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + written), _mm_packus_epi16(units, units));
            } else if (Write) {
                for (unsigned i = 0; i < run; i++) to[written + i] = p[2 * i];
            }
            p += 2 * run;
            written += run;
            if (run == 8) continue;
        }
        // The characters up to the next ASCII unit.
        uint32_t unit = ReadUnit16(p, false);
        for (;;) {
            p += 2;
            uint32_t mapped = table.Reverse[unit];
            if (mapped >= 256) {
                if (Write) {
                    // Swaps the two bytes so that the little-endian store puts the lead first:
                    // 0x8140 becomes 0x4081 and lands in memory as 81 40.
                    uint16_t pair = static_cast<uint16_t>(mapped >> 8 | mapped << 8);
                    memcpy(to + written, &pair, sizeof(pair));
                }
                written += 2;
            } else if (mapped != 0) {
                if (Write) to[written] = static_cast<unsigned char>(mapped);
                // The unsigned subtractions are range tests for a lead and a trail. The unit after
                // the lead can be read, since p is at most at end, one unit before the end of the
                // text. A lone surrogate is dropped by itself and the next unit is looked up
                // normally.
                written++;
            } else if (unit - 0xD800 < 0x400 && ReadUnit16(p, false) - 0xDC00 < 0x400) {
                // A surrogate pair is beyond the table: dropped whole.
                p += 2;
            }
            if (p >= stop) break;
            unit = ReadUnit16(p, false);
            if (unit < 0x80) break;
        }
    }
}

using BULK_KERNEL = const unsigned char* (*)(const CODE_PAGE_TABLE&, const unsigned char*, const unsigned char*,
                                             unsigned char*, size_t, size_t&);

// sourceBytes: bytes before the zero unit; unit: the source unit size.
template <typename Reader, typename Writer>
int ConvertWithBulk(BULK_KERNEL counter, BULK_KERNEL writer, const Reader& read, const Writer& write,
                    const unsigned char* from, size_t sourceBytes, int unit, int sourceLength, unsigned char* to,
                    size_t size, size_t terminator)
{
    const CODE_PAGE_TABLE& table = CodePageTables[0];
    // Stops one unit early, so a character starting before end has its second unit inside the
    // text. With a single unit or none, end equals from and the kernel has nothing to do. For the
    // 932 text ABC the kernel converts A and B, and ConvertDirect adds C and the terminator.
    const unsigned char* end = from + (sourceBytes > static_cast<size_t>(unit) ? sourceBytes - unit : 0);
    size_t written = 0;
    const unsigned char* p = from;
    // With a table that does not meet the conditions, p stays at the start and ConvertDirect does
    // the whole text.
    if (table.BulkReady) {
        // The subtraction cannot wrap, because CharCode_ConvertString has already refused a
        // destination smaller than the terminator.
        p = to == nullptr ? counter(table, from, end, to, 0, written)
                          : writer(table, from, end, to, size - terminator, written);
    }
    // The distance p has moved is turned back into source units, so that sourceLength still counts
    // from the start of the text.
    return ConvertDirect(read, write, p, sourceLength, to, size, terminator, (p - from) / unit, written);
}

template <typename Reader>
int ConvertFrom(const Reader& reader, int destinationCode, const unsigned char* from, int sourceLength,
                unsigned char* to, size_t size, size_t terminator)
{
    switch (destinationCode) {
    case CHAR_CODE_UTF16LE: return ConvertDirect(reader, WRITE_UTF16LE{}, from, sourceLength, to, size, terminator);
    case CHAR_CODE_UTF8: return ConvertDirect(reader, WRITE_UTF8{}, from, sourceLength, to, size, terminator);
    // Only 932 is left here, because ConvertFast admits no other destination.
    default:
        return ConvertDirect(reader, WRITE_CP932{CodePageTables[0].Reverse}, from, sourceLength, to, size, terminator);
    }
}

bool IsFastCode(int code)
{
    return code == CHAR_CODE_CP932 || code == CHAR_CODE_UTF8 || code == CHAR_CODE_UTF16LE;
}

// -1 when the pair has no fast kernel.
int ConvertFast(const void* source, int sourceLength, int sourceCode, void* destination, size_t size,
                int destinationCode, size_t terminator)
{
    // From here on both codes are among the three fast ones, so the default case of the switch
    // below stands for UTF-16LE.
    if (!IsFastCode(sourceCode) || !IsFastCode(destinationCode)) return -1;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    unsigned char* to = static_cast<unsigned char*>(destination);
    switch (sourceCode) {
    case CHAR_CODE_CP932:
        if (destinationCode == CHAR_CODE_UTF16LE) {
            return ConvertWithBulk(Bulk932ToUtf16<false>, Bulk932ToUtf16<true>, READ_CP932{CodePageTables[0].Forward},
                                   WRITE_UTF16LE{}, from, BytesBeforeZero(from, sourceLength, 1), 1, sourceLength, to,
                                   size, terminator);
        }
        return ConvertFrom(READ_CP932{CodePageTables[0].Forward}, destinationCode, from, sourceLength, to, size,
                           terminator);
    case CHAR_CODE_UTF8: return ConvertFrom(READ_UTF8{}, destinationCode, from, sourceLength, to, size, terminator);
    default:
        if (destinationCode == CHAR_CODE_CP932) {
            return ConvertWithBulk(BulkUtf16To932<false>, BulkUtf16To932<true>, READ_UTF16LE{},
                                   WRITE_CP932{CodePageTables[0].Reverse}, from, BytesBeforeZero(from, sourceLength, 2),
                                   2, sourceLength, to, size, terminator);
        }
        return ConvertFrom(READ_UTF16LE{}, destinationCode, from, sourceLength, to, size, terminator);
    }
}

int InitialisedSettingOf(const int* field)
{
    // Zero stands for not set. CharCode_InitSettings does nothing once CharSet is set, so in that
    // case a zero field is returned as zero.
    if (*field == 0) CharCode_InitSettings();
    return *field;
}

} // namespace

// Starts zeroed, which means that nothing is chosen yet; the raw getters return that zero, while
// CharCode_GetCharCode and CharCode_GetWCharCode start the settings first.
CHAR_CODE_SETTINGS CharCodeSettings;

// A unit is the step in which source lengths are counted and the size of the terminator, not the
// size of a character: 932 and UTF-8 have one-byte units although their characters may take more.
int CharCode_GetUnitSizeCore(int code)
{
    switch (code) {
    case CHAR_CODE_CP932:
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950:
    case CHAR_CODE_CP1252:
    case CHAR_CODE_LATIN9:
    case CHAR_CODE_LATIN1:
    case CHAR_CODE_UTF8:
        return 1;
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE:
        return 2;
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        return 4;
    default:
        return -1;
    }
}

int CharCode_GetUnitSize(int code)
{
    return CharCode_GetUnitSizeCore(code);
}

// Judges by the first unit alone and does not look at what follows, so callers must still check
// the rest for a terminator or the source length. For a UTF-16 lead surrogate it says 4 even if no
// trail comes after it.
int CharCode_GetCharBytesCore(const void* text, int code)
{
    const unsigned char* p = static_cast<const unsigned char*>(text);
    switch (code) {
    case CHAR_CODE_CP932:
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950:
        return IsLeadByte(code, p[0]) ? 2 : 1;
    case CHAR_CODE_CP1252:
    case CHAR_CODE_LATIN9:
    case CHAR_CODE_LATIN1:
        return 1;
    case CHAR_CODE_UTF16LE:
        return p[1] >= 0xD8 && p[1] <= 0xDB ? 4 : 2;
    case CHAR_CODE_UTF16BE:
        return p[0] >= 0xD8 && p[0] <= 0xDB ? 4 : 2;
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        return 4;
    case CHAR_CODE_UTF8:
        if (p[0] < 0x80) return 1;
        if ((p[0] & 0xE0) == 0xC0) return 2;
        if ((p[0] & 0xF0) == 0xE0) return 3;
        if ((p[0] & 0xF8) == 0xF0) return 4;
        if ((p[0] & 0xFC) == 0xF8) return 5;
        if ((p[0] & 0xFE) == 0xFC) return 6;
        return -1;
    default:
        return -1;
    }
}

int CharCode_GetCharBytes(const void* text, int code)
{
    return CharCode_GetCharBytesCore(text, code);
}

namespace {

// A character cut off by the terminator, or longer than the room left (in
// bytes, at least one unit), reads as an invalid sequence, so no reader goes
// past the terminator or the source length.
uint32_t DecodeCharWithin(const void* text, int code, size_t room, int* bytes, int64_t* unitCounter)
{
    // A result of 0 has two kinds, told apart by bytes: the unit size at a terminator, 0 for an
    // invalid or cut-off sequence. CharCode_StrCountValidChars depends on this difference. The
    // unit counter moves only when a character was read.
    const unsigned char* p = static_cast<const unsigned char*>(text);
    int unitSize = CharCode_GetUnitSizeCore(code);
    int dummy;
    if (bytes == nullptr) bytes = &dummy;
    if (unitSize > 0 && IsZeroUnit(p, unitSize)) {
        *bytes = unitSize;
        return 0;
    }
    int length = CharCode_GetCharBytesCore(text, code);
    // The negative test must come first, because -1 cast to size_t would be the largest size. An
    // unknown code also ends here, since its length is -1.
    if (length < 0 || static_cast<size_t>(length) > room) {
        *bytes = 0;
        return 0;
    }
    // Goes through the further units in order and stops at the first zero one, so nothing behind
    // the terminator is read. One-unit characters skip the loop.
    for (int i = unitSize; i < length; i += unitSize) {
        if (IsZeroUnit(p + i, unitSize)) {
            *bytes = 0;
            return 0;
        }
    }
    uint32_t value;
    switch (code) {
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE: {
        bool big = code == CHAR_CODE_UTF16BE;
        value = ReadUnit16(p, big);
        if (length == 4) {
            uint32_t low = ReadUnit16(p + 2, big);
            // A lead surrogate without its trail stands alone; the next unit is kept.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                value = (((value & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
            } else {
                length = 2;
            }
        }
        break;
    }
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        value = ReadUnit32(p, code == CHAR_CODE_UTF32BE);
        break;
    case CHAR_CODE_UTF8: {
        static const unsigned char firstMasks[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
        value = p[0] & firstMasks[length];
        for (int i = 1; i < length; i++) value = (value << 6) | (p[i] & 0x3F);
        break;
    }
    default:
        // The bytes 81 40 become 0x8140, the packed form that the forward tables are indexed with
        // and that WriteForm splits again.
        value = length == 2 ? (static_cast<uint32_t>(p[0]) << 8 | p[1]) : p[0];
        break;
    }
    *bytes = length;
    // Counts units, not characters: a UTF-16 surrogate pair adds 2 and a three-byte UTF-8 form
    // adds 3.
    if (unitCounter != nullptr) *unitCounter += length / unitSize;
    return value;
}

} // namespace

// Without a length only the terminator bounds the reading, so the text must have one.
uint32_t CharCode_DecodeCharCore(const void* text, int code, int* bytes, int64_t* unitCounter)
{
    return DecodeCharWithin(text, code, SIZE_MAX, bytes, unitCounter);
}

uint32_t CharCode_DecodeChar(const void* text, int code, int* bytes)
{
    return CharCode_DecodeCharCore(text, code, bytes, nullptr);
}

// Returns 0 both when the code cannot hold the value and when the form does not fit; nothing is
// written in either case. A null destination measures, but room still applies.
int CharCode_EncodeCharCore(uint32_t value, int code, void* destination, size_t room)
{
    int length = EncodedLength(value, code);
    if (length == 0 || static_cast<size_t>(length) > room) return 0;
    if (destination != nullptr) WriteForm(value, code, length, static_cast<unsigned char*>(destination));
    return length;
}

int CharCode_EncodeChar(uint32_t value, int code, void* destination, size_t room)
{
    return CharCode_EncodeCharCore(value, code, destination, room);
}

// Has no room test, so the destination must take the longest form of the code, which is six bytes
// for UTF-8.
int CharCode_EncodeCharNoLimit(uint32_t value, int code, void* destination)
{
    int length = EncodedLength(value, code);
    if (length != 0 && destination != nullptr) WriteForm(value, code, length, static_cast<unsigned char*>(destination));
    return length;
}

// An index equal to the number of characters gives the address of the terminator: for ab, index 2
// points at the zero and index 3 returns null. An invalid sequence on the way also returns null.
const void* CharCode_PointerAtChar(const void* text, int code, int index)
{
    if (index < 0) return nullptr;
    const unsigned char* p = static_cast<const unsigned char*>(text);
    for (int i = 0; i < index; i++) {
        int bytes;
        if (CharCode_DecodeChar(p, code, &bytes) == 0) return nullptr;
        p += bytes;
    }
    return p;
}

uint32_t CharCode_GetCharAt(const void* text, int code, int index)
{
    const void* p = CharCode_PointerAtChar(text, code, index);
    return p == nullptr ? 0 : CharCode_DecodeChar(p, code, nullptr);
}

int CharCode_CountChars(const void* text, int code)
{
    const unsigned char* p = static_cast<const unsigned char*>(text);
    int count = 0;
    for (;;) {
        int bytes;
        // Zero comes back for an invalid sequence too, so the count covers only the characters
        // before it.
        if (CharCode_DecodeChar(p, code, &bytes) == 0) return count;
        p += bytes;
        count++;
    }
}

// Maps one value without building tables; CharCode_ConvertChar and the string functions build them
// first. Zero means no mapping. Values of code-page characters are packed bytes, those of the
// Unicode codes are code points.
uint32_t CharCode_ConvertCharCore(uint32_t value, int sourceCode, int destinationCode)
{
    if (sourceCode == destinationCode) return value;
    // Latin-1 values equal their Unicode values, and they are returned unchanged for the code-page
    // destinations as well, without a lookup.
    if (sourceCode == CHAR_CODE_LATIN1) return value;
    if (value == 0) return 0;
    CODE_PAGE_TABLE* source = TableOf(sourceCode);
    CODE_PAGE_TABLE* destination = TableOf(destinationCode);
    if (source != nullptr) {
        // Keeps the byte value itself and takes no detour through Unicode; ConvertForString
        // replaces this rule for 932.
        if (destinationCode == CHAR_CODE_LATIN1) return value <= 255 ? value : 0;
        if (value > 0xFFFF) return 0;
        // Two code pages meet in Unicode: forward through the source table, then back through the
        // destination table.
        if (destination != nullptr) return destination->Reverse[source->Forward[value]];
        if (IsUnicodeCode(destinationCode)) return source->Forward[value];
        return 0;
    }
    if (!IsUnicodeCode(sourceCode)) return 0;
    // The reverse table is indexed with 16-bit values, so characters beyond 0xFFFF have no mapping
    // into a code page.
    if (destination != nullptr) return value < 0x10000 ? destination->Reverse[value] : 0;
    if (IsUnicodeCode(destinationCode)) return value;
    if (destinationCode == CHAR_CODE_LATIN1) return value < 256 ? value : 0;
    return 0;
}

uint32_t CharCode_ConvertChar(uint32_t value, int sourceCode, int destinationCode)
{
    BuildTablesOf(sourceCode, destinationCode);
    return CharCode_ConvertCharCore(value, sourceCode, destinationCode);
}

// Returns the bytes of the converted text including its terminator, and a null destination only
// measures. A negative sourceLength means up to the terminator; otherwise it counts source units.
// Too little room gives a shortened but terminated text, and room for not even the terminator
// gives 0.
int CharCode_ConvertString(const void* source, int sourceLength, int sourceCode, void* destination,
                           size_t destinationSize, int destinationCode)
{
    if (!CharCodeInitialised) CharCode_Init();
    // Must come before ConvertFast, whose kernels take their table pointers from slot 0 without
    // building it.
    BuildTablesOf(sourceCode, destinationCode);
    int destinationUnit = CharCode_GetUnitSizeCore(destinationCode);
    if (sourceCode == destinationCode) {
        if (destinationUnit < 0) return -1;
        return CopySameCode(source, sourceLength, destinationUnit, destination, destinationSize);
    }
    if (destinationUnit < 0) return 0;
    size_t terminator = static_cast<size_t>(destinationUnit);
    // Later steps subtract the terminator from the size or write it without a further test, so
    // this must hold before any of them runs.
    if (destination != nullptr && destinationSize < terminator) return 0;
    int fast = ConvertFast(source, sourceLength, sourceCode, destination, destinationSize, destinationCode, terminator);
    // The kernels return at least the size of the terminator, so a negative result can only mean
    // that the pair has none.
    if (fast >= 0) return fast;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    unsigned char* to = static_cast<unsigned char*>(destination);
    int sourceUnit = CharCode_GetUnitSizeCore(sourceCode);
    int64_t unitsRead = 0;
    size_t written = 0;
    for (;;) {
        if (sourceLength >= 0 && unitsRead >= sourceLength) break;
        // Remaining source bytes for the decoder. An unknown source code has no unit size;
        // decoding then fails at the first character and the result is an empty text.
        size_t room = sourceLength < 0 || sourceUnit < 0 ? SIZE_MAX
                                                          : static_cast<size_t>(sourceLength - unitsRead) * sourceUnit;
        int bytes;
        uint32_t value = DecodeCharWithin(from, sourceCode, room, &bytes, &unitsRead);
        // The terminator, an invalid sequence and a character cut off by the length all end the
        // text here. A character that merely has no mapping is skipped below instead.
        if (value == 0) break;
        from += bytes;
        uint32_t converted = ConvertForString(value, sourceCode, destinationCode);
        if (converted == 0) continue;
        int length = EncodedLength(converted, destinationCode);
        if (destinationCode == CHAR_CODE_LATIN1 && converted > 255) length = 0;
        if (length == 0) continue;
        if (to != nullptr) {
            if (written + length + terminator > destinationSize) break;
            WriteForm(converted, destinationCode, length, to + written);
        }
        written += length;
    }
    if (to != nullptr) {
        for (size_t i = 0; i < terminator; i++) to[written + i] = 0;
    }
    return static_cast<int>(written + terminator);
}

// Works on a zero-terminated list of character values. destinationSize is in bytes, as is the
// result, which includes the final zero. Values without a mapping are left out.
int CharCode_ConvertCharValues(const uint32_t* source, int sourceCode, uint32_t* destination, size_t destinationSize,
                               int destinationCode)
{
    BuildTablesOf(sourceCode, destinationCode);
    if (destination != nullptr && destinationSize < 4) return 0;
    size_t count = 0;
    for (const uint32_t* p = source; *p != 0; p++) {
        // Needs 8 bytes, one value and the final zero. With a size of 12 two values are stored,
        // and at count = 2 only 4 bytes remain. The subtraction cannot wrap, as at least 4 bytes
        // are left at every pass.
        if (destination != nullptr && destinationSize - count * 4 <= 7) break;
        uint32_t converted = CharCode_ConvertCharCore(*p, sourceCode, destinationCode);
        if (converted == 0) continue;
        if (destination != nullptr) destination[count] = converted;
        count++;
    }
    if (destination != nullptr) destination[count] = 0;
    return static_cast<int>((count + 1) * 4);
}

// Sets no limit on the destination, so the caller measures first with a null destination, as
// CharCode_OpenValueArray does.
int CharCode_StrToCodePoints(const void* text, int code, uint32_t* destination)
{
    return CharCode_StrToCodePointsBounded(text, code, destination, SIZE_MAX);
}

// Splits text into one number per character in the numbering of its own code; no table is used, so
// 932 text gives packed byte pairs and not Unicode. An invalid sequence ends the list.
int CharCode_StrToCodePointsBounded(const void* text, int code, uint32_t* destination, size_t destinationSize)
{
    if (destination != nullptr && destinationSize < 4) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(text);
    size_t count = 0;
    for (;;) {
        if (destination != nullptr && destinationSize - count * 4 < 8) break;
        int bytes;
        uint32_t value = CharCode_DecodeChar(p, code, &bytes);
        if (value == 0) break;
        if (destination != nullptr) destination[count] = value;
        count++;
        p += bytes;
    }
    if (destination != nullptr) destination[count] = 0;
    return static_cast<int>((count + 1) * 4);
}

int CharCode_DecodeToCodePoints(const void* text, int code, uint32_t* destination, size_t destinationSize)
{
    return CharCode_StrToCodePointsBounded(text, code, destination, destinationSize);
}

// The reverse of CharCode_StrToCodePoints: the values must already be in the numbering of the
// code, as nothing is mapped here.
int CharCode_StrFromCodePoints(const uint32_t* values, void* destination, size_t destinationSize, int code)
{
    int unitSize = CharCode_GetUnitSizeCore(code);
    if (unitSize < 0) return 0;
    size_t terminator = static_cast<size_t>(unitSize);
    if (destination != nullptr && destinationSize < terminator) return 0;
    unsigned char* to = static_cast<unsigned char*>(destination);
    size_t written = 0;
    for (const uint32_t* p = values; *p != 0; p++) {
        int length = EncodedLength(*p, code);
        // A value the code cannot hold ends the text, whereas CharCode_ConvertString would leave
        // it out and go on.
        if (length == 0) break;
        if (to != nullptr) {
            if (written + length + terminator > destinationSize) break;
            WriteForm(*p, code, length, to + written);
        }
        written += length;
    }
    if (to != nullptr) {
        for (size_t i = 0; i < terminator; i++) to[written + i] = 0;
    }
    return static_cast<int>(written + terminator);
}

int CharCode_SkipBlankCodePoints(const uint32_t* values)
{
    int count = 0;
    while (values[count] == 32 || values[count] == 10 || values[count] == 13 || values[count] == 9) count++;
    return count;
}

// Counts the characters that have a mapping and clears allValid at the first one that has not. For
// an unknown code it returns 0 and leaves allValid at 1.
int CharCode_StrCountValidChars(const void* text, int code, int* allValid)
{
    static const int probeCodes[4] = {CHAR_CODE_CP932, CHAR_CODE_CP936, CHAR_CODE_CP949, CHAR_CODE_CP950};
    int dummy;
    if (allValid == nullptr) allValid = &dummy;
    *allValid = 1;
    int unitSize = CharCode_GetUnitSizeCore(code);
    bool unicode = IsUnicodeCode(code);
    if (unitSize < 0 || (!unicode && !IsTableCode(code) && code != CHAR_CODE_LATIN1)) return 0;
    // Unicode text is judged by the four East Asian code pages, so all four tables are needed;
    // other text is judged by its own table.
    if (unicode) {
        for (int probe : probeCodes) BuildTable(probe);
    } else {
        BuildTable(code);
    }
    const unsigned char* p = static_cast<const unsigned char*>(text);
    int valid = 0;
    while (!IsZeroUnit(p, unitSize)) {
        int bytes;
        uint32_t value = CharCode_DecodeChar(p, code, &bytes);
        // Zero bytes means an invalid sequence. Skipping one unit lets the scan pick up again
        // behind it, and it cannot pass the terminator, because the current unit is known not to
        // be zero.
        if (bytes == 0) {
            *allValid = 0;
            p += unitSize;
            continue;
        }
        bool ok = false;
        if (unicode) {
            // One code page that holds the character is enough. Characters beyond 0xFFFF are in
            // none of the tables and so count as not valid.
            for (int probe : probeCodes) ok = ok || CharCode_ConvertCharCore(value, code, probe) != 0;
        } else {
            // Converting to UTF-32 returns the plain forward entry, so the test asks whether the
            // table knows the character. Latin-1 values pass unchanged and count as valid.
            ok = CharCode_ConvertCharCore(value, code, CHAR_CODE_UTF32LE) != 0;
        }
        if (ok) {
            valid++;
        } else {
            *allValid = 0;
        }
        p += bytes;
    }
    return valid;
}

int CharCode_OpenValueArray(VALUE_ARRAY* array, const void* text, int code)
{
    // Measures first; the 64 extra bytes give sixteen zero values behind the terminator. For ab
    // that is 12 + 64 = 76 bytes.
    size_t bytes = static_cast<size_t>(CharCode_StrToCodePoints(text, code, nullptr)) + 64;
    array->Heap = bytes > sizeof(array->Stack);
    // Values may point into the structure itself, so an open array must not be copied or moved to
    // another address.
    array->Values = array->Stack;
    if (array->Heap) {
        array->Values = static_cast<uint32_t*>(Memory_Alloc(bytes, HV_HERE));
        if (array->Values == nullptr) {
            // Clearing Heap leaves the array in a state in which CharCode_CloseValueArray has
            // nothing to free.
            array->Heap = 0;
            return -1;
        }
    }
    Memory_Fill(array->Values, 0, bytes);
    CharCode_StrToCodePoints(text, code, array->Values);
    return 0;
}

// Frees only what CharCode_OpenValueArray allocated. Heap is cleared afterwards, so a second call
// does nothing.
void CharCode_CloseValueArray(VALUE_ARRAY* array)
{
    if (array->Heap) Memory_Free(array->Values);
    array->Values = nullptr;
    array->Heap = 0;
}

// Only sets the flag that CharCode_ConvertString tests; the tables are built separately, per code,
// on first use.
int CharCode_Init()
{
    CharCodeInitialised = 1;
    return 0;
}

// Lazy start of the settings from the OEM code page; a setting made earlier stays.
int CharCode_InitSettings()
{
    if (CharCodeSettings.CharSet != 0) return 0;
    CharCodeSettings.WCharCode = CHAR_CODE_UTF16LE;
    switch (CharCode_GetOemCodePageWin()) {
    case CHAR_CODE_CP936:
        CharCodeSettings.CharSet = CHAR_SET_CP936;
        CharCodeSettings.CharCode = CHAR_CODE_CP936;
        break;
    case CHAR_CODE_CP949:
        CharCodeSettings.CharSet = CHAR_SET_CP949;
        CharCodeSettings.CharCode = CHAR_CODE_CP949;
        break;
    case CHAR_CODE_CP950:
        CharCodeSettings.CharSet = CHAR_SET_CP950;
        CharCodeSettings.CharCode = CHAR_CODE_CP950;
        break;
    case CHAR_CODE_CP1252:
        CharCodeSettings.CharSet = CHAR_SET_CP1252;
        CharCodeSettings.CharCode = CHAR_CODE_CP1252;
        break;
    case CHAR_CODE_LATIN9:
        CharCodeSettings.CharSet = CHAR_SET_LATIN9;
        CharCodeSettings.CharCode = CHAR_CODE_LATIN9;
        break;
    // An OEM code page other than those listed falls back to 932.
    default:
        CharCodeSettings.CharSet = CHAR_SET_CP932;
        CharCodeSettings.CharCode = CHAR_CODE_CP932;
        break;
    }
    return 0;
}

// Sets the narrow code and the character set that belongs to it.
int CharCode_SetCharCode(int code)
{
    CharCodeSettings.CharCode = code;
    switch (code) {
    case CHAR_CODE_CP936: CharCodeSettings.CharSet = CHAR_SET_CP936; break;
    case CHAR_CODE_CP949: CharCodeSettings.CharSet = CHAR_SET_CP949; break;
    case CHAR_CODE_CP950: CharCodeSettings.CharSet = CHAR_SET_CP950; break;
    case CHAR_CODE_CP1252: CharCodeSettings.CharSet = CHAR_SET_CP1252; break;
    case CHAR_CODE_LATIN9: CharCodeSettings.CharSet = CHAR_SET_LATIN9; break;
    case CHAR_CODE_UTF8: CharCodeSettings.CharSet = CHAR_SET_UTF8; break;
    case CHAR_CODE_CP932: CharCodeSettings.CharSet = CHAR_SET_CP932; break;
    default:
        // A code without a character set of its own, such as Latin-1, keeps the current set and
        // takes 932 only when none is set.
        if (CharCodeSettings.CharSet == 0) CharCodeSettings.CharSet = CHAR_SET_CP932;
        break;
    }
    // Has to be filled here: CharCode_InitSettings returns early once CharSet is set and would
    // leave the wide code at zero.
    if (CharCodeSettings.WCharCode == 0) CharCodeSettings.WCharCode = CHAR_CODE_UTF16LE;
    return 0;
}

// Changes the set alone and leaves CharCode as it is. A value other than zero also keeps
// CharCode_InitSettings from choosing settings later.
int CharCode_SetCharSetRaw(int charSet)
{
    CharCodeSettings.CharSet = charSet;
    return 0;
}

int CharCode_SetWCharCode(int code)
{
    CharCodeSettings.WCharCode = code;
    return 0;
}

// Does not start the settings, so it returns 0 as long as nothing has been set.
int CharCode_GetCharSet()
{
    return CharCodeSettings.CharSet;
}

int CharCode_GetCharCodeRaw()
{
    return CharCodeSettings.CharCode;
}

int CharCode_GetWCharCodeRaw()
{
    return CharCodeSettings.WCharCode;
}

// Unlike the raw getter, this may query the OEM code page and fill the settings on the first call.
int CharCode_GetCharCode()
{
    return InitialisedSettingOf(&CharCodeSettings.CharCode);
}

int CharCode_GetWCharCode()
{
    return InitialisedSettingOf(&CharCodeSettings.WCharCode);
}

} // namespace Harvo

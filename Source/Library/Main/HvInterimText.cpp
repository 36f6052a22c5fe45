// Interim text services: UTF-16, UTF-32, UTF-8 and single-byte codes read and
// written one character at a time, the wide string helpers and the current
// directory. Calls the Windows entry-point table for the directory.
#include "HvInterimText.h"

#include "Windows/HvWinAPI.h"

namespace Harvo {

// Reads and writes text one character at a time: CharCode_DecodeChar turns bytes into a value and
// CharCode_EncodeChar turns a value into bytes, both reporting a byte count of zero on failure.
// For the UTF codes the value is a Unicode code point; for the code pages it is the page's own
// one- or two-byte code, with no mapping between the two. CharCode_StrToUpper runs the pair over a
// string in place. The wide helpers work on zero-ended strings and take buffer sizes in bytes, not
// characters.
CHAR_CODE_SETTINGS CharCodeSettings = {7, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE};

// The unit is the smallest step through a string, not the length of a character, so UTF-8 and the
// double-byte pages answer 1. An unknown code gives -1, which must not be used as a step or a
// size.
int CharCode_GetUnitSize(int code)
{
    switch (code) {
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE: return 2;
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE: return 4;
    case CHAR_CODE_CP932:
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950:
    case CHAR_CODE_CP1252:
    case CHAR_CODE_UTF8:
    case CHAR_CODE_LATIN9:
    case CHAR_CODE_LATIN1: return 1;
    default: return -1;
    }
}

static int IsDoubleByteLead(int code, unsigned char b)
{
    switch (code) {
    // In CP932 the bytes 0xA0 to 0xDF between the two ranges stand alone as single-byte
    // characters.
    case CHAR_CODE_CP932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case CHAR_CODE_CP936:
    case CHAR_CODE_CP949:
    case CHAR_CODE_CP950: return b >= 0x81 && b <= 0xFE;
    default: return 0;
    }
}

// No length is passed, so the caller must make sure the whole character is readable, up to four
// bytes. A malformed UTF-8 sequence gives value 0 with 0 bytes, while a real terminator gives
// value 0 with a nonzero count. The count may be left out by passing null.
uint32_t CharCode_DecodeChar(const void* position, int code, int* bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(position);
    int count = 0;
    uint32_t value = 0;
    switch (code) {
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE: {
        auto unit = [&](int i) -> uint32_t {
            return code == CHAR_CODE_UTF16LE ? p[i * 2] | (p[i * 2 + 1] << 8) : (p[i * 2] << 8) | p[i * 2 + 1];
        };
        value = unit(0);
        count = 2;
        // A high surrogate without a low one after it is returned as it stands, with a count of 2.
        if (value >= 0xD800 && value < 0xDC00) {
            uint32_t low = unit(1);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x3D shifted to 0xF400, plus 0x200, plus 0x10000, which is
                // 0x1F600.
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                count = 4;
            }
        }
        break;
    }
    case CHAR_CODE_UTF32LE: value = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); count = 4; break;
    case CHAR_CODE_UTF32BE: value = (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; count = 4; break;
    case CHAR_CODE_UTF8: {
        unsigned char b = p[0];
        int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0) { if (bytes) *bytes = 0; return 0; }
        // The mask narrows as the sequence grows. E3 81 82 has two extra bytes, so E3 & 0x0F
        // leaves 3, and adding six bits from each following byte gives 0x3042.
        value = extra == 0 ? b : b & (0x3F >> extra);
        for (int i = 1; i <= extra; i++) {
            // A zero terminator fails this test too, so a sequence cut short by the string's end
            // is not read beyond it.
            if ((p[i] & 0xC0) != 0x80) { if (bytes) *bytes = 0; return 0; }
            value = (value << 6) | (p[i] & 0x3F);
        }
        count = extra + 1;
        break;
    }
    default:
        // A lead byte directly before the terminator counts as one byte, otherwise the terminator
        // would be swallowed and a loop over the string would run on.
        if (IsDoubleByteLead(code, p[0]) && p[1] != 0) {
            value = (p[0] << 8) | p[1];
            count = 2;
        } else {
            value = p[0];
            count = 1;
        }
        break;
    }
    if (bytes) *bytes = count;
    return value;
}

// The bytes are built in a local array first, so when they don't fit in the room the destination
// stays untouched and 0 is returned. A null destination only measures, but the room still has to
// be large enough.
int CharCode_EncodeChar(uint32_t value, int code, void* destination, size_t room)
{
    unsigned char out[4];
    int count = 0;
    switch (code) {
    case CHAR_CODE_UTF16LE:
    case CHAR_CODE_UTF16BE: {
        uint16_t units[2];
        int n = 1;
        if (value >= 0x10000) {
            value -= 0x10000;
            units[0] = static_cast<uint16_t>(0xD800 + (value >> 10));
            units[1] = static_cast<uint16_t>(0xDC00 + (value & 0x3FF));
            n = 2;
        } else {
            units[0] = static_cast<uint16_t>(value);
        }
        for (int i = 0; i < n; i++) {
            unsigned char hi = units[i] >> 8, lo = units[i] & 0xFF;
            out[count++] = code == CHAR_CODE_UTF16LE ? lo : hi;
            out[count++] = code == CHAR_CODE_UTF16LE ? hi : lo;
        }
        break;
    }
    case CHAR_CODE_UTF32LE:
    case CHAR_CODE_UTF32BE:
        for (int i = 0; i < 4; i++) {
            int shift = code == CHAR_CODE_UTF32LE ? i * 8 : (3 - i) * 8;
            out[count++] = static_cast<unsigned char>(value >> shift);
        }
        break;
    case CHAR_CODE_UTF8:
        if (value < 0x80) { out[count++] = static_cast<unsigned char>(value); break; }
        if (value < 0x800) {
            out[count++] = static_cast<unsigned char>(0xC0 | (value >> 6));
        } else if (value < 0x10000) {
            out[count++] = static_cast<unsigned char>(0xE0 | (value >> 12));
            out[count++] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
        } else {
            out[count++] = static_cast<unsigned char>(0xF0 | (value >> 18));
            out[count++] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
            out[count++] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
        }
        // The last continuation byte is the same for the two-, three- and four-byte forms; 0x3042
        // ends here with 0x82 after E3 81.
        out[count++] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        break;
    default:
        if (CharCode_GetUnitSize(code) != 1 || value > 0xFFFF) return 0;
        if (value > 0xFF) out[count++] = static_cast<unsigned char>(value >> 8);
        out[count++] = static_cast<unsigned char>(value);
        break;
    }
    if (static_cast<size_t>(count) > room) return 0;
    if (destination) memcpy(destination, out, count);
    return count;
}

// Changes only ASCII a to z, whose capitals take the same number of bytes, so the string can be
// rewritten in place. Whole characters are decoded, so a trail byte that looks like a letter is
// left alone: 83 61 in CP932 is 0x8361, not an 'a'.
void* CharCode_StrToUpper(int code, void* string)
{
    unsigned char* p = static_cast<unsigned char*>(string);
    for (;;) {
        int bytes = 0;
        uint32_t value = CharCode_DecodeChar(p, code, &bytes);
        if (value == 0 && bytes != 0) break;
        // Malformed bytes are stepped over one unit at a time; without this the loop would stand
        // still.
        if (bytes == 0) { p += CharCode_GetUnitSize(code); continue; }
        if (value >= 'a' && value <= 'z') CharCode_EncodeChar(value - 32, code, p, bytes);
        p += bytes;
    }
    return string;
}

// Writes exactly count units: the source up to its terminator, then zeros. A source of count units
// or more leaves the destination without a terminator.
void CharCode_StrCopyUnits(int code, void* destination, const void* source, size_t count)
{
    size_t unit = static_cast<size_t>(CharCode_GetUnitSize(code));
    const unsigned char* s = static_cast<const unsigned char*>(source);
    unsigned char* d = static_cast<unsigned char*>(destination);
    size_t i = 0;
    for (; i < count; i++) {
        bool zero = true;
        // A unit ends the string only when all its bytes are zero, since 'A' in UTF-16LE already
        // holds one zero byte.
        for (size_t b = 0; b < unit; b++) zero = zero && s[i * unit + b] == 0;
        if (zero) break;
        memcpy(d + i * unit, s + i * unit, unit);
    }
    memset(d + i * unit, 0, (count - i) * unit);
}

size_t String_LengthW(const wchar_t* string)
{
    size_t n = 0;
    while (string[n] != 0) n++;
    return n;
}

void String_CopyBoundedW(wchar_t* destination, size_t destinationSize, const wchar_t* source)
{
    size_t capacity = destinationSize / sizeof(wchar_t);
    if (capacity == 0) return;
    size_t n = 0;
    // One unit is kept back for the terminator, so a longer source is cut: 10 bytes hold four
    // characters and the zero.
    while (n + 1 < capacity && source[n] != 0) {
        destination[n] = source[n];
        n++;
    }
    destination[n] = 0;
}

void String_AppendBoundedW(wchar_t* destination, size_t destinationSize, const wchar_t* source)
{
    size_t length = String_LengthW(destination);
    // Nothing is appended when only the terminator's place is left, as with 3 characters in 8
    // bytes.
    if ((length + 1) * sizeof(wchar_t) >= destinationSize) return;
    String_CopyBoundedW(destination + length, destinationSize - length * sizeof(wchar_t), source);
}

int String_CompareW(const wchar_t* a, const wchar_t* b)
{
    for (;; a++, b++) {
        uint16_t x = static_cast<uint16_t>(*a), y = static_cast<uint16_t>(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

int String_CompareNoCaseW(const wchar_t* a, const wchar_t* b)
{
    // Folds ASCII letters only; accented and full-width letters still compare by their unit
    // values.
    auto fold = [](uint16_t c) -> uint16_t { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (;; a++, b++) {
        uint16_t x = fold(static_cast<uint16_t>(*a)), y = fold(static_cast<uint16_t>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// The terminator is not searched, so looking for 0 gives null.
wchar_t* String_FindCharW(const wchar_t* string, wchar_t value)
{
    for (; *string != 0; string++) {
        if (*string == value) return const_cast<wchar_t*>(string);
    }
    return nullptr;
}

int Directory_SetCurrentW(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    return WinAPI.SetCurrentDirectoryW(path) ? 0 : -1;
}

wchar_t* Directory_GetCurrentW(wchar_t* buffer, size_t bufferSize)
{
    WinAPI_EnsureLoaded();
    wchar_t local[1024];
    DWORD length = WinAPI.GetCurrentDirectoryW(1024, local);
    // Windows returns 0 on failure and the needed size when the buffer is too small; both become
    // an empty string here.
    if (length == 0 || length >= 1024) local[0] = 0;
    String_CopyBoundedW(buffer, bufferSize, local);
    return buffer;
}

} // namespace Harvo

// Text tokenizer: one kernel for the byte and the UTF-16 parser; each object
// owns its text (or borrows the caller's) and its cursor, and the class keeps
// the one static buffer of PeekToken. Uses the C runtime directly (files,
// new[], string comparison, number conversion) and no other module.
// Calls: no other module.
#include "../Public/HarvoTextParser.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// Splits text into tokens for two parsers built from one template, one over bytes that knows
// Shift-JIS pairs and one over UTF-16 units. LoadFile or SetMemory sets TextStart, TextEnd and
// Cursor, and the reading calls then move Cursor towards TextEnd. SkipSpace comes first in each
// token read and steps over blanks, separators and comments; GetToken then copies one token and
// leaves Cursor behind it. The searches, the block skip and the number readers are all loops or
// conversions on top of GetToken, so a change to its rules reaches every one of them.
constexpr bool IsNarrow(const char*) { return true; }
constexpr bool IsNarrow(const wchar_t*) { return false; }

// Overload pairs: the template bodies call one name and the unit type picks the byte or the wide C
// function.
bool SameText(const char* a, const char* b) { return strcmp(a, b) == 0; }
bool SameText(const wchar_t* a, const wchar_t* b) { return wcscmp(a, b) == 0; }
size_t TextLength(const char* text) { return strlen(text); }
size_t TextLength(const wchar_t* text) { return wcslen(text); }
long DecimalValue(const char* text) { return strtol(text, nullptr, 10); }
long DecimalValue(const wchar_t* text) { return wcstol(text, nullptr, 10); }

long FileSize(FILE* file)
{
    // Leaves the file at its start again, so that the caller can read at once. A failed ftell
    // gives -1 too, which makes any negative size mean failure.
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long size = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

} // namespace

int GetSJISCharBytes(const void* text)
{
    // Looks at the lead byte alone: 0x83 gives 2, while 0xB1, a half-width katakana, gives 1.
    // Whether a second byte is really there is the caller's check, as in CharUnits.
    unsigned byte = *static_cast<const unsigned char*>(text);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
}

bool IsUTF16Memory(const void* data)
{
    // The little-endian byte order mark. Two bytes must be readable at the address.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return bytes[0] == 0xFF && bytes[1] == 0xFE;
}

bool IsUTF16File(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    unsigned char bytes[2] = {};
    bool result = fread(bytes, 1, 2, file) == 2 && IsUTF16Memory(bytes);
    fclose(file);
    return result;
}

template <typename Unit>
Unit K_TextParserT<Unit>::PeekBuffer[TEXT_PARSER_TOKEN_UNITS];

template <typename Unit>
K_TextParserT<Unit>::K_TextParserT()
    : Loaded(0), Borrowed(0), NoComments(0), TextStart(nullptr), TextEnd(nullptr), Length(0), Cursor(nullptr),
      Separators(), BlankInToken(0)
{
}

template <typename Unit>
K_TextParserT<Unit>::~K_TextParserT()
{
    Release();
}

template <typename Unit>
bool K_TextParserT<Unit>::IsTokenChar(Unit c) const
{
    // A zero ends the separator list. Zero, line ends and, unless BlankInToken is set, tab and
    // space split tokens whatever the list holds.
    for (int i = 0; i < 16 && Separators[i] != 0; i++) {
        if (Separators[i] == c) return false;
    }
    if (c == 0 || c == '\n' || c == '\r') return false;
    if (!BlankInToken && (c == '\t' || c == ' ')) return false;
    return true;
}

// Units of the character at p: Shift-JIS pairs stay together in byte text.
template <typename Unit>
int K_TextParserT<Unit>::CharUnits(const Unit* p) const
{
    if (!IsNarrow(p)) return 1;
    // A lead byte that is the text's last byte counts as a single unit, so a cursor advanced by
    // this amount never passes TextEnd.
    return GetSJISCharBytes(p) == 2 && p + 1 < TextEnd ? 2 : 1;
}

template <typename Unit>
bool K_TextParserT<Unit>::At(const Unit* p, char first, char second) const
{
    return p + 1 < TextEnd && p[0] == static_cast<Unit>(first) && p[1] == static_cast<Unit>(second);
}

template <typename Unit>
bool K_TextParserT<Unit>::LoadFile(const char* path)
{
    if (Loaded) Release();
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    long size = FileSize(file);
    if (size < 0) {
        fclose(file);
        return false;
    }
    long units = size;
    // TextStart serves only to pick the overload by its type; its value is not read. Wide text
    // must open with the byte order mark, which the read here consumes, so the text proper starts
    // after it.
    if (!IsNarrow(TextStart)) {
        unsigned char mark[2] = {};
        if (size < 2 || fread(mark, 1, 2, file) != 2 || !IsUTF16Memory(mark)) {
            fclose(file);
            return false;
        }
        // An odd byte at the end is dropped: a file of 11 bytes gives (11 - 2) / 2 = 4 units.
        units = (size - 2) / 2;
    }
    Unit* text = new Unit[static_cast<size_t>(units) + 1];
    size_t read = fread(text, sizeof(Unit), static_cast<size_t>(units), file);
    fclose(file);
    // The terminator goes behind what was really read, which may be less than the size promised;
    // the extra unit of the allocation holds it.
    text[read] = 0;
    TextStart = text;
    Cursor = text;
    TextEnd = text + read;
    Length = static_cast<int>(read);
    Loaded = 1;
    Borrowed = 0;
    return true;
}

template <typename Unit>
bool K_TextParserT<Unit>::SetMemory(const Unit* text, int length)
{
    // For wide text the length comes in bytes and may include the mark: 10 bytes with a mark
    // become 8, then 4 units. A negative length means zero-terminated text and stays negative
    // until TextLength measures it.
    if (!IsNarrow(text)) {
        if (length < 0 || length >= 2) {
            if (IsUTF16Memory(text)) {
                text++;
                if (length >= 0) length -= 2;
            }
        }
        if (length >= 0) length /= 2;
    }
    if (length < 0) length = static_cast<int>(TextLength(text));
    if (Loaded) Release();
    // The text is not copied, so the caller must keep it alive while the parser uses it. Borrowed
    // keeps Release from deleting it.
    TextStart = const_cast<Unit*>(text);
    Cursor = TextStart;
    TextEnd = TextStart + length;
    Length = length;
    Loaded = 1;
    Borrowed = 1;
    return true;
}

template <typename Unit>
bool K_TextParserT<Unit>::Release()
{
    if (!Loaded) return true;
    if (!Borrowed) delete[] TextStart;
    TextStart = TextEnd = Cursor = nullptr;
    Length = 0;
    Loaded = Borrowed = 0;
    return true;
}

// A list longer than 15 characters keeps its first 15.
template <typename Unit>
void K_TextParserT<Unit>::SetSeparators(const Unit* separators)
{
    int i = 0;
    for (; i < 15 && separators != nullptr && separators[i] != 0; i++) Separators[i] = separators[i];
    // Clears the rest of the list, including the sixteenth entry, so that old separators do not
    // linger and the list stays terminated. A null list clears it all.
    for (; i < 16; i++) Separators[i] = 0;
}

template <typename Unit>
void K_TextParserT<Unit>::SetCommentEnable(bool on)
{
    NoComments = on ? 0 : 1;
}

template <typename Unit>
void K_TextParserT<Unit>::SetBlankInToken(bool flag)
{
    BlankInToken = flag ? 1 : 0;
}

template <typename Unit>
bool K_TextParserT<Unit>::SkipSpace()
{
    if (!Loaded) return false;
    while (Cursor < TextEnd) {
        if (!NoComments && At(Cursor, '/', '/')) {
            Cursor += 2;
            while (Cursor < TextEnd && *Cursor != '\n') Cursor += CharUnits(Cursor);
            // A line comment without a line end, like a block comment without its closing mark,
            // runs to the end of the text: no token is left.
            if (Cursor >= TextEnd) return false;
            Cursor++;
            continue;
        }
        if (!NoComments && At(Cursor, '/', '*')) {
            Cursor += 2;
            while (Cursor < TextEnd && !At(Cursor, '*', '/')) Cursor += CharUnits(Cursor);
            if (Cursor >= TextEnd) return false;
            Cursor += 2;
            continue;
        }
        // True leaves Cursor on the first unit of a token. After a run of blanks the outer loop
        // starts over, because a comment may follow them.
        if (IsTokenChar(*Cursor)) return true;
        while (Cursor < TextEnd && !IsTokenChar(*Cursor)) Cursor++;
    }
    return false;
}

template <typename Unit>
bool K_TextParserT<Unit>::GetToken(Unit* destination, bool peek)
{
    return GetToken(destination, TEXT_PARSER_TOKEN_UNITS, peek);
}

template <typename Unit>
bool K_TextParserT<Unit>::GetToken(Unit* destination, size_t capacityUnits, bool peek)
{
    if (!SkipSpace() || capacityUnits == 0) return false;
    Unit* start = Cursor;
    size_t count = 0;
    // Units that do not fit are dropped, with one place kept for the terminator, while Cursor
    // still passes the whole token. An overlong token is thus cut short and its rest does not turn
    // up as the next token.
    auto put = [&](Unit c) {
        if (count + 1 < capacityUnits) destination[count++] = c;
    };
    bool narrow = IsNarrow(start);
    // Byte text also accepts a quote with an L before it; both units are stepped over and neither
    // is copied.
    bool quoted = *Cursor == '"' || (narrow && At(Cursor, 'L', '"'));
    if (quoted) {
        Cursor += *Cursor == '"' ? 1 : 2;
        while (Cursor < TextEnd && *Cursor != '"') {
            int units = CharUnits(Cursor);
            // Pairs are tested before the escape: the second byte of 0x83 0x5C equals a backslash,
            // and a closing quote after it would otherwise be taken for an escaped one. Line ends
            // and tabs inside quotes are left out of the token.
            if (units == 2) {
                put(Cursor[0]);
                put(Cursor[1]);
            } else if (narrow && At(Cursor, '\\', '"')) {
                put('"');
                units = 2;
            } else if (*Cursor != '\r' && *Cursor != '\n' && *Cursor != '\t') {
                put(*Cursor);
            }
            Cursor += units;
        }
        if (Cursor < TextEnd) Cursor++;
    } else {
        while (Cursor < TextEnd && IsTokenChar(*Cursor)) {
            int units = CharUnits(Cursor);
            // The second byte of a pair is copied untested, so one that equals a separator does
            // not split the character.
            for (int i = 0; i < units; i++) put(Cursor[i]);
            Cursor += units;
        }
    }
    destination[count] = 0;
    // A peek returns to the token's start, not to where the call began: the blanks and comments
    // before it stay skipped.
    if (peek) Cursor = start;
    return true;
}

template <typename Unit>
const Unit* K_TextParserT<Unit>::PeekToken()
{
    SkipSpace();
    // Emptied first, so that the result is an empty text when no token is left. Parsers of the
    // same unit type share the buffer, and the next peek on any of them overwrites it.
    PeekBuffer[0] = 0;
    GetToken(PeekBuffer, TEXT_PARSER_TOKEN_UNITS, true);
    return PeekBuffer;
}

template <typename Unit>
int K_TextParserT<Unit>::PeekChar()
{
    bool narrow = IsNarrow(TextStart);
    // No token gives 0xFF in byte text and 0 in wide text. Bytes from 0x80 up come back positive
    // through the unsigned cast.
    if (!SkipSpace()) return narrow ? 0xFF : 0;
    return narrow ? static_cast<unsigned char>(*Cursor) : static_cast<int>(*Cursor);
}

template <typename Unit>
const Unit* K_TextParserT<Unit>::GetTokenStart()
{
    return SkipSpace() ? Cursor : nullptr;
}

template <typename Unit>
const Unit* K_TextParserT<Unit>::GetCursor() const
{
    return Cursor;
}

template <typename Unit>
bool K_TextParserT<Unit>::SetCursor(const Unit* position)
{
    // The end position itself is refused, so an empty text accepts no position at all.
    if (position < TextStart || position >= TextEnd) return false;
    Cursor = const_cast<Unit*>(position);
    return true;
}

template <typename Unit>
void K_TextParserT<Unit>::Rewind()
{
    Cursor = TextStart;
}

template <typename Unit>
bool K_TextParserT<Unit>::SkipLine()
{
    while (Cursor < TextEnd) {
        if (*Cursor == '\n') {
            Cursor++;
            return true;
        }
        Cursor += CharUnits(Cursor);
    }
    Cursor = TextEnd;
    return false;
}

template <typename Unit>
const Unit* K_TextParserT<Unit>::FindToken(const Unit* token)
{
    Unit* saved = Cursor;
    Unit buffer[TEXT_PARSER_TOKEN_UNITS];
    // Quotes are gone from the buffer by now, so a quoted token matches its bare text. The result
    // points behind the match, and Cursor is put back either way.
    while (GetToken(buffer, TEXT_PARSER_TOKEN_UNITS, false) && !SameText(buffer, token)) {
    }
    const Unit* result = Cursor < TextEnd ? Cursor : nullptr;
    Cursor = saved;
    return result;
}

// A match that is the text's very last token counts as not found.
template <typename Unit>
bool K_TextParserT<Unit>::SeekToken(const Unit* token)
{
    Unit* saved = Cursor;
    Unit buffer[TEXT_PARSER_TOKEN_UNITS];
    while (GetToken(buffer, TEXT_PARSER_TOKEN_UNITS, false) && !SameText(buffer, token)) {
    }
    // Reaching the end means no match, or a match with nothing behind it. A single line end after
    // the match keeps Cursor short of TextEnd and counts as found.
    if (Cursor >= TextEnd) {
        Cursor = saved;
        return false;
    }
    return true;
}

template <typename Unit>
int K_TextParserT<Unit>::SkipBlock(const Unit* opening, const Unit* closing)
{
    if (!SeekToken(opening)) return 0;
    // SeekToken has already passed the first opening token. For "{ a { b } c }" the depth goes 1,
    // 2, 1, 0 and Cursor ends behind the last brace. The marks must stand as tokens of their own:
    // "{a" is one token and does not count.
    int depth = 1;
    Unit buffer[TEXT_PARSER_BLOCK_TOKEN_UNITS];
    while (GetToken(buffer, TEXT_PARSER_BLOCK_TOKEN_UNITS, false)) {
        if (SameText(buffer, opening)) depth++;
        if (SameText(buffer, closing) && --depth == 0) return 1;
    }
    return 0;
}

template <>
bool K_TextParserT<char>::GetFloat(float* value)
{
    char buffer[TEXT_PARSER_TOKEN_UNITS];
    // True only says that a token was there: atof gives 0 for text that is no number. Without a
    // token the value stays untouched.
    if (!GetToken(buffer, TEXT_PARSER_TOKEN_UNITS, false)) return false;
    *value = static_cast<float>(atof(buffer));
    return true;
}

template <typename Unit>
bool K_TextParserT<Unit>::GetInt(int* value)
{
    Unit buffer[TEXT_PARSER_TOKEN_UNITS];
    // Decimal only, and reading stops at the first other character: "12abc" gives 12 and "0x10"
    // gives 0.
    if (!GetToken(buffer, TEXT_PARSER_TOKEN_UNITS, false)) return false;
    *value = static_cast<int>(DecimalValue(buffer));
    return true;
}

// Only the last eight characters count: the 32-bit weight wraps to 0 after them.
template <typename Unit>
bool K_TextParserT<Unit>::GetHexInt(int* value)
{
    Unit buffer[TEXT_PARSER_TOKEN_UNITS];
    *value = -1;
    if (!GetToken(buffer, TEXT_PARSER_TOKEN_UNITS, false)) return false;
    uint32_t weight = 1;
    uint32_t result = 0;
    // From the last character to the first, with the weight growing by 16: "1F" gives 15 * 1 + 1 *
    // 16 = 31. On failure the value stays -1, which "FFFFFFFF" also yields, so only the return
    // value tells them apart.
    for (size_t i = TextLength(buffer); i > 0; i--) {
        Unit c = buffer[i - 1];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'Z') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        result += digit * weight;
        weight *= 16;
    }
    *value = static_cast<int>(result);
    return true;
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. These lines must stay below the bodies.
template class K_TextParserT<char>;
template class K_TextParserT<wchar_t>;

} // namespace Harvo

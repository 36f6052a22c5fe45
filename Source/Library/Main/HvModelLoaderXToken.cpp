// X token reader: tokens of the text form (runs between separators, with
// comments and two-byte Shift-JIS characters taken whole) and of the binary
// form (16-bit codes with counted payloads), and the number, list and string
// readers built on them. Every read stays inside the data: a binary token
// whose payload runs past the end is taken to end the data. No state.
// Calls: HvByteOrder.h, HvModelMemChain.
#include "HvModelLoaderX.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvString.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

// Braces and quotes are not in this set, so "Frame{" is read as one token unless the caller adds
// the brace through MV1_X_ReadTokenWithSeparators.
const char X_STANDARD_SEPARATORS[] = " \r\n\t,;";

namespace {

// Both sizes include the terminating zero: 79 bytes of a number and 255 of a string are kept, and
// the rest is passed over.
const int NUMBER_BYTES = 80;
const int STRING_BYTES = 256;

// The trail byte of a Shift-JIS character can have the value of an ASCII character, for example
// 0x7D, which is '}'. Taken byte by byte, such a character could close a block.
bool IsLead(uint8_t c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The zero test is needed because strchr also finds the terminator of the set, which would make a
// zero byte in the data a member of every set.
bool InSet(const char* set, uint8_t c)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}

// Gives 0 past the end, so a look at the next byte needs no check of its own: a '/' as the last
// byte starts no comment.
uint8_t At(const X_PARSE_STATE* ps, int position)
{
    return position < ps->Size ? ps->Data[position] : 0;
}

// Only the token reader asks for '#' as well; the skipping functions treat nothing but "//" as a
// comment.
bool CommentStart(const X_PARSE_STATE* ps, bool hash)
{
    uint8_t c = At(ps, ps->Position);
    return (hash && c == '#') || (c == '/' && At(ps, ps->Position + 1) == '/');
}

// Bytes of the character at the position: two for a lead byte with its trail, else one.
int CharBytes(const X_PARSE_STATE* ps)
{
    // A lead byte at the very end counts as one, so adding the result never takes the position
    // past Size. The position must be inside the data on entry.
    return IsLead(ps->Data[ps->Position]) && ps->Position + 1 < ps->Size ? 2 : 1;
}

// To the next line feed (not consumed); false when the data ends first.
bool SkipComment(X_PARSE_STATE* ps)
{
    while (ps->Position < ps->Size && ps->Data[ps->Position] != '\n') ps->Position += CharBytes(ps);
    return ps->Position < ps->Size;
}

// Bytes of the binary token at the position, up to the end of the data.
int BinaryTokenBytes(const X_PARSE_STATE* ps)
{
    // For 3 elements in a list of four-byte floats this gives 6 + 12 = 18, and for a string of 5
    // characters 6 + 5 + 2 = 13. A code without a payload takes just its own two bytes.
    int left = ps->Size - ps->Position;
    int code = MV1_X_Binary_Code(ps);
    uint64_t bytes = 2;
    bool counted = code == X_TOKEN_NAME || code == X_TOKEN_STRING || code == X_TOKEN_INTEGER_LIST ||
                   code == X_TOKEN_FLOAT_LIST;
    if (counted) {
        if (left < 6) return left;
        // Held in 64 bits because the count comes from the file, and its product with 8 can exceed
        // 32 bits.
        uint64_t n = Bytes_ReadLE32(ps->Data + ps->Position + 2);
        uint64_t unit = code == X_TOKEN_INTEGER_LIST ? 4 : code == X_TOKEN_FLOAT_LIST ? (ps->Float64 ? 8 : 4) : 1;
        bytes = 6 + n * unit + (code == X_TOKEN_STRING ? 2 : 0);
    } else if (code == X_TOKEN_INTEGER) {
        bytes = 6;
    } else if (code == X_TOKEN_GUID) {
        bytes = 18;
    }
    // Capping at what is left puts the position exactly on Size when the token is cut short. The
    // result is at least 1 while data remains, so loops that skip token by token come to an end.
    return bytes > static_cast<uint64_t>(left) ? left : static_cast<int>(bytes);
}

// Reads a text token with the set as it stands.
int ReadTextToken(X_PARSE_STATE* ps, char* out, int size)
{
    // Passes separators and whole comments in front of the token. The comment ends before its line
    // feed, which then goes as a separator if it is in the set.
    while (ps->Position < ps->Size) {
        if (CommentStart(ps, true)) {
            if (!SkipComment(ps)) return -1;
            continue;
        }
        uint8_t c = ps->Data[ps->Position];
        if (IsLead(c) || !InSet(ps->SkipStr, c)) break;
        ps->Position++;
    }
    if (ps->Position >= ps->Size) return -1;
    int n = 0;
    while (ps->Position < ps->Size) {
        uint8_t c = ps->Data[ps->Position];
        int bytes = CharBytes(ps);
        // The separator stays unread, and callers rely on finding it with MV1_X_SkipPastChar.
        // Comments are not looked for inside a token, so "a//b" is a single one.
        if (bytes == 1 && InSet(ps->SkipStr, c)) break;
        // A character is copied only if it fits whole together with the terminator: with 78 of 80
        // bytes used, a two-byte character is left out. The position moves on regardless, so a
        // long token is still consumed entirely.
        if (size - n >= bytes + 1) {
            std::memcpy(out + n, ps->Data + ps->Position, static_cast<size_t>(bytes));
            n += bytes;
        }
        ps->Position += bytes;
    }
    if (size > 0) out[n < size ? n : size - 1] = 0;
    return 0;
}

// One separator is passed after each value, the last included, so "1;2;3;," ends on the comma. A
// caller whose text has a second closing separator passes that one itself.
int ReadFloats(X_PARSE_STATE* ps, X_MODEL* model, float* out, int count)
{
    for (int i = 0; i < count; i++) {
        MV1_X_ReadFloat(ps, model, &out[i]);
        MV1_X_SkipPastChar(ps, ";,");
    }
    return 0;
}

int StoreString(X_MODEL* model, const char* text, char** out)
{
    // The conversion to wide characters serves only the failure message. *out is written only on
    // success.
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MV1_MemChainAlloc(length + 1, &model->Mem, HV_HERE));
    if (copy == nullptr) {
        wchar_t wide[STRING_BYTES] = {};
        CharCode_ConvertString(text, -1, CharCode_GetCharCode(), wide, sizeof wide, CharCode_GetWCharCode());
        Log_AddFormatW(L"Load XFile : 文字列 %s を格納するメモリ領域の確保に失敗しました\n", wide);
        return -1;
    }
    std::memcpy(copy, text, length + 1);
    *out = copy;
    return 0;
}

} // namespace

int MV1_X_InitParseState(X_PARSE_STATE* ps, const uint8_t* data, int position, const char* separators, int size,
                         int binary, int float64)
{
    ps->Binary = binary != 0;
    ps->Float64 = float64 != 0;
    // Null data keeps the data, position and size already in the state, and null separators keep
    // the set, so each part can be changed alone. A negative size is measured with strlen and
    // therefore needs zero-terminated data.
    if (data != nullptr) {
        ps->Data = data;
        ps->Position = position;
        ps->Size = size >= 0 ? size : static_cast<int>(std::strlen(reinterpret_cast<const char*>(data)));
    }
    if (separators != nullptr) {
        std::strncpy(ps->SkipStr, separators, sizeof ps->SkipStr - 1);
        // strncpy writes no terminator when the source fills the space, so it is set explicitly.
        ps->SkipStr[sizeof ps->SkipStr - 1] = 0;
    }
    return 0;
}

int MV1_X_ReadToken(X_PARSE_STATE* ps, char* out, int size)
{
    return ReadTextToken(ps, out, size);
}

int MV1_X_ReadTokenWithSeparators(X_PARSE_STATE* ps, char* out, int size, const char* extra)
{
    // The whole set is saved and put back, so the extra separators hold for this token only. Those
    // that no longer fit in SkipStr are dropped, with a byte kept for the terminator.
    char saved[sizeof ps->SkipStr];
    std::memcpy(saved, ps->SkipStr, sizeof saved);
    size_t used = std::strlen(ps->SkipStr);
    for (const char* e = extra; e != nullptr && *e != 0 && used + 1 < sizeof ps->SkipStr; e++) ps->SkipStr[used++] = *e;
    ps->SkipStr[used] = 0;
    int result = ReadTextToken(ps, out, size);
    std::memcpy(ps->SkipStr, saved, sizeof saved);
    return result;
}

int MV1_X_PeekToken(X_PARSE_STATE* ps, char* out, int size, const char* extra)
{
    // The position is restored even when no token was found, so a peek never moves the state.
    int position = ps->Position;
    int result = MV1_X_ReadTokenWithSeparators(ps, out, size, extra);
    ps->Position = position;
    return result;
}

// Stops on the character found, and does not move if it is already there. Comments are jumped
// over, so the semicolon in "// a;b" is not taken. On failure the position is at the end of the
// data.
int MV1_X_SkipToChar(X_PARSE_STATE* ps, const char* set)
{
    while (ps->Position < ps->Size) {
        if (CommentStart(ps, false)) {
            SkipComment(ps);
            continue;
        }
        int bytes = CharBytes(ps);
        if (bytes == 1 && InSet(set, ps->Data[ps->Position])) return 0;
        ps->Position += bytes;
    }
    return -1;
}

int MV1_X_SkipPastChar(X_PARSE_STATE* ps, const char* set)
{
    if (MV1_X_SkipToChar(ps, set) < 0) return -1;
    // After success the character found is at Position - 1, which callers use to see what ended
    // the skip and to step back if needed.
    ps->Position++;
    return 0;
}

int MV1_X_SkipToNumber(X_PARSE_STATE* ps)
{
    return MV1_X_SkipToChar(ps, "-0123456789.");
}

int MV1_X_SkipBlock(X_PARSE_STATE* ps)
{
    while (ps->Position < ps->Size && ps->Data[ps->Position] != '{') ps->Position += CharBytes(ps);
    if (ps->Position >= ps->Size) return -1;
    ps->Position++;
    // For "{a{b}c}" the depth goes 1, 2, 1, 0 and the position ends behind the outer brace.
    int depth = 1;
    while (depth > 0 && ps->Position < ps->Size) {
        if (CommentStart(ps, false)) {
            if (!SkipComment(ps)) return -1;
            continue;
        }
        uint8_t c = ps->Data[ps->Position];
        if (c == '{') depth++;
        if (c == '}') depth--;
        ps->Position += CharBytes(ps);
    }
    // Here 0 means that data follows the block. A block that closes on the last byte gives -1,
    // just as one that never closes.
    return ps->Position < ps->Size ? 0 : -1;
}

// Looks without moving. The code is little-endian; -1 means no data is left, and a single leftover
// byte gives 0.
int MV1_X_Binary_Code(const X_PARSE_STATE* ps)
{
    if (ps->Position >= ps->Size) return -1;
    if (ps->Size - ps->Position < 2) return 0;
    return ps->Data[ps->Position] | (ps->Data[ps->Position + 1] << 8);
}

bool MV1_X_Binary_List(const X_PARSE_STATE* ps, int code, uint32_t* count, const uint8_t** elements)
{
    if (MV1_X_Binary_Code(ps) != code || ps->Size - ps->Position < 6) return false;
    uint64_t n = Bytes_ReadLE32(ps->Data + ps->Position + 2);
    // Only float lists widen to 8 bytes. The product below is made in 64 bits, because 0x40000000
    // elements of 4 bytes would wrap to 0 in 32 and seem to fit.
    uint64_t unit = code == X_TOKEN_FLOAT_LIST && ps->Float64 ? 8 : 4;
    if (n * unit > static_cast<uint64_t>(ps->Size - ps->Position - 6)) return false;
    *count = static_cast<uint32_t>(n);
    *elements = ps->Data + ps->Position + 6;
    return true;
}

// The bytes are copied because list elements can start at an odd address. The index is not
// checked, so it must be below the count MV1_X_Binary_List gave.
float MV1_X_Binary_Float(const X_PARSE_STATE* ps, const uint8_t* elements, uint32_t i)
{
    if (ps->Float64) {
        double d;
        std::memcpy(&d, elements + static_cast<size_t>(i) * 8, sizeof d);
        return static_cast<float>(d);
    }
    float f;
    std::memcpy(&f, elements + static_cast<size_t>(i) * 4, sizeof f);
    return f;
}

// Assumes the smallest form a value can have, 4 bytes in binary and one character in text. A true
// result does not prove that the values are there, only that the count is possible; 0 always fits.
bool MV1_X_CountFits(const X_PARSE_STATE* ps, uint32_t count, uint32_t perElement)
{
    uint64_t left = ps->Position < ps->Size ? static_cast<uint64_t>(ps->Size - ps->Position) : 0;
    return static_cast<uint64_t>(count) * perElement * (ps->Binary ? 4 : 1) <= left;
}

int MV1_X_Binary_SkipToken(X_PARSE_STATE* ps)
{
    if (ps->Position >= ps->Size) return -1;
    ps->Position += BinaryTokenBytes(ps);
    return 0;
}

// Does not move if the current token already has the code. If none is found the position ends at
// the end of the data.
int MV1_X_Binary_SkipToToken(X_PARSE_STATE* ps, int code)
{
    while (ps->Position < ps->Size && MV1_X_Binary_Code(ps) != code) MV1_X_Binary_SkipToken(ps);
    return ps->Position < ps->Size ? 0 : -1;
}

int MV1_X_Binary_SkipPastToken(X_PARSE_STATE* ps, int code)
{
    // Returns 0 even when the code is missing: the position is then at the end and the second call
    // does nothing.
    MV1_X_Binary_SkipToToken(ps, code);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

int MV1_X_Binary_SkipBlock(X_PARSE_STATE* ps)
{
    if (MV1_X_Binary_SkipToToken(ps, X_TOKEN_OBRACE) < 0) return -1;
    MV1_X_Binary_SkipToken(ps);
    // Moving by whole tokens means that bytes inside a string or list which look like a brace code
    // are never counted. The result follows the same rule as MV1_X_SkipBlock.
    int depth = 1;
    while (ps->Position < ps->Size && depth > 0) {
        int code = MV1_X_Binary_Code(ps);
        if (code == X_TOKEN_OBRACE) depth++;
        if (code == X_TOKEN_CBRACE) depth--;
        MV1_X_Binary_SkipToken(ps);
    }
    return ps->Position < ps->Size ? 0 : -1;
}

int MV1_X_Binary_GetName(X_PARSE_STATE* ps, char* out, int size)
{
    if (MV1_X_Binary_Code(ps) != X_TOKEN_NAME || ps->Size - ps->Position < 6) return -1;
    uint32_t n = Bytes_ReadLE32(ps->Data + ps->Position + 2);
    if (n > static_cast<uint32_t>(ps->Size - ps->Position - 6)) return -1;
    // A long name is cut to size - 1 bytes and still counts as read. MV1_X_Binary_ReadName
    // afterwards skips the full token, not just the bytes copied.
    uint32_t copy = size > 0 && n > static_cast<uint32_t>(size - 1) ? static_cast<uint32_t>(size - 1) : n;
    if (size <= 0) return 0;
    std::memcpy(out, ps->Data + ps->Position + 6, copy);
    out[copy] = 0;
    return 0;
}

int MV1_X_Binary_ReadName(X_PARSE_STATE* ps, char* out, int size)
{
    if (MV1_X_Binary_GetName(ps, out, size) < 0) return -1;
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// Text without a further token gives 0. In binary a list must hold exactly one element, otherwise
// -1 comes back with the position unmoved; a token of any other kind is skipped and *out stays as
// it was, so callers preset it.
int MV1_X_ReadInt(X_PARSE_STATE* ps, X_MODEL*, int32_t* out)
{
    if (!ps->Binary) {
        char number[NUMBER_BYTES];
        *out = ReadTextToken(ps, number, sizeof number) == 0 ? String_ToInt(number) : 0;
        return 0;
    }
    int code = MV1_X_Binary_Code(ps);
    if (code == X_TOKEN_INTEGER && ps->Size - ps->Position >= 6) {
        *out = static_cast<int32_t>(Bytes_ReadLE32(ps->Data + ps->Position + 2));
    } else if (code == X_TOKEN_INTEGER_LIST) {
        uint32_t count = 0;
        const uint8_t* elements = nullptr;
        if (!MV1_X_Binary_List(ps, code, &count, &elements) || count != 1) return -1;
        *out = static_cast<int32_t>(Bytes_ReadLE32(elements));
    }
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// Reads text tokens only, as MV1_X_ReadFloat does; binary values are taken from lists by the
// template readers.
int MV1_X_ReadShort(X_PARSE_STATE* ps, X_MODEL*, int16_t* out)
{
    char number[NUMBER_BYTES];
    *out = static_cast<int16_t>(ReadTextToken(ps, number, sizeof number) == 0 ? String_ToInt(number) : 0);
    return 0;
}

int MV1_X_ReadFloat(X_PARSE_STATE* ps, X_MODEL*, float* out)
{
    char number[NUMBER_BYTES];
    *out = ReadTextToken(ps, number, sizeof number) == 0 ? static_cast<float>(String_ToDouble(number)) : 0.0f;
    return 0;
}

int MV1_X_ReadCoords2d(X_PARSE_STATE* ps, X_MODEL* model, float* out)
{
    return ReadFloats(ps, model, out, 2);
}

int MV1_X_ReadColorRGB(X_PARSE_STATE* ps, X_MODEL* model, float* out)
{
    return ReadFloats(ps, model, out, 3);
}

int MV1_X_ReadVector(X_PARSE_STATE* ps, X_MODEL* model, float* out)
{
    return ReadFloats(ps, model, out, 3);
}

int MV1_X_ReadColorRGBA(X_PARSE_STATE* ps, X_MODEL* model, float* out)
{
    return ReadFloats(ps, model, out, 4);
}

int MV1_X_ReadMatrix4x4(X_PARSE_STATE* ps, X_MODEL* model, float* out)
{
    // The first value stands outside the loop because commas come only between values, 15 of them
    // for 16. The last skip passes one closing separator.
    MV1_X_ReadFloat(ps, model, &out[0]);
    for (int i = 1; i < 16; i++) {
        MV1_X_SkipPastChar(ps, ",");
        MV1_X_ReadFloat(ps, model, &out[i]);
    }
    MV1_X_SkipPastChar(ps, ";,");
    return 0;
}

int MV1_X_ReadString(X_PARSE_STATE* ps, X_MODEL* model, char** out)
{
    char text[STRING_BYTES];
    int n = 0;
    if (ps->Binary) {
        // Tokens in front of the string are passed over, so it need not be the current one.
        if (MV1_X_Binary_SkipToToken(ps, X_TOKEN_STRING) < 0 || ps->Size - ps->Position < 6) return -1;
        uint32_t length = Bytes_ReadLE32(ps->Data + ps->Position + 2);
        uint32_t left = static_cast<uint32_t>(ps->Size - ps->Position - 6);
        // A string that claims more than the data holds is shortened to what is there.
        if (length > left) length = left;
        n = length > STRING_BYTES - 1 ? STRING_BYTES - 1 : static_cast<int>(length);
        std::memcpy(text, ps->Data + ps->Position + 6, static_cast<size_t>(n));
        MV1_X_Binary_SkipToken(ps);
    } else {
        if (MV1_X_SkipPastChar(ps, "\"") < 0) return -1;
        // Between the quotes every byte belongs to the string: '#' and "//" are no comments there.
        while (ps->Position < ps->Size && ps->Data[ps->Position] != '"') {
            int bytes = CharBytes(ps);
            // Strictly less leaves the last byte for the terminator, and a two-byte character is
            // stored whole or not at all.
            if (n + bytes < STRING_BYTES) {
                std::memcpy(text + n, ps->Data + ps->Position, static_cast<size_t>(bytes));
                n += bytes;
            }
            ps->Position += bytes;
        }
        // A string without a closing quote runs to the end of the data and is accepted.
        if (ps->Position < ps->Size) ps->Position++;
    }
    text[n] = 0;
    // The copy is measured with strlen, so a zero byte within a binary string ends the stored text
    // there.
    return StoreString(model, text, out);
}

} // namespace Harvo

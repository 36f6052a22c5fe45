// Profile files: the image is parsed in place, in its own character code, by a
// cursor that never reads past its end; values come back in the application's
// code.
// Calls: HvFile, HvNumText.
#include "HvProfile.h"

#include "HvChar.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvNumText.h"
#include "HvString.h"
#include "Harvo.h"

#include <cstring>

namespace Harvo {

namespace {

// Converted texts up to 512 bytes stay on the stack.
const size_t STACK_CONVERTED_BYTES = 512;

// The order matches the Ascii table in SetDelimiters, which fills Delimiters by index; a new entry
// must be added to both at the same place.
enum DELIMITER { DELIM_COMMENT, DELIM_OPEN, DELIM_CLOSE, DELIM_EQUALS, DELIM_SPACE, DELIM_TAB, DELIM_CR, DELIM_LF, DELIM_COUNT };

// State of one parse over one image. Image points behind a byte order mark, Position is a byte
// offset that stays within Size, and Written counts output bytes, so it is divided by AppUnit
// where a unit index is needed.
struct INI_PARSE_STATE {
    const unsigned char* Image;
    size_t Size;
    size_t Position;
    // Held in the file's code, so characters are compared as read, without being converted first.
    uint32_t Delimiters[DELIM_COUNT];
    int FileCode;
    int AppCode;
    int AppUnit;
    char* Output;
    size_t OutputBytes;
    size_t Written;
};

size_t UnitBytes(int code)
{
    if (code == CHAR_CODE_UTF16LE || code == CHAR_CODE_UTF16BE) return 2;
    if (code == CHAR_CODE_UTF32LE || code == CHAR_CODE_UTF32BE) return 4;
    return 1;
}

// One character at an offset; 0 bytes at the end or where the bytes left do not hold it.
uint32_t CharAt(const INI_PARSE_STATE& s, size_t offset, int* bytes)
{
    *bytes = 0;
    // A character's length is read from its first whole code unit.
    if (offset >= s.Size || s.Size - offset < UnitBytes(s.FileCode)) return 0;
    // The length is checked before decoding, so a character cut off by the end of the image is not
    // read. A three-byte UTF-8 character with two bytes left gives 0 bytes.
    int length = CharCode_GetCharBytes(s.Image + offset, s.FileCode);
    if (length <= 0 || offset + static_cast<size_t>(length) > s.Size) return 0;
    uint32_t value = CharCode_DecodeChar(s.Image + offset, s.FileCode, bytes);
    return value;
}

// Moves past one character; a byte that does not decode is stepped over alone.
void Advance(INI_PARSE_STATE& s)
{
    int bytes = 0;
    CharAt(s, s.Position, &bytes);
    s.Position += bytes > 0 ? static_cast<size_t>(bytes) : 1;
    if (s.Position > s.Size) s.Position = s.Size;
}

int Is(const INI_PARSE_STATE& s, uint32_t value, DELIMITER delimiter)
{
    return value == s.Delimiters[delimiter];
}

int IsBlank(const INI_PARSE_STATE& s, uint32_t value)
{
    return Is(s, value, DELIM_SPACE) || Is(s, value, DELIM_TAB) || Is(s, value, DELIM_CR) || Is(s, value, DELIM_LF);
}

// A line ends at LF; a CR before it is passed over like other characters. The test comes after
// Advance, so Position ends on the first character of the next line.
void SkipLine(INI_PARSE_STATE& s)
{
    while (s.Position < s.Size) {
        int bytes;
        uint32_t value = CharAt(s, s.Position, &bytes);
        Advance(s);
        if (Is(s, value, DELIM_LF)) return;
    }
}

// The next significant character without moving past it; 0 at the end, or on
// the same line when asked and the line ends or a comment starts.
uint32_t NextSignificant(INI_PARSE_STATE& s, int comments, int stayOnLine)
{
    while (s.Position < s.Size) {
        int bytes;
        uint32_t value = CharAt(s, s.Position, &bytes);
        // Tested before the blank test, because LF is a blank too and would otherwise be skipped
        // into the next line. Position stays on the character that stopped the search.
        if (stayOnLine && (Is(s, value, DELIM_LF) || (comments && Is(s, value, DELIM_COMMENT)))) return 0;
        if (comments && Is(s, value, DELIM_COMMENT)) {
            SkipLine(s);
            continue;
        }
        if (bytes == 0 || IsBlank(s, value)) {
            Advance(s);
            continue;
        }
        // A zero character in the image would also return 0, so callers that look for the end test
        // Position instead.
        return value;
    }
    return 0;
}

// Skips spaces and tabs on the current line.
void SkipSpaces(INI_PARSE_STATE& s)
{
    while (s.Position < s.Size) {
        int bytes;
        uint32_t value = CharAt(s, s.Position, &bytes);
        // CR and LF are not skipped, so an empty value stays empty instead of taking the next
        // line.
        if (!Is(s, value, DELIM_SPACE) && !Is(s, value, DELIM_TAB)) return;
        Advance(s);
    }
}

// Bytes of the name or key at the position, up to the first delimiter.
size_t TokenLength(const INI_PARSE_STATE& s, int isKey)
{
    size_t length = 0;
    while (s.Position + length < s.Size) {
        int bytes;
        uint32_t value = CharAt(s, s.Position + length, &bytes);
        // A blank ends the token, so "[main part]" is known by "main". For keys '=' ends it too,
        // so "a=1" gives the key "a".
        if (IsBlank(s, value) || Is(s, value, DELIM_CLOSE) || (isKey && Is(s, value, DELIM_EQUALS))) break;
        length++;
    }
    return length;
}

// Exact byte comparison, letter case included. The lengths must agree first, so "col" does not
// match "color" and memcmp stays inside the token.
int TokenEquals(const INI_PARSE_STATE& s, size_t length, const char* text, size_t textBytes)
{
    return length == textBytes && memcmp(s.Image + s.Position, text, length) == 0;
}

size_t OutputUnits(const INI_PARSE_STATE& s)
{
    return s.OutputBytes / static_cast<size_t>(s.AppUnit);
}

void PutTerminator(INI_PARSE_STATE& s, size_t unitIndex)
{
    memset(s.Output + unitIndex * s.AppUnit, 0, static_cast<size_t>(s.AppUnit));
}

// Copies file-code characters into the output in the application's code, up
// to the last whole character that leaves room for `reserve` more units.
void CopyConverted(INI_PARSE_STATE& s, size_t offset, size_t length, size_t reserve)
{
    size_t end = offset + length;
    while (offset < end) {
        int bytes;
        uint32_t value = CharAt(s, offset, &bytes);
        if (bytes == 0) {
            offset++;
            continue;
        }
        offset += static_cast<size_t>(bytes);
        uint32_t converted = CharCode_ConvertChar(value, s.FileCode, s.AppCode);
        size_t room = s.OutputBytes - s.Written;
        size_t reserved = reserve * static_cast<size_t>(s.AppUnit);
        // This test also keeps room - reserved from wrapping below zero. A character that does not
        // fit ends the copy, so the output holds whole characters: 8 bytes, one-byte units and a
        // reserve of 1 leave at most 7 bytes of text.
        if (room <= reserved) return;
        int written = CharCode_EncodeChar(converted, s.AppCode, s.Output + s.Written, room - reserved);
        if (written <= 0) return;
        s.Written += static_cast<size_t>(written);
    }
}

int FinishString(INI_PARSE_STATE& s)
{
    size_t unit = s.Written / static_cast<size_t>(s.AppUnit);
    PutTerminator(s, unit);
    return static_cast<int>(unit);
}

// Bytes of a zero-terminated text in a code, its terminator not counted: the narrow texts of an
// application whose code has units of two or four bytes hold zero bytes.
size_t TextBytes(const char* text, int code)
{
    return static_cast<size_t>(CharCode_StrLength(code, text)) * static_cast<size_t>(CharCode_GetUnitSize(code));
}

int CopyDefault(INI_PARSE_STATE& s, const char* defaultText)
{
    // The default is already in the application's code, so it is copied as bytes, cut after the
    // last whole character that leaves a unit for the terminator. A null default gives an empty
    // string and 0.
    s.Written = 0;
    if (defaultText == nullptr || OutputUnits(s) == 0) {
        if (OutputUnits(s) > 0) PutTerminator(s, 0);
        return 0;
    }
    size_t length = TextBytes(defaultText, s.AppCode);
    size_t copied = 0;
    size_t capacity = s.OutputBytes - static_cast<size_t>(s.AppUnit);
    while (copied < length) {
        int bytes = CharCode_GetCharBytes(defaultText + copied, s.AppCode);
        if (bytes <= 0 || copied + bytes > length || copied + bytes > capacity) break;
        copied += static_cast<size_t>(bytes);
    }
    memcpy(s.Output, defaultText, copied);
    s.Written = copied;
    return FinishString(s);
}

// Moves to the line after the header of the section; 0 when it is missing.
int FindSection(INI_PARSE_STATE& s, const char* section, size_t sectionBytes)
{
    // Starts again at the top of the image, and the first header with the name wins; a later
    // section of the same name is not looked at.
    s.Position = 0;
    for (;;) {
        uint32_t value = NextSignificant(s, 1, 0);
        if (s.Position >= s.Size) return 0;
        if (Is(s, value, DELIM_OPEN)) {
            Advance(s);
            SkipSpaces(s);
            size_t length = TokenLength(s, 0);
            if (TokenEquals(s, length, section, sectionBytes)) {
                SkipLine(s);
                return 1;
            }
        }
        SkipLine(s);
    }
}

// Name lists end every name with a zero unit and the list with one more.
int ListSections(INI_PARSE_STATE& s)
{
    size_t units = OutputUnits(s);
    if (units < 2) return 0;
    s.Position = 0;
    for (;;) {
        uint32_t value = NextSignificant(s, 1, 0);
        if (s.Position >= s.Size) break;
        if (!Is(s, value, DELIM_OPEN)) {
            SkipLine(s);
            continue;
        }
        Advance(s);
        SkipSpaces(s);
        size_t length = TokenLength(s, 0);
        if (length > 0) {
            CopyConverted(s, s.Position, length, 0);
            size_t used = s.Written / s.AppUnit;
            // With 8 units and a six-letter name, 2 units are left: units 6 and 7 become zero and
            // the list ends there. A longer name loses its tail to these two zeros.
            if (units - used <= 2) {
                PutTerminator(s, units - 2);
                PutTerminator(s, units - 1);
                return static_cast<int>((units - 2) * s.AppUnit);
            }
            PutTerminator(s, used);
            s.Written += static_cast<size_t>(s.AppUnit);
            // Another name needs three units: one character, its zero and the closing zero. With
            // fewer the list is closed now, which also leaves the final PutTerminator a unit
            // inside the buffer.
            if (units - used - 1 < 3) {
                PutTerminator(s, used + 1);
                return static_cast<int>(s.OutputBytes);
            }
        }
        SkipLine(s);
    }
    PutTerminator(s, s.Written / s.AppUnit);
    return static_cast<int>(s.Written / s.AppUnit);
}

// At a key line: the key's length, with the position on it; 0 at the section's end.
int NextKeyLine(INI_PARSE_STATE& s, size_t* length)
{
    // A '[' at the start of a line opens the next section and so ends this one. The length can be
    // 0, as for a line starting with '='; ListKeys skips such lines.
    uint32_t value = NextSignificant(s, 1, 0);
    if (s.Position >= s.Size || Is(s, value, DELIM_OPEN)) return 0;
    *length = TokenLength(s, 1);
    return 1;
}

int FollowedByEquals(INI_PARSE_STATE& s, size_t length)
{
    // Steps over the key, so a caller that still needs its place must save Position first, as
    // ListKeys does. On success Position is just after the '='; otherwise it is still on the same
    // line and SkipLine can finish it.
    s.Position += length;
    uint32_t value = NextSignificant(s, 0, 1);
    if (!Is(s, value, DELIM_EQUALS)) return 0;
    Advance(s);
    return 1;
}

int ListKeys(INI_PARSE_STATE& s)
{
    size_t units = OutputUnits(s);
    if (units < 2) return 0;
    size_t length;
    while (NextKeyLine(s, &length)) {
        size_t start = s.Position;
        if (length == 0 || !FollowedByEquals(s, length)) {
            SkipLine(s);
            continue;
        }
        CopyConverted(s, start, length, 0);
        size_t used = s.Written / s.AppUnit;
        // A name filling the buffer gives up its tail: with 8 units and a nine-letter name, 8
        // units are copied, then 6 and 7 are set to zero and 6 is returned.
        if (units - used < 2) {
            PutTerminator(s, units - 2);
            PutTerminator(s, units - 1);
            return static_cast<int>(units - 2);
        }
        PutTerminator(s, used);
        s.Written += static_cast<size_t>(s.AppUnit);
        if (units - used - 1 < 3) {
            PutTerminator(s, used + 1);
            return static_cast<int>(units - 1);
        }
        SkipLine(s);
    }
    PutTerminator(s, s.Written / s.AppUnit);
    // The count takes in the names with their zeros but not the closing one: "a" and "bc" occupy 5
    // units, the closing zero sits at index 5, and 5 is returned.
    return static_cast<int>(s.Written / s.AppUnit);
}

// -1 when the key is missing; else the value's units.
int ReadValue(INI_PARSE_STATE& s, const char* key, size_t keyBytes)
{
    size_t length;
    while (NextKeyLine(s, &length)) {
        if (!TokenEquals(s, length, key, keyBytes)) {
            SkipLine(s);
            continue;
        }
        if (!FollowedByEquals(s, length)) return -1;
        // Spaces before the value are dropped, those after it are kept, and ';' does not start a
        // comment here: "k = a ;b" reads as "a ;b".
        SkipSpaces(s);
        size_t start = s.Position, end = start;
        while (end < s.Size) {
            int bytes;
            uint32_t value = CharAt(s, end, &bytes);
            if (Is(s, value, DELIM_CR) || Is(s, value, DELIM_LF)) break;
            end += bytes > 0 ? static_cast<size_t>(bytes) : 1;
        }
        if (end > s.Size) end = s.Size;
        // The reserve of one unit keeps a place for the terminator that FinishString writes; the
        // caller has already turned away buffers of one unit or less.
        CopyConverted(s, start, end - start, 1);
        return FinishString(s);
    }
    return -1;
}

// A byte order mark overrides the caller's charCode, and start skips it so that it does not become
// part of the first line. The size is tested before the bytes, so an empty image is not read.
int DetectImageCode(const unsigned char* image, size_t size, int charCode, size_t* start)
{
    *start = 0;
    if (size >= 3 && image[0] == 0xEF && image[1] == 0xBB && image[2] == 0xBF) {
        *start = 3;
        return CHAR_CODE_UTF8;
    }
    if (size >= 2 && image[0] == 0xFF && image[1] == 0xFE) {
        *start = 2;
        return CHAR_CODE_UTF16LE;
    }
    if (size >= 2 && image[0] == 0xFE && image[1] == 0xFF) {
        *start = 2;
        return CHAR_CODE_UTF16BE;
    }
    return charCode;
}

// Text of the application's code in the file's code, on the stack when small.
struct CONVERTED_TEXT {
    // Text may point into this array, so an object must not be copied or moved once ConvertText
    // has filled it.
    char Stack[STACK_CONVERTED_BYTES];
    char* Text;
    size_t Bytes;
    int Failed;
};

// A null text is not a failure: Text stays null and Bytes 0. Failed is set when the buffer cannot
// be allocated, and callers must test it before using Text.
void ConvertText(CONVERTED_TEXT* out, const char* text, int appCode, int fileCode)
{
    out->Text = nullptr;
    out->Bytes = 0;
    out->Failed = 0;
    if (text == nullptr) return;
    // Allows six bytes for each unit plus 16. A text of 82 units needs 508 bytes and stays in
    // Stack; 83 units need 514 and go to the heap.
    size_t capacity = static_cast<size_t>(CharCode_StrLength(appCode, text)) * 6 + 16;
    out->Text = capacity <= STACK_CONVERTED_BYTES ? out->Stack : static_cast<char*>(Memory_Alloc(capacity, HV_HERE));
    if (out->Text == nullptr) {
        out->Failed = 1;
        return;
    }
    int written = CharCode_ConvertString(text, -1, appCode, out->Text, capacity, fileCode);
    int unit = CharCode_GetUnitSize(fileCode);
    // The written count includes the terminator, which is taken off because a token in the image
    // has none and TokenEquals compares lengths.
    out->Bytes = written > unit ? static_cast<size_t>(written - unit) : 0;
}

void FreeText(CONVERTED_TEXT* text)
{
    // Stack is part of the object and must not reach Memory_Free.
    if (text->Text != nullptr && text->Text != text->Stack) Memory_Free(text->Text);
}

// FileCode must be set before this runs. ASCII characters have the same values in UTF-16, so the
// table can be passed as that code.
void SetDelimiters(INI_PARSE_STATE& s)
{
    static const uint32_t Ascii[DELIM_COUNT] = {';', '[', ']', '=', ' ', '\t', '\r', '\n'};
    for (int i = 0; i < DELIM_COUNT; i++) s.Delimiters[i] = CharCode_ConvertChar(Ascii[i], CHAR_CODE_UTF16LE, s.FileCode);
}

const size_t INI_INT_TEXT_BYTES = 2048;

// The number a value text starts with; the default when no text was read.
int IntOrDefault(int units, const char* text, int defaultValue)
{
    // Units of 0 or less cover a missing key, an empty value and a failed read alike. A text that
    // is there goes to the conversion even if it is not a number.
    return units > 0 ? CharCode_StrToInt(GetCharCodeSetting(), text) : defaultValue;
}

// The whole file through the file access (no read cache, no asynchronous read).
int ReadWholeFile(const wchar_t* path, void** image, size_t* imageBytes)
{
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) return -1;
    File_SourceSeek(stream, 0, 2);
    // The position at the end of the file is its size; the seek back must come before the read.
    int64_t size = File_SourceTell(stream);
    File_SourceSeek(stream, 0, 0);
    *image = size >= 0 ? Memory_Alloc(static_cast<size_t>(size) + 1, HV_HERE) : nullptr;
    // The extra byte in the allocation above gives an empty file a buffer too, so a null image
    // means failure and not emptiness.
    int result = -1;
    if (*image != nullptr) {
        *imageBytes = static_cast<size_t>(size);
        // The file is read as one item, so a short read fails as a whole; an empty file succeeds
        // without a read.
        result = size == 0 || File_SourceRead(*image, static_cast<size_t>(size), 1, stream) == 1 ? 0 : -1;
        if (result == -1) {
            Memory_Free(*image);
            *image = nullptr;
        }
    }
    File_SourceClose(stream);
    return result;
}

} // namespace

int ReadIniStringFromMemory(const char* section, const char* key, const char* defaultText, char* buffer,
                            size_t bufferBytes, const void* image, size_t imageBytes, int charCode)
{
    // A null image with 0 bytes is accepted as an empty file.
    if (buffer == nullptr || (image == nullptr && imageBytes != 0)) return -1;
    int appCode = GetCharCodeSetting();
    if (charCode < 0) charCode = appCode;
    size_t start;
    const unsigned char* bytes = static_cast<const unsigned char*>(image);
    int fileCode = DetectImageCode(bytes, imageBytes, charCode, &start);
    INI_PARSE_STATE s = {};
    s.Image = bytes + start;
    s.Size = imageBytes - start;
    s.FileCode = fileCode;
    s.AppCode = appCode;
    s.AppUnit = CharCode_GetUnitSize(appCode);
    s.Output = buffer;
    s.OutputBytes = bufferBytes;
    // OutputUnits divides by AppUnit, so zero must be turned away before parsing starts.
    if (s.AppUnit <= 0) return -1;
    SetDelimiters(s);

    // A null section asks for the section names, and key and defaultText are then ignored; a null
    // key asks for the names of the section's keys.
    if (section == nullptr) return ListSections(s);
    CONVERTED_TEXT sectionText, keyText;
    ConvertText(&sectionText, section, appCode, fileCode);
    ConvertText(&keyText, key, appCode, fileCode);
    int result = -1;
    if (!sectionText.Failed && !keyText.Failed) {
        // One unit holds just the terminator, so the answer is an empty string without a search.
        // With no unit at all nothing is written.
        if (key != nullptr && OutputUnits(s) <= 1) {
            if (OutputUnits(s) == 1) PutTerminator(s, 0);
            result = 0;
        } else if (!FindSection(s, sectionText.Text, sectionText.Bytes)) {
            // A missing section yields the default even when key names were asked for.
            result = CopyDefault(s, defaultText);
        } else if (key == nullptr) {
            result = ListKeys(s);
        } else {
            result = ReadValue(s, keyText.Text, keyText.Bytes);
            // A value that is present but empty returns 0 and does not bring in the default.
            if (result < 0) result = CopyDefault(s, defaultText);
        }
    }
    FreeText(&sectionText);
    FreeText(&keyText);
    return result;
}

int ReadIniString(const char* section, const char* key, const char* defaultText, char* buffer, size_t bufferBytes,
                  const char* path, int charCode)
{
    if (path == nullptr) return -1;
    // A path too long for the buffer is refused, never cut to another path.
    wchar_t widePath[1024];
    int needed = CharCode_ConvertString(path, -1, GetCharCodeSetting(), nullptr, 0, CHAR_CODE_UTF16LE);
    if (needed <= 0 || static_cast<size_t>(needed) > sizeof(widePath)) return -1;
    CharCode_ConvertString(path, -1, GetCharCodeSetting(), widePath, sizeof(widePath), CHAR_CODE_UTF16LE);
    void* image = nullptr;
    size_t imageBytes = 0;
    // An unreadable file returns -1 and leaves the buffer alone, unlike a missing section or key,
    // which gives the default.
    if (ReadWholeFile(widePath, &image, &imageBytes) == -1) return -1;
    int result = ReadIniStringFromMemory(section, key, defaultText, buffer, bufferBytes, image, imageBytes, charCode);
    Memory_Free(image);
    return result;
}

int ReadIniIntFromMemory(const char* section, const char* key, int defaultValue, const void* image,
                         size_t imageBytes, int charCode)
{
    // A null section or key would turn the read into a listing of names, whose text must not be
    // taken for a number.
    if (section == nullptr || key == nullptr) return defaultValue;
    char text[INI_INT_TEXT_BYTES];
    // With a null default text a missing key comes back as 0 units, which IntOrDefault replaces by
    // defaultValue.
    int units = ReadIniStringFromMemory(section, key, nullptr, text, sizeof(text), image, imageBytes, charCode);
    return IntOrDefault(units, text, defaultValue);
}

int ReadIniInt(const char* section, const char* key, int defaultValue, const char* path, int charCode)
{
    if (section == nullptr || key == nullptr) return defaultValue;
    char text[INI_INT_TEXT_BYTES];
    // The -1 for an unreadable file also ends in defaultValue, so callers cannot tell it from a
    // missing key.
    return IntOrDefault(ReadIniString(section, key, nullptr, text, sizeof(text), path, charCode), text, defaultValue);
}

namespace {

// Zero-terminated copies of the four texts given with lengths, in the application's code, then the call.
template <typename CALL>
int CallWithTerminated(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                       const char* defaultText, size_t defaultLength, const char* path, size_t pathLength, CALL call)
{
    // The nesting keeps the four copies alive while call runs, and its result passes back out
    // through the layers.
    return CharCode_CallWithCopied(section, sectionLength, [&](const char* s) {
        return CharCode_CallWithCopied(key, keyLength, [&](const char* k) {
            return CharCode_CallWithCopied(defaultText, defaultLength, [&](const char* d) {
                return CharCode_CallWithCopied(path, pathLength, [&](const char* f) { return call(s, k, d, f); });
            });
        });
    });
}

} // namespace

int ReadIniStringLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                     const char* defaultText, size_t defaultLength, char* buffer, size_t bufferBytes,
                     const char* path, size_t pathLength, int charCode)
{
    return CallWithTerminated(section, sectionLength, key, keyLength, defaultText, defaultLength, path, pathLength,
                              [&](const char* s, const char* k, const char* d, const char* f) {
                                  return ReadIniString(s, k, d, buffer, bufferBytes, f, charCode);
                              });
}

int ReadIniStringFromMemoryLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                               const char* defaultText, size_t defaultLength, char* buffer, size_t bufferBytes,
                               const void* image, size_t imageBytes, int charCode)
{
    // There is no path here, so null with length 0 fills its place and the lambda ignores the
    // fourth text.
    return CallWithTerminated(section, sectionLength, key, keyLength, defaultText, defaultLength, nullptr, 0,
                              [&](const char* s, const char* k, const char* d, const char*) {
                                  return ReadIniStringFromMemory(s, k, d, buffer, bufferBytes, image, imageBytes,
                                                                 charCode);
                              });
}

// -1 (not the default) when a copy buffer cannot be had.
int ReadIniIntLen(const char* section, size_t sectionLength, const char* key, size_t keyLength, int defaultValue,
                  const char* path, size_t pathLength, int charCode)
{
    return CallWithTerminated(section, sectionLength, key, keyLength, nullptr, 0, path, pathLength,
                              [&](const char* s, const char* k, const char*, const char* f) {
                                  return ReadIniInt(s, k, defaultValue, f, charCode);
                              });
}

int ReadIniIntFromMemoryLen(const char* section, size_t sectionLength, const char* key, size_t keyLength,
                            int defaultValue, const void* image, size_t imageBytes, int charCode)
{
    // Neither a default text nor a path exists for this call, so both places are filled with null
    // and ignored.
    return CallWithTerminated(section, sectionLength, key, keyLength, nullptr, 0, nullptr, 0,
                              [&](const char* s, const char* k, const char*, const char*) {
                                  return ReadIniIntFromMemory(s, k, defaultValue, image, imageBytes, charCode);
                              });
}

} // namespace Harvo

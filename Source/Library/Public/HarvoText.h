// Public functions: character codes and the string utilities, on narrow text
// in the narrow character-code setting.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Harvo {

// Character codes, numbered by code page. Narrow text (every char* string the library takes) is read in the
// narrow code, wide text (wchar_t*) in UTF-16.
enum CHAR_CODE {
    CHAR_CODE_CP932 = 932,      // Shift_JIS
    CHAR_CODE_CP936 = 936,      // simplified Chinese GBK
    CHAR_CODE_CP949 = 949,      // Korean Unified Hangul Code
    CHAR_CODE_CP950 = 950,      // traditional Chinese Big5
    CHAR_CODE_CP1252 = 1252,    // Windows Western European
    CHAR_CODE_UTF16LE = 1200,
    CHAR_CODE_UTF16BE = 1201,
    CHAR_CODE_UTF8 = 65001,
    CHAR_CODE_LATIN9 = 32764,   // code page 1252 with the eight replacements of ISO 8859-15
    CHAR_CODE_LATIN1 = 32765,   // single bytes taken as the values 0-255
    CHAR_CODE_UTF32LE = 32766,
    CHAR_CODE_UTF32BE = 32767,
};

// Bytes written including the terminator; the destination is taken to be large enough.
int ConvertTextCharCode(int sourceCode, const void* source, int destinationCode, void* destination);
// Bytes of the character at text judged from its first unit; -1 for an unknown code.
int GetCharByteCount(int code, const void* text);
// The narrow code. Unless it is set, the first text the library reads picks it from the system's OEM code
// page: 936, 949, 950 and 1252 are kept, every other page (437 and 850 of Western systems, 65001 of UTF-8
// systems, 932) gives code page 932, so narrow text is read as Shift_JIS.
int GetCharCodeSetting();
// The wide code: 1200 (UTF-16LE).
int GetWCharCodeSetting();
// Sets the narrow code (a CHAR_CODE), e.g. CHAR_CODE_UTF8 for UTF-8 sources; call it before StartLibrary and
// before any other text function, since text handled earlier was read in the code chosen then. 0.
int SetCharCodeSetting(int code);

double ConvertTextToDouble(const char* text);
int ConvertTextToInt(const char* text);
// The buffer, or null for a radix outside 2 to 36.
char* ConvertIntToText(int value, char* buffer, int radix);
// The buffer, or null when not even the terminator fits or the radix is outside 2 to 36.
char* ConvertIntToTextBounded(int value, char* buffer, size_t size, int radix);
// Characters written before the terminator; capacity in units, terminator included.
int FormatTextBounded(char* buffer, size_t capacity, const char* format, ...);
int FormatTextBoundedVa(char* buffer, size_t capacity, const char* format, va_list args);
int FormatText(char* buffer, const char* format, ...);
int FormatTextVa(char* buffer, const char* format, va_list args);
// Number of values stored.
int ScanText(const char* text, const char* format, ...);
int ScanTextVa(const char* text, const char* format, va_list args);

// Counts and positions are characters in the Chars and CharPos forms and units (bytes) in the Units and UnitPos
// forms; the size of a Bounded form is the destination's size in bytes, the terminator included.
int AppendText(char* destination, const char* source);
int AppendTextBounded(char* destination, size_t size, const char* source);
int FindTextCharIndex(const char* text, unsigned int value);
char* FindTextChar(const char* text, unsigned int value);
int CompareText(const char* a, const char* b);
int CopyText(char* destination, const char* source);
int CopyTextBounded(char* destination, size_t size, const char* source);
unsigned int GetTextCharAtCharPos(const char* text, int index, int* units);
unsigned int GetTextCharAtUnitPos(const char* text, int index, int* units);
int CompareTextNoCase(const char* a, const char* b);
int GetTextCharCount(const char* text);
int GetTextLength(const char* text);
int CompareTextChars(const char* a, const char* b, int count);
int CompareTextUnits(const char* a, const char* b, int count);
int CopyTextChars(char* destination, const char* source, int count);
int CopyTextCharsBounded(char* destination, size_t size, const char* source, int count);
int CopyTextUnits(char* destination, const char* source, int count);
int CopyTextUnitsBounded(char* destination, size_t size, const char* source, int count);
int CopyTextFromCharPos(char* destination, const char* source, int index);
int CopyTextFromCharPosBounded(char* destination, size_t size, const char* source, int index);
int CopyTextFromUnitPos(char* destination, const char* source, int index);
int CopyTextFromUnitPosBounded(char* destination, size_t size, const char* source, int index);
int CompareTextCharsAtCharPos(const char* a, const char* b, int index, int count);
int CompareTextUnitsAtUnitPos(const char* a, const char* b, int index, int count);
int CopyTextCharsAtCharPos(char* destination, const char* source, int index, int count);
int CopyTextCharsAtCharPosBounded(char* destination, size_t size, const char* source, int index, int count);
int CopyTextUnitsAtUnitPos(char* destination, const char* source, int index, int count);
int CopyTextUnitsAtUnitPosBounded(char* destination, size_t size, const char* source, int index, int count);
char* GetTextPointerAtCharPos(const char* text, int index);
char* GetTextPointerAtUnitPos(const char* text, int index);
// Writes the character over the units at the position; the units written, 0
// when the text's code cannot hold it or when it would reach past the text's
// terminator (nothing is written past the terminator, so a buffer just large
// enough for its text is enough; a character that ends on the terminator
// replaces it and leaves the text unterminated); -1 when the position does not
// exist.
int SetTextCharAtCharPos(char* text, int index, unsigned int value);
int SetTextCharAtUnitPos(char* text, int index, unsigned int value);
int FindTextLastCharIndex(const char* text, unsigned int value);
char* FindTextLastChar(const char* text, unsigned int value);
int CopyTextLastChars(char* destination, const char* source, int count);
int CopyTextLastCharsBounded(char* destination, size_t size, const char* source, int count);
int CopyTextLastUnits(char* destination, const char* source, int count);
int CopyTextLastUnitsBounded(char* destination, size_t size, const char* source, int count);
int FindTextLastStringIndex(const char* text, const char* sub);
char* FindTextLastString(const char* text, const char* sub);
int FindTextStringIndex(const char* text, const char* sub);
char* FindTextString(const char* text, const char* sub);
char* ConvertTextToUpper(char* text);

} // namespace Harvo

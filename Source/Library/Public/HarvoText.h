// Public functions: character codes and the string utilities, on narrow text
// in the narrow character-code setting.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Harvo {

// Bytes written including the terminator; the destination is taken to be large enough.
int ConvertTextCharCode(int sourceCode, const void* source, int destinationCode, void* destination);
// Bytes of the character at text judged from its first unit; -1 for an unknown code.
int GetCharByteCount(int code, const void* text);
int GetCharCodeSetting();
int GetWCharCodeSetting();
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
// Units written; -1 when the position does not exist.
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

// String functions: the library's own string library over any character code
// (measure, copy, compare, search, case), and the String_ wrappers that supply
// the narrow or wide code of the settings.
#pragma once

#include "HvChar.h"

namespace Harvo {

// Measuring.
int CharCode_StrLength(int code, const void* str);
int CharCode_StrCharCount(int code, const void* str);

// Copying and appending; sizes in bytes, n and index in the measure the name says.
void CharCode_StrCopy(int code, void* dst, const void* src);
void CharCode_StrCopyBounded(int code, void* dst, size_t size, const void* src);
void CharCode_StrAppend(int code, void* dst, const void* src);
void CharCode_StrAppendBounded(int code, void* dst, size_t size, const void* src);
void CharCode_StrCopyUnits(int code, void* dst, const void* src, int n);
void CharCode_StrCopyUnitsBounded(int code, void* dst, size_t size, const void* src, int n);
void CharCode_StrCopyChars(int code, void* dst, const void* src, int n);
void CharCode_StrCopyCharsBounded(int code, void* dst, size_t size, const void* src, int n);
void CharCode_StrCopyFromCharPos(int code, void* dst, const void* src, int index);
void CharCode_StrCopyFromCharPosBounded(int code, void* dst, size_t size, const void* src, int index);
void CharCode_StrCopyFromUnitPos(int code, void* dst, const void* src, int index);
void CharCode_StrCopyFromUnitPosBounded(int code, void* dst, size_t size, const void* src, int index);
void CharCode_StrCopyCharsAtCharPos(int code, void* dst, const void* src, int index, int n);
void CharCode_StrCopyCharsAtCharPosBounded(int code, void* dst, size_t size, const void* src, int index, int n);
void CharCode_StrCopyUnitsAtUnitPos(int code, void* dst, const void* src, int index, int n);
void CharCode_StrCopyUnitsAtUnitPosBounded(int code, void* dst, size_t size, const void* src, int index, int n);
void CharCode_StrCopyLastChars(int code, void* dst, const void* src, int n);
void CharCode_StrCopyLastCharsBounded(int code, void* dst, size_t size, const void* src, int n);
void CharCode_StrCopyLastUnits(int code, void* dst, const void* src, int n);
void CharCode_StrCopyLastUnitsBounded(int code, void* dst, size_t size, const void* src, int n);

// Positions.
void* CharCode_StrPointerAtCharPos(int code, const void* str, int index);
void* CharCode_StrPointerAtUnitPos(int code, const void* str, int index);
uint32_t CharCode_StrGetCharAtCharPos(int code, const void* str, int index, int* units);
uint32_t CharCode_StrGetCharAtUnitPos(int code, const void* str, int index, int* units);
// Units written over the units there; 0 when the code cannot hold the value or
// the character would pass the terminator (nothing is written past it; one that
// ends on it leaves the string without a terminator); -1 when the position
// does not exist.
int CharCode_StrSetCharAtCharPos(int code, void* str, int index, uint32_t value);
int CharCode_StrSetCharAtUnitPos(int code, void* str, int index, uint32_t value);

// Comparisons: -1, 0 or +1.
int CharCode_StrCompare(int code, const void* a, const void* b);
int CharCode_StrCompareUnits(int code, const void* a, const void* b, int n);
int CharCode_StrCompareAscii(int code, const void* str, const char* bytes);
int CharCode_StrCompareNoCase(int code, const void* a, const void* b);
int CharCode_StrCompareChars(int code, const void* a, const void* b, int n);
int CharCode_StrCompareCharsAtCharPos(int code, const void* a, const void* b, int index, int n);
int CharCode_StrCompareUnitsAtUnitPos(int code, const void* a, const void* b, int index, int n);

// Searching.
void* CharCode_StrFindChar(int code, const void* str, uint32_t value);
int CharCode_StrFindCharIndex(int code, const void* str, uint32_t value);
void* CharCode_StrFindLastChar(int code, const void* str, uint32_t value);
int CharCode_StrFindLastCharIndex(int code, const void* str, uint32_t value);
void* CharCode_StrFindString(int code, const void* str, const void* sub);
int CharCode_StrFindStringIndex(int code, const void* str, const void* sub);
void* CharCode_StrFindLastString(int code, const void* str, const void* sub);
int CharCode_StrFindLastStringIndex(int code, const void* str, const void* sub);

// Case, in place.
void* CharCode_StrToUpper(int code, void* str);
void* CharCode_StrToLower(int code, void* str);

// Narrow text in CharCode, wide text in WCharCode.
double String_ToDouble(const char* text);
double String_ToDoubleW(const wchar_t* text);
int String_ToInt(const char* text);
int String_ToIntW(const wchar_t* text);
char* String_FromInt(int value, char* buffer, int radix);
wchar_t* String_FromIntW(int value, wchar_t* buffer, int radix);
char* String_FromIntBounded(int value, char* buffer, size_t size, int radix);
wchar_t* String_FromIntBoundedW(int value, wchar_t* buffer, size_t size, int radix);
void String_Append(char* dst, const char* src);
void String_AppendW(wchar_t* dst, const wchar_t* src);
void String_AppendBounded(char* dst, size_t size, const char* src);
void String_AppendBoundedW(wchar_t* dst, size_t size, const wchar_t* src);
char* String_FindChar(const char* str, int value);
wchar_t* String_FindCharW(const wchar_t* str, wchar_t value);
int String_Compare(const char* a, const char* b);
int String_CompareW(const wchar_t* a, const wchar_t* b);
void String_Copy(char* dst, const char* src);
void String_CopyW(wchar_t* dst, const wchar_t* src);
void String_CopyBounded(char* dst, size_t size, const char* src);
void String_CopyBoundedW(wchar_t* dst, size_t size, const wchar_t* src);
int String_CompareNoCase(const char* a, const char* b);
int String_CompareNoCaseW(const wchar_t* a, const wchar_t* b);
int String_Length(const char* str);
size_t String_LengthW(const wchar_t* str);
int String_CompareUnits(const char* a, const char* b, int n);
int String_CompareUnitsW(const wchar_t* a, const wchar_t* b, int n);
void String_CopyUnits(char* dst, const char* src, int n);
void String_CopyUnitsW(wchar_t* dst, const wchar_t* src, int n);
void String_CopyUnitsBounded(char* dst, size_t size, const char* src, int n);
void String_CopyUnitsBoundedW(wchar_t* dst, size_t size, const wchar_t* src, int n);
char* String_FindLastChar(const char* str, int value);
wchar_t* String_FindLastCharW(const wchar_t* str, wchar_t value);
char* String_FindString(const char* str, const char* sub);
wchar_t* String_FindStringW(const wchar_t* str, const wchar_t* sub);
char* String_ToUpper(char* str);
wchar_t* String_ToUpperW(wchar_t* str);

int String_FormatBounded(char* buffer, size_t capacity, const char* format, ...);
int String_FormatBoundedW(wchar_t* buffer, size_t capacity, const wchar_t* format, ...);
int String_Format(char* buffer, const char* format, ...);
int String_FormatW(wchar_t* buffer, const wchar_t* format, ...);
int String_FormatBoundedVa(char* buffer, size_t capacity, const char* format, va_list args);
int String_FormatBoundedVaW(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args);
int String_FormatVa(char* buffer, const char* format, va_list args);
int String_FormatVaW(wchar_t* buffer, const wchar_t* format, va_list args);

} // namespace Harvo

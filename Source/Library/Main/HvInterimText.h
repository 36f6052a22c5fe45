// Interim text services: the character-code and string functions the file
// and archive modules call, with minimal bodies until the character-code
// module provides them.
#pragma once

#include "HvChar.h"

namespace Harvo {

struct CHAR_CODE_SETTINGS {
    int CharSet;
    int CharCode;
    int WCharCode;
};

extern CHAR_CODE_SETTINGS CharCodeSettings;

int CharCode_GetUnitSize(int code);
uint32_t CharCode_DecodeChar(const void* position, int code, int* bytes);
int CharCode_EncodeChar(uint32_t value, int code, void* destination, size_t room);
void* CharCode_StrToUpper(int code, void* string);
void CharCode_StrCopyUnits(int code, void* destination, const void* source, size_t count);

size_t String_LengthW(const wchar_t* string);
void String_CopyBoundedW(wchar_t* destination, size_t destinationSize, const wchar_t* source);
void String_AppendBoundedW(wchar_t* destination, size_t destinationSize, const wchar_t* source);
int String_CompareW(const wchar_t* a, const wchar_t* b);
int String_CompareNoCaseW(const wchar_t* a, const wchar_t* b);
wchar_t* String_FindCharW(const wchar_t* string, wchar_t value);

int Directory_SetCurrentW(const wchar_t* path);
wchar_t* Directory_GetCurrentW(wchar_t* buffer, size_t bufferSize);

} // namespace Harvo

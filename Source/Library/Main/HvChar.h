// Character codes: the twelve codes the library understands, reading and
// writing one character in each, the process-wide narrow and wide code
// settings, the code-page tables and the conversion between any two codes.
// The printf and scanf cores are declared here too (bodies in HvCharPrint and
// HvCharScan), since nearly every caller of the converter also formats.
#pragma once

#include "HvCommon.h"
#include "Public/HarvoText.h"

#include <cstdarg>

namespace Harvo {

// CHAR_SET numbers of the narrow code; 0 means the settings are not initialised yet.
enum CHAR_SET {
    CHAR_SET_NONE = 0,
    CHAR_SET_CP932 = 1,
    CHAR_SET_CP949 = 2,
    CHAR_SET_CP950 = 3,
    CHAR_SET_CP936 = 4,
    CHAR_SET_CP1252 = 5,
    CHAR_SET_LATIN9 = 6,
    CHAR_SET_UTF8 = 7,
};

// The codes of the application's narrow and the library's wide strings.
struct CHAR_CODE_SETTINGS {
    int CharSet;
    int CharCode;
    int WCharCode;
};

extern CHAR_CODE_SETTINGS CharCodeSettings;

// One two-way table of a code page: character value to UTF-16 unit and back; 0 = no mapping.
struct CODE_PAGE_TABLE {
    volatile int Built;
    // 1 when bytes 1-127 map to themselves both ways and no UTF-16 surrogate
    // has a form: the bulk kernels copy ASCII runs whole and meet surrogates
    // only among the unmapped units.
    int BulkReady;
    uint16_t Forward[65536];
    uint16_t Reverse[65536];
};

// Per character.
int CharCode_GetUnitSize(int code);
int CharCode_GetUnitSizeCore(int code);
// Bytes of the character judged from its first unit; -1 for an unknown code or invalid UTF-8 first byte.
int CharCode_GetCharBytes(const void* text, int code);
int CharCode_GetCharBytesCore(const void* text, int code);
// Value of one character; 0 at the terminator (bytes = unit size) and on an invalid sequence (bytes = 0).
uint32_t CharCode_DecodeChar(const void* text, int code, int* bytes);
uint32_t CharCode_DecodeCharCore(const void* text, int code, int* bytes, int64_t* unitCounter);
// Bytes written (or that would be); 0 when the code cannot hold the value or the room is too small.
int CharCode_EncodeChar(uint32_t value, int code, void* destination, size_t room);
int CharCode_EncodeCharCore(uint32_t value, int code, void* destination, size_t room);
int CharCode_EncodeCharNoLimit(uint32_t value, int code, void* destination);
const void* CharCode_PointerAtChar(const void* text, int code, int index);
uint32_t CharCode_GetCharAt(const void* text, int code, int index);
int CharCode_CountChars(const void* text, int code);

// Conversion.
uint32_t CharCode_ConvertCharCore(uint32_t value, int sourceCode, int destinationCode);
uint32_t CharCode_ConvertChar(uint32_t value, int sourceCode, int destinationCode);
// Bytes written including the terminator (needed, with a null destination);
// source length in units, negative up to the terminator.
int CharCode_ConvertString(const void* source, int sourceLength, int sourceCode, void* destination,
                           size_t destinationSize, int destinationCode);
int CharCode_ConvertCharValues(const uint32_t* source, int sourceCode, uint32_t* destination, size_t destinationSize,
                               int destinationCode);
int CharCode_StrToCodePoints(const void* text, int code, uint32_t* destination);
int CharCode_StrToCodePointsBounded(const void* text, int code, uint32_t* destination, size_t destinationSize);
int CharCode_DecodeToCodePoints(const void* text, int code, uint32_t* destination, size_t destinationSize);
int CharCode_StrFromCodePoints(const uint32_t* values, void* destination, size_t destinationSize, int code);
int CharCode_SkipBlankCodePoints(const uint32_t* values);
int CharCode_StrCountValidChars(const void* text, int code, int* allValid);

// A text decoded into a value array: a stack buffer for texts of up to 1007
// characters, else a heap block; zero-filled 64 bytes past the array's end so
// that a look one value past the end reads 0.
struct VALUE_ARRAY {
    uint32_t Stack[1024];
    uint32_t* Values;
    int Heap;
};

// 0, or -1 when the heap block cannot be allocated.
int CharCode_OpenValueArray(VALUE_ARRAY* array, const void* text, int code);
void CharCode_CloseValueArray(VALUE_ARRAY* array);

// Settings.
int CharCode_Init();
int CharCode_InitSettings();
int CharCode_SetCharCode(int code);
int CharCode_SetCharSetRaw(int charSet);
int CharCode_SetWCharCode(int code);
int CharCode_GetCharSet();
int CharCode_GetCharCodeRaw();
int CharCode_GetWCharCodeRaw();
// The setting, initialised on first read.
int CharCode_GetCharCode();
int CharCode_GetWCharCode();

// Windows half: fills a table from the platform's converter, and reads the OEM code page.
void CharCode_FillTableWin(int code, CODE_PAGE_TABLE* table);
int CharCode_GetOemCodePageWin();

// Units written before the terminator; capacity counts units of the output code.
int CharCode_StrFormatBoundedVa(int outputCode, int wide, int charCode, int wcharCode, void* buffer,
                                size_t capacity, const void* format, va_list args);
int CharCode_StrFormatVa(int outputCode, int wide, int charCode, int wcharCode, void* buffer, const void* format,
                         va_list args);
int CharCode_StrFormatBounded(int outputCode, int wide, int charCode, int wcharCode, void* buffer, size_t capacity,
                              const void* format, ...);
int CharCode_StrFormat(int outputCode, int wide, int charCode, int wcharCode, void* buffer, const void* format, ...);

// Number of values stored.
int CharCode_StrScanVa(int inputCode, int wide, int charCode, int wcharCode, const void* text, const void* format,
                       va_list args);
int CharCode_StrScan(int inputCode, int wide, int charCode, int wcharCode, const void* text, const void* format, ...);

} // namespace Harvo

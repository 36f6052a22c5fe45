// Character codes: the twelve codes the library understands and the
// conversion between them, with the printf and scanf cores.
#pragma once

#include "HvCommon.h"

#include <cstdarg>

namespace Harvo {

enum CHAR_CODE {
    CHAR_CODE_CP932 = 932,
    CHAR_CODE_CP936 = 936,
    CHAR_CODE_CP949 = 949,
    CHAR_CODE_CP950 = 950,
    CHAR_CODE_CP1252 = 1252,
    CHAR_CODE_UTF16LE = 1200,
    CHAR_CODE_UTF16BE = 1201,
    CHAR_CODE_UTF8 = 65001,
    CHAR_CODE_LATIN9 = 32764,
    CHAR_CODE_LATIN1 = 32765,
    CHAR_CODE_UTF32LE = 32766,
    CHAR_CODE_UTF32BE = 32767,
};

int CharCode_Init();
int CharCode_InitSettings();
// The code of the application's narrow strings.
int GetCharCodeSetting();

// Bytes written including the terminator (needed, with a null destination);
// source length in units, negative up to the terminator.
int CharCode_ConvertString(const void* source, int sourceLength, int sourceCode, void* destination,
                           size_t destinationSize, int destinationCode);

// Units written before the terminator; capacity counts units of the output code.
int CharCode_StrFormatBoundedVa(int outputCode, int wide, int charCode, int wcharCode, void* buffer,
                                size_t capacity, const void* format, va_list args);

} // namespace Harvo

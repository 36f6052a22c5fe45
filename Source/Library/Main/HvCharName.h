// Character codes: the string forms of the public functions. A narrow name or
// string in the application's character code reaches the UTF-16 form through
// a stack buffer, or a heap block for long ones; a Len form's name is cut and
// terminated. Each helper calls the given function with the result and passes
// its value back; -1 when a heap block cannot be had.
#pragma once

#include "HvChar.h"
#include "HvMemory.h"
#include "HvString.h"

#include <cstring>

namespace Harvo {

constexpr size_t CHAR_NAME_BUFFER_UNITS = 512;
constexpr size_t CHAR_NAME_COPY_BYTES = 512;

// Narrow conversion (convertAlways 0) and converting Len (convertAlways 1, length given).
template <typename CALL>
int CharCode_CallWithConverted(const char* name, int length, int convertAlways, CALL call)
{
    if (name == nullptr) return call(static_cast<const wchar_t*>(nullptr));
    int code = CharCode_GetCharCode();
    int wideCode = CharCode_GetWCharCode();
    if (!convertAlways && code == wideCode) return call(reinterpret_cast<const wchar_t*>(name));
    if (!convertAlways) length = CharCode_StrLength(code, name);
    if (length < 0) return -1;
    // A four-byte unit may become a surrogate pair.
    size_t units = static_cast<size_t>(length) * (CharCode_GetUnitSize(code) == 4 ? 2 : 1);
    wchar_t stackBuffer[CHAR_NAME_BUFFER_UNITS];
    wchar_t* buffer = stackBuffer;
    size_t capacity = 2 * units + 32;
    if (units + 16 > CHAR_NAME_BUFFER_UNITS) {
        buffer = static_cast<wchar_t*>(Memory_Alloc(capacity, HV_HERE));
        if (buffer == nullptr) return -1;
    }
    CharCode_ConvertString(name, length, code, buffer, capacity, wideCode);
    int result = call(static_cast<const wchar_t*>(buffer));
    if (buffer != stackBuffer) Memory_Free(buffer);
    return result;
}

template <typename CALL>
int CharCode_CallWithWide(const char* name, CALL call)
{
    return CharCode_CallWithConverted(name, 0, 0, call);
}

template <typename CALL>
int CharCode_CallWithWideLen(const char* name, size_t length, CALL call)
{
    if (length > 0x3FFFFFFF) return -1;
    return CharCode_CallWithConverted(name, static_cast<int>(length), 1, call);
}

// Copying Len: a terminated copy in the application's code for the plain form.
template <typename CALL>
int CharCode_CallWithCopied(const char* name, size_t length, CALL call)
{
    if (name == nullptr) return call(static_cast<const char*>(nullptr));
    if (length > 0x3FFFFFFF) return -1;
    int code = CharCode_GetCharCode();
    size_t unit = static_cast<size_t>(CharCode_GetUnitSize(code));
    char stackBuffer[CHAR_NAME_COPY_BYTES];
    char* buffer = stackBuffer;
    if ((length + 1) * unit > CHAR_NAME_COPY_BYTES) {
        buffer = static_cast<char*>(Memory_Alloc((length + 16) * unit, HV_HERE));
        if (buffer == nullptr) return -1;
    }
    CharCode_StrCopyUnits(code, buffer, name, static_cast<int>(length));
    memset(buffer + length * unit, 0, unit);
    int result = call(static_cast<const char*>(buffer));
    if (buffer != stackBuffer) Memory_Free(buffer);
    return result;
}

} // namespace Harvo

// Character-code placeholder: UTF-16 to UTF-8 and UTF-16 formatting only,
// until the full converter and formatter land.
#include "HvChar.h"

#include <cwchar>

namespace Harvo {

namespace {

int EncodeUtf8(uint32_t value, unsigned char* out)
{
    if (value < 0x80) { out[0] = static_cast<unsigned char>(value); return 1; }
    if (value < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (value >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (value >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (value >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    return 4;
}

} // namespace

int CharCode_Init()
{
    return 0;
}

int CharCode_InitSettings()
{
    return 0;
}

int GetCharCodeSetting()
{
    return CHAR_CODE_CP932;
}

int CharCode_ConvertString(const void* source, int sourceLength, int sourceCode, void* destination,
                           size_t destinationSize, int destinationCode)
{
    if (sourceCode != CHAR_CODE_UTF16LE || destinationCode != CHAR_CODE_UTF8) return 0;
    const wchar_t* text = static_cast<const wchar_t*>(source);
    unsigned char* out = static_cast<unsigned char*>(destination);
    size_t written = 0;
    unsigned char bytes[4];
    for (int i = 0; sourceLength < 0 ? text[i] != 0 : i < sourceLength; i++) {
        uint32_t value = static_cast<uint16_t>(text[i]);
        if (value >= 0xD800 && value < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            value = 0x10000 + ((value - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
            i++;
        }
        int count = EncodeUtf8(value, bytes);
        if (out != nullptr && written + count + 1 > destinationSize) break;
        if (out != nullptr) memcpy(out + written, bytes, count);
        written += count;
    }
    if (out != nullptr) {
        if (destinationSize == 0) return 0;
        out[written] = 0;
    }
    return static_cast<int>(written + 1);
}

int CharCode_StrFormatBoundedVa(int outputCode, int, int, int, void* buffer, size_t capacity, const void* format,
                                va_list args)
{
    if (outputCode != CHAR_CODE_UTF16LE || capacity == 0) return 0;
    int written = vswprintf(static_cast<wchar_t*>(buffer), capacity, static_cast<const wchar_t*>(format), args);
    return written < 0 ? static_cast<int>(capacity) - 1 : written;
}

} // namespace Harvo

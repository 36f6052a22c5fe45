// Windows half of the character codes: fills a code-page table through the
// platform's multi-byte converter and reads the OEM code page, both through
// the entry-point table.
// Calls: only the base modules.
#include "../HvChar.h"
#include "HvWinAPI.h"

namespace Harvo {

namespace {

bool IsCandidate(int codePage, unsigned value)
{
    if (codePage == CHAR_CODE_CP1252) return value < 256;
    if (value < 256) return true;
    unsigned lead = value >> 8;
    if (codePage == CHAR_CODE_CP932) return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return lead >= 0x80;
}

} // namespace

// Ascending candidates, so a UTF-16 value shared by several code values maps back to the highest.
void CharCode_FillTableWin(int codePage, CODE_PAGE_TABLE* table)
{
    WinAPI_EnsureLoaded();
    unsigned last = codePage == CHAR_CODE_CP1252 ? 0xFF : 0xFFFF;
    for (unsigned value = 0; value <= last; value++) {
        if (!IsCandidate(codePage, value)) continue;
        char bytes[3] = {};
        if (value < 256) {
            bytes[0] = static_cast<char>(value);
        } else {
            bytes[0] = static_cast<char>(value >> 8);
            bytes[1] = static_cast<char>(value & 0xFF);
        }
        WCHAR output[8];
        if (WinAPI.MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, -1, output, 8) == 0) continue;
        table->Forward[value] = output[0];
        table->Reverse[output[0]] = static_cast<uint16_t>(value);
    }
}

int CharCode_GetOemCodePageWin()
{
    WinAPI_EnsureLoaded();
    return static_cast<int>(WinAPI.GetOEMCP());
}

} // namespace Harvo

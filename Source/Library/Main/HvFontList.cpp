// Font dump and font-name listing: one log line per font handle, and the
// installed font families by Japanese script, charset or face name, written
// into the caller's list or a scratch list of this module. Keeps no state.
// Calls: HvFontQuery, Windows/HvFontWin.
#include "HvFont.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

const int NARROW_NAME_BYTES = 64;
// The list a listing without one of the caller's writes into: room for 2,097,152 names.
const size_t SCRATCH_LIST_BYTES = 268435456;
const int SCRATCH_LIST_NAMES = static_cast<int>(SCRATCH_LIST_BYTES / (sizeof(wchar_t) * FONT_ENUM_NAME_UNITS));
const int NAME_STACK_BYTES = 512;

const wchar_t* TypeName(int type)
{
    switch (type) {
    case HV_FONTTYPE_NORMAL: return L"HV_FONTTYPE_NORMAL";
    case HV_FONTTYPE_EDGE: return L"HV_FONTTYPE_EDGE";
    case HV_FONTTYPE_ANTIALIASING: return L"HV_FONTTYPE_ANTIALIASING";
    case HV_FONTTYPE_ANTIALIASING_4X4: return L"HV_FONTTYPE_ANTIALIASING_4X4";
    case HV_FONTTYPE_ANTIALIASING_8X8: return L"HV_FONTTYPE_ANTIALIASING_8X8";
    case HV_FONTTYPE_ANTIALIASING_16X16: return L"HV_FONTTYPE_ANTIALIASING_16X16";
    case HV_FONTTYPE_ANTIALIASING_EDGE: return L"HV_FONTTYPE_ANTIALIASING_EDGE";
    case HV_FONTTYPE_ANTIALIASING_EDGE_4X4: return L"HV_FONTTYPE_ANTIALIASING_EDGE_4X4";
    case HV_FONTTYPE_ANTIALIASING_EDGE_8X8: return L"HV_FONTTYPE_ANTIALIASING_EDGE_8X8";
    case HV_FONTTYPE_ANTIALIASING_EDGE_16X16: return L"HV_FONTTYPE_ANTIALIASING_EDGE_16X16";
    default: return L"Null";
    }
}

// Runs the platform enumeration into names, an array of room entries (the caller's list, which must
// hold capacity names, or every name for a capacity of 0 or below); the count listed, or -1.
int ListInto(wchar_t* names, int room, int capacity, int japaneseOnly, int useCharSet, int charSet,
             const wchar_t* faceName)
{
    FONT_ENUM_CONTEXT context = {};
    context.Names = names;
    context.Capacity = capacity;
    context.JapaneseOnly = useCharSet ? 0 : japaneseOnly;
    context.FaceName = faceName;
    context.Room = room;
    return Font_Platform_EnumFontNames(&context, useCharSet, charSet) < 0 ? -1 : context.Count;
}

// The room of a caller's list: what its capacity says, everything without a limit.
int CallerRoom(int capacity)
{
    return capacity > 0 ? capacity : INT_MAX;
}

// A name of a char form copied with its terminator; null when the copy cannot be had.
const char* CopyName(const char* name, size_t length, char* stack, char** heap)
{
    *heap = nullptr;
    if (name == nullptr) return nullptr;
    char* copy = stack;
    if (length + 1 > NAME_STACK_BYTES) {
        copy = *heap = static_cast<char*>(Memory_Alloc(length + 16, __FILE__, __LINE__));
        if (copy == nullptr) return nullptr;
    }
    std::memcpy(copy, name, length);
    copy[length] = 0;
    return copy;
}

} // namespace

int Font_DumpHandle(FONT_HANDLE_RECORD* font)
{
    const wchar_t* format = font->IsFontDataFile
                                ? L"Handle:0x%08x IsFontFile:true  FontName:%s FontType:%s Size:%d Thickness:%d Height:%d"
                                : L"Handle:0x%08x IsFontFile:false FontName:%s FontType:%s Size:%d Thickness:%d Height:%d";
    Log_AddFormat(format, static_cast<unsigned int>(font->Header.Handle), font->FontName, TypeName(font->FontType),
                  static_cast<int>(font->Settings.Size), static_cast<int>(font->Settings.Thickness),
                  static_cast<int>(font->Settings.Height));
    return 0;
}

void Font_DumpHandleBlock(HANDLE_HEADER* block)
{
    Font_DumpHandle(reinterpret_cast<FONT_HANDLE_RECORD*>(block));
}

// Check mode: 1 when a font of the face exists in the charset, else 0. List mode: the number of names
// (at most the capacity when it is not 0), written to the list, or to a scratch list when none is given.
// -1 on failure.
int Font_ListFontNamesW(wchar_t* list, int capacity, int japaneseOnly, int useCharSet, int charSet,
                        const wchar_t* faceName, int checkOnly)
{
    if (checkOnly) {
        FONT_ENUM_CONTEXT context = {};
        context.FaceName = faceName;
        if (Font_Platform_EnumFontNames(&context, 1, charSet) < 0) return -1;
        return context.Found;
    }
    if (list != nullptr) {
        return ListInto(list, CallerRoom(capacity), capacity, japaneseOnly, useCharSet, charSet, faceName);
    }
    wchar_t* scratch = static_cast<wchar_t*>(Memory_Alloc(SCRATCH_LIST_BYTES, __FILE__, __LINE__));
    if (scratch == nullptr) return -1;
    int result = ListInto(scratch, SCRATCH_LIST_NAMES, capacity, japaneseOnly, useCharSet, charSet, faceName);
    Memory_Free(scratch);
    return result;
}

// As the wide core, with the face name and the 64-byte list entries in the char code setting.
int Font_ListFontNames(char* list, int capacity, int japaneseOnly, int useCharSet, int charSet, const char* faceName,
                       int checkOnly)
{
    wchar_t stack[NAME_STACK_BYTES];
    wchar_t* heap = nullptr;
    const wchar_t* face = nullptr;
    if (faceName != nullptr) {
        if (Font_ConvertToWide(faceName, -1, CharCode_GetCharCode(), stack, NAME_STACK_BYTES, &heap) < 0) return -1;
        face = heap != nullptr ? heap : stack;
    }
    int result = -1;
    wchar_t* scratch = nullptr;
    if (checkOnly || list == nullptr) {
        result = Font_ListFontNamesW(nullptr, capacity, japaneseOnly, useCharSet, charSet, face, checkOnly);
    } else if ((scratch = static_cast<wchar_t*>(Memory_AllocZero(SCRATCH_LIST_BYTES, __FILE__, __LINE__))) !=
               nullptr) {
        result = ListInto(scratch, SCRATCH_LIST_NAMES, capacity, japaneseOnly, useCharSet, charSet, face);
        for (int i = 0; i < result; i++) {
            char* entry = list + static_cast<size_t>(i) * NARROW_NAME_BYTES;
            entry[0] = 0;
            CharCode_ConvertString(scratch + static_cast<size_t>(i) * FONT_ENUM_NAME_UNITS, -1,
                                   CharCode_GetWCharCode(), entry, NARROW_NAME_BYTES, CharCode_GetCharCode());
            entry[NARROW_NAME_BYTES - 1] = 0;
        }
        Memory_Free(scratch);
    }
    Memory_Free(heap);
    return result;
}

int ListFontNames(char* list, int capacity, int japaneseOnly)
{
    return Font_ListFontNames(list, capacity, japaneseOnly, 0, -1, nullptr, 0);
}

int ListFontNamesW(wchar_t* list, int capacity, int japaneseOnly)
{
    return Font_ListFontNamesW(list, capacity, japaneseOnly, 0, -1, nullptr, 0);
}

int ListFontNamesByCharSet(char* list, int capacity, int charSet)
{
    return Font_ListFontNames(list, capacity, 0, 1, charSet, nullptr, 0);
}

int ListFontNamesByCharSetW(wchar_t* list, int capacity, int charSet)
{
    return Font_ListFontNamesW(list, capacity, 0, 1, charSet, nullptr, 0);
}

int ListFontNamesByName(char* list, int capacity, const char* faceName, int charSet)
{
    return Font_ListFontNames(list, capacity, 0, 1, charSet, faceName, 0);
}

int ListFontNamesByNameLen(char* list, int capacity, const char* faceName, size_t length, int charSet)
{
    char stack[NAME_STACK_BYTES];
    char* heap = nullptr;
    const char* name = CopyName(faceName, length, stack, &heap);
    if (faceName != nullptr && name == nullptr) return -1;
    int result = Font_ListFontNames(list, capacity, 0, 1, charSet, name, 0);
    Memory_Free(heap);
    return result;
}

int ListFontNamesByNameW(wchar_t* list, int capacity, const wchar_t* faceName, int charSet)
{
    return Font_ListFontNamesW(list, capacity, 0, 1, charSet, faceName, 0);
}

int IsFontInstalled(const char* faceName, int charSet)
{
    return Font_ListFontNames(nullptr, 0, 0, 1, charSet, faceName, 1);
}

int IsFontInstalledLen(const char* faceName, size_t length, int charSet)
{
    char stack[NAME_STACK_BYTES];
    char* heap = nullptr;
    const char* name = CopyName(faceName, length, stack, &heap);
    if (faceName != nullptr && name == nullptr) return -1;
    int result = Font_ListFontNames(nullptr, 0, 0, 1, charSet, name, 1);
    Memory_Free(heap);
    return result;
}

int IsFontInstalledW(const wchar_t* faceName, int charSet)
{
    return Font_ListFontNamesW(nullptr, 0, 0, 1, charSet, faceName, 1);
}

} // namespace Harvo

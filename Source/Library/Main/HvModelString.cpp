// Model strings and paths: owned copies of a UTF-16 name in UTF-16 and in
// the application's character code, and the split of a model file path into
// its absolute directory and its file name without extension. No state.
// Calls: HvFile, HvPath.
#include "HvModel.h"

#include "HvChar.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

namespace Harvo {

namespace {

const int DIRECTORY_WORK_UNITS = 1024;
const int NAME_WORK_UNITS = 1536;

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/' || c == L':';
}

// The position of the last separator, skipping the second unit of every surrogate pair; -1 for none.
int LastSeparator(const wchar_t* path)
{
    int last = -1;
    for (int i = 0; path[i] != 0; i++) {
        if (path[i] >= 0xD800 && path[i] <= 0xDBFF) {
            if (path[i + 1] == 0) break;
            i++;
            continue;
        }
        if (IsPathSeparator(path[i])) last = i;
    }
    return last;
}

} // namespace

bool MV1_DupStringW(const wchar_t* text, wchar_t** out)
{
    size_t bytes = (String_LengthW(text) + 1) * sizeof(wchar_t);
    *out = static_cast<wchar_t*>(Memory_Alloc(bytes, HV_HERE));
    if (*out == nullptr) {
        Log_AddFormatW(L"ワイド文字保存用のメモリ領域の確保に失敗しました(３)");
        return false;
    }
    Memory_Copy(*out, text, bytes);
    return true;
}

bool MV1_DupStringWToA(const wchar_t* text, char** out)
{
    char converted[512];
    converted[0] = 0;
    CharCode_ConvertString(text, -1, CharCode_GetWCharCode(), converted, sizeof converted, CharCode_GetCharCode());
    converted[sizeof converted - 1] = 0;
    size_t bytes = static_cast<size_t>(String_Length(converted)) + 1;
    *out = static_cast<char*>(Memory_Alloc(bytes, HV_HERE));
    if (*out == nullptr) {
        Log_AddFormatW(L"マルチバイト文字保存用のメモリ領域の確保に失敗しました(２)");
        return false;
    }
    Memory_Copy(*out, converted, bytes);
    return true;
}

void MV1_SplitModelFilePath(const wchar_t* path, wchar_t* name, int nameBytes, wchar_t* directory, int directoryBytes)
{
    const wchar_t* namePart = path;
    int s = LastSeparator(path);
    if (s < 0) {
        directory[0] = 0;
        File_SourceGetCurrentDir(directory, static_cast<size_t>(directoryBytes));
    } else {
        wchar_t copy[DIRECTORY_WORK_UNITS];
        int keep = s + 2 <= DIRECTORY_WORK_UNITS - 1 ? s + 2 : DIRECTORY_WORK_UNITS - 1;
        String_CopyUnitsBoundedW(copy, sizeof copy, path, keep);
        copy[keep] = 0;
        bool dropSeparator = path[s] != L':' && (s == 0 || path[s - 1] != L':');
        int end = dropSeparator ? s : s + 1;
        if (end < keep) copy[end] = 0;
        if (File_MakeAbsolutePathW(copy, directory, static_cast<size_t>(directoryBytes), nullptr) < 0) directory[0] = 0;
        namePart = path + s + 1;
    }
    wchar_t work[NAME_WORK_UNITS];
    String_CopyBoundedW(work, sizeof work, namePart);
    // The extension is cut from the name as it fits its buffer.
    String_CopyBoundedW(name, static_cast<size_t>(nameBytes), work);
    wchar_t* dot = String_FindLastCharW(name, L'.');
    if (dot != nullptr) *dot = 0;
}

} // namespace Harvo

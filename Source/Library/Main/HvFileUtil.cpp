// File utility module, portable half: narrow path helpers that step over
// double-byte characters, the text test, the directory walk and file lists,
// whole-file reads and writes through the runtime library's streams, the byte
// scramble, and the CRC and text codecs of the archive module. No state.
// Calls: HvArchiveKey, HvArchiveText, Windows/HvFileUtilWin.
#include "HvFileUtil.h"

#include "HvArchive_.h"

#include <cstdlib>
#include <cstring>
#include <mbctype.h>

namespace Harvo {

namespace {

const size_t COMPONENT_BYTES = 512;
const size_t ANALYSE_BYTES = 1124;
const size_t WALK_PATH_BYTES = 2048;
const size_t FILTER_BYTES = 2048;
// The WALK arrays have one slot more than these limits, for the null pointer that ends each list.
const int OMIT_NAMES_MAX = 49;
const int OMIT_EXTENSIONS_MAX = 49;
const int VALID_EXTENSIONS_MAX = 99;

bool IsLead(const char* p)
{
    // A lead byte directly before the terminator counts as a single character. Without the test of
    // p[1], stepping by two would jump over the zero and run on past the end of the text.
    return p[1] != 0 && _ismbblead(static_cast<unsigned char>(p[0])) != 0;
}

int CharLength(const char* p)
{
    return IsLead(p) ? 2 : 1;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Index of the last character of the text for which test holds, or -1;
// double-byte characters are stepped over as one.
template <typename Test>
int LastIndexOf(const char* text, Test test)
{
    int last = -1;
    // The second byte of a double-byte character can equal a back slash: the bytes 0x95 0x5C are
    // one character in code page 932. A plain byte search would cut such a character in half. With
    // a test that is always true, the result is the start of the last character.
    for (int i = 0; text[i] != 0; i += CharLength(text + i)) {
        if (test(text[i])) last = i;
    }
    return last;
}

// Copies count bytes into out of the given capacity; false when they do not fit.
bool CopyPart(char* out, size_t capacity, const char* from, size_t count)
{
    // A null out means that the caller does not want this part, which counts as success.
    if (out == nullptr) return true;
    // The terminator needs a byte of its own, so count may be at most capacity - 1. A part that
    // does not fit leaves an empty text, not a shortened one.
    if (count + 1 > capacity) {
        if (capacity > 0) out[0] = 0;
        return false;
    }
    memcpy(out, from, count);
    out[count] = 0;
    return true;
}

void Clear(char* text)
{
    if (text != nullptr) text[0] = 0;
}

// A bounded text being built.
struct PATH_TEXT {
    // Not set by the struct itself: the creator must store a zero in Text[0] before RemoveLast or
    // AddComponent reads it.
    char Text[FILEUTIL_PATH_BYTES];
    size_t Length = 0;
    // The length that RemoveLast may not go below: 2 for a drive or a network prefix, otherwise 0.
    // It is set once the start of the path is in place.
    size_t Root = 0;
    // Stays set once a piece was too long. Later pieces may still be appended, so the text is
    // usable only if this is false at the end.
    bool Overflow = false;

    void Append(const char* from, size_t count)
    {
        if (Length + count + 1 > sizeof(Text)) {
            Overflow = true;
            return;
        }
        memcpy(Text + Length, from, count);
        Length += count;
        Text[Length] = 0;
    }
    // Removes the last component, never the drive or the UNC prefix.
    void RemoveLast()
    {
        // With Root 2, "C:\a\b" is cut at index 4 to "C:\a", then at index 2 to "C:". There the
        // last hit is the colon, which is kept, so a further call changes nothing. For "\\srv" the
        // last hit is index 1, below Root, so the cut is at 2 and both back slashes stay.
        int last = LastIndexOf(Text, [](char c) { return IsSeparator(c) || c == ':'; });
        size_t cut = last >= 0 && size_t(last) >= Root ? size_t(last) : Root;
        if (last >= 0 && Text[last] == ':') cut = size_t(last) + 1;
        if (cut < Length) Length = cut;
        Text[Length] = 0;
    }
    void AddComponent(const char* from, size_t count, bool last)
    {
        // A dot or double dot is resolved only when a separator follows it. As the last component
        // it is appended like any other name.
        if (!last && count == 1 && from[0] == '.') return;
        if (!last && count == 2 && from[0] == '.' && from[1] == '.') {
            RemoveLast();
            return;
        }
        // The network prefix already ends in a separator; one more would give three back slashes
        // in a row.
        bool networkPrefix = Length == 2 && Text[0] == '\\' && Text[1] == '\\';
        if (!networkPrefix) Append("\\", 1);
        Append(from, count);
    }
};

// Splits a copy of the filter text at semicolons into at most max items.
int SplitFilter(const char* text, char* block, const char** items, int max)
{
    // Ends the list at once, so that a null text gives a valid empty list.
    items[0] = nullptr;
    if (text == nullptr) return 0;
    size_t length = strlen(text);
    // The block holds FILTER_BYTES bytes. A longer filter text is an error, as a shortened one
    // would silently change which files match.
    if (length + 1 > FILTER_BYTES) return -1;
    memcpy(block, text, length + 1);
    int count = 0;
    char* start = block;
    for (char* p = block;; p += CharLength(p)) {
        if (*p != ';' && *p != 0) continue;
        // Remembered before the zero is written below, since afterwards a semicolon and the end of
        // the text look the same.
        bool end = *p == 0;
        *p = 0;
        // Empty items are dropped, so "a;;b" gives the two items "a" and "b". The items point into
        // the block, which must outlive every use of the list.
        if (*start != 0) {
            if (count >= max) return -1;
            items[count++] = start;
        }
        if (end) break;
        start = p + 1;
    }
    items[count] = nullptr;
    return count;
}

bool Listed(const char* const* items, const char* text, bool ignoreCase)
{
    // The list has no count; the walk relies on the null pointer that SplitFilter puts after the
    // last item.
    for (; *items != nullptr; items++) {
        if ((ignoreCase ? _stricmp(*items, text) : strcmp(*items, text)) == 0) return true;
    }
    return false;
}

// The text after the first (or last) dot of the name; empty without one.
const char* ExtensionOf(const char* name, bool first)
{
    int dot = -1;
    // For "a.tar.gz" the first dot gives "tar.gz" and the last one "gz".
    for (int i = 0; name[i] != 0; i += CharLength(name + i)) {
        if (name[i] != '.') continue;
        dot = i;
        if (first) break;
    }
    return dot < 0 ? "" : name + dot + 1;
}

uint64_t Join64(DWORD high, DWORD low)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0 give 4294967296.
    return (uint64_t(high) << 32) | low;
}

uint64_t TimeOf(const FILETIME& time)
{
    return Join64(time.dwHighDateTime, time.dwLowDateTime);
}

// Fills an entry from a find record with one name block of the three texts.
int FillEntry(FILE_LIST_ENTRY* entry, const WIN32_FIND_DATAA& data, const char* relative, const char* directory)
{
    // The three lengths include their terminators, so the texts lie one after another in a single
    // allocation. Name is its start: freeing Name frees all three, and the other two pointers must
    // never be freed.
    size_t name = strlen(data.cFileName) + 1, rel = strlen(relative) + 1, dir = strlen(directory) + 1;
    char* block = static_cast<char*>(malloc(name + rel + dir));
    if (block == nullptr) return -1;
    memcpy(block, data.cFileName, name);
    memcpy(block + name, relative, rel);
    memcpy(block + name + rel, directory, dir);
    entry->Name = block;
    entry->RelativeDirectory = block + name;
    entry->DirectoryPath = block + name + rel;
    entry->Size = Join64(data.nFileSizeHigh, data.nFileSizeLow);
    entry->IsDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    entry->CreationTime = TimeOf(data.ftCreationTime);
    entry->LastAccessTime = TimeOf(data.ftLastAccessTime);
    entry->LastWriteTime = TimeOf(data.ftLastWriteTime);
    entry->Attributes = data.dwFileAttributes;
    // The checksum is left at zero here; WalkDirectory fills it in after this call.
    entry->NameChecksum = 0;
    return 0;
}

// The state shared by all levels of one recursive walk. The same walk runs twice: with List null
// it only counts, with List set it fills the entries. The filter lists point into a block that
// CreateFileList owns.
struct WALK {
    FILE_LIST* List;
    int Capacity;
    int OmitDirectories;
    int Subdirectories;
    const char* OmitNames[OMIT_NAMES_MAX + 1];
    const char* OmitExtensions[OMIT_EXTENSIONS_MAX + 1];
    const char* ValidExtensions[VALID_EXTENSIONS_MAX + 1];
    // Entries accepted so far over all levels, passed to the callback as progress.
    int Counter;
    // Zero during the counting pass; during the filling pass, the number of entries which the
    // first pass counted.
    int Total;
    FILE_LIST_CALLBACK Callback;
    // Length of the root with its trailing back slash. With the root "C:\data\" it is 8, so
    // "C:\data\sub\" has the relative directory "sub\".
    size_t RootLength;
};

bool Accepted(const WALK* walk, const WIN32_FIND_DATAA& data)
{
    const char* name = data.cFileName;
    bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The valid extensions are compared without regard to case, by the last dot, and apply to
    // files only. Once such a list is given, a file without an extension is refused, since
    // SplitFilter never yields an empty item.
    if (!directory && walk->ValidExtensions[0] != nullptr && !Listed(walk->ValidExtensions, ExtensionOf(name, false), true)) {
        return false;
    }
    // The omitted names hold for directories too, and a refused directory is not entered either.
    if (Listed(walk->OmitNames, name, false)) return false;
    // The omitted extensions are compared with case and from the first dot: "tar.gz" omits
    // "a.tar.gz", while "gz" does not.
    return directory || !Listed(walk->OmitExtensions, ExtensionOf(name, true), false);
}

void FreeEntriesFrom(FILE_LIST* list, int start)
{
    for (int i = start; i < list->Count; i++) {
        free(list->Entries[i].Name);
        // Cleared so that no pointer to a freed name block stays in the array.
        memset(&list->Entries[i], 0, sizeof(FILE_LIST_ENTRY));
    }
    list->Count = start;
}

// The number of entries accepted below the directory (with its trailing back
// slash), or -1.
int WalkDirectory(WALK* walk, const char* directory)
{
    size_t length = strlen(directory);
    // Room for the asterisk of the pattern and the terminator.
    if (length + 2 > WALK_PATH_BYTES) return -1;
    // The path buffers live on the heap: a deep tree must not use up the stack.
    char* pattern = static_cast<char*>(malloc(WALK_PATH_BYTES * 2));
    if (pattern == nullptr) return -1;
    // The second half of the same allocation, so the one free of pattern releases both. The
    // recursive call reads its directory from here, so the buffer must live until that call
    // returns.
    char* sub = pattern + WALK_PATH_BYTES;
    memcpy(pattern, directory, length);
    memcpy(pattern + length, "*", 2);
    const char* relative = directory + walk->RootLength;
    WIN32_FIND_DATAA data;
    HANDLE find = FileUtilWin_FindFirst(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        free(pattern);
        return -1;
    }
    // The list length on entry. If this level fails, only entries added from here on are freed; a
    // caller that fails in turn frees its own earlier ones.
    int start = walk->List != nullptr ? walk->List->Count : 0;
    int result = 0;
    bool failed = false;
    do {
        // The continue goes to the loop condition, so the next find record is still fetched. The
        // two dot entries must be skipped, or the recursion would enter the same directory again
        // and again.
        if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0 || !Accepted(walk, data)) continue;
        bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDirectory && walk->Subdirectories == 1) {
            size_t nameLength = strlen(data.cFileName);
            if (length + nameLength + 2 > WALK_PATH_BYTES) {
                failed = true;
                break;
            }
            memcpy(sub, directory, length);
            memcpy(sub + length, data.cFileName, nameLength);
            memcpy(sub + length + nameLength, "\\", 2);
            // The walk goes down before the directory itself is reported and stored, so the
            // contents of a directory come before its own entry. A failure below ends the whole
            // walk.
            int below = WalkDirectory(walk, sub);
            if (below < 0) {
                failed = true;
                break;
            }
            result += below;
        }
        if (walk->Callback != nullptr) {
            walk->Callback(walk->List != nullptr ? 1 : 0, walk->Counter, walk->Total, data.cFileName, relative,
                           directory);
        }
        // With OmitDirectories set, directories are still entered, counted and reported to the
        // callback; they just get no entry. The list can therefore be shorter than the returned
        // count.
        if (walk->List != nullptr && (!isDirectory || walk->OmitDirectories == 0)) {
            // The list holds what the counting pass found; files that turned up
            // since are left out.
            if (walk->List->Count < walk->Capacity) {
                FILE_LIST_ENTRY* entry = &walk->List->Entries[walk->List->Count];
                if (FillEntry(entry, data, relative, directory) < 0) {
                    failed = true;
                    break;
                }
                entry->NameChecksum = FileUtil_Crc32(data.cFileName, strlen(data.cFileName));
                walk->List->Count++;
            }
        }
        result++;
        walk->Counter++;
    } while (FileUtilWin_FindNext(find, &data));
    FileUtilWin_FindClose(find);
    free(pattern);
    if (!failed) return result;
    if (walk->List != nullptr) FreeEntriesFrom(walk->List, start);
    return -1;
}

} // namespace

int FileUtil_MakeFullPath(const char* path, char* out, const char* currentDirectory)
{
    char current[FILEUTIL_PATH_BYTES];
    if (currentDirectory == nullptr) {
        if (FileUtilWin_GetCurrentDirectory(current, sizeof(current)) < 0) {
            Clear(out);
            return -1;
        }
        currentDirectory = current;
    }
    // No path at all yields the current directory unchanged.
    if (path == nullptr) return CopyPart(out, FILEUTIL_PATH_BYTES, currentDirectory, strlen(currentDirectory)) ? 0 : -1;
    PATH_TEXT result;
    result.Text[0] = 0;
    const char* p = path;
    if ((p[0] == '\\' && p[1] == '\\') || (p[0] == '/' && p[1] == '/')) {
        // A network path keeps both leading back slashes.
        result.Append("\\\\", 2);
        p += 2;
    } else if (p[0] == '\\') {
        // A path from the root of the drive takes only the drive from the current directory: "\a"
        // with "D:\work" gives "D:\a". A current directory without a drive adds nothing.
        result.Append(currentDirectory, currentDirectory[0] != 0 && currentDirectory[1] == ':' ? 2 : 0);
        p += 1;
    } else if (p[0] != 0 && !IsLead(p) && p[1] == ':') {
        result.Append(p, 2);
        p += 2;
        // The separator after the drive is dropped because AddComponent puts one before each
        // component. "C:a" and "C:\a" thus both give "C:\a".
        if (IsSeparator(*p)) p++;
    } else {
        size_t length = strlen(currentDirectory);
        int last = LastIndexOf(currentDirectory, [](char) { return true; });
        // A current directory such as "C:\" is shortened to "C:", or the first component would
        // follow two back slashes. The last character is found by stepping, so a double-byte
        // character ending in 0x5C is left whole.
        if (last >= 0 && size_t(last) == length - 1 && IsSeparator(currentDirectory[last])) length--;
        result.Append(currentDirectory, length);
    }
    // ".." never climbs above the drive or the network prefix.
    result.Root = result.Length >= 2 && (result.Text[1] == ':' || (result.Text[0] == '\\' && result.Text[1] == '\\')) ? 2 : 0;
    const char* component = p;
    // With the current directory "C:\work", the path "..\a\.\b.txt" goes from "C:\work" to "C:",
    // then "C:\a"; the single dot changes nothing, and the rest after the loop makes "C:\a\b.txt".
    // Empty components from doubled separators are ignored.
    while (*p != 0) {
        if (IsSeparator(*p)) {
            size_t count = size_t(p - component);
            if (count >= COMPONENT_BYTES) result.Overflow = true;
            if (count > 0) result.AddComponent(component, count, false);
            p++;
            component = p;
            continue;
        }
        p += CharLength(p);
    }
    size_t count = size_t(p - component);
    if (count >= COMPONENT_BYTES) result.Overflow = true;
    if (count > 0) result.AddComponent(component, count, true);
    if (result.Overflow) {
        Clear(out);
        return -1;
    }
    memcpy(out, result.Text, result.Length + 1);
    return 0;
}

int FileUtil_SplitDirName(const char* path, char* name, char* directory)
{
    // The separator at the cut goes into neither part: "C:\a\b.txt" gives "C:\a" and "b.txt".
    // Without a separator the directory is empty and the whole path is the name.
    int last = LastIndexOf(path, [](char c) { return IsSeparator(c) || c == ':'; });
    const char* after = last < 0 ? path : path + last + 1;
    size_t before = last < 0 ? 0 : size_t(last);
    bool fits = CopyPart(name, FILEUTIL_NAME_BYTES, after, strlen(after));
    // The copy stands before "&& fits" so that it runs even when the name did not fit.
    fits = CopyPart(directory, FILEUTIL_PATH_BYTES, path, before) && fits;
    if (fits) return 0;
    Clear(name);
    Clear(directory);
    return -1;
}

int FileUtil_SplitNameExt(const char* path, char* baseName, char* extension)
{
    char name[FILEUTIL_NAME_BYTES];
    if (FileUtil_SplitDirName(path, name, nullptr) < 0) {
        Clear(baseName);
        Clear(extension);
        return -1;
    }
    // The dot is searched in the name alone, so "C:\v1.2\readme" has no extension. "a.tar.gz"
    // splits into "a.tar" and "gz".
    int dot = LastIndexOf(name, [](char c) { return c == '.'; });
    size_t baseLength = dot < 0 ? strlen(name) : size_t(dot);
    const char* ext = dot < 0 ? "" : name + dot + 1;
    CopyPart(baseName, FILEUTIL_NAME_BYTES, name, baseLength);
    CopyPart(extension, FILEUTIL_NAME_BYTES, ext, strlen(ext));
    return 0;
}

int FileUtil_AnalysePath(const char* path, char* absolute, char* directory, char* name, char* baseName,
                         char* extension, const char* currentDirectory)
{
    char full[ANALYSE_BYTES];
    // The steps build on each other: the name and the directory are cut from the full path, not
    // from the path as given. Null may be passed for each output that is not wanted.
    if (FileUtil_MakeFullPath(path, full, currentDirectory) < 0 || FileUtil_SplitDirName(full, name, directory) < 0 ||
        FileUtil_SplitNameExt(full, baseName, extension) < 0) {
        Clear(absolute);
        return -1;
    }
    CopyPart(absolute, FILEUTIL_PATH_BYTES, full, strlen(full));
    return 0;
}

int FileUtil_GetExtension(const char* path, char* out)
{
    int dot = LastIndexOf(path, [](char c) { return c == '.'; });
    const char* ext = dot < 0 ? "" : path + dot + 1;
    return CopyPart(out, FILEUTIL_PATH_BYTES, ext, strlen(ext)) ? 0 : -1;
}

int FileUtil_ReplaceExtension(const char* path, char* out, const char* extension)
{
    char directory[FILEUTIL_PATH_BYTES], base[FILEUTIL_NAME_BYTES];
    // Both parts are copied to local buffers before out is written, so out may be the same buffer
    // as path.
    if (FileUtil_SplitDirName(path, nullptr, directory) < 0 || FileUtil_SplitNameExt(path, base, nullptr) < 0) {
        Clear(out);
        return -1;
    }
    size_t need = strlen(directory) + 1 + strlen(base) + 1 + strlen(extension) + 1;
    if (need > FILEUTIL_PATH_BYTES) {
        Clear(out);
        return -1;
    }
    snprintf(out, FILEUTIL_PATH_BYTES, "%s%s%s.%s", directory, directory[0] != 0 ? "\\" : "", base, extension);
    return 0;
}

int FileUtil_SetExtension(const char* path, const char* extension, char* out)
{
    int dot = LastIndexOf(path, [](char c) { return c == '.'; });
    // The dot itself is kept. For "a.txt" and "bin", keep is 2 and need is 2 + 0 + 3 + 1 = 6; for
    // "a" without a dot, need is 1 + 1 + 3 + 1 = 6, the added dot included.
    size_t keep = dot < 0 ? strlen(path) : size_t(dot) + 1;
    size_t need = keep + (dot < 0 ? 1 : 0) + strlen(extension) + 1;
    if (need > FILEUTIL_PATH_BYTES) {
        Clear(out);
        return -1;
    }
    // memmove allows out and path to be the same buffer.
    memmove(out, path, keep);
    out[keep] = 0;
    if (dot < 0) strcat(out, ".");
    strcat(out, extension);
    return 0;
}

void FileUtil_TrimChar(char* text, char c)
{
    int last = LastIndexOf(text, [](char) { return true; });
    // Removes at most one character. The zero after it proves a single-byte character, so half of
    // a double-byte one is never cut off.
    if (last >= 0 && text[last] == c && text[last + 1] == 0) text[last] = 0;
}

void FileUtil_AppendCharOnce(char* text, char c)
{
    int last = LastIndexOf(text, [](char) { return true; });
    // An empty text stays empty. Otherwise the text may grow by one byte, for which the caller
    // must have room; several callers here declare their buffers one byte larger for this.
    if (last < 0 || (text[last] == c && text[last + 1] == 0)) return;
    size_t length = strlen(text);
    text[length] = c;
    text[length + 1] = 0;
}

void FileUtil_AppendSeparator(char* text)
{
    FileUtil_AppendCharOnce(text, '\\');
}

int FileUtil_IsShiftJisLead(const unsigned char* byte)
{
    return (*byte >= 0x81 && *byte <= 0x9F) || (*byte >= 0xE0 && *byte <= 0xFC) ? 1 : 0;
}

int FileUtil_IsTextData(const void* data, int size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Only the start of the data is judged. Empty data counts as text, as no byte speaks against
    // it.
    int examined = size < int(FILEUTIL_TEXT_TEST_BYTES) ? size : int(FILEUTIL_TEXT_TEST_BYTES);
    for (int i = 0; i < examined; i++) {
        unsigned char b = bytes[i];
        // Of the control characters below 0x20, only tab, line feed and carriage return are
        // allowed.
        if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) return 0;
        if (!FileUtil_IsShiftJisLead(&bytes[i])) continue;
        // The partner is read only where the data has one.
        if (i + 1 >= size) return 0;
        unsigned char partner = bytes[i + 1];
        if (!((partner >= 0x40 && partner <= 0x7E) || (partner >= 0x80 && partner <= 0xFC))) return 0;
        // The partner has been checked together with its lead byte and must not be tested again as
        // a character of its own.
        i++;
    }
    return 1;
}

int FileUtil_IsTextFile(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return -1;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    // One byte more than is examined: the partner of a last lead byte.
    size_t want = size < 0 ? 0 : size_t(size) < FILEUTIL_TEXT_TEST_BYTES + 1 ? size_t(size) : FILEUTIL_TEXT_TEST_BYTES + 1;
    // The extra byte keeps the request above zero for an empty file, where malloc could return
    // null and look like a failure.
    unsigned char* buffer = static_cast<unsigned char*>(malloc(want + 1));
    if (buffer == nullptr) {
        fclose(file);
        return -1;
    }
    size_t read = fread(buffer, 1, want, file);
    fclose(file);
    int result = FileUtil_IsTextData(buffer, int(read));
    free(buffer);
    return result;
}

int FileUtil_GetPathKind(const char* path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FileUtilWin_FindFirst(path, &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    FileUtilWin_FindClose(find);
    // 1 for a directory, 0 for a file; -1 above when nothing is found.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int FileUtil_GetFileInfo(const char* path, FILE_LIST_ENTRY* entry)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FileUtilWin_FindFirst(path, &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    FileUtilWin_FindClose(find);
    char full[FILEUTIL_PATH_BYTES], directory[FILEUTIL_PATH_BYTES + 1];
    if (FileUtil_MakeFullPath(path, full, nullptr) < 0 || FileUtil_SplitDirName(full, nullptr, directory) < 0) return -1;
    FileUtil_AppendSeparator(directory);
    // The entry owns a new name block, which the caller must free through Name. The relative
    // directory is empty, as there is no walk root to measure from.
    return FillEntry(entry, data, "", directory);
}

int FileUtil_CompareTimes(const FILE_LIST_ENTRY* a, const FILE_LIST_ENTRY* b, uint8_t creation, uint8_t lastAccess,
                          uint8_t lastWrite)
{
    // Only the times whose flag is set are compared, and just for equality: -1 means different,
    // not older.
    if (creation != 0 && a->CreationTime != b->CreationTime) return -1;
    if (lastAccess != 0 && a->LastAccessTime != b->LastAccessTime) return -1;
    if (lastWrite != 0 && a->LastWriteTime != b->LastWriteTime) return -1;
    return 0;
}

int FileUtil_SetFileTimes(const char* path, const FILE_LIST_ENTRY* entry)
{
    return FileUtilWin_SetFileTimes(path, entry->CreationTime, entry->LastAccessTime, entry->LastWriteTime);
}

int FileUtil_CreateDirectoryPath(const char* path)
{
    char full[FILEUTIL_PATH_BYTES + 1];
    if (FileUtil_MakeFullPath(path, full, nullptr) < 0) return -1;
    if (FileUtil_GetPathKind(full) == 1) return 0;
    // The added separator lets the loop reach the last component as well. "C:\a\b\" is cut in turn
    // to "C:", "C:\a" and "C:\a\b", so each parent is tried before its child.
    FileUtil_AppendSeparator(full);
    for (int i = 0; full[i] != 0; i += CharLength(full + i)) {
        if (full[i] != '\\' || i == 0) continue;
        full[i] = 0;
        FileUtilWin_CreateDirectory(full);
        full[i] = '\\';
    }
    return 0;
}

int FileUtil_CreateFileList(const char* path, FILE_LIST* list, int omitDirectories, int subdirectories,
                            const char* omitNames, const char* omitExtensions, const char* validExtensions,
                            FILE_LIST_CALLBACK callback)
{
    if (list == nullptr || path == nullptr) return -1;
    char root[FILEUTIL_PATH_BYTES + 1];
    if (FileUtil_MakeFullPath(path, root, nullptr) < 0) return -1;
    // The file search of Windows finds nothing for a path that ends in a back slash, so it is
    // removed before the kind is asked for and put back before the walk.
    FileUtil_TrimChar(root, '\\');
    int kind = FileUtil_GetPathKind(root);
    if (kind < 0) return -1;
    FILE_LIST result = {0, nullptr};
    if (kind == 0) {
        result.Entries = static_cast<FILE_LIST_ENTRY*>(calloc(1, sizeof(FILE_LIST_ENTRY)));
        if (result.Entries == nullptr) return -1;
        if (FileUtil_GetFileInfo(root, &result.Entries[0]) < 0) {
            free(result.Entries);
            return -1;
        }
        result.Count = 1;
        *list = result;
        return 1;
    }
    FileUtil_AppendSeparator(root);
    // Zeroed memory gives the state of the counting pass: no list, counter and total at zero.
    WALK* walk = static_cast<WALK*>(calloc(1, sizeof(WALK)));
    char* filters = static_cast<char*>(malloc(FILTER_BYTES * 3));
    int count = -1;
    if (walk != nullptr && filters != nullptr &&
        SplitFilter(omitNames, filters, walk->OmitNames, OMIT_NAMES_MAX) >= 0 &&
        SplitFilter(omitExtensions, filters + FILTER_BYTES, walk->OmitExtensions, OMIT_EXTENSIONS_MAX) >= 0 &&
        SplitFilter(validExtensions, filters + 2 * FILTER_BYTES, walk->ValidExtensions, VALID_EXTENSIONS_MAX) >= 0) {
        walk->OmitDirectories = omitDirectories;
        walk->Subdirectories = subdirectories;
        walk->Callback = callback;
        walk->RootLength = strlen(root);
        // First pass: counts the entries, so that the array can be allocated once at its full
        // size.
        int counted = WalkDirectory(walk, root);
        if (counted >= 0) {
            result.Entries = static_cast<FILE_LIST_ENTRY*>(
                calloc(1, sizeof(FILE_LIST_ENTRY) * size_t(counted > 0 ? counted : 1)));
        }
        if (result.Entries != nullptr) {
            walk->List = &result;
            walk->Capacity = counted;
            // The counter becomes the total and starts again at zero, so the callback sees
            // progress against a known end in the second pass.
            walk->Total = walk->Counter;
            walk->Counter = 0;
            count = WalkDirectory(walk, root) < 0 ? -1 : result.Count;
        }
    }
    // Freed only after both passes, since the filter lists in walk point into this block. The
    // finished entries hold copies of their own.
    free(filters);
    free(walk);
    if (count < 0) {
        // Releases a partly built result. The caller's list is written only on success and keeps
        // its old contents here.
        FileUtil_ReleaseFileList(&result);
        return -1;
    }
    *list = result;
    return count;
}

int FileUtil_ReleaseFileList(FILE_LIST* list)
{
    if (list == nullptr) return 0;
    // One free per entry is enough, as the directory texts share the block of Name. Setting the
    // fields to null and zero makes a second release harmless.
    for (int i = 0; list->Entries != nullptr && i < list->Count; i++) free(list->Entries[i].Name);
    free(list->Entries);
    list->Entries = nullptr;
    list->Count = 0;
    return 0;
}

int FileUtil_LoadFile(const char* path, void** block, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return -1;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    // An empty file gives no block and is reported as a failure, unlike in FileUtil_ReadFile.
    void* data = length > 0 ? malloc(size_t(length)) : nullptr;
    if (data == nullptr || fread(data, 1, size_t(length), file) != size_t(length)) {
        free(data);
        fclose(file);
        return -1;
    }
    fclose(file);
    if (size != nullptr) *size = size_t(length);
    // The block now belongs to the caller, who frees it with free or FileUtil_FreeBlock.
    if (block != nullptr) *block = data;
    else free(data);
    return 0;
}

int FileUtil_ReadFile(const char* path, void* buffer, size_t capacity, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return -1;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (length < 0) {
        fclose(file);
        return -1;
    }
    // Set before the capacity is tested, so a caller can pass a null buffer to ask for the size,
    // or learn it after a buffer was too small.
    if (size != nullptr) *size = size_t(length);
    int result = 0;
    if (buffer != nullptr) {
        result = size_t(length) > capacity || fread(buffer, 1, size_t(length), file) != size_t(length) ? -1 : 0;
    }
    fclose(file);
    return result;
}

int FileUtil_WriteFile(const char* path, const void* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (file == nullptr) return -1;
    size_t written = size > 0 ? fwrite(data, 1, size, file) : 0;
    // Buffered bytes may reach the disk only on closing, so a failed close means a failed write
    // even if fwrite took everything.
    int closed = fclose(file);
    return written == size && closed == 0 ? 0 : -1;
}

int FileUtil_FreeBlock(void** block)
{
    if (block != nullptr && *block != nullptr) {
        free(*block);
        *block = nullptr;
    }
    return 0;
}

void FileUtil_ReadScrambled(void* buffer, size_t size, FILE* stream)
{
    size_t read = fread(buffer, 1, size, stream);
    // Only the bytes really read are converted; after a short read the rest of the buffer stays as
    // it was.
    FileUtil_ScrambleBytes(buffer, uint32_t(read));
}

void FileUtil_WriteScrambled(void* data, size_t size, FILE* stream)
{
    FileUtil_ScrambleBytes(data, uint32_t(size));
    fwrite(data, 1, size, stream);
    // The data is scrambled in place for the write and then turned back, so it must be writable
    // and must not be used elsewhere during the call.
    FileUtil_ScrambleBytes(data, uint32_t(size));
}

void FileUtil_ScrambleBytes(void* data, uint32_t size)
{
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (uint32_t i = 0; i < size; i++) {
        // Inverting the bits and swapping the two halves undoes itself when repeated: 0x12 becomes
        // 0xED, then 0xDE; 0xDE becomes 0x21, then 0x12. One function therefore serves both
        // reading and writing.
        unsigned char b = static_cast<unsigned char>(~bytes[i]);
        bytes[i] = static_cast<unsigned char>((b << 4) | (b >> 4));
    }
}

uint32_t FileUtil_Crc32(const void* data, size_t size)
{
    return Archive_Crc32(data, size);
}

uint32_t FileUtil_DecodeBase64(const void* text, void* output)
{
    // No capacity is passed along, so the caller must provide an output large enough for the whole
    // decoded text. The same holds for the other codec calls below.
    return Archive_DecodeBase64(text, output);
}

uint32_t FileUtil_EncodeBase64(const void* data, uint32_t size, void* output)
{
    return Archive_EncodeBase64(data, size, output);
}

uint32_t FileUtil_EncodeBase128(const void* data, uint32_t size, void* output)
{
    return Archive_EncodeBase128(data, size, output);
}

uint32_t FileUtil_DecodeBase128(const void* text, void* output)
{
    return Archive_DecodeBase128(text, output);
}

} // namespace Harvo

// Archive-aware file source: the default file-access table, which reads a path
// out of a packed archive named after one of its directories before it turns
// to the file system; the path resolver, the reference-counted archive cache,
// the open-file table behind checked stream handles, the searches, and the
// archive settings with the public archive functions. Owns ArchiveState.
// Calls: HvArchiveReader, HvDirectory, HvFile, HvPath, Windows/HvThreadWin.
#include "HvArchive_.h"

#include "Harvo.h"
#include "HvChar.h"
#include "HvDirectory.h"
#include "HvString.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

// Serves file opens and searches from packed archives or from the file system. An open resolves
// the path to an archive in the cache, takes a reference on it and files a record in the open-file
// table; the handle leads each later read, seek and close back to that record. The reference keeps
// the reader alive until the close gives it back, and an archive without references stays cached
// until a sweep closes it. The public functions use the same cache and path form, so later opens
// find preloaded and in-memory archives. Start must precede the first lock, and one thread takes
// that lock in nested calls, so it must allow re-entry.
ARCHIVE_MODULE_STATE ArchiveState;

namespace {

// Counted in wchar_t units or chars, not bytes. The path helpers take byte capacities, which is
// why sizeof of the buffer is passed to them.
const int PATH_UNITS = 1536;
// A handle holds the table index in bits 0 to 14, the check number in bits 15 to 27 and the mark
// above them. Index 3 with check 5 gives 5 << 15 | 3 = 0x28003, combined with ARCHIVE_HANDLE_MARK.
const uint32_t HANDLE_INDEX_MASK = 0x7FFF;
const int HANDLE_CHECK_SHIFT = 15;
const uint32_t HANDLE_CHECK_MASK = 0x1FFF;
// One archived read of the source: below the 2 GiB a stream read delivers.
const uint64_t SOURCE_READ_PIECE = 0x40000000;

// References the application took through preload and memory opens; an
// application unload only gives back one of these.
int AppReferences[ARCHIVE_CACHE_MAX];

// Holds the module lock until the end of the enclosing block, so early returns release it too. The
// lock must already be initialised, so entry points call EnsureStarted before they declare one.
struct ARCHIVE_LOCK_SCOPE {
    ARCHIVE_LOCK_SCOPE() { Thread_EnterLock(&ArchiveState.Lock, HV_HERE); }
    ~ARCHIVE_LOCK_SCOPE() { Thread_LeaveLock(&ArchiveState.Lock); }
};

// Starts the module on first use. It has to run before any lock scope, because Archive_Initialize
// is what creates the lock.
void EnsureStarted()
{
    if (!ArchiveState.Started) Archive_Initialize();
}

// The code settings are filled on demand; a code of 0 means that they have not been set up yet.
int WideCode()
{
    if (CharCodeSettings.WCharCode == 0) CharCode_InitSettings();
    return CharCodeSettings.WCharCode;
}

int NarrowCode()
{
    if (CharCodeSettings.CharCode == 0) CharCode_InitSettings();
    return CharCodeSettings.CharCode;
}

// Turns a handle into its open-file record, or null when the mark, the slot or the check number
// does not match. A slot is reused after a close, but the new file gets another check number, so
// an old handle to that slot is refused until the 13-bit counter has gone round its 8192 values.
ARCHIVE_OPEN_FILE* FileOf(uintptr_t handle)
{
    if ((handle & ~uintptr_t(0x0FFFFFFF)) != ARCHIVE_HANDLE_MARK) return nullptr;
    // The mask is the only limit on the index, so OpenFiles has to have a slot for each value up
    // to 0x7FFF.
    uint32_t index = static_cast<uint32_t>(handle & HANDLE_INDEX_MASK);
    uint32_t check = static_cast<uint32_t>((handle >> HANDLE_CHECK_SHIFT) & HANDLE_CHECK_MASK);
    ARCHIVE_OPEN_FILE* file = ArchiveState.OpenFiles[index];
    return file != nullptr && file->Check == check ? file : nullptr;
}

// The slot must be in use, since nothing is checked here. The pointer stays valid only while the
// entry is cached, so callers hold a reference or the lock while they use it.
ARCHIVE_READER* ReaderOf(int cacheIndex)
{
    return &ArchiveState.Cache[cacheIndex]->Reader;
}

// Closes the archive whatever its reference count is; callers decide whether that is allowed and
// hold the lock. Both close calls are made because an entry may have been opened from a file or
// from memory. CacheCount must keep matching the number of filled slots, as the cache scans stop
// by it.
void CloseEntry(int index)
{
    ARCHIVE_CACHE_ENTRY* entry = ArchiveState.Cache[index];
    Archive_Close(&entry->Reader);
    Archive_CloseMemory(&entry->Reader);
    Memory_Free(entry);
    ArchiveState.Cache[index] = nullptr;
    AppReferences[index] = 0;
    ArchiveState.CacheCount--;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Narrow application text to wide; false when it does not fit.
bool NarrowToWide(const char* text, wchar_t* out, size_t outBytes)
{
    // Leaves a terminated empty string behind when the text is null.
    out[0] = 0;
    if (text == nullptr) return false;
    return Archive_ConvertText(text, NarrowCode(), out, outBytes, WideCode()) == 0;
}

// The absolute archive path a public function is given.
bool PublicArchivePath(const char* path, wchar_t* out, size_t outBytes)
{
    wchar_t wide[PATH_UNITS];
    if (!NarrowToWide(path, wide, sizeof(wide))) return false;
    // Uses the same full-path and case rule as Archive_ResolvePath. Archive_FindCachedIndex
    // compares names exactly, so a path formed in another way would miss its cache entry.
    return Archive_MakeFullPath(wide, out, outBytes, ArchiveState.KeepPathCase ? 0 : 1) == 0;
}

// The copy a Len form hands to its plain form: a stack buffer when it fits,
// else a heap block; null text stays null.
struct LEN_COPY {
    // Texts of up to 511 characters stay on the stack; 512 need 513 bytes with the terminator and
    // go to the heap. Text may point into this object, so it must not be copied and must outlive
    // the call that uses Text.
    char Stack[512];
    char* Heap;
    const char* Text;
    bool Failed;
    LEN_COPY(const char* text, size_t length) : Heap(nullptr), Text(nullptr), Failed(false)
    {
        if (text == nullptr) return;
        char* target = Stack;
        if (length + 1 > sizeof(Stack)) {
            Heap = static_cast<char*>(Memory_Alloc(length + 16, HV_HERE));
            if (Heap == nullptr) {
                // Keeps a failed allocation apart from null text: both leave Text null, but only
                // this one makes the Len form return -1.
                Failed = true;
                return;
            }
            target = Heap;
        }
        CharCode_StrCopyUnits(NarrowCode(), target, text, length);
        // The source need not be terminated, so the terminator is set at the given length.
        target[length] = 0;
        Text = target;
    }
    ~LEN_COPY() { Memory_Free(Heap); }
};

// Opens the file inside its archive and leaves the archive's reference with the record, to be
// given back by Archive_SourceClose. On failure nothing is held and the record's Kind is not set,
// so the caller can try the plain file next.
int OpenArchivedStream(ARCHIVE_OPEN_FILE* file, const wchar_t* path, int async)
{
    char inside[PATH_UNITS];
    int cacheIndex = -1;
    if (Archive_ResolvePath(path, &cacheIndex, inside, sizeof(inside)) < 0) return -1;
    if (ArchiveFile_Open(&file->Stream, ReaderOf(cacheIndex), inside, async) < 0) {
        // The resolver took a reference for this open; without giving it back the archive could
        // never be swept from the cache.
        Archive_ReleaseCached(cacheIndex);
        return -1;
    }
    file->CacheIndex = cacheIndex;
    file->Kind = 1;
    return 0;
}

// Kind 0 marks a file system stream and Kind 1 an archived one. Each table function picks the
// matching calls by it.
int OpenPlainFile(ARCHIVE_OPEN_FILE* file, const wchar_t* path, int readCache, int async)
{
    file->PlainFile = reinterpret_cast<OS_FILE_STREAM*>(File_OsOpen(path, readCache, 1, async));
    if (file->PlainFile == nullptr) return -1;
    file->Kind = 0;
    return 0;
}

} // namespace

// ---- The table --------------------------------------------------------------

uintptr_t Archive_SourceOpen(const wchar_t* path, int readCache, int, int async)
{
    // Returns a checked handle, or 0 on failure. The record enters the table only after one of the
    // two sources has opened, so a failed open has just the record's memory to free.
    EnsureStarted();
    ARCHIVE_LOCK_SCOPE lock;
    if (ArchiveState.OpenFileCount >= ARCHIVE_OPEN_FILE_MAX) {
        Log_AddTextW(L"同時に開けるファイルの数が限界を超えました\n");
        return 0;
    }
    // The count check above guarantees a null slot, so this search ends inside the table.
    int index = 0;
    while (ArchiveState.OpenFiles[index] != nullptr) index++;
    ARCHIVE_OPEN_FILE* file = static_cast<ARCHIVE_OPEN_FILE*>(Memory_AllocZero(sizeof(ARCHIVE_OPEN_FILE), HV_HERE));
    if (file == nullptr) {
        Log_AddTextW(L"ファイルの情報を格納するメモリの確保に失敗しました\n");
        return 0;
    }
    int result;
    // The second source is tried only when the first fails. By default an archived file therefore
    // hides a plain file of the same path, and PlainFilesFirst turns that round.
    if (!ArchiveState.PlainFilesFirst) {
        result = OpenArchivedStream(file, path, async);
        if (result < 0) result = OpenPlainFile(file, path, readCache, async);
    } else {
        result = OpenPlainFile(file, path, readCache, async);
        if (result < 0) result = OpenArchivedStream(file, path, async);
    }
    if (result < 0) {
        Memory_Free(file);
        return 0;
    }
    // The check number advances with each successful open and wraps from 8191 to 0. It is stored
    // in the record as well as in the handle, so that FileOf can compare the two.
    file->Check = ArchiveState.NextCheck;
    ArchiveState.NextCheck = (ArchiveState.NextCheck + 1) & HANDLE_CHECK_MASK;
    ArchiveState.OpenFiles[index] = file;
    ArchiveState.OpenFileCount++;
    return ARCHIVE_HANDLE_MARK | (uintptr_t(file->Check) << HANDLE_CHECK_SHIFT) | uintptr_t(index);
}

int Archive_SourceClose(uintptr_t handle)
{
    ARCHIVE_LOCK_SCOPE lock;
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    if (file->Kind == 1) {
        // Releasing only lowers the count and closes nothing, so the reader still exists when the
        // stream is closed next. The lock keeps a sweep by another thread from coming between the
        // two.
        Archive_ReleaseCached(file->CacheIndex);
        ArchiveFile_Close(&file->Stream);
    } else {
        File_OsClose(reinterpret_cast<uintptr_t>(file->PlainFile));
    }
    // The slot is cleared before the record is freed, so a second close with the same handle finds
    // nothing and returns -1.
    ArchiveState.OpenFiles[handle & HANDLE_INDEX_MASK] = nullptr;
    ArchiveState.OpenFileCount--;
    Memory_Free(file);
    return 0;
}

int64_t Archive_SourceTell(uintptr_t handle)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    if (file->Kind == 1) return ArchiveFile_Tell(&file->Stream);
    return File_OsTell(reinterpret_cast<uintptr_t>(file->PlainFile));
}

int Archive_SourceSeek(uintptr_t handle, int64_t offset, int origin)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    if (file->Kind == 1) return ArchiveFile_Seek(&file->Stream, offset, origin);
    return File_OsSeek(reinterpret_cast<uintptr_t>(file->PlainFile), offset, origin);
}

// Whole elements read; 0 for an invalid handle, since a count of SIZE_MAX would
// send callers that index by it past their buffers. Archived reads of any size
// are taken in pieces of 1 GiB, since one stream read delivers less than 2 GiB.
size_t Archive_SourceRead(void* buffer, size_t size, size_t count, uintptr_t handle)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr || size == 0) return 0;
    if (file->Kind == 0) return File_OsRead(buffer, size, count, reinterpret_cast<uintptr_t>(file->PlainFile));
    // Limits the count so that size * count cannot overflow size_t.
    if (count > SIZE_MAX / size) count = SIZE_MAX / size;
    uint64_t wanted = uint64_t(size) * count;
    uint64_t done = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (done < wanted) {
        // A request for 2.5 GiB is taken as 1, 1 and 0.5 GiB.
        uint64_t piece = wanted - done < SOURCE_READ_PIECE ? wanted - done : SOURCE_READ_PIECE;
        int n = ArchiveFile_Read(&file->Stream, out + done, piece);
        // An error or the end of the data stops the loop, and what has arrived so far still
        // counts.
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    // A partly read element is not counted: with size 4 and 10 bytes read the result is 2,
    // although the stream has moved on by all 10 bytes.
    return static_cast<size_t>(done / size);
}

int Archive_SourceIsEnd(uintptr_t handle)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    if (file->Kind == 1) return ArchiveFile_Eof(&file->Stream);
    return File_OsEof(reinterpret_cast<uintptr_t>(file->PlainFile));
}

int Archive_SourceIsIdle(uintptr_t handle)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    if (file->Kind == 1) return ArchiveFile_IsIdle(&file->Stream);
    return File_OsIsIdle(reinterpret_cast<uintptr_t>(file->PlainFile));
}

int Archive_SourceIsFromArchive(uintptr_t handle)
{
    ARCHIVE_OPEN_FILE* file = FileOf(handle);
    if (file == nullptr) return -1;
    return file->Kind == 1 ? 1 : 0;
}

int Archive_SourceSetCurrentDir(const wchar_t* path)
{
    Directory_SetCurrentW(path);
    return 0;
}

int Archive_SourceGetCurrentDir(wchar_t* buffer)
{
    // The bound passed is practically no limit, so the caller's buffer must have room for the
    // whole path. The bounded form below passes on the real capacity.
    Directory_GetCurrentW(buffer, 0x7FFFFFFF);
    return 0;
}

int Archive_SourceGetCurrentDirBounded(wchar_t* buffer, size_t capacity)
{
    Directory_GetCurrentW(buffer, capacity);
    return 0;
}

// A pattern that lies in an archive is searched in that archive only.
uintptr_t Archive_SourceFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info)
{
    // Returns the search state's address as the handle, or -1 when nothing was found or memory ran
    // out. Unlike file handles it carries no check number, so it must be passed to
    // Archive_SourceFindClose exactly once and not used afterwards.
    EnsureStarted();
    ARCHIVE_LOCK_SCOPE lock;
    ARCHIVE_FIND_STATE* state = static_cast<ARCHIVE_FIND_STATE*>(Memory_AllocZero(sizeof(ARCHIVE_FIND_STATE), HV_HERE));
    if (state == nullptr) return uintptr_t(-1);
    char inside[PATH_UNITS];
    int cacheIndex = -1;
    if (Archive_ResolvePath(pattern, &cacheIndex, inside, sizeof(inside)) < 0) {
        state->Kind = 0;
        state->Search = File_OsFindFirst(pattern, info);
    } else {
        state->Kind = 1;
        // The state keeps the resolver's reference for the whole search, so no sweep of unused
        // archives can close the reader between two FindNext calls.
        state->CacheIndex = cacheIndex;
        state->Search = reinterpret_cast<uintptr_t>(Archive_FindFirst(ReaderOf(cacheIndex), inside, info));
    }
    if (state->Search == uintptr_t(-1)) {
        // A failed search returns no handle to close, so the reference has to be given back here.
        if (state->Kind == 1) Archive_ReleaseCached(cacheIndex);
        Memory_Free(state);
        return uintptr_t(-1);
    }
    return reinterpret_cast<uintptr_t>(state);
}

int Archive_SourceFindNext(uintptr_t find, FILE_FIND_INFO_W* info)
{
    ARCHIVE_FIND_STATE* state = reinterpret_cast<ARCHIVE_FIND_STATE*>(find);
    if (state->Kind == 1) return Archive_FindNext(reinterpret_cast<ARCHIVE_SEARCH*>(state->Search), info);
    return File_OsFindNext(state->Search, info);
}

int Archive_SourceFindClose(uintptr_t find)
{
    ARCHIVE_LOCK_SCOPE lock;
    ARCHIVE_FIND_STATE* state = reinterpret_cast<ARCHIVE_FIND_STATE*>(find);
    if (state->Kind == 1) {
        // The search is ended while its archive is still referenced, and only then is the
        // reference returned.
        Archive_FindClose(reinterpret_cast<ARCHIVE_SEARCH*>(state->Search));
        Archive_ReleaseCached(state->CacheIndex);
    } else {
        File_OsFindClose(state->Search);
    }
    Memory_Free(state);
    return 0;
}

// ---- Module operations --------------------------------------------------------

int Archive_ResolvePath(const wchar_t* path, int* cacheIndex, char* inside, size_t capacity)
{
    // Finds the archive that stands in for one of the path's directories and the name of the file
    // within it. With C:\GAME\DATA\A.PNG it tries C:.HVA, C:\GAME.HVA and C:\GAME\DATA.HVA in
    // turn; if the last one opens, the inner name is A.PNG. The outermost archive that opens wins,
    // even if it lacks the file. On success the caller owns one reference and must release it; on
    // -1 it owns none and must ignore cacheIndex.
    ARCHIVE_LOCK_SCOPE lock;
    wchar_t absolute[PATH_UNITS], upper[PATH_UNITS];
    int keepCase = ArchiveState.KeepPathCase;
    if (Archive_MakeFullPath(path, absolute, sizeof(absolute), keepCase ? 0 : 1) < 0) return -1;
    String_CopyBoundedW(upper, sizeof(upper), absolute);
    // The name inside the archive is always taken from the upper-case copy, while the directory
    // part keeps its case for the file system when KeepPathCase is set. Otherwise the absolute
    // path is in upper case already.
    if (keepCase) CharCode_StrToUpper(WideCode(), upper);
    const wchar_t* rest = nullptr;
    int index = -1;

    // The last archive found is remembered, so further files from the same directory skip the
    // walk. The length is in bytes and covers the directory without the extension: C:\GAME\DATA is
    // 12 units, or 24 bytes with 2-byte wchar_t. The separator test after it stops C:\GAME\DATA2
    // from matching.
    int memoLength = ArchiveState.MemoDirectoryLength;
    size_t memoUnits = size_t(memoLength) / sizeof(wchar_t);
    if (memoLength != 0 && String_LengthW(absolute) > memoUnits &&
        memcmp(absolute, ArchiveState.MemoName, size_t(memoLength)) == 0 && IsSeparator(absolute[memoUnits])) {
        // The remembered slot is only a hint. If it now holds another archive or none, the name is
        // looked up or opened again.
        index = Archive_OpenCached(ArchiveState.MemoName, nullptr, 0, 0, 0, ArchiveState.MemoCacheIndex, 0, 0);
        if (index < 0) return -1;
        rest = upper + memoUnits + 1;
    } else {
        // The extra 72 units leave room for the dot, an extension of up to 63 units and the
        // terminator.
        wchar_t candidate[PATH_UNITS + 72];
        size_t length = 0;
        size_t i = 0;
        // A network path begins with two separators, which are copied first so that they are not
        // taken for an empty directory name.
        if (absolute[0] == L'\\' && absolute[1] == L'\\') {
            candidate[length++] = L'\\';
            candidate[length++] = L'\\';
            i = 2;
        }
        // A set extension comes first; otherwise the default is used in the case that the path
        // has.
        const wchar_t* extension = ArchiveState.ExtensionLength ? ArchiveState.Extension : keepCase ? L"hva" : L"HVA";
        for (;;) {
            size_t start = i;
            if (i == 0 && IsSeparator(absolute[0])) candidate[length++] = absolute[i++];
            while (absolute[i] != 0 && !IsSeparator(absolute[i])) candidate[length++] = absolute[i++];
            bool atEnd = absolute[i] == 0;
            // The last part is the file's own name and is never tried as an archive. An empty
            // part, as two separators in a row give, also ends the search.
            if (atEnd || i == start) return -1;
            i++;
            size_t directoryLength = length;
            candidate[length] = 0;
            String_AppendBoundedW(candidate, sizeof(candidate), L".");
            String_AppendBoundedW(candidate, sizeof(candidate), extension);
            index = Archive_OpenCached(candidate, nullptr, 0, 0, 0, -1, 0, 0);
            if (index >= 0) {
                String_CopyBoundedW(ArchiveState.MemoName, sizeof(ArchiveState.MemoName), candidate);
                ArchiveState.MemoDirectoryLength = static_cast<int>(directoryLength * sizeof(wchar_t));
                ArchiveState.MemoCacheIndex = index;
                rest = upper + i;
                break;
            }
            // Cuts the tried extension off again, so that the next directory name is appended to
            // the bare path.
            length = directoryLength;
            candidate[length++] = L'\\';
        }
    }
    *cacheIndex = index;
    // A path inside that does not fit is refused, never cut to another path.
    if (inside != nullptr && Archive_ConvertText(rest, WideCode(), inside, capacity, ReaderOf(index)->NameCodePage) < 0) {
        // Gives back the reference that Archive_OpenCached took, since a failed call must leave
        // none behind.
        Archive_ReleaseCached(index);
        return -1;
    }
    return 0;
}

int Archive_OpenCached(const wchar_t* path, void* image, int imageSize, int copy, int keepScrambled, int hint,
                       int wholeLoad, int async)
{
    // Returns the slot of the archive with one reference added for the caller, or -1. A path that
    // is already cached gets its existing entry, and image and the load options are not looked at
    // then. Two calls for one path therefore return the same slot with two references, each of
    // which needs its own release.
    ARCHIVE_LOCK_SCOPE lock;
    // The resolver builds names in a buffer longer than PATH_UNITS, so a name over the limit can
    // arrive here and is refused.
    if (String_LengthW(path) >= size_t(PATH_UNITS)) return -1;
    if (hint >= 0 && hint < ARCHIVE_CACHE_MAX && ArchiveState.Cache[hint] != nullptr &&
        String_CompareW(ArchiveState.Cache[hint]->Path, path) == 0) {
        ArchiveState.Cache[hint]->ReferenceCount++;
        return hint;
    }
    // The entries in use are compared; the last empty slot passed among them takes a new archive.
    int empty = -1;
    // Counting the entries seen lets the scan stop after the last one in use instead of walking
    // all slots.
    for (int i = 0, seen = 0; i < ARCHIVE_CACHE_MAX && seen < ArchiveState.CacheCount; i++) {
        if (ArchiveState.Cache[i] == nullptr) {
            empty = i;
            continue;
        }
        seen++;
        if (String_CompareNoCaseW(ArchiveState.Cache[i]->Path, path) == 0) {
            ArchiveState.Cache[i]->ReferenceCount++;
            return i;
        }
    }
    // Unreferenced archives are closed only now that their slots are needed. If all of them are in
    // use, the open fails.
    if (ArchiveState.CacheCount >= ARCHIVE_CACHE_MAX) {
        Archive_ReleaseUnused(0);
        if (ArchiveState.CacheCount >= ARCHIVE_CACHE_MAX) return -1;
        empty = -1;
    }
    // The scan may have stopped before it passed a gap. CacheCount is below the maximum here, so a
    // null slot exists.
    if (empty < 0) {
        empty = 0;
        while (ArchiveState.Cache[empty] != nullptr) empty++;
    }
    // The archive is opened into a local record first, so a failed open leaves the cache as it
    // was.
    ARCHIVE_READER reader;
    Archive_InitRecord(&reader);
    const char* keyText = ArchiveState.KeyTextSet ? ArchiveState.KeyText : nullptr;
    int opened = image != nullptr ? Archive_OpenFromMemory(&reader, image, imageSize, copy, keepScrambled, keyText, path)
                 : wholeLoad == 1 ? Archive_OpenWhole(&reader, path, keyText, async)
                                  : Archive_OpenStreamed(&reader, path, keyText);
    if (opened < 0) return -1;
    ARCHIVE_CACHE_ENTRY* entry =
        static_cast<ARCHIVE_CACHE_ENTRY*>(Memory_AllocZero(sizeof(ARCHIVE_CACHE_ENTRY), HV_HERE));
    if (entry == nullptr) {
        Archive_Close(&reader);
        Archive_CloseMemory(&reader);
        return -1;
    }
    // The reader holds no pointer into itself, so a byte copy moves it.
    memcpy(&entry->Reader, &reader, sizeof(reader));
    entry->ReferenceCount = 1;
    String_CopyBoundedW(entry->Path, sizeof(entry->Path), path);
    ArchiveState.Cache[empty] = entry;
    // The count of application references starts at zero with each new entry; preload and memory
    // opens raise it after this call returns.
    AppReferences[empty] = 0;
    ArchiveState.CacheCount++;
    return empty;
}

int Archive_ReleaseCached(int cacheIndex)
{
    // Lowers the count but leaves the archive open, so the next open of a file in it need not read
    // the archive's tables again. Closing is left to Archive_ReleaseUnused. A bad index, an empty
    // slot or a count already at 0 gives -1.
    ARCHIVE_LOCK_SCOPE lock;
    if (cacheIndex < 0 || cacheIndex >= ARCHIVE_CACHE_MAX) return -1;
    ARCHIVE_CACHE_ENTRY* entry = ArchiveState.Cache[cacheIndex];
    if (entry == nullptr || entry->ReferenceCount <= 0) return -1;
    entry->ReferenceCount--;
    return 0;
}

void Archive_ReleaseUnused(int all)
{
    // With all set to 0 only unreferenced entries are closed. Any other value closes referenced
    // ones too, so their files must have been closed before.
    ARCHIVE_LOCK_SCOPE lock;
    // The count is taken once, because CloseEntry lowers CacheCount while the loop runs.
    int remaining = ArchiveState.CacheCount;
    for (int i = 0; i < ARCHIVE_CACHE_MAX && remaining > 0; i++) {
        ARCHIVE_CACHE_ENTRY* entry = ArchiveState.Cache[i];
        if (entry == nullptr) continue;
        remaining--;
        if (all || entry->ReferenceCount <= 0) CloseEntry(i);
    }
}

int Archive_FindCachedIndex(const wchar_t* path, const void* image)
{
    // Looks the archive up by path or, when path is null, by the caller's image. No reference is
    // added, so the index is reliable only while the caller keeps holding the lock.
    ARCHIVE_LOCK_SCOPE lock;
    if (path == nullptr && image == nullptr) return -1;
    for (int i = 0; i < ARCHIVE_CACHE_MAX; i++) {
        ARCHIVE_CACHE_ENTRY* entry = ArchiveState.Cache[i];
        if (entry == nullptr) continue;
        if (path != nullptr) {
            if (String_CompareW(entry->Path, path) == 0) return i;
            continue;
        }
        // A copied image has another address than the one the caller passed, so the remembered
        // caller's address is compared instead.
        const void* own = entry->Reader.Copied ? entry->Reader.CallerImage : entry->Reader.Image;
        if (entry->Reader.CallersImage && own == image) return i;
    }
    return -1;
}

int Archive_MakeFullPath(const wchar_t* path, wchar_t* out, size_t capacity, int upperCase)
{
    int result = File_MakeAbsolutePathW(path, out, capacity, nullptr);
    if (result == 0 && upperCase) CharCode_StrToUpper(WideCode(), out);
    return result;
}

uint64_t Archive_ReadWholeFile(const wchar_t* path, void* buffer, int capacity)
{
    // Returns the file's size even when it exceeds capacity, in which case the buffer is left
    // untouched. A caller can thus ask with capacity 0, allocate and call again. An empty file and
    // one that does not open both give 0.
    uintptr_t file = Archive_SourceOpen(path, 0, 1, 0);
    if (file == 0) return 0;
    Archive_SourceSeek(file, 0, 2);
    int64_t size = Archive_SourceTell(file);
    Archive_SourceSeek(file, 0, 0);
    if (size > 0 && capacity >= 0 && size <= capacity) Archive_SourceRead(buffer, static_cast<size_t>(size), 1, file);
    Archive_SourceClose(file);
    return static_cast<uint64_t>(size);
}

int Archive_Initialize()
{
    if (ArchiveState.Started) return -1;
    // The lock comes first, because the sweep on the next line already takes it.
    Thread_InitLock(&ArchiveState.Lock);
    Archive_ReleaseUnused(0);
    ArchiveState.Started = 1;
    return 0;
}

int Archive_Terminate()
{
    if (!ArchiveState.Started) return -1;
    // Files still open keep their archives in use: close them before the cache goes.
    for (int index = 0; index < ARCHIVE_OPEN_FILE_MAX && ArchiveState.OpenFileCount > 0; index++) {
        ARCHIVE_OPEN_FILE* file = ArchiveState.OpenFiles[index];
        if (file == nullptr) continue;
        // The handle is rebuilt from the stored check number, since Archive_SourceClose accepts
        // only a handle that matches its record.
        Archive_SourceClose(ARCHIVE_HANDLE_MARK | (uintptr_t(file->Check) << HANDLE_CHECK_SHIFT) | uintptr_t(index));
    }
    // The sweep takes the lock itself, so it has to be done before the lock is deleted.
    Archive_ReleaseUnused(1);
    Thread_DeleteLock(&ArchiveState.Lock);
    ArchiveState.Started = 0;
    return 0;
}

// ---- Settings -------------------------------------------------------------------

int Archive_SetExtension(const wchar_t* extension)
{
    size_t length = extension ? String_LengthW(extension) : 0;
    // A null, empty or overlong extension restores the default. The limit of 63 units matches the
    // room in the resolver's candidate buffer.
    if (length == 0 || length >= 64) {
        ArchiveState.Extension[0] = 0;
        ArchiveState.ExtensionLength = 0;
        return 0;
    }
    String_CopyBoundedW(ArchiveState.Extension, sizeof(ArchiveState.Extension), extension);
    ArchiveState.ExtensionLength = static_cast<int>(length);
    return 0;
}

int Archive_SetPlainFilesFirst(int flag)
{
    ArchiveState.PlainFilesFirst = flag;
    return 0;
}

int Archive_SetKeyText(const char* text)
{
    // Null means that archives are opened without a key text, while an empty string counts as a
    // text that is set. The text is read when an archive is opened, so archives already cached are
    // not affected by a change.
    if (text == nullptr) {
        ArchiveState.KeyTextSet = 0;
        return 0;
    }
    size_t n = strlen(text);
    // Longer texts are cut to ARCHIVE_KEY_TEXT_MAX bytes; KeyText needs one byte more for the
    // terminator.
    if (n > size_t(ARCHIVE_KEY_TEXT_MAX)) n = ARCHIVE_KEY_TEXT_MAX;
    memcpy(ArchiveState.KeyText, text, n);
    ArchiveState.KeyText[n] = 0;
    ArchiveState.KeyTextSet = 1;
    return 0;
}

int Archive_SetKeepPathCase(int flag)
{
    ArchiveState.KeepPathCase = flag;
    return 0;
}

// ---- Public archive functions ------------------------------------------------

// 1 the archive holds the file, 0 it does not, -1 the archive does not open.
int CheckFileInArchive(const char* archivePath, const char* fileName)
{
    EnsureStarted();
    wchar_t path[PATH_UNITS];
    if (fileName == nullptr || !PublicArchivePath(archivePath, path, sizeof(path))) return -1;
    ARCHIVE_LOCK_SCOPE lock;
    int index = Archive_OpenCached(path, nullptr, 0, 0, 0, -1, 0, 0);
    if (index < 0) return -1;
    int found = Archive_FindFileLocation(ReaderOf(index), NarrowCode(), fileName, nullptr, nullptr);
    // The reference was needed for the lookup only. The archive stays cached, so repeated checks
    // do not open it again.
    Archive_ReleaseCached(index);
    return found == 0 ? 1 : 0;
}

int CheckFileInArchiveLen(const char* archivePath, size_t archivePathLength, const char* fileName,
                          size_t fileNameLength)
{
    LEN_COPY path(archivePath, archivePathLength), name(fileName, fileNameLength);
    if (path.Failed || name.Failed) return -1;
    return CheckFileInArchive(path.Text, name.Text);
}

// 0, or -1 when the archive does not open. The reference stays until unloaded.
int PreloadArchive(const char* archivePath, int async)
{
    EnsureStarted();
    wchar_t path[PATH_UNITS];
    if (!PublicArchivePath(archivePath, path, sizeof(path))) return -1;
    ARCHIVE_LOCK_SCOPE lock;
    // Asks for a whole load, which only takes effect if the path is not cached yet. The reference
    // is kept on success, so the archive stays open when no file uses it.
    int index = Archive_OpenCached(path, nullptr, 0, 0, 0, -1, 1, async);
    if (index < 0) return -1;
    // Each preload adds one reference, so an archive preloaded twice needs two unloads before it
    // can be closed.
    AppReferences[index]++;
    return 0;
}

int PreloadArchiveLen(const char* archivePath, size_t archivePathLength, int async)
{
    LEN_COPY path(archivePath, archivePathLength);
    if (path.Failed) return -1;
    return PreloadArchive(path.Text, async);
}

// 1 when the archive is cached and no whole load of it is pending, else 0.
int CheckArchivePreloadDone(const char* archivePath)
{
    EnsureStarted();
    wchar_t path[PATH_UNITS];
    if (!PublicArchivePath(archivePath, path, sizeof(path))) return 0;
    ARCHIVE_LOCK_SCOPE lock;
    // Looks only at the cache, so asking about an archive that was never opened gives 0 and does
    // not open it.
    int index = Archive_FindCachedIndex(path, nullptr);
    if (index < 0) return 0;
    return Archive_CheckLoadDone(ReaderOf(index));
}

int CheckArchivePreloadDoneLen(const char* archivePath, size_t archivePathLength)
{
    LEN_COPY path(archivePath, archivePathLength);
    if (path.Failed) return -1;
    return CheckArchivePreloadDone(path.Text);
}

namespace {

// Gives back one reference the application took, then closes every archive
// left without references; archives still in use by files stay open.
void UnloadCached(int index)
{
    if (index < 0) return;
    // Only references counted for the application are given back. An extra unload therefore cannot
    // take away the reference that an open file or a search holds.
    if (AppReferences[index] > 0) {
        AppReferences[index]--;
        Archive_ReleaseCached(index);
    }
    Archive_ReleaseUnused(0);
}

} // namespace

int UnloadArchive(const char* archivePath)
{
    EnsureStarted();
    wchar_t path[PATH_UNITS];
    if (!PublicArchivePath(archivePath, path, sizeof(path))) return 0;
    ARCHIVE_LOCK_SCOPE lock;
    // The lookup and the unload share one lock scope, so the index cannot come to mean another
    // archive in between. An archive that is not cached leaves everything as it is.
    UnloadCached(Archive_FindCachedIndex(path, nullptr));
    return 0;
}

int UnloadArchiveLen(const char* archivePath, size_t archivePathLength)
{
    LEN_COPY path(archivePath, archivePathLength);
    if (path.Failed) return -1;
    return UnloadArchive(path.Text);
}

int CloseMemoryArchive(const void* image)
{
    if (image == nullptr) return 0;
    EnsureStarted();
    ARCHIVE_LOCK_SCOPE lock;
    // The image address identifies the archive here, so it must be the pointer that was given to
    // OpenMemoryArchive, even if the data was copied.
    UnloadCached(Archive_FindCachedIndex(nullptr, image));
    return 0;
}

// 0, or -1 when the image does not open as an archive.
int OpenMemoryArchive(void* image, int imageSize, const char* archivePath, int copy, int keepScrambled)
{
    EnsureStarted();
    wchar_t path[PATH_UNITS];
    if (image == nullptr || !PublicArchivePath(archivePath, path, sizeof(path))) return -1;
    ARCHIVE_LOCK_SCOPE lock;
    // The image is cached under the given path, and the resolver finds it there by name. With
    // C:\GAME as the current directory, an image named data.hva serves an open of data\a.png
    // without any such file on disk.
    int index = Archive_OpenCached(path, image, imageSize, copy, keepScrambled, -1, 0, 0);
    if (index < 0) return -1;
    AppReferences[index]++;
    return 0;
}

int OpenMemoryArchiveLen(void* image, int imageSize, const char* archivePath, size_t archivePathLength, int copy,
                         int keepScrambled)
{
    LEN_COPY path(archivePath, archivePathLength);
    if (path.Failed) return -1;
    return OpenMemoryArchive(image, imageSize, path.Text, copy, keepScrambled);
}

int SetArchiveFileExtension(const char* extension)
{
    // Null goes straight through to restore the default extension.
    if (extension == nullptr) return Archive_SetExtension(nullptr);
    wchar_t wide[1024];
    NarrowToWide(extension, wide, sizeof(wide));
    return Archive_SetExtension(wide);
}

int SetArchiveFileExtensionLen(const char* extension, size_t extensionLength)
{
    LEN_COPY text(extension, extensionLength);
    if (text.Failed) return -1;
    return SetArchiveFileExtension(text.Text);
}

int SetArchiveKeyText(const char* keyText)
{
    return Archive_SetKeyText(keyText);
}

int SetArchiveKeyTextLen(const char* keyText, size_t keyTextLength)
{
    // Null text stays null in the copy, so it still clears the key text, whatever length is given.
    LEN_COPY text(keyText, keyTextLength);
    if (text.Failed) return -1;
    return SetArchiveKeyText(text.Text);
}

int SetPlainFilesBeforeArchives(int flag)
{
    return Archive_SetPlainFilesFirst(flag);
}

} // namespace Harvo

// File module, portable half: the installed file-access table with its user
// adapters, the file and memory stream tables, the memory stream, and the
// position, size and end flag of the operating-system file source. Owns
// FileState.
// Calls: HvArchive_, HvCharPrint, HvFileHandle, Windows/HvFileWin.
#include "HvFile.h"

#include "HvArchive_.h"
#include "HvChar.h"
#include "HvDirectory.h"
#include "HvFileHandle.h"
#include "HvString.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <cstdarg>
#include <cstring>

namespace Harvo {

namespace {

// Routes file access through a replaceable table of function pointers, so the same File_Source
// calls can reach plain operating-system files, the archive source or functions supplied by the
// application. Each of those calls looks up FileState.Installed at the moment it runs; the setters
// below swap that table and the archive switch decides which one counts as the default.
// Application functions take narrow paths, so a set of adapters converts text on the way in and
// out while stream values pass through untouched. Memory streams stand beside this with their own
// operation table and never consult the installed one. The last part implements the
// operating-system source, keeping position and end flag here and leaving the real I/O to the
// FileWin functions.
constexpr FILE_SOURCE_OPS OS_SOURCE_OPS = {
    File_OsOpen,   File_OsClose,         File_OsTell,        File_OsSeek,          File_OsRead,
    File_OsEof,    File_OsIsIdle,        File_OsIsArchived,  File_OsSetCurrentDir, File_OsGetCurrentDir,
    File_OsGetCurrentDirBounded, File_OsFindFirst, File_OsFindNext, File_OsFindClose,
};

// These entries point at the dispatching calls, not at one source, so a file stream is served by
// whatever table is installed when the operation runs, not by the table that opened it.
constexpr STREAM_OPS FILE_STREAM_OPS = {File_SourceTell, File_SourceSeek,   File_SourceRead,
                                    File_SourceEof,  File_SourceIsIdle, File_SourceClose};

constexpr STREAM_OPS MEMORY_STREAM_OPS = {MemoryStream_Tell, MemoryStream_Seek,   MemoryStream_Read,
                                      MemoryStream_Eof,  MemoryStream_IsIdle, File_CloseMemoryStream};

// Declared ahead of their bodies because the adapter table below takes their addresses, while the
// bodies need FileState, which is defined after that table.
uintptr_t UserSource_Open(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
int UserSource_Close(uintptr_t stream);
int64_t UserSource_Tell(uintptr_t stream);
int UserSource_Seek(uintptr_t stream, int64_t offset, int origin);
size_t UserSource_Read(void* buffer, size_t size, size_t count, uintptr_t stream);
int UserSource_Eof(uintptr_t stream);
int UserSource_IsIdle(uintptr_t stream);
int UserSource_IsArchived(uintptr_t stream);
int UserSource_SetCurrentDir(const wchar_t* path);
int UserSource_GetCurrentDir(wchar_t* buffer);
int UserSource_GetCurrentDirBounded(wchar_t* buffer, size_t capacity);
uintptr_t UserSource_FindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info);
int UserSource_FindNext(uintptr_t find, FILE_FIND_INFO_W* info);
int UserSource_FindClose(uintptr_t find);

// The initialisers are positional: their order has to follow the members of FILE_SOURCE_OPS, as in
// the operating-system table above. The bounded directory entry is always filled here, even when
// the user's table has none; UserGetCurrentDir settles that case.
const FILE_SOURCE_OPS USER_ADAPTER_OPS = {
    UserSource_Open,          UserSource_Close,         UserSource_Tell,       UserSource_Seek,
    UserSource_Read,          UserSource_Eof,           UserSource_IsIdle,     UserSource_IsArchived,
    UserSource_SetCurrentDir, UserSource_GetCurrentDir, UserSource_GetCurrentDirBounded,
    UserSource_FindFirst,     UserSource_FindNext,      UserSource_FindClose,
};

// Installed is the table in force. User holds the application's narrow functions and is read only
// by the adapters, so it matters only while they are installed. UseArchives picks the table that a
// reset with null restores.
struct FILE_MODULE_STATE {
    FILE_SOURCE_OPS Installed;
    FILE_SOURCE_USER_OPS User;
    int UseArchives;
    STREAM_OPS FileStreamOps;
    STREAM_OPS MemoryStreamOps;
    int Started;
};

// The installed table and UseArchives = 1 agree from the start, so File_IsDefaultSourceOps answers
// 1 before anything has been set.
FILE_MODULE_STATE FileState = {ArchiveSourceOps, {}, 1, FILE_STREAM_OPS, MEMORY_STREAM_OPS, 0};

// A size in bytes. The wide buffers below are declared with half of it as their element count,
// which is 1536 characters and, with the two-byte wchar_t of Windows, exactly 3072 bytes.
const size_t PATH_BUFFER_BYTES = 3072;

// Path conversions refuse a path that does not fit rather than cut it.
bool NarrowToWide(const char* source, wchar_t* out, size_t outBytes)
{
    out[0] = 0;
    // The first pass has no destination and only measures; the second writes once the size is
    // known to fit. Sizes are compared in bytes, so callers pass sizeof the array and not its
    // element count.
    int needed = CharCode_ConvertString(source, -1, GetCharCodeSetting(), nullptr, 0, GetWCharCodeSetting());
    if (needed <= 0 || size_t(needed) > outBytes) return false;
    CharCode_ConvertString(source, -1, GetCharCodeSetting(), out, outBytes, GetWCharCodeSetting());
    return true;
}

bool WideToNarrow(const wchar_t* source, char* out, size_t outBytes)
{
    // Clearing the output first leaves an empty string behind on refusal, so the buffer must have
    // room for at least one character.
    out[0] = 0;
    int needed = CharCode_ConvertString(source, -1, GetWCharCodeSetting(), nullptr, 0, GetCharCodeSetting());
    if (needed <= 0 || size_t(needed) > outBytes) return false;
    CharCode_ConvertString(source, -1, GetWCharCodeSetting(), out, outBytes, GetCharCodeSetting());
    return true;
}

// The entries compared by File_IsDefaultSourceOps: all but idle and
// is-from-archive.
bool SameEntries(const FILE_SOURCE_OPS& a, const FILE_SOURCE_OPS& b)
{
    // Function addresses are compared, so a table that differs from the default only in its idle
    // or is-from-archive entry still counts as the default one.
    return a.Open == b.Open && a.Close == b.Close && a.Tell == b.Tell && a.Seek == b.Seek && a.Read == b.Read &&
           a.Eof == b.Eof && a.SetCurrentDir == b.SetCurrentDir && a.GetCurrentDir == b.GetCurrentDir &&
           a.GetCurrentDirBounded == b.GetCurrentDirBounded && a.FindFirst == b.FindFirst &&
           a.FindNext == b.FindNext && a.FindClose == b.FindClose;
}

// A stream value of the operating-system source is the address of its record, which File_OsOpen
// allocates and File_OsClose frees. Passing a value from another source would reinterpret foreign
// memory.
OS_FILE_STREAM* OsStream(uintptr_t stream)
{
    return reinterpret_cast<OS_FILE_STREAM*>(stream);
}

MEMORY_STREAM* MemStream(uintptr_t stream)
{
    return reinterpret_cast<MEMORY_STREAM*>(stream);
}

// ---- User-table adapters --------------------------------------------------

uintptr_t UserSource_Open(const wchar_t* path, int readCache, int thirdFlag, int asyncRead)
{
    char narrow[1536];
    // A path that cannot be converted or does not fit returns 0, the same failure value
    // File_OsOpen uses, and the user's function is not called.
    if (!WideToNarrow(path, narrow, sizeof(narrow))) return 0;
    return FileState.User.Open(narrow, readCache, thirdFlag, asyncRead);
}

int UserSource_Close(uintptr_t stream)
{
    return FileState.User.Close(stream);
}

int64_t UserSource_Tell(uintptr_t stream)
{
    return FileState.User.Tell(stream);
}

int UserSource_Seek(uintptr_t stream, int64_t offset, int origin)
{
    return FileState.User.Seek(stream, offset, origin);
}

size_t UserSource_Read(void* buffer, size_t size, size_t count, uintptr_t stream)
{
    return FileState.User.Read(buffer, size, count, stream);
}

int UserSource_Eof(uintptr_t stream)
{
    return FileState.User.Eof(stream);
}

int UserSource_IsIdle(uintptr_t stream)
{
    return FileState.User.IsIdle(stream);
}

// Answered without asking the user's table: files from application functions are reported as not
// coming from an archive.
int UserSource_IsArchived(uintptr_t)
{
    return 0;
}

int UserSource_SetCurrentDir(const wchar_t* path)
{
    char narrow[1536];
    if (!WideToNarrow(path, narrow, sizeof(narrow))) return 0;
    return FileState.User.SetCurrentDir(narrow);
}

// Shared body of both directory adapters. It prefers the user's bounded function and otherwise
// calls the plain one, then converts the narrow result into the caller's wide buffer. The capacity
// is in bytes, as File_SourceGetCurrentDirNarrow passes it.
int UserGetCurrentDir(wchar_t* buffer, size_t capacity)
{
    char narrow[1536] = {};
    int result = FileState.User.GetCurrentDirBounded ? FileState.User.GetCurrentDirBounded(narrow, sizeof(narrow))
                                                     : FileState.User.GetCurrentDir(narrow);
    // The conversion runs to the terminator because its length is given as -1; a zero in the last
    // byte makes it stop inside the array even if the user's function filled it completely.
    narrow[sizeof(narrow) - 1] = 0;
    buffer[0] = 0;
    CharCode_ConvertString(narrow, -1, GetCharCodeSetting(), buffer, capacity, GetWCharCodeSetting());
    return result;
}

int UserSource_GetCurrentDir(wchar_t* buffer)
{
    // This entry has no size parameter, so the largest positive 32-bit value stands for no limit
    // and the caller's buffer must be large enough.
    return UserGetCurrentDir(buffer, 0x7FFFFFFF);
}

int UserSource_GetCurrentDirBounded(wchar_t* buffer, size_t capacity)
{
    return UserGetCurrentDir(buffer, capacity);
}

uintptr_t UserSource_FindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info)
{
    char narrow[1536];
    // Searches fail with -1 cast to unsigned, not with 0 as opening does, so the two failure tests
    // cannot be exchanged.
    if (!WideToNarrow(pattern, narrow, sizeof(narrow))) return uintptr_t(-1);
    FILE_FIND_INFO local;
    uintptr_t result = FileState.User.FindFirst(narrow, &local);
    // The local record is converted only after a hit, since after a failed search its contents may
    // never have been written. A null info is accepted and simply receives nothing.
    if (info != nullptr && result != uintptr_t(-1)) File_FindInfoToWide(&local, info);
    return result;
}

int UserSource_FindNext(uintptr_t find, FILE_FIND_INFO_W* info)
{
    FILE_FIND_INFO local;
    int result = FileState.User.FindNext(find, &local);
    if (info != nullptr && result != -1) File_FindInfoToWide(&local, info);
    return result;
}

int UserSource_FindClose(uintptr_t find)
{
    return FileState.User.FindClose(find);
}

} // namespace

// ---- Calls through the installed table ------------------------------------

uintptr_t File_SourceOpen(const wchar_t* path, int readCache, int thirdFlag, int asyncRead)
{
    return FileState.Installed.Open(path, readCache, thirdFlag, asyncRead);
}

uintptr_t File_SourceOpenW(const wchar_t* path, int readCache, int thirdFlag, int asyncRead)
{
    return FileState.Installed.Open(path, readCache, thirdFlag, asyncRead);
}

int File_SourceClose(uintptr_t stream)
{
    return FileState.Installed.Close(stream);
}

int64_t File_SourceTell(uintptr_t stream)
{
    return FileState.Installed.Tell(stream);
}

int File_SourceSeek(uintptr_t stream, int64_t offset, int origin)
{
    return FileState.Installed.Seek(stream, offset, origin);
}

size_t File_SourceRead(void* buffer, size_t size, size_t count, uintptr_t stream)
{
    return FileState.Installed.Read(buffer, size, count, stream);
}

int File_SourceEof(uintptr_t stream)
{
    return FileState.Installed.Eof(stream);
}

int File_SourceIsIdle(uintptr_t stream)
{
    return FileState.Installed.IsIdle(stream);
}

int File_SourceIsArchived(uintptr_t stream)
{
    return FileState.Installed.IsArchived(stream);
}

int File_SourceSetCurrentDir(const wchar_t* path)
{
    return FileState.Installed.SetCurrentDir(path);
}

// Entry 10 with the capacity when the table has one, else entry 9.
int File_SourceGetCurrentDir(wchar_t* buffer, size_t capacity)
{
    if (FileState.Installed.GetCurrentDirBounded) return FileState.Installed.GetCurrentDirBounded(buffer, capacity);
    return FileState.Installed.GetCurrentDir(buffer);
}

uintptr_t File_SourceFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info)
{
    return FileState.Installed.FindFirst(pattern, info);
}

int File_SourceFindNext(uintptr_t find, FILE_FIND_INFO_W* info)
{
    return FileState.Installed.FindNext(find, info);
}

int File_SourceFindClose(uintptr_t find)
{
    return FileState.Installed.FindClose(find);
}

// The narrow variants convert the path and then go through the wide call, so they work with any
// installed table. With the user adapters installed, a path is therefore converted to wide here
// and back to narrow there.
uintptr_t File_SourceOpenNarrow(const char* path, int readCache, int thirdFlag, int asyncRead)
{
    wchar_t wide[PATH_BUFFER_BYTES / 2];
    if (!NarrowToWide(path, wide, sizeof(wide))) return 0;
    return File_SourceOpen(wide, readCache, thirdFlag, asyncRead);
}

int File_SourceSetCurrentDirNarrow(const char* path)
{
    wchar_t wide[PATH_BUFFER_BYTES / 2];
    // 0 is the failure of every table that reports one.
    if (!NarrowToWide(path, wide, sizeof(wide))) return 0;
    return File_SourceSetCurrentDir(wide);
}

int File_SourceGetCurrentDirNarrow(char* buffer, size_t capacity)
{
    // Zero-filled so that a table which fails without writing still leaves an empty string to
    // convert.
    wchar_t wide[PATH_BUFFER_BYTES / 2] = {};
    int result = File_SourceGetCurrentDir(wide, sizeof(wide));
    // A capacity of zero means there is not even room for a terminator, so the buffer is left
    // alone here.
    if (capacity > 0) buffer[0] = 0;
    CharCode_ConvertString(wide, -1, GetWCharCodeSetting(), buffer, capacity, GetCharCodeSetting());
    return result;
}

uintptr_t File_SourceFindFirstNarrow(const char* pattern, FILE_FIND_INFO* info)
{
    wchar_t wide[PATH_BUFFER_BYTES / 2];
    if (!NarrowToWide(pattern, wide, sizeof(wide))) return uintptr_t(-1);
    FILE_FIND_INFO_W local;
    // The wide call gets a local record even when info is null, so the installed entry is always
    // handed a valid pointer.
    uintptr_t result = File_SourceFindFirst(wide, &local);
    if (result != uintptr_t(-1) && info != nullptr) File_FindInfoToNarrow(&local, info);
    return result;
}

int File_SourceFindNextNarrow(uintptr_t find, FILE_FIND_INFO* info)
{
    FILE_FIND_INFO_W local;
    int result = File_SourceFindNext(find, &local);
    if (result != -1 && info != nullptr) File_FindInfoToNarrow(&local, info);
    return result;
}

// ---- Other operations ------------------------------------------------------

FILE_SOURCE_OPS* File_GetSourceOps()
{
    return &FileState.Installed;
}

const STREAM_OPS* File_GetFileStreamOps()
{
    return &FileState.FileStreamOps;
}

const STREAM_OPS* File_GetMemoryStreamOps()
{
    return &FileState.MemoryStreamOps;
}

// A new memory stream over the data (not copied, not owned), or null.
MEMORY_STREAM* File_OpenMemoryStream(const void* data, uint64_t size)
{
    // The zeroed allocation supplies the starting state, position 0 and a clear end flag. The data
    // must stay valid until the stream is closed, because reads copy straight from it.
    MEMORY_STREAM* stream = static_cast<MEMORY_STREAM*>(Memory_AllocZero(sizeof(MEMORY_STREAM), HV_HERE));
    if (stream == nullptr) return nullptr;
    stream->Data = data;
    stream->Size = size;
    return stream;
}

// Frees the stream record alone; the data it reads from remains the caller's.
int File_CloseMemoryStream(uintptr_t stream)
{
    Memory_Free(MemStream(stream));
    return 0;
}

int64_t MemoryStream_Tell(uintptr_t stream)
{
    return MemStream(stream)->Position;
}

// Clamps base + offset to 0..size without forming the sum until it is known to be in range, so a
// huge offset cannot overflow. It needs 0 <= base <= size. With size 100 and base 40, offset 70
// exceeds 60 and gives 100, offset -50 is below -40 and gives 0, and offset 25 gives 65.
int64_t File_ClampSeekTarget(int64_t base, int64_t offset, int64_t size)
{
    return offset > size - base ? size : offset < -base ? 0 : base + offset;
}

int MemoryStream_Seek(uintptr_t streamHandle, int64_t offset, int origin)
{
    MEMORY_STREAM* stream = MemStream(streamHandle);
    int64_t size = static_cast<int64_t>(stream->Size);
    // Origins 0, 1 and 2 count from the start, the current position and the end. Any other value
    // yields -1, which the next step turns into a rewind to 0 and not an error, unlike
    // File_OsSeek.
    int64_t base = origin == 0 ? 0 : origin == 1 ? stream->Position : origin == 2 ? size : -1;
    stream->Position = base >= 0 ? File_ClampSeekTarget(base, offset, size) : 0;
    // Cleared even when the target is the end itself; the next read raises it again.
    stream->EndFlag = 0;
    return 0;
}

// Whole elements read; a last partial element is copied but not counted.
size_t MemoryStream_Read(void* buffer, size_t size, size_t count, uintptr_t streamHandle)
{
    MEMORY_STREAM* stream = MemStream(streamHandle);
    // The unsigned subtraction relies on the position never passing the size, which the clamped
    // seek and the clamped read both maintain.
    uint64_t remaining = stream->Size - static_cast<uint64_t>(stream->Position);
    if (remaining == 0) {
        stream->EndFlag = 1;
        return 0;
    }
    // Tested before the division by size below. Because the end test comes first, an empty request
    // at the end of the data still raises the end flag.
    if (count == 0 || size == 0) {
        stream->EndFlag = 0;
        return size == 0 ? count : 0;
    }
    const unsigned char* from = static_cast<const unsigned char*>(stream->Data) + stream->Position;
    // Limiting the count by division keeps size * count within the remaining bytes, so the product
    // cannot overflow. With 18 bytes left and elements of 4, a request for 10 becomes 4; the
    // position moves by 16, and the next read copies the last 2 bytes, returns 0 and raises the
    // end flag.
    if (count > remaining / size) count = static_cast<size_t>(remaining / size);
    stream->EndFlag = 0;
    if (count == 0) {
        // Less than one element is left: its bytes are handed over, but it is
        // not counted as a whole element.
        memcpy(buffer, from, static_cast<size_t>(remaining));
        stream->Position = static_cast<int64_t>(stream->Size);
        stream->EndFlag = 1;
        return 0;
    }
    memcpy(buffer, from, size * count);
    // The end flag stays clear even if this read consumed the last byte; it takes one more read to
    // report the end.
    stream->Position += static_cast<int64_t>(size * count);
    return count;
}

int MemoryStream_Eof(uintptr_t stream)
{
    return MemStream(stream)->EndFlag;
}

// Reads are plain memory copies that finish within the call, so nothing can ever be pending.
int MemoryStream_IsIdle(uintptr_t)
{
    return 1;
}

// The table is copied, so the caller's structure need not outlive the call. Null restores the
// default for the current archive setting. Apart from the bounded directory entry, the dispatching
// calls use entries without a null test, so a custom table must fill those that will be called.
int File_SetSourceOps(const FILE_SOURCE_OPS* ops)
{
    if (ops != nullptr) FileState.Installed = *ops;
    else FileState.Installed = FileState.UseArchives ? ArchiveSourceOps : OS_SOURCE_OPS;
    return 0;
}

int File_SetUserSourceOps(const FILE_SOURCE_USER_OPS* ops)
{
    if (ops == nullptr) return File_SetSourceOps(nullptr);
    // The user's functions are stored before the adapters go live, because every adapter that
    // forwards reads them from here.
    FileState.User = *ops;
    FileState.Installed = USER_ADAPTER_OPS;
    return 0;
}

int File_EnableArchives(int flag)
{
    // Reduced to 0 or 1 so that the comparison with the stored setting works for any nonzero flag:
    // 5 and 1 mean the same.
    int on = flag != 0 ? 1 : 0;
    if (FileState.UseArchives == on) return 0;
    // Must be asked before UseArchives changes, since the test compares against the default that
    // this very setting selects. Asked afterwards, the old default would look like a custom table
    // and would stay installed. A real custom table is kept, and the new setting then applies at
    // the next reset with null.
    int wasDefault = File_IsDefaultSourceOps();
    FileState.UseArchives = on;
    if (wasDefault) File_SetSourceOps(nullptr);
    return 0;
}

int File_IsDefaultSourceOps()
{
    return SameEntries(FileState.Installed, FileState.UseArchives ? ArchiveSourceOps : OS_SOURCE_OPS) ? 1 : 0;
}

int File_FindInfoToWide(const FILE_FIND_INFO* narrow, FILE_FIND_INFO_W* wide)
{
    wide->Name[0] = 0;
    // The size argument is the byte size of the Name array, not its character count. The remaining
    // fields have no text and are copied unchanged.
    CharCode_ConvertString(narrow->Name, -1, GetCharCodeSetting(), wide->Name, sizeof(wide->Name), GetWCharCodeSetting());
    wide->IsDirectory = narrow->IsDirectory;
    wide->Size = narrow->Size;
    wide->CreationTime = narrow->CreationTime;
    wide->LastWriteTime = narrow->LastWriteTime;
    return 0;
}

int File_FindInfoToNarrow(const FILE_FIND_INFO_W* wide, FILE_FIND_INFO* narrow)
{
    narrow->Name[0] = 0;
    CharCode_ConvertString(wide->Name, -1, GetWCharCodeSetting(), narrow->Name, sizeof(narrow->Name), GetCharCodeSetting());
    narrow->IsDirectory = wide->IsDirectory;
    narrow->Size = wide->Size;
    narrow->CreationTime = wide->CreationTime;
    narrow->LastWriteTime = wide->LastWriteTime;
    return 0;
}

// Refuses a second start with -1. The installed source table is not touched, so one chosen before
// initialisation stays in force.
int File_Initialize()
{
    if (FileState.Started) return -1;
    Log_AddTextW(L"ファイルアクセス処理の初期化...");
    File_RegisterHandleType();
    FileState.FileStreamOps = FILE_STREAM_OPS;
    FileState.MemoryStreamOps = MEMORY_STREAM_OPS;
    if (FileWin_Initialize() < 0) {
        Log_AddTextW(L"失敗\n");
        return -1;
    }
    Log_AddTextW(L"成功\n");
    // Set only once the Windows layer is up; after a failed start File_IsStarted still answers 0
    // and File_Terminate returns -1.
    FileState.Started = 1;
    return 0;
}

// Ends the Windows layer, then deletes every File handle left.
int File_Terminate()
{
    // If the Windows layer refuses to end, the module stays marked as started and the handle type
    // stays registered, so the call can be repeated.
    if (!FileState.Started || FileWin_Terminate() < 0) return -1;
    File_UnregisterHandleType();
    FileState.Started = 0;
    return 0;
}

int File_IsStarted()
{
    return FileState.Started;
}

// ---- Write files and temporary files --------------------------------------

HANDLE File_CreateWriteFile(const wchar_t* path)
{
    return FileWin_CreateWriteFile(path);
}

HANDLE File_CreateWriteFileW(const wchar_t* path)
{
    return FileWin_CreateWriteFile(path);
}

void File_CloseWriteFile(HANDLE file)
{
    FileWin_CloseWriteFile(file);
}

// The outcome of the deletion is dropped: the result is 0 even if nothing was deleted.
int File_DeleteFile(const wchar_t* path)
{
    FileWin_DeleteFile(path);
    return 0;
}

// Deletes the file and, when the name without its last extension ends in .tmp, that second file
// too. For "ab.tmp.wav" the last dot is at index 6, the stem "ab.tmp" ends in ".tmp", and "ab.tmp"
// is deleted as well. For "ab.tmp" the stem has 2 characters and nothing more happens.
int File_DeleteTempFile(const wchar_t* path)
{
    File_DeleteFile(path);
    const wchar_t* dot = String_FindLastCharW(path, L'.');
    if (dot == nullptr) return 0;
    const size_t stem = static_cast<size_t>(dot - path);
    wchar_t name[TEMP_PATH_CHARS];
    // The lower bound keeps the look at the last four characters inside the array; the upper one
    // leaves room for the terminator.
    if (stem < 4 || stem >= TEMP_PATH_CHARS) return 0;
    for (size_t i = 0; i < stem; i++) name[i] = path[i];
    name[stem] = 0;
    if (String_CompareNoCaseW(name + stem - 4, L".tmp") != 0) return 0;
    File_DeleteFile(name);
    return 0;
}

int File_ReplaceFile(const wchar_t* from, const wchar_t* to)
{
    return FileWin_ReplaceFile(from, to);
}

int File_WriteData(HANDLE file, const void* data, uint64_t size, uint64_t* written)
{
    return FileWin_WriteData(file, data, size, written);
}

// Puts a carriage return before each line feed, in place, and returns the new length, or -1 when
// the next insertion would not fit. "a\nb" with length 3 becomes "a\r\nb" with length 4. Lengths
// are in bytes and no terminator is written. After -1 the text may already be partly expanded.
int File_ExpandLineFeeds(char* text, size_t length, size_t capacity, int code)
{
    for (size_t i = 0; i < length;) {
        int bytes = 0;
        CharCode_DecodeChar(text + i, code, &bytes);
        // A two-byte character is stepped over as a pair, so its second byte is never examined as
        // if it were a character of its own.
        if (bytes >= 2) {
            i += 2;
            continue;
        }
        if (text[i] != '\n') {
            i++;
            continue;
        }
        if (length + 1 > capacity) return -1;
        memmove(text + i + 1, text + i, length - i);
        text[i] = '\r';
        length++;
        // Steps past both the new carriage return and the line feed; stopping on the line feed
        // would find it again and insert without end.
        i += 2;
    }
    return static_cast<int>(length);
}

int File_WriteFormat(HANDLE file, const char* format, ...)
{
    const size_t capacity = 4096;
    // Twice the formatting limit: if all 4096 bytes were line feeds, the expansion would need
    // exactly 8192.
    char text[capacity * 2];
    va_list args;
    va_start(args, format);
    int code = GetCharCodeSetting();
    int units = CharCode_StrFormatBoundedVa(code, 0, code, GetWCharCodeSetting(), text, capacity, format, args);
    va_end(args);
    if (units < 0) return -1;
    // Room for the carriage returns: the expansion never passes the buffer.
    int length = File_ExpandLineFeeds(text, static_cast<size_t>(units), sizeof(text), code);
    if (length < 0) return -1;
    return FileWin_WriteData(file, text, static_cast<uint64_t>(length), nullptr);
}

int File_SeekWriteFile(HANDLE file, int64_t position, int origin)
{
    return FileWin_SeekWriteFile(file, position, origin);
}

HANDLE File_CreateTempFile(wchar_t* path, size_t capacity, const wchar_t* extension)
{
    return FileWin_CreateTempFile(path, capacity, extension);
}

// ---- Operating-system file source, portable half --------------------------

uintptr_t File_OsOpen(const wchar_t* path, int readCache, int thirdFlag, int asyncRead)
{
    OS_FILE_STREAM* file = static_cast<OS_FILE_STREAM*>(Memory_AllocZero(sizeof(OS_FILE_STREAM), HV_HERE));
    if (file == nullptr) return 0;
    // Stored before the open, so FileWin_Open already finds the setting in the record it is given.
    file->AsyncRead = asyncRead;
    if (FileWin_Open(file, path, readCache, thirdFlag) < 0) {
        Memory_Free(file);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(file);
}

int File_OsClose(uintptr_t stream)
{
    // The record is freed only after a successful close; on -1 the stream value is still valid and
    // still belongs to the caller.
    if (FileWin_Close(OsStream(stream)) < 0) return -1;
    Memory_Free(OsStream(stream));
    return 0;
}

int64_t File_OsTell(uintptr_t stream)
{
    return OsStream(stream)->Position;
}

// Works out an absolute target and clamps it to 0..Size: in a file of 100 bytes, origin 2 with
// offset -30 gives 70, and with offset 30 gives 100. An unknown origin fails with -1.
int File_OsSeek(uintptr_t stream, int64_t offset, int origin)
{
    OS_FILE_STREAM* file = OsStream(stream);
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = file->Position + offset; break;
    case 2: target = file->Size + offset; break;
    default: return -1;
    }
    if (target < 0) target = 0;
    if (target > file->Size) target = file->Size;
    // Position and end flag change only after the platform seek succeeds, so a failed seek leaves
    // the record as it was.
    if (FileWin_Seek(file, target) < 0) return -1;
    file->Position = target;
    file->EndFlag = 0;
    return 0;
}

size_t File_OsRead(void* buffer, size_t size, size_t count, uintptr_t stream)
{
    OS_FILE_STREAM* file = OsStream(stream);
    // Guards the divisions below. A memory stream returns count for this request, whereas this
    // source returns 0.
    if (size == 0) return 0;
    if (file->Position >= file->Size) {
        file->EndFlag = 1;
        return 0;
    }
    uint64_t remaining = static_cast<uint64_t>(file->Size - file->Position);
    // Only whole elements are read. With 10 bytes left and elements of 4, at most 2 are fetched;
    // the next read finds 2 bytes, copies nothing, and raises the end flag, where a memory stream
    // would hand over the partial element.
    if (count > remaining / size) count = static_cast<size_t>(remaining / size);
    if (count == 0) {
        file->EndFlag = 1;
        return 0;
    }
    uint64_t bytes = FileWin_Read(file, buffer, size, count);
    // Advances by the bytes actually delivered, while the result counts whole elements: a short
    // read of 10 bytes with elements of 4 moves the position by 10 and returns 2.
    file->Position += static_cast<int64_t>(bytes);
    return static_cast<size_t>(bytes / size);
}

// The end is reported as -1 here but as 1 by a memory stream, so callers should test for nonzero.
// The flag comes from a read that found too little left, not from the position.
int File_OsEof(uintptr_t stream)
{
    return OsStream(stream)->EndFlag ? -1 : 0;
}

int File_OsIsIdle(uintptr_t stream)
{
    return FileWin_IsIdle(OsStream(stream));
}

int File_OsIsArchived(uintptr_t)
{
    return 0;
}

int File_OsSetCurrentDir(const wchar_t* path)
{
    return FileWin_SetCurrentDir(path);
}

int File_OsGetCurrentDir(wchar_t* buffer)
{
    return FileWin_GetCurrentDir(buffer, 0x7FFFFFFF);
}

int File_OsGetCurrentDirBounded(wchar_t* buffer, size_t capacity)
{
    return FileWin_GetCurrentDir(buffer, capacity);
}

// The search value is the address of a record that lives until File_OsFindClose frees it, so each
// successful search needs that call. On failure the record is released here and there is nothing
// to close.
uintptr_t File_OsFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info)
{
    OS_FIND_RECORD* find = static_cast<OS_FIND_RECORD*>(Memory_AllocZero(sizeof(OS_FIND_RECORD), HV_HERE));
    if (find == nullptr) return uintptr_t(-1);
    if (FileWin_FindFirst(find, pattern, info) < 0) {
        Memory_Free(find);
        return uintptr_t(-1);
    }
    return reinterpret_cast<uintptr_t>(find);
}

int File_OsFindNext(uintptr_t find, FILE_FIND_INFO_W* info)
{
    return FileWin_FindNext(reinterpret_cast<OS_FIND_RECORD*>(find), info);
}

int File_OsFindClose(uintptr_t find)
{
    // As with streams, a failed close keeps the record, so the search value remains usable for
    // another attempt.
    if (FileWin_FindClose(reinterpret_cast<OS_FIND_RECORD*>(find)) < 0) return -1;
    Memory_Free(reinterpret_cast<OS_FIND_RECORD*>(find));
    return 0;
}

} // namespace Harvo

// File module: the replaceable file-access table, the stream tables and the
// memory stream, the operating-system file source (portable half here, Windows
// half in HvFileWin.cpp) and the path utilities (HvPath.cpp). File handles
// and their text and formatted reading are declared in HvFileHandle.h.
#pragma once

#include "HvCommon.h"
#include "Public/HarvoFile.h"

namespace Harvo {

// ---- Records shared with the archive module and the loaders -------------

struct FILE_FIND_INFO_W {
    wchar_t Name[260];
    int IsDirectory;
    uint64_t Size;
    FILE_DATE CreationTime;
    FILE_DATE LastWriteTime;
};

// The fourteen operations every file read of the library goes through.
struct FILE_SOURCE_OPS {
    uintptr_t (*Open)(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
    int (*Close)(uintptr_t stream);
    int64_t (*Tell)(uintptr_t stream);
    int (*Seek)(uintptr_t stream, int64_t offset, int origin);
    size_t (*Read)(void* buffer, size_t size, size_t count, uintptr_t stream);
    int (*Eof)(uintptr_t stream);
    int (*IsIdle)(uintptr_t stream);
    int (*IsArchived)(uintptr_t stream);
    int (*SetCurrentDir)(const wchar_t* path);
    int (*GetCurrentDir)(wchar_t* buffer);
    int (*GetCurrentDirBounded)(wchar_t* buffer, size_t capacity);
    uintptr_t (*FindFirst)(const wchar_t* pattern, FILE_FIND_INFO_W* info);
    int (*FindNext)(uintptr_t find, FILE_FIND_INFO_W* info);
    int (*FindClose)(uintptr_t find);
};


struct STREAM_OPS {
    int64_t (*Tell)(uintptr_t stream);
    int (*Seek)(uintptr_t stream, int64_t offset, int origin);
    size_t (*Read)(void* buffer, size_t size, size_t count, uintptr_t stream);
    int (*Eof)(uintptr_t stream);
    int (*IsIdle)(uintptr_t stream);
    int (*Close)(uintptr_t stream);
};

struct DATA_STREAM {
    STREAM_OPS Ops;
    uintptr_t Stream;
};

struct MEMORY_STREAM {
    const void* Data;
    uint64_t Size;
    int64_t Position;
    int EndFlag;
};

enum FILE_THREAD_COMMAND {
    FILE_THREAD_COMMAND_OPEN = 0,
    FILE_THREAD_COMMAND_CLOSE = 1,
    FILE_THREAD_COMMAND_READ = 2,
    FILE_THREAD_COMMAND_SEEK = 3,
    FILE_THREAD_COMMAND_END = 4,
};

const uint32_t FILE_CACHE_SIZE = 0x20000;

// An open plain file of the operating-system source.
struct OS_FILE_STREAM {
    int EndFlag;
    int64_t Position;
    int64_t Size;
    int AsyncRead;
    HANDLE File;
    int ThreadMode;
    int ReadCache;
    DWORD ThreadId;
    HANDLE Thread;
    HANDLE ThreadFile;
    HANDLE RequestEvent;
    HANDLE IdleEvent;
    volatile int Command;
    volatile int OpenFailed;
    wchar_t Path[1536];
    void* ReadDestination;
    int64_t ReadPosition;
    uint32_t ReadSize;
    int64_t SeekPosition;
    unsigned char* Cache;
    int64_t CacheStart;
    int64_t CacheFill;
};

struct OS_FIND_RECORD {
    HANDLE Search;
};

// ---- File-access table and streams --------------------------------------

uintptr_t File_SourceOpen(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
uintptr_t File_SourceOpenW(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
int File_SourceClose(uintptr_t stream);
int64_t File_SourceTell(uintptr_t stream);
int File_SourceSeek(uintptr_t stream, int64_t offset, int origin);
size_t File_SourceRead(void* buffer, size_t size, size_t count, uintptr_t stream);
int File_SourceEof(uintptr_t stream);
int File_SourceIsIdle(uintptr_t stream);
int File_SourceIsArchived(uintptr_t stream);
int File_SourceSetCurrentDir(const wchar_t* path);
int File_SourceGetCurrentDir(wchar_t* buffer, size_t capacity);
uintptr_t File_SourceFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info);
int File_SourceFindNext(uintptr_t find, FILE_FIND_INFO_W* info);
int File_SourceFindClose(uintptr_t find);

uintptr_t File_SourceOpenNarrow(const char* path, int readCache, int thirdFlag, int asyncRead);
int File_SourceSetCurrentDirNarrow(const char* path);
int File_SourceGetCurrentDirNarrow(char* buffer, size_t capacity);
uintptr_t File_SourceFindFirstNarrow(const char* pattern, FILE_FIND_INFO* info);
int File_SourceFindNextNarrow(uintptr_t find, FILE_FIND_INFO* info);

FILE_SOURCE_OPS* File_GetSourceOps();
const STREAM_OPS* File_GetFileStreamOps();
const STREAM_OPS* File_GetMemoryStreamOps();
MEMORY_STREAM* File_OpenMemoryStream(const void* data, uint64_t size);
int File_CloseMemoryStream(uintptr_t stream);
int64_t MemoryStream_Tell(uintptr_t stream);
int MemoryStream_Seek(uintptr_t stream, int64_t offset, int origin);
size_t MemoryStream_Read(void* buffer, size_t size, size_t count, uintptr_t stream);
int MemoryStream_Eof(uintptr_t stream);
int MemoryStream_IsIdle(uintptr_t stream);
// base + offset clamped to 0 .. size (base within it), compared before the sum is formed so that no
// offset can wrap it.
int64_t File_ClampSeekTarget(int64_t base, int64_t offset, int64_t size);

int File_SetSourceOps(const FILE_SOURCE_OPS* ops);
int File_EnableArchives(int flag);
int File_IsDefaultSourceOps();
int File_FindInfoToWide(const FILE_FIND_INFO* narrow, FILE_FIND_INFO_W* wide);
int File_FindInfoToNarrow(const FILE_FIND_INFO_W* wide, FILE_FIND_INFO* narrow);
// 0, or -1 when already started or the Windows layer cannot be started.
int File_Initialize();
int File_Terminate();
int File_IsStarted();
// A Windows file time as a local calendar date.
void File_FileTimeToDate(const FILETIME* time, FILE_DATE* out);

// ---- Operating-system file source ----------------------------------------

uintptr_t File_OsOpen(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
int File_OsClose(uintptr_t stream);
int64_t File_OsTell(uintptr_t stream);
int File_OsSeek(uintptr_t stream, int64_t offset, int origin);
size_t File_OsRead(void* buffer, size_t size, size_t count, uintptr_t stream);
int File_OsEof(uintptr_t stream);
int File_OsIsIdle(uintptr_t stream);
int File_OsIsArchived(uintptr_t stream);
int File_OsSetCurrentDir(const wchar_t* path);
int File_OsGetCurrentDir(wchar_t* buffer);
int File_OsGetCurrentDirBounded(wchar_t* buffer, size_t capacity);
uintptr_t File_OsFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info);
int File_OsFindNext(uintptr_t find, FILE_FIND_INFO_W* info);
int File_OsFindClose(uintptr_t find);

// Windows half.
int FileWin_Initialize();
int FileWin_Terminate();
int FileWin_Open(OS_FILE_STREAM* file, const wchar_t* path, int readCache, int thirdFlag);
int FileWin_Close(OS_FILE_STREAM* file);
// Bytes read (thread mode: the bytes asked for).
uint64_t FileWin_Read(OS_FILE_STREAM* file, void* buffer, size_t size, size_t count);
int FileWin_Seek(OS_FILE_STREAM* file, int64_t position);
int FileWin_SetPosition(HANDLE file, int64_t position);
int FileWin_IsIdle(OS_FILE_STREAM* file);
int FileWin_FindFirst(OS_FIND_RECORD* find, const wchar_t* pattern, FILE_FIND_INFO_W* info);
int FileWin_FindNext(OS_FIND_RECORD* find, FILE_FIND_INFO_W* info);
int FileWin_FindClose(OS_FIND_RECORD* find);
int FileWin_GetCurrentDir(wchar_t* buffer, size_t capacity);
int FileWin_SetCurrentDir(const wchar_t* path);

// ---- Write files and temporary files --------------------------------------

HANDLE File_CreateWriteFile(const wchar_t* path);
HANDLE File_CreateWriteFileW(const wchar_t* path);
void File_CloseWriteFile(HANDLE file);
int File_DeleteFile(const wchar_t* path);
// Characters of the path buffers of temporary files.
constexpr size_t TEMP_PATH_CHARS = 1536;
// Deletes a temporary file made with an extension by name, then the platform's empty file of its
// stem ("...tmp" before the extension), which kept the unique name taken while the file was in use.
int File_DeleteTempFile(const wchar_t* path);
// Moves a file over another (replacing it); 0, or -1 when the platform refuses.
int File_ReplaceFile(const wchar_t* from, const wchar_t* to);
// 0 when every byte was written, -1 on a write error or a short write.
int File_WriteData(HANDLE file, const void* data, uint64_t size, uint64_t* written);
// Formatted narrow text with line feeds written as CR LF; 0, or -1 on a write error.
int File_WriteFormat(HANDLE file, const char* format, ...);
// Turns each line feed of the text into CR LF within the capacity, never
// splitting a two-byte character; the new length, or -1 when it does not fit.
int File_ExpandLineFeeds(char* text, size_t length, size_t capacity, int code);
// 0, or -1 when the platform refuses the position.
int File_SeekWriteFile(HANDLE file, int64_t position, int origin);
HANDLE File_CreateTempFile(wchar_t* path, size_t capacity, const wchar_t* extension);

HANDLE FileWin_CreateWriteFile(const wchar_t* path);
void FileWin_CloseWriteFile(HANDLE file);
int FileWin_DeleteFile(const wchar_t* path);
int FileWin_ReplaceFile(const wchar_t* from, const wchar_t* to);
int FileWin_WriteData(HANDLE file, const void* data, uint64_t size, uint64_t* written);
int FileWin_SeekWriteFile(HANDLE file, int64_t position, int origin);
HANDLE FileWin_CreateTempFile(wchar_t* path, size_t capacity, const wchar_t* extension);

// ---- Path utilities (HvPath.cpp) ------------------------------------------

// 0, or -1 when the result or one of its elements does not fit (nothing cut).
int File_MakeAbsolutePathW(const wchar_t* path, wchar_t* out, size_t capacity, const wchar_t* base);
int File_MakeRelativePathW(const wchar_t* path, const wchar_t* base, wchar_t* out, size_t capacity);
int File_SplitPathW(const wchar_t* path, wchar_t* name, size_t nameCapacity, wchar_t* directory,
                    size_t directoryCapacity);
// A back slash after the folder's last unit (an empty folder gets one too); 0, or -1 when there is no room.
int File_AppendBackslashW(wchar_t* folder, size_t capacity);
int File_SplitExtensionW(const wchar_t* path, wchar_t* baseName, size_t baseCapacity, wchar_t* extension,
                         size_t extensionCapacity);
int File_SplitFullPathW(const wchar_t* path, wchar_t* absolute, size_t absoluteCapacity, wchar_t* directory,
                        size_t directoryCapacity, wchar_t* name, size_t nameCapacity, wchar_t* baseName,
                        size_t baseCapacity, wchar_t* extension, size_t extensionCapacity, const wchar_t* base);
int File_CopyPathElementW(const wchar_t* source, wchar_t* out, size_t capacity);
int File_CopyPathRootW(const wchar_t* source, wchar_t* out, size_t capacity);
int File_MatchWildcardW(const wchar_t* string, const wchar_t* pattern);
void File_AddTrailingSeparatorW(wchar_t* path, size_t capacity);
void File_BackslashToSlashW(wchar_t* string);

int File_MakeAbsolutePath(const char* path, char* out, size_t capacity, const char* base);
int File_MakeAbsolutePathUnbounded(const char* path, char* out, const char* base);
// The absolute-path builder run on the narrow strings themselves (Shift-JIS
// lead bytes kept whole), for the systems that offer only ANSI entry points.
int File_MakeAbsolutePathDirect(const char* path, char* out, size_t capacity, const char* base);
int File_MakeRelativePath(const char* path, const char* directory, char* out, size_t capacity);
int File_SplitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity);
int File_MatchWildcard(const char* string, const char* pattern);
// -1 when a copy cannot be allocated or the result does not fit.
int File_MakeAbsolutePathLen(const char* path, size_t pathLength, char* out, const char* base, size_t baseLength);
int File_SplitExtension(const char* path, char* baseName, size_t baseCapacity, char* extension,
                        size_t extensionCapacity);
int File_SplitFullPath(const char* path, char* absolute, size_t absoluteCapacity, char* directory,
                       size_t directoryCapacity, char* name, size_t nameCapacity, char* baseName, size_t baseCapacity,
                       char* extension, size_t extensionCapacity, const char* base);
void File_AddTrailingSeparator(char* path, size_t capacity);
void File_BackslashToSlash(char* string);

} // namespace Harvo

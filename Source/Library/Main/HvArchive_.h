// Archive module: the packed archive reader and its file stream, and the
// archive-aware file source with its cache; the codecs and the key are in
// HvArchiveCodec.h. One internal header for all the archive files.
#pragma once

#include "HvArchiveCodec.h"
#include "HvArchiveFormat.h"
#include "HvCommon.h"
#include "HvFile.h"
#include "HvThread.h"

namespace Harvo {

// ---- Archive reader and archived-file stream (HvArchiveReader.cpp) ------

// Bytes read from the stream, unscrambled from the given position.
size_t Archive_ReadKeyed(void* buffer, size_t count, OS_FILE_STREAM* stream, const unsigned char* key,
                         int64_t position);

// State of one open archive. Archive_OpenStreamed and Archive_OpenWhole fill it from a path,
// Archive_OpenFromMemory from an image the caller already has. Searches and archived-file streams
// keep plain pointers to this record, so it must stay at one address until the last of them is
// closed.
struct ARCHIVE_READER {
    ARCHIVE_HEADER Header;
    int NameCodePage;
    OS_FILE_STREAM* SourceStream;
    unsigned char* Image;
    unsigned char* HeaderBlock;
    ARCHIVE_FILE_ENTRY* FileTable;
    ARCHIVE_DIR_ENTRY* RootDirectory;
    unsigned char* NameTable;
    ARCHIVE_DIR_ENTRY* CurrentDirectory;
    wchar_t ArchivePath[1024];
    unsigned char NoKey;
    unsigned char Key[ARCHIVE_KEY_SIZE];
    // One char more than ARCHIVE_KEY_TEXT_MAX leaves room for a terminator after a text of full
    // length. ARCHIVE_MODULE_STATE::KeyText has the same size, so a text that fits one fits the
    // other.
    char KeyText[ARCHIVE_KEY_TEXT_MAX + 1];
    uint64_t KeyTextLength;
    int HeldInMemory;
    int CallersImage;
    uint64_t ImageSize;
    int Copied;
    int KeepScrambled;
    const void* CallerImage;
    int LoadPending;
    OS_FILE_STREAM* LoadStream;
};

struct ARCHIVE_SEARCH_NAME {
    unsigned char Form[1024];
    uint16_t Parity;
    uint16_t Length;
};

// The directory and the next index belong to the search and not to the reader, so two searches
// over one archive each keep their own place.
struct ARCHIVE_SEARCH {
    ARCHIVE_READER* Reader;
    char Pattern[1536];
    ARCHIVE_DIR_ENTRY* Directory;
    uint32_t NextIndex;
};

// One open file inside an archive. Position, key and buffers are held per stream, so several files
// of one reader can be open at different positions. Reader is a borrowed pointer and has to
// outlive the stream.
struct ARCHIVE_FILE_STREAM {
    ARCHIVE_READER* Reader;
    ARCHIVE_FILE_ENTRY* Entry;
    unsigned char* Unpacked;
    unsigned char* Work;
    OS_FILE_STREAM* FileStream;
    unsigned char NoKey;
    unsigned char Key[ARCHIVE_KEY_SIZE];
    int EndFlag;
    uint64_t Position;
    int Async;
    int Pending;
    uint64_t PendingOffset;
    void* PendingBuffer;
    uint64_t PendingCount;
    int Damaged;
};

void Archive_InitRecord(ARCHIVE_READER* reader);
int Archive_OpenStreamed(ARCHIVE_READER* reader, const wchar_t* path, const char* keyText);
int Archive_OpenWhole(ARCHIVE_READER* reader, const wchar_t* path, const char* keyText, int async);
// The size is an int, so an image handed over in memory is at most 2147483647 bytes, although
// ARCHIVE_READER::ImageSize has 64 bits.
int Archive_OpenFromMemory(ARCHIVE_READER* reader, void* image, int imageSize, int copy, int keepScrambled,
                           const char* keyText, const wchar_t* path);
int Archive_Close(ARCHIVE_READER* reader);
int Archive_CloseMemory(ARCHIVE_READER* reader);
int Archive_CheckLoadDone(ARCHIVE_READER* reader);

void* Archive_GetMemoryImage(ARCHIVE_READER* reader);
// The path is untyped, so the compiler cannot check that its characters agree with code: a wchar_t
// path compiles as readily as a char one. Offset and size come back as int and cannot express a
// place beyond 2 GB.
int Archive_FindFileLocation(ARCHIVE_READER* reader, int code, const void* path, int* offset, int* size);
int Archive_ChangeDirectory(ARCHIVE_READER* reader, int code, const void* path);
ARCHIVE_FILE_ENTRY* Archive_FindFile(ARCHIVE_READER* reader, const char* path, ARCHIVE_DIR_ENTRY** directory);
// A new search, or -1 cast to a pointer.
ARCHIVE_SEARCH* Archive_FindFirst(ARCHIVE_READER* reader, const char* pattern, FILE_FIND_INFO_W* info);
int Archive_FindNext(ARCHIVE_SEARCH* search, FILE_FIND_INFO_W* info);
// Archive_FindFirst reports failure with -1 and not with null, so test for that value before
// passing its result here or to Archive_FindNext.
int Archive_FindClose(ARCHIVE_SEARCH* search);
int Archive_MatchWildcard(ARCHIVE_READER* reader, const char* name, const char* pattern);

int Archive_MakeSearchName(ARCHIVE_READER* reader, ARCHIVE_SEARCH_NAME* out, const char* name, int* byteLength);
int Archive_WalkPath(ARCHIVE_READER* reader, const char* path, int change, ARCHIVE_SEARCH_NAME* last);
int Archive_EnterDirectory(ARCHIVE_READER* reader, const ARCHIVE_SEARCH_NAME* name);
void Archive_SplitPattern(ARCHIVE_READER* reader, const char* pattern, char* filePart, size_t fileCapacity,
                          char* directoryPart, size_t directoryCapacity);
// The buffer comes without a capacity, as in Archive_UnscrambleTree, so the caller must provide
// one large enough for the whole text.
size_t Archive_BuildEntryKeyText(ARCHIVE_READER* reader, ARCHIVE_DIR_ENTRY* directory, ARCHIVE_FILE_ENTRY* entry,
                                 char* buffer);
int Archive_UnscrambleTree(ARCHIVE_READER* reader, ARCHIVE_DIR_ENTRY* directory, char* buffer);
// -1 when the text had to be cut to fit.
int Archive_ConvertText(const void* source, int fromCode, void* out, size_t outBytes, int toCode);
// Bytes the entry occupies in the data area, or ARCHIVE_ABSENT when its
// sizes are inconsistent.
uint64_t Archive_GetStoredSize(const ARCHIVE_READER* reader, const ARCHIVE_FILE_ENTRY* entry);

int ArchiveFile_Open(ARCHIVE_FILE_STREAM* stream, ARCHIVE_READER* reader, const char* path, int async);
// The count is in bytes, unlike the element size and count of Archive_SourceRead.
int ArchiveFile_Read(ARCHIVE_FILE_STREAM* stream, void* buffer, uint64_t count);
int ArchiveFile_Seek(ARCHIVE_FILE_STREAM* stream, int64_t offset, int origin);
int64_t ArchiveFile_Tell(ARCHIVE_FILE_STREAM* stream);
int ArchiveFile_Eof(ARCHIVE_FILE_STREAM* stream);
int ArchiveFile_IsIdle(ARCHIVE_FILE_STREAM* stream);
uint64_t ArchiveFile_GetSize(ARCHIVE_FILE_STREAM* stream);
int ArchiveFile_Close(ARCHIVE_FILE_STREAM* stream);

// ---- Archive-aware file source (HvArchive_.cpp) ---------------------------

const int ARCHIVE_CACHE_MAX = 4096;
// The highest slot index is 0x7FFF, which occupies bits 0 to 14 of a handle.
const int ARCHIVE_OPEN_FILE_MAX = 0x8000;
// Bits 28 to 31, clear of every open-file index, so mark and index can share one value: 0xF0000000
// | 0x7FFF is 0xF0007FFF. It still fits a 32-bit uintptr_t; raising ARCHIVE_OPEN_FILE_MAX must not
// let an index reach bit 28.
const uintptr_t ARCHIVE_HANDLE_MARK = 0xF0000000;

// The reader is embedded, so its address is stable for as long as the entry exists. With 2-byte
// wchar_t the two path arrays alone take 2048 + 3072 = 5120 bytes, about 20 MB for 4096 entries,
// which the module state avoids by holding pointers.
struct ARCHIVE_CACHE_ENTRY {
    int ReferenceCount;
    ARCHIVE_READER Reader;
    wchar_t Path[1536];
};

struct ARCHIVE_OPEN_FILE {
    int Kind;
    OS_FILE_STREAM* PlainFile;
    int CacheIndex;
    uint32_t Check;
    ARCHIVE_FILE_STREAM Stream;
};

struct ARCHIVE_FIND_STATE {
    int Kind;
    int CacheIndex;
    // Pointer-sized, so it can carry a search handle of either sort, an ARCHIVE_SEARCH pointer
    // included.
    uintptr_t Search;
};

// Shared by the whole file source. With 8-byte pointers the two tables take 32 KB and 256 KB
// whether or not anything is open.
struct ARCHIVE_MODULE_STATE {
    int Started;
    LOCK_RECORD Lock;
    ARCHIVE_CACHE_ENTRY* Cache[ARCHIVE_CACHE_MAX];
    int CacheCount;
    ARCHIVE_OPEN_FILE* OpenFiles[ARCHIVE_OPEN_FILE_MAX];
    int OpenFileCount;
    uint32_t NextCheck;
    wchar_t Extension[64];
    int ExtensionLength;
    int PlainFilesFirst;
    int KeyTextSet;
    char KeyText[ARCHIVE_KEY_TEXT_MAX + 1];
    int KeepPathCase;
    wchar_t MemoName[1536];
    int MemoDirectoryLength;
    int MemoCacheIndex;
};

extern ARCHIVE_MODULE_STATE ArchiveState;

// This function and the thirteen after it fill ArchiveSourceOps by position. Close, IsEnd, IsIdle,
// IsFromArchive and FindClose share one signature, so swapping two of them in the table would
// compile and call the wrong function.
uintptr_t Archive_SourceOpen(const wchar_t* path, int readCache, int thirdFlag, int async);
int Archive_SourceClose(uintptr_t handle);
int64_t Archive_SourceTell(uintptr_t handle);
int Archive_SourceSeek(uintptr_t handle, int64_t offset, int origin);
// Arguments follow the order of fread, with the handle last.
size_t Archive_SourceRead(void* buffer, size_t size, size_t count, uintptr_t handle);
int Archive_SourceIsEnd(uintptr_t handle);
int Archive_SourceIsIdle(uintptr_t handle);
int Archive_SourceIsFromArchive(uintptr_t handle);
int Archive_SourceSetCurrentDir(const wchar_t* path);
// No capacity is passed, so the buffer must already hold the longest possible directory; use the
// bounded form when its size is limited.
int Archive_SourceGetCurrentDir(wchar_t* buffer);
int Archive_SourceGetCurrentDirBounded(wchar_t* buffer, size_t capacity);
uintptr_t Archive_SourceFindFirst(const wchar_t* pattern, FILE_FIND_INFO_W* info);
int Archive_SourceFindNext(uintptr_t find, FILE_FIND_INFO_W* info);
int Archive_SourceFindClose(uintptr_t find);


// The default file-access table; a constant, so that the installed table
// holds it from program start.
inline constexpr FILE_SOURCE_OPS ArchiveSourceOps = {
    Archive_SourceOpen,          Archive_SourceClose,         Archive_SourceTell,
    Archive_SourceSeek,          Archive_SourceRead,          Archive_SourceIsEnd,
    Archive_SourceIsIdle,        Archive_SourceIsFromArchive, Archive_SourceSetCurrentDir,
    Archive_SourceGetCurrentDir, Archive_SourceGetCurrentDirBounded, Archive_SourceFindFirst,
    Archive_SourceFindNext,      Archive_SourceFindClose,
};

int Archive_ResolvePath(const wchar_t* path, int* cacheIndex, char* inside, size_t capacity);
int Archive_OpenCached(const wchar_t* path, void* image, int imageSize, int copy, int keepScrambled, int hint,
                       int wholeLoad, int async);
int Archive_ReleaseCached(int cacheIndex);
void Archive_ReleaseUnused(int all);
int Archive_FindCachedIndex(const wchar_t* path, const void* image);
int Archive_MakeFullPath(const wchar_t* path, wchar_t* out, size_t capacity, int upperCase);
uint64_t Archive_ReadWholeFile(const wchar_t* path, void* buffer, int capacity);
int Archive_Initialize();
int Archive_Terminate();

int Archive_SetExtension(const wchar_t* extension);
int Archive_SetPlainFilesFirst(int flag);
int Archive_SetKeyText(const char* text);
int Archive_SetKeepPathCase(int flag);

} // namespace Harvo

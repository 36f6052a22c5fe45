// Public functions: file access and archives.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Harvo {

// A local calendar date.
struct FILE_DATE {
    int Year;
    int Month;
    int Day;
    int Hour;
    int Minute;
    int Second;
};

// One found file: the name in the narrow character code.
struct FILE_FIND_INFO {
    char Name[260];
    int IsDirectory;
    uint64_t Size;
    FILE_DATE CreationTime;
    FILE_DATE LastWriteTime;
};

// File handles. The open and read functions queue their work when the
// asynchronous-load switch is on and return at once.
// A streamed File handle; 0 on failure.
int OpenFileToHandle(const char* path, int asyncRead);
int OpenFileToHandleLen(const char* path, size_t length, int asyncRead);
int OpenFileToHandleW(const wchar_t* path, int asyncRead, int asyncLoad);
// A File handle over the whole file read into memory; -1 on failure.
int LoadFileToHandle(const char* path);
int LoadFileToHandleLen(const char* path, size_t length);
int LoadFileToHandleW(const wchar_t* path, int asyncLoad);
// A File handle that reads the block in place (never freed by it); 0 on failure.
int OpenMemoryToHandle(const void* data, uint64_t size);
int CloseFileHandle(int handle);
int CloseLoadedFileHandle(int handle);
// Bytes read; 0 when the read was queued; -1 on failure or a negative count.
int ReadFileHandle(void* buffer, int count, int handle);
// Origin 0 start, 1 current position, 2 end.
int SeekFileHandle(int handle, int64_t offset, int origin);
int64_t TellFileHandle(int handle);
int64_t GetFileHandleSize(int handle);
// 1 at the end of the data, 0 before it, -1 on a bad handle.
int IsFileHandleAtEnd(int handle);
// Non-zero once no operation of the handle is queued or running.
int CheckFileHandleIdle(int handle);
// The memory image of a fully loaded handle; null for a streamed one.
const void* GetLoadedFileImage(int handle);
int64_t GetLoadedFileSize(int handle);
int64_t GetFileSizeByName(const char* path);
int64_t GetFileSizeByNameLen(const char* path, size_t length);
// A search handle, or -1 when nothing matches.
int64_t FindFirstFileEntry(const char* pattern, FILE_FIND_INFO* info);
int64_t FindFirstFileEntryLen(const char* pattern, size_t length, FILE_FIND_INFO* info);
int FindNextFileEntry(int64_t find, FILE_FIND_INFO* info);
int CloseFileEntryFind(int64_t find);
// A list of every match, or -1 when nothing matches.
int64_t CreateFileEntryList(const char* pattern);
int64_t CreateFileEntryListLen(const char* pattern, size_t length);
int GetFileEntryListCount(int64_t list);
int GetFileEntryListItem(int index, FILE_FIND_INFO* info, int64_t list);
int DeleteFileEntryList(int64_t list);

// Text reading. The text code is found from a byte-order mark or by trying the
// known codes on the first MiB; characters arrive in the narrow code.
// Any code is stored (0 returns the handle to detection); -1 for a bad handle.
// Lines and formatted reads give -1 while the stored code is one the library
// cannot decode.
int SetFileHandleCharCode(int handle, int charCode);
// The next byte; -1 (0xFF) at the end of the data; 0 on a bad handle.
char GetFileHandleChar(int handle);
// One line without its CR LF, in narrow units; -1 at the end or on a bad handle.
// Only the pair CR LF ends a line: a lone LF or a lone CR is kept in the line
// like any other character, so a file with LF line ends reads as one line (as
// far as the buffer holds it).
int GetFileHandleLine(char* buffer, int length, int handle);
// Items stored; -1 when the end comes before any item or on failure.
int ScanFileHandle(int handle, const char* format, ...);
int ScanFileHandleV(int handle, const char* format, va_list args);

// 1 when the archive holds the file, 0 when it does not, -1 when the archive
// cannot be opened.
int CheckFileInArchive(const char* archivePath, const char* fileName);
int CheckFileInArchiveLen(const char* archivePath, size_t archivePathLength, const char* fileName,
                          size_t fileNameLength);
// Reads the whole archive into memory ahead of use; 0, or -1 when it cannot be
// opened. The archive stays loaded until UnloadArchive.
int PreloadArchive(const char* archivePath, int async);
int PreloadArchiveLen(const char* archivePath, size_t archivePathLength, int async);
// 1 when the archive is loaded and no whole load of it is pending, else 0.
int CheckArchivePreloadDone(const char* archivePath);
int CheckArchivePreloadDoneLen(const char* archivePath, size_t archivePathLength);
// Lets go of a preloaded archive and closes every archive no longer in use; 0.
int UnloadArchive(const char* archivePath);
int UnloadArchiveLen(const char* archivePath, size_t archivePathLength);
int CloseMemoryArchive(const void* image);
// Registers an archive image held in memory under the given archive path; 0,
// or -1 when the image is not an archive.
int OpenMemoryArchive(void* image, int imageSize, const char* archivePath, int copy, int keepScrambled);
int OpenMemoryArchiveLen(void* image, int imageSize, const char* archivePath, size_t archivePathLength, int copy,
                         int keepScrambled);
// The extension of archive files without the dot; null restores "HVA".
int SetArchiveFileExtension(const char* extension);
int SetArchiveFileExtensionLen(const char* extension, size_t extensionLength);
// The key text archives are read with (at most 63 bytes); null restores the default.
int SetArchiveKeyText(const char* keyText);
int SetArchiveKeyTextLen(const char* keyText, size_t keyTextLength);
int SetPlainFilesBeforeArchives(int flag);

// The application's own file-access table: every file the library reads
// goes through it. Paths, patterns and directories are in the narrow
// character code; a stream is the application's own value, 0 for none, and a
// find handle -1 for none. GetCurrentDirBounded may be null.
struct FILE_SOURCE_USER_OPS {
    uintptr_t (*Open)(const char* path, int readCache, int thirdFlag, int asyncRead);
    int (*Close)(uintptr_t stream);
    int64_t (*Tell)(uintptr_t stream);
    int (*Seek)(uintptr_t stream, int64_t offset, int origin);
    size_t (*Read)(void* buffer, size_t size, size_t count, uintptr_t stream);
    int (*Eof)(uintptr_t stream);
    int (*IsIdle)(uintptr_t stream);
    int (*SetCurrentDir)(const char* path);
    int (*GetCurrentDir)(char* buffer);
    int (*GetCurrentDirBounded)(char* buffer, size_t capacity);
    uintptr_t (*FindFirst)(const char* pattern, FILE_FIND_INFO* info);
    int (*FindNext)(uintptr_t find, FILE_FIND_INFO* info);
    int (*FindClose)(uintptr_t find);
};
// Installs the application's table (copied, so the caller's need not
// outlive the call); null puts the default one back. Start-up puts the
// default back too, so a table is installed after it. 0.
int File_SetUserSourceOps(const FILE_SOURCE_USER_OPS* ops);

// Non-zero reads through the packed archives, 0 the file system only; a
// file-access table the application installed stays in place. 0.
int File_EnableArchives(int flag);

// Paths in the narrow character code, made absolute against the base folder
// (null: the current folder of the file access) or relative to a folder.
// 0, or -1 when the result does not fit the output.
int File_MakeAbsolutePath(const char* path, char* out, size_t capacity, const char* base);
// The path and base with their lengths; the output is not bounded.
int File_MakeAbsolutePathLen(const char* path, size_t pathLength, char* out, const char* base, size_t baseLength);
int File_MakeRelativePath(const char* path, const char* directory, char* out, size_t capacity);

} // namespace Harvo

// File utility module: narrow (ANSI) path helpers, the text test, directory
// walks into file lists with name and extension filters, whole-file reads and
// writes with the runtime library, byte-scrambled files, file times and
// directory paths. No other part of the library calls it.
#pragma once

#include "HvCommon.h"

#include <cstdio>

namespace Harvo {

// Paths built by the module hold at most FILEUTIL_PATH_BYTES bytes with the
// terminator; names at most FILEUTIL_NAME_BYTES. Calls that would pass them
// fail with -1 and leave their outputs empty.
const size_t FILEUTIL_PATH_BYTES = 1024;
const size_t FILEUTIL_NAME_BYTES = 256;
const size_t FILEUTIL_TEXT_TEST_BYTES = 8192;

struct FILE_LIST_ENTRY {
    char* Name;
    uint64_t NameChecksum;
    char* RelativeDirectory;
    char* DirectoryPath;
    uint64_t Size;
    uint8_t IsDirectory;
    uint64_t CreationTime;
    uint64_t LastAccessTime;
    uint64_t LastWriteTime;
    uint32_t Attributes;
};

struct FILE_LIST {
    int Count;
    FILE_LIST_ENTRY* Entries;
};

// filling is 1 in the pass that fills the list, 0 in the counting pass.
typedef void (*FILE_LIST_CALLBACK)(int filling, int counter, int total, const char* name,
                                   const char* relativeDirectory, const char* directoryPath);

int FileUtil_MakeFullPath(const char* path, char* out, const char* currentDirectory);
int FileUtil_SplitDirName(const char* path, char* name, char* directory);
int FileUtil_SplitNameExt(const char* path, char* baseName, char* extension);
int FileUtil_AnalysePath(const char* path, char* absolute, char* directory, char* name, char* baseName,
                         char* extension, const char* currentDirectory);
int FileUtil_GetExtension(const char* path, char* out);
int FileUtil_ReplaceExtension(const char* path, char* out, const char* extension);
int FileUtil_SetExtension(const char* path, const char* extension, char* out);
void FileUtil_TrimChar(char* text, char c);
void FileUtil_AppendCharOnce(char* text, char c);
void FileUtil_AppendSeparator(char* text);
int FileUtil_IsShiftJisLead(const unsigned char* byte);
// 1 text, 0 binary; examines the first 8192 bytes and never reads past size.
int FileUtil_IsTextData(const void* data, int size);
// 1 text, 0 binary, -1 when the file cannot be read.
int FileUtil_IsTextFile(const char* path);
// 1 a directory, 0 a file, -1 nothing there.
int FileUtil_GetPathKind(const char* path);
int FileUtil_GetFileInfo(const char* path, FILE_LIST_ENTRY* entry);
// -1 when a time whose flag is set differs.
int FileUtil_CompareTimes(const FILE_LIST_ENTRY* a, const FILE_LIST_ENTRY* b, uint8_t creation, uint8_t lastAccess,
                          uint8_t lastWrite);
int FileUtil_SetFileTimes(const char* path, const FILE_LIST_ENTRY* entry);
int FileUtil_CreateDirectoryPath(const char* path);
// The number of entries, or -1. The filter strings are lists split at ';'.
int FileUtil_CreateFileList(const char* path, FILE_LIST* list, int omitDirectories, int subdirectories,
                            const char* omitNames, const char* omitExtensions, const char* validExtensions,
                            FILE_LIST_CALLBACK callback);
int FileUtil_ReleaseFileList(FILE_LIST* list);
// A new runtime-library block with the whole file (freed with FileUtil_FreeBlock or free); -1 when the
// file cannot be read or is empty.
int FileUtil_LoadFile(const char* path, void** block, size_t* size);
// Stores the size; with a buffer also reads the file into it. -1 when the file
// cannot be read or is larger than the capacity.
int FileUtil_ReadFile(const char* path, void* buffer, size_t capacity, size_t* size);
int FileUtil_WriteFile(const char* path, const void* data, size_t size);
int FileUtil_FreeBlock(void** block);
void FileUtil_ReadScrambled(void* buffer, size_t size, FILE* stream);
void FileUtil_WriteScrambled(void* data, size_t size, FILE* stream);
void FileUtil_ScrambleBytes(void* data, uint32_t size);
uint32_t FileUtil_Crc32(const void* data, size_t size);
uint32_t FileUtil_DecodeBase64(const void* text, void* output);
uint32_t FileUtil_EncodeBase64(const void* data, uint32_t size, void* output);
uint32_t FileUtil_EncodeBase128(const void* data, uint32_t size, void* output);
uint32_t FileUtil_DecodeBase128(const void* text, void* output);

// Windows half.
int FileUtilWin_GetCurrentDirectory(char* buffer, size_t capacity);
// The search handle or INVALID_HANDLE_VALUE.
HANDLE FileUtilWin_FindFirst(const char* pattern, WIN32_FIND_DATAA* data);
int FileUtilWin_FindNext(HANDLE find, WIN32_FIND_DATAA* data);
void FileUtilWin_FindClose(HANDLE find);
int FileUtilWin_SetFileTimes(const char* path, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite);
int FileUtilWin_CreateDirectory(const char* path);

} // namespace Harvo

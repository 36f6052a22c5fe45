// File access: the file-access table's start and end, the current directory
// through it, and the "File" handle type.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct FILE_SOURCE_OPS;

int Archive_Initialize();
int Archive_Terminate();
int File_SetUserSourceOps(const FILE_SOURCE_OPS* ops);
int File_SourceGetCurrentDir(wchar_t* buffer, size_t capacity);
int File_SourceSetCurrentDir(const wchar_t* directory);
// Streams through the file access: a handle, 0 when the file cannot be opened.
uintptr_t File_SourceOpen(const wchar_t* path, int readCache, int thirdFlag, int asyncRead);
int File_SourceClose(uintptr_t stream);
int64_t File_SourceTell(uintptr_t stream);
int File_SourceSeek(uintptr_t stream, int64_t offset, int origin);
size_t File_SourceRead(void* buffer, size_t size, size_t count, uintptr_t stream);
int File_Initialize();
int File_Terminate();

} // namespace Harvo

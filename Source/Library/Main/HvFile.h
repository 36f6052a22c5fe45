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
int File_Initialize();
int File_Terminate();

} // namespace Harvo

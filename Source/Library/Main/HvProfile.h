// Profile files: ini-style sections and keys read from a file through the file
// access or from an image in memory.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// Units written (terminator not counted), or -1.
int ReadIniStringFromMemory(const char* section, const char* key, const char* defaultText, char* buffer,
                            size_t bufferBytes, const void* image, size_t imageBytes, int charCode);
int ReadIniString(const char* section, const char* key, const char* defaultText, char* buffer, size_t bufferBytes,
                  const char* path, int charCode);
int ReadIniIntFromMemory(const char* section, const char* key, int defaultValue, const void* image,
                         size_t imageBytes, int charCode);
int ReadIniInt(const char* section, const char* key, int defaultValue, const char* path, int charCode);

} // namespace Harvo

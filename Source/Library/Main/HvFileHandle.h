// File handles (handle type 17 "File"): the handle block, opening streamed,
// whole or over memory, byte reads and seeks that may be queued to the
// asynchronous loader (HvFileHandle.cpp), text reading with text-code
// detection (HvFileText.cpp) and formatted reading (HvFileScan.cpp).
#pragma once

#include "HvFile.h"
#include "HvHandle.h"

#include <cstdarg>

namespace Harvo {

const int FILE_HANDLE_MAX = 0x8000;

enum FILE_HANDLE_KIND {
    FILE_HANDLE_KIND_STREAMED = 0,
    FILE_HANDLE_KIND_LOADED = 1,
};

struct FILE_HANDLE {
    HANDLE_HEADER Header;
    int Kind;
    DATA_STREAM Stream;
    int TextCode;
    uintptr_t SourceStream;
    int ImageOwned;
    void* Image;
    int64_t ImageSize;
};

int File_RegisterHandleType();
int File_UnregisterHandleType();

// The block of a valid File handle, null otherwise. Unless fromLoader is set,
// first waits for the handle's queued operations on the main thread.
FILE_HANDLE* File_GetHandle(int handle, int fromLoader);

int File_OpenToHandle(int handle, const wchar_t* path, int asyncRead, int fromLoader);
int File_LoadToHandle(int handle, const wchar_t* path, int fromLoader);
int File_ReadHandleDispatch(int handle, void* buffer, int count, int async);
int File_ReadHandle(int handle, void* buffer, int count, int fromLoader);
int File_SeekHandleDispatch(int handle, int64_t offset, int origin, int async);
int File_SeekHandle(int handle, int64_t offset, int origin, int fromLoader);

// Text layer (HvFileText.cpp).
// Waits until the stream's last operation has finished.
void File_WaitStreamIdle(DATA_STREAM* stream);
// 0, or -1 when the data is empty at its start.
int File_DetectTextCode(FILE_HANDLE* file);
// The code the text functions decode in: the handle's, or the narrow code.
int File_GetTextCode(const FILE_HANDLE* file);
// 1 with one character decoded, 0 at the end of the data. bytes is how far
// the stream moved, what a caller seeks back to put the character back.
int File_ReadCharInCode(uint32_t* value, int unitSize, int* bytes, DATA_STREAM* stream, int code);
void File_SkipWhiteSpace(DATA_STREAM* stream, int* endFlag, int unitSize, int code);

// Formatted reading (HvFileScan.cpp).
int File_ScanHandleArgs(int handle, const char* format, va_list args);
int File_ScanStream(FILE_HANDLE* file, const char* format, va_list args);
// The second form: a 16-bit format over 16-bit input units, no detection; a
// leading byte-order mark is skipped. No public function calls it.
int File_ScanStreamW(FILE_HANDLE* file, const wchar_t* format, va_list args);
// Value of the leading run of decimal digits and, through count, its length.
int File_ParseDigits(const uint32_t* text, int* count);

} // namespace Harvo

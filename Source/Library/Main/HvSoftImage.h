// Soft images: pictures in main memory owned by handles of type 2 "SoftImage",
// each one BASEIMAGE in any pixel format. The record, the handle check every
// soft-image function makes, the module's start and end, and the loading
// bodies that the public forms and the asynchronous loader share.
#pragma once

#include "HvBaseImage.h"
#include "HvHandle.h"
#include "Public/HarvoSoftImage.h"

namespace Harvo {

struct ASYNC_LOAD_REQUEST;

constexpr int SOFT_IMAGE_HANDLE_MAX = 8192;

struct SOFT_IMAGE_RECORD {
    HANDLE_HEADER Header;
    BASEIMAGE Image;
};

// What a load does with the decoded picture.
enum SOFT_IMAGE_FAMILY {
    SOFT_IMAGE_FAMILY_ARGB8,
    SOFT_IMAGE_FAMILY_DECODED,
    SOFT_IMAGE_FAMILY_XRGB8,
};

// 0, or -1 when the module is already started.
int SoftImage_Initialize();
// 0, or -1 when the module is not started; deletes every soft image.
int SoftImage_Terminate();
int SoftImage_DeleteAll();
void SoftImage_InitHandle(HANDLE_HEADER* block);
int SoftImage_TerminateHandle(HANDLE_HEADER* block);
// The record of a live soft image, after waiting for its pending load; null otherwise.
SOFT_IMAGE_RECORD* SoftImage_GetRecord(int handle);

// Loading bodies: the handle, or -1. A non-zero flag queues the load to a loader thread.
int SoftImage_ReadArgbFromFileW(const wchar_t* fileName, int async);
int SoftImage_ReadArgbFromMemory(const void* image, int size, int async);
int SoftImage_ReadFromFileW(const wchar_t* fileName, int async);
int SoftImage_ReadFromMemory(const void* image, int size, int async);
int SoftImage_ReadXrgbFromFileW(const wchar_t* fileName, int async);
int SoftImage_ReadXrgbFromMemory(const void* image, int size, int async);
// Decodes into the soft image (the request flag is 1 inside a loader's request) and
// converts for the family; 0 or -1.
int SoftImage_LoadPicture(int handle, const BASEIMAGE_LOAD_PARAM* param, const wchar_t* fileName, const void* image,
                          int size, int requestFlag, SOFT_IMAGE_FAMILY family);

} // namespace Harvo

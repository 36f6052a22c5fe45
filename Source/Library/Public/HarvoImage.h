// Public functions: image records and colour formats, colour codes, loading
// images from files or memory, saving them as BMP, PNG, JPEG and DDS files,
// and GDI bitmaps made from images.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

// A pixel layout: packed channels given by masks (16, 24, 32 bits), 8-bit
// palette indices, 1 to 4 integer or float channels, or compressed blocks.
struct COLOR_FORMAT_DESC {
    uint8_t FormatKind;      // 0 plain; 1-5 DXT1-DXT5, 6 BC7, 7 BC7 sRGB
    uint8_t ChannelNum;      // 0 for mask and palette formats
    uint8_t ChannelBitDepth; // 8, 16 or 32 for channel formats
    uint8_t FloatTypeFlag;
    uint8_t PixelByte;
    uint8_t ColorBitDepth;
    uint8_t NoneLoc;
    uint8_t NoneWidth;
    uint8_t RedWidth, GreenWidth, BlueWidth, AlphaWidth;
    uint8_t RedShift, GreenShift, BlueShift, AlphaShift;
    uint32_t RedMask, GreenMask, BlueMask, AlphaMask;
    uint32_t NoneMask;
    int MaxPaletteNo;
    uint32_t Palette[256]; // bytes blue, green, red, alpha
};

// An image in memory; rows from the top down, further mip levels and cube
// faces after the top level in the same block.
struct BASEIMAGE {
    COLOR_FORMAT_DESC ColorData;
    int Width;
    int Height;
    int Pitch;
    void* GraphData;
    int MipMapCount;
    int GraphDataCount; // 0 one image, 6 a cube map
};

struct FLOAT_COLOR {
    float r, g, b, a;
};

struct BYTE_COLOR {
    uint8_t b, g, r, a;
};

struct DATA_STREAM;
// An application's image reader: 0 when it decoded the stream into the image.
typedef int (*USER_IMAGE_READER)(DATA_STREAM* stream, BASEIMAGE* image);

// ---- Colour codes of the current screen.
unsigned int MakeColorCode(int red, int green, int blue);
int SplitColorCode(unsigned int color, int* red, int* green, int* blue);

// ---- Image records. Frees the pixels an image was created or loaded with and
// zeroes the record; 0, also for a zeroed record.
int BaseImage_Free(BASEIMAGE* image);

// ---- Load settings, read by every later load.
// Non-zero converts decoded images to premultiplied alpha.
int BaseImage_SetPremultiplyOnLoad(int flag);
int BaseImage_GetPremultiplyOnLoad();
// Non-zero expands block-compressed images to A8R8G8B8.
int BaseImage_SetExpandOnLoad(int flag);
int BaseImage_GetExpandOnLoad();
// Colour reduction into formats with fewer bits: 0 none, 1 ordered 4 x 4, 2 error carry.
int BaseImage_SetDitherMode(int mode);
int BaseImage_GetDitherMode();
// Non-zero loads a 32-bit BMP whose alpha bytes are all 0 without alpha.
int BaseImage_SetBmp32AlphaCheck(int flag);
// 1 allows 16-bit DIBs (the default); any other value makes 24-bit ones instead.
int BaseImage_SetUse16BitDIB(int flag);

// ---- Readers and copies.
// 0, or -1 when the reader is already listed or all 10 slots are full.
int AddUserImageReader(USER_IMAGE_READER reader);
// 0, or -1 when the reader is not listed.
int RemoveUserImageReader(USER_IMAGE_READER reader);
void CopyBaseImage(int x, int y, BASEIMAGE* source, BASEIMAGE* destination);

// ---- Loading. The reverse flag 1 mirrors the image left to right; 0 or -1.
int BaseImage_Load(const char* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                   int reverse);
int BaseImage_LoadLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                      BASEIMAGE* image, int reverse);
int BaseImage_LoadW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                    int reverse);
int BaseImage_LoadAlias(const char* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                        int reverse);
int BaseImage_LoadFile(const char* path, BASEIMAGE* image, int reverse);
int BaseImage_LoadFileLen(const char* path, size_t pathLength, BASEIMAGE* image, int reverse);
int BaseImage_LoadFileW(const wchar_t* path, BASEIMAGE* image, int reverse);
int BaseImage_LoadFromMem(const void* memory, int memorySize, BASEIMAGE* image, int reverse);
// With the DIB flag the image comes back as a top-down BITMAPINFO and pixels
// (both Memory_Free'd by the caller) and the image record is not written.
int BaseImage_LoadEx(const char* path, const void* memory, int memorySize, int fromMemory, int dibFlag, int reverse,
                     BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels);
int BaseImage_LoadExW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, int dibFlag,
                      int reverse, int skipColorKey, BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels);
int BaseImage_LoadExLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                        int dibFlag, int reverse, BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels);
// 0 colour and alpha image loaded, 1 only the colour image, -1 failure. Alpha
// source 0 reads the file named like the colour file with "_a" before its extension.
int BaseImage_LoadColorAlpha(const char* path, const void* colorMemory, int colorSize, int colorFromMemory,
                             const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                             BASEIMAGE* alpha, int reverse);
int BaseImage_LoadColorAlphaLen(const char* path, size_t pathLength, const void* colorMemory, int colorSize,
                                int colorFromMemory, const void* alphaMemory, int alphaSize, int alphaSource,
                                BASEIMAGE* color, BASEIMAGE* alpha, int reverse);
int BaseImage_LoadColorAlphaW(const wchar_t* path, const void* colorMemory, int colorSize, int colorFromMemory,
                              const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                              BASEIMAGE* alpha, int reverse, int skipColorKey);
// The Exif block of a JPEG file or memory image: its size (a null buffer asks only
// for it), or -1 without one or when the buffer is smaller.
int BaseImage_ReadJpegExif(const char* path, void* buffer, size_t bufferSize);
int BaseImage_ReadJpegExifLen(const char* path, size_t pathLength, void* buffer, size_t bufferSize);
int BaseImage_ReadJpegExifW(const wchar_t* path, const void* memory, int memorySize, void* buffer, size_t bufferSize);

// ---- The largest image the readers accept, in pixels (width x height of the
// top level); larger files fail to load before any pixel memory is taken.
// A count of 0 or less restores the default of 2^28 pixels. Set returns 0.
int BaseImage_SetMaxPixelCount(int64_t count);
int64_t BaseImage_GetMaxPixelCount();

// ---- Sizes of image files and memory images without decoding their pixels; 0 or -1.
int GetImageSizeFromFile(const char* path, int* width, int* height);
int GetImageSizeFromFileLen(const char* path, size_t pathLength, int* width, int* height);
int GetImageSizeFromFileW(const wchar_t* path, int* width, int* height);
int GetImageSizeFromMemory(const void* data, int size, int* width, int* height);

// ---- Saving; 0 or -1.
int BaseImage_SaveBmp(const char* path, const BASEIMAGE* image);
int BaseImage_SaveBmpLen(const char* path, size_t pathLength, const BASEIMAGE* image);
int BaseImage_SaveBmpW(const wchar_t* path, const BASEIMAGE* image);
// Level -1 is the compressor's default.
int BaseImage_SavePng(const char* path, BASEIMAGE* image, int compressionLevel);
int BaseImage_SavePngLen(const char* path, size_t pathLength, BASEIMAGE* image, int compressionLevel);
int BaseImage_SavePngW(const wchar_t* path, BASEIMAGE* image, int compressionLevel);
int BaseImage_SaveJpeg(const char* path, BASEIMAGE* image, int quality, int sampling);
int BaseImage_SaveJpegLen(const char* path, size_t pathLength, BASEIMAGE* image, int quality, int sampling);
int BaseImage_SaveJpegW(const wchar_t* path, BASEIMAGE* image, int quality, int sampling);
int BaseImage_SaveDds(const char* path, const BASEIMAGE* image);
int BaseImage_SaveDdsLen(const char* path, size_t pathLength, const BASEIMAGE* image);
// The images face by face, each face's levels from the largest (cube map: 6 faces).
int BaseImage_SaveDdsW(const wchar_t* path, const BASEIMAGE* images, int cubeMap, int mipCount);

// ---- GDI bitmaps (DIB sections) the caller deletes with DeleteObject.
// The target format selects the section's layout; it is rewritten to R8G8B8
// when a 24-bit section is made instead. A target of 1, 4 or 8 bits gives the
// section its palette; one of no DIB bit count makes none.
HBITMAP CreateDIBGraph(const BITMAPINFO* info, const void* pixels, int reverse, COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIBW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, int reverse,
                             COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIB(const char* path, const void* memory, int memorySize, int fromMemory, int reverse,
                            COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIBLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                               int reverse, COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIBFromFile(const char* path, int reverse, COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIBFromFileLen(const char* path, size_t pathLength, int reverse, COLOR_FORMAT_DESC* target);
HBITMAP BaseImage_CreateDIBFromFileW(const wchar_t* path, int reverse, COLOR_FORMAT_DESC* target);
// 0, or -1 when the colour image fails; a missing alpha image leaves *alpha null.
int BaseImage_CreateColorAlphaDIBFromFileW(const wchar_t* path, HBITMAP* color, HBITMAP* alpha, int reverse,
                                           COLOR_FORMAT_DESC* target);
int BaseImage_CreateColorAlphaDIBFromFile(const char* path, HBITMAP* color, HBITMAP* alpha, int reverse,
                                          COLOR_FORMAT_DESC* target);
int BaseImage_CreateColorAlphaDIBFromFileLen(const char* path, size_t pathLength, HBITMAP* color, HBITMAP* alpha,
                                             int reverse, COLOR_FORMAT_DESC* target);
// Source 0 reads files (the alpha file by the "_a" rule), 1 memory images; 0 or -1.
int BaseImage_CreateColorAlphaDIBW(const wchar_t* path, const void* colorMemory, int colorSize,
                                   const void* alphaMemory, int alphaSize, int source, HBITMAP* color, HBITMAP* alpha,
                                   int reverse, COLOR_FORMAT_DESC* target);
int BaseImage_CreateColorAlphaDIB(const char* path, const void* colorMemory, int colorSize, const void* alphaMemory,
                                  int alphaSize, int source, HBITMAP* color, HBITMAP* alpha, int reverse,
                                  COLOR_FORMAT_DESC* target);
int BaseImage_CreateColorAlphaDIBLen(const char* path, size_t pathLength, const void* colorMemory, int colorSize,
                                     const void* alphaMemory, int alphaSize, int source, HBITMAP* color,
                                     HBITMAP* alpha, int reverse, COLOR_FORMAT_DESC* target);
// A top-down 24-bit DIB of raw 24-bit rows (source pitch 0: width x 3); 0, or -1
// when the pixel copy cannot be allocated.
int BaseImage_Make24BitDIB(BITMAPINFO* info, int width, int height, int sourcePitch, const void* source,
                           void** pixels);

// ---- The layered main window shows an image with per-pixel alpha; the Premul
// forms take colours already multiplied by alpha.
int BaseImage_UpdateLayeredWindow(const BASEIMAGE* image);
int BaseImage_UpdateLayeredWindowRect(const BASEIMAGE* image, int x1, int y1, int x2, int y2);
int BaseImage_UpdateLayeredWindowPremul(const BASEIMAGE* image);
int BaseImage_UpdateLayeredWindowPremulRect(const BASEIMAGE* image, int x1, int y1, int x2, int y2);

} // namespace Harvo

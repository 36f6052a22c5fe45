// Base images: the image record and colour-format description, the few image
// operations the window code needs, and the image module's start and end.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct COLOR_FORMAT_DESC {
    int FormatKind;
    int ChannelNum;
    int ChannelBitDepth;
    int FloatTypeFlag;
    int NoneLoc;
    int NoneWidth;
    int ColorBitDepth;
    int PixelByte;
    int RedWidth, GreenWidth, BlueWidth, AlphaWidth;
    int RedShift, GreenShift, BlueShift, AlphaShift;
    uint32_t RedMask, GreenMask, BlueMask, AlphaMask, NoneMask;
    int MaxPaletteNo;
    uint32_t Palette[256];
};

struct BASEIMAGE {
    COLOR_FORMAT_DESC ColorData;
    int Width;
    int Height;
    int Pitch;
    void* GraphData;
    int MipMapCount;
    int GraphDataCount;
};

int BaseImage_CreateXRGB8(int width, int height, BASEIMAGE* out);
int BaseImage_CopyTo(int x, int y, const BASEIMAGE* source, BASEIMAGE* destination);
uint32_t BaseImage_PackColor(const COLOR_FORMAT_DESC* format, int red, int green, int blue, int alpha);
int BaseImage_Free(BASEIMAGE* image);
int BaseImage_FreeLoaded(BASEIMAGE* image);
int BaseImage_MakeSubView(const BASEIMAGE* image, int x1, int y1, int x2, int y2, BASEIMAGE* out);
// Describes a mask format, or a channel format when channels and channel bits are both set; 0.
int BaseImage_DescribeFromMasks(COLOR_FORMAT_DESC* format, int bits, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t alpha, int channels, int channelBits, int floatFlag);
void BaseImage_DescribeARGB8(COLOR_FORMAT_DESC* format);
void BaseImage_DescribeXRGB8(COLOR_FORMAT_DESC* format);
int BaseImage_ConvertBlt(void* destination, int destinationPitch, const COLOR_FORMAT_DESC* destinationFormat,
                         const void* source, int sourcePitch, const COLOR_FORMAT_DESC* sourceFormat,
                         const void* alphaSource, int alphaPitch, const COLOR_FORMAT_DESC* alphaFormat,
                         POINT destinationPoint, const RECT* sourceRect, int flag0, int keyToAlpha, int key,
                         int flag3, int zeroColour, int alphaFromRed, int skipKey, int flag7);
// Decodes an image file (name) or a memory image (memory, size) as colour with alpha; negative on failure.
int BaseImage_LoadColorAlphaW(const wchar_t* fileName, const void* memory, size_t memorySize, BASEIMAGE* out);
HBITMAP BaseImage_CreateDIBFromFileW(const wchar_t* fileName, int upsideDown, const BASEIMAGE* source);
HBITMAP CreateDIBGraph(const BITMAPINFOHEADER* header, const void* rows, int flag, const BASEIMAGE* source);

int BaseImage_CreateARGB8(int width, int height, BASEIMAGE* out);
// Pixels of pitch width x bytes rounded up to 4; 0 or -1.
int BaseImage_CreateWithFormat(int width, int height, const COLOR_FORMAT_DESC* format, BASEIMAGE* out);
// Block formats (kinds 1 to 11) and per-channel formats are not read here: -1.
int BaseImage_GetPixelRGBA(const BASEIMAGE* image, int x, int y, int* r, int* g, int* b, int* a);
int BaseImage_SetPixelRGBA(BASEIMAGE* image, int x, int y, int r, int g, int b, int a);
// The pixel as 0xAARRGGBB (0 outside the image).
uint32_t BaseImage_GetPixelARGB8(const BASEIMAGE* image, int x, int y);
// Channels scaled to 0..255; alpha 0 when the format has none; a null output is skipped.
void BaseImage_UnpackColor(const COLOR_FORMAT_DESC* format, uint32_t pixel, int* r, int* g, int* b, int* a);
void BaseImage_UpdateUnusedMask(COLOR_FORMAT_DESC* format);
void BaseImage_MirrorHorizontal(BASEIMAGE* image);
// Bytes of pixel data: pitch x height, block formats by whole blocks, mip levels summed.
size_t BaseImage_GetPixelDataSize(const BASEIMAGE* image);
// Plain formats stay unchanged (0); block formats cannot be expanded without their decoder (-1).
int BaseImage_ExpandBlockCompressed(BASEIMAGE* image, int freeOld);
// 16-, 24- and 32-bit bitmaps into a copy of their pixels (1), -1 otherwise.
int BaseImage_CreateFromBitmapInfo(const BITMAPINFO* info, const void* pixels, BASEIMAGE* out, int copy);

// An image reader: decodes a whole file held in memory into a new image; 0, or -1 when it does not take the data.
typedef int (*BASEIMAGE_READER)(const void* data, size_t size, BASEIMAGE* out);

// Loader settings copied at request time: the conversion switch, the colour-key
// switch, the transparent colour and the reader table tried in order.
struct BASEIMAGE_LOAD_PARAM {
    int ConvertFlag;
    int UseTransparentColor;
    uint32_t TransparentColor;
    const BASEIMAGE_READER* Readers;
    int ReaderCount;
};

struct BASEIMAGE_LOADER_SETTINGS {
    int UseTransparentColor;
    uint32_t TransparentColor;
    const BASEIMAGE_READER* Readers;
    int ReaderCount;
};

extern BASEIMAGE_LOADER_SETTINGS BaseImageLoader;
void BaseImage_InitLoadParam(BASEIMAGE_LOAD_PARAM* param, int unused);
// Installs the reader table later loads copy (the table must outlive them); null empties it.
void BaseImage_SetReaders(const BASEIMAGE_READER* readers, int count);
// The alpha file name: "_a" before the last '.' of the file part, appended without one; -1 when it does not fit.
int BaseImage_MakeAlphaFileName(const wchar_t* fileName, wchar_t* out, size_t capacity);
// The image reader entry point: -1 (colour not loaded), 0 (colour and alpha), 1 (colour only).
int BaseImage_LoadColorAlphaWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* fileName,
                                       const void* memory, size_t size, int fromMemory, const void* alphaMemory,
                                       size_t alphaSize, int alphaFromMemory, BASEIMAGE* color, BASEIMAGE* alpha,
                                       int mirror, int colorKeyOff);

int BaseImage_Initialize();
int BaseImage_Terminate();
// The colour code of the current screen: A8R8G8B8 under hardware drawing and on
// 32-bit software screens, R5G6B5 on 16-bit ones.
unsigned int MakeColorCode(int red, int green, int blue);

} // namespace Harvo

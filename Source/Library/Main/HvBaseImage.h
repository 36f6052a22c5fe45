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

int BaseImage_Initialize();
int BaseImage_Terminate();
// The colour code of the current screen: A8R8G8B8 under hardware drawing and on
// 32-bit software screens, R5G6B5 on 16-bit ones.
unsigned int MakeColorCode(int red, int green, int blue);

} // namespace Harvo

// Base images: the image record and colour-format descriptors, pixel access,
// the conversion engine, the decoder chain with its readers and writers, and
// the image module's start and end. Portable halves in HvBaseImage*.cpp, the
// GDI work in Windows/HvBaseImageWin.cpp.
#pragma once

#include "HvCommon.h"
#include "HvFile.h"
#include "Public/HarvoImage.h"

#include <cstdio>

namespace Harvo {

// ---- Module state ---------------------------------------------------------

constexpr int USER_IMAGE_READER_MAX = 10;
// Entries of the graphics core's table of standard colour formats.
constexpr int STANDARD_COLOR_FORMAT_COUNT = 49;

struct USER_IMAGE_READER_LIST {
    USER_IMAGE_READER Readers[USER_IMAGE_READER_MAX];
    int Count;
};

// The application readers captured for one load.
struct IMAGE_READER_SET {
    USER_IMAGE_READER Readers[USER_IMAGE_READER_MAX];
    int Count;
    int HeaderOnly;
};

// The load settings captured when a load is requested.
struct BASEIMAGE_LOAD_PARAM {
    IMAGE_READER_SET ReaderSet;
    FILE_SOURCE_OPS FileOps;
    STREAM_OPS FileStreamOps;
    STREAM_OPS MemoryStreamOps;
    int Premultiply;
    int Expand;
    int UseColorKey;
    int ColorKey; // 0x00RRGGBB
};

struct BASEIMAGE_STATE {
    int Started;
    USER_IMAGE_READER_LIST UserReaders;
    int PremultiplyOnLoad;
    int ExpandOnLoad;
    int UseColorKey;
    int ColorKey;
    int Bmp32AlphaCheck;
    int DitherMode;
    int NoUse16BitDIB;
    // 1 once the platform decoder's factory creation was attempted: from then on
    // the decoder chain tries the platform decoder last instead of first.
    int PlatformDecoderTried;
    // Largest pixel count a reader accepts; 0 means IMAGE_DEFAULT_MAX_PIXELS.
    int64_t MaxPixelCount;
};

constexpr int64_t IMAGE_DEFAULT_MAX_PIXELS = int64_t(1) << 28;

extern BASEIMAGE_STATE BaseImageState;

// Shared lookup tables, built by BaseImage_Initialize.
extern uint8_t YUV_CLAMP_TABLE[1280];
extern int32_t YUV_TO_RGB_TABLES[5][256];
extern uint8_t ALPHA_MULTIPLY_TABLE[256][256];
extern uint8_t ALPHA_DIVIDE_TABLE[256][256];

// A library reader: 0 when it decoded the stream into the image,
// IMAGE_READER_REFUSED when the data is of its format but broken or of a kind
// it does not decode (the load then fails), -1 when it is not its format.
typedef int (*IMAGE_READER)(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
constexpr int IMAGE_READER_REFUSED = -2;

// ---- Descriptors and records ------------------------------------------------

int BaseImage_DescribeA1R5G5B5(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeX1R5G5B5(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeA4R4G4B4(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeR5G6B5(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeR5G5B5A1(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeRGB8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeBGR8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeARGB8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeXRGB8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeABGR8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeBGRA8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeRGBA8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribePal8(COLOR_FORMAT_DESC* format, int alpha);
int BaseImage_DescribePal8KeepPalette(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeGray8(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeRGBAF16(COLOR_FORMAT_DESC* format);
int BaseImage_DescribeRGBAF32(COLOR_FORMAT_DESC* format);

// Create twins: 0, or -1 with a null pixel pointer when the pixels cannot be allocated.
int BaseImage_CreateA1R5G5B5(int width, int height, BASEIMAGE* image);
int BaseImage_CreateX1R5G5B5(int width, int height, BASEIMAGE* image);
int BaseImage_CreateA4R4G4B4(int width, int height, BASEIMAGE* image);
int BaseImage_CreateR5G6B5(int width, int height, BASEIMAGE* image);
int BaseImage_CreateR5G5B5A1(int width, int height, BASEIMAGE* image);
int BaseImage_CreateRGB8(int width, int height, BASEIMAGE* image);
int BaseImage_CreateARGB8(int width, int height, BASEIMAGE* image);
int BaseImage_CreateXRGB8(int width, int height, BASEIMAGE* image);
int BaseImage_CreateABGR8(int width, int height, BASEIMAGE* image);
int BaseImage_CreateBGRA8(int width, int height, BASEIMAGE* image);
int BaseImage_CreateRGBA8(int width, int height, BASEIMAGE* image);
int BaseImage_CreatePal8(int width, int height, BASEIMAGE* image, int alpha);
int BaseImage_CreateRGBAF16(int width, int height, BASEIMAGE* image);
int BaseImage_CreateRGBAF32(int width, int height, BASEIMAGE* image);
// Describes a mask format, or a channel format when channels and channel bits are both set; 0.
int BaseImage_DescribeFromMasks(COLOR_FORMAT_DESC* format, int bits, uint32_t red, uint32_t green, uint32_t blue,
                                uint32_t alpha, int channels, int channelBits, int floatFlag);
int BaseImage_CreateWithFormat(int width, int height, const COLOR_FORMAT_DESC* format, BASEIMAGE* image);
// A view of a rectangle sharing the pixels (never freed); 0, or -1 when refused.
int BaseImage_MakeSubImageView(const BASEIMAGE* image, int left, int top, int right, int bottom, BASEIMAGE* out);
void BaseImage_FreeLoaded(BASEIMAGE* image);
int BaseImage_FillUnusedBits(int left, int top, int right, int bottom, void* pixels, int pitch,
                             const COLOR_FORMAT_DESC* format, uint32_t value);
// 0, or -1 when the module is already started.
int BaseImage_Initialize();
// 0, or -1 when the module is not started.
int BaseImage_Terminate();

// True for exactly A8R8G8B8 (32 bits, 4 bytes, integer, no unused bits).
int BaseImage_IsExactARGB8(const COLOR_FORMAT_DESC* format);

// ---- Settings ------------------------------------------------------------------

// The load settings the application sets are in the public header.
// The Bmp32 alpha check for the calling thread only (one load's own setting); -1 follows the library-wide one.
int BaseImage_SetThreadBmp32AlphaCheck(int flag);
int BaseImage_GetBmp32AlphaCheck();
// True when a reader may allocate a width x height image: both sides positive
// and the pixel count within the limit. Readers ask before any allocation.
bool BaseImage_SizeAllowed(int64_t width, int64_t height);
// The graphics core's colour-key switch and key (0x00RRGGBB) copied into every load.
int BaseImage_SetLoadColorKey(int useColorKey, int colorKey);

// ---- Colour values and pixel access ---------------------------------------------

uint32_t BaseImage_PackColor(const COLOR_FORMAT_DESC* format, unsigned int red, unsigned int green,
                             unsigned int blue, unsigned int alpha);
int BaseImage_UnpackColor(const COLOR_FORMAT_DESC* format, uint32_t value, int* red, int* green, int* blue,
                          int* alpha);
uint32_t BaseImage_ConvertPixelValue(const COLOR_FORMAT_DESC* destination, const COLOR_FORMAT_DESC* source,
                                     uint32_t value);
int BaseImage_GetPixelRGBA(BASEIMAGE* image, int x, int y, int* red, int* green, int* blue, int* alpha);
int BaseImage_GetPixelRGBAF(BASEIMAGE* image, int x, int y, float* red, float* green, float* blue, float* alpha);
uint32_t BaseImage_GetPixelARGB8(const BASEIMAGE* image, int x, int y);
int BaseImage_GetPixelPaletteCode(const BASEIMAGE* image, int x, int y);
int BaseImage_GetPaletteEntry(const BASEIMAGE* image, int index, int* red, int* green, int* blue, int* alpha);
int BaseImage_GetHighestPaletteCode(const BASEIMAGE* image);
// Bytes of pixel data (all mip levels), or -1 for an unknown format kind.
int64_t BaseImage_GetDataSize(const BASEIMAGE* image);
// The graphics core's name for the same size.
inline int64_t BaseImage_GetPixelDataSize(const BASEIMAGE* image) { return BaseImage_GetDataSize(image); }
float BaseImage_HalfToFloat(uint16_t half);
uint16_t BaseImage_FloatToHalf(float value);
FLOAT_COLOR BaseImage_MakeFloatColor(float red, float green, float blue, float alpha);
BYTE_COLOR BaseImage_MakeByteColor(int red, int green, int blue, int alpha);

// ---- Transforms and pixel writing -------------------------------------------------

int BaseImage_SetPixelRGBA(BASEIMAGE* image, int x, int y, int red, int green, int blue, int alpha);
int BaseImage_SetPixelRGBAF(BASEIMAGE* image, int x, int y, float red, float green, float blue, float alpha);
int BaseImage_SetPixelPaletteCode(BASEIMAGE* image, int x, int y, int value);
int BaseImage_SetPaletteEntry(BASEIMAGE* image, int index, int red, int green, int blue, int alpha);
void BaseImage_UpdateUnusedMask(COLOR_FORMAT_DESC* format);
int BaseImage_Turn180(BASEIMAGE* image);
int BaseImage_MirrorHorizontalPlain(BASEIMAGE* image);
int BaseImage_FlipVertical(BASEIMAGE* image);
// -1 for an empty image.
int BaseImage_MirrorHorizontal(BASEIMAGE* image);
// Copies a rectangle into one of another size (filter 1 bilinear, else nearest); 0 or -1.
int BaseImage_ScaleCopyRect(int srcX1, int srcY1, int srcX2, int srcY2, BASEIMAGE* source, int dstX1, int dstY1,
                            int dstX2, int dstY2, BASEIMAGE* destination, int filter);
int Math_AbsInt(int value);

// ---- Drawing into images -------------------------------------------------------------

// 0, or -1 when the row table cannot be allocated or a compressed image cannot be expanded.
int BaseImage_DrawCircle(BASEIMAGE* image, int centerX, int centerY, int radius, int red, int green, int blue,
                         int alpha, int fill);
// The pixels from (x1, y1) towards (x2, y2), the end point excluded.
int BaseImage_DrawLine(BASEIMAGE* image, int x1, int y1, int x2, int y2, int red, int green, int blue, int alpha);
int BaseImage_FillColor(BASEIMAGE* image, int red, int green, int blue, int alpha);
// -1 when the rectangle starts at or past the right or bottom edge or is empty.
int BaseImage_FillRect(BASEIMAGE* image, int x, int y, int width, int height, int red, int green, int blue,
                       int alpha);

// ---- Rectangle copies and helpers --------------------------------------------------

int BaseImage_CopyRectTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                         BASEIMAGE* source, BASEIMAGE* destination);
int BaseImage_CopyTo(int destinationX, int destinationY, BASEIMAGE* source, BASEIMAGE* destination);
int BaseImage_BlendRectTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                          BASEIMAGE* source, BASEIMAGE* destination, int opacity);
int BaseImage_CopyRectKeyedTo(int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                              BASEIMAGE* source, BASEIMAGE* destination, int red, int green, int blue, int alpha);
int BaseImage_ZeroRect(BASEIMAGE* image, int x, int y, int width, int height);
// -1 compressed; 0 no alpha bits; 1 all alpha full; 2 only 0 or full; 3 values between.
int BaseImage_CheckAlphaUse(const BASEIMAGE* image);
int BaseImage_CompareFormats(const COLOR_FORMAT_DESC* a, const COLOR_FORMAT_DESC* b);

// ---- Block-compressed images and premultiplied alpha ----------------------------------

// Block-compressed layout: faces one after another, each its levels from the top, every level
// ceil(w / 4) x ceil(h / 4) blocks of its own size (w and h halved per level, never below 1).
// Bytes of a 4 x 4 block of the format kind: 8 for DXT1, 16 for the others.
int BaseImage_BlockBytes(int kind);
// Bytes of one level of width x height pixels.
int64_t BaseImage_BlockLevelSize(int kind, int width, int height);
// Where a level of a face starts in the pixel block; width and height (when not null) get its size.
int64_t BaseImage_BlockLevelOffset(const BASEIMAGE* image, int face, int level, int* width, int* height);
// Bytes of one face with all its mip levels.
int64_t BaseImage_BlockFaceSize(const BASEIMAGE* image);
int BaseImage_ExpandBlockCompressed(BASEIMAGE* image, int freeOldPixels);
// As above, BC7 (kinds 6 and 7) decoded too: for pixels bound for a graph that cannot keep them compressed.
int BaseImage_ExpandBlockCompressedWithBc7(BASEIMAGE* image, int freeOldPixels);
// One 16-byte BC7 block as 4 x 4 A8R8G8B8 pixels, rows pitch bytes apart; the sRGB kind decodes alike.
void BaseImage_DecodeBc7Block(const uint8_t* block, uint8_t* out, int pitch);
// The 16 values of an interpolated 8-byte block (DXT4/DXT5 alpha, BC4 and BC5 channels).
void BaseImage_DecodeAlphaBlock(const uint8_t* block, uint8_t* values);
int BaseImage_PremultiplyAlpha(BASEIMAGE* image);
int BaseImage_UnpremultiplyAlpha(BASEIMAGE* image);

// ---- Mip levels ------------------------------------------------------------------------

// Averages pairs or 2 x 2 blocks of a 16- or 32-bit level into the next; 0, or -1
// for an odd size other than 1 or another pixel width.
int BaseImage_HalveForMip(const COLOR_FORMAT_DESC* format, uint8_t* destination, int destinationPitch,
                          const uint8_t* source, int sourcePitch, int destinationX, int destinationY, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight);

// ---- Conversion engine ----------------------------------------------------------------

// Copies the source rectangle to the destination point converting every pixel;
// 0, -1 for an empty rectangle or a refused 4-bit destination, or the largest
// index of a plain 8-bit index copy.
int BaseImage_ConvertBlt(void* destBuffer, int destPitch, const COLOR_FORMAT_DESC* destFormat, const void* srcBuffer,
                         int srcPitch, const COLOR_FORMAT_DESC* srcFormat, const void* alphaBuffer, int alphaPitch,
                         const COLOR_FORMAT_DESC* alphaFormat, POINT destPoint, const RECT* srcRect, int reverseX,
                         int keyToAlpha, uint32_t keyColor, int ditherMode, int clearRGB, int redToAlpha,
                         int skipKeyPixels, int remapPalette);

// ---- Loading ----------------------------------------------------------------------------

void BaseImage_InitReaderSet(IMAGE_READER_SET* set, int headerOnly);
void BaseImage_InitLoadParam(BASEIMAGE_LOAD_PARAM* param, int headerOnly);
int BaseImage_DecodeStream(const IMAGE_READER_SET* set, DATA_STREAM* stream, BASEIMAGE* image);
int BaseImage_LoadWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* path, const void* memory,
                             int memorySize, int fromMemory, int dibFlag, int reverse, int skipColorKey,
                             BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels);
int BaseImage_LoadColorAlphaWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* path,
                                       const void* colorMemory, int colorSize, int colorFromMemory,
                                       const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                                       BASEIMAGE* alpha, int reverse, int skipColorKey);
int BaseImage_LoadFromStream(DATA_STREAM* stream, BASEIMAGE* image);
// The path with "_a" before its last '.' (appended without one), cut to the buffer; 0.
int BaseImage_MakeAlphaFileName(const wchar_t* path, wchar_t* out, size_t outBytes);

// ---- Readers ----------------------------------------------------------------------------

int BaseImage_ReadBmp(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
// The format of a bit-field DIB (compression 3 or 6, 16 or 32 bits) from its
// masks, the alpha mask included: 0, or -1 for another layout or masks that
// overlap, leave the pixel or cover no colour.
int BaseImage_DescribeDibBitFields(const BITMAPINFOHEADER* header, COLOR_FORMAT_DESC* format);
int BaseImage_ReadJpeg(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadJpegEx(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly, int exifMode, void* exifBuffer,
                         size_t exifBufferSize);
// The library's own decoder of non-interlaced PNG images in a memory stream; 0 or -1.
int BaseImage_DecodePngDirect(DATA_STREAM* stream, BASEIMAGE* image, int infoOnly);
int BaseImage_ReadPngLib(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadTga(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadDds(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadTiff(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadRawBgra(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);
int BaseImage_ReadKbim(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);

// ---- Writers ----------------------------------------------------------------------------

int BaseImage_WritePng(const wchar_t* path, const char* narrowPath, BASEIMAGE* image, int compressionLevel);
int BaseImage_WriteJpeg(const wchar_t* path, const char* narrowPath, BASEIMAGE* image, int quality, int sampling);

// A path in the application's code as UTF-16 for the W forms: whole, or its
// first length units; a null path stays null. A path that fits converts into
// the record, a longer one into a heap block the record frees, so no path is
// cut. From gives 0, or -1 when the path does not convert or the block cannot
// be had.
struct BASEIMAGE_WIDE_PATH {
    wchar_t Text[512];
    wchar_t* Heap = nullptr;
    const wchar_t* Path = nullptr;
    BASEIMAGE_WIDE_PATH() = default;
    BASEIMAGE_WIDE_PATH(const BASEIMAGE_WIDE_PATH&) = delete;
    BASEIMAGE_WIDE_PATH& operator=(const BASEIMAGE_WIDE_PATH&) = delete;
    ~BASEIMAGE_WIDE_PATH();
    int From(const char* path);
    int From(const char* path, size_t length);
};

// The file a writer starts with: path (narrowPath in the application's code when path is null) created for
// writing; null when the path does not convert, the image has no size or the file cannot be made.
inline HANDLE BaseImage_CreateWriteFile(const wchar_t* path, const char* narrowPath, const BASEIMAGE* image)
{
    BASEIMAGE_WIDE_PATH converted;
    if (path == nullptr) {
        if (converted.From(narrowPath) != 0 || converted.Path == nullptr) return nullptr;
        path = converted.Path;
    }
    if (image->Width <= 0 || image->Height <= 0) return nullptr;
    return File_CreateWriteFileW(path);
}

// ---- YUV frame kernels (whole pixel groups; the caller supplies large enough buffers) --------

// One frame in memory: where the luma and the two chroma sample streams
// start, and the bytes per luma row and per chroma row.
struct YUV_FRAME_LAYOUT {
    const uint8_t* Y;
    const uint8_t* U;
    const uint8_t* V;
    int YStride;
    int CStride;
};

// The layout families: 4:2:0 with separate planes (YV12), 4:2:0 and 4:1:1
// with interleaved chroma (NV12, NV11), packed 4:2:2 (YUY2, UYVY, YVYU).
enum {
    YUV_FAMILY_420_PLANAR,
    YUV_FAMILY_420_INTERLEAVED,
    YUV_FAMILY_411_INTERLEAVED,
    YUV_FAMILY_422_PACKED,
    YUV_FAMILY_COUNT,
};

// Every one of width x height pixels, reading the chroma of column x >> shift
// (the layout must hold it); 0, or -1 for a bad family or size.
int BaseImage_YuvFrameToBGRX(int family, const YUV_FRAME_LAYOUT* frame, int width, int height, uint8_t* out,
                             int outPitch);
// Luma rows of width bytes and rows x pairs U,V pairs (U first); 0 or -1.
int BaseImage_YuvFrameToPlanes(int family, const YUV_FRAME_LAYOUT* frame, int width, int height, uint8_t* yOut,
                               int yPitch, uint8_t* uvOut, int uvPitch, int pairs, int rows);
int BaseImage_NV11ToBGRX(const void* frame, int width, int height, BASEIMAGE* image);
int BaseImage_NV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image);
int BaseImage_YV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image);
int BaseImage_UYVYToBGRX(const void* frame, int width, int height, BASEIMAGE* image);
int BaseImage_YUY2ToBGRX(const void* frame, int width, int height, BASEIMAGE* image);
int BaseImage_YVYUToBGRX(const void* frame, int width, int height, BASEIMAGE* image);
int BaseImage_SplitNV11(const void* frame, int width, int height, void* yOut, void* uvOut);
int BaseImage_SplitNV12(const void* frame, int stride, int height, void* yOut, void* uvOut);
int BaseImage_SplitYV12(const void* frame, int stride, int height, void* yOut, void* uvOut);
int BaseImage_SplitYUY2(const void* frame, int width, int height, void* yOut, void* uvOut);
int BaseImage_SplitUYVY(const void* frame, int width, int height, void* yOut, void* uvOut);
int BaseImage_SplitYVYU(const void* frame, int width, int height, void* yOut, void* uvOut);

// ---- Windows half -----------------------------------------------------------------------

// Creates the platform image decoder's factory and marks the attempt; 0 always.
int BaseImage_CreateWicFactory();
int BaseImage_ReleaseWicFactory();
// Decodes the first frame of the whole memory block behind a memory stream
// through the platform image decoder; 0, or -1 (no factory, another kind of
// stream, or data the decoder refuses).
int BaseImage_DecodeWic(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly);

// Draws a DIB that the readers do not decode into 24-bit top-down rows through
// GDI; 0 with a new pixel block and its pitch, or -1.
int BaseImageWin_DrawDibTo24(const BITMAPINFO* info, const void* bits, int width, int height, void** pixels,
                             int* pitch);
// Copies a desktop rectangle through GDI into the image at (x, y), clipped to
// its right and bottom edges; 0, or -1 for an empty rectangle or a GDI failure.
int BaseImage_CaptureDesktop(int x1, int y1, int x2, int y2, BASEIMAGE* image, int destinationX, int destinationY);
int BaseImage_ConvertToDIB(BASEIMAGE* image, BITMAPINFO* info, void** pixels, int copyFlag, int force24);
// An image of a DIB: -1 on failure, 1 when it holds new pixels, else the copy
// flag (0: the image refers to the given pixels).
int BaseImage_ConvertFromDIB(const BITMAPINFO* info, const void* pixels, BASEIMAGE* image, int copyFlag);
// The graphics core's name for the same conversion.
inline int BaseImage_CreateFromBitmapInfo(const BITMAPINFO* info, const void* pixels, BASEIMAGE* image, int copyFlag)
{
    return BaseImage_ConvertFromDIB(info, pixels, image, copyFlag);
}

} // namespace Harvo

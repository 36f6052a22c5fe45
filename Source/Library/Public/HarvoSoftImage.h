// Public functions: soft images, pictures in main memory held by handle.
// Creation by pixel format, queries and palettes; pixels, fills, shapes,
// flips, copies and blends between soft images; the exchange with the screen
// and the layered main window; loading from image files and memory; saving as
// BMP, DDS, JPEG and PNG; strings drawn into soft images. Every function but
// the unchecked pixel ones returns -1 for a bad handle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

struct COLOR_FORMAT_DESC;

// ---- Creation; the new handle or -1. The pixels are not cleared.
int CreateSoftImage(int width, int height);
int CreateSoftImageA8R8G8B8(int width, int height);
int CreateSoftImageX8R8G8B8(int width, int height);
int CreateSoftImageR8G8B8(int width, int height);
int CreateSoftImageA8B8G8R8(int width, int height);
int CreateSoftImageB8G8R8A8(int width, int height);
int CreateSoftImageR8G8B8A8(int width, int height);
int CreateSoftImageA4R4G4B4(int width, int height);
int CreateSoftImageA1R5G5B5(int width, int height);
int CreateSoftImageX1R5G5B5(int width, int height);
int CreateSoftImageR5G5B5A1(int width, int height);
int CreateSoftImageR5G6B5(int width, int height);
// With the flag the palette alphas are 255 and the format has an alpha mask.
int CreateSoftImagePal8(int width, int height, int paletteAlpha);
int CreateSoftImageRGBAF16(int width, int height);
int CreateSoftImageRGBAF32(int width, int height);
int CreateSoftImageWithFormat(int width, int height, const COLOR_FORMAT_DESC* format);

// ---- Deletion and queries.
int DisposeSoftImage(int handle);
int QuerySoftImageSize(int handle, int* width, int* height);
int QuerySoftImagePitch(int handle);
// Row 0 of the pixels, rows a pitch apart; null for a bad handle.
void* QuerySoftImagePixelAddress(int handle);
int HasSoftImageAlphaChannel(int handle);
int IsSoftImagePaletted(int handle);
// 0 no alpha bits, 1 all alphas full, 2 only zero or full, 3 values between; -1 compressed.
int QuerySoftImageAlphaUse(int handle);
int ReadSoftImagePaletteEntry(int handle, int index, int* r, int* g, int* b, int* a);
int WriteSoftImagePaletteEntry(int handle, int index, int r, int g, int b, int a);

// ---- Pixels.
int ReadSoftImagePixel(int handle, int x, int y, int* r, int* g, int* b, int* a);
int ReadSoftImagePixelF(int handle, int x, int y, float* r, float* g, float* b, float* a);
int ReadSoftImagePixelIndex(int handle, int x, int y);
int WriteSoftImagePixel(int handle, int x, int y, int r, int g, int b, int a);
int WriteSoftImagePixelF(int handle, int x, int y, float r, float g, float b, float a);
int WriteSoftImagePixelIndex(int handle, int x, int y, int index);
// No check at all: a live handle with 4 bytes a pixel and a position inside the image are the caller's.
void WriteSoftImagePixelARGB8Unchecked(int handle, int x, int y, int r, int g, int b, int a);
void WriteSoftImagePixelXRGB8Unchecked(int handle, int x, int y, int r, int g, int b);
void ReadSoftImagePixelARGB8Unchecked(int handle, int x, int y, int* r, int* g, int* b, int* a);
void ReadSoftImagePixelXRGB8Unchecked(int handle, int x, int y, int* r, int* g, int* b);

// ---- Whole images, rectangles and shapes.
int ClearSoftImageToColor(int handle, int r, int g, int b, int a);
int ZeroSoftImageRect(int handle, int x, int y, int width, int height);
int RenderCircleOnSoftImage(int handle, int x, int y, int radius, int r, int g, int b, int a, int fill);
int RenderLineOnSoftImage(int handle, int x1, int y1, int x2, int y2, int r, int g, int b, int a);
int ConvertSoftImageToStraightAlpha(int handle);
int ConvertSoftImageToPremultipliedAlpha(int handle);
int TurnSoftImage180(int handle);
int FlipSoftImageHorizontal(int handle);
int FlipSoftImageVertical(int handle);

// ---- Two soft images: the source handle is checked first.
int CopySoftImageRect(int srcX, int srcY, int width, int height, int source, int destX, int destY, int destination);
// The destination must be A8R8G8B8; opacity 0 to 255.
int BlendSoftImageRect(int srcX, int srcY, int width, int height, int source, int destX, int destY, int destination,
                       int opacity);
int CopySoftImageRectKeyed(int srcX, int srcY, int width, int height, int source, int destX, int destY,
                           int destination, int keyR, int keyG, int keyB, int keyA);

// ---- The draw target, the desktop and the layered main window.
// Draws the soft image at (x, y) of the draw target, with transparency when it has alpha bits.
int RenderSoftImage(int x, int y, int handle);
// The draw target's rectangle (x2, y2 excluded) into the soft image at (0, 0) or at (destX, destY).
int CaptureDrawTargetToSoftImage(int x1, int y1, int x2, int y2, int handle);
int CaptureDrawTargetToSoftImageAt(int x1, int y1, int x2, int y2, int handle, int destX, int destY);
int CaptureDesktopToSoftImage(int x1, int y1, int x2, int y2, int handle, int destX, int destY);
int ShowSoftImageOnLayeredWindow(int handle);
int ShowSoftImageRectOnLayeredWindow(int handle, int left, int top, int right, int bottom);
int ShowPremultipliedSoftImageOnLayeredWindow(int handle);
int ShowPremultipliedSoftImageRectOnLayeredWindow(int handle, int left, int top, int right, int bottom);

// ---- Loading: the new handle, or -1. With asynchronous loading on, the handle comes back at once.
int ReadArgbSoftImageFromFile(const char* fileName);
int ReadArgbSoftImageFromFileLen(const char* fileName, size_t length);
int ReadArgbSoftImageFromFileW(const wchar_t* fileName);
int ReadArgbSoftImageFromMemory(const void* image, int size);
int ReadSoftImageFromFile(const char* fileName);
int ReadSoftImageFromFileLen(const char* fileName, size_t length);
int ReadSoftImageFromFileW(const wchar_t* fileName);
int ReadSoftImageFromMemory(const void* image, int size);
int ReadXrgbSoftImageFromFile(const char* fileName);
int ReadXrgbSoftImageFromFileLen(const char* fileName, size_t length);
int ReadXrgbSoftImageFromFileW(const wchar_t* fileName);
int ReadXrgbSoftImageFromMemory(const void* image, int size);

// ---- Saving; 0 or -1.
int WriteSoftImageAsBmp(const char* fileName, int handle);
int WriteSoftImageAsBmpLen(const char* fileName, size_t length, int handle);
int WriteSoftImageAsBmpW(const wchar_t* fileName, int handle);
int WriteSoftImageAsDds(const char* fileName, int handle);
int WriteSoftImageAsDdsLen(const char* fileName, size_t length, int handle);
int WriteSoftImageAsDdsW(const wchar_t* fileName, int handle);
// Quality 1 to 100; the further value has no effect.
int WriteSoftImageAsJpeg(const char* fileName, int handle, int quality, int further);
int WriteSoftImageAsJpegLen(const char* fileName, size_t length, int handle, int quality, int further);
int WriteSoftImageAsJpegW(const wchar_t* fileName, int handle, int quality, int further);
// Level -1 (the compressor's default) or 0 to 9.
int WriteSoftImageAsPng(const char* fileName, int handle, int compressionLevel);
int WriteSoftImageAsPngLen(const char* fileName, size_t length, int handle, int compressionLevel);
int WriteSoftImageAsPngW(const wchar_t* fileName, int handle, int compressionLevel);

// ---- Text: the string drawn into the image, its edges into the edge image (-1: none, else of the
// image's size); the default font or the font handle (-2: the default). 0, or -1 for a bad handle.
int RenderStringOnSoftImage(int x, int y, const char* text, int image, int edgeImage, int vertical);
int RenderStringOnSoftImageLen(int x, int y, const char* text, size_t length, int image, int edgeImage, int vertical);
int RenderStringOnSoftImageW(int x, int y, const wchar_t* text, int image, int edgeImage, int vertical);
int RenderStringOnSoftImageToHandle(int x, int y, const char* text, int image, int edgeImage, int font, int vertical);
int RenderStringOnSoftImageToHandleLen(int x, int y, const char* text, size_t length, int image, int edgeImage,
                                       int font, int vertical);
int RenderStringOnSoftImageToHandleW(int x, int y, const wchar_t* text, int image, int edgeImage, int font,
                                     int vertical);

} // namespace Harvo

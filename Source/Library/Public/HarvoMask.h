// Public functions: the mask screen, an 8-bit image of draw-target size that
// limits where 2D drawing lands (a byte of 0 lets drawing through, any other
// value keeps the target's pixel), and mask handles, small 8-bit images drawn
// onto it. Results are 0 on success and -1 on failure unless stated.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>

namespace Harvo {

struct BASEIMAGE;

// ---- The mask screen.
// Opens it at the screen size, all bytes 0, and switches its use on.
int OpenMaskScreen();
int CloseMaskScreen();
// Switches use of an open mask screen on or off; -1 while none exists.
int EnableMaskScreen(int flag);
// The use switch.
int QueryMaskScreenEnabled();
// Non-zero swaps the meaning of the mask bytes; always 0.
int SetMaskInvert(int flag);
// A render-target graph whose channel the hardware back-ends use as the mask instead; -1 for none.
int AssignMaskGraph(int graph);
// 0 alpha, 1 red, 2 green, 3 blue.
int SelectMaskGraphChannel(int channel);
// Sets every byte of the mask screen to 255 (flag non-zero) or 0; -1 while none exists.
int ClearMaskScreen(int flag);
// Raw bytes (rows width apart) onto the mask screen: mode 2 copies all, mode 0
// skips bytes of 255, any other mode skips bytes of 0. 0, also when nothing was drawn.
int RenderMaskData(int x, int y, int width, int height, const void* data, int mode);
// Fills the rectangle with copies of the raw bytes, tiled from (x1, y1).
int RenderMaskDataTiled(int x1, int y1, int x2, int y2, int width, int height, const void* data);

// ---- Mask handles.
// A new mask of zero bytes, or -1.
int CreateBlankMask(int width, int height);
int ReleaseMask(int mask);
int ReleaseAllMasks();
// A new mask from the blue channel of an image file, or -1.
int ReadMaskFromFile(const char* path);
int ReadMaskFromFileLen(const char* path, size_t pathLength);
int ReadMaskFromFileW(const wchar_t* path);
int ReadMaskFromMemory(const void* image, int size);
// Fills handles with total masks of tileWidth x tileHeight cut row by row from the image.
int ReadSplitMaskFromFile(const char* path, int total, int across, int down, int tileWidth, int tileHeight,
                          int* handles);
int ReadSplitMaskFromFileLen(const char* path, size_t pathLength, int total, int across, int down, int tileWidth,
                             int tileHeight, int* handles);
int ReadSplitMaskFromFileW(const wchar_t* path, int total, int across, int down, int tileWidth, int tileHeight,
                           int* handles);
int ReadSplitMaskFromMemory(const void* image, int size, int total, int across, int down, int tileWidth,
                            int tileHeight, int* handles);
// The first byte of each 3-byte pixel of a 24-bit bitmap from (x, y), into the whole mask.
int CopyBitmapToMask(HBITMAP bitmap, int x, int y, int mask);
// width x height bytes (rows width apart) into the mask, whose size they must match.
int WriteMaskData(int width, int height, const void* data, int mask);
int QueryMaskSize(int* width, int* height, int mask);
// Describes the mask's bytes as an 8-bit grey image without copying them:
// valid only while the mask lives, never to be freed.
int ViewMaskAsBaseImage(BASEIMAGE* image, int mask);
// Copies the rectangle of the mask screen, which must be the mask's size, into the mask.
int CaptureMaskScreenToMask(int x1, int y1, int x2, int y2, int mask);
// Draws the mask onto the mask screen: mode 0 AND, 1 OR, 2 copy, others nothing.
int RenderMask(int x, int y, int mask, int mode);
// Fills the rectangle with copies of the mask, tiled from (x1, y1).
int RenderMaskTiled(int x1, int y1, int x2, int y2, int mask);

// ---- Text into the mask screen: glyph pixels become 255 (flag non-zero) or 0;
// the font renderer's result (the extent drawn), -1 while no mask screen exists.
// Lengths are in characters, (size_t)-1 to the terminator.
int RenderMaskText(int x, int y, int flag, const char* text);
int RenderMaskTextLen(int x, int y, int flag, const char* text, size_t length);
int RenderMaskTextW(int x, int y, int flag, const wchar_t* text, size_t length);
int RenderMaskTextToHandle(int x, int y, int flag, int font, const char* text);
int RenderMaskTextToHandleLen(int x, int y, int flag, int font, const char* text, size_t length);
int RenderMaskTextToHandleW(int x, int y, int flag, int font, const wchar_t* text, size_t length);
int RenderFormattedMaskText(int x, int y, int flag, const char* format, ...);
int RenderFormattedMaskTextVa(int x, int y, int flag, const char* format, va_list args);
int RenderFormattedMaskTextW(int x, int y, int flag, const wchar_t* format, ...);
int RenderFormattedMaskTextToHandle(int x, int y, int flag, int font, const char* format, ...);
int RenderFormattedMaskTextToHandleVa(int x, int y, int flag, int font, const char* format, va_list args);
int RenderFormattedMaskTextToHandleW(int x, int y, int flag, int font, const wchar_t* format, ...);

} // namespace Harvo

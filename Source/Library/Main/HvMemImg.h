// Software images: the MEMIMG view record on its reference-counted base, the
// one software draw state with its lookup tables, the transfers in and out of
// images, and the primitive drawers (HvMemImgDrawFunction3.cpp) that every
// drawing without graphics hardware ends in.
#pragma once

#include "HvBaseImage.h"
#include "HvCommon.h"

namespace Harvo {

struct VERTEX_2D_COLOR_UV;

constexpr uint32_t MEMIMG_VALID_MARK = 0x12345678;

enum MEMIMG_COLOR_TYPE {
    MEMIMG_COLOR_R5G6B5 = 0,
    MEMIMG_COLOR_X8R8G8B8 = 1,
    MEMIMG_COLOR_MONO8 = 2,
    MEMIMG_COLOR_MONO16 = 3,
};

// Skip-table run kinds (bits 6-7 of a run byte) and the row-end byte.
constexpr uint8_t MEMIMG_SKIP_TRANSPARENT = 0;
constexpr uint8_t MEMIMG_SKIP_OPAQUE = 1;
constexpr uint8_t MEMIMG_SKIP_TRANSLUCENT = 2;
constexpr uint8_t MEMIMG_SKIP_ROW_END = 0xC0;

// The pixel block and what the drawers and blitters need to know about it; shared by every view.
struct MEMIMG_SHARED {
    int RefCount;
    int Width;
    int Height;
    int Pitch;
    // log2 of Pitch when the pitch rule yields it, else -1.
    int PitchShift;
    const COLOR_FORMAT_DESC* ColorFormat;
    int UseTransColor;
    // A raw pixel value of the image (a palette index for palette images).
    uint32_t TransColor;
    int ColorType;
    int UsePalette;
    int PaletteCount;
    int UseAlpha;
    int PremulValid;
    int SkipTableValid;
    int UserPixels;
    // 2048 bytes: the palette in the image's pixel format, then its saved copy.
    uint8_t* Palette;
    uint8_t* PaletteCopy;
    uint8_t* PixelBlock;
    uint8_t* PremulBlock;
    // (Width + 5) x Height bytes of run bytes, each row ended by MEMIMG_SKIP_ROW_END.
    uint8_t* SkipTable;
};

// One view of an image; cleared to zero before its first creation.
struct MEMIMG {
    uint32_t ValidMark;
    int Width;
    int Height;
    uint8_t* Pixels;
    uint8_t* PremulPixels;
    MEMIMG_SHARED* Base;
};

struct MEMIMG_DRAW_STATE {
    // Left and top inclusive, right and bottom exclusive: the only clip of software drawing.
    RECT DrawArea;
    int BlendMode;
    int BlendParam;
    // 0x00RRGGBB; 0xFFFFFF leaves colours unchanged.
    uint32_t DrawBright;
    int DefaultColorType;
};

extern MEMIMG_DRAW_STATE MemImgDrawState;
// Row p, column d + 256: p x d / 255 truncated toward zero, d = -255 .. 255.
extern int32_t MemImgBlendDeltaTable[256][512];
// Row p, column v: p x v / 255 rounded down.
extern int32_t MemImgBlendScaleTable[256][256];
// The level at which a source pixel shows through a blend image's 8-bit value.
extern uint8_t MemImgLevelTable[256];

// Elements of the application's arrays; the last field belongs to the hardware path.
struct PIXEL_SET_ENTRY {
    int X, Y;
    uint32_t Color;
    int Param;
};

struct LINE_DRAW_RECORD {
    int X1, Y1, X2, Y2;
    uint32_t Color;
    int Alpha;
};

struct BOX_DRAW_RECORD {
    int Left, Top, Right, Bottom;
    uint32_t Color;
    int Alpha;
};

// ---- Images (HvMemImg.cpp). None takes a lock or logs.
// 0, or -1 when the record is already valid or a block cannot be allocated (pitch -1 = automatic).
int MemImg_Create(MEMIMG* image, int width, int height, int pitch, uint32_t transColor, int colorType,
                  int paletteFlag, int alphaFlag, int extraBuffers, void* userPixels);
// Clears the record first; colour type -1 is the default one.
int MemImg_CreateDefault(MEMIMG* image, int width, int height, int colorType);
int MemImg_CreateDepthImage(MEMIMG* image, int width, int height);
void MemImg_Free(MEMIMG* image);
int MemImg_IsValid(const MEMIMG* image);
// Leaves the destination untouched when the rectangle reaches outside the source view.
void MemImg_MakeSubImage(MEMIMG* destination, const MEMIMG* source, int x, int y, int width, int height);
// Zero-extended; no bounds test.
uint32_t MemImg_GetPixelRaw(const MEMIMG* image, int x, int y);
// Bytes per pixel of an image, from its colour format.
inline int MemImg_PixelBytes(const MEMIMG* image)
{
    return image->Base->ColorFormat->PixelByte;
}

// Bytes of one palette entry: 16-bit R5G6B5 entries for colour type 0, 32-bit 0x00RRGGBB ones otherwise.
inline int MemImg_PaletteEntryBytes(const MEMIMG_SHARED* base)
{
    return base->ColorType == MEMIMG_COLOR_R5G6B5 ? 2 : 4;
}

// ---- Draw state and tables (HvMemImg.cpp).
int MemImg_SetDrawArea(const RECT* area);
int MemImg_SetDrawBlendMode(int mode, int param);
int MemImg_SetDrawBright(uint32_t color);
int MemImg_SetDefaultColorType(int colorType);
// Null for a colour type outside 0 .. 3; the same pointer for the same request.
const COLOR_FORMAT_DESC* MemImg_GetColorFormat(int colorType, int alphaFlag, int paletteFlag);
int MemImg_InitTables();
void MemImg_BuildLevelTable(int borderLevel, int borderWidth);

// ---- Transfers (HvMemImg.cpp). The copies do not clip: callers pass rectangles inside both images.
void MemImg_CopyFromBaseImage(const BASEIMAGE* color, const BASEIMAGE* alpha, MEMIMG* image, int sourceX,
                              int sourceY, int width, int height, int destX, int destY, int transparency);
void MemImg_CopyRect(MEMIMG* destination, const MEMIMG* source, const RECT* sourceRect, int destX, int destY);
void MemImg_CopyToBaseImage(BASEIMAGE* destination, const MEMIMG* source, int sourceX, int sourceY, int width,
                            int height, int destX, int destY, uint32_t keyColor, int skipKey);
void MemImg_FillRectRaw(MEMIMG* image, const RECT* rect, uint32_t value);
// Transparent colour 0x00RRGGBB, colour type -1 = the default; 0 or -1.
int MemImg_LoadImageFile(const wchar_t* path, MEMIMG* image, uint32_t transColor, int colorType, int keepPalette);

// ---- Primitive drawers (HvMemImgDrawFunction3.cpp): clipped by the draw area, blended by the draw state.
void MemImg_DrawPixel(MEMIMG* image, int x, int y, uint32_t color);
void MemImg_DrawPixels(MEMIMG* image, const PIXEL_SET_ENTRY* entries, int count);
void MemImg_DrawLine(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color);
void MemImg_DrawLines(MEMIMG* image, const LINE_DRAW_RECORD* lines, int count);
// A null rectangle is the whole image.
void MemImg_DrawFilledBox(MEMIMG* image, const RECT* rect, uint32_t color);
void MemImg_DrawFilledBoxXY(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color);
void MemImg_DrawFilledBoxes(MEMIMG* image, const BOX_DRAW_RECORD* boxes, int count);
void MemImg_DrawBoxOutline(MEMIMG* image, int x1, int y1, int x2, int y2, uint32_t color);
void MemImg_DrawCircle(MEMIMG* image, int x, int y, int radius, uint32_t color, int fill, int evenWidth,
                       int evenHeight);
void MemImg_DrawOval(MEMIMG* image, int x, int y, int radiusX, int radiusY, uint32_t color, int fill, int shiftX,
                     int shiftY);
// Border -1 fills the seed's colour region, otherwise everything up to the border colour (low 32 bits).
void MemImg_FloodFill(MEMIMG* image, int x, int y, uint32_t color, int64_t border);

// ---- The 3D triangle (HvMemImgTriangle3D.cpp): three pre-transformed vertices, a perspective-correct
// texture (null: white), an optional 16-bit depth image of the destination's size and 8-bit alpha image
// read at the texel. Gouraud 0 modulates by the bright colour, else by the vertex colours; clipFlag 1
// clips at z = 0 and z = 1 and draws the pieces with clipZWriteFlag as their depth write. Bad input
// draws nothing; two calls must not overlap.
void MemImg_DrawTriangle3D(MEMIMG* destImg, MEMIMG* zImg, const MEMIMG* texImg, const VERTEX_2D_COLOR_UV* vertex,
                           int transFlag, const MEMIMG* alphaImg, int zWriteFlag, int clipZWriteFlag, int gouraudFlag,
                           int clipFlag);

} // namespace Harvo

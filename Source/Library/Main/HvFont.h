// Fonts and text drawing, shared internal header: the font handle record with
// its glyph cache, the creation settings, the module state with the default
// font, and the functions the font files (HvFont*.cpp) and the Windows glyph
// rasteriser (Windows/HvFontWin.cpp) give each other.
#pragma once

#include "HvASyncLoad.h"
#include "HvBaseImage.h"
#include "HvCommon.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "Public/HarvoFont.h"

#include <cstdarg>

namespace Harvo {

struct MEMIMG;

// The handle that stands for the default font wherever a font handle is taken.
constexpr int FONT_DEFAULT_HANDLE = -2;
constexpr int FONT_HANDLE_MAX = 256;
constexpr int FONT_CACHE_SLOTS_MAX = 2024;
constexpr int FONT_EXTRA_GLYPHS_MAX = 1024;
constexpr int FONT_SUBSTITUTE_IMAGES_MAX = 256;
constexpr int FONT_SUBSTITUTE_FONTS_MAX = 16;
constexpr int FONT_NAME_UNITS = 256;
constexpr int FONT_NAME_NARROW_BYTES = 256;
// Strings up to this many units are laid out in the static work arrays.
constexpr int FONT_RUN_STATIC_UNITS = 1024;
constexpr uint32_t FONT_SELECTOR_FIRST = 0xE0100;
constexpr uint32_t FONT_SELECTOR_LAST = 0xE01EF;

// Font type bits.
constexpr int FONT_TYPE_EDGE_BIT = 0x01;
constexpr int FONT_TYPE_ANTIALIAS_BIT = 0x02;
constexpr int FONT_TYPE_GRADE_BITS = 0x30;

// Formats of a glyph image handed to the cache writer.
enum GLYPH_SOURCE_FORMAT {
    GLYPH_SOURCE_MONO = 0,
    GLYPH_SOURCE_MONO_4X = 1,
    GLYPH_SOURCE_MONO_8X = 2,
    GLYPH_SOURCE_MONO_16X = 3,
    GLYPH_SOURCE_NIBBLE = 4,
    GLYPH_SOURCE_BYTE_MASK = 5,
    GLYPH_SOURCE_LEVELS_17 = 6,
    GLYPH_SOURCE_LEVELS_65 = 7,
    GLYPH_SOURCE_LEVELS_256 = 8,
};

struct FONT_KERNING_PAIR {
    uint32_t First;
    uint32_t Second;
    int32_t Amount;
    uint32_t Reserved;
};

struct FONT_GLYPH_INDEX_CELL;

struct FONT_GLYPH_ENTRY {
    uint32_t CodePoint;
    uint32_t VariationSelector;
    uint8_t Valid;
    uint8_t Substitute;
    int16_t DrawOffsetX;
    int16_t DrawOffsetY;
    int16_t Advance;
    uint16_t Width;
    uint16_t Height;
    // Slot number, -1 in the sentinel; the graph handle in a substitute image.
    int Slot;
    int SlotColumn;
    int SlotRow;
    FONT_KERNING_PAIR* Kerning;
    uint32_t KerningCount;
    FONT_GLYPH_INDEX_CELL* IndexCell;
};

struct FONT_GLYPH_INDEX_CELL {
    int Valid;
    FONT_GLYPH_ENTRY* Entry;
};

struct FONT_SUBSTITUTE_FONT {
    int Handle;
    int OffsetX;
    int OffsetY;
};

// The creation settings of one request, copied when it is made.
struct FONT_CREATE_PARAM {
    int NoTextureCache;
    int TextureCache16Bit;
    int CacheCharCount;
    int PremultipliedAlpha;
    int NoSizeAdjust;
};

// The settings block, stored unchanged in font data files.
#pragma pack(push, 1)
struct FONT_SETTINGS_BLOCK {
    uint16_t Thickness;
    uint16_t Size;
    uint16_t Height;
    uint16_t LeadingAdjust;
    uint8_t Italic;
    uint8_t Reserved0;
    uint16_t CellSize;
    uint16_t CharSet;
    uint16_t CharSetCodePage;
    uint16_t Baseline;
    uint16_t Reserved1;
    uint32_t KerningPairCount;
    uint8_t Reserved2[40];
};
#pragma pack(pop)
static_assert(sizeof(FONT_SETTINGS_BLOCK) == 64, "font data files carry the block as it stands");

// The Windows half's objects of one font.
struct FONT_PLATFORM_DATA {
    int IsRasterFont;
    HBITMAP Dib;
    uint8_t* DibBits;
    int DibPitch;
    HFONT GdiFont;
    void* UnicodeRanges;
    uint8_t* GlyphBuffer;
    uint32_t GlyphBufferSize;
};

struct FONT_HANDLE_RECORD {
    HANDLE_HEADER Header;
    FONT_PLATFORM_DATA* PlatformData;
    int* DeleteFlagPointer;
    int IsFontDataFile;
    // Font data file (HvFontDataFile.cpp).
    uint8_t* FontDataBlock;
    int FontDataSize;
    uint8_t* FontDataHeader;
    uint8_t* FontDataGlyphs;
    const uint8_t* FontDataImages;
    int FontDataImageSize;
    int FontDataImageType;
    const uint8_t** FontDataCodeTable;
    const uint8_t** FontDataExtraGlyphs;
    int FontDataExtraCount;
    uint8_t* FontDataWork;
    uint32_t FontDataWorkSize;
    // Glyph cache.
    FONT_GLYPH_ENTRY GlyphCache[FONT_CACHE_SLOTS_MAX + 1];
    FONT_GLYPH_INDEX_CELL GlyphIndex[65536];
    int ExtraGlyphCount;
    FONT_GLYPH_ENTRY* ExtraGlyphs[FONT_EXTRA_GLYPHS_MAX];
    uint32_t CacheNextSlot;
    int CacheCharCount;
    uint8_t* CacheMemory;
    int CacheMemoryPitch;
    int CacheMemoryBitDepth;
    FONT_KERNING_PAIR* KerningPairs;
    int SubstituteImageCount;
    FONT_GLYPH_ENTRY SubstituteImages[FONT_SUBSTITUTE_IMAGES_MAX];
    int SubstituteFontCount;
    FONT_SUBSTITUTE_FONT SubstituteFonts[FONT_SUBSTITUTE_FONTS_MAX];
    char FontNameNarrow[FONT_NAME_NARROW_BYTES];
    wchar_t FontName[FONT_NAME_UNITS];
    FONT_SETTINGS_BLOCK Settings;
    int CharCodeFormat;
    int CharSpacing;
    int LineSpacingSet;
    int LineSpacing;
    int FontType;
    int EdgeSize;
    BASEIMAGE EdgeBrush;
    int CacheWidth;
    int CacheHeight;
    int CacheRows;
    uint8_t* WorkBuffer;
    uint32_t WorkBufferSize;
    int QuadScreens[4];
    int CacheTexture;
    int CacheEdgeTexture;
    int CacheTextureLost;
    BASEIMAGE CacheImage;
    uint32_t CacheTextureBitDepth;
    uint32_t CachePremultiplied;
    int CacheTextureWidth;
    int CacheTextureHeight;
    float CacheTextureInvWidth;
    float CacheTextureInvHeight;
    int CacheDirty;
    int CacheDirtyRect[4];
    int UseTextureCache;
    // Depth guard of the substitute-font search (a font listed as its own substitute).
    int SearchDepth;
    FONT_PLATFORM_DATA Platform;
};

// The library default font and the settings it is made from.
struct FONT_DEFAULT_STATE {
    int DefaultFontHandle;
    int AppDefaultFontHandle;
    wchar_t DefaultFontName[FONT_NAME_UNITS];
    int DefaultFontSize;
    int DefaultFontThickness;
    int DefaultFontType;
    int DefaultFontCharSet;
    int DefaultFontCharSetChanged;
    int DefaultFontEdgeSize;
    int DefaultFontItalic;
    int DefaultFontCharSpacing;
    int DefaultFontLineSpacingSet;
    int DefaultFontLineSpacing;
    int DefaultFontIsFallback;
    int FallbackGlyphGraphs[128];
    uint8_t* FallbackGlyphImage;
    uint32_t FallbackGlyphImageSize;
    // Set-before-initialisation marks, one per setting.
    int NameMarked, SizeMarked, ThicknessMarked, TypeMarked, CharSetMarked, EdgeSizeMarked, ItalicMarked;
    int CharSpacingMarked, LineSpacingMarked;
};

struct FONT_MODULE_STATE {
    int FontSystemInitialized;
    FONT_CREATE_PARAM CreateSettings;
    int ForceAntiAlias;
    int RenderParts;
    uint16_t IdeographicSpace;
    uint8_t BitCountTable[256];
    uint8_t Level16Table[256];
    uint8_t Level64Table[256];
    uint8_t Gray4To16Table[16];
    uint8_t Gray4To64Table[16];
    uint8_t Level65To256Table[65];
    FONT_DEFAULT_STATE Default;
};

extern FONT_MODULE_STATE FontModule;

inline bool Font_IsEdgeType(int type)
{
    return (type & FONT_TYPE_EDGE_BIT) != 0;
}

inline bool Font_IsAntiAliasType(int type)
{
    return (type & FONT_TYPE_ANTIALIAS_BIT) != 0;
}

// ---- Manager and handles (HvFont.cpp).
int Font_InitializeManager();
int Font_ReinitializeAll();
int Font_ResetAllHandles(int terminating);
int Font_RecreateAllHandles();
int Font_TerminateManager();
void Font_InitHandleBlock(HANDLE_HEADER* block);
int Font_TerminateHandleBlock(HANDLE_HEADER* block);
void Font_InitCreateParam(FONT_CREATE_PARAM* param);
int Font_CreateHandle(const FONT_CREATE_PARAM* param, const wchar_t* name, int size, int thickness, int type,
                      int charSet, int edgeSize, int italic, int wanted, int async);
int Font_SetupHandle(const FONT_CREATE_PARAM* param, int handle, const wchar_t* name, int size, int thickness, int type,
                     int charSet, int edgeSize, int italic, int onLoader);
int Font_MakeEdgeBrush(FONT_HANDLE_RECORD* font);
// The creation settings and handle at the head of a queued creation request; the handle.
int Font_ReadRequestHead(const uint8_t* area, int* cursor, FONT_CREATE_PARAM* param);
// The cache set-up at the end of every creation; 0 or -1 after logging why.
int CreateFontToHandle(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int onLoader);
int Font_ResetGlyphCache(FONT_HANDLE_RECORD* font);
int Font_CreateCacheTexture(FONT_HANDLE_RECORD* font, int onLoader);
// The record of a font handle (-2 = the default font), waiting for a pending load; null when bad.
FONT_HANDLE_RECORD* Font_GetHandleRecord(int handle);
// The same without resolving -2.
FONT_HANDLE_RECORD* Font_GetHandleRecordNoDefault(int handle);
int Font_ResolveDefaultHandle();
int Font_EnsureDefaultFont();

// ---- Default font (HvFontDefault.cpp).
// Gives every default-font setting not changed before initialisation its default; clears the marks.
void Font_ApplyDefaultSettings();
// Frees the built-in bitmap image and deletes its graphs.
void Font_ReleaseFallback();
FONT_GLYPH_ENTRY* Font_LookupGlyph(FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector,
                                   FONT_HANDLE_RECORD** supplier, int* offsetX, int* offsetY, int substituteImages);
uint32_t Font_DecodeUtf16Char(const void* text, int byteOrder, int* bytes);
// Converts a string in a code into UTF-16 in the caller's buffer or a heap block
// (length in units, negative to the terminator); the UTF-16 length, or -1.
int Font_ConvertToWide(const void* text, int length, int code, wchar_t* stack, int stackUnits, wchar_t** heap);

// A char string converted in the character code of the font handle (-2 resolved; length -1 = to the
// terminator) and handed to draw(UTF-16 text, its length, the resolved handle); draw's result, -1 when
// the handle's code cannot be read or the buffer had, 0 for a null string.
template <typename DRAW>
int Font_WithWideText(const char* text, int length, int handle, DRAW draw)
{
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    if (code < 0) return -1;
    if (text == nullptr) return 0;
    const int stackUnits = 512;
    wchar_t stack[stackUnits];
    wchar_t* heap = nullptr;
    int units = Font_ConvertToWide(text, length, code, stack, stackUnits, &heap);
    if (units < 0) return -1;
    int result = draw(heap != nullptr ? heap : stack, units, handle);
    Memory_Free(heap);
    return result;
}

// ---- Glyph cache and rasteriser (HvFontCache.cpp).
FONT_GLYPH_ENTRY* Font_CacheGlyphs(int count, const uint32_t* codes, const uint32_t* selectors,
                                   FONT_HANDLE_RECORD* font, int mark);
int Font_MarkCacheDirty(FONT_HANDLE_RECORD* font, const int* rect);
int Font_FlushCacheTexture(FONT_HANDLE_RECORD* font);
int Font_WriteCacheGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, uint32_t code, uint32_t selector,
                         int noImage, int format, const uint8_t* image, int width, int height, int pitch, int originX,
                         int topOffset, int advance, int mark);
void Font_BuildTables();

// ---- Text engine (HvFontText.cpp).
int Font_DecodeGlyphRun(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, uint32_t* codes, uint32_t* selectors,
                        int* count);
int Font_RenderText(int mode, int x, int y, float xf, float yf, int intPos, int scale, double rateX, double rateY,
                    int rotate, float centerX, float centerY, double angle, const wchar_t* text, uint32_t color,
                    MEMIMG* destination, const RECT* clip, int transparent, FONT_HANDLE_RECORD* font,
                    uint32_t edgeColor, int length, int vertical, int* outSize, int* outLines,
                    DRAW_CHAR_INFO* placements, uint64_t capacity, int* outCount, int parts);

// ---- Software-renderer strings (HvFontSoft.cpp).
// A string staged in the graphics core's font work image, with what the staging changed.
struct FONT_WORK_IMAGE {
    MEMIMG* Image;
    int Width, Height;
    // The part of the image the string covers, from (0, 0).
    RECT Rect;
    RECT SavedArea;
    uint32_t SavedBright;
};

int Font_RenderStringToWorkImage(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, uint32_t color,
                                 uint32_t edgeColor, int vertical, FONT_WORK_IMAGE* out);
int Font_SoftRenderString(int x, int y, const wchar_t* text, int length, uint32_t color, FONT_HANDLE_RECORD* font,
                          uint32_t edgeColor, int vertical);
int Font_SoftRenderScaledString(int x, int y, double rateX, double rateY, const wchar_t* text, int length,
                                uint32_t color, FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical);
// Rotated strings: staged upright in the work image, then copied, stretched or turned so that the
// centre (a point of the upright image) lands on (x, y).
int Font_SoftRenderRotatedString(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, const wchar_t* text, int length, uint32_t color,
                                 FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical);
// Four-corner strings: the upright work image mapped onto corners 1 to 4 (x, y pairs clockwise from
// its top-left) as two textured triangles.
int Font_SoftRenderQuadString(const int* corners, const wchar_t* text, int length, uint32_t color,
                              FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical);

// ---- Strings into caller-described pixel buffers (HvFontImage.cpp; the memory-cache form,
// Font_RenderStringToMemoryImageW, is public).
// The memory-image form for a font of either cache: a texture-cache font's glyphs are read from the memory image
// its texture is filled from (its anti-aliased types draw nothing).
int Font_RenderStringToMemoryImageAnyCacheW(int x, int y, const wchar_t* text, int length, uint32_t color,
                                            uint32_t edgeColor, const BASEIMAGE* image, const RECT* clip, int handle,
                                            int vertical, int* outSize);

// ---- Strings on four corners through the texture cache (HvFontQuad.cpp).
struct FONT_QUAD_REQUEST {
    // 1: Corners hold the corners; 0: CornersF do.
    int IntCorners;
    int Corners[8];
    float CornersF[8];
    const wchar_t* Text;
    int Length;
    uint32_t Color;
    FONT_HANDLE_RECORD* Font;
    uint32_t EdgeColor;
    int Vertical;
};

// 0, or -1 when the string has no extent, or its placements or a work screen cannot be had.
int Font_TextureRenderQuadString(const FONT_QUAD_REQUEST& request);

// ---- Glyph drawing through graphs (HvFontGlyph.cpp).
// One glyph as the text engine hands it over: pen and line offset already scaled.
struct FONT_GLYPH_DRAW {
    double Pen, Line;
    int X, Y;
    float XF, YF;
    int IntPos;
    int Scale;
    double RateX, RateY;
    int Rotate;
    float CenterX, CenterY;
    float Sin, Cos;
    int Vertical;
    int Parts;
    uint32_t BodyBright, EdgeBright;
    int SourceLeft, SourceTop;
};
void Font_DrawGlyphGraph(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* draw);

// ---- Font data files (HvFontData.cpp; glyph lookup in HvFontDataFile.cpp).
int Font_CreateFromDataImageHandle(const FONT_CREATE_PARAM* param, const void* image, int size, int edgeSize,
                                   int wanted, int async);
int Font_CreateFromDataImage(const FONT_CREATE_PARAM* param, int handle, const void* image, int size, int edgeSize,
                             int onLoader);
// The file glyph entry of a character, or null.
const uint8_t* Font_FindDataGlyph(const FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector);
// Hands one file glyph to the cache writer; 0 or -1.
int Font_WriteDataGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, const uint8_t* glyph, int mark);

// ---- Windows glyph rasteriser (Windows/HvFontWin.cpp).
int Font_Platform_Initialize();
int Font_Platform_Terminate();
int Font_Platform_CreateGdiFont(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int charSetNotGiven);
int Font_Platform_ReleaseGdiFont(FONT_HANDLE_RECORD* font);
int Font_Platform_CreateRasterSurface(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int onLoader);
int Font_Platform_BeginTextCache(FONT_HANDLE_RECORD* font);
int Font_Platform_RenderGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, uint32_t code, uint32_t selector,
                              int mark);
int Font_Platform_EndTextCache(FONT_HANDLE_RECORD* font);
int Font_Platform_ReleaseHandle(FONT_HANDLE_RECORD* font);
// Names of the installed fonts, filled by the enumeration: Names holds Room entries of
// FONT_ENUM_NAME_UNITS units (null for a check of existence only).
constexpr int FONT_ENUM_NAME_UNITS = 64;
struct FONT_ENUM_CONTEXT {
    wchar_t* Names;
    int Count;
    // The listing stops at this count; 0 (or below) = no limit.
    int Capacity;
    int JapaneseOnly;
    int Found;
    const wchar_t* FaceName;
    int Room; // entries the names array holds
};
int Font_Platform_EnumFontNames(FONT_ENUM_CONTEXT* context, int useCharSet, int charSet);

// Reads a whole file through the file source (HvFontData.cpp); null after logging the message with
// logPath when it cannot be opened or held. The caller frees the block.
uint8_t* Font_ReadWholeFile(const wchar_t* path, const wchar_t* logPath, int* size, const wchar_t* openError,
                            const wchar_t* memoryError);

// ---- Font dump and font-name listing (HvFontList.cpp).
int Font_DumpHandle(FONT_HANDLE_RECORD* font);
void Font_DumpHandleBlock(HANDLE_HEADER* block);
int Font_ListFontNamesW(wchar_t* list, int capacity, int japaneseOnly, int useCharSet, int charSet,
                        const wchar_t* faceName, int checkOnly);
int Font_ListFontNames(char* list, int capacity, int japaneseOnly, int useCharSet, int charSet, const char* faceName,
                       int checkOnly);

} // namespace Harvo

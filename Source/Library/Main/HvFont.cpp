// Font manager and font handle creation: registers the "Font" handle type,
// makes font handles from a face (synchronously or on a loader thread), sizes
// and allocates each handle's glyph cache in a texture or in memory, and
// resets, re-creates and ends all fonts for the graphics core. Owns
// FontModule.
// Calls: HvASyncLoad, HvBaseImage, HvBaseImageDraw, HvFontCache, HvFontData,
// HvFontDefault, HvFontList, HvFontQuery, HvGraphics, HvGraphicsGraph,
// HvGraphicsGraphCreate, HvGraphicsGraphFormat, HvHandle, HvSystem,
// Windows/HvFontWin, Windows/HvWindow.
#include "HvFont.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "HvWindow.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

// Code pages of the CHAR_SET numbers 0 to 7; 0xFFFF = none.
const uint16_t CHARSET_CODE_PAGES[8] = {0xFFFF, 932, 949, 950, 936, 1252, 32764, 65001};
// Pixels shared out among the cells when no character count is asked for. A 24-pixel cell gets
// 327680 / 576 = 568 slots; from a cell of 128 (exactly 20 slots) upward the minimum below
// decides.
const int MEMORY_CACHE_AREA = 327680;
const int MEMORY_CACHE_MIN_SLOTS = 20;
const int TEXTURE_CACHE_MIN_SLOTS = 10;
// Caps each side of the cache texture even when the device reports a larger maximum.
const int TEXTURE_SIDE_LIMIT = 8192;
// A font name converts into a stack buffer of this many units while this many stay to spare.
const size_t NAME_STACK_UNITS = 512;
const size_t NAME_SPARE_UNITS = 16;
// The largest cell whose rasteriser work buffer, (cell + 4) squared bytes, still has a 32-bit size.
const int CELL_SIZE_MAX = 65528;

// The font types the rasteriser and the caches are made for.
const int FONT_TYPES[] = {HV_FONTTYPE_NORMAL,
                          HV_FONTTYPE_EDGE,
                          HV_FONTTYPE_ANTIALIASING,
                          HV_FONTTYPE_ANTIALIASING_EDGE,
                          HV_FONTTYPE_ANTIALIASING_4X4,
                          HV_FONTTYPE_ANTIALIASING_EDGE_4X4,
                          HV_FONTTYPE_ANTIALIASING_8X8,
                          HV_FONTTYPE_ANTIALIASING_EDGE_8X8,
                          HV_FONTTYPE_ANTIALIASING_16X16,
                          HV_FONTTYPE_ANTIALIASING_EDGE_16X16};

// Compares against the list entry by entry, so a combination of type bits that is not listed is
// refused. Negative types have been replaced by Font_SetupHandle before this test.
bool IsKnownFontType(int type)
{
    for (int known : FONT_TYPES) {
        if (type == known) return true;
    }
    return false;
}

// Returns null when the handle has no record, and callers test for that. The pointer dies with the
// handle, so nothing may be read through it after Handle_Delete.
FONT_HANDLE_RECORD* RecordOf(int handle)
{
    return reinterpret_cast<FONT_HANDLE_RECORD*>(Handle_GetDataNoLock(handle));
}

// The bits per pixel of a memory cache for a font type.
int MemoryCacheBits(int type)
{
    return type == HV_FONTTYPE_NORMAL ? 1 : 8;
}

// Rounds up to a multiple of step for values from 0 up: RoundUp(25, 8) is 32 / 8 * 8 = 32, and 24
// stays 24.
int RoundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// Doubles the texture until enough cells fit; returns the slot count.
int SizeTextureCache(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int cell, int* width, int* height)
{
    int screenWidth = 0, screenHeight = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    // With no character count given, the texture should cover about 85 percent of the screen area.
    // For 640 by 480 the target is 261120 pixels, first reached at 512 by 512. The 64-bit product
    // keeps the multiplication by 85 from overflowing on large screens.
    int64_t target = static_cast<int64_t>(screenWidth) * screenHeight * 85 / 100;
    int maxSize = GraphicsState.Caps.MaxTextureSize > 0 ? GraphicsState.Caps.MaxTextureSize : 2048;
    // An edge font stores glyphs and edges side by side in one texture of twice this width, so its
    // own half may take only half of the device maximum.
    int widthLimit = Font_IsEdgeType(font->FontType) ? maxSize / 2 : maxSize;
    int heightLimit = maxSize;
    if (widthLimit > TEXTURE_SIDE_LIMIT) widthLimit = TEXTURE_SIDE_LIMIT;
    if (heightLimit > TEXTURE_SIDE_LIMIT) heightLimit = TEXTURE_SIDE_LIMIT;
    int w = 8, h = 8, slots = 0;
    for (;;) {
        // Whole cells only: the remainder at the right and bottom stays unused. A 512 by 512
        // texture with 24-pixel cells gives 21 * 21 = 441 slots.
        slots = (w / cell) * (h / cell);
        if (slots >= FONT_CACHE_SLOTS_MAX) {
            slots = FONT_CACHE_SLOTS_MAX;
            break;
        }
        // A requested count is a lower bound, since the sides grow by doubling. For 100 characters
        // in 32-pixel cells, 256 by 256 gives 64 slots, so the width doubles and 128 slots are
        // returned.
        if (param->CacheCharCount > 0) {
            if (slots >= param->CacheCharCount) break;
        } else if (static_cast<int64_t>(w) * h >= target && slots >= TEXTURE_CACHE_MIN_SLOTS) {
            break;
        }
        // Both sides are at their limit, so the slots reached so far must do. The result is 0 when
        // the cell is larger than a side, and SetupTextureCache handles that case.
        if (w >= widthLimit && h >= heightLimit) break;
        // Width doubles first and height follows, so the shape stays square or two to one until
        // one side meets its limit; from then on the other side grows alone.
        if (w >= widthLimit)
            h *= 2;
        else if (h >= heightLimit)
            w *= 2;
        else if (w > h)
            h *= 2;
        else
            w *= 2;
    }
    *width = w;
    *height = h;
    return slots;
}

// Returns -1 only when the image memory cannot be had, which fails the whole font. When the
// texture itself is not possible it clears UseTextureCache and returns 0, which sends
// CreateFontToHandle on to the memory cache.
int SetupTextureCache(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int cell, int onLoader)
{
    int w = 0, h = 0;
    font->CacheCharCount = SizeTextureCache(param, font, cell, &w, &h);
    if (font->CacheCharCount == 0) {
        // A cell wider or taller than the largest texture leaves no slot to draw a glyph into.
        Log_AddTextW(L"テクスチャ文字キャッシュの作成に失敗しました\n");
        font->UseTextureCache = 0;
        return 0;
    }
    // For an edge font this is the width of one half, not of the texture. Slot positions are
    // counted within that half.
    font->CacheWidth = w;
    font->CacheHeight = h;
    font->CacheRows = h / cell;
    int antiAlias = Font_IsAntiAliasType(font->FontType) ? 1 : 0;
    BASEIMAGE& image = font->CacheImage;
    image.ColorData =
        *Graphics_GetPlainTextureColorFormat(antiAlias, antiAlias ? 0 : 1, font->CacheTextureBitDepth == 32 ? 1 : 0, 0);
    // The image has the layout of the texture, with a second half of equal width for the edges.
    image.Width = Font_IsEdgeType(font->FontType) ? w * 2 : w;
    image.Height = h;
    image.Pitch = image.Width * image.ColorData.PixelByte;
    image.MipMapCount = 0;
    image.GraphDataCount = 0;
    image.GraphData = Memory_Alloc(static_cast<size_t>(image.Pitch) * h, HV_HERE);
    if (image.GraphData == nullptr) {
        Log_AddTextW(L"文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
        return -1;
    }
    // Premultiplied colour is scaled by alpha, so a fully transparent pixel has to be black.
    // Without premultiplication the empty pixels keep white as their colour and differ from glyph
    // pixels in alpha.
    if (font->CachePremultiplied)
        BaseImage_FillColor(&image, 0, 0, 0, 0);
    else
        BaseImage_FillColor(&image, 255, 255, 255, 0);
    // Font_CreateCacheTexture returns at once unless this flag is 1, so the first creation has to
    // set it.
    font->CacheTextureLost = 1;
    if (Font_CreateCacheTexture(font, onLoader) == 0) return 0;
    Log_AddTextW(L"テクスチャ文字キャッシュの作成に失敗しました\n");
    font->UseTextureCache = 0;
    return 0;
}

// Lays the slots out as one column of square cells, so CacheRows equals the slot count and
// Font_ResetGlyphCache gives each slot column 0.
int SetupMemoryCache(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int cell)
{
    int bits = MemoryCacheBits(font->FontType);
    int count = param->CacheCharCount;
    if (count <= 0) {
        // The square of the cell is taken in 64 bits because cells may reach CELL_SIZE_MAX, whose
        // square does not fit an int.
        count = static_cast<int>(MEMORY_CACHE_AREA / (static_cast<int64_t>(cell) * cell));
        if (count < MEMORY_CACHE_MIN_SLOTS) count = MEMORY_CACHE_MIN_SLOTS;
    }
    if (count > FONT_CACHE_SLOTS_MAX) count = FONT_CACHE_SLOTS_MAX;
    font->CacheCharCount = count;
    font->CacheWidth = cell;
    font->CacheHeight = count * cell;
    font->CacheRows = count;
    font->CacheMemoryBitDepth = bits;
    // Bytes per line, rounded up to whole bytes. A 24-pixel cell takes (24 + 7) / 8 = 3 bytes at 1
    // bit and (192 + 7) / 8 = 24 bytes at 8 bits.
    font->CacheMemoryPitch = (bits * cell + 7) / 8;
    font->CacheMemory =
        static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(font->CacheMemoryPitch) * font->CacheHeight, HV_HERE));
    if (font->CacheMemory == nullptr) {
        Log_AddTextW(L"フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
        return -1;
    }
    return 0;
}

// Does nothing when there is no texture, and marks both handles as none so that a second call is
// harmless. The edge graph is a part of the main texture and therefore goes first.
void ReleaseCacheTexture(FONT_HANDLE_RECORD* font)
{
    if (font->CacheTexture < 0) return;
    DisposeGraph(font->CacheEdgeTexture, 0);
    DisposeGraph(font->CacheTexture, 0);
    font->CacheEdgeTexture = -1;
    font->CacheTexture = -1;
}

// Runs a queued request. The values are read back in the order in which Font_CreateHandle put
// them: parameter block, handle, name, then the six integers. The two sides must be changed
// together.
void CreateHandleAsync(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    FONT_CREATE_PARAM param;
    int handle = Font_ReadRequestHead(area, &cursor, &param);
    const wchar_t* name = AsyncLoad_GetStringW(area, &cursor);
    int values[6];
    for (int& v : values) v = AsyncLoad_GetInt(area, &cursor);
    // A name without characters becomes null, which Font_SetupHandle takes as no face given. The
    // result goes to Handle_EndPendingAsyncLoad; the handle is not deleted here on failure, unlike
    // in the synchronous path.
    Handle_EndPendingAsyncLoad(handle, Font_SetupHandle(&param, handle, name[0] != 0 ? name : nullptr, values[0],
                                                        values[1], values[2], values[3], values[4], values[5], 1));
}

// Values that callers set on a finished font. Font_SetupHandle resets them, so RecreateHandle has
// to carry them across.
struct REMEMBERED_SPACING {
    int CharSpacing;
    int LineSpacingSet;
    int LineSpacing;
    int CharCodeFormat;
};

// Does nothing when the font could not be made again and has no record. LineSpacing is written
// only with its flag, so a font that never had one keeps the state from set-up.
void ApplySpacing(int handle, const REMEMBERED_SPACING& spacing)
{
    FONT_HANDLE_RECORD* font = RecordOf(handle);
    if (font == nullptr) return;
    font->CharSpacing = spacing.CharSpacing;
    if (spacing.LineSpacingSet) {
        font->LineSpacingSet = 1;
        font->LineSpacing = spacing.LineSpacing;
    }
    font->CharCodeFormat = spacing.CharCodeFormat;
}

// Re-makes one font in place under its handle value.
void RecreateHandle(int handle)
{
    FONT_HANDLE_RECORD* font = RecordOf(handle);
    if (font == nullptr) return;
    // Everything needed later is copied out first, because Handle_Delete ends the record and frees
    // its blocks.
    REMEMBERED_SPACING spacing = {font->CharSpacing, font->LineSpacingSet, font->LineSpacing, font->CharCodeFormat};
    int edgeSize = font->EdgeSize;
    FONT_CREATE_PARAM param;
    // Takes the creation settings as they are now, so changes made since the font was first
    // created take effect here.
    Font_InitCreateParam(&param);
    if (font->IsFontDataFile) {
        // The font's own data block is freed with the handle, so the image has to survive in a
        // copy. If the copy cannot be allocated, the old font is left as it was.
        void* copy = Memory_Alloc(static_cast<size_t>(font->FontDataSize), HV_HERE);
        if (copy == nullptr) {
            Log_AddTextW(L"フォントファイルイメージを一時的に保存するメモリ領域の確保に失敗しました\n");
            return;
        }
        int size = font->FontDataSize;
        memcpy(copy, font->FontDataBlock, static_cast<size_t>(size));
        Handle_Delete(handle);
        Font_CreateFromDataImageHandle(&param, copy, size, edgeSize, handle, 0);
        Memory_Free(copy);
    } else {
        wchar_t name[FONT_NAME_UNITS];
        String_CopyBoundedW(name, sizeof(name), font->FontName);
        int size = font->Settings.Size, thickness = font->Settings.Thickness, type = font->FontType;
        int charSet = font->Settings.CharSet, italic = font->Settings.Italic;
        // Deletion comes before creation so that the handle value is free to be asked for again.
        // If creation then fails, the font is gone.
        Handle_Delete(handle);
        Font_CreateHandle(&param, name[0] != 0 ? name : nullptr, size, thickness, type, charSet, edgeSize, italic,
                          handle, 0);
    }
    ApplySpacing(handle, spacing);
}

} // namespace

// The module's shared state. CreateSettings is the template copied for each creation, so the
// setters below that write to it leave existing fonts unchanged until these are re-created.
FONT_MODULE_STATE FontModule;

// Gives the caller a snapshot. An asynchronous creation puts this copy into its request, so later
// setter calls do not change the CreateSettings values of a font already queued.
void Font_InitCreateParam(FONT_CREATE_PARAM* param)
{
    *param = FontModule.CreateSettings;
}

int SetFontUseTextureCache(int flag)
{
    // The setting is stored inverted, so a zeroed settings block means that texture caches are
    // allowed.
    FontModule.CreateSettings.NoTextureCache = flag == 0 ? 1 : 0;
    return 0;
}

int SetFontTextureCacheFlag(int flag)
{
    return SetFontUseTextureCache(flag);
}

// Only 16 selects the 16-bit cache; any other value asks for 32 bits, which CreateFontToHandle
// grants to anti-aliased fonts with a texture cache.
int SetFontCacheTextureBitDepth(int depth)
{
    FontModule.CreateSettings.TextureCache16Bit = depth == 16 ? 1 : 0;
    return 0;
}

// Zero or a negative count leaves the sizing to the cache set-up, by screen area for textures and
// by MEMORY_CACHE_AREA for memory. Counts above FONT_CACHE_SLOTS_MAX are cut there.
int SetFontCacheCharCount(int count)
{
    FontModule.CreateSettings.CacheCharCount = count;
    return 0;
}

int SetFontCachePremultipliedAlpha(int flag)
{
    FontModule.CreateSettings.PremultipliedAlpha = flag != 0 ? 1 : 0;
    return 0;
}

int SetFontSizeAdjustFlag(int flag)
{
    FontModule.CreateSettings.NoSizeAdjust = flag == 0 ? 1 : 0;
    return 0;
}

// Unlike the CreateSettings values this is read while the font is set up, so it also affects
// requests already queued but not yet run.
int SetFontForceAntiAlias(int flag)
{
    FontModule.ForceAntiAlias = flag;
    return 0;
}

int SetFontRenderParts(int parts)
{
    FontModule.RenderParts = parts;
    return 0;
}

// ---------------------------------------------------------------------------
// Handle blocks.

void Font_InitHandleBlock(HANDLE_HEADER* block)
{
    FONT_HANDLE_RECORD* font = reinterpret_cast<FONT_HANDLE_RECORD*>(block);
    // Points into the same block, so the record must not be moved or copied bytewise to another
    // address.
    font->PlatformData = &font->Platform;
    // Graph handles count as present from 0 up, so a zeroed field would look like a real graph.
    // With -1 a handle deleted before its set-up disposes of no graph.
    for (int& screen : font->QuadScreens) screen = -1;
    font->CacheTexture = -1;
    font->CacheEdgeTexture = -1;
}

// Also runs for fonts whose creation stopped half way, so each step has to cope with parts that
// were never made.
int Font_TerminateHandleBlock(HANDLE_HEADER* block)
{
    FONT_HANDLE_RECORD* font = reinterpret_cast<FONT_HANDLE_RECORD*>(block);
    Font_Platform_ReleaseHandle(font);
    Memory_Free(font->CacheMemory);
    font->CacheMemory = nullptr;
    Memory_Free(font->WorkBuffer);
    font->WorkBuffer = nullptr;
    for (int& screen : font->QuadScreens) {
        if (screen < 0) continue;
        DisposeGraph(screen, 0);
        screen = -1;
    }
    ReleaseCacheTexture(font);
    Memory_Free(font->CacheImage.GraphData);
    font->CacheImage.GraphData = nullptr;
    // With a font data file the kerning pairs are not a block of their own to free; the pointer is
    // just cleared.
    if (!font->IsFontDataFile) Memory_Free(font->KerningPairs);
    font->KerningPairs = nullptr;
    Memory_Free(font->FontDataBlock);
    font->FontDataBlock = nullptr;
    // The threshold must match Font_MakeEdgeBrush, which creates a brush only for edges above 4.
    if (font->EdgeSize > 4) BaseImage_Free(&font->EdgeBrush);
    // The caller's integer must still exist at this point, or be detached earlier by passing null
    // to SetFontHandleDeleteFlag.
    if (font->DeleteFlagPointer != nullptr) *font->DeleteFlagPointer = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Cache set-up.

int Font_MakeEdgeBrush(FONT_HANDLE_RECORD* font)
{
    // Edges up to 4 get no brush. For an edge of 6 the brush is 13 by 13 pixels, with a circle of
    // radius 6 around pixel (6, 6).
    int e = font->EdgeSize;
    if (e <= 4) return 0;
    BASEIMAGE& brush = font->EdgeBrush;
    if (BaseImage_CreatePal8(2 * e + 1, 2 * e + 1, &brush, 0) < 0) return -1;
    memset(brush.ColorData.Palette, 0, sizeof(brush.ColorData.Palette));
    brush.ColorData.Palette[1] = 0x00FFFFFF;
    BaseImage_FillColor(&brush, 0, 0, 0, 0);
    BaseImage_DrawCircle(&brush, e, e, e, 255, 255, 255, 0, 1);
    return 0;
}

// Pads the measured height and cell size, chooses the cache and allocates the work buffer. It
// writes the padded sizes back into Settings, so a second run on the same record would add the
// edge margin again. On failure it returns -1 and leaves earlier allocations to
// Font_TerminateHandleBlock.
int CreateFontToHandle(const FONT_CREATE_PARAM* param, FONT_HANDLE_RECORD* font, int onLoader)
{
    // Other bit patterns would pair a raster level with a cache depth that does not belong to it.
    if (!IsKnownFontType(font->FontType)) {
        Log_AddFormatW(L"対応していないフォントタイプです( 0x%x )\n", static_cast<unsigned>(font->FontType));
        return -1;
    }
    FONT_SETTINGS_BLOCK& s = font->Settings;
    // The edge extends on both sides of a glyph. With a cell of 21 and an edge of 2, 21 + 4 = 25
    // rounds up to 32, and a height of 21 becomes 26.
    int margin = Font_IsEdgeType(font->FontType) ? 2 * font->EdgeSize : 0;
    int height = RoundUp(s.Height + margin, 2);
    int cell = RoundUp(s.CellSize + margin, 8);
    // Cells are square, so the side must also hold the full line height.
    if (cell < height) cell = height;
    // The metrics of a font data file come from outside: a cell of nothing, or one past 16 bits, sizes no cache.
    if (cell <= 0 || cell > CELL_SIZE_MAX) {
        Log_AddTextW(L"フォントの文字キャッシュのセルの大きさが不正です\n");
        return -1;
    }
    // Neither cast loses bits: the cell was checked against CELL_SIZE_MAX and the height is not
    // larger than the cell.
    s.Height = static_cast<uint16_t>(height);
    s.CellSize = static_cast<uint16_t>(cell);
    font->UseTextureCache = Graphics_HardwarePathUsable() && param->NoTextureCache == 0 ? 1 : 0;
    font->CacheTextureBitDepth =
        font->UseTextureCache && Font_IsAntiAliasType(font->FontType) && param->TextureCache16Bit == 0 ? 32 : 16;
    font->CachePremultiplied = static_cast<uint32_t>(param->PremultipliedAlpha);
    font->CacheDirty = 0;
    memset(font->CacheDirtyRect, 0, sizeof(font->CacheDirtyRect));
    if (font->UseTextureCache && SetupTextureCache(param, font, cell, onLoader) < 0) return -1;
    // This is a second test and not an else, because SetupTextureCache clears the flag when it
    // gives up on a texture.
    if (!font->UseTextureCache && SetupMemoryCache(param, font, cell) < 0) return -1;
    // Four pixels more than the cell in each direction: a cell of 32 needs 36 * 36 = 1296 bytes.
    // At CELL_SIZE_MAX the product is 4294443024, just below the 32-bit limit.
    font->WorkBufferSize = static_cast<uint32_t>(cell + 4) * static_cast<uint32_t>(cell + 4);
    font->WorkBuffer = static_cast<uint8_t*>(Memory_Alloc(font->WorkBufferSize, HV_HERE));
    if (font->WorkBuffer == nullptr) {
        Log_AddTextW(L"フォントの作業用バッファの作成に失敗しました\n");
        return -1;
    }
    if (Font_Platform_CreateRasterSurface(param, font, onLoader) < 0) return -1;
    Font_ResetGlyphCache(font);
    return 0;
}

// Forgets the cached glyphs and numbers the slots anew. It depends on CacheCharCount and
// CacheRows, so the cache must be sized before the call. The pixels in the cache are not touched.
int Font_ResetGlyphCache(FONT_HANDLE_RECORD* font)
{
    memset(font->GlyphIndex, 0, sizeof(font->GlyphIndex));
    memset(font->GlyphCache, 0, sizeof(font->GlyphCache));
    memset(font->ExtraGlyphs, 0, sizeof(font->ExtraGlyphs));
    font->ExtraGlyphCount = 0;
    // A cache with slots has at least one row: a cell larger than the cache gives no slots.
    for (int i = 0; i < font->CacheCharCount; i++) {
        // Slots run down a column before moving to the next one. With 21 rows, slot 25 is in
        // column 25 / 21 = 1, row 25 % 21 = 4.
        font->GlyphCache[i].Slot = i;
        font->GlyphCache[i].SlotColumn = i / font->CacheRows;
        font->GlyphCache[i].SlotRow = i % font->CacheRows;
    }
    // An end mark one past the last slot, so GlyphCache needs room for one element more than the
    // largest slot count.
    font->GlyphCache[font->CacheCharCount].Slot = -1;
    font->CacheNextSlot = 0;
    return 0;
}

// Makes the cache texture, or makes it again after a loss; returns 0 without work when
// CacheTextureLost is not 1. The flag is cleared before the attempt, so a failed creation is not
// repeated until something sets it again.
int Font_CreateCacheTexture(FONT_HANDLE_RECORD* font, int onLoader)
{
    if (font->CacheTextureLost != 1) return 0;
    font->CacheTextureLost = 0;
    ReleaseCacheTexture(font);
    GRAPH_SETUP_PARAM setup = {};
    if (Font_IsAntiAliasType(font->FontType)) {
        Graphics_InitGraphSetupParams(&setup, static_cast<int>(font->CacheTextureBitDepth), 1, 0);
    } else {
        Graphics_InitGraphSetupParams(&setup, 16, 0, 1);
    }
    // A plain texture refilled from the cache image, never drawn into.
    setup.ManagedTexture = 1;
    setup.NoPaletteTexture = 1;
    // The auxiliary flag is a global setting for graph creation. It is switched off for the cache
    // texture and put back before the failure return below, so the caller's setting survives both
    // outcomes.
    int aux = GetGraphCreateAuxFlag();
    SetGraphCreateAuxFlag(0);
    bool edge = Font_IsEdgeType(font->FontType);
    int width = edge ? font->CacheWidth * 2 : font->CacheWidth;
    font->CacheTexture = Graphics_CreateEmptyGraph(&setup, width, font->CacheHeight, 0, 0, 0, 0, onLoader);
    font->CacheEdgeTexture = -1;
    if (edge && font->CacheTexture >= 0) {
        float w = static_cast<float>(font->CacheWidth), h = static_cast<float>(font->CacheHeight);
        // The edge graph is the right half of the same texture. With a CacheWidth of 512 the
        // texture is 1024 wide and the edges begin at x = 512.
        font->CacheEdgeTexture = Graphics_CreateSubGraphHandle(0, font->CacheWidth, w, 0, 0.0f, font->CacheWidth, w,
                                                               font->CacheHeight, h, font->CacheTexture, onLoader);
    }
    SetGraphCreateAuxFlag(aux);
    if (font->CacheTexture < 0) return -1;
    // Hands over the address of a field in the record, which lets the loss of the texture be
    // noticed by the test at the top of this function.
    SetGraphDeletedFlagPointer(font->CacheTexture, &font->CacheTextureLost);
    int tw = width, th = font->CacheHeight;
    // The texture may be larger than requested, so the reciprocals used to scale pixel positions
    // come from the queried size and not from the cache size.
    QueryGraphTextureSize(font->CacheTexture, &tw, &th);
    font->CacheTextureWidth = tw;
    font->CacheTextureHeight = th;
    font->CacheTextureInvWidth = 1.0f / static_cast<float>(tw);
    font->CacheTextureInvHeight = 1.0f / static_cast<float>(th);
    Font_ResetGlyphCache(font);
    return 0;
}

// ---------------------------------------------------------------------------
// Creation.

int Font_ReadRequestHead(const uint8_t* area, int* cursor, FONT_CREATE_PARAM* param)
{
    size_t size = 0;
    // The stored block size is fetched but not compared, so the writer must have put a whole
    // FONT_CREATE_PARAM first. The cursor is left behind the handle, ready for the rest of the
    // request.
    memcpy(param, AsyncLoad_GetBlock(area, cursor, &size), sizeof(*param));
    return AsyncLoad_GetInt(area, cursor);
}

int Font_CreateHandle(const FONT_CREATE_PARAM* param, const wchar_t* name, int size, int thickness, int type,
                      int charSet, int edgeSize, int italic, int wanted, int async)
{
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_FONT, 0, wanted);
    if (handle < 0) return -1;
    if (async) {
        // The order is a contract with CreateHandleAsync, which passes the six values on by index.
        const int values[6] = {size, thickness, type, charSet, edgeSize, italic};
        int queued = Handle_QueueAsyncRequest(handle, CreateHandleAsync, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutBlock(area, cursor, param, sizeof(*param));
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutStringW(area, cursor, name != nullptr ? name : L"");
            for (int v : values) AsyncLoad_PutInt(area, cursor, v);
        });
        // The handle is returned while the font is still to be loaded; a later failure is reported
        // through the handle's load result and not from here.
        if (queued == 0) return handle;
        Handle_Delete(handle);
        return -1;
    }
    // Deleting the handle runs Font_TerminateHandleBlock, which frees whatever set-up had already
    // allocated.
    if (Font_SetupHandle(param, handle, name, size, thickness, type, charSet, edgeSize, italic, 0) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

int Font_SetupHandle(const FONT_CREATE_PARAM* param, int handle, const wchar_t* name, int size, int thickness, int type,
                     int charSet, int edgeSize, int italic, int onLoader)
{
    // Negative arguments ask for defaults: size 16, thickness 6, edge 1, and a type that depends
    // on the anti-alias setting.
    if (type < 0) type = FontModule.ForceAntiAlias ? HV_FONTTYPE_ANTIALIASING : HV_FONTTYPE_NORMAL;
    if (size < 0) size = 16;
    if (thickness < 0) thickness = 6;
    if (edgeSize < 0) edgeSize = 1;
    // A character set outside 0 to 7 is replaced by the library's current one and has no code page
    // of its own. The range test also guards the table index.
    int charSetNotGiven = charSet < 0 || charSet > 7 ? 1 : 0;
    uint16_t codePage = 0xFFFF;
    if (charSetNotGiven)
        charSet = CharCode_GetCharSet();
    else
        codePage = CHARSET_CODE_PAGES[charSet];
    if (!Font_IsEdgeType(type)) edgeSize = 0;
    if (FontModule.ForceAntiAlias) {
        // Forcing replaces the oversampled types too: HV_FONTTYPE_ANTIALIASING_EDGE_8X8 becomes
        // HV_FONTTYPE_ANTIALIASING_EDGE. Edged stays edged, so the edge size settled above remains
        // right.
        type = Font_IsEdgeType(type) ? HV_FONTTYPE_ANTIALIASING_EDGE : HV_FONTTYPE_ANTIALIASING;
    }
    FONT_HANDLE_RECORD* font = RecordOf(handle);
    if (font == nullptr) return -1;
    // Comes after the forced type on purpose of order: on an 8-bit screen anti-aliasing is dropped
    // even when it is forced.
    if (GetScreenBitDepth() == 8 && Font_IsAntiAliasType(type)) {
        type = Font_IsEdgeType(type) ? HV_FONTTYPE_EDGE : HV_FONTTYPE_NORMAL;
    }
    font->Settings.Size = static_cast<uint16_t>(size);
    font->Settings.Thickness = static_cast<uint16_t>(thickness);
    font->Settings.Italic = static_cast<uint8_t>(italic);
    font->Settings.CharSet = static_cast<uint16_t>(charSet);
    font->Settings.CharSetCodePage = codePage;
    font->FontType = type;
    font->EdgeSize = edgeSize;
    font->CharSpacing = 0;
    font->LineSpacingSet = 0;
    font->LineSpacing = 0;
    font->CharCodeFormat = -1;
    font->DeleteFlagPointer = nullptr;
    font->IsFontDataFile = 0;
    if (name != nullptr)
        String_CopyBoundedW(font->FontName, sizeof(font->FontName), name);
    else
        font->FontName[0] = 0;
    // Needs EdgeSize, and the platform font below needs the settings and the name, so both calls
    // follow the assignments.
    if (Font_MakeEdgeBrush(font) < 0) return -1;
    if (Font_Platform_CreateGdiFont(param, font, charSetNotGiven) != 0) return -1;
    CharCode_ConvertString(font->FontName, -1, CharCode_GetWCharCode(), font->FontNameNarrow,
                           sizeof(font->FontNameNarrow), CharCode_GetCharCode());
    if (CreateFontToHandle(param, font, onLoader) < 0) {
        Font_Platform_ReleaseGdiFont(font);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Manager.

int Font_InitializeManager()
{
    FONT_MODULE_STATE& m = FontModule;
    if (m.FontSystemInitialized == 1) return -1;
    m.FontSystemInitialized = 1;
    // The type must be registered before Font_ResetAllHandles below, which creates the default
    // font's handle.
    Handle_RegisterType(HANDLE_TYPE_FONT, sizeof(FONT_HANDLE_RECORD), FONT_HANDLE_MAX, Font_InitHandleBlock,
                        Font_TerminateHandleBlock, Font_DumpHandleBlock, L"Font");
    // U+3000, the full-width space, is converted once into the current wide code and kept in that
    // form.
    const wchar_t ideographic[2] = {0x3000, 0};
    uint16_t converted[4] = {};
    CharCode_ConvertString(ideographic, -1, CHAR_CODE_UTF16LE, converted, sizeof(converted), CharCode_GetWCharCode());
    m.IdeographicSpace = converted[0];
    // Font_ResetAllHandles reads these defaults when no default font exists yet, so they have to
    // be in place first.
    Font_ApplyDefaultSettings();
    Font_BuildTables();
    Font_ResetAllHandles(0);
    return Font_Platform_Initialize() == 0 ? 0 : -1;
}

int Font_ReinitializeAll()
{
    return Font_ResetAllHandles(0);
}

// Deletes the fonts and, unless terminating, makes the default font again with the look it had.
// Other fonts are not restored; Font_RecreateAllHandles is the call that keeps them.
int Font_ResetAllHandles(int terminating)
{
    Log_AddTextW(L"フォントの初期化を行います\n");
    Log_IndentIncrease();
    FONT_DEFAULT_STATE& d = FontModule.Default;
    FONT_HANDLE_RECORD* old = d.DefaultFontHandle > 0 ? RecordOf(d.DefaultFontHandle) : nullptr;
    wchar_t name[FONT_NAME_UNITS];
    // The values are copied into locals because the old record disappears in Handle_DeleteAll.
    String_CopyBoundedW(name, sizeof(name), old != nullptr ? old->FontName : d.DefaultFontName);
    int size = old != nullptr ? old->Settings.Size : d.DefaultFontSize;
    int thickness = old != nullptr ? old->Settings.Thickness : d.DefaultFontThickness;
    int charSet = old != nullptr ? old->Settings.CharSet : d.DefaultFontCharSet;
    int italic = old != nullptr ? old->Settings.Italic : d.DefaultFontItalic;
    int edgeSize = old != nullptr ? old->EdgeSize : d.DefaultFontEdgeSize;
    int type = old != nullptr ? old->FontType : d.DefaultFontType;
    Handle_DeleteAll(HANDLE_TYPE_FONT, nullptr);
    if (!terminating) {
        FONT_CREATE_PARAM param;
        Font_InitCreateParam(&param);
        d.DefaultFontHandle = Font_CreateHandle(&param, name[0] != 0 ? name : nullptr, size, thickness, type, charSet,
                                                Font_IsEdgeType(type) ? edgeSize : -1, italic, -1, 0);
        // The variable holding the default handle serves as its own delete flag. It lives in
        // FontModule, so the address outlasts the font.
        if (d.DefaultFontHandle > 0) Handle_SetDeleteFlagPointer(d.DefaultFontHandle, &d.DefaultFontHandle);
    }
    Log_IndentDecrease();
    Log_AddTextW(L"フォントの初期化は正常に終了しました\n");
    return 0;
}

int Font_RecreateAllHandles()
{
    HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_FONT];
    if (!type.Registered) return -1;
    // The bounds are copied because each pass deletes and creates a handle, which can move them. A
    // font returns under its old handle value.
    int lowest = type.LowestUsed, highest = type.HighestUsed;
    for (int index = lowest; index <= highest && index < type.MaxCount; index++) {
        HANDLE_HEADER* block = type.Slots[index];
        if (block == nullptr) continue;
        RecreateHandle(block->Handle);
    }
    return 0;
}

int Font_TerminateManager()
{
    FONT_MODULE_STATE& m = FontModule;
    if (m.FontSystemInitialized != 1) return -1;
    // Fonts go first, while the type is still registered and its terminate function can be called.
    Font_ResetAllHandles(1);
    Handle_UnregisterType(HANDLE_TYPE_FONT);
    Font_ReleaseFallback();
    if (Font_Platform_Terminate() != 0) return -1;
    // Cleared only after the platform part has ended; until then Font_InitializeManager refuses to
    // start again.
    m.FontSystemInitialized = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Public creation and handle functions.

int CreateFontHandleW(const wchar_t* name, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                      int wanted)
{
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    return Font_CreateHandle(&param, name, size, thickness, type, charSet, edgeSize, italic, wanted,
                             System_GetAsyncLoadFlag());
}

int CreateFontHandleLen(const char* name, size_t length, int size, int thickness, int type, int charSet, int edgeSize,
                        int italic, int wanted)
{
    if (name == nullptr) return CreateFontHandleW(nullptr, size, thickness, type, charSet, edgeSize, italic, wanted);
    wchar_t stack[NAME_STACK_UNITS];
    wchar_t* heap = nullptr;
    // A stack buffer without 16 units to spare gives way to a heap block of the name's own size.
    int stackUnits = length + NAME_SPARE_UNITS <= NAME_STACK_UNITS ? static_cast<int>(NAME_STACK_UNITS) : 0;
    // A name of 496 units still uses the stack, as 496 + 16 = 512; one of 497 passes a capacity of
    // 0 and takes the heap. The heap pointer stays null when the stack was enough, and that
    // decides which buffer is used below.
    if (Font_ConvertToWide(name, static_cast<int>(length), CharCode_GetCharCode(), stack, stackUnits, &heap) < 0) {
        return -1;
    }
    int result =
        CreateFontHandleW(heap != nullptr ? heap : stack, size, thickness, type, charSet, edgeSize, italic, wanted);
    Memory_Free(heap);
    return result;
}

int CreateFontHandle(const char* name, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                     int wanted)
{
    if (name == nullptr) return CreateFontHandleW(nullptr, size, thickness, type, charSet, edgeSize, italic, wanted);
    // Names already in the wide code need no conversion.
    if (CharCode_GetCharCode() == CharCode_GetWCharCode()) {
        return CreateFontHandleW(reinterpret_cast<const wchar_t*>(name), size, thickness, type, charSet, edgeSize,
                                 italic, wanted);
    }
    return CreateFontHandleLen(name, static_cast<size_t>(CharCode_StrLength(CharCode_GetCharCode(), name)), size,
                               thickness, type, charSet, edgeSize, italic, wanted);
}

// 0, or -1 when the handle is not valid; like the graph deleters it deletes a handle of any kind.
int DeleteFontHandle(int handle)
{
    // The default font is addressed by a placeholder value, which must become the real handle
    // before Handle_Delete sees it.
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    return Handle_Delete(handle);
}

int IsFontHandleValid(int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return 0;
    // A font whose loading failed can still have a record, so finding one is not enough.
    return font->Header.LoadResult < 0 ? 0 : 1;
}

// Returns -1 for an invalid handle. A 0 can also mean that a texture was wanted but could not be
// made and the font fell back to memory.
int CheckFontHandleTextureCache(int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    return font != nullptr ? font->UseTextureCache : -1;
}

int QueryFontHandleTextureCache(int handle)
{
    return CheckFontHandleTextureCache(handle);
}

// Returns 0 for an invalid handle as well, unlike the setters below.
int ResetFontHandleGlyphCache(int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font != nullptr) Font_ResetGlyphCache(font);
    return 0;
}

int SetFontHandleCharSpacing(int spacing, int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    font->CharSpacing = spacing;
    return 0;
}

int SetFontHandleLineSpacing(int spacing, int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    // The separate flag tells a line spacing set to 0 apart from one never set.
    font->LineSpacingSet = 1;
    font->LineSpacing = spacing;
    return 0;
}

int SetFontHandleCharCodeFormat(int code, int handle)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    font->CharCodeFormat = code;
    return 0;
}

int SetDefaultFontCharCodeFormat(int code)
{
    return SetFontHandleCharCodeFormat(code, FONT_DEFAULT_HANDLE);
}

// Keeps the address until the font ends, when Font_TerminateHandleBlock writes 1 to it. The flag
// is zeroed at once, and passing null detaches an earlier one.
int SetFontHandleDeleteFlag(int handle, int* flag)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) return -1;
    font->DeleteFlagPointer = flag;
    if (flag != nullptr) *flag = 0;
    return 0;
}

} // namespace Harvo

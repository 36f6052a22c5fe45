// The glyph cache and its rasteriser: cached pixels compared with the glyph
// GDI draws for the same font, the level scales, supersampled reduction, the
// edge kernel, raster glyphs cut to their slot, the ring of slots, and glyphs
// copied out of a memory cache.
#include "HvFontTestSupport.h"

#include "HvMemImg.h"

using namespace Harvo;
using HarvoTest::FontRecord;
using HarvoTest::GDI_GLYPH;
using HarvoTest::Put16;
using HarvoTest::Put32;
using HarvoTest::ReferenceGlyph;
using HarvoTest::StartedFontLibrary;

namespace {

const wchar_t FACE[] = L"Tahoma";

class GlyphCache : public StartedFontLibrary {
protected:
    void SetUp() override
    {
        StartedFontLibrary::SetUp();
        SetFontSizeAdjustFlag(0);
    }

    // Caches one character and returns its entry.
    const FONT_GLYPH_ENTRY* Cache(FONT_HANDLE_RECORD* font, wchar_t character)
    {
        FONT_HANDLE_RECORD* user = nullptr;
        int ox = 0, oy = 0;
        return Font_LookupGlyph(font, character, 0, &user, &ox, &oy, 0);
    }

    // A font of the type and edge size with 'A' cached in it: the entry, or null when either is missing.
    FONT_GLYPH_ENTRY* FontWithA(int type, int edgeSize, int* handle, FONT_HANDLE_RECORD** font)
    {
        *handle = CreateFontHandleW(FACE, 16, 6, type, 0, edgeSize, 0, -1);
        *font = FontRecord(*handle);
        return *font == nullptr ? nullptr : const_cast<FONT_GLYPH_ENTRY*>(Cache(*font, L'A'));
    }
};

uint32_t TexturePixel(const FONT_HANDLE_RECORD* font, int x, int y)
{
    const BASEIMAGE& image = font->CacheImage;
    const uint8_t* p = static_cast<const uint8_t*>(image.GraphData) + y * image.Pitch + x * image.ColorData.PixelByte;
    return image.ColorData.PixelByte == 2 ? *reinterpret_cast<const uint16_t*>(p)
                                          : *reinterpret_cast<const uint32_t*>(p);
}

int MemoryBit(const FONT_HANDLE_RECORD* font, int x, int y)
{
    const uint8_t* row = font->CacheMemory + y * font->CacheMemoryPitch;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// A Windows 2.0 raster font (.fnt) of the characters A to F, each a
// checkerboard GLYPH_WIDTH wide and GLYPH_HEIGHT high, whose header calls its
// widest character 1 pixel wide: its cell is 8 and every glyph 40. Wine gives
// bitmap fonts outlines too, but none for a glyph it cannot load, so the space
// is left out and the default glyph points past the file: the font is then a
// raster font to the library, as every bitmap font is on Windows.
const wchar_t RASTER_FACE[] = L"HvRasterWide";
const int GLYPH_WIDTH = 40, GLYPH_HEIGHT = 6;

std::vector<uint8_t> WideRasterFont()
{
    const int first = 'A', count = 6, columns = (GLYPH_WIDTH + 7) / 8, glyphBytes = columns * GLYPH_HEIGHT;
    const size_t table = 118, bits = table + 4 * (count + 1), face = bits + static_cast<size_t>(glyphBytes) * count;
    const char name[] = "HvRasterWide";
    std::vector<uint8_t> file(face + sizeof(name), 0);
    Put16(file, 0, 0x200);
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    Put16(file, 68, 10);               // points
    Put16(file, 70, 96);               // vertical and horizontal resolution
    Put16(file, 72, 96);
    Put16(file, 74, GLYPH_HEIGHT - 2); // ascent
    Put16(file, 83, 400);              // weight
    Put16(file, 88, GLYPH_HEIGHT);
    file[90] = 0x20;                   // variable pitch, swiss
    Put16(file, 91, 1);                // average and widest character
    Put16(file, 93, 1);
    file[95] = first;
    file[96] = first + count - 1;
    file[97] = count;                  // the default glyph: the end entry, which points past the file
    Put16(file, 99, columns);
    Put32(file, 105, static_cast<uint32_t>(face));
    Put32(file, 113, static_cast<uint32_t>(bits));
    for (int i = 0; i < count; i++) {
        Put16(file, table + 4 * i, GLYPH_WIDTH);
        Put16(file, table + 4 * i + 2, static_cast<uint32_t>(bits + static_cast<size_t>(glyphBytes) * i));
    }
    Put16(file, table + 4 * count, GLYPH_WIDTH);
    Put16(file, table + 4 * count + 2, 0xFFFF);
    // Columns of 8 pixels, top to bottom: pixel (x, y) is set where x + y is odd.
    for (int i = 0; i < glyphBytes * count; i++) file[bits + i] = (i % GLYPH_HEIGHT) % 2 ? 0xAA : 0x55;
    memcpy(&file[face], name, sizeof(name));
    return file;
}

bool RasterPixelSet(int x, int y)
{
    return (x + y) % 2 == 1;
}

TEST_F(GlyphCache, PlainTextureGlyphsAreTheGdiBitmapInOpaqueWhite)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, HarvoTest::NO_TEXTURE_CACHE);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->UseTextureCache, 1);
    const FONT_GLYPH_ENTRY* glyph = Cache(font, L'A');
    ASSERT_NE(glyph, nullptr);
    GDI_GLYPH want = ReferenceGlyph(FACE, 16, 6, L'A', GGO_BITMAP);
    ASSERT_GT(want.Width, 0);
    EXPECT_EQ(glyph->Width, want.Width);
    EXPECT_EQ(glyph->Height, want.Height);
    EXPECT_EQ(glyph->DrawOffsetX, want.OriginX);
    EXPECT_EQ(glyph->DrawOffsetY, want.Top);
    EXPECT_EQ(glyph->Advance, want.Advance);
    const COLOR_FORMAT_DESC& f = font->CacheImage.ColorData;
    uint32_t white = f.RedMask | f.GreenMask | f.BlueMask;
    int cell = font->Settings.CellSize;
    int left = glyph->SlotColumn * cell + 1, top = glyph->SlotRow * cell + 1;
    int mismatches = 0;
    for (int y = 0; y < want.Height; y++) {
        for (int x = 0; x < want.Width; x++) {
            uint32_t expected = want.At(x, y) ? white | f.AlphaMask : white;
            mismatches += TexturePixel(font, left + x, top + y) != expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(TexturePixel(font, left - 1, top - 1), white);
}

TEST_F(GlyphCache, GreyTextureGlyphsKeepTheGdiLevelsInTheirAlpha)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, HarvoTest::NO_TEXTURE_CACHE);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_ANTIALIASING, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    ASSERT_EQ(font->UseTextureCache, 1);
    ASSERT_EQ(font->CacheTextureBitDepth, 32u);
    const FONT_GLYPH_ENTRY* glyph = Cache(font, L'g');
    ASSERT_NE(glyph, nullptr);
    GDI_GLYPH want = ReferenceGlyph(FACE, 16, 6, L'g', GGO_GRAY8_BITMAP);
    ASSERT_EQ(glyph->Width, want.Width);
    ASSERT_EQ(glyph->Height, want.Height);
    int cell = font->Settings.CellSize;
    int left = glyph->SlotColumn * cell + 1, top = glyph->SlotRow * cell + 1;
    int mismatches = 0, partial = 0;
    for (int y = 0; y < want.Height; y++) {
        for (int x = 0; x < want.Width; x++) {
            int v = want.At(x, y);
            uint32_t alpha = v == 0 ? 0 : static_cast<uint32_t>(v - 1) << 2;
            partial += v > 0 && v < 64;
            mismatches += TexturePixel(font, left + x, top + y) != (0x00FFFFFFu | alpha << 24);
        }
    }
    EXPECT_GT(partial, 0);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(GlyphCache, MemoryCachesHoldOneBitAndSupersampledLevels)
{
    SetFontUseTextureCache(0);
    int plain = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    int sampled = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_ANTIALIASING_4X4, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(plain);
    ASSERT_EQ(font->UseTextureCache, 0);
    EXPECT_EQ(font->CacheMemoryBitDepth, 1);
    int cell = font->Settings.CellSize;
    int slots = 327680 / (cell * cell);
    EXPECT_EQ(font->CacheCharCount, slots < 20 ? 20 : slots > 2024 ? 2024 : slots);
    const FONT_GLYPH_ENTRY* glyph = Cache(font, L'W');
    GDI_GLYPH want = ReferenceGlyph(FACE, 16, 6, L'W', GGO_BITMAP);
    ASSERT_EQ(glyph->Width, want.Width);
    int mismatches = 0;
    for (int y = 0; y < want.Height; y++) {
        for (int x = 0; x < want.Width; x++)
            mismatches += MemoryBit(font, x, glyph->SlotRow * cell + y) != want.At(x, y);
    }
    EXPECT_EQ(mismatches, 0);

    FONT_HANDLE_RECORD* big = FontRecord(sampled);
    ASSERT_EQ(big->UseTextureCache, 0);
    const FONT_GLYPH_ENTRY* level = Cache(big, L'W');
    GDI_GLYPH source = ReferenceGlyph(FACE, 64, 6, L'W', GGO_BITMAP);
    int phase = ((source.Top % 4) + 4) % 4;
    ASSERT_EQ(level->DrawOffsetY, (source.Top - phase) / 4);
    ASSERT_EQ(level->Height, (source.Height + phase + 3) / 4);
    int bigCell = big->Settings.CellSize;
    mismatches = 0;
    int covered = 0;
    for (int y = 0; y < level->Height; y++) {
        for (int x = 0; x < level->Width; x++) {
            int count = 0;
            for (int sy = y * 4 - phase; sy < y * 4 - phase + 4; sy++) {
                for (int sx = x * 4; sx < x * 4 + 4; sx++) {
                    if (sy >= 0 && sy < source.Height && sx < source.Width) count += source.At(sx, sy);
                }
            }
            int stored = big->CacheMemory[(level->SlotRow * bigCell + y) * big->CacheMemoryPitch + x];
            covered += count == 16;
            mismatches += stored != (count > 0 ? count - 1 : 0);
        }
    }
    EXPECT_GT(covered, 0);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(GlyphCache, EdgesOfSizeOneAreACrossInMemory)
{
    SetFontUseTextureCache(0);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 1, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    ASSERT_EQ(font->CacheMemoryBitDepth, 8);
    const FONT_GLYPH_ENTRY* glyph = Cache(font, L'o');
    GDI_GLYPH body = ReferenceGlyph(FACE, 16, 6, L'o', GGO_BITMAP);
    EXPECT_EQ(glyph->Width, body.Width + 2);
    EXPECT_EQ(glyph->Height, body.Height + 2);
    EXPECT_EQ(glyph->Advance, body.Advance + 2);
    int cell = font->Settings.CellSize;
    auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= glyph->Width || y >= glyph->Height) return 0;
        return font->CacheMemory[(glyph->SlotRow * cell + y) * font->CacheMemoryPitch + x];
    };
    auto isBody = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < body.Width && y < body.Height && body.At(x, y) == 1;
    };
    int wrong = 0;
    for (int y = -1; y <= glyph->Height; y++) {
        for (int x = -1; x <= glyph->Width; x++) {
            bool inBody = isBody(x - 1, y - 1);
            bool nextToBody = isBody(x - 2, y - 1) || isBody(x, y - 1) || isBody(x - 1, y - 2) || isBody(x - 1, y);
            int want = inBody ? 1 : nextToBody ? 2 : 0;
            wrong += at(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A raster glyph that GDI makes wider than the font's cell is cut to its slot
// in either cache: the pixels kept are the glyph's own and nothing around the
// slot is touched.
TEST_F(GlyphCache, RasterGlyphsWiderThanTheirCellStayInTheirSlot)
{
    std::vector<uint8_t> file = WideRasterFont();
    HANDLE resource = RegisterFontFromMemory(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(resource, nullptr);
    for (int texture : {0, 1}) {
        SCOPED_TRACE(texture);
        if (texture && !HarvoTest::FontsHaveTextureCaches()) continue;
        SetFontUseTextureCache(texture);
        int handle = CreateFontHandleW(RASTER_FACE, GLYPH_HEIGHT, 4, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        FONT_HANDLE_RECORD* font = FontRecord(handle);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->PlatformData->IsRasterFont, 1);
        ASSERT_EQ(font->UseTextureCache, texture);
        const int cell = font->Settings.CellSize;
        ASSERT_EQ(cell, 8);
        const FONT_GLYPH_ENTRY* glyph = Cache(font, L'B');
        ASSERT_NE(glyph, nullptr);
        const int room = cell - (texture ? 2 : 0);
        EXPECT_EQ(glyph->Width, room);
        EXPECT_EQ(glyph->Height, GLYPH_HEIGHT);
        EXPECT_EQ(glyph->Advance, GLYPH_WIDTH);
        const int left = glyph->SlotColumn * cell + texture, top = glyph->SlotRow * cell + texture;
        const int width = texture ? font->CacheImage.Width : cell;
        const int height = texture ? font->CacheImage.Height : font->CacheHeight;
        const COLOR_FORMAT_DESC& f = font->CacheImage.ColorData;
        const uint32_t white = f.RedMask | f.GreenMask | f.BlueMask;
        int wrong = 0, set = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int gx = x - left, gy = y - top;
                bool inGlyph = gx >= 0 && gy >= 0 && gx < room && gy < GLYPH_HEIGHT && RasterPixelSet(gx, gy);
                set += inGlyph;
                if (texture) wrong += TexturePixel(font, x, y) != (inGlyph ? white | f.AlphaMask : white);
                else wrong += MemoryBit(font, x, y) != (inGlyph ? 1 : 0);
            }
        }
        EXPECT_EQ(set, room * GLYPH_HEIGHT / 2);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(DeleteFontHandle(handle), 0);
    }
    EXPECT_EQ(UnregisterFontFromMemory(resource), 0);
}

// An edged font's cache texture deleted from outside is made anew at the next use, and the old edge half
// goes with it: as many graphs are counted after each remake as before.
TEST_F(GlyphCache, ARemadeCacheTextureLeavesNoGraphBehind)
{
    if (!HarvoTest::FontsHaveTextureCaches()) GTEST_SKIP() << HarvoTest::NO_TEXTURE_CACHE;
    SetFontUseTextureCache(1);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 2, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Font_CreateCacheTexture(font, 0), 0);
    ASSERT_GE(font->CacheTexture, 0);
    ASSERT_GE(font->CacheEdgeTexture, 0);
    const int graphs = Handle_GetCount(HANDLE_TYPE_GRAPH);
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(DisposeGraph(font->CacheTexture, 0), 0);
        EXPECT_EQ(font->CacheTextureLost, 1);
        ASSERT_EQ(Font_CreateCacheTexture(font, 0), 0);
        EXPECT_GE(font->CacheEdgeTexture, 0);
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_GRAPH), graphs) << round;
    }
    EXPECT_EQ(DeleteFontHandle(handle), 0);
}

// One-bit glyph images fit only the fonts without anti-aliasing: an
// anti-aliased memory cache refuses them (the entry is not registered), and a
// plain one takes them bit for bit.
TEST_F(GlyphCache, OneBitImagesFitOnlyFontsWithoutAntiAliasing)
{
    SetFontUseTextureCache(0);
    const uint8_t image[2] = {0xA0, 0x50}; // 4 x 2: pixels 0 and 2, then 1 and 3
    for (int type : {HV_FONTTYPE_ANTIALIASING, HV_FONTTYPE_NORMAL}) {
        SCOPED_TRACE(type);
        int handle = -1;
        FONT_HANDLE_RECORD* font = nullptr;
        FONT_GLYPH_ENTRY* entry = FontWithA(type, 0, &handle, &font);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(font->UseTextureCache, 0);
        for (int format : {GLYPH_SOURCE_MONO, GLYPH_SOURCE_BYTE_MASK}) {
            const uint8_t bytes[8] = {1, 0, 9, 0, 0, 255, 0, 3};
            const uint8_t* source = format == GLYPH_SOURCE_MONO ? image : bytes;
            int pitch = format == GLYPH_SOURCE_MONO ? 1 : 4;
            int written = Font_WriteCacheGlyph(font, entry, 'A', 0, 0, format, source, 4, 2, pitch, 0, 0, 5, 0);
            bool plain = type == HV_FONTTYPE_NORMAL;
            EXPECT_EQ(written, plain ? 0 : -1) << format;
            EXPECT_EQ(font->GlyphIndex['A'].Valid, plain ? 1 : 0) << format;
            if (!plain) continue;
            const int cell = font->Settings.CellSize;
            for (int y = 0; y < 2; y++) {
                for (int x = 0; x < 4; x++) {
                    EXPECT_EQ(MemoryBit(font, entry->SlotColumn * cell + x, entry->SlotRow * cell + y), (x + y) % 2 == 0)
                        << format << ": " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(DeleteFontHandle(handle), 0);
    }
}

// A raster glyph comes as a byte mask; in an anti-aliased texture cache, plain or edged, a set byte is a
// fully covered pixel: the same texels as a level image at the top of the cache's scale.
TEST_F(GlyphCache, ByteMaskPixelsAreFullyCoveredInAntiAliasedTextures)
{
    if (!HarvoTest::FontsHaveTextureCaches()) GTEST_SKIP() << HarvoTest::NO_TEXTURE_CACHE;
    SetFontUseTextureCache(1);
    for (int type : {HV_FONTTYPE_ANTIALIASING, HV_FONTTYPE_ANTIALIASING_EDGE}) {
        SCOPED_TRACE(type);
        int handle = -1;
        FONT_HANDLE_RECORD* font = nullptr;
        FONT_GLYPH_ENTRY* entry = FontWithA(type, 1, &handle, &font);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(font->UseTextureCache, 1);
        const bool wide = font->CacheTextureBitDepth == 32;
        const uint8_t full = wide ? 64 : 16;
        const uint8_t mask[8] = {255, 0, 1, 0, 0, 9, 0, 255};
        const uint8_t levels[8] = {full, 0, full, 0, 0, full, 0, full};
        const int cell = font->Settings.CellSize;
        // The slot's body texels, then those of its edge half.
        auto slot = [&] {
            std::vector<uint32_t> texels;
            for (int half = 0; half < (Font_IsEdgeType(type) ? 2 : 1); half++) {
                for (int y = 0; y < cell; y++) {
                    for (int x = 0; x < cell; x++) {
                        int left = entry->SlotColumn * cell + half * font->CacheWidth;
                        texels.push_back(TexturePixel(font, left + x, entry->SlotRow * cell + y));
                    }
                }
            }
            return texels;
        };
        ASSERT_EQ(Font_WriteCacheGlyph(font, entry, 'A', 0, 0, GLYPH_SOURCE_BYTE_MASK, mask, 4, 2, 4, 0, 0, 5, 0), 0);
        const std::vector<uint32_t> fromMask = slot();
        const int format = wide ? GLYPH_SOURCE_LEVELS_65 : GLYPH_SOURCE_LEVELS_17;
        ASSERT_EQ(Font_WriteCacheGlyph(font, entry, 'A', 0, 0, format, levels, 4, 2, 4, 0, 0, 5, 0), 0);
        EXPECT_TRUE(fromMask == slot());
        const uint8_t none[8] = {};
        ASSERT_EQ(Font_WriteCacheGlyph(font, entry, 'A', 0, 0, format, none, 4, 2, 4, 0, 0, 5, 0), 0);
        EXPECT_FALSE(fromMask == slot()) << "the mask drew nothing";
        EXPECT_EQ(DeleteFontHandle(handle), 0);
    }
}

TEST_F(GlyphCache, TheRingReusesTheOldestSlots)
{
    SetFontUseTextureCache(0);
    SetFontCacheCharCount(20);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    ASSERT_EQ(font->CacheCharCount, 20);
    uint32_t codes[25], selectors[25] = {};
    for (int i = 0; i < 25; i++) codes[i] = 'A' + static_cast<uint32_t>(i);
    const FONT_GLYPH_ENTRY* last = Font_CacheGlyphs(25, codes, selectors, font, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->CodePoint, uint32_t('Y'));
    for (int i = 0; i < 25; i++) EXPECT_EQ(font->GlyphIndex[codes[i]].Valid, i >= 5 ? 1 : 0) << char(codes[i]);
    EXPECT_EQ(font->CacheNextSlot, 5u);
    EXPECT_EQ(MeasureStringWidthToHandle("AAAA", -1, handle, 0), 4 * Cache(font, L'A')->Advance);
    EXPECT_EQ(font->GlyphIndex['A'].Entry->Slot, 5);
    EXPECT_EQ(font->GlyphIndex['F'].Valid, 0);
    EXPECT_EQ(Font_CacheGlyphs(0, codes, selectors, font, 1), nullptr);
}

TEST_F(GlyphCache, CharactersAboveTheBasicPlaneGoToTheLongList)
{
    SetFontUseTextureCache(0);
    int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    uint32_t codes[2] = {0xFFFF, 0x10000}, selectors[2] = {};
    Font_CacheGlyphs(2, codes, selectors, font, 1);
    EXPECT_EQ(font->GlyphIndex[0xFFFF].Valid, 1);
    ASSERT_EQ(font->ExtraGlyphCount, 1);
    EXPECT_EQ(font->ExtraGlyphs[0]->CodePoint, 0x10000u);
    EXPECT_EQ(ResetFontHandleGlyphCache(handle), 0);
    EXPECT_EQ(font->ExtraGlyphCount, 0);
    EXPECT_EQ(font->GlyphIndex[0xFFFF].Valid, 0);
}

// A memory-cache font and a 64 x 32 image filled with the background, for the blit tests.
const uint32_t BACKGROUND = 0x123456, INK = 0xFF8040;

void MakeMemoryTextTarget(int* handle, MEMIMG* image)
{
    SetFontUseTextureCache(0);
    *handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GT(*handle, 0);
    ASSERT_EQ(MemImg_CreateDefault(image, 64, 32, MEMIMG_COLOR_X8R8G8B8), 0);
    MemImg_FillRectRaw(image, nullptr, BACKGROUND);
}

// Pixels of the image that differ from the glyph with its top-left at (left, top) in the ink over the
// background, the glyph showing only inside shown; set counts the glyph's pixels shown.
int WrongPixels(const MEMIMG& image, const GDI_GLYPH& want, int left, int top, const RECT& shown, int* set)
{
    int wrong = 0;
    *set = 0;
    for (int py = 0; py < 32; py++) {
        for (int px = 0; px < 64; px++) {
            int gx = px - left, gy = py - top;
            bool inside = px >= shown.left && px < shown.right && py >= shown.top && py < shown.bottom;
            bool inGlyph = inside && gx >= 0 && gy >= 0 && gx < want.Width && gy < want.Height && want.At(gx, gy);
            *set += inGlyph;
            wrong += (MemImg_GetPixelRaw(&image, px, py) & 0xFFFFFF) != (inGlyph ? INK : BACKGROUND);
        }
    }
    return wrong;
}

TEST_F(GlyphCache, MemoryGlyphsAreCopiedIntoSoftwareImagesWhereGdiSetsPixels)
{
    int handle = 0;
    MEMIMG image = {};
    MakeMemoryTextTarget(&handle, &image);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    RECT clip = {0, 0, 64, 32};
    const int x = 10, y = 5;
    int width = Font_RenderText(1, x, y, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, L"H", INK, &image, &clip,
                                1, font, 0, -1, 0, nullptr, nullptr, nullptr, 0, nullptr, 0);
    GDI_GLYPH want = ReferenceGlyph(FACE, 16, 6, L'H', GGO_BITMAP);
    EXPECT_EQ(width, want.Advance);
    int shift = font->Settings.LeadingAdjust / 2, set = 0;
    EXPECT_EQ(WrongPixels(image, want, x + want.OriginX, y - shift + want.Top, clip, &set), 0);
    EXPECT_GT(set, 10);
    MemImg_Free(&image);
}

// A clip rectangle larger than the destination writes nothing past the destination's own edges: here a
// view of the top-left corner of the image, whose other pixels lie where such writes would land.
TEST_F(GlyphCache, MemoryGlyphsStayInsideTheDestinationWhateverTheClipRectangle)
{
    int handle = 0;
    MEMIMG image = {};
    MakeMemoryTextTarget(&handle, &image);
    FONT_HANDLE_RECORD* font = FontRecord(handle);
    const RECT viewRect = {0, 0, 14, 12};
    MEMIMG view = {};
    MemImg_MakeSubImage(&view, &image, 0, 0, viewRect.right, viewRect.bottom);
    RECT clip = {0, 0, 64, 32};
    const int x = 10, y = 5;
    Font_RenderText(1, x, y, 0.0f, 0.0f, 1, 0, 1.0, 1.0, 0, 0.0f, 0.0f, 0.0, L"H", INK, &view, &clip, 1, font, 0, -1,
                    0, nullptr, nullptr, nullptr, 0, nullptr, 0);
    GDI_GLYPH want = ReferenceGlyph(FACE, 16, 6, L'H', GGO_BITMAP);
    int left = x + want.OriginX, top = y - font->Settings.LeadingAdjust / 2 + want.Top, set = 0;
    ASSERT_GT(left + want.Width, viewRect.right) << "the glyph reaches past the view";
    ASSERT_GT(top + want.Height, viewRect.bottom);
    EXPECT_EQ(WrongPixels(image, want, left, top, viewRect, &set), 0);
    EXPECT_GT(set, 5);
    MemImg_Free(&image);
    EXPECT_EQ(DeleteFontHandle(handle), 0);
}

} // namespace

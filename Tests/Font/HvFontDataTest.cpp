// Font data files: images built here are read into fonts whose glyphs come
// from the file (raw and packed, version 0 and 1, duplicates), damaged
// images are refused without reading out of bounds, and a font that cannot
// copy its image when the fonts are made again stays as it was.
#include "HvFontTestSupport.h"

#include "../Core/HvCoreTestSupport.h"
#include "HvArchive_.h"
#include "HvSystem.h"

#include <cstring>
#include <string>

using namespace Harvo;
using HarvoTest::FontRecord;
using HarvoTest::Put16;
using HarvoTest::Put32;
using HarvoTest::StartedFontLibrary;

namespace {

struct FILE_GLYPH {
    uint32_t Code;
    int16_t OffsetX, OffsetY, Advance;
    uint16_t Width, Height;
    std::vector<uint8_t> Image; // 1 bit per pixel, (width + 7) / 8 bytes per line
    bool Pack;
};

uint32_t ReadU32Of(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(data.size() * 2 + 64);
    out.resize(Archive_EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), out.data()));
    return out;
}

// The widest glyph plus margin and the line height a built image claims.
struct FILE_METRICS {
    uint16_t Cell, Height;
};

// A version-1 image of 1-bit glyphs (version 0 moves everything from offset 300 down by 44 bytes).
std::vector<uint8_t> BuildImage(const std::vector<FILE_GLYPH>& glyphs, int version = 1, FILE_METRICS metrics = {10, 14})
{
    std::vector<uint8_t> images;
    size_t glyphsAt = version == 0 ? 368 : 412;
    std::vector<uint8_t> header(glyphsAt - 24 + 32 * glyphs.size(), 0);
    const wchar_t name[] = L"Test Data";
    for (size_t i = 0; name[i] != 0; i++) Put16(header, 0 + i * 2, name[i]);
    Put16(header, 256 + 0, 6);
    Put16(header, 256 + 2, 12);
    Put16(header, 256 + 4, metrics.Height);
    Put16(header, 256 + 10, metrics.Cell);
    Put16(header, 256 + 14, 0xFFFF);
    Put16(header, 256 + 16, 11);
    header[version == 0 ? 276 : 320] = 0;
    uint32_t extra = 0, largest = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FILE_GLYPH& g = glyphs[i];
        size_t at = glyphsAt - 24 + 32 * i;
        Put32(header, at, g.Code);
        std::vector<uint8_t> stored = g.Pack ? Pack(g.Image) : g.Image;
        header[at + 4] = g.Pack ? 1 : 0;
        Put16(header, at + 6, static_cast<uint16_t>(g.OffsetX));
        Put16(header, at + 8, static_cast<uint16_t>(g.OffsetY));
        Put16(header, at + 10, static_cast<uint16_t>(g.Advance));
        Put16(header, at + 12, g.Width);
        Put16(header, at + 14, g.Height);
        Put32(header, at + 16, static_cast<uint32_t>(images.size()));
        Put32(header, at + 20, (g.Width + 7u) / 8u);
        images.insert(images.end(), stored.begin(), stored.end());
        extra += g.Code > 0xFFFF;
        if (g.Image.size() > largest) largest = static_cast<uint32_t>(g.Image.size());
    }
    std::vector<uint8_t> packed = Pack(header);
    std::vector<uint8_t> file(24, 0);
    memcpy(file.data(), "FNTF", 4);
    Put16(file, 4, static_cast<uint32_t>(version));
    Put32(file, 8, static_cast<uint32_t>(24 + packed.size()));
    Put32(file, 12, largest);
    Put32(file, 16, static_cast<uint32_t>(glyphs.size()));
    Put32(file, 20, extra);
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), images.begin(), images.end());
    return file;
}

// An 8 x 4 glyph: a frame of set pixels.
FILE_GLYPH FrameGlyph(uint32_t code, bool pack)
{
    return FILE_GLYPH{code, 1, 2, 9, 8, 4, {0xFF, 0x81, 0x81, 0xFF}, pack};
}

// A file name in the temporary folder, in the library's narrow code.
std::string TempPath(const char* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    char path[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, folder, -1, path, MAX_PATH, nullptr, nullptr);
    return std::string(path) + name;
}

class FontData : public StartedFontLibrary {
protected:
    void SetUp() override
    {
        StartedFontLibrary::SetUp();
        SetFontUseTextureCache(0);
    }
};

TEST_F(FontData, GlyphsComeFromTheFileRawOrPacked)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false), FrameGlyph('B', true), FrameGlyph(0x1F600, true)});
    int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0);
    ASSERT_GE(font, 0);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    EXPECT_EQ(record->FontType, HV_FONTTYPE_NORMAL);
    EXPECT_EQ(GetFontHandleSize(font), 12);
    EXPECT_STREQ(record->FontName, L"Test Data");
    for (const wchar_t* text : {L"A", L"B", L"\xD83D\xDE00"}) {
        int ox = 0, oy = 0, advance = 0, w = 0, h = 0;
        ASSERT_EQ(GetFontHandleCharMetricsW(font, text, &ox, &oy, &advance, &w, &h), 0);
        EXPECT_EQ(ox, 1);
        EXPECT_EQ(oy, 2);
        EXPECT_EQ(advance, 9);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 4);
    }
    FONT_HANDLE_RECORD* user = nullptr;
    int ox = 0, oy = 0;
    const FONT_GLYPH_ENTRY* glyph = Font_LookupGlyph(record, 'B', 0, &user, &ox, &oy, 0);
    ASSERT_NE(glyph, nullptr);
    int cell = record->Settings.CellSize;
    const uint8_t frame[4] = {0xFF, 0x81, 0x81, 0xFF};
    for (int y = 0; y < 4; y++)
        EXPECT_EQ(record->CacheMemory[(glyph->SlotRow * cell + y) * record->CacheMemoryPitch], frame[y]);
    EXPECT_EQ(GetFontHandleCharMetricsW(font, L"C", nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(MeasureStringWidthToHandleW(L"ABC", 0, -1, font, 0), 18);
}

// With the asynchronous switch on, a file load comes back at once and reads
// the file on a loader; a file that is missing leaves an invalid handle.
TEST_F(FontData, FileLoadsRunOnTheLoaderWhenAsynchronous)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)});
    const std::string path = TempPath("hv_font_async_test.fnt");
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    System_SetAsyncLoadFlag(1);
    int font = CreateFontHandleFromDataFile(path.c_str(), 0);
    int missing = CreateFontHandleFromDataFile((path + ".none").c_str(), 0);
    System_SetAsyncLoadFlag(0);
    ASSERT_GE(font, 0);
    ASSERT_GE(missing, 0) << "a queued load gives its handle at once";
    EXPECT_EQ(GetFontHandleSize(font), 12);
    EXPECT_EQ(IsFontHandleValid(font), 1);
    EXPECT_EQ(IsFontHandleValid(missing), 0);
    DeleteFontHandle(font);
    DeleteFileA(path.c_str());
}

// Making the fonts again copies a data font's image first; without room for the copy the font is left as it
// was, and the log says why.
TEST_F(FontData, ARemakeWithoutRoomForTheImageCopyLeavesTheFont)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)});
    int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0);
    ASSERT_GE(font, 0);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    const int size = record->FontDataSize;
    std::string text;
    {
        HarvoTest::LogCapture log(L"FontRemake.txt");
        // A size no allocation can give.
        record->FontDataSize = -1;
        EXPECT_EQ(Font_RecreateAllHandles(), 0);
        record->FontDataSize = size;
        text = log.Text();
    }
    EXPECT_NE(text.find(HarvoTest::Utf8(L"フォントファイルイメージを一時的に保存するメモリ領域の確保に失敗しました\r\n")),
              std::string::npos)
        << text;
    EXPECT_EQ(FontRecord(font), record);
    EXPECT_EQ(MeasureStringWidthToHandleW(L"AA", 0, -1, font, 0), 18);
}

// The code tables live in the same block behind the file and its header part,
// whose sizes may be odd; the tables start on a pointer boundary all the same.
TEST_F(FontData, CodeTablesAreAlignedWhateverTheFileSize)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false), FrameGlyph(0x1F600, true)});
    for (size_t tail = 0; tail < alignof(const uint8_t*); tail++) {
        std::vector<uint8_t> image = file;
        image.resize(file.size() + tail, 0);
        int font = CreateFontHandleFromDataMemory(image.data(), static_cast<int>(image.size()), 0);
        ASSERT_GE(font, 0) << tail;
        FONT_HANDLE_RECORD* record = FontRecord(font);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record->FontDataCodeTable) % alignof(const uint8_t*), 0u) << tail;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record->FontDataExtraGlyphs) % alignof(const uint8_t*), 0u) << tail;
        EXPECT_EQ(GetFontHandleCharMetricsW(font, L"\xD83D\xDE00", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        DeleteFontHandle(font);
    }
}

TEST_F(FontData, VersionZeroAndDuplicateCodesReadLikeTheWriterMeantThem)
{
    FILE_GLYPH first = FrameGlyph('A', false), second = FrameGlyph('A', false);
    second.Advance = 5;
    std::vector<uint8_t> file = BuildImage({first, second}, 0);
    int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0);
    ASSERT_GE(font, 0);
    int advance = 0;
    EXPECT_EQ(GetFontHandleCharMetricsW(font, L"A", nullptr, nullptr, &advance, nullptr, nullptr), 0);
    EXPECT_EQ(advance, 5);
    EXPECT_EQ(FontRecord(font)->Settings.KerningPairCount, 0u);
}

TEST_F(FontData, DamagedImagesAreRefused)
{
    std::vector<uint8_t> good = BuildImage({FrameGlyph('A', false), FrameGlyph('B', true)});
    auto refused = [](std::vector<uint8_t> file) {
        return CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0) == -1;
    };
    std::vector<uint8_t> version = good;
    version[4] = 2;
    EXPECT_TRUE(refused(version));
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    EXPECT_TRUE(refused(magic));
    std::vector<uint8_t> offset = good;
    Put32(offset, 8, static_cast<uint32_t>(good.size() + 1));
    EXPECT_TRUE(refused(offset));
    std::vector<uint8_t> count = good;
    Put32(count, 16, 1000);
    EXPECT_TRUE(refused(count));
    std::vector<uint8_t> extra = good;
    Put32(extra, 20, 3);
    EXPECT_TRUE(refused(extra));
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    EXPECT_TRUE(refused(truncated));
    EXPECT_TRUE(refused(std::vector<uint8_t>(good.begin(), good.begin() + 30)));
    EXPECT_FALSE(refused(good));
}

// A cell from the file that is empty, or that passes 16 bits with its edge
// margin, sizes no cache (it divided by zero, or wrapped to a small cell and a
// work buffer smaller than the cell).
TEST_F(FontData, CellsOfNothingOrPastSixteenBitsAreRefused)
{
    struct CELL_CASE {
        FILE_METRICS Metrics;
        int EdgeSize;
        bool Refused;
    } cases[] = {
        {{0, 0}, 0, true},      {{65535, 14}, 0, true}, {{8, 65534}, 0, true},
        {{65520, 14}, 8, true}, {{4000, 14}, 8, false},
    };
    SetFontCacheCharCount(1);
    for (const CELL_CASE& c : cases) {
        std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)}, 1, c.Metrics);
        int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), c.EdgeSize);
        EXPECT_EQ(font == -1, c.Refused) << c.Metrics.Cell << " x " << c.Metrics.Height << " edge " << c.EdgeSize;
        if (font >= 0) EXPECT_EQ(DeleteFontHandle(font), 0);
    }
}

// The cache is sized from the file's metrics: the cell rounded up to 8 (with
// the edge margin), the height to even; a memory cache is one column of
// cells, a texture doubles its sides until the cells fill 85 % of the
// 640 x 480 screen, the wanted count fits, or 2024 cells fit; a wanted count
// below 0 is no count, as 0.
TEST_F(FontData, TheCacheIsSizedFromTheCell)
{
    struct CACHE_CASE {
        FILE_METRICS Metrics;
        int EdgeSize, Count;
        int Cell, Height;
        int MemorySlots, MemoryPitch;
        int TextureWidth, TextureHeight, TextureSlots;
    } cases[] = {
        {{20, 17}, 0, 0, 24, 18, 568, 3, 512, 512, 441},
        {{20, 17}, 0, 5, 24, 18, 5, 3, 128, 64, 10},
        {{20, 17}, 0, -3, 24, 18, 568, 3, 512, 512, 441},
        {{20, 17}, 2, 0, 24, 22, 568, 24, 512, 512, 441},
        {{8, 8}, 0, 0, 8, 8, 2024, 1, 512, 256, 2024},
        {{32, 32}, 0, 0, 32, 32, 320, 4, 512, 512, 256},
        {{3, 11}, 0, 0, 12, 12, 2024, 2, 512, 512, 1764},
    };
    for (int texture = 0; texture < 2; texture++) {
        if (texture == 1 && !HarvoTest::FontsHaveTextureCaches()) continue;
        SetFontUseTextureCache(texture);
        for (const CACHE_CASE& c : cases) {
            SetFontCacheCharCount(c.Count);
            std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)}, 1, c.Metrics);
            int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), c.EdgeSize);
            FONT_HANDLE_RECORD* record = FontRecord(font);
            ASSERT_NE(record, nullptr) << c.Metrics.Cell;
            SCOPED_TRACE(testing::Message() << "cell " << c.Metrics.Cell << " edge " << c.EdgeSize << " count "
                                            << c.Count << " texture " << texture);
            EXPECT_EQ(record->Settings.CellSize, c.Cell);
            EXPECT_EQ(record->Settings.Height, c.Height);
            EXPECT_EQ(record->UseTextureCache, texture);
            if (texture == 0) {
                EXPECT_EQ(record->CacheCharCount, c.MemorySlots);
                EXPECT_EQ(record->CacheMemoryPitch, c.MemoryPitch);
                EXPECT_EQ(record->CacheWidth, c.Cell);
                EXPECT_EQ(record->CacheHeight, c.MemorySlots * c.Cell);
            } else {
                EXPECT_EQ(record->CacheCharCount, c.TextureSlots);
                EXPECT_EQ(record->CacheWidth, c.TextureWidth);
                EXPECT_EQ(record->CacheHeight, c.TextureHeight);
                EXPECT_EQ(record->CacheImage.Width, c.EdgeSize > 0 ? 2 * c.TextureWidth : c.TextureWidth);
            }
            EXPECT_EQ(record->CacheRows, record->CacheHeight / c.Cell);
            EXPECT_EQ(record->GlyphCache[record->CacheCharCount].Slot, -1);
            int last = record->CacheCharCount - 1;
            EXPECT_EQ(record->GlyphCache[last].SlotColumn, last / record->CacheRows);
            EXPECT_EQ(record->GlyphCache[last].SlotRow, last % record->CacheRows);
            EXPECT_EQ(DeleteFontHandle(font), 0);
        }
    }
}

// A texture side is at most the back-end's largest texture, halved across for
// edge fonts; a cell too big for any slot leaves the font a memory cache
// instead of a texture without slots that glyphs were written past.
TEST_F(FontData, TexturesStayWithinTheLargestTextureOrGiveWayToMemory)
{
    if (!HarvoTest::FontsHaveTextureCaches()) GTEST_SKIP() << HarvoTest::NO_TEXTURE_CACHE;
    struct LIMIT_CASE {
        int Largest;
        FILE_METRICS Metrics;
        int EdgeSize;
        int UseTexture, Width, Height, Slots;
    } cases[] = {
        {256, {20, 17}, 2, 1, 128, 256, 50},
        {256, {24, 17}, 0, 1, 256, 256, 100},
        {64, {36, 17}, 2, 0, 40, 204 * 40, 204},
        {64, {40, 17}, 0, 1, 64, 64, 1},
    };
    const int largest = GraphicsState.Caps.MaxTextureSize;
    SetFontUseTextureCache(1);
    for (const LIMIT_CASE& c : cases) {
        GraphicsState.Caps.MaxTextureSize = c.Largest;
        std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)}, 1, c.Metrics);
        int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), c.EdgeSize);
        GraphicsState.Caps.MaxTextureSize = largest;
        FONT_HANDLE_RECORD* record = FontRecord(font);
        ASSERT_NE(record, nullptr) << c.Largest;
        SCOPED_TRACE(testing::Message() << "largest " << c.Largest << " edge " << c.EdgeSize);
        EXPECT_EQ(record->UseTextureCache, c.UseTexture);
        EXPECT_EQ(record->CacheWidth, c.Width);
        EXPECT_EQ(record->CacheHeight, c.Height);
        EXPECT_EQ(record->CacheCharCount, c.Slots);
        int advance = 0, width = 0;
        EXPECT_EQ(GetFontHandleCharMetricsW(record->Header.Handle, L"A", nullptr, nullptr, &advance, &width, nullptr),
                  0);
        EXPECT_EQ(width, 8 + 2 * c.EdgeSize);
        EXPECT_EQ(DeleteFontHandle(font), 0);
    }
}

TEST_F(FontData, ImagesAboveThePlaneNeedTheirCountAndSelectorsFindNothing)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph(0x20000, false)});
    Put32(file, 20, 0);
    EXPECT_EQ(CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0), -1);
    file = BuildImage({FrameGlyph('A', false)});
    int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 0);
    const wchar_t withSelector[] = {L'A', 0xDB40, 0xDD00, 0};
    EXPECT_EQ(GetFontHandleCharMetricsW(font, withSelector, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(FontData, EdgedDataFontsGrowTheirGlyphs)
{
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false)});
    int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), 2);
    ASSERT_GE(font, 0);
    EXPECT_EQ(FontRecord(font)->FontType, HV_FONTTYPE_EDGE);
    int advance = 0, w = 0, h = 0;
    EXPECT_EQ(GetFontHandleCharMetricsW(font, L"A", nullptr, nullptr, &advance, &w, &h), 0);
    EXPECT_EQ(advance, 9 + 4);
    EXPECT_EQ(w, 8 + 4);
    EXPECT_EQ(h, 4 + 4);
}

// A glyph of no pixels keeps the offsets and advance of its record (grown by the edge like any other).
TEST_F(FontData, EmptyGlyphsKeepTheOffsetsOfTheirRecords)
{
    const FILE_GLYPH space = {' ', 3, -2, 7, 0, 5, {}, false};
    const FILE_GLYPH flat = {'_', -1, 6, 4, 6, 0, {}, false};
    std::vector<uint8_t> file = BuildImage({FrameGlyph('A', false), space, flat});
    const struct {
        int EdgeSize;
        const wchar_t* Text;
        int OffsetX, OffsetY, Advance, Width, Height;
    } cases[] = {
        {0, L" ", 3, -2, 7, 0, 5}, {0, L"_", -1, 6, 4, 6, 0}, {2, L" ", 3, -2, 11, 4, 9}, {2, L"_", -1, 6, 8, 10, 4},
    };
    for (const auto& c : cases) {
        int font = CreateFontHandleFromDataMemory(file.data(), static_cast<int>(file.size()), c.EdgeSize);
        ASSERT_GE(font, 0);
        int ox = 0, oy = 0, advance = 0, w = -1, h = -1;
        ASSERT_EQ(GetFontHandleCharMetricsW(font, c.Text, &ox, &oy, &advance, &w, &h), 0);
        SCOPED_TRACE(testing::Message() << "edge " << c.EdgeSize << " char " << static_cast<int>(c.Text[0]));
        EXPECT_EQ(ox, c.OffsetX);
        EXPECT_EQ(oy, c.OffsetY);
        EXPECT_EQ(advance, c.Advance);
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
        EXPECT_EQ(DeleteFontHandle(font), 0);
    }
}

TEST_F(FontData, TheWriterStoresEachListedCharacterOnceAndTheFileReadsBack)
{
    const std::string file = TempPath("hv_font_writer_test.fnt");
    const char* path = file.c_str();
    if (!HarvoTest::FontsHaveTextureCaches()) {
        // The writer reads the glyphs out of a texture cache.
        EXPECT_EQ(WriteFontDataFile(path, "Tahoma", 16, 0, 6, 0, 0, "AAB "), -1);
        EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
        GTEST_SKIP() << HarvoTest::NO_TEXTURE_CACHE;
    }
    ASSERT_EQ(WriteFontDataFile(path, "Tahoma", 16, 0, 6, 0, 0, "AAB "), 0);
    int font = CreateFontHandleFromDataFile(path, 0);
    ASSERT_GE(font, 0);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    EXPECT_EQ(ReadU32Of(record->FontDataBlock + 16), 3u);
    EXPECT_EQ(record->FontDataCodeTable['C'], nullptr);
    // The glyphs read back are the ones a font made from the same face draws.
    int face = CreateFontHandleW(L"Tahoma", 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    for (const wchar_t* text : {L"A", L"B", L" "}) {
        int a[5] = {}, b[5] = {};
        ASSERT_EQ(GetFontHandleCharMetricsW(font, text, &a[0], &a[1], &a[2], &a[3], &a[4]), 0);
        ASSERT_EQ(GetFontHandleCharMetricsW(face, text, &b[0], &b[1], &b[2], &b[3], &b[4]), 0);
        for (int i = 0; i < 5; i++) EXPECT_EQ(a[i], b[i]) << i;
    }
    EXPECT_EQ(MeasureStringWidthToHandleW(L"ABBA", 0, -1, font, 0),
              MeasureStringWidthToHandleW(L"ABBA", 0, -1, face, 0));
    DeleteFontHandle(font);
    EXPECT_EQ(WriteFontDataFile(path, "Tahoma", 16, 3, 6, 0, 0, "A"), -1);
    DeleteFileA(path);
}

// A face with a kerning table (DejaVu Sans, registered for this process): the file carries the
// source font's pairs behind its glyph entries, reads back, and kerns as the face does.
TEST_F(FontData, TheWriterCarriesTheKerningTableOfItsFace)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, HarvoTest::NO_TEXTURE_CACHE);
    const wchar_t* faceFile = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
    ASSERT_GT(AddFontResourceExW(faceFile, FR_PRIVATE, nullptr), 0) << "fonts-dejavu-core is not installed";
    int face = CreateFontHandleW(L"DejaVu Sans", 24, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GE(face, 0);
    uint32_t pairs = FontRecord(face)->Settings.KerningPairCount;
    int expected = 0;
    ASSERT_EQ(GetKerningPairToHandleW(L"AV", &expected, face), 0);
    ASSERT_GT(pairs, 0u);
    ASSERT_NE(expected, 0) << "the face is meant to kern A and V";
    const std::string file = TempPath("hv_font_writer_kerning.fnt");
    const char* path = file.c_str();
    ASSERT_EQ(WriteFontDataFile(path, "DejaVu Sans", 24, 0, 6, 0, 0, "AVTo"), 0);
    int font = CreateFontHandleFromDataFile(path, 0);
    ASSERT_GE(font, 0);
    EXPECT_EQ(FontRecord(font)->Settings.KerningPairCount, pairs);
    for (const wchar_t* text : {L"AV", L"To", L"VA", L"oT"}) {
        int want = 1234, got = 5678;
        ASSERT_EQ(GetKerningPairToHandleW(text, &want, face), 0);
        ASSERT_EQ(GetKerningPairToHandleW(text, &got, font), 0);
        EXPECT_EQ(got, want) << text;
    }
    EXPECT_EQ(MeasureStringWidthToHandleW(L"AVTo", 0, -1, font, 0),
              MeasureStringWidthToHandleW(L"AVTo", 0, -1, face, 0));
    DeleteFontHandle(font);
    DeleteFontHandle(face);
    DeleteFileA(path);
    RemoveFontResourceExW(faceFile, FR_PRIVATE, nullptr);
}

// A character with its variation selector kerns with the character after the
// pair, as measuring lays them out, not with the selector.
TEST_F(FontData, KerningSkipsTheVariationSelectorOfTheFirstCharacter)
{
    const wchar_t* faceFile = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
    ASSERT_GT(AddFontResourceExW(faceFile, FR_PRIVATE, nullptr), 0) << "fonts-dejavu-core is not installed";
    int face = CreateFontHandleW(L"DejaVu Sans", 24, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GE(face, 0);
    int plain = 0, selected = 1;
    ASSERT_EQ(GetKerningPairToHandleW(L"AV", &plain, face), 0);
    ASSERT_NE(plain, 0) << "the face is meant to kern A and V";
    ASSERT_EQ(GetKerningPairToHandleW(L"A\xDB40\xDD00V", &selected, face), 0);
    EXPECT_EQ(selected, plain);
    DeleteFontHandle(face);
    RemoveFontResourceExW(faceFile, FR_PRIVATE, nullptr);
}

} // namespace

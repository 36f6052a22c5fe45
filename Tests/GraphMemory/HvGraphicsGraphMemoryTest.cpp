// Graphs from images in memory: PNG bytes, BASEIMAGE records and rectangles,
// soft images, bitmaps and raw RGB rows, divided with int and float cells,
// reloaded over existing graphs and loaded with the asynchronous switch on;
// every graph is read back from its texture and compared with the pattern.
#include "HvGraphMemoryTestSupport.h"

#include "HvSystem.h"

#include <algorithm>
#include <cstring>

using namespace Harvo;

namespace HarvoTest {

namespace {

// The cell sizes further down rest on this size: a 2 by 2 grid of 10 x 6 cells covers it exactly,
// while 3 columns of 6 and 2 rows of 5 leave a strip at the right and at the bottom.
const int W = 20, H = 12;

// Pixel (x, y) gets the pattern's column x + dx, so with dx = 7 column 0 shows pattern column 7.
// The caller owns the returned handle and must pass it to DisposeSoftImage.
int PatternSoftImage(int width, int height, int dx = 0)
{
    int soft = CreateSoftImageA8R8G8B8(width, height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x + dx, y);
            WriteSoftImagePixel(soft, x, y, c.R, c.G, c.B, c.A);
        }
    }
    return soft;
}

// The pattern from column dx on.
BASEIMAGE ShiftedPattern(int width, int height, int dx)
{
    // Starts zeroed because BaseImage_CreateARGB8 fills the struct in place.
    BASEIMAGE image = {};
    BaseImage_CreateARGB8(width, height, &image);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            RGBA c = Pattern(x + dx, y);
            BaseImage_SetPixelRGBA(&image, x, y, c.R, c.G, c.B, c.A);
        }
    }
    // Returned by value; the caller releases the pixels with BaseImage_Free.
    return image;
}

// Reaches the fields that the size queries do not give: the blend flag, the format request and the
// float origin of a cell. The pointer belongs to the graph, so it is read while the graph still
// exists.
GRAPH_HANDLE* Record(int graph)
{
    return Graphics_GetGraphRecord(graph, 0);
}

// One way to make a graph and what it must show. Make runs only when the loop reaches the case and
// its lambda holds references, so the sources must outlive the table. Wanted takes coordinates
// within the graph, not within the source image.
struct SINGLE_CASE {
    const char* Name;
    std::function<int()> Make;
    int Width, Height;
    COLOR_AT Wanted;
};

} // namespace

TEST_F(GraphSource, SingleGraphsHoldTheirSourcePixels)
{
    std::vector<uint8_t> png = PatternPng(W, H);
    BASEIMAGE image = MakePattern(W, H);
    int soft = PatternSoftImage(W, H);
    PATTERN_BITMAP bitmap = PatternBitmap(W, H);
    // Three row layouts of 3-byte pixels: 3 pixels fill 9 bytes, which is no multiple of four; 4
    // pixels fill 12, which is one without padding; 5 pixels fill 15 and are padded to 20. The
    // first is later passed with pitch 0, which means rows without gaps.
    std::vector<uint8_t> rows3 = PatternRgbRows(3, 2, 9), rows4 = PatternRgbRows(4, 2, 12),
                         rows5 = PatternRgbRows(5, 3, 20);
    // The edge rectangle ends exactly on the image's limits (15 + 5 = 20, 9 + 3 = 12), so an
    // off-by-one in the range check would refuse it. In the mirrored case graph column 0 must show
    // pattern column 19.
    const SINGLE_CASE cases[] = {
        {"memory png", [&] { return MakeGraphFromMemory(png.data(), static_cast<int>(png.size())); }, W, H,
         PatternFrom(0, 0)},
        {"base image", [&] { return MakeGraphFromBaseImageSimple(&image); }, W, H, PatternFrom(0, 0)},
        {"mirrored base image", [&] { return MakeGraphFromBaseImage(&image, 1, 1); }, W, H,
         [](int x, int y) { return Pattern(W - 1 - x, y); }},
        {"rectangle", [&] { return MakeGraphFromBaseImageRect(&image, 3, 2, 5, 4); }, 5, 4, PatternFrom(3, 2)},
        {"rectangle at the edges", [&] { return MakeGraphFromBaseImageRect(&image, 15, 9, 5, 3); }, 5, 3,
         PatternFrom(15, 9)},
        {"soft image", [&] { return MakeGraphFromSoftImage(soft); }, W, H, PatternFrom(0, 0)},
        {"soft image rectangle", [&] { return MakeGraphFromSoftImageRect(soft, 4, 1, 6, 7); }, 6, 7,
         PatternFrom(4, 1)},
        {"bitmap", [&] { return MakeGraphFromBmp(&bitmap.Info, bitmap.Pixels.data()); }, W, H, PatternFrom(0, 0)},
        {"rgb rows re-packed", [&] { return MakeGraphFromRgbData(3, 2, 0, rows3.data(), -1); }, 3, 2,
         PatternFrom(0, 0)},
        {"rgb rows in place", [&] { return MakeGraphFromRgbData(4, 2, 12, rows4.data(), -1); }, 4, 2,
         PatternFrom(0, 0)},
        {"rgb rows padded", [&] { return MakeGraphFromRgbData(5, 3, 20, rows5.data(), -1); }, 5, 3,
         PatternFrom(0, 0)},
    };
    for (const SINGLE_CASE& c : cases) {
        int graph = c.Make();
        // Leaves the test at once, since the pixel comparison below needs a valid handle; a wrong
        // picture only marks the case as failed and lets the next ones run.
        ASSERT_GE(graph, 0) << c.Name;
        EXPECT_TRUE(HoldsPixels(graph, c.Width, c.Height, c.Wanted)) << c.Name;
        DisposeGraph(graph);
    }
    // Kept out of the table because its texels do not follow the plain pattern; it is compared
    // with a second graph instead.
    int blend = MakeBlendGraphFromSoftImage(soft);
    ASSERT_GE(blend, 0);
    EXPECT_EQ(Record(blend)->SharedImage->Format.IsBlendGraph, 1);
    // A blend graph holds what the blend-graph setting makes of the same image.
    SetCreateBlendGraphFlag(1);
    int reference = MakeGraphFromBaseImage(&image, 1, 0);
    // The setting applies to later graphs too, so it is switched off before the assertion below
    // can leave the test.
    SetCreateBlendGraphFlag(0);
    ASSERT_GE(reference, 0);
    // Both textures are read back whole and compared texel by texel, so the test needs no
    // knowledge of how a blend graph stores its colours.
    TEXELS made = ReadGraph(blend), wanted = ReadGraph(reference);
    ASSERT_EQ(made.Width, wanted.Width);
    // The size comparison must come first: this form of std::equal reads as many elements from the
    // second range as the first one has, and would run past a shorter one.
    EXPECT_TRUE(made.Pixels.size() == wanted.Pixels.size() &&
                std::equal(made.Pixels.begin(), made.Pixels.end(), wanted.Pixels.begin()));
    DisposeGraph(reference);
    DisposeGraph(blend);
    DisposeSoftImage(soft);
    BaseImage_Free(&image);
}

// A refusal has two halves: the result is -1, and no handle stays behind from a graph that was
// begun and then given up.
TEST_F(GraphSource, BadSourcesAreRefusedWithoutAGraph)
{
    BASEIMAGE image = MakePattern(W, H);
    BASEIMAGE blocks = image;
    // Only the format marker changes and the pixels stay as they were, so the refusal has to come
    // from the check of the format. The copy is not freed on its own; the one BaseImage_Free of
    // the image at the end serves both.
    blocks.ColorData.FormatKind = 1;
    int soft = PatternSoftImage(4, 4);
    std::vector<uint8_t> rows = PatternRgbRows(4, 2, 12);
    PATTERN_BITMAP bitmap = PatternBitmap(4, 4);
    // Taken after the sources are ready and before the first case, so any difference later comes
    // from a case.
    int before = GetGraphHandleCount();
    int cells[4] = {};
    // Each case misses by little where it can: 16 + 5 = 21 columns of 20, 9 + 4 = 13 rows of 12, 1
    // + 4 = 5 soft image columns of 4, a pitch of 11 for rows of 12 bytes, five cells asked of a 2
    // by 2 grid, and 2 cells of 11 = 22 columns of 20.
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"one column past the right edge", [&] { return MakeGraphFromBaseImageRect(&image, 16, 0, 5, 4); }},
        {"one row past the bottom", [&] { return MakeGraphFromBaseImageRect(&image, 0, 9, 5, 4); }},
        {"negative x", [&] { return MakeGraphFromBaseImageRect(&image, -1, 0, 5, 4); }},
        {"empty", [&] { return MakeGraphFromBaseImageRect(&image, 0, 0, 0, 4); }},
        {"block-compressed rectangle", [&] { return MakeGraphFromBaseImageRect(&blocks, 0, 0, 4, 4); }},
        {"block-compressed reload", [&] { return ReloadGraphFromBaseImageRect(&blocks, 0, 0, 4, 4, 1); }},
        {"soft rectangle past the edge", [&] { return MakeGraphFromSoftImageRect(soft, 1, 0, 4, 4); }},
        {"deleted soft image", [&] {
             // Made and deleted at once to get a handle that was valid a moment ago, rather than a
             // number that was no handle at all.
             int gone = CreateSoftImageA8R8G8B8(2, 2);
             DisposeSoftImage(gone);
             return MakeGraphFromSoftImage(gone);
         }},
        {"pitch below a row", [&] { return MakeGraphFromRgbData(4, 2, 11, rows.data(), -1); }},
        {"no rows", [&] { return MakeGraphFromRgbData(4, 2, 0, nullptr, -1); }},
        {"no memory image", [&] { return MakeGraphFromMemory(nullptr, 10); }},
        {"not an image", [&] { return MakeGraphFromMemory(rows.data(), static_cast<int>(rows.size())); }},
        {"no bitmap pixels", [&] { return MakeGraphFromBmp(&bitmap.Info, nullptr); }},
        {"top-down 32-bit bitmap without bit fields", [&] {
             // The pixels passed with this header are the valid ones of the bitmap above, so the
             // header alone must cause the refusal.
             BITMAPINFO topDown = TopDownBitmapInfo(4, 4);
             return MakeGraphFromBmp(&topDown, bitmap.Pixels.data());
         }},
        {"grid larger than the count", [&] { return MakeDivGraphsFromBaseImageSimple(&image, 5, 2, 2, 4, 4, cells); }},
        {"cells past the image", [&] { return MakeDivGraphsFromBaseImageSimple(&image, 2, 2, 1, 11, 4, cells); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second(), -1) << c.first;
        // Checked after each case, so that the first message names the case that left a handle.
        // The count is not taken again, so the cases after it would fail as well.
        EXPECT_EQ(GetGraphHandleCount(), before) << c.first;
    }
    DisposeSoftImage(soft);
    BaseImage_Free(&image);
}

// Cell i lies in column i mod across and row i div across; every source form cuts the same grid.
TEST_F(GraphSource, DividedGraphsCutEverySourceRowByRow)
{
    std::vector<uint8_t> png = PatternPng(W, H);
    BASEIMAGE image = MakePattern(W, H);
    int soft = PatternSoftImage(W, H);
    PATTERN_BITMAP bitmap = PatternBitmap(W, H);
    // The pitch is 64 bytes: 60 of pixels and 4 of padding. A reader that ignored the pitch would
    // drift further to the side with each row.
    std::vector<uint8_t> rows = PatternRgbRows(W, H, W * 3 + 4);
    // Five cells on a 3 by 2 grid leave the sixth place unused, and the grid covers 18 x 10 of the
    // 20 x 12 pixels: neither the count nor the image has to be used up.
    const int count = 5, across = 3, down = 2, cw = 6, ch = 5;
    const std::pair<const char*, std::function<int(int*)>> cases[] = {
        {"memory", [&](int* c) {
             return MakeDivGraphsFromMemory(png.data(), static_cast<int>(png.size()), count, across, down, cw, ch, c);
         }},
        {"base images", [&](int* c) {
             return MakeDivGraphsFromBaseImages(&image, nullptr, count, across, down, cw, ch, c, 1, 0);
         }},
        {"base image pair", [&](int* c) {
             return MakeDivGraphsFromBaseImagePair(&image, nullptr, count, across, down, cw, ch, c, 1, 0);
         }},
        {"soft image", [&](int* c) { return MakeDivGraphsFromSoftImage(soft, count, across, down, cw, ch, c); }},
        {"bitmap", [&](int* c) {
             return MakeDivGraphsFromBmp(&bitmap.Info, bitmap.Pixels.data(), count, across, down, cw, ch, c);
         }},
        {"rgb rows", [&](int* c) {
             return MakeDivGraphsFromRgbData(W, H, W * 3 + 4, rows.data(), count, across, down, cw, ch, c);
         }},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so handles from the case before cannot pass for new ones.
        int cells[count] = {};
        ASSERT_EQ(c.second(cells), 0) << c.first;
        for (int i = 0; i < count; i++) {
            // For example cell 4 has column 4 % 3 = 1 and row 4 / 3 = 1, so its first pixel is
            // pattern pixel (6, 5).
            EXPECT_TRUE(HoldsPixels(cells[i], cw, ch, PatternFrom(i % across * cw, i / across * ch)))
                << c.first << " cell " << i;
            DisposeGraph(cells[i]);
        }
    }
    DisposeSoftImage(soft);
    BaseImage_Free(&image);
}

// F forms pass the float sizes and their truncation: cells of 6.5 are 6 pixels wide at float origins 6.5 apart.
TEST_F(GraphSource, FloatCellFormsKeepTheirFractions)
{
    std::vector<uint8_t> png = PatternPng(W, H);
    BASEIMAGE image = MakePattern(W, H);
    int soft = PatternSoftImage(W, H);
    PATTERN_BITMAP bitmap = PatternBitmap(W, H);
    std::vector<uint8_t> rows = PatternRgbRows(W, H, W * 3);
    // Two cells of 6.5 take 13 of the 20 columns, so the second one begins in the middle of a
    // pixel column.
    const std::pair<const char*, std::function<int(int*)>> cases[] = {
        {"memory", [&](int* c) {
             return MakeDivGraphsFromMemoryF(png.data(), static_cast<int>(png.size()), 2, 2, 1, 6.5f, 4.0f, c);
         }},
        {"base images", [&](int* c) { return MakeDivGraphsFromBaseImagesF(&image, nullptr, 2, 2, 1, 6.5f, 4.0f, c, 1, 0); }},
        {"base image pair", [&](int* c) {
             return MakeDivGraphsFromBaseImagePairF(&image, nullptr, 2, 2, 1, 6.5f, 4.0f, c, 1, 0);
         }},
        {"base image", [&](int* c) { return MakeDivGraphsFromBaseImageF(&image, 2, 2, 1, 6.5f, 4.0f, c, 1, 0); }},
        {"simple", [&](int* c) { return MakeDivGraphsFromBaseImageSimpleF(&image, 2, 2, 1, 6.5f, 4.0f, c); }},
        {"soft image", [&](int* c) { return MakeDivGraphsFromSoftImageF(soft, 2, 2, 1, 6.5f, 4.0f, c); }},
        {"bitmap", [&](int* c) {
             return MakeDivGraphsFromBmpF(&bitmap.Info, bitmap.Pixels.data(), 2, 2, 1, 6.5f, 4.0f, c);
         }},
        {"rgb rows", [&](int* c) { return MakeDivGraphsFromRgbDataF(W, H, 0, rows.data(), 2, 2, 1, 6.5f, 4.0f, c); }},
    };
    for (const auto& c : cases) {
        int cells[2] = {};
        ASSERT_EQ(c.second(cells), 0) << c.first;
        int w = 0, h = 0;
        float wf = 0, hf = 0;
        // Asked of the second cell, whose origin is the fractional one. The int query must give
        // the truncated 6 and the float query the full 6.5 for the same graph.
        EXPECT_EQ(QueryGraphSize(cells[1], &w, &h), 0);
        EXPECT_EQ(QueryGraphSizeF(cells[1], &wf, &hf), 0);
        EXPECT_EQ(w, 6) << c.first;
        EXPECT_FLOAT_EQ(wf, 6.5f) << c.first;
        // The difference of the two origins is compared, so the check does not depend on where the
        // first cell begins in its texture. Origins stepped by the truncated width would give 6.
        EXPECT_FLOAT_EQ(Record(cells[1])->UsePosXF - Record(cells[0])->UsePosXF, 6.5f) << c.first;
        // Only the first cell is compared with the pattern: it begins on a whole pixel, while the
        // second begins at column 6.5 and matches no whole column.
        EXPECT_TRUE(HoldsPixels(cells[0], 6, 4, PatternFrom(0, 0))) << c.first;
        for (int cell : cells) DisposeGraph(cell);
    }
    DisposeSoftImage(soft);
    BaseImage_Free(&image);
}

TEST_F(GraphSource, ReloadsReplaceThePixelsOfTheSameGraphs)
{
    const int dx = 7;
    // Wider by dx, so the rectangle at column 7 with width 20 ends exactly at its right edge (7 +
    // 20 = 27) and holds the same pixels as the shifted image.
    BASEIMAGE next = MakePattern(W + dx, H);
    BASEIMAGE shifted = ShiftedPattern(W, H, dx);
    std::vector<uint8_t> png = {};
    {
        // The encoder writes to a file, so the PNG bytes take a detour through the temporary
        // folder; the file is deleted once its bytes are in memory.
        std::wstring path = TempPathW(L"HarvoGraphReload.png");
        BaseImage_SavePngW(path.c_str(), &shifted, 6);
        png = ReadFileBytes(path);
        DeleteFileW(path.c_str());
    }
    int soft = PatternSoftImage(W, H, dx);
    PATTERN_BITMAP bitmap = PatternBitmap(W, H, dx);
    // One padding byte makes rows of 61 bytes, a pitch that is no multiple of four.
    std::vector<uint8_t> rows = PatternRgbRows(W, H, W * 3 + 1, dx);
    BASEIMAGE original = MakePattern(W, H);
    // All sources hold the pattern from column 7 on, so one expectation serves every case. The
    // last argument of MakeGraphFromRgbData chooses the mode: -1 makes a new graph, a handle
    // refills that graph and returns 0.
    const std::pair<const char*, std::function<int(int)>> cases[] = {
        {"base images", [&](int g) { return ReloadGraphFromBaseImages(&shifted, nullptr, g, 1, 0); }},
        {"base image pair", [&](int g) { return ReloadGraphFromBaseImagePair(&shifted, nullptr, g, 1, 0); }},
        {"with flags", [&](int g) { return ReloadGraphFromBaseImageWithFlags(&shifted, g, 1, 0); }},
        {"base image", [&](int g) { return ReloadGraphFromBaseImage(&shifted, g); }},
        {"rectangle", [&](int g) { return ReloadGraphFromBaseImageRect(&next, dx, 0, W, H, g); }},
        {"soft image", [&](int g) { return ReloadGraphFromSoftImage(soft, g); }},
        {"soft rectangle", [&](int g) {
             // The soft image is gone again before the pixels are compared, so the graph must not
             // depend on it after the reload.
             int wide = PatternSoftImage(W + dx, H);
             int result = ReloadGraphFromSoftImageRect(wide, dx, 0, W, H, g);
             DisposeSoftImage(wide);
             return result;
         }},
        {"memory", [&](int g) { return ReloadGraphFromMemory(png.data(), static_cast<int>(png.size()), g); }},
        {"bitmap", [&](int g) { return ReloadGraphFromBmp(&bitmap.Info, bitmap.Pixels.data(), g); }},
        {"rgb rows", [&](int g) { return MakeGraphFromRgbData(W, H, W * 3 + 1, rows.data(), g); }},
    };
    for (const auto& c : cases) {
        // A new graph with the unshifted pattern for each case; a graph already reloaded by an
        // earlier case would pass even if the next reload did nothing.
        int graph = MakeGraphFromBaseImageSimple(&original);
        ASSERT_GE(graph, 0);
        ASSERT_EQ(c.second(graph), 0) << c.first;
        EXPECT_TRUE(HoldsPixels(graph, W, H, PatternFrom(dx, 0))) << c.first;
        DisposeGraph(graph);
    }
    // The image must have the graph's size; the raw-row reload reports that too.
    int graph = MakeGraphFromBaseImageSimple(&original);
    EXPECT_EQ(MakeGraphFromRgbData(W - 1, H, 0, rows.data(), graph), -1);
    EXPECT_EQ(ReloadGraphFromBaseImageRect(&next, 0, 0, W, H - 1, graph), -1);
    // Refused reloads must leave the old pixels alone, not only return -1.
    EXPECT_TRUE(HoldsPixels(graph, W, H, PatternFrom(0, 0)));
    DisposeGraph(graph);
    DisposeSoftImage(soft);
    BaseImage_Free(&original);
    BaseImage_Free(&shifted);
    BaseImage_Free(&next);
}

// The handles are input here: the reload fills the graphs named in the array and must hand the
// same array back.
TEST_F(GraphSource, DividedReloadsRefillEveryCell)
{
    const int dx = 3;
    BASEIMAGE original = MakePattern(W, H);
    BASEIMAGE shifted = ShiftedPattern(W, H, dx);
    std::vector<uint8_t> png;
    {
        // Same way to the PNG bytes as in the single reloads, under another file name.
        std::wstring path = TempPathW(L"HarvoDivReload.png");
        BaseImage_SavePngW(path.c_str(), &shifted, 6);
        png = ReadFileBytes(path);
        DeleteFileW(path.c_str());
    }
    int soft = PatternSoftImage(W, H, dx);
    PATTERN_BITMAP bitmap = PatternBitmap(W, H, dx);
    const int size = static_cast<int>(png.size());
    // The F forms get whole sizes, 10.0 and 6.0, so they must give the same cells as their int
    // partners; fractions are covered by the test of the float cells.
    const std::pair<const char*, std::function<int(int*)>> cases[] = {
        {"base images", [&](int* c) { return ReloadDivGraphsFromBaseImages(&shifted, nullptr, 4, 2, 2, 10, 6, c, 1, 0); }},
        {"base images F", [&](int* c) {
             return ReloadDivGraphsFromBaseImagesF(&shifted, nullptr, 4, 2, 2, 10.0f, 6.0f, c, 1, 0);
         }},
        {"pair", [&](int* c) { return ReloadDivGraphsFromBaseImagePair(&shifted, nullptr, 4, 2, 2, 10, 6, c, 1, 0); }},
        {"pair F", [&](int* c) {
             return ReloadDivGraphsFromBaseImagePairF(&shifted, nullptr, 4, 2, 2, 10.0f, 6.0f, c, 1, 0);
         }},
        {"with flags", [&](int* c) { return ReloadDivGraphsFromBaseImageWithFlags(&shifted, 4, 2, 2, 10, 6, c, 1, 0); }},
        {"with flags F", [&](int* c) {
             return ReloadDivGraphsFromBaseImageWithFlagsF(&shifted, 4, 2, 2, 10.0f, 6.0f, c, 1, 0);
         }},
        {"base image", [&](int* c) { return ReloadDivGraphsFromBaseImage(&shifted, 4, 2, 2, 10, 6, c); }},
        {"base image F", [&](int* c) { return ReloadDivGraphsFromBaseImageF(&shifted, 4, 2, 2, 10.0f, 6.0f, c); }},
        {"soft image", [&](int* c) { return ReloadDivGraphsFromSoftImage(soft, 4, 2, 2, 10, 6, c); }},
        {"soft image F", [&](int* c) { return ReloadDivGraphsFromSoftImageF(soft, 4, 2, 2, 10.0f, 6.0f, c); }},
        {"memory", [&](int* c) { return ReloadDivGraphsFromMemory(png.data(), size, 4, 2, 2, 10, 6, c); }},
        {"memory F", [&](int* c) { return ReloadDivGraphsFromMemoryF(png.data(), size, 4, 2, 2, 10.0f, 6.0f, c); }},
        {"bitmap", [&](int* c) {
             return ReloadDivGraphsFromBmp(&bitmap.Info, bitmap.Pixels.data(), 4, 2, 2, 10, 6, c);
         }},
        {"bitmap F", [&](int* c) {
             return ReloadDivGraphsFromBmpF(&bitmap.Info, bitmap.Pixels.data(), 4, 2, 2, 10.0f, 6.0f, c);
         }},
    };
    for (const auto& c : cases) {
        int cells[4] = {};
        ASSERT_EQ(MakeDivGraphsFromBaseImageSimple(&original, 4, 2, 2, 10, 6, cells), 0);
        int kept[4];
        // Copied before the reload, because a reload that made new graphs would write their
        // handles over the old ones and still show the right pixels.
        memcpy(kept, cells, sizeof(kept));
        ASSERT_EQ(c.second(cells), 0) << c.first;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(cells[i], kept[i]) << c.first;
            // For example cell 3 has column 1 and row 1, so it must begin at pattern pixel (10 +
            // 3, 6) = (13, 6).
            EXPECT_TRUE(HoldsPixels(cells[i], 10, 6, PatternFrom(i % 2 * 10 + dx, i / 2 * 6))) << c.first << " " << i;
        }
        for (int cell : cells) DisposeGraph(cell);
    }
    DisposeSoftImage(soft);
    BaseImage_Free(&original);
    BaseImage_Free(&shifted);
}

// Refills of cell graphs check the image against the grid: an image smaller than the cells is refused, also
// from bitmaps; one that fits is copied cell by cell.
TEST_F(GraphSource, CellRefillsCheckTheImageSize)
{
    BASEIMAGE original = MakePattern(W, H);
    int cells[4] = {};
    ASSERT_EQ(MakeDivGraphsFromBaseImageSimple(&original, 4, 2, 2, 10, 6, cells), 0);
    // One column short: the grid needs 2 x 10 = 20 columns and the image has 19.
    BASEIMAGE small = MakePattern(19, 12);
    EXPECT_EQ(Graphics_RefillDivGraphFromImages(nullptr, nullptr, nullptr, 0, &small, nullptr, 4, 2, 2, 10, 6, cells,
                                                0),
              -1);
    EXPECT_EQ(Graphics_RefillDivGraphFromImagesF(nullptr, nullptr, nullptr, 0, &small, nullptr, 4, 2, 2, 10.0f,
                                                 6.0f, cells, 0),
              -1);
    BITMAPINFO info = TopDownBitmapInfo(19, 12);
    void* bits = nullptr;
    // Its pixels are left unset, since the call is refused for the size before they could matter.
    // The section is a GDI object and is released with DeleteObject.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // The base image passed along has the full size, so the refusal must come from the size of the
    // bitmap.
    EXPECT_EQ(RefillDivGraphFromBmp(&original, bitmap, nullptr, 4, 2, 2, 10, 6, cells, 0), -1);
    DeleteObject(bitmap);
    // After three refusals the last cell still shows the original pattern.
    EXPECT_TRUE(HoldsPixels(cells[3], 10, 6, PatternFrom(10, 6)));

    for (int cell : cells) DisposeGraph(cell);

    // Mirror 1: the cut mirrors the image and numbers the columns from the right (cut from the mirrored
    // pattern, cell 0 shows columns 10 and up of the pattern); the refill copies the image as it is to those
    // positions (refilled from the mirrored pattern, cell 0 shows its columns 10 and up).
    BASEIMAGE mirrored = MakePattern(W, H);
    // From here column x of the image holds pattern column 19 - x.
    BaseImage_MirrorHorizontal(&mirrored);
    ASSERT_EQ(MakeDivGraphsFromBaseImage(&mirrored, 4, 2, 2, 10, 6, cells, 1, 1), 0);
    EXPECT_TRUE(HoldsPixels(cells[0], 10, 6, PatternFrom(10, 0)));
    ASSERT_EQ(Graphics_RefillDivGraphFromImagesF(nullptr, nullptr, nullptr, 0, &mirrored, nullptr, 4, 2, 2, 10.0f,
                                                 6.0f, cells, 1),
              0);
    // Column 0 of the cell shows image column 10, which is pattern column 20 - 1 - 10 = 9, and its
    // column 9 shows pattern column 0.
    EXPECT_TRUE(HoldsPixels(cells[0], 10, 6, [](int x, int y) { return Pattern(W - 1 - (10 + x), y); }));
    for (int cell : cells) DisposeGraph(cell);
    BaseImage_Free(&original);
    BaseImage_Free(&small);
    BaseImage_Free(&mirrored);
}

// A mirrored refill numbers the columns from the right for every cell, the first one too: each cell keeps the
// origin of the part it shows, so that a restore after a device loss brings back the same pixels.
TEST_F(GraphSource, MirroredRefillsRestoreAsShown)
{
    BASEIMAGE mirrored = MakePattern(W, H);
    BaseImage_MirrorHorizontal(&mirrored);
    int cells[4] = {};
    ASSERT_EQ(MakeDivGraphsFromBaseImage(&mirrored, 4, 2, 2, 10, 6, cells, 1, 1), 0);
    ASSERT_EQ(Graphics_RefillDivGraphFromImages(nullptr, nullptr, nullptr, 0, &mirrored, nullptr, 4, 2, 2, 10, 6,
                                                cells, 1),
              0);
    // Cell i shows the part of the refilled image at column (1 - i % 2) x 10, row i / 2 x 6.
    auto shown = [](int i) {
        // Captures i by value, because the returned function is used after the call has ended.
        // Cell 0 begins at image column 10 and so at pattern column 9; cell 3 begins at image
        // column 0 and row 6, so at pattern pixel (19, 6).
        return [=](int x, int y) { return Pattern(W - 1 - ((1 - i % 2) * 10 + x), i / 2 * 6 + y); };
    };
    // Compared before the restore as well, so a failure tells a wrong refill from a wrong record
    // of the origins.
    for (int i = 0; i < 4; i++) EXPECT_TRUE(HoldsPixels(cells[i], 10, 6, shown(i))) << "refilled " << i;
    EXPECT_EQ(RestoreAllGraphs(), 0);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(HoldsPixels(cells[i], 10, 6, shown(i))) << "restored " << i;
    for (int cell : cells) DisposeGraph(cell);
    BaseImage_Free(&mirrored);
}

// A refill that one cell cannot take (a cube map among plain cells) still
// refills the others, succeeds, and records the new image as the cells'
// source, so that a restore after a device loss brings back the new pixels.
TEST_F(GraphSource, ARefillThatOneCellRefusesStillRecordsTheNewSource)
{
    // Without a cube map there is no cell that refuses the copy, and the test would have nothing
    // to show.
    if (TestBackend == BACKEND_SOFT) GTEST_SKIP() << "the software renderer makes no cube maps, the cell that refuses";
    const int dx = 3;
    BASEIMAGE original = MakePattern(W, H);
    BASEIMAGE shifted = ShiftedPattern(W, H, dx);
    int cells[4];
    // Separate graphs instead of a cut, laid out as the first three cells of the 2 by 2 grid: cell
    // 2 comes from column 0, row 6. The fourth place is filled by a graph of another kind.
    for (int i = 0; i < 3; i++) cells[i] = MakeGraphFromBaseImageRect(&original, i % 2 * 10, i / 2 * 6, 10, 6);
    // On only around this one call, so that no other graph becomes a cube map. The faces of a cube
    // map are square, hence 6 x 6.
    SetCreateCubeMapFlag(1);
    cells[3] = MakeEmptyGraph(6, 6);
    SetCreateCubeMapFlag(0);
    for (int cell : cells) ASSERT_GE(cell, 0);
    // Success is expected although the fourth cell takes nothing.
    EXPECT_EQ(Graphics_RefillDivGraphFromImages(nullptr, nullptr, nullptr, 0, &shifted, nullptr, 4, 2, 2, 10, 6, cells,
                                                0),
              0);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(HoldsPixels(cells[i], 10, 6, PatternFrom(i % 2 * 10 + dx, i / 2 * 6))) << "refilled " << i;
    }
    // The three-column shift shows which source was recorded: with the old one cell 0 would begin
    // at pattern column 0 again instead of 3.
    EXPECT_EQ(RestoreAllGraphs(), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(HoldsPixels(cells[i], 10, 6, PatternFrom(i % 2 * 10 + dx, i / 2 * 6))) << "restored " << i;
    }
    for (int cell : cells) DisposeGraph(cell);
    BaseImage_Free(&original);
    BaseImage_Free(&shifted);
}

// Raw rows are the caller's stack or blocks it reuses at once: their loads must not stay queued.
TEST_F(GraphSource, AsyncLoadsStayRightAfterTheCallerReusesItsBuffers)
{
    System_SetAsyncLoadFlag(1);
    std::vector<uint8_t> rows = PatternRgbRows(W, H, W * 3 + 4);
    int graph = MakeGraphFromRgbData(W, H, W * 3 + 4, rows.data(), -1);
    int cells[2] = {};
    ASSERT_EQ(MakeDivGraphsFromRgbData(W, H, W * 3 + 4, rows.data(), 2, 2, 1, 10, 12, cells), 0);
    // Overwrites the rows before any wait. A load that still read from the caller's buffer at this
    // point would put zeros in place of the pattern.
    std::fill(rows.begin(), rows.end(), 0);
    // Unlike the raw rows, this image and the PNG bytes below stay untouched until the loads have
    // been waited for.
    BASEIMAGE image = MakePattern(W, H);
    int rect = MakeGraphFromBaseImageRect(&image, 2, 3, 8, 8);
    std::vector<uint8_t> png = PatternPng(W, H);
    int memory = MakeGraphFromMemory(png.data(), static_cast<int>(png.size()));
    ASSERT_GE(graph, 0);
    ASSERT_GE(rect, 0);
    ASSERT_GE(memory, 0);
    // A valid handle does not yet mean that the pixels have arrived, so every load is waited for
    // before a texture is read back.
    for (int g : {graph, cells[0], cells[1], rect, memory}) WaitHandleAsyncLoad(g);
    EXPECT_TRUE(HoldsPixels(graph, W, H, PatternFrom(0, 0)));
    // The second cell begins at column 10, so this also shows that the cut used the right offset
    // into the rows before they were cleared.
    EXPECT_TRUE(HoldsPixels(cells[1], 10, 12, PatternFrom(10, 0)));
    EXPECT_TRUE(HoldsPixels(rect, 8, 8, PatternFrom(2, 3)));
    EXPECT_TRUE(HoldsPixels(memory, W, H, PatternFrom(0, 0)));
    BaseImage_Free(&image);
}

TEST_F(GraphSource, EmptyGraphsHaveTheirSizeAndTheNoTextureFlagIsIgnored)
{
    int plain = MakeEmptyGraph(16, 8, 0);
    // Differs from the graph above in the last argument only.
    int noTexture = MakeEmptyGraph(16, 8, 1);
    ASSERT_GE(plain, 0);
    ASSERT_GE(noTexture, 0);
    int w = 0, h = 0;
    EXPECT_EQ(QueryGraphSize(noTexture, &w, &h), 0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    // Compares the whole format request byte by byte, so the flag may not leave a trace in any
    // field of it.
    EXPECT_EQ(memcmp(&Record(plain)->SharedImage->Format, &Record(noTexture)->SharedImage->Format,
                     sizeof(TEXTURE_FORMAT_REQUEST)),
              0);
    // The software renderer makes no render targets with alpha: there the target keeps the colour only.
    const bool soft = TestBackend == BACKEND_SOFT;
    if (soft) {
        EXPECT_EQ(MakeRenderTargetGraph(16, 8, 1), -1);
    }
    // The last argument follows the renderer, so the clear below is tested on both kinds of
    // target.
    int target = MakeRenderTargetGraph(16, 8, soft ? 0 : 1);
    ASSERT_GE(target, 0);
    EXPECT_EQ(SetDrawTargetScreen(target), 0);
    SetClearColor(10, 20, 30, 0);
    ClearDrawTarget(nullptr);
    // The clear colour has alpha 0, and both kinds of target must read back with alpha 0.
    EXPECT_TRUE(HoldsPixels(target, 16, 8, [](int, int) { return RGBA{10, 20, 30, 0}; }));
    // Takes drawing off the graph before the restore below.
    SetDrawTargetScreen(-2);
    EXPECT_EQ(MakeEmptyGraph(0, 8), -1);
    // These graphs were made without a source image, and restoring them must succeed all the same.
    EXPECT_EQ(RestoreAllGraphs(), 0);
}

} // namespace HarvoTest

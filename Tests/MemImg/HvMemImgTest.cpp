// Software images: creation and the pitch rule, views, the colour formats and
// lookup tables, and the transfers with their palette, premultiplied copy and
// skip table.
#include "HvMemImgTestSupport.h"

#include "HvFile.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Starts the modules the tests rely on once for the whole run and stops them in the opposite
// order, so images go down while the file layer they were started on is still up.
class FileModules : public testing::Environment {
public:
    // File start-up is skipped if something else already did it. A failed start leaves SetUp at
    // the assertion, so BaseImage_Initialize does not run on top of it.
    void SetUp() override
    {
        if (!File_IsStarted()) {
            ASSERT_EQ(File_Initialize(), 0);
        }
        BaseImage_Initialize();
    }
    void TearDown() override
    {
        BaseImage_Terminate();
        File_Terminate();
    }
};

// The initialiser runs before main, which registers the environment in time for the run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
testing::Environment* const Modules = testing::AddGlobalTestEnvironment(new FileModules);

TEST(MemImgCreate, PitchRuleAndPixelSizes)
{
    // Pitch -1 asks for a computed pitch: the row's bytes rounded up to 16, so 100 pixels of 2
    // bytes give 200, then 208. A given pitch such as 1000 is kept. The shift is the power of two
    // of the pitch, or -1. A row padded from 8 to 16 bytes also expects -1, while a row of exactly
    // 16 bytes expects 4.
    const struct {
        int Type, Width, Pitch, Palette, Alpha;
        int ExpectPitch, ExpectShift, ExpectBytes;
    } cases[] = {
        {0, 100, -1, 0, 0, 208, -1, 2}, {0, 128, -1, 0, 0, 256, 8, 2},  {0, 4, -1, 0, 0, 16, -1, 2},
        {1, 12, -1, 0, 0, 48, -1, 4},   {1, 16, -1, 0, 0, 64, 6, 4},    {1, 10, 1024, 0, 0, 1024, 10, 4},
        {1, 10, 1000, 0, 0, 1000, -1, 4}, {0, 8, -1, 0, 1, 32, 5, 4},  {1, 8, -1, 0, 1, 32, 5, 4},
        {0, 8, -1, 1, 1, 16, -1, 1},    {2, 8, -1, 1, 0, 16, -1, 1},    {3, 8, -1, 0, 0, 16, 4, 2},
    };
    for (const auto& c : cases) {
        // Each case needs a zeroed record, since creation refuses one that is already valid.
        MEMIMG image{};
        // After the pitch come the key colour, the colour type, the palette and alpha flags, the
        // request for extra buffers, and a pixel block from the caller or null.
        ASSERT_EQ(MemImg_Create(&image, c.Width, 2, c.Pitch, 0, c.Type, c.Palette, c.Alpha, 0, nullptr), 0);
        EXPECT_EQ(image.Base->Pitch, c.ExpectPitch) << "type " << c.Type << " width " << c.Width;
        EXPECT_EQ(image.Base->PitchShift, c.ExpectShift) << "type " << c.Type << " width " << c.Width;
        EXPECT_EQ(MemImg_PixelBytes(&image), c.ExpectBytes) << "type " << c.Type << " width " << c.Width;
        // One case asks for palette and alpha together. The palette wins there, giving 1-byte
        // pixels, so the two flags must not both remain set.
        EXPECT_EQ(image.Base->UseAlpha && image.Base->UsePalette, 0);
        EXPECT_EQ(image.Base->Palette != nullptr, image.Base->UsePalette != 0);
        MemImg_Free(&image);
    }
}

TEST(MemImgCreate, ValidRecordsAndExtraBuffers)
{
    // The block count is the leak check: after the frees, and after the failed creation at the
    // end, it must be back at this value.
    int blocks = Memory_GetAllocCount();
    MEMIMG image{};
    // Key colour 5, type 1 with alpha, and extra buffers requested. This combination yields both a
    // premultiplied copy and a skip table.
    ASSERT_EQ(MemImg_Create(&image, 6, 3, -1, 5, 1, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(MemImg_IsValid(&image), 1);
    EXPECT_NE(image.PremulPixels, nullptr);
    EXPECT_NE(image.Base->SkipTable, nullptr);
    EXPECT_EQ(image.Base->UseTransColor, 1);
    EXPECT_EQ(image.Base->TransColor, 5u);
    // The base pointer is kept to show that the refused second creation neither replaces nor
    // releases what the record holds.
    MEMIMG_SHARED* base = image.Base;
    EXPECT_EQ(MemImg_Create(&image, 2, 2, -1, 0, 0, 0, 0, 0, nullptr), -1) << "a valid record is refused";
    EXPECT_EQ(image.Base, base);
    EXPECT_EQ(image.Width, 6);
    MemImg_Free(&image);
    EXPECT_EQ(MemImg_IsValid(&image), 0);
    // Freeing a record that is already free must change nothing. A second release of the same
    // blocks would upset the count compared below.
    MemImg_Free(&image);

    // Alpha alone does not bring the premultiplied copy. The extra-buffer flag, 0 here, decides
    // whether it is allocated.
    MEMIMG plain{};
    ASSERT_EQ(MemImg_Create(&plain, 6, 3, -1, 0, 1, 0, 1, 0, nullptr), 0);
    EXPECT_EQ(plain.PremulPixels, nullptr);
    EXPECT_EQ(plain.Base->SkipTable, nullptr);
    MemImg_Free(&plain);

    MEMIMG mono{};
    ASSERT_EQ(MemImg_Create(&mono, 6, 3, -1, 0, 2, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(mono.Base->SkipTable, nullptr) << "single-channel 8-bit images get no skip table";
    MemImg_Free(&mono);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);

    MEMIMG huge{};
    // 40000 x 40000 pixels of 4 bytes need 6,400,000,000 bytes. In 32-bit arithmetic that wraps to
    // 2,105,032,704, which looks like a plausible size, so the creation has to detect the overflow
    // itself.
    EXPECT_EQ(MemImg_Create(&huge, 40000, 40000, -1, 0, 1, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(huge.Base, nullptr) << "a failed creation leaves nothing attached";
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST(MemImgCreate, DefaultAndDepthCreators)
{
    // The default type is module-wide state, which is why the test puts it back to 0 at its end.
    MemImg_SetDefaultColorType(1);
    MEMIMG image;
    // Garbage instead of zeros: these creators must set up the record themselves and not depend on
    // its old contents, unlike MemImg_Create, which looks at them to refuse a valid record.
    memset(&image, 0x55, sizeof(image));
    // A type of -1 selects the default set above, here 1. The explicit 0 further down must
    // override that default.
    ASSERT_EQ(MemImg_CreateDefault(&image, 4, 4, -1), 0);
    EXPECT_EQ(image.Base->ColorType, 1);
    MemImg_Free(&image);
    ASSERT_EQ(MemImg_CreateDefault(&image, 4, 4, 0), 0);
    EXPECT_EQ(image.Base->ColorType, 0);
    MemImg_Free(&image);
    memset(&image, 0x55, sizeof(image));
    ASSERT_EQ(MemImg_CreateDepthImage(&image, 4, 4), 0);
    EXPECT_EQ(image.Base->ColorType, 3);
    EXPECT_EQ(MemImg_PixelBytes(&image), 2);
    MemImg_Free(&image);
    MemImg_SetDefaultColorType(0);
}

TEST(MemImgViews, SubImagesShareTheBase)
{
    MEMIMG image{};
    ASSERT_EQ(MemImg_Create(&image, 100, 100, -1, 0, 1, 0, 0, 0, nullptr), 0);
    MEMIMG sub{}, refused{}, nested{};
    MemImg_MakeSubImage(&sub, &image, 10, 20, 5, 5);
    ASSERT_EQ(MemImg_IsValid(&sub), 1);
    // Column 96 plus width 5 ends at 101, one past the 100 columns, so no view is made and no
    // reference is taken.
    MemImg_MakeSubImage(&refused, &image, 96, 0, 5, 5);
    EXPECT_EQ(MemImg_IsValid(&refused), 0);
    // The offset counts from the parent view: (1, 1) inside a view placed at (10, 20) is pixel
    // (11, 21) of the whole image.
    MemImg_MakeSubImage(&nested, &sub, 1, 1, 3, 3);
    ASSERT_EQ(MemImg_IsValid(&nested), 1);
    EXPECT_EQ(nested.Pixels, image.Pixels + 21 * image.Base->Pitch + 11 * 4);
    // The image, the view and the nested view each hold one reference. The nested view refers to
    // the same base, not to its parent view.
    EXPECT_EQ(image.Base->RefCount, 3);

    // A marker is written through the first image and read back through the nested view after both
    // other holders are freed. Pixels released too early, or copied when the view was made, would
    // lose it.
    uint32_t value = 0xCAFEBABE;
    memcpy(image.Pixels + 21 * image.Base->Pitch + 11 * 4, &value, 4);
    MemImg_Free(&image);
    MemImg_Free(&sub);
    EXPECT_EQ(MemImg_GetPixelRaw(&nested, 0, 0), value) << "the last view keeps the pixels";
    EXPECT_EQ(nested.Base->RefCount, 1);
    MemImg_Free(&nested);
}

// A rectangle is taken only when it lies inside the view, however large its numbers.
TEST(MemImgViews, SubImagesOutsideTheViewAreRefused)
{
    MEMIMG image{};
    ASSERT_EQ(MemImg_Create(&image, 100, 100, -1, 0, 1, 0, 0, 0, nullptr), 0);
    // Sums with this value overflow: 10 + 2,147,483,647 wraps to a negative number, which a plain
    // "right edge <= 100" test would accept. Bounds therefore have to be compared without forming
    // that sum in an int.
    const int big = std::numeric_limits<int>::max();
    // Taken is 1 for a rectangle that touches the far corner and for an empty one at (100, 100).
    // Negative positions or sizes and ends past 100 are refused.
    const struct {
        int X, Y, Width, Height, Taken;
    } cases[] = {
        {95, 95, 5, 5, 1}, {100, 100, 0, 0, 1}, {96, 0, 5, 5, 0},   {0, 96, 5, 5, 0},   {-1, 0, 5, 5, 0},
        {0, -1, 5, 5, 0},  {0, 0, -1, 5, 0},    {10, 0, big, 5, 0}, {0, 10, 5, big, 0}, {big, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        MEMIMG sub{};
        MemImg_MakeSubImage(&sub, &image, c.X, c.Y, c.Width, c.Height);
        EXPECT_EQ(MemImg_IsValid(&sub), c.Taken) << c.X << "," << c.Y << " " << c.Width << "x" << c.Height;
        MemImg_Free(&sub);
    }
    // Views that were taken gave their reference back when freed, and refused ones never added
    // any, so just the image's own remains.
    EXPECT_EQ(image.Base->RefCount, 1);
    MemImg_Free(&image);
}

TEST(MemImgViews, UserPixelBlocksAndRawReads)
{
    // Four rows at the pitch of 64 passed below. The vector owns the bytes, so freeing the image
    // must leave them alone.
    std::vector<uint8_t> block(64 * 4, 0);
    int blocks = Memory_GetAllocCount();
    MEMIMG image{};
    ASSERT_EQ(MemImg_Create(&image, 8, 4, 64, 0, 1, 0, 0, 0, block.data()), 0);
    EXPECT_EQ(image.Pixels, block.data());
    MemImg_Free(&image);
    EXPECT_EQ(Memory_GetAllocCount(), blocks) << "only the base was allocated and freed";

    // One 32-bit value is stored and the read must return only the pixel's own low bytes with the
    // rest zero: 0x89ABCDEF becomes 0xCDEF for 2-byte pixels and 0xEF for palette indices. This
    // relies on little-endian storage.
    const struct {
        int Type, Palette;
        uint32_t Stored, Expected;
    } reads[] = {{1, 0, 0x89ABCDEF, 0x89ABCDEF}, {0, 0, 0x89ABCDEF, 0xCDEF}, {1, 1, 0x89ABCDEF, 0xEF},
                 {3, 0, 0x1234FFFF, 0xFFFF}};
    for (const auto& r : reads) {
        MEMIMG raw{};
        ASSERT_EQ(MemImg_Create(&raw, 4, 4, -1, 0, r.Type, r.Palette, 0, 0, nullptr), 0);
        // Four bytes are written whatever the pixel size. For 2-byte pixels at column 3 they cover
        // bytes 6 to 9 of a row padded to 16, so the excess lands in the padding.
        memcpy(raw.Pixels + raw.Base->Pitch * 2 + 3 * MemImg_PixelBytes(&raw), &r.Stored, 4);
        EXPECT_EQ(MemImg_GetPixelRaw(&raw, 3, 2), r.Expected) << "type " << r.Type;
        MemImg_Free(&raw);
    }
}

TEST(MemImgFormats, DescriptorsOfTheColourTypes)
{
    // The palette flag changes the depth to 8 bits but leaves the masks of the colour type, which
    // then describe the palette entries. Alpha with type 0 widens the pixel to 32 bits, keeps the
    // 5-6-5 colour in the low half and puts alpha in bits 16 to 23.
    const struct {
        int Type, Alpha, Palette, Bits, Bytes;
        uint32_t R, G, B, A;
    } cases[] = {
        {0, 0, 0, 16, 2, 0xF800, 0x07E0, 0x001F, 0},     {0, 0, 1, 8, 1, 0xF800, 0x07E0, 0x001F, 0},
        {0, 1, 0, 32, 4, 0xF800, 0x07E0, 0x001F, 0xFF0000}, {1, 0, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0},
        {1, 1, 0, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 1, 1, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {2, 0, 0, 8, 1, 0xFF, 0xFF, 0xFF, 0xFF},          {3, 0, 0, 16, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        const COLOR_FORMAT_DESC* f = MemImg_GetColorFormat(c.Type, c.Alpha, c.Palette);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ColorBitDepth, c.Bits) << "type " << c.Type << " alpha " << c.Alpha;
        EXPECT_EQ(f->PixelByte, c.Bytes) << "type " << c.Type;
        EXPECT_EQ(f->RedMask, c.R);
        EXPECT_EQ(f->GreenMask, c.G);
        EXPECT_EQ(f->BlueMask, c.B);
        EXPECT_EQ(f->AlphaMask, c.A);
    }
    // Types outside 0 to 3 must give null instead of an index outside the descriptors.
    EXPECT_EQ(MemImg_GetColorFormat(4, 0, 0), nullptr);
    EXPECT_EQ(MemImg_GetColorFormat(-1, 0, 0), nullptr);
    // Pointers are compared, not contents: type 2 ignores both flags and returns the same
    // descriptor.
    EXPECT_EQ(MemImg_GetColorFormat(2, 1, 1), MemImg_GetColorFormat(2, 0, 0));
    EXPECT_EQ(MemImg_GetColorFormat(1, 7, 0), MemImg_GetColorFormat(1, 1, 0)) << "any non-zero flag counts";
    EXPECT_EQ(MemImg_GetColorFormat(0, 0, 0)->RedShift, 11);
    EXPECT_EQ(MemImg_GetColorFormat(0, 0, 0)->GreenWidth, 6);
}

TEST(MemImgTables, BlendTables)
{
    MemImg_InitTables();
    // The second index is the difference plus 256, so -255 to 255 maps to 1 to 511. Weight 255
    // must return the difference unchanged and weight 0 must cancel it.
    for (int d = -255; d <= 255; d++) {
        ASSERT_EQ(MemImgBlendDeltaTable[255][d + 256], d);
        ASSERT_EQ(MemImgBlendDeltaTable[0][d + 256], 0);
    }
    // Results are rounded towards zero: 128 * -1 / 255 is 0, and 100 * -3 / 255 is -1. Replacing
    // the division by a right shift would round down and give -1 and -2.
    EXPECT_EQ(MemImgBlendDeltaTable[128][-1 + 256], 0);
    EXPECT_EQ(MemImgBlendDeltaTable[128][-255 + 256], -128);
    EXPECT_EQ(MemImgBlendDeltaTable[100][-3 + 256], -1);
    for (int v = 0; v < 256; v++) ASSERT_EQ(MemImgBlendScaleTable[255][v], v);
    // The scale is v * weight / 255, not / 256, so full weight keeps the value exactly. 1 * 254 /
    // 255 truncates to 0, and 200 * 100 / 255 to 78.
    EXPECT_EQ(MemImgBlendScaleTable[128][255], 128);
    EXPECT_EQ(MemImgBlendScaleTable[1][254], 0);
    EXPECT_EQ(MemImgBlendScaleTable[200][100], 200 * 100 / 255);
}

TEST(MemImgTables, LevelTable)
{
    // Level 0 is the fully open end: even entry 0 gives 255, whatever the width.
    MemImg_BuildLevelTable(0, 37);
    for (int i = 0; i < 256; i++) ASSERT_EQ(MemImgLevelTable[i], 255);
    // Level 255 is the closed end for both the hardest and the softest edge. The last entry still
    // gives 1, not 0.
    for (int width : {0, 255}) {
        MemImg_BuildLevelTable(255, width);
        for (int i = 0; i < 255; i++) ASSERT_EQ(MemImgLevelTable[i], 0) << "width " << width << " entry " << i;
        EXPECT_EQ(MemImgLevelTable[255], 1);
    }
    // At the middle level the widest edge is a straight ramp that returns its index. Width 0 turns
    // it into a step: 127 gives 0, 128 gives 128 and 129 gives 255.
    MemImg_BuildLevelTable(128, 255);
    for (int i = 0; i < 256; i++) ASSERT_EQ(MemImgLevelTable[i], i);
    MemImg_BuildLevelTable(128, 0);
    for (int i = 0; i < 256; i++) ASSERT_EQ(MemImgLevelTable[i], i < 128 ? 0 : i == 128 ? 128 : 255) << i;
}

TEST(MemImgState, SettersStoreAsGiven)
{
    // The right edge is left of the left one and the bottom is above the top. The setter must
    // store this as it is, without swapping or clipping.
    RECT area = {3, 4, 2, 1};
    MemImg_SetDrawArea(&area);
    EXPECT_EQ(MemImgDrawState.DrawArea.left, 3);
    EXPECT_EQ(MemImgDrawState.DrawArea.bottom, 1);
    MemImg_SetDrawBlendMode(11, 77);
    EXPECT_EQ(MemImgDrawState.BlendMode, 11);
    EXPECT_EQ(MemImgDrawState.BlendParam, 77);
    MemImg_SetDrawBright(0x123456);
    EXPECT_EQ(MemImgDrawState.DrawBright, 0x123456u);
}

// ---- Transfers ---------------------------------------------------------------

std::vector<uint8_t> SkipRow(const MEMIMG& image, int row)
{
    // Rows have different lengths in the table, so a row is reached by stepping past the end marks
    // of those before it. This needs a finished table; without the marks the walk would not stop.
    const uint8_t* p = image.Base->SkipTable;
    for (int y = 0; y < row; y++) {
        while (*p != MEMIMG_SKIP_ROW_END) p++;
        p++;
    }
    std::vector<uint8_t> out;
    // The end mark is copied too, so expected rows close with 0xC0 and an empty row would still
    // yield one byte.
    do {
        out.push_back(*p);
    } while (*p++ != MEMIMG_SKIP_ROW_END);
    return out;
}

TEST(MemImgTransfers, SkipTablesDescribeRuns)
{
    // 70 columns force a split, because one run byte holds at most 64 pixels: the low six bits are
    // the length minus one and the top two the kind. 0x7F is 64 drawn pixels and 0x45 is 6 more.
    // In the second row 0x02 is 3 skipped pixels.
    BaseImageHolder source(70, 2, BASE_XRGB8);
    source.Fill(0x00102030);
    // Row 1: 3 key pixels, 2 others, 1 key pixel, then 64 others.
    for (int x : {0, 1, 2, 5}) source.Set(x, 1, 0x00FF00FF);
    MEMIMG image{};
    uint32_t key = 0x00FF00FF;
    ASSERT_EQ(MemImg_Create(&image, 70, 2, -1, key, 1, 0, 0, 1, nullptr), 0);
    // The last argument switches the key colour on for this transfer. The base remembers it in
    // UseTransColor, and the second copy, passing 0, clears it again.
    MemImg_CopyFromBaseImage(source.get(), nullptr, &image, 0, 0, 70, 2, 0, 0, 1);
    EXPECT_EQ(image.Base->SkipTableValid, 1);
    EXPECT_EQ(SkipRow(image, 0), (std::vector<uint8_t>{0x7F, 0x45, 0xC0}));
    EXPECT_EQ(SkipRow(image, 1), (std::vector<uint8_t>{0x02, 0x41, 0x00, 0x7F, 0xC0}));
    EXPECT_EQ(image.Base->UseTransColor, 1);
    // One column short of the image. The pixels may have changed under the old table, so it must
    // be marked invalid instead of staying in use.
    MemImg_CopyFromBaseImage(source.get(), nullptr, &image, 0, 0, 69, 2, 0, 0, 0);
    EXPECT_EQ(image.Base->SkipTableValid, 0) << "a smaller rectangle builds nothing";
    EXPECT_EQ(image.Base->UseTransColor, 0);
    MemImg_Free(&image);
}

TEST(MemImgTransfers, AlphaImagesGetPremultipliedCopies)
{
    BaseImageHolder source(4, 1, BASE_ARGB8);
    // With alpha the runs follow the alpha byte alone: 0 is skipped (0x00), the two pixels of 0x80
    // form one translucent run (0x81) even though one is black, and 0xFF is drawn plainly (0x40).
    const uint32_t pixels[4] = {0x00FFFFFF, 0x80FF8040, 0x80000000, 0xFF112233};
    for (int x = 0; x < 4; x++) source.Set(x, 0, pixels[x]);
    for (int type : {0, 1}) {
        MEMIMG image{};
        ASSERT_EQ(MemImg_Create(&image, 4, 1, -1, 0, type, 0, 1, 1, nullptr), 0);
        MemImg_CopyFromBaseImage(source.get(), nullptr, &image, 0, 0, 4, 1, 0, 0, 0);
        EXPECT_EQ(image.Base->PremulValid, 1);
        EXPECT_EQ(SkipRow(image, 0), (std::vector<uint8_t>{0x00, 0x81, 0x40, 0xC0})) << "type " << type;
        uint32_t stored = MemImg_GetPixelRaw(&image, 1, 0), premul;
        // The offset is 4 for both types, since alpha makes type 0 pixels 4 bytes wide as well.
        memcpy(&premul, image.PremulPixels + 4, 4);
        if (type == 1) {
            EXPECT_EQ(stored, 0x80FF8040u);
            // Each channel is multiplied by alpha and shifted by 8, so 255 becomes 127, 128
            // becomes 64 and 64 becomes 32: 0x807F4020. The alpha byte itself stays unscaled.
            EXPECT_EQ(premul, 0x80000000u | (255 * 128 >> 8) << 16 | (128 * 128 >> 8) << 8 | (64 * 128 >> 8));
        } else {
            // 0x80FF8040 packs to 0xFC08 in 5-6-5, with alpha above it in bits 16 to 23.
            uint32_t w = 0xF800 | (0x80 >> 2) << 5 | (0x40 >> 3);
            EXPECT_EQ(stored & 0xFFFFFF, 0x800000u | w) << "bits 24-31 carry nothing";
            // Each field is scaled in place and masked again, because the shift pushes low bits
            // into the neighbouring field: red 0xF800 becomes 0x7C00 and is cut to 0x7800. The
            // whole result is 0x807A04.
            uint32_t expected = ((w & 0xF800) * 128 >> 8 & 0xF800) | ((w & 0x07E0) * 128 >> 8 & 0x07E0) |
                                ((w & 0x1F) * 128 >> 8 & 0x1F) | 0x800000;
            EXPECT_EQ(premul, expected);
        }
        MemImg_Free(&image);
    }
}

TEST(MemImgTransfers, PalettesAreTakenWhole)
{
    BaseImageHolder source(4, 2, BASE_PAL8);
    // The first row uses index 1 only, the second has index 9 between zeros. The highest index in
    // use is 9, hence the PaletteCount of 10.
    for (int x = 0; x < 4; x++) {
        source.Set(x, 0, 1);
        source.Set(x, 1, x == 2 ? 9 : 0);
    }
    for (int type : {0, 1}) {
        MEMIMG image{};
        ASSERT_EQ(MemImg_Create(&image, 4, 2, -1, 0, type, 1, 0, 1, nullptr), 0);
        MemImg_CopyFromBaseImage(source.get(), nullptr, &image, 0, 0, 4, 2, 0, 0, 1);
        EXPECT_EQ(image.Base->PaletteCount, 10);
        EXPECT_EQ(MemImg_GetPixelRaw(&image, 2, 1), 9u);
        // Entries 200 and 255 lie beyond the count but must be converted too, both in the palette
        // and in its saved copy.
        for (int i : {1, 9, 200, 255}) {
            uint32_t e = source->ColorData.Palette[i];
            uint32_t r = e >> 16 & 0xFF, g = e >> 8 & 0xFF, b = e & 0xFF;
            uint32_t expected = type == 0 ? (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3) : r << 16 | g << 8 | b;
            uint32_t entry = 0, saved = 0;
            // Entry size depends on the colour type, so offset and length both use it. The targets
            // start at zero so that a shorter entry still compares as a full number.
            memcpy(&entry, image.Base->Palette + i * MemImg_PaletteEntryBytes(image.Base),
                   static_cast<size_t>(MemImg_PaletteEntryBytes(image.Base)));
            memcpy(&saved, image.Base->PaletteCopy + i * MemImg_PaletteEntryBytes(image.Base),
                   static_cast<size_t>(MemImg_PaletteEntryBytes(image.Base)));
            EXPECT_EQ(entry, expected) << "type " << type << " entry " << i;
            EXPECT_EQ(saved, expected);
        }
        // Palette pixels are transparent by their index.
        EXPECT_EQ(SkipRow(image, 1), (std::vector<uint8_t>{0x01, 0x40, 0x00, 0xC0}));
        MemImg_Free(&image);
    }
}

TEST(MemImgTransfers, SingleChannelImagesTakeTheRedChannel)
{
    BaseImageHolder source(2, 1, BASE_XRGB8);
    source.Set(0, 0, 0x00A01020);
    // Green and blue are at their maximum here, so an average or a brightness formula would give
    // far more than 0x33.
    source.Set(1, 0, 0x0033FFFF);
    MEMIMG image{};
    ASSERT_EQ(MemImg_Create(&image, 2, 1, -1, 0, 2, 0, 0, 0, nullptr), 0);
    MemImg_CopyFromBaseImage(source.get(), nullptr, &image, 0, 0, 2, 1, 0, 0, 0);
    EXPECT_EQ(MemImg_GetPixelRaw(&image, 0, 0), 0xA0u);
    EXPECT_EQ(MemImg_GetPixelRaw(&image, 1, 0), 0x33u);
    MemImg_Free(&image);
}

TEST(MemImgTransfers, CopiesBetweenImagesAndBack)
{
    MEMIMG wide{}, narrow{};
    ASSERT_EQ(MemImg_Create(&wide, 4, 4, -1, 0, 1, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(MemImg_Create(&narrow, 4, 4, -1, 0, 0, 0, 0, 0, nullptr), 0);
    MemImg_FillRectRaw(&wide, nullptr, 0x00FF0000);
    MemImg_FillRectRaw(&narrow, nullptr, 0);
    // Right and bottom are exclusive, so this is a 2 x 2 block. Copied to (0, 2) it covers columns
    // 0 and 1 of rows 2 and 3, and the checks at (2, 2) and (0, 1) watch its borders.
    RECT part = {1, 1, 3, 3};
    MemImg_CopyRect(&narrow, &wide, &part, 0, 2);
    // The copy converts between the two types: 0x00FF0000 in 32 bits becomes 0xF800 in 16.
    EXPECT_EQ(MemImg_GetPixelRaw(&narrow, 0, 2), 0xF800u);
    EXPECT_EQ(MemImg_GetPixelRaw(&narrow, 1, 3), 0xF800u);
    EXPECT_EQ(MemImg_GetPixelRaw(&narrow, 2, 2), 0u);
    EXPECT_EQ(MemImg_GetPixelRaw(&narrow, 0, 1), 0u);

    BaseImageHolder out(4, 4, BASE_XRGB8);
    out.Fill(0);
    MemImg_CopyToBaseImage(out.get(), &narrow, 0, 2, 2, 2, 1, 1, 0, 0);
    // Red widened from 5 bits: its top five bits set, whatever the conversion puts below them.
    EXPECT_EQ(out.Get(1, 1) & 0xF8FFFF, 0xF80000u);
    EXPECT_EQ(out.Get(3, 3) & 0xFFFFFF, 0u);
    out.Fill(0x00000001);
    // The block now starts one row higher, at a row of zeros, which is the key. The background of
    // 1 tells a skipped pixel from a black one that was written.
    MemImg_CopyToBaseImage(out.get(), &narrow, 0, 1, 2, 2, 0, 0, 0, 1);
    EXPECT_EQ(out.Get(0, 0), 0x00000001u) << "key pixels are skipped";
    EXPECT_EQ(out.Get(0, 1) & 0xF8FFFF, 0xF80000u);
    MemImg_Free(&wide);
    MemImg_Free(&narrow);

    // Images with a palette or with alpha are not copied back. The target has to keep its fill of
    // 7 although the source pixels are all ones.
    const struct {
        int Palette, Alpha;
    } refused[] = {{1, 0}, {0, 1}};
    for (const auto& r : refused) {
        MEMIMG image{};
        ASSERT_EQ(MemImg_Create(&image, 2, 2, -1, 0, 1, r.Palette, r.Alpha, 0, nullptr), 0);
        MemImg_FillRectRaw(&image, nullptr, 0xFFFFFFFF);
        out.Fill(0x00000007);
        MemImg_CopyToBaseImage(out.get(), &image, 0, 0, 2, 2, 0, 0, 0, 0);
        EXPECT_EQ(out.Get(0, 0), 0x00000007u);
        MemImg_Free(&image);
    }
}

TEST(MemImgTransfers, RawFillsClipToTheView)
{
    const struct {
        // The first rectangle keeps 3 x 3 = 9 pixels after clipping. The others lie outside the 8
        // x 8 image, have right before left, or have no width, and must fill nothing.
        RECT Rect;
        int Filled;
    } cases[] = {{{-5, -5, 3, 3}, 9}, {{10, 10, 20, 20}, 0}, {{6, 0, 2, 8}, 0}, {{2, 2, 2, 6}, 0}};
    for (int type : {0, 1, 2}) {
        for (const auto& c : cases) {
            MEMIMG image{};
            ASSERT_EQ(MemImg_Create(&image, 8, 8, -1, 0, type, 0, 0, 0, nullptr), 0);
            MemImg_FillRectRaw(&image, nullptr, 0);
            MemImg_FillRectRaw(&image, &c.Rect, 0x12345678);
            int filled = 0;
            for (int y = 0; y < 8; y++) {
                for (int x = 0; x < 8; x++) {
                    uint32_t v = MemImg_GetPixelRaw(&image, x, y);
                    // Zero marks an untouched pixel. That works because the fill value has a
                    // non-zero low part at every pixel size tested.
                    if (v == 0) continue;
                    filled++;
                    EXPECT_EQ(v, type == 0 ? 0x5678u : type == 2 ? 0x78u : 0x12345678u);
                    EXPECT_TRUE(x < 3 && y < 3);
                }
            }
            EXPECT_EQ(filled, c.Filled) << "type " << type << " rect " << c.Rect.left << "," << c.Rect.top;
            MemImg_Free(&image);
        }
    }
}

// Fills of every pixel size over widths that end on and off the 16-byte
// stores, whole images (one run) and inner rectangles (row by row): every
// pixel inside takes the value, none outside changes.
TEST(MemImgTransfers, RawFillsCoverExactlyTheRect)
{
    for (int type : {0, 1, 2}) {
        for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 17, 33}) {
            for (bool whole : {true, false}) {
                MEMIMG image{};
                ASSERT_EQ(MemImg_Create(&image, width, 4, -1, 0, type, 0, 0, 0, nullptr), 0);
                MemImg_FillRectRaw(&image, nullptr, 0xA5A5A5A5);
                // The inner rectangle leaves out the first and last row and, except for the
                // narrowest widths, columns at the sides: width 33 gives columns 11 to 24. It is
                // not empty even at width 1, where it is column 0.
                RECT rect = whole ? RECT{0, 0, width, 4} : RECT{width / 3, 1, width - width / 4, 3};
                MemImg_FillRectRaw(&image, &rect, 0x12345678);
                uint32_t inside = type == 0 ? 0x5678u : type == 2 ? 0x78u : 0x12345678u;
                // The background differs from the fill value at each pixel size, so a missed pixel
                // and an overrun both show up.
                uint32_t outside = type == 0 ? 0xA5A5u : type == 2 ? 0xA5u : 0xA5A5A5A5u;
                for (int y = 0; y < 4; y++) {
                    for (int x = 0; x < width; x++) {
                        bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                        ASSERT_EQ(MemImg_GetPixelRaw(&image, x, y), in ? inside : outside)
                            << "type " << type << " width " << width << " at " << x << "," << y;
                    }
                }
                MemImg_Free(&image);
            }
        }
    }
}

TEST(MemImgTransfers, LoadsImageFiles)
{
    std::wstring path = TempFilePath(L"memimg_load.bmp");
    BaseImageHolder picture(3, 2, BASE_XRGB8);
    picture.Fill(0x00204080);
    // One key pixel in the last column of the second row gives that row the run list 0x41, 0x00:
    // two drawn, one skipped.
    picture.Set(2, 1, 0x00FF00FF);
    ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), picture.get()), 0);
    MEMIMG image{};
    ASSERT_EQ(MemImg_LoadImageFile(path.c_str(), &image, 0x00FF00FF, 1, 0), 0);
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(MemImg_GetPixelRaw(&image, 0, 0) & 0xFFFFFF, 0x204080u);
    EXPECT_EQ(image.Base->TransColor & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(image.Base->SkipTableValid, 1);
    EXPECT_EQ(SkipRow(image, 1), (std::vector<uint8_t>{0x41, 0x00, 0xC0}));
    MemImg_Free(&image);
    // The record was freed just before, so it can be used again. A missing file must leave it
    // invalid.
    EXPECT_EQ(MemImg_LoadImageFile(L"Z:\\no\\such\\image.bmp", &image, 0, -1, 0), -1);
    EXPECT_EQ(MemImg_IsValid(&image), 0);

    // Damaged files: cut after the headers, cut inside them, and no image at all.
    FILE* file = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    std::vector<char> bytes(4096);
    // The buffer is cut to the bytes really read, so the lengths below are taken from the picture
    // saved above.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    fclose(file);
    // A BMP starts with a 14-byte file header and usually a 40-byte info header. 54 bytes
    // therefore keep both but no pixels, and 20 bytes end inside the second.
    const size_t lengths[] = {54, 20, 0};
    for (size_t length : lengths) {
        std::wstring damaged = TempFilePath(L"memimg_damaged.bmp");
        file = _wfopen(damaged.c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, length, file);
        fclose(file);
        // Counted again in each round, after the damaged file is written, so that only blocks left
        // behind by the failed load can make a difference.
        int blocks = Memory_GetAllocCount();
        MEMIMG broken{};
        EXPECT_EQ(MemImg_LoadImageFile(damaged.c_str(), &broken, 0, 1, 0), -1) << length << " bytes";
        EXPECT_EQ(MemImg_IsValid(&broken), 0);
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << "nothing is left allocated";
        DeleteFileW(damaged.c_str());
    }
    DeleteFileW(path.c_str());
}

} // namespace

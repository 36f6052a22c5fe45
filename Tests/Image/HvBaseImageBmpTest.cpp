// The BMP reader on files the tests build (every bit depth, both row orders,
// run-length codes, bit fields, the GDI path, damaged files) and the BMP
// writer read back.
#include "HvImageTestSupport.h"
#include "HvTestEntries.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Describes one BMP file for BuildBmp to lay out. Nothing here is checked, so a test can also
// describe a file the reader must refuse. A negative Height means the rows are stored top row
// first, so Pixels must be given in the order that sign calls for.
struct BMP_SPEC {
    int Width = 0, Height = 0, Bits = 24;
    uint32_t Compression = 0;
    std::vector<uint32_t> Table; // palette entries or masks after the header
    Bytes Pixels;
    uint32_t InfoSize = 40;
};

// Writes 14 bytes of file header, then InfoSize bytes of info header, then the table and the
// pixels. The fields up to the last zero add up to exactly 54 bytes, which is what lets the tests
// poke at fixed offsets such as 18 for the width or 54 for the first palette entry.
Bytes BuildBmp(const BMP_SPEC& s)
{
    ByteWriter w;
    // With a longer header the masks lie inside InfoSize and must not be counted twice: a 124-byte
    // header puts the pixels at 14 + 124 = 138. With 40 bytes the table comes on top, so 256
    // entries give 14 + 40 + 1024 = 1078.
    uint32_t table = s.InfoSize > 40 ? 0 : static_cast<uint32_t>(s.Table.size()) * 4;
    uint32_t offset = 14 + s.InfoSize + table;
    w.Text("BM").U32(offset + static_cast<uint32_t>(s.Pixels.size())).U32(0).U32(offset);
    // The cast keeps the bits of a negative height, so -2 is stored as 0xFFFFFFFE and reads back
    // as -2 when taken as signed.
    w.U32(s.InfoSize).U32(static_cast<uint32_t>(s.Width)).U32(static_cast<uint32_t>(s.Height)).U16(1).U16(s.Bits);
    // The colours-used field is among these zeros, so files built here never declare a palette
    // size. Tests that need one write the header by hand.
    w.U32(s.Compression).U32(0).U32(0).U32(0).U32(0).U32(0);
    if (s.InfoSize > 40) {
        // A longer header holds the masks right after the 40 bytes, then zeros.
        for (uint32_t i = 0; i < (s.InfoSize - 40) / 4; i++) w.U32(i < s.Table.size() ? s.Table[i] : 0);
        w.Raw(s.Pixels);
        return w.Data;
    }
    for (uint32_t v : s.Table) w.U32(v);
    w.Raw(s.Pixels);
    return w.Data;
}

// Rows of a w x h image of bytes-per-pixel b, each pixel value f(x, y), padded to 4.
template <typename F>
Bytes Rows(int width, int height, int bytes, bool bottomUp, F f)
{
    // Rows are rounded up to a multiple of 4 bytes: 3 pixels of 3 bytes are 9 bytes and take 12.
    // The padding stays zero from the fill below.
    int stride = (width * bytes + 3) / 4 * 4;
    Bytes data(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; y++) {
        // f is always asked in image coordinates with y = 0 at the top. Only the place in the file
        // changes: in a bottom-up image of 2 rows, y = 0 goes to file row 1.
        int fileRow = bottomUp ? height - 1 - y : y;
        for (int x = 0; x < width; x++) {
            uint32_t v = f(x, y);
            // Low byte first, and bytes past the pixel size are dropped: 0x11223344 at 3 bytes is
            // stored as 44 33 22.
            for (int i = 0; i < bytes; i++) data[fileRow * stride + x * bytes + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    return data;
}

// Entry i has i in all three colours and 0xFF in the fourth byte, so entry 1 is 0xFF010101. The
// set fourth byte lets a test see that the reader clears it.
std::vector<uint32_t> Grey(int entries)
{
    std::vector<uint32_t> table;
    for (int i = 0; i < entries; i++) table.push_back(static_cast<uint32_t>(i * 0x010101 + 0xFF000000u));
    return table;
}

TEST(BmpReader, TrueColourDepthsInBothRowOrders)
{
    const struct {
        int Bits;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        int Bytes;
        // Unused is the expected NoneMask, the bits that belong to no channel: 5-5-5 masks in 16
        // bits leave 0x8000. The plain 32-bit case expects 0 there, since its fourth byte counts
        // as alpha.
        uint32_t Red, Green, Unused;
    } cases[] = {
        {24, 0, {}, 3, 0xFF0000, 0xFF00, 0},
        {32, 0, {}, 4, 0xFF0000, 0xFF00, 0},
        {16, 0, {}, 2, 0x7C00, 0x3E0, 0x8000},
        {16, 3, {0xF800, 0x7E0, 0x1F}, 2, 0xF800, 0x7E0, 0},
        {16, 3, {0x7C00, 0x3E0, 0x1F}, 2, 0x7C00, 0x3E0, 0x8000},
        {32, 3, {0xFF0000, 0xFF00, 0xFF}, 4, 0xFF0000, 0xFF00, 0xFF000000u},
        {32, 3, {0xFF000000u, 0xFF0000, 0xFF00}, 4, 0xFF000000u, 0xFF0000, 0xFF},
    };
    for (const auto& c : cases) {
        for (bool bottomUp : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Bits << " bits, compression " << c.Compression << ", bottom-up "
                                            << bottomUp);
            BMP_SPEC s;
            s.Width = 3;
            // The sign of the height chooses the row order, and it must agree with the flag given
            // to Rows below. The reader is expected to report 2 either way.
            s.Height = bottomUp ? 2 : -2;
            s.Bits = c.Bits;
            s.Compression = c.Compression;
            s.Table = c.Masks;
            // Steps in x change the first, second and fourth bytes and steps in y the third, so a
            // wrong offset shows up. Pixel (2, 1) is 0x13233946, of which a 3-byte pixel keeps
            // 0x233946 and a 2-byte pixel 0x3946.
            auto value = [](int x, int y) { return static_cast<uint32_t>(0x11223344u + x * 0x01000301u + y * 0x010000); };
            s.Pixels = Rows(3, 2, c.Bytes, bottomUp, value);
            ImageHolder image;
            ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
            EXPECT_EQ(image->Width, 3);
            EXPECT_EQ(image->Height, 2);
            EXPECT_EQ(image->ColorData.PixelByte, c.Bytes);
            EXPECT_EQ(image->ColorData.RedMask, c.Red);
            EXPECT_EQ(image->ColorData.GreenMask, c.Green);
            EXPECT_EQ(image->ColorData.NoneMask, c.Unused);
            EXPECT_EQ(image->Pitch, (3 * c.Bytes + 3) / 4 * 4);
            for (int y = 0; y < 2; y++) {
                for (int x = 0; x < 3; x++) {
                    // Must start at zero, because the copy below fills only the pixel's own 2, 3
                    // or 4 bytes.
                    uint32_t stored = 0;
                    memcpy(&stored, static_cast<uint8_t*>(image->GraphData) + y * image->Pitch + x * c.Bytes, c.Bytes);
                    // A 4-byte pixel is handled apart because shifting a 32-bit value by 32 is
                    // undefined. For 2 bytes the mask comes to 0xFFFF.
                    uint32_t mask = c.Bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * c.Bytes)) - 1;
                    EXPECT_EQ(stored, value(x, y) & mask) << "row 0 is the top row";
                }
            }
        }
    }
}

TEST(BmpReader, PaletteDepthsGiveOneBytePerPixel)
{
    const struct {
        // Highest is the expected MaxPaletteNo. It has only the steps 15 and 255 here, so a 1-bit
        // file gives 15 and not 1.
        int Bits, Highest;
        // Pixels are packed from the high end of each byte: 0xA8 is 10101000, so its first five
        // bits are 1, 0, 1, 0, 1, and 0x12 at 4 bits gives 1, then 2.
        Bytes Row; // one row of 5 pixels, already padded
        uint8_t Expected[5];
    } cases[] = {
        {1, 15, {0xA8, 0, 0, 0}, {1, 0, 1, 0, 1}},
        {4, 15, {0x12, 0x34, 0xF0, 0}, {1, 2, 3, 4, 15}},
        {8, 255, {9, 8, 7, 200, 255, 0, 0, 0}, {9, 8, 7, 200, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        BMP_SPEC s;
        s.Width = 5;
        s.Height = 2;
        s.Bits = c.Bits;
        s.Table = Grey(1 << c.Bits);
        s.Pixels = Bytes(c.Row.size(), 0); // the bottom row: zeros
        // The height is positive, so the row appended last in the file is the one expected at the
        // start of GraphData.
        s.Pixels.insert(s.Pixels.end(), c.Row.begin(), c.Row.end());
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
        EXPECT_EQ(image->ColorData.PixelByte, 1);
        EXPECT_EQ(image->ColorData.MaxPaletteNo, c.Highest);
        EXPECT_EQ(image->ColorData.Palette[1], 0x010101u) << "palette alpha cleared";
        if (c.Bits == 1) {
            EXPECT_EQ(image->ColorData.Palette[2], 0u) << "only 2 entries copied";
        }
        const uint8_t* top = static_cast<const uint8_t*>(image->GraphData);
        EXPECT_EQ(0, memcmp(top, c.Expected, 5)) << "the last file row is the top row";
        const uint8_t* bottom = top + image->Pitch;
        for (int x = 0; x < 5; x++) EXPECT_EQ(bottom[x], 0);
    }
}

// A 32-bit file whose fourth bytes are all zero is clear (alpha 0) while the
// switch is off and opaque while it is on; one byte set anywhere makes it
// alpha either way.
TEST(BmpReader, Bmp32AlphaCheckDecidesAllZeroFourthBytes)
{
    BMP_SPEC s;
    s.Width = 2;
    s.Height = 1;
    s.Bits = 32;
    s.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    const struct {
        int Check;
        uint8_t LastAlpha;
        // Only the pair of switch on and no fourth byte set gives a width of 0. With the last byte
        // at 1 the width is 8 under both settings.
        int AlphaWidth;
    } cases[] = {{0, 0, 8}, {1, 0, 0}, {0, 1, 8}, {1, 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "check " << c.Check << ", last alpha " << int(c.LastAlpha));
        // The switch is not part of the image and keeps its value between reads, so each case sets
        // it before reading.
        BaseImage_SetBmp32AlphaCheck(c.Check);
        // Byte 7 is the fourth byte of the second pixel. The first pixel's stays 0, which shows
        // that one set byte anywhere in the image is enough.
        s.Pixels[7] = c.LastAlpha;
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
        EXPECT_EQ(image->ColorData.AlphaWidth, c.AlphaWidth);
        RGBA first = PixelOf(image.get(), 0, 0);
        EXPECT_EQ(first.R, 3);
        EXPECT_EQ(first.B, 1);
        // Where the width is 0 there is no alpha channel to compare, so that case stops at the
        // colours.
        if (c.AlphaWidth != 0) EXPECT_EQ(first.A, 0) << "the fourth byte is the alpha";
    }
    // Put back to off for the tests that run later in the same process, which read 32-bit files
    // too.
    BaseImage_SetBmp32AlphaCheck(0);
}

// An alpha mask, after a 40-byte header (compression 6) or inside a version 5
// header, gives the pixels their alpha.
TEST(BmpReader, AlphaMasksCarryAlpha)
{
    // The masks put the channels in unusual places on purpose of the check: in the second case
    // pixel 0x30201040 has red in its second byte (0x10) and alpha in its lowest (0x40). In the
    // third, 0x9F3C splits into alpha 9, red F, green 3 and blue C, and each 4-bit value widens by
    // repeating itself, 9 to 0x99.
    const struct {
        const char* Name;
        uint32_t Compression, InfoSize;
        int Bits;
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        RGBA Want;
    } cases[] = {
        {"compression 6", 6, 40, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0x80102030u, {0x10, 0x20, 0x30, 0x80}},
        {"version 5 header", 3, 124, 32, {0xFF00, 0xFF0000, 0xFF000000u, 0xFF}, 0x30201040u, {0x10, 0x20, 0x30, 0x40}},
        {"16 bits, 4 each", 6, 40, 16, {0xF00, 0xF0, 0xF, 0xF000}, 0x9F3C, {0xFF, 0x33, 0xCC, 0x99}},
    };
    for (const auto& c : cases) {
        BMP_SPEC s;
        s.Width = 1;
        s.Height = 1;
        s.Bits = c.Bits;
        s.Compression = c.Compression;
        s.InfoSize = c.InfoSize;
        s.Table = c.Masks;
        s.Pixels = Rows(1, 1, c.Bits / 8, true, [&](int, int) { return c.Pixel; });
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0) << c.Name;
        EXPECT_GT(image->ColorData.AlphaWidth, 0) << c.Name;
        EXPECT_EQ(PixelOf(image.get(), 0, 0), c.Want) << c.Name;
    }
}

// The pixel offset, not the palette's end, says where the pixels begin: a gap
// between them is passed over, with the whole palette or the colours declared.
TEST(BmpReader, AGapAfterThePaletteIsPassedOver)
{
    for (int declared : {0, 16}) {
        SCOPED_TRACE(declared);
        // A declared count of 0 stands for the full 256 entries of an 8-bit file. The offsets
        // become 14 + 40 + 1024 + 36 = 1114 and 14 + 40 + 64 + 36 = 154.
        int entries = declared == 0 ? 256 : declared;
        // The filler value differs from every pixel value, so a reader that started at the
        // palette's end would fail the row check.
        Bytes gap(36, 0xEE);
        ByteWriter w;
        uint32_t offset = 14 + 40 + static_cast<uint32_t>(entries) * 4 + static_cast<uint32_t>(gap.size());
        w.Text("BM").U32(offset + 8).U32(0).U32(offset);
        w.U32(40).U32(4).U32(2).U16(1).U16(8).U32(0).U32(8).U32(0).U32(0).U32(static_cast<uint32_t>(declared)).U32(0);
        for (int i = 0; i < entries; i++) w.U32(static_cast<uint32_t>(i * 0x010203));
        w.Raw(gap).Raw({1, 2, 3, 4, 5, 6, 7, 8});
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, w.Data, image.get()), 0);
        const uint8_t top[4] = {5, 6, 7, 8};
        EXPECT_EQ(0, memcmp(image->GraphData, top, 4)) << "the last stored row is the top row";
        EXPECT_EQ(image->ColorData.Palette[3], 0x030609u);
    }
}

// The colours-used field does not size the palette: a 4-bit file always takes 16
// entries from behind the header, those past a short palette coming from the
// bytes that follow it, and indices past the colours it declares are kept.
TEST(BmpReader, PalettesTakeEveryEntryOfTheBitCountWhateverTheColoursUsed)
{
    for (uint32_t declared : {2u, 300u}) {
        SCOPED_TRACE(declared);
        ByteWriter w;
        // Room for two palette entries only, so the pixels start at 62. The reader's 16 entries
        // from offset 54 run on to 118, across the pixel row and the words after it.
        uint32_t offset = 14 + 40 + 2 * 4;
        w.Text("BM").U32(offset + 64).U32(0).U32(offset);
        w.U32(40).U32(2).U32(1).U16(1).U16(4).U32(0).U32(4).U32(0).U32(0).U32(declared).U32(0);
        w.U32(0x000000).U32(0xFFFFFF);
        // The pixel row (indices 1 and 5), then bytes the palette's tail reads.
        w.Raw({0x15, 0, 0, 0});
        // The palette's entry 2 falls on the pixel row and entry 3 on the first of these words, so
        // entry n is word n - 3: entry 5 is 0x102032 and entry 15 is 0x10203C. Fifteen words and
        // the row make up the 64 bytes declared above.
        for (int i = 0; i < 15; i++) w.U32(0x00102030u + static_cast<uint32_t>(i));
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, w.Data, image.get()), 0);
        const uint8_t* row = static_cast<const uint8_t*>(image->GraphData);
        EXPECT_EQ(row[0], 1);
        EXPECT_EQ(row[1], 5);
        EXPECT_EQ(image->ColorData.Palette[1], 0xFFFFFFu);
        EXPECT_EQ(image->ColorData.Palette[2], 0x15u) << "the first pixel bytes";
        EXPECT_EQ(image->ColorData.Palette[5], 0x102032u);
        EXPECT_EQ(image->ColorData.Palette[15], 0x10203Cu) << "16 entries";
    }
}

TEST(BmpReader, RunLengthCodesStayInsideTheImage)
{
    BMP_SPEC s;
    s.Width = 4;
    s.Height = 3;
    s.Bits = 8;
    s.Compression = 1;
    s.Table = Grey(256);
    // Bottom row: run of 3 x 5, end of line; middle: run 1 x 9, absolute 3 bytes (padded), end of line; top:
    // delta (2, 0), run of 2 x 4; end of bitmap.
    s.Pixels = {3, 5, 0, 0, 1, 9, 0, 3, 7, 8, 6, 0, 0, 0, 0, 2, 2, 0, 2, 4, 0, 1};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
    const uint8_t* p = static_cast<const uint8_t*>(image->GraphData);
    // Pixels the codes never reach stay 0: the two skipped by the delta in the top row and the
    // last one in the bottom row, whose line ended after 3.
    const uint8_t expected[3][4] = {{0, 0, 4, 4}, {9, 7, 8, 6}, {5, 5, 5, 0}};
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) EXPECT_EQ(p[y * image->Pitch + x], expected[y][x]) << x << "," << y;
    }

    // A run past the row's end or a delta past the image is a broken stream: it
    // fails the read instead of writing past the block or passing as a picture.
    for (const Bytes& broken : {Bytes{0, 0, 0, 0, 200, 4, 0, 1}, Bytes{0, 2, 255, 255, 9, 9, 0, 1}}) {
        BMP_SPEC bad = s;
        bad.Pixels = broken;
        ImageHolder refused;
        EXPECT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(bad), refused.get()), -1);
        EXPECT_EQ(refused->GraphData, nullptr);
        // Not a field of the record is written, the palette format included.
        BASEIMAGE untouched;
        // Cleared with memset so that any padding bytes are zero as well, since the comparison
        // below covers the whole record byte by byte.
        memset(&untouched, 0, sizeof(untouched));
        EXPECT_EQ(memcmp(refused.get(), &untouched, sizeof(untouched)), 0);
    }

    s.Compression = 2;
    s.Bits = 4;
    s.Table = Grey(16);
    // The count is in pixels, not bytes: 4 with 0x12 gives 1, 2, 1, 2. The absolute run of 3 takes
    // two bytes, A, B and C with the last nibble unused, and as two is already even no padding
    // byte follows.
    s.Pixels = {4, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1};
    ImageHolder nibbles;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), nibbles.get()), 0);
    const uint8_t* q = static_cast<const uint8_t*>(nibbles->GraphData);
    const uint8_t bottom[4] = {1, 2, 1, 2};
    const uint8_t middle[4] = {10, 11, 12, 0};
    EXPECT_EQ(0, memcmp(q + 2 * nibbles->Pitch, bottom, 4)) << "the run alternates its two nibbles";
    EXPECT_EQ(0, memcmp(q + nibbles->Pitch, middle, 4));
    // A plain 4-bit file gives 15 here, but a run-length one is reported with the full 8-bit
    // range.
    EXPECT_EQ(nibbles->ColorData.MaxPaletteNo, 255);
}

// A run-length file decodes by its compression alone, whatever bit count it
// declares; a palette its bit count does not bring stays black.
TEST(BmpReader, RunLengthFilesDecodeByTheirCompressionWhateverTheBitCount)
{
    const struct {
        uint32_t Compression;
        int Bits;
        Bytes Codes;
        uint8_t Expected[4];
        // Entry1 is the expected second palette entry. The 24-bit case has no table in its file,
        // so the entry stays 0 although the pixels are still decoded to one-byte indices. In the
        // first case index 200 is kept even though the file brings 16 entries.
        uint32_t Entry1;
    } cases[] = {
        {1, 4, {3, 200, 0, 1}, {200, 200, 200, 0}, 0x010101},
        {2, 8, {4, 0x12, 0, 1}, {1, 2, 1, 2}, 0x010101},
        {1, 24, {2, 7, 0, 1}, {7, 7, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        BMP_SPEC s;
        s.Width = 4;
        s.Height = 1;
        s.Bits = c.Bits;
        s.Compression = c.Compression;
        // The shift is only meaningful up to 8 bits. For 24 the table stays empty and the pixels
        // follow the header at 54.
        if (c.Bits <= 8) s.Table = Grey(1 << c.Bits);
        s.Pixels = c.Codes;
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
        EXPECT_EQ(image->ColorData.PixelByte, 1);
        EXPECT_EQ(0, memcmp(image->GraphData, c.Expected, 4));
        EXPECT_EQ(image->ColorData.Palette[1], c.Entry1);
    }
}

TEST(BmpReader, TwoBitFilesAndOtherMasksReadAsTheyStand)
{
    BMP_SPEC s;
    s.Width = 3;
    s.Height = 1;
    s.Bits = 2;
    s.Table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    s.Pixels = {0x1B, 0, 0, 0}; // 0, 1, 2, 3
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
    EXPECT_EQ(image->ColorData.PixelByte, 1);
    const RGBA want[3] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
    for (int x = 0; x < 3; x++) {
        RGBA got = PixelOf(image.get(), x, 0);
        // The alpha is replaced by a constant on both sides of such comparisons, so only the
        // colours are judged.
        EXPECT_EQ((RGBA{got.R, got.G, got.B, 255}), want[x]) << x;
    }

    BMP_SPEC fields;
    fields.Width = 1;
    fields.Height = 1;
    fields.Bits = 32;
    fields.Compression = 3;
    // Red is in the lowest byte here, the reverse of the usual order, so the bytes 10 20 30 must
    // come back as red 0x10, green 0x20 and blue 0x30.
    fields.Table = {0xFF, 0xFF00, 0xFF0000};
    fields.Pixels = {0x10, 0x20, 0x30, 0};
    ImageHolder drawn;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(fields), drawn.get()), 0);
    RGBA got = PixelOf(drawn.get(), 0, 0);
    EXPECT_EQ((RGBA{got.R, got.G, got.B, 0}), (RGBA{0x10, 0x20, 0x30, 0})) << "masks outside the table";

    BMP_SPEC mismatched = fields;
    mismatched.Bits = 16;
    // The red mask 0xFF0000 lies wholly above the 16 bits of a pixel, so no pixel could ever
    // supply it and the read must fail without a block.
    mismatched.Table = {0xFF0000, 0xFF00, 0xFF};
    ImageHolder safe;
    EXPECT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(mismatched), safe.get()), -1) << "32-bit masks on a 16-bit file";
    EXPECT_EQ(safe->GraphData, nullptr);

    // 16-bit masks on a 32-bit file keep 4-byte pixels: the second pixel is green, not the first one's padding.
    BMP_SPEC wide = fields;
    wide.Width = 2;
    wide.Table = {0xF800, 0x7E0, 0x1F};
    wide.Pixels = {0x1F, 0xF8, 0, 0, 0xE0, 0x07, 0, 0};
    ImageHolder four;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(wide), four.get()), 0);
    EXPECT_EQ(four->ColorData.PixelByte, 4);
    RGBA second = PixelOf(four.get(), 1, 0);
    EXPECT_EQ((RGBA{second.R, second.G, second.B, 0}), (RGBA{0, 255, 0, 0})) << "16-bit masks on a 32-bit file";
}

TEST(BmpReader, LongHeadersTakeMasksFromOffset54)
{
    BMP_SPEC s;
    s.Width = 1;
    s.Height = 1;
    s.Bits = 16;
    s.Compression = 3;
    // The header runs to 138, yet the masks are still read from 14 + 40 = 54, where BuildBmp puts
    // them inside it. The fourth mask is written as 0, so the image has no alpha.
    s.InfoSize = 124;
    s.Table = {0xF800, 0x7E0, 0x1F};
    s.Pixels = {0x1F, 0xF8, 0, 0};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get()), 0);
    EXPECT_EQ(image->ColorData.GreenWidth, 6);
    // The stored value is 0xF81F: red and blue full, green empty. The full 5-bit value 31 widens
    // to 255, and the missing alpha reads as 0.
    EXPECT_EQ(PixelOf(image.get(), 0, 0), (RGBA{255, 0, 255, 0}));
}

TEST(BmpReader, HeaderOnlyAllocatesNothing)
{
    BMP_SPEC s;
    s.Width = 7;
    s.Height = -5;
    s.Bits = 24;
    s.Pixels = Bytes(24 * 5, 0);
    ImageHolder image;
    // The last argument asks for the header only. Size and pixel format are still filled in, and
    // the height loses its sign as in a full read.
    ASSERT_EQ(ReadWith(BaseImage_ReadBmp, BuildBmp(s), image.get(), 1), 0);
    EXPECT_EQ(image->Width, 7);
    EXPECT_EQ(image->Height, 5);
    EXPECT_EQ(image->GraphData, nullptr);
    EXPECT_EQ(image->ColorData.PixelByte, 3);
}

TEST(BmpReader, DamagedAndTruncatedFilesAreRefusedOrPadded)
{
    BMP_SPEC good;
    good.Width = 4;
    good.Height = 4;
    good.Bits = 24;
    // Values count from 1 along the image, so the bottom-left pixel, stored first at offset 54, is
    // 0 + 3 * 4 + 1 = 13.
    good.Pixels = Rows(4, 4, 3, true, [](int x, int y) { return static_cast<uint32_t>(x + y * 4 + 1); });
    Bytes file = BuildBmp(good);
    // Every truncation before the first pixel byte fails; one inside the pixels keeps what arrived.
    for (size_t length = 0; length < file.size(); length++) {
        Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
        ImageHolder image;
        int result = ReadWith(BaseImage_ReadBmp, cut, image.get());
        // The headers fill 54 bytes, so a cut of 55 is the shortest that holds a pixel byte. That
        // one byte is the blue of the bottom-left pixel, which is why the check below works at
        // every longer length.
        if (length < 55) {
            EXPECT_EQ(result, -1) << "cut at " << length;
        } else {
            ASSERT_EQ(result, 0) << "cut at " << length;
            EXPECT_EQ(PixelOf(image.get(), 0, 3).B, 13) << "the first file row is the bottom row";
        }
    }
    const struct {
        const char* Name;
        // Offsets into the file built above: 10 is the pixel offset, 18 the width, 22 the height,
        // 28 the bit count and 30 the compression. The huge height 0x80000001 is negative when
        // signed, so it tests the size after the sign is taken off.
        size_t Offset;
        uint32_t Value;
    } damages[] = {
        {"zero width", 18, 0},           {"negative width", 18, 0xFFFFFFFF}, {"zero height", 22, 0},
        {"huge width", 18, 0x7FFFFFFF},  {"huge height", 22, 0x80000001},    {"zero bit count", 28, 0},
        {"offset past the end", 10, 0x10000}, {"bit fields on 24 bits", 30, 3},    {"unknown compression", 30, 9},
    };
    for (const auto& d : damages) {
        Bytes bad = file;
        for (int i = 0; i < 4 && d.Offset + i < bad.size(); i++) {
            // The bit count is 2 bytes wide. Writing all four would also clear the low half of the
            // compression at 30, so the case would no longer damage one field alone.
            if (d.Offset == 28 && i >= 2) break;
            bad[d.Offset + i] = static_cast<uint8_t>(d.Value >> (8 * i));
        }
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadBmp, bad, image.get()), -1) << d.Name;
    }
    Bytes notBmp = file;
    notBmp[1] = 'X';
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_ReadBmp, notBmp, image.get()), -1);
}

TEST(BmpWriter, WritesPaletteAndTrueColourFilesThatReadBack)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(3, 2, argb.get()), 0);
    for (int y = 0; y < 2; y++) {
        // Every pixel differs in red or green, while blue 7 marks the first byte of a stored
        // pixel. The alpha of 99 has no place in a 24-bit file, so the pixels read back below have
        // alpha 0.
        for (int x = 0; x < 3; x++) BaseImage_SetPixelRGBA(argb.get(), x, y, x * 40, y * 50, 7, 99);
    }
    std::wstring path = TempPath(L"argb.bmp");
    ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), argb.get()), 0);
    Bytes file = ReadFileBytes(path);
    // 3 pixels take 9 bytes, padded to 12, and two rows after 54 bytes of headers make 78.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(file[54], 7);
    EXPECT_EQ(file[54 + 1], 50) << "the first stored row is the bottom row (green 50)";
    EXPECT_EQ(file[54 + 9], 0) << "row padding is zero";
    ImageHolder back;
    ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) EXPECT_EQ(PixelOf(back.get(), x, y), (RGBA{x * 40, y * 50, 7, 0}));
    }

    // Each wide character is cut to a single char, which needs a path made of ASCII characters.
    std::string narrow(path.begin(), path.end());
    std::string longer = narrow + "XYZ";
    // The file from the wide save must go first, or the load below could find it even if the Len
    // save had written to the longer name.
    RemoveFile(path);
    ASSERT_EQ(BaseImage_SaveBmpLen(longer.c_str(), narrow.size(), argb.get()), 0) << "the Len form takes the length";
    ImageHolder viaLen;
    ASSERT_EQ(BaseImage_LoadFileLen(longer.c_str(), narrow.size(), viaLen.get(), 0), 0);
    EXPECT_EQ(PixelOf(viaLen.get(), 2, 1), (RGBA{80, 50, 7, 0}));
    ImageHolder viaNarrow;
    ASSERT_EQ(BaseImage_LoadFile(narrow.c_str(), viaNarrow.get(), 0), 0);

    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(5, 1, palette.get(), 1), 0);
    const uint8_t indices[5] = {0, 7, 255, 3, 64};
    memcpy(palette->GraphData, indices, 5);
    ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), palette.get()), 0);
    file = ReadFileBytes(path);
    // 54 bytes of headers, 256 entries of 4 bytes and one row of 5 indices padded to 8. The pixels
    // therefore start at 1078, the offset checked next.
    ASSERT_EQ(file.size(), 1086u);
    EXPECT_EQ(file[10] | file[11] << 8, 1078);
    // Entries are stored blue, green, red, zero, so entry 7 begins at 82 and its red is at 84.
    EXPECT_EQ(file[54 + 7 * 4 + 2], 255);
    EXPECT_EQ(file[54 + 7 * 4 + 3], 0) << "palette alpha dropped";
    ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0);
    EXPECT_EQ(0, memcmp(back->GraphData, indices, 5));

    const struct {
        int (*Create)(int, int, BASEIMAGE*);
        uint32_t Pixel;
        // The expected bytes show that narrow channels are shifted up without filling the low
        // bits: 5 bits of 31 give 248, 6 bits of 63 give 252 and 4 bits of 15 give 0xF0. That
        // differs from PixelOf, where a full channel reads as 255.
        uint8_t B, G, R;
    } formats[] = {{BaseImage_CreateR5G6B5, 0xFFFF, 248, 252, 248}, {BaseImage_CreateABGR8, 0x281E140A, 30, 20, 10},
                   {BaseImage_CreateA4R4G4B4, 0x0F0F, 0xF0, 0, 0xF0}};
    for (const auto& f : formats) {
        ImageHolder image;
        ASSERT_EQ(f.Create(1, 1, image.get()), 0);
        // Copies the low bytes of the value, 2 for the 16-bit formats and 4 for the other, which
        // relies on little-endian order.
        memcpy(image->GraphData, &f.Pixel, image->ColorData.PixelByte);
        ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), image.get()), 0);
        file = ReadFileBytes(path);
        ASSERT_EQ(file.size(), 58u);
        EXPECT_EQ(file[54], f.B);
        EXPECT_EQ(file[55], f.G);
        EXPECT_EQ(file[56], f.R);
    }
    RemoveFile(path);
    // The folder does not exist, so the open fails. The call has to run inside the capture for its
    // log line to be caught.
    std::wstring log =
        CaptureLog([&] { EXPECT_EQ(BaseImage_SaveBmpW(L"Z:\\no\\such\\folder\\x.bmp", argb.get()), -1); });
    EXPECT_NE(log.find(L"ＢＭＰセーブ用ファイルのオープンに失敗しました\n"), std::wstring::npos) << "the log line";
}

// An image of no pixels gives a file of its headers alone (and the palette for 8 bits) with its size
// in the header; a negative size writes nothing.
TEST(BmpWriter, ImagesOfNoPixelsGiveTheHeadersAlone)
{
    const struct {
        int Width, Height, Palette, Result;
        size_t Size;
    } cases[] = {{0, 2, 0, 0, 54}, {3, 0, 0, 0, 54}, {0, 1, 1, 0, 1078}, {-3, 2, 0, -1, 0}, {3, -2, 0, -1, 0}};
    std::wstring path = TempPath(L"empty.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << (c.Palette ? ", palette" : ""));
        // The first refused case follows one that leaves a 1078-byte file, and without this
        // removal that file would be taken for its output.
        RemoveFile(path);
        ImageHolder image;
        ASSERT_EQ(c.Palette ? BaseImage_CreatePal8(1, 1, image.get(), 1) : BaseImage_CreateARGB8(1, 1, image.get()), 0);
        // The image is created as 1 x 1 and its size fields are changed afterwards, so the odd
        // size reaches the writer without passing through the create call.
        image->Width = c.Width;
        image->Height = c.Height;
        ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), image.get()), c.Result);
        Bytes file = ReadFileBytes(path);
        ASSERT_EQ(file.size(), c.Size);
        if (c.Size == 0) continue;
        // Two bytes are enough for these sizes: 1078 is stored as 0x36, 0x04.
        EXPECT_EQ(file[2] | file[3] << 8, static_cast<int>(c.Size)) << "file size";
        EXPECT_EQ(file[18] | file[19] << 8, c.Width);
        EXPECT_EQ(file[22] | file[23] << 8, c.Height);
        EXPECT_EQ(file[28], c.Palette ? 8 : 24);
    }
    RemoveFile(path);
}

// Images of float channels are written as 24-bit files of their colours clamped to 0-1, each
// times 255 cut to an integer; a packed width with no BMP form writes nothing and fails.
TEST(BmpWriter, FloatImagesAreWrittenConverted)
{
    // Holds values above 1 and below 0 for the clamp. The others are sums of a few powers of two
    // and so are exact in 16-bit floats too, which lets both formats share one set of expected
    // results.
    const float channels[4][3] = {{1.5f, 0.5f, -0.25f}, {0.25f, 1.0f, 0.0f}, {0.75f, 0.125f, 2.0f},
                                  {0.0f, 0.0f, 1.0f}};
    // Cuts and does not round: 0.5 gives 127 from 127.5, and 0.125 gives 31 from 31.875.
    auto level = [](float c) { return c >= 1.0f ? 255 : c <= 0.0f ? 0 : static_cast<int>(c * 255.0f); };
    std::wstring path = TempPath(L"float.bmp");
    for (auto create : {BaseImage_CreateRGBAF16, BaseImage_CreateRGBAF32}) {
        RemoveFile(path);
        ImageHolder floats;
        ASSERT_EQ(create(2, 2, floats.get()), 0);
        for (int i = 0; i < 4; i++) {
            const float* c = channels[i];
            // Entry i goes to column i % 2 of row i / 2, so entry 3 is pixel (1, 1). The alpha of
            // 0.5 is lost in the 24-bit file and reads back as 0.
            ASSERT_EQ(BaseImage_SetPixelRGBAF(floats.get(), i % 2, i / 2, c[0], c[1], c[2], 0.5f), 0);
        }
        ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), floats.get()), 0);
        Bytes file = ReadFileBytes(path);
        ASSERT_EQ(file.size(), 54u + 2 * 8);
        EXPECT_EQ(file[28], 24);
        ImageHolder back;
        ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0);
        for (int i = 0; i < 4; i++) {
            const float* c = channels[i];
            EXPECT_EQ(PixelOf(back.get(), i % 2, i / 2), (RGBA{level(c[0]), level(c[1]), level(c[2]), 0})) << i;
        }
    }
    // Clears the last float file, so an empty result at the end proves that the refused save
    // created nothing.
    RemoveFile(path);
    ImageHolder odd;
    ASSERT_EQ(BaseImage_CreateARGB8(1, 1, odd.get()), 0);
    // Only the recorded depth is changed. The pixel block is still that of a normal 32-bit image,
    // so the refusal must come from the depth alone.
    odd->ColorData.ColorBitDepth = 12;
    EXPECT_EQ(BaseImage_SaveBmpW(path.c_str(), odd.get()), -1);
    EXPECT_TRUE(ReadFileBytes(path).empty());
}

} // namespace

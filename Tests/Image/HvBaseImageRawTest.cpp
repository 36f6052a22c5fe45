// The raw "BGRA" and "KBIM" readers on files the tests build, and their
// refusal of headers that would lead readers past the pixel block.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Bgra and Kbim lay out a file byte by byte in memory, and the tests pass the result to one reader
// through ReadWith, or to the whole decoder chain through DecodeBytes. Kbim takes its fields from
// a KBIM_SPEC, whose mask and palette bytes come from MaskDescription. The sizes written in a
// header are independent of the pixel bytes that follow, so a test can make the two disagree. A
// result of 0 means the image was read and -1 that it was refused.
Bytes Bgra(int depth, int width, int height, const Bytes& pixels)
{
    ByteWriter w;
    w.Text("BGRA").U8(depth).U8(depth).U8(depth).U8(depth).U32(static_cast<uint32_t>(width));
    w.U32(static_cast<uint32_t>(height)).Raw(pixels);
    return w.Data;
}

TEST(RawBgraReader, EightAndSixteenBitChannels)
{
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(8, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), image.get()), 0);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    EXPECT_EQ(image->Pitch, 8);
    // Pixels are stored blue first: the second one is 5, 6, 7, 8 in the file and comes back as red
    // 7, green 6, blue 5, alpha 8.
    EXPECT_EQ(PixelOf(image.get(), 1, 0), (RGBA{7, 6, 5, 8}));
    ImageHolder wide;
    // Samples are little-endian, so 0x34, 0x12 is 0x1234. Only the high byte is kept, which makes
    // the first pixel 12 56 9A DE.
    Bytes sixteen = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(16, 2, 1, sixteen), wide.get()), 0);
    const uint8_t high[4] = {0x12, 0x56, 0x9A, 0xDE};
    EXPECT_EQ(0, memcmp(wide->GraphData, high, 4));
    Bytes mixed = Bgra(8, 1, 1, {1, 2, 3, 4});
    // Offset 7 is the last of the four depth bytes after the magic, so the channels read 8, 8, 8,
    // 16. Unequal depths are refused.
    mixed[7] = 16;
    ImageHolder refused;
    EXPECT_EQ(ReadWith(BaseImage_ReadRawBgra, mixed, refused.get()), -1);
    EXPECT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(8, -1, 1, {}), refused.get()), -1);
    EXPECT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(8, 1, 1, {}), refused.get()), -1) << "no pixels";
    ImageHolder header;
    // The last argument 1 asks for the header only. The missing pixels are then no error, and
    // GraphData stays null.
    ASSERT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(8, 3, 2, {}), header.get(), 1), 0);
    EXPECT_EQ(header->Width, 3);
    EXPECT_EQ(header->GraphData, nullptr);
}

// The defaults describe a 2 x 2 image of 4-byte pixels: pitch 2 * 4 = 8, data 8 * 2 = 16. Head
// holds the format kind, channel count, bits per channel, float flag and bytes per pixel, in that
// order. DataSize is not tied to Pixels.size(), so a test that changes one must set the other.
struct KBIM_SPEC {
    int Width = 2, Height = 2, Pitch = 8, Mips = 0, Count = 0;
    uint8_t Head[5] = {0, 0, 0, 0, 4};
    Bytes Description; // the 31 bytes (and palette) when the format carries them
    uint64_t DataSize = 16;
    Bytes Pixels;
};

Bytes Kbim(const KBIM_SPEC& s)
{
    ByteWriter w;
    w.Text("KBIM").U32(static_cast<uint32_t>(s.Width)).U32(static_cast<uint32_t>(s.Height));
    w.U32(static_cast<uint32_t>(s.Pitch)).U32(static_cast<uint32_t>(s.Mips)).U32(static_cast<uint32_t>(s.Count));
    // The pixels start after the magic (4), eight 32-bit fields (32), Head (5) and the
    // description: 41 bytes in without one, 72 with the 31 mask bytes.
    uint32_t offset = static_cast<uint32_t>(4 + 32 + 5 + s.Description.size());
    w.U32(offset).U32(static_cast<uint32_t>(s.DataSize)).U32(static_cast<uint32_t>(s.DataSize >> 32));
    for (uint8_t b : s.Head) w.U8(b);
    w.Raw(s.Description).Raw(s.Pixels);
    return w.Data;
}

// Writes 3 + 8 + 20 = 31 bytes. Depths up to 8 add the highest palette index and 2^depth entries,
// 4 + 1024 bytes for 8 bits. The field order matters, because a test below damages a byte by its
// index.
Bytes MaskDescription(const COLOR_FORMAT_DESC& f)
{
    ByteWriter w;
    w.U8(f.ColorBitDepth).U8(f.NoneLoc).U8(f.NoneWidth);
    for (uint8_t v : {f.RedWidth, f.GreenWidth, f.BlueWidth, f.AlphaWidth, f.RedShift, f.GreenShift, f.BlueShift,
                      f.AlphaShift}) {
        w.U8(v);
    }
    w.U32(f.RedMask).U32(f.GreenMask).U32(f.BlueMask).U32(f.AlphaMask).U32(f.NoneMask);
    if (f.ColorBitDepth <= 8) {
        w.U32(static_cast<uint32_t>(f.MaxPaletteNo));
        for (int i = 0; i < (1 << f.ColorBitDepth); i++) w.U32(f.Palette[i]);
    }
    return w.Data;
}

TEST(KbimReader, MaskPaletteFloatAndBlockFormatsComeBackUnchanged)
{
    COLOR_FORMAT_DESC argb = {};
    BaseImage_DescribeARGB8(&argb);
    KBIM_SPEC s;
    s.Description = MaskDescription(argb);
    s.Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadKbim, Kbim(s), image.get()), 0);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    EXPECT_EQ(PixelOf(image.get(), 1, 1), (RGBA{15, 14, 13, 16}));

    COLOR_FORMAT_DESC palette = {};
    BaseImage_DescribePal8(&palette, 1);
    KBIM_SPEC p;
    p.Head[4] = 1;
    // Two 1-byte pixels padded to a 4-byte row, hence 8 bytes of data for two rows.
    p.Pitch = 4;
    p.Description = MaskDescription(palette);
    p.DataSize = 8;
    p.Pixels = {7, 0, 0, 0, 0, 0, 0, 0};
    ImageHolder indexed;
    ASSERT_EQ(ReadWith(BaseImage_ReadKbim, Kbim(p), indexed.get()), 0);
    EXPECT_EQ(indexed->ColorData.MaxPaletteNo, 255);
    EXPECT_EQ(PixelOf(indexed.get(), 0, 0), (RGBA{255, 0, 0, 255}));

    KBIM_SPEC floats;
    floats.Head[1] = 4;
    floats.Head[2] = 32;
    floats.Head[3] = 1;
    floats.Head[4] = 16;
    // Four 32-bit channels make 16 bytes a pixel, 32 a row and 64 for both rows.
    floats.Pitch = 32;
    floats.DataSize = 64;
    floats.Pixels = Bytes(64, 0);
    ImageHolder channels;
    ASSERT_EQ(ReadWith(BaseImage_ReadKbim, Kbim(floats), channels.get()), 0) << "no mask fields follow";
    EXPECT_EQ(channels->ColorData.ChannelNum, 4);

    KBIM_SPEC blocks;
    blocks.Head[0] = 5;
    blocks.Head[4] = 4;
    blocks.Width = blocks.Height = 4;
    // One 4 x 4 block fills all 16 bytes, and a pitch of 0 is accepted for this format.
    blocks.Pitch = 0;
    blocks.DataSize = 16;
    blocks.Pixels = Bytes(16, 0xFF);
    ImageHolder compressed;
    ASSERT_EQ(ReadWith(BaseImage_ReadKbim, Kbim(blocks), compressed.get()), 0);
    EXPECT_EQ(compressed->ColorData.FormatKind, 5) << "the blocks stay compressed";
    EXPECT_EQ(static_cast<uint8_t*>(compressed->GraphData)[15], 0xFF);
}

// A pixel area cut short is taken as far as it goes, the rest of the block zero; a row of 16-bit pixels
// with nothing left to read refuses the file.
TEST(RawBgraReader, TruncatedPixelAreaKeepsWhatWasThere)
{
    // Expected is the decoded block, one byte per channel. In the 16-bit rows each pair such as 0,
    // 1 yields its high byte 1, so 12 of 16 bytes give six values and two zeros.
    const struct {
        const char* Name;
        int Depth, Width, Height;
        Bytes Pixels;
        int Result;
        Bytes Expected;
    } cases[] = {
        {"8-bit, 5 of 16 bytes", 8, 2, 2, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"16-bit, last row short", 16, 2, 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, 0, {1, 2, 3, 4, 5, 6, 0, 0}},
        {"16-bit, second row missing", 16, 1, 2, {0, 1, 0, 2, 0, 3, 0, 4}, -1, {}},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadRawBgra, Bgra(c.Depth, c.Width, c.Height, c.Pixels), image.get()), c.Result)
            << c.Name;
        if (c.Result != 0) continue;
        ASSERT_NE(image->GraphData, nullptr) << c.Name;
        EXPECT_EQ(Bytes(static_cast<const uint8_t*>(image->GraphData),
                        static_cast<const uint8_t*>(image->GraphData) + c.Expected.size()),
                  c.Expected)
            << c.Name;
    }
}

TEST(KbimReader, RefusesHeadersThatOverrunThePixelBlock)
{
    COLOR_FORMAT_DESC argb = {};
    BaseImage_DescribeARGB8(&argb);
    // The intact file that each damage starts from, so a refusal comes from the damage alone.
    KBIM_SPEC good;
    good.Description = MaskDescription(argb);
    good.Pixels = Bytes(16, 1);
    const struct {
        const char* Name;
        void (*Damage)(KBIM_SPEC*);
    } damages[] = {
        {"pitch below a row", [](KBIM_SPEC* s) { s->Pitch = 4; }},
        {"data smaller than the rows", [](KBIM_SPEC* s) { s->DataSize = 15; }},
        {"mip levels not stored", [](KBIM_SPEC* s) { s->Mips = 2; }},
        {"negative width", [](KBIM_SPEC* s) { s->Width = -2; }},
        {"huge data size", [](KBIM_SPEC* s) { s->DataSize = 1ull << 40; }},
        {"shift past 32 bits", [](KBIM_SPEC* s) { s->Description[7] = 40; }},
        {"image count 3", [](KBIM_SPEC* s) { s->Count = 3; }},
        {"pixel size below the bit count", [](KBIM_SPEC* s) { s->Head[4] = 1; }},
        {"8-bit float channels", [](KBIM_SPEC* s) {
             s->Head[1] = 4;
             s->Head[2] = 8;
             s->Head[3] = 1;
             // Float formats carry no mask fields, so the description goes too and the 8-bit
             // channel size is left as the reason to refuse.
             s->Description.clear();
         }},
    };
    for (const auto& d : damages) {
        KBIM_SPEC s = good;
        d.Damage(&s);
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadKbim, Kbim(s), image.get()), -1) << d.Name;
        EXPECT_EQ(image->GraphData, nullptr);
    }
    Bytes file = Kbim(good);
    // The file is 72 + 16 = 88 bytes. These lengths cut it inside the magic, the 32-bit fields,
    // the last byte of Head and the mask description.
    for (size_t length : {size_t(3), size_t(20), size_t(40), size_t(60)}) {
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadKbim, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)),
                           image.get()),
                  -1)
            << length;
    }
    // The undamaged file must load, or the refusals above would prove nothing.
    Bytes chained = Kbim(good);
    ImageHolder decoded;
    ASSERT_EQ(DecodeBytes(chained, decoded.get()), 0) << "the decoder chain ends with the raw readers";
}

} // namespace

// The DDS reader on files the tests build: format numbers, mask formats,
// block formats with mip maps, cube maps (block-compressed ones whose size
// is no multiple of 4 among them), header-only reads and refusals; the DDS
// writer's headers, format numbers and refusals with their log lines.
#include "HvImageTestSupport.h"
#include "HvTestEntries.h"
#include "HvTestBlockDds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The defaults describe a valid 4 x 4 ARGB file with 64 bytes of pixels, so a test changes just
// the fields it is about. Nothing keeps the fields consistent: a new size or format needs
// DataBytes set to match, unless the mismatch is the point.
struct DDS_SPEC {
    uint32_t Flags = 0x1007, Height = 4, Width = 4, Pitch = 0, Mips = 0;
    uint32_t PfFlags = 0x40, Code = 0, Bits = 32, Masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    uint32_t Caps = 0x1000, Caps2 = 0;
    uint32_t Dxgi = 0;
    char Magic4 = ' ';
    size_t DataBytes = 64;
};

// The first character goes into the lowest byte, so writing the number in little-endian order puts
// the characters into the file as they are spelled. The string needs at least four characters.
uint32_t Code(const char* c)
{
    return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
           static_cast<uint32_t>(c[3]) << 24;
}

// The magic and the 124-byte header put the pixels at offset 128. The field order fixes the
// offsets used elsewhere in these tests, such as flags at 8, height at 12, width at 16 and pitch
// at 20.
Bytes BuildDds(const DDS_SPEC& s)
{
    ByteWriter w;
    w.Text("DDS").U8(static_cast<uint8_t>(s.Magic4)).U32(124).U32(s.Flags).U32(s.Height).U32(s.Width).U32(s.Pitch);
    w.U32(0).U32(s.Mips);
    for (int i = 0; i < 11; i++) w.U32(0);
    w.U32(32).U32(s.PfFlags).U32(s.Code).U32(s.Bits);
    for (uint32_t m : s.Masks) w.U32(m);
    w.U32(s.Caps).U32(s.Caps2).U32(0).U32(0).U32(0);
    // The five extra words are written for this code alone and move the pixels from offset 128 to
    // 148. Dxgi has no effect for other codes.
    if (s.Code == Code("DX10")) w.U32(s.Dxgi).U32(3).U32(0).U32(1).U32(0);
    // The bytes count up from 0, so a value read back tells which file offset it came from.
    for (size_t i = 0; i < s.DataBytes; i++) w.U8(static_cast<uint32_t>(i));
    return w.Data;
}

TEST(DdsReader, FormatsFromNumbersMasksAndBlockCodes)
{
    const struct {
        const char* Name;
        uint32_t PfFlags, Code;
        int Kind, Bytes, Channels, Float;
        uint32_t RedMask;
    } cases[] = {
        {"masks", 0x40, 0, 0, 4, 0, 0, 0xFF0000},
        {"number 23 is R5G6B5", 0x4, 23, 0, 2, 0, 0, 0xF800},
        {"number 116 is four 32-bit floats", 0x4, 116, 0, 16, 4, 1, 0},
        {"number 34 is two 16-bit channels", 0x4, 34, 0, 4, 2, 0, 0},
        {"numbers only with flags exactly 4", 0x44, 21, 0, 4, 0, 0, 0xFF0000},
        {"DXT1", 0x4, Code("DXT1"), 1, 4, 0, 0, 0xFF0000},
        {"DXT5", 0x4, Code("DXT5"), 5, 4, 0, 0, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DDS_SPEC s;
        s.PfFlags = c.PfFlags;
        s.Code = c.Code;
        // 256 bytes is what the largest case needs, 4 x 4 pixels of 16 bytes. The smaller formats
        // accept the surplus.
        s.DataBytes = 256;
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(s), image.get()), 0);
        EXPECT_EQ(image->ColorData.FormatKind, c.Kind);
        EXPECT_EQ(image->ColorData.PixelByte, c.Bytes);
        EXPECT_EQ(image->ColorData.ChannelNum, c.Channels);
        EXPECT_EQ(image->ColorData.FloatTypeFlag, c.Float);
        EXPECT_EQ(image->ColorData.RedMask, c.RedMask);
        // Block formats keep Pitch 0 until they are expanded, even though PixelByte already gives
        // the 4 bytes of the expanded pixel.
        EXPECT_EQ(image->Pitch, c.Kind != 0 ? 0 : 4 * c.Bytes);
        EXPECT_EQ(static_cast<uint8_t*>(image->GraphData)[5], 5) << "the file's bytes as they stand";
    }
    // Eight bits with red mask 0xFF are read as a one-channel format, although the other masks
    // keep their 32-bit defaults.
    DDS_SPEC one;
    one.Bits = 8;
    one.Masks[0] = 0xFF;
    ImageHolder channel;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(one), channel.get()), 0);
    EXPECT_EQ(channel->ColorData.ChannelNum, 1);
    EXPECT_EQ(channel->ColorData.ChannelBitDepth, 8);
}

TEST(DdsReader, BlockSizesMipsAndCubeMaps)
{
    DDS_SPEC dxt1;
    dxt1.PfFlags = 0x4;
    dxt1.Code = Code("DXT1");
    // 6 x 6 pixels round up to 2 x 2 blocks of 8 bytes, which is 32. A block spreads 64 bits over
    // 16 pixels, hence the depth of 4.
    dxt1.Width = dxt1.Height = 6;
    dxt1.DataBytes = 32;
    dxt1.Magic4 = 'X';
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(dxt1), image.get()), 0) << "the fourth magic byte is not compared";
    EXPECT_EQ(BaseImage_BlockFaceSize(image.get()), 32);
    EXPECT_EQ(image->ColorData.ColorBitDepth, 4);

    DDS_SPEC dxt5 = dxt1;
    dxt5.Code = Code("DXT5");
    dxt5.Width = dxt5.Height = 8;
    dxt5.Flags |= 0x20000;
    dxt5.Caps = 0x401008;
    dxt5.Mips = 4;
    // The levels 8, 4, 2 and 1 take 64 + 16 + 16 + 16 bytes, because a level smaller than a block
    // still fills one.
    dxt5.DataBytes = 112;
    ImageHolder mips;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(dxt5), mips.get()), 0);
    EXPECT_EQ(mips->MipMapCount, 4);
    EXPECT_EQ(BaseImage_BlockFaceSize(mips.get()), 112);

    DDS_SPEC cube;
    cube.Caps2 = 0x200 | 0xFC00;
    cube.DataBytes = 6 * 64;
    ImageHolder faces;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(cube), faces.get()), 0);
    EXPECT_EQ(faces->GraphDataCount, 6);
    // One face bit is missing here. The file is then read as a single image with a face count of
    // 0, and the data after the first 64 bytes does not make it fail.
    cube.Caps2 = 0x200 | 0x7C00;
    ImageHolder single;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(cube), single.get()), 0);
    EXPECT_EQ(single->GraphDataCount, 0) << "five face bits are not a cube";

    DDS_SPEC shortMips;
    shortMips.Flags |= 0x20000;
    shortMips.Caps = 0x401008;
    shortMips.Mips = 3;
    // The header claims three levels but the data stops after the 4 x 4 one. The count in the
    // record follows the data, so code that walks the levels does not run past the buffer.
    shortMips.DataBytes = 64;
    ImageHolder cut;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(shortMips), cut.get()), 0);
    EXPECT_EQ(cut->MipMapCount, 1) << "the chain ended after the top level";
    // A level the file holds part of is read as far as it goes; the rows of the top level keep the file's pitch.
    shortMips.Flags |= 0x8;
    shortMips.Pitch = 20;
    // Four rows at a pitch of 20 take 80 bytes, against 64 for packed rows. The one byte left
    // belongs to the 2 x 2 level, and that is enough for the level to be counted.
    shortMips.DataBytes = 4 * 20 + 1;
    ImageHolder partLevel;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(shortMips), partLevel.get()), 0);
    EXPECT_EQ(partLevel->MipMapCount, 2);
    EXPECT_EQ(partLevel->Pitch, 20);
    EXPECT_EQ(static_cast<const uint8_t*>(partLevel->GraphData)[4 * 20], 4 * 20) << "the level's first byte";

    cube.Caps2 = 0x200 | 0xFC00;
    cube.Flags |= 0x20000;
    cube.Caps = 0x401008;
    cube.Mips = 3;
    ImageHolder header;
    // The last argument asks for the header alone. Six faces with three levels would need 6 * 84 =
    // 504 bytes and the file has 384, yet the counts are reported as the header states them,
    // because no pixels are read.
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(cube), header.get(), 1), 0);
    EXPECT_EQ(header->GraphData, nullptr);
    EXPECT_EQ(header->MipMapCount, 3);
    EXPECT_EQ(header->GraphDataCount, 6);
}

// Block-compressed cube maps whose size is no multiple of 4, with full mip chains: the image holds the file's
// pixels as they stand, each level of each face is found where the file keeps it (from the level's own size,
// 9 -> 4 -> 2 -> 1, not 12 -> 6 -> 3 -> 1), and the expansion and the loader's expansion give every face the
// colour of its own top level.
TEST(DdsReader, BlockCubeMapsFindEveryFaceAndLevelWhereTheFileStoresIt)
{
    // Both sizes leave partly used blocks. For 9 x 9 in DXT1 the levels take 72, 8, 8 and 8 bytes.
    // Halving the rounded size 12 would make the second level 6 x 6 with 32 bytes, and every later
    // level and face would be looked for in the wrong place.
    const struct {
        int Kind, Width, Height;
    } cases[] = {{1, 9, 9}, {5, 9, 9}, {1, 5, 3}, {5, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "DXT" << c.Kind << " " << c.Width << " x " << c.Height);
        const Bytes file = MakeBlockDds(c.Kind, c.Width, c.Height, true);
        const Bytes pixels = BlockDdsPixels(c.Kind, c.Width, c.Height, true);
        const int levels = FullMipChain(c.Width, c.Height);
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadDds, file, image.get()), 0);
        EXPECT_EQ(image->GraphDataCount, 6);
        EXPECT_EQ(image->MipMapCount, levels);
        EXPECT_EQ(BaseImage_GetDataSize(image.get()), static_cast<int64_t>(pixels.size()));
        ASSERT_EQ(memcmp(image->GraphData, pixels.data(), pixels.size()), 0);
        const int blockBytes = c.Kind == 1 ? 8 : 16;
        for (int face = 0; face < 6; face++) {
            int w = c.Width, h = c.Height;
            for (int level = 0; level < levels; level++) {
                int gotW = 0, gotH = 0;
                int64_t at = BaseImage_BlockLevelOffset(image.get(), face, level, &gotW, &gotH);
                EXPECT_EQ(gotW, w) << face << " / " << level;
                EXPECT_EQ(gotH, h) << face << " / " << level;
                // These must be ASSERTs: the comparison below reads blockBytes from this offset,
                // and a wrong offset would take it outside the buffer.
                ASSERT_GE(at, 0);
                ASSERT_LE(at + blockBytes, static_cast<int64_t>(pixels.size())) << face << " / " << level;
                Bytes block;
                // Every level of a face has its own solid colour, so comparing the first block at
                // the offset is enough to tell one level or face from another.
                AppendSolidBlock(c.Kind, FaceLevelColour(face, level), &block);
                EXPECT_EQ(memcmp(static_cast<uint8_t*>(image->GraphData) + at, block.data(), block.size()), 0)
                    << face << " / " << level;
                // The division drops the remainder and stops at 1, so 5 x 3 goes to 2 x 1 and then
                // 1 x 1.
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        BaseImage_SetExpandOnLoad(1);
        ImageHolder loaded;
        int read = BaseImage_LoadFromMem(file.data(), static_cast<int>(file.size()), loaded.get(), 0);
        // The setting outlives the load call, so it is switched off before the result is asserted.
        // An ASSERT that fails leaves the test at once and would otherwise keep expansion on for
        // the tests that follow.
        BaseImage_SetExpandOnLoad(0);
        ASSERT_EQ(read, 0);
        ASSERT_EQ(BaseImage_ExpandBlockCompressed(image.get(), 1), 0);
        // Expanded faces keep whole blocks: 9 x 9 becomes 12 x 12 and 5 x 3 becomes 8 wide and 4
        // high. Face f therefore starts at row f * rows and not at f * Height.
        const int rows = (c.Height + 3) / 4 * 4, columns = (c.Width + 3) / 4 * 4;
        for (BASEIMAGE* expanded : {image.get(), loaded.get()}) {
            ASSERT_EQ(expanded->ColorData.FormatKind, 0);
            ASSERT_EQ(expanded->Pitch, columns * 4);
            for (int face = 0; face < 6; face++) {
                const BLOCK_COLOUR want = FaceLevelColour(face, 0);
                // DXT1 stores no alpha for a solid colour, so its pixels are expected to be opaque
                // whatever alpha the test colour carries.
                const RGBA wanted = {want.R(), want.G(), want.B(), c.Kind == 1 ? 255 : want.Alpha};
                for (int y = 0; y < rows; y++) {
                    for (int x = 0; x < columns; x++) {
                        // The pixel bytes lie in memory as blue, green, red, alpha, hence the
                        // order 2, 1, 0, 3 below. The loops also cover the pixels beyond the image
                        // size that fill up the last blocks.
                        const uint8_t* p = static_cast<uint8_t*>(expanded->GraphData) +
                                           (static_cast<size_t>(face) * rows + y) * expanded->Pitch + x * 4;
                        ASSERT_EQ((RGBA{p[2], p[1], p[0], p[3]}), wanted) << "face " << face << " at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(DdsReader, RefusesUnknownFormatsAndDamagedHeaders)
{
    // Luminance and alpha-only files, and DX10 files of any DXGI format but the two BC7 ones, are not read here.
    const struct {
        const char* Name;
        uint32_t PfFlags, Code, Dxgi, Bits, Red, Alpha;
    } refused[] = {{"luminance only", 0x20000, 0, 0, 32, 0xFF0000, 0xFF000000u},
                   {"8-bit luminance", 0x20000, 0, 0, 8, 0xFF, 0},
                   {"luminance and alpha", 0x20001, 0, 0, 16, 0xFF, 0xFF00},
                   {"alpha only", 0x2, 0, 0, 8, 0, 0xFF},
                   {"unknown code", 0x4, Code("ABCD"), 0, 32, 0xFF0000, 0xFF000000u},
                   {"DX10 BC4", 0x4, Code("DX10"), 80, 32, 0xFF0000, 0xFF000000u},
                   {"DX10 R8G8B8A8", 0x4, Code("DX10"), 28, 32, 0xFF0000, 0xFF000000u},
                   {"DX10 B8G8R8A8", 0x4, Code("DX10"), 87, 32, 0xFF0000, 0xFF000000u},
                   {"DX10 BC7 typeless", 0x4, Code("DX10"), 97, 32, 0xFF0000, 0xFF000000u},
                   {"DX10 BC1", 0x4, Code("DX10"), 71, 32, 0xFF0000, 0xFF000000u}};
    for (const auto& r : refused) {
        DDS_SPEC s;
        s.PfFlags = r.PfFlags;
        s.Code = r.Code;
        s.Dxgi = r.Dxgi;
        s.Bits = r.Bits;
        // The three colour masks get the same value, so no row here describes an ordinary RGB
        // layout by accident.
        s.Masks[0] = s.Masks[1] = s.Masks[2] = r.Red;
        s.Masks[3] = r.Alpha;
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(s), image.get()), -1) << r.Name;
    }
    DDS_SPEC bc7;
    bc7.PfFlags = 0x4;
    bc7.Code = Code("DX10");
    bc7.Dxgi = 98;
    bc7.DataBytes = 16;
    ImageHolder kept;
    ASSERT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(bc7), kept.get()), 0);
    EXPECT_EQ(kept->ColorData.FormatKind, 6);
    // BC7 can be loaded and kept as blocks, so reading succeeds while expansion still has to
    // report failure.
    EXPECT_EQ(BaseImage_ExpandBlockCompressed(kept.get(), 1), -1) << "BC7 is never expanded";

    Bytes file = BuildDds(DDS_SPEC());
    // The lengths cut the file inside the magic, the header size and the header. 128 is a complete
    // header without a single pixel.
    for (size_t length : {size_t(0), size_t(3), size_t(7), size_t(100), size_t(128)}) {
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadDds, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)),
                           image.get()),
                  -1)
            << length;
    }
    // Sizes a short file claims are not allocated: the top level of every face must be there, at the pitch the
    // header gives, and a block-compressed file's faces whole but for the last one's smaller levels.
    const struct {
        // Every row claims more than its data holds. A pitch of 17 needs more than 64 bytes for
        // four rows. The 84 bytes of the mip case would do for packed levels of 64, 16 and 4, but
        // not at the stated pitch. In the DXT1 cube a face takes three blocks, 24 bytes, so 48
        // bytes cover just two faces.
        const char* Name;
        uint32_t Size, PfFlags, Code, Caps2, Pitch, Mips;
        size_t DataBytes;
    } cut[] = {{"16384 x 16384 ARGB, 64 bytes", 16384, 0x40, 0, 0, 0, 0, 64},
               {"16384 x 16384 DXT5, 64 bytes", 16384, 0x4, Code("DXT5"), 0, 0, 0, 64},
               {"4 x 4 ARGB, one byte short", 4, 0x40, 0, 0, 0, 0, 63},
               {"4 x 4 DXT1, one byte short", 4, 0x4, Code("DXT1"), 0, 0, 0, 7},
               {"4 x 4 cube, five faces", 4, 0x40, 0, 0x200 | 0xFC00, 0, 0, 5 * 64},
               {"4 x 4 ARGB, a pitch of 64 MiB", 4, 0x40, 0, 0, 1u << 26, 0, 64},
               {"4 x 4 ARGB with mips, a pitch of 64 MiB", 4, 0x40, 0, 0, 1u << 26, 3, 84},
               {"4 x 4 ARGB, a pitch of 17 over 64 bytes", 4, 0x40, 0, 0, 17, 0, 64},
               {"4 x 4 DXT1 cube with mips, the six top levels only", 4, 0x4, Code("DXT1"), 0x200 | 0xFC00, 0, 3,
                6 * 8}};
    for (const auto& c : cut) {
        DDS_SPEC spec;
        spec.Width = spec.Height = c.Size;
        spec.PfFlags = c.PfFlags;
        spec.Code = c.Code;
        spec.Caps2 = c.Caps2;
        spec.DataBytes = c.DataBytes;
        if (c.Pitch != 0) {
            spec.Flags |= 0x8;
            spec.Pitch = c.Pitch;
        }
        if (c.Mips != 0) {
            spec.Flags |= 0x20000;
            spec.Caps = 0x401008;
            spec.Mips = c.Mips;
        }
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadDds, BuildDds(spec), image.get()), -1) << c.Name;
        // Nothing of the refused file but its format description is left in the record.
        EXPECT_EQ(image->GraphData, nullptr) << c.Name;
        // The record was empty before the call. Zero sizes and counts after a refusal mean that a
        // caller cannot take the claimed dimensions for a usable image.
        EXPECT_EQ(image->Width, 0) << c.Name;
        EXPECT_EQ(image->Height, 0) << c.Name;
        EXPECT_EQ(image->MipMapCount, 0) << c.Name;
        EXPECT_EQ(image->GraphDataCount, 0) << c.Name;
    }
    const struct {
        const char* Name;
        size_t Offset;
        uint32_t Value;
    } damages[] = {{"header size 500", 4, 500}, {"header size 2", 4, 2}, {"zero width", 16, 0},
                   {"huge height", 12, 0x7FFFFFFF}, {"pitch narrower than a row", 20, 4}};
    for (const auto& d : damages) {
        Bytes bad = file;
        // The pitch counts when its flag is set, so damaging that field also sets 0x8 in the flags
        // at offset 8. A row of the default file is 16 bytes, and 4 is too narrow.
        if (d.Offset == 20) bad[8] |= 0x8;
        for (int i = 0; i < 4; i++) bad[d.Offset + i] = static_cast<uint8_t>(d.Value >> (8 * i));
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadDds, bad, image.get()), -1) << d.Name;
    }
}

} // namespace

namespace {

// Reads four bytes as a little-endian number. The highest byte is cast before its shift, because a
// value of 0x80 or more shifted by 24 would not fit a signed int. The offset is not checked, so
// the file must reach at least three bytes past it.
uint32_t At(const Bytes& b, size_t offset)
{
    return static_cast<uint32_t>(b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16) |
           static_cast<uint32_t>(b[offset + 3]) << 24;
}

TEST(DdsWriter, HeadersForSingleImagesMipChainsAndCubes)
{
    std::wstring path = TempPath(L"write.dds");
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(5, 3, argb.get()), 0);
    BaseImage_FillColor(argb.get(), 1, 2, 3, 4);
    ASSERT_EQ(BaseImage_SaveDdsW(path.c_str(), argb.get(), 0, 1), 0);
    Bytes file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), 128u + 5 * 3 * 4) << "rows without padding";
    // Compared with the flags the reader tests start from, 0x8 is added, and the pitch field holds
    // the packed row of 5 * 4 = 20 bytes. Alpha shows up in two places, 0x41 at offset 80 and
    // 0x1002 at 108, while the XRGB file below has 0x40 and 0x1000.
    EXPECT_EQ(At(file, 8), 0x100Fu);
    EXPECT_EQ(At(file, 20), 20u);
    EXPECT_EQ(At(file, 28), 0u);
    EXPECT_EQ(At(file, 80), 0x41u);
    EXPECT_EQ(At(file, 88), 32u);
    EXPECT_EQ(At(file, 104), 0xFF000000u);
    EXPECT_EQ(At(file, 108), 0x1002u);
    EXPECT_EQ(At(file, 128), 0x04010203u);
    ImageHolder back;
    ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0) << "the reader takes the writer's files";
    EXPECT_EQ(PixelOf(back.get(), 4, 2), (RGBA{1, 2, 3, 4}));

    ImageHolder xrgb;
    ASSERT_EQ(BaseImage_CreateXRGB8(1, 1, xrgb.get()), 0);
    ASSERT_EQ(BaseImage_SaveDdsW(path.c_str(), xrgb.get(), 0, 1), 0);
    file = ReadFileBytes(path);
    EXPECT_EQ(At(file, 80), 0x40u);
    EXPECT_EQ(At(file, 108), 0x1000u);

    // The writer takes the levels as consecutive records, largest first. These are plain records
    // without a holder, so the test frees them itself.
    BASEIMAGE levels[3] = {};
    for (int i = 0; i < 3; i++) ASSERT_EQ(BaseImage_CreateARGB8(4 >> i, 4 >> i, &levels[i]), 0);
    ASSERT_EQ(BaseImage_SaveDdsW(path.c_str(), levels, 0, 3), 0);
    file = ReadFileBytes(path);
    EXPECT_EQ(file.size(), 128u + 64 + 16 + 8) << "a level under 8 bytes is padded to 8";
    EXPECT_EQ(At(file, 8), 0x2100Fu);
    EXPECT_EQ(At(file, 28), 3u);
    EXPECT_EQ(At(file, 108), 0x401008u);
    // The 1 x 1 level has 4 bytes of pixel, and the 4 bytes after it are padding that must be
    // written as 0.
    EXPECT_EQ(At(file, 128 + 64 + 16 + 4), 0u);
    for (BASEIMAGE& level : levels) BaseImage_Free(&level);

    BASEIMAGE faces[6] = {};
    for (int f = 0; f < 6; f++) {
        ASSERT_EQ(BaseImage_CreateXRGB8(1, 1, &faces[f]), 0);
        *static_cast<uint32_t*>(faces[f].GraphData) = static_cast<uint32_t>(f);
    }
    // With the third argument set, the array is taken as six faces. Single-level faces of 4 bytes
    // follow one another directly, without the padding to 8 that the small mip level got.
    ASSERT_EQ(BaseImage_SaveDdsW(path.c_str(), faces, 1, 1), 0);
    file = ReadFileBytes(path);
    EXPECT_EQ(At(file, 112), 0xFE00u);
    for (int f = 0; f < 6; f++) EXPECT_EQ(At(file, 128 + f * 4), static_cast<uint32_t>(f)) << "array order";
    for (BASEIMAGE& face : faces) BaseImage_Free(&face);
}

TEST(DdsWriter, ChannelFormatsUseNumbersAndOddFloatsAreRefused)
{
    std::wstring path = TempPath(L"channels.dds");
    ImageHolder half;
    ASSERT_EQ(BaseImage_CreateRGBAF16(3, 1, half.get()), 0);
    ASSERT_EQ(BaseImage_SaveDdsW(path.c_str(), half.get(), 0, 1), 0);
    Bytes file = ReadFileBytes(path);
    EXPECT_EQ(At(file, 80), 0x4u);
    // A float format is stored as a number in the code field, with flags of exactly 4 and a bit
    // count of 0. The pitch is still filled in: three pixels of 8 bytes make 24.
    EXPECT_EQ(At(file, 84), 113u);
    EXPECT_EQ(At(file, 88), 0u);
    EXPECT_EQ(At(file, 20), 24u);

    BASEIMAGE three = {};
    BaseImage_DescribeFromMasks(&three.ColorData, 0, 0, 0, 0, 0, 3, 32, 1);
    float pixel[4] = {};
    three.Width = three.Height = 1;
    three.Pitch = 12;
    // The pixels are a local array, so this record does not own them and must not be passed to
    // BaseImage_Free.
    three.GraphData = pixel;
    std::wstring log = CaptureLog([&] { EXPECT_EQ(BaseImage_SaveDdsW(path.c_str(), &three, 0, 1), -1); });
    EXPECT_NE(log.find(L"ＤＤＳセーブエラー：非対応のfloat型チャンネル数です\n"), std::wstring::npos) << "the log line";
    // The bytes are those of the earlier save, so the format has to be refused before the file is
    // opened for writing.
    EXPECT_EQ(ReadFileBytes(path), file) << "the existing file is left untouched";
    // With the file gone, the last check of this test can show that the refusals do not create
    // one.
    RemoveFile(path);

    // Each refusal with its one log line; the last one's folder does not exist.
    const std::wstring missing = TempPath(L"HvNoSuchFolder\\x.dds");
    // The channel count is set to 4, which the writer accepts for floats, so that the depth of 8
    // bits is what gets refused. The integer record keeps three channels and fails on their number
    // instead.
    BASEIMAGE odd = three;
    odd.ColorData.ChannelNum = 4;
    odd.ColorData.ChannelBitDepth = 8;
    BASEIMAGE wide = three;
    BaseImage_DescribeFromMasks(&wide.ColorData, 0, 0, 0, 0, 0, 3, 16, 0);
    const struct {
        BASEIMAGE* Image;
        const wchar_t* Path;
        const wchar_t* Message;
    } refused[] = {
        {&odd, path.c_str(), L"ＤＤＳセーブエラー：非対応のfloat型ビット数です\n"},
        {&wide, path.c_str(), L"ＤＤＳセーブエラー：非対応の整数型1チャンネル16ビットの型チャンネル数です\n"},
        {half.get(), missing.c_str(), L"ＤＤＳセーブ用ファイルのオープンに失敗しました\n"},
    };
    for (const auto& r : refused) {
        log = CaptureLog([&] { EXPECT_EQ(BaseImage_SaveDdsW(r.Path, r.Image, 0, 1), -1) << r.Message; });
        EXPECT_NE(log.find(r.Message), std::wstring::npos) << "the log line";
        // Counting line ends catches a second message, which the search for the expected text
        // alone would miss.
        EXPECT_EQ(std::count(log.begin(), log.end(), L'\n'), 1) << "one line";
    }
    EXPECT_TRUE(ReadFileBytes(path).empty()) << "no file made for a refused format";
}

} // namespace

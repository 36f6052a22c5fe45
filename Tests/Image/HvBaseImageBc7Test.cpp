// BC7 blocks written bit by bit here and decoded: the endpoint, p-bit and index
// layout of single-subset, two-subset and rotated modes, a block of every mode
// packed field by field with its sixteen pixels worked out from the format's
// rules, the reserved mode, and the expansion of whole BC7 images for graphs
// (the plain expansion refuses them).
#include "HvImageTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Packs fields from the block's lowest bit up, as the format lays them out.
struct BLOCK_WRITER {
    std::array<uint8_t, 16> Bytes{};
    int Position = 0;

    BLOCK_WRITER& Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; i++, Position++) Bytes[Position >> 3] |= static_cast<uint8_t>((value >> i & 1) << (Position & 7));
        return *this;
    }
};

struct EXPECTED_PIXEL {
    int Index;
    int R, G, B, A;
};

std::array<uint8_t, 64> Decode(const std::array<uint8_t, 16>& block)
{
    std::array<uint8_t, 64> out{};
    BaseImage_DecodeBc7Block(block.data(), out.data(), 16);
    return out;
}

void ExpectPixels(const std::array<uint8_t, 16>& block, const std::vector<EXPECTED_PIXEL>& pixels, const char* name)
{
    std::array<uint8_t, 64> out = Decode(block);
    for (const EXPECTED_PIXEL& p : pixels) {
        const uint8_t* q = out.data() + p.Index * 4;
        EXPECT_EQ((std::array<int, 4>{q[2], q[1], q[0], q[3]}), (std::array<int, 4>{p.R, p.G, p.B, p.A}))
            << name << " pixel " << p.Index;
    }
}

// Mode 6: one subset of 7-bit colour and alpha with a p-bit per endpoint and 4-bit indices (pixel i uses index i).
std::array<uint8_t, 16> Mode6Block()
{
    BLOCK_WRITER w;
    w.Put(1 << 6, 7);
    for (uint32_t v : {127u, 0u, 0u, 127u, 64u, 64u, 127u, 0u}) w.Put(v, 7);
    w.Put(1, 1).Put(0, 1);
    w.Put(0, 3);
    for (uint32_t i = 1; i < 16; i++) w.Put(i, 4);
    return w.Bytes;
}

TEST(Bc7Blocks, HandWrittenBlocksOfEachLayoutDecode)
{
    // e0 = (255, 1, 129, 255), e1 = (0, 254, 128, 0); weight 34 of 64 at index 8.
    ExpectPixels(Mode6Block(), {{0, 255, 1, 129, 255}, {8, 120, 135, 128, 120}, {15, 0, 254, 128, 0}}, "mode 6");

    // Mode 1, partition 13 (the bottom two rows are subset 1, whose anchor is pixel 15), 6-bit colour with one
    // p-bit per subset: subset 0 runs (253, 0, 0) to black, subset 1 (2, 2, 255) to (2, 255, 2).
    BLOCK_WRITER m1;
    m1.Put(2, 2).Put(13, 6);
    for (uint32_t v : {63u, 0u, 0u, 0u}) m1.Put(v, 6);
    for (uint32_t v : {0u, 0u, 0u, 63u}) m1.Put(v, 6);
    for (uint32_t v : {0u, 0u, 63u, 0u}) m1.Put(v, 6);
    m1.Put(0, 1).Put(1, 1);
    for (int i = 0; i < 16; i++) {
        uint32_t index = i == 3 ? 4 : i == 7 ? 7 : i == 15 ? 3 : 0;
        m1.Put(index, i == 0 || i == 15 ? 2 : 3);
    }
    ExpectPixels(m1.Bytes, {{0, 253, 0, 0, 255}, {3, 107, 0, 0, 255}, {7, 0, 0, 0, 255}, {8, 2, 2, 255, 255},
                            {15, 2, 109, 148, 255}},
                 "mode 1");

    // Mode 4 with rotation 1 (alpha and red swap) and the selection bit: colour by the 3-bit indices, alpha by
    // the 2-bit ones. Pixel 5: colour weight 46, alpha weight 43, then swapped.
    BLOCK_WRITER m4;
    m4.Put(1 << 4, 5).Put(1, 2).Put(1, 1);
    for (uint32_t v : {31u, 0u, 0u, 31u, 0u, 0u}) m4.Put(v, 5);
    m4.Put(63, 6).Put(0, 6);
    for (int i = 0; i < 16; i++) m4.Put(i == 5 ? 2 : 0, i == 0 ? 1 : 2);
    for (int i = 0; i < 16; i++) m4.Put(i == 5 ? 5 : 0, i == 0 ? 2 : 3);
    ExpectPixels(m4.Bytes, {{0, 255, 0, 0, 255}, {5, 84, 183, 0, 72}, {15, 255, 0, 0, 255}}, "mode 4");

    // No mode bit in the first byte: the reserved mode decodes to transparent black whatever follows.
    std::array<uint8_t, 16> reserved;
    reserved.fill(0xA5);
    reserved[0] = 0;
    std::array<uint8_t, 64> out = Decode(reserved);
    for (uint8_t byte : out) ASSERT_EQ(byte, 0);
}

// The fields of one block, packed in the order the format stores them: mode bit, partition,
// rotation, index selection, endpoint channels (all reds, then greens, blues, alphas), p-bits, the
// first index set and the second one. Anchors (pixel 0 and the listed pixels) store one index bit less.
struct BC7_FIELDS {
    int Mode;
    int Partition, Rotation, Selection;
    std::vector<std::array<uint32_t, 4>> Ends;
    std::vector<uint32_t> PBits;
    std::array<uint32_t, 16> Indices;
    std::array<uint32_t, 16> SecondIndices;
    std::vector<int> Anchors;
    uint32_t Want[16]; // 0xRRGGBBAA
};

// Field widths by mode: partition, rotation, selection, colour, alpha, index, second index bits.
const int BC7_WIDTHS[8][7] = {{4, 0, 0, 4, 0, 3, 0}, {6, 0, 0, 6, 0, 3, 0}, {6, 0, 0, 5, 0, 2, 0},
                              {6, 0, 0, 7, 0, 2, 0}, {0, 2, 1, 5, 6, 2, 3}, {0, 2, 0, 7, 8, 2, 2},
                              {0, 0, 0, 7, 7, 4, 0}, {6, 0, 0, 5, 5, 2, 0}};

std::array<uint8_t, 16> Pack(const BC7_FIELDS& f)
{
    const int* w = BC7_WIDTHS[f.Mode];
    BLOCK_WRITER b;
    b.Put(1u << f.Mode, f.Mode + 1).Put(f.Partition, w[0]).Put(f.Rotation, w[1]).Put(f.Selection, w[2]);
    for (int c = 0; c < 4; c++) {
        for (const auto& e : f.Ends) b.Put(e[c], c < 3 ? w[3] : w[4]);
    }
    for (uint32_t p : f.PBits) b.Put(p, 1);
    auto anchor = [&](int i) { return i == 0 || std::find(f.Anchors.begin(), f.Anchors.end(), i) != f.Anchors.end(); };
    for (int i = 0; i < 16; i++) b.Put(f.Indices[i], anchor(i) ? w[5] - 1 : w[5]);
    for (int i = 0; i < 16 && w[6] != 0; i++) b.Put(f.SecondIndices[i], i == 0 ? w[6] - 1 : w[6]);
    EXPECT_EQ(b.Position, 128) << "mode " << f.Mode << " fills the block";
    return b.Bytes;
}

// One block of each mode. Endpoints widen by repeating their top bits after the p-bit joins them
// (mode 0: red 15 with p-bit 1 is 11111 = 255, green 0 with p-bit 1 is 00001 = 8); pixels mix
// e0 and e1 by the weights 0 21 43 64 (2-bit), 0 9 18 27 37 46 55 64 (3-bit) as
// ((64 - w) e0 + w e1 + 32) / 64. Mode 0, partition 1, subset 1 at pixel 3 (index 3, weight 27) of
// (8, 255, 8) and (247, 247, 247): red (37 x 8 + 27 x 247 + 32) / 64 = 109 = 0x6D.
const BC7_FIELDS BC7_MODE_BLOCKS[] = {
    // Three subsets of 4-bit colour with a p-bit per endpoint; partition 1 has its anchors at 3 and 8.
    {0, 1, 0, 0, {{15, 0, 0, 0}, {0, 0, 15, 0}, {0, 15, 0, 0}, {15, 15, 15, 0}, {8, 4, 2, 0}, {1, 2, 3, 0}},
     {1, 0, 1, 0, 0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 3, 5, 2, 4, 6, 1}, {}, {3, 8},
     {0xFF0808FF, 0xDB072AFF, 0xB7064BFF, 0x6DFC6DFF, 0x6C0392FF, 0x4802B4FF, 0xD5F8D5FF, 0xF7F7F7FF,
      0x844221FF, 0x182939FF, 0x6DFC6DFF, 0xB4F9B4FF, 0x663B28FF, 0x46342FFF, 0x272D36FF, 0x2AFE2AFF}},
    // Three subsets of 5-bit colour without p-bits; partition 23 has its anchors at 10 and 8.
    {2, 23, 0, 0, {{31, 0, 0, 0}, {0, 31, 0, 0}, {0, 0, 31, 0}, {31, 31, 0, 0}, {5, 10, 20, 0}, {20, 10, 5, 0}},
     {}, {0, 1, 2, 3, 1, 2, 0, 3, 1, 3, 0, 2, 2, 0, 3, 1}, {}, {10, 8},
     {0xFF0000FF, 0xAB5400FF, 0x54AB00FF, 0x00FF00FF, 0x5454ABFF, 0xABAB54FF, 0xFF0000FF, 0x00FF00FF,
      0x52527CFF, 0xA55229FF, 0x0000FFFF, 0x54AB00FF, 0x7C5252FF, 0x2952A5FF, 0xFFFF00FF, 0xAB5400FF}},
    // Two subsets of 7-bit colour with a p-bit per endpoint (8 bits exact); partition 34, anchor 6.
    {3, 34, 0, 0, {{127, 64, 0, 0}, {0, 64, 127, 0}, {10, 20, 30, 0}, {100, 90, 80, 0}}, {1, 0, 0, 1},
     {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}, {}, {6},
     {0xFF8101FF, 0x4F565DFF, 0x5480ABFF, 0xC9B5A1FF, 0xC9B5A1FF, 0x5480ABFF, 0x4F565DFF, 0xFF8101FF,
      0xFF8101FF, 0x4F565DFF, 0x5480ABFF, 0xC9B5A1FF, 0xC9B5A1FF, 0x5480ABFF, 0x4F565DFF, 0xFF8101FF}},
    // One subset, colour by the 2-bit and alpha by the 3-bit indices, then green and alpha swapped.
    {4, 0, 2, 0, {{31, 16, 0, 63}, {0, 8, 31, 0}}, {}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3},
     {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, {},
     {0xFFFF0084, 0xABDB546E, 0x54B7AB58, 0x0093FF42, 0xFF6C0084, 0xAB48546E, 0x5424AB58, 0x0000FF42,
      0xFFFF0084, 0xABDB546E, 0x54B7AB58, 0x0093FF42, 0xFF6C0084, 0xAB48546E, 0x5424AB58, 0x0000FF42}},
    // The selection bit: colour by the 3-bit and alpha by the 2-bit indices, then blue and alpha swapped.
    {4, 0, 3, 1, {{31, 16, 0, 63}, {0, 8, 31, 0}}, {}, {1, 1, 2, 3, 1, 1, 2, 3, 1, 1, 2, 3, 1, 1, 2, 3},
     {3, 6, 5, 4, 7, 2, 1, 0, 3, 6, 5, 4, 7, 2, 1, 0}, {},
     {0x9368AB6C, 0x244BABDB, 0x485554B7, 0x6C5E0093, 0x0042ABFF, 0xB771AB48, 0xDB7B5424, 0xFF840000,
      0x9368AB6C, 0x244BABDB, 0x485554B7, 0x6C5E0093, 0x0042ABFF, 0xB771AB48, 0xDB7B5424, 0xFF840000}},
    // 7-bit colour and 8-bit alpha with 2-bit indices each, then blue and alpha swapped.
    {5, 0, 3, 0, {{127, 0, 64, 255}, {0, 127, 32, 0}}, {}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3},
     {1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2}, {},
     {0xFF00AB81, 0xAB54FF6C, 0x54AB0055, 0x00FF5440, 0xFF00AB81, 0xAB54FF6C, 0x54AB0055, 0x00FF5440,
      0xFF00AB81, 0xAB54FF6C, 0x54AB0055, 0x00FF5440, 0xFF00AB81, 0xAB54FF6C, 0x54AB0055, 0x00FF5440}},
    // Two subsets of 5-bit colour and alpha with a p-bit per endpoint; partition 18, anchor 8.
    {7, 18, 0, 0, {{31, 0, 0, 31}, {0, 31, 0, 0}, {0, 0, 31, 16}, {31, 31, 31, 31}}, {1, 0, 1, 0},
     {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 0, 3, 2, 1, 0}, {}, {8},
     {0xFF0404FF, 0xAB5503AB, 0x54AA0154, 0x00FB0000, 0xFF0404FF, 0xAB5503AB, 0x54AA0154, 0x00FB0000,
      0x5555FEAC, 0x54AA0154, 0x00FB0000, 0xFF0404FF, 0xFBFBFBFB, 0xAAAAFCD5, 0x5555FEAC, 0xFF0404FF}},
};

TEST(Bc7Blocks, EveryModeDecodesItsFieldsByTheFormatRules)
{
    for (const BC7_FIELDS& f : BC7_MODE_BLOCKS) {
        SCOPED_TRACE("mode " + std::to_string(f.Mode) + " rotation " + std::to_string(f.Rotation));
        std::array<uint8_t, 64> out = Decode(Pack(f));
        for (int i = 0; i < 16; i++) {
            const uint8_t* q = out.data() + i * 4;
            uint32_t got = static_cast<uint32_t>(q[2]) << 24 | q[1] << 16 | q[0] << 8 | q[3];
            EXPECT_EQ(got, f.Want[i]) << "pixel " << i;
        }
    }
}

TEST(Bc7Blocks, ImagesExpandForGraphsOnly)
{
    ImageHolder image;
    memset(image.get(), 0, sizeof(BASEIMAGE));
    BaseImage_DescribeARGB8(&image->ColorData);
    image->ColorData.FormatKind = 6;
    image->Width = 6;
    image->Height = 3;
    std::array<uint8_t, 16> block = Mode6Block();
    image->GraphData = Memory_Alloc(32, HV_HERE);
    memcpy(image->GraphData, block.data(), 16);
    memset(static_cast<uint8_t*>(image->GraphData) + 16, 0, 16);
    EXPECT_EQ(BaseImage_ExpandBlockCompressed(image.get(), 1), -1) << "single-pixel operations keep refusing BC7";
    EXPECT_EQ(image->ColorData.FormatKind, 6);
    ASSERT_EQ(BaseImage_ExpandBlockCompressedWithBc7(image.get(), 1), 0);
    EXPECT_EQ(image->ColorData.FormatKind, 0);
    EXPECT_EQ(image->Pitch, 8 * 4) << "whole blocks: 6 pixels round up to 8";
    std::array<uint8_t, 64> want = Decode(block);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 8; x++) {
            uint32_t pixel;
            memcpy(&pixel, static_cast<uint8_t*>(image->GraphData) + y * image->Pitch + x * 4, 4);
            uint32_t expected = 0;
            if (x < 4) memcpy(&expected, want.data() + (y * 4 + x) * 4, 4);
            EXPECT_EQ(pixel, expected) << x << "," << y;
        }
    }
}

} // namespace

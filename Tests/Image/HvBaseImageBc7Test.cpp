// BC7 blocks written bit by bit here and decoded: the endpoint, p-bit and index
// layout of single-subset, two-subset and rotated modes, the reserved mode, and
// the expansion of whole BC7 images for graphs (the plain expansion refuses them).
#include "HvImageTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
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

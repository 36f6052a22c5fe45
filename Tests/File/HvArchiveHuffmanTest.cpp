// Huffman codec: round trips, streams worked out by hand, the bit stream
// helpers, the stream header and damaged streams that must fail without
// writing past the output.
#include "HvArchive_.h"
#include "HvArchiveWriter.h"

#include <gtest/gtest.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::vector<uint8_t> Code(const std::vector<uint8_t>& input)
{
    uint64_t size = Archive_EncodeHuffman(input.data(), input.size(), nullptr);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(size, Archive_EncodeHuffman(input.data(), input.size(), out.data()));
    return out;
}

} // namespace

TEST(ArchiveHuffman, RoundTripsEveryKindOfInput)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Input;
    };
    const Case cases[] = {
        {"one byte", {0x7F}},
        {"seventeen bytes", Bytes("abcdefghijklmnopq")},
        {"eighteen bytes", Bytes("abcdefghijklmnopqr")},
        {"all equal", std::vector<uint8_t>(10000, 0x33)},
        {"random", RandomBytes(40000, 11)},
        {"text", TextBytes(200000, 12)},
        {"16 MiB", AssetBytes(16 * 1024 * 1024, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> coded = Code(c.Input);
        ASSERT_EQ(Archive_DecodeHuffman(coded.data(), nullptr), c.Input.size());
        std::vector<uint8_t> out(c.Input.size() + 1, 0xCD);
        ASSERT_EQ(Archive_DecodeHuffman(coded.data(), out.data()), c.Input.size());
        EXPECT_EQ(out.back(), 0xCD);
        out.pop_back();
        EXPECT_TRUE(out == c.Input);
        EXPECT_EQ(Archive_DecodeHuffmanBounded(coded.data(), coded.size(), out.data(), out.size()),
                  int64_t(c.Input.size()));
    }
}

// Streams worked out by hand, so that a change made the same way to both
// directions cannot go unseen: the header's size fields (the coded size's
// count is stored as its bit count, not one less), the weight differences by
// class and sign, the tree's ties broken by node number, and the coded bits
// filled from each byte's least significant bit.
TEST(ArchiveHuffman, StreamsMatchTheLayoutBitForBit)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Input;
        std::vector<uint8_t> HeaderStart; // every later header byte is 0
        uint8_t Coded;
    };
    const Case cases[] = {
        // Weights 32767, 32767: value 1 costs "0", value 0 "11" (merged against the zero-weight subtree).
        {"two values", {0, 1}, {0x06, 0x05, 0xE7, 0xFF, 0xF0, 0x3D, 0xFF, 0xFC}, 0x03},
        // Weight 65535 then a difference of -65535: class 7, sign 1, 16 bits.
        {"one value", {0, 0, 0}, {0x07, 0x05, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x07},
    };
    const size_t headerBytes = (6 + 2 + 6 + 2 + 2 * 20 + 254 * 6 + 7) / 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> expected(headerBytes + 1, 0);
        std::copy(c.HeaderStart.begin(), c.HeaderStart.end(), expected.begin());
        expected.back() = c.Coded;
        EXPECT_EQ(Code(c.Input), expected);
        std::vector<uint8_t> out(c.Input.size());
        ASSERT_EQ(Archive_DecodeHuffman(expected.data(), out.data()), c.Input.size());
        EXPECT_EQ(out, c.Input);
    }
}

TEST(ArchiveHuffman, OneFrequentValueCostsOneBitPerByte)
{
    std::vector<uint8_t> input(8000, 'z');
    std::vector<uint8_t> coded = Code(input);
    // The header is a few hundred bytes at most; the data is 8000 bits.
    EXPECT_LE(coded.size(), 1000u + 400u);
    EXPECT_GE(coded.size(), 1000u);
}

TEST(ArchiveHuffman, BitStreamWritesMostSignificantBitFirst)
{
    unsigned char buffer[16] = {};
    BIT_STREAM writer;
    BitStream_Init(&writer, buffer, 0);
    BitStream_WriteBits(&writer, 3, 0x5);
    BitStream_WriteBits(&writer, 9, 0x1FF);
    BitStream_WriteBits(&writer, 40, 0x123456789Aull);
    EXPECT_EQ(buffer[0], 0xBF);
    EXPECT_EQ(BitStream_GetBytes(&writer), 7u);
    BIT_STREAM reader;
    BitStream_Init(&reader, buffer, 1);
    EXPECT_EQ(BitStream_ReadBits(&reader, 3), 0x5u);
    EXPECT_EQ(BitStream_ReadBits(&reader, 9), 0x1FFu);
    EXPECT_EQ(BitStream_ReadBits(&reader, 40), 0x123456789Aull);

    const std::pair<uint64_t, int> widths[] = {{0, 1}, {1, 1}, {2, 2}, {255, 8}, {256, 9}, {~0ull, 64}};
    for (auto [value, width] : widths) EXPECT_EQ(BitStream_GetBitWidth(value), width) << value;
}

TEST(ArchiveHuffman, DamagedStreamsFailCleanly)
{
    std::vector<uint8_t> input = TextBytes(3000, 14);
    std::vector<uint8_t> good = Code(input);
    std::vector<uint8_t> out(input.size() + 32, 0xAB);
    // Every truncation fails, none reads past the given size.
    for (size_t cut : {size_t(0), size_t(1), size_t(20), good.size() / 2, good.size() - 1}) {
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_EQ(Archive_DecodeHuffmanBounded(part.data(), part.size(), out.data(), input.size()), -1) << cut;
    }
    // An output smaller than the stream announces is refused up front.
    EXPECT_EQ(Archive_DecodeHuffmanBounded(good.data(), good.size(), out.data(), input.size() - 1), -1);
    for (size_t i = input.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0xAB);
    // Weights changed under the data: either an error, or exactly the
    // announced bytes and nothing beyond them.
    std::vector<uint8_t> bad = good;
    for (size_t i = 20; i < 60; i++) bad[i] ^= 0x5A;
    int64_t result = Archive_DecodeHuffmanBounded(bad.data(), bad.size(), out.data(), input.size());
    EXPECT_TRUE(result == -1 || result == int64_t(input.size()));
    for (size_t i = input.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0xAB);
    EXPECT_EQ(Archive_EncodeHuffman(input.data(), 0, nullptr), 0u);
}

// Base64 and base-128 text codecs: the texts the format fixes, the whole base-128
// alphabet, counts of four bytes, round trips of every length class and in-place
// decoding.
#include "HvArchive_.h"
#include "HvArchiveWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::string Encode(bool base128, const std::vector<uint8_t>& data)
{
    auto encode = base128 ? Archive_EncodeBase128 : Archive_EncodeBase64;
    uint32_t n = encode(data.data(), uint32_t(data.size()), nullptr);
    std::string text(n, '\0');
    EXPECT_EQ(encode(data.data(), uint32_t(data.size()), text.data()), n);
    return text;
}

} // namespace

TEST(ArchiveText, KnownTexts)
{
    EXPECT_EQ(Encode(false, Bytes("abc")), "AwAAAAYWJj");
    EXPECT_EQ(Encode(true, Bytes("abc")), "2q111a)}a");
    EXPECT_EQ(Encode(false, {}), "AAAAAA");
    EXPECT_EQ(Encode(true, {}), "11111");
    char untouched = 'q';
    EXPECT_EQ(Archive_DecodeBase64("AAAAAA", nullptr), 0u);
    EXPECT_EQ(Archive_DecodeBase128("11111", &untouched), 0u);
    EXPECT_EQ(untouched, 'q');
}

TEST(ArchiveText, RoundTripsAndLengths)
{
    for (bool base128 : {false, true}) {
        for (size_t n : {1u, 2u, 3u, 6u, 7u, 8u, 13u, 14u, 1000u}) {
            SCOPED_TRACE(std::to_string(base128) + " " + std::to_string(n));
            std::vector<uint8_t> data = RandomBytes(n, uint32_t(n));
            std::string text = Encode(base128, data);
            size_t expected = base128 ? 5 + n + (n + 6) / 7 : 6 + 4 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 + 1);
            EXPECT_EQ(text.size(), expected);
            auto decode = base128 ? Archive_DecodeBase128 : Archive_DecodeBase64;
            EXPECT_EQ(decode(text.c_str(), nullptr), n);
            std::vector<uint8_t> out(n);
            EXPECT_EQ(decode(text.c_str(), out.data()), n);
            EXPECT_TRUE(out == data);
            // In place: the decoded bytes overwrite the text they come from.
            std::string inPlace = text;
            decode(inPlace.data(), inPlace.data());
            EXPECT_EQ(0, memcmp(inPlace.data(), data.data(), n));
        }
    }
}

// Every character value in turn: the text is the count's characters, then the alphabet in value order
// as its table lays it out; both directions read the same table, so a round trip alone cannot see it.
TEST(ArchiveText, Base128TextUsesTheWholeAlphabetInOrder)
{
    std::string alphabet;
    for (int c = 0x31; c <= 0x7E; c++) alphabet += char(c);
    alphabet += "\xA1\xA2";
    for (int c = 0x21; c <= 0x30; c++) alphabet += char(c);
    for (int c = 0xA3; c <= 0xC2; c++) alphabet += char(c);
    ASSERT_EQ(alphabet.size(), 128u);
    // Values 0 to 127, seven bits each, most significant first: 112 bytes.
    std::vector<uint8_t> data(112, 0);
    for (int value = 0; value < 128; value++) {
        for (int bit = 0; bit < 7; bit++) {
            if (value & (0x40 >> bit)) data[(value * 7 + bit) / 8] |= uint8_t(0x80 >> ((value * 7 + bit) % 8));
        }
    }
    std::string text = Encode(true, data);
    // 112 = 0b1110000: the count's bit string starts 0111000 0 then zeros.
    EXPECT_EQ(text, alphabet.substr(56, 1) + std::string(4, alphabet[0]) + alphabet);
    std::vector<uint8_t> out(112);
    EXPECT_EQ(Archive_DecodeBase128(text.c_str(), out.data()), 112u);
    EXPECT_TRUE(out == data);
}

// The count's most significant byte has characters of its own.
TEST(ArchiveText, CountsAboveThreeBytesAreRead)
{
    EXPECT_EQ(Archive_DecodeBase64("AAAAAQ", nullptr), 1u << 24);
    EXPECT_EQ(Archive_DecodeBase64("////AA", nullptr), 0xFFFFFFu);
    EXPECT_EQ(Archive_DecodeBase128("11119", nullptr), 1u << 24);
}

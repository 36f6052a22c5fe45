// Base64 and base-128 text codecs: the texts the format fixes, round trips of
// every length class and in-place decoding.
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

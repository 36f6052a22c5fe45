// Archive key: CRC-32, key building with the filler text, and the scramble.
#include "HvArchive_.h"
#include "HvArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::vector<uint8_t> Key(const std::string& text)
{
    std::vector<uint8_t> key(7);
    Archive_MakeKey(text.data(), text.size(), key.data());
    return key;
}

} // namespace

TEST(ArchiveKey, Crc32IsTheStandardOne)
{
    EXPECT_EQ(Archive_Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Archive_Crc32("", 0), 0u);
}

TEST(ArchiveKey, KeysFromTexts)
{
    // The key is the CRC of the even bytes, then three bytes of the CRC of the odd ones.
    std::vector<uint8_t> key = Key("abcdef");
    uint32_t even = Archive_Crc32("ace", 3), odd = Archive_Crc32("bdf", 3);
    EXPECT_EQ(0, memcmp(key.data(), &even, 4));
    EXPECT_EQ(0, memcmp(key.data() + 4, &odd, 3));
    // Short texts get the filler; four bytes and more are used as they are.
    EXPECT_TRUE(Key("ab") == Key(std::string("ab") + ARCHIVE_FILLER_TEXT));
    EXPECT_FALSE(Key("abcd") == Key(std::string("abcd") + ARCHIVE_FILLER_TEXT));
    EXPECT_TRUE(Key("") == Key(ARCHIVE_FILLER_TEXT));
    // Length 0 counts a zero-terminated text.
    std::vector<uint8_t> counted(7);
    Archive_MakeKey("abcdef", 0, counted.data());
    EXPECT_TRUE(counted == Key("abcdef"));
    EXPECT_EQ(strlen(ARCHIVE_FILLER_TEXT), 8u);
}

TEST(ArchiveKey, ScrambleIsItsOwnInverseAndPositional)
{
    std::vector<uint8_t> key = Key("positional");
    std::vector<uint8_t> data = RandomBytes(100, 21);
    for (int64_t position : {int64_t(0), int64_t(3), int64_t(7000000001)}) {
        std::vector<uint8_t> whole = data;
        Archive_ApplyKey(whole.data(), 100, position, key.data());
        EXPECT_FALSE(whole == data);
        std::vector<uint8_t> split = data;
        Archive_ApplyKey(split.data(), 41, position, key.data());
        Archive_ApplyKey(split.data() + 41, 59, position + 41, key.data());
        EXPECT_TRUE(split == whole);
        for (int i = 0; i < 100; i++) ASSERT_EQ(whole[i], data[i] ^ key[(position + i) % 7]);
        Archive_ApplyKey(whole.data(), 100, position, key.data());
        EXPECT_TRUE(whole == data);
    }
}

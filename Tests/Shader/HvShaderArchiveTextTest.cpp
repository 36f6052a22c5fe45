// Archives carried in blocks, on texts packed here: each entry's code comes
// from its own run at its own place, only the runs asked for are unpacked, a
// closed archive answers nothing, and a text whose table, runs or length do
// not agree with the entries it is opened for is refused holding nothing.
#include <gtest/gtest.h>

#include "HvShaderArchiveText.h"
#include "HvTestShaderBlocks.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::SHADER_BLOCK_DAMAGE;

namespace {

const std::vector<uint16_t> Sizes = {8, 0, 4, 12, 4, 0, 0, 16};
const int PerRun = 3;

// The code of entry i: its bytes numbered from i * 16.
std::vector<unsigned char> EntryBytes(int i)
{
    std::vector<unsigned char> bytes(Sizes[i]);
    for (size_t k = 0; k < bytes.size(); k++) bytes[k] = static_cast<unsigned char>(i * 16 + k);
    return bytes;
}

struct CARRIED {
    std::string Chars;
    SHADER_ARCHIVE_TEXT Text;
    SHADER_BLOCK_ARCHIVE Archive;

    explicit CARRIED(const SHADER_BLOCK_DAMAGE& damage, int entries = static_cast<int>(Sizes.size()),
                     int perRun = PerRun)
        : Chars(HarvoTest::PackShaderBlocks(Sizes, PerRun, EntryBytes, damage)), Text{}, Archive{}
    {
        const uint32_t length = static_cast<uint32_t>(Chars.size());
        Text = SHADER_ARCHIVE_TEXT{reinterpret_cast<unsigned char*>(&Chars[0]), length, 0, 0};
        Archive.Text = &Text;
        Archive.EntryCount = entries;
        Archive.BlockEntries = perRun;
    }
    ~CARRIED() { ShaderArchiveText_CloseBlocks(&Archive); }
};

bool Unpacked(const SHADER_BLOCK_ARCHIVE& a, int run)
{
    return a.Blocks[run].Code != nullptr;
}

TEST(ShaderArchiveBlocks, EachEntryComesFromItsOwnRunWhichIsUnpackedWhenFirstAskedFor)
{
    CARRIED c(SHADER_BLOCK_DAMAGE{});
    SHADER_BLOCK_ARCHIVE& a = c.Archive;
    ASSERT_EQ(ShaderArchiveText_OpenBlocks(&a), 0);
    ASSERT_EQ(a.BlockCount, 3);
    EXPECT_EQ(a.UnpackedBytes, 0u);
    for (int r = 0; r < a.BlockCount; r++) EXPECT_FALSE(Unpacked(a, r)) << r;
    for (int i = 0; i < static_cast<int>(Sizes.size()); i++) {
        EXPECT_EQ(ShaderArchiveText_EntrySize(&a, i), Sizes[i]) << i;
    }
    // Entry 4 lies behind entry 3 in the second run: that run alone is unpacked.
    const unsigned char* code = ShaderArchiveText_EntryCode(&a, 4);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(std::memcmp(code, EntryBytes(4).data(), Sizes[4]), 0);
    EXPECT_FALSE(Unpacked(a, 0));
    EXPECT_TRUE(Unpacked(a, 1));
    EXPECT_FALSE(Unpacked(a, 2));
    EXPECT_EQ(a.UnpackedBytes, 16u);
    EXPECT_EQ(ShaderArchiveText_EntryCode(&a, 4), code);
    EXPECT_EQ(a.UnpackedBytes, 16u);
    // Every entry with code gives its own bytes; empty entries and entries out of range give none.
    for (int i = 0; i < static_cast<int>(Sizes.size()); i++) {
        const unsigned char* got = ShaderArchiveText_EntryCode(&a, i);
        if (Sizes[i] == 0) {
            EXPECT_EQ(got, nullptr) << i;
            continue;
        }
        ASSERT_NE(got, nullptr) << i;
        EXPECT_EQ(std::memcmp(got, EntryBytes(i).data(), Sizes[i]), 0) << i;
    }
    EXPECT_EQ(a.UnpackedBytes, 8u + 4 + 12 + 4 + 16);
    for (int entry : {-1, static_cast<int>(Sizes.size())}) {
        EXPECT_EQ(ShaderArchiveText_EntryCode(&a, entry), nullptr) << entry;
        EXPECT_EQ(ShaderArchiveText_EntrySize(&a, entry), 0) << entry;
    }
    // Opening an open archive keeps what it holds; closed, it answers nothing and opens again from the
    // text, now decoded in place, with nothing unpacked.
    const SHADER_BLOCK* blocks = a.Blocks;
    EXPECT_EQ(ShaderArchiveText_OpenBlocks(&a), 0);
    EXPECT_EQ(a.Blocks, blocks);
    ShaderArchiveText_CloseBlocks(&a);
    EXPECT_EQ(a.Sizes, nullptr);
    EXPECT_EQ(a.UnpackedBytes, 0u);
    EXPECT_EQ(ShaderArchiveText_EntryCode(&a, 0), nullptr);
    EXPECT_EQ(ShaderArchiveText_EntrySize(&a, 0), 0);
    EXPECT_EQ(c.Text.Decoded, 1);
    ASSERT_EQ(ShaderArchiveText_OpenBlocks(&a), 0);
    EXPECT_EQ(a.UnpackedBytes, 0u);
    ASSERT_NE(ShaderArchiveText_EntryCode(&a, 7), nullptr);
    EXPECT_EQ(std::memcmp(ShaderArchiveText_EntryCode(&a, 7), EntryBytes(7).data(), Sizes[7]), 0);
}

TEST(ShaderArchiveBlocks, TextsThatDoNotMatchTheirEntriesAreRefusedHoldingNothing)
{
    const int entries = static_cast<int>(Sizes.size());
    const uint32_t whole = 0, half = 0xFFFFFFFF;
    const struct {
        const char* Name;
        SHADER_BLOCK_DAMAGE Damage;
        int Entries, PerRun;
        uint32_t Length;  // characters kept: whole, half or that many
    } cases[] = {
        {"one entry more than the table", {}, entries + 1, PerRun, whole},
        {"one entry fewer than the table", {}, entries - 1, PerRun, whole},
        {"runs of another length", {}, entries, PerRun + 1, whole},
        {"no entries", {}, 0, PerRun, whole},
        {"runs of no entries", {}, entries, 0, whole},
        {"the last run missing", {1, 0, 0}, entries, PerRun, whole},
        {"a stray byte after the last run", {0, 1, 0}, entries, PerRun, whole},
        {"a run a byte short of its entries", {0, 0, 1}, entries, PerRun, whole},
        {"a text too short for its count", {}, entries, PerRun, 5},
        {"a text cut in half", {}, entries, PerRun, half},
    };
    for (const auto& k : cases) {
        CARRIED c(k.Damage, k.Entries, k.PerRun);
        if (k.Length == half) c.Text.TextLength /= 2;
        if (k.Length != whole && k.Length != half) c.Text.TextLength = k.Length;
        EXPECT_EQ(ShaderArchiveText_OpenBlocks(&c.Archive), -1) << k.Name;
        EXPECT_EQ(c.Archive.Sizes, nullptr) << k.Name;
        EXPECT_EQ(c.Archive.Blocks, nullptr) << k.Name;
        EXPECT_EQ(ShaderArchiveText_EntryCode(&c.Archive, 0), nullptr) << k.Name;
    }
}

} // namespace

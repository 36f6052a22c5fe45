// Memory chains and bit-set tables of the model converter: blocks freed one
// by one or all at once, and tables whose entries are set, found, listed and
// made unique without leaving their capacity.
#include "HvModelTestSupport.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ConverterTables : public StartedLibrary {
protected:
    void TearDown() override
    {
        MV1_MemChainFreeAll(&Chain);
        StartedLibrary::TearDown();
    }
    MV1_MEMCHAIN_HEADER* Chain = nullptr;
};

TEST_F(ConverterTables, ChainsKeepTheirTotalsAndFreeAnyBlock)
{
    EXPECT_EQ(MV1_MemChainFreeAll(&Chain), 0);
    EXPECT_EQ(Chain, nullptr);
    const int blocks = Memory_GetAllocCount();
    void* first = MV1_MemChainAlloc(100, &Chain, __FILE__, __LINE__);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Chain->TotalSize, 100);
    EXPECT_EQ(Chain->Older, nullptr);
    void* second = MV1_MemChainAlloc(20, &Chain, __FILE__, __LINE__);
    void* third = MV1_MemChainAlloc(3, &Chain, __FILE__, __LINE__);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Chain->TotalSize, 123);
    EXPECT_EQ(Chain->Data, third);
    // Blocks come zeroed.
    EXPECT_EQ(static_cast<uint8_t*>(second)[19], 0);
    EXPECT_EQ(MV1_MemChainFree(&Chain, second), 0);
    EXPECT_EQ(Chain->Data, third);
    EXPECT_EQ(Chain->Older->Data, first);
    EXPECT_EQ(MV1_MemChainFree(&Chain, third), 0);
    EXPECT_EQ(Chain->Data, first);
    EXPECT_EQ(Memory_GetAllocCount(), blocks + 1);
    EXPECT_EQ(MV1_MemChainFreeAll(&Chain), 0);
    EXPECT_EQ(Chain, nullptr);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST_F(ConverterTables, EntriesAreCountedOnceAndIndicesOutsideTheTableAreRefused)
{
    MV1_BIT_SET_TABLE table;
    ASSERT_EQ(MV1_BitSetTable_Init(&table, 9, 4, &Chain), 0);
    EXPECT_EQ(table.UnitSize, 3);
    MV1_BIT_SET_TABLE narrow;
    ASSERT_EQ(MV1_BitSetTable_Init(&narrow, 8, 4, &Chain), 0);
    EXPECT_EQ(narrow.UnitSize, 2);

    EXPECT_EQ(MV1_BitSetTable_SetBit(&table, 2, 0), 0);
    EXPECT_EQ(MV1_BitSetTable_SetBit(&table, 2, 8), 0);
    EXPECT_EQ(table.Num, 1);
    struct Refused {
        int Entry;
        int Bit;
    };
    for (const Refused& r : {Refused{-1, 0}, Refused{4, 0}, Refused{0, -1}, Refused{0, 9}}) {
        EXPECT_EQ(MV1_BitSetTable_SetBit(&table, r.Entry, r.Bit), -1) << r.Entry << " " << r.Bit;
    }
    EXPECT_EQ(table.Num, 1);
    uint8_t bits[3] = {0xff, 0xff, 0xff};
    EXPECT_EQ(MV1_BitSetTable_Get(&table, 4, bits), -1);
    EXPECT_EQ(bits[0], 0xff);
    ASSERT_EQ(MV1_BitSetTable_Get(&table, 2, bits), 0);
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x01);
    EXPECT_EQ(bits[2], 0); // the use byte is not a bit of the entry
    EXPECT_EQ(MV1_CountBits(bits, table.UnitSize), 2);
    uint16_t indices[9];
    ASSERT_EQ(MV1_BitSetTable_GetIndices(&table, 2, indices), 2);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 8);
    EXPECT_EQ(MV1_BitSetTable_GetIndices(&table, -3, indices), 0);

    uint8_t merged[3] = {0x02, 0x00, 0x00};
    ASSERT_EQ(MV1_BitSetTable_OrInto(&table, 2, merged), 0);
    EXPECT_EQ(merged[0], 0x03);
    EXPECT_EQ(merged[1], 0x01);
    EXPECT_EQ(merged[2], 0x00);
    EXPECT_EQ(MV1_BitSetTable_OrInto(&table, 7, merged), -1);

    EXPECT_EQ(MV1_BitSetTable_Find(&table, bits), 2);
    EXPECT_EQ(MV1_BitSetTable_FindFrom(&narrow, &table, 2), -1);
    // An entry set from a string whose use byte is clear counts as set but is not found, and counts again.
    const uint8_t unmarked[3] = {0x04, 0x00, 0x00};
    ASSERT_EQ(MV1_BitSetTable_Set(&table, 0, unmarked), 0);
    ASSERT_EQ(MV1_BitSetTable_Set(&table, 0, unmarked), 0);
    EXPECT_EQ(table.Num, 3);
    EXPECT_EQ(MV1_BitSetTable_Find(&table, unmarked), -1);
    EXPECT_EQ(MV1_BitSetTable_Set(&table, 4, unmarked), -1);
    EXPECT_EQ(table.Num, 3);
}

TEST_F(ConverterTables, AddedStringsGatherTheirWeightsUntilTheTableIsFull)
{
    MV1_BIT_SET_TABLE table;
    ASSERT_EQ(MV1_BitSetTable_Init(&table, 8, 2, &Chain), 0);
    const uint8_t a[2] = {0x05, 0}, b[2] = {0x06, 0}, c[2] = {0x07, 0};
    EXPECT_EQ(MV1_BitSetTable_Add(&table, a, 3), 0);
    EXPECT_EQ(MV1_BitSetTable_Add(&table, b, 1), 0);
    EXPECT_EQ(MV1_BitSetTable_Add(&table, a, 4), 0);
    EXPECT_EQ(table.Num, 2);
    EXPECT_EQ(table.Count[0], 7);
    EXPECT_EQ(table.Count[1], 1);
    EXPECT_EQ(MV1_BitSetTable_Add(&table, c, 1), -1);
    EXPECT_EQ(table.Num, 2);
}

TEST_F(ConverterTables, AUniqueTableCountsRepeatsAndTheSourceLearnsItsEntries)
{
    MV1_BIT_SET_TABLE source;
    ASSERT_EQ(MV1_BitSetTable_Init(&source, 16, 5, &Chain), 0);
    // A, unused, B, A: the unused entry maps to -1.
    ASSERT_EQ(MV1_BitSetTable_SetBit(&source, 0, 3), 0);
    ASSERT_EQ(MV1_BitSetTable_SetBit(&source, 2, 3), 0);
    ASSERT_EQ(MV1_BitSetTable_SetBit(&source, 2, 12), 0);
    ASSERT_EQ(MV1_BitSetTable_SetBit(&source, 3, 3), 0);
    MV1_BIT_SET_TABLE unique;
    ASSERT_EQ(MV1_BitSetTable_MakeUnique(&unique, &source, &Chain), 0);
    ASSERT_EQ(unique.Num, 2);
    EXPECT_EQ(unique.Count[0], 2);
    EXPECT_EQ(unique.Count[1], 1);
    // The use byte of a unique entry holds its number of bits.
    EXPECT_EQ(unique.Data[0 * unique.UnitSize + 2], 1);
    EXPECT_EQ(unique.Data[1 * unique.UnitSize + 2], 2);
    EXPECT_EQ(source.Count[0], 0);
    EXPECT_EQ(source.Count[1], -1);
    EXPECT_EQ(source.Count[2], 1);
    EXPECT_EQ(source.Count[3], 0);
    // A search looks only at the lowest bit of the use byte: B's count of 2 leaves it unseen.
    const uint8_t a[3] = {0x08, 0x00, 0}, b[3] = {0x08, 0x10, 0};
    EXPECT_EQ(MV1_BitSetTable_Find(&unique, a), 0);
    EXPECT_EQ(MV1_BitSetTable_Find(&unique, b), -1);
}

TEST_F(ConverterTables, DataSumsAddWholeChunksAsWordsAndTheRestByteByByte)
{
    uint8_t data[35];
    for (int i = 0; i < 35; i++) data[i] = static_cast<uint8_t>(0xf0 + i);
    MV1_DATA_SUM sum;
    ASSERT_EQ(MV1_CalcDataSum(&sum, data, 35), 0);
    EXPECT_EQ(sum.Size, 35);
    uint32_t words[8];
    std::memcpy(words, data, 32);
    for (int w = 1; w < 8; w++) EXPECT_EQ(sum.Sum[w], words[w]) << w;
    // The last three bytes wrap into the first three bytes of the first word, each without a carry.
    uint32_t first = words[0];
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&first);
    for (int i = 0; i < 3; i++) bytes[i] = static_cast<uint8_t>(bytes[i] + data[32 + i]);
    EXPECT_EQ(sum.Sum[0], first);
}

} // namespace

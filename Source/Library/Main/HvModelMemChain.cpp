// Memory chains (separately allocated blocks freed in one call) and bit-set
// tables (fixed-capacity arrays of equal-length bit strings with a use byte
// and a count each) of the model converter. No state.
// Calls: only the base modules.
#include "HvModelRead.h"

#include "HvLog.h"
#include "HvMemory.h"

namespace Harvo {

namespace {

// The last byte of a unit is its use byte and stays out of the comparison, so entries with the
// same bits are equal whatever their use bytes hold. Padding bits in the last data byte do take
// part.
bool EqualBits(const uint8_t* a, const uint8_t* b, int unitSize)
{
    return Memory_Compare(a, b, unitSize - 1) == 0;
}

// Indices come from the converter's own counts; a stray one is refused, not followed.
bool InRange(const MV1_BIT_SET_TABLE* table, int entry)
{
    return entry >= 0 && entry < table->MaxNum;
}

uint8_t* Entry(const MV1_BIT_SET_TABLE* table, int entry)
{
    return table->Data + static_cast<size_t>(entry) * table->UnitSize;
}

// The first used entry (use test given) equal to bits, visiting until Num used entries were seen.
template <typename USED> int FindUsed(const MV1_BIT_SET_TABLE* table, const uint8_t* bits, USED used)
{
    // Num counts used entries and is not the highest index, so gaps are stepped over without
    // counting. With used entries at 0 and 5 only, a search without a match ends after index 5
    // even if MaxNum is 100.
    int seen = 0;
    for (int i = 0; i < table->MaxNum && seen < table->Num; i++) {
        const uint8_t* entry = Entry(table, i);
        if (!used(entry[table->UnitSize - 1])) continue;
        if (EqualBits(entry, bits, table->UnitSize)) return i;
        seen++;
    }
    return -1;
}

} // namespace

// ---- Memory chains.

void* MV1_MemChainAlloc(size_t size, MV1_MEMCHAIN_HEADER** head, const char* path, int line)
{
    // Header and data share one allocation, the data right behind the header; MV1_MemChainFree
    // relies on this to step back from a data pointer to its header.
    MV1_MEMCHAIN_HEADER* block =
        static_cast<MV1_MEMCHAIN_HEADER*>(Memory_Alloc(size + sizeof(MV1_MEMCHAIN_HEADER), path, line));
    if (block == nullptr) {
        Log_AddTextW(L"メモリアドレス保存データ＋実際のデータを保存するメモリ領域の確保に失敗しました\n");
        return nullptr;
    }
    // The zero fill leaves Newer null, which marks the newest block, and hands out cleared data.
    // MV1_BitSetTable_Init needs that for its use bytes to start as unused.
    Memory_Fill(block, 0, size + sizeof(MV1_MEMCHAIN_HEADER));
    block->Data = block + 1;
    block->Older = *head;
    block->TotalSize = static_cast<int>(size);
    // The new head takes over the total recorded in the block before it: sizes 100 and then 50
    // leave 150 in the head.
    if (*head != nullptr) {
        (*head)->Newer = block;
        block->TotalSize += (*head)->TotalSize;
    }
    *head = block;
    return block->Data;
}

// data must come from MV1_MemChainAlloc on this same chain, or be null, which does nothing. The
// neighbours are joined around the block before it is freed, and the head steps back when the
// newest block goes.
int MV1_MemChainFree(MV1_MEMCHAIN_HEADER** head, void* data)
{
    if (data == nullptr) return 0;
    MV1_MEMCHAIN_HEADER* block = static_cast<MV1_MEMCHAIN_HEADER*>(data) - 1;
    if (block->Older != nullptr) block->Older->Newer = block->Newer;
    if (block->Newer != nullptr) block->Newer->Older = block->Older;
    if (*head == block) *head = block->Older;
    Memory_Free(block);
    return 0;
}

int MV1_MemChainFreeAll(MV1_MEMCHAIN_HEADER** head)
{
    MV1_MEMCHAIN_HEADER* block = *head;
    while (block != nullptr) {
        // Read before the free, because the link lies inside the block being released.
        MV1_MEMCHAIN_HEADER* older = block->Older;
        Memory_Free(block);
        block = older;
    }
    *head = nullptr;
    return 0;
}

// ---- Bit-set tables.

int MV1_BitSetTable_Init(MV1_BIT_SET_TABLE* table, int bitNum, int maxNum, MV1_MEMCHAIN_HEADER** head)
{
    // Data bytes rounded up, plus one use byte: 10 bits give 17 / 8 = 2 data bytes and a UnitSize
    // of 3.
    int unitSize = (bitNum + 7) / 8 + 1;
    size_t bytes = static_cast<size_t>(maxNum) * (unitSize + sizeof(int));
    uint8_t* data = static_cast<uint8_t*>(MV1_MemChainAlloc(bytes, head, HV_HERE));
    if (data == nullptr) {
        Log_AddTextW(L"ビットデータを格納するメモリの確保に失敗しました\n");
        return -1;
    }
    table->Num = 0;
    table->MaxNum = maxNum;
    table->BitNum = bitNum;
    table->UnitSize = unitSize;
    table->Data = data;
    table->Count = reinterpret_cast<int*>(data + static_cast<size_t>(maxNum) * unitSize);
    return 0;
}

// Copies a whole unit, use byte included, so bits must be UnitSize long with bit 0 of its use byte
// set. Num grows only if the entry was not marked before; a second call just replaces the bits.
int MV1_BitSetTable_Set(MV1_BIT_SET_TABLE* table, int entry, const uint8_t* bits)
{
    if (!InRange(table, entry)) return -1;
    uint8_t* target = Entry(table, entry);
    if ((target[table->UnitSize - 1] & 1) == 0) table->Num++;
    Memory_Copy(target, bits, table->UnitSize);
    return 0;
}

int MV1_BitSetTable_Get(const MV1_BIT_SET_TABLE* table, int entry, uint8_t* bits)
{
    if (!InRange(table, entry)) return -1;
    Memory_Copy(bits, Entry(table, entry), table->UnitSize - 1);
    bits[table->UnitSize - 1] = 0;
    return 0;
}

// Writes the set bits in ascending order and returns how many there are; indices needs room for up
// to BitNum values. Data bytes 0x05, 0x01 give 0, 2, 8.
int MV1_BitSetTable_GetIndices(const MV1_BIT_SET_TABLE* table, int entry, uint16_t* indices)
{
    if (!InRange(table, entry)) return 0;
    const uint8_t* bits = Entry(table, entry);
    int count = 0;
    for (int bit = 0; bit < table->BitNum; bit++) {
        if (bits[bit / 8] & (1 << (bit % 8))) indices[count++] = static_cast<uint16_t>(bit);
    }
    return count;
}

int MV1_CountBits(const uint8_t* bits, int unitSize)
{
    int count = 0;
    for (int i = 0; i < unitSize - 1; i++) {
        // b & (b - 1) drops the lowest set bit, so the loop runs once per set bit: 0x2C, 0x28,
        // 0x20, 0 counts 3.
        for (uint8_t b = bits[i]; b != 0; b &= static_cast<uint8_t>(b - 1)) count++;
    }
    return count;
}

// A set already present only gains weight; a new one goes to index Num. That slot is free only
// while the used entries are packed from 0, as they are in a table filled through this function
// alone.
int MV1_BitSetTable_Add(MV1_BIT_SET_TABLE* table, const uint8_t* bits, int weight)
{
    int found = MV1_BitSetTable_Find(table, bits);
    if (found >= 0) {
        table->Count[found] += weight;
        return 0;
    }
    if (table->Num >= table->MaxNum) return -1;
    uint8_t* target = Entry(table, table->Num);
    Memory_Copy(target, bits, table->UnitSize);
    // The copied use byte may be an even number, as MV1_BitSetTable_MakeUnique stores bit counts
    // there; forcing bit 0 lets MV1_BitSetTable_Find see the entry.
    target[table->UnitSize - 1] |= 1;
    table->Count[table->Num] = weight;
    table->Num++;
    return 0;
}

int MV1_BitSetTable_AddFrom(MV1_BIT_SET_TABLE* table, const MV1_BIT_SET_TABLE* other, int entry, int weight)
{
    if (table->UnitSize != other->UnitSize || !InRange(other, entry)) return -1;
    return MV1_BitSetTable_Add(table, Entry(other, entry), weight);
}

int MV1_BitSetTable_Compare(const MV1_BIT_SET_TABLE* table, int entry, const MV1_BIT_SET_TABLE* other, int otherEntry)
{
    if (!InRange(table, entry) || !InRange(other, otherEntry)) return 1;
    return EqualBits(Entry(table, entry), Entry(other, otherEntry), table->UnitSize) ? 0 : 1;
}

int MV1_BitSetTable_SetBit(MV1_BIT_SET_TABLE* table, int entry, int bit)
{
    if (!InRange(table, entry) || bit < 0 || bit >= table->BitNum) return -1;
    uint8_t* target = Entry(table, entry);
    target[bit / 8] |= static_cast<uint8_t>(1 << (bit % 8));
    // The first bit set in an unused entry also marks it used and counts it in Num; later bits
    // leave Num alone.
    if (target[table->UnitSize - 1] == 0) {
        target[table->UnitSize - 1] = 1;
        table->Num++;
    }
    return 0;
}

int MV1_BitSetTable_OrInto(const MV1_BIT_SET_TABLE* table, int entry, uint8_t* bits)
{
    if (!InRange(table, entry)) return -1;
    const uint8_t* source = Entry(table, entry);
    for (int i = 0; i < table->UnitSize - 1; i++) bits[i] |= source[i];
    return 0;
}

int MV1_BitSetTable_Find(const MV1_BIT_SET_TABLE* table, const uint8_t* bits)
{
    return FindUsed(table, bits, [](uint8_t use) { return (use & 1) != 0; });
}

int MV1_BitSetTable_FindFrom(const MV1_BIT_SET_TABLE* table, const MV1_BIT_SET_TABLE* other, int entry)
{
    if (table->UnitSize != other->UnitSize || !InRange(other, entry)) return -1;
    return MV1_BitSetTable_Find(table, Entry(other, entry));
}

// Fills table with the distinct sets of source and leaves in source->Count the index each entry
// went to. Entries A, B, A give table A with count 2 and B with count 1, and source counts 0, 1,
// 0.
int MV1_BitSetTable_MakeUnique(MV1_BIT_SET_TABLE* table, MV1_BIT_SET_TABLE* source, MV1_MEMCHAIN_HEADER** head)
{
    if (MV1_BitSetTable_Init(table, source->BitNum, source->MaxNum, head) < 0) return -1;
    int seen = 0;
    for (int i = 0; i < source->MaxNum && seen < source->Num; i++) {
        const uint8_t* entry = Entry(source, i);
        if (entry[source->UnitSize - 1] == 0) {
            source->Count[i] = -1;
            continue;
        }
        seen++;
        int found = -1;
        for (int j = 0; j < table->Num && found < 0; j++) {
            if (EqualBits(Entry(table, j), entry, table->UnitSize)) found = j;
        }
        if (found < 0) {
            found = table->Num++;
            uint8_t* target = Entry(table, found);
            Memory_Copy(target, entry, table->UnitSize - 1);
            // In this table the use byte holds the number of set bits, 0 for an empty set. The
            // search above therefore goes by Num and does not test use bytes.
            target[table->UnitSize - 1] = static_cast<uint8_t>(MV1_CountBits(entry, table->UnitSize));
            table->Count[found] = 1;
        } else {
            table->Count[found]++;
        }
        source->Count[i] = found;
    }
    return 0;
}

// Adds the data as eight interleaved 32-bit sums that wrap on overflow. A tail shorter than 32
// bytes is added byte by byte without carry: for size 70, two chunks are summed and 6 bytes go
// into sumBytes 0 to 5.
int MV1_CalcDataSum(MV1_DATA_SUM* sum, const void* data, int size)
{
    Memory_Fill(sum, 0, sizeof *sum);
    sum->Size = size;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int chunks = size / 32;
    for (int c = 0; c < chunks; c++) {
        for (int w = 0; w < 8; w++) {
            uint32_t word;
            Memory_Copy(&word, bytes + c * 32 + w * 4, sizeof word);
            sum->Sum[w] += word;
        }
    }
    uint8_t* sumBytes = reinterpret_cast<uint8_t*>(sum->Sum);
    for (int i = 0; i < size % 32; i++) sumBytes[i] = static_cast<uint8_t>(sumBytes[i] + bytes[chunks * 32 + i]);
    return 0;
}

// Pool entries are (record index, next entry) pairs; a bucket holds its first entry or -1.
int MV1_HashIndex_FindOrAdd(int* buckets, int* pool, int* poolCount, const uint8_t* dataBase, int recordSize,
                            int newRecord, int bucket, const void* record)
{
    for (int e = buckets[bucket]; e >= 0; e = pool[e * 2 + 1]) {
        int index = pool[e * 2];
        if (Memory_Compare(dataBase + static_cast<size_t>(index) * recordSize, record, recordSize) == 0) return index;
    }
    // The new pair goes to the front of its bucket, so buckets must start at -1 to end the walk.
    // After a return of -1 the record has to be stored at index newRecord, since later searches
    // compare against dataBase there.
    int e = (*poolCount)++;
    pool[e * 2] = newRecord;
    pool[e * 2 + 1] = buckets[bucket];
    buckets[bucket] = e;
    return -1;
}

// Compares nine words as raw bits, so values that are equal as floats but differ in bits, such as
// 0.0 and -0.0, count as different.
int MV1_EqualRecord36(const void* a, const void* b)
{
    const uint32_t* x = static_cast<const uint32_t*>(a);
    const uint32_t* y = static_cast<const uint32_t*>(b);
    for (int i = 0; i < 9; i++) {
        if (x[i] != y[i]) return 0;
    }
    return 1;
}

} // namespace Harvo

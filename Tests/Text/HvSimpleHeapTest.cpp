// Block allocator: alignment, blocks that are allocations of their own size,
// block reuse and growth.
#include <gtest/gtest.h>

#include <cstdint>

#include "HvHeap.h"
#include "HvSimpleHeap.h"

using namespace Harvo;

TEST(SimpleHeap, CarvesAlignedPiecesFromTheLastBlock)
{
    SIMPLEHEAP heap;
    SimpleHeap_Initialize(&heap, 0x100000);
    char* a = static_cast<char*>(SimpleHeap_Alloc(&heap, 3, 1, 0));
    char* b = static_cast<char*>(SimpleHeap_Alloc(&heap, 5, 0, 16));
    char* c = static_cast<char*>(SimpleHeap_Alloc(&heap, 8, 1, 64));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b - a, 16) << "a 3-byte piece takes one 16-byte step";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(c[7], 0);
    EXPECT_EQ(heap.First, heap.Last);
    EXPECT_EQ(heap.First->Size, 32u + 0x100000u);
    EXPECT_EQ(GetAllocSize(heap.First, 0), heap.First->Size) << "a block is one allocation of its own size";

    void* big = SimpleHeap_Alloc(&heap, 0x200000, 0, 16);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(heap.First, heap.Last);
    EXPECT_EQ(heap.Last->Size, 32u + 0x200000u);
    EXPECT_EQ(heap.Last->Used, heap.Last->Size) << "the piece fills its own block";
    SIMPLEHEAP_BLOCK* bigBlock = heap.Last;
    void* next = SimpleHeap_Alloc(&heap, 16, 0, 16);
    EXPECT_EQ(bigBlock->Next, heap.Last);
    EXPECT_EQ(heap.Last->Size, 32u + 0x100000u) << "a full last block gives way to a new one";
    EXPECT_NE(next, nullptr);

    EXPECT_EQ(SimpleHeap_Alloc(&heap, UINT64_MAX - 4, 0, 16), nullptr) << "a size that overflows is refused";
    SimpleHeap_Terminate(&heap);
    EXPECT_EQ(heap.First, nullptr);
    EXPECT_EQ(heap.Last, nullptr);
}

TEST(SimpleHeap, LaterSmallPiecesComeFromALargeBlockWhileItHasRoom)
{
    SIMPLEHEAP heap;
    SimpleHeap_Initialize(&heap, 64);
    ASSERT_NE(SimpleHeap_Alloc(&heap, 256, 0, 16), nullptr);
    EXPECT_EQ(heap.First->Size, 32u + 256u);
    ASSERT_NE(SimpleHeap_Alloc(&heap, 16, 0, 16), nullptr);
    EXPECT_NE(heap.First, heap.Last);
    SIMPLEHEAP_BLOCK* second = heap.Last;
    ASSERT_NE(SimpleHeap_Alloc(&heap, 16, 0, 16), nullptr);
    ASSERT_NE(SimpleHeap_Alloc(&heap, 16, 0, 16), nullptr);
    ASSERT_NE(SimpleHeap_Alloc(&heap, 16, 0, 16), nullptr);
    EXPECT_EQ(heap.Last, second) << "the 64-byte block holds four 16-byte pieces";
    ASSERT_NE(SimpleHeap_Alloc(&heap, 16, 0, 16), nullptr);
    EXPECT_NE(heap.Last, second);
    SimpleHeap_Terminate(&heap);
}

// An alignment that is not a power of two is honoured as given, not by the next power of two
// (whose multiples are not all multiples of it).
TEST(SimpleHeap, PiecesHonourAnyAlignment)
{
    for (uint64_t alignment : {24u, 48u, 80u, 96u}) {
        SCOPED_TRACE(alignment);
        SIMPLEHEAP heap;
        SimpleHeap_Initialize(&heap, 4096);
        for (uint64_t size : {1u, 30u, 7u, 100u, 5u}) {
            char* piece = static_cast<char*>(SimpleHeap_Alloc(&heap, size, 1, alignment));
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % alignment, 0u);
            EXPECT_EQ(piece[size - 1], 0);
        }
        EXPECT_EQ(heap.First->Size % alignment, 0u) << "header and body rounded to the alignment";
        SimpleHeap_Terminate(&heap);
    }
}

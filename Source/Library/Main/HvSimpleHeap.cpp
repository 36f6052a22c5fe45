// Block allocator: owns no global state; each SIMPLEHEAP keeps its list of
// blocks, taken from and returned to the memory front end (HvMemory).
// Calls: only the base modules.
#include "HvSimpleHeap.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

const uint64_t MinimumAlignment = 16;

// Rounds up to a multiple of the alignment, which need not be a power of two;
// false when the result would overflow.
bool RoundUp(uint64_t value, uint64_t alignment, uint64_t* result)
{
    // For example, 40 with alignment 16 leaves remainder 8, so 16 - 8 = 8 is added and the result
    // is 48.
    uint64_t remainder = value % alignment;
    if (remainder == 0) {
        *result = value;
        return true;
    }
    // Tested by subtraction, because the sum itself could wrap past 64 bits.
    if (value > UINT64_MAX - (alignment - remainder)) return false;
    *result = value + (alignment - remainder);
    return true;
}

uint64_t FixAlignment(uint64_t alignment)
{
    return alignment < MinimumAlignment ? MinimumAlignment : alignment;
}

} // namespace

int SimpleHeap_Initialize(SIMPLEHEAP* heap, uint64_t minimumBlockSize)
{
    // No block is taken yet; SimpleHeap_Alloc adds the first one when it finds Last null.
    heap->MinimumBlockSize = minimumBlockSize;
    heap->First = nullptr;
    heap->Last = nullptr;
    return 0;
}

int SimpleHeap_AddBlock(SIMPLEHEAP* heap, uint64_t size, uint64_t alignment)
{
    alignment = FixAlignment(alignment);
    if (size < heap->MinimumBlockSize) size = heap->MinimumBlockSize;
    uint64_t header, body;
    // The header is rounded too, so that the first piece starts at an aligned offset: a 24-byte
    // header takes 32 bytes at alignment 16.
    if (!RoundUp(sizeof(SIMPLEHEAP_BLOCK), alignment, &header) || !RoundUp(size, alignment, &body) ||
        body > UINT64_MAX - header) {
        return -1;
    }
    uint64_t blockSize = header + body;
    void* allocation = Memory_AllocCore(static_cast<size_t>(blockSize), static_cast<size_t>(alignment), HV_HERE, 0);
    if (allocation == nullptr) return -1;
    SIMPLEHEAP_BLOCK* block = static_cast<SIMPLEHEAP_BLOCK*>(allocation);
    block->Size = blockSize;
    // Used counts the header as well, so Size - Used is the room left for pieces.
    block->Used = header;
    block->Next = nullptr;
    if (heap->Last != nullptr) {
        heap->Last->Next = block;
    } else {
        heap->First = block;
    }
    heap->Last = block;
    return 0;
}

void* SimpleHeap_Alloc(SIMPLEHEAP* heap, uint64_t size, int zero, uint64_t alignment)
{
    alignment = FixAlignment(alignment);
    if (!RoundUp(size, alignment, &size)) return nullptr;
    if (heap->Last == nullptr && SimpleHeap_AddBlock(heap, size, alignment) != 0) return nullptr;
    for (int attempt = 0; attempt < 2; attempt++) {
        SIMPLEHEAP_BLOCK* block = heap->Last;
        uintptr_t base = reinterpret_cast<uintptr_t>(block);
        uintptr_t next = base + block->Used;
        uint64_t aligned;
        if (!RoundUp(next, alignment, &aligned)) return nullptr;
        uint64_t padding = aligned - next;
        uint64_t left = block->Size - block->Used;
        // Padding is compared first, so that left - padding cannot wrap below zero.
        if (padding <= left && size <= left - padding) {
            block->Used += padding + size;
            void* piece = reinterpret_cast<void*>(aligned);
            if (zero) Memory_Fill(piece, 0, static_cast<size_t>(size));
            return piece;
        }
        // The last block is too full. Its remaining bytes are given up, since only Last is
        // searched, and the retry carves from a fresh block sized for this request.
        if (attempt == 0 && SimpleHeap_AddBlock(heap, size, alignment) != 0) return nullptr;
    }
    return nullptr;
}

int SimpleHeap_Terminate(SIMPLEHEAP* heap)
{
    for (SIMPLEHEAP_BLOCK* block = heap->First; block != nullptr;) {
        // Next is read before the block that stores it is freed.
        SIMPLEHEAP_BLOCK* next = block->Next;
        Memory_Free(block);
        block = next;
    }
    // This clears MinimumBlockSize as well, so a heap used again without SimpleHeap_Initialize
    // sizes its blocks by the request alone.
    Memory_Fill(heap, 0, sizeof(*heap));
    return 0;
}

} // namespace Harvo

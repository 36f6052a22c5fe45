// Block allocator: owns no global state; each SIMPLEHEAP keeps its list of
// blocks, taken from and returned to the memory front end (HvMemory).
// Calls: only the base modules.
#include "HvSimpleHeap.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

const uint64_t MinimumAlignment = 16;

// Rounds up to a power-of-two alignment; false when the result would overflow.
bool RoundUp(uint64_t value, uint64_t alignment, uint64_t* result)
{
    if (value > UINT64_MAX - (alignment - 1)) return false;
    *result = (value + alignment - 1) & ~(alignment - 1);
    return true;
}

uint64_t FixAlignment(uint64_t alignment)
{
    if (alignment < MinimumAlignment) return MinimumAlignment;
    uint64_t power = MinimumAlignment;
    while (power < alignment && power < (uint64_t(1) << 62)) power <<= 1;
    return power;
}

uint64_t HeaderSize(uint64_t alignment)
{
    uint64_t header;
    RoundUp(sizeof(SIMPLEHEAP_BLOCK), alignment, &header);
    return header;
}

} // namespace

int SimpleHeap_Initialize(SIMPLEHEAP* heap, uint64_t minimumBlockSize)
{
    heap->MinimumBlockSize = minimumBlockSize;
    heap->First = nullptr;
    heap->Last = nullptr;
    return 0;
}

int SimpleHeap_AddBlock(SIMPLEHEAP* heap, uint64_t size, uint64_t alignment)
{
    alignment = FixAlignment(alignment);
    if (size < heap->MinimumBlockSize) size = heap->MinimumBlockSize;
    uint64_t header = HeaderSize(alignment);
    uint64_t body;
    if (!RoundUp(size, alignment, &body) || body > UINT64_MAX - header) return -1;
    uint64_t blockSize = header + body;
    void* allocation = Memory_AllocCore(static_cast<size_t>(blockSize), static_cast<size_t>(alignment), HV_HERE, 0);
    if (allocation == nullptr) return -1;
    SIMPLEHEAP_BLOCK* block = static_cast<SIMPLEHEAP_BLOCK*>(allocation);
    block->Size = blockSize;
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
        uintptr_t aligned = (next + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
        uint64_t padding = aligned - next;
        uint64_t left = block->Size - block->Used;
        if (padding <= left && size <= left - padding) {
            block->Used += padding + size;
            void* piece = reinterpret_cast<void*>(aligned);
            if (zero) Memory_Fill(piece, 0, static_cast<size_t>(size));
            return piece;
        }
        if (attempt == 0 && SimpleHeap_AddBlock(heap, size, alignment) != 0) return nullptr;
    }
    return nullptr;
}

int SimpleHeap_Terminate(SIMPLEHEAP* heap)
{
    for (SIMPLEHEAP_BLOCK* block = heap->First; block != nullptr;) {
        SIMPLEHEAP_BLOCK* next = block->Next;
        Memory_Free(block);
        block = next;
    }
    Memory_Fill(heap, 0, sizeof(*heap));
    return 0;
}

} // namespace Harvo

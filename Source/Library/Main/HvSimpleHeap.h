// Block allocator: pieces carved one after another from large blocks and
// released all together, for data that lives and dies as one (a JSON tree).
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct SIMPLEHEAP_BLOCK {
    uint64_t Size;
    uint64_t Used;
    SIMPLEHEAP_BLOCK* Next;
};

struct SIMPLEHEAP {
    uint64_t MinimumBlockSize;
    SIMPLEHEAP_BLOCK* First;
    SIMPLEHEAP_BLOCK* Last;
};

int SimpleHeap_Initialize(SIMPLEHEAP* heap, uint64_t minimumBlockSize);
// An aligned piece (alignment at least 16) from the last block or a new one; null on failure.
void* SimpleHeap_Alloc(SIMPLEHEAP* heap, uint64_t size, int zero, uint64_t alignment);
// 0, or -1 when the block cannot be allocated.
int SimpleHeap_AddBlock(SIMPLEHEAP* heap, uint64_t size, uint64_t alignment);
int SimpleHeap_Terminate(SIMPLEHEAP* heap);

} // namespace Harvo

// Per-thread cache of freed small blocks: a block its owner frees stays a used
// block of its heap, marked held, and serves the next allocation of its size
// on the same thread without the memory lock or the heap lock. Everything that
// reads the heaps as a whole (the dump, the end, a failed allocation, a second
// free) first hands every held block back to its heap.
#pragma once

#include "HvHeap.h"

namespace Harvo {

// Requests of up to this many bytes (at the heap's own alignment) are served from the cache.
constexpr uint64_t MEMORY_CACHE_LIMIT = 1024;

// Creates the per-thread slot once; without one nothing is cached.
void MemoryCache_Start();
// A held block with room for size bytes, relabelled for the caller (its user
// pointer); null when this thread has none.
void* MemoryCache_Take(uint64_t size, const char* path, int line, int noDump);
// Holds the freed block on this thread; false when it does not fit (no cache
// record left, its size class full, or a hand-back under way).
bool MemoryCache_Put(ALLOCMEMTAG* tag);
// Hands every held block of every thread back to its heap; the number handed
// back. Called with the memory lock held.
int MemoryCache_FlushAll();
// Blocks and asked bytes the cache took out of the totals, over all threads.
int MemoryCache_FreedBlocks();
uint64_t MemoryCache_FreedBytes();
// Blocks held by all threads (for the tests).
int MemoryCache_HeldCount();

} // namespace Harvo

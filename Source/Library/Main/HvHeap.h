// Heap allocator: carves tagged, guarded blocks out of memory regions in list
// (first fit) or TLSF mode, grows through callbacks and hands regions back when
// their last block goes; with the checks, the dump and the information line.
#pragma once

#include "HvThread.h"

namespace Harvo {

enum {
    HEAP_MODE_LIST = 0,
    HEAP_MODE_TLSF = 1,
};

// ALLOCMEMTAG Flags bits.
enum {
    HEAP_TAG_LINE_HIGH = 0x03,
    HEAP_TAG_USED = 0x04,
    HEAP_TAG_NEXT_ADJACENT = 0x08,
    HEAP_TAG_PREV_ADJACENT = 0x10,
    HEAP_TAG_NO_DUMP = 0x20,
};

// Bytes of the guard areas after each tag and at the end of each block.
constexpr uint64_t HEAP_GUARD_SIZE = 16;
constexpr uint8_t HEAP_GUARD_BYTE = 0xAA;

struct HEAPINFO;
struct HEAPMEMINFO;

struct ALLOCMEMTAG {
    char MagicID[4];
    char FileName[18];
    uint8_t Flags;
    uint8_t FLI;
    uint8_t SLI;
    uint8_t AllocIDHigh;
    uint16_t AllocIDLow;
    uint16_t Time;
    uint16_t Line;
    uint64_t Size;
    uint64_t AllocAddress;
    uint64_t UserAddress;
    uint64_t UserSize;
    ALLOCMEMTAG* Prev;
    ALLOCMEMTAG* Next;
    ALLOCMEMTAG* ListPrev;
    ALLOCMEMTAG* ListNext;
    HEAPINFO* OwnerHeap;
    HEAPMEMINFO* UseHeapMem;
};

static_assert(sizeof(ALLOCMEMTAG) == 112, "構造体 ALLOCMEMTAG のサイズが 112 byte ではありません");

// The growth callbacks' own record; the memory front end keeps address and size in it.
struct HEAPMEM_CALLBACK_INFO {
    uint64_t Data[4];
};

struct HEAPMEMINFO {
    uint64_t Address;
    uint64_t Size;
    uint64_t AlignedAddress;
    uint64_t AlignedSize;
    uint64_t UseStart;
    uint64_t UseSize;
    uint64_t UseMemTagCount;
    ALLOCMEMTAG* FirstMemTag;
    HEAPMEMINFO* Prev;
    HEAPMEMINFO* Next;
    uint32_t Flags;
    HEAPMEM_CALLBACK_INFO CallbackInfo;
};

static_assert(sizeof(HEAPMEMINFO) == 120, "HEAPMEMINFO must stay 120 bytes");

// HEAPMEMINFO Flags bit 0: the region came from the allocate callback.
constexpr uint32_t HEAP_REGION_FROM_CALLBACK = 0x01;

typedef int (*HEAP_ALLOC_CALLBACK)(uint32_t value, HEAPMEM_CALLBACK_INFO* info, uint64_t size);
typedef uint64_t (*HEAP_ADDRESS_CALLBACK)(uint32_t value, HEAPMEM_CALLBACK_INFO* info);
typedef uint64_t (*HEAP_SIZE_CALLBACK)(uint32_t value, HEAPMEM_CALLBACK_INFO* info);
typedef void (*HEAP_FREE_CALLBACK)(uint32_t value, HEAPMEM_CALLBACK_INFO* info);

struct HEAPINFO {
    int AutoAlloc;
    uint64_t AutoAllocSize;
    uint32_t CallbackValue;
    HEAP_ALLOC_CALLBACK AllocCallback;
    HEAP_ADDRESS_CALLBACK AddressCallback;
    HEAP_SIZE_CALLBACK SizeCallback;
    HEAP_FREE_CALLBACK FreeCallback;
    int AllocMode;
    uint64_t Aligned;
    uint32_t NextAllocID;
    uint32_t Time;
    int UseSeparateInfo;
    uint32_t SepTagArrayLength, SepTagArrayUseNum;
    ALLOCMEMTAG* SepTagArray;
    ALLOCMEMTAG* SepTagSpare;
    uint32_t SepHeapMemArrayLength, SepHeapMemArrayUseNum;
    HEAPMEMINFO* SepHeapMemArray;
    HEAPMEMINFO* SepHeapMemSpare;
    HEAPMEMINFO* FirstHeapMem;
    uint32_t FreeTagNum;
    int64_t TotalFreeSize;
    ALLOCMEMTAG* FirstTag;
    ALLOCMEMTAG* LastTag;
    uint32_t UseTagNum;
    int64_t TotalUseSize;
    ALLOCMEMTAG* UseFirstTag;
    ALLOCMEMTAG* UseLastTag;
    LOCK_RECORD Lock;
    uint64_t FirstLevelBitmap;
    uint32_t SecondLevelBitmap[64];
    ALLOCMEMTAG* ClassHead[64][32];
    ALLOCMEMTAG* ClassTail[64][32];
    ALLOCMEMTAG* FreeFirstTag;
    ALLOCMEMTAG* FreeLastTag;
};

// Called after a stop message has reached the log; the default aborts the process.
typedef void (*HEAP_STOP_HANDLER)();

// Separate mode needs both arrays and both counts; inline mode passes them as zero.
// The first region, given by the owner, is optional. 0, or -1 (separate mode
// without arrays, or a first region that cannot be added).
int InitializeHeap(HEAPINFO* heap, int mode, uint64_t alignment, int autoAlloc, uint64_t autoAllocSize,
                   uint32_t callbackValue, HEAP_ALLOC_CALLBACK allocCallback, HEAP_ADDRESS_CALLBACK addressCallback,
                   HEAP_SIZE_CALLBACK sizeCallback, HEAP_FREE_CALLBACK freeCallback, void* firstRegion,
                   uint64_t firstRegionSize, int useSeparateInfo, uint32_t tagCount, ALLOCMEMTAG* tagArray,
                   uint32_t regionCount, HEAPMEMINFO* regionArray);
// Hands back every region that came from the callbacks, then clears the record.
int TerminateHeap(HEAPINFO* heap);
// Address 0 with AutoAlloc asks the callbacks for a region of at least size bytes; 0 or -1.
int AddHeapMemory(HEAPINFO* heap, void* address, uint64_t size);
int SubHeapMemory(HEAPINFO* heap, uint64_t regionAddress);
// The user address (inline mode) or the tag (separate mode); null when nothing fits.
void* AllocMemory(HEAPINFO* heap, uint64_t size, uint64_t alignment, int fromTop, const char* path, int line,
                  int noDump);
int FreeMemory(void* pointer, int isTag);
// The (possibly moved) pointer, or null with the old block unchanged.
void* ReallocMemory(void* pointer, int isTag, uint64_t size, uint64_t alignment, const char* path, int line);
ALLOCMEMTAG* GetAllocMemTag(void* pointer, int isTag);
void* GetAllocMemoryAddress(void* pointer, int isTag);
uint64_t GetAllocSize(void* pointer, int isTag);
// The 16-bit time stamp that tags set up from now on receive; 0.
int SetHeapTime(HEAPINFO* heap, uint16_t time);

int64_t GetHeapTotalSize(HEAPINFO* heap);

// Checks, dump and the information line of a block.
int HeapErrorCheck(HEAPINFO* heap);
int DumpHeapUsedTags(HEAPINFO* heap);
void PrintMemTagInfo(void* pointer, int isTag);
// Draws the heap's blocks (used red, free green) into the rectangle; 0 (HvHeapMap.cpp).
int DrawHeapUsageMap(HEAPINFO* heap, int x, int y, int width, int height);

// The previous handler; null restores the default.
HEAP_STOP_HANDLER Heap_SetStopHandler(HEAP_STOP_HANDLER handler);

// TLSF size classes and the bit scans they rest on; -1 for 0.
int GetMSBIndex(uint64_t value);
int GetLSBIndex(uint64_t value);
void Heap_GetClass(uint64_t size, int* fli, int* sli);

} // namespace Harvo

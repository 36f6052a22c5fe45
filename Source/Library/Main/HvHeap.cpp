// Heap allocator: regions carved into blocks headed by ALLOCMEMTAG records,
// found through one address-ordered free list or a TLSF index. Owns no state of
// its own beyond the stop handler: every HEAPINFO belongs to its caller (the
// memory front end).
// Calls: HvCharPrint, Windows/HvThreadWin.
#include "HvHeap.h"
#include "HvChar.h"
#include "HvLog.h"
#include "HvUseCLib.h"

#include <emmintrin.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

// An inline-mode block lies in memory as tag, 16 guard bytes, padding, the 4-byte distance word,
// user data, slack and 16 closing guard bytes, and its Size spans all of it. The 192-byte minimum
// piece below is 112 for the tag, 32 for the guards and 48 for data, so the earliest user address
// is 112 + 16 + 4 = 132 bytes in, before it is rounded up to the alignment.
constexpr uint64_t TAG_SIZE = sizeof(ALLOCMEMTAG);
// In inline mode the region record takes the first bytes of the region itself, so this much is
// lost to blocks.
constexpr uint64_t REGION_RECORD_SIZE = sizeof(HEAPMEMINFO);
// Inline mode: tag, guard and the distance word come before the user data.
constexpr uint64_t USER_OFFSET = TAG_SIZE + HEAP_GUARD_SIZE + 4;
// Smallest free piece a split leaves: a tag, two guard areas and 48 bytes.
constexpr uint64_t MIN_INLINE_PIECE = 192;
// With tags kept outside the memory a piece costs nothing inside it, so 16 bytes are enough to be
// worth splitting off.
constexpr uint64_t MIN_SEPARATE_PIECE = 16;
// AddHeapMemory refuses an inline region whose aligned size is below this.
constexpr uint64_t MIN_INLINE_REGION = 320;
// 1 MiB: the least a region asked of the allocation callback measures, and the point where
// ExpandHeapAndAlloc stops halving its surplus.
constexpr uint64_t GROWTH_STEP = 0x100000;
// Block numbers fill 24 bits, stored as 8 high and 16 low bits in the tag; after this value the
// count starts again at 0.
constexpr uint32_t ALLOC_ID_LIMIT = 0xFFFFFF;
// Characters kept from the end of a source path; the terminator goes in the position after them.
constexpr int FILE_NAME_CHARS = 17;
// The name of every free block; set up at each split, so its length is not scanned for.
constexpr char FREE_NAME[] = "Free";

// One handler serves all heaps. It is read and replaced without a lock, so it belongs in start-up
// code, before other threads use a heap.
HEAP_STOP_HANDLER StopHandler = nullptr;

// Any alignment works; a power of two, the usual case, takes a mask instead
// of the division, with the same result.
uint64_t AlignDown(uint64_t value, uint64_t alignment)
{
    // The bit test picks the path: 16 & 15 is 0, so 100 is masked down to 96, while 24 & 23 is 16,
    // so 100 goes through the division, 100 / 24 * 24 = 96.
    if ((alignment & (alignment - 1)) == 0) return value & ~(alignment - 1);
    return value / alignment * alignment;
}

// AlignUp(100, 24) is AlignDown(123, 24) = 120, and a value already aligned stays as it is. The
// sum must not wrap, which is why callers cap sizes before they come here.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return AlignDown(value + alignment - 1, alignment);
}

uint64_t Address(const void* pointer)
{
    return reinterpret_cast<uint64_t>(pointer);
}

template <typename T>
T* Pointer(uint64_t address)
{
    return reinterpret_cast<T*>(address);
}

// Start of the block's memory: the tag itself in inline mode.
uint64_t BlockStart(const HEAPINFO* heap, const ALLOCMEMTAG* tag)
{
    // Code that measures from a block's start to its end goes through here, since Size counts from
    // the tag in inline mode and from AllocAddress in separate mode.
    return heap->UseSeparateInfo ? tag->AllocAddress : Address(tag);
}

bool IsUsed(const ALLOCMEMTAG* tag)
{
    return (tag->Flags & HEAP_TAG_USED) != 0;
}

// Tested before other tag fields are believed: a pointer that did not come from this allocator, or
// a tag that was overwritten or returned to the spare pool, fails here.
bool HasMagic(const ALLOCMEMTAG* tag)
{
    return memcmp(tag->MagicID, "KMEM", 4) == 0;
}

// 0 takes the heap's default and 1 to 15 become 16; larger values pass unchanged, including ones
// that are no power of two, such as 24. The result is therefore at least 16, so AlignDown never
// divides by zero.
uint64_t EffectiveAlignment(const HEAPINFO* heap, uint64_t alignment)
{
    if (alignment == 0) return heap->Aligned;
    return alignment < 16 ? 16 : alignment;
}

// A handler may leave in its own way, but if it returns, the process still ends here. Callers rely
// on that and carry on without a fallback path, often with the heap's lock held.
[[noreturn]] void Stop()
{
    if (StopHandler != nullptr) StopHandler();
    abort();
}

// Logs the block's line before stopping. The tag must be readable, so this is for failures found
// after the magic check; a block marked no-dump stops without its line.
[[noreturn]] void StopWithInfo(const ALLOCMEMTAG* tag)
{
    PrintMemTagInfo(const_cast<ALLOCMEMTAG*>(tag), 1);
    Stop();
}

// Turns what the caller holds into a tag. In separate mode that is the tag itself (isTag 1). In
// inline mode the 4 bytes before the user data hold the way back: a user address of 0x1090 with
// distance 0x90 gives the tag at 0x1000.
ALLOCMEMTAG* FindTag(void* pointer, int isTag)
{
    if (isTag) return static_cast<ALLOCMEMTAG*>(pointer);
    uint64_t user = Address(pointer);
    uint32_t distance;
    memcpy(&distance, Pointer<void>(user - 4), sizeof(distance));
    return Pointer<ALLOCMEMTAG>(user - distance);
}

// Guard areas: the 16 bytes after the tag and the block's last 16 bytes.
void SetMemTagDebugArea(ALLOCMEMTAG* tag)
{
    // Needs tag->Size already set, because the second area is found from the block's end. After a
    // split both halves need a call, or the next check would look for a guard where none was
    // written.
    memset(Pointer<void>(Address(tag) + TAG_SIZE), HEAP_GUARD_BYTE, HEAP_GUARD_SIZE);
    memset(Pointer<void>(Address(tag) + tag->Size - HEAP_GUARD_SIZE), HEAP_GUARD_BYTE, HEAP_GUARD_SIZE);
}

// Compared a word at a time: every free and resize checks both areas.
bool GuardIntact(uint64_t address)
{
    static_assert(HEAP_GUARD_SIZE == 16, "two words per guard area");
    // The multiplication copies the guard byte into all eight bytes of the word.
    constexpr uint64_t Word = 0x0101010101010101ull * HEAP_GUARD_BYTE;
    uint64_t words[2];
    memcpy(words, Pointer<const void>(address), sizeof(words));
    return words[0] == Word && words[1] == Word;
}

// For inline blocks; in separate mode the tag does not sit in front of the user memory, so there
// are no areas to compare.
bool CheckMemTagDebugArea(const ALLOCMEMTAG* tag)
{
    return GuardIntact(Address(tag) + TAG_SIZE) && GuardIntact(Address(tag) + tag->Size - HEAP_GUARD_SIZE);
}

// Formats in single bytes (the values 0-255 taken as they are), so that a source
// path's bytes reach the line unchanged.
int FormatLine(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = CharCode_StrFormatBoundedVa(CHAR_CODE_LATIN1, 0, CHAR_CODE_LATIN1, CHAR_CODE_UTF16LE, buffer,
                                              capacity, format, args);
    va_end(args);
    // A failed format counts as nothing written, so callers can add the result to their running
    // length without testing it.
    return written < 0 ? 0 : written;
}

// ---- TLSF index ----

// The five bits below the highest set bit fli of size (the shift count taken modulo 64).
int GetSLI(uint64_t size, int fli)
{
    // For size 100000 the highest bit is 16 (65536); the rest, 34464, shifted right by 11 gives
    // 16. Below 32 the shift count wraps to 59 or more and the result is 0, so sizes 16 to 31
    // share one class.
    uint64_t rest = size & ~(1ull << fli);
    return static_cast<int>((rest >> ((fli - 5) & 63)) & 31);
}

void ClassOfSize(uint64_t size, int* fli, int* sli)
{
    // Size 0 has no highest bit and shares class (0, 0) with size 1.
    int f = GetMSBIndex(size);
    if (f < 0) {
        *fli = 0;
        *sli = 0;
        return;
    }
    *fli = f;
    *sli = GetSLI(size, f);
}

// Files the block under the class of its current Size, at the head of that class's list. Size must
// be final: the class is copied into the tag, and a block that grows or shrinks has to be taken
// out first and filed again.
void AddTLSFFreeTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    int f, s;
    ClassOfSize(tag->Size, &f, &s);
    tag->FLI = static_cast<uint8_t>(f);
    tag->SLI = static_cast<uint8_t>(s);
    heap->FirstLevelBitmap |= 1ull << f;
    heap->SecondLevelBitmap[f] |= 1u << s;
    tag->ListPrev = nullptr;
    tag->ListNext = heap->ClassHead[f][s];
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag;
    else heap->ClassTail[f][s] = tag;
    heap->ClassHead[f][s] = tag;
}

// Uses the class stored in the tag rather than working it out from Size, so removal finds the
// right list head whatever has happened to Size since.
void SubTLSFFreeTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    int f = tag->FLI, s = tag->SLI;
    if (tag->ListPrev != nullptr) tag->ListPrev->ListNext = tag->ListNext;
    else heap->ClassHead[f][s] = tag->ListNext;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag->ListPrev;
    else heap->ClassTail[f][s] = tag->ListPrev;
    tag->ListPrev = tag->ListNext = nullptr;
    // The bits may be cleared only when the list is empty, and must be then: FindTLSFTag takes a
    // list head on the word of the bitmaps and does not test it for null.
    if (heap->ClassHead[f][s] != nullptr) return;
    heap->SecondLevelBitmap[f] &= ~(1u << s);
    if (heap->SecondLevelBitmap[f] == 0) heap->FirstLevelBitmap &= ~(1ull << f);
}

// ---- list mode free list, used list ----

void AddListFreeTag(HEAPINFO* heap, ALLOCMEMTAG* tag, ALLOCMEMTAG* after)
{
    // ListPrev and ListNext serve the free list, the class lists, the used list and the spare pool
    // alike, so a tag must leave one of these before it joins another. A null `after` puts the tag
    // at the front; otherwise the caller passes the nearest free tag before it, which keeps the
    // list in tag-list order.
    tag->ListPrev = after;
    tag->ListNext = after != nullptr ? after->ListNext : heap->FreeFirstTag;
    if (after != nullptr) after->ListNext = tag;
    else heap->FreeFirstTag = tag;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag;
    else heap->FreeLastTag = tag;
}

void SubListFreeTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    if (tag->ListPrev != nullptr) tag->ListPrev->ListNext = tag->ListNext;
    else heap->FreeFirstTag = tag->ListNext;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag->ListPrev;
    else heap->FreeLastTag = tag->ListPrev;
    tag->ListPrev = tag->ListNext = nullptr;
}

// Takes a tag out of whichever free structure the heap's mode uses. The tag must be filed there:
// removing an unfiled one would take the null links for the ends of a list and overwrite its head
// and tail.
void SubFreeTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    if (heap->AllocMode == HEAP_MODE_TLSF) SubTLSFFreeTag(heap, tag);
    else SubListFreeTag(heap, tag);
}

// Inserts tag after the nearest used tag found walking back from start.
void AddUseTag(HEAPINFO* heap, ALLOCMEMTAG* tag, ALLOCMEMTAG* start)
{
    // Walking back over Prev keeps the used list in the order of the tag list, so dumps come out
    // in address order within a region. Callers start at the neighbour before the block, because
    // the block itself is already marked used.
    ALLOCMEMTAG* after = start;
    while (after != nullptr && !IsUsed(after)) after = after->Prev;
    tag->ListPrev = after;
    tag->ListNext = after != nullptr ? after->ListNext : heap->UseFirstTag;
    if (after != nullptr) after->ListNext = tag;
    else heap->UseFirstTag = tag;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag;
    else heap->UseLastTag = tag;
}

void SubUseTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    if (tag->ListPrev != nullptr) tag->ListPrev->ListNext = tag->ListNext;
    else heap->UseFirstTag = tag->ListNext;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag->ListPrev;
    else heap->UseLastTag = tag->ListPrev;
    tag->ListPrev = tag->ListNext = nullptr;
}

// ---- tag list ----

void LinkTagAfter(HEAPINFO* heap, ALLOCMEMTAG* after, ALLOCMEMTAG* tag)
{
    // Serves splits, where the new tag follows the one it was cut from. Tags of a region thus stay
    // together and in address order; the first tag of a region is linked by AddHeapMemory instead.
    tag->Prev = after;
    tag->Next = after->Next;
    after->Next = tag;
    if (tag->Next != nullptr) tag->Next->Prev = tag;
    else heap->LastTag = tag;
}

// The removed tag keeps its own Prev and Next. Merging uses this on the higher of two neighbours,
// so a region's lowest tag, its FirstMemTag, stays the same for as long as the region exists.
void UnlinkTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    if (tag->Prev != nullptr) tag->Prev->Next = tag->Next;
    else heap->FirstTag = tag->Next;
    if (tag->Next != nullptr) tag->Next->Prev = tag->Prev;
    else heap->LastTag = tag->Prev;
}

// ---- separate-mode pools ----

// Clears a tag or a region record with 16-byte stores written out (and one
// of 8 for the record's last bytes): the compiler makes a fill of these sizes
// (also one written as a loop) a string instruction whose start-up alone cost
// more than a tenth of an allocation.
template <size_t... Steps>
void ClearSteps(char* bytes, std::index_sequence<Steps...>)
{
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * Steps), _mm_setzero_si128()), ...);
}

template <typename T>
void ClearRecord(T* record)
{
    static_assert(sizeof(T) % 8 == 0, "whole 8-byte steps");
    char* bytes = reinterpret_cast<char*>(record);
    // A record of 120 bytes gets seven 16-byte stores for bytes 0 to 111, then the 8-byte store
    // below for bytes 112 to 119.
    ClearSteps(bytes, std::make_index_sequence<sizeof(T) / 16>());
    if constexpr (sizeof(T) % 16 != 0) {
        const uint64_t zero = 0;
        memcpy(bytes + sizeof(T) - 8, &zero, sizeof(zero));
    }
}

// Pops a cleared tag from the spare pool, or returns null when the pool is used up. Callers look
// at SepTagSpare before they change any heap state, since a null in the middle of a split could
// not be undone.
ALLOCMEMTAG* GetSepMemTag(HEAPINFO* heap)
{
    ALLOCMEMTAG* tag = heap->SepTagSpare;
    if (tag == nullptr) return nullptr;
    heap->SepTagSpare = tag->ListNext;
    if (heap->SepTagSpare != nullptr) heap->SepTagSpare->ListPrev = nullptr;
    heap->SepTagArrayUseNum++;
    ClearRecord(tag);
    return tag;
}

// Clearing also wipes the magic, so a stale pointer to this tag fails HasMagic until the tag is
// handed out again. The caller must have unlinked it and read what it still needs from it.
void ReleaseSepMemTag(HEAPINFO* heap, ALLOCMEMTAG* tag)
{
    ClearRecord(tag);
    tag->ListNext = heap->SepTagSpare;
    if (tag->ListNext != nullptr) tag->ListNext->ListPrev = tag;
    heap->SepTagSpare = tag;
    heap->SepTagArrayUseNum--;
}

HEAPMEMINFO* GetSepHeapMemInfo(HEAPINFO* heap)
{
    HEAPMEMINFO* info = heap->SepHeapMemSpare;
    if (info == nullptr) return nullptr;
    heap->SepHeapMemSpare = info->Next;
    if (heap->SepHeapMemSpare != nullptr) heap->SepHeapMemSpare->Prev = nullptr;
    heap->SepHeapMemArrayUseNum++;
    // Unlike a tag, the record comes back uncleared, with Next still pointing into the spare pool;
    // AddHeapMemory clears it before use.
    return info;
}

// The caller must copy the callback information out of the record first, as this wipes it.
void ReleaseSepHeapMemInfo(HEAPINFO* heap, HEAPMEMINFO* info)
{
    ClearRecord(info);
    info->Next = heap->SepHeapMemSpare;
    if (info->Next != nullptr) info->Next->Prev = info;
    heap->SepHeapMemSpare = info;
    heap->SepHeapMemArrayUseNum--;
}

// Stamps a tag as used or free with magic, source position, owner, number and time. The adjacency
// flags are kept, since they describe the block's place in memory and not its use; a new tag must
// have its flags cleared beforehand.
void SetupMemTag(HEAPINFO* heap, ALLOCMEMTAG* tag, bool used, bool setName, const char* path, int line, int noDump)
{
    memcpy(tag->MagicID, "KMEM", 4);
    tag->Flags = static_cast<uint8_t>((tag->Flags & ~(HEAP_TAG_USED | HEAP_TAG_NO_DUMP)) |
                                      (used ? HEAP_TAG_USED : 0) | (noDump ? HEAP_TAG_NO_DUMP : 0));
    if (setName) {
        const char* name = path != nullptr ? path : (used ? "NoName" : FREE_NAME);
        // Callers pass FREE_NAME itself as the path, so comparing pointers is enough to recognise
        // it.
        size_t length = name == FREE_NAME ? sizeof(FREE_NAME) - 1 : Memory_ZeroUnitOffset(name, SIZE_MAX, 1);
        // The usual long path copies a fixed 17 bytes, which needs no library call.
        if (length >= FILE_NAME_CHARS) {
            // The end of a path tells more than its start: "Source/Library/Main/HvHeap.cpp" is
            // kept as "y/Main/HvHeap.cpp".
            memcpy(tag->FileName, name + length - FILE_NAME_CHARS, FILE_NAME_CHARS);
            tag->FileName[FILE_NAME_CHARS] = 0;
        } else {
            memset(tag->FileName, 0, sizeof(tag->FileName));
            memcpy(tag->FileName, name, length);
        }
        // Line numbers have 18 bits, 16 in Line and two in the flags: 70000 is stored as 4464 with
        // high bits 1. A negative line becomes 0.
        uint32_t lineValue = line < 0 ? 0 : static_cast<uint32_t>(line);
        tag->Line = static_cast<uint16_t>(lineValue & 0xFFFF);
        tag->Flags = static_cast<uint8_t>((tag->Flags & ~HEAP_TAG_LINE_HIGH) | ((lineValue >> 16) & 3));
    }
    tag->OwnerHeap = heap;
    // Free pieces draw numbers too, so consecutive allocations need not have consecutive numbers.
    tag->AllocIDHigh = static_cast<uint8_t>((heap->NextAllocID >> 16) & 0xFF);
    tag->AllocIDLow = static_cast<uint16_t>(heap->NextAllocID & 0xFFFF);
    heap->NextAllocID = heap->NextAllocID >= ALLOC_ID_LIMIT ? 0 : heap->NextAllocID + 1;
    tag->Time = static_cast<uint16_t>(heap->Time);
}

// A tag placed in carved memory starts cleared, so that no stale bytes pass
// for its user address or size.
ALLOCMEMTAG* NewInlineTag(uint64_t address)
{
    ALLOCMEMTAG* tag = Pointer<ALLOCMEMTAG>(address);
    ClearRecord(tag);
    return tag;
}

// The word goes directly below the user data, where FindTag reads it. The smallest user offset of
// 132 leaves these 4 bytes clear of the guard that ends at 128.
void StoreDistance(uint64_t user, uint64_t tagAddress)
{
    uint32_t distance = static_cast<uint32_t>(user - tagAddress);
    memcpy(Pointer<void>(user - 4), &distance, sizeof(distance));
}

// Makes the free tag (or a piece of it) the used block at user address u.
void* UseFreeMemTag(HEAPINFO* heap, ALLOCMEMTAG* tag, uint64_t u, uint64_t size, uint64_t rounded, int fromTop,
                    const char* path, int line, int noDump)
{
    const bool separate = heap->UseSeparateInfo != 0;
    // A split needs a tag from the pool. The check comes before any counter or list changes and
    // applies even if no split follows, so a null return leaves the heap as it was.
    if (separate && heap->SepTagSpare == nullptr) return nullptr;
    heap->UseTagNum++;
    HEAPMEMINFO* region = tag->UseHeapMem;
    region->UseMemTagCount++;

    // A cut from the top leaves the low part free under its old tag, so that tag keeps its place
    // in the free list and the number of free tags stays the same. TLSF does not come this way,
    // since the shrunken block would need a new class.
    if (heap->AllocMode == HEAP_MODE_LIST && fromTop) {
        // Tags need 16 bytes of alignment only; rounding down to a larger user
        // alignment could put the new tag below the free tag it is cut from.
        uint64_t t = separate ? u : AlignDown(u - USER_OFFSET, 16);
        uint64_t rest = separate ? u - tag->AllocAddress : t - Address(tag);
        if (rest >= (separate ? MIN_SEPARATE_PIECE : MIN_INLINE_PIECE)) {
            ALLOCMEMTAG* block = separate ? GetSepMemTag(heap) : NewInlineTag(t);
            block->Flags = 0;
            if (separate) block->AllocAddress = u;
            SetupMemTag(heap, block, true, true, path, line, noDump);
            block->UseHeapMem = tag->UseHeapMem;
            // The new block takes over the link to the following block, so the old tag's flag must
            // be read here, before the next line sets it for the new neighbour.
            block->Flags |= HEAP_TAG_PREV_ADJACENT | (tag->Flags & HEAP_TAG_NEXT_ADJACENT);
            tag->Flags |= HEAP_TAG_NEXT_ADJACENT;
            // Reaches to the end of the old block, so it has to be worked out before tag->Size is
            // cut down to rest.
            block->Size = separate ? tag->AllocAddress + tag->Size - u : Address(tag) + tag->Size - t;
            if (!separate) SetMemTagDebugArea(block);
            LinkTagAfter(heap, tag, block);
            // The search starts below the free tag; as nothing used lies between that tag and the
            // new block, the result is the same.
            AddUseTag(heap, block, tag->Prev);
            tag->Size = rest;
            if (!separate) SetMemTagDebugArea(tag);
            heap->TotalFreeSize -= block->Size;
            heap->TotalUseSize += block->Size;
            block->UserSize = size;
            block->UserAddress = u;
            if (!separate) StoreDistance(u, t);
            return separate ? static_cast<void*>(block) : Pointer<void>(u);
        }
        // What would be left is too small to stand alone, so the whole free block is used and the
        // gap in front of u becomes part of it. Its bounds do not change, so its guards stay
        // valid.
        tag->UserSize = size;
        tag->UserAddress = u;
        if (!separate) StoreDistance(u, Address(tag));
        SubListFreeTag(heap, tag);
        SetupMemTag(heap, tag, true, true, path, line, noDump);
        AddUseTag(heap, tag, tag->Prev);
        heap->FreeTagNum--;
        heap->TotalFreeSize -= tag->Size;
        heap->TotalUseSize += tag->Size;
        return separate ? static_cast<void*>(tag) : Pointer<void>(u);
    }

    tag->UserSize = size;
    tag->UserAddress = u;
    if (!separate) StoreDistance(u, Address(tag));
    // SubFreeTag clears the links, so the place in the free list is remembered first; the piece
    // left over is put back in the same spot without a search.
    ALLOCMEMTAG* listPrev = tag->ListPrev;
    SubFreeTag(heap, tag);
    SetupMemTag(heap, tag, true, true, path, line, noDump);
    AddUseTag(heap, tag, tag->Prev);

    // Tag at 0x1000 with size 0x400, u 0x1090 and rounded 112: the data ends at 0x1100, the guard
    // at 0x1110, so the piece starts there. With the end at 0x1400 it has 752 bytes, well over
    // 192, and the used block shrinks to 272.
    uint64_t t = separate ? u + rounded : AlignUp(u + rounded + HEAP_GUARD_SIZE, 16);
    uint64_t end = BlockStart(heap, tag) + tag->Size;
    // Rounding t up can carry it past the end, and an unsigned subtraction would then give a huge
    // piece.
    uint64_t rest = end > t ? end - t : 0;
    if (rest >= (separate ? MIN_SEPARATE_PIECE : MIN_INLINE_PIECE)) {
        ALLOCMEMTAG* piece = separate ? GetSepMemTag(heap) : NewInlineTag(t);
        piece->Flags = 0;
        if (separate) piece->AllocAddress = t;
        SetupMemTag(heap, piece, false, true, FREE_NAME, 0, 0);
        piece->UseHeapMem = tag->UseHeapMem;
        // The piece has no no-dump or line bits to keep, only its two neighbour flags: the used
        // block below, and above whatever the old block touched.
        piece->Flags = static_cast<uint8_t>(HEAP_TAG_PREV_ADJACENT | (tag->Flags & HEAP_TAG_NEXT_ADJACENT));
        piece->Size = rest;
        if (!separate) SetMemTagDebugArea(piece);
        LinkTagAfter(heap, tag, piece);
        tag->Flags |= HEAP_TAG_NEXT_ADJACENT;
        if (heap->AllocMode == HEAP_MODE_TLSF) AddTLSFFreeTag(heap, piece);
        else AddListFreeTag(heap, piece, listPrev);
        tag->Size = t - BlockStart(heap, tag);
        if (!separate) SetMemTagDebugArea(tag);
    } else {
        // One free block was used up and no piece replaced it. In the split case one free tag goes
        // and one comes, so the count stays.
        heap->FreeTagNum--;
    }
    // Comes last because Size is final only now; the leftover piece must stay counted as free.
    heap->TotalFreeSize -= tag->Size;
    heap->TotalUseSize += tag->Size;
    return separate ? static_cast<void*>(tag) : Pointer<void>(u);
}

// Returns a block without walking a list. Blocks in the size's own class may be smaller than v:
// 100000 is in class (16, 16), which starts at 98304. The search therefore begins one class up, at
// 100352, where any list head is large enough.
ALLOCMEMTAG* FindTLSFTag(HEAPINFO* heap, uint64_t v)
{
    int f, s;
    ClassOfSize(v, &f, &s);
    if (++s == 32) {
        s = 0;
        f++;
    }
    if (f >= 64) return nullptr;
    // First the rest of the same first level, then the lowest filled class of a higher one, which
    // keeps large blocks whole where a smaller one will do.
    uint32_t second = heap->SecondLevelBitmap[f] & (~0u << s);
    if (second != 0) return heap->ClassHead[f][GetLSBIndex(second)];
    // Shifting a 64-bit value by 64 is undefined, so the last first level has to end here.
    if (f + 1 >= 64) return nullptr;
    uint64_t first = heap->FirstLevelBitmap & (~0ull << (f + 1));
    if (first == 0) return nullptr;
    int f2 = GetLSBIndex(first);
    return heap->ClassHead[f2][GetLSBIndex(heap->SecondLevelBitmap[f2])];
}

void* AllocCore(HEAPINFO* heap, uint64_t size, uint64_t alignment, int fromTop, const char* path, int line,
                int noDump, bool mayGrow);

// Adds a region through the callback and retries the allocation in it. `rounded` is the size the
// failed search asked for, which in TLSF mode already contains the inline overhead and the
// alignment slack.
void* ExpandHeapAndAlloc(HEAPINFO* heap, uint64_t size, uint64_t alignment, int fromTop, const char* path, int line,
                         int noDump, uint64_t rounded)
{
    if (!heap->AutoAlloc) return nullptr;
    uint64_t need = rounded;
    if (heap->AllocMode == HEAP_MODE_LIST) {
        // The first-fit search takes the block from the new region alone, so the region
        // also carries its record, the tag, both guards and the slack of both alignments.
        uint64_t slack = EffectiveAlignment(heap, alignment) + 32 +
                         (heap->UseSeparateInfo ? 0 : REGION_RECORD_SIZE + USER_OFFSET + HEAP_GUARD_SIZE);
        if (need > UINT64_MAX / 2 - slack) return nullptr;
        need += slack;
    } else {
        int f0, s0;
        // FindTLSFTag starts one class above the size it is given, so the target class is worked
        // out the same way here, with the same carry from 31 into the next first level.
        ClassOfSize(rounded, &f0, &s0);
        if (++s0 == 32) {
            s0 = 0;
            f0++;
        }
        int f, s;
        do {
            // Steps of 1 MiB, or of a hundredth of the size once it passes 100 MiB, so a very
            // large request does not take a great many rounds.
            uint64_t step = need / 100 < GROWTH_STEP ? GROWTH_STEP : need / 100;
            if (need > UINT64_MAX / 2 - step) return nullptr;
            need += step;
            ClassOfSize(need, &f, &s);
        } while (!(f > f0 || s >= s0));
    }
    // The surplus is a wish, the need is not. With AutoAllocSize at 4 MiB the tries ask for need
    // plus 4, 2 and 1 MiB, then give up; with 0 there is a single try.
    uint64_t extra = heap->AutoAllocSize;
    while (AddHeapMemory(heap, nullptr, need + extra) < 0) {
        extra /= 2;
        if (extra < GROWTH_STEP) return nullptr;
    }
    // The new region always fits the request; no second growth, so an odd
    // alignment cannot make the heap grow without end.
    return AllocCore(heap, size, alignment, fromTop, path, line, noDump, false);
}

void* AllocCore(HEAPINFO* heap, uint64_t size, uint64_t alignment, int fromTop, const char* path, int line,
                int noDump, bool mayGrow)
{
    // Size 0 yields null, not a minimal block, so null does not by itself mean that memory ran
    // out.
    if (size == 0) return nullptr;
    const bool separate = heap->UseSeparateInfo != 0;
    alignment = EffectiveAlignment(heap, alignment);
    // A cap at a quarter of the range leaves headroom for the rounding and the offsets added to
    // the size further down.
    if (size > UINT64_MAX / 4) return nullptr;
    uint64_t rounded = AlignUp(size, alignment);
    uint64_t searchSize = rounded;
    ALLOCMEMTAG* found = nullptr;
    uint64_t u = 0;

    // First fit from the front of the free list. Each block is tested with its real, aligned user
    // address, because padding can make a block unusable whose Size alone looks sufficient.
    if (heap->AllocMode == HEAP_MODE_LIST && !fromTop) {
        for (ALLOCMEMTAG* tag = heap->FreeFirstTag; tag != nullptr; tag = tag->ListNext) {
            uint64_t start = separate ? tag->AllocAddress : Address(tag) + USER_OFFSET;
            uint64_t candidate = AlignUp(start, alignment);
            uint64_t end = BlockStart(heap, tag) + tag->Size - (separate ? 0 : HEAP_GUARD_SIZE);
            // The comparison of candidate with end comes first; if padding passes the end of a
            // small block, the subtraction would wrap.
            if (candidate > end || AlignDown(end - candidate, alignment) < rounded) continue;
            found = tag;
            u = candidate;
            break;
        }
    } else if (heap->AllocMode == HEAP_MODE_LIST) {
        // The search runs from the back of the free list and places the data as near to a block's
        // end as the alignment allows, which keeps these blocks apart from the ones served from
        // the front.
        for (ALLOCMEMTAG* tag = heap->FreeLastTag; tag != nullptr; tag = tag->ListPrev) {
            if (separate) {
                if (tag->Size < rounded) continue;
                uint64_t candidate = AlignDown(tag->AllocAddress + tag->Size - rounded, alignment);
                if (candidate < tag->AllocAddress) continue;
                found = tag;
                u = candidate;
                break;
            }
            // The first test keeps the subtraction in the second from wrapping on a block too
            // small for its own overhead.
            if (tag->Size < TAG_SIZE + 2 * HEAP_GUARD_SIZE + 4 || tag->Size - 148 < rounded) continue;
            uint64_t candidate = AlignDown(Address(tag) + tag->Size - HEAP_GUARD_SIZE - rounded, alignment);
            if (candidate < Address(tag) + USER_OFFSET) continue;
            found = tag;
            u = candidate;
            break;
        }
    } else {
        // The size searched for covers the worst placement, as the index knows nothing of
        // addresses. With rounded 112 and alignment 16 it is 112 + 192 = 304, plus 31, cut to 320;
        // the most that can be needed is 132 + 15 + 112 + 16 = 275. fromTop has no effect in this
        // mode.
        uint64_t v = rounded + (separate ? 0 : MIN_INLINE_PIECE);
        v = AlignDown(v + 2 * alignment - 1, alignment);
        searchSize = v;
        found = FindTLSFTag(heap, v);
        if (found != nullptr) {
            uint64_t start = separate ? found->AllocAddress : Address(found) + USER_OFFSET;
            u = AlignUp(start, alignment);
            uint64_t end = BlockStart(heap, found) + found->Size;
            uint64_t need = rounded + (separate ? 0 : HEAP_GUARD_SIZE);
            // The search size already covers the padding, so a block that does not fit here means
            // the index no longer matches the blocks. That is treated as damage and stops, rather
            // than trying another block.
            if (u > end || end - u < need) {
                Log_AddFormatW(separate ? L"TLSF カテゴリ構造エラー 1  MemTag->Size %d"
                                        : L"TLSF カテゴリ構造エラー 2  MemTag->Size %d",
                               static_cast<int>(found->Size));
                Stop();
            }
        }
    }

    if (found == nullptr) {
        // Set on the retry from ExpandHeapAndAlloc, so one request adds at most one region.
        if (!mayGrow) return nullptr;
        // The new region must serve the size the free-block search asks for.
        return ExpandHeapAndAlloc(heap, size, alignment, fromTop, path, line, noDump, searchSize);
    }
    return UseFreeMemTag(heap, found, u, size, rounded, fromTop, path, line, noDump);
}

int SubRegion(HEAPINFO* heap, uint64_t regionAddress, bool filed);

// Frees the used tag; keep 1 (an in-place resize) never merges backwards nor
// hands the region back.
void ReleaseUseMemTag(HEAPINFO* heap, ALLOCMEMTAG* tag, bool keep)
{
    const bool separate = heap->UseSeparateInfo != 0;
    const bool tlsf = heap->AllocMode == HEAP_MODE_TLSF;
    HEAPMEMINFO* region = tag->UseHeapMem;
    heap->UseTagNum--;
    region->UseMemTagCount--;
    heap->FreeTagNum++;
    // Both totals move by the block's own Size, before a merge adds a neighbour's bytes that are
    // already counted as free.
    heap->TotalUseSize -= tag->Size;
    heap->TotalFreeSize += tag->Size;
    tag->Flags &= ~HEAP_TAG_USED;
    SubUseTag(heap, tag);

    // Merging on both sides keeps the rule that no two touching blocks are both free. With free A
    // of 300, used B of 200 and free C of 400, freeing B leaves A with 900 bytes, and FreeTagNum
    // goes from 2 to 3 and back down to 1.
    bool merged = false;
    if (!keep && (tag->Flags & HEAP_TAG_PREV_ADJACENT) && tag->Prev != nullptr && !IsUsed(tag->Prev)) {
        ALLOCMEMTAG* prev = tag->Prev;
        // Taken out before its Size changes, since the larger block belongs to another class. In
        // list mode prev keeps its place, as its address does not change.
        if (tlsf) SubTLSFFreeTag(heap, prev);
        prev->Size += tag->Size;
        UnlinkTag(heap, tag);
        prev->Flags = static_cast<uint8_t>((prev->Flags & ~HEAP_TAG_NEXT_ADJACENT) |
                                           (tag->Flags & HEAP_TAG_NEXT_ADJACENT));
        if (separate) ReleaseSepMemTag(heap, tag);
        heap->FreeTagNum--;
        tag = prev;
        merged = true;
    }
    if ((tag->Flags & HEAP_TAG_NEXT_ADJACENT) && tag->Next != nullptr && !IsUsed(tag->Next)) {
        ALLOCMEMTAG* next = tag->Next;
        if (tlsf) {
            SubTLSFFreeTag(heap, next);
        } else {
            // The tag takes next's place in the free list.
            ALLOCMEMTAG* listNext = next->ListNext;
            // After a backward merge the tag is already in the list, with next directly behind it,
            // so its own ListPrev is right and only the link forward changes.
            if (!merged) tag->ListPrev = next->ListPrev;
            tag->ListNext = listNext;
            if (tag->ListPrev != nullptr) tag->ListPrev->ListNext = tag;
            else heap->FreeFirstTag = tag;
            if (listNext != nullptr) listNext->ListPrev = tag;
            else heap->FreeLastTag = tag;
        }
        tag->Size += next->Size;
        UnlinkTag(heap, next);
        tag->Flags = static_cast<uint8_t>((tag->Flags & ~HEAP_TAG_NEXT_ADJACENT) |
                                          (next->Flags & HEAP_TAG_NEXT_ADJACENT));
        if (separate) ReleaseSepMemTag(heap, next);
        heap->FreeTagNum--;
        merged = true;
    }
    // A free that empties a grown region hands it back at once: its one tag
    // then gets no class, which the hand-back would only undo (it takes the
    // tag out of its class again, and the memory goes).
    const bool handBack = region->UseMemTagCount == 0 && !keep && (region->Flags & HEAP_REGION_FROM_CALLBACK);
    if (tlsf) {
        if (!handBack) AddTLSFFreeTag(heap, tag);
    } else if (!merged) {
        // Finds the nearest free tag below, used blocks in between being skipped; if there is
        // none, the tag becomes the first of the list.
        ALLOCMEMTAG* before = tag->Prev;
        while (before != nullptr && IsUsed(before)) before = before->Prev;
        AddListFreeTag(heap, tag, before);
    }
    // The guards of a merged block are those of its outer pieces, left as they are: a
    // damaged one must still show in the next check.
    if (!handBack) return;
    // List mode has filed the tag and TLSF has not, which the last argument passes on. The
    // region's memory may be gone after this call, and in inline mode the tag with it, so nothing
    // may follow that touches either.
    SubRegion(heap, region->Address, !tlsf);
}

// The heap messages of the getters, by getter.
struct GETTER_MESSAGES {
    const wchar_t* Magic;
    const wchar_t* Freed;
};

// Shared by the getters: stops on a bad magic or a freed block, so they have no error value to
// return. It takes no lock, so the caller must keep the block alive during the call.
ALLOCMEMTAG* CheckedTag(void* pointer, int isTag, const GETTER_MESSAGES& messages)
{
    ALLOCMEMTAG* tag = FindTag(pointer, isTag);
    if (!HasMagic(tag)) {
        Log_AddFormatW(L"%ls", messages.Magic);
        Stop();
    }
    if (!IsUsed(tag)) {
        Log_AddFormatW(L"%ls", messages.Freed);
        StopWithInfo(tag);
    }
    return tag;
}

// The end is exclusive, and a null region counts as outside.
bool InsideRegion(const HEAPMEMINFO* region, uint64_t address)
{
    return region != nullptr && address >= region->UseStart && address < region->UseStart + region->UseSize;
}

} // namespace

int GetMSBIndex(uint64_t value)
{
    // The count of leading zeros is undefined for 0, hence the separate -1. 4096 gives 12.
    return value == 0 ? -1 : 63 - __builtin_clzll(value);
}

int GetLSBIndex(uint64_t value)
{
    // 24 is binary 11000 and gives 3; 0 is kept apart because the built-in is undefined for it.
    return value == 0 ? -1 : __builtin_ctzll(value);
}

// Needs no heap and takes no lock: the class follows from the size alone.
void Heap_GetClass(uint64_t size, int* fli, int* sli)
{
    ClassOfSize(size, fli, sli);
}

// The previous handler is returned so that the caller can put it back; null restores the plain
// abort.
HEAP_STOP_HANDLER Heap_SetStopHandler(HEAP_STOP_HANDLER handler)
{
    HEAP_STOP_HANDLER previous = StopHandler;
    StopHandler = handler;
    return previous;
}

// Prepares a heap in storage of the caller, who also keeps the tag and region arrays alive as long
// as the heap. Must not be called on a heap in use, as the first step wipes it, lists and lock
// included.
int InitializeHeap(HEAPINFO* heap, int mode, uint64_t alignment, int autoAlloc, uint64_t autoAllocSize,
                   uint32_t callbackValue, HEAP_ALLOC_CALLBACK allocCallback, HEAP_ADDRESS_CALLBACK addressCallback,
                   HEAP_SIZE_CALLBACK sizeCallback, HEAP_FREE_CALLBACK freeCallback, void* firstRegion,
                   uint64_t firstRegionSize, int useSeparateInfo, uint32_t tagCount, ALLOCMEMTAG* tagArray,
                   uint32_t regionCount, HEAPMEMINFO* regionArray)
{
    memset(heap, 0, sizeof(*heap));
    Thread_InitLock(&heap->Lock);
    Thread_EnterLock(&heap->Lock, HV_HERE);
    // 0 becomes 16 and 20 becomes 32, so the default is a multiple of 16, as tags and regions
    // need.
    heap->Aligned = alignment == 0 ? 16 : AlignUp(alignment, 16);
    heap->AllocMode = mode;
    heap->AutoAlloc = autoAlloc;
    heap->AutoAllocSize = autoAllocSize;
    heap->CallbackValue = callbackValue;
    heap->AllocCallback = allocCallback;
    heap->AddressCallback = addressCallback;
    heap->SizeCallback = sizeCallback;
    heap->FreeCallback = freeCallback;
    heap->UseSeparateInfo = useSeparateInfo;
    int result = 0;
    if (heap->UseSeparateInfo) {
        // Separate mode cannot hold a single block without both arrays. Their lengths are also the
        // limits on blocks, free ones included, and on regions; the pools do not grow.
        if (tagArray == nullptr || tagCount == 0 || regionArray == nullptr || regionCount == 0) {
            Thread_LeaveLock(&heap->Lock);
            return -1;
        }
        heap->SepTagArray = tagArray;
        heap->SepTagArrayLength = tagCount;
        heap->SepHeapMemArray = regionArray;
        heap->SepHeapMemArrayLength = regionCount;
        memset(heap->SepTagArray, 0, sizeof(ALLOCMEMTAG) * heap->SepTagArrayLength);
        memset(heap->SepHeapMemArray, 0, sizeof(HEAPMEMINFO) * heap->SepHeapMemArrayLength);
        for (uint32_t i = 0; i < heap->SepTagArrayLength; i++) {
            // The array entries are chained into a spare pool in index order, so tags are first
            // handed out from the start of the array.
            heap->SepTagArray[i].ListPrev = i > 0 ? &heap->SepTagArray[i - 1] : nullptr;
            heap->SepTagArray[i].ListNext = i + 1 < heap->SepTagArrayLength ? &heap->SepTagArray[i + 1] : nullptr;
        }
        for (uint32_t i = 0; i < heap->SepHeapMemArrayLength; i++) {
            heap->SepHeapMemArray[i].Prev = i > 0 ? &heap->SepHeapMemArray[i - 1] : nullptr;
            heap->SepHeapMemArray[i].Next =
                i + 1 < heap->SepHeapMemArrayLength ? &heap->SepHeapMemArray[i + 1] : nullptr;
        }
        heap->SepTagSpare = heap->SepTagArray;
        heap->SepHeapMemSpare = heap->SepHeapMemArray;
    }
    if (firstRegion != nullptr && firstRegionSize != 0) {
        // The lock is already held here and AddHeapMemory enters it again, so it has to be one
        // that its owner may re-enter. A refused region gives -1 with the other settings left in
        // place.
        if (AddHeapMemory(heap, firstRegion, firstRegionSize) < 0) result = -1;
    }
    Thread_LeaveLock(&heap->Lock);
    return result;
}

// Gives back the regions that came from the callback; those passed in by address remain the
// caller's. Blocks still in use are not looked at, so their pointers must not be used afterwards.
int TerminateHeap(HEAPINFO* heap)
{
    Thread_EnterLock(&heap->Lock, HV_HERE);
    HEAPMEMINFO* region = heap->FirstHeapMem;
    while (region != nullptr) {
        // In inline mode the record lies inside the memory that the callback frees, so the link
        // and the callback information are copied out before the call.
        HEAPMEMINFO* next = region->Next;
        if ((region->Flags & HEAP_REGION_FROM_CALLBACK) && heap->FreeCallback != nullptr) {
            HEAPMEM_CALLBACK_INFO info = region->CallbackInfo;
            heap->FreeCallback(heap->CallbackValue, &info);
        }
        region = next;
    }
    Thread_LeaveLock(&heap->Lock);
    Thread_DeleteLock(&heap->Lock);
    memset(heap, 0, sizeof(*heap));
    return 0;
}

// Brings a region under the heap and files all of it as one free block. A null address asks the
// heap's callback for memory, if AutoAlloc is set. Returns 0, or -1 with memory from the callback
// given back.
int AddHeapMemory(HEAPINFO* heap, void* address, uint64_t size)
{
    const bool separate = heap->UseSeparateInfo != 0;
    Thread_EnterLock(&heap->Lock, HV_HERE);
    HEAPMEM_CALLBACK_INFO info = {};
    bool fromCallback = false;
    uint64_t start = Address(address);
    int result = -1;
    do {
        if (start == 0 && heap->AutoAlloc) {
            if (size > UINT64_MAX - GROWTH_STEP - 32) break;
            // A wish for 5000 bytes becomes 1048576 + 16 = 1048592. The 16 spare bytes make up for
            // what aligning the start may cut off.
            size = AlignUp((size < GROWTH_STEP ? GROWTH_STEP : size) + 16, 16);
            if (!separate && size < MIN_INLINE_REGION) {
                Log_AddFormatW(L"ヒープの自動確保サイズ( %dbyte )が小さすぎます、最低でも %dbyte 必要です",
                               static_cast<int>(size), static_cast<int>(MIN_INLINE_REGION));
                break;
            }
            if (heap->AllocCallback == nullptr || heap->AllocCallback(heap->CallbackValue, &info, size) < 0) {
                Log_AddFormatW(L"ヒープ用メモリの確保に失敗しました");
                break;
            }
            // The callback may have provided a different amount than asked for, so its own figures
            // are used from here on.
            size = heap->SizeCallback(heap->CallbackValue, &info);
            start = heap->AddressCallback(heap->CallbackValue, &info);
            fromCallback = true;
        }
        if (start == 0 || size == 0) break;
        // Both ends move inwards: 0x1008 with size 0x1000 becomes 0x1010 to 0x2000, so 0xFF0 bytes
        // remain.
        uint64_t alignedStart = AlignUp(start, 16);
        uint64_t alignedEnd = AlignDown(start + size, 16);
        uint64_t alignedSize = alignedEnd > alignedStart ? alignedEnd - alignedStart : 0;
        if (!separate && alignedSize < MIN_INLINE_REGION) {
            Log_AddFormatW(L"ヒープのサイズ( %dbyte )が小さすぎます、最低でも %dbyte 必要です",
                           static_cast<int>(alignedSize), static_cast<int>(MIN_INLINE_REGION));
            break;
        }
        // Separate mode needs both a region record and a tag; check before taking either.
        if (separate && (heap->SepHeapMemSpare == nullptr || heap->SepTagSpare == nullptr)) break;
        if (separate && alignedSize < MIN_SEPARATE_PIECE) break;
        HEAPMEMINFO* region = separate ? GetSepHeapMemInfo(heap) : Pointer<HEAPMEMINFO>(alignedStart);
        ClearRecord(region);
        if (fromCallback) {
            region->Flags |= HEAP_REGION_FROM_CALLBACK;
            region->CallbackInfo = info;
        }
        // The address is kept as given, not aligned: SubRegion searches for this value in separate
        // mode and rounds it up again in inline mode.
        region->Address = start;
        region->Size = size;
        region->AlignedAddress = alignedStart;
        region->AlignedSize = alignedSize;
        region->UseStart = AlignUp(separate ? alignedStart : Address(region) + REGION_RECORD_SIZE, 16);
        // The sum of UseSize over the regions equals the sum of Size over the tags, which
        // HeapErrorCheck compares; the record and the bytes lost to alignment are in neither.
        region->UseSize = AlignDown(start + size - region->UseStart, 16);
        region->Next = heap->FirstHeapMem;
        if (region->Next != nullptr) region->Next->Prev = region;
        heap->FirstHeapMem = region;

        ALLOCMEMTAG* tag = separate ? GetSepMemTag(heap) : NewInlineTag(region->UseStart);
        if (separate) tag->AllocAddress = region->UseStart;
        // No adjacency flags: even if two regions happen to touch in memory, their blocks are not
        // merged, so each region can be removed by itself.
        tag->Flags = 0;
        SetupMemTag(heap, tag, false, true, FREE_NAME, 0, 0);
        tag->Size = region->UseSize;
        tag->UseHeapMem = region;
        region->FirstMemTag = tag;
        if (!separate) SetMemTagDebugArea(tag);
        tag->Prev = nullptr;
        // New regions go to the front of the tag list and the free list, so a search from the
        // bottom tries the newest region first.
        tag->Next = heap->FirstTag;
        if (tag->Next != nullptr) tag->Next->Prev = tag;
        else heap->LastTag = tag;
        heap->FirstTag = tag;
        heap->FreeTagNum++;
        heap->TotalFreeSize += tag->Size;
        if (heap->AllocMode == HEAP_MODE_TLSF) AddTLSFFreeTag(heap, tag);
        else AddListFreeTag(heap, tag, nullptr);
        result = 0;
    } while (false);
    // Reached with the flag set when the callback's memory proved too small or the pools were used
    // up; without this the memory would have no owner.
    if (result < 0 && fromCallback) heap->FreeCallback(heap->CallbackValue, &info);
    Thread_LeaveLock(&heap->Lock);
    return result;
}

namespace {

// SubHeapMemory; filed false: the region's one tag is in no free structure.
int SubRegion(HEAPINFO* heap, uint64_t regionAddress, bool filed)
{
    const bool separate = heap->UseSeparateInfo != 0;
    // ReleaseUseMemTag calls this with the lock already held, SubHeapMemory without it; entering
    // here serves both.
    Thread_EnterLock(&heap->Lock, HV_HERE);
    HEAPMEMINFO* region = nullptr;
    if (separate) {
        for (region = heap->FirstHeapMem; region != nullptr && region->Address != regionAddress;
             region = region->Next) {
        }
        if (region == nullptr) {
            Log_AddFormatW(L"SubHeapMemory Error : 指定されたメモリアドレスを持つヒープメモリが見つかりません  "
                           L"HeapAddress:0x%016llx",
                           static_cast<unsigned long long>(regionAddress));
            Stop();
        }
    } else {
        // Repeats the rounding of AddHeapMemory, so 0x1008 leads to the record at 0x1010. There is
        // no search, so the address must be one that was added.
        region = Pointer<HEAPMEMINFO>(AlignUp(regionAddress, 16));
    }
    if (region->UseMemTagCount != 0) {
        Log_AddFormatW(L"SubHeapMemory Error : 使用しているメモリタグがある状態でヒープメモリを外そうとしました  "
                       L"HeapMemInfo->UseMemTagCount:%d",
                       static_cast<int>(region->UseMemTagCount));
        Stop();
    }
    // With no block in use, merging has left one free tag over the whole region. The three checks
    // that follow confirm this before anything is unlinked: the tag is free, belongs to this
    // region and has no neighbour above.
    ALLOCMEMTAG* tag = region->FirstMemTag;
    if (IsUsed(tag)) {
        Log_AddFormatW(L"SubHeapMemory Error : ヒープメモリを使用している先頭タグが使用メモリタグでした");
        StopWithInfo(tag);
    }
    if (tag->UseHeapMem != region) {
        Log_AddFormatW(L"SubHeapMemory Error : ヒープメモリを使用している先頭タグが使用しているヒープメモリ情報と一致し"
                       L"ません MemTag->UseHeapMem:0x%016llx  HeapMemInfo:0x%016llx",
                       static_cast<unsigned long long>(Address(tag->UseHeapMem)),
                       static_cast<unsigned long long>(Address(region)));
        StopWithInfo(tag);
    }
    if (tag->Flags & HEAP_TAG_NEXT_ADJACENT) {
        Log_AddFormatW(L"SubHeapMemory Error : ヒープメモリを使用している使用メモリタグが二つ以上あります");
        StopWithInfo(tag);
    }
    heap->TotalFreeSize -= tag->Size;
    heap->FreeTagNum--;
    UnlinkTag(heap, tag);
    // A tag that ReleaseUseMemTag did not file has no list to leave.
    if (filed) SubFreeTag(heap, tag);
    if (region->Prev != nullptr) region->Prev->Next = region->Next;
    else heap->FirstHeapMem = region->Next;
    if (region->Next != nullptr) region->Next->Prev = region->Prev;
    bool fromCallback = (region->Flags & HEAP_REGION_FROM_CALLBACK) != 0;
    // Copied because the record is cleared or handed back with the memory before the information
    // is last used.
    HEAPMEM_CALLBACK_INFO info = region->CallbackInfo;
    if (separate) {
        ReleaseSepHeapMemInfo(heap, region);
        ReleaseSepMemTag(heap, tag);
    }
    if (fromCallback && heap->FreeCallback != nullptr) heap->FreeCallback(heap->CallbackValue, &info);
    Thread_LeaveLock(&heap->Lock);
    return 0;
}

} // namespace

// For regions whose blocks have all been freed; one still in use stops the program. Here the
// region's tag is in the free structure, hence true.
int SubHeapMemory(HEAPINFO* heap, uint64_t regionAddress)
{
    return SubRegion(heap, regionAddress, true);
}

// Returns the user address in inline mode but the tag in separate mode, where
// GetAllocMemoryAddress gives the memory. Null means size 0, or that no block fitted and the heap
// could not grow.
void* AllocMemory(HEAPINFO* heap, uint64_t size, uint64_t alignment, int fromTop, const char* path, int line,
                  int noDump)
{
    Thread_EnterLock(&heap->Lock, HV_HERE);
    void* result = AllocCore(heap, size, alignment, fromTop, path, line, noDump, true);
    Thread_LeaveLock(&heap->Lock);
    return result;
}

int FreeMemory(void* pointer, int isTag)
{
    if (pointer == nullptr) return 0;
    ALLOCMEMTAG* tag = FindTag(pointer, isTag);
    // Comes before the lock, because the lock belongs to the heap that the tag names, and an
    // invalid tag cannot be asked for it.
    if (!HasMagic(tag)) {
        Log_AddFormatW(L"FreeMemory Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メモリが破"
                       L"壊されています");
        Stop();
    }
    HEAPINFO* heap = tag->OwnerHeap;
    Thread_EnterLock(&heap->Lock, HV_HERE);
    // Writes past either end of the user data show up here, when the block is freed, and not at
    // the moment they happen.
    if (!heap->UseSeparateInfo && !CheckMemTagDebugArea(tag)) {
        Log_AddFormatW(L"FreeMemory Error : デバッグ領域の破壊を確認しました、メモリの不正なアクセスが発生したことが考え"
                       L"られます");
        StopWithInfo(tag);
    }
    if (!IsUsed(tag)) {
        Log_AddFormatW(L"FreeMemory Error : 解放済みのメモリに対して再度解放しようとしました");
        StopWithInfo(tag);
    }
    ReleaseUseMemTag(heap, tag, false);
    Thread_LeaveLock(&heap->Lock);
    return 0;
}

// Resizes in place where it can, otherwise moves the data. Unlike realloc, a null pointer gives
// null and allocates nothing, and size 0 gives null with the block left as it is. When null comes
// back for lack of memory, the old block is still valid.
void* ReallocMemory(void* pointer, int isTag, uint64_t size, uint64_t alignment, const char* path, int line)
{
    if (pointer == nullptr) return nullptr;
    ALLOCMEMTAG* tag = FindTag(pointer, isTag);
    if (!HasMagic(tag)) {
        Log_AddFormatW(L"ReallocMemory Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メモリ"
                       L"が破壊されています");
        Stop();
    }
    HEAPINFO* heap = tag->OwnerHeap;
    const bool separate = heap->UseSeparateInfo != 0;
    Thread_EnterLock(&heap->Lock, HV_HERE);
    void* result = nullptr;
    do {
        if (size == 0 || size > UINT64_MAX / 4) break;
        alignment = EffectiveAlignment(heap, alignment);
        uint64_t rounded = AlignUp(size, alignment);
        if (!separate && !CheckMemTagDebugArea(tag)) {
            Log_AddFormatW(L"ReallocMemory Error : デバッグ領域の破壊を確認しました、メモリの不正なアクセスが発生したこと"
                           L"が考えられます");
            StopWithInfo(tag);
        }
        if (!IsUsed(tag)) {
            Log_AddFormatW(L"ReallocMemory Error : 解放済みのメモリに対して再確保をしようとしました");
            StopWithInfo(tag);
        }
        // Nothing moves; only the source position, number and time are renewed. This comes before
        // the alignment test, so a stricter alignment has no effect when the size stays the same.
        if (size == tag->UserSize) {
            SetupMemTag(heap, tag, true, true, path, line, 0);
            result = pointer;
            break;
        }
        uint64_t end = BlockStart(heap, tag) + tag->Size - (separate ? 0 : HEAP_GUARD_SIZE);
        // The room includes slack beyond the requested size. For a tag at 0x1000 of size 0x110 and
        // user address 0x1090 it is 0x1100 - 0x1090 = 112 bytes, even if 100 were asked for.
        uint64_t oldRoom = end - tag->UserAddress;
        uint64_t room = AlignDown(oldRoom, alignment);
        bool nextFree = (tag->Flags & HEAP_TAG_NEXT_ADJACENT) && tag->Next != nullptr && !IsUsed(tag->Next);
        // With room 112 and a free block of 752 behind it, a request of 300, rounded to 304, stays
        // in place, as 112 + 752 = 864. The following block's whole Size counts, because its tag
        // and guards disappear in the merge.
        bool fits = rounded <= room || (nextFree && rounded <= AlignDown(oldRoom + tag->Next->Size, alignment));
        // A block whose address does not meet a stricter alignment must move.
        bool aligned = tag->UserAddress % alignment == 0;
        // Separate mode: the in-place path may need a spare tag after the block was freed.
        bool spare = !separate || heap->SepTagSpare != nullptr;
        if (!fits || !aligned || !spare) {
            void* moved = AllocCore(heap, size, alignment, 0, path, line, 0, true);
            if (moved == nullptr) break;
            uint64_t movedUser = separate ? static_cast<ALLOCMEMTAG*>(moved)->UserAddress : Address(moved);
            // The smaller of the two rooms: more would read past the old block or write past the
            // new one.
            uint64_t copy = oldRoom < rounded ? oldRoom : rounded;
            memcpy(Pointer<void>(movedUser), Pointer<void>(tag->UserAddress), copy);
            // After the copy, as freeing may merge the block or hand its whole region back.
            FreeMemory(pointer, heap->UseSeparateInfo);
            result = moved;
            break;
        }
        uint64_t user = tag->UserAddress;
        // The block is freed and taken again at the same address. Merging backwards would move its
        // start, hence the last argument. The data up to the rounded size is not written to in
        // between, and the spare tag checked above keeps the second step from failing.
        ReleaseUseMemTag(heap, tag, true);
        result = UseFreeMemTag(heap, tag, user, size, rounded, 0, path, line, 0);
    } while (false);
    Thread_LeaveLock(&heap->Lock);
    return result;
}

// The tag returned is the live record, not a copy, and is valid until the block is freed or
// resized.
ALLOCMEMTAG* GetAllocMemTag(void* pointer, int isTag)
{
    static const GETTER_MESSAGES Messages = {
        L"GetAllocMemTag Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メモリが破壊されていま"
        L"す",
        L"GetAllocMemTag Error : 解放済みのメモリに対して確保メモリサイズの取得を行おうとしました"};
    return CheckedTag(pointer, isTag, Messages);
}

// The way to the memory itself in separate mode, where allocation returns a tag.
void* GetAllocMemoryAddress(void* pointer, int isTag)
{
    static const GETTER_MESSAGES Messages = {
        L"GetAllocMemoryAddress Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メモリが破壊さ"
        L"れています",
        L"GetAllocMemoryAddress Error : 解放済みのメモリに対してメモリアドレスの取得を行おうとしました"};
    return Pointer<void>(CheckedTag(pointer, isTag, Messages)->UserAddress);
}

// The size as requested, not the rounded one or the block's: an allocation of 100 bytes reports
// 100.
uint64_t GetAllocSize(void* pointer, int isTag)
{
    static const GETTER_MESSAGES Messages = {
        L"GetAllocSize Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メモリが破壊されていま"
        L"す",
        L"GetAllocSize Error : 解放済みのメモリに対して確保メモリサイズの取得を行おうとしました"};
    return CheckedTag(pointer, isTag, Messages)->UserSize;
}

int SetHeapTime(HEAPINFO* heap, uint16_t time)
{
    // Stamped by SetupMemTag into the tags set up from now on; existing blocks keep their time
    // until they are set up again.
    heap->Time = time;
    return 0;
}

int64_t GetHeapTotalSize(HEAPINFO* heap)
{
    // Counts tags, guards and slack of inline blocks as well, so it is more than the sum of the
    // user sizes. Region records are not included.
    return heap->TotalUseSize + heap->TotalFreeSize;
}

// The block's information line: sizes, time, file, line, number, address and
// its first bytes.
void PrintMemTagInfo(void* pointer, int isTag)
{
    const ALLOCMEMTAG* tag = FindTag(pointer, isTag);
    if (tag->Flags & HEAP_TAG_NO_DUMP) return;
    char fileName[sizeof(tag->FileName)];
    memcpy(fileName, tag->FileName, sizeof(fileName));
    // The name may come from a damaged tag, so the copy is terminated here whatever it holds.
    fileName[sizeof(fileName) - 1] = 0;
    char line[512];
    int length = FormatLine(
        line, sizeof(line),
        "\tsize:%10d(%10.3fkb)  user size:%10d(%10.3fkb)  time:%05d  file:%-26s  line:%-6d  ID:%-5d  addr:%016llx",
        static_cast<int>(tag->Size), static_cast<double>(static_cast<float>(tag->Size) / 1024.0f),
        static_cast<int>(tag->UserSize), static_cast<double>(static_cast<float>(tag->UserSize) / 1024.0f),
        static_cast<int>(tag->Time), fileName, static_cast<int>(tag->Line | ((tag->Flags & HEAP_TAG_LINE_HIGH) << 16)),
        static_cast<int>(tag->AllocIDLow | (tag->AllocIDHigh << 16)),
        static_cast<unsigned long long>(tag->UserAddress));
    length += FormatLine(line + length, sizeof(line) - length, "  data:[");
    // At most 16 bytes are shown, and fewer for a smaller block, so the dump does not read past
    // the user data.
    uint64_t count = tag->UserSize < 16 ? tag->UserSize : 16;
    const uint8_t* data = Pointer<const uint8_t>(tag->UserAddress);
    for (uint64_t i = 0; i < count; i++) {
        length += FormatLine(line + length, sizeof(line) - length, "%02x ", static_cast<unsigned>(data[i]));
    }
    // Drops the space after the last byte, so that the bracket closes directly behind it.
    if (count > 0 && length > 0) length--;
    FormatLine(line + length, sizeof(line) - length, "]\n");
    // The path's bytes are read as Shift-JIS, the code of the library's own messages.
    Log_AddTextShiftJIS(line);
}

// Follows the used list, so free blocks do not appear; blocks marked no-dump are left out by
// PrintMemTagInfo.
int DumpHeapUsedTags(HEAPINFO* heap)
{
    Thread_EnterLock(&heap->Lock, HV_HERE);
    for (ALLOCMEMTAG* tag = heap->UseFirstTag; tag != nullptr; tag = tag->ListNext) {
        PrintMemTagInfo(tag, 1);
    }
    Thread_LeaveLock(&heap->Lock);
    return 0;
}

// Walks every list of the heap; the first inconsistency logs and stops.
int HeapErrorCheck(HEAPINFO* heap)
{
    const bool separate = heap->UseSeparateInfo != 0;
    const wchar_t* modeText = separate ? L"TRUE" : L"FALSE";
    Thread_EnterLock(&heap->Lock, HV_HERE);

    // The first pass makes sure that each tag is a tag, lies in its region and has intact guards,
    // because the later passes compute with its fields.
    for (ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) {
        if (!HasMagic(tag)) {
            Log_AddFormatW(L"HeapErrorCheck Error : メモリタグの MagicID が不正です、誤ったメモリアドレスが渡されたか、メ"
                           L"モリが破壊されています");
            Stop();
        }
        if (!InsideRegion(tag->UseHeapMem, BlockStart(heap, tag))) {
            Log_AddFormatW(L"HeapErrorCheck Error : メモリタグが確保したヒープメモリの範囲にありません  "
                           L"Heap->UseSeparateInfo = %ls",
                           modeText);
            StopWithInfo(tag);
        }
        if (!separate && !CheckMemTagDebugArea(tag)) {
            Log_AddFormatW(L"HeapErrorCheck Error : デバッグ領域の破壊を確認しました、メモリの不正なアクセスが発生したこ"
                           L"とが考えられます");
            StopWithInfo(tag);
        }
    }
    for (ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) {
        if (BlockStart(heap, tag) % 16 != 0) {
            Log_AddFormatW(L"HeapErrorCheck Error : メモリタグのアラインが不正です  Heap->UseSeparateInfo = %ls",
                           modeText);
            StopWithInfo(tag);
        }
    }

    // Sizes are counted three ways, from the tags, the running totals and the regions. A tag lost
    // from the list or a wrong Size after a split or merge breaks one of the equalities.
    int64_t total = 0;
    for (ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) total += tag->Size;
    if (total != heap->TotalUseSize + heap->TotalFreeSize) {
        Log_AddFormatW(L"HeapErrorCheck Error : 総メモリサイズが一致しません  TotalSize:%lld   ( Heap->TotalUseSize + "
                       L"Heap->TotalFreeSize ):%lld",
                       static_cast<long long>(total),
                       static_cast<long long>(heap->TotalUseSize + heap->TotalFreeSize));
        Stop();
    }
    int64_t regions = 0;
    for (HEAPMEMINFO* region = heap->FirstHeapMem; region != nullptr; region = region->Next) {
        regions += region->UseSize;
    }
    if (total != regions) {
        Log_AddFormatW(L"HeapErrorCheck Error : 総メモリサイズが一致しません  TotalSize:%lld   TotalSize2:%lld",
                       static_cast<long long>(total), static_cast<long long>(regions));
        Stop();
    }

    // An adjacency flag promises that the neighbour starts exactly where this block ends; merging
    // adds sizes on that promise, so a wrong flag would join memory that does not belong together.
    for (ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) {
        uint64_t start = BlockStart(heap, tag);
        if ((tag->Flags & HEAP_TAG_PREV_ADJACENT) &&
            (tag->Prev == nullptr || BlockStart(heap, tag->Prev) + tag->Prev->Size != start)) {
            uint64_t prevEnd = tag->Prev != nullptr ? BlockStart(heap, tag->Prev) + tag->Prev->Size : 0;
            Log_AddFormatW(separate ? L"HeapErrorCheck Error : メモリタグの連結情報が不正です  ( "
                                      L"MemTag->Prev->AllocAddress + MemTag->Prev->Size ):0x%016llx  "
                                      L"MemTag->AllocAddress:0x%016llx"
                                    : L"HeapErrorCheck Error : メモリタグの連結情報が不正です  ( MemTag->Prev + "
                                      L"MemTag->Prev->Size ):0x%016llx  MemTag:0x%016llx",
                           static_cast<unsigned long long>(prevEnd), static_cast<unsigned long long>(start));
            StopWithInfo(tag);
        }
        if ((tag->Flags & HEAP_TAG_NEXT_ADJACENT) &&
            (tag->Next == nullptr || BlockStart(heap, tag->Next) != start + tag->Size)) {
            uint64_t nextStart = tag->Next != nullptr ? BlockStart(heap, tag->Next) : 0;
            Log_AddFormatW(separate ? L"HeapErrorCheck Error : メモリタグの連結情報が不正です  "
                                      L"MemTag->Next->AllocAddress:0x%016llx  ( MemTag->AllocAddress + MemTag->Size "
                                      L"):0x%016llx"
                                    : L"HeapErrorCheck Error : メモリタグの連結情報が不正です  MemTag->Next:0x%016llx  "
                                      L"( MemTag + MemTag->Size ):0x%016llx",
                           static_cast<unsigned long long>(nextStart),
                           static_cast<unsigned long long>(start + tag->Size));
            // In separate mode this message stands without the block's information line.
            if (separate) Stop();
            StopWithInfo(tag);
        }
    }

    // Two touching free blocks would mean that a free missed a merge. A free neighbour without the
    // flag is allowed, as it is in another region.
    for (ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) {
        if (IsUsed(tag)) continue;
        if ((tag->Flags & HEAP_TAG_PREV_ADJACENT) && tag->Prev != nullptr && !IsUsed(tag->Prev)) {
            Log_AddFormatW(L"HeapErrorCheck Error : 空きメモリタグが下位メモリアドレス方向に連続しています");
            StopWithInfo(tag);
        }
        if ((tag->Flags & HEAP_TAG_NEXT_ADJACENT) && tag->Next != nullptr && !IsUsed(tag->Next)) {
            Log_AddFormatW(L"HeapErrorCheck Error : 空きメモリタグが上位メモリアドレス方向に連続しています");
            StopWithInfo(tag);
        }
    }

    // A pool that is shorter or longer than the count in use implies has lost a tag or received
    // one twice.
    if (separate) {
        uint32_t spareTags = 0, spareRegions = 0;
        for (ALLOCMEMTAG* tag = heap->SepTagSpare; tag != nullptr; tag = tag->ListNext) spareTags++;
        for (HEAPMEMINFO* info = heap->SepHeapMemSpare; info != nullptr; info = info->Next) spareRegions++;
        if (spareTags != heap->SepTagArrayLength - heap->SepTagArrayUseNum) {
            Log_AddFormatW(L"HeapErrorCheck Error : タグ配列分離タイプの未使用タグの数が一致しません  TagNum:%d  ( "
                           L"Heap->SepTagArrayLength - Heap->SepTagArrayUseNum ):%d",
                           static_cast<int>(spareTags),
                           static_cast<int>(heap->SepTagArrayLength - heap->SepTagArrayUseNum));
            Stop();
        }
        if (spareRegions != heap->SepHeapMemArrayLength - heap->SepHeapMemArrayUseNum) {
            Log_AddFormatW(L"HeapErrorCheck Error : ヒープメモリ情報分離タイプの未使用情報の数が一致しません  "
                           L"HeapMemNum:%d  ( Heap->SepHeapMemArrayLength - Heap->SepHeapMemArrayUseNum ):%d",
                           static_cast<int>(spareRegions),
                           static_cast<int>(heap->SepHeapMemArrayLength - heap->SepHeapMemArrayUseNum));
            Stop();
        }
    }

    uint32_t useCount = 0;
    int64_t useSize = 0;
    // The used list is checked on its own links, so a tag with the right flag but missing from the
    // list shows up as a wrong count.
    for (ALLOCMEMTAG* tag = heap->UseFirstTag; tag != nullptr; tag = tag->ListNext) {
        if (!IsUsed(tag)) {
            Log_AddFormatW(L"HeapErrorCheck Error : 使用メモリタグのリストの中に空きメモリタグがありました");
            StopWithInfo(tag);
        }
        useCount++;
        useSize += tag->Size;
    }
    if (useCount != heap->UseTagNum) {
        Log_AddFormatW(L"HeapErrorCheck Error : 使用メモリタグの数が一致しません  UseNum:%d  Heap->UseTagNum:%d",
                       static_cast<int>(useCount), static_cast<int>(heap->UseTagNum));
        Stop();
    }
    if (useSize != heap->TotalUseSize) {
        Log_AddFormatW(L"HeapErrorCheck Error : 使用メモリのサイズが一致しません  TotalUseSize:%lld  "
                       L"Heap->TotalUseSize:%lld",
                       static_cast<long long>(useSize), static_cast<long long>(heap->TotalUseSize));
        Stop();
    }

    uint32_t freeCount = 0;
    int64_t freeSize = 0;
    if (heap->AllocMode == HEAP_MODE_LIST) {
        for (ALLOCMEMTAG* tag = heap->FreeFirstTag; tag != nullptr; tag = tag->ListNext) {
            if (IsUsed(tag)) {
                Log_AddFormatW(L"HeapErrorCheck Error : 空きメモリタグのリストの中に使用メモリタグがありました");
                StopWithInfo(tag);
            }
            freeCount++;
            freeSize += tag->Size;
        }
    } else {
        for (int f = 0; f < 64; f++) {
            // Only classes marked in the bitmaps are visited, just as the search sees them; a
            // block whose class bit is missing is found through the count comparison after the
            // loops.
            if (!(heap->FirstLevelBitmap & (1ull << f))) continue;
            for (int s = 0; s < 32; s++) {
                if (!(heap->SecondLevelBitmap[f] & (1u << s))) continue;
                if (heap->ClassHead[f][s] == nullptr) {
                    Log_AddFormatW(L"HeapErrorCheck Error : TLSFエラー　　カテゴリ２テーブルエラー");
                    Stop();
                }
                for (ALLOCMEMTAG* tag = heap->ClassHead[f][s]; tag != nullptr; tag = tag->ListNext) {
                    int msb, sli;
                    // Worked out again from Size and compared with both the list the tag is in and
                    // the class stored in it, as SubTLSFFreeTag relies on the stored one.
                    ClassOfSize(tag->Size, &msb, &sli);
                    if (msb != f || sli != s) {
                        Log_AddFormatW(L"HeapErrorCheck Error : TLSFエラー　　空きメモリタグサイズエラー  MSB:%d  i:%d  "
                                       L"SLI:%d  j:%d",
                                       msb, f, sli, s);
                        Stop();
                    }
                    if (tag->FLI != msb || tag->SLI != sli) {
                        Log_AddFormatW(L"HeapErrorCheck Error : TLSFエラー　　空きメモリタグカテゴリ情報エラー  "
                                       L"MemTag->FLI:%d  MSB:%d  MemTag->SLI:%d  SLI:%d",
                                       static_cast<int>(tag->FLI), msb, static_cast<int>(tag->SLI), sli);
                        Stop();
                    }
                    if (IsUsed(tag)) {
                        Log_AddFormatW(L"HeapErrorCheck Error : TLSFエラー　　空きメモリタグリストに使用メモリタグが含ま"
                                       L"れていました");
                        StopWithInfo(tag);
                    }
                    freeCount++;
                    freeSize += tag->Size;
                }
            }
            // A first-level bit without any second-level bit would make FindTLSFTag look up the
            // lowest bit of 0 and use -1 as an index.
            if (heap->SecondLevelBitmap[f] == 0) {
                Log_AddFormatW(L"HeapErrorCheck Error : TLSFエラー　　カテゴリ１テーブルエラー");
                Stop();
            }
        }
    }
    if (freeCount != heap->FreeTagNum) {
        Log_AddFormatW(L"HeapErrorCheck Error : 空きメモリタグの数が一致しません  FreeNum:%d  Heap->FreeTagNum:%d",
                       static_cast<int>(freeCount), static_cast<int>(heap->FreeTagNum));
        Stop();
    }
    if (freeSize != heap->TotalFreeSize) {
        Log_AddFormatW(L"HeapErrorCheck Error : 空きメモリのサイズが一致しません  TotalFreeSize:%lld  "
                       L"Heap->TotalFreeSize:%lld",
                       static_cast<long long>(freeSize), static_cast<long long>(heap->TotalFreeSize));
        Stop();
    }

    for (ALLOCMEMTAG* tag = heap->UseFirstTag; tag != nullptr; tag = tag->ListNext) {
        if (tag->UserAddress % heap->Aligned != 0) {
            Log_AddFormatW(L"HeapErrorCheck Error : ユーザーメモリのアラインが指定されたアラインと異なります  "
                           L"MemTag->UserAddress:0x%016llx  Heap->Aligned:0x%08x",
                           static_cast<unsigned long long>(tag->UserAddress), static_cast<unsigned>(heap->Aligned));
            StopWithInfo(tag);
        }
        // In separate mode the user address must lie in the tag's region. In inline mode the
        // distance word must lead back to this same tag, which also catches a write just below the
        // user data that left the guard untouched.
        if (separate) {
            if (!InsideRegion(tag->UseHeapMem, tag->UserAddress)) {
                Log_AddFormatW(L"HeapErrorCheck Error : ユーザーメモリが確保したヒープメモリの範囲にありません  "
                               L"Heap->UseSeparateInfo = TRUE");
                StopWithInfo(tag);
            }
        } else if (FindTag(Pointer<void>(tag->UserAddress), 0) != tag) {
            Log_AddFormatW(L"HeapErrorCheck Error : ユーザーメモリが確保したヒープメモリの範囲にありません  "
                           L"Heap->UseSeparateInfo = FALSE");
            StopWithInfo(tag);
        }
    }
    Thread_LeaveLock(&heap->Lock);
    return 0;
}

} // namespace Harvo

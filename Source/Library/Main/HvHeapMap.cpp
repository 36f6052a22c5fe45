// Heap usage map: a heap's regions laid out row by row in a rectangle of the
// screen, used blocks red and free ones green over black. The blocks are copied
// under the heap's lock into memory of the platform (not of any heap), and drawn
// after the lock is left, since drawing may allocate from the same heap.
// Calls: HvBaseImagePixel, HvDraw, HvGraphicsState, Windows/HvMemoryWin,
// Windows/HvThreadWin.
#include "HvHeap.h"

#include "HvMemory.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoImage.h"

namespace Harvo {

namespace {

struct HEAP_MAP_RUN {
    uint64_t Offset;
    uint64_t Size;
    int Used;
};

// A copy of the heap's blocks in platform memory; Count 0 and no memory when the heap is empty.
struct HEAP_MAP_COPY {
    HEAPMEM_CALLBACK_INFO Memory;
    HEAP_MAP_RUN* Runs;
    uint64_t Count;
    int64_t TotalSize;
};

// The offset of a block in the heap's regions laid end to end.
uint64_t RunOffset(const HEAPINFO* heap, const ALLOCMEMTAG* tag)
{
    uint64_t before = 0;
    for (const HEAPMEMINFO* region = heap->FirstHeapMem; region != nullptr && region != tag->UseHeapMem;
         region = region->Next) {
        before += region->UseSize;
    }
    uint64_t start = heap->UseSeparateInfo ? tag->AllocAddress : reinterpret_cast<uint64_t>(tag);
    return before + start - tag->UseHeapMem->UseStart;
}

// false when the platform memory cannot be had.
bool CopyRuns(HEAPINFO* heap, HEAP_MAP_COPY* copy)
{
    Thread_EnterLock(&heap->Lock, HV_HERE);
    copy->TotalSize = heap->TotalUseSize + heap->TotalFreeSize;
    copy->Count = 0;
    for (const ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) copy->Count++;
    bool ok = copy->Count == 0 ||
              Memory_AllocRegion_PF(0, &copy->Memory, copy->Count * sizeof(HEAP_MAP_RUN)) == 0;
    if (ok && copy->Count > 0) {
        copy->Runs = reinterpret_cast<HEAP_MAP_RUN*>(Memory_GetRegionAddress_PF(0, &copy->Memory));
        uint64_t i = 0;
        for (const ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next, i++) {
            copy->Runs[i] = HEAP_MAP_RUN{RunOffset(heap, tag), tag->Size, (tag->Flags & HEAP_TAG_USED) != 0};
        }
    }
    Thread_LeaveLock(&heap->Lock);
    return ok;
}

// One block as boxes one pixel high, row by row, width pixels a row.
void DrawMemTagUsage(const HEAP_MAP_RUN& run, float scale, int x, int y, int width, unsigned int color)
{
    int64_t first = static_cast<int64_t>(static_cast<float>(run.Offset) * scale);
    int64_t count = static_cast<int64_t>(static_cast<float>(run.Size) * scale);
    if (count < 1) count = 1;
    int64_t lastRow = (first + count + width - 1) / width;
    for (int64_t row = first / width; row < lastRow; row++) {
        int64_t left = first - row * width, right = first + count - row * width;
        int boxLeft = left > 0 ? x + static_cast<int>(left) : x;
        int boxRight = right < width ? x + static_cast<int>(right) : x + width;
        RenderBox(boxLeft, y + static_cast<int>(row), boxRight, y + static_cast<int>(row) + 1, color, 1);
    }
}

} // namespace

// Draws the map into (x, y, x + width, y + height); 0. A heap without regions leaves the black box.
int Heap_DrawUsageMap(HEAPINFO* heap, int x, int y, int width, int height)
{
    HEAP_MAP_COPY copy = {};
    if (width <= 0 || height <= 0 || !CopyRuns(heap, &copy)) return 0;
    int blendMode = 0, blendParam = 0, red = 255, green = 255, blue = 255;
    RECT area = {};
    GetBlendState(&blendMode, &blendParam);
    QueryDrawBright(&red, &green, &blue);
    GetDrawClipRect(&area);
    SetDrawClipRect(x, y, x + width, y + height);
    SetDrawBrightColor(255, 255, 255);
    SetBlendState(1, 255);
    RenderBox(x, y, x + width, y + height, MakeColorCode(0, 0, 0), 1);
    SetBlendState(2, 255);
    if (copy.TotalSize > 0) {
        float scale = static_cast<float>(width) * static_cast<float>(height) / static_cast<float>(copy.TotalSize);
        unsigned int usedColor = MakeColorCode(255, 0, 0), freeColor = MakeColorCode(0, 255, 0);
        for (uint64_t i = 0; i < copy.Count; i++) {
            DrawMemTagUsage(copy.Runs[i], scale, x, y, width, copy.Runs[i].Used ? usedColor : freeColor);
        }
    }
    if (copy.Count > 0) Memory_FreeRegion_PF(0, &copy.Memory);
    SetBlendState(blendMode, blendParam);
    SetDrawBrightColor(red, green, blue);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    return 0;
}

} // namespace Harvo

// Heap usage map: a heap's regions laid out row by row in a rectangle of the
// screen, used blocks red and free ones green over black, drawn under the
// heap's lock.
// Calls: HvBaseImagePixel, HvDraw, HvGraphicsState, Windows/HvThreadWin.
#include "HvHeap.h"

#include "HvMemory.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoImage.h"

namespace Harvo {

namespace {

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

// One block as boxes one pixel high, row by row, width pixels a row.
void DrawMemTagUsage(const HEAPINFO* heap, const ALLOCMEMTAG* tag, float scale, int x, int y, int width,
                     unsigned int color)
{
    int64_t first = static_cast<int64_t>(static_cast<float>(RunOffset(heap, tag)) * scale);
    int64_t count = static_cast<int64_t>(static_cast<float>(tag->Size) * scale);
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

// Draws the map into (x, y, x + width, y + height) under the heap's lock; 0.
// A heap without regions leaves the black box.
int DrawHeapUsageMap(HEAPINFO* heap, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    Thread_EnterLock(&heap->Lock, HV_HERE);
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
    int64_t total = heap->TotalUseSize + heap->TotalFreeSize;
    if (total > 0) {
        float scale = static_cast<float>(width) * static_cast<float>(height) / static_cast<float>(total);
        unsigned int usedColor = MakeColorCode(255, 0, 0), freeColor = MakeColorCode(0, 255, 0);
        for (const ALLOCMEMTAG* tag = heap->FirstTag; tag != nullptr; tag = tag->Next) {
            DrawMemTagUsage(heap, tag, scale, x, y, width, (tag->Flags & HEAP_TAG_USED) != 0 ? usedColor : freeColor);
        }
    }
    SetBlendState(blendMode, blendParam);
    SetDrawBrightColor(red, green, blue);
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
    Thread_LeaveLock(&heap->Lock);
    return 0;
}

} // namespace Harvo

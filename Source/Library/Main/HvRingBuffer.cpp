// Ring buffer: appends at the write position, consumes or peeks from the read
// position and grows keeping the bytes in order. The record belongs to its
// user.
// Calls: only the base modules.
#include "HvRingBuffer.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

constexpr int64_t GROWTH_EXTRA = 1000;

// Copies count bytes between the ring at position and a flat buffer, in two
// pieces when the run passes the end of the storage; the position after it.
int CopyRun(RING_BUFFER* ring, int position, uint8_t* flat, int count, bool intoRing)
{
    int first = ring->Capacity - position < count ? ring->Capacity - position : count;
    uint8_t* at = ring->Data + position;
    if (intoRing) {
        memcpy(at, flat, static_cast<size_t>(first));
        memcpy(ring->Data, flat + first, static_cast<size_t>(count - first));
    } else {
        memcpy(flat, at, static_cast<size_t>(first));
        memcpy(flat + first, ring->Data, static_cast<size_t>(count - first));
    }
    return first < count ? count - first : position + count;
}

} // namespace

void RingBuffer_Init(RING_BUFFER* ring)
{
    memset(ring, 0, sizeof(*ring));
}

void RingBuffer_Terminate(RING_BUFFER* ring)
{
    if (ring->Data != nullptr) Memory_Free(ring->Data);
    memset(ring, 0, sizeof(*ring));
}

void RingBuffer_WrapPositions(RING_BUFFER* ring)
{
    if (ring->ReadPosition == ring->Capacity) ring->ReadPosition = 0;
    if (ring->WritePosition == ring->Capacity) ring->WritePosition = 0;
}

// Grows the storage to e + length * 3 / 2 + 1000 bytes when e more do not fit.
// A failed growth keeps the storage and its bytes.
int RingBuffer_Reserve(RING_BUFFER* ring, int extra)
{
    if (extra < 0) return -1;
    RingBuffer_WrapPositions(ring);
    if (static_cast<int64_t>(ring->Capacity) >= static_cast<int64_t>(extra) + ring->Length) return 0;
    int64_t wanted = static_cast<int64_t>(extra) + static_cast<int64_t>(ring->Length) * 3 / 2 + GROWTH_EXTRA;
    uint8_t* storage = wanted > INT_MAX ? nullptr : static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(wanted), HV_HERE));
    if (storage == nullptr) {
        Log_AddFormatW(L"リングバッファの再確保に失敗しました(確保しようとしたサイズ %d byte)",
                       wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted));
        return -1;
    }
    if (ring->Length > 0) CopyRun(ring, ring->ReadPosition, storage, ring->Length, false);
    if (ring->Data != nullptr) Memory_Free(ring->Data);
    ring->Data = storage;
    ring->Capacity = static_cast<int>(wanted);
    ring->ReadPosition = 0;
    ring->WritePosition = ring->Length;
    return 0;
}

int RingBuffer_Add(RING_BUFFER* ring, const void* data, int length)
{
    if (length < 0) return -1;
    RingBuffer_WrapPositions(ring);
    if (RingBuffer_Reserve(ring, length) < 0) {
        Log_AddFormatW(L"リングバッファへのデータの追加に失敗しました(追加する長さ %d byte)", length);
        return -1;
    }
    if (length == 0) return 0;
    ring->WritePosition =
        CopyRun(ring, ring->WritePosition, static_cast<uint8_t*>(const_cast<void*>(data)), length, true);
    ring->Length += length;
    return 0;
}

int RingBuffer_Read(RING_BUFFER* ring, void* destination, int length, int peek)
{
    RingBuffer_WrapPositions(ring);
    if (length < 0 || ring->Length < length) return -1;
    if (length == 0) return 0;
    int position = CopyRun(ring, ring->ReadPosition, static_cast<uint8_t*>(destination), length, false);
    if (peek) return 0;
    ring->ReadPosition = position;
    ring->Length -= length;
    return 0;
}

int RingBuffer_GetDataLength(const RING_BUFFER* ring)
{
    return ring->Length;
}

int RingBuffer_GetFreeSize(const RING_BUFFER* ring)
{
    return ring->Capacity - ring->Length;
}

} // namespace Harvo

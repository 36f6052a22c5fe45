// Ring buffer: a growable byte queue for network and sound data.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct RING_BUFFER {
    uint8_t* Data;
    int ReadPosition;
    int WritePosition;
    int Length;
    int Capacity;
};

void RingBuffer_Init(RING_BUFFER* ring);
void RingBuffer_Terminate(RING_BUFFER* ring);
// 0, or -1 when the storage cannot grow (the stored bytes stay) or length is negative.
int RingBuffer_Add(RING_BUFFER* ring, const void* data, int length);
// -1 when fewer than length bytes are stored; a peek leaves them stored.
int RingBuffer_Read(RING_BUFFER* ring, void* destination, int length, int peek);
int RingBuffer_Reserve(RING_BUFFER* ring, int extra);
int RingBuffer_GetDataLength(const RING_BUFFER* ring);
int RingBuffer_GetFreeSize(const RING_BUFFER* ring);
// A position that equals the capacity means 0.
void RingBuffer_WrapPositions(RING_BUFFER* ring);

} // namespace Harvo

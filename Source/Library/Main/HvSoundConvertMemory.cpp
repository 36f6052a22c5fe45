// Memory-block back-end of the sound converter (the DirectShow kind): a
// decoder that runs to the end at set-up appends its PCM to one growing
// block here, and the converter then reads and seeks in that block. Owns the
// block record in the converter's back-end area.
// Calls: only the base modules.
#include "HvSoundConvert.h"
#include "HvMemory.h"

#include <cstdint>
#include <cstring>

namespace Harvo {

namespace {

// The block grows by this much whenever an appended piece does not fit.
constexpr int64_t GROWTH_STEP = 1048576;
constexpr int64_t BLOCK_MAX = INT32_MAX;
// The first guess at the decoded size, in multiples of the compressed size.
constexpr int64_t FIRST_GUESS = 10;

struct SOUND_CONVERT_MEMORY {
    uint8_t* Data;
    int32_t Capacity;
    int32_t Size;
    int32_t ReadPosition;
};

static_assert(sizeof(SOUND_CONVERT_MEMORY) <= SOUND_CONVERT_AREA_BYTES, "the block record fits the back-end area");

SOUND_CONVERT_MEMORY* MemoryOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<SOUND_CONVERT_MEMORY*>(state->BackendArea);
}

} // namespace

// An empty block sized for a stream of the compressed size; 0, or -1 when
// the size is not positive or the block cannot be had.
int SoundConvert_MemoryBegin(SOUND_CONVERT_STATE* state, int64_t compressedSize)
{
    SOUND_CONVERT_MEMORY* m = MemoryOf(state);
    memset(m, 0, sizeof(*m));
    if (compressedSize <= 0) return -1;
    int64_t capacity = compressedSize > BLOCK_MAX / FIRST_GUESS ? BLOCK_MAX : compressedSize * FIRST_GUESS;
    m->Data = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(capacity), HV_HERE));
    if (m->Data == nullptr) return -1;
    m->Capacity = static_cast<int32_t>(capacity);
    return 0;
}

// Appends decoded bytes, growing the block in steps; -1 (the block as it
// was) when it would pass 2 GiB or cannot grow.
int SoundConvert_MemoryAppend(SOUND_CONVERT_STATE* state, const void* bytes, int64_t count)
{
    SOUND_CONVERT_MEMORY* m = MemoryOf(state);
    if (count < 0 || m->Data == nullptr) return -1;
    int64_t need = static_cast<int64_t>(m->Size) + count;
    if (need > BLOCK_MAX) return -1;
    if (need > m->Capacity) {
        int64_t steps = (need - m->Capacity + GROWTH_STEP - 1) / GROWTH_STEP;
        int64_t capacity = m->Capacity + steps * GROWTH_STEP;
        if (capacity > BLOCK_MAX) capacity = BLOCK_MAX;
        void* grown = Memory_Realloc(m->Data, static_cast<size_t>(capacity), HV_HERE);
        if (grown == nullptr) return -1;
        m->Data = static_cast<uint8_t*>(grown);
        m->Capacity = static_cast<int32_t>(capacity);
    }
    memcpy(m->Data + m->Size, bytes, static_cast<size_t>(count));
    m->Size = static_cast<int32_t>(need);
    return 0;
}

// The collected block becomes the converter's source, in the PCM format the
// decoder delivered (its average rate and bit depth made consistent); 0, or
// -1 for a format without channels, block size or rate: the bit depth would
// divide by zero, and reads of whole blocks or of a second would never move.
int SoundConvert_MemoryFinish(SOUND_CONVERT_STATE* state, const WAVEFORMATEX* format)
{
    if (format->nChannels == 0 || format->nBlockAlign == 0 || format->nSamplesPerSec == 0) return -1;
    WAVEFORMATEX& f = state->OutFormat;
    f = *format;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.wBitsPerSample = static_cast<WORD>(f.nBlockAlign * 8 / f.nChannels);
    f.cbSize = 0;
    state->Kind = SOUND_CONVERT_KIND_DIRECTSHOW;
    state->ConvertBufferSize = f.nAvgBytesPerSec;
    MemoryOf(state)->ReadPosition = 0;
    return 0;
}

int SoundConvert_MemoryDecodeStep(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_MEMORY* m = MemoryOf(state);
    if (m->ReadPosition >= m->Size) return -1;
    int64_t n = m->Size - m->ReadPosition;
    if (n > state->ConvertBufferSize) n = state->ConvertBufferSize;
    memcpy(state->ConvertBuffer, m->Data + m->ReadPosition, static_cast<size_t>(n));
    state->ValidBytes = n;
    m->ReadPosition += static_cast<int32_t>(n);
    return 0;
}

// The position is the sample's byte offset, as the converter reckons it; a
// seek past the end leaves the next read at the end.
int SoundConvert_MemorySeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    SOUND_CONVERT_MEMORY* m = MemoryOf(state);
    state->ValidBytes = 0;
    state->ReadOffset = 0;
    uint64_t bytes = sample * state->OutFormat.nBlockAlign;
    state->Position = static_cast<int64_t>(bytes);
    // A sample below the size cannot wrap the product (the block size is at least 1).
    uint64_t size = static_cast<uint64_t>(m->Size);
    m->ReadPosition = sample < size && bytes < size ? static_cast<int32_t>(bytes) : m->Size;
    return 0;
}

int64_t SoundConvert_MemoryGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    return MemoryOf(state)->Size;
}

void SoundConvert_MemoryRelease(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_MEMORY* m = MemoryOf(state);
    if (m->Data != nullptr) Memory_Free(m->Data);
    m->Data = nullptr;
}

// The decoder that fills the block runs inside its own set-up, so this kind
// takes no part in the search for a back-end.
const SOUND_CONVERT_OPS SoundConvertMemoryOps = {
    nullptr,
    SoundConvert_MemoryDecodeStep,
    SoundConvert_MemorySeek,
    SoundConvert_MemoryGetTotalBytes,
    nullptr,
    SoundConvert_MemoryRelease,
};

} // namespace Harvo

// Fuzz target of the sound converter on a memory stream: set-up, sizes and
// loop points, a whole decode, then piece-by-piece reads with seeks whose
// lengths and targets the last input bytes choose; and the input read as the
// first frame of MPEG audio, for an encoder's info frame.
#include "HvFile.h"
#include "HvMemory.h"
#include "HvSoundConvert.h"

#include <cstdint>
#include <vector>

using namespace Harvo;

namespace {

// Whole decodes of announced sizes past this are skipped, so that a header
// claiming gigabytes tests the reader and not the machine's memory.
constexpr int64_t FUZZ_DECODE_BYTES = 1 << 24;
constexpr int FUZZ_READ_STEPS = 16;

void DecodeWhole(SOUND_CONVERT_STATE* state)
{
    int64_t total = SoundConvert_GetTotalBytes(state);
    if (total < 0 || total > FUZZ_DECODE_BYTES) return;
    WAVEFORMATEX format;
    void* data = nullptr;
    int64_t size = 0;
    if (SoundConvert_DecodeAll(state, &format, &data, &size) != 0) return;
    if (size < 0 || size > total) __builtin_trap();
    Memory_Free(data);
}

void ReadInPieces(SOUND_CONVERT_STATE* state, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> buffer(1 << 16);
    for (int step = 0; step < FUZZ_READ_STEPS && static_cast<size_t>(step) < size; step++) {
        uint8_t choice = data[size - 1 - step];
        if (choice & 0x80) SoundConvert_SeekToSample(state, static_cast<uint64_t>(choice & 0x3F) * 997);
        size_t want = (static_cast<size_t>(choice & 0x7F) + 1) * 509;
        int64_t got = SoundConvert_ReadData(state, buffer.data(), want);
        if (got < 0 || static_cast<size_t>(got) > want) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MPEG_INFO_FRAME info;
    int isInfo = SoundConvert_ReadMpegInfoFrame(data, size, &info);
    // The tag's fields are 12 bits each, and only an info frame has them.
    if (info.EncoderDelay > 4095 || info.EncoderPadding > 4095 || (isInfo == 0 && info.EncoderDelay != -1))
        __builtin_trap();
    MEMORY_STREAM* memory = File_OpenMemoryStream(data, size);
    if (memory == nullptr) return 0;
    DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    SOUND_CONVERT_STATE state{};
    if (SoundConvert_Setup(&state, &stream, 0, 2, 0) == 0) {
        int64_t start = 0, end = 0;
        SoundConvert_GetLoopRange(&state, &start, &end);
        DecodeWhole(&state);
        ReadInPieces(&state, data, size);
        SoundConvert_Release(&state);
    }
    File_CloseMemoryStream(reinterpret_cast<uintptr_t>(memory));
    return 0;
}

// WAVE and RF64 reader of the sound converter (kind 0): integer PCM of any
// width handed out as stored, 32-bit float converted to 16-bit PCM, and the
// first loop of a smpl chunk. Its record lives in the converter's back-end
// area; every read goes through the converter's stream.
// Calls: HvByteOrder.h.
#include "HvSoundConvert.h"
#include "HvMemory.h"
#include "HvUseCLib.h"
#include "HvByteOrder.h"

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

constexpr uint16_t TAG_PCM = 1;
constexpr uint16_t TAG_FLOAT = 3;
// The smpl header and one loop record.
constexpr uint32_t SMPL_LOOP_BYTES = 60;
// A decode step holds one second of sound, but no more than this: every real
// rate and layout fits, and a header's rate cannot make the reader take gigabytes.
constexpr int64_t WAVE_STEP_MAX_BYTES = 1 << 24;

struct SOUND_CONVERT_WAVE {
    uint8_t* FloatBuffer;
    int64_t FloatBufferSize;
    int64_t LoopStart;
    int64_t LoopEnd;
    WAVEFORMATEX SourceFormat;
};

static_assert(sizeof(SOUND_CONVERT_WAVE) <= SOUND_CONVERT_AREA_BYTES, "the WAVE record fits the back-end area");

SOUND_CONVERT_WAVE* WaveOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<SOUND_CONVERT_WAVE*>(state->BackendArea);
}

const SOUND_CONVERT_WAVE* WaveOf(const SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<const SOUND_CONVERT_WAVE*>(state->BackendArea);
}

size_t ReadBytes(SOUND_CONVERT_STATE* state, void* buffer, size_t size)
{
    return state->Stream.Ops.Read(buffer, 1, size, state->Stream.Stream);
}

int64_t Tell(SOUND_CONVERT_STATE* state)
{
    return state->Stream.Ops.Tell(state->Stream.Stream);
}

void SeekTo(SOUND_CONVERT_STATE* state, int64_t position)
{
    state->Stream.Ops.Seek(state->Stream.Stream, position, SEEK_SET);
}

// Where a body of the given size ends (with its pad byte), kept inside int64.
int64_t BodyEnd(int64_t bodyStart, uint64_t size)
{
    uint64_t padded = size + (size & 1);
    if (padded < size || padded > static_cast<uint64_t>(INT64_MAX - bodyStart)) return INT64_MAX;
    return bodyStart + static_cast<int64_t>(padded);
}

struct CHUNK_HEADER {
    char Id[4];
    uint32_t Size;
};

// Reads chunk headers, skipping bodies, until one has the id; 1 with the
// stream at its body, 0 when the chunks run out (or reach the stop position).
// In RF64 form a data chunk met on the way is skipped by the ds64 size.
int ScanFor(SOUND_CONVERT_STATE* state, const char* id, int64_t stopAt, uint64_t rf64DataSize, CHUNK_HEADER* found)
{
    for (;;) {
        if (Tell(state) >= stopAt) return 0;
        uint8_t raw[8];
        if (ReadBytes(state, raw, 8) != 8) return 0;
        CHUNK_HEADER header;
        memcpy(header.Id, raw, 4);
        header.Size = Bytes_ReadLE32(raw + 4);
        if (memcmp(header.Id, id, 4) == 0) {
            if (found != nullptr) *found = header;
            return 1;
        }
        uint64_t size = header.Size;
        if (rf64DataSize != UINT64_MAX && memcmp(header.Id, "data", 4) == 0) size = rf64DataSize;
        int64_t next = BodyEnd(Tell(state), size);
        if (next == INT64_MAX) return 0;
        SeekTo(state, next);
    }
}

// The stream's length, or INT64_MAX when it cannot be measured; the stream
// position is kept.
int64_t StreamLength(SOUND_CONVERT_STATE* state)
{
    int64_t here = Tell(state);
    if (state->Stream.Ops.Seek(state->Stream.Stream, 0, SEEK_END) != 0) return INT64_MAX;
    int64_t length = Tell(state);
    SeekTo(state, here);
    return length >= here ? length : INT64_MAX;
}

// Bytes of one decode step: a second of frames of the given size, capped in whole frames.
int64_t StepBytes(uint32_t rate, uint16_t frameBytes)
{
    int64_t second = static_cast<int64_t>(rate) * frameBytes;
    int64_t cap = WAVE_STEP_MAX_BYTES / frameBytes * frameBytes;
    return second < cap ? second : cap;
}

// Fills the output format and the record from the fmt body; -1 refuses the file.
// Files the reader cannot hand out whole frames of (no channels, no block
// alignment, no rate, short bodies, floats other than 32-bit) are refused, and
// so are files whose bytes a second pass the format's 32-bit byte rate.
int TakeFormat(SOUND_CONVERT_STATE* state, const uint8_t* fmt, uint32_t size)
{
    SOUND_CONVERT_WAVE* wave = WaveOf(state);
    if (size < 16) return -1;
    uint16_t tag = Bytes_ReadLE16(fmt);
    uint16_t channels = Bytes_ReadLE16(fmt + 2);
    uint32_t rate = Bytes_ReadLE32(fmt + 4);
    uint16_t blockAlign = Bytes_ReadLE16(fmt + 12);
    uint16_t bits = Bytes_ReadLE16(fmt + 14);
    if (channels == 0 || blockAlign == 0 || rate == 0) return -1;
    if (static_cast<uint64_t>(rate) * blockAlign > UINT32_MAX) return -1;
    WAVEFORMATEX& out = state->OutFormat;
    memset(&out, 0, sizeof(out));
    memcpy(&wave->SourceFormat, fmt, size);
    if (tag == TAG_PCM) {
        memcpy(&out, fmt, size);
        if (size == 16) out.wBitsPerSample = static_cast<WORD>(blockAlign / channels * 8);
        // The byte rate follows from the frame size: the stream ring is sized
        // and timed by it, and a file's own figure may be 0.
        out.nAvgBytesPerSec = rate * blockAlign;
        return 0;
    }
    if (tag != TAG_FLOAT || bits != 32 || blockAlign != 4 * channels) return -1;
    out.wFormatTag = TAG_PCM;
    out.nChannels = channels;
    out.nSamplesPerSec = rate;
    out.wBitsPerSample = 16;
    out.nBlockAlign = static_cast<WORD>(2 * channels);
    out.nAvgBytesPerSec = out.nBlockAlign * rate;
    wave->FloatBufferSize = StepBytes(rate, blockAlign);
    wave->FloatBuffer = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(wave->FloatBufferSize), HV_HERE));
    return wave->FloatBuffer != nullptr ? 0 : -1;
}

// Looks for the first loop of a smpl chunk, behind the data first, then in
// front of it; a body too short for one loop gives no loop points.
void FindLoop(SOUND_CONVERT_STATE* state, int64_t firstChunk, uint64_t dataBodySize, uint64_t rf64DataSize)
{
    SOUND_CONVERT_WAVE* wave = WaveOf(state);
    CHUNK_HEADER header;
    SeekTo(state, BodyEnd(state->DataStart, dataBodySize));
    int found = ScanFor(state, "smpl", INT64_MAX, rf64DataSize, &header);
    if (!found) {
        SeekTo(state, firstChunk);
        found = ScanFor(state, "smpl", state->DataStart, rf64DataSize, &header);
    }
    if (!found || header.Size < SMPL_LOOP_BYTES) return;
    uint8_t body[SMPL_LOOP_BYTES];
    if (ReadBytes(state, body, sizeof(body)) != sizeof(body)) return;
    wave->LoopStart = Bytes_ReadLE32(body + 44);
    wave->LoopEnd = Bytes_ReadLE32(body + 48);
}

int Refuse(SOUND_CONVERT_STATE* state)
{
    SoundConvert_WaveRelease(state);
    return -1;
}

} // namespace

const SOUND_CONVERT_OPS SoundConvertWaveOps = {SoundConvert_WaveSetup,         SoundConvert_WaveDecodeStep,
                                               SoundConvert_WaveSeek,          SoundConvert_WaveGetTotalBytes,
                                               SoundConvert_WaveGetLoopRange,  SoundConvert_WaveRelease};

// 0 when the stream is a WAVE file this reader takes, else -1 with nothing held.
int SoundConvert_WaveSetup(SOUND_CONVERT_STATE* state)
{
    memset(state->BackendArea, 0, sizeof(state->BackendArea));
    SOUND_CONVERT_WAVE* wave = WaveOf(state);
    wave->LoopStart = -1;
    wave->LoopEnd = -1;
    uint8_t head[12];
    if (ReadBytes(state, head, sizeof(head)) != sizeof(head)) return -1;
    int rf64 = memcmp(head, "RF64", 4) == 0;
    if ((!rf64 && memcmp(head, "RIFF", 4) != 0) || memcmp(head + 8, "WAVE", 4) != 0) return -1;
    int64_t firstChunk = Tell(state);
    uint64_t rf64DataSize = UINT64_MAX;
    CHUNK_HEADER header;
    if (rf64) {
        uint8_t ds64[28];
        if (!ScanFor(state, "ds64", INT64_MAX, UINT64_MAX, &header) || header.Size < sizeof(ds64)) return -1;
        if (ReadBytes(state, ds64, sizeof(ds64)) != sizeof(ds64)) return -1;
        rf64DataSize = Bytes_ReadLE64(ds64 + 8);
        SeekTo(state, BodyEnd(Tell(state) - static_cast<int64_t>(sizeof(ds64)), header.Size));
    }
    if (!ScanFor(state, "fmt ", INT64_MAX, rf64DataSize, &header)) return -1;
    uint8_t fmt[sizeof(WAVEFORMATEX)];
    uint32_t fmtBytes = header.Size < sizeof(fmt) ? header.Size : static_cast<uint32_t>(sizeof(fmt));
    int64_t fmtEnd = BodyEnd(Tell(state), header.Size);
    if (ReadBytes(state, fmt, fmtBytes) != fmtBytes) return -1;
    if (TakeFormat(state, fmt, fmtBytes) < 0) return Refuse(state);
    SeekTo(state, fmtEnd);
    if (!ScanFor(state, "data", INT64_MAX, UINT64_MAX, &header)) return Refuse(state);
    state->DataStart = Tell(state);
    int64_t length = StreamLength(state);
    if (state->DataStart >= length) return Refuse(state);
    uint64_t bodySize = rf64 ? rf64DataSize : header.Size;
    // A data chunk that announces more than the stream holds ends at the stream's end.
    uint64_t held = static_cast<uint64_t>(length - state->DataStart);
    uint64_t announced = bodySize < held ? bodySize : held;
    uint16_t sourceBlock = wave->SourceFormat.nBlockAlign;
    state->DataSize = static_cast<int64_t>(announced - announced % sourceBlock);
    state->Kind = SOUND_CONVERT_KIND_WAVE;
    state->ConvertBufferSize = StepBytes(state->OutFormat.nSamplesPerSec, state->OutFormat.nBlockAlign);
    FindLoop(state, firstChunk, bodySize, rf64DataSize);
    SeekTo(state, state->DataStart);
    return 0;
}

// One second of output: PCM as stored, or floats converted to 16 bits; the
// data ends where the stream ends, so a short read ends it too.
int SoundConvert_WaveDecodeStep(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_WAVE* wave = WaveOf(state);
    int64_t done = Tell(state) - state->DataStart;
    if (done < 0 || done >= state->DataSize) return -1;
    int64_t left = state->DataSize - done;
    uint16_t sourceBlock = wave->SourceFormat.nBlockAlign;
    if (wave->FloatBuffer == nullptr) {
        int64_t n = left < state->ConvertBufferSize ? left : state->ConvertBufferSize;
        size_t read = ReadBytes(state, state->ConvertBuffer, static_cast<size_t>(n));
        state->ValidBytes = static_cast<int64_t>(read - read % sourceBlock);
        return state->ValidBytes > 0 ? 0 : -1;
    }
    int64_t fitting = state->ConvertBufferSize / state->OutFormat.nBlockAlign * sourceBlock;
    int64_t n = left < wave->FloatBufferSize ? left : wave->FloatBufferSize;
    if (n > fitting) n = fitting;
    size_t read = ReadBytes(state, wave->FloatBuffer, static_cast<size_t>(n));
    size_t samples = read / sourceBlock * wave->SourceFormat.nChannels;
    int16_t* out = reinterpret_cast<int16_t*>(state->ConvertBuffer);
    for (size_t i = 0; i < samples; i++) {
        float f;
        memcpy(&f, wave->FloatBuffer + i * 4, 4);
        int v = Math_FloatToInt(f * 32768.0f);
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    state->ValidBytes = static_cast<int64_t>(samples * 2);
    return state->ValidBytes > 0 ? 0 : -1;
}

int SoundConvert_WaveSeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    const SOUND_CONVERT_WAVE* wave = WaveOf(state);
    SeekTo(state, state->DataStart + static_cast<int64_t>(sample * wave->SourceFormat.nBlockAlign));
    state->ValidBytes = 0;
    state->ReadOffset = 0;
    state->Position = static_cast<int64_t>(sample * state->OutFormat.nBlockAlign);
    return 0;
}

int64_t SoundConvert_WaveGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    const SOUND_CONVERT_WAVE* wave = WaveOf(state);
    if (wave->SourceFormat.wFormatTag == TAG_PCM) return state->DataSize;
    if (wave->SourceFormat.wFormatTag == TAG_FLOAT) return state->DataSize / (wave->SourceFormat.wBitsPerSample / 16);
    return -1;
}

int SoundConvert_WaveGetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end)
{
    const SOUND_CONVERT_WAVE* wave = WaveOf(state);
    if (wave->LoopStart < 0 || wave->LoopEnd < 0) return -1;
    if (start != nullptr) *start = wave->LoopStart;
    if (end != nullptr) *end = wave->LoopEnd;
    return 0;
}

void SoundConvert_WaveRelease(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_WAVE* wave = WaveOf(state);
    if (wave->FloatBuffer != nullptr) Memory_Free(wave->FloatBuffer);
    wave->FloatBuffer = nullptr;
}

int SoundConvert_WaveIsPlainPcm(const SOUND_CONVERT_STATE* state)
{
    return WaveOf(state)->SourceFormat.wFormatTag == TAG_PCM;
}

int SoundConvert_WaveLacksData(SOUND_CONVERT_STATE* state)
{
    uint8_t head[12];
    if (ReadBytes(state, head, sizeof(head)) != sizeof(head)) return 0;
    if ((memcmp(head, "RIFF", 4) != 0 && memcmp(head, "RF64", 4) != 0) || memcmp(head + 8, "WAVE", 4) != 0) return 0;
    return ScanFor(state, "data", INT64_MAX, UINT64_MAX, nullptr) ? 0 : 1;
}

} // namespace Harvo

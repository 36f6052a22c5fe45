// Sound converter front end: tries the back-ends in a fixed order at set-up,
// then hands out the chosen one's PCM through one conversion buffer and
// dispatches seeks, sizes, loop points and the release on the kind. Owns the
// layer's started flag; the back-ends own their records in the state's area.
// Calls: HvMovie, HvSoundConvertMpeg, HvSoundConvertWave,
// Windows/HvSoundConvertAcm, Windows/HvSoundConvertDirectShow; reads the
// records of HvSoundConvertMemory, HvSoundConvertOgg, Windows/HvSoundConvertMF.
#include "HvSoundConvert.h"
#include "HvMemory.h"
#include "HvMovie.h"

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

struct SOUND_CONVERT_LAYER {
    int Started;
};

SOUND_CONVERT_LAYER ConvertLayer;

// One entry of the set-up order: the kind it makes, the skip bit that leaves
// it out, whether the stream is rewound after it refused, and the set-up when
// it is not the kind's own (the ACM kind has two).
struct SOUND_CONVERT_CANDIDATE {
    int Kind;
    int SkipFlag;
    int RewindAfter;
    int (*Setup)(SOUND_CONVERT_STATE* state);
};

// The platform decoders join this order as they are built.
const SOUND_CONVERT_CANDIDATE SetupOrder[] = {
    {SOUND_CONVERT_KIND_WAVE, SOUND_CONVERT_SKIP_WAVE, 1, nullptr},
    {SOUND_CONVERT_KIND_VORBIS, SOUND_CONVERT_SKIP_VORBIS, 1, nullptr},
    {SOUND_CONVERT_KIND_OPUS, SOUND_CONVERT_SKIP_OPUS, 1, nullptr},
    {SOUND_CONVERT_KIND_ACM, SOUND_CONVERT_SKIP_ACM_WAVE, 1, SoundConvert_AcmSetupWave},
    {SOUND_CONVERT_KIND_ACM, SOUND_CONVERT_SKIP_ACM_MP3, 0, SoundConvert_AcmSetupMp3},
    {SOUND_CONVERT_KIND_DIRECTSHOW, SOUND_CONVERT_SKIP_DIRECTSHOW, 1, SoundConvert_SetupDirectShowMp3},
    {SOUND_CONVERT_KIND_MF, SOUND_CONVERT_SKIP_MF, 1, nullptr},
};

const SOUND_CONVERT_OPS* const KindOps[SOUND_CONVERT_KIND_COUNT] = {
    &SoundConvertWaveOps, &SoundConvertVorbisOps, &SoundConvertOpusOps,
    &SoundConvertAcmOps,  &SoundConvertMemoryOps, &SoundConvertMFOps};

const SOUND_CONVERT_OPS* OpsOf(const SOUND_CONVERT_STATE* state)
{
    if (state->Kind < 0 || state->Kind >= SOUND_CONVERT_KIND_COUNT) return nullptr;
    return KindOps[state->Kind];
}

void Rewind(SOUND_CONVERT_STATE* state)
{
    state->Stream.Ops.Seek(state->Stream.Stream, 0, SEEK_SET);
}

bool StartsWithOggPage(SOUND_CONVERT_STATE* state)
{
    char magic[4] = {};
    size_t got = state->Stream.Ops.Read(magic, 1, sizeof(magic), state->Stream.Stream);
    Rewind(state);
    return got == sizeof(magic) && memcmp(magic, "OggS", sizeof(magic)) == 0;
}

// An Ogg stream both of the library's own Ogg decoders refused is damaged or of
// a codec few platforms decode, and the platform's reader (Wine's, at least)
// can wait forever on a damaged one: it gets Ogg only when the application
// switched an own Ogg decoder off.
bool PlatformMayTake(SOUND_CONVERT_STATE* state, int flags, const SOUND_CONVERT_CANDIDATE& candidate)
{
    if (candidate.Kind != SOUND_CONVERT_KIND_MF) return true;
    const int ownOgg = SOUND_CONVERT_SKIP_VORBIS | SOUND_CONVERT_SKIP_OPUS;
    return (flags & ownOgg) != 0 || !StartsWithOggPage(state);
}

int64_t StreamLength(SOUND_CONVERT_STATE* state)
{
    state->Stream.Ops.Seek(state->Stream.Stream, 0, SEEK_END);
    int64_t length = state->Stream.Ops.Tell(state->Stream.Stream);
    Rewind(state);
    return length;
}

// A stream whose container tells that it holds no sound: a WAVE file without
// a data chunk, an MPEG stream cut inside its first frame. No decoder is
// tried on it: the platform's hang or crash on some of them.
bool HoldsNoSound(SOUND_CONVERT_STATE* state)
{
    int lacksData = SoundConvert_WaveLacksData(state);
    Rewind(state);
    if (lacksData) return true;
    uint8_t head[10] = {};
    size_t got = state->Stream.Ops.Read(head, 1, sizeof(head), state->Stream.Stream);
    int64_t frameAt = got == sizeof(head) ? SoundConvert_Id3v2TagSize(head) : 0;
    int64_t length = StreamLength(state);
    uint8_t frame[4] = {};
    size_t frameBytes = 0;
    if (state->Stream.Ops.Seek(state->Stream.Stream, frameAt, SEEK_SET) == 0)
        frameBytes = state->Stream.Ops.Read(frame, 1, sizeof(frame), state->Stream.Stream);
    Rewind(state);
    return SoundConvert_IsMpegCutInFirstFrame(frame, frameBytes, frameAt, length) != 0;
}

// The first candidate that takes the stream, or nullptr.
const SOUND_CONVERT_OPS* FindBackend(SOUND_CONVERT_STATE* state, int flags)
{
    if (HoldsNoSound(state)) return nullptr;
    for (const SOUND_CONVERT_CANDIDATE& candidate : SetupOrder) {
        if (flags & candidate.SkipFlag) continue;
        if (!PlatformMayTake(state, flags, candidate)) continue;
        const SOUND_CONVERT_OPS* ops = KindOps[candidate.Kind];
        if ((candidate.Setup != nullptr ? candidate.Setup : ops->Setup)(state) == 0) return ops;
        if (candidate.RewindAfter) Rewind(state);
    }
    return nullptr;
}

} // namespace

// -1 when already started or the Audio Compression Manager does not load.
int SoundConvert_InitializeSystem()
{
    if (ConvertLayer.Started) return -1;
    // Start-up ignores the result: the own readers work without the layer.
    if (SoundConvert_LoadAcm() != 0) return -1;
    ConvertLayer.Started = 1;
    return 0;
}

int SoundConvert_TerminateSystem()
{
    if (!ConvertLayer.Started) return -1;
    SoundConvert_UnloadAcm();
    // Media Foundation started for sound alone ends here (the movie module ends it otherwise).
    Movie_ShutdownMediaFoundation();
    ConvertLayer.Started = 0;
    return 0;
}

// The platform decoders that need a start-up (Media Foundation) stand aside before it.
int SoundConvert_IsSystemStarted()
{
    return ConvertLayer.Started;
}

// 0, or -1 when no back-end takes the stream (nothing is left allocated).
int SoundConvert_Setup(SOUND_CONVERT_STATE* state, const DATA_STREAM* stream, int flags, int vorbisBytesPerSample,
                       int vorbisSwitch)
{
    state->Initialized = 0;
    state->VorbisBytesPerSample = vorbisBytesPerSample;
    state->VorbisSwitch = vorbisSwitch;
    state->Stream = *stream;
    state->StartPosition = 0;
    state->ConvertBuffer = nullptr;
    Rewind(state);
    const SOUND_CONVERT_OPS* ops = FindBackend(state, flags);
    if (ops == nullptr) return -1;
    state->AtEnd = 0;
    state->ConvertBuffer = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(state->ConvertBufferSize), HV_HERE));
    if (state->ConvertBuffer == nullptr) {
        ops->Release(state);
        return -1;
    }
    state->ValidBytes = 0;
    state->ReadOffset = 0;
    state->Position = 0;
    state->Initialized = 1;
    return 0;
}

int64_t SoundConvert_ReadData(SOUND_CONVERT_STATE* state, void* buffer, uint64_t size)
{
    if (!state->Initialized || state->AtEnd) return 0;
    const SOUND_CONVERT_OPS* ops = OpsOf(state);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    // The Ogg decoders write whole steps straight into the caller's block, as
    // 16-bit samples: only where the block is aligned for them, which a read
    // of an odd size (or an odd block) leaves it not.
    bool direct = state->Kind == SOUND_CONVERT_KIND_VORBIS || state->Kind == SOUND_CONVERT_KIND_OPUS;
    while (copied < size) {
        if (direct && state->ValidBytes == 0 && size - copied >= static_cast<uint64_t>(state->ConvertBufferSize) &&
            reinterpret_cast<uintptr_t>(out + copied) % alignof(int16_t) == 0) {
            uint8_t* own = state->ConvertBuffer;
            state->ConvertBuffer = out + copied;
            int step = ops == nullptr ? -1 : ops->DecodeStep(state);
            state->ConvertBuffer = own;
            if (step == -1 || state->ValidBytes <= 0) {
                state->ValidBytes = 0;
                break;
            }
            copied += static_cast<uint64_t>(state->ValidBytes);
            state->Position += state->ValidBytes;
            state->ValidBytes = 0;
            state->ReadOffset = 0;
            continue;
        }
        if (state->ValidBytes == 0) {
            state->ReadOffset = 0;
            if (ops == nullptr || ops->DecodeStep(state) == -1 || state->ValidBytes <= 0) break;
        }
        uint64_t n = size - copied;
        if (n > static_cast<uint64_t>(state->ValidBytes)) n = static_cast<uint64_t>(state->ValidBytes);
        memcpy(out + copied, state->ConvertBuffer + state->ReadOffset, static_cast<size_t>(n));
        copied += n;
        state->ValidBytes -= static_cast<int64_t>(n);
        state->ReadOffset += static_cast<int64_t>(n);
        state->Position += static_cast<int64_t>(n);
    }
    if (copied < size) state->AtEnd = 1;
    return static_cast<int64_t>(copied);
}

int SoundConvert_IsAtEnd(const SOUND_CONVERT_STATE* state)
{
    return state->AtEnd;
}

// 0 when nothing had to be done, else the back-end seek's result. Only a seek
// to exactly where the converter stands, before its end, is left out: any
// other target moves the decoder, however close.
int SoundConvert_SeekToSample(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    int64_t target = static_cast<int64_t>(sample * state->OutFormat.nBlockAlign);
    if (target == state->Position && !state->AtEnd) return 0;
    const SOUND_CONVERT_OPS* ops = OpsOf(state);
    if (ops == nullptr) return -1;
    int result = ops->Seek(state, sample);
    state->AtEnd = 0;
    return result;
}

int SoundConvert_SetStartSample(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    state->StartPosition = static_cast<int64_t>(sample * state->OutFormat.nBlockAlign);
    return 0;
}

// A plain PCM WAVE file is read from the stream in one read; the size is what
// was really read, so a file cut short gives a shorter block, not garbage.
int SoundConvert_DecodeAll(SOUND_CONVERT_STATE* state, WAVEFORMATEX* format, void** data, int64_t* size)
{
    int64_t total = SoundConvert_GetTotalBytes(state);
    if (total < 0) return -1;
    uint8_t* block = static_cast<uint8_t*>(Memory_Alloc(total > 0 ? static_cast<size_t>(total) : 1, HV_HERE));
    if (block == nullptr) return -1;
    SoundConvert_SeekToSample(state, 0);
    int64_t got;
    if (state->Kind == SOUND_CONVERT_KIND_WAVE && SoundConvert_WaveIsPlainPcm(state)) {
        size_t read = state->Stream.Ops.Read(block, 1, static_cast<size_t>(total), state->Stream.Stream);
        got = static_cast<int64_t>(read) - static_cast<int64_t>(read % state->OutFormat.nBlockAlign);
        state->Position += got;
    } else {
        got = SoundConvert_ReadData(state, block, static_cast<uint64_t>(total));
    }
    SoundConvert_GetOutFormat(state, format);
    *data = block;
    *size = got;
    return 0;
}

// 0 with both values from the data; else -1 with both -1.
int SoundConvert_GetLoopRange(SOUND_CONVERT_STATE* state, int64_t* start, int64_t* end)
{
    if (start != nullptr) *start = -1;
    if (end != nullptr) *end = -1;
    const SOUND_CONVERT_OPS* ops = OpsOf(state);
    if (ops == nullptr || ops->GetLoopRange == nullptr) return -1;
    return ops->GetLoopRange(state, start, end);
}

// -1 when the back-end cannot tell.
int64_t SoundConvert_GetTotalBytes(SOUND_CONVERT_STATE* state)
{
    const SOUND_CONVERT_OPS* ops = OpsOf(state);
    return ops != nullptr ? ops->GetTotalBytes(state) : -1;
}

int SoundConvert_GetOutFormat(const SOUND_CONVERT_STATE* state, WAVEFORMATEX* out)
{
    *out = state->OutFormat;
    return 0;
}

// -1 when not set up. The stream stays open: it is the caller's.
int SoundConvert_Release(SOUND_CONVERT_STATE* state)
{
    if (!state->Initialized) return -1;
    if (state->ConvertBuffer != nullptr) Memory_Free(state->ConvertBuffer);
    state->ConvertBuffer = nullptr;
    const SOUND_CONVERT_OPS* ops = OpsOf(state);
    if (ops != nullptr) ops->Release(state);
    state->Initialized = 0;
    return 0;
}

int Theora_Initialize()
{
    return 0;
}

} // namespace Harvo

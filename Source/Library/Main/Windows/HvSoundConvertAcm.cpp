// The Audio Compression Manager back-end of the sound converter: compressed
// WAVE formats an installed codec turns into PCM, and MPEG audio whose frames
// it finds itself. The whole compressed data is held in memory; a second
// conversion stream decodes ahead to just before the recorded start sample,
// so that a loop back swaps streams instead of decoding from the beginning.
// An encoder's info frame is left out of the MPEG data, and the delay and
// padding its tag gives are cut from the decoded sound.
// Owns the msacm32.dll entry points; its record lives in the converter's
// back-end area.
// Calls: ../HvSoundConvertMpeg.
#include "HvWinAPI.h"
#include "../HvMemory.h"
#include "../HvSoundConvert.h"

#include <msacm.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace Harvo {

namespace {

// Compressed bytes one conversion takes at most, unless one block is larger.
constexpr uint32_t ACM_SLICE = 2048;
// The second stream stops this far before the start position.
constexpr int64_t ACM_SECOND_LEAD = 10240;
constexpr uint32_t MP3_FORMAT_FALLBACK = 32;

struct ACM_ENTRY_POINTS {
    HMODULE Module;
    decltype(&acmFormatSuggest) FormatSuggest;
    decltype(&acmStreamOpen) StreamOpen;
    decltype(&acmStreamClose) StreamClose;
    decltype(&acmMetrics) Metrics;
    decltype(&acmStreamPrepareHeader) PrepareHeader;
    decltype(&acmStreamConvert) StreamConvert;
    decltype(&acmStreamUnprepareHeader) UnprepareHeader;
    decltype(&acmStreamSize) StreamSize;
};

ACM_ENTRY_POINTS Acm;

struct ACM_RECORD {
    WAVEFORMATEX* SourceFormat;
    HACMSTREAM Main;
    HACMSTREAM Second;
    uint8_t* Compressed;
    int32_t CompressedSize;
    int64_t MainConsumed;
    // Samples of the sound the MP3 frame scan counted; -1 for a WAVE file.
    int64_t SampleCount;
    // Decoded samples in front of the sound: the encoder's delay and the decoder's.
    int64_t SkipSamples;
    // PCM bytes the main stream has made since it was (re)opened.
    int64_t MainProduced;
    int64_t SecondConsumed;
    int64_t SecondProduced;
    uint8_t* Scratch;
    // Compressed bytes of one conversion: the slice, or one block when a block is larger.
    uint32_t Slice;
};

static_assert(sizeof(ACM_RECORD) <= SOUND_CONVERT_AREA_BYTES, "the ACM record fits the back-end area");

ACM_RECORD* RecordOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<ACM_RECORD*>(state->BackendArea);
}

size_t Read(SOUND_CONVERT_STATE* state, void* buffer, size_t size)
{
    return state->Stream.Ops.Read(buffer, 1, size, state->Stream.Stream);
}

int Seek(SOUND_CONVERT_STATE* state, int64_t offset, int origin)
{
    return state->Stream.Ops.Seek(state->Stream.Stream, offset, origin);
}

int64_t Tell(SOUND_CONVERT_STATE* state)
{
    return state->Stream.Ops.Tell(state->Stream.Stream);
}

bool ReadU32(SOUND_CONVERT_STATE* state, uint32_t* value)
{
    uint8_t b[4];
    if (Read(state, b, 4) != 4) return false;
    *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ReadChunkHeader(SOUND_CONVERT_STATE* state, char id[4], uint32_t* size)
{
    return Read(state, id, 4) == 4 && ReadU32(state, size);
}

int OpenStream(ACM_RECORD* r, SOUND_CONVERT_STATE* state, HACMSTREAM* stream)
{
    *stream = nullptr;
    return Acm.StreamOpen(stream, nullptr, r->SourceFormat, &state->OutFormat, nullptr, 0, 0,
                          ACM_STREAMOPENF_NONREALTIME) == 0
               ? 0
               : -1;
}

void CloseStream(HACMSTREAM* stream)
{
    if (*stream != nullptr) Acm.StreamClose(*stream, 0);
    *stream = nullptr;
}

void ReleaseRecord(ACM_RECORD* r)
{
    CloseStream(&r->Main);
    CloseStream(&r->Second);
    if (r->Scratch != nullptr) Memory_Free(r->Scratch);
    if (r->SourceFormat != nullptr) Memory_Free(r->SourceFormat);
    if (r->Compressed != nullptr) Memory_Free(r->Compressed);
    memset(r, 0, sizeof(*r));
}

// One block-aligned conversion of up to one slice; the bytes taken and made, or -1 when it cannot run.
int Convert(HACMSTREAM stream, uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t room,
            uint32_t* used, uint32_t* made)
{
    ACMSTREAMHEADER header;
    memset(&header, 0, sizeof(header));
    header.cbStruct = sizeof(header);
    header.pbSrc = source;
    header.cbSrcLength = sourceLength;
    header.pbDst = destination;
    header.cbDstLength = room;
    if (Acm.PrepareHeader(stream, &header, 0) != 0) return -1;
    MMRESULT converted = Acm.StreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    *used = converted == 0 ? header.cbSrcLengthUsed : 0;
    *made = converted == 0 ? header.cbDstLengthUsed : 0;
    header.cbSrcLength = sourceLength;
    header.cbDstLength = room;
    Acm.UnprepareHeader(stream, &header, 0);
    return 0;
}

uint32_t SliceFrom(const ACM_RECORD* r, int64_t consumed)
{
    int64_t left = r->CompressedSize - consumed;
    return static_cast<uint32_t>(left < r->Slice ? left : r->Slice);
}

// The output format, the whole compressed data, both streams and the scratch
// buffer of one second (WAVE) or four thirds of a second (MP3) of output; -1
// when one of them fails. The data size must be what the file really holds.
int FinishSetup(SOUND_CONVERT_STATE* state, ACM_RECORD* r, bool mp3)
{
    memset(&state->OutFormat, 0, sizeof(state->OutFormat));
    state->OutFormat.wFormatTag = WAVE_FORMAT_PCM;
    if (Acm.FormatSuggest(nullptr, r->SourceFormat, &state->OutFormat, sizeof(WAVEFORMATEX),
                          ACM_FORMATSUGGESTF_WFORMATTAG) != 0 ||
        state->OutFormat.nBlockAlign == 0 || state->OutFormat.nAvgBytesPerSec == 0)
        return -1;
    if (state->DataSize <= 0 || state->DataSize > INT32_MAX) return -1;
    r->Compressed = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(state->DataSize), HV_HERE));
    if (r->Compressed == nullptr || Seek(state, state->DataStart, SEEK_SET) != 0) return -1;
    if (Read(state, r->Compressed, static_cast<size_t>(state->DataSize)) != static_cast<size_t>(state->DataSize))
        return -1;
    r->CompressedSize = static_cast<int32_t>(state->DataSize);
    if (Seek(state, state->DataStart, SEEK_SET) != 0) return -1;
    r->MainConsumed = 0;
    if (OpenStream(r, state, &r->Main) < 0 || OpenStream(r, state, &r->Second) < 0) return -1;
    uint32_t block = r->SourceFormat->nBlockAlign;
    r->Slice = block > ACM_SLICE ? block : ACM_SLICE;
    int64_t perSecond = state->OutFormat.nAvgBytesPerSec;
    state->ConvertBufferSize = mp3 ? perSecond * 4 / 3 : perSecond;
    // One slice of some codecs (GSM 6.10 gives 1.24 s for 2048 bytes) makes
    // more than that; the codec says how much, and refuses a smaller buffer.
    DWORD sliceOutput = 0;
    if (!mp3 && Acm.StreamSize(r->Main, r->Slice / block * block, &sliceOutput, ACM_STREAMSIZEF_SOURCE) == 0 &&
        sliceOutput > state->ConvertBufferSize)
        state->ConvertBufferSize = sliceOutput;
    r->Scratch = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(state->ConvertBufferSize), HV_HERE));
    if (r->Scratch == nullptr) return -1;
    state->Kind = SOUND_CONVERT_KIND_ACM;
    return 0;
}

// The file's length, the stream left at offset 0.
int64_t StreamLength(SOUND_CONVERT_STATE* state)
{
    Seek(state, 0, SEEK_END);
    int64_t length = Tell(state);
    Seek(state, 0, SEEK_SET);
    return length;
}

int Refuse(ACM_RECORD* r)
{
    ReleaseRecord(r);
    return -1;
}

int EndOfData(SOUND_CONVERT_STATE* state, ACM_RECORD* r)
{
    state->ValidBytes = 0;
    r->MainConsumed = r->CompressedSize;
    return -1;
}

// An encoder's info frame at firstAt: left out of the data, with its frame's
// samples, and the delay and padding its tag gives kept for the decode.
void TakeInfoFrame(SOUND_CONVERT_STATE* state, ACM_RECORD* r, int64_t* firstAt, MPEG_FRAME_INFO* first, int64_t audioEnd)
{
    uint8_t* frame = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(first->FrameLength), HV_HERE));
    if (frame == nullptr) return;
    MPEG_INFO_FRAME tag;
    bool isInfo = Seek(state, *firstAt, SEEK_SET) == 0 &&
                  SoundConvert_ReadMpegInfoFrame(frame, Read(state, frame, static_cast<size_t>(first->FrameLength)),
                                                 &tag) == 1;
    Memory_Free(frame);
    if (!isInfo) return;
    *firstAt += first->FrameLength;
    r->SampleCount -= first->SamplesPerFrame;
    uint8_t h[4];
    MPEG_FRAME_INFO next;
    if (*firstAt < audioEnd && Seek(state, *firstAt, SEEK_SET) == 0 && Read(state, h, 4) == 4 &&
        SoundConvert_ParseMpegFrameHeader(h, &next) == 0 && next.FrameLength != 0)
        *first = next;
    if (tag.EncoderDelay < 0) return;
    // The sound lies between the delays in front and the padding behind,
    // both seen through the decoder's own delay; a tag that leaves no sound is not believed.
    int64_t skip = static_cast<int64_t>(tag.EncoderDelay) + MPEG_DECODER_DELAY;
    int64_t end = r->SampleCount - tag.EncoderPadding + MPEG_DECODER_DELAY;
    if (end > r->SampleCount) end = r->SampleCount;
    if (end <= skip) return;
    r->SkipSamples = skip;
    r->SampleCount = end - skip;
}

} // namespace

int SoundConvert_LoadAcm()
{
    if (Acm.Module != nullptr) return 0;
    HMODULE module = LoadLibraryA("msacm32.dll");
    if (module == nullptr) return -1;
    auto get = [&](auto* slot, const char* name) {
        *slot = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return *slot != nullptr;
    };
    if (!get(&Acm.FormatSuggest, "acmFormatSuggest") || !get(&Acm.StreamOpen, "acmStreamOpen") ||
        !get(&Acm.StreamClose, "acmStreamClose") || !get(&Acm.Metrics, "acmMetrics") ||
        !get(&Acm.PrepareHeader, "acmStreamPrepareHeader") || !get(&Acm.StreamConvert, "acmStreamConvert") ||
        !get(&Acm.UnprepareHeader, "acmStreamUnprepareHeader") || !get(&Acm.StreamSize, "acmStreamSize")) {
        FreeLibrary(module);
        Acm = ACM_ENTRY_POINTS{};
        return -1;
    }
    Acm.Module = module;
    return 0;
}

int SoundConvert_UnloadAcm()
{
    if (Acm.Module != nullptr) FreeLibrary(Acm.Module);
    Acm = ACM_ENTRY_POINTS{};
    return 0;
}

int SoundConvert_AcmSetupWave(SOUND_CONVERT_STATE* state)
{
    if (Acm.Module == nullptr) return -1;
    ACM_RECORD* r = RecordOf(state);
    memset(r, 0, sizeof(*r));
    r->SampleCount = -1;
    int64_t fileSize = StreamLength(state);
    char id[4], form[4];
    uint32_t size = 0;
    if (!ReadChunkHeader(state, id, &size) || memcmp(id, "RIFF", 4) != 0 || Read(state, form, 4) != 4 ||
        memcmp(form, "WAVE", 4) != 0 || !ReadChunkHeader(state, id, &size))
        return -1;
    if (memcmp(id, "bext", 4) == 0 && (Seek(state, size, SEEK_CUR) != 0 || !ReadChunkHeader(state, id, &size)))
        return -1;
    // A short format record is read into a zeroed one of full size; no record is larger than 64 KB.
    if (memcmp(id, "fmt ", 4) != 0 || size > 0xFFFF) return -1;
    size_t formatBytes = size < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : size;
    r->SourceFormat = static_cast<WAVEFORMATEX*>(Memory_Alloc(formatBytes, HV_HERE));
    if (r->SourceFormat == nullptr) return -1;
    memset(r->SourceFormat, 0, formatBytes);
    if (Read(state, r->SourceFormat, size) != size) return Refuse(r);
    if (size & 1) Seek(state, 1, SEEK_CUR);
    WAVEFORMATEX* f = r->SourceFormat;
    if (f->wFormatTag == WAVE_FORMAT_PCM && size == 16) {
        f->wBitsPerSample = static_cast<WORD>(f->nChannels != 0 ? f->nBlockAlign / f->nChannels * 8 : 0);
        f->cbSize = 0;
    }
    if (f->nBlockAlign == 0) return Refuse(r);
    for (;;) {
        if (!ReadChunkHeader(state, id, &size)) return Refuse(r);
        if (memcmp(id, "data", 4) == 0) break;
        if (Seek(state, static_cast<int64_t>(size) + (size & 1), SEEK_CUR) != 0) return Refuse(r);
    }
    state->DataStart = Tell(state);
    state->DataSize = size;
    // A data chunk claiming more than the file holds is refused, not read past.
    if (state->DataStart < 0 || state->DataStart + state->DataSize > fileSize) return Refuse(r);
    return FinishSetup(state, r, false) == 0 ? 0 : Refuse(r);
}

int SoundConvert_AcmSetupMp3(SOUND_CONVERT_STATE* state)
{
    if (Acm.Module == nullptr) return -1;
    ACM_RECORD* r = RecordOf(state);
    memset(r, 0, sizeof(*r));
    int64_t fileSize = StreamLength(state);
    uint8_t head[10];
    int64_t tagSize = Read(state, head, 10) == 10 ? SoundConvert_Id3v2TagSize(head) : 0;
    int64_t limit = fileSize;
    if (fileSize > 128) {
        char tag[3];
        Seek(state, fileSize - 128, SEEK_SET);
        if (Read(state, tag, 3) == 3 && memcmp(tag, "TAG", 3) == 0) limit -= 128;
    }
    MPEG_FRAME_INFO first{};
    int64_t firstAt = -1, audioEnd = limit;
    int highest = 0;
    for (int pass = 0; pass < 2; pass++) {
        if (Seek(state, tagSize, SEEK_SET) != 0) return -1;
        r->SampleCount = 0;
        firstAt = -1;
        bool ended = false;
        for (;;) {
            uint8_t h[4];
            if (Read(state, h, 1) != 1) {
                ended = true;
                break;
            }
            if (h[0] != 0xFF) continue;
            if (Read(state, h + 1, 1) != 1) {
                ended = true;
                break;
            }
            if ((h[1] & 0xE0) != 0xE0) continue;
            int64_t at = Tell(state) - 2;
            MPEG_FRAME_INFO info;
            if (Read(state, h + 2, 2) != 2 || SoundConvert_ParseMpegFrameHeader(h, &info) != 0 || info.FrameLength == 0)
                return -1;
            if (firstAt < 0) {
                if (pass == 0 || info.SampleRate == highest) {
                    first = info;
                    firstAt = at;
                }
            } else if (pass == 1 && (info.Channels != first.Channels || info.SampleRate != first.SampleRate)) {
                return -1;
            }
            if (pass == 0 && info.SampleRate > highest) highest = info.SampleRate;
            r->SampleCount += info.SamplesPerFrame;
            int64_t end = at + info.FrameLength;
            if (end < limit) {
                Seek(state, end, SEEK_SET);
                continue;
            }
            audioEnd = end < limit ? end : limit;
            break;
        }
        if (ended) break;
    }
    if (firstAt < 0) return -1;
    uint8_t h[4];
    if (Seek(state, firstAt, SEEK_SET) != 0 || Read(state, h, 4) != 4 || SoundConvert_ParseMpegFrameHeader(h, &first) != 0)
        return -1;
    TakeInfoFrame(state, r, &firstAt, &first, audioEnd);
    DWORD formatBytes = MP3_FORMAT_FALLBACK;
    if (Acm.Metrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &formatBytes) != 0) formatBytes = MP3_FORMAT_FALLBACK;
    if (formatBytes < sizeof(MPEGLAYER3WAVEFORMAT)) formatBytes = sizeof(MPEGLAYER3WAVEFORMAT);
    MPEGLAYER3WAVEFORMAT* mp3 = static_cast<MPEGLAYER3WAVEFORMAT*>(Memory_Alloc(formatBytes, HV_HERE));
    if (mp3 == nullptr) return -1;
    memset(mp3, 0, formatBytes);
    mp3->wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3->wfx.nChannels = first.Channels;
    mp3->wfx.nSamplesPerSec = static_cast<DWORD>(first.SampleRate);
    mp3->wfx.nAvgBytesPerSec = static_cast<DWORD>(first.BitRate * 1000 / 8);
    mp3->wfx.nBlockAlign = 1;
    mp3->wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3->wID = MPEGLAYER3_ID_MPEG;
    mp3->fdwFlags = first.Padding;
    mp3->nBlockSize = static_cast<WORD>(first.FrameLength);
    mp3->nFramesPerBlock = 1;
    mp3->nCodecDelay = 700;
    r->SourceFormat = &mp3->wfx;
    state->DataStart = firstAt;
    state->DataSize = audioEnd - firstAt;
    return FinishSetup(state, r, true) == 0 ? 0 : Refuse(r);
}

int SoundConvert_AcmDecodeStep(SOUND_CONVERT_STATE* state)
{
    ACM_RECORD* r = RecordOf(state);
    int64_t start = state->StartPosition + r->SkipSamples * state->OutFormat.nBlockAlign;
    if (start != r->SecondProduced) {
        if (r->SecondProduced > start) {
            CloseStream(&r->Second);
            if (OpenStream(r, state, &r->Second) < 0) return -1;
            r->SecondConsumed = r->SecondProduced = 0;
        }
        if (r->SecondProduced < start - ACM_SECOND_LEAD && r->SecondConsumed < r->CompressedSize) {
            int64_t room = state->ConvertBufferSize;
            if (start - r->SecondProduced < room) room = start - r->SecondProduced;
            uint32_t used = 0, made = 0;
            if (Convert(r->Second, r->Compressed + r->SecondConsumed, SliceFrom(r, r->SecondConsumed), r->Scratch,
                        static_cast<uint32_t>(room), &used, &made) < 0)
                return -1;
            r->SecondProduced += made;
            r->SecondConsumed += used;
        }
    }
    // What the decoder makes before the sound's first sample is dropped, and
    // what it makes past the sound's last one.
    const int64_t block = state->OutFormat.nBlockAlign;
    const int64_t first = r->SkipSamples * block;
    const int64_t end = r->SampleCount >= 0 ? first + r->SampleCount * block : INT64_MAX;
    for (;;) {
        if (r->MainConsumed >= r->CompressedSize || r->MainProduced >= end) return EndOfData(state, r);
        uint32_t used = 0, made = 0;
        if (Convert(r->Main, r->Compressed + r->MainConsumed, SliceFrom(r, r->MainConsumed), state->ConvertBuffer,
                    static_cast<uint32_t>(state->ConvertBufferSize), &used, &made) < 0)
            return -1;
        r->MainConsumed += used;
        if (made == 0) return EndOfData(state, r);
        int64_t from = r->MainProduced, to = r->MainProduced + made;
        r->MainProduced = to;
        int64_t keepFrom = from < first ? first : from;
        int64_t keepTo = to < end ? to : end;
        if (keepTo <= keepFrom) continue;
        if (keepFrom > from) memmove(state->ConvertBuffer, state->ConvertBuffer + (keepFrom - from), static_cast<size_t>(keepTo - keepFrom));
        state->ValidBytes = keepTo - keepFrom;
        return 0;
    }
}

int SoundConvert_AcmSeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    ACM_RECORD* r = RecordOf(state);
    int64_t target = static_cast<int64_t>(sample * state->OutFormat.nBlockAlign);
    if (target >= state->Position && target <= state->Position + state->ValidBytes) {
        int64_t skip = target - state->Position;
        state->ReadOffset += skip;
        state->ValidBytes -= skip;
        state->Position = target;
        return 0;
    }
    if (target < state->Position) {
        // The streams count what the decoder makes, the delay in front included.
        int64_t skip = r->SkipSamples * state->OutFormat.nBlockAlign;
        if (target + skip >= r->SecondProduced) {
            HACMSTREAM former = r->Main;
            r->Main = r->Second;
            r->Second = former;
            r->MainConsumed = r->SecondConsumed;
            r->MainProduced = r->SecondProduced;
            state->Position = r->SecondProduced > skip ? r->SecondProduced - skip : 0;
            // A stream that fails to open again ends the data at the next decode step.
            CloseStream(&r->Second);
            OpenStream(r, state, &r->Second);
            r->SecondConsumed = r->SecondProduced = 0;
        } else {
            CloseStream(&r->Main);
            OpenStream(r, state, &r->Main);
            Seek(state, state->DataStart, SEEK_SET);
            r->MainConsumed = r->MainProduced = 0;
            state->Position = 0;
        }
        state->ValidBytes = state->ReadOffset = 0;
    }
    int step = 0;
    while (state->Position + state->ValidBytes < target) {
        state->Position += state->ValidBytes;
        state->ValidBytes = state->ReadOffset = 0;
        step = SoundConvert_AcmDecodeStep(state);
        if (step == -1) break;
    }
    if (step == -1) {
        state->ValidBytes = state->ReadOffset = 0;
        return 0;
    }
    int64_t skip = target - state->Position;
    state->ReadOffset += skip;
    state->ValidBytes -= skip;
    state->Position = target;
    return 0;
}

int64_t SoundConvert_AcmGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    ACM_RECORD* r = RecordOf(state);
    if (r->SampleCount != -1) return r->SampleCount * state->OutFormat.nBlockAlign;
    DWORD bytes = 0;
    if (Acm.StreamSize(r->Main, static_cast<DWORD>(r->CompressedSize), &bytes, ACM_STREAMSIZEF_SOURCE) != 0) return -1;
    return bytes;
}

void SoundConvert_AcmRelease(SOUND_CONVERT_STATE* state)
{
    ReleaseRecord(RecordOf(state));
}

// ---- Test access -------------------------------------------------------------------------------

void* SoundConvert_AcmStreams(SOUND_CONVERT_STATE* state, int second)
{
    ACM_RECORD* r = RecordOf(state);
    return second ? r->Second : r->Main;
}

extern const SOUND_CONVERT_OPS SoundConvertAcmOps = {SoundConvert_AcmSetupWave, SoundConvert_AcmDecodeStep,
                                                     SoundConvert_AcmSeek, SoundConvert_AcmGetTotalBytes, nullptr,
                                                     SoundConvert_AcmRelease};

} // namespace Harvo

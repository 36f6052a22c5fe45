// Sound capture: with capture mixing on, the application advances time itself
// in passes of a number of frames; each pass mixes the playing buffers into
// 16-bit stereo at 44100 Hz and appends it to a WAVE file whose header is
// completed when the sound system ends. Owns the capture fields of SoundState.
// Calls: HvFile, HvHandle, Windows/HvThreadWin; reads the records of HvSound.
#include "HvSound.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr uint32_t CAPTURE_HEADER_BYTES = 46;
constexpr uint32_t CAPTURE_RATE = 44100;
// Frames the RIFF sizes can describe: 4 x frames + 38 must fit 32 bits.
constexpr uint64_t CAPTURE_MAX_FRAMES = (0xFFFFFFFFull - 38) / 4;

void PutLe32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}

void PutLe16(uint8_t* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

void BuildHeader(uint8_t* h, uint64_t frames)
{
    memcpy(h, "RIFF", 4);
    PutLe32(h + 4, static_cast<uint32_t>(4 * frames + 38));
    memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 18);
    PutLe16(h + 20, WAVE_FORMAT_PCM);
    PutLe16(h + 22, 2);
    PutLe32(h + 24, CAPTURE_RATE);
    PutLe32(h + 28, CAPTURE_RATE * 4);
    PutLe16(h + 32, 4);
    PutLe16(h + 34, 16);
    PutLe16(h + 36, 0);
    memcpy(h + 38, "data", 4);
    PutLe32(h + 42, static_cast<uint32_t>(4 * frames));
}

bool IsCaptureMixable(const WAVEFORMATEX& f)
{
    return (f.nSamplesPerSec == 44100 || f.nSamplesPerSec == 22050) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && (f.nChannels == 1 || f.nChannels == 2);
}

struct CAPTURE_FRAME {
    int Left, Right;
};

CAPTURE_FRAME FrameAt(const SOUND_BUFFER_RECORD* b, int index)
{
    const uint8_t* data = static_cast<const uint8_t*>(b->WaveData->Data);
    const uint8_t* p = data + static_cast<size_t>(index) * b->Format.nBlockAlign;
    CAPTURE_FRAME f;
    if (b->Format.wBitsPerSample == 8) {
        f.Left = SoundState.Pcm8To16Table[p[0]];
        f.Right = b->Format.nChannels == 2 ? SoundState.Pcm8To16Table[p[1]] : f.Left;
    } else {
        f.Left = static_cast<int16_t>(p[0] | p[1] << 8);
        f.Right = b->Format.nChannels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) : f.Left;
    }
    return f;
}

int16_t Saturate(int v)
{
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Adds one frame into the block with the buffer's linear gains.
void AddFrame(int16_t* out, CAPTURE_FRAME f, float leftGain, float rightGain, bool gains)
{
    if (gains) {
        f.Left = static_cast<int>(static_cast<float>(f.Left) * leftGain);
        f.Right = static_cast<int>(static_cast<float>(f.Right) * rightGain);
    }
    out[0] = Saturate(out[0] + f.Left);
    out[1] = Saturate(out[1] + f.Right);
}

// Mixes from PlayPosition; a 22050 Hz buffer gives each frame and the
// midpoint towards the next one. Stops at the end of a buffer that does not loop.
void MixFrames(const SOUND_BUFFER_RECORD* b, uint32_t frames, int16_t* block)
{
    float leftGain = b->VolumeFactor, rightGain = b->VolumeFactor;
    if (b->PanFactor > 0) leftGain *= 1.0f - b->PanFactor;
    if (b->PanFactor < 0) rightGain *= 1.0f + b->PanFactor;
    bool gains = b->VolumeFactor != 1.0f || b->PanFactor != 0.0f;
    bool half = b->Format.nSamplesPerSec == 22050;
    int source = b->PlayPosition;
    bool midpoint = half && (source & 1) != 0;
    for (uint32_t i = 0; i < frames && source < b->SampleCount; i++) {
        CAPTURE_FRAME cur = FrameAt(b, source);
        bool last = source + 1 >= b->SampleCount;
        if (!midpoint) {
            AddFrame(block + 2 * i, cur, leftGain, rightGain, gains);
            midpoint = half;
            if (!half) source = !last ? source + 1 : b->Loop ? 0 : b->SampleCount;
            continue;
        }
        if (last && !b->Loop) return;
        CAPTURE_FRAME next = FrameAt(b, last ? 0 : source + 1);
        CAPTURE_FRAME mid{cur.Left + (next.Left - cur.Left) / 2, cur.Right + (next.Right - cur.Right) / 2};
        AddFrame(block + 2 * i, mid, leftGain, rightGain, gains);
        midpoint = false;
        source = last ? 0 : source + 1;
    }
}

// The buffer moves on by the pass (half of it at 22050 Hz), wrapping a loop
// within its length; a buffer that does not loop stops at its end.
void Advance(SOUND_BUFFER_RECORD* b, uint32_t frames)
{
    uint64_t step = b->Format.nSamplesPerSec == 22050 ? frames / 2 : frames;
    uint64_t count = static_cast<uint64_t>(b->SampleCount);
    uint64_t reached = static_cast<uint64_t>(b->PlayPosition) + step;
    if (reached < count) {
        b->PlayPosition = static_cast<int>(reached);
    } else if (b->Loop && count > 0) {
        b->PlayPosition = static_cast<int>(reached % count);
    } else {
        b->PlayPosition = b->SampleCount;
        Thread_EnterLock(&SoundState.SelfMixing.Lock, HV_HERE);
        b->Playing = 0;
        if (b->InMixList) Handle_PointerListRemove(&b->MixListNode);
        b->InMixList = 0;
        Thread_LeaveLock(&SoundState.SelfMixing.Lock);
    }
    b->MixPosition = b->PlayPosition;
}

void MixHandle(SOUND_HANDLE_RECORD* r, uint32_t frames, int16_t* block)
{
    int slots = r->Kind == SOUND_KIND_NORMAL ? SOUND_BUFFER_MAX : 1;
    for (int i = 0; i < slots; i++) {
        SOUND_BUFFER_RECORD* b = &r->Buffers[i];
        if (b->Valid && b->Playing) SoundBuffer_MixIntoCapture(b, frames, block);
    }
}

} // namespace

// Mixes one buffer into the block (or only advances it without a block); 0, or -1 for an invalid buffer.
int SoundBuffer_MixIntoCapture(SOUND_BUFFER_RECORD* b, uint32_t frames, int16_t* block)
{
    if (!b->Valid) return -1;
    if (!SoundState.SelfMixing.CaptureMode) return 0;
    if (block != nullptr && b->WaveData != nullptr && IsCaptureMixable(b->Format)) MixFrames(b, frames, block);
    Advance(b, frames);
    return 0;
}

// 0, or -1 unless capture mixing is on and no capture runs.
int BeginSoundCapture(const wchar_t* path)
{
    SOUND_MODULE_STATE& s = SoundState;
    if (!s.SelfMixing.CaptureMode || s.CaptureOn || path == nullptr) return -1;
    HANDLE file = File_CreateWriteFile(path);
    if (file == nullptr) {
        Log_AddFormatW(L"サウンドキャプチャ保存用のファイルが開けませんでした。");
        return -1;
    }
    uint8_t zeros[CAPTURE_HEADER_BYTES] = {};
    File_WriteData(file, zeros, sizeof(zeros), nullptr);
    s.CaptureFile = file;
    s.CaptureFrames = 0;
    s.CaptureOn = 1;
    return 0;
}

// Advances every playing buffer by the frames and, while a capture runs,
// appends their mix; the file stops growing where the RIFF sizes end.
int ProcessSoundCapture(int frames)
{
    SOUND_MODULE_STATE& s = SoundState;
    if (!s.SelfMixing.CaptureMode || frames < 0) return -1;
    HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_SOUND];
    if (!type.Registered) return 0;
    uint32_t n = static_cast<uint32_t>(frames);
    Thread_EnterLock(&type.Lock, HV_HERE);
    int16_t* block = s.CaptureOn ? static_cast<int16_t*>(Memory_AllocZero(static_cast<size_t>(n) * 4 + 4, HV_HERE))
                                 : nullptr;
    for (int i = type.LowestUsed; type.Count > 0 && i <= type.HighestUsed; i++) {
        if (type.Slots[i] != nullptr) MixHandle(reinterpret_cast<SOUND_HANDLE_RECORD*>(type.Slots[i]), n, block);
    }
    if (block != nullptr) {
        uint64_t room = CAPTURE_MAX_FRAMES - s.CaptureFrames;
        uint64_t kept = n < room ? n : room;
        if (kept > 0) File_WriteData(s.CaptureFile, block, kept * 4, nullptr);
        s.CaptureFrames += kept;
        Memory_Free(block);
    }
    Thread_LeaveLock(&type.Lock);
    return 0;
}

// Completes the header with the frames written and closes the file; -1 when no capture runs.
int Sound_EndSoundCapture()
{
    SOUND_MODULE_STATE& s = SoundState;
    if (!s.CaptureOn) return -1;
    uint8_t header[CAPTURE_HEADER_BYTES];
    BuildHeader(header, s.CaptureFrames);
    File_SeekWriteFile(s.CaptureFile, 0, 0);
    File_WriteData(s.CaptureFile, header, sizeof(header), nullptr);
    File_CloseWriteFile(s.CaptureFile);
    s.CaptureFile = nullptr;
    s.CaptureOn = 0;
    return 0;
}

} // namespace Harvo

// Sound handle queries: the playing state, frequency, pan, volumes on the
// level and 0..256 scales, play positions, lengths and loop points. Values
// come from the buffer a handle last played, or for stream handles from the
// buffer carrying the stream (HvSoundStream.cpp finds it).
// Calls: HvSound, HvSoundBuffer, HvSoundStream, Windows/HvSoundWin,
// Windows/HvThreadWin; reads the records of HvHandle.
#include "HvSound.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

// 0..256 scale: 10^(level / F / 100) in single precision, then scaled in double.
int LevelTo256(int level)
{
    float factor = SoundState.VolumeCurve ? 10.0f : 50.0f;
    float power = Math_Pow(10.0f, static_cast<float>(level) / factor / 100.0f);
    return static_cast<int>(static_cast<double>(power) / 0.9999999999 * 256.0);
}

// The buffer a query reads, or null (bad handle, or a shared stream buffer another handle plays).
SOUND_BUFFER_RECORD* ActiveBuffer(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return nullptr;
    if (r->Kind != SOUND_KIND_STREAM) return &r->Buffers[r->CurrentBuffer];
    SOUND_BUFFER_RECORD* buffer = nullptr;
    if (Sound_GetActiveBuffer(handle, r, &buffer, 0) != 0) return nullptr;
    return buffer;
}

int ChannelLevel(int channel, int handle, int* level)
{
    SOUND_BUFFER_RECORD* b = ActiveBuffer(handle);
    if (b == nullptr) return -1;
    return SoundBuffer_GetChannelVolume(b, channel, level);
}

} // namespace

// 1 while a buffer plays (a paused buffer counts as it was before the pause);
// a buffer whose state cannot be read counts as playing.
int IsSoundHandlePlaying(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_IsStreamPlaying(handle);
    for (int i = 0; i < r->BufferCount; i++) {
        int playing = r->Suspended[i] ? r->WasPlaying[i] : SoundBuffer_IsPlaying(&r->Buffers[i]);
        if (playing != 0) return 1;
    }
    return 0;
}

// Hz: the set frequency, or the format's own rate.
int GetSoundHandleFrequency(int handle)
{
    SOUND_BUFFER_RECORD* b = ActiveBuffer(handle);
    int hz = 0;
    if (b == nullptr || SoundBuffer_GetFrequency(b, &hz) != 0) return -1;
    return hz;
}

// -10000..10000.
int GetSoundHandlePan(int handle)
{
    SOUND_BUFFER_RECORD* b = ActiveBuffer(handle);
    int pan = 0;
    if (b == nullptr || SoundBuffer_GetPan(b, &pan) != 0) return -1;
    return pan;
}

// 0..256 (256 = full).
int GetSoundHandleChannelVolume(int channel, int handle)
{
    int level = 0;
    if (ChannelLevel(channel, handle, &level) != 0) return -1;
    return LevelTo256(level);
}

// 0..10000 (10000 = full).
int GetSoundHandleChannelVolumeLevel(int channel, int handle)
{
    int level = 0;
    if (ChannelLevel(channel, handle, &level) != 0) return -1;
    return level + 10000;
}

int GetSoundHandleVolume(int handle)
{
    return GetSoundHandleChannelVolume(0, handle);
}

int GetSoundHandleVolumeLevel(int handle)
{
    return GetSoundHandleChannelVolumeLevel(0, handle);
}

// Bytes from the start.
int64_t GetSoundHandlePlayPosition(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_GetStreamPlayPosition(handle);
    uint32_t play = 0;
    if (SoundBuffer_GetPlayPosition(&r->Buffers[r->CurrentBuffer], &play, nullptr) != 0) return -1;
    return play;
}

int64_t GetSoundHandlePlayPositionSamples(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    int64_t bytes = GetSoundHandlePlayPosition(handle);
    if (bytes < 0 || r->Format.nBlockAlign == 0) return -1;
    return bytes / r->Format.nBlockAlign;
}

int64_t GetSoundHandlePlayPositionMs(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_GetStreamPlayPositionMs(handle);
    int64_t samples = GetSoundHandlePlayPositionSamples(handle);
    if (samples < 0) return -1;
    return static_cast<int64_t>(Sound_SamplesToMs(r->Format.nSamplesPerSec, static_cast<uint64_t>(samples)));
}

// Samples: the whole data of a normal handle, every part of a stream; -1 without output.
int64_t Sound_GetTotalSamples(int handle, int noWait)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_NORMAL) return r->Format.nBlockAlign ? r->PcmSize / r->Format.nBlockAlign : -1;
    if (r->Kind == SOUND_KIND_STREAM) return r->TotalSamples;
    return -1;
}

int64_t GetSoundHandleTotalSamples(int handle)
{
    return Sound_GetTotalSamples(handle, 0);
}

int64_t GetSoundHandleTotalTimeMs(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    int64_t samples = GetSoundHandleTotalSamples(handle);
    if (samples < 0) return -1;
    return static_cast<int64_t>(Sound_SamplesToMs(r->Format.nSamplesPerSec, static_cast<uint64_t>(samples)));
}

// The first part's loop area; a normal handle that never had one reports (0, 0).
int GetSoundHandleLoopSamples(int64_t* start, int64_t* end, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    bool stream = r->Kind == SOUND_KIND_STREAM;
    if (start != nullptr) *start = stream ? r->Parts[0].LoopStartSample : 0;
    if (end != nullptr) *end = stream ? r->Parts[0].LoopEndSample : 0;
    return 0;
}

// The loop area in ms; a loop end of -1 (the end of the data) stays -1.
int GetSoundHandleLoopMs(int64_t* start, int64_t* end, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    int64_t startSample = 0, endSample = 0;
    if (r == nullptr || GetSoundHandleLoopSamples(&startSample, &endSample, handle) != 0) return -1;
    uint64_t rate = r->Format.nSamplesPerSec;
    if (start != nullptr) *start = static_cast<int64_t>(Sound_SamplesToMs(rate, static_cast<uint64_t>(startSample)));
    if (end != nullptr)
        *end = endSample == -1 ? -1 : static_cast<int64_t>(Sound_SamplesToMs(rate, static_cast<uint64_t>(endSample)));
    return 0;
}

// ---- Streams -----------------------------------------------------------------------------------

// A stream whose shared ring another handle plays counts as stopped.
int Sound_IsStreamPlaying(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    SOUND_BUFFER_RECORD* b = nullptr;
    if (Sound_GetActiveBuffer(handle, r, &b, 0) != 0) return 0;
    if (r->Suspended[0]) return r->WasPlaying[0] != 0;
    return SoundBuffer_IsPlaying(b) != 0;
}

int64_t Sound_GetStreamPlayPosition(int handle)
{
    if (!SoundState.Started || !Sound_Platform_IsOutputReady()) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    int64_t position = -1;
    if (r != nullptr) {
        Sound_UpdateStreamPlayPosition(handle, -1, 0);
        position = r->PlayedBytePos;
    }
    Thread_LeaveLock(lock);
    return position;
}

// Limited to the whole length.
int64_t Sound_GetStreamPlayPositionMs(int handle)
{
    int64_t bytes = Sound_GetStreamPlayPosition(handle);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (bytes < 0 || r == nullptr) return -1;
    uint64_t ms = Sound_SamplesToMs(r->Format.nSamplesPerSec, static_cast<uint64_t>(bytes / r->Format.nBlockAlign));
    int64_t total = GetSoundHandleTotalTimeMs(handle);
    return static_cast<int64_t>(ms) > total ? total : static_cast<int64_t>(ms);
}

} // namespace Harvo

// Sound handle settings: volumes on the 0..255 and level scales, pans, the
// frequency, the next-play values, play positions, loop points, automatic
// deletion, and the create-time settings every later load copies. Immediate
// setters change every buffer of the handle and keep the value as the base
// for later plays; next-play setters keep a value only the next play uses.
// Calls: HvHandle, HvSound, HvSoundBuffer, HvSoundConvert, HvSoundPlay,
// HvSoundQuery, HvSoundStream, Windows/HvSoundWin, Windows/HvThreadWin.
#include "HvSound.h"
#include "HvLog.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

constexpr int SILENT = -10000;
constexpr int PAN_FULL = 10000;

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

double CurveFactor()
{
    return SoundState.VolumeCurve ? 10.0 : 50.0;
}

// trunc(log10(ratio) x F x 100) in double precision, raised to silence.
int LogLevel(double ratio)
{
    double level = Math_Log10D(ratio) * CurveFactor() * 100.0;
    return level < SILENT ? SILENT : static_cast<int>(level);
}

int LevelFromLevelScale(int volume)
{
    return volume - 10000 < SILENT ? SILENT : volume - 10000;
}

bool ValidChannel(int channel)
{
    return channel >= 0 && channel < SOUND_CHANNEL_VOLUMES;
}

// Every buffer gets the call; the buffers' answers are not looked at.
template <typename CALL>
void ForEachBuffer(SOUND_HANDLE_RECORD* r, CALL call)
{
    for (int i = 0; i < r->BufferCount; i++) call(&r->Buffers[i]);
}

int SetAllChannels(int level, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    ForEachBuffer(r, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_ChangeVolumeAllChannels(b, level); });
    for (int& v : r->ChannelVolume) v = level;
    return 0;
}

// The first buffer that refuses stops the change before the base value is kept.
int SetOneChannel(int channel, int level, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr || !ValidChannel(channel)) return -1;
    for (int i = 0; i < r->BufferCount; i++) {
        if (SoundBuffer_ChangeChannelVolume(&r->Buffers[i], channel, level) != 0) return -1;
    }
    r->ChannelVolume[channel] = level;
    return 0;
}

int SetPanInternal(int pan, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    ForEachBuffer(r, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_ChangePan(b, pan); });
    r->Pan = pan;
    return 0;
}

template <typename STORE>
int StoreNextPlay(int handle, STORE store)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    store(r);
    return 0;
}

int NextPlayAllChannels(int level, int handle)
{
    return StoreNextPlay(handle, [&](SOUND_HANDLE_RECORD* r) {
        for (int i = 0; i < SOUND_CHANNEL_VOLUMES; i++) {
            r->NextPlayChannelVolume[i] = level;
            r->NextPlaySet[i] = 1;
        }
    });
}

int NextPlayOneChannel(int channel, int level, int handle)
{
    if (!ValidChannel(channel)) return -1;
    return StoreNextPlay(handle, [&](SOUND_HANDLE_RECORD* r) {
        r->NextPlayChannelVolume[channel] = level;
        r->NextPlaySet[channel] = 1;
    });
}

int NextPlayPanInternal(int pan, int handle)
{
    return StoreNextPlay(handle, [&](SOUND_HANDLE_RECORD* r) {
        r->NextPlayPan = pan;
        r->NextPlaySet[SOUND_NEXT_PAN] = 1;
    });
}

void SetCreateArea(int64_t start, int64_t end, int64_t* areaStart, int64_t* areaEnd, int64_t* otherStart,
                   int64_t* otherEnd)
{
    bool valid = start < end;
    *areaStart = valid ? start : 0;
    *areaEnd = valid ? end : 0;
    *otherStart = *otherEnd = 0;
}

void GetCreateArea(int64_t start, int64_t end, int64_t* outStart, int64_t* outEnd)
{
    if (outStart != nullptr) *outStart = start;
    if (outEnd != nullptr) *outEnd = end;
}

} // namespace

int Sound_VolumeFrom255(int volume)
{
    return volume <= 0 ? SILENT : LogLevel(static_cast<double>(volume) / 255.0);
}

int Sound_PanFrom255(int pan)
{
    pan = Clamp(pan, -255, 255);
    if (pan == 0) return 0;
    if (pan == -255) return SILENT;
    if (pan == 255) return PAN_FULL;
    if (pan < 0) return LogLevel(static_cast<double>(pan + 255) / 255.0);
    int level = -LogLevel(static_cast<double>(255 - pan) / 255.0);
    return level > PAN_FULL ? PAN_FULL : level;
}

// ---- Immediate setters ----------------------------------------------------------------------

int SetSoundHandleVolume(int volume, int handle)
{
    return SetAllChannels(Sound_VolumeFrom255(volume), handle);
}

// Volume 0..10000 (10000 = full), applied to every buffer and kept for later plays.
int SetSoundHandleVolumeLevel(int volume, int handle)
{
    return SetAllChannels(LevelFromLevelScale(volume), handle);
}

int SetSoundHandleChannelVolume(int channel, int volume, int handle)
{
    return SetOneChannel(channel, Sound_VolumeFrom255(volume), handle);
}

int SetSoundHandleChannelVolumeLevel(int channel, int volume, int handle)
{
    return SetOneChannel(channel, LevelFromLevelScale(volume), handle);
}

int SetSoundHandlePan(int pan, int handle)
{
    return SetPanInternal(Sound_PanFrom255(pan), handle);
}

int SetSoundHandlePanLevel(int pan, int handle)
{
    return SetPanInternal(Clamp(pan, -PAN_FULL, PAN_FULL), handle);
}

// Hz; -1 plays at the buffer's own rate.
int SetSoundHandleFrequency(int frequency, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (frequency == -1) frequency = 0;
    ForEachBuffer(r, [&](SOUND_BUFFER_RECORD* b) { SoundBuffer_ChangeFrequency(b, frequency); });
    r->Frequency = frequency;
    return 0;
}

int ResetSoundHandleFrequency(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    return SetSoundHandleFrequency(static_cast<int>(r->Format.nSamplesPerSec), handle);
}

// ---- Next-play setters ------------------------------------------------------------------------

int SetNextPlaySoundHandleVolume(int volume, int handle)
{
    return NextPlayAllChannels(Sound_VolumeFrom255(Clamp(volume, 0, 255)), handle);
}

int SetNextPlaySoundHandleVolumeLevel(int volume, int handle)
{
    return NextPlayAllChannels(Clamp(volume - 10000, SILENT, 0), handle);
}

int SetNextPlaySoundHandleChannelVolume(int channel, int volume, int handle)
{
    return NextPlayOneChannel(channel, Sound_VolumeFrom255(Clamp(volume, 0, 255)), handle);
}

int SetNextPlaySoundHandleChannelVolumeLevel(int channel, int volume, int handle)
{
    return NextPlayOneChannel(channel, Clamp(volume - 10000, SILENT, 0), handle);
}

int SetNextPlaySoundHandlePan(int pan, int handle)
{
    return NextPlayPanInternal(Sound_PanFrom255(pan), handle);
}

int SetNextPlaySoundHandlePanLevel(int pan, int handle)
{
    return NextPlayPanInternal(Clamp(pan, -PAN_FULL, PAN_FULL), handle);
}

int SetNextPlaySoundHandleFrequency(int frequency, int handle)
{
    return StoreNextPlay(handle, [&](SOUND_HANDLE_RECORD* r) {
        r->NextPlayFrequency = frequency == -1 ? 0 : frequency;
        r->NextPlaySet[SOUND_NEXT_FREQUENCY] = 1;
    });
}

// ---- Play position ------------------------------------------------------------------------------

namespace {

// The byte offset of a frame count; false past 64 bits, where it would wrap round to one inside the
// sound. A handle still without data has no frame size: every count is its byte 0.
bool FramesToBytes(const SOUND_HANDLE_RECORD* r, uint64_t frames, uint64_t* bytes)
{
    uint64_t align = r->Format.nBlockAlign;
    if (align != 0 && frames > UINT64_MAX / align) return false;
    *bytes = frames * align;
    return true;
}

bool MsToBytes(const SOUND_HANDLE_RECORD* r, int64_t milliseconds, uint64_t* bytes)
{
    if (milliseconds < 0) return false;
    return FramesToBytes(r, Sound_MsToSamples(r->Format.nSamplesPerSec, static_cast<uint64_t>(milliseconds)), bytes);
}

} // namespace

// Bytes from the start; a position at or past the end gives -1.
int SetSoundHandlePlayPosition(uint64_t bytes, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_SetStreamPlayPosition(bytes, handle);
    if (bytes > UINT32_MAX) return -1;
    return SoundBuffer_SetPlayPosition(&r->Buffers[r->CurrentBuffer], static_cast<uint32_t>(bytes));
}

int SetSoundHandlePlayPositionSamples(int64_t samples, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    uint64_t bytes = 0;
    if (r == nullptr || samples < 0 || !FramesToBytes(r, static_cast<uint64_t>(samples), &bytes)) return -1;
    return SetSoundHandlePlayPosition(bytes, handle);
}

int SetSoundHandlePlayPositionMs(int64_t milliseconds, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_SetStreamPlayPositionMs(milliseconds, handle);
    uint64_t bytes = 0;
    if (!MsToBytes(r, milliseconds, &bytes)) return -1;
    return SetSoundHandlePlayPosition(bytes, handle);
}

int Sound_SetStreamPlayPosition(uint64_t bytes, int handle)
{
    return Sound_SetStreamPlayPositionCore(bytes, handle, 0);
}

int Sound_SetStreamPlayPositionMs(int64_t milliseconds, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    uint64_t bytes = 0;
    if (r == nullptr || !MsToBytes(r, milliseconds, &bytes)) return -1;
    return Sound_SetStreamPlayPosition(bytes, handle);
}

// A stream restarts its decoding at the position (aligned to whole frames) and
// plays on from there when it played; -1 past the end or with two or more parts.
int Sound_SetStreamPlayPositionCore(uint64_t bytes, int handle, int noWait)
{
    bool playing = Sound_IsStreamPlaying(handle) == 1;
    Sound_StopStreamSound(handle, 0);
    if (!SoundState.Started || !Sound_Platform_IsOutputReady()) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    int result = -1;
    // A refused position resumes the stream as it played, looping included; a waiting play resumes
    // in the background, so that no second wait stalls the caller.
    int playType = SOUND_PLAY_BACKGROUND;
    if (r != nullptr && r->PlayType != SOUND_PLAY_WAIT) playType = r->PlayType;
    if (r != nullptr && r->Kind == SOUND_KIND_STREAM && r->PartCount < 2 &&
        static_cast<uint64_t>(r->TotalSamples) >= bytes / r->Format.nBlockAlign) {
        r->CurrentPart = 0;
        r->PartLoopCounter = 0;
        r->LoopSeamPending = 0;
        r->PlayedBytePos = r->PartBytePos = static_cast<int64_t>(bytes - bytes % r->Format.nBlockAlign);
        r->StreamPrepared = 0;
        result = 0;
    }
    Thread_LeaveLock(lock);
    if (playing) PlaySoundHandle(handle, playType, 0);
    return result;
}

// ---- Loop points --------------------------------------------------------------------------------

namespace {

constexpr int64_t NO_LOOP_POINT = -1;

// The stream record for a loop point: within the length, a normal handle
// first made a stream; null when refused.
SOUND_HANDLE_RECORD* LoopPointRecord(int64_t sample, int handle, int noWait)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    if (r == nullptr) return nullptr;
    int64_t total = Sound_GetTotalSamples(handle, noWait);
    if (sample != NO_LOOP_POINT && (sample < 0 || sample >= total)) return nullptr;
    if (r->Kind != SOUND_KIND_STREAM) {
        if (noWait || Sound_ConvertToStreamHandle(handle) < 0) return nullptr;
        r = Sound_GetHandleRecord(handle, noWait);
    }
    return r;
}

// Loop points take the first part of a single-part handle: true when it has more, after logging.
bool ManyParts(const SOUND_HANDLE_RECORD* r, const wchar_t* message)
{
    if (r->PartCount < 2) return false;
    Log_AddTextW(message);
    return true;
}

int64_t MsToSample(int64_t milliseconds, int handle, int noWait)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    if (r == nullptr) return -2;
    if (milliseconds == NO_LOOP_POINT) return NO_LOOP_POINT;
    if (milliseconds < 0) return -2;
    uint64_t sample = Sound_MsToSamples(r->Format.nSamplesPerSec, static_cast<uint64_t>(milliseconds));
    return sample > INT64_MAX ? INT64_MAX : static_cast<int64_t>(sample);
}

} // namespace

// The sample the endless loop returns to; -1 turns the loop off.
int Sound_SetLoopStartSample(int64_t sample, int handle, int noWait)
{
    if (!SoundState.Started || !Sound_Platform_IsOutputReady()) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    int result = -1;
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    if (r != nullptr && sample == NO_LOOP_POINT) {
        r->Parts[0].LoopStartSample = 0;
        r->Parts[0].LoopCount = 0;
        result = 0;
    } else if (r != nullptr) {
        r = LoopPointRecord(sample, handle, noWait);
        if (r != nullptr &&
            !ManyParts(r, L"二つ以上の音声ファイルから作成されたサウンドハンドルにループポイントを指定する事は出来ません\n")) {
            r->Parts[0].LoopStartSample = sample;
            SoundConvert_SetStartSample(&r->Parts[0].Converter, static_cast<uint64_t>(sample));
            r->Parts[0].LoopCount = -1;
            result = 0;
        }
    }
    Thread_LeaveLock(lock);
    return result;
}

// The sample at which the loop turns back; -1 is the end of the data.
int Sound_SetLoopEndSample(int64_t sample, int handle, int noWait)
{
    if (!SoundState.Started || !Sound_Platform_IsOutputReady()) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    int result = -1;
    SOUND_HANDLE_RECORD* r = LoopPointRecord(sample, handle, noWait);
    // The end of the data as loop end suits a handle of any number of parts.
    if (r != nullptr && sample == NO_LOOP_POINT) {
        r->Parts[0].LoopEndSample = NO_LOOP_POINT;
        result = 0;
    } else if (r != nullptr &&
               !ManyParts(r, L"二つ以上の音声ファイルから作成されたサウンドハンドルにループ開始位置を指定する事は出来ません\n")) {
        r->Parts[0].LoopEndSample = sample;
        result = 0;
        if (r->CurrentPart == 0 && r->PartBytePos / r->Format.nBlockAlign > sample) {
            // The decoder already passed the new end: decoding restarts where the ear is.
            Sound_UpdateStreamPlayPosition(handle, -1, noWait);
            Sound_SetStreamPlayPositionCore(static_cast<uint64_t>(r->PlayedBytePos), handle, noWait);
        }
    }
    Thread_LeaveLock(lock);
    return result;
}

// An area whose end lies past the data is refused before its start changes the handle.
int Sound_SetLoopAreaSamples(int64_t start, int64_t end, int handle, int noWait)
{
    if (start >= end || end >= Sound_GetTotalSamples(handle, noWait)) return -1;
    if (Sound_SetLoopStartSample(start, handle, noWait) < 0) return -1;
    return Sound_SetLoopEndSample(end, handle, noWait);
}

int Sound_SetLoopStartMs(int64_t milliseconds, int handle, int noWait)
{
    int64_t sample = MsToSample(milliseconds, handle, noWait);
    return sample == -2 ? -1 : Sound_SetLoopStartSample(sample, handle, noWait);
}

int Sound_SetLoopEndMs(int64_t milliseconds, int handle, int noWait)
{
    int64_t sample = MsToSample(milliseconds, handle, noWait);
    return sample == -2 ? -1 : Sound_SetLoopEndSample(sample, handle, noWait);
}

int Sound_SetLoopAreaMs(int64_t start, int64_t end, int handle, int noWait)
{
    if (start >= end || MsToSample(end, handle, noWait) >= Sound_GetTotalSamples(handle, noWait)) return -1;
    if (Sound_SetLoopStartMs(start, handle, noWait) < 0) return -1;
    return Sound_SetLoopEndMs(end, handle, noWait);
}

int SetSoundHandleLoopStartSamples(int64_t sample, int handle)
{
    return Sound_SetLoopStartSample(sample, handle, 0);
}

int SetSoundHandleLoopStartMs(int64_t milliseconds, int handle)
{
    return Sound_SetLoopStartMs(milliseconds, handle, 0);
}

int SetSoundHandleLoopStartTime(int64_t milliseconds, int handle)
{
    return Sound_SetLoopStartMs(milliseconds, handle, 0);
}

int SetSoundHandleLoopEndSamples(int64_t sample, int handle)
{
    return Sound_SetLoopEndSample(sample, handle, 0);
}

int SetSoundHandleLoopEndMs(int64_t milliseconds, int handle)
{
    return Sound_SetLoopEndMs(milliseconds, handle, 0);
}

int SetSoundHandleLoopAreaSamples(int64_t start, int64_t end, int handle)
{
    return Sound_SetLoopAreaSamples(start, end, handle, 0);
}

int SetSoundHandleLoopAreaMs(int64_t start, int64_t end, int handle)
{
    return Sound_SetLoopAreaMs(start, end, handle, 0);
}

// ---- Other ------------------------------------------------------------------------------------------

int SetSoundHandleDeleteWhenStopped(int flag, int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    flag = flag != 0;
    if (flag == r->DeleteWhenStopped) return 0;
    r->DeleteWhenStopped = flag;
    if (flag)
        Handle_ListAddNode(&SoundState.DeleteWhenStoppedHead, &r->NodeDeleteWhenStopped, handle, r);
    else
        Handle_ListRemoveNode(&r->NodeDeleteWhenStopped);
    return 0;
}

// ---- Create-time settings -------------------------------------------------------------------------

int SetSoundCreate3D(int flag)
{
    SoundState.Create3D = flag != 0;
    return 0;
}

// Types 0..3; 1 is kept as 0.
int SetSoundCreateDataType(int type)
{
    if (type < 0 || type > 3) return -1;
    SoundState.CreateDataType = type == 1 ? 0 : type;
    return 0;
}

int GetSoundCreateDataType()
{
    return SoundState.CreateDataType;
}

int SetSoundCreateIgnoreLoopInfo(int flag)
{
    SoundState.CreateIgnoreLoopInfo = flag;
    return 0;
}

int GetSoundCreateIgnoreLoopInfo()
{
    return SoundState.CreateIgnoreLoopInfo;
}

int SetSoundCreateLoopAreaSamples(int64_t start, int64_t end)
{
    SOUND_MODULE_STATE& s = SoundState;
    SetCreateArea(start, end, &s.CreateLoopStartSample, &s.CreateLoopEndSample, &s.CreateLoopStartMs,
                  &s.CreateLoopEndMs);
    return 0;
}

int GetSoundCreateLoopAreaSamples(int64_t* start, int64_t* end)
{
    GetCreateArea(SoundState.CreateLoopStartSample, SoundState.CreateLoopEndSample, start, end);
    return 0;
}

int SetSoundCreateLoopAreaMs(int64_t start, int64_t end)
{
    SOUND_MODULE_STATE& s = SoundState;
    SetCreateArea(start, end, &s.CreateLoopStartMs, &s.CreateLoopEndMs, &s.CreateLoopStartSample,
                  &s.CreateLoopEndSample);
    return 0;
}

int GetSoundCreateLoopAreaMs(int64_t* start, int64_t* end)
{
    GetCreateArea(SoundState.CreateLoopStartMs, SoundState.CreateLoopEndMs, start, end);
    return 0;
}

int SetSoundCreatePitchCents(float cents)
{
    SOUND_MODULE_STATE& s = SoundState;
    bool off = cents > -1e-7f && cents < 1e-7f;
    s.CreatePitchEnabled = off ? 0 : 1;
    s.CreatePitchRate = off ? 1.0f : Math_Pow(2.0f, cents / 1200.0f);
    s.CreatePitchCents = off ? 0.0f : cents;
    return 0;
}

float GetSoundCreatePitchCents()
{
    return SoundState.CreatePitchCents;
}

// -1 for a rate of 0 or less (or NaN), which would leave no frames.
int SetSoundCreateTimeStretchRate(float rate)
{
    if (!(rate > 0.0f)) return -1;
    SOUND_MODULE_STATE& s = SoundState;
    bool off = rate > 0.99999988f && rate < 1.0000001f;
    s.CreateTimeStretchEnabled = off ? 0 : 1;
    s.CreateTimeStretchRate = off ? 1.0f : rate;
    return 0;
}

float GetSoundCreateTimeStretchRate()
{
    return SoundState.CreateTimeStretchRate;
}

int SetSoundCreateDisabledDecoders(int flags)
{
    SoundState.CreateDisabledDecoders = flags;
    return 0;
}

int GetSoundCreateDisabledDecoders()
{
    return SoundState.CreateDisabledDecoders;
}

} // namespace Harvo

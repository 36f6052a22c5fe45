// Movies, playback: play, pause, seeks, rate, volume and queries of movie
// handles, and the frame clock that moves a Theora movie's shown frame from
// the microsecond clock each time the movie is refreshed (before every draw
// of a graph that shows it). Works on the MOVIE_HANDLE_RECORDs of HvMovie.cpp.
// Calls: HvClock, HvMovie, HvSoundPlay, HvSoundQuery, HvSoundSettings,
// HvUseCLibOggTheora, HvUseCLibOggTheoraConvert, HvUseCLibOggTheoraThread,
// Windows/HvMovieWin; reads the records of HvHandle.
#include "HvMovie.h"

#include "HvClock.h"
#include "HvUseCLib.h"
#include "HvUseCLibOgg.h"
#include "Public/HarvoSound.h"

namespace Harvo {

int64_t (*Movie_MicrosecondClock)() = System_GetMicrosecondClock;

namespace {

constexpr int LOOP_BIT = 2;

// A movie the platform back-end plays: the record, else null.
MOVIE_HANDLE_RECORD* PlatformRecord(int handle)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    return record != nullptr && !record->IsTheora ? record : nullptr;
}

MOVIE_HANDLE_RECORD* TheoraRecord(int handle)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    return record != nullptr && record->IsTheora ? record : nullptr;
}

} // namespace

uint64_t Movie_MultiplyDivide(uint64_t value, uint64_t factor, uint64_t divisor)
{
    const uint32_t a[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    const uint32_t b[2] = {static_cast<uint32_t>(factor), static_cast<uint32_t>(factor >> 32)};
    const uint32_t d[2] = {static_cast<uint32_t>(divisor), static_cast<uint32_t>(divisor >> 32)};
    INT128_WORDS product;
    Int128_Multiply64(a, b, &product);
    uint32_t quotient[2] = {0, 0};
    Int128_Divide64(&product, d, quotient);
    return static_cast<uint64_t>(quotient[1]) << 32 | quotient[0];
}

namespace {

// A value in 16.16 fixed point, widened with its sign.
uint64_t Fixed16(double value)
{
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(value * 65536.0)));
}

// The shown frame changed: a graph must take it again, whoever converts it first.
void FrameMoved(MOVIE_HANDLE_RECORD* record)
{
    record->GraphFrameShown = 0;
}

// The movie clock restarts at the start of the shown frame.
void ClockToShownFrame(MOVIE_HANDLE_RECORD* record)
{
    int current = Theora_GetCurrentFrame(record->Decoder);
    record->ElapsedUs = static_cast<int64_t>(1000000.0 / record->FramesPerSecond * current);
}

// Puts the sound track at the movie's new place, going on playing when the movie plays.
void MoveSoundTrack(MOVIE_HANDLE_RECORD* record, int ms)
{
    if (record->Playing) StopSoundHandle(record->SoundHandle, 0);
    SetSoundHandlePlayPositionMs(ms, record->SoundHandle);
    if (record->Playing) PlaySoundHandle(record->SoundHandle, 1, 0);
}

// Advances the movie clock by the playback rate, moves the decoder to the frame due (wrapping when it
// loops), and stops a movie that reached its last frame once its sound has ended.
void RunClock(MOVIE_HANDLE_RECORD* record, int frames)
{
    int64_t now = Movie_MicrosecondClock();
    uint64_t step = static_cast<uint64_t>(now - record->LastClockUs);
    if (record->PlaybackRate < 0.999999999 || record->PlaybackRate > 1.0000000001) {
        step = Movie_MultiplyDivide(step, Fixed16(record->PlaybackRate), 65536);
    }
    record->ElapsedUs += static_cast<int64_t>(step);
    record->LastClockUs = now;
    uint64_t due = Movie_MultiplyDivide(static_cast<uint64_t>(record->ElapsedUs), Fixed16(record->FramesPerSecond),
                                  65536000000ull);
    int frame = static_cast<int>(static_cast<uint32_t>(due));
    bool loops = (record->PlayType & LOOP_BIT) != 0;
    if (frame < 0 || frame >= frames) frame = loops ? static_cast<int>(static_cast<uint32_t>(due) % frames) : frames - 1;
    int current = Theora_GetCurrentFrame(record->Decoder);
    if (frame != current) {
        record->FrameUpdated = 1;
        int advance = frame - current;
        if (frame < current) {
            advance = frames - current + frame;
            if (!record->SoundLongerThanMovie) PlaySoundHandle(record->SoundHandle, 1, 1);
        }
        Theora_AdvanceFrames(record->Decoder, advance);
        FrameMoved(record);
        record->LastFrameChangeUs = now;
    }
    if (frame == current && frame == frames - 1 && !loops) {
        if (record->SoundHandle == -1 || IsSoundHandlePlaying(record->SoundHandle) != 1) {
            record->Playing = 0;
            record->ClockStopped = 1;
        }
    }
}

// Pauses or resumes every movie handle, lowest slot first.
int ForEachMovie(int (*action)(int handle))
{
    if (!MovieState.SystemStarted) return -1;
    const HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_MOVIE];
    for (int slot = type.LowestUsed; slot <= type.HighestUsed && slot < type.MaxCount; slot++) {
        if (type.Slots[slot] != nullptr) action(type.Slots[slot]->Handle);
    }
    return 0;
}

int PauseByLibrary(int handle)
{
    return Movie_Pause(handle, 1);
}

int ResumeByLibrary(int handle)
{
    return Movie_Play(handle, -1, 1);
}

} // namespace

int Movie_RefreshCurrentFrame(int handle, int force)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        Movie_Platform_RefreshFrame(platform, force);
        return 0;
    }
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (record == nullptr) return -1;
    THEORA_MOVIE_INFO info = {};
    Theora_GetInfo(record->Decoder, &info);
    if (!record->ClockStopped && info.FrameCount > 0) RunClock(record, info.FrameCount);
    if (record->FrameCallback != nullptr) {
        record->FrameCallback(record, record->FrameCallbackValue);
        record->FrameCallbackCalled = 1;
    }
    return 0;
}

int Movie_Play(int handle, int playType, int resumeOnly)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    if (record == nullptr) return -1;
    if (playType == -1) playType = record->PlayType;
    if (playType == 0) playType = 1;
    if (!record->ClockStopped) return 0;
    if (resumeOnly && !record->Playing) return 0;
    record->FrameUpdated = 0;
    record->ClockStopped = 0;
    record->PlayType = playType;
    record->Playing = 1;
    if (!record->IsTheora) {
        Movie_Platform_Play(record, playType, resumeOnly);
        return 0;
    }
    record->LastClockUs = Movie_MicrosecondClock();
    ClockToShownFrame(record);
    PlaySoundHandle(record->SoundHandle, record->SoundLongerThanMovie ? playType : 1, 0);
    return 0;
}

int Movie_Pause(int handle, int libraryPause)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    if (record == nullptr) return -1;
    if (record->ClockStopped) return 0;
    if (!record->IsTheora) {
        if (Movie_Platform_Pause(record, libraryPause) < 0) return 0;
    } else {
        StopSoundHandle(record->SoundHandle, 0);
        Movie_RefreshCurrentFrame(handle, 0);
    }
    record->ClockStopped = 1;
    if (!libraryPause) record->Playing = 0;
    return 0;
}

int Movie_PauseAll()
{
    return ForEachMovie(PauseByLibrary);
}

int Movie_ResumeAll()
{
    return ForEachMovie(ResumeByLibrary);
}

// -1 at or after the end.
int Movie_SeekMs(int handle, int ms)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        platform->FrameUpdated = 0;
        return Movie_Platform_SeekMs(platform, ms) < 0 ? -1 : 0;
    }
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (record == nullptr) return -1;
    record->FrameUpdated = 0;
    if (ms >= record->TotalTimeMs) return -1;
    Theora_SeekToTimeUs(record->Decoder, static_cast<int64_t>(ms) * 1000);
    FrameMoved(record);
    ClockToShownFrame(record);
    MoveSoundTrack(record, ms);
    return 0;
}

int Movie_SeekFrame(int handle, int frame)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        platform->FrameUpdated = 0;
        return Movie_Platform_SeekFrame(platform, frame) < 0 ? -1 : 0;
    }
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (record == nullptr) return -1;
    record->FrameUpdated = 0;
    if (frame >= record->FrameCount) return -1;
    Theora_SeekToFrame(record->Decoder, frame);
    FrameMoved(record);
    ClockToShownFrame(record);
    // The product in 64 bits: a frame count from the file may pass 2^31 / 1000.
    MoveSoundTrack(record, static_cast<int>((static_cast<int64_t>(frame) * 1000) / record->FramesPerSecond));
    return 0;
}

int Movie_AdvanceFrames(int handle, int frames)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        platform->FrameUpdated = 0;
        return -1;
    }
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (record == nullptr) return -1;
    record->FrameUpdated = 0;
    if (record->Playing) return -1;
    Theora_AdvanceFrames(record->Decoder, frames);
    FrameMoved(record);
    return 0;
}

int Movie_SetVolume(int volume, int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        Movie_Platform_SetVolume(platform, volume);
        return 0;
    }
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (record == nullptr) return -1;
    SetSoundHandleVolumeLevel(volume, record->SoundHandle);
    return 0;
}

int Movie_SetPlaybackRate(int handle, double rate)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    // The clock takes the rate in 16.16 fixed point as an unsigned factor.
    if (record == nullptr || !(rate >= 0.0 && rate < 32768.0)) return -1;
    if (!record->IsTheora) {
        Movie_Platform_SetPlaybackRate(record, rate);
        return 0;
    }
    record->PlaybackRate = rate;
    if (record->SoundHandle != -1) {
        SetSoundHandleFrequency(static_cast<int>(record->SoundFrequency * rate), record->SoundHandle);
    }
    return 0;
}

int Movie_SetFrameCallback(int handle, MOVIE_FRAME_CALLBACK callback, intptr_t value)
{
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    if (record == nullptr) return -1;
    record->FrameCallback = callback;
    record->FrameCallbackValue = value;
    return 0;
}

int Movie_IsPlaying(int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) return Movie_Platform_IsPlaying(platform);
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    return record != nullptr ? record->Playing : -1;
}

int Movie_GetTotalFrames(int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) return Movie_Platform_GetTotalFrames(platform);
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    return record != nullptr ? record->FrameCount : -1;
}

int64_t Movie_GetFrameTimeUs(int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) return Movie_Platform_GetFrameTimeUs(platform);
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    return record != nullptr ? static_cast<int64_t>(1000000.0 / record->FramesPerSecond) : -1;
}

int Movie_GetCurrentFrame(int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) return Movie_Platform_GetCurrentFrame(platform);
    if (Movie_RefreshCurrentFrame(handle, 0) != 0) return -1;
    return Theora_GetCurrentFrame(TheoraRecord(handle)->Decoder);
}

int Movie_GetCurrentTimeMs(int handle)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) return Movie_Platform_GetCurrentTimeMs(platform);
    if (Movie_RefreshCurrentFrame(handle, 0) != 0) return -1;
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    int current = Theora_GetCurrentFrame(record->Decoder);
    // The product in 64 bits, as for the frame seek: past frame 2^31 / 1000 an int32 product wraps
    // negative, while the time itself fits, the movie's length in milliseconds being an int32.
    return static_cast<int>((static_cast<int64_t>(current) * 1000) / record->FramesPerSecond);
}

BASEIMAGE* Movie_GetFrameBaseImage(int handle, int* frameUpdated, int noImage)
{
    if (MOVIE_HANDLE_RECORD* platform = PlatformRecord(handle)) {
        return Movie_Platform_GetFrameImage(platform, frameUpdated, noImage);
    }
    if (Movie_RefreshCurrentFrame(handle, 0) != 0) return nullptr;
    MOVIE_HANDLE_RECORD* record = TheoraRecord(handle);
    if (frameUpdated != nullptr) *frameUpdated = record->FrameUpdated;
    record->FrameUpdated = 0;
    return noImage ? nullptr : Theora_GetFrameBaseImage(record->Decoder);
}

} // namespace Harvo

// Playing and stopping sound handles: handle creation for the loaders, the
// preparation of the next buffer of every play, and the sound file played
// through one library-owned handle. Works on the handle records of HvSound.h
// through the buffer layer; the playing lists are the sound system's.
// Calls: HvHandle, HvSound, HvSoundBuffer, HvSoundLoad, HvSoundQuery,
// HvSoundSettings, HvSoundStream, Windows/HvSoundWin, Windows/HvSystemWin,
// Windows/HvThreadWin, Windows/HvWindow.
#include "HvSound.h"
#include "HvCharName.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvUseCLib.h"
#include "HvWindow.h"

namespace Harvo {

namespace {

// Stack room of PlaySoundHandles; more handles take a heap block.
constexpr int PLAY_MANY_STACK = 256;

void WaitWhileInactive()
{
    if (!WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
}

// A call on the sound-file handle: -1 without an output, 0 while there is no such handle.
template <typename CALL>
int OnFileSound(CALL call)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    int handle = SoundState.SoundFileHandle;
    return handle == -1 ? 0 : call(handle);
}

} // namespace

void Sound_ApplyPlaySettings(SOUND_HANDLE_RECORD* r, SOUND_BUFFER_RECORD* b)
{
    for (int i = 0; i < SOUND_CHANNEL_VOLUMES; i++) {
        int volume = r->NextPlaySet[i] ? r->NextPlayChannelVolume[i] : r->ChannelVolume[i];
        r->NextPlaySet[i] = 0;
        SoundBuffer_ChangeChannelVolume(b, i, volume);
    }
    SoundBuffer_ChangePan(b, r->NextPlaySet[SOUND_NEXT_PAN] ? r->NextPlayPan : r->Pan);
    int frequency = r->NextPlaySet[SOUND_NEXT_FREQUENCY] ? r->NextPlayFrequency : r->Frequency;
    r->NextPlaySet[SOUND_NEXT_PAN] = r->NextPlaySet[SOUND_NEXT_FREQUENCY] = 0;
    if (r->PitchRateEnabled) frequency = Math_FloatToInt(static_cast<float>(frequency) * r->PitchRate);
    SoundBuffer_ChangeFrequency(b, frequency);
    if (!r->Is3D) return;
    SoundBuffer_Change3DPosition(b, r->NextPlaySet[SOUND_NEXT_POSITION] ? r->NextPlayPosition3D : r->Position3D);
    SoundBuffer_Change3DRadius(b, r->NextPlaySet[SOUND_NEXT_RADIUS] ? r->NextPlayRadius3D : r->Radius3D);
    SoundBuffer_Change3DVelocity(b, r->NextPlaySet[SOUND_NEXT_VELOCITY] ? r->NextPlayVelocity3D : r->Velocity3D);
    r->NextPlaySet[SOUND_NEXT_POSITION] = r->NextPlaySet[SOUND_NEXT_RADIUS] = r->NextPlaySet[SOUND_NEXT_VELOCITY] = 0;
    SoundBuffer_Commit3DChanges(b, 0);
}

namespace {

void JoinPlayingLists(int handle, SOUND_HANDLE_RECORD* r)
{
    SOUND_MODULE_STATE& s = SoundState;
    if (r->Is3D) {
        Thread_EnterLock(&s.Playing3DLock, HV_HERE);
        if (!r->InPlaying3DList) {
            r->InPlaying3DList = 1;
            Handle_ListAddNode(&s.Playing3DHead, &r->NodePlaying3D, handle, r);
        }
        Thread_LeaveLock(&s.Playing3DLock);
    }
    Thread_EnterLock(&s.PlayingLock, HV_HERE);
    if (!r->InPlayingList) {
        r->InPlayingList = 1;
        Handle_ListAddNode(&s.PlayingHead, &r->NodePlaying, handle, r);
    }
    Thread_LeaveLock(&s.PlayingLock);
}

// The buffer to start: 0 when ready, 1 when it plays and restart is 0, -1 when it cannot play.
int PrepareOne(int handle, SOUND_HANDLE_RECORD* r, int playType, int restart, SOUND_BUFFER_RECORD** buffer)
{
    if (r->Kind == SOUND_KIND_STREAM) return Sound_PrepareStreamPlay(handle, r, playType, restart, buffer);
    int prepared = Sound_PrepareNextBuffer(r, restart);
    *buffer = prepared == 0 ? &r->Buffers[r->CurrentBuffer] : nullptr;
    return prepared;
}

// Processes messages until the test says the sound ended or a quit comes.
template <typename STILL_PLAYING>
void WaitForEnd(STILL_PLAYING stillPlaying)
{
    while (System_DispatchWindowMessages() == 0 && stillPlaying()) Thread_SleepFor(1);
}

// Lets every playing buffer finish its current pass.
void EndLoops(SOUND_HANDLE_RECORD* r)
{
    bool ownMixing = Sound_IsSelfMixing() || SoundState.OutputKind == SOUND_OUTPUT_XAUDIO2;
    for (int i = 0; i < r->BufferCount; i++) {
        SOUND_BUFFER_RECORD* b = &r->Buffers[i];
        if (SoundBuffer_IsPlaying(b) != 1) continue;
        if (ownMixing) {
            b->Loop = 0;
            continue;
        }
        SoundBuffer_Halt(b, 0);
        SoundBuffer_Start(b, 0);
    }
}

} // namespace

// ---- Handles and play preparation -----------------------------------------------------------

// A new "Sound" handle carrying the two flags; a 3D handle joins the 3D list.
int Sound_AddHandle(int is3D, int keepOnDeleteAll, int async)
{
    int handle = Handle_Create(HANDLE_TYPE_SOUND, async, -1);
    if (handle == -1) return -1;
    SOUND_HANDLE_RECORD* r = reinterpret_cast<SOUND_HANDLE_RECORD*>(Handle_IsValid(handle));
    if (r == nullptr) {
        Handle_Delete(handle);
        return -1;
    }
    r->Is3D = is3D;
    r->KeepOnDeleteAll = keepOnDeleteAll;
    if (is3D) {
        Thread_EnterLock(&SoundState.Handles3DLock, HV_HERE);
        Handle_ListAddNode(&SoundState.Handles3DHead, &r->Node3D, handle, r);
        Thread_LeaveLock(&SoundState.Handles3DLock);
    }
    return handle;
}

// 0 with the next buffer ready (CurrentBuffer names it), 1 when it still plays
// and restart is 0, -1 when it does not exist. Restart 1 plays from the start,
// any other value from where the previous buffer is now.
int Sound_PrepareNextBuffer(SOUND_HANDLE_RECORD* r, int restart)
{
    if (r->BufferCount <= 0) return -1;
    uint32_t position = 0;
    SoundBuffer_GetPlayPosition(&r->Buffers[r->CurrentBuffer], &position, nullptr);
    r->CurrentBuffer = (r->CurrentBuffer + 1) % r->BufferCount;
    SOUND_BUFFER_RECORD* b = &r->Buffers[r->CurrentBuffer];
    int playing = SoundBuffer_IsPlaying(b);
    if (playing == -1) return -1;
    if (playing) {
        if (restart == 0) return 1;
        SoundBuffer_Halt(b, 0);
    }
    SoundBuffer_SetPlayPosition(b, restart == 1 ? 0 : position);
    Sound_ApplyPlaySettings(r, b);
    return 0;
}

int Sound_StopHandleBuffers(SOUND_HANDLE_RECORD* r)
{
    for (int i = 0; i < r->BufferCount; i++) {
        r->Suspended[i] = 0;
        r->WasPlaying[i] = 0;
        int playing = SoundBuffer_IsPlaying(&r->Buffers[i]);
        if (playing == -1) return -1;
        if (playing) SoundBuffer_Halt(&r->Buffers[i], 1);
    }
    return 0;
}

// ---- Playing ------------------------------------------------------------------------------------

namespace {

// A stream is prepared and started under the "Sound" type lock, so that the
// streaming thread's refill never meets a ring half set up. -1 also when it
// still plays and restart is 0.
int PlayStreamHandle(int handle, int playType, int restart)
{
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    SOUND_HANDLE_RECORD* r = SoundState.Started ? Sound_GetHandleRecord(handle, 0) : nullptr;
    SOUND_BUFFER_RECORD* b = nullptr;
    // The ring always loops; the stream itself decides where it ends.
    if (r == nullptr || Sound_PrepareStreamPlay(handle, r, playType, restart, &b) != 0 || b == nullptr ||
        SoundBuffer_Start(b, 1) != 0) {
        Thread_LeaveLock(lock);
        return -1;
    }
    JoinPlayingLists(handle, r);
    Thread_LeaveLock(lock);
    return 0;
}

} // namespace

int PlaySoundHandle(int handle, int playType, int restart)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    WaitWhileInactive();
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) {
        if (PlayStreamHandle(handle, playType, restart) != 0) return -1;
    } else {
        int prepared = Sound_PrepareNextBuffer(r, restart);
        if (prepared != 0) return prepared == 1 ? 0 : -1;
        if (SoundBuffer_Start(&r->Buffers[r->CurrentBuffer], playType == SOUND_PLAY_LOOP) != 0) return -1;
        JoinPlayingLists(handle, r);
    }
    if (playType == SOUND_PLAY_WAIT) WaitForEnd([&] { return IsSoundHandlePlaying(handle) == 1; });
    return 0;
}

// Starts several handles together; entries that are no sound handles are skipped. The handles
// stay out of the playing lists, so the focus pause leaves them playing.
int PlaySoundHandles(const int* handles, int count, int playType, int restart)
{
    if (!SoundState.Started || !Sound_Platform_IsOutputReady()) return -1;
    if (handles == nullptr || count <= 0) return 0;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    SOUND_HANDLE_RECORD* stackRecords[PLAY_MANY_STACK];
    SOUND_BUFFER_RECORD* stackBuffers[PLAY_MANY_STACK];
    SOUND_HANDLE_RECORD** records = stackRecords;
    SOUND_BUFFER_RECORD** buffers = stackBuffers;
    void* block = nullptr;
    if (count > PLAY_MANY_STACK) {
        // Both arrays in one allocation.
        size_t n = static_cast<size_t>(count);
        block = Memory_Alloc((sizeof(*records) + sizeof(*buffers)) * n, HV_HERE);
        if (block == nullptr) {
            Log_AddFormatW(L"%d 個のサウンドデータのポインタを格納するメモリ領域の確保に失敗しました", count);
            Thread_LeaveLock(lock);
            return 0;
        }
        records = static_cast<SOUND_HANDLE_RECORD**>(block);
        buffers = reinterpret_cast<SOUND_BUFFER_RECORD**>(records + n);
    }
    // Every listed handle is started whatever its preparation gave: one that still
    // plays (restart 0) goes on with the new play type's looping.
    for (int i = 0; i < count; i++) {
        records[i] = Sound_GetHandleRecord(handles[i], 0);
        buffers[i] = nullptr;
        if (records[i] == nullptr) continue;
        PrepareOne(handles[i], records[i], playType, restart, &buffers[i]);
        SOUND_HANDLE_RECORD* r = records[i];
        if (r->Kind != SOUND_KIND_STREAM && r->BufferCount > 0) buffers[i] = &r->Buffers[r->CurrentBuffer];
    }
    for (int i = 0; i < count; i++) {
        if (buffers[i] == nullptr) continue;
        SoundBuffer_Start(buffers[i], records[i]->Kind == SOUND_KIND_STREAM || playType == SOUND_PLAY_LOOP);
    }
    Thread_LeaveLock(lock);
    if (block != nullptr) Memory_Free(block);
    if (playType != SOUND_PLAY_WAIT) return 0;
    WaitForEnd([&] {
        for (int i = 0; i < count; i++) {
            if (IsSoundHandlePlaying(handles[i]) == 1) return true;
        }
        return false;
    });
    return 0;
}

// With endLoopOnly the sound runs to the end of its current pass.
int StopSoundHandle(int handle, int endLoopOnly)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return Sound_StopStreamSound(handle, endLoopOnly);
    if (!endLoopOnly) return Sound_StopHandleBuffers(r);
    EndLoops(r);
    return 0;
}

// ---- The sound file ---------------------------------------------------------------------------------

// Loads the file at once into the library's one sound-file handle and plays it from the start.
int PlayFileSoundW(const wchar_t* path, int playType)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    if (SoundState.SoundFileHandle != -1) DeleteSoundHandle(SoundState.SoundFileHandle, 0);
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    int handle = Sound_LoadFileWithParam(&param, path, 1, -1, 0, 0);
    SoundState.SoundFileHandle = handle;
    if (handle == -1) return -1;
    PlaySoundHandle(handle, playType, 1);
    return 0;
}

int PlayFileSound(const char* path, int playType)
{
    return CharCode_CallWithWide(path, [&](const wchar_t* w) { return PlayFileSoundW(w, playType); });
}

int PlayFileSoundLen(const char* path, size_t length, int playType)
{
    return CharCode_CallWithWideLen(path, length, [&](const wchar_t* w) { return PlayFileSoundW(w, playType); });
}

int PlayFileSoundCompat(const char* path, int playType)
{
    return PlayFileSound(path, playType);
}

int PlayFileSoundCompatLen(const char* path, size_t length, int playType)
{
    return CharCode_CallWithCopied(path, length, [&](const char* copy) { return PlayFileSound(copy, playType); });
}

int PlaySoundFromFile(const char* path, int playType)
{
    return PlayFileSoundCompat(path, playType);
}

int PlaySoundFromFileLen(const char* path, size_t length, int playType)
{
    return PlayFileSoundCompatLen(path, length, playType);
}

int PlaySoundFromFileW(const wchar_t* path, int playType)
{
    return PlayFileSoundW(path, playType);
}

int StopFileSound()
{
    return OnFileSound([](int handle) { return StopSoundHandle(handle, 0); });
}

int StopSoundFromFile()
{
    return StopFileSound();
}

int IsFileSoundPlaying()
{
    return OnFileSound([](int handle) { return IsSoundHandlePlaying(handle); });
}

int IsSoundFromFilePlaying()
{
    return IsFileSoundPlaying();
}

int SetFileSoundVolume(int volume)
{
    return OnFileSound([&](int handle) { return SetSoundHandleVolumeLevel(volume, handle); });
}

int SetSoundFromFileVolume(int volume)
{
    return SetFileSoundVolume(volume);
}

} // namespace Harvo

// Sound system: start-up and shut-down, the three handle types ("Sound",
// "SoftSound", "Music") with their callbacks, the handle lists and their
// locks, the per-frame keeping of playing sounds, the focus pause and the
// module settings. Owns SoundState.
// Calls: HvASyncLoad, HvHandle, HvRingBuffer, HvSound3D, HvSoundBeep,
// HvSoundBuffer, HvSoundCapture, HvSoundLoad, HvSoundMix, HvSoundMusic,
// HvSoundPlay, HvSoundQuery, HvSoundSoft, HvSoundSoftPlayer, HvSoundStream,
// Windows/HvSoundMidiWin, Windows/HvSoundWin, Windows/HvThreadWin.
#include "HvSound.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvUseCLib.h"
#include "HvMath.h"

#include <cstring>

namespace Harvo {

SOUND_MODULE_STATE SoundState;

namespace {


SOUND_HANDLE_RECORD* SoundRecordOf(HANDLE_HEADER* block)
{
    return reinterpret_cast<SOUND_HANDLE_RECORD*>(block);
}

// Lists -------------------------------------------------------------------------------

// Unlinks the node when its membership flag is set, and clears the flag.
void UnlinkUnder(LOCK_RECORD* lock, int* member, HANDLE_LIST_NODE* node)
{
    Thread_EnterLock(lock, HV_HERE);
    if (*member) {
        *member = 0;
        Handle_ListRemoveNode(node);
    }
    Thread_LeaveLock(lock);
}

// The restart-from-the-head walk of the pruning passes: the first handle the
// test drops is unlinked, and the walk starts again until a pass drops none.
template <typename DROP>
void PruneList(LOCK_RECORD* lock, HANDLE_LIST_NODE* head, HANDLE_LIST_NODE* tail, int SOUND_HANDLE_RECORD::*member,
               DROP drop)
{
    Thread_EnterLock(lock, HV_HERE);
    for (int dropped = 1; dropped;) {
        dropped = 0;
        for (HANDLE_LIST_NODE* node = head->Next; node != tail; node = node->Next) {
            SOUND_HANDLE_RECORD* record = static_cast<SOUND_HANDLE_RECORD*>(node->Data);
            if (!drop(node->Handle, record)) continue;
            record->*member = 0;
            Handle_ListRemoveNode(node);
            dropped = 1;
            break;
        }
    }
    Thread_LeaveLock(lock);
}

// Handle callbacks --------------------------------------------------------------------------

void Sound_OnSoundHandleInit(HANDLE_HEADER* block)
{
    Sound_InitHandleSettings(SoundRecordOf(block));
}

int Sound_OnSoundHandleTerminate(HANDLE_HEADER* block)
{
    SOUND_HANDLE_RECORD* record = SoundRecordOf(block);
    // Stopped and off every list before a shared ring keeps the block, so a
    // pass over the lists never meets a handle that is already deleted.
    if (record->Kind == SOUND_KIND_STREAM) Sound_StopStreamSound(block->Handle, 0);
    else if (record->Buffers[0].Valid) Sound_StopHandleBuffers(record);
    if (record->Is3D) {
        Thread_EnterLock(&SoundState.Handles3DLock, HV_HERE);
        Handle_ListRemoveNode(&record->Node3D);
        Thread_LeaveLock(&SoundState.Handles3DLock);
        UnlinkUnder(&SoundState.Playing3DLock, &record->InPlaying3DList, &record->NodePlaying3D);
    }
    UnlinkUnder(&SoundState.PlayingLock, &record->InPlayingList, &record->NodePlaying);
    if (record->DeleteWhenStopped) Handle_ListRemoveNode(&record->NodeDeleteWhenStopped);
    if (record->Kind == SOUND_KIND_STREAM && Sound_ReleaseStreamHandle(record) == 1) return 1;
    for (int i = 0; i < record->BufferCount; i++) {
        if (record->Buffers[i].Valid) SoundBuffer_Release(&record->Buffers[i]);
    }
    if (record->PcmRefCount != nullptr && --*record->PcmRefCount <= 0) {
        if (record->PcmData != nullptr) Memory_Free(record->PcmData);
        Memory_Free(record->PcmRefCount);
    }
    record->PcmData = nullptr;
    record->PcmRefCount = nullptr;
    if (record->OwnedImage != nullptr) Memory_Free(record->OwnedImage);
    record->OwnedImage = nullptr;
    return 0;
}

void Sound_DumpHandle(HANDLE_HEADER* block)
{
    SOUND_HANDLE_RECORD* record = SoundRecordOf(block);
    const WAVEFORMATEX& f = record->Format;
    if (record->Kind == SOUND_KIND_STREAM) {
        Log_AddFormatW(L"Handle:0x%08x Type:Stream SamplePerSec:%d BitsPerSample:%d Channels:%d", block->Handle,
                       f.nSamplesPerSec, f.wBitsPerSample, f.nChannels);
        return;
    }
    int samples = f.nBlockAlign != 0 ? record->PcmSize / f.nBlockAlign : 0;
    Log_AddFormatW(L"Handle:0x%08x Type:Normal SamplePerSec:%d BitsPerSample:%d Channels:%d Samples:%d",
                   block->Handle, f.nSamplesPerSec, f.wBitsPerSample, f.nChannels, samples);
}

void Sound_OnSoftSoundInit(HANDLE_HEADER*)
{
}

int Sound_OnSoftSoundTerminate(HANDLE_HEADER* block)
{
    SOFTSOUND_HANDLE_RECORD* record = reinterpret_cast<SOFTSOUND_HANDLE_RECORD*>(block);
    if (!record->IsPlayer) {
        if (record->Data != nullptr) Memory_Free(record->Data);
        record->Data = nullptr;
        return 0;
    }
    RingBuffer_Terminate(&record->Ring);
    if (record->Buffer.Valid) SoundBuffer_Release(&record->Buffer);
    if (record->PlayerLinked) Handle_ListRemoveNode(&record->PlayerListNode);
    record->PlayerLinked = 0;
    return 0;
}

void Sound_OnMusicHandleInit(HANDLE_HEADER* block)
{
    reinterpret_cast<MUSIC_HANDLE_RECORD*>(block)->Volume = 255;
}

// A playing handle is stopped first; the MIDI data is wiped before it is freed.
int Sound_OnMusicHandleTerminate(HANDLE_HEADER* block)
{
    MUSIC_HANDLE_RECORD* record = reinterpret_cast<MUSIC_HANDLE_RECORD*>(block);
    if (MusicState.PlayingHandle == block->Handle) {
        MusicState.Loop = 0;
        Music_Platform_Stop(record);
        MusicState.PlayingHandle = 0;
    }
    if (record->Segment != nullptr && Music_Platform_ReleaseSegment(record) < 0) return -1;
    if (record->Data != nullptr) {
        Memory_Fill(record->Data, 0, static_cast<size_t>(record->DataSize));
        Memory_Free(record->Data);
    }
    record->Data = nullptr;
    return 0;
}

// A ring owner whose deletion waits for its sharers is passed over: the walk
// would meet it again after every deletion, and it goes with its last sharer.
int KeepSoundHandle(HANDLE_HEADER* block)
{
    const SOUND_HANDLE_RECORD* record = SoundRecordOf(block);
    return record->KeepOnDeleteAll != 0 || record->DeletePendingWhileShared != 0;
}

int KeepPlayers(HANDLE_HEADER* block)
{
    return reinterpret_cast<SOFTSOUND_HANDLE_RECORD*>(block)->IsPlayer;
}

int KeepPlainSoftSounds(HANDLE_HEADER* block)
{
    return !reinterpret_cast<SOFTSOUND_HANDLE_RECORD*>(block)->IsPlayer;
}

// Start-up pieces ---------------------------------------------------------------------------

void RegisterTypes()
{
    Handle_RegisterType(HANDLE_TYPE_SOUND, sizeof(SOUND_HANDLE_RECORD), SOUND_HANDLE_MAX, Sound_OnSoundHandleInit,
                        Sound_OnSoundHandleTerminate, Sound_DumpHandle, L"Sound");
    Handle_RegisterType(HANDLE_TYPE_SOFTSOUND, sizeof(SOFTSOUND_HANDLE_RECORD), SOFTSOUND_HANDLE_MAX,
                        Sound_OnSoftSoundInit, Sound_OnSoftSoundTerminate, nullptr, L"SoftSound");
    Handle_RegisterType(HANDLE_TYPE_MUSIC, sizeof(MUSIC_HANDLE_RECORD), MUSIC_HANDLE_MAX, Sound_OnMusicHandleInit,
                        Sound_OnMusicHandleTerminate, nullptr, L"Music");
}

LOCK_RECORD* const ListLocks[] = {&SoundState.Handles3DLock, &SoundState.Playing3DLock, &SoundState.SelfMixing.Lock,
                                  &SoundState.PlayingLock, &SoundState.StreamLock};

void MakeLocksAndLists()
{
    for (LOCK_RECORD* lock : ListLocks) Thread_InitLock(lock);
    SoundState.LocksMade = 1;
    SOUND_MODULE_STATE& s = SoundState;
    Handle_ListInit(&s.Handles3DHead, &s.Handles3DTail);
    Handle_ListInit(&s.StreamHead, &s.StreamTail);
    Handle_ListInit(&s.PlayerHead, &s.PlayerTail);
    Handle_ListInit(&s.DeleteWhenStoppedHead, &s.DeleteWhenStoppedTail);
    Handle_ListInit(&s.PlayingHead, &s.PlayingTail);
    Handle_ListInit(&s.Playing3DHead, &s.Playing3DTail);
    Handle_PointerListInit(&s.SelfMixing.ListHead, &s.SelfMixing.ListTail);
}

// Deleted once the output, whose mixing thread enters the self-mixing lock, has ended.
void DeleteLocks()
{
    if (!SoundState.LocksMade) return;
    for (LOCK_RECORD* lock : ListLocks) Thread_DeleteLock(lock);
    SoundState.LocksMade = 0;
}

void BuildTables()
{
    for (int i = 0; i < 65536; i++) {
        float angle = MATH_PI * static_cast<float>(i) * 2.0f / 65536.0f;
        float sine, cosine;
        Math_SinCos(angle, &sine, &cosine);
        SoundState.SineTable[i] = static_cast<int16_t>(Math_FloatToInt(sine * 16384.0f));
    }
    for (int b = 0; b < 256; b++) SoundState.Pcm8To16Table[b] = static_cast<int16_t>(b * 65535 / 255 - 32768);
}

void ResetCreateSettings()
{
    SOUND_MODULE_STATE& s = SoundState;
    s.CreateDataType = 0;
    s.CreatePitchEnabled = 0;
    s.CreatePitchRate = 1.0f;
    s.CreateTimeStretchEnabled = 0;
    s.CreateTimeStretchRate = 1.0f;
    s.CreateConvertOption1 = 2;
}

void ResetListener()
{
    SOUND_LISTENER& l = SoundState.Listener;
    l.Position = VEC3{0, 0, 0};
    l.Front = VEC3{0, 0, 1};
    l.Up = VEC3{0, 0, 0};
    l.Velocity = VEC3{0, 0, 0};
    l.ConeInnerAngle = 2.617994f;
    l.ConeOuterAngle = 5.759587f;
    l.ConeInnerVolume = 1.0f;
    l.ConeOuterVolume = 0.75f;
    l.Right = VEC3{1, 0, 0};
}

// A failed start-up ends what was started; an output that fails to end
// leaves the system counted as started, as any shut-down does.
int FailStartUp()
{
    Sound_TerminateSystem();
    return -1;
}

// Walks the handles of the playing list, pausing (1) or resuming (0) their buffers.
void SuspendPlayingHandles(int pause)
{
    SOUND_MODULE_STATE& s = SoundState;
    for (HANDLE_LIST_NODE* node = s.PlayingHead.Next; node != &s.PlayingTail; node = node->Next) {
        SOUND_HANDLE_RECORD* record = static_cast<SOUND_HANDLE_RECORD*>(node->Data);
        for (int i = 0; i < SOUND_BUFFER_MAX; i++) {
            SOUND_BUFFER_RECORD* buffer = &record->Buffers[i];
            if (!buffer->Valid || !SoundBuffer_IsUsable(buffer)) continue;
            if (!pause) {
                if (record->Suspended[i] && record->WasPlaying[i]) SoundBuffer_Start(buffer, buffer->Loop);
                record->Suspended[i] = 0;
                continue;
            }
            if (record->Suspended[i]) continue;
            int playing = SoundBuffer_IsPlaying(buffer);
            if (playing == -1) continue;
            record->Suspended[i] = 1;
            record->WasPlaying[i] = playing;
            if (playing) SoundBuffer_Halt(buffer, 1);
        }
    }
}

} // namespace

// What a new handle starts with: no one-shot values, the default volume, pan,
// frequency, 3D place and reverb, and no delete-when-stopped mark.
void Sound_InitHandleSettings(SOUND_HANDLE_RECORD* record)
{
    memset(record->NextPlaySet, 0, sizeof(record->NextPlaySet));
    memset(record->ChannelVolume, 0, sizeof(record->ChannelVolume));
    record->Pan = 0;
    record->Frequency = 0;
    record->Position3D = VEC3{0, 0, 0};
    record->Velocity3D = VEC3{0, 0, 0};
    record->Radius3D = 14.0f;
    // Forest, with the output's values of it where it has a reverb (the block is zeroed otherwise).
    record->ReverbPreset = 0;
    GetSoundReverbPresetParam(&record->ReverbParam, 0);
    record->DeleteWhenStopped = 0;
    record->PitchRate = 1.0f;
    record->UnionSourceHandle = -1;
    record->StreamBufferUser = -1;
}

// ---- Start-up and shut-down -------------------------------------------------------------

// 0, or -1 (also when already started).
int Sound_InitializeSystem()
{
    SOUND_MODULE_STATE& s = SoundState;
    if (s.Started) return -1;
    if (s.OutputSampleRate == 0) s.OutputSampleRate = SOUND_OUTPUT_RATE_DEFAULT;
    if (!s.MetreScaleSet) s.MetreScale = 1.0f;
    RegisterTypes();
    MakeLocksAndLists();
    BuildTables();
    s.SelfMixing.FramesMixed = 0;
    s.SoundFileHandle = -1;
    if (Sound_Platform_StartOutput() < 0) return FailStartUp();
    ResetCreateSettings();
    ResetListener();
    s.Started = 1;
    DeleteAllSoundHandles();
    DeleteAllSoftSounds();
    DeleteAllSoftSoundPlayers();
    if (Sound_Platform_StartStreamThread() < 0) return FailStartUp();
    if (s.SelfMixing.MixingOutputActive) {
        s.SelfMixing.StartLead = static_cast<int>(s.SelfMixing.Format.nSamplesPerSec / 480);
        s.SelfMixing.PendingMix = 0;
    }
    Sound_ResetLimiter();
    if (Sound_CreateBeepBuffers() < 0) return FailStartUp();
    return 0;
}

// 0, or -1 when ending the output failed (the system then still counts as started).
// Each step finds nothing to end when the system never started.
int Sound_TerminateSystem()
{
    SOUND_MODULE_STATE& s = SoundState;
    Log_AddTextW(L"サウンド関連の終了処理... ");
    Sound_Platform_StopStreamThread();
    Sound_EndBeep();
    Sound_EndSoundCapture();
    DeleteAllSoundHandles();
    DeleteAllSoftSounds();
    DeleteAllSoftSoundPlayers();
    DeleteAllMusicHandles();
    Handle_UnregisterType(HANDLE_TYPE_SOUND);
    Handle_UnregisterType(HANDLE_TYPE_SOFTSOUND);
    Sound_FreeSpectrumTables();
    Handle_UnregisterType(HANDLE_TYPE_MUSIC);
    if (Sound_Platform_EndOutput() < 0) return -1;
    DeleteLocks();
    if (s.SelfMixing.Scratch != nullptr) Memory_Free(s.SelfMixing.Scratch);
    s.SelfMixing.Scratch = nullptr;
    s.SelfMixing.ScratchCapacity = 0;
    s.Started = 0;
    Log_AddTextW(L"完了\n");
    return 0;
}

// ---- Delete-all --------------------------------------------------------------------------

int DeleteAllSoundHandles()
{
    if (!SoundState.Started) return -1;
    int result = Handle_DeleteAll(HANDLE_TYPE_SOUND, KeepSoundHandle);
    SoundState.SoundFileHandle = -1;
    return result;
}

int DeleteAllSoftSounds()
{
    if (!SoundState.Started) return -1;
    return Handle_DeleteAll(HANDLE_TYPE_SOFTSOUND, KeepPlayers);
}

int DeleteAllSoftSoundPlayers()
{
    if (!SoundState.Started) return -1;
    return Handle_DeleteAll(HANDLE_TYPE_SOFTSOUND, KeepPlainSoftSounds);
}

int DeleteAllMusicHandles()
{
    return Handle_DeleteAll(HANDLE_TYPE_MUSIC, nullptr);
}

// ---- Per-frame and per-tick keeping ----------------------------------------------------------

// Refills every playing player, newest first; the caller holds the "SoftSound" type lock.
int Sound_ProcessSoftSoundPlayers()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_MODULE_STATE& s = SoundState;
    for (HANDLE_LIST_NODE* node = s.PlayerHead.Next; node != &s.PlayerTail; node = node->Next) {
        SOFTSOUND_HANDLE_RECORD* player = static_cast<SOFTSOUND_HANDLE_RECORD*>(node->Data);
        if (player->PlayerPlaying) Sound_RefillSoftSoundPlayer(player);
    }
    return 0;
}

// Drops the 3D handles none of whose buffers plays or keeps a reverb tail.
int Sound_Update3DPlayingList()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_MODULE_STATE& s = SoundState;
    PruneList(&s.Playing3DLock, &s.Playing3DHead, &s.Playing3DTail, &SOUND_HANDLE_RECORD::InPlaying3DList,
              [](int, SOUND_HANDLE_RECORD* record) {
                  for (int i = 0; i < record->BufferCount; i++) {
                      SOUND_BUFFER_RECORD* b = &record->Buffers[i];
                      if (b->Valid && SoundBuffer_CheckReverbTail(b) == 0) return false;
                  }
                  return true;
              });
    return 0;
}

int Sound_PrunePlayingList()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_MODULE_STATE& s = SoundState;
    PruneList(&s.PlayingLock, &s.PlayingHead, &s.PlayingTail, &SOUND_HANDLE_RECORD::InPlayingList,
              [](int handle, SOUND_HANDLE_RECORD*) { return IsSoundHandlePlaying(handle) == 0; });
    return 0;
}

// Deletes the first stopped handle of the delete-when-stopped list until none is left.
int Sound_DeleteStoppedAutoDeleteSounds()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_MODULE_STATE& s = SoundState;
    for (int deleted = 1; deleted;) {
        deleted = 0;
        for (HANDLE_LIST_NODE* node = s.DeleteWhenStoppedHead.Next; node != &s.DeleteWhenStoppedTail;
             node = node->Next) {
            if (IsSoundHandlePlaying(node->Handle) != 0) continue;
            DeleteSoundHandle(node->Handle, 0);
            deleted = 1;
            break;
        }
    }
    return 0;
}

// DirectMusic's playing state of every music handle.
int Sound_UpdateMusicPlayback()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    if (SoundState.MidiPlayMode == 0 || MusicState.PlayingHandle == 0) return 0;
    MUSIC_HANDLE_RECORD* music = Music_GetRecord(MusicState.PlayingHandle, 1);
    if (music != nullptr && music->Playing) Music_Platform_Update(music);
    return 0;
}

int Sound_HandleOutputDeviceChange()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    return Sound_Platform_RestartOutputIfDeviceChanged();
}

// 1 pauses the playing sounds and the beep, 0 resumes exactly those that were playing.
int Sound_SuspendSoundHandles(int pause)
{
    if (!SoundState.Started) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    SuspendPlayingHandles(pause);
    // The beep belongs to no handle, so the playing list does not reach it.
    if (SoundState.BeepOn) {
        SOUND_BUFFER_RECORD* beep = &SoundState.BeepSlots[SoundState.BeepCurrent].Buffer;
        if (pause) SoundBuffer_Halt(beep, 1);
        else SoundBuffer_Start(beep, 1);
    }
    Thread_LeaveLock(lock);
    return 0;
}

int Sound_SuspendSoftSoundPlayers(int pause)
{
    SOUND_MODULE_STATE& s = SoundState;
    if (!s.Started) return -1;
    LOCK_RECORD* lock = &HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock;
    Thread_EnterLock(lock, HV_HERE);
    for (HANDLE_LIST_NODE* node = s.PlayerHead.Next; node != &s.PlayerTail; node = node->Next) {
        SOFTSOUND_HANDLE_RECORD* player = static_cast<SOFTSOUND_HANDLE_RECORD*>(node->Data);
        SOUND_BUFFER_RECORD* buffer = &player->Buffer;
        int usable = buffer->Valid && SoundBuffer_IsUsable(buffer);
        if (!pause) {
            if (player->PlayerPlaying && usable && player->Suspended && player->WasPlaying)
                SoundBuffer_Start(buffer, buffer->Loop);
            if (!player->PlayerPlaying || usable) player->Suspended = 0;
            continue;
        }
        if (!usable || player->Suspended) continue;
        int playing = SoundBuffer_IsPlaying(buffer);
        if (playing == -1) continue;
        player->Suspended = 1;
        player->WasPlaying = playing;
        if (playing) SoundBuffer_Halt(buffer, 1);
    }
    Thread_LeaveLock(lock);
    return 0;
}

// ---- Module settings ----------------------------------------------------------------------------

int SetSoundVolumeCurve(int flag)
{
    SoundState.VolumeCurve = flag;
    return 0;
}

int SetSoundPlayPositionFromMixCursor(int flag)
{
    SoundState.PlayPositionFromMixCursor = flag;
    return 0;
}

int GetSoundPlayPositionFromMixCursor()
{
    return SoundState.PlayPositionFromMixCursor;
}

// Buffers change their kind with the setting, so the old ones go first.
int SetSoundCaptureMixing(int flag)
{
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    if (m.CaptureMode == flag) return 0;
    DeleteAllSoundHandles();
    m.CaptureMode = flag;
    Sound_ResetLimiter();
    return 0;
}

// -1 for a mode outside 0..2; a change restarts a running sound system.
int SetMidiPlayMode(int mode)
{
    if (mode < 0 || mode > 2) return -1;
    if (SoundState.MidiPlayMode == mode) return 0;
    SoundState.MidiPlayMode = mode;
    if (!Sound_Platform_IsOutputReady()) return 0;
    Sound_TerminateSystem();
    return Sound_InitializeSystem();
}

// ---- Helpers of the other sound modules --------------------------------------------------------

SOUND_HANDLE_RECORD* Sound_GetHandleRecordNoOutputCheck(int handle, int noWait)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_SOUND)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block != nullptr && block->PendingLoads != 0 && !noWait) {
        AsyncLoad_WaitRequest(block->RequestIndex);
        block = Handle_IsValid(handle);
    }
    if (block == nullptr || block->LoadResult < 0) return nullptr;
    return SoundRecordOf(block);
}

SOUND_HANDLE_RECORD* Sound_GetHandleRecord(int handle, int noWait)
{
    if (!Sound_Platform_IsOutputReady()) return nullptr;
    return Sound_GetHandleRecordNoOutputCheck(handle, noWait);
}

SOFTSOUND_HANDLE_RECORD* Sound_GetSoftSoundRecord(int handle)
{
    if (!Handle_HasType(handle, HANDLE_TYPE_SOFTSOUND)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block != nullptr && block->PendingLoads != 0) {
        AsyncLoad_WaitRequest(block->RequestIndex);
        block = Handle_IsValid(handle);
    }
    return reinterpret_cast<SOFTSOUND_HANDLE_RECORD*>(block);
}

// 1 when buffers keep their frames and the library mixes them.
int Sound_IsSelfMixing()
{
    return SoundState.SelfMixing.CaptureMode || SoundState.SelfMixing.MixingOutputActive;
}

// Saturates, so that a time past every sound never wraps round to one inside it.
uint64_t Sound_MsToSamples(uint64_t rate, uint64_t milliseconds)
{
    unsigned __int128 samples = static_cast<unsigned __int128>(rate) * milliseconds / 1000;
    return samples > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(samples);
}

uint64_t Sound_SamplesToMs(uint64_t rate, uint64_t samples)
{
    if (rate == 0) return 0;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(samples) * 1000 / rate);
}

uint32_t Sound_FillSilence(const WAVEFORMATEX* format, STREAM_WRITER* writer, uint32_t bytes)
{
    int value = format->wBitsPerSample == 8 ? 127 : 0;
    uint32_t done = 0;
    for (int r = 0; r < 2 && done < bytes; r++) {
        uint32_t n = bytes - done < writer->Room[r] ? bytes - done : writer->Room[r];
        memset(writer->Region[r] + writer->Written[r], value, n);
        writer->Written[r] += n;
        writer->Room[r] -= n;
        done += n;
    }
    return done;
}

} // namespace Harvo

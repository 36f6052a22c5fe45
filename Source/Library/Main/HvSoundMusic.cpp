// Music: "Music" handles holding a MIDI file, loaded from files and images at
// once or on a loader thread; playing one at a time through the MIDI layer of
// the Windows half, and the background music, which falls back to a sound
// handle when the data cannot be played as MIDI. Owns MusicState.
// Calls: HvASyncLoad, HvFile, HvHandle, HvPath, HvSoundLoad, HvSoundPlay,
// HvSoundQuery, HvSoundSettings, HvSystem, Windows/HvSoundMidiWin,
// Windows/HvSoundWin, Windows/HvSystemWin, Windows/HvWindow; reads the records
// of HvSound.
#include "HvSound.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include <cstdio>
#include <cstring>
#include <cwctype>

namespace Harvo {

// Each way of making a music handle ends in Music_LoadImageIntoHandle, which copies the bytes into
// the handle's record and has the platform build a segment from them. Queued loads reach it
// through request callbacks that unpack their parameters, load, and then release or delete the
// handle. MusicState is shared by all the playing code: it names the handle last started and the
// background handle, with a flag telling whether that one is a sound or a music handle. While the
// background is a sound, the stop, state and volume calls act on it, whatever music handle they
// are given.
MUSIC_STATE MusicState;

namespace {

// Counted in wchar_t units, not bytes; the calls that fill the buffer are given sizeof, which is
// 4096 bytes on Windows.
constexpr int FULL_PATH_UNITS = 2048;

void FinishQueued(int handle, int result)
{
    // The handle still counts as pending here, so the lookup must not wait: this code would be
    // waiting for its own request.
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 1);
    // The result is stored before the pending load is finished, so that a caller released from its
    // wait finds a failed load marked as such.
    if (m != nullptr) m->Header.LoadResult = result;
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

void CreateFromFileRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    // Values are read back in the order Music_CreateFromFile packed them, handle first and then
    // path; change both places together.
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    FinishQueued(handle, Music_LoadFileIntoHandle(handle, path, 1));
}

void CreateFromMemImageRequest(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    // Only the pointer and the size travel in the request. The bytes are copied when the load
    // runs, so the caller must keep the image alive until then.
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    size_t size = static_cast<size_t>(AsyncLoad_GetSize(area, &cursor));
    FinishQueued(handle, Music_LoadImageIntoHandle(handle, image, size, 1));
}

// A new music handle loaded by load(handle) at once, or queued with pack.
template <typename LOAD, typename PACK>
int CreateMusic(int async, ASYNC_LOAD_CALLBACK callback, LOAD load, PACK pack)
{
    if (!SoundState.Started) return -1;
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_MUSIC, 0, -1);
    if (handle == -1) return -1;
    if (async) {
        // A queued handle is returned before its load has run. A load that fails later deletes the
        // handle in FinishQueued, so the caller learns of it through later calls on the handle.
        if (Handle_QueueAsyncRequest(handle, callback, [&](uint8_t* a, int* c) { pack(handle, a, c); }) == 0)
            return handle;
        Handle_Delete(handle);
        return -1;
    }
    if (load(handle) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

void DeleteBackground()
{
    // The flag picks the matching delete call, since sound and music handles are different handle
    // types. Zero means no background, which makes a second call do nothing.
    MUSIC_STATE& m = MusicState;
    if (m.BackgroundHandle == 0) return;
    if (m.BackgroundIsSound)
        DeleteSoundHandle(m.BackgroundHandle, 0);
    else
        DeleteMusicHandle(m.BackgroundHandle);
    m.BackgroundHandle = 0;
    m.BackgroundIsSound = 0;
}

void MakeBackground(int handle, int isSound)
{
    MusicState.BackgroundHandle = handle;
    MusicState.BackgroundIsSound = isSound;
}

bool BackgroundIsSound()
{
    return MusicState.BackgroundHandle != 0 && MusicState.BackgroundIsSound;
}

bool EndsInWav(const wchar_t* path)
{
    size_t length = wcslen(path);
    if (length < 3) return false;
    // Only the last three characters are compared, in either case: "a.WAV" has length 5, so end
    // points at index 2 and the test holds.
    const wchar_t* end = path + length - 3;
    return towlower(end[0]) == L'w' && towlower(end[1]) == L'a' && towlower(end[2]) == L'v';
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

MUSIC_HANDLE_RECORD* Music_GetRecord(int handle, int noWait)
{
    // Returns null for a wrong type, a dead handle or a failed load. With noWait 0 it first blocks
    // until a pending load is done; loader callbacks pass 1.
    if (!Handle_HasType(handle, HANDLE_TYPE_MUSIC)) return nullptr;
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block != nullptr && block->PendingLoads != 0 && !noWait) {
        AsyncLoad_WaitRequest(block->RequestIndex);
        // The handle is checked again because a failed load deletes it, which would leave the
        // earlier pointer stale.
        block = Handle_IsValid(handle);
    }
    if (block == nullptr || block->LoadResult < 0) return nullptr;
    return reinterpret_cast<MUSIC_HANDLE_RECORD*>(block);
}

int Music_CreateFromFile(const wchar_t* path, int async)
{
    if (path == nullptr) return -1;
    // A queued load may run after the current folder changed: it carries the absolute path.
    wchar_t fullPath[FULL_PATH_UNITS];
    if (!async || File_MakeAbsolutePathW(path, fullPath, sizeof(fullPath), nullptr) < 0)
        String_CopyBoundedW(fullPath, sizeof(fullPath), path);
    // An immediate load uses the caller's path as it stands; only the queued request carries the
    // fullPath copy.
    return CreateMusic(
        async, CreateFromFileRequest, [&](int handle) { return Music_LoadFileIntoHandle(handle, path, 0); },
        [&](int handle, uint8_t* a, int* c) {
            AsyncLoad_PutInt(a, c, handle);
            AsyncLoad_PutStringW(a, c, fullPath);
        });
}

int Music_CreateFromMemImage(const void* image, size_t size, int async)
{
    if (image == nullptr) return -1;
    return CreateMusic(
        async, CreateFromMemImageRequest,
        [&](int handle) { return Music_LoadImageIntoHandle(handle, image, size, 0); },
        [&](int handle, uint8_t* a, int* c) {
            AsyncLoad_PutInt(a, c, handle);
            AsyncLoad_PutPointer(a, c, image);
            AsyncLoad_PutSize(a, c, size);
        });
}

int Music_LoadFileIntoHandle(int handle, const wchar_t* path, int noWait)
{
    // The handle is checked before the file is opened, so a bad handle costs no file access and
    // leaves nothing to release.
    if (Music_GetRecord(handle, noWait) == nullptr) return -1;
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        Log_AddFormatW(L"Music File Open Error : %s", path);
        return -1;
    }
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // The extra byte keeps the request above zero for an empty file. A negative length, from a
    // failed tell, takes the same error path as a failed allocation.
    void* block = length >= 0 ? Memory_Alloc(static_cast<size_t>(length) + 1, HV_HERE) : nullptr;
    if (block == nullptr) {
        Log_AddFormatW(L"Music File Memory Alloc Error : %s", path);
        File_SourceClose(stream);
        return -1;
    }
    size_t read = File_SourceRead(block, 1, static_cast<size_t>(length), stream);
    File_SourceClose(stream);
    // The count really read is passed on, not the measured length, so a short read never exposes
    // unfilled bytes.
    int result = Music_LoadImageIntoHandle(handle, block, read, noWait);
    // The handle has its own copy by now, so the temporary block is freed whether the load worked
    // or not.
    Memory_Free(block);
    return result;
}

int Music_LoadImageIntoHandle(int handle, const void* image, size_t size, int noWait)
{
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, noWait);
    // A handle takes data once: a record whose Data is already set is refused, so no earlier block
    // is overwritten and lost.
    if (m == nullptr || image == nullptr || m->Data != nullptr) return -1;
    // A size of 0 still allocates one byte, while DataSize keeps the true 0.
    m->Data = Memory_Alloc(size > 0 ? size : 1, HV_HERE);
    if (m->Data == nullptr) {
        Log_AddTextW(L"ミュージックデータを一時的に保存しておくメモリ領域の確保に失敗しました\n");
        return -1;
    }
    memcpy(m->Data, image, size);
    m->DataSize = size;
    if (Music_Platform_CreateSegment(m) < 0) return -1;
    m->Playing = 0;
    return 0;
}

// ---- Loading ---------------------------------------------------------------------------------------

int CreateMusicHandleFromFileW(const wchar_t* path)
{
    return Music_CreateFromFile(path, System_GetAsyncLoadFlag());
}

int CreateMusicHandleFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return CreateMusicHandleFromFileW(w); });
}

int CreateMusicHandleFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return CreateMusicHandleFromFileW(w); });
}

int CreateMusicHandleFromMemImage(const void* image, size_t size)
{
    return Music_CreateFromMemImage(image, size, System_GetAsyncLoadFlag());
}

// Any sound file as a one-buffer stream sound: WAVE read from the file as it plays, others kept compressed.
int CreateMusicSoundHandleFromFileW(const wchar_t* path)
{
    if (path == nullptr) return -1;
    // The create data type is a global setting, so it is saved and put back after the load, also
    // when the load fails.
    int saved = GetSoundCreateDataType();
    SetSoundCreateDataType(EndsInWav(path) ? STREAM_DATA_FROM_SOURCE : STREAM_DATA_COMPRESSED);
    int handle = CreateSoundHandleFromFileWithUnionW(path, 1, -1);
    SetSoundCreateDataType(saved);
    return handle;
}

int CreateMusicSoundHandleFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return CreateMusicSoundHandleFromFileW(w); });
}

int CreateMusicSoundHandleFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length,
                                    [](const wchar_t* w) { return CreateMusicSoundHandleFromFileW(w); });
}

int CreateEmptyMusicHandle()
{
    // The record holds no data yet; Music_LoadFileIntoHandle or Music_LoadImageIntoHandle can fill
    // it later.
    return Handle_Create(HANDLE_TYPE_MUSIC, 0, -1);
}

// ---- Playing ---------------------------------------------------------------------------------------

// 0, or -1; play type 0 returns once the music has ended (or the window closes) and stops it.
int PlayMusicHandle(int handle, int playType)
{
    // This lookup waits for a queued load, so a handle still loading can be played directly.
    if (!Sound_Platform_IsOutputReady() || Music_GetRecord(handle, 0) == nullptr) return -1;
    bool background = MusicState.BackgroundHandle != 0 && MusicState.BackgroundHandle == handle;
    Window_WaitWhileInactive();
    // One music plays at a time, so the last one started is stopped first. The result is ignored,
    // as there may be nothing to stop.
    StopMusicHandle(MusicState.PlayingHandle);
    // The record is looked up anew after the wait and the stop instead of keeping a pointer across
    // them.
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 0);
    if (m == nullptr || Music_Platform_Play(handle, m, playType) < 0) return -1;
    MusicState.MciPlaying = 1;
    MusicState.PlayingHandle = handle;
    MusicState.Loop = playType == SOUND_PLAY_LOOP;
    m = Music_GetRecord(handle, 0);
    if (m != nullptr) {
        m->Playing = 1;
        m->SeenPlaying = 0;
    }
    if (playType != SOUND_PLAY_WAIT) return 0;
    while (System_DispatchWindowMessages() == 0 &&
           (background ? IsMusicPlaying() : IsMusicHandlePlaying(handle)) != 0) {
    }
    // For the background music this also deletes the handle and clears the state, so the handle is
    // no longer valid after a waiting play. Other handles are only stopped and can be played
    // again.
    if (background)
        Sound_StopBackgroundMusic();
    else
        StopMusicHandle(handle);
    return 0;
}

int StopMusicHandle(int handle)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    MUSIC_STATE& s = MusicState;
    // A background sound takes precedence: it is stopped and deleted, and the handle argument is
    // not looked at.
    if (BackgroundIsSound()) {
        StopSoundHandle(s.BackgroundHandle, 0);
        DeleteSoundHandle(s.BackgroundHandle, 0);
        s.BackgroundHandle = 0;
        s.BackgroundIsSound = 0;
        return 0;
    }
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 0);
    if (m == nullptr) return -1;
    // Looping is switched off before the platform stop, so it stays off even when that stop fails.
    s.Loop = 0;
    if (Music_Platform_Stop(m) < 0) return -1;
    m->Playing = 0;
    m->SeenPlaying = 0;
    return 0;
}

int IsMusicHandlePlaying(int handle)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    // While the background is a sound, the answer is about that sound and not about the handle
    // passed in.
    if (BackgroundIsSound()) return IsSoundHandlePlaying(MusicState.BackgroundHandle);
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 0);
    return m != nullptr ? Music_Platform_IsPlaying(m) : -1;
}

int IsMusicPlaying()
{
    const MUSIC_STATE& s = MusicState;
    if (s.BackgroundHandle == 0) return 0;
    // The result is passed through, so it can also be -1 when the state cannot be read.
    return s.BackgroundIsSound ? IsSoundHandlePlaying(s.BackgroundHandle) : IsMusicHandlePlaying(s.BackgroundHandle);
}

int64_t GetMusicHandlePlayPositionMs(int handle)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 0);
    return m != nullptr ? Music_Platform_GetPositionMs(m) : -1;
}

int64_t GetMusicPlayPositionMs()
{
    if (!Sound_Platform_IsOutputReady() || IsMusicPlaying() == 0) return -1;
    return Music_Platform_GetMciPositionMs();
}

// Plays a MIDI file as the background music, or, when it is no MIDI the platform plays, as a sound.
int PlayMusicFileW(const wchar_t* path, int playType)
{
    DeleteBackground();
    int music = Music_CreateFromFile(path, 0);
    // A failed load ends here. The sound fallback below is reached when the load worked but
    // PlayMusicHandle returned -1.
    if (music == -1) return -1;
    // Registered before playing, because PlayMusicHandle compares the handle with BackgroundHandle
    // to choose how a waiting play ends.
    MakeBackground(music, 0);
    if (PlayMusicHandle(music, playType) != -1) return 0;
    // Cleared before the delete, so that the state never names a deleted handle, even if the sound
    // load below fails too.
    MusicState.BackgroundHandle = 0;
    DeleteMusicHandle(music);
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    param.DataType = STREAM_DATA_COMPRESSED;
    int sound = Sound_LoadFileWithParam(&param, path, 1, -1, 0, 0);
    if (sound == -1) return -1;
    MakeBackground(sound, 1);
    // Restart 1 plays from the beginning. The result is not checked, so 0 means the sound was
    // loaded and made the background.
    PlaySoundHandle(sound, playType, 1);
    return 0;
}

int PlayMusicFile(const char* path, int playType)
{
    return CharCode_CallWithWide(path, [&](const wchar_t* w) { return PlayMusicFileW(w, playType); });
}

int PlayMusicFileLen(const char* path, size_t length, int playType)
{
    return CharCode_CallWithWideLen(path, length, [&](const wchar_t* w) { return PlayMusicFileW(w, playType); });
}

int PlayMusicFromMemImage(const void* image, size_t size, int playType)
{
    DeleteBackground();
    int music = Music_CreateFromMemImage(image, size, 0);
    // Here the choice falls at loading: an image that loads as music stays the background whatever
    // its play returns, and the sound path is taken only when the load fails.
    if (music != -1) {
        MakeBackground(music, 0);
        PlayMusicHandle(music, playType);
        return 0;
    }
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    int sound = Sound_LoadFromMemImageWithParam(&param, 1, -1, image, size, 1, -1, 0, 0);
    if (sound == -1) return -1;
    MakeBackground(sound, 1);
    PlaySoundHandle(sound, playType, 1);
    return 0;
}

int Sound_StopBackgroundMusic()
{
    MUSIC_STATE& s = MusicState;
    if (s.BackgroundHandle == 0) return 0;
    if (s.BackgroundIsSound) {
        StopSoundHandle(s.BackgroundHandle, 0);
        DeleteSoundHandle(s.BackgroundHandle, 0);
    } else {
        // The flag is 0 in this branch, so StopMusicHandle works on the music record and not on a
        // background sound. Stopping comes before the delete because it needs that record.
        StopMusicHandle(s.BackgroundHandle);
        DeleteMusicHandle(s.BackgroundHandle);
    }
    s.BackgroundHandle = 0;
    s.BackgroundIsSound = 0;
    return 0;
}

int SetMusicVolume(int volume)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    if (BackgroundIsSound())
        SetSoundHandleVolume(volume, MusicState.BackgroundHandle);
    else
        Music_Platform_SetVolume(volume);
    return 0;
}

int SetMusicHandleVolume(int volume, int handle)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(handle, 0);
    if (m == nullptr) return -1;
    // The volume is kept in the record and also applied at once, even if this handle is not the
    // one playing.
    m->Volume = volume;
    // Asked here as well as in SetMusicVolume, because this path returns the sound call's own
    // result while SetMusicVolume drops it and returns 0.
    if (BackgroundIsSound()) return SetSoundHandleVolume(volume, MusicState.BackgroundHandle);
    return SetMusicVolume(volume);
}

} // namespace Harvo

// MIDI playback of music handles: DirectMusic segments over the DirectSound
// output in MIDI modes 1 and 2, else the MCI sequencer, which plays files and
// so gets the data through a temporary file; when the sequencer cannot open
// it, the data is tried as a sound handle. Owns the MIDI state below; the
// window procedure hands it the sequencer's end notices.
// Calls: HvSystemWin, ../HvFile, ../HvSoundLoad, ../HvSoundMusic,
// ../HvSoundPlay, ../HvSoundSettings; reads the records of HvSoundWin,
// HvWindow, ../HvSound.
#include <initguid.h>

#include "HvSoundWin.h"
#include "../HvFile.h"
#include "../HvLog.h"
#include "../HvSystem.h"
#include "../HvWindow.h"

#include <dmusici.h>

#include <cstring>

namespace Harvo {

namespace {

// Device is 0 while no sequencer is open, and an empty TempPath means there is no temporary file.
// TempInUse is set once the sequencer plays from that file, which tells Stop to delete it. Loader
// and Performance are either both set or both null.
struct MIDI_STATE {
    UINT Device;
    int TempInUse;
    wchar_t TempPath[TEMP_PATH_CHARS];
    IDirectMusicLoader8* Loader;
    IDirectMusicPerformance8* Performance;
    // In hundredths of a decibel, read once in Music_Platform_InitDirectMusic; SetVolume scales
    // from it.
    long MasterVolume;
};

MIDI_STATE Midi;

// Nulls the caller's own pointer, so a second call does nothing and Music_Platform_End can run
// after a start that got only part of the way.
template <typename T>
void ReleaseInterface(T*& object)
{
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Returns the MCI error code, 0 for success. The flags also tell MCI which fields of the parameter
// block are filled in.
DWORD Mci(UINT device, UINT message, DWORD_PTR flags, void* parameters)
{
    return WinAPI.mciSendCommandW(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
}

// Callers close the device before they delete the temporary file, because the sequencer may still
// hold that file open.
void CloseDevice()
{
    Mci(Midi.Device, MCI_CLOSE, 0, nullptr);
    Midi.Device = 0;
}

void DeleteTempFile()
{
    if (Midi.TempPath[0] != 0) File_DeleteTempFile(Midi.TempPath);
    Midi.TempPath[0] = 0;
    Midi.TempInUse = 0;
}

// The data in a new temporary file; false when none can be written.
bool WriteTempFile(const MUSIC_HANDLE_RECORD* music)
{
    // There is room for one path only, so the earlier file has to go before its name is
    // overwritten, or it would stay on disk.
    DeleteTempFile();
    HANDLE file = File_CreateTempFile(Midi.TempPath, TEMP_PATH_CHARS, L"mid");
    if (file == nullptr) {
        // Whatever the failed call left in the buffer must not be taken for a file to delete
        // later.
        Midi.TempPath[0] = 0;
        return false;
    }
    int written = File_WriteData(file, music->Data, music->DataSize, nullptr);
    // The file is closed before the sequencer opens it by name.
    File_CloseWriteFile(file);
    if (written == 0) return true;
    DeleteTempFile();
    return false;
}

// The sequencer could not open the data: it plays as a sound handle, the new background music.
int PlayAsSound(const MUSIC_HANDLE_RECORD* music, int playType)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    param.DataType = STREAM_DATA_COMPRESSED;
    int sound = Sound_LoadFromMemImageWithParam(&param, 1, -1, music->Data, static_cast<size_t>(music->DataSize), 1,
                                                -1, 0, 0);
    if (sound == -1) {
        MusicState.BackgroundHandle = 0;
        return -1;
    }
    SetSoundHandleVolume(music->Volume, sound);
    MUSIC_STATE& s = MusicState;
    // The old background goes only after the new sound is loaded and the volume read, because the
    // music passed in may be that same background handle. BackgroundIsSound says which kind of
    // handle is stored, and so which delete function fits.
    if (s.BackgroundHandle != 0) {
        if (s.BackgroundIsSound)
            DeleteSoundHandle(s.BackgroundHandle, 0);
        else
            DeleteMusicHandle(s.BackgroundHandle);
    }
    s.BackgroundHandle = sound;
    s.BackgroundIsSound = 1;
    PlaySoundHandle(sound, playType, 1);
    return 0;
}

// Starts the sequencer on the temporary file; 0, or -1 with no device open.
int PlayWithMci(MUSIC_HANDLE_RECORD* music, int playType)
{
    if (!WriteTempFile(music)) return -1;
    MCI_OPEN_PARMSW open{};
    open.lpstrDeviceType = L"sequencer";
    open.lpstrElementName = Midi.TempPath;
    // An open failure is the one case that falls back to a sound handle. Errors after this point
    // close the device, log and return -1.
    if (Mci(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open) != 0) {
        DeleteTempFile();
        return PlayAsSound(music, playType);
    }
    Midi.Device = open.wDeviceID;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    const wchar_t* failure = nullptr;
    if (Mci(Midi.Device, MCI_STATUS, MCI_STATUS_ITEM, &status) != 0) {
        failure = L"ＭＩＤＩ演奏開始処理でエラーが起きました１\n";
    } else if (LOWORD(status.dwReturn) != LOWORD(MIDI_MAPPER)) {
        failure = L"ＭＩＤＩ演奏開始処理でエラーが起きました２\n";
    } else {
        MCI_PLAY_PARMS play{};
        // MCI_NOTIFY makes the play command return at once and posts the end notice to this
        // window, from where it reaches Sound_Platform_OnMciNotify.
        play.dwCallback = reinterpret_cast<DWORD_PTR>(WindowState.MainWindow);
        if (Mci(Midi.Device, MCI_PLAY, MCI_NOTIFY, &play) == 0) {
            // The sequencer reads from the file while it plays, so the file stays until
            // Music_Platform_Stop, the next WriteTempFile or Music_Platform_End.
            Midi.TempInUse = 1;
            return 0;
        }
        failure = L"ＭＩＤＩ演奏に失敗しました\n";
    }
    CloseDevice();
    Log_AddTextW(failure);
    DeleteTempFile();
    return -1;
}

IDirectMusicSegment8* SegmentOf(MUSIC_HANDLE_RECORD* music)
{
    return static_cast<IDirectMusicSegment8*>(music->Segment);
}

// The performance clock in ms. The position queries also ask for the segment
// state at that music time and let it go again; the position is the clock's.
int64_t PerformanceMs(bool askSegmentState)
{
    REFERENCE_TIME now = 0;
    MUSIC_TIME musicTime = 0;
    // -1 stands for "no clock", which is why the position queries test for a negative value before
    // they subtract the start time.
    if (Midi.Performance == nullptr || FAILED(Midi.Performance->GetTime(&now, &musicTime))) return -1;
    IDirectMusicSegmentState* state = nullptr;
    if (askSegmentState && SUCCEEDED(Midi.Performance->GetSegmentState(&state, musicTime)) && state != nullptr)
        state->Release();
    // Reference time counts units of 100 ns, 10000 to the millisecond: 25000000 gives 2500 ms.
    return now / 10000;
}

// The mode setting alone is not enough, since the performance may not exist. Where this is false,
// playing goes to the sequencer and segment work is skipped.
bool DirectMusicMode()
{
    return SoundState.MidiPlayMode != 0 && Midi.Performance != nullptr;
}

// Logs every DirectMusic port, then lets both interfaces go.
int LogPorts()
{
    IDirectMusic* music = nullptr;
    if (FAILED(WinAPI.CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                                       reinterpret_cast<void**>(&music)))) {
        Log_AddTextW(L"DirectMusic オブジェクトの取得に失敗しました\n");
        return -1;
    }
    IDirectMusic8* music8 = nullptr;
    if (FAILED(music->QueryInterface(IID_IDirectMusic8, reinterpret_cast<void**>(&music8)))) {
        music->Release();
        Log_AddTextW(L"DirectMusic8 オブジェクトの取得に失敗しました\n");
        return -1;
    }
    DMUS_PORTCAPS caps;
    for (DWORD i = 0;; i++) {
        memset(&caps, 0, sizeof(caps));
        caps.dwSize = sizeof(caps);
        // An index past the last port gives S_FALSE, which is a success code, so the loop has to
        // compare with S_OK to end.
        if (music8->EnumPort(i, &caps) != S_OK) break;
        // Forces a terminator so that %s cannot read past the array.
        caps.wszDescription[DMUS_MAX_DESCRIPTION - 1] = 0;
        Log_AddFormatW(L"%s  Device%d:%s ", caps.dwClass == DMUS_PC_OUTPUTCLASS ? L"Output port" : L"Input port",
                       static_cast<int>(i), caps.wszDescription);
    }
    music8->Release();
    music->Release();
    return 0;
}

} // namespace

// ---- Start-up and end -------------------------------------------------------------------------

int Music_Platform_CreateDirectMusic()
{
    SoundState.Output.XAudio2 = 0;
    Log_AddTextW(L"DirectSound8 の初期化を行います\n");
    const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
    if (FAILED(WinAPI.CoCreateInstance(CLSID_DirectMusicLoader, nullptr, context, IID_IDirectMusicLoader8,
                                       reinterpret_cast<void**>(&Midi.Loader)))) {
        Midi.Loader = nullptr;
        Log_AddTextW(L"DirectMusicLoader8 オブジェクトの作成に失敗しました\n");
        Log_AddTextW(L"前バージョンでの初期化処理に移ります\n");
        return 1;
    }
    // If the performance cannot be made, the loader is released too, so that no half-built pair
    // remains. The return value 1 reports either failure.
    if (FAILED(WinAPI.CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, context, IID_IDirectMusicPerformance8,
                                       reinterpret_cast<void**>(&Midi.Performance)))) {
        Midi.Performance = nullptr;
        ReleaseInterface(Midi.Loader);
        Log_AddTextW(L"DirectMusicPerformance オブジェクトの作成に失敗しました\n");
        Log_AddTextW(L"前バージョンでの初期化処理に移ります\n");
        return 1;
    }
    return 0;
}

// Needs the performance from Music_Platform_CreateDirectMusic and a DirectSound object already in
// SoundOutput.Object.
int Music_Platform_InitDirectMusic()
{
    if (LogPorts() < 0) return -1;
    // InitAudio gets the library's existing DirectSound object rather than creating one, so both
    // share one output.
    IDirectSound* sound = static_cast<IDirectSound*>(SoundOutput.Object);
    DMUS_AUDIOPARAMS params{};
    params.dwSize = sizeof(params);
    params.fInitNow = TRUE;
    params.dwValidData = DMUS_AUDIOPARAMS_FEATURES | DMUS_AUDIOPARAMS_SAMPLERATE;
    params.dwFeatures = DMUS_AUDIOF_ALL;
    params.dwSampleRate = 44100;
    // Mode 2 takes the plain stereo path; mode 1 takes the shared stereo path with reverb.
    DWORD path = SoundState.MidiPlayMode == 2 ? DMUS_APATH_DYNAMIC_STEREO : DMUS_APATH_SHARED_STEREOPLUSREVERB;
    IDirectMusic* created = nullptr;
    if (FAILED(Midi.Performance->InitAudio(&created, &sound, nullptr, path, 64, DMUS_AUDIOF_ALL, &params))) {
        Log_AddTextW(L"DirectMusicPerformanceオブジェクトの初期化に失敗しました\n");
        return -1;
    }
    // InitAudio hands back a reference of our own. The performance keeps its own, so this one is
    // dropped at once.
    ReleaseInterface(created);
    // Stays 0, meaning no attenuation, if the performance has no master volume to report.
    Midi.MasterVolume = 0;
    Midi.Performance->GetGlobalParam(GUID_PerfMasterVolume, &Midi.MasterVolume, sizeof(Midi.MasterVolume));
    return 0;
}

int Music_Platform_End()
{
    if (Midi.Device != 0) CloseDevice();
    DeleteTempFile();
    // Playback is stopped first and CloseDown comes before the final Release, the order
    // DirectMusic asks for.
    if (Midi.Performance != nullptr) {
        Midi.Performance->Stop(nullptr, nullptr, 0, 0);
        Midi.Performance->CloseDown();
    }
    ReleaseInterface(Midi.Performance);
    ReleaseInterface(Midi.Loader);
    MusicState.MciPlaying = 0;
    MusicState.PlayingHandle = 0;
    return 0;
}

// ---- Segments ---------------------------------------------------------------------------------

// The DirectMusic segment of the handle's data; nothing in MCI mode.
int Music_Platform_CreateSegment(MUSIC_HANDLE_RECORD* music)
{
    if (!DirectMusicMode()) return 0;
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.llMemLength = static_cast<LONGLONG>(music->DataSize);
    desc.pbMemData = static_cast<LPBYTE>(music->Data);
    // The loader caches what it has loaded. Clearing it first keeps earlier objects from piling up
    // there or being handed back for this data.
    Midi.Loader->ClearCache(GUID_DirectMusicAllTypes);
    IDirectMusicSegment8* segment = nullptr;
    if (FAILED(Midi.Loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)))) {
        Log_AddTextW(L"ミュージックデータから DirectMusicSegment8 を取得する処理が失敗しました\n");
        return -1;
    }
    // Marks the data as a standard MIDI file so that its instruments are chosen accordingly. This
    // has to come before Download, which sends those instruments to the synthesizer.
    segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    segment->Download(Midi.Performance);
    music->Segment = segment;
    return 0;
}

// Undoes CreateSegment in reverse: unload the instruments, let the loader forget the object, then
// drop our reference. Performance and Loader are tested one by one because handles may outlive
// them, and a handle without a segment is left alone.
int Music_Platform_ReleaseSegment(MUSIC_HANDLE_RECORD* music)
{
    IDirectMusicSegment8* segment = SegmentOf(music);
    if (segment == nullptr) return 0;
    if (Midi.Performance != nullptr) segment->Unload(Midi.Performance);
    if (Midi.Loader != nullptr) Midi.Loader->ReleaseObjectByUnknown(segment);
    segment->Release();
    music->Segment = nullptr;
    return 0;
}

// ---- Playing ----------------------------------------------------------------------------------

int Music_Platform_Play(int, MUSIC_HANDLE_RECORD* music, int playType)
{
    if (!DirectMusicMode()) return PlayWithMci(music, playType);
    IDirectMusicSegment8* segment = SegmentOf(music);
    if (segment == nullptr) return -1;
    // The repeat count must be set before the segment starts.
    segment->SetRepeats(playType == SOUND_PLAY_LOOP ? DMUS_SEG_REPEAT_INFINITE : 0);
    if (FAILED(Midi.Performance->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_REFTIME, 0, nullptr, nullptr,
                                               nullptr)))
        return -1;
    // Kept in milliseconds of the performance clock, the zero point for
    // Music_Platform_GetPositionMs.
    music->StartTime = static_cast<int>(PerformanceMs(false));
    Midi.TempInUse = 0;
    return 0;
}

// The sequencer's end notice: a looping music starts again, any other closes
// the device. A loop that fell back to a sound handle has no device; the
// notice leaves it playing.
int Sound_Platform_OnMciNotify()
{
    MUSIC_STATE& s = MusicState;
    if (s.Loop) {
        MCI_PLAY_PARMS play{};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(WindowState.MainWindow);
        // MCI_FROM with position 0 rewinds, since the sequencer stands at the end of the piece.
        // MCI_NOTIFY is asked for again because each notice covers one play command only.
        play.dwFrom = 0;
        Mci(Midi.Device, MCI_PLAY, MCI_NOTIFY | MCI_FROM, &play);
        s.MciPlaying = 1;
        return 0;
    }
    if (s.MciPlaying) {
        if (Midi.Device != 0) CloseDevice();
        s.MciPlaying = 0;
    }
    return 0;
}

int Music_Platform_Stop(MUSIC_HANDLE_RECORD* music)
{
    if (!DirectMusicMode()) {
        // Reuses the end-notice path to close the device. That happens only with Loop off; with
        // Loop set, the same call would start the music again.
        Sound_Platform_OnMciNotify();
        // Lets notices that are already queued be handled now instead of after a later play has
        // begun.
        for (int i = 0; i < 5; i++) System_DispatchWindowMessages();
    } else if (SegmentOf(music) != nullptr) {
        Midi.Performance->StopEx(SegmentOf(music), 0, 0);
    }
    // Comes after the device was closed above, so the sequencer no longer holds the file.
    if (Midi.TempInUse) DeleteTempFile();
    return 0;
}

// Reads stored state only: the MCI flag in mode 0, else the value Music_Platform_Update last
// wrote. -1 means a DirectMusic mode without a performance.
int Music_Platform_IsPlaying(MUSIC_HANDLE_RECORD* music)
{
    if (SoundState.MidiPlayMode == 0) return MusicState.MciPlaying;
    return DirectMusicMode() ? music->Playing : -1;
}

int Music_Platform_Update(MUSIC_HANDLE_RECORD* music)
{
    if (!DirectMusicMode() || SegmentOf(music) == nullptr) return 0;
    int playing = Midi.Performance->IsPlaying(SegmentOf(music), nullptr) == S_OK;
    // A segment starts a little after PlaySegmentEx returns, so an early "not playing" does not
    // mean the end. Playing is left alone until the segment has been seen running once, and
    // follows the real state from the next call on.
    if (!music->SeenPlaying) {
        music->SeenPlaying = playing;
        return 0;
    }
    music->Playing = playing;
    return 0;
}

int64_t Music_Platform_GetMciPositionMs()
{
    if (DirectMusicMode()) {
        MUSIC_HANDLE_RECORD* music = Music_GetRecord(MusicState.PlayingHandle, 1);
        int64_t now = PerformanceMs(true);
        // With a start time of 5000 and a clock at 7500 the position is 2500 ms. The clock keeps
        // running through repeats, so a looping music counts on past its length.
        return music != nullptr && now >= 0 ? now - music->StartTime : -1;
    }
    if (SoundState.MidiPlayMode != 0 || Midi.Device == 0) return -1;
    MCI_SET_PARMS set{};
    // The sequencer's own time unit depends on the file, so milliseconds are set before each
    // query.
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    if (Mci(Midi.Device, MCI_SET, MCI_SET_TIME_FORMAT, &set) != 0) return -1;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    if (Mci(Midi.Device, MCI_STATUS, MCI_STATUS_ITEM, &status) != 0) return -1;
    return static_cast<int64_t>(status.dwReturn);
}

int64_t Music_Platform_GetPositionMs(MUSIC_HANDLE_RECORD* music)
{
    if (!DirectMusicMode()) return Music_Platform_GetMciPositionMs();
    int64_t now = PerformanceMs(true);
    return now >= 0 ? now - music->StartTime : -1;
}

// 255 restores the master volume found at start-up; DirectMusic only.
int Music_Platform_SetVolume(int volume)
{
    if (!DirectMusicMode()) return 0;
    // The scale divides by 256, so 255 is handled apart to hit the full level. With a master
    // volume of 0, volume 128 gives 5000 - 10000 = -5000, that is -50 dB, and volume 0 gives
    // -10000.
    long value = volume == 255 ? Midi.MasterVolume
                               : static_cast<long>((Midi.MasterVolume + 10000) / 256.0 * volume) - 10000;
    Midi.Performance->SetGlobalParam(GUID_PerfMasterVolume, &value, sizeof(value));
    return 0;
}

} // namespace Harvo

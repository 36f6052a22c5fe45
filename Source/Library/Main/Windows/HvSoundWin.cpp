// Sound output start-up and device selection: the output settings, the choice
// among the output kinds with their fall-backs, the sound-streaming thread,
// the restart after a change of the default device and its notification
// client. Owns SoundOutput.
// Calls: HvSoundAsio, HvSoundDirectSound, HvSoundMidiWin, HvSoundWasapi,
// HvSoundWaveOut, HvSoundXAudio2, HvSystemWin, HvThreadWin, ../HvSound,
// ../HvSoundStream; reads the records of HvWindow, ../HvHandle.
#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvWindow.h"

#include <new>

namespace Harvo {

SOUND_OUTPUT_STATE SoundOutput;

namespace {

// The output kinds by their start and end; kinds not built here start as failed.
struct SOUND_OUTPUT_BACKEND {
    int (*Start)();
    int (*End)();
};

const SOUND_OUTPUT_BACKEND OutputBackends[] = {
    {nullptr, nullptr},
    {Sound_Platform_StartDirectSound, Sound_Platform_EndDirectSound},
    {Sound_Platform_StartXAudio2, Sound_Platform_EndXAudio2},
    {Sound_Platform_StartWasapi, Sound_Platform_EndWasapi},
    {Sound_Platform_StartAsio, Sound_Platform_EndAsio},
    {Sound_Platform_StartWaveOut, Sound_Platform_EndWaveOut},
};

int StartKind(int kind)
{
    const SOUND_OUTPUT_BACKEND& backend = OutputBackends[kind];
    if (backend.Start == nullptr || backend.Start() < 0) return -1;
    SoundState.OutputKind = kind;
    return 0;
}

// A kind that feeds the device through the mixer; its setting goes when it fails.
int StartMixingKind(int* flag, int kind)
{
    SoundState.SelfMixing.MixingOutputActive = 1;
    if (StartKind(kind) == 0) return 0;
    *flag = 0;
    SoundState.SelfMixing.MixingOutputActive = 0;
    return -1;
}

// Tries the kinds the settings ask for, falling back until one starts; -1
// when DirectSound, the last resort, fails too.
int SelectAndStart()
{
    SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    for (;;) {
        if (SoundState.MidiPlayMode != 0) {
            // Without DirectMusic, MCI plays MIDI and the output is chosen as usual.
            if (Music_Platform_CreateDirectMusic() != 0) {
                SoundState.MidiPlayMode = 0;
                continue;
            }
            if (StartKind(SOUND_OUTPUT_DIRECTSOUND) < 0) {
                Music_Platform_End();
                return -1;
            }
            return Music_Platform_InitDirectMusic();
        }
        if (o.Asio) {
            if (StartMixingKind(&o.Asio, SOUND_OUTPUT_ASIO) == 0) return 0;
            continue;
        }
        if (o.WaveOut) {
            if (StartMixingKind(&o.WaveOut, SOUND_OUTPUT_WAVEOUT) == 0) return 0;
            continue;
        }
        if (!o.DirectSoundFamily) {
            if (StartKind(SOUND_OUTPUT_WASAPI) == 0) return 0;
            continue;
        }
        if (o.XAudio2) {
            if (StartKind(SOUND_OUTPUT_XAUDIO2) == 0) return 0;
            o.XAudio2 = 0;
            continue;
        }
        return StartKind(SOUND_OUTPUT_DIRECTSOUND);
    }
}

void StreamThreadProc(THREAD_RECORD*, void*)
{
    while (SoundOutput.StreamStopState != 1 && SoundState.Started) {
        LOCK_RECORD* sound = &HandleTypes[HANDLE_TYPE_SOUND].Lock;
        Thread_EnterLock(sound, HV_HERE);
        Sound_ProcessStreamSounds();
        Sound_Update3DPlayingList();
        Sound_PrunePlayingList();
        Thread_LeaveLock(sound);
        LOCK_RECORD* soft = &HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock;
        Thread_EnterLock(soft, HV_HERE);
        Sound_ProcessSoftSoundPlayers();
        Thread_LeaveLock(soft);
        WinAPI.Sleep(10);
    }
    SoundOutput.StreamStopState = 2;
}

int Refused()
{
    return SoundState.Started ? -1 : 0;
}

} // namespace

// ---- Notification client -------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE K_CMMNotificationClient::QueryInterface(REFIID id, void** object)
{
    if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE K_CMMNotificationClient::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&ReferenceCount));
}

// Deletes the client at zero; its block came from the library's allocator.
ULONG STDMETHODCALLTYPE K_CMMNotificationClient::Release()
{
    LONG count = InterlockedDecrement(&ReferenceCount);
    if (count == 0) {
        this->~K_CMMNotificationClient();
        Memory_Free(this);
    }
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE K_CMMNotificationClient::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR)
{
    if (flow == eRender && role == eConsole) SoundOutput.DefaultDeviceChanged = 1;
    return S_OK;
}

K_CMMNotificationClient* Sound_Platform_CreateNotificationClient()
{
    void* block = Memory_Alloc(sizeof(K_CMMNotificationClient), HV_HERE);
    return block != nullptr ? new (block) K_CMMNotificationClient() : nullptr;
}

// ---- Output start and end ------------------------------------------------------------------

// 0, or -1 when no output could start (or one runs already).
int Sound_Platform_StartOutput()
{
    WinAPI_EnsureLoaded();
    if (SoundOutput.Object != nullptr) return -1;
    SoundState.BufferOps = nullptr;
    int started = SelectAndStart();
    // The kind that started holds the driver now; one that is not WASAPI left the enumerator.
    Sound_Platform_DiscardPreparedOutput();
    if (started < 0) return -1;
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    if (!o.WaveOut && !o.Asio && o.DirectSoundFamily && !o.XAudio2) Sound_Platform_CompleteDirectSound();
    Sound_Platform_ResetListener();
    return 0;
}

int Sound_Platform_EndOutput()
{
    WinAPI_EnsureLoaded();
    SoundState.SoundFileHandle = -1;
    Music_Platform_End();
    int kind = SoundState.OutputKind;
    int result = 0;
    if (kind != SOUND_OUTPUT_NONE && OutputBackends[kind].End != nullptr) result = OutputBackends[kind].End();
    SoundState.OutputKind = SOUND_OUTPUT_NONE;
    SoundState.BufferOps = nullptr;
    SoundState.SelfMixing.MixingOutputActive = 0;
    SoundOutput.Object = nullptr;
    return result;
}

int Sound_Platform_IsOutputReady()
{
    return SoundOutput.Object != nullptr ? 1 : 0;
}

int Sound_Platform_StartThread(THREAD_RECORD* thread, THREAD_PROCEDURE procedure)
{
    if (Thread_Start(thread, procedure, nullptr) < 0) {
        thread->Thread = nullptr;
        return -1;
    }
    WinAPI.SetThreadPriority(thread->Thread, THREAD_PRIORITY_TIME_CRITICAL);
    // The new thread suspends itself first; wake it once it has.
    for (int tries = 0; tries < 1000 && Thread_Wake(thread) == 0; tries++) WinAPI.Sleep(1);
    return 0;
}

// With one logical processor the message pass does the streaming work instead.
int Sound_Platform_StartStreamThread()
{
    SoundOutput.StreamThread.Thread = nullptr;
    SoundOutput.StreamStopState = 0;
    if (WindowState.Settings.LogicalProcessors > 1) {
        Sound_Platform_StartThread(&SoundOutput.StreamThread, StreamThreadProc);
    }
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    if (!o.DirectSoundFamily || o.Asio || o.WaveOut) return 0;
    if (o.XAudio2) {
        // A started XAudio2 left the indentation of its start-up for this line to end.
        Log_IndentDecrease();
        Log_AddTextW(L"XAudio2 の初期化は正常に終了しました\n");
    } else {
        Log_AddTextW(L"DirectSound の初期化は正常に終了しました\n");
    }
    return 0;
}

// Waits until the thread has left its loop and ended, also once a quit stopped the message pass.
int Sound_Platform_StopStreamThread()
{
    THREAD_RECORD& thread = SoundOutput.StreamThread;
    if (thread.Thread == nullptr) return 0;
    SoundOutput.StreamStopState = 1;
    int pumping = 1;
    while (SoundOutput.StreamStopState == 1) {
        if (pumping && System_DispatchWindowMessages() != 0) pumping = 0;
        WinAPI.Sleep(2);
    }
    WinAPI.WaitForSingleObject(thread.Thread, INFINITE);
    Thread_Close(&thread);
    return 0;
}

int Sound_Platform_RestartOutputIfDeviceChanged()
{
    if (!SoundOutput.DefaultDeviceChanged) return 0;
    SoundOutput.DefaultDeviceChanged = 0;
    if (SoundState.OutputKind != SOUND_OUTPUT_WASAPI) return 0;
    Sound_Platform_EndWasapi();
    SOUND_OUTPUT_SETTINGS settings = SoundState.Output;
    if (Sound_Platform_StartWasapi() == 0) return 0;
    // The kind stays while the library runs: buffers go on being self-mixed, without a device.
    SoundState.Output = settings;
    SoundState.SelfMixing.MixingOutputActive = 1;
    return -1;
}

// ---- Settings ------------------------------------------------------------------------------

int SetAsioOutput(int on, int bufferSize, int sampleRate)
{
    if (Refused()) return -1;
    SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    o.Asio = on ? 1 : 0;
    o.AsioOptionsGiven = on ? 1 : 0;
    o.AsioBufferSize = on ? bufferSize : 0;
    o.AsioSampleRate = on ? sampleRate : 0;
    if (on) o.XAudio2 = o.WaveOut = 0;
    return 0;
}

int SetWaveOutOutput(int on, int bufferLength, int sampleRate)
{
    if (Refused()) return -1;
    SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    o.WaveOut = on ? 1 : 0;
    o.WaveOutOptionsGiven = on ? 1 : 0;
    o.WaveOutBufferLength = on ? bufferLength : 0;
    o.WaveOutSampleRate = on ? sampleRate : 0;
    if (on) {
        o.DirectSoundFamily = 1;
        o.XAudio2 = o.Asio = 0;
    }
    return 0;
}

int SetWasapiOutput(int on, int exclusive, int64_t latency, int sampleRate)
{
    if (Refused()) return -1;
    SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    o.WasapiOptionsGiven = on ? 1 : 0;
    o.WasapiExclusive = on ? exclusive : 0;
    o.WasapiLatency = on ? latency : 0;
    o.WasapiSampleRate = on ? sampleRate : 0;
    if (on) o.XAudio2 = o.DirectSoundFamily = o.Asio = o.WaveOut = 0;
    else o.DirectSoundFamily = 1;
    return 0;
}

int SetXAudio2Output(int on)
{
    if (Refused()) return -1;
    SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    o.XAudio2 = on ? 1 : 0;
    if (on) {
        o.DirectSoundFamily = 1;
        o.Asio = o.WaveOut = 0;
    }
    return 0;
}

int SetAsioDriverIndex(int index)
{
    if (Refused()) return -1;
    SoundState.Output.AsioDriverIndex = index;
    return 0;
}

int SetSoundSoftwareBufferMode(int flag)
{
    SoundState.Output.SoftwareBuffers = flag;
    return 0;
}

const void* GetSoundOutputObject()
{
    return SoundOutput.Object;
}

} // namespace Harvo

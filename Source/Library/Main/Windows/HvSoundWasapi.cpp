// WASAPI output: the default render endpoint in shared or exclusive mode,
// fed by one time-critical thread with the library's own mix of every
// playing sound buffer, and restarted when the default device changes.
// Calls: HvSoundWin, HvThreadWin, ../HvSoundBuffer, ../HvSoundMix; reads the
// records of ../HvSound.
#include <initguid.h>

#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <functiondiscoverykeys_devpkey.h>

#include <cstring>

namespace Harvo {

namespace {

SOUND_WASAPI_STATE& Wasapi()
{
    return SoundOutput.Wasapi;
}

// Bits is the size of a sample in memory and ValidBits the part that carries sound, so {32, 24, 0}
// is a 24-bit sample in a 32-bit slot.
struct EXCLUSIVE_FORMAT {
    WORD Bits;
    WORD ValidBits;
    int Float;
};

// The order of both tables is the order of the attempts: all five sample formats at one rate, then
// the next rate, 6 * 5 = 30 entries in all.
const DWORD ExclusiveRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
const EXCLUSIVE_FORMAT ExclusiveFormats[] = {{16, 16, 0}, {24, 24, 0}, {32, 24, 0}, {32, 32, 0}, {32, 32, 1}};
const int EXCLUSIVE_ENTRIES = CountOf(ExclusiveRates) * CountOf(ExclusiveFormats);

// Where a failed start-up sends the next attempt of the output selection.
enum FALLBACK {
    TO_DIRECTSOUND,
    TO_SHARED,
};

template <typename T>
void ReleaseObject(T*& object)
{
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Works on a start-up that stopped at any point, because each field is tested and then nulled. The
// mixing thread must not be running, as it uses Render, Client and Event without a lock.
void ReleaseAll()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    ReleaseObject(w.Render);
    ReleaseObject(w.Clock);
    if (w.Event != nullptr) WinAPI.CloseHandle(w.Event);
    w.Event = nullptr;
    ReleaseObject(w.Client);
    ReleaseObject(w.Device);
    // The callback is unregistered while the enumerator and the notification object both still
    // exist; only then are they released.
    if (w.NotificationRegistered) w.Enumerator->UnregisterEndpointNotificationCallback(
        reinterpret_cast<IMMNotificationClient*>(w.Notification));
    w.NotificationRegistered = 0;
    ReleaseObject(w.Enumerator);
    ReleaseObject(w.Notification);
    // GetMixFormat allocates this block with the COM task allocator, so it has to be freed the
    // same way.
    if (w.MixFormat != nullptr) WinAPI.CoTaskMemFree(w.MixFormat);
    w.MixFormat = nullptr;
}

// -1 after releasing everything; the settings say what the selection tries next.
int Fail(FALLBACK fallback, const wchar_t* message)
{
    if (message != nullptr) Log_AddTextW(message);
    ReleaseAll();
    if (fallback == TO_SHARED) {
        // Clearing the setting as well makes the next Sound_Platform_StartWasapi come up in shared
        // mode.
        SoundState.Output.WasapiExclusive = 0;
        Wasapi().Exclusive = 0;
    } else {
        SoundState.Output.DirectSoundFamily = 1;
        // Sound_Platform_StartWasapi switched this on before anything could fail.
        SoundState.SelfMixing.MixingOutputActive = 0;
    }
    Log_IndentDecrease();
    return -1;
}

// The fall-back of a failure once the mode is known: exclusive retries shared.
int FailMode(const wchar_t* message)
{
    if (message != nullptr) Log_AddTextW(message);
    if (!Wasapi().Exclusive) return Fail(TO_DIRECTSOUND, nullptr);
    return Fail(TO_SHARED, L"排他モードでの初期化に失敗したので共有モードでの初期化を試行します\n");
}

// Float samples can be announced by the plain format tag or by the subformat of an extensible
// header.
int IsFloatFormat(const WAVEFORMATEXTENSIBLE& f)
{
    if (f.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return 1;
    return f.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.SubFormat == SUBTYPE_FLOAT;
}

void SetExtensible(WAVEFORMATEXTENSIBLE* f, DWORD rate, const EXCLUSIVE_FORMAT& kind)
{
    memset(f, 0, sizeof(*f));
    f->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f->Format.nChannels = 2;
    f->Format.nSamplesPerSec = rate;
    f->Format.wBitsPerSample = kind.Bits;
    // Bytes for one sample of both channels: 24 bits give 2 * 24 / 8 = 6, so 44100 Hz needs 264600
    // bytes a second.
    f->Format.nBlockAlign = static_cast<WORD>(2 * kind.Bits / 8);
    f->Format.nAvgBytesPerSec = rate * f->Format.nBlockAlign;
    // Counts only the bytes that follow the basic WAVEFORMATEX header.
    f->Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f->Samples.wValidBitsPerSample = kind.ValidBits;
    f->dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    f->SubFormat = kind.Float ? SUBTYPE_FLOAT : SUBTYPE_PCM;
}

// Entry 7 gives 7 / 5 = 1, so 48000 Hz, and 7 % 5 = 2, so 24 valid bits in 32.
void SetTableFormat(int entry)
{
    SetExtensible(&Wasapi().Format, ExclusiveRates[entry / CountOf(ExclusiveFormats)],
                  ExclusiveFormats[entry % CountOf(ExclusiveFormats)]);
}

// Only S_OK counts as a yes. Exclusive mode offers no closest match, hence the null last argument.
int Supported(const WAVEFORMATEXTENSIBLE& f)
{
    return Wasapi().Client->IsFormatSupported(AUDCLNT_SHAREMODE_EXCLUSIVE, &f.Format, nullptr) == S_OK;
}

// The first table format the device takes in exclusive mode, or -1.
int FindExclusiveFormat()
{
    for (int entry = 0; entry < EXCLUSIVE_ENTRIES; entry++) {
        SetTableFormat(entry);
        // The accepted format stays in Wasapi().Format for the caller.
        if (Supported(Wasapi().Format)) return 0;
    }
    return -1;
}

// The shared mix format, read only as far as the device wrote it.
int TakeMixFormat()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    if (FAILED(w.Client->GetMixFormat(&w.MixFormat)) || w.MixFormat == nullptr) return -1;
    // A plain header is 18 bytes and an extensible one 18 + 22 = 40. The copy stops at the smaller
    // of the reported size and our structure, and the rest stays zero.
    size_t size = sizeof(WAVEFORMATEX) + w.MixFormat->cbSize;
    memset(&w.Format, 0, sizeof(w.Format));
    memcpy(&w.Format, w.MixFormat, size < sizeof(w.Format) ? size : sizeof(w.Format));
    // Without the full extensible part there is no valid-bit count, so all bits of the sample
    // count as valid.
    if (w.Format.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE || size < sizeof(w.Format))
        w.Format.Samples.wValidBitsPerSample = w.Format.Format.wBitsPerSample;
    return 0;
}

// Copies the device format to the mixer. It has to run again after each change of Wasapi().Format,
// or the mixer would write samples in a layout the device does not expect.
void SetMixerFormat()
{
    const WAVEFORMATEXTENSIBLE& f = Wasapi().Format;
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    m.Format = f.Format;
    m.ValidBits = f.Samples.wValidBitsPerSample;
    m.BigEndian = 0;
    m.FloatOutput = IsFloatFormat(f);
}

void LogFormat()
{
    const WAVEFORMATEXTENSIBLE& f = Wasapi().Format;
    Log_AddFormatW(L"チャンネル数  　   : %d ch", f.Format.nChannels);
    Log_AddFormatW(L"量子化ビット深度   : %d bit", f.Format.wBitsPerSample);
    Log_AddFormatW(L"有効ビット深度　   : %d bit", f.Samples.wValidBitsPerSample);
    Log_AddFormatW(L"サンプリングレート : %d Hz", static_cast<int>(f.Format.nSamplesPerSec));
    Log_AddFormatW(L"%s", IsFloatFormat(f) ? L"データ形式         : 浮動小数点型" : L"データ形式         : 整数型");
}

void LogDeviceName()
{
    IPropertyStore* store = nullptr;
    if (FAILED(Wasapi().Device->OpenPropertyStore(STGM_READ, &store)) || store == nullptr) return;
    PROPVARIANT value;
    memset(&value, 0, sizeof(value));
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value))) {
        if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) Log_AddFormatW(L"デバイス名 : %s", value.pwszVal);
        // Frees the string the value points to, so it comes after the name is logged.
        WinAPI.PropVariantClear(&value);
    }
    store->Release();
}

int ActivateClient()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    void* client = nullptr;
    if (FAILED(w.Device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, &client)) || client == nullptr)
        return -1;
    w.Client = static_cast<IAudioClient*>(client);
    return 0;
}

// A client whose Initialize failed is replaced by a new one before the next attempt. No services
// hang on it yet, since GetServices runs only after success.
int ReactivateClient()
{
    ReleaseObject(Wasapi().Client);
    if (ActivateClient() == 0) return 0;
    Log_AddTextW(L"オーディオクライアントの再取得に失敗しました\n");
    return -1;
}

// Periods and latency count units of 100 ns, so 100000 is logged as 10.000 ms. A requested latency
// below the device minimum is raised to it; a negative one, or no options at all, gives the
// default period.
void ChooseLatency()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    w.Client->GetDevicePeriod(&w.DefaultPeriod, &w.MinimumPeriod);
    Log_AddFormatW(L"デフォルト遅延時間 : %.3f ms", w.DefaultPeriod / 10000.0);
    Log_AddFormatW(L"最小遅延時間       : %.3f ms", w.MinimumPeriod / 10000.0);
    if (o.WasapiOptionsGiven && o.WasapiLatency >= 0) {
        w.Latency = o.WasapiLatency < w.MinimumPeriod ? w.MinimumPeriod : o.WasapiLatency;
    } else {
        w.Latency = w.DefaultPeriod;
    }
    Log_AddFormatW(L"遅延時間           : %.3f ms", w.Latency / 10000.0);
}

HRESULT InitializeClient()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    if (w.Exclusive) {
        // An event-driven exclusive stream needs the buffer length and the period to be equal.
        return w.Client->Initialize(AUDCLNT_SHAREMODE_EXCLUSIVE, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, w.Latency,
                                    w.Latency, &w.Format.Format, nullptr);
    }
    // Shared mode requires a period of 0. No event is used here, as MixShared polls on a timer.
    return w.Client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, w.Latency, 0, &w.Format.Format, nullptr);
}

// The latency the device's aligned buffer size gives.
int AlignLatency()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    Log_AddFormatW(L"オーディオクライアントの初期化が AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED エラーで失敗しました、"
                 L"遅延時間を調整します");
    UINT32 frames = 0;
    // After the alignment error the failed client still reports the next aligned size, so it is
    // read before ReactivateClient drops that client.
    w.Client->GetBufferSize(&frames);
    Log_AddFormatW(L"オーディオクライアントのバッファサンプル数 : %d sample", static_cast<int>(frames));
    // Widened before multiplying: 448 frames already give 4480000000, more than 32 bits hold. At
    // 44100 Hz that becomes a latency of 101587, about 10.16 ms. A rate of 0 keeps the old
    // latency.
    unsigned __int128 product = static_cast<unsigned __int128>(10000000) * frames;
    uint32_t rate = w.Format.Format.nSamplesPerSec;
    w.Latency = rate != 0 ? static_cast<int64_t>(product / rate) : w.Latency;
    Log_AddFormatW(L"調整後の遅延時間   : %.1f μs ( %.3f ms )", w.Latency / 10.0, w.Latency / 10000.0);
    return ReactivateClient();
}

// Initialises the client: one latency alignment, and in exclusive mode the
// table formats in turn; 0, or -1 after logging.
int InitializeWithRetries(int* formatFromTable)
{
    int aligned = 0;
    int next = 0;
    for (;;) {
        HRESULT result = InitializeClient();
        if (SUCCEEDED(result)) return 0;
        if (result == AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED && !aligned) {
            aligned = 1;
            if (AlignLatency() < 0) return -1;
            continue;
        }
        // Once an alignment was tried, the next failure is final. Otherwise shared mode gives up
        // at once, and exclusive mode goes on until all 30 table entries are used.
        if (aligned || !Wasapi().Exclusive || next >= EXCLUSIVE_ENTRIES) {
            Log_AddFormatW(L"オーディオクライアントの初期化に失敗しました　エラーコード：%08x", static_cast<unsigned>(result));
            return -1;
        }
        if (ReactivateClient() < 0) return -1;
        // Starts at entry 0 whatever ChooseFormat picked. The flag makes GetServices log the
        // format again, and the mixer is updated to match before the next attempt.
        SetTableFormat(next++);
        *formatFromTable = 1;
        SetMixerFormat();
    }
}

int ChooseFormat(int* formatFromTable)
{
    SOUND_WASAPI_STATE& w = Wasapi();
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    if (w.Exclusive) {
        // The first try is 16-bit stereo at the requested rate, or at 44100 Hz without options.
        // Only if the device refuses is the table searched.
        DWORD rate = o.WasapiOptionsGiven ? static_cast<DWORD>(o.WasapiSampleRate) : 44100;
        SetExtensible(&w.Format, rate, ExclusiveFormats[0]);
        if (!Supported(w.Format)) {
            Log_AddFormatW(L"デバイスが指定のフォーマットに非対応だったため他のフォーマットでの初期化を試みます");
            if (FindExclusiveFormat() < 0) {
                Log_AddTextW(L"WASAPI の排他モードがサポートするフォーマットが見つかりませんでした\n");
                return Fail(TO_SHARED, L"排他モードの初期化に失敗したので共有モードの初期化を試行します\n");
            }
            *formatFromTable = 1;
        }
    } else if (TakeMixFormat() < 0) {
        return Fail(TO_DIRECTSOUND, L"WASAPI の共有モードのサウンドフォーマットの取得に失敗しました\n");
    }
    SetMixerFormat();
    LogFormat();
    return 0;
}

int SetUpEvent()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    // An auto-reset event: each signal wakes the thread for one buffer. The handle must be set
    // before the stream starts, because the client was initialised for event callbacks.
    w.Event = WinAPI.CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (w.Event == nullptr) return FailMode(L"イベントオブジェクトの作成に失敗しました\n");
    if (FAILED(w.Client->SetEventHandle(w.Event))) return FailMode(L"イベントオブジェクトの設定に失敗しました\n");
    return 0;
}

// Starts the endpoint buffer silent.
void ClearEndpointBuffer()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    UINT32 frames = 0;
    w.Client->GetBufferSize(&frames);
    // Kept for MixShared, which works out the free space from it, and for the size of the mixing
    // scratch.
    w.BufferFrames = frames;
    BYTE* data = nullptr;
    // A failure here only skips the silent first block; the start-up goes on.
    if (FAILED(w.Render->GetBuffer(frames, &data)) || data == nullptr) return;
    memset(data, 0, static_cast<size_t>(frames) * w.Format.Format.nBlockAlign);
    w.Render->ReleaseBuffer(frames, 0);
}

// One block into the endpoint; under capture mixing the capture pass owns
// the buffers' positions, so the device gets silence.
void FillFrames(BYTE* data, UINT32 frames)
{
    SOUND_WASAPI_STATE& w = Wasapi();
    // Both branches must release the block the caller got, or the next GetBuffer would fail.
    if (SoundState.SelfMixing.CaptureMode) {
        w.Render->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT);
        return;
    }
    const WAVEFORMATEX& f = w.Format.Format;
    // The second pointer is the other channel, one sample further on. For 16-bit stereo that is
    // data + 2, and both advance by 4 bytes a frame.
    Sound_MixSelfMixingOutput(data, data + f.wBitsPerSample / 8, f.nBlockAlign, frames);
    w.Render->ReleaseBuffer(frames, 0);
}

void MixExclusive()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    while (w.Running) {
        // The timeout makes the loop look at Running again even if the device stops signalling, so
        // Sound_Platform_EndWasapi does not wait forever.
        if (WinAPI.WaitForSingleObject(w.Event, 2000) != WAIT_OBJECT_0) continue;
        UINT32 frames = 0;
        // In exclusive mode each signal asks for the whole buffer, so no padding is subtracted.
        w.Client->GetBufferSize(&frames);
        BYTE* data = nullptr;
        if (FAILED(w.Render->GetBuffer(frames, &data))) continue;
        FillFrames(data, frames);
    }
}

void MixShared()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    // Half the latency in milliseconds: 100000 units give 5 ms, so the buffer is refilled before
    // it runs dry. Values under 1 are raised to 1, since Sleep(0) would keep the thread spinning.
    int64_t half = w.Latency / 20000;
    DWORD pause = half < 1 ? 1 : static_cast<DWORD>(half);
    while (w.Running) {
        WinAPI.Sleep(pause);
        UINT32 padding = 0;
        if (FAILED(w.Client->GetCurrentPadding(&padding)) || padding >= w.BufferFrames) continue;
        // Only the part already played is refilled: 1056 frames with 480 still queued leave 576 to
        // mix.
        UINT32 free = w.BufferFrames - padding;
        BYTE* data = nullptr;
        if (FAILED(w.Render->GetBuffer(free, &data))) continue;
        FillFrames(data, free);
    }
}

void MixThreadProc(THREAD_RECORD*, void*)
{
    if (Wasapi().Exclusive) MixExclusive();
    else MixShared();
}

IMMDeviceEnumerator* CreateEnumerator()
{
    void* enumerator = nullptr;
    if (FAILED(WinAPI.CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                       __uuidof(IMMDeviceEnumerator), &enumerator))) {
        return nullptr;
    }
    return static_cast<IMMDeviceEnumerator*>(enumerator);
}

int OpenDevice()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    // Takes over the enumerator from Sound_Platform_PrepareOutput, if there is one. Prepared is
    // cleared so that ReleaseAll alone releases it from here on.
    w.Enumerator = w.Prepared != nullptr ? w.Prepared : CreateEnumerator();
    w.Prepared = nullptr;
    if (w.Enumerator == nullptr) return Fail(TO_DIRECTSOUND, L"IMMDeviceEnumerator の取得に失敗しました\n");
    // Notifications are optional: without them the output still starts. They are registered before
    // the default device is asked for, so a change in between is not missed.
    w.Notification = Sound_Platform_CreateNotificationClient();
    if (w.Notification != nullptr)
        w.NotificationRegistered = SUCCEEDED(w.Enumerator->RegisterEndpointNotificationCallback(
            reinterpret_cast<IMMNotificationClient*>(w.Notification)));
    if (FAILED(w.Enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &w.Device)) || w.Device == nullptr) {
        w.Device = nullptr;
        return Fail(TO_DIRECTSOUND, L"IMMDevice の取得に失敗しました\n");
    }
    LogDeviceName();
    if (ActivateClient() < 0) return Fail(TO_DIRECTSOUND, L"オーディオクライアントの取得に失敗しました\n");
    return 0;
}

int GetServices(int formatFromTable)
{
    SOUND_WASAPI_STATE& w = Wasapi();
    void* clock = nullptr;
    if (FAILED(w.Client->GetService(__uuidof(IAudioClock), &clock)) || clock == nullptr)
        return Fail(TO_DIRECTSOUND, L"オーディオクロックの取得に失敗しました\n");
    w.Clock = static_cast<IAudioClock*>(clock);
    if (formatFromTable) {
        Log_AddFormatW(L"フォーマットに変更があったためフォーマット情報を再出力");
        LogFormat();
    }
    // SetUpEvent has already released everything and chosen the fallback, so calling Fail again
    // would undo the log indent twice.
    if (w.Exclusive && SetUpEvent() < 0) return -1;
    void* render = nullptr;
    if (FAILED(w.Client->GetService(__uuidof(IAudioRenderClient), &render)) || render == nullptr)
        return FailMode(L"オーディオレンダラーの取得に失敗しました\n");
    w.Render = static_cast<IAudioRenderClient*>(render);
    return 0;
}

} // namespace

// On -1 everything is released and SoundState.Output says what to try next. The order matters:
// device, latency, format, client, services, silence, scratch memory, thread, and the stream
// itself last.
int Sound_Platform_StartWasapi()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    SoundState.SelfMixing.MixingOutputActive = 1;
    w.Exclusive = SoundState.Output.WasapiExclusive ? 1 : 0;
    Log_AddTextW(L"WASAPI の初期化を行います\n");
    Log_IndentIncrease();
    if (OpenDevice() < 0) return -1;
    ChooseLatency();
    int formatFromTable = 0;
    if (ChooseFormat(&formatFromTable) < 0) return -1;
    if (InitializeWithRetries(&formatFromTable) < 0) return FailMode(nullptr);
    if (GetServices(formatFromTable) < 0) return -1;
    ClearEndpointBuffer();
    // Sized for a full endpoint buffer, the most the thread mixes at once, and allocated before
    // that thread exists.
    if (Sound_AllocMixingScratch(SoundState.SelfMixing.FloatOutput, static_cast<int>(w.BufferFrames)) < 0)
        return Fail(TO_DIRECTSOUND, L"自前ミキシング作業用バッファの確保に失敗しました\n");
    // Set before the thread starts, or its loop could end at once.
    w.Running = 1;
    if (Sound_Platform_StartThread(&w.MixThread, MixThreadProc) < 0) {
        w.Running = 0;
        return Fail(TO_DIRECTSOUND, L"オーディオ再生用スレッドの作成に失敗しました\n");
    }
    if (w.MixFormat != nullptr) WinAPI.CoTaskMemFree(w.MixFormat);
    w.MixFormat = nullptr;
    w.Client->Start();
    Log_AddFormatW(L"%s", w.Exclusive ? L"動作モード         : 排他モード" : L"動作モード         : 共有モード");
    Log_IndentDecrease();
    Log_AddTextW(L"WASAPI の初期化は正常に終了しました\n");
    // Only a non-null mark and not an address, so it must not be used as an object.
    SoundOutput.Object = reinterpret_cast<void*>(1);
    return 0;
}

// Creates the enumerator ahead of the start; a repeated call keeps the first one. It is given up
// either to OpenDevice or to Sound_Platform_DiscardPreparedOutput.
void Sound_Platform_PrepareOutput()
{
    WinAPI_EnsureLoaded();
    SOUND_WASAPI_STATE& w = Wasapi();
    if (w.Prepared == nullptr) w.Prepared = CreateEnumerator();
}

void Sound_Platform_DiscardPreparedOutput()
{
    ReleaseObject(Wasapi().Prepared);
}

// The thread has to finish before the client is stopped and the interfaces are released, as it may
// be inside GetBuffer or the mixer. A thread that was never started is skipped.
int Sound_Platform_EndWasapi()
{
    SOUND_WASAPI_STATE& w = Wasapi();
    w.Running = 0;
    if (w.MixThread.Thread != nullptr) {
        WinAPI.WaitForSingleObject(w.MixThread.Thread, INFINITE);
        Thread_Close(&w.MixThread);
    }
    if (w.Client != nullptr) w.Client->Stop();
    ReleaseAll();
    return 0;
}

// Position divided by frequency is the time played in seconds: 96000 at 48000 is 2 s. Both outputs
// are written only when both queries succeed.
int Sound_Platform_GetWasapiClock(uint64_t* position, uint64_t* frequency)
{
    IAudioClock* clock = Wasapi().Clock;
    if (clock == nullptr) return -1;
    UINT64 f = 0, p = 0;
    if (FAILED(clock->GetFrequency(&f)) || FAILED(clock->GetPosition(&p, nullptr))) return -1;
    *position = p;
    *frequency = f;
    return 0;
}

} // namespace Harvo

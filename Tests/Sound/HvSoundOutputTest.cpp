// The sound output under Wine's null device: WASAPI shared by default, the
// shared mix format as the device gave it, the exclusive-mode fall-back,
// DirectSound when WASAPI is turned off, the device enumerator made ahead at
// start-up, and the restart after a change of the default device.
#include "HvSoundTestWave.h"
#include "HvTestAudioFakes.h"
#include "HvTestEntries.h"
#include "HvTestGuarded.h"

#include "Harvo.h"
#include "HvSoundWin.h"
#include "HvWindow.h"

#include <gtest/gtest.h>

using namespace Harvo;

namespace {

// Waits (bounded) until the condition holds; the null device runs at its own pace.
template <typename CONDITION>
bool WaitFor(CONDITION condition)
{
    for (int i = 0; i < 1000; i++) {
        if (condition()) return true;
        WinAPI.Sleep(5);
    }
    return condition();
}

uint64_t FramesMixed()
{
    Thread_EnterLock(&SoundState.SelfMixing.Lock, HV_HERE);
    uint64_t frames = SoundState.SelfMixing.FramesMixed;
    Thread_LeaveLock(&SoundState.SelfMixing.Lock);
    return frames;
}

std::vector<int16_t> Ramp(int frames)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++) {
        samples.push_back(static_cast<int16_t>(i * 7 % 20000 - 10000));
        samples.push_back(static_cast<int16_t>(i * 13 % 20000 - 10000));
    }
    return samples;
}

// Each test chooses its output; the settings go back to the defaults after it.
class OutputChoice : public testing::Test {
protected:
    void TearDown() override
    {
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
        SoundState.MidiPlayMode = 0;
        SetSoundCaptureMixing(0);
    }
    void Start()
    {
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
    }
    // A buffer of 4800 bytes on a started DirectSound output.
    void CreateOnDirectSound(SOUND_BUFFER_RECORD* b, const WAVEFORMATEX& format, int is3D)
    {
        ASSERT_EQ(SetWasapiOutput(0, 0, 0, 0), 0);
        Start();
        ASSERT_EQ(SoundBuffer_Create(b, 4800, &format, nullptr, is3D), 0);
        ASSERT_NE(b->PlatformObject, nullptr);
    }
};

// Counts the library's device enumerators and keeps a reference of its own to
// the last one, so that what the library still holds shows in the count.
struct ENUMERATOR_WATCH {
    decltype(WinAPI.CoCreateInstance) Real;
    int Made;
    int MadeBeforeTheWindow;
    IUnknown* Last;
};

ENUMERATOR_WATCH Watch;

HRESULT WINAPI WatchedCoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                       void** object)
{
    HRESULT result = Watch.Real(classId, outer, context, interfaceId, object);
    if (!IsEqualGUID(classId, __uuidof(MMDeviceEnumerator)) || FAILED(result)) return result;
    Watch.Made++;
    Watch.MadeBeforeTheWindow += WindowState.MainWindow == nullptr;
    if (Watch.Last != nullptr) Watch.Last->Release();
    Watch.Last = static_cast<IUnknown*>(*object);
    Watch.Last->AddRef();
    return result;
}

// References to the watched enumerator besides the watch's own.
ULONG OtherReferences()
{
    Watch.Last->AddRef();
    return Watch.Last->Release() - 1;
}

} // namespace

TEST(SoundEndpoint, DefaultRenderEndpointOpens)
{
    WinAPI_EnsureLoaded();
    HRESULT com = WinAPI.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    void* object = nullptr;
    ASSERT_EQ(WinAPI.CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                      __uuidof(IMMDeviceEnumerator), &object),
              S_OK);
    IMMDeviceEnumerator* enumerator = static_cast<IMMDeviceEnumerator*>(object);
    IMMDevice* device = nullptr;
    EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device), S_OK);
    if (device != nullptr) device->Release();
    enumerator->Release();
    if (SUCCEEDED(com)) WinAPI.CoUninitialize();
}

TEST_F(OutputChoice, DefaultStartIsSharedWasapiThatKeepsMixing)
{
    Start();
    EXPECT_EQ(GetSoundOutputObject(), reinterpret_cast<const void*>(1));
    EXPECT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    EXPECT_EQ(SoundOutput.Wasapi.Exclusive, 0);
    EXPECT_EQ(SoundState.SelfMixing.MixingOutputActive, 1);
    // The mixer writes the device's own format.
    EXPECT_EQ(SoundState.SelfMixing.Format.nSamplesPerSec, SoundOutput.Wasapi.Format.Format.nSamplesPerSec);
    EXPECT_EQ(SoundState.SelfMixing.Format.nBlockAlign, SoundOutput.Wasapi.Format.Format.nBlockAlign);
    EXPECT_EQ(SoundState.SelfMixing.ReleaseLength,
              static_cast<int>(SoundOutput.Wasapi.Format.Format.nSamplesPerSec / 2));
    uint64_t first = FramesMixed();
    EXPECT_TRUE(WaitFor([&] { return FramesMixed() > first + SoundOutput.Wasapi.BufferFrames; }));
    EXPECT_EQ(SetWasapiOutput(1, 1, 0, 0), -1) << "output settings are refused while the sound system runs";
}

// Start-up makes the enumerator while it waits for the graphics device, before
// the window; WASAPI opens with that one, and an output of another kind lets
// it go at once. (Wine's enumerator is one object for the whole process, held
// by its own sound objects too, so the discard is checked by its own count.)
TEST_F(OutputChoice, TheEnumeratorMadeAheadIsTakenByWasapiAndLetGoByDirectSound)
{
    for (int wasapi : {1, 0}) {
        SCOPED_TRACE(wasapi);
        ASSERT_EQ(SetWasapiOutput(wasapi, 0, 0, 0), 0);
        WinAPI_EnsureLoaded();
        Watch = ENUMERATOR_WATCH{WinAPI.CoCreateInstance, 0, 0, nullptr};
        HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> watched(WinAPI.CoCreateInstance,
                                                                          WatchedCoCreateInstance);
        Start();
        EXPECT_EQ(Watch.Made, 1);
        EXPECT_EQ(Watch.MadeBeforeTheWindow, 1);
        ASSERT_NE(Watch.Last, nullptr);
        EXPECT_EQ(SoundOutput.Wasapi.Prepared, nullptr);
        EXPECT_EQ(SoundState.OutputKind, wasapi ? SOUND_OUTPUT_WASAPI : SOUND_OUTPUT_DIRECTSOUND);
        if (wasapi) {
            EXPECT_EQ(static_cast<IUnknown*>(SoundOutput.Wasapi.Enumerator), Watch.Last);
        }
        // One made ahead that no start takes holds one reference until the discard.
        const ULONG before = OtherReferences();
        Sound_Platform_PrepareOutput();
        EXPECT_EQ(Watch.Made, 2);
        EXPECT_EQ(OtherReferences(), before + 1);
        Sound_Platform_DiscardPreparedOutput();
        EXPECT_EQ(SoundOutput.Wasapi.Prepared, nullptr);
        EXPECT_EQ(OtherReferences(), before);
        Watch.Last->Release();
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
}

TEST_F(OutputChoice, RefusedExclusiveModeFallsBackToShared)
{
    ASSERT_EQ(SetWasapiOutput(1, 1, 0, 48000), 0);
    Start();
    EXPECT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    EXPECT_EQ(SoundOutput.Wasapi.Exclusive, 0);
    EXPECT_EQ(SoundState.Output.WasapiExclusive, 0);
    EXPECT_EQ(SoundState.Output.DirectSoundFamily, 0);
    // A latency under the minimum period is raised to it.
    EXPECT_EQ(SoundOutput.Wasapi.Latency, SoundOutput.Wasapi.MinimumPeriod);
    uint64_t first = FramesMixed();
    EXPECT_TRUE(WaitFor([&] { return FramesMixed() > first; }));
}

// The shared mix format is read as far as the device says it wrote it: 18
// bytes for a plain WAVEFORMATEX, 40 for an extensible one. Each block ends
// where a page that cannot be read begins, so a read past it faults. What is
// kept is the block, with a plain one's valid bits taken from its sample size.
TEST_F(OutputChoice, SharedMixFormatIsReadOnlyAsFarAsTheDeviceWroteIt)
{
    struct ROW {
        const char* Name;
        WORD Tag, Bits, ValidBits;
        DWORD Rate;
        size_t Size;
        int Float;
    };
    const ROW rows[] = {
        {"plain integer", WAVE_FORMAT_PCM, 16, 16, 44100, sizeof(WAVEFORMATEX), 0},
        {"plain float", WAVE_FORMAT_IEEE_FLOAT, 32, 32, 48000, sizeof(WAVEFORMATEX), 1},
        {"extensible integer", WAVE_FORMAT_EXTENSIBLE, 32, 24, 48000, sizeof(WAVEFORMATEXTENSIBLE), 0},
        {"extensible float", WAVE_FORMAT_EXTENSIBLE, 32, 32, 44100, sizeof(WAVEFORMATEXTENSIBLE), 1},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        WAVEFORMATEXTENSIBLE given = {};
        given.Format = WAVEFORMATEX{row.Tag, 2, row.Rate, row.Rate * 2 * row.Bits / 8,
                                    static_cast<WORD>(2 * row.Bits / 8), row.Bits,
                                    static_cast<WORD>(row.Size - sizeof(WAVEFORMATEX))};
        if (row.Size == sizeof(WAVEFORMATEXTENSIBLE)) {
            given.Samples.wValidBitsPerSample = row.ValidBits;
            given.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
            given.SubFormat = row.Float ? SUBTYPE_FLOAT : SUBTYPE_PCM;
        }
        HarvoTest::GuardedBytes block(std::string(reinterpret_cast<const char*>(&given), row.Size));
        WAVEFORMATEXTENSIBLE kept = given;
        kept.Samples.wValidBitsPerSample = row.ValidBits;
        {
            HarvoTest::FakeMixFormat fake(reinterpret_cast<const WAVEFORMATEX*>(block.Data));
            Start();
            EXPECT_EQ(fake.Handed(), 1);
            EXPECT_EQ(fake.Freed(), 1);
        }
        ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
        EXPECT_EQ(memcmp(&SoundOutput.Wasapi.Format, &kept, sizeof(kept)), 0);
        EXPECT_EQ(memcmp(&SoundState.SelfMixing.Format, &given.Format, sizeof(WAVEFORMATEX)), 0);
        EXPECT_EQ(SoundState.SelfMixing.ValidBits, row.ValidBits);
        EXPECT_EQ(SoundState.SelfMixing.FloatOutput, row.Float);
        uint64_t first = FramesMixed();
        EXPECT_TRUE(WaitFor([&] { return FramesMixed() > first; }));
        EndLibrary();
    }
}

TEST_F(OutputChoice, DirectSoundPlaysAdvancesAndStops)
{
    ASSERT_EQ(SetWasapiOutput(0, 0, 0, 0), 0);
    Start();
    ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_DIRECTSOUND);
    const void* object = GetSoundOutputObject();
    EXPECT_NE(object, nullptr);
    EXPECT_NE(object, reinterpret_cast<const void*>(1));
    EXPECT_EQ(Sound_IsSelfMixing(), 0);
    EXPECT_NE(SoundOutput.DirectSound.Silent, nullptr);

    std::vector<int16_t> samples = Ramp(44100);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(samples);
    int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(handle, -1);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    ASSERT_NE(r, nullptr);
    SOUND_BUFFER_RECORD* b = &r->Buffers[0];
    ASSERT_NE(b->PlatformObject, nullptr);

    // The platform buffer holds the frames as loaded.
    void* region[2];
    uint32_t size[2];
    ASSERT_EQ(SoundBuffer_LockRegion(b, 0, static_cast<uint32_t>(samples.size() * 2), &region[0], &size[0], &region[1],
                                     &size[1]),
              0);
    EXPECT_EQ(size[0] + size[1], samples.size() * 2);
    EXPECT_EQ(memcmp(region[0], samples.data(), size[0]), 0);
    SoundBuffer_UnlockRegion(b, region[0], size[0], region[1], size[1]);

    ASSERT_EQ(PlaySoundHandle(handle, SOUND_PLAY_LOOP, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(handle), 1);
    uint32_t start = 0, write = 0;
    SoundBuffer_GetPlayPosition(b, &start, &write);
    EXPECT_TRUE(WaitFor([&] {
        uint32_t play = 0;
        SoundBuffer_GetPlayPosition(b, &play, nullptr);
        return play != start;
    }));
    EXPECT_EQ(StopSoundHandle(handle, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(handle), 0);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
}

// Volume and pan folded into the one level and one pan of a DirectSound buffer.
TEST_F(OutputChoice, DirectSoundVolumeAndPanFold)
{
    ASSERT_EQ(SetWasapiOutput(0, 0, 0, 0), 0);
    Start();
    WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    WAVEFORMATEX six{WAVE_FORMAT_PCM, 6, 44100, 44100 * 12, 12, 16, 0};
    struct ROW {
        const WAVEFORMATEX* Format;
        int Pan, Left, Right;
        int Volume, OutPan;
    } rows[] = {
        {&stereo, -5000, 0, 0, 0, -5000},
        {&stereo, 0, -2000, 0, 0, 2000},
        {&stereo, 0, 0, -2000, 0, -2000},
        {&stereo, 3000, -1000, -1000, -1000, 3000},
        {&six, 1234, -300, -9000, -300, 1234},
    };
    for (const ROW& row : rows) {
        SOUND_BUFFER_RECORD b{};
        ASSERT_EQ(SoundBuffer_Create(&b, 4800, row.Format, nullptr, 0), 0);
        b.Pan = row.Pan;
        b.ChannelVolume[0] = row.Left;
        b.ChannelVolume[1] = row.Right;
        EXPECT_EQ(SoundBuffer_ApplyVolumePan(&b), 0);
        LONG volume = 1, pan = 1;
        IDirectSoundBuffer* object = static_cast<DIRECTSOUND_BUFFER_STATE*>(b.PlatformObject)->Buffer;
        object->GetVolume(&volume);
        object->GetPan(&pan);
        EXPECT_EQ(volume, row.Volume) << row.Pan << " " << row.Left << " " << row.Right;
        EXPECT_EQ(pan, row.OutPan) << row.Pan << " " << row.Left << " " << row.Right;
        SoundBuffer_Release(&b);
    }
}

// A frequency DirectSound refuses is a failure of the change, not a success.
TEST_F(OutputChoice, DirectSoundRefusedFrequencyFails)
{
    SOUND_BUFFER_RECORD b{};
    ASSERT_NO_FATAL_FAILURE(CreateOnDirectSound(&b, {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0}, 0));
    EXPECT_EQ(SoundBuffer_ChangeFrequency(&b, 22050), 0);
    EXPECT_EQ(SoundBuffer_ChangeFrequency(&b, 0), 0) << "the buffer's own rate";
    EXPECT_EQ(SoundBuffer_ChangeFrequency(&b, 10000000), -1);
    DWORD hz = 0;
    static_cast<DIRECTSOUND_BUFFER_STATE*>(b.PlatformObject)->Buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, 44100u) << "the refused rate was not taken";
    SoundBuffer_Release(&b);
}

// A 3D buffer on DirectSound starts from the same 3D values as on XAudio2.
TEST_F(OutputChoice, DirectSound3DBuffersStartFromTheEmitterValues)
{
    SOUND_BUFFER_RECORD b{};
    ASSERT_NO_FATAL_FAILURE(CreateOnDirectSound(&b, {WAVE_FORMAT_PCM, 1, 44100, 44100 * 2, 2, 16, 0}, 1));
    EXPECT_FLOAT_EQ(b.ConeInnerAngle, 0.0f);
    EXPECT_FLOAT_EQ(b.ConeOuterAngle, 0.0f);
    EXPECT_FLOAT_EQ(b.ConeInnerVolume, 0.0f);
    EXPECT_FLOAT_EQ(b.ConeOuterVolume, 1.0f);
    EXPECT_FLOAT_EQ(b.Radius3D, 14.0f);
    EXPECT_FLOAT_EQ(b.InnerRadius3D, 2.0f);
    // The emitter is filled as on XAudio2, though only the record's values are used.
    const X3D_EMITTER& e = static_cast<DIRECTSOUND_BUFFER_STATE*>(b.PlatformObject)->Emitter;
    EXPECT_FLOAT_EQ(e.CurveDistanceScaler, 14.0f);
    EXPECT_FLOAT_EQ(e.InnerRadius, 2.0f);
    EXPECT_EQ(SoundBuffer_Change3DPosition(&b, VEC3{1, 2, 3}), 0);
    EXPECT_EQ(SoundBuffer_Change3DInnerRadius(&b, 5.0f), 0);
    EXPECT_FLOAT_EQ(e.Position.y, 2.0f);
    EXPECT_FLOAT_EQ(e.InnerRadius, 5.0f);
    SoundBuffer_Release(&b);
}

// DirectMusic plays through DirectSound whatever output was chosen: the XAudio2 choice is dropped, and
// DirectSound's completion (its silent buffer) runs.
TEST_F(OutputChoice, DirectMusicTakesDirectSoundOverXAudio2)
{
    ASSERT_EQ(SetXAudio2Output(1), 0);
    ASSERT_EQ(SetMidiPlayMode(1), 0);
    Start();
    if (SoundState.MidiPlayMode == 0) GTEST_SKIP() << "DirectMusic's loader cannot be made here";
    EXPECT_EQ(SoundState.OutputKind, SOUND_OUTPUT_DIRECTSOUND);
    EXPECT_EQ(SoundState.Output.XAudio2, 0);
    EXPECT_NE(SoundOutput.DirectSound.Silent, nullptr);
}

// Stopping the stream thread waits for it to end also when a quit has ended
// the message pass, so the shut-down never frees what the thread still uses.
TEST_F(OutputChoice, StreamThreadStopOutlastsAQuit)
{
    Start();
    ASSERT_NE(SoundOutput.StreamThread.Thread, nullptr);
    WindowState.QuitFlag = 1;
    EXPECT_EQ(Sound_Platform_StopStreamThread(), 0);
    WindowState.QuitFlag = 0;
    EXPECT_EQ(SoundOutput.StreamStopState, 2);
    EXPECT_EQ(SoundOutput.StreamThread.Thread, nullptr);
    Sound_Platform_StartStreamThread();
}

TEST_F(OutputChoice, DefaultDeviceChangeRestartsWasapi)
{
    Start();
    ASSERT_NE(SoundOutput.Wasapi.Notification, nullptr);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(Ramp(4410));
    int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(PlaySoundHandle(handle, SOUND_PLAY_LOOP, 1), 0);

    // Other roles and capture devices change nothing.
    SoundOutput.Wasapi.Notification->OnDefaultDeviceChanged(eCapture, eConsole, L"other");
    SoundOutput.Wasapi.Notification->OnDefaultDeviceChanged(eRender, eMultimedia, L"other");
    EXPECT_EQ(SoundOutput.DefaultDeviceChanged, 0);

    IAudioClient* before = SoundOutput.Wasapi.Client;
    before->AddRef();
    EXPECT_EQ(SoundOutput.Wasapi.Notification->OnDefaultDeviceChanged(eRender, eConsole, L"new"), S_OK);
    EXPECT_EQ(SoundOutput.DefaultDeviceChanged, 1);
    EXPECT_EQ(Sound_HandleOutputDeviceChange(), 0);
    EXPECT_EQ(SoundOutput.DefaultDeviceChanged, 0);
    EXPECT_NE(SoundOutput.Wasapi.Client, before) << "a new audio client was made";
    before->Release();
    EXPECT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    EXPECT_EQ(GetSoundOutputObject(), reinterpret_cast<const void*>(1));

    // The looping sound goes on through the new client.
    SOUND_BUFFER_RECORD* b = &Sound_GetHandleRecord(handle, 0)->Buffers[0];
    uint64_t first = FramesMixed();
    EXPECT_TRUE(WaitFor([&] { return FramesMixed() > first + 4410; }));
    EXPECT_EQ(IsSoundHandlePlaying(handle), 1);
    EXPECT_TRUE(b->InMixList);
}

HRESULT WINAPI RefusedCoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, void** object)
{
    *object = nullptr;
    return E_FAIL;
}

// A restart on a new default device that cannot open keeps the settings the
// running output was chosen by, so the shut-down ends WASAPI and not another kind.
TEST_F(OutputChoice, AFailedWasapiRestartKeepsTheSettings)
{
    Start();
    ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    const SOUND_OUTPUT_SETTINGS before = SoundState.Output;
    {
        HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> refused(WinAPI.CoCreateInstance,
                                                                          RefusedCoCreateInstance);
        SoundOutput.DefaultDeviceChanged = 1;
        Sound_HandleOutputDeviceChange();
    }
    EXPECT_EQ(SoundState.Output.DirectSoundFamily, before.DirectSoundFamily);
    EXPECT_EQ(SoundState.Output.XAudio2, before.XAudio2);
    EXPECT_EQ(SoundState.Output.WasapiExclusive, before.WasapiExclusive);
    EXPECT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(SoundOutput.Wasapi.Client, nullptr);
}

// Play type 0 returns once the output has played the sound to its end.
TEST_F(OutputChoice, WaitingPlayReturnsAfterTheEnd)
{
    Start();
    const int frames = 4410;
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(Ramp(frames));
    int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(handle, -1);
    uint64_t before = FramesMixed();
    ASSERT_EQ(PlaySoundHandle(handle, SOUND_PLAY_WAIT, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(handle), 0);
    SOUND_BUFFER_RECORD* b = &Sound_GetHandleRecord(handle, 0)->Buffers[0];
    EXPECT_EQ(b->PlayPosition, frames);
    uint64_t device = static_cast<uint64_t>(frames) * SoundState.SelfMixing.Format.nSamplesPerSec / 44100;
    EXPECT_GE(FramesMixed() - before + 1, device);
}

// Capture mixing on a DirectSound output: the buffers keep their frames and
// move only with the capture passes.
TEST_F(OutputChoice, CaptureMixingOnDirectSoundSelfMixes)
{
    ASSERT_EQ(SetWasapiOutput(0, 0, 0, 0), 0);
    ASSERT_EQ(SetSoundCaptureMixing(1), 0);
    Start();
    ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_DIRECTSOUND);
    EXPECT_EQ(Sound_IsSelfMixing(), 1);
    std::vector<int16_t> samples = Ramp(1000);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(samples);
    int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(handle, -1);
    SOUND_BUFFER_RECORD* b = &Sound_GetHandleRecord(handle, 0)->Buffers[0];
    EXPECT_EQ(b->PlatformObject, nullptr);
    ASSERT_NE(b->WaveData, nullptr);
    EXPECT_EQ(memcmp(b->WaveData->Data, samples.data(), samples.size() * 2), 0);
    ASSERT_EQ(PlaySoundHandle(handle, SOUND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(ProcessSoundCapture(600), 0);
    EXPECT_EQ(b->PlayPosition, 600);
    ASSERT_EQ(ProcessSoundCapture(600), 0);
    EXPECT_EQ(IsSoundHandlePlaying(handle), 0);
}

// Under capture mixing on WASAPI the capture pass mixes the buffers, not the device: the play position is
// the one the capture reached, never one estimated from the device's clock, which runs on meanwhile.
TEST_F(OutputChoice, CaptureMixingOnWasapiReportsTheCapturedPosition)
{
    ASSERT_EQ(SetSoundCaptureMixing(1), 0);
    Start();
    ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WASAPI);
    uint64_t clock = 0, frequency = 0;
    ASSERT_EQ(Sound_Platform_GetWasapiClock(&clock, &frequency), 0) << "the clock an estimate would read";
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    SOUND_BUFFER_RECORD b = {};
    ASSERT_EQ(SoundBuffer_Create(&b, 48000 * 4, &format, nullptr, 0), 0);
    ASSERT_EQ(SoundBuffer_Start(&b, 1), 0);
    WinAPI.Sleep(300);
    uint32_t play = 1, write = 1;
    ASSERT_EQ(SoundBuffer_GetPlayPosition(&b, &play, &write), 0);
    // No capture pass mixed the buffer (the pass mixes sound handles): it is still at its first frame.
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    SoundBuffer_Release(&b);
}

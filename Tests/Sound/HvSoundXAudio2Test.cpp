// The XAudio2 output under Wine, on XAudio2_8.dll and on the registered 2.7
// engine: start-up with a mastering voice and the 3D calculation, its log
// line and the listener's start values, sounds that end or loop on their
// source voices, a replay right at the end, the stereo copy a mono voice
// plays, a level for each channel of a wide voice, the output matrix and
// frequency ratio a 3D sound gets from where it is against the listener, 3D
// sounds of more channels than their reverb takes refused, the reverb tail
// after a stop, and the reverb presets.
#include "../Core/HvCoreTestSupport.h"
#include "HvSoundTestWave.h"
#include "HvTestEntries.h"

#include "Harvo.h"
#include "HvClock.h"
#include "HvSoundWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// Wine's loader refuses a built-in DLL whose override is empty: with it the
// library finds no XAudio2_8.dll and takes the 2.7 engine (in the test's own
// prefix, for as long as the test runs).
void HideXAudio28(bool hide)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    if (hide) RegSetValueExW(key, L"xaudio2_8", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
    else RegDeleteValueW(key, L"xaudio2_8");
    RegCloseKey(key);
}

// The stream thread's priority, set between the engine's start and the success line, logs a line there.
decltype(WinAPI.SetThreadPriority) RealSetThreadPriority = nullptr;

BOOL WINAPI LoggingSetThreadPriority(HANDLE thread, int priority)
{
    Log_AddTextW(L"priority set\n");
    return RealSetThreadPriority(thread, priority);
}

// The lines from the start-up's first line up to its success line, the success line last.
std::vector<std::string> StartUpLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = text.find(HarvoTest::Utf8(L"XAudio2 の初期化を行います"));
    const size_t end = text.find(HarvoTest::Utf8(L"XAudio2 の初期化は正常に終了しました"));
    if (at == std::string::npos || end == std::string::npos) return lines;
    at = text.rfind('\n', at);
    at = at == std::string::npos ? 0 : at + 1;
    while (at <= end) {
        size_t next = text.find('\n', at);
        lines.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return lines;
}

// The parameter is the engine version the output should run on.
class XAudio2Output : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (GetParam() == 7) {
            ASSERT_EQ(GetModuleHandleW(L"xaudio2_8.dll"), nullptr) << "2.8 stays loaded from an earlier start";
            HideXAudio28(true);
        }
        ASSERT_EQ(SetXAudio2Output(1), 0);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_XAUDIO2);
        ASSERT_EQ(SoundOutput.XAudio2.Version, GetParam());
    }
    void TearDown() override
    {
        EndLibrary();
        HideXAudio28(false);
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
        SetSoundCreate3D(0);
        SetSound3DMetreScale(0);
    }
    // The reverb values the effect now holds, in the block its version reads.
    static SOUND_REVERB_PARAM EffectValues(int h)
    {
        struct {
            SOUND_REVERB_PARAM Values;
            UINT32 DisableLateField;
        } block{};
        UINT32 size = SoundOutput.XAudio2.Version == 8 ? sizeof(block) : sizeof(block.Values);
        Voice(h).Submix->GetEffectParameters(0, &block, size);
        return block.Values;
    }
    // Waits (bounded) for the engine to take new reverb values on its next pass.
    template <typename TAKEN>
    static SOUND_REVERB_PARAM AwaitEffect(int h, TAKEN taken)
    {
        SOUND_REVERB_PARAM got = EffectValues(h);
        for (int i = 0; i < 400 && !taken(got); i++) {
            WinAPI.Sleep(5);
            got = EffectValues(h);
        }
        return got;
    }
    static SOUND_REVERB_PARAM AwaitEffect(int h, const SOUND_REVERB_PARAM& wanted)
    {
        return AwaitEffect(h, [&](const SOUND_REVERB_PARAM& got) { return memcmp(&got, &wanted, sizeof(got)) == 0; });
    }
    // A 16-bit mono sound of the given frames, each sample its index times the step.
    int Mono(int frames, int step, int is3D)
    {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; i++) samples.push_back(static_cast<int16_t>(i * step % 30000));
        std::vector<uint8_t> image = HarvoTest::MakeWaveImage({1, 1, 44100, 16, 0, 0}, HarvoTest::Pcm16Bytes(samples));
        SetSoundCreate3D(is3D);
        int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        SetSoundCreate3D(0);
        return h;
    }
    static SOUND_BUFFER_RECORD& Buffer(int h) { return Sound_GetHandleRecord(h, 0)->Buffers[0]; }
    static XAUDIO2_BUFFER_STATE& Voice(int h) { return *static_cast<XAUDIO2_BUFFER_STATE*>(Buffer(h).PlatformObject); }
    // The coefficients of the voice's mono input on each mastering channel.
    static std::vector<float> Matrix(int h)
    {
        const SOUND_XAUDIO2_STATE& a = SoundOutput.XAudio2;
        std::vector<float> m(static_cast<size_t>(a.Channels), -1.0f);
        Voice(h).Voice->GetOutputMatrix(a.Master, 1, static_cast<UINT32>(a.Channels), m.data());
        return m;
    }
    static float Sum(const std::vector<float>& m)
    {
        float s = 0.0f;
        for (float v : m) s += v;
        return s;
    }
};

} // namespace

TEST_P(XAudio2Output, StartsWithAMasteringVoiceAndThe3DCalculation)
{
    const SOUND_XAUDIO2_STATE& a = SoundOutput.XAudio2;
    const void* engine = GetParam() == 7 ? static_cast<const void*>(a.Engine27) : static_cast<const void*>(a.Engine);
    EXPECT_NE(engine, nullptr);
    EXPECT_EQ(GetParam() == 7 ? a.Engine : nullptr, nullptr) << "one engine only";
    EXPECT_NE(a.Master, nullptr);
    EXPECT_NE(a.Calculate, nullptr);
    EXPECT_EQ(GetParam() == 7, a.X3DModule != nullptr);
    EXPECT_EQ(SoundState.BufferOps, &SoundBufferXAudio2Ops);
    EXPECT_EQ(GetSoundOutputObject(), engine);
    int bits = 0;
    for (DWORD m = a.ChannelMask; m != 0; m >>= 1) bits += static_cast<int>(m & 1);
    EXPECT_GE(a.Channels, 1);
    EXPECT_EQ(a.Channels, bits);
    EndLibrary();
    EXPECT_EQ(a.Engine, nullptr);
    EXPECT_EQ(a.Engine27, nullptr);
    EXPECT_EQ(a.Module, nullptr);
    EXPECT_EQ(a.X3DModule, nullptr);
}

// A start logs its success, and the 3D calculation's listener starts with
// the defaults whose low-pass and reverb values the cone setters keep. What
// the start-up logs up to its success line (also past the engine's own
// start) is indented under its first line, and the success line is not.
TEST_P(XAudio2Output, StartLogsItsSuccessAndGivesTheListenerItsDefaults)
{
    EndLibrary();
    {
        HarvoTest::LogCapture log(L"HvXAudio2Start.txt");
        {
            WinAPI_EnsureLoaded();
            HarvoTest::ScopedEntry<decltype(WinAPI.SetThreadPriority)> priority(WinAPI.SetThreadPriority,
                                                                               LoggingSetThreadPriority);
            RealSetThreadPriority = priority.Real;
            ASSERT_EQ(StartLibrary(), 0);
        }
        std::string text = log.Text();
        EXPECT_NE(text.find(HarvoTest::Utf8(L"XAudio2 の初期化は正常に終了しました\r\n")), std::string::npos) << text;
        EXPECT_EQ(text.find(HarvoTest::Utf8(L"DirectSound の初期化は正常に終了しました")), std::string::npos) << text;
        std::vector<std::string> lines = StartUpLines(text);
        ASSERT_GE(lines.size(), 3u) << text;
        const size_t depth = lines.front().find_first_not_of('\t');
        EXPECT_EQ(lines.back().find_first_not_of('\t'), depth) << text;
        for (size_t i = 1; i + 1 < lines.size(); i++) EXPECT_GT(lines[i].find_first_not_of('\t'), depth) << lines[i];
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(depth + 1, '\t') + "priority set\r"), lines.end())
            << text;
    }
    const SOUND_XAUDIO2_STATE& a = SoundOutput.XAudio2;
    auto expectCone = [&](float innerAngle, float outerAngle, float innerVolume, float outerVolume) {
        const X3D_CONE& c = a.ListenerCone;
        const float got[] = {c.InnerAngle, c.OuterAngle, c.InnerVolume, c.OuterVolume,
                             c.InnerLPF,   c.OuterLPF,   c.InnerReverb, c.OuterReverb};
        const float want[] = {innerAngle, outerAngle, innerVolume, outerVolume, 0.0f, 0.25f, 0.708f, 1.0f};
        for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(got[i], want[i]) << "cone value " << i;
    };
    expectCone(2.617994f, 5.759587f, 1.0f, 0.75f);
    EXPECT_EQ(a.Listener.pCone, &a.ListenerCone);
    const X3D_VECTOR& front = a.Listener.OrientFront;
    const X3D_VECTOR& top = a.Listener.OrientTop;
    EXPECT_TRUE(front.x == 0.0f && front.y == 0.0f && front.z == 1.0f);
    EXPECT_TRUE(top.x == 0.0f && top.y == 1.0f && top.z == 0.0f);
    ASSERT_EQ(SetSoundListenerConeAngles(1.0f, 4.0f), 0);
    ASSERT_EQ(SetSoundListenerConeVolumes(0.9f, 0.5f), 0);
    expectCone(1.0f, 4.0f, 0.9f, 0.5f);
}

// A tenth of a second ends by itself; the same sound looping still plays
// after several of its lengths and has gone round; a stop halts it.
TEST_P(XAudio2Output, SoundsEndOrLoopOnTheirVoices)
{
    int h = Mono(4410, 3, 0);
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    int waited = 0;
    while (IsSoundHandlePlaying(h) == 1 && waited < 5000) {
        WinAPI.Sleep(10);
        waited += 10;
    }
    EXPECT_EQ(IsSoundHandlePlaying(h), 0) << "ended within " << waited << " ms";
    EXPECT_EQ(Voice(h).Submit, 4410u) << "every frame was handed to the voice";
    // It stops only once the voice has played the last frame it was given.
    XAUDIO2_VOICE_STATE state{};
    if (GetParam() == 7) reinterpret_cast<IXAudio27SourceVoice*>(Voice(h).Voice)->GetState(&state);
    else Voice(h).Voice->GetState(&state, 0);
    EXPECT_EQ(state.BuffersQueued, 0u);
    EXPECT_GE(state.SamplesPlayed, 4410u);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    WinAPI.Sleep(600);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    EXPECT_LT(Voice(h).Submit, 4410u) << "a looping voice's submit position stays below the length";
    ASSERT_EQ(StopSoundHandle(h, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    // A position set while stopped is where the next submission starts.
    ASSERT_EQ(SetSoundHandlePlayPositionSamples(1000, h), 0);
    EXPECT_EQ(Voice(h).Submit, 1000u);
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(h), 1000);
}

// Ending only the loop lets a looping voice finish the pass it is in and then
// stop by itself, rather than go round again.
TEST_P(XAudio2Output, EndingTheLoopLetsTheVoiceFinishItsPass)
{
    int h = Mono(4410, 3, 0);
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    WinAPI.Sleep(250);
    ASSERT_EQ(IsSoundHandlePlaying(h), 1) << "it loops";
    ASSERT_EQ(StopSoundHandle(h, 1), 0);
    int waited = 0;
    while (IsSoundHandlePlaying(h) == 1 && waited < 5000) {
        WinAPI.Sleep(10);
        waited += 10;
    }
    EXPECT_EQ(IsSoundHandlePlaying(h), 0) << "still playing after " << waited << " ms";
    EXPECT_EQ(Voice(h).Submit, 4410u) << "it stopped at the end of a pass";
}

// A mono sound without 3D plays as stereo: each frame's sample twice.
TEST_P(XAudio2Output, MonoVoicePlaysAStereoCopy)
{
    int h = Mono(1000, 7, 0);
    ASSERT_NE(h, -1);
    const SOUND_BUFFER_RECORD& b = Buffer(h);
    EXPECT_EQ(Voice(h).VoiceChannels, 2);
    ASSERT_NE(b.WaveData->StereoData, nullptr);
    const int16_t* stereo = static_cast<const int16_t*>(b.WaveData->StereoData);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(stereo[2 * i], static_cast<int16_t>(i * 7)) << i;
        ASSERT_EQ(stereo[2 * i + 1], static_cast<int16_t>(i * 7)) << i;
    }
    int h3 = Mono(1000, 7, 1);
    ASSERT_NE(h3, -1);
    EXPECT_EQ(Voice(h3).VoiceChannels, 1) << "3D voices keep their channels for the calculation";
    EXPECT_NE(Voice(h3).Submix, nullptr);
}

// The voice's channel volumes are the levels as amplitudes, 10^(level / 2000), the lowest level
// included; the pan lowers the other side's amplitude the same way.
TEST_P(XAudio2Output, ChannelVolumesAreTheLevelsAsAmplitudes)
{
    struct {
        int Level, Pan;
        float Left, Right;
    } rows[] = {
        {-10000, 0, 1e-5f, 1e-5f}, {-4000, 0, 0.01f, 0.01f}, {0, -2000, 1.0f, 0.1f}, {0, 2000, 0.1f, 1.0f},
        {-2000, -4000, 0.1f, 0.001f},
    };
    int h = Mono(1000, 7, 0);
    ASSERT_NE(h, -1);
    SOUND_BUFFER_RECORD& b = Buffer(h);
    for (const auto& row : rows) {
        ASSERT_EQ(SoundBuffer_ChangePan(&b, row.Pan), 0);
        ASSERT_EQ(SoundBuffer_ChangeChannelVolume(&b, 0, row.Level), 0);
        float got[2] = {-1.0f, -1.0f};
        Voice(h).Voice->GetChannelVolumes(2, got);
        EXPECT_NEAR(got[0], row.Left, row.Left * 1e-3f) << row.Level << " " << row.Pan;
        EXPECT_NEAR(got[1], row.Right, row.Right * 1e-3f) << row.Level << " " << row.Pan;
    }
}

// A voice of more channels than the eight with levels gets a level for each:
// the set ones, and full level past them.
TEST_P(XAudio2Output, EveryChannelOfAWideVoiceGetsALevel)
{
    const uint16_t channels = 12;
    std::vector<int16_t> samples(static_cast<size_t>(441) * channels, 1000);
    std::vector<uint8_t> image =
        HarvoTest::MakeWaveImage({1, channels, 44100, 16, 0, 0}, HarvoTest::Pcm16Bytes(samples));
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(Voice(h).VoiceChannels, channels);
    ASSERT_EQ(SoundBuffer_ChangeChannelVolume(&Buffer(h), 7, -2000), 0);
    std::vector<float> got(channels, -1.0f);
    Voice(h).Voice->GetChannelVolumes(channels, got.data());
    for (int i = 0; i < channels; i++) EXPECT_NEAR(got[i], i == 7 ? 0.1f : 1.0f, 1e-4f) << i;
}

// A pass submits chunks of at most a 60th of a second, each also at most the bytes asked for, until
// that many are submitted: 750 frames asked of a 1000-frame buffer take 735 and then the last 265.
TEST_P(XAudio2Output, APassCapsEachChunkAtTheRequest)
{
    int h = Mono(1000, 7, 0);
    ASSERT_NE(h, -1);
    XAUDIO2_BUFFER_STATE& x = Voice(h);
    ASSERT_EQ(x.Submit, 0u);
    ASSERT_EQ(x.VoiceChannels, 2);
    // The voice never started, so the engine makes no pass of its own meanwhile.
    reinterpret_cast<IXAudio2VoiceCallback*>(x.Callback)->OnVoiceProcessingPassStart(750 * 4);
    EXPECT_EQ(x.Submit, 1000u);
}

// A duplicate's voice starts with the source's volumes, pan and frequency, not the voice's defaults.
TEST_P(XAudio2Output, ADuplicatePlaysWithTheSourceLevels)
{
    int h = Mono(1000, 7, 0);
    ASSERT_NE(h, -1);
    SOUND_BUFFER_RECORD& b = Buffer(h);
    ASSERT_EQ(SoundBuffer_ChangePan(&b, 2000), 0);
    ASSERT_EQ(SoundBuffer_ChangeChannelVolume(&b, 0, -4000), 0);
    ASSERT_EQ(SoundBuffer_ChangeFrequency(&b, 22050), 0);
    int copy = DuplicateSoundHandle(h, 1);
    ASSERT_NE(copy, -1);
    float want[2] = {-1.0f, -1.0f}, got[2] = {-1.0f, -1.0f};
    Voice(h).Voice->GetChannelVolumes(2, want);
    Voice(copy).Voice->GetChannelVolumes(2, got);
    EXPECT_NEAR(got[0], want[0], 1e-6f);
    EXPECT_NEAR(got[1], want[1], 1e-6f);
    float ratio = -1.0f;
    Voice(copy).Voice->GetFrequencyRatio(&ratio);
    EXPECT_NEAR(ratio, 0.5f, 1e-6f);
}

// The output matrix follows the position: more on the side the sound is on,
// less further away, nothing beyond the radius; an approaching sound plays faster.
TEST_P(XAudio2Output, ThreeDSoundGetsMatrixAndFrequencyFromItsPlace)
{
    int h = Mono(44100, 5, 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(SetSoundListenerPositionAndTarget(VEC3{0, 0, 0}, VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetSoundHandle3DRadius(20.0f, h), 0);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{0, 0, 4}, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    std::vector<float> ahead = Matrix(h);
    EXPECT_GT(Sum(ahead), 0.0f);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{0, 0, 12}, h), 0);
    EXPECT_LT(Sum(Matrix(h)), Sum(ahead)) << "further away";
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{0, 0, 25}, h), 0);
    EXPECT_NEAR(Sum(Matrix(h)), 0.0f, 1e-6f) << "beyond the radius";
    if (SoundOutput.XAudio2.Channels >= 2) {
        ASSERT_EQ(SetSoundHandle3DPosition(VEC3{6, 0, 1}, h), 0);
        std::vector<float> right = Matrix(h);
        EXPECT_GT(right[1], right[0]);
        ASSERT_EQ(SetSoundHandle3DPosition(VEC3{-6, 0, 1}, h), 0);
        std::vector<float> left = Matrix(h);
        EXPECT_GT(left[0], left[1]);
        EXPECT_NEAR(left[0], right[1], 1e-4f) << "mirror places, mirror coefficients";
    }
    // Coming straight at the listener at 30 m/s raises the pitch; going away lowers it.
    struct ROW {
        float Speed;
        bool Faster;
    } const rows[] = {{-30.0f, true}, {30.0f, false}};
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{0, 0, 5}, h), 0);
    for (const ROW& row : rows) {
        ASSERT_EQ(SetSoundHandle3DVelocity(VEC3{0, 0, row.Speed}, h), 0);
        float ratio = 0.0f;
        Voice(h).Voice->GetFrequencyRatio(&ratio);
        if (row.Faster) EXPECT_GT(ratio, 1.01f) << row.Speed;
        else EXPECT_LT(ratio, 0.99f) << row.Speed;
    }
    StopSoundHandle(h, 0);
}

// A 3D sound's reverb takes one or two channels: a 3D sound of more is
// refused (the engine itself would refuse, or crash on, its reverb), and the
// output goes on serving 3D sounds it can take.
TEST_P(XAudio2Output, ThreeDSoundOfMoreChannelsThanItsReverbTakesIsRefused)
{
    struct ROW {
        uint16_t Channels;
        bool Taken;
    } const rows[] = {{2, true}, {3, false}, {12, false}};
    for (const ROW& row : rows) {
        std::vector<int16_t> samples(static_cast<size_t>(4410) * row.Channels, 1000);
        std::vector<uint8_t> image =
            HarvoTest::MakeWaveImage({1, row.Channels, 44100, 16, 0, 0}, HarvoTest::Pcm16Bytes(samples));
        SetSoundCreate3D(1);
        int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        SetSoundCreate3D(0);
        EXPECT_EQ(h != -1, row.Taken) << row.Channels;
        if (h == -1) continue;
        ASSERT_EQ(SetSoundHandle3DPosition(VEC3{3, 0, 4}, h), 0);
        EXPECT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0) << row.Channels;
        EXPECT_EQ(StopSoundHandle(h, 0), 0);
        EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    }
    int h = Mono(4410, 5, 1);
    ASSERT_NE(h, -1);
    EXPECT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    EXPECT_GT(Sum(Matrix(h)), 0.0f) << "a mono 3D sound still gets its place's matrix";
}

// With a metre scale of 2 units, the matrix and Doppler ratio equal the 3D
// calculation called here on the values the test set, converted to metres.
TEST_P(XAudio2Output, MatrixEqualsTheCalculationOnTheValuesSet)
{
    EndLibrary();
    ASSERT_EQ(SetSound3DMetreScale(2.0f), 0);
    ASSERT_EQ(SetXAudio2Output(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    int h = Mono(44100, 5, 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(SetSoundListenerConeAngles(1.0f, 4.0f), 0);
    ASSERT_EQ(SetSoundListenerConeVolumes(1.0f, 0.5f), 0);
    ASSERT_EQ(SetSoundHandle3DRadius(30.0f, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    const SOUND_XAUDIO2_STATE& a = SoundOutput.XAudio2;
    struct ROW {
        VEC3 Listener, Target, Position, Velocity;
    } const rows[] = {
        {{0, 0, 0}, {0, 0, 10}, {8, 0, 6}, {0, 0, 0}},
        {{2, 0, 4}, {2, 0, -10}, {-6, 2, 0}, {4, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 12}, {0, 0, -20}},
    };
    int index = 0;
    for (const ROW& row : rows) {
        SCOPED_TRACE(index++);
        ASSERT_EQ(SetSoundListenerPositionAndTarget(row.Listener, row.Target), 0);
        ASSERT_EQ(SetSoundHandle3DVelocity(row.Velocity, h), 0);
        ASSERT_EQ(SetSoundHandle3DPosition(row.Position, h), 0);
        auto metres = [](VEC3 v) { return X3D_VECTOR{v.x / 2.0f, v.y / 2.0f, v.z / 2.0f}; };
        VEC3 d = Vec3Sub(row.Target, row.Listener);
        float length = std::sqrt(Vec3Dot(d, d));
        // The angles and volumes set; the listener's low-pass and reverb values stay at their defaults.
        X3D_CONE cone{1.0f, 4.0f, 1.0f, 0.5f, 0.0f, 0.25f, 0.708f, 1.0f};
        X3D_LISTENER listener{{d.x / length, d.y / length, d.z / length}, {0, 1, 0}, metres(row.Listener), {0, 0, 0},
                              &cone};
        // The emitter's curves and inner radius are the voice's own; place, motion and range are the test's.
        X3D_EMITTER emitter = Voice(h).Emitter;
        emitter.Position = metres(row.Position);
        emitter.Velocity = metres(row.Velocity);
        emitter.CurveDistanceScaler = 15.0f;
        std::vector<float> matrix(static_cast<size_t>(a.Channels), 0.0f);
        X3D_DSP_SETTINGS dsp{};
        dsp.pMatrixCoefficients = matrix.data();
        dsp.SrcChannelCount = 1;
        dsp.DstChannelCount = static_cast<UINT32>(a.Channels);
        UINT32 flags = 0x1 | 0x4 | 0x8 | 0x10 | 0x20;
        a.Calculate(a.Instance, &listener, &emitter, flags, &dsp);
        std::vector<float> got = Matrix(h);
        for (int c = 0; c < a.Channels; c++) EXPECT_NEAR(got[static_cast<size_t>(c)], matrix[static_cast<size_t>(c)], 1e-5f) << c;
        float ratio = 0.0f;
        Voice(h).Voice->GetFrequencyRatio(&ratio);
        EXPECT_NEAR(ratio, dsp.DopplerFactor, 1e-5f);
        // The direct and the reverb path are filtered, and the reverb fed, by the listener's cone too.
        XAUDIO2_FILTER_PARAMETERS direct{}, wet{};
        Voice(h).Voice->GetOutputFilterParameters(a.Master, &direct);
        Voice(h).Voice->GetOutputFilterParameters(Voice(h).Submix, &wet);
        EXPECT_NEAR(direct.Frequency, 2.0f * std::sin(3.1415927f / 6.0f * dsp.LPFDirectCoefficient), 1e-5f);
        EXPECT_NEAR(wet.Frequency, 2.0f * std::sin(3.1415927f / 6.0f * dsp.LPFReverbCoefficient), 1e-5f);
        float reverb = -1.0f;
        Voice(h).Voice->GetOutputMatrix(Voice(h).Submix, 1, 1, &reverb);
        EXPECT_NEAR(reverb, dsp.ReverbLevel, 1e-5f);
    }
    StopSoundHandle(h, 0);
}

// The reverb plays while the sound does and for three seconds after it
// stops; then the handle no longer counts as sounding and the effect is off.
TEST_P(XAudio2Output, ReverbTailOutlastsTheStop)
{
    int h = Mono(44100, 5, 1);
    ASSERT_NE(h, -1);
    SOUND_BUFFER_RECORD& b = Buffer(h);
    XAUDIO2_BUFFER_STATE& x = Voice(h);
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), -1) << "nothing before the first play";
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    BOOL enabled = FALSE;
    x.Submix->GetEffectState(0, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), 0);
    ASSERT_EQ(StopSoundHandle(h, 0), 0);
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), 0) << "the tail begins";
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), 0) << "and lasts";
    x.TailStart = static_cast<uint32_t>(System_GetMillisecondClock()) - 3001u;
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), -1);
    x.Submix->GetEffectState(0, &enabled);
    EXPECT_FALSE(enabled);
}

// A 3D sound that ends by itself keeps its reverb as a stop without cutting
// the tail does: the effect stays on and the tail begins after the end.
TEST_P(XAudio2Output, ReverbTailOutlastsTheEnd)
{
    int h = Mono(4410, 5, 1);
    ASSERT_NE(h, -1);
    SOUND_BUFFER_RECORD& b = Buffer(h);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    for (int waited = 0; IsSoundHandlePlaying(h) == 1 && waited < 5000; waited += 10) WinAPI.Sleep(10);
    ASSERT_EQ(IsSoundHandlePlaying(h), 0);
    BOOL enabled = FALSE;
    Voice(h).Submix->GetEffectState(0, &enabled);
    EXPECT_TRUE(enabled);
    // The sound system's pass over 3D sounds may have begun the tail already.
    EXPECT_EQ(SoundBuffer_CheckReverbTail(&b), 0) << "the tail runs";
    EXPECT_EQ(Voice(h).ReverbState, 2);
}

// Reverb values set on a 3D handle reach its reverb effect.
TEST_P(XAudio2Output, ReverbValuesReachTheEffect)
{
    int h = Mono(44100, 5, 1);
    ASSERT_NE(h, -1);
    SOUND_REVERB_PARAM p{100.0f, 5, 5, 5, 6, 6, 27, 27, 8, 8, 8, 4, 8, 4, 5000.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         1.0f, 100.0f, 100.0f};
    p.WetDryMix = 60.0f;
    p.DecayTime = 2.5f;
    p.ReflectionsDelay = 40;
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(SetSoundHandle3DReverbParam(&p, h), 0);
    SOUND_REVERB_PARAM got = AwaitEffect(h, [](const SOUND_REVERB_PARAM& v) { return v.DecayTime == 2.5f; });
    EXPECT_FLOAT_EQ(got.DecayTime, 2.5f);
    EXPECT_FLOAT_EQ(got.WetDryMix, 60.0f);
    EXPECT_EQ(got.ReflectionsDelay, 40u);
    EXPECT_EQ(got.PositionMatrixLeft, 27);
    StopSoundHandle(h, 0);
}

// A sound replayed from the start just as its voice runs dry plays through
// again: the callback's end of the old pass never stops the new one.
TEST_P(XAudio2Output, ReplayAtTheEndPlaysThroughAgain)
{
    const int frames = 2205;
    int h = Mono(frames, 3, 0);
    ASSERT_NE(h, -1);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
        int waited = 0;
        for (; Voice(h).Submit < static_cast<uint32_t>(frames) && waited < 5000; waited++) WinAPI.Sleep(1);
        ASSERT_EQ(Voice(h).Submit, static_cast<uint32_t>(frames)) << "every frame handed over";
        // Spread the replays over the moments the voice drains its last chunk.
        WinAPI.Sleep(static_cast<DWORD>(round % 4));
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
        EXPECT_EQ(IsSoundHandlePlaying(h), 1);
        for (waited = 0; IsSoundHandlePlaying(h) == 1 && waited < 5000; waited++) WinAPI.Sleep(1);
        EXPECT_EQ(Voice(h).Submit, static_cast<uint32_t>(frames)) << "the replay ran to its end";
    }
}

// The presets are the published rooms in the engine's terms; values worked
// out by hand from the room figures for four rooms that take each branch of
// the conversion (high or low frequencies decaying faster, delays at both
// limits).
TEST_P(XAudio2Output, PresetsAreTheRoomsInEngineValues)
{
    struct ROW {
        int Preset;
        float DecayTime, RoomFilterHF, ReflectionsGain, ReverbGain, Density;
        uint32_t ReflectionsDelay;
        int ReverbDelay, LowEQGain, HighEQGain, Diffusion;
    } const rows[] = {
        {0, 1.49f, -33.0f, -25.6f, -6.13f, 100.0f, 162, 84, 8, 7, 11},  // Forest
        {3, 0.17f, -60.0f, -12.04f, 2.07f, 100.0f, 1, 2, 8, 4, 15},     // PaddedCell
        {10, 3.783f, 0.0f, -6.02f, -3.02f, 100.0f, 15, 22, 8, 8, 15},   // Cave
        {18, 1.49f, -25.0f, -27.8f, -20.14f, 100.0f, 299, 84, 8, 6, 4}, // Mountains
        {22, 2.81f, -10.0f, 4.29f, 6.48f, 60.0f, 14, 21, 8, 5, 12},     // SewerPipe
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Preset);
        SOUND_REVERB_PARAM p{};
        ASSERT_EQ(GetSoundReverbPresetParam(&p, row.Preset), 0);
        EXPECT_FLOAT_EQ(p.WetDryMix, 100.0f);
        EXPECT_FLOAT_EQ(p.RoomFilterMain, -10.0f);
        EXPECT_FLOAT_EQ(p.RoomFilterFreq, 5000.0f);
        EXPECT_FLOAT_EQ(p.RoomSize, 100.0f);
        EXPECT_NEAR(p.DecayTime, row.DecayTime, 1e-4f);
        EXPECT_NEAR(p.RoomFilterHF, row.RoomFilterHF, 1e-4f);
        EXPECT_NEAR(p.ReflectionsGain, row.ReflectionsGain, 1e-4f);
        EXPECT_NEAR(p.ReverbGain, row.ReverbGain, 1e-4f);
        EXPECT_FLOAT_EQ(p.Density, row.Density);
        EXPECT_EQ(p.ReflectionsDelay, row.ReflectionsDelay);
        EXPECT_EQ(p.ReverbDelay, row.ReverbDelay);
        EXPECT_EQ(p.LowEQGain, row.LowEQGain);
        EXPECT_EQ(p.HighEQGain, row.HighEQGain);
        EXPECT_EQ(p.EarlyDiffusion, row.Diffusion);
        EXPECT_EQ(p.LateDiffusion, row.Diffusion);
        EXPECT_EQ(p.RearDelay, 5);
        EXPECT_EQ(p.PositionLeft, 6);
        EXPECT_EQ(p.PositionMatrixRight, 27);
        EXPECT_EQ(p.LowEQCutoff, 4);
        EXPECT_EQ(p.HighEQCutoff, 6);
    }
    SOUND_REVERB_PARAM untouched{};
    untouched.Density = 7.0f;
    EXPECT_EQ(GetSoundReverbPresetParam(&untouched, 30), -1);
    EXPECT_FLOAT_EQ(untouched.Density, 7.0f);
    EXPECT_EQ(GetSoundReverbPresetParam(nullptr, 4), 0);
}

// A new 3D handle starts from the first preset, in its record and on its
// effect; a preset set on the handle reaches the effect.
TEST_P(XAudio2Output, HandlePresetsReachTheEffect)
{
    SOUND_REVERB_PARAM forest{}, bathroom{};
    ASSERT_EQ(GetSoundReverbPresetParam(&forest, 0), 0);
    ASSERT_EQ(GetSoundReverbPresetParam(&bathroom, 5), 0);
    int h = Mono(44100, 5, 1);
    ASSERT_NE(h, -1);
    SOUND_REVERB_PARAM kept{};
    ASSERT_EQ(GetSoundHandleReverbParam(&kept, h), 0);
    EXPECT_EQ(memcmp(&kept, &forest, sizeof(kept)), 0);
    EXPECT_EQ(Sound_GetHandleRecord(h, 0)->ReverbPreset, 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    SOUND_REVERB_PARAM got = AwaitEffect(h, forest);
    EXPECT_EQ(memcmp(&got, &forest, sizeof(got)), 0);
    ASSERT_EQ(SetSoundHandle3DReverbPreset(5, h), 0);
    got = AwaitEffect(h, bathroom);
    EXPECT_FLOAT_EQ(got.Density, 60.0f);
    EXPECT_EQ(memcmp(&got, &bathroom, sizeof(got)), 0);
    StopSoundHandle(h, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, XAudio2Output, testing::Values(8, 7),
                         [](const testing::TestParamInfo<int>& info) { return "Version" + std::to_string(info.param); });

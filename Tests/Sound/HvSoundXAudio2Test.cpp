// The XAudio2 output under Wine: start-up with a mastering voice and the 3D
// calculation, sounds that end or loop on their source voices, the stereo
// copy a mono voice plays, the output matrix and frequency ratio a 3D sound
// gets from where it is against the listener, and the reverb tail after a stop.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvClock.h"
#include "HvSoundWin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Harvo;

namespace {

class XAudio2Output : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SetXAudio2Output(1), 0);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_XAUDIO2);
    }
    void TearDown() override
    {
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
        SetSoundCreate3D(0);
        SetSound3DMetreScale(0);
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

TEST_F(XAudio2Output, StartsWithAMasteringVoiceAndThe3DCalculation)
{
    const SOUND_XAUDIO2_STATE& a = SoundOutput.XAudio2;
    EXPECT_NE(a.Engine, nullptr);
    EXPECT_NE(a.Master, nullptr);
    EXPECT_NE(a.Calculate, nullptr);
    EXPECT_EQ(SoundState.BufferOps, &SoundBufferXAudio2Ops);
    EXPECT_EQ(GetSoundOutputObject(), static_cast<const void*>(a.Engine));
    int bits = 0;
    for (DWORD m = a.ChannelMask; m != 0; m >>= 1) bits += static_cast<int>(m & 1);
    EXPECT_GE(a.Channels, 1);
    EXPECT_EQ(a.Channels, bits);
    EndLibrary();
    EXPECT_EQ(a.Engine, nullptr);
    EXPECT_EQ(a.Module, nullptr);
}

// A tenth of a second ends by itself; the same sound looping still plays
// after several of its lengths and has gone round; a stop halts it.
TEST_F(XAudio2Output, SoundsEndOrLoopOnTheirVoices)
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

// A mono sound without 3D plays as stereo: each frame's sample twice.
TEST_F(XAudio2Output, MonoVoicePlaysAStereoCopy)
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

// The output matrix follows the position: more on the side the sound is on,
// less further away, nothing beyond the radius; an approaching sound plays faster.
TEST_F(XAudio2Output, ThreeDSoundGetsMatrixAndFrequencyFromItsPlace)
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

// With a metre scale of 2 units, the matrix and Doppler ratio equal the 3D
// calculation called here on the values the test set, converted to metres.
TEST_F(XAudio2Output, MatrixEqualsTheCalculationOnTheValuesSet)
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
        X3D_CONE cone{1.0f, 4.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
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
        UINT32 flags = 0x1 | 0x20;
        a.Calculate(a.Instance, &listener, &emitter, flags, &dsp);
        std::vector<float> got = Matrix(h);
        for (int c = 0; c < a.Channels; c++) EXPECT_NEAR(got[static_cast<size_t>(c)], matrix[static_cast<size_t>(c)], 1e-5f) << c;
        float ratio = 0.0f;
        Voice(h).Voice->GetFrequencyRatio(&ratio);
        EXPECT_NEAR(ratio, dsp.DopplerFactor, 1e-5f);
    }
    StopSoundHandle(h, 0);
}

// The reverb plays while the sound does and for three seconds after it
// stops; then the handle no longer counts as sounding and the effect is off.
TEST_F(XAudio2Output, ReverbTailOutlastsTheStop)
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

// Reverb values set on a 3D handle reach its reverb effect.
TEST_F(XAudio2Output, ReverbValuesReachTheEffect)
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
    // The engine takes new values on its next pass.
    auto now = [&] {
        SOUND_REVERB_PARAM got{};
        Voice(h).Submix->GetEffectParameters(0, &got, sizeof(got));
        return got;
    };
    SOUND_REVERB_PARAM got{};
    for (int i = 0; i < 400 && (got = now()).DecayTime != 2.5f; i++) WinAPI.Sleep(5);
    EXPECT_FLOAT_EQ(got.DecayTime, 2.5f);
    EXPECT_FLOAT_EQ(got.WetDryMix, 60.0f);
    EXPECT_EQ(got.ReflectionsDelay, 40u);
    EXPECT_EQ(got.PositionMatrixLeft, 27);
    StopSoundHandle(h, 0);
}

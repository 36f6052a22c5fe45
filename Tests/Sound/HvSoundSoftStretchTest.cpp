// Time stretching and resampling of soft sounds, the frame writers, and
// sounds loaded with a pitch shift or a time stretch: lengths, a sine's
// period measured from its rising zero crossings, the exact frames the
// algorithms promise, and the refusals.
#include "HvMemory.h"
#include "HvSound.h"
#include "HvSoundTestWave.h"
#include "HvTestEntries.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

class SoftStretch : public HarvoTest::StartedLibrary {
protected:
    void TearDown() override
    {
        SetSoundCreatePitchCents(0.0f);
        SetSoundCreateTimeStretchRate(1.0f);
        StartedLibrary::TearDown();
    }
};

const double PI = 3.14159265358979;

int16_t* Pcm16(int handle)
{
    return static_cast<int16_t*>(GetSoftSoundDataPointer(handle));
}

float* Floats(int handle)
{
    return static_cast<float*>(GetSoftSoundDataPointer(handle));
}

// A mono 16-bit sine of the given period in frames.
int Sine16(int64_t frames, double period, int rate = 44100)
{
    int handle = Sound_MakeSoftSound(1, 16, rate, frames, 0);
    for (int64_t i = 0; i < frames; i++) Pcm16(handle)[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * PI * i / period)));
    return handle;
}

// Mean distance between rising zero crossings of the samples in first..last.
template <typename T>
double Period(const T* samples, int64_t first, int64_t last, int stride = 1)
{
    int64_t start = -1, end = -1, count = 0;
    for (int64_t i = first + 1; i < last; i++) {
        if (!(samples[(i - 1) * stride] < 0 && samples[i * stride] >= 0)) continue;
        if (start < 0) start = i;
        else count++;
        end = i;
    }
    return count > 0 ? static_cast<double>(end - start) / count : 0.0;
}

// The resampler's weight, worked out step by step from the sine table, for a tap t / 128 frames away.
int64_t ExpectedWeight(int64_t t)
{
    const int16_t* table = SoundState.SineTable;
    int32_t x = static_cast<int32_t>(t * 402);
    int32_t sinc = x == 0 ? 16384 : table[static_cast<uint16_t>(t * 256)] * 16384 / x;
    int32_t window = table[static_cast<uint16_t>(t * 65536 / 32896 + 16384)];
    return sinc * (window * 8192 / 16384 + 8192) / 16384;
}

// One channel of a resample, frame by frame: the taps lie around the advanced position the
// frame is centred on, clamped into the source.
std::vector<float> ExpectedResample(const float* in, int64_t n, int64_t m, int channels, int channel)
{
    std::vector<float> out;
    int64_t p = 0, f = 0;
    for (int64_t i = 0; i < m; i++) {
        for (f += n; f >= m; f -= m) p++;
        int64_t a = std::min(std::max<int64_t>(f == 0 ? p - 64 : p + 1 - 64, 0), n - 1);
        int64_t b = std::min(std::max<int64_t>(p + 64, 0), n - 1);
        int64_t t = p * 128 + f * 128 / m - a * 128;
        float sum = 0.0f;
        for (int64_t k = a; k <= b; k++, t -= 128) sum += in[k * channels + channel] * static_cast<float>(ExpectedWeight(t)) / 16384.0f;
        out.push_back(sum);
    }
    return out;
}

} // namespace

TEST_F(SoftStretch, StretchKeepsASinesPeriodAtEveryLength)
{
    const double period = 100.0;
    int source = Sine16(44100, period);
    for (int64_t length : {88200, 66150, 29400, 22050, 50000}) {
        SCOPED_TRACE(length);
        int target = Sound_MakeSoftSound(1, 16, 44100, length, 0);
        memset(Pcm16(target), 0x55, static_cast<size_t>(length) * 2);
        ASSERT_EQ(Sound_TimeStretchSoftSound(source, target), 0);
        EXPECT_NEAR(Period(Pcm16(target), 0, length - 2000), period, 1.0);
        // Whole frames of the sine, nothing left from before the call.
        int peak = 0;
        for (int64_t i = 0; i < length - 2000; i++) peak = std::max(peak, std::abs(static_cast<int>(Pcm16(target)[i])));
        EXPECT_LE(peak, 12001);
        for (int64_t i = 0; i < length; i++) ASSERT_NE(Pcm16(target)[i], 0x5555) << i;
        DeleteSoftSoundHandle(target);
    }
}

TEST_F(SoftStretch, StretchEdgesAndRefusals)
{
    // A source shorter than the shortest lag repeats its first lag frames, padded with silence.
    int tiny = Sine16(100, 37.0);
    int target = Sound_MakeSoftSound(1, 16, 44100, 1000, 0);
    ASSERT_EQ(Sound_TimeStretchSoftSound(tiny, target), 0);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(Pcm16(target)[i], i % 220 < 100 ? Pcm16(tiny)[i % 220] : 0) << i;
    int eight = -1;
    // Shortening 400 frames runs the tail cycles alone: none of them advances
    // the destination position, so the silence from there on covers every
    // frame, in each format.
    struct FORMAT {
        int Bits, Float;
    };
    for (const FORMAT& f : {FORMAT{8, 0}, FORMAT{16, 0}, FORMAT{32, 1}}) {
        SCOPED_TRACE(f.Bits);
        int wave = Sound_MakeSoftSound(1, f.Bits, 44100, 400, f.Float);
        int out = Sound_MakeSoftSound(1, f.Bits, 44100, 300, f.Float);
        const size_t size = static_cast<size_t>(f.Bits / 8);
        for (int i = 0; i < 400; i++) {
            uint8_t* at = static_cast<uint8_t*>(GetSoftSoundDataPointer(wave)) + i * size;
            if (f.Bits == 8) *at = 200;
            else if (f.Bits == 16) Pcm16(wave)[i] = 9000;
            else Floats(wave)[i] = 0.4f;
        }
        memset(GetSoftSoundDataPointer(out), 7, 300 * size);
        ASSERT_EQ(Sound_TimeStretchSoftSound(wave, out), 0);
        const uint8_t* bytes = static_cast<const uint8_t*>(GetSoftSoundDataPointer(out));
        for (int i = 0; i < 300; i++) {
            if (f.Bits == 8) ASSERT_EQ(bytes[i], 128) << i;
            else if (f.Bits == 16) ASSERT_EQ(Pcm16(out)[i], 0) << i;
            else ASSERT_EQ(Floats(out)[i], 0.0f) << i;
        }
        // The 8-bit one stands for another format below.
        if (f.Bits == 8) eight = wave;
    }
    // Stereo channels are stretched on their own.
    int stereo = Sound_MakeSoftSound(2, 32, 44100, 20000, 1);
    for (int i = 0; i < 40000; i++) Floats(stereo)[i] = static_cast<float>(std::sin(i * 0.013) * (i % 2 ? 0.3 : 0.6));
    int a = Sound_MakeSoftSound(2, 32, 44100, 31000, 1), b = Sound_MakeSoftSound(2, 32, 44100, 31000, 1);
    ASSERT_EQ(Sound_TimeStretchSoftSound(stereo, a), 0);
    for (int i = 0; i < 20000; i++) Floats(stereo)[i * 2 + 1] = static_cast<float>(std::cos(i * 0.002));
    ASSERT_EQ(Sound_TimeStretchSoftSound(stereo, b), 0);
    for (int i = 0; i < 31000; i++) ASSERT_EQ(Floats(a)[i * 2], Floats(b)[i * 2]) << i;
    // Shortening by less than 1/512 still ends, with every frame of the sine.
    int slight = Sine16(51300, 100.0);
    int slightOut = Sound_MakeSoftSound(1, 16, 44100, 51250, 0);
    ASSERT_EQ(Sound_TimeStretchSoftSound(slight, slightOut), 0);
    EXPECT_NEAR(Period(Pcm16(slightOut), 0, 49000), 100.0, 1.0);

    // An empty source leaves only silence; an empty destination takes nothing.
    int empty = Sound_MakeSoftSound(1, 16, 44100, 0, 0);
    ASSERT_NE(empty, -1);
    int filled = Sine16(500, 40.0);
    ASSERT_EQ(Sound_TimeStretchSoftSound(empty, filled), 0);
    for (int i = 0; i < 500; i++) ASSERT_EQ(Pcm16(filled)[i], 0) << i;
    int other = Sine16(300, 40.0);
    EXPECT_EQ(Sound_TimeStretchSoftSound(other, empty), 0);

    int same = Sine16(1000, 50.0);
    std::vector<int16_t> before(Pcm16(target), Pcm16(target) + 1000);
    EXPECT_EQ(Sound_TimeStretchSoftSound(same, target), -1) << "equal lengths";
    EXPECT_EQ(std::vector<int16_t>(Pcm16(target), Pcm16(target) + 1000), before);
    EXPECT_EQ(Sound_TimeStretchSoftSound(eight, target), -1) << "other format";
    int slow = Sound_MakeSoftSound(1, 16, 150, 1000, 0), slowOut = Sound_MakeSoftSound(1, 16, 150, 2000, 0);
    EXPECT_EQ(Sound_TimeStretchSoftSound(slow, slowOut), -1) << "rates under 200 Hz";
    int deep = Sound_MakeSoftSound(1, 24, 44100, 100, 0), deepOut = Sound_MakeSoftSound(1, 24, 44100, 200, 0);
    memset(GetSoftSoundDataPointer(deepOut), 9, 600);
    EXPECT_EQ(Sound_TimeStretchSoftSound(deep, deepOut), 0);
    EXPECT_EQ(static_cast<const uint8_t*>(GetSoftSoundDataPointer(deepOut))[599], 9);
    int player = CreateSoftSoundPlayerMono16Bit44100Hz();
    EXPECT_EQ(Sound_TimeStretchSoftSound(player, target), -1);
    EXPECT_EQ(Sound_ResampleSoftSound(player, target), -1);
}

TEST_F(SoftStretch, ResamplingScalesAndHitsTheSourceFrames)
{
    // Twice as long: odd frames land on source frames and equal them exactly.
    const int n = 500;
    int source = Sound_MakeSoftSound(2, 32, 44100, n, 1);
    for (int i = 0; i < n * 2; i++) Floats(source)[i] = static_cast<float>(std::sin(i * 0.05) * 0.7);
    int twice = Sound_MakeSoftSound(2, 32, 44100, n * 2, 1);
    ASSERT_EQ(Sound_ResampleSoftSound(source, twice), 0);
    for (int j = 0; j + 1 < n; j++) {
        ASSERT_EQ(Floats(twice)[(2 * j + 1) * 2], Floats(source)[(j + 1) * 2]) << j;
        ASSERT_EQ(Floats(twice)[(2 * j + 1) * 2 + 1], Floats(source)[(j + 1) * 2 + 1]) << j;
    }
    EXPECT_EQ(Floats(twice)[(2 * n - 1) * 2], 0.0f);
    // A 16-bit sine resampled to half its length has half its period; to 1.5 times, 1.5 times it.
    int sine = Sine16(44100, 100.0);
    int half = Sound_MakeSoftSound(1, 16, 44100, 22050, 0);
    int longer = Sound_MakeSoftSound(1, 16, 44100, 66150, 0);
    ASSERT_EQ(Sound_ResampleSoftSound(sine, half), 0);
    ASSERT_EQ(Sound_ResampleSoftSound(sine, longer), 0);
    EXPECT_NEAR(Period(Pcm16(half), 100, 21900), 50.0, 0.1);
    EXPECT_NEAR(Period(Pcm16(longer), 100, 66000), 150.0, 0.1);
    // Downsampling by far more than the kernel's reach still centres it on the frame.
    int level = Sound_MakeSoftSound(1, 32, 44100, 44100, 1), few = Sound_MakeSoftSound(1, 32, 44100, 441, 1);
    for (int i = 0; i < 44100; i++) Floats(level)[i] = 0.5f;
    ASSERT_EQ(Sound_ResampleSoftSound(level, few), 0);
    for (int i = 10; i < 430; i++) ASSERT_NEAR(Floats(few)[i], 0.5f, 0.03f) << i;
    // More than two channels give silence; an empty source is refused.
    int wide = Sound_MakeSoftSound(3, 32, 44100, 100, 1), wideOut = Sound_MakeSoftSound(3, 32, 44100, 50, 1);
    for (int i = 0; i < 300; i++) Floats(wide)[i] = 0.5f;
    memset(Floats(wideOut), 0x7F, 600);
    ASSERT_EQ(Sound_ResampleSoftSound(wide, wideOut), 0);
    for (int i = 0; i < 150; i++) ASSERT_EQ(Floats(wideOut)[i], 0.0f) << i;
    int empty = Sound_MakeSoftSound(1, 16, 44100, 0, 0);
    EXPECT_EQ(Sound_ResampleSoftSound(empty, half), -1);
    EXPECT_EQ(Sound_ResampleSoftSound(half, half), -1);
}

// Every destination sample, at fractional positions up and down and near both clamped ends, is the
// sum of its taps under the windowed sinc, both channels with the same weights.
TEST_F(SoftStretch, ResamplingWeighsEveryTap)
{
    const int64_t pairs[][2] = {{300, 437}, {437, 300}, {150, 451}, {1000, 97}};
    for (const auto& pair : pairs) {
        int64_t n = pair[0], m = pair[1];
        SCOPED_TRACE(n * 10000 + m);
        int source = Sound_MakeSoftSound(2, 32, 44100, n, 1), target = Sound_MakeSoftSound(2, 32, 44100, m, 1);
        for (int64_t i = 0; i < n; i++) {
            Floats(source)[i * 2] = static_cast<float>(0.6 * std::sin(i * 0.31) + 0.2 * std::cos(i * 1.7));
            Floats(source)[i * 2 + 1] = static_cast<float>(0.5 * std::cos(i * 0.07) - 0.3 * std::sin(i * 2.3));
        }
        ASSERT_EQ(Sound_ResampleSoftSound(source, target), 0);
        for (int c = 0; c < 2; c++) {
            std::vector<float> expected = ExpectedResample(Floats(source), n, m, 2, c);
            for (int64_t i = 0; i < m; i++) ASSERT_EQ(Floats(target)[i * 2 + c], expected[i]) << "frame " << i << " channel " << c;
        }
        DeleteSoftSoundHandle(source);
        DeleteSoftSoundHandle(target);
    }
}

TEST_F(SoftStretch, PutFramesConvertToTheFormat)
{
    struct ROW {
        int Bits, Float;
        int Value;
        float Real;
        int64_t StoredInt, StoredReal;
    };
    // Stored values as the sound reads them back (floats read in 1/32768).
    const ROW rows[] = {
        {8, 0, -5, 1.0f, 0, 255},        {8, 0, 300, 0.0f, 255, 127},    {8, 0, 17, -1.0f, 17, 0},
        {16, 0, 40000, 1.0f, 32767, 32767}, {24, 0, -9000000, -0.5f, -8388608, -4194304},
        {32, 0, 123, 0.5f, 123, 1073741824}, {32, 0, 5, 1.0f, 5, 2147483647}, {32, 1, 16384, 0.25f, 16384, 8192},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Bits * 10 + row.Float);
        int handle = Sound_MakeSoftSound(2, row.Bits, 44100, 2, row.Float);
        int mono = Sound_MakeSoftSound(1, row.Bits, 44100, 2, row.Float);
        int a = 0, b = 0;
        ASSERT_EQ(PutSoftSoundFrame(handle, 1, row.Value, row.Value), 0);
        ASSERT_EQ(ReadSoftSoundSample(handle, 1, &a, &b), 0);
        EXPECT_EQ(a, row.StoredInt);
        EXPECT_EQ(b, row.StoredInt);
        ASSERT_EQ(PutSoftSoundFrameFloat(handle, 0, row.Real, row.Real), 0);
        ASSERT_EQ(ReadSoftSoundSample(handle, 0, &a, &b), 0);
        EXPECT_EQ(a, row.StoredReal);
        ASSERT_EQ(PutSoftSoundFrame(mono, 0, row.Value, 99), 0);
        EXPECT_EQ(PutSoftSoundFrame(handle, 2, 0, 0), -1);
        EXPECT_EQ(PutSoftSoundFrameFloat(handle, -1, 0, 0), -1);
    }
    EXPECT_EQ(PutSoftSoundFrame(CreateSoftSoundPlayerMono8Bit22050Hz(), 0, 0, 0), -1);
}

// A change whose working sound would have no frames, or a pitch factor past
// the float range, fails at its step, and the memory load names that step in
// its log line.
TEST_F(SoftStretch, ChangesWithoutFramesNameTheStepThatFailed)
{
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave({1000, -1000}, 44100);
    struct ROW {
        float Cents, Rate;
        const wchar_t* Line;
    };
    const ROW rows[] = {{-1200.0f, 1.0f, L"LoadSoundMemByMemImageBase Error 3"},
                        {200000.0f, 1.0f, L"LoadSoundMemByMemImageBase Error 3"},
                        {0.0f, 0.5f, L"LoadSoundMemByMemImageBase Error 4"}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Cents + row.Rate);
        ASSERT_EQ(SetSoundCreatePitchCents(row.Cents), 0);
        ASSERT_EQ(SetSoundCreateTimeStretchRate(row.Rate), 0);
        int handle = 0;
        std::wstring log =
            HarvoTest::CaptureLog([&] { handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1); });
        EXPECT_EQ(handle, -1);
        EXPECT_NE(log.find(row.Line), std::wstring::npos) << std::string(log.begin(), log.end());
    }
}

// A pitch or length change too small to change the frame count leaves the
// sound as it was, never silent.
TEST_F(SoftStretch, ChangesTooSmallForTheLengthKeepTheSound)
{
    const int frames = 5000;
    std::vector<int16_t> samples(frames * 2);
    for (int i = 0; i < frames; i++)
        samples[i * 2] = samples[i * 2 + 1] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * PI * i / 120.0)));
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(samples, 44100);
    const float rows[][2] = {{0.01f, 1.0f}, {0.0f, 1.0001f}, {0.01f, 1.0001f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "cents " << row[0] << " rate " << row[1]);
        ASSERT_EQ(SetSoundCreatePitchCents(row[0]), 0);
        ASSERT_EQ(SetSoundCreateTimeStretchRate(row[1]), 0);
        int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        ASSERT_NE(handle, -1);
        ASSERT_EQ(GetSoundHandleTotalSamples(handle), frames);
        const SOUND_BUFFER_RECORD& buffer = Sound_GetHandleRecord(handle, 0)->Buffers[0];
        ASSERT_EQ(buffer.Format.wBitsPerSample, 16) << "floats come back as 16-bit samples through the WAVE reader";
        const int16_t* data = static_cast<const int16_t*>(buffer.WaveData->Data);
        int wrong = 0;
        for (int i = 0; i < frames * 2 && wrong < 3; i++) {
            if (std::abs(data[i] - samples[i]) > 1) {
                ADD_FAILURE() << "sample " << i << ": " << data[i] << " for " << samples[i];
                wrong++;
            }
        }
        DeleteSoundHandle(handle, 0);
    }
}

// The stretcher has no form for more than two channels and refuses rates below 200 Hz: a pitch or
// length change of such a sound loads silence of the new length, never the memory the working sounds
// were made in.
TEST_F(SoftStretch, ChangesTheStretcherCannotMakeLoadSilence)
{
    const int frames = 4000;
    struct ROW {
        uint16_t Channels;
        uint32_t Rate;
        float Cents, Stretch;
    };
    const ROW rows[] = {{3, 44100, 0.0f, 0.5f}, {3, 44100, 1200.0f, 1.0f}, {1, 150, 0.0f, 0.5f}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Channels << " channels at " << row.Rate << " Hz, cents " << row.Cents
                                        << " rate " << row.Stretch);
        std::vector<int16_t> samples(frames * row.Channels, 12000);
        std::vector<uint8_t> image = HarvoTest::MakeWaveImage({1, row.Channels, row.Rate, 16, 0, 0},
                                                              HarvoTest::Pcm16Bytes(samples));
        // Memory the working sounds may be made in, written first; the block before it keeps its region
        // from going back to the system, which would hand it out cleared.
        void* keeper = Memory_Alloc(16, "Stretch.cpp", 1);
        ASSERT_NE(keeper, nullptr);
        void* dirty[32];
        for (void*& block : dirty) {
            block = Memory_Alloc(60000, "Stretch.cpp", 2);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x5A, 60000);
        }
        for (void* block : dirty) Memory_Free(block);
        ASSERT_EQ(SetSoundCreatePitchCents(row.Cents), 0);
        ASSERT_EQ(SetSoundCreateTimeStretchRate(row.Stretch), 0);
        int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        ASSERT_NE(handle, -1);
        int64_t total = GetSoundHandleTotalSamples(handle);
        EXPECT_EQ(total, static_cast<int64_t>(frames * row.Stretch));
        const SOUND_BUFFER_RECORD& buffer = Sound_GetHandleRecord(handle, 0)->Buffers[0];
        ASSERT_EQ(buffer.Format.nChannels, row.Channels);
        const int16_t* data = static_cast<const int16_t*>(buffer.WaveData->Data);
        int loud = 0;
        for (int64_t i = 0; i < total * row.Channels; i++) loud += data[i] != 0;
        EXPECT_EQ(loud, 0);
        DeleteSoundHandle(handle, 0);
        Memory_Free(keeper);
    }
}

TEST_F(SoftStretch, LoadsChangePitchOrLength)
{
    std::vector<int16_t> samples(22050 * 2);
    for (int i = 0; i < 22050; i++)
        samples[i * 2] = samples[i * 2 + 1] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * PI * i / 120.0)));
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(samples, 44100);
    struct ROW {
        float Cents, Rate;
        int64_t Frames;
        double Period;
    };
    const ROW rows[] = {{0.0f, 0.5f, 11025, 120.0}, {1200.0f, 1.0f, 22050, 60.0}, {-1200.0f, 2.0f, 44100, 240.0},
                        {2400.0f, 1.0f, 22050, 30.0}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Cents + row.Rate);
        ASSERT_EQ(SetSoundCreatePitchCents(row.Cents), 0);
        ASSERT_EQ(SetSoundCreateTimeStretchRate(row.Rate), 0);
        int handle = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        ASSERT_NE(handle, -1);
        EXPECT_EQ(GetSoundHandleTotalSamples(handle), row.Frames);
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
        EXPECT_EQ(r->Format.nChannels, 2) << "the source's channels and rate";
        EXPECT_EQ(r->Format.nSamplesPerSec, 44100u);
        const SOUND_BUFFER_RECORD& buffer = r->Buffers[0];
        const uint8_t* data = static_cast<const uint8_t*>(buffer.WaveData->Data);
        int frames = buffer.SampleCount;
        double period = buffer.Format.wBitsPerSample == 16
                            ? Period(reinterpret_cast<const int16_t*>(data), 300, frames - 3000, 2)
                            : Period(reinterpret_cast<const float*>(data), 300, frames - 3000, 2);
        EXPECT_NEAR(period, row.Period, row.Period * 0.02);
        DeleteSoundHandle(handle, 0);
    }
    EXPECT_EQ(SetSoundCreateTimeStretchRate(0.0f), -1);
    EXPECT_EQ(SetSoundCreateTimeStretchRate(-2.0f), -1);
}

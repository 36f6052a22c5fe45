// The library's own mixer, driven by the tests on buffers of their own with
// capture mixing on (so no output thread moves them): every source width and
// layout, gains, pans, resampling, loop seams, the limiter and each device
// format, compared value for value with what the tests compute.
#include "HvSoundTestWave.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Harvo;

namespace {

// A self-mixed buffer holding the given bytes.
struct Voice {
    // The record lives inside the Voice and the destructor releases it, so keep a Voice where it
    // is built: a copy would hand the same data to SoundBuffer_Release twice.
    SOUND_BUFFER_RECORD B{};
    Voice(int channels, int rate, int bits, const std::vector<uint8_t>& bytes, int tag = WAVE_FORMAT_PCM)
    {
        WAVEFORMATEX f{};
        f.wFormatTag = static_cast<WORD>(tag);
        f.nChannels = static_cast<WORD>(channels);
        f.nSamplesPerSec = static_cast<DWORD>(rate);
        f.wBitsPerSample = static_cast<WORD>(bits);
        f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(SoundBuffer_Create(&B, static_cast<uint32_t>(bytes.size()), &f, nullptr, 0), 0);
        memcpy(B.WaveData->Data, bytes.data(), bytes.size());
    }
    ~Voice() { SoundBuffer_Release(&B); }
    void Start(int loop = 0) { EXPECT_EQ(SoundBuffer_Start(&B, loop), 0); }
};

// Repeatable noise in -range..range. The shift drops the generator's weak low bits and leaves 24
// bits, so the cast to int is never negative: with range 8000 the remainder is 0..16000 and the
// sample -8000..8000. A range above 32767 would not fit the sample.
std::vector<int16_t> Noise(size_t count, uint32_t seed, int range = 30000)
{
    std::vector<int16_t> v(count);
    for (int16_t& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int>(seed >> 8) % (2 * range + 1) - range);
    }
    return v;
}

// Mixes frames into a 16-bit stereo block.
std::vector<int16_t> Mix16(uint32_t frames)
{
    // The filler makes a sample that the mixer failed to write show up in the comparison, where a
    // zero could pass for silence.
    std::vector<int16_t> out(2 * frames, 0x5A5A);
    // The two pointers are the left and right sample of the first frame, and 4 is the distance in
    // bytes from one frame to the next.
    EXPECT_EQ(Sound_MixSelfMixingOutput(out.data(), out.data() + 1, 4, frames), 0);
    return out;
}

// The same for a stereo float device, so frames lie 8 bytes apart. The filler 99 is far outside
// the range of a normal sample.
std::vector<float> MixFloat(uint32_t frames)
{
    std::vector<float> out(2 * frames, 99.0f);
    EXPECT_EQ(Sound_MixSelfMixingOutput(out.data(), out.data() + 1, 8, frames), 0);
    return out;
}

// The reading of a source frame's two sides on the 16-bit scale.
int ValueOf(const std::vector<uint8_t>& bytes, int bits, int channels, int frame, int side)
{
    // Mono answers both sides from its single channel; with more than two channels only channels 0
    // and 1 are ever read.
    int channel = channels == 1 ? 0 : side;
    size_t at = (static_cast<size_t>(frame) * channels + channel) * (bits / 8);
    // 65535 / 255 is exactly 257, so 0 gives -32768 and 255 gives 32767, while the middle byte 128
    // gives 128 * 257 - 32768 = 128, not 0.
    if (bits == 8) return bytes[at] * 65535 / 255 - 32768;
    if (bits == 16) return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
    // Little-endian 24-bit: the lowest byte at [at] is dropped and the upper two form the value,
    // without rounding.
    return static_cast<int16_t>(bytes[at + 1] | bytes[at + 2] << 8);
}

using MixTest = HarvoTest::CaptureLibrary;

} // namespace

TEST_F(MixTest, EachSourceLayoutAtTheDeviceRateWithAndWithoutGains)
{
    // The arguments are channels, rate, bits, valid bits and the float flag. Source and device
    // rates are equal here, so no row resamples.
    SetDevice(2, 44100, 16, 16, 0);
    struct ROW {
        const char* Name;
        int Channels, Bits;
        float Volume, Pan;
    } rows[] = {
        {"16-bit stereo unchanged", 2, 16, 1.0f, 0.0f},
        {"16-bit mono on both sides", 1, 16, 1.0f, 0.0f},
        {"8-bit stereo through the table", 2, 8, 1.0f, 0.0f},
        {"24-bit stereo top bits", 2, 24, 1.0f, 0.0f},
        {"6 channels give 0 and 1", 6, 16, 1.0f, 0.0f},
        {"gain", 2, 16, 0.501187f, 0.0f},
        {"pan right halves the left", 2, 16, 1.0f, 0.5f},
        {"pan left silences the right", 2, 16, 1.0f, -1.0f},
        {"mono with gain and pan", 1, 16, 0.7f, -0.25f},
        {"8-bit mono with gain", 1, 8, 0.3f, 0.0f},
        {"24-bit with gain and pan", 2, 24, 0.9f, 0.2f},
    };
    const int frames = 700;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        // Two 16-bit values per channel and frame are more than any row needs; the byte vector
        // below takes just the part its width calls for, 4200 of 5600 bytes for 24-bit stereo.
        std::vector<int16_t> noise = Noise(static_cast<size_t>(frames) * row.Channels * 2, 11, 15000);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(noise.data()),
                                   reinterpret_cast<uint8_t*>(noise.data()) + frames * row.Channels * row.Bits / 8);
        Voice v(row.Channels, 44100, row.Bits, bytes);
        // The factors are written straight into the record, so the expected gains can be computed
        // from exactly these floats.
        v.B.VolumeFactor = row.Volume;
        v.B.PanFactor = row.Pan;
        v.Start();
        // Five frames more than the source holds, to see what follows its end.
        std::vector<int16_t> out = Mix16(frames + 5);
        // Pan only lowers the side it moves away from. Volume 0.7 with pan -0.25 leaves the left
        // at 0.7 and brings the right to 0.7 * 0.75 = 0.525.
        float lg = row.Volume * (row.Pan > 0 ? 1.0f - row.Pan : 1.0f);
        float rg = row.Volume * (row.Pan < 0 ? 1.0f + row.Pan : 1.0f);
        bool gains = row.Volume != 1.0f || row.Pan != 0.0f;
        for (int i = 0; i < frames; i++) {
            int l = ValueOf(bytes, row.Bits, row.Channels, i, 0);
            int r = ValueOf(bytes, row.Bits, row.Channels, i, 1);
            // The cast cuts toward zero: -101 at gain 0.5 is -50.5 and becomes -50. Rounding here
            // would fail on about every other sample.
            int el = gains ? static_cast<int>(static_cast<float>(l) * lg) : l;
            int er = gains ? static_cast<int>(static_cast<float>(r) * rg) : r;
            ASSERT_EQ(out[2 * i], el) << "frame " << i;
            ASSERT_EQ(out[2 * i + 1], er) << "frame " << i;
        }
        // Ended: retired at its end, the rest of the block silent.
        for (int i = frames; i < frames + 5; i++) EXPECT_EQ(out[2 * i], 0);
        EXPECT_EQ(v.B.Playing, 0);
        EXPECT_EQ(v.B.InMixList, 0);
        // A buffer that ran out stays at its end position; it does not go back to 0.
        EXPECT_EQ(v.B.MixPosition, frames);
        EXPECT_EQ(v.B.PlayPosition, frames);
    }
}

TEST_F(MixTest, VoicesAddUpAndPositionsCarryAcrossCalls)
{
    SetDevice(2, 44100, 16, 16, 0);
    // Peaks of 8000 add up to at most 16000, so the plain sum is expected and the limiter has no
    // part in it.
    std::vector<int16_t> a = Noise(2 * 1000, 1, 8000), b = Noise(1000, 2, 8000);
    Voice va(2, 44100, 16, HarvoTest::Pcm16Bytes(a));
    Voice vb(1, 44100, 16, HarvoTest::Pcm16Bytes(b));
    va.Start();
    vb.Start();
    // The counter runs on across tests, so only its growth can be checked.
    uint64_t mixed = SoundState.SelfMixing.FramesMixed;
    std::vector<int16_t> out;
    // Uneven blocks, one of them empty, adding up to the 1000 frames of both sources. A position
    // lost or moved between calls would shift all later samples.
    for (uint32_t n : {1u, 0u, 333u, 400u, 266u}) {
        std::vector<int16_t> block = Mix16(n);
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_EQ(SoundState.SelfMixing.FramesMixed, mixed + 1000);
    ASSERT_EQ(out.size(), 2000u);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(out[2 * i], a[2 * i] + b[i]) << i;
        ASSERT_EQ(out[2 * i + 1], a[2 * i + 1] + b[i]) << i;
    }
    // A frame count of 0 still clears the scratch and moves nothing.
    EXPECT_EQ(va.B.MixPosition, 1000);
    EXPECT_EQ(SoundState.SelfMixing.ScratchCapacity >= 400, true);
    int capacity = SoundState.SelfMixing.ScratchCapacity;
    // Only ten frames, but looped, so the voice still plays through a block larger than the
    // scratch.
    Voice vc(2, 44100, 16, HarvoTest::Pcm16Bytes(Noise(2 * 10, 3)));
    vc.Start(1);
    Mix16(static_cast<uint32_t>(capacity) + 10);
    EXPECT_EQ(SoundState.SelfMixing.ScratchCapacity, capacity + 10);
    Mix16(4);
    EXPECT_EQ(SoundState.SelfMixing.ScratchCapacity, capacity + 10);
}

TEST_F(MixTest, LoopSeamAtTheDeviceRateAndWhileResampling)
{
    SetDevice(2, 44100, 16, 16, 0);
    std::vector<int16_t> src = {100, -100, 2000, -2000, -3000, 3001, 4001, 5};
    Voice loop(2, 44100, 16, HarvoTest::Pcm16Bytes(src));
    loop.Start(1);
    // Eleven frames are two rounds of the four-frame loop and three more, hence the position 3
    // below.
    std::vector<int16_t> out = Mix16(11);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(out[2 * i], src[2 * (i % 4)]) << i;
        EXPECT_EQ(out[2 * i + 1], src[2 * (i % 4) + 1]) << i;
    }
    EXPECT_EQ(loop.B.MixPosition, 3);
    EXPECT_EQ(loop.B.Playing, 1);
    // The voice lives until the end of the test and loops, so without the halt it would be added
    // to the output of the next one.
    SoundBuffer_Halt(&loop.B, 0);

    // 22050 Hz on a 44100 Hz device: every second output frame is the average
    // of two source frames; the loop's last frame leans toward frame 0.
    Voice half(2, 22050, 16, HarvoTest::Pcm16Bytes(src));
    half.Start(1);
    // Twenty output frames at a step of 0.5 use ten source frames: two rounds and two more, so the
    // position ends at 2.
    out = Mix16(20);
    for (int i = 0; i < 20; i++) {
        int k = (i / 2) % 4, n = (k + 1) % 4;
        for (int side = 0; side < 2; side++) {
            int cur = src[2 * k + side], next = src[2 * n + side];
            // At the seam, i = 7 on the left, cur is 4001 and next is 100: -3901 * 0.5 + 4001 =
            // 2050.5, cut to 2050.
            int expect = i % 2 == 0 ? cur : static_cast<int>((next - cur) * 0.5 + cur);
            EXPECT_EQ(out[2 * i + side], expect) << i << " " << side;
        }
    }
    EXPECT_EQ(half.B.Resampling, 1);
    EXPECT_EQ(half.B.MixPosition, 2);
    EXPECT_DOUBLE_EQ(half.B.ResamplePosition, 2.0);
    SoundBuffer_Halt(&half.B, 0);

    // Without a loop the last frame leans toward silence, then the buffer retires.
    Voice once(2, 22050, 16, HarvoTest::Pcm16Bytes(src));
    once.Start(0);
    out = Mix16(12);
    EXPECT_EQ(out[2 * 6], src[6]);
    // The missing next frame counts as 0: -4001 * 0.5 + 4001 = 2000.5, cut to 2000.
    EXPECT_EQ(out[2 * 7], static_cast<int>((0 - src[6]) * 0.5 + src[6]));
    for (int i = 8; i < 12; i++) EXPECT_EQ(out[2 * i], 0) << i;
    EXPECT_EQ(once.B.Playing, 0);
    EXPECT_DOUBLE_EQ(once.B.ResamplePosition, 4.0);

    // A one-frame loop repeats frame 0.
    Voice single(1, 22050, 16, HarvoTest::Pcm16Bytes({1234}));
    single.Start(1);
    out = Mix16(5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(out[2 * i], 1234) << i;
}

TEST_F(MixTest, ResamplingByFormatRateAndFrequencyWithGain)
{
    SetDevice(2, 48000, 16, 16, 0);
    // The largest step is 2.0, so 900 output frames reach about source frame 1800; 2000 frames
    // keep pos + 1 inside the source and clear of its end.
    std::vector<int16_t> src = Noise(2 * 2000, 21, 12000);
    struct ROW {
        const char* Name;
        int Rate, Frequency;
        float Volume, Pan;
    } rows[] = {
        {"44100 on 48000", 44100, -1, 1.0f, 0.0f},
        {"44100 on 48000 with gain and pan", 44100, -1, 0.6f, 0.3f},
        {"frequency 30000 of 48000", 48000, 30000, 1.0f, 0.0f},
        {"frequency 96000 of 44100 with gain", 44100, 96000, 0.8f, -0.5f},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        Voice v(2, row.Rate, 16, HarvoTest::Pcm16Bytes(src));
        if (row.Frequency > 0) {
            EXPECT_EQ(SoundBuffer_ChangeFrequency(&v.B, row.Frequency), 0);
        }
        v.B.VolumeFactor = row.Volume;
        v.B.PanFactor = row.Pan;
        v.Start();
        const uint32_t frames = 900;
        std::vector<int16_t> out = Mix16(frames);
        double rate = row.Rate;
        // The file rate cancels out, so 30000 on 48000 gives 0.625. Keep the two factors all the
        // same: a simplified form may differ in the last bit, which adds up over 900 frames and
        // can flip a cut sample.
        double step = row.Frequency > 0 ? rate / 48000.0 * (row.Frequency / rate) : rate / 48000.0;
        float gain[2] = {row.Volume * (row.Pan > 0 ? 1.0f - row.Pan : 1.0f),
                         row.Volume * (row.Pan < 0 ? 1.0f + row.Pan : 1.0f)};
        bool gains = row.Volume != 1.0f || row.Pan != 0.0f;
        int pos = 0;
        double f = 0.0;
        for (uint32_t i = 0; i < frames; i++) {
            for (int side = 0; side < 2; side++) {
                double cur = src[2 * pos + side], next = src[2 * (pos + 1) + side];
                double value = (next - cur) * f + cur;
                // The interpolated value stays a double until the gain is applied and is cut once;
                // cutting it before the gain too would give other results.
                int expect = gains ? static_cast<int>(value * gain[side]) : static_cast<int>(value);
                ASSERT_EQ(out[2 * i + side], expect) << i << " " << side;
            }
            f += step;
            // A loop, not a single test, because a step of 2.0 passes two source frames at a time.
            while (f >= 1.0) {
                f -= 1.0;
                pos++;
            }
        }
        EXPECT_EQ(v.B.MixPosition, pos);
        EXPECT_DOUBLE_EQ(v.B.ResamplePosition, pos + f);
    }
}

TEST_F(MixTest, FloatMixingScalesByTheGainOver32768)
{
    SetDevice(2, 44100, 32, 32, 1);
    std::vector<int16_t> src = Noise(2 * 300, 5, 20000);
    Voice v(2, 44100, 16, HarvoTest::Pcm16Bytes(src));
    v.B.VolumeFactor = 0.75f;
    v.B.PanFactor = -0.4f;
    v.Start();
    std::vector<float> out = MixFloat(300);
    // Gain and scale are joined in one factor per side: a left sample of 16384 gives 16384 * 0.75
    // / 32768 = 0.375.
    float lg = 0.75f / 32768.0f, rg = 0.75f * (1.0f - 0.4f) / 32768.0f;
    for (int i = 0; i < 300; i++) {
        ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(src[2 * i]) * lg) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], static_cast<float>(src[2 * i + 1]) * rg) << i;
    }
    // Float sources are read on the same scale.
    std::vector<float> floats = {0.5f, -0.25f, 1.0f, -1.0f};
    Voice fv(2, 44100, 32, HarvoTest::FloatBytes(floats), WAVE_FORMAT_IEEE_FLOAT);
    // The first voice has played all of its 300 frames, so it adds nothing here although it was
    // not halted.
    fv.Start();
    out = MixFloat(2);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(out[i], floats[i] * 32768.0f * (1.0f / 32768.0f)) << i;
}

// One frame at 40000 is brought to 32767 and the gain climbs back over half a
// second, across calls.
TEST_F(MixTest, LimiterHoldsTheClipGainAndReleasesLinearly)
{
    SetDevice(2, 44100, 16, 16, 0);
    // The release takes 22050 frames, half a second at 44100 Hz; the rest shows the gain staying
    // at 1 afterwards.
    const int frames = 23000;
    std::vector<int16_t> steady(2 * frames, 20000);
    std::vector<int16_t> kick(2, 20000);
    Voice a(2, 44100, 16, HarvoTest::Pcm16Bytes(steady));
    Voice b(2, 44100, 16, HarvoTest::Pcm16Bytes(kick));
    a.Start();
    b.Start();
    std::vector<int16_t> out;
    // The release crosses both block borders, at 5000 and 15000, so the limiter's state has to
    // survive from call to call.
    for (uint32_t n : {5000u, 10000u, 8000u}) {
        std::vector<int16_t> block = Mix16(n);
        out.insert(out.end(), block.begin(), block.end());
    }
    float held = 32767.0f / 40000.0f;
    EXPECT_EQ(out[0], static_cast<int>(held * 40000.0f));
    EXPECT_EQ(out[0], 32767);
    for (int k = 1; k < frames; k++) {
        // The gain depends on the distance k from the clipped frame. Halfway, at k = 11025, it is
        // 0.8192 + 0.1808 * 0.5 = 0.9096, so 20000 comes out as 18191.
        float g = k < 22050 ? held + (1.0f - held) * static_cast<float>(k) / 22050.0f : 1.0f;
        int expect = k < 22050 ? static_cast<int>(g * 20000.0f) : 20000;
        ASSERT_EQ(out[2 * k], expect) << k;
        ASSERT_EQ(out[2 * k + 1], expect) << k;
    }
    EXPECT_NEAR(out[2 * 11025], 20000 * 0.9096, 2);
    EXPECT_EQ(SoundState.SelfMixing.Limiting, 0);

    // Two full-scale voices in phase stay within the bounds, never wrapping.
    std::vector<int16_t> full = {32767, -32768, 32767, -32768};
    Voice c(2, 44100, 16, HarvoTest::Pcm16Bytes(full));
    Voice d(2, 44100, 16, HarvoTest::Pcm16Bytes(full));
    c.Start();
    d.Start();
    out = Mix16(2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    // The sums 65534 and -65536 would wrap to -2 and 0 in 16 bits, so these loose bounds are
    // enough to catch wrapping without fixing the exact gain.
    EXPECT_GT(out[2], 16000);
    EXPECT_LT(out[3], -16000);
}

// The scratch written in each device format; slots past the first two stay.
TEST_F(MixTest, EachDeviceFormat)
{
    // Chosen for signs, full scale and odd sums, where the mono average must round.
    const std::vector<int16_t> src = {100, 300, -3, 0, 32767, -32768, -1, 1};
    const int frames = 4;
    struct ROW {
        const char* Name;
        int Channels, Bits, ValidBits, Float;
    } rows[] = {
        {"16 stereo", 2, 16, 16, 0},   {"16 mono", 1, 16, 16, 0},       {"24 in 32 stereo", 2, 32, 24, 0},
        {"24 in 32 mono", 1, 32, 24, 0}, {"packed 24 stereo", 2, 24, 24, 0}, {"packed 24 mono", 1, 24, 24, 0},
        {"32 stereo", 2, 32, 32, 0},   {"32 mono", 1, 32, 32, 0},       {"float stereo", 2, 32, 32, 1},
        {"float mono", 1, 32, 32, 1},  {"16 with 4 channels", 4, 16, 16, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        SetDevice(row.Channels, 44100, row.Bits, row.ValidBits, row.Float);
        Voice v(2, 44100, 16, HarvoTest::Pcm16Bytes(src));
        v.Start();
        const int bytes = row.Bits / 8, align = row.Channels * bytes;
        std::vector<uint8_t> out(static_cast<size_t>(align) * frames, 0xAB);
        // With one channel the second pointer falls on the next frame's sample, and past the
        // buffer for the last frame, so nothing may be written through it.
        ASSERT_EQ(Sound_MixSelfMixingOutput(out.data(), out.data() + bytes, static_cast<uint32_t>(align), frames), 0);
        for (int i = 0; i < frames; i++) {
            int l = src[2 * i], r = src[2 * i + 1];
            // The shift rounds down, not toward zero: -3 and 0 give -2, where a division by 2
            // would give -1.
            int values[2] = {row.Channels == 1 ? (l + r) >> 1 : l, r};
            for (int side = 0; side < (row.Channels == 1 ? 1 : 2); side++) {
                const uint8_t* p = out.data() + i * align + side * bytes;
                int v16 = values[side];
                if (row.Float) {
                    // Float mono keeps the half that the integer formats lose: -3 and 0 give -1.5
                    // / 32768.
                    float expect = row.Channels == 1 ? (l / 32768.0f + r / 32768.0f) * 0.5f : v16 / 32768.0f;
                    float got;
                    memcpy(&got, p, 4);
                    EXPECT_FLOAT_EQ(got, expect) << i;
                } else if (row.Bits == 16) {
                    EXPECT_EQ(static_cast<int16_t>(p[0] | p[1] << 8), v16) << i;
                } else if (row.Bits == 24) {
                    // The 16-bit value fills the upper two bytes: 300, 0x012C, is stored as 00 2C
                    // 01.
                    EXPECT_EQ(p[0], 0) << i;
                    EXPECT_EQ(p[1], v16 & 0xFF) << i;
                    EXPECT_EQ(p[2], (v16 >> 8) & 0xFF) << i;
                } else {
                    uint32_t got;
                    memcpy(&got, p, 4);
                    // With 24 valid bits the sample sits in the low three bytes and the top byte
                    // is 0 even for negative values: -3 is 0x00FFFD00. With 32 valid bits it is
                    // 0xFFFD0000.
                    uint32_t expect = row.ValidBits == 24 ? (static_cast<uint32_t>(v16) << 8) & 0xFFFFFF
                                                          : static_cast<uint32_t>(v16) << 16;
                    EXPECT_EQ(got, expect) << i;
                }
            }
            // Only the four-channel row gets here, with bytes 4 to 7 of each frame; elsewhere two
            // slots already fill or exceed the frame.
            for (int slot = 2 * bytes; slot < align; slot++) EXPECT_EQ(out[i * align + slot], 0xAB) << i;
        }
    }
}

// A block of no frames mixes nothing and moves nothing; a block larger than
// the scratch grows it to exactly its size, and a later smaller block keeps
// that scratch and clears all of it, not only the frames it mixes.
TEST_F(MixTest, TheScratchGrowsToTheLargestBlockAndIsClearedWhole)
{
    SetDevice(2, 44100, 16, 16, 0);
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    // Earlier tests may have left a scratch of any size, so the block is measured from the present
    // capacity to make sure it has to grow.
    const uint32_t big = static_cast<uint32_t>(m.ScratchCapacity > 0 ? m.ScratchCapacity : 0) + 300;
    // The extra 50 frames keep the looped voice short of its seam, so the output can be compared
    // with the source directly.
    std::vector<int16_t> src = Noise(2 * (big + 50), 5, 20000);
    Voice v(2, 44100, 16, HarvoTest::Pcm16Bytes(src));
    v.Start(1);
    const uint64_t mixed = m.FramesMixed;
    int16_t untouched[2] = {0x5A5A, 0x5A5A};
    // Called directly because Mix16(0) returns an empty vector, which would leave no samples to
    // check for a stray write.
    ASSERT_EQ(Sound_MixSelfMixingOutput(&untouched[0], &untouched[1], 4, 0), 0);
    EXPECT_EQ(untouched[0], 0x5A5A);
    EXPECT_EQ(m.FramesMixed, mixed);
    EXPECT_EQ(v.B.MixPosition, 0);
    EXPECT_EQ(v.B.PlayPosition, 0);

    std::vector<int16_t> out = Mix16(big);
    EXPECT_EQ(m.ScratchCapacity, static_cast<int>(big));
    EXPECT_EQ(m.FramesMixed, mixed + big);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin()));
    EXPECT_EQ(v.B.MixPosition, static_cast<int>(big));

    ASSERT_EQ(SoundBuffer_Halt(&v.B, 1), 0);
    std::vector<int16_t> quiet = Mix16(10);
    EXPECT_EQ(m.ScratchCapacity, static_cast<int>(big)) << "the scratch never shrinks";
    EXPECT_EQ(quiet, std::vector<int16_t>(20, 0));
    // Two 32-bit cells per frame. The quiet block covers only the first 20, so the cells after
    // them show whether the rest was cleared.
    const int32_t* cells = static_cast<const int32_t*>(m.Scratch);
    int dirty = 0;
    // Counted first, so a failure is reported once and not for each cell.
    for (uint32_t i = 0; i < 2 * big; i++) dirty += cells[i] != 0;
    EXPECT_EQ(dirty, 0) << "the whole scratch is cleared";
}

TEST_F(MixTest, NeitherSwitchWritesNothing)
{
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    // Both switches are shared library state and are put back below. The check between must stay
    // an EXPECT: a failed ASSERT would return with both still off.
    int capture = m.CaptureMode, active = m.MixingOutputActive;
    m.CaptureMode = 0;
    m.MixingOutputActive = 0;
    std::vector<int16_t> out(8, 77);
    EXPECT_EQ(Sound_MixSelfMixingOutput(out.data(), out.data() + 1, 4, 4), -1);
    m.CaptureMode = capture;
    m.MixingOutputActive = active;
    EXPECT_EQ(out, std::vector<int16_t>(8, 77));
}

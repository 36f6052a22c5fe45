// Sound handle settings and queries: setter and getter round trips on both
// scales and curves, next-play values, positions, create-time settings and
// bad handles, on WASAPI (self-mixed) and on DirectSound (platform buffers).
#include "HvSoundTestWave.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Harvo;

namespace {

constexpr int RATE = 44100;
// One second of sound at RATE, so the tests can expect 44100 samples, 1000 ms and, with 4 bytes to
// a stereo 16-bit frame, 176400 bytes.
constexpr int FRAMES = 44100;

// Interleaved stereo: the left sample climbs from -1000 to 999 over 2000 frames and the right one
// is its negation, so the result holds 2 x frames values.
std::vector<int16_t> Ramp(int frames)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++) {
        samples.push_back(static_cast<int16_t>(i % 2000 - 1000));
        samples.push_back(static_cast<int16_t>(1000 - i % 2000));
    }
    return samples;
}

// The 0..255 scale computed here: trunc(log10(v / 255) x F x 100), silent at -10000.
int Level255(int volume, double factor)
{
    // Handled before the logarithm, which is minus infinity at 0 and NaN below it; neither can be
    // cast to int.
    if (volume <= 0) return -10000;
    // The cast drops the fraction towards zero. 128 on factor 50 gives -0.29933 x 5000 = -1496.65,
    // stored as -1496; on factor 10 it gives -299. 300 gives +352, since only the lower end is
    // limited.
    int level = static_cast<int>(std::log10(volume / 255.0) * factor * 100.0);
    // Small volumes on factor 50 pass the floor: 1 gives about -12032, which becomes -10000. On
    // factor 10 the same volume stays at -2406.
    return level < -10000 ? -10000 : level;
}

// The 0..256 read-back computed here.
int Read256(int level, float factor)
{
    // Inverse of the 0..255 formula, in float. Level 0 gives power 1; level -10000 gives 0.01 on
    // factor 50 but 1e-10 on factor 10.
    float power = std::pow(10.0f, static_cast<float>(level) / factor / 100.0f);
    // Scales by 256 and not 255, so a round trip is not exact: 255 reads back as 256. Silence
    // becomes 2.56, cut to 2, on factor 50, and 0 on factor 10.
    return static_cast<int>(static_cast<double>(power) / 0.9999999999 * 256.0);
}

// One output to run the suite on: Wasapi goes to SetWasapiOutput, Kind is the output expected
// after the start, and Name ends up in the test name.
struct OUTPUT_ROW {
    const char* Name;
    int Wasapi;
    int Kind;
};

// Starts the library anew for each test on the output named by the parameter and loads a
// one-second stereo wave into Handle. The output has to be chosen before StartLibrary, and
// TearDown puts the global sound state back for the tests that follow.
class SoundSettings : public testing::TestWithParam<OUTPUT_ROW> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SetWasapiOutput(GetParam().Wasapi, 0, 0, 0), 0);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
        // Stops the test if the library started on another output, since the results would then be
        // credited to the wrong one.
        ASSERT_EQ(SoundState.OutputKind, GetParam().Kind);
        // Kept in a member so that the bytes live until after EndLibrary in TearDown, however long
        // the handle needs them.
        Image = HarvoTest::Stereo16Wave(Ramp(FRAMES), RATE);
        Handle = CreateSoundHandleFromMemImage(Image.data(), Image.size(), 3);
        ASSERT_NE(Handle, -1);
    }
    // GoogleTest calls this even when an ASSERT in SetUp failed. The curve and the output settings
    // are process-wide, so leaving them changed would alter later tests.
    void TearDown() override
    {
        SetSoundVolumeCurve(0);
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
    // Every buffer of the handle holds the level on the channel.
    void ExpectBuffersAt(int channel, int level)
    {
        // Reads the record directly, because the public getters return one value per handle and
        // could not show a buffer that was missed. The ASSERT below leaves only this helper, not
        // the calling test.
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(Handle, 0);
        ASSERT_NE(r, nullptr);
        for (int i = 0; i < r->BufferCount; i++) EXPECT_EQ(r->Buffers[i].ChannelVolume[channel], level) << i;
    }
    std::vector<uint8_t> Image;
    int Handle = -1;
};

// One setter call and the level it must leave in the buffers.
struct VOLUME_ROW {
    const char* Name;
    int Curve;
    // 0: SetSoundHandleVolume, 1: ...VolumeLevel, 2: ...ChannelVolume (channel 5), 3: ...ChannelVolumeLevel.
    int Setter;
    // On the 0..255 scale for setters 0 and 2, on the 0..10000 scale for setters 1 and 3.
    int Value;
    // The stored form, where 0 is full and -10000 is silent; the public level functions add 10000
    // to it.
    int Level;
};

} // namespace

// Each setter lands on every buffer; both read-back scales follow the level.
TEST_P(SoundSettings, VolumesRoundTripOnBothScalesAndCurves)
{
    const VOLUME_ROW rows[] = {
        {"255 is full", 0, 0, 255, 0},
        {"128 on factor 50", 0, 0, 128, Level255(128, 50)},
        {"128 on factor 10", 1, 0, 128, Level255(128, 10)},
        {"0 is silent", 0, 0, 0, -10000},
        {"0 is silent on factor 10", 1, 0, 0, -10000},
        {"negative counts as 0", 0, 0, -7, -10000},
        {"above 255 amplifies", 0, 0, 300, Level255(300, 50)},
        {"level 10000 is full", 0, 1, 10000, 0},
        {"level 0 is silent", 0, 1, 0, -10000},
        {"level -5 is silent", 0, 1, -5, -10000},
        {"level 12000 amplifies", 0, 1, 12000, 2000},
        {"channel 5 at 64", 0, 2, 64, Level255(64, 50)},
        {"channel 5 level 7500", 0, 3, 7500, -2500},
    };
    for (const VOLUME_ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        // Goes before the setter and the getters, as the curve picks the factor for both
        // directions: 0 means 50, 1 means 10.
        SetSoundVolumeCurve(row.Curve);
        // Puts channel 0 back to full, so a row does not inherit the last one's volume and the
        // check that channel 5 leaves channel 0 alone has a known value.
        ASSERT_EQ(SetSoundHandleVolumeLevel(10000, Handle), 0);
        int channel = row.Setter >= 2 ? 5 : 0;
        int result = row.Setter == 0   ? SetSoundHandleVolume(row.Value, Handle)
                     : row.Setter == 1 ? SetSoundHandleVolumeLevel(row.Value, Handle)
                     : row.Setter == 2 ? SetSoundHandleChannelVolume(channel, row.Value, Handle)
                                       : SetSoundHandleChannelVolumeLevel(channel, row.Value, Handle);
        ASSERT_EQ(result, 0);
        ExpectBuffersAt(channel, row.Level);
        // Level 7500 is stored as -2500 and read back as 7500; 12000 is stored as 2000 and comes
        // back above full.
        EXPECT_EQ(GetSoundHandleChannelVolumeLevel(channel, Handle), row.Level + 10000);
        EXPECT_EQ(GetSoundHandleChannelVolume(channel, Handle), Read256(row.Level, row.Curve ? 10.0f : 50.0f));
        if (channel != 0) {
            EXPECT_EQ(GetSoundHandleVolumeLevel(Handle), 10000) << "channel 0 untouched";
        }
    }
    // The read-back of full and of silence: 256, and 2 or 0 by the curve.
    SetSoundVolumeCurve(0);
    ASSERT_EQ(SetSoundHandleVolume(255, Handle), 0);
    EXPECT_EQ(GetSoundHandleVolume(Handle), 256);
    ASSERT_EQ(SetSoundHandleVolume(0, Handle), 0);
    EXPECT_EQ(GetSoundHandleVolume(Handle), 2);
    // No volume is set after this change: the same stored -10000 now reads as 0 instead of 2, so
    // the getter applies the curve at the time of the call.
    SetSoundVolumeCurve(1);
    EXPECT_EQ(GetSoundHandleVolume(Handle), 0);
    // A channel outside 0..7 stores nothing.
    EXPECT_EQ(SetSoundHandleChannelVolume(8, 100, Handle), -1);
    EXPECT_EQ(SetSoundHandleChannelVolumeLevel(-1, 100, Handle), -1);
    EXPECT_EQ(SetNextPlaySoundHandleChannelVolume(8, 100, Handle), -1);
    EXPECT_EQ(GetSoundHandleChannelVolume(8, Handle), -1);
    EXPECT_EQ(GetSoundHandleChannelVolumeLevel(8, Handle), -1);
}

TEST_P(SoundSettings, PansAndFrequencyRoundTrip)
{
    // A nonzero Level picks the pan level setter, whose values are only clamped to -10000..10000;
    // 0 picks the -255..255 scale, which goes through the logarithm.
    struct PAN_ROW {
        int Level;
        int Value;
        int Expect;
    } const pans[] = {
        {0, 0, 0},
        {0, -255, -10000},
        {0, 255, 10000},
        {0, 200, -static_cast<int>(std::log10(55.0 / 255.0) * 5000.0)},
        {0, -100, static_cast<int>(std::log10(155.0 / 255.0) * 5000.0)},
        {0, -999, -10000},
        {1, 4321, 4321},
        {1, -20000, -10000},
        {1, 20000, 10000},
    };
    // Nothing is reset between rows, because each one overwrites the pan. For 200 the remaining
    // share is 255 - 200 = 55, giving +3330; for -100 it is 155, giving -1081.
    for (const PAN_ROW& row : pans) {
        SCOPED_TRACE(row.Value);
        ASSERT_EQ(row.Level ? SetSoundHandlePanLevel(row.Value, Handle) : SetSoundHandlePan(row.Value, Handle), 0);
        EXPECT_EQ(GetSoundHandlePan(Handle), row.Expect);
    }
    // Pins the formula used in the table to a literal, so the expected values do not rest on the
    // expression alone.
    EXPECT_EQ(-static_cast<int>(std::log10(55.0 / 255.0) * 5000.0), 3330);
    ASSERT_EQ(SetSoundHandleFrequency(22050, Handle), 0);
    EXPECT_EQ(GetSoundHandleFrequency(Handle), 22050);
    // -1 stands for the wave's own rate and is not refused as a bad value.
    ASSERT_EQ(SetSoundHandleFrequency(-1, Handle), 0);
    EXPECT_EQ(GetSoundHandleFrequency(Handle), RATE);
    // Moves away from RATE first; otherwise the reset would have nothing to undo and the check
    // would pass regardless.
    ASSERT_EQ(SetSoundHandleFrequency(30000, Handle), 0);
    ASSERT_EQ(ResetSoundHandleFrequency(Handle), 0);
    EXPECT_EQ(GetSoundHandleFrequency(Handle), RATE);
}

// Next-play values reach only the next play; the play after it returns to the base values.
TEST_P(SoundSettings, NextPlayValuesLastOnePlay)
{
    ASSERT_EQ(SetSoundHandleVolume(128, Handle), 0);
    ASSERT_EQ(SetSoundHandlePanLevel(-3000, Handle), 0);
    // Unlike SetSoundHandleVolume, which amplifies 300 to level 352, the next-play form stops at
    // 255, so the play below reads 10000.
    ASSERT_EQ(SetNextPlaySoundHandleVolume(300, Handle), 0);
    // Overrides channel 1 alone, after the volume for the whole handle, so the play shows 10000 on
    // channel 0 and 2500 on channel 1.
    ASSERT_EQ(SetNextPlaySoundHandleChannelVolumeLevel(1, 2500, Handle), 0);
    ASSERT_EQ(SetNextPlaySoundHandlePan(255, Handle), 0);
    ASSERT_EQ(SetNextPlaySoundHandleFrequency(11025, Handle), 0);
    EXPECT_EQ(GetSoundHandleVolume(Handle), Read256(Level255(128, 50), 50.0f)) << "nothing applied yet";
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(GetSoundHandleVolumeLevel(Handle), 10000) << "300 is limited to 255";
    EXPECT_EQ(GetSoundHandleChannelVolumeLevel(1, Handle), 2500);
    EXPECT_EQ(GetSoundHandlePan(Handle), 10000);
    EXPECT_EQ(GetSoundHandleFrequency(Handle), 11025);
    ASSERT_EQ(StopSoundHandle(Handle, 0), 0);
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_BACKGROUND, 1), 0);
    // The base volume 128 is back: -1496 + 10000 = 8504, on channel 1 as well.
    EXPECT_EQ(GetSoundHandleVolumeLevel(Handle), Level255(128, 50) + 10000);
    EXPECT_EQ(GetSoundHandleChannelVolumeLevel(1, Handle), Level255(128, 50) + 10000);
    EXPECT_EQ(GetSoundHandlePan(Handle), -3000);
    EXPECT_EQ(GetSoundHandleFrequency(Handle), RATE);
    ASSERT_EQ(StopSoundHandle(Handle, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(Handle), 0);
    // The level forms clamp to -10000..0 and the pan level to the full range.
    ASSERT_EQ(SetNextPlaySoundHandleVolumeLevel(15000, Handle), 0);
    ASSERT_EQ(SetNextPlaySoundHandlePanLevel(-99999, Handle), 0);
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(GetSoundHandleVolumeLevel(Handle), 10000);
    EXPECT_EQ(GetSoundHandlePan(Handle), -10000);
    StopSoundHandle(Handle, 0);
}

// A frame is 4 bytes, so sample 1000 is byte 4000 and 500 ms is sample 22050. Valid positions run
// from 0 to the last frame, 44099, at byte 176396; the end itself is refused in all three units.
TEST_P(SoundSettings, PositionsInBytesSamplesAndMs)
{
    EXPECT_EQ(GetSoundHandleTotalSamples(Handle), FRAMES);
    EXPECT_EQ(GetSoundHandleTotalTimeMs(Handle), 1000);
    ASSERT_EQ(SetSoundHandlePlayPositionSamples(1000, Handle), 0);
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(Handle), 1000);
    EXPECT_EQ(GetSoundHandlePlayPosition(Handle), 4000);
    ASSERT_EQ(SetSoundHandlePlayPositionMs(500, Handle), 0);
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(Handle), RATE / 2);
    EXPECT_EQ(GetSoundHandlePlayPositionMs(Handle), 500);
    ASSERT_EQ(SetSoundHandlePlayPosition(FRAMES * 4 - 4, Handle), 0);
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(Handle), FRAMES - 1);
    EXPECT_EQ(SetSoundHandlePlayPosition(FRAMES * 4, Handle), -1) << "the end is no position";
    EXPECT_EQ(SetSoundHandlePlayPositionSamples(-1, Handle), -1);
    EXPECT_EQ(SetSoundHandlePlayPositionMs(1000, Handle), -1);
    // Cut to 32 bits this value would be 0, a valid position, so the refusal shows that the upper
    // half is looked at.
    EXPECT_EQ(SetSoundHandlePlayPosition(uint64_t(1) << 33, Handle), -1);
    // Starting from 7 proves that the call writes the zeros reported for a wave without a loop.
    int64_t start = 7, end = 7;
    EXPECT_EQ(GetSoundHandleLoopSamples(&start, &end, Handle), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(GetSoundHandleLoopMs(nullptr, &end, Handle), 0);
}

// A handle that holds no sound yet has no frame size: a position in samples or milliseconds is its
// byte 0, which no buffer holds.
TEST_P(SoundSettings, HandlesWithoutDataRefuseEveryPosition)
{
    int empty = CreateEmptySoundHandle(-1);
    ASSERT_NE(empty, -1);
    const struct {
        const char* Name;
        int (*Set)(int64_t, int);
        int64_t Value;
    } rows[] = {
        {"samples", SetSoundHandlePlayPositionSamples, 1000},
        {"samples at 0", SetSoundHandlePlayPositionSamples, 0},
        {"milliseconds", SetSoundHandlePlayPositionMs, 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Set(row.Value, empty), -1);
    }
    EXPECT_EQ(SetSoundHandlePlayPosition(0, empty), -1);
    EXPECT_EQ(DeleteSoundHandle(empty, 0), 0);
}

// Every handle function gives -1 for a deleted handle and for a number that is no handle.
TEST_P(SoundSettings, BadHandlesGiveMinusOne)
{
    // Deletes a duplicate, which gives a number that was valid a moment ago while Handle itself
    // stays alive.
    int deleted = DuplicateSoundHandle(Handle, 1);
    ASSERT_NE(deleted, -1);
    ASSERT_EQ(DeleteSoundHandle(deleted, 0), 0);
    // The common int64_t result lets functions returning int and int64_t share one table, and
    // widening keeps -1 as -1.
    const std::function<int64_t(int)> calls[] = {
        [](int h) { return SetSoundHandleVolume(100, h); },
        [](int h) { return SetSoundHandleChannelVolumeLevel(0, 100, h); },
        [](int h) { return SetSoundHandlePan(10, h); },
        [](int h) { return SetSoundHandlePanLevel(10, h); },
        [](int h) { return SetSoundHandleFrequency(10, h); },
        [](int h) { return ResetSoundHandleFrequency(h); },
        [](int h) { return SetNextPlaySoundHandleVolumeLevel(10, h); },
        [](int h) { return SetNextPlaySoundHandlePanLevel(10, h); },
        [](int h) { return SetNextPlaySoundHandleFrequency(10, h); },
        [](int h) { return SetSoundHandlePlayPositionMs(0, h); },
        [](int h) { return SetSoundHandleDeleteWhenStopped(1, h); },
        [](int h) { return IsSoundHandlePlaying(h); },
        [](int h) { return GetSoundHandleFrequency(h); },
        [](int h) { return GetSoundHandlePan(h); },
        [](int h) { return GetSoundHandleVolume(h); },
        [](int h) { return GetSoundHandleVolumeLevel(h); },
        [](int h) { return GetSoundHandlePlayPosition(h); },
        [](int h) { return GetSoundHandlePlayPositionMs(h); },
        [](int h) { return GetSoundHandleTotalSamples(h); },
        [](int h) { return GetSoundHandleTotalTimeMs(h); },
        [](int h) { return GetSoundHandleLoopSamples(nullptr, nullptr, h); },
        [](int h) { return GetSoundHandleLoopMs(nullptr, nullptr, h); },
    };
    int index = 0;
    for (const auto& call : calls) {
        // The lambdas have no names, so a failure is reported by its position in the table,
        // counted from 0.
        SCOPED_TRACE(index++);
        EXPECT_EQ(call(deleted), -1);
        EXPECT_EQ(call(12345), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundSettings,
                         testing::Values(OUTPUT_ROW{"Wasapi", 1, SOUND_OUTPUT_WASAPI},
                                         OUTPUT_ROW{"DirectSound", 0, SOUND_OUTPUT_DIRECTSOUND}),
                         [](const testing::TestParamInfo<OUTPUT_ROW>& info) { return info.param.Name; });

// Create-time settings keep what they are given, with the documented clean-ups.
TEST(SoundCreateSettings, StoreTheirValues)
{
    // These settings are global and are checked without starting the library. Type 1 is accepted
    // but stored as 0; the refused 4 and -1 further down leave the stored 3 in place.
    EXPECT_EQ(SetSoundCreateDataType(1), 0);
    EXPECT_EQ(GetSoundCreateDataType(), 0);
    EXPECT_EQ(SetSoundCreateDataType(3), 0);
    EXPECT_EQ(SetSoundCreateDataType(4), -1);
    EXPECT_EQ(SetSoundCreateDataType(-1), -1);
    EXPECT_EQ(GetSoundCreateDataType(), 3);
    EXPECT_EQ(SetSoundCreateDataType(0), 0);
    int64_t start = -1, end = -1;
    SetSoundCreateLoopAreaSamples(100, 200);
    GetSoundCreateLoopAreaSamples(&start, &end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 200);
    SetSoundCreateLoopAreaMs(10, 20);
    GetSoundCreateLoopAreaSamples(&start, &end);
    EXPECT_EQ(start, 0) << "a millisecond area clears the sample area";
    EXPECT_EQ(end, 0);
    GetSoundCreateLoopAreaMs(&start, nullptr);
    EXPECT_EQ(start, 10);
    // An area whose start equals its end is empty and is stored as 0, 0, which also clears the
    // 10..20 set before.
    SetSoundCreateLoopAreaMs(30, 30);
    GetSoundCreateLoopAreaMs(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    // The rate is 2 to the power cents / 1200, so 1200 cents, one octave, doubles it. 0 cents is
    // rate 1 and switches the pitch change off.
    SetSoundCreatePitchCents(1200.0f);
    EXPECT_EQ(SoundState.CreatePitchEnabled, 1);
    EXPECT_FLOAT_EQ(SoundState.CreatePitchRate, 2.0f);
    EXPECT_FLOAT_EQ(GetSoundCreatePitchCents(), 1200.0f);
    SetSoundCreatePitchCents(0.0f);
    EXPECT_EQ(SoundState.CreatePitchEnabled, 0);
    SetSoundCreateTimeStretchRate(1.5f);
    EXPECT_EQ(SoundState.CreateTimeStretchEnabled, 1);
    EXPECT_FLOAT_EQ(GetSoundCreateTimeStretchRate(), 1.5f);
    // A rate of 1 changes nothing, so it turns stretching off, which also returns the setting to
    // neutral for later tests.
    SetSoundCreateTimeStretchRate(1.0f);
    EXPECT_EQ(SoundState.CreateTimeStretchEnabled, 0);
    SetSoundCreateIgnoreLoopInfo(1);
    EXPECT_EQ(GetSoundCreateIgnoreLoopInfo(), 1);
    SetSoundCreateIgnoreLoopInfo(0);
    SetSoundCreateDisabledDecoders(6);
    EXPECT_EQ(GetSoundCreateDisabledDecoders(), 6);
    SetSoundCreateDisabledDecoders(0);
}

// Self-mixed sound buffers on the default WASAPI output, left out of the
// mixer (never started): creation and its refusal on a live record, the
// wrapping lock, positions past the end, the mixer's volume and pan factors
// with and without the 3D factors, the 3D change threshold, and the shared
// sample memory's count.
#include "HvSoundTestWave.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

// GoogleTest builds a new fixture object for each test, so both records start zeroed and not live,
// which creation requires. A test fills the ones it needs and may leave them live, because
// TearDown releases them.
class SelfMixedBuffer : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // TearDown has to cope with records that were never created.
        ASSERT_EQ(Sound_IsSelfMixing(), 1) << "the default output mixes in the library";
    }
    void TearDown() override
    {
        // Valid picks out the live records: one never created, or already released by the test, is
        // passed over. The release comes before the base class's TearDown, while the fixture's
        // library is still up.
        for (SOUND_BUFFER_RECORD* b : {&Buffer, &Copy}) {
            if (b->Valid) SoundBuffer_Release(b);
        }
        HarvoTest::StartedLibrary::TearDown();
    }
    // 44100 bytes of 16-bit mono: 22050 frames.
    int Make(SOUND_BUFFER_RECORD* b, int is3D)
    {
        // One 16-bit channel gives a block of 2 bytes and 44100 x 2 = 88200 bytes a second, so the
        // 44100 bytes asked for below last half a second.
        const WAVEFORMATEX mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
        return SoundBuffer_Create(b, 44100, &mono16, nullptr, is3D);
    }
    SOUND_BUFFER_RECORD Buffer = {};
    SOUND_BUFFER_RECORD Copy = {};
};

// The mixer's pan factor of a pan in 1/100 dB: the far channel lowered by that much.
float PanFactor(int pan)
{
    if (pan == 0) return 0.0f;
    // Dividing by 100 gives dB and by 20 the exponent of an amplitude ratio. For a pan of -500
    // that is 10^(-5/20) = 0.562, so lowered is 0.438 and the result -0.438; the sign carries the
    // side.
    float lowered = 1.0f - std::pow(10.0f, -std::abs(pan) / 100.0f / 20.0f);
    return pan < 0 ? -lowered : lowered;
}

} // namespace

TEST_F(SelfMixedBuffer, CreationSharesTheFramesAndRefusesALiveRecord)
{
    ASSERT_EQ(Make(&Buffer, 0), 0);
    EXPECT_EQ(Buffer.SampleCount, 22050);
    EXPECT_EQ(Buffer.Frequency, -1);
    EXPECT_EQ(Buffer.VolumeFactor, 1.0f);
    EXPECT_EQ(Buffer.PanFactor, 0.0f);
    ASSERT_NE(Buffer.WaveData, nullptr);
    SOUND_WAVE_DATA* frames = Buffer.WaveData;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frames->Data) % 16, 0u);

    // The pan is a marker: if the refused creation below reset any of the live record before
    // returning -1, the frames pointer or the 1234 would no longer match.
    ASSERT_EQ(SoundBuffer_ChangePan(&Buffer, 1234), 0);
    EXPECT_EQ(Make(&Buffer, 0), -1) << "a live record";
    EXPECT_EQ(Buffer.WaveData, frames);
    EXPECT_EQ(Buffer.Pan, 1234);

    // A duplicate takes over settings such as the pan but no frames of its own: both records point
    // at one block, and its count goes from 1 to 2.
    ASSERT_EQ(SoundBuffer_Duplicate(&Copy, &Buffer, 0), 0);
    EXPECT_EQ(Copy.WaveData, frames);
    EXPECT_EQ(frames->RefCount, 2);
    EXPECT_EQ(Copy.Pan, 1234);
    EXPECT_EQ(Copy.SampleCount, 22050);
    ASSERT_EQ(SoundBuffer_Release(&Copy), 0);
    // Reading the block after the copy's release is valid only because Buffer still holds the
    // remaining reference.
    EXPECT_EQ(frames->RefCount, 1);
    EXPECT_EQ(SoundBuffer_Release(&Copy), -1) << "released already";
}

TEST_F(SelfMixedBuffer, LocksWrapAndPositionsStopAtTheLastFrame)
{
    ASSERT_EQ(Make(&Buffer, 0), 0);
    uint8_t* data = static_cast<uint8_t*>(Buffer.WaveData->Data);
    // Offsets and sizes are in bytes of the 44100-byte buffer. A lock of 8000 at 40000 gets 44100
    // - 40000 = 4100 up to the end and the other 3900 from the start; one that ends exactly at the
    // end, as 0 + 44100 does, has no second part.
    const struct {
        uint32_t Offset, Size;
        uint32_t Size1, Size2;
    } cases[] = {{40000, 8000, 4100, 3900}, {0, 44100, 44100, 0}, {100, 2000, 2000, 0}, {44098, 4, 2, 2}};
    for (const auto& c : cases) {
        void* region[2] = {};
        // Both sizes start at 1, so the 0 expected for a lock without a second part has to be
        // written by the call.
        uint32_t size[2] = {1, 1};
        ASSERT_EQ(SoundBuffer_LockRegion(&Buffer, c.Offset, c.Size, &region[0], &size[0], &region[1], &size[1]), 0);
        EXPECT_EQ(region[0], data + c.Offset) << c.Offset;
        EXPECT_EQ(size[0], c.Size1) << c.Offset;
        EXPECT_EQ(region[1], c.Size2 > 0 ? data : nullptr) << c.Offset;
        EXPECT_EQ(size[1], c.Size2) << c.Offset;
        EXPECT_EQ(SoundBuffer_UnlockRegion(&Buffer, region[0], size[0], region[1], size[1]), 0);
    }
    EXPECT_EQ(SoundBuffer_SetPlayPosition(&Buffer, 44100), -1) << "the byte length itself";
    // Any byte below the length is accepted, even one inside a frame. It is rounded down to the
    // 2-byte frame, so 44099 reads back as 44098, the start of the last frame.
    ASSERT_EQ(SoundBuffer_SetPlayPosition(&Buffer, 44099), 0);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(SoundBuffer_GetPlayPosition(&Buffer, &play, &write), 0);
    EXPECT_EQ(play, 44098u) << "whole frames";
    EXPECT_EQ(write, 44098u);
}

TEST_F(SelfMixedBuffer, LevelsBecomeTheMixersFactors)
{
    ASSERT_EQ(Make(&Buffer, 0), 0);
    // Volumes and pans are in 1/100 dB and Volume is the expected linear factor: -2000 is -20 dB,
    // or 10^(-20/20) = 0.1. At -10000 and below silence is expected, and -12000 is still accepted
    // by the call.
    const struct {
        int Volume0, Volume1, Pan;
        float Volume;
    } cases[] = {
        {0, 0, 10000, 1.0f},     {0, 0, -10000, 1.0f}, {0, -3000, 2000, 1.0f},
        {-2000, 0, -500, 0.1f},  {-10000, 0, 0, 0.0f}, {-12000, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SoundBuffer_ChangeChannelVolume(&Buffer, 0, c.Volume0), 0);
        ASSERT_EQ(SoundBuffer_ChangeChannelVolume(&Buffer, 1, c.Volume1), 0);
        ASSERT_EQ(SoundBuffer_ChangePan(&Buffer, c.Pan), 0);
        // The second channel's level plays no part in a buffer that is not 3D.
        EXPECT_NEAR(Buffer.VolumeFactor, c.Volume, 1e-5) << c.Volume0 << " " << c.Pan;
        // The two ends are expected to be full factors of 1 and -1. PanFactor gives 1 - 10^-5 =
        // 0.99999 for 10000, which is already as far off as the tolerance allows.
        EXPECT_NEAR(Buffer.PanFactor, c.Pan == 10000 ? 1.0f : c.Pan == -10000 ? -1.0f : PanFactor(c.Pan), 1e-5)
            << c.Pan;
    }
    EXPECT_EQ(SoundBuffer_ChangeChannelVolume(&Buffer, 8, 0), -1);
    // A pan out of range is accepted and limited, unlike the channel index 8 above, which is
    // refused.
    ASSERT_EQ(SoundBuffer_ChangePan(&Buffer, 25000), 0);
    EXPECT_EQ(Buffer.Pan, 10000) << "clamped";

    // A 3D buffer weighs both channels by its distance and direction factors and folds them into one
    // level and one pan: at half the distance factor, -6.02 dB in the middle.
    ASSERT_EQ(Make(&Copy, 1), 0);
    // The factors are written straight into the record, which recomputes nothing; the mixer's
    // values follow only with the SoundBuffer_ApplyVolumePan call.
    Copy.Volume3D = 0.5f;
    Copy.Pan3D = 0.0f;
    ASSERT_EQ(SoundBuffer_ApplyVolumePan(&Copy), 0);
    EXPECT_NEAR(Copy.VolumeFactor, std::pow(10.0f, -6.02f / 20.0f), 1e-4);
    EXPECT_EQ(Copy.PanFactor, 0.0f);
    // Pan3D 0.5 halves the right channel again: -602 on the left, -1204 on the right, folded into the
    // louder side's level and a pan towards it.
    Copy.Pan3D = 0.5f;
    ASSERT_EQ(SoundBuffer_ApplyVolumePan(&Copy), 0);
    // The casts truncate towards zero: -602.06 becomes -602 and -1204.12 becomes -1204.
    const int left = static_cast<int>(20.0 * std::log10(0.5f) * 100.0);
    const int right = static_cast<int>(20.0 * std::log10(0.5f * 0.5f) * 100.0);
    // Adding 10000 turns the levels into distances above the bottom of the scale, 9398 and 8796,
    // so that their ratio can serve as the pan.
    const int l = left + 10000, r = right + 10000;
    // 8796 x 10000 / 9398 is 9359 after truncation, and 9359 - 10000 gives a pan of -641, towards
    // the louder left. PanFactor makes about -0.522 of it.
    const int pan = static_cast<int>(r * (10000.0 / l)) - 10000;
    EXPECT_NEAR(Copy.VolumeFactor, std::pow(10.0f, (l - 10000) / 100.0f / 20.0f), 1e-4);
    EXPECT_NEAR(Copy.PanFactor, PanFactor(pan), 1e-4);
}

TEST_F(SelfMixedBuffer, SmallThreeDChangesAreIgnored)
{
    ASSERT_EQ(Make(&Buffer, 0), 0);
    EXPECT_EQ(SoundBuffer_Change3DPosition(&Buffer, VEC3{1, 2, 3}), -1) << "not a 3D buffer";
    ASSERT_EQ(Make(&Copy, 1), 0);
    EXPECT_EQ(Copy.Front3D.z, 1.0f);
    EXPECT_EQ(Copy.Up3D.y, 1.0f);
    // Cleared here so that a 1 seen later can come only from the calls below.
    Copy.Changed3D = 0;
    // A change that is too small still returns 0, so the result does not tell whether the value
    // was taken; the stored position and Changed3D do.
    EXPECT_EQ(SoundBuffer_Change3DPosition(&Copy, VEC3{0.0005f, 0.0005f, 0.0005f}), 0);
    EXPECT_EQ(Copy.Changed3D, 0);
    EXPECT_EQ(Copy.Position3D.x, 0.0f);
    // One component that moves far enough is sufficient, even with the other two unchanged.
    EXPECT_EQ(SoundBuffer_Change3DPosition(&Copy, VEC3{0, 0.002f, 0}), 0);
    EXPECT_EQ(Copy.Position3D.y, 0.002f);
    EXPECT_EQ(Copy.Changed3D, 1) << "stopped, so left to the next commit";
    EXPECT_EQ(SoundBuffer_Change3DRadius(&Copy, 0.0009f), 0);
    EXPECT_EQ(Copy.Radius3D, 0.0f);
    EXPECT_EQ(SoundBuffer_Change3DConeAngles(&Copy, 0.0f, 0.01f), 0);
    EXPECT_EQ(Copy.ConeOuterAngle, 0.01f) << "one angle of the pair changed";
}

TEST(SoundWaveData, TheLastReleaseFreesAndOneMoreIsRefused)
{
    // The block starts with a count of 1 that belongs to the caller, which is why one added
    // reference and one release below lead back to 1.
    SOUND_WAVE_DATA* data = Sound_AllocWaveData(100, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Size, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->Data) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->StereoData) % 16, 0u);
    // Both pointers are multiples of 16, so the stereo area begins at least 112 bytes after Data,
    // the first such distance that clears its 100 bytes.
    EXPECT_GE(static_cast<uint8_t*>(data->StereoData), static_cast<uint8_t*>(data->Data) + 100);
    EXPECT_EQ(Sound_AddRefWaveData(data), data);
    EXPECT_EQ(Sound_ReleaseWaveData(data), 0);
    EXPECT_EQ(data->RefCount, 1);
    // The count is forced to 0 by hand to reach the refusal. The block itself is still allocated,
    // so it can be set back to 1 and freed by the final release, after which data must not be
    // touched.
    data->RefCount = 0;
    EXPECT_EQ(Sound_ReleaseWaveData(data), -1) << "below 0: nothing freed";
    data->RefCount = 1;
    EXPECT_EQ(Sound_ReleaseWaveData(data), 0);
}

// Without a DirectSound or XAudio2 output there is no table to call through: every platform
// operation refuses, and no buffer has a platform object.
TEST(SoundBufferPlatform, EveryOperationRefusesWithoutAnOutput)
{
    ASSERT_EQ(SoundState.BufferOps, nullptr) << "no library is started here";
    SOUND_BUFFER_RECORD b = {};
    const WAVEFORMATEX mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    uint32_t play = 0, write = 0, size1 = 0, size2 = 0;
    void *region1 = nullptr, *region2 = nullptr;
    int hz = 0;
    // The calls run while this table is initialised, in the order of the rows, and the loop below
    // only compares the stored results. Unlock therefore receives the regions as the refused Lock
    // left them.
    const struct {
        const char* Name;
        int Result;
    } rows[] = {
        {"Create", SoundBuffer_Platform_Create(&b, 44100, &mono16, nullptr, 0)},
        {"Init3D", SoundBuffer_Platform_Init3D(&b, nullptr, 1)},
        {"Release", SoundBuffer_Platform_Release(&b)},
        {"IsPlaying", SoundBuffer_Platform_IsPlaying(&b)},
        {"CheckReverbTail", SoundBuffer_Platform_CheckReverbTail(&b)},
        {"Play", SoundBuffer_Platform_Play(&b, 1)},
        {"Stop", SoundBuffer_Platform_Stop(&b, 0)},
        {"GetPosition", SoundBuffer_Platform_GetPosition(&b, &play, &write)},
        {"SetPlayPosition", SoundBuffer_Platform_SetPlayPosition(&b, 0)},
        {"GetFrequency", SoundBuffer_Platform_GetFrequency(&b, &hz)},
        {"SetFrequency", SoundBuffer_Platform_SetFrequency(&b, 22050)},
        {"Lock", SoundBuffer_Platform_Lock(&b, 0, 4, &region1, &size1, &region2, &size2)},
        {"Unlock", SoundBuffer_Platform_Unlock(&b, region1, size1, region2, size2)},
        {"ApplyVolumePan", SoundBuffer_Platform_ApplyVolumePan(&b)},
        {"Commit3D", SoundBuffer_Platform_Commit3D(&b)},
        {"SetConeAngles", SoundBuffer_Platform_SetConeAngles(&b, 1.0f, 2.0f)},
        {"SetConeVolumes", SoundBuffer_Platform_SetConeVolumes(&b, 1.0f, 0.5f)},
        {"SetOrientation", SoundBuffer_Platform_SetOrientation(&b)},
        {"SetInnerRadius", SoundBuffer_Platform_SetInnerRadius(&b, 1.0f)},
        {"SetPosition3D", SoundBuffer_Platform_SetPosition3D(&b, VEC3{1, 2, 3})},
        {"SetRadius3D", SoundBuffer_Platform_SetRadius3D(&b, 10.0f)},
        {"SetVelocity3D", SoundBuffer_Platform_SetVelocity3D(&b, VEC3{1, 0, 0})},
    };
    for (const auto& row : rows) EXPECT_EQ(row.Result, -1) << row.Name;
    // This one answers a yes-or-no question, so having no object is 0 and not the -1 of the
    // operations.
    EXPECT_EQ(SoundBuffer_Platform_HasObject(&b), 0);
    EXPECT_EQ(region1, nullptr);
}

// The linear resample copy: values are brought to the destination's depth first and interpolated
// there with 15-bit weights; the end without loop, and the wrap to frame 0 with it.
TEST(SoundBufferResample, ConvertsDepthFirstThenEndsOrWraps)
{
    // The two table entries used, as the sound start fills them (no library is started here).
    SoundState.Pcm8To16Table[0] = -32768;
    SoundState.Pcm8To16Table[255] = 32767;
    const struct {
        const char* Name;
        // Raw sample values with channels interleaved: bytes 0 to 255 for 8 bits, signed values
        // for 16.
        std::vector<int> Source;
        int Channels, SourceBits, DestinationBits;
        float Start;
        int Loop, Count;
        std::vector<int> Expected;
        // Ended is set only when a frame is asked for beyond the end. Four frames from a source of
        // two write 2 and set it, while one frame from 1.5 moves the position to 2.5 and leaves it
        // 0.
        int Ended, EndFrame;
        // The position after the call, with EndFrame as its whole part. With loop it wraps: two
        // frames from 1.25 pass 2.25, which becomes 0.25, and stop at 1.25.
        float End;
    } rows[] = {
        // 0 + (32735 x 1) >> 15 in bytes; widened and narrowed it would give 1.
        {"8 to 8 in bytes", {0, 1}, 1, 8, 8, 0.999f, 0, 1, {0}, 0, 1, 1.999f},
        // Narrowed to 0 and 1 first: 0; narrowing the interpolated value would give 1.
        {"16 to 8 narrowed first", {-32640, -32384}, 1, 16, 8, 0.5f, 0, 1, {0}, 0, 1, 1.5f},
        {"8 to 16 widened", {0, 255}, 1, 8, 16, 0.5f, 0, 1, {-1}, 0, 1, 1.5f},
        {"stereo widened", {0, 255, 255, 0}, 2, 8, 16, 0.0f, 0, 1, {-32768, 32767}, 0, 1, 1.0f},
        {"ends without loop", {100, 200}, 1, 16, 16, 0.0f, 0, 4, {100, 200}, 1, 2, 2.0f},
        {"last frame towards 0 without loop", {100, 300}, 1, 16, 16, 1.5f, 0, 1, {150}, 0, 2, 2.5f},
        {"last frame towards frame 0 with loop", {100, 300}, 1, 16, 16, 1.25f, 1, 2, {250, 150}, 0, 1, 1.25f},
    };
    for (const auto& row : rows) {
        const int bytes = row.SourceBits / 8;
        std::vector<uint8_t> source(row.Source.size() * bytes);
        for (size_t i = 0; i < row.Source.size(); i++) {
            if (bytes == 1) source[i] = static_cast<uint8_t>(row.Source[i]);
            else {
                int16_t v = static_cast<int16_t>(row.Source[i]);
                memcpy(&source[i * 2], &v, 2);
            }
        }
        // The length is counted in frames, not values: the stereo row's four values are 2 frames.
        const int length = static_cast<int>(row.Source.size()) / row.Channels;
        // There is room for 16-bit output in every row, so 8-bit rows use only the first half. The
        // 0xAA filling reads as 170 or -21846, which no row expects, so a value left unwritten
        // shows up.
        std::vector<uint8_t> out(static_cast<size_t>(row.Count) * row.Channels * 2, 0xAA);
        // No row expects -5, so an output the call fails to set is noticed.
        int endFrame = -5, ended = -5, written = -5;
        float position = row.Start;
        // The step of 1.0 moves one source frame per output frame, so the fraction of the start
        // position stays the interpolation weight throughout a row.
        ASSERT_EQ(SoundBuffer_ResampleLinear(source.data(), length, out.data(), row.Count, row.Channels, row.SourceBits,
                                             row.DestinationBits, 1.0f, row.Loop, &endFrame, &position, &ended,
                                             &written),
                  0)
            << row.Name;
        // The call counts frames while Expected holds single values, hence the factor of the
        // channels.
        EXPECT_EQ(written * row.Channels, static_cast<int>(row.Expected.size())) << row.Name;
        EXPECT_EQ(ended, row.Ended) << row.Name;
        EXPECT_EQ(endFrame, row.EndFrame) << row.Name;
        EXPECT_FLOAT_EQ(position, row.End) << row.Name;
        for (size_t i = 0; i < row.Expected.size(); i++) {
            int got = 0;
            // 8-bit output is unsigned and packed one byte per value; 16-bit values are copied out
            // of the byte vector with memcpy, which needs no aligned pointer.
            if (row.DestinationBits == 8) got = out[i];
            else {
                int16_t v;
                memcpy(&v, &out[i * 2], 2);
                got = v;
            }
            EXPECT_EQ(got, row.Expected[i]) << row.Name << " value " << i;
        }
    }
}

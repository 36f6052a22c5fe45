// The waveOut output under Wine's null device: the format and block length,
// the blocks written to the device holding the mixer's output of a sound the
// test made, silence once the sound stops, and no write after the end.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvSoundWin.h"

#include <gtest/gtest.h>

using namespace Harvo;

namespace {

class WaveOutOutput : public testing::Test {
protected:
    void TearDown() override
    {
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
    void Start(int length, int rate)
    {
        ASSERT_EQ(SetWaveOutOutput(1, length, rate), 0);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(SoundState.OutputKind, SOUND_OUTPUT_WAVEOUT);
    }
    // Waits (bounded) for a block written after now whose frames all hold the pair.
    bool BlockHolds(int16_t left, int16_t right)
    {
        SOUND_WAVEOUT_STATE& w = SoundOutput.WaveOut;
        LONG64 start = w.Writes;
        for (int i = 0; i < 2000; i++) {
            WinAPI.Sleep(2);
            // Two writes later both blocks were mixed after the call began.
            if (w.Writes < start + 2) continue;
            for (const WAVEHDR& h : w.Headers) {
                const int16_t* s = reinterpret_cast<const int16_t*>(h.lpData);
                bool all = true;
                for (int f = 0; f < w.BlockLength && all; f++) all = s[2 * f] == left && s[2 * f + 1] == right;
                if (all) return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(WaveOutOutput, DefaultsToThirtiethSecondBlocksOf16BitStereo)
{
    Start(0, 0);
    const SOUND_WAVEOUT_STATE& w = SoundOutput.WaveOut;
    EXPECT_EQ(w.BlockLength, 1470);
    EXPECT_EQ(w.Format.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(SoundState.SelfMixing.Format.nBlockAlign, 4);
    EXPECT_EQ(SoundState.SelfMixing.ValidBits, 16);
    EXPECT_EQ(SoundState.SelfMixing.MixingOutputActive, 1);
    EXPECT_EQ(GetSoundOutputObject(), reinterpret_cast<const void*>(1));
    LONG64 before = w.Writes;
    for (int i = 0; i < 1000 && w.Writes < before + 4; i++) WinAPI.Sleep(5);
    EXPECT_GE(w.Writes, before + 4) << "the feeder writes the blocks again as they come back";
}

// A looping sound of one constant frame reaches the blocks as that frame;
// after the stop the blocks are silent; after the end nothing is written.
TEST_F(WaveOutOutput, BlocksCarryTheMixAndStopWithTheOutput)
{
    Start(512, 48000);
    EXPECT_EQ(SoundOutput.WaveOut.BlockLength, 512);
    EXPECT_EQ(SoundState.SelfMixing.Format.nSamplesPerSec, 48000u);
    std::vector<int16_t> pcm;
    for (int i = 0; i < 4800; i++) {
        pcm.push_back(1200);
        pcm.push_back(-700);
    }
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(pcm, 48000);
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    EXPECT_TRUE(BlockHolds(1200, -700));
    ASSERT_EQ(StopSoundHandle(h, 0), 0);
    EXPECT_TRUE(BlockHolds(0, 0));
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    EXPECT_TRUE(BlockHolds(1200, -700));
    EndLibrary();
    LONG64 writes = SoundOutput.WaveOut.Writes;
    EXPECT_EQ(SoundOutput.WaveOut.Device, nullptr);
    WinAPI.Sleep(100);
    EXPECT_EQ(SoundOutput.WaveOut.Writes, writes);
}

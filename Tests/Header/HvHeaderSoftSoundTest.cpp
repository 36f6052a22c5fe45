// Soft sounds and players as an application calls them through the public
// header: every maker, frames written and read back, a saved file loaded
// again, a spectrum, a sound handle of a soft sound, and a player's queue.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace Harvo;

TEST(SoftSoundHeader, MakersSamplesFilesAndSpectrum)
{
    int (*makers[])(int64_t) = {MakeSoftSoundMono16Bit22050Hz,   MakeSoftSoundMono16Bit44100Hz,
                                MakeSoftSoundMono8Bit22050Hz,    MakeSoftSoundMono8Bit44100Hz,
                                MakeSoftSoundStereo16Bit22050Hz, MakeSoftSoundStereo16Bit44100Hz,
                                MakeSoftSoundStereo8Bit22050Hz,  MakeSoftSoundStereo8Bit44100Hz};
    const int bytes[] = {2, 2, 1, 1, 4, 4, 2, 2};
    for (int i = 0; i < 8; i++) {
        int h = makers[i](16);
        int channels = 0, bits = 0;
        ASSERT_EQ(GetSoftSoundFormat(h, &channels, &bits, nullptr, nullptr), 0);
        EXPECT_EQ(channels * bits / 8, bytes[i]);
        EXPECT_EQ(DeleteSoftSoundHandle(h), 0);
    }
    int h = MakeSoftSoundMono16Bit44100Hz(64);
    int16_t* samples = static_cast<int16_t*>(GetSoftSoundDataPointer(h));
    ASSERT_NE(samples, nullptr);
    for (int i = 0; i < 64; i++) samples[i] = static_cast<int16_t>(i % 4 == 0 ? 16384 : 0);
    int a = 0;
    float x = 0;
    ASSERT_EQ(ReadSoftSoundSample(h, 4, &a, nullptr), 0);
    ASSERT_EQ(ReadSoftSoundSampleF(h, 4, &x, nullptr), 0);
    EXPECT_EQ(a, 16384);
    EXPECT_FLOAT_EQ(x, 0.5f);
    // An impulse every fourth frame: bins 0 and 16 of 32 carry it.
    float m[32], re[32], im[32];
    ASSERT_EQ(GetSoftSoundSpectrum(h, 0, 0, 64, m, 32), 0);
    EXPECT_NEAR(m[0], 0.25f, 1e-5f);
    EXPECT_NEAR(m[16], 0.25f, 1e-5f);
    EXPECT_NEAR(m[5], 0.0f, 1e-5f);
    ASSERT_EQ(GetSoftSoundSpectrumComplex(h, 0, 0, 64, re, im, 32), 0);
    EXPECT_NEAR(re[16], 0.25f, 1e-5f);

    std::wstring wide = HarvoHeaderTest::Folder() + L"soft.wav";
    std::string narrow(wide.begin(), wide.end());
    ASSERT_EQ(SaveSoftSoundAsWaveFile(h, narrow.c_str()), 0);
    ASSERT_EQ(SaveSoftSoundAsWaveFileLen(h, narrow.c_str(), narrow.size()), 0);
    ASSERT_EQ(SaveSoftSoundAsWaveFileW(h, wide.c_str()), 0);
    int loaded[] = {CreateSoftSoundFromFile(narrow.c_str()), CreateSoftSoundFromFileLen(narrow.c_str(), narrow.size()),
                    CreateSoftSoundFromFileW(wide.c_str())};
    for (int l : loaded) {
        EXPECT_EQ(GetSoftSoundSampleCount(l), 64);
        EXPECT_EQ(memcmp(GetSoftSoundDataPointer(l), samples, 128), 0);
    }
    int copy = MakeSoftSoundWithFormatOf(h, 3);
    int isFloat = 1, rate = 0;
    ASSERT_EQ(GetSoftSoundFormat(copy, nullptr, nullptr, &rate, &isFloat), 0);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(isFloat, 0);
    int sound = CreateSoundHandleFromSoftSound(h, 1);
    EXPECT_EQ(GetSoundHandleTotalSamples(sound), 64);
    EXPECT_EQ(DeleteSoundHandle(sound, 0), 0);
    EXPECT_EQ(DeleteAllSoftSounds(), 0);
}

TEST(SoftSoundHeader, PlayersQueueFrames)
{
    int (*makers[])() = {CreateSoftSoundPlayerMono16Bit22050Hz,   CreateSoftSoundPlayerMono16Bit44100Hz,
                         CreateSoftSoundPlayerMono8Bit22050Hz,    CreateSoftSoundPlayerMono8Bit44100Hz,
                         CreateSoftSoundPlayerStereo16Bit22050Hz, CreateSoftSoundPlayerStereo16Bit44100Hz,
                         CreateSoftSoundPlayerStereo8Bit22050Hz,  CreateSoftSoundPlayerStereo8Bit44100Hz};
    for (auto make : makers) {
        int p = make();
        int channels = 0;
        ASSERT_EQ(GetSoftSoundPlayerFormat(p, &channels, nullptr, nullptr), 0);
        EXPECT_GE(channels, 1);
        EXPECT_EQ(DeleteSoftSoundPlayerHandle(p), 0);
    }
    int p = CreateSoftSoundPlayer(1, 16, 22050);
    int soft = MakeSoftSoundMono16Bit22050Hz(100);
    int same = CreateSoftSoundPlayerWithFormatOf(soft);
    int bits = 0;
    ASSERT_EQ(GetSoftSoundPlayerFormat(same, nullptr, &bits, nullptr), 0);
    EXPECT_EQ(bits, 16);
    memset(GetSoftSoundDataPointer(soft), 0, 200);
    const int16_t frames[3] = {1, 2, 3};
    ASSERT_EQ(AddSoftSoundPlayerDataFromSoftSound(p, soft, 0, 100), 0);
    ASSERT_EQ(AddSoftSoundPlayerData(p, frames, 3), 0);
    ASSERT_EQ(AddSoftSoundPlayerFrame(p, 4, 0), 0);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(p, nullptr), 104);
    EXPECT_EQ(IsSoftSoundPlayerFinished(p), 0);
    ASSERT_EQ(PlaySoftSoundPlayer(p), 0);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(p), 1);
    ASSERT_EQ(HaltSoftSoundPlayer(p), 0);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(p), 0);
    ASSERT_EQ(ClearSoftSoundPlayer(p), 0);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(p, nullptr), 0);
    EXPECT_EQ(DeleteAllSoftSoundPlayers(), 0);
    EXPECT_EQ(DeleteAllSoftSounds(), 0);
}

} // namespace

// Sound handles as an application calls them through the public header: a
// WAVE image made here, its settings read back, its loop points and length,
// a stream handle of two parts, and handles that name no sound.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace Harvo;

// A 16-bit stereo WAVE image of the given frames at 22050 Hz.
std::vector<uint8_t> Wave(int frames)
{
    const uint32_t rate = 22050, bytes = static_cast<uint32_t>(frames) * 4;
    std::vector<uint8_t> out(44 + bytes, 0);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + bytes);
    memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, rate);
    put32(28, rate * 4);
    put16(32, 4);
    put16(34, 16);
    memcpy(&out[36], "data", 4);
    put32(40, bytes);
    for (int i = 0; i < frames * 2; i++) put16(44 + 2 * static_cast<size_t>(i), static_cast<uint16_t>(i * 31));
    return out;
}

TEST(SoundHeader, SettingsLengthsAndLoopPointsReadBack)
{
    std::vector<uint8_t> image = Wave(22050);
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    ASSERT_NE(h, -1);
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 22050);
    EXPECT_EQ(GetSoundHandleTotalTimeMs(h), 1000);
    EXPECT_EQ(GetSoundHandleFrequency(h), 22050);
    ASSERT_EQ(SetSoundHandleVolumeLevel(6000, h), 0);
    EXPECT_EQ(GetSoundHandleVolumeLevel(h), 6000);
    ASSERT_EQ(SetSoundHandlePanLevel(-2500, h), 0);
    EXPECT_EQ(GetSoundHandlePan(h), -2500);
    ASSERT_EQ(SetSoundHandleFrequency(11025, h), 0);
    EXPECT_EQ(GetSoundHandleFrequency(h), 11025);
    ASSERT_EQ(ResetSoundHandleFrequency(h), 0);
    EXPECT_EQ(GetSoundHandleFrequency(h), 22050);
    ASSERT_EQ(SetSoundHandlePlayPositionMs(500, h), 0);
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(h), 11025);
    EXPECT_EQ(SetSoundHandlePlayPositionSamples(22050, h), -1) << "at the end";
    ASSERT_EQ(SetSoundHandleLoopAreaSamples(1000, 9000, h), 0);
    int64_t start = 0, end = 0;
    ASSERT_EQ(GetSoundHandleLoopSamples(&start, &end, h), 0);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 9000);
    EXPECT_EQ(SetSoundHandleLoopAreaSamples(9000, 1000, h), -1);
    EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
}

TEST(SoundHeader, StreamPartsAddUpAndBadHandlesAreRefused)
{
    std::vector<uint8_t> first = Wave(3000), second = Wave(5000);
    int h = CreateEmptySoundHandle(-1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(AddStreamSoundPartFromMemImage(first.data(), first.size(), 0, h, 0, -1), 0);
    ASSERT_EQ(AddStreamSoundPartFromMemImage(second.data(), second.size(), 1, h, 0, -1), 0);
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 8000);
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    ASSERT_EQ(StopSoundHandle(h, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    for (int bad : {-1, 0, h}) {
        EXPECT_EQ(IsSoundHandlePlaying(bad), -1) << bad;
        EXPECT_EQ(GetSoundHandleVolumeLevel(bad), -1) << bad;
        EXPECT_EQ(SetSoundHandlePan(10, bad), -1) << bad;
        EXPECT_EQ(GetSoundHandleTotalSamples(bad), -1) << bad;
        EXPECT_EQ(PlaySoundHandle(bad, 1, 1), -1) << bad;
    }
}

// The intro and loop pair from images and from files, each one stream handle of both lengths.
TEST(SoundHeader, IntroAndLoopPairs)
{
    std::vector<uint8_t> intro = Wave(2000), loop = Wave(3000);
    int h = CreateSoundHandleIntroLoopFromMemImage(intro.data(), intro.size(), loop.data(), loop.size());
    ASSERT_NE(h, -1);
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 5000);
    EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    const char* names[] = {"HvHeaderIntro.wav", "HvHeaderLoop.wav"};
    const std::vector<uint8_t>* images[] = {&intro, &loop};
    for (int i = 0; i < 2; i++) {
        std::FILE* file = std::fopen(names[i], "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(images[i]->data(), 1, images[i]->size(), file);
        std::fclose(file);
    }
    int handles[] = {CreateSoundHandleIntroLoop(names[0], names[1]),
                     CreateSoundHandleIntroLoopLen(names[0], strlen(names[0]), names[1], strlen(names[1])),
                     CreateSoundHandleIntroLoopW(L"HvHeaderIntro.wav", L"HvHeaderLoop.wav")};
    for (int handle : handles) {
        ASSERT_NE(handle, -1);
        EXPECT_EQ(GetSoundHandleTotalSamples(handle), 5000);
        EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
    }
    EXPECT_EQ(CreateSoundHandleIntroLoop(names[0], "HvHeaderNoSuchLoop.wav"), -1);
    for (const char* name : names) std::remove(name);
}

} // namespace

// The sound converter's WAVE reader on images the tests write: every sample
// layout it takes, pieces and seeks, loop points, and files it must refuse.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvMemory.h"
#include "HvSoundConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Harvo;
using HarvoTest::MakeWaveImage;
using HarvoTest::WAVE_LAYOUT;

namespace {

using Converter = HarvoTest::SoundConverter;

struct LAYOUT_ROW {
    const char* Name;
    WAVE_LAYOUT Layout;
    size_t DataBytes;
};

} // namespace

// Integer PCM comes out as stored, in every width and container form.
TEST(SoundConvertWave, IntegerLayoutsComeOutAsStored)
{
    const LAYOUT_ROW rows[] = {
        {"8-bit mono", {1, 1, 8000, 8, 0, 0}, 8001},
        {"16-bit stereo", {1, 2, 44100, 16, 0, 0}, 4 * 30000},
        {"24-bit stereo", {1, 2, 48000, 24, 0, 0}, 6 * 5000},
        {"32-bit 6 channels", {1, 6, 22050, 32, 0, 0}, 24 * 777},
        {"RF64 16-bit mono", {1, 1, 44100, 16, 1, 0}, 2 * 50000},
    };
    for (const LAYOUT_ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<uint8_t> data = HarvoTest::PatternBytes(row.DataBytes, 7);
        // A chunk the reader does not know sits between fmt and data.
        std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
        Converter c(MakeWaveImage(row.Layout, data, list));
        ASSERT_EQ(c.Result, 0);
        WAVEFORMATEX format{};
        std::vector<uint8_t> out = c.DecodeAll(&format);
        uint16_t align = static_cast<uint16_t>(row.Layout.Channels * row.Layout.Bits / 8);
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nChannels, row.Layout.Channels);
        EXPECT_EQ(format.nSamplesPerSec, row.Layout.Rate);
        EXPECT_EQ(format.wBitsPerSample, row.Layout.Bits);
        EXPECT_EQ(format.nBlockAlign, align);
        EXPECT_EQ(format.nAvgBytesPerSec, row.Layout.Rate * align);
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(row.DataBytes / align * align));
        ASSERT_EQ(out.size(), row.DataBytes / align * align);
        EXPECT_EQ(memcmp(out.data(), data.data(), out.size()), 0);
    }
}

TEST(SoundConvertWave, FloatSamplesBecome16BitTruncatedAndClamped)
{
    const std::vector<float> samples = {0.5f,  1.0f,  -1.0f, -0.00001f, 2.0f,
                                        -3.0f, 0.25f, -0.75f, 0.99999f, -0.5000305f};
    const int16_t expected[] = {16384, 32767, -32768, 0, 32767, -32768, 8192, -24576, 32767, -16385};
    Converter c(MakeWaveImage(WAVE_LAYOUT{3, 2, 44100, 32, 0, 0}, HarvoTest::FloatBytes(samples)));
    ASSERT_EQ(c.Result, 0);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(samples.size() * 2));
    WAVEFORMATEX format{};
    std::vector<uint8_t> out = c.DecodeAll(&format);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nBlockAlign, 4);
    ASSERT_EQ(out.size(), sizeof(expected));
    for (size_t i = 0; i < samples.size(); i++) {
        int16_t v;
        memcpy(&v, out.data() + i * 2, 2);
        EXPECT_EQ(v, expected[i]) << "sample " << i;
    }
}

// The total a reader announces is what it decodes: a float file's trailing
// part of a frame is dropped from both, not counted as half an output frame.
TEST(SoundConvertWave, TotalsMatchTheDecodedBytesOfPartFrames)
{
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f};
    const struct {
        const char* Name;
        WAVE_LAYOUT Layout;
        std::vector<uint8_t> Data;
        size_t OutBytes;
    } rows[] = {
        {"stereo float with half a frame", {3, 2, 44100, 32, 0, 0}, HarvoTest::FloatBytes(samples), 8},
        {"24-bit stereo with two bytes over", {1, 2, 44100, 24, 0, 0}, HarvoTest::PatternBytes(6 * 3 + 2, 4), 18},
    };
    for (const auto& row : rows) {
        Converter c(MakeWaveImage(row.Layout, row.Data));
        ASSERT_EQ(c.Result, 0) << row.Name;
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(row.OutBytes)) << row.Name;
        WAVEFORMATEX format{};
        EXPECT_EQ(c.DecodeAll(&format).size(), row.OutBytes) << row.Name;
    }
}

// The byte rate handed out follows from the frames, whatever the file says:
// the stream ring is sized and timed by it, and a rate of 0 divided by zero.
TEST(SoundConvertWave, TheByteRateFollowsFromTheFrames)
{
    std::vector<uint8_t> data = HarvoTest::PatternBytes(4 * 500, 8);
    std::vector<uint8_t> image = MakeWaveImage(WAVE_LAYOUT{1, 2, 22050, 16, 0, 0}, data);
    // The fmt body's average bytes per second stands at offset 28.
    for (uint32_t written : {0u, 1u, 3u, 0xFFFFFFFFu}) {
        memcpy(image.data() + 28, &written, 4);
        Converter c(image);
        ASSERT_EQ(c.Result, 0) << written;
        WAVEFORMATEX format{};
        EXPECT_EQ(c.DecodeAll(&format), data) << written;
        EXPECT_EQ(format.nAvgBytesPerSec, 22050u * 4) << written;
    }
}

// The extensible format is left to the platform's decoders: the library's
// own WAVE reader refuses it, whatever its sub-format.
TEST(SoundConvertWave, TheExtensibleFormatIsLeftToThePlatform)
{
    const int ownReaderOnly = 127 & ~SOUND_CONVERT_SKIP_WAVE;
    for (uint16_t tag : {uint16_t{1}, uint16_t{3}}) {
        uint16_t bits = tag == 1 ? 16 : 32;
        Converter c(MakeWaveImage(WAVE_LAYOUT{tag, 2, 44100, bits, 0, 1}, HarvoTest::PatternBytes(8 * 100, 2)),
                    ownReaderOnly);
        EXPECT_EQ(c.Result, -1) << tag;
    }
}

// Rates of hundreds of millions of frames a second are taken, but a decode step holds at
// most 16 MiB in whole frames: the header alone does not size the buffers.
TEST(SoundConvertWave, HugeRatesKeepTheStepBuffersBounded)
{
    std::vector<uint8_t> data = HarvoTest::PatternBytes(6 * 1000, 3);
    const struct {
        WAVE_LAYOUT Layout;
        int64_t StepBytes;
        size_t OutBytes;
    } rows[] = {
        {{1, 2, 700000000, 24, 0, 0}, (int64_t(1) << 24) / 6 * 6, data.size()},
        {{3, 3, 300000000, 32, 0, 0}, (int64_t(1) << 24) / 6 * 6, data.size() / 2},
    };
    for (const auto& row : rows) {
        Converter c(MakeWaveImage(row.Layout, data));
        ASSERT_EQ(c.Result, 0) << row.Layout.Tag;
        EXPECT_EQ(c.State.ConvertBufferSize, row.StepBytes) << row.Layout.Tag;
        WAVEFORMATEX format{};
        std::vector<uint8_t> first = c.Read(row.OutBytes);
        EXPECT_EQ(first.size(), row.OutBytes) << row.Layout.Tag;
        if (row.Layout.Tag == 1) {
            EXPECT_EQ(first, data);
        }
        EXPECT_EQ(c.DecodeAll(&format).size(), row.OutBytes) << row.Layout.Tag;
    }
}

// Three seconds read in odd pieces, with seeks, match the data; the end flag
// comes with the first short read and a seek clears it.
TEST(SoundConvertWave, PiecesSeeksAndTheEndFlag)
{
    const int frames = 3 * 44100 + 17;
    std::vector<uint8_t> data = HarvoTest::PatternBytes(static_cast<size_t>(frames) * 4, 99);
    Converter w(MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data));
    ASSERT_EQ(w.Result, 0);
    std::vector<uint8_t> all;
    while (!SoundConvert_IsAtEnd(&w.State)) {
        std::vector<uint8_t> piece = w.Read(12345);
        all.insert(all.end(), piece.begin(), piece.end());
        ASSERT_LE(all.size(), data.size());
    }
    EXPECT_EQ(all, data);
    EXPECT_EQ(w.Read(10).size(), 0u) << "nothing after the end";

    // A seek to exactly where the reader stands at the end is carried out.
    ASSERT_EQ(SoundConvert_SeekToSample(&w.State, frames), 0);
    EXPECT_EQ(SoundConvert_IsAtEnd(&w.State), 0);
    EXPECT_EQ(w.Read(8).size(), 0u);

    for (uint64_t sample : {uint64_t{0}, uint64_t{44099}, uint64_t{44100}, uint64_t{100000}, uint64_t{frames - 1}}) {
        ASSERT_EQ(SoundConvert_SeekToSample(&w.State, sample), 0);
        std::vector<uint8_t> piece = w.Read(400);
        size_t expect = std::min<size_t>(400, data.size() - sample * 4);
        ASSERT_EQ(piece.size(), expect) << sample;
        EXPECT_EQ(memcmp(piece.data(), data.data() + sample * 4, expect), 0) << sample;
    }
    // A seek back to the current position is left out and reading goes on.
    ASSERT_EQ(SoundConvert_SeekToSample(&w.State, 0), 0);
    std::vector<uint8_t> first = w.Read(40);
    ASSERT_EQ(SoundConvert_SeekToSample(&w.State, 10), 0);
    std::vector<uint8_t> next = w.Read(40);
    EXPECT_EQ(memcmp(next.data(), data.data() + 40, 40), 0);

    // A float file seeks by its own frame size.
    std::vector<float> floats(2 * 44200);
    for (size_t i = 0; i < floats.size(); i++) floats[i] = static_cast<float>(i % 1000) / 2000.0f;
    Converter f(MakeWaveImage(WAVE_LAYOUT{3, 2, 44100, 32, 0, 0}, HarvoTest::FloatBytes(floats)));
    ASSERT_EQ(f.Result, 0);
    ASSERT_EQ(SoundConvert_SeekToSample(&f.State, 44100), 0);
    EXPECT_EQ(f.State.Position, 44100 * 4);
    std::vector<uint8_t> piece = f.Read(8);
    ASSERT_EQ(piece.size(), 8u);
    int16_t v;
    memcpy(&v, piece.data(), 2);
    EXPECT_EQ(v, static_cast<int16_t>(floats[88200] * 32768.0f));
}

// A seek lands on its sample however close it lies to where the reader stands.
TEST(SoundConvertWave, NearSeeksLandOnTheirSample)
{
    std::vector<uint8_t> data = HarvoTest::PatternBytes(4 * 100, 11);
    Converter c(MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data));
    ASSERT_EQ(c.Result, 0);
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 3), 0);
    std::vector<uint8_t> piece = c.Read(4);
    ASSERT_EQ(piece.size(), 4u);
    EXPECT_EQ(memcmp(piece.data(), data.data() + 12, 4), 0) << "sample 3, 12 bytes from the start";
}

TEST(SoundConvertWave, LoopPointsFromTheFirstSmplLoop)
{
    std::vector<uint8_t> smpl = {'s', 'm', 'p', 'l', 60, 0, 0, 0};
    std::vector<uint8_t> body(60, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) body[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(28, 1);
    put(44, 1000);
    put(48, 3000);
    smpl.insert(smpl.end(), body.begin(), body.end());
    std::vector<uint8_t> data = HarvoTest::PatternBytes(4 * 4000, 3);
    for (int behind = 0; behind < 2; behind++) {
        std::vector<uint8_t> image = behind ? MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data)
                                            : MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data, smpl);
        if (behind) {
            image.insert(image.end(), smpl.begin(), smpl.end());
            uint32_t riff = static_cast<uint32_t>(image.size() - 8);
            memcpy(image.data() + 4, &riff, 4);
        }
        Converter c(image);
        ASSERT_EQ(c.Result, 0);
        int64_t start = 0, end = 0;
        EXPECT_EQ(SoundConvert_GetLoopRange(&c.State, &start, &end), 0);
        EXPECT_EQ(start, 1000);
        EXPECT_EQ(end, 3000);
        WAVEFORMATEX format{};
        EXPECT_EQ(c.DecodeAll(&format), data) << "the smpl chunk is no sample data";
    }
    Converter plain(MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data));
    int64_t start = 0, end = 0;
    EXPECT_EQ(SoundConvert_GetLoopRange(&plain.State, &start, &end), -1);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
}

namespace {

std::vector<uint8_t> WithField(std::vector<uint8_t> image, size_t at, std::vector<uint8_t> bytes)
{
    memcpy(image.data() + at, bytes.data(), bytes.size());
    return image;
}

} // namespace

// Files the reader cannot hand out whole frames of are refused with nothing
// held; every cut of a good file is either refused or read up to its cut.
TEST(SoundConvertWave, BadFilesAreRefusedAndCutFilesEndAtTheCut)
{
    std::vector<uint8_t> data = HarvoTest::PatternBytes(4 * 300, 5);
    std::vector<uint8_t> good = MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data);
    // Offsets in the image: fmt body at 20 (tag 20, channels 22, rate 24, block align 32, bits 34).
    std::vector<uint8_t> shortFmt = good;
    shortFmt[16] = 14;
    shortFmt.erase(shortFmt.begin() + 34, shortFmt.begin() + 36);
    std::vector<uint8_t> noData = good;
    noData.resize(36);
    std::vector<uint8_t> rf64NoDs64 = WithField(good, 0, {'R', 'F', '6', '4'});
    const struct {
        const char* Name;
        std::vector<uint8_t> Image;
    } refused[] = {
        {"short fmt", shortFmt},
        {"0 channels", WithField(good, 22, {0, 0})},
        {"0 block align", WithField(good, 32, {0, 0})},
        {"0 samples per second", WithField(good, 24, {0, 0, 0, 0})},
        {"unknown tag", WithField(good, 20, {0x55, 0})},
        {"64-bit float", MakeWaveImage(WAVE_LAYOUT{3, 1, 44100, 64, 0, 0}, HarvoTest::PatternBytes(800, 1))},
        {"float with a wrong block align", WithField(MakeWaveImage(WAVE_LAYOUT{3, 2, 44100, 32, 0, 0}, data), 32,
                                                    {4, 0})},
        {"bytes a second past 32 bits", WithField(good, 24, {0x00, 0x00, 0x00, 0x40})},
        {"no data chunk", noData},
        {"RF64 without ds64", rf64NoDs64},
        {"RF64 with a ds64 too short for its sizes",
         WithField(MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 1, 0}, data), 16, {12, 0, 0, 0})},
        {"not RIFF", WithField(good, 8, {'A', 'V', 'I', ' '})},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
    };
    int blocks = Memory_GetAllocCount();
    for (const auto& row : refused) {
        Converter c(row.Image);
        EXPECT_EQ(c.Result, -1) << row.Name;
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);

    // A data chunk announcing more than the file holds ends at the file's end, in whole frames.
    for (size_t cut = 0; cut <= good.size(); cut++) {
        std::vector<uint8_t> image(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        Converter c(image);
        // A data chunk header with nothing behind it is no sound either.
        if (cut <= 44) {
            EXPECT_EQ(c.Result, -1) << cut;
            continue;
        }
        ASSERT_EQ(c.Result, 0) << cut;
        size_t held = (cut - 44) / 4 * 4;
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(held)) << cut;
        WAVEFORMATEX format{};
        std::vector<uint8_t> out = c.DecodeAll(&format);
        ASSERT_EQ(out.size(), held) << cut;
        EXPECT_EQ(memcmp(out.data(), data.data(), held), 0) << cut;
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

namespace {

using SoundConvertStarted = HarvoTest::StartedLibrary;

// The image without its last chunk header (the data chunk of an image with no data).
std::vector<uint8_t> WithoutData(const WAVE_LAYOUT& layout)
{
    std::vector<uint8_t> image = MakeWaveImage(layout, {});
    image.resize(image.size() - 8);
    return image;
}

// Silent MPEG-1 Layer III frames, mono 44100 Hz at 128 kbit/s: 417 bytes each.
std::vector<uint8_t> SilentMp3(int frames, const std::vector<uint8_t>& tag = {})
{
    std::vector<uint8_t> out = tag;
    for (int i = 0; i < frames; i++) {
        const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), 413, 0);
    }
    return out;
}

} // namespace

// A WAVE file without a data chunk and an MPEG stream cut inside its first
// frame hold no sound: every reader, the platform's included, refuses them at
// once, with nothing left allocated.
TEST_F(SoundConvertStarted, StreamsWithoutSoundAreRefusedByEveryReader)
{
    const std::vector<uint8_t> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 22, 'T', 'I', 'T', '2', 0, 0, 0, 12, 0, 0,
                                      0,   'n', 'o', ' ', 's', 'o', 'u', 'n', 'd', '!', '!', '!'};
    std::vector<uint8_t> cutFrame = SilentMp3(1);
    cutFrame.resize(200);
    std::vector<uint8_t> taggedCutFrame = SilentMp3(1, id3);
    taggedCutFrame.resize(id3.size() + 416);
    const struct {
        const char* Name;
        std::vector<uint8_t> Image;
    } images[] = {
        {"PCM without data", WithoutData(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0})},
        {"RF64 without data", WithoutData(WAVE_LAYOUT{1, 2, 44100, 16, 1, 0})},
        {"extensible without data", WithoutData(WAVE_LAYOUT{1, 2, 44100, 24, 0, 1})},
        {"float without data", WithoutData(WAVE_LAYOUT{3, 1, 44100, 32, 0, 0})},
        {"mu-law without data", WithoutData(WAVE_LAYOUT{7, 1, 8000, 8, 0, 0})},
        {"A-law without data", WithoutData(WAVE_LAYOUT{6, 1, 8000, 8, 0, 0})},
        {"MPEG Layer 3 in WAVE without data", WithoutData(WAVE_LAYOUT{0x55, 2, 44100, 0, 0, 0})},
        {"MPEG cut in its first frame", cutFrame},
        {"MPEG cut a byte short of its first frame's end", taggedCutFrame},
        {"an ID3 tag and nothing behind it", id3},
    };
    // Everything, the platform decoders alone, and each platform decoder alone.
    const int flagRows[] = {0, SOUND_CONVERT_SKIP_WAVE | SOUND_CONVERT_SKIP_VORBIS | SOUND_CONVERT_SKIP_OPUS,
                            127 & ~SOUND_CONVERT_SKIP_ACM_WAVE & ~SOUND_CONVERT_SKIP_ACM_MP3,
                            127 & ~SOUND_CONVERT_SKIP_DIRECTSHOW, 127 & ~SOUND_CONVERT_SKIP_MF};
    int blocks = Memory_GetAllocCount();
    for (const auto& row : images) {
        for (int flags : flagRows) {
            Converter c(row.Image, flags);
            EXPECT_EQ(c.Result, -1) << row.Name << ", flags " << flags;
        }
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    // One whole frame, with or without the tag, is sound.
    EXPECT_EQ(Converter(SilentMp3(1)).Result, 0);
    EXPECT_EQ(Converter(SilentMp3(2, id3)).Result, 0);
}

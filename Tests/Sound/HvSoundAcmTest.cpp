// The converter's Audio Compression Manager back-end: IMA ADPCM that the test
// encodes itself and checks against its own small decoder, silent MPEG audio
// frames the test writes, frame headers, tags, refusals, and a loop back to
// the start position that swaps the two conversion streams.
#include "Harvo.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvSoundConvert.h"
#include "HvSoundTestWave.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <msacm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Harvo;

namespace {

const int STEPS[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
                       25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
                       88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
                       307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
                       1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
                       3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
                       12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int INDEX_MOVES[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One nibble applied to the predictor and the step index.
void ApplyNibble(int nibble, int* predictor, int* index)
{
    int step = STEPS[*index];
    int diff = step >> 3;
    if (nibble & 1) diff += step >> 2;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 4) diff += step;
    *predictor += (nibble & 8) ? -diff : diff;
    if (*predictor > 32767) *predictor = 32767;
    if (*predictor < -32768) *predictor = -32768;
    *index += INDEX_MOVES[nibble & 7];
    if (*index < 0) *index = 0;
    if (*index > 88) *index = 88;
}

constexpr int BLOCK_BYTES = 256;
constexpr int BLOCK_SAMPLES = (BLOCK_BYTES - 4) * 2 + 1;

constexpr int ImaBlockSamples(int blockBytes)
{
    return (blockBytes - 4) * 2 + 1;
}

// Mono IMA ADPCM blocks (256 bytes unless given): a header with the first sample, then two samples a byte, low nibble first.
std::vector<uint8_t> EncodeIma(const std::vector<int16_t>& samples, int blockBytes = BLOCK_BYTES)
{
    std::vector<uint8_t> out;
    int index = 0;
    const size_t blockSamples = static_cast<size_t>(ImaBlockSamples(blockBytes));
    for (size_t at = 0; at + blockSamples <= samples.size(); at += blockSamples) {
        int predictor = samples[at];
        out.push_back(static_cast<uint8_t>(predictor & 0xFF));
        out.push_back(static_cast<uint8_t>((predictor >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(index));
        out.push_back(0);
        for (size_t i = 1; i < blockSamples; i += 2) {
            int pair[2];
            for (int k = 0; k < 2; k++) {
                int diff = samples[at + i + k] - predictor, nibble = 0, step = STEPS[index];
                if (diff < 0) {
                    nibble = 8;
                    diff = -diff;
                }
                if (diff >= step) {
                    nibble |= 4;
                    diff -= step;
                }
                if (diff >= step >> 1) {
                    nibble |= 2;
                    diff -= step >> 1;
                }
                if (diff >= step >> 2) nibble |= 1;
                ApplyNibble(nibble, &predictor, &index);
                pair[k] = nibble;
            }
            out.push_back(static_cast<uint8_t>(pair[0] | (pair[1] << 4)));
        }
    }
    return out;
}

std::vector<int16_t> DecodeIma(const std::vector<uint8_t>& blocks, int blockBytes = BLOCK_BYTES)
{
    std::vector<int16_t> out;
    const size_t size = static_cast<size_t>(blockBytes);
    for (size_t at = 0; at + size <= blocks.size(); at += size) {
        int predictor = static_cast<int16_t>(blocks[at] | (blocks[at + 1] << 8));
        int index = blocks[at + 2];
        out.push_back(static_cast<int16_t>(predictor));
        for (size_t i = 4; i < size; i++) {
            ApplyNibble(blocks[at + i] & 15, &predictor, &index);
            out.push_back(static_cast<int16_t>(predictor));
            ApplyNibble(blocks[at + i] >> 4, &predictor, &index);
            out.push_back(static_cast<int16_t>(predictor));
        }
    }
    return out;
}

void Put16(std::vector<uint8_t>* v, uint32_t x)
{
    v->push_back(static_cast<uint8_t>(x));
    v->push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>* v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

void PutId(std::vector<uint8_t>* v, const char* id)
{
    v->insert(v->end(), id, id + 4);
}

// A RIFF WAVE image of mono 22050 Hz IMA ADPCM with the given block size, an optional chunk before fmt.
std::vector<uint8_t> ImaWave(const std::vector<uint8_t>& data, int blockBytes = BLOCK_BYTES, const char* first = nullptr)
{
    std::vector<uint8_t> body;
    PutId(&body, "WAVE");
    if (first != nullptr) {
        PutId(&body, first);
        Put32(&body, 4);
        Put32(&body, 0);
    }
    PutId(&body, "fmt ");
    Put32(&body, 20);
    Put16(&body, 0x11);
    Put16(&body, 1);
    Put32(&body, 22050);
    int samplesPerBlock = (blockBytes - 4) * 2 + 1;
    Put32(&body, static_cast<uint32_t>(22050LL * blockBytes / samplesPerBlock));
    Put16(&body, static_cast<uint32_t>(blockBytes));
    Put16(&body, 4);
    Put16(&body, 2);
    Put16(&body, static_cast<uint32_t>(samplesPerBlock));
    PutId(&body, "data");
    Put32(&body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> image;
    PutId(&image, "RIFF");
    Put32(&image, static_cast<uint32_t>(body.size()));
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

std::vector<int16_t> Tone(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; i++)
        samples[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(i * 0.031) + 4000.0 * std::sin(i * 0.173)));
    return samples;
}

// Silent MPEG-1 Layer III frames, mono 44100 Hz at 128 kbit/s: 417 bytes each.
std::vector<uint8_t> SilentFrames(int count, uint8_t rateBits = 0x90)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; i++) {
        const uint8_t header[4] = {0xFF, 0xFB, rateBits, 0xC0};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), 413, 0);
    }
    return out;
}

// The ACM back-end refuses everything until the ACM is loaded, which the library's start-up does.
const std::vector<uint8_t>& WithAcm(const std::vector<uint8_t>& image)
{
    SoundConvert_LoadAcm();
    return image;
}

class Converter : public HarvoTest::SoundConverter {
public:
    explicit Converter(const std::vector<uint8_t>& image, int flags = 0) : SoundConverter(WithAcm(image), flags) {}
    std::vector<int16_t> Read(size_t samples) { return ReadSamples(samples); }
};

} // namespace

// Blocks of every size real encoders write, those larger than one 2048-byte
// conversion slice included.
TEST(SoundAcm, ImaAdpcmDecodesAsTheTestsOwnDecoder)
{
    for (int blockBytes : {BLOCK_BYTES, 2048, 4096}) {
        SCOPED_TRACE(blockBytes);
        const int blocksInFile = blockBytes == BLOCK_BYTES ? 8 : 5;
        std::vector<uint8_t> blocks = EncodeIma(Tone(static_cast<size_t>(ImaBlockSamples(blockBytes)) * blocksInFile),
                                                blockBytes);
        ASSERT_EQ(blocks.size(), static_cast<size_t>(blocksInFile * blockBytes));
        std::vector<int16_t> expected = DecodeIma(blocks, blockBytes);
        Converter c(ImaWave(blocks, blockBytes));
        ASSERT_EQ(c.Result, 0);
        EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_ACM);
        EXPECT_EQ(c.State.OutFormat.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(c.State.OutFormat.nChannels, 1);
        EXPECT_EQ(c.State.OutFormat.wBitsPerSample, 16);
        EXPECT_EQ(c.State.ConvertBufferSize, c.State.OutFormat.nAvgBytesPerSec);
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(expected.size() * 2));
        std::vector<int16_t> got = c.Read(expected.size() + 100);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(SoundConvert_IsAtEnd(&c.State), 1);
        // A seek forward lands on the sample itself.
        ASSERT_EQ(SoundConvert_SeekToSample(&c.State, 1234), 0);
        std::vector<int16_t> after = c.Read(10);
        ASSERT_EQ(after.size(), 10u);
        for (int i = 0; i < 10; i++) EXPECT_EQ(after[i], expected[1234 + i]) << i;
    }
}

namespace {

// The converter reads the whole sound in pieces with the start sample set,
// then loops back to it (the second stream, decoded ahead, plays on) and seeks
// before it (a decode from the beginning); each read gives the samples the
// whole decode has there.
void ExpectLoopBack(Converter& c, const std::vector<int16_t>& expected, uint64_t start, size_t count, uint64_t early,
                    size_t earlyCount)
{
    ASSERT_EQ(c.Result, 0);
    ASSERT_EQ(SoundConvert_SetStartSample(&c.State, start), 0);
    std::vector<int16_t> got;
    for (;;) {
        std::vector<int16_t> piece = c.Read(1000);
        got.insert(got.end(), piece.begin(), piece.end());
        if (piece.size() < 1000) break;
    }
    ASSERT_EQ(got, expected);
    void* second = SoundConvert_AcmStreams(&c.State, 1);
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, start), 0);
    EXPECT_EQ(SoundConvert_AcmStreams(&c.State, 0), second) << "the stream decoded ahead plays on";
    std::vector<int16_t> again = c.Read(count);
    ASSERT_EQ(again.size(), count);
    for (size_t i = 0; i < count; i++) ASSERT_EQ(again[i], expected[start + i]) << i;
    // A seek before what the second stream made decodes from the beginning.
    ASSERT_EQ(SoundConvert_SeekToSample(&c.State, early), 0);
    std::vector<int16_t> before = c.Read(earlyCount);
    ASSERT_EQ(before.size(), earlyCount);
    for (size_t i = 0; i < earlyCount; i++) EXPECT_EQ(before[i], expected[early + i]) << i;
}

} // namespace

TEST(SoundAcm, LoopBackSwapsTheStreams)
{
    const int blocks = 64;
    std::vector<uint8_t> data = EncodeIma(Tone(BLOCK_SAMPLES * blocks));
    Converter c(ImaWave(data));
    ExpectLoopBack(c, DecodeIma(data), 20000, 3000, 10, 5);
}

TEST(SoundAcm, WaveRefusals)
{
    std::vector<uint8_t> data = EncodeIma(Tone(BLOCK_SAMPLES * 4));
    // The fmt chunk must come first, or behind one bext chunk.
    EXPECT_EQ(Converter(ImaWave(data, BLOCK_BYTES, "LIST"), SOUND_CONVERT_SKIP_ACM_MP3).Result, -1);
    EXPECT_EQ(Converter(ImaWave(data, BLOCK_BYTES, "bext"), SOUND_CONVERT_SKIP_ACM_MP3).Result, 0);
    // A data chunk claiming more than the file holds.
    std::vector<uint8_t> image = ImaWave(data);
    image.resize(image.size() - 300);
    EXPECT_EQ(Converter(image, SOUND_CONVERT_SKIP_ACM_MP3).Result, -1);
    // The skip bit leaves the back-end out.
    EXPECT_EQ(Converter(ImaWave(data), SOUND_CONVERT_SKIP_ACM_WAVE | SOUND_CONVERT_SKIP_ACM_MP3).Result, -1);
    // Blocks of no bytes: no slice of the data could be cut into whole blocks.
    std::vector<uint8_t> noBlocks = ImaWave(data);
    noBlocks[32] = noBlocks[33] = 0;
    EXPECT_EQ(Converter(noBlocks, SOUND_CONVERT_SKIP_ACM_MP3 | SOUND_CONVERT_SKIP_DIRECTSHOW | SOUND_CONVERT_SKIP_MF).Result, -1);
}

TEST(SoundAcm, FrameHeaders)
{
    MPEG_FRAME_INFO info{};
    const uint8_t mpeg1[4] = {0xFF, 0xFB, 0x90, 0xC0};
    ASSERT_EQ(SoundConvert_ParseMpegFrameHeader(mpeg1, &info), 0);
    EXPECT_EQ(info.FrameLength, 417);
    EXPECT_EQ(info.SamplesPerFrame, 1152);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.Channels, 1);
    EXPECT_EQ(info.Layer, 2);
    EXPECT_EQ(info.Version, 0);
    const uint8_t mpeg2[4] = {0xFF, 0xF3, 0x80, 0x00};
    ASSERT_EQ(SoundConvert_ParseMpegFrameHeader(mpeg2, &info), 0);
    EXPECT_EQ(info.FrameLength, 208);
    EXPECT_EQ(info.SamplesPerFrame, 576);
    EXPECT_EQ(info.SampleRate, 22050);
    EXPECT_EQ(info.Channels, 2);
    const uint8_t padded[4] = {0xFF, 0xFB, 0x92, 0x40};
    ASSERT_EQ(SoundConvert_ParseMpegFrameHeader(padded, &info), 0);
    EXPECT_EQ(info.FrameLength, 418);
    const uint8_t layer1[4] = {0xFF, 0xFF, 0x90, 0x00};
    ASSERT_EQ(SoundConvert_ParseMpegFrameHeader(layer1, &info), 0);
    EXPECT_EQ(info.FrameLength, (12 * 288000 / 44100) * 4);
    EXPECT_EQ(info.SamplesPerFrame, 384);
    const uint8_t noSync[4] = {0xFF, 0x1B, 0x90, 0xC0};
    EXPECT_EQ(SoundConvert_ParseMpegFrameHeader(noSync, &info), -2);
    const uint8_t badVersion[4] = {0xFF, 0xEB, 0x90, 0xC0};
    EXPECT_EQ(SoundConvert_ParseMpegFrameHeader(badVersion, &info), -1);
    const uint8_t badLayer[4] = {0xFF, 0xF9, 0x90, 0xC0};
    EXPECT_EQ(SoundConvert_ParseMpegFrameHeader(badLayer, &info), -1);
    const uint8_t badRate[4] = {0xFF, 0xFB, 0xF0, 0xC0};
    EXPECT_EQ(SoundConvert_ParseMpegFrameHeader(badRate, &info), -1);
    const uint8_t badFrequency[4] = {0xFF, 0xFB, 0x9C, 0xC0};
    EXPECT_EQ(SoundConvert_ParseMpegFrameHeader(badFrequency, &info), -1);
}

// The size bytes of an ID3v2 header count 2^21, 2^14, 2^7 and 1 each, whole, behind the 10 header bytes; a
// version 2.4 footer adds 10.
TEST(SoundAcm, Id3v2TagSizesCountTheirSizeBytesWhole)
{
    const struct {
        uint8_t Version, Flags, Size[4];
        int64_t Expected;
    } cases[] = {
        {3, 0, {0, 0, 2, 1}, 267},
        {3, 0, {0, 0, 0x82, 0x01}, 0x82 * 128 + 1 + 10},
        {3, 0, {0x80, 0, 0, 0xFF}, (static_cast<int64_t>(0x80) << 21) + 0xFF + 10},
        {4, 0x10, {0, 1, 0, 0}, 16384 + 20},
        {3, 0x10, {0, 1, 0, 0}, 16384 + 10},
    };
    for (const auto& c : cases) {
        const uint8_t head[10] = {'I', 'D', '3', c.Version, 0, c.Flags, c.Size[0], c.Size[1], c.Size[2], c.Size[3]};
        EXPECT_EQ(SoundConvert_Id3v2TagSize(head), c.Expected) << static_cast<int>(c.Size[2]);
    }
    const uint8_t none[10] = {'I', 'D', '2', 3, 0, 0, 0, 0, 2, 1};
    EXPECT_EQ(SoundConvert_Id3v2TagSize(none), 0);
}

TEST(SoundAcm, SilentMp3FramesWithTags)
{
    const int frames = 40;
    // An ID3v2 header of size bytes 0 0 2 1 puts the first frame at 267; an ID3v1 trailer follows the frames.
    std::vector<uint8_t> image = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
    image.resize(267, 0);
    std::vector<uint8_t> audio = SilentFrames(frames);
    image.insert(image.end(), audio.begin(), audio.end());
    image.push_back('T');
    image.push_back('A');
    image.push_back('G');
    image.resize(image.size() + 125, 'x');
    Converter c(image);
    ASSERT_EQ(c.Result, 0);
    EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_ACM);
    EXPECT_EQ(c.State.DataStart, 267);
    EXPECT_EQ(c.State.DataSize, 417 * frames);
    EXPECT_EQ(c.State.OutFormat.nSamplesPerSec, 44100u);
    EXPECT_EQ(c.State.ConvertBufferSize, static_cast<int64_t>(c.State.OutFormat.nAvgBytesPerSec) * 4 / 3);
    EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), static_cast<int64_t>(frames) * 1152 * c.State.OutFormat.nBlockAlign);
    std::vector<int16_t> got = c.Read(frames * 1152 * 2);
    EXPECT_GT(got.size(), 0u);
    // Silence, give or take the decoder's dither (a few steps of 16 bits).
    for (size_t i = 0; i < got.size(); i++) ASSERT_LE(std::abs(got[i]), 16) << i;
}

TEST(SoundAcm, Mp3Refusals)
{
    // The platform graphs would take some of these frames: only the ACM is asked.
    const int acmOnly = SOUND_CONVERT_SKIP_DIRECTSHOW | SOUND_CONVERT_SKIP_MF;
    // A free-format frame (bit-rate index 0).
    EXPECT_EQ(Converter(SilentFrames(3, 0x00), acmOnly).Result, -1);
    // The sample rate changes after the first frame (48000 Hz, the highest, then 44100 Hz).
    std::vector<uint8_t> mixed = SilentFrames(2, 0x94);
    std::vector<uint8_t> other = SilentFrames(3);
    mixed.insert(mixed.end(), other.begin(), other.end());
    EXPECT_EQ(Converter(mixed, acmOnly).Result, -1);
    // No frame at all.
    EXPECT_EQ(Converter(std::vector<uint8_t>(1000, 0x11), acmOnly).Result, -1);
    // The skip bit leaves the back-end out.
    EXPECT_EQ(Converter(SilentFrames(3), acmOnly | SOUND_CONVERT_SKIP_ACM_MP3).Result, -1);
}

namespace {

// A program resource of the test's own (HvSoundTestResources.rc).
std::vector<uint8_t> Resource(const wchar_t* name)
{
    HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    if (loaded == nullptr) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(nullptr, found));
}

// The sweep every file holds: 9000 sin(2 pi (f t + s t^2)), f 300 Hz and s
// 1000 Hz/s mono or left, f 500 Hz and s 700 Hz/s right.
int ToneSample(int i, int channel, int rate)
{
    const double t = static_cast<double>(i) / rate;
    const double f = channel == 0 ? 300.0 : 500.0, s = channel == 0 ? 1000.0 : 700.0;
    return static_cast<int>(std::lround(9000.0 * std::sin(2.0 * 3.14159265358979323846 * (f * t + s * t * t))));
}

// Mean distance between the decoded samples from lag on and the tone, over a stretch in the middle.
double ToneDistance(const std::vector<int16_t>& pcm, int channels, int rate, int lag)
{
    constexpr int FROM = 600, COUNT = 1500;
    double sum = 0;
    for (int i = FROM; i < FROM + COUNT; i++) {
        for (int c = 0; c < channels; c++) {
            size_t at = static_cast<size_t>((i + lag) * channels + c);
            int got = at < pcm.size() ? pcm[at] : 0;
            sum += std::abs(got - ToneSample(i, c, rate));
        }
    }
    return sum / (COUNT * channels);
}

struct MPEG_TONE {
    const char* name;
    const wchar_t* resource;
    int rate, channels;
    // Samples the decode gives and where the tone starts in them.
    int samples, lag;
};

} // namespace

// An encoder's info frame (Xing or Info) holds no sound, and the delay and
// padding its tag gives, seen through the decoder's 529 samples, are cut:
// the decode gives the encoded samples exactly, as a reference decoder does,
// for the 1152-sample frames of MPEG-1 and the 576-sample frames of MPEG-2
// and 2.5. A file without the frame keeps every decoded sample.
TEST(SoundAcm, Mp3EncoderDelayAndPaddingAreCut)
{
    const MPEG_TONE tones[] = {
        {"MPEG-1 44100 Hz CBR", L"TONE_MPEG1", 44100, 1, 10000, 0},
        {"MPEG-2 24000 Hz CBR", L"TONE_MPEG2", 24000, 1, 7000, 0},
        {"MPEG-2.5 12000 Hz CBR", L"TONE_MPEG25", 12000, 1, 4000, 0},
        {"MPEG-2 22050 Hz stereo VBR (Xing)", L"TONE_MPEG2_VBR", 22050, 2, 6000, 0},
        // 15 frames of 576; the encoder's 576 and the decoder's 529 stay in front.
        {"MPEG-2 without an info frame", L"TONE_MPEG2_UNTAGGED", 24000, 1, 15 * 576, 576 + 529},
    };
    for (const MPEG_TONE& tone : tones) {
        SCOPED_TRACE(tone.name);
        Converter c(Resource(tone.resource));
        ASSERT_EQ(c.Result, 0);
        ASSERT_EQ(c.State.Kind, SOUND_CONVERT_KIND_ACM);
        EXPECT_EQ(c.State.OutFormat.nSamplesPerSec, static_cast<DWORD>(tone.rate));
        ASSERT_EQ(c.State.OutFormat.nChannels, tone.channels);
        const int64_t bytes = static_cast<int64_t>(tone.samples) * tone.channels * 2;
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), bytes);
        std::vector<int16_t> pcm = c.DecodeSamples();
        EXPECT_EQ(static_cast<int64_t>(pcm.size()) * 2, bytes);
        int best = 0;
        double bestDistance = 1e9;
        for (int lag = -1200; lag <= 1800; lag++) {
            double distance = ToneDistance(pcm, tone.channels, tone.rate, lag);
            if (distance < bestDistance) {
                best = lag;
                bestDistance = distance;
            }
        }
        EXPECT_EQ(best, tone.lag) << "the tone starts where the encoder put it";
        EXPECT_LT(bestDistance, 350.0) << "the tone decodes";
    }
}

// The info frame read alone: its header lies behind the side information
// (and a CRC), and the tag behind its optional fields is believed only from
// the encoders known to write one.
TEST(SoundAcm, Mp3InfoFrames)
{
    std::vector<uint8_t> file = Resource(L"TONE_MPEG2");
    ASSERT_GE(file.size(), 400u);
    // MPEG-2 64 kbit/s at 24000 Hz: frames of 192 bytes, mono side information of 9.
    const std::vector<uint8_t> info(file.begin(), file.begin() + 192);
    std::vector<uint8_t> protectedFrame = info;
    protectedFrame[1] &= 0xFE;
    protectedFrame.insert(protectedFrame.begin() + 4, {0x12, 0x34});
    std::vector<uint8_t> otherEncoder = info;
    memcpy(otherEncoder.data() + 133, "GOGO", 4);
    std::vector<uint8_t> layer2 = info;
    layer2[1] = static_cast<uint8_t>((layer2[1] & ~6) | 4);
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        int result, delay, padding;
    } cases[] = {
        {"LAME info frame", info, 1, 576, 1064},
        {"behind a CRC", protectedFrame, 1, 576, 1064},
        {"another encoder's tag", otherEncoder, 1, -1, -1},
        {"cut inside the tag", std::vector<uint8_t>(info.begin(), info.begin() + 150), 1, -1, -1},
        {"cut inside the header", std::vector<uint8_t>(info.begin(), info.begin() + 18), 0, -1, -1},
        {"header only", std::vector<uint8_t>(info.begin(), info.begin() + 4), 0, -1, -1},
        {"a frame of sound", std::vector<uint8_t>(file.begin() + 192, file.begin() + 384), 0, -1, -1},
        {"Layer II", layer2, 0, -1, -1},
    };
    for (const auto& c : cases) {
        MPEG_INFO_FRAME got{};
        EXPECT_EQ(SoundConvert_ReadMpegInfoFrame(c.frame.data(), c.frame.size(), &got), c.result) << c.name;
        EXPECT_EQ(got.EncoderDelay, c.delay) << c.name;
        EXPECT_EQ(got.EncoderPadding, c.padding) << c.name;
    }
}

// Seeks count from the sound's first sample, the cut delay not included: a
// loop back to the start sample swaps to the second stream, a seek before it
// decodes from the beginning again, and both land on the samples a whole
// decode gives there.
TEST(SoundAcm, Mp3SeeksSkipTheCutDelay)
{
    std::vector<uint8_t> image = Resource(L"TONE_MPEG2");
    std::vector<int16_t> whole = Converter(image).DecodeSamples();
    ASSERT_EQ(whole.size(), 7000u);
    Converter c(image);
    ExpectLoopBack(c, whole, 6000, 1000, 3, 200);
}

namespace {

// Mono 8000 Hz 16-bit PCM and the GSM 6.10 format of WAVE files (65-byte blocks of 320 samples).
WAVEFORMATEX Pcm8000()
{
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    return pcm;
}

GSM610WAVEFORMAT Gsm610()
{
    GSM610WAVEFORMAT gsm{};
    gsm.wfx = WAVEFORMATEX{WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2};
    gsm.wSamplesPerBlock = 320;
    return gsm;
}

// One conversion of the whole input by the platform's codec; empty when it cannot.
std::vector<uint8_t> ConvertWhole(WAVEFORMATEX* from, WAVEFORMATEX* to, std::vector<uint8_t> input)
{
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, from, to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) return {};
    DWORD room = 0;
    acmStreamSize(stream, static_cast<DWORD>(input.size()), &room, ACM_STREAMSIZEF_SOURCE);
    std::vector<uint8_t> output(room);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = input.data();
    header.cbSrcLength = static_cast<DWORD>(input.size());
    header.pbDst = output.data();
    header.cbDstLength = room;
    bool converted = acmStreamPrepareHeader(stream, &header, 0) == 0 &&
                     acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START |
                                                           ACM_STREAMCONVERTF_END) == 0;
    output.resize(converted ? header.cbDstLengthUsed : 0);
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
    return output;
}

// A RIFF WAVE image with the given fmt body and data.
std::vector<uint8_t> CompressedWave(const void* fmt, uint32_t fmtBytes, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body;
    PutId(&body, "WAVE");
    PutId(&body, "fmt ");
    Put32(&body, fmtBytes);
    const uint8_t* f = static_cast<const uint8_t*>(fmt);
    body.insert(body.end(), f, f + fmtBytes);
    PutId(&body, "data");
    Put32(&body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> image;
    PutId(&image, "RIFF");
    Put32(&image, static_cast<uint32_t>(body.size()));
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

} // namespace

// GSM 6.10: a 2048-byte slice decodes to more than a second, so the
// conversion buffer follows the codec's own size; the whole file comes out,
// as the codec decodes it in one go and close to the tone encoded.
TEST(SoundAcm, Gsm610DecodesWhole)
{
    const int blocks = 200;
    std::vector<int16_t> tone = Tone(static_cast<size_t>(blocks) * 320);
    WAVEFORMATEX pcm = Pcm8000();
    GSM610WAVEFORMAT gsm = Gsm610();
    std::vector<uint8_t> encoded = ConvertWhole(&pcm, &gsm.wfx, HarvoTest::Pcm16Bytes(tone));
    if (encoded.empty()) GTEST_SKIP() << "no GSM 6.10 codec on this system";
    ASSERT_EQ(encoded.size(), static_cast<size_t>(blocks) * 65);
    std::vector<uint8_t> referenceBytes = ConvertWhole(&gsm.wfx, &pcm, encoded);
    ASSERT_EQ(referenceBytes.size(), tone.size() * 2);
    Converter c(CompressedWave(&gsm, sizeof(gsm), encoded));
    ASSERT_EQ(c.Result, 0);
    EXPECT_EQ(c.State.Kind, SOUND_CONVERT_KIND_ACM);
    EXPECT_GT(c.State.ConvertBufferSize, c.State.OutFormat.nAvgBytesPerSec);
    std::vector<int16_t> got = c.Read(tone.size() + 100);
    ASSERT_EQ(got.size(), tone.size());
    EXPECT_EQ(memcmp(got.data(), referenceBytes.data(), referenceBytes.size()), 0);
    // The codec is lossy: the decoded tone stays within a fraction of the tone's own energy.
    double signal = 0, error = 0;
    for (size_t i = 0; i < tone.size(); i++) {
        signal += double(tone[i]) * tone[i];
        error += double(got[i] - tone[i]) * (got[i] - tone[i]);
    }
    EXPECT_LT(error, signal / 4);
}

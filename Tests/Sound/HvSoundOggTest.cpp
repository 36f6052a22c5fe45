// Ogg Vorbis and Opus through the sound converter and the loaders: whole
// loads and piecewise reads equal to the codec libraries' own decoding of the
// same bytes, seeks, the loop comments, the comment readers, and damaged files.
#include "HvSoundTestWave.h"
#include "HvTestOgg.h"

#include "Harvo.h"
#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Harvo;

namespace {

std::vector<int16_t> HandleSamples(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr || r->Buffers[0].WaveData == nullptr) return {};
    const SOUND_BUFFER_RECORD& b = r->Buffers[0];
    const int16_t* data = static_cast<const int16_t*>(b.WaveData->Data);
    return std::vector<int16_t>(data, data + static_cast<size_t>(b.SampleCount) * b.Format.nChannels);
}

using Converter = HarvoTest::SoundConverter;

// opusfile on the bytes read to the end, seeked to the sample, then read to the end again.
std::vector<int16_t> OpusReferenceFrom(const std::vector<uint8_t>& file, int64_t sample)
{
    std::vector<int16_t> out;
    int error = 0;
    OggOpusFile* d = op_open_memory(file.data(), file.size(), &error);
    if (d == nullptr) return out;
    int channels = op_channel_count(d, -1);
    opus_int16 buffer[11520];
    while (op_read(d, buffer, 11520, nullptr) > 0) {
    }
    op_pcm_seek(d, sample);
    int n;
    while ((n = op_read(d, buffer, 11520, nullptr)) > 0) out.insert(out.end(), buffer, buffer + n * channels);
    op_free(d);
    return out;
}

struct CODEC_ROW {
    const char* Name;
    bool Opus;
    int Channels;
    int Rate;
    int Frames;
    int InputRate;
};

const CODEC_ROW CodecRows[] = {
    {"Vorbis mono 22050", false, 1, 22050, 9000, 0},
    {"Vorbis stereo 44100", false, 2, 44100, 20000, 0},
    {"Opus mono", true, 1, 48000, 48000, 48000},
    {"Opus stereo", true, 2, 48000, 30000, 48000},
    {"Opus marked 44100", true, 2, 48000, 12000, 44100},
};

std::vector<uint8_t> Encode(const CODEC_ROW& row)
{
    std::vector<int16_t> tone = HarvoTest::ToneSamples(row.Frames, row.Channels, row.Rate, 440.0);
    return row.Opus ? HarvoTest::EncodeOpus(tone, row.Channels, row.InputRate)
                    : HarvoTest::EncodeVorbis(tone, row.Channels, row.Rate);
}

std::vector<int16_t> Reference(const CODEC_ROW& row, const std::vector<uint8_t>& file)
{
    return row.Opus ? HarvoTest::DecodeOpusReference(file) : HarvoTest::DecodeVorbisReference(file);
}

class OggSounds : public HarvoTest::CaptureLibrary {};

} // namespace

// A whole load holds what the codec library decodes, in the announced format.
TEST_F(OggSounds, WholeLoadsEqualTheDecodersOutput)
{
    for (const CODEC_ROW& row : CodecRows) {
        SCOPED_TRACE(row.Name);
        std::vector<uint8_t> file = Encode(row);
        ASSERT_FALSE(file.empty());
        std::vector<int16_t> expect = Reference(row, file);
        ASSERT_EQ(expect.size(), static_cast<size_t>(row.Frames * row.Channels)) << "the file keeps its length";
        int handle = CreateSoundHandleFromMemImage(file.data(), file.size(), 2);
        ASSERT_NE(handle, -1);
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(r->Format.nChannels, row.Channels);
        EXPECT_EQ(r->Format.nSamplesPerSec, static_cast<DWORD>(row.Rate));
        EXPECT_EQ(r->Format.wBitsPerSample, 16);
        EXPECT_EQ(r->Format.nBlockAlign, 2 * row.Channels);
        EXPECT_EQ(GetSoundHandleTotalSamples(handle), row.Frames);
        EXPECT_TRUE(HandleSamples(handle) == expect);
        DeleteSoundHandle(handle, 0);
    }
}

// Reads of odd sizes join up to the whole decode; a seek reads on as the
// library's own seek does; the total is the samples times the block.
TEST_F(OggSounds, ConverterReadsPiecesAndSeeks)
{
    for (const CODEC_ROW& row : CodecRows) {
        SCOPED_TRACE(row.Name);
        std::vector<uint8_t> file = Encode(row);
        std::vector<int16_t> expect = Reference(row, file);
        Converter c(file);
        ASSERT_EQ(c.Result, 0);
        EXPECT_EQ(c.State.Kind, row.Opus ? SOUND_CONVERT_KIND_OPUS : SOUND_CONVERT_KIND_VORBIS);
        EXPECT_EQ(SoundConvert_GetTotalBytes(&c.State), int64_t(row.Frames) * 2 * row.Channels);
        EXPECT_TRUE(c.ReadInPieces({6, 4000, 1, 9000, 2}) == expect);
        EXPECT_EQ(SoundConvert_IsAtEnd(&c.State), 1);
        int64_t target = row.Frames / 3;
        ASSERT_EQ(SoundConvert_SeekToSample(&c.State, static_cast<uint64_t>(target)), 0);
        EXPECT_EQ(SoundConvert_IsAtEnd(&c.State), 0);
        std::vector<int16_t> after = c.ReadInPieces({3000});
        if (row.Opus) {
            EXPECT_TRUE(after == OpusReferenceFrom(file, target));
        } else {
            // Vorbis seeks are exact: the rest of the whole decode.
            std::vector<int16_t> rest(expect.begin() + target * row.Channels, expect.end());
            EXPECT_TRUE(after == rest);
        }
    }
}

// Reads into blocks at every offset from 16-bit alignment and of sizes about the decoders' step (4096 bytes),
// odd ones among them: each read fills exactly its block, nothing before or after it, and the reads join up to the
// whole decode. A block the decoders could write straight into is given them only where it is aligned for their
// 16-bit samples.
TEST_F(OggSounds, ReadsIntoOddBlocksJoinUpToTheWholeDecode)
{
    const struct {
        const char* Name;
        bool Opus;
        int Channels;
    } rows[] = {{"Vorbis stereo", false, 2}, {"Opus mono", true, 1}, {"Opus 5.1", true, 6}};
    const size_t GUARD = 8;
    const uint8_t MARK = 0xA5;
    for (const auto& row : rows) {
        std::vector<int16_t> tone = HarvoTest::ToneSamples(6000, row.Channels, 48000, 440.0);
        std::vector<uint8_t> file = row.Opus ? HarvoTest::EncodeOpus(tone, row.Channels)
                                             : HarvoTest::EncodeVorbis(tone, row.Channels, 48000);
        Converter whole(file);
        ASSERT_EQ(whole.Result, 0) << row.Name;
        std::vector<int16_t> samples = whole.DecodeSamples();
        ASSERT_FALSE(samples.empty()) << row.Name;
        std::vector<uint8_t> expect(samples.size() * 2);
        memcpy(expect.data(), samples.data(), expect.size());
        for (size_t offset = 0; offset < 4; offset++) {
            for (size_t size : {size_t(1), size_t(3), size_t(4095), size_t(4096), size_t(4097), size_t(8191)}) {
                SCOPED_TRACE(testing::Message() << row.Name << ", offset " << offset << ", size " << size);
                Converter c(file);
                ASSERT_EQ(c.Result, 0);
                std::vector<uint8_t> block(GUARD + offset + size + GUARD);
                std::vector<uint8_t> got;
                for (;;) {
                    std::fill(block.begin(), block.end(), MARK);
                    int64_t n = SoundConvert_ReadData(&c.State, block.data() + GUARD + offset, size);
                    ASSERT_GE(n, 0);
                    ASSERT_LE(static_cast<size_t>(n), size);
                    for (size_t i = 0; i < GUARD + offset; i++) ASSERT_EQ(block[i], MARK) << "before the block";
                    for (size_t i = GUARD + offset + size; i < block.size(); i++) ASSERT_EQ(block[i], MARK) << "after it";
                    got.insert(got.end(), block.begin() + static_cast<ptrdiff_t>(GUARD + offset),
                               block.begin() + static_cast<ptrdiff_t>(GUARD + offset + static_cast<size_t>(n)));
                    if (static_cast<size_t>(n) < size) break;
                }
                EXPECT_TRUE(got == expect);
            }
        }
    }
}

namespace {

// The converter's loop range of a mono 16-bit file (-1 and -1 for none), and an end inside the sound.
void ExpectLoopRange(const std::vector<uint8_t>& file, int64_t wantStart, int64_t wantEnd)
{
    Converter c(file);
    ASSERT_EQ(c.Result, 0);
    int64_t start = 7, end = 7;
    EXPECT_EQ(SoundConvert_GetLoopRange(&c.State, &start, &end), wantStart < 0 ? -1 : 0);
    EXPECT_EQ(start, wantStart);
    EXPECT_EQ(end, wantEnd);
    EXPECT_LE(end, SoundConvert_GetTotalBytes(&c.State) / 2) << "the loop ends inside the sound";
}

} // namespace

// The loop comments as read at set-up; an end past the stream is drawn back to its last sample,
// and an area left empty is dropped.
TEST_F(OggSounds, LoopCommentsGiveTheLoopRange)
{
    struct ROW {
        std::vector<std::string> Comments;
        int64_t Start;
        int64_t End;
    } const rows[] = {
        {{"LOOPSTART=1000", "LOOPLENGTH=2000"}, 1000, 3000},
        {{"LOOPSTART=1000"}, 1000, 4000},
        {{"LOOPLENGTH=500"}, 0, 500},
        {{"LOOPSTART=-5"}, -1, -1},
        {{"loopstart=10"}, -1, -1},
        {{"LOOPSTART=10", "TITLE=x", "LOOPSTART=20"}, 20, 4000},
        {{"LOOPSTART=3000", "LOOPLENGTH=2000"}, 3000, 4000},
        {{"LOOPSTART=0", "LOOPLENGTH=4001"}, 0, 4000},
        {{"LOOPSTART=4000"}, -1, -1},
        {{"LOOPSTART=5000", "LOOPLENGTH=10"}, -1, -1},
        {{"LOOPSTART=1", "LOOPLENGTH=9223372036854775807"}, 1, 4000},
    };
    std::vector<int16_t> tone = HarvoTest::ToneSamples(4000, 1, 8000, 300.0);
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Comments[0]);
        ExpectLoopRange(HarvoTest::EncodeVorbis(tone, 1, 8000, row.Comments), row.Start, row.End);
    }
}

// vorbisfile writes 16-bit samples for every word size but 1 while it counts
// the bytes by the word it was given: a loader's bytes-per-sample value other
// than 1 gives 16-bit PCM, the very decode of the default, and 1 gives
// unsigned 8-bit samples, each the 16-bit one's top byte to within rounding.
TEST_F(OggSounds, VorbisBytesPerSampleGivesEightOrSixteenBits)
{
    const int channels = 2;
    std::vector<uint8_t> file =
        HarvoTest::EncodeVorbis(HarvoTest::ToneSamples(5000, channels, 22050, 700.0), channels, 22050);
    std::vector<int16_t> expect = HarvoTest::DecodeVorbisReference(file);
    ASSERT_FALSE(expect.empty());
    for (int word : {1, 2, 3, 4, 0, -1}) {
        SCOPED_TRACE(word);
        MEMORY_STREAM* memory = File_OpenMemoryStream(file.data(), file.size());
        DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
        SOUND_CONVERT_STATE state{};
        ASSERT_EQ(SoundConvert_Setup(&state, &stream, 0, word, 0), 0);
        EXPECT_EQ(state.Kind, SOUND_CONVERT_KIND_VORBIS);
        const int bytes = word == 1 ? 1 : 2;
        EXPECT_EQ(state.OutFormat.wBitsPerSample, 8 * bytes);
        EXPECT_EQ(state.OutFormat.nBlockAlign, bytes * channels);
        EXPECT_EQ(state.OutFormat.nAvgBytesPerSec, 22050u * bytes * channels);
        EXPECT_EQ(SoundConvert_GetTotalBytes(&state), static_cast<int64_t>(expect.size()) * bytes);
        std::vector<uint8_t> got(expect.size() * 2 + 64);
        got.resize(static_cast<size_t>(SoundConvert_ReadData(&state, got.data(), got.size())));
        SoundConvert_Release(&state);
        File_CloseMemoryStream(reinterpret_cast<uintptr_t>(memory));
        ASSERT_EQ(got.size(), expect.size() * bytes);
        if (bytes == 2) {
            EXPECT_EQ(memcmp(got.data(), expect.data(), got.size()), 0);
            continue;
        }
        int worst = 0;
        for (size_t i = 0; i < expect.size(); i++)
            worst = std::max(worst, std::abs((got[i] - 128) * 256 - expect[i]));
        EXPECT_LE(worst, 256);
    }
}

TEST_F(OggSounds, CommentsAreReadInTheApplicationsCode)
{
    std::vector<int16_t> tone = HarvoTest::ToneSamples(2000, 1, 8000, 300.0);
    std::vector<uint8_t> file =
        HarvoTest::EncodeVorbis(tone, 1, 8000, {"ARTIST=abc", "TITLE=\xE3\x81\x82=x", "BROKEN"});
    Converter c(file, 0);
    DATA_STREAM* s = &c.Stream;
    s->Ops.Seek(s->Stream, 0, SEEK_SET);
    EXPECT_EQ(GetOggCommentNum(s), 3);
    char name[16], value[16];
    s->Ops.Seek(s->Stream, 0, SEEK_SET);
    ASSERT_EQ(GetOggComment(s, 0, name, 16, value, 16), 0);
    EXPECT_STREQ(name, "ARTIST");
    EXPECT_STREQ(value, "abc");
    // A name buffer too small for name and terminator keeps a terminated beginning.
    memset(name, 'z', sizeof(name));
    s->Ops.Seek(s->Stream, 0, SEEK_SET);
    ASSERT_EQ(GetOggComment(s, 0, name, 6, value, 2), 0);
    EXPECT_STREQ(name, "ARTIS");
    EXPECT_STREQ(value, "a");
    EXPECT_EQ(name[6], 'z') << "nothing past the buffer";
    // The value runs past a second "=" and converts to the narrow code (UTF-8 here, or a code page).
    s->Ops.Seek(s->Stream, 0, SEEK_SET);
    ASSERT_EQ(GetOggComment(s, 1, name, 16, value, 16), 0);
    EXPECT_STREQ(name, "TITLE");
    std::string expectValue(16, '\0');
    int bytes = CharCode_EncodeChar(CharCode_ConvertChar(0x3042, CHAR_CODE_UTF8, CharCodeSettings.CharCode),
                                    CharCodeSettings.CharCode, &expectValue[0], 16);
    expectValue.resize(static_cast<size_t>(bytes));
    EXPECT_EQ(std::string(value), expectValue + "=x");
    s->Ops.Seek(s->Stream, 0, SEEK_SET);
    EXPECT_EQ(GetOggComment(s, 2, name, 16, value, 16), -1) << "a comment without =";
    for (int index : {-1, 3}) {
        s->Ops.Seek(s->Stream, 0, SEEK_SET);
        EXPECT_EQ(GetOggComment(s, index, name, 16, value, 16), -1);
    }
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(std::vector<int16_t>(200, 0));
    Converter w(wave);
    EXPECT_EQ(GetOggCommentNum(&w.Stream), -1);
    EXPECT_EQ(GetOggComment(&w.Stream, 0, name, 16, value, 16), -1);
}

// Damaged files give -1 from the loader and leave nothing behind.
TEST_F(OggSounds, DamagedFilesAreRefused)
{
    std::vector<int16_t> tone = HarvoTest::ToneSamples(8000, 2, 44100, 500.0);
    for (bool opus : {false, true}) {
        SCOPED_TRACE(opus ? "Opus" : "Vorbis");
        std::vector<uint8_t> file = opus ? HarvoTest::EncodeOpus(tone, 2) : HarvoTest::EncodeVorbis(tone, 2, 44100);
        std::vector<size_t> pages = HarvoTest::OggPageOffsets(file);
        ASSERT_GE(pages.size(), 3u);
        // The third page is the first of the audio: both codecs put their headers on two pages.
        size_t audioStart = pages[2];
        std::vector<uint8_t> truncated(file.begin(), file.begin() + static_cast<long>(pages[1] + 20));
        std::vector<uint8_t> badCrc = file;
        badCrc[22] ^= 0x55;
        std::vector<uint8_t> headersOnly(file.begin(), file.begin() + static_cast<long>(audioStart));
        std::vector<uint8_t> cutAtStart(file.begin(), file.begin() + 10);
        for (const std::vector<uint8_t>* bad : {&truncated, &badCrc, &headersOnly, &cutAtStart}) {
            EXPECT_EQ(CreateSoundHandleFromMemImage(bad->data(), bad->size(), 1), -1);
        }
    }
}

// Surround Opus decodes in Vorbis order; the sound holds its channels in WAVE
// order (L R C LFE Ls Rs for 5.1), each channel the one opusfile gives for
// that speaker. Channel c carries its own tone, so a swap cannot pass.
TEST_F(OggSounds, SurroundOpusComesOutInWaveOrder)
{
    const struct {
        int Channels;
        std::vector<int> FromVorbisOrder;
    } rows[] = {
        {3, {0, 2, 1}},
        {5, {0, 2, 1, 3, 4}},
        {6, {0, 2, 1, 5, 3, 4}},
        {8, {0, 2, 1, 7, 5, 6, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Channels);
        const int frames = 9600, n = row.Channels;
        std::vector<int16_t> tone(static_cast<size_t>(frames) * n);
        for (int f = 0; f < frames; f++) {
            for (int c = 0; c < n; c++) tone[f * n + c] = static_cast<int16_t>(8000 * std::sin(f * 0.01 * (c + 1)));
        }
        std::vector<uint8_t> file = HarvoTest::EncodeOpus(tone, n);
        int channels = 0;
        std::vector<int16_t> reference = HarvoTest::DecodeOpusReference(file, &channels);
        ASSERT_EQ(channels, n);
        Converter c(file);
        ASSERT_EQ(c.Result, 0);
        ASSERT_EQ(c.State.Kind, SOUND_CONVERT_KIND_OPUS);
        std::vector<int16_t> got = c.DecodeSamples();
        ASSERT_EQ(got.size(), reference.size());
        for (size_t f = 0; f < got.size() / n; f++) {
            for (int ch = 0; ch < n; ch++) {
                ASSERT_EQ(got[f * n + ch], reference[f * n + row.FromVorbisOrder[ch]]) << f << " " << ch;
            }
        }
    }
}

namespace {

// The codec library's decode of the whole file, going on behind every hole as a player does.
std::vector<int16_t> ReferenceSkippingHoles(const std::vector<uint8_t>& file, bool opus)
{
    std::vector<int16_t> out;
    opus_int16 buffer[11520];
    if (opus) {
        int error = 0;
        OggOpusFile* d = op_open_memory(file.data(), file.size(), &error);
        if (d == nullptr) return out;
        for (int n; (n = op_read(d, buffer, 11520, nullptr)) != 0;) {
            if (n > 0) out.insert(out.end(), buffer, buffer + n * op_channel_count(d, -1));
            if (n < 0 && n != OP_HOLE) break;
        }
        op_free(d);
        return out;
    }
    HarvoTest::OGG_MEMORY_SOURCE source{&file, 0};
    OggVorbis_File d;
    ov_callbacks callbacks = {HarvoTest::OggMemoryRead, HarvoTest::OggMemorySeek, nullptr, HarvoTest::OggMemoryTell};
    if (ov_open_callbacks(&source, &d, nullptr, 0, callbacks) != 0) return out;
    int link = 0;
    for (long got; (got = ov_read(&d, reinterpret_cast<char*>(buffer), sizeof(buffer), 0, 2, 1, &link)) != 0;) {
        if (got > 0) out.insert(out.end(), buffer, buffer + got / 2);
        if (got < 0 && got != OV_HOLE) break;
    }
    ov_clear(&d);
    return out;
}

} // namespace

// A damaged page in the middle is a hole the sound plays on behind, as the
// codec library decodes it when told to go on.
TEST_F(OggSounds, DamagedPageIsSkippedNotTheEnd)
{
    std::vector<int16_t> tone = HarvoTest::ToneSamples(480000, 2, 48000, 500.0);
    for (bool opus : {false, true}) {
        SCOPED_TRACE(opus ? "Opus" : "Vorbis");
        std::vector<uint8_t> file = opus ? HarvoTest::EncodeOpus(tone, 2) : HarvoTest::EncodeVorbis(tone, 2, 48000);
        std::vector<size_t> pages = HarvoTest::OggPageOffsets(file);
        ASSERT_GE(pages.size(), 8u);
        file[pages[pages.size() / 2] + 60] ^= 0x5A;
        std::vector<int16_t> reference = ReferenceSkippingHoles(file, opus);
        ASSERT_GT(reference.size(), tone.size() * 3 / 4) << "the reference goes on behind the hole";
        Converter c(file);
        ASSERT_EQ(c.Result, 0);
        std::vector<int16_t> got = c.ReadSamples(tone.size() * 2);
        EXPECT_EQ(got, reference);
    }
}

namespace {

struct LINK_FORMAT {
    int Channels;
    int Rate;
    int Frames;
};

// Links of the given formats joined into one chain, each of its own tone and serial number.
std::vector<uint8_t> EncodeChain(bool opus, const std::vector<LINK_FORMAT>& links)
{
    std::vector<uint8_t> chain;
    for (size_t i = 0; i < links.size(); i++) {
        const LINK_FORMAT& f = links[i];
        std::vector<int16_t> tone =
            HarvoTest::ToneSamples(f.Frames, f.Channels, f.Rate, 300.0 + 200.0 * static_cast<double>(i));
        int serial = 0x100 + static_cast<int>(i);
        std::vector<uint8_t> link = opus ? HarvoTest::EncodeOpus(tone, f.Channels, 48000, serial)
                                         : HarvoTest::EncodeVorbis(tone, f.Channels, f.Rate, {}, serial);
        chain.insert(chain.end(), link.begin(), link.end());
    }
    return chain;
}

} // namespace

// One sound has one format: a chain plays on through the links that keep the
// first link's rate and channels and ends before the first that changes them,
// instead of reading the changed link's samples in the first link's format.
// The links of several pages are compared with the codec library's decode of
// the links kept; a first link of one page (which vorbisfile itself starts at
// its end) with the decode of that link alone.
TEST_F(OggSounds, AChainEndsBeforeALinkThatChangesTheFormat)
{
    const struct {
        const char* Name;
        bool Opus;
        std::vector<LINK_FORMAT> Links;
        size_t Kept;
    } cases[] = {
        {"Vorbis, one format", false, {{2, 44100, 132300}, {2, 44100, 90000}}, 2},
        {"Vorbis, channels change", false, {{2, 44100, 132300}, {1, 44100, 90000}}, 1},
        {"Vorbis, rate changes", false, {{2, 44100, 132300}, {2, 48000, 90000}}, 1},
        {"Vorbis, the third link changes", false, {{2, 22050, 132300}, {2, 22050, 90000}, {1, 22050, 90000}}, 2},
        {"Vorbis, a first link of one page", false, {{1, 22050, 5000}, {1, 44100, 90000}}, 1},
        {"Opus, one format", true, {{2, 48000, 144000}, {2, 48000, 96000}}, 2},
        {"Opus, channels change", true, {{2, 48000, 144000}, {1, 48000, 96000}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> chain = EncodeChain(c.Opus, c.Links);
        std::vector<LINK_FORMAT> keptLinks(c.Links.begin(), c.Links.begin() + static_cast<long>(c.Kept));
        std::vector<uint8_t> kept = EncodeChain(c.Opus, keptLinks);
        std::vector<int16_t> expect =
            c.Opus ? HarvoTest::DecodeOpusReference(kept) : HarvoTest::DecodeVorbisReference(kept);
        const LINK_FORMAT& first = c.Links[0];
        size_t frames = 0;
        for (const LINK_FORMAT& f : keptLinks) frames += static_cast<size_t>(f.Frames);
        ASSERT_EQ(expect.size(), frames * static_cast<size_t>(first.Channels)) << "the codec library decodes every link";

        int handle = CreateSoundHandleFromMemImage(chain.data(), chain.size(), 2);
        ASSERT_NE(handle, -1);
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Format.nChannels, first.Channels);
        EXPECT_EQ(r->Format.nSamplesPerSec, static_cast<DWORD>(first.Rate));
        EXPECT_EQ(GetSoundHandleTotalSamples(handle), static_cast<int64_t>(expect.size()) / first.Channels);
        EXPECT_TRUE(HandleSamples(handle) == expect);
        DeleteSoundHandle(handle, 0);

        Converter converter(chain);
        ASSERT_EQ(converter.Result, 0);
        EXPECT_TRUE(converter.ReadInPieces({1000, 333, 4096}) == expect);
    }
}

// The loop range keeps inside what plays: in a chain whose second link
// changes the rate, the sound ends with the first link, and so does a loop
// end the comments leave open or put past it; a chain of one format plays on.
TEST_F(OggSounds, ALoopEndsWhereTheChainStopsPlaying)
{
    const struct {
        const char* Name;
        std::vector<std::string> Comments;
        int SecondRate;
        int64_t Start, End;
    } rows[] = {
        {"open end, the rate changes", {"LOOPSTART=1000"}, 16000, 1000, 4000},
        {"end past the first link", {"LOOPSTART=1000", "LOOPLENGTH=5000"}, 16000, 1000, 4000},
        {"start past the first link", {"LOOPSTART=5000"}, 16000, -1, -1},
        {"length alone", {"LOOPLENGTH=4500"}, 16000, 0, 4000},
        {"open end, one format", {"LOOPSTART=1000"}, 8000, 1000, 7000},
        {"end in the second link, one format", {"LOOPSTART=1000", "LOOPLENGTH=5000"}, 8000, 1000, 6000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<uint8_t> chain =
            HarvoTest::EncodeVorbis(HarvoTest::ToneSamples(4000, 1, 8000, 300.0), 1, 8000, row.Comments, 0x200);
        std::vector<uint8_t> second =
            HarvoTest::EncodeVorbis(HarvoTest::ToneSamples(3000, 1, row.SecondRate, 500.0), 1, row.SecondRate, {}, 0x201);
        chain.insert(chain.end(), second.begin(), second.end());
        ExpectLoopRange(chain, row.Start, row.End);
    }
}

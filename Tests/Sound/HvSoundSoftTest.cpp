// Soft sounds: the make family's formats, frame reads of every depth, the
// PCM and float conversions, WAVE saving and loading back, the spectrum of a
// sine, and sound handles made from soft sounds.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Harvo;

namespace {

// The tests build soft sounds, write their frame memory through the data pointer, call the library
// and compare the stored bytes or the values read back with figures worked out by hand. Fill and
// DataOf are the raw byte path in and out, so a conversion or save is checked against memory and
// not only against the library's own readers. The asynchronous switch and the data type for
// created sounds are library-wide settings, so a test that changes one sets it back before it
// asserts on the handles made meanwhile. WAVE files named through Path are removed when the test
// ends.
class SoftSounds : public HarvoTest::StartedLibrary {
protected:
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed ASSERT too, so files of a test that stopped
        // early are still removed. This happens before the base class ends its part.
        for (const std::wstring& path : Files) HarvoTest::RemoveFile(path);
        StartedLibrary::TearDown();
    }
    std::wstring Path(const wchar_t* name)
    {
        std::wstring path = std::wstring(L"HvSoftTest_") + name + L".wav";
        // The path is listed before anything is written to it, so a save that fails halfway is
        // cleaned up as well. A name is also listed when the save is expected to be refused.
        Files.push_back(path);
        return path;
    }
    std::vector<std::wstring> Files;
};

// One make function with the format its sounds must have; Make takes the length in frames and Rate
// is in Hz.
struct FORMAT_ROW {
    int (*Make)(int64_t);
    int Channels, Bits, Rate;
};

// Copies the whole frame memory, so two sounds can be compared byte by byte. The size is frames
// times channels times bytes per sample: 400 mono 16-bit frames give 800 bytes. A null data
// pointer gives an empty vector.
std::vector<uint8_t> DataOf(int handle)
{
    int channels = 0, bits = 0;
    GetSoftSoundFormat(handle, &channels, &bits, nullptr, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(GetSoftSoundDataPointer(handle));
    size_t bytes = static_cast<size_t>(GetSoftSoundSampleCount(handle)) * channels * (bits / 8);
    return p != nullptr ? std::vector<uint8_t>(p, p + bytes) : std::vector<uint8_t>();
}

// Nothing checks the size here: the bytes must not outnumber those of the sound, and a shorter
// vector leaves the rest of the sound as it was.
void Fill(int handle, const std::vector<uint8_t>& bytes)
{
    memcpy(GetSoftSoundDataPointer(handle), bytes.data(), bytes.size());
}

} // namespace

TEST_F(SoftSounds, MakeFamilyGivesItsFormats)
{
    const FORMAT_ROW rows[] = {
        {MakeSoftSoundMono16Bit22050Hz, 1, 16, 22050},  {MakeSoftSoundMono16Bit44100Hz, 1, 16, 44100},
        {MakeSoftSoundMono8Bit22050Hz, 1, 8, 22050},    {MakeSoftSoundMono8Bit44100Hz, 1, 8, 44100},
        {MakeSoftSoundStereo16Bit22050Hz, 2, 16, 22050}, {MakeSoftSoundStereo16Bit44100Hz, 2, 16, 44100},
        {MakeSoftSoundStereo8Bit22050Hz, 2, 8, 22050},  {MakeSoftSoundStereo8Bit44100Hz, 2, 8, 44100},
    };
    for (const FORMAT_ROW& row : rows) {
        int handle = row.Make(44100);
        ASSERT_NE(handle, -1);
        SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(handle, 0);
        ASSERT_NE(r, nullptr);
        // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4, so at 44100 Hz the average is
        // 176400 bytes per second.
        int align = row.Channels * row.Bits / 8;
        EXPECT_EQ(r->Format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(r->Format.nChannels, row.Channels);
        EXPECT_EQ(r->Format.wBitsPerSample, row.Bits);
        EXPECT_EQ(static_cast<int>(r->Format.nSamplesPerSec), row.Rate);
        EXPECT_EQ(r->Format.nBlockAlign, align);
        EXPECT_EQ(static_cast<int>(r->Format.nAvgBytesPerSec), row.Rate * align);
        EXPECT_EQ(GetSoftSoundSampleCount(handle), 44100);
        // The copy takes the template's format.
        int copy = MakeSoftSoundWithFormatOf(handle, 10);
        // The float flag starts at -1, so a call that did not write it would make the sum below
        // one too small.
        int channels = 0, bits = 0, rate = 0, isFloat = -1;
        ASSERT_EQ(GetSoftSoundFormat(copy, &channels, &bits, &rate, &isFloat), 0);
        // Packs four values into one number: stereo 16-bit at 44100 Hz is 200000 + 16000 + 44 =
        // 216044. The expected side adds nothing for the float flag, so a float copy would be one
        // too high.
        EXPECT_EQ(channels * 100000 + bits * 1000 + rate / 1000 + isFloat,
                  row.Channels * 100000 + row.Bits * 1000 + row.Rate / 1000);
        EXPECT_EQ(DeleteSoftSoundHandle(copy), 0);
        EXPECT_EQ(DeleteSoftSoundHandle(handle), 0);
    }
    // The float flag overrides the depth asked for: 8 bits go in, 32 come out, and a stereo frame
    // takes 2 * 4 = 8 bytes.
    int f = Sound_MakeSoftSound(2, 8, 8000, 10, 1);
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetPlainSoftSound(f, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Format.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(r->Format.wBitsPerSample, 32);
    EXPECT_EQ(r->Format.nBlockAlign, 8);
    // Formats whose block alignment would be 0 or not whole bytes are refused.
    EXPECT_EQ(Sound_MakeSoftSound(0, 16, 44100, 10, 0), -1);
    // One channel of 4 bits gives 4 / 8 = 0 bytes in whole numbers, and one of 12 bits would need
    // a byte and a half.
    EXPECT_EQ(Sound_MakeSoftSound(1, 4, 44100, 10, 0), -1);
    EXPECT_EQ(Sound_MakeSoftSound(1, 12, 44100, 10, 0), -1);
    EXPECT_EQ(Sound_MakeSoftSound(1, 16, 0, 10, 0), -1);
    EXPECT_EQ(Sound_MakeSoftSound(1, 16, 44100, -1, 0), -1);
    EXPECT_EQ(MakeSoftSoundWithFormatOf(-5, 10), -1);
    int player = CreateSoftSoundPlayerMono16Bit44100Hz();
    EXPECT_EQ(MakeSoftSoundWithFormatOf(player, 10), -1) << "a player is no template of plain sounds";
    EXPECT_EQ(GetSoftSoundFormat(player, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GetSoftSoundSampleCount(player), -1);
    EXPECT_EQ(GetSoftSoundDataPointer(player), nullptr);
    // The refused delete must leave the player alive, which the next line proves by deleting it
    // with the function for players.
    EXPECT_EQ(DeleteSoftSoundHandle(player), -1);
    EXPECT_EQ(DeleteSoftSoundPlayerHandle(player), 0);
}

TEST_F(SoftSounds, AsynchronousMakesAndLoadsFinishBeforeUse)
{
    // 800 bytes of mono 16-bit data are 400 frames, the count expected below.
    std::vector<uint8_t> image = HarvoTest::MakeWaveImage({1, 1, 22050, 16, 0, 0}, HarvoTest::PatternBytes(800, 5));
    System_SetAsyncLoadFlag(1);
    int made = MakeSoftSoundStereo8Bit22050Hz(300);
    int loaded = CreateSoftSoundFromMemImage(image.data(), image.size());
    // Twenty bytes reach only past the 12-byte RIFF head and one 8-byte chunk header, so no format
    // or samples can be read.
    int broken = CreateSoftSoundFromMemImage(image.data(), 20);
    // Switched off before the first assertion, since a failing ASSERT leaves the function and
    // would skip this line.
    System_SetAsyncLoadFlag(0);
    ASSERT_NE(made, -1);
    ASSERT_NE(loaded, -1);
    // No wait comes before these queries: asking for the count or the data of a queued sound must
    // itself give the finished result.
    EXPECT_EQ(GetSoftSoundSampleCount(made), 300);
    EXPECT_EQ(GetSoftSoundSampleCount(loaded), 400);
    EXPECT_EQ(DataOf(loaded), HarvoTest::PatternBytes(800, 5));
    // The broken load can report its failure only through its handle, so the queue is emptied
    // first and the handle must then be refused.
    WaitAllAsyncLoads();
    EXPECT_EQ(GetSoftSoundSampleCount(broken), -1) << "a failed queued load deletes its handle";
}

TEST_F(SoftSounds, ReadsEveryDepth)
{
    // Frame holds the bytes of one frame, lowest byte first. Integer and Real are what the two
    // readers must return for it; for mono the second value is that of silence, 127 at 8 bits and
    // 0 at the other depths.
    struct ROW {
        const char* Name;
        int Channels, Bits, Float;
        std::vector<uint8_t> Frame;
        int Integer[2];
        float Real[2];
    };
    float half = 0.5f, quarter = -0.25f;
    std::vector<uint8_t> floats(8);
    memcpy(floats.data(), &half, 4);
    memcpy(floats.data() + 4, &quarter, 4);
    // 8-bit samples become (value - 127) / 128, so 191 gives 64 / 128 = 0.5 and 63 gives -0.5. The
    // 24-bit bytes 00 00 C0 are sign-extended to -4194304, which over 8388608 is -0.5. Float
    // samples are read as integers in 1/32768, so 0.5 gives 16384.
    const ROW rows[] = {
        {"8-bit mono", 1, 8, 0, {191}, {191, 127}, {0.5f, 0.0f}},
        {"8-bit stereo", 2, 8, 0, {63, 255}, {63, 255}, {-0.5f, 128.0f / 128.0f}},
        {"16-bit stereo", 2, 16, 0, {0x00, 0x40, 0x00, 0xE0}, {16384, -8192}, {0.5f, -0.25f}},
        {"24-bit mono", 1, 24, 0, {0x00, 0x00, 0xC0}, {-4194304, 0}, {-0.5f, 0.0f}},
        {"32-bit mono", 1, 32, 0, {0x00, 0x00, 0x00, 0x40}, {1073741824, 0}, {0.5f, 0.0f}},
        {"float stereo", 2, 32, 1, floats, {16384, -8192}, {0.5f, -0.25f}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        int handle = Sound_MakeSoftSound(row.Channels, row.Bits, 44100, 3, row.Float);
        ASSERT_NE(handle, -1);
        // Only the last of the three frames carries the pattern and the others are zero bytes, so
        // a reader with a wrong frame offset would not find the expected values.
        std::vector<uint8_t> bytes(row.Frame.size() * 3, 0);
        memcpy(bytes.data() + row.Frame.size() * 2, row.Frame.data(), row.Frame.size());
        Fill(handle, bytes);
        int a = 0, b = 0;
        float x = 0, y = 0;
        ASSERT_EQ(ReadSoftSoundSample(handle, 2, &a, &b), 0);
        ASSERT_EQ(ReadSoftSoundSampleF(handle, 2, &x, &y), 0);
        EXPECT_EQ(a, row.Integer[0]);
        EXPECT_EQ(b, row.Integer[1]);
        EXPECT_FLOAT_EQ(x, row.Real[0]);
        EXPECT_FLOAT_EQ(y, row.Real[1]);
        // Frames count from 0, so index 3 is the first one past a sound of three frames.
        EXPECT_EQ(ReadSoftSoundSample(handle, 3, &a, nullptr), -1);
        EXPECT_EQ(ReadSoftSoundSample(handle, -1, &a, nullptr), -1);
        // Both outputs may be null; the read still succeeds.
        EXPECT_EQ(ReadSoftSoundSampleF(handle, 0, nullptr, nullptr), 0);
    }
}

TEST_F(SoftSounds, ConvertsBetweenPcmAndFloat)
{
    // Three stereo frames, with 1.5 and -2.0 outside the range of PCM to force clamping at both
    // ends.
    const float values[] = {1.5f, -1.0f, 1.0f, 0.25f, -0.5f, -2.0f};
    int source = Sound_MakeSoftSound(2, 32, 22050, 3, 1);
    int pcm16 = MakeSoftSoundStereo16Bit22050Hz(3);
    int pcm8 = MakeSoftSoundStereo8Bit22050Hz(3);
    int back = Sound_MakeSoftSound(2, 32, 22050, 3, 1);
    ASSERT_NE(source, -1);
    memcpy(GetSoftSoundDataPointer(source), values, sizeof(values));
    ASSERT_EQ(Sound_CopySoftSoundFloatToPcm(source, pcm16), 0);
    ASSERT_EQ(Sound_CopySoftSoundFloatToPcm(source, pcm8), 0);
    const int16_t* s16 = static_cast<const int16_t*>(GetSoftSoundDataPointer(pcm16));
    const uint8_t* s8 = static_cast<const uint8_t*>(GetSoftSoundDataPointer(pcm8));
    // Scaled by 32768 and clamped: 1.0 would be 32768 and becomes 32767, while 0.25 gives 8192.
    const int expect16[] = {32767, -32768, 32767, 8192, -16384, -32768};
    // Scaled by 128 around 127: 0.25 gives 32 + 127 = 159 and 1.0 gives 255, while -1.0 would be
    // -1 and is clamped to 0.
    const int expect8[] = {255, 0, 255, 159, 63, 0};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(s16[i], expect16[i]) << i;
        EXPECT_EQ(s8[i], expect8[i]) << i;
    }
    // Every channel of every frame comes back.
    ASSERT_EQ(Sound_CopySoftSoundPcmToFloat(pcm16, back), 0);
    // This pointer is read again after the later conversions into the same sound, so it relies on
    // the frame memory staying where it is.
    const float* f = static_cast<const float*>(GetSoftSoundDataPointer(back));
    // The expectation comes from the stored PCM and not from the first floats, since clamping
    // loses the difference: 1.5 comes back as 32767 / 32768.
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(f[i], static_cast<float>(expect16[i]) / 32768.0f) << i;
    ASSERT_EQ(Sound_CopySoftSoundPcmToFloat(pcm8, back), 0);
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(f[i], (static_cast<float>(expect8[i]) - 127.0f) / 128.0f) << i;
    int copy = MakeSoftSoundStereo8Bit22050Hz(3);
    ASSERT_EQ(Sound_CopySoftSoundData(pcm8, copy), 0);
    EXPECT_EQ(DataOf(copy), DataOf(pcm8));
    // Mismatches: lengths, channels, direction, depth of a plain copy.
    int shorter = MakeSoftSoundStereo16Bit22050Hz(2);
    int mono = Sound_MakeSoftSound(1, 32, 22050, 3, 1);
    EXPECT_EQ(Sound_CopySoftSoundFloatToPcm(source, shorter), -1);
    EXPECT_EQ(Sound_CopySoftSoundFloatToPcm(mono, pcm16), -1);
    EXPECT_EQ(Sound_CopySoftSoundFloatToPcm(pcm16, pcm8), -1);
    EXPECT_EQ(Sound_CopySoftSoundPcmToFloat(source, back), -1);
    EXPECT_EQ(Sound_CopySoftSoundData(pcm16, pcm8), -1);
    // 24-bit samples convert too: 0x400000 is a half, 0xC00000 minus a half.
    int deep = Sound_MakeSoftSound(2, 24, 22050, 3, 0);
    uint8_t* d = static_cast<uint8_t*>(GetSoftSoundDataPointer(deep));
    // Three frames of two 3-byte samples make 18 bytes. Byte 2 is the top byte of the first
    // frame's left sample and byte 5 that of its right one.
    memset(d, 0, 18);
    d[2] = 0x40;
    d[5] = 0xC0;
    EXPECT_EQ(Sound_CopySoftSoundPcmToFloat(deep, back), 0);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], -0.5f);
    for (int i = 2; i < 6; i++) EXPECT_FLOAT_EQ(f[i], 0.0f) << i;
    // Three channels convert all three values of every frame, 32-bit PCM too.
    int three = Sound_MakeSoftSound(3, 32, 22050, 2, 0);
    int threeFloat = Sound_MakeSoftSound(3, 32, 22050, 2, 1);
    ASSERT_NE(three, -1);
    ASSERT_NE(threeFloat, -1);
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int.
    // The row covers both ends of the range: the lowest value gives -1.0, and the highest rounds
    // to 1.0 as a float.
    const int32_t wide[6] = {1073741824, -1073741824, 0, 536870912, -2147483647 - 1, 2147483647};
    memcpy(GetSoftSoundDataPointer(three), wide, sizeof(wide));
    ASSERT_EQ(Sound_CopySoftSoundPcmToFloat(three, threeFloat), 0);
    const float* t = static_cast<const float*>(GetSoftSoundDataPointer(threeFloat));
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(t[i], static_cast<float>(wide[i] / 2147483648.0)) << i;
}

// Every depth saved as WAVE and read back from the file and from its image.
TEST_F(SoftSounds, SavesAndLoadsWave)
{
    struct ROW {
        const wchar_t* Name;
        int Channels, Bits, Rate;
    };
    const ROW rows[] = {{L"m8", 1, 8, 22050}, {L"s16", 2, 16, 44100}, {L"s24", 2, 24, 48000}, {L"m32", 1, 32, 8000}};
    // The seed grows with each row, so each depth is saved with its own pattern.
    int seed = 1;
    for (const ROW& row : rows) {
        int handle = Sound_MakeSoftSound(row.Channels, row.Bits, row.Rate, 777, 0);
        ASSERT_NE(handle, -1);
        // With 777 frames the 8-bit mono row has an odd data size, while the 24-bit stereo row
        // takes 777 * 6 = 4662 bytes.
        std::vector<uint8_t> bytes = HarvoTest::PatternBytes(777u * row.Channels * row.Bits / 8, seed++);
        Fill(handle, bytes);
        std::wstring path = Path(row.Name);
        ASSERT_EQ(SaveSoftSoundAsWaveFileW(handle, path.c_str()), 0);
        std::vector<uint8_t> file = HarvoTest::ReadBytes(path);
        // The 46 bytes before the samples are the 12-byte RIFF head, an 8-byte chunk header with
        // the 18-byte format, and the 8-byte header of the data chunk. An odd data size adds no
        // fill byte.
        ASSERT_EQ(file.size(), 46 + bytes.size());
        EXPECT_EQ(memcmp(file.data(), "RIFF", 4), 0);
        // Byte 16 is the low byte of the format chunk's size, enough for a value of 18.
        uint16_t formatSize = file[16];
        EXPECT_EQ(formatSize, 18);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + 46));
        int loads[2] = {CreateSoftSoundFromFileW(path.c_str()), CreateSoftSoundFromMemImage(file.data(), file.size())};
        for (int loaded : loads) {
            ASSERT_NE(loaded, -1);
            // The float flag starts at 1, so the expected 0 must have been written by the call.
            int channels = 0, bits = 0, rate = 0, isFloat = 1;
            ASSERT_EQ(GetSoftSoundFormat(loaded, &channels, &bits, &rate, &isFloat), 0);
            EXPECT_EQ(channels, row.Channels);
            EXPECT_EQ(bits, row.Bits);
            EXPECT_EQ(rate, row.Rate);
            EXPECT_EQ(isFloat, 0);
            EXPECT_EQ(DataOf(loaded), bytes);
        }
    }
    EXPECT_EQ(CreateSoftSoundFromFileW(L"HvSoftTest_none.wav"), -1);
    // The RIFF tag alone, followed by zeros, must not pass for a WAVE image.
    const uint8_t junk[64] = {'R', 'I', 'F', 'F'};
    EXPECT_EQ(CreateSoftSoundFromMemImage(junk, sizeof(junk)), -1);
    int player = CreateSoftSoundPlayerStereo16Bit44100Hz();
    EXPECT_EQ(SaveSoftSoundAsWaveFileW(player, Path(L"player").c_str()), -1);
}

// The header of a soft sound too big for RIFF sizes takes the RF64 form.
TEST_F(SoftSounds, WaveHeaderTurnsRf64PastRiffSizes)
{
    WAVEFORMATEX f{1, 2, 44100, 176400, 4, 16, 0};
    uint8_t header[SOUND_WAVE_HEADER_MAX];
    // 4800000000 bytes are more than 32 bits can count; the ull suffix keeps the product in 64
    // bits.
    uint64_t big = 1200000000ull * 4;
    // The RF64 form adds a 36-byte chunk to the 46 bytes: an 8-byte chunk header and 28 bytes of
    // sizes.
    ASSERT_EQ(Sound_WriteWaveHeader(header, &f, SOUND_WAVE_FORMAT_BYTES, big), 82u);
    uint64_t riff = 0, data = 0, samples = 0;
    // The 64-bit sizes start at byte 20, after the 12-byte head and the chunk's own header. They
    // are copied out because that offset is not a multiple of 8.
    memcpy(&riff, header + 20, 8);
    memcpy(&data, header + 28, 8);
    memcpy(&samples, header + 36, 8);
    EXPECT_EQ(memcmp(header, "RF64", 4), 0);
    // The RIFF size leaves out the first 8 bytes of the file: 82 - 8 = 74 on top of the data.
    EXPECT_EQ(riff, big + 74);
    EXPECT_EQ(data, big);
    EXPECT_EQ(samples, 1200000000ull);
    // The largest data size at which header and data together still fit 32 bits, 4294967249 bytes.
    // One byte more switches the form, although the RIFF field itself, which leaves out 8 bytes,
    // would still fit.
    uint64_t limit = 0xFFFFFFFFull - 46;
    EXPECT_EQ(Sound_WriteWaveHeader(header, &f, SOUND_WAVE_FORMAT_BYTES, limit), 46u);
    EXPECT_EQ(Sound_WriteWaveHeader(header, &f, SOUND_WAVE_FORMAT_BYTES, limit + 1), 82u);
}

// A WAVE image of an odd data size: the RIFF layout field by field, no fill
// byte after the data, and the converter reads the same samples back.
TEST_F(SoftSounds, WaveImageOfAnOddSizeHasNoFillByteAndReadsBack)
{
    WAVEFORMATEX f{1, 1, 22050, 22050, 1, 8, 0};
    const uint8_t samples[5] = {0, 64, 127, 200, 255};
    void* image = nullptr;
    size_t size = 0;
    // The image belongs to the caller, who returns it with Memory_Free at the end.
    ASSERT_EQ(Sound_MakeWaveImage(&image, &size, &f, SOUND_WAVE_FORMAT_BYTES, samples, sizeof(samples)), 0);
    const uint8_t* p = static_cast<const uint8_t*>(image);
    // 28 bytes are the 12-byte RIFF head and two 8-byte chunk headers. With the format and five
    // samples the image has 51 bytes, and its RIFF size is 43.
    ASSERT_EQ(size, 28u + 18u + 5u);
    // Reads by copying, since offsets such as 42 are not aligned for a 32-bit value.
    auto at32 = [p](size_t offset) {
        uint32_t v;
        memcpy(&v, p + offset, 4);
        return v;
    };
    EXPECT_EQ(memcmp(p, "RIFF", 4), 0);
    EXPECT_EQ(at32(4), size - 8);
    EXPECT_EQ(memcmp(p + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(at32(16), 18u);
    EXPECT_EQ(memcmp(p + 20, &f, 18), 0);
    EXPECT_EQ(memcmp(p + 38, "data", 4), 0);
    EXPECT_EQ(at32(42), 5u);
    EXPECT_EQ(memcmp(p + 46, samples, 5), 0);
    int loaded = CreateSoftSoundFromMemImage(image, size);
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(DataOf(loaded), std::vector<uint8_t>(samples, samples + 5));
    int rate = 0;
    GetSoftSoundFormat(loaded, nullptr, nullptr, &rate, nullptr);
    EXPECT_EQ(rate, 22050);
    DeleteSoftSoundHandle(loaded);
    Memory_Free(image);
}

TEST_F(SoftSounds, SpectrumOfASinePeaksAtItsBin)
{
    // Exactly 37 periods fit into the 1024 frames, so the transform sees whole waves and the
    // energy stays in one bin. A fraction of a period would spread it over the neighbours and
    // break the near-zero checks.
    const int n = 1024, bin = 37;
    const double amplitude = 0.5;
    int handle = MakeSoftSoundStereo16Bit44100Hz(4096);
    int16_t* p = static_cast<int16_t*>(GetSoftSoundDataPointer(handle));
    for (int i = 0; i < 4096; i++) {
        double phase = 2.0 * 3.14159265358979 * bin * i / n;
        // The left channel holds a sine and the right a cosine of the same frequency, which lets
        // the complex results tell the two channels apart.
        p[i * 2] = static_cast<int16_t>(std::lround(amplitude * 32768.0 * std::sin(phase)));
        p[i * 2 + 1] = static_cast<int16_t>(std::lround(amplitude * 32768.0 * std::cos(phase)));
    }
    std::vector<float> m(n / 2), re(n / 2), im(n / 2);
    ASSERT_EQ(GetSoftSoundSpectrum(handle, 0, 0, n, m.data(), n / 2), 0);
    for (int k = 0; k < n / 2; k++) EXPECT_NEAR(m[k], k == bin ? amplitude : 0.0, 2e-3) << k;
    // A sine has an imaginary peak of -A, a cosine a real one of +A.
    ASSERT_EQ(GetSoftSoundSpectrumComplex(handle, 0, 0, n, re.data(), im.data(), n / 2), 0);
    EXPECT_NEAR(re[bin], 0.0, 2e-3);
    EXPECT_NEAR(im[bin], -amplitude, 2e-3);
    ASSERT_EQ(GetSoftSoundSpectrumComplex(handle, 1, 0, n, re.data(), im.data(), n / 2), 0);
    EXPECT_NEAR(re[bin], amplitude, 2e-3);
    EXPECT_NEAR(im[bin], 0.0, 2e-3);
    // Both channels mixed: each at half weight.
    ASSERT_EQ(GetSoftSoundSpectrum(handle, -1, 0, n, m.data(), n / 2), 0);
    // Half of each channel leaves two parts of 0.25, one imaginary and one real. At right angles
    // they add up to 0.25 * sqrt(2), about 0.354, and not to 0.5.
    EXPECT_NEAR(m[bin], amplitude / std::sqrt(2.0), 2e-3);
    // A quarter as many values averages pairs of bins.
    std::vector<float> full(n / 2), pairs(n / 4);
    ASSERT_EQ(GetSoftSoundSpectrum(handle, 0, 0, n, full.data(), n / 2), 0);
    ASSERT_EQ(GetSoftSoundSpectrum(handle, 0, 0, n, pairs.data(), n / 4), 0);
    // Value 18 covers bins 36 and 37, so the peak of 0.5 appears there as about 0.25.
    for (int k = 0; k < n / 4; k++) EXPECT_NEAR(pairs[k], (full[2 * k] + full[2 * k + 1]) / 2, 1e-6) << k;
    // Near the end the transform shrinks to what is left; 10 frames are too few.
    std::vector<float> small(32), direct(32);
    // With 100 frames left the 1024-frame transform falls back to 64, the largest power of two
    // that fits, and gives 32 values. The next call asks for 64 directly and must match it
    // exactly.
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 0, 4096 - 100, n, small.data(), 32), 0);
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 0, 4096 - 100, 64, direct.data(), 32), 0);
    EXPECT_EQ(small, direct);
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 0, 4096 - 10, n, small.data(), 32), -1);
    // A length of 1000 is not a power of two, and a stereo sound has no channel 2.
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 0, 0, 1000, m.data(), n / 2), -1);
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 2, 0, n, m.data(), n / 2), -1);
    // A mono sound has no channel 1 to read.
    int mono = MakeSoftSoundMono16Bit44100Hz(4096);
    ASSERT_NE(mono, -1);
    EXPECT_EQ(GetSoftSoundSpectrum(mono, 1, 0, n, m.data(), n / 2), -1);
    EXPECT_EQ(GetSoftSoundSpectrum(mono, -1, 0, n, m.data(), n / 2), 0);
    // A first frame past the end is refused before the outputs are cleared.
    std::fill(m.begin(), m.end(), 7.0f);
    EXPECT_EQ(GetSoftSoundSpectrum(handle, 0, 4096, n, m.data(), n / 2), -1);
    EXPECT_EQ(m, std::vector<float>(n / 2, 7.0f));
}

// The frames land in a normal handle's buffers, loaded at once, also with
// the streaming data type 3 and the asynchronous switch set, so the handle can
// be duplicated.
TEST_F(SoftSounds, SoundHandleFromASoftSoundPlaysItsFrames)
{
    int soft = MakeSoftSoundStereo16Bit44100Hz(1500);
    // 1500 frames of 4 bytes fill the sound completely.
    std::vector<uint8_t> bytes = HarvoTest::PatternBytes(6000, 9);
    Fill(soft, bytes);
    const struct {
        int DataType, Async;
    } rows[] = {{0, 0}, {3, 0}, {3, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "data type " << row.DataType << ", asynchronous " << row.Async);
        ASSERT_EQ(SetSoundCreateDataType(row.DataType), 0);
        System_SetAsyncLoadFlag(row.Async);
        int handle = CreateSoundHandleFromSoftSound(soft, 2);
        // Both settings go back before the handle is checked, so a failed creation cannot carry
        // them into later tests.
        System_SetAsyncLoadFlag(0);
        ASSERT_EQ(SetSoundCreateDataType(0), 0);
        ASSERT_NE(handle, -1);
        // Checked before any call that might wait for the load, and it must hold even in the row
        // made with the asynchronous switch on.
        EXPECT_EQ(Handle_IsValid(handle)->PendingLoads, 0) << "loaded before the call returned";
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Kind, SOUND_KIND_NORMAL);
        EXPECT_EQ(r->BufferCount, 2);
        EXPECT_EQ(GetSoundHandleTotalSamples(handle), 1500);
        const uint8_t* frames = static_cast<const uint8_t*>(r->Buffers[0].WaveData->Data);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frames));
        int copy = DuplicateSoundHandle(handle, 1);
        EXPECT_NE(copy, -1);
        DeleteSoundHandle(copy, 0);
        DeleteSoundHandle(handle, 0);
    }
    // The samples load as a memory image does: more than 10 buffers are refused, fewer than 1 make one.
    EXPECT_EQ(CreateSoundHandleFromSoftSound(soft, 11), -1);
    int one = CreateSoundHandleFromSoftSound(soft, 0);
    ASSERT_NE(one, -1);
    EXPECT_EQ(Sound_GetHandleRecord(one, 0)->BufferCount, 1);
    DeleteSoundHandle(one, 0);
    int player = CreateSoftSoundPlayerStereo16Bit44100Hz();
    EXPECT_EQ(CreateSoundHandleFromSoftSound(player, 1), -1);
}

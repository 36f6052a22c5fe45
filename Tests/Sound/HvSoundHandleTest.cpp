// Sound handles: loading WAVE images and files the tests write, duplicates,
// deletion and asynchronous loads, bad files, and playing, looping,
// restarting and stopping as heard through a capture the tests read back.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using HarvoTest::MakeWaveImage;
using HarvoTest::WAVE_LAYOUT;

namespace {

// Copies the decoded frames of one buffer out of the handle's record. A handle without a record,
// or a buffer without data, gives an empty vector, so a comparison with real samples fails instead
// of reading through a null pointer.
std::vector<uint8_t> Frames(int handle, int buffer = 0)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr || r->Buffers[buffer].WaveData == nullptr) return {};
    const SOUND_BUFFER_RECORD& b = r->Buffers[buffer];
    const uint8_t* data = static_cast<const uint8_t*>(b.WaveData->Data);
    // SampleCount counts frames, so it is multiplied by the block alignment to get bytes: 1500
    // frames of 16-bit stereo make 6000 bytes.
    return std::vector<uint8_t>(data, data + static_cast<size_t>(b.SampleCount) * b.Format.nBlockAlign);
}

// Fixture of the handle tests. Paths made through File are kept in Files and removed in TearDown,
// which also runs when an ASSERT has ended the test body early.
class SoundHandles : public HarvoTest::CaptureLibrary {
protected:
    void TearDown() override
    {
        // A test that fails between switching asynchronous loading on and off would otherwise
        // leave it on beyond its own end.
        System_SetAsyncLoadFlag(0);
        for (const std::wstring& path : Files) HarvoTest::RemoveFile(path);
        CaptureLibrary::TearDown();
    }
    std::wstring File(const wchar_t* name, const std::vector<uint8_t>& bytes)
    {
        std::wstring path = std::wstring(L"HvSoundTest_") + name + L".wav";
        HarvoTest::WriteBytes(path, bytes);
        Files.push_back(path);
        return path;
    }
    std::vector<std::wstring> Files;
};

struct LOAD_ROW {
    const char* Name;
    WAVE_LAYOUT Layout;
    int Frames;
};

} // namespace

// Every layout from a memory image and from a file: the buffers hold the
// frames as decoded, in the decoded format, shared by all of a handle's buffers.
TEST_F(SoundHandles, LoadsFromImagesAndFilesKeepTheFrames)
{
    // The Layout values are tag, channels, rate and bits, then one flag for the RF64 form and one
    // for the extensible format. Tag 3 marks float samples.
    const LOAD_ROW rows[] = {
        {"8-bit mono 22050", {1, 1, 22050, 8, 0, 0}, 3001},
        {"16-bit stereo", {1, 2, 44100, 16, 0, 0}, 5000},
        {"24-bit stereo 48000", {1, 2, 48000, 24, 0, 0}, 1200},
        {"RF64 16-bit mono", {1, 1, 44100, 16, 1, 0}, 4000},
        {"extensible 16-bit stereo", {1, 2, 32000, 16, 0, 1}, 999},
        {"float stereo", {3, 2, 44100, 32, 0, 0}, 800},
    };
    int index = 0;
    for (const LOAD_ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        // Bytes in one frame: 24-bit stereo gives 2 * 24 / 8 = 6, so that row's 1200 frames take
        // 7200 bytes.
        size_t align = row.Layout.Channels * row.Layout.Bits / 8;
        // The second argument changes with the row, so data left over from another row would not
        // pass for this one.
        std::vector<uint8_t> data = HarvoTest::PatternBytes(static_cast<size_t>(row.Frames) * align, 17 + index);
        std::vector<uint8_t> expect = data;
        if (row.Layout.Tag == 3) {
            // Floats within -1..1 become 16-bit samples.
            std::vector<float> floats(data.size() / 4);
            // The remainder is 0 to 199, which gives floats from -1.0 to 0.99. A byte of 150
            // becomes 0.5 and is expected back as the sample 16384.
            for (size_t i = 0; i < floats.size(); i++) floats[i] = static_cast<float>(data[i] % 200) / 100.0f - 1.0f;
            data = HarvoTest::FloatBytes(floats);
            expect.assign(floats.size() * 2, 0);
            for (size_t i = 0; i < floats.size(); i++) {
                // The product is cut toward zero, not rounded: 0.99 * 32768 = 32440.32 gives
                // 32440. The lower end needs no limit, since -1.0 gives exactly -32768.
                int16_t v = static_cast<int16_t>(static_cast<int>(floats[i] * 32768.0f) > 32767
                                                     ? 32767
                                                     : static_cast<int>(floats[i] * 32768.0f));
                memcpy(expect.data() + i * 2, &v, 2);
            }
        }
        std::vector<uint8_t> image = MakeWaveImage(row.Layout, data);
        wchar_t name[16];
        // The index moves on here, after the pattern above has used it, so the first row writes
        // load0 and Files[i] belongs to row i.
        swprintf(name, 16, L"load%d", index++);
        std::wstring path = File(name, image);
        int fromImage = CreateSoundHandleFromMemImage(image.data(), image.size(), 3);
        int fromFile = CreateSoundHandleFromFileW(path.c_str(), 3);
        for (int handle : {fromImage, fromFile}) {
            ASSERT_NE(handle, -1);
            SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->BufferCount, 3);
            EXPECT_EQ(r->Format.nChannels, row.Layout.Channels);
            EXPECT_EQ(r->Format.nSamplesPerSec, row.Layout.Rate);
            // Float input is stored as 16-bit samples; the other rows keep their own bit depth.
            EXPECT_EQ(r->Format.wBitsPerSample, row.Layout.Tag == 3 ? 16 : row.Layout.Bits);
            EXPECT_EQ(Frames(handle), expect);
            // The pointers themselves are compared: three buffers hold one block of samples, not
            // three equal copies.
            EXPECT_EQ(r->Buffers[1].WaveData, r->Buffers[0].WaveData);
            EXPECT_EQ(r->Buffers[2].WaveData, r->Buffers[0].WaveData);
            EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
        }
    }
    // The narrow-path forms reach the same file.
    std::string narrow(Files[1].begin(), Files[1].end());
    int handle = CreateSoundHandleFromFile(narrow.c_str(), 1);
    EXPECT_NE(handle, -1);
    // Four characters less drops ".wav" from the name. The string behind the pointer is still
    // whole, so this fails only if the given length is respected.
    EXPECT_EQ(CreateSoundHandleFromFileLen(narrow.c_str(), narrow.size() - 4, 1), -1) << "a name cut short";
    DeleteSoundHandle(handle, 0);
}

TEST_F(SoundHandles, RawPcmDuplicatesAndBufferCounts)
{
    std::vector<uint8_t> pcm = HarvoTest::PatternBytes(4 * 1500, 3);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    int source = CreateSoundHandleFromPcm(pcm.data(), pcm.size(), &format, sizeof(format));
    ASSERT_NE(source, -1);
    EXPECT_EQ(Frames(source), pcm);
    // The buffer count is held within 1 to 10: 0 and -5 give one buffer, 11 gives ten, and the
    // values between are taken as asked.
    for (int asked : {0, -5, 1, 4, 10, 11}) {
        int copy = DuplicateSoundHandle(source, asked);
        ASSERT_NE(copy, -1) << asked;
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(copy, 0);
        EXPECT_EQ(r->BufferCount, asked < 1 ? 1 : asked > 10 ? 10 : asked) << asked;
        EXPECT_EQ(Frames(copy), pcm) << asked;
        EXPECT_EQ(DeleteSoundHandle(copy, 0), 0);
    }
    // A duplicate outlives its source and still plays.
    int copy = DuplicateSoundHandle(source, 1);
    EXPECT_EQ(DeleteSoundHandle(source, 0), 0);
    // A deleted handle answers -1, which is different from the 0 of a handle that exists but is
    // not playing.
    EXPECT_EQ(IsSoundHandlePlaying(source), -1);
    EXPECT_EQ(PlaySoundHandle(copy, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(copy), 1);
    EXPECT_EQ(Frames(copy), pcm);
    EXPECT_EQ(DeleteSoundHandle(copy, 0), 0);
    EXPECT_EQ(DuplicateSoundHandle(copy, 1), -1);

    // Formats the buffers cannot play are refused.
    const WAVEFORMATEX refused[] = {
        {WAVE_FORMAT_PCM, 0, 44100, 0, 4, 16, 0},
        {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 0, 16, 0},
        {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 3, 16, 0},
        {WAVE_FORMAT_PCM, 2, 0, 0, 4, 16, 0},
        {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 12, 0},
        {0x55, 2, 44100, 44100 * 4, 4, 16, 0},
    };
    // Taken while no handle of this test is left, so the comparison at the end shows that the
    // refused calls kept no memory.
    int blocks = Memory_GetAllocCount();
    // In order: no channels, no block alignment, an alignment of 3 where two 16-bit channels need
    // 4, no rate, 12 bits per sample, and a tag other than PCM.
    for (const WAVEFORMATEX& f : refused) {
        EXPECT_EQ(CreateSoundHandleFromPcm(pcm.data(), pcm.size(), &f, sizeof(f)), -1)
            << f.wFormatTag << " " << f.nChannels << " " << f.nBlockAlign << " " << f.wBitsPerSample;
    }
    // Two bytes are half of the 4-byte frame.
    EXPECT_EQ(CreateSoundHandleFromPcm(pcm.data(), 2, &format, sizeof(format)), -1) << "less than a frame";
    EXPECT_EQ(CreateSoundHandleFromPcm(pcm.data(), pcm.size(), &format, 10), -1) << "a format cut short";
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST_F(SoundHandles, BadFilesGiveMinusOneAndLeaveNothing)
{
    std::vector<uint8_t> good = HarvoTest::Stereo16Wave(std::vector<int16_t>(400, 5));
    std::vector<uint8_t> shortFmt = good;
    // The format chunk's size is at byte 16 and its bit depth at bytes 34 and 35. Giving the size
    // as 14 and removing those two bytes leaves a chunk that ends after the block alignment, with
    // the next chunk following directly.
    shortFmt[16] = 14;
    shortFmt.erase(shortFmt.begin() + 34, shortFmt.begin() + 36);
    std::vector<uint8_t> noChannels = good;
    // Bytes 22 and 23 hold the channel count, and byte 20 below is the low byte of the format tag.
    noChannels[22] = noChannels[23] = 0;
    std::vector<uint8_t> unknown = good;
    unknown[20] = 0x55;
    // The first image is cut in the middle of the format chunk. The empty one may hand over a null
    // pointer with size 0, and the last ends inside the "RIFF" mark.
    const std::vector<uint8_t> bad[] = {
        std::vector<uint8_t>(good.begin(), good.begin() + 30), shortFmt, noChannels, unknown, {}, {'R', 'I'}};
    // The file is registered once and rewritten for each image, so one removal in TearDown clears
    // it.
    std::wstring path = File(L"bad", bad[0]);
    int blocks = Memory_GetAllocCount();
    for (const std::vector<uint8_t>& image : bad) {
        EXPECT_EQ(CreateSoundHandleFromMemImage(image.data(), image.size(), 1), -1) << image.size();
        HarvoTest::WriteBytes(path, image);
        EXPECT_EQ(CreateSoundHandleFromFileW(path.c_str(), 1), -1) << image.size();
    }
    EXPECT_EQ(CreateSoundHandleFromFileW(L"HvSoundTest_missing.wav", 1), -1);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SOUND].Count, 0);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST_F(SoundHandles, AsynchronousLoadsFinishOrGo)
{
    std::vector<uint8_t> data = HarvoTest::PatternBytes(4 * 3000, 8);
    std::vector<uint8_t> image = MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, data);
    std::wstring path = File(L"async", image);
    std::vector<uint8_t> bad = image;
    // With no channels the load must fail, but in asynchronous mode that comes out only after the
    // handle has been given out.
    bad[22] = bad[23] = 0;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    System_SetAsyncLoadFlag(1);
    int fromImage = CreateSoundHandleFromMemImage(image.data(), image.size(), 2);
    int fromFile = CreateSoundHandleFromFileW(path.c_str(), 2);
    int fromPcm = CreateSoundHandleFromPcm(data.data(), data.size(), &format, sizeof(format));
    int failing = CreateSoundHandleFromMemImage(bad.data(), bad.size(), 1);
    // Switched off as soon as the four loads are requested; they still finish asynchronously. The
    // vectors passed in stay alive and unchanged until the end of the test, so the result does not
    // depend on whether the library copies them.
    System_SetAsyncLoadFlag(0);
    for (int handle : {fromImage, fromFile, fromPcm, failing}) ASSERT_NE(handle, -1);
    // Playing waits for the load.
    EXPECT_EQ(PlaySoundHandle(fromFile, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(IsSoundHandlePlaying(fromFile), 1);
    // The file's handle is left out, because playing it has already waited for its load.
    for (int handle : {fromImage, fromPcm, failing}) WaitHandleAsyncLoad(handle);
    EXPECT_EQ(Frames(fromImage), data);
    EXPECT_EQ(Frames(fromFile), data);
    EXPECT_EQ(Frames(fromPcm), data);
    // A failed load takes its handle away: the number given out earlier no longer has a record,
    // and playing it is refused.
    EXPECT_EQ(Sound_GetHandleRecord(failing, 0), nullptr);
    EXPECT_EQ(PlaySoundHandle(failing, SOUND_PLAY_BACKGROUND, 1), -1);
    EXPECT_EQ(DeleteAllSoundHandles(), 0);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SOUND].Count, 0);
}

namespace {

// The test's own account of what the capture hears: sounds with a position,
// advanced pass by pass.
struct HEARD {
    // Samples in the 16-bit range, kept as int so that differences and sums in Pass cannot
    // overflow. A mono sound has the same list on both sides.
    std::vector<int> Left, Right;
    // Either 44100 or 22050: Pass treats every rate other than 44100 as half the output rate.
    int Rate;
    int Loop;
    float Gain;
    // Counted in frames of the source, so at 22050 Hz it moves by half the frames of a pass.
    int Position = 0;
    bool Playing = false;
};

int At(const HEARD& s, int frame, int side)
{
    return side == 0 ? s.Left[frame] : s.Right[frame];
}

// Appends one pass of interleaved stereo to out, adds each playing sound to it and moves the
// sounds on. It must be called with the same frame counts as ProcessSoundCapture, since the halved
// step and the odd start depend on where one pass ends and the next begins.
void Pass(std::vector<HEARD*> sounds, int frames, std::vector<int16_t>* out)
{
    size_t base = out->size();
    // The new part starts as silence, which the sounds are then added to; with nothing playing the
    // pass stays silent but still takes its length.
    out->resize(base + 2 * static_cast<size_t>(frames), 0);
    for (HEARD* s : sounds) {
        if (!s->Playing) continue;
        int length = static_cast<int>(s->Left.size());
        // At 22050 Hz each source frame is heard, then its midpoint with the
        // next; an odd position starts with the midpoint.
        int odd = s->Position & 1;
        // At 22050 Hz, position 4 gives frame 4, the midpoint of 4 and 5, then frame 5. Position 5
        // gives the midpoint of 5 and 6, frame 6, then the midpoint of 6 and 7.
        for (int i = 0; i < frames; i++) {
            int frame, next = -1;
            if (s->Rate == 44100) {
                frame = s->Position + i;
            } else if (!odd) {
                frame = s->Position + i / 2;
                if (i % 2) next = frame + 1;
            } else {
                frame = s->Position + (i + 1) / 2;
                if (i % 2 == 0) next = frame + 1;
            }
            // In a loop the last frame is blended with the first: with 701 frames, next 701
            // becomes 0. A next of -1 means no blending and has to stay -1.
            if (s->Loop) frame %= length, next = next >= 0 ? next % length : -1;
            // A sound that does not loop ends here, and the midpoint after its last frame is
            // dropped for want of a following frame.
            if (frame >= length || next >= length) break;
            // The sum is stored in 16 bits without a limit, so the test sounds must stay small
            // enough together. Two sounds of at most 6000 at about half volume and a loop of at
            // most 11437 do.
            for (int side = 0; side < 2; side++) {
                int v = At(*s, frame, side);
                // The division cuts toward zero: from 10 to 7 the midpoint is 10 + (-3) / 2 = 9,
                // where a shift would give 8. The volume is applied after the blending, again cut
                // toward zero.
                if (next >= 0) v = v + (At(*s, next, side) - v) / 2;
                if (s->Gain != 1.0f) v = static_cast<int>(static_cast<float>(v) * s->Gain);
                (*out)[base + 2 * i + side] = static_cast<int16_t>((*out)[base + 2 * i + side] + v);
            }
        }
        // An odd pass loses its half frame: 999 frames move a 22050 Hz sound by 499.
        int step = s->Rate == 44100 ? frames : frames / 2;
        s->Position += step;
        if (s->Position >= length) {
            if (s->Loop) s->Position %= length;
            else s->Playing = false;
        }
    }
}

} // namespace

// A two-buffer sound played twice overlapping, a looping 8-bit 22050 Hz sound
// stopped and resumed, as the capture file records them.
TEST(SoundCapture, PlayLoopRestartAndStopAsCaptured)
{
    const std::wstring path = L"HvSoundTest_capture.wav";
    // Counted before the library starts and compared after it has ended, so the check covers the
    // library's own blocks as well as the sounds and the capture.
    int blocks = Memory_GetAllocCount();
    ASSERT_EQ(SetSoundCaptureMixing(1), 0);
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);

    HEARD first, second, loop;
    std::vector<int16_t> pcm;
    for (int i = 0; i < 3000; i++) {
        first.Left.push_back((i * 37) % 12000 - 6000);
        first.Right.push_back((i * 91) % 10000 - 5000);
        pcm.push_back(static_cast<int16_t>(first.Left.back()));
        pcm.push_back(static_cast<int16_t>(first.Right.back()));
    }
    first.Rate = 44100;
    first.Loop = 0;
    // Copied while the position is 0 and nothing plays, so the second buffer's account starts at
    // the top whenever it is switched on.
    second = first;
    std::vector<uint8_t> eight;
    // The length is odd, so the loop's passes start at odd positions as well as even ones: 0, 500,
    // 299, 98, 598, 397.
    for (int i = 0; i < 701; i++) {
        eight.push_back(static_cast<uint8_t>(128 + (i * 5) % 90 - 45));
        // Widens 8 bits to the full 16-bit range, a factor of 257: 0 becomes -32768, 128 becomes
        // 128 and 255 becomes 32767.
        loop.Left.push_back(eight.back() * 65535 / 255 - 32768);
    }
    loop.Right = loop.Left;
    loop.Rate = 22050;
    loop.Loop = 1;
    loop.Gain = 1.0f;

    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(pcm);
    std::vector<uint8_t> waveEight = MakeWaveImage(WAVE_LAYOUT{1, 1, 22050, 8, 0, 0}, eight);
    int twice = CreateSoundHandleFromMemImage(wave.data(), wave.size(), 2);
    int looped = CreateSoundHandleFromMemImage(waveEight.data(), waveEight.size(), 1);
    ASSERT_NE(twice, -1);
    ASSERT_NE(looped, -1);
    ASSERT_EQ(SetSoundHandleVolumeLevel(9400, twice), 0);
    // The model uses the library's own factor, so rounding cannot make the samples differ. The
    // next line checks that factor by itself: 0.501187 is 10 to the power of -6/20.
    first.Gain = second.Gain = Sound_GetHandleRecord(twice, 0)->Buffers[0].VolumeFactor;
    EXPECT_NEAR(first.Gain, 0.501187f, 1e-5f);
    ASSERT_EQ(BeginSoundCapture(path.c_str()), 0);
    EXPECT_EQ(BeginSoundCapture(path.c_str()), -1) << "one capture at a time";

    std::vector<int16_t> expect;
    std::vector<HEARD*> all = {&first, &second, &loop};
    ASSERT_EQ(PlaySoundHandle(twice, SOUND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(PlaySoundHandle(looped, SOUND_PLAY_LOOP, 1), 0);
    first.Playing = loop.Playing = true;
    for (int n : {1000, 1000}) {
        ASSERT_EQ(ProcessSoundCapture(n), 0);
        Pass(all, n, &expect);
    }
    // The second buffer starts from the top while the first plays on.
    ASSERT_EQ(PlaySoundHandle(twice, SOUND_PLAY_BACKGROUND, 1), 0);
    // The first sound stands at 2000 of its 3000 frames here, so the two overlap for 1000 frames.
    second.Playing = true;
    // The first sound ends with the first of these passes and the second exactly with the third,
    // which leaves the loop alone in the last 600 frames.
    for (int n : {1000, 1000, 1000, 600}) {
        ASSERT_EQ(ProcessSoundCapture(n), 0);
        Pass(all, n, &expect);
    }
    EXPECT_EQ(IsSoundHandlePlaying(twice), 0);
    EXPECT_EQ(IsSoundHandlePlaying(looped), 1);
    ASSERT_EQ(StopSoundHandle(looped, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(looped), 0);
    loop.Playing = false;
    // Nothing plays in this pass, yet it must appear in the file as 400 silent frames.
    ASSERT_EQ(ProcessSoundCapture(400), 0);
    Pass(all, 400, &expect);
    // Resumed where it stopped.
    ASSERT_EQ(PlaySoundHandle(looped, SOUND_PLAY_LOOP, 0), 0);
    // The position is left alone, matching the restart argument 0. The loop stopped at 697, an odd
    // position, so it resumes with the midpoint of frames 697 and 698.
    loop.Playing = true;
    ASSERT_EQ(ProcessSoundCapture(2000), 0);
    Pass(all, 2000, &expect);

    // The capture is still running: ending the library must also complete the file that is read
    // below.
    EXPECT_EQ(EndLibrary(), 0);
    ASSERT_EQ(SetSoundCaptureMixing(0), 0);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    HarvoTest::WAVE_CONTENT heard;
    ASSERT_TRUE(HarvoTest::ReadWave16(HarvoTest::ReadBytes(path), &heard));
    HarvoTest::RemoveFile(path);
    EXPECT_EQ(heard.Channels, 2);
    EXPECT_EQ(heard.Rate, 44100u);
    // The passes add up to 8000 frames, so 16000 samples. The lengths must match before the loop
    // below indexes both lists.
    ASSERT_EQ(heard.Samples.size(), expect.size());
    for (size_t i = 0; i < expect.size(); i++) ASSERT_EQ(heard.Samples[i], expect[i]) << "sample " << i;
}

// Handles started together stay out of the focus pause; one started alone is paused and resumed.
TEST_F(SoundHandles, HandlesStartedTogetherPlayThroughTheFocusPause)
{
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(std::vector<int16_t>(2 * 3000, 500));
    int together[2] = {CreateSoundHandleFromMemImage(wave.data(), wave.size(), 1),
                       CreateSoundHandleFromMemImage(wave.data(), wave.size(), 1)};
    int alone = CreateSoundHandleFromMemImage(wave.data(), wave.size(), 1);
    ASSERT_NE(together[0], -1);
    ASSERT_NE(together[1], -1);
    ASSERT_NE(alone, -1);
    ASSERT_EQ(PlaySoundHandles(together, 2, SOUND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(PlaySoundHandle(alone, SOUND_PLAY_LOOP, 1), 0);
    // A paused handle still counts as playing: its buffer tells whether it runs.
    auto runs = [](int handle) { return SoundBuffer_IsPlaying(&Sound_GetHandleRecord(handle, 0)->Buffers[0]); };
    // 1 starts the focus pause and 0, further down, ends it.
    ASSERT_EQ(Sound_SuspendSoundHandles(1), 0);
    EXPECT_EQ(runs(together[0]), 1);
    EXPECT_EQ(runs(together[1]), 1);
    EXPECT_EQ(runs(alone), 0);
    // Longer than the 3000 frames of the sound, so a buffer that had lost its loop would have
    // stopped by now.
    ASSERT_EQ(ProcessSoundCapture(4000), 0);
    EXPECT_EQ(runs(together[0]), 1) << "it loops on";
    ASSERT_EQ(Sound_SuspendSoundHandles(0), 0);
    EXPECT_EQ(runs(alone), 1);
    EXPECT_EQ(DeleteAllSoundHandles(), 0);
}

// Handles started together are all started, also one that still plays: with
// restart 0 it goes on, looping only when the new play type loops.
TEST_F(SoundHandles, HandlesStartedTogetherTakeTheNewPlayType)
{
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(std::vector<int16_t>(2 * 3000, 500));
    int h = CreateSoundHandleFromMemImage(wave.data(), wave.size(), 1);
    ASSERT_NE(h, -1);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    // Refers to the handle's own record, so it shows the change made by the second play. It must
    // not be used once the handle is deleted.
    SOUND_BUFFER_RECORD& b = Sound_GetHandleRecord(h, 0)->Buffers[0];
    ASSERT_EQ(b.Loop, 1);
    ASSERT_EQ(PlaySoundHandles(&h, 1, SOUND_PLAY_BACKGROUND, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    EXPECT_EQ(b.Loop, 0) << "the current pass is its last";
    EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
}

// The sound file: one library-owned handle that a new play replaces.
TEST_F(SoundHandles, FileSoundPlaysStopsAndIsReplaced)
{
    std::wstring path = File(L"filesound", HarvoTest::Stereo16Wave(std::vector<int16_t>(2 * 1000, 300)));
    EXPECT_EQ(IsFileSoundPlaying(), 0);
    ASSERT_EQ(PlayFileSoundW(path.c_str(), SOUND_PLAY_BACKGROUND), 0);
    // Kept before the second play replaces it. The check below also needs the new handle to have a
    // different number, or the old one would answer as playing.
    int handle = SoundState.SoundFileHandle;
    EXPECT_EQ(IsFileSoundPlaying(), 1);
    ASSERT_EQ(PlayFileSoundW(path.c_str(), SOUND_PLAY_LOOP), 0);
    EXPECT_EQ(IsSoundHandlePlaying(handle), -1) << "the old handle is gone";
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SOUND].Count, 1);
    // Five times the sound's 1000 frames, so it still plays only if it loops.
    ASSERT_EQ(ProcessSoundCapture(5000), 0);
    EXPECT_EQ(IsFileSoundPlaying(), 1) << "it loops";
    EXPECT_EQ(StopFileSound(), 0);
    EXPECT_EQ(IsFileSoundPlaying(), 0);
    EXPECT_EQ(PlayFileSoundW(L"HvSoundTest_missing.wav", SOUND_PLAY_BACKGROUND), -1);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SOUND].Count, 0);
}

// Without an output the sound-file functions refuse, also while no sound file was played.
TEST(SoundFile, FunctionsRefuseWithoutAnOutput)
{
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
    // The library is started and ended first, so the calls below meet the state after a shut-down.
    EndLibrary();
    ASSERT_EQ(Sound_Platform_IsOutputReady(), 0);
    // The functions take different parameters, so each is wrapped in a lambda without captures,
    // which converts to the one pointer type of the table.
    const struct {
        const char* Name;
        int (*Call)();
    } rows[] = {
        {"StopFileSound", [] { return StopFileSound(); }},
        {"StopSoundFromFile", [] { return StopSoundFromFile(); }},
        {"IsFileSoundPlaying", [] { return IsFileSoundPlaying(); }},
        {"IsSoundFromFilePlaying", [] { return IsSoundFromFilePlaying(); }},
        {"SetFileSoundVolume", [] { return SetFileSoundVolume(5000); }},
        {"SetSoundFromFileVolume", [] { return SetSoundFromFileVolume(5000); }},
        {"PlayFileSoundW", [] { return PlayFileSoundW(L"HvSoundTest_missing.wav", SOUND_PLAY_BACKGROUND); }},
    };
    for (const auto& row : rows) EXPECT_EQ(row.Call(), -1) << row.Name;
}

// Passes move the buffers also without a capture: 22050 Hz ones by half the
// pass, loops wrapped within their length; a capture near the 4 GB limit of
// the WAVE sizes keeps only the frames that fit.
TEST_F(SoundHandles, CapturePassesMoveBuffersAndStopAtTheSizeLimit)
{
    std::vector<uint8_t> slow = MakeWaveImage(WAVE_LAYOUT{1, 1, 22050, 16, 0, 0}, HarvoTest::PatternBytes(2 * 1000, 4));
    std::vector<uint8_t> fast = MakeWaveImage(WAVE_LAYOUT{1, 2, 44100, 16, 0, 0}, HarvoTest::PatternBytes(4 * 300, 5));
    int half = CreateSoundHandleFromMemImage(slow.data(), slow.size(), 1);
    int looped = CreateSoundHandleFromMemImage(fast.data(), fast.size(), 1);
    ASSERT_EQ(PlaySoundHandle(half, SOUND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(PlaySoundHandle(looped, SOUND_PLAY_LOOP, 1), 0);
    SOUND_BUFFER_RECORD* h = &Sound_GetHandleRecord(half, 0)->Buffers[0];
    SOUND_BUFFER_RECORD* l = &Sound_GetHandleRecord(looped, 0)->Buffers[0];
    ASSERT_EQ(ProcessSoundCapture(999), 0);
    // 999 / 2 is cut to 499. The next pass adds 2501 / 2 = 1250, and 1749 wraps to 749 of 1000
    // frames: the lost halves are not carried over.
    EXPECT_EQ(h->PlayPosition, 499);
    EXPECT_EQ(l->PlayPosition, 999 % 300);
    ASSERT_EQ(ProcessSoundCapture(2501), 0);
    EXPECT_EQ(h->PlayPosition, (499 + 1250) % 1000);
    // 99 + 2501 = 2600 goes round the 300 frames eight times and ends at 200.
    EXPECT_EQ(l->PlayPosition, (99 + 2501) % 300);
    EXPECT_EQ(h->MixPosition, h->PlayPosition);
    EXPECT_EQ(ProcessSoundCapture(-1), -1);

    std::wstring path = File(L"limit", {});
    ASSERT_EQ(BeginSoundCapture(path.c_str()), 0);
    // The RIFF size counts the data and the 38 header bytes behind its own field, and must fit in
    // 32 bits. That allows 1073741814 frames of 4 bytes, for a RIFF size of 4294967294.
    const uint64_t most = (0xFFFFFFFFull - 38) / 4;
    // Moving the counter spares writing 4 GB: ten more frames fit. Of the two passes below the
    // first keeps 10 of its 100 frames and the second none, and both still succeed.
    SoundState.CaptureFrames = most - 10;
    ASSERT_EQ(ProcessSoundCapture(100), 0);
    ASSERT_EQ(ProcessSoundCapture(100), 0);
    EXPECT_EQ(SoundState.CaptureFrames, most);
    ASSERT_EQ(Sound_EndSoundCapture(), 0);
    std::vector<uint8_t> bytes = HarvoTest::ReadBytes(path);
    // The file holds only what was really written, 46 header bytes and ten frames, while the sizes
    // in its header come from the moved counter.
    ASSERT_EQ(bytes.size(), 46u + 4 * 10);
    uint32_t riff, data;
    memcpy(&riff, bytes.data() + 4, 4);
    memcpy(&data, bytes.data() + 42, 4);
    EXPECT_EQ(riff, static_cast<uint32_t>(4 * most + 38));
    EXPECT_EQ(data, static_cast<uint32_t>(4 * most));
    // A RIFF size that had wrapped past 32 bits would come out smaller than the data size.
    EXPECT_GE(riff, data);
}

namespace {

// Counts the places where what occurs, without overlaps. The searched text must not be empty, or
// the search would stay at one place for ever.
size_t CountIn(const std::vector<uint8_t>& text, const std::string& what)
{
    size_t count = 0;
    std::string all(text.begin(), text.end());
    for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + what.size())) count++;
    return count;
}

} // namespace

// A second start-up is refused; the shut-down logs its two lines also when
// there is nothing left to end, and the system starts again after it.
TEST(SoundSystem, StartUpOnceAndShutDownAlwaysLogged)
{
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(Sound_InitializeSystem(), -1);
    // One turn has 65536 steps and 1.0 is stored as 16384. An eighth of a turn, 8192, gives 16384
    // * 0.70711 = 11585, and three quarters give -16384.
    const int16_t* sine = SoundState.SineTable;
    EXPECT_EQ(sine[8192], 11585);
    EXPECT_EQ(sine[16384], 16384);
    EXPECT_EQ(sine[49152], -16384);
    // Entry i is i * 257 - 32768: 127 gives 32639 - 32768 = -129.
    const int16_t* widen = SoundState.Pcm8To16Table;
    EXPECT_EQ(widen[0], -32768);
    EXPECT_EQ(widen[127], -129);
    EXPECT_EQ(widen[128], 128);
    EXPECT_EQ(widen[255], 32767);
    wchar_t path[1024] = {};
    Log_GetFilePath(path, sizeof(path));
    const std::string ending = "\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\xe9\x96\xa2\xe9\x80\xa3\xe3\x81\xae"
                               "\xe7\xb5\x82\xe4\xba\x86\xe5\x87\xa6\xe7\x90\x86... \xe5\xae\x8c\xe4\xba\x86";
    // The log may already hold this line from earlier shut-downs, so the test looks at the
    // increase and not at the total.
    const size_t before = CountIn(HarvoTest::ReadBytes(path), ending);
    EXPECT_EQ(Sound_TerminateSystem(), 0);
    EXPECT_EQ(Sound_TerminateSystem(), 0);
    EXPECT_EQ(CountIn(HarvoTest::ReadBytes(path), ending), before + 2);
    // Started again so that EndLibrary finds a running sound system to shut down.
    EXPECT_EQ(Sound_InitializeSystem(), 0);
    EXPECT_EQ(Sound_Platform_IsOutputReady(), 1);
    EndLibrary();
}

namespace {

// Reads a little-endian number of up to 8 bytes, highest byte first: 0x44, 0xAC gives 0xAC44 =
// 44100.
uint64_t Le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

} // namespace

// The WAVE header keeps the RIFF form while its 32-bit sizes can hold the
// whole file and takes the RF64 form from one byte more; the image behind it
// holds the data as given, odd sizes without a fill byte.
TEST(WaveImages, RiffUpToFourGigabytesThenRf64)
{
    struct ROW {
        uint32_t FormatSize;
        uint64_t DataSize;
        bool Rf64;
    };
    // The plain header takes 28 bytes and the format: 12 for the RIFF start and 8 each for the
    // heads of the format and data chunks. Each pair of rows makes a file of exactly 0xFFFFFFFF
    // bytes, then one byte more.
    const ROW rows[] = {
        {18, 0xFFFFFFFFull - 18 - 28, false},
        {18, 0xFFFFFFFFull - 18 - 28 + 1, true},
        {20, 0xFFFFFFFFull - 20 - 28, false},
        {20, 0xFFFFFFFFull - 20 - 28 + 1, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(testing::Message() << row.FormatSize << " + " << row.DataSize);
        // The last two bytes are written only in the rows with format size 20, where they show
        // that the extra bytes are copied too.
        uint8_t format[20] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0, 0x5A, 0xA5};
        uint8_t header[SOUND_WAVE_HEADER_MAX + 2] = {};
        uint32_t size = Sound_WriteWaveHeader(header, format, row.FormatSize, row.DataSize);
        // The RF64 form puts a ds64 chunk of 8 + 28 = 36 bytes before the format, which moves it
        // from 12 to 48 and the header's fixed part from 28 to 64.
        const uint8_t* fmt = header + (row.Rf64 ? 48 : 12);
        ASSERT_EQ(size, (row.Rf64 ? 64u : 28u) + row.FormatSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), 4), row.Rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 8), 4), "WAVE");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fmt), 4), "fmt ");
        EXPECT_EQ(Le(fmt + 4, 4), row.FormatSize);
        EXPECT_EQ(memcmp(fmt + 8, format, row.FormatSize), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fmt + 8 + row.FormatSize), 4), "data");
        const uint64_t total = size + row.DataSize;
        if (!row.Rf64) {
            EXPECT_EQ(total, 0xFFFFFFFFull);
            EXPECT_EQ(Le(header + 4, 4), total - 8);
            // The data size follows 8 bytes of chunk head, the format and the 4 letters of "data",
            // hence 12 + FormatSize.
            EXPECT_EQ(Le(fmt + 12 + row.FormatSize, 4), row.DataSize);
            continue;
        }
        // In the RF64 form the 32-bit sizes are filled with ones and the real ones stand in the
        // ds64 chunk as 64-bit numbers.
        EXPECT_EQ(Le(header + 4, 4), 0xFFFFFFFFull);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 12), 4), "ds64");
        EXPECT_EQ(Le(header + 16, 4), 28u);
        EXPECT_EQ(Le(header + 20, 8), total - 8);
        EXPECT_EQ(Le(header + 28, 8), row.DataSize);
        EXPECT_EQ(Le(header + 36, 8), row.DataSize / 4) << "whole frames of the block alignment";
        EXPECT_EQ(Le(header + 44, 4), 0u);
        EXPECT_EQ(Le(fmt + 12 + row.FormatSize, 4), 0xFFFFFFFFull);
    }
    const uint8_t format[18] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 0, 0};
    const uint8_t data[3] = {0x80, 0x10, 0xF0};
    void* image = nullptr;
    size_t imageSize = 0;
    // The image is allocated by the call and belongs to the caller, who frees it with Memory_Free
    // at the end.
    ASSERT_EQ(Sound_MakeWaveImage(&image, &imageSize, format, sizeof(format), data, sizeof(data)), 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    // 28 + 18 header bytes and 3 data bytes make 49. The RIFF size is 49 - 8 = 41, so it counts no
    // fill byte either.
    EXPECT_EQ(imageSize, 49u) << "no fill byte after odd data";
    EXPECT_EQ(Le(bytes + 4, 4), 41u);
    EXPECT_EQ(Le(bytes + 42, 4), 3u);
    EXPECT_EQ(memcmp(bytes + 46, data, sizeof(data)), 0);
    Memory_Free(image);
}

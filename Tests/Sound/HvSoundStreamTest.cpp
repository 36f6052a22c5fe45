// Stream sound handles heard through the mixer: part repeats, endless loops
// and their end, chained parts, the end of the data, a ring shared by two
// handles and the deletion of its owner, stop and restart, positions, loop
// points turning a normal handle into a stream, streamed Ogg, a movie's sound
// track, and refused parts. Each pass refills the streams before it mixes, so
// the refill never depends on the streaming thread.
#include "HvSoundTestWave.h"
#include "HvTestOgg.h"
#include "HvTestWatchdog.h"

#include "Harvo.h"
#include "HvMemory.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

using namespace Harvo;

namespace {

constexpr int RATE = 44100;
constexpr int PASS = 1024;

// Interleaved stereo frames whose values say which part and frame they are.
std::vector<int16_t> PartSamples(int frames, int part)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++) {
        samples.push_back(static_cast<int16_t>(part * 4000 + i % 3000));
        samples.push_back(static_cast<int16_t>(-part * 4000 - i % 2000));
    }
    return samples;
}

std::vector<int16_t> Repeat(const std::vector<int16_t>& part, int times)
{
    std::vector<int16_t> out;
    for (int i = 0; i < times; i++) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The frames [from, to) of interleaved stereo samples.
std::vector<int16_t> Frames(const std::vector<int16_t>& s, int from, int to)
{
    return std::vector<int16_t>(s.begin() + 2 * from, s.begin() + 2 * to);
}

class StreamSounds : public HarvoTest::CaptureLibrary {
protected:
    void SetUp() override
    {
        CaptureLibrary::SetUp();
        SetDevice(2, RATE, 16, 16, 0);
    }
    // The mixer's output for the frames, refilling the streams before every pass.
    std::vector<int16_t> Hear(int frames)
    {
        std::vector<int16_t> out;
        for (int done = 0; done < frames; done += PASS) {
            int n = frames - done < PASS ? frames - done : PASS;
            Sound_ProcessStreamSounds();
            std::vector<int16_t> pass(2 * static_cast<size_t>(n), 0x5A5A);
            EXPECT_EQ(Sound_MixSelfMixingOutput(pass.data(), pass.data() + 1, 4, static_cast<uint32_t>(n)), 0);
            out.insert(out.end(), pass.begin(), pass.end());
        }
        return out;
    }
    // A stream handle of the given parts (16-bit stereo images) and loop counts.
    int Stream(const std::vector<std::vector<int16_t>>& parts, const std::vector<int>& loops, int dataType = 0,
               int unionHandle = -1)
    {
        int handle = CreateEmptySoundHandle(-1);
        EXPECT_NE(handle, -1);
        for (size_t i = 0; i < parts.size(); i++) {
            std::vector<uint8_t> image = HarvoTest::Stereo16Wave(parts[i], RATE);
            EXPECT_EQ(AddStreamSoundPartFromMemImage(image.data(), image.size(), loops[i], handle, dataType,
                                                     unionHandle),
                      0);
        }
        return handle;
    }
    // The sharer names the owner as its union; each plays its own frames, and the sharer's play stops the owner.
    void ExpectSharedRing(int owner, int sharer, const std::vector<int16_t>& a, const std::vector<int16_t>& b)
    {
        SOUND_HANDLE_RECORD* s = Sound_GetHandleRecord(sharer, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->UnionSourceHandle, owner);
        ASSERT_EQ(PlaySoundHandle(owner, SOUND_PLAY_BACKGROUND, 1), 0);
        EXPECT_TRUE(Hear(2048) == Frames(a, 0, 2048));
        ASSERT_EQ(PlaySoundHandle(sharer, SOUND_PLAY_BACKGROUND, 1), 0);
        EXPECT_EQ(IsSoundHandlePlaying(owner), 0);
        EXPECT_EQ(IsSoundHandlePlaying(sharer), 1);
        EXPECT_TRUE(Hear(2048) == Frames(b, 0, 2048));
    }
    // Refills and mixes (bounded) until the handle stops.
    bool RunsOut(int handle)
    {
        for (int i = 0; i < 400 && IsSoundHandlePlaying(handle) == 1; i++) Hear(PASS);
        return IsSoundHandlePlaying(handle) == 0;
    }
};

std::vector<int16_t> Silence(int frames)
{
    return std::vector<int16_t>(2 * static_cast<size_t>(frames), 0);
}

// The Vorbis file with a second logical stream woven in, as a movie file
// carries its picture: its first page before the Vorbis one, a page of it
// among the sound pages halfway through, and its last page at the end.
std::vector<uint8_t> WithOtherStream(const std::vector<uint8_t>& vorbis)
{
    ogg_stream_state other;
    ogg_stream_init(&other, 4242);
    std::vector<std::vector<uint8_t>> pages;
    for (int i = 0; i < 3; i++) {
        std::vector<uint8_t> data(i == 0 ? 42 : 300, static_cast<uint8_t>(0x40 + i));
        if (i == 0) memcpy(data.data(), "\x80theora", 7);
        ogg_packet packet{data.data(), static_cast<long>(data.size()), i == 0, i == 2, i, i};
        ogg_stream_packetin(&other, &packet);
        ogg_page page;
        while (ogg_stream_flush(&other, &page) != 0) {
            std::vector<uint8_t> bytes(page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
            pages.push_back(bytes);
        }
    }
    ogg_stream_clear(&other);
    std::vector<size_t> at = HarvoTest::OggPageOffsets(vorbis);
    at.push_back(vorbis.size());
    std::vector<uint8_t> out = pages[0];
    for (size_t i = 0; i + 1 < at.size(); i++) {
        if (i == at.size() / 2) out.insert(out.end(), pages[1].begin(), pages[1].end());
        out.insert(out.end(), vorbis.begin() + static_cast<long>(at[i]), vorbis.begin() + static_cast<long>(at[i + 1]));
    }
    out.insert(out.end(), pages[2].begin(), pages[2].end());
    return out;
}

} // namespace

// Loop counts 0, 1 and 3 play one, two and four passes, then silence, and the stream stops.
TEST_F(StreamSounds, LoopCountsRepeatTheirPart)
{
    std::vector<int16_t> part = PartSamples(9000, 1);
    for (int loops : {0, 1, 3}) {
        SCOPED_TRACE(loops);
        for (int dataType : {0, 2}) {
            int h = Stream({part}, {loops}, dataType);
            EXPECT_EQ(GetSoundHandleTotalSamples(h), 9000);
            ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
            int frames = 9000 * (loops + 1);
            EXPECT_TRUE(Hear(frames + 2000) == Join(Repeat(part, loops + 1), Silence(2000)));
            EXPECT_TRUE(RunsOut(h));
            EXPECT_TRUE(Hear(PASS) == Silence(PASS));
            DeleteSoundHandle(h, 0);
        }
    }
}

// Counts past a signed byte keep their value: 200 and 255 repeats of a short
// part play 201 and 256 passes and end (as a byte, 255 looped endlessly and
// 200 played once).
TEST_F(StreamSounds, LoopCountsPastAByteKeepTheirValue)
{
    std::vector<int16_t> part = PartSamples(160, 1);
    for (int loops : {200, 255}) {
        SCOPED_TRACE(loops);
        int h = Stream({part}, {loops});
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
        EXPECT_TRUE(Hear(160 * (loops + 1) + 2000) == Join(Repeat(part, loops + 1), Silence(2000)));
        EXPECT_TRUE(RunsOut(h));
        DeleteSoundHandle(h, 0);
    }
}

// An intro once, then an endless part; the end-loop stop lets the pass finish
// and the following part play before the stream ends.
TEST_F(StreamSounds, ChainedPartsAndTheEndOfAnEndlessLoop)
{
    std::vector<int16_t> intro = PartSamples(5000, 1), loop = PartSamples(7000, 2), outro = PartSamples(3000, 3);
    int h = Stream({intro, loop, outro}, {0, -1, 0});
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 15000);
    EXPECT_EQ(GetSoundHandleTotalTimeMs(h), 15000 * 1000 / RATE);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    std::vector<int16_t> heard = Hear(5000 + 7000 * 3 + 1000);
    EXPECT_TRUE(heard == Join(Join(intro, Repeat(loop, 3)), Frames(loop, 0, 1000)));
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    // The ring already holds the rest of this pass and the one after the
    // pending seam; then the outro follows instead of another pass.
    ASSERT_EQ(StopSoundHandle(h, 1), 0);
    heard = Hear(6000 + 7000 + 3000 + 1000);
    EXPECT_TRUE(heard == Join(Join(Join(Frames(loop, 1000, 7000), loop), outro), Silence(1000)));
    EXPECT_TRUE(RunsOut(h));
}

// An intro-and-loop handle, from images and from files (whole decode and
// streamed from the file), plays the intro once and then the loop without a
// gap; a missing loop file or image fails the load and leaves no handle.
TEST_F(StreamSounds, IntroAndLoopPlayTheIntroOnceThenTheLoop)
{
    std::vector<int16_t> intro = PartSamples(3000, 1), loop = PartSamples(4500, 2);
    std::vector<uint8_t> introImage = HarvoTest::Stereo16Wave(intro, RATE), loopImage = HarvoTest::Stereo16Wave(loop, RATE);
    const std::wstring introPath = L"HvIntroPart.wav", loopPath = L"HvLoopPart.wav";
    HarvoTest::WriteBytes(introPath, introImage);
    HarvoTest::WriteBytes(loopPath, loopImage);
    struct ROW {
        const char* Name;
        int DataType;
        bool Files;
    } const rows[] = {{"images", 0, false}, {"files", 0, true}, {"streamed files", 2, true}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_EQ(SetSoundCreateDataType(row.DataType), 0);
        int h = row.Files ? CreateSoundHandleIntroLoopW(introPath.c_str(), loopPath.c_str())
                          : CreateSoundHandleIntroLoopFromMemImage(introImage.data(), introImage.size(),
                                                                   loopImage.data(), loopImage.size());
        ASSERT_NE(h, -1);
        EXPECT_EQ(GetSoundHandleTotalSamples(h), 7500);
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
        std::vector<int16_t> heard = Hear(3000 + 4500 * 3 + 700);
        EXPECT_TRUE(heard == Join(Join(intro, Repeat(loop, 3)), Frames(loop, 0, 700)));
        EXPECT_EQ(IsSoundHandlePlaying(h), 1);
        EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
    }
    SetSoundCreateDataType(0);
    EXPECT_EQ(CreateSoundHandleIntroLoopW(introPath.c_str(), L"HvNoSuchLoop.wav"), -1);
    std::vector<uint8_t> broken(loopImage.begin(), loopImage.begin() + 20);
    EXPECT_EQ(CreateSoundHandleIntroLoopFromMemImage(introImage.data(), introImage.size(), broken.data(),
                                                     broken.size()),
              -1);
    EXPECT_EQ(CreateSoundHandleIntroLoopFromMemImage(introImage.data(), introImage.size(), nullptr, 0), -1);
    HarvoTest::RemoveFile(introPath);
    HarvoTest::RemoveFile(loopPath);
}

// With play type loop the whole chain starts again after the last part;
// positions count from the start and, after a seam, from where it jumped to.
TEST_F(StreamSounds, LoopPlayRepeatsTheChainAndPositionsFollowTheSeams)
{
    std::vector<int16_t> a = PartSamples(4000, 1), b = PartSamples(6000, 2);
    int h = Stream({a, b}, {0, 1});
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    std::vector<int16_t> heard = Hear(4096);
    EXPECT_TRUE(heard == Frames(Join(a, b), 0, 4096));
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(h), 4096);
    heard = Hear(16000 - 4096 + 3072);
    EXPECT_TRUE(heard == Frames(Join(Join(Join(a, b), b), a), 4096, 16000 + 3072));
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(h), 3072) << "counted again from the start after the wrap";
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    ASSERT_EQ(StopSoundHandle(h, 0), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 0);
    EXPECT_TRUE(Hear(PASS) == Silence(PASS));
    // Without restart it goes on where it stopped, and a playing stream is
    // not started again; with restart from the top.
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 0), 0);
    EXPECT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 0), -1);
    EXPECT_TRUE(Hear(928) == Frames(a, 3072, 4000));
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    EXPECT_TRUE(Hear(2048) == Frames(a, 0, 2048));
    StopSoundHandle(h, 0);
}

// Loop points on a normal handle make it a stream of the same value that
// starts from a new handle's settings but for its volume, position, frequency
// and pan; the loop returns to the start point. A conversion that fails
// leaves the normal handle with its sound.
TEST_F(StreamSounds, LoopPointsConvertANormalHandle)
{
    std::vector<int16_t> pcm = PartSamples(20000, 2);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(pcm, RATE);
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 2);
    ASSERT_NE(h, -1);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(h, 0);
    r->KeepOnDeleteAll = 1;
    r->ReverbPreset = 5;
    ASSERT_EQ(SetSoundHandlePanLevel(-2500, h), 0);
    EXPECT_EQ(SetSoundHandleLoopAreaSamples(9000, 9000, h), -1) << "start must lie before the end";
    EXPECT_EQ(SetSoundHandleLoopStartSamples(20000, h), -1) << "inside the length";
    // An area whose end is refused sets no start either, so the handle stays as it is.
    EXPECT_EQ(SetSoundHandleLoopAreaSamples(3000, 20000, h), -1);
    EXPECT_EQ(SetSoundHandleLoopAreaMs(100, 20000 * 1000 / RATE + 10, h), -1);
    EXPECT_EQ(r->Kind, SOUND_KIND_NORMAL);
    // The decoded copy of the sound cannot be had: the handle stays as it was.
    Memory_FailAllocationsOfSize(pcm.size() * 2);
    EXPECT_EQ(SetSoundHandleLoopAreaSamples(3000, 11000, h), -1);
    Memory_FailAllocationsOfSize(0);
    r = Sound_GetHandleRecord(h, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Kind, SOUND_KIND_NORMAL);
    EXPECT_EQ(r->KeepOnDeleteAll, 1);
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 20000);
    int64_t start = 0, end = 0;
    ASSERT_EQ(SetSoundHandleLoopAreaSamples(3000, 11000, h), 0);
    r = Sound_GetHandleRecord(h, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Kind, SOUND_KIND_STREAM);
    EXPECT_EQ(r->Parts[0].DataSize, pcm.size() * 2 + 18 + 28) << "a WAVE image of the PCM with an 18-byte format";
    EXPECT_EQ(r->KeepOnDeleteAll, 0) << "not carried over";
    EXPECT_EQ(r->ReverbPreset, 0) << "a new handle's reverb";
    EXPECT_EQ(GetSoundHandlePan(h), -2500);
    EXPECT_EQ(GetSoundHandleLoopSamples(&start, &end, h), 0);
    EXPECT_EQ(start, 3000);
    EXPECT_EQ(end, 11000);
    EXPECT_EQ(GetSoundHandleLoopMs(&start, &end, h), 0);
    EXPECT_EQ(start, 3000 * 1000 / RATE);
    EXPECT_EQ(SetSoundHandleLoopAreaSamples(5000, 20000, h), -1);
    ASSERT_EQ(GetSoundHandleLoopSamples(&start, &end, h), 0);
    EXPECT_EQ(start, 3000) << "a refused area keeps the loop start";
    ASSERT_EQ(SetSoundHandlePanLevel(0, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    std::vector<int16_t> heard = Hear(11000 + 8000 * 2);
    EXPECT_TRUE(heard == Join(Frames(pcm, 0, 11000), Repeat(Frames(pcm, 3000, 11000), 2)));
    StopSoundHandle(h, 0);
    // A loop end lies inside the length too; -1 turns back at the end of the data.
    EXPECT_EQ(SetSoundHandleLoopEndSamples(20000, h), -1);
    ASSERT_EQ(SetSoundHandleLoopAreaSamples(14000, 19999, h), 0);
    ASSERT_EQ(GetSoundHandleLoopSamples(&start, &end, h), 0);
    EXPECT_EQ(end, 19999);
    ASSERT_EQ(SetSoundHandleLoopEndSamples(-1, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(20000 + 6000 + 1000) == Join(pcm, Join(Frames(pcm, 14000, 20000), Frames(pcm, 14000, 15000))));
    StopSoundHandle(h, 0);
    // A stream without loop points reports (0, -1).
    int plain = Stream({pcm}, {0});
    EXPECT_EQ(GetSoundHandleLoopSamples(&start, &end, plain), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, -1);
    int twoParts = Stream({pcm, pcm}, {0, 0});
    EXPECT_EQ(SetSoundHandleLoopStartSamples(10, twoParts), -1) << "two parts take no loop";
    EXPECT_EQ(SetSoundHandleLoopEndSamples(10, twoParts), -1);
    EXPECT_EQ(SetSoundHandleLoopEndSamples(-1, twoParts), 0) << "the end of the data suits any handle";
}

// Two handles share one ring: playing the second stops the first.
TEST_F(StreamSounds, AUnionRingPlaysOneHandleAtATime)
{
    std::vector<int16_t> a = PartSamples(30000, 1), b = PartSamples(30000, 3);
    int owner = Stream({a}, {0});
    int sharer = Stream({b}, {0}, 0, owner);
    ExpectSharedRing(owner, sharer, a, b);
    EXPECT_TRUE(Hear(2048) == Frames(b, 2048, 4096));
    // Deleting the owner first keeps its ring until the sharer goes.
    EXPECT_EQ(DeleteSoundHandle(owner, 0), 0);
    EXPECT_TRUE(Hear(1024) == Frames(b, 4096, 5120));
    EXPECT_EQ(DeleteSoundHandle(sharer, 0), 0);
    EXPECT_EQ(Sound_GetHandleRecord(owner, 0), nullptr);
}

// A handle whose ring another took over sets it up anew when it plays again:
// it plays its own sound, not what the other left in the ring, and a restart
// begins at its first frame also when it had not played one yet.
TEST_F(StreamSounds, ATakenOverRingIsSetUpAnew)
{
    std::vector<int16_t> a = PartSamples(30000, 1), b = PartSamples(30000, 3);
    int owner = Stream({a}, {0});
    int sharer = Stream({b}, {0}, 0, owner);
    ExpectSharedRing(owner, sharer, a, b);
    int64_t from = Sound_GetHandleRecord(owner, 0)->PartBytePos / 4;
    ASSERT_EQ(PlaySoundHandle(owner, SOUND_PLAY_BACKGROUND, 0), 0);
    EXPECT_TRUE(Hear(1024) == Frames(a, from, from + 1024)) << "goes on with its own data";
    StopSoundHandle(owner, 0);

    int fresh = Stream({a}, {0});
    int other = Stream({b}, {0}, 0, fresh);
    ASSERT_EQ(PlaySoundHandle(fresh, SOUND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(PlaySoundHandle(other, SOUND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(PlaySoundHandle(fresh, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(2048) == Frames(a, 0, 2048)) << "from the first frame";
    StopSoundHandle(fresh, 0);
}

// A stream played to its end starts again from the top when the loop bit of
// the play changes; that play leaves the end behind it, so a later change of
// the loop bit goes on from where the stop left it.
TEST_F(StreamSounds, ALoopChangeRewindsOnlyAStreamThatPlayedToItsEnd)
{
    // Longer than the ring, so that the fill of the looping play does not reach the end.
    std::vector<int16_t> a = PartSamples(200000, 1);
    int h = Stream({a}, {0});
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(RunsOut(h));
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 0), 0);
    EXPECT_TRUE(Hear(2048) == Frames(a, 0, 2048)) << "rewound after the end";
    StopSoundHandle(h, 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 0), 0);
    EXPECT_TRUE(Hear(1024) == Frames(a, 2048, 2048 + 1024)) << "goes on where it stopped";
    StopSoundHandle(h, 0);
    DeleteSoundHandle(h, 0);
}

// Deleting an owner whose ring a loaded sound shares stops it and takes it
// off its lists at once, keeping its block until the sharer goes: a playing
// owner falls silent, and one marked for deletion when stopped leaves that
// list, so the message pass that deletes it returns. Deleting all sounds
// with such a pair alive returns too.
TEST_F(StreamSounds, DeletingASharedOwnerStopsItAndTakesItOffItsLists)
{
    HarvoTest::Watchdog guard(60);
    std::vector<int16_t> a = PartSamples(30000, 1), b = PartSamples(30000, 3);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(b, RATE);
    SOUND_MODULE_STATE& s = SoundState;
    auto pair = [&](int* owner, int* sharer) {
        ASSERT_EQ(SetSoundCreateDataType(2), 0);
        *owner = Stream({a}, {0});
        *sharer = CreateSoundHandleFromMemImageWithUnion(image.data(), image.size(), 1, *owner);
        ASSERT_EQ(SetSoundCreateDataType(0), 0);
        ASSERT_NE(*sharer, -1);
    };
    int owner = -1, sharer = -1;
    pair(&owner, &sharer);
    ASSERT_EQ(SetSoundHandleDeleteWhenStopped(1, owner), 0);
    EXPECT_EQ(DispatchWindowMessages(), 0);
    EXPECT_EQ(s.DeleteWhenStoppedHead.Next, &s.DeleteWhenStoppedTail);
    EXPECT_NE(Sound_GetHandleRecord(owner, 0), nullptr) << "kept while shared";
    ASSERT_EQ(PlaySoundHandle(sharer, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(2048) == Frames(b, 0, 2048)) << "the ring still plays the sharer";
    EXPECT_EQ(DeleteSoundHandle(sharer, 0), 0);
    EXPECT_EQ(Sound_GetHandleRecord(owner, 0), nullptr);

    pair(&owner, &sharer);
    ASSERT_EQ(PlaySoundHandle(owner, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(2048) == Frames(a, 0, 2048));
    ASSERT_EQ(DeleteSoundHandle(owner, 0), 0);
    SOUND_HANDLE_RECORD* kept = Sound_GetHandleRecord(owner, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->InPlayingList, 0);
    EXPECT_EQ(IsSoundHandlePlaying(owner), 0);
    EXPECT_TRUE(Hear(PASS) == Silence(PASS));
    EXPECT_EQ(DeleteAllSoundHandles(), 0);
    EXPECT_EQ(HandleTypes[HANDLE_TYPE_SOUND].Count, 0);
}

// The streamed file and memory loads take the union handle too: the loaded sound shares the ring.
TEST_F(StreamSounds, StreamedLoadsJoinTheirUnionRing)
{
    std::vector<int16_t> a = PartSamples(30000, 1), b = PartSamples(30000, 3);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(b, RATE);
    const std::wstring path = L"HvSoundTest_union.wav";
    HarvoTest::WriteBytes(path, image);
    ASSERT_EQ(SetSoundCreateDataType(2), 0);
    struct LOAD {
        const char* Name;
        int (*Load)(const std::vector<uint8_t>& image, const std::wstring& path, int owner);
    };
    const LOAD loads[] = {
        {"memory image", [](const std::vector<uint8_t>& i, const std::wstring&, int owner) {
             return CreateSoundHandleFromMemImageWithUnion(i.data(), i.size(), 1, owner);
         }},
        {"file", [](const std::vector<uint8_t>&, const std::wstring& p, int owner) {
             return CreateSoundHandleFromFileWithUnionW(p.c_str(), 1, owner);
         }},
    };
    for (const LOAD& load : loads) {
        SCOPED_TRACE(load.Name);
        int owner = Stream({a}, {0});
        int sharer = load.Load(image, path, owner);
        ASSERT_NE(sharer, -1);
        ExpectSharedRing(owner, sharer, a, b);
        EXPECT_EQ(DeleteSoundHandle(sharer, 0), 0);
        EXPECT_EQ(DeleteSoundHandle(owner, 0), 0);
    }
    ASSERT_EQ(SetSoundCreateDataType(0), 0);
    HarvoTest::RemoveFile(path);
}

// A stream's play position can be moved, also while it plays.
TEST_F(StreamSounds, PositionsMoveTheStream)
{
    std::vector<int16_t> pcm = PartSamples(40000, 2);
    int h = Stream({pcm}, {0});
    ASSERT_EQ(SetSoundHandlePlayPositionSamples(10000, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 0), 0);
    EXPECT_TRUE(Hear(2048) == Frames(pcm, 10000, 12048));
    EXPECT_EQ(GetSoundHandlePlayPositionSamples(h), 12048);
    ASSERT_EQ(SetSoundHandlePlayPositionMs(500, h), 0);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1) << "a playing stream plays on from the new place";
    EXPECT_TRUE(Hear(1024) == Frames(pcm, RATE / 2, RATE / 2 + 1024));
    EXPECT_EQ(GetSoundHandlePlayPositionMs(h), (RATE / 2 + 1024) * 1000 / RATE);
    EXPECT_EQ(SetSoundHandlePlayPositionSamples(40001, h), -1);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    // A byte position inside a frame counts from the start of that frame.
    ASSERT_EQ(SetSoundHandlePlayPosition(4 * 20000 + 3, h), 0);
    EXPECT_TRUE(Hear(1024) == Frames(pcm, 20000, 21024));
    StopSoundHandle(h, 0);
}

// A position past the end is refused and the stream plays on as it played, its endless loop included,
// for longer than the ring held when the position was refused.
TEST_F(StreamSounds, ARefusedPositionKeepsALoopingStreamLooping)
{
    std::vector<int16_t> pcm = PartSamples(6000, 4);
    int h = Stream({pcm}, {0});
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
    ASSERT_TRUE(Hear(2048) == Frames(pcm, 0, 2048));
    EXPECT_EQ(SetSoundHandlePlayPositionSamples(6001, h), -1);
    EXPECT_EQ(IsSoundHandlePlaying(h), 1);
    const int frames = 2 * RATE;
    std::vector<int16_t> want;
    for (int i = 0; i < frames; i++) {
        int frame = (2048 + i) % 6000;
        want.push_back(pcm[2 * frame]);
        want.push_back(pcm[2 * frame + 1]);
    }
    EXPECT_TRUE(Hear(frames) == want);
    StopSoundHandle(h, 0);
}

// Ogg files loaded with data type 3 (decoded as they play) and with loop
// comments play what the codec library decodes.
TEST_F(StreamSounds, OggStreamsPlayTheDecodersOutput)
{
    std::vector<int16_t> tone = HarvoTest::ToneSamples(30000, 2, RATE, 330.0);
    std::vector<uint8_t> file = HarvoTest::EncodeVorbis(tone, 2, RATE, {"LOOPSTART=5000", "LOOPLENGTH=10000"});
    std::vector<int16_t> decoded = HarvoTest::DecodeVorbisReference(file);
    ASSERT_EQ(decoded.size(), tone.size());
    int looped = CreateSoundHandleFromMemImage(file.data(), file.size(), 1);
    ASSERT_NE(looped, -1);
    EXPECT_EQ(Sound_GetHandleRecord(looped, 0)->Kind, SOUND_KIND_STREAM) << "loop comments make a stream";
    ASSERT_EQ(PlaySoundHandle(looped, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(15000 + 10000 + 2000) ==
                Join(Frames(decoded, 0, 15000), Join(Frames(decoded, 5000, 15000), Frames(decoded, 5000, 7000))));
    StopSoundHandle(looped, 0);
    // Data type 3 decodes from the open file as it plays.
    std::vector<uint8_t> plain = HarvoTest::EncodeVorbis(tone, 2, RATE);
    std::vector<int16_t> plainDecoded = HarvoTest::DecodeVorbisReference(plain);
    const std::wstring path = L"HvSoundTest_stream.ogg";
    HarvoTest::WriteBytes(path, plain);
    SetSoundCreateDataType(3);
    int streamed = CreateSoundHandleFromFileW(path.c_str(), 1);
    SetSoundCreateDataType(0);
    ASSERT_NE(streamed, -1);
    EXPECT_EQ(Sound_GetHandleRecord(streamed, 0)->Parts[0].DataType, 3);
    ASSERT_EQ(PlaySoundHandle(streamed, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(30000 + 1000) == Join(plainDecoded, Silence(1000)));
    EXPECT_TRUE(RunsOut(streamed));
    DeleteSoundHandle(streamed, 0);
    HarvoTest::RemoveFile(path);
}

// Parts the stream cannot take are refused and leave the earlier parts.
TEST_F(StreamSounds, RefusedParts)
{
    std::vector<int16_t> pcm = PartSamples(3000, 1);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(pcm, RATE);
    std::vector<uint8_t> other = HarvoTest::Stereo16Wave(pcm, 22050);
    int h = CreateEmptySoundHandle(-1);
    for (int dataType : {1, 4, -1})
        EXPECT_EQ(AddStreamSoundPartFromMemImage(image.data(), image.size(), 0, h, dataType, -1), -1) << dataType;
    for (int i = 0; i < 3; i++) EXPECT_EQ(AddStreamSoundPartFromMemImage(image.data(), image.size(), 0, h, 0, -1), 0);
    EXPECT_EQ(AddStreamSoundPartFromMemImage(image.data(), image.size(), 0, h, 0, -1), -1) << "three parts at most";
    int two = Stream({pcm}, {0});
    EXPECT_EQ(AddStreamSoundPartFromMemImage(other.data(), other.size(), 0, two, 0, -1), -1) << "another format";
    std::vector<uint8_t> junk(100, 7);
    EXPECT_EQ(AddStreamSoundPartFromMemImage(junk.data(), junk.size(), 0, two, 2, -1), -1);
    EXPECT_EQ(GetSoundHandleTotalSamples(two), 3000);
    EXPECT_EQ(GetSoundHandleTotalSamples(h), 9000);
    // A loop count of 200 does not wrap into an endless loop.
    int many = Stream({PartSamples(400, 1)}, {200});
    ASSERT_EQ(PlaySoundHandle(many, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(400 * 201 + 1000) == Join(Repeat(PartSamples(400, 1), 201), Silence(1000)));
}

// A movie's sound track: a streaming handle that tries only the Vorbis reader
// on a file with another logical stream, from memory and from a file; it
// plays the Vorbis stream alone. Files the Vorbis reader cannot take give -1.
TEST_F(StreamSounds, MovieSoundTrackPlaysTheVorbisStreamOnly)
{
    const int frames = 120000;
    std::vector<int16_t> tone = HarvoTest::ToneSamples(frames, 2, RATE, 550.0);
    std::vector<uint8_t> vorbis = HarvoTest::EncodeVorbis(tone, 2, RATE);
    std::vector<int16_t> decoded = HarvoTest::DecodeVorbisReference(vorbis);
    ASSERT_EQ(decoded.size(), tone.size());
    std::vector<uint8_t> movie = WithOtherStream(vorbis);
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    param.KeepOnDeleteAll = 1;
    param.DataType = 2;
    param.DisabledDecoders = -3;
    param.ConvertOption2 = 1;
    int h = Sound_LoadFromMemImageWithParam(&param, 1, -1, movie.data(), movie.size(), 1, -1, 0, 0);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Sound_GetHandleRecord(h, 0)->Kind, SOUND_KIND_STREAM);
    EXPECT_EQ(GetSoundHandleTotalTimeMs(h), frames * 1000LL / RATE);
    EXPECT_EQ(GetSoundHandleFrequency(h), RATE);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(frames + 1000) == Join(decoded, Silence(1000)));
    EXPECT_TRUE(RunsOut(h));
    ASSERT_EQ(SetSoundHandlePlayPositionMs(200, h), 0);
    ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 0), 0);
    int from = RATE / 5;
    EXPECT_TRUE(Hear(2000) == Frames(decoded, from, from + 2000)) << "a seek lands in the Vorbis stream";
    DeleteSoundHandle(h, 0);
    const std::wstring path = L"HvSoundTest_movie.ogv";
    HarvoTest::WriteBytes(path, movie);
    param.DataType = 3;
    int file = Sound_LoadFileWithParam(&param, path.c_str(), 1, -1, 0, 0);
    ASSERT_NE(file, -1);
    ASSERT_EQ(PlaySoundHandle(file, SOUND_PLAY_BACKGROUND, 1), 0);
    EXPECT_TRUE(Hear(frames) == decoded);
    DeleteSoundHandle(file, 0);
    HarvoTest::RemoveFile(path);
    param.DataType = 2;
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(tone, RATE);
    std::vector<uint8_t> opus = HarvoTest::EncodeOpus(HarvoTest::ToneSamples(9600, 2, 48000, 550.0), 2);
    for (const std::vector<uint8_t>* other : {&wave, &opus})
        EXPECT_EQ(Sound_LoadFromMemImageWithParam(&param, 1, -1, other->data(), other->size(), 1, -1, 0, 0), -1);
}

// Caller misuse of the sound, soft-sound, music and movie functions: each
// function that takes a handle or an index is called with stale, foreign,
// forged and out-of-range values next to small real objects, and must give
// its failure result, leave its outputs and the real objects alone, and
// leave no allocation behind.
#include "HvTestHandles.h"
#include "HvSoundTestWave.h"
#include "HvTestGraphs.h"
#include "HvTestGuarded.h"
#include "HvTestOgg.h"
#include "../Movie/HvTheoraTestDecoder.h"
#include "../Movie/HvTheoraTestMovie.h"

#include "Harvo.h"
#include "HvGraphicsGraph.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvThread.h"
#include "HvUseCLibOgg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace Harvo;
using HarvoTest::ForgedHandle;
using HarvoTest::PastTheTableHandle;

namespace {

// At 44100 Hz 1000 frames last about 22.7 ms, so 22 ms (frame 970) is the last whole millisecond
// inside the sound and 23 ms (frame 1014) the first past it. With 4 bytes a frame the data ends at
// byte 4000. The limits in the position and loop tests rest on these numbers.
constexpr int64_t FRAMES = 1000;
// Valid frame indexes are 0 to 255, and the data takes 1024 bytes at 4 bytes a frame.
constexpr int SOFT_FRAMES = 256;
// Times whose sample (or, at 4 bytes a frame, byte) position at 44100 Hz lies
// just past 2^64, where a wrapping conversion lands inside the sound.
constexpr int64_t WRAP_MS = static_cast<int64_t>(((static_cast<unsigned __int128>(1) << 64) * 1000 + 44099) / 44100);
// The product needs 128 bits, and adding 44099 rounds the division up to the next whole
// millisecond. The result stands for 2^62 samples plus 33.8; taken as bytes (times 4) modulo 2^64
// that is byte 132, well inside the 4000. WRAP_MS works the same way: 2^64 samples plus 2.9, which
// wraps to sample 2.
constexpr int64_t QUARTER_WRAP_MS = static_cast<int64_t>(((static_cast<unsigned __int128>(1) << 62) * 1000 + 44099) / 44100);

// Name is only borrowed, so it has to point at text that outlives the sweep; string literals do.
struct BAD_HANDLE {
    const char* Name;
    int Handle;
};

// A call with one bad argument and the result it must give.
struct ROW {
    // An owned string, since many names are put together with std::to_string while the rows are
    // built.
    std::string Name;
    // Receives the bad handle in Sweep and the real one in SweepValues; rows that need no handle
    // ignore it. The 64-bit result lets sample counts and times be compared without being cut to
    // an int.
    std::function<int64_t(int)> Call;
    // Rows for which -1 is not the right answer give their own value as a third initializer, such
    // as 0 for PlaySoundHandles.
    int64_t Failure = -1;
};

// Maps a pointer result onto the numbers a ROW compares: null becomes the default Failure of -1,
// and a pointer that should not have been returned becomes 0 and fails the row.
int64_t NullAsFailure(const void* p)
{
    return p == nullptr ? -1 : 0;
}

// A loop query that fails leaves both outputs alone.
int64_t LoopQuery(int (*query)(int64_t*, int64_t*, int), int handle)
{
    // 7 is a marker that shows whether the query wrote to its outputs. If either one changes, the
    // helper returns 0 in place of the query's own result, so a query that answers -1 but still
    // writes fails its row too.
    int64_t start = 7, end = 7;
    int result = query(&start, &end, handle);
    return start == 7 && end == 7 ? result : 0;
}

// Builds the set of handles that a function for one kind of object must refuse. The forged and
// past-the-table values are derived from a valid handle, so that one must be live and of the kind
// the function accepts. The deleted handle must have been a real one, and otherKind a live object
// of a different kind.
std::vector<BAD_HANDLE> BadHandles(int valid, int deleted, int otherKind)
{
    return {{"deleted", deleted},
            {"another kind", otherKind},
            {"-1", -1},
            {"0", 0},
            {"forged check", ForgedHandle(valid)},
            {"slot past the table", PastTheTableHandle(valid)}};
}

// Every row with every bad handle; the allocation count must not move.
void Sweep(const std::vector<ROW>& rows, const std::vector<BAD_HANDLE>& bad)
{
    // Taken after the rows and handles have been built and compared once after the last call. A
    // leak is therefore reported for the sweep as a whole and not for a single row; to find its
    // source, sweep fewer rows.
    int blocks = Memory_GetAllocCount();
    for (const ROW& row : rows) {
        // EXPECT lets the sweep go on after a mismatch, so one run lists all failing pairs of row
        // and handle.
        for (const BAD_HANDLE& b : bad) EXPECT_EQ(row.Call(b.Handle), row.Failure) << row.Name << " with " << b.Name;
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// Rows that carry their bad value themselves, called with the valid handle.
void SweepValues(const std::vector<ROW>& rows, int valid)
{
    // With one valid handle in the list, the only thing left to refuse is the value captured in
    // the row. The allocation check of Sweep applies here as well, so rows that create something
    // must delete it before they return.
    Sweep(rows, {{"the real object", valid}});
}

// Holds live objects next to deleted ones of the same kind. The tests aim bad calls around the
// live ones and end with ExpectObjectsUntouched, which shows whether a refused call still reached
// one of them.
class SoundMisuse : public HarvoTest::CaptureLibrary {
protected:
    void SetUp() override
    {
        // The base class must be set up before the first library call below, and it is torn down
        // last.
        CaptureLibrary::SetUp();
        // Two values a frame, left and right interleaved, all 100.
        std::vector<int16_t> samples(static_cast<size_t>(FRAMES) * 2, 100);
        Wave = HarvoTest::Stereo16Wave(samples);
        // Made while 3D creation is still off, so this handle is the plain one that the 3D
        // functions must refuse. The 2 asks for two buffers.
        Sound = CreateSoundHandleFromMemImage(Wave.data(), Wave.size(), 2);
        // The switch applies to handles created after it, so it is turned on for Sound3D alone and
        // off again before the next one. Left on, it would make later sounds 3D as well.
        SetSoundCreate3D(1);
        Sound3D = CreateSoundHandleFromMemImage(Wave.data(), Wave.size(), 1);
        SetSoundCreate3D(0);
        DeletedSound = CreateSoundHandleFromMemImage(Wave.data(), Wave.size(), 1);
        // Deleting frees the object, but the variable keeps the number, which is now a stale
        // handle.
        DeleteSoundHandle(DeletedSound, 0);
        Soft = MakeSoftSoundStereo16Bit44100Hz(SOFT_FRAMES);
        DeletedSoft = MakeSoftSoundStereo16Bit44100Hz(4);
        DeleteSoftSoundHandle(DeletedSoft);
        Player = CreateSoftSoundPlayerStereo16Bit44100Hz();
        DeletedPlayer = CreateSoftSoundPlayerStereo16Bit44100Hz();
        DeleteSoftSoundPlayerHandle(DeletedPlayer);
        Music = CreateEmptyMusicHandle();
        DeletedMusic = CreateEmptyMusicHandle();
        DeleteMusicHandle(DeletedMusic);
        // Checks that the creations worked, also for the objects already deleted, whose variables
        // still hold the handles they were given. If an assertion fails in SetUp, googletest skips
        // the test body but still runs TearDown.
        for (int h : {Sound, Sound3D, DeletedSound, Soft, DeletedSoft, Player, DeletedPlayer, Music, DeletedMusic})
            ASSERT_NE(h, -1);
        // Turns each 16-bit sample into 0x1111 (4369), a value that none of the refused writes
        // use. It comes after the check above, because the data pointer of a failed handle would
        // be null.
        memset(GetSoftSoundDataPointer(Soft), 0x11, SOFT_FRAMES * 4);
    }
    void TearDown() override
    {
        // Names are registered before use, so files left by a test that stopped halfway are
        // removed too. That includes the saved wave, which exists only if a refused save wrote it
        // after all.
        for (const std::wstring& path : Files) HarvoTest::RemoveFile(path);
        CaptureLibrary::TearDown();
    }
    // The real objects are as they were made.
    void ExpectObjectsUntouched()
    {
        EXPECT_EQ(GetSoundHandleTotalSamples(Sound), FRAMES);
        EXPECT_EQ(GetSoundHandleTotalSamples(Sound3D), FRAMES);
        // Valid loop points may change the kind of a sound, so a loop call that reported failure
        // but acted on this handle would show here.
        EXPECT_EQ(Sound_GetHandleRecord(Sound, 0)->Kind, SOUND_KIND_NORMAL) << "a refused loop point converts nothing";
        EXPECT_EQ(GetSoftSoundSampleCount(Soft), SOFT_FRAMES);
        // No refused call may have queued frames, including those that named this player with a
        // bad source or a bad range.
        EXPECT_EQ(GetSoftSoundPlayerStockedSamples(Player, nullptr), 0);
        EXPECT_EQ(IsMusicHandlePlaying(Music), 0);
        int value = 0;
        // Reads the left value of the last frame, index 255. A write at index 256 that was clamped
        // instead of refused would have landed here and replaced 0x1111, for example with 5.
        EXPECT_EQ(ReadSoftSoundSample(Soft, SOFT_FRAMES - 1, &value, nullptr), 0);
        EXPECT_EQ(value, 0x1111);
    }
    // Registers a name for removal and hands it back, so that it can be wrapped around the name at
    // the place where the file is written.
    std::wstring File(const wchar_t* name)
    {
        Files.push_back(name);
        return name;
    }

    // Kept for the whole test because rows pass its pointer and size on; resizing it would leave
    // the captured pointers dangling.
    std::vector<uint8_t> Wave;
    int Sound = -1, Sound3D = -1, DeletedSound = -1;
    int Soft = -1, DeletedSoft = -1, Player = -1, DeletedPlayer = -1;
    int Music = -1, DeletedMusic = -1;
    std::vector<std::wstring> Files;
};

// Two unit vectors at right angles, a valid facing and up pair, so the handle stays the only wrong
// argument in the orientation rows.
const VEC3 ONE{1.0f, 0.0f, 0.0f};
const VEC3 UP{0.0f, 1.0f, 0.0f};

} // namespace

TEST_F(SoundMisuse, SoundHandleFunctionsRefuseBadHandles)
{
    // A local copy, so the lambda below captures the number itself and needs no access to the
    // fixture.
    const int s = Sound;
    // The other arguments fit the real sound: channels lie within 0 to 7, and loop points such as
    // 10 and 500 samples or 1 and 10 ms (frames 44 and 441) lie within 1000. A result other than
    // -1 can then only mean that the handle was accepted. Keep this so when adding rows, or a row
    // may pass for the wrong reason.
    std::vector<ROW> rows = {
        {"DuplicateSoundHandle", [](int h) { return DuplicateSoundHandle(h, 1); }},
        {"PlaySoundHandle", [](int h) { return PlaySoundHandle(h, 1, 1); }},
        {"StopSoundHandle", [](int h) { return StopSoundHandle(h, 0); }},
        {"SetSoundHandleVolume", [](int h) { return SetSoundHandleVolume(200, h); }},
        {"SetSoundHandleVolumeLevel", [](int h) { return SetSoundHandleVolumeLevel(9000, h); }},
        {"SetSoundHandleChannelVolume", [](int h) { return SetSoundHandleChannelVolume(1, 200, h); }},
        {"SetSoundHandleChannelVolumeLevel", [](int h) { return SetSoundHandleChannelVolumeLevel(1, 9000, h); }},
        {"SetSoundHandlePan", [](int h) { return SetSoundHandlePan(100, h); }},
        {"SetSoundHandlePanLevel", [](int h) { return SetSoundHandlePanLevel(1000, h); }},
        {"SetSoundHandleFrequency", [](int h) { return SetSoundHandleFrequency(22050, h); }},
        {"ResetSoundHandleFrequency", [](int h) { return ResetSoundHandleFrequency(h); }},
        {"SetNextPlaySoundHandleVolume", [](int h) { return SetNextPlaySoundHandleVolume(200, h); }},
        {"SetNextPlaySoundHandleVolumeLevel", [](int h) { return SetNextPlaySoundHandleVolumeLevel(9000, h); }},
        {"SetNextPlaySoundHandleChannelVolume", [](int h) { return SetNextPlaySoundHandleChannelVolume(0, 9, h); }},
        {"SetNextPlaySoundHandleChannelVolumeLevel",
         [](int h) { return SetNextPlaySoundHandleChannelVolumeLevel(0, 9, h); }},
        {"SetNextPlaySoundHandlePan", [](int h) { return SetNextPlaySoundHandlePan(10, h); }},
        {"SetNextPlaySoundHandlePanLevel", [](int h) { return SetNextPlaySoundHandlePanLevel(10, h); }},
        {"SetNextPlaySoundHandleFrequency", [](int h) { return SetNextPlaySoundHandleFrequency(8000, h); }},
        {"SetSoundHandlePlayPosition", [](int h) { return SetSoundHandlePlayPosition(4, h); }},
        {"SetSoundHandlePlayPositionSamples", [](int h) { return SetSoundHandlePlayPositionSamples(1, h); }},
        {"SetSoundHandlePlayPositionMs", [](int h) { return SetSoundHandlePlayPositionMs(1, h); }},
        {"SetSoundHandleDeleteWhenStopped", [](int h) { return SetSoundHandleDeleteWhenStopped(1, h); }},
        {"SetSoundHandleLoopStartSamples", [](int h) { return SetSoundHandleLoopStartSamples(10, h); }},
        {"SetSoundHandleLoopStartMs", [](int h) { return SetSoundHandleLoopStartMs(1, h); }},
        {"SetSoundHandleLoopStartTime", [](int h) { return SetSoundHandleLoopStartTime(1, h); }},
        {"SetSoundHandleLoopEndSamples", [](int h) { return SetSoundHandleLoopEndSamples(500, h); }},
        {"SetSoundHandleLoopEndMs", [](int h) { return SetSoundHandleLoopEndMs(10, h); }},
        {"SetSoundHandleLoopAreaSamples", [](int h) { return SetSoundHandleLoopAreaSamples(10, 500, h); }},
        {"SetSoundHandleLoopAreaMs", [](int h) { return SetSoundHandleLoopAreaMs(1, 10, h); }},
        {"AddStreamSoundPartFromMemImage",
         [this](int h) { return AddStreamSoundPartFromMemImage(Wave.data(), Wave.size(), 0, h, 0, -1); }},
        {"IsSoundHandlePlaying", [](int h) { return IsSoundHandlePlaying(h); }},
        {"GetSoundHandleFrequency", [](int h) { return GetSoundHandleFrequency(h); }},
        {"GetSoundHandlePan", [](int h) { return GetSoundHandlePan(h); }},
        {"GetSoundHandleChannelVolume", [](int h) { return GetSoundHandleChannelVolume(0, h); }},
        {"GetSoundHandleChannelVolumeLevel", [](int h) { return GetSoundHandleChannelVolumeLevel(0, h); }},
        {"GetSoundHandleVolume", [](int h) { return GetSoundHandleVolume(h); }},
        {"GetSoundHandleVolumeLevel", [](int h) { return GetSoundHandleVolumeLevel(h); }},
        {"GetSoundHandlePlayPosition", [](int h) { return GetSoundHandlePlayPosition(h); }},
        {"GetSoundHandlePlayPositionSamples", [](int h) { return GetSoundHandlePlayPositionSamples(h); }},
        {"GetSoundHandlePlayPositionMs", [](int h) { return GetSoundHandlePlayPositionMs(h); }},
        {"GetSoundHandleTotalSamples", [](int h) { return GetSoundHandleTotalSamples(h); }},
        {"GetSoundHandleTotalTimeMs", [](int h) { return GetSoundHandleTotalTimeMs(h); }},
        {"GetSoundHandleLoopSamples", [](int h) { return LoopQuery(GetSoundHandleLoopSamples, h); }},
        {"GetSoundHandleLoopMs", [](int h) { return LoopQuery(GetSoundHandleLoopMs, h); }},
        {"DeleteSoundHandle", [](int h) { return DeleteSoundHandle(h, 0); }},
        // The several-handle play skips what it cannot use and says 0.
        {"PlaySoundHandles", [s](int h) {
             // Passes the same bad handle twice, so nothing in the list can be played. Since 0 is
             // the expected answer, a play that started the real sound would go unseen; the extra
             // query turns that case into -1.
             int handles[2] = {h, h};
             int result = PlaySoundHandles(handles, 2, 1, 1);
             return IsSoundHandlePlaying(s) == 0 ? result : -1;
         }, 0},
    };
    // The soft sound serves as the other kind: a live handle, but not one of these functions' own.
    Sweep(rows, BadHandles(Sound, DeletedSound, Soft));
    ExpectObjectsUntouched();
}

TEST_F(SoundMisuse, ThreeDimensionalFunctionsRefuseBadAndPlainHandles)
{
    // Captured by reference, which holds because the rows are only called inside this test body.
    SOUND_REVERB_PARAM param{};
    std::vector<ROW> rows = {
        {"SetSoundHandle3DPosition", [](int h) { return SetSoundHandle3DPosition(ONE, h); }},
        {"SetSoundHandle3DRadius", [](int h) { return SetSoundHandle3DRadius(3.0f, h); }},
        {"SetSoundHandle3DVelocity", [](int h) { return SetSoundHandle3DVelocity(ONE, h); }},
        {"SetSoundHandle3DInnerRadius", [](int h) { return SetSoundHandle3DInnerRadius(1.0f, h); }},
        {"SetSoundHandle3DConeAngles", [](int h) { return SetSoundHandle3DConeAngles(1.0f, 2.0f, h); }},
        {"SetSoundHandle3DConeVolumes", [](int h) { return SetSoundHandle3DConeVolumes(1.0f, 0.5f, h); }},
        {"SetSoundHandle3DOrientation", [](int h) { return SetSoundHandle3DOrientation(ONE, UP, h); }},
        {"SetSoundHandle3DFacing", [](int h) { return SetSoundHandle3DFacing(ONE, h); }},
        {"SetSoundHandle3DReverbPreset", [](int h) { return SetSoundHandle3DReverbPreset(3, h); }},
        {"SetSoundHandle3DReverbParam", [&param](int h) { return SetSoundHandle3DReverbParam(&param, h); }},
        {"SetNextPlaySoundHandle3DPosition", [](int h) { return SetNextPlaySoundHandle3DPosition(ONE, h); }},
        {"SetNextPlaySoundHandle3DRadius", [](int h) { return SetNextPlaySoundHandle3DRadius(2.0f, h); }},
        {"SetNextPlaySoundHandle3DVelocity", [](int h) { return SetNextPlaySoundHandle3DVelocity(ONE, h); }},
        {"GetSoundHandleReverbParam",
         [](int h) {
             // The whole record is filled with 0x5A and later compared byte by byte with an
             // equally filled array. A change to any field, or even to padding, turns the result
             // into 0 and fails the row.
             SOUND_REVERB_PARAM out;
             memset(&out, 0x5A, sizeof(out));
             int result = GetSoundHandleReverbParam(&out, h);
             uint8_t untouched[sizeof(out)];
             memset(untouched, 0x5A, sizeof(untouched));
             return memcmp(&out, untouched, sizeof(out)) == 0 ? result : 0;
         }},
    };
    // The forged values come from the 3D sound. Had they come from the plain one, the missing 3D
    // setting could be the reason for the refusal, and the handle check itself would not be
    // tested.
    std::vector<BAD_HANDLE> bad = BadHandles(Sound3D, DeletedSound, Soft);
    // This handle is live and of the right kind, so the functions must look at how the sound was
    // loaded and not just at whether the handle is valid.
    bad.push_back({"a handle loaded without 3D", Sound});
    Sweep(rows, bad);
    ExpectObjectsUntouched();
}

TEST_F(SoundMisuse, SoundIndexesOutOfRangeAreRefused)
{
    // Channels outside 0..7.
    std::vector<ROW> rows;
    // 8 is the first channel past the valid ones, and -1 the nearest below; the extremes catch
    // index arithmetic that overflows.
    for (int channel : {-1, 8, INT_MAX, INT_MIN}) {
        // The lambdas capture by copy because they run in the sweep after the loop has ended, when
        // a reference to channel would dangle.
        rows.push_back({"SetSoundHandleChannelVolume " + std::to_string(channel), [=](int h) { return SetSoundHandleChannelVolume(channel, 9, h); }});
        rows.push_back({"SetSoundHandleChannelVolumeLevel",
                        [=](int h) { return SetSoundHandleChannelVolumeLevel(channel, 9, h); }});
        rows.push_back({"SetNextPlaySoundHandleChannelVolume",
                        [=](int h) { return SetNextPlaySoundHandleChannelVolume(channel, 9, h); }});
        rows.push_back({"SetNextPlaySoundHandleChannelVolumeLevel",
                        [=](int h) { return SetNextPlaySoundHandleChannelVolumeLevel(channel, 9, h); }});
        rows.push_back({"GetSoundHandleChannelVolume", [=](int h) { return GetSoundHandleChannelVolume(channel, h); }});
        rows.push_back({"GetSoundHandleChannelVolumeLevel",
                        [=](int h) { return GetSoundHandleChannelVolumeLevel(channel, h); }});
    }
    // Play positions at or past the end, negative, and past 32 bits (which must not wrap to the start).
    for (uint64_t bytes : {uint64_t(FRAMES * 4), uint64_t(1) << 32, (uint64_t(1) << 32) + 4, UINT64_MAX})
        rows.push_back({"SetSoundHandlePlayPosition " + std::to_string(bytes), [=](int h) { return SetSoundHandlePlayPosition(bytes, h); }});
    // 999 is the last valid position, so 1000 is refused. The powers are chosen for the conversion
    // to bytes at 4 a frame: 2^30 samples make 2^32 bytes and 2^62 make 2^64, which would wrap to
    // 0 in 32 and 64 bits and look like a valid seek to the start.
    for (int64_t samples : {int64_t(-1), FRAMES, int64_t(1) << 30, int64_t(1) << 62, INT64_MAX, INT64_MIN})
        rows.push_back({"SetSoundHandlePlayPositionSamples " + std::to_string(samples),
                        [=](int h) { return SetSoundHandlePlayPositionSamples(samples, h); }});
    // 23 ms is frame 1014, just past the end. 100000000 ms is sample 4410000000, more than 32 bits
    // can hold. QUARTER_WRAP_MS is the case whose byte position wraps back inside the sound, to
    // byte 132.
    for (int64_t ms : {int64_t(-1), int64_t(23), int64_t(100000000), QUARTER_WRAP_MS, INT64_MAX, INT64_MIN})
        rows.push_back({"SetSoundHandlePlayPositionMs " + std::to_string(ms), [=](int h) { return SetSoundHandlePlayPositionMs(ms, h); }});
    // Loop points at or past the length or below -1; -1 itself has a meaning.
    for (int64_t sample : {FRAMES, FRAMES + 1, INT64_MAX, int64_t(-2), INT64_MIN}) {
        // 1000 itself is refused for the end point as well as the start point. For whole areas,
        // further down, the smallest end tried is 1001.
        rows.push_back({"SetSoundHandleLoopStartSamples " + std::to_string(sample),
                        [=](int h) { return SetSoundHandleLoopStartSamples(sample, h); }});
        rows.push_back({"SetSoundHandleLoopEndSamples " + std::to_string(sample),
                        [=](int h) { return SetSoundHandleLoopEndSamples(sample, h); }});
    }
    // 23 ms becomes sample 1014, and WRAP_MS would turn into sample 2 if the conversion wrapped, a
    // point that looks valid. The check therefore has to hold before or without such a wrap.
    for (int64_t ms : {int64_t(23), int64_t(100000), WRAP_MS, INT64_MAX, int64_t(-2), INT64_MIN}) {
        rows.push_back({"SetSoundHandleLoopStartMs " + std::to_string(ms), [=](int h) { return SetSoundHandleLoopStartMs(ms, h); }});
        rows.push_back({"SetSoundHandleLoopStartTime " + std::to_string(ms), [=](int h) { return SetSoundHandleLoopStartTime(ms, h); }});
        rows.push_back({"SetSoundHandleLoopEndMs " + std::to_string(ms), [=](int h) { return SetSoundHandleLoopEndMs(ms, h); }});
    }
    // Areas that are empty, reversed, start outside or end past the data (23 ms is past 1000 frames).
    const std::pair<int64_t, int64_t> areas[] = {{10, 10},      {500, 10},       {0, FRAMES + 1}, {-2, 10},
                                                 {INT64_MIN, 10}, {10, INT64_MAX}, {-1, -1}};
    // -1 has a meaning for a single loop point but not as both ends of an area, hence the pair of
    // -1. With INT64_MIN as the start, computing the length as end minus start would overflow, so
    // the bounds have to be checked first.
    for (auto area : areas) {
        rows.push_back({"SetSoundHandleLoopAreaSamples " + std::to_string(area.first) + " " + std::to_string(area.second),
                        [=](int h) { return SetSoundHandleLoopAreaSamples(area.first, area.second, h); }});
    }
    // The area from 0 to WRAP_MS is the hidden case: with a wrapped end it would become samples 0
    // to 2, a short but plausible loop.
    const std::pair<int64_t, int64_t> msAreas[] = {{10, 10},       {20, 10},       {0, 23},  {-2, 10},
                                                   {INT64_MIN, 10}, {1, INT64_MAX}, {0, WRAP_MS}, {-1, -1}};
    for (auto area : msAreas) {
        rows.push_back({"SetSoundHandleLoopAreaMs " + std::to_string(area.first) + " " + std::to_string(area.second),
                        [=](int h) { return SetSoundHandleLoopAreaMs(area.first, area.second, h); }});
    }
    // Buffer counts above 10 refuse a memory image; counts below 1 make one buffer.
    const uint8_t* wave = Wave.data();
    // Plain copies of the pointer and size, so the lambdas below hold these two values and do not
    // go through the fixture.
    size_t size = Wave.size();
    for (int count : {11, INT_MAX})
        rows.push_back({"CreateSoundHandleFromMemImage count " + std::to_string(count),
                        [=](int) { return CreateSoundHandleFromMemImage(wave, size, count); }});
    // Checks a handle the row has just made: the buffer count is read first, as the record belongs
    // to the handle, and then the handle is deleted so that the sweep's allocation count balances.
    // A failed creation has no record, gives -1 for the count and so returns -1.
    auto oneBuffer = [](int made) {
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(made, 0);
        int buffers = r != nullptr ? r->BufferCount : -1;
        DeleteSoundHandle(made, 0);
        return buffers == 1 ? 0 : -1;
    };
    // These rows expect 0, which here means that the call was accepted: a count of 0 or less is
    // raised to one buffer and not refused.
    for (int count : {0, -1, INT_MIN}) {
        rows.push_back({"DuplicateSoundHandle count " + std::to_string(count),
                        [=](int h) { return oneBuffer(DuplicateSoundHandle(h, count)); }, 0});
        rows.push_back({"CreateSoundHandleFromMemImage count " + std::to_string(count),
                        [=](int) { return oneBuffer(CreateSoundHandleFromMemImage(wave, size, count)); }, 0});
    }
    SweepValues(rows, Sound);

    // Reverb presets outside 0..29; the record given stays as it was.
    std::vector<ROW> presets;
    // 29 is the last preset, so 30 is the nearest bad value above and -1 the nearest below.
    for (int preset : {-1, 30, INT_MAX, INT_MIN}) {
        presets.push_back({"SetSoundHandle3DReverbPreset",
                           [=](int h) { return SetSoundHandle3DReverbPreset(preset, h); }});
        // Takes no handle, so the swept one is ignored; the preset has to be refused before it is
        // applied to any sound.
        presets.push_back({"SetAllSoundHandles3DReverbPreset",
                           [=](int) { return SetAllSoundHandles3DReverbPreset(preset, 0); }});
        presets.push_back({"GetSoundReverbPresetParam", [=](int) {
                               SOUND_REVERB_PARAM out;
                               memset(&out, 0x5A, sizeof(out));
                               int result = GetSoundReverbPresetParam(&out, preset);
                               // Looks at the last byte only: a preset copied over the whole
                               // record would replace the 0x5A there, and the row would give 0.
                               return reinterpret_cast<const uint8_t*>(&out)[sizeof(out) - 1] == 0x5A ? result : 0;
                           }});
    }
    // Run with the 3D sound, since the plain one would be refused for lacking 3D whatever the
    // preset.
    SweepValues(presets, Sound3D);
    ExpectObjectsUntouched();
}

TEST_F(SoundMisuse, SoftSoundFunctionsRefuseBadHandles)
{
    // A refused save must not even create this file. Its row looks for the file after the call, so
    // none of that name may exist beforehand.
    const std::wstring path = File(L"HvSoundMisuse_saved.wav");
    std::vector<ROW> rows = {
        {"MakeSoftSoundWithFormatOf", [](int h) { return MakeSoftSoundWithFormatOf(h, 4); }},
        {"CreateSoftSoundPlayerWithFormatOf", [](int h) { return CreateSoftSoundPlayerWithFormatOf(h); }},
        {"ReadSoftSoundSample",
         [](int h) {
             // Both outputs start at 7, and a change to either makes the row return 0 instead of
             // the expected -1. The other queries with outputs use the same marker.
             int a = 7, b = 7;
             int result = ReadSoftSoundSample(h, 0, &a, &b);
             return a == 7 && b == 7 ? result : 0;
         }},
        {"ReadSoftSoundSampleF",
         [](int h) {
             float a = 7, b = 7;
             int result = ReadSoftSoundSampleF(h, 0, &a, &b);
             return a == 7 && b == 7 ? result : 0;
         }},
        {"PutSoftSoundFrame", [](int h) { return PutSoftSoundFrame(h, 0, 1, 1); }},
        {"PutSoftSoundFrameFloat", [](int h) { return PutSoftSoundFrameFloat(h, 0, 0.5f, 0.5f); }},
        {"GetSoftSoundSpectrum",
         [](int h) {
             // Valid arguments for a 16-frame spectrum of 8 values, so only the handle can be at
             // fault. The return value alone is judged here, not the contents of the array.
             float values[8] = {7, 7, 7, 7, 7, 7, 7, 7};
             return GetSoftSoundSpectrum(h, 0, 0, 16, values, 8);
         }},
        {"GetSoftSoundSpectrumComplex",
         [](int h) {
             float values[8], second[8];
             return GetSoftSoundSpectrumComplex(h, 0, 0, 16, values, second, 8);
         }},
        {"SaveSoftSoundAsWaveFileW",
         [path](int h) {
             // GetFileAttributesW gives INVALID_FILE_ATTRIBUTES when there is no such file. If the
             // call reported -1 but left a file behind, the row returns 0 and fails.
             int result = SaveSoftSoundAsWaveFileW(h, path.c_str());
             return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? result : 0;
         }},
        {"GetSoftSoundDataPointer", [](int h) { return NullAsFailure(GetSoftSoundDataPointer(h)); }},
        {"GetSoftSoundFormat",
         [](int h) {
             int c = 7, b = 7, r = 7, f = 7;
             int result = GetSoftSoundFormat(h, &c, &b, &r, &f);
             return c == 7 && b == 7 && r == 7 && f == 7 ? result : 0;
         }},
        {"GetSoftSoundSampleCount", [](int h) { return GetSoftSoundSampleCount(h); }},
        {"CreateSoundHandleFromSoftSound", [](int h) { return CreateSoundHandleFromSoftSound(h, 1); }},
        {"DeleteSoftSoundHandle", [](int h) { return DeleteSoftSoundHandle(h); }},
    };
    std::vector<BAD_HANDLE> bad = BadHandles(Soft, DeletedSoft, Sound);
    // Soft sounds and their players are created by different functions, and neither may pass for
    // the other. This sweep hands a player to the soft sound functions, and the next one does the
    // reverse.
    bad.push_back({"a player", Player});
    Sweep(rows, bad);

    // A valid source for the player rows, so that the bad player handle is the only reason for a
    // refusal.
    const int soft = Soft;
    std::vector<ROW> players = {
        {"GetSoftSoundPlayerFormat",
         [](int h) {
             int c = 7, b = 7, r = 7;
             int result = GetSoftSoundPlayerFormat(h, &c, &b, &r);
             return c == 7 && b == 7 && r == 7 ? result : 0;
         }},
        {"IsSoftSoundPlayerPlaying", [](int h) { return IsSoftSoundPlayerPlaying(h); }},
        {"IsSoftSoundPlayerFinished", [](int h) { return IsSoftSoundPlayerFinished(h); }},
        {"GetSoftSoundPlayerStockedSamples",
         [](int h) {
             int ahead = 7;
             int result = GetSoftSoundPlayerStockedSamples(h, &ahead);
             return ahead == 7 ? result : 0;
         }},
        {"AddSoftSoundPlayerDataFromSoftSound player",
         [soft](int h) { return AddSoftSoundPlayerDataFromSoftSound(h, soft, 0, 4); }},
        {"AddSoftSoundPlayerData",
         [](int h) {
             // Four stereo frames of two values, exactly the count passed, so the data itself is
             // in order.
             int16_t frames[8] = {};
             return AddSoftSoundPlayerData(h, frames, 4);
         }},
        {"AddSoftSoundPlayerFrame", [](int h) { return AddSoftSoundPlayerFrame(h, 1, 1); }},
        {"ClearSoftSoundPlayer", [](int h) { return ClearSoftSoundPlayer(h); }},
        {"PlaySoftSoundPlayer", [](int h) { return PlaySoftSoundPlayer(h); }},
        {"HaltSoftSoundPlayer", [](int h) { return HaltSoftSoundPlayer(h); }},
        {"DeleteSoftSoundPlayerHandle", [](int h) { return DeleteSoftSoundPlayerHandle(h); }},
    };
    bad = BadHandles(Player, DeletedPlayer, Sound);
    bad.push_back({"a plain soft sound", Soft});
    Sweep(players, bad);

    // The source of a player's frames must be a plain soft sound.
    const int player = Player;
    std::vector<ROW> sources = {
        {"AddSoftSoundPlayerDataFromSoftSound source",
         [player](int h) { return AddSoftSoundPlayerDataFromSoftSound(player, h, 0, 4); }},
    };
    // Now the player is valid and the source is bad. The query of stocked samples in
    // ExpectObjectsUntouched later shows that none of these calls queued anything.
    bad = BadHandles(Soft, DeletedSoft, Sound);
    bad.push_back({"a player", Player});
    Sweep(sources, bad);
    ExpectObjectsUntouched();
}

TEST_F(SoundMisuse, SoftSoundIndexesAndCountsOutOfRangeAreRefused)
{
    std::vector<ROW> rows;
    // 256 is the first index past the last frame, and -1 the nearest below 0. At the extremes,
    // multiplying the index by the 4 bytes of a frame would overflow.
    for (int64_t index : {int64_t(-1), int64_t(SOFT_FRAMES), INT64_MAX, INT64_MIN}) {
        rows.push_back({"ReadSoftSoundSample", [=](int h) {
                            int a = 7, b = 7;
                            int result = ReadSoftSoundSample(h, index, &a, &b);
                            return a == 7 && b == 7 ? result : 0;
                        }});
        rows.push_back({"ReadSoftSoundSampleF", [=](int h) {
                            float a = 7, b = 7;
                            int result = ReadSoftSoundSampleF(h, index, &a, &b);
                            return a == 7 && b == 7 ? result : 0;
                        }});
        // Writes 5 and not 0x1111, so a write that reached the last frame would show in
        // ExpectObjectsUntouched.
        rows.push_back({"PutSoftSoundFrame", [=](int h) { return PutSoftSoundFrame(h, index, 5, 5); }});
        rows.push_back({"PutSoftSoundFrameFloat", [=](int h) { return PutSoftSoundFrameFloat(h, index, 0.5f, 0.5f); }});
    }
    // Spectra: first frame past the end, frame counts that are no power of
    // two from 16 to 65536, channels of 2 and more, value counts below 1;
    // nothing is written past the values given.
    struct SPECTRUM {
        int Channel;
        int64_t First;
        int Frames;
        int Values;
    };
    // Each entry has one fault. 8 is a power of two but below 16; 192 and 1000 lie in range but
    // are no powers of two. The last entry starts inside at frame 246 but would need frames up to
    // 261, past the last one at 255.
    const SPECTRUM spectra[] = {
        {0, SOFT_FRAMES, 16, 8},  {0, INT64_MAX, 16, 8}, {0, 0, 1000, 8}, {0, 0, 0, 8},   {0, 0, -16, 8},
        {0, 0, 8, 8},             {0, 0, 192, 8},        {0, 0, INT_MIN, 8}, {2, 0, 16, 8}, {INT_MAX, 0, 16, 8},
        {0, 0, 16, -1},           {0, 0, 16, INT_MIN},   {0, 0, 16, 0},   {0, SOFT_FRAMES - 10, 16, 8},
    };
    for (const SPECTRUM& sp : spectra) {
        // The entry's index goes into the name because many entries share one function. The copy
        // capture takes the whole entry, although the loop variable is a reference.
        rows.push_back({"GetSoftSoundSpectrum " + std::to_string(&sp - spectra), [=](int h) {
                            // Room for exactly 8 floats in guarded memory, so a call that writes
                            // past them faults at once instead of damaging other data. It is
                            // created inside the row, so it is released again before the sweep
                            // compares the allocation count.
                            HarvoTest::GuardedBytes values(std::string(8 * sizeof(float), '\0'));
                            return GetSoftSoundSpectrum(h, sp.Channel, sp.First, sp.Frames,
                                                        reinterpret_cast<float*>(values.Data), sp.Values);
                        }});
        rows.push_back({"GetSoftSoundSpectrumComplex " + std::to_string(&sp - spectra), [=](int h) {
                            HarvoTest::GuardedBytes values(std::string(8 * sizeof(float), '\0'));
                            HarvoTest::GuardedBytes second(std::string(8 * sizeof(float), '\0'));
                            return GetSoftSoundSpectrumComplex(h, sp.Channel, sp.First, sp.Frames,
                                                               reinterpret_cast<float*>(values.Data),
                                                               reinterpret_cast<float*>(second.Data), sp.Values);
                        }});
    }
    rows.push_back({"GetSoftSoundSpectrum null values", [](int h) { return GetSoftSoundSpectrum(h, 0, 0, 16, nullptr, 8); }});
    SweepValues(rows, Soft);

    // A player's frames: ranges outside the source, counts below 1, and data without a pointer.
    const int soft = Soft;
    // Same length and sample format as Soft but half the rate, so the range 0 to 4 is valid and
    // only the rate can cause the refusal. It is made before the sweep and deleted after it, which
    // keeps it out of the allocation comparison.
    const int other = MakeSoftSoundStereo16Bit22050Hz(SOFT_FRAMES);
    ASSERT_NE(other, -1);
    std::vector<ROW> players;
    // Besides the plain bounds, {INT64_MAX, 1} and {1, INT64_MAX} overflow when start and count
    // are added. A check that compares such a sum with the length could see a negative number and
    // let the range through.
    const std::pair<int64_t, int64_t> ranges[] = {{-1, 4},
                                                  {SOFT_FRAMES, 1},
                                                  {0, SOFT_FRAMES + 1},
                                                  {0, 0},
                                                  {0, -1},
                                                  {INT64_MAX, 1},
                                                  {1, INT64_MAX},
                                                  {INT64_MIN, INT64_MAX},
                                                  {SOFT_FRAMES - 1, INT64_MIN}};
    for (auto range : ranges)
        players.push_back({"AddSoftSoundPlayerDataFromSoftSound range", [=](int h) {
                               return AddSoftSoundPlayerDataFromSoftSound(h, soft, range.first, range.second);
                           }});
    players.push_back({"AddSoftSoundPlayerDataFromSoftSound other rate",
                       [=](int h) { return AddSoftSoundPlayerDataFromSoftSound(h, other, 0, 4); }});
    // The array holds 4 frames. INT_MAX frames would be 8589934588 bytes, more than 32 bits can
    // hold, and the call has to refuse them before it reads from the array.
    for (int count : {0, -1, INT_MIN, INT_MAX}) {
        players.push_back({"AddSoftSoundPlayerData count", [=](int h) {
                               int16_t frames[8] = {};
                               return AddSoftSoundPlayerData(h, frames, count);
                           }});
    }
    players.push_back({"AddSoftSoundPlayerData null", [](int h) { return AddSoftSoundPlayerData(h, nullptr, 4); }});
    SweepValues(players, Player);
    DeleteSoftSoundHandle(other);

    // Negative and impossible sizes make nothing.
    std::vector<ROW> makes;
    // 2^40 frames are a valid positive number but need 1 TiB even as 8-bit mono, so the request
    // must fail cleanly. INT64_MAX overflows as soon as it is multiplied by 4 bytes a frame.
    for (int64_t count : {int64_t(-1), INT64_MIN, INT64_MAX, int64_t(1) << 40}) {
        makes.push_back({"MakeSoftSoundMono8Bit22050Hz", [=](int) { return MakeSoftSoundMono8Bit22050Hz(count); }});
        makes.push_back({"MakeSoftSoundStereo16Bit44100Hz", [=](int) { return MakeSoftSoundStereo16Bit44100Hz(count); }});
        // The one maker that uses the swept handle: Soft supplies a valid format, which leaves the
        // count as the only fault.
        makes.push_back({"MakeSoftSoundWithFormatOf", [=](int h) { return MakeSoftSoundWithFormatOf(h, count); }});
    }
    // Channels, bits and rate, with one of them wrong in each entry. With INT_MAX, products such
    // as channels times bits overflow an int, so each value has to be limited before the frame
    // size is worked out.
    const int formats[][3] = {{0, 16, 44100}, {-1, 16, 44100}, {2, 0, 44100}, {2, -8, 44100}, {2, 16, 0},
                              {2, 16, -1},    {INT_MAX, 16, 44100}, {2, INT_MAX, 44100}, {2, 16, INT_MAX}};
    for (const auto& f : formats)
        makes.push_back({"CreateSoftSoundPlayer format", [=](int) { return CreateSoftSoundPlayer(f[0], f[1], f[2]); }});
    SweepValues(makes, Soft);
    ExpectObjectsUntouched();
}

TEST_F(SoundMisuse, MusicFunctionsRefuseBadHandles)
{
    std::vector<ROW> rows = {
        {"PlayMusicHandle", [](int h) { return PlayMusicHandle(h, 1); }},
        {"StopMusicHandle", [](int h) { return StopMusicHandle(h); }},
        {"IsMusicHandlePlaying", [](int h) { return IsMusicHandlePlaying(h); }},
        {"GetMusicHandlePlayPositionMs", [](int h) { return GetMusicHandlePlayPositionMs(h); }},
        {"SetMusicHandleVolume", [](int h) { return SetMusicHandleVolume(100, h); }},
        {"DeleteMusicHandle", [](int h) { return DeleteMusicHandle(h); }},
    };
    // Music is an empty handle with nothing loaded. That is enough here, because the bad handles
    // have to be refused before any music data matters.
    Sweep(rows, BadHandles(Music, DeletedMusic, Sound));
    ExpectObjectsUntouched();
}

// The capture pass, the beep and the Ogg comment readers take counts and indexes too.
TEST_F(SoundMisuse, CountsFrequenciesAndCommentIndexesOutOfRangeAreRefused)
{
    const int s = Sound;
    ASSERT_EQ(PlaySoundHandle(s, 1, 1), 0);
    // Moves the playing sound to sample 100, a position that a refused pass can be seen to leave
    // alone.
    ASSERT_EQ(ProcessSoundCapture(100), 0);
    std::vector<ROW> rows;
    for (int frames : {-1, INT_MIN})
        rows.push_back({"ProcessSoundCapture", [=](int) {
                            // A negative count must not move the playing sound back or forward. If
                            // the position is no longer 100, the row returns 0 and fails even when
                            // the call itself reported -1.
                            int result = ProcessSoundCapture(frames);
                            return GetSoundHandlePlayPositionSamples(s) == 100 ? result : 0;
                        }});
    // 22051 is one more than half of 44100, so it stands for the nearest value above the range, as
    // 0 does for the nearest below.
    for (int frequency : {0, -1, 22051, INT_MIN, INT_MAX})
        rows.push_back({"SetBeepToneFrequency", [=](int) { return SetBeepToneFrequency(frequency); }});

    std::vector<int16_t> tone = HarvoTest::ToneSamples(2000, 1, 22050, 440.0);
    // The reader takes a narrow path, while File and WriteBytes take a wide one; the spellings
    // must name the same file.
    std::string path = "HvSoundMisuse_comments.ogg";
    File(L"HvSoundMisuse_comments.ogg");
    HarvoTest::WriteBytes(L"HvSoundMisuse_comments.ogg",
                          HarvoTest::EncodeVorbis(tone, 1, 22050, {"TITLE=misuse", "ARTIST=nobody at all"}));
    // The file has two comments, so 0 and 1 are valid and 2 is the first index past them.
    for (int index : {-1, 2, INT_MAX, INT_MIN}) {
        rows.push_back({"GetOggCommentFromFile", [=](int) {
                            char name[16] = "untouched", value[16] = "untouched";
                            int result = GetOggCommentFromFile(path.c_str(), index, name, 16, value, 16);
                            return strcmp(name, "untouched") == 0 && strcmp(value, "untouched") == 0 ? result : 0;
                        }});
    }
    // None of these rows uses the handle, so Sound merely fills the parameter.
    SweepValues(rows, Sound);
    // Buffers that end at an unreadable page take no byte past their size, also with sizes below 1.
    for (int size : {4, 1, 0, -1, INT_MIN}) {
        SCOPED_TRACE(size);
        HarvoTest::GuardedBytes name(std::string(4, 'x')), value(std::string(4, 'x'));
        // Places the pointer so that exactly size bytes remain before the unreadable page: size 4
        // starts at offset 0 and size 1 at offset 3. Sizes of 0 or less start at the page itself,
        // where writing even a terminator would fault.
        char* n = name.Data + 4 - (size > 0 ? size : 0);
        char* v = value.Data + 4 - (size > 0 ? size : 0);
        EXPECT_EQ(GetOggCommentFromFile(path.c_str(), 1, n, size, v, size), 0);
        // Both texts are longer than the buffers, so they have to be cut, with the terminator in
        // the last byte. At size 1 that leaves only the terminator.
        if (size > 0) {
            EXPECT_EQ(n[size - 1], '\0');
        }
    }
    char name[16], value[16];
    // Reads the same comment with enough room, since "nobody at all" takes 14 bytes with its
    // terminator. This shows that the small buffers above were tried on a comment that can be
    // read.
    ASSERT_EQ(GetOggCommentFromFile(path.c_str(), 1, name, 16, value, 16), 0);
    EXPECT_STREQ(name, "ARTIST");
    EXPECT_STREQ(value, "nobody at all");
    ExpectObjectsUntouched();
}

namespace {

// Parks a Theora movie's decoding thread for the scope, so that the frames it decodes ahead do not move the
// allocation count that the sweeps compare.
class HeldDecoder {
public:
    // Follows the graph to its shared image, the movie record and the decoder. If a link is
    // missing, Decoder stays null and Parked() stays false, so the caller must check Parked()
    // before relying on a still allocation count.
    explicit HeldDecoder(int graph)
    {
        GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
        MOVIE_HANDLE_RECORD* movie = record != nullptr && record->SharedImage != nullptr
                                         ? Movie_GetRecord(record->SharedImage->MovieHandle)
                                         : nullptr;
        Decoder = movie != nullptr ? movie->Decoder : nullptr;
        if (Decoder == nullptr) return;
        // The request alone stops nothing, because the thread may be in the middle of a frame. The
        // wait that follows ends once the thread is held or has stopped; in both cases it decodes
        // no more frames.
        SetHold(1);
        IsParked = HarvoTest::ReachesState(Decoder, {THEORA_DECODE_HELD, THEORA_DECODE_STOPPED});
    }
    ~HeldDecoder()
    {
        // Lets the thread go on. The object keeps a plain pointer to the decoder, so it must go
        // out of scope before the movie is deleted; as a local in a test body it does so before
        // TearDown.
        if (Decoder != nullptr) SetHold(0);
    }
    bool Parked() const { return IsParked; }

private:
    void SetHold(int hold)
    {
        // The decoding thread runs at the same time, so HoldRequest is changed only under the
        // decoder's lock.
        THEORA_LOCK(Decoder);
        Decoder->HoldRequest = hold;
        Thread_LeaveLock(&Decoder->Lock);
    }
    // Borrowed from the movie record and not deleted here.
    THEORA_DECODER* Decoder = nullptr;
    bool IsParked = false;
};

// Adds a real movie, a graph without one and a deleted graph to the sound objects, whose Sound
// serves as the handle of another kind.
class MovieMisuse : public SoundMisuse {
protected:
    void SetUp() override
    {
        SoundMisuse::SetUp();
        HarvoTest::TEST_MOVIE movie;
        movie.Frames = 6;
        movie.Sample = HarvoTest::FlatFrameSample;
        // Written through File, so the movie is removed again even if opening it fails.
        ASSERT_TRUE(HarvoTest::WriteFileBytes(File(L"HvSoundMisuse_movie.ogv"), HarvoTest::EncodeTestMovie(movie)));
        MovieGraph = ReadGraphFromFileW(L"HvSoundMisuse_movie.ogv");
        Plain = HarvoTest::MakeSolidGraph(8, 8, 10, 20, 30);
        // Made the same way as Plain, so once disposed of it differs only in being stale.
        DeletedGraph = HarvoTest::MakeSolidGraph(8, 8, 10, 20, 30);
        DisposeGraph(DeletedGraph);
        for (int h : {MovieGraph, Plain, DeletedGraph}) ASSERT_NE(h, -1);
        // Confirms that the graph really carries the movie; frames 0 to 5 are then the valid ones.
        ASSERT_EQ(GetGraphMovieFrameCount(MovieGraph), 6);
    }
    // Returns a fresh list on each call, because the same functions are swept with two
    // expectations: -1 for bad graphs and 0 for a graph without a movie. The arguments are valid
    // for the test movie, so only the graph decides the result.
    std::vector<ROW> Controls()
    {
        return {
            {"PlayGraphMovie", [](int g) { return PlayGraphMovie(g, 1, 0); }},
            {"PauseGraphMovie", [](int g) { return PauseGraphMovie(g, 0); }},
            {"IsGraphMoviePlaying", [](int g) { return IsGraphMoviePlaying(g); }},
            {"SeekGraphMovieTime", [](int g) { return SeekGraphMovieTime(g, 10); }},
            {"SeekGraphMovieFrame", [](int g) { return SeekGraphMovieFrame(g, 1); }},
            {"GetGraphMovieTime", [](int g) { return GetGraphMovieTime(g); }},
            {"GetGraphMovieFrame", [](int g) { return GetGraphMovieFrame(g); }},
            {"GetGraphMovieFrameCount", [](int g) { return GetGraphMovieFrameCount(g); }},
            {"GetGraphMovieFrameDuration", [](int g) { return GetGraphMovieFrameDuration(g); }},
            {"AdvanceGraphMovieFrames", [](int g) { return AdvanceGraphMovieFrames(g, 1); }},
            {"SetGraphMovieRate", [](int g) { return SetGraphMovieRate(g, 1.5); }},
            {"SetGraphMovieVolume", [](int g) { return SetGraphMovieVolume(5000, g); }},
            {"SetGraphMovieLinearVolume", [](int g) { return SetGraphMovieLinearVolume(128, g); }},
        };
    }
    int MovieGraph = -1, Plain = -1, DeletedGraph = -1;
};

} // namespace

TEST_F(MovieMisuse, MovieFunctionsRefuseBadGraphs)
{
    std::vector<ROW> rows = Controls();
    rows.push_back({"GetGraphMovieFrameChangeTime", [](int g) { return GetGraphMovieFrameChangeTime(g); }});
    rows.push_back({"GetGraphMovieFrameImage", [](int g) {
                        // The update flag must keep its 7 when the graph is refused; NullAsFailure
                        // turns the null image into the -1 the row expects.
                        int updated = 7;
                        int64_t result = NullAsFailure(GetGraphMovieFrameImage(g, &updated, 0));
                        return updated == 7 ? result : 0;
                    }});
    rows.push_back({"GetGraphMovieArgbImage", [](int g) { return NullAsFailure(GetGraphMovieArgbImage(g)); }});
    // Must stand before the sweep reads its first allocation count, and it lasts until the end of
    // the test. A frame decoded ahead between the two counts would otherwise look like a leak.
    HeldDecoder held(MovieGraph);
    ASSERT_TRUE(held.Parked());
    Sweep(rows, BadHandles(MovieGraph, DeletedGraph, Sound));

    // A graph without a movie: the controls and queries answer 0 and do nothing.
    std::vector<ROW> plain = Controls();
    // Replaces the default -1, since these calls treat a graph without a movie as nothing to do
    // and not as an error.
    for (ROW& row : plain) row.Failure = 0;
    // Added after the loop so that it keeps its own -1: unlike the controls, this query has no
    // neutral answer for a graph without a movie.
    plain.push_back({"GetGraphMovieFrameChangeTime", [](int g) { return GetGraphMovieFrameChangeTime(g); }, -1});
    plain.push_back({"GetGraphMovieFrameImage",
                     [](int g) { return NullAsFailure(GetGraphMovieFrameImage(g, nullptr, 0)); }});
    SweepValues(plain, Plain);
    EXPECT_EQ(GetGraphMovieFrameCount(MovieGraph), 6);
}

TEST_F(MovieMisuse, MoviePositionsAndRatesOutOfRangeAreRefused)
{
    // The frame duration is in microseconds, so six of them divided by 1000 give the length in
    // milliseconds; 40000 a frame would make 240. The division rounds down, and the 1 added below
    // makes sure the time lies past the end.
    const int64_t total = GetGraphMovieFrameDuration(MovieGraph) * 6 / 1000;
    // Frame 2 is neither the first nor the last, so a refused seek that still jumped to an end of
    // the movie would be noticed.
    ASSERT_EQ(SeekGraphMovieFrame(MovieGraph, 2), 0);
    std::vector<ROW> rows;
    for (int frame : {6, 7, INT_MAX})
        rows.push_back({"SeekGraphMovieFrame", [=](int g) { return SeekGraphMovieFrame(g, frame); }});
    for (int ms : {static_cast<int>(total) + 1, INT_MAX})
        rows.push_back({"SeekGraphMovieTime", [=](int g) { return SeekGraphMovieTime(g, ms); }});
    // -1e-9 catches checks that round to zero first. NaN compares false with everything, so a test
    // for rate below 0 would let it through; it has to be caught explicitly.
    for (double rate : {-1.0, -1e-9, -static_cast<double>(INFINITY), static_cast<double>(NAN)})
        rows.push_back({"SetGraphMovieRate", [=](int g) { return SetGraphMovieRate(g, rate); }});
    SweepValues(rows, MovieGraph);
    EXPECT_EQ(GetGraphMovieFrame(MovieGraph), 2) << "a refused seek leaves the movie where it was";
    // Steps of 0 or fewer frames change nothing; a negative frame or time stands at the start.
    for (int frames : {0, -1, INT_MIN}) {
        // Accepted with 0, not refused, so it cannot be a row of the sweep above; the frame is
        // read afterwards to show that a negative step does not go backwards.
        EXPECT_EQ(AdvanceGraphMovieFrames(MovieGraph, frames), 0);
        EXPECT_EQ(GetGraphMovieFrame(MovieGraph), 2);
    }
    for (int frame : {-1, INT_MIN}) {
        // Moves away from the start first, otherwise finding frame 0 afterwards would prove
        // nothing.
        ASSERT_EQ(SeekGraphMovieFrame(MovieGraph, 3), 0);
        EXPECT_EQ(SeekGraphMovieFrame(MovieGraph, frame), 0);
        EXPECT_EQ(GetGraphMovieFrame(MovieGraph), 0);
    }
    for (int ms : {-1, INT_MIN}) {
        ASSERT_EQ(SeekGraphMovieFrame(MovieGraph, 3), 0);
        // Unlike a time past the end, which is refused with -1, a negative time succeeds and is
        // taken as 0, just as a negative frame is.
        EXPECT_EQ(SeekGraphMovieTime(MovieGraph, ms), 0);
        EXPECT_EQ(GetGraphMovieFrame(MovieGraph), 0);
    }
}

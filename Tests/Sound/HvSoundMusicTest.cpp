// Music handles and MIDI through the MCI sequencer (no synthesizer under the
// null device, yet the sequencer plays and sends its end notice), the
// background music's fall-back to a sound handle, DirectMusic modes, and
// sounds and music from the test program's own resources.
#include "../Core/HvCoreTestSupport.h"
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvSystem.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;

namespace {

// Checks the music calls end to end on a library started for each test, reading results both from
// return values and from the library's own records, MusicState and SoundState. Small MIDI files
// are built in memory, loaded from there or through a temporary file, then played, looped, stopped
// and deleted. Playback ends through window messages, so a test that waits for an end has to keep
// dispatching them. One music plays at a time, and data the sequencer refuses goes on as a sound
// handle, which the fall-back tests follow through MusicState.
class MusicHandles : public HarvoTest::StartedLibrary {
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has left the test body, so the flag and the
        // files are dealt with here, ahead of the base class's part.
        System_SetAsyncLoadFlag(0);
        for (const std::wstring& path : Files) HarvoTest::RemoveFile(path);
        StartedLibrary::TearDown();
    }
    // Writes the bytes under a relative, prefixed name and records the path for TearDown to
    // remove. A test that uses one name twice overwrites its first file.
    std::wstring File(const wchar_t* name, const std::vector<uint8_t>& bytes)
    {
        std::wstring path = std::wstring(L"HvMusicTest_") + name;
        HarvoTest::WriteBytes(path, bytes);
        Files.push_back(path);
        return path;
    }
    std::vector<std::wstring> Files;
};

// Appends the value high byte first, as MIDI chunk lengths are stored: 13 becomes 0, 0, 0, 13.
void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// A format-0 MIDI file: notes of the given ticks (96 per quarter at 120 bpm: 192 per second).
std::vector<uint8_t> Midi(int notes, int ticks)
{
    std::vector<uint8_t> track;
    for (int i = 0; i < notes; i++) {
        uint8_t key = static_cast<uint8_t>(60 + i);
        // Nine bytes a note: note-on after no delay, then note-off after a delay of two bytes with
        // seven bits each. 96 ticks give 0x80 0x60, and 200 give 0x81 0x48. Two bytes hold at most
        // 16383 ticks, and the key stays a valid 7-bit number for up to 68 notes.
        const uint8_t on[] = {0, 0x90, key, 0x40, static_cast<uint8_t>(0x80 | (ticks >> 7)),
                              static_cast<uint8_t>(ticks & 0x7F), 0x80, key, 0x40};
        track.insert(track.end(), on, on + sizeof(on));
    }
    // The end-of-track event, which has to close the track and is counted in the chunk length
    // written below.
    const uint8_t end[] = {0, 0xFF, 0x2F, 0};
    track.insert(track.end(), end, end + sizeof(end));
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    Put32(&file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Dispatches messages until the condition holds, at most about five seconds of passes.
template <typename CONDITION>
bool DispatchUntil(CONDITION condition)
{
    // The end notice of MCI arrives as a window message, so sleeping alone would never let the
    // condition change. The condition is tested before the first pass and once more after the last
    // sleep, up to 1001 times, so one that keeps state must bear repeated calls.
    for (int i = 0; i < 1000; i++) {
        if (condition()) return true;
        System_DispatchWindowMessages();
        WinAPI.Sleep(5);
    }
    return condition();
}

} // namespace

TEST_F(MusicHandles, LoadsKeepTheMidiData)
{
    std::vector<uint8_t> midi = Midi(2, 48);
    int fromImage = CreateMusicHandleFromMemImage(midi.data(), midi.size());
    int fromFile = CreateMusicHandleFromFileW(File(L"a.mid", midi).c_str());
    for (int h : {fromImage, fromFile}) {
        MUSIC_HANDLE_RECORD* m = Music_GetRecord(h, 0);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->DataSize, midi.size());
        EXPECT_EQ(memcmp(m->Data, midi.data(), midi.size()), 0);
        EXPECT_EQ(m->Volume, 255);
    }
    int before = Handle_GetCount(HANDLE_TYPE_MUSIC);
    {
        // The open error names the path as given, not made absolute.
        HarvoTest::LogCapture log(L"HvMusicOpenError.txt");
        EXPECT_EQ(CreateMusicHandleFromFileW(L"HvMusicTest_none.mid"), -1);
        EXPECT_NE(log.Text().find("Music File Open Error : HvMusicTest_none.mid\r\n"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MUSIC), before) << "no handle left behind";
    System_SetAsyncLoadFlag(1);
    // The flag is on for this one call only. The playing query below comes before the record is
    // read, because its wait is what completes the load whose size is then compared.
    int queued = CreateMusicHandleFromMemImage(midi.data(), midi.size());
    System_SetAsyncLoadFlag(0);
    ASSERT_NE(queued, -1);
    EXPECT_EQ(IsMusicHandlePlaying(queued), 0) << "waits for the load";
    EXPECT_EQ(Music_GetRecord(queued, 0)->DataSize, midi.size());
    EXPECT_NE(CreateEmptyMusicHandle(), -1);
    // A music sound handle streams WAVE from the file and keeps others compressed.
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(std::vector<int16_t>(2000, 7));
    int saved = GetSoundCreateDataType();
    // Both files hold the same WAVE bytes and differ only in name, so the extension decides the
    // data type, in capitals too. The create type saved above must read the same afterwards: the
    // loader may not leave its own choice behind for later sounds.
    int streamed = CreateMusicSoundHandleFromFileW(File(L"b.WAV", wave).c_str());
    int kept = CreateMusicSoundHandleFromFileW(File(L"c.snd", wave).c_str());
    ASSERT_NE(streamed, -1);
    ASSERT_NE(kept, -1);
    EXPECT_EQ(Sound_GetHandleRecord(streamed, 0)->Parts[0].DataType, STREAM_DATA_FROM_SOURCE);
    EXPECT_EQ(Sound_GetHandleRecord(kept, 0)->Parts[0].DataType, STREAM_DATA_COMPRESSED);
    EXPECT_EQ(GetSoundCreateDataType(), saved);
    EXPECT_EQ(DeleteAllMusicHandles(), 0);
}

// The sequencer plays the temporary file, ends with its notice, loops from
// the start and stops; the temporary file goes with the stop.
TEST_F(MusicHandles, MciPlaysEndsLoopsAndStops)
{
    ASSERT_EQ(SoundState.MidiPlayMode, 0);
    // The sequencer only moves on with a MIDI output to play to.
    HMODULE winmm = LoadLibraryA("winmm.dll");
    // Looked up at run time; a missing library or function leaves the pointer null, which skips
    // the test just as a count of zero devices does.
    auto outputs = reinterpret_cast<UINT(WINAPI*)()>(
        reinterpret_cast<void*>(winmm != nullptr ? GetProcAddress(winmm, "midiOutGetNumDevs") : nullptr));
    if (outputs == nullptr || outputs() == 0) GTEST_SKIP() << "no MIDI output device";
    // 24 ticks at 192 a second last an eighth of a second, far inside the five seconds of waiting.
    std::vector<uint8_t> midi = Midi(1, 24);
    int h = CreateMusicHandleFromMemImage(midi.data(), midi.size());
    ASSERT_EQ(PlayMusicHandle(h, SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(IsMusicHandlePlaying(h), 1);
    EXPECT_GE(GetMusicHandlePlayPositionMs(h), 0);
    EXPECT_TRUE(DispatchUntil([&] { return IsMusicHandlePlaying(h) == 0; })) << "the end notice closes it";
    EXPECT_EQ(GetMusicHandlePlayPositionMs(h), -1) << "no device open";

    // Four notes of 96 ticks make 384 ticks, two seconds: long enough to see the position climb,
    // short enough for a restart within the wait.
    std::vector<uint8_t> longer = Midi(4, 96);
    int looped = CreateMusicHandleFromMemImage(longer.data(), longer.size());
    ASSERT_EQ(PlayMusicHandle(looped, SOUND_PLAY_LOOP), 0);
    int64_t highest = 0;
    // A restart shows as a position below the highest seen: after 0, 700 and 1900, a reading of 30
    // ends the wait. The -1 of a closed device is also below the highest, so it is ruled out;
    // otherwise music that had simply stopped would count as looping.
    bool restarted = DispatchUntil([&] {
        int64_t at = GetMusicHandlePlayPositionMs(looped);
        if (at < highest && at >= 0) return true;
        highest = at > highest ? at : highest;
        return false;
    });
    EXPECT_TRUE(restarted) << "the loop starts again from the beginning, highest " << highest;
    EXPECT_EQ(IsMusicHandlePlaying(looped), 1);
    ASSERT_EQ(StopMusicHandle(looped), 0);
    EXPECT_EQ(IsMusicHandlePlaying(looped), 0);
    EXPECT_EQ(MusicState.Loop, 0);
    // A second play stops the first.
    ASSERT_EQ(PlayMusicHandle(looped, SOUND_PLAY_LOOP), 0);
    ASSERT_EQ(PlayMusicHandle(h, SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(MusicState.PlayingHandle, h);
    EXPECT_EQ(MusicState.Loop, 0);
    ASSERT_EQ(StopMusicHandle(h), 0);
    // Play type 0 returns once the music has ended.
    ASSERT_EQ(PlayMusicHandle(h, SOUND_PLAY_WAIT), 0);
    EXPECT_EQ(IsMusicHandlePlaying(h), 0);
    EXPECT_EQ(DeleteMusicHandle(looped), 0);
}

// What the sequencer refuses plays as a sound handle, the background music.
TEST_F(MusicHandles, BackgroundMusicFallsBackToASound)
{
    EXPECT_EQ(GetMusicPlayPositionMs(), -1) << "no background music";
    EXPECT_EQ(IsMusicPlaying(), 0);
    std::vector<int16_t> frames(20000, 1000);
    std::vector<uint8_t> wave = HarvoTest::Stereo16Wave(frames);
    // The call succeeds although the bytes are no MIDI: the music handle takes them as they are,
    // and only the refused play turns them into a sound.
    ASSERT_EQ(PlayMusicFromMemImage(wave.data(), wave.size(), SOUND_PLAY_LOOP), 0);
    ASSERT_EQ(MusicState.BackgroundIsSound, 1);
    int sound = MusicState.BackgroundHandle;
    EXPECT_EQ(IsSoundHandlePlaying(sound), 1);
    EXPECT_EQ(IsMusicPlaying(), 1);
    // Called directly, as if a notice from an earlier sequencer play came in late. Taking it for
    // the end of the current music would stop the looping sound.
    Sound_Platform_OnMciNotify();
    EXPECT_EQ(MusicState.MciPlaying, 1) << "a stray end notice leaves the looping music playing";
    EXPECT_EQ(IsSoundHandlePlaying(sound), 1);
    EXPECT_EQ(SetMusicVolume(128), 0);
    EXPECT_EQ(GetSoundHandleVolume(sound), 128);
    // Any music handle stops and deletes it.
    int other = CreateEmptyMusicHandle();
    ASSERT_EQ(StopMusicHandle(other), 0);
    // -1 means the handle no longer exists; a sound merely stopped would give 0.
    EXPECT_EQ(IsSoundHandlePlaying(sound), -1);
    EXPECT_EQ(MusicState.BackgroundHandle, 0);

    ASSERT_EQ(PlayMusicFileW(File(L"d.wav", wave).c_str(), SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(MusicState.BackgroundIsSound, 1);
    EXPECT_EQ(IsMusicPlaying(), 1);
    // A music handle played now stops that sound, though the music handle its
    // file was first loaded as is gone.
    std::vector<uint8_t> midi = Midi(1, 24);
    int tune = CreateMusicHandleFromMemImage(midi.data(), midi.size());
    // Read before the next play, since that play deletes the sound and the state can't be relied
    // on to name it afterwards.
    int fallback = MusicState.BackgroundHandle;
    ASSERT_EQ(PlayMusicHandle(tune, SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(IsSoundHandlePlaying(fallback), -1);
    EXPECT_EQ(StopMusicHandle(tune), 0);
    EXPECT_EQ(DeleteMusicHandle(tune), 0);
    // Broken MIDI data plays neither way.
    std::vector<uint8_t> broken = Midi(1, 24);
    // The header takes 14 bytes and the track's tag 4, so a cut at 20 falls in the middle of the
    // track length and no note is left.
    broken.resize(20);
    EXPECT_EQ(PlayMusicFromMemImage(broken.data(), broken.size(), SOUND_PLAY_BACKGROUND), 0)
        << "the music handle is made; its play falls back";
    EXPECT_EQ(IsMusicPlaying(), 0);
    int h = CreateMusicHandleFromMemImage(broken.data(), broken.size());
    // Played by its handle the same data reports -1, as there is no fall-back to a sound on this
    // path.
    EXPECT_EQ(PlayMusicHandle(h, SOUND_PLAY_BACKGROUND), -1);
    EXPECT_EQ(Sound_StopBackgroundMusic(), 0);
    EXPECT_EQ(MusicState.BackgroundHandle, 0);
}

TEST_F(MusicHandles, DirectMusicModesStartOrFallBack)
{
    std::vector<uint8_t> midi = Midi(1, 24);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(SetMidiPlayMode(mode), 0);
        ASSERT_EQ(Sound_Platform_IsOutputReady(), 1);
        int h = CreateMusicHandleFromMemImage(midi.data(), midi.size());
        ASSERT_NE(h, -1);
        // The mode is read back rather than assumed: where DirectMusic can't start, it has
        // returned to 0 and the handle carries no segment. Either outcome passes, and the loop
        // goes on to the next mode.
        if (SoundState.MidiPlayMode == 0) {
            EXPECT_EQ(Music_GetRecord(h, 0)->Segment, nullptr) << "fell back to MCI";
            continue;
        }
        EXPECT_NE(Music_GetRecord(h, 0)->Segment, nullptr);
        ASSERT_EQ(PlayMusicHandle(h, SOUND_PLAY_BACKGROUND), 0);
        EXPECT_EQ(SetMusicVolume(255), 0);
        ASSERT_EQ(StopMusicHandle(h), 0);
        EXPECT_EQ(IsMusicHandlePlaying(h), 0);
    }
    ASSERT_EQ(SetMidiPlayMode(0), 0);
    EXPECT_EQ(Sound_Platform_IsOutputReady(), 1);
    EXPECT_EQ(SetMidiPlayMode(3), -1);
}

TEST_F(MusicHandles, ResourcesByNameAndId)
{
    std::vector<uint8_t> expect;
    for (int i = 0; i < 16; i++) expect.push_back(static_cast<uint8_t>(i * 16));
    int byName = CreateSoundHandleFromResource("HVTESTWAVE", "SOUNDDATA", 1);
    // Name and type may be small integers in place of text pointers, the Windows convention for
    // resource ids; type 10 is RCDATA.
    int byId = CreateSoundHandleFromResource(reinterpret_cast<const char*>(101), reinterpret_cast<const char*>(10), 2);
    int byLen = CreateSoundHandleFromResourceLen("HVTESTWAVEXX", 10, reinterpret_cast<const char*>(10), 0, 1);
    int wide = CreateSoundHandleFromResourceW(L"HVTESTWAVE", L"SOUNDDATA", 1);
    EXPECT_EQ(byLen, -1) << "HVTESTWAVE is no RCDATA resource";
    byLen = CreateSoundHandleFromResourceLen(reinterpret_cast<const char*>(101), 0, "RCDATAX", 0, 1);
    EXPECT_EQ(byLen, -1);
    // The lengths cut the trailing X letters off, leaving HVTESTWAVE and SOUNDDATA. A lookup that
    // read on to the terminator would find nothing.
    byLen = CreateSoundHandleFromResourceLen("HVTESTWAVEXX", 10, "SOUNDDATAXX", 9, 1);
    for (int h : {byName, byId, byLen, wide}) {
        SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(h, 0);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Buffers[0].SampleCount, 16);
        EXPECT_EQ(memcmp(r->Buffers[0].WaveData->Data, expect.data(), 16), 0);
    }
    EXPECT_EQ(CreateSoundHandleFromResource("HVNONE", "SOUNDDATA", 1), -1);
    int music = CreateMusicHandleFromResource("HVTESTMIDI", "MIDIDATA");
    MUSIC_HANDLE_RECORD* m = Music_GetRecord(music, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->DataSize, 34u);
    EXPECT_EQ(memcmp(m->Data, "MThd", 4), 0);
    EXPECT_NE(CreateMusicHandleFromResourceLen("HVTESTMIDIZ", 10, "MIDIDATA", 8), -1);
    EXPECT_EQ(CreateMusicHandleFromResourceW(L"HVNONE", L"MIDIDATA"), -1);
    System_SetAsyncLoadFlag(1);
    // A queued load can't report the missing resource by its return value, unlike the direct call
    // above. The failure shows only after the wait, when the handle has no record.
    int queued = CreateMusicHandleFromResource("HVNONE", "MIDIDATA");
    System_SetAsyncLoadFlag(0);
    ASSERT_NE(queued, -1) << "returned at once";
    WaitAllAsyncLoads();
    EXPECT_EQ(Music_GetRecord(queued, 0), nullptr) << "the missing resource deleted it";
    // Integer ids go through the queued request as ids.
    System_SetAsyncLoadFlag(1);
    // The request has to carry 102 and 10 as numbers until the load runs; copying them as text
    // would read from those addresses.
    queued = CreateMusicHandleFromResource(reinterpret_cast<const char*>(102), reinterpret_cast<const char*>(10));
    System_SetAsyncLoadFlag(0);
    ASSERT_NE(queued, -1);
    WaitAllAsyncLoads();
    m = Music_GetRecord(queued, 0);
    ASSERT_NE(m, nullptr) << "the resource by id was found";
    EXPECT_EQ(m->DataSize, 34u);
    ASSERT_EQ(StartMusicFromResource("HVTESTMIDI", "MIDIDATA", SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(IsMusicPlaying(), 1);
    EXPECT_EQ(StartMusicFromResourceW(L"HVNONE", L"MIDIDATA", SOUND_PLAY_BACKGROUND), -1);
    // Wave data from a resource takes the same way as from memory: the sequencer refuses it and a
    // sound handle plays it.
    EXPECT_EQ(StartMusicFromResourceLen("HVTESTWAVE", 10, "SOUNDDATA", 9, SOUND_PLAY_BACKGROUND), 0);
    EXPECT_EQ(MusicState.BackgroundIsSound, 1);
}

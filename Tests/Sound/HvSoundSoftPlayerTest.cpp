// Soft-sound players on the WASAPI output of the null device: sizes, frames
// built from values, refusals, and a played queue whose frames land in the
// buffer in order while the stocked count falls until the player reports
// "finished"; clearing rewinds it, and a cleared player fed again finishes
// only after its new frames.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;

namespace {

using SoftSoundPlayers = HarvoTest::StartedLibrary;

SOFTSOUND_HANDLE_RECORD* Player(int handle)
{
    return Sound_GetSoftSoundRecord(handle);
}

std::vector<uint8_t> Queued(int handle)
{
    SOFTSOUND_HANDLE_RECORD* p = Player(handle);
    std::vector<uint8_t> bytes(static_cast<size_t>(RingBuffer_GetDataLength(&p->Ring)));
    RingBuffer_Read(&p->Ring, bytes.data(), static_cast<int>(bytes.size()), 1);
    return bytes;
}

// Frame i of the fed queue: both channels carry its index.
int16_t Value(int frame, int channel)
{
    return static_cast<int16_t>(channel == 0 ? frame % 30000 + 1 : -(frame % 30000) - 1);
}

} // namespace

TEST_F(SoftSoundPlayers, SizesFramesAndRefusals)
{
    int stereo = CreateSoftSoundPlayerStereo16Bit44100Hz();
    int mono8 = CreateSoftSoundPlayerMono8Bit22050Hz();
    ASSERT_NE(stereo, -1);
    ASSERT_NE(mono8, -1);
    EXPECT_EQ(Player(stereo)->BufferBytes, 176400);
    EXPECT_EQ(Player(stereo)->LeadBytes, 5512);
    EXPECT_EQ(Player(mono8)->BufferBytes, 22050);
    EXPECT_EQ(Player(mono8)->LeadBytes, 689);
    EXPECT_EQ(Player(stereo)->SilenceStart, -1);
    EXPECT_EQ(CreateSoftSoundPlayer(2, 16, 4194304), -1) << "16777216 bytes a second do not fit one buffer";
    int channels = 0, bits = 0, rate = 0;
    ASSERT_EQ(GetSoftSoundPlayerFormat(stereo, &channels, &bits, &rate), 0);
    EXPECT_EQ(channels * 100000 + bits * 1000 + rate / 1000, 2 * 100000 + 16 * 1000 + 44);

    int mono16 = CreateSoftSoundPlayerMono16Bit22050Hz();
    int stereo8 = CreateSoftSoundPlayerStereo8Bit44100Hz();
    ASSERT_EQ(AddSoftSoundPlayerFrame(mono16, 40000, 0), 0);
    ASSERT_EQ(AddSoftSoundPlayerFrame(mono16, -40000, 0), 0);
    ASSERT_EQ(AddSoftSoundPlayerFrame(stereo8, -5, 300), 0);
    EXPECT_EQ(Queued(mono16), (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80}));
    EXPECT_EQ(Queued(stereo8), (std::vector<uint8_t>{0, 255}));
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(mono16, nullptr), 2);

    int soft22 = MakeSoftSoundStereo16Bit22050Hz(100);
    int soft44 = MakeSoftSoundStereo16Bit44100Hz(100);
    int16_t* samples = static_cast<int16_t*>(GetSoftSoundDataPointer(soft44));
    for (int i = 0; i < 200; i++) samples[i] = static_cast<int16_t>(i * 100);
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(stereo, soft22, 0, 10), -1) << "other rate";
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(stereo, soft44, 0, 0), -1) << "no frames";
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(stereo, soft44, 95, 6), -1) << "past the end";
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(stereo, stereo, 0, 1), -1) << "a player as the source";
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(soft44, soft44, 0, 1), -1) << "a plain sound as the player";
    int int32 = CreateSoftSoundPlayer(2, 32, 44100);
    int float32 = Sound_MakeSoftSound(2, 32, 44100, 10, 1);
    ASSERT_NE(int32, -1);
    ASSERT_NE(float32, -1);
    EXPECT_EQ(AddSoftSoundPlayerDataFromSoftSound(int32, float32, 0, 1), -1) << "float frames into an integer player";
    EXPECT_EQ(AddSoftSoundPlayerData(soft44, samples, 1), -1);
    EXPECT_EQ(AddSoftSoundPlayerData(stereo, nullptr, 1), -1) << "no frames to read";
    EXPECT_EQ(AddSoftSoundPlayerData(stereo, samples, 0), -1) << "a zero count is refused";
    EXPECT_EQ(AddSoftSoundPlayerFrame(soft44, 0, 0), -1);
    EXPECT_EQ(PlaySoftSoundPlayer(soft44), -1);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(soft44), -1);
    EXPECT_EQ(IsSoftSoundPlayerFinished(soft44), -1);
    EXPECT_EQ(GetSoftSoundPlayerFormat(soft44, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(DeleteSoftSoundPlayerHandle(soft44), -1);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(stereo, nullptr), 0);
    ASSERT_EQ(AddSoftSoundPlayerDataFromSoftSound(stereo, soft44, 90, 10), 0);
    std::vector<uint8_t> expect(reinterpret_cast<uint8_t*>(samples + 180), reinterpret_cast<uint8_t*>(samples + 200));
    EXPECT_EQ(Queued(stereo), expect);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(stereo, nullptr), 10);
    // Deleting all plain soft sounds keeps the players, and the reverse.
    EXPECT_EQ(DeleteAllSoftSounds(), 0);
    EXPECT_EQ(GetSoftSoundSampleCount(soft22), -1);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(stereo, nullptr), 10);
    EXPECT_EQ(DeleteAllSoftSoundPlayers(), 0);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(stereo, nullptr), -1);
}

// A player whose looping buffer cannot be made says so in one open log line
// and stays out of the player list, so deleting it unlinks nothing.
TEST_F(SoftSoundPlayers, ABufferThatCannotBeMadeIsLoggedAndLeavesTheListAlone)
{
    SOFTSOUND_HANDLE_RECORD record = {};
    record.Format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    record.Buffer.Valid = 1; // a buffer in use is never made again
    HANDLE_LIST_NODE* first = SoundState.PlayerHead.Next;
    int result = 0;
    std::wstring log = HarvoTest::CaptureLog([&] { result = Sound_SetupSoftSoundPlayer(&record); });
    record.Buffer.Valid = 0;
    RingBuffer_Terminate(&record.Ring);
    EXPECT_EQ(result, -1);
    const std::wstring line = L"ソフトサウンドプレイヤー用サウンドバッファの作成に失敗しました";
    EXPECT_NE(log.find(line), std::wstring::npos);
    EXPECT_EQ(log.find(line + L"\n"), std::wstring::npos) << "the line is left open";
    EXPECT_EQ(record.PlayerLinked, 0);
    EXPECT_EQ(SoundState.PlayerHead.Next, first);
}

// Playing and halting a player ask for a started sound system, as every other
// player function does: with the flag down neither touches the player.
TEST_F(SoftSoundPlayers, PlayAndHaltNeedTheStartedSystem)
{
    int player = CreateSoftSoundPlayerStereo16Bit44100Hz();
    ASSERT_NE(player, -1);
    ASSERT_EQ(AddSoftSoundPlayerFrame(player, 100, 100), 0);
    struct {
        const char* Name;
        int (*Call)(int);
        int Playing; // the player's state before the call
    } const rows[] = {{"play", PlaySoftSoundPlayer, 0}, {"halt", HaltSoftSoundPlayer, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.Playing) ASSERT_EQ(PlaySoftSoundPlayer(player), 0);
        ASSERT_EQ(IsSoftSoundPlayerPlaying(player), row.Playing);
        SoundState.Started = 0;
        int result = row.Call(player);
        SoundState.Started = 1;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(IsSoftSoundPlayerPlaying(player), row.Playing) << "left as it was";
    }
    EXPECT_EQ(HaltSoftSoundPlayer(player), 0);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(player), 0);
}

// The fed frames arrive in the buffer in order, the stock only falls, and
// after the last frame has played the player reports "finished".
TEST_F(SoftSoundPlayers, PlaysTheQueueOutAndFinishes)
{
    const int frames = 12000;
    int player = CreateSoftSoundPlayerStereo16Bit44100Hz();
    ASSERT_NE(player, -1);
    std::vector<int16_t> fed;
    for (int i = 0; i < frames; i++) {
        fed.push_back(Value(i, 0));
        fed.push_back(Value(i, 1));
    }
    ASSERT_EQ(AddSoftSoundPlayerData(player, fed.data(), frames / 2), 0);
    for (int i = frames / 2; i < frames; i++) ASSERT_EQ(AddSoftSoundPlayerFrame(player, Value(i, 0), Value(i, 1)), 0);
    EXPECT_EQ(IsSoftSoundPlayerFinished(player), 0);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(player), 0);
    ASSERT_EQ(PlaySoftSoundPlayer(player), 0);
    EXPECT_EQ(PlaySoftSoundPlayer(player), 0) << "already playing";
    EXPECT_EQ(IsSoftSoundPlayerPlaying(player), 1);

    SOFTSOUND_HANDLE_RECORD* p = Player(player);
    const int16_t* buffer = static_cast<const int16_t*>(p->Buffer.WaveData->Data);
    int last = frames + 1, checked = 0, finished = 0;
    for (int round = 0; round < 2000 && finished != 1; round++) {
        Thread_EnterLock(&HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock, HV_HERE);
        int stocked = GetSoftSoundPlayerStockedSamples(player, nullptr);
        int written = frames - stocked, wrong = -1;
        for (; checked < written && wrong < 0; checked++) {
            if (buffer[checked * 2] != Value(checked, 0) || buffer[checked * 2 + 1] != Value(checked, 1))
                wrong = checked;
        }
        Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock);
        ASSERT_EQ(wrong, -1);
        ASSERT_LE(stocked, last);
        last = stocked;
        finished = IsSoftSoundPlayerFinished(player);
        if (finished != 1) WinAPI.Sleep(5);
    }
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(checked, frames);
    // Silence follows the last frame.
    int after = (p->WritePos / 4 + 44100 - frames) % 44100;
    for (int i = 0; i < after && i < 1000; i++) ASSERT_EQ(buffer[(frames + i) * 2], 0) << i;

    // New frames revive it without a new start.
    ASSERT_EQ(AddSoftSoundPlayerFrame(player, 5, 5), 0);
    EXPECT_EQ(IsSoftSoundPlayerFinished(player), 0);
    ASSERT_EQ(ClearSoftSoundPlayer(player), 0);
    EXPECT_EQ(GetSoftSoundPlayerStockedSamples(player, nullptr), 0);
    EXPECT_EQ(IsSoftSoundPlayerPlaying(player), 0);
    EXPECT_EQ(IsSoftSoundPlayerFinished(player), 0) << "a cleared player has not played out";
    EXPECT_EQ(p->SilenceStart, -1);
    EXPECT_EQ(HaltSoftSoundPlayer(player), 0);
}

// A cleared player fed again reports "finished" only once the play cursor
// has passed its last new frame, not as soon as the frames are in the buffer.
// The mixer is held while the answer and the cursor are read.
TEST_F(SoftSoundPlayers, ClearedPlayerFinishesAfterItsNewFrames)
{
    // Fewer frames than one refill writes, so they all go in at the start.
    const int frames = 1000;
    int player = CreateSoftSoundPlayerStereo16Bit44100Hz();
    ASSERT_NE(player, -1);
    ASSERT_EQ(AddSoftSoundPlayerFrame(player, 1, 1), 0);
    ASSERT_EQ(ClearSoftSoundPlayer(player), 0);
    std::vector<int16_t> fed(2 * frames, 700);
    ASSERT_EQ(AddSoftSoundPlayerData(player, fed.data(), frames), 0);
    ASSERT_EQ(PlaySoftSoundPlayer(player), 0);
    SOFTSOUND_HANDLE_RECORD* p = Player(player);
    const uint32_t size = static_cast<uint32_t>(p->BufferBytes);
    int finished = 0;
    uint32_t previous = 0, played = 0;
    for (int round = 0; round < 4000 && finished != 1; round++) {
        Thread_EnterLock(&HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock, HV_HERE);
        Thread_EnterLock(&SoundState.SelfMixing.Lock, HV_HERE);
        finished = IsSoftSoundPlayerFinished(player);
        uint32_t cursor = 0, write = 0;
        SoundBuffer_GetPlayPosition(&p->Buffer, &cursor, &write);
        Thread_LeaveLock(&SoundState.SelfMixing.Lock);
        Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock);
        played += (cursor % size + size - previous) % size;
        previous = cursor % size;
        if (finished != 1) WinAPI.Sleep(1);
    }
    ASSERT_EQ(finished, 1);
    EXPECT_GE(played / 4, static_cast<uint32_t>(frames)) << "finished before the frames played";
    EXPECT_EQ(DeleteSoftSoundPlayerHandle(player), 0);
}

// The beep on the WASAPI output of the null device: the slots hold the sine
// computed here, the service keeps the playing slot filled and raises its
// volume after the mute, a frequency change moves to the next slot and stops
// the previous one, a stop fades and halts the tone, and the focus pause
// halts and resumes it.
#include "HvSoundTestWave.h"

#include "Harvo.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Harvo;

namespace {

using BeepTone = HarvoTest::StartedLibrary;

struct SoundLock {
    SoundLock() { Thread_EnterLock(&HandleTypes[HANDLE_TYPE_SOUND].Lock, HV_HERE); }
    ~SoundLock() { Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_SOUND].Lock); }
};

template <typename CONDITION>
bool WaitFor(CONDITION condition)
{
    for (int i = 0; i < 1000; i++) {
        {
            SoundLock lock;
            if (condition()) return true;
        }
        WinAPI.Sleep(5);
    }
    SoundLock lock;
    return condition();
}

// The count frames written last (just behind WritePos) against one period of
// 44100 / frequency frames, ending at Phase; the first distance that differs, or -1.
int FirstWrongFrame(const BEEP_SLOT& slot, int frequency, int count)
{
    int period = 44100 / frequency;
    const int16_t* frames = static_cast<const int16_t*>(slot.Buffer.WaveData->Data);
    for (int d = 0; d < count; d++) {
        int frame = ((slot.WritePos - 1 - d) % BEEP_BUFFER_FRAMES + BEEP_BUFFER_FRAMES) % BEEP_BUFFER_FRAMES;
        int phase = ((slot.Phase - 1 - d) % period + period) % period;
        double expect = std::trunc(std::sin(phase * (6.2831855 / period)) * 32765.0);
        if (std::fabs(frames[frame] - expect) > 2.0) return d;
    }
    return -1;
}

} // namespace

TEST_F(BeepTone, SlotsHoldTheSineAndRotate)
{
    EXPECT_EQ(StopBeepTone(), 0) << "no beep yet";
    EXPECT_EQ(SetBeepToneFrequency(0), -1);
    EXPECT_EQ(SetBeepToneFrequency(22051), -1);
    SOUND_MODULE_STATE& s = SoundState;
    ASSERT_EQ(StartBeepTone(), 0);
    EXPECT_EQ(s.BeepFrequency, 1500);
    int first = s.BeepCurrent;
    EXPECT_EQ(s.BeepSlots[first].Period, 29);
    EXPECT_EQ(StartBeepTone(), 0) << "already on";
    // The service fills ahead of the cursor and raises the muted channel.
    ASSERT_TRUE(WaitFor([&] { return s.BeepSlots[first].WritePos != BEEP_FILL_FRAMES; }));
    ASSERT_TRUE(WaitFor([&] { return s.BeepSlots[first].Buffer.ChannelVolume[0] == 0; }));
    {
        SoundLock lock;
        EXPECT_EQ(FirstWrongFrame(s.BeepSlots[first], 1500, 2 * BEEP_FILL_FRAMES), -1);
    }

    ASSERT_EQ(SetBeepToneFrequency(1000), 0);
    int second = s.BeepCurrent;
    EXPECT_EQ(second, (first + 1) % BEEP_SLOT_COUNT);
    EXPECT_EQ(s.BeepSlots[second].Period, 44);
    {
        SoundLock lock;
        EXPECT_EQ(FirstWrongFrame(s.BeepSlots[second], 1000, BEEP_FILL_FRAMES), -1);
    }
    EXPECT_EQ(s.BeepSlots[first].Buffer.ChannelVolume[0], -10000);
    ASSERT_TRUE(WaitFor([&] { return SoundBuffer_IsPlaying(&s.BeepSlots[first].Buffer) == 0; }));
    EXPECT_EQ(SoundBuffer_IsPlaying(&s.BeepSlots[second].Buffer), 1);
    EXPECT_EQ(SetBeepToneFrequency(1000), 0) << "the same frequency changes nothing";
    EXPECT_EQ(s.BeepCurrent, second);

    ASSERT_EQ(StopBeepTone(), 0);
    EXPECT_EQ(s.BeepSlots[second].Buffer.ChannelVolume[0], -5000);
    ASSERT_TRUE(WaitFor([&] { return SoundBuffer_IsPlaying(&s.BeepSlots[second].Buffer) == 0; }));
    EXPECT_EQ(s.BeepOn, 0);
}

// Without an output no beep function reports work it could not do.
TEST_F(BeepTone, BeepFunctionsRefuseWithoutAnOutput)
{
    ASSERT_EQ(Sound_TerminateSystem(), 0);
    EXPECT_EQ(StartBeepTone(), -1);
    EXPECT_EQ(StopBeepTone(), -1);
    EXPECT_EQ(SetBeepToneFrequency(1000), -1);
    ASSERT_EQ(Sound_InitializeSystem(), 0);
    EXPECT_EQ(StopBeepTone(), 0) << "no beep on";
}

// The focus pause stops the beep where it is and the resume starts it again
// from there; a beep stopped during the pause stays stopped.
TEST_F(BeepTone, FocusPauseHaltsAndResumesTheBeep)
{
    SOUND_MODULE_STATE& s = SoundState;
    ASSERT_EQ(StartBeepTone(), 0);
    SOUND_BUFFER_RECORD* beep = &s.BeepSlots[s.BeepCurrent].Buffer;
    ASSERT_TRUE(WaitFor([&] { return beep->PlayPosition > 0; }));
    ASSERT_EQ(Sound_SuspendSoundHandles(1), 0);
    uint32_t paused = 0, write = 0;
    {
        SoundLock lock;
        EXPECT_EQ(SoundBuffer_IsPlaying(beep), 0);
        SoundBuffer_GetPlayPosition(beep, &paused, &write);
    }
    WinAPI.Sleep(50);
    {
        SoundLock lock;
        EXPECT_EQ(SoundBuffer_IsPlaying(beep), 0) << "the service does not start it again";
        uint32_t now = 0;
        SoundBuffer_GetPlayPosition(beep, &now, &write);
        EXPECT_EQ(now, paused);
    }
    ASSERT_EQ(Sound_SuspendSoundHandles(0), 0);
    EXPECT_EQ(SoundBuffer_IsPlaying(beep), 1);
    EXPECT_EQ(beep->Loop, 1);

    ASSERT_EQ(Sound_SuspendSoundHandles(1), 0);
    ASSERT_EQ(StopBeepTone(), 0);
    ASSERT_EQ(Sound_SuspendSoundHandles(0), 0);
    EXPECT_EQ(SoundBuffer_IsPlaying(beep), 0);
}

// The beep: a sine tone generated into three rotating 16-bit mono buffers
// that belong to no sound handle. A frequency change fills the next slot and
// switches to it behind two short mutes; the service keeps the playing slot
// filled ahead of its cursor. Works on the beep fields of SoundState under
// the "Sound" type lock.
// Calls: HvClock, HvSoundBuffer, Windows/HvSoundWin, Windows/HvThreadWin; reads
// the records of HvHandle, HvSound.
#include "HvSound.h"
#include "HvClock.h"
#include "HvLog.h"
#include "HvMath.h"
#include "HvMemory.h"

namespace Harvo {

namespace {

constexpr int BEEP_RATE = 44100;
constexpr int BEEP_MAX_FREQUENCY = 22050;
constexpr int BEEP_MUTE_MS = 15;
constexpr int SILENT_LEVEL = -10000;

struct SoundLockScope {
    SoundLockScope() { Thread_EnterLock(&HandleTypes[HANDLE_TYPE_SOUND].Lock, HV_HERE); }
    ~SoundLockScope() { Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_SOUND].Lock); }
};

bool MarkElapsed(int time, int now)
{
    return now - time > BEEP_MUTE_MS || now < time;
}

// Starts a slot muted; the service raises it once the restart can no longer click.
void StartSlot(BEEP_SLOT* slot)
{
    SoundBuffer_ChangeChannelVolume(&slot->Buffer, 0, SILENT_LEVEL);
    SoundBuffer_Start(&slot->Buffer, 1);
    slot->UnmutePending = 1;
    slot->UnmuteTime = System_GetMillisecondClock();
    slot->StopPending = 0;
    slot->StopTime = 0;
}

// The frequency change under the lock held by the caller.
int SetFrequencyLocked(int f)
{
    SOUND_MODULE_STATE& s = SoundState;
    if (f == s.BeepFrequency) return 0;
    BEEP_SLOT* previous = &s.BeepSlots[s.BeepCurrent];
    s.BeepCurrent = (s.BeepCurrent + 1) % BEEP_SLOT_COUNT;
    BEEP_SLOT* slot = &s.BeepSlots[s.BeepCurrent];
    if (SoundBuffer_IsPlaying(&slot->Buffer) > 0) SoundBuffer_Halt(&slot->Buffer, 0);
    slot->WritePos = slot->Phase = 0;
    slot->UnmutePending = slot->StopPending = 0;
    slot->UnmuteTime = slot->StopTime = 0;
    slot->Period = BEEP_RATE / f;
    if (slot->Wave == nullptr || slot->WaveBytes < 2 * slot->Period) {
        int16_t* wave = static_cast<int16_t*>(Memory_Alloc(2 * static_cast<size_t>(slot->Period), HV_HERE));
        if (wave == nullptr) {
            Log_AddTextW(L"BEEP音用の作業用メモリの確保に失敗しました\n");
            return -1;
        }
        if (slot->Wave != nullptr) Memory_Free(slot->Wave);
        slot->Wave = wave;
        slot->WaveBytes = 2 * slot->Period;
    }
    float step = MATH_TWO_PI / static_cast<float>(slot->Period);
    for (int i = 0; i < slot->Period; i++) {
        float sine, cosine;
        Math_SinCosFast(static_cast<float>(i) * step, &sine, &cosine);
        slot->Wave[i] = static_cast<int16_t>(sine * 32765.0f);
    }
    if (Sound_FillBeepSlot(s.BeepCurrent) < 0) return -1;
    s.BeepFrequency = f;
    if (!s.BeepOn) return 0;
    SoundBuffer_ChangeChannelVolume(&previous->Buffer, 0, SILENT_LEVEL);
    previous->UnmutePending = 0;
    previous->StopPending = 1;
    previous->StopTime = System_GetMillisecondClock();
    StartSlot(slot);
    return 0;
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

int Sound_CreateBeepBuffers()
{
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, BEEP_RATE, BEEP_RATE * 2, 2, 16, 0};
    for (BEEP_SLOT& slot : SoundState.BeepSlots) {
        if (SoundBuffer_Create(&slot.Buffer, BEEP_BUFFER_FRAMES * 2, &f, nullptr, 0) < 0) {
            Log_AddTextW(L"BEEP音用のサウンドバッファの作成に失敗しました\n");
            return -1;
        }
    }
    return 0;
}

int Sound_EndBeep()
{
    SOUND_MODULE_STATE& s = SoundState;
    for (BEEP_SLOT& slot : s.BeepSlots) {
        if (slot.Buffer.Valid) SoundBuffer_Release(&slot.Buffer);
        if (slot.Wave != nullptr) Memory_Free(slot.Wave);
        slot = BEEP_SLOT{};
    }
    s.BeepFrequency = s.BeepOn = s.BeepCurrent = 0;
    return 0;
}

// Copies the next eighth of a second of the tone into the slot's buffer.
int Sound_FillBeepSlot(int index)
{
    BEEP_SLOT* slot = &SoundState.BeepSlots[index];
    void* region[2] = {nullptr, nullptr};
    uint32_t size[2] = {0, 0};
    if (slot->Wave == nullptr || slot->Period <= 0 ||
        SoundBuffer_LockRegion(&slot->Buffer, static_cast<uint32_t>(slot->WritePos) * 2, BEEP_FILL_FRAMES * 2,
                               &region[0], &size[0], &region[1], &size[1]) != 0) {
        Log_AddTextW(L"BEEP音用のサウンドバッファのロックに失敗しました\n");
        return -1;
    }
    for (int r = 0; r < 2; r++) {
        int16_t* out = static_cast<int16_t*>(region[r]);
        for (uint32_t i = 0; out != nullptr && i < size[r] / 2; i++) {
            out[i] = slot->Wave[slot->Phase];
            slot->WritePos = (slot->WritePos + 1) % BEEP_BUFFER_FRAMES;
            slot->Phase = (slot->Phase + 1) % slot->Period;
        }
    }
    SoundBuffer_UnlockRegion(&slot->Buffer, region[0], size[0], region[1], size[1]);
    return 0;
}

int Sound_ProcessBeep()
{
    int now = System_GetMillisecondClock();
    for (int i = 0; i < BEEP_SLOT_COUNT; i++) {
        BEEP_SLOT* slot = &SoundState.BeepSlots[i];
        if (!slot->Buffer.Valid) continue;
        if (SoundBuffer_IsPlaying(&slot->Buffer) > 0) {
            uint32_t play = 0, write = 0;
            SoundBuffer_GetPlayPosition(&slot->Buffer, &play, &write);
            int p = static_cast<int>(play / 2) % BEEP_BUFFER_FRAMES;
            // A cursor standing on the write position has the whole buffer ahead of it.
            int ahead = p < slot->WritePos ? slot->WritePos - p : slot->WritePos - p + BEEP_BUFFER_FRAMES;
            if (ahead <= BEEP_FILL_FRAMES) Sound_FillBeepSlot(i);
        }
        if (slot->UnmutePending && MarkElapsed(slot->UnmuteTime, now)) {
            SoundBuffer_ChangeChannelVolume(&slot->Buffer, 0, 0);
            slot->UnmutePending = 0;
            slot->UnmuteTime = 0;
        }
        if (slot->StopPending && MarkElapsed(slot->StopTime, now)) {
            SoundBuffer_Halt(&slot->Buffer, 0);
            slot->StopPending = 0;
            slot->StopTime = 0;
        }
    }
    return 0;
}

// ---- Public functions ---------------------------------------------------------------------------

// 0, or -1 for a frequency outside 1..22050 or when the tone cannot be made.
int SetBeepToneFrequency(int frequency)
{
    if (frequency <= 0 || frequency > BEEP_MAX_FREQUENCY || !Sound_Platform_IsOutputReady()) return -1;
    SoundLockScope lock;
    return SetFrequencyLocked(frequency);
}

// Starts the tone (1500 Hz unless a frequency was set); 0 also when it plays already.
int StartBeepTone()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SoundLockScope lock;
    SOUND_MODULE_STATE& s = SoundState;
    if (s.BeepOn) return 0;
    if (s.BeepFrequency == 0 && SetFrequencyLocked(1500) < 0) return -1;
    StartSlot(&s.BeepSlots[s.BeepCurrent]);
    s.BeepOn = 1;
    return 0;
}

// Fades the tone out; the service halts it. 0 whether or not it was on, -1 without an output.
int StopBeepTone()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SoundLockScope lock;
    SOUND_MODULE_STATE& s = SoundState;
    if (!s.BeepOn) return 0;
    BEEP_SLOT* slot = &s.BeepSlots[s.BeepCurrent];
    SoundBuffer_ChangeChannelVolume(&slot->Buffer, 0, -5000);
    slot->UnmutePending = 0;
    slot->UnmuteTime = 0;
    slot->StopPending = 1;
    slot->StopTime = System_GetMillisecondClock();
    s.BeepOn = 0;
    return 0;
}

} // namespace Harvo

// Sound buffers: the one layer through which every playable block of frames
// is created, filled, started, stopped, positioned and adjusted. A buffer is
// self-mixed (its frames in shared sample memory, played by the library's
// mixer) while capture mixing or a mixing output is on, else a platform
// buffer driven through the platform dispatchers.
// Calls: HvHandle, HvMath, HvSound, HvSoundConvert, Windows/HvSoundBufferWin,
// Windows/HvSoundWasapi, Windows/HvSoundXAudio2, Windows/HvThreadWin.
#include "HvSound.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

// Levels and pans are in hundredths of a decibel. At or below -10000, which is -100 dB, the gain
// becomes exactly 0 instead of the tiny 0.00001 the formula would give.
const int SILENT = -10000;

SOUND_SELF_MIXING_STATE& Mixer()
{
    return SoundState.SelfMixing;
}

class MixLock {
public:
    // Scoped hold on the mixer's lock: the destructor releases it on whichever return path ends
    // the scope. Membership of the mix list and the positions of a self-mixed buffer change under
    // it.
    MixLock() { Thread_EnterLock(&Mixer().Lock, HV_HERE); }
    ~MixLock() { Thread_LeaveLock(&Mixer().Lock); }
};

float Power10(float exponent)
{
    return Math_Pow(10.0f, exponent);
}

float VolumeToFactor(int volume)
{
    // A level of -2000 is -20 dB, so the exponent is -1 and the gain 0.1; level 0 gives 1.0.
    return volume <= SILENT ? 0.0f : Power10(static_cast<float>(volume) / 100.0f / 20.0f);
}

bool Near(float a, float b, float limit)
{
    return Math_Abs(a - b) < limit;
}

bool NearVec(VEC3 a, VEC3 b, float limit)
{
    return Near(a.x, b.x, limit) && Near(a.y, b.y, limit) && Near(a.z, b.z, limit);
}

// Positions from the sample count alone: a self-mixed buffer's play position
// estimated from the WASAPI clock while that estimate holds. Under capture
// mixing the capture pass, not the device, mixes the buffers, so the clock
// says nothing of where they are.
int EstimatePlayPosition(const SOUND_BUFFER_RECORD* b, uint32_t* play)
{
    const SOUND_MODULE_STATE& s = SoundState;
    // A Frequency of 0 or less stands for the format's own rate. The clock arithmetic below
    // assumes one buffer frame per 1/nSamplesPerSec second, which holds at that rate alone.
    int ownRate = b->Frequency <= 0 || b->Frequency == static_cast<int>(b->Format.nSamplesPerSec);
    // The estimate also needs unbroken play since StartTime was set. A changed frequency rules it
    // out even when the rate has gone back, because the frames played meanwhile did not follow the
    // clock.
    if (s.PlayPositionFromMixCursor || s.SelfMixing.CaptureMode || !b->Playing || !b->StartTimeValid ||
        b->FrequencyChanged || !ownRate) {
        return -1;
    }
    uint64_t position, frequency;
    if (Sound_Platform_GetWasapiClock(&position, &frequency) < 0 || frequency == 0) return -1;
    // position / frequency is the device time in seconds, turned here into frames at the buffer's
    // rate: position 96000 at frequency 48000 is 2 seconds, or 88200 frames at 44100 Hz. The
    // product is taken in double, so it cannot wrap as an integer would.
    uint64_t t = static_cast<uint64_t>(static_cast<double>(position) * b->Format.nSamplesPerSec /
                                       static_cast<double>(frequency));
    uint32_t align = b->Format.nBlockAlign;
    // The device has not yet reached the buffer's first frame. Without this case the unsigned
    // subtraction below would wrap to a huge elapsed time.
    if (t < b->StartTime) {
        *play = 0;
        return 0;
    }
    uint64_t elapsed = t - b->StartTime;
    uint64_t count = static_cast<uint64_t>(b->SampleCount);
    // With 1000 frames and 2500 elapsed, a looping buffer is at frame 500, and one that does not
    // loop stays at its end, frame 1000. The count > 0 test keeps the remainder from dividing by
    // zero.
    if (elapsed < count) *play = static_cast<uint32_t>(elapsed * align);
    else if (b->Loop && count > 0) *play = static_cast<uint32_t>(elapsed % count * align);
    else *play = static_cast<uint32_t>(count * align);
    return 0;
}

void PositionsFromRecord(const SOUND_BUFFER_RECORD* b, uint32_t* play, uint32_t* write)
{
    // The record counts frames while callers get bytes. The write position comes straight from the
    // record; the play position falls back to the same value when no clock estimate can be made.
    uint32_t reported = static_cast<uint32_t>(b->PlayPosition) * b->Format.nBlockAlign;
    if (write != nullptr) *write = reported;
    if (play != nullptr && EstimatePlayPosition(b, play) < 0) *play = reported;
}

// The frames of a self-mixed buffer as one or two regions.
int LockFromRecord(SOUND_BUFFER_RECORD* b, uint32_t offset, uint32_t size, void** region1, uint32_t* size1,
                   void** region2, uint32_t* size2)
{
    uint32_t align = b->Format.nBlockAlign;
    uint32_t length = static_cast<uint32_t>(b->SampleCount) * align;
    // With the offset inside the buffer and the size no longer than it, the range can pass the end
    // at most once, so two regions are enough.
    if (b->WaveData == nullptr || offset >= length || size > length) return -1;
    uint32_t first = offset / align;
    uint32_t count = size / align;
    uint8_t* data = static_cast<uint8_t*>(b->WaveData->Data);
    *region1 = data + offset;
    // The range wraps. With 1000 frames of 4 bytes, offset 3600 and size 800 give first 900 and
    // count 200: 400 bytes up to the end, then 400 from the start of the data.
    if (first + count > static_cast<uint32_t>(b->SampleCount)) {
        *size1 = (b->SampleCount - first) * align;
        *region2 = data;
        *size2 = (count + first - b->SampleCount) * align;
    } else {
        *size1 = size;
        *region2 = nullptr;
        *size2 = 0;
    }
    return 0;
}

// Stores a changed 3D value, tells the platform, and commits while the buffer plays.
template <typename STORE, typename TELL>
int Change3D(SOUND_BUFFER_RECORD* b, bool same, STORE store, TELL tell)
{
    if (!b->Is3D) return -1;
    // A value within the tolerance counts as unchanged: nothing is stored or sent, and Changed3D
    // is left as it was.
    if (same) return 0;
    // Stored before the platform is told, because the orientation setter is handed just the record
    // and has to find the new vectors there.
    store();
    if (!Sound_IsSelfMixing() && tell() < 0) return -1;
    b->Changed3D = 1;
    // A buffer that is not playing keeps Changed3D set, so the value waits for a later commit.
    if (SoundBuffer_IsPlaying(b) != 0) SoundBuffer_Commit3DChanges(b, 0);
    return 0;
}

} // namespace

// ---- Sample memory ----------------------------------------------------------------------

// One block: the record, then the frames and the stereo copy on 16-byte boundaries.
SOUND_WAVE_DATA* Sound_AllocWaveData(int size, int stereoCopy)
{
    if (size < 0) return nullptr;
    size_t total = sizeof(SOUND_WAVE_DATA) + 16 + static_cast<size_t>(size);
    // The stereo copy takes twice the bytes of the frames. The slack covers both roundings: for
    // size 100 the copy ends at most 15 + 100 + 15 + 200 = 330 bytes after the record, and 348 are
    // reserved.
    if (stereoCopy) total += 2 * static_cast<size_t>(size) + 32;
    uint8_t* block = static_cast<uint8_t*>(Memory_Alloc(total, HV_HERE));
    if (block == nullptr) return nullptr;
    SOUND_WAVE_DATA* data = reinterpret_cast<SOUND_WAVE_DATA*>(block);
    const uintptr_t align = 15;
    // Adding 15 and clearing the low four bits rounds up to the next multiple of 16: 0x1008
    // becomes 0x1010, and 0x1010 stays.
    uintptr_t frames = (reinterpret_cast<uintptr_t>(block + sizeof(SOUND_WAVE_DATA)) + align) & ~align;
    data->Data = reinterpret_cast<void*>(frames);
    data->StereoData = stereoCopy ? reinterpret_cast<void*>((frames + static_cast<uintptr_t>(size) + 15) &
                                                            ~static_cast<uintptr_t>(15))
                                  : nullptr;
    data->Size = size;
    // This first reference belongs to the caller; SoundBuffer_Create keeps it in the record
    // without adding another. As everything lies in one block, the last release frees the frames
    // and the stereo copy along with the record.
    data->RefCount = 1;
    return data;
}

// Self-mixed duplicates share one block of frames through this count, so frames written through
// one buffer are heard in its duplicates too.
SOUND_WAVE_DATA* Sound_AddRefWaveData(SOUND_WAVE_DATA* data)
{
    data->RefCount++;
    return data;
}

// 0, or -1 (nothing freed) when the count went below 0.
int Sound_ReleaseWaveData(SOUND_WAVE_DATA* data)
{
    data->RefCount--;
    if (data->RefCount < 0) return -1;
    if (data->RefCount == 0) Memory_Free(data);
    return 0;
}

float Sound_DecibelToLinear(float db)
{
    return Power10(db / 20.0f);
}

float Sound_LinearToDecibel(float factor)
{
    // The logarithm of 0 has no finite value, so the lowest finite float stands for silence.
    if (factor == 0.0f) return -3.4028235e38f;
    return static_cast<float>(20.0 * Math_Log10D(static_cast<double>(factor)));
}

float Sound_PanToFactor(int pan)
{
    if (pan <= -10000) return -1.0f;
    if (pan >= 10000) return 1.0f;
    if (pan == 0) return 0.0f;
    // The pan is the loss of the far side in hundredths of a decibel, and the factor is the share
    // taken from that side. Pan 2000 is 20 dB, a gain of 0.1, so the factor is 0.9; the capture
    // mixer then scales the left side by 1 - 0.9 = 0.1. The sign keeps the direction.
    float magnitude = 1.0f - Power10(-static_cast<float>(pan < 0 ? -pan : pan) / 100.0f / 20.0f);
    return pan < 0 ? -magnitude : magnitude;
}

// 0, or -1 after logging when the scratch cannot be had.
int Sound_AllocMixingScratch(int floatMixing, int frames)
{
    SOUND_SELF_MIXING_STATE& m = Mixer();
    m.FloatMixing = floatMixing;
    // The old scratch goes before the new one is requested, and no lock is taken here, so the
    // caller must see that no mixing pass is using it.
    if (m.Scratch != nullptr) Memory_Free(m.Scratch);
    m.Scratch = Memory_AllocZero(static_cast<size_t>(frames) * 8, HV_HERE);
    // A capacity of 0 goes with a null scratch, so the two fields agree after a failure as well.
    m.ScratchCapacity = m.Scratch != nullptr ? frames : 0;
    if (m.Scratch != nullptr) return 0;
    Log_AddTextW(L"自前ミキシング処理用のメモリの確保に失敗しました\n");
    return -1;
}

// Reads count bytes from the converter into the writer's regions; the bytes read.
// Two empty reads in a row end it even when the converter does not report its end.
uint32_t Sound_ReadConverterIntoWriter(STREAM_WRITER* writer, SOUND_CONVERT_STATE* converter, uint32_t count)
{
    uint32_t total = 0;
    int empty = 0;
    while (count > 0) {
        // The first region is filled before the second. Once the chosen one has no room, both are
        // full and the loop ends even if count is not used up.
        int r = writer->Room[0] > 0 ? 0 : 1;
        if (writer->Room[r] == 0) break;
        uint32_t n = count < writer->Room[r] ? count : writer->Room[r];
        uint32_t got = static_cast<uint32_t>(
            SoundConvert_ReadData(converter, writer->Region[r] + writer->Written[r], n));
        // One empty read is tried again unless the converter reports its end; a read that yields
        // bytes resets the count. This keeps a converter that stays empty from looping here
        // forever.
        if (got == 0 && (SoundConvert_IsAtEnd(converter) || ++empty >= 2)) break;
        if (got > 0) empty = 0;
        writer->Written[r] += got;
        writer->Room[r] -= got;
        count -= got;
        total += got;
    }
    return total;
}

// ---- Creation and release ---------------------------------------------------------------

int SoundBuffer_Create(SOUND_BUFFER_RECORD* b, uint32_t size, const WAVEFORMATEX* format,
                       const SOUND_BUFFER_RECORD* source, int is3D)
{
    // A record in use must be released first, since the lines below overwrite its pointers without
    // freeing what they refer to.
    if (b->Valid) return -1;
    if (source == nullptr && (format == nullptr || format->nBlockAlign == 0)) return -1;
    b->WaveData = nullptr;
    b->PlatformObject = nullptr;
    b->ReverbState = 0;
    b->ReverbTailStart = 0;
    b->Is3D = is3D;
    if (Sound_IsSelfMixing()) {
        // A source without sample memory has no frames the mixer could share, so it cannot be
        // duplicated while self-mixing is on.
        if (source != nullptr && source->WaveData == nullptr) return -1;
        // A duplicate takes a reference to the source's frames and ignores size; a new buffer gets
        // its own block, without a stereo copy.
        b->WaveData = source != nullptr ? Sound_AddRefWaveData(source->WaveData)
                                        : Sound_AllocWaveData(static_cast<int>(size), 0);
        if (b->WaveData == nullptr) return -1;
    } else if (SoundBuffer_Platform_Create(b, size, format, source, is3D) < 0) {
        return -1;
    }
    b->Playing = b->PlayPosition = b->MixPosition = b->Resampling = b->Loop = 0;
    b->ResamplePosition = 0.0;
    b->PanFactor = 0.0f;
    b->StartTimeValid = 0;
    b->StartTime = 0;
    b->FrequencyChanged = 0;
    b->InMixList = 0;
    b->VolumeFactor = 1.0f;
    if (source != nullptr) {
        b->Pan = source->Pan;
        memcpy(b->ChannelVolume, source->ChannelVolume, sizeof(b->ChannelVolume));
        b->Frequency = source->Frequency;
        b->SampleCount = source->SampleCount;
        b->Format = source->Format;
    } else {
        b->Pan = 0;
        memset(b->ChannelVolume, 0, sizeof(b->ChannelVolume));
        b->Frequency = -1;
        // A partial frame at the end is dropped: 10 bytes at 4 bytes per frame make 2 frames.
        b->SampleCount = static_cast<int>(size / format->nBlockAlign);
        b->Format = *format;
    }
    if (!is3D) {
        b->Valid = 1;
        return 0;
    }
    // Marked as changed so that the first commit computes the 3D result even if no value has been
    // set since creation.
    b->Changed3D = 1;
    if (!Sound_IsSelfMixing() && SoundBuffer_Platform_Init3D(b, source, is3D) < 0) {
        // Valid is still 0 here, so SoundBuffer_Release would refuse this record; what was
        // acquired above has to be given back on the spot.
        if (b->PlatformObject != nullptr) SoundBuffer_Platform_Release(b);
        if (b->WaveData != nullptr) Sound_ReleaseWaveData(b->WaveData);
        b->WaveData = nullptr;
        return -1;
    }
    if (source != nullptr) {
        b->Position3D = source->Position3D;
        b->Front3D = source->Front3D;
        b->Up3D = source->Up3D;
        b->Velocity3D = source->Velocity3D;
        b->ConeInnerAngle = source->ConeInnerAngle;
        b->ConeOuterAngle = source->ConeOuterAngle;
        b->ConeInnerVolume = source->ConeInnerVolume;
        b->ConeOuterVolume = source->ConeOuterVolume;
        b->Radius3D = source->Radius3D;
        b->InnerRadius3D = source->InnerRadius3D;
    } else {
        b->Position3D = VEC3{0, 0, 0};
        b->Front3D = VEC3{0, 0, 1};
        b->Up3D = VEC3{0, 1, 0};
        b->Velocity3D = VEC3{0, 0, 0};
    }
    // Set last, after the steps that can fail, because the other functions take Valid as the sign
    // of a complete record.
    b->Valid = 1;
    return 0;
}

int SoundBuffer_Duplicate(SOUND_BUFFER_RECORD* b, const SOUND_BUFFER_RECORD* source, int is3D)
{
    return SoundBuffer_Create(b, 0, nullptr, source, is3D);
}

int SoundBuffer_Release(SOUND_BUFFER_RECORD* b)
{
    if (!b->Valid) return -1;
    // Halting unlinks the record from the mix list before its frames are released; otherwise the
    // list would still lead the mixer to them. It must also come before Valid is cleared, as
    // SoundBuffer_Halt refuses an invalid record.
    if (b->Playing || b->InMixList) SoundBuffer_Halt(b, 0);
    if (b->PlatformObject != nullptr) SoundBuffer_Platform_Release(b);
    b->PlatformObject = nullptr;
    if (b->WaveData != nullptr) Sound_ReleaseWaveData(b->WaveData);
    b->WaveData = nullptr;
    b->Valid = 0;
    return 0;
}

// ---- State --------------------------------------------------------------------------------

int SoundBuffer_IsUsable(const SOUND_BUFFER_RECORD* b)
{
    if (!b->Valid) return 0;
    if (Sound_IsSelfMixing()) return 1;
    return SoundBuffer_Platform_HasObject(b);
}

// 1 or 0; -1 for a buffer that does not exist.
int SoundBuffer_IsPlaying(SOUND_BUFFER_RECORD* b)
{
    if (!b->Valid) return -1;
    if (Sound_IsSelfMixing()) return b->Playing;
    return SoundBuffer_Platform_IsPlaying(b);
}

int SoundBuffer_CheckReverbTail(SOUND_BUFFER_RECORD* b)
{
    if (!b->Valid || Sound_IsSelfMixing()) return -1;
    return SoundBuffer_Platform_CheckReverbTail(b);
}

// A self-mixed start resumes at the frame the mixer reached; it never rewinds.
int SoundBuffer_Start(SOUND_BUFFER_RECORD* b, int loop)
{
    if (!b->Valid) return -1;
    b->Loop = loop;
    if (!Sound_IsSelfMixing()) return SoundBuffer_Platform_Play(b, loop) < 0 ? -1 : 0;
    SOUND_SELF_MIXING_STATE& m = Mixer();
    MixLock lock;
    // Starting a buffer that is already listed must not link its node twice. Such a call updates
    // the loop flag and keeps the running StartTime.
    if (!b->InMixList) {
        b->InMixList = 1;
        Handle_PointerListAdd(&m.ListHead, &b->MixListNode, b);
        uint64_t outputRate = m.Format.nSamplesPerSec != 0 ? m.Format.nSamplesPerSec : b->Format.nSamplesPerSec;
        // The mixer's frame count converted to the buffer's rate. The 128-bit product cannot
        // overflow, however long the mixer has run. Without an output rate the two rates are taken
        // as equal.
        uint64_t now = static_cast<uint64_t>(static_cast<unsigned __int128>(m.FramesMixed) *
                                             b->Format.nSamplesPerSec / outputRate);
        // The moment at which frame 0 would have sounded. With 96000 frames mixed at 48000 Hz, now
        // is 88200 for a 44100 Hz buffer; resuming at frame 4410 gives 83790, so clock time minus
        // StartTime is the position again.
        b->StartTime = now - static_cast<uint64_t>(b->MixPosition);
        b->StartTimeValid = 1;
    }
    m.PendingMix += m.StartLead;
    b->Playing = 1;
    return 0;
}

// A pause: the positions stay.
int SoundBuffer_Halt(SOUND_BUFFER_RECORD* b, int cutTail)
{
    if (!b->Valid) return -1;
    if (!Sound_IsSelfMixing()) return SoundBuffer_Platform_Stop(b, cutTail) < 0 ? -1 : 0;
    MixLock lock;
    // Clearing the flag makes the next start link the node again and compute a new StartTime,
    // which keeps the time spent paused out of the position estimate. cutTail matters to platform
    // buffers alone.
    if (b->InMixList) {
        b->InMixList = 0;
        Handle_PointerListRemove(&b->MixListNode);
    }
    b->Playing = 0;
    return 0;
}

// ---- Positions and regions ------------------------------------------------------------------

int SoundBuffer_GetPlayPosition(SOUND_BUFFER_RECORD* b, uint32_t* play, uint32_t* write)
{
    if (!b->Valid) return -1;
    if (!Sound_IsSelfMixing()) {
        int result = SoundBuffer_Platform_GetPosition(b, play, write);
        if (result < 0) return -1;
        // A platform result of 2 hands the question back, and the answer then comes from the
        // record as for a self-mixed buffer.
        if (result != 2) return 0;
    }
    PositionsFromRecord(b, play, write);
    return 0;
}

// -1 for a position at or past the last frame.
int SoundBuffer_SetPlayPosition(SOUND_BUFFER_RECORD* b, uint32_t bytes)
{
    // The division drops a partial frame: byte 4003 at 4 bytes per frame is frame 1000. An empty
    // buffer refuses every position.
    if (!b->Valid || bytes / b->Format.nBlockAlign >= static_cast<uint32_t>(b->SampleCount)) return -1;
    if (!Sound_IsSelfMixing())
        return SoundBuffer_Platform_SetPlayPosition(b, bytes) < 0 ? -1 : 0;
    MixLock lock;
    int frame = static_cast<int>(bytes / b->Format.nBlockAlign);
    // The whole-frame and fractional positions move together under the lock, so that code holding
    // it does not find them apart.
    b->PlayPosition = b->MixPosition = frame;
    b->ResamplePosition = frame;
    if (b->Frequency < 0 || b->Frequency == static_cast<int>(b->Format.nSamplesPerSec)) b->Resampling = 0;
    // StartTime no longer matches the new position. Until a start links the buffer again,
    // positions are read from the record.
    b->StartTimeValid = 0;
    return 0;
}

int SoundBuffer_LockRegion(SOUND_BUFFER_RECORD* b, uint32_t offset, uint32_t size, void** region1, uint32_t* size1,
                           void** region2, uint32_t* size2)
{
    if (!b->Valid) return -1;
    if (!Sound_IsSelfMixing()) {
        int result = SoundBuffer_Platform_Lock(b, offset, size, region1, size1, region2, size2);
        if (result < 0) return -1;
        if (result != 2) return 0;
    }
    return LockFromRecord(b, offset, size, region1, size1, region2, size2);
}

int SoundBuffer_UnlockRegion(SOUND_BUFFER_RECORD* b, void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    if (!b->Valid) return -1;
    // The regions point straight into the sample memory, so what was written is already in place.
    if (Sound_IsSelfMixing()) return 0;
    return SoundBuffer_Platform_Unlock(b, region1, size1, region2, size2) < 0 ? -1 : 0;
}

// ---- Frequency, pan and volume ----------------------------------------------------------------

// 0 plays at the format's own rate.
int SoundBuffer_ChangeFrequency(SOUND_BUFFER_RECORD* b, int hz)
{
    if (!b->Valid) return -1;
    {
        MixLock lock;
        // The record is updated in both modes. The inner scope ends before the platform call,
        // which therefore runs without the mixer's lock.
        b->Frequency = hz == 0 ? -1 : hz;
        if (b->Frequency > 0 && b->Frequency != static_cast<int>(b->Format.nSamplesPerSec)) {
            b->Resampling = 1;
            // Resampling goes on from the whole frame the mixer has reached.
            b->ResamplePosition = b->MixPosition;
        } else if (Math_AbsD(b->ResamplePosition - b->MixPosition) < 0.0001) {
            // Back at the format's rate, resampling stops only if the fractional position lies on
            // that whole frame. At 100.5 against frame 100 it stays on, since dropping it would
            // make the sound jump by half a frame.
            b->Resampling = 0;
        }
        b->FrequencyChanged = 1;
    }
    if (Sound_IsSelfMixing()) return 0;
    return SoundBuffer_Platform_SetFrequency(b, hz) < 0 ? -1 : 0;
}

int SoundBuffer_GetFrequency(SOUND_BUFFER_RECORD* b, int* hz)
{
    if (!b->Valid) return -1;
    if (!Sound_IsSelfMixing()) {
        int result = SoundBuffer_Platform_GetFrequency(b, hz);
        if (result < 0) return -1;
        if (result != 2) return 0;
    }
    *hz = b->Frequency > 0 ? b->Frequency : static_cast<int>(b->Format.nSamplesPerSec);
    return 0;
}

int SoundBuffer_ChangePan(SOUND_BUFFER_RECORD* b, int pan)
{
    if (!b->Valid) return -1;
    b->Pan = pan < -10000 ? -10000 : pan > 10000 ? 10000 : pan;
    // The mixer works with VolumeFactor and PanFactor, not with the levels, so each change of a
    // level or pan has to be followed by this call to be heard.
    return SoundBuffer_ApplyVolumePan(b);
}

int SoundBuffer_GetPan(SOUND_BUFFER_RECORD* b, int* pan)
{
    if (!b->Valid) return -1;
    if (pan != nullptr) *pan = b->Pan;
    return 0;
}

int SoundBuffer_ChangeChannelVolume(SOUND_BUFFER_RECORD* b, int channel, int volume)
{
    if (!b->Valid || channel < 0 || channel >= SOUND_CHANNEL_VOLUMES) return -1;
    b->ChannelVolume[channel] = volume;
    return SoundBuffer_ApplyVolumePan(b);
}

int SoundBuffer_ChangeVolumeAllChannels(SOUND_BUFFER_RECORD* b, int volume)
{
    if (!b->Valid) return -1;
    for (int& v : b->ChannelVolume) v = volume;
    return SoundBuffer_ApplyVolumePan(b);
}

int SoundBuffer_GetChannelVolume(SOUND_BUFFER_RECORD* b, int channel, int* volume)
{
    if (!b->Valid || channel < 0 || channel >= SOUND_CHANNEL_VOLUMES) return -1;
    if (volume != nullptr) *volume = b->ChannelVolume[channel];
    return 0;
}

// The mixer's linear gain and pan factor from the levels (and the 3D factors).
int SoundBuffer_ApplyVolumePan(SOUND_BUFFER_RECORD* b)
{
    if (!b->Valid) return -1;
    if (!Sound_IsSelfMixing()) return SoundBuffer_Platform_ApplyVolumePan(b) < 0 ? -1 : 0;
    // A buffer that is not 3D takes its gain from channel 0 and its pan as set; for a 3D buffer
    // both are replaced by the folded pair.
    int volume = b->ChannelVolume[0];
    int pan = b->Pan;
    if (b->Is3D) Sound_FoldVolumePan(b, &volume, &pan);
    b->VolumeFactor = VolumeToFactor(volume);
    b->PanFactor = Sound_PanToFactor(pan);
    return 0;
}

// One level and one pan from the two channel levels (weighed by the 3D
// direction and distance for a 3D buffer) and the pan, the way a device with
// a single volume and pan control plays a stereo pair.
void Sound_FoldVolumePan(const SOUND_BUFFER_RECORD* b, int* volume, int* pan)
{
    int dl = b->ChannelVolume[0];
    int dr = b->Format.nChannels == 1 ? b->ChannelVolume[0] : b->ChannelVolume[1];
    if (b->Is3D) {
        float l = Sound_DecibelToLinear(static_cast<float>(b->ChannelVolume[0]) / 100.0f);
        float r = Sound_DecibelToLinear(static_cast<float>(b->ChannelVolume[1]) / 100.0f);
        if (b->Pan3D < 0) l = l * (1.0f + b->Pan3D);
        if (b->Pan3D > 0) r = r * (1.0f - b->Pan3D);
        // Back from a linear factor to hundredths of a decibel: 0.5 becomes about -602.
        dl = Math_DoubleToInt(static_cast<double>(Sound_LinearToDecibel(l * b->Volume3D)) * 100.0);
        dr = Math_DoubleToInt(static_cast<double>(Sound_LinearToDecibel(r * b->Volume3D)) * 100.0);
    }
    // Limiting both levels to -10000..0 keeps the sums below within 0..10000 and their products
    // within an int.
    dl = dl < SILENT ? SILENT : dl > 0 ? 0 : dl;
    dr = dr < SILENT ? SILENT : dr > 0 ? 0 : dr;
    // The louder side gives the volume and the ratio of the sides the pan. Levels of 0 with pan
    // 2500 make left 7500 and right 10000, hence volume 0 and pan 2500. Levels 0 and -2000 with
    // pan 0 make 10000 and 8000, hence pan -2000. The divisor is the larger side, so it is above
    // 0; two silent sides count as equal.
    int left = (b->Pan < 0 ? 10000 : 10000 - b->Pan) * (dl + 10000) / 10000;
    int right = (b->Pan < 0 ? b->Pan + 10000 : 10000) * (dr + 10000) / 10000;
    if (left > right) {
        *volume = left - 10000;
        *pan = Math_DoubleToInt(right * (10000.0 / left)) - 10000;
    } else if (left < right) {
        *volume = right - 10000;
        *pan = 10000 - Math_DoubleToInt(left * (10000.0 / right));
    } else {
        *volume = left - 10000;
        *pan = 0;
    }
}

// ---- 3D values ----------------------------------------------------------------------------------

int SoundBuffer_Change3DPosition(SOUND_BUFFER_RECORD* b, VEC3 position)
{
    return Change3D(b, NearVec(position, b->Position3D, 0.001f), [&] { b->Position3D = position; },
                    [&] { return SoundBuffer_Platform_SetPosition3D(b, position); });
}

int SoundBuffer_Change3DVelocity(SOUND_BUFFER_RECORD* b, VEC3 velocity)
{
    return Change3D(b, NearVec(velocity, b->Velocity3D, 0.001f), [&] { b->Velocity3D = velocity; },
                    [&] { return SoundBuffer_Platform_SetVelocity3D(b, velocity); });
}

int SoundBuffer_Change3DRadius(SOUND_BUFFER_RECORD* b, float radius)
{
    return Change3D(b, Near(radius, b->Radius3D, 0.001f), [&] { b->Radius3D = radius; },
                    [&] { return SoundBuffer_Platform_SetRadius3D(b, radius); });
}

int SoundBuffer_Change3DInnerRadius(SOUND_BUFFER_RECORD* b, float radius)
{
    return Change3D(b, Near(radius, b->InnerRadius3D, 0.001f), [&] { b->InnerRadius3D = radius; },
                    [&] { return SoundBuffer_Platform_SetInnerRadius(b, radius); });
}

int SoundBuffer_Change3DConeAngles(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    bool same = Near(inner, b->ConeInnerAngle, 0.001f) && Near(outer, b->ConeOuterAngle, 0.001f);
    // The two angles travel as a pair: a change in either one stores and sends both.
    return Change3D(b, same, [&] { b->ConeInnerAngle = inner, b->ConeOuterAngle = outer; },
                    [&] { return SoundBuffer_Platform_SetConeAngles(b, inner, outer); });
}

int SoundBuffer_Change3DConeVolumes(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    bool same = Near(inner, b->ConeInnerVolume, 0.001f) && Near(outer, b->ConeOuterVolume, 0.001f);
    return Change3D(b, same, [&] { b->ConeInnerVolume = inner, b->ConeOuterVolume = outer; },
                    [&] { return SoundBuffer_Platform_SetConeVolumes(b, inner, outer); });
}

// Faces the buffer towards a target point (application units) with the up hint.
int SoundBuffer_Change3DOrientation(SOUND_BUFFER_RECORD* b, VEC3 target, VEC3 up)
{
    // The stored position is scaled by MetreScale to bring it into the target's units before the
    // subtraction.
    VEC3 front = Vec3GetNormalized(Vec3Sub(target, Vec3Scale(b->Position3D, SoundState.MetreScale)));
    VEC3 right = Vec3Cross(front, up);
    // The second cross product makes the top perpendicular to the front, so the up hint may lean.
    // It must not be parallel to the front, where the first product is a zero vector and gives no
    // direction.
    VEC3 top = Vec3GetNormalized(Vec3Cross(right, front));
    bool same = NearVec(front, b->Front3D, 0.0001f) && NearVec(top, b->Up3D, 0.0001f);
    return Change3D(b, same, [&] { b->Front3D = front, b->Up3D = top; },
                    [&] { return SoundBuffer_Platform_SetOrientation(b); });
}

// The library's own 3D calculation: distance against the radius, the
// listener's cone, and a pan from the side the sound comes from.
int Sound_Commit3DOwn(SOUND_BUFFER_RECORD* b)
{
    const SOUND_LISTENER& l = SoundState.Listener;
    VEC3 d = Vec3Sub(b->Position3D, l.Position);
    float distance = Vec3GetLength(d);
    // A source at the listener's own place would otherwise divide by zero below. With this floor
    // its direction stays zero, so it is nearly at full volume with no pan.
    if (distance < 1e-13f) distance = 1e-13f;
    // A linear fall: with radius 10, distance 2.5 gives 0.75, and beyond the radius nothing is
    // heard. A radius of 0 gives 0 without reaching the division.
    float distanceFactor = distance > b->Radius3D ? 0.0f : 1.0f - distance / b->Radius3D;
    d = Vec3Scale(d, 1.0f / distance);
    // Rounding can carry the product of two unit vectors just past 1, where acos has no value.
    float facing = Vec3Dot(l.Front, d);
    facing = facing > 1.0f ? 1.0f : facing < -1.0f ? -1.0f : facing;
    // Doubled because the cone angles are full openings in radians: a source 45 degrees off the
    // front is compared as 90 degrees. Between the inner and outer angles the volume is blended
    // linearly.
    float angle = 2.0f * Math_Acos(facing);
    float cone;
    if (angle < l.ConeInnerAngle) cone = l.ConeInnerVolume;
    else if (angle > l.ConeOuterAngle) cone = l.ConeOuterVolume;
    // On the edge of a cone of no width there is nothing to blend: the blend's start.
    else if (l.ConeOuterAngle <= l.ConeInnerAngle) cone = l.ConeInnerVolume;
    else cone = l.ConeInnerVolume + (l.ConeOuterVolume - l.ConeInnerVolume) * (angle - l.ConeInnerAngle) /
                                        (l.ConeOuterAngle - l.ConeInnerAngle);
    b->Volume3D = distanceFactor * cone;
    float side = Vec3Dot(l.Right, d);
    // Stopping at 0.8 leaves at least a fifth of the weaker side when Sound_FoldVolumePan applies
    // this factor.
    b->Pan3D = side > 0.8f ? 0.8f : side < -0.8f ? -0.8f : side;
    return SoundBuffer_ApplyVolumePan(b);
}

int SoundBuffer_Commit3DChanges(SOUND_BUFFER_RECORD* b, int force)
{
    if (!b->Valid || !b->Is3D) return -1;
    if (!force && !b->Changed3D) return 0;
    // Capture mixing does no 3D calculation: the change is marked as done and the current gains
    // stay.
    if (SoundState.SelfMixing.CaptureMode) {
        b->Changed3D = 0;
        return 0;
    }
    int result = Sound_IsSelfMixing() ? Sound_Commit3DOwn(b)
                                      : SoundBuffer_Platform_Commit3D(b);
    // On failure Changed3D remains set, so the next commit tries again without being forced.
    if (result < 0) return -1;
    b->Changed3D = 0;
    return 0;
}

// The preset form answers 0 whatever the output's reverb made of it.
int SoundBuffer_Change3DReverbPreset(SOUND_BUFFER_RECORD* b, int preset)
{
    if (!b->Valid || !b->Is3D) return -1;
    if (SoundState.SelfMixing.CaptureMode) return 0;
    SoundBuffer_Platform_SetReverbPreset(b, preset);
    return 0;
}

int SoundBuffer_Change3DReverbParam(SOUND_BUFFER_RECORD* b, const SOUND_REVERB_PARAM* param)
{
    if (!b->Valid || !b->Is3D) return -1;
    if (SoundState.SelfMixing.CaptureMode) return 0;
    return SoundBuffer_Platform_SetReverbParam(b, param) < 0 ? -1 : 0;
}

// ---- Linear resample copy ------------------------------------------------------------------------

namespace {

// A source value at the destination's depth: 8-bit widened through the table for a 16-bit
// destination, 16-bit narrowed for an 8-bit one; the interpolation runs at that depth.
int SourceValue(const uint8_t* frames, int frame, int channel, int channels, int bits, int destinationBits)
{
    int index = frame * channels + channel;
    if (bits == 8) return destinationBits == 8 ? frames[index] : SoundState.Pcm8To16Table[frames[index]];
    int16_t v;
    memcpy(&v, frames + index * 2, 2);
    // 8-bit samples are unsigned with their middle at 128: -32768 becomes 0, 0 becomes 128 and
    // 32767 becomes 255.
    return destinationBits == 8 ? (v + 32768) >> 8 : v;
}

} // namespace

// Copies destinationCount frames stepping through the source by step frames;
// 15-bit weights between a frame and the next.
int SoundBuffer_ResampleLinear(const void* source, int sourceLength, void* destination, int destinationCount,
                               int sourceChannels, int sourceBits, int destinationBits, float step, int loop,
                               int* endFrame, float* position, int* ended, int* written)
{
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    int channels = sourceChannels == 2 ? 2 : 1;
    *ended = 0;
    float pos = *position;
    int i = 0;
    for (; i < destinationCount; i++) {
        int h = static_cast<int>(pos);
        // Without a loop the copy ends here, and written tells how many frames were filled; the
        // rest of the destination is left untouched.
        if (h >= sourceLength) {
            if (!loop) {
                *position = static_cast<float>(sourceLength);
                *endFrame = sourceLength;
                *written = i;
                *ended = 1;
                return 0;
            }
            // One length is taken off per output frame, so step must not exceed the source length.
            // Position 1002.5 in 1000 frames continues at 2.5, keeping the fraction.
            pos -= static_cast<float>(sourceLength);
            h = static_cast<int>(pos);
        }
        int w = static_cast<int>((pos - static_cast<float>(h)) * 32768.0f);
        // The last frame of a loop blends into frame 0, which keeps the seam smooth. Without a
        // loop, -1 stops a read past the source.
        int next = h + 1 < sourceLength ? h + 1 : loop ? 0 : -1;
        for (int c = 0; c < channels; c++) {
            int cur = SourceValue(from, h, c, channels, sourceBits, destinationBits);
            int nxt = next >= 0 ? SourceValue(from, next, c, channels, sourceBits, destinationBits) : 0;
            // From 100 to 200 at a fraction of 0.25 the weight is 8192, and 8192 * 100 >> 15 adds
            // 25, giving 125. The weight is at most 32767, so even a difference of 65535 fits an
            // int.
            int v = cur + ((w * (nxt - cur)) >> 15);
            int index = i * channels + c;
            if (destinationBits == 8) {
                to[index] = static_cast<uint8_t>(v);
            } else {
                int16_t s = static_cast<int16_t>(v);
                memcpy(to + index * 2, &s, 2);
            }
        }
        pos += step;
    }
    *endFrame = static_cast<int>(pos);
    *position = pos;
    *written = i;
    // The position handed back may already lie at or past the end. A following call that starts
    // from it wraps or reports the end at its first frame.
    return 0;
}

} // namespace Harvo

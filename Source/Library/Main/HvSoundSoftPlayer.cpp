// Soft-sound players: frames the application adds queue in a growing ring
// and are written, a little ahead of the play cursor, into one looping buffer
// of one second; silence follows when the queue runs dry, and the player
// notes when the cursor has passed the last real frame. Works on the player
// fields of SOFTSOUND_HANDLE_RECORD under the "SoftSound" type lock, which
// the streaming thread holds while it refills.
// Calls: HvHandle, HvRingBuffer, HvSound, HvSoundBuffer, HvSoundSoft,
// Windows/HvThreadWin.
#include "HvSound.h"
#include "HvLog.h"

#include <cstring>

namespace Harvo {

namespace {

// A player's byte rate stays below this, so that one second fits the buffer's sizes.
constexpr uint64_t PLAYER_BYTE_RATE_LIMIT = 16777216;

LOCK_RECORD* SoftLock()
{
    return &HandleTypes[HANDLE_TYPE_SOFTSOUND].Lock;
}

struct SoftLockScope {
    SoftLockScope() { Thread_EnterLock(SoftLock(), HV_HERE); }
    ~SoftLockScope() { Thread_LeaveLock(SoftLock()); }
};

SOFTSOUND_HANDLE_RECORD* PlayerOf(int handle)
{
    SOFTSOUND_HANDLE_RECORD* r = Sound_GetSoftSoundRecord(handle);
    return r != nullptr && r->IsPlayer && r->Header.LoadResult >= 0 ? r : nullptr;
}

// The player once the lock is held: the check above waits for a pending make
// outside the lock (the make takes it), and the handle is confirmed again inside.
SOFTSOUND_HANDLE_RECORD* StillValid(int handle, SOFTSOUND_HANDLE_RECORD* p)
{
    return p != nullptr && Handle_IsValid(handle) == &p->Header ? p : nullptr;
}

uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t size)
{
    return (to + size - from) % size;
}

// Appends frames to the queue; -1 leaves it unchanged.
int Queue(SOFTSOUND_HANDLE_RECORD* p, const void* frames, int64_t count)
{
    int64_t bytes = count * p->Format.nBlockAlign;
    if (count <= 0 || bytes > INT32_MAX || p->StockedSamples > INT32_MAX - count) return -1;
    if (RingBuffer_Add(&p->Ring, frames, static_cast<int>(bytes)) < 0) return -1;
    p->StockedSamples += static_cast<int>(count);
    return 0;
}

// Moves bytes from the queue into the locked regions.
void ReadQueue(SOFTSOUND_HANDLE_RECORD* p, void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    RingBuffer_Read(&p->Ring, region1, static_cast<int>(size1), 0);
    if (region2 != nullptr && size2 > 0) RingBuffer_Read(&p->Ring, region2, static_cast<int>(size2), 0);
}

void FillSilenceRegions(const WAVEFORMATEX& f, void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    int value = f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 8 ? 127 : 0;
    memset(region1, value, size1);
    if (region2 != nullptr) memset(region2, value, size2);
}

// The silence bookkeeping, then up to two leads of frames (or silence) behind the cursor.
int RefillLocked(SOFTSOUND_HANDLE_RECORD* p)
{
    if (!p->PlayerPlaying) return 0;
    uint32_t play = 0, write = 0;
    if (SoundBuffer_GetPlayPosition(&p->Buffer, &play, &write) != 0) return -1;
    uint32_t size = static_cast<uint32_t>(p->BufferBytes);
    uint32_t align = p->Format.nBlockAlign;
    uint32_t cursor = play % size / align * align;
    if (p->SilenceStart != -1 && !p->PlayedOut) {
        uint32_t moved = RingDistance(static_cast<uint32_t>(p->SilencePlayCursor), cursor, size);
        uint32_t needed = RingDistance(static_cast<uint32_t>(p->SilencePlayCursor),
                                       static_cast<uint32_t>(p->SilenceStart), size);
        if (moved > 0 && moved >= needed)
            p->PlayedOut = 1;
        else
            p->SilencePlayCursor = static_cast<int>(cursor);
    }
    uint32_t ahead = RingDistance(cursor, static_cast<uint32_t>(p->WritePos), size);
    uint32_t lead = static_cast<uint32_t>(p->LeadBytes);
    if (ahead > lead) return 0;
    uint32_t bytes = 2 * lead - ahead;
    uint32_t stocked = static_cast<uint32_t>(p->StockedSamples) * align;
    bool real = stocked > 0;
    if (real && stocked < bytes) bytes = stocked;
    void* region[2] = {nullptr, nullptr};
    uint32_t length[2] = {0, 0};
    if (SoundBuffer_LockRegion(&p->Buffer, static_cast<uint32_t>(p->WritePos), bytes, &region[0], &length[0],
                               &region[1], &length[1]) != 0)
        return -1;
    uint32_t written = length[0] + (region[1] != nullptr ? length[1] : 0);
    if (real) {
        ReadQueue(p, region[0], length[0], region[1], length[1]);
        p->StockedSamples -= static_cast<int>(written / align);
        // Real frames after a silence make any earlier silence mark stale.
        p->SilenceStart = -1;
        p->SilencePlayCursor = 0;
        p->PlayedOut = 0;
    } else {
        FillSilenceRegions(p->Format, region[0], length[0], region[1], length[1]);
        if (p->SilenceStart == -1) {
            p->SilenceStart = p->WritePos;
            p->SilencePlayCursor = static_cast<int>(cursor);
            p->PlayedOut = 0;
        }
    }
    SoundBuffer_UnlockRegion(&p->Buffer, region[0], length[0], region[1], length[1]);
    p->WritePos = static_cast<int>((static_cast<uint32_t>(p->WritePos) + written) % size);
    return 0;
}

// One frame from two channel values in the player's format; float players take value / 32768.
void BuildFrame(const WAVEFORMATEX& f, int channel0, int channel1, uint8_t* frame)
{
    memset(frame, 0, f.nBlockAlign);
    int size = f.wBitsPerSample / 8;
    for (int c = 0; c < f.nChannels && c < 2; c++) {
        int v = c == 0 ? channel0 : channel1;
        uint8_t* out = frame + c * size;
        if (f.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) {
            Sound_WritePcmSample(out, f.wBitsPerSample, v);
            continue;
        }
        float real = static_cast<float>(v) / 32768.0f;
        memcpy(out, &real, 4);
    }
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

int Sound_SetupSoftSoundPlayer(SOFTSOUND_HANDLE_RECORD* p)
{
    uint64_t rate = p->Format.nAvgBytesPerSec, align = p->Format.nBlockAlign;
    if (rate >= PLAYER_BYTE_RATE_LIMIT) return -1;
    RingBuffer_Init(&p->Ring);
    p->StockedSamples = 0;
    p->BufferBytes = static_cast<int>((rate + align - 1) / align * align);
    uint64_t lead = (rate * 8 / 256 + align - 1) / align * align;
    p->LeadBytes = static_cast<int>(lead > 0 ? lead : align);
    if (SoundBuffer_Create(&p->Buffer, static_cast<uint32_t>(p->BufferBytes), &p->Format, nullptr, 0) < 0) {
        Log_AddTextW(L"ソフトサウンドプレイヤー用サウンドバッファの作成に失敗しました");
        return -1;
    }
    p->WritePos = 0;
    p->SilenceStart = -1;
    p->SilencePlayCursor = 0;
    p->PlayedOut = 0;
    p->PlayerPlaying = 0;
    SoftLockScope lock;
    Handle_ListAddNode(&SoundState.PlayerHead, &p->PlayerListNode, -1, p);
    p->PlayerLinked = 1;
    return 0;
}

// 0, or -1 when the system is not started or the buffer cannot be read or locked.
int Sound_RefillSoftSoundPlayer(SOFTSOUND_HANDLE_RECORD* p)
{
    if (!SoundState.Started) return -1;
    SoftLockScope lock;
    return RefillLocked(p);
}

// ---- Adding frames -------------------------------------------------------------------------------

int AddSoftSoundPlayerDataFromSoftSound(int player, int softSound, int64_t first, int64_t count)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* p = PlayerOf(player);
    SOFTSOUND_HANDLE_RECORD* s = Sound_GetPlainSoftSound(softSound, 0);
    if (p == nullptr || s == nullptr || count <= 0 || first < 0 || first > s->SampleCount - count) return -1;
    const WAVEFORMATEX &pf = p->Format, &sf = s->Format;
    if (pf.nChannels != sf.nChannels || pf.wBitsPerSample != sf.wBitsPerSample ||
        pf.nSamplesPerSec != sf.nSamplesPerSec || pf.wFormatTag != sf.wFormatTag)
        return -1;
    SoftLockScope lock;
    return Queue(p, static_cast<const uint8_t*>(s->Data) + first * sf.nBlockAlign, count);
}

int AddSoftSoundPlayerData(int player, const void* frames, int count)
{
    if (!SoundState.Started || frames == nullptr) return -1;
    SOFTSOUND_HANDLE_RECORD* p = PlayerOf(player);
    if (p == nullptr) return -1;
    SoftLockScope lock;
    return Queue(p, frames, count);
}

// 8- and 16-bit values are clamped to their range; float players take the value / 32768.
int AddSoftSoundPlayerFrame(int player, int channel0, int channel1)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* p = PlayerOf(player);
    if (p == nullptr) return -1;
    uint8_t frame[0x10000];
    BuildFrame(p->Format, channel0, channel1, frame);
    SoftLockScope lock;
    return Queue(p, frame, 1);
}

// Stops the player, empties its queue and rewinds its buffer.
int ClearSoftSoundPlayer(int player)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(player);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(player, checked);
    if (p == nullptr) return -1;
    SoundBuffer_Halt(&p->Buffer, 1);
    SoundBuffer_SetPlayPosition(&p->Buffer, 0);
    RingBuffer_Terminate(&p->Ring);
    RingBuffer_Init(&p->Ring);
    p->StockedSamples = 0;
    p->WritePos = 0;
    // No silence pending: a cleared player has not played anything out.
    p->SilenceStart = -1;
    p->SilencePlayCursor = 0;
    p->PlayedOut = 0;
    p->PlayerPlaying = 0;
    return 0;
}

// ---- Playing ---------------------------------------------------------------------------------------

// 0 when it plays (also when it already did), -1 when the buffer does not start.
int PlaySoftSoundPlayer(int player)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(player);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(player, checked);
    if (p == nullptr) return -1;
    if (p->PlayerPlaying) return 0;
    p->PlayerPlaying = 1;
    Sound_RefillSoftSoundPlayer(p);
    return SoundBuffer_Start(&p->Buffer, 1) == 0 ? 0 : -1;
}

int HaltSoftSoundPlayer(int player)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(player);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(player, checked);
    if (p == nullptr) return -1;
    if (!p->PlayerPlaying) return 0;
    SoundBuffer_Halt(&p->Buffer, 1);
    p->PlayerPlaying = 0;
    return 0;
}

// ---- Queries ----------------------------------------------------------------------------------------

int IsSoftSoundPlayerPlaying(int handle)
{
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(handle);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(handle, checked);
    return p != nullptr ? p->PlayerPlaying : -1;
}

int IsSoftSoundPlayerFinished(int handle)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(handle);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(handle, checked);
    if (p == nullptr) return -1;
    Sound_RefillSoftSoundPlayer(p);
    return p->StockedSamples > 0 ? 0 : p->PlayedOut;
}

int GetSoftSoundPlayerStockedSamples(int handle, int* ahead)
{
    if (!SoundState.Started) return -1;
    SOFTSOUND_HANDLE_RECORD* checked = PlayerOf(handle);
    SoftLockScope lock;
    SOFTSOUND_HANDLE_RECORD* p = StillValid(handle, checked);
    if (p == nullptr || Sound_RefillSoftSoundPlayer(p) < 0) return -1;
    if (ahead != nullptr) {
        uint32_t play = 0, write = 0;
        SoundBuffer_GetPlayPosition(&p->Buffer, &play, &write);
        uint32_t size = static_cast<uint32_t>(p->BufferBytes);
        *ahead = static_cast<int>(RingDistance(play % size, static_cast<uint32_t>(p->WritePos), size) /
                                  p->Format.nBlockAlign);
    }
    return p->StockedSamples;
}

} // namespace Harvo

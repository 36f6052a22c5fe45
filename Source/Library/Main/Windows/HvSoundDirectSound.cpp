// DirectSound output: the device, its primary buffer and looping silent
// buffer, and one secondary buffer per sound buffer, driven through the
// platform table the buffer layer calls. Positional sound is the library's
// own calculation played as plain volume and pan.
// Calls: ../HvSoundBuffer, HvSoundXAudio2; reads the records of HvSoundWin, ../HvSound.
#include <initguid.h>

#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <cstring>
#include <new>

namespace Harvo {

namespace {

// The lowest volume DirectSound accepts, in hundredths of a decibel; 0 is the highest, since a
// buffer can only be attenuated.
const int SILENT = -10000;

// Null before a successful start and after the end or a failed start, so a caller that may run at
// those times has to test the result.
IDirectSound* Device()
{
    return static_cast<IDirectSound*>(SoundOutput.Object);
}

DIRECTSOUND_BUFFER_STATE* Of(const SOUND_BUFFER_RECORD* b)
{
    return static_cast<DIRECTSOUND_BUFFER_STATE*>(b->PlatformObject);
}

// Reads through the state without a test, so the functions of the table check PlatformObject
// before they call it.
IDirectSoundBuffer* Object(const SOUND_BUFFER_RECORD* b)
{
    return Of(b)->Buffer;
}

DWORD LocationFlag()
{
    // DSBCAPS_LOCSOFTWARE forces mixing in software, while DSBCAPS_STATIC merely prefers on-board
    // memory and does not make creation fail when there is none.
    return SoundState.Output.SoftwareBuffers ? DSBCAPS_LOCSOFTWARE : DSBCAPS_STATIC;
}

// A secondary buffer with full controls, else one with volume and pan only.
IDirectSoundBuffer* CreateSecondary(uint32_t size, const WAVEFORMATEX* format)
{
    WAVEFORMATEX wave = *format;
    // The edit is made on the local copy, so the caller's format stays as it was. PCM has no extra
    // bytes after the header.
    if (wave.wFormatTag == WAVE_FORMAT_PCM) wave.cbSize = 0;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // Global focus keeps the buffer audible while another window is in front.
    desc.dwFlags = LocationFlag() | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME |
                   DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = size;
    desc.lpwfxFormat = &wave;
    IDirectSoundBuffer* buffer = nullptr;
    if (SUCCEEDED(Device()->CreateSoundBuffer(&desc, &buffer, nullptr))) return buffer;
    // The second attempt gives up frequency control, global focus and the precise play position.
    // On a buffer made this way SetFrequency fails and returns -1, while volume and pan still
    // work.
    desc.dwFlags = LocationFlag() | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
    buffer = nullptr;
    return SUCCEEDED(Device()->CreateSoundBuffer(&desc, &buffer, nullptr)) ? buffer : nullptr;
}

template <typename T>
void ReleaseObject(T*& object)
{
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Undoes a partly completed start and returns the -1 that the start function passes on. A null
// message means that the caller has already logged the failure. The primary buffer goes before the
// device that made it, and clearing SoundOutput.Object makes Create refuse from then on.
int FailStart(const wchar_t* message)
{
    if (message != nullptr) Log_AddTextW(message);
    ReleaseObject(SoundOutput.DirectSound.Primary);
    IDirectSound* device = Device();
    if (device != nullptr) device->Release();
    SoundOutput.Object = nullptr;
    return -1;
}

// Picks the best primary format the caps report. With stereo, 16 bit and a maximum rate of 48000,
// the rate becomes 44100, the block 2 * 16 / 8 = 4 bytes and the byte rate 176400. A refusal is
// logged and the start goes on with the format the device already has. It needs the priority
// cooperative level, which the start function sets first.
void SetPrimaryFormat(const DSCAPS& caps)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = (caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
    format.nSamplesPerSec = caps.dwMaxSecondarySampleRate > 44099 ? 44100 : caps.dwMaxSecondarySampleRate;
    format.wBitsPerSample = (caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (FAILED(SoundOutput.DirectSound.Primary->SetFormat(&format)))
        Log_AddTextW(L"DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
}

// Loops zeros without end, which keeps the DirectSound mixer running while no sound plays. The
// buffer holds 18000 bytes at 44100 bytes per second, about 0.41 seconds. A failure is only logged
// and leaves the Silent field unset, which the end function tests for.
void StartSilentBuffer()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 44100;
    IDirectSoundBuffer* silent = CreateSecondary(18000, &format);
    if (silent == nullptr) {
        Log_AddFormatW(L"無音バッファの作成に失敗しました");
        return;
    }
    void* region[2];
    DWORD size[2];
    if (FAILED(silent->Lock(0, 18000, &region[0], &size[0], &region[1], &size[1], 0))) {
        Log_AddFormatW(L"無音バッファのロックに失敗しました");
        silent->Release();
        return;
    }
    memset(region[0], 0, size[0]);
    // The second region is null when the locked range does not wrap round the end of the buffer.
    if (region[1] != nullptr) memset(region[1], 0, size[1]);
    silent->Unlock(region[0], size[0], region[1], size[1]);
    silent->Play(0, 0, DSBPLAY_LOOPING);
    SoundOutput.DirectSound.Silent = silent;
}

BOOL CALLBACK LogDevice(GUID*, const wchar_t* description, const wchar_t* module, void*)
{
    Log_AddFormatW(L"Module Name : %15s   Description : %s ", module, description);
    // TRUE asks for the next device; FALSE would end the enumeration.
    return TRUE;
}

const wchar_t* Yes(const DSCAPS& caps, DWORD flag)
{
    return (caps.dwFlags & flag) ? L"OK" : L"NO";
}

void LogDevices()
{
    DSCAPS caps{};
    // DirectSound checks dwSize to know the structure's version, and GetCaps fails if it is not
    // set.
    caps.dwSize = sizeof(caps);
    Device()->GetCaps(&caps);
    Log_AddTextW(L"DirectSound デバイスを列挙します\n");
    HMODULE library = LoadLibraryA("DSound.DLL");
    if (library == nullptr) {
        Log_AddTextW(L"DSOUND.DLL のロードに失敗しました\n");
        return;
    }
    using ENUMERATE = HRESULT(WINAPI*)(LPDSENUMCALLBACKW, void*);
    // The function is looked up by name at run time, so a missing export costs only the rest of
    // this log. Either early return also leaves out the capability lines below.
    ENUMERATE enumerate =
        reinterpret_cast<ENUMERATE>(reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundEnumerateW")));
    if (enumerate == nullptr) {
        Log_AddTextW(L"DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
        FreeLibrary(library);
        return;
    }
    enumerate(LogDevice, nullptr);
    // The enumeration has finished by the time the call returns, so the library can be let go
    // here.
    FreeLibrary(library);
    Log_AddFormatW(L"最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ",
                   caps.dwMaxSecondarySampleRate / 1000.0, caps.dwMinSecondarySampleRate / 1000.0);
    Log_AddFormatW(L"総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n", caps.dwTotalHwMemBytes / 1000.0,
                   caps.dwFreeHwMemBytes / 1000.0);
    Log_AddTextW(L"利用可能サンプリング精度\n");
    Log_AddFormatW(L"  Primary    16bit = %s  8bit = %s ", Yes(caps, DSCAPS_PRIMARY16BIT),
                   Yes(caps, DSCAPS_PRIMARY8BIT));
    Log_AddFormatW(L"  Secondary  16bit = %s  8bit = %s \n", Yes(caps, DSCAPS_SECONDARY16BIT),
                   Yes(caps, DSCAPS_SECONDARY8BIT));
    Log_AddTextW(L"利用可能チャンネル\n");
    Log_AddFormatW(L"  Primary    MONO = %s   STEREO = %s ", Yes(caps, DSCAPS_PRIMARYMONO),
                   Yes(caps, DSCAPS_PRIMARYSTEREO));
    Log_AddFormatW(L"  Secondary  MONO = %s   STEREO = %s \n", Yes(caps, DSCAPS_SECONDARYMONO),
                   Yes(caps, DSCAPS_SECONDARYSTEREO));
}

// ---- The platform table ----------------------------------------------------------------------

int HasObject(const SOUND_BUFFER_RECORD* b)
{
    return b->PlatformObject != nullptr ? 1 : 0;
}

// A duplicate gets a buffer of its own with the source's format; the owner copies the frames.
int Create(SOUND_BUFFER_RECORD* b, uint32_t size, const WAVEFORMATEX* format, const SOUND_BUFFER_RECORD* source, int)
{
    if (Device() == nullptr) return -1;
    if (source != nullptr) {
        // With a source, the size and format arguments are ignored. For 22050 frames of 4 bytes
        // each, the new buffer gets 88200 bytes.
        format = &source->Format;
        size = static_cast<uint32_t>(source->SampleCount) * source->Format.nBlockAlign;
    }
    void* block = Memory_Alloc(sizeof(DIRECTSOUND_BUFFER_STATE), HV_HERE);
    if (block == nullptr) return -1;
    // Memory_Alloc yields raw storage, so the state is constructed in place with its fields
    // cleared.
    DIRECTSOUND_BUFFER_STATE* state = new (block) DIRECTSOUND_BUFFER_STATE{};
    state->Buffer = CreateSecondary(size, format);
    if (state->Buffer == nullptr) {
        Memory_Free(block);
        return -1;
    }
    b->PlatformObject = state;
    return 0;
}

// Does nothing for a sound that is not positional. The source's state is handed on only if the
// source has one; otherwise the emitter set-up receives null.
int Init3D(SOUND_BUFFER_RECORD* b, const SOUND_BUFFER_RECORD* source, int is3D)
{
    if (!is3D || b->PlatformObject == nullptr) return 0;
    Sound_Platform_Init3DEmitter(b, Of(b), source != nullptr && source->PlatformObject != nullptr ? Of(source) : nullptr);
    return 0;
}

int Release(SOUND_BUFFER_RECORD* b)
{
    if (b->PlatformObject == nullptr) return -1;
    // The buffer is reached through the state, so it must be released before the state's memory is
    // freed. Clearing the pointer afterwards makes a second call return -1.
    Object(b)->Release();
    Memory_Free(b->PlatformObject);
    b->PlatformObject = nullptr;
    return 0;
}

// Three results: 1 playing, 0 stopped, -1 when there is no buffer or its status cannot be read. A
// plain truth test would take -1 for playing.
int IsPlaying(SOUND_BUFFER_RECORD* b)
{
    DWORD status = 0;
    if (b->PlatformObject == nullptr || FAILED(Object(b)->GetStatus(&status))) return -1;
    return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

// Answers -1 for any buffer, as no reverb is handled here.
int CheckReverbTail(SOUND_BUFFER_RECORD*)
{
    return -1;
}

// Starts from the current position and does not rewind; a caller that wants the beginning sets the
// position first.
int Play(SOUND_BUFFER_RECORD* b, int loop)
{
    if (b->PlatformObject == nullptr) return -1;
    return SUCCEEDED(Object(b)->Play(0, 0, loop ? DSBPLAY_LOOPING : 0)) ? 0 : -1;
}

int Stop(SOUND_BUFFER_RECORD* b, int)
{
    if (b->PlatformObject == nullptr) return -1;
    return SUCCEEDED(Object(b)->Stop()) ? 0 : -1;
}

// Positions are byte offsets, not frames. Either pointer may be null if the caller does not need
// that value.
int GetPosition(SOUND_BUFFER_RECORD* b, uint32_t* play, uint32_t* write)
{
    if (b->PlatformObject == nullptr) return -1;
    DWORD p = 0, w = 0;
    Object(b)->GetCurrentPosition(&p, &w);
    if (play != nullptr) *play = p;
    if (write != nullptr) *write = w;
    return 0;
}

int SetPlayPosition(SOUND_BUFFER_RECORD* b, uint32_t bytes)
{
    if (b->PlatformObject == nullptr) return -1;
    return SUCCEEDED(Object(b)->SetCurrentPosition(bytes)) ? 0 : -1;
}

// On failure the caller's variable keeps its old value, so the result must be checked before it is
// used.
int GetFrequency(SOUND_BUFFER_RECORD* b, int* hz)
{
    DWORD value = 0;
    if (b->PlatformObject == nullptr || FAILED(Object(b)->GetFrequency(&value))) return -1;
    *hz = static_cast<int>(value);
    return 0;
}

// DirectSound takes 0 as a request for the rate the buffer was created with.
int SetFrequency(SOUND_BUFFER_RECORD* b, int hz)
{
    if (b->PlatformObject == nullptr) return -1;
    return SUCCEEDED(Object(b)->SetFrequency(static_cast<DWORD>(hz))) ? 0 : -1;
}

// A range that runs past the end comes back in two parts: in a buffer of 1000 bytes, offset 900
// and size 300 give 100 bytes at the end and 200 at the start. The sizes are written only on
// success, and the same pointers must go back to Unlock.
int Lock(SOUND_BUFFER_RECORD* b, uint32_t offset, uint32_t size, void** region1, uint32_t* size1, void** region2,
         uint32_t* size2)
{
    DWORD s1 = 0, s2 = 0;
    if (b->PlatformObject == nullptr || FAILED(Object(b)->Lock(offset, size, region1, &s1, region2, &s2, 0))) return -1;
    *size1 = s1;
    *size2 = s2;
    return 0;
}

int Unlock(SOUND_BUFFER_RECORD* b, void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    if (b->PlatformObject == nullptr) return -1;
    return SUCCEEDED(Object(b)->Unlock(region1, size1, region2, size2)) ? 0 : -1;
}

// More than two channels: channel 0's level and the pan as they are.
int ApplyVolumePan(SOUND_BUFFER_RECORD* b)
{
    if (b->PlatformObject == nullptr) return -1;
    if (b->Format.nChannels > 2) {
        // Clamps to the range DirectSound accepts: -12000 becomes -10000, 300 becomes 0 and -600
        // stays.
        int volume = b->ChannelVolume[0] < SILENT ? SILENT : b->ChannelVolume[0] > 0 ? 0 : b->ChannelVolume[0];
        Object(b)->SetVolume(volume);
        Object(b)->SetPan(b->Pan);
        return 0;
    }
    int volume, pan;
    // For mono and stereo, the channel levels and pan are folded into the single volume and pan
    // pair that a DirectSound buffer has.
    Sound_FoldVolumePan(b, &volume, &pan);
    Object(b)->SetPan(pan);
    Object(b)->SetVolume(volume);
    return 0;
}

// Turns any negative result into -1 and all others into 0, the convention of the other entries.
int Commit3D(SOUND_BUFFER_RECORD* b)
{
    return Sound_Commit3DOwn(b) < 0 ? -1 : 0;
}

} // namespace

// The entries are matched by position, so their order must follow the fields of the structure. The
// start function installs this table.
const SOUND_BUFFER_PLATFORM_OPS SoundBufferDirectSoundOps = {
    HasObject, Create, Init3D, Release, IsPlaying, CheckReverbTail, Play, Stop, GetPosition, SetPlayPosition,
    GetFrequency, SetFrequency, Lock, Unlock, ApplyVolumePan, Commit3D, Sound_Platform_SetConeAngles,
    Sound_Platform_SetConeVolumes, Sound_Platform_SetOrientation, Sound_Platform_SetInnerRadius,
    Sound_Platform_SetPosition3D, Sound_Platform_SetRadius3D, Sound_Platform_SetVelocity3D,
};

// ---- Start and end ---------------------------------------------------------------------------

int Sound_Platform_StartDirectSound()
{
    Log_AddTextW(L"DirectSound の初期化を行います\n");
    Log_AddTextW(L"DirectSound インターフェースの取得を行います....  ");
    void* object = nullptr;
    if (FAILED(WinAPI.CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_ALL, IID_IDirectSound, &object)) ||
        object == nullptr) {
        SoundOutput.Object = nullptr;
        Log_AddTextW(L"DirectSoundインターフェースの取得に失敗しました\n");
        return -1;
    }
    SoundOutput.Object = object;
    Log_AddTextW(L"成功\n");
    Log_AddTextW(L"引き続きインターフェースの初期化処理...  ");
    // An object made through CoCreateInstance must be initialized before other calls; null selects
    // the default playback device.
    HRESULT result = Device()->Initialize(nullptr);
    if (FAILED(result)) {
        Log_AddTextW(L"初期化に失敗しました\n");
        Log_AddFormatW(L"エラーコード %x", static_cast<unsigned>(result));
        return FailStart(nullptr);
    }
    Log_AddTextW(L"成功\n");
    // Priority level is what allows the primary buffer's format to be changed further down.
    if (FAILED(Device()->SetCooperativeLevel(WinAPI.GetDesktopWindow(), DSSCL_PRIORITY)))
        return FailStart(L"DirectSoundの協調レベルの設定に失敗しました\n");
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | (SoundState.Output.SoftwareBuffers ? DSBCAPS_LOCSOFTWARE : 0);
    if (FAILED(Device()->CreateSoundBuffer(&desc, &SoundOutput.DirectSound.Primary, nullptr))) {
        // Makes sure that FailStart finds null here and does not release a buffer that was never
        // created.
        SoundOutput.DirectSound.Primary = nullptr;
        return FailStart(L"DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    }
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    Device()->GetCaps(&caps);
    SetPrimaryFormat(caps);
    // Set last, so a failed start never installs this table.
    SoundState.BufferOps = &SoundBufferDirectSoundOps;
    return 0;
}

int Sound_Platform_CompleteDirectSound()
{
    StartSilentBuffer();
    if (Device() != nullptr) LogDevices();
    return 0;
}

// Stops and releases both buffers before the device. The null tests let it run after a start that
// failed or a silent buffer that was never made. BufferOps is left as it is, but Create returns -1
// once the device is cleared.
int Sound_Platform_EndDirectSound()
{
    SOUND_DIRECTSOUND_STATE& d = SoundOutput.DirectSound;
    if (d.Primary != nullptr) d.Primary->Stop();
    ReleaseObject(d.Primary);
    if (d.Silent != nullptr) d.Silent->Stop();
    ReleaseObject(d.Silent);
    IDirectSound* device = Device();
    // A stored value of 1 is not an interface pointer, and calling Release through it would crash,
    // so it is just cleared.
    if (device != nullptr && SoundOutput.Object != reinterpret_cast<void*>(1)) device->Release();
    SoundOutput.Object = nullptr;
    Log_AddTextW(L"DirectSound の終了処理は正常に終了しました\n");
    return 0;
}

} // namespace Harvo

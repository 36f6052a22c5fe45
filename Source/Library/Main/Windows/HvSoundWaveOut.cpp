// MME waveOut output: two blocks of 16-bit stereo alternate on the device.
// The device's callback only marks a finished block and wakes a feeder
// thread, which mixes the block through the library's mixer and writes it
// again (a waveOut callback must not call waveOut functions itself).
// Calls: HvSoundWin, HvThreadWin, ../HvSoundBuffer, ../HvSoundMix; reads the
// records of ../HvSound.
#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr int WAVEOUT_BLOCKS = 2;
constexpr int WAVEOUT_FRAME_BYTES = 4;
// The feeder looks for finished blocks at least this often (ms) when no signal comes.
constexpr DWORD FEEDER_WAKE_MS = 50;

SOUND_WAVEOUT_STATE& WaveOut()
{
    return SoundOutput.WaveOut;
}

// Mixes one block into the header's data (silence while capture takes the mix) and queues it.
int FillAndWrite(WAVEHDR* header)
{
    SOUND_WAVEOUT_STATE& w = WaveOut();
    uint8_t* data = reinterpret_cast<uint8_t*>(header->lpData);
    if (SoundState.SelfMixing.CaptureMode)
        memset(data, 0, header->dwBufferLength);
    else
        Sound_MixSelfMixingOutput(data, data + 2, WAVEOUT_FRAME_BYTES, static_cast<uint32_t>(w.BlockLength));
    if (WinAPI.waveOutWrite(w.Device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return -1;
    InterlockedIncrement64(&w.Writes);
    return 0;
}

void FeederProc(THREAD_RECORD*, void*)
{
    SOUND_WAVEOUT_STATE& w = WaveOut();
    while (!w.Stop) {
        WinAPI.WaitForSingleObject(w.Done, FEEDER_WAKE_MS);
        LONG done = InterlockedExchange(&w.DoneMask, 0);
        for (int i = 0; i < WAVEOUT_BLOCKS && !w.Stop; i++) {
            if (done & (1 << i)) FillAndWrite(&w.Headers[i]);
        }
    }
}

void SetFormat(int rate)
{
    WAVEFORMATEXTENSIBLE& f = WaveOut().Format;
    memset(&f, 0, sizeof(f));
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.nChannels = 2;
    f.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    f.Format.wBitsPerSample = 16;
    f.Format.nBlockAlign = WAVEOUT_FRAME_BYTES;
    f.Format.nAvgBytesPerSec = static_cast<DWORD>(rate) * WAVEOUT_FRAME_BYTES;
    f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f.Samples.wValidBitsPerSample = 16;
    f.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    f.SubFormat = SUBTYPE_PCM;
    SOUND_SELF_MIXING_STATE& m = SoundState.SelfMixing;
    m.Format = f.Format;
    m.ValidBits = 16;
    m.FloatOutput = 0;
    m.BigEndian = 0;
}

void LogFormat()
{
    const SOUND_WAVEOUT_STATE& w = WaveOut();
    const WAVEFORMATEX& f = w.Format.Format;
    Log_AddFormatW(L"チャンネル数  　   : %d ch", f.nChannels);
    Log_AddFormatW(L"量子化ビット深度   : %d bit", f.wBitsPerSample);
    Log_AddFormatW(L"有効ビット深度　   : %d bit", w.Format.Samples.wValidBitsPerSample);
    Log_AddFormatW(L"サンプリングレート : %d Hz", static_cast<int>(f.nSamplesPerSec));
    Log_AddFormatW(L"データ形式         : 整数型");
    Log_AddFormatW(L"遅延時間           : %.3f ms", static_cast<double>(w.BlockLength) / f.nSamplesPerSec * 1000.0);
}

// Undoes what the start-up made so far; always -1.
int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    Sound_Platform_EndWaveOut();
    Log_IndentDecrease();
    return -1;
}

} // namespace

// The waveOut device callback: a finished block is marked for the feeder.
void CALLBACK Sound_Platform_OnWaveOutDone(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR parameter1, DWORD_PTR)
{
    SOUND_WAVEOUT_STATE& w = WaveOut();
    if (w.Stop || message != WOM_DONE) return;
    int index = reinterpret_cast<WAVEHDR*>(parameter1) == &w.Headers[0] ? 0 : 1;
    InterlockedOr(&w.DoneMask, 1 << index);
    WinAPI.SetEvent(w.Done);
}

int Sound_Platform_StartWaveOut()
{
    SOUND_WAVEOUT_STATE& w = WaveOut();
    memset(&w, 0, sizeof(w));
    SoundState.SelfMixing.MixingOutputActive = 1;
    Log_AddTextW(L"MME waveOut の初期化を行います\n");
    Log_IndentIncrease();
    const SOUND_OUTPUT_SETTINGS& o = SoundState.Output;
    int rate = o.WaveOutOptionsGiven && o.WaveOutSampleRate > 0 ? o.WaveOutSampleRate : 44100;
    w.BlockLength = o.WaveOutOptionsGiven && o.WaveOutBufferLength >= 1 ? o.WaveOutBufferLength : rate / 30;
    SetFormat(rate);
    LogFormat();
    if (Sound_AllocMixingScratch(0, w.BlockLength) < 0) return Fail(L"自前ミキシング作業用バッファの確保に失敗しました\n");
    w.Done = WinAPI.CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX plain = w.Format.Format;
    plain.wFormatTag = WAVE_FORMAT_PCM;
    plain.cbSize = 0;
    if (w.Done == nullptr ||
        WinAPI.waveOutOpen(&w.Device, WAVE_MAPPER, &plain, reinterpret_cast<DWORD_PTR>(Sound_Platform_OnWaveOutDone),
                           0, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        w.Device = nullptr;
        return Fail(L"waveOutOpen が失敗しました\n");
    }
    DWORD blockBytes = static_cast<DWORD>(w.BlockLength) * WAVEOUT_FRAME_BYTES;
    w.Data = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(blockBytes) * WAVEOUT_BLOCKS, HV_HERE));
    if (w.Data == nullptr) return Fail(L"waveOutWrite 用のバッファの確保に失敗しました\n");
    for (int i = 0; i < WAVEOUT_BLOCKS; i++) {
        WAVEHDR& h = w.Headers[i];
        h.lpData = reinterpret_cast<LPSTR>(w.Data + blockBytes * i);
        h.dwBufferLength = blockBytes;
        h.dwLoops = 1;
        if (WinAPI.waveOutPrepareHeader(w.Device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return Fail(L"waveOutPrepareHeader が失敗しました\n");
        w.Prepared[i] = 1;
    }
    for (int i = 0; i < WAVEOUT_BLOCKS; i++) {
        if (FillAndWrite(&w.Headers[i]) < 0) return Fail(L"waveOutWrite が失敗しました\n");
    }
    if (Sound_Platform_StartThread(&w.Feeder, FeederProc) < 0) return Fail(L"waveOutWrite が失敗しました\n");
    Log_IndentDecrease();
    Log_AddTextW(L"MME waveOut の初期化は正常に終了しました\n");
    SoundOutput.Object = reinterpret_cast<void*>(1);
    return 0;
}

// The stop flag goes up before the reset, so that a late finished block is not written again.
int Sound_Platform_EndWaveOut()
{
    SOUND_WAVEOUT_STATE& w = WaveOut();
    w.Stop = 1;
    if (w.Feeder.Thread != nullptr) {
        WinAPI.SetEvent(w.Done);
        WinAPI.WaitForSingleObject(w.Feeder.Thread, INFINITE);
        Thread_Close(&w.Feeder);
    }
    if (w.Device != nullptr) {
        WinAPI.waveOutReset(w.Device);
        for (int i = 0; i < WAVEOUT_BLOCKS; i++) {
            if (w.Prepared[i]) WinAPI.waveOutUnprepareHeader(w.Device, &w.Headers[i], sizeof(WAVEHDR));
            w.Prepared[i] = 0;
        }
        WinAPI.waveOutClose(w.Device);
        w.Device = nullptr;
    }
    if (w.Data != nullptr) Memory_Free(w.Data);
    w.Data = nullptr;
    if (w.Done != nullptr) WinAPI.CloseHandle(w.Done);
    w.Done = nullptr;
    return 0;
}

} // namespace Harvo

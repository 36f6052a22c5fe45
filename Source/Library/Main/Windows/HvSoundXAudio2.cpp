// XAudio2 output (XAudio2_8.dll, which carries X3DAudio too, or else the
// registered 2.7 engine with X3DAudio1_7.dll): a source voice per sound
// buffer pulling the buffer's PCM through a voice callback, and for 3D
// buffers a reverb submix and X3DAudio's output matrix, Doppler ratio and
// filters. Driven through the platform table the buffer layer calls.
// Calls: HvSoundXAudio2Presets, HvThreadWin, ../HvClock, ../HvSoundBuffer;
// reads the records of HvSoundWin, ../HvSound.
#include "HvSoundWin.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvMath.h"

#include <xaudio2.h>
#include <xaudio2fx.h>

#include <cmath>
#include <cstring>
#include <new>

namespace Harvo {

// The library's own form of the voice callback: no IUnknown part.
struct K_IXAudio2VoiceCallback {
    // The order and calling convention of these seven methods must match the SDK's
    // IXAudio2VoiceCallback, because Create passes the object to the engine through a
    // reinterpret_cast and the engine calls by vtable slot.
    virtual void STDMETHODCALLTYPE OnVoiceProcessingPassStart(UINT32 bytesRequired) = 0;
    virtual void STDMETHODCALLTYPE OnVoiceProcessingPassEnd() = 0;
    virtual void STDMETHODCALLTYPE OnStreamEnd() = 0;
    virtual void STDMETHODCALLTYPE OnBufferStart(void* context) = 0;
    virtual void STDMETHODCALLTYPE OnBufferEnd(void* context) = 0;
    virtual void STDMETHODCALLTYPE OnLoopEnd(void* context) = 0;
    virtual void STDMETHODCALLTYPE OnVoiceError(void* context, HRESULT error) = 0;
};

// One object per buffer, built by Create and called on XAudio2's thread.
// OnVoiceProcessingPassStart feeds the voice and OnBufferEnd records progress; the empty methods
// only fill their slots.
class SOUNDBUFFER_CALLBACK : public K_IXAudio2VoiceCallback {
public:
    explicit SOUNDBUFFER_CALLBACK(SOUND_BUFFER_RECORD* buffer) : Buffer(buffer) {}
    // The virtual destructor is declared here and not in the interface above, so its slot comes
    // after the seven the engine knows and shifts none of them.
    virtual ~SOUNDBUFFER_CALLBACK() {}
    void STDMETHODCALLTYPE OnVoiceProcessingPassStart(UINT32 bytesRequired) override;
    void STDMETHODCALLTYPE OnVoiceProcessingPassEnd() override {}
    void STDMETHODCALLTYPE OnStreamEnd() override {}
    void STDMETHODCALLTYPE OnBufferStart(void*) override {}
    void STDMETHODCALLTYPE OnBufferEnd(void* context) override;
    void STDMETHODCALLTYPE OnLoopEnd(void*) override {}
    void STDMETHODCALLTYPE OnVoiceError(void*, HRESULT) override {}
    // Borrowed: the record has to outlive the source voice, since the engine may call back until
    // DestroyVoice returns.
    SOUND_BUFFER_RECORD* Buffer;
};

namespace {

// Handed to X3DAudio's initialization in world units per second. Positions and velocities go
// through unscaled, so Doppler comes out right when one unit is one metre.
constexpr float SPEED_OF_SOUND = 343.5f;
constexpr int MAX_CHANNELS = 8;
constexpr int REVERB_MAX_CHANNELS = 2;
// Room for source channels times output channels in Commit3D. Create admits at most 2 channels for
// a 3D buffer, which leaves space for 128 outputs.
constexpr int MATRIX_VALUES = 256;
constexpr uint32_t REVERB_TAIL_MS = 3000;
// Flag bits of X3DAudioCalculate, combined in Commit3D.
constexpr UINT32 X3D_MATRIX = 0x1, X3D_LPF_DIRECT = 0x4, X3D_LPF_REVERB = 0x8, X3D_REVERB = 0x10, X3D_DOPPLER = 0x20,
                 X3D_REDIRECT_TO_LFE = 0x20000;
// The low-frequency speaker's bit in a Windows channel mask.
constexpr DWORD SPEAKER_LFE = 0x8;

using XAUDIO2_CREATE = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);
using CREATE_REVERB = HRESULT(WINAPI*)(IUnknown**);
using X3D_CALCULATE = void(WINAPI*)(const X3D_HANDLE, const X3D_LISTENER*, const X3D_EMITTER*, UINT32,
                                    X3D_DSP_SETTINGS*);

SOUND_XAUDIO2_STATE& XA()
{
    return SoundOutput.XAudio2;
}

// The cast holds only while SoundBufferXAudio2Ops is installed; with the other output the same
// pointer leads to a DIRECTSOUND_BUFFER_STATE. Functions reachable from both outputs test
// BufferOps first or go through EmitterOf.
XAUDIO2_BUFFER_STATE* Of(const SOUND_BUFFER_RECORD* b)
{
    return static_cast<XAUDIO2_BUFFER_STATE*>(b->PlatformObject);
}

// The submit and completed positions move on XAudio2's thread and on the caller's.
struct PositionLock {
    // Guards Submit, Completed, PlayPosition and the Playing flag. Never destroy a voice while
    // holding it: DestroyVoice waits for the running callback, which may itself be waiting for
    // this lock.
    PositionLock() { Thread_EnterLock(&XA().PositionLock, HV_HERE); }
    ~PositionLock() { Thread_LeaveLock(&XA().PositionLock); }
};

// 2.8 reads one field more than the library's record (2.7's layout): the late-field switch, always off.
struct REVERB_PARAM_28 {
    // Must stay first, so that the leading 52 bytes agree with the 2.7 layout and the switch
    // follows them.
    SOUND_REVERB_PARAM Values;
    UINT32 DisableLateField;
};

// A missing export gives null, so the result is tested before it is called.
template <typename T>
T Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Levels are hundredths of a decibel: 0 gives 1.0, -600 about 0.5 and -2000 gives 0.1.
float Amplitude(int level)
{
    return std::pow(10.0f, static_cast<float>(level) / 2000.0f);
}

// Also clears up a half-built state, so Create calls it on its failure paths. The record's
// WaveData is left alone.
void FreeBufferState(SOUND_BUFFER_RECORD* b)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return;
    // The source voice goes first: it sends to the submix, which cannot be destroyed while a voice
    // still sends to it, and it uses the callback object until this call returns.
    if (x->Voice != nullptr) x->Voice->DestroyVoice();
    if (x->Submix != nullptr) x->Submix->DestroyVoice();
    if (x->Reverb != nullptr) x->Reverb->Release();
    if (x->Callback != nullptr) {
        // Built by placement new in a Memory_Alloc block, so the destructor is run by hand before
        // the block is freed.
        x->Callback->~SOUNDBUFFER_CALLBACK();
        Memory_Free(x->Callback);
    }
    Memory_Free(x);
    b->PlatformObject = nullptr;
}

// ---- The two engine versions -----------------------------------------------------------------

HRESULT CreateReverbEffect(IUnknown** effect)
{
    SOUND_XAUDIO2_STATE& a = XA();
    if (a.Version == 7)
        return WinAPI.CoCreateInstance(__uuidof(AudioReverb27), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUnknown),
                                       reinterpret_cast<void**>(effect));
    return a.CreateAudioReverb != nullptr ? a.CreateAudioReverb(effect) : E_FAIL;
}

// The two engine versions are separate interfaces, hence the branch. With no send list the submix
// plays into the mastering voice.
HRESULT CreateSubmix(IXAudio2SubmixVoice** voice, UINT32 channels, const XAUDIO2_EFFECT_CHAIN* chain)
{
    SOUND_XAUDIO2_STATE& a = XA();
    UINT32 rate = static_cast<UINT32>(SoundState.OutputSampleRate);
    if (a.Version == 7) return a.Engine27->CreateSubmixVoice(voice, channels, rate, 0, 0, nullptr, chain);
    return a.Engine->CreateSubmixVoice(voice, channels, rate, 0, 0, nullptr, chain);
}

// The 2.0 is the highest frequency ratio the voice accepts: a 44100 Hz sound can be raised to
// 88200 Hz, and larger ratios are held there. A null send list routes the voice to the mastering
// voice alone.
HRESULT CreateSource(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, IXAudio2VoiceCallback* callback,
                     const XAUDIO2_VOICE_SENDS* sends)
{
    SOUND_XAUDIO2_STATE& a = XA();
    if (a.Version == 7) return a.Engine27->CreateSourceVoice(voice, format, 0, 2.0f, callback, sends, nullptr);
    return a.Engine->CreateSourceVoice(voice, format, 0, 2.0f, callback, sends, nullptr);
}

UINT32 QueuedBuffers(IXAudio2SourceVoice* voice)
{
    XAUDIO2_VOICE_STATE state{};
    // GetState in 2.7 takes no flags argument, so the call has to go through that version's own
    // interface. The flag in 2.8 leaves out the played-sample count, which is not needed here.
    if (XA().Version == 7) reinterpret_cast<IXAudio27SourceVoice*>(voice)->GetState(&state);
    else voice->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued;
}

// The buffer's reverb values onto its effect, in the block the engine version reads.
int ApplyReverb(XAUDIO2_BUFFER_STATE* x)
{
    // Index 0 is the submix's only effect, placed there by CreateReverbSubmix. The submix must
    // exist.
    HRESULT result;
    if (XA().Version == 7) {
        result = x->Submix->SetEffectParameters(0, &x->ReverbValues, sizeof(x->ReverbValues), XAUDIO2_COMMIT_NOW);
    } else {
        REVERB_PARAM_28 values{x->ReverbValues, 0};
        result = x->Submix->SetEffectParameters(0, &values, sizeof(values), XAUDIO2_COMMIT_NOW);
    }
    return FAILED(result) ? -1 : 0;
}

// A reverb effect on a submix voice of its own, starting from the first
// preset and disabled until the buffer plays.
int CreateReverbSubmix(XAUDIO2_BUFFER_STATE* x, int channels)
{
    if (FAILED(CreateReverbEffect(&x->Reverb)) || x->Reverb == nullptr) {
        // Cleared so that FreeBufferState, which the caller runs after a failure, does not release
        // an invalid pointer.
        x->Reverb = nullptr;
        return -1;
    }
    // The effect puts out as many channels as it takes in, which Commit3D's square send matrix
    // relies on.
    XAUDIO2_EFFECT_DESCRIPTOR effect{x->Reverb, TRUE, static_cast<UINT32>(channels)};
    XAUDIO2_EFFECT_CHAIN chain{1, &effect};
    if (FAILED(CreateSubmix(&x->Submix, static_cast<UINT32>(channels), &chain))) {
        x->Submix = nullptr;
        return -1;
    }
    x->ReverbValues = XA().Presets[0];
    ApplyReverb(x);
    x->Submix->DisableEffect(0);
    return 0;
}

// Distances on the curves run from 0 to 1 and are multiplied by CurveDistanceScaler. At the
// default 14 the direct sound falls to half at 7 units and to silence at 14, while the reverb send
// rises from 0.5 to its peak at 10.5 units and then drops to nothing.
void DefaultEmitter(SOUND_EMITTER_STATE* x, int channels)
{
    static X3D_DISTANCE_CURVE_POINT volumePoints[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    static X3D_DISTANCE_CURVE_POINT lfePoints[] = {{0.0f, 1.0f}, {0.25f, 0.0f}, {1.0f, 0.0f}};
    static X3D_DISTANCE_CURVE_POINT reverbPoints[] = {{0.0f, 0.5f}, {0.75f, 1.0f}, {1.0f, 0.0f}};
    // Static because each emitter keeps only pointers to the curves. They are shared by all
    // emitters, so a change made through one would reach the others.
    static X3D_DISTANCE_CURVE volume = {volumePoints, 2}, lfe = {lfePoints, 3}, reverb = {reverbPoints, 3};
    // With both angles zero there is no inner cone to speak of, so the outer volume of 1.0 applies
    // around the source and it sounds in all directions.
    x->Cone = X3D_CONE{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    X3D_EMITTER& e = x->Emitter;
    // Position and velocity start at zero. The low-pass curves stay null, for which X3DAudio uses
    // its own defaults.
    memset(&e, 0, sizeof(e));
    e.pCone = &x->Cone;
    e.OrientFront = X3D_VECTOR{0, 0, 1};
    e.OrientTop = X3D_VECTOR{0, 1, 0};
    e.InnerRadius = 2.0f;
    e.InnerRadiusAngle = MATH_PI / 4.0f;
    e.ChannelCount = static_cast<UINT32>(channels);
    e.ChannelRadius = 0.1f;
    // This and pCone point into the same record, so a plain copy of the record has to have both
    // set anew, as Sound_Platform_Init3DEmitter does.
    e.pChannelAzimuths = x->Azimuths;
    e.pVolumeCurve = &volume;
    e.pLFECurve = &lfe;
    e.pReverbCurve = &reverb;
    e.CurveDistanceScaler = 14.0f;
    e.DopplerScaler = 1.0f;
}

X3D_VECTOR ToX3D(VEC3 v)
{
    return X3D_VECTOR{v.x, v.y, v.z};
}

// ---- The platform operations --------------------------------------------------------------------

int HasObject(const SOUND_BUFFER_RECORD* b)
{
    return Of(b) != nullptr && Of(b)->Voice != nullptr;
}

int SetFrequency(SOUND_BUFFER_RECORD* b, int hz);
int ApplyVolumePan(SOUND_BUFFER_RECORD* b);

// A duplicate's new voice would play at the engine's defaults: it takes the source's levels, pan and frequency.
void TakeSourceLevels(SOUND_BUFFER_RECORD* b, const SOUND_BUFFER_RECORD* source)
{
    // The format must be copied first: ApplyVolumePan reads its channel count and SetFrequency
    // divides by its sample rate.
    b->Format = source->Format;
    b->Pan = source->Pan;
    memcpy(b->ChannelVolume, source->ChannelVolume, sizeof(b->ChannelVolume));
    ApplyVolumePan(b);
    // A frequency of 0 means the sound's own rate, which a new voice plays at anyway.
    if (source->Frequency > 0) SetFrequency(b, source->Frequency);
}

// Builds in dependency order: state, reverb submix for 3D, wave data, callback, and last the
// source voice that refers to the others. With a source the format and size come from it, and the
// format argument is not read.
int Create(SOUND_BUFFER_RECORD* b, uint32_t size, const WAVEFORMATEX* format, const SOUND_BUFFER_RECORD* source,
           int is3D)
{
    SOUND_XAUDIO2_STATE& a = XA();
    WAVEFORMATEX f = source != nullptr ? source->Format : *format;
    // Bytes of the sound as stored, before any widening: 44100 samples of 16-bit mono make 88200.
    if (source != nullptr) size = static_cast<uint32_t>(source->SampleCount) * f.nBlockAlign;
    // Only the bare structure is passed on, so the engine must not look for extra format bytes
    // behind it.
    f.cbSize = 0;
    // The reverb effect takes one or two input channels: the engine refuses more (some engines crash on it).
    if (is3D && f.nChannels > REVERB_MAX_CHANNELS) return -1;
    void* block = Memory_Alloc(sizeof(XAUDIO2_BUFFER_STATE), HV_HERE);
    if (block == nullptr) return -1;
    XAUDIO2_BUFFER_STATE* x = new (block) XAUDIO2_BUFFER_STATE{};
    b->PlatformObject = x;
    // A mono 2D sound gets a two-channel voice so that pan can weigh left against right. A 3D
    // sound stays mono, because X3DAudio spreads it over the speakers.
    bool widen = !is3D && f.nChannels == 1;
    if (is3D && CreateReverbSubmix(x, f.nChannels) < 0) {
        FreeBufferState(b);
        return -1;
    }
    WAVEFORMATEX voice = f;
    if (widen) {
        voice.nChannels = 2;
        // Two channels of bits / 8 bytes each: 16 bits give 4, 8 bits give 2.
        voice.nBlockAlign = static_cast<WORD>(f.wBitsPerSample / 4);
        voice.nAvgBytesPerSec = voice.nBlockAlign * f.nSamplesPerSec;
    }
    // The width of the voice, which can differ from Format.nChannels. The callback and the volume
    // code use it, while byte positions coming from the buffer layer still follow Format.
    x->VoiceChannels = voice.nChannels;
    b->WaveData = source != nullptr && source->WaveData != nullptr ? Sound_AddRefWaveData(source->WaveData)
                                                                   : Sound_AllocWaveData(static_cast<int>(size), widen);
    void* callback = Memory_Alloc(sizeof(SOUNDBUFFER_CALLBACK), HV_HERE);
    // Either of the two may have succeeded alone. The callback block is not yet attached to the
    // state, so FreeBufferState would not free it.
    if (b->WaveData == nullptr || callback == nullptr) {
        if (callback != nullptr) Memory_Free(callback);
        FreeBufferState(b);
        return -1;
    }
    x->Callback = new (callback) SOUNDBUFFER_CALLBACK(b);
    // One send carries the direct sound and one feeds the reverb. The filter flag is needed for
    // the per-send filters that Commit3D sets.
    XAUDIO2_SEND_DESCRIPTOR sends[2] = {{XAUDIO2_SEND_USEFILTER, a.Master}, {XAUDIO2_SEND_USEFILTER, x->Submix}};
    XAUDIO2_VOICE_SENDS sendList{2, sends};
    if (FAILED(CreateSource(&x->Voice, &voice, reinterpret_cast<IXAudio2VoiceCallback*>(x->Callback),
                            is3D ? &sendList : nullptr))) {
        x->Voice = nullptr;
        FreeBufferState(b);
        return -1;
    }
    if (source != nullptr) TakeSourceLevels(b, source);
    return 0;
}

int Init3D(SOUND_BUFFER_RECORD* b, const SOUND_BUFFER_RECORD* source, int is3D)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (!is3D || x == nullptr) return 0;
    // The XAudio2 state is itself an emitter state, so both the new one and the duplicate's source
    // are passed directly.
    Sound_Platform_Init3DEmitter(b, x, source != nullptr ? Of(source) : nullptr);
    return 0;
}

int Release(SOUND_BUFFER_RECORD* b)
{
    FreeBufferState(b);
    return 0;
}

// The callback clears the flag at the natural end, so no call to the engine is needed.
int IsPlaying(SOUND_BUFFER_RECORD* b)
{
    return Of(b) != nullptr && Of(b)->Playing ? 1 : 0;
}

// -1 without a reverb; 0 while it plays or its tail lasts; the tail ends 3 s after the sound.
int CheckReverbTail(SOUND_BUFFER_RECORD* b)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr || x->Submix == nullptr || x->ReverbState == 0) return -1;
    if (x->Playing) return 0;
    uint32_t now = static_cast<uint32_t>(System_GetMillisecondClock());
    if (x->ReverbState == 1) {
        x->ReverbState = 2;
        x->TailStart = now;
        return 0;
    }
    // The clock is taken to wrap at 0x7FFFFFFF. From a start of 0x7FFFFF00 to a reading of 0x100
    // this gives 0x1FF, or 511 ms.
    uint32_t elapsed = now >= x->TailStart ? now - x->TailStart : now + 0x7FFFFFFFu - x->TailStart;
    if (elapsed < REVERB_TAIL_MS) return 0;
    x->ReverbState = 0;
    x->Submix->DisableEffect(0);
    return -1;
}

// The playing flag changes under the position lock, where the voice callback
// decides that a sound has ended, so a stale end never stops a new play. The
// callback reads the loop flag from the buffer record, where the buffer layer set it.
int Play(SOUND_BUFFER_RECORD* b, int)
{
    // Does not rewind. After a natural end Submit still stands at the sample count, so
    // SetPlayPosition must come first or the callback halts the voice again once nothing is
    // queued.
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return -1;
    {
        PositionLock lock;
        x->Playing = 1;
    }
    // Called after the flag is set and the lock released, so that the first pass already finds the
    // buffer marked as playing.
    x->Voice->Start(0, XAUDIO2_COMMIT_NOW);
    if (x->Submix != nullptr) {
        x->Submix->EnableEffect(0);
        // Arms CheckReverbTail afresh, dropping a tail still being timed from an earlier play.
        x->ReverbState = 1;
        x->TailStart = 0;
    }
    return 0;
}

// Keeps the position and the queued chunks, so a later Play goes on from there. Unless cutTail is
// given, the reverb rings on until CheckReverbTail turns it off.
int Stop(SOUND_BUFFER_RECORD* b, int cutTail)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return -1;
    {
        PositionLock lock;
        x->Playing = 0;
    }
    x->Voice->Stop(0, XAUDIO2_COMMIT_NOW);
    if (x->Submix != nullptr && cutTail) x->Submix->DisableEffect(0);
    return 0;
}

// The buffer layer answers from the record, which the callback keeps up to date.
int NotPlatform(SOUND_BUFFER_RECORD*, uint32_t*, uint32_t*)
{
    return 2;
}

int SetPlayPosition(SOUND_BUFFER_RECORD* b, uint32_t bytes)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return -1;
    {
        PositionLock lock;
        // Positions are kept in frames of the stored format, so the division uses its block size
        // and not the widened voice's: byte 2000 of 16-bit mono is frame 1000.
        x->Submit = x->Completed = bytes / b->Format.nBlockAlign;
        b->PlayPosition = static_cast<int>(x->Completed);
    }
    // Drops chunks queued from the old place. The positions are set beforehand because a buffer
    // end arriving now copies Submit, which already holds the new one.
    x->Voice->FlushSourceBuffers();
    return 0;
}

int GetFrequency(SOUND_BUFFER_RECORD*, int*)
{
    return 2;
}

int SetFrequency(SOUND_BUFFER_RECORD* b, int hz)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return -1;
    // For a 44100 Hz sound, 22050 gives 0.5. Zero restores the sound's own rate and avoids a ratio
    // of 0.
    float ratio = hz == 0 ? 1.0f : static_cast<float>(hz) / static_cast<float>(b->Format.nSamplesPerSec);
    x->Voice->SetFrequencyRatio(ratio, XAUDIO2_COMMIT_NOW);
    return 0;
}

// Answers 2 like NotPlatform, leaving the work to the buffer layer. Unlock below does have a part
// here.
int Lock(SOUND_BUFFER_RECORD*, uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*)
{
    return 2;
}

// A widened mono buffer's stereo copy follows the changed samples.
int Unlock(SOUND_BUFFER_RECORD* b, void* region1, uint32_t size1, void* region2, uint32_t size2)
{
    // Only widened buffers have a stereo copy; for the others the voice reads Data itself.
    if (b->WaveData == nullptr || b->WaveData->StereoData == nullptr) return 0;
    const uint8_t* base = static_cast<const uint8_t*>(b->WaveData->Data);
    uint8_t* stereo = static_cast<uint8_t*>(b->WaveData->StereoData);
    int bytes = b->Format.wBitsPerSample / 8;
    for (int r = 0; r < 2; r++) {
        const uint8_t* region = static_cast<const uint8_t*>(r == 0 ? region1 : region2);
        uint32_t size = r == 0 ? size1 : size2;
        if (region == nullptr) continue;
        // The regions must point into Data, as their offset finds the place in the copy, where
        // everything lies twice as far in: the 16-bit sample at byte 10 goes to bytes 20 and 22.
        size_t start = static_cast<size_t>(region - base);
        // A part of a sample at the end of a region is not copied.
        for (size_t at = start; at + bytes <= start + size; at += bytes) {
            memcpy(stereo + at * 2, base + at, static_cast<size_t>(bytes));
            memcpy(stereo + at * 2 + bytes, base + at, static_cast<size_t>(bytes));
        }
    }
    return 0;
}

int ApplyVolumePan(SOUND_BUFFER_RECORD* b)
{
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr) return -1;
    // The engine reads a level for every channel of the voice; those past the eight with levels play at full.
    float amplitude[XAUDIO2_MAX_AUDIO_CHANNELS];
    for (int i = 0; i < XAUDIO2_MAX_AUDIO_CHANNELS; i++)
        amplitude[i] = i < MAX_CHANNELS ? Amplitude(b->ChannelVolume[i]) : 1.0f;
    // Pan only lowers the opposite side and never raises a level: -600 leaves the left channel as
    // it is and halves the right. Sounds with more than two channels ignore it.
    if (b->Format.nChannels <= 2) {
        // A widened voice has a second channel for which a mono sound has no level of its own.
        if (b->Format.nChannels == 1) amplitude[1] = amplitude[0];
        if (b->Pan < 0) amplitude[1] *= std::pow(10.0f, static_cast<float>(b->Pan) / 2000.0f);
        if (b->Pan > 0) amplitude[0] *= std::pow(10.0f, static_cast<float>(-b->Pan) / 2000.0f);
    }
    x->Voice->SetChannelVolumes(static_cast<UINT32>(x->VoiceChannels), amplitude, XAUDIO2_COMMIT_NOW);
    return 0;
}

// The emitter and listener setters only store values; this turns them into voice settings, so it
// has to run after a change for it to be heard. It needs a buffer created as 3D, since it writes
// to the reverb submix.
int Commit3D(SOUND_BUFFER_RECORD* b)
{
    SOUND_XAUDIO2_STATE& a = XA();
    XAUDIO2_BUFFER_STATE* x = Of(b);
    if (x == nullptr || a.Calculate == nullptr) return -1;
    UINT32 flags = X3D_MATRIX | X3D_REVERB | X3D_LPF_DIRECT | X3D_LPF_REVERB | X3D_DOPPLER;
    if (a.ChannelMask & SPEAKER_LFE) flags |= X3D_REDIRECT_TO_LFE;
    float matrix[MATRIX_VALUES] = {};
    X3D_DSP_SETTINGS dsp{};
    dsp.pMatrixCoefficients = matrix;
    // Must equal the emitter's ChannelCount, which DefaultEmitter takes from the same format.
    dsp.SrcChannelCount = b->Format.nChannels;
    dsp.DstChannelCount = static_cast<UINT32>(a.Channels);
    a.Calculate(a.Instance, &a.Listener, &x->Emitter, flags, &dsp);
    x->Voice->SetFrequencyRatio(dsp.DopplerFactor, XAUDIO2_COMMIT_NOW);
    x->Voice->SetOutputMatrix(a.Master, b->Format.nChannels, static_cast<UINT32>(a.Channels), matrix,
                              XAUDIO2_COMMIT_NOW);
    float reverb[MAX_CHANNELS * MAX_CHANNELS];
    int n = b->Format.nChannels;
    // Feeds each source channel into each reverb input at the same level. Create's limit keeps n
    // at 2 or less, so at most 4 of the 64 values are used.
    for (int i = 0; i < n * n; i++) reverb[i] = dsp.ReverbLevel;
    x->Voice->SetOutputMatrix(x->Submix, static_cast<UINT32>(n), static_cast<UINT32>(n), reverb, XAUDIO2_COMMIT_NOW);
    // Turns X3DAudio's coefficient into XAudio2's filter frequency, whose top is 1.0: a
    // coefficient of 1 gives 2 sin 30° = 1.0, fully open, and 0.5 gives about 0.52.
    XAUDIO2_FILTER_PARAMETERS direct{LowPassFilter, 2.0f * std::sin(MATH_PI / 6.0f * dsp.LPFDirectCoefficient),
                                     1.0f};
    XAUDIO2_FILTER_PARAMETERS wet{LowPassFilter, 2.0f * std::sin(MATH_PI / 6.0f * dsp.LPFReverbCoefficient),
                                  1.0f};
    x->Voice->SetOutputFilterParameters(a.Master, &direct, XAUDIO2_COMMIT_NOW);
    x->Voice->SetOutputFilterParameters(x->Submix, &wet, XAUDIO2_COMMIT_NOW);
    return 0;
}

} // namespace

// Submits chunks of at most a 60th of a second until the request is met,
// wrapping a looping buffer and halting one whose last chunk has played.
void STDMETHODCALLTYPE SOUNDBUFFER_CALLBACK::OnVoiceProcessingPassStart(UINT32 bytesRequired)
{
    SOUND_BUFFER_RECORD* b = Buffer;
    XAUDIO2_BUFFER_STATE* x = Of(b);
    // Bytes per frame of the voice, after widening: 16-bit mono played as stereo has 4.
    uint32_t frameBytes = static_cast<uint32_t>(b->Format.wBitsPerSample * x->VoiceChannels / 8);
    if (frameBytes == 0 || b->WaveData == nullptr) return;
    // A request under one frame still gets one frame.
    if (bytesRequired < frameBytes) bytesRequired = frameBytes;
    // At 44100 Hz a chunk is at most 735 frames. PlayPosition moves only when a chunk ends, so
    // short chunks keep it fine-grained. The lower bound of 1 keeps very low rates from giving
    // empty chunks.
    uint32_t limit = b->Format.nSamplesPerSec / 60 > 0 ? b->Format.nSamplesPerSec / 60 : 1;
    const uint8_t* data = static_cast<const uint8_t*>(b->WaveData->StereoData != nullptr ? b->WaveData->StereoData
                                                                                         : b->WaveData->Data);
    uint32_t frames = static_cast<uint32_t>(b->SampleCount);
    {
        // The voice is ended here and not through the buffer layer, whose
        // callers hold the sound-handle lock while they destroy voices, which
        // waits for this callback.
        PositionLock lock;
        uint32_t pos = x->Submit;
        // The end check sits inside the loop, so raising a request of 0 to one frame above is also
        // what lets a fully submitted sound be noticed as finished.
        for (uint32_t submitted = 0; submitted < bytesRequired;) {
            // Tested before submitting, so a sound of no frames ends here even when it loops,
            // instead of going round forever.
            if (pos >= frames) {
                // The end: the voice halts once it has played what it holds.
                if (x->Playing && QueuedBuffers(x->Voice) == 0) {
                    x->Playing = 0;
                    x->Voice->Stop(0, XAUDIO2_COMMIT_NOW);
                }
                break;
            }
            uint32_t chunk = frames - pos < limit ? frames - pos : limit;
            // The cap is the whole request and not what is left of it, so the total may run over:
            // a request of 3528 bytes at 4 per frame takes two chunks of 735 frames, 5880 bytes.
            // The request is at least one frame, so the chunk is never empty.
            if (chunk * frameBytes > bytesRequired) chunk = bytesRequired / frameBytes;
            XAUDIO2_BUFFER buffer{};
            buffer.AudioBytes = chunk * frameBytes;
            // XAudio2 reads the samples in place without copying them, so the wave data has to
            // stay until the voice is done with it.
            buffer.pAudioData = data + static_cast<size_t>(pos) * frameBytes;
            buffer.pContext = b;
            // The position has not moved yet, so the same chunk is tried again on the next pass.
            if (FAILED(x->Voice->SubmitSourceBuffer(&buffer, nullptr))) break;
            pos += chunk;
            submitted += chunk * frameBytes;
            // A looping buffer goes round at once, so the position stays below the length. The
            // buffer's own loop flag is read, which an end-of-loop stop clears while it plays.
            if (pos >= frames && b->Loop) pos = 0;
        }
        x->Submit = pos;
    }
}

void STDMETHODCALLTYPE SOUNDBUFFER_CALLBACK::OnBufferEnd(void*)
{
    XAUDIO2_BUFFER_STATE* x = Of(Buffer);
    PositionLock lock;
    // Takes the submitted position, so the reported one can be ahead of what is heard by the
    // chunks still queued.
    x->Completed = x->Submit;
    // A finished sound reports 0, while Submit stays at the end and keeps the callback from
    // starting over.
    Buffer->PlayPosition = static_cast<int>(x->Completed >= static_cast<uint32_t>(Buffer->SampleCount) ? 0 : x->Completed);
}

namespace {

// The message is null when the failing step has logged its own. Sound_Platform_EndXAudio2 copes
// with a start broken off at any step, and the indentation undone is the one made by
// Sound_Platform_StartXAudio2.
int FailStart(const wchar_t* message)
{
    if (message != nullptr) Log_AddTextW(message);
    Log_IndentDecrease();
    Sound_Platform_EndXAudio2();
    SoundState.Output.XAudio2 = 0;
    return -1;
}

// Asks Windows for a default playback device. Both start paths test this before they create the
// mastering voice, and without a device they fail just as if that creation had failed.
bool HasDefaultEndpoint()
{
    void* object = nullptr;
    if (FAILED(WinAPI.CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                       __uuidof(IMMDeviceEnumerator), &object)) ||
        object == nullptr)
        return false;
    IMMDeviceEnumerator* enumerator = static_cast<IMMDeviceEnumerator*>(object);
    IMMDevice* device = nullptr;
    bool found = SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) && device != nullptr;
    if (device != nullptr) device->Release();
    enumerator->Release();
    return found;
}

} // namespace

void Sound_Platform_Init3DEmitter(SOUND_BUFFER_RECORD* b, SOUND_EMITTER_STATE* emitter,
                                  const SOUND_EMITTER_STATE* source)
{
    if (source != nullptr) {
        *emitter = *source;
        // The copied pointers still lead into the source's record. Left so, this emitter would
        // follow the source's cone and be left dangling once the source is freed.
        emitter->Emitter.pCone = &emitter->Cone;
        emitter->Emitter.pChannelAzimuths = emitter->Azimuths;
    } else {
        DefaultEmitter(emitter, b->Format.nChannels);
    }
    b->ConeInnerAngle = 0.0f;
    b->ConeOuterAngle = 0.0f;
    b->ConeInnerVolume = 0.0f;
    b->ConeOuterVolume = 1.0f;
    // This and the inner radius repeat the values in DefaultEmitter, so change them together.
    b->Radius3D = 14.0f;
    b->InnerRadius3D = 2.0f;
}

namespace {

// Each output has its own state type, and the cast must start from the right one to find the
// emitter part. BufferOps tells which output made the object.
SOUND_EMITTER_STATE* EmitterOf(const SOUND_BUFFER_RECORD* b)
{
    if (b->PlatformObject == nullptr) return nullptr;
    if (SoundState.BufferOps == &SoundBufferXAudio2Ops) return static_cast<XAUDIO2_BUFFER_STATE*>(b->PlatformObject);
    return static_cast<DIRECTSOUND_BUFFER_STATE*>(b->PlatformObject);
}

template <typename STORE> int StoreInEmitter(const SOUND_BUFFER_RECORD* b, STORE store)
{
    SOUND_EMITTER_STATE* e = EmitterOf(b);
    if (e == nullptr) return -1;
    store(*e);
    return 0;
}

} // namespace

// Passed on unconverted, so the angles are in radians as X3DAudio expects.
int Sound_Platform_SetConeAngles(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Cone.InnerAngle = inner, e.Cone.OuterAngle = outer; });
}

int Sound_Platform_SetConeVolumes(SOUND_BUFFER_RECORD* b, float inner, float outer)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Cone.InnerVolume = inner, e.Cone.OuterVolume = outer; });
}

// Reads Front3D and Up3D from the record, so they must be stored there first. X3DAudio expects
// unit vectors at right angles, and nothing is normalized here.
int Sound_Platform_SetOrientation(SOUND_BUFFER_RECORD* b)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) {
        e.Emitter.OrientFront = ToX3D(b->Front3D);
        e.Emitter.OrientTop = ToX3D(b->Up3D);
    });
}

int Sound_Platform_SetInnerRadius(SOUND_BUFFER_RECORD* b, float radius)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Emitter.InnerRadius = radius; });
}

int Sound_Platform_SetPosition3D(SOUND_BUFFER_RECORD* b, VEC3 position)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Emitter.Position = ToX3D(position); });
}

// Stretches all the distance curves: with a radius of 28 the direct sound is at half volume at 14
// units and silent at 28.
int Sound_Platform_SetRadius3D(SOUND_BUFFER_RECORD* b, float radius)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Emitter.CurveDistanceScaler = radius; });
}

// Only affects the Doppler ratio; the position does not move by it.
int Sound_Platform_SetVelocity3D(SOUND_BUFFER_RECORD* b, VEC3 velocity)
{
    return StoreInEmitter(b, [&](SOUND_EMITTER_STATE& e) { e.Emitter.Velocity = ToX3D(velocity); });
}

// Filled by position, so the entries must keep the order in which the structure declares its
// members.
const SOUND_BUFFER_PLATFORM_OPS SoundBufferXAudio2Ops = {
    HasObject,   Create,   Init3D,         Release,        IsPlaying,     CheckReverbTail, Play,        Stop,
    NotPlatform, SetPlayPosition, GetFrequency, SetFrequency, Lock,       Unlock,          ApplyVolumePan,
    Commit3D, Sound_Platform_SetConeAngles, Sound_Platform_SetConeVolumes, Sound_Platform_SetOrientation,
    Sound_Platform_SetInnerRadius, Sound_Platform_SetPosition3D, Sound_Platform_SetRadius3D,
    Sound_Platform_SetVelocity3D,
};

namespace {

// XAudio2_8.dll: the engine, the reverb and the 3D calculation from one module.
int Start28()
{
    SOUND_XAUDIO2_STATE& a = XA();
    a.Version = 8;
    Log_AddTextW(L"XAudio2_8.dll を使用します\n");
    XAUDIO2_CREATE create = Entry<XAUDIO2_CREATE>(a.Module, "XAudio2Create");
    a.CreateAudioReverb = Entry<CREATE_REVERB>(a.Module, "CreateAudioReverb");
    a.Initialize = Entry<decltype(a.Initialize)>(a.Module, "X3DAudioInitialize");
    a.Calculate = Entry<X3D_CALCULATE>(a.Module, "X3DAudioCalculate");
    Log_AddTextW(L"XAudio2 インターフェースの取得と初期化を行います....  ");
    // A missing export is treated like a failed creation and logs E_FAIL's code.
    HRESULT result = create != nullptr ? create(&a.Engine, 0, XAUDIO2_ANY_PROCESSOR) : E_FAIL;
    if (FAILED(result) || a.Engine == nullptr) {
        a.Engine = nullptr;
        Log_AddTextW(L"初期化に失敗しました\n");
        Log_AddFormatW(L"エラーコード %x", static_cast<unsigned>(result));
        return -1;
    }
    Log_AddTextW(L"成功 Ver2.8\n");
    if (!HasDefaultEndpoint() ||
        FAILED(a.Engine->CreateMasteringVoice(&a.Master, XAUDIO2_DEFAULT_CHANNELS, SoundState.OutputSampleRate, 0,
                                              nullptr, nullptr, AudioCategory_GameEffects))) {
        // Cleared so that the clean-up does not destroy a voice that was never made.
        a.Master = nullptr;
        Log_AddTextW(L"XAudio2MasteringVoiceの作成に失敗しました\n");
        return -1;
    }
    // The mastering voice of 2.8 gives the speaker mask itself; Start27 has to read it from the
    // device details.
    DWORD mask = 0;
    a.Master->GetChannelMask(&mask);
    a.ChannelMask = mask;
    return 0;
}

// The 2.7 engine registered as a COM class, with X3DAudio1_7.dll beside it.
int Start27()
{
    SOUND_XAUDIO2_STATE& a = XA();
    a.Version = 7;
    Log_AddTextW(L"XAudio2 インターフェースの取得を行います....  ");
    void* object = nullptr;
    if (FAILED(WinAPI.CoCreateInstance(__uuidof(XAudio27), nullptr, CLSCTX_ALL, __uuidof(IXAudio27), &object)) ||
        object == nullptr) {
        Log_AddTextW(L"XAudio2インターフェースの取得に失敗しました\n");
        return -1;
    }
    a.Engine27 = static_cast<IXAudio27*>(object);
    wchar_t line[32];
    Log_FormatW(line, 32, L"成功 Ver2.%d\n", 7);
    Log_AddTextW(line);
    Log_AddTextW(L"引き続きインターフェースの初期化処理...  ");
    // An engine made through COM has to be initialized before use, a step that XAudio2Create
    // includes for 2.8.
    HRESULT result = a.Engine27->Initialize(0, XAUDIO2_ANY_PROCESSOR);
    if (FAILED(result)) {
        Log_AddTextW(L"初期化に失敗しました\n");
        Log_AddFormatW(L"エラーコード %x", static_cast<unsigned>(result));
        return -1;
    }
    Log_AddTextW(L"成功\n");
    Log_AddTextW(L"X3DAudio.DLL の読み込み中... ");
    a.X3DModule = LoadLibraryW(L"X3DAudio1_7.dll");
    if (a.X3DModule == nullptr) {
        Log_AddTextW(L"失敗、X3DAudio、XAudio2は使用しません\n");
        return -1;
    }
    Log_AddTextW(L"成功\n");
    a.Initialize = Entry<decltype(a.Initialize)>(a.X3DModule, "X3DAudioInitialize");
    a.Calculate = Entry<X3D_CALCULATE>(a.X3DModule, "X3DAudioCalculate");
    if (!HasDefaultEndpoint() || FAILED(a.Engine27->CreateMasteringVoice(&a.Master, XAUDIO2_DEFAULT_CHANNELS,
                                                                         SoundState.OutputSampleRate, 0, 0, nullptr))) {
        a.Master = nullptr;
        Log_AddTextW(L"XAudio2MasteringVoiceの作成に失敗しました\n");
        return -1;
    }
    XAUDIO2_DEVICE_DETAILS details{};
    // Device 0 is the default device, the same one the mastering voice was opened on. The speaker
    // mask comes from here, so a failure ends the start.
    if (FAILED(a.Engine27->GetDeviceDetails(0, &details))) return -1;
    Log_IndentIncrease();
    const WAVEFORMATEXTENSIBLE& f = details.OutputFormat;
    Log_AddFormatW(L"Device Name : %s", details.DisplayName);
    Log_AddFormatW(L"チャンネル数:%d", f.Format.nChannels);
    Log_AddFormatW(L"ビット精度:%dbit", f.Format.wBitsPerSample);
    Log_AddFormatW(L"サンプリングレート:%dHz", static_cast<int>(f.Format.nSamplesPerSec));
    Log_IndentDecrease();
    a.ChannelMask = f.dwChannelMask;
    return 0;
}

} // namespace

int Sound_Platform_StartXAudio2()
{
    SOUND_XAUDIO2_STATE& a = XA();
    // On success the indentation stays until the stream thread's start logs the success.
    Log_AddTextW(L"XAudio2 の初期化を行います\n");
    Log_IndentIncrease();
    a.Module = LoadLibraryW(L"XAudio2_8.dll");
    // The choice rests only on whether the DLL loads: if 2.8 is there but fails to start, 2.7 is
    // not tried.
    int started = a.Module != nullptr ? Start28() : Start27();
    if (started < 0) return FailStart(nullptr);
    Sound_Platform_MakeReverbPresets(a.Presets);
    a.PresetsReady = 1;
    a.Channels = 0;
    // Counts the speakers in the mask: 0x3 gives 2, 0x3F gives 6. Commit3D uses this as the width
    // of its output matrix.
    for (DWORD m = a.ChannelMask; m != 0; m >>= 1) a.Channels += static_cast<int>(m & 1);
    // 1.7's start-up of the 3D calculation answers nothing; 2.8's an HRESULT.
    if (a.Initialize == nullptr || a.Calculate == nullptr) return FailStart(L"X3DAudio の初期化に失敗しました\n");
    HRESULT initialized = a.Initialize(a.ChannelMask, SPEED_OF_SOUND, a.Instance);
    if (a.Version == 8 && FAILED(initialized)) return FailStart(L"X3DAudio の初期化に失敗しました\n");
    // Made before the operations table is installed, because Play, Stop and the callback enter it
    // without a check.
    Thread_InitLock(&a.PositionLock);
    a.LockMade = 1;
    SoundOutput.Object = a.Version == 7 ? static_cast<void*>(a.Engine27) : static_cast<void*>(a.Engine);
    SoundState.BufferOps = &SoundBufferXAudio2Ops;
    return 0;
}

// Each member is tested and then cleared, so a partial start or a second call does no harm. The
// buffers must be released first: their voices send to the mastering voice and their callbacks use
// the lock.
int Sound_Platform_EndXAudio2()
{
    SOUND_XAUDIO2_STATE& a = XA();
    if (a.Master != nullptr) a.Master->DestroyVoice();
    a.Master = nullptr;
    if (a.Engine != nullptr) a.Engine->Release();
    a.Engine = nullptr;
    if (a.Engine27 != nullptr) a.Engine27->Release();
    a.Engine27 = nullptr;
    // The modules go after the engine and its voice, whose code lies in them. The function
    // pointers into them are cleared below for the same reason.
    if (a.Module != nullptr) FreeLibrary(a.Module);
    a.Module = nullptr;
    if (a.X3DModule != nullptr) FreeLibrary(a.X3DModule);
    a.X3DModule = nullptr;
    a.CreateAudioReverb = nullptr;
    a.Initialize = nullptr;
    a.Calculate = nullptr;
    a.PresetsReady = 0;
    a.Version = 0;
    if (a.LockMade) Thread_DeleteLock(&a.PositionLock);
    a.LockMade = 0;
    SoundOutput.Object = nullptr;
    return 0;
}

// The library listener (HvSound3D.cpp) copied into X3DAudio's; nothing on other outputs.
int Sound_Platform_SetListenerPose()
{
    const SOUND_LISTENER& l = SoundState.Listener;
    X3D_LISTENER& x = XA().Listener;
    x.OrientFront = ToX3D(l.Front);
    // X3DAudio needs a top at right angles to the front before the listener is first set.
    VEC3 up = Vec3LengthSq(l.Up) > 0.0f ? l.Up : VEC3{0, 1, 0};
    x.OrientTop = ToX3D(up);
    x.Position = ToX3D(l.Position);
    x.pCone = &XA().ListenerCone;
    return 0;
}

int Sound_Platform_SetListenerVelocity(VEC3 velocity)
{
    XA().Listener.Velocity = ToX3D(velocity);
    return 0;
}

// Only the angles and volumes: the low-pass and reverb values keep their defaults.
int Sound_Platform_SetListenerConeAngles(float inner, float outer)
{
    X3D_CONE& c = XA().ListenerCone;
    c.InnerAngle = inner;
    c.OuterAngle = outer;
    return 0;
}

int Sound_Platform_SetListenerConeVolumes(float inner, float outer)
{
    X3D_CONE& c = XA().ListenerCone;
    c.InnerVolume = inner;
    c.OuterVolume = outer;
    return 0;
}

void Sound_Platform_ResetListener()
{
    X3D_LISTENER& x = XA().Listener;
    // The angles are 150 and 330 degrees in radians. Volume is full within the inner cone and
    // falls to 0.75 outside the outer one.
    XA().ListenerCone = X3D_CONE{2.617994f, 5.759587f, 1.0f, 0.75f, 0.0f, 0.25f, 0.708f, 1.0f};
    x = X3D_LISTENER{{0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, &XA().ListenerCone};
}

// The library's record keeps 2.7's reverb parameter layout.
int SoundBuffer_Platform_SetReverbParam(SOUND_BUFFER_RECORD* b, const SOUND_REVERB_PARAM* param)
{
    // The size is what SetEffectParameters is given for 2.7, and REVERB_PARAM_28 adds its field
    // right behind it.
    static_assert(sizeof(SOUND_REVERB_PARAM) == 52, "the reverb parameter layout");
    // Other outputs have no reverb here and count as success. The test comes first because Of
    // would misread their state.
    if (SoundState.BufferOps != &SoundBufferXAudio2Ops) return 0;
    if (Of(b) == nullptr || Of(b)->Submix == nullptr) return -1;
    Of(b)->ReverbValues = *param;
    return ApplyReverb(Of(b));
}

int SoundBuffer_Platform_SetReverbPreset(SOUND_BUFFER_RECORD* b, int preset)
{
    if (SoundState.BufferOps != &SoundBufferXAudio2Ops) return 0;
    if (Of(b) == nullptr || Of(b)->Submix == nullptr || preset < 0 || preset >= SOUND_REVERB_PRESET_COUNT) return -1;
    // Copies the preset into the buffer's own values, so the shared table stays as it was built.
    Of(b)->ReverbValues = XA().Presets[preset];
    return ApplyReverb(Of(b));
}

int Sound_Platform_GetReverbPresetParam(SOUND_REVERB_PARAM* param, int preset)
{
    if (SoundState.OutputKind != SOUND_OUTPUT_XAUDIO2 || !XA().PresetsReady) return -1;
    if (preset < 0 || preset >= SOUND_REVERB_PRESET_COUNT) return -1;
    // A null param only asks whether the preset exists and the table is ready.
    if (param != nullptr) *param = XA().Presets[preset];
    return 0;
}

} // namespace Harvo

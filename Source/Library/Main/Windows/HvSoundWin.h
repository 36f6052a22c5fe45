// Windows half of the sound system: the live objects of the one sound output
// (WASAPI with its mixing thread, or DirectSound with a platform buffer per
// sound buffer), the streaming thread and the default-device notification.
// Shared by HvSoundWin.cpp and the output files.
#pragma once

#include "../HvSound.h"
#include "HvSoundAsio.h"
#include "HvWinAPI.h"

#include <audioclient.h>
#include <dsound.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>
#include <xaudio2.h>

namespace Harvo {

// Sub-formats of extensible device formats.
inline constexpr GUID SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr GUID SUBTYPE_FLOAT = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The library's own declaration of the endpoint notification interface.
struct K_IMMNotificationClient : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD state) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId, const PROPERTYKEY key) = 0;
};

// Flags a change of the default playback device for the main thread.
class K_CMMNotificationClient : public K_IMMNotificationClient {
public:
    K_CMMNotificationClient() : ReferenceCount(1) {}
    virtual ~K_CMMNotificationClient() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    volatile LONG ReferenceCount;
};

K_CMMNotificationClient* Sound_Platform_CreateNotificationClient();

struct SOUND_WASAPI_STATE {
    IMMDeviceEnumerator* Prepared; // made ahead at start-up, taken by the first open
    IMMDeviceEnumerator* Enumerator;
    K_CMMNotificationClient* Notification;
    int NotificationRegistered;
    IMMDevice* Device;
    IAudioClient* Client;
    IAudioClock* Clock;
    IAudioRenderClient* Render;
    HANDLE Event;
    THREAD_RECORD MixThread;
    volatile int Running;
    int64_t Latency;
    int64_t DefaultPeriod;
    int64_t MinimumPeriod;
    uint32_t BufferFrames;
    int Exclusive;
    WAVEFORMATEXTENSIBLE Format;
    WAVEFORMATEX* MixFormat;
};

constexpr int ASIO_DRIVER_MAX = 32;
constexpr int ASIO_BUFFER_INFOS = 16;

struct SOUND_ASIO_DRIVER {
    CLSID Clsid;
    wchar_t Name[256];
};

struct SOUND_ASIO_STATE {
    SOUND_ASIO_DRIVER Drivers[ASIO_DRIVER_MAX];
    int DriverCount;
    int DriverIndex;
    // Only the selected driver's slot is ever set.
    K_IASIO* Loaded[ASIO_DRIVER_MAX];
    int MinimumSize;
    int MaximumSize;
    int PreferredSize;
    int Granularity;
    // Frames per half of each channel's double buffer.
    int BufferSize;
    K_ASIO_BUFFER_INFO BufferInfos[ASIO_BUFFER_INFOS];
    K_ASIO_CALLBACKS Callbacks;
    // The driver's sample type for output channel 0, and whether the mixer cannot write it.
    int SampleType;
    int Silent;
    int BuffersMade;
    int Started;
    WAVEFORMATEXTENSIBLE Format;
};

struct SOUND_DIRECTSOUND_STATE {
    IDirectSoundBuffer* Primary;
    IDirectSoundBuffer* Silent;
};

struct SOUND_WAVEOUT_STATE {
    HWAVEOUT Device;
    WAVEHDR Headers[2];
    int Prepared[2];
    // Both blocks back to back.
    uint8_t* Data;
    // Frames per block.
    int BlockLength;
    volatile int Stop;
    // Bit i: block i came back from the device; the event wakes the feeder.
    volatile LONG DoneMask;
    HANDLE Done;
    THREAD_RECORD Feeder;
    // Blocks written to the device so far.
    volatile LONG64 Writes;
    WAVEFORMATEXTENSIBLE Format;
};

// The library's own declarations of the 3D calculation's structures, which
// XAudio2_8.dll exports along with the engine (byte-packed, as it reads them).
#pragma pack(push, 1)
struct X3D_VECTOR {
    float x, y, z;
};
struct X3D_DISTANCE_CURVE_POINT {
    float Distance;
    float DSPSetting;
};
struct X3D_DISTANCE_CURVE {
    X3D_DISTANCE_CURVE_POINT* pPoints;
    UINT32 PointCount;
};
struct X3D_CONE {
    float InnerAngle, OuterAngle, InnerVolume, OuterVolume, InnerLPF, OuterLPF, InnerReverb, OuterReverb;
};
struct X3D_LISTENER {
    X3D_VECTOR OrientFront;
    X3D_VECTOR OrientTop;
    X3D_VECTOR Position;
    X3D_VECTOR Velocity;
    X3D_CONE* pCone;
};
struct X3D_EMITTER {
    X3D_CONE* pCone;
    X3D_VECTOR OrientFront;
    X3D_VECTOR OrientTop;
    X3D_VECTOR Position;
    X3D_VECTOR Velocity;
    float InnerRadius;
    float InnerRadiusAngle;
    UINT32 ChannelCount;
    float ChannelRadius;
    float* pChannelAzimuths;
    X3D_DISTANCE_CURVE* pVolumeCurve;
    X3D_DISTANCE_CURVE* pLFECurve;
    X3D_DISTANCE_CURVE* pLPFDirectCurve;
    X3D_DISTANCE_CURVE* pLPFReverbCurve;
    X3D_DISTANCE_CURVE* pReverbCurve;
    float CurveDistanceScaler;
    float DopplerScaler;
};
struct X3D_DSP_SETTINGS {
    float* pMatrixCoefficients;
    float* pDelayTimes;
    UINT32 SrcChannelCount;
    UINT32 DstChannelCount;
    float LPFDirectCoefficient;
    float LPFReverbCoefficient;
    float ReverbLevel;
    float DopplerFactor;
    float EmitterToListenerAngle;
    float EmitterToListenerDistance;
    float EmitterVelocityComponent;
    float ListenerVelocityComponent;
};
#pragma pack(pop)
typedef BYTE X3D_HANDLE[20];

class SOUNDBUFFER_CALLBACK;

// A 3D buffer's emitter for the positional engine, with its cone and channel
// azimuths; the platform object of either output kind carries one.
struct SOUND_EMITTER_STATE {
    X3D_EMITTER Emitter;
    X3D_CONE Cone;
    float Azimuths[8];
};

// A DirectSound buffer and its emitter, which only the setters fill: the
// library's own calculation reads the record's 3D values.
struct DIRECTSOUND_BUFFER_STATE : SOUND_EMITTER_STATE {
    IDirectSoundBuffer* Buffer;
};

// One sound buffer's voices: the source voice, and for 3D buffers a submix
// carrying the reverb effect, with the emitter the 3D calculation reads.
struct XAUDIO2_BUFFER_STATE : SOUND_EMITTER_STATE {
    IXAudio2SourceVoice* Voice;
    IXAudio2SubmixVoice* Submix;
    IUnknown* Reverb;
    SOUNDBUFFER_CALLBACK* Callback;
    int VoiceChannels;
    volatile int Playing;
    // Frames handed to the voice, and frames the voice has finished.
    uint32_t Submit;
    uint32_t Completed;
    // 0 no tail, 1 playing with reverb, 2 the tail after the end.
    int ReverbState;
    uint32_t TailStart;
    // The values the reverb effect was last given.
    SOUND_REVERB_PARAM ReverbValues;
};

struct SOUND_XAUDIO2_STATE {
    // 8 with XAudio2_8.dll, 7 with the registered 2.7 engine and X3DAudio1_7.dll.
    int Version;
    HMODULE Module;
    HMODULE X3DModule;
    // One of the two engines; 2.7's voices share the later voice layout, bar
    // the state query's flags argument.
    IXAudio2* Engine;
    IXAudio27* Engine27;
    IXAudio2MasteringVoice* Master;
    DWORD ChannelMask;
    int Channels;
    X3D_HANDLE Instance;
    X3D_LISTENER Listener;
    X3D_CONE ListenerCone;
    HRESULT(WINAPI* CreateAudioReverb)(IUnknown** effect);
    HRESULT(WINAPI* Initialize)(UINT32 channelMask, float speedOfSound, X3D_HANDLE instance);
    void(WINAPI* Calculate)(const X3D_HANDLE instance, const X3D_LISTENER* listener, const X3D_EMITTER* emitter,
                            UINT32 flags, X3D_DSP_SETTINGS* settings);
    LOCK_RECORD PositionLock;
    int LockMade;
    SOUND_REVERB_PARAM Presets[SOUND_REVERB_PRESET_COUNT];
    int PresetsReady;
};

struct SOUND_OUTPUT_STATE {
    // The IDirectSound interface, or 1 for the library's own mixing; null without output.
    void* Object;
    SOUND_WASAPI_STATE Wasapi;
    SOUND_DIRECTSOUND_STATE DirectSound;
    SOUND_WAVEOUT_STATE WaveOut;
    SOUND_ASIO_STATE Asio;
    SOUND_XAUDIO2_STATE XAudio2;
    THREAD_RECORD StreamThread;
    // 0 running, 1 stop requested, 2 ended.
    volatile int StreamStopState;
    volatile int DefaultDeviceChanged;
};

extern SOUND_OUTPUT_STATE SoundOutput;

// A time-critical thread that runs the procedure; 0 or -1.
int Sound_Platform_StartThread(THREAD_RECORD* thread, THREAD_PROCEDURE procedure);

int Sound_Platform_StartWasapi();
// Ends the WASAPI output; the mixing flag stays for a restart.
int Sound_Platform_EndWasapi();

int Sound_Platform_StartAsio();
int Sound_Platform_EndAsio();

int Sound_Platform_StartWaveOut();
int Sound_Platform_EndWaveOut();
void CALLBACK Sound_Platform_OnWaveOutDone(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR parameter1,
                                           DWORD_PTR parameter2);

int Sound_Platform_StartXAudio2();
int Sound_Platform_EndXAudio2();
// Fills the table with the engine's values of the 30 reverb presets.
void Sound_Platform_MakeReverbPresets(SOUND_REVERB_PARAM* table);
extern const SOUND_BUFFER_PLATFORM_OPS SoundBufferXAudio2Ops;
// The emitter set-up of a 3D buffer on either output kind: the duplicate's
// emitter or the defaults, and the buffer layer's own 3D start values.
void Sound_Platform_Init3DEmitter(SOUND_BUFFER_RECORD* b, SOUND_EMITTER_STATE* emitter,
                                  const SOUND_EMITTER_STATE* source);
// The emitter setters of both output kinds; -1 without a platform object.
int Sound_Platform_SetConeAngles(SOUND_BUFFER_RECORD* b, float inner, float outer);
int Sound_Platform_SetConeVolumes(SOUND_BUFFER_RECORD* b, float inner, float outer);
int Sound_Platform_SetOrientation(SOUND_BUFFER_RECORD* b);
int Sound_Platform_SetInnerRadius(SOUND_BUFFER_RECORD* b, float radius);
int Sound_Platform_SetPosition3D(SOUND_BUFFER_RECORD* b, VEC3 position);
int Sound_Platform_SetRadius3D(SOUND_BUFFER_RECORD* b, float radius);
int Sound_Platform_SetVelocity3D(SOUND_BUFFER_RECORD* b, VEC3 velocity);

int Sound_Platform_StartDirectSound();
int Sound_Platform_CompleteDirectSound();
int Sound_Platform_EndDirectSound();
extern const SOUND_BUFFER_PLATFORM_OPS SoundBufferDirectSoundOps;

} // namespace Harvo

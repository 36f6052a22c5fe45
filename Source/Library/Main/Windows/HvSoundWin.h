// Windows half of the sound system: the live objects of the one sound output
// (WASAPI with its mixing thread, or DirectSound with a platform buffer per
// sound buffer), the streaming thread and the default-device notification.
// Shared by HvSoundWin.cpp and the output files.
#pragma once

#include "../HvSound.h"
#include "HvWinAPI.h"

#include <audioclient.h>
#include <dsound.h>
#include <mmdeviceapi.h>

namespace Harvo {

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

struct SOUND_DIRECTSOUND_STATE {
    IDirectSoundBuffer* Primary;
    IDirectSoundBuffer* Silent;
};

struct SOUND_OUTPUT_STATE {
    // The IDirectSound interface, or 1 for the library's own mixing; null without output.
    void* Object;
    SOUND_WASAPI_STATE Wasapi;
    SOUND_DIRECTSOUND_STATE DirectSound;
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

int Sound_Platform_StartDirectSound();
int Sound_Platform_CompleteDirectSound();
int Sound_Platform_EndDirectSound();
extern const SOUND_BUFFER_PLATFORM_OPS SoundBufferDirectSoundOps;

} // namespace Harvo

// The library's own declaration of the ASIO driver interface and the records
// it exchanges with a driver (the layout every ASIO driver DLL serves).
// Shared by the ASIO output and the test's driver.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace Harvo {

// Sets out the binary contract with an ASIO driver: plain records, callbacks the driver calls, and
// a COM-style interface. A host calls init first, settles rate and buffer size, hands channel
// records and callbacks to createBuffers, then calls start; stop and disposeBuffers undo this in
// reverse.
typedef long K_ASIO_BOOL;
typedef long K_ASIO_ERROR;
typedef double K_ASIO_SAMPLE_RATE;

constexpr K_ASIO_ERROR K_ASE_OK = 0;
constexpr K_ASIO_ERROR K_ASE_SUCCESS = 0x3f4847a0;

struct K_ASIO_CHANNEL_INFO {
    long Channel;
    K_ASIO_BOOL IsInput;
    K_ASIO_BOOL IsActive;
    long ChannelGroup;
    long Type;
    char Name[32];
};

struct K_ASIO_BUFFER_INFO {
    K_ASIO_BOOL IsInput;
    long ChannelNum;
    // Filled in by createBuffers: the two halves of the double buffer, chosen by the halfIndex (0
    // or 1) that BufferSwitch receives.
    void* Buffers[2];
};

// No callback carries a context pointer, so an implementation has to reach its output through
// static state.
struct K_ASIO_CALLBACKS {
    void (*BufferSwitch)(long halfIndex, K_ASIO_BOOL directProcess);
    void (*SampleRateDidChange)(K_ASIO_SAMPLE_RATE rate);
    long (*AsioMessage)(long selector, long value, void* message, double* option);
    void* (*BufferSwitchTimeInfo)(void* timeInfo, long halfIndex, K_ASIO_BOOL directProcess);
};

// Calls go by vtable slot, so reordering, inserting or removing a method breaks every driver.
struct K_IASIO : public IUnknown {
    // Returns a truth value, not an error code: 0 is failure here, yet AsioSucceeded(0) is true.
    virtual K_ASIO_BOOL init(void* systemHandle) = 0;
    virtual void getDriverName(char* name) = 0;
    virtual long getDriverVersion() = 0;
    virtual void getErrorMessage(char* text) = 0;
    virtual K_ASIO_ERROR start() = 0;
    virtual K_ASIO_ERROR stop() = 0;
    virtual K_ASIO_ERROR getChannels(long* inputs, long* outputs) = 0;
    virtual K_ASIO_ERROR getLatencies(long* input, long* output) = 0;
    virtual K_ASIO_ERROR getBufferSize(long* minimum, long* maximum, long* preferred, long* granularity) = 0;
    virtual K_ASIO_ERROR canSampleRate(K_ASIO_SAMPLE_RATE rate) = 0;
    virtual K_ASIO_ERROR getSampleRate(K_ASIO_SAMPLE_RATE* rate) = 0;
    virtual K_ASIO_ERROR setSampleRate(K_ASIO_SAMPLE_RATE rate) = 0;
    virtual K_ASIO_ERROR getClockSources(void* clocks, long* count) = 0;
    virtual K_ASIO_ERROR setClockSource(long reference) = 0;
    virtual K_ASIO_ERROR getSamplePosition(void* position, void* timeStamp) = 0;
    virtual K_ASIO_ERROR getChannelInfo(K_ASIO_CHANNEL_INFO* info) = 0;
    virtual K_ASIO_ERROR createBuffers(K_ASIO_BUFFER_INFO* infos, long channels, long size,
                                       K_ASIO_CALLBACKS* callbacks) = 0;
    virtual K_ASIO_ERROR disposeBuffers() = 0;
    virtual K_ASIO_ERROR controlPanel() = 0;
    virtual K_ASIO_ERROR future(long selector, void* option) = 0;
    virtual K_ASIO_ERROR outputReady() = 0;
};

// A test for zero alone would reject K_ASE_SUCCESS.
inline bool AsioSucceeded(K_ASIO_ERROR e)
{
    return e == K_ASE_OK || e == K_ASE_SUCCESS;
}

} // namespace Harvo

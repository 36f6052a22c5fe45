// The test's ASIO driver: an in-process COM server on the library's own
// declaration of the driver interface. The test sets what the driver reports,
// reads back what the library asked of it and triggers each buffer switch
// through the functions below (fetched by name from the loaded DLL).
#pragma once

#include "HvSoundAsio.h"

namespace HarvoTest {

constexpr long FAKE_ASIO_MAX_FRAMES = 4096;

// What the driver reports.
struct FAKE_ASIO_SETUP {
    long SampleType;
    long Minimum, Maximum, Preferred, Granularity;
    // setSampleRate fails and the driver stays at Rate.
    int RefuseRate;
    double Rate;
};

// What the library did with it.
struct FAKE_ASIO_SEEN {
    int Created;
    int Released;
    CLSID Class;
    int Initialised;
    void* Window;
    double RateAsked;
    long BufferSize;
    long Channels;
    Harvo::K_ASIO_BUFFER_INFO Infos[2];
    const Harvo::K_ASIO_CALLBACKS* Callbacks;
    int Started;
    int Stopped;
    int Disposed;
    int OutputReady;
};

using FAKE_ASIO_SETUP_PROC = void (*)(const FAKE_ASIO_SETUP* setup);
using FAKE_ASIO_SEEN_PROC = const FAKE_ASIO_SEEN* (*)();
using FAKE_ASIO_SWITCH_PROC = void (*)(long half);

// Bytes one sample of each ASIO type takes in a channel buffer; 0 for no type.
inline int FakeAsioSampleBytes(long type)
{
    switch (type) {
    case 0: case 16: return 2;
    case 1: case 17: return 3;
    case 2: case 3: case 8: case 9: case 10: case 11: case 18: case 19: case 24: case 25: case 26: case 27: return 4;
    case 4: case 20: return 8;
    case 32: case 33: return 1;
    default: return 0;
    }
}

} // namespace HarvoTest

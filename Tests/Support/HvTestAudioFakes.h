// A stand-in shared mix format for the WASAPI output: while one is installed,
// the device enumerators the library makes are Wine's own wrapped, and so are
// their default devices and audio clients, except that GetMixFormat hands out
// the bytes given instead of the device's. Those bytes are not the COM heap's,
// so the library's CoTaskMemFree lets them be and counts them.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include "HvTestEntries.h"
#include "HvWinAPI.h"

namespace HarvoTest {

class FakeMixFormat {
public:
    explicit FakeMixFormat(const WAVEFORMATEX* format);
    ~FakeMixFormat();
    FakeMixFormat(const FakeMixFormat&) = delete;
    FakeMixFormat& operator=(const FakeMixFormat&) = delete;
    // Times the library asked for the mix format, and freed what it was given.
    int Handed() const;
    int Freed() const;

private:
    ScopedEntry<decltype(Harvo::WinAPI.CoCreateInstance)> Create;
    ScopedEntry<decltype(Harvo::WinAPI.CoTaskMemFree)> Free;
};

} // namespace HarvoTest

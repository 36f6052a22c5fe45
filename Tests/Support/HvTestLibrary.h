// Shared fixture: a library started in window mode that keeps running while
// its window is inactive (there is no window manager under Xvfb), on the
// back-end the test program was told to use.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HarvoTest {

enum TEST_BACKEND {
    BACKEND_D3D11 = 0,
    BACKEND_D3D9EX = 1,
    BACKEND_D3D9 = 2,
    BACKEND_SOFT = 3,
};

// Set by the test main's option, kept for every start of the library in this program.
extern TEST_BACKEND TestBackend;
// Set by the test main's "--d3d9-apart": CTest runs this program's suites on plain Direct3D 9 in a run of their
// own, so the default run leaves plain Direct3D 9 to it.
extern bool D3D9RunsApart;
// Applies the chosen back-end's settings; called before each StartLibrary.
void ApplyBackendChoice();

void UseWindowModeInBackground();

// The device back-ends a drawing fixture runs on: Direct3D 11 and plain Direct3D 9 in the default
// program (Direct3D 11 alone when plain Direct3D 9 runs apart), the chosen one alone when the program was
// given another.
std::vector<TEST_BACKEND> DeviceBackends();
// The Direct3D 9 form a fixture of Direct3D 9 internals runs on: the chosen one, else plain Direct3D 9 unless
// that runs apart (then none: the fixture must allow being left uninstantiated).
std::vector<TEST_BACKEND> D3D9Backends();
// "D3D11", "D3D9Ex", "D3D9" or "Soft", for parameter names.
std::string BackendName(const testing::TestParamInfo<TEST_BACKEND>& info);
// True for Direct3D 9Ex and plain Direct3D 9.
inline bool IsD3D9Backend(TEST_BACKEND backend)
{
    return backend == BACKEND_D3D9EX || backend == BACKEND_D3D9;
}

// Skips the running case on the given back-end, with the reason (a sentence of the README's limits).
#define HV_SKIP_ON_BACKEND(backend, why)                                                                  \
    do {                                                                                                   \
        if (HarvoTest::TestBackend == (backend)) GTEST_SKIP() << (why);                                  \
    } while (0)

class StartedLibrary : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace HarvoTest

// Shared fixture: a library started in window mode that keeps running while
// its window is inactive (there is no window manager under Xvfb), on the
// back-end the test program was told to use.
#pragma once

#include <gtest/gtest.h>

namespace HarvoTest {

enum TEST_BACKEND {
    BACKEND_D3D11 = 0,
    BACKEND_D3D9EX = 1,
    BACKEND_D3D9 = 2,
    BACKEND_SOFT = 3,
};

// Set by the test main's option, kept for every start of the library in this program.
extern TEST_BACKEND TestBackend;
// Applies the chosen back-end's settings; called before each StartLibrary.
void ApplyBackendChoice();

void UseWindowModeInBackground();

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

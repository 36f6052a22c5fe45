// Shared fixture: a library started in window mode that keeps running while
// its window is inactive (there is no window manager under Xvfb).
#pragma once

#include <gtest/gtest.h>

namespace HarvoTest {

void UseWindowModeInBackground();

class StartedLibrary : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace HarvoTest

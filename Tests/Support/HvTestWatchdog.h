// A watchdog that ends the run with a message naming the test when the test
// outlives its bound, so a call that never returns fails the test instead of
// stalling the suite until the runner's time-out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace HarvoTest {

class Watchdog {
public:
    explicit Watchdog(int seconds) : Watcher([this, seconds] { Watch(seconds); }) {}

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            Done = true;
        }
        Finished.notify_one();
        Watcher.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(int seconds)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        if (Finished.wait_for(lock, std::chrono::seconds(seconds), [this] { return Done; })) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "watchdog: %s.%s did not finish within %d s\n", test ? test->test_suite_name() : "?",
                     test ? test->name() : "?", seconds);
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
    std::thread Watcher;
};

} // namespace HarvoTest

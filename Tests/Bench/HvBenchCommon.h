// Shared by the benchmark programs: the start in a 1280 x 720 window, the
// clock, the median, the rounds in which the library's body and its plain
// twin take turns, the length of a run and the process's private memory.
#pragma once

#include "Harvo.h"
#include "HvWindow.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace HarvoBench {

using Clock = std::chrono::steady_clock;

const int Rounds = 3;

// By default every program finishes its rows within a minute on the CI machine kind under the load of a
// parallel build; "--long" among the arguments measures about five times the work for steadier figures
// (the argument is taken out of the list, so a program's own arguments keep their places).
inline bool LongRun(int* argc, char** argv)
{
    for (int i = 1; i < *argc; i++) {
        if (std::strcmp(argv[i], "--long") != 0) continue;
        for (int j = i; j + 1 < *argc; j++) argv[j] = argv[j + 1];
        --*argc;
        return true;
    }
    return false;
}

// The library started windowed at 1280 x 720, 32 bits, with the settings made before, and the screen size
// it got; false, with the failure said on the output, when it did not start or lacks what ready() checks.
inline bool StartWindowed(int* width, int* height, const char* failure, bool (*ready)() = nullptr)
{
    using namespace Harvo;
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetScreenMode(1280, 720, 32, 60);
    if (StartLibrary() < 0 || (ready != nullptr && !ready())) {
        std::printf("%s\n", failure);
        return false;
    }
    GetMainScreenSize(width, height);
    return true;
}

// The process's private bytes now and at their peak, in MiB.
inline void PrivateMiB(double* now, double* peak)
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    *now = static_cast<double>(memory.PagefileUsage) / 1048576.0;
    *peak = static_cast<double>(memory.PeakPagefileUsage) / 1048576.0;
}

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for `repeats` calls body(0) ... body(repeats - 1) of each of the two, the medians of Rounds
// rounds in which the library's body goes first and its plain twin second.
template <typename LIBRARY, typename PLAIN>
void TimeInTurns(int repeats, LIBRARY library, PLAIN plain, double* librarySeconds, double* plainSeconds)
{
    std::vector<double> a, b;
    for (int r = 0; r < Rounds; r++) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < repeats; i++) library(i);
        a.push_back(Seconds(start));
        start = Clock::now();
        for (int i = 0; i < repeats; i++) plain(i);
        b.push_back(Seconds(start));
    }
    *librarySeconds = Median(a);
    *plainSeconds = Median(b);
}

} // namespace HarvoBench

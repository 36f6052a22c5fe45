// Software renderer frame at 1280 x 720, 32 bits, waiting for vertical sync
// off: the clear of the screen (black, and a colour whose bytes differ)
// against a plain memset of a buffer of the same size, and the present against
// a plain SetDIBitsToDevice of such a buffer to the same window, and the two
// together as an empty frame. Library and plain loop take turns for three
// rounds; each line prints the medians in milliseconds a frame and the ratio
// (plain time / library time).
#include "Harvo.h"
#include "HvGraphics.h"
#include "HvWindow.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Harvo;

namespace {

const int Frames = 500, Rounds = 3;

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds a frame of each body, medians of interleaved rounds.
void TimePair(const std::function<void()>& library, const std::function<void()>& plain, double* libraryMs,
              double* plainMs)
{
    std::vector<double> a, b;
    for (int r = 0; r < Rounds; r++) {
        Clock::time_point start = Clock::now();
        for (int f = 0; f < Frames; f++) library();
        a.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / Frames);
        start = Clock::now();
        for (int f = 0; f < Frames; f++) plain();
        b.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / Frames);
    }
    *libraryMs = Median(a);
    *plainMs = Median(b);
}

void Print(const char* what, const char* plainName, double library, double plain)
{
    std::printf("%-22s %7.3f ms  %-20s %7.3f ms  ratio %.2f\n", what, library, plainName, plain, plain / library);
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetSoftwareRenderingMode(1);
    SetScreenMode(1280, 720, 32, 60);
    EnablePresentVSync(0);
    if (StartLibrary() < 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    size_t bytes = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> buffer(bytes);
    volatile uint8_t sink = 0;
    auto plainClear = [&] {
        memset(buffer.data(), 0x40, bytes);
        sink = buffer[bytes / 2];
    };

    double library = 0, plain = 0;
    SetClearColor(0, 0, 0, 0);
    TimePair([] { ClearDrawTarget(nullptr); }, plainClear, &library, &plain);
    Print("clear, black", "memset", library, plain);
    SetClearColor(64, 96, 128, 0);
    TimePair([] { ClearDrawTarget(nullptr); }, plainClear, &library, &plain);
    Print("clear, colour", "memset", library, plain);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HWND window = WindowState.MainWindow;
    auto plainPresent = [&] {
        HDC dc = GetDC(window);
        SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, buffer.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(window, dc);
    };
    TimePair([] { PresentScreen(); }, plainPresent, &library, &plain);
    Print("present", "SetDIBitsToDevice", library, plain);
    TimePair([] { ClearDrawTarget(nullptr); PresentScreen(); }, [&] { plainClear(); plainPresent(); }, &library, &plain);
    Print("frame, clear + present", "memset + SetDIBits", library, plain);
    EndLibrary();
    return 0;
}

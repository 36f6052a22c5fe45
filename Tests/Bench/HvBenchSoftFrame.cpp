// Software renderer frame at 1280 x 720, 32 bits, waiting for vertical sync
// off: the clear of the screen (black, and a colour whose bytes differ)
// against a plain memset of a buffer of the same size, and the present against
// a plain SetDIBitsToDevice of such a buffer to the same window, and the two
// together as an empty frame. Library and plain loop take turns for three
// rounds; each line prints the medians in milliseconds a frame and the ratio
// (plain time / library time).
#include "HvBenchSoft.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

const int Frames = 500;

// Milliseconds a frame of each body, medians of interleaved rounds.
template <typename LIBRARY, typename PLAIN>
void TimePair(LIBRARY library, PLAIN plain, double* libraryMs, double* plainMs)
{
    double librarySeconds = 0, plainSeconds = 0;
    HarvoBench::TimeInTurns(Frames, [&](int) { library(); }, [&](int) { plain(); }, &librarySeconds, &plainSeconds);
    *libraryMs = librarySeconds * 1000 / Frames;
    *plainMs = plainSeconds * 1000 / Frames;
}

void Print(const char* what, const char* plainName, double library, double plain)
{
    std::printf("%-22s %7.3f ms  %-20s %7.3f ms  ratio %.2f\n", what, library, plainName, plain, plain / library);
}

} // namespace

int main()
{
    EnablePresentVSync(0);
    int width = 0, height = 0;
    if (!HarvoBench::StartOnSoftware(&width, &height)) return 1;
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

    BITMAPINFO info = HarvoTest::TopDownBitmapInfo(width, height);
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

// Software renderer frame at 1280 x 720, 32 bits, waiting for vertical sync
// off: the clear of the screen (black, and a colour whose bytes differ)
// against a plain memset of a buffer of the same size; the present against
// the two plain forms of showing such a buffer in the same window (
// SetDIBitsToDevice from memory, and BitBlt from a DIB section kept between
// frames); and the empty frame, with and without one pass of the message loop,
// against the faster plain form, and the pass alone (in the frame the pass also
// pays Wine's upload of the window's picture, which varies from run to run).
// Library and plain loop take turns for three rounds; each line prints the
// medians in milliseconds a frame and the ratio (plain time / library time).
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

    // The section is the buffer a plain program draws into; it stays selected into a memory DC.
    void* bits = nullptr;
    HDC screenDc = GetDC(window);
    HBITMAP section = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memoryDc = CreateCompatibleDC(screenDc);
    ReleaseDC(window, screenDc);
    if (section == nullptr || memoryDc == nullptr) {
        std::printf("no DIB section\n");
        return 1;
    }
    HGDIOBJ previous = SelectObject(memoryDc, section);
    auto sectionClear = [&] {
        memset(bits, 0x40, bytes);
        sink = static_cast<uint8_t*>(bits)[bytes / 2];
    };
    auto sectionPresent = [&] {
        GdiFlush();
        HDC dc = GetDC(window);
        BitBlt(dc, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    };
    TimePair([] { PresentScreen(); }, sectionPresent, &library, &plain);
    Print("present", "BitBlt of a section", library, plain);
    TimePair([] { ClearDrawTarget(nullptr); PresentScreen(); }, [&] { sectionClear(); sectionPresent(); }, &library,
             &plain);
    Print("frame, clear + present", "memset + BitBlt", library, plain);
    // The two plain forms against each other on a frame whose pixels change.
    TimePair([&] { plainClear(); plainPresent(); }, [&] { sectionClear(); sectionPresent(); }, &library, &plain);
    std::printf("%-22s %7.3f ms  %-20s %7.3f ms  ratio %.2f\n", "memset + SetDIBits", library, "memset + BitBlt", plain,
                plain / library);
    auto plainMessages = [] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    };
    TimePair([] { DispatchWindowMessages(); ClearDrawTarget(nullptr); PresentScreen(); },
             [&] { plainMessages(); sectionClear(); sectionPresent(); }, &library, &plain);
    Print("frame with messages", "the same, plain", library, plain);
    TimePair([] { DispatchWindowMessages(); }, plainMessages, &library, &plain);
    Print("message pass", "PeekMessage loop", library, plain);
    SelectObject(memoryDc, previous);
    DeleteDC(memoryDc);
    DeleteObject(section);
    EndLibrary();
    return 0;
}

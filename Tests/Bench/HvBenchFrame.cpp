// Frame overhead on Direct3D 11 with waiting for vertical sync off: empty
// frames per second through the library (clear the draw target, present)
// against a plain loop on the same device and swap chain (clear the back
// buffer and the depth buffer, present), and the same with one pass of the
// message loop per frame on both sides. Library and plain loop take turns for
// three rounds of 100 frames (300 in the long run); each line prints the
// medians and the ratio.
#include "HvBenchD3D11.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::Seconds;

namespace {

int Frames = 100;
const int Rounds = 3;

double LibraryFramesPerSecond(bool pumpMessages)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        if (pumpMessages) DispatchWindowMessages();
        ClearDrawTarget(nullptr);
        PresentScreen();
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Frames / Seconds(start);
}

double PlainFramesPerSecond(bool pumpMessages)
{
    ID3D11DeviceContext* context = D3D11_GetImmediateContext();
    const SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[0];
    ID3D11DepthStencilView* depth = D3D11State.DepthView != nullptr ? D3D11State.DepthView : D3D11Screen.DepthView;
    const float clear[4] = {0, 0, 0, 0};
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        MSG message;
        while (pumpMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        context->OMSetRenderTargets(1, &target.BackBufferRTV, depth);
        context->ClearRenderTargetView(target.BackBufferRTV, clear);
        if (depth != nullptr) context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
        target.SwapChain->Present(0, 0);
    }
    FinishGpu(D3D11_GetDevice(), context);
    double rate = Frames / Seconds(start);
    // The library's state cache sends everything again on its next draw.
    Graphics_D3D11_StateCache_RefreshAll();
    return rate;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* what, bool pumpMessages)
{
    std::vector<double> library, plain;
    for (int round = 0; round < Rounds; round++) {
        library.push_back(LibraryFramesPerSecond(pumpMessages));
        plain.push_back(PlainFramesPerSecond(pumpMessages));
    }
    double a = Median(library), b = Median(plain);
    std::printf("  %-28s %10.1f  %10.1f  %6.2f  %8.3f\n", what, a, b, a / b, 1000.0 / a - 1000.0 / b);
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Frames = 300;
    EnablePresentVSync(0);
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    std::printf("empty frames per second (median of %d rounds of %d), %dx%d, no vertical sync\n", Rounds, Frames,
                width, height);
    std::printf("  %-28s %10s  %10s  %6s  %8s\n", "frame", "library", "plain", "ratio", "extra ms");
    LibraryFramesPerSecond(false);
    PlainFramesPerSecond(false);
    Measure("clear + present", false);
    Measure("messages + clear + present", true);
    EndLibrary();
    return 0;
}

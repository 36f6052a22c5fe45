// The frame of a small game (a message pass, a clear, 500 sprites of which
// 100 rotated, 20 strings in two fonts, a textured model, a present; waiting
// for vertical sync off) on Direct3D 11, Direct3D 9Ex and plain Direct3D 9 in
// the same run: frames per second of each, the medians of three rounds in
// which the back-ends take turns, and the ratio of each Direct3D 9 form to
// Direct3D 11; then the milliseconds a graph of the game's 64 x 64 picture
// takes to load from its file, over 100 loads, on each.
#include "Harvo.h"
#include "HvBenchCommon.h"
#include "HvGraphicsD3D9.h"
#include "HvGraphicsPlatform.h"
#include "HvTestGameScene.h"
#include "HvWindow.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::Seconds;

namespace {

const int Frames = 300;
const int Rounds = 3;
const int Loads = 100;

enum BACKEND { ON_D3D11, ON_D3D9EX, ON_D3D9, BACKEND_COUNT };
const char* const Names[BACKEND_COUNT] = {"Direct3D 11", "Direct3D 9Ex", "Direct3D 9"};

bool Start(int backend)
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    static const int Versions[BACKEND_COUNT] = {3, 2, 1};
    SetUseDirect3DVersion(Versions[backend]);
    EnablePresentVSync(0);
    if (StartLibrary() < 0) return false;
    bool wanted = backend == ON_D3D11 ? GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11
                                      : GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 &&
                                            Direct3D9_IsEx() == (backend == ON_D3D9EX ? 1 : 0);
    if (!wanted) EndLibrary();
    return wanted;
}

// Frames per second of the game on the back-end, or 0 when it did not start or a draw failed.
double GameFramesPerSecond(int backend, const std::wstring& folder)
{
    if (!Start(backend)) return 0;
    HarvoTest::GAME_SCENE scene;
    double rate = 0;
    if (HarvoTest::LoadGameScene(folder, &scene)) {
        SetDrawTargetScreen(-2);
        HarvoTest::SetGameCamera();
        bool ok = true;
        for (int frame = 0; frame < 10; frame++) {
            DispatchWindowMessages();
            ok = HarvoTest::DrawGameFrame(scene, frame) && ok;
            PresentScreen();
        }
        auto start = Clock::now();
        for (int frame = 0; frame < Frames; frame++) {
            DispatchWindowMessages();
            ok = HarvoTest::DrawGameFrame(scene, frame) && ok;
            PresentScreen();
        }
        rate = ok ? Frames / Seconds(start) : 0;
    }
    HarvoTest::FreeGameScene(&scene);
    EndLibrary();
    return rate;
}

// Milliseconds per graph loaded from the game's picture, or 0 when the back-end did not start or a load failed.
double GraphLoadMilliseconds(int backend, const std::wstring& folder)
{
    if (!Start(backend)) return 0;
    std::wstring wide = folder + L"\\cube.bmp";
    std::string file(wide.begin(), wide.end());
    std::vector<int> graphs;
    auto start = Clock::now();
    for (int i = 0; i < Loads; i++) graphs.push_back(ReadGraphFromFile(file.c_str()));
    double milliseconds = Seconds(start) * 1000.0 / Loads;
    bool loaded = true;
    for (int graph : graphs) {
        loaded = loaded && graph > 0;
        if (graph > 0) DisposeGraph(graph);
    }
    EndLibrary();
    return loaded ? milliseconds : 0;
}

void Report(const char* title, std::vector<double> (&values)[BACKEND_COUNT], const char* format)
{
    std::printf("%s\n", title);
    double reference = HarvoBench::Median(values[ON_D3D11]);
    for (int backend = 0; backend < BACKEND_COUNT; backend++) {
        double value = HarvoBench::Median(values[backend]);
        std::printf(format, Names[backend], value, reference > 0 ? value / reference : 0);
    }
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"harvo-bench-game";
    if (!HarvoTest::WriteGameFiles(folder)) {
        std::printf("cannot write the game's files\n");
        return 1;
    }
    std::vector<double> rates[BACKEND_COUNT];
    std::vector<double> loads[BACKEND_COUNT];
    for (int round = 0; round < Rounds; round++) {
        for (int backend = 0; backend < BACKEND_COUNT; backend++) {
            rates[backend].push_back(GameFramesPerSecond(backend, folder));
            loads[backend].push_back(GraphLoadMilliseconds(backend, folder));
        }
    }
    char title[96];
    std::snprintf(title, sizeof(title), "game frames per second (median of %d rounds of %d), no vertical sync", Rounds,
                  Frames);
    Report(title, rates, "  %-14s %8.1f  %5.2f of Direct3D 11\n");
    std::snprintf(title, sizeof(title), "milliseconds per graph loaded (median of %d rounds of %d)", Rounds, Loads);
    Report(title, loads, "  %-14s %8.2f  %5.2f times Direct3D 11's\n");
    return 0;
}

// Time of showing a 100-frame Ogg Theora movie (300 frames in the long run)
// at 640 x 480 and 1280 x 720 on Direct3D 11: through a movie graph
// (AdvanceGraphMovieFrames by 1 and a draw into a render target per frame),
// against libtheora's own decode loop, the plain XRGB conversion,
// Graphics_CopyBaseImageToGraph into a graph of the same size and the same
// draw. Medians of three runs.
#include "HvBenchD3D11.h"
#include "HvBenchTheoraLoop.h"
#include "HvGraphicsGraph.h"
#include "HvTheoraTestMovie.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;
using HarvoBench::Clock;
using HarvoBench::Seconds;

namespace {

// Main sets this before encoding; the encoder and RunLibrary both use it, so the library advances
// through as many frames as the movie has.
int Frames = 100;
const int RUNS = 3;

// An empty graph of the screen's format; a render target when asked.
int MakeGraph(int width, int height, int renderTarget)
{
    // The flag is global to graph creation, so it is put back to 0 below; otherwise graphs made
    // later, such as the next movie graph, would be created with it too.
    SetCreateRenderTargetFlag(renderTarget);
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParams(&param);
    int graph = Graphics_CreateEmptyGraph(&param, width, height, 0, 0, 0, 0, 0);
    Graphics_ReleaseGraphSetupParams(&param);
    SetCreateRenderTargetFlag(0);
    return graph;
}

// Called before the clock starts, to keep earlier GPU work out of the measurement, and again
// before it is read, to count the work of the last frames.
void Finish()
{
    HarvoBench::FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
}

// Opening the movie and making the target are not timed. Returns seconds, or -1 when either graph
// could not be made.
double RunLibrary(const std::wstring& path, int width, int height)
{
    int graph = ReadGraphFromFileW(path.c_str());
    int target = MakeGraph(width, height, 1);
    if (graph < 0 || target < 0) return -1;
    Finish();
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        AdvanceGraphMovieFrames(graph, 1);
        SetDrawTargetScreen(target);
        RenderGraph(0, 0, graph, 0);
    }
    Finish();
    double seconds = Seconds(start);
    DisposeGraph(graph);
    DisposeGraph(target);
    return seconds;
}

double RunReference(const std::vector<uint8_t>& movie, int width, int height)
{
    int graph = MakeGraph(width, height, 1);
    int target = MakeGraph(width, height, 1);
    if (graph < 0 || target < 0) return -1;
    // One buffer takes each converted frame in turn; 640 x 480 needs 1228800 bytes. The cast comes
    // first so that the product is computed in size_t.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    BASEIMAGE image = {};
    BaseImage_DescribeXRGB8(&image.ColorData);
    image.Width = width;
    image.Height = height;
    image.Pitch = width * 4;
    image.GraphData = pixels.data();
    RECT all = {0, 0, width, height};
    Finish();
    auto start = Clock::now();
    // The loop's length comes from the movie, not from Frames: the callback runs for each decoded
    // frame and converts, uploads and draws it before the next one is decoded.
    HarvoBench::DecodeAllFrames(movie, [&](th_ycbcr_buffer planes) {
        HarvoBench::PlainConvert(planes, pixels.data());
        Graphics_CopyBaseImageToGraph(&all, 0, 0, graph, &image, nullptr, 0, 0, 0, 0);
        SetDrawTargetScreen(target);
        RenderGraph(0, 0, graph, 0);
    });
    Finish();
    double seconds = Seconds(start);
    DisposeGraph(graph);
    DisposeGraph(target);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Frames = 300;
    int screenWidth = 0, screenHeight = 0;
    if (!HarvoBench::StartOnDirect3D11(&screenWidth, &screenHeight)) return 1;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"HvBenchMovie.ogv";
    std::printf("%d-frame Theora movie shown through a graph, seconds (median of %d runs)\n", Frames, RUNS);
    std::printf("  %-10s %10s %10s %8s\n", "size", "library", "reference", "ratio");
    for (const auto& size : {std::pair<int, int>{640, 480}, {1280, 720}}) {
        TEST_MOVIE layout;
        // Frame and picture sizes are equal, so no cropping enters the comparison.
        layout.FrameWidth = layout.PictureWidth = size.first;
        layout.FrameHeight = layout.PictureHeight = size.second;
        layout.Frames = Frames;
        layout.KeyframeEvery = 60;
        layout.PagePerPacket = false;
        layout.Sample = TexturedSample;
        std::vector<uint8_t> movie = EncodeTestMovie(layout);
        // The library plays the movie from this file, while the reference decodes the same bytes
        // from memory. Both sizes use the same path; "wb" empties the file first.
        FILE* file = _wfopen(path.c_str(), L"wb");
        if (file == nullptr) return 1;
        fwrite(movie.data(), 1, movie.size(), file);
        fclose(file);
        std::vector<double> library, reference;
        for (int run = 0; run < RUNS; run++) {
            library.push_back(RunLibrary(path, size.first, size.second));
            reference.push_back(RunReference(movie, size.first, size.second));
        }
        double a = Median(library), b = Median(reference);
        // These are times, so a ratio above 1 means the library is slower: 0.60 s against 0.40 s
        // prints 1.50x.
        std::printf("  %4d x %-4d %10.3f %10.3f %7.2fx\n", size.first, size.second, a, b, a / b);
    }
    DeleteFileW(path.c_str());
    EndLibrary();
    return 0;
}

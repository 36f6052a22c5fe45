// Time of the movie renderer filter storing 300 640 x 480 YUY2 and YV12
// samples (each converted to XRGB8 in its frame buffer, as on a device
// without plane graphs) against a plain C conversion of the same buffers by
// the same formula (built -O3 -mavx2), with the image module's kernels
// BaseImage_YUY2ToBGRX and BaseImage_YV12ToBGRX beside them. Medians of three
// runs, interleaved; the three results are compared.
#include "HvWinAPI.h"

#include "HvBaseImage.h"
#include "HvBenchReference.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "HvMovieWin.h"

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

// The heading printed by main spells this count out as 300, so the two have to change together.
const int FRAMES = 300;
const int RUNS = 3;
const int WIDTH = 640, HEIGHT = 480;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The list is taken by value, so sorting leaves the caller's order alone. Three values give index
// 3 / 2 = 1, the middle one; the list must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct CASE {
    const char* Name;
    // The format's four letters with the first in the lowest byte: 0x32595559 holds 59 55 59 32,
    // which reads "YUY2". It becomes the first field of the media subtype in main.
    uint32_t FourCc;
    size_t Bytes;
    int (*Kernel)(const void* frame, int width, int height, BASEIMAGE* image);
    void (*Plain)(const uint8_t* frame, int width, int height, uint32_t* out);
};

// A few distinct frames, cycled, so the caches see fresh data.
std::vector<std::vector<uint8_t>> MakeFrames(size_t bytes)
{
    std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>(bytes));
    for (size_t f = 0; f < frames.size(); f++) {
        // 7 * 256 is a multiple of 256, so without i >> 9 the bytes would repeat every 256. Byte
        // 512 of frame 1 is 3584 + 31 + 1 = 3616, stored as 32.
        for (size_t i = 0; i < bytes; i++) frames[f][i] = static_cast<uint8_t>(i * 7 + f * 31 + (i >> 9));
    }
    return frames;
}

// Samples are filled before the clock starts, so only DoRenderSample is timed. All of them are
// held at once, so the allocator must be committed and own at least as many buffers as there are
// frames.
double RunRenderer(K_CMovieRender* render, K_CMemAllocator* allocator, const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<IMediaSample*> samples;
    for (const auto& frame : frames) {
        IMediaSample* sample = nullptr;
        allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        memcpy(data, frame.data(), frame.size());
        // The buffers are sized for YUY2, so a YV12 frame fills only 460,800 of 614,400 bytes and
        // the sample has to carry its real length.
        sample->SetActualDataLength(static_cast<long>(frame.size()));
        samples.push_back(sample);
    }
    auto start = Clock::now();
    // The last pass takes sample 299 % 4 = 3. The kernel and plain loops end on the same frame,
    // which is what lets main compare the final pictures.
    for (int i = 0; i < FRAMES; i++) render->DoRenderSample(samples[i % samples.size()]);
    double seconds = Seconds(start);
    // Gives the buffers back to the allocator; the next run needs all four again.
    for (IMediaSample* sample : samples) sample->Release();
    return seconds;
}

double RunKernel(const CASE& c, BASEIMAGE* image, const std::vector<std::vector<uint8_t>>& frames)
{
    auto start = Clock::now();
    for (int i = 0; i < FRAMES; i++) c.Kernel(frames[i % frames.size()].data(), WIDTH, HEIGHT, image);
    return Seconds(start);
}

double RunPlain(const CASE& c, std::vector<uint32_t>* out, const std::vector<std::vector<uint8_t>>& frames)
{
    auto start = Clock::now();
    for (int i = 0; i < FRAMES; i++) c.Plain(frames[i % frames.size()].data(), WIDTH, HEIGHT, out->data());
    return Seconds(start);
}

} // namespace

int main()
{
    WinAPI_EnsureLoaded();
    // YUY2 takes 2 bytes a pixel. YV12 takes 3 / 2: a full plane of Y and two chroma planes of a
    // quarter each.
    const CASE cases[] = {{"YUY2", 0x32595559, static_cast<size_t>(WIDTH) * HEIGHT * 2, BaseImage_YUY2ToBGRX,
                           HarvoBench::Reference_Yuy2ToBgrx},
                          {"YV12", 0x32315659, static_cast<size_t>(WIDTH) * HEIGHT * 3 / 2, BaseImage_YV12ToBGRX,
                           HarvoBench::Reference_Yv12ToBgrx}};
    HRESULT hr = S_OK;
    K_CMemAllocator* allocator = new (std::nothrow) K_CMemAllocator(L"bench", nullptr, &hr);
    allocator->NonDelegatingAddRef();
    // Four buffers, one for each frame of MakeFrames, each large enough for the bigger format;
    // alignment is 1 and there is no prefix.
    ALLOCATOR_PROPERTIES want = {4, WIDTH * HEIGHT * 2, 1, 0}, got;
    allocator->SetProperties(&want, &got);
    allocator->Commit();
    std::printf("300 samples of %d x %d stored by the renderer, seconds (median of %d runs)\n", WIDTH, HEIGHT, RUNS);
    std::printf("  %-6s %10s %10s %10s %8s\n", "format", "renderer", "plain", "kernel", "ratio");
    for (const CASE& c : cases) {
        K_CMovieRender* render = K_CMovieRender_Create(nullptr, &hr);
        K_CMediaType type;
        type.majortype = K_MEDIATYPE_Video;
        // A FourCC subtype is the code followed by a fixed tail, so only the first field differs
        // between the cases.
        type.subtype = {c.FourCc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
        type.formattype = K_FORMAT_VideoInfo;
        type.AllocFormat(sizeof(VIDEOINFOHEADER));
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
        info->bmiHeader.biWidth = WIDTH;
        info->bmiHeader.biHeight = HEIGHT;
        render->SetMediaType(&type);
        BASEIMAGE image = {};
        BaseImage_CreateXRGB8(WIDTH, HEIGHT, &image);
        std::vector<std::vector<uint8_t>> frames = MakeFrames(c.Bytes);
        std::vector<uint32_t> plainOut(static_cast<size_t>(WIDTH) * HEIGHT);
        std::vector<double> renderer, plain, kernel;
        for (int run = 0; run < RUNS; run++) {
            renderer.push_back(RunRenderer(render, allocator, frames));
            plain.push_back(RunPlain(c, &plainOut, frames));
            kernel.push_back(RunKernel(c, &image, frames));
        }
        // The renderer's result must be the plain loop's and the kernel's.
        const size_t bytes = static_cast<size_t>(WIDTH) * 4 * HEIGHT;
        // Compares 640 * 4 * 480 = 1,228,800 bytes in one go, which relies on all three pictures
        // having rows of 2,560 bytes without padding.
        bool same = memcmp(render->FrameBuffer, plainOut.data(), bytes) == 0 &&
                    memcmp(render->FrameBuffer, image.GraphData, bytes) == 0;
        double a = Median(renderer), b = Median(plain);
        // The ratio is plain time over renderer time, so a value above 1 means the renderer was
        // faster.
        std::printf("  %-6s %10.3f %10.3f %10.3f %7.2fx%s\n", c.Name, a, b, Median(kernel), b / a,
                    same ? "" : "  (results differ)");
        BaseImage_Free(&image);
        render->Release();
    }
    allocator->Decommit();
    allocator->NonDelegatingRelease();
    return 0;
}

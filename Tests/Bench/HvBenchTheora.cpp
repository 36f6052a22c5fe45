// Frames per second of the Theora movie decoder: a 640 x 360 movie played
// through Theora_AdvanceFrames and Theora_GetFrameBaseImage, against the same
// packets through libtheora's own decode calls and a plain C YUV to XRGB loop.
// Three passes over the movie per run, medians of three runs.
#include "HvBaseImage.h"
#include "HvFile.h"
#include "HvTheoraTestMovie.h"
#include "HvUseCLibOgg.h"

#include "HvBenchTheoraLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

using Clock = std::chrono::steady_clock;

const int FRAMES = 90;
const int PASSES = 3;

// Frames per second straight through libtheora; the checksum keeps the work.
double RunPlain(const std::vector<uint8_t>& movie, uint32_t* checksum)
{
    std::vector<uint8_t> image(640 * 368 * 4);
    auto start = Clock::now();
    int frames = 0;
    for (int pass = 0; pass < PASSES; pass++) {
        frames += HarvoBench::DecodeAllFrames(movie, [&](th_ycbcr_buffer planes) {
            HarvoBench::PlainConvert(planes, image.data());
            *checksum += image[static_cast<size_t>(*checksum % 640) * 4];
        });
    }
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames per second through the library's decoder, which decodes ahead on its own thread.
double RunLibrary(const std::vector<uint8_t>& movie, uint32_t* checksum)
{
    MEMORY_STREAM* stream = File_OpenMemoryStream(movie.data(), movie.size());
    THEORA_DECODER* decoder =
        Theora_OpenStream(File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(stream), 20, 0, 1, 0);
    if (decoder == nullptr) return 0;
    auto start = Clock::now();
    for (int frame = 0; frame < PASSES * FRAMES; frame++) {
        Theora_AdvanceFrames(decoder, 1);
        const BASEIMAGE* image = Theora_GetFrameBaseImage(decoder);
        *checksum += static_cast<const uint8_t*>(image->GraphData)[(frame % 640) * 4];
    }
    double fps = PASSES * FRAMES / std::chrono::duration<double>(Clock::now() - start).count();
    Theora_StopDecodeThread(decoder);
    File_CloseMemoryStream(reinterpret_cast<uintptr_t>(stream));
    return fps;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    BaseImage_Initialize();
    TEST_MOVIE layout;
    layout.FrameWidth = 640;
    layout.FrameHeight = 368;
    layout.PictureWidth = 640;
    layout.PictureHeight = 360;
    layout.Frames = FRAMES;
    layout.KeyframeEvery = 30;
    layout.PagePerPacket = false;
    layout.Sample = TexturedSample;
    std::vector<uint8_t> movie = EncodeTestMovie(layout);
    std::printf("movie: 640 x 360, %d frames, %zu bytes\n", FRAMES, movie.size());
    uint32_t checksum = 0;
    std::vector<double> library, plain;
    for (int run = 0; run < 3; run++) {
        library.push_back(RunLibrary(movie, &checksum));
        plain.push_back(RunPlain(movie, &checksum));
    }
    double a = Median(library), b = Median(plain);
    std::printf("library decoder       : %8.1f frames/s\n", a);
    std::printf("libtheora + plain loop: %8.1f frames/s\n", b);
    std::printf("ratio                 : %8.2fx   (checksum %u)\n", a / b, checksum);
    return 0;
}

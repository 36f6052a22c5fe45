// Frames per second of the Theora movie decoder: a 640 x 360 movie played
// through Theora_AdvanceFrames and Theora_GetFrameBaseImage, against the same
// packets through libtheora's own decode calls and a plain C YUV to XRGB loop.
// Three passes over the movie per run, medians of three runs.
#include "HvBaseImage.h"
#include "HvFile.h"
#include "HvTheoraTestMovie.h"
#include "HvUseCLibOgg.h"

#include <theora/theoradec.h>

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

// A moving gradient under a fixed texture, so that every frame has detail and motion.
uint8_t MovingSample(int frame, int plane, int x, int y)
{
    uint32_t noise = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
    noise = (noise ^ (noise >> 13)) * 1274126177u;
    if (plane == 0) return static_cast<uint8_t>(((x + 3 * frame) + (y >> 1)) % 200 + 16 + (noise >> 29));
    if (plane == 1) return static_cast<uint8_t>(128 + ((x + frame) & 63) - 32);
    return static_cast<uint8_t>(128 + ((y + 2 * frame) & 63) - 32);
}

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The plain way: one pixel at a time, chroma at half the coordinates.
void PlainConvert(th_ycbcr_buffer planes, std::vector<uint8_t>* out)
{
    int width = planes[0].width, height = planes[0].height;
    for (int y = 0; y < height; y++) {
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(y) * planes[0].stride;
        const uint8_t* u = planes[1].data + static_cast<ptrdiff_t>(y / 2) * planes[1].stride;
        const uint8_t* v = planes[2].data + static_cast<ptrdiff_t>(y / 2) * planes[2].stride;
        uint8_t* row = out->data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x++) {
            int l = (luma[x] - 16) * 19070, cb = u[x / 2] - 128, cr = v[x / 2] - 128;
            row[4 * x] = Clamp((l + cb * 33062) >> 14);
            row[4 * x + 1] = Clamp((l - cb * 6406 - cr * 13320) >> 14);
            row[4 * x + 2] = Clamp((l + cr * 26148) >> 14);
            row[4 * x + 3] = 255;
        }
    }
}

// Frames per second straight through libtheora; the checksum keeps the work.
double RunPlain(const std::vector<uint8_t>& movie, uint32_t* checksum)
{
    std::vector<uint8_t> image(640 * 368 * 4);
    auto start = Clock::now();
    int frames = 0;
    for (int pass = 0; pass < PASSES; pass++) {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        ogg_stream_state stream;
        ogg_stream_init(&stream, 0);
        th_info info;
        th_info_init(&info);
        th_comment comment;
        th_comment_init(&comment);
        th_setup_info* setup = nullptr;
        th_dec_ctx* decoder = nullptr;
        size_t offset = 0;
        int headers = 0;
        ogg_page page;
        ogg_packet packet;
        for (;;) {
            while (ogg_sync_pageout(&sync, &page) != 1) {
                if (offset >= movie.size()) goto done;
                size_t chunk = std::min<size_t>(4096, movie.size() - offset);
                char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
                memcpy(buffer, movie.data() + offset, chunk);
                ogg_sync_wrote(&sync, static_cast<long>(chunk));
                offset += chunk;
            }
            if (ogg_page_bos(&page)) ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
            ogg_stream_pagein(&stream, &page);
            while (ogg_stream_packetout(&stream, &packet) == 1) {
                if (headers < 3) {
                    th_decode_headerin(&info, &comment, &setup, &packet);
                    if (++headers == 3) decoder = th_decode_alloc(&info, setup);
                    continue;
                }
                th_decode_packetin(decoder, &packet, nullptr);
                th_ycbcr_buffer planes;
                th_decode_ycbcr_out(decoder, planes);
                PlainConvert(planes, &image);
                *checksum += image[static_cast<size_t>(frames % 640) * 4];
                frames++;
            }
        }
    done:
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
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
    TEST_MOVIE spec;
    spec.FrameWidth = 640;
    spec.FrameHeight = 368;
    spec.PictureWidth = 640;
    spec.PictureHeight = 360;
    spec.Frames = FRAMES;
    spec.KeyframeEvery = 30;
    spec.PagePerPacket = false;
    spec.Sample = MovingSample;
    std::vector<uint8_t> movie = EncodeTestMovie(spec);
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

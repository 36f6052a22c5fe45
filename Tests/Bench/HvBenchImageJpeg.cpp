// Decoding a 2048 x 2048 JPEG of smooth colour from memory: into a BASEIMAGE
// through BaseImage_LoadFromMem, and into a graph through MakeGraphFromMemory,
// each against plain libjpeg-turbo in the same program decoding the same file
// into one blue-green-red buffer (the BASEIMAGE's form); the pixels of both
// are compared; the graph is also timed against plain libjpeg-turbo decoding
// into red, green, blue, alpha and a plain Direct3D 11 texture made from
// those pixels, and the last row makes the graph from an image decoded before.
// Milliseconds a decode, medians of three rounds.
#include "HvBenchImage.h"
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace Harvo;
using HarvoBench::Clock;

namespace {

const int Size = 2048;

std::vector<uint8_t> EncodeJpeg()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(Size) * Size * 3);
    for (int y = 0; y < Size; y++) {
        for (int x = 0; x < Size; x++) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * Size + x) * 3];
            p[0] = static_cast<uint8_t>(x / 8);
            p[1] = static_cast<uint8_t>(y / 8);
            p[2] = static_cast<uint8_t>((x + y) / 16 ^ (x * y >> 10));
        }
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = Size;
    info.image_height = Size;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[static_cast<size_t>(info.next_scanline) * Size * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Plain libjpeg-turbo: the file straight into blue-green-red rows, or into another of its pixel layouts.
void PlainDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>* out, J_COLOR_SPACE layout = JCS_EXT_BGR)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = layout;
    jpeg_start_decompress(&info);
    const size_t pitch = static_cast<size_t>(info.output_width) * info.output_components;
    out->resize(pitch * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->data() + info.output_scanline * pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Plain libjpeg-turbo into red, green, blue, alpha, and a Direct3D 11 texture made from those pixels.
void PlainDecodeToTexture(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels)
{
    PlainDecode(file, pixels, JCS_EXT_RGBA);
    HarvoBench::MakePlainTexture(pixels->data(), Size, Size);
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = HarvoBench::LongRun(&argc, argv) ? 15 : 3;
    int width = 0, height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    const std::vector<uint8_t> file = EncodeJpeg();
    std::vector<uint8_t> plain;
    PlainDecode(file, &plain);
    BASEIMAGE image = {};
    if (BaseImage_LoadFromMem(file.data(), static_cast<int>(file.size()), &image, 0) < 0) {
        std::printf("the library did not read the file\n");
        return 1;
    }
    size_t different = 0;
    for (int y = 0; y < Size; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(image.GraphData) + static_cast<size_t>(y) * image.Pitch;
        for (size_t i = 0; i < static_cast<size_t>(Size) * 3; i++) different += row[i] != plain[y * Size * 3 + i];
    }
    BaseImage_Free(&image);
    std::printf("%d x %d JPEG (%zu bytes), milliseconds a decode (median of %d rounds of %d), %zu samples differ\n",
                Size, Size, file.size(), HarvoBench::Rounds, repeats, different);
    std::printf("  %-22s %9s %9s %7s\n", "into", "library", "plain", "ratio");
    HarvoBench::TimeImageLoads(
        file, repeats, [&](int) { PlainDecode(file, &plain); }, [&](int) { PlainDecodeToTexture(file, &plain); });
    // The graph's own share: made from an image decoded once.
    double library = 0, direct = 0;
    BASEIMAGE decoded = {};
    BaseImage_LoadFromMem(file.data(), static_cast<int>(file.size()), &decoded, 0);
    HarvoBench::TimeInTurns(
        repeats, [&](int) { DisposeGraph(MakeGraphFromBaseImage(&decoded, 1, 0)); },
        [&](int) { PlainDecode(file, &plain); }, &library, &direct);
    BaseImage_Free(&decoded);
    HarvoBench::PrintImageRow("graph only", library / repeats, direct / repeats);
    EndLibrary();
    return 0;
}

// Decoding 2048 x 2048 PNG files (8-bit RGB and RGBA, libpng's default
// filters and compression) from memory: into a BASEIMAGE through
// BaseImage_LoadFromMem and into a graph through MakeGraphFromMemory, each
// against plain libpng in the same program decoding the same file into one
// buffer of the BASEIMAGE's form (blue, green, red and alpha); the graph also
// against plain libpng and a plain Direct3D 11 texture made from its pixels.
// The pixels of the library and of plain libpng are compared. Milliseconds a
// decode, medians of three rounds.
#include "HvBenchImage.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

using namespace Harvo;

namespace {

const int Size = 2048;

struct PNG_BUFFER {
    std::vector<uint8_t> Bytes;
    size_t At = 0;
};

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    PNG_BUFFER* out = static_cast<PNG_BUFFER*>(png_get_io_ptr(png));
    out->Bytes.insert(out->Bytes.end(), data, data + length);
}

void ReadFromBuffer(png_structp png, png_bytep data, png_size_t length)
{
    PNG_BUFFER* in = static_cast<PNG_BUFFER*>(png_get_io_ptr(png));
    if (in->Bytes.size() - in->At < length) png_error(png, "read past the end");
    std::memcpy(data, in->Bytes.data() + in->At, length);
    in->At += length;
}

// Smooth colour with a little noise, so that every filter type turns up.
std::vector<uint8_t> EncodePng(int channels)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(Size) * Size * channels);
    uint32_t noise = 12345;
    for (int y = 0; y < Size; y++) {
        for (int x = 0; x < Size; x++) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * Size + x) * channels];
            noise = noise * 1103515245u + 12345u;
            p[0] = static_cast<uint8_t>(x / 8);
            p[1] = static_cast<uint8_t>(y / 8 + (noise >> 29));
            p[2] = static_cast<uint8_t>((x + y) / 16 ^ (x * y >> 10));
            if (channels == 4) p[3] = static_cast<uint8_t>(255 - (x ^ y) / 16);
        }
    }
    PNG_BUFFER out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteToBuffer, nullptr);
    png_set_IHDR(png, info, Size, Size, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Size; y++) png_write_row(png, &pixels[static_cast<size_t>(y) * Size * channels]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.Bytes;
}

// Plain libpng: the file into one buffer, blue first, or red first when asked, with alpha 255 added
// to colour without alpha when a fourth byte is asked for.
void PlainDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>* out, bool redFirst = false,
                 bool fourBytes = false)
{
    PNG_BUFFER in;
    in.Bytes = file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, ReadFromBuffer);
    png_read_info(png, info);
    if (!redFirst) png_set_bgr(png);
    if (fourBytes) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const size_t pitch = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    out->resize(pitch * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; y++) rows[y] = out->data() + y * pitch;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// Plain libpng into red, green, blue, alpha, and a Direct3D 11 texture made from those pixels.
void PlainDecodeToTexture(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels)
{
    PlainDecode(file, pixels, true, true);
    HarvoBench::MakePlainTexture(pixels->data(), Size, Size);
}

// Samples of the library's image that differ from plain libpng's.
size_t CountDifferent(const std::vector<uint8_t>& file, int channels)
{
    std::vector<uint8_t> plain;
    PlainDecode(file, &plain);
    BASEIMAGE image = {};
    if (BaseImage_LoadFromMem(file.data(), static_cast<int>(file.size()), &image, 0) < 0) return plain.size();
    size_t different = 0;
    const size_t rowBytes = static_cast<size_t>(Size) * channels;
    for (int y = 0; y < Size; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(image.GraphData) + static_cast<size_t>(y) * image.Pitch;
        for (size_t i = 0; i < rowBytes; i++) different += row[i] != plain[y * rowBytes + i];
    }
    BaseImage_Free(&image);
    return different;
}

void RunFile(const char* name, int channels, int repeats)
{
    const std::vector<uint8_t> file = EncodePng(channels);
    std::printf("%s: %d x %d (%zu bytes), %zu samples differ\n", name, Size, Size, file.size(),
                CountDifferent(file, channels));
    std::vector<uint8_t> plain;
    HarvoBench::TimeImageLoads(
        file, repeats, [&](int) { PlainDecode(file, &plain); }, [&](int) { PlainDecodeToTexture(file, &plain); });
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = HarvoBench::LongRun(&argc, argv) ? 15 : 3;
    int width = 0, height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    std::printf("milliseconds a decode (median of %d rounds of %d)\n", HarvoBench::Rounds, repeats);
    std::printf("  %-22s %9s %9s %7s\n", "into", "library", "plain", "ratio");
    RunFile("RGB", 3, repeats);
    RunFile("RGBA", 4, repeats);
    EndLibrary();
    return 0;
}

// The libpng reader on PNG files the tests encode through libpng (every
// colour type, tRNS, 16-bit and 1-bit samples, truncation) and the PNG
// writer read back.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct PNG_PICTURE {
    int Width = 2, Height = 2, Depth = 8, Type = PNG_COLOR_TYPE_RGB;
    Bytes Rows; // packed as the PNG stores them
    std::vector<png_color> Palette;
    Bytes TrnsAlpha;
    bool TrnsColour = false;
    png_color_16 Key{};
    int Filter = 0; // one PNG_FILTER_ flag to force, 0 for libpng's choice
};

void AppendData(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

Bytes EncodePng(const PNG_PICTURE& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, AppendData, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.Width), static_cast<png_uint_32>(s.Height), s.Depth, s.Type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.Palette.empty()) png_set_PLTE(png, info, s.Palette.data(), static_cast<int>(s.Palette.size()));
    if (!s.TrnsAlpha.empty()) {
        png_set_tRNS(png, info, s.TrnsAlpha.data(), static_cast<int>(s.TrnsAlpha.size()), nullptr);
    } else if (s.TrnsColour) {
        png_set_tRNS(png, info, nullptr, 0, &s.Key);
    }
    if (s.Filter != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.Filter);
    png_write_info(png, info);
    size_t rowBytes = s.Rows.size() / static_cast<size_t>(s.Height);
    for (int y = 0; y < s.Height; y++) png_write_row(png, s.Rows.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t Pixel32(BASEIMAGE* image, int x, int y)
{
    uint32_t v = 0;
    memcpy(&v, static_cast<uint8_t*>(image->GraphData) + y * image->Pitch + x * image->ColorData.PixelByte,
           image->ColorData.PixelByte);
    return v;
}

TEST(PngReader, ColourTypesGiveTheirFormats)
{
    PNG_PICTURE rgb;
    rgb.Rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(rgb), image.get()), 0);
    EXPECT_EQ(image->ColorData.PixelByte, 3);
    EXPECT_EQ(image->Pitch, 6);
    EXPECT_EQ(Pixel32(image.get(), 1, 1), 0x0A0B0Cu) << "stored blue, green, red";

    PNG_PICTURE rgba;
    rgba.Type = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.Depth = 16;
    rgba.Width = 1;
    rgba.Height = 1;
    rgba.Rows = {0x12, 0x99, 0x34, 0x99, 0x56, 0x99, 0x78, 0x99};
    ImageHolder wide;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(rgba), wide.get()), 0);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&wide->ColorData));
    EXPECT_EQ(Pixel32(wide.get(), 0, 0), 0x78123456u) << "the high byte of each sample";

    PNG_PICTURE grey;
    grey.Type = PNG_COLOR_TYPE_GRAY;
    grey.Depth = 1;
    grey.Width = 3;
    grey.Height = 1;
    grey.Rows = {0xA0};
    ImageHolder bits;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(grey), bits.get()), 0);
    EXPECT_EQ(bits->ColorData.PixelByte, 1);
    const uint8_t scaled[3] = {255, 0, 255};
    EXPECT_EQ(0, memcmp(bits->GraphData, scaled, 3)) << "grey levels below 8 bits scaled to 0-255";

    PNG_PICTURE greyAlpha;
    greyAlpha.Type = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.Width = 1;
    greyAlpha.Height = 1;
    greyAlpha.Rows = {0x40, 0x80};
    ImageHolder ga;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(greyAlpha), ga.get()), 0);
    EXPECT_EQ(ga->Pitch, 4);
    EXPECT_EQ(Pixel32(ga.get(), 0, 0), 0x80404040u);
}

TEST(PngReader, TransparencyChunks)
{
    PNG_PICTURE palette;
    palette.Type = PNG_COLOR_TYPE_PALETTE;
    palette.Width = 2;
    palette.Height = 1;
    for (int i = 0; i < 16; i++) palette.Palette.push_back(png_color{static_cast<png_byte>(i), 0, 0});
    palette.Rows = {3, 4};
    palette.TrnsAlpha = {10, 20, 30, 40};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(palette), image.get()), 0);
    EXPECT_EQ(image->ColorData.AlphaWidth, 8);
    EXPECT_EQ(image->ColorData.NoneMask, 0xFF000000u);
    EXPECT_EQ(image->ColorData.Palette[3], 0x28030000u);
    EXPECT_EQ(image->ColorData.Palette[4], 0xFF040000u);
    EXPECT_EQ(image->ColorData.Palette[16], 0u);
    palette.TrnsAlpha.clear();
    ImageHolder opaque;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(palette), opaque.get()), 0);
    EXPECT_EQ(opaque->ColorData.AlphaWidth, 0);
    EXPECT_EQ(opaque->ColorData.Palette[4], 0x00040000u);

    PNG_PICTURE rgb;
    rgb.Width = 2;
    rgb.Height = 1;
    rgb.Rows = {255, 0, 255, 255, 0, 254};
    rgb.TrnsColour = true;
    rgb.Key.red = 255;
    rgb.Key.blue = 255;
    ImageHolder keyed;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(rgb), keyed.get()), 0);
    EXPECT_EQ(keyed->Pitch, 8);
    EXPECT_EQ(Pixel32(keyed.get(), 0, 0), 0x00FF00FFu);
    EXPECT_EQ(Pixel32(keyed.get(), 1, 0), 0xFFFF00FEu);
    ImageHolder header;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(rgb), header.get(), 1), 0);
    EXPECT_EQ(header->GraphData, nullptr);
    EXPECT_EQ(header->Pitch, 8);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&header->ColorData));

    PNG_PICTURE grey;
    grey.Type = PNG_COLOR_TYPE_GRAY;
    grey.Width = 2;
    grey.Height = 1;
    grey.Rows = {0, 1};
    grey.TrnsColour = true;
    ImageHolder black;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(grey), black.get()), 0);
    EXPECT_EQ(Pixel32(black.get(), 0, 0), 0u);
    EXPECT_EQ(Pixel32(black.get(), 1, 0), 0xFF010101u);

    // A 16-bit transparent colour is matched at 16 bits, before the samples keep their high byte: only the
    // pixel of exactly that colour is transparent, not its neighbour of the same high bytes.
    PNG_PICTURE deep;
    deep.Depth = 16;
    deep.Width = 2;
    deep.Height = 1;
    deep.Rows = {0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x35, 0x00, 0x00, 0xFF, 0xFF};
    deep.TrnsColour = true;
    deep.Key.red = 0x1234;
    deep.Key.blue = 0xFFFF;
    ImageHolder deepKeyed;
    ASSERT_EQ(ReadWith(BaseImage_ReadPngLib, EncodePng(deep), deepKeyed.get()), 0);
    EXPECT_EQ(Pixel32(deepKeyed.get(), 0, 0), 0x001200FFu);
    EXPECT_EQ(Pixel32(deepKeyed.get(), 1, 0), 0xFF1200FFu);
}

TEST(PngReader, TruncatedAndDamagedStreamsFail)
{
    PNG_PICTURE rgb;
    rgb.Width = 16;
    rgb.Height = 16;
    rgb.Rows = Bytes(16 * 16 * 3, 0x55);
    Bytes file = EncodePng(rgb);
    ASSERT_FALSE(file.empty());
    for (size_t length : {size_t(0), size_t(7), size_t(8), size_t(30), file.size() / 2, file.size() - 13}) {
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadPngLib, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)),
                           image.get()),
                  -1)
            << "cut at " << length;
        EXPECT_EQ(image->GraphData, nullptr);
    }
    Bytes damaged = file;
    damaged[20] ^= 0xFF; // inside IHDR: the CRC no longer matches
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_ReadPngLib, damaged, image.get()), -1);
}

namespace {

// A PNG written chunk by chunk, each with its CRC (or a wrong one).
struct RAW_CHUNK {
    const char* Type;
    Bytes Data;
    bool BadCrc = false;
};

Bytes BigEndian(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

Bytes WriteChunks(const std::vector<RAW_CHUNK>& chunks)
{
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const RAW_CHUNK& c : chunks) {
        Bytes body(c.Type, c.Type + 4);
        body.insert(body.end(), c.Data.begin(), c.Data.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        Bytes length = BigEndian(static_cast<uint32_t>(c.Data.size()));
        Bytes check = BigEndian(c.BadCrc ? crc ^ 1 : crc);
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), check.begin(), check.end());
    }
    return out;
}

// 8 x 2 grey of 1 bit: 0, 1, 0, 1 ... in the top row, 1, 0, 1, 0 ... below.
const Bytes GREY1_HEADER = {0, 0, 0, 8, 0, 0, 0, 2, 1, 0, 0, 0, 0};

Bytes Deflate(const Bytes& rows)
{
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(size);
    compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    return packed;
}

Bytes Grey1Data()
{
    return Deflate({0, 0x55, 0, 0xAA});
}

} // namespace

namespace {

// Sample c of pixel (x, y) at a bit depth, from a pattern that changes in both directions.
uint32_t PatternSample(int x, int y, int c, int depth)
{
    uint32_t v = static_cast<uint32_t>(x * 37 + y * 101 + c * 59 + (x * y >> 3)) * 2654435761u;
    return (v >> 13) & ((1u << depth) - 1);
}

// Rows of the pattern packed as a PNG stores them.
Bytes PatternRows(int width, int height, int depth, int channels)
{
    const size_t rowBytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
    Bytes rows(rowBytes * height, 0);
    for (int y = 0; y < height; y++) {
        uint8_t* row = rows.data() + y * rowBytes;
        for (int x = 0; x < width; x++) {
            for (int c = 0; c < channels; c++) {
                uint32_t v = PatternSample(x, y, c, depth);
                size_t i = static_cast<size_t>(x) * channels + c;
                if (depth == 16) {
                    row[i * 2] = static_cast<uint8_t>(v >> 8);
                    row[i * 2 + 1] = static_cast<uint8_t>(v);
                } else {
                    size_t bit = i * depth;
                    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | v << (8 - depth - bit % 8));
                }
            }
        }
    }
    return rows;
}

// A sample as the 8-bit level the decoder gives: grey below 8 bits scaled, 16 bits by the high byte.
uint8_t LevelOf(uint32_t v, int depth, bool scaleLow)
{
    if (depth == 16) return static_cast<uint8_t>(v >> 8);
    if (depth < 8 && scaleLow) return static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
    return static_cast<uint8_t>(v);
}

} // namespace

// The library's own decoder, for every colour type and bit depth it takes,
// with and without a tRNS key, under each of the five row filters, gives the
// bytes computed here from the pattern; wide files cross the strips the rows
// are inflated into.
TEST(PngReader, TheOwnDecoderGivesEachFormatsBytesUnderEveryFilter)
{
    const struct {
        int Type, Depth;
        bool Key;
        int Width, Height;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, 37, 5},  {PNG_COLOR_TYPE_GRAY, 2, false, 37, 5},
        {PNG_COLOR_TYPE_GRAY, 4, true, 37, 5},   {PNG_COLOR_TYPE_GRAY, 8, false, 37, 5},
        {PNG_COLOR_TYPE_GRAY, 16, true, 37, 5},  {PNG_COLOR_TYPE_RGB, 8, false, 37, 5},
        {PNG_COLOR_TYPE_RGB, 8, true, 37, 5},    {PNG_COLOR_TYPE_RGB, 16, false, 37, 5},
        {PNG_COLOR_TYPE_PALETTE, 1, false, 37, 5}, {PNG_COLOR_TYPE_PALETTE, 2, false, 37, 5},
        {PNG_COLOR_TYPE_PALETTE, 4, false, 37, 5}, {PNG_COLOR_TYPE_PALETTE, 8, false, 37, 5},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 37, 5}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 37, 5},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 37, 5},  {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 37, 5},
        {PNG_COLOR_TYPE_RGB, 8, false, 1500, 60},     {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 700, 40},
    };
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    for (const auto& c : cases) {
        const int channels = c.Type == PNG_COLOR_TYPE_RGB         ? 3
                             : c.Type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                             : c.Type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                   : 1;
        PNG_PICTURE picture;
        picture.Width = c.Width;
        picture.Height = c.Height;
        picture.Depth = c.Depth;
        picture.Type = c.Type;
        picture.Rows = PatternRows(c.Width, c.Height, c.Depth, channels);
        if (c.Type == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < (1 << c.Depth); i++) {
                picture.Palette.push_back(png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i), 7});
            }
        }
        // The key is the colour of pixel (1, 0), so that some pixels match it.
        uint32_t key[3] = {};
        for (int k = 0; k < channels && k < 3; k++) key[k] = PatternSample(1, 0, k, c.Depth);
        if (c.Key) {
            picture.TrnsColour = true;
            picture.Key.gray = static_cast<png_uint_16>(key[0]);
            picture.Key.red = static_cast<png_uint_16>(key[0]);
            picture.Key.green = static_cast<png_uint_16>(key[1]);
            picture.Key.blue = static_cast<png_uint_16>(key[2]);
        }
        const bool greyOut = c.Type == PNG_COLOR_TYPE_GRAY && !c.Key;
        const int bytes = greyOut || c.Type == PNG_COLOR_TYPE_PALETTE ? 1
                          : c.Type == PNG_COLOR_TYPE_RGB && !c.Key    ? 3
                                                                      : 4;
        for (int filter : filters) {
            SCOPED_TRACE(testing::Message() << "type " << c.Type << ", depth " << c.Depth << ", key " << c.Key
                                            << ", width " << c.Width << ", filter " << filter);
            picture.Filter = filter;
            ImageHolder image;
            ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, EncodePng(picture), image.get()), 0);
            ASSERT_EQ(image->ColorData.PixelByte, bytes);
            ASSERT_EQ(image->Pitch, c.Width * bytes);
            size_t wrong = 0;
            for (int y = 0; y < c.Height; y++) {
                const uint8_t* row = static_cast<const uint8_t*>(image->GraphData) + y * image->Pitch;
                for (int x = 0; x < c.Width; x++) {
                    uint32_t v[4];
                    for (int k = 0; k < channels; k++) v[k] = PatternSample(x, y, k, c.Depth);
                    uint8_t want[4];
                    bool colour = c.Type == PNG_COLOR_TYPE_RGB || c.Type == PNG_COLOR_TYPE_RGB_ALPHA;
                    bool keyed = c.Key && v[0] == key[0] && (!colour || (v[1] == key[1] && v[2] == key[2]));
                    if (bytes == 1) {
                        want[0] = c.Type == PNG_COLOR_TYPE_PALETTE ? static_cast<uint8_t>(v[0]) : LevelOf(v[0], c.Depth, true);
                    } else if (colour) {
                        want[0] = LevelOf(v[2], c.Depth, false);
                        want[1] = LevelOf(v[1], c.Depth, false);
                        want[2] = LevelOf(v[0], c.Depth, false);
                        want[3] = channels == 4 ? LevelOf(v[3], c.Depth, false) : keyed ? 0 : 255;
                    } else {
                        want[0] = want[1] = want[2] = LevelOf(v[0], c.Depth, true);
                        want[3] = channels == 2 ? LevelOf(v[1], c.Depth, false) : keyed ? 0 : 255;
                    }
                    wrong += memcmp(row + x * bytes, want, static_cast<size_t>(bytes)) != 0;
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// The library's own decoder takes a grey key of a 1-bit image by its low bit
// (as libpng does: 255 is the white of the image), transparency chunks wherever
// they lie, the last of several, and the first two bytes of a longer one; a
// damaged chunk is left to libpng, which drops a damaged ancillary chunk and
// refuses a file with a damaged critical one. Where libpng reads a file the
// same way, both give the same picture.
TEST(PngReader, TheOwnDecoderTakesTransparencyChunksAsTheyStand)
{
    const Bytes data = Grey1Data();
    const struct {
        const char* Name;
        std::vector<RAW_CHUNK> Chunks;
        int Key; // the grey level that is clear; -1 opaque, -2 refused
        bool AsLibpng;
    } cases[] = {
        {"key 1", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 1}}, {"IDAT", data}, {"IEND", {}}}, 1, true},
        {"key 0", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 0}}, {"IDAT", data}, {"IEND", {}}}, 0, true},
        {"key 255", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 255}}, {"IDAT", data}, {"IEND", {}}}, 1, true},
        {"key after the data", {{"IHDR", GREY1_HEADER}, {"IDAT", data}, {"tRNS", {0, 1}}, {"IEND", {}}}, 1, false},
        {"two keys", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 0}}, {"tRNS", {0, 1}}, {"IDAT", data}, {"IEND", {}}}, 1,
         false},
        {"key of 3 bytes", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 1, 0}}, {"IDAT", data}, {"IEND", {}}}, 1, false},
        {"damaged key", {{"IHDR", GREY1_HEADER}, {"tRNS", {0, 1}, true}, {"IDAT", data}, {"IEND", {}}}, -1, true},
        {"damaged header", {{"IHDR", GREY1_HEADER, true}, {"IDAT", data}, {"IEND", {}}}, -2, true},
        {"damaged data", {{"IHDR", GREY1_HEADER}, {"IDAT", data, true}, {"IEND", {}}}, -2, true},
        {"damaged end", {{"IHDR", GREY1_HEADER}, {"IDAT", data}, {"IEND", {}, true}}, -2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = WriteChunks(c.Chunks);
        ImageHolder chain, lib;
        int loaded = DecodeBytes(file, chain.get());
        EXPECT_EQ(ReadWith(BaseImage_ReadPngLib, file, lib.get()), c.Key == -2 ? -1 : 0);
        if (c.Key == -2) {
            EXPECT_NE(loaded, 0);
            continue;
        }
        ASSERT_EQ(loaded, 0);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 8; x++) {
                int level = (x + y) & 1;
                RGBA got = PixelOf(chain.get(), x, y);
                if (chain->ColorData.AlphaWidth == 0) got.A = 255;
                RGBA want = {255 * level, 255 * level, 255 * level, level == c.Key ? 0 : 255};
                EXPECT_EQ(got, want) << x << "," << y;
                if (!c.AsLibpng) continue;
                RGBA other = PixelOf(lib.get(), x, y);
                if (lib->ColorData.AlphaWidth == 0) other.A = 255;
                EXPECT_EQ(got, other) << "libpng at " << x << "," << y;
            }
        }
    }
}

// A 16-bit key is matched by the whole sample: a pixel that differs from it
// in the low byte only stays opaque. The alpha-carrying types read no
// transparency chunk, a palette takes alpha bytes past its own entries, and a
// palette after the data is read.
TEST(PngReader, TheOwnDecoderMatchesWideKeysWholeAndSkipsKeysItHasNoUseFor)
{
    struct CASE {
        const char* Name;
        Bytes Header, Transparency, Rows;
        RGBA Want[2];
    };
    // 2 x 1 images: grey 16 bits, RGB 16 bits, grey and alpha 8 bits, palette 8 bits of two entries.
    const CASE cases[] = {
        {"grey 16", {0, 0, 0, 2, 0, 0, 0, 1, 16, 0, 0, 0, 0}, {0x12, 0x34}, {0, 0x12, 0x34, 0x12, 0x99},
         {{0x12, 0x12, 0x12, 0}, {0x12, 0x12, 0x12, 255}}},
        {"rgb 16", {0, 0, 0, 2, 0, 0, 0, 1, 16, 2, 0, 0, 0}, {0x10, 0x01, 0x20, 0x02, 0x30, 0x03},
         {0, 0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x10, 0x01, 0x20, 0x02, 0x30, 0x04},
         {{0x10, 0x20, 0x30, 0}, {0x10, 0x20, 0x30, 255}}},
        {"grey and alpha", {0, 0, 0, 2, 0, 0, 0, 1, 8, 4, 0, 0, 0}, {0, 7}, {0, 7, 200, 9, 100},
         {{7, 7, 7, 200}, {9, 9, 9, 100}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = WriteChunks({{"IHDR", c.Header}, {"tRNS", c.Transparency}, {"IDAT", Deflate(c.Rows)},
                                  {"IEND", {}}});
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, file, image.get()), 0);
        for (int x = 0; x < 2; x++) EXPECT_EQ(PixelOf(image.get(), x, 0), c.Want[x]) << x;
    }
    const Bytes palette = {10, 20, 30, 40, 50, 60};
    Bytes file = WriteChunks({{"IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0}}, {"PLTE", palette},
                              {"tRNS", {100, 110, 120, 130}}, {"IDAT", Deflate({0, 0, 1})}, {"IEND", {}}});
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, file, image.get()), 0);
    EXPECT_EQ(image->ColorData.Palette[1] >> 24, 110u);
    EXPECT_EQ(image->ColorData.Palette[3] >> 24, 130u) << "alpha of an entry past the palette";
    EXPECT_EQ(image->ColorData.Palette[4] >> 24, 255u);
    // A palette that comes after the data is read all the same.
    Bytes late = WriteChunks({{"IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0}}, {"IDAT", Deflate({0, 0, 1})},
                              {"PLTE", palette}, {"IEND", {}}});
    ImageHolder lateImage;
    ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, late, lateImage.get()), 0);
    EXPECT_EQ(PixelOf(lateImage.get(), 1, 0), (RGBA{40, 50, 60, 0}));
}

// 16-bit palette indices are read by their high byte, and a Sub filter adds
// the byte one whole two-byte sample to the left.
TEST(PngReader, TheOwnDecoderTakesWideIndicesByTheirHighByte)
{
    const Bytes palette = {10, 20, 30, 40, 50, 60};
    // Sub row: 0x0199, then 0xFF10 whose high byte plus the left high byte 0x01 is index 0.
    Bytes file = WriteChunks({{"IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 16, 3, 0, 0, 0}}, {"PLTE", palette},
                              {"IDAT", Deflate({1, 0x01, 0x99, 0xFF, 0x10})}, {"IEND", {}}});
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, file, image.get()), 0);
    EXPECT_EQ(image->Pitch, 2);
    EXPECT_EQ(PixelOf(image.get(), 0, 0), (RGBA{40, 50, 60, 0}));
    EXPECT_EQ(PixelOf(image.get(), 1, 0), (RGBA{10, 20, 30, 0}));
}

// A palette image's transparency chunk may come before its palette: it reads
// as if it came after, through the library's own decoder (libpng drops it).
TEST(PngReader, TransparencyBeforeThePaletteCountsAsAfter)
{
    // 4 x 1 palette indices 0 to 3 at 8 bits; the chunk gives entries 0 and 1 alpha 0 and 128.
    const Bytes header = {0, 0, 0, 4, 0, 0, 0, 1, 8, 3, 0, 0, 0};
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199};
    const Bytes alpha = {0, 128};
    const Bytes data = Deflate({0, 0, 1, 2, 3});
    const RGBA want[4] = {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}, {9, 99, 199, 255}};
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "tRNS before PLTE" : "tRNS after PLTE");
        std::vector<RAW_CHUNK> chunks = {{"IHDR", header}};
        if (before) chunks.push_back({"tRNS", alpha});
        chunks.push_back({"PLTE", palette});
        if (!before) chunks.push_back({"tRNS", alpha});
        chunks.push_back({"IDAT", data});
        chunks.push_back({"IEND", {}});
        Bytes file = WriteChunks(chunks);
        ImageHolder direct, chain;
        ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, file, direct.get()), 0);
        ASSERT_EQ(DecodeBytes(file, chain.get()), 0);
        EXPECT_EQ(chain->ColorData.AlphaWidth, 8);
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(PixelOf(direct.get(), x, 0), want[x]) << x;
            EXPECT_EQ(PixelOf(chain.get(), x, 0), want[x]) << x;
        }
    }
}

// The library's own decoder takes image data split over IDAT chunks with
// other chunks between them, and filter types above 4 on rows below 8 bits
// as None; it fails, holding no pixels, when the data inflates to one byte
// less or more than the rows, the stream does not end, or an 8-bit row has a
// filter type above 4.
TEST(PngReader, TheOwnDecoderInflatesExactlyTheRows)
{
    const Bytes packed = Grey1Data();
    const Bytes head(packed.begin(), packed.begin() + 3), middle(packed.begin() + 3, packed.end() - 2),
        tail(packed.end() - 2, packed.end());
    const Bytes GREY8_HEADER = {0, 0, 0, 2, 0, 0, 0, 1, 8, 0, 0, 0, 0};
    const Bytes GREY1_WIDE = {0, 0, 0, 16, 0, 0, 0, 2, 1, 0, 0, 0, 0};
    const struct {
        const char* Name;
        std::vector<RAW_CHUNK> Chunks;
        bool Decodes;
    } cases[] = {
        {"whole", {{"IHDR", GREY1_HEADER}, {"IDAT", packed}, {"IEND", {}}}, true},
        {"split",
         {{"IHDR", GREY1_HEADER}, {"IDAT", head}, {"tEXt", {'a', 0, 'b'}}, {"IDAT", middle}, {"IDAT", tail}, {"IEND", {}}},
         true},
        {"filter 5 below 8 bits",
         {{"IHDR", GREY1_WIDE}, {"IDAT", Deflate({5, 0x55, 0x55, 7, 0xAA, 0xAA})}, {"IEND", {}}},
         true},
        {"one byte short", {{"IHDR", GREY1_HEADER}, {"IDAT", Deflate({0, 0x55, 0})}, {"IEND", {}}}, false},
        {"one byte long", {{"IHDR", GREY1_HEADER}, {"IDAT", Deflate({0, 0x55, 0, 0xAA, 0})}, {"IEND", {}}}, false},
        {"stream not ended", {{"IHDR", GREY1_HEADER}, {"IDAT", Bytes(packed.begin(), packed.end() - 4)}, {"IEND", {}}}, false},
        {"filter 5 at 8 bits", {{"IHDR", GREY8_HEADER}, {"IDAT", Deflate({5, 10, 20})}, {"IEND", {}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_DecodePngDirect, WriteChunks(c.Chunks), image.get()), c.Decodes ? 0 : -1);
        if (!c.Decodes) {
            EXPECT_EQ(image->GraphData, nullptr);
            continue;
        }
        const uint8_t* pixels = static_cast<const uint8_t*>(image->GraphData);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < image->Width; x++) {
                EXPECT_EQ(pixels[y * image->Pitch + x], 255 * ((x + y) & 1)) << x << "," << y;
            }
        }
    }
}

// Sizes no image has are declined before anything is allocated, though their data inflates to the rows
// they claim: a zero width or height, and more pixels than the readers' limit allows.
TEST(PngReader, TheOwnDecoderDeclinesSizesNoImageCanHave)
{
    const Bytes ZERO_WIDE = {0, 0, 0, 0, 0, 0, 0, 2, 8, 0, 0, 0, 0};
    const Bytes ZERO_HIGH = {0, 0, 0, 2, 0, 0, 0, 0, 8, 0, 0, 0, 0};
    const Bytes TWO_BY_TWO = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 0, 0, 0};
    const struct {
        const char* Name;
        Bytes Header, Rows;
        int64_t Limit;
        int Result;
    } cases[] = {
        {"zero width", ZERO_WIDE, {0, 0}, 0, -1},
        {"zero height", ZERO_HIGH, {}, 0, -1},
        {"past the pixel limit", TWO_BY_TWO, {0, 1, 2, 0, 3, 4}, 3, -1},
        {"at the pixel limit", TWO_BY_TWO, {0, 1, 2, 0, 3, 4}, 4, 0},
    };
    const int64_t limit = BaseImage_GetMaxPixelCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BaseImage_SetMaxPixelCount(c.Limit);
        ImageHolder image;
        const Bytes file = WriteChunks({{"IHDR", c.Header}, {"IDAT", Deflate(c.Rows)}, {"IEND", {}}});
        EXPECT_EQ(ReadWith(BaseImage_DecodePngDirect, file, image.get()), c.Result);
        EXPECT_EQ(image->GraphData == nullptr, c.Result < 0);
    }
    BaseImage_SetMaxPixelCount(limit);
}

TEST(PngWriter, WritesRgbOrRgbaThatReadsBack)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(3, 2, argb.get()), 0);
    ImageHolder r565;
    ASSERT_EQ(BaseImage_CreateR5G6B5(3, 2, r565.get()), 0);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            BaseImage_SetPixelRGBA(argb.get(), x, y, x * 80, y * 100, 33, 50 + x);
            BaseImage_SetPixelRGBA(r565.get(), x, y, 255, x * 100, 0, 0);
        }
    }
    std::wstring path = TempPath(L"write.png");
    for (BASEIMAGE* image : {argb.get(), r565.get()}) {
        ASSERT_EQ(BaseImage_SavePngW(path.c_str(), image, -1), 0);
        Bytes file = ReadFileBytes(path);
        ASSERT_GT(file.size(), 25u);
        EXPECT_EQ(file[25], image->ColorData.AlphaWidth != 0 ? 6 : 2) << "colour type";
        ImageHolder back;
        ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                RGBA expected = PixelOf(image, x, y);
                if (image->ColorData.AlphaWidth == 0) expected.A = 0;
                EXPECT_EQ(PixelOf(back.get(), x, y), expected) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(BaseImage_SavePngW(path.c_str(), argb.get(), 42), -1) << "a level outside zlib's range";
    RemoveFile(path);
    EXPECT_EQ(BaseImage_SavePngW(L"Z:\\no\\such\\folder\\x.png", argb.get(), -1), -1);
}

// A path in the application's code longer than 511 characters is converted whole: cut to the first 511 it
// would name another file (here HvCutPath.png).
TEST(PngWriter, LongNarrowPathsAreConvertedWholeNotCut)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(2, 2, argb.get()), 0);
    BaseImage_FillColor(argb.get(), 10, 20, 30, 40);
    ImageHolder back;
    SaveAtLongNarrowPath([&](const char* path) { return BaseImage_SavePng(path, argb.get(), -1); }, "png", back.get());
    if (HasFatalFailure() || back.get()->GraphData == nullptr) return;
    EXPECT_EQ(PixelOf(back.get(), 1, 1), (RGBA{10, 20, 30, 40}));
}

} // namespace

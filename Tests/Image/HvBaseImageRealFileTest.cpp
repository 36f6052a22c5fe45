// Real files from the test suites and test images of Debian's image library
// source packages (fetched by tools/fetch-test-files.sh), loaded from memory
// through the decoder chain and compared pixel by pixel with an independent
// decoding: libpng, libjpeg or libtiff called directly here, or the reference
// PNG a suite ships. Broken files must fail the load.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

// jpeglib.h first: jerror.h numbers its messages by the library version jpeglib.h sets.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

using namespace Harvo;
using namespace HarvoTest;
namespace fs = std::filesystem;

namespace {

#ifndef HV_TEST_FILES
#define HV_TEST_FILES ""
#endif

fs::path Root()
{
#ifdef _WIN32
    // Wine shows the machine's root as drive Z:.
    return fs::path(std::string("Z:") + HV_TEST_FILES);
#else
    return fs::path(HV_TEST_FILES);
#endif
}

Bytes Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files of the given extensions under the folders, sorted.
std::vector<fs::path> Files(std::initializer_list<const char*> folders, std::initializer_list<const char*> extensions)
{
    std::vector<fs::path> found;
    for (const char* folder : folders) {
        fs::path base = Root() / folder;
        if (!fs::exists(base)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            for (const char* wanted : extensions) {
                if (entry.is_regular_file() && ext == wanted) found.push_back(entry.path());
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A reference picture as straight RGBA.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<RGBA> Pixels;
    RGBA At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// libpng with every sample widened to 8-bit RGBA: palettes and low-depth grey
// expanded, tRNS as alpha, 16-bit samples cut to their high byte; no gamma.
bool DecodePng(const Bytes& bytes, Picture* out)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, const char*) {});
    png_infop info = png_create_info_struct(png);
    struct Cursor {
        const Bytes* Data;
        size_t At;
    } cursor = {&bytes, 0};
    std::vector<png_byte> rows;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, [](png_structp p, png_bytep d, png_size_t n) {
        Cursor* c = static_cast<Cursor*>(png_get_io_ptr(p));
        if (c->Data->size() - c->At < n) png_error(p, "end of data");
        memcpy(d, c->Data->data() + c->At, n);
        c->At += n;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out->Width = static_cast<int>(png_get_image_width(png, info));
    out->Height = static_cast<int>(png_get_image_height(png, info));
    size_t stride = static_cast<size_t>(out->Width) * 4;
    rows.resize(stride * out->Height);
    for (int pass = 0; pass < passes; pass++) {
        for (int y = 0; y < out->Height; y++) png_read_row(png, rows.data() + y * stride, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->Pixels.resize(static_cast<size_t>(out->Width) * out->Height);
    for (size_t i = 0; i < out->Pixels.size(); i++) {
        const png_byte* p = rows.data() + i * 4;
        out->Pixels[i] = RGBA{p[0], p[1], p[2], p[3]};
    }
    return true;
}

struct JpegError {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    bool EndOfData;
};

// libjpeg with its own memory source; a file whose data ends before the last
// row counts as broken. CMYK (stored inverted, as Adobe writes it) becomes RGB.
bool DecodeJpeg(const Bytes& bytes, Picture* out)
{
    jpeg_decompress_struct info;
    JpegError error;
    // Declared before the recovery point so that a jump back does not skip its release.
    std::vector<JSAMPLE> row;
    info.err = jpeg_std_error(&error.Manager);
    error.EndOfData = false;
    error.Manager.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->Jump, 1); };
    error.Manager.emit_message = [](j_common_ptr c, int level) {
        if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(c->err)->EndOfData = true;
    };
    if (setjmp(error.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (static_cast<uint64_t>(info.image_width) * info.image_height > (uint64_t(1) << 26)) longjmp(error.Jump, 1);
    jpeg_start_decompress(&info);
    int c = info.output_components;
    out->Width = static_cast<int>(info.output_width);
    out->Height = static_cast<int>(info.output_height);
    out->Pixels.resize(static_cast<size_t>(out->Width) * out->Height);
    row.resize(static_cast<size_t>(out->Width) * c);
    while (info.output_scanline < info.output_height) {
        int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out->Width; x++) {
            const JSAMPLE* p = row.data() + x * c;
            RGBA& d = out->Pixels[static_cast<size_t>(y) * out->Width + x];
            if (c == 1) d = RGBA{p[0], p[0], p[0], 255};
            if (c == 3) d = RGBA{p[0], p[1], p[2], 255};
            if (c == 4) d = RGBA{p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, 255};
        }
    }
    if (error.EndOfData) longjmp(error.Jump, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return c == 1 || c == 3 || c == 4;
}

// libtiff's RGBA interface in upright order for orientations 1-4; its colours
// come multiplied by alpha.
bool DecodeTiff(const fs::path& path, Picture* out, int* orientation)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // Read, not mapped: a mapped file takes another path through libtiff
    // that drops the single strip of a file whose rows per strip pass its height.
    TIFF* tif = TIFFOpen(path.string().c_str(), "rm");
    if (tif == nullptr) return false;
    uint32_t width = 0, height = 0;
    uint16_t o = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &o);
    *orientation = o;
    std::vector<uint32_t> raster;
    bool ok = width > 0 && height > 0 && static_cast<uint64_t>(width) * height < (uint64_t(1) << 26);
    if (ok) raster.resize(static_cast<size_t>(width) * height);
    ok = ok && TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) != 0;
    TIFFClose(tif);
    if (!ok) return false;
    out->Width = static_cast<int>(width);
    out->Height = static_cast<int>(height);
    out->Pixels.resize(raster.size());
    for (size_t i = 0; i < raster.size(); i++) {
        uint32_t v = raster[i];
        out->Pixels[i] = RGBA{static_cast<int>(v & 255), static_cast<int>(v >> 8 & 255),
                              static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 24)};
    }
    return true;
}

// How a loaded image is held against its reference.
struct Rule {
    int Tolerance = 0;
    int Channels = 4;           // 1: red only (one-channel images), 2: red and green, 3: colour, 4: all
    bool Premultiplied = false; // the reference's colours are multiplied by alpha
    int MaxWrong = 0;           // pixels that may differ (references drawn apart from the file)
    bool BothMultiplied = false; // both sides' colours multiplied by alpha before the comparison
};

int Differs(int a, int b, int tolerance)
{
    return a - b > tolerance || b - a > tolerance;
}

// Compares every pixel of a loaded image with the reference.
testing::AssertionResult ImageMatches(ImageHolder& image, const fs::path& path, const Picture& ref, Rule rule)
{
    if (image->Width != ref.Width || image->Height != ref.Height) {
        return testing::AssertionFailure() << path << ": " << image->Width << " x " << image->Height << ", expected "
                                           << ref.Width << " x " << ref.Height;
    }
    // The pixel reader gives alpha 0 for formats without alpha: they are opaque.
    bool opaque = image->ColorData.AlphaWidth == 0;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < ref.Height; y++) {
        for (int x = 0; x < ref.Width; x++) {
            RGBA got = PixelOf(image.get(), x, y);
            RGBA want = ref.At(x, y);
            if (opaque && got.A == 0) got.A = 255;
            if (rule.Channels < 4) got.A = want.A = 255;
            if (rule.Channels == 1) got.G = want.G = got.B = want.B = 0;
            if (rule.Channels == 2) got.B = want.B = 0;
            // The colour of a transparent pixel (alpha within the tolerance of 0) is no part of the picture.
            if (want.A <= rule.Tolerance && got.A <= rule.Tolerance) continue;
            if (rule.BothMultiplied) {
                want.R = want.R * want.A / 255;
                want.G = want.G * want.A / 255;
                want.B = want.B * want.A / 255;
            }
            if (rule.Premultiplied || rule.BothMultiplied) {
                got.R = got.R * got.A / 255;
                got.G = got.G * got.A / 255;
                got.B = got.B * got.A / 255;
            }
            int t = (rule.Premultiplied || rule.BothMultiplied) && want.A < 255 ? rule.Tolerance + 1 : rule.Tolerance;
            if (Differs(got.R, want.R, t) || Differs(got.G, want.G, t) || Differs(got.B, want.B, t) ||
                Differs(got.A, want.A, rule.Tolerance)) {
                if (wrong++ == 0) {
                    char text[160];
                    snprintf(text, sizeof(text), "(%d, %d): %d %d %d %d, expected %d %d %d %d", x, y, got.R, got.G,
                             got.B, got.A, want.R, want.G, want.B, want.A);
                    first = text;
                }
            }
        }
    }
    if (wrong <= rule.MaxWrong) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << ": " << wrong << " pixels differ, first " << first;
}

// Loads the file through the chain and compares every pixel with the reference.
testing::AssertionResult MatchesReference(const fs::path& path, const Picture& ref, Rule rule)
{
    ImageHolder image;
    if (DecodeBytes(Slurp(path), image.get()) != 0) return testing::AssertionFailure() << path << ": load failed";
    return ImageMatches(image, path, ref, rule);
}

testing::AssertionResult LoadFails(const fs::path& path)
{
    ImageHolder image;
    if (DecodeBytes(Slurp(path), image.get()) != 0 && image->GraphData == nullptr) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << ": loaded although the file is broken";
}

// Counts the files a test checked, for the log of the run.
void Report(const char* format, size_t count)
{
    printf("[ files    ] %s: %zu real files checked\n", format, count);
    EXPECT_GT(count, 0u) << "no " << format << " files: run tools/fetch-test-files.sh";
}

fs::path Pillow(const std::string& name)
{
    return Root() / "pillow/Tests/images" / name;
}

TEST(RealFiles, PngMatchesLibpng)
{
    size_t count = 0;
    for (const fs::path& path : Files({"libpng", "pillow"}, {".png"})) {
        Picture ref;
        bool decodable = DecodePng(Slurp(path), &ref) && static_cast<int64_t>(ref.Width) * ref.Height < (1 << 24);
        EXPECT_TRUE(decodable ? MatchesReference(path, ref, Rule{}) : LoadFails(path));
        count++;
    }
    Report("PNG", count);
}

TEST(RealFiles, JpegMatchesLibjpeg)
{
    size_t count = 0;
    for (const fs::path& path : Files({"pillow", "libjpeg-turbo"}, {".jpg", ".jpeg"})) {
        Picture ref;
        EXPECT_TRUE(DecodeJpeg(Slurp(path), &ref) ? MatchesReference(path, ref, Rule{}) : LoadFails(path));
        count++;
    }
    Report("JPEG", count);
}

// Whether libtiff opens the file and finds it tiled.
bool IsTiledTiff(const fs::path& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.string().c_str(), "rm");
    if (tif == nullptr) return false;
    bool tiled = TIFFIsTiled(tif) != 0;
    TIFFClose(tif);
    return tiled;
}

// The TIFF reader alone on the file: 0 read, -1 left to the next reader, -2 refused.
int ReadTiffAlone(const fs::path& path)
{
    ImageHolder image;
    return ReadWith(BaseImage_ReadTiff, Slurp(path), image.get());
}

// Striped files as libtiff decodes them; tiled ones, and the layouts its RGBA
// interface leaves out, are left to the platform decoder (what it makes of them
// is the platform's).
TEST(RealFiles, TiffMatchesLibtiff)
{
    size_t count = 0;
    for (const fs::path& path : Files({"pillow", "tiff"}, {".tif", ".tiff"})) {
        Picture ref;
        int orientation = 1;
        if (IsTiledTiff(path)) {
            EXPECT_EQ(ReadTiffAlone(path), -1) << path;
        } else if (!DecodeTiff(path, &ref, &orientation)) {
            // 12-bit grey, which libtiff's RGBA interface leaves out, is checked on its own below.
            if (path.filename() != "12bit.cropped.tif") {
                EXPECT_TRUE(LoadFails(path));
            }
        } else if (orientation <= 4) {
            EXPECT_TRUE(MatchesReference(path, ref, Rule{0, 4, true}));
        }
        count++;
    }
    Report("TIFF", count);
}

// Every orientation of the same fax page comes out as the upright page; the
// files were drawn apart, so a few pixels along the edges of the text differ
// (a wrong turn or flip would move most of them).
TEST(RealFiles, TiffOrientationTurnsThePictureUpright)
{
    Picture upright;
    int orientation = 0;
    ASSERT_TRUE(DecodeTiff(Pillow("g4_orientation_1.tif"), &upright, &orientation));
    for (int o = 2; o <= 8; o++) {
        Rule rule;
        rule.MaxWrong = upright.Width * upright.Height / 200;
        EXPECT_TRUE(MatchesReference(Pillow("g4_orientation_" + std::to_string(o) + ".tif"), upright, rule));
    }
}

// A picture worked out from the 16-bit samples of a striped file's rows,
// pixel by pixel (the samples of one pixel given); false when a row cannot be read.
bool PictureFromSamples(const char* file, int samples, const std::function<RGBA(const uint16_t*)>& pixel, Picture* out)
{
    TIFF* tif = TIFFOpen(Pillow(file).string().c_str(), "rm");
    if (tif == nullptr) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    out->Width = static_cast<int>(width);
    out->Height = static_cast<int>(height);
    out->Pixels.clear();
    std::vector<uint16_t> row(static_cast<size_t>(TIFFScanlineSize(tif)) / 2 + 1);
    bool read = true;
    for (uint32_t y = 0; y < height && read; y++) {
        read = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
        for (uint32_t x = 0; x < width; x++) out->Pixels.push_back(pixel(&row[static_cast<size_t>(x) * samples]));
    }
    TIFFClose(tif);
    return read;
}

// 16-bit colours multiplied by alpha, packed and in strip planes, held against
// the straight picture the test works out from the packed file's own samples:
// alpha comes out at 16 bits, so faint pixels keep their colour (the suite's
// own target narrows first and loses it). The striped file without alpha is
// held against the suite's target.
TEST(RealFiles, TiffWithAssociatedAlphaComesOutStraight)
{
    auto straight = [](uint32_t c, uint32_t a) {
        return a == 0 ? 0 : static_cast<int>(std::min(255u, (c * 255 + a / 2) / a));
    };
    Picture ref;
    ASSERT_TRUE(PictureFromSamples("tiff_16bit_RGBa.tiff", 4, [&](const uint16_t* p) {
        return RGBA{straight(p[0], p[3]), straight(p[1], p[3]), straight(p[2], p[3]),
                    static_cast<int>((p[3] * 255u + 32767) / 65535)};
    }, &ref));
    for (const char* file : {"tiff_16bit_RGBa.tiff", "tiff_strip_planar_16bit_RGBa.tiff"}) {
        EXPECT_TRUE(MatchesReference(Pillow(file), ref, Rule{1}));
    }
    Picture opaque;
    ASSERT_TRUE(DecodePng(Slurp(Pillow("tiff_16bit_RGB_target.png")), &opaque));
    EXPECT_TRUE(MatchesReference(Pillow("tiff_strip_planar_16bit_RGB.tiff"), opaque, Rule{1}));
}

// Grey of 9 to 15 bits a sample, which libtiff's RGBA interface leaves out, and
// tiled files are not the TIFF reader's: it leaves them to the platform decoder.
TEST(RealFiles, TiffReaderLeavesTwelveBitGreyAndTilesToThePlatform)
{
    for (const char* file : {"12bit.cropped.tif", "tiff_tiled_planar_16bit_RGBa.tiff", "tiff_16bit_RGB.tiff"}) {
        EXPECT_EQ(ReadTiffAlone(Pillow(file)), -1) << file;
    }
}

// The bitmap suite's files with the reference picture its pages show for them.
const std::pair<const char*, const char*> BMP_SUITE[] = {
    {"g/pal1.bmp", "pal1.png"},          {"g/pal1bg.bmp", "pal1bg.png"},      {"g/pal1wb.bmp", "pal1.png"},
    {"g/pal4.bmp", "pal4.png"},          {"g/pal4rle.bmp", "pal4.png"},       {"g/pal8-0.bmp", "pal8.png"},
    {"g/pal8.bmp", "pal8.png"},          {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png"},
    {"g/pal8os2.bmp", "pal8.png"},       {"g/pal8rle.bmp", "pal8.png"},       {"g/pal8topdown.bmp", "pal8.png"},
    {"g/pal8v4.bmp", "pal8.png"},        {"g/pal8v5.bmp", "pal8.png"},        {"g/pal8w124.bmp", "pal8w124.png"},
    {"g/pal8w125.bmp", "pal8w125.png"},  {"g/pal8w126.bmp", "pal8w126.png"},  {"g/rgb16-565.bmp", "rgb16-565.png"},
    {"g/rgb16-565pal.bmp", "rgb16-565.png"}, {"g/rgb16.bmp", "rgb16.png"},    {"g/rgb24.bmp", "rgb24.png"},
    {"g/rgb24pal.bmp", "rgb24.png"},     {"g/rgb32.bmp", "rgb24.png"},        {"g/rgb32bf.bmp", "rgb24.png"},
    {"q/pal1p1.bmp", "pal1p1.png"},      {"q/pal2.bmp", "pal2.png"},          {"q/pal4rletrns.bmp", "pal4rletrns-0.png"},
    {"q/pal8rletrns.bmp", "pal8rletrns-0.png"}, {"q/pal8offs.bmp", "pal8.png"}, {"q/pal8os2sp.bmp", "pal8.png"},
    {"q/pal8os2v2.bmp", "pal8.png"},     {"q/pal8os2v2-16.bmp", "pal8.png"},  {"q/pal8oversizepal.bmp", "pal8.png"},
    {"q/rgb16-231.bmp", "rgb16-231.png"}, {"q/rgb24largepal.bmp", "rgb24.png"}, {"q/rgb24lprof.bmp", "rgb24.png"},
    {"q/rgb24prof.bmp", "rgb24.png"},    {"q/rgb32bf-xbgr.bmp", "rgb24.png"}, {"q/rgb32fakealpha.bmp", "fakealpha.png"},
    {"q/rgba16-4444.bmp", "rgba16-4444.png"}, {"q/rgba32.bmp", "rgba32.png"}, {"q/rgba32abf.bmp", "rgba32.png"},
    {"q/rgb32-111110.bmp", "rgb24.png"},
};

TEST(RealFiles, BmpMatchesTheSuiteReferences)
{
    // The suite shows its 32-bit files with zero fourth bytes opaque: the switch that reads them so is on.
    BaseImage_SetBmp32AlphaCheck(1);
    for (const auto& [file, reference] : BMP_SUITE) {
        Picture ref;
        ASSERT_TRUE(DecodePng(Slurp(Pillow(std::string("bmp/html/") + reference)), &ref)) << reference;
        // Channels of fewer than 8 bits scale with rounding in the reference pictures.
        // The suite's palette pictures are off by one in places.
        int tolerance = strstr(file, "rgb16") != nullptr || strstr(file, "4444") != nullptr ||
                                strstr(file, "111110") != nullptr ? 4 : 1;
        EXPECT_TRUE(MatchesReference(Pillow(std::string("bmp/") + file), ref, Rule{tolerance}));
    }
    // Test images of the same library: a photograph with its PNG twin, and the suite's picture
    // with an alpha mask over the bytes that are zero, held by its colours (its alpha is 0).
    const struct {
        const char* File;
        const char* Reference;
        int Channels;
    } others[] = {
        {"hopper.bmp", "hopper.png", 4},
        {"rgb32bf-abgr.bmp", "bmp/html/rgb24.png", 3},
    };
    for (const auto& row : others) {
        Picture ref;
        ASSERT_TRUE(DecodePng(Slurp(Pillow(row.Reference)), &ref)) << row.Reference;
        EXPECT_TRUE(MatchesReference(Pillow(row.File), ref, Rule{1, row.Channels}));
    }
    BaseImage_SetBmp32AlphaCheck(0);
    Report("BMP", std::size(BMP_SUITE) + std::size(others));
}

TEST(RealFiles, TgaMatchesTheSuiteReferences)
{
    size_t count = 0;
    for (const fs::path& path : Files({"pillow/Tests/images/tga/common"}, {".tga"})) {
        // 200x32_rgba_tl_rle.tga shows 200x32_rgba.png. Grey files (l, la) are not the reader's: they go to the
        // platform decoder, which may not read them.
        std::string stem = path.stem().string();
        if (stem.find("_l_") != std::string::npos || stem.find("_la_") != std::string::npos) {
            ImageHolder grey;
            EXPECT_NE(ReadWith(BaseImage_ReadTga, Slurp(path), grey.get()), 0) << stem;
            continue;
        }
        std::string picture = stem.substr(0, stem.rfind('_', stem.rfind('_') - 1)) + ".png";
        Picture ref;
        ASSERT_TRUE(DecodePng(Slurp(path.parent_path() / picture), &ref)) << picture;
        EXPECT_TRUE(MatchesReference(path, ref, Rule{}));
        count++;
    }
    // A file with an origin field, and one whose run-length packets run on past the end of a row.
    const std::pair<const char*, const char*> others[] = {
        {"200x32_p_bl_raw_origin.tga", "tga/common/200x32_p.png"},
        {"cross_scan_line.tga", "cross_scan_line.png"},
    };
    for (const auto& [file, picture] : others) {
        Picture ref;
        ASSERT_TRUE(DecodePng(Slurp(Pillow(picture)), &ref)) << picture;
        EXPECT_TRUE(MatchesReference(Pillow(file), ref, Rule{}));
    }
    Report("TGA", count + std::size(others));
}

// The top-right and bottom-right files are the bottom-left one with only
// their descriptor changed, so they show it mirrored (and turned over).
TEST(RealFiles, TgaRightToLeftFilesAreMirrored)
{
    ImageHolder plain;
    ASSERT_EQ(DecodeBytes(Slurp(Pillow("rgb32rle.tga")), plain.get()), 0);
    Picture mirrored{plain->Width, plain->Height, {}}, turned{plain->Width, plain->Height, {}};
    for (int y = 0; y < plain->Height; y++) {
        for (int x = 0; x < plain->Width; x++) {
            mirrored.Pixels.push_back(PixelOf(plain.get(), plain->Width - 1 - x, y));
            turned.Pixels.push_back(PixelOf(plain.get(), plain->Width - 1 - x, plain->Height - 1 - y));
        }
    }
    EXPECT_TRUE(MatchesReference(Pillow("rgb32rle_bottom_right.tga"), mirrored, Rule{}));
    EXPECT_TRUE(MatchesReference(Pillow("rgb32rle_top_right.tga"), turned, Rule{}));
}

TEST(RealFiles, DdsMatchesTheReferences)
{
    // BC7 blocks stay compressed (format kinds 6 and 7) until the expansion for graphs decodes them; BC4, BC5
    // and BC6H files are refused, and luminance files and DX10 files of other DXGI formats are not read by the
    // reader (they go to the platform's decoder, which may read them).
    const std::map<std::string, int> channels = {};
    size_t count = 0;
    for (const fs::path& path : Files({"pillow/Tests/images"}, {".dds"})) {
        fs::path picture = fs::path(path).replace_extension(".png");
        if (!fs::exists(picture) || path.parent_path() != Pillow("").parent_path()) continue;
        Picture ref;
        ASSERT_TRUE(DecodePng(Slurp(picture), &ref)) << picture;
        auto found = channels.find(path.stem().string());
        Rule rule{2, found != channels.end() ? found->second : 4};
        std::string stem = path.stem().string();
        bool refused = stem.rfind("bc6h", 0) == 0 || stem.rfind("bc5", 0) == 0 || stem.rfind("bc4", 0) == 0 ||
                       stem.rfind("ati", 0) == 0;
        const Bytes file = Slurp(path);
        const bool dx10 = file.size() >= 132 && memcmp(&file[84], "DX10", 4) == 0;
        const bool blocks7 = dx10 && (file[128] == 98 || file[128] == 99) && file[129] == 0;
        if (stem.rfind("uncompressed_l", 0) == 0 || (dx10 && !blocks7 && !refused)) {
            ImageHolder image;
            EXPECT_NE(ReadWith(BaseImage_ReadDds, file, image.get()), 0) << path;
            count++;
            continue;
        }
        if (stem.find("bc7") != std::string::npos || stem.find("BC7") != std::string::npos) {
            ImageHolder image;
            EXPECT_EQ(DecodeBytes(Slurp(path), image.get()), 0) << path;
            EXPECT_TRUE(image->ColorData.FormatKind == 6 || image->ColorData.FormatKind == 7) << path;
            ASSERT_EQ(BaseImage_ExpandBlockCompressedWithBc7(image.get(), 1), 0) << path;
            EXPECT_TRUE(ImageMatches(image, path, ref, Rule{}));
        } else {
            EXPECT_TRUE(refused ? LoadFails(path) : MatchesReference(path, ref, rule));
        }
        count++;
    }
    Report("DDS", count);
}

TEST(RealFiles, BrokenFilesFailTheLoad)
{
    const char* broken[] = {
        "bmp/b/badbitcount.bmp", "bmp/b/badheadersize.bmp",
        "bmp/b/badrle.bmp", "bmp/b/badwidth.bmp", "bmp/b/reallybig.bmp",
        "cross_scan_line_truncated.tga", "truncated_jpeg.jpg", "truncated_image.png", "unimplemented_pixel_format.dds", "bc5_snorm.dds", "bc6h_sf.dds",
    };
    for (const char* name : broken) EXPECT_TRUE(LoadFails(Pillow(name)));
    // A wrong plane count alone leaves the picture as it is with a count of 1.
    Bytes file = Slurp(Pillow("bmp/b/badplanes.bmp"));
    ASSERT_GT(file.size(), 28u);
    ImageHolder wrong, right;
    ASSERT_EQ(DecodeBytes(file, wrong.get()), 0);
    file[26] = 1;
    file[27] = 0;
    ASSERT_EQ(DecodeBytes(file, right.get()), 0);
    ASSERT_EQ(wrong->Width, right->Width);
    ASSERT_EQ(wrong->Height, right->Height);
    for (int y = 0; y < right->Height; y++) {
        for (int x = 0; x < right->Width; x++) ASSERT_EQ(PixelOf(wrong.get(), x, y), PixelOf(right.get(), x, y));
    }
}

// A JPEG header that declares 64250 x 64250 pixels in a few bytes.
Bytes HugeJpegHeader()
{
    // Start of image, the frame header, then an empty scan and the end.
    return Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFA, 0xFA, 0xFA, 0xFA, 1, 1, 0x11, 0,
                 0xFF, 0xDA, 0,    8,    1, 1,  0, 0,    63,   0,    0xFF, 0xD9};
}

TEST(RealFiles, SizeLimitRefusesBeforeDecoding)
{
    ImageHolder huge;
    EXPECT_EQ(DecodeBytes(HugeJpegHeader(), huge.get()), -1);
    EXPECT_EQ(huge->GraphData, nullptr);
    EXPECT_EQ(BaseImage_GetMaxPixelCount(), int64_t(1) << 28);
    // One file of every reader loads at a limit of its own pixel count and fails one pixel below.
    const char* files[] = {"pillow/Tests/images/bmp/g/rgb24.bmp", "pillow/Tests/images/hopper.jpg",
                           "pillow/Tests/images/tga/common/200x32_rgb.png", "libpng/contrib/pngsuite/ibasn2c08.png",
                           "pillow/Tests/images/tga/common/200x32_rgb_bl_raw.tga",
                           "pillow/Tests/images/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "pillow/Tests/images/hopper.tif"};
    for (const char* name : files) {
        Bytes bytes = Slurp(Root() / name);
        BaseImage_SetMaxPixelCount(0);
        ImageHolder probe;
        ASSERT_EQ(DecodeBytes(bytes, probe.get()), 0) << name;
        int64_t pixels = static_cast<int64_t>(probe->Width) * probe->Height;
        for (int64_t limit : {pixels, pixels - 1}) {
            BaseImage_SetMaxPixelCount(limit);
            ImageHolder image;
            EXPECT_EQ(DecodeBytes(bytes, image.get()), limit == pixels ? 0 : -1) << name << " " << limit;
        }
    }
    BaseImage_SetMaxPixelCount(0);
    EXPECT_EQ(BaseImage_GetMaxPixelCount(), int64_t(1) << 28);
}

} // namespace

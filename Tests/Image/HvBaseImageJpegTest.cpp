// The JPEG reader on files encoded through libjpeg (colour rows against
// libjpeg's own output, grey, CMYK, Exif markers, truncation) and the JPEG
// writer read back.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Describes one test file; by default an 8 x 8 RGB picture. Samples must hold Width * Height *
// Components bytes without row padding, because EncodeJpeg takes its row pointers straight from
// it. The App1 entries are written in their order here.
struct JPEG_SPEC {
    int Width = 8, Height = 8, Components = 3;
    J_COLOR_SPACE Space = JCS_RGB;
    Bytes Samples;
    std::vector<Bytes> App1;
};

Bytes EncodeJpeg(const JPEG_SPEC& s)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg's standard error manager ends the process on a fatal error, so a description libjpeg
    // rejects stops the test program instead of returning an empty file.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting from a null buffer and size 0 makes jpeg_mem_dest allocate the output itself with
    // malloc. The caller owns it, which is why it is released with free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(s.Width);
    info.image_height = static_cast<JDIMENSION>(s.Height);
    info.input_components = s.Components;
    info.in_color_space = s.Space;
    // The defaults depend on in_color_space, so that field has to be set before this call. They
    // also overwrite the compression settings, so the quality has to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (const Bytes& marker : s.App1) {
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&info, JPEG_APP0 + 1, marker.data(), static_cast<unsigned>(marker.size()));
    }
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const although the encoder only reads the samples.
        // next_scanline is advanced by jpeg_write_scanlines, which is what ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(s.Samples.data() + info.next_scanline * s.Width * s.Components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes the last data and sets the final buffer and size, so the copy into out must
    // come after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

Bytes Uniform(int count, std::initializer_list<uint8_t> sample)
{
    Bytes out;
    for (int i = 0; i < count; i++) out.insert(out.end(), sample);
    return out;
}

// Allows a difference of up to 3 in either direction, since JPEG does not give samples back
// exactly even at quality 100.
bool Near(int a, int b)
{
    return a - b <= 3 && b - a <= 3;
}

TEST(JpegReader, ColourGreyAndCmykFiles)
{
    JPEG_SPEC colour;
    // One colour over all 8 x 8 = 64 pixels has no edges to blur, so what remains is the rounding
    // of the colour conversion.
    colour.Samples = Uniform(64, {200, 100, 50});
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadJpeg, EncodeJpeg(colour), image.get()), 0);
    EXPECT_EQ(image->ColorData.PixelByte, 3);
    EXPECT_EQ(image->Pitch, 24);
    RGBA c = PixelOf(image.get(), 3, 3);
    EXPECT_TRUE(Near(c.R, 200) && Near(c.G, 100) && Near(c.B, 50)) << c.R << " " << c.G << " " << c.B;

    JPEG_SPEC grey;
    grey.Width = 3;
    grey.Height = 2;
    grey.Components = 1;
    grey.Space = JCS_GRAYSCALE;
    grey.Samples = Uniform(6, {90});
    ImageHolder g;
    ASSERT_EQ(ReadWith(BaseImage_ReadJpeg, EncodeJpeg(grey), g.get()), 0);
    EXPECT_EQ(g->ColorData.PixelByte, 1);
    EXPECT_EQ(g->Pitch, 3) << "not rounded up";
    // The grey picture is an 8-bit image with a grey palette: 90 is 0x5A, repeated in all three
    // components.
    EXPECT_EQ(g->ColorData.Palette[90], 0x5A5A5Au);
    // With a pitch of 3, byte 4 is the second pixel of the second row; a pitch rounded up to 4
    // would put that pixel at byte 5.
    EXPECT_TRUE(Near(static_cast<uint8_t*>(g->GraphData)[4], 90));

    JPEG_SPEC cmyk;
    cmyk.Components = 4;
    cmyk.Space = JCS_CMYK;
    // The expected colour is each of the first three samples scaled by the fourth: 255 * 128 / 255
    // = 128, 128 * 128 / 255 = 64 and 0. A high sample therefore means little ink.
    cmyk.Samples = Uniform(64, {255, 128, 0, 128});
    ImageHolder k;
    ASSERT_EQ(ReadWith(BaseImage_ReadJpeg, EncodeJpeg(cmyk), k.get()), 0);
    EXPECT_EQ(k->ColorData.PixelByte, 3);
    RGBA m = PixelOf(k.get(), 0, 0);
    EXPECT_TRUE(Near(m.R, 128) && Near(m.G, 64) && Near(m.B, 0)) << m.R << " " << m.G << " " << m.B;
}

// Colour files decode straight into blue-green-red rows, several rows a call: every byte is the one
// libjpeg's own RGB output gives, also at sizes that end inside its blocks and its row groups.
TEST(JpegReader, ColourRowsEqualLibjpegsRgbOutput)
{
    // In blocks of 8 pixels, 37 x 29 leaves 5 columns and 5 rows over, 8 x 40 has none left over,
    // and 1 x 1 is almost all filling.
    const int sizes[][2] = {{37, 29}, {8, 40}, {1, 1}};
    uint32_t seed = 11;
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        JPEG_SPEC colour;
        colour.Width = width;
        colour.Height = height;
        for (int i = 0; i < width * height * 3; i++) {
            // Noise makes neighbouring pixels differ, so a shifted row or exchanged channels
            // cannot pass unnoticed as they could in a flat picture.
            colour.Samples.push_back(static_cast<uint8_t>(NextRandom(&seed) >> 24));
        }
        Bytes file = EncodeJpeg(colour);

        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        // Reading the header also sets the decoder's default parameters, and for a three-component
        // file these give RGB output. They are left as they are, so the reader has to decode with
        // settings that produce the same bytes.
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        Bytes rgb(static_cast<size_t>(width) * height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);

        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadJpeg, file, image.get()), 0);
        // The loop below counts pixels straight through the image, which is valid only if rows
        // follow each other without padding.
        ASSERT_EQ(image->Pitch, width * 3);
        const uint8_t* bgr = static_cast<const uint8_t*>(image->GraphData);
        for (int i = 0; i < width * height; i++) {
            for (int c = 0; c < 3; c++) {
                // The channel order is mirrored: c = 0 is blue and is compared with byte 2 of the
                // RGB pixel, c = 2 is red and is compared with byte 0.
                ASSERT_EQ(bgr[i * 3 + c], rgb[i * 3 + 2 - c]) << width << " x " << height << ", pixel " << i;
            }
        }
    }
}

TEST(JpegReader, HeaderOnlyExifAndDeclinedStreams)
{
    JPEG_SPEC colour;
    colour.Width = 16;
    colour.Height = 8;
    colour.Samples = Uniform(128, {1, 2, 3});
    // Ten bytes: the six-byte Exif identifier and the start of a big-endian TIFF header. The
    // lengths of 10 expected below therefore count the identifier as part of the block.
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/'};
    colour.App1 = {exif};
    Bytes file = EncodeJpeg(colour);
    ImageHolder header;
    ASSERT_EQ(ReadWith(BaseImage_ReadJpeg, file, header.get(), 1), 0);
    EXPECT_EQ(header->Width, 16);
    EXPECT_EQ(header->Height, 8);
    EXPECT_EQ(header->GraphData, nullptr);
    EXPECT_EQ(header->ColorData.PixelByte, 0) << "the format stays cleared";

    MEMORY_STREAM* memory = File_OpenMemoryStream(file.data(), file.size());
    DATA_STREAM stream = {*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    // With a null buffer the call copies nothing and returns the length needed.
    EXPECT_EQ(BaseImage_ReadJpegEx(&stream, nullptr, 0, 1, nullptr, 0), 10);
    // The call before has moved the stream, so it is set back to the start before the next
    // attempt.
    stream.Ops.Seek(stream.Stream, 0, SEEK_SET);
    uint8_t buffer[16] = {};
    EXPECT_EQ(BaseImage_ReadJpegEx(&stream, nullptr, 0, 1, buffer, 9), -1) << "a buffer one byte short";
    stream.Ops.Seek(stream.Stream, 0, SEEK_SET);
    EXPECT_EQ(BaseImage_ReadJpegEx(&stream, nullptr, 0, 1, buffer, sizeof(buffer)), 10);
    EXPECT_EQ(0, memcmp(buffer, exif.data(), 10));
    stream.Ops.Close(stream.Stream);

    // Both markers are APP1 and differ in their first bytes. Here the Exif block is in the file,
    // but second.
    colour.App1 = {xmp, exif};
    Bytes xmpFirst = EncodeJpeg(colour);
    memory = File_OpenMemoryStream(xmpFirst.data(), xmpFirst.size());
    // Only the handle is replaced: the operations copied earlier belong to memory streams in
    // general and serve the new one too.
    stream.Stream = reinterpret_cast<uintptr_t>(memory);
    EXPECT_EQ(BaseImage_ReadJpegEx(&stream, nullptr, 0, 1, nullptr, 0), -1) << "only the first APP1 counts";
    stream.Ops.Close(stream.Stream);

    // A null path selects the bytes in memory; the calls with a path pass null and 0 for them.
    EXPECT_EQ(BaseImage_ReadJpegExifW(nullptr, file.data(), static_cast<int>(file.size()), nullptr, 0), 10);
    std::wstring path = TempPath(L"exif.jpg");
    WriteFileBytes(path, file);
    EXPECT_EQ(BaseImage_ReadJpegExifW(path.c_str(), nullptr, 0, buffer, sizeof(buffer)), 10);
    // Copying character by character is enough for a path in plain ASCII; it is no real conversion
    // to the application's code.
    std::string narrow(path.begin(), path.end());
    EXPECT_EQ(BaseImage_ReadJpegExif(narrow.c_str(), nullptr, 0), 10);
    // The text goes on after the real path, so the call can find the file only by keeping to the
    // given length and not reading to the terminator.
    EXPECT_EQ(BaseImage_ReadJpegExifLen((narrow + "xyz").c_str(), narrow.size(), buffer, sizeof(buffer)), 10);
    EXPECT_EQ(BaseImage_ReadJpegExifLen(nullptr, 0, buffer, sizeof(buffer)), -1);
    RemoveFile(path);
    EXPECT_EQ(BaseImage_ReadJpegExifW(path.c_str(), nullptr, 0, nullptr, 0), -1) << "no such file";
    EXPECT_EQ(BaseImage_ReadJpegExifW(nullptr, nullptr, 0, nullptr, 0), -1);

    Bytes notJpeg = file;
    // A JPEG file starts with FF D8, so changing its first byte takes away the signature and
    // leaves the rest intact.
    notJpeg[0] = 0xFE;
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_ReadJpeg, notJpeg, image.get()), -1);
}

TEST(JpegReader, TruncatedDataAndGarbageFail)
{
    JPEG_SPEC colour;
    colour.Width = colour.Height = 32;
    uint32_t seed = 5;
    // Noise at quality 100 compresses badly, so the picture data is long and the 40 bytes cut off
    // below, beyond the two of the end marker, come out of it.
    for (int i = 0; i < 32 * 32 * 3; i++) colour.Samples.push_back(static_cast<uint8_t>(NextRandom(&seed) >> 24));
    Bytes file = EncodeJpeg(colour);
    ImageHolder cut;
    // When data runs out, libjpeg itself gives a warning, not an error, and completes the
    // remaining rows. The reader must turn that into a failure and leave no pixels behind.
    EXPECT_EQ(ReadWith(BaseImage_ReadJpeg, Bytes(file.begin(), file.end() - 40), cut.get()), -1)
        << "rows made up after the data ends are no picture";
    EXPECT_EQ(cut->GraphData, nullptr);
    // One byte cuts the start marker in half, two leave nothing but that marker, and 20 end right
    // after the 18-byte JFIF segment that follows it.
    for (size_t length : {size_t(1), size_t(2), size_t(20)}) {
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadJpeg, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)),
                           image.get()),
                  -1)
            << length;
    }
    // A start marker and a frame header whose length is 2. That length counts just its own two
    // bytes, so the size and components a frame must state are absent.
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_ReadJpeg, garbage, image.get()), -1);
    // The Exif search gives a damaged file the answer of any file without the block.
    for (const Bytes& damaged : {garbage, Bytes(file.begin(), file.begin() + 20)}) {
        EXPECT_EQ(BaseImage_ReadJpegExifW(nullptr, damaged.data(), static_cast<int>(damaged.size()), nullptr, 0), -1);
    }
}

TEST(JpegWriter, WritesFilesThatReadBackWithinTheCodecsError)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(16, 16, argb.get()), 0);
    BaseImage_FillColor(argb.get(), 30, 160, 220, 7);
    std::wstring path = TempPath(L"write.jpg");
    for (int quality : {0, 90, 500}) {
        ASSERT_EQ(BaseImage_SaveJpegW(path.c_str(), argb.get(), quality, 0), 0) << quality;
        ImageHolder back;
        ASSERT_EQ(BaseImage_LoadFileW(path.c_str(), back.get(), 0), 0);
        EXPECT_EQ(back->ColorData.PixelByte, 3) << "alpha dropped";
        RGBA c = PixelOf(back.get(), 8, 8);
        // The limit is for the sum of the differences in all three channels. Quality 0 is held to
        // 1, where the quantisation is coarsest, so much more is allowed there.
        int tolerance = quality <= 1 ? 120 : 6;
        EXPECT_LE(std::abs(c.R - 30) + std::abs(c.G - 160) + std::abs(c.B - 220), tolerance) << quality;
    }
    ASSERT_EQ(BaseImage_SaveJpeg("no-such-folder-xyz\\x.jpg", argb.get(), 90, 0), -1);
    // Qualities outside 1-100 are held to the nearest end: the same bytes as that end's file.
    const int held[][2] = {{0, 1}, {-20, 1}, {101, 100}, {500, 100}};
    for (const auto& h : held) {
        ASSERT_EQ(BaseImage_SaveJpegW(path.c_str(), argb.get(), h[1], 0), 0);
        // The file of the nearest end is read into memory first, because the next save overwrites
        // the same path.
        Bytes end = ReadFileBytes(path);
        ASSERT_EQ(BaseImage_SaveJpegW(path.c_str(), argb.get(), h[0], 0), 0);
        EXPECT_EQ(ReadFileBytes(path), end) << "quality " << h[0] << " as " << h[1];
    }
    RemoveFile(path);
}

// A path in the application's code longer than 511 characters is converted whole: cut to the first 511 it
// would name another file.
TEST(JpegWriter, LongNarrowPathsAreConvertedWholeNotCut)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(8, 8, argb.get()), 0);
    BaseImage_FillColor(argb.get(), 200, 100, 50, 255);
    ImageHolder back;
    SaveAtLongNarrowPath([&](const char* path) { return BaseImage_SaveJpeg(path, argb.get(), 90, 0); }, "jpg",
                         back.get());
    // A fatal failure inside the helper returns from the helper alone, so the test has to ask for
    // it. Without pixels in the result there is nothing to compare either.
    if (HasFatalFailure() || back.get()->GraphData == nullptr) return;
    RGBA c = PixelOf(back.get(), 4, 4);
    EXPECT_TRUE(Near(c.R, 200) && Near(c.G, 100) && Near(c.B, 50)) << c.R << " " << c.G << " " << c.B;
}

} // namespace

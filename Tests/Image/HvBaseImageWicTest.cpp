// The platform image decoder on files the tests build byte by byte: a GIF
// (indexed, so converted to BGRA) that only the platform decoder reads, a
// 32-bit icon taken over as BGRA, a 24-bit BMP taken over with its unrounded
// pitch, and the refusals without a factory, without COM, for data no codec
// takes, for streams that are not memory streams and for frames over the pixel
// limit.
#include "HvImageTestSupport.h"
#include "HvSystem.h"

#include <gtest/gtest.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const RGBA GIF_PALETTE[4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 200, 40, 255}, {10, 20, 250, 255}};
constexpr int GIF_WIDTH = 5, GIF_HEIGHT = 3;

int GifIndex(int x, int y)
{
    return (x + y * 2) % 4;
}

// The pixel codes as 3-bit LZW codes with a clear code before every second
// pixel, so that the code width never grows.
Bytes GifCodes(const std::vector<int>& indices)
{
    std::vector<int> codes;
    for (size_t i = 0; i < indices.size(); i++) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
    return packed;
}

// A GIF89a of 4 palette colours; the given index is transparent when not negative.
Bytes MakeGif(int transparentIndex)
{
    ByteWriter w;
    w.Text("GIF89a").U16(GIF_WIDTH).U16(GIF_HEIGHT).U8(0x91).U8(0).U8(0);
    for (const RGBA& c : GIF_PALETTE) w.U8(c.R).U8(c.G).U8(c.B);
    if (transparentIndex >= 0) w.U8(0x21).U8(0xF9).U8(4).U8(1).U16(0).U8(transparentIndex).U8(0);
    w.U8(0x2C).U16(0).U16(0).U16(GIF_WIDTH).U16(GIF_HEIGHT).U8(0);
    std::vector<int> indices;
    for (int y = 0; y < GIF_HEIGHT; y++) {
        for (int x = 0; x < GIF_WIDTH; x++) indices.push_back(GifIndex(x, y));
    }
    Bytes codes = GifCodes(indices);
    w.U8(2).U8(static_cast<uint32_t>(codes.size())).Raw(codes).U8(0).U8(0x3B);
    return w.Data;
}

RGBA IconPixel(int x, int y)
{
    return RGBA{x * 40 + 10, y * 50 + 5, 200 - x * 10, 60 + x * 20 + y * 30};
}

// A one-image icon holding a 32-bit bottom-up DIB with alpha and an empty AND mask.
Bytes MakeIcon(int width, int height)
{
    int maskPitch = (width + 31) / 32 * 4;
    uint32_t imageBytes = static_cast<uint32_t>(40 + width * height * 4 + maskPitch * height);
    ByteWriter w;
    w.U16(0).U16(1).U16(1);
    w.U8(width).U8(height).U8(0).U8(0).U16(1).U16(32).U32(imageBytes).U32(22);
    w.U32(40).U32(width).U32(height * 2).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            RGBA c = IconPixel(x, y);
            w.U8(c.B).U8(c.G).U8(c.R).U8(c.A);
        }
    }
    for (int i = 0; i < maskPitch * height; i++) w.U8(0);
    return w.Data;
}

// Alpha 0: the pixel reader's value for formats without alpha bits.
RGBA BmpPixel(int x, int y)
{
    return RGBA{x * 50, 255 - y * 60, x * 20 + y * 10, 0};
}

// A 24-bit bottom-up BMP whose rows are padded to 4 bytes.
Bytes MakeBmp24(int width, int height)
{
    int pitch = (width * 3 + 3) / 4 * 4;
    ByteWriter w;
    w.Text("BM").U32(54 + pitch * height).U32(0).U32(54);
    w.U32(40).U32(width).U32(height).U16(1).U16(24).U32(0).U32(pitch * height).U32(0).U32(0).U32(0).U32(0);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            RGBA c = BmpPixel(x, y);
            w.U8(c.B).U8(c.G).U8(c.R);
        }
        for (int i = width * 3; i < pitch; i++) w.U8(0);
    }
    return w.Data;
}

void ExpectGifPixels(BASEIMAGE* image, int transparentIndex)
{
    for (int y = 0; y < GIF_HEIGHT; y++) {
        for (int x = 0; x < GIF_WIDTH; x++) {
            int index = GifIndex(x, y);
            RGBA want = GIF_PALETTE[index];
            if (index == transparentIndex) want.A = 0;
            RGBA got = PixelOf(image, x, y);
            if (index == transparentIndex) got.R = got.G = got.B = want.R = want.G = want.B = 0;
            EXPECT_EQ(got, want) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(PlatformDecoder, IndexedGifIsConvertedToBGRA)
{
    for (int transparentIndex : {-1, 3}) {
        SCOPED_TRACE(transparentIndex);
        ImageHolder image;
        ASSERT_EQ(DecodeBytes(MakeGif(transparentIndex), image.get()), 0) << "only the platform decoder reads GIF";
        EXPECT_EQ(image->Width, GIF_WIDTH);
        EXPECT_EQ(image->Height, GIF_HEIGHT);
        EXPECT_EQ(image->Pitch, GIF_WIDTH * 4);
        EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
        ExpectGifPixels(image.get(), transparentIndex);
    }
}

TEST(PlatformDecoder, HeaderOnlyFillsSizePitchAndFormat)
{
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_DecodeWic, MakeGif(-1), image.get(), 1), 0);
    EXPECT_EQ(image->Width, GIF_WIDTH);
    EXPECT_EQ(image->Height, GIF_HEIGHT);
    EXPECT_EQ(image->Pitch, GIF_WIDTH * 4);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    EXPECT_EQ(image->GraphData, nullptr);
}

TEST(PlatformDecoder, IconWithAlphaComesOutAsARGB8)
{
    ImageHolder image;
    ASSERT_EQ(DecodeBytes(MakeIcon(3, 2), image.get()), 0);
    ASSERT_EQ(image->Width, 3);
    ASSERT_EQ(image->Height, 2);
    EXPECT_EQ(image->Pitch, 12);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) EXPECT_EQ(PixelOf(image.get(), x, y), IconPixel(x, y)) << x << ", " << y;
    }
}

TEST(PlatformDecoder, TwentyFourBitSourceKeepsAnUnroundedPitch)
{
    Bytes bmp = MakeBmp24(5, 3);
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_DecodeWic, bmp, image.get()), 0);
    EXPECT_EQ(image->Pitch, 15);
    EXPECT_EQ(image->ColorData.PixelByte, 3);
    EXPECT_EQ(image->ColorData.RedMask, 0xFF0000u);
    EXPECT_EQ(image->ColorData.BlueMask, 0xFFu);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) EXPECT_EQ(PixelOf(image.get(), x, y), BmpPixel(x, y)) << x << ", " << y;
    }
    // Through the chain the library's own BMP reader comes first and rounds its pitch.
    ImageHolder chained;
    ASSERT_EQ(DecodeBytes(bmp, chained.get()), 0);
    EXPECT_EQ(chained->Pitch, 16);
}

size_t ReadThroughWrapper(void* buffer, size_t size, size_t count, uintptr_t stream)
{
    return MemoryStream_Read(buffer, size, count, stream);
}

TEST(PlatformDecoder, RefusesUnknownDataAndOtherStreams)
{
    ImageHolder image;
    Bytes noise(64);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>(i * 29 + 3);
    EXPECT_EQ(ReadWith(BaseImage_DecodeWic, noise, image.get()), -1);
    EXPECT_EQ(image->GraphData, nullptr);
    Bytes cut = MakeGif(-1);
    cut.resize(10);
    EXPECT_EQ(ReadWith(BaseImage_DecodeWic, cut, image.get()), -1);
    EXPECT_EQ(image->GraphData, nullptr);

    Bytes gif = MakeGif(-1);
    MEMORY_STREAM* memory = File_OpenMemoryStream(gif.data(), gif.size());
    ASSERT_NE(memory, nullptr);
    DATA_STREAM other = {*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    other.Ops.Read = ReadThroughWrapper;
    EXPECT_EQ(BaseImage_DecodeWic(&other, image.get(), 0), -1);
    EXPECT_EQ(image->GraphData, nullptr);
    other.Ops.Close(other.Stream);
}

// The pixel limit holds for the platform decoder too, for the header and for the pixels: the GIF of 15 pixels
// loads at a limit of 15 and is refused at 14 with nothing allocated.
TEST(PlatformDecoder, AFrameOverThePixelLimitIsRefusedBeforeItsPixels)
{
    const Bytes gif = MakeGif(-1);
    const int64_t pixels = GIF_WIDTH * GIF_HEIGHT;
    for (int headerOnly : {0, 1}) {
        for (int64_t limit : {pixels, pixels - 1}) {
            SCOPED_TRACE(testing::Message() << "header only " << headerOnly << ", limit " << limit);
            BaseImage_SetMaxPixelCount(limit);
            ImageHolder image;
            const bool allowed = limit == pixels;
            EXPECT_EQ(ReadWith(BaseImage_DecodeWic, gif, image.get(), headerOnly), allowed ? 0 : -1);
            EXPECT_EQ(image->GraphData != nullptr, allowed && headerOnly == 0);
        }
    }
    BaseImage_SetMaxPixelCount(0);
}

TEST(PlatformDecoder, WithoutFactoryOrComTheGifIsRefused)
{
    Bytes gif = MakeGif(-1);
    ASSERT_EQ(BaseImage_Terminate(), 0);
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_DecodeWic, gif, image.get()), -1) << "no factory after the module end";

    ASSERT_EQ(System_TerminateCom(), 0);
    ASSERT_EQ(BaseImage_Initialize(), 0);
    EXPECT_EQ(DecodeBytes(gif, image.get()), -1) << "the factory cannot be made without COM";
    EXPECT_EQ(image->GraphData, nullptr);
    ImageHolder bmp;
    EXPECT_EQ(DecodeBytes(MakeBmp24(2, 2), bmp.get()), 0) << "the library's readers still work";

    ASSERT_EQ(BaseImage_Terminate(), 0);
    ASSERT_EQ(System_InitializeCom(), 0);
    ASSERT_EQ(BaseImage_Initialize(), 0);
    ImageHolder again;
    EXPECT_EQ(DecodeBytes(gif, again.get()), 0);
}

} // namespace

// The TGA reader on files the tests build: orientations, colour maps, run
// lengths with and without the footer, refusals and damaged data.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct TGA_SPEC {
    int Type = 2, Width = 2, Height = 2, Depth = 24, Descriptor = 0x20;
    int MapFirst = 0, MapLength = 0, MapDepth = 0;
    int XOrigin = 0;
    // The pixel-depth field of a colour-mapped file: the width of its indices.
    int IndexDepth = 8;
    Bytes Id, Map, Data;
    bool Footer = false;
};

Bytes BuildTga(const TGA_SPEC& s)
{
    ByteWriter w;
    bool mapped = s.Type == 1 || s.Type == 9;
    w.U8(static_cast<uint32_t>(s.Id.size())).U8(mapped ? 1 : 0).U8(static_cast<uint32_t>(s.Type));
    w.U16(static_cast<uint32_t>(s.MapFirst)).U16(static_cast<uint32_t>(s.MapLength)).U8(static_cast<uint32_t>(s.MapDepth));
    w.U16(static_cast<uint32_t>(s.XOrigin)).U16(0).U16(static_cast<uint32_t>(s.Width)).U16(static_cast<uint32_t>(s.Height));
    w.U8(static_cast<uint32_t>(mapped ? s.IndexDepth : s.Depth)).U8(static_cast<uint32_t>(s.Descriptor));
    w.Raw(s.Id).Raw(s.Map).Raw(s.Data);
    if (s.Footer) w.U32(0).U32(0).Text("TRUEVISION-XFILE.").U8(0);
    return w.Data;
}

uint32_t Pixel(BASEIMAGE* image, int x, int y)
{
    uint32_t v = 0;
    memcpy(&v, static_cast<uint8_t*>(image->GraphData) + y * image->Pitch + x * image->ColorData.PixelByte,
           image->ColorData.PixelByte);
    return v;
}

TEST(TgaReader, OrientationsGiveTheSameTopDownImage)
{
    // Pixel values 1..6 of a 3 x 2 picture, 24 bits, stored in each of the four orders.
    const struct {
        int Descriptor;
        uint8_t Order[6];
    } cases[] = {{0x20, {1, 2, 3, 4, 5, 6}}, {0x00, {4, 5, 6, 1, 2, 3}}, {0x30, {3, 2, 1, 6, 5, 4}},
                 {0x10, {6, 5, 4, 3, 2, 1}}};
    for (const auto& c : cases) {
        TGA_SPEC s;
        s.Width = 3;
        s.Descriptor = c.Descriptor;
        for (uint8_t v : c.Order) s.Data.insert(s.Data.end(), {v, 0, 0});
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), 0) << c.Descriptor;
        EXPECT_EQ(image->Pitch, 9);
        for (int i = 0; i < 6; i++) EXPECT_EQ(Pixel(image.get(), i % 3, i / 3), static_cast<uint32_t>(i + 1)) << c.Descriptor;
        // The origin places the picture on a screen and leaves its pixels as they are.
        s.XOrigin = 7;
        ImageHolder placed;
        ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), placed.get()), 0) << c.Descriptor << ", an x origin";
        EXPECT_EQ(0, memcmp(placed->GraphData, image->GraphData, 18));
    }
}

TEST(TgaReader, DepthsGiveTheirFormats)
{
    const struct {
        int Depth;
        uint32_t Value;
        RGBA Colour;
    } cases[] = {{16, 0xFC00, {255, 0, 0, 0}}, {24, 0x102030, {0x10, 0x20, 0x30, 0}},
                 {32, 0x80102030, {0x10, 0x20, 0x30, 0x80}}};
    for (const auto& c : cases) {
        TGA_SPEC s;
        s.Width = s.Height = 1;
        s.Depth = c.Depth;
        for (int i = 0; i < c.Depth / 8; i++) s.Data.push_back(static_cast<uint8_t>(c.Value >> (8 * i)));
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), 0);
        EXPECT_EQ(PixelOf(image.get(), 0, 0), c.Colour) << c.Depth << " (16-bit: the top bit ignored)";
    }
}

TEST(TgaReader, ColourMapsStartAtTheirFirstEntry)
{
    TGA_SPEC s;
    s.Type = 1;
    s.Width = 3;
    s.Height = 1;
    s.MapFirst = 16;
    s.MapLength = 2;
    s.MapDepth = 24;
    s.Map = {1, 2, 3, 4, 5, 6};
    s.Data = {16, 17, 5};
    s.Id = {'i', 'd'};
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), 0);
    EXPECT_EQ(Pixel(image.get(), 0, 0), 0x030201u);
    EXPECT_EQ(Pixel(image.get(), 1, 0), 0x060504u);
    EXPECT_EQ(Pixel(image.get(), 2, 0), 0u) << "entries below the first stay zero";

    s.MapFirst = 255;
    s.MapLength = 3;
    s.Map = Bytes(9, 0xAA);
    s.Data = {255, 0, 0};
    ImageHolder beyond;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), beyond.get()), 0) << "entries past 255 are dropped";
    EXPECT_EQ(Pixel(beyond.get(), 0, 0), 0xAAAAAAu);
    EXPECT_EQ(Pixel(beyond.get(), 1, 0), 0u) << "the index data follows the whole stored map";
}

TEST(TgaReader, RunLengthPacketsWithAndWithoutTheFooter)
{
    TGA_SPEC s;
    s.Type = 10;
    s.Width = 3;
    s.Height = 2;
    s.Depth = 24;
    // 0x83: one value four times (crossing the row), then 2 literal values.
    s.Data = {0x83, 9, 8, 7, 0x01, 1, 1, 1, 2, 2, 2};
    s.Footer = true;
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), 0);
    const uint32_t expected[6] = {0x070809, 0x070809, 0x070809, 0x070809, 0x010101, 0x020202};
    for (int i = 0; i < 6; i++) EXPECT_EQ(Pixel(image.get(), i % 3, i / 3), expected[i]) << i;

    // Without the footer every byte to the end is data; a packet past the image is cut.
    s.Footer = false;
    s.Data = {0x85, 1, 2, 3, 0xFF, 4, 4, 4};
    ImageHolder cut;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), cut.get()), 0);
    EXPECT_EQ(Pixel(cut.get(), 2, 1), 0x030201u);

    // Data that ends before the last pixel is a broken file, not a picture.
    s.Data = {0x81, 5, 5, 5};
    ImageHolder shortData;
    EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), shortData.get()), -1);
    EXPECT_EQ(shortData->GraphData, nullptr);

    TGA_SPEC mapped;
    mapped.Type = 9;
    mapped.Width = 2;
    mapped.Height = 1;
    mapped.MapLength = 2;
    mapped.MapDepth = 16;
    mapped.Map = {0x1F, 0, 0, 0x7C};
    mapped.Data = {0x81, 1};
    ImageHolder indexed;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(mapped), indexed.get()), 0);
    EXPECT_EQ(Pixel(indexed.get(), 1, 0), 0x7C00u);
}

// Uncompressed data that ends early keeps what it holds: the rest of the picture is 0 (for a colour-mapped
// file, index 0), and only a file without any pixel data is refused.
TEST(TgaReader, UncompressedDataCutShortKeepsWhatItHolds)
{
    const struct {
        const char* Name;
        int Type, MapLength, MapDepth;
        Bytes Map, Data;
        uint32_t Expected[4];
    } cases[] = {
        {"true colour", 2, 0, 0, {}, {1, 2, 3, 4, 5, 6, 7}, {0x030201, 0x060504, 0x000007, 0}},
        {"colour-mapped", 1, 2, 24, {9, 9, 9, 8, 8, 8}, {1, 1, 1}, {0x080808, 0x080808, 0x080808, 0x090909}},
    };
    for (const auto& c : cases) {
        TGA_SPEC s;
        s.Type = c.Type;
        s.MapLength = c.MapLength;
        s.MapDepth = c.MapDepth;
        s.Map = c.Map;
        s.Data = c.Data;
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), 0) << c.Name;
        for (int i = 0; i < 4; i++) EXPECT_EQ(Pixel(image.get(), i % 2, i / 2), c.Expected[i]) << c.Name << " " << i;
        s.Data.clear();
        ImageHolder none;
        EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), none.get()), -1) << c.Name;
    }
}

TEST(TgaReader, RefusesOtherKindsAndDamagedFiles)
{
    const struct {
        const char* Name;
        int Type, Width, Depth, XOrigin;
    } refused[] = {{"grey", 3, 2, 8, 0},          {"grey RLE", 11, 2, 16, 0},
                   {"15-bit true colour", 2, 2, 15, 0},
                   {"40000 wide", 2, 40000, 24, 0}, {"8-bit true colour", 2, 2, 8, 0}};
    for (const auto& r : refused) {
        TGA_SPEC s;
        s.Type = r.Type;
        s.Width = r.Width;
        s.Depth = r.Depth;
        s.XOrigin = r.XOrigin;
        s.Data = Bytes(12, 1);
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(s), image.get()), -1) << r.Name;
    }
    // Indices are read a byte each: a file of 16-bit ones is left to the next reader rather than shown as a
    // picture of its index bytes. The same file with byte indices is read.
    TGA_SPEC wide;
    wide.Type = 1;
    wide.MapLength = 2;
    wide.MapDepth = 24;
    wide.Map = Bytes(6, 9);
    wide.Data = Bytes(8, 1);
    for (int indexDepth : {16, 8}) {
        wide.IndexDepth = indexDepth;
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(wide), image.get()), indexDepth == 8 ? 0 : -1) << indexDepth;
    }
    // Without a stored colour map the indices have no colours: the file is refused, not shown black.
    wide.MapLength = 0;
    wide.Map.clear();
    ImageHolder noMap;
    EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(wide), noMap.get()), -1) << "no colour map";
    TGA_SPEC s;
    s.Data = Bytes(12, 1);
    Bytes file = BuildTga(s);
    for (size_t length = 0; length < 19; length++) {
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadTga, Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)),
                           image.get()),
                  -1)
            << "cut at " << length;
    }
    TGA_SPEC empty;
    empty.Width = 0;
    ImageHolder image;
    EXPECT_EQ(ReadWith(BaseImage_ReadTga, BuildTga(empty), image.get()), -1) << "no pixels to decode";
    ImageHolder header;
    ASSERT_EQ(ReadWith(BaseImage_ReadTga, file, header.get(), 1), 0);
    EXPECT_EQ(header->GraphData, nullptr);
    EXPECT_EQ(header->Pitch, 6);
}

} // namespace

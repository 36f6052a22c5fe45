// Rectangle copies and helpers: clipping, keyed and blended copies, clearing,
// alpha use, format comparison, block-compressed expansion and premultiplied alpha.
#include "HvImageTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Rows are stepped by Pitch in bytes and x by whole 32-bit pixels, so row padding is honoured.
// Neither coordinate is checked. The image must hold 4-byte pixels, and a y past Height is used on
// purpose to reach the later faces of an expanded cube.
uint32_t& Pixel32(BASEIMAGE* image, int x, int y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image->GraphData) + y * image->Pitch)[x];
}

// Pixel (x, y) gets base + y * 16 + x, which is different for every pixel while the width is at
// most 16. Pixel (3, 3) over base 0x80000000 becomes 0x80000033, so a misplaced copy shows in the
// value itself.
void Fill32(BASEIMAGE* image, uint32_t base)
{
    for (int y = 0; y < image->Height; y++) {
        for (int x = 0; x < image->Width; x++) Pixel32(image, x, y) = base + static_cast<uint32_t>(y * 16 + x);
    }
}

TEST(RectangleCopy, ClipsToBothImagesAndShiftsThePosition)
{
    ImageHolder source, dest;
    ASSERT_EQ(BaseImage_CreateXRGB8(4, 4, source.get()), 0);
    ASSERT_EQ(BaseImage_CreateXRGB8(5, 5, dest.get()), 0);
    Fill32(source.get(), 0xFF000000);
    // The destination starts at 0, a value no source pixel has because Fill32 gave them all the
    // top byte 0xFF. A pixel outside the clipped area must therefore still read 0 afterwards.
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 5; x++) Pixel32(dest.get(), x, y) = 0;
    }
    // Source rectangle from (-1, -2), 4 x 5, placed at (2, 2): source (0, 0) lands at (3, 4).
    ASSERT_EQ(BaseImage_CopyRectTo(-1, -2, 4, 5, 2, 2, source.get(), dest.get()), 0);
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 5; x++) {
            // Cutting one column and two rows off the source rectangle moves the target from (2,
            // 2) to (3, 4) and leaves 3 x 3 pixels. The 5 x 5 destination then cuts that to x 3
            // and 4 on row 4, so just two pixels are written.
            bool inside = x >= 3 && y >= 4;
            uint32_t expected = inside ? 0xFF000000u + static_cast<uint32_t>((y - 4) * 16 + (x - 3)) : 0;
            EXPECT_EQ(Pixel32(dest.get(), x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(BaseImage_CopyRectTo(10, 0, 2, 2, 0, 0, source.get(), dest.get()), 0) << "nothing left is success";
}

TEST(RectangleCopy, CopyToConvertsAndPaletteIndicesCopyUnchanged)
{
    ImageHolder source, dest;
    ASSERT_EQ(BaseImage_CreateR5G6B5(2, 1, source.get()), 0);
    ASSERT_EQ(BaseImage_CreateARGB8(3, 1, dest.get()), 0);
    // 0xFFFF is white. 0x8000 has 16 in the five red bits, which widens to 16 * 255 / 31 = 131, or
    // 0x83. The source has no alpha, so both pixels must arrive with alpha 0xFF.
    static_cast<uint16_t*>(source->GraphData)[0] = 0xFFFF;
    static_cast<uint16_t*>(source->GraphData)[1] = 0x8000;
    // The copy is placed at x = 1, so this marker in pixel 0 has to survive.
    Pixel32(dest.get(), 0, 0) = 7;
    ASSERT_EQ(BaseImage_CopyTo(1, 0, source.get(), dest.get()), 0);
    EXPECT_EQ(Pixel32(dest.get(), 0, 0), 7u);
    EXPECT_EQ(Pixel32(dest.get(), 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(dest.get(), 2, 0), 0xFF830000u);

    ImageHolder a, b;
    ASSERT_EQ(BaseImage_CreatePal8(4, 1, a.get(), 0), 0);
    ASSERT_EQ(BaseImage_CreatePal8(4, 1, b.get(), 0), 0);
    // Both images are created with the same palette argument. A copy that matched colours could
    // turn 130 into 2, which looks the same but changes the bytes, so the comparison is made on
    // the raw indices.
    const uint8_t indices[4] = {200, 3, 130, 9};
    memcpy(a->GraphData, indices, 4);
    ASSERT_EQ(BaseImage_CopyTo(0, 0, a.get(), b.get()), 0);
    EXPECT_EQ(0, memcmp(b->GraphData, indices, 4)) << "130 and 2 share a colour: indices are not searched";
}

TEST(RectangleCopy, KeyedCopyLeavesKeyPixels)
{
    ImageHolder source, dest;
    ASSERT_EQ(BaseImage_CreateARGB8(2, 1, source.get()), 0);
    ASSERT_EQ(BaseImage_CreateARGB8(2, 1, dest.get()), 0);
    Pixel32(source.get(), 0, 0) = 0xFFFF00FF;
    Pixel32(source.get(), 1, 0) = 0xFF123456;
    Pixel32(dest.get(), 0, 0) = Pixel32(dest.get(), 1, 0) = 0x11111111;
    // The last four arguments are the key as red, green, blue and alpha. Blue 300 is clamped to
    // 255, which makes the key 0xFFFF00FF and matches the first source pixel. Without the clamp
    // nothing would match and the marker 0x11111111 would be overwritten.
    ASSERT_EQ(BaseImage_CopyRectKeyedTo(0, 0, 2, 1, 0, 0, source.get(), dest.get(), 255, 0, 300, 255), 0);
    EXPECT_EQ(Pixel32(dest.get(), 0, 0), 0x11111111u) << "the key, blue clamped to 255";
    EXPECT_EQ(Pixel32(dest.get(), 1, 0), 0xFF123456u);
}

TEST(RectangleCopy, BlendFollowsTheOpacityRules)
{
    // Opacity is clamped to 255 and combined with the source alpha when the format has one. Black
    // at opacity 128 over white leaves 0x80 in each colour, and over 0x80 leaves 0x40. Over a
    // fully transparent destination the source colour is kept whole and not darkened by the black
    // beneath it.
    const struct {
        const char* Name;
        bool SourceAlpha;
        uint32_t Source, Dest;
        int Opacity;
        uint32_t Expected;
    } cases[] = {
        {"half alpha onto transparent: the source exactly", true, 0x80FF2010, 0x00000000, 255, 0x80FF2010},
        {"opaque copies", true, 0xFF402010, 0x80FFFFFF, 255, 0xFF402010},
        {"transparent leaves", true, 0x00402010, 0x80FFFFFF, 255, 0x80FFFFFF},
        {"opacity scales alpha", true, 0xFF000000, 0xFFFFFFFF, 128, 0xFF808080},
        {"no alpha opaque", false, 0x00402010, 0x12FFFFFF, 255, 0xFF402010},
        {"no alpha half", false, 0x00000000, 0xFF808080, 128, 0xFF404040},
        {"opacity clamped", false, 0x00402010, 0x12FFFFFF, 1000, 0xFF402010},
        {"opacity zero", false, 0x00402010, 0x12FFFFFF, 0, 0x12FFFFFF},
    };
    for (const auto& c : cases) {
        ImageHolder source, dest;
        // The X8R8G8B8 source is what makes the stored top byte meaningless. 0x00402010 would be
        // invisible as ARGB, but without an alpha channel it counts as opaque and lands as
        // 0xFF402010.
        if (c.SourceAlpha) {
            ASSERT_EQ(BaseImage_CreateARGB8(1, 1, source.get()), 0);
        } else {
            ASSERT_EQ(BaseImage_CreateXRGB8(1, 1, source.get()), 0);
        }
        ASSERT_EQ(BaseImage_CreateARGB8(1, 1, dest.get()), 0);
        Pixel32(source.get(), 0, 0) = c.Source;
        Pixel32(dest.get(), 0, 0) = c.Dest;
        ASSERT_EQ(BaseImage_BlendRectTo(0, 0, 1, 1, 0, 0, source.get(), dest.get(), c.Opacity), 0) << c.Name;
        EXPECT_EQ(Pixel32(dest.get(), 0, 0), c.Expected) << c.Name;
    }
    ImageHolder rgb, xrgb;
    ASSERT_EQ(BaseImage_CreateRGB8(1, 1, rgb.get()), 0);
    ASSERT_EQ(BaseImage_CreateXRGB8(1, 1, xrgb.get()), 0);
    BaseImage_FillColor(rgb.get(), 10, 20, 30, 0);
    // This value must still be there after the refused call, which shows that the destination
    // format is rejected before anything is written.
    Pixel32(xrgb.get(), 0, 0) = 0x01020304;
    EXPECT_EQ(BaseImage_BlendRectTo(0, 0, 1, 1, 0, 0, rgb.get(), xrgb.get(), 255), -1) << "destination not A8R8G8B8";
    EXPECT_EQ(Pixel32(xrgb.get(), 0, 0), 0x01020304u);
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(1, 1, argb.get()), 0);
    ASSERT_EQ(BaseImage_BlendRectTo(0, 0, 1, 1, 0, 0, rgb.get(), argb.get(), 255), 0);
    EXPECT_EQ(Pixel32(argb.get(), 0, 0), 0xFF0A141Eu) << "a 3-byte source goes through a temporary";
}

TEST(RectangleCopy, ZeroRectClipsAndRefuses)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateRGB8(3, 3, image.get()), 0);
    // Three 3-byte pixels fill 9 bytes of a row, so the byte at offset 9 lies beyond the pixels.
    // Filling whole rows, padding included, lets the later checks see a clear that runs too far.
    memset(image->GraphData, 0x77, static_cast<size_t>(image->Pitch) * 3);
    // The rectangle spans x -5 to 4 and is clipped to 0 to 2, which is the whole of row 1. Rows 0
    // and 2 keep 0x77.
    ASSERT_EQ(BaseImage_ZeroRect(image.get(), -5, 1, 10, 1), 0);
    const uint8_t* p = static_cast<const uint8_t*>(image->GraphData);
    for (int i = 0; i < 9; i++) EXPECT_EQ(p[image->Pitch + i], 0);
    EXPECT_EQ(p[image->Pitch + 9], 0x77) << "row padding untouched";
    EXPECT_EQ(p[0], 0x77);
    EXPECT_EQ(p[2 * image->Pitch], 0x77);
    // The edges are not treated alike. A rectangle that starts at the width is refused, as is an
    // empty one, while one that ends left of the image succeeds and clears nothing. The rectangle
    // copy differs here: it returns 0 for a start past the right edge.
    EXPECT_EQ(BaseImage_ZeroRect(image.get(), 3, 0, 1, 1), -1);
    EXPECT_EQ(BaseImage_ZeroRect(image.get(), 0, 0, 0, 1), -1);
    EXPECT_EQ(BaseImage_ZeroRect(image.get(), -9, 0, 2, 1), 0);
}

TEST(ImageHelpers, AlphaUseAndFormatComparison)
{
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(2, 1, argb.get()), 0);
    // The result grows with what the alpha values need: 0 for a format without alpha, 1 when all
    // pixels are opaque, 2 when alpha is either 0 or 255, and 3 once a value between them occurs,
    // such as 0x80 below.
    Pixel32(argb.get(), 0, 0) = Pixel32(argb.get(), 1, 0) = 0xFF000000;
    EXPECT_EQ(BaseImage_CheckAlphaUse(argb.get()), 1);
    Pixel32(argb.get(), 1, 0) = 0x00FFFFFF;
    EXPECT_EQ(BaseImage_CheckAlphaUse(argb.get()), 2);
    Pixel32(argb.get(), 0, 0) = 0x80000000;
    EXPECT_EQ(BaseImage_CheckAlphaUse(argb.get()), 3);
    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(2, 1, palette.get(), 1), 0);
    memset(palette->GraphData, 5, 2);
    // Both pixels use entry 5, so the alpha 0x10 put into entry 6 must not affect the answer. The
    // check has to go through the indices and not over the whole palette.
    palette->ColorData.Palette[6] = 0x10000000;
    EXPECT_EQ(BaseImage_CheckAlphaUse(palette.get()), 1) << "unused entries do not count";
    ImageHolder rgb;
    ASSERT_EQ(BaseImage_CreateRGB8(1, 1, rgb.get()), 0);
    EXPECT_EQ(BaseImage_CheckAlphaUse(rgb.get()), 0);

    COLOR_FORMAT_DESC a = {}, b = {};
    BaseImage_DescribeXRGB8(&a);
    BaseImage_DescribeXRGB8(&b);
    // The unused-bits mask and the palette of a format that has no palette do not take part in the
    // comparison. The two descriptions still count as equal, which is 1.
    b.NoneMask = 0;
    b.Palette[0] = 1;
    EXPECT_EQ(BaseImage_CompareFormats(&a, &b), 1);
    BaseImage_DescribeARGB8(&b);
    EXPECT_EQ(BaseImage_CompareFormats(&a, &b), 0);
    BaseImage_DescribeRGBAF32(&a);
    BaseImage_DescribeRGBAF32(&b);
    EXPECT_EQ(BaseImage_CompareFormats(&a, &b), 1);
    // The two float descriptions matched a moment ago, so the block kind alone is enough to make
    // formats differ.
    b.FormatKind = 1;
    EXPECT_EQ(BaseImage_CompareFormats(&a, &b), 0);
}

// A compressed image of the given kind over a copy of the blocks.
void MakeCompressed(BASEIMAGE* image, int kind, int width, int height, const Bytes& blocks)
{
    // Clearing the record drops any pointer it held without freeing it, so pass an empty image.
    // Pitch and GraphDataCount end up 0, and a cube must set its face count after this call. Kinds
    // 1 to 5 are the DXT kinds and 6 is BC7.
    memset(image, 0, sizeof(*image));
    BaseImage_DescribeARGB8(&image->ColorData);
    image->ColorData.FormatKind = static_cast<uint8_t>(kind);
    image->Width = width;
    image->Height = height;
    image->GraphData = Memory_Alloc(blocks.size(), HV_HERE);
    memcpy(image->GraphData, blocks.data(), blocks.size());
}

TEST(BlockExpansion, ColourBlocksAlphaBlocksAndPremultipliedKinds)
{
    // c0 = c1 = red 16 (three-colour mode), indices 0, 1, 2, 3 in the first row.
    ByteWriter dxt1;
    // Indices take two bits per pixel from the lowest bit up, so 0xE4, binary 11 10 01 00, gives
    // pixels 0 to 3 the indices 0 to 3.
    dxt1.U16(16u << 11).U16(16u << 11).U32(0xE4);
    ImageHolder one;
    MakeCompressed(one.get(), 1, 4, 4, dxt1.Data);
    ASSERT_EQ(BaseImage_ExpandBlockCompressed(one.get(), 1), 0);
    EXPECT_EQ(one->ColorData.FormatKind, 0);
    EXPECT_EQ(one->Pitch, 16);
    EXPECT_EQ(Pixel32(one.get(), 0, 0), 0xFF830000u) << "16 widens to 131";
    EXPECT_EQ(Pixel32(one.get(), 3, 0), 0x00830000u) << "index 3 is the average with alpha 0";

    // DXT5: a0 = 0, a1 = 255 (six-alpha palette), pixel 0 index 6 (0), pixel 1 index 7 (255), pixel 2 index 2 (51).
    ByteWriter dxt5;
    // Alpha indices are three bits each, packed from the lowest bit. Pixel 2 straddles the first
    // two bytes: its low two bits go to the top of byte 0 and its high bit to byte 1. With a0 not
    // above a1, index 2 is (4 * 0 + 255) / 5 = 51.
    dxt5.U8(0).U8(255).U8(6 | 7 << 3 | (2 & 3) << 6).U8(2 >> 2).U8(0).U8(0).U8(0).U8(0);
    dxt5.U16(32u << 5).U16(0).U32(0);
    ImageHolder five;
    MakeCompressed(five.get(), 5, 4, 4, dxt5.Data);
    ASSERT_EQ(BaseImage_ExpandBlockCompressed(five.get(), 1), 0);
    EXPECT_EQ(Pixel32(five.get(), 0, 0), 0x00008100u) << "green 32 widens to 129";
    EXPECT_EQ(Pixel32(five.get(), 1, 0) >> 24, 255u);
    EXPECT_EQ(Pixel32(five.get(), 2, 0) >> 24, 51u);

    // DXT2 blue 131 over alpha 136 divides to 245; DXT4 blue 205 over alpha 100 clamps to 255.
    const struct {
        int Kind;
        int Alpha;
        uint32_t Colour, Expected;
    } premultiplied[] = {{2, 8, 16, 245}, {4, 100, 25, 0xFF}};
    for (const auto& c : premultiplied) {
        ByteWriter block;
        if (c.Kind == 2) {
            // Each DXT2 alpha is one nibble, and 8 widens to 8 * 17 = 136. Blue 16 widens to 131,
            // and 131 * 255 / 136 gives 245.
            block.U32(0x88888888).U32(0x88888888);
        } else {
            // Equal end points with all indices 0 make every alpha 100. Blue 25 widens to 205, and
            // 205 * 255 / 100 is 522, which needs the clamp.
            block.U8(static_cast<uint32_t>(c.Alpha)).U8(static_cast<uint32_t>(c.Alpha)).U32(0).U16(0);
        }
        block.U16(c.Colour).U16(c.Colour).U32(0);
        ImageHolder image;
        MakeCompressed(image.get(), c.Kind, 4, 4, block.Data);
        ASSERT_EQ(BaseImage_ExpandBlockCompressed(image.get(), 1), 0);
        EXPECT_EQ(Pixel32(image.get(), 0, 0) & 0xFF, c.Expected) << "kind " << c.Kind;
    }
}

// Colour 0 at or below colour 1 puts a DXT1 block in three-colour mode: index 2 is the average,
// index 3 the same average with alpha 0. DXT3 and DXT5 colour blocks always have four colours.
// Blue 20 widens to 164, red 10 to 82; the thirds round down.
TEST(BlockExpansion, OnlyDxt1BlocksHaveTheThreeColourMode)
{
    const uint32_t BLUE20 = 20, RED10 = 10u << 11;
    const struct {
        const char* Name;
        int Kind;
        uint32_t C0, C1;
        // Averaging blue 164 and red 82 gives 0x52 and 0x29. In four-colour mode index 2 takes two
        // thirds of colour 0: from blue to red that is 328 / 3 = 0x6D blue and 82 / 3 = 0x1B red.
        // The equal pair checks that index 3 stays opaque in DXT5.
        uint32_t Want[4]; // pixels of indices 0 to 3, 0xAARRGGBB
    } cases[] = {
        {"DXT1 below", 1, BLUE20, RED10, {0xFF0000A4, 0xFF520000, 0xFF290052, 0x00290052}},
        {"DXT1 above", 1, RED10, BLUE20, {0xFF520000, 0xFF0000A4, 0xFF360036, 0xFF1B006D}},
        {"DXT3 below", 3, BLUE20, RED10, {0xFF0000A4, 0xFF520000, 0xFF1B006D, 0xFF360036}},
        {"DXT5 below", 5, BLUE20, RED10, {0xFF0000A4, 0xFF520000, 0xFF1B006D, 0xFF360036}},
        {"DXT5 equal", 5, BLUE20, BLUE20, {0xFF0000A4, 0xFF0000A4, 0xFF0000A4, 0xFF0000A4}},
    };
    for (const auto& c : cases) {
        ByteWriter block;
        // DXT3 and DXT5 put 8 alpha bytes before the colour block, here fully opaque, so a wanted
        // alpha of 0 can come from nothing but the DXT1 three-colour mode.
        if (c.Kind == 3) block.U32(0xFFFFFFFF).U32(0xFFFFFFFF);
        if (c.Kind == 5) block.U8(255).U8(255).U32(0).U16(0);
        block.U16(c.C0).U16(c.C1).U32(0xE4);
        ImageHolder image;
        MakeCompressed(image.get(), c.Kind, 4, 4, block.Data);
        ASSERT_EQ(BaseImage_ExpandBlockCompressed(image.get(), 1), 0) << c.Name;
        for (int i = 0; i < 4; i++) EXPECT_EQ(Pixel32(image.get(), i, 0), c.Want[i]) << c.Name << " index " << i;
    }
}

TEST(BlockExpansion, WholeBlocksFacesAndRefusedKinds)
{
    // A 5 x 5 image takes 2 x 2 blocks of 8 bytes. Expansion keeps the whole blocks, so a row is 8
    // pixels or 32 bytes, while Width stays 5.
    Bytes blocks(4 * 8, 0);
    ImageHolder image;
    MakeCompressed(image.get(), 1, 5, 5, blocks);
    ASSERT_EQ(BaseImage_ExpandBlockCompressed(image.get(), 1), 0);
    EXPECT_EQ(image->Pitch, 32);
    EXPECT_EQ(image->Width, 5);

    ByteWriter faces;
    // Every face is one solid block whose red is the face number. After expansion the faces lie
    // one below another, so face f starts at row f * 4, and face 5 reads 5 * 255 / 31 = 41.
    for (uint32_t f = 0; f < 6; f++) faces.U16(f << 11).U16(f << 11).U32(0);
    ImageHolder cube;
    MakeCompressed(cube.get(), 1, 4, 4, faces.Data);
    cube->GraphDataCount = 6;
    ASSERT_EQ(BaseImage_ExpandBlockCompressed(cube.get(), 1), 0);
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ((Pixel32(cube.get(), 0, f * 4) >> 16) & 0xFF, static_cast<uint32_t>(f * 255 / 31)) << "face " << f;
    }

    // A kind of 0 means there is nothing to expand: the call succeeds even without pixel data and
    // allocates none.
    BASEIMAGE plain = {};
    BaseImage_DescribeARGB8(&plain.ColorData);
    EXPECT_EQ(BaseImage_ExpandBlockCompressed(&plain, 1), 0);
    EXPECT_EQ(plain.GraphData, nullptr);
    BASEIMAGE bc7 = plain;
    bc7.ColorData.FormatKind = 6;
    EXPECT_EQ(BaseImage_ExpandBlockCompressed(&bc7, 1), -1);

    ImageHolder source, dest;
    MakeCompressed(source.get(), 1, 4, 4, Bytes(8, 0));
    ASSERT_EQ(BaseImage_CreateXRGB8(4, 4, dest.get()), 0);
    ASSERT_EQ(BaseImage_CopyTo(0, 0, source.get(), dest.get()), 0);
    // The source record itself is changed by the copy, so callers must not expect it to be
    // compressed afterwards.
    EXPECT_EQ(source->ColorData.FormatKind, 0) << "a copy expands its compressed source";
}

// The copies expand block-compressed images only as far as the plain kinds go: a BC7 image, on either
// side, fails each copy and nothing is written.
TEST(RectangleCopy, AnImageThatCannotBeExpandedFailsEveryCopy)
{
    const struct {
        const char* Name;
        int (*Copy)(BASEIMAGE* source, BASEIMAGE* destination);
    } copies[] = {
        {"copy", [](BASEIMAGE* s, BASEIMAGE* d) { return BaseImage_CopyRectTo(0, 0, 4, 4, 0, 0, s, d); }},
        {"blend", [](BASEIMAGE* s, BASEIMAGE* d) { return BaseImage_BlendRectTo(0, 0, 4, 4, 0, 0, s, d, 255); }},
        {"keyed", [](BASEIMAGE* s, BASEIMAGE* d) {
             return BaseImage_CopyRectKeyedTo(0, 0, 4, 4, 0, 0, s, d, 1, 2, 3, 4);
         }},
    };
    for (const auto& c : copies) {
        for (bool compressedSource : {true, false}) {
            ImageHolder compressed, plain;
            MakeCompressed(compressed.get(), 6, 4, 4, Bytes(16, 0x5A));
            ASSERT_EQ(BaseImage_CreateARGB8(4, 4, plain.get()), 0);
            // Alpha 0x80 makes a wrongly performed blend visible, and the last pixel, 0x80000033,
            // differs from the 0x5A fill of the compressed side. Checking the last pixel and the
            // last block byte on both sides covers a failure in either direction.
            Fill32(plain.get(), 0x80000000);
            BASEIMAGE* source = compressedSource ? compressed.get() : plain.get();
            BASEIMAGE* destination = compressedSource ? plain.get() : compressed.get();
            EXPECT_EQ(c.Copy(source, destination), -1) << c.Name << (compressedSource ? ", source" : ", destination");
            EXPECT_EQ(Pixel32(plain.get(), 3, 3), 0x80000033u) << c.Name;
            EXPECT_EQ(compressed->ColorData.FormatKind, 6) << c.Name;
            EXPECT_EQ(static_cast<uint8_t*>(compressed->GraphData)[15], 0x5A) << c.Name;
        }
    }
}

TEST(PremultipliedAlpha, MultipliesAndDividesThroughTheTables)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateARGB8(2, 1, image.get()), 0);
    // Green becomes 128 * 128 / 255 = 64 and blue 255 * 128 / 255 = 128. A pixel with alpha 0
    // loses its colour and becomes 0.
    Pixel32(image.get(), 0, 0) = 0x800080FF;
    Pixel32(image.get(), 1, 0) = 0x00FFFFFF;
    ASSERT_EQ(BaseImage_PremultiplyAlpha(image.get()), 0);
    EXPECT_EQ(Pixel32(image.get(), 0, 0), 0x80004080u);
    EXPECT_EQ(Pixel32(image.get(), 1, 0), 0u);
    // The way back rounds down: 64 * 255 / 128 is 127, so green 0x80 returns as 0x7F. A round trip
    // is therefore not exact.
    Pixel32(image.get(), 0, 0) = 0x80004080;
    Pixel32(image.get(), 1, 0) = 0x00102030;
    ASSERT_EQ(BaseImage_UnpremultiplyAlpha(image.get()), 0);
    EXPECT_EQ(Pixel32(image.get(), 0, 0), 0x80007FFFu);
    EXPECT_EQ(Pixel32(image.get(), 1, 0), 0u);

    ImageHolder rgb;
    ASSERT_EQ(BaseImage_CreateRGB8(1, 1, rgb.get()), 0);
    ASSERT_EQ(BaseImage_PremultiplyAlpha(rgb.get()), 0);
    EXPECT_EQ(rgb->ColorData.PixelByte, 3) << "no alpha: unchanged";
    ImageHolder a4;
    ASSERT_EQ(BaseImage_CreateA4R4G4B4(1, 1, a4.get()), 0);
    *static_cast<uint16_t*>(a4->GraphData) = 0x8F00;
    // The pixel 0x8F00 has alpha 8 and red 15, which widen to 0x88 and 0xFF. Red times alpha gives
    // 0x88, and the image is replaced by a 32-bit one on the way.
    ASSERT_EQ(BaseImage_PremultiplyAlpha(a4.get()), 0);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&a4->ColorData)) << "other alpha formats become A8R8G8B8";
    EXPECT_EQ(Pixel32(a4.get(), 0, 0), 0x88880000u);
}

} // namespace

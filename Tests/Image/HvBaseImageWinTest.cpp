// GDI bitmaps from images: the section layouts CreateDIBGraph chooses (16-bit
// ones only while allowed), the rewritten target format, mirroring, and the
// colour + alpha file forms.
#include "HvImageTestSupport.h"
#include "HvMemory.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A 3 x 1 BMP of the given bit count: pixels 1, 2, 3 (indices or blue values).
Bytes SmallBmp(int bits)
{
    ByteWriter w;
    int table = bits == 8 ? 256 * 4 : 0;
    w.Text("BM").U32(0).U32(0).U32(static_cast<uint32_t>(54 + table));
    w.U32(40).U32(3).U32(1).U16(1).U16(static_cast<uint32_t>(bits)).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (int i = 0; i < table / 4; i++) w.U32(static_cast<uint32_t>(i * 0x010101));
    if (bits == 8) {
        w.U8(1).U8(2).U8(3).U8(0);
    } else {
        w.U8(1).U8(0).U8(0).U8(2).U8(0).U8(0).U8(3).U8(0).U8(0).U8(0).U8(0).U8(0);
    }
    return w.Data;
}

// A 3 x 1 24-bit BMP of three greys.
Bytes GreyBmp(const uint8_t (&greys)[3])
{
    ByteWriter w;
    w.Text("BM").U32(0).U32(0).U32(54);
    w.U32(40).U32(3).U32(1).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (uint8_t g : greys) w.U8(g).U8(g).U8(g);
    w.U8(0).U8(0).U8(0);
    return w.Data;
}

DIBSECTION Section(HBITMAP bitmap)
{
    DIBSECTION section;
    memset(&section, 0, sizeof(section));
    GetObjectW(bitmap, sizeof(section), &section);
    return section;
}

class DibGraph : public testing::Test {
protected:
    void TearDown() override
    {
        BaseImage_SetDitherMode(0);
        BaseImage_SetUse16BitDIB(1);
        for (HBITMAP b : bitmaps_) DeleteObject(b);
        for (const std::wstring& path : files_) RemoveFile(path);
    }
    std::wstring File(const std::wstring& name, const Bytes& bytes)
    {
        std::wstring path = TempPath(name);
        WriteFileBytes(path, bytes);
        files_.push_back(path);
        return path;
    }
    HBITMAP Keep(HBITMAP b)
    {
        if (b != nullptr) bitmaps_.push_back(b);
        return b;
    }
    std::vector<HBITMAP> bitmaps_;
    std::vector<std::wstring> files_;
};

TEST_F(DibGraph, SectionLayoutsFollowTheTargetFormat)
{
    std::wstring rgb = File(L"dib24.bmp", SmallBmp(24));
    std::wstring pal = File(L"dib8.bmp", SmallBmp(8));
    COLOR_FORMAT_DESC target = {};
    BaseImage_DescribeARGB8(&target);
    HBITMAP bitmap = Keep(BaseImage_CreateDIBFromFileW(rgb.c_str(), 0, &target));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Section(bitmap).dsBm.bmBitsPixel, 24);
    EXPECT_EQ(target.ColorBitDepth, 24) << "the caller learns it got R8G8B8";
    EXPECT_EQ(static_cast<uint8_t*>(Section(bitmap).dsBm.bmBits)[3], 2);

    HBITMAP palette = Keep(BaseImage_CreateDIBFromFileW(pal.c_str(), 0, nullptr));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(Section(palette).dsBm.bmBitsPixel, 8);
    EXPECT_EQ(static_cast<uint8_t*>(Section(palette).dsBm.bmBits)[2], 3);

    BaseImage_DescribeR5G6B5(&target);
    HBITMAP sixteen = Keep(BaseImage_CreateDIBFromFileW(rgb.c_str(), 0, &target));
    ASSERT_NE(sixteen, nullptr);
    DIBSECTION s = Section(sixteen);
    EXPECT_EQ(s.dsBm.bmBitsPixel, 16);
    EXPECT_EQ(s.dsBmih.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    EXPECT_EQ(s.dsBitfields[0], 0xF800u);
    EXPECT_EQ(target.ColorBitDepth, 16);

    BaseImage_SetDitherMode(1);
    HBITMAP dithered = Keep(BaseImage_CreateDIBFromFileW(rgb.c_str(), 0, &target));
    ASSERT_NE(dithered, nullptr);
    EXPECT_EQ(Section(dithered).dsBm.bmBitsPixel, 24);
    EXPECT_EQ(target.ColorBitDepth, 24);
    BaseImage_DescribeR5G6B5(&target);
    HBITMAP palette16 = Keep(BaseImage_CreateDIBFromFileW(pal.c_str(), 0, &target));
    ASSERT_NE(palette16, nullptr);
    EXPECT_EQ(Section(palette16).dsBm.bmBitsPixel, 8) << "a palette source stays 8-bit";
}

// A target of 8 bits or fewer keeps its bit count and gives the section its palette: each pixel becomes the
// index of its nearest entry. A target of no DIB bit count (a channel format) makes no bitmap.
TEST_F(DibGraph, PaletteTargetsLendTheSectionTheirColours)
{
    // Greys at the middle of 8-level steps: GDI may match colours at reduced precision, and these keep one
    // nearest entry in every palette.
    const uint8_t greys[3] = {20, 84, 252};
    std::wstring path = File(L"greys.bmp", GreyBmp(greys));
    const struct {
        int Bits;
        uint32_t Step; // the palette's grey step per entry
    } cases[] = {{8, 1}, {4, 17}, {1, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        COLOR_FORMAT_DESC target = {};
        BaseImage_DescribePal8(&target, 1);
        target.ColorBitDepth = static_cast<uint8_t>(c.Bits);
        const int entries = 1 << c.Bits;
        for (int i = 0; i < entries; i++) target.Palette[i] = 0xFF000000u | (i * c.Step) * 0x010101u;
        HBITMAP bitmap = Keep(BaseImage_CreateDIBFromFileW(path.c_str(), 0, &target));
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION s = Section(bitmap);
        EXPECT_EQ(s.dsBm.bmBitsPixel, c.Bits);
        EXPECT_EQ(target.ColorBitDepth, c.Bits) << "the target is not rewritten";
        uint8_t expected[3] = {};
        for (int x = 0; x < 3; x++) {
            int nearest = 0;
            for (int i = 1; i < entries; i++) {
                auto distance = [&](int e) { int d = static_cast<int>(e * c.Step) - greys[x]; return d * d; };
                if (distance(i) < distance(nearest)) nearest = i;
            }
            int bit = x * c.Bits;
            expected[bit / 8] |= static_cast<uint8_t>(nearest << (8 - c.Bits - bit % 8));
        }
        const uint8_t* bits = static_cast<const uint8_t*>(s.dsBm.bmBits);
        for (int i = 0; i < (3 * c.Bits + 7) / 8; i++) EXPECT_EQ(bits[i], expected[i]) << "byte " << i;
    }
    COLOR_FORMAT_DESC channels = {};
    BaseImage_DescribeRGBAF32(&channels);
    EXPECT_EQ(Keep(BaseImage_CreateDIBFromFileW(path.c_str(), 0, &channels)), nullptr);
}

// Only the switch value 1 allows 16-bit sections; 0 and every other value make a 16-bit target 24-bit.
TEST_F(DibGraph, SixteenBitSectionsOnlyWhileTheSwitchIsOne)
{
    std::wstring rgb = File(L"dib24s.bmp", SmallBmp(24));
    const struct {
        int Flag, Bits;
    } cases[] = {{1, 16}, {0, 24}, {2, 24}, {-1, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flag);
        ASSERT_EQ(BaseImage_SetUse16BitDIB(c.Flag), 0);
        COLOR_FORMAT_DESC target = {};
        BaseImage_DescribeR5G6B5(&target);
        HBITMAP bitmap = Keep(BaseImage_CreateDIBFromFileW(rgb.c_str(), 0, &target));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(Section(bitmap).dsBm.bmBitsPixel, c.Bits);
        EXPECT_EQ(target.ColorBitDepth, c.Bits);
    }
}

TEST_F(DibGraph, ReverseMirrorsAndAlphaFilesAreOptional)
{
    std::wstring rgb = File(L"mirror.bmp", SmallBmp(24));
    HBITMAP mirrored = Keep(BaseImage_CreateDIBFromFileW(rgb.c_str(), 1, nullptr));
    ASSERT_NE(mirrored, nullptr);
    const uint8_t* bits = static_cast<const uint8_t*>(Section(mirrored).dsBm.bmBits);
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[6], 1);
    EXPECT_EQ(Section(mirrored).dsBm.bmWidth, 3);

    HBITMAP colour = nullptr, alpha = reinterpret_cast<HBITMAP>(1);
    ASSERT_EQ(BaseImage_CreateColorAlphaDIBFromFileW(rgb.c_str(), &colour, &alpha, 0, nullptr), 0);
    Keep(colour);
    EXPECT_NE(colour, nullptr);
    EXPECT_EQ(alpha, nullptr) << "no alpha file";
    File(L"mirror_a.bmp", SmallBmp(24));
    ASSERT_EQ(BaseImage_CreateColorAlphaDIBFromFileW(rgb.c_str(), &colour, &alpha, 0, nullptr), 0);
    Keep(colour);
    EXPECT_NE(Keep(alpha), nullptr);
    std::wstring missing = TempPath(L"nothing.bmp");
    EXPECT_EQ(BaseImage_CreateColorAlphaDIBFromFileW(missing.c_str(), &colour, &alpha, 0, nullptr), -1);
    EXPECT_EQ(CreateDIBGraph(nullptr, nullptr, 0, nullptr), nullptr);

    Bytes bytes = SmallBmp(24);
    HBITMAP untouched = reinterpret_cast<HBITMAP>(1);
    ASSERT_EQ(BaseImage_CreateColorAlphaDIBW(nullptr, bytes.data(), static_cast<int>(bytes.size()), bytes.data(), 0, 1,
                                             &colour, &untouched, 0, nullptr),
              0);
    Keep(colour);
    EXPECT_EQ(untouched, reinterpret_cast<HBITMAP>(1)) << "alpha size 0 leaves the output alone";
    EXPECT_EQ(BaseImage_CreateColorAlphaDIBW(nullptr, bytes.data(), 4, nullptr, 0, 1, &colour, nullptr, 0, nullptr), -1);
}

// The narrow and Len forms take the path in the application's code (the Len
// forms only its first characters) and give what the UTF-16 forms give.
TEST_F(DibGraph, NarrowFormsGiveTheBitmapsOfTheWideOnes)
{
    std::wstring rgb = File(L"narrow.bmp", SmallBmp(24));
    File(L"narrow_a.bmp", SmallBmp(24));
    std::string narrow(rgb.begin(), rgb.end());
    std::string padded = narrow + "junk";
    Bytes bytes = SmallBmp(24);
    const int size = static_cast<int>(bytes.size());
    struct FORM {
        const char* Name;
        std::function<int(HBITMAP*, HBITMAP*)> Make;
        bool Alpha;
    };
    const FORM forms[] = {
        {"CreateDIBLen file", [&](HBITMAP* c, HBITMAP*) {
             *c = BaseImage_CreateDIBLen(padded.c_str(), narrow.size(), nullptr, 0, 0, 1, nullptr);
             return *c != nullptr ? 0 : -1;
         }, false},
        {"CreateDIBLen memory", [&](HBITMAP* c, HBITMAP*) {
             *c = BaseImage_CreateDIBLen(nullptr, 0, bytes.data(), size, 1, 1, nullptr);
             return *c != nullptr ? 0 : -1;
         }, false},
        {"ColorAlphaFromFile", [&](HBITMAP* c, HBITMAP* a) {
             return BaseImage_CreateColorAlphaDIBFromFile(narrow.c_str(), c, a, 1, nullptr);
         }, true},
        {"ColorAlphaFromFileLen", [&](HBITMAP* c, HBITMAP* a) {
             return BaseImage_CreateColorAlphaDIBFromFileLen(padded.c_str(), narrow.size(), c, a, 1, nullptr);
         }, true},
        {"ColorAlpha file", [&](HBITMAP* c, HBITMAP* a) {
             return BaseImage_CreateColorAlphaDIB(narrow.c_str(), nullptr, 0, nullptr, 0, 0, c, a, 1, nullptr);
         }, true},
        {"ColorAlpha memory", [&](HBITMAP* c, HBITMAP* a) {
             return BaseImage_CreateColorAlphaDIB(nullptr, bytes.data(), size, bytes.data(), size, 1, c, a, 1, nullptr);
         }, true},
        {"ColorAlphaLen file", [&](HBITMAP* c, HBITMAP* a) {
             return BaseImage_CreateColorAlphaDIBLen(padded.c_str(), narrow.size(), nullptr, 0, nullptr, 0, 0, c, a, 1,
                                                     nullptr);
         }, true},
    };
    for (const FORM& f : forms) {
        HBITMAP colour = nullptr, alpha = nullptr;
        ASSERT_EQ(f.Make(&colour, &alpha), 0) << f.Name;
        Keep(colour);
        Keep(alpha);
        for (HBITMAP b : {colour, alpha}) {
            if (b == alpha && !f.Alpha) continue;
            ASSERT_NE(b, nullptr) << f.Name;
            const uint8_t* bits = static_cast<const uint8_t*>(Section(b).dsBm.bmBits);
            EXPECT_EQ(Section(b).dsBm.bmWidth, 3) << f.Name;
            EXPECT_EQ(bits[0], 3) << f.Name << ": mirrored";
            EXPECT_EQ(bits[6], 1) << f.Name;
        }
    }
    HBITMAP colour = nullptr;
    EXPECT_EQ(BaseImage_CreateColorAlphaDIBFromFile(nullptr, &colour, nullptr, 0, nullptr), -1);
    EXPECT_EQ(BaseImage_CreateDIBLen(padded.c_str(), narrow.size() - 1, nullptr, 0, 0, 0, nullptr), nullptr)
        << "a path cut short names another file";
}

TEST_F(DibGraph, Make24BitDibPadsRowsAndIsTopDown)
{
    const uint8_t rows[2][15] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {16, 17, 18}};
    alignas(BITMAPINFO) uint8_t block[64];
    memset(block, 0x55, sizeof(block));
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
    void* pixels = nullptr;
    ASSERT_EQ(BaseImage_Make24BitDIB(info, 5, 2, 15, rows, &pixels), 0);
    EXPECT_EQ(info->bmiHeader.biHeight, -2);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(block[43], 0) << "44 bytes cleared";
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    EXPECT_EQ(p[14], 15);
    EXPECT_EQ(p[15], 0) << "pitch 16: the padding byte is zero";
    EXPECT_EQ(p[16], 16);
    Memory_Free(pixels);
    // An empty or negative size gives no DIB rather than a zero-byte block the caller would take as pixels.
    const int sizes[][2] = {{0, 2}, {5, 0}, {-1, 2}, {5, -2}};
    for (const auto& size : sizes) {
        void* none = nullptr;
        EXPECT_EQ(BaseImage_Make24BitDIB(info, size[0], size[1], 0, rows, &none), -1) << size[0] << "x" << size[1];
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(DibGraph, ImagesFromDibsDescribeDirectlyOrDrawThroughGdi)
{
    alignas(BITMAPINFO) uint8_t block[sizeof(BITMAPINFOHEADER) + 256 * 4] = {};
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 2;
    info->bmiHeader.biHeight = -2;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 16;
    info->bmiHeader.biCompression = BI_BITFIELDS;
    const uint32_t masks[3] = {0xF800, 0x7E0, 0x1F};
    memcpy(info->bmiColors, masks, sizeof(masks));
    uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    BASEIMAGE image;
    ASSERT_EQ(BaseImage_ConvertFromDIB(info, pixels, &image, 0), 0);
    EXPECT_EQ(image.GraphData, static_cast<void*>(pixels)) << "the image refers to the given pixels";
    EXPECT_EQ(image.ColorData.GreenWidth, 6);
    EXPECT_EQ(image.Pitch, 4);
    EXPECT_EQ(PixelOf(&image, 1, 0), (RGBA{0, 255, 0, 0}));
    ASSERT_EQ(BaseImage_CreateFromBitmapInfo(info, pixels, &image, 1), 1);
    EXPECT_NE(image.GraphData, static_cast<void*>(pixels));
    EXPECT_EQ(PixelOf(&image, 0, 1), (RGBA{0, 0, 255, 0}));
    BaseImage_Free(&image);

    // Bit fields without alpha stored bottom-up go through GDI, which makes them 24-bit.
    info->bmiHeader.biHeight = 2;
    ASSERT_EQ(BaseImage_ConvertFromDIB(info, pixels, &image, 0), 1);
    EXPECT_EQ(image.ColorData.PixelByte, 3);
    EXPECT_EQ(PixelOf(&image, 0, 1).R, 255) << "the first stored row is the bottom row";
    EXPECT_EQ(PixelOf(&image, 0, 0), (RGBA{0, 0, 255, 0}));
    BaseImage_Free(&image);

    info->bmiHeader.biHeight = -2;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
    uint32_t wide[4] = {0x00102030, 0, 0, 0};
    for (int copy = 0; copy <= 1; copy++) {
        EXPECT_EQ(BaseImage_ConvertFromDIB(info, wide, &image, copy), -1) << "top-down plain 32 bits, copy " << copy;
        EXPECT_EQ(image.GraphData, nullptr);
    }
    // Stored bottom-up, plain 32 bits go through GDI like the other plain layouts.
    info->bmiHeader.biHeight = 2;
    ASSERT_EQ(BaseImage_ConvertFromDIB(info, wide, &image, 0), 1);
    EXPECT_EQ(image.ColorData.PixelByte, 3);
    EXPECT_EQ(PixelOf(&image, 0, 1), (RGBA{0x10, 0x20, 0x30, 0}));
    BaseImage_Free(&image);

    info->bmiHeader.biBitCount = 24;
    const uint8_t rows[16] = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    ASSERT_EQ(BaseImage_ConvertFromDIB(info, rows, &image, 0), 1) << "bottom-up goes through GDI";
    EXPECT_EQ(image.ColorData.PixelByte, 3);
    EXPECT_EQ(PixelOf(&image, 0, 0).B, 3) << "the last stored row is the top row";
    EXPECT_EQ(PixelOf(&image, 1, 1).B, 2);
    BaseImage_Free(&image);
    info->bmiHeader.biWidth = 0;
    EXPECT_EQ(BaseImage_ConvertFromDIB(info, rows, &image, 0), -1);
}

// Bit-field DIBs keep their alpha mask in either row order: compression 6
// with four masks in the colour table, compression 3 with a version 5 header.
TEST_F(DibGraph, BitFieldDibsKeepTheirAlphaInEitherRowOrder)
{
    const struct {
        const char* Name;
        uint32_t Compression, InfoSize;
    } forms[] = {{"compression 6", 6, sizeof(BITMAPINFOHEADER)}, {"version 5 header", BI_BITFIELDS, sizeof(BITMAPV5HEADER)}};
    const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    // Stored row 0, then row 1.
    const uint32_t stored[4] = {0x80102030u, 0x00405060u, 0xFF708090u, 0x40A0B0C0u};
    for (const auto& form : forms) {
        for (int height : {-2, 2}) {
            SCOPED_TRACE(testing::Message() << form.Name << ", height " << height);
            alignas(BITMAPV5HEADER) uint8_t block[sizeof(BITMAPV5HEADER) + 16] = {};
            BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
            h->biSize = form.InfoSize;
            h->biWidth = 2;
            h->biHeight = height;
            h->biPlanes = 1;
            h->biBitCount = 32;
            h->biCompression = form.Compression;
            memcpy(block + sizeof(BITMAPINFOHEADER), masks, sizeof(masks));
            BASEIMAGE image;
            ASSERT_EQ(BaseImage_ConvertFromDIB(reinterpret_cast<BITMAPINFO*>(block), stored, &image, 1), 1);
            EXPECT_EQ(image.ColorData.AlphaWidth, 8);
            for (int y = 0; y < 2; y++) {
                for (int x = 0; x < 2; x++) {
                    uint32_t v = stored[(height > 0 ? 1 - y : y) * 2 + x];
                    RGBA want = {static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255),
                                 static_cast<int>(v & 255), static_cast<int>(v >> 24)};
                    EXPECT_EQ(PixelOf(&image, x, y), want) << x << "," << y;
                }
            }
            BaseImage_Free(&image);
        }
    }
}

// GDI takes no masks for 24 bits: such DIBs are read by their masks in
// either row order, and masks that overlap are refused rather than drawn.
TEST_F(DibGraph, TwentyFourBitFieldDibsAreReadByTheirMasks)
{
    alignas(BITMAPINFO) uint8_t block[sizeof(BITMAPINFOHEADER) + 256 * 4] = {};
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 2;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biCompression = BI_BITFIELDS;
    // Red in the first byte of each pixel, blue in the third.
    const uint32_t masks[3] = {0xFF, 0xFF00, 0xFF0000};
    memcpy(info->bmiColors, masks, sizeof(masks));
    // Stored rows of 8 bytes: two pixels and two bytes of padding.
    const uint8_t rows[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
    for (int height : {-2, 2}) {
        SCOPED_TRACE(height);
        info->bmiHeader.biHeight = height;
        BASEIMAGE image;
        int result = BaseImage_ConvertFromDIB(info, rows, &image, 0);
        ASSERT_EQ(result, height < 0 ? 0 : 1);
        EXPECT_EQ(image.GraphData == rows, height < 0) << "top-down rows are used where they lie";
        EXPECT_EQ(image.Pitch, 8);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 2; x++) {
                const uint8_t* p = rows + (height < 0 ? y : 1 - y) * 8 + x * 3;
                EXPECT_EQ(PixelOf(&image, x, y), (RGBA{p[0], p[1], p[2], 0})) << x << "," << y;
            }
        }
        if (result == 1) BaseImage_Free(&image);
    }
    const uint32_t overlapping[3] = {0xFFFF, 0xFF00, 0xFF0000};
    memcpy(info->bmiColors, overlapping, sizeof(overlapping));
    for (int bits : {24, 32}) {
        info->bmiHeader.biBitCount = static_cast<WORD>(bits);
        info->bmiHeader.biHeight = -2;
        BASEIMAGE image;
        EXPECT_EQ(BaseImage_ConvertFromDIB(info, rows, &image, 0), -1) << bits << " bits, overlapping masks";
    }
}

TEST_F(DibGraph, DesktopCaptureClipsToTheDestination)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateARGB8(50, 80, image.get()), 0);
    for (int i = 0; i < 50 * 80; i++) static_cast<uint32_t*>(image->GraphData)[i] = 0x12345678;
    ASSERT_EQ(BaseImage_CaptureDesktop(0, 0, 100, 100, image.get(), 10, 10), 0);
    const uint32_t* p = static_cast<const uint32_t*>(image->GraphData);
    int written = 0;
    for (int y = 0; y < 80; y++) {
        for (int x = 0; x < 50; x++) {
            bool inside = x >= 10 && y >= 10;
            EXPECT_EQ(p[y * 50 + x] == 0x12345678, !inside) << x << "," << y;
            if (inside) {
                written++;
                EXPECT_EQ(p[y * 50 + x] >> 24, 0xFFu) << "X8R8G8B8 copies with full alpha";
            }
        }
    }
    EXPECT_EQ(written, 40 * 70);
    EXPECT_EQ(BaseImage_CaptureDesktop(5, 0, 5, 10, image.get(), 0, 0), -1);
    EXPECT_EQ(BaseImage_CaptureDesktop(0, 0, 10, 10, image.get(), 50, 0), -1) << "nothing left after clipping";
}

TEST_F(DibGraph, DesktopCaptureWithoutTheDesktopsContextLeavesTheDestination)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateARGB8(8, 8, image.get()), 0);
    for (int i = 0; i < 8 * 8; i++) static_cast<uint32_t*>(image->GraphData)[i] = 0x12345678;
    // Only the desktop window's context is refused; the main window's is still handed out.
    static decltype(WinAPI.GetDC) real;
    real = WinAPI.GetDC;
    WinAPI.GetDC = [](HWND window) -> HDC { return window == WinAPI.GetDesktopWindow() ? nullptr : real(window); };
    int result = BaseImage_CaptureDesktop(0, 0, 8, 8, image.get(), 0, 0);
    WinAPI.GetDC = real;
    EXPECT_EQ(result, -1);
    const uint32_t* p = static_cast<const uint32_t*>(image->GraphData);
    int kept = 0;
    for (int i = 0; i < 8 * 8; i++) kept += p[i] == 0x12345678;
    EXPECT_EQ(kept, 8 * 8) << "no pixel of the unfilled capture reaches the destination";
}

} // namespace

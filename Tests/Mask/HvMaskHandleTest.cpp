// Mask handles: creation, sizes, counts and deletion, images read from memory
// and files (whole, split, at once and on a loader thread), raw bytes, the
// grey-image view, and drawing masks onto the mask screen in every mode,
// tiled and captured back, each checked against bytes the test computes.
#include "../Draw/HvDrawTestSupport.h"

#include "HvBaseImage.h"
#include "HvFont.h"
#include "../../Source/Library/Public/HarvoFont.h"
#include "HvGraphics.h"
#include "HvMask.h"
#include "HvSystem.h"
#include "HvTestBitmapInfo.h"
#include "Windows/HvWinAPI.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::DrawDevice;

namespace {

uint8_t Blue(int x, int y)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + 1);
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bottom-up 24-bit BMP whose pixel (x, y) has blue Blue(x, y), green 0x55 and red 0xAA.
std::vector<uint8_t> MakeBmp(int width, int height)
{
    int pitch = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLE(out, 54 + pitch * height, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) PutLE(out, v, 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    for (int i = 0; i < 6; i++) PutLE(out, 0, 4);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            out.push_back(Blue(x, y));
            out.push_back(0x55);
            out.push_back(0xAA);
        }
        for (int i = width * 3; i < pitch; i++) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> MaskBytes(int mask)
{
    BASEIMAGE view;
    std::vector<uint8_t> bytes;
    if (ViewMaskAsBaseImage(&view, mask) != 0) return bytes;
    for (int y = 0; y < view.Height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(view.GraphData) + static_cast<size_t>(view.Pitch) * y;
        bytes.insert(bytes.end(), row, row + view.Width);
    }
    return bytes;
}

int MaskCount()
{
    return Handle_GetCount(HANDLE_TYPE_MASK);
}

uint8_t ScreenByte(int x, int y)
{
    return MaskState.Buffer[static_cast<size_t>(MaskState.Pitch) * y + x];
}

class MaskHandles : public DrawDevice {
protected:
    void TearDown() override
    {
        System_SetAsyncLoadFlag(0);
        CloseMaskScreen();
        ReleaseAllMasks();
        DrawDevice::TearDown();
    }
};

} // namespace

TEST_F(MaskHandles, BlankMasksAreCountedSizedAndDeleted)
{
    EXPECT_EQ(CreateBlankMask(0, 5), -1);
    EXPECT_EQ(CreateBlankMask(5, -1), -1);
    int first = CreateBlankMask(7, 3);
    ASSERT_GT(first, 0);
    int second = CreateBlankMask(1, 1);
    ASSERT_GT(second, 0);
    EXPECT_EQ(MaskCount(), 2);
    int width = 0, height = 0;
    ASSERT_EQ(QueryMaskSize(&width, &height, first), 0);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 3);
    BASEIMAGE view;
    ASSERT_EQ(ViewMaskAsBaseImage(&view, first), 0);
    EXPECT_EQ(view.Pitch, 8);
    EXPECT_EQ(view.ColorData.PixelByte, 1);
    EXPECT_EQ(view.ColorData.Palette[200] & 0xFFFFFF, 0xC8C8C8u);
    EXPECT_EQ(view.ColorData.Palette[200] >> 24, 0u);
    EXPECT_EQ(MaskBytes(first), std::vector<uint8_t>(21, 0));
    EXPECT_EQ(ReleaseMask(first), 0);
    EXPECT_EQ(MaskCount(), 1);
    EXPECT_EQ(QueryMaskSize(&width, &height, first), -1);
    EXPECT_EQ(ReleaseMask(first), -1);
    CreateBlankMask(2, 2);
    EXPECT_EQ(ReleaseAllMasks(), 0);
    EXPECT_EQ(MaskCount(), 0);
    EXPECT_EQ(QueryMaskSize(&width, &height, second), -1);
    // A handle of another type is no mask.
    EXPECT_EQ(QueryMaskSize(&width, &height, (HANDLE_TYPE_GRAPH << HANDLE_TYPE_SHIFT) | 1), -1);
}

TEST_F(MaskHandles, WriteMaskDataNeedsTheMasksSize)
{
    int mask = CreateBlankMask(3, 2);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(WriteMaskData(2, 3, data, mask), -1);
    EXPECT_EQ(MaskBytes(mask), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(WriteMaskData(3, 2, nullptr, mask), 0);
    ASSERT_EQ(WriteMaskData(3, 2, data, mask), 0);
    EXPECT_EQ(MaskBytes(mask), std::vector<uint8_t>(data, data + 6));
}

// AND over 255, OR over 0 and a copy all leave the mask's own bytes; an
// unknown mode changes nothing. Width 7 runs one 4-byte word and three bytes.
TEST_F(MaskHandles, RenderMaskCombinesInEveryMode)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    int mask = CreateBlankMask(7, 2);
    std::vector<uint8_t> data(14);
    for (int i = 0; i < 14; i++) data[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    ASSERT_EQ(WriteMaskData(7, 2, data.data(), mask), 0);
    struct CASE {
        int Fill, Mode, Expect;
    };
    const CASE cases[] = {{1, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 2, 1}, {1, 7, 0}};
    for (const CASE& c : cases) {
        ASSERT_EQ(ClearMaskScreen(c.Fill), 0);
        ASSERT_EQ(RenderMask(100, 50, mask, c.Mode), 0);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 7; x++) {
                uint8_t expect = c.Expect ? data[y * 7 + x] : (c.Fill ? 255 : 0);
                EXPECT_EQ(ScreenByte(100 + x, 50 + y), expect) << "mode " << c.Mode;
            }
        }
        EXPECT_EQ(ScreenByte(107, 50), c.Fill ? 255 : 0);
    }
    // At a negative position only the visible part lands, read from the matching offset.
    ASSERT_EQ(ClearMaskScreen(0), 0);
    ASSERT_EQ(RenderMask(-3, -1, mask, 2), 0);
    for (int x = 0; x < 4; x++) EXPECT_EQ(ScreenByte(x, 0), data[7 + 3 + x]);
    EXPECT_EQ(ScreenByte(4, 0), 0);
    EXPECT_EQ(ScreenByte(0, 1), 0);
    EXPECT_EQ(RenderMask(0, 0, 12345, 2), -1);
}

TEST_F(MaskHandles, TiledMasksKeepThePhaseOfTheirOrigin)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    int mask = CreateBlankMask(3, 2);
    WriteMaskData(3, 2, data, mask);
    ASSERT_EQ(SetDrawClipRect(10, 20, 640, 480), 0);
    ASSERT_EQ(RenderMaskTiled(3, 5, 17, 25, mask), 0);
    EXPECT_EQ(ScreenByte(9, 20), 0);
    for (int y = 20; y < 25; y++) {
        for (int x = 10; x < 17; x++) EXPECT_EQ(ScreenByte(x, y), data[((y - 5) % 2) * 3 + (x - 3) % 3]);
    }
    EXPECT_EQ(ScreenByte(17, 21), 0);
    EXPECT_EQ(ScreenByte(12, 25), 0);
    // The raw-byte form does the same through a temporary mask, which it deletes.
    ASSERT_EQ(RenderMaskDataTiled(30, 30, 36, 32, 3, 2, data), 0);
    EXPECT_EQ(ScreenByte(34, 31), data[3 + 1]);
    EXPECT_EQ(MaskCount(), 1);
}

TEST_F(MaskHandles, RenderMaskDataSkipsByMode)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    const uint8_t data[4] = {0, 255, 9, 255};
    struct CASE {
        int Mode;
        uint8_t Expect[4];
    };
    const CASE cases[] = {{2, {0, 255, 9, 255}}, {0, {0, 100, 9, 100}}, {1, {100, 255, 9, 255}}};
    for (const CASE& c : cases) {
        std::vector<uint8_t> base(4, 100);
        ASSERT_EQ(RenderMaskData(40, 40, 4, 1, base.data(), 2), 0);
        ASSERT_EQ(RenderMaskData(40, 40, 4, 1, data, c.Mode), 0);
        for (int i = 0; i < 4; i++) EXPECT_EQ(ScreenByte(40 + i, 40), c.Expect[i]) << "mode " << c.Mode;
    }
    // Clipped to the draw area, from the matching source byte.
    ASSERT_EQ(RenderMaskData(638, 0, 4, 1, data, 2), 0);
    EXPECT_EQ(ScreenByte(639, 0), 255);
}

TEST_F(MaskHandles, CaptureNeedsTheMasksSize)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    const uint8_t data[6] = {11, 12, 13, 14, 15, 16};
    ASSERT_EQ(RenderMaskData(5, 6, 3, 2, data, 2), 0);
    int mask = CreateBlankMask(3, 2);
    EXPECT_EQ(CaptureMaskScreenToMask(5, 6, 9, 8, mask), -1);
    EXPECT_EQ(MaskBytes(mask), std::vector<uint8_t>(6, 0));
    ASSERT_EQ(CaptureMaskScreenToMask(5, 6, 8, 8, mask), 0);
    EXPECT_EQ(MaskBytes(mask), std::vector<uint8_t>(data, data + 6));
    ASSERT_EQ(CloseMaskScreen(), 0);
    EXPECT_EQ(CaptureMaskScreenToMask(5, 6, 8, 8, mask), 0);
    EXPECT_EQ(RenderMask(0, 0, mask, 2), 0);
}

TEST_F(MaskHandles, ImagesBecomeMasksThroughTheirBlueChannel)
{
    std::vector<uint8_t> bmp = MakeBmp(5, 4);
    for (int async : {0, 1}) {
        System_SetAsyncLoadFlag(async);
        int mask = ReadMaskFromMemory(bmp.data(), static_cast<int>(bmp.size()));
        ASSERT_GT(mask, 0);
        std::vector<uint8_t> expect;
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 5; x++) expect.push_back(Blue(x, y));
        }
        EXPECT_EQ(MaskBytes(mask), expect) << "async " << async;
    }
    System_SetAsyncLoadFlag(0);
    const uint8_t junk[16] = {1, 2, 3};
    int count = MaskCount();
    EXPECT_EQ(ReadMaskFromMemory(junk, sizeof junk), -1);
    EXPECT_EQ(MaskCount(), count);
}

// A load that fails on a loader thread deletes its handle.
TEST_F(MaskHandles, FailedAsynchronousLoadDeletesTheHandle)
{
    const uint8_t junk[16] = {1, 2, 3};
    System_SetAsyncLoadFlag(1);
    int mask = ReadMaskFromMemory(junk, sizeof junk);
    ASSERT_GT(mask, 0);
    int width = 0;
    EXPECT_EQ(QueryMaskSize(&width, nullptr, mask), -1);
    EXPECT_EQ(MaskCount(), 0);
}

TEST_F(MaskHandles, SplitReadsFillTilesRowByRow)
{
    std::vector<uint8_t> bmp = MakeBmp(6, 4);
    for (int async : {0, 1}) {
        System_SetAsyncLoadFlag(async);
        int handles[5] = {};
        ASSERT_EQ(ReadSplitMaskFromMemory(bmp.data(), static_cast<int>(bmp.size()), 5, 2, 2, 3, 2, handles), 0);
        for (int i = 0; i < 4; i++) {
            std::vector<uint8_t> expect;
            for (int y = 0; y < 2; y++) {
                for (int x = 0; x < 3; x++) expect.push_back(Blue(3 * (i % 2) + x, 2 * (i / 2) + y));
            }
            EXPECT_EQ(MaskBytes(handles[i]), expect) << "tile " << i << " async " << async;
        }
        int width = -1, height = -1;
        ASSERT_EQ(QueryMaskSize(&width, &height, handles[4]), 0);
        EXPECT_EQ(width + height, 0);
        ReleaseAllMasks();
    }
    System_SetAsyncLoadFlag(0);
    int handles[4] = {};
    EXPECT_EQ(ReadSplitMaskFromMemory(bmp.data(), static_cast<int>(bmp.size()), 0, 2, 2, 3, 2, handles), -1);
    EXPECT_EQ(ReadSplitMaskFromMemory(bmp.data(), static_cast<int>(bmp.size()), 4, 2, 2, 4, 2, handles), -1);
    EXPECT_EQ(MaskCount(), 0);
}

// What a split read cuts decides its result: no tile across or down loads none and still succeeds (the
// handles stay without data), a tile that cannot be made fails, and a negative count touches no array.
TEST_F(MaskHandles, SplitReadsSucceedWithTheTilesTheyCut)
{
    struct CASE {
        int Total, Across, Down, TileWidth, TileHeight, Result;
    };
    const CASE cases[] = {
        {2, 0, 2, 3, 2, 0}, {2, 2, 0, 3, 2, 0}, {2, -1, 1, 3, 2, 0}, {2, 2, 1, 0, 2, -1}, {-1, 2, 1, 3, 2, -1},
    };
    std::vector<uint8_t> bmp = MakeBmp(6, 4);
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Total << " " << c.Across << "x" << c.Down << " of " << c.TileWidth
                                        << "x" << c.TileHeight);
        int handles[2] = {-7, -7};
        EXPECT_EQ(ReadSplitMaskFromMemory(bmp.data(), static_cast<int>(bmp.size()), c.Total, c.Across, c.Down,
                                          c.TileWidth, c.TileHeight, handles),
                  c.Result);
        EXPECT_EQ(MaskCount(), c.Result == 0 ? c.Total : 0);
        for (int i = 0; c.Result == 0 && i < c.Total; i++) {
            int width = -1, height = -1;
            ASSERT_EQ(QueryMaskSize(&width, &height, handles[i]), 0);
            EXPECT_EQ(width + height, 0);
        }
        if (c.Total < 0) EXPECT_EQ(handles[0], -7);
        ReleaseAllMasks();
    }
}

TEST_F(MaskHandles, FilesAreReadThroughEveryPathForm)
{
    std::vector<uint8_t> bmp = MakeBmp(6, 4);
    const char* path = "HvMaskTest.bmp";
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bmp.data(), 1, bmp.size(), file);
    std::fclose(file);
    int narrow = ReadMaskFromFile(path);
    int counted = ReadMaskFromFileLen("HvMaskTest.bmpXYZ", 14);
    int wide = ReadMaskFromFileW(L"HvMaskTest.bmp");
    for (int mask : {narrow, counted, wide}) {
        int width = 0, height = 0;
        ASSERT_EQ(QueryMaskSize(&width, &height, mask), 0);
        EXPECT_EQ(width * 10 + height, 64);
        EXPECT_EQ(MaskBytes(mask)[7], Blue(1, 1));
    }
    int handles[2] = {};
    ASSERT_EQ(ReadSplitMaskFromFile(path, 2, 2, 1, 3, 4, handles), 0);
    EXPECT_EQ(MaskBytes(handles[1])[0], Blue(3, 0));
    std::remove(path);
    int count = MaskCount();
    EXPECT_EQ(ReadMaskFromFile("HvMaskMissing.bmp"), -1);
    EXPECT_EQ(ReadSplitMaskFromFile("HvMaskMissing.bmp", 2, 2, 1, 3, 4, handles), -1);
    EXPECT_EQ(handles[0], -1);
    EXPECT_EQ(MaskCount(), count);
}

// 24- and 32-bit bitmaps alike: each mask byte is the first byte of its own pixel, pixels 3 or 4 bytes apart.
TEST_F(MaskHandles, BitmapsGiveTheFirstByteOfEachPixel)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        BITMAPINFO info = HarvoTest::TopDownBitmapInfo(8, 4, bits);
        void* pixels = nullptr;
        HBITMAP bitmap = WinAPI.CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        auto* bytes = static_cast<uint8_t*>(pixels);
        const int step = bits / 8, pitch = 8 * step;
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 8; x++) {
                for (int k = 0; k < step; k++) bytes[y * pitch + x * step + k] = k == 0 ? Blue(x, y) : 0xEE;
            }
        }
        int mask = CreateBlankMask(3, 2);
        ASSERT_EQ(CopyBitmapToMask(bitmap, 4, 1, mask), 0);
        EXPECT_EQ(MaskBytes(mask), (std::vector<uint8_t>{Blue(4, 1), Blue(5, 1), Blue(6, 1), Blue(4, 2), Blue(5, 2),
                                                           Blue(6, 2)}));
        EXPECT_EQ(CopyBitmapToMask(bitmap, 6, 1, mask), -1);
        ReleaseMask(mask);
        WinAPI.DeleteObject(bitmap);
    }
}

namespace {

// The string's glyphs stored as 255 into a zeroed 8-bit image of the mask screen's size, by the font engine
// (a font cached in memory).
std::vector<uint8_t> GlyphBytes(int x, int y, const wchar_t* text, int font = -2)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(MaskState.Pitch) * MaskState.Height, 0);
    BASEIMAGE image = {};
    BaseImage_DescribePal8KeepPalette(&image.ColorData);
    image.Width = MaskState.Width;
    image.Height = MaskState.Height;
    image.Pitch = MaskState.Pitch;
    image.GraphData = bytes.data();
    RECT all = {0, 0, image.Width, image.Height};
    EXPECT_GT(Font_RenderStringToMemoryImageW(x, y, text, -1, 255, 255, &image, &all, font, 0, nullptr), 0);
    return bytes;
}

// A font of the same face, size, thickness, type and edge as the given one, cached in memory.
int MemoryTwinOf(int font)
{
    wchar_t name[256] = {};
    int size = 0, thickness = 0, type = 0, charSet = 0, edge = 0, italic = 0;
    if (GetFontHandleSettingsW(name, &size, &thickness, font, &type, &charSet, &edge, &italic) != 0) return -1;
    const int useTexture = GetFontUseTextureCache();
    SetFontUseTextureCache(0);
    const int twin = CreateFontHandleW(name, size, thickness, type, charSet, edge, italic, -1);
    SetFontUseTextureCache(useTexture);
    return twin;
}

} // namespace

namespace {

// Glyphs reach the mask through a font cached in memory, made the default font; its handle, or -1.
int MakeMemoryFontTheDefault()
{
    const int useTexture = GetFontUseTextureCache();
    SetFontUseTextureCache(0);
    const int font = CreateFontHandle(nullptr, 16, -1, -1, -1, -1, 0, -1);
    SetFontUseTextureCache(useTexture);
    if (font >= 0) ChangeDefaultFontHandle(font);
    return font;
}

} // namespace

TEST_F(MaskHandles, TextLandsWhereItsGlyphsAre)
{
    EXPECT_EQ(RenderMaskText(0, 0, 1, "A"), -1);  // no mask screen
    ASSERT_EQ(OpenMaskScreen(), 0);
    const int font = MakeMemoryFontTheDefault();
    ASSERT_GE(font, 0);
    const std::vector<uint8_t> glyphs = GlyphBytes(20, 30, L"Hv8");
    size_t lit = 0;
    for (uint8_t b : glyphs) lit += b != 0;
    ASSERT_GT(lit, 20u);
    EXPECT_GT(RenderFormattedMaskText(20, 30, 1, "Hv%d", 8), 0);
    std::vector<uint8_t> screen(MaskState.Buffer, MaskState.Buffer + glyphs.size());
    EXPECT_EQ(screen, glyphs);
    // Flag 0 clears exactly the glyph bytes of a full mask.
    ASSERT_EQ(ClearMaskScreen(1), 0);
    EXPECT_GT(RenderMaskTextW(20, 30, 0, L"Hv8xx", 3), 0);
    for (size_t i = 0; i < glyphs.size(); i++) {
        ASSERT_EQ(MaskState.Buffer[i], glyphs[i] != 0 ? 0 : 255) << i;
    }
    // The draw area clips: nothing lands outside it.
    ASSERT_EQ(ClearMaskScreen(0), 0);
    SetDrawClipRect(0, 0, 25, 480);
    EXPECT_GE(RenderMaskTextToHandle(20, 30, 1, font, "Hv8"), 0);
    SetDrawClipRect(0, 0, GraphicsDrawState.DrawTargetWidth, GraphicsDrawState.DrawTargetHeight);
    for (int y = 0; y < MaskState.Height; y++) {
        for (int x = 0; x < MaskState.Width; x++) {
            const size_t i = static_cast<size_t>(y) * MaskState.Pitch + x;
            ASSERT_EQ(MaskState.Buffer[i], x < 25 ? glyphs[i] : 0) << x << "," << y;
        }
    }
    ChangeDefaultFontHandle(-1);
    DeleteFontHandle(font);
}

namespace {

std::vector<uint8_t> ScreenBytes()
{
    return std::vector<uint8_t>(MaskState.Buffer, MaskState.Buffer + static_cast<size_t>(MaskState.Pitch) * MaskState.Height);
}

} // namespace

// The wide formatted forms cut their result at their buffers, counted in characters: 1024 for the
// default font's form (1023 characters and the terminator), 2048 for the font handle's. The text's
// start lies left of the screen so that where it ends is seen.
TEST_F(MaskHandles, WideFormattedTextIsCutAtItsBufferOfCharacters)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    const int font = MakeMemoryFontTheDefault();
    ASSERT_GE(font, 0);
    const std::wstring text = std::wstring(1000, L'i') + L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int x = 20 - MeasureStringWidthW(text.c_str(), 1000, 0);
    auto drawn = [&](int units) {
        EXPECT_EQ(ClearMaskScreen(0), 0);
        RenderMaskTextToHandleW(x, 30, 1, font, text.c_str(), static_cast<size_t>(units));
        return ScreenBytes();
    };
    const std::vector<uint8_t> cut = drawn(1023), whole = drawn(static_cast<int>(text.size()));
    ASSERT_NE(cut, whole);
    ASSERT_NE(cut, drawn(1000)) << "the characters kept past the start are seen";
    ASSERT_EQ(ClearMaskScreen(0), 0);
    RenderFormattedMaskTextW(x, 30, 1, text.c_str());
    EXPECT_EQ(ScreenBytes(), cut);
    ASSERT_EQ(ClearMaskScreen(0), 0);
    RenderFormattedMaskTextToHandleW(x, 30, 1, font, text.c_str());
    EXPECT_EQ(ScreenBytes(), whole);
    ChangeDefaultFontHandle(-1);
    DeleteFontHandle(font);
}

// A font whose glyphs are cached in a texture, as the default font is on a device, draws into the mask
// exactly what the same font cached in memory draws: plain through the default-font form, and edged.
TEST_F(MaskHandles, TextureCachedFontsDrawTheGlyphsOfTheirMemoryTwins)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer's fonts keep their glyph caches in memory "
                                                "(README limits)");
    ASSERT_EQ(OpenMaskScreen(), 0);
    const int edged = CreateFontHandle(nullptr, 16, -1, HV_FONTTYPE_EDGE, -1, 2, 0, -1);
    ASSERT_GE(edged, 0);
    const struct {
        const char* Name;
        int Font;
    } cases[] = {{"the default font", Font_ResolveDefaultHandle()}, {"an edged font", edged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(CheckFontHandleTextureCache(c.Font), 1);
        const int twin = MemoryTwinOf(c.Font);
        ASSERT_GE(twin, 0);
        ASSERT_EQ(CheckFontHandleTextureCache(twin), 0);
        const std::vector<uint8_t> glyphs = GlyphBytes(20, 30, L"Hv8 mask", twin);
        size_t lit = 0;
        for (uint8_t b : glyphs) lit += b != 0;
        ASSERT_GT(lit, 40u);
        int wanted[2] = {};
        BASEIMAGE none = {};
        BaseImage_DescribePal8KeepPalette(&none.ColorData);
        none.Width = MaskState.Width;
        none.Height = MaskState.Height;
        const int extent = Font_RenderStringToMemoryImageW(20, 30, L"Hv8 mask", -1, 255, 255, &none, nullptr, twin, 0,
                                                           wanted);
        ASSERT_EQ(ClearMaskScreen(0), 0);
        const int drawn = c.Font == edged ? RenderMaskTextToHandle(20, 30, 1, c.Font, "Hv8 mask")
                                          : RenderMaskText(20, 30, 1, "Hv8 mask");
        EXPECT_EQ(drawn, extent);
        std::vector<uint8_t> screen(MaskState.Buffer, MaskState.Buffer + glyphs.size());
        EXPECT_EQ(screen, glyphs);
        DeleteFontHandle(twin);
    }
    DeleteFontHandle(edged);
}

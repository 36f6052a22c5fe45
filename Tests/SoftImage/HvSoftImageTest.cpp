// Soft images: creation by pixel format and the queries, the handle check,
// palettes, pixels, fills, flips, copies and blends, saving and loading round
// trips in every family, damaged inputs and asynchronous loads.
#include "Harvo.h"
#include "HvBaseImage.h"
#include "HvHandle.h"
#include "HvSoftImage.h"
#include "HvSystem.h"
#include "HvTestBlockDds.h"
#include "HvTestLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// One started library for the whole executable.
class LibraryEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The window settings have to be in place before the library starts.
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override { EXPECT_EQ(EndLibrary(), 0); }
};

// Registering from a static initialiser puts the environment in place before the tests run.
// GoogleTest takes ownership of the object, so it must not be deleted here; the variable exists to
// make the call happen.
testing::Environment* const Library = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Each test starts from the number of soft images then alive and must end with the same number.
// Handles passed to Keep or pushed on Made are disposed in TearDown, and paths from Temp are
// deleted there, so a test that stops early at an ASSERT still cleans up what it registered.
class SoftImages : public testing::Test {
protected:
    void SetUp() override { Before = Handle_GetCount(HANDLE_TYPE_SOFTIMAGE); }
    void TearDown() override
    {
        // Switched off first because a test that stops early may leave it on, and the next test's
        // loads would then run asynchronously.
        System_SetAsyncLoadFlag(0);
        for (int h : Made) DisposeSoftImage(h);
        for (const auto& path : Files) DeleteFileW(path.c_str());
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_SOFTIMAGE), Before) << "no soft image left behind";
    }
    // Uses EXPECT rather than ASSERT because ASSERT needs a function returning void. A -1 is
    // therefore recorded as well, and disposing it in TearDown just returns -1.
    int Keep(int handle)
    {
        EXPECT_NE(handle, -1);
        Made.push_back(handle);
        return handle;
    }
    // The process id keeps test runs going on at the same time apart. The same name gives the same
    // path within a run, so a test can call this again to reach a file it wrote earlier. The path
    // is registered for deletion whether or not a file is ever made there.
    std::wstring Temp(const wchar_t* name)
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        std::wstring path = std::wstring(folder) + L"hv_soft_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
        Files.push_back(path);
        return path;
    }
    int Before = 0;
    std::vector<int> Made;
    std::vector<std::wstring> Files;
};

struct RGBA {
    // No 8-bit channel reads as -1, so a channel still at -1 shows that a call did not write its
    // output.
    int R = -1, G = -1, B = -1, A = -1;
    bool operator==(const RGBA& o) const { return R == o.R && G == o.G && B == o.B && A == o.A; }
    bool operator!=(const RGBA& o) const { return !(*this == o); }
};

// GoogleTest finds this by argument-dependent lookup and prints colours with it when a comparison
// fails.
void PrintTo(const RGBA& c, std::ostream* out)
{
    *out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

// The result code is dropped on purpose: a failed read leaves the channels at -1, which then fails
// the comparison with an expected colour.
RGBA Pixel(int handle, int x, int y)
{
    RGBA c;
    ReadSoftImagePixel(handle, x, y, &c.R, &c.G, &c.B, &c.A);
    return c;
}

// A file that cannot be opened and one without content both give an empty vector, so callers that
// compare two files must check for emptiness first. Binary mode keeps the bytes untranslated.
std::vector<char> FileBytes(const std::wstring& path)
{
    std::vector<char> out;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(file);
    return out;
}

// A picture whose every pixel differs: red from x, green from y, blue from both, alpha varying.
void Paint(int handle, int width, int height)
{
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Pixel (3, 2), for example, becomes red 120, green 120, blue 125 and alpha 255 - 27 =
            // 228. The ASSERT leaves just this helper when a write fails, not the test that called
            // it.
            ASSERT_EQ(WriteSoftImagePixel(handle, x, y, x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256,
                                          255 - (x * 7 + y * 3) % 256),
                      0);
        }
    }
}

TEST_F(SoftImages, CreationByFormatAndQueries)
{
    const struct {
        const char* Name;
        std::function<int(int, int)> Create;
        // Rows are padded to a multiple of four bytes: five 3-byte pixels take 15 and give a pitch
        // of 16, three 2-byte pixels take 6 and give 8. An AlphaUseAfterClear of -2 means that the
        // clear and the alpha-use query are left out for that format.
        int Width, Pitch, Paletted, Alpha, AlphaUseAfterClear;
    } cases[] = {
        {"default", CreateSoftImage, 3, 12, 0, 1, 1},
        {"A8R8G8B8", CreateSoftImageA8R8G8B8, 3, 12, 0, 1, 1},
        {"X8R8G8B8", CreateSoftImageX8R8G8B8, 3, 12, 0, 0, 0},
        {"R8G8B8", CreateSoftImageR8G8B8, 5, 16, 0, 0, 0},
        {"A8B8G8R8", CreateSoftImageA8B8G8R8, 2, 8, 0, 1, 1},
        {"B8G8R8A8", CreateSoftImageB8G8R8A8, 2, 8, 0, 1, 1},
        {"R8G8B8A8", CreateSoftImageR8G8B8A8, 2, 8, 0, 1, 1},
        {"A4R4G4B4", CreateSoftImageA4R4G4B4, 3, 8, 0, 1, 1},
        {"A1R5G5B5", CreateSoftImageA1R5G5B5, 3, 8, 0, 1, 1},
        {"X1R5G5B5", CreateSoftImageX1R5G5B5, 3, 8, 0, 0, 0},
        {"R5G5B5A1", CreateSoftImageR5G5B5A1, 3, 8, 0, 1, 1},
        {"R5G6B5", CreateSoftImageR5G6B5, 3, 8, 0, 0, 0},
        {"Pal8", [](int w, int h) { return CreateSoftImagePal8(w, h, 0); }, 5, 8, 1, 0, 0},
        {"Pal8 alpha", [](int w, int h) { return CreateSoftImagePal8(w, h, 1); }, 5, 8, 1, 0, -2},
        {"RGBAF16", CreateSoftImageRGBAF16, 3, 24, 0, 0, 0},
        {"RGBAF32", CreateSoftImageRGBAF32, 3, 48, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int h = Keep(c.Create(c.Width, 2));
        int w = -1, hh = -1;
        EXPECT_EQ(QuerySoftImageSize(h, &w, &hh), 0) << c.Name;
        EXPECT_EQ(w, c.Width) << c.Name;
        EXPECT_EQ(hh, 2) << c.Name;
        // Both outputs may be null; the call still succeeds for a good handle.
        EXPECT_EQ(QuerySoftImageSize(h, nullptr, nullptr), 0);
        EXPECT_EQ(QuerySoftImagePitch(h), c.Pitch) << c.Name;
        EXPECT_EQ(IsSoftImagePaletted(h), c.Paletted) << c.Name;
        EXPECT_EQ(HasSoftImageAlphaChannel(h), c.Alpha) << c.Name;
        EXPECT_NE(QuerySoftImagePixelAddress(h), nullptr);
        if (c.AlphaUseAfterClear != -2) {
            ClearSoftImageToColor(h, 10, 20, 30, 255);
            EXPECT_EQ(QuerySoftImageAlphaUse(h), c.AlphaUseAfterClear) << c.Name;
        }
    }
    COLOR_FORMAT_DESC format;
    BaseImage_DescribeR5G6B5(&format);
    // The caller's own description decides the layout: four 2-byte pixels make a pitch of 8.
    // Without a description the creation is refused.
    int copy = Keep(CreateSoftImageWithFormat(4, 4, &format));
    EXPECT_EQ(QuerySoftImagePitch(copy), 8);
    EXPECT_EQ(CreateSoftImageWithFormat(4, 4, nullptr), -1);
}

TEST_F(SoftImages, BadHandlesFailEveryCheck)
{
    // Deleting an image and creating another straight away lets the new one take the freed slot.
    // The stale handle must then be told apart by its check bits, not by its index.
    int deleted = CreateSoftImage(2, 2);
    ASSERT_NE(deleted, -1);
    EXPECT_EQ(DisposeSoftImage(deleted), 0);
    int other = CreateSoftImage(2, 2);
    EXPECT_NE(other, deleted) << "a reused slot carries new check bits";
    Keep(other);
    // Carries the index of a live soft image under the graph type, so a check that looked at the
    // index alone would accept it.
    int graphType = (HANDLE_TYPE_GRAPH << HANDLE_TYPE_SHIFT) | (other & HANDLE_INDEX_BITS);
    int good = Keep(CreateSoftImage(2, 2));
    // The four ways to be wrong: the error value, zero, a foreign type and a handle already
    // disposed. Each must be refused by the queries, the pixel and palette calls, the copy, the
    // save and the layered window alike.
    for (int bad : {-1, 0, graphType, deleted}) {
        int w, h, r, g, b, a;
        float f;
        EXPECT_EQ(DisposeSoftImage(bad), -1) << bad;
        EXPECT_EQ(QuerySoftImageSize(bad, &w, &h), -1);
        EXPECT_EQ(QuerySoftImagePitch(bad), -1);
        EXPECT_EQ(QuerySoftImagePixelAddress(bad), nullptr);
        EXPECT_EQ(HasSoftImageAlphaChannel(bad), -1);
        EXPECT_EQ(IsSoftImagePaletted(bad), -1);
        EXPECT_EQ(QuerySoftImageAlphaUse(bad), -1);
        EXPECT_EQ(ReadSoftImagePaletteEntry(bad, 0, &r, &g, &b, &a), -1);
        EXPECT_EQ(WriteSoftImagePaletteEntry(bad, 0, 1, 2, 3, 4), -1);
        EXPECT_EQ(ReadSoftImagePixel(bad, 0, 0, &r, &g, &b, &a), -1);
        EXPECT_EQ(ReadSoftImagePixelF(bad, 0, 0, &f, &f, &f, &f), -1);
        EXPECT_EQ(WriteSoftImagePixel(bad, 0, 0, 1, 2, 3, 4), -1);
        EXPECT_EQ(ClearSoftImageToColor(bad, 1, 2, 3, 4), -1);
        EXPECT_EQ(TurnSoftImage180(bad), -1);
        // The bad handle is tried as destination here and as source in the next call, with a good
        // image on the other side each time.
        EXPECT_EQ(CopySoftImageRect(0, 0, 1, 1, good, 0, 0, bad), -1);
        EXPECT_EQ(CopySoftImageRect(0, 0, 1, 1, bad, 0, 0, good), -1);
        EXPECT_EQ(WriteSoftImageAsBmpW(L"unused.bmp", bad), -1);
        EXPECT_EQ(ShowSoftImageOnLayeredWindow(bad), -1);
    }
}

// A new palette image already has a palette filled in, and the creation flag decides just its
// alpha: 255 with the flag, 0 without. Indices outside 0 to 255 are refused for reading and
// writing.
TEST_F(SoftImages, PalettesOfPaletteImages)
{
    const struct {
        int Index, R, G, B;
    } entries[] = {{1, 36, 0, 0}, {8, 0, 36, 0}, {32, 0, 145, 85}, {64, 0, 0, 170}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (int flag : {0, 1}) {
        int h = Keep(CreateSoftImagePal8(4, 4, flag));
        for (const auto& e : entries) {
            RGBA c;
            EXPECT_EQ(ReadSoftImagePaletteEntry(h, e.Index, &c.R, &c.G, &c.B, &c.A), 0);
            EXPECT_EQ(c, (RGBA{e.R, e.G, e.B, flag ? 255 : 0})) << "entry " << e.Index << " flag " << flag;
        }
    }
    int h = Keep(CreateSoftImagePal8(4, 4, 0));
    int r;
    EXPECT_EQ(ReadSoftImagePaletteEntry(h, -1, &r, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ReadSoftImagePaletteEntry(h, 256, &r, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(WriteSoftImagePaletteEntry(h, 256, 1, 1, 1, 1), -1);
    EXPECT_EQ(WriteSoftImagePaletteEntry(h, -1, 1, 1, 1, 1), -1);
    // Channel values keep their low eight bits and are not clamped: 300 - 256 = 44.
    EXPECT_EQ(WriteSoftImagePaletteEntry(h, 255, 300, 2, 3, 4), 0);
    RGBA c;
    EXPECT_EQ(ReadSoftImagePaletteEntry(h, 255, &c.R, &c.G, &c.B, &c.A), 0);
    EXPECT_EQ(c, (RGBA{44, 2, 3, 4}));

    // An image without a palette accepts palette calls without effect: reads give zeros, and
    // writes return 0 but leave the pixels alone.
    int argb = Keep(CreateSoftImage(2, 2));
    ClearSoftImageToColor(argb, 9, 8, 7, 6);
    EXPECT_EQ(ReadSoftImagePaletteEntry(argb, 3, &c.R, &c.G, &c.B, &c.A), 0);
    EXPECT_EQ(c, (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(WriteSoftImagePaletteEntry(argb, 3, 1, 2, 3, 4), 0);
    EXPECT_EQ(Pixel(argb, 1, 1), (RGBA{9, 8, 7, 6})) << "no pixel changes";
}

TEST_F(SoftImages, PixelsAndIndices)
{
    int h = Keep(CreateSoftImage(4, 3));
    ClearSoftImageToColor(h, 1, 2, 3, 4);
    // Starts with -1 in all channels, so the comparison after the two refused reads shows that
    // they wrote nothing.
    RGBA untouched;
    // The image is 4 x 3, so x = 4 is the first column outside it.
    EXPECT_EQ(ReadSoftImagePixel(h, 4, 0, &untouched.R, &untouched.G, &untouched.B, &untouched.A), -1);
    EXPECT_EQ(ReadSoftImagePixel(h, 0, -1, &untouched.R, &untouched.G, &untouched.B, &untouched.A), -1);
    EXPECT_EQ(untouched, RGBA{}) << "outputs untouched";
    EXPECT_EQ(WriteSoftImagePixel(h, 4, 0, 1, 1, 1, 1), -1);
    EXPECT_EQ(WriteSoftImagePixel(h, 3, 2, 200, 100, 50, 25), 0);
    EXPECT_EQ(Pixel(h, 3, 2), (RGBA{200, 100, 50, 25}));
    float f[4];
    // Float channels are clamped to 0 to 1 and cut to eight bits in this format: 1.5 becomes 1, -1
    // becomes 0, and 0.5 x 255 = 127.5 is stored as 127, which reads back as 127 / 255.
    EXPECT_EQ(WriteSoftImagePixelF(h, 0, 0, 1.5f, 0.5f, -1.0f, 1.0f), 0);
    EXPECT_EQ(ReadSoftImagePixelF(h, 0, 0, &f[0], &f[1], &f[2], &f[3]), 0);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[2], 0.0f);
    // Index access is for palette images; on a 32-bit image both directions return -1.
    EXPECT_EQ(WriteSoftImagePixelIndex(h, 0, 0, 3), -1);
    EXPECT_EQ(ReadSoftImagePixelIndex(h, 0, 0), -1);

    int pal = Keep(CreateSoftImagePal8(4, 3, 0));
    // On a palette image the clear takes its first value as the index to fill with, so the pixels
    // become 5 and are not matched to the colour (5, 200, 200).
    EXPECT_EQ(ClearSoftImageToColor(pal, 5, 200, 200, 255), 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) EXPECT_EQ(ReadSoftImagePixelIndex(pal, x, y), 5);
    }
    // Indices wrap to eight bits as well: 300 is stored as 44.
    EXPECT_EQ(WriteSoftImagePixelIndex(pal, 0, 0, 300), 0);
    EXPECT_EQ(ReadSoftImagePixelIndex(pal, 0, 0), 44);
    EXPECT_EQ(ReadSoftImagePixelIndex(pal, 4, 0), -1);
    // The palette colour of index 7 is pure red: a write picks the nearest entry.
    EXPECT_EQ(WriteSoftImagePixel(pal, 1, 1, 250, 0, 0, 255), 0);
    EXPECT_EQ(ReadSoftImagePixelIndex(pal, 1, 1), 7);
}

TEST_F(SoftImages, UncheckedPixels)
{
    int h = Keep(CreateSoftImage(3, 2));
    ClearSoftImageToColor(h, 0, 0, 0, 0);
    WriteSoftImagePixelARGB8Unchecked(h, 1, 0, 10, 20, 30, 40);
    const uint32_t* row = static_cast<const uint32_t*>(QuerySoftImagePixelAddress(h));
    // Alpha is in the top byte, then red, green and blue: 40, 10, 20, 30 are 0x28, 0x0A, 0x14,
    // 0x1E.
    EXPECT_EQ(row[1], 0x280A141Eu);
    RGBA c;
    ReadSoftImagePixelARGB8Unchecked(h, 1, 0, &c.R, &c.G, &c.B, &c.A);
    EXPECT_EQ(c, (RGBA{10, 20, 30, 40}));
    // The unchecked write shifts the channels into place without masking them. Green 0x134 moved
    // up by eight bits is 0x13400, whose top bit lands in the lowest bit of red. Callers must keep
    // channels within 0 to 255 themselves.
    WriteSoftImagePixelARGB8Unchecked(h, 2, 1, 0, 0x134, 0, 0);
    ReadSoftImagePixelARGB8Unchecked(h, 2, 1, &c.R, &c.G, &c.B, &c.A);
    EXPECT_EQ(c, (RGBA{1, 0x34, 0, 0})) << "green above 255 spills into red";
    WriteSoftImagePixelXRGB8Unchecked(h, 0, 1, 7, 8, 9);
    EXPECT_EQ(Pixel(h, 0, 1), (RGBA{7, 8, 9, 0}));
    ReadSoftImagePixelXRGB8Unchecked(h, 0, 1, &c.R, &c.G, &c.B);
    EXPECT_EQ(c.B, 9);
}

TEST_F(SoftImages, ZeroFlipsAndTurns)
{
    int h = Keep(CreateSoftImage(5, 4));
    Paint(h, 5, 4);
    // An empty rectangle and one starting outside the image are errors, while one that merely
    // reaches over the border is clipped.
    EXPECT_EQ(ZeroSoftImageRect(h, 0, 0, 0, 2), -1);
    EXPECT_EQ(ZeroSoftImageRect(h, 5, 0, 1, 1), -1);
    // Clipped to the 2 x 2 pixels from (3, 2) to (4, 3). Pixel (2, 2) lies just left of it and
    // must keep its colour.
    EXPECT_EQ(ZeroSoftImageRect(h, 3, 2, 10, 10), 0);
    EXPECT_EQ(Pixel(h, 4, 3), (RGBA{0, 0, 0, 0}));
    EXPECT_NE(Pixel(h, 2, 2), (RGBA{0, 0, 0, 0}));
    // Taken after the zeroing, so the black corner belongs to the reference picture. Being off
    // centre, it also shows a picture left turned the wrong way.
    std::vector<RGBA> before;
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 5; x++) before.push_back(Pixel(h, x, y));
    }
    EXPECT_EQ(FlipSoftImageHorizontal(h), 0);
    // Column 0 now holds what was in column 4 of the same row.
    EXPECT_EQ(Pixel(h, 0, 1), before[1 * 5 + 4]);
    // Each operation is its own inverse, so it is run twice and the next one starts from the
    // reference picture again. The loop after the turns checks the whole image.
    EXPECT_EQ(FlipSoftImageHorizontal(h), 0);
    EXPECT_EQ(FlipSoftImageVertical(h), 0);
    EXPECT_EQ(Pixel(h, 2, 0), before[3 * 5 + 2]);
    EXPECT_EQ(FlipSoftImageVertical(h), 0);
    EXPECT_EQ(TurnSoftImage180(h), 0);
    // A half turn takes (1, 1) from (5 - 1 - 1, 4 - 1 - 1) = (3, 2).
    EXPECT_EQ(Pixel(h, 1, 1), before[2 * 5 + 3]);
    EXPECT_EQ(TurnSoftImage180(h), 0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 5; x++) EXPECT_EQ(Pixel(h, x, y), before[y * 5 + x]) << x << "," << y;
    }
    int floats = Keep(CreateSoftImageRGBAF32(3, 3));
    WriteSoftImagePixelF(floats, 0, 0, 0.25f, 0.5f, 0.75f, 1.0f);
    // Both calls return 0 although nothing moves. Had the turn worked, the marked pixel would be
    // at (2, 2), and after the flip at (0, 2), so finding it at (0, 0) shows that neither touched
    // the image.
    EXPECT_EQ(TurnSoftImage180(floats), 0);
    EXPECT_EQ(FlipSoftImageHorizontal(floats), 0);
    float r = 0;
    ReadSoftImagePixelF(floats, 0, 0, &r, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(r, 0.25f) << "float formats are left as they are";
}

TEST_F(SoftImages, CopiesKeyedCopiesAndBlends)
{
    int source = Keep(CreateSoftImage(4, 4));
    int dest = Keep(CreateSoftImage(6, 6));
    Paint(source, 4, 4);
    ClearSoftImageToColor(dest, 0, 0, 0, 255);
    // The rectangle starts outside the 4 x 4 source. That counts as success with nothing copied,
    // not as an error.
    EXPECT_EQ(CopySoftImageRect(10, 10, 2, 2, source, 0, 0, dest), 0);
    EXPECT_EQ(Pixel(dest, 0, 0), (RGBA{0, 0, 0, 255})) << "nothing left to copy";
    // Clipping the left side moves the destination as well. Columns -2 and -1 are dropped, the
    // remaining two start at source column 0, and they land at x = 1 + 2 = 3. Destination columns
    // 3 and 4 are written, while 2 and 5 keep the cleared colour.
    EXPECT_EQ(CopySoftImageRect(-2, 0, 4, 2, source, 1, 1, dest), 0);
    EXPECT_EQ(Pixel(dest, 3, 1), Pixel(source, 0, 0)) << "starts at source column 0, two columns further right";
    EXPECT_EQ(Pixel(dest, 4, 2), Pixel(source, 1, 1));
    EXPECT_EQ(Pixel(dest, 5, 1), (RGBA{0, 0, 0, 255})) << "two columns narrower";
    EXPECT_EQ(Pixel(dest, 2, 1), (RGBA{0, 0, 0, 255}));

    int keyed = Keep(CreateSoftImageX8R8G8B8(2, 1));
    WriteSoftImagePixel(keyed, 0, 0, 0, 0, 255, 255);
    WriteSoftImagePixel(keyed, 1, 0, 90, 80, 70, 255);
    int target = Keep(CreateSoftImage(2, 1));
    ClearSoftImageToColor(target, 1, 1, 1, 1);
    // The key is clamped to 0 to 255 before it is compared, so (-5, -5, 255) acts as (0, 0, 255)
    // and matches the first pixel. The second differs and is copied, with alpha 255 because its
    // source format has none.
    EXPECT_EQ(CopySoftImageRectKeyed(0, 0, 2, 1, keyed, 0, 0, target, -5, -5, 255, 0), 0);
    EXPECT_EQ(Pixel(target, 0, 0), (RGBA{1, 1, 1, 1})) << "the clamped key (0, 0, 255) is not copied";
    EXPECT_EQ(Pixel(target, 1, 0), (RGBA{90, 80, 70, 255}));

    int xrgb = Keep(CreateSoftImageX8R8G8B8(4, 4));
    // The destination needs an alpha channel; an X8R8G8B8 one is refused.
    EXPECT_EQ(BlendSoftImageRect(0, 0, 2, 2, source, 0, 0, xrgb, 128), -1);
    ClearSoftImageToColor(dest, 100, 100, 100, 200);
    // Opacity 0 succeeds and leaves the destination's colour and alpha as they were.
    EXPECT_EQ(BlendSoftImageRect(0, 0, 2, 2, keyed, 0, 0, dest, 0), 0);
    EXPECT_EQ(Pixel(dest, 0, 0), (RGBA{100, 100, 100, 200}));
    EXPECT_EQ(BlendSoftImageRect(1, 0, 1, 1, keyed, 0, 0, dest, 128), 0);
    // An opaque source below full opacity: m = (256 - d) x o / 256 + d, f = o x 256 / m.
    int d = 200, o = 128, m = (256 - d) * o / 256 + d, f = o * 256 / m;
    // With the numbers here m = 56 x 128 / 256 + 200 = 228 and f = 32768 / 228 = 143. The shift
    // rounds negative products down: 100 towards 90 gives -1430 >> 8 = -6, so 94. The expected
    // pixel is (94, 88, 83, 228).
    auto mix = [&](int c, int s) { return c + ((s - c) * f >> 8); };
    EXPECT_EQ(Pixel(dest, 0, 0), (RGBA{mix(100, 90), mix(100, 80), mix(100, 70), m}));
}

// Saving and loading round trips: what comes back equals the picture that was saved.
TEST_F(SoftImages, SaveAndLoadRoundTrips)
{
    int picture = Keep(CreateSoftImage(7, 5));
    Paint(picture, 7, 5);
    const struct {
        const wchar_t* Name;
        std::function<int(const wchar_t*, int)> Save;
        bool KeepsAlpha;
        int Tolerance;
    } formats[] = {
        {L"round.bmp", WriteSoftImageAsBmpW, false, 0},
        {L"round.png", [](const wchar_t* n, int h) { return WriteSoftImageAsPngW(n, h, 9); }, true, 0},
        {L"round0.png", [](const wchar_t* n, int h) { return WriteSoftImageAsPngW(n, h, 0); }, true, 0},
        {L"round.dds", WriteSoftImageAsDdsW, true, 0},
        {L"round.jpg", [](const wchar_t* n, int h) { return WriteSoftImageAsJpegW(n, h, 100, 0); }, false, 40},
    };
    for (const auto& format : formats) {
        std::wstring path = Temp(format.Name);
        ASSERT_EQ(format.Save(path.c_str(), picture), 0);
        // Each file goes through all three reader families, which must agree on size and colours
        // although the pixel formats they produce differ.
        for (auto read : {ReadArgbSoftImageFromFileW, ReadSoftImageFromFileW, ReadXrgbSoftImageFromFileW}) {
            int loaded = read(path.c_str());
            ASSERT_NE(loaded, -1);
            // Recorded after the ASSERT, so a failed load is not put on the list.
            Made.push_back(loaded);
            int w = 0, h = 0;
            QuerySoftImageSize(loaded, &w, &h);
            EXPECT_EQ(w, 7);
            EXPECT_EQ(h, 5);
            for (int y = 0; y < 5; y++) {
                for (int x = 0; x < 7; x++) {
                    RGBA want = Pixel(picture, x, y), got = Pixel(loaded, x, y);
                    EXPECT_NEAR(got.R, want.R, format.Tolerance) << x << "," << y;
                    EXPECT_NEAR(got.G, want.G, format.Tolerance) << x << "," << y;
                    EXPECT_NEAR(got.B, want.B, format.Tolerance) << x << "," << y;
                    // Alpha is compared when the file format stores it and the loaded image has a
                    // channel for it. The X8R8G8B8 reader drops it even from a PNG.
                    if (format.KeepsAlpha && HasSoftImageAlphaChannel(loaded) == 1) {
                        EXPECT_EQ(got.A, want.A) << x << "," << y;
                    }
                }
            }
        }
    }
    // Temp gives the same paths as in the loop, so these are the files written there. The BMP
    // brings no alpha into a format that has it, and the PNG brings alpha into one that has none;
    // the reader's family decides the result, not the file.
    int argb = Keep(ReadArgbSoftImageFromFileW(Temp(L"round.bmp").c_str()));
    int xrgb = Keep(ReadXrgbSoftImageFromFileW(Temp(L"round.png").c_str()));
    EXPECT_EQ(HasSoftImageAlphaChannel(argb), 1) << "the A8R8G8B8 family converts";
    EXPECT_EQ(HasSoftImageAlphaChannel(xrgb), 0) << "the X8R8G8B8 family converts";
    // Seven pixels of four bytes: the converted image is 32-bit.
    EXPECT_EQ(QuerySoftImagePitch(xrgb), 28);
}

TEST_F(SoftImages, SaveArgumentsAndNameForms)
{
    int picture = Keep(CreateSoftImageX8R8G8B8(3, 3));
    ClearSoftImageToColor(picture, 10, 20, 30, 255);
    // Compression levels run from -1, the default, to 9. The values just outside on either side
    // are refused.
    EXPECT_EQ(WriteSoftImageAsPngW(Temp(L"bad.png").c_str(), picture, 10), -1);
    EXPECT_EQ(WriteSoftImageAsPngW(Temp(L"bad2.png").c_str(), picture, -2), -1);
    EXPECT_EQ(WriteSoftImageAsPngW(Temp(L"default.png").c_str(), picture, -1), 0);
    std::wstring a = Temp(L"q1.jpg"), b = Temp(L"q2.jpg");
    ASSERT_EQ(WriteSoftImageAsJpegW(a.c_str(), picture, 80, 0), 0);
    ASSERT_EQ(WriteSoftImageAsJpegW(b.c_str(), picture, 80, 12345), 0);
    // Two files that could not be read would both be empty and compare equal, so the content is
    // checked first.
    EXPECT_FALSE(FileBytes(a).empty());
    EXPECT_EQ(FileBytes(a), FileBytes(b)) << "the further value has no effect";

    // A Len name is cut at its length; the narrow forms reach the same writer.
    std::wstring cut = Temp(L"cut.bmp");
    // Each UTF-16 unit becomes one char, which spells the same name for an ASCII path.
    std::string narrow(cut.begin(), cut.end());
    std::string longer = narrow + "IGNORED";
    // The name runs on past the given length. Loading from the shorter name below shows that the
    // writer stopped at the length and did not look for the terminator.
    EXPECT_EQ(WriteSoftImageAsBmpLen(longer.c_str(), narrow.size(), picture), 0);
    int back = Keep(ReadSoftImageFromFile(narrow.c_str()));
    // Formats without alpha read alpha 0.
    EXPECT_EQ(Pixel(back, 2, 2), (RGBA{10, 20, 30, 0}));
    std::wstring dds = Temp(L"narrow.dds");
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_EQ(WriteSoftImageAsDds(std::string(dds.begin(), dds.end()).c_str(), picture), 0);
    int fromLen = Keep(ReadXrgbSoftImageFromFileLen(longer.c_str(), narrow.size()));
    EXPECT_EQ(Pixel(fromLen, 0, 0), (RGBA{10, 20, 30, 0}));
}

// A float soft image saved as BMP is a 24-bit file of its colours clamped to 0-1, each times 255 cut
// to an integer.
TEST_F(SoftImages, FloatImagesSaveAsBmp)
{
    for (auto create : {CreateSoftImageRGBAF16, CreateSoftImageRGBAF32}) {
        int picture = Keep(create(2, 1));
        // Expected in the file: 0.5 x 255 = 127.5 cut to 127, 1.25 clamped to 1 and so 255, and -1
        // clamped to 0. In the second pixel 63.75 becomes 63 and 191.25 becomes 191.
        ASSERT_EQ(WriteSoftImagePixelF(picture, 0, 0, 0.5f, 1.25f, -1.0f, 1.0f), 0);
        ASSERT_EQ(WriteSoftImagePixelF(picture, 1, 0, 0.25f, 0.0f, 0.75f, 1.0f), 0);
        // Both float formats write to the same path; the second save replaces the first file.
        std::wstring path = Temp(L"float.bmp");
        ASSERT_EQ(WriteSoftImageAsBmpW(path.c_str(), picture), 0);
        int back = Keep(ReadXrgbSoftImageFromFileW(path.c_str()));
        ASSERT_NE(back, -1);
        EXPECT_EQ(Pixel(back, 0, 0), (RGBA{127, 255, 0, 0}));
        EXPECT_EQ(Pixel(back, 1, 0), (RGBA{63, 0, 191, 0}));
    }
}

TEST_F(SoftImages, DamagedInputsAndMemoryImages)
{
    int picture = Keep(CreateSoftImage(4, 4));
    Paint(picture, 4, 4);
    std::wstring path = Temp(L"memory.png");
    ASSERT_EQ(WriteSoftImageAsPngW(path.c_str(), picture, 6), 0);
    std::vector<char> file = FileBytes(path);
    ASSERT_FALSE(file.empty());
    int fromMemory = Keep(ReadArgbSoftImageFromMemory(file.data(), static_cast<int>(file.size())));
    EXPECT_EQ(Pixel(fromMemory, 3, 2), Pixel(picture, 3, 2));
    // The 8-byte piece is just the PNG signature. The 40-byte piece also holds the whole header
    // chunk, 33 bytes with the signature, and breaks off in what follows, so the size is known but
    // the picture is not there. The others are bytes of no image format and an empty input.
    const std::vector<char> damaged[] = {
        std::vector<char>(file.begin(), file.begin() + 40),
        std::vector<char>(file.begin(), file.begin() + 8),
        std::vector<char>(64, 'x'),
        {},
    };
    for (const auto& bytes : damaged) {
        EXPECT_EQ(ReadSoftImageFromMemory(bytes.data(), static_cast<int>(bytes.size())), -1) << bytes.size();
        EXPECT_EQ(ReadXrgbSoftImageFromMemory(bytes.data(), static_cast<int>(bytes.size())), -1);
    }
    // A null pointer with a positive size must be refused before it is read.
    EXPECT_EQ(ReadSoftImageFromMemory(nullptr, 100), -1);
    EXPECT_EQ(ReadArgbSoftImageFromFileW(L"Z:\\no\\such\\picture.png"), -1);
    EXPECT_EQ(ReadSoftImageFromFile(nullptr), -1);
}

// A BC7 DDS file (8 x 4 pixels, two blocks) read into the ARGB and XRGB families: its blocks decoded, not
// left as uninitialised pixels.
TEST_F(SoftImages, Bc7FilesAreDecodedIntoTheArgbAndXrgbFamilies)
{
    std::vector<uint8_t> blocks(32);
    // Fixed arithmetic fills the blocks, so a failure repeats with the same bytes. The expected
    // picture comes from the block decoder itself; the test is about whether the loaders run it
    // and place its output, not about the decoding.
    for (size_t i = 0; i < blocks.size(); i++) blocks[i] = static_cast<uint8_t>(i * 37 + 11);
    // The mode of a BC7 block is the position of the lowest set bit in its first byte: 0x40 is bit
    // 6, 0x20 is bit 5.
    blocks[0] = 0x40; // mode 6: colour and alpha in one subset
    blocks[16] = 0x20; // mode 5
    std::vector<uint8_t> file;
    // DDS fields are little-endian, so the low byte goes first whatever the host's order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    file = {'D', 'D', 'S', ' '};
    // The height comes before the width. These seven words, the eleven reserved ones and the
    // thirteen below make 31 x 4 = 124 bytes, the size the first word announces.
    const uint32_t head[] = {124, 0x1007, 4, 8, 32, 0, 1};
    for (uint32_t v : head) u32(v);
    for (int i = 0; i < 11; i++) u32(0);
    const uint32_t format[] = {32, 0x4, 0x30315844 /* DX10 */, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0};
    for (uint32_t v : format) u32(v);
    const uint32_t dx10[] = {98 /* BC7 */, 3, 0, 1, 0};
    for (uint32_t v : dx10) u32(v);
    file.insert(file.end(), blocks.begin(), blocks.end());
    uint8_t expected[4][8][4];
    // The stride of 32 bytes is a full row of 8 pixels, not of one block, so the two 4 x 4 blocks
    // land side by side, the second from column 4 on.
    BaseImage_DecodeBc7Block(&blocks[0], &expected[0][0][0], 32);
    BaseImage_DecodeBc7Block(&blocks[16], &expected[0][4][0], 32);
    int argb = Keep(ReadArgbSoftImageFromMemory(file.data(), static_cast<int>(file.size())));
    int xrgb = Keep(ReadXrgbSoftImageFromMemory(file.data(), static_cast<int>(file.size())));
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            const uint8_t* e = expected[y][x]; // B, G, R, A
            // The decoder writes blue first, hence indices 2, 1, 0 for red, green and blue.
            EXPECT_EQ(Pixel(argb, x, y), (RGBA{e[2], e[1], e[0], e[3]})) << x << ", " << y;
            RGBA got = Pixel(xrgb, x, y);
            // Alpha is set to 0 on both sides because the XRGB image does not store it.
            EXPECT_EQ((RGBA{got.R, got.G, got.B, 0}), (RGBA{e[2], e[1], e[0], 0})) << x << ", " << y;
        }
    }
}

// Block-compressed cube maps with full mip chains whose size is no multiple of 4, read as soft images: the
// picture is the first face's top level at the file's size, every pixel its colour.
TEST_F(SoftImages, BlockCubeMapsGiveTheirFirstFace)
{
    // A width of 9 needs three blocks and a width of 5 needs two, with a single column of the last
    // block belonging to the picture. Treating the size as a multiple of 4 would shift rows or
    // give a wrong size.
    const struct {
        int Kind, Width, Height;
    } cases[] = {{1, 9, 9}, {5, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "DXT" << c.Kind << " " << c.Width << " x " << c.Height);
        const std::vector<uint8_t> file = HarvoTest::MakeBlockDds(c.Kind, c.Width, c.Height, true);
        int image = Keep(ReadArgbSoftImageFromMemory(file.data(), static_cast<int>(file.size())));
        int w = 0, h = 0;
        ASSERT_EQ(QuerySoftImageSize(image, &w, &h), 0);
        ASSERT_EQ(w, c.Width);
        ASSERT_EQ(h, c.Height);
        const HarvoTest::BLOCK_COLOUR top = HarvoTest::FaceLevelColour(0, 0);
        // Face 0, level 0 has its own colour, so a reader that took another face or level would
        // show up. The DXT1 image is expected opaque, while DXT5 brings the colour's alpha along.
        const RGBA want = {top.R(), top.G(), top.B(), c.Kind == 1 ? 255 : top.Alpha};
        for (int y = 0; y < c.Height; y++) {
            for (int x = 0; x < c.Width; x++) ASSERT_EQ(Pixel(image, x, y), want) << x << ", " << y;
        }
    }
}

TEST_F(SoftImages, AsynchronousLoadsAreAwaited)
{
    int picture = Keep(CreateSoftImage(9, 6));
    Paint(picture, 9, 6);
    std::wstring path = Temp(L"async.png");
    ASSERT_EQ(WriteSoftImageAsPngW(path.c_str(), picture, 6), 0);
    System_SetAsyncLoadFlag(1);
    // With the flag on, the load returns a handle before the file has been read. The first call
    // that checks the handle then waits, so the size and pixel reads below need no waiting of
    // their own.
    int loaded = ReadArgbSoftImageFromFileW(path.c_str());
    ASSERT_NE(loaded, -1);
    Made.push_back(loaded);
    int w = 0, h = 0;
    EXPECT_EQ(QuerySoftImageSize(loaded, &w, &h), 0) << "the check waits for the load";
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(Pixel(loaded, 8, 5), Pixel(picture, 8, 5));
    EXPECT_EQ(Handle_GetAsyncLoadResult(loaded), 0);

    // The missing file cannot be reported here, because the handle is handed out before the load
    // runs. The failure shows at the next use, when the handle is already gone, which is why it is
    // not kept for TearDown.
    int missing = ReadSoftImageFromFileW(Temp(L"missing.png").c_str());
    ASSERT_NE(missing, -1) << "an asynchronous load hands out its handle at once";
    EXPECT_EQ(WriteSoftImageAsBmpW(Temp(L"never.bmp").c_str(), missing), -1) << "the failed load deleted it";
    EXPECT_EQ(QuerySoftImagePitch(missing), -1);

    // The array stays in scope until the dispose below has waited for the load that was given its
    // address.
    const char junk[32] = {1, 2, 3};
    int fromMemory = ReadXrgbSoftImageFromMemory(junk, sizeof(junk));
    ASSERT_NE(fromMemory, -1);
    EXPECT_EQ(DisposeSoftImage(fromMemory), -1) << "waited for, failed and deleted";
    int nullImage = ReadSoftImageFromMemory(nullptr, 100);
    ASSERT_NE(nullImage, -1) << "a null image fails on the loader thread like any damaged one";
    EXPECT_EQ(QuerySoftImagePitch(nullImage), -1);
    // Disposed while the load may still be pending. The 0 means the image existed when the wait
    // ended, unlike the failed one above; being disposed already, it is not kept.
    int again = ReadSoftImageFromFileW(path.c_str());
    ASSERT_NE(again, -1);
    EXPECT_EQ(DisposeSoftImage(again), 0) << "disposing waits for the pending load";
}

// An asynchronous load of a relative name reads the file of the current directory at the call, not the one
// the loader thread would find after the directory changed.
TEST_F(SoftImages, AsynchronousLoadsResolveARelativeNameAtTheCall)
{
    int picture = Keep(CreateSoftImage(5, 3));
    Paint(picture, 5, 3);
    const std::wstring path = Temp(L"relative.png");
    ASSERT_EQ(WriteSoftImageAsPngW(path.c_str(), picture, 6), 0);
    const size_t slash = path.find_last_of(L'\\');
    ASSERT_NE(slash, std::wstring::npos);
    // The file is split into folder and bare name, so that the load depends on the current
    // directory. The directory belongs to the whole process, so the old one is saved and put back.
    const std::wstring folder = path.substr(0, slash), name = path.substr(slash + 1);
    wchar_t before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    System_SetAsyncLoadFlag(1);
    const int loaded = ReadSoftImageFromFileW(name.c_str());
    // The file is not in the directory the loader would see from here on.
    SetCurrentDirectoryW(before);
    System_SetAsyncLoadFlag(0);
    // Checked after the directory has been restored, so a failed load does not leave later tests
    // running in the temporary folder.
    ASSERT_NE(loaded, -1);
    Made.push_back(loaded);
    int w = 0, h = 0;
    ASSERT_EQ(QuerySoftImageSize(loaded, &w, &h), 0) << "the load found the file";
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(Pixel(loaded, 4, 2), Pixel(picture, 4, 2));
}

// A save called while the soft image's asynchronous load is still queued waits for it and writes the loaded
// picture; one whose load failed writes nothing.
TEST_F(SoftImages, ASaveRightAfterAnAsynchronousLoadWritesTheLoadedPicture)
{
    int picture = Keep(CreateSoftImage(6, 4));
    Paint(picture, 6, 4);
    const std::wstring path = Temp(L"queued.png"), copy = Temp(L"queued-copy.bmp"), none = Temp(L"none.bmp");
    ASSERT_EQ(WriteSoftImageAsPngW(path.c_str(), picture, 6), 0);
    System_SetAsyncLoadFlag(1);
    const int loaded = ReadArgbSoftImageFromFileW(path.c_str());
    // Queued behind a load that succeeds, so a failure must affect its own handle and not the
    // other one. Just the good handle is kept, because the failed load deletes this one.
    const int missing = ReadArgbSoftImageFromFileW(Temp(L"queued-missing.png").c_str());
    ASSERT_NE(loaded, -1);
    ASSERT_NE(missing, -1);
    Made.push_back(loaded);
    EXPECT_EQ(WriteSoftImageAsBmpW(copy.c_str(), loaded), 0);
    EXPECT_EQ(WriteSoftImageAsBmpW(none.c_str(), missing), -1);
    System_SetAsyncLoadFlag(0);
    // FileBytes gives an empty vector when there is no file, so this holds if the save never
    // created one.
    EXPECT_TRUE(FileBytes(none).empty()) << "nothing written for a failed load";
    // The flag is off again, so this load is finished when the call returns.
    const int back = Keep(ReadArgbSoftImageFromFileW(copy.c_str()));
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 6; x++) {
            const RGBA want = Pixel(picture, x, y), got = Pixel(back, x, y);
            // The copy went through a BMP, which does not keep alpha, so alpha is set to 0 on both
            // sides.
            EXPECT_EQ((RGBA{got.R, got.G, got.B, 0}), (RGBA{want.R, want.G, want.B, 0})) << x << "," << y;
        }
    }
}

TEST_F(SoftImages, HandleLimitAndModuleLife)
{
    EXPECT_EQ(SoftImage_Initialize(), -1) << "already started";
    std::vector<int> handles;
    // Counting starts at the images alive before the test, so the loop fills the table to exactly
    // its limit. The images are one 16-bit pixel each to keep memory small.
    for (int i = Before; i < SOFT_IMAGE_HANDLE_MAX; i++) {
        int h = CreateSoftImageR5G6B5(1, 1);
        ASSERT_NE(h, -1) << i;
        handles.push_back(h);
    }
    // A full table gives -1. After the handles are released, the creation below must work again.
    EXPECT_EQ(CreateSoftImage(1, 1), -1) << "every handle is in use";
    for (int h : handles) DisposeSoftImage(h);
    int after = Keep(CreateSoftImage(1, 1));
    EXPECT_NE(after, -1);
}

// A soft image drawn on the screen comes back through a capture into another soft image.
TEST_F(SoftImages, DrawnOnTheScreenAndCapturedBack)
{
    int picture = Keep(CreateSoftImageX8R8G8B8(4, 3));
    Paint(picture, 4, 3);
    SetDrawTargetScreen(-2);
    SetClearColor(0, 0, 0, 255);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderSoftImage(20, 10, picture), 0);
    EXPECT_EQ(RenderSoftImage(0, 0, -1), -1);
    // An image of 0 x 0 is valid, so drawing it has to be told apart from drawing a bad handle,
    // which gives -1.
    int empty = Keep(CreateSoftImageX8R8G8B8(0, 0));
    ASSERT_NE(empty, -1);
    EXPECT_EQ(RenderSoftImage(0, 0, empty), 0) << "a good handle gives 0 even when no temporary graph is made";
    int back = Keep(CreateSoftImageX8R8G8B8(6, 5));
    ClearSoftImageToColor(back, 1, 2, 3, 255);
    // Right and bottom are exclusive, so this takes 5 x 4 screen pixels and puts their corner at
    // (1, 1). The picture drawn at (20, 10) therefore arrives at 20 - 19 + 1 = 2 and 10 - 9 + 1 =
    // 2, with one row and one column of cleared screen before it.
    ASSERT_EQ(CaptureDrawTargetToSoftImageAt(19, 9, 24, 13, back, 1, 1), 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) {
            // The 16-bit screen keeps five bits of each channel.
            RGBA want = Pixel(picture, x, y), got = Pixel(back, x + 2, y + 2);
            // Dropping the low three bits of a channel can cost up to 7.
            EXPECT_NEAR(got.R, want.R, 7) << x << "," << y;
            EXPECT_NEAR(got.G, want.G, 7) << x << "," << y;
            EXPECT_NEAR(got.B, want.B, 7) << x << "," << y;
        }
    }
    RGBA border = Pixel(back, 1, 1);
    EXPECT_EQ(border.R + border.G + border.B, 0) << "around the picture the cleared screen";
    // Row 0 and column 0 lie outside the captured area and keep the colour they were cleared to.
    RGBA untouched = Pixel(back, 0, 0);
    EXPECT_EQ(untouched.R + untouched.G + untouched.B, 1 + 2 + 3);
    // Seven columns do not fit into the 6-pixel image; the capture is refused and not clipped.
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 7, 1, back), -1) << "wider than the soft image";
}

} // namespace

namespace {

// The pixels of two soft images of the same size are the same; the count of pixels that are not black.
int SameDrawn(int a, int b)
{
    // The count matters as much as the comparison: two blank images are equal too, so callers
    // require a minimum number of drawn pixels.
    int width = 0, height = 0, drawn = 0;
    QuerySoftImageSize(a, &width, &height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            EXPECT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
            // Red alone is enough, because the texts are drawn in colour -1 on black.
            drawn += Pixel(a, x, y).R != 0;
        }
    }
    return drawn;
}

// Text lands as the font module draws it into the same picture; the forms
// agree with each other, and bad handles leave the image alone.
TEST_F(SoftImages, TextIsDrawnAsOnItsPicture)
{
    int image = Keep(CreateSoftImageX8R8G8B8(64, 24)), expected = Keep(CreateSoftImageX8R8G8B8(64, 24));
    int edge = Keep(CreateSoftImageX8R8G8B8(64, 24)), small = Keep(CreateSoftImageX8R8G8B8(8, 8));
    for (int h : {image, expected, edge, small}) ClearSoftImageToColor(h, 0, 0, 0, 255);
    EXPECT_EQ(RenderStringOnSoftImage(2, 2, "Ab", image, -1, 0), 0);
    // The reference text goes through the font module straight into the record's own base image,
    // passing by the soft-image functions under test.
    EXPECT_EQ(RenderStringOnBaseImageW(2, 2, L"Ab", -1, &SoftImage_GetRecord(expected)->Image, nullptr, 0), 0);
    EXPECT_GT(SameDrawn(image, expected), 10);

    // The Len forms stop after the given units; the handle forms take the default font as -2.
    ClearSoftImageToColor(image, 0, 0, 0, 255);
    ClearSoftImageToColor(expected, 0, 0, 0, 255);
    // One unit of "Abc" must give the same picture as the whole string "A" drawn through the
    // handle form on the other image.
    EXPECT_EQ(RenderStringOnSoftImageLen(2, 2, "Abc", 1, image, -1, 0), 0);
    EXPECT_EQ(RenderStringOnSoftImageToHandleW(2, 2, L"A", expected, -1, -2, 0), 0);
    EXPECT_GT(SameDrawn(image, expected), 5);
    ClearSoftImageToColor(image, 0, 0, 0, 255);
    // A length of 0 is accepted and returns 0.
    EXPECT_EQ(RenderStringOnSoftImageToHandleLen(2, 2, "A", 0, image, -1, -2, 0), 0);
    // The edge image has the same 64 x 24 size as the target; the 8 x 8 one is refused further
    // down.
    EXPECT_EQ(RenderStringOnSoftImageToHandle(2, 2, "A", image, edge, -2, 0), 0);
    EXPECT_EQ(RenderStringOnSoftImageW(2, 2, L"A", image, -1, 0), 0);

    // A string too long for the call's own buffer is converted whole: its last characters, drawn into view
    // from the left of the image, land as they do from the UTF-16 string.
    const std::string prefix(597, 'i');
    const std::string longText = prefix + "AbZ";
    const std::wstring longWide(longText.begin(), longText.end());
    // The 597 leading characters are measured and the start is moved left by their width, so "AbZ"
    // begins at about x = 2. If the conversion cut the 600 characters short, nothing would be left
    // in view.
    const int x = 2 - MeasureStringWidth(prefix.c_str(), static_cast<int>(prefix.size()), 0);
    ClearSoftImageToColor(expected, 0, 0, 0, 255);
    EXPECT_EQ(RenderStringOnBaseImageW(x, 2, longWide.c_str(), -1, &SoftImage_GetRecord(expected)->Image, nullptr, 0),
              0);
    for (int form = 0; form < 2; form++) {
        SCOPED_TRACE(form == 0 ? "plain" : "Len");
        ClearSoftImageToColor(image, 0, 0, 0, 255);
        EXPECT_EQ(form == 0 ? RenderStringOnSoftImage(x, 2, longText.c_str(), image, -1, 0)
                            : RenderStringOnSoftImageLen(x, 2, longText.c_str(), longText.size(), image, -1, 0),
                  0);
        EXPECT_GT(SameDrawn(image, expected), 10);
    }

    // A small edge image, or a deleted one, is refused and the image stays as it was.
    ClearSoftImageToColor(expected, 0, 0, 0, 255);
    // The current picture is copied as the reference, so the comparison at the end shows whether a
    // refused call drew anything.
    CopySoftImageRect(0, 0, 64, 24, image, 0, 0, expected);
    EXPECT_EQ(RenderStringOnSoftImage(20, 2, "Z", image, small, 0), -1);
    int gone = CreateSoftImageX8R8G8B8(64, 24);
    DisposeSoftImage(gone);
    EXPECT_EQ(RenderStringOnSoftImage(20, 2, "Z", image, gone, 0), -1);
    EXPECT_EQ(RenderStringOnSoftImageW(20, 2, L"Z", gone, -1, 0), -1);
    // The count is not needed here; the call is made for its pixel comparison.
    SameDrawn(image, expected);
}

} // namespace

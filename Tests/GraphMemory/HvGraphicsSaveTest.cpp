// Saving the draw screen and graphs: every format and string form writes a
// file that the platform decoder (the DDS file: the test's own header reader)
// reads back as the saved rectangle; refused saves leave no file, and a save
// that fails keeps the old file.
#include "HvGraphMemoryTestSupport.h"

#include "HvFile.h"

#include <cstdlib>
#include <cstring>

using namespace Harvo;

namespace HarvoTest {

namespace {

// The size of the pattern graph. The partial rectangles saved below lie inside it and away from
// its edges, so a wrong offset or size shows in the pixels.
const int W = 40, H = 24;

// A decoded image with its rows from the top, one after another. A size of 0 x 0 means that the
// file could not be read, and At needs a point inside the size.
struct DECODED {
    int Width = 0, Height = 0;
    std::vector<RGBA> Pixels;
    RGBA At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Reads four bytes with the lowest first: 28 00 00 00 in hexadecimal gives 40. The caller makes
// sure that at + 3 is inside the data. The last byte is made unsigned before the shift, because a
// shift by 24 could otherwise reach the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Takes the bits under the mask and scales them to 0 to 255. Mask 0xFF0000 with value 0x800000
// gives 128. A five-bit mask 0xF800 with value 0x8000 gives 16 * 255 / 31 = 131.
int Channel(uint32_t value, uint32_t mask)
{
    // A channel without a mask counts as full, which makes a file without alpha opaque. The test
    // also has to come first because the loop below would find no set bit in a zero mask.
    if (mask == 0) return 255;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) shift++;
    uint32_t max = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255 / max);
}

// An uncompressed DDS file of one image through its own header: sizes, bit masks, rows from offset 128.
DECODED ReadDds(const std::vector<uint8_t>& bytes)
{
    DECODED out;
    // The size is tested first, so the header reads after it stay inside the data. A value other
    // than zero at offset 84 names a compressed or extended format, which this reader leaves as 0
    // x 0.
    if (bytes.size() < 128 || memcmp(bytes.data(), "DDS ", 4) != 0 || Le32(bytes, 84) != 0) return out;
    int height = static_cast<int>(Le32(bytes, 12)), width = static_cast<int>(Le32(bytes, 16));
    int bits = static_cast<int>(Le32(bytes, 88));
    uint32_t r = Le32(bytes, 92), g = Le32(bytes, 96), b = Le32(bytes, 100), a = Le32(bytes, 104);
    size_t pitch = static_cast<size_t>(width) * bits / 8;
    // Accepting 32 bits alone lets each pixel be read as one Le32. The size test keeps the last
    // row inside the data: 40 x 24 pixels need 128 + 160 * 24 = 3968 bytes.
    if (bits != 32 || bytes.size() < 128 + pitch * height) return out;
    out.Width = width;
    out.Height = height;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t v = Le32(bytes, 128 + pitch * y + static_cast<size_t>(x) * 4);
            out.Pixels.push_back(RGBA{Channel(v, r), Channel(v, g), Channel(v, b), Channel(v, a)});
        }
    }
    return out;
}

// Reads a saved file back into RGBA pixels. The signature decides the way and not the file name,
// since the tests save each format under the same name. A missing or unreadable file gives 0 x 0.
DECODED Decode(const std::wstring& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() >= 4 && memcmp(bytes.data(), "DDS ", 4) == 0) return ReadDds(bytes);
    DECODED out;
    MEMORY_STREAM* memory = File_OpenMemoryStream(bytes.data(), bytes.size());
    if (memory == nullptr) return out;
    // The stream reads from the vector above, which stays in scope until the stream has been
    // closed.
    DATA_STREAM stream = {*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    BASEIMAGE image = {};
    // The factory has to be there before the WIC decoder is called.
    BaseImage_CreateWicFactory();
    int result = BaseImage_DecodeWic(&stream, &image, 0);
    // The stream is closed before the result is looked at, so a failed decode closes it too.
    stream.Ops.Close(stream.Stream);
    if (result < 0) return out;
    out.Width = image.Width;
    out.Height = image.Height;
    for (int y = 0; y < image.Height; y++) {
        for (int x = 0; x < image.Width; x++) {
            RGBA c = {};
            BaseImage_GetPixelRGBA(&image, x, y, &c.R, &c.G, &c.B, &c.A);
            // A file without alpha is opaque.
            if (image.ColorData.AlphaWidth == 0) c.A = 255;
            out.Pixels.push_back(c);
        }
    }
    // The pixels have been copied to the result by now, so the image can be freed.
    BaseImage_FreeLoaded(&image);
    return out;
}

// The file's pixels against the pattern from (dx, dy); JPEG within a tolerance.
testing::AssertionResult FileHolds(const std::wstring& path, int width, int height, int dx, int dy, bool lossy)
{
    // A file that could not be decoded comes back as 0 x 0 and fails the size test, so the loops
    // below run only over pixels that exist.
    DECODED d = Decode(path);
    if (d.Width != width || d.Height != height) {
        return testing::AssertionFailure() << "decoded " << d.Width << " x " << d.Height;
    }
    long total = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Pixel (0, 0) of the file is pattern point (dx, dy), the corner from which the
            // rectangle was saved.
            RGBA want = Pattern(x + dx, y + dy), got = d.At(x, y);
            // The error is the sum over red, green and blue. Alpha is not compared here, because a
            // screen and a graph may save it differently.
            int error = abs(want.R - got.R) + abs(want.G - got.G) + abs(want.B - got.B);
            total += error;
            if (!lossy && error != 0) {
                return testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << got << " wanted " << want;
            }
        }
    }
    // Single JPEG pixels may be well off, so the limit is on the mean: 12 a pixel over the three
    // channels together. For a 20 x 12 rectangle the total may reach 2880.
    if (lossy && total > 12L * width * height) return testing::AssertionFailure() << "mean error " << total / (width * height);
    return testing::AssertionSuccess();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each wide character becomes one char, so the path has to consist of plain ASCII. The length
// stays the same, which lets the cases pass the wide path's size as the length of the narrow one.
std::string Narrow(const std::wstring& path)
{
    return std::string(path.begin(), path.end());
}

// One way to save: a name for the failure message, a call that takes the path and returns 0 on
// success, and Lossy, which selects the tolerance in FileHolds.
struct SAVE_CASE {
    const char* Name;
    std::function<int(const std::wstring&)> Save;
    bool Lossy;
};

// Each test starts with the pattern graph made and drawn at the origin of the draw screen. A
// rectangle of the screen and the same rectangle of the graph therefore hold the same pattern
// pixels, and both are checked in the same way.
class GraphSave : public GraphSource {
protected:
    void SetUp() override
    {
        GraphSource::SetUp();
        Path = TempPathW(L"HarvoSave.img");
        // A file left by an earlier run would let a save that wrote nothing pass.
        DeleteFileW(Path.c_str());
        Graph = MakePatternGraph(W, H);
        ASSERT_GE(Graph, 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        // The clear comes before the draw, so the area around the graph does not depend on the
        // test that ran before.
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraph(0, 0, Graph, FALSE), 0);
    }

    void TearDown() override
    {
        // DeleteFileW refuses a read-only file, so the attributes are reset first. Both calls
        // simply fail when there is no file.
        SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Path.c_str());
        GraphSource::TearDown();
    }

    std::wstring Path;
    int Graph = -1;
};

} // namespace

TEST_F(GraphSave, ScreenRectanglesInEveryFormatAndForm)
{
    // The rectangle is 20 x 12 and starts away from the origin at different x and y, so a swapped
    // or ignored offset gives other pixels.
    const int x1 = 5, y1 = 3, x2 = 25, y2 = 15;
    auto n = [](const std::wstring& p) { return Narrow(p); };
    // The lambdas capture the locals by reference, which works because the array is used up within
    // this test.
    const SAVE_CASE cases[] = {
        {"file bmp", [&](const std::wstring& p) { return SaveDrawTargetToFileW(x1, y1, x2, y2, p.c_str(), 0); }, false},
        {"file jpeg", [&](const std::wstring& p) { return SaveDrawTargetToFile(x1, y1, x2, y2, n(p).c_str(), 1, 95); },
         true},
        {"file png", [&](const std::wstring& p) {
             // The text goes on after the path, and the length passed with it has to cut the tail
             // off. Otherwise the file would be written under a longer name and Decode would find
             // nothing at Path.
             std::string s = n(p) + "tail";
             return SaveDrawTargetToFileLen(x1, y1, x2, y2, s.c_str(), p.size(), 2, 80, 1, 9);
         }, false},
        {"file dds", [&](const std::wstring& p) { return SaveDrawTargetToFileW(x1, y1, x2, y2, p.c_str(), 3); }, false},
        {"bmp", [&](const std::wstring& p) { return SaveDrawTargetToBmp(x1, y1, x2, y2, n(p).c_str()); }, false},
        {"bmp len", [&](const std::wstring& p) {
             // The temporary string lives until the end of the full expression, so its pointer is
             // valid throughout the call.
             return SaveDrawTargetToBmpLen(x1, y1, x2, y2, (n(p) + "x").c_str(), p.size());
         }, false},
        {"bmp w", [&](const std::wstring& p) { return SaveDrawTargetToBmpW(x1, y1, x2, y2, p.c_str()); }, false},
        {"dds", [&](const std::wstring& p) { return SaveDrawTargetToDds(x1, y1, x2, y2, n(p).c_str()); }, false},
        {"dds len", [&](const std::wstring& p) {
             return SaveDrawTargetToDdsLen(x1, y1, x2, y2, n(p).c_str(), p.size());
         }, false},
        {"dds w", [&](const std::wstring& p) { return SaveDrawTargetToDdsW(x1, y1, x2, y2, p.c_str()); }, false},
        {"jpeg", [&](const std::wstring& p) { return SaveDrawTargetToJpeg(x1, y1, x2, y2, n(p).c_str(), 95, 1); }, true},
        {"jpeg len", [&](const std::wstring& p) {
             return SaveDrawTargetToJpegLen(x1, y1, x2, y2, n(p).c_str(), p.size(), 95, 1);
         }, true},
        {"jpeg w", [&](const std::wstring& p) { return SaveDrawTargetToJpegW(x1, y1, x2, y2, p.c_str(), 95, 1); }, true},
        {"png", [&](const std::wstring& p) { return SaveDrawTargetToPng(x1, y1, x2, y2, n(p).c_str(), -1); }, false},
        {"png len", [&](const std::wstring& p) {
             return SaveDrawTargetToPngLen(x1, y1, x2, y2, n(p).c_str(), p.size(), 0);
         }, false},
        {"png w", [&](const std::wstring& p) { return SaveDrawTargetToPngW(x1, y1, x2, y2, p.c_str(), 6); }, false},
    };
    for (const SAVE_CASE& c : cases) {
        // The file of the previous case is removed, so each case has to write its own to pass.
        DeleteFileW(Path.c_str());
        ASSERT_EQ(c.Save(Path), 0) << c.Name;
        EXPECT_TRUE(FileHolds(Path, x2 - x1, y2 - y1, x1, y1, c.Lossy)) << c.Name;
    }
}

// A saved screen carries the screen's alpha on Direct3D 11 only: the clear's alpha, lowered by a blended draw (a
// box at 128 over an opaque clear leaves 128 x 128 / 255 + 255 x 127 / 255 = 191). The Direct3D 9 screen is
// made in the desktop's format and the software screen has no alpha: there every saved pixel is opaque.
TEST_F(GraphSave, ASavedScreenCarriesAlphaOnDirect3D11Only)
{
    const bool alpha = HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11;
    // The fixture has drawn the pattern already, so the screen is cleared again with the alpha
    // under test.
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    // Saves a small rectangle as PNG, which keeps alpha exactly, and returns the alpha of a point
    // inside it. A failed save or decode gives -1, which matches none of the expected values.
    auto savedAlpha = [&] {
        DeleteFileW(Path.c_str());
        EXPECT_EQ(SaveDrawTargetToPngW(0, 0, 8, 8, Path.c_str(), 0), 0);
        DECODED d = Decode(Path);
        return d.Width == 8 && d.Height == 8 ? d.At(4, 4).A : -1;
    };
    EXPECT_EQ(savedAlpha(), alpha ? 0 : 255) << "a clear of alpha 0";
    SetClearColor(0, 0, 0, 255);
    ClearDrawTarget(nullptr);
    SetBlendState(DRAW_BLEND_ALPHA, 128);
    ASSERT_EQ(RenderBox(0, 0, 8, 8, MakeColorCode(255, 255, 255), 1), 0);
    // Blending is switched off again before the save, so it does not carry over into later
    // drawing.
    SetBlendState(DRAW_BLEND_NONE, 255);
    // The exact sum is 64.25 + 127 = 191.25, and the tolerance of 1 allows for rounding in the
    // blend.
    EXPECT_NEAR(savedAlpha(), alpha ? 191 : 255, 1) << "a box at 128 over an opaque clear";
    SetClearColor(0, 0, 0, 0);
}

TEST_F(GraphSave, GraphRectanglesAndWholeGraphsInEveryFormAndForm)
{
    auto n = [](const std::wstring& p) { return Narrow(p); };
    // The handle is copied to a local with a short name, which the cases below capture.
    const int g = Graph;
    // Each case saves (2, 4)-(12, 9), so the file has to be 10 x 5 and start at pattern point (2,
    // 4).
    const SAVE_CASE parts[] = {
        {"file bmp", [&](const std::wstring& p) { return SaveGraphToFileW(g, 2, 4, 12, 9, p.c_str(), 0); }, false},
        {"file jpeg", [&](const std::wstring& p) { return SaveGraphToFile(g, 2, 4, 12, 9, n(p).c_str(), 1, 95); }, true},
        {"file png", [&](const std::wstring& p) {
             return SaveGraphToFileLen(g, 2, 4, 12, 9, n(p).c_str(), p.size(), 2);
         }, false},
        {"file dds", [&](const std::wstring& p) { return SaveGraphToFileW(g, 2, 4, 12, 9, p.c_str(), 3); }, false},
        {"bmp", [&](const std::wstring& p) { return SaveGraphToBmp(g, 2, 4, 12, 9, n(p).c_str()); }, false},
        {"bmp len", [&](const std::wstring& p) { return SaveGraphToBmpLen(g, 2, 4, 12, 9, n(p).c_str(), p.size()); },
         false},
        {"bmp w", [&](const std::wstring& p) { return SaveGraphToBmpW(g, 2, 4, 12, 9, p.c_str()); }, false},
        {"dds", [&](const std::wstring& p) { return SaveGraphToDds(g, 2, 4, 12, 9, n(p).c_str()); }, false},
        {"dds len", [&](const std::wstring& p) { return SaveGraphToDdsLen(g, 2, 4, 12, 9, n(p).c_str(), p.size()); },
         false},
        {"dds w", [&](const std::wstring& p) { return SaveGraphToDdsW(g, 2, 4, 12, 9, p.c_str()); }, false},
        {"jpeg", [&](const std::wstring& p) { return SaveGraphToJpeg(g, 2, 4, 12, 9, n(p).c_str(), 95, 1); }, true},
        {"jpeg len", [&](const std::wstring& p) {
             return SaveGraphToJpegLen(g, 2, 4, 12, 9, n(p).c_str(), p.size(), 95, 1);
         }, true},
        {"jpeg w", [&](const std::wstring& p) { return SaveGraphToJpegW(g, 2, 4, 12, 9, p.c_str(), 95, 1); }, true},
        {"png", [&](const std::wstring& p) { return SaveGraphToPng(g, 2, 4, 12, 9, n(p).c_str(), 9); }, false},
        {"png len", [&](const std::wstring& p) { return SaveGraphToPngLen(g, 2, 4, 12, 9, n(p).c_str(), p.size(), -1); },
         false},
        {"png w", [&](const std::wstring& p) { return SaveGraphToPngW(g, 2, 4, 12, 9, p.c_str(), 1); }, false},
    };
    for (const SAVE_CASE& c : parts) {
        DeleteFileW(Path.c_str());
        ASSERT_EQ(c.Save(Path), 0) << c.Name;
        EXPECT_TRUE(FileHolds(Path, 10, 5, 2, 4, c.Lossy)) << c.Name;
    }
    // The whole graph: the DDS way through its texture levels, the rectangle way for the others.
    for (int format : {0, 2, 3}) {
        DeleteFileW(Path.c_str());
        ASSERT_EQ(SaveGraphToFileW(Graph, 0, 0, W, H, Path.c_str(), format), 0) << format;
        // The comparison is exact, which is why format 1, the JPEG one, is missing from the list
        // above.
        EXPECT_TRUE(FileHolds(Path, W, H, 0, 0, false)) << format;
    }
}

TEST_F(GraphSave, RefusedAndFailedSavesLeaveNoFileOrTheOldOne)
{
    int w = 0, h = 0;
    // The size of the draw screen is asked for and not assumed, so the edge cases below hold at
    // any screen size.
    QueryGraphSize(-2, &w, &h);
    // The right and bottom edges are not part of the rectangle, so w and h themselves are allowed,
    // while w + 1 is refused below.
    EXPECT_EQ(SaveDrawTargetToFileW(0, 0, w, h, Path.c_str(), 2), 0) << "the right and bottom edges are inside";
    // The loop below expects no file after each refused call, so the one just written has to go
    // first.
    DeleteFileW(Path.c_str());
    // Formats run from 0 to 3, so -1 and 4 lie just outside. Each call has one bad argument and is
    // otherwise valid, so the refusal can be put down to that argument.
    const std::pair<const char*, std::function<int()>> refused[] = {
        {"unknown format", [&] { return SaveDrawTargetToFileW(0, 0, 8, 8, Path.c_str(), 4); }},
        {"negative format", [&] { return SaveGraphToFileW(Graph, 0, 0, 8, 8, Path.c_str(), -1); }},
        {"empty rectangle", [&] { return SaveDrawTargetToFileW(4, 0, 4, 8, Path.c_str(), 0); }},
        {"past the screen", [&] { return SaveDrawTargetToFileW(0, 0, w + 1, 8, Path.c_str(), 0); }},
        {"past the graph", [&] { return SaveGraphToFileW(Graph, 0, 0, W + 1, H, Path.c_str(), 0); }},
        {"invalid graph", [&] { return SaveGraphToFileW(-5, 0, 0, 4, 4, Path.c_str(), 0); }},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(c.second(), -1) << c.first;
        EXPECT_FALSE(Exists(Path)) << c.first;
    }
    // The folder does not exist, so the save fails at the file itself after valid arguments. The
    // two calls cover the screen as PNG and a whole graph as DDS.
    std::wstring missing = TempPathW(L"HarvoNoSuchFolder\\shot.png");
    EXPECT_EQ(SaveDrawTargetToFileW(0, 0, 8, 8, missing.c_str(), 2), -1);
    EXPECT_EQ(SaveGraphToFileW(Graph, 0, 0, W, H, missing.c_str(), 3), -1);
    EXPECT_FALSE(Exists(missing));

    // A file that cannot be replaced (another program holds it open) keeps its bytes, and no temporary file
    // stays beside it.
    ASSERT_EQ(SaveDrawTargetToFileW(0, 0, 8, 8, Path.c_str(), 0), 0);
    // The old file is an 8 x 8 picture. The saves below are larger, so even a partial overwrite
    // would change these bytes.
    std::vector<uint8_t> old = ReadFileBytes(Path);
    // The handle shares reading but neither writing nor deleting, so as long as it is open the
    // file can be read but not overwritten, replaced or removed.
    HANDLE held = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Each format is tried from the screen and from the graph, since a failure has to leave the
    // old file alone in each of them.
    for (int format = 0; format < 4; format++) {
        EXPECT_EQ(SaveDrawTargetToFileW(0, 0, 16, 16, Path.c_str(), format), -1) << format;
        EXPECT_EQ(SaveGraphToFileW(Graph, 0, 0, W, H, Path.c_str(), format), -1) << format;
    }
    // The handle is closed before the checks, which also lets TearDown delete the file.
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(Path), old);
    // The name checked is the saved path with .hvsave added, where a temporary file left by a
    // failed save would be.
    EXPECT_FALSE(Exists(Path + L".hvsave"));
}

} // namespace HarvoTest

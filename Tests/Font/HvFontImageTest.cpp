// Strings written into images the caller describes: a memory-cache font's
// glyphs land on the pixels the software renderer draws for the same string
// and blend their coverage into 16- and 32-bit pixels; a texture-cache font's
// glyph images are copied where the memory-cache glyphs of the same font go.
#include "HvFontTestSupport.h"

#include "HvMemImg.h"

#include <cstring>
#include <functional>

using namespace Harvo;

namespace {

// Draws short strings into images built in memory and checks the result pixel by pixel against a
// second drawing or a computed value. TestImage owns each image and reads its pixels as raw
// numbers, so one set of loops serves 8-, 16- and 32-bit layouts. The first fixture sends text
// through OnImage and compares it with the software screen, with strings put together from single
// glyphs, or with a blend formula. The second turns the texture cache on and off around font
// creation, so that both kinds of font exist side by side in a test. Comparisons are usually
// paired with a count of drawn pixels, because two blank images would also match.
const wchar_t FACE[] = L"Tahoma";
const int WIDTH = 160, HEIGHT = 96;

// A zero-filled base image, freed at the end.
struct TestImage {
    // The struct owns Base and is handed around by reference; a copy would pass the same Base to
    // BaseImage_Free twice.
    BASEIMAGE Base = {};
    TestImage(int (*create)(int, int, BASEIMAGE*), int width = WIDTH, int height = HEIGHT)
    {
        // A create function reports success with 0. The expectation records a failure but does not
        // stop the constructor.
        EXPECT_EQ(create(width, height, &Base), 0);
        Fill(0);
    }
    ~TestImage() { BaseImage_Free(&Base); }
    // Pitch is the byte distance between rows, which may differ from width times pixel size. It is
    // multiplied as ptrdiff_t, so the offset is not computed in int.
    uint8_t* Row(int y) const { return static_cast<uint8_t*>(Base.GraphData) + static_cast<ptrdiff_t>(y) * Base.Pitch; }
    // Returns the stored bits without converting them to a common colour format, so expected
    // values must be written in the image's own layout. Pixel sizes other than 1 and 2 bytes are
    // read as 4 bytes.
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = Row(y) + x * Base.ColorData.PixelByte;
        if (Base.ColorData.PixelByte == 1) return *p;
        if (Base.ColorData.PixelByte == 2) return *reinterpret_cast<const uint16_t*>(p);
        return *reinterpret_cast<const uint32_t*>(p);
    }
    // Takes a raw pixel value, not a colour. The copy uses the low PixelByte bytes on this
    // little-endian platform: 0x1234 fills a 16-bit image as it stands, and 0x12 an 8-bit one.
    void Fill(uint32_t value)
    {
        for (int y = 0; y < Base.Height; y++) {
            for (int x = 0; x < Base.Width; x++) {
                uint8_t* p = Row(y) + x * Base.ColorData.PixelByte;
                std::memcpy(p, &value, Base.ColorData.PixelByte);
            }
        }
    }
    // The number of pixels where the two images differ.
    int Differences(const TestImage& other, uint32_t mask = 0xFFFFFFFF) const
    {
        int wrong = 0;
        // The walk uses this image's size, so the other image must be at least as large. Both are
        // read raw and should share a layout.
        for (int y = 0; y < Base.Height; y++) {
            for (int x = 0; x < Base.Width; x++) wrong += ((At(x, y) ^ other.At(x, y)) & mask) != 0;
        }
        return wrong;
    }
    int Count(const std::function<bool(uint32_t)>& test) const
    {
        // Adds one for each pixel whose raw value passes the test, which makes it the usual guard
        // against an image that stayed blank.
        int n = 0;
        for (int y = 0; y < Base.Height; y++) {
            for (int x = 0; x < Base.Width; x++) n += test(At(x, y));
        }
        return n;
    }
};

// Puts the optional arguments last and hands back the library's result unchanged: the tests expect
// a text width, 0 for no text, or -1 for a refusal.
int OnImage(int x, int y, const char* text, uint32_t color, uint32_t edge, TestImage& image, int font,
            int vertical = 0, const RECT* clip = nullptr, int* size = nullptr)
{
    return RenderStringOnMemoryImageToHandle(x, y, text, color, edge, &image.Base, clip, font, vertical, size);
}

class SoftwareTextImage : public HarvoTest::SoftwareFontLibrary {};

// Draws the string at the same position on the screen and into an image, then requires equal
// colours over the whole image area, so a stray pixel far from the text also fails.
TEST_F(SoftwareTextImage, PlainAndEdgedGlyphsMatchTheSoftwareScreen)
{
    // Body, edge and the black background are three different values, so each pixel's colour alone
    // tells which part of the glyph covers it.
    const uint32_t color = MakeColorCode(250, 200, 100), edge = MakeColorCode(20, 90, 160);
    const struct {
        int Type, EdgeSize;
    } cases[] = {{HV_FONTTYPE_NORMAL, 0}, {HV_FONTTYPE_EDGE, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        int font = CreateFontHandleW(FACE, 16, 6, c.Type, 0, c.EdgeSize, 0, -1);
        ASSERT_GE(font, 0);
        // The screen image outlives a loop pass, so the previous font's text has to be cleared;
        // the TestImage below starts at zero by itself.
        MemImg_FillRectRaw(&GraphicsState.ScreenImage, nullptr, 0);
        ASSERT_EQ(RenderStringToHandleW(30, 40, L"Hig", 3, color, font, edge, 0), 0);
        TestImage image(BaseImage_CreateXRGB8);
        int size[2] = {0, 0};
        EXPECT_EQ(OnImage(30, 40, "Hig", color, edge, image, font, 0, nullptr, size),
                  MeasureStringWidthToHandle("Hig", -1, font, 0));
        EXPECT_EQ(size[0], MeasureStringWidthToHandle("Hig", -1, font, 0));
        int wrong = 0, text = 0, edged = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                // The mask drops the top byte, which carries no colour in this comparison.
                uint32_t want = MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y) & 0xFFFFFF;
                uint32_t got = image.At(x, y) & 0xFFFFFF;
                wrong += want != got;
                text += got == (color & 0xFFFFFF);
                edged += got == (edge & 0xFFFFFF);
            }
        }
        EXPECT_GT(text, 20);
        // One expectation covers both cases: the edge font must show its outline, and the plain
        // font, though given an edge colour too, must not.
        EXPECT_EQ(edged > 20, c.Type == HV_FONTTYPE_EDGE);
        EXPECT_EQ(wrong, 0);
        // Any 16-bit layout takes the low 16 bits of the colours.
        TestImage low(BaseImage_CreateA4R4G4B4);
        OnImage(30, 40, "Hig", 0x12345678, 0x9ABCDEF0, low, font);
        int lowWrong = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                uint32_t got = image.At(x, y) & 0xFFFFFF;
                // The 32-bit drawing serves as a map of body, outline and background. Body pixels
                // must hold 0x5678, the low half of 0x12345678, outline pixels 0xDEF0, and the
                // rest stay 0.
                uint32_t want = got == (color & 0xFFFFFF) ? 0x5678 : got == (edge & 0xFFFFFF) ? 0xDEF0 : 0;
                lowWrong += low.At(x, y) != want;
            }
        }
        EXPECT_EQ(lowWrong, 0);
        DeleteFontHandle(font);
    }
}

// The layout: line feeds, vertical lines, the clip, explicit lengths and the empty and failing calls.
TEST_F(SoftwareTextImage, LinesClipsAndLengthsComposeFromSingleGlyphs)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GE(font, 0);
    const FONT_HANDLE_RECORD* record = HarvoTest::FontRecord(font);
    // The distance from one line to the next. The expected positions below are built from it: down
    // the image for horizontal text, to the left for vertical text.
    const int advance = record->Settings.Height - record->Settings.LeadingAdjust;
    const uint32_t white = 0xFFFFFF;

    TestImage lines(BaseImage_CreateXRGB8), parts(BaseImage_CreateXRGB8);
    int size[2] = {0, 0}, sizeA[2] = {0, 0};
    // With a line feed in the text the returned width is that of the last line, here "B", not of
    // the widest line or the sum.
    EXPECT_EQ(OnImage(20, 10, "A\nB", white, 0, lines, font, 0, nullptr, size), MeasureStringWidthToHandle("B", -1, font, 0));
    OnImage(20, 10, "A", white, 0, parts, font, 0, nullptr, sizeA);
    OnImage(20, 10 + advance, "B", white, 0, parts, font);
    EXPECT_EQ(lines.Differences(parts), 0);
    EXPECT_GT(lines.Count([](uint32_t v) { return v != 0; }), 20);
    // The reported height grows by one advance per extra line, so two lines measure the height of
    // one plus a single advance.
    EXPECT_EQ(size[1], sizeA[1] + advance);

    TestImage vertical(BaseImage_CreateXRGB8), verticalParts(BaseImage_CreateXRGB8);
    OnImage(80, 10, "A\nB", white, 0, vertical, font, 1);
    OnImage(80, 10, "A", white, 0, verticalParts, font, 1);
    // The second vertical line sits one advance to the left of the first and starts at the same y.
    OnImage(80 - advance, 10, "B", white, 0, verticalParts, font, 1);
    EXPECT_EQ(vertical.Differences(verticalParts), 0);

    TestImage clipped(BaseImage_CreateXRGB8), whole(BaseImage_CreateXRGB8);
    // The right side is exclusive, so columns 24 to 33 may be drawn. Top and bottom span the whole
    // image and cut nothing.
    const RECT clip = {24, 0, 34, HEIGHT};
    // The clip limits the pixels but not the layout: the width is still that of the full string.
    EXPECT_EQ(OnImage(20, 10, "Hig", white, 0, clipped, font, 0, &clip), MeasureStringWidthToHandle("Hig", -1, font, 0));
    OnImage(20, 10, "Hig", white, 0, whole, font);
    int wrong = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            // Inside the clip the pixel must equal the unclipped drawing; outside it must still be
            // the 0 of the fresh image.
            wrong += clipped.At(x, y) != (x >= clip.left && x < clip.right ? whole.At(x, y) : 0u);
        }
    }
    EXPECT_EQ(wrong, 0);

    TestImage cut(BaseImage_CreateXRGB8), shorter(BaseImage_CreateXRGB8);
    // The explicit length wins over the terminator: 2 of the 3 characters are measured and drawn,
    // as if the text were "Hi".
    EXPECT_EQ(RenderStringOnMemoryImageToHandleLen(20, 10, "Hig", 2, white, 0, &cut.Base, nullptr, font, 0, nullptr),
              MeasureStringWidthToHandle("Hi", -1, font, 0));
    OnImage(20, 10, "Hi", white, 0, shorter, font);
    EXPECT_EQ(cut.Differences(shorter), 0);

    TestImage untouched(BaseImage_CreateXRGB8);
    // A call that lays nothing out leaves the out size as the caller had it.
    int kept[2] = {7, 9};
    // Empty and null text count as success with width 0, while an unknown font handle gives -1.
    EXPECT_EQ(OnImage(20, 10, "", white, 0, untouched, font, 0, nullptr, kept), 0);
    EXPECT_EQ(OnImage(20, 10, nullptr, white, 0, untouched, font, 0, nullptr, kept), 0);
    EXPECT_EQ(OnImage(20, 10, "A", white, 0, untouched, font + 12345, 0, nullptr, kept), -1);
    EXPECT_EQ(kept[0], 7);
    EXPECT_EQ(kept[1], 9);
    // A space has a width but no pixels, so the image must still be blank after it and the calls
    // before it.
    EXPECT_EQ(OnImage(20, 10, " ", white, 0, untouched, font), MeasureStringWidthToHandle(" ", -1, font, 0));
    EXPECT_EQ(untouched.Count([](uint32_t v) { return v != 0; }), 0);
    EXPECT_EQ(OnImage(20, 10, "A", white, 0, untouched, font + 12345), -1);
    // No image to describe the pixels: refused, not read.
    EXPECT_EQ(RenderStringOnMemoryImageToHandle(20, 10, "A", white, 0, nullptr, nullptr, font, 0, nullptr), -1);
    DeleteFontHandle(font);
}

// The coverage level of each pixel of an anti-aliased string, read from a white-on-black drawing:
// a level v of 0 to 15 leaves (255 x 17v) >> 8 in every channel, 15 the colour itself.
std::vector<int> CoverageLevels(const TestImage& image)
{
    int inverse[256];
    // Bytes that no level can produce stay at -1, which the caller counts as bad.
    std::fill(inverse, inverse + 256, -1);
    // Level 1 leaves 4335 >> 8 = 16, level 8 leaves 135 and level 14 leaves 237. The results are
    // all different, so the byte leads back to one level.
    for (int v = 0; v < 15; v++) inverse[(255 * 17 * v) >> 8] = v;
    // Level 15 needs its own entry: the formula would give 65025 >> 8 = 254, but full coverage
    // stores the colour itself, 255.
    inverse[255] = 15;
    std::vector<int> levels;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            uint32_t p = image.At(x, y) & 0xFFFFFF;
            int b = static_cast<int>(p & 0xFF);
            // White on black must come out grey, with three equal channels; any other pixel is
            // marked -1. Levels are stored row by row, WIDTH to a row, and the caller indexes them
            // that way.
            levels.push_back(p == (0x010101u * static_cast<uint32_t>(b)) ? inverse[b] : -1);
        }
    }
    return levels;
}

// Reads the coverage once from a white-on-black probe and uses it to predict the same string in
// other layouts. Text, position and font must match the probe, or the levels would belong to other
// pixels.
TEST_F(SoftwareTextImage, AntiAliasedCoverageBlendsIntoEachPixelLayout)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_ANTIALIASING, 0, 0, 0, -1);
    ASSERT_GE(font, 0);
    TestImage probe(BaseImage_CreateXRGB8);
    int width = OnImage(20, 10, "Saw", 0xFFFFFF, 0, probe, font);
    EXPECT_EQ(width, MeasureStringWidthToHandle("Saw", -1, font, 0));
    std::vector<int> levels = CoverageLevels(probe);
    int bad = 0, full = 0, partial = 0;
    for (int v : levels) {
        bad += v < 0;
        full += v == 15;
        partial += v > 0 && v < 15;
    }
    ASSERT_EQ(bad, 0);
    // Both full and partial coverage must occur in the probe, otherwise one of the branches below
    // would go untested.
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 10);

    // Channel positions and widths of each layout; an empty list draws nothing.
    const struct {
        const char* Name;
        int (*Create)(int, int, BASEIMAGE*);
        std::vector<int> Shift, Bits;
        uint32_t Background, Color;
    } cases[] = {
        {"XRGB8", BaseImage_CreateXRGB8, {16, 8, 0}, {8, 8, 8}, 0x00306090, 0x00F0C010},
        {"R5G6B5", BaseImage_CreateR5G6B5, {11, 5, 0}, {5, 6, 5}, 0x3186, 0xF620},
        {"X1R5G5B5", BaseImage_CreateX1R5G5B5, {10, 5, 0}, {5, 5, 5}, 0x18C6, 0x7B10},
        {"A4R4G4B4", BaseImage_CreateA4R4G4B4, {}, {}, 0x1234, 0xFFFF},
        {"Pal8", [](int w, int h, BASEIMAGE* i) { return BaseImage_CreatePal8(w, h, i, 0); }, {}, {}, 0x12, 0xFF},
    };
    // The empty channel lists hold for this anti-aliased font; the plain font in the first test
    // does draw into A4R4G4B4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TestImage image(c.Create);
        image.Fill(c.Background);
        // The width is returned even for the layouts in which nothing is drawn.
        EXPECT_EQ(OnImage(20, 10, "Saw", c.Color, 0, image, font), width);
        int wrong = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                int v = levels[static_cast<size_t>(y) * WIDTH + x];
                uint32_t want = c.Background;
                // Full coverage is kept out of the blend, which would stop short: in R5G6B5, red 6
                // towards 30 would give 6 + ((24 x 255) >> 8) = 29.
                if (!c.Shift.empty() && v == 15) want = c.Color;
                if (!c.Shift.empty() && v > 0 && v < 15) {
                    want = 0;
                    for (size_t i = 0; i < 3; i++) {
                        int mask = (1 << c.Bits[i]) - 1;
                        int d = static_cast<int>(c.Background >> c.Shift[i]) & mask;
                        int t = static_cast<int>(c.Color >> c.Shift[i]) & mask;
                        // R5G6B5 at level 8: red goes from 6 towards 30 as 6 + (3264 >> 8) = 18.
                        // Blue goes from 6 towards 0 as 6 + (-816 >> 8) = 2, because the shift of
                        // a negative number rounds down to -4; a division would give -3 and miss
                        // by one.
                        want |= static_cast<uint32_t>((d + (((t - d) * 17 * v) >> 8)) & mask) << c.Shift[i];
                    }
                }
                // The whole raw pixel is compared. The chosen backgrounds and colours leave the X
                // bits clear, so those bits must stay 0 as well.
                wrong += image.At(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    DeleteFontHandle(font);
}

// Texture-cache fonts (copied into base images) next to memory-cache fonts of the same face.
class TextureTextImage : public HarvoTest::StartedFontLibrary {
protected:
    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, HarvoTest::NO_TEXTURE_CACHE);
        HarvoTest::StartedFontLibrary::SetUp();
        SetFontSizeAdjustFlag(0);
    }
    void TearDown() override
    {
        // A skipped test leaves SetUp before the base class has set anything up, so the base
        // TearDown must not run for it.
        if (!IsSkipped()) HarvoTest::StartedFontLibrary::TearDown();
    }
    // The cache setting is taken when a font is created, so it is off just for this one call. It
    // is then set to 1, not to an earlier value, and fonts created afterwards use the texture
    // cache again.
    int MemoryFont(int type, int edgeSize)
    {
        SetFontUseTextureCache(0);
        int font = CreateFontHandleW(FACE, 16, 6, type, 0, edgeSize, 0, -1);
        SetFontUseTextureCache(1);
        return font;
    }
};

// Uses the memory-cache drawing as the reference for where body and outline belong, then checks
// the texture-cache font's two separate images against it.
TEST_F(TextureTextImage, GlyphImagesLandWhereTheMemoryGlyphsDo)
{
    const uint32_t body = 0xFFFFFF, edgeColor = 0x0000FF;
    const struct {
        int Type, EdgeSize;
    } cases[] = {{HV_FONTTYPE_NORMAL, 0}, {HV_FONTTYPE_EDGE, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        int texture = CreateFontHandleW(FACE, 16, 6, c.Type, 0, c.EdgeSize, 0, -1);
        int memory = MemoryFont(c.Type, c.EdgeSize);
        // Confirms that the two fonts really use different caches; otherwise the comparison would
        // set one drawing path against itself.
        ASSERT_EQ(CheckFontHandleTextureCache(texture), 1);
        ASSERT_EQ(CheckFontHandleTextureCache(memory), 0);
        TestImage reference(BaseImage_CreateXRGB8), glyphs(BaseImage_CreateARGB8), edges(BaseImage_CreateARGB8);
        OnImage(30, 20, "Hig", body, edgeColor, reference, memory);
        ASSERT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &glyphs.Base, &edges.Base, texture, 0), 0);
        int wrong = 0, lit = 0, edgeWrong = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                uint32_t r = reference.At(x, y) & 0xFFFFFF, g = glyphs.At(x, y), e = edges.At(x, y);
                lit += r == body;
                // Opaque pixels must be exactly the reference's body pixels, so both a missing and
                // an extra pixel count as wrong.
                wrong += (g >> 24 == 0xFF) != (r == body);
                // The call takes no colour: the glyph image itself supplies white, and a covered
                // pixel must hold it in full.
                wrong += g >> 24 == 0xFF && (g & 0xFFFFFF) != 0xFFFFFF;
                // The edge image holds the outline where no body covers it.
                edgeWrong += (e >> 24 == 0xFF) != (r == edgeColor);
            }
        }
        EXPECT_GT(lit, 20);
        EXPECT_EQ(wrong, 0);
        if (c.Type == HV_FONTTYPE_EDGE) {
            EXPECT_EQ(edgeWrong, 0);
            // Without an edge image the outline goes nowhere: the text image is the same.
            TestImage alone(BaseImage_CreateARGB8);
            ASSERT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &alone.Base, nullptr, texture, 0), 0);
            EXPECT_EQ(alone.Differences(glyphs), 0);
        } else {
            // A font without an edge must leave the edge image blank even when the caller supplies
            // one.
            EXPECT_EQ(edges.Count([](uint32_t v) { return v != 0; }), 0);
        }
        DeleteFontHandle(texture);
        DeleteFontHandle(memory);
    }
}

// A 16-bit image gets the cache's pixels in its own format: each channel cut
// to four bits, or with the dither mode on raised by at most one step.
TEST_F(TextureTextImage, SixteenBitImagesConvertAndDitherTheGlyphs)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_ANTIALIASING, 0, 0, 0, -1);
    ASSERT_EQ(CheckFontHandleTextureCache(font), 1);
    TestImage full(BaseImage_CreateARGB8), plain(BaseImage_CreateA4R4G4B4), dithered(BaseImage_CreateA4R4G4B4);
    // The dither mode is shared by the whole library, so it is saved and put back. The drawing
    // calls in between use EXPECT, which carries on after a failure, so the restore is still
    // reached.
    const int savedDither = BaseImage_GetDitherMode();
    BaseImage_SetDitherMode(0);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &full.Base, nullptr, font, 0), 0);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &plain.Base, nullptr, font, 0), 0);
    BaseImage_SetDitherMode(1);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &dithered.Base, nullptr, font, 0), 0);
    BaseImage_SetDitherMode(savedDither);
    int wrong = 0, partial = 0, raised = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            uint32_t source = full.At(x, y), cut = plain.At(x, y), mixed = dithered.At(x, y);
            // Channel c lies at bit 8c in the 32-bit pixel and at bit 4c in the 16-bit one, so
            // alpha is checked like the colours. A source byte 0x9C must become 9 when cut, and 9
            // or 10 when dithered; a nibble of 15 has no step above it and stays 15.
            for (int c = 0; c < 4; c++) {
                uint32_t v = (source >> (8 * c)) & 0xFF, nibble = v >> 4;
                uint32_t got = (cut >> (4 * c)) & 15, stepped = (mixed >> (4 * c)) & 15;
                wrong += got != nibble;
                wrong += stepped != nibble && stepped != (nibble < 15 ? nibble + 1 : 15);
                partial += (v & 15) != 0;
                raised += stepped != nibble;
            }
        }
    }
    EXPECT_GT(full.Count([](uint32_t v) { return (v >> 24) != 0; }), 20);
    EXPECT_EQ(wrong, 0);
    // Dithering can raise a channel only if the cut drops nonzero low bits, so a raise is demanded
    // just when such channels exist.
    if (partial > 0) EXPECT_GT(raised, 0) << "the dither mode raises some cut channels";
    DeleteFontHandle(font);
}

TEST_F(TextureTextImage, BordersLengthsAndRefusals)
{
    int texture = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    int memory = MemoryFont(HV_FONTTYPE_NORMAL, 0);
    ASSERT_GE(memory, 0);

    // Text starting at x = 30 has ten columns left in the 40-wide image. Glyphs must be cut at the
    // border, not moved or dropped, so the shared columns must equal those of the wide image.
    TestImage narrow(BaseImage_CreateARGB8, 40, HEIGHT), wide(BaseImage_CreateARGB8);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &narrow.Base, nullptr, texture, 0), 0);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(30, 20, "Hig", &wide.Base, nullptr, texture, 0), 0);
    int wrong = 0;
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < 40; x++) wrong += narrow.At(x, y) != wide.At(x, y);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(wide.Count([](uint32_t v) { return v >> 24 == 0xFF; }), 20);

    TestImage cut(BaseImage_CreateARGB8), abc(BaseImage_CreateARGB8);
    // These two forms take no font handle. The length 3 must stop the text after "ABC".
    EXPECT_EQ(RenderStringOnBaseImageLen(10, 20, "ABCDE", 3, &cut.Base, nullptr, 0), 0);
    EXPECT_EQ(RenderStringOnBaseImage(10, 20, "ABC", &abc.Base, nullptr, 0), 0);
    EXPECT_EQ(cut.Differences(abc), 0);
    EXPECT_GT(abc.Count([](uint32_t v) { return v >> 24 == 0xFF; }), 20);

    TestImage untouched(BaseImage_CreateARGB8), small(BaseImage_CreateARGB8, 8, 8);
    // The edge image must suit the text image: 8 by 8 beside 160 by 96 is refused before anything
    // is drawn.
    EXPECT_EQ(RenderStringOnBaseImageToHandle(0, 0, "A", &untouched.Base, &small.Base, texture, 0), -1);
    // Base-image drawing needs a texture-cache font, and the memory-image call below needs the
    // opposite kind. That call returns -1 even for empty text, which gives 0 with a suitable font,
    // so the font kind is judged first.
    EXPECT_EQ(RenderStringOnBaseImageToHandle(0, 0, "A", &untouched.Base, nullptr, memory, 0), -1);
    EXPECT_EQ(RenderStringOnMemoryImageToHandle(0, 0, "", 0xFFFFFF, 0, &untouched.Base, nullptr, texture, 0, nullptr),
              -1);
    EXPECT_EQ(RenderStringOnBaseImageToHandle(0, 0, "", &untouched.Base, nullptr, texture, 0), 0);
    // An edge image cannot stand in for the missing text image.
    EXPECT_EQ(RenderStringOnBaseImageToHandle(0, 0, "A", nullptr, &untouched.Base, texture, 0), -1) << "no image";
    // One count covers the refused calls and the empty string together: none of them may leave a
    // pixel behind.
    EXPECT_EQ(untouched.Count([](uint32_t v) { return v != 0; }), 0);
    DeleteFontHandle(texture);
    DeleteFontHandle(memory);
}

} // namespace

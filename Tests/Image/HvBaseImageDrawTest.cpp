// Drawing into images: circle spans and outlines, lines, and the fills.
#include "HvImageTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The image as text, '#' where a pixel was written (non-zero).
std::string Shape(BASEIMAGE* image)
{
    // Rows are joined with a newline after each, so the pixel at (x, y) is character y * (Width +
    // 1) + x; the tests rely on this layout. Rows are stepped by Pitch, which keeps padding bytes
    // out of the text. One byte is read per pixel, so the function suits 8-bit palette images.
    std::string out;
    for (int y = 0; y < image->Height; y++) {
        for (int x = 0; x < image->Width; x++) {
            out += static_cast<uint8_t*>(image->GraphData)[y * image->Pitch + x] != 0 ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

// A square palette image cleared to index 0, so that any non-zero byte Shape finds was put there
// by the drawing call under test.
struct Canvas {
    ImageHolder Image;
    explicit Canvas(int size)
    {
        // EXPECT is used because googletest's ASSERT macros contain a return statement with a
        // value-less failure, which a constructor cannot hold.
        EXPECT_EQ(BaseImage_CreatePal8(size, size, Image.get(), 0), 0);
        memset(Image->GraphData, 0, static_cast<size_t>(Image->Pitch) * size);
    }
};

TEST(ImageDrawing, CirclesFillSpansAndPlotOutlines)
{
    // Radius 0 is a single pixel. A negative radius is accepted: as an outline -1 gives the same
    // pixels as 1, but filled it leaves just the pixels above and below the centre.
    // ReferenceCircle shows why: the middle span runs from cx + 1 to cx - 1 and is empty, while
    // the rows at cy - 1 and cy + 1 get a span of half width 0.
    const struct {
        int Radius, Fill;
        const char* Expected;
    } cases[] = {
        {0, 1, ".....\n.....\n..#..\n.....\n.....\n"},
        {1, 1, ".....\n..#..\n.###.\n..#..\n.....\n"},
        {1, 0, ".....\n..#..\n.#.#.\n..#..\n.....\n"},
        {2, 1, ".###.\n#####\n#####\n#####\n.###.\n"},
        {2, 0, ".###.\n#...#\n#...#\n#...#\n.###.\n"},
        {-1, 0, ".....\n..#..\n.#.#.\n..#..\n.....\n"},
        {-1, 1, ".....\n..#..\n.....\n..#..\n.....\n"},
    };
    for (const auto& c : cases) {
        Canvas canvas(5);
        // Colour index 7 of the colour cube is pure red.
        ASSERT_EQ(BaseImage_DrawCircle(canvas.Image.get(), 2, 2, c.Radius, 255, 0, 0, 0, c.Fill), 0);
        EXPECT_EQ(Shape(canvas.Image.get()), c.Expected) << "radius " << c.Radius << " fill " << c.Fill;
    }
    Canvas red(5);
    BaseImage_DrawCircle(red.Image.get(), 2, 2, 0, 255, 0, 0, 0, 1);
    EXPECT_EQ(static_cast<uint8_t*>(red.Image->GraphData)[2 * red.Image->Pitch + 2], 7) << "the nearest index";

    Canvas clipped(5);
    // The centre lies two rows above the image, so rows 0 and 1 are the circle's rows at +2 and
    // +3. A filled radius 3 is 5 and 3 pixels wide there, which gives the two lines expected
    // below.
    ASSERT_EQ(BaseImage_DrawCircle(clipped.Image.get(), 2, -2, 3, 255, 0, 0, 0, 1), 0);
    EXPECT_EQ(Shape(clipped.Image.get()), "#####\n.###.\n.....\n.....\n.....\n");
    Canvas outside(5);
    // A circle that misses the image altogether is still a success: the call returns 0 and no
    // pixel changes.
    ASSERT_EQ(BaseImage_DrawCircle(outside.Image.get(), 40, 40, 3, 255, 0, 0, 0, 1), 0);
    EXPECT_EQ(Shape(outside.Image.get()), Shape(Canvas(5).Image.get()));

    ImageHolder rgb;
    ASSERT_EQ(BaseImage_CreateRGB8(3, 3, rgb.get()), 0);
    memset(rgb->GraphData, 0, static_cast<size_t>(rgb->Pitch) * 3);
    // Pixel (0, 1) is the left end of the middle row of a radius 1 circle. The colour has three
    // different components, so a swapped or missing byte would show.
    BaseImage_DrawCircle(rgb.get(), 1, 1, 1, 1, 2, 3, 0, 1);
    EXPECT_EQ(PixelOf(rgb.get(), 0, 1), (RGBA{1, 2, 3, 0})) << "all three bytes";
}

TEST(ImageDrawing, LargerCirclesHaveTheirRowWidthsAndOutlinesOnTheirEdges)
{
    // Widths of the filled rows from the top, each row centred on the centre column.
    const struct {
        // Rows holds 2 * Radius + 1 widths. They are odd, so width / 2 rounded down is the number
        // of pixels on either side of the centre column.
        int Radius;
        std::vector<int> Rows;
    } cases[] = {
        {3, {3, 5, 7, 7, 7, 5, 3}},
        {4, {3, 7, 7, 9, 9, 9, 7, 7, 3}},
        {5, {5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}},
    };
    // The largest radius, 5, covers rows and columns 1 to 11 of 13. The free border makes a circle
    // drawn too large visible instead of letting clipping hide it.
    const int size = 13, centre = 6;
    for (const auto& c : cases) {
        Canvas filled(size), outline(size);
        ASSERT_EQ(BaseImage_DrawCircle(filled.Image.get(), centre, centre, c.Radius, 255, 0, 0, 0, 1), 0);
        ASSERT_EQ(BaseImage_DrawCircle(outline.Image.get(), centre, centre, c.Radius, 255, 0, 0, 0, 0), 0);
        std::string expected;
        for (int y = 0; y < size; y++) {
            int row = y - (centre - c.Radius);
            // A half width of -1 marks rows the circle does not reach. For radius 3 the first row
            // is y = 3: row 0, width 3, half 1, so columns 5 to 7 are set.
            int half = row >= 0 && row < static_cast<int>(c.Rows.size()) ? c.Rows[static_cast<size_t>(row)] / 2 : -1;
            for (int x = 0; x < size; x++) expected += half >= 0 && x >= centre - half && x <= centre + half ? '#' : '.';
            expected += '\n';
        }
        EXPECT_EQ(Shape(filled.Image.get()), expected) << "radius " << c.Radius;
        // The outline is compared by two rules instead of an exact picture: it may not leave the
        // filled shape, and it must hold both ends of the filled rows. Pixels between those ends
        // are left open.
        const std::string ring = Shape(outline.Image.get());
        for (size_t i = 0; i < ring.size(); i++) {
            if (ring[i] == '#') {
                EXPECT_EQ(expected[i], '#') << "radius " << c.Radius << ": outline outside at " << i;
            }
        }
        // Both ends of every filled row are on the outline.
        for (int y = 0; y < size; y++) {
            size_t line = static_cast<size_t>(y) * (size + 1);
            // A text row is size + 1 characters long, and rfind starts at its last pixel, just
            // before the newline. On an empty row find runs on into a later row, so the next line
            // compares the result with the end of this row before either position is used.
            size_t left = expected.find('#', line), right = expected.rfind('#', line + size - 1);
            if (left == std::string::npos || left >= line + size) continue;
            EXPECT_EQ(ring[left], '#') << "radius " << c.Radius << " row " << y;
            EXPECT_EQ(ring[right], '#') << "radius " << c.Radius << " row " << y;
        }
    }
}

TEST(ImageDrawing, LinesExcludeTheirEndAndChangeLate)
{
    // The start point is drawn and the end point is not, so equal points draw nothing. From (0, 0)
    // to (4, 2) the error grows by 2 a step and y moves when it reaches 4: columns 0 and 1 stay on
    // row 0, columns 2 and 3 on row 1, and (4, 2) is left out.
    const struct {
        int X1, Y1, X2, Y2;
        const char* Expected;
    } cases[] = {
        {0, 0, 4, 2, "##...\n..##.\n.....\n.....\n.....\n"},
        {0, 0, 1, 1, "#....\n.....\n.....\n.....\n.....\n"},
        {0, 0, 0, 3, "#....\n#....\n#....\n.....\n.....\n"},
        {3, 3, 3, 3, ".....\n.....\n.....\n.....\n.....\n"},
        {-3, 4, 9, 4, ".....\n.....\n.....\n.....\n#####\n"},
        {4, 0, 0, 4, "....#\n...#.\n..#..\n.#...\n.....\n"},
    };
    for (const auto& c : cases) {
        Canvas canvas(5);
        ASSERT_EQ(BaseImage_DrawLine(canvas.Image.get(), c.X1, c.Y1, c.X2, c.Y2, 255, 0, 0, 0), 0);
        EXPECT_EQ(Shape(canvas.Image.get()), c.Expected) << c.X1 << "," << c.Y1 << " to " << c.X2 << "," << c.Y2;
    }
}

// The plain walks, step by step from the first point, as a reference: the
// library starts its walks where they enter the image and skips circles that
// miss it or cover it whole, and must still give the same pixels.
std::string ReferenceLine(int size, int x1, int y1, int x2, int y2)
{
    // The text has the layout Shape produces, newlines included, so the two strings can be
    // compared directly.
    std::string out(static_cast<size_t>(size) * (size + 1), '.');
    for (int y = 0; y < size; y++) out[static_cast<size_t>(y) * (size + 1) + size] = '\n';
    if (x1 == x2 && y1 == y2) return out;
    int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    int x = x1, y = y1, e = 0;
    // The longer axis moves by one in each step. Over the whole walk the error receives the
    // shorter distance once per step and gives back the longer distance once per sideways move, so
    // both coordinates arrive together and the loop ends exactly at (x2, y2).
    while (x != x2 || y != y2) {
        if (x >= 0 && x < size && y >= 0 && y < size) out[static_cast<size_t>(y) * (size + 1) + x] = '#';
        if (dy > dx) {
            e += dx;
            if (e >= dy) e -= dy, x += sx;
            y += sy;
        } else {
            // Equal distances take this branch too: the error then reaches dx in every step and
            // both coordinates move, giving a clean diagonal.
            e += dy;
            if (e >= dx) e -= dx, y += sy;
            x += sx;
        }
    }
    return out;
}

std::string ReferenceCircle(int size, int cx, int cy, int r, bool fill)
{
    std::string out(static_cast<size_t>(size) * (size + 1), '.');
    for (int y = 0; y < size; y++) out[static_cast<size_t>(y) * (size + 1) + size] = '\n';
    // All writes of the circle pass through this bounds check, so the walk itself can ignore the
    // image's edges.
    auto plot = [&](int px, int py) {
        if (px >= 0 && px < size && py >= 0 && py < size) out[static_cast<size_t>(py) * (size + 1) + px] = '#';
    };
    // A negative half width makes the loop empty, which the filled circle of radius -1 depends on.
    auto span = [&](int row, int half) {
        for (int px = cx - half; px <= cx + half; px++) plot(px, row);
    };
    // Only the eighth of the circle from the axis to the diagonal is walked, and the rest is
    // mirrored. f decides when x shrinks. Radius 2 starts with f = -1; after stepY y is 1 and f is
    // 5, so x drops to 1 and f to 1; the next stepY makes y 2 and ends the walk.
    int x = r, y = 0, f = 3 - 2 * r;
    // y grows before its new value enters f, and stepX likewise shrinks x first. Swapping the
    // parts of either step would change which pixels are chosen.
    auto stepY = [&] { y++, f += 4 * y + 2; };
    auto stepX = [&] { x--, f -= 4 * x; };
    if (fill) {
        span(cy, x);
        // The rows at cy + x and cy - x are drawn just before x shrinks, when y is the widest half
        // width those rows will get.
        if (f >= 0) span(cy + x, y), span(cy - x, y), stepX();
        for (;;) {
            stepY();
            if (x < y) break;
            span(cy + y, x), span(cy - y, x);
            if (f >= 0) span(cy + x, y), span(cy - x, y), stepX();
        }
        return out;
    }
    // y is still 0 here, so these are the four ends on the axes, plotted before the first step.
    plot(cx - x, cy), plot(cx + x, cy), plot(cx + y, cy + x), plot(cx - y, cy - x);
    if (f >= 0) stepX();
    for (;;) {
        stepY();
        if (x < y) break;
        // The eight mirror images of one walked point: both signs of x and y, and the same with
        // the coordinates exchanged.
        const int points[8][2] = {{-x, y}, {x, y}, {-x, -y}, {x, -y}, {-y, x}, {y, x}, {-y, -x}, {y, -x}};
        for (const auto& p : points) plot(cx + p[0], cy + p[1]);
        if (f >= 0) stepX();
    }
    return out;
}

TEST(ImageDrawing, ShortenedWalksGiveThePlainWalksPixels)
{
    const int size = 16;
    // The seed is fixed, so each run tries the same shapes and a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&](int range) {
        // Unsigned arithmetic wraps by definition, which the generator needs. The low eight bits
        // are dropped because they repeat quickly, and the result lies from -range to range: 24
        // gives 49 values, 0 to 48, less 24.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
    };
    for (int i = 0; i < 400; i++) {
        // Ends near the image and far from it, on every side.
        int range = i % 2 ? 24 : 3000;
        // Initialisers in one declaration are evaluated from left to right, so the four
        // coordinates take the same random values with any compiler. As call arguments their order
        // would be open.
        int x1 = next(range), y1 = next(range), x2 = next(range), y2 = next(range);
        Canvas canvas(size);
        ASSERT_EQ(BaseImage_DrawLine(canvas.Image.get(), x1, y1, x2, y2, 255, 0, 0, 0), 0);
        ASSERT_EQ(Shape(canvas.Image.get()), ReferenceLine(size, x1, y1, x2, y2))
            << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
    for (int i = 0; i < 300; i++) {
        // Every third radius lies from 0 to 120, large enough to cover the whole 16 x 16 image;
        // the others lie from -30 to 30, negative ones included. Filling alternates with i, and as
        // 2 and 3 share no factor both kinds meet filled and outlined circles.
        int cx = next(40), cy = next(40), r = i % 3 == 0 ? next(60) + 60 : next(30);
        bool fill = i % 2 == 0;
        Canvas canvas(size);
        ASSERT_EQ(BaseImage_DrawCircle(canvas.Image.get(), cx, cy, r, 255, 0, 0, 0, fill ? 1 : 0), 0);
        ASSERT_EQ(Shape(canvas.Image.get()), ReferenceCircle(size, cx, cy, r, fill))
            << "centre " << cx << "," << cy << " radius " << r << " fill " << fill;
    }
}

TEST(ImageDrawing, RectangleFillsClipAndRefuse)
{
    Canvas canvas(5);
    // The rectangle is given as left, top, width and height: 1000 columns from -10 cross the whole
    // image, and height 2 from row 1 fills rows 1 and 2.
    EXPECT_EQ(BaseImage_FillRect(canvas.Image.get(), -10, 1, 1000, 2, 9, 0, 0, 0), 0);
    EXPECT_EQ(Shape(canvas.Image.get()), ".....\n#####\n#####\n.....\n.....\n");
    // The offset Pitch is the first pixel of row 1. On a palette image the fill stores red as the
    // index, where DrawCircle looks up the nearest colour.
    EXPECT_EQ(static_cast<uint8_t*>(canvas.Image->GraphData)[canvas.Image->Pitch], 9) << "the red argument itself";
    Canvas untouched(5);
    // Columns -10 to -6 lie left of the image. That succeeds without drawing, while an empty
    // width, or a left edge at or beyond the image's width, is refused with -1.
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), -10, 0, 5, 5, 9, 0, 0, 0), 0);
    EXPECT_EQ(Shape(untouched.Image.get()), Shape(Canvas(5).Image.get()));
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), 0, 0, 0, 5, 9, 0, 0, 0), -1);
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), 5, 0, 1, 1, 9, 0, 0, 0), -1);
    ImageHolder xrgb;
    ASSERT_EQ(BaseImage_CreateXRGB8(2, 2, xrgb.get()), 0);
    BaseImage_FillColor(xrgb.get(), 255, 0, 0, 0);
    // The alpha passed to the fill was 0, yet the top byte of an XRGB pixel is written as 0xFF.
    for (int i = 0; i < 4; i++) EXPECT_EQ(static_cast<uint32_t*>(xrgb->GraphData)[i], 0xFFFF0000u);
}

// A block-compressed image the drawing cannot expand (BC7) is refused by every operation and left as it was.
TEST(ImageDrawing, AnImageThatCannotBeExpandedIsNotDrawnInto)
{
    // The lambdas capture nothing and so convert to plain function pointers, which lets calls with
    // different parameters share one loop.
    const struct {
        const char* Name;
        int (*Draw)(BASEIMAGE* image);
    } draws[] = {
        {"filled circle", [](BASEIMAGE* i) { return BaseImage_DrawCircle(i, 2, 2, 1, 255, 0, 0, 255, 1); }},
        {"circle outline", [](BASEIMAGE* i) { return BaseImage_DrawCircle(i, 2, 2, 1, 255, 0, 0, 255, 0); }},
        {"line", [](BASEIMAGE* i) { return BaseImage_DrawLine(i, 0, 0, 3, 3, 255, 0, 0, 255); }},
        {"fill", [](BASEIMAGE* i) { return BaseImage_FillColor(i, 255, 0, 0, 255); }},
        {"rectangle", [](BASEIMAGE* i) { return BaseImage_FillRect(i, 0, 0, 2, 2, 255, 0, 0, 255); }},
    };
    for (const auto& d : draws) {
        ImageHolder image;
        // The record is put together by hand: an ARGB8 description whose FormatKind is then
        // replaced. A 4 x 4 image is a single BC7 block of 16 bytes, hence the size allocated
        // below.
        BaseImage_DescribeARGB8(&image->ColorData);
        image->ColorData.FormatKind = 6;
        image->Width = image->Height = 4;
        image->GraphData = Memory_AllocZero(16, HV_HERE);
        ASSERT_NE(image->GraphData, nullptr);
        EXPECT_EQ(d.Draw(image.get()), -1) << d.Name;
        // The unchanged FormatKind shows that the refusal came without a conversion of the image
        // first.
        EXPECT_EQ(image->ColorData.FormatKind, 6) << d.Name;
        const uint8_t* block = static_cast<const uint8_t*>(image->GraphData);
        for (int i = 0; i < 16; i++) EXPECT_EQ(block[i], 0) << d.Name << " byte " << i;
    }
}

TEST(ImageTransforms, FillColorWritesEveryPixelButNotThePadding)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateRGB8(3, 2, image.get()), 0);
    // A row holds 3 * 3 = 9 pixel bytes and then padding. Filling everything with 0xAB first makes
    // byte 9, the first padding byte, reveal a fill that runs on to the end of the pitch.
    memset(image->GraphData, 0xAB, static_cast<size_t>(image->Pitch) * 2);
    ASSERT_EQ(BaseImage_FillColor(image.get(), 1, 2, 3, 4), 0);
    const uint8_t* p = static_cast<const uint8_t*>(image->GraphData);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) EXPECT_EQ(PixelOf(image.get(), x, y), (RGBA{1, 2, 3, 0}));
        EXPECT_EQ(p[y * image->Pitch + 9], 0xAB);
    }
    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(2, 1, palette.get(), 0), 0);
    BaseImage_FillColor(palette.get(), 0x123, 0, 0, 0);
    EXPECT_EQ(static_cast<uint8_t*>(palette->GraphData)[1], 0x23) << "palette images take the low byte of red";
    // The lowest 32-bit integer has no positive counterpart in its type, so it comes back
    // unchanged.
    EXPECT_EQ(Math_AbsInt(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Math_AbsInt(-5), 5);
}

} // namespace

// Software drawing: the per-pixel blend of every mode and both colour types,
// the bright colour, and the pixel, line, box, circle, oval and flood-fill
// drawers against pixels the tests work out themselves.
#include "HvMemImgTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Every write of the add mode with colour 1 adds one to the blue byte: the image counts writes.
void CountWrites()
{
    // Order matters: SetDrawState takes the blend mode and the bright colour as well as the area,
    // so the tests call it first and this afterwards. The other way round, the count mode would be
    // replaced.
    MemImg_SetDrawBlendMode(2, 255);
    // Full white leaves the colour unscaled. With a bright of 0x808080 the colour 1 would become 1
    // * 128 >> 8 = 0 and nothing would be counted.
    MemImg_SetDrawBright(0xFFFFFF);
}

// The image as rows of characters: '.' for 0, otherwise the value as a digit (counted writes).
std::string Shape(const ImageHolder& image)
{
    // Each row ends in a newline, the last one too, so expected strings and Joined must end the
    // same way. Values of 10 and above all print as '#', so compare raw pixels where such values
    // matter.
    std::string out;
    for (int y = 0; y < image.Image.Height; y++) {
        for (int x = 0; x < image.Image.Width; x++) {
            uint32_t v = image.Get(x, y);
            out += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : '#';
        }
        out += '\n';
    }
    return out;
}

using PixelSet = std::set<std::pair<int, int>>;

// Collects the coordinates of the non-zero pixels. It stands for what was drawn only if the image
// started at 0 and the drawn value is not 0, which is why the shape helpers below use colour 1 on
// a zeroed image.
PixelSet Written(const ImageHolder& image)
{
    PixelSet out;
    for (int y = 0; y < image.Image.Height; y++) {
        for (int x = 0; x < image.Image.Width; x++) {
            if (image.Get(x, y) != 0) out.insert({x, y});
        }
    }
    return out;
}

// The pixels of a shape given as half-widths by row: row y0 + first + i covers x0 - h .. x0 + h - shiftX.
PixelSet Rows(int x0, int y0, int first, const std::vector<int>& halfWidths, int shiftX = 0)
{
    // Rows(15, 15, -1, {0, 1, 0}) gives the plus sign of radius 1: x 15 in row 14, x 14 to 16 in
    // row 15, x 15 in row 16. A shiftX of 1 takes away the rightmost column, so half-width 5
    // covers 10 to 19 instead of 10 to 20.
    PixelSet out;
    for (size_t i = 0; i < halfWidths.size(); i++) {
        int h = halfWidths[i];
        for (int x = x0 - h; x <= x0 + h - shiftX; x++) out.insert({x, y0 + first + static_cast<int>(i)});
    }
    return out;
}

// Symmetric half-widths: rows 0, ±1, ... from the centre outwards.
std::vector<int> Mirrored(const std::vector<int>& fromCentre)
{
    // Stopping one short of rend keeps the centre row from appearing twice: {2, 2, 1} gives {1, 2}
    // and then {2, 2, 1}, five rows in all. The input must hold at least the centre row, since an
    // empty vector has no element to step back over.
    std::vector<int> out(fromCentre.rbegin(), fromCentre.rend() - 1);
    out.insert(out.end(), fromCentre.begin(), fromCentre.end());
    return out;
}

// ---- The per-pixel operation -------------------------------------------------------

struct Channels {
    // Channel values in the range of their colour type: 0 to 31, 0 to 63 and 0 to 31 for type 0, 0
    // to 255 for type 1. They are signed so that target - d in the blend can go negative.
    int R, G, B;
};

// Type 0 packs red, green and blue as 5, 6 and 5 bits. Type 1 uses 8 bits each; its top byte is
// dropped here and has to be handed back through Join.
Channels Split(int type, uint32_t v)
{
    if (type == 0) return {static_cast<int>(v >> 11 & 31), static_cast<int>(v >> 5 & 63), static_cast<int>(v & 31)};
    return {static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)};
}

// The top byte of a type 1 result comes from the top argument. ExpectedBlend passes the old pixel,
// so a blended write is expected to keep the pixel's top byte rather than the colour's.
uint32_t Join(int type, Channels c, uint32_t top)
{
    if (type == 0) return static_cast<uint32_t>(c.R << 11 | c.G << 5 | c.B);
    return (top & 0xFF000000) | static_cast<uint32_t>(c.R << 16 | c.G << 8 | c.B);
}

// The blend of one channel as the modes define it; max is the channel's largest value.
int BlendChannel(int type, int mode, int p, int s, int d, int max)
{
    // The shift is the channel's bit width, so a product is scaled by 1/32, 1/64 or 1/256 and not
    // by the largest value. Multiplying white by white therefore loses one step: 31 * 31 >> 5 is
    // 30, and 255 * 255 >> 8 is 254.
    int shift = max == 63 ? 6 : max == 31 ? 5 : 8;
    auto weighted = [&](int target) {
        // The two types round differently, and the tests demand exact values. Type 0 divides by
        // 255 and truncates towards zero: from 31 to 0 at p 128 it is 31 - 15 = 16. Type 1 shifts
        // by 8, which rounds down: from 255 to 0 at p 128 it is 32640 >> 8 = 127. At p 255 type 0
        // reaches the target, while type 1 going from 0 to 255 stops at 254.
        if (type == 0) return d + p * (target - d) / 255;
        return ((target - d) * p + d * 256) >> 8;
    };
    switch (mode) {
    case 1: return weighted(s);
    // The plain multiply does not use p; mode 11 is the variant that moves from the pixel towards
    // the same product by the weight p.
    case 4: return (s * d) >> shift;
    case 10: return weighted(max - s);
    case 11: return weighted((s * d) >> shift);
    default: return d;
    }
}

// Works out the pixel a single write should leave, for the modes that treat the channels apart.
// Modes 2 and 3 have no case here, because their packed arithmetic lets neighbouring channels
// affect each other; PackedAddAndSubtract lists their results as constants.
uint32_t ExpectedBlend(int type, int mode, int p, uint32_t s, uint32_t d)
{
    // Mode 0 and mode 1 at full weight are plain stores. They must be taken before the formula,
    // which would give 254 instead of 255 for type 1 and keep the pixel's top byte, whereas a
    // store writes the colour's own top byte. Type 0 keeps the low 16 bits of the colour.
    if (mode == 0 || (mode == 1 && p == 255)) return type == 0 ? s & 0xFFFF : s;
    if (mode == 1 && p == 0) return d;
    Channels cs = Split(type, s), cd = Split(type, d);
    int rMax = type == 0 ? 31 : 255, gMax = type == 0 ? 63 : 255;
    Channels out = {BlendChannel(type, mode, p, cs.R, cd.R, rMax), BlendChannel(type, mode, p, cs.G, cd.G, gMax),
                    BlendChannel(type, mode, p, cs.B, cd.B, rMax)};
    return Join(type, out, d);
}

TEST(MemImgBlend, PerChannelModesOfBothColourTypes)
{
    // Type 1 colours and pixels carry different top bytes, such as 0x80 against 0x44, so the
    // comparison shows whether a mode took the top byte from the colour or from the pixel.
    const uint32_t colours[2][3] = {{0xFFFF, 0x1234, 0xA5C3}, {0x80FFFFFF, 0x00123456, 0x33A5C30F}};
    const uint32_t pixels[2][3] = {{0x0000, 0x7BEF, 0xC618}, {0x00000000, 0x447F7F7F, 0xFF0A50F0}};
    for (int type : {0, 1}) {
        for (int mode : {0, 1, 4, 10, 11}) {
            for (int p : {0, 1, 128, 254, 255}) {
                for (uint32_t s : colours[type]) {
                    for (uint32_t d : pixels[type]) {
                        // The state is set again for each combination, so nothing carries over
                        // from the one before.
                        SetDrawState(0, 0, 4, 4, mode, p);
                        ImageHolder image(4, 4, type, d);
                        // Unequal x and y make a swap of the coordinates show up as a wrong pixel.
                        MemImg_DrawPixel(image.get(), 1, 2, s);
                        ASSERT_EQ(image.Get(1, 2), ExpectedBlend(type, mode, p, s, d))
                            << "type " << type << " mode " << mode << " p " << p << std::hex << " s " << s
                            << " d " << d;
                        // Also checks that no other pixel moved. The count is 0 rather than 1 when
                        // the blend happens to give the old value back, as with p 0.
                        ASSERT_EQ(image.CountOther(d), image.Get(1, 2) != d ? 1 : 0);
                    }
                }
            }
        }
    }
}

TEST(MemImgBlend, PackedAddAndSubtract)
{
    // Where low bits do take part, the results differ from plain channel arithmetic and are fixed
    // here as they are. In type 0, 0x0061 plus 0x00B2 has greens 3 and 5 but the result 0x00F3
    // holds green 7, not 8. Subtracting 0 from 0 leaves 1 in red and green for type 1, and 1 in
    // red for type 0. An add that overflows red saturates the channels and leaves the carry in the
    // top byte: 0x01FFFFFF. Param 0 leaves the pixel exactly as it was.
    const struct {
        int Type, Mode, Param;
        uint32_t Colour, Pixel, Expected;
    } cases[] = {
        // Exact where no low bit of green or red takes part.
        {1, 2, 255, 0x00302820, 0x00402010, 0x00704830},
        {1, 2, 128, 0x00FF0000, 0x00000000, 0x00800000},
        {1, 2, 255, 0x00202020, 0x00F0F0F0, 0x01FFFFFF},
        {1, 2, 255, 0x00808080, 0x00808080, 0x01FFFFFF},
        {1, 3, 255, 0x00000000, 0x00000000, 0x00010100},
        {1, 3, 255, 0x00402010, 0x00213F41, 0x00001F31},
        {1, 3, 255, 0x00202010, 0x00613F41, 0x00411F31},
        {0, 2, 255, 0x0061, 0x00B2, 0x00F3},
        {0, 2, 255, 0x1082, 0x2104, 0x3186},
        {0, 2, 255, 0xFFFF, 0x8410, 0xFFFF},
        {0, 3, 255, 0x0000, 0x0000, 0x0800},
        {0, 3, 255, 0x1082, 0x39C7, 0x2945},
        {1, 2, 0, 0x00FFFFFF, 0x00123456, 0x00123456},
        {1, 3, 0, 0x00FFFFFF, 0x00123456, 0x00123456},
        {0, 2, 0, 0xFFFF, 0x1234, 0x1234},
    };
    for (const auto& c : cases) {
        SetDrawState(0, 0, 2, 2, c.Mode, c.Param);
        ImageHolder image(2, 2, c.Type, c.Pixel);
        MemImg_DrawPixel(image.get(), 0, 0, c.Colour);
        EXPECT_EQ(image.Get(0, 0), c.Expected)
            << std::hex << "type " << c.Type << " mode " << c.Mode << " colour " << c.Colour << " pixel " << c.Pixel;
    }
}

TEST(MemImgBlend, BrightColourAndRefusals)
{
    // Bright scales each channel by value * bright >> 8: at 0x80 that is 31 * 128 >> 8 = 15 and 63
    // * 128 >> 8 = 31, which pack to 0x7BEF. Pure white is the exception and changes nothing; one
    // step below it, 0xFFFFFE, already turns 0xFFFF into 0xF7DE. The top byte of the bright colour
    // has no effect, and the colour's own top byte passes through.
    const struct {
        int Type;
        uint32_t Bright, Colour, Expected;
    } bright[] = {
        {0, 0xFFFFFF, 0xFFFF, 0xFFFF}, {0, 0x00FF00FF, 0xFFFF, 0xF01E}, {0, 0xFFFFFE, 0xFFFF, 0xF7DE},
        {0, 0x808080, 0xFFFF, 0x7BEF}, {1, 0x808080, 0xAAFFFFFF, 0xAA7F7F7F}, {1, 0xFF000000, 0x12345678, 0x12000000},
    };
    for (const auto& b : bright) {
        SetDrawState(0, 0, 2, 2, 0, 0, b.Bright);
        ImageHolder image(2, 2, b.Type, 0);
        MemImg_DrawPixel(image.get(), 1, 1, b.Colour);
        EXPECT_EQ(image.Get(1, 1), b.Expected) << std::hex << "bright " << b.Bright;
    }
    // Type 0 is used because its division by 255 reaches the target exactly at full weight: 0xF81F
    // has red 31, green 0, blue 31 and inverts to 0, 63, 0. Type 1 can fall one short, as
    // BlendChannel shows.
    SetDrawState(0, 0, 2, 2, 10, 255);
    ImageHolder inverted(2, 2, 0, 0x1234);
    MemImg_DrawPixel(inverted.get(), 0, 0, 0xF81F);
    EXPECT_EQ(inverted.Get(0, 0), 0x07E0u) << "mode 10 at 255 writes the inverted colour";

    // Mode numbers without a pixel operation leave the pixel untouched instead of falling back to
    // a plain store. The param of 128 rules out a zero weight as the reason.
    for (int mode : {5, 7, 9, 12, -1}) {
        SetDrawState(0, 0, 2, 2, mode, 128);
        ImageHolder image(2, 2, 1, 0x00123456);
        MemImg_DrawPixel(image.get(), 0, 0, 0x00FFFFFF);
        EXPECT_EQ(image.Get(0, 0), 0x00123456u) << "mode " << mode;
    }
    // Drawing accepts colour types 0 and 1 without a palette and without per-pixel alpha; each row
    // breaks one of these conditions.
    const struct {
        int Type, Palette, Alpha;
    } refused[] = {{1, 1, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {3, 0, 0}};
    // The shapes all overlap the 2 x 2 image and use a non-zero colour, so an unchanged image
    // means the drawer refused it, not that the shape was clipped away.
    for (const auto& r : refused) {
        SetDrawState(0, 0, 2, 2);
        ImageHolder image(2, 2, r.Type, 0, r.Palette, r.Alpha);
        MemImg_DrawPixel(image.get(), 0, 0, 0xFFFFFFFF);
        MemImg_DrawFilledBox(image.get(), nullptr, 0xFFFFFFFF);
        MemImg_DrawLine(image.get(), 0, 0, 2, 2, 0xFFFFFFFF);
        MemImg_DrawCircle(image.get(), 1, 1, 1, 0xFFFFFFFF, 1, 0, 0);
        MemImg_DrawOval(image.get(), 1, 1, 1, 1, 0xFFFFFFFF, 0, 0, 0);
        EXPECT_EQ(image.CountOther(0), 0) << "type " << r.Type << " palette " << r.Palette << " alpha " << r.Alpha;
    }
}

TEST(MemImgBlend, EveryDrawerAppliesTheSamePixelOperation)
{
    // DrawPixel serves as the reference, so modes 2 and 3 can be checked as well without an
    // expected formula. Weight 100 and a tinted bright colour make a drawer that skips either step
    // give a different value.
    for (int type : {0, 1}) {
        for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
            uint32_t colour = type == 0 ? 0xA5C3 : 0x33A5C30F, base = type == 0 ? 0x4A69 : 0x00507090;
            SetDrawState(0, 0, 8, 8, mode, 100, 0xC0E0A0);
            ImageHolder single(8, 8, type, base);
            MemImg_DrawPixel(single.get(), 3, 3, colour);
            uint32_t expected = single.Get(3, 3);
            // Each shape covers (3, 3) exactly once. The circle and the oval are filled for that
            // reason: their outlines would pass around the centre, and a second write would blend
            // twice.
            ImageHolder box(8, 8, type, base), line(8, 8, type, base), circle(8, 8, type, base), oval(8, 8, type, base);
            MemImg_DrawFilledBoxXY(box.get(), 2, 2, 5, 5, colour);
            MemImg_DrawLine(line.get(), 0, 3, 8, 3, colour);
            MemImg_DrawCircle(circle.get(), 3, 3, 2, colour, 1, 0, 0);
            MemImg_DrawOval(oval.get(), 3, 3, 3, 2, colour, 1, 0, 0);
            for (ImageHolder* image : {&box, &line, &circle, &oval}) {
                EXPECT_EQ(image->Get(3, 3), expected) << "type " << type << " mode " << mode;
            }
        }
    }
}

// A draw area larger than the image never lets a drawer write past the image: a view's neighbours stay.
TEST(MemImgBlend, DrawersStayInsideTheImage)
{
    ImageHolder parent(12, 12, 1, 0x00111111);
    MEMIMG view{};
    // The view shares the parent's pixels, so a stray write lands where the test can see it: view
    // pixel (-1, 0) is parent pixel (3, 4), and view pixel (4, 3) is parent pixel (8, 7).
    MemImg_MakeSubImage(&view, parent.get(), 4, 4, 4, 4);
    ASSERT_EQ(MemImg_IsValid(&view), 1);
    // The area extends past the view on all four sides, so the view's own size has to stop the
    // drawers.
    SetDrawState(-20, -20, 40, 40);
    MemImg_DrawFilledBox(&view, nullptr, 0x00FFFFFF);
    MemImg_DrawFilledBoxXY(&view, -10, -10, 30, 30, 0x00FFFFFF);
    MemImg_DrawLine(&view, -10, 1, 30, 2, 0x00FFFFFF);
    MemImg_DrawLine(&view, 1, -10, 2, 30, 0x00FFFFFF);
    MemImg_DrawCircle(&view, 2, 2, 9, 0x00FFFFFF, 1, 0, 0);
    MemImg_DrawCircle(&view, 2, 2, 5, 0x00FFFFFF, 0, 0, 0);
    MemImg_DrawOval(&view, 2, 2, 9, 4, 0x00FFFFFF, 1, 0, 0);
    MemImg_DrawOval(&view, 2, 2, 4, 9, 0x00FFFFFF, 0, 0, 0);
    MemImg_DrawPixel(&view, 5, 1, 0x00FFFFFF);
    const PIXEL_SET_ENTRY outside[] = {{-1, 0, 0x00FFFFFF, 0}, {4, 3, 0x00FFFFFF, 0}};
    MemImg_DrawPixels(&view, outside, 2);
    // Comes last because the calls before it have made the view one colour. The fill can then
    // reach the far corner (3, 3), which is checked below, while the parent's pixels around it
    // must stay.
    MemImg_FloodFill(&view, 0, 0, 0x00222222, -1);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            if (inside) continue;
            ASSERT_EQ(parent.Get(x, y), 0x00111111u) << x << "," << y;
        }
    }
    EXPECT_EQ(MemImg_GetPixelRaw(&view, 3, 3), 0x00222222u);
    // The view is a bare MEMIMG and not an ImageHolder, so the test releases it itself.
    MemImg_Free(&view);
}

TEST(MemImgPixels, ClipAndRawStores)
{
    // The area is left, top, right, bottom with the last two excluded: x 2 to 5 and y 2 to 4. The
    // points below sit on the last drawable corner and one step past each side.
    SetDrawState(2, 2, 6, 5);
    ImageHolder image(8, 8, 1, 0);
    const struct {
        int X, Y;
        bool Drawn;
    } points[] = {{2, 2, true}, {5, 4, true}, {6, 4, false}, {5, 5, false}, {1, 3, false}, {3, 1, false}};
    for (const auto& p : points) {
        MemImg_DrawPixel(image.get(), p.X, p.Y, 0x00FFFFFF);
        EXPECT_EQ(image.Get(p.X, p.Y) != 0, p.Drawn) << p.X << "," << p.Y;
    }
    // Left equals right, so the area holds no column even though its rows are valid. Pixel (3, 3)
    // was not among the points drawn above, so it is still 0.
    SetDrawState(3, 3, 3, 8);
    MemImg_DrawPixel(image.get(), 3, 3, 0x00ABCDEF);
    EXPECT_EQ(image.Get(3, 3), 0u) << "an empty area draws nothing";

    // A black bright colour and a half blend would turn the entries into something else if
    // DrawPixels applied them. The stored values must come out unchanged.
    SetDrawState(0, 0, 4, 4, 1, 128, 0x000000);
    ImageHolder raw(4, 4, 0, 0);
    // The second entry hits the same pixel as the first and has bits above the low 16, which a
    // type 0 pixel cannot hold. The third lies one column outside. The last field of the fourth
    // entry is 9 and has no effect on the result, so two pixels end up written.
    const PIXEL_SET_ENTRY entries[] = {{1, 1, 0x1234, 0}, {1, 1, 0xBEEF5678, 0}, {4, 0, 0xFFFF, 0}, {0, 3, 0x11, 9}};
    MemImg_DrawPixels(raw.get(), entries, 0);
    EXPECT_EQ(raw.CountOther(0), 0);
    MemImg_DrawPixels(raw.get(), entries, 4);
    EXPECT_EQ(raw.Get(1, 1), 0x5678u) << "the later entry wins, no bright and no blend";
    EXPECT_EQ(raw.Get(0, 3), 0x11u);
    EXPECT_EQ(raw.CountOther(0), 2);
}

// ---- Lines -------------------------------------------------------------------------

PixelSet LinePixels(int x1, int y1, int x2, int y2, RECT area = {0, 0, 16, 16})
{
    // Returns the set of pixels a line writes. The image is at least 16 x 16 and grows with the
    // area, so the area's right and bottom edges lie within or on the image's.
    SetDrawState(area.left, area.top, area.right, area.bottom);
    ImageHolder image(area.right > 16 ? area.right : 16, area.bottom > 16 ? area.bottom : 16, 1, 0);
    MemImg_DrawLine(image.get(), x1, y1, x2, y2, 1);
    return Written(image);
}

// Both ends are included, unlike the line arguments it is compared with: a line from 0 to 10 is
// Span(0, 0, 9), and from 10 to 0 it is Span(0, 1, 10).
PixelSet Span(int y, int from, int to)
{
    PixelSet out;
    for (int x = from; x <= to; x++) out.insert({x, y});
    return out;
}

TEST(MemImgLines, WalksIncludeTheFirstPointOnly)
{
    EXPECT_EQ(LinePixels(0, 0, 10, 0), Span(0, 0, 9));
    EXPECT_EQ(LinePixels(10, 0, 0, 0), Span(0, 1, 10));
    EXPECT_EQ(LinePixels(0, 0, 3, 3), (PixelSet{{0, 0}, {1, 1}, {2, 2}}));
    // The error starts at 2 for a major delta of 4. It rises to 3 after the first point and to 4
    // after the second, where it wraps to 0 and y steps, so the row changes after two pixels.
    EXPECT_EQ(LinePixels(0, 0, 4, 1), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(LinePixels(0, 0, 1, 4), (PixelSet{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(LinePixels(5, 5, 6, 5), (PixelSet{{5, 5}}));
    // The end point is never written, so a line whose ends coincide has no pixels at all.
    EXPECT_EQ(LinePixels(5, 5, 5, 5), PixelSet{});
}

// Lines inside the area follow the error-term walk: error from half the major delta.
TEST(MemImgLines, MatchTheErrorTermWalk)
{
    // A fixed seed repeats the same 200 lines on each run. The arithmetic is unsigned and may wrap
    // freely; the result is taken from the upper bits because the low bits of such a generator
    // repeat in short cycles.
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245 + 12345;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 200; i++) {
        int x1 = next(16), y1 = next(16), x2 = next(16), y2 = next(16);
        PixelSet expected;
        int dx = x2 - x1, dy = y2 - y1, adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        // Equal deltas count as x-major. The halving rounds down, so an odd major delta of 5
        // starts at 2, which decides where the first minor step falls.
        int major = adx >= ady ? adx : ady, minor = adx >= ady ? ady : adx, error = major / 2;
        // Running for major steps leaves out the end point and gives an empty set for a line of
        // length zero.
        for (int n = 0, x = x1, y = y1; n < major; n++) {
            expected.insert({x, y});
            if (adx >= ady) x += sx;
            else y += sy;
            error += minor;
            // One subtraction is enough: the error is below major before the addition and minor is
            // at most major, so the sum stays below twice major.
            if (error >= major) {
                error -= major;
                if (adx >= ady) y += sy;
                else x += sx;
            }
        }
        ASSERT_EQ(LinePixels(x1, y1, x2, y2), expected) << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
}

TEST(MemImgLines, ClipToTheDrawArea)
{
    RECT area = {0, 0, 64, 64};
    // The walk must keep its phase when it enters from outside. Reversed lines also show which end
    // is left out: from 200 to 5 the pixel at 5 is missing, while the one at 63 is the first
    // inside.
    EXPECT_EQ(LinePixels(-5, 5, 10, 5, area), Span(5, 0, 9));
    EXPECT_EQ(LinePixels(5, 5, 200, 5, area), Span(5, 5, 63));
    EXPECT_EQ(LinePixels(200, 5, 5, 5, area), Span(5, 6, 63));
    EXPECT_EQ(LinePixels(0, 64, 40, 64, area), PixelSet{});
    EXPECT_EQ(LinePixels(0, 63, 40, 63, area), Span(63, 0, 39));
    EXPECT_EQ(LinePixels(70, 0, 80, 50, area), PixelSet{});
    // Points far outside, whose x difference does not fit an int: the slope still comes out as 1/2.
    EXPECT_EQ(LinePixels(-2000000000, -1000000000, 2000000000, 1000000000, area), LinePixels(0, 0, 64, 32, area));
    // A steep line leaving through the bottom: every pixel inside, one per row.
    PixelSet steep = LinePixels(10, 50, 20, 100, area);
    // The line starts in row 50 and the last drawable row is 63, which makes 14 rows. Only the
    // start is inside the area, so the count also shows that clipping the end did not change the
    // step in y.
    EXPECT_EQ(steep.size(), 14u);
    for (const auto& p : steep) EXPECT_TRUE(p.first >= 0 && p.first < 64 && p.second >= 50 && p.second < 64);
    // Diagonals through a small area never leave it.
    RECT small = {4, 4, 9, 9};
    // The end point moves from above the area to below it, so the lines cross its sides at varying
    // slopes and some miss it.
    for (int y2 = -3; y2 < 20; y2 += 2) {
        for (const auto& p : LinePixels(0, 0, 14, y2, small)) {
            EXPECT_TRUE(p.first >= 4 && p.first < 9 && p.second >= 4 && p.second < 9) << "to 14," << y2;
        }
    }
}

TEST(MemImgLines, StateAndArrays)
{
    // With this bright each full channel is halved: 255 becomes 127 and 31 becomes 15. The type 1
    // line keeps the colour's top byte 0xAA because mode 0 stores the whole value.
    SetDrawState(0, 0, 4, 4, 0, 0, 0x808080);
    ImageHolder wide(4, 4, 1, 0), narrow(4, 4, 0, 0);
    MemImg_DrawLine(wide.get(), 0, 0, 4, 0, 0xAAFFFFFF);
    MemImg_DrawLine(narrow.get(), 0, 0, 4, 0, 0xFFFF);
    EXPECT_EQ(wide.Get(2, 0), 0xAA7F7F7Fu);
    EXPECT_EQ(narrow.Get(3, 0), 0x7BEFu);
    // Mode 7 has no pixel operation, and mode 1 with param 0 has no weight; either way the line
    // must leave the image alone.
    for (int mode : {7, 1}) {
        SetDrawState(0, 0, 4, 4, mode, 0);
        ImageHolder image(4, 4, 1, 0);
        MemImg_DrawLine(image.get(), 0, 0, 4, 4, 0xFFFFFF);
        EXPECT_EQ(image.CountOther(0), 0) << "mode " << mode;
    }
    SetDrawState(0, 0, 8, 8);
    ImageHolder image(8, 8, 1, 0);
    const LINE_DRAW_RECORD lines[] = {{0, 0, 8, 0, 5, 0}, {0, 1, 0, 8, 6, 0}, {2, 2, 6, 6, 7, 0}};
    // A count of zero or below is accepted and draws nothing, although the array pointer is valid.
    MemImg_DrawLines(image.get(), lines, 0);
    MemImg_DrawLines(image.get(), lines, -2);
    EXPECT_EQ(image.CountOther(0), 0);
    MemImg_DrawLines(image.get(), lines, 3);
    EXPECT_EQ(image.Get(7, 0), 5u);
    EXPECT_EQ(image.Get(0, 7), 6u);
    EXPECT_EQ(image.Get(5, 5), 7u);
    // The three lines do not overlap, so their lengths add up: 8 for the top row, 7 for the column
    // that starts at y 1, and 4 for the diagonal that stops before (6, 6).
    EXPECT_EQ(image.CountOther(0), 8 + 7 + 4);
}

// ---- Boxes ---------------------------------------------------------------------------

PixelSet BoxPixels(const RECT* box, RECT area)
{
    // The image is fixed at 64 x 64 and the area varies, so the cases can tell clipping by the
    // area from clipping by the image.
    SetDrawState(area.left, area.top, area.right, area.bottom);
    ImageHolder image(64, 64, 1, 0);
    MemImg_DrawFilledBox(image.get(), box, 1);
    return Written(image);
}

// Right and bottom are excluded, as in the box arguments. A rectangle of zeros therefore gives the
// empty set, which the cases use for boxes that draw nothing.
PixelSet Block(int left, int top, int right, int bottom)
{
    PixelSet out;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) out.insert({x, y});
    }
    return out;
}

TEST(MemImgBoxes, FillsClippedRectangles)
{
    RECT all = {0, 0, 64, 64};
    // Corners given in reverse order describe the same box: {13, 12, 10, 10} fills x 10 to 12 and
    // y 10 to 11. A box of zero width or height draws nothing rather than one line.
    const struct {
        RECT Box;
        RECT Area;
        RECT Expected;
    } cases[] = {
        {{10, 10, 13, 12}, all, {10, 10, 13, 12}}, {{13, 12, 10, 10}, all, {10, 10, 13, 12}},
        {{10, 10, 10, 20}, all, {0, 0, 0, 0}},     {{10, 10, 20, 10}, all, {0, 0, 0, 0}},
        {{-5, -5, 3, 2}, all, {0, 0, 3, 2}},       {{60, 60, 70, 70}, all, {60, 60, 64, 64}},
        {{0, 0, 64, 64}, {2, 3, 6, 5}, {2, 3, 6, 5}}, {{30, 30, 40, 40}, {2, 3, 6, 5}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const RECT& e = c.Expected;
        EXPECT_EQ(BoxPixels(&c.Box, c.Area), Block(e.left, e.top, e.right, e.bottom))
            << c.Box.left << "," << c.Box.top << "," << c.Box.right << "," << c.Box.bottom;
    }
    // A null box stands for the whole draw area, not the whole image: 4 columns by 2 rows here.
    EXPECT_EQ(BoxPixels(nullptr, {2, 3, 6, 5}), Block(2, 3, 6, 5));
}

TEST(MemImgBoxes, ModesArraysAndOutlines)
{
    SetDrawState(0, 0, 8, 8, 0, 0);
    ImageHolder top(8, 8, 1, 0);
    MemImg_DrawFilledBoxXY(top.get(), 0, 0, 2, 2, 0xAB123456);
    EXPECT_EQ(top.Get(1, 1), 0xAB123456u) << "mode 0 keeps the top byte";
    for (int mode : {1, 7}) {
        SetDrawState(0, 0, 8, 8, mode, 0);
        ImageHolder image(8, 8, 1, 0x00102030);
        MemImg_DrawFilledBox(image.get(), nullptr, 0x00FFFFFF);
        EXPECT_EQ(image.CountOther(0x00102030), 0) << "mode " << mode;
    }

    SetDrawState(0, 0, 16, 16);
    // Needed for the overlap check below: a plain store would leave 1 in the shared square, while
    // the add mode leaves 2.
    CountWrites();
    ImageHolder image(16, 16, 1, 0);
    const BOX_DRAW_RECORD boxes[] = {{0, 0, 4, 4, 1, 0}, {2, 2, 6, 6, 1, 0}};
    MemImg_DrawFilledBoxes(image.get(), boxes, 0);
    MemImg_DrawFilledBoxes(image.get(), boxes, -1);
    EXPECT_EQ(image.CountOther(0), 0);
    MemImg_DrawFilledBoxes(image.get(), boxes, 2);
    EXPECT_EQ(image.Get(3, 3), 2u) << "records add twice where they overlap";
    EXPECT_EQ(image.Get(1, 1), 1u);
    EXPECT_EQ(image.Get(5, 5), 1u);

    ImageHolder outline(9, 9, 1, 0);
    // The count mode is still set, so a corner drawn by two edges would show as 2. The right and
    // bottom edges lie at 5 and 6, one inside the given 6 and 7.
    MemImg_DrawBoxOutline(outline.get(), 2, 3, 6, 7, 1);
    EXPECT_EQ(Shape(outline), ".........\n"
                              ".........\n"
                              ".........\n"
                              "..1111...\n"
                              "..1..1...\n"
                              "..1..1...\n"
                              "..1111...\n"
                              ".........\n"
                              ".........\n");
}

// ---- Circles ---------------------------------------------------------------------------

PixelSet CirclePixels(int radius, int ex, int ey, int fill = 1)
{
    // Ex and ey each take one column or row off the right or bottom, which allows even diameters:
    // radius 5 spans 10 to 20 without them and 10 to 19 with them. The centre leaves room for the
    // radii used here, so nothing is clipped.
    SetDrawState(0, 0, 32, 32);
    ImageHolder image(32, 32, 1, 0);
    MemImg_DrawCircle(image.get(), 15, 15, radius, 1, fill, ex, ey);
    return Written(image);
}

TEST(MemImgCircles, FilledShapes)
{
    EXPECT_EQ(CirclePixels(0, 0, 0), (PixelSet{{15, 15}}));
    EXPECT_EQ(CirclePixels(0, 0, 1), (PixelSet{{15, 14}, {15, 15}}));
    EXPECT_EQ(CirclePixels(1, 0, 0), Rows(15, 15, -1, {0, 1, 0}));
    // With ey set, radius 1 shrinks to two pixels above each other, the same pair that radius 0
    // gives.
    EXPECT_EQ(CirclePixels(1, 0, 1), (PixelSet{{15, 14}, {15, 15}}));
    EXPECT_EQ(CirclePixels(2, 0, 0), Rows(15, 15, -2, Mirrored({2, 2, 1})));
    EXPECT_EQ(CirclePixels(3, 0, 0), Rows(15, 15, -3, Mirrored({3, 3, 2, 1})));
    PixelSet five = CirclePixels(5, 0, 0);
    // The row widths are 11, 11, 11, 9, 7 and 5 from the centre outwards, so the area is 11 + 2 *
    // (11 + 11 + 9 + 7 + 5) = 97.
    EXPECT_EQ(five, Rows(15, 15, -5, Mirrored({5, 5, 5, 4, 3, 2})));
    EXPECT_EQ(five.size(), 97u);
    // Ey leaves ten rows and ex makes each of them 2h wide instead of 2h + 1: 4 + 6 + 8 + 10 four
    // times + 8 + 6 + 4 = 76. With ex alone, each of the eleven rows loses one pixel, so 97
    // becomes 86.
    PixelSet both = CirclePixels(5, 1, 1);
    EXPECT_EQ(both, Rows(15, 15, -5, {2, 3, 4, 5, 5, 5, 5, 4, 3, 2}, 1));
    EXPECT_EQ(both.size(), 76u);
    EXPECT_EQ(CirclePixels(5, 1, 0).size(), 86u);
    EXPECT_EQ(CirclePixels(5, 2, 7), both) << "any non-zero flag counts as 1";
}

TEST(MemImgCircles, FilledRowsAreDrawnOnceAndClipped)
{
    for (int radius = 0; radius <= 20; radius++) {
        SetDrawState(0, 0, 48, 48);
        // A row drawn twice would look right in mode 0 but would blend twice in the other modes.
        // Counting exposes it as a 2.
        CountWrites();
        ImageHolder image(48, 48, 1, 0);
        MemImg_DrawCircle(image.get(), 24, 24, radius, 1, 1, 0, 0);
        for (int y = 0; y < 48; y++) {
            for (int x = 0; x < 48; x++) ASSERT_LE(image.Get(x, y), 1u) << "radius " << radius;
        }
    }
    // Past the right and bottom edges: drawn up to the last drawable column and row.
    SetDrawState(0, 0, 20, 18);
    ImageHolder edge(24, 24, 1, 0);
    MemImg_DrawCircle(edge.get(), 17, 15, 5, 1, 1, 0, 0);
    PixelSet inside;
    // The expected set is the unclipped circle with the pixels outside the area taken out, so
    // clipping may cut spans but must not move or reshape them.
    for (const auto& p : Rows(17, 15, -5, Mirrored({5, 5, 5, 4, 3, 2}))) {
        if (p.first < 20 && p.second < 18) inside.insert(p);
    }
    EXPECT_EQ(Written(edge), inside);
    // A span whose left end lies on the last column draws that one pixel.
    SetDrawState(0, 0, 10, 10);
    ImageHolder corner(12, 12, 1, 0);
    // Rows 3 to 5 start at x 9, the last drawable column. Rows 2 and 6 are one pixel narrower on
    // each side and start at x 10, so they vanish.
    MemImg_DrawCircle(corner.get(), 11, 4, 2, 1, 1, 0, 0);
    EXPECT_EQ(Written(corner), (PixelSet{{9, 3}, {9, 4}, {9, 5}}));
}

TEST(MemImgCircles, OutlinesWriteTheWalkPoints)
{
    SetDrawState(0, 0, 9, 9);
    CountWrites();
    ImageHolder three(9, 9, 1, 0);
    MemImg_DrawCircle(three.get(), 4, 4, 3, 1, 0, 0, 0);
    // Offset (2, 2) lies on the diagonal, where swapping the two coordinates names the same pixel
    // again, hence the 2s. The sum is 20: four axis points and two steps of eight.
    EXPECT_EQ(Shape(three), ".........\n"
                            "...111...\n"
                            "..2...2..\n"
                            ".1.....1.\n"
                            ".1.....1.\n"
                            ".1.....1.\n"
                            "..2...2..\n"
                            "...111...\n"
                            ".........\n");
    // Radius 2 has four axis points and one step of eight, 12 pixels. With both shifts the radius
    // 1 outline has no pixel left.
    const struct {
        int Radius, Ex, Ey;
        size_t Pixels;
    } counts[] = {{2, 0, 0, 12}, {5, 0, 0, 28}, {2, 1, 1, 8}, {5, 1, 1, 24}, {1, 1, 1, 0}};
    for (const auto& c : counts) {
        EXPECT_EQ(CirclePixels(c.Radius, c.Ex, c.Ey, 0).size(), c.Pixels) << "radius " << c.Radius;
    }
    PixelSet even = CirclePixels(5, 1, 1, 0);
    for (const auto& p : even) EXPECT_TRUE(p.first >= 10 && p.first <= 19 && p.second >= 10 && p.second <= 19);
    EXPECT_EQ(CirclePixels(1, 0, 0, 0), (PixelSet{{14, 15}, {16, 15}, {15, 16}, {15, 14}}));
    // Ex moves the right axis point from 16 to 15, and the top and bottom points are not drawn; ey
    // does the same with the axes exchanged. At radius 0 the shifted point lands one pixel left of
    // the centre, at 14.
    EXPECT_EQ(CirclePixels(1, 1, 0, 0), (PixelSet{{14, 15}, {15, 15}}));
    EXPECT_EQ(CirclePixels(1, 0, 1, 0), (PixelSet{{15, 15}, {15, 14}}));
    EXPECT_EQ(CirclePixels(0, 1, 0, 0), (PixelSet{{15, 15}, {14, 15}}));
    EXPECT_EQ(CirclePixels(0, 1, 1, 0), PixelSet{});

    SetDrawState(0, 0, 3, 3);
    CountWrites();
    ImageHolder centre(3, 3, 1, 0);
    // At radius 0 the four axis points coincide, and none of them is skipped as a duplicate. In a
    // blend mode the centre is therefore blended four times.
    MemImg_DrawCircle(centre.get(), 1, 1, 0, 1, 0, 0, 0);
    EXPECT_EQ(centre.Get(1, 1), 4u) << "the centre is written four times";

    // Points on the area's left and top edges are drawn, those just past its right and bottom are not.
    SetDrawState(2, 2, 6, 6);
    ImageHolder clipped(9, 9, 1, 0);
    MemImg_DrawCircle(clipped.get(), 4, 4, 2, 1, 0, 0, 0);
    // The area covers 2 to 5 in both directions. Of the twelve points of radius 2, the six with an
    // x or y of 6 fall outside and the other six remain.
    EXPECT_EQ(Written(clipped), (PixelSet{{2, 4}, {4, 2}, {2, 5}, {2, 3}, {3, 2}, {5, 2}}));
}

// The walk meets the diagonal (a = b) only for some radii; that step names each of its four pixels twice, and
// every other write lands on a pixel of its own, in both colour types.
TEST(MemImgCircles, OutlinesWriteOnlyTheDiagonalStepTwice)
{
    const std::set<int> meeting = {3, 4, 6, 7, 10, 11, 13, 14, 17, 20};
    for (int type : {0, 1}) {
        for (int radius = 1; radius <= 20; radius++) {
            SCOPED_TRACE("colour type " + std::to_string(type) + ", radius " + std::to_string(radius));
            SetDrawState(0, 0, 48, 48);
            CountWrites();
            ImageHolder image(48, 48, type, 0);
            MemImg_DrawCircle(image.get(), 24, 24, radius, 1, 0, 0, 0);
            int writes = 0, twice = 0, pixels = 0;
            for (int y = 0; y < 48; y++) {
                for (int x = 0; x < 48; x++) {
                    const int v = static_cast<int>(image.Get(x, y));
                    // The limit of 2 also makes the last check below exact: with no pixel written
                    // more often, the writes are the distinct pixels plus one more for each pixel
                    // counted as twice.
                    ASSERT_LE(v, 2);
                    writes += v;
                    twice += v == 2 ? 1 : 0;
                    pixels += v != 0 ? 1 : 0;
                }
            }
            EXPECT_EQ(twice, meeting.count(radius) ? 4 : 0);
            EXPECT_EQ((writes - 4) % 8, 0) << "four axis points and eight per step";
            EXPECT_EQ(writes, pixels + twice);
        }
    }
}

// ---- Ovals -----------------------------------------------------------------------------

PixelSet OvalPixels(int rx, int ry, int sx, int sy, int fill = 1, int type = 1)
{
    // Both radii and shifts are passed through unchanged, so a caller can also try negative and
    // zero radii. The centre (20, 20) leaves room for the largest radius used with this helper,
    // 12.
    SetDrawState(0, 0, 40, 40);
    ImageHolder image(40, 40, type, 0);
    MemImg_DrawOval(image.get(), 20, 20, rx, ry, 1, fill, sx, sy);
    return Written(image);
}

TEST(MemImgOvals, FilledWorkedShapes)
{
    // FromCentre holds the half-width of the centre row first and then one per row outwards, so it
    // has Ry + 1 entries. For 6 x 4 the widths are 13, 13, 11, 9 and 5, and 13 + 2 * (13 + 11 + 9
    // + 5) = 89. Swapped radii give the same number of pixels.
    const struct {
        int Rx, Ry;
        std::vector<int> FromCentre;
        size_t Pixels;
    } shapes[] = {
        {1, 1, {1, 0}, 5},
        {2, 1, {2, 0}, 7},
        {1, 2, {1, 0, 0}, 7},
        {5, 5, {5, 5, 5, 4, 3, 2}, 97},
        {6, 4, {6, 6, 5, 4, 2}, 89},
        {4, 6, {4, 4, 4, 3, 3, 2, 1}, 89},
        {8, 3, {8, 8, 6, 1}, 83},
        {3, 8, {3, 3, 2, 2, 2, 2, 2, 1, 1}, 83},
        {12, 2, {12, 10, 1}, 73},
        {2, 12, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, 73},
    };
    // Both colour types: each has its own walk, addressing pixels 2 or 4 bytes wide.
    for (int type : {0, 1}) {
        for (const auto& s : shapes) {
            int rows = static_cast<int>(s.FromCentre.size()) - 1;
            PixelSet drawn = OvalPixels(s.Rx, s.Ry, 0, 0, 1, type);
            EXPECT_EQ(drawn, Rows(20, 20, -rows, Mirrored(s.FromCentre))) << s.Rx << " x " << s.Ry << " type " << type;
            EXPECT_EQ(drawn.size(), s.Pixels) << s.Rx << " x " << s.Ry << " type " << type;
        }
    }
    // Sy removes one row, so radius 4 covers rows 16 to 23 with the widest half-width in both
    // middle rows. Sx shortens each row by its rightmost pixel.
    EXPECT_EQ(OvalPixels(6, 4, 1, 1), Rows(20, 20, -4, {2, 4, 5, 6, 6, 5, 4, 2}, 1));
    EXPECT_EQ(OvalPixels(8, 3, 0, 1), Rows(20, 20, -3, {1, 6, 8, 8, 6, 1}));
    // With this shift the widest rows reach 8 from the centre although the x radius is 9. The
    // outline test finds the same limits, x 12 to 28.
    EXPECT_EQ(OvalPixels(9, 3, 0, 1), Rows(20, 20, -3, {1, 7, 8, 8, 7, 1}));
    EXPECT_EQ(OvalPixels(3, 8, 0, 1), Rows(20, 20, -8, {1, 1, 2, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 1, 1}));
    EXPECT_EQ(OvalPixels(1, 1, 0, 1), (PixelSet{{20, 19}, {20, 20}}));
    EXPECT_EQ(OvalPixels(1, 2, 0, 1), (PixelSet{{20, 18}, {20, 19}, {20, 20}, {20, 21}}));
    // The sign of a radius does not matter, but a radius of zero on either axis draws nothing, not
    // even a line.
    EXPECT_EQ(OvalPixels(-6, 4, 0, 0), OvalPixels(6, 4, 0, 0));
    EXPECT_EQ(OvalPixels(0, 4, 0, 0), PixelSet{});
    EXPECT_EQ(OvalPixels(4, 0, 0, 0, 0), PixelSet{});
}

TEST(MemImgOvals, FilledRowsAreDrawnOnceAndClipped)
{
    const int radii[][2] = {{3, 8}, {8, 3}, {6, 4}, {12, 2}, {5, 5}, {9, 3}};
    for (const auto& r : radii) {
        // The y shift makes the two halves meet between two rows instead of sharing a centre row,
        // so both arrangements are checked for a row drawn twice.
        for (int sy : {0, 1}) {
            SetDrawState(0, 0, 40, 40);
            CountWrites();
            ImageHolder image(40, 40, 1, 0);
            MemImg_DrawOval(image.get(), 20, 20, r[0], r[1], 1, 1, 0, sy);
            for (int y = 0; y < 40; y++) {
                for (int x = 0; x < 40; x++) ASSERT_LE(image.Get(x, y), 1u) << r[0] << " x " << r[1];
            }
        }
    }
    // Radii 2 and 12 with the right edge just past the centre: all 25 rows, the outer ones as one pixel.
    SetDrawState(0, 0, 21, 33);
    ImageHolder right(40, 40, 1, 0);
    MemImg_DrawOval(right.get(), 20, 20, 2, 12, 1, 1, 0, 0);
    PixelSet expected;
    // The area ends at x 20, the centre column. Rows of half-width 0 survive as that single pixel,
    // and the middle rows keep x 18 to 20.
    for (const auto& p : Rows(20, 20, -12, Mirrored({2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}))) {
        if (p.first <= 20) expected.insert(p);
    }
    EXPECT_EQ(Written(right), expected);
    // With the left edge past the centre the wider spans of u = 0 draw rows y and y - 1.
    SetDrawState(21, 0, 40, 40);
    ImageHolder left(40, 40, 1, 0);
    // Without clipping this oval is a single column at x 20, as FilledWorkedShapes lists. Here
    // that column is outside the area, so the narrow spans do not draw and the wider ones show at
    // x 21.
    MemImg_DrawOval(left.get(), 20, 20, 1, 2, 1, 1, 0, 1);
    EXPECT_EQ(Written(left), (PixelSet{{21, 19}, {21, 20}}));
}

// The row table of a filled circle or oval (one byte per row down to the draw area's bottom) is freed on
// every path, also in blend modes, and when it cannot be had the shape draws nothing and the call returns.
TEST(MemImgOvals, FilledRowTableIsFreedAndItsFailureDrawsNothing)
{
    // The bottom edge is also the size of the table in bytes, so it is the size the failing
    // allocation is matched by. It differs from the image's height of 40.
    const int bottom = 37;
    const struct {
        const char* Name;
        std::function<void(MEMIMG*)> Draw;
        int Pixels; // what the filled shape covers; 0 where the test only asks for some
    } cases[] = {
        {"circle", [](MEMIMG* image) { MemImg_DrawCircle(image, 20, 20, 6, 0xFFFFFF, 1, 0, 0); }, 0},
        {"oval", [](MEMIMG* image) { MemImg_DrawOval(image, 20, 20, 6, 4, 1, 1, 0, 0); }, 89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetDrawState(0, 0, 40, bottom);
        ImageHolder image(40, 40, 1, 0);
        // Taken after the image exists, so the image's own blocks are part of the baseline and the
        // final comparison covers what the drawers allocate.
        int blocks = Memory_GetAllocCount();
        // Armed after the image is made and disarmed straight after one draw, so the failure falls
        // on that call alone. The same shape is then drawn again to show that a failed call leaves
        // nothing behind that blocks the next.
        Memory_FailAllocationsOfSize(bottom);
        c.Draw(image.get());
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(image.CountOther(0), 0);
        c.Draw(image.get());
        if (c.Pixels == 0) EXPECT_GT(image.CountOther(0), 0);
        if (c.Pixels != 0) EXPECT_EQ(image.CountOther(0), c.Pixels);
        // Neither mode draws anything here, mode 1 because its param is 0, yet a table allocated
        // before that is noticed must still be freed.
        for (int mode : {1, 7}) {
            SetDrawState(0, 0, 40, bottom, mode, 0);
            c.Draw(image.get());
        }
        EXPECT_EQ(Memory_GetAllocCount(), blocks);
    }
}

TEST(MemImgOvals, OutlinesWriteTheWalkPoints)
{
    SetDrawState(0, 0, 9, 7);
    CountWrites();
    ImageHolder wide(9, 7, 1, 0);
    MemImg_DrawOval(wide.get(), 4, 3, 3, 2, 1, 0, 0, 0);
    EXPECT_EQ(Shape(wide), ".........\n"
                           "...111...\n"
                           ".11...11.\n"
                           ".1.....1.\n"
                           ".11...11.\n"
                           "...111...\n"
                           ".........\n");
    ImageHolder flat(7, 5, 1, 0);
    MemImg_DrawOval(flat.get(), 3, 2, 2, 1, 1, 0, 0, 0);
    // Radii 2 x 1 name the pixels next to the centre twice, and 1 x 2 does the same above and
    // below it. The count mode set at the top of this test makes these pixels show as 2.
    EXPECT_EQ(Shape(flat), ".......\n"
                           "...1...\n"
                           ".12.21.\n"
                           "...1...\n"
                           ".......\n");
    ImageHolder tall(5, 7, 1, 0);
    MemImg_DrawOval(tall.get(), 2, 3, 1, 2, 1, 0, 0, 0);
    EXPECT_EQ(Shape(tall), ".....\n"
                           "..1..\n"
                           "..2..\n"
                           ".1.1.\n"
                           "..2..\n"
                           "..1..\n"
                           ".....\n");
    EXPECT_EQ(OvalPixels(1, 1, 0, 0, 0), (PixelSet{{19, 20}, {21, 20}, {20, 19}, {20, 21}}));
    // With both shifts the 2 x 1 outline closes up to a 2 x 2 block, and a 1 x 1 outline
    // disappears.
    EXPECT_EQ(OvalPixels(2, 1, 1, 1, 0), (PixelSet{{19, 19}, {20, 19}, {19, 20}, {20, 20}}));
    EXPECT_EQ(OvalPixels(1, 1, 1, 1, 0), PixelSet{});
    EXPECT_EQ(OvalPixels(-3, 2, 0, 0, 0), OvalPixels(3, 2, 0, 0, 0));

    // An x shift moves the right end in by one, so radius 4 spans 16 to 23 while the rows still
    // reach 13 and 27. The centre row must hold just its two end points, with no stray pixel
    // between them.
    PixelSet xShift = OvalPixels(4, 7, 1, 0, 0);
    PixelSet centreRow, centreColumn;
    for (const auto& p : xShift) {
        EXPECT_TRUE(p.first >= 16 && p.first <= 23 && p.second >= 13 && p.second <= 27);
        if (p.second == 20) centreRow.insert(p);
    }
    EXPECT_EQ(centreRow, (PixelSet{{16, 20}, {23, 20}}));
    for (const auto& p : OvalPixels(4, 7, 0, 1, 0)) {
        if (p.first == 20) centreColumn.insert(p);
    }
    EXPECT_EQ(centreColumn, (PixelSet{{20, 13}, {20, 26}}));
    // The start values lie outside the 40 x 40 image, so the first pixel replaces them; an empty
    // outline would keep them and fail the checks.
    int minX = 99, maxX = -99, minY = 99, maxY = -99;
    for (const auto& p : OvalPixels(9, 3, 0, 1, 0)) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    EXPECT_EQ(minX, 12);
    EXPECT_EQ(maxX, 28);
    EXPECT_EQ(minY, 17);
    EXPECT_EQ(maxY, 22);

    // An area of one pixel, placed on the oval's top point, checks the clipping of single outline
    // points on all four sides at once.
    SetDrawState(4, 1, 5, 2);
    ImageHolder one(9, 7, 1, 0);
    MemImg_DrawOval(one.get(), 4, 3, 3, 2, 1, 0, 0, 0);
    EXPECT_EQ(Written(one), (PixelSet{{4, 1}}));
}

// Every outline point is blended as a single pixel is, so a pixel the walk
// names twice (the inner centre pixels of radii 2 x 1 and 1 x 2, the rows
// (u, 0) and (u, 1) under a minor-axis shift) is blended twice.
TEST(MemImgOvals, OutlinePointsBlendLikeSinglePixelsOncePerWrite)
{
    const struct {
        int Rx, Ry, Sx, Sy;
    } ovals[] = {{2, 1, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {9, 3, 0, 1}, {3, 9, 1, 0}, {6, 6, 1, 1}};
    // These are modes that ExpectedBlend can compute, with weights that make a second blend change
    // the result again. In mode 1 at 128, blue 0x7F towards 0x0F gives 71 after one write and 43
    // after two.
    const struct {
        int Mode, Param;
    } modes[] = {{1, 128}, {4, 255}, {10, 100}, {11, 200}};
    const uint32_t colours[2] = {0xA5C3, 0x00A5C30F}, backgrounds[2] = {0x7BEF, 0x00447F7F};
    for (const auto& o : ovals) {
        SetDrawState(0, 0, 24, 24);
        CountWrites();
        ImageHolder counts(24, 24, 1, 0);
        // The first pass records how often the walk writes each pixel. The outline depends on the
        // radii and shifts and not on the mode, so one count serves both colour types and all four
        // modes.
        MemImg_DrawOval(counts.get(), 12, 12, o.Rx, o.Ry, 1, 0, o.Sx, o.Sy);
        for (int type : {0, 1}) {
            for (const auto& m : modes) {
                SetDrawState(0, 0, 24, 24, m.Mode, m.Param);
                ImageHolder image(24, 24, type, backgrounds[type]);
                MemImg_DrawOval(image.get(), 12, 12, o.Rx, o.Ry, colours[type], 0, o.Sx, o.Sy);
                for (int y = 0; y < 24; y++) {
                    for (int x = 0; x < 24; x++) {
                        uint32_t expected = backgrounds[type];
                        // Feeds each result in as the next pixel value, once per counted write. A
                        // pixel the walk did not touch runs zero times and must still hold the
                        // background.
                        for (uint32_t k = 0; k < counts.Get(x, y); k++)
                            expected = ExpectedBlend(type, m.Mode, m.Param, colours[type], expected);
                        ASSERT_EQ(image.Get(x, y), expected) << o.Rx << " x " << o.Ry << " shifts " << o.Sx << o.Sy
                                                             << " type " << type << " mode " << m.Mode << " at "
                                                             << x << "," << y;
                    }
                }
            }
        }
    }
    SetDrawState(0, 0, 24, 24);
    CountWrites();
    ImageHolder flat(24, 24, 1, 0), tall(24, 24, 1, 0);
    MemImg_DrawOval(flat.get(), 12, 12, 2, 1, 1, 0, 0, 0);
    MemImg_DrawOval(tall.get(), 12, 12, 1, 2, 1, 0, 0, 0);
    // Both inner pixels are written twice, which keeps the comparison above from passing merely
    // because no pixel was ever named more than once.
    EXPECT_EQ(flat.Get(11, 12) + flat.Get(13, 12), 4u);
    EXPECT_EQ(tall.Get(12, 11) + tall.Get(12, 13), 4u);
}

TEST(MemImgOvals, ModesThatDrawNothing)
{
    // Modes 1, 2 and 3 draw nothing because their param is 0. The other numbers have no pixel
    // operation, whatever their param is.
    const struct {
        int Mode, Param;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {5, 128}, {7, 255}, {9, 1}, {12, 200}};
    for (const auto& c : cases) {
        // Outline and filled shapes are both tried, and the background is not 0, so a write of
        // black would be noticed too.
        for (int fill : {0, 1}) {
            SetDrawState(0, 0, 16, 16, c.Mode, c.Param);
            ImageHolder image(16, 16, 1, 0x00405060);
            MemImg_DrawOval(image.get(), 8, 8, 5, 3, 0x00FFFFFF, fill, 0, 0);
            MemImg_DrawCircle(image.get(), 8, 8, 4, 0x00FFFFFF, fill, 0, 0);
            EXPECT_EQ(image.CountOther(0x00405060), 0) << "mode " << c.Mode << " param " << c.Param;
        }
    }
    SetDrawState(0, 0, 16, 16, 1, 255);
    ImageHolder alpha(16, 16, 0, 0x1234), store(16, 16, 0, 0x1234);
    MemImg_DrawOval(alpha.get(), 8, 8, 6, 3, 0xF800, 0, 0, 0);
    SetDrawState(0, 0, 16, 16, 0, 0);
    MemImg_DrawOval(store.get(), 8, 8, 6, 3, 0xF800, 0, 0, 0);
    EXPECT_EQ(Shape(alpha), Shape(store));
    EXPECT_EQ(Written(alpha), Written(store));
}

// ---- Flood fill --------------------------------------------------------------------------

// Builds an image from rows of characters: '.' 0, '#' 1, digits their value.
void Paint(ImageHolder* image, const std::vector<std::string>& rows)
{
    // Writes raw values through Set and not through the drawers, so the draw state has no part in
    // it. The rows must fit into the image.
    for (size_t y = 0; y < rows.size(); y++) {
        for (size_t x = 0; x < rows[y].size(); x++) {
            char ch = rows[y][x];
            image->Set(static_cast<int>(x), static_cast<int>(y), ch == '.' ? 0 : ch == '#' ? 1 : ch - '0');
        }
    }
}

// Gives the rows the layout that Shape produces, including the newline after the last one.
std::string Joined(const std::vector<std::string>& rows)
{
    std::string out;
    for (const auto& r : rows) out += r + "\n";
    return out;
}

TEST(MemImgFloodFill, SameColourAndBorderModes)
{
    // The picture holds an open region at the upper left, a large one that surrounds a 2, and a
    // pocket of two pixels at the right edge of rows 4 and 5, closed off by 1s. It shows both
    // where a fill must spread and where it must stop.
    const std::vector<std::string> picture = {
        "...1....", "...1.2..", "1111....", "......11", ".11...1.", ".11...1.", "......11", "........",
    };
    const std::vector<std::string> border = {
        "...5....", "...5.2..", "5555....", "......11", ".11...1.", ".11...1.", "......11", "........",
    };
    // A border of -1 fills the connected pixels that share the seed's colour. Otherwise the fill
    // covers everything up to the border colour, so from (7, 0) with border 1 the lone 2 is filled
    // as well, while with -1 it stays. A seed that already has the border colour changes nothing.
    // The 64-bit type keeps -1 apart from a 32-bit colour with its high bit set.
    const struct {
        int X, Y;
        int64_t Border;
        std::vector<std::string> Expected;
    } cases[] = {
        {0, 0, -1, {"5551....", "5551.2..", "1111....", "......11", ".11...1.", ".11...1.", "......11", "........"}},
        {7, 0, -1, {"...15555", "...15255", "11115555", "55555511", "5115551.", "5115551.", "55555511", "55555555"}},
        {7, 0, 1, {"...15555", "...15555", "11115555", "55555511", "5115551.", "5115551.", "55555511", "55555555"}},
        {7, 4, -1, {"...1....", "...1.2..", "1111....", "......11", ".11...15", ".11...15", "......11", "........"}},
        {3, 0, 1, picture},
        {0, 0, 0, picture},
        {3, 0, 0, border},
        {3, 0, -1, border},
    };
    for (const auto& c : cases) {
        for (int type : {0, 1}) {
            SetDrawState(0, 0, 8, 8);
            ImageHolder image(8, 8, type, 0);
            Paint(&image, picture);
            MemImg_FloodFill(image.get(), c.X, c.Y, 5, c.Border);
            EXPECT_EQ(Shape(image), Joined(c.Expected))
                << "type " << type << " seed " << c.X << "," << c.Y << " border " << c.Border;
        }
    }
}

TEST(MemImgFloodFill, BoundsAndLowBits)
{
    SetDrawState(0, 0, 8, 8);
    ImageHolder corners(8, 8, 1, 0);
    // The two blocks of 2s touch at (1, 1) and (2, 2) alone, so the fill must spread along rows
    // and columns and not diagonally.
    Paint(&corners, {"22......", "22......", "..22....", "..22....", "........", "........", "........", "........"});
    MemImg_FloodFill(corners.get(), 0, 0, 7, -1);
    EXPECT_EQ(corners.Get(1, 1), 7u);
    EXPECT_EQ(corners.Get(2, 2), 2u) << "regions touching at a corner are separate";
    // Fills the background around both blocks. Reaching (7, 0) from (4, 4) shows that it spreads
    // upwards as well as down and to the side.
    MemImg_FloodFill(corners.get(), 4, 4, 4, -1);
    EXPECT_EQ(corners.Get(2, 2), 2u);
    EXPECT_EQ(corners.Get(7, 0), 4u);

    // The whole image is one colour, so the draw area is what limits the fill: x 1 to 4 and y 1 to
    // 3.
    SetDrawState(1, 1, 5, 4);
    ImageHolder bounded(8, 8, 1, 0);
    MemImg_FloodFill(bounded.get(), 2, 2, 3, -1);
    EXPECT_EQ(Written(bounded), Block(1, 1, 5, 4));
    MemImg_FloodFill(bounded.get(), 6, 6, 9, -1);
    EXPECT_EQ(bounded.Get(6, 6), 0u) << "a seed outside the area fills nothing";

    SetDrawState(0, 0, 4, 4);
    ImageHolder narrow(4, 4, 0, 0x1111);
    narrow.Set(2, 0, 0x2222);
    // A type 0 pixel takes the low 16 bits of the fill colour. The pixel at (2, 0) has another
    // colour and survives, ready to act as the border of the next fill.
    MemImg_FloodFill(narrow.get(), 0, 0, 0xABCD7777, -1);
    EXPECT_EQ(narrow.Get(3, 3), 0x7777u);
    MemImg_FloodFill(narrow.get(), 0, 0, 0x0005, 0xFFFF2222);
    EXPECT_EQ(narrow.Get(3, 3), 0x0005u);
    EXPECT_EQ(narrow.Get(2, 0), 0x2222u) << "the border acts by its low 16 bits";

    // Images with a palette or with per-pixel alpha are left alone in either mode.
    const struct {
        int Palette, Alpha;
        int64_t Border;
    } untouched[] = {{1, 0, -1}, {1, 0, 5}, {0, 1, -1}, {0, 1, 5}};
    for (const auto& u : untouched) {
        ImageHolder image(4, 4, 1, 0, u.Palette, u.Alpha);
        MemImg_FloodFill(image.get(), 0, 0, 9, u.Border);
        EXPECT_EQ(image.CountOther(0), 0) << "palette " << u.Palette << " alpha " << u.Alpha << " border " << u.Border;
    }
}

// A region whose first run queues more points than the starting ring holds is still filled whole.
TEST(MemImgFloodFill, LargeRegionsAreFilledWhole)
{
    const int width = 16000, height = 6;
    SetDrawState(0, 0, width, height);
    ImageHolder image(width, height, 1, 1);
    // Builds a comb: even rows are all 1, and odd rows have a 2 in each odd column. The first run
    // covers 16000 pixels and finds 8000 separate openings in the row below, which is what fills
    // up the queue.
    for (int y = 1; y < height; y += 2) {
        for (int x = 1; x < width; x += 2) image.Set(x, y, 2);
    }
    MemImg_FloodFill(image.get(), 0, 0, 3, -1);
    // What remains is the 2s: three odd rows with 8000 each, 24000 pixels. If queued points were
    // lost, some openings would stay 1 and raise the count.
    EXPECT_EQ(image.CountOther(3), (height / 2) * (width / 2));
    for (int y = 0; y < height; y++) {
        // The last even column belongs to the region in every row. The column after it is odd, so
        // it is filled in the even rows and keeps its 2 in the odd ones; this checks the far end
        // of the long runs.
        EXPECT_EQ(image.Get(width - 2, y), 3u) << "row " << y;
        EXPECT_EQ(image.Get(width - 1, y), y % 2 == 0 ? 3u : 2u) << "row " << y;
    }
}

} // namespace

// Strings drawn through the test program's back-end from the glyph texture cache:
// the pixels read back match the glyphs GDI draws for the same font, and under
// the mask screen they match the unmasked picture where the mask is open.
#include "HvFontTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvMemImg.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::GDI_GLYPH;
using HarvoTest::PIXEL;
using HarvoTest::ReferenceGlyph;

namespace {

const wchar_t FACE[] = L"Tahoma";

class DrawnText : public HarvoTest::StartedFontLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedFontLibrary::SetUp();
        SetFontSizeAdjustFlag(0);
        SetDrawTargetScreen(-2);
        ClearDrawTarget(nullptr);
    }

    // The reference image of a string: glyph levels at their pen positions (0..max).
    std::vector<int> Reference(const wchar_t* text, int x, int y, int width, int height, UINT format, int shift)
    {
        std::vector<int> levels(static_cast<size_t>(width) * height, 0);
        int pen = 0;
        for (const wchar_t* c = text; *c != 0; c++) {
            GDI_GLYPH g = ReferenceGlyph(FACE, 16, 6, *c, format);
            for (int gy = 0; gy < g.Height; gy++) {
                for (int gx = 0; gx < g.Width; gx++) {
                    int px = x + pen + g.OriginX + gx, py = y - shift + g.Top + gy;
                    if (px >= 0 && py >= 0 && px < width && py < height) levels[py * width + px] = g.At(gx, gy);
                }
            }
            pen += g.Advance;
        }
        return levels;
    }
};

TEST_F(DrawnText, PlainGlyphsLandOnTheGdiPixels)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_EQ(CheckFontHandleTextureCache(font), HarvoTest::FontsHaveTextureCaches() ? 1 : 0);
    const int x = 20, y = 30;
    EXPECT_EQ(RenderStringToHandleW(x, y, L"Hi 42", 5, 0xFFFFFF, font, 0, 0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_EQ(width, 640);
    int height = static_cast<int>(pixels.size()) / width;
    std::vector<int> want =
        Reference(L"Hi 42", x, y, width, height, GGO_BITMAP, HarvoTest::FontRecord(font)->Settings.LeadingAdjust / 2);
    int wrong = 0, lit = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        int expected = want[i] ? 255 : 0;
        lit += want[i];
        wrong += pixels[i].R != expected || pixels[i].G != expected || pixels[i].B != expected;
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DrawnText, AntiAliasedGlyphsBlendTheirLevelsWithinOneStep)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_ANTIALIASING, 0, 0, 0, -1);
    SetBlendState(1, 255);
    const int x = 5, y = 8;
    RenderStringToHandleW(x, y, L"ag", 2, 0xFFFFFF, font, 0, 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    int height = static_cast<int>(pixels.size()) / width;
    // A texture cache holds GDI's 65 levels as alpha (level - 1) x 4; a memory cache its 17 levels as
    // level - 1, blitted as alpha x 16 of 256 (full coverage 240).
    bool texture = HarvoTest::FontsHaveTextureCaches();
    std::vector<int> want = Reference(L"ag", x, y, width, height, texture ? GGO_GRAY8_BITMAP : GGO_GRAY4_BITMAP,
                                      HarvoTest::FontRecord(font)->Settings.LeadingAdjust / 2);
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        int alpha = want[i] == 0 ? 0 : texture ? (want[i] - 1) * 4 : 255 * (want[i] - 1) * 16 / 256;
        int diff = pixels[i].R - alpha;
        if (diff < 0) diff = -diff;
        if (diff > worst) worst = diff;
    }
    EXPECT_LE(worst, texture ? 6 : 1);
}

// A UTF-32 string of characters beyond the basic plane takes two UTF-16 units for each of them: its
// conversion must have room for all, on the stack and in a heap block alike, so that it draws what its
// UTF-16 form draws, the last letters included (beyond the screen, the glyph cache shows they came).
TEST_F(DrawnText, Utf32StringsBeyondTheBasicPlaneDrawWhole)
{
    for (int spaces : {0, 500}) {
        SCOPED_TRACE(spaces);
        int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_UTF32LE, font), 0);
        std::vector<uint32_t> utf32(spaces, L' ');
        std::wstring utf16(spaces, L' ');
        for (int i = 0; i < 20; i++) {
            utf32.push_back(0x1F600);
            utf16 += L"\xD83D\xDE00";
        }
        for (wchar_t c : {L'X', L'Y'}) {
            utf32.push_back(c);
            utf16 += c;
        }
        utf32.push_back(0);
        int width = 0;
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderStringToHandleW(20, 30, utf16.c_str(), utf16.size(), 0xFFFFFF, font, 0, 0), 0);
        const std::vector<PIXEL> wide = HarvoTest::ReadDrawTarget(&width);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(DeleteFontHandle(font), 0);
        font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_UTF32LE, font), 0);
        const char* text = reinterpret_cast<const char*>(utf32.data());
        ASSERT_EQ(RenderStringToHandleLen(20, 30, text, utf32.size() - 1, 0xFFFFFF, font, 0, 0), 0);
        const std::vector<PIXEL> narrow = HarvoTest::ReadDrawTarget(&width);
        const FONT_HANDLE_RECORD* record = HarvoTest::FontRecord(font);
        EXPECT_EQ(record->GlyphIndex['X'].Valid, 1);
        EXPECT_EQ(record->GlyphIndex['Y'].Valid, 1);
        size_t differ = 0;
        for (size_t i = 0; i < wide.size() && i < narrow.size(); i++) differ += wide[i].G != narrow[i].G;
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(DeleteFontHandle(font), 0);
    }
}

// Under the mask screen a string is drawn inside the rectangle it may touch, worked out from the font's
// height and leading: open, the mask lets the whole string through, pixel for pixel as drawn without it,
// whether horizontal or vertical, plain or scaled, at a whole or a float position; where the mask is set,
// nothing lands. A font made with its size adjusted has a leading that shifts the glyphs.
TEST_F(DrawnText, UnderTheMaskScreenStringsShowWhereItIsOpen)
{
    SetFontSizeAdjustFlag(1);
    const int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    SetFontSizeAdjustFlag(0);
    ASSERT_NE(font, -1);
    ASSERT_GT(HarvoTest::FontRecord(font)->Settings.LeadingAdjust, 1);
    const wchar_t text[] = L"Mask 42";
    const size_t length = 7;
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"horizontal", [&] { return RenderStringToHandleW(40, 30, text, length, 0xFFFFFF, font, 0, 0); }},
        {"horizontal, float", [&] { return RenderStringToHandleFW(40.7f, 30.6f, text, length, 0xFFFFFF, font, 0, 0); }},
        {"vertical", [&] { return RenderStringToHandleW(200, 20, text, length, 0xFFFFFF, font, 0, 1); }},
        {"vertical, float", [&] { return RenderStringToHandleFW(200.6f, 20.7f, text, length, 0xFFFFFF, font, 0, 1); }},
        {"scaled", [&] { return RenderScaledStringToHandleW(40, 100, 2.0, 1.5, text, length, 0xFFFFFF, font, 0, 0); }},
        {"scaled vertical",
         [&] { return RenderScaledStringToHandleFW(300.5f, 20.5f, 1.5, 2.0, text, length, 0xFFFFFF, font, 0, 1); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0);
        int width = 0;
        const std::vector<PIXEL> plain = HarvoTest::ReadBackScreen(&width);
        // The mask is set left of the middle column of the string.
        int left = width, right = 0, lit = 0;
        for (size_t i = 0; i < plain.size(); i++) {
            if (plain[i].G <= 128) continue;
            const int x = static_cast<int>(i % width);
            left = std::min(left, x);
            right = std::max(right, x);
            lit++;
        }
        ASSERT_GT(lit, 20);
        const int split = (left + right) / 2, height = static_cast<int>(plain.size()) / width;
        const std::vector<uint8_t> closed(static_cast<size_t>(split) * height, 255);
        ASSERT_EQ(OpenMaskScreen(), 0);
        for (bool half : {false, true}) {
            SCOPED_TRACE(half ? "set left of the column" : "open");
            if (half) ASSERT_EQ(RenderMaskData(0, 0, split, height, closed.data(), 2), 0);
            EnableMaskScreen(0);
            ClearDrawTarget(nullptr);
            EnableMaskScreen(1);
            ASSERT_EQ(c.Draw(), 0);
            const std::vector<PIXEL> masked = HarvoTest::ReadBackScreen();
            ASSERT_EQ(masked.size(), plain.size());
            int wrong = 0;
            for (size_t i = 0; i < plain.size(); i++) {
                const bool shut = half && static_cast<int>(i % width) < split;
                const PIXEL want = shut ? PIXEL{0, 0, 0, masked[i].A} : plain[i];
                wrong += masked[i].R != want.R || masked[i].G != want.G || masked[i].B != want.B;
            }
            EXPECT_EQ(wrong, 0);
        }
        CloseMaskScreen();
    }
    DeleteFontHandle(font);
}

TEST_F(DrawnText, TheDefaultFontDrawsNumbersInTheColourGiven)
{
    EXPECT_EQ(RenderFormattedString(0, 0, MakeColorCode(255, 255, 255), "%d", 60), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    int white = 0, other = 0;
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 40; x++) {
            const PIXEL& p = pixels[static_cast<size_t>(y) * width + x];
            white += p.R == 255 && p.G == 255 && p.B == 255;
            other += p.R != p.G || p.G != p.B;
        }
    }
    EXPECT_GT(white, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(RenderStringToHandleW(0, 0, L"x", 1, 0, 12345, 0, 0), -1);
    EXPECT_EQ(RenderStringToHandleW(0, 0, L"x", 0, 0, 12345, 0, 0), 0);
    EXPECT_EQ(RenderStringToHandle(0, 0, "x", 0, 12345, 0, 0), -1);
}

// A label of the longest length, 1792 units, is drawn whole with its "=" and number: its end, placed on
// the screen, shows the pixels of the same text drawn as one string.
TEST_F(DrawnText, ALabelOfTheLongestLengthIsDrawnWhole)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GT(font, 0);
    const std::wstring label(1792, L'l');
    const std::wstring text = label + L"=255";
    const int width = MeasureStringWidthToHandleW(text.c_str(), 0, static_cast<int>(text.size()), font, 0);
    ASSERT_GT(width, 1792);
    const int x = 400 - width, y = 30;
    ASSERT_EQ(RenderStringToHandleW(x, y, text.c_str(), text.size(), 0xFFFFFF, font, 0, 0), 0);
    std::vector<PIXEL> expected = HarvoTest::ReadDrawTarget();
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderLabeledIntegerToHandleW(x, y, label.c_str(), 255, 10, 0xFFFFFF, font, 0), 0);
    std::vector<PIXEL> drawn = HarvoTest::ReadDrawTarget();
    int lit = 0, differ = 0;
    for (size_t i = 0; i < drawn.size(); i++) {
        lit += expected[i].R == 255;
        differ += drawn[i].R != expected[i].R || drawn[i].G != expected[i].G || drawn[i].B != expected[i].B;
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(RenderLabeledIntegerToHandleW(x, y, (label + L"l").c_str(), 255, 10, 0xFFFFFF, font, 0), -1);
}

// Each number drawer lays out the text it builds exactly as that text drawn as one string; a radix that
// writes no digits draws nothing and fails rather than drawing whatever the number buffer held.
TEST_F(DrawnText, NumbersDrawTheTextTheyBuild)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    ASSERT_GT(font, 0);
    const int x = 30, y = 40;
    struct CASE {
        const wchar_t* Text;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {L"hp=ff", [&] { return RenderLabeledIntegerToHandleW(x, y, L"hp", 255, 16, 0xFFFFFF, font, 0); }},
        {L"hp=ff", [&] { return RenderLabeledIntegerToHandle(x, y, "hp", 255, 16, 0xFFFFFF, font, 0); }},
        {L"t=1.50", [&] { return RenderLabeledRealToHandleW(x, y, L"t", 1.5, 2, 0xFFFFFF, font, 0); }},
        {L"t=2", [&] { return RenderLabeledRealToHandle(x, y, "t", 1.75, 0, 0xFFFFFF, font, 0); }},
        {L"-42", [&] { return RenderIntegerToHandle(x, y, -42, 10, 0xFFFFFF, font, 0); }},
        {L"-101", [&] { return RenderIntegerToHandle(x, y, -5, 2, 0xFFFFFF, font, 0); }},
        {L"3.14159", [&] { return RenderRealToHandle(x, y, 3.14159, 5, 0xFFFFFF, font, 0); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderStringToHandleW(x, y, c.Text, wcslen(c.Text), 0xFFFFFF, font, 0, 0), 0);
        std::vector<PIXEL> expected = HarvoTest::ReadDrawTarget();
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0);
        std::vector<PIXEL> drawn = HarvoTest::ReadDrawTarget();
        int lit = 0, differ = 0;
        for (size_t i = 0; i < drawn.size(); i++) {
            lit += expected[i].R == 255;
            differ += drawn[i].R != expected[i].R || drawn[i].G != expected[i].G || drawn[i].B != expected[i].B;
        }
        EXPECT_GT(lit, 10);
        EXPECT_EQ(differ, 0);
    }
    for (int radix : {1, 37}) {
        SCOPED_TRACE(testing::Message() << "radix " << radix);
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderIntegerToHandle(x, y, 7, radix, 0xFFFFFF, font, 0), -1);
        EXPECT_EQ(RenderLabeledIntegerToHandleW(x, y, L"n", 7, radix, 0xFFFFFF, font, 0), -1);
        int lit = 0;
        for (const PIXEL& p : HarvoTest::ReadDrawTarget()) lit += p.R != 0 || p.G != 0 || p.B != 0;
        EXPECT_EQ(lit, 0);
    }
    DeleteFontHandle(font);
}

} // namespace

namespace {

struct LIT {
    int Count = 0;
    int Left = 100000, Top = 100000, Right = -1, Bottom = -1;
};

LIT LitPixels(const std::vector<PIXEL>& pixels, int width)
{
    LIT lit;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (pixels[i].R < 128) continue;
        int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        lit.Count++;
        lit.Left = x < lit.Left ? x : lit.Left;
        lit.Right = x > lit.Right ? x : lit.Right;
        lit.Top = y < lit.Top ? y : lit.Top;
        lit.Bottom = y > lit.Bottom ? y : lit.Bottom;
    }
    return lit;
}

TEST_F(DrawnText, RotatedStringsTurnAboutTheirCentre)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    int width = 0;
    RenderStringToHandleW(200, 100, L"Hi", 2, 0xFFFFFF, font, 0, 0);
    std::vector<PIXEL> plain = HarvoTest::ReadDrawTarget(&width);
    ClearDrawTarget(nullptr);
    EXPECT_EQ(RenderRotatedStringToHandleW(200, 100, 1.0, 1.0, 0.0, 0.0, 0.0, 0xFFFFFF, font, 0, 0, L"Hi", 2), 0);
    std::vector<PIXEL> unturned = HarvoTest::ReadDrawTarget(&width);
    int different = 0;
    for (size_t i = 0; i < plain.size(); i++) different += plain[i].R != unturned[i].R;
    EXPECT_EQ(different, 0);

    LIT upright = LitPixels(plain, width);
    ClearDrawTarget(nullptr);
    RenderRotatedStringToHandleW(200, 100, 1.0, 1.0, 0.0, 0.0, 1.5707963267948966, 0xFFFFFF, font, 0, 0, L"Hi", 2);
    LIT turned = LitPixels(HarvoTest::ReadDrawTarget(&width), width);
    // A quarter turn clockwise about (200, 100): x runs down the screen, y runs to the left.
    EXPECT_NEAR(turned.Count, upright.Count, upright.Count / 10);
    EXPECT_NEAR(turned.Bottom - turned.Top, upright.Right - upright.Left, 1);
    EXPECT_NEAR(turned.Right - turned.Left, upright.Bottom - upright.Top, 1);
    EXPECT_LE(turned.Right, 200);
    EXPECT_GE(turned.Top, 100 + (upright.Left - 200) - 1);

    ClearDrawTarget(nullptr);
    RenderRotatedStringToHandleW(200, 100, 2.0, 2.0, 0.0, 0.0, 0.0, 0xFFFFFF, font, 0, 0, L"Hi", 2);
    LIT doubled = LitPixels(HarvoTest::ReadDrawTarget(&width), width);
    EXPECT_NEAR(doubled.Count, 4 * upright.Count, upright.Count);
}

} // namespace

namespace {

// The software renderer with a plain 16-pixel font.
class SoftwareText : public HarvoTest::SoftwareFontLibrary {
protected:
    void SetUp() override
    {
        SoftwareFontLibrary::SetUp();
        Font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    }
    // The pixels of "Hi" drawn with its top-left corner at (x, y) on a 640 x 480 screen, from the platform's glyphs.
    std::vector<int> HiPixels(int x, int y) const
    {
        int shift = HarvoTest::FontRecord(Font)->Settings.LeadingAdjust / 2;
        std::vector<int> want(640 * 480, 0);
        int pen = 0;
        for (wchar_t c : {L'H', L'i'}) {
            HarvoTest::GDI_GLYPH g = HarvoTest::ReferenceGlyph(FACE, 16, 6, c, GGO_BITMAP);
            for (int gy = 0; gy < g.Height; gy++) {
                for (int gx = 0; gx < g.Width; gx++) {
                    if (g.At(gx, gy)) want[(y - shift + g.Top + gy) * 640 + x + pen + g.OriginX + gx] = 1;
                }
            }
            pen += g.Advance;
        }
        return want;
    }
    int Font = -1;
};

TEST_F(SoftwareText, PlainGlyphsAreCopiedIntoTheSoftwareScreen)
{
    EXPECT_EQ(CheckFontHandleTextureCache(Font), 0);
    MemImg_FillRectRaw(&GraphicsState.ScreenImage, nullptr, 0);
    const int x = 30, y = 40;
    EXPECT_EQ(RenderStringToHandleW(x, y, L"Hi", 2, MakeColorCode(255, 255, 255), Font, 0, 0), 0);
    const std::vector<int> want = HiPixels(x, y);
    int wrong = 0, lit = 0;
    for (int py = 0; py < 480; py++) {
        for (int px = 0; px < 640; px++) {
            uint32_t pixel = MemImg_GetPixelRaw(&GraphicsState.ScreenImage, px, py) & 0xFFFFFF;
            lit += want[py * 640 + px];
            wrong += pixel != (want[py * 640 + px] ? 0xFFFFFFu : 0u);
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(wrong, 0);
}

// The work image scaled and rotated software strings are staged in: the string at the top left on a fill of a
// value neither of its colours uses, reaching 4 pixels past it right and down; the draw area and bright colour
// the caller restores afterwards are handed back, and white bright is left for the copy.
TEST_F(SoftwareText, StagingFillsWithAValueNeitherColourUses)
{
    FONT_HANDLE_RECORD* record = HarvoTest::FontRecord(Font);
    ASSERT_NE(record, nullptr);
    MEMIMG* work = &GraphicsState.FontWorkImage;
    const uint32_t marker = 0x00123456, color = MakeColorCode(200, 100, 50);
    MemImg_FillRectRaw(work, nullptr, marker);
    work->Base->TransColor = color;
    ASSERT_EQ(SetDrawClipRect(10, 20, 600, 400), 0);
    ASSERT_EQ(SetDrawBrightColor(10, 20, 30), 0);
    const RECT area = MemImgDrawState.DrawArea;
    FONT_WORK_IMAGE out = {};
    ASSERT_EQ(Font_RenderStringToWorkImage(record, L"Hi", 2, color, color + 1, 0, &out), 0);
    const uint32_t transparent = color + 2;
    EXPECT_EQ(out.Image, work);
    EXPECT_EQ(work->Base->TransColor, transparent);
    EXPECT_EQ(out.Width, MeasureStringWidthToHandleW(L"Hi", 0, 2, Font, 0));
    EXPECT_GT(out.Height, 0);
    const RECT staged = {0, 0, out.Width, out.Height};
    EXPECT_TRUE(EqualRect(&out.Rect, &staged));
    EXPECT_TRUE(EqualRect(&MemImgDrawState.DrawArea, &staged));
    EXPECT_TRUE(EqualRect(&out.SavedArea, &area));
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(out.SavedBright, 0x0A141Eu);
    EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
    const std::vector<int> want = HiPixels(0, 0);
    int wrong = 0, lit = 0;
    for (int py = 0; py < 480; py++) {
        for (int px = 0; px < 640; px++) {
            uint32_t pixel = MemImg_GetPixelRaw(work, px, py);
            bool filled = px < out.Width + 4 && py < out.Height + 4;
            lit += want[py * 640 + px];
            if (!filled) {
                wrong += pixel != marker;
            } else if (want[py * 640 + px]) {
                wrong += pixel == transparent || pixel == marker;
            } else {
                wrong += pixel != transparent;
            }
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(wrong, 0);
}

} // namespace

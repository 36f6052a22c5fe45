// Formatted strings against their unformatted twins given the formatted text, in every placement and
// for fonts in the narrow code and in UTF-8; four-corner strings against the plain string; and the
// software renderer's composed and scaled strings against the direct path.
#include "HvFontTestSupport.h"

#include "../Draw/HvDrawTestSupport.h"
#include "HvChar.h"
#include "HvMemImg.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

// The tests below draw a text, read the pixels back and compare them with a second picture of that
// text made by a plainer call. The FormattedText tests share one fixture, whose Drawn gives each
// picture a black start, and judge pairs with CountDifferent and CountLit. The software test
// starts and ends the library itself and reads the software screen's memory instead. All fonts are
// made from this face, so that two pictures differ only by the drawing call.
const wchar_t FACE[] = L"Tahoma";

// Counts the pixels in which red, green or blue is further apart than the tolerance; alpha is not
// compared. Two empty or two blank pictures count as equal, which is why callers also check that
// something is lit.
int CountDifferent(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b, int tolerance = 0)
{
    int different = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        different += std::abs(a[i].R - b[i].R) > tolerance || std::abs(a[i].G - b[i].G) > tolerance ||
                     std::abs(a[i].B - b[i].B) > tolerance;
    }
    // A difference in length counts as that many wrong pixels, so a short picture cannot pass: 10
    // and 12 pixels with the first 10 equal give 2. The smaller size is taken from the larger
    // because the sizes are unsigned and would wrap.
    return different + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// A pixel is lit when the sum of its three colours is above 0, which holds as a measure only on a
// black background.
int CountLit(const std::vector<PIXEL>& pixels)
{
    int lit = 0;
    for (const PIXEL& p : pixels) lit += p.R + p.G + p.B > 0;
    return lit;
}

class FormattedText : public HarvoTest::StartedFontLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedFontLibrary::SetUp();
        // Set before a test makes its font, since the adjustment is applied when a font is created
        // and would shift its glyphs through the leading.
        SetFontSizeAdjustFlag(0);
        SetDrawTargetScreen(-2);
        // Mode 1 at 255 is the state the four-corner tests expect to find again after drawing.
        SetBlendState(1, 255);
    }

    // Clears the target, runs the call and reads the target back, so pictures do not depend on the
    // order they are taken in. A failing call is not reported here: it shows only through the
    // result pointer, or as a blank picture where none is passed.
    std::vector<PIXEL> Drawn(const std::function<int()>& draw, int* result = nullptr)
    {
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        int r = draw();
        if (result != nullptr) *result = r;
        return HarvoTest::ReadDrawTarget();
    }
};

TEST_F(FormattedText, EachFormEqualsItsTwinGivenTheFormattedText)
{
    const unsigned int white = MakeColorCode(255, 255, 255), red = MakeColorCode(255, 0, 0);
    // The two fonts are alike but for their character code. They have an edge so that a form which
    // loses or swaps its edge colour gives another picture.
    int narrowFont = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 2, 0, -1);
    int utf8Font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 2, 0, -1);
    ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_CP1252, narrowFont), 0);
    ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_UTF8, utf8Font), 0);
    // Corners run from top left to top right, bottom right and bottom left. The shape is uneven,
    // so exchanging two corners changes the picture; the float set differs by half a pixel in its
    // first x.
    const int q[8] = {40, 200, 260, 210, 250, 260, 30, 240};
    const float qf[8] = {40.5f, 200.f, 260.f, 210.f, 250.f, 260.f, 30.f, 240.f};
    for (int font : {narrowFont, utf8Font}) {
        // "é" in the font's own code, formatted into the text the twin is given.
        std::string accent = font == utf8Font ? "\xC3\xA9" : "\xE9";
        std::string format = "n" + accent + "=%d %s", text = "n" + accent + "=42 ok";
        // The lambdas below hold these pointers by reference, so both strings must live until the
        // case loop of this round has ended.
        const char* f = format.c_str();
        const char* t = text.c_str();
        struct CASE {
            const char* Name;
            std::function<int()> Formatted, Twin;
        };
        // Each twin spells out what its formatted form implies: edge colour 0 where the form takes
        // none, and a last argument of 1 for vertical. Placement, scale and colours must stay the
        // same in both halves of a case.
        const CASE cases[] = {
            {"plain", [&] { return RenderFormattedStringToHandle(10, 20, white, font, f, 42, "ok"); },
             [&] { return RenderStringToHandle(10, 20, t, white, font, 0, 0); }},
            {"plain edge F", [&] { return RenderFormattedStringWithEdgeToHandleF(10.5f, 20, white, red, font, f, 42, "ok"); },
             [&] { return RenderStringToHandleF(10.5f, 20, t, white, font, red, 0); }},
            {"scaled", [&] { return RenderFormattedScaledStringToHandle(10, 40, 2.0, 1.5, white, font, f, 42, "ok"); },
             [&] { return RenderScaledStringToHandle(10, 40, 2.0, 1.5, t, white, font, 0, 0); }},
            {"scaled vertical edge F",
             [&] {
                 return RenderFormattedScaledVerticalStringWithEdgeToHandleF(300.f, 10.f, 1.5, 2.0, white, red, font, f,
                                                                            42, "ok");
             },
             [&] { return RenderScaledStringToHandleF(300.f, 10.f, 1.5, 2.0, t, white, font, red, 1); }},
            {"quad",
             [&] {
                 return RenderFormattedQuadStringToHandle(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], white, font,
                                                          red, 0, f, 42, "ok");
             },
             [&] {
                 return RenderQuadStringToHandle(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], white, font, red, 0, t);
             }},
            {"quad F vertical",
             [&] {
                 return RenderFormattedQuadStringToHandleF(qf[0], qf[1], qf[2], qf[3], qf[4], qf[5], qf[6], qf[7],
                                                           white, font, red, 1, f, 42, "ok");
             },
             [&] {
                 return RenderQuadStringToHandleF(qf[0], qf[1], qf[2], qf[3], qf[4], qf[5], qf[6], qf[7], white, font,
                                                  red, 1, t);
             }},
            {"rotated",
             [&] {
                 return RenderFormattedRotatedStringToHandle(400, 300, 1.0, 2.0, 10.0, 8.0, 0.5, white, font, red, 0, f,
                                                             42, "ok");
             },
             [&] { return RenderRotatedStringToHandle(400, 300, 1.0, 2.0, 10.0, 8.0, 0.5, white, font, red, 0, t); }},
        };
        for (const CASE& c : cases) {
            int formattedResult = -9, twinResult = -9;
            std::vector<PIXEL> formatted = Drawn(c.Formatted, &formattedResult), twin = Drawn(c.Twin, &twinResult);
            // The results are compared with each other, not with 0. Two calls that both fail and
            // draw nothing are caught by the lit count of the twin.
            EXPECT_EQ(formattedResult, twinResult) << c.Name;
            EXPECT_GT(CountLit(twin), 30) << c.Name;
            EXPECT_EQ(CountDifferent(formatted, twin), 0) << c.Name << (font == utf8Font ? " utf-8" : " narrow");
        }
    }
    // The wide forms format UTF-16 and the default-font vertical ones edge in their colour.
    std::vector<PIXEL> wide = Drawn([&] { return RenderFormattedScaledVerticalStringW(300, 10, 1.0, 1.0, red, L"%d", 7); });
    // Here -2 is the default font's handle, and red is passed twice: as the text colour and as the
    // edge colour.
    std::vector<PIXEL> wideTwin = Drawn([&] { return RenderScaledStringToHandleW(300, 10, 1.0, 1.0, L"7", 1, red, -2, red, 1); });
    EXPECT_GT(CountLit(wideTwin), 5);
    EXPECT_EQ(CountDifferent(wide, wideTwin), 0);
}

TEST_F(FormattedText, OverLongTextIsCutToTheBuffer)
{
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    const unsigned int white = MakeColorCode(255, 255, 255);
    // 3000 letters exceed both limits tested below, so each round must cut.
    std::string longText(3000, 'W');
    for (int code : {CHAR_CODE_CP1252, CHAR_CODE_UTF16LE}) {
        ASSERT_EQ(SetFontHandleCharCodeFormat(code, font), 0);
        // The text kept is 1023 UTF-16 units or 2047 single bytes. With a terminating zero both
        // come to 2048 bytes: 1024 x 2 and 2048 x 1.
        size_t units = code == CHAR_CODE_UTF16LE ? 1023 : 2047;
        // The format itself is read in the font's code.
        const char* format = code == CHAR_CODE_UTF16LE ? reinterpret_cast<const char*>(L"%s") : "%s";
        int result = -9;
        std::vector<PIXEL> formatted = Drawn(
            [&] { return RenderFormattedScaledStringToHandle(-10, 0, 1.0, 1.0, white, font, format, longText.c_str()); },
            &result);
        EXPECT_EQ(result, 0);
        std::vector<PIXEL> cut = Drawn([&] {
            // The expected text is built as UTF-16 in both rounds, already at its cut length, so
            // this call itself has nothing to cut.
            std::wstring wide(units, L'W');
            return RenderScaledStringToHandleW(-10, 0, 1.0, 1.0, wide.c_str(), wide.size(), white, font, 0, 0);
        });
        EXPECT_GT(CountLit(cut), 100);
        EXPECT_EQ(CountDifferent(formatted, cut), 0) << code;
    }
}

TEST_F(FormattedText, AQuadOnTheStringsOwnRectangleEqualsThePlainString)
{
    for (int type : {HV_FONTTYPE_NORMAL, HV_FONTTYPE_EDGE, HV_FONTTYPE_ANTIALIASING_EDGE}) {
        int font = CreateFontHandleW(FACE, 16, 6, type, 0, 2, 0, -1);
        const wchar_t* text = L"Quad 42";
        DRAW_CHAR_INFO info[16];
        int count = MeasureStringCharInfoToHandle(info, 16, "Quad 42", -1, font, 0);
        ASSERT_EQ(count, 7);
        // The texture path maps the glyphs' extent onto the corners, the software path the measured string.
        int width = 0, height = 0, lines = 0;
        // The extent is the furthest right and bottom edge over all characters, as the last one
        // need not reach furthest. With a character at 20 of width 10 and the next at 30 of width
        // 8, the width is 38.
        for (int i = 0; i < count; i++) {
            width = std::max(width, static_cast<int>(info[i].DrawX + info[i].SizeX));
            height = std::max(height, static_cast<int>(info[i].DrawY + info[i].SizeY));
        }
        if (!HarvoTest::FontsHaveTextureCaches()) {
            // Replaces the extent found above, because the corners must span exactly what the path
            // in use maps onto them; another size would stretch the glyphs and spoil the
            // comparison.
            ASSERT_GT(MeasureStringSizeToHandleW(&width, &height, &lines, text, 0, 7, font, 0), 0);
        }
        const int x = 50, y = 60;
        const unsigned int white = MakeColorCode(255, 255, 255), blue = MakeColorCode(0, 0, 255);
        std::vector<PIXEL> plain = Drawn([&] { return RenderStringToHandleW(x, y, text, 7, white, font, blue, 0); });
        int result = -9;
        std::vector<PIXEL> quad = Drawn(
            [&] {
                // The corners enclose a rectangle of the string's own size at (x, y), so the
                // mapping neither scales nor turns and each pixel should land on itself.
                return RenderQuadStringToHandleW(x, y, x + width, y, x + width, y + height, x, y + height, white, font,
                                                 blue, 0, text, 7);
            },
            &result);
        EXPECT_EQ(result, 0);
        EXPECT_GT(CountLit(plain), 30);
        // Only printed with a failure, to show how far off the worst channel was; the check itself
        // is the count below.
        int worst = 0;
        for (size_t i = 0; i < quad.size(); i++) {
            worst = std::max({worst, std::abs(quad[i].R - plain[i].R), std::abs(quad[i].G - plain[i].G),
                              std::abs(quad[i].B - plain[i].B)});
        }
        // Anti-aliased levels pass through the work screen's alpha once more: a few steps of rounding.
        EXPECT_EQ(CountDifferent(quad, plain, type == HV_FONTTYPE_ANTIALIASING_EDGE ? 8 : 1), 0)
            << type << " worst " << worst;
        int mode = 0, param = 0;
        GetBlendState(&mode, &param);
        // Checks both values at once: mode 1 and parameter 255 give 1 x 1000 + 255. Drawing
        // through a work screen changes blend and target, so both must be put back.
        EXPECT_EQ(mode * 1000 + param, 1255);
        EXPECT_EQ(GetActiveDrawTarget(), -2);
    }
}

// The glyph part setting reaches four-corner strings: body only shows no edge pixel, edge only no body
// pixel, and together they make the whole string; the draw area, blend and target come back unchanged.
TEST_F(FormattedText, QuadStringsDrawOnlyTheGlyphPartsAsked)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "memory-cache glyphs are copied body and edge in one pass: the "
                                                "part setting applies to texture caches only");
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 2, 0, -1);
    const unsigned int white = MakeColorCode(255, 255, 255), red = MakeColorCode(255, 0, 0);
    // An area unlike the full screen, so that the check at the end can tell a restored area from a
    // reset one.
    SetDrawClipRect(5, 6, 600, 400);
    struct COUNTS {
        int Body, Edge, Other;
    };
    // Draws the same string with parts 0 (whole), 1 (body) or 2 (edge) and sorts its lit pixels by
    // colour. The setting stays in force after the call, so it has to be put back to 0 when the
    // three pictures are taken.
    auto drawn = [&](int parts, std::vector<PIXEL>* pixels) {
        SetFontRenderParts(parts);
        int result = -9;
        *pixels = Drawn(
            [&] {
                return RenderQuadStringToHandleW(40, 50, 180, 50, 180, 80, 40, 80, white, font, red, 0, L"Parts 7", 7);
            },
            &result);
        EXPECT_EQ(result, 0) << parts;
        COUNTS c = {0, 0, 0};
        for (const PIXEL& p : *pixels) {
            if (p.R + p.G + p.B == 0) continue;
            // White counts as body and red as edge. The limits cannot both hold, since body needs
            // green above 200 and edge needs it below 56; a blend such as (255, 120, 120) goes to
            // Other.
            bool body = p.R > 200 && p.G > 200 && p.B > 200, edge = p.R > 200 && p.G < 56 && p.B < 56;
            (body ? c.Body : edge ? c.Edge : c.Other)++;
        }
        return c;
    };
    std::vector<PIXEL> both, bodyOnly, edgeOnly;
    COUNTS all = drawn(0, &both), body = drawn(1, &bodyOnly), edge = drawn(2, &edgeOnly);
    SetFontRenderParts(0);
    EXPECT_GT(all.Body, 20);
    EXPECT_GT(all.Edge, 20);
    EXPECT_GT(body.Body, 20);
    EXPECT_EQ(body.Edge, 0);
    // Drawn alone, the edge may show more pixels than in the whole string, where the body covers
    // part of it; it must not show fewer.
    EXPECT_GE(edge.Edge, all.Edge);
    EXPECT_EQ(edge.Body, 0);
    // Body over edge: every pixel of the whole string is lit in one of the parts drawn alone.
    int unexplained = 0;
    for (size_t i = 0; i < both.size(); i++) {
        bool lit = both[i].R + both[i].G + both[i].B > 0;
        bool partLit = bodyOnly[i].R + bodyOnly[i].G + bodyOnly[i].B + edgeOnly[i].R + edgeOnly[i].G + edgeOnly[i].B > 0;
        unexplained += lit && !partLit;
    }
    EXPECT_EQ(unexplained, 0);
    RECT area = {};
    GetDrawClipRect(&area);
    // Left 5 and top 6 give 5006; right 600 and bottom 400 give 600400.
    EXPECT_EQ(area.left * 1000 + area.top, 5006);
    EXPECT_EQ(area.right * 1000 + area.bottom, 600400);
    int mode = 0, param = 0;
    GetBlendState(&mode, &param);
    EXPECT_EQ(mode * 1000 + param, 1255);
    EXPECT_EQ(GetActiveDrawTarget(), -2);
}

TEST_F(FormattedText, WorkScreensGrowAndAreReused)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer's four-corner strings are composed in its "
                                                "work image, not in the font's work screens (README limits)");
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    const unsigned int white = MakeColorCode(255, 255, 255);
    // The corners are the same for each text, so a change in the work screen's size can come only
    // from the text's own extent.
    auto quad = [&](const wchar_t* text) {
        return RenderQuadStringToHandleW(0, 0, 100, 0, 100, 20, 0, 20, white, font, 0, 0, text, wcslen(text));
    };
    FONT_HANDLE_RECORD* record = HarvoTest::FontRecord(font);
    ASSERT_EQ(quad(L"ab"), 0);
    int shortScreen = record->QuadScreens[0], shortWidth = 0, h = 0;
    QueryGraphSize(shortScreen, &shortWidth, &h);
    ASSERT_EQ(quad(L"a much longer string"), 0);
    int longWidth = 0;
    QueryGraphSize(record->QuadScreens[0], &longWidth, &h);
    EXPECT_GT(longWidth, shortWidth);
    int longScreen = record->QuadScreens[0];
    // The short text fits the screen made for the long one, so the handle must stay the same
    // instead of a smaller screen being made.
    ASSERT_EQ(quad(L"ab"), 0);
    EXPECT_EQ(record->QuadScreens[0], longScreen);
    // A string of blanks has no extent: -1 and the screens stay.
    EXPECT_EQ(quad(L"   "), -1);
    EXPECT_EQ(record->QuadScreens[0], longScreen);
    // Deleting the screen from outside must also clear the font's entry to -1. Otherwise the next
    // string would be drawn through a dead handle; with -1 it makes a new screen.
    DisposeGraph(longScreen, 0);
    EXPECT_EQ(record->QuadScreens[0], -1);
    EXPECT_EQ(quad(L"ab"), 0);
    EXPECT_GT(record->QuadScreens[0], 0);
}

// The software renderer: blended or anti-aliased strings are composed through the work image and land
// where the direct path puts them; a scaled string is the upright one stretched.
TEST(SoftwareFormattedText, ComposedAndScaledStringsMatchTheDirectPath)
{
    HarvoTest::UseWindowModeInBackground();
    SetScreenMode(640, 480, 32, 60);
    // Software mode is chosen before the library starts and switched off after it has ended.
    ASSERT_EQ(SetSoftwareRenderingMode(1), 0);
    ASSERT_EQ(StartLibrary(), 0);
    SetFontSizeAdjustFlag(0);
    int font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_EDGE, 0, 1, 0, -1);
    const unsigned int white = MakeColorCode(255, 255, 255), red = MakeColorCode(255, 0, 0);
    // Copies the screen row by row, so pixel (x, y) is at y * 640 + x. The top byte is masked off,
    // leaving only colour to compare.
    auto screen = [] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) pixels.push_back(MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y) & 0xFFFFFF);
        }
        return pixels;
    };
    auto clear = [] { MemImg_FillRectRaw(&GraphicsState.ScreenImage, nullptr, 0); };
    clear();
    SetBlendState(0, 0);
    ASSERT_EQ(RenderStringToHandleW(30, 40, L"Hi!", 3, white, font, red, 0), 0);
    // This picture, with the string's corner at (30, 40), is the reference for the composed,
    // scaled and rotated strings that follow.
    std::vector<uint32_t> direct = screen();
    clear();
    // Alpha at 255 composes through the work image only for anti-aliased fonts; mode 2 (add) always does.
    SetBlendState(2, 255);
    ASSERT_EQ(RenderStringToHandleW(30, 40, L"Hi!", 3, white, font, red, 0), 0);
    // Adding at full strength onto black gives the source colour itself, so the composed picture
    // must equal the direct one exactly.
    EXPECT_EQ(screen(), direct);
    int lit = 0;
    for (uint32_t p : direct) lit += p != 0;
    EXPECT_GT(lit, 20);

    clear();
    SetBlendState(0, 0);
    ASSERT_EQ(RenderScaledStringToHandleW(30, 40, 2.0, 3.0, L"Hi!", 3, white, font, red, 0), 0);
    std::vector<uint32_t> scaled = screen();
    // Each pixel of the upright string becomes a 2 x 3 block of the same value.
    int litScaled = 0, wrongColour = 0;
    for (size_t i = 0; i < scaled.size(); i++) {
        litScaled += scaled[i] != 0;
        wrongColour += scaled[i] != 0 && scaled[i] != 0xFFFFFFu && scaled[i] != 0xFF0000u;
    }
    // A block of 2 x 3 makes 6 pixels out of one: 100 lit pixels should become 600, give or take
    // 60.
    EXPECT_NEAR(litScaled, 6 * lit, 6 * lit / 10);
    EXPECT_EQ(wrongColour, 0);

    // Rotated: each upright pixel centre, taken about (centre x, centre y), scaled, then turned about (x, y).
    auto litAt = [](const std::vector<uint32_t>& image, int x, int y) {
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < 640 && py < 480 && image[static_cast<size_t>(py) * 640 + px] != 0) return true;
            }
        }
        return false;
    };
    struct TURN {
        double Angle, Rate;
    };
    for (TURN t : {TURN{0.0, 1.0}, TURN{1.5707963, 1.0}, TURN{3.1415927, 1.0}, TURN{0.3, 1.0}, TURN{-1.0, 2.0}}) {
        clear();
        const double cx = 7.0, cy = 5.0, X = 200.0, Y = 150.0;
        ASSERT_EQ(RenderRotatedStringToHandleW(200, 150, t.Rate, t.Rate, cx, cy, t.Angle, white, font, red, 0, L"Hi!", 3), 0);
        std::vector<uint32_t> turned = screen();
        const double c = std::cos(t.Angle), sn = std::sin(t.Angle);
        int missing = 0, stray = 0, litUpright = 0, litTurned = 0;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                if (direct[static_cast<size_t>(y) * 640 + x] != 0) {
                    litUpright++;
                    // Forward mapping, from the middle of the pixel. Upright pixel (37, 45) gives
                    // a = b = 0.5 at rate 1: unturned it lands on (200, 150), after a quarter turn
                    // on (199, 150), since 200 - 0.5 is rounded down.
                    double a = (x - 30 + 0.5 - cx) * t.Rate, b = (y - 40 + 0.5 - cy) * t.Rate;
                    missing += !litAt(turned, static_cast<int>(std::floor(X + a * c - b * sn)),
                                      static_cast<int>(std::floor(Y + a * sn + b * c)));
                }
                if (turned[static_cast<size_t>(y) * 640 + x] != 0) {
                    litTurned++;
                    double px = x + 0.5 - X, py = y + 0.5 - Y;
                    // The inverse mapping: turn back, then divide by the rate. It finds lit pixels
                    // that have no source, which the forward check alone would miss if too much
                    // were drawn.
                    double a = (px * c + py * sn) / t.Rate, b = (-px * sn + py * c) / t.Rate;
                    stray += !litAt(direct, static_cast<int>(std::floor(30 + cx + a)), static_cast<int>(std::floor(40 + cy + b)));
                }
            }
        }
        if (t.Angle == 0.0) {
            // At angle 0 and rate 1 the string image is copied: the upright string moved by (X - cx - 30, Y - cy - 40).
            std::vector<uint32_t> moved(direct.size(), 0);
            for (int y = 0; y + 105 < 480; y++) {
                for (int x = 0; x + 163 < 640; x++) {
                    // The shift is 200 - 7 - 30 = 163 to the right and 150 - 5 - 40 = 105 down.
                    // The loop bounds keep the target index inside the picture.
                    moved[static_cast<size_t>(y + 105) * 640 + x + 163] = direct[static_cast<size_t>(y) * 640 + x];
                }
            }
            EXPECT_EQ(turned, moved);
        }
        EXPECT_EQ(missing, 0) << t.Angle;
        EXPECT_EQ(stray, 0) << t.Angle;
        // The lit area grows with the square of the rate: at rate 2, 100 lit pixels should become
        // 400, within 80.
        EXPECT_NEAR(litTurned, litUpright * t.Rate * t.Rate, litUpright * t.Rate * t.Rate / 5) << t.Angle;
    }
    // The size adjustment and the software mode are settings of the whole process, so both are set
    // back for tests that run later.
    SetFontSizeAdjustFlag(1);
    EXPECT_EQ(EndLibrary(), 0);
    SetSoftwareRenderingMode(0);
}

} // namespace

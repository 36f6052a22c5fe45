// Key-input drawing: a handle's pixels against the same string and cursor box
// drawn directly, the wrapped and flowing end positions, scrolling of the view
// start, the cursor blink and the colour settings.
#include <gtest/gtest.h>

#include "../Draw/HvDrawTestSupport.h"
#include "Harvo.h"
#include "HvChar.h"
#include "HvFont.h"
#include "HvInputString.h"
#include "HvTestLibrary.h"
#include "HvTestWatchdog.h"

#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;
using HarvoTest::StartedLibrary;

namespace {

class KeyInputDrawing : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        font = Font_ResolveDefaultHandle();
        size = GetFontHandleSize(font);
        lineHeight = size + size / 10 * 3;
        wide = MeasureStringWidthToHandleW(L"W", 1, 1, font, 0);
        ASSERT_GT(wide, 0);
    }
    void TearDown() override
    {
        SetKeyInputCursorBlink(0);
        SetDrawClipRect(0, 0, 640, 480);
        StartedLibrary::TearDown();
    }
    static size_t Mismatches(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b)
    {
        if (a.size() != b.size()) return a.size() + b.size();
        size_t count = 0;
        for (size_t i = 0; i < a.size(); i++) {
            count += a[i].R != b[i].R || a[i].G != b[i].G || a[i].B != b[i].B;
        }
        return count;
    }
    static size_t Lit(const std::vector<PIXEL>& a)
    {
        size_t count = 0;
        for (const PIXEL& p : a) count += p.R + p.G + p.B > 0;
        return count;
    }
    int font = -1, size = 0, lineHeight = 0, wide = 0;
};

} // namespace

TEST_F(KeyInputDrawing, AHandleDrawsAsItsCharactersSelectionAndCursorBox)
{
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(SetKeyInputHandleTextW(L"abc", handle), 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    ASSERT_EQ(SetKeyInputHandleCursor(1, handle), 0);
    ASSERT_EQ(SetKeyInputHandleSelection(1, 2, handle), 0);
    ClearWholeDrawTarget();
    ASSERT_EQ(RenderKeyInputHandle(10, 20, handle, 0), 0);
    std::vector<PIXEL> drawn = ReadDrawTarget();
    ASSERT_GT(Lit(drawn), 0u);

    ClearWholeDrawTarget();
    unsigned int white = MakeColorCode(255, 255, 255), black = MakeColorCode(0, 0, 0);
    unsigned int gray = MakeColorCode(128, 128, 128);
    int x = 10;
    int widthA = MeasureStringWidthToHandleW(L"a", 1, 1, font, 0);
    RenderBox(x + widthA, 20, x + widthA + 2, 20 + size, white, 1);
    for (const wchar_t* c = L"abc"; *c != 0; c++) {
        int width = MeasureStringWidthToHandleW(c, 1, 1, font, 0);
        if (*c == L'b') {
            RenderBox(x, 20, x + width, 20 + size, white, 1);
            RenderStringToHandleW(x, 20, c, 1, black, font, gray, 0);
        } else {
            RenderStringToHandleW(x, 20, c, 1, white, font, black, 0);
        }
        x += width;
    }
    EXPECT_EQ(Mismatches(drawn, ReadDrawTarget()), 0u);

    ActivateKeyInputHandle(-1);
    ClearWholeDrawTarget();
    ASSERT_EQ(RenderKeyInputHandle(10, 20, handle, 0), 0);
    std::vector<PIXEL> inactive = ReadDrawTarget();
    EXPECT_GT(Mismatches(drawn, inactive), 0u) << "an inactive handle has no cursor";
    DisposeKeyInputHandle(handle);
}

TEST_F(KeyInputDrawing, ColumnAndFlowEndPositions)
{
    int right = 3 * wide + wide / 2;
    SetDrawClipRect(0, 0, right, 480);
    struct CASE {
        bool Flow;
        int X, Y;
        const char* Text;
        int EndX, EndY;
    };
    const CASE cases[] = {
        {false, 0, 0, "WWWWW", 2 * wide, 20},
        {true, 0, 0, "WWWWW", -(right - 3 * wide) + 2 * wide, 20},  // the fourth straddles and shows again
        {false, 0, 0, "W\nW", wide, 20},
        {false, right + 5, 0, "W", 5 + wide, 20},                   // a start past the edge wraps
        {false, -50, -50, "", 0, 0},                                // raised into the area
    };
    for (const CASE& c : cases) {
        int endX = -1, endY = -1;
        int result = c.Flow ? GetStringFlowEndPos(c.X, c.Y, 20, c.Text, -1, &endX, &endY, -1)
                            : GetStringColumnEndPos(c.X, c.Y, 20, c.Text, -1, &endX, &endY, -1);
        EXPECT_EQ(result, 0) << c.Text;
        EXPECT_EQ(endX, c.EndX) << c.Flow << " " << c.Text << " at " << c.X;
        EXPECT_EQ(endY, c.EndY) << c.Flow << " " << c.Text << " at " << c.X;
    }
    SetDrawClipRect(0, 0, 0, 480);
    int endX = -1, endY = -1;
    GetStringColumnEndPos(0, 0, 20, "W", -1, &endX, &endY, -1);
    EXPECT_EQ(endX, 0) << "an empty area measures nothing";
}

// A narrow text in a two-byte code is measured in its units, not up to its first zero byte.
TEST_F(KeyInputDrawing, NarrowFormsReadTextsInTwoByteCodesWhole)
{
    int saved = CharCode_GetCharCode();
    CharCode_SetCharCode(CHAR_CODE_UTF16LE);
    const char text[] = {'W', 0, 'W', 0, 'W', 0, 0, 0};
    int endX = -1, endY = -1;
    int result = GetStringColumnEndPos(0, 0, 20, text, -1, &endX, &endY, -1);
    CharCode_SetCharCode(saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(endX, 3 * wide);
    EXPECT_EQ(endY, 0);
}

TEST_F(KeyInputDrawing, TheViewStartKeepsTheCursorInTheArea)
{
    struct CASE {
        int Lines;
        int ViewStart;
    };
    // Ten characters into an area five wide: one line shows the last five, two lines the last ten.
    for (const CASE& c : {CASE{1, 5}, CASE{2, 0}, CASE{3, 0}}) {
        int handle = CreateKeyInputHandle(40, 1, 0, 0, 0, 0);
        ASSERT_EQ(SetKeyInputHandleTextW(L"WWWWWWWWWW", handle), 0);
        ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
        SetKeyInputHandleDrawArea(0, 0, 5 * wide, c.Lines * lineHeight, handle);
        ASSERT_EQ(RenderKeyInputHandle(0, 0, handle, 0), 0);
        EXPECT_EQ(GetKeyInputHandleViewStart(handle), c.ViewStart) << c.Lines << " lines";
        DisposeKeyInputHandle(handle);
    }
    int handle = CreateKeyInputHandle(40, 1, 0, 0, 0, 0);
    SetKeyInputHandleTextW(L"WWWWWWWWWWWWWWW", handle);
    ActivateKeyInputHandle(handle);
    SetKeyInputHandleDrawArea(0, 0, 5 * wide, 2 * lineHeight, handle);
    RenderKeyInputHandle(0, 0, handle, 0);
    EXPECT_EQ(GetKeyInputHandleViewStart(handle), 5) << "the cursor ends on the last full line";
    InputString_PushChar(26);
    DispatchWindowMessages();
    RenderKeyInputHandle(0, 0, handle, 0);
    EXPECT_EQ(GetKeyInputHandleViewStart(handle), 0) << "Home brings the view back";
    RECT area{};
    GetDrawClipRect(&area);
    EXPECT_EQ(area.right, 640) << "the handle's own area is put back";
    DisposeKeyInputHandle(handle);
}

// A cursor at the right edge of a one-line area wraps to a row below the area:
// the box shows nowhere, and the draw ends instead of wrapping it for ever.
TEST_F(KeyInputDrawing, ACursorBoxWithNoRowLeftToShowOnEndsTheDraw)
{
    HarvoTest::Watchdog guard(60);
    int handle = CreateKeyInputHandle(40, 1, 0, 0, 0, 0);
    ASSERT_EQ(SetKeyInputHandleTextW(L"WWWWW", handle), 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    SetKeyInputHandleDrawArea(0, 0, 5 * wide, lineHeight, handle);
    ClearWholeDrawTarget();
    ASSERT_EQ(RenderKeyInputHandle(0, 0, handle, 0), 0);
    std::vector<PIXEL> drawn = ReadDrawTarget();
    ClearWholeDrawTarget();
    RenderStringToHandleW(0, 0, L"WWWWW", 5, MakeColorCode(255, 255, 255), font, MakeColorCode(0, 0, 0), 0);
    EXPECT_EQ(Mismatches(drawn, ReadDrawTarget()), 0u) << "the text alone";
    DisposeKeyInputHandle(handle);
}

TEST_F(KeyInputDrawing, TheCursorBlinksWhileDrawnAndShowsAfterEachKey)
{
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ActivateKeyInputHandle(handle);
    SetKeyInputCursorBlinkInterval(40);
    SetKeyInputCursorBlink(1);
    int changes = 0, last = InputStringState.CursorVisible;
    for (int i = 0; i < 30; i++) {
        RenderKeyInputHandle(0, 0, handle, 0);
        changes += InputStringState.CursorVisible != last;
        last = InputStringState.CursorVisible;
        Sleep(10);
    }
    EXPECT_GE(changes, 3) << "about 300 ms at 40 ms a phase";
    EXPECT_LE(changes, 15) << "not a flip on every drawing";
    InputStringState.CursorVisible = 0;
    InputString_PushChar(L'a');
    DispatchWindowMessages();
    EXPECT_EQ(InputStringState.CursorVisible, 1);
    SetKeyInputCursorBlinkInterval(500);
    DisposeKeyInputHandle(handle);
}

TEST_F(KeyInputDrawing, TheSeventeenColoursLandInTheirSlots)
{
    const unsigned int* colors = InputStringState.Colors;
    unsigned int defaults[KEY_INPUT_COLOR_COUNT];
    for (int i = 0; i < KEY_INPUT_COLOR_COUNT; i++) defaults[i] = colors[i];
    // Argument n (1..17) given the value n, all others -1.
    const std::vector<std::vector<int>> slots = {{0, 14}, {2}, {8, 19}, {9},  {10}, {13, 16}, {21}, {1, 15}, {17},
                                                 {22},    {19}, {20},   {5},  {3},  {4},      {6},  {7}};
    for (int n = 1; n <= 17; n++) {
        InputString_ResetColors();
        int64_t a[17];
        for (int64_t& v : a) v = -1;
        a[n - 1] = n;
        InputStringState.Colors[20] = 0x123456;  // arguments 12..15 reset theirs when -1
        SetKeyInputColors(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
                          a[14], a[15], a[16]);
        for (int i = 0; i < KEY_INPUT_COLOR_COUNT; i++) {
            bool set = false;
            for (int slot : slots[n - 1]) set = set || slot == i;
            unsigned int expected = set ? static_cast<unsigned int>(n) : defaults[i];
            EXPECT_EQ(colors[i], expected) << "argument " << n << ", colour " << i;
        }
        EXPECT_EQ(InputStringState.ColorSet[0], n == 17 ? 1 : 0) << n;
    }
    InputString_ResetColors();
    EXPECT_EQ(SetKeyInputColor(23, 1), -1);
    EXPECT_EQ(SetKeyInputColor(12, 7), 0);
    EXPECT_EQ(InputStringState.ColorSet[1], 1);
    InputString_ResetColor(12);
    EXPECT_EQ(InputStringState.ColorSet[1], 0);
    EXPECT_EQ(colors[12], defaults[12]);
}

// The on-screen log: how printed text becomes lines (tabs, control codes, wrapping at 254 units and at
// the screen width, scrolling), and the frame a present shows on each back-end, compared with the same
// runs drawn by the string drawer.
#include "../Draw/HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvChar.h"
#include "HvScreenLog.h"

#include <string>
#include <vector>

using namespace Harvo;

namespace {

const int SCREEN_WIDTH = 1600;
const int SCREEN_HEIGHT = 480;

class ScreenLog : public testing::Test {
protected:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        SetScreenMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 60);
        ASSERT_EQ(StartLibrary(), 0);
        SetDrawTargetScreen(-2);
        ClearScreenLog();
    }
    void TearDown() override
    {
        ClearScreenLog();
        ScreenLogState.UserColorsSet = 0;
        EXPECT_EQ(EndLibrary(), 0);
    }

    static std::wstring Line(int line) { return ScreenLogState.Text[line]; }

    static int Width(const wchar_t* text)
    {
        int units = static_cast<int>(wcslen(text));
        return MeasureStringWidthToHandleW(text, static_cast<uint64_t>(units), units, ScreenLogState.OwnFont, 0);
    }
};

TEST_F(ScreenLog, PrintedTextBecomesLines)
{
    struct CASE {
        const wchar_t* Text;
        std::vector<std::wstring> Lines;
    };
    const CASE cases[] = {
        {L"ab\tc", {L"ab    c"}},
        {L"one\r\ntwo\r\n", {L"one", L"two", L""}},
        {L"a\x07\x08\x0b\x0c\x0d" L"b", {L"ab"}},
        {L"\x01x\x0e", {L"\x01x\x0e"}},
        {L"\xd83d\xde00!", {L"\xd83d\xde00!"}},
        // A lone high surrogate at the end is one character of its own.
        {L"z\xd800", {L"z\xd800"}},
    };
    for (const CASE& c : cases) {
        ClearScreenLog();
        EXPECT_EQ(ScreenLog_PrintW(c.Text), 0);
        EXPECT_EQ(ScreenLog_IsShown(), 1);
        ASSERT_EQ(ScreenLogState.CurrentLine, static_cast<int>(c.Lines.size()) - 1) << c.Text;
        for (size_t i = 0; i < c.Lines.size(); i++) EXPECT_EQ(Line(static_cast<int>(i)), c.Lines[i]) << c.Text;
    }
    ClearScreenLog();
    EXPECT_EQ(ScreenLog_IsShown(), 0);
    ScreenLog_PrintFormat("%d-%s", 42, "x");
    ScreenLog_PrintLineLen("abcdef", 3, 1);
    ScreenLog_PrintLine("z", 0);
    EXPECT_EQ(Line(0), L"42-xabc");
    EXPECT_EQ(Line(1), L"z");
}

// A narrow format is formatted into 2048 units of the narrow code, however wide its units are.
TEST_F(ScreenLog, NarrowFormatsKeep2048UnitsInEveryCode)
{
    const int previous = CharCode_GetCharCode();
    for (int code : {CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, CHAR_CODE_UTF32LE}) {
        CharCode_SetCharCode(code);
        const int unit = CharCode_GetUnitSize(code);
        std::vector<char> format(3000 * unit + unit, 0);
        for (int i = 0; i < 3000; i++) format[i * unit] = 'a';
        ClearScreenLog();
        ScreenLog_PrintFormat(format.data());
        size_t logged = 0;
        for (int line = 0; line <= ScreenLogState.CurrentLine; line++) logged += Line(line).size();
        EXPECT_EQ(logged, 2047u) << "code " << code;
    }
    CharCode_SetCharCode(previous);
}

TEST_F(ScreenLog, LinesEndAt254UnitsAndAtTheScreenWidth)
{
    // A font small enough that 254 units fit on the screen.
    for (int size = 16; size > 2 && 254 * Width(L"i") >= SCREEN_WIDTH; size /= 2) SetScreenLogFontSize(size / 2);
    ASSERT_LT(254 * Width(L"i"), SCREEN_WIDTH);
    ScreenLog_PrintW(std::wstring(255, L'i').c_str());
    EXPECT_EQ(Line(0), std::wstring(254, L'i'));
    EXPECT_EQ(Line(1), L"i");
    // A high surrogate and the unit after it are one character of two units: after 253 units they no
    // longer fit and start the next line together.
    for (const wchar_t* two : {L"\xd83d\xde00", L"\xd800" L"A"}) {
        ClearScreenLog();
        ScreenLog_PrintW((std::wstring(253, L'i') + two).c_str());
        EXPECT_EQ(Line(0), std::wstring(253, L'i'));
        EXPECT_EQ(Line(1), two);
    }

    SetScreenLogFontSize(16);
    ClearScreenLog();
    int width = Width(L"W");
    ASSERT_GT(width, 0);
    ScreenLog_PrintW(std::wstring(400, L'W').c_str());
    size_t perLine = static_cast<size_t>((SCREEN_WIDTH - 1) / width);
    EXPECT_EQ(Line(0).size(), perLine);
    EXPECT_EQ(Line(1).size(), perLine);
    EXPECT_EQ(ScreenLogState.LineWidth, static_cast<int>(400 - 2 * perLine) * width);
}

// With the application's font the lines wrap by that font's widths, so that
// no line it draws runs past the screen's right edge.
TEST_F(ScreenLog, LinesWrapByTheWidthsOfTheFontThatDrawsThem)
{
    int font = CreateFontHandleW(nullptr, 40, 4, -1, -1, -1, 0, -1);
    ASSERT_GT(font, 0);
    SetScreenLogFontHandle(font);
    int width = MeasureStringWidthToHandleW(L"W", 1, 1, font, 0);
    ASSERT_GT(width, Width(L"W")) << "the application's font is wider than the log's own";
    ScreenLog_PrintW(std::wstring(400, L'W').c_str());
    size_t perLine = static_cast<size_t>((SCREEN_WIDTH - 1) / width);
    EXPECT_EQ(Line(0).size(), perLine);
    EXPECT_EQ(ScreenLogState.LineWidth, static_cast<int>(Line(ScreenLogState.CurrentLine).size()) * width);
    SetScreenLogFontHandle(0);
    DeleteFontHandle(font);
}

TEST_F(ScreenLog, AFullScreenScrollsUpOneLine)
{
    for (int i = 0; i < 30; i++) ScreenLog_PrintFormatW(L"%d\n", i);
    EXPECT_EQ(ScreenLogState.CurrentLine, 29);
    ScreenLog_PrintW(L"30");
    EXPECT_EQ(Line(0), L"1");
    EXPECT_EQ(Line(28), L"29");
    EXPECT_EQ(Line(29), L"30");
    EXPECT_EQ(Line(30), L"");
}

// The present draws the log on every back-end: each has its own test of whether the log can be shown.
class ScreenLogOnBackend : public ScreenLog, public testing::WithParamInterface<HarvoTest::TEST_BACKEND> {
protected:
    void SetUp() override
    {
        Program = HarvoTest::TestBackend;
        HarvoTest::TestBackend = GetParam();
        HarvoTest::ApplyBackendChoice();
        ScreenLog::SetUp();
    }
    void TearDown() override
    {
        ScreenLog::TearDown();
        HarvoTest::TestBackend = Program;
        SetSoftwareRenderingMode(0);
        SetUseDirect3DVersion(2);
        SetUseDirect3DVersion(3);
    }
    HarvoTest::TEST_BACKEND Program = HarvoTest::BACKEND_D3D11;
};

// Every back-end in the default program; the chosen one alone when the program was given another.
std::vector<HarvoTest::TEST_BACKEND> AllBackends()
{
    using namespace HarvoTest;
    if (TestBackend != BACKEND_D3D11) return {TestBackend};
    return {BACKEND_D3D11, BACKEND_D3D9EX, BACKEND_D3D9, BACKEND_SOFT};
}

TEST_P(ScreenLogOnBackend, ThePresentDrawsTheRunsAndKeepsTheDrawState)
{
    ASSERT_TRUE(HarvoTest::OnChosenDevice());
    const unsigned int red = MakeColorCode(255, 0, 0), green = MakeColorCode(0, 255, 0);
    const unsigned int black = MakeColorCode(0, 0, 0), blue = MakeColorCode(0, 0, 255);
    SetScreenLogColor(red, black);
    ScreenLog_PrintW(L"AB");
    SetScreenLogColor(green, blue);
    ScreenLog_PrintW(L"CD\n\tE");

    ClearDrawTarget(nullptr);
    SetDrawClipRect(10, 20, 300, 400);
    SetBlendState(2, 128);
    SetDrawBrightColor(10, 20, 30);
    ASSERT_EQ(PresentScreen(), 0);
    std::vector<HarvoTest::PIXEL> shown = HarvoTest::ReadDrawTarget();
    RECT area = {};
    GetDrawClipRect(&area);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 400);
    int mode = 0, param = 0, r = 0, g = 0, b = 0;
    GetBlendState(&mode, &param);
    QueryDrawBright(&r, &g, &b);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(param, 128);
    EXPECT_EQ(r * 10000 + g * 100 + b, 10 * 10000 + 20 * 100 + 30);

    SetScreenLogShown(0);
    ResetDrawClipRect();
    SetBlendState(0, 0);
    SetDrawBrightColor(255, 255, 255);
    ClearDrawTarget(nullptr);
    int font = ScreenLogState.OwnFont;
    RenderStringToHandleW(0, 0, L"AB", 2, red, font, black, 0);
    RenderStringToHandleW(Width(L"AB"), 0, L"CD", 2, green, font, blue, 0);
    RenderStringToHandleW(0, 16, L"    E", 5, green, font, blue, 0);
    std::vector<HarvoTest::PIXEL> want = HarvoTest::ReadDrawTarget();
    ASSERT_EQ(shown.size(), want.size());
    int lit = 0, wrong = 0;
    for (size_t i = 0; i < want.size(); i++) {
        lit += want[i].R + want[i].G > 0;
        wrong += shown[i].R != want[i].R || shown[i].G != want[i].G || shown[i].B != want[i].B;
    }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreenLogOnBackend, testing::ValuesIn(AllBackends()), HarvoTest::BackendName);

TEST_F(ScreenLog, ANewFontSizeMakesANewFontAndSetsTheLineHeight)
{
    int before = ScreenLogState.OwnFont;
    ASSERT_GT(before, 0);
    SetScreenLogFontSize(24);
    EXPECT_NE(ScreenLogState.OwnFont, before);
    EXPECT_EQ(GetFontHandleSize(before), -1);
    // 480 / 24 = 20 lines fit.
    for (int i = 0; i < 25; i++) ScreenLog_PrintW(L"x\n");
    EXPECT_EQ(ScreenLogState.CurrentLine, 19);
    SetScreenLogFontSize(-1);
    EXPECT_EQ(ScreenLogState.FontSize, 16);
    // A size of 0 leaves no height of its own: lines are 16 pixels apart.
    SetScreenLogFontSize(0);
    ClearScreenLog();
    for (int i = 0; i < 40; i++) ScreenLog_PrintW(L"y\n");
    EXPECT_EQ(ScreenLogState.CurrentLine, 29);
    SetScreenLogFontSize(16);
}

} // namespace

// The input character ring and its readers, key-input handles with their
// numbering and text, and the per-pass editing of the active handle.
#include <gtest/gtest.h>

#include <climits>

#include "Harvo.h"
#include "HvChar.h"
#include "HvInput.h"
#include "HvInputString.h"
#include "HvTestInputFakes.h"
#include "HvSystem.h"
#include "HvTestLibrary.h"
#include "HvTestWideCodeText.h"
#include "HvWindow.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::SendKey;
using HarvoTest::StartedLibrary;

namespace {

// Editing control codes as the window puts them into the ring.
constexpr wchar_t BACKSPACE = 8, ENTER = 13, DEL = 16, ESCAPE = 27, RIGHT = 28, LEFT = 29, HOME = 26, END = 25;
constexpr wchar_t CTRL_C = 3, CTRL_V = 22, CTRL_X = 24;

class KeyInput : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        savedCode = CharCode_GetCharCode();
    }
    void TearDown() override
    {
        CharCode_SetCharCode(savedCode);
        SetKeyInputFullTextMode(0);
        StartedLibrary::TearDown();
    }
    // Units into the ring, then one message pass to edit the active handle.
    static void Type(const std::wstring& units)
    {
        for (wchar_t unit : units) InputString_PushChar(unit);
        DispatchWindowMessages();
    }
    static std::wstring Text(int handle)
    {
        wchar_t buffer[2100] = {};
        GetKeyInputHandleTextW(buffer, handle);
        return buffer;
    }
    int savedCode = 0;
};

} // namespace

TEST_F(KeyInput, TheRingHoldsOneThousandAndTwentyFourUnitsAndPairsWaitForTheirSecondHalf)
{
    FlushInputCharBuffer();
    for (int i = 0; i < 1024; i++) ASSERT_EQ(InputString_PushChar(static_cast<wchar_t>(L'a' + i % 26)), 0) << i;
    EXPECT_EQ(InputString_IsCharRingFull(), 1);
    EXPECT_EQ(InputString_PushChar(L'z'), -1) << "a full ring refuses the unit";
    EXPECT_EQ(ReadInputCharW(0), L'a') << "peeking keeps it";
    for (int i = 0; i < 1024; i++) ASSERT_EQ(ReadInputCharW(1), L'a' + i % 26) << i;
    EXPECT_EQ(ReadInputCharW(1), 0);

    wchar_t pair[3] = {};
    InputString_PushChar(0xD83D);
    EXPECT_EQ(ReadInputWholeCharW(pair, 1), 0) << "half a pair waits";
    InputString_PushChar(0xDE00);
    EXPECT_EQ(ReadInputWholeCharW(pair, 1), 2);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);

    CharCode_SetCharCode(CHAR_CODE_CP932);
    char bytes[8] = {};
    InputString_PushChar(0x3042);
    EXPECT_EQ(ReadInputWholeChar(bytes, 1), 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x82);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xA0);
    InputString_PushChar(0x3042);
    EXPECT_EQ(static_cast<uint8_t>(ReadInputChar(1)), 0x82) << "the narrow reader hands out bytes";
    EXPECT_EQ(static_cast<uint8_t>(ReadInputChar(1)), 0xA0);
    EXPECT_EQ(ReadInputChar(1), 0);
}

TEST_F(KeyInput, HandlesAreCheckedAndBadOnesAnswerMinusOne)
{
    int first = CreateKeyInputHandle(10, 1, 0, 0, 0, 0);
    ASSERT_NE(first, -1);
    EXPECT_EQ(DisposeKeyInputHandle(first), 0);
    int second = CreateKeyInputHandle(10, 1, 0, 0, 0, 0);
    ASSERT_NE(second, -1);
    EXPECT_NE(second, first) << "a reused slot gets a new check value";
    EXPECT_EQ(QueryKeyInputHandleState(first), -1) << "the deleted handle stays dead";
    EXPECT_EQ(QueryKeyInputHandleState(second), 0);
    wchar_t buffer[16];
    for (int bad : {-1, 0, first, second ^ 0x7C000000, second + 300}) {
        EXPECT_EQ(QueryKeyInputHandleState(bad), -1) << bad;
        EXPECT_EQ(SetKeyInputHandleTextW(L"x", bad), -1) << bad;
        EXPECT_EQ(GetKeyInputHandleTextW(buffer, bad), -1) << bad;
        EXPECT_EQ(SetKeyInputHandleCursor(0, bad), -1) << bad;
        EXPECT_EQ(ActivateKeyInputHandle(bad < 0 ? second + 300 : bad), -1) << bad;
        EXPECT_EQ(RenderKeyInputHandle(0, 0, bad, 0), -1) << bad;
    }
    EXPECT_EQ(DisposeKeyInputHandle(second), 0);
    // Maximum lengths whose text block size would pass the int range, or wrap
    // the 64-bit size to a small block, are refused.
    for (uint64_t huge : {static_cast<uint64_t>(INT_MAX / 8) + 1, 0x4000000000000000ull, ~0ull}) {
        EXPECT_EQ(CreateKeyInputHandle(huge, 1, 0, 0, 0, 0), -1) << huge;
    }
}

// Two- and four-byte codes hold zero bytes inside their units; a text in them
// is measured in units, and a four-byte character beyond the basic plane takes
// two UTF-16 units, so long texts in both must arrive whole.
TEST_F(KeyInput, NarrowTextsInWideCodesArriveWhole)
{
    using HarvoTest::Repeated;
    const HarvoTest::WIDE_CODE_TEXT cases[] = {
        {CHAR_CODE_UTF16LE, {'a', 0}, 600, std::wstring(600, L'a')},
        // Short enough for the converter's stack buffer, long enough that
        // pairs overflow a buffer sized by units.
        {CHAR_CODE_UTF32LE, {0xB7, 0x0B, 0x02, 0x00}, 20, Repeated(L"\xD842\xDFB7", 20)},
        {CHAR_CODE_UTF32LE, {0xB7, 0x0B, 0x02, 0x00}, 300, Repeated(L"\xD842\xDFB7", 300)},
    };
    for (const HarvoTest::WIDE_CODE_TEXT& c : cases) {
        CharCode_SetCharCode(c.Code);
        std::vector<char> text = HarvoTest::NarrowText(c);
        int handle = CreateKeyInputHandle(2000, 1, 0, 0, 0, 0);
        ASSERT_NE(handle, -1);
        EXPECT_EQ(SetKeyInputHandleText(text.data(), handle), 0);
        EXPECT_EQ(Text(handle), c.Expected) << "code " << c.Code;
        DisposeKeyInputHandle(handle);
    }
}

// Positions count units of the application's code: bytes in code page 932.
TEST_F(KeyInput, CursorSelectionAndNumbersCountTheApplicationsUnits)
{
    CharCode_SetCharCode(CHAR_CODE_CP932);
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetKeyInputHandleText("a\x82\xa0" "b", handle), 0);
    EXPECT_EQ(GetKeyInputHandleCursor(handle), 4) << "after setting, the cursor is at the end";
    EXPECT_EQ(SetKeyInputHandleCursor(3, handle), 0);
    EXPECT_EQ(GetKeyInputHandleCursor(handle), 3);
    EXPECT_EQ(InputString_GetRecord(handle)->Cursor, 2) << "inside, the cursor counts UTF-16 units";
    EXPECT_EQ(SetKeyInputHandleSelection(1, 3, handle), 0);
    int start = 0, end = 0;
    EXPECT_EQ(GetKeyInputHandleSelection(&start, &end, handle), 0);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(CountStringChars("a\x82\xa0" "b"), 3);
    EXPECT_EQ(GetCharCountBeforeUnit("a\x82\xa0" "b", 3), 2);
    EXPECT_EQ(GetUnitOffsetOfChar("a\x82\xa0" "b", 2), 3);

    EXPECT_EQ(SetKeyInputHandleInteger(-1234, handle), 0);
    EXPECT_EQ(GetKeyInputHandleInteger(handle), -1234);
    EXPECT_EQ(SetKeyInputHandleFloat(2.5f, handle), 0);
    EXPECT_FLOAT_EQ(GetKeyInputHandleFloat(handle), 2.5f);
    DisposeKeyInputHandle(handle);
}

// A text set whole may hold more bytes of UTF-8 than the maximum; typing then drops characters from its end
// until the bytes of the whole text, measured again each time, fit the maximum.
TEST_F(KeyInput, TypingIntoAnOverlongUtf8TextDropsItsEndUntilTheBytesFit)
{
    CharCode_SetCharCode(CHAR_CODE_UTF8);
    int handle = CreateKeyInputHandle(3, 1, 0, 0, 0, 0);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetKeyInputHandleTextW(L"\x3042\x3044\x3046", handle), 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    Type(L"a");
    EXPECT_EQ(Text(handle), L"a");
    EXPECT_EQ(GetKeyInputHandleCursor(handle), 1);
    DisposeKeyInputHandle(handle);
}

struct EDIT_CASE {
    const char* Name;
    int Code;
    int MaxLength;
    int Options;  // 1 single-byte, 2 numbers, 4 double-byte, 8 multi-line
    int FullTextMode;
    std::wstring Keys;
    std::wstring Text;
    int Cursor;  // in the application's units
};

class Editing : public KeyInput, public testing::WithParamInterface<EDIT_CASE> {};

TEST_P(Editing, KeysEditTheActiveHandle)
{
    const EDIT_CASE& c = GetParam();
    CharCode_SetCharCode(c.Code);
    int handle = CreateKeyInputHandle(static_cast<uint64_t>(c.MaxLength), 1, c.Options & 1, c.Options >> 1 & 1,
                                      c.Options >> 2 & 1, c.Options >> 3 & 1);
    ASSERT_NE(handle, -1);
    SetKeyInputFullTextMode(c.FullTextMode);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    Type(c.Keys);
    EXPECT_EQ(Text(handle), c.Text);
    EXPECT_EQ(GetKeyInputHandleCursor(handle), c.Cursor);
    EXPECT_EQ(QueryKeyInputHandleState(handle), 0) << "still editing";
    EXPECT_LE(InputString_GetRecord(handle)->Length, c.MaxLength) << "the UTF-16 text stays inside its block";
    DisposeKeyInputHandle(handle);
}

const wchar_t PAIR[] = L"\xD83D\xDE00";

INSTANTIATE_TEST_SUITE_P(
    KeyInput, Editing,
    testing::Values(
        EDIT_CASE{"InsertAtTheCursor", CHAR_CODE_UTF8, 10, 0, 0, L"acd\x1D\x1D" L"b", L"abcd", 2},
        EDIT_CASE{"BackspaceAndDelete", CHAR_CODE_UTF8, 10, 0, 0, L"abcd\x1D\x1D\x08\x10", L"ad", 1},
        EDIT_CASE{"HomeAndEnd", CHAR_CODE_UTF8, 10, 0, 0, L"bc\x1A" L"a\x19" L"d", L"abcd", 4},
        EDIT_CASE{"NumbersOnly", CHAR_CODE_UTF8, 10, 2, 0, L"1a-2.3.4-", L"12.34", 5},
        EDIT_CASE{"MinusOnlyFirst", CHAR_CODE_UTF8, 10, 2, 0, L"5\x1A-", L"-5", 1},
        EDIT_CASE{"SingleByteOnly", CHAR_CODE_CP932, 10, 1, 0, L"a\x3042" L"b", L"ab", 2},
        EDIT_CASE{"DoubleByteOnly", CHAR_CODE_CP932, 10, 4, 0, L"a\x3042" L"b", L"\x3042", 2},
        EDIT_CASE{"FullTextReplacesTheLastCharacter", CHAR_CODE_CP932, 4, 0, 0, L"ab\x3042" L"c", L"abc", 3},
        EDIT_CASE{"FullTextWideCharacterReplacesTwo", CHAR_CODE_CP932, 4, 0, 0, L"abcd\x3042", L"ab\x3042", 4},
        EDIT_CASE{"FullTextRefusedInMode1", CHAR_CODE_CP932, 4, 0, 1, L"abc\x3042", L"abc", 3},
        EDIT_CASE{"BackspaceRemovesAWholePair", CHAR_CODE_UTF8, 10, 0, 0, std::wstring(L"a") + PAIR + L"\x08", L"a", 1},
        EDIT_CASE{"PairsCountFourBytesInUtf8", CHAR_CODE_UTF8, 5, 0, 0, std::wstring(L"a") + PAIR + PAIR, std::wstring(L"a") + PAIR, 5},
        EDIT_CASE{"PairsTakeTwoUnitsOfTheTextBlock", CHAR_CODE_CP932, 3, 0, 0, std::wstring(L"ab") + PAIR, std::wstring(L"a") + PAIR, 3},
        EDIT_CASE{"UnitsOfUtf16", CHAR_CODE_UTF16LE, 3, 0, 0, std::wstring(L"a") + PAIR + L"b", L"ab", 2},
        EDIT_CASE{"Utf32PairsPutInFrontStayInsideTheBlock", CHAR_CODE_UTF32LE, 3, 0, 0,
                  std::wstring(L"x\x1A") + PAIR + L"\x1A" + PAIR, PAIR, 1},
        EDIT_CASE{"EnterInMultiLine", CHAR_CODE_UTF8, 10, 8, 0, L"a\x0D" L"b", L"a\nb", 3}),
    [](const testing::TestParamInfo<EDIT_CASE>& info) { return std::string(info.param.Name); });

TEST_F(KeyInput, EnterEndsAndEscapeCancelsOnlyWhenAllowed)
{
    int entered = CreateKeyInputHandle(10, 0, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(entered), 0);
    Type(std::wstring(L"ab") + ESCAPE);
    EXPECT_EQ(QueryKeyInputHandleState(entered), 0) << "Escape does nothing without cancel";
    Type(std::wstring(1, ENTER) + L"c");
    EXPECT_EQ(QueryKeyInputHandleState(entered), 1);
    EXPECT_EQ(GetActiveKeyInputHandle(), -1) << "the ended handle is no longer active";
    EXPECT_EQ(Text(entered), L"ab") << "what follows Enter is not taken";
    EXPECT_EQ(ReadInputCharW(1), L'c') << "it stays in the ring";

    int cancelled = CreateKeyInputHandle(10, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(cancelled), 0);
    Type(std::wstring(L"x") + ESCAPE);
    EXPECT_EQ(QueryKeyInputHandleState(cancelled), 2);
    EXPECT_EQ(ResumeKeyInputHandle(cancelled), 0);
    EXPECT_EQ(QueryKeyInputHandleState(cancelled), 2) << "resuming keeps the cancel";
    EXPECT_EQ(GetActiveKeyInputHandle(), -1) << "and does not activate";
    EXPECT_EQ(ActivateKeyInputHandle(cancelled), 0);
    EXPECT_EQ(QueryKeyInputHandleState(cancelled), 0) << "activation clears both";
    DisposeKeyInputHandle(entered);
    DisposeKeyInputHandle(cancelled);
}

TEST_F(KeyInput, ShiftSelectsAndTheClipboardCutsAndPastes)
{
    SetForegroundWindow(WindowState.MainWindow);
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    Type(L"abcd");
    SendKey(VK_SHIFT, true);
    for (int i = 0; i < 5; i++) {
        DispatchWindowMessages();
        Sleep(5);
    }
    ASSERT_EQ(CheckKeyPressed(42), 1) << "Shift is held";
    Type(std::wstring(1, LEFT) + LEFT);
    SendKey(VK_SHIFT, false);
    for (int i = 0; i < 5; i++) {
        DispatchWindowMessages();
        Sleep(5);
    }
    int start = 0, end = 0;
    GetKeyInputHandleSelection(&start, &end, handle);
    EXPECT_EQ(start, 4) << "the anchor is where the cursor started";
    EXPECT_EQ(end, 2);
    Type(std::wstring(1, CTRL_X) + END + CTRL_V);
    EXPECT_EQ(Text(handle), L"abcd");
    wchar_t clipboard[16] = {};
    ASSERT_EQ(System_GetClipboardTextW(clipboard, sizeof(clipboard)), 0);
    EXPECT_STREQ(clipboard, L"cd");

    ASSERT_EQ(System_SetClipboardTextW(L"1\r\n2"), 0);
    Type(std::wstring(1, CTRL_V));
    EXPECT_EQ(Text(handle), L"abcd12") << "a single line drops the line break";
    int multi = CreateKeyInputHandle(20, 1, 0, 0, 0, 1);
    ASSERT_EQ(ActivateKeyInputHandle(multi), 0);
    Type(std::wstring(1, CTRL_V));
    EXPECT_EQ(Text(multi), L"1\n\n2") << "in a multi-line handle the return acts as Enter and the line feed is inserted";
    DisposeKeyInputHandle(handle);
    DisposeKeyInputHandle(multi);
}

TEST_F(KeyInput, TheWindowPutsCharactersAndEditingKeysIntoTheRing)
{
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    PostMessageW(WindowState.MainWindow, WM_CHAR, L'x', 0);
    PostMessageW(WindowState.MainWindow, WM_CHAR, L'y', 0);
    PostMessageW(WindowState.MainWindow, WM_KEYDOWN, VK_LEFT, 0);
    PostMessageW(WindowState.MainWindow, WM_CHAR, L'z', 0);
    for (int i = 0; i < 3; i++) DispatchWindowMessages();
    EXPECT_EQ(Text(handle), L"xzy");
    EXPECT_EQ(GetKeyInputHandleCursor(handle), 2);
    DisposeKeyInputHandle(handle);
}

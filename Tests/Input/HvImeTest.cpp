// IME text input through the IMM messages: the composition and its clauses,
// the result reaching the active handle, the candidate list and its window's
// page, the composition's pixels, the conversion-mode name and composition
// replacement.
#include <gtest/gtest.h>

#include "../Draw/HvDrawTestSupport.h"
#include "Harvo.h"
#include "HvChar.h"
#include "HvFont.h"
#include "HvInputString.h"
#include "HvMemory.h"
#include "HvWinAPI.h"
#include "HvTestImeFakes.h"
#include "HvTestLibrary.h"
#include "HvTestWideCodeText.h"
#include "HvWindow.h"

#include <msctf.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::FakeIme;
using HarvoTest::StartedLibrary;

namespace {

// Runs the started library against a fake IME. A test fills the fields of FakeIme first and then
// posts the message that makes the library read them, so a changed field has no effect on the
// library's stored state until its notice is posted.
class ImeInput : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        HarvoTest::InstallFakeIme();
        ASSERT_EQ(EnableImeInput(1), 0);
        // The notice carries no open state itself; the library has to ask the IME for it, which
        // the assertion below relies on.
        Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
        ASSERT_EQ(InputStringState.ImeOpen, 1) << "the open status is read from the IME";
    }
    void TearDown() override
    {
        // Undoes the setup in reverse order: IME input goes off while the fake is still installed,
        // and the library stops last.
        EnableImeInput(0);
        HarvoTest::RemoveFakeIme();
        StartedLibrary::TearDown();
    }
    static void Post(UINT message, WPARAM first, LPARAM second)
    {
        PostMessageW(WindowState.MainWindow, message, first, second);
        // A posted message waits in the queue until it is dispatched, so dispatching here lets a
        // caller check the effects as soon as Post returns.
        for (int i = 0; i < 2; i++) DispatchWindowMessages();
    }
    // "かな" with both characters in one target clause and the cursor at the end.
    static void Compose(const std::wstring& text)
    {
        // All four parts are set before the message, whose flags announce them together. The
        // clause list holds boundaries, so one clause over two characters is {0, 2}, and attribute
        // 1 marks each character as part of the target clause.
        FakeIme.Composition = text;
        FakeIme.Cursor = static_cast<int>(text.size());
        FakeIme.Clauses = {0, static_cast<DWORD>(text.size())};
        FakeIme.Attributes.assign(text.size(), 1);
        Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR);
    }
};

// The IMM list is read only while no text-services manager delivers it.
struct WITHOUT_TSF {
    // The member initializer runs before the constructor body, so the manager is saved before it
    // is cleared. The destructor puts it back even when a failed ASSERT leaves the test early, and
    // before the fixture's TearDown stops the library.
    ITfThreadMgrEx* Saved = InputStringState.ThreadManager;
    WITHOUT_TSF() { InputStringState.ThreadManager = nullptr; }
    ~WITHOUT_TSF() { InputStringState.ThreadManager = Saved; }
};

} // namespace

TEST_F(ImeInput, TheResultStringGoesToTheActiveHandleAndTheCompositionIsReported)
{
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_EQ(InputStringState.Composing, 1);
    Compose(L"\x304B\x306A");
    EXPECT_STREQ(InputStringState.Composition, L"\x304B\x306A");
    EXPECT_EQ(ConsumeImeActivityFlag(), 1);
    EXPECT_EQ(ConsumeImeActivityFlag(), 0) << "reading clears it";

    IME_COMPOSITION_DATA* data = QueryImeCompositionData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->ClauseCount, 1);
    EXPECT_EQ(data->CandidateCount, 0);
    ASSERT_EQ(ReplaceImeCompositionW(L"\x304B"), 0);
    EXPECT_EQ(FakeIme.Replaced, L"\x304B");

    FakeIme.Result = L"\x4EEE\x540D";
    // A commit leaves a result and no composition, so the old text is cleared before the result
    // flag is posted.
    FakeIme.Composition.clear();
    Post(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    Post(WM_IME_ENDCOMPOSITION, 0, 0);
    wchar_t text[32] = {};
    GetKeyInputHandleTextW(text, handle);
    EXPECT_STREQ(text, L"\x4EEE\x540D");
    EXPECT_EQ(InputStringState.Composing, 0);
    EXPECT_EQ(QueryImeCompositionData(), nullptr) << "no composition, no data";

    // The marker tells a call that never reached the IME from one that set an empty text. Without
    // a composition the replacement still returns 0, so the return value alone would not show the
    // difference.
    FakeIme.Replaced = L"none";
    ASSERT_EQ(ReplaceImeCompositionW(L"\x304B"), 0);
    EXPECT_EQ(FakeIme.Replaced, L"none") << "nothing to replace";
    DisposeKeyInputHandle(handle);
}

// A narrow replacement in a two- or four-byte code holds zero bytes inside its
// units, and a four-byte character beyond the basic plane becomes a pair: the
// whole text must reach the IME, in both narrow forms.
TEST_F(ImeInput, NarrowReplacementsInWideCodesArriveWhole)
{
    using HarvoTest::Repeated;
    // The UTF-16 row has a zero byte in each unit, which would end a byte-wise copy after the
    // first 'a'. The UTF-32 bytes B7 0B 02 00 are U+20BB7, which becomes the pair D842 DFB7, so 20
    // characters arrive as 40 wide units. The UTF-8 row is the plain case beside them.
    const HarvoTest::WIDE_CODE_TEXT cases[] = {
        {CHAR_CODE_UTF16LE, {'a', 0}, 8, Repeated(L"a", 8)},
        {CHAR_CODE_UTF32LE, {0xB7, 0x0B, 0x02, 0x00}, 20, Repeated(L"\xD842\xDFB7", 20)},
        {CHAR_CODE_UTF8, {'k'}, 5, Repeated(L"k", 5)},
    };
    const int saved = CharCode_GetCharCode();
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Compose(L"\x304B");
    for (const HarvoTest::WIDE_CODE_TEXT& c : cases) {
        SCOPED_TRACE(c.Code);
        CharCode_SetCharCode(c.Code);
        std::vector<char> text = HarvoTest::NarrowText(c);
        // Reset before each form, so that the second check cannot pass on the text left by the
        // first.
        FakeIme.Replaced = L"none";
        EXPECT_EQ(ReplaceImeComposition(text.data()), 0);
        EXPECT_EQ(FakeIme.Replaced, c.Expected) << "terminated form";
        FakeIme.Replaced = L"none";
        EXPECT_EQ(ReplaceImeCompositionLen(text.data(), static_cast<uint64_t>(c.Units)), 0);
        EXPECT_EQ(FakeIme.Replaced, c.Expected) << "form with a length";
    }
    CharCode_SetCharCode(saved);
    // The composition is still open here, so the -1 comes from the null pointer and not from
    // having nothing to replace.
    EXPECT_EQ(ReplaceImeComposition(nullptr), -1);
    Post(WM_IME_ENDCOMPOSITION, 0, 0);
}

TEST_F(ImeInput, TheCandidateWindowShowsThePageOfTheSelection)
{
    // Each candidate's text carries its own index, c0 to c11, so a read from the wrong place shows
    // in the string.
    for (int i = 0; i < 12; i++) FakeIme.Candidates.push_back(L"c" + std::to_wstring(i));
    FakeIme.Selection = 7;
    WITHOUT_TSF withoutTsf;
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Compose(L"\x304B\x306A");
    // The last argument is a bit mask of candidate lists; bit 0 stands for the first list.
    Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    ASSERT_EQ(InputString_CandidateCount(), 12);
    EXPECT_EQ(InputString_CandidateSelection(), 7);
    EXPECT_STREQ(InputString_CandidateAt(11), L"c11");
    EXPECT_STREQ(InputString_CandidateAt(12), L"") << "past the list";
    FakeIme.Selection = 2;
    Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    EXPECT_EQ(InputString_CandidateSelection(), 2) << "a change reads the list again";
    // The page cases below are worked out for selection 7, so it is set again and announced.
    FakeIme.Selection = 7;
    Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);

    // The page start is the selection rounded down to a multiple of the page size: 7 / 5 * 5 = 5,
    // 7 / 4 * 4 = 4 and 7 / 1 * 1 = 7.
    struct AREA_CASE {
        int Height;
        DWORD PageSize, PageStart;
    };
    int size = GetFontHandleSize(Font_ResolveDefaultHandle());
    // The heights follow the font in use. With a size of 16 the pad is 5, and the second case is
    // 105 pixels high, one less than six lines and two pads.
    int pad = size / 3;
    const AREA_CASE cases[] = {
        {480, 5, 5},                                           // 12 candidates, selection 7: candidates 6..10
        {6 * size + 2 * pad - 1, 4, 4},                        // one line too low for 5
        {size, 1, 7},                                          // never below one line
    };
    for (const AREA_CASE& c : cases) {
        // The height of the clip rectangle is the room that the candidate window has to fit into,
        // so it is what changes the page size here.
        SetDrawClipRect(0, 0, 640, c.Height);
        FakeIme.Notifications.clear();
        ASSERT_EQ(RenderImeComposition(0, 0, 5, 1), 0);
        // Exactly two notices are expected, the page size first and the page start second; the
        // indexed checks below fix that order.
        ASSERT_EQ(FakeIme.Notifications.size(), 2u) << c.Height;
        EXPECT_EQ(FakeIme.Notifications[0], std::make_pair(static_cast<DWORD>(NI_SETCANDIDATE_PAGESIZE), c.PageSize))
            << c.Height;
        EXPECT_EQ(FakeIme.Notifications[1], std::make_pair(static_cast<DWORD>(NI_SETCANDIDATE_PAGESTART), c.PageStart))
            << c.Height;
    }
    // The full area comes back before the next drawing, since the last case left it only one line
    // high.
    SetDrawClipRect(0, 0, 640, 480);
    FakeIme.Notifications.clear();
    EXPECT_EQ(RenderImeComposition(0, 0, 5, 0), 0);
    EXPECT_TRUE(FakeIme.Notifications.empty()) << "without candidates drawn the IME is not told a page";

    Post(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    EXPECT_EQ(InputString_CandidateCount(), 0);
    FakeIme.Open = FALSE;
    // Changing the fake alone is not enough: the notice makes the library read the open status
    // again.
    Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    EXPECT_EQ(RenderImeComposition(0, 0, 5, 1), -1) << "a closed IME draws nothing";
}

// Each pass cuts a composition longer than the room the active handle has left or than the composition
// maximum (lengths in the application's character code) after its last whole character that fits, and
// sets the cut text as the composition in place of the cancelled one.
TEST_F(ImeInput, TheCompositionIsCutToTheRoomLeftAndTheMaximum)
{
    // The two limits work apart or together, and the smaller one wins. A maximum of 0 sets no
    // limit, and Cut holds the text expected to replace the composition.
    struct CASE {
        int Code;
        int LimitToRoom, Maximum;
        const wchar_t* Text;  // the handle's text; it holds at most 10 units
        const wchar_t* Composition;
        const wchar_t* Cut;  // null: left as it is
    };
    // In code page 932 each kana takes 2 bytes, so a maximum of 4 keeps two of three, and a
    // maximum of 3 keeps one of two because the second would end at byte 4. With "abcdef" in the
    // handle the room is 10 - 6 = 4 bytes. A maximum of 1 fits no kana, so the cut text is empty
    // but is still set. In UTF-8 a kana takes 3 bytes, so 4 keeps one. The literals are split
    // before "b" because it would otherwise continue the hexadecimal escape.
    const CASE cases[] = {
        {CHAR_CODE_CP932, 0, 4, L"", L"\x304B\x306A\x3042", L"\x304B\x306A"},
        {CHAR_CODE_CP932, 0, 4, L"", L"a\x304B" L"b", nullptr},
        {CHAR_CODE_CP932, 0, 3, L"", L"a\x304B" L"b", L"a\x304B"},
        {CHAR_CODE_CP932, 0, 3, L"", L"\x304B\x306A", L"\x304B"},
        {CHAR_CODE_CP932, 1, 0, L"abcdef", L"\x304B\x306A\x3042", L"\x304B\x306A"},
        {CHAR_CODE_CP932, 1, 0, L"abcdef", L"\x304B" L"xy", nullptr},
        {CHAR_CODE_CP932, 1, 1, L"abcdef", L"\x304B\x306A\x3042", L""},
        {CHAR_CODE_UTF8, 0, 4, L"", L"\x304B\x306A", L"\x304B"},
    };
    const int saved = CharCode_GetCharCode();
    int handle = CreateKeyInputHandle(10, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Composition);
        // The code is set before the text and the limits, because the room and the maximum are
        // counted in its units.
        ASSERT_EQ(SetCharCodeSetting(c.Code), 0);
        ASSERT_EQ(SetKeyInputHandleTextW(c.Text, handle), 0);
        SetImeLimitToKeyInputSpace(c.LimitToRoom);
        SetImeCompositionMaxLength(c.Maximum);
        Post(WM_IME_STARTCOMPOSITION, 0, 0);
        Compose(c.Composition);
        // Cleared after composing, so that only what the input pass below sends to the IME is
        // checked.
        FakeIme.Replaced = L"none";
        FakeIme.Notifications.clear();
        InputString_ProcessKeyInput();
        const auto cancel = std::make_pair(static_cast<DWORD>(NI_COMPOSITIONSTR), DWORD{0});
        // The cancel notice may stand anywhere among the recorded ones, so the whole list is
        // searched.
        const bool cancelled =
            std::find(FakeIme.Notifications.begin(), FakeIme.Notifications.end(), cancel) != FakeIme.Notifications.end();
        // A composition that fits must leave the marker in place and must not be cancelled; an
        // empty cut differs from this by replacing the marker with an empty text.
        EXPECT_EQ(FakeIme.Replaced, c.Cut != nullptr ? c.Cut : L"none");
        EXPECT_EQ(cancelled, c.Cut != nullptr);
        Post(WM_IME_ENDCOMPOSITION, 0, 0);
    }
    // Takes both limits off again: 0 is the setting under which neither cuts a composition.
    SetImeLimitToKeyInputSpace(0);
    SetImeCompositionMaxLength(0);
    SetCharCodeSetting(saved);
    DisposeKeyInputHandle(handle);
}

// Asked for the size of a reconversion record, the library offers the selection, or the whole text
// without one; without an active handle the request goes to the system, which offers nothing.
TEST_F(ImeInput, AReconversionOffersTheSelectionOrTheWholeText)
{
    // Selections are set in code page 932 bytes: bytes 2 to 6 are the characters 1 to 4.
    const int saved = CharCode_GetCharCode();
    ASSERT_EQ(SetCharCodeSetting(CHAR_CODE_CP932), 0);
    int handle = CreateKeyInputHandle(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(SetKeyInputHandleTextW(L"\x304B\x306A" L"abc", handle), 0);
    // The size is a 32-byte RECONVERTSTRING header plus the text and its terminator in two-byte
    // units. The whole text has 5 characters, so 6 * 2 + 32 = 44; bytes 2 to 6 cover one kana, "a"
    // and "b", so 4 * 2 + 32 = 40. The pair -1, -1 means no selection, and a selection made
    // backwards counts the same.
    const struct {
        int Start, End;
        LRESULT Size;
    } cases[] = {{-1, -1, (5 + 1) * 2 + 32}, {2, 6, (3 + 1) * 2 + 32}, {6, 2, (3 + 1) * 2 + 32}};
    ASSERT_EQ(ActivateKeyInputHandle(handle), 0);
    for (const auto& c : cases) {
        ASSERT_EQ(SetKeyInputHandleSelection(c.Start, c.End, handle), 0);
        // A null record asks only for the size. The message is sent and not posted, because the
        // answer is its return value.
        EXPECT_EQ(SendMessageW(WindowState.MainWindow, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0), c.Size) << c.Start;
    }
    // Handle -1 leaves no handle active, so there is no text to offer.
    ASSERT_EQ(ActivateKeyInputHandle(-1), 0);
    EXPECT_EQ(SendMessageW(WindowState.MainWindow, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0), 0);
    DisposeKeyInputHandle(handle);
    SetCharCodeSetting(saved);
}

// A candidate list that finds no memory is left out and the input goes on: the next notice reads it again.
TEST_F(ImeInput, ACandidateListWithoutMemoryIsLeftOutAndTheInputGoesOn)
{
    for (int i = 0; i < 5; i++) FakeIme.Candidates.push_back(L"k" + std::to_wstring(i));
    WITHOUT_TSF withoutTsf;
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Compose(L"\x304B");
    // The test measures the list through the same IMM entry points, so that the failure below can
    // be aimed at an allocation of exactly this size while others still succeed.
    HIMC context = WinAPI.ImmGetContext(WindowState.MainWindow);
    DWORD size = WinAPI.ImmGetCandidateListW(context, 0, nullptr, 0);
    if (WinAPI.ImmReleaseContext != nullptr) WinAPI.ImmReleaseContext(WindowState.MainWindow, context);
    // A size of 0 would be the value that switches failing off, and the test would then check
    // nothing.
    ASSERT_GT(size, 0u);
    Memory_FailAllocationsOfSize(size);
    Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    // Failing ends before the next notice, which must be able to allocate the same size.
    Memory_FailAllocationsOfSize(0);
    EXPECT_EQ(InputString_CandidateCount(), 0);
    // No second open notice is needed: a change notice alone brings the five candidates in.
    Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    EXPECT_EQ(InputString_CandidateCount(), 5);
    Post(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    Post(WM_IME_ENDCOMPOSITION, 0, 0);
}

TEST_F(ImeInput, TheModeNameFollowsTheConversionStatus)
{
    // Bits 0 (native), 1 (katakana) and 3 (full shape) of the conversion mode decide; the others do not.
    const struct {
        // Masking with 0xB leaves the three deciding bits, so 0x1B reads as 0xB and 0x18 as 0x8.
        // The values 0xB, 0x3, 0x9 and 0x8 have names of their own; the remaining combinations all
        // give the half-width alphanumeric name, even 0xA, where full shape is set but katakana
        // comes without native.
        DWORD Conversion;
        const wchar_t* Name;
    } cases[] = {
        {0xB, L"全角カタカナ"}, {0x1B, L"全角カタカナ"}, {0x3, L"半角カタカナ"}, {0x9, L"全角ひらがな"},
        {0x8, L"全角英数"},     {0x18, L"全角英数"},     {0xA, L"半角英数"},     {0x2, L"半角英数"},
        {0x0, L"半角英数"},     {0x1, L"半角英数"},
    };
    for (const auto& c : cases) {
        wchar_t name[64] = {};
        // No message is posted after this change, so the name has to come from the IME's status at
        // the time of the call.
        FakeIme.Conversion = c.Conversion;
        ASSERT_EQ(GetImeInputModeNameW(name), 0) << c.Conversion;
        EXPECT_STREQ(name, c.Name) << std::hex << c.Conversion;
    }
    // Both buffers start with a marker, which shows that a failing call leaves the caller's text
    // as it was.
    char narrow[64] = "untouched";
    FakeIme.Open = FALSE;
    Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    wchar_t closed[64] = L"untouched";
    EXPECT_EQ(GetImeInputModeNameW(closed), -1);
    EXPECT_STREQ(closed, L"untouched");
    EXPECT_EQ(GetImeInputModeName(narrow), -1);
    EXPECT_STREQ(narrow, "untouched");
}

// Two clauses, the first the target: backgrounds, characters, cursor and clause marks as direct drawing.
TEST_F(ImeInput, TheCompositionDrawsAsBoxesCharactersCursorAndClauseMarks)
{
    FakeIme.Composition = L"\x304B\x306A";
    FakeIme.Cursor = 2;
    // Boundaries 0, 1 and 2 make two clauses of one character each; the attributes make the first
    // the target and leave the second as plain input.
    FakeIme.Clauses = {0, 1, 2};
    FakeIme.Attributes = {1, 0};
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR);
    // Forces the cursor to its shown state, because the expected picture always contains it.
    InputStringState.CursorVisible = 1;
    ClearWholeDrawTarget();
    ASSERT_EQ(RenderImeComposition(30, 40, 5, 1), 0);
    std::vector<HarvoTest::PIXEL> drawn = HarvoTest::ReadDrawTarget();

    ClearWholeDrawTarget();
    int font = Font_ResolveDefaultHandle(), size = GetFontHandleSize(font);
    // Each character is measured alone, since the second is placed at the end of the first.
    int w0 = MeasureStringWidthToHandleW(L"\x304B", 1, 1, font, 0);
    int w1 = MeasureStringWidthToHandleW(L"\x306A", 1, 1, font, 0);
    ASSERT_GT(w0, size / 20 * 4) << "both clauses are wide enough for a mark";
    unsigned int red = MakeColorCode(255, 0, 0), yellow = MakeColorCode(255, 255, 0);
    unsigned int black = MakeColorCode(0, 0, 0), white = MakeColorCode(255, 255, 255);
    // The target clause has a red background and the other a yellow one. The boxes are drawn
    // before the characters, which would otherwise be covered.
    RenderBox(30, 40, 30 + w0, 40 + size, red, 1);
    RenderBox(30 + w0, 40, 30 + w0 + w1, 40 + size, yellow, 1);
    RenderStringToHandleW(30, 40, L"\x304B", 1, black, font, red, 0);
    RenderStringToHandleW(30 + w0, 40, L"\x306A", 1, black, font, yellow, 0);
    // The cursor stands after the last character as a cyan bar 2 pixels wide and as high as the
    // text.
    RenderBox(30 + w0 + w1, 40, 32 + w0 + w1, 40 + size, MakeColorCode(0, 255, 255), 1);
    // The marks start one step below the text, and the target's is two steps thick against one.
    // With a size of 20 the step is 2: the target's mark runs from y 62 to 66 and the other's from
    // 62 to 64.
    int step = size / 10;
    RenderBox(30, 40 + size + step, 30 + w0, 40 + size + step * 3, white, 1);
    RenderBox(30 + w0, 40 + size + step, 30 + w0 + w1, 40 + size + step * 2, white, 1);
    std::vector<HarvoTest::PIXEL> expected = HarvoTest::ReadDrawTarget();
    ASSERT_EQ(drawn.size(), expected.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < drawn.size(); i++) {
        mismatches += drawn[i].R != expected[i].R || drawn[i].G != expected[i].G || drawn[i].B != expected[i].B;
    }
    EXPECT_EQ(mismatches, 0u);
}

// Scaled widths truncate per character, so a whole string can measure wider
// than its characters; the clause marks must end where the laid-out
// characters end.
TEST_F(ImeInput, ScaledClauseMarksEndWhereTheirCharactersEnd)
{
    int font = Font_ResolveDefaultHandle(), size = GetFontHandleSize(font);
    // A negative width is how the font reports that it cannot measure scaled text.
    if (MeasureScaledStringWidthToHandleW(1.5, L"\x304B", 1, 1, font, 0) < 0) {
        GTEST_SKIP() << "this back-end's fonts keep no texture cache and draw no scaled text";
    }
    // Looks for a rate at which the pair's width differs from the sum of its characters. Where the
    // two agree, a mark placed by the wrong measure would end in the right place and the test
    // could not tell.
    double rateX = 0;
    int first = 0, second = 0;
    for (double rate : {1.3, 1.7, 1.1, 1.9, 1.45, 1.15}) {
        int a = MeasureScaledStringWidthToHandleW(rate, L"\x304B", 1, 1, font, 0);
        int b = MeasureScaledStringWidthToHandleW(rate, L"\x306A", 1, 1, font, 0);
        if (MeasureScaledStringWidthToHandleW(rate, L"\x304B\x306A", 2, 2, font, 0) != a + b) {
            rateX = rate, first = a, second = b;
            break;
        }
    }
    ASSERT_GT(rateX, 0) << "a rate at which the pair measures apart from its characters";
    FakeIme.Composition = L"\x304B\x306A\x304B";
    FakeIme.Cursor = 3;
    // The first two characters form the target clause, so its mark must end after the sum of two
    // separately truncated widths.
    FakeIme.Clauses = {0, 2, 3};
    FakeIme.Attributes = {1, 1, 0};
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR);
    ClearWholeDrawTarget();
    ASSERT_EQ(RenderImeCompositionScaled(30, 40, rateX, 2.0, 5, 0), 0);
    int width = 0;
    std::vector<HarvoTest::PIXEL> drawn = HarvoTest::ReadDrawTarget(&width);
    int sizeY = size * 2, step = sizeY / 10;
    ASSERT_GE(step, 1);
    // Only the target clause reaches this far down.
    int row = 40 + sizeY + step * 2;
    int markEnd = 30 + first + second;
    // The scan covers 10 pixels on both sides of the mark, so that one too long or shifted is
    // caught as well as one too short.
    for (int x = 20; x < markEnd + 10; x++) {
        const HarvoTest::PIXEL& p = drawn[static_cast<size_t>(row) * width + x];
        bool white = p.R == 255 && p.G == 255 && p.B == 255;
        EXPECT_EQ(white, x >= 30 && x < markEnd) << "x " << x << " (mark ends at " << markEnd << ")";
    }
}

// A character wider than the whole draw area ends the line before it, as any
// character that passes the right edge does.
TEST_F(ImeInput, ACharacterWiderThanTheAreaStartsTheNextLine)
{
    int font = Font_ResolveDefaultHandle(), size = GetFontHandleSize(font);
    // A line takes the text height plus three steps, the gap and the thickness of a target mark:
    // 16 + 3 = 19 for a size of 16.
    int lineHeight = size + size / 10 * 3;
    int glyph = MeasureStringWidthToHandleW(L"\x304B", 1, 1, font, 0);
    // Half of the glyph must still leave a few columns in the area, because the pixels checked lie
    // in its first column.
    ASSERT_GT(glyph, 4);
    Compose(L"\x304B");
    ClearWholeDrawTarget();
    SetDrawClipRect(30, 40, 30 + glyph / 2, 480);
    int result = RenderImeComposition(30, 40, 5, 0);
    // The clip rectangle is reset before the result is asserted, since a failing ASSERT returns at
    // once and would leave the narrow area set.
    SetDrawClipRect(0, 0, 640, 480);
    ASSERT_EQ(result, 0);
    int width = 0;
    std::vector<HarvoTest::PIXEL> drawn = HarvoTest::ReadDrawTarget(&width);
    auto at = [&](int x, int y) { return drawn[static_cast<size_t>(y) * width + x]; };
    HarvoTest::PIXEL firstLine = at(30, 40), nextLine = at(30, 40 + lineHeight);
    EXPECT_EQ(firstLine.R + firstLine.G + firstLine.B, 0) << "the first line stays empty";
    EXPECT_EQ(nextLine.R, 255) << "the target background one line lower";
    EXPECT_EQ(nextLine.G, 0);
    EXPECT_EQ(nextLine.B, 0);
}

// With text services the UI element sink copies the list; a string longer on the second read is cut.
TEST_F(ImeInput, TheTextServicesSinkCopiesTheCandidateListBounded)
{
    ASSERT_NE(InputStringState.UiSink, nullptr) << "text services started";
    auto* sink = reinterpret_cast<ITfUIElementSink*>(InputStringState.UiSink);
    struct FAKE_MANAGER {
        // Same guard as WITHOUT_TSF, but it puts a fake manager in place: the sink's calls carry
        // only an element id, and the element itself is looked up through the manager.
        ITfThreadMgrEx* Saved = InputStringState.ThreadManager;
        FAKE_MANAGER() { InputStringState.ThreadManager = reinterpret_cast<ITfThreadMgrEx*>(HarvoTest::FakeTsfThreadManager()); }
        ~FAKE_MANAGER() { InputStringState.ThreadManager = Saved; }
    } fake;
    HarvoTest::FakeTsfList.Candidates = {L"one", L"two", L"three"};
    HarvoTest::FakeTsfList.Selection = 1;
    // Makes the strings grow between measuring and copying, which a copy trusting the second
    // length would overrun.
    HarvoTest::FakeTsfList.LongerOnSecondRead = true;
    BOOL show = TRUE;
    EXPECT_EQ(sink->BeginUIElement(HarvoTest::FAKE_TSF_MISSING_ELEMENT, &show), E_INVALIDARG);
    EXPECT_EQ(show, TRUE) << "no element, so nothing to keep from showing";
    EXPECT_EQ(sink->UpdateUIElement(HarvoTest::FAKE_TSF_MISSING_ELEMENT), E_INVALIDARG);
    EXPECT_EQ(sink->EndUIElement(HarvoTest::FAKE_TSF_MISSING_ELEMENT), E_INVALIDARG);
    // TRUE on entry would let the text service show its own list; the sink has to turn it to FALSE
    // for an element it takes over.
    ASSERT_EQ(sink->BeginUIElement(7, &show), S_OK);
    EXPECT_EQ(show, FALSE) << "the library draws the list itself";
    ASSERT_EQ(InputString_CandidateCount(), 3);
    EXPECT_EQ(InputString_CandidateSelection(), 1);
    EXPECT_STREQ(InputString_CandidateAt(2), L"three") << "only the measured units are copied";

    HarvoTest::FakeTsfList.Selection = 2;
    HarvoTest::FakeTsfList.LongerOnSecondRead = false;
    ASSERT_EQ(sink->UpdateUIElement(7), S_OK);
    EXPECT_EQ(InputString_CandidateSelection(), 2);
    ASSERT_EQ(sink->EndUIElement(7), S_OK);
    EXPECT_EQ(InputString_CandidateCount(), 0) << "the last element's end frees the list";

    // A long list keeps every candidate, each at its place.
    HarvoTest::FakeTsfList.Candidates.clear();
    for (int i = 0; i < 300; i++) HarvoTest::FakeTsfList.Candidates.push_back(L"c" + std::to_wstring(i));
    HarvoTest::FakeTsfList.Selection = 299;
    ASSERT_EQ(sink->BeginUIElement(7, &show), S_OK);
    ASSERT_EQ(InputString_CandidateCount(), 300);
    EXPECT_EQ(InputString_CandidateSelection(), 299);
    // The places 255 and 256 lie on either side of the largest index that fits in a byte.
    for (int i : {0, 255, 256, 299}) EXPECT_EQ(std::wstring(InputString_CandidateAt(i)), L"c" + std::to_wstring(i));
    // While text services deliver the list, the IMM notices leave it alone.
    FakeIme.Candidates = {L"imm"};
    Post(WM_IME_STARTCOMPOSITION, 0, 0);
    Compose(L"\x304B");
    Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    // Had the IMM notice been followed, the count would be 1, the length of the fake IMM list.
    EXPECT_EQ(InputString_CandidateCount(), 300);
    Post(WM_IME_ENDCOMPOSITION, 0, 0);
    ASSERT_EQ(sink->EndUIElement(7), S_OK);
}

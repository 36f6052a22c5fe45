// Font handles: creation defaults and their settings, the per-handle setters
// and getters, substitute fonts, the default font and the manager's life.
#include "HvFontTestSupport.h"
#include "HvTestEntries.h"

#include "HvChar.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvWinAPI.h"

using namespace Harvo;
using HarvoTest::FontRecord;
using HarvoTest::StartedFontLibrary;

namespace {

// One creation request and its expected read-back: the first four fields go to CreateFontHandleW,
// where -1 asks for the default, and the Want fields are compared with what the getters report.
struct CREATE_CASE {
    int Size, Thickness, Type, EdgeSize;
    int WantSize, WantThickness, WantType, WantEdgeSize;
};

TEST_F(StartedFontLibrary, CreationFillsInDefaultsAndDropsTheEdgeOfPlainTypes)
{
    // The first row asks for defaults and gets size 16, thickness 6 and edge 1. The second asks a
    // plain type for an edge of 3 and gets 0. The last two are edge types and keep their edges of
    // 3 and 2.
    const CREATE_CASE cases[] = {
        {-1, -1, HV_FONTTYPE_EDGE, -1, 16, 6, HV_FONTTYPE_EDGE, 1},
        {20, 3, HV_FONTTYPE_NORMAL, 3, 20, 3, HV_FONTTYPE_NORMAL, 0},
        {12, 6, HV_FONTTYPE_EDGE, 3, 12, 6, HV_FONTTYPE_EDGE, 3},
        {12, 6, HV_FONTTYPE_ANTIALIASING_EDGE_4X4, 2, 12, 6, HV_FONTTYPE_ANTIALIASING_EDGE_4X4, 2},
    };
    for (const CREATE_CASE& c : cases) {
        int font = CreateFontHandleW(L"Tahoma", c.Size, c.Thickness, c.Type, 0, c.EdgeSize, 0, -1);
        ASSERT_GE(font, 0) << c.Size;
        // charSet starts at -1, so the 0 expected below has to come from the getter and not from
        // the initial value.
        int size = 0, thickness = 0, type = 0, edge = 0, charSet = -1, italic = -1;
        wchar_t name[256] = {};
        EXPECT_EQ(GetFontHandleSettingsW(name, &size, &thickness, font, &type, &charSet, &edge, &italic), 0);
        EXPECT_EQ(size, c.WantSize);
        EXPECT_EQ(thickness, c.WantThickness);
        EXPECT_EQ(type, c.WantType);
        EXPECT_EQ(edge, c.WantEdgeSize);
        EXPECT_EQ(charSet, 0);
        EXPECT_STREQ(name, L"Tahoma");
        EXPECT_EQ(GetFontHandleEdgeSize(font), c.WantEdgeSize);
        DeleteFontHandle(font);
    }
}

// The ten font types are made as asked; other bit patterns are refused and
// leave no handle behind, unless forced anti-aliasing turns them into one.
TEST_F(StartedFontLibrary, OnlyTheTenFontTypesAreMade)
{
    const struct {
        int Type;
        bool Made;
    } cases[] = {
        {HV_FONTTYPE_NORMAL, true},
        {HV_FONTTYPE_EDGE, true},
        {HV_FONTTYPE_ANTIALIASING, true},
        {HV_FONTTYPE_ANTIALIASING_EDGE, true},
        {HV_FONTTYPE_ANTIALIASING_4X4, true},
        {HV_FONTTYPE_ANTIALIASING_EDGE_4X4, true},
        {HV_FONTTYPE_ANTIALIASING_8X8, true},
        {HV_FONTTYPE_ANTIALIASING_EDGE_8X8, true},
        {HV_FONTTYPE_ANTIALIASING_16X16, true},
        {HV_FONTTYPE_ANTIALIASING_EDGE_16X16, true},
        {0x04, false},
        {0x10, false},
        {0x21, false},
        {0x42, false},
        {0x133, false},
    };
    // Each font made in the loop is deleted there, so an unchanged count afterwards shows that the
    // refused types left no handle allocated.
    const int fonts = Handle_GetCount(HANDLE_TYPE_FONT);
    for (const auto& c : cases) {
        int font = CreateFontHandleW(L"Tahoma", 12, 6, c.Type, 0, 1, 0, -1);
        EXPECT_EQ(font >= 0, c.Made) << std::hex << c.Type;
        if (font < 0) continue;
        EXPECT_EQ(FontRecord(font)->FontType, c.Type);
        // A type can be accepted at creation and still fail when text is laid out, so each made
        // font also measures a short string.
        EXPECT_GE(MeasureStringWidthToHandleW(L"AB", 0, -1, font, 0), 1) << std::hex << c.Type;
        EXPECT_EQ(DeleteFontHandle(font), 0);
    }
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FONT), fonts);
    SetFontForceAntiAlias(1);
    int forced = CreateFontHandleW(L"Tahoma", 12, 6, 0x42, 0, 1, 0, -1);
    // The force flag is shared by later creations. It goes back to 0 before the assertion, because
    // a failing ASSERT leaves the test at once and would leave the flag set.
    SetFontForceAntiAlias(0);
    ASSERT_GE(forced, 0);
    // 0x42 was refused in the table above; with the flag set it becomes plain anti-aliasing,
    // without an edge.
    EXPECT_EQ(FontRecord(forced)->FontType, HV_FONTTYPE_ANTIALIASING);
}

TEST_F(StartedFontLibrary, WideEdgesGetADiscStampAndForcedAntiAliasingDropsTheGrade)
{
    // The stamp reaches the edge size to each side of a centre pixel, so an edge of 5 gives 2 * 5
    // + 1 = 11 pixels each way.
    int font = CreateFontHandleW(L"Tahoma", 16, 6, HV_FONTTYPE_EDGE, 0, 5, 0, -1);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->EdgeBrush.Width, 11);
    ASSERT_EQ(record->EdgeBrush.Height, 11);
    const uint8_t* stamp = static_cast<const uint8_t*>(record->EdgeBrush.GraphData);
    // Rows are stepped by Pitch and not by the width of 11, since a row in memory may be longer
    // than its pixels.
    int pitch = record->EdgeBrush.Pitch;
    // The centre (5, 5) and the middle of the left side (0, 5) are set, while the corners (0, 0)
    // and (10, 10) are empty. A filled square would fail the corner checks.
    EXPECT_NE(stamp[5 * pitch + 5], 0);
    EXPECT_NE(stamp[5 * pitch + 0], 0);
    EXPECT_EQ(stamp[0], 0);
    EXPECT_EQ(stamp[10 * pitch + 10], 0);
    DeleteFontHandle(font);

    SetFontForceAntiAlias(1);
    int forced = CreateFontHandleW(L"Tahoma", 16, 6, HV_FONTTYPE_ANTIALIASING_EDGE_4X4, 0, 2, 0, -1);
    // With type and edge both left at -1, forced anti-aliasing picks the type without an edge; the
    // font before it asked for an edge type and keeps the edge but loses its 4X4 grade.
    int plain = CreateFontHandleW(L"Tahoma", 16, 6, -1, 0, -1, 0, -1);
    SetFontForceAntiAlias(0);
    int type = 0;
    // Outputs that are not wanted may be null, so the type can be read alone.
    GetFontHandleSettingsW(nullptr, nullptr, nullptr, forced, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, HV_FONTTYPE_ANTIALIASING_EDGE);
    GetFontHandleSettingsW(nullptr, nullptr, nullptr, plain, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, HV_FONTTYPE_ANTIALIASING);
}

TEST_F(StartedFontLibrary, CharSetsGiveTheirCodePageOrTheLibraryCode)
{
    int none = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    int japanese = CreateFontHandleW(L"Tahoma", 16, 6, 0, 1, 0, 0, -1);
    // Charset 9 has no code page. Creation still succeeds, the record stores 0xFFFF in its place,
    // and the getter falls back to the library's character code.
    int unknown = CreateFontHandleW(L"Tahoma", 16, 6, 0, 9, 0, 0, -1);
    EXPECT_EQ(GetFontHandleCharCode(none), CharCode_GetCharCode());
    EXPECT_EQ(GetFontHandleCharCode(japanese), 932);
    EXPECT_EQ(GetFontHandleCharCode(unknown), CharCode_GetCharCode());
    EXPECT_EQ(FontRecord(unknown)->Settings.CharSetCodePage, 0xFFFF);
    // A code set on the handle overrides the one from its charset. Setting -1 lifts the override,
    // so charset 1 answers 932 again.
    EXPECT_EQ(SetFontHandleCharCodeFormat(65001, japanese), 0);
    EXPECT_EQ(GetFontHandleCharCode(japanese), 65001);
    EXPECT_EQ(SetFontHandleCharCodeFormat(-1, japanese), 0);
    EXPECT_EQ(GetFontHandleCharCode(japanese), 932);
    // This getter answers -1 for -2, although GetFontHandleSettingsW accepts -2 as the default
    // font.
    EXPECT_EQ(GetFontHandleCharCode(-2), -1);
}

TEST_F(StartedFontLibrary, SpacingGettersFollowTheSettersAndBadHandlesAnswerMinusOne)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    // Until a line spacing is set, the getter derives it from the record: the font height less its
    // leading adjustment.
    EXPECT_EQ(GetFontHandleLineSpacing(font), record->Settings.Height - record->Settings.LeadingAdjust);
    EXPECT_EQ(SetFontHandleLineSpacing(30, font), 0);
    EXPECT_EQ(GetFontHandleLineSpacing(font), 30);
    // Negative spacing is a legal value and is returned as stored; -2 is distinct from the -1 that
    // reports a bad handle.
    EXPECT_EQ(SetFontHandleCharSpacing(-2, font), 0);
    EXPECT_EQ(GetFontHandleCharSpacing(font), -2);
    EXPECT_EQ(GetFontHandleSize(font), 16);
    int cell = GetFontHandleCellSize(font);
    // The cell size is either a multiple of 8 or exactly the font height, and it is never smaller
    // than the height.
    EXPECT_TRUE(cell % 8 == 0 || cell == record->Settings.Height) << cell;
    EXPECT_GE(cell, record->Settings.Height);
    EXPECT_EQ(record->Settings.Height % 2, 0);
    DeleteFontHandle(font);
    // The list begins with the handle just deleted: its number is still in the variable but must
    // no longer be accepted. From here on the record pointer must not be used.
    const int bad[] = {font, -1, 0, 12345};
    for (int handle : bad) {
        EXPECT_EQ(GetFontHandleSize(handle), -1);
        EXPECT_EQ(GetFontHandleLineSpacing(handle), -1);
        EXPECT_EQ(SetFontHandleCharSpacing(1, handle), -1);
        EXPECT_EQ(GetFontHandleName(handle), nullptr);
        EXPECT_EQ(IsFontHandleValid(handle), 0);
        EXPECT_EQ(CheckFontHandleTextureCache(handle), -1);
        // Resetting the glyph cache differs from the calls above: a bad handle is no error here
        // and gives 0.
        EXPECT_EQ(ResetFontHandleGlyphCache(handle), 0);
    }
}

// The pair query takes the amount from the first character's glyph or, when the font cannot make one, from
// the font's table; a variation selector belongs to its character, so the pair is made with the one after.
TEST_F(StartedFontLibrary, KerningComesFromTheGlyphOrTheFontsTable)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    int amount = 99;
    // An empty string has no pair to look up. A font without kerning pairs answers 0 before that
    // matters, while a font with pairs reports -1, so the expected result depends on the installed
    // font.
    EXPECT_EQ(GetKerningPairToHandleW(L"", &amount, font), record->Settings.KerningPairCount == 0 ? 0 : -1);
    // The font's own table and count are kept aside, because the array put in their place lives on
    // this test's stack and must be out of the record before the handle is deleted.
    FONT_KERNING_PAIR* pairs = record->KerningPairs;
    uint32_t count = record->Settings.KerningPairCount;
    // U+10FFFD lies outside the font's ranges: it has no glyph.
    FONT_KERNING_PAIR table[] = {{'A', 'V', -3, 0}, {'A', 0xE0100, 5, 0}, {0x10FFFD, 'V', 7, 0}};
    record->KerningPairs = table;
    record->Settings.KerningPairCount = 3;
    // Amounts are read from the glyph, so glyphs made under the previous table have to go whenever
    // the table is swapped.
    ResetFontHandleGlyphCache(font);
    // The table also holds A with the selector U+E0100 at 5. The text A, U+E0100, V must still
    // give -3, which shows that the selector was skipped and not taken as the second character. VA
    // gives 0 because order counts, and AW gives 0 because a pair missing from the table is a
    // success without adjustment.
    struct CASE {
        const wchar_t* Text;
        int Result, Amount;
    } cases[] = {
        {L"AV", 0, -3},
        {L"AVA", 0, -3},
        {L"AW", 0, 0},
        {L"A\U000E0100V", 0, -3},
        {L"\U0010FFFDV", 0, 7},
        {L"VA", 0, 0},
        {L"A", -1, 0},
        {L"", -1, 0},
    };
    for (const CASE& c : cases) {
        // 99 is not an expected amount, so the 0 in the failing cases shows that the call clears
        // its output even when it returns -1.
        amount = 99;
        EXPECT_EQ(GetKerningPairToHandleW(c.Text, &amount, font), c.Result) << static_cast<int>(c.Text[0]);
        EXPECT_EQ(amount, c.Amount) << static_cast<int>(c.Text[0]);
    }
    record->KerningPairs = pairs;
    record->Settings.KerningPairCount = count;
    ResetFontHandleGlyphCache(font);
    DeleteFontHandle(font);
}

TEST_F(StartedFontLibrary, DeleteFlagIsClearedNowAndSetWhenTheHandleEnds)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    // 7 is neither of the two values the library writes. The handle remembers the address of the
    // flag and writes to it at deletion, so the variable has to outlive the font.
    int flag = 7;
    EXPECT_EQ(SetFontHandleDeleteFlag(font, &flag), 0);
    EXPECT_EQ(flag, 0);
    DeleteFontHandle(font);
    EXPECT_EQ(flag, 1);
}

TEST_F(StartedFontLibrary, SubstituteFontsKeepTheirOrderAndDeadOnesAreDropped)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    int a = CreateFontHandleW(L"Tahoma", 12, 6, 0, 0, 0, 0, -1);
    int b = CreateFontHandleW(L"Tahoma", 14, 6, 0, 0, 0, 0, -1);
    int c = CreateFontHandleW(L"Tahoma", 18, 6, 0, 0, 0, 0, -1);
    // The last two arguments are the offsets for glyphs taken from that substitute; the lookup
    // further down hands them back as 1 and 2.
    for (int s : {a, b, c}) EXPECT_EQ(AddSubstituteFontToHandle(font, s, 1, 2), 0);
    EXPECT_EQ(RemoveFontHandleSubstituteFont(font, 999), -1);
    // Removing the middle entry closes the gap without reordering: a, b, c becomes a, c.
    EXPECT_EQ(RemoveFontHandleSubstituteFont(font, b), 0);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    ASSERT_EQ(record->SubstituteFontCount, 2);
    EXPECT_EQ(record->SubstituteFonts[0].Handle, a);
    EXPECT_EQ(record->SubstituteFonts[1].Handle, c);
    // Fourteen more entries fill the list to its limit of 16. The same font may be listed
    // repeatedly, so a now stands at index 0 and at 2 to 15, with c at index 1.
    for (int i = 2; i < 16; i++) EXPECT_EQ(AddSubstituteFontToHandle(font, a, 0, 0), 0);
    EXPECT_EQ(AddSubstituteFontToHandle(font, a, 0, 0), -1);
    // Deleting a substitute leaves the lists that name it untouched; its fifteen entries here are
    // now dead and still counted.
    DeleteFontHandle(a);
    // A character outside the font's ranges sends the lookup down the list: the dead first entry
    // is dropped, the search restarts and stops at c, which supplies the glyph; later dead
    // entries stay until a search reaches them.
    FONT_HANDLE_RECORD* user = nullptr;
    int ox = 0, oy = 0;
    EXPECT_NE(Font_LookupGlyph(record, 0x10FFFD, 0, &user, &ox, &oy, 1), nullptr);
    EXPECT_EQ(user, FontRecord(c));
    EXPECT_EQ(ox, 1);
    EXPECT_EQ(oy, 2);
    // One dead entry was dropped, so 16 becomes 15: c moves to index 0 and the next dead a follows
    // at index 1.
    ASSERT_EQ(record->SubstituteFontCount, 15);
    EXPECT_EQ(record->SubstituteFonts[0].Handle, c);
    EXPECT_EQ(record->SubstituteFonts[1].Handle, a);
}

TEST_F(StartedFontLibrary, SubstituteImagesReplaceByCodeAndFillUpAt256)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    EXPECT_EQ(AddCharImageToHandleW(font, L"A", 100, 1, 2, 9), 0);
    // A second image for the same character overwrites the first one's entry, so the count stays
    // at 1.
    EXPECT_EQ(AddCharImageToHandleW(font, L"A", 101, 3, 4, 10), 0);
    FONT_HANDLE_RECORD* record = FontRecord(font);
    ASSERT_EQ(record->SubstituteImageCount, 1);
    EXPECT_EQ(record->SubstituteImages[0].Slot, 101);
    EXPECT_EQ(record->SubstituteImages[0].Advance, 10);
    // The loop adds U+0101 to U+01FF, 255 new characters, which together with A makes 256.
    for (int i = 1; i < 256; i++) {
        wchar_t text[2] = {static_cast<wchar_t>(0x100 + i), 0};
        ASSERT_EQ(AddCharImageToHandleW(font, text, 5, 0, 0, 1), 0);
    }
    // Z has no entry to replace and the list is full, so the call is refused.
    EXPECT_EQ(AddCharImageToHandleW(font, L"Z", 5, 0, 0, 1), -1);
    EXPECT_EQ(RemoveFontHandleSubstituteImageW(font, L"A"), 0);
    // The first removal took the entry away, so the second finds nothing and reports -1.
    EXPECT_EQ(RemoveFontHandleSubstituteImageW(font, L"A"), -1);
    EXPECT_EQ(record->SubstituteImageCount, 255);
}

TEST_F(StartedFontLibrary, TheDefaultFontFollowsItsSettings)
{
    int first = Font_ResolveDefaultHandle();
    ASSERT_GT(first, 0);
    EXPECT_EQ(GetDefaultFontSize(), 16);
    EXPECT_EQ(FontRecord(-2)->FontType, HV_FONTTYPE_NORMAL);
    EXPECT_EQ(ChangeDefaultFontSize(20), 0);
    EXPECT_EQ(GetDefaultFontSize(), 20);
    // Changing a setting does not alter the old font in place: a new one is made, and handles
    // obtained earlier stop being valid.
    EXPECT_EQ(IsFontHandleValid(first), 0);
    EXPECT_EQ(ChangeDefaultFontSize(-1), 0);
    EXPECT_EQ(GetDefaultFontSize(), 16);
    // No type is given, yet the edge size of 3 turns the default font into an edge font, as the
    // check of the type below shows.
    EXPECT_EQ(ChangeDefaultFontSettingsW(nullptr, -1, -1, -1, 0, 3, 0), 0);
    EXPECT_EQ(GetDefaultFontEdgeSize(), 3);
    int type = 0;
    GetFontHandleSettingsW(nullptr, nullptr, nullptr, -2, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, HV_FONTTYPE_EDGE);
    int current = Font_ResolveDefaultHandle();
    // The default font may be deleted like any other; the next resolve makes it again from the
    // stored settings.
    DeleteFontHandle(current);
    int remade = Font_ResolveDefaultHandle();
    EXPECT_GT(remade, 0);
    EXPECT_EQ(IsFontHandleValid(-2), 1);

    int own = CreateFontHandleW(L"Tahoma", 30, 6, 0, 0, 0, 0, -1);
    // While an application font is set, the default getters answer for it, hence 30. Passing 0
    // returns to the library's own font, whose edge of 3 has been kept.
    EXPECT_EQ(ChangeDefaultFontHandle(own), 0);
    EXPECT_EQ(GetDefaultFontSize(), 30);
    EXPECT_EQ(ChangeDefaultFontHandle(0), 0);
    EXPECT_EQ(GetDefaultFontEdgeSize(), 3);
}

// Start-up makes the default font with the charset still marked as changed,
// so the first use of -2 makes it once more; later uses keep that one.
TEST_F(StartedFontLibrary, TheFirstUseOfMinusTwoRemakesTheStartUpDefaultFont)
{
    // A reference and not a copy, so the checks after the resolve see the updated state.
    const FONT_DEFAULT_STATE& d = FontModule.Default;
    int startUp = d.DefaultFontHandle;
    ASSERT_GT(startUp, 0);
    EXPECT_EQ(d.DefaultFontCharSetChanged, 1);
    int first = Font_ResolveDefaultHandle();
    EXPECT_NE(first, startUp);
    EXPECT_EQ(IsFontHandleValid(startUp), 0);
    EXPECT_EQ(d.DefaultFontCharSetChanged, 0);
    EXPECT_EQ(Font_ResolveDefaultHandle(), first);
    const FONT_HANDLE_RECORD* record = FontRecord(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Settings.Size, 16);
    EXPECT_EQ(record->Settings.Thickness, 6);
    EXPECT_EQ(record->FontType, HV_FONTTYPE_NORMAL);
    // No face was asked for: the record holds the one the platform picked.
    EXPECT_EQ(d.DefaultFontName[0], 0);
    EXPECT_NE(record->FontName[0], 0);
}

// -2 names the application's default font when it has one, else the library's own.
TEST_F(StartedFontLibrary, DeletingMinusTwoDeletesTheDefaultFont)
{
    int own = CreateFontHandleW(L"Tahoma", 20, 6, 0, 0, 0, 0, -1);
    ASSERT_GE(own, 0);
    EXPECT_EQ(ChangeDefaultFontHandle(own), 0);
    EXPECT_EQ(DeleteFontHandle(-2), 0);
    EXPECT_EQ(IsFontHandleValid(own), 0);
    // -2 has to be handed back to the library's font first, so that the second deletion acts on
    // that one.
    EXPECT_EQ(ChangeDefaultFontHandle(0), 0);
    int library = Font_ResolveDefaultHandle();
    ASSERT_GT(library, 0);
    EXPECT_EQ(DeleteFontHandle(-2), 0);
    EXPECT_EQ(IsFontHandleValid(library), 0);
}

// A name converts on the stack while 16 units of its 512 stay spare; a longer one takes a heap block of
// twice its length plus 32 bytes, whose failure fails the creation.
TEST_F(StartedFontLibrary, LongNamesConvertIntoAHeapBlockOfTheirOwnSize)
{
    // When both character codes are the same, no conversion takes place and there is no heap block
    // to fail.
    if (CharCode_GetCharCode() == CharCode_GetWCharCode()) GTEST_SKIP() << "names in the wide code are not converted";
    const struct {
        size_t Length;
        // 496 units plus the 16 spare ones just fit in 512. At 497 a block of 2 * 497 + 32 = 1026
        // bytes is needed, and its failure must fail the creation.
        bool Made;
    } cases[] = {{496, true}, {497, false}, {600, false}};
    for (const auto& c : cases) {
        std::string name(c.Length, 'A');
        // The failure is tied to the exact block size, so other allocations during the creation go
        // through. It is switched off with 0 before the results are checked.
        Memory_FailAllocationsOfSize(2 * c.Length + 32);
        int font = CreateFontHandle(name.c_str(), 16, 6, 0, 0, 0, 0, -1);
        int fromLength = CreateFontHandleLen(name.c_str(), name.size(), 16, 6, 0, 0, 0, 0, -1);
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(font >= 0, c.Made) << c.Length;
        EXPECT_EQ(fromLength >= 0, c.Made) << c.Length;
        if (font >= 0) DeleteFontHandle(font);
        if (fromLength >= 0) DeleteFontHandle(fromLength);
    }
    // The same length succeeds once allocations work again, so the refusal above came from the
    // missing block and not from the length of the name.
    std::string name(497, 'A');
    int font = CreateFontHandle(name.c_str(), 16, 6, 0, 0, 0, 0, -1);
    EXPECT_GE(font, 0);
}

TEST_F(StartedFontLibrary, ChangingOnlyTheCharSetRemakesTheDefaultFont)
{
    // The first use may itself remake the font, so the handle is resolved twice to be sure it is
    // stable before the charset changes.
    int before = Font_ResolveDefaultHandle();
    EXPECT_EQ(Font_ResolveDefaultHandle(), before);
    // The new charset must differ from the current one, or there would be no change to react to.
    int other = FontRecord(before)->Settings.CharSet == 5 ? 2 : 5;
    EXPECT_EQ(ChangeDefaultFontNameW(nullptr, other), 0);
    int after = Font_ResolveDefaultHandle();
    EXPECT_NE(after, before);
    EXPECT_EQ(FontRecord(after)->Settings.CharSet, other);
}

// This test starts and ends the library itself instead of using the fixture, because the state
// after EndLibrary is what it examines.
TEST(FontManager, EndsOnceAndEndsWithTheGraphicsCore)
{
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    int font = CreateFontHandleW(L"Tahoma", 16, 6, 0, 0, 0, 0, -1);
    EXPECT_EQ(IsFontHandleValid(font), 1);
    // A second initialisation while the manager is running is refused.
    EXPECT_EQ(Font_InitializeManager(), -1);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(FontModule.FontSystemInitialized, 0);
    // EndLibrary has already ended the manager, so ending it again reports -1.
    EXPECT_EQ(Font_TerminateManager(), -1);
}

TEST(FontText, Utf16DecodingReadsBothByteOrdersAndSurrogates)
{
    // Order is a code page number, 1200 for little-endian and 1201 for big-endian UTF-16. Used
    // counts bytes, not units: 2 for a single unit and 4 for a surrogate pair.
    struct CASE {
        uint8_t Bytes[4];
        int Order;
        uint32_t Code;
        int Used;
    };
    // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate
    // before a zero unit is returned by itself with 2 bytes used, so a reader does not step over
    // the terminator.
    const CASE cases[] = {
        {{0x3D, 0xD8, 0x00, 0xDE}, 1200, 0x1F600, 4}, {{0xD8, 0x3D, 0xDE, 0x00}, 1201, 0x1F600, 4},
        {{0x00, 0x00, 0x41, 0x00}, 1200, 0, 2},       {{0x41, 0x00, 0x00, 0x00}, 1200, 0x41, 2},
        {{0x00, 0xD8, 0x41, 0x00}, 1200, 0x10041, 4}, {{0x00, 0xD8, 0x00, 0x00}, 1200, 0xD800, 2},
        {{0xD8, 0x00, 0x00, 0x00}, 1201, 0xD800, 2},
    };
    for (const CASE& c : cases) {
        int used = 0;
        EXPECT_EQ(Font_DecodeUtf16Char(c.Bytes, c.Order, &used), c.Code);
        EXPECT_EQ(used, c.Used);
    }
    // The result is 1 when the character takes more than one byte, 0 when it takes one, and -1 for
    // an unknown charset or null text. The same two bytes therefore give 1 under charset 1 and 0
    // under charset 5.
    EXPECT_EQ(CheckMultiByteCharOfCharSet("\x82\xA0", 8), -1);
    EXPECT_EQ(CheckMultiByteCharOfCharSet("\x82\xA0", 1), 1);
    EXPECT_EQ(CheckMultiByteCharOfCharSet("\x82\xA0", 5), 0);
    EXPECT_EQ(CheckMultiByteCharOfCharSet("A", 1), 0);
    // Each CHAR_SET reads its own code page: 932 for 0 too, 949, 950, 936, and UTF-8 for 7.
    const struct {
        const char* Text;
        int CharSet, Result;
    } charSets[] = {
        {"\x82\xA0", 0, 1}, {"\xB0\xA1", 2, 1}, {"\xA4\x40", 3, 1}, {"\xB0\xA1", 4, 1}, {"\xE3\x81\x82", 7, 1},
        {"\xE3\x81\x82", 5, 0}, {"A", 7, 0}, {"\x82\xA0", -1, -1}, {nullptr, 1, -1},
    };
    for (const auto& c : charSets) {
        EXPECT_EQ(CheckMultiByteCharOfCharSet(c.Text, c.CharSet), c.Result) << c.CharSet;
    }
}

} // namespace

namespace {

// Takes the place of CreateFontW, so it has the same signature and calling convention; null is how
// that function reports failure.
HFONT WINAPI NoFont(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCWSTR)
{
    return nullptr;
}

TEST_F(StartedFontLibrary, WithoutSystemFontsTheDefaultFontIsTheBuiltInBitmapFont)
{
    // The existing default font has to go first, or there would be nothing to make while the entry
    // is replaced.
    DeleteFontHandle(Font_ResolveDefaultHandle());
    {
        // The inner block limits the replacement to this one creation; the checks after it run
        // with the system's function back in place.
        HarvoTest::ScopedEntry<decltype(WinAPI.CreateFontW)> noFonts(WinAPI.CreateFontW, NoFont);
        EXPECT_EQ(Font_EnsureDefaultFont(), 0);
    }
    const FONT_DEFAULT_STATE& d = FontModule.Default;
    EXPECT_EQ(d.DefaultFontIsFallback, 1);
    FONT_HANDLE_RECORD* record = FontRecord(-2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IsFontDataFile, 1);
    EXPECT_EQ(record->SubstituteImageCount, 128);
    // The images are stored in code order, so a code is also its index. The first, one middle and
    // the last of the 128 are sampled.
    for (int code : {0, int('A'), 127}) {
        EXPECT_GT(d.FallbackGlyphGraphs[code], 0);
        EXPECT_EQ(record->SubstituteImages[code].Slot, d.FallbackGlyphGraphs[code]);
        EXPECT_EQ(record->SubstituteImages[code].Width, 8);
        EXPECT_EQ(record->SubstituteImages[code].Height, 16);
    }
    // Four characters of 8 pixels, the space included, make 32. U+3042 lies beyond the 128 codes
    // and adds no width.
    EXPECT_EQ(MeasureStringWidth("AB c", -1, 0), 32);
    EXPECT_EQ(MeasureStringWidthW(L"\x3042", -1, 0), 0);
    // The fallback stays whatever the settings, until its graphs are gone.
    ChangeDefaultFontSize(24);
    // CreateFontW works again by now, so the flag still being 1 shows that a size change alone
    // does not bring a system font back.
    EXPECT_EQ(FontModule.Default.DefaultFontIsFallback, 1);
}

} // namespace

namespace {

TEST_F(StartedFontLibrary, AsynchronousCreationIsWaitedForByEveryUse)
{
    // With the flag set, a creation returns its handle before the outcome is known. It is cleared
    // straight after both calls so that later work is not affected.
    System_SetAsyncLoadFlag(1);
    int font = CreateFontHandleW(L"Tahoma", 20, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    // Ten zero bytes are no font file. The creation still hands out a handle, and the failure
    // shows up when the handle is used.
    std::vector<uint8_t> nothing(10, 0);
    int broken = CreateFontHandleFromDataMemory(nothing.data(), static_cast<int>(nothing.size()), 0);
    System_SetAsyncLoadFlag(0);
    ASSERT_GE(font, 0);
    ASSERT_GE(broken, 0);
    EXPECT_EQ(GetFontHandleSize(font), 20);
    EXPECT_EQ(IsFontHandleValid(font), 1);
    // After the wait, a failed creation looks like a deleted font: the handle is invalid and the
    // getter answers -1.
    EXPECT_EQ(IsFontHandleValid(broken), 0);
    EXPECT_EQ(GetFontHandleSize(broken), -1);
}

} // namespace

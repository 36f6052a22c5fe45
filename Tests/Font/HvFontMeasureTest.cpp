// String measuring: widths against GDI's own extent of the same font, the
// layout of lines, spacing and vertical text, the per-character records and
// the narrow, length and printf-style forms.
#include "HvFontTestSupport.h"

using namespace Harvo;
using HarvoTest::FontRecord;
using HarvoTest::ReferenceTextWidth;
using HarvoTest::StartedFontLibrary;

namespace {

// Compares measured string widths, sizes and per-character records with values found in another
// way: the extent GDI reports, the advances of single characters, or a second measurement of a
// font set up differently. The Measuring fixture starts the library and makes one font per test,
// and keeps that font's line height for the size checks. Most expected numbers are sums of Advance
// results and LineHeight. Tests that change spacing, kerning, code format or cache settings do so
// on this font or on fonts they create themselves, so the order of calls inside a test matters.
const wchar_t FACE[] = L"Tahoma";

class Measuring : public StartedFontLibrary {
protected:
    int Font = -1;
    int LineHeight = 0;
    void SetUp() override
    {
        StartedFontLibrary::SetUp();
        SetFontSizeAdjustFlag(0);
        // ReferenceTextWidth is asked for the same face, 16 and 6 throughout, so these arguments
        // must stay in step with those calls.
        Font = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        ASSERT_GE(Font, 0);
        const FONT_HANDLE_RECORD* record = FontRecord(Font);
        // This is what one line adds to a measured height: two lines give 2 * LineHeight as long
        // as no line spacing is set.
        LineHeight = record->Settings.Height - record->Settings.LeadingAdjust;
    }
    // Looks the character up as a one-unit string and asks for the advance alone, passing null for
    // the other outputs. A failed lookup is reported and yields 0, so the caller's sums go wrong
    // too.
    int Advance(wchar_t c)
    {
        int advance = 0;
        const wchar_t text[2] = {c, 0};
        EXPECT_EQ(GetFontHandleCharMetricsW(Font, text, nullptr, nullptr, &advance, nullptr, nullptr), 0);
        return advance;
    }
};

TEST_F(Measuring, WidthsMatchTheExtentGdiMeasuresForTheSameFont)
{
    const wchar_t* texts[] = {L"0123456789", L"iiilll", L"a b  c", L"mnmn"};
    for (const wchar_t* text : texts) {
        int want = ReferenceTextWidth(FACE, 16, 6, text);
        // The 0 leaves the exact length unset, so the -1 after it makes the call read to the
        // terminator.
        EXPECT_EQ(MeasureStringWidthToHandleW(text, 0, -1, Font, 0), want) << text;
    }
    EXPECT_EQ(MeasureStringWidthToHandle("0123456789", -1, Font, 0), ReferenceTextWidth(FACE, 16, 6, L"0123456789"));
    // Three of the ten units are measured, so the reference text is "012".
    EXPECT_EQ(MeasureStringWidthToHandle("0123456789", 3, Font, 0), ReferenceTextWidth(FACE, 16, 6, L"012"));
    EXPECT_EQ(MeasureStringWidthToHandleLen("01234", 2, Font, 0), ReferenceTextWidth(FACE, 16, 6, L"01"));
    EXPECT_EQ(MeasureFormattedStringWidthToHandle(Font, "%d-%s", 42, "x"), ReferenceTextWidth(FACE, 16, 6, L"42-x"));
    EXPECT_EQ(MeasureFormattedStringWidthToHandleW(Font, L"%d", 1234), ReferenceTextWidth(FACE, 16, 6, L"1234"));
}

TEST_F(Measuring, LinesSpacingAndTheWritingDirection)
{
    int a = Advance(L'A'), b = Advance(L'B'), c = Advance(L'C');
    int width = -1, height = -1, lines = -1;
    // The returned width is that of the widest line, not the sum: the larger of A and B plus C.
    EXPECT_EQ(MeasureStringSizeToHandleW(&width, &height, &lines, L"A\nBC", 0, -1, Font, 0), b + c > a ? b + c : a);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(height, 2 * LineHeight);
    // A trailing line feed opens a second, empty line: the count becomes 2 while the width stays
    // that of A.
    EXPECT_EQ(MeasureStringSizeToHandleW(&width, &height, &lines, L"A\n", 0, -1, Font, 0), a);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(MeasureStringSizeToHandleW(&width, &height, &lines, L"", 0, -1, Font, 0), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(lines, 0);
    // Length 0 of a non-empty text differs from an empty text: it still counts one line and one
    // line height.
    EXPECT_EQ(MeasureStringSizeToHandleW(&width, &height, &lines, L"AB", 0, 0, Font, 0), 0);
    EXPECT_EQ(height, LineHeight);
    EXPECT_EQ(lines, 1);

    SetFontHandleCharSpacing(2, Font);
    // The spacing follows the last character as well, so two characters add 2 * 2 = 4.
    EXPECT_EQ(MeasureStringWidthToHandleW(L"AB", 0, -1, Font, 0), a + b + 4);
    SetFontHandleCharSpacing(0, Font);
    SetFontHandleLineSpacing(40, Font);
    MeasureStringSizeToHandleW(&width, &height, &lines, L"A\nB", 0, -1, Font, 0);
    // Line spacing is the distance from one line to the next, and the last line still adds its own
    // height, which gives 40 + LineHeight.
    EXPECT_EQ(height, 40 + LineHeight);

    // In vertical writing the result is the run length downwards and the lines stack across, so
    // width takes the 40 + LineHeight still in force from above. The 3.0 passed below does not
    // stretch that run.
    int vertical = MeasureStringSizeToHandleW(&width, &height, &lines, L"AB\nC", 0, -1, Font, 1);
    EXPECT_EQ(vertical, a + b);
    EXPECT_EQ(height, a + b);
    EXPECT_EQ(width, 40 + LineHeight);
    // A font without a texture cache refuses scaled measures.
    EXPECT_EQ(MeasureScaledStringWidthToHandleW(3.0, L"AB", 0, -1, Font, 1),
              HarvoTest::FontsHaveTextureCaches() ? a + b : -1);
}

TEST_F(Measuring, ScaledMeasuresNeedATextureCache)
{
    int a = Advance(L'A');
    int width = -1, height = -1, lines = -1;
    bool texture = HarvoTest::FontsHaveTextureCaches();
    // The factors act separately: 2.0 doubles the width and 1.0 keeps the height. When the call
    // refuses, height and lines are set to 0 rather than left at -1.
    EXPECT_EQ(MeasureScaledStringSizeToHandleW(&width, &height, &lines, 2.0, 1.0, L"A\nA", 0, -1, Font, 0),
              texture ? static_cast<int>(2.0 * a) : -1);
    EXPECT_EQ(height, texture ? 2 * LineHeight : 0);
    EXPECT_EQ(lines, texture ? 2 : 0);
    // Must come before the creation below: the new font is the one made without a texture cache,
    // so it refuses scaling but still measures A unscaled.
    SetFontUseTextureCache(0);
    int memory = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    EXPECT_EQ(MeasureScaledStringWidthToHandleW(2.0, L"A", 0, -1, memory, 0), -1);
    EXPECT_EQ(MeasureStringWidthToHandleW(L"A", 0, -1, memory, 0), a);
    EXPECT_EQ(MeasureStringWidthToHandleW(L"A", 0, -1, 12345, 0), -1);
}

TEST_F(Measuring, CharInfoRecordsEveryCharacterUpToTheCapacity)
{
    DRAW_CHAR_INFO info[3] = {};
    // Marks the record just past the capacity of 2 passed below. The call returns 5, counting the
    // line feed and the characters that got no record, and must leave this mark alone.
    info[2].TextBytes = 99;
    EXPECT_EQ(MeasureStringCharInfoToHandleW(info, 2, L"AB\nCD", 0, -1, Font, 0), 5);
    EXPECT_EQ(info[2].TextBytes, 99);
    int offsetX = 0, offsetY = 0, advance = 0, w = 0, h = 0;
    ASSERT_EQ(GetFontHandleCharMetricsW(Font, L"B", &offsetX, &offsetY, &advance, &w, &h), 0);
    EXPECT_EQ(info[0].TextBytes, 1);
    EXPECT_EQ(info[0].Text[0], 'A');
    EXPECT_EQ(info[1].Text[0], 'B');
    // B starts where A's advance ends, shifted by B's own glyph offset.
    EXPECT_FLOAT_EQ(info[1].DrawX, static_cast<float>(Advance(L'A') + offsetX));
    EXPECT_FLOAT_EQ(info[1].SizeX, static_cast<float>(w));
    EXPECT_FLOAT_EQ(info[1].SizeY, static_cast<float>(h));
    EXPECT_EQ(MeasureStringCharInfoToHandleW(info, 3, L"\n", 0, -1, Font, 0), 1);
    EXPECT_EQ(info[0].Text[0], '\n');
    EXPECT_FLOAT_EQ(info[0].SizeX, 0.0f);
    EXPECT_FLOAT_EQ(info[0].SizeY, static_cast<float>(LineHeight));
    // With no array and capacity 0 the call just counts characters.
    EXPECT_EQ(MeasureStringCharInfoToHandleW(nullptr, 0, L"xyz", 0, -1, Font, 0), 3);
    EXPECT_EQ(MeasureStringCharInfoToHandleW(info, 3, L"", 0, -1, Font, 0), 0);
}

// A kerning pair whose first character is the line feed moves the first character of the next line:
// the line feed has no glyph, and the font's list is searched for it like for any character without one.
TEST_F(Measuring, APairAfterALineFeedMovesTheNextLine)
{
    DRAW_CHAR_INFO plain[3] = {}, kerned[3] = {};
    ASSERT_EQ(MeasureStringCharInfoToHandleW(plain, 3, L"A\nB", 0, -1, Font, 0), 3);
    FONT_HANDLE_RECORD* record = FontRecord(Font);
    FONT_KERNING_PAIR* pairs = record->KerningPairs;
    uint32_t count = record->Settings.KerningPairCount;
    // The pair is line feed (10), then B, with a shift of 5, which is the distance B moves below.
    FONT_KERNING_PAIR lineFeed[1] = {{10, 'B', 5, 0}};
    // The font now points at an array on this test's stack. The saved list and count go back
    // before the next ASSERT, which could leave the test with the font still holding this pointer.
    record->KerningPairs = lineFeed;
    record->Settings.KerningPairCount = 1;
    // Drops glyphs cached while the font's own list was in force, so the new pair takes part in
    // the lookup. The second reset does the same for the restored list.
    ResetFontHandleGlyphCache(Font);
    int measured = MeasureStringCharInfoToHandleW(kerned, 3, L"A\nB", 0, -1, Font, 0);
    record->KerningPairs = pairs;
    record->Settings.KerningPairCount = count;
    ResetFontHandleGlyphCache(Font);
    ASSERT_EQ(measured, 3);
    EXPECT_FLOAT_EQ(kerned[0].DrawX, plain[0].DrawX);
    EXPECT_FLOAT_EQ(kerned[2].DrawX, plain[2].DrawX + 5.0f);
    EXPECT_FLOAT_EQ(kerned[2].DrawY, plain[2].DrawY);
}

// A line feed's record is placed from the previous character's lookup: after a character that a
// substitute font supplied, it keeps that substitute's offsets.
TEST_F(Measuring, ALineFeedKeepsTheSubstituteOffsetsOfThePreviousCharacter)
{
    int substitute = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    int plain = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
    // Both fonts share the substitute and differ just in its offsets, 0, 0 here and 3, 7 below, so
    // any difference between the records comes from the offsets.
    ASSERT_EQ(AddSubstituteFontToHandle(plain, substitute, 0, 0), 0);
    ASSERT_EQ(AddSubstituteFontToHandle(Font, substitute, 3, 7), 0);
    // U+10FFFD lies outside the main font's ranges, so the substitute supplies it.
    const wchar_t text[] = {0xDBFF, 0xDFFD, L'\n', 0};
    DRAW_CHAR_INFO without[2] = {}, with[2] = {};
    // Three units give two records, because the surrogate pair is one character.
    ASSERT_EQ(MeasureStringCharInfoToHandleW(without, 2, text, 0, -1, plain, 0), 2);
    ASSERT_EQ(MeasureStringCharInfoToHandleW(with, 2, text, 0, -1, Font, 0), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(with[i].DrawX, without[i].DrawX + 3.0f) << i;
        EXPECT_FLOAT_EQ(with[i].DrawY, without[i].DrawY + 7.0f) << i;
    }
}

// A plain form's length counts units of the font's code: one UTF-32 unit above U+FFFF is one whole
// character, measured as the two UTF-16 units it converts to, not as its first half.
TEST_F(Measuring, ALengthInUnitsOfTheFontsCodeTakesWholeCharacters)
{
    // The substitute entry fixes the advance at 40, so the expected width does not depend on any
    // glyph of the font.
    ASSERT_EQ(AddCharImageToHandleW(Font, L"\U0001F600", -1, 0, 0, 40), 0);
    ASSERT_EQ(MeasureStringWidthToHandleW(L"\U0001F600", 0, -1, Font, 0), 40);
    ASSERT_EQ(SetFontHandleCharCodeFormat(CHAR_CODE_UTF32LE, Font), 0);
    const uint32_t text[] = {0x1F600, 'A', 0};
    EXPECT_EQ(MeasureStringWidthToHandle(reinterpret_cast<const char*>(text), 1, Font, 0), 40);
    EXPECT_EQ(MeasureStringWidthToHandle(reinterpret_cast<const char*>(text), 2, Font, 0), 40 + Advance(L'A'));
}

TEST_F(Measuring, SelectorsAndSurrogatesAreOneCharacter)
{
    // The first pair is the selector U+E0100 and belongs to the A; the second pair is U+1F600. Six
    // units therefore make three characters.
    const wchar_t text[] = {L'A', 0xDB40, 0xDD00, L'B', 0xD83D, 0xDE00, 0};
    DRAW_CHAR_INFO info[4] = {};
    EXPECT_EQ(MeasureStringCharInfoToHandleW(info, 4, text, 0, -1, Font, 0), 3);
    uint32_t codes[8] = {}, selectors[8] = {};
    int count = 0;
    ASSERT_EQ(Font_DecodeGlyphRun(FontRecord(Font), text, -1, codes, selectors, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(codes[0], uint32_t('A'));
    EXPECT_EQ(selectors[0], 0xE0100u);
    EXPECT_EQ(codes[2], 0x1F600u);
    const wchar_t cut[] = {L'A', 0xD83D, 0xDE00, 0};
    // Length 2 cuts the surrogate pair in half, and the lone first half is not counted.
    ASSERT_EQ(Font_DecodeGlyphRun(FontRecord(Font), cut, 2, codes, selectors, &count), 0);
    EXPECT_EQ(count, 1);
}

// Decoding a string caches its new characters in one batch: each once, never more than the cache has
// slots (the ring would evict the first ones), none that a substitute image stands for.
TEST_F(Measuring, AStringCachesEachNewCharacterOnceWithinTheSlots)
{
    SetFontUseTextureCache(0);
    SetFontCacheCharCount(20);
    struct CASE {
        const char* Name;
        const wchar_t* Text;
        int Length;
        const wchar_t* Image;
        int Count;
        // The ring position after decoding. It wraps: 25 new characters fill the 20 slots with A
        // to T, the position returns to 0, and U to Y stay uncached.
        uint32_t NextSlot;
        const wchar_t* Cached;
        const wchar_t* NotCached;
    };
    const CASE cases[] = {
        {"a repeated character", L"AAAA", -1, nullptr, 4, 1, L"A", L""},
        {"more new characters than slots", L"ABCDEFGHIJKLMNOPQRSTUVWXY", -1, nullptr, 25, 0, L"AEFT", L"UY"},
        {"a substitute image", L"AB", -1, L"B", 2, 1, L"A", L"B"},
        {"length 0", L"AB", 0, nullptr, 0, 0, L"", L"AB"},
        {"an empty string", L"", -1, nullptr, 0, 0, L"", L""},
    };
    for (const CASE& c : cases) {
        // A fresh font per case starts with an empty cache and slot position 0.
        int handle = CreateFontHandleW(FACE, 16, 6, HV_FONTTYPE_NORMAL, 0, 0, 0, -1);
        ASSERT_GE(handle, 0) << c.Name;
        if (c.Image != nullptr) ASSERT_EQ(AddCharImageToHandleW(handle, c.Image, -1, 0, 0, 10), 0) << c.Name;
        FONT_HANDLE_RECORD* font = FontRecord(handle);
        ASSERT_EQ(font->CacheCharCount, 20) << c.Name;
        int count = -1;
        // Null outputs ask for the count alone, yet the characters are still cached.
        ASSERT_EQ(Font_DecodeGlyphRun(font, c.Text, c.Length, nullptr, nullptr, &count), 0) << c.Name;
        EXPECT_EQ(count, c.Count) << c.Name;
        EXPECT_EQ(font->CacheNextSlot, c.NextSlot) << c.Name;
        for (const wchar_t* p = c.Cached; *p != 0; p++) EXPECT_EQ(font->GlyphIndex[*p].Valid, 1) << c.Name;
        for (const wchar_t* p = c.NotCached; *p != 0; p++) EXPECT_EQ(font->GlyphIndex[*p].Valid, 0) << c.Name;
        EXPECT_EQ(DeleteFontHandle(handle), 0) << c.Name;
    }
}

TEST_F(Measuring, DefaultFontFormsMeasureWithTheDefaultFont)
{
    int want = MeasureStringWidthToHandleW(L"123", 0, -1, Font_ResolveDefaultHandle(), 0);
    // Without this check the forms below could all agree on a width of 0.
    EXPECT_GT(want, 0);
    EXPECT_EQ(MeasureStringWidth("123", -1, 0), want);
    EXPECT_EQ(MeasureStringWidthW(L"123", -1, 0), want);
    EXPECT_EQ(MeasureFormattedStringWidth("%d", 123), want);
    EXPECT_EQ(MeasureStringWidthLen("1234", 3, 0), want);
    EXPECT_EQ(MeasureStringWidth(nullptr, -1, 0), 0);
}

} // namespace

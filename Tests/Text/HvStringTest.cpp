// String functions by character code and the wrappers on the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HvNumText.h"
#include "HvString.h"
#include "Public/HarvoText.h"

using namespace Harvo;

namespace {

// The codes differ in their units: a character takes one to four bytes in UTF-8, one or two bytes
// in code page 932, and one or two wchar_t in UTF-16. Lengths and unit positions below count bytes
// for U8 and SJ and wchar_t for W.
const int U8 = CHAR_CODE_UTF8;
const int SJ = CHAR_CODE_CP932;
const int W = CHAR_CODE_UTF16LE;

// Restores the settings a test changes.
class StringSettings : public testing::Test {
protected:
    // Copies the whole struct, so TearDown can bring back the global settings even after a test
    // has assigned a fresh CHAR_CODE_SETTINGS to them.
    void SetUp() override { Saved = CharCodeSettings; }
    void TearDown() override { CharCodeSettings = Saved; }
    CHAR_CODE_SETTINGS Saved;
};

} // namespace

TEST(String, MeasuresInUnitsAndCharacters)
{
    // C3 A9 is one character stored in two bytes, so the length is 2 and the character count 1.
    EXPECT_EQ(CharCode_StrLength(U8, "\xC3\xA9"), 2);
    EXPECT_EQ(CharCode_StrCharCount(U8, "\xC3\xA9"), 1);
    EXPECT_EQ(CharCode_StrLength(W, L"ab"), 2);
    // D83D DE00 is a surrogate pair and counts once: three units, two characters.
    EXPECT_EQ(CharCode_StrCharCount(W, L"\xD83D\xDE00z"), 2);
    // A code that is not known measures as 0 instead of falling back to bytes, which would give 3.
    EXPECT_EQ(CharCode_StrLength(777, "abc"), 0);
    EXPECT_EQ(String_LengthW(L""), 0u);
}

// Buffers are filled with '#' first, so a unit written too far shows as a lost mark. The steps on
// dst build on one another: several expect the text that an earlier call left there, so they
// cannot be reordered freely.
TEST(String, CopiesKeepToTheirRules)
{
    wchar_t wide[8];
    for (wchar_t& c : wide) c = L'#';
    // The size counts bytes, not units. 7 bytes hold three whole wchar_t, so two characters and
    // the terminator are stored and wide[3] keeps its mark.
    CharCode_StrCopyBounded(W, wide, 7, L"abcdef");
    EXPECT_EQ(std::wstring(wide, 3), std::wstring(L"ab\0", 3));
    EXPECT_EQ(wide[3], L'#');
    wide[0] = L'#';
    CharCode_StrCopyBounded(W, wide, 1, L"abc");
    EXPECT_EQ(wide[0], L'#') << "below one unit nothing is written";

    char units[8];
    memset(units, '#', sizeof(units));
    // A count beyond the text is filled up with zeros, as strncpy does: 5 units are abc and two
    // zeros.
    CharCode_StrCopyUnits(U8, units, "abc", 5);
    EXPECT_EQ(std::string(units, 6), std::string("abc\0\0#", 6));
    memset(units, '#', sizeof(units));
    // With a count inside the text no terminator is added, so a caller that needs a string has to
    // end it.
    CharCode_StrCopyUnits(U8, units, "abc", 2);
    EXPECT_EQ(std::string(units, 3), "ab#");

    memset(units, '#', sizeof(units));
    CharCode_StrCopyLastUnits(U8, units, "abcdef", 3);
    EXPECT_EQ(std::string(units, 4), "def#");
    // A count above the length copies the whole text with its terminator. The buffer holds no zero
    // before this call, so the one that ends the comparison was written here.
    CharCode_StrCopyLastUnits(U8, units, "abcdef", 10);
    EXPECT_STREQ(units, "abcdef");

    char dst[16] = "keep";
    // Position 3 is the terminator of abc and a valid start, which gives the empty string.
    // Position 4 lies past it, and dst stays as it was.
    CharCode_StrCopyFromUnitPos(U8, dst, "abc", 3);
    EXPECT_STREQ(dst, "");
    strcpy(dst, "keep");
    CharCode_StrCopyFromUnitPos(U8, dst, "abc", 4);
    EXPECT_STREQ(dst, "keep");
    // In the form with a count, the terminator's position already lies outside: start 3 leaves dst
    // alone, although the form without a count stored an empty string for it.
    CharCode_StrCopyUnitsAtUnitPos(U8, dst, "abc", 3, 2);
    EXPECT_STREQ(dst, "keep");
    // By character position, a start past the end stores the empty string, where the unit form
    // left dst unchanged.
    CharCode_StrCopyFromCharPos(U8, dst, "abc", 9);
    EXPECT_STREQ(dst, "");
    CharCode_StrCopyFromCharPos(SJ, dst, "\x82\xA0xy", 1);
    EXPECT_STREQ(dst, "xy");
    // Start 1 skips the a, and two characters are the pair and the x, three bytes in all.
    CharCode_StrCopyCharsAtCharPos(SJ, dst, "a\x82\xA0xy", 1, 2);
    EXPECT_STREQ(dst, "\x82\xA0x");
    CharCode_StrCopyChars(SJ, dst, "\x82\xA0\x82\xA2z", 2);
    EXPECT_STREQ(dst, "\x82\xA0\x82\xA2");
    CharCode_StrCopyLastChars(SJ, dst, "ab\x82\xA0z", 2);
    EXPECT_STREQ(dst, "\x82\xA0z");
    CharCode_StrCopyLastChars(SJ, dst, "ab", 5);
    EXPECT_STREQ(dst, "ab");
    CharCode_StrAppend(U8, dst, "cd");
    EXPECT_STREQ(dst, "abcd");
    // The size is that of the whole destination, not of the room left. abcd fills 4 of the 6
    // bytes, so only e and the terminator still fit.
    CharCode_StrAppendBounded(U8, dst, 6, "efgh");
    EXPECT_STREQ(dst, "abcde");
    CharCode_StrAppendBounded(U8, dst, 6, "x");
    EXPECT_STREQ(dst, "abcde") << "full: nothing appended";
}

TEST(String, BoundedWritersNeverPassTheirSize)
{
    struct Writer {
        const char* Name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*Write)(void* dst, size_t size);
    };
    // Static storage lets the lambdas use the text without a capture. The literal is split because
    // b, c, d, e and f would otherwise be read as further hex digits. It has 10 bytes and 8
    // characters, so the sizes 0 to 13 cover both cut and complete results.
    static const char* text = "a\x82\xA0" "bc\x82\xA2" "def";
    const Writer writers[] = {
        {"CopyBounded", [](void* d, size_t s) { CharCode_StrCopyBounded(SJ, d, s, text); }},
        {"AppendBounded", [](void* d, size_t s) { CharCode_StrAppendBounded(SJ, d, s, text); }},
        {"CopyUnitsBounded", [](void* d, size_t s) { CharCode_StrCopyUnitsBounded(SJ, d, s, text, 50); }},
        {"CopyCharsBounded", [](void* d, size_t s) { CharCode_StrCopyCharsBounded(SJ, d, s, text, 50); }},
        {"CopyFromCharPosBounded", [](void* d, size_t s) { CharCode_StrCopyFromCharPosBounded(SJ, d, s, text, 1); }},
        {"CopyFromUnitPosBounded", [](void* d, size_t s) { CharCode_StrCopyFromUnitPosBounded(SJ, d, s, text, 1); }},
        {"CopyCharsAtCharPosBounded",
         [](void* d, size_t s) { CharCode_StrCopyCharsAtCharPosBounded(SJ, d, s, text, 1, 50); }},
        {"CopyUnitsAtUnitPosBounded",
         [](void* d, size_t s) { CharCode_StrCopyUnitsAtUnitPosBounded(SJ, d, s, text, 1, 50); }},
        {"CopyLastCharsBounded", [](void* d, size_t s) { CharCode_StrCopyLastCharsBounded(SJ, d, s, text, 6); }},
        {"CopyLastUnitsBounded", [](void* d, size_t s) { CharCode_StrCopyLastUnitsBounded(SJ, d, s, text, 50); }},
        {"FromIntBounded", [](void* d, size_t s) { CharCode_StrFromIntBounded(SJ, d != nullptr ? -123456 : 0, d, s, 10); }},
    };
    // Runs parallel to writers, so an entry added there needs one at the same index here. False
    // stands for the three writers that take a count of units and may fill the size without a
    // terminator.
    const bool terminates[] = {true, true, false, true, true, true, true, false, true, false, true};
    for (size_t w = 0; w < sizeof(writers) / sizeof(writers[0]); w++) {
        SCOPED_TRACE(writers[w].Name);
        for (size_t size = 0; size < 14; size++) {
            std::vector<char> out(24, '#');
            // At size 0 the mark check starts at index 1, because this byte is then a zero and not
            // a mark.
            out[0] = 0;
            writers[w].Write(out.data(), size);
            // The destination starts as the empty string for the appending writer.
            for (size_t i = size > 0 ? size : 1; i < out.size(); i++) ASSERT_EQ(out[i], '#') << "size " << size;
            // The terminator has to lie within the given size; a zero further on would not make
            // the result a string for a caller who owns just that many bytes.
            if (terminates[w] && size > 0) {
                EXPECT_NE(memchr(out.data(), 0, size), nullptr) << "size " << size;
            }
        }
    }
    char cut[4];
    // The a and the pair would fill all 3 bytes and leave none for the terminator, so the pair is
    // dropped whole instead of leaving its lead byte.
    CharCode_StrCopyCharsBounded(SJ, cut, 3, "a\x82\xA0", 5);
    EXPECT_STREQ(cut, "a") << "whole characters only";
    // Four bytes hold the sign, two digits and the terminator. The low digits are lost, so a cut
    // number reads as a smaller one.
    CharCode_StrFromIntBounded(SJ, -12345, cut, 4, 10);
    EXPECT_STREQ(cut, "-12");
}

TEST(String, PositionsAndSettingCharacters)
{
    // The characters start at bytes 0, 1 and 3. The terminator is character position 3 and byte 4,
    // the last position that still has an address.
    const char* text = "a\x82\xA0" "b";
    EXPECT_EQ(CharCode_StrPointerAtCharPos(SJ, text, 3), text + 4);
    EXPECT_EQ(CharCode_StrPointerAtCharPos(SJ, text, 4), nullptr);
    // A negative character position means the start of the text, while a negative unit position
    // gives null.
    EXPECT_EQ(CharCode_StrPointerAtCharPos(SJ, text, -1), text);
    EXPECT_EQ(CharCode_StrPointerAtUnitPos(SJ, text, 4), text + 4);
    EXPECT_EQ(CharCode_StrPointerAtUnitPos(SJ, text, 5), nullptr);
    int units = -1;
    // A two-byte character comes back as one value with the lead byte in the high half.
    EXPECT_EQ(CharCode_StrGetCharAtCharPos(SJ, text, 1, &units), 0x82A0u);
    EXPECT_EQ(units, 2);
    // The value is 0 both at the terminator and past it. The unit count tells them apart: 1 for
    // the terminator, 0 for no position.
    EXPECT_EQ(CharCode_StrGetCharAtCharPos(SJ, text, 3, &units), 0u);
    EXPECT_EQ(units, 1);
    EXPECT_EQ(CharCode_StrGetCharAtCharPos(SJ, text, 4, &units), 0u);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(CharCode_StrGetCharAtUnitPos(SJ, text, 3, &units), uint32_t('b'));
    EXPECT_EQ(CharCode_StrGetCharAtUnitPos(SJ, text, 5, &units), 0u);
    EXPECT_EQ(units, 0);
}

// A character is written over the units at its position and never past the
// old terminator, so a buffer sized to its text is enough.
TEST(String, SettingACharacterWritesNothingPastTheTerminator)
{
    struct Case {
        const char* Text;
        int Index;
        uint32_t Value;
        // Units written, 0 when the character would pass the terminator, or -1 when the text has
        // no such position.
        int Result;
        const char* After;
    };
    // In UTF-8 0x3042 takes three bytes and 0xE9 two. ab with its terminator has three bytes, so
    // index 1 leaves room for two and index 2 for one.
    const Case cases[] = {
        {"ab", 2, 'c', 1, "abc"},                     // replaces the terminator, adds none
        {"ab", 2, 0x3042, 0, "ab\0"},                // would pass the terminator
        {"ab", 1, 0xE9, 2, "a\xC3\xA9"},            // over the last character and the terminator
        {"abcd", 0, 0x3042, 3, "\xE3\x81\x82" "d\0"}, // over following characters
        {"a\xC3\xA9", 1, 'x', 1, "ax\xA9\0"},       // a shorter character leaves the rest
        {"ab", 3, 'x', -1, "ab\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Index));
        size_t size = strlen(c.Text) + 1;
        std::vector<char> buffer(size + 4, '#');
        memcpy(buffer.data(), c.Text, size);
        EXPECT_EQ(CharCode_StrSetCharAtCharPos(U8, buffer.data(), c.Index, c.Value), c.Result);
        // One zero is expected behind After when it is shorter than the buffered text. For ab
        // changed to abc both are 3 bytes: the terminator is gone, so no zero is compared.
        std::string after(c.After, strlen(c.After) + (strlen(c.After) < size ? 1 : 0));
        EXPECT_EQ(std::string(buffer.data(), after.size()), after);
        for (size_t i = size; i < buffer.size(); i++) EXPECT_EQ(buffer[i], '#') << "past the terminator at " << i;
    }
    char units[4] = "ab";
    EXPECT_EQ(CharCode_StrSetCharAtUnitPos(U8, units, 0, 'Z'), 1);
    EXPECT_EQ(units[0], 'Z');
    EXPECT_EQ(CharCode_StrSetCharAtUnitPos(U8, units, 1, 0x3042), 0);
    EXPECT_STREQ(units, "Zb");
    // The array has a byte at 3, but the text ends at 2, and the text decides.
    EXPECT_EQ(CharCode_StrSetCharAtUnitPos(U8, units, 3, 'x'), -1);
    wchar_t wide[4] = {L'a', 0, L'#', L'#'};
    EXPECT_EQ(CharCode_StrSetCharAtCharPos(W, wide, 1, 0x1F600), 0) << "a pair does not fit the terminator's unit";
    // The pair covers the a and the terminator, so the text no longer ends by itself and the mark
    // in wide[2] must survive.
    EXPECT_EQ(CharCode_StrSetCharAtCharPos(W, wide, 0, 0x1F600), 2);
    EXPECT_EQ(wide[0], 0xD83D);
    EXPECT_EQ(wide[1], 0xDE00);
    EXPECT_EQ(wide[2], L'#');
}

// A negative unit position names no unit of the string: nothing before it is
// read or written.
TEST(String, NegativeUnitPositionsTouchNothingBeforeTheString)
{
    // The text starts one byte into the array, so a function that steps back to position -1 meets
    // the '#'.
    char buffer[] = "#ab";
    char* text = buffer + 1;
    EXPECT_EQ(CharCode_StrPointerAtUnitPos(U8, text, -1), nullptr);
    EXPECT_EQ(CharCode_StrSetCharAtUnitPos(U8, text, -1, 'x'), -1);
    EXPECT_EQ(buffer[0], '#');
    int units = 5;
    EXPECT_EQ(CharCode_StrGetCharAtUnitPos(U8, text, -1, &units), 0u);
    EXPECT_EQ(units, 0);
    char copied[8] = "zz";
    CharCode_StrCopyFromUnitPos(U8, copied, text, -1);
    EXPECT_STREQ(copied, "zz");
    CharCode_StrCopyUnitsAtUnitPos(U8, copied, text, -1, 3);
    EXPECT_STREQ(copied, "zz");
    // The right side repeats what really stands at position -1, so a comparison that read there
    // would find equality and return 0.
    EXPECT_EQ(CharCode_StrCompareUnitsAtUnitPos(U8, text, "#ab", -1, 3), -1);
}

TEST(String, Comparisons)
{
    struct Case {
        const char* Name;
        int Result;
        int Expected;
    };
    // The calls run while the table is built, and results are exactly -1, 0 or 1. Without case,
    // letters compare as capitals: the bracket 5B lies above A (41) but below a (61). An unknown
    // code gives 0, the same as equal texts.
    const Case cases[] = {
        {"a < ab", CharCode_StrCompare(U8, "a", "ab"), -1},
        {"equal", CharCode_StrCompare(U8, "ab", "ab"), 0},
        {"1252 bytes are unsigned", CharCode_StrCompare(CHAR_CODE_CP1252, "\xE9", "A"), 1},
        {"utf-16 units are unsigned", CharCode_StrCompare(W, L"\xFF21", L"A"), 1},
        {"units over n", CharCode_StrCompareUnits(U8, "abc", "abd", 2), 0},
        {"ascii", CharCode_StrCompareAscii(W, L"abc", "abd"), -1},
        {"ascii equal", CharCode_StrCompareAscii(W, L"abc", "abc"), 0},
        {"no case", CharCode_StrCompareNoCase(U8, "abc", "ABC"), 0},
        {"bracket above folded a", CharCode_StrCompareNoCase(U8, "[", "a"), 1},
        {"932 shorter character first", CharCode_StrCompareNoCase(SJ, "z", "\x82\xA0"), -1},
        {"no case: a bad unit ends the left string", CharCode_StrCompareNoCase(U8, "a\x80", "A"), 0},
        {"no case: a bad unit ends the right string", CharCode_StrCompareNoCase(U8, "A", "a\x80"), 0},
        {"no case: a bad unit ends before a letter", CharCode_StrCompareNoCase(U8, "a\x80", "ab"), -1},
        {"chars over n", CharCode_StrCompareChars(U8, "abc", "abd", 2), 0},
        {"chars differ", CharCode_StrCompareChars(U8, "abc", "abd", 3), -1},
        {"chars n 0", CharCode_StrCompareChars(U8, "x", "y", 0), 0},
        {"chars at pos", CharCode_StrCompareCharsAtCharPos(SJ, "\x82\xA0xy", "xy", 1, 5), 0},
        {"chars at missing pos", CharCode_StrCompareCharsAtCharPos(U8, "ab", "ab", 5, 1), -1},
        {"units at pos", CharCode_StrCompareUnitsAtUnitPos(U8, "abc", "c", 2, 5), 0},
        {"units past end", CharCode_StrCompareUnitsAtUnitPos(U8, "abc", "", 4, 1), -1},
        {"unknown code", CharCode_StrCompare(777, "a", "b"), 0},
        {"unknown code chars at pos", CharCode_StrCompareCharsAtCharPos(777, "ab", "b", 1, 1), 0},
        {"unknown code units at pos", CharCode_StrCompareUnitsAtUnitPos(777, "ab", "b", 1, 1), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.Name;
}

TEST(String, Searches)
{
    // The characters start at bytes 0, 2, 3 and 4, so the second pair has index 3 but address sjis
    // + 4.
    const char* sjis = "\x82\xA0" "ab\x82\xA0";
    EXPECT_EQ(CharCode_StrFindStringIndex(SJ, sjis, "ab"), 1);
    const char* inside = "\x82\x61";
    EXPECT_EQ(CharCode_StrFindString(SJ, inside, "\x61"), inside + 1) << "every unit position is tried";
    EXPECT_EQ(CharCode_StrFindStringIndex(SJ, inside, "\x61"), -1) << "character starts only";
    EXPECT_EQ(CharCode_StrFindCharIndex(SJ, sjis, 0x82A0), 0);
    EXPECT_EQ(CharCode_StrFindLastCharIndex(SJ, sjis, 0x82A0), 3);
    EXPECT_EQ(CharCode_StrFindLastChar(SJ, sjis, 0x82A0), sjis + 4);
    EXPECT_EQ(CharCode_StrFindChar(SJ, sjis, 'z'), nullptr);
    // Unlike strchr, a search for 0 does not find the terminator.
    EXPECT_EQ(CharCode_StrFindChar(SJ, sjis, 0), nullptr);
    const char* twice = "abcabc";
    EXPECT_EQ(CharCode_StrFindLastString(U8, twice, "bc"), twice + 4);
    EXPECT_EQ(CharCode_StrFindLastStringIndex(U8, twice, "bc"), 4);
    EXPECT_EQ(CharCode_StrFindString(U8, twice, ""), twice);
    // Searching backwards, an empty text matches at the last character, twice + 5, and not at the
    // terminator.
    EXPECT_EQ(CharCode_StrFindLastString(U8, twice, ""), twice + 5);
    EXPECT_EQ(CharCode_StrFindString(U8, "", "a"), nullptr);
    EXPECT_EQ(CharCode_StrFindString(U8, "ab", "abc"), nullptr);
    // The stray byte 80 counts as one position, so the characters behind it can still be found: b
    // is 2 and c is 3.
    const char* lone = "a\x80" "bc";
    EXPECT_EQ(CharCode_StrFindCharIndex(U8, lone, 'c'), 3);
    EXPECT_EQ(CharCode_StrFindStringIndex(U8, lone, "bc"), 2);
    EXPECT_EQ(CharCode_StrFindStringIndex(W, L"x\xD83D\xDE00yz", L"yz"), 2);
}

TEST(String, CaseChangesOnlyAsciiLetters)
{
    // Byte 61 behind 82 equals the letter a. Changing text byte by byte would turn it into 41 and
    // so into another character.
    char text[] = "ab\x82\x61Z";
    CharCode_StrToUpper(SJ, text);
    EXPECT_STREQ(text, "AB\x82\x61Z") << "the trail byte of a pair is not a letter";
    CharCode_StrToLower(SJ, text);
    EXPECT_STREQ(text, "ab\x82\x61z");
    wchar_t wide[] = L"\xFF41q";
    CharCode_StrToUpper(W, wide);
    EXPECT_STREQ(wide, L"\xFF41Q");
}

TEST_F(StringSettings, WrappersUseTheNarrowAndWideCodes)
{
    CharCode_SetCharCode(CHAR_CODE_UTF8);
    EXPECT_EQ(String_Length("\xC3\xA9"), 2);
    EXPECT_EQ(GetTextCharCount("\xC3\xA9"), 1);
    EXPECT_EQ(GetCharCodeSetting(), CHAR_CODE_UTF8);
    char buffer[32];
    EXPECT_EQ(FormatTextBounded(buffer, sizeof(buffer), "%s=%d", "x", 5), 3);
    EXPECT_STREQ(buffer, "x=5");
    int value = 0;
    EXPECT_EQ(ScanText("v 42", "v %d", &value), 1);
    EXPECT_EQ(value, 42);
    wchar_t wide[32];
    // In the wide format %S takes a narrow string and converts it, so two bytes become the one
    // unit E9.
    EXPECT_EQ(String_FormatBoundedW(wide, 32, L"%s|%S", L"w", "\xC3\xA9"), 3);
    EXPECT_STREQ(wide, L"w|\xE9");
    // The result counts bytes with the terminator: two units, 4 bytes.
    EXPECT_EQ(ConvertTextCharCode(CHAR_CODE_UTF8, "\xC3\xA9", CHAR_CODE_UTF16LE, wide), 4);
    EXPECT_EQ(wide[0], 0xE9);

    // Clears the settings to their initial state; the wide search has to set them up itself, and
    // the wide code then reads as UTF-16.
    CharCodeSettings = CHAR_CODE_SETTINGS{};
    EXPECT_EQ(String_FindCharW(L"abc", L'c') - L"abc", 2) << "settings start on first use";
    const wchar_t* found = String_FindCharW(L"xyz", L'y');
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, L'y');
    EXPECT_EQ(GetWCharCodeSetting(), CHAR_CODE_UTF16LE);
}

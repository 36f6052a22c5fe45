// Formatted scan: the library's scanf rules, its stores and its round trip
// with the library's printf.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "HvChar.h"

using namespace Harvo;

namespace {

// Returns the number of conversions the scanner counts as done. Arguments must be pointers that
// match the conversions, as nothing checks them; the codes are set as in the print helper, with %s
// storing UTF-8 and %S UTF-16LE.
int Scan(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int stored = CharCode_StrScanVa(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, text, format, args);
    va_end(args);
    return stored;
}

} // namespace

TEST(CharScan, Integers)
{
    struct Case {
        const char* Text;
        const char* Format;
        int Stored;
        int First;
        int Second;
    };
    // %i picks the base from the prefix: 0x1F is 31, 012 is octal 10, and in "08" the octal number
    // ends at the 8, which the next %d then reads. A leading plus is refused, a width of 0 matches
    // nothing, and %*d reads a number without storing or counting it. %ld keeps 32 bits, so
    // 4294967297 gives 1.
    const Case cases[] = {
        {"12 34", "%d %d", 2, 12, 34},  {"1", "%d %d", 1, 1, -99},       {"1;2", "%d,%d", 2, 1, 2},
        {"+5", "%d", 0, -99, -99},      {"-12", "%d", 1, -12, -99},      {"-", "%d", 0, -99, -99},
        {"12345", "%3d%d", 2, 123, 45}, {"0x1F", "%i", 1, 31, -99},
        {"012", "%i", 1, 10, -99},      {"0", "%i", 1, 0, -99},          {"08", "%i%d", 2, 0, 8},
        {"17", "%o", 1, 15, -99},       {"ff", "%X", 1, 255, -99},       {"1 2", "%*d %d", 1, 2, -99},
        {"50%", "%d%%", 1, 50, -99},    {"5", "%0d", 0, -99, -99},       {"", "", 0, -99, -99},
        {"-7", "%I", 1, -7, -99},       {"4294967297", "%ld", 1, 1, -99}, {"a=3", "a=%d", 1, 3, -99},
        {"b=3", "a=%d", 0, -99, -99},     {"  9", "%u", 1, 9, -99},        {"-0x10", "%i", 1, -16, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " on " << c.Text);
        // -99 marks a variable the scan did not touch, which tells a failed conversion from one
        // that stored 0.
        int first = -99;
        int second = -99;
        // Both pointers are passed in every row; a format with a single conversion must leave the
        // second one alone.
        EXPECT_EQ(Scan(c.Text, c.Format, &first, &second), c.Stored);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(second, c.Second);
    }
    short half = 0;
    int64_t whole = 0;
    EXPECT_EQ(Scan("70000 4294967296", "%hd %I64d", &half, &whole), 2);
    // Storing through %h keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(half, static_cast<short>(70000));
    EXPECT_EQ(whole, 4294967296LL);
    char rest[8];
    int value = 0;
    // Unlike standard C, %x does not accept a 0x prefix: it reads the 0, stops at the x, and %s
    // gets the rest.
    EXPECT_EQ(Scan("0x1F", "%x%s", &value, rest), 2);
    EXPECT_STREQ(rest, "x1F");
}

TEST(CharScan, FloatsAndHugeExponents)
{
    float single = 0;
    double wide = 0;
    // The l mark decides the size of the store: %f writes a float and %lf a double, so a mismatch
    // would write the wrong number of bytes.
    EXPECT_EQ(Scan("1.5e3 1.5e3", "%f %lf", &single, &wide), 2);
    EXPECT_EQ(single, 1500.0f);
    EXPECT_EQ(wide, 1500.0);
    EXPECT_EQ(Scan(".5", "%f", &single), 1);
    EXPECT_EQ(single, 0.5f);
    char rest[8];
    // A second point ends the number instead of failing it, and the rest stays for the next
    // conversion.
    EXPECT_EQ(Scan("1.2.3", "%f%s", &single, rest), 2);
    EXPECT_FLOAT_EQ(single, 1.2f);
    EXPECT_STREQ(rest, ".3");
    EXPECT_EQ(Scan("+1", "%f", &single), 0);
    // The width counts the point too: three units of "1.555" are "1.5".
    EXPECT_EQ(Scan("1.555", "%3lf", &wide), 1);
    EXPECT_DOUBLE_EQ(wide, 1.5);
    EXPECT_EQ(Scan("-2.5e-1", "%lf", &wide), 1);
    EXPECT_DOUBLE_EQ(wide, -0.25);

    // The clock guards against an exponent being applied one power of ten at a time, which for
    // fifteen nines would practically not end. The results must still saturate to infinity and to
    // zero.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Scan("1e999999999999999", "%lf", &wide), 1);
    EXPECT_EQ(wide, INFINITY);
    EXPECT_EQ(Scan("1e-999999999999999", "%lf", &wide), 1);
    EXPECT_EQ(wide, 0.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(CharScan, CharactersStringsAndSets)
{
    char buffer[16];
    // The filler makes a terminator visible: %c must store just the characters, so the next place
    // still holds '#'.
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(Scan("ab", "%c", buffer), 1);
    EXPECT_EQ(std::string(buffer, 2), "a#") << "no terminator";
    EXPECT_EQ(Scan("abcd", "%3c", buffer), 1);
    EXPECT_EQ(std::string(buffer, 4), "abc#");
    memset(buffer, '#', sizeof(buffer));
    // A text shorter than the width is accepted: two characters are stored and the conversion
    // counts.
    EXPECT_EQ(Scan("ab", "%3c", buffer), 1);
    EXPECT_EQ(std::string(buffer, 3), "ab#");
    // Even an empty text counts as one conversion for %c, where standard C would report the end of
    // input.
    EXPECT_EQ(Scan("", "%c", buffer), 1);
    EXPECT_EQ(Scan("  hello world", "%s", buffer), 1);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(Scan("hello", "%3s", buffer), 1);
    EXPECT_STREQ(buffer, "hel");
    // %s skips blanks first, and when nothing follows them it is not counted.
    EXPECT_EQ(Scan("   ", "%s", buffer), 0);
    EXPECT_EQ(Scan("abcd", "%[a-c]", buffer), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(Scan("x,y", "%[^,]", buffer), 1);
    EXPECT_STREQ(buffer, "x");
    // A ] right after the [ closes an empty set, while standard C would take it as a member.
    // Nothing matches, yet an empty string is stored and counted.
    EXPECT_EQ(Scan("zz", "%[]", buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Scan("   ", "%[a]", buffer), 0);
    // A range may run downwards, so c-a covers a to c, and a minus just before the ] stands for
    // itself.
    EXPECT_EQ(Scan("cba-", "%[c-a-]", buffer), 1);
    EXPECT_STREQ(buffer, "cba-");
    EXPECT_EQ(Scan("aaaa", "%2[a]", buffer), 1);
    EXPECT_STREQ(buffer, "aa");
    EXPECT_EQ(Scan("abc", "%[a", buffer), 0) << "the format ends before the ]";
    EXPECT_EQ(Scan("abc", "%l[a]", buffer), 0) << "a size mark on a set";
    // A range whose low bits start at 0 adds a 0, which ends the members.
    EXPECT_EQ(Scan("\xC4\x80" "ab", "%[\xC4\x80-c]", buffer), 1);
    // U+0100 still matches, while 'a' lies past the 0 and stops the scan.
    EXPECT_STREQ(buffer, "\xC4\x80");
    int value = -1;
    // An unknown conversion letter is counted as done but stores nothing, so value keeps its -1.
    EXPECT_EQ(Scan("y", "%y", &value), 1);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Scan("y 5", "%y %d", &value), 2) << "the unknown letter takes no argument";
    EXPECT_EQ(value, 5);
    // A set of wide ranges overflows its 1023 places without harm.
    EXPECT_EQ(CharCode_StrScan(CHAR_CODE_LATIN1, 0, CHAR_CODE_LATIN1, CHAR_CODE_UTF16LE, "\x01\xFE",
                               "%[\x01-\xFF\x01-\xFF\x01-\xFF\x01-\xFF\x01-\xFF]", buffer),
              1);
    EXPECT_STREQ(buffer, "\x01\xFE");
}

TEST(CharScan, StoreCodesFollowTheWideFlag)
{
    wchar_t wide[8];
    char narrow[8];
    // With the wide flag at 1, %s stores in the code of the text and %S in the narrow code, so
    // U+3044 arrives as the two bytes 82 A2.
    int stored = CharCode_StrScan(CHAR_CODE_UTF16LE, 1, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, L"\x3042z \x3044",
                                  L"%s %S", wide, narrow);
    EXPECT_EQ(stored, 2);
    EXPECT_STREQ(wide, L"\x3042z");
    EXPECT_STREQ(narrow, "\x82\xA2");
    stored = CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, "\xE3\x81\x82", "%C", wide);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(wide[0], 0x3042);
}

TEST(CharScan, ReadsBackWhatPrintWrote)
{
    struct Case {
        int Int;
        double Double;
        const char* Word;
    };
    // The rows include the largest int and a negative one. In hexadecimal -42 prints as ffffffd6
    // and must come back as the same 32 bits, hence the unsigned variable.
    const Case cases[] = {{-42, 1.5, "alpha"}, {0, -0.125, "b"}, {2147483647, 12345.678, "zz"}, {7, 1e-7, "q"}};
    for (const Case& c : cases) {
        char text[128];
        CharCode_StrFormat(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, text, "%d %.17e %s %x", c.Int,
                           c.Double, c.Word, static_cast<unsigned>(c.Int));
        SCOPED_TRACE(text);
        int integer = 0;
        unsigned hex = 0;
        double value = 0;
        char word[16];
        EXPECT_EQ(Scan(text, "%d %lf %s %x", &integer, &value, word, &hex), 4);
        EXPECT_EQ(integer, c.Int);
        // Digits from the library's own conversion need not restore the last bit, so the
        // comparison allows a relative error of 1e-15, about 1.2e-11 for 12345.678.
        EXPECT_NEAR(value, c.Double, std::fabs(c.Double) * 1e-15);
        EXPECT_STREQ(word, c.Word);
        EXPECT_EQ(hex, static_cast<unsigned>(c.Int));
    }
}

// Without a width %c takes one whole character; a character of several units
// that does not fit a given width stays in the text.
TEST(CharScan, WidthsNeverCutACharacter)
{
    char one[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, "\xC3\xA9", "%c", one), 1);
    EXPECT_EQ(std::string(one, 3), "\xC3\xA9x") << "both units of the character, no terminator";
    memset(one, 'x', sizeof(one));
    char rest[4] = {};
    // The first conversion stores nothing and is still counted, which is why the result is 2.
    EXPECT_EQ(CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, "\xC3\xA9", "%1c%s", one, rest),
              2);
    EXPECT_EQ(one[0], 'x') << "a 2-byte character does not fit a width of one unit";
    EXPECT_STREQ(rest, "\xC3\xA9") << "and is left for the next conversion";
    wchar_t wide[3] = {L'#', L'#', L'#'};
    EXPECT_EQ(CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, "\xF0\x9F\x98\x80", "%C", wide),
              1);
    EXPECT_EQ(wide[0], 0xD83D);
    EXPECT_EQ(wide[1], 0xDE00) << "a surrogate pair is one character";
    EXPECT_EQ(wide[2], L'#');
    char word[8];
    memset(word, 'x', sizeof(word));
    // The width counts UTF-8 bytes: a and b use two, and the one left cannot hold the two-byte
    // character, so the word ends early with its terminator at index 2.
    CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, "ab\xC3\xA9", "%3s", word);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(word[3], 'x') << "nothing is written past the width and its terminator";
}

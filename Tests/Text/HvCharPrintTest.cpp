// Formatted print: conversions, flags, widths and precisions, the library's
// own floating-point digits, output codes and the capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HvCharPrint.h"
#include "HvMemory.h"

using namespace Harvo;

namespace {

// Every result passes through a terminated buffer and is cross-checked: the returned count must
// equal strlen, so an output holding an embedded zero would fail here and cannot be tested through
// this helper.
std::string Format(const char* format, ...)
{
    // The room must exceed the longest text the tests ask for. That is "7." with 2000 zeros, 2002
    // units and a terminator; a longer precision would be cut at 2047 units and the size checks
    // would fail.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // The code arguments are, in order, the code of the format and output, the wide flag, the code
    // of narrow arguments and the code of wide ones. With the flag at 0, %s reads the UTF-8 side
    // and %S the UTF-16LE side.
    int units = CharCode_StrFormatBoundedVa(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, buffer,
                                            sizeof(buffer), format, args);
    va_end(args);
    EXPECT_EQ(units, static_cast<int>(strlen(buffer)));
    return buffer;
}

// The typed parameter turns the value into a double before it goes through the ellipsis. An
// integer literal passed straight to Format would travel as an int, and a floating conversion
// would then read the wrong thing.
std::string FormatDouble(const char* format, double value)
{
    return Format(format, value);
}

const double Infinity = std::numeric_limits<double>::infinity();
const double NotANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(CharPrint, IntegerConversions)
{
    struct Case {
        const char* Format;
        // Each row is passed as a 64-bit argument whatever its conversion reads, so the size marks
        // decide how much of it counts. This relies on a 32-bit read finding the low half of the
        // argument's slot.
        long long Value;
        const char* Expected;
    };
    // Size marks cut the value: 65535 as %hd is sixteen set bits, so -1; 4294967297 is 2^32 + 1,
    // and %ld keeps 32 bits, so 1. A precision switches zero padding off, as "%08.3d" with 7 pads
    // "007" with five spaces. Two results differ from standard C: "%.0d" of 0 prints "0" instead
    // of nothing, and "%#x" of 0 keeps its "0x". The lowest 64-bit value is written as a
    // subtraction because its positive half does not fit a long long literal.
    const Case cases[] = {
        {"%5d", 42, "   42"},          {"%-5d|", 42, "42   |"},     {"%05d", -42, "-0042"},
        {"%+d", 5, "+5"},              {"% d", 5, " 5"},            {"%+ d", 5, "+5"},
        {"%.3d", 7, "007"},            {"%.0d", 0, "0"},            {"%d", 0, "0"},
        {"%8.3d", -7, "    -007"},     {"%08.3d", 7, "     007"},   {"%-+6d|", 3, "+3    |"},
        {"%#x", 255, "0xff"},          {"%#X", 255, "0XFF"},        {"%#o", 8, "010"},
        {"%#x", 0, "0x0"},             {"%+u", 5, "5"},             {"%#08x", 255, "0x0000ff"},
        {"%#d", 5, "5"},               {"%x", 0xDEADBEEF, "deadbeef"}, {"%u", -1, "4294967295"},
        {"%hd", 65535, "-1"},          {"%hu", 65537, "1"},         {"%ld", 4294967297LL, "1"},
        {"%Id", 4294967296LL, "4294967296"}, {"%I64d", 4294967296LL, "4294967296"},
        {"%I32d", 4294967296LL, "0"},  {"%lld", -9223372036854775807LL - 1, "-9223372036854775808"},
        {"%llx", -1, "ffffffffffffffff"}, {"%o", 8, "10"},           {"%i", -3, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(Format(c.Format, c.Value), c.Expected);
    }
    // Standard C reads a negative * width as the - flag with width 4, which would give "2" and
    // three spaces. Here the second field comes out bare, and the following 2 is still taken as
    // its value.
    EXPECT_EQ(Format("%*d|%*d|", 4, 1, -4, 2), "   1|2|") << "a width read by * that is negative pads nothing";
    EXPECT_EQ(Format("%.*d", 3, 5), "005");
    // A pointer prints as all 16 hexadecimal digits of its 64 bits, zero-filled and without a 0x
    // prefix.
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234");
    EXPECT_EQ(Format("%.2000d", 1).size(), 2000u) << "a precision past the stack buffer";
    // 1e300 has 301 digits before the point, so with the point and 1500 decimals the text is 1802
    // units long and still fits the helper's buffer.
    std::string wide = FormatDouble("%.1500f", 1e300);
    EXPECT_EQ(wide.size(), 301u + 1u + 1500u);
    EXPECT_EQ(wide.substr(0, 4), "1000");
    // In exponent form 0.5 is normalised to 5 times ten to the minus one, so the leading digit is
    // 5 even with 1200 decimals behind it.
    EXPECT_EQ(FormatDouble("%.1200e", 0.5).substr(0, 4), "5.00");
}

TEST(CharPrint, StringsCharactersAndNonConversions)
{
    // A null string prints as nothing at all. The next line shows that its width is dropped too:
    // "%5s" yields no spaces, unlike an empty string that would be padded.
    EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(Format("[%5s]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(Format("%.2s", "abcdef"), "ab");
    // The precision cuts first and the width pads what is left: "abcdef" becomes "ab", then three
    // spaces bring it to 5.
    EXPECT_EQ(Format("%5.2s|", "abcdef"), "   ab|");
    EXPECT_EQ(Format("%-5s|", "ab"), "ab   |");
    // The 0 flag also works on strings, filling on the left with zeros instead of spaces.
    EXPECT_EQ(Format("%05s", "ab"), "000ab");
    // %n prints nothing and takes no argument. If it did take one, it would use up the 5 and leave
    // %d without a value; %Z below is held to the same rule.
    EXPECT_EQ(Format("%n%d", 5), "5");
    EXPECT_EQ(Format("%Z%d", 5), "5");
    // An unsupported letter loses its % and the rest is printed as ordinary text. For %Lf the text
    // resumes at the L.
    EXPECT_EQ(Format("%F"), "F");
    EXPECT_EQ(Format("%Lf"), "Lf");
    // A flag after the width breaks the conversion: the % and the 5 already read are dropped, and
    // printing resumes at the minus as plain text.
    EXPECT_EQ(Format("%5-d"), "-d");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("end%"), "end");
    EXPECT_EQ(Format("%c%c", 0x141, 'b'), "Ab") << "a narrow character is its low byte";
    EXPECT_EQ(Format("%3c|%-3c|", 'x', 'y'), "  x|y  |");
    EXPECT_EQ(Format("%C", 0x3042), "\xE3\x81\x82") << "C takes the wide code without the wide flag";
    // The hexadecimal escape ends at z, which is no hex digit, so the string holds two characters:
    // U+3042, three bytes in UTF-8, and z.
    EXPECT_EQ(Format("%S", L"\x3042z"), "\xE3\x81\x82z");
}

TEST(CharPrint, ArgumentCodesFollowTheWideFlag)
{
    char narrow[64];
    // With the flag at 0, %s takes bytes in the narrow code, here 932, where 82 A0 is U+3042, and
    // %S takes UTF-16. Both come out in the UTF-8 of the format.
    CharCode_StrFormatBounded(CHAR_CODE_UTF8, 0, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, narrow, 64, "%s|%S",
                              "\x82\xA0", L"\x3044");
    EXPECT_STREQ(narrow, "\xE3\x81\x82|\xE3\x81\x84");

    wchar_t wide[64];
    // With the flag at 1 the letters swap sides: %s and %c take wide arguments, %S and %C narrow
    // ones. The count is in units: four characters, four bars and the five of "%5d" make 13.
    int units = CharCode_StrFormatBounded(CHAR_CODE_UTF16LE, 1, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, wide, 64,
                                          L"%s|%S|%c|%C|%5d", L"\x3042", "\x82\xA2", L'\x3046', 'A', 7);
    EXPECT_STREQ(wide, L"\x3042|\x3044|\x3046|A|    7");
    EXPECT_EQ(units, 13);

    uint32_t utf32[32];
    // The format is itself an array of 32-bit values, so it needs its own zero at the end. The
    // four UTF-8 bytes of the argument become one value in the output, and the loop below compares
    // the terminator as well.
    const uint32_t format[] = {'%', 'x', '-', '%', 's', 0};
    CharCode_StrFormatBounded(CHAR_CODE_UTF32LE, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, utf32, 32, format, 255,
                              "\xF0\x9F\x98\x80");
    const uint32_t expected[] = {'f', 'f', '-', 0x1F600, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(utf32[i], expected[i]) << i;
}

// An exact half is rounded towards zero, not to the even digit: 1.5 gives "1", 2.5 gives "2" and
// 0.25 with one decimal gives "0.2". Anything above the half goes up, as 2.51 gives "3". A carry
// may lengthen the number: 9.9999996 becomes "10.000000", and "%.3e" of 9.9996 moves the exponent
// to +001.
TEST(CharPrint, FloatingPointFollowsTheLibrarysOwnDigits)
{
    struct Case {
        const char* Format;
        double Value;
        // The expected text shows the library's limits: 0.1 with 20 decimals ends in plain zeros,
        // not in the further digits of its binary value, and a negative zero loses its sign.
        const char* Expected;
    };
    // Decimal exponents have at least three digits. %g turns to exponent form below 0.0001 or from
    // 1e+006 on at its default precision of 6, and strips trailing zeros unless # is given. %a
    // defaults to six hexadecimal digits, so 0.1, whose digits are 1.999999999999a, rounds up to
    // 1.99999a; the smallest denormal is normalised to a leading 1 with exponent -1074.
    const Case cases[] = {
        {"%f", 1.5, "1.500000"},
        {"%.0f", 2.5, "2"},
        {"%.0f", 2.51, "3"},
        {"%.0f", 0.5, "0"},
        {"%.0f", 1.5, "1"},
        {"%.1f", 0.25, "0.2"},
        {"%.2f", 0.125, "0.12"},
        {"%f", -0.0, "0.000000"},
        {"%f", -2.5, "-2.500000"},
        {"%f", 9.9999996, "10.000000"},
        {"%f", 123456789.123456789, "123456789.123457"},
        {"%.20f", 0.1, "0.10000000000000000000"},
        {"%#.0f", 3.0, "3."},
        {"%f", 4.9406564584124654e-324, "0.000000"},
        {"%e", 12345.678, "1.234568e+004"},
        {"%E", 12345.678, "1.234568E+004"},
        {"%.3e", 9.9996, "1.000e+001"},
        {"%e", 0.0, "0.000000e+000"},
        {"%e", 0.3, "3.000000e-001"},
        {"%.0e", 2.5, "2e+000"},
        {"%#.0e", 2.5, "2.e+000"},
        {"%.17e", 0.1, "1.00000000000000000e-001"},
        {"%e", 1.7976931348623157e308, "1.797693e+308"},
        {"%e", 2.2250738585072014e-308, "2.225074e-308"},
        {"%e", 4.9406564584124654e-324, "4.940656e-324"},
        {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-005"},
        {"%g", 1000000.0, "1e+006"},
        {"%g", 1234.5, "1234.5"},
        {"%g", 0.5, "0.5"},
        {"%#g", 1.0, "1.00000"},
        {"%g", 100000.0, "100000"},
        {"%#g", 0.5, "0.500000"},
        {"%G", 1e-10, "1E-010"},
        {"%g", 0.0, "0"},
        {"%g", 123456789.0, "1.23457e+008"},
        {"%g", 1234.5678, "1234.57"},
        {"%g", 0.123456789, "0.123457"},
        {"%g", 2.0 / 3.0, "0.666667"},
        {"%g", 9.9999996, "10"},
        {"%#g", 9.9999996, "10.0000"},
        {"%g", 1e-310, "1e-310"},
        {"%#g", 1e-5, "1.00000e-005"},
        {"%a", 1.0, "0x1.000000p+0"},
        {"%A", 255.5, "0x1.FF0000P+7"},
        {"%a", 0.1, "0x1.99999ap-4"},
        {"%a", 0.0, "0x0.000000p+0"},
        {"%a", 4.9406564584124654e-324, "0x1.000000p-1074"},
        {"%10.2f", 3.14159, "      3.14"},
        {"%-10.2f|", 3.14159, "3.14      |"},
        {"%010.2f", -3.14159, "-000003.14"},
        {"%+.1f", 2.0, "+2.0"},
        {"% .1f", 2.0, " 2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        // The value is printed with a failure because many rows share one format, so the trace
        // alone would not identify the row.
        EXPECT_EQ(FormatDouble(c.Format, c.Value), c.Expected) << c.Value;
    }
}

// The fixed texts go through the same steps as ordinary digits. "%f" fills "#INF" with zeros to
// six places, %g strips such zeros again, and width, sign and zero padding apply as usual.
TEST(CharPrint, InfinitiesAndNaNUseTheirFixedTexts)
{
    struct Case {
        const char* Format;
        double Value;
        const char* Expected;
    };
    // Cutting a text rounds it by character value: a dropped character at or above '5' raises the
    // one before it. NaN with two places keeps "#Q", drops N and so shows "#R"; infinity with one
    // place turns '#' into '$'. With no places the dropped character is '#', which lies below '5',
    // so the 1 stays.
    const Case cases[] = {
        {"%f", Infinity, "1.#INF00"},        {"%f", -Infinity, "-1.#INF00"},
        {"%f", NotANumber, "1.#QNAN0"},      {"%e", Infinity, "1.#INF00e+000"},
        {"%e", -Infinity, "-1.#INF00e+000"}, {"%E", NotANumber, "1.#QNAN0E+000"},
        {"%g", NotANumber, "1.#QNAN"},       {"%g", Infinity, "1.#INF"},
        {"%a", Infinity, "0x1.#INF00p+0"},   {"%8.2f", NotANumber, "    1.#R"},
        {"%.1f", Infinity, "1.$"},           {"%.3f", NotANumber, "1.#QO"},
        {"%.3f", Infinity, "1.#IO"},         {"%.0f", NotANumber, "1"},
        {"%#.0f", Infinity, "1."},           {"%.1g", NotANumber, "1"},
        {"%09.2f", -Infinity, "-00001.#J"}, {"%+f", NotANumber, "+1.#QNAN0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDouble(c.Format, c.Value), c.Expected);
    }
}

TEST(CharPrint, NeverWritesPastTheCapacity)
{
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // Capacity counts units and includes the terminator. With none there is no room even for that,
    // so the buffer must stay untouched and the result is 0.
    EXPECT_EQ(CharCode_StrFormatBounded(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, buffer, 0, "%d", 1), 0);
    EXPECT_EQ(buffer[0], 'x');
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    // A capacity of one unit leaves just the terminator, and the unit after it must keep its
    // filler.
    EXPECT_EQ(CharCode_StrFormatBounded(CHAR_CODE_UTF16LE, 1, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, wide, 1, L"abc"), 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], L'x');
    // The result is the number of units written, not the length the whole text would have had:
    // 12345 in four units returns 3, where snprintf would return 5.
    EXPECT_EQ(CharCode_StrFormatBounded(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, buffer, 4, "%d", 12345), 3);
    EXPECT_STREQ(buffer, "123");

    // Every capacity gives a terminated prefix of the whole text and nothing beyond.
    const wchar_t* format = L"%-6s|%08.3f|%#x|%c|%e|%S";
    wchar_t whole[128];
    int full = CharCode_StrFormatBounded(CHAR_CODE_UTF16LE, 1, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, whole, 128, format,
                                         L"\xD83D\xDE00z", -3.25, 255, L'q', 1e100, "\xE3\x81\x82");
    // The reference must be the whole text, long enough for the loop to cut every field: at least
    // 6 + 8 + 4 + 1 + 13 + 1 units for the conversions and 5 for the bars.
    ASSERT_GT(full, 30);
    // The last capacity is the full length plus the terminator, the first one at which nothing is
    // cut.
    for (size_t capacity = 0; capacity <= static_cast<size_t>(full) + 1; capacity++) {
        SCOPED_TRACE(capacity);
        // Eight filler units lie beyond the stated capacity, so a write past it shows up without
        // leaving the vector.
        std::vector<wchar_t> out(capacity + 8, L'#');
        int units = CharCode_StrFormatBounded(CHAR_CODE_UTF16LE, 1, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, out.data(),
                                              capacity, format, L"\xD83D\xDE00z", -3.25, 255, L'q', 1e100,
                                              "\xE3\x81\x82");
        for (size_t i = capacity; i < out.size(); i++) ASSERT_EQ(out[i], L'#');
        // With no capacity nothing was terminated, so the checks below would read a filler unit.
        if (capacity == 0) continue;
        // This has to stop the test on failure, because units is the index of the next read. It
        // asks for less than the capacity rather than exactly one less, which leaves room for a
        // two-unit character that is left out whole.
        ASSERT_LT(units, static_cast<int>(capacity));
        EXPECT_EQ(out[units], 0);
        EXPECT_EQ(std::wstring(out.data(), units), std::wstring(whole, units));
    }
}

// A left-justified character that cannot be written, because it is longer than
// the room left or its code cannot hold it, still leaves its padding spaces.
TEST(CharPrint, ALeftJustifiedCharacterKeepsItsPaddingWhenItIsNotWritten)
{
    const struct {
        const char* Name;
        uint32_t Value;
        int Minus;
        int Code;
        // Room is in bytes, whatever the unit of the code.
        size_t Room;
        // The expected bytes are a std::string with an explicit length where needed, since UTF-16
        // spaces contain zero bytes that would end a C string.
        std::string Expected;
    } cases[] = {
        {"too long for the room", 0x3042, 1, CHAR_CODE_UTF8, 3, "  "},
        {"not in the code", 0x110000, 1, CHAR_CODE_UTF16LE, 16, std::string(" \0 \0", 4)},
        {"padding first", 0x3042, 0, CHAR_CODE_UTF8, 3, "  "},
        {"room enough", 0x3042, 1, CHAR_CODE_UTF8, 16, "\xE3\x81\x82  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out(16, '#');
        // A width of 3 asks for two spaces beside the single character, and Minus puts them after
        // it. The result counts bytes, so the two spaces are 2 in UTF-8 and 4 in UTF-16LE.
        int written = CharCode_FormatChar(c.Value, 0, c.Minus, 3, &out[0], c.Room, c.Code);
        EXPECT_EQ(out.substr(0, written), c.Expected);
        // Whatever lies behind the written bytes must still be filler: this function adds no
        // terminator.
        EXPECT_EQ(out.substr(written), std::string(16 - written, '#'));
    }

    char buffer[8];
    EXPECT_EQ(CharCode_StrFormatBounded(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, buffer, 3, "%-3C|",
                                        0x3042),
              2);
    EXPECT_STREQ(buffer, "  ");
}

TEST(CharPrint, ParsesDecimalDigits)
{
    const uint32_t digits[] = {'1', '2', '3', 'x', 0};
    int count = 0;
    // Parsing stops at the first value that is no digit, and count tells the caller how many were
    // consumed.
    EXPECT_EQ(CharCode_ParseDecimalValues(digits, &count), 123);
    EXPECT_EQ(count, 3);
    std::vector<uint32_t> many(1100, '1');
    many.push_back(0);
    // The digit count is capped at 1024 although 1100 digits follow. The number itself is ignored,
    // as that many ones exceed an int.
    CharCode_ParseDecimalValues(many.data(), &count);
    EXPECT_EQ(count, 1024);
}

// A precision of 1024 or more has its digit text on the heap; when that block
// cannot be had the precision falls back to 1024.
TEST(CharPrint, LongPrecisionsFallBackTo1024WithoutTheirTextBlock)
{
    const struct {
        const char* Format;
        bool Integer;
        // This must equal the exact size the formatter requests for its digits: the precision plus
        // 32 for integers, plus 340 for floating point. If the formatter's spare room changes,
        // these numbers must follow, or the allocation succeeds and the fallback is not reached.
        size_t TextBlock;
        std::string Digits;
    } cases[] = {
        {"%.2000d", true, 2000 + 32, std::string(1999, '0') + "7"},
        {"%.2000x", true, 2000 + 32, std::string(1999, '0') + "7"},
        {"%.2000f", false, 2000 + 340, "7." + std::string(2000, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        // The untouched run comes first and proves that the heap path gives all 2000 digits. The
        // argument type must match the conversion, hence the two helpers.
        std::string whole = c.Integer ? Format(c.Format, 7) : FormatDouble(c.Format, 7.0);
        EXPECT_EQ(whole, c.Digits);
        Memory_FailAllocationsOfSize(c.TextBlock);
        std::string fallen = c.Integer ? Format(c.Format, 7) : FormatDouble(c.Format, 7.0);
        // The failure is switched off before anything is compared, so that it cannot reach into
        // later allocations.
        Memory_FailAllocationsOfSize(0);
        // For integers the 7 is one of the 1024 digits, leaving 1023 zeros; for %f all 1024 digits
        // are decimals after "7.".
        EXPECT_EQ(fallen, c.Integer ? std::string(1023, '0') + "7" : "7." + std::string(1024, '0'));
    }
}

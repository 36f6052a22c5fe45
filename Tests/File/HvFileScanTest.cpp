// Formatted reading from File handles: integers, floating numbers, strings,
// characters and sets as the reader's own rules take them, literals, counting
// and the end of the data; unbounded strings stop at the fixed maximum and
// huge exponents return at once.
#include "HvChar.h"
#include "HvFileHandle.h"
#include "Harvo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <list>
#include <string>

using namespace Harvo;

namespace {

class FileScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(File_Initialize(), 0);
        savedCode_ = CharCode_GetCharCode();
        CharCode_SetCharCode(CHAR_CODE_CP932);
    }
    void TearDown() override
    {
        for (int handle : handles_) CloseFileHandle(handle);
        CharCode_SetCharCode(savedCode_);
        EXPECT_EQ(File_Terminate(), 0);
    }
    // A handle over the input, read in the narrow code without a guess.
    int Open(const std::string& input)
    {
        blocks_.push_back(input);
        int handle = OpenMemoryToHandle(blocks_.back().data(), blocks_.back().size());
        SetFileHandleCharCode(handle, CHAR_CODE_CP932);
        handles_.push_back(handle);
        return handle;
    }
    std::string Rest(int handle)
    {
        std::string rest;
        for (char c; IsFileHandleAtEnd(handle) == 0 && (c = GetFileHandleChar(handle), true);) rest.push_back(c);
        return rest;
    }

    int savedCode_ = 0;
    std::list<std::string> blocks_;
    std::vector<int> handles_;
};

} // namespace

TEST_F(FileScanTest, Integers)
{
    const struct {
        const char* Input;
        const char* Format;
        int Result;
        int Value;
        const char* Rest;
    } cases[] = {
        {"12 abc", "%d", 1, 12, " abc"},    {"x", "%d", 0, -99, "x"},          {"12345", "%3d", 1, 123, "45"},
        {"-5", "%2d", 1, -5, ""},           {"-5", "%1d", 0, -99, "5"},        {"0x1F", "%i", 1, 31, ""},
        {"017", "%i", 1, 15, ""},           {"0 9", "%i", 0, -99, " 9"},       {"0x1F", "%x", 1, 0, "x1F"},
        {"ff", "%X", 1, 255, ""},           {"789", "%o", 1, 7, "89"},         {"+5", "%d", 0, -99, "+5"},
        {"  \r\n\t42z", "%u", 1, 42, "z"},  {"4294967297", "%d", 1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " on " + c.Input);
        int handle = Open(c.Input);
        int value = -99;
        EXPECT_EQ(ScanFileHandle(handle, c.Format, &value), c.Result);
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(Rest(handle), c.Rest);
    }

    int64_t wide = 0;
    int16_t narrow = 0;
    int32_t plain[2] = {0, 0x7777};
    EXPECT_EQ(ScanFileHandle(Open("-8589934592 70000 -3"), "%I64d %hd %ld", &wide, &narrow, plain), 3);
    EXPECT_EQ(wide, -8589934592ll);
    EXPECT_EQ(narrow, int16_t(70000));
    EXPECT_EQ(plain[0], -3);
    EXPECT_EQ(plain[1], 0x7777);

    int a = 0, b = 0;
    EXPECT_EQ(ScanFileHandle(Open("1 2"), "%*d %d", &a, &b), 1);
    EXPECT_EQ(a, 2);
}

TEST_F(FileScanTest, FloatingNumbers)
{
    const struct {
        const char* Input;
        const char* Format;
        int Result;
        double Value;
        const char* Rest;
    } cases[] = {
        {"1.5e2", "%lf", 1, 150.0, ""},  {".5", "%lf", 1, 0.5, ""},       {"+1", "%lf", 0, -1.0, "+1"},
        {"-2.25x", "%lf", 1, -2.25, "x"}, {"1e-2", "%lf", 1, 0.01, ""},   {"3.5.1", "%lf", 1, 3.5, ".1"},
        {"12345", "%3lf", 1, 123.0, "45"}, {"1e+3e", "%lf", 1, 1000.0, "e"}, {"7-1", "%lf", 1, 7.0, "-1"},
        {"1e+-2", "%lf", 1, 0.01, ""},    {"1e2-1", "%lf", 1, 100.0, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " on " + c.Input);
        int handle = Open(c.Input);
        double value = -1.0;
        EXPECT_EQ(ScanFileHandle(handle, c.Format, &value), c.Result);
        EXPECT_DOUBLE_EQ(value, c.Value);
        EXPECT_EQ(Rest(handle), c.Rest);
    }
    float single = 0;
    double pair[2] = {0, 42.0};
    EXPECT_EQ(ScanFileHandle(Open("0.1 0.1"), "%f %lf", &single, pair), 2);
    EXPECT_EQ(single, 0.1f);
    EXPECT_EQ(pair[0], 0.1);
    EXPECT_EQ(pair[1], 42.0);

    // An exponent of 255 nines returns at once, with an infinite value.
    std::string huge = "1e" + std::string(255, '9');
    double value = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ScanFileHandle(Open(huge), "%lf", &value), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(value > 1e308);
    EXPECT_EQ(ScanFileHandle(Open("1e-" + std::string(200, '9')), "%lf", &value), 1);
    EXPECT_EQ(value, 0.0);
}

TEST_F(FileScanTest, StringsCharactersAndSets)
{
    const struct {
        const char* Input;
        const char* Format;
        int Result;
        const char* Stored;
        const char* Rest;
    } cases[] = {
        {"  abc def", "%s", 1, "abc", " def"},
        {"abcdef", "%3s", 1, "abc", "def"},
        {"abcd", "%[a-c]", 1, "abc", "d"},
        {" x,y", "%[^,]", 1, "x", ",y"},
        {"c-a-b", "%[c-a-]", 1, "c-a-b", ""},
        {"zz", "%[a]", 1, "", "zz"},
        {"abc", "%2[abc]", 1, "ab", "c"},
        {" q", "%c", 1, " ", "q"},
        // Without a width %c takes one whole character; a width bounds the
        // bytes stored, and a double-byte character that would pass it is left.
        {"\x82\xA0" "z", "%c", 1, "\x82\xA0", "z"},
        {"\x82\xA0\x82\xA2" "z", "%4c", 1, "\x82\xA0\x82\xA2", "z"},
        {"\x82\xA0\x82\xA2" "z", "%3c", 1, "\x82\xA0", "\x82\xA2" "z"},
        {"\x82\xA0" "z", "%1c", 1, "", "\x82\xA0" "z"},
        {"a\x82\xA0" "b", "%2s", 1, "a", "\x82\xA0" "b"},
        // A set's width bounds its bytes as well: a character that would pass
        // it is left unread, so that a buffer of width + 1 bytes holds the text.
        {"\x82\xA0\x82\xA2" ",", "%3[^,]", 1, "\x82\xA0", "\x82\xA2" ","},
        {"\x82\xA0\x82\xA2" ",", "%4[^,]", 1, "\x82\xA0\x82\xA2", ","},
        {"a\x82\xA0" ",", "%2[^,]", 1, "a", "\x82\xA0" ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " on " + c.Input);
        int handle = Open(c.Input);
        char stored[64];
        memset(stored, 0, sizeof(stored));
        EXPECT_EQ(ScanFileHandle(handle, c.Format, stored), c.Result);
        EXPECT_STREQ(stored, c.Stored);
        EXPECT_EQ(Rest(handle), c.Rest);
    }

    wchar_t wide[8];
    memset(wide, 0x55, sizeof(wide));
    EXPECT_EQ(ScanFileHandle(Open("\x93\xFA" "b c"), "%S", wide), 1);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"\x65E5" L"b"));

    char one[4] = {0, 0, 0, 0};
    int after = 0;
    EXPECT_EQ(ScanFileHandle(Open("xyz 5"), "%*s%c%d", one, &after), 2);
    EXPECT_EQ(one[0], ' ');
    EXPECT_EQ(after, 5);
    // A set that the format does not close stops the scan uncounted.
    EXPECT_EQ(ScanFileHandle(Open("abc"), "%[abc", one), 0);
    EXPECT_EQ(ScanFileHandle(Open("abc"), "%l[abc]", one), 0);
}

// Without a width a string or a set takes the whole run, however long; the
// destination is the caller's to size.
TEST_F(FileScanTest, StringsWithoutAWidthTakeTheWholeRun)
{
    std::string input(10000, 'k');
    input += " tail";
    std::vector<char> buffer(12000, '#');
    int handle = Open(input);
    EXPECT_EQ(ScanFileHandle(handle, "%s", buffer.data()), 1);
    EXPECT_EQ(strlen(buffer.data()), 10000u);
    EXPECT_EQ(buffer[10001], '#');
    EXPECT_EQ(ScanFileHandle(handle, "%s", buffer.data()), 1);
    EXPECT_STREQ(buffer.data(), "tail");

    int set = Open(std::string(10000, 'a') + ",");
    EXPECT_EQ(ScanFileHandle(set, "%[a]", buffer.data()), 1);
    EXPECT_EQ(strlen(buffer.data()), 10000u);
    EXPECT_EQ(Rest(set), ",");
}

TEST_F(FileScanTest, LiteralsCountingAndTheEnd)
{
    int value = 0;
    EXPECT_EQ(ScanFileHandle(Open("b5"), "a%d", &value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ScanFileHandle(Open("100% 7"), "100%% %d", &value), 1);
    EXPECT_EQ(value, 7);

    int a = 0, b = 0;
    int handle = Open("1,2");
    EXPECT_EQ(ScanFileHandle(handle, "%d,%d", &a, &b), 2);
    EXPECT_EQ(b, 2);
    // At the end: -1, also for a call that reached the end with nothing stored.
    EXPECT_EQ(ScanFileHandle(handle, "%d", &a), -1);
    EXPECT_EQ(ScanFileHandle(Open("   "), "%d", &a), -1);
    EXPECT_EQ(ScanFileHandle(Open(""), "%d", &a), -1);
    EXPECT_EQ(ScanFileHandle(Open("5"), "%0d", &a), 0);
    EXPECT_EQ(ScanFileHandle(Open("5"), "%", &a), 0);

    CloseFileHandle(handle);
    EXPECT_EQ(ScanFileHandle(handle, "%d", &a), -1);
    EXPECT_EQ(File_ParseDigits(std::vector<uint32_t>{'4', '2', 'x', 0}.data(), &a), 42);
    EXPECT_EQ(a, 2);
}

namespace {

int ScanUnits(int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = File_ScanStreamW(File_GetHandle(handle, 0), format, args);
    va_end(args);
    return result;
}

std::string UnitBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

} // namespace

TEST_F(FileScanTest, TheSixteenBitFormReadsUnits)
{
    int value = 0;
    wchar_t text[16];
    int handle = Open(UnitBytes(L"\xFEFF" L"12 ab\x65E5 9"));
    EXPECT_EQ(ScanUnits(handle, L"%d %s", &value, text), 2);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(std::wstring(text), L"ab\x65E5");
    EXPECT_EQ(ScanUnits(handle, L"%d", &value), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(ScanUnits(handle, L"%d", &value), -1);

    char narrow[8] = {};
    EXPECT_EQ(ScanUnits(Open(UnitBytes(L"\x65E5\x672C")), L"%S", narrow), 1);
    EXPECT_STREQ(narrow, "\x93\xFA\x96\x7B");

    // A surrogate pair stays one member of a set and counts two units.
    int pair = Open(UnitBytes(L"\xD83D\xDE00" L"a\xD83D\xDE00!"));
    memset(text, 0, sizeof(text));
    EXPECT_EQ(ScanUnits(pair, L"%[a\xD83D\xDE00]", text), 1);
    EXPECT_EQ(std::wstring(text), L"\xD83D\xDE00" L"a\xD83D\xDE00");
    EXPECT_EQ(ScanUnits(pair, L"%c", text), 1);
    EXPECT_EQ(text[0], L'!');
    // A pair that would pass the width is left for the next read.
    int wide = Open(UnitBytes(L"a\xD83D\xDE00"));
    memset(text, 0x55, sizeof(text));
    EXPECT_EQ(ScanUnits(wide, L"%2[a\xD83D\xDE00]", text), 1);
    EXPECT_EQ(std::wstring(text), L"a");
    EXPECT_EQ(ScanUnits(wide, L"%c", text), 1);
    EXPECT_EQ(text[0], L'\xD83D');

    // A TAB is no white space here; 'e' is no conversion.
    EXPECT_EQ(ScanUnits(Open(UnitBytes(L"\t5")), L"%d", &value), 0);
    EXPECT_EQ(ScanUnits(Open(UnitBytes(L"5 6")), L"%e%d", &value), 1);
    EXPECT_EQ(value, 5);
    // Strings stop at 511 units.
    std::vector<wchar_t> big(600, L'#');
    EXPECT_EQ(ScanUnits(Open(UnitBytes(std::wstring(1000, L'q'))), L"%s", big.data()), 1);
    EXPECT_EQ(std::wstring(big.data()).size(), 511u);
}

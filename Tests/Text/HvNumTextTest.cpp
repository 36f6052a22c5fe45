// Number text: the library's parsers and int printers in any code.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "HvNumText.h"

using namespace Harvo;

TEST(NumText, ParsesDoubles)
{
    struct Case {
        const char* Text;
        double Expected;
    };
    const Case cases[] = {
        {"  -12.5e-1", -1.25}, {"1.2.3", 0.0},  {"12-3", 0.0},       {"3.14abc", 3.14}, {"1e5.3", 1e53},
        {"+", 0.0},            {".", 0.0},      {"", 0.0},           {"\t\v\f 7", 7.0}, {"-0.5", -0.5},
        {"1e+2", 100.0},       {"2E-2", 0.02},  {"1e2e3", 0.0},      {".5", 0.5},       {"5.", 5.0},
        {"e5", 0.0},           {"1e", 1.0},     {"1e-", 1.0},        {"0e999999999", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CharCode_StrToDouble(CHAR_CODE_UTF8, c.Text), c.Expected) << c.Text;
    }
    EXPECT_EQ(CharCode_StrToDouble(CHAR_CODE_UTF8, nullptr), 0.0);
    EXPECT_DOUBLE_EQ(CharCode_StrToDouble(CHAR_CODE_UTF16LE, L"2.5"), 2.5);
    EXPECT_NEAR(CharCode_StrToDouble(CHAR_CODE_UTF8, (std::string(255, '1') + "e-254").c_str()), 1.11111111111111,
                1e-12);
    EXPECT_EQ(CharCode_StrToDouble(CHAR_CODE_UTF8, std::string(256, '1').c_str()), 0.0) << "a 256th digit";
    std::string longText = std::string(2000, ' ') + "6.5";
    EXPECT_DOUBLE_EQ(CharCode_StrToDouble(CHAR_CODE_UTF8, longText.c_str()), 6.5) << "heap buffer";
}

TEST(NumText, HugeExponentsReturnAtOnce)
{
    struct Case {
        const char* Text;
        double Expected;
    };
    const Case cases[] = {
        {"1e999999999999999", INFINITY},
        {"-1e999999999999999", -INFINITY},
        {"1e-999999999999999", 0.0},
        {"1e99999999999999999999999999999999999999", INFINITY},
        {"5e400", INFINITY},
        {"5e-400", 0.0},
        // Zero stays zero however large the scale (not zero times infinity).
        {"0e400", 0.0},
        {"-0.000e999999999999999", 0.0},
    };
    auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) EXPECT_EQ(CharCode_StrToDouble(CHAR_CODE_UTF8, c.Text), c.Expected) << c.Text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(NumText, ParsesInts)
{
    struct Case {
        const char* Text;
        int Expected;
    };
    const Case cases[] = {
        {"99999999999", 2147483647},  {"-99999999999", -2147483647 - 1}, {"000000000000042", 42},
        {"+x", 0},                    {"  -17z", -17},                   {"2147483647", 2147483647},
        {"2147483648", 2147483647},   {"-2147483648", -2147483647 - 1},  {"x1", 0},
        {"-", 0},                     {"1000000000000000000000000", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(CharCode_StrToInt(CHAR_CODE_UTF8, c.Text), c.Expected) << c.Text;
    EXPECT_EQ(CharCode_StrToInt(CHAR_CODE_UTF8, nullptr), 0);
    EXPECT_EQ(CharCode_StrToInt(CHAR_CODE_UTF8, (std::string(300, '0') + "7").c_str()), 7);

    EXPECT_EQ(CharCode_StrToInt64(CHAR_CODE_UTF8, std::string(300, '1').c_str()), -1);
    EXPECT_EQ(CharCode_StrToInt64(CHAR_CODE_UTF8, "18446744073709551617"), 1);
    EXPECT_EQ(CharCode_StrToInt64(CHAR_CODE_UTF8, "-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(CharCode_StrToInt64(CHAR_CODE_UTF16LE, L" +12"), 12);
    EXPECT_EQ(CharCode_StrToInt64(CHAR_CODE_UTF8, "z"), 0);
}

TEST(NumText, PrintsIntsInAnyRadix)
{
    struct Case {
        int Value;
        int Radix;
        const char* Expected;
    };
    const Case cases[] = {
        {-255, 16, "-ff"}, {0, 10, "0"}, {-2147483647 - 1, 10, "-2147483648"}, {5, 2, "101"},
        {35, 36, "z"},     {-1, 2, "-1"},
    };
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_EQ(CharCode_StrFromInt(CHAR_CODE_UTF8, c.Value, buffer, c.Radix), buffer);
        EXPECT_STREQ(buffer, c.Expected);
    }
    wchar_t wide[40];
    CharCode_StrFromInt(CHAR_CODE_UTF16LE, -2147483647 - 1, wide, 2);
    EXPECT_EQ(std::wstring(wide).size(), 33u);

    char buffer[8] = "keep";
    for (int radix : {0, 1, 37, -10}) {
        EXPECT_EQ(CharCode_StrFromInt(CHAR_CODE_UTF8, 10, buffer, radix), nullptr) << radix;
        EXPECT_EQ(CharCode_StrFromIntBounded(CHAR_CODE_UTF8, 10, buffer, 8, radix), nullptr) << radix;
        EXPECT_STREQ(buffer, "keep");
    }
    EXPECT_EQ(CharCode_StrFromIntBounded(CHAR_CODE_UTF8, 5, buffer, 0, 10), nullptr);
    EXPECT_STREQ(buffer, "keep");
    wchar_t bounded[4];
    EXPECT_EQ(CharCode_StrFromIntBounded(CHAR_CODE_UTF16LE, 12345, bounded, 7, 10), bounded);
    EXPECT_STREQ(bounded, L"12");
}

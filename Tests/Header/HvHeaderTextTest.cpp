// Character codes, the string utilities and the text parser as an
// application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

TEST(TextHeader, NumbersFormattingAndScanning)
{
    char buffer[64];
    EXPECT_STREQ("-255", ConvertIntToText(-255, buffer, 10));
    EXPECT_STREQ("ff", ConvertIntToText(255, buffer, 16));
    EXPECT_EQ(nullptr, ConvertIntToText(1, buffer, 37));
    EXPECT_EQ(-31, ConvertTextToInt("-31"));
    EXPECT_DOUBLE_EQ(2.5, ConvertTextToDouble("2.5"));
    EXPECT_EQ(7, FormatTextBounded(buffer, 8, "%d-%s", 12, "abcdef"));
    EXPECT_STREQ("12-abcd", buffer);
    int number = 0;
    char letter = 0;
    EXPECT_EQ(2, ScanText("41 z", "%d %c", &number, &letter));
    EXPECT_EQ(41, number);
    EXPECT_EQ('z', letter);
    EXPECT_EQ(0, CompareText("same", "same"));
    EXPECT_EQ(4, GetTextLength("four"));
}

// "あ" from UTF-8 (65001) to UTF-16 (1200) is the one unit 0x3042.
TEST(TextHeader, CharacterCodes)
{
    const char utf8[] = "\xE3\x81\x82";
    wchar_t wide[4] = {};
    EXPECT_GT(ConvertTextCharCode(65001, utf8, 1200, wide), 0);
    EXPECT_EQ(L'\x3042', wide[0]);
    EXPECT_EQ(L'\0', wide[1]);
    EXPECT_EQ(3, GetCharByteCount(65001, utf8));
    EXPECT_EQ(2, GetSJISCharBytes("\x82\xA0"));
    EXPECT_EQ(1, GetSJISCharBytes("a"));
    EXPECT_TRUE(IsUTF16Memory("\xFF\xFE"));
    EXPECT_FALSE(IsUTF16Memory("\xFE\xFF"));
}

TEST(TextHeader, TextParserTokens)
{
    K_CTextParser parser;
    ASSERT_TRUE(parser.SetMemory("width /* comment */ 320 name", -1));
    char token[TEXT_PARSER_TOKEN_UNITS];
    ASSERT_TRUE(parser.GetToken(token, false));
    EXPECT_STREQ("width", token);
    int value = 0;
    EXPECT_TRUE(parser.GetInt(&value));
    EXPECT_EQ(320, value);
    ASSERT_TRUE(parser.GetToken(token, false));
    EXPECT_STREQ("name", token);
    EXPECT_FALSE(parser.GetToken(token, false));
}

} // namespace

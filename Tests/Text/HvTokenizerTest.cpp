// Text tokenizer: tokens, comments, quotes, separators, seeking and numbers,
// in the byte and the UTF-16 parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Harvo.h"

using namespace Harvo;

namespace {

// Collects tokens until the parser reports the end, and leaves it there. GetToken is given no size
// here, so the buffer must have the full TEXT_PARSER_TOKEN_UNITS.
template <typename Parser, typename Unit>
std::vector<std::basic_string<Unit>> Tokens(Parser& parser)
{
    std::vector<std::basic_string<Unit>> tokens;
    Unit buffer[TEXT_PARSER_TOKEN_UNITS];
    while (parser.GetToken(buffer, false)) tokens.push_back(buffer);
    return tokens;
}

// Splits a zero-terminated text with a parser of its own, so separators and the blank setting do
// not carry over between checks. Null separators leave the parser's own set in place.
std::vector<std::string> NarrowTokens(const char* text, const char* separators = nullptr, bool blankInToken = false)
{
    K_CTextParser parser;
    parser.SetMemory(text, -1);
    if (separators != nullptr) parser.SetSeparators(separators);
    parser.SetBlankInToken(blankInToken);
    return Tokens<K_CTextParser, char>(parser);
}

// Falls back to the working directory when TEMP is not set.
std::string TempPath(const char* name)
{
    const char* folder = getenv("TEMP");
    return folder != nullptr ? std::string(folder) + "\\" + name : std::string(name);
}

// Binary mode keeps the bytes as given, and the size comes from the string, so zero bytes are
// written too. A failed ASSERT leaves only this function; the calling test goes on.
void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

typedef std::vector<std::string> Strings;

} // namespace

TEST(Tokenizer, SplitsNarrowText)
{
    EXPECT_EQ(NarrowTokens("alpha  \"b c\" // note\n/* block */ 12"), (Strings{"alpha", "b c", "12"}));
    // With blanks allowed in tokens, a line break still ends one.
    EXPECT_EQ(NarrowTokens("one two\nthree", nullptr, true), (Strings{"one two", "three"}));
    EXPECT_EQ(NarrowTokens("a,b;c", ",;"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(NarrowTokens("\"a\\\"b\" x"), (Strings{"a\"b", "x"}));
    // An L directly before a quote is dropped as a prefix, while an L standing alone is a token.
    EXPECT_EQ(NarrowTokens("L\"wide\" L"), (Strings{"wide", "L"}));
    // Tabs and line breaks inside quotes are left out, so t, a and b join to one word.
    EXPECT_EQ(NarrowTokens("\"t\ta\r\nb\""), (Strings{"tab"}));
    // A quote opens a quoted token only at its start; inside a word it is an ordinary character.
    EXPECT_EQ(NarrowTokens("a\"b\" c"), (Strings{"a\"b\"", "c"}));
    // The trail byte 5C has the code of a backslash, so the bytes of a pair must not be looked at
    // singly.
    EXPECT_EQ(NarrowTokens("\x95\x5C\x81\x40 x"), (Strings{"\x95\x5C\x81\x40", "x"})) << "pairs stay together";
    EXPECT_EQ(NarrowTokens("\"\x95\x22\" y"), (Strings{"\x95\x22", "y"})) << "a trail byte is no quote";
    EXPECT_EQ(NarrowTokens("a // tail"), (Strings{"a"}));
    EXPECT_EQ(NarrowTokens("a /* open"), (Strings{"a"}));
    EXPECT_EQ(NarrowTokens("\"unclosed"), (Strings{"unclosed"}));

    K_CTextParser parser;
    parser.SetMemory("a // b\nc", -1);
    parser.SetCommentEnable(false);
    EXPECT_EQ((Tokens<K_CTextParser, char>(parser)), (Strings{"a", "//", "b", "c"}));
}

TEST(Tokenizer, WideTextHasNoEscapeOrPrefix)
{
    K_CTextParserW parser;
    // Without escapes the quote behind the backslash closes the first token. What follows is the
    // word b with a quote in it, and L\"q\" stays whole for the same reason.
    const wchar_t text[] = L"\xFEFF\"a\\\"b\" \x3042\x3044 L\"q\"";
    parser.SetMemory(text, -1);
    std::vector<std::wstring> tokens = Tokens<K_CTextParserW, wchar_t>(parser);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a\\", L"b\"", L"\x3042\x3044", L"L\"q\""}));
    parser.SetMemory(text, 8);
    EXPECT_EQ(parser.PeekToken(), std::wstring(L"a\\")) << "a byte length after the mark is halved";
}

TEST(Tokenizer, PeeksSeeksAndSkipsBlocks)
{
    K_CTextParser parser;
    // The outer braces are at 4 and 16, tail covers 18 to 21 and end starts at 23. The text has 26
    // characters in an array of 64, so an address can lie in the array and yet outside the text.
    char text[64] = "  x { a { b } c } tail end";
    parser.SetMemory(text, -1);
    EXPECT_EQ(parser.PeekChar(), 'x');
    EXPECT_STREQ(parser.PeekToken(), "x");
    EXPECT_EQ(parser.GetTokenStart(), text + 2);
    // Starts at x, passes the inner pair and stops behind the matching brace at 16, not behind the
    // first closing one at 12.
    EXPECT_EQ(parser.SkipBlock("{", "}"), 1);
    EXPECT_STREQ(parser.PeekToken(), "tail");
    const char* afterTail = parser.FindToken("tail");
    // The result points just behind the found token, not at its start.
    EXPECT_EQ(afterTail, text + 22);
    EXPECT_STREQ(parser.PeekToken(), "tail") << "FindToken puts the cursor back";
    const char* before = parser.GetCursor();
    EXPECT_FALSE(parser.SeekToken("end")) << "the text's last token counts as not found";
    EXPECT_EQ(parser.GetCursor(), before);
    EXPECT_EQ(parser.FindToken("missing"), nullptr);
    EXPECT_TRUE(parser.SeekToken("tail"));
    EXPECT_STREQ(parser.PeekToken(), "end");
    char buffer[TEXT_PARSER_TOKEN_UNITS];
    EXPECT_TRUE(parser.GetToken(buffer, false));
    EXPECT_FALSE(parser.GetToken(buffer, false));
    // At the end the byte parser peeks 0xFF, whereas the wide parser gives 0.
    EXPECT_EQ(parser.PeekChar(), 0xFF);
    EXPECT_EQ(parser.GetTokenStart(), nullptr);
    parser.Rewind();
    // The text is a single line, so there is no next line to move to.
    EXPECT_TRUE(parser.SkipLine() == false);
    EXPECT_FALSE(parser.SetCursor(text + 40));
    EXPECT_TRUE(parser.SetCursor(text + 4));
    EXPECT_STREQ(parser.PeekToken(), "{");
    EXPECT_EQ(parser.SkipBlock("(", ")"), 0);

    parser.SetMemory("line one\nline two", -1);
    EXPECT_TRUE(parser.SkipLine());
    EXPECT_STREQ(parser.PeekToken(), "line");
    K_CTextParserW wide;
    wide.SetMemory(L"  ", -1);
    EXPECT_EQ(wide.PeekChar(), 0);
}

TEST(Tokenizer, ReadsNumbers)
{
    struct Case {
        const char* Token;
        bool Ok;
        int Value;
    };
    // The digits of 1aF give 256 + 160 + 15 = 431. G counts as 16 and carries: 12G4 is 0x1200 +
    // 0x100 + 4 = 4868. The minus fails with -1, and of nine digits the low eight remain.
    const Case hex[] = {{"1aF", true, 431}, {"12G4", true, 4868}, {"12-4", false, -1}, {"123456789", true, 0x23456789}};
    for (const Case& c : hex) {
        K_CTextParser parser;
        parser.SetMemory(c.Token, -1);
        int value = 0;
        EXPECT_EQ(parser.GetHexInt(&value), c.Ok) << c.Token;
        EXPECT_EQ(value, c.Value) << c.Token;
    }
    K_CTextParser parser;
    parser.SetMemory("1.5 -42 x", -1);
    float f = 0;
    int i = 0;
    EXPECT_TRUE(parser.GetFloat(&f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(parser.GetInt(&i));
    EXPECT_EQ(i, -42);
    // A token that is no number still succeeds and gives 0. GetInt fails at the end of the text,
    // where GetHexInt also stores -1.
    EXPECT_TRUE(parser.GetInt(&i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(parser.GetInt(&i));
    EXPECT_FALSE(parser.GetHexInt(&i));
    EXPECT_EQ(i, -1);
    K_CTextParserW wide;
    wide.SetMemory(L"ff 17", -1);
    EXPECT_TRUE(wide.GetHexInt(&i));
    EXPECT_EQ(i, 255);
    EXPECT_TRUE(wide.GetInt(&i));
    EXPECT_EQ(i, 17);
}

TEST(Tokenizer, LongTokensAndSeparatorsStayInTheirBuffers)
{
    std::string longWord(5000, 'w');
    K_CTextParser parser;
    parser.SetMemory((longWord + " next").c_str(), -1);
    char small[8];
    memset(small, '#', sizeof(small));
    // Size 4 holds three units and the terminator, so small[4] is the first byte that must stay
    // untouched.
    EXPECT_TRUE(parser.GetToken(small, 4, false));
    EXPECT_STREQ(small, "www");
    EXPECT_EQ(small[4], '#');
    EXPECT_STREQ(parser.PeekToken(), "next") << "the rest of the long token is consumed";
    parser.Rewind();
    const char* token = parser.PeekToken();
    EXPECT_EQ(strlen(token), static_cast<size_t>(TEXT_PARSER_TOKEN_UNITS - 1));
    // The letters a to o are the fifteen kept and p is the sixteenth. So in apz the a separates,
    // and pz is a token.
    parser.SetSeparators("abcdefghijklmnopqrstuvwxyz");
    parser.SetMemory("apz", -1);
    EXPECT_STREQ(parser.PeekToken(), "pz") << "only the first fifteen separators are kept";
}

TEST(Tokenizer, LoadsFiles)
{
    std::string narrowPath = TempPath("hv_tokenizer_narrow.txt");
    // The file has no byte order mark, so it serves below as the input that the wide parser must
    // refuse.
    WriteFile(narrowPath, "first second");
    K_CTextParser narrow;
    ASSERT_TRUE(narrow.LoadFile(narrowPath.c_str()));
    EXPECT_EQ((Tokens<K_CTextParser, char>(narrow)), (Strings{"first", "second"}));
    EXPECT_FALSE(IsUTF16File(narrowPath.c_str()));

    std::string widePath = TempPath("hv_tokenizer_wide.txt");
    // The length is given because the text contains zeros: two bytes of mark and three units make
    // 8. The literal is split so that the a is not taken as a hex digit.
    WriteFile(widePath, std::string("\xFF\xFE" "a\0 \0b\0", 8));
    EXPECT_TRUE(IsUTF16File(widePath.c_str()));
    K_CTextParserW wide;
    ASSERT_TRUE(wide.LoadFile(widePath.c_str()));
    EXPECT_EQ((Tokens<K_CTextParserW, wchar_t>(wide)), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_FALSE(wide.LoadFile(narrowPath.c_str())) << "no FF FE mark";
    EXPECT_FALSE(narrow.LoadFile(TempPath("hv_tokenizer_missing.txt").c_str()));
    remove(narrowPath.c_str());
    remove(widePath.c_str());
    // The first byte alone decides: 81 begins a pair even though the terminator follows, and A0
    // does not.
    EXPECT_EQ(GetSJISCharBytes("\x81"), 2);
    EXPECT_EQ(GetSJISCharBytes("\xA0"), 1);
}

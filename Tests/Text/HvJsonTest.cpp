// JSON reader: the element tree, escapes, numbers and malformed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "HvJson.h"
#include "../Core/HvCoreTestSupport.h"

using namespace Harvo;

namespace {

class Json : public testing::Test {
protected:
    void SetUp() override { Document = JSON_DOCUMENT{}; }
    void TearDown() override { Json_Release(&Document); }
    int Parse(const std::string& text) { return Json_Parse(&Document, text.data(), text.size()); }
    JSON_DOCUMENT Document;
};

} // namespace

TEST_F(Json, EmptyContainersHaveNoChildren)
{
    for (const char* text : {"{ }", "[\n\t]"}) {
        ASSERT_EQ(Parse(text), 0) << text;
        ASSERT_NE(Document.Root, nullptr);
        EXPECT_EQ(Document.Root->Value.ChildCount, 0u);
        EXPECT_EQ(Document.Root->Children, nullptr);
        EXPECT_EQ(Document.Root->FirstChild, nullptr);
    }
}

TEST_F(Json, BuildsTheElementTree)
{
    ASSERT_EQ(Parse(R"({"a": 1, "b": [true, null, 2.5, false], "s": "x\\y\"z", "n": -5, "e": 1e3, "o": {"k": "v"}})"),
              0);
    const JSON_ELEMENT* root = Document.Root;
    ASSERT_EQ(root->Type, JSON_TYPE_OBJECT);
    ASSERT_EQ(root->Value.ChildCount, 6u);
    EXPECT_STREQ(root->Children[0]->Name, "a");
    EXPECT_EQ(root->Children[0]->Type, JSON_TYPE_INT);
    EXPECT_EQ(root->Children[0]->Value.Int, 1);
    const JSON_ELEMENT* b = Json_GetMember(root, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Type, JSON_TYPE_ARRAY);
    ASSERT_EQ(b->Value.ChildCount, 4u);
    EXPECT_EQ(b->Children[0]->Type, JSON_TYPE_BOOL);
    EXPECT_EQ(b->Children[0]->Value.Bool, 1);
    EXPECT_EQ(b->Children[0]->Name, nullptr);
    EXPECT_EQ(b->Children[1]->Type, JSON_TYPE_NULL);
    EXPECT_EQ(b->Children[2]->Type, JSON_TYPE_DOUBLE);
    EXPECT_EQ(b->Children[2]->Value.Double, 2.5);
    EXPECT_EQ(b->Children[3]->Value.Bool, 0);
    EXPECT_EQ(b->Children[3], b->LastChild);
    EXPECT_STREQ(Json_GetMember(root, "s")->Value.String, "x\\y\"z");
    EXPECT_EQ(Json_GetMember(root, "n")->Type, JSON_TYPE_DOUBLE);
    EXPECT_EQ(Json_GetMember(root, "n")->Value.Double, -5.0);
    EXPECT_EQ(Json_GetMember(root, "e")->Value.Double, 1000.0);
    EXPECT_STREQ(Json_GetMember(Json_GetMember(root, "o"), "k")->Value.String, "v");
    EXPECT_EQ(Json_GetMember(root, "missing"), nullptr);
    EXPECT_EQ(Json_GetMember(b, "a"), nullptr) << "an array has no members";
    EXPECT_EQ(Json_GetMember(nullptr, "a"), nullptr);
}

TEST_F(Json, DecodesEscapes)
{
    struct Case {
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {R"("\\\"")", "\\\""},
        {R"("a\\")", "a\\"},
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u3042!")", "\xE3\x81\x82!"},
        {R"("\/\b\f\n\r\t")", "/\b\f\n\r\t"},
        {"\"\xE3\x81\x82\"", "\xE3\x81\x82"},
        {R"("\ud83d\ude00")", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Parse(c.Text), 0) << c.Text;
        EXPECT_EQ(Document.Root->Type, JSON_TYPE_STRING);
        EXPECT_STREQ(Document.Root->Value.String, c.Expected) << c.Text;
    }
    ASSERT_EQ(Parse(R"({"a\"b": 1})"), 0);
    EXPECT_STREQ(Document.Root->Children[0]->Name, "a\\\"b") << "names keep their escapes";
}

// Each malformed text logs its own message, then the failed parse's, and leaves no tree.
TEST_F(Json, MalformedTextFailsWithoutATree)
{
    const wchar_t* const unknown = L"JsonFileError: 不明な文字列です\n";
    const wchar_t* const unclosed = L"JsonFileError: 文字列が \" で囲われていません\n";
    const wchar_t* const separator = L"JsonFileError: 変数の後の文字は , か閉じ括弧文字である必要があります\n";
    const wchar_t* const unsupported = L"JsonFileError: 非対応の文字です\n";
    const wchar_t* const fourDigits = L"JsonFileError: 文字列中の u エスケープシーケンスの数値は4桁必要です\n";
    const wchar_t* const unquotedName = L"JsonFileError: オブジェクト名が \" で囲われていません\n";
    struct Case {
        const char* Text;
        const wchar_t* Message;
    };
    const Case cases[] = {
        {"tru", L"JsonFileError: 'true' の綴りが間違っています\n"},
        {"nul", L"JsonFileError: 'null' の綴りが間違っています\n"},
        {"falsy", L"JsonFileError: 'false' の綴りが間違っています\n"},
        {"[1 2]", separator},
        {"\xEF\xBB\xBF{}", unknown},
        {"[1, 2", unknown},
        {"", unknown},
        {"{\"a\":", unknown},
        {"\"abc", unclosed},
        {"\"\\", unclosed},
        {R"("\u00")", fourDigits},
        // Four bytes, but only two characters, after the "u".
        {"\"\\u\xC3\xA9\xC3\xA9\"", fourDigits},
        {R"("\q")", L"JsonFileError: 文字列中に非対応のエスケープシーケンス文字がありました\n"},
        {"{1: 2}", unquotedName},
        {"{\"a\": 1,}", unquotedName},
        {R"({"a" 1})", L"JsonFileError: 要素名の次の文字が : ではありません\n"},
        {"}", unsupported},
        {"[,]", unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        HarvoTest::LogCapture log(L"JsonErrors.txt");
        EXPECT_EQ(Parse(c.Text), -1);
        EXPECT_EQ(Document.Root, nullptr);
        EXPECT_EQ(Document.Heap.First, nullptr) << "the blocks are freed";
        std::string text = log.Text();
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text, HarvoTest::Utf8(c.Message) + HarvoTest::Utf8(L"JsonFileError: Jsonファイルの解析に失敗しました\n"));
    }
}

TEST_F(Json, ReadsNothingPastTheGivenLength)
{
    const std::string text = "[12345]";
    for (size_t length = 0; length < text.size(); length++) {
        // Each prefix is copied into a buffer of exactly its length.
        std::string prefix = text.substr(0, length);
        std::unique_ptr<char[]> exact(new char[length + 1]);
        memcpy(exact.get(), prefix.data(), length);
        EXPECT_EQ(Json_Parse(&Document, exact.get(), length), -1) << prefix;
    }
    EXPECT_EQ(Json_Parse(&Document, "[1]xyz", 3), 0);
    EXPECT_EQ(Json_Parse(&Document, "12", 1), 0);
    EXPECT_EQ(Document.Root->Value.Int, 1);
}

TEST_F(Json, NestingHasALimit)
{
    std::string deep(JSON_MAX_DEPTH, '[');
    deep += std::string(JSON_MAX_DEPTH, ']');
    EXPECT_EQ(Parse(deep), 0);
    std::string tooDeep(100000, '[');
    tooDeep += std::string(100000, ']');
    EXPECT_EQ(Parse(tooDeep), -1);
    std::string objects;
    for (int i = 0; i < 2000; i++) objects += "{\"a\":";
    EXPECT_EQ(Parse(objects), -1);
}

TEST_F(Json, ParsingAgainFreesTheOldTree)
{
    ASSERT_EQ(Parse("[1]"), 0);
    SIMPLEHEAP_BLOCK* before = Document.Heap.First;
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(Parse("[2]"), 0);
    EXPECT_EQ(Document.Root->Children[0]->Value.Int, 2);
    EXPECT_EQ(Document.Heap.First, Document.Heap.Last) << "one block, not two documents' worth";
}

TEST_F(Json, LongNumbersAreRefused)
{
    std::string number = "[" + std::string(70000, '1') + "]";
    EXPECT_EQ(Parse(number), -1);
    std::string fits = "[" + std::string(300, '0') + "12]";
    ASSERT_EQ(Parse(fits), 0);
    EXPECT_EQ(Document.Root->Children[0]->Value.Int, 12);
}

TEST_F(Json, DamagedTextNeverCrashes)
{
    const std::string valid = R"({"name": "\u3042\"x", "list": [1, -2.5e3, true, null, {"k": [false]}], "e": {}})";
    ASSERT_EQ(Parse(valid), 0);
    const char replacements[] = "{}[]:,\"\\u0e-tfn \xC3\xFF";
    uint32_t seed = 2024;
    for (int round = 0; round < 3000; round++) {
        std::string text = valid;
        for (int edits = 0; edits < 3; edits++) {
            seed = seed * 1103515245 + 12345;
            size_t at = (seed >> 8) % text.size();
            text[at] = replacements[(seed >> 20) % (sizeof(replacements) - 1)];
        }
        seed = seed * 1103515245 + 12345;
        size_t length = (seed >> 8) % (text.size() + 1);
        std::unique_ptr<char[]> exact(new char[length + 1]);
        memcpy(exact.get(), text.data(), length);
        int result = Json_Parse(&Document, exact.get(), length);
        ASSERT_TRUE(result == 0 || result == -1);
        EXPECT_EQ(result == 0, Document.Root != nullptr);
    }
}

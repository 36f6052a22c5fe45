// Text reading from File handles: the text code from byte-order marks and the
// guess, lines ended only by CR LF, characters that do not fit left for the
// next call, bytes read as characters, and the text-code setter.
#include "HvArchiveWriter.h"
#include "HvChar.h"
#include "HvFileHandle.h"
#include "Harvo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class FileTextTest : public ::testing::Test {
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
    int Open(const std::string& data)
    {
        blocks_.push_back(data);
        int handle = OpenMemoryToHandle(blocks_.back().data(), blocks_.back().size());
        handles_.push_back(handle);
        return handle;
    }
    std::string Line(int handle, int length = 256)
    {
        char buffer[256];
        int n = GetFileHandleLine(buffer, length, handle);
        if (n < 0) return "<end>";
        EXPECT_EQ(size_t(n), strlen(buffer));
        return std::string(buffer, size_t(n));
    }
    int TextCodeOf(int handle) { return File_GetHandle(handle, 0)->TextCode; }

    int savedCode_ = 0;
    std::list<std::string> blocks_;
    std::vector<int> handles_;
};

// "日本語" in UTF-8, UTF-16LE and Shift-JIS.
const std::string JAPANESE_UTF8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string JAPANESE_SJIS = "\x93\xFA\x96\x7B\x8C\xEA";

} // namespace

TEST_F(FileTextTest, TheTextCodeComesFromTheMarkOrTheGuess)
{
    const struct {
        const char* Name;
        std::string Data;
        int Code;
        std::string FirstLine;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + JAPANESE_UTF8 + "\r\nx", CHAR_CODE_UTF8, JAPANESE_SJIS},
        {"UTF-16LE mark", std::string("\xFF\xFE" "a\0b\0\r\0\n\0c\0", 12), CHAR_CODE_UTF16LE, "ab"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0a\0b", 6), CHAR_CODE_UTF16BE, "ab"},
        {"UTF-8 guessed", JAPANESE_UTF8 + "\r\n", CHAR_CODE_UTF8, JAPANESE_SJIS},
        {"Shift-JIS guessed", JAPANESE_SJIS + "\r\nabc", CHAR_CODE_CP932, JAPANESE_SJIS},
        {"UTF-16LE guessed", std::string("\xE5\x65\x2C\x67\x9E\x8A", 6), CHAR_CODE_UTF16LE, JAPANESE_SJIS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int handle = Open(c.Data);
        EXPECT_EQ(Line(handle), c.FirstLine);
        EXPECT_EQ(TextCodeOf(handle), c.Code);
    }
    // One byte: the guess runs over it; a plain letter is no wide text.
    int one = Open("x");
    EXPECT_EQ(Line(one), "x");
    EXPECT_EQ(TextCodeOf(one), CHAR_CODE_CP932);
    EXPECT_EQ(Line(one), "<end>");

    int empty = Open("");
    EXPECT_EQ(Line(empty), "<end>");
    EXPECT_EQ(TextCodeOf(empty), 0);

    // Away from the start no detection happens: the mark is read as text.
    int moved = Open("\xEF\xBB\xBF" "abc");
    EXPECT_EQ(SeekFileHandle(moved, 1, 0), 0);
    EXPECT_EQ(Line(moved), "\xBB\xBF" "abc");
    EXPECT_EQ(TextCodeOf(moved), 0);
}

TEST_F(FileTextTest, LinesEndOnlyAtCarriageReturnLineFeed)
{
    int crlf = Open("abc\r\ndef");
    EXPECT_EQ(Line(crlf), "abc");
    EXPECT_EQ(Line(crlf), "def");
    EXPECT_EQ(Line(crlf), "<end>");

    SetFileHandleCharCode(Open("abc\ndef"), CHAR_CODE_CP932);
    EXPECT_EQ(Line(handles_.back()), "abc\ndef");
    int lone = Open("ab\rcd\r");
    SetFileHandleCharCode(lone, CHAR_CODE_CP932);
    EXPECT_EQ(Line(lone), "ab\rcd\r");

    // A NUL ends the line and is not stored.
    int nul = Open(std::string("ab\0cd", 5));
    SetFileHandleCharCode(nul, CHAR_CODE_CP932);
    EXPECT_EQ(Line(nul), "ab");
    EXPECT_EQ(Line(nul), "cd");

    // A character the narrow code lacks is stored as '?', so the line is not
    // cut short by the zero its conversion gives.
    int lacking = Open("\xEF\xBB\xBF" "a\xC3\xA9" "b\r\nc");
    EXPECT_EQ(Line(lacking), "a?b");
    EXPECT_EQ(Line(lacking), "c");
}

TEST_F(FileTextTest, ShortBuffersLeaveTheRestForTheNextCall)
{
    int handle = Open("a" "\x82\xA0" "b\r\n");
    SetFileHandleCharCode(handle, CHAR_CODE_CP932);
    char buffer[8];
    memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(GetFileHandleLine(buffer, 0, handle), 0);
    EXPECT_EQ(buffer[0], 'Z');
    EXPECT_EQ(GetFileHandleLine(buffer, 1, handle), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'Z');
    // Room for two units: the two-byte character after "a" does not fit.
    EXPECT_EQ(GetFileHandleLine(buffer, 3, handle), 1);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(GetFileHandleLine(buffer, 3, handle), 2);
    EXPECT_STREQ(buffer, "\x82\xA0");
    EXPECT_EQ(Line(handle), "b");
    // A CR whose LF does not fit stays unread.
    int cr = Open("ab\rc");
    SetFileHandleCharCode(cr, CHAR_CODE_CP932);
    EXPECT_EQ(GetFileHandleLine(buffer, 3, cr), 2);
    EXPECT_EQ(Line(cr), "\rc");
}

TEST_F(FileTextTest, BytesTheSetterAndBadHandles)
{
    int handle = Open("\xFF" "A");
    EXPECT_EQ(GetFileHandleChar(handle), char(0xFF));
    EXPECT_EQ(GetFileHandleChar(handle), 'A');
    EXPECT_EQ(GetFileHandleChar(handle), char(-1));
    EXPECT_EQ(TextCodeOf(handle), 0);

    // Any code is stored, one the library cannot decode too.
    const int codes[] = {0, CHAR_CODE_UTF8, CHAR_CODE_UTF32BE, 12345, -1, 437};
    for (int code : codes) {
        SCOPED_TRACE(code);
        SetFileHandleCharCode(handle, CHAR_CODE_CP936);
        EXPECT_EQ(SetFileHandleCharCode(handle, code), 0);
        EXPECT_EQ(TextCodeOf(handle), code);
    }
    // While such a code is stored, lines and formatted reads give -1 and read
    // nothing; a known code set afterwards reads the text from where it was.
    for (int code : {12345, -1, 437}) {
        SCOPED_TRACE(code);
        int text = Open("12\r\n");
        EXPECT_EQ(SetFileHandleCharCode(text, code), 0);
        char line[8];
        EXPECT_EQ(GetFileHandleLine(line, 8, text), -1);
        int value = 0;
        EXPECT_EQ(ScanFileHandle(text, "%d", &value), -1);
        EXPECT_EQ(TellFileHandle(text), 0);
        SetFileHandleCharCode(text, CHAR_CODE_CP932);
        EXPECT_EQ(Line(text), "12");
    }

    // A set code skips detection: the mark is the character U+FEFF.
    int marked = Open(std::string("\xFF\xFE" "a\0", 4));
    SetFileHandleCharCode(marked, CHAR_CODE_UTF16LE);
    EXPECT_NE(Line(marked), "a");

    CloseFileHandle(handle);
    char buffer[8];
    EXPECT_EQ(GetFileHandleChar(handle), 0);
    EXPECT_EQ(GetFileHandleLine(buffer, 8, handle), -1);
    EXPECT_EQ(SetFileHandleCharCode(handle, 0), -1);
}

// A character is put back by the bytes its decoding took, not by the bytes
// read ahead for it: a lone lead surrogate gives back the unit after it.
TEST_F(FileTextTest, APutBackCharacterReturnsTheBytesItsDecodingTook)
{
    const struct {
        const char* Name;
        std::string Data;
        uint32_t First;
        uint32_t Next;
    } cases[] = {
        {"LoneLeadSurrogate", std::string(" \0\x00\xD8" "A\0B\0", 8), 'A', 'B'},
        {"Pair", std::string(" \0\x3D\xD8\x00\xDE" "B\0", 8), 0x1F600, 'B'},
        {"Plain", std::string("\t\0" "C\0D\0", 6), 'C', 'D'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int handle = Open(c.Data);
        SetFileHandleCharCode(handle, CHAR_CODE_UTF16LE);
        DATA_STREAM* stream = &File_GetHandle(handle, 0)->Stream;
        int end = 1;
        File_SkipWhiteSpace(stream, &end, 2, CHAR_CODE_UTF16LE);
        EXPECT_EQ(end, 0);
        uint32_t value = 0;
        int bytes = 0;
        ASSERT_EQ(File_ReadCharInCode(&value, 2, &bytes, stream, CHAR_CODE_UTF16LE), 1);
        EXPECT_EQ(value, c.First);
        stream->Ops.Seek(stream->Stream, -int64_t(bytes), 1);
        ASSERT_EQ(File_ReadCharInCode(&value, 2, &bytes, stream, CHAR_CODE_UTF16LE), 1);
        EXPECT_EQ(value, c.First) << "read again after the put-back";
        ASSERT_EQ(File_ReadCharInCode(&value, 2, &bytes, stream, CHAR_CODE_UTF16LE), 1);
        EXPECT_EQ(value, c.Next);
    }
}

TEST_F(FileTextTest, AsynchronouslyReadFilesAreReadAsText)
{
    ScratchDirectory scratch;
    scratch.Write(L"lines.txt", Bytes("\xEF\xBB\xBF" "first\r\nsecond\r\n"));
    int handle = OpenFileToHandleW(scratch.Join(L"lines.txt").c_str(), 1, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Line(handle), "first");
    EXPECT_EQ(Line(handle), "second");
    // The end is known only after a read at the end was tried.
    EXPECT_EQ(Line(handle), "");
    EXPECT_EQ(Line(handle), "<end>");
    EXPECT_EQ(CloseFileHandle(handle), 0);
}

// Short texts without a mark: plain 7-bit or well-formed UTF-8 bytes read as
// the narrow text they are, while wide text, which holds zero bytes or no
// well-formed UTF-8, is still guessed wide.
TEST_F(FileTextTest, ShortTextsWithoutAMarkReadAsTheyAre)
{
    const struct {
        const char* Name;
        std::string Data;
        std::string FirstLine;
    } cases[] = {
        {"one letter", "a", "a"},
        {"two letters", "ab", "ab"},
        {"a word", "hello", "hello"},
        {"two lines", "hello\r\nworld\r\n", "hello"},
        {"UTF-8", JAPANESE_UTF8, JAPANESE_SJIS},
        {"UTF-16LE of letters", std::string("h\0i\0", 4), "hi"},
        {"UTF-16LE of kanji", std::string("\xE5\x65\x2C\x67\x9E\x8A", 6), JAPANESE_SJIS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Line(Open(c.Data)), c.FirstLine);
    }
}

// After the last line the next calls give -1, for data read from memory, from
// a loaded file and from a streamed one, with or without a size query between
// the reads; a streamed UTF-16 file of an odd byte count reaches its end too.
TEST_F(FileTextTest, TheEndOfTheDataEndsTheLines)
{
    ScratchDirectory scratch;
    const std::string data = "hello\r\nworld\r\n";
    scratch.Write(L"lines.txt", Bytes(data));
    const std::wstring path = scratch.Join(L"lines.txt");
    for (int sizeQuery : {0, 1}) {
        for (int kind = 0; kind < 3; kind++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", size query " << sizeQuery);
            int handle = kind == 0 ? Open(data) : kind == 1 ? LoadFileToHandleW(path.c_str(), 0)
                                                            : OpenFileToHandleW(path.c_str(), 0, 0);
            ASSERT_GT(handle, 0);
            if (kind != 0) handles_.push_back(handle);
            int ended = 0;
            std::vector<std::string> lines;
            for (int call = 0; call < 6 && ended == 0; call++) {
                std::string line = Line(handle);
                if (sizeQuery) GetFileHandleSize(handle);
                if (line == "<end>") ended = call;
                else lines.push_back(line);
            }
            ASSERT_GT(ended, 0) << "no call reported the end";
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], "hello");
            EXPECT_EQ(lines[1], "world");
            EXPECT_EQ(Line(handle), "<end>");
            EXPECT_EQ(IsFileHandleAtEnd(handle), 1);
        }
    }
    scratch.Write(L"odd.txt", Bytes(std::string("\xFF\xFE" "a\0b\0c", 7)));
    int odd = OpenFileToHandleW(scratch.Join(L"odd.txt").c_str(), 0, 0);
    ASSERT_GT(odd, 0);
    handles_.push_back(odd);
    int calls = 0;
    while (calls < 6 && Line(odd) != "<end>") calls++;
    EXPECT_LT(calls, 6) << "the lines never ended";
    EXPECT_EQ(IsFileHandleAtEnd(odd), 1);
}

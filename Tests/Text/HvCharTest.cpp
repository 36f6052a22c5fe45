// Character codes: per-character decoding and encoding, the code-page tables,
// string conversion between codes, value arrays and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HvChar.h"
#include "HvTestGuarded.h"

using namespace Harvo;

namespace {

// Bytes of a string in a code as the converter writes them, without the terminator.
struct Converted {
    // The converter's return value: the bytes written, terminator included.
    int Result;
    std::string Bytes;
};

// The source length is in units of the source code, with -1 meaning up to the terminator; the
// destination size is in bytes. The destination code must be a known one, because its unit size
// drives the search for the end below.
Converted Convert(const std::string& source, int sourceCode, int destinationCode, int sourceLength = -1,
                  size_t destinationSize = 256)
{
    // Eight zero bytes give a terminator for every unit size, up to four bytes, and keep the look
    // at a trail byte after a cut-off lead inside the string.
    std::string padded = source + std::string(8, '\0');
    // The filler is not zero, so the search below can only find a terminator the converter wrote
    // itself.
    std::vector<char> out(destinationSize + 8, '\x7E');
    int result = CharCode_ConvertString(padded.data(), sourceLength, sourceCode, out.data(), destinationSize,
                                        destinationCode);
    int unit = CharCode_GetUnitSize(destinationCode);
    // The end is searched in whole units, since a single zero byte is ordinary in UTF-16: 'a' is
    // 61 00. The size bounds the search, so a destination below one unit gives no bytes.
    size_t end = 0;
    while (end + unit <= destinationSize && std::string(out.data() + end, unit) != std::string(unit, '\0')) end += unit;
    return {result, std::string(out.data(), end)};
}

// Spells UTF-16LE text byte by byte, low byte first, so 0x3042 gives 42 30. No terminator is
// added; the callers pad the text or pass a length.
std::string U16(std::initializer_list<uint16_t> units)
{
    std::string s;
    for (uint16_t u : units) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    }
    return s;
}

std::string U32(std::initializer_list<uint32_t> values)
{
    std::string s;
    for (uint32_t v : values) {
        // Shifting by 0, 8, 16 and 24 bits gives the low byte first, which makes this UTF-32LE
        // whatever the byte order of the machine.
        for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i));
    }
    return s;
}

void ResetSettings()
{
    // Puts the shared settings back to their zero state, in which the character set reads as 0 and
    // the next request for the code has to set them up.
    CharCodeSettings = CHAR_CODE_SETTINGS{};
}

} // namespace

TEST(CharCode, EncodesAndDecodesOneCharacterInEveryCode)
{
    struct Case {
        int Code;
        uint32_t Value;
        std::string Form;
    };
    // In the code pages a character's value is its bytes read as one number, lead byte first:
    // 0x82A0 is 82 A0. In UTF-16, 0x1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and
    // its lower ten DE00. UTF-8 here goes past Unicode, with forms of five and six bytes up to
    // 0x7FFFFFFF.
    const Case cases[] = {
        {CHAR_CODE_CP932, 0x41, "A"},
        {CHAR_CODE_CP932, 0x82A0, "\x82\xA0"},
        {CHAR_CODE_CP936, 0xB0A1, "\xB0\xA1"},
        {CHAR_CODE_CP949, 0xB0A1, "\xB0\xA1"},
        {CHAR_CODE_CP950, 0xA440, "\xA4\x40"},
        {CHAR_CODE_CP1252, 0x80, "\x80"},
        {CHAR_CODE_LATIN9, 0xA4, "\xA4"},
        {CHAR_CODE_LATIN1, 0xE9, "\xE9"},
        {CHAR_CODE_UTF16LE, 0x3042, "\x42\x30"},
        {CHAR_CODE_UTF16LE, 0x1F600, std::string("\x3D\xD8\x00\xDE", 4)},
        {CHAR_CODE_UTF16BE, 0x3042, "\x30\x42"},
        {CHAR_CODE_UTF16BE, 0x1F600, std::string("\xD8\x3D\xDE\x00", 4)},
        {CHAR_CODE_UTF8, 0x7F, "\x7F"},
        {CHAR_CODE_UTF8, 0xE9, "\xC3\xA9"},
        {CHAR_CODE_UTF8, 0x3042, "\xE3\x81\x82"},
        {CHAR_CODE_UTF8, 0x1F600, "\xF0\x9F\x98\x80"},
        {CHAR_CODE_UTF8, 0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {CHAR_CODE_UTF8, 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {CHAR_CODE_UTF32LE, 0x1F600, std::string("\x00\xF6\x01\x00", 4)},
        {CHAR_CODE_UTF32BE, 0x1F600, std::string("\x00\x01\xF6\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.Code << " value " << std::hex << c.Value);
        unsigned char buffer[16] = {};
        int bytes = CharCode_EncodeChar(c.Value, c.Code, buffer, sizeof(buffer));
        ASSERT_EQ(bytes, static_cast<int>(c.Form.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), bytes), c.Form);
        // The null pointer is deliberate: with too little room the function must return 0 before
        // touching the buffer.
        EXPECT_EQ(CharCode_EncodeChar(c.Value, c.Code, nullptr, c.Form.size() - 1), 0) << "room one byte short";
        std::string text = c.Form + std::string(8, '\0');
        int read = -1;
        int64_t counter = 0;
        // The counter advances in units while read gets bytes. 0x1F600 in UTF-16 sets read to 4
        // and the counter to 2; in UTF-8 both are 4.
        EXPECT_EQ(CharCode_DecodeCharCore(text.data(), c.Code, &read, &counter), c.Value);
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(counter, bytes / CharCode_GetUnitSize(c.Code));
        // The length lookup has to agree with the decoder, since either may be used to step
        // through a text.
        EXPECT_EQ(CharCode_GetCharBytes(text.data(), c.Code), bytes);
    }
}

TEST(CharCode, RefusesWhatACodeCannotHoldAndInvalidInput)
{
    unsigned char buffer[16];
    // 0x110000 is the first value a surrogate pair cannot express. The UTF-8 case below needs a
    // 32nd bit, while the six-byte form carries 31.
    EXPECT_EQ(CharCode_EncodeChar(0x110000, CHAR_CODE_UTF16LE, buffer, 16), 0);
    EXPECT_EQ(CharCode_EncodeChar(0x80000000u, CHAR_CODE_UTF8, buffer, 16), 0);
    EXPECT_EQ(CharCode_EncodeChar(0x41, 12345, buffer, 16), 0);
    EXPECT_EQ(CharCode_EncodeCharNoLimit(0x110000, CHAR_CODE_UTF16BE, buffer), 0);
    // An unknown code has the unit size -1, so a caller must check before dividing or stepping by
    // it.
    EXPECT_EQ(CharCode_GetUnitSize(12345), -1);
    // A continuation byte and 0xFE cannot begin a UTF-8 character, and the length is then -1
    // instead of a guess of one byte.
    EXPECT_EQ(CharCode_GetCharBytes("\x80", CHAR_CODE_UTF8), -1);
    EXPECT_EQ(CharCode_GetCharBytes("\xFE", CHAR_CODE_UTF8), -1);

    struct Case {
        const char* Name;
        // Texts with zeros inside are built with an explicit length, so that the terminator and
        // the bytes after it are really there.
        std::string Text;
        int Code;
    };
    const Case invalid[] = {
        {"utf-8 continuation byte first", "\x80zz", CHAR_CODE_UTF8},
        {"utf-8 form cut by the terminator", std::string("\xE3\x81\0\0", 4), CHAR_CODE_UTF8},
        {"932 lead byte at the terminator", std::string("\x82\0\0", 3), CHAR_CODE_CP932},
        {"utf-16 high surrogate at the terminator", U16({0xD83D, 0, 0}), CHAR_CODE_UTF16LE},
        {"unknown code", "abc", 777},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.Name);
        int bytes = -1;
        EXPECT_EQ(CharCode_DecodeChar(c.Text.data(), c.Code, &bytes), 0u);
        // Zero bytes mark invalid input. The value alone does not, as a terminator decodes to 0
        // too; a loop that advances by this count must stop here or it would stand still.
        EXPECT_EQ(bytes, 0);
    }
    int bytes = -1;
    EXPECT_EQ(CharCode_DecodeChar(U16({0, 0}).data(), CHAR_CODE_UTF16LE, &bytes), 0u);
    EXPECT_EQ(bytes, 2) << "the terminator reads as one unit";
}

TEST(CharCode, ConvertsStringsBetweenCodes)
{
    struct Case {
        const char* Name;
        std::string Source;
        int SourceCode;
        int DestinationCode;
        std::string Expected;
    };
    // Two rules run through the table. A character the destination cannot hold is dropped without
    // a replacement and the text goes on, as the euro towards Latin-1. A malformed or cut-off
    // character ends the text, as the lone 0x80 after "ab". Adjacent literals such as "\x80" "cd"
    // are split because the escape would otherwise swallow the following hex digits.
    const Case cases[] = {
        {"932 hiragana to utf-8", "\x82\xA0", CHAR_CODE_CP932, CHAR_CODE_UTF8, "\xE3\x81\x82"},
        {"utf-16 hiragana to 932", U16({0x3042}), CHAR_CODE_UTF16LE, CHAR_CODE_CP932, "\x82\xA0"},
        {"932 half-width katakana to utf-16", "\xB1", CHAR_CODE_CP932, CHAR_CODE_UTF16LE, U16({0xFF71})},
        {"latin-9 euro to utf-16", "\xA4", CHAR_CODE_LATIN9, CHAR_CODE_UTF16LE, U16({0x20AC})},
        {"euro to latin-9", U16({0x20AC}), CHAR_CODE_UTF16LE, CHAR_CODE_LATIN9, "\xA4"},
        {"euro to 1252", U16({0x20AC}), CHAR_CODE_UTF16LE, CHAR_CODE_CP1252, "\x80"},
        {"currency sign still to latin-9", U16({0x00A4}), CHAR_CODE_UTF16LE, CHAR_CODE_LATIN9, "\xA4"},
        {"latin-9 0x80 still reads as the euro", "\x80", CHAR_CODE_LATIN9, CHAR_CODE_UTF8, "\xE2\x82\xAC"},
        {"utf-8 ends at a lone continuation byte", "ab\x80" "cd", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({'a', 'b'})},
        {"latin-1 to utf-16", "\xE9", CHAR_CODE_LATIN1, CHAR_CODE_UTF16LE, U16({0xE9})},
        {"euro dropped towards latin-1", U16({'a', 0x20AC, 'b'}), CHAR_CODE_UTF16LE, CHAR_CODE_LATIN1, "ab"},
        {"932 katakana dropped towards latin-1", "a\xB1" "b", CHAR_CODE_CP932, CHAR_CODE_LATIN1, "ab"},
        {"utf-32 beyond unicode dropped in utf-16", U32({'x', 0x110000, 'y'}), CHAR_CODE_UTF32LE, CHAR_CODE_UTF16LE,
         U16({'x', 'y'})},
        {"utf-32 beyond unicode kept in utf-8", U32({0x110000}), CHAR_CODE_UTF32LE, CHAR_CODE_UTF8, "\xF4\x90\x80\x80"},
        {"largest utf-8 form", U32({0x7FFFFFFF}), CHAR_CODE_UTF32LE, CHAR_CODE_UTF8, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {"ascii to 936", U16({0x41}), CHAR_CODE_UTF16LE, CHAR_CODE_CP936, "A"},
        {"ascii to 949", U16({0x41}), CHAR_CODE_UTF16LE, CHAR_CODE_CP949, "A"},
        {"ascii to 950", U16({0x41}), CHAR_CODE_UTF16LE, CHAR_CODE_CP950, "A"},
        {"emoji utf-8 to utf-16", "\xF0\x9F\x98\x80", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({0xD83D, 0xDE00})},
        {"emoji utf-16 to utf-16be", U16({0xD83D, 0xDE00}), CHAR_CODE_UTF16LE, CHAR_CODE_UTF16BE, std::string("\xD8\x3D\xDE\x00", 4)},
        {"emoji utf-16be to utf-32be", std::string("\xD8\x3D\xDE\x00", 4), CHAR_CODE_UTF16BE, CHAR_CODE_UTF32BE,
         std::string("\x00\x01\xF6\x00", 4)},
        {"emoji dropped in 932", "a\xF0\x9F\x98\x80" "b", CHAR_CODE_UTF8, CHAR_CODE_CP932, "ab"},
        {"932 hiragana to 936", "\x82\xA0", CHAR_CODE_CP932, CHAR_CODE_CP936, "\xA4\xA2"},
        {"utf-8 cut by the terminator", "a\xE3\x81", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({'a'})},
        {"932 lead byte at the terminator", "a\x82", CHAR_CODE_CP932, CHAR_CODE_UTF8, "a"},
        {"unknown source gives the empty string", "abc", 777, CHAR_CODE_UTF8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Converted got = Convert(c.Source, c.SourceCode, c.DestinationCode);
        EXPECT_EQ(got.Bytes, c.Expected);
        int unit = CharCode_GetUnitSize(c.DestinationCode);
        // The result includes the terminator, one unit of the destination, so even an unknown
        // source with its empty string reports 1 in UTF-8.
        EXPECT_EQ(got.Result, static_cast<int>(c.Expected.size()) + unit);
        std::string padded = c.Source + std::string(8, '\0');
        // With a null destination the size is not a limit; the call measures and must report the
        // same number as the real conversion.
        EXPECT_EQ(CharCode_ConvertString(padded.data(), -1, c.SourceCode, nullptr, 0, c.DestinationCode), got.Result)
            << "size query";
    }
}

TEST(CharCode, ConvertsAnyPairOfCodesBothWays)
{
    struct Text {
        const char* Name;
        std::string Utf8;
        // Lists just the codes that can hold every character of the text. A code lacking one would
        // drop it and the round trip would fail.
        std::vector<int> Codes;
    };
    const std::vector<int> all = {CHAR_CODE_CP932, CHAR_CODE_CP936, CHAR_CODE_CP949, CHAR_CODE_CP950,
                                  CHAR_CODE_CP1252, CHAR_CODE_LATIN9, CHAR_CODE_LATIN1, CHAR_CODE_UTF16LE,
                                  CHAR_CODE_UTF16BE, CHAR_CODE_UTF8, CHAR_CODE_UTF32LE, CHAR_CODE_UTF32BE};
    const std::vector<int> unicode = {CHAR_CODE_UTF16LE, CHAR_CODE_UTF16BE, CHAR_CODE_UTF8, CHAR_CODE_UTF32LE,
                                      CHAR_CODE_UTF32BE};
    // Hiragana is also held by the Chinese page 936 and the Korean page 949, as the round trips
    // below require; page 950 is left out of the list.
    std::vector<int> kana = unicode;
    kana.insert(kana.end(), {CHAR_CODE_CP932, CHAR_CODE_CP936, CHAR_CODE_CP949});
    std::vector<int> japanese = unicode;
    japanese.push_back(CHAR_CODE_CP932);
    std::vector<int> western = unicode;
    western.insert(western.end(), {CHAR_CODE_CP1252, CHAR_CODE_LATIN9, CHAR_CODE_LATIN1});
    const Text texts[] = {
        {"ascii", "Az 09~", all},
        {"hiragana", "a\xE3\x81\x82\xE3\x81\x84", kana},
        {"kanji and half-width kana", "Az\xE3\x81\x82\xE6\xBC\xA2\xEF\xBD\xB1", japanese},
        {"accents", "\xC3\xA9\xC3\xBC", western},
        {"beyond the basic plane", "\xF0\x9F\x98\x80x", unicode},
    };
    for (const Text& text : texts) {
        for (int from : text.Codes) {
            // The pairs include a code with itself, so the plain copy is covered too; the ASCII
            // text alone runs through 12 times 12 pairs.
            for (int to : text.Codes) {
                SCOPED_TRACE(testing::Message() << text.Name << ": " << from << " -> " << to);
                // Three steps make a round trip: UTF-8 to the first code, from there to the
                // second, and back to UTF-8. Only the middle step is the pair under test, so a
                // failure may also come from the steps around it, which other pairs share.
                std::string inFrom = Convert(text.Utf8, CHAR_CODE_UTF8, from).Bytes;
                std::string inTo = Convert(inFrom, from, to).Bytes;
                EXPECT_EQ(Convert(inTo, to, CHAR_CODE_UTF8).Bytes, text.Utf8);
            }
        }
    }
}

TEST(CharCode, ConversionKeepsToTheDestinationSize)
{
    const std::string source = U16({'A', 0x3042});
    // One byte for A, three for U+3042 and one for the terminator make 5.
    EXPECT_EQ(Convert(source, CHAR_CODE_UTF16LE, CHAR_CODE_UTF8, -1, 256).Result, 5);
    // After A three bytes are left, exactly the length of U+3042, but the terminator needs one of
    // them. The character is left out whole and the result is 2.
    Converted four = Convert(source, CHAR_CODE_UTF16LE, CHAR_CODE_UTF8, -1, 4);
    EXPECT_EQ(four.Result, 2);
    EXPECT_EQ(four.Bytes, "A");
    // One byte holds the terminator alone, so the text is empty and the result 1.
    Converted one = Convert(source, CHAR_CODE_UTF16LE, CHAR_CODE_UTF8, -1, 1);
    EXPECT_EQ(one.Result, 1);
    EXPECT_EQ(one.Bytes, "");

    char untouched[4] = {'x', 'x', 'x', 'x'};
    std::string padded = source + std::string(4, '\0');
    // Size 0 with a real pointer is a full buffer, not a size query: it returns 0 and writes
    // nothing. The query needs a null pointer.
    EXPECT_EQ(CharCode_ConvertString(padded.data(), -1, CHAR_CODE_UTF16LE, untouched, 0, CHAR_CODE_UTF8), 0);
    EXPECT_EQ(untouched[0], 'x');
    // One byte cannot take a two-byte terminator, so nothing is written, in the copy between equal
    // codes as well.
    EXPECT_EQ(CharCode_ConvertString(padded.data(), -1, CHAR_CODE_UTF16LE, untouched, 1, CHAR_CODE_UTF16LE), 0)
        << "below one unit";
    EXPECT_EQ(untouched[0], 'x');

    // Writes never pass the size, for every size up to the whole text.
    const std::string text = "\x82\xA0" "abc\x82\xA2";
    for (size_t size = 0; size < 16; size++) {
        std::vector<char> out(32, '\x55');
        CharCode_ConvertString(text.c_str(), -1, CHAR_CODE_CP932, out.data(), size, CHAR_CODE_UTF16LE);
        // The vector is longer than the largest size, so a stray write lands in filler that is
        // checked byte by byte.
        for (size_t i = size; i < out.size(); i++) ASSERT_EQ(out[i], '\x55') << "size " << size;
    }
}

TEST(CharCode, SourceLengthCountsUnitsAndReadsWholeCharacters)
{
    // The length is in bytes for page 932, so 2 covers one character. With 1 the trail byte lies
    // outside, and the lone lead ends the text as a terminator would.
    EXPECT_EQ(Convert("\x82\xA0" "b", CHAR_CODE_CP932, CHAR_CODE_UTF8, 2).Bytes, "\xE3\x81\x82");
    EXPECT_EQ(Convert("\x82\xA0" "b", CHAR_CODE_CP932, CHAR_CODE_UTF8, 1).Bytes, "") << "cut off by the length";
    EXPECT_EQ(Convert("abcdef", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, 3).Bytes, U16({'a', 'b', 'c'}));
    // For UTF-16 the length counts 16-bit units, so 2 keeps two letters, not two bytes.
    EXPECT_EQ(Convert(U16({'a', 'b', 'c'}), CHAR_CODE_UTF16LE, CHAR_CODE_UTF16LE, 2).Bytes, U16({'a', 'b'}));
    // The text ends at whichever comes first, the length or the terminator, so a length that is
    // too large does no more than -1.
    EXPECT_EQ(Convert("ab", CHAR_CODE_UTF8, CHAR_CODE_UTF8, 10).Bytes, "ab") << "the terminator ends it earlier";
}

TEST(CharCode, SameCodeCopyCountsUnits)
{
    // Equal codes are copied unit by unit without decoding, so a short buffer can split a two-byte
    // character: lead byte and terminator fill the 2 bytes. A conversion between different codes
    // leaves out the whole character instead.
    Converted cut = Convert("\x82\xA0", CHAR_CODE_CP932, CHAR_CODE_CP932, -1, 2);
    EXPECT_EQ(cut.Result, 2);
    EXPECT_EQ(cut.Bytes, "\x82");
    // The failures differ: an unknown code on both sides gives -1, a known source with an unknown
    // destination gives 0.
    EXPECT_EQ(CharCode_ConvertString("abc", -1, 777, nullptr, 0, 777), -1);
    EXPECT_EQ(CharCode_ConvertString("abc", -1, CHAR_CODE_UTF8, nullptr, 0, 777), 0);
}

TEST(CharCode, CodePageTablesFollowThePlatform)
{
    EXPECT_EQ(CharCode_ConvertChar(0x82A0, CHAR_CODE_CP932, CHAR_CODE_UTF16LE), 0x3042u);
    // For a Unicode code the value is the code point and not its encoded bytes, so U+3042 is
    // passed as 0x3042 even when the code is UTF-8.
    EXPECT_EQ(CharCode_ConvertChar(0x3042, CHAR_CODE_UTF8, CHAR_CODE_CP932), 0x82A0u);
    // 0 means that there is no counterpart. The string conversion turns that into a dropped
    // character, as the next check shows.
    EXPECT_EQ(CharCode_ConvertChar(0x8540, CHAR_CODE_CP932, CHAR_CODE_UTF16LE), 0u) << "unassigned in 932";
    EXPECT_EQ(Convert("a\x85\x40" "b", CHAR_CODE_CP932, CHAR_CODE_UTF8).Bytes, "ab");
    // U+2252 sits at both 0x81E0 and 0x8790: the higher code value wins.
    EXPECT_EQ(CharCode_ConvertChar(0x81E0, CHAR_CODE_CP932, CHAR_CODE_UTF16LE), 0x2252u);
    EXPECT_EQ(CharCode_ConvertChar(0x8790, CHAR_CODE_CP932, CHAR_CODE_UTF16LE), 0x2252u);
    // The way back is therefore not exact: 0x81E0 becomes U+2252 and returns as 0x8790. Code that
    // compares texts after a round trip has to expect this.
    EXPECT_EQ(CharCode_ConvertChar(0x2252, CHAR_CODE_UTF16LE, CHAR_CODE_CP932), 0x8790u);
    EXPECT_EQ(CharCode_ConvertChar(0x1F600, CHAR_CODE_UTF32LE, CHAR_CODE_CP932), 0u);
    // Between two Unicode codes the value passes through unchanged, with no table involved.
    EXPECT_EQ(CharCode_ConvertChar(0x1F600, CHAR_CODE_UTF32LE, CHAR_CODE_UTF8), 0x1F600u);
    EXPECT_EQ(CharCode_ConvertChar(0x100, CHAR_CODE_CP1252, CHAR_CODE_LATIN1), 0u);
    // The string conversion drops this half-width katakana towards Latin-1, while the single-value
    // call keeps its number 0xB1. The two are not interchangeable here.
    EXPECT_EQ(CharCode_ConvertChar(0xB1, CHAR_CODE_CP932, CHAR_CODE_LATIN1), 0xB1u) << "by value, unlike strings";
    EXPECT_EQ(CharCode_ConvertChar(0x41, CHAR_CODE_CP932, 777), 0u);
}

TEST(CharCode, ValueArrays)
{
    uint32_t values[8];
    // Sizes of value arrays are in bytes and include the closing zero: two values and the zero
    // make 12.
    EXPECT_EQ(CharCode_StrToCodePoints("a\xE3\x81\x82", CHAR_CODE_UTF8, values), 12);
    EXPECT_EQ(values[0], uint32_t('a'));
    EXPECT_EQ(values[1], 0x3042u);
    EXPECT_EQ(values[2], 0u);
    // Twelve bytes hold two values and the zero, so "abcd" is cut after b and still terminated.
    EXPECT_EQ(CharCode_StrToCodePointsBounded("abcd", CHAR_CODE_UTF8, values, 12), 12);
    EXPECT_EQ(values[1], uint32_t('b'));
    EXPECT_EQ(values[2], 0u);
    // Three bytes are less than one value, so not even the zero fits and the result is 0; a null
    // pointer below asks for the size, five times 4.
    EXPECT_EQ(CharCode_StrToCodePointsBounded("abcd", CHAR_CODE_UTF8, values, 3), 0);
    EXPECT_EQ(CharCode_StrToCodePointsBounded("abcd", CHAR_CODE_UTF8, nullptr, 0), 20);

    const uint32_t source[] = {'a', 0x3042, 0x1F600, 0};
    uint32_t converted[8];
    // The last character has no place in page 932 and is skipped, not stored as a zero in the
    // middle, which would look like the end of the array.
    EXPECT_EQ(CharCode_ConvertCharValues(source, CHAR_CODE_UTF32LE, converted, sizeof(converted), CHAR_CODE_CP932), 12);
    EXPECT_EQ(converted[0], uint32_t('a'));
    EXPECT_EQ(converted[1], 0x82A0u);
    EXPECT_EQ(converted[2], 0u);

    char text[8];
    // Five bytes are filled exactly by a, the three bytes of U+3042 and the terminator. The emoji
    // needs four more and is left out, giving 9 for the whole text in the query below.
    EXPECT_EQ(CharCode_StrFromCodePoints(source, text, 5, CHAR_CODE_UTF8), 5);
    EXPECT_STREQ(text, "a\xE3\x81\x82");
    EXPECT_EQ(CharCode_StrFromCodePoints(source, nullptr, 0, CHAR_CODE_UTF8), 9);

    const uint32_t blanks[] = {' ', '\t', '\r', '\n', 0x0B, 'x', 0};
    // Space, tab, carriage return and line feed count as blanks. The vertical tab, 0x0B, does not,
    // so the count stops at 4 before reaching the x.
    EXPECT_EQ(CharCode_SkipBlankCodePoints(blanks), 4);
}

TEST(CharCode, CountsCharactersAndFindsThem)
{
    // The literal is split before b, since b is a hex digit and would otherwise join the escape.
    const char* text = "a\x82\xA0" "b";
    EXPECT_EQ(CharCode_CountChars(text, CHAR_CODE_CP932), 3);
    // Positions count characters: the one at index 2 begins at byte 3, because the character
    // before it takes two bytes.
    EXPECT_EQ(CharCode_PointerAtChar(text, CHAR_CODE_CP932, 2), text + 3);
    // An index equal to the character count yields the terminator, a usable end position; one
    // further or a negative index yields null.
    EXPECT_EQ(CharCode_PointerAtChar(text, CHAR_CODE_CP932, 3), text + 4);
    EXPECT_EQ(CharCode_PointerAtChar(text, CHAR_CODE_CP932, 4), nullptr);
    EXPECT_EQ(CharCode_PointerAtChar(text, CHAR_CODE_CP932, -1), nullptr);
    EXPECT_EQ(CharCode_GetCharAt(text, CHAR_CODE_CP932, 1), 0x82A0u);
    // Past the end the value is 0, the same as for the terminator, so the result does not tell the
    // two apart.
    EXPECT_EQ(CharCode_GetCharAt(text, CHAR_CODE_CP932, 5), 0u);
}

TEST(CharCode, CountsValidCharacters)
{
    struct Case {
        const char* Name;
        std::string Text;
        int Code;
        int Valid;
        // A flag for the whole text, kept apart from the count because the count alone does not
        // show whether something was skipped.
        int AllValid;
    };
    // Counting goes on behind a bad character, where a conversion would end: "a", 0x80, "b" gives
    // 2 with the flag at 0. A character counts only if a code page has it, so the emoji, though
    // well-formed UTF-8, gives 0. The flag is 1 when nothing was found wrong, which includes the
    // empty text and an unknown code.
    const Case cases[] = {
        {"empty", "", CHAR_CODE_CP932, 0, 1},
        {"932 text", "a\x82\xA0", CHAR_CODE_CP932, 2, 1},
        {"932 unassigned pair", "a\x85\x40" "b", CHAR_CODE_CP932, 2, 0},
        {"utf-8 kana", "\xE3\x81\x82z", CHAR_CODE_UTF8, 2, 1},
        {"utf-8 with a bad byte", "a\x80" "b", CHAR_CODE_UTF8, 2, 0},
        {"utf-8 emoji has no code page", "\xF0\x9F\x98\x80", CHAR_CODE_UTF8, 0, 0},
        {"latin-1 is always valid", "\xE9\x80", CHAR_CODE_LATIN1, 2, 1},
        {"unknown code", "abc", 777, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // -1 is neither answer, so a flag left unset would be noticed.
        int all = -1;
        std::string padded = c.Text + std::string(4, '\0');
        EXPECT_EQ(CharCode_StrCountValidChars(padded.data(), c.Code, &all), c.Valid);
        EXPECT_EQ(all, c.AllValid);
    }
}

TEST(CharCodeSettings, StartFromTheOemCodePageAndKeepAnEarlierSetting)
{
    // The settings are shared by the whole program, so the test keeps a copy and restores it in
    // its last line. The checks are EXPECTs, which do not leave the function, so a failed one
    // cannot skip the restore.
    CHAR_CODE_SETTINGS saved = CharCodeSettings;
    ResetSettings();
    // The order matters: the character set is read before and after the first request for the
    // code, because that request is what fills the settings.
    EXPECT_EQ(CharCode_GetCharSet(), 0);
    int code = CharCode_GetCharCode();
    EXPECT_EQ(CharCode_GetWCharCodeRaw(), CHAR_CODE_UTF16LE);
    // Which page applies depends on the machine running the test, so any of the five supported
    // ones is accepted.
    const int known[] = {CHAR_CODE_CP932, CHAR_CODE_CP936, CHAR_CODE_CP949, CHAR_CODE_CP950, CHAR_CODE_CP1252};
    EXPECT_NE(std::find(std::begin(known), std::end(known), code), std::end(known));
    EXPECT_NE(CharCode_GetCharSet(), 0);

    ResetSettings();
    // Setting a code before the first use fills in the matching character set and the wide code.
    // The explicit initialisation after it must not replace that choice with the machine's own
    // page.
    CharCode_SetCharCode(CHAR_CODE_UTF8);
    EXPECT_EQ(CharCode_GetCharSet(), CHAR_SET_UTF8);
    EXPECT_EQ(CharCode_GetWCharCodeRaw(), CHAR_CODE_UTF16LE);
    CharCode_InitSettings();
    EXPECT_EQ(CharCode_GetCharCode(), CHAR_CODE_UTF8);

    ResetSettings();
    // UTF-16LE has no narrow character set of its own, so the set reads as that of page 932, while
    // the raw code keeps what was given.
    CharCode_SetCharCode(CHAR_CODE_UTF16LE);
    EXPECT_EQ(CharCode_GetCharSet(), CHAR_SET_CP932);
    EXPECT_EQ(CharCode_GetCharCodeRaw(), CHAR_CODE_UTF16LE);
    CharCodeSettings = saved;
}

TEST(CharCode, FastPairsAgreeWithTheGeneralPath)
{
    // The little-endian UTF-16 pairs have kernels of their own; the big-endian
    // twins go the general way, so the two must give the same text, byte-swapped.
    auto swapped = [](std::string s) {
        for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
        return s;
    };
    std::string sjis;
    for (unsigned lead = 0x81; lead <= 0xFC; lead++) {
        // Trails start at 1, since a zero would end the text. 124 leads with 255 trails each cover
        // valid, unassigned and impossible pairs in one string.
        for (unsigned trail = 0x01; trail <= 0xFF; trail++) {
            sjis += static_cast<char>(lead);
            sjis += static_cast<char>(trail);
        }
    }
    for (unsigned byte = 1; byte < 256; byte++) sjis += static_cast<char>(byte);
    // The string is 63495 bytes long and each byte gives at most one UTF-16 unit, so a megabyte
    // leaves nothing cut.
    EXPECT_EQ(Convert(sjis, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, -1, 1 << 20).Bytes,
              swapped(Convert(sjis, CHAR_CODE_CP932, CHAR_CODE_UTF16BE, -1, 1 << 20).Bytes));

    // The fixed start value makes every run use the same noise, so a failing round number can be
    // reproduced.
    uint32_t seed = 12345;
    for (int round = 0; round < 200; round++) {
        std::string noise;
        for (int i = 0; i < 64; i++) {
            seed = seed * 1103515245 + 12345;
            // Takes bits 16 to 23 because the low bits of such a generator repeat after short
            // periods.
            char c = static_cast<char>(seed >> 16);
            // A zero byte would end the UTF-8 reading early, so it is replaced.
            noise += c != 0 ? c : 'x';
        }
        SCOPED_TRACE(round);
        // For the UTF-16 sources 40 units are 80 bytes, more than the 64 of noise. The zeros added
        // by Convert then end the text before the length does.
        for (int length : {-1, 7, 40}) {
            EXPECT_EQ(Convert(noise, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, length).Bytes,
                      swapped(Convert(noise, CHAR_CODE_UTF8, CHAR_CODE_UTF16BE, length).Bytes));
            EXPECT_EQ(Convert(noise, CHAR_CODE_UTF16LE, CHAR_CODE_CP932, length).Bytes,
                      Convert(swapped(noise), CHAR_CODE_UTF16BE, CHAR_CODE_CP932, length).Bytes);
            EXPECT_EQ(Convert(noise, CHAR_CODE_UTF16LE, CHAR_CODE_UTF8, length).Bytes,
                      Convert(swapped(noise), CHAR_CODE_UTF16BE, CHAR_CODE_UTF8, length).Bytes);
        }
        // 0 and 1 are below one UTF-16 unit; 5 and 17 leave an odd byte that neither path may use.
        for (size_t size : {size_t(0), size_t(1), size_t(5), size_t(17)}) {
            Converted fast = Convert(noise, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, -1, size);
            Converted general = Convert(noise, CHAR_CODE_UTF8, CHAR_CODE_UTF16BE, -1, size);
            EXPECT_EQ(fast.Result, general.Result);
            EXPECT_EQ(fast.Bytes, swapped(general.Bytes));
        }
    }
}

// 932 <-> UTF-16LE go through bulk kernels with runs of ASCII copied whole;
// their big-endian twins go the general way. Mixed texts with long ASCII runs
// must come out the same at every destination size and source length, with
// nothing written past the size.
TEST(CharCode, BulkPairsAgreeWithTheGeneralPathAtEverySize)
{
    // Apart from ordinary pairs there are half-width katakana in one byte, the unassigned 85 40,
    // and 82 20, a lead byte whose follower is no valid trail. The wide pieces are drawn singly,
    // so surrogates also turn up alone or in the wrong order.
    const char* sjisPieces[] = {"\x82\xA0", "\x88\x9F", "\x81\x40", "\x81\x5F", "\x87\x40", "\xFA\x40",
                                "\xB1",     "\xDF",     "\x80",     "\x85\x40", "\x82\x20"};
    const uint16_t wide[] = {0x3042, 0x65E5, 0xFF71, 0x00E9, 0xD83D, 0xDE00, 0xDC00, 0x005C, 0x00A5, 0x2015};
    auto swapped = [](std::string s) {
        for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
        return s;
    };
    // Converts into a buffer of size bytes followed by guard bytes; returns the result and the whole buffer.
    auto run = [](const std::string& text, int length, int from, int to, size_t size) {
        std::string padded = text + std::string(4, '\0');
        // The filler lets the callers compare the unwritten part too, and the 40 bytes behind size
        // catch a kernel that stores a whole block too far.
        std::string out(size + 40, '\x55');
        int result = CharCode_ConvertString(padded.data(), length, from, &out[0], size, to);
        return std::make_pair(result, out);
    };
    uint32_t seed = 777;
    auto next = [&](uint32_t range) {
        seed = seed * 1103515245 + 12345;
        // The shift discards the weak low bits before the remainder is taken; the result runs from
        // 0 to range - 1.
        return (seed >> 8) % range;
    };
    for (int round = 0; round < 40; round++) {
        std::string sjis, utf16;
        while (sjis.size() < 120) {
            uint32_t ascii = next(40);
            for (uint32_t i = 0; i < ascii; i++) {
                // Gives 0x20 to 0x7E, the printable ASCII characters, so no zero can end the text
                // inside a run.
                char c = static_cast<char>(0x20 + next(0x5F));
                sjis += c;
                utf16 += c;
                utf16 += '\0';
            }
            // Adds up to three pieces between the ASCII runs. The starting number is drawn once,
            // when the loop begins.
            for (uint32_t i = next(4); i > 0; i--) sjis += sjisPieces[next(CountOf(sjisPieces))];
            for (uint32_t i = next(4); i > 0; i--) utf16 += U16({wide[next(CountOf(wide))]});
        }
        // Every second text ends in a lead unit without its trail, so both paths must also agree
        // on a character cut off by the end.
        if (round % 2 == 1) {
            sjis += '\x82';
            utf16 += U16({0xD83D});
        }
        SCOPED_TRACE(round);
        const int sjisBytes = static_cast<int>(sjis.size()), wideUnits = static_cast<int>(utf16.size() / 2);
        // Besides the whole text, the lengths stop one byte short, halfway and after 17 bytes,
        // where they may fall inside a character or an ASCII run; 0 must give an empty text.
        for (int length : {-1, sjisBytes - 1, sjisBytes / 2, 17, 0}) {
            // One source byte yields at most one unit of two bytes, so the loop runs past the
            // exact fit including the terminator.
            for (size_t size = 0; size <= 2 * sjis.size() + 4; size++) {
                auto bulk = run(sjis, length, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, size);
                auto general = run(sjis, length, CHAR_CODE_CP932, CHAR_CODE_UTF16BE, size);
                ASSERT_EQ(bulk.first, general.first) << "932, length " << length << ", size " << size;
                // The swap is harmless for the unwritten rest, as its filler bytes are all equal.
                // This comparison therefore also proves that both paths stop at the same place.
                ASSERT_EQ(swapped(bulk.second.substr(0, size)), general.second.substr(0, size));
                ASSERT_EQ(bulk.second.substr(size), std::string(40, '\x55'));
            }
        }
        for (int length : {-1, wideUnits - 1, wideUnits / 2, 9, 0}) {
            // A two-byte unit gives at most two bytes in page 932, so the length of the source
            // plus 4 is enough to reach an uncut result.
            for (size_t size = 0; size <= utf16.size() + 4; size++) {
                auto bulk = run(utf16, length, CHAR_CODE_UTF16LE, CHAR_CODE_CP932, size);
                auto general = run(swapped(utf16), length, CHAR_CODE_UTF16BE, CHAR_CODE_CP932, size);
                ASSERT_EQ(bulk.first, general.first) << "UTF-16, length " << length << ", size " << size;
                // Both results are in page 932, so no swap is needed and the whole buffers are
                // compared, guard bytes included.
                ASSERT_EQ(bulk.second, general.second);
            }
        }
        // Measuring counts what a large enough destination receives.
        EXPECT_EQ(CharCode_ConvertString((sjis + '\0').c_str(), -1, CHAR_CODE_CP932, nullptr, 0, CHAR_CODE_UTF16LE),
                  run(sjis, -1, CHAR_CODE_CP932, CHAR_CODE_UTF16LE, 1 << 12).first);
        // A measuring call has no guard or padding from run, so the two-byte terminator is added
        // by hand.
        EXPECT_EQ(CharCode_ConvertString((utf16 + std::string(2, '\0')).data(), -1, CHAR_CODE_UTF16LE, nullptr, 0,
                                         CHAR_CODE_CP932),
                  run(utf16, -1, CHAR_CODE_UTF16LE, CHAR_CODE_CP932, 1 << 12).first);
    }
}

TEST(CharConversion, ALoneLeadSurrogateKeepsTheNextCharacter)
{
    // The units are D800, 'A' and the terminator. The lead is followed by a unit that is no trail,
    // unlike a lead right before the terminator, which ends the text.
    const unsigned char text[] = {0x00, 0xD8, 0x41, 0x00, 0x00, 0x00};
    wchar_t out[8] = {};
    CharCode_ConvertString(text, -1, CHAR_CODE_UTF16LE, out, sizeof(out), CHAR_CODE_UTF16LE);
    char utf8[16] = {};
    CharCode_ConvertString(text, -1, CHAR_CODE_UTF16LE, utf8, sizeof(utf8), CHAR_CODE_UTF8);
    // Asks just for the A, leaving open what the lone surrogate itself turns into.
    EXPECT_NE(std::string(utf8).find('A'), std::string::npos) << "the unit after a lone lead surrogate is kept";
    int bytes = 0;
    // The decoder returns the surrogate as a value of its own and consumes 2 bytes. Consuming 4
    // would swallow the A.
    EXPECT_EQ(CharCode_DecodeChar(text, CHAR_CODE_UTF16LE, &bytes), 0xD800u);
    EXPECT_EQ(bytes, 2);
}

TEST(CharConversion, ALengthLimitedSourceIsNotReadPastItsLength)
{
    // The array has no terminator on purpose: the length alone must end the reading, and the
    // output still gets its own terminator, hence 3.
    char source[2] = {'a', 'b'};
    char out[8];
    EXPECT_EQ(CharCode_ConvertString(source, 2, CHAR_CODE_UTF8, out, sizeof(out), CHAR_CODE_UTF8), 3);
    EXPECT_STREQ(out, "ab");
}

// A text given with a length may end right at unreadable memory: a lead unit
// whose trail lies past the length ends the text as the terminator would,
// through the fast, bulk and general paths alike.
TEST(CharConversion, ACharacterCutOffByTheLengthEndsTheTextWithoutReadingPastIt)
{
    // A long ASCII run at the front, so that the bulk kernel is at work when it meets the cut-off
    // lead byte.
    const std::string ascii20 = "0123456789abcdefghij";
    const std::string surrogateEnd = U16({'a', 0xD83D});
    const struct {
        const char* Name;
        std::string Source;
        int SourceCode;
        int DestinationCode;
        std::string Expected;
    } cases[] = {
        {"932 to UTF-16LE", "a\x82", CHAR_CODE_CP932, CHAR_CODE_UTF16LE, U16({'a'})},
        {"932 bulk", ascii20 + "\x82\xA0\x82", CHAR_CODE_CP932, CHAR_CODE_UTF16LE, U16({'0', '1', '2', '3', '4', '5',
            '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0x3042})},
        {"932 to UTF-8", "a\x82\xA0\xE0", CHAR_CODE_CP932, CHAR_CODE_UTF8, "a\xE3\x81\x82"},
        {"932 to UTF-16BE", "a\x9F", CHAR_CODE_CP932, CHAR_CODE_UTF16BE, std::string("\0a", 2)},
        {"936 to UTF-16LE", "a\x81", CHAR_CODE_CP936, CHAR_CODE_UTF16LE, U16({'a'})},
        {"UTF-8 two bytes", "a\xC3", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({'a'})},
        {"UTF-8 three bytes", "a\xE3\x81", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({'a'})},
        {"UTF-8 four bytes", "a\xF0\x9F\x98", CHAR_CODE_UTF8, CHAR_CODE_CP932, "a"},
        {"UTF-8 whole", "a\xE3\x81\x82", CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, U16({'a', 0x3042})},
        {"UTF-8 to UTF-32LE", "a\xE3", CHAR_CODE_UTF8, CHAR_CODE_UTF32LE, U32({'a'})},
        {"UTF-16LE to UTF-8", surrogateEnd, CHAR_CODE_UTF16LE, CHAR_CODE_UTF8, "a"},
        {"UTF-16LE to 932", surrogateEnd, CHAR_CODE_UTF16LE, CHAR_CODE_CP932, "a"},
        {"UTF-16BE to UTF-8", std::string("\0a\xD8\x3D", 4), CHAR_CODE_UTF16BE, CHAR_CODE_UTF8, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The guarded block holds exactly the source bytes. The Convert helper cannot be used
        // here, since its padding would hide a read past the length.
        HarvoTest::GuardedBytes source(c.Source);
        // The length has to be given in units, so the byte count is divided: four bytes of UTF-16
        // are 2.
        int units = static_cast<int>(c.Source.size()) / CharCode_GetUnitSize(c.SourceCode);
        int terminator = CharCode_GetUnitSize(c.DestinationCode);
        // The longest expected text has 21 units, 42 bytes, and its terminator 2 more, so 64 bytes
        // cut nothing short.
        std::string out(64, '\x7E');
        int result = CharCode_ConvertString(source.Data, units, c.SourceCode, &out[0], out.size(), c.DestinationCode);
        EXPECT_EQ(result, static_cast<int>(c.Expected.size()) + terminator);
        EXPECT_EQ(out.substr(0, c.Expected.size()), c.Expected);
        // The filler is not zero, so these bytes prove that a full-width terminator was written
        // right behind the text.
        EXPECT_EQ(out.substr(c.Expected.size(), terminator), std::string(terminator, '\0'));
        // Measuring walks the same source and must stop at the same cut-off character, without
        // touching the memory behind it.
        EXPECT_EQ(CharCode_ConvertString(source.Data, units, c.SourceCode, nullptr, 0, c.DestinationCode), result);
    }
}

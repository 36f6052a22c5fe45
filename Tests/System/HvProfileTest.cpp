// Profile files: sections, keys, lists, character codes and damaged images.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvChar.h"
#include "HvProfile.h"
#include "HvTestGuarded.h"

#include <cstring>
#include <string>

using namespace Harvo;

namespace {

using GuardedImage = HarvoTest::GuardedBytes;

// Runs one lookup and returns its result as a string built from the returned length, not from a
// terminator, so a wrong length shows up in the comparison. A negative result becomes a text that
// no case expects.
std::string Read(const std::string& image, const char* section, const char* key, const char* defaultText = "dflt",
                 int code = -1)
{
    GuardedImage guarded(image);
    char buffer[256];
    memset(buffer, 'x', sizeof(buffer));
    int units = ReadIniStringFromMemory(section, key, defaultText, buffer, sizeof(buffer), guarded.Data, guarded.Size, code);
    if (units < 0) return "<error>";
    return std::string(buffer, static_cast<size_t>(units));
}

} // namespace

TEST(Profile, ValuesKeysAndSections)
{
    // The cases fix the format's rules. A semicolon after a value belongs to the value, spaces
    // around names and values are trimmed, and section names are case-sensitive. A line without an
    // equals sign is no key, while a key with nothing after the sign has an empty value, not the
    // default. A lone opening bracket ends the section before it, but a lone closing one does not.
    // A two-byte character cut off by the end of the image is dropped.
    struct CASE {
        const char* Image;
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"[Graphics]\r\nWidth = 640 ; screen\r\n", "Graphics", "Width", "640 ; screen"},
        {"[Graphics]\nWidth 640\n", "Graphics", "Width", "dflt"},
        {"[ Graphics ]\nWidth=1\n", "Graphics", "Width", "1"},
        {"[graphics]\nWidth=1\n", "Graphics", "Width", "dflt"},
        {"; comment\n[A]\nx=1\n[B]\nx=2\n", "B", "x", "2"},
        {"[A]\nx=\n", "A", "x", ""},
        {"[A]\nx=   \t\n", "A", "x", ""},
        {"[A]\ny=1\n[B]\nx=2\n", "A", "x", "dflt"},
        {"[A]\nx=last line without end", "A", "x", "last line without end"},
        {"", "A", "x", "dflt"},
        {"[A", "A", "x", "dflt"},
        {"[A]\nx", "A", "x", "dflt"},
        {"[A]\n=\n==\n]\nx=ok\n", "A", "x", "ok"},
        {"[A]\n=\n[\nx=ok\n", "A", "x", "dflt"},
        {"[A]\nx=a\x81", "A", "x", "a"},
        {"[A\x81", "A", "x", "dflt"},
    };
    for (const CASE& c : cases) EXPECT_EQ(Read(c.Image, c.Section, c.Key), c.Expected) << c.Image;
}

TEST(Profile, ListsSectionsAndKeys)
{
    GuardedImage image("[A]\nk1=1\nno equals\nk2 = 2\n[B]\nk3=3\n[]\n");
    char buffer[64];
    // The count covers each name with its terminator, here 2 + 2, but not the extra zero that
    // closes the list, so the comparison looks at 5 bytes. The empty section name is left out.
    EXPECT_EQ(ReadIniStringFromMemory(nullptr, nullptr, nullptr, buffer, sizeof(buffer), image.Data, image.Size, -1), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("A\0B\0\0", 5));
    // Two names of two characters and their terminators make 6. The line without an equals sign is
    // skipped, and k3 belongs to the next section.
    EXPECT_EQ(ReadIniStringFromMemory("A", nullptr, nullptr, buffer, sizeof(buffer), image.Data, image.Size, -1), 6);
    EXPECT_EQ(std::string(buffer, 7), std::string("k1\0k2\0\0", 7));
    // A buffer of one byte has room only for the closing zero.
    EXPECT_EQ(ReadIniStringFromMemory(nullptr, nullptr, nullptr, buffer, 1, image.Data, image.Size, -1), 0);

    // An empty key would end the list early and hide the keys after it.
    GuardedImage emptyKey("[A]\n=1\n = 2\nk=3\n");
    EXPECT_EQ(ReadIniStringFromMemory("A", nullptr, nullptr, buffer, sizeof(buffer), emptyKey.Data, emptyKey.Size, -1), 2);
    EXPECT_EQ(std::string(buffer, 3), std::string("k\0\0", 3));
}

// The default is the caller's own text: a file whose code cannot hold it leaves it whole.
TEST(Profile, TheDefaultComesBackAsGiven)
{
    CHAR_CODE_SETTINGS saved = CharCodeSettings;
    // The application's code is set apart from the code passed for each file, so a default that
    // went through the file's code would come back changed.
    CharCode_SetCharCode(CHAR_CODE_CP932);
    const char* japanese = "\x8A\xF9\x92\xE8";
    struct CASE {
        const char* Image;
        int FileCode;
    } cases[] = {{"[A]\nx=1\n", CHAR_CODE_CP1252}, {"[B]\n", CHAR_CODE_CP1252}, {"[A]\n", CHAR_CODE_CP932},
                 {"\xEF\xBB\xBF[A]\n", CHAR_CODE_CP932}};
    for (const CASE& c : cases) EXPECT_EQ(Read(c.Image, "A", "y", japanese, c.FileCode), japanese) << c.Image;
    CharCodeSettings = saved;
}

TEST(Profile, IntegersAndByteOrderMarks)
{
    std::string text = "[Count]\nvalue=-12\n";
    // The size leaves out the string's terminator, so the parser has to stop by the size given.
    EXPECT_EQ(ReadIniIntFromMemory("Count", "value", 7, text.data(), text.size(), -1), -12);
    EXPECT_EQ(ReadIniIntFromMemory("Count", "missing", 7, text.data(), text.size(), -1), 7);
    EXPECT_EQ(ReadIniIntFromMemory(nullptr, "value", 7, text.data(), text.size(), -1), 7);

    std::u16string wide = u"\xFEFF[W]\r\nname=abc\r\n";
    // The size is in bytes, two for each UTF-16 unit, and includes the byte-order mark.
    std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    EXPECT_EQ(Read(bytes, "W", "name", "dflt", CHAR_CODE_CP1252), "abc") << "the byte-order mark decides";
    // No code is passed here. The mark must also be skipped, or the first line would not start
    // with the bracket of its section.
    EXPECT_EQ(Read("\xEF\xBB\xBF[U]\nv=1\n", "U", "v"), "1");
}

TEST(Profile, SmallBuffersStayTerminated)
{
    GuardedImage image("[A]\nx=abcdefgh\n");
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    // Four bytes hold three characters and the terminator. The result is the length copied, 3, not
    // the full length of 8.
    EXPECT_EQ(ReadIniStringFromMemory("A", "x", nullptr, buffer, 4, image.Data, image.Size, -1), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x') << "nothing is written past the buffer";
    EXPECT_EQ(ReadIniStringFromMemory("A", "x", nullptr, buffer, 1, image.Data, image.Size, -1), 0);
    EXPECT_EQ(buffer[0], 0);
}

// A missing image with a size is refused before anything is read from it.
TEST(Profile, AMissingImageIsRefused)
{
    char buffer[8] = "x";
    // The string forms report -1 even though a default is given; the integer form has no value to
    // spare for an error and returns its default.
    EXPECT_EQ(ReadIniStringFromMemory("A", "x", "d", buffer, sizeof(buffer), nullptr, 16, -1), -1);
    EXPECT_EQ(ReadIniStringFromMemory(nullptr, nullptr, nullptr, buffer, sizeof(buffer), nullptr, 16, -1), -1);
    EXPECT_EQ(ReadIniIntFromMemory("A", "x", 5, nullptr, 16, -1), 5);
}

TEST(Profile, FilesAreReadWhole)
{
    char path[MAX_PATH];
    // GetTempPathA ends the path with a backslash, so the file name is appended directly.
    GetTempPathA(MAX_PATH, path);
    strcat(path, "harvo-profile-test.ini");
    FILE* file = fopen(path, "wb");
    fputs("[File]\nanswer=42\n", file);
    fclose(file);
    char buffer[16];
    EXPECT_EQ(ReadIniString("File", "answer", nullptr, buffer, sizeof(buffer), path, -1), 2);
    EXPECT_STREQ(buffer, "42");
    EXPECT_EQ(ReadIniInt("File", "answer", 0, path, -1), 42);
    remove(path);
    // With the file gone the string form reports an error, -1, where an empty value would give 0.
    EXPECT_EQ(ReadIniString("File", "answer", nullptr, buffer, sizeof(buffer), path, -1), -1);
}

TEST(Profile, LengthFormsCopyTheirTexts)
{
    std::string image = "[Section]\nkey=value\n";
    char buffer[16];
    // The lengths 7 and 3 stop before the extra characters, so the lookup succeeds only if the
    // texts are cut there and not read to their terminators.
    EXPECT_EQ(ReadIniStringFromMemoryLen("Section!", 7, "key?", 3, nullptr, 0, buffer, sizeof(buffer), image.data(),
                                         image.size(), -1),
              5);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(ReadIniIntFromMemoryLen("Section", 7, "nokey", 5, 9, image.data(), image.size(), -1), 9);
}

// An application whose character code has two-byte units gives its texts, lengths and buffers in those
// units: sections, keys and defaults are measured by units, never up to their first zero byte.
TEST(Profile, TextsOfTwoByteUnits)
{
    CHAR_CODE_SETTINGS saved = CharCodeSettings;
    CharCode_SetCharCode(CHAR_CODE_UTF16LE);
    // The cast only changes the pointer's type; the result points into the string passed in, which
    // must outlive the call. In this code the G of Graphics is the bytes 47 00, so a byte-wise
    // length would stop after one character.
    auto narrow = [](const std::u16string& text) { return reinterpret_cast<const char*>(text.c_str()); };
    const std::u16string longSection(600, u's');
    // The image is UTF-8 by its mark while the application uses UTF-16, so names and values have
    // to be converted between the two. The 600-character section is there for the heap path tested
    // below.
    const std::string image = "\xEF\xBB\xBF[Graphics]\nScreenWidth=640\n[" + std::string(600, 's') + "]\nk=long\n";
    char16_t buffer[32];
    char* out = reinterpret_cast<char*>(buffer);
    const std::u16string graphics = u"Graphics", width = u"ScreenWidth", height = u"Height", fallback = u"default";
    // The buffer size is given in bytes, 64 here, but the result counts units: 3 for 640, which
    // takes 6 bytes.
    EXPECT_EQ(ReadIniStringFromMemory(narrow(graphics), narrow(width), nullptr, out, sizeof(buffer), image.data(),
                                      image.size(), -1),
              3);
    EXPECT_EQ(std::u16string(buffer), u"640");
    // The key is missing, so the default is copied, and its length is also counted in units: 7,
    // not 14.
    EXPECT_EQ(ReadIniStringFromMemory(narrow(graphics), narrow(height), narrow(fallback), out, sizeof(buffer),
                                      image.data(), image.size(), -1),
              7);
    EXPECT_EQ(std::u16string(buffer), u"default");
    // The length forms copy whole units, on the stack and, past 512 units, on the heap.
    const std::u16string graphicsMore = u"Graphics!", widthMore = u"ScreenWidthX", key = u"k";
    // The lengths are units as well: 8 and 11 cut off the trailing exclamation mark and X.
    EXPECT_EQ(ReadIniStringFromMemoryLen(narrow(graphicsMore), 8, narrow(widthMore), 11, nullptr, 0, out,
                                         sizeof(buffer), image.data(), image.size(), -1),
              3);
    EXPECT_EQ(std::u16string(buffer), u"640");
    // At 600 units the section name is past the 512-unit limit, while the one-unit key stays under
    // it, so one call takes both paths.
    EXPECT_EQ(ReadIniStringFromMemoryLen(narrow(longSection), 600, narrow(key), 1, nullptr, 0, out, sizeof(buffer),
                                         image.data(), image.size(), -1),
              4);
    EXPECT_EQ(std::u16string(buffer), u"long");
    EXPECT_EQ(ReadIniIntFromMemoryLen(narrow(graphicsMore), 8, narrow(widthMore), 11, 5, image.data(), image.size(), -1),
              640);
    CharCodeSettings = saved;
}

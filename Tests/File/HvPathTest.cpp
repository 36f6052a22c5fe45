// Path utilities: absolute and relative paths, splitting, elements, wildcard
// matching and separators.
#include "HvChar.h"
#include "HvFile.h"
#include "HvChar.h"
#include "HvDirectory.h"
#include "HvString.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace Harvo;

namespace {

// The size is handed over in bytes, not in units. A failed check does not leave the function, and
// the zeroed buffer keeps the returned text terminated even then.
std::wstring Absolute(const wchar_t* path, const wchar_t* base = L"C:\\work\\")
{
    wchar_t out[1024] = {};
    EXPECT_EQ(File_MakeAbsolutePathW(path, out, sizeof(out), base), 0);
    return out;
}

} // namespace

TEST(Path, AbsolutePaths)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"data\\a.png", L"C:\\work\\data\\a.png"},
        {L".\\x\\..\\y", L"C:\\work\\y"},
        {L"\\tmp\\a", L"C:\\tmp\\a"},
        {L"D:b\\c", L"D:\\b\\c"},
        {L"C:\\a\\..\\..\\b", L"C:\\b"},
        {L"//srv/share/f", L"\\\\srv\\share\\f"},
        {L"a\\..", L"C:\\work\\a\\.."},
        {L"a//b///c", L"C:\\work\\a\\b\\c"},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(Absolute(path), expected) << std::wstring(path).size();
    // A null path gives the base as it stands, its trailing back slash included.
    EXPECT_EQ(Absolute(nullptr), L"C:\\work\\");
    // A result that does not fit is refused, never cut to another path.
    wchar_t small[8] = {L'?'};
    // "C:\abcdefgh" takes 11 units and a terminator, but the buffer holds 8. The question mark put
    // there beforehand shows that a refusal empties the buffer.
    EXPECT_EQ(File_MakeAbsolutePathW(L"abcdefgh", small, sizeof(small), L"C:\\"), -1);
    EXPECT_EQ(small[0], 0);
    std::wstring element(1600, L'x');
    wchar_t out[4096];
    // The buffer of 4096 units could hold this result, so the refusal comes from the 1600-unit
    // element itself: a large buffer does not lift the inner limit.
    EXPECT_EQ(File_MakeAbsolutePathW(element.c_str(), out, sizeof(out), L"C:\\"), -1);
}

// The direct builder computes on narrow strings: the same results, and Shift-JIS
// characters whose second byte is 0x5C stay whole in elements, in the base's
// trailing separator and in "..".
TEST(Path, DirectAbsolutePathsOnNarrowStrings)
{
    // The character code is a global setting that the narrow functions read. The checks that
    // follow do not leave the test early, so the restore at the end is reached.
    int saved = CharCodeSettings.CharCode;
    CharCodeSettings.CharCode = CHAR_CODE_CP932;
    struct Case {
        const char* Path;
        const char* Base;
        const char* Expected;
    } cases[] = {
        {"data\\a.png", "C:\\work\\", "C:\\work\\data\\a.png"},
        {".\\x\\..\\y", "C:\\work\\", "C:\\work\\y"},
        {"\\tmp\\a", "C:\\work\\", "C:\\tmp\\a"},
        {"D:b\\c", "C:\\work\\", "D:\\b\\c"},
        {"C:\\a\\..\\..\\b", "C:\\work\\", "C:\\b"},
        {"//srv/share/f", "C:\\work\\", "\\\\srv\\share\\f"},
        {"a\\..", "C:\\work\\", "C:\\work\\a\\.."},
        {"\x95\x5C", "C:\\work\\", "C:\\work\\\x95\x5C"},
        {"a", "C:\\\x95\x5C", "C:\\\x95\x5C\\a"},
        {"..\\x", "C:\\\x95\x5C", "C:\\x"},
        {nullptr, "C:\\\x95\x5C", "C:\\\x95\x5C"},
    };
    for (const Case& c : cases) {
        char out[256] = {};
        EXPECT_EQ(File_MakeAbsolutePathDirect(c.Path, out, sizeof(out), c.Base), 0);
        EXPECT_STREQ(out, c.Expected) << (c.Path != nullptr ? c.Path : "(null)");
    }
    char small[8] = {'?'};
    EXPECT_EQ(File_MakeAbsolutePathDirect("abcdefgh", small, sizeof(small), "C:\\"), -1);
    EXPECT_EQ(small[0], 0);
    std::string element(1600, 'x');
    char out[4096];
    EXPECT_EQ(File_MakeAbsolutePathDirect(element.c_str(), out, sizeof(out), "C:\\"), -1);
    CharCodeSettings.CharCode = saved;
}

TEST(Path, NarrowFullSplit)
{
    char absolute[64], directory[64], name[64], stem[64], extension[64];
    ASSERT_EQ(File_SplitFullPath("data\\..\\img\\a.tar.gz", absolute, sizeof(absolute), directory, sizeof(directory),
                                 name, sizeof(name), stem, sizeof(stem), extension, sizeof(extension), "C:\\work"),
              0);
    EXPECT_STREQ(absolute, "C:\\work\\img\\a.tar.gz");
    EXPECT_STREQ(directory, "C:\\work\\img");
    EXPECT_STREQ(name, "a.tar.gz");
    EXPECT_STREQ(stem, "a.tar");
    EXPECT_STREQ(extension, "gz");
    // Parts not asked for stay untouched; a part cut to its buffer stays terminated.
    char shortName[4];
    ASSERT_EQ(File_SplitFullPath("b.txt", nullptr, 0, nullptr, 0, shortName, sizeof(shortName), nullptr, 0, nullptr, 0,
                                 "C:\\"),
              0);
    EXPECT_STREQ(shortName, "b.t");
}

// The narrow split holds its parts in bytes: 127 bytes of base name, whatever the characters.
TEST(Path, NarrowExtensionSplitCountsBytes)
{
    int saved = CharCodeSettings.CharCode;
    CharCodeSettings.CharCode = CHAR_CODE_CP932;
    std::string japanese = "a";
    for (int i = 0; i < 70; i++) japanese += "\x82\xA0";
    std::string plain(200, 'n');
    struct CASE {
        std::string Path, Base, Extension;
    } cases[] = {{japanese + ".e", japanese.substr(0, 127), "e"}, {"d\\" + plain, plain, ""},
                 {plain + ".txt", plain.substr(0, 127), "txt"}};
    for (const CASE& c : cases) {
        char base[256], extension[256];
        EXPECT_EQ(File_SplitExtension(c.Path.c_str(), base, sizeof(base), extension, sizeof(extension)), 0);
        EXPECT_EQ(std::string(base), c.Base) << c.Path;
        EXPECT_STREQ(extension, c.Extension.c_str()) << c.Path;
    }
    CharCodeSettings.CharCode = saved;
}

TEST(Path, AppendingABackslash)
{
    struct Case {
        const wchar_t* Folder;
        size_t Units;
        int Result;
        const wchar_t* After;
    };
    for (Case c : {Case{L"C:\\a", 64, 0, L"C:\\a\\"}, Case{L"C:\\a\\", 64, 0, L"C:\\a\\"}, Case{L"", 64, 0, L"\\"},
                   Case{L"x/y", 64, 0, L"x/y\\"}, Case{L"abc", 5, 0, L"abc\\"}, Case{L"abc", 4, -1, L"abc"},
                   Case{L"ab\\", 3, 0, L"ab\\"}}) {
        wchar_t folder[64];
        wcscpy(folder, c.Folder);
        EXPECT_EQ(File_AppendBackslashW(folder, c.Units * sizeof(wchar_t)), c.Result) << c.Folder;
        EXPECT_STREQ(folder, c.After);
    }
}

TEST(Path, SplittingAndElements)
{
    struct Split {
        const wchar_t* Path;
        const wchar_t* Name;
        const wchar_t* Directory;
    };
    for (Split s : {Split{L"C:\\a\\b.txt", L"b.txt", L"C:\\a"}, Split{L"C:b", L"b", L"C"}, Split{L"b", L"b", L""},
                    Split{L"C:", L"", L"C"}, Split{L"x/y/z", L"z", L"x/y"}}) {
        wchar_t name[64], directory[64];
        File_SplitPathW(s.Path, name, sizeof(name), directory, sizeof(directory));
        EXPECT_STREQ(name, s.Name);
        EXPECT_STREQ(directory, s.Directory);
    }
    struct Extension {
        const wchar_t* Path;
        const wchar_t* Base;
        const wchar_t* Ext;
    };
    for (Extension e : {Extension{L"a.tar.gz", L"a.tar", L"gz"}, Extension{L".cfg", L"", L"cfg"},
                        Extension{L"dir.d\\name.", L"name", L""}, Extension{L"noext", L"noext", L""}}) {
        wchar_t base[64], ext[64];
        File_SplitExtensionW(e.Path, base, sizeof(base), ext, sizeof(ext));
        EXPECT_STREQ(base, e.Base);
        EXPECT_STREQ(ext, e.Ext);
    }
    // A name without a dot is the base name whole; only the parts of a split are held in 128 units.
    std::wstring longName(200, L'n');
    wchar_t base[256], ext[256];
    File_SplitExtensionW(longName.c_str(), base, sizeof(base), ext, sizeof(ext));
    EXPECT_EQ(std::wstring(base), longName);
    File_SplitExtensionW((longName + L".x").c_str(), base, sizeof(base), ext, sizeof(ext));
    EXPECT_EQ(std::wstring(base), longName.substr(0, 127));
    EXPECT_STREQ(ext, L"x");
    wchar_t element[64];
    EXPECT_EQ(File_CopyPathElementW(L"abc\\def", element, sizeof(element)), 3);
    EXPECT_STREQ(element, L"abc");
    EXPECT_EQ(File_CopyPathElementW(L"abcdef", element, 4 * sizeof(wchar_t)), 3);
    EXPECT_EQ(File_CopyPathElementW(L"abc", element, 1), 0);
    EXPECT_EQ(File_CopyPathRootW(L"\\\\server\\share", element, sizeof(element)), 8);
    EXPECT_STREQ(element, L"\\\\server");
    EXPECT_EQ(File_CopyPathRootW(L"\\dir\\x", element, sizeof(element)), 4);
    EXPECT_STREQ(element, L"\\dir");
}

TEST(Path, RelativePaths)
{
    struct Case {
        const wchar_t* Path;
        const wchar_t* Base;
        const wchar_t* Expected;
    };
    for (Case c : {Case{L"C:\\a\\x\\f.txt", L"C:\\a\\b\\c", L"..\\..\\x\\f.txt"},
                   Case{L"C:\\a\\f.txt", L"C:\\a\\b\\c\\", L"..\\..\\f.txt"},
                   Case{L"C:\\a\\b\\c\\d\\f.txt", L"C:\\a\\b\\c", L"d\\f.txt"},
                   Case{L"D:\\f.txt", L"C:\\a\\b\\c", L"D:\\f.txt"}, Case{L"C:\\a\\f.txt", L"C:\\a", L"f.txt"},
                   Case{L"C:\\a\\f.txt", L"c:\\a", L"C:\\a\\f.txt"}}) {
        wchar_t out[256];
        EXPECT_EQ(File_MakeRelativePathW(c.Path, c.Base, out, sizeof(out)), 0);
        EXPECT_STREQ(out, c.Expected) << c.Path;
    }
}

TEST(Path, WildcardsAndSeparators)
{
    struct Case {
        const wchar_t* String;
        const wchar_t* Pattern;
        int Result;
    };
    for (Case c : {Case{L"abc", L"a?c", 0}, Case{L"abc", L"*c", 0}, Case{L"abc", L"*d", -1}, Case{L"ab", L"abc", -1},
                   Case{L"abcd", L"abc", 1}, Case{L"", L"*", 0}, Case{L"a", L"a*", 0}, Case{L"a.b.c", L"*.c", 0},
                   Case{L"ABC", L"abc", -1}}) {
        EXPECT_EQ(File_MatchWildcardW(c.String, c.Pattern), c.Result) << c.String << L" " << c.Pattern;
    }
    wchar_t path[16] = L"dir";
    File_AddTrailingSeparatorW(path, sizeof(path));
    EXPECT_STREQ(path, L"dir\\");
    File_AddTrailingSeparatorW(path, sizeof(path));
    EXPECT_STREQ(path, L"dir\\");
    wchar_t slashes[] = L"a\\b\\c";
    File_BackslashToSlashW(slashes);
    EXPECT_STREQ(slashes, L"a/b/c");
}

TEST(Path, NarrowSeparatorsSkipTrailBytesOfTwoByteCharacters)
{
    int saved = CharCodeSettings.CharCode;
    CharCodeSettings.CharCode = CHAR_CODE_CP932;
    // 0x95 0x5C is one Shift-JIS character whose second byte looks like a back slash.
    char text[] = "\x95\x5C\\a";
    File_BackslashToSlash(text);
    EXPECT_STREQ(text, "\x95\x5C/a");
    char path[8] = "\x95\x5C";
    File_AddTrailingSeparator(path, sizeof(path));
    EXPECT_STREQ(path, "\x95\x5C\\");
    File_AddTrailingSeparator(path, sizeof(path));
    EXPECT_STREQ(path, "\x95\x5C\\");
    CharCodeSettings.CharCode = saved;
}

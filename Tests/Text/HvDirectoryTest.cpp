// Current directory in the narrow and the wide code.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "HvDirectory.h"
#include "HvString.h"

#include <direct.h>

using namespace Harvo;

namespace {

// Works in a fresh folder and puts the settings and the current directory back.
class Directory : public testing::Test {
protected:
    void SetUp() override
    {
        Saved = CharCodeSettings;
        Directory_GetCurrentW(Start, sizeof(Start));
    }
    void TearDown() override
    {
        Directory_SetCurrentW(Start);
        _wrmdir(Folder.c_str());
        CharCodeSettings = Saved;
    }
    CHAR_CODE_SETTINGS Saved;
    wchar_t Start[1024];
    std::wstring Folder;
};

} // namespace

TEST_F(Directory, SetsAndGetsAJapanesePathInShiftJis)
{
    CharCode_SetCharCode(CHAR_CODE_CP932);
    Folder = std::wstring(Start) + L"\\hv_\x3042\x3044";
    ASSERT_EQ(_wmkdir(Folder.c_str()), 0);
    char path[2048];
    ASSERT_GT(CharCode_ConvertString(Folder.c_str(), -1, CHAR_CODE_UTF16LE, path, sizeof(path), CHAR_CODE_CP932), 0);
    ASSERT_EQ(Directory_SetCurrent(path), 0);
    char current[2048];
    EXPECT_EQ(Directory_GetCurrent(current, sizeof(current)), current);
    EXPECT_STREQ(current, path);
    std::string tail = current;
    EXPECT_EQ(tail.substr(tail.size() - 7), "hv_\x82\xA0\x82\xA2");

    wchar_t wide[1024];
    Directory_GetCurrentW(wide, sizeof(wide));
    EXPECT_EQ(Folder, wide);
}

TEST_F(Directory, SmallBuffersAndMissingFolders)
{
    wchar_t small[2] = {L'#', L'#'};
    Directory_GetCurrentW(small, 4);
    EXPECT_EQ(small[0], Start[0]);
    EXPECT_EQ(small[1], 0);
    wchar_t none[1] = {L'#'};
    Directory_GetCurrentW(none, 1);
    EXPECT_EQ(none[0], L'#') << "too small for the terminator: unchanged";

    EXPECT_EQ(Directory_SetCurrentW(L"Z:\\hv_no_such_folder\\deeper"), -1);
    wchar_t after[1024];
    Directory_GetCurrentW(after, sizeof(after));
    EXPECT_STREQ(after, Start);
}

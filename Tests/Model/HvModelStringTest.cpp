// Model strings and paths: owned copies of names, and model file paths split
// into an absolute directory and a file name without its extension.
#include "HvModelTestSupport.h"

#include "HvFile.h"

#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelPaths : public StartedLibrary {};

std::wstring Absolute(const wchar_t* relative)
{
    wchar_t out[1024];
    if (File_MakeAbsolutePathW(relative, out, sizeof out, nullptr) < 0) return L"?";
    return out;
}

std::wstring CurrentDirectory()
{
    wchar_t out[1024] = {};
    File_SourceGetCurrentDir(out, sizeof out);
    return out;
}

TEST_F(ModelPaths, PathsSplitIntoAnAbsoluteDirectoryAndANameWithoutExtension)
{
    struct Case {
        const wchar_t* Path;
        std::wstring Directory;
        const wchar_t* Name;
    };
    const Case cases[] = {
        {L"C:\\models\\hero.x", L"C:\\models", L"hero"},
        {L"C:\\hero.x", Absolute(L"C:\\"), L"hero"},
        {L"C:hero.x", Absolute(L"C:"), L"hero"},
        {L"models/hero.old.x", Absolute(L"models"), L"hero.old"},
        {L"hero.x", CurrentDirectory(), L"hero"},
        {L"hero", CurrentDirectory(), L"hero"},
        {L"\\hero.x", Absolute(L""), L"hero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Path)));
        wchar_t name[64], directory[1024];
        MV1_SplitModelFilePath(c.Path, name, sizeof name, directory, sizeof directory);
        EXPECT_EQ(std::wstring(directory), c.Directory);
        EXPECT_EQ(std::wstring(name), c.Name);
    }
    // A path longer than the work buffers is cut to them.
    const std::wstring longPath = L"C:\\" + std::wstring(3000, L'd') + L"\\" + std::wstring(2000, L'n') + L".x";
    wchar_t longName[4096], longDirectory[4096];
    MV1_SplitModelFilePath(longPath.c_str(), longName, sizeof longName, longDirectory, sizeof longDirectory);
    EXPECT_LT(std::wstring(longName).size(), 1536u);
    EXPECT_EQ(std::wstring(longName).find_first_not_of(L'n'), std::wstring::npos);
    EXPECT_LT(std::wstring(longDirectory).size(), 1024u);
    // A name longer than its buffer is cut to it.
    wchar_t small[4], directory[1024];
    MV1_SplitModelFilePath(L"C:\\models\\hero.x", small, sizeof small, directory, sizeof directory);
    EXPECT_EQ(std::wstring(small), L"her");
    // The extension is cut from the name as it fits: "hero." of "hero.old" loses its dot.
    wchar_t six[6];
    MV1_SplitModelFilePath(L"C:\\models\\hero.old.x", six, sizeof six, directory, sizeof directory);
    EXPECT_EQ(std::wstring(six), L"hero");
}

TEST_F(ModelPaths, NameCopiesAreOwnedBlocks)
{
    wchar_t* wide = nullptr;
    char* narrow = nullptr;
    ASSERT_TRUE(MV1_DupStringW(L"arm_left", &wide));
    ASSERT_TRUE(MV1_DupStringWToA(L"arm_left", &narrow));
    EXPECT_STREQ(wide, L"arm_left");
    EXPECT_STREQ(narrow, "arm_left");
    Memory_Free(wide);
    Memory_Free(narrow);
}

} // namespace

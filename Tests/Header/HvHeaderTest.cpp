// The header test's frame: one library started for the whole run the way an
// application starts it, the leak report read back at the end, and the link
// check over every declared function.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

namespace HarvoHeaderTest {

extern const void* const PublicFunctions[];
extern const size_t PublicFunctionCount;

const std::wstring& Folder()
{
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring path = std::wstring(temp) + L"HarvoHeaderTest\\";
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }();
    return folder;
}

std::string LogText()
{
    std::string text;
    FILE* file = _wfopen((Folder() + L"HeaderLog.txt").c_str(), L"rb");
    if (file == nullptr) return text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
    fclose(file);
    return text;
}

std::vector<unsigned char> MakeBmp(int width, int height, const std::vector<unsigned int>& pixels)
{
    int pitch = (width * 3 + 3) & ~3;
    int size = 54 + pitch * height;
    std::vector<unsigned char> file(size, 0);
    auto put32 = [&](int at, unsigned int value) {
        for (int i = 0; i < 4; i++) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; y++) {
        unsigned char* row = &file[54 + (height - 1 - y) * pitch];
        for (int x = 0; x < width; x++) {
            unsigned int c = pixels[y * width + x];
            row[x * 3] = static_cast<unsigned char>(c);
            row[x * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    return file;
}

namespace {

class StartedLibrary : public testing::Environment {
public:
    void SetUp() override
    {
        Harvo::SetLogTimeStamp(0);
        Harvo::SetLogDirectoryW(Folder().c_str());
        Harvo::SetLogFileNameW(L"HeaderLog.txt");
        Harvo::ChangeWindowMode(1);
        // There is no window manager under Xvfb to make the window active.
        Harvo::SetKeepRunningWhileInactive(1);
        ASSERT_EQ(Harvo::StartLibrary(), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(Harvo::EndLibrary(), 0);
        // The leak report of the shut-down lists every block still held.
        std::string log = LogText();
        EXPECT_NE(std::string::npos, log.find("Alloc num:0\r\n")) << log;
        EXPECT_EQ(std::string::npos, log.find("\tsize:")) << log;
    }
};

const testing::Environment* const Library = testing::AddGlobalTestEnvironment(new StartedLibrary);

} // namespace

// The link of this program is the check; the count only guards the list
// against a header parse that found next to nothing.
TEST(PublicHeaders, EveryDeclaredFunctionIsDefined)
{
    EXPECT_GT(PublicFunctionCount, 1000u);
    for (size_t i = 0; i < PublicFunctionCount; i++) EXPECT_NE(nullptr, PublicFunctions[i]) << i;
}

} // namespace HarvoHeaderTest

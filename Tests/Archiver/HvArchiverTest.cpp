// The package's archiver against the library's reader: HvArchiverTest.sh packs
// a folder of mixed files (stored, compressed, keyed, in subfolders, with
// Japanese names and an empty folder) three ways, and this program reads every
// file and folder back through ordinary paths below each DIR.hva. The folder
// comes in HV_ARCHIVER_CHECK (the script's work folder).
#include "Harvo.h"
#include "HvMemory.h"
#include "HvTestLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The script's work folder as a Windows path (the Unix root is drive Z:).
fs::path WorkFolder()
{
    const char* unix = std::getenv("HV_ARCHIVER_CHECK");
    if (unix == nullptr) return fs::path();
    std::string path = std::string("Z:") + unix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return fs::u8path(path);
}

std::vector<uint8_t> ReadPlainFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string KeyTextIn(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    std::getline(in, text);
    return text;
}

// Reads a whole file through the library's file access: through the archive when the path lies below one.
bool ReadThroughLibrary(const fs::path& path, std::vector<uint8_t>* bytes)
{
    int handle = Harvo::LoadFileToHandleW(path.wstring().c_str(), 0);
    if (handle == -1) return false;
    const uint8_t* image = static_cast<const uint8_t*>(Harvo::GetLoadedFileImage(handle));
    bytes->assign(image, image + Harvo::GetLoadedFileSize(handle));
    Harvo::CloseLoadedFileHandle(handle);
    return true;
}

// The names the library's search lists in a folder, "." and ".." left out; folders end in "/".
std::set<std::string> ListThroughLibrary(const fs::path& folder)
{
    std::set<std::string> names;
    Harvo::FILE_FIND_INFO info;
    std::string pattern = (folder / "*").u8string();
    int64_t find = Harvo::FindFirstFileEntry(pattern.c_str(), &info);
    for (int more = find == -1 ? -1 : 0; more == 0; more = Harvo::FindNextFileEntry(find, &info)) {
        std::string name = info.Name;
        if (name != "." && name != "..") names.insert(name + (info.IsDirectory ? "/" : ""));
    }
    if (find != -1) Harvo::CloseFileEntryFind(find);
    return names;
}

std::set<std::string> ListPlainFolder(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().u8string() + (entry.is_directory() ? "/" : ""));
    }
    return names;
}

struct PackedSet {
    const char* Folder;   // below the work folder: holds DATA.hva
    const char* KeyFile;  // the key text it was packed with, or null for the default
};

// Keyed with a key text of 70 bytes (only 63 count), unkeyed with head-and-tail
// Huffman coding, and keyed with the default key text and every file stored.
const PackedSet SETS[] = {
    {"keyed", "key.txt"},
    {"plain", nullptr},
    {"stored", nullptr},
};

// The library started with narrow text in UTF-8 (the script's names), its blocks counted.
class StartedWithArchives : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(WorkFolder().empty()) << "HV_ARCHIVER_CHECK is not set: run Tests/Archiver/HvArchiverTest.sh";
        blocks_ = Harvo::Memory_GetAllocCount();
        Harvo::SetCharCodeSetting(Harvo::CHAR_CODE_UTF8);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(Harvo::StartLibrary(), 0);
    }
    void TearDown() override
    {
        Harvo::SetArchiveKeyText(nullptr);
        EXPECT_EQ(Harvo::EndLibrary(), 0);
        EXPECT_EQ(Harvo::Memory_GetAllocCount(), blocks_) << "blocks left after EndLibrary";
    }
    int blocks_ = 0;
};

class ArchiverRoundTrip : public StartedWithArchives, public testing::WithParamInterface<PackedSet> {};

TEST_P(ArchiverRoundTrip, EveryFileAndFolderReadsBackThroughTheLibrary)
{
    const fs::path work = WorkFolder();
    const fs::path source = work / "DATA";
    const fs::path archived = work / GetParam().Folder / "DATA";
    ASSERT_TRUE(fs::exists(archived.string() + ".hva"));
    ASSERT_FALSE(fs::exists(archived)) << "no plain folder may answer for the archive";
    if (GetParam().KeyFile != nullptr) {
        ASSERT_EQ(Harvo::SetArchiveKeyText(KeyTextIn(work / GetParam().KeyFile).c_str()), 0);
    }

    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        const fs::path relative = fs::relative(entry.path(), source);
        if (entry.is_directory()) {
            EXPECT_EQ(ListThroughLibrary(archived / relative), ListPlainFolder(entry.path())) << relative.u8string();
            continue;
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadThroughLibrary(archived / relative, &bytes)) << relative.u8string();
        EXPECT_TRUE(bytes == ReadPlainFile(entry.path())) << relative.u8string();
        files++;
    }
    EXPECT_EQ(ListThroughLibrary(archived), ListPlainFolder(source));
    EXPECT_GE(files, 6);
}

INSTANTIATE_TEST_SUITE_P(PackedThreeWays, ArchiverRoundTrip, testing::ValuesIn(SETS),
                         [](const testing::TestParamInfo<PackedSet>& info) { return std::string(info.param.Folder); });

// A keyed archive read with another key text yields nothing of it.
TEST_F(StartedWithArchives, AnotherKeyTextReadsNothing)
{
    const fs::path work = WorkFolder();
    ASSERT_EQ(Harvo::SetArchiveKeyText("not the key text"), 0);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadThroughLibrary(work / "keyed" / "DATA" / "text.txt", &bytes));
    EXPECT_EQ(Harvo::CheckFileInArchive((work / "keyed" / "DATA.hva").u8string().c_str(), "text.txt"), -1);
}

} // namespace

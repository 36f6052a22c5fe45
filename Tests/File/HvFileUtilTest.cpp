// File utility module: absolute paths (network paths keep both back slashes),
// splits and extensions, the text test at its limits, directory walks with
// their filters and a list that never outgrows its first count, whole-file
// reads bounded by a capacity, the byte scramble and the CRC, and file times
// set without the library's table of entry points.
#include "HvArchiveWriter.h"
#include "HvFileUtil.h"
#include "HvMemory.h"
#include "HvWinAPI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mbctype.h>
#include <set>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Keeps just the low byte of each UTF-16 unit, so the result names the same path as long as the
// text is plain ASCII.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(char(c));
    return out;
}

} // namespace

TEST(FileUtil, AbsolutePaths)
{
    // With the base C:\WORK, "D:Y" starts at the root of its own drive and ignores the base, and
    // surplus ".." elements stop at the root. An inner ".." takes the element before it away,
    // while one that ends the path stays as text. In a network path the server name survives the
    // "..", so "//server/share/../f" loses just the share.
    const struct {
        const char* Path;
        const char* Expected;
    } cases[] = {
        {"A\\B", "C:\\WORK\\A\\B"},     {"..\\X", "C:\\X"},          {"\\X", "C:\\X"},
        {"D:Y", "D:\\Y"},               {"D:\\Y\\.\\Z", "D:\\Y\\Z"}, {"A\\..\\B", "C:\\WORK\\B"},
        {"A\\..", "C:\\WORK\\A\\.."},   {"A//B/", "C:\\WORK\\A\\B"}, {"..\\..\\..\\Q", "C:\\Q"},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\f.txt"},
        {"//server/share/../f", "\\\\server\\f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        char out[FILEUTIL_PATH_BYTES];
        EXPECT_EQ(FileUtil_MakeFullPath(c.Path, out, "C:\\WORK"), 0);
        EXPECT_STREQ(out, c.Expected);
    }
    char out[FILEUTIL_PATH_BYTES];
    // A null path asks for the current directory itself.
    EXPECT_EQ(FileUtil_MakeFullPath(nullptr, out, "C:\\WORK"), 0);
    EXPECT_STREQ(out, "C:\\WORK");
    // A base that already ends in a back slash must not gain a second one.
    EXPECT_EQ(FileUtil_MakeFullPath("X", out, "C:\\"), 0);
    EXPECT_STREQ(out, "C:\\X");
    // A current directory on the network has no drive to lend a rooted path: its first two characters
    // would turn the path into a network one.
    EXPECT_EQ(FileUtil_MakeFullPath("\\X", out, "\\\\srv\\share"), 0);
    EXPECT_STREQ(out, "\\X");
    // Too long for the buffers: refused, not cut.
    std::string longPath(2000, 'a');
    EXPECT_EQ(FileUtil_MakeFullPath(longPath.c_str(), out, "C:\\WORK"), -1);
    EXPECT_STREQ(out, "");
    std::string manyParts;
    // 300 elements of five bytes make 1500 bytes. No single element is long here, so the refusal
    // has to come from the path as a whole, unlike the 2000-byte element above.
    for (int i = 0; i < 300; i++) manyParts += "abcd\\";
    EXPECT_EQ(FileUtil_MakeFullPath(manyParts.c_str(), out, "C:\\WORK"), -1);
}

TEST(FileUtil, SplitsAndExtensions)
{
    char name[FILEUTIL_NAME_BYTES], directory[FILEUTIL_PATH_BYTES];
    // The last back slash, slash or colon is the split point and goes to neither part, which is
    // why "C:B" leaves the directory "C" without its colon.
    const struct {
        const char* Path;
        const char* Name;
        const char* Directory;
    } splits[] = {{"C:\\A\\B.TXT", "B.TXT", "C:\\A"}, {"C:B", "B", "C"}, {"plain", "plain", ""}, {"a/b", "b", "a"}};
    for (const auto& c : splits) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(FileUtil_SplitDirName(c.Path, name, directory), 0);
        EXPECT_STREQ(name, c.Name);
        EXPECT_STREQ(directory, c.Directory);
    }
    char base[FILEUTIL_NAME_BYTES], ext[FILEUTIL_NAME_BYTES], out[FILEUTIL_PATH_BYTES];
    // The name is cut at its last dot, and a dot in a directory does not count: "C:\A.D\B" below
    // has an empty extension.
    EXPECT_EQ(FileUtil_SplitNameExt("C:\\A.D\\B.TAR.GZ", base, ext), 0);
    EXPECT_STREQ(base, "B.TAR");
    EXPECT_STREQ(ext, "GZ");
    EXPECT_EQ(FileUtil_SplitNameExt("C:\\A.D\\B", base, ext), 0);
    EXPECT_STREQ(base, "B");
    EXPECT_STREQ(ext, "");
    // In contrast to the split above, this call takes whatever follows the last dot of the whole
    // string, so a dotted directory with an undotted name yields "D\B". Callers that need the
    // extension of the name have to use the split.
    EXPECT_EQ(FileUtil_GetExtension("C:\\A.D\\B", out), 0);
    EXPECT_STREQ(out, "D\\B");
    // The buffer comes before the new extension here, but after it in FileUtil_SetExtension below.
    EXPECT_EQ(FileUtil_ReplaceExtension("B.TXT", out, "DAT"), 0);
    EXPECT_STREQ(out, "B.DAT");
    EXPECT_EQ(FileUtil_ReplaceExtension("C:\\X\\B.TXT", out, "DAT"), 0);
    EXPECT_STREQ(out, "C:\\X\\B.DAT");
    EXPECT_EQ(FileUtil_SetExtension("a.b.c", "png", out), 0);
    EXPECT_STREQ(out, "a.b.png");
    // Without a dot there is nothing to replace, so the dot and the extension are appended.
    EXPECT_EQ(FileUtil_SetExtension("abc", "png", out), 0);
    EXPECT_STREQ(out, "abc.png");

    char absolute[FILEUTIL_PATH_BYTES];
    // The path is made absolute first and then split: ".." removes V from C:\W\V, giving
    // C:\W\q\r.s, and the directory, name, base and extension all come from that result.
    EXPECT_EQ(FileUtil_AnalysePath("..\\q\\r.s", absolute, directory, name, base, ext, "C:\\W\\V"), 0);
    EXPECT_STREQ(absolute, "C:\\W\\q\\r.s");
    EXPECT_STREQ(directory, "C:\\W\\q");
    EXPECT_STREQ(name, "r.s");
    EXPECT_STREQ(base, "r");
    EXPECT_STREQ(ext, "s");

    // The calls below edit the text in place and are told no capacity, so the array must have room
    // for one more character and the terminator.
    char text[16] = "abc\\";
    FileUtil_AppendSeparator(text);
    EXPECT_STREQ(text, "abc\\");
    FileUtil_TrimChar(text, '\\');
    EXPECT_STREQ(text, "abc");
    FileUtil_AppendCharOnce(text, '/');
    EXPECT_STREQ(text, "abc/");
    // An empty text stays empty. A separator added to it would turn "here" into the root of the
    // drive.
    text[0] = 0;
    FileUtil_AppendSeparator(text);
    EXPECT_STREQ(text, "");
}

TEST(FileUtil, DoubleByteNamesHideNoSeparators)
{
    // The multibyte code page is state of the whole process, so it is saved here and put back at
    // the end; later tests would otherwise split their names under page 932.
    int saved = _getmbcp();
    ASSERT_EQ(_setmbcp(932), 0);
    // 0x95 0x5C is one character whose second byte looks like a back slash.
    char name[FILEUTIL_NAME_BYTES], directory[FILEUTIL_PATH_BYTES], out[FILEUTIL_PATH_BYTES];
    // A search by bytes would take the final 0x5C for the last separator and return an empty name.
    EXPECT_EQ(FileUtil_SplitDirName("C:\\D\\\x95\x5C", name, directory), 0);
    EXPECT_STREQ(name, "\x95\x5C");
    // The ".." has to remove both bytes of the character. Were 0x5C read as a separator, a stray
    // 0x95 would be left in the path.
    EXPECT_EQ(FileUtil_MakeFullPath("\x95\x5C\\..\\x", out, "C:\\W"), 0);
    EXPECT_STREQ(out, "C:\\W\\x");
    EXPECT_EQ(FileUtil_MakeFullPath("\x95\x5C\\y", out, "C:\\W"), 0);
    EXPECT_STREQ(out, "C:\\W\\\x95\x5C\\y");
    _setmbcp(saved);
}

TEST(FileUtil, TextTest)
{
    // Tab, CR and LF pass, but other control bytes such as NUL and form feed make the data binary.
    // Bytes are judged as Shift-JIS: 0xB1 stands alone as a half-width character, 0x82 needs a
    // partner, and neither 0x20 nor 0x7F can be one, whereas the letter 0x41 can. The data is held
    // in std::string with its size, so that a single NUL byte can be a case.
    const struct {
        std::string Data;
        int Text;
    } cases[] = {
        {"", 1},
        {"plain\ttext\r\n", 1},
        {std::string(1, '\0'), 0},
        {"form\ffeed", 0},
        {"\x82\xA0\x83\x41", 1},
        {"\xB1\xB2\xDF", 1},
        {"ends with lead \x82", 0},
        {"\x82\x20", 0},
        {"\x81\x7F", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Data);
        EXPECT_EQ(FileUtil_IsTextData(c.Data.data(), int(c.Data.size())), c.Text);
    }
    // A lead byte last of the examined 8192: its partner is read only when
    // the data holds it.
    std::vector<char> data(8193, 'a');
    // Index 8191 is the last byte examined and 8192 the first one beyond. With a size of 8193 the
    // pair is complete; with 8192 the lead byte has no partner and the data is not text.
    data[8191] = '\x82';
    data[8192] = '\xA0';
    EXPECT_EQ(FileUtil_IsTextData(data.data(), 8193), 1);
    EXPECT_EQ(FileUtil_IsTextData(data.data(), 8192), 0);
    // The byte past the limit is checked as a partner, not merely required to exist.
    data[8192] = '\x01';
    EXPECT_EQ(FileUtil_IsTextData(data.data(), 8193), 0);

    ScratchDirectory scratch;
    // The character straddles the 8192-byte limit again, this time read from a file. The zero at
    // 15000 lies beyond the examined part and so does not make the file binary.
    std::vector<uint8_t> file(20000, 'a');
    file[8191] = 0x82;
    file[8192] = 0xA0;
    file[15000] = 0;
    scratch.Write(L"long.txt", file);
    scratch.Write(L"bin.dat", {1, 2, 3});
    EXPECT_EQ(FileUtil_IsTextFile(Narrow(scratch.Join(L"long.txt")).c_str()), 1);
    EXPECT_EQ(FileUtil_IsTextFile(Narrow(scratch.Join(L"bin.dat")).c_str()), 0);
    // A file that cannot be opened gives -1, so a caller testing for nonzero would take it for
    // text.
    EXPECT_EQ(FileUtil_IsTextFile(Narrow(scratch.Join(L"none")).c_str()), -1);
}

TEST(FileUtil, WholeFilesAndTheirCapacity)
{
    ScratchDirectory scratch;
    std::string path = Narrow(scratch.Join(L"w.bin"));
    EXPECT_EQ(FileUtil_WriteFile(path.c_str(), "0123456789", 10), 0);
    char buffer[16];
    // The filler shows which bytes a read has touched.
    memset(buffer, '#', sizeof(buffer));
    size_t size = 0;
    // A null buffer with no capacity asks for the size alone, so a caller can allocate and then
    // read.
    EXPECT_EQ(FileUtil_ReadFile(path.c_str(), nullptr, 0, &size), 0);
    EXPECT_EQ(size, 10u);
    // Nine bytes cannot hold ten: the read is refused before anything reaches the buffer, not cut
    // short.
    EXPECT_EQ(FileUtil_ReadFile(path.c_str(), buffer, 9, &size), -1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(FileUtil_ReadFile(path.c_str(), buffer, 10, &size), 0);
    EXPECT_EQ(0, memcmp(buffer, "0123456789", 10));
    // The filler is still there after an exact fit, so no terminator is added and the data must
    // not be used as a C string.
    EXPECT_EQ(buffer[10], '#');

    void* block = nullptr;
    EXPECT_EQ(FileUtil_LoadFile(path.c_str(), &block, &size), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, memcmp(block, "0123456789", 10));
    // The call takes the address of the pointer so that it can clear it after freeing the block.
    EXPECT_EQ(FileUtil_FreeBlock(&block), 0);
    EXPECT_EQ(block, nullptr);
    std::string empty = Narrow(scratch.Join(L"e.bin"));
    EXPECT_EQ(FileUtil_WriteFile(empty.c_str(), "", 0), 0);
    // An empty file counts as a failure to load, just as a missing one does, although writing it
    // succeeded.
    EXPECT_EQ(FileUtil_LoadFile(empty.c_str(), &block, &size), -1);
    EXPECT_EQ(FileUtil_LoadFile((path + "x").c_str(), &block, &size), -1);

    // The expected bytes are those of swapping the two nibbles and complementing: 0x12 becomes
    // 0x21 and then 0xDE. Doing it twice restores the input, so one routine serves both
    // directions.
    uint8_t bytes[3] = {0x12, 0x00, 0xFF};
    FileUtil_ScrambleBytes(bytes, 3);
    EXPECT_EQ(bytes[0], 0xDE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x00);
    FileUtil_ScrambleBytes(bytes, 3);
    EXPECT_EQ(bytes[0], 0x12);
    std::string scrambled = Narrow(scratch.Join(L"s.bin"));
    // Binary mode matters on both sides, since text mode would translate line-end bytes among the
    // scrambled ones. Closing the file flushes it before it is opened again.
    FILE* out = fopen(scrambled.c_str(), "wb");
    FileUtil_WriteScrambled(bytes, 3, out);
    fclose(out);
    // After the write the caller's bytes are in their plain form.
    EXPECT_EQ(bytes[0], 0x12);
    uint8_t back[3] = {};
    FILE* in = fopen(scrambled.c_str(), "rb");
    FileUtil_ReadScrambled(back, 3, in);
    fclose(in);
    EXPECT_EQ(0, memcmp(back, bytes, 3));
    // This is the well-known check value of the standard CRC-32 for these nine digits.
    EXPECT_EQ(FileUtil_Crc32("123456789", 9), 0xCBF43926u);
}

// The module stands apart from the library's allocator: what it hands out
// are the runtime library's blocks, which the caller may give back with free.
TEST(FileUtil, ItsBlocksAreTheRuntimeLibrarys)
{
    ScratchDirectory scratch;
    scratch.Write(L"f.bin", Bytes("0123456789"));
    scratch.Write(L"sub\\g.bin", Bytes("x"));
    int blocks = Memory_GetAllocCount();
    void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(FileUtil_LoadFile(Narrow(scratch.Join(L"f.bin")).c_str(), &block, &size), 0);
    FILE_LIST list = {0, nullptr};
    // Three entries: f.bin, the directory sub and sub\g.bin.
    EXPECT_EQ(FileUtil_CreateFileList(Narrow(scratch.Path()).c_str(), &list, 0, 1, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(FileUtil_IsTextFile(Narrow(scratch.Join(L"f.bin")).c_str()), 1);
    // The count is compared while the block and the list are still held; after the release, a
    // balanced use of the library's allocator would look the same.
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    free(block);
    EXPECT_EQ(FileUtil_ReleaseFileList(&list), 0);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

namespace {

// The callback is a plain function without a user pointer, so it shares these variables with the
// test. A null directory makes it do nothing.
ScratchDirectory* GrowingDirectory = nullptr;
int GrowthCalls = 0;
// Stays -1 until the filling pass reports its total.
int SeenTotal = -1;

// Adds a file while the counting pass runs, so that the filling pass meets
// more entries than were counted.
void GrowDuringCount(int filling, int, int total, const char*, const char*, const char*)
{
    if (GrowingDirectory == nullptr) return;
    if (filling) {
        SeenTotal = total;
        return;
    }
    // The running number gives each call a new name, so each call really adds a file.
    GrowingDirectory->Write(L"sub\\late" + std::to_wstring(GrowthCalls++) + L".txt", Bytes("x"));
}

// A set makes the comparison independent of the order in which the file system lists names.
// RelativeDirectory ends in its own separator, so the two parts are simply joined. Equal names
// would merge, which is why the tests check the returned count as well.
std::set<std::string> Names(const FILE_LIST& list)
{
    std::set<std::string> names;
    for (int i = 0; i < list.Count; i++) names.insert(std::string(list.Entries[i].RelativeDirectory) + list.Entries[i].Name);
    return names;
}

} // namespace


// A write the file system refuses part-way, as a full disk does, fails: a cut
// file is no success. Wine's drive Z: is the Unix root, whose /dev/full takes
// no byte; a block larger than the C library's buffer goes straight to it.
TEST(FileUtil, AShortWriteFails)
{
    const char* full = "Z:\\dev\\full";
    // Where the device cannot be opened, as on a system without that path, the test is skipped
    // instead of failing.
    FILE* probe = fopen(full, "wb");
    if (probe == nullptr) GTEST_SKIP() << "no device that refuses writes here";
    fclose(probe);
    std::vector<char> block(64 * 1024, 'x');
    EXPECT_EQ(FileUtil_WriteFile(full, block.data(), block.size()), -1);
}

TEST(FileUtil, DirectoryWalksAndFilters)
{
    ScratchDirectory scratch;
    for (const wchar_t* name : {L"a.PNG", L"a.png.old", L"b.bmp", L"x.bak", L"y.BAK", L"x.tar.bak", L"sub\\c.png",
                                L"sub\\deep\\d.txt"}) {
        scratch.Write(name, Bytes("data"));
    }
    std::string root = Narrow(scratch.Path());
    FILE_LIST list = {0, nullptr};

    // The first flag leaves directories out of the list and the second descends into them. The
    // wanted extensions match in either case and against the last dot, so a.PNG is in and
    // a.png.old is out.
    EXPECT_EQ(FileUtil_CreateFileList(root.c_str(), &list, 1, 1, nullptr, nullptr, "png;bmp", nullptr), 3);
    EXPECT_EQ(Names(list), (std::set<std::string>{"a.PNG", "b.bmp", "sub\\c.png"}));
    for (int i = 0; i < list.Count; i++) {
        EXPECT_EQ(list.Entries[i].Size, 4u);
        // The checksum covers the bare name without its directory, so equal names in different
        // directories share it.
        EXPECT_EQ(list.Entries[i].NameChecksum, FileUtil_Crc32(list.Entries[i].Name, strlen(list.Entries[i].Name)));
        EXPECT_EQ(std::string(list.Entries[i].DirectoryPath), root + "\\" + list.Entries[i].RelativeDirectory);
    }
    FileUtil_ReleaseFileList(&list);
    EXPECT_EQ(list.Entries, nullptr);

    // The excluded extension is stricter than the wanted one: "bak" removes x.bak, but y.BAK
    // differs in case and x.tar.bak has a further dot, so both stay. The trailing separator on the
    // root changes nothing, and without descending, sub is an entry of its own.
    EXPECT_EQ(FileUtil_CreateFileList((root + "\\").c_str(), &list, 0, 0, "b.bmp", "bak", nullptr, nullptr), 5);
    EXPECT_EQ(Names(list), (std::set<std::string>{"a.PNG", "a.png.old", "y.BAK", "x.tar.bak", "sub"}));
    FileUtil_ReleaseFileList(&list);

    // Directories are walked and counted but get no entry.
    EXPECT_EQ(FileUtil_CreateFileList(root.c_str(), &list, 1, 1, nullptr, nullptr, nullptr, nullptr), 8);
    FileUtil_ReleaseFileList(&list);
    // The path of a file gives a list of that one file, with its parent as the directory.
    EXPECT_EQ(FileUtil_CreateFileList((root + "\\b.bmp").c_str(), &list, 0, 0, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(list.Entries[0].Name, "b.bmp");
    EXPECT_EQ(std::string(list.Entries[0].DirectoryPath), root + "\\");
    FileUtil_ReleaseFileList(&list);
    EXPECT_EQ(FileUtil_CreateFileList((root + "\\none").c_str(), &list, 0, 0, nullptr, nullptr, nullptr, nullptr), -1);

    // Arms the callback for this one call. It must be cleared afterwards, because scratch ends
    // with the test and the pointer would outlive it.
    GrowingDirectory = &scratch;
    int count = FileUtil_CreateFileList((root + "\\sub").c_str(), &list, 0, 0, nullptr, nullptr, nullptr, GrowDuringCount);
    GrowingDirectory = nullptr;
    EXPECT_EQ(count, SeenTotal);
    EXPECT_EQ(list.Count, SeenTotal);
    // sub starts with two entries, c.png and deep. A total below two plus the files added proves
    // that the filling pass really met more than was counted, so the two checks above are not met
    // by chance.
    EXPECT_LT(SeenTotal, 2 + GrowthCalls);
    FileUtil_ReleaseFileList(&list);

    // The kinds are 1 for a directory, 0 for a file and -1 for nothing there.
    EXPECT_EQ(FileUtil_GetPathKind(root.c_str()), 1);
    EXPECT_EQ(FileUtil_GetPathKind((root + "\\b.bmp").c_str()), 0);
    EXPECT_EQ(FileUtil_GetPathKind((root + "\\none").c_str()), -1);
}

TEST(FileUtil, DirectoryPathsAndFileTimes)
{
    ScratchDirectory scratch;
    // None of the three levels exists yet, so the parents have to be created on the way.
    std::string deep = Narrow(scratch.Join(L"n1\\n2\\n3"));
    EXPECT_EQ(FileUtil_CreateDirectoryPath(deep.c_str()), 0);
    EXPECT_EQ(FileUtil_GetPathKind(deep.c_str()), 1);

    scratch.Write(L"t.txt", Bytes("t"));
    std::string file = Narrow(scratch.Join(L"t.txt"));
    FILE_LIST_ENTRY entry = {}, again = {};
    ASSERT_EQ(FileUtil_GetFileInfo(file.c_str(), &entry), 0);
    // The write time differs from the other two, so writing the wrong field would show when the
    // times are read back.
    entry.CreationTime = 130000000000000000ull;
    entry.LastAccessTime = 130000000000000000ull;
    entry.LastWriteTime = 131000000000000000ull;
    EXPECT_EQ(FileUtil_SetFileTimes(file.c_str(), &entry), 0);
    ASSERT_EQ(FileUtil_GetFileInfo(file.c_str(), &again), 0);
    EXPECT_EQ(again.LastWriteTime, entry.LastWriteTime);
    EXPECT_EQ(FileUtil_CompareTimes(&entry, &again, 0, 0, 1), 0);
    again.CreationTime++;
    // The three flags choose which times take part. With the creation time chosen, the first entry
    // is one unit older and gives -1; with none chosen, any two entries compare equal.
    EXPECT_EQ(FileUtil_CompareTimes(&entry, &again, 1, 0, 0), -1);
    EXPECT_EQ(FileUtil_CompareTimes(&entry, &again, 0, 0, 0), 0);
    // FileUtil_GetFileInfo allocates the name and the caller frees it, here before the entry is
    // cleared for its next use, which would lose the pointer.
    free(again.Name);
    // The module does not lean on the library's table of entry points: with it emptied (as by a
    // shut-down) file times are still set.
    WinAPI_UnloadFunctions();
    // A new value, so that the time left by the first call cannot pass for success.
    entry.LastWriteTime = 132000000000000000ull;
    EXPECT_EQ(FileUtil_SetFileTimes(file.c_str(), &entry), 0);
    again = {};
    EXPECT_EQ(FileUtil_GetFileInfo(file.c_str(), &again), 0);
    EXPECT_EQ(again.LastWriteTime, entry.LastWriteTime);
    // Later tests in the same process need the table again.
    WinAPI_EnsureLoaded();
    free(entry.Name);
    free(again.Name);

    // A file past 4 GiB (sparse, so it costs no disk) keeps all 64 bits of its size.
    std::wstring largePath = scratch.Join(L"large.bin");
    HANDLE large = CreateFileW(largePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(large, INVALID_HANDLE_VALUE);
    // A size cut to 32 bits would come back as 7.
    const int64_t size = (int64_t(1) << 32) + 7;
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(large, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(large));
    // The handle shares the file with nobody, so it is closed before the module looks at the file.
    CloseHandle(large);
    FILE_LIST_ENTRY sized = {};
    ASSERT_EQ(FileUtil_GetFileInfo(Narrow(largePath).c_str(), &sized), 0);
    EXPECT_EQ(sized.Size, uint64_t(size));
    free(sized.Name);
    DeleteFileW(largePath.c_str());
}

// File module: the memory stream, installing tables (user adapters and the
// archives switch), and the operating-system source read directly, on its
// read thread, asynchronously, with read-ahead and through the narrow entry
// points of systems without UTF-16 ones.
#include "HvArchive_.h"
#include "HvArchiveWriter.h"
#include "HvFile.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

TEST(FileMemoryStream, ReadsWholeElementsSeeksAndReportsTheEnd)
{
    const char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MEMORY_STREAM* stream = File_OpenMemoryStream(data, sizeof(data));
    ASSERT_NE(stream, nullptr);
    uintptr_t s = reinterpret_cast<uintptr_t>(stream);
    const STREAM_OPS* ops = File_GetMemoryStreamOps();
    char buffer[16] = {};
    EXPECT_EQ(ops->Read(buffer, 4, 3, s), 2u);
    EXPECT_EQ(0, memcmp(buffer, data, 8));
    EXPECT_EQ(ops->Eof(s), 0);
    // Less than one element left: the bytes arrive, but no whole element.
    memset(buffer, 0x55, sizeof(buffer));
    EXPECT_EQ(ops->Read(buffer, 4, 1, s), 0u);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(ops->Tell(s), 10);
    EXPECT_EQ(ops->Read(buffer, 1, 1, s), 0u);
    EXPECT_NE(ops->Eof(s), 0);

    const struct {
        int64_t Offset;
        int Origin;
        int64_t Position;
    } seeks[] = {{3, 0, 3},        {-5, 0, 0},       {100, 2, 10},     {-4, 2, 6},       {2, 1, 8},
                 {INT64_MAX, 1, 10}, {INT64_MAX, 2, 10}, {INT64_MIN, 1, 0}, {INT64_MIN, 2, 0}, {5, 7, 0}};
    for (auto seek : seeks) {
        EXPECT_EQ(ops->Seek(s, seek.Offset, seek.Origin), 0);
        EXPECT_EQ(ops->Tell(s), seek.Position);
        EXPECT_EQ(ops->Eof(s), 0);
    }
    EXPECT_EQ(ops->Read(buffer, 0, 5, s), 5u);
    EXPECT_EQ(ops->Tell(s), 0);
    EXPECT_EQ(ops->IsIdle(s), 1);
    EXPECT_EQ(ops->Close(s), 0);
}

namespace {

// A user table that serves one fixed file and counts its calls.
int UserOpens = 0;
size_t UserOpenedLength = 0;
uintptr_t UserOpen(const char* path, int, int, int)
{
    UserOpens++;
    UserOpenedLength = strlen(path);
    return 77;
}
int UserClose(uintptr_t) { return 0; }
int64_t UserTell(uintptr_t) { return 5; }
int UserSeek(uintptr_t, int64_t, int) { return 0; }
size_t UserRead(void*, size_t, size_t count, uintptr_t) { return count; }
int UserEof(uintptr_t) { return 0; }
int UserIdle(uintptr_t) { return 1; }
int UserSetDir(const char*) { return 1; }
int UserGetDir(char* buffer) { strcpy(buffer, "U:\\"); return 3; }
uintptr_t UserFindFirst(const char*, FILE_FIND_INFO*) { return uintptr_t(-1); }
int UserFindNext(uintptr_t, FILE_FIND_INFO*) { return -1; }
int UserFindClose(uintptr_t) { return 0; }

const FILE_SOURCE_USER_OPS USER_OPS = {UserOpen, UserClose, UserTell, UserSeek, UserRead, UserEof, UserIdle,
                                       UserSetDir, UserGetDir, nullptr, UserFindFirst, UserFindNext, UserFindClose};

} // namespace

TEST(FileSourceTable, UserTablesAndTheArchivesSwitch)
{
    EXPECT_EQ(File_IsDefaultSourceOps(), 1);
    EXPECT_EQ(File_GetSourceOps()->Open, ArchiveSourceOps.Open);

    File_SetUserSourceOps(&USER_OPS);
    EXPECT_EQ(File_IsDefaultSourceOps(), 0);
    uintptr_t stream = File_SourceOpen(L"anything", 0, 1, 0);
    EXPECT_EQ(stream, 77u);
    EXPECT_EQ(UserOpens, 1);
    EXPECT_EQ(File_SourceIsArchived(stream), 0);
    EXPECT_EQ(File_SourceTell(stream), 5);
    wchar_t directory[64] = {};
    EXPECT_EQ(File_SourceGetCurrentDir(directory, sizeof(directory)), 3);
    EXPECT_STREQ(directory, L"U:\\");
    FILE_FIND_INFO_W info;
    memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(File_SourceFindFirst(L"*", &info), uintptr_t(-1));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&info)[0], 0x5A);

    // Switching to the current setting, or archives off, keeps the
    // application's table in place.
    File_EnableArchives(1);
    EXPECT_EQ(File_SourceOpen(L"x", 0, 1, 0), 77u);
    File_EnableArchives(0);
    EXPECT_EQ(File_SourceOpen(L"x", 0, 1, 0), 77u);
    File_SetUserSourceOps(nullptr);
    EXPECT_EQ(File_GetSourceOps()->Open, File_OsOpen);
    EXPECT_EQ(File_IsDefaultSourceOps(), 1);
    File_EnableArchives(1);
    EXPECT_EQ(File_GetSourceOps()->Open, ArchiveSourceOps.Open);
    EXPECT_EQ(File_SourceGetCurrentDir(directory, sizeof(directory)), 0);
}

// A path cut to fit a conversion buffer would name another file: the narrow
// forms and the user adapters refuse it, and a path that fits passes whole.
TEST(FileSourceTable, PathsTooLongToConvertAreRefusedNotCut)
{
    File_SetUserSourceOps(&USER_OPS);
    int opens = UserOpens;
    EXPECT_EQ(File_SourceOpenNarrow(std::string(2000, 'a').c_str(), 0, 1, 0), 0u);
    EXPECT_EQ(File_SourceOpen(std::wstring(2000, L'a').c_str(), 0, 1, 0), 0u);
    EXPECT_EQ(UserOpens, opens);
    EXPECT_EQ(File_SourceOpenNarrow(std::string(1000, 'b').c_str(), 0, 1, 0), 77u);
    EXPECT_EQ(UserOpenedLength, 1000u);
    // A refused folder fails as the tables fail, with 0; the user's folder answers 1.
    EXPECT_EQ(File_SourceSetCurrentDirNarrow(std::string(2000, 'a').c_str()), 0);
    EXPECT_EQ(File_SourceSetCurrentDir(std::wstring(2000, L'a').c_str()), 0);
    EXPECT_EQ(File_SourceSetCurrentDirNarrow("U:\\"), 1);
    File_SetUserSourceOps(nullptr);
}

class FileOsSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        content_ = RandomBytes(300000, 31);
        scratch_.Write(L"data.bin", content_);
        scratch_.Write(L"ten.bin", Bytes("0123456789"));
    }
    std::wstring PathOf(const wchar_t* name) const { return scratch_.Join(name); }

    ScratchDirectory scratch_;
    std::vector<uint8_t> content_;
};

TEST_F(FileOsSource, DirectReadsSeeksAndTheEndFlag)
{
    uintptr_t file = File_OsOpen(PathOf(L"ten.bin").c_str(), 0, 1, 0);
    ASSERT_NE(file, 0u);
    char buffer[16] = {};
    EXPECT_EQ(File_OsRead(buffer, 4, 3, file), 2u);
    EXPECT_EQ(File_OsRead(buffer, 4, 1, file), 0u);
    EXPECT_EQ(File_OsEof(file), -1);
    EXPECT_EQ(File_OsSeek(file, 0, 3), -1);
    EXPECT_EQ(File_OsEof(file), -1);
    EXPECT_EQ(File_OsSeek(file, -1, 0), 0);
    EXPECT_EQ(File_OsTell(file), 0);
    EXPECT_EQ(File_OsEof(file), 0);
    EXPECT_EQ(File_OsRead(buffer, 0, 3, file), 0u);
    EXPECT_EQ(File_OsSeek(file, 50, 0), 0);
    EXPECT_EQ(File_OsTell(file), 10);
    EXPECT_EQ(File_OsSeek(file, -3, 2), 0);
    EXPECT_EQ(File_OsRead(buffer, 1, 10, file), 3u);
    EXPECT_EQ(0, memcmp(buffer, "789", 3));
    EXPECT_EQ(File_OsIsIdle(file), 1);
    EXPECT_EQ(File_OsClose(file), 0);
    EXPECT_EQ(File_OsOpen(PathOf(L"missing.bin").c_str(), 0, 1, 0), 0u);
}

namespace {

std::atomic<uint64_t> DeliveredBytes{0};

// A read as the platform layer under Wine makes it: one call moves at most
// 0x7FFFF000 bytes. Nothing is written, so the destination may be reserved only.
BOOL WINAPI CappedRead(HANDLE, LPVOID, DWORD count, LPDWORD read, LPOVERLAPPED)
{
    *read = count < 0x7FFFF000u ? count : 0x7FFFF000u;
    DeliveredBytes += *read;
    return TRUE;
}

} // namespace

// A read of 3 GiB, directly and on the read thread, where each platform read
// moves less than 2 GiB: every byte asked for is still delivered.
TEST_F(FileOsSource, ReadsOfSeveralGigabytesSurviveShortPlatformReads)
{
    const uint64_t total = 3ull << 30;
    void* reserved = VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    WinAPI_EnsureLoaded();
    for (int asyncRead : {0, 1}) {
        SCOPED_TRACE(asyncRead);
        OS_FILE_STREAM file = {};
        file.AsyncRead = asyncRead;
        ASSERT_EQ(FileWin_Open(&file, PathOf(L"ten.bin").c_str(), 0, 0), 0);
        DeliveredBytes = 0;
        {
            ScopedEntry<decltype(WinAPI.ReadFile)> read(WinAPI.ReadFile, CappedRead);
            uint64_t got = FileWin_Read(&file, reserved, static_cast<size_t>(total), 1);
            while (!FileWin_IsIdle(&file)) Sleep(1);
            EXPECT_EQ(got, total);
        }
        EXPECT_EQ(DeliveredBytes.load(), total);
        EXPECT_EQ(FileWin_Close(&file), 0);
    }
    VirtualFree(reserved, 0, MEM_RELEASE);
}

TEST_F(FileOsSource, EveryModeReadsTheSameBytes)
{
    struct Mode {
        const char* Name;
        int ReadCache;
        int Async;
    };
    for (Mode mode : {Mode{"direct", 0, 0}, Mode{"thread", 1, 0}, Mode{"asynchronous", 0, 1},
                      Mode{"asynchronous with cache", 1, 1}}) {
        SCOPED_TRACE(mode.Name);
        uintptr_t file = File_OsOpen(PathOf(L"data.bin").c_str(), mode.ReadCache, 1, mode.Async);
        ASSERT_NE(file, 0u);
        std::vector<uint8_t> out(content_.size());
        // Pieces that start inside and outside the read-ahead cache.
        const size_t pieces[] = {1000, 65536, 100000, 3, 133461};
        size_t at = 0;
        for (size_t piece : pieces) {
            EXPECT_EQ(File_OsRead(out.data() + at, 1, piece, file), piece);
            at += piece;
        }
        while (File_OsIsIdle(file) == 0) Sleep(1);
        EXPECT_TRUE(out == content_);
        EXPECT_EQ(File_OsSeek(file, 123456, 0), 0);
        uint8_t chunk[64];
        EXPECT_EQ(File_OsRead(chunk, 64, 1, file), 1u);
        while (File_OsIsIdle(file) == 0) Sleep(1);
        EXPECT_EQ(0, memcmp(chunk, content_.data() + 123456, 64));
        EXPECT_EQ(File_OsClose(file), 0);
    }
    EXPECT_EQ(File_OsOpen(PathOf(L"missing.bin").c_str(), 1, 1, 0), 0u);
}

// Reads of several megabytes in one call, from any position and in elements
// of any size, bring every byte up to the end and stop there, directly and on
// the read thread.
TEST_F(FileOsSource, ReadsOfSeveralMegabytesBringEveryByteToTheEnd)
{
    const size_t mebibyte = 0x100000;
    const std::vector<uint8_t> large = RandomBytes(5 * mebibyte / 2 + 123, 57);
    scratch_.Write(L"large.dat", large);
    const struct {
        size_t Start, Size, Count;
    } cases[] = {
        {0, 1, large.size()},                // the whole file
        {0, 1, 3 * mebibyte},                // more than the file holds
        {mebibyte - 7, 1, mebibyte + 20},    // across a megabyte boundary
        {1000, 16, large.size() / 16},       // whole elements up to the end
        {large.size() - 5, 1, 2 * mebibyte}, // a few bytes left
    };
    for (int readCache : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "cache " << readCache << " start " << c.Start << " count " << c.Count);
            uintptr_t file = File_OsOpen(PathOf(L"large.dat").c_str(), readCache, 1, 0);
            ASSERT_NE(file, 0u);
            ASSERT_EQ(File_OsSeek(file, int64_t(c.Start), 0), 0);
            const size_t left = large.size() - c.Start;
            const size_t whole = std::min(c.Count, left / c.Size);
            std::vector<uint8_t> out(c.Size * c.Count + 1, 0xA5);
            EXPECT_EQ(File_OsRead(out.data(), c.Size, c.Count, file), whole);
            EXPECT_EQ(File_OsTell(file), int64_t(c.Start + whole * c.Size));
            EXPECT_EQ(0, memcmp(out.data(), large.data() + c.Start, whole * c.Size));
            EXPECT_EQ(out[whole * c.Size], 0xA5);
            EXPECT_EQ(File_OsClose(file), 0);
        }
    }
}

TEST_F(FileOsSource, ReadAheadFillsTheCacheWhileIdle)
{
    uintptr_t handle = File_OsOpen(PathOf(L"data.bin").c_str(), 1, 1, 0);
    ASSERT_NE(handle, 0u);
    OS_FILE_STREAM* file = reinterpret_cast<OS_FILE_STREAM*>(handle);
    for (int i = 0; i < 100 && file->CacheFill < int64_t(FILE_CACHE_SIZE); i++) Sleep(20);
    EXPECT_EQ(file->CacheFill, int64_t(FILE_CACHE_SIZE));
    std::vector<uint8_t> out(65536);
    EXPECT_EQ(File_OsRead(out.data(), 1, out.size(), handle), out.size());
    EXPECT_EQ(0, memcmp(out.data(), content_.data(), out.size()));
    EXPECT_EQ(file->CacheStart, 65536);
    EXPECT_EQ(file->CacheFill, 65536);
    EXPECT_EQ(File_OsClose(handle), 0);
}

TEST_F(FileOsSource, FindsFilesAndDirectory)
{
    FILE_FIND_INFO_W info;
    uintptr_t find = File_OsFindFirst(PathOf(L"*.bin").c_str(), &info);
    ASSERT_NE(find, uintptr_t(-1));
    int found = 0;
    do {
        found++;
        EXPECT_EQ(info.IsDirectory, 0);
        if (wcscmp(info.Name, L"ten.bin") == 0) {
            EXPECT_EQ(info.Size, 10u);
        }
    } while (File_OsFindNext(find, &info) == 0);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(File_OsFindClose(find), 0);
    EXPECT_EQ(File_OsFindFirst(PathOf(L"*.none").c_str(), nullptr), uintptr_t(-1));
    wchar_t directory[1024];
    EXPECT_GT(File_OsGetCurrentDirBounded(directory, sizeof(directory)), 0);
}

namespace {

// Opens of the test's file that pass to the platform before every further one
// fails, as when the file goes away between the size probe and the read
// thread's own open. Other files (the log's) open as usual.
std::atomic<int> OpensLeft{0};
HANDLE WINAPI OpenWhileAllowed(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD creation, DWORD flags, HANDLE templateFile)
{
    if (wcsstr(path, L"ten.bin") == nullptr || OpensLeft-- > 0) {
        return CreateFileW(path, access, share, security, creation, flags, templateFile);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// A file that cannot be opened gives null and logs nothing; only a failed
// open of the read thread, after the size probe succeeded, is logged.
TEST_F(FileOsSource, FailedOpensAreLoggedOnlyFromTheReadThread)
{
    const wchar_t* logged = L"ファイルのオープンに失敗しました\n";
    const struct {
        const char* Name;
        int ReadCache, Async, Opens;
        bool Logged;
    } cases[] = {
        {"direct", 0, 0, 0, false},
        {"size probe", 1, 0, 0, false},
        {"read thread", 1, 0, 1, true},
        {"asynchronous read thread", 0, 1, 1, true},
    };
    WinAPI_EnsureLoaded();
    ScopedEntry<decltype(WinAPI.CreateFileW)> open(WinAPI.CreateFileW, OpenWhileAllowed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OpensLeft = c.Opens;
        uintptr_t file = 1;
        std::wstring log =
            CaptureLog([&] { file = File_OsOpen(PathOf(L"ten.bin").c_str(), c.ReadCache, 1, c.Async); });
        EXPECT_EQ(file, 0u);
        EXPECT_EQ(OpensLeft.load(), -1) << "every open was tried";
        if (c.Logged) {
            EXPECT_NE(log.find(logged), std::wstring::npos);
        } else {
            EXPECT_EQ(log, L"");
        }
    }
}

// On a system without the UTF-16 entry points (taken away here) plain files
// open, read, list and the current directory reads through the narrow ones.
TEST_F(FileOsSource, FilesAreReadThroughTheNarrowEntryPointsWhereWideOnesAreMissing)
{
    WinAPI_EnsureLoaded();
    ScopedEntry<decltype(WinAPI.CreateFileW)> open(WinAPI.CreateFileW, nullptr);
    ScopedEntry<decltype(WinAPI.FindFirstFileW)> findFirst(WinAPI.FindFirstFileW, nullptr);
    ScopedEntry<decltype(WinAPI.FindNextFileW)> findNext(WinAPI.FindNextFileW, nullptr);
    ScopedEntry<decltype(WinAPI.GetCurrentDirectoryW)> getDirectory(WinAPI.GetCurrentDirectoryW, nullptr);
    ScopedEntry<decltype(WinAPI.SetCurrentDirectoryW)> setDirectory(WinAPI.SetCurrentDirectoryW, nullptr);
    struct NARROW_ONLY {
        NARROW_ONLY() { WinAPIWrap_ForceAnsi = 1; }
        ~NARROW_ONLY() { WinAPIWrap_ForceAnsi = 0; }
    } narrowOnly;
    for (int readCache : {0, 1}) {
        SCOPED_TRACE(readCache);
        uintptr_t file = File_OsOpen(PathOf(L"ten.bin").c_str(), readCache, 1, 0);
        ASSERT_NE(file, 0u);
        char buffer[10] = {};
        EXPECT_EQ(File_OsRead(buffer, 1, sizeof(buffer), file), sizeof(buffer));
        EXPECT_EQ(0, memcmp(buffer, "0123456789", sizeof(buffer)));
        EXPECT_EQ(File_OsClose(file), 0);
        EXPECT_EQ(File_OsOpen(PathOf(L"missing.bin").c_str(), readCache, 1, 0), 0u);
    }
    FILE_FIND_INFO_W info;
    uintptr_t find = File_OsFindFirst(PathOf(L"*.bin").c_str(), &info);
    ASSERT_NE(find, uintptr_t(-1));
    int found = 1;
    while (File_OsFindNext(find, &info) == 0) found++;
    EXPECT_EQ(found, 2);
    EXPECT_EQ(File_OsFindClose(find), 0);
    wchar_t directory[1024] = {};
    int length = File_OsGetCurrentDirBounded(directory, sizeof(directory));
    EXPECT_GT(length, 0);
    EXPECT_NE(File_OsSetCurrentDir(directory), 0);
}

TEST_F(FileOsSource, WriteFilesReportErrorsAndPatchInPlace)
{
    std::wstring path = PathOf(L"out.bin");
    HANDLE file = File_CreateWriteFile(path.c_str());
    ASSERT_NE(file, nullptr);
    uint64_t written = 99;
    EXPECT_EQ(File_WriteData(file, "", 0, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(File_WriteData(file, "0123456789", 10, &written), 0);
    EXPECT_EQ(File_SeekWriteFile(file, 4, 0), 0);
    EXPECT_EQ(File_WriteData(file, "ABCD", 4, nullptr), 0);
    // Positions past 4 GiB reach the platform whole.
    EXPECT_EQ(File_SeekWriteFile(file, 5ll << 30, 0), 0);
    LONG high = 0;
    DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    EXPECT_EQ((uint64_t(uint32_t(high)) << 32) | low, 5ull << 30);
    File_CloseWriteFile(file);
    uintptr_t check = File_OsOpen(path.c_str(), 0, 1, 0);
    char buffer[16] = {};
    EXPECT_EQ(File_OsRead(buffer, 1, 16, check), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123ABCD89");
    File_OsClose(check);

    // Creating again replaces the file with an empty one.
    file = File_CreateWriteFile(path.c_str());
    ASSERT_NE(file, nullptr);
    File_CloseWriteFile(file);
    check = File_OsOpen(path.c_str(), 0, 1, 0);
    EXPECT_EQ(File_OsRead(buffer, 1, 16, check), 0u);
    File_OsClose(check);

    // A handle that cannot write reports the failure.
    HANDLE readOnly = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    written = 99;
    EXPECT_EQ(File_WriteData(readOnly, "x", 1, &written), -1);
    EXPECT_EQ(written, 0u);
    CloseHandle(readOnly);
    EXPECT_EQ(File_DeleteFile(path.c_str()), 0);
    EXPECT_EQ(File_OsOpen(path.c_str(), 0, 1, 0), 0u);
}

// The same system: files are created, replaced and deleted through the narrow
// entry points; the wide ones, taken away, count the calls that still reach them.
TEST_F(FileOsSource, WriteFilesGoThroughTheNarrowEntryPointsWhereWideOnesAreMissing)
{
    WinAPI_EnsureLoaded();
    static int wideCalls;
    wideCalls = 0;
    ScopedEntry<decltype(WinAPI.CreateFileW)> create(
        WinAPI.CreateFileW, [](LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) -> HANDLE {
            wideCalls++;
            return INVALID_HANDLE_VALUE;
        });
    ScopedEntry<decltype(WinAPI.DeleteFileW)> remove(WinAPI.DeleteFileW, [](LPCWSTR) -> BOOL {
        wideCalls++;
        return FALSE;
    });
    struct NARROW_ONLY {
        NARROW_ONLY() { WinAPIWrap_ForceAnsi = 1; }
        ~NARROW_ONLY() { WinAPIWrap_ForceAnsi = 0; }
    } narrowOnly;
    std::wstring path = PathOf(L"ten.bin");
    HANDLE file = File_CreateWriteFile(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(File_WriteData(file, "abc", 3, nullptr), 0);
    File_CloseWriteFile(file);
    uintptr_t check = File_OsOpen(path.c_str(), 0, 1, 0);
    ASSERT_NE(check, 0u);
    char buffer[16] = {};
    EXPECT_EQ(File_OsRead(buffer, 1, sizeof(buffer), check), 3u) << "the old ten bytes are replaced";
    EXPECT_EQ(std::string(buffer, 3), "abc");
    File_OsClose(check);
    EXPECT_EQ(File_DeleteFile(path.c_str()), 0);
    EXPECT_EQ(File_OsOpen(path.c_str(), 0, 1, 0), 0u);
    EXPECT_EQ(wideCalls, 0);
}

TEST(FileWrite, LineFeedsBecomeCarriageReturnLineFeed)
{
    struct Case {
        const char* Text;
        int Code;
        size_t Capacity;
        const char* Expected;  // null: refused
    };
    const Case cases[] = {
        {"a\nb\n", 65001, 64, "a\r\nb\r\n"},
        {"\n\n", 65001, 64, "\r\n\r\n"},
        {"\x82\x0A\n", 932, 64, "\x82\x0A\r\n"},  // the second byte of a two-byte character stays
        {"a\nb\n", 65001, 5, nullptr},
        {"plain", 65001, 5, "plain"},
    };
    for (const Case& c : cases) {
        char text[64] = {};
        strcpy(text, c.Text);
        int length = File_ExpandLineFeeds(text, strlen(c.Text), c.Capacity, c.Code);
        if (c.Expected == nullptr) {
            EXPECT_EQ(length, -1) << c.Text;
            continue;
        }
        EXPECT_EQ(std::string(text, length), c.Expected);
    }
}

namespace {

void CheckTemporaryFiles()
{
    wchar_t path[1536];
    HANDLE file = File_CreateTempFile(path, sizeof(path), L"mp4");
    ASSERT_NE(file, nullptr);
    std::wstring name(path);
    EXPECT_EQ(name.substr(name.size() - 4), L".mp4");
    EXPECT_NE(name.find(L"\\tmp"), std::wstring::npos);
    EXPECT_EQ(File_WriteData(file, "movie", 5, nullptr), 0);
    File_CloseWriteFile(file);
    std::wstring placeholder = name.substr(0, name.size() - 4);
    EXPECT_NE(GetFileAttributesW(placeholder.c_str()), INVALID_FILE_ATTRIBUTES);
    // Deleting the file as a temporary file takes the platform's empty file with it.
    EXPECT_EQ(File_DeleteTempFile(path), 0);
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(placeholder.c_str()), INVALID_FILE_ATTRIBUTES);

    // Files made one after another, each written and closed before the next,
    // get names of their own: none is deleted by the next one's making.
    const int count = 20;
    std::wstring names[count];
    for (int i = 0; i < count; i++) {
        file = File_CreateTempFile(path, sizeof(path), L"mp4");
        ASSERT_NE(file, nullptr);
        names[i] = path;
        std::string text = "movie " + std::to_string(i);
        File_WriteData(file, text.data(), text.size(), nullptr);
        File_CloseWriteFile(file);
    }
    for (int i = 0; i < count; i++) {
        uintptr_t check = File_OsOpen(names[i].c_str(), 0, 1, 0);
        EXPECT_NE(check, 0u) << i;
        if (check == 0) continue;
        char buffer[16] = {};
        size_t n = File_OsRead(buffer, 1, sizeof(buffer), check);
        File_OsClose(check);
        EXPECT_EQ(std::string(buffer, n), "movie " + std::to_string(i));
    }
    for (const std::wstring& each : names) File_DeleteTempFile(each.c_str());
    file = File_CreateTempFile(path, sizeof(path), nullptr);
    ASSERT_NE(file, nullptr);
    File_CloseWriteFile(file);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    File_DeleteTempFile(path);
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

} // namespace

// Both the UTF-16 and the ANSI entry points (systems without wide ones) give the same files.
TEST(FileWrite, TemporaryFilesCarryTheExtensionAndKeepTheirNamesApart)
{
    for (int ansi : {0, 1}) {
        SCOPED_TRACE(ansi);
        WinAPIWrap_ForceAnsi = ansi;
        CheckTemporaryFiles();
        WinAPIWrap_ForceAnsi = 0;
    }
}

TEST(FileWrite, AnsiTemporaryFileRefusesAnExtensionPast64Bytes)
{
    WinAPIWrap_ForceAnsi = 1;
    wchar_t path[1536] = {L'?'};
    std::wstring extension(70, L'e');
    EXPECT_EQ(File_CreateTempFile(path, sizeof(path), extension.c_str()), nullptr);
    WinAPIWrap_ForceAnsi = 0;
}

// File handles: streamed, whole and memory opens read the same bytes; a whole
// load into a kept region is like one into a fresh region; bad handles,
// negative counts and short whole-file reads fail; size by name and
// entry lists; queued opens, loads, reads and seeks on the loader threads.
#include "HvASyncLoad.h"
#include "HvArchiveWriter.h"
#include "HvFileHandle.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvTestShortSource.h"
#include "HvTestRegionState.h"
#include "Harvo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(char(c));
    return out;
}

class FileHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(File_Initialize(), 0);
        content_ = RandomBytes(70000, 5);
        scratch_.Write(L"data.bin", content_);
        scratch_.Write(L"empty.bin", {});
        scratch_.Write(L"list\\a.txt", Bytes("a"));
        scratch_.Write(L"list\\b.txt", Bytes("bb"));
        scratch_.Write(L"list\\c.dat", Bytes("ccc"));
    }
    void TearDown() override { EXPECT_EQ(File_Terminate(), 0); }
    std::wstring PathOf(const wchar_t* name) const { return scratch_.Join(name); }

    ScratchDirectory scratch_;
    std::vector<uint8_t> content_;
};

} // namespace

TEST_F(FileHandleTest, EveryKindOfOpenReadsSeeksAndMeasuresTheSame)
{
    std::wstring path = PathOf(L"data.bin");
    const struct {
        const char* Name;
        std::function<int()> Open;
        bool Loaded;
    } opens[] = {
        {"streamed", [&] { return OpenFileToHandleW(path.c_str(), 0, 0); }, false},
        {"streamed, asynchronous read", [&] { return OpenFileToHandleW(path.c_str(), 1, 0); }, false},
        {"narrow path", [&] { return OpenFileToHandle(Narrow(path).c_str(), 0); }, false},
        {"whole", [&] { return LoadFileToHandleW(path.c_str(), 0); }, true},
        {"memory", [&] { return OpenMemoryToHandle(content_.data(), content_.size()); }, true},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.Name);
        int handle = open.Open();
        ASSERT_GT(handle, 0);
        EXPECT_EQ(GetFileHandleSize(handle), int64_t(content_.size()));
        EXPECT_EQ(IsFileHandleAtEnd(handle), 0);
        std::vector<uint8_t> read(content_.size());
        size_t at = 0;
        while (at < read.size()) {
            int n = ReadFileHandle(read.data() + at, 4096, handle);
            ASSERT_GT(n, 0);
            while (CheckFileHandleIdle(handle) == 0) Thread_SleepFor(0);
            at += size_t(n);
        }
        EXPECT_EQ(read, content_);
        EXPECT_EQ(IsFileHandleAtEnd(handle), 1);
        EXPECT_EQ(SeekFileHandle(handle, -10, 2), 0);
        EXPECT_EQ(TellFileHandle(handle), int64_t(content_.size()) - 10);
        uint8_t tail[10];
        EXPECT_EQ(ReadFileHandle(tail, 10, handle), 10);
        while (CheckFileHandleIdle(handle) == 0) Thread_SleepFor(0);
        EXPECT_EQ(0, memcmp(tail, content_.data() + content_.size() - 10, 10));
        EXPECT_EQ(SeekFileHandle(handle, 100, 0), 0);
        EXPECT_EQ(SeekFileHandle(handle, 5, 1), 0);
        EXPECT_EQ(TellFileHandle(handle), 105);
        EXPECT_EQ(GetFileHandleSize(handle), int64_t(content_.size()));
        EXPECT_EQ(TellFileHandle(handle), 105);
        EXPECT_EQ(Handle_Dump(HANDLE_TYPE_FILE), 0);
        EXPECT_EQ(TellFileHandle(handle), 105);
        if (open.Loaded) {
            ASSERT_NE(GetLoadedFileImage(handle), nullptr);
            EXPECT_EQ(0, memcmp(GetLoadedFileImage(handle), content_.data(), content_.size()));
            EXPECT_EQ(GetLoadedFileSize(handle), int64_t(content_.size()));
        } else {
            EXPECT_EQ(GetLoadedFileImage(handle), nullptr);
            EXPECT_EQ(GetLoadedFileSize(handle), -1);
        }
        EXPECT_EQ(CloseFileHandle(handle), 0);
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FILE), 0);
    }
}

TEST_F(FileHandleTest, BadHandlesMissingFilesAndNegativeCountsFail)
{
    EXPECT_EQ(OpenFileToHandleW(PathOf(L"missing.bin").c_str(), 0, 0), 0);
    EXPECT_EQ(LoadFileToHandleW(PathOf(L"missing.bin").c_str(), 0), -1);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FILE), 0);

    int handle = OpenFileToHandleW(PathOf(L"data.bin").c_str(), 0, 0);
    ASSERT_GT(handle, 0);
    uint8_t buffer[16];
    EXPECT_EQ(ReadFileHandle(buffer, -1, handle), -1);
    EXPECT_EQ(ReadFileHandle(buffer, int(0x80000000u), handle), -1);
    EXPECT_EQ(TellFileHandle(handle), 0);
    EXPECT_EQ(ReadFileHandle(buffer, 0, handle), 0);
    EXPECT_EQ(CloseLoadedFileHandle(handle), 0);

    const int bad[] = {handle, -1, 0, (HANDLE_TYPE_GRAPH << HANDLE_TYPE_SHIFT) | (handle & ~HANDLE_TYPE_BITS)};
    for (int h : bad) {
        SCOPED_TRACE(h);
        EXPECT_EQ(CloseFileHandle(h), -1);
        EXPECT_EQ(ReadFileHandle(buffer, 4, h), -1);
        EXPECT_EQ(SeekFileHandle(h, 0, 0), -1);
        EXPECT_EQ(TellFileHandle(h), -1);
        EXPECT_EQ(GetFileHandleSize(h), -1);
        EXPECT_EQ(IsFileHandleAtEnd(h), -1);
        EXPECT_EQ(CheckFileHandleIdle(h), -1);
        EXPECT_EQ(GetLoadedFileImage(h), nullptr);
        EXPECT_EQ(GetLoadedFileSize(h), -1);
    }
}

TEST_F(FileHandleTest, EmptyFilesAndBlocks)
{
    int empty = LoadFileToHandleW(PathOf(L"empty.bin").c_str(), 0);
    ASSERT_GT(empty, 0);
    EXPECT_EQ(GetLoadedFileSize(empty), 0);
    EXPECT_EQ(IsFileHandleAtEnd(empty), 1);
    EXPECT_EQ(CloseFileHandle(empty), 0);

    int streamed = OpenFileToHandleW(PathOf(L"empty.bin").c_str(), 0, 0);
    ASSERT_GT(streamed, 0);
    EXPECT_EQ(IsFileHandleAtEnd(streamed), 1);
    EXPECT_EQ(CloseFileHandle(streamed), 0);

    uint8_t block[4] = {1, 2, 3, 4};
    int memory = OpenMemoryToHandle(block, 0);
    ASSERT_GT(memory, 0);
    EXPECT_EQ(GetFileHandleSize(memory), 0);
    EXPECT_EQ(IsFileHandleAtEnd(memory), 1);
    EXPECT_EQ(CloseFileHandle(memory), 0);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(OpenMemoryToHandle(nullptr, 4), 0);
    int nothing = OpenMemoryToHandle(nullptr, 0);
    EXPECT_GT(nothing, 0);
    EXPECT_EQ(CloseFileHandle(nothing), 0);
}

namespace {

// What a whole load shows its caller and leaves in the memory system's records.
struct WholeLoad {
    std::vector<uint8_t> Bytes;
    int64_t Size = 0;
    int Blocks = 0;
    uint64_t BlockBytes = 0;
    int64_t LargeHeapBytes = 0;
    uint64_t TagSize = 0;
    uint64_t TagUserSize = 0;
    int TagLine = 0;
    std::string TagFile;
    uint32_t AllocIDs = 0;
    uint64_t Image = 0;
};

WholeLoad LoadWhole(const std::wstring& path)
{
    WholeLoad load;
    const uint32_t ids = MemoryState.SmallHeap.NextAllocID + MemoryState.LargeHeap.NextAllocID;
    int handle = LoadFileToHandleW(path.c_str(), 0);
    if (handle <= 0) return load;
    const uint8_t* image = static_cast<const uint8_t*>(GetLoadedFileImage(handle));
    load.Size = GetLoadedFileSize(handle);
    load.Bytes.assign(image, image + load.Size);
    load.Blocks = Memory_GetAllocCount();
    load.BlockBytes = Memory_GetAllocTotalSize();
    load.LargeHeapBytes = GetHeapTotalSize(&MemoryState.LargeHeap);
    const ALLOCMEMTAG* tag = GetAllocMemTag(const_cast<uint8_t*>(image), 0);
    load.TagSize = tag->Size;
    load.TagUserSize = tag->UserSize;
    load.TagLine = tag->Line;
    load.TagFile.assign(tag->FileName, strnlen(tag->FileName, sizeof(tag->FileName)));
    load.Image = reinterpret_cast<uint64_t>(image);
    CloseFileHandle(handle);
    load.AllocIDs = MemoryState.SmallHeap.NextAllocID + MemoryState.LargeHeap.NextAllocID - ids;
    return load;
}

} // namespace

// A file loaded whole into the region the last load handed back reads, counts
// and is recorded as one loaded into a fresh region: the kept region changes
// only the time the load takes.
TEST_F(FileHandleTest, AWholeLoadIntoAKeptRegionIsLikeOneIntoAFreshRegion)
{
    // Larger than a growth step of the large-block heap: the image takes a region of its own.
    std::vector<uint8_t> content = RandomBytes((40 << 20) + 77, 9);
    scratch_.Write(L"large.bin", content);
    const std::wstring path = PathOf(L"large.bin");
    // The message pass gives a kept region back, so the next load commits a fresh one.
    const struct {
        const char* Name;
        bool Fresh;
    } cases[] = {
        {"fresh region", true},
        {"the region the last load handed back", false},
        {"fresh region again", true},
    };
    EXPECT_EQ(0, Memory_PeriodicUpdate());
    WholeLoad first = LoadWhole(path);
    ASSERT_EQ(content, first.Bytes);
    uint64_t lastImage = first.Image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Fresh) EXPECT_EQ(0, Memory_PeriodicUpdate());
        EXPECT_EQ(c.Fresh ? DWORD(MEM_FREE) : DWORD(MEM_COMMIT), RegionState(lastImage));
        WholeLoad load = LoadWhole(path);
        EXPECT_EQ(content, load.Bytes);
        EXPECT_EQ(first.Size, load.Size);
        EXPECT_EQ(first.Blocks, load.Blocks);
        EXPECT_EQ(first.BlockBytes, load.BlockBytes);
        EXPECT_EQ(first.LargeHeapBytes, load.LargeHeapBytes);
        EXPECT_EQ(first.TagSize, load.TagSize);
        EXPECT_EQ(first.TagUserSize, load.TagUserSize);
        EXPECT_EQ(first.TagLine, load.TagLine);
        EXPECT_EQ(first.TagFile, load.TagFile);
        EXPECT_EQ(first.AllocIDs, load.AllocIDs);
        lastImage = load.Image;
    }
}

// A source whose one file claims 1000 bytes but yields only 600.
TEST_F(FileHandleTest, AWholeLoadThatReadsShortFails)
{
    HarvoTest::ShortSource source(std::string(600, '\x07'), 1000);
    EXPECT_EQ(LoadFileToHandleW(L"short.bin", 0), -1);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FILE), 0);
    // The same source read streamed hands over what it has.
    int handle = OpenFileToHandleW(L"short.bin", 0, 0);
    EXPECT_GT(handle, 0);
    uint8_t buffer[1000];
    EXPECT_EQ(ReadFileHandle(buffer, 1000, handle), 600);
    EXPECT_EQ(CloseFileHandle(handle), 0);
}

TEST_F(FileHandleTest, SizesByNameAndEntryLists)
{
    std::string path = Narrow(PathOf(L"data.bin"));
    EXPECT_EQ(GetFileSizeByName(path.c_str()), int64_t(content_.size()));
    std::string padded = path + "XYZ";
    EXPECT_EQ(GetFileSizeByNameLen(padded.c_str(), path.size()), int64_t(content_.size()));
    EXPECT_EQ(GetFileSizeByName(Narrow(PathOf(L"missing.bin")).c_str()), -1);

    std::string pattern = Narrow(PathOf(L"list\\*.txt"));
    int64_t list = CreateFileEntryList(pattern.c_str());
    ASSERT_NE(list, -1);
    ASSERT_EQ(GetFileEntryListCount(list), 2);
    std::vector<std::string> names;
    for (int i = 0; i < 2; i++) {
        FILE_FIND_INFO info;
        ASSERT_EQ(GetFileEntryListItem(i, &info, list), 0);
        names.push_back(info.Name);
        EXPECT_EQ(info.Size, names.back() == "a.txt" ? 1u : 2u);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    FILE_FIND_INFO info;
    EXPECT_EQ(GetFileEntryListItem(2, &info, list), -1);
    EXPECT_EQ(GetFileEntryListItem(-1, &info, list), -1);
    EXPECT_EQ(DeleteFileEntryList(list), 0);
    EXPECT_EQ(CreateFileEntryList(Narrow(PathOf(L"list\\*.none")).c_str()), -1);
    std::string all = Narrow(PathOf(L"list\\*.*")) + "junk";
    int64_t lengthList = CreateFileEntryListLen(all.c_str(), all.size() - 4);
    ASSERT_NE(lengthList, -1);
    EXPECT_EQ(GetFileEntryListCount(lengthList), 5);  // ".", ".." and the three files
    DeleteFileEntryList(lengthList);

    int64_t find = FindFirstFileEntry(Narrow(PathOf(L"list\\*.dat")).c_str(), &info);
    ASSERT_NE(find, -1);
    EXPECT_STREQ(info.Name, "c.dat");
    EXPECT_EQ(FindNextFileEntry(find, &info), -1);
    EXPECT_EQ(CloseFileEntryFind(find), 0);
    // What a failed search gives back is refused, not followed.
    EXPECT_EQ(FindNextFileEntry(-1, &info), -1);
    EXPECT_EQ(CloseFileEntryFind(-1), -1);
    EXPECT_EQ(GetFileEntryListCount(-1), -1);
    EXPECT_EQ(GetFileEntryListItem(0, &info, -1), -1);
}

namespace {

// The loader threads running, the asynchronous-load switch on.
class FileHandleAsyncTest : public FileHandleTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AsyncLoad_Initialize(Thread_GetCurrentId()), 0);
        ASSERT_EQ(AsyncLoad_StartThreads(4), 0);
        blocks_ = Memory_GetAllocCount();
        FileHandleTest::SetUp();
        System_SetAsyncLoadFlag(1);
    }
    void TearDown() override
    {
        System_SetAsyncLoadFlag(0);
        AsyncLoad_StopThreads();
        FileHandleTest::TearDown();
        EXPECT_EQ(Memory_GetAllocCount(), blocks_);
        AsyncLoad_Terminate();
    }
    // Outlives the handles that TearDown closes, for reads still queued then.
    std::vector<uint8_t> sink_;
    int blocks_ = 0;
};

void WaitIdle(int handle)
{
    for (int i = 0; i < 10000 && CheckFileHandleIdle(handle) == 0; i++) {
        AsyncLoad_ProcessMainThreadRequests();
        Thread_SleepFor(1);
    }
}

} // namespace

TEST_F(FileHandleAsyncTest, QueuedOpensReadsAndSeeks)
{
    std::string path = Narrow(PathOf(L"data.bin"));
    int handle = OpenFileToHandle(path.c_str(), 0);
    ASSERT_GT(handle, 0);
    // Tell waits for the queued open.
    EXPECT_EQ(TellFileHandle(handle), 0);
    EXPECT_NE(CheckFileHandleIdle(handle), 0);

    std::vector<uint8_t> buffer(1000, 0);
    EXPECT_EQ(ReadFileHandle(buffer.data(), 1000, handle), 0);
    WaitIdle(handle);
    EXPECT_EQ(Handle_GetAsyncLoadResult(handle), 1000);
    EXPECT_EQ(0, memcmp(buffer.data(), content_.data(), 1000));

    EXPECT_EQ(SeekFileHandle(handle, 5000, 0), 0);
    EXPECT_EQ(ReadFileHandle(buffer.data(), 10, handle), 0);
    // A second queued operation waits for the first.
    EXPECT_EQ(TellFileHandle(handle), 5010);
    EXPECT_EQ(0, memcmp(buffer.data(), content_.data() + 5000, 10));
    EXPECT_EQ(CloseFileHandle(handle), 0);

    int loaded = LoadFileToHandle(path.c_str());
    ASSERT_GT(loaded, 0);
    ASSERT_NE(GetLoadedFileImage(loaded), nullptr);
    EXPECT_EQ(0, memcmp(GetLoadedFileImage(loaded), content_.data(), content_.size()));
    EXPECT_EQ(CloseFileHandle(loaded), 0);
}

TEST_F(FileHandleAsyncTest, AQueuedOpenOfAMissingFileLeavesABadHandle)
{
    int handle = OpenFileToHandle(Narrow(PathOf(L"missing.bin")).c_str(), 0);
    ASSERT_GT(handle, 0);
    int loaded = LoadFileToHandle(Narrow(PathOf(L"missing.bin")).c_str());
    ASSERT_GT(loaded, 0);
    for (int i = 0; i < 10000 && Handle_GetCount(HANDLE_TYPE_FILE) > 0; i++) Thread_SleepFor(1);
    EXPECT_EQ(TellFileHandle(handle), -1);
    EXPECT_EQ(CheckFileHandleIdle(handle), -1);
    EXPECT_EQ(GetLoadedFileImage(loaded), nullptr);
    EXPECT_EQ(CloseFileHandle(loaded), -1);
}

TEST_F(FileHandleAsyncTest, ClosingWithQueuedWorkAndEndingTheModuleLeaveNothingBehind)
{
    std::string path = Narrow(PathOf(L"data.bin"));
    std::vector<uint8_t>& buffer = sink_;
    buffer.resize(content_.size());
    for (int i = 0; i < 20; i++) {
        int handle = OpenFileToHandle(path.c_str(), 0);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(ReadFileHandle(buffer.data(), int(buffer.size()), handle), 0);
        if (i % 2 == 0) {
            EXPECT_EQ(CloseFileHandle(handle), 0);
        }
    }
    // The rest goes with the module's end, in TearDown.
}

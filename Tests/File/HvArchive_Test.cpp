// Archive-aware file source: ordinary paths read out of archives through the
// file-access table, the resolver's order and memo, checked stream handles,
// the reference-counted cache, searches, settings and the public functions.
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvArchiveWriter.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Harvo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Checks reads, searches, caching and settings against real archives and plain files in a scratch
// folder. The fixture writes DATA.HVA, a DATA folder beside it and DATAX.HVA before each test, and
// afterwards resets the global archive state that the tests share. Simple reads go through
// ReadThroughTable, while tests about handles, reference counts or threads call the File_Source
// functions themselves and look into ArchiveState. Narrow cuts each wide unit to one char for the
// public functions that take char paths, which keeps ASCII text whole.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(char(c));
    return out;
}

ArchiveInput Input(const char* path, const std::string& text, bool lz = false)
{
    ArchiveInput input;
    input.Path = path;
    input.Data = Bytes(text);
    input.Lz = lz;
    return input;
}

class ArchiveSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Archive_Initialize();
        // A.PNG is packed with LZ and the other entries are not, so reads from this archive cover
        // both ways of storing a file.
        scratch_.Write(L"DATA.HVA", BuildArchive({Input("IMG/A.PNG", "archived a", true), Input("B.TXT", "archived b"),
                                                  Input("BOTH.TXT", "in the archive")},
                                                 ArchiveOptions()));
        // The same path as an entry of DATA.HVA but with another text, so the text that comes back
        // tells which of the two was read.
        scratch_.Write(L"DATA\\BOTH.TXT", Bytes("plain both"));
        scratch_.Write(L"DATA\\PLAIN.TXT", Bytes("plain only"));
        scratch_.Write(L"DATAX.HVA", BuildArchive({Input("B.PNG", "datax b")}, ArchiveOptions()));
    }
    void TearDown() override
    {
        // scratch_ is destroyed only after TearDown, so cached archives are let go before their
        // files are deleted.
        Archive_ReleaseUnused(1);
        Archive_SetPlainFilesFirst(0);
        Archive_SetExtension(nullptr);
        Archive_SetKeyText(nullptr);
        // ArchiveState outlives the fixture. Without this the next test would start with a
        // directory remembered from this test's scratch folder.
        ArchiveState.MemoDirectoryLength = 0;
    }
    std::string ReadThroughTable(const std::wstring& relative, int* archived)
    {
        uintptr_t stream = File_SourceOpen(scratch_.Join(relative).c_str(), 0, 1, 0);
        if (stream == 0) return "<none>";
        *archived = File_SourceIsArchived(stream);
        char buffer[256] = {};
        size_t n = File_SourceRead(buffer, 1, sizeof(buffer) - 1, stream);
        EXPECT_EQ(File_SourceClose(stream), 0);
        return std::string(buffer, n);
    }

    ScratchDirectory scratch_;
};

} // namespace

TEST_F(ArchiveSourceTest, OrdinaryPathsReadFromArchivesOrPlainFiles)
{
    struct Case {
        const wchar_t* Path;
        const char* Text;
        int Archived;
    };
    const Case cases[] = {
        {L"DATA\\IMG\\A.PNG", "archived a", 1},
        {L"data/img/a.png", "archived a", 1},
        {L"DATA\\B.TXT", "archived b", 1},
        {L"DATA\\BOTH.TXT", "in the archive", 1},
        {L"DATA\\PLAIN.TXT", "plain only", 0},
        {L"DATAX\\B.PNG", "datax b", 1},  // shares a prefix with the memo's DATA, but is another archive
        {L"DATA\\IMG\\..", "<none>", 0},  // ".." ends the path: a name inside the archive, not a way out
        {L"DATA\\NONE.TXT", "<none>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.Path));
        int archived = -1;
        EXPECT_EQ(ReadThroughTable(c.Path, &archived), c.Text);
        if (strcmp(c.Text, "<none>") != 0) {
            EXPECT_EQ(archived, c.Archived);
        }
    }
    // The setting changes the order, not the places searched: BOTH.TXT now comes from the folder,
    // while B.TXT has no plain file and is still found in the archive.
    Archive_SetPlainFilesFirst(1);
    int archived = -1;
    EXPECT_EQ(ReadThroughTable(L"DATA\\BOTH.TXT", &archived), "plain both");
    EXPECT_EQ(archived, 0);
    EXPECT_EQ(ReadThroughTable(L"DATA\\B.TXT", &archived), "archived b");
    EXPECT_EQ(archived, 1);
}

// Shut-down closes the files still open before their archives go, so no
// handle is left reading through a freed archive.
TEST_F(ArchiveSourceTest, ShutDownClosesTheFilesStillOpen)
{
    uintptr_t archived = File_SourceOpen(scratch_.Join(L"DATA\\B.TXT").c_str(), 0, 1, 0);
    uintptr_t plain = File_SourceOpen(scratch_.Join(L"DATA\\PLAIN.TXT").c_str(), 0, 1, 0);
    ASSERT_NE(archived, 0u);
    ASSERT_NE(plain, 0u);
    ASSERT_EQ(Archive_SourceIsFromArchive(archived), 1);
    EXPECT_EQ(Archive_Terminate(), 0);
    // The old handle values are used on purpose after shut-down: each must be refused with -1, for
    // archived and plain files alike.
    EXPECT_EQ(Archive_SourceTell(archived), -1);
    EXPECT_EQ(Archive_SourceTell(plain), -1);
    EXPECT_EQ(ArchiveState.OpenFileCount, 0);
    EXPECT_EQ(ArchiveState.CacheCount, 0);
    // TearDown still calls archive functions after this body, so the state is set up again first.
    EXPECT_EQ(Archive_Initialize(), 0);
}

TEST_F(ArchiveSourceTest, TheShallowestArchiveWins)
{
    // GAME\DATA\A.PNG can be read as DATA/A.PNG in GAME.HVA or as A.PNG in GAME\DATA.HVA; the
    // archive nearest the root must answer.
    scratch_.Write(L"GAME.HVA", BuildArchive({Input("DATA/A.PNG", "outer")}, ArchiveOptions()));
    scratch_.Write(L"GAME\\DATA.HVA", BuildArchive({Input("A.PNG", "inner"), Input("C.PNG", "inner c")},
                                                   ArchiveOptions()));
    scratch_.Write(L"GAME\\DATA\\C.PNG", Bytes("plain c"));
    int archived = -1;
    EXPECT_EQ(ReadThroughTable(L"GAME\\DATA\\A.PNG", &archived), "outer");
    // GAME.HVA has no DATA/C.PNG, and the plain file is then taken although the deeper
    // GAME\DATA.HVA has a C.PNG too.
    EXPECT_EQ(ReadThroughTable(L"GAME\\DATA\\C.PNG", &archived), "plain c");
    EXPECT_EQ(archived, 0);
}

TEST_F(ArchiveSourceTest, HandlesAreCheckedAndReadsAreWholeElements)
{
    uintptr_t first = File_SourceOpen(scratch_.Join(L"DATA\\B.TXT").c_str(), 0, 1, 0);
    ASSERT_NE(first, 0u);
    // A handle has its top four bits set and its slot in the low 15 bits. The value 0x12345678
    // further down lacks the top bits and is refused.
    EXPECT_EQ(first & 0xF0000000, 0xF0000000u);
    char buffer[64];
    // Elements of 4 bytes from a 10-byte file; a huge count is taken as all there is.
    EXPECT_EQ(File_SourceRead(buffer, 4, 5, first), 2u);
    // Back to the start, so that the next read must return all 10 bytes wherever the read of two
    // 4-byte elements left the position.
    File_SourceSeek(first, 0, 0);
    EXPECT_EQ(File_SourceRead(buffer, 1, SIZE_MAX, first), 10u);
    EXPECT_EQ(File_SourceRead(buffer, 1, 1, first), 0u);
    EXPECT_EQ(File_SourceEof(first), -1);
    // An element size of 0 must give 0 elements, not a division by zero.
    EXPECT_EQ(File_SourceRead(buffer, 0, 1, first), 0u);
    EXPECT_EQ(File_SourceClose(first), 0);
    EXPECT_EQ(File_SourceClose(first), -1);
    // The slot is reused, but the old handle stays invalid.
    uintptr_t second = File_SourceOpen(scratch_.Join(L"DATA\\PLAIN.TXT").c_str(), 0, 1, 0);
    ASSERT_NE(second, 0u);
    // Equal low 15 bits show that the slot is the same; the handles must then differ in their
    // other bits, which is how a stale one is told from the new one.
    EXPECT_EQ(second & 0x7FFF, first & 0x7FFF);
    EXPECT_NE(second, first);
    EXPECT_EQ(File_SourceRead(buffer, 1, 4, first), 0u);
    EXPECT_EQ(File_SourceTell(first), -1);
    EXPECT_EQ(File_SourceSeek(first, 0, 0), -1);
    EXPECT_EQ(File_SourceIsArchived(first), -1);
    EXPECT_EQ(File_SourceIsArchived(0x12345678), -1);
    EXPECT_EQ(File_SourceRead(buffer, 1, 4, second), 4u);
    EXPECT_EQ(File_SourceClose(second), 0);
}

TEST_F(ArchiveSourceTest, ArchivesStayCachedAndUnloadsNeverCloseOneInUse)
{
    std::wstring archive = scratch_.Join(L"DATA.HVA");
    std::string archiveNarrow = Narrow(archive);
    uintptr_t stream = File_SourceOpen(scratch_.Join(L"DATA\\IMG\\A.PNG").c_str(), 0, 1, 0);
    ASSERT_NE(stream, 0u);
    wchar_t upper[1536];
    // The cache is looked up by the full path in the form this call makes. The size is in bytes,
    // not in units.
    Archive_MakeFullPath(archive.c_str(), upper, sizeof(upper), 1);
    int index = Archive_FindCachedIndex(upper, nullptr);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ArchiveState.Cache[index]->ReferenceCount, 1);
    // An application unload without a preload of its own leaves the stream's archive open.
    EXPECT_EQ(UnloadArchive(archiveNarrow.c_str()), 0);
    // An assertion that stops the test, because the lines below go through this pointer.
    ASSERT_NE(ArchiveState.Cache[index], nullptr);
    char buffer[32] = {};
    EXPECT_EQ(File_SourceRead(buffer, 1, 10, stream), 10u);
    EXPECT_EQ(std::string(buffer, 10), "archived a");
    EXPECT_EQ(File_SourceClose(stream), 0);
    // Closing the last stream takes the count to 0 but leaves the archive cached; the next read
    // finds it there, so CacheCount does not grow.
    EXPECT_EQ(ArchiveState.Cache[index]->ReferenceCount, 0);
    int count = ArchiveState.CacheCount;
    int archived = -1;
    EXPECT_EQ(ReadThroughTable(L"DATA\\B.TXT", &archived), "archived b");
    EXPECT_EQ(ArchiveState.CacheCount, count);

    // Three answers: 1 for a name that is there, whatever its case, 0 for one that is not, and -1
    // when the first path is no archive. None of the calls may keep a reference.
    EXPECT_EQ(CheckFileInArchive(archiveNarrow.c_str(), "img/a.png"), 1);
    EXPECT_EQ(CheckFileInArchive(archiveNarrow.c_str(), "img/none.png"), 0);
    EXPECT_EQ(CheckFileInArchive(Narrow(scratch_.Join(L"DATA\\PLAIN.TXT")).c_str(), "x"), -1);
    EXPECT_EQ(ArchiveState.Cache[index]->ReferenceCount, 0);
    // DATA.HVA was never preloaded; being in the cache through ordinary opens is enough for a 1.
    EXPECT_EQ(CheckArchivePreloadDone(archiveNarrow.c_str()), 1);

    // Preloads hold their reference until unloaded; then the archive closes.
    std::wstring other = scratch_.Join(L"DATAX.HVA");
    for (int async : {0, 1}) {
        ASSERT_EQ(PreloadArchive(Narrow(other).c_str(), async), 0);
        // An asynchronous preload may still be running, so this polls, but at most 100 times: a
        // preload that never finishes fails the check below instead of hanging the test.
        for (int i = 0; i < 100 && CheckArchivePreloadDone(Narrow(other).c_str()) == 0; i++) Sleep(1);
        EXPECT_EQ(CheckArchivePreloadDone(Narrow(other).c_str()), 1);
        EXPECT_EQ(ReadThroughTable(L"DATAX\\B.PNG", &archived), "datax b");
        EXPECT_EQ(UnloadArchive(Narrow(other).c_str()), 0);
        Archive_MakeFullPath(other.c_str(), upper, sizeof(upper), 1);
        // The stream opened and closed in between took and returned its own reference, so the
        // unload drops the last one and the entry leaves the cache.
        EXPECT_EQ(Archive_FindCachedIndex(upper, nullptr), -1);
    }
    EXPECT_EQ(CheckArchivePreloadDone(Narrow(scratch_.Join(L"NEVER.HVA")).c_str()), 0);
    EXPECT_EQ(PreloadArchive(Narrow(scratch_.Join(L"NEVER.HVA")).c_str(), 0), -1);
}

TEST_F(ArchiveSourceTest, MemoryArchivesSettingsAndSearches)
{
    ArchiveOptions keyed;
    keyed.KeyText = "memory key";
    std::vector<uint8_t> image = BuildArchive({Input("IMG/A.PNG", "from memory"), Input("IMG/Z.PNG", "z")}, keyed);
    // Compared after the archive is closed, to show that the caller's buffer ends up with the
    // bytes it had before.
    std::vector<uint8_t> original = image;
    // Nothing is written to disk under this name; the path only says where the image's files
    // appear, here below MEM.
    std::string path = Narrow(scratch_.Join(L"MEM.HVA"));
    // The key must be set before the open and match the one the image was packed with.
    SetArchiveKeyText("memory key");
    ASSERT_EQ(OpenMemoryArchive(image.data(), int(image.size()), path.c_str(), 0, 0), 0);
    int archived = -1;
    EXPECT_EQ(ReadThroughTable(L"MEM\\IMG\\A.PNG", &archived), "from memory");
    EXPECT_EQ(archived, 1);

    FILE_FIND_INFO_W info;
    uintptr_t find = File_SourceFindFirst(scratch_.Join(L"MEM\\IMG\\*.PNG").c_str(), &info);
    // A search that finds nothing gives -1 and not 0, unlike File_SourceOpen.
    ASSERT_NE(find, uintptr_t(-1));
    EXPECT_EQ(std::wstring(info.Name), L"A.PNG");
    EXPECT_EQ(File_SourceFindNext(find, &info), 0);
    EXPECT_EQ(std::wstring(info.Name), L"Z.PNG");
    EXPECT_EQ(File_SourceFindNext(find, &info), -1);
    EXPECT_EQ(File_SourceFindClose(find), 0);
    // A pattern inside an archive is searched there only.
    scratch_.Write(L"MEM\\IMG\\Q.BIN", Bytes("plain"));
    EXPECT_EQ(File_SourceFindFirst(scratch_.Join(L"MEM\\IMG\\*.BIN").c_str(), &info), uintptr_t(-1));
    find = File_SourceFindFirst(scratch_.Join(L"DATA\\*.TXT").c_str(), &info);
    ASSERT_NE(find, uintptr_t(-1));
    File_SourceFindClose(find);

    EXPECT_EQ(CloseMemoryArchive(image.data()), 0);
    EXPECT_TRUE(image == original);
    EXPECT_EQ(ReadThroughTable(L"MEM\\IMG\\A.PNG", &archived), "<none>");

    // Another extension, and key texts cut to 63 bytes.
    scratch_.Write(L"PACK.PAK", BuildArchive({Input("X.TXT", "pak x")}, ArchiveOptions()));
    // PACK.PAK is packed without a key, so the memory archive's key is cleared first. The read
    // still fails until the extension is changed to PAK.
    SetArchiveKeyText(nullptr);
    EXPECT_EQ(ReadThroughTable(L"PACK\\X.TXT", &archived), "<none>");
    SetArchiveFileExtension("PAK");
    EXPECT_EQ(ReadThroughTable(L"PACK\\X.TXT", &archived), "pak x");
    SetArchiveFileExtension(std::string(64, 'E').c_str());
    EXPECT_EQ(ArchiveState.ExtensionLength, 0);
    std::string longKey(100, 'k');
    SetArchiveKeyTextLen(longKey.c_str(), longKey.size());
    EXPECT_EQ(strlen(ArchiveState.KeyText), 63u);
}

// Extensions of up to 63 units are taken whole; longer or empty ones restore the default.
TEST_F(ArchiveSourceTest, ExtensionsOfUpTo63UnitsAreTaken)
{
    const struct {
        size_t Length;
        int Stored;
    } cases[] = {{1, 1}, {63, 63}, {64, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        // Each pass starts from a stored length of 3, which no case expects, so a call that
        // changed nothing would fail the check.
        SetArchiveFileExtension("PAK");
        EXPECT_EQ(SetArchiveFileExtension(std::string(c.Length, 'E').c_str()), 0);
        EXPECT_EQ(ArchiveState.ExtensionLength, c.Stored);
        EXPECT_EQ(String_LengthW(ArchiveState.Extension), size_t(c.Stored));
    }
}

// A Len form copies a text of up to 511 bytes on the stack and a longer one
// into a block of its length plus 16 bytes; a block it cannot have gives -1.
TEST_F(ArchiveSourceTest, LenFormsCopyLongTextsIntoABlockOfTheLengthPlus16)
{
    const struct {
        size_t Length;
        int Result;
    } cases[] = {{511, 0}, {512, -1}, {513, 0}};
    // At least 600 characters, so even the longest case, 513, stays inside the text.
    std::string path = Narrow(scratch_.Join(L"")) + std::string(600, 'p');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        std::string key(c.Length, 'k');
        // 528 is 512 + 16, the block of the middle case alone: 511 bytes stay on the stack and 513
        // need a block of 529, so both of those succeed.
        Memory_FailAllocationsOfSize(528);
        int keyResult = SetArchiveKeyTextLen(key.c_str(), key.size());
        int doneResult = CheckArchivePreloadDoneLen(path.c_str(), c.Length);
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(keyResult, c.Result);
        // The path was never preloaded, so the normal answer here is 0, which happens to equal the
        // success value of the key call.
        EXPECT_EQ(doneResult, c.Result);
    }
}

TEST_F(ArchiveSourceTest, OverlongPathsAreRefused)
{
    std::wstring path = scratch_.Join(L"DATA\\") + std::wstring(2000, L'a') + L".txt";
    EXPECT_EQ(File_SourceOpen(path.c_str(), 0, 1, 0), 0u);
    wchar_t out[64];
    // The path is already absolute and far longer than the 64 units of out, so the call has to
    // fail and not return a cut path.
    EXPECT_EQ(File_MakeAbsolutePathW(path.c_str(), out, sizeof(out), L"C:\\"), -1);
}

TEST_F(ArchiveSourceTest, TheOpenFileTableHoldsAtMost0x8000Files)
{
    std::vector<uint8_t> image = BuildArchive({Input("F.TXT", "f")}, ArchiveOptions());
    std::string archive = Narrow(scratch_.Join(L"MANY.HVA"));
    ASSERT_EQ(OpenMemoryArchive(image.data(), int(image.size()), archive.c_str(), 1, 0), 0);
    std::wstring path = scratch_.Join(L"MANY\\F.TXT");
    std::vector<uintptr_t> handles;
    for (int i = 0; i < ARCHIVE_OPEN_FILE_MAX; i++) {
        uintptr_t handle = File_SourceOpen(path.c_str(), 0, 1, 0);
        // Stops at the first failed open, since the slot checks below need a completely full
        // table.
        ASSERT_NE(handle, 0u) << i;
        handles.push_back(handle);
    }
    EXPECT_EQ(File_SourceOpen(path.c_str(), 0, 1, 0), 0u);
    EXPECT_EQ(File_SourceClose(handles[100]), 0);
    uintptr_t again = File_SourceOpen(path.c_str(), 0, 1, 0);
    // Slot 100 is the only free one, so the new file must get it, which also shows that a full
    // table recovers after one close.
    EXPECT_EQ(again & 0x7FFF, 100u);
    // The old handle is dead; left in the list, it would make the closing loop below fail.
    handles[100] = again;
    for (uintptr_t handle : handles) EXPECT_EQ(File_SourceClose(handle), 0);
    EXPECT_EQ(ArchiveState.OpenFileCount, 0);
    CloseMemoryArchive(image.data());
}

TEST_F(ArchiveSourceTest, ThreadsOpenAndCloseArchivedFilesTogether)
{
    // Loader threads and the main thread use the table at once; the archive
    // lock keeps the cache, the memo and the open-file table whole.
    std::vector<ArchiveInput> inputs;
    // Both archives get the same eight files, half of them with LZ, so the expected text depends
    // on the file number alone and not on the archive.
    for (int i = 0; i < 8; i++) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        inputs.push_back(Input(name.c_str(), "content " + std::to_string(i), i % 2 == 0));
    }
    scratch_.Write(L"SHARED.HVA", BuildArchive(inputs, ArchiveOptions()));
    scratch_.Write(L"OTHER.HVA", BuildArchive(inputs, ArchiveOptions()));
    std::atomic<int> failures(0);
    // Workers only count failures in the atomic; the main thread judges the total after joining
    // them.
    auto worker = [&](int seed) {
        for (int round = 0; round < 200; round++) {
            int i = (seed + round) % 8;
            // Every third round goes to the other archive, so threads keep pulling the shared memo
            // from one to the other. With seed 2, round 3 reads OTHER\F5.TXT and expects "content
            // 5".
            std::wstring path = scratch_.Join((round % 3 == 0 ? L"OTHER\\F" : L"SHARED\\F") + std::to_wstring(i) + L".TXT");
            uintptr_t stream = File_SourceOpen(path.c_str(), 0, 1, 0);
            if (stream == 0) { failures++; continue; }
            char buffer[32] = {};
            size_t n = File_SourceRead(buffer, 1, sizeof(buffer), stream);
            if (std::string(buffer, n) != "content " + std::to_string(i)) failures++;
            if (File_SourceClose(stream) != 0) failures++;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) threads.emplace_back(worker, t);
    // The threads use locals of this test by reference, so all must end before the totals are read
    // and the locals go.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ArchiveState.OpenFileCount, 0);
}

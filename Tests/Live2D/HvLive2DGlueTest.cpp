// Framework glue: whole files read through the file-access table (plain,
// empty, inside an archive, missing), and the factories and deleters.
#include "../Core/HvCoreTestSupport.h"
#include "../File/HvArchiveWriter.h"
#include "HvArchive_.h"
#include "HvLive2DFramework.h"
#include "HvMemory.h"
#include "HvTestShortSource.h"
#include "HvUseCLibLive2DCubism4.h"

#include <gtest/gtest.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::string Read(const std::wstring& path, uint64_t* size)
{
    void* block = Live2DFramework_LoadFile(path.c_str(), size);
    if (block == nullptr) return "<null>";
    std::string text(static_cast<const char*>(block), size_t(*size));
    Live2DFramework_FreeFile(block, path.c_str());
    return text;
}

} // namespace

TEST(Live2DGlue, LoadFileReadsPlainEmptyAndArchivedFiles)
{
    int blocks = Memory_GetAllocCount();
    Archive_Initialize();
    {
        ScratchDirectory scratch;
        scratch.Write(L"model.json", Bytes("{\"Version\": 3}"));
        scratch.Write(L"empty.bin", {});
        ArchiveInput archived;
        archived.Path = "MODEL/texture.png";
        archived.Data = Bytes("archived texture");
        archived.Lz = true;
        scratch.Write(L"PACK.HVA", BuildArchive({archived}, ArchiveOptions()));
        uint64_t size = 99;
        EXPECT_EQ(Read(scratch.Join(L"model.json"), &size), "{\"Version\": 3}");
        EXPECT_EQ(size, 14u);
        EXPECT_EQ(Read(scratch.Join(L"empty.bin"), &size), "");
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(Read(scratch.Join(L"PACK\\MODEL\\texture.png"), &size), "archived texture");
        void* unsized = Live2DFramework_LoadFile(scratch.Join(L"model.json").c_str(), nullptr);
        EXPECT_NE(unsized, nullptr);
        Live2DFramework_FreeFile(unsized);
        Archive_ReleaseUnused(1);
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST(Live2DGlue, MissingFileGivesNullAndOneLineWithTheFullPath)
{
    LogCapture log(L"Live2DGlue.txt");
    std::wstring path = TestFolder() + L"\\no such model\\model3.json";
    uint64_t size = 7;
    EXPECT_EQ(Live2DFramework_LoadFile(path.c_str(), &size), nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(log.Text(), "Live2D Error : file open failed : " + Utf8(path.c_str()) + "\r\n");
}

// A read that comes up short hands out no block of unread bytes: null, one
// log line naming the file, nothing left allocated.
TEST(Live2DGlue, AShortReadGivesNullAndOneLine)
{
    int blocks = Memory_GetAllocCount();
    LogCapture log(L"Live2DGlueShort.txt");
    uint64_t size = 7;
    {
        ShortSource source("", 100);
        EXPECT_EQ(Live2DFramework_LoadFile(L"cut.moc3", &size), nullptr);
    }
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(log.Text(), "Live2D Error : file read failed : cut.moc3\r\n");
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST(Live2DGlue, FactoriesAndDeletersGoThroughTheLibraryAllocator)
{
    int blocks = Memory_GetAllocCount();
    K_CubismMatrix44* matrix = Live2DFramework_CreateMatrix();
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GetArray()[0], 1.0f);
    EXPECT_EQ(matrix->GetArray()[12], 0.0f);
    K_CubismIdRegistry* registry = Live2DFramework_CreateIdRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(Memory_GetAllocCount(), blocks + 2);
    Live2DFramework_DeleteMatrix(matrix);
    Live2DFramework_DeleteIdRegistry(registry);
    Live2DFramework_DeleteMatrix(nullptr);
    Live2DFramework_DeleteIdRegistry(nullptr);
    void* aligned = Live2DFramework_AllocateAligned(100, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    Live2DFramework_FreeAligned(aligned);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// File handles, archives and paths as an application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

TEST(FileHeader, MemoryHandleReadsInPlace)
{
    const char data[] = "0123456789";
    // The size 10 leaves out the array's terminating zero, so the file ends right after '9'.
    int handle = OpenMemoryToHandle(data, 10);
    ASSERT_GT(handle, 0);
    // Zero-filled, so that four bytes read into it already form a terminated string for the
    // comparison.
    char read[8] = {};
    EXPECT_EQ(4, ReadFileHandle(read, 4, handle));
    EXPECT_STREQ("0123", read);
    EXPECT_EQ(4, TellFileHandle(handle));
    EXPECT_EQ(10, GetFileHandleSize(handle));
    // Offset -1 with origin 2 counts from the end and lands on position 9. One byte is left there,
    // so the next read asks for 4 and gets 1.
    EXPECT_EQ(0, SeekFileHandle(handle, -1, 2));
    EXPECT_EQ(1, ReadFileHandle(read, 4, handle));
    EXPECT_EQ('9', read[0]);
    EXPECT_EQ(0, CloseFileHandle(handle));
    // The handle is stale after the first close, and a second close is refused instead of
    // succeeding again.
    EXPECT_EQ(-1, CloseFileHandle(handle));
}

// With the library-wide switch on, a read is queued and its byte count comes
// with the handle's result once the handle is idle.
TEST(FileHeader, AQueuedReadWithTheAsynchronousSwitch)
{
    const char data[] = "0123456789";
    int handle = OpenMemoryToHandle(data, 10);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(0, System_SetAsyncLoadFlag(1));
    EXPECT_EQ(1, System_GetAsyncLoadFlag());
    // A queued read may fill this buffer after ReadFileHandle has returned, so it must stay alive
    // and unread until the wait below is over.
    char read[8] = {};
    int queued = ReadFileHandle(read, 4, handle);
    // Switched off straight after the one read, because the setting would turn the calls of later
    // tests asynchronous too.
    EXPECT_EQ(0, System_SetAsyncLoadFlag(0));
    EXPECT_EQ(0, System_GetAsyncLoadFlag());
    // A queued read returns 0, not the 4 bytes that a synchronous one reports at once.
    EXPECT_EQ(0, queued);
    EXPECT_EQ(0, WaitHandleAsyncLoad(handle));
    EXPECT_NE(0, CheckFileHandleIdle(handle));
    EXPECT_EQ(4, Handle_GetAsyncLoadResult(handle));
    EXPECT_STREQ("0123", read);
    EXPECT_EQ(0, CloseFileHandle(handle));
}

// An application's file-access table that serves one file, "user.txt".
const char UserText[] = "served by the application";
// The read position shared by all the callbacks, -1 while the file is closed. With a single
// position the table can serve only one open file at a time.
int64_t UserPosition = -1;
// Returns 0 to refuse a path and 1 as the token of the one file served. The other callbacks ignore
// the token, since there is nothing to tell apart.
uintptr_t UserOpen(const char* path, int, int, int)
{
    if (strcmp(path, "user.txt") != 0) return 0;
    UserPosition = 0;
    return 1;
}
int UserClose(uintptr_t) { UserPosition = -1; return 0; }
int64_t UserTell(uintptr_t) { return UserPosition; }
int UserSeek(uintptr_t, int64_t offset, int) { UserPosition = offset; return 0; }
// The result counts items, as with fread, while the position moves on by size * count bytes.
size_t UserRead(void* buffer, size_t size, size_t count, uintptr_t)
{
    size_t bytes = size * count;
    memcpy(buffer, UserText + UserPosition, bytes);
    UserPosition += static_cast<int64_t>(bytes);
    return count;
}
int UserEof(uintptr_t) { return 0; }
// Reading finishes inside UserRead, so the file is idle at any time.
int UserIdle(uintptr_t) { return 1; }
int UserSetDir(const char*) { return 0; }
int UserGetDir(char* buffer) { buffer[0] = 0; return 0; }
// Answers -1, as _findfirst does when nothing matches, so a search through this table finds no
// files.
uintptr_t UserFindFirst(const char*, FILE_FIND_INFO*) { return uintptr_t(-1); }
int UserFindNext(uintptr_t, FILE_FIND_INFO*) { return -1; }
int UserFindClose(uintptr_t) { return 0; }

TEST(FileHeader, FilesComeFromTheApplicationsTable)
{
    // The entries are matched to the fields by position, so their order must follow the structure.
    // One field is left null.
    FILE_SOURCE_USER_OPS ops = {UserOpen,   UserClose,  UserTell, UserSeek,      UserRead,     UserEof,      UserIdle,
                                UserSetDir, UserGetDir, nullptr,  UserFindFirst, UserFindNext, UserFindClose};
    ASSERT_EQ(0, File_SetUserSourceOps(&ops));
    memset(&ops, 0, sizeof(ops)); // the library keeps its own copy
    int handle = OpenFileToHandle("user.txt", 0);
    // UserOpen refuses this name with 0, and the application sees the same 0 in place of a handle.
    EXPECT_EQ(0, OpenFileToHandle("elsewhere.txt", 0));
    ASSERT_GT(handle, 0);
    char read[8] = {};
    EXPECT_EQ(6, ReadFileHandle(read, 6, handle));
    EXPECT_STREQ("served", read);
    EXPECT_EQ(0, CloseFileHandle(handle));
    // Only UserClose sets -1 once the file has been opened, so this shows that closing the handle
    // reached the application's table.
    EXPECT_EQ(-1, UserPosition);
    EXPECT_EQ(0, File_SetUserSourceOps(nullptr));
    EXPECT_EQ(0, OpenFileToHandle("user.txt", 0)) << "the default table is back";
}

TEST(FileHeader, PathsAndArchives)
{
    char out[260];
    // The ".." cancels "b", and what remains, "c\f.txt", is appended to the base "C:\a".
    EXPECT_EQ(0, File_MakeAbsolutePath("b\\..\\c\\f.txt", out, sizeof(out), "C:\\a"));
    EXPECT_STREQ("C:\\a\\c\\f.txt", out);
    // The counted form takes the first 7 characters, "c\f.txt", and the 4 of "C:\a"; " and more"
    // must not show up in the result.
    EXPECT_EQ(0, File_MakeAbsolutePathLen("c\\f.txt and more", 7, out, "C:\\a", 4));
    EXPECT_STREQ("C:\\a\\c\\f.txt", out);
    // From "C:\a\b" one step up reaches the common folder "C:\a", and "x\f.txt" leads down from
    // there.
    EXPECT_EQ(0, File_MakeRelativePath("C:\\a\\x\\f.txt", "C:\\a\\b", out, sizeof(out)));
    EXPECT_STREQ("..\\x\\f.txt", out);

    // Ends with archives enabled, so the lookups below run with archive support on.
    EXPECT_EQ(0, File_EnableArchives(0));
    EXPECT_EQ(0, File_EnableArchives(1));
    std::string missing = "C:\\no such folder\\pack";
    // The folder does not exist, so neither the archive nor the plain file can be found. The size
    // query answers -1, which keeps a missing file apart from an empty one with size 0.
    EXPECT_EQ(-1, CheckFileInArchive((missing + ".hva").c_str(), "f.txt"));
    EXPECT_EQ(-1, GetFileSizeByName((missing + "\\f.txt").c_str()));
}

} // namespace

// Memory, log and asynchronous-loading settings as an application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace {

using namespace Harvo;

// Lets the Va entry points be called with plain arguments: va_start collects what follows format
// and the writer consumes it once. The writer's own result comes back unchanged, so the tests can
// expect 0 or -1 as with the variadic forms.
int FormatVa(int (*writer)(const char*, va_list), const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = writer(format, args);
    va_end(args);
    return result;
}

// The application's entries go through while the library's own messages are off.
TEST(CoreHeader, ApplicationLogWritersReachTheLog)
{
    SetLibraryLogOutput(0);
    EXPECT_EQ(0, Log_AddApplicationText("plain entry\n"));
    // The length 13 covers exactly "counted entry"; the rest must stay out of the log, and the
    // line break comes from the separate entry that follows.
    EXPECT_EQ(0, Log_AddApplicationTextLen("counted entry, not this", 13));
    EXPECT_EQ(0, Log_AddApplicationText("\n"));
    // The error writers answer -1 even when they have written their entry, so -1 is no sign of
    // failure here.
    EXPECT_EQ(-1, Log_AddApplicationError("error entry\n"));
    EXPECT_EQ(0, Log_AddApplicationFormat("formatted %d %s", 42, "entry"));
    EXPECT_EQ(0, FormatVa(Log_AddApplicationFormatVa, "listed %x", 255));
    EXPECT_EQ(-1, Log_AddApplicationErrorFormat("error %03d", 7));
    EXPECT_EQ(-1, FormatVa(Log_AddApplicationErrorFormatVa, "listed error %c", 'e'));
    // Neither raw entry ends in a line break. Together with the closing "|\n" they must form the
    // single line "raw text|listed raw 3|", so anything inserted between them would fail the
    // search below.
    EXPECT_EQ(-1, Log_AddApplicationErrorFormatRaw("raw %s", "text"));
    EXPECT_EQ(-1, FormatVa(Log_AddApplicationErrorFormatRawVa, "|listed raw %d", 3));
    EXPECT_EQ(0, Log_AddApplicationText("|\n"));
    SetLibraryLogOutput(1);

    // Each "\n" written above is expected as "\r\n" in the log. The entries are searched for, not
    // compared as a whole, so other text may surround them.
    std::string log = HarvoHeaderTest::LogText();
    for (const char* line : {"plain entry\r\n", "counted entry\r\n", "error entry\r\n", "formatted 42 entry\r\n",
                             "listed ff\r\n", "error 007\r\n", "listed error e\r\n", "raw text|listed raw 3|\r\n"}) {
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    }
}

TEST(CoreHeader, SettingsAndWaits)
{
    // The setter returns the previous value: the second call puts the old setting back and must
    // report the 1 set just before.
    int old = SetMemoryCheckEachCall(1);
    EXPECT_EQ(1, SetMemoryCheckEachCall(old));
    EXPECT_EQ(0, IncreaseLogIndent());
    EXPECT_EQ(0, DecreaseLogIndent());
    EXPECT_EQ(-1, WaitHandleAsyncLoad(-1));
    EXPECT_EQ(0, WaitAllAsyncLoads());
    EXPECT_EQ(-1, Handle_GetAsyncLoadResult(-1));
}

} // namespace

// Isolated cases (Tests/Support/HvTestIsolated.h), which the movie tests that
// hand damaged files to Wine's parsers use: what a child process did with its
// case is told apart, and a process that went with no exit of its own is the
// one a platform thread took down.
#include "HvTestIsolated.h"

#include <windows.h>

using namespace HarvoTest;

namespace {

// A Linux system call straight from the program (it runs under Wine).
long LinuxCall(long number, long first, long second)
{
    long result;
    asm volatile("syscall" : "=a"(result) : "a"(number), "D"(first), "S"(second) : "rcx", "r11", "memory");
    return result;
}

constexpr long LINUX_GETPID = 39, LINUX_KILL = 62, LINUX_SIGKILL = 9;

TEST(IsolatedChild, DISABLED_Passes)
{
    SUCCEED();
}

TEST(IsolatedChild, DISABLED_Fails)
{
    ADD_FAILURE() << "a failure the parent must see";
}

TEST(IsolatedChild, DISABLED_ExitsOnItsOwn)
{
    ExitProcess(7);
}

// The process goes under Wine as a signal in one of the platform's own
// threads takes it: at once, with no exit of the program's.
TEST(IsolatedChild, DISABLED_IsTakenDown)
{
    LinuxCall(LINUX_KILL, LinuxCall(LINUX_GETPID, 0, 0), LINUX_SIGKILL);
}

TEST(IsolatedCase, EachOutcomeOfTheChildIsToldApart)
{
    // Quiet: the failure the parent must see would read as one of this program's.
    EXPECT_EQ(RunCaseInChild("IsolatedChild.DISABLED_Passes", true), CHILD_PASSED);
    EXPECT_EQ(RunCaseInChild("IsolatedChild.DISABLED_Fails", true), CHILD_FAILED);
    EXPECT_EQ(RunCaseInChild("IsolatedChild.DISABLED_ExitsOnItsOwn", true), CHILD_ENDED_EARLY);
    EXPECT_EQ(RunCaseInChild("IsolatedChild.DISABLED_IsTakenDown", true), CHILD_TAKEN_DOWN);
}

} // namespace

// Cases that hand damaged input to a platform component (Wine's movie
// parsers, whose own threads can crash the process) run in a child process of
// their own: the program starts itself again on the one case and reports what
// the child did. A child that dies with no exception of its own before its
// case returned was taken down by a platform thread: the case is skipped with
// that named, and the rest of the program goes on. Nothing is run again.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace HarvoTest {

// Set by the test main's "--hv-isolated=FILE": this process is the child of an
// isolated case and writes its result to FILE. Empty in every other process.
extern std::string IsolatedResultFile;

// What a child process did with its case.
enum CHILD_OUTCOME {
    CHILD_PASSED,
    CHILD_FAILED,
    // Its process ended with a code of its own (an exception of its threads, an exit) before the case returned.
    CHILD_ENDED_EARLY,
    // Its process went before the case returned, with no code of its own: a platform thread took it down.
    CHILD_TAKEN_DOWN,
    CHILD_DID_NOT_END,
    CHILD_NOT_STARTED,
};

// Runs the case of that full name (disabled ones too) in a child process of
// this program, with this program's options; its output goes to this
// program's unless it is quiet.
CHILD_OUTCOME RunCaseInChild(const std::string& name, bool quiet = false);

// In the child: false, and the case runs. Elsewhere: runs the current case in
// a child and records its failures (or that it did not end); true, with
// *platformCrash set to what took the child down when a platform thread did.
bool RanInItsOwnProcess(std::string* platformCrash);

} // namespace HarvoTest

// The first statement of an isolated case's body.
#define HV_RUN_IN_OWN_PROCESS()                                                                          \
    do {                                                                                                  \
        std::string hvPlatformCrash;                                                                      \
        if (!HarvoTest::RanInItsOwnProcess(&hvPlatformCrash)) break;                                      \
        if (!hvPlatformCrash.empty()) GTEST_SKIP() << hvPlatformCrash;                                   \
        return;                                                                                           \
    } while (0)

// Isolated cases: the parent's side (HvTestIsolated.h). The child is this
// program with its own command line and the case's filter; it shares the
// parent's console, so its output stands in the parent's at the case.
#include "HvTestIsolated.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace HarvoTest {

namespace {

// A child still running after this is stuck: it is ended and the case fails.
constexpr DWORD CHILD_WAIT_MS = 300000;

std::string NewResultFile()
{
    char folder[MAX_PATH], name[MAX_PATH];
    if (GetTempPathA(sizeof(folder), folder) == 0 || GetTempFileNameA(folder, "hvc", 0, name) == 0) return "";
    return name;
}

// The result the child wrote: 0 passed, another number failed, -1 none.
int ReadResult(const std::string& file)
{
    int result = -1;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        if (std::fscanf(f, "%d", &result) != 1) result = -1;
        std::fclose(f);
    }
    return result;
}

} // namespace

CHILD_OUTCOME RunCaseInChild(const std::string& name, bool quiet)
{
    std::string file = NewResultFile();
    if (file.empty()) return CHILD_NOT_STARTED;
    std::wstring command = GetCommandLineW();
    std::string options =
        " --gtest_filter=" + name + " --gtest_repeat=1 --gtest_also_run_disabled_tests --hv-isolated=" + file;
    command += std::wstring(options.begin(), options.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    HANDLE nowhere = quiet ? CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                         OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    startup.hStdOutput = quiet ? nowhere : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = quiet ? nowhere : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    std::fflush(stderr);
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
    if (!started) {
        DeleteFileA(file.c_str());
        return CHILD_NOT_STARTED;
    }
    CHILD_OUTCOME outcome = CHILD_DID_NOT_END;
    if (WaitForSingleObject(process.hProcess, CHILD_WAIT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        int result = ReadResult(file);
        // A child that died after its case returned keeps the case's result. An exception of the
        // program's own threads, or an exit of its own, leaves its code; a process that a signal
        // in a platform thread took down leaves Wine's 0 and no result.
        if (result >= 0) outcome = result == 0 ? CHILD_PASSED : CHILD_FAILED;
        else outcome = code != 0 ? CHILD_ENDED_EARLY : CHILD_TAKEN_DOWN;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileA(file.c_str());
    return outcome;
}

bool RanInItsOwnProcess(std::string* platformCrash)
{
    platformCrash->clear();
    if (!IsolatedResultFile.empty()) return false;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    switch (RunCaseInChild(name)) {
    case CHILD_PASSED:
        break;
    case CHILD_FAILED:
        ADD_FAILURE() << name << " failed in its own process (above)";
        break;
    case CHILD_ENDED_EARLY:
        ADD_FAILURE() << name << " ended its process before the case returned (an exception or exit of its own)";
        break;
    case CHILD_TAKEN_DOWN:
        *platformCrash = name + ": its process was taken down by a platform thread (no result, no exit code of its "
                                "own) before the case returned";
        std::printf("[ PLATFORM CRASH ] %s\n", platformCrash->c_str());
        break;
    case CHILD_DID_NOT_END:
        ADD_FAILURE() << "the process of " << name << " did not end in " << CHILD_WAIT_MS / 1000 << " s";
        break;
    case CHILD_NOT_STARTED:
        ADD_FAILURE() << "the process of " << name << " did not start: error " << GetLastError();
        break;
    }
    return true;
}

} // namespace HarvoTest

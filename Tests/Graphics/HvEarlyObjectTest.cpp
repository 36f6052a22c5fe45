// The start-once thread that makes a platform object ahead: it looks the entry
// up in its own reference to the DLL, calls the maker once per start, and the
// taker gets exactly what the thread left, with the thread's handle closed.
#include "HvWinAPI.h"
#include "Windows/HvEarlyObject.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Harvo;

namespace {

std::atomic<int> MakeCalls;
std::atomic<FARPROC> MadeWith;
int Made;

HRESULT MakeRecorded(FARPROC entry, void** object)
{
    MakeCalls++;
    MadeWith = entry;
    *object = &Made;
    return E_ABORT;
}

class EarlyObject : public testing::Test {
protected:
    void SetUp() override
    {
        WinAPI_EnsureLoaded();
        MakeCalls = 0;
        MadeWith = nullptr;
    }

    // Takes the outcome over and checks that the thread's handle went with it.
    static EARLY_OBJECT_OUTCOME TakeAndCheckClosed(EARLY_OBJECT* early)
    {
        HANDLE thread = early->Thread;
        EARLY_OBJECT_OUTCOME outcome = {};
        EXPECT_TRUE(EarlyObject_Take(early, &outcome));
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(thread, &flags));
        EXPECT_EQ(early->Thread, nullptr);
        return outcome;
    }
};

TEST_F(EarlyObject, TheTakerGetsWhatTheOneCallMadeAndTheThreadIsClosed)
{
    EARLY_OBJECT early = {"kernel32.dll", "GetTickCount", MakeRecorded, nullptr, {}};
    ASSERT_EQ(EarlyObject_Start(&early), 0);
    // A second start while the first runs is the same run.
    ASSERT_EQ(EarlyObject_Start(&early), 0);
    EARLY_OBJECT_OUTCOME outcome = TakeAndCheckClosed(&early);
    FARPROC expected = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount");
    EXPECT_EQ(MakeCalls.load(), 1);
    EXPECT_EQ(MadeWith.load(), expected);
    EXPECT_EQ(outcome.Entry, expected);
    EXPECT_EQ(outcome.Result, E_ABORT);
    EXPECT_EQ(outcome.Object, &Made);
    ASSERT_NE(outcome.Library, nullptr);
    FreeLibrary(outcome.Library);
    EARLY_OBJECT_OUTCOME again = {};
    EXPECT_FALSE(EarlyObject_Take(&early, &again));
    EXPECT_EQ(again.Object, nullptr);
}

TEST_F(EarlyObject, ARecordTakenOverStartsAFreshRun)
{
    EARLY_OBJECT early = {"kernel32.dll", "GetTickCount", MakeRecorded, nullptr, {}};
    for (int run = 1; run <= 2; run++) {
        ASSERT_EQ(EarlyObject_Start(&early), 0);
        EARLY_OBJECT_OUTCOME outcome = TakeAndCheckClosed(&early);
        EXPECT_EQ(MakeCalls.load(), run);
        EXPECT_EQ(outcome.Object, &Made);
        FreeLibrary(outcome.Library);
    }
}

HRESULT MakeSlowly(FARPROC, void** object)
{
    Sleep(50);
    MakeCalls++;
    *object = &Made;
    return S_OK;
}

TEST_F(EarlyObject, WaitingForAllLetsEveryRunFinishAndLeavesTheOutcomesToTake)
{
    EARLY_OBJECT first = {"kernel32.dll", "GetTickCount", MakeSlowly, nullptr, {}};
    EARLY_OBJECT second = {"kernel32.dll", "Sleep", MakeSlowly, nullptr, {}};
    ASSERT_EQ(EarlyObject_Start(&first), 0);
    ASSERT_EQ(EarlyObject_Start(&second), 0);
    EarlyObject_WaitAll();
    EXPECT_EQ(MakeCalls.load(), 2);
    for (EARLY_OBJECT* early : {&first, &second}) {
        EARLY_OBJECT_OUTCOME outcome = TakeAndCheckClosed(early);
        EXPECT_EQ(outcome.Object, &Made);
        FreeLibrary(outcome.Library);
    }
    // Nothing left running: waiting returns at once.
    EarlyObject_WaitAll();
    EXPECT_EQ(MakeCalls.load(), 2);
}

// Without the DLL or its entry the maker is never called and nothing is handed over but the DLL reference.
TEST_F(EarlyObject, AMissingLibraryOrEntryMakesNothing)
{
    struct CASE {
        const char* Library;
        const char* Entry;
        bool Loads;
    };
    const CASE cases[] = {
        {"hv-no-such-library.dll", "GetTickCount", false},
        {"kernel32.dll", "HvNoSuchEntry", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Library << " " << c.Entry);
        EARLY_OBJECT early = {c.Library, c.Entry, MakeRecorded, nullptr, {}};
        ASSERT_EQ(EarlyObject_Start(&early), 0);
        EARLY_OBJECT_OUTCOME outcome = TakeAndCheckClosed(&early);
        EXPECT_EQ(MakeCalls.load(), 0);
        EXPECT_EQ(outcome.Entry, nullptr);
        EXPECT_EQ(outcome.Object, nullptr);
        EXPECT_EQ(outcome.Result, S_OK);
        EXPECT_EQ(outcome.Library != nullptr, c.Loads);
        if (outcome.Library != nullptr) FreeLibrary(outcome.Library);
    }
}

} // namespace

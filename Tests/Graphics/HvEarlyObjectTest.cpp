// The start-once thread that makes a platform object ahead: it looks the entry
// up in its own reference to the DLL, calls the maker once per start, and the
// taker gets exactly what the thread left, with the thread's handles closed; a
// follow-up on the made object runs past the wait for all, not past the take.
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "Windows/HvEarlyObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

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

    // Takes the outcome over and checks that the thread's handles went with it.
    // The closes are watched in the entry table: a closed handle's value may be
    // handed out again at once to another thread, so asking the value proves nothing.
    static EARLY_OBJECT_OUTCOME TakeAndCheckClosed(EARLY_OBJECT* early)
    {
        HANDLE thread = early->Thread;
        HANDLE made = early->Made;
        EARLY_OBJECT_OUTCOME outcome = {};
        Closed.clear();
        RealCloseHandle = WinAPI.CloseHandle;
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.CloseHandle)> watched(WinAPI.CloseHandle, RecordingCloseHandle);
            EXPECT_TRUE(EarlyObject_Take(early, &outcome));
        }
        EXPECT_EQ(Closed, (std::vector<CLOSE>{{thread, TRUE}, {made, TRUE}}));
        EXPECT_EQ(early->Thread, nullptr);
        EXPECT_EQ(early->Made, nullptr);
        return outcome;
    }

private:
    typedef std::pair<HANDLE, BOOL> CLOSE;
    static inline decltype(WinAPI.CloseHandle) RealCloseHandle;
    static inline std::vector<CLOSE> Closed;
    static BOOL WINAPI RecordingCloseHandle(HANDLE handle)
    {
        BOOL closed = RealCloseHandle(handle);
        Closed.push_back({handle, closed});
        return closed;
    }
};

TEST_F(EarlyObject, TheTakerGetsWhatTheOneCallMadeAndTheThreadIsClosed)
{
    EARLY_OBJECT early = {"kernel32.dll", "GetTickCount", MakeRecorded, nullptr, {}, nullptr, nullptr};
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
    EARLY_OBJECT early = {"kernel32.dll", "GetTickCount", MakeRecorded, nullptr, {}, nullptr, nullptr};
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
    EARLY_OBJECT first = {"kernel32.dll", "GetTickCount", MakeSlowly, nullptr, {}, nullptr, nullptr};
    EARLY_OBJECT second = {"kernel32.dll", "Sleep", MakeSlowly, nullptr, {}, nullptr, nullptr};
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

HANDLE FollowRelease;
std::atomic<void*> Followed;
std::atomic<int> FollowCalls;

// Holds the thread until the test lets it go (bounded), then records the object.
void FollowHeld(void* object)
{
    WaitForSingleObject(FollowRelease, 10000);
    FollowCalls++;
    Followed = object;
}

// The follow-up runs on the made object only; waiting for all returns once the
// object is made, while the follow-up still runs, and the take waits for it.
TEST_F(EarlyObject, AFollowUpRunsOnAMadeObjectAndOnlyTheTakeWaitsForIt)
{
    FollowRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FollowCalls = 0;
    Followed = nullptr;
    EARLY_OBJECT made = {"kernel32.dll", "GetTickCount", MakeSlowly, nullptr, {}, FollowHeld, nullptr};
    ASSERT_EQ(EarlyObject_Start(&made), 0);
    EarlyObject_WaitAll();
    EXPECT_EQ(MakeCalls.load(), 1);
    EXPECT_EQ(FollowCalls.load(), 0);
    SetEvent(FollowRelease);
    EARLY_OBJECT_OUTCOME outcome = TakeAndCheckClosed(&made);
    EXPECT_EQ(FollowCalls.load(), 1);
    EXPECT_EQ(Followed.load(), &Made);
    EXPECT_EQ(outcome.Object, &Made);
    FreeLibrary(outcome.Library);
    // A failed make has nothing to follow.
    EARLY_OBJECT failed = {"kernel32.dll", "GetTickCount", MakeRecorded, nullptr, {}, FollowHeld, nullptr};
    ASSERT_EQ(EarlyObject_Start(&failed), 0);
    outcome = TakeAndCheckClosed(&failed);
    EXPECT_EQ(outcome.Result, E_ABORT);
    EXPECT_EQ(FollowCalls.load(), 1);
    FreeLibrary(outcome.Library);
    CloseHandle(FollowRelease);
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
        EARLY_OBJECT early = {c.Library, c.Entry, MakeRecorded, nullptr, {}, nullptr, nullptr};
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

// Asynchronous loading: the active limit, parameter packing, the request
// table, request order, the priority thread, the hand-over of calls to the main
// thread within its budget, the lock order of those calls, a call carrying an
// object and an area, threads started by the first request, a start that
// cannot create every thread, shut-down (also of threads still on their way to
// sleep, on a loaded machine), and a stress run of handles created, loaded and
// deleted from eight threads. Every wait is bounded; a watchdog ends the run
// when a loader call itself never returns.
#include "HvWinAPI.h"

#include "HvCoreTestSupport.h"
#include "HvASyncLoad.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvTestWatchdog.h"

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Harvo;
using HarvoTest::LogCapture;

namespace {

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    for (int i = 0; i < milliseconds; i++) {
        if (condition()) return true;
        AsyncLoad_ProcessMainThreadRequests();
        Thread_SleepFor(1);
    }
    return condition();
}

constexpr int TEST_BOUND_SECONDS = 120;

// Busy threads that keep every processor occupied, so that loader threads
// start and fall asleep late, as on a heavily loaded machine.
class CpuLoad {
public:
    explicit CpuLoad(unsigned threads)
    {
        for (unsigned i = 0; i < threads; i++) {
            Spinners.emplace_back([this] {
                while (!Stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }

    ~CpuLoad()
    {
        Stop = true;
        for (std::thread& spinner : Spinners) spinner.join();
    }

    // Twice as many spinners as processors.
    static unsigned Overload()
    {
        unsigned processors = std::thread::hardware_concurrency();
        return 2 * (processors == 0 ? 4 : processors);
    }

private:
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Spinners;
};

bool AllRequestsFinish()
{
    return WaitUntil([] { return AsyncLoad_GetRequestCount() == 0; });
}

// Whether every loader thread has really suspended itself, probed by the
// suspend count, which a suspension of our own reports and the resume restores.
bool LoaderThreadsAsleep()
{
    for (const ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) {
        if (!Thread_IsValid(&slot.Thread)) continue;
        DWORD previous = SuspendThread(slot.Thread.Thread);
        ResumeThread(slot.Thread.Thread);
        if (previous == 0 || previous == static_cast<DWORD>(-1)) return false;
    }
    return true;
}

// Waits without serving the main-thread queue.
bool WaitWithoutPump(const std::function<bool()>& condition, int milliseconds = 10000)
{
    for (int i = 0; i < milliseconds && !condition(); i++) Thread_SleepFor(1);
    return condition();
}

int CurrentSlot()
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        if (AsyncLoadState.Slots[i].Thread.ThreadId == Thread_GetCurrentId()) return i;
    }
    return -1;
}

// Requests whose callback runs a test function with the request.
void RunBody(ASYNC_LOAD_REQUEST* request)
{
    int cursor = 0;
    auto* body = static_cast<std::function<void(ASYNC_LOAD_REQUEST*)>*>(
        AsyncLoad_GetPointer(AsyncLoad_GetParameters(request), &cursor));
    (*body)(request);
}

ASYNC_LOAD_REQUEST* MakeRequest(std::function<void(ASYNC_LOAD_REQUEST*)>* body)
{
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(8);
    int cursor = 0;
    AsyncLoad_PutPointer(AsyncLoad_GetParameters(request), &cursor, body);
    request->Callback = RunBody;
    return request;
}

int LoaderThreadCount()
{
    int count = 0;
    for (const ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) count += Thread_IsValid(&slot.Thread);
    return count;
}

// Thread creation that lets the first Allowed calls through and refuses the
// rest, keeping a handle of each thread it made to see that thread end.
struct FAILING_CREATE {
    decltype(WinAPI.CreateThread) CreateThread;
    int Allowed;
    std::vector<HANDLE> Made;
};

FAILING_CREATE* Failing;

HANDLE WINAPI CreateThreadFailingLate(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                      LPVOID parameter, DWORD flags, LPDWORD id)
{
    if (static_cast<int>(Failing->Made.size()) >= Failing->Allowed) return nullptr;
    HANDLE thread = Failing->CreateThread(security, stack, start, parameter, flags, id);
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
    Failing->Made.push_back(copy);
    return thread;
}

class FailingCreate {
public:
    explicit FailingCreate(FAILING_CREATE* failing)
    {
        WinAPI_EnsureLoaded();
        Failing = failing;
        failing->CreateThread = WinAPI.CreateThread;
        WinAPI.CreateThread = CreateThreadFailingLate;
    }
    ~FailingCreate() { WinAPI.CreateThread = Failing->CreateThread; }
};

// Every thread the fake made has ended (its slot's start gave it up).
void ExpectMadeThreadsEnded(const FAILING_CREATE& failing)
{
    for (HANDLE thread : failing.Made) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
        CloseHandle(thread);
    }
}

class AsyncLoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        BaseCount = Memory_GetAllocCount();
        SetAsyncLoadThreadCount(0);
        ASSERT_EQ(0, AsyncLoad_Initialize(Thread_GetCurrentId()));
    }

    void TearDown() override
    {
        AsyncLoad_StopThreads();
        AsyncLoad_Terminate();
        SetAsyncLoadThreadCount(0);
        EXPECT_EQ(BaseCount, Memory_GetAllocCount());
    }

    HarvoTest::Watchdog Guard{TEST_BOUND_SECONDS};
    int BaseCount = 0;
};

} // namespace

TEST(AsyncLoadLimit, ActiveLimitFromProcessorsAndSetting)
{
    struct CASE {
        int Processors;
        int Preset;
        int Expected;
        int After;
        int ExpectedAfter;
    } cases[] = {{1, 0, 1, 0, 1}, {8, 0, 7, 100, 32}, {40, 0, 39, -5, 1}, {4, -3, 1, 5, 5}, {4, 100, 32, 32, 32}};
    HarvoTest::Watchdog guard(TEST_BOUND_SECONDS);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Processors);
        SetAsyncLoadThreadCount(c.Preset);
        ASSERT_EQ(0, AsyncLoad_Initialize(Thread_GetCurrentId()));
        EXPECT_EQ(-1, AsyncLoad_Initialize(Thread_GetCurrentId()));
        ASSERT_EQ(0, AsyncLoad_StartThreads(c.Processors));
        EXPECT_EQ(c.Expected, AsyncLoadState.ActiveLimit);
        SetAsyncLoadThreadCount(c.After);
        EXPECT_EQ(c.ExpectedAfter, AsyncLoadState.ActiveLimit);
        AsyncLoad_StopThreads();
        for (const ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) {
            EXPECT_EQ(1, slot.Ended);
            EXPECT_EQ(0, Thread_IsValid(&slot.Thread));
        }
        EXPECT_EQ(0, AsyncLoad_Terminate());
        EXPECT_EQ(-1, AsyncLoad_Terminate());
        SetAsyncLoadThreadCount(0);
    }
}

TEST(AsyncLoadPacking, RoundTripAndMeasuredSize)
{
    const uint8_t block[5] = {9, 8, 7, 6, 5};
    auto pack = [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutByte(area, cursor, 0xAB);
        AsyncLoad_PutInt(area, cursor, -123456);
        AsyncLoad_PutFloat(area, cursor, 1.5f);
        AsyncLoad_PutPointer(area, cursor, block);
        AsyncLoad_PutInt64(area, cursor, -(1ll << 40));
        AsyncLoad_PutUInt64(area, cursor, 0xFEDCBA9876543210ull);
        AsyncLoad_PutSize(area, cursor, 77);
        AsyncLoad_PutStringW(area, cursor, nullptr);
        AsyncLoad_PutStringW(area, cursor, L"");
        AsyncLoad_PutStringW(area, cursor, L"path\\file.png");
        return AsyncLoad_PutBlock(area, cursor, block, sizeof(block));
    };
    int size = 0;
    EXPECT_EQ(0, pack(nullptr, &size));
    EXPECT_EQ(1 + 4 + 4 + 8 + 8 + 8 + 8 + 2 + 4 + 30 + 7, size);
    std::vector<uint8_t> area(static_cast<size_t>(size));
    int cursor = 0;
    pack(area.data(), &cursor);
    EXPECT_EQ(size, cursor);
    cursor = 0;
    EXPECT_EQ(0xAB, AsyncLoad_GetByte(area.data(), &cursor));
    EXPECT_EQ(-123456, AsyncLoad_GetInt(area.data(), &cursor));
    EXPECT_EQ(1.5f, AsyncLoad_GetFloat(area.data(), &cursor));
    EXPECT_EQ(block, AsyncLoad_GetPointer(area.data(), &cursor));
    EXPECT_EQ(-(1ll << 40), AsyncLoad_GetInt64(area.data(), &cursor));
    EXPECT_EQ(0xFEDCBA9876543210ull, AsyncLoad_GetUInt64(area.data(), &cursor));
    EXPECT_EQ(77u, AsyncLoad_GetSize(area.data(), &cursor));
    EXPECT_EQ(nullptr, AsyncLoad_GetStringW(area.data(), &cursor));
    const wchar_t* empty = AsyncLoad_GetStringW(area.data(), &cursor);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ(L"", empty);
    EXPECT_STREQ(L"path\\file.png", AsyncLoad_GetStringW(area.data(), &cursor));
    size_t blockSize = 0;
    const void* copy = AsyncLoad_GetBlock(area.data(), &cursor, &blockSize);
    EXPECT_EQ(5u, blockSize);
    EXPECT_EQ(0, memcmp(copy, block, 5));
    EXPECT_EQ(size, cursor);
}

// Strings and blocks longer than their 16-bit prefixes are refused, and the
// refusal sticks to the cursor so the measuring pass reports it.
TEST(AsyncLoadPacking, OverlongStringsAndBlocksAreRefused)
{
    struct CASE {
        size_t Length;
        bool String;
        bool Fits;
    } cases[] = {{32765, true, true}, {32766, true, false}, {100000, true, false},
                 {65533, false, true}, {65534, false, false}, {1u << 20, false, false}};
    std::vector<uint8_t> data(1u << 20, 1);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Length);
        std::wstring text(c.Length, L'x');
        int cursor = 0;
        int result = c.String ? AsyncLoad_PutStringW(nullptr, &cursor, text.c_str())
                              : AsyncLoad_PutBlock(nullptr, &cursor, data.data(), c.Length);
        EXPECT_EQ(c.Fits ? 0 : -1, result);
        EXPECT_EQ(c.Fits, cursor > 0);
        EXPECT_EQ(c.Fits ? 0 : -1, AsyncLoad_PutInt(nullptr, &cursor, 5));
    }
}

TEST_F(AsyncLoadFixture, TableFillsWrapsAndShrinks)
{
    static std::function<void(ASYNC_LOAD_REQUEST*)> nothing = [](ASYNC_LOAD_REQUEST*) {};
    for (int i = 0; i < 3; i++) ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&nothing)));
    EXPECT_EQ(3, AsyncLoadState.UsedEnd);
    EXPECT_EQ(0, AsyncLoad_DeleteRequest(1, 0));
    EXPECT_EQ(3, AsyncLoadState.UsedEnd);
    EXPECT_EQ(0, AsyncLoad_DeleteRequest(2, 0));
    EXPECT_EQ(1, AsyncLoadState.UsedEnd);
    EXPECT_EQ(-1, AsyncLoad_DeleteRequest(2, 0));
    EXPECT_EQ(0, AsyncLoad_DeleteRequest(0, 0));
    EXPECT_EQ(0, AsyncLoadState.UsedEnd);

    for (int i = 0; i < ASYNC_LOAD_REQUEST_LIMIT - 1; i++) ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&nothing)));
    ASYNC_LOAD_REQUEST* last = MakeRequest(&nothing);
    ASSERT_EQ(0, AsyncLoad_AddRequest(last));
    EXPECT_EQ(ASYNC_LOAD_REQUEST_LIMIT - 1, last->Index);
    {
        LogCapture log(L"AsyncFull.txt");
        ASYNC_LOAD_REQUEST* refused = MakeRequest(&nothing);
        EXPECT_EQ(-1, AsyncLoad_AddRequest(refused));
        AsyncLoad_FreeRequest(refused);
        EXPECT_EQ(HarvoTest::Utf8(L"非同期読み込みデータの数が許容量を越えました終了します"), log.Text());
    }
    EXPECT_EQ(0, AsyncLoad_DeleteRequest(100, 0));
    ASYNC_LOAD_REQUEST* reused = MakeRequest(&nothing);
    ASSERT_EQ(0, AsyncLoad_AddRequest(reused));
    EXPECT_EQ(100, reused->Index);
    EXPECT_EQ(ASYNC_LOAD_REQUEST_LIMIT, AsyncLoad_GetRequestCount());
}

TEST_F(AsyncLoadFixture, RequestsRunOnLoaderThreadsOldestFirst)
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<uint32_t> threads;
    std::function<void(ASYNC_LOAD_REQUEST*)> record = [&](ASYNC_LOAD_REQUEST* request) {
        std::lock_guard<std::mutex> guard(mutex);
        order.push_back(request->Index);
        threads.push_back(Thread_GetCurrentId());
    };
    ASYNC_LOAD_REQUEST* requests[4];
    for (ASYNC_LOAD_REQUEST*& request : requests) {
        request = MakeRequest(&record);
        ASSERT_EQ(0, AsyncLoad_AddRequest(request));
    }
    // Equal stamps: the higher entry goes first; an older stamp beats both.
    requests[0]->TimeStamp = requests[1]->TimeStamp = requests[3]->TimeStamp = 1000;
    requests[2]->TimeStamp = 999;
    SetAsyncLoadThreadCount(1);
    ASSERT_EQ(0, AsyncLoad_StartThreads(2));
    ASSERT_TRUE(AllRequestsFinish());
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ((std::vector<int>{2, 3, 1, 0}), order);
    for (uint32_t id : threads) {
        EXPECT_NE(Thread_GetCurrentId(), id);
        bool general = false;
        for (int i = 0; i < ASYNC_LOAD_GENERAL_THREADS; i++) general |= AsyncLoadState.Slots[i].Thread.ThreadId == id;
        EXPECT_TRUE(general);
    }
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
}

TEST_F(AsyncLoadFixture, WaitHandsAQueuedRequestToThePriorityThread)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<uint32_t> ranOn{0};
    std::atomic<int> blockerRunning{0};
    std::function<void(ASYNC_LOAD_REQUEST*)> blocker = [&](ASYNC_LOAD_REQUEST*) {
        blockerRunning = 1;
        WaitForSingleObject(release, 10000);
    };
    std::function<void(ASYNC_LOAD_REQUEST*)> waited = [&](ASYNC_LOAD_REQUEST*) { ranOn = Thread_GetCurrentId(); };
    SetAsyncLoadThreadCount(1);
    ASSERT_EQ(0, AsyncLoad_StartThreads(4));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&blocker)));
    ASSERT_TRUE(WaitUntil([&] { return blockerRunning == 1; }));
    ASYNC_LOAD_REQUEST* request = MakeRequest(&waited);
    ASSERT_EQ(0, AsyncLoad_AddRequest(request));
    int index = request->Index;
    EXPECT_EQ(0, AsyncLoad_WaitRequest(index));
    EXPECT_EQ(AsyncLoadState.Slots[ASYNC_LOAD_PRIORITY_SLOT].Thread.ThreadId, ranOn.load());
    EXPECT_EQ(-1, AsyncLoad_WaitRequest(index));
    EXPECT_EQ(-1, AsyncLoad_WaitRequest(ASYNC_LOAD_REQUEST_LIMIT));
    int fromOther = 0;
    std::thread other([&] { fromOther = AsyncLoad_WaitRequest(0); });
    other.join();
    EXPECT_EQ(-1, fromOther);
    SetEvent(release);
    EXPECT_TRUE(AllRequestsFinish());
    CloseHandle(release);
}

// Two loader threads hand over calls of 5 ms each: one pass runs only the first,
// the next pass the second; each thread gets its own call's result.
TEST_F(AsyncLoadFixture, MainThreadCallsKeepOrderAndTheBudget)
{
    std::vector<intptr_t> ran;
    std::atomic<int> results{0};
    std::function<void(ASYNC_LOAD_REQUEST*)> handOver = [&](ASYNC_LOAD_REQUEST* request) {
        ASYNC_MAIN_THREAD_CALL call = {};
        call.Data[0] = request->Index;
        call.Callback = [](ASYNC_MAIN_THREAD_CALL* c) -> int {
            static_cast<std::vector<intptr_t>*>(reinterpret_cast<void*>(c->Data[1]))->push_back(c->Data[0]);
            Sleep(5);
            return AsyncLoad_IsMainThread() ? static_cast<int>(c->Data[0]) + 100 : -5;
        };
        call.Data[1] = reinterpret_cast<intptr_t>(&ran);
        if (AsyncLoad_RunOnMainThread(&call) == static_cast<int>(call.Data[0]) + 100) results++;
    };
    SetAsyncLoadThreadCount(2);
    ASSERT_EQ(0, AsyncLoad_StartThreads(4));
    // The queuing wakes the threads only once they have suspended themselves.
    ASSERT_TRUE(WaitUntil(LoaderThreadsAsleep));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&handOver)));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&handOver)));
    ASSERT_TRUE(WaitWithoutPump([] { return AsyncLoadState.MainThreadQueueLength >= 2; }));
    ASSERT_EQ(2, AsyncLoadState.MainThreadQueueLength);
    intptr_t first = AsyncLoadState.MainThreadQueue[0]->Data[0];
    AsyncLoad_ProcessMainThreadRequests();
    ASSERT_EQ(1u, ran.size());
    EXPECT_EQ(first, ran[0]);
    AsyncLoad_ProcessMainThreadRequests();
    EXPECT_EQ(2u, ran.size());
    ASSERT_TRUE(AllRequestsFinish());
    ASSERT_TRUE(WaitUntil([&] { return results == 2; }));

    LogCapture log(L"AsyncNotLoader.txt");
    ASYNC_MAIN_THREAD_CALL stray = {};
    EXPECT_EQ(-1, AsyncLoad_RunOnMainThread(&stray));
    EXPECT_EQ(HarvoTest::Utf8(L"非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました"), log.Text());
    int fromOther = 0;
    std::thread other([&] { fromOther = AsyncLoad_ProcessMainThreadRequests(); });
    other.join();
    EXPECT_EQ(-1, fromOther);
}

// A main-thread call that takes a handle type's lock while another thread holds
// that lock and asks for the loader's lock: the calls must not run inside the
// loader's lock, or the two would wait on each other for ever.
TEST_F(AsyncLoadFixture, MainThreadCallsRunOutsideTheLoaderLock)
{
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_FONT, sizeof(HANDLE_HEADER), 16, nullptr, nullptr, nullptr, L"Font"));
    std::function<void(ASYNC_LOAD_REQUEST*)> handOver = [&](ASYNC_LOAD_REQUEST*) {
        ASYNC_MAIN_THREAD_CALL call = {};
        call.Callback = [](ASYNC_MAIN_THREAD_CALL*) -> int {
            int handle = Handle_Create(HANDLE_TYPE_FONT, 0, -1);
            return Handle_Delete(handle);
        };
        AsyncLoad_RunOnMainThread(&call);
    };
    ASSERT_EQ(0, AsyncLoad_StartThreads(2));
    ASSERT_TRUE(WaitUntil(LoaderThreadsAsleep));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&handOver)));
    ASSERT_TRUE(WaitWithoutPump([] { return AsyncLoadState.MainThreadQueueLength >= 1; }));
    std::atomic<int> holding{0};
    std::thread other([&] {
        Thread_EnterLock(&HandleTypes[HANDLE_TYPE_FONT].Lock, HV_HERE);
        holding = 1;
        Thread_SleepFor(100);
        AsyncLoad_GetRequestCount();
        Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_FONT].Lock);
    });
    EXPECT_TRUE(WaitWithoutPump([&] { return holding == 1; }));
    AsyncLoad_ProcessMainThreadRequests();
    other.join();
    EXPECT_TRUE(AllRequestsFinish());
    EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_FONT));
    Handle_UnregisterType(HANDLE_TYPE_FONT);
}

// A call made with an object and an area hands its callback, on the main
// thread, that object and area back, and the loader thread the callback's result.
TEST_F(AsyncLoadFixture, AreaCallCarriesItsObjectAndArea)
{
    static const RECT AREAS[] = {{0, 0, 1, 1}, {-7, -300, 4096, 70000}, {LONG_MIN, -1, LONG_MAX, 3}};
    static const void* seenObject = nullptr;
    static RECT seenArea = {};
    static int seenOnMain = 0;
    ASSERT_EQ(0, AsyncLoad_StartThreads(2));
    ASSERT_TRUE(WaitUntil(LoaderThreadsAsleep));
    for (const RECT& area : AREAS) {
        seenObject = nullptr;
        seenArea = {};
        seenOnMain = 0;
        std::atomic<int> result{0};
        std::function<void(ASYNC_LOAD_REQUEST*)> handOver = [&](ASYNC_LOAD_REQUEST*) {
            auto callback = [](ASYNC_MAIN_THREAD_CALL* call) -> int {
                seenObject = reinterpret_cast<const void*>(call->Data[0]);
                seenArea = AsyncLoad_CallArea(call);
                seenOnMain = AsyncLoad_IsMainThread();
                return 41;
            };
            result = AsyncLoad_RunAreaCallOnMainThread(callback, &area, area);
        };
        ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&handOver)));
        ASSERT_TRUE(AllRequestsFinish());
        EXPECT_EQ(41, result.load());
        EXPECT_EQ(&area, seenObject);
        EXPECT_EQ(1, seenOnMain);
        EXPECT_EQ(area.left, seenArea.left);
        EXPECT_EQ(area.top, seenArea.top);
        EXPECT_EQ(area.right, seenArea.right);
        EXPECT_EQ(area.bottom, seenArea.bottom);
    }
}

// Stops right after starts on a loaded machine: a thread marked asleep may not
// have suspended itself yet when the stop resumes it. That resume does
// nothing, and a stop that counted it as done would wait for ever.
TEST_F(AsyncLoadFixture, StopEndsThreadsStillOnTheirWayToSleep)
{
    constexpr int CYCLES = 30;
    CpuLoad load(CpuLoad::Overload());
    std::atomic<int> runs{0};
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) { runs++; };
    for (int cycle = 0; cycle < CYCLES; cycle++) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(0, AsyncLoad_StartThreads(4));
        ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&count)));
        ASSERT_EQ(0, AsyncLoad_StopThreads());
        for (const ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) {
            EXPECT_EQ(1, slot.Ended);
            EXPECT_EQ(0, Thread_IsValid(&slot.Thread));
        }
        // The request either ran before the stop or is still queued.
        EXPECT_EQ(cycle + 1, runs + AsyncLoad_GetRequestCount());
    }
}

// The first request after a start runs without a pump serving the
// loader (a wake-up lost to a thread not yet asleep would leave it queued for
// good), on a loaded machine, and also when the main thread at once waits for
// it on the priority thread.
TEST_F(AsyncLoadFixture, TheFirstRequestAfterAStartRuns)
{
    constexpr int CYCLES = 20;
    CpuLoad load(CpuLoad::Overload());
    std::atomic<int> runs{0};
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) { runs++; };
    for (int cycle = 0; cycle < CYCLES; cycle++) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(0, AsyncLoad_StartThreads(4));
        EXPECT_EQ(3, AsyncLoadState.ActiveLimit);
        EXPECT_EQ(ASYNC_LOAD_SLOT_COUNT, LoaderThreadCount());
        ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&count)));
        // The priority thread, started last and not woken by a queued request, is already asleep.
        EXPECT_EQ(1, Thread_IsSuspended(&AsyncLoadState.Slots[ASYNC_LOAD_PRIORITY_SLOT].Thread));
        // The table was empty, so the request is entry 0; a wait after it ran finds the entry empty.
        if (cycle % 2 == 1) {
            EXPECT_LE(AsyncLoad_WaitRequest(0), 0);
        }
        ASSERT_TRUE(WaitWithoutPump([&] { return runs == cycle + 1; }));
        ASSERT_EQ(0, AsyncLoad_StopThreads());
        for (const ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) EXPECT_EQ(1, slot.Ended);
    }
}

// A start refused a thread (the first, one part-way, the priority thread last)
// ends the threads it made and leaves every slot empty; the next start makes
// all of them and a request runs.
TEST_F(AsyncLoadFixture, AStartRefusedAThreadLeavesNoneAndTheNextStartMakesThem)
{
    std::atomic<int> runs{0};
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) { runs++; };
    for (int allowed : {0, 5, ASYNC_LOAD_PRIORITY_SLOT}) {
        SCOPED_TRACE(allowed);
        {
            FAILING_CREATE failing = {nullptr, allowed, {}};
            FailingCreate fake(&failing);
            EXPECT_EQ(-1, AsyncLoad_StartThreads(4));
            EXPECT_EQ(allowed, static_cast<int>(failing.Made.size()));
            EXPECT_EQ(0, LoaderThreadCount());
            ExpectMadeThreadsEnded(failing);
        }
        ASSERT_EQ(0, AsyncLoad_StartThreads(4));
        ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&count)));
        EXPECT_EQ(ASYNC_LOAD_SLOT_COUNT, LoaderThreadCount());
        ASSERT_TRUE(WaitWithoutPump([&] { return runs == 1; }));
        runs = 0;
        ASSERT_EQ(0, AsyncLoad_StopThreads());
    }
}

// The moment between a loader thread marking itself asleep and suspending
// itself, held open: the request body below is that thread, marked asleep by
// the test, and suspends itself only after the stop's first resume found it
// running. That resume did nothing; the stop must try again, not count it.
TEST_F(AsyncLoadFixture, StopRetriesAResumeThatFoundTheThreadRunning)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> runner{-1};
    std::function<void(ASYNC_LOAD_REQUEST*)> lateSleeper = [&](ASYNC_LOAD_REQUEST*) {
        runner = CurrentSlot();
        WaitForSingleObject(release, 10000);
        Thread_SuspendSelf();
    };
    SetAsyncLoadThreadCount(1);
    ASSERT_EQ(0, AsyncLoad_StartThreads(2));
    ASSERT_TRUE(WaitUntil(LoaderThreadsAsleep));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&lateSleeper)));
    ASSERT_TRUE(WaitWithoutPump([&] { return runner >= 0; }));
    ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[runner];
    Thread_EnterLock(&AsyncLoadState.Lock, HV_HERE);
    slot->Suspended = 1;
    AsyncLoadState.AwakeCount--;
    Thread_LeaveLock(&AsyncLoadState.Lock);
    // Lets the thread go to sleep once the stop has tried it, and rescues a
    // stop that lost the wake-up so that the run goes on.
    std::atomic<int> rescued{0};
    HANDLE thread = slot->Thread.Thread;
    std::thread helper([&] {
        Thread_SleepFor(50);
        SetEvent(release);
        if (WaitWithoutPump([&] { return slot->Ended == 1; }, 5000)) return;
        rescued = 1;
        ResumeThread(thread);
    });
    EXPECT_EQ(0, AsyncLoad_StopThreads());
    helper.join();
    EXPECT_EQ(0, rescued.load());
    for (const ASYNC_LOAD_THREAD& each : AsyncLoadState.Slots) EXPECT_EQ(1, each.Ended);
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
    CloseHandle(release);
}

// A stop that finds a thread asleep while its main-thread call still waits
// behind another (the pump's budget ran out) must not resume it before the call
// ran: the thread would return a result never computed and leave the main
// thread a call whose owner has gone on.
TEST_F(AsyncLoadFixture, StopResumesAThreadOnlyAfterItsCallRan)
{
    static ASYNC_MAIN_THREAD_CALL call;
    static ASYNC_MAIN_THREAD_CALL slow;
    static std::atomic<int> callRuns{0};
    call = {};
    slow = {};
    callRuns = 0;
    std::atomic<int> result{-1};
    std::function<void(ASYNC_LOAD_REQUEST*)> handOver = [&](ASYNC_LOAD_REQUEST*) {
        call.Callback = [](ASYNC_MAIN_THREAD_CALL*) -> int {
            callRuns++;
            return AsyncLoad_IsMainThread() ? 100 : -5;
        };
        result = AsyncLoad_RunOnMainThread(&call);
    };
    SetAsyncLoadThreadCount(1);
    ASSERT_EQ(0, AsyncLoad_StartThreads(2));
    ASSERT_TRUE(WaitUntil(LoaderThreadsAsleep));
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&handOver)));
    ASSERT_TRUE(WaitWithoutPump([] { return AsyncLoadState.MainThreadQueueLength >= 1; }));
    ASSERT_EQ(0, AsyncLoadState.MainThreadQueue[0]->SlotIndex);
    ASSERT_TRUE(WaitWithoutPump([] {
        DWORD previous = SuspendThread(AsyncLoadState.Slots[0].Thread.Thread);
        ResumeThread(AsyncLoadState.Slots[0].Thread.Thread);
        return previous != 0 && previous != static_cast<DWORD>(-1);
    }));
    // Another thread's call ahead of it, longer than the pump's budget.
    slow.Callback = [](ASYNC_MAIN_THREAD_CALL*) -> int {
        Sleep(8);
        return 0;
    };
    slow.SlotIndex = ASYNC_LOAD_GENERAL_THREADS - 1;
    Thread_EnterLock(&AsyncLoadState.Lock, HV_HERE);
    AsyncLoadState.MainThreadQueue[1] = AsyncLoadState.MainThreadQueue[0];
    AsyncLoadState.MainThreadQueue[0] = &slow;
    AsyncLoadState.MainThreadQueueLength = 2;
    Thread_LeaveLock(&AsyncLoadState.Lock);
    ASSERT_EQ(0, AsyncLoad_StopThreads());
    EXPECT_EQ(1, callRuns.load());
    EXPECT_EQ(100, result.load());
    EXPECT_EQ(0, AsyncLoadState.MainThreadQueueLength);
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
}

TEST_F(AsyncLoadFixture, RunOneRequestClearsTheBusyMark)
{
    EXPECT_EQ(-2, AsyncLoad_RunOneRequest(5));
    int runs = 0;
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) {
        runs++;
        EXPECT_EQ(1, AsyncLoadState.Slots[5].Busy);
    };
    ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&count)));
    EXPECT_EQ(0, AsyncLoad_RunOneRequest(5));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(0, AsyncLoadState.Slots[5].Busy);
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
}

TEST_F(AsyncLoadFixture, DeletingAHandleCancelsItsQueuedRequest)
{
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_FILE, sizeof(HANDLE_HEADER), 16, nullptr, nullptr, nullptr, L"File"));
    int runs = 0;
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) { runs++; };
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    ASYNC_LOAD_REQUEST* request = MakeRequest(&count);
    ASSERT_EQ(0, AsyncLoad_AddRequest(request));
    Handle_AddPendingAsyncLoad(handle, request->Index);
    EXPECT_EQ(1, Handle_IsAsyncLoading(handle));
    EXPECT_EQ(0, Handle_Delete(handle));
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(handle));
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
    EXPECT_EQ(0, runs);
    Handle_UnregisterType(HANDLE_TYPE_FILE);
}

// A block with a queued load and another one already running: the delete
// cancels the queued one but waits for the running one, which still finds its
// block, and frees the block only after that load has finished.
TEST_F(AsyncLoadFixture, DeleteWaitsForARunningLoadBesideTheCancelledOne)
{
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_FILE, sizeof(HANDLE_HEADER), 16, nullptr, nullptr, nullptr, L"File"));
    int runs = 0;
    std::function<void(ASYNC_LOAD_REQUEST*)> count = [&](ASYNC_LOAD_REQUEST*) { runs++; };
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    Handle_AddPendingAsyncLoad(handle, -1); // the running load
    ASYNC_LOAD_REQUEST* request = MakeRequest(&count);
    ASSERT_EQ(0, AsyncLoad_AddRequest(request));
    Handle_AddPendingAsyncLoad(handle, request->Index);
    struct RUNNING {
        int Handle;
        std::atomic<int> FoundBlock{-1};
    } running;
    running.Handle = handle;
    THREAD_RECORD loader = {};
    ASSERT_EQ(0, Thread_StartRunning(&loader, [](THREAD_RECORD*, void* argument) {
        RUNNING* load = static_cast<RUNNING*>(argument);
        Thread_SleepFor(50);
        load->FoundBlock = Handle_GetDataNoLock(load->Handle) != nullptr ? 1 : 0;
        Handle_FinishPendingAsyncLoad(load->Handle);
    }, &running));
    EXPECT_EQ(0, Handle_Delete(handle));
    EXPECT_EQ(1, running.FoundBlock.load()) << "the block stayed while its load ran";
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(handle));
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
    EXPECT_EQ(0, runs);
    Thread_WaitEnd(&loader);
    Thread_Close(&loader);
    Handle_UnregisterType(HANDLE_TYPE_FILE);
}

// A handle whose last load fails and deletes it while the main thread waits:
// the wait and the delete see the handle go and touch nothing freed.
TEST_F(AsyncLoadFixture, WaitsSurviveTheHandleGoingAway)
{
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_FILE, sizeof(HANDLE_HEADER), 16, nullptr, nullptr, nullptr, L"File"));
    ASSERT_EQ(0, AsyncLoad_StartThreads(3));
    for (int round = 0; round < 2; round++) {
        int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
        std::function<void(ASYNC_LOAD_REQUEST*)> failing = [&](ASYNC_LOAD_REQUEST*) {
            Thread_SleepFor(30);
            Handle_FinishPendingAsyncLoad(handle);
            Handle_Delete(handle);
        };
        Handle_AddPendingAsyncLoad(handle, -1);
        ASSERT_EQ(0, AsyncLoad_AddRequest(MakeRequest(&failing)));
        if (round == 0) {
            EXPECT_EQ(0, Handle_WaitAsyncLoad(handle));
        } else {
            Handle_Delete(handle);
        }
        EXPECT_TRUE(AllRequestsFinish());
        EXPECT_EQ(nullptr, Handle_GetDataNoLock(handle));
    }
    EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_FILE));
    Handle_UnregisterType(HANDLE_TYPE_FILE);
}

// A callback runs with its type's lock held, so a delete or a wait it makes
// cannot leave the lock for the loader that must finish a running load: both
// give up at once with -1 instead of waiting for ever, and the handle stays for later.
TEST_F(AsyncLoadFixture, WaitsInsideTheTypesLockGiveUpInsteadOfHanging)
{
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_FILE, sizeof(HANDLE_HEADER), 16, nullptr, nullptr, nullptr, L"File"));
    int handle = Handle_Create(HANDLE_TYPE_FILE, 0, -1);
    Handle_AddPendingAsyncLoad(handle, -1); // running: it cannot be cancelled
    Thread_EnterLock(&HandleTypes[HANDLE_TYPE_FILE].Lock, HV_HERE);
    EXPECT_EQ(-1, Handle_Delete(handle));
    EXPECT_EQ(-1, Handle_WaitAsyncLoad(handle));
    EXPECT_EQ(1, Thread_LockDepthHere(&HandleTypes[HANDLE_TYPE_FILE].Lock)) << "both left only their own enter";
    Thread_LeaveLock(&HandleTypes[HANDLE_TYPE_FILE].Lock);
    EXPECT_EQ(1, Handle_IsAsyncLoading(handle));
    Handle_FinishPendingAsyncLoad(handle);
    EXPECT_EQ(0, Handle_Delete(handle));
    EXPECT_EQ(0, Handle_GetCount(HANDLE_TYPE_FILE));
    Handle_UnregisterType(HANDLE_TYPE_FILE);
}

namespace {

struct STRESS_BLOCK {
    HANDLE_HEADER Header;
    int Owner;
    uint32_t Pattern[8];
};

constexpr int STRESS_TYPE = HANDLE_TYPE_GRAPH;
std::atomic<int> StressFaults{0};
std::atomic<int> StressLoads{0};

int MainThreadEcho(ASYNC_MAIN_THREAD_CALL* call)
{
    return AsyncLoad_IsMainThread() ? static_cast<int>(call->Data[0] ^ 0x5555) : 0;
}

// The load body: checks its packed arguments and that the block is fresh, asks
// the main thread once in a while, then fills the block for its handle.
void StressLoad(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* name = AsyncLoad_GetStringW(area, &cursor);
    size_t size = 0;
    const uint32_t* seed = static_cast<const uint32_t*>(AsyncLoad_GetBlock(area, &cursor, &size));
    if (name == nullptr || wcscmp(name, L"stress") != 0 || size != sizeof(uint32_t) || *seed != static_cast<uint32_t>(handle)) {
        StressFaults++;
    }
    if (handle % 3 == 0) {
        ASYNC_MAIN_THREAD_CALL call = {};
        call.Callback = MainThreadEcho;
        call.Data[0] = handle;
        if (AsyncLoad_RunOnMainThread(&call) != (handle ^ 0x5555)) StressFaults++;
    }
    STRESS_BLOCK* block = reinterpret_cast<STRESS_BLOCK*>(Handle_GetDataNoLock(handle));
    if (block == nullptr || block->Owner != 0) {
        StressFaults++;
    } else {
        block->Owner = handle;
        for (uint32_t& value : block->Pattern) value = static_cast<uint32_t>(handle) * 2654435761u;
        block->Header.LoadResult = 1;
    }
    StressLoads++;
    Handle_FinishPendingAsyncLoad(handle);
}

int QueueStressLoad(int handle)
{
    uint32_t seed = static_cast<uint32_t>(handle);
    auto pack = [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutStringW(area, cursor, L"stress");
        AsyncLoad_PutBlock(area, cursor, &seed, sizeof(seed));
    };
    int size = 0;
    pack(nullptr, &size);
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(size);
    if (request == nullptr) return -1;
    request->Callback = StressLoad;
    int cursor = 0;
    pack(AsyncLoad_GetParameters(request), &cursor);
    // Holding the type's lock keeps the load from finishing before it is counted.
    Thread_EnterLock(&HandleTypes[STRESS_TYPE].Lock, HV_HERE);
    int result = AsyncLoad_AddRequest(request);
    if (result == 0) Handle_AddPendingAsyncLoad(handle, request->Index);
    Thread_LeaveLock(&HandleTypes[STRESS_TYPE].Lock);
    if (result != 0) AsyncLoad_FreeRequest(request);
    return result;
}

bool LoadedCorrectly(int handle)
{
    STRESS_BLOCK* block = reinterpret_cast<STRESS_BLOCK*>(Handle_GetDataNoLock(handle));
    if (block == nullptr || block->Owner != handle || block->Header.Handle != handle) return false;
    for (uint32_t value : block->Pattern) {
        if (value != static_cast<uint32_t>(handle) * 2654435761u) return false;
    }
    return Handle_GetAsyncLoadResult(handle) == 1;
}

} // namespace

TEST_F(AsyncLoadFixture, StressEightThreadsCreateLoadAndDelete)
{
    ASSERT_EQ(0, Handle_RegisterType(STRESS_TYPE, sizeof(STRESS_BLOCK), 4096, nullptr, nullptr, nullptr, L"Graph"));
    ASSERT_EQ(0, AsyncLoad_StartThreads(8));
    StressFaults = 0;
    StressLoads = 0;
    std::atomic<int> running{8};
    std::atomic<int> cycles{0};
    std::vector<std::thread> workers;
    DWORD end = GetTickCount() + 3000;
    for (int t = 0; t < 8; t++) {
        workers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1);
            std::vector<int> mine;
            while (GetTickCount() < end) {
                int handle = Handle_Create(STRESS_TYPE, 0, -1);
                if (handle < 0) {
                    StressFaults++;
                    break;
                }
                if (QueueStressLoad(handle) != 0) StressFaults++;
                mine.push_back(handle);
                if (mine.size() < 8 && random() % 2) continue;
                size_t at = random() % mine.size();
                int victim = mine[at];
                mine.erase(mine.begin() + static_cast<long>(at));
                switch (random() % 3) {
                case 0:
                    if (Handle_Delete(victim) != 0) StressFaults++;
                    break;
                case 1:
                    for (DWORD until = GetTickCount() + 20000; Handle_IsAsyncLoading(victim) == 1 && GetTickCount() < until;) {
                        Thread_SleepFor(0);
                    }
                    if (!LoadedCorrectly(victim)) StressFaults++;
                    if (Handle_Delete(victim) != 0) StressFaults++;
                    break;
                default:
                    if (Handle_RequestDelete(victim) != 0) StressFaults++;
                    break;
                }
                cycles++;
            }
            for (int handle : mine) Handle_RequestDelete(handle);
            running--;
        });
    }
    EXPECT_TRUE(WaitUntil([&] { return running == 0; }, 60000));
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(AllRequestsFinish());
    ASSERT_TRUE(WaitUntil([] { return Handle_GetCount(STRESS_TYPE) == 0; }));
    EXPECT_EQ(0, StressFaults.load());
    EXPECT_GT(cycles.load(), 100);
    EXPECT_GT(StressLoads.load(), 100);
    EXPECT_EQ(0, AsyncLoad_GetRequestCount());
    Handle_UnregisterType(STRESS_TYPE);
    std::printf("stress: %d delete cycles, %d loads run\n", cycles.load(), StressLoads.load());
}

// Start-up and shut-down, the library lock and the display-mode search.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvASyncLoad.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvHandle.h"
#include "HvSound.h"
#include "HvSystem.h"
#include "HvThread.h"
#include "HvTestEntries.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <mmdeviceapi.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

int CountLibraryWindows()
{
    int count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"H123987V", nullptr)) != nullptr) count++;
    return count;
}

// How a first run ends before its EndLibrary.
enum FIRST_RUN_END { FIRST_RUN_LEFT_BY_THE_GAME, FIRST_RUN_QUIT_MESSAGE, FIRST_RUN_WINDOW_CLOSED };

int PassUntilQuit()
{
    int passes = 0;
    while (DispatchWindowMessages() == 0 && passes < 1000) passes++;
    return passes;
}

} // namespace

TEST(SystemStartUp, EndWithoutStartChangesNothing)
{
    ASSERT_EQ(SystemFlags.Started, 0);
    WinAPI_EnsureLoaded();
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(WinAPI.Loaded, 1) << "the shut-down body must not run";
    EXPECT_EQ(CountLibraryWindows(), 0);
}

TEST(SystemStartUp, StartsOnceEndsOnceAndStartsAgain)
{
    HarvoTest::UseWindowModeInBackground();
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(SystemFlags.Started, 1);
        EXPECT_EQ(SystemFlags.StartingUp, 0);
        HWND window = FindWindowW(L"H123987V", L"Harvo");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window, WindowState.MainWindow);
        EXPECT_EQ(GetActiveDrawTarget(), -4);

        EXPECT_EQ(StartLibrary(), 0);
        EXPECT_EQ(CountLibraryWindows(), 1) << "a second start-up starts nothing";

        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_EQ(SystemFlags.Started, 0);
        EXPECT_EQ(IsWindow(window), FALSE);
        EXPECT_EQ(CountLibraryWindows(), 0);
        EXPECT_EQ(WindowState.Lock.EventsCreated, 0);
        EXPECT_EQ(EndLibrary(), 0);
    }
}

TEST(SystemStartUp, RefusesATwentyFourBitRequestAndStartsAfterwards)
{
    HarvoTest::UseWindowModeInBackground();
    // The setter refuses 24 bits itself; a 24-bit screen still reaching start-up is refused there.
    EXPECT_EQ(SetScreenMode(640, 480, 24, 60), -1);
    GraphicsState.ScreenColorBitDepth = 24;
    const std::wstring log = HarvoTest::CaptureLog([] { EXPECT_EQ(StartLibrary(), -1); });
    EXPECT_EQ(SystemFlags.Started, 0);
    EXPECT_EQ(SystemFlags.StartingUp, 0);
    EXPECT_EQ(CountLibraryWindows(), 0);
    EXPECT_EQ(System_GetLastErrorCode(), 0x01010001) << "the failure line carries the start-up error code";
    const size_t refusal = log.find(L"ＨＶライブラリは２４ビットカラーモードに対応していません\n");
    ASSERT_NE(refusal, std::wstring::npos) << "the 24-bit message is logged";
    EXPECT_NE(log.find(L"ＨＶライブラリの初期化処理失敗", refusal), std::wstring::npos) << "and the failure follows it";

    SetScreenMode(640, 480, 32, 60);
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(EndLibrary(), 0);
}

// The model stage comes after the library counts as started: its failure runs
// the whole shut-down, so nothing of the failed start stays (here a handle type
// taken beforehand makes the model system's registration fail).
TEST(SystemStartUp, AFailedModelStageEndsEverythingItStarted)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        GTEST_SKIP() << "software rendering starts no model system, so the stage cannot fail";
    }
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(Handle_RegisterType(HANDLE_TYPE_MODELBASE, sizeof(HANDLE_HEADER), 1, nullptr, nullptr, nullptr,
                                  L"Taken"),
              0);
    const std::wstring log = HarvoTest::CaptureLog([] { EXPECT_EQ(StartLibrary(), -1); });
    // The shut-down ended the memory system with the type's slots in it: only its lock is left to go.
    Thread_DeleteLock(&HandleTypes[HANDLE_TYPE_MODELBASE].Lock);
    HandleTypes[HANDLE_TYPE_MODELBASE].Registered = 0;
    EXPECT_EQ(SystemFlags.Started, 0);
    EXPECT_EQ(SystemFlags.StartingUp, 0);
    EXPECT_EQ(CountLibraryWindows(), 0) << "the shut-down destroyed the window";
    EXPECT_EQ(GraphicsState.Initialized, 0) << "and ended the graphics";
    EXPECT_NE(log.find(L"ＨＶライブラリの初期化処理失敗"), std::wstring::npos);
    EXPECT_EQ(log.find(L"ＨＶライブラリの初期化処理終了"), std::wstring::npos);

    WinAPI_EnsureLoaded();
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(EndLibrary(), 0);
}

TEST(SystemStartUp, SecondInstanceFailsAndTheFailureIsUndone)
{
    HarvoTest::UseWindowModeInBackground();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"H123987V";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    HWND other = CreateWindowExW(0, L"H123987V", L"other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(StartLibrary(), -1);
    EXPECT_EQ(SystemFlags.Started, 0);
    EXPECT_EQ(SystemFlags.StartingUp, 0);
    EXPECT_EQ(SystemFlags.QuitRequested, 1);

    DestroyWindow(other);
    UnregisterClassW(L"H123987V", windowClass.hInstance);
    EXPECT_EQ(StartLibrary(), 0) << "a failed start-up must leave nothing that blocks the next one";
    EXPECT_EQ(SystemFlags.QuitRequested, 0);
    EXPECT_EQ(EndLibrary(), 0);
}

namespace {

decltype(WinAPI.CreateThread) RealCreateThread;

// Refuses the threads of the loader's slots, makes every other.
HANDLE WINAPI RefuseLoaderThreads(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                  LPVOID parameter, DWORD flags, LPDWORD id)
{
    const char* record = static_cast<const char*>(parameter);
    const char* slots = reinterpret_cast<const char*>(AsyncLoadState.Slots);
    if (record >= slots && record < slots + sizeof(AsyncLoadState.Slots)) return nullptr;
    return RealCreateThread(security, stack, start, parameter, flags, id);
}

} // namespace

// Loader threads that cannot be made fail the window start-up with their error
// code and the quit request, and the start-up after it succeeds.
TEST(SystemStartUp, LoaderThreadsThatCannotBeMadeFailTheStartUp)
{
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    WinAPI_EnsureLoaded();
    {
        HarvoTest::ScopedEntry<decltype(WinAPI.CreateThread)> create(WinAPI.CreateThread, RefuseLoaderThreads);
        RealCreateThread = create.Real;
        EXPECT_EQ(StartLibrary(), -1);
        EXPECT_EQ(System_GetLastErrorCode(), 0x01010004);
        EXPECT_EQ(SystemFlags.Started, 0);
        EXPECT_EQ(SystemFlags.QuitRequested, 1);
    }
    WinAPI_EnsureLoaded();
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(EndLibrary(), 0);
}

// A run without a window still ends what its start-up began: the loader's
// threads and state go with the library.
TEST(SystemStartUp, AWindowlessRunEndsItsLoader)
{
    HarvoTest::UseWindowModeInBackground();
    System_SetNoWindowFlag(1);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(WindowState.MainWindow, nullptr);
    EXPECT_TRUE(Thread_IsValid(&AsyncLoadState.Slots[0].Thread));
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_FALSE(Thread_IsValid(&AsyncLoadState.Slots[0].Thread));
    EXPECT_EQ(AsyncLoadState.Initialized, 0);
    System_SetNoWindowFlag(0);
    System_SetNoGraphicsFlag(0);
}

HRESULT WINAPI ReportDpi144(HMONITOR, MONITOR_DPI_TYPE, UINT* x, UINT* y)
{
    *x = *y = 144;
    return S_OK;
}

// The shut-down unloads the entry points: the display is faked again for each start.
int StartOnA144DpiDisplay()
{
    WinAPI_EnsureLoaded();
    HarvoTest::ScopedEntry<decltype(WinAPI.GetDpiForMonitor)> dpi(WinAPI.GetDpiForMonitor, ReportDpi144);
    Graphics_Platform_SetupDisplayInfo();
    return StartLibrary();
}

// Stretch ratios of no game's own, as a process starts with.
void ForgetStretchRatios()
{
    WindowState.Settings.StretchRateSet = 0;
    WindowState.Settings.StretchRateX = WindowState.Settings.StretchRateY = 1.0;
}

// On a display of 144 DPI a start without stretch ratios of the game's own
// stores the display's scale, for a window and for full screen alike; a start
// again takes the scale, not the scale times the ratio the last start left.
TEST(SystemStartUp, TheDisplayScaleIsTheStretchOfEveryStart)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.GetDpiForMonitor == nullptr) GTEST_SKIP() << "no DPI query on this system";
    for (int windowMode : {1, 0}) {
        HarvoTest::UseWindowModeInBackground();
        HarvoTest::ApplyBackendChoice();
        WindowState.Settings.WindowMode = windowMode;
        ForgetStretchRatios();
        for (int start = 0; start < 2; start++) {
            SCOPED_TRACE(testing::Message() << "window mode " << windowMode << ", start " << start);
            ASSERT_EQ(StartOnA144DpiDisplay(), 0);
            EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateX, 1.5);
            EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateY, 1.5);
            EXPECT_EQ(EndLibrary(), 0);
        }
    }
    Graphics_Platform_SetupDisplayInfo();
    WindowState.Settings.StretchRateX = WindowState.Settings.StretchRateY = 1.0;
    WindowState.Settings.WindowMode = 1;
}

// A client size asked for before start-up is in the screen's units: on a
// display of 144 DPI it is scaled like the screen itself, unless the game set
// stretch ratios of its own, which the size then replaces unscaled.
TEST(SystemStartUp, AClientSizeAskedBeforeStartUpIsScaledByTheDisplay)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.GetDpiForMonitor == nullptr) GTEST_SKIP() << "no DPI query on this system";
    for (int ownRatios : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "own ratios " << ownRatios);
        HarvoTest::UseWindowModeInBackground();
        HarvoTest::ApplyBackendChoice();
        ForgetStretchRatios();
        if (ownRatios) SetWindowStretchRate(2.0, 2.0);
        ASSERT_EQ(SetWindowClientSize(800, 600), 0);
        ASSERT_EQ(StartOnA144DpiDisplay(), 0);
        int screenWidth = 0, screenHeight = 0;
        Window_GetScreenSizeForWindow(&screenWidth, &screenHeight);
        ASSERT_GT(screenWidth, 0);
        ASSERT_GT(screenHeight, 0);
        const double scale = ownRatios ? 1.0 : 1.5;
        EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateX, 800.0 / screenWidth * scale);
        EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateY, 600.0 / screenHeight * scale);
        RECT client = {};
        GetClientRect(WindowState.MainWindow, &client);
        EXPECT_EQ(client.right, static_cast<int>(800 * scale));
        EXPECT_EQ(client.bottom, static_cast<int>(600 * scale));
        EXPECT_EQ(EndLibrary(), 0);
    }
    Graphics_Platform_SetupDisplayInfo();
    ForgetStretchRatios();
}

// With free resizing a client size asked for before start-up is the client
// size itself, and on a display of 144 DPI the stretch still takes the
// display's scale: the fitting then keeps a size up to 1.5 times the screen
// rather than cutting it to the screen.
TEST(SystemStartUp, WithFreeResizingTheAskedClientSizeStaysAndTheStretchTakesTheDisplayScale)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.GetDpiForMonitor == nullptr) GTEST_SKIP() << "no DPI query on this system";
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ForgetStretchRatios();
    int screenWidth = 0, screenHeight = 0;
    Window_GetScreenSizeForWindow(&screenWidth, &screenHeight);
    ASSERT_GT(screenWidth, 0);
    ASSERT_GT(screenHeight, 0);
    const int width = screenWidth * 5 / 4, height = screenHeight * 5 / 4;
    ASSERT_EQ(AllowWindowResize(1, 0), 0);
    ASSERT_EQ(SetWindowClientSize(width, height), 0);
    ASSERT_EQ(StartOnA144DpiDisplay(), 0);
    EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateX, 1.5);
    EXPECT_DOUBLE_EQ(WindowState.Settings.StretchRateY, 1.5);
    RECT client = {};
    GetClientRect(WindowState.MainWindow, &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    EXPECT_EQ(EndLibrary(), 0);
    AllowWindowResize(0, 1);
    WindowState.Settings.ClientSizeSet = 0;
    Graphics_Platform_SetupDisplayInfo();
    ForgetStretchRatios();
}

TEST_F(StartedLibrary, MessagePassReturnsMinusOneOnceTheWindowIsClosed)
{
    EXPECT_EQ(DispatchWindowMessages(), 0);
    PostMessageW(WindowState.MainWindow, WM_CLOSE, 0, 0);
    int passes = 0;
    while (DispatchWindowMessages() == 0 && passes < 1000) passes++;
    EXPECT_LT(passes, 1000);
    EXPECT_EQ(WindowState.Destroyed, 1);
    EXPECT_EQ(SystemFlags.QuitRequested, 1);
    EXPECT_EQ(DispatchWindowMessages(), -1);
    EXPECT_EQ(DispatchWindowMessages(), -1);
}

namespace {

// The application messages the thread's peeks removed, in the order taken.
std::vector<std::pair<HWND, UINT>> TakenMessages;

LRESULT CALLBACK RecordTaken(int code, WPARAM removal, LPARAM data)
{
    const MSG* message = reinterpret_cast<const MSG*>(data);
    if (code == HC_ACTION && removal == PM_REMOVE && message->message >= WM_APP && message->message < WM_APP + 16) {
        TakenMessages.push_back({message->hwnd, message->message});
    }
    return CallNextHookEx(nullptr, code, removal, data);
}

enum MESSAGE_TARGET { TO_THREAD, TO_MAIN_WINDOW, TO_OTHER_WINDOW };

} // namespace

// One pass takes every waiting message, whether posted to the thread, to the main window or to another window
// of the thread, each once and in the order posted, and leaves none behind.
TEST_F(StartedLibrary, MessagePassTakesEveryWaitingMessageInOrder)
{
    const std::vector<std::vector<MESSAGE_TARGET>> cases = {
        {TO_THREAD},
        {TO_MAIN_WINDOW},
        {TO_OTHER_WINDOW},
        {TO_THREAD, TO_THREAD, TO_MAIN_WINDOW, TO_OTHER_WINDOW, TO_THREAD, TO_MAIN_WINDOW},
        {TO_OTHER_WINDOW, TO_MAIN_WINDOW, TO_OTHER_WINDOW, TO_THREAD},
    };
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    const HWND windows[] = {nullptr, WindowState.MainWindow, other};
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, RecordTaken, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(DispatchWindowMessages(), 0);
    for (size_t c = 0; c < cases.size(); c++) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        TakenMessages.clear();
        std::vector<std::pair<HWND, UINT>> posted;
        for (size_t i = 0; i < cases[c].size(); i++) {
            HWND target = windows[cases[c][i]];
            UINT id = WM_APP + static_cast<UINT>(i);
            BOOL done = target == nullptr ? PostThreadMessageW(GetCurrentThreadId(), id, 0, 0)
                                          : PostMessageW(target, id, 0, 0);
            ASSERT_TRUE(done);
            posted.push_back({target, id});
        }
        EXPECT_EQ(DispatchWindowMessages(), 0);
        EXPECT_EQ(TakenMessages, posted);
        MSG left;
        EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_APP, WM_APP + 15, PM_NOREMOVE)) << "a message left after the pass";
    }
    UnhookWindowsHookEx(hook);
    DestroyWindow(other);
}

// A game that ends the library and starts it again (to change a start-up setting) goes on running, however
// its first run ended: the first window's quit is not the second run's; a close of the new window still ends it.
TEST(SystemStartUp, ALibraryStartedAgainRunsUntilItsWindowIsClosed)
{
    HarvoTest::UseWindowModeInBackground();
    for (FIRST_RUN_END ending : {FIRST_RUN_LEFT_BY_THE_GAME, FIRST_RUN_QUIT_MESSAGE, FIRST_RUN_WINDOW_CLOSED}) {
        SCOPED_TRACE(testing::Message() << "first run ending " << ending);
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(DispatchWindowMessages(), 0);
        if (ending == FIRST_RUN_QUIT_MESSAGE) PostQuitMessage(0);
        if (ending == FIRST_RUN_WINDOW_CLOSED) PostMessageW(WindowState.MainWindow, WM_CLOSE, 0, 0);
        if (ending != FIRST_RUN_LEFT_BY_THE_GAME) {
            EXPECT_LT(PassUntilQuit(), 1000);
        }
        EXPECT_EQ(EndLibrary(), 0);
        MSG left;
        EXPECT_EQ(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE), FALSE) << "a quit left after the end";

        ASSERT_EQ(StartLibrary(), 0);
        for (int pass = 0; pass < 3; pass++) EXPECT_EQ(DispatchWindowMessages(), 0) << "pass " << pass;
        EXPECT_EQ(SystemFlags.QuitRequested, 0);
        PostMessageW(WindowState.MainWindow, WM_CLOSE, 0, 0);
        EXPECT_LT(PassUntilQuit(), 1000);
        EXPECT_EQ(WindowState.Destroyed, 1);
        EXPECT_EQ(DispatchWindowMessages(), -1);
        EXPECT_EQ(EndLibrary(), 0);
    }
}

TEST_F(StartedLibrary, ActivationEventsBeyondTheRingAreProcessedAtOnce)
{
    WINDOW_STATE& w = WindowState;
    w.InsideMessagePass = 1;
    for (int i = 0; i < WINDOW_EVENT_RING_SIZE; i++) Window_PostEvent(i % 2, 0, 1, 0);
    EXPECT_EQ(w.Events.Count, WINDOW_EVENT_RING_SIZE);
    int activeBefore = w.Active;
    Window_PostEvent(activeBefore ? 0 : 1, 0, 1, 0);
    EXPECT_EQ(w.Events.Count, WINDOW_EVENT_RING_SIZE);
    EXPECT_NE(w.Active, activeBefore) << "the 513th event is processed at once";
    w.InsideMessagePass = 0;
    EXPECT_EQ(DispatchWindowMessages(), 0);
    EXPECT_EQ(w.Events.Count, 0);
    EXPECT_EQ(w.Active, (WINDOW_EVENT_RING_SIZE - 1) % 2);
}

TEST(LibraryLock, IsRecursive)
{
    System_EnterLibraryLock();
    System_EnterLibraryLock();
    System_EnterLibraryLock();
    std::atomic<int> entered{0};
    std::thread other([&] {
        System_EnterLibraryLock();
        entered = 1;
        System_LeaveLibraryLock();
    });
    System_LeaveLibraryLock();
    System_LeaveLibraryLock();
    Sleep(50);
    EXPECT_EQ(entered.load(), 0) << "the owner still holds the lock once";
    System_LeaveLibraryLock();
    other.join();
    EXPECT_EQ(entered.load(), 1);
    EXPECT_EQ(WindowState.Lock.Count, 0);
}

TEST(LibraryLock, LetsWaitersInInArrivalOrder)
{
    System_EnterLibraryLock();
    std::mutex orderLock;
    std::vector<int> order;
    auto record = [&](int who) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(who);
    };
    std::vector<std::thread> waiters;
    for (int who = 1; who <= 3; who++) {
        int queued = WindowState.Lock.WaiterCount;
        waiters.emplace_back([&, who] {
            System_EnterLibraryLock();
            record(who);
            System_LeaveLibraryLock();
        });
        while (WindowState.Lock.WaiterCount == queued) Sleep(1);
    }
    System_LeaveLibraryLock();
    System_EnterLibraryLock();
    record(0);
    System_LeaveLibraryLock();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(WindowState.Lock.WaiterCount, 0);
}

// A queue longer than the events made with the lock gets one event per new place, still in arrival order;
// the events stay distinct and the disposal closes every one of them.
TEST(LibraryLock, QueueGrowsPastTheEventsMadeUpFront)
{
    const int waiterCount = 20;
    System_EnterLibraryLock();
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int who = 1; who <= waiterCount; who++) {
        int queued = WindowState.Lock.WaiterCount;
        waiters.emplace_back([&, who] {
            System_EnterLibraryLock();
            {
                std::lock_guard<std::mutex> guard(orderLock);
                order.push_back(who);
            }
            System_LeaveLibraryLock();
        });
        for (int waited = 0; WindowState.Lock.WaiterCount == queued && waited < 5000; waited++) Sleep(1);
        ASSERT_EQ(WindowState.Lock.WaiterCount, queued + 1) << "waiter " << who << " did not queue";
    }
    System_LeaveLibraryLock();
    for (std::thread& t : waiters) t.join();
    std::vector<int> expected;
    for (int who = 1; who <= waiterCount; who++) expected.push_back(who);
    EXPECT_EQ(order, expected);
    std::set<HANDLE> events;
    for (int i = 0; i < waiterCount; i++) events.insert(WindowState.Lock.Waiters[i].Event);
    EXPECT_EQ(events.size(), static_cast<size_t>(waiterCount));
    EXPECT_EQ(events.count(nullptr), 0u);
    System_DisposeLibraryLock();
    size_t left = 0;
    for (const auto& waiter : WindowState.Lock.Waiters) left += waiter.Event != nullptr;
    EXPECT_EQ(left, 0u);
}

TEST(LibraryLock, WorksAgainAfterItWasDisposed)
{
    System_EnterLibraryLock();
    System_LeaveLibraryLock();
    System_DisposeLibraryLock();
    EXPECT_EQ(WindowState.Lock.EventsCreated, 0);
    EXPECT_EQ(WindowState.Lock.Waiters[0].Event, nullptr);
    System_EnterLibraryLock();
    EXPECT_EQ(WindowState.Lock.EventsCreated, 1);
    EXPECT_NE(WindowState.Lock.Waiters[0].Event, nullptr);
    System_LeaveLibraryLock();
}

class DisplayModeSearch : public testing::Test {
protected:
    DISPLAY_MODE Modes[2] = {};
    DISPLAY_MONITOR Monitor = {};

    void UseModes(std::initializer_list<DISPLAY_MODE> modes)
    {
        int count = 0;
        for (const DISPLAY_MODE& mode : modes) Modes[count++] = mode;
        Monitor.Modes = Modes;
        Monitor.ModeCount = count;
        GraphicsPlatform.Displays = &Monitor;
        GraphicsPlatform.DisplayCount = 1;
        GraphicsPlatform.PrimaryDisplayIndex = 0;
    }

    void TearDown() override
    {
        GraphicsPlatform.Displays = nullptr;
        GraphicsPlatform.DisplayCount = 0;
        GraphicsState.NotUseHardware = 0;
        SetScreenMode(640, 480, 32, 60);
    }

    // The search runs on a thread so that a search that never ends fails the test.
    static bool SearchEnds()
    {
        auto search = std::async(std::launch::async, [] { System_SearchDisplayMode(); });
        if (search.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
        ADD_FAILURE() << "the display-mode search does not end";
        std::_Exit(1);
    }
};

TEST_F(DisplayModeSearch, SoftwareRenderingWithoutAnyFittingModeGivesUp)
{
    UseModes({{800, 600, 32, 60}});
    GraphicsState.NotUseHardware = 1;
    SetScreenMode(640, 480, 16, 60);
    EXPECT_TRUE(SearchEnds());
    EXPECT_EQ(GetScreenBitDepth(), 16);
}

TEST_F(DisplayModeSearch, SoftwareRenderingAcceptsA32BitMode)
{
    UseModes({{640, 480, 32, 60}});
    GraphicsState.NotUseHardware = 1;
    SetScreenMode(640, 480, 16, 60);
    EXPECT_TRUE(SearchEnds());
    EXPECT_EQ(GetScreenBitDepth(), 16) << "the request stays, the 32-bit mode is accepted";
}

TEST_F(DisplayModeSearch, HardwareRenderingAsksFor32Bits)
{
    UseModes({{640, 480, 32, 75}});
    SetScreenMode(640, 480, 16, 75);
    EXPECT_TRUE(SearchEnds());
    EXPECT_EQ(GetScreenBitDepth(), 32);
    int width, height;
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(DisplayModeSearch, OtherMissingModesEndAtOnce)
{
    UseModes({{640, 480, 32, 60}});
    SetScreenMode(1024, 768, 32, 60);
    EXPECT_TRUE(SearchEnds());
    EXPECT_EQ(GetScreenBitDepth(), 32);
}

namespace {

bool DisplayHas640x480()
{
    for (int i = 0; i < CountDisplayModes(0); i++) {
        const DISPLAY_MODE mode = QueryDisplayModeAt(i, 0);
        if (mode.Width == 640 && mode.Height == 480) return true;
    }
    return false;
}

size_t CountOf(const std::wstring& text, const wchar_t* line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + 1)) count++;
    return count;
}

} // namespace

// A full-screen start at the default screen mode on Wine's display, which offers no 640 x 480 mode at all:
// with a resolution mode that changes the display mode, the search falls back to 32 bits as a setting of the
// coming start, so the devices are tried as in any start and Direct3D 11 draws; with the default resolution
// mode 0 the desktop's mode shows the screen and nothing is searched.
TEST(SystemStartUp, AFullScreenStartWithoutTheDefaultModeStillMakesTheDevice)
{
    if (DisplayHas640x480()) GTEST_SKIP() << "the display offers 640 x 480; the fallback is not reached";
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    const int savedRequest = g.FullScreenResolutionMode, savedInEffect = g.FullScreenResolutionModeInEffect;
    struct CASE {
        int ResolutionMode;
        int Depth;
        size_t Searches;
    } cases[] = {{1, 32, 2}, {2, 32, 2}, {3, 32, 2}, {0, 16, 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.ResolutionMode);
        HarvoTest::UseWindowModeInBackground();
        WindowState.Settings.WindowMode = 0;
        g.FullScreenResolutionMode = g.FullScreenResolutionModeInEffect = c.ResolutionMode;
        g.ScreenWidth = g.ScreenHeight = g.ScreenColorBitDepth = g.ScreenRefreshRate = 0;
        const std::wstring log = HarvoTest::CaptureLog([] { ASSERT_EQ(StartLibrary(), 0); });
        EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D11);
        EXPECT_NE(GetD3D11Device(), nullptr);
        int width = 0, height = 0, depth = 0;
        GetStoredScreenMode(&width, &height, &depth);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(depth, c.Depth);
        EXPECT_EQ(GetScreenBitDepth(), c.Depth);
        // Wine's display offers its desktop mode only (at two depths): every resolution mode but 0 shows it.
        int largestWidth = 0, largestHeight = 0;
        QueryLargestDisplayMode(&largestWidth, &largestHeight, 0);
        EXPECT_EQ(QueryFullScreenDisplayMode().Width, c.ResolutionMode != 0 ? largestWidth : -1);
        EXPECT_EQ(QueryFullScreenDisplayMode().Height, c.ResolutionMode != 0 ? largestHeight : -1);
        EXPECT_EQ(CountOf(log, L"対応している画面モードなし"), c.Searches);
        if (c.Searches != 0) {
            EXPECT_NE(log.find(L"設定されている画面設定 640x480 16bit color"), std::wstring::npos);
            EXPECT_NE(log.find(L"設定されている画面設定 640x480 32bit color"), std::wstring::npos);
        }
        EXPECT_EQ(log.find(L"画面モード変更処理を開始します"), std::wstring::npos) << "no mode change at start-up";
        EXPECT_EQ(EndLibrary(), 0);
    }
    WindowState.Settings.WindowMode = 1;
    g.FullScreenResolutionMode = savedRequest;
    g.FullScreenResolutionModeInEffect = savedInEffect;
    SetScreenMode(640, 480, 32, 60);
}

TEST(SystemState, ClearStateBlocksZeroesWholeRecordsButKeepsTheLock)
{
    ASSERT_EQ(SystemFlags.Started, 0);
    WINDOW_SETTINGS saved = WindowState.Settings;
    GRAPHICS_SYSTEM_STATE savedGraphics = GraphicsState;
    System_EnterLibraryLock();
    System_LeaveLibraryLock();
    HANDLE firstEvent = WindowState.Lock.Waiters[0].Event;
    WindowState.Settings.WindowMode = 1;
    WindowState.Events.Write = 7;
    GraphicsState.ScreenColorBitDepth = 32;
    GraphicsState.Initialized = 1;
    auto savedSound = std::make_unique<SOUND_MODULE_STATE>(SoundState);
    SoundState.OutputSampleRate = 48000;
    SoundState.BeepFrequency = 440;
    SoundState.Pcm8To16Table[255] = 32767;
    EXPECT_EQ(System_ClearStateBlocks(), 0);
    auto zeroBytes = [](const void* begin, const void* end) {
        size_t nonZero = 0;
        for (const unsigned char* at = static_cast<const unsigned char*>(begin); at < end; at++) nonZero += *at != 0;
        return nonZero;
    };
    EXPECT_EQ(zeroBytes(&WindowState.Settings, &WindowState.Settings + 1), 0u);
    EXPECT_EQ(zeroBytes(&WindowState.Instance, &WindowState + 1), 0u) << "the run state is cleared to its last field";
    EXPECT_EQ(WindowState.Lock.Waiters[0].Event, firstEvent) << "the live lock is kept";
    EXPECT_EQ(GraphicsState.ScreenColorBitDepth, 0);
    EXPECT_EQ(GraphicsState.Initialized, 0);
    EXPECT_EQ(zeroBytes(&SoundState, &SoundState + 1), 0u);
    SoundState = *savedSound;
    System_EnterLibraryLock();
    System_LeaveLibraryLock();
    WindowState.Settings = saved;
    GraphicsState = savedGraphics;
}

namespace {

BOOL WINAPI ClassicSixTwo(LPOSVERSIONINFOW info)
{
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 2;
    info->dwBuildNumber = 9200;
    info->dwPlatformId = 2;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

LONG WINAPI TrueTen(PRTL_OSVERSIONINFOW info)
{
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 19045;
    return 0;
}

LONG WINAPI TrueEleven(PRTL_OSVERSIONINFOW info)
{
    TrueTen(info);
    info->dwBuildNumber = 22631;
    return 0;
}

// A classic query that reports 10.0 itself (a program with a manifest) is not
// asked again: its build does not split 10 from 11.
BOOL WINAPI ClassicTenOfBuild22631(LPOSVERSIONINFOW info)
{
    ClassicSixTwo(info);
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 22631;
    return TRUE;
}

} // namespace

TEST(SystemInfo, TheTrueVersionDecidesOverTheClassicQuery)
{
    WinAPI_EnsureLoaded();
    WINDOW_SETTINGS saved = WindowState.Settings;
    struct CASE {
        decltype(WinAPI.GetVersionExW) Classic;
        decltype(WinAPI.RtlGetVersion) True;
        int Code;
        const wchar_t* Name;
    } cases[] = {
        {ClassicSixTwo, TrueTen, 268, L"10 ( Build 19045"},
        {ClassicSixTwo, TrueEleven, 269, L"11 ( Build 22631"},
        {ClassicTenOfBuild22631, TrueEleven, 268, L"Windows 10 ( Build 22631"},
    };
    for (const CASE& c : cases) {
        HarvoTest::ScopedEntry<decltype(WinAPI.GetVersionExW)> classic(WinAPI.GetVersionExW, c.Classic);
        HarvoTest::ScopedEntry<decltype(WinAPI.RtlGetVersion)> trueVersion(WinAPI.RtlGetVersion, c.True);
        System_LogSystemInfo();
        std::wstring name = WindowState.Settings.OsName;
        EXPECT_EQ(WindowState.Settings.SystemVersion, c.Code) << c.Name;
        EXPECT_NE(name.find(c.Name), std::wstring::npos) << name.c_str();
    }
    EXPECT_GT(WindowState.Settings.LogicalProcessors, 0);
    WindowState.Settings = saved;
}

namespace {

int PeriodsBegun = 0, PeriodsEnded = 0;

MMRESULT WINAPI CountBegin(UINT)
{
    PeriodsBegun++;
    return TIMERR_NOERROR;
}

MMRESULT WINAPI CountEnd(UINT)
{
    PeriodsEnded++;
    return TIMERR_NOERROR;
}

} // namespace

// The fine timer period the processor measurement asks for is given back
// after it: the system timer does not stay fast.
TEST(SystemInfo, TheMeasurementsTimerPeriodEndsWithIt)
{
    WinAPI_EnsureLoaded();
    WINDOW_SETTINGS saved = WindowState.Settings;
    HarvoTest::ScopedEntry<decltype(WinAPI.timeBeginPeriod)> begin(WinAPI.timeBeginPeriod, CountBegin);
    HarvoTest::ScopedEntry<decltype(WinAPI.timeEndPeriod)> end(WinAPI.timeEndPeriod, CountEnd);
    PeriodsBegun = PeriodsEnded = 0;
    System_LogSystemInfo();
    EXPECT_EQ(PeriodsBegun, 1);
    EXPECT_EQ(PeriodsEnded, PeriodsBegun);
    WindowState.Settings = saved;
}

TEST(SystemStartUp, AFailedStartUpKeepsItsLogLines)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    ASSERT_EQ(SetLogDirectoryW(folder), 0);
    HarvoTest::UseWindowModeInBackground();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"H123987V";
    RegisterClassExW(&windowClass);
    HWND other = CreateWindowExW(0, L"H123987V", L"other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    EXPECT_EQ(StartLibrary(), -1);
    DestroyWindow(other);
    UnregisterClassW(L"H123987V", windowClass.hInstance);
    std::wstring path = std::wstring(folder) + L"Log.txt";
    FILE* file = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char chunk[4096];
    size_t read;
    while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, read);
    fclose(file);
    EXPECT_NE(text.find("ＨＶライブラリの初期化処理開始"), std::string::npos);
    EXPECT_NE(text.find("二重起動されています、ソフトを終了します"), std::string::npos) << "the cause stays in the log";
    EXPECT_NE(text.find("ＨＶライブラリの初期化処理失敗"), std::string::npos);
    SetLogDirectoryW(L"");
}

namespace {

// Refuses what the start-up makes ahead before its window exists (the early threads and the
// device enumerator), so that everything is made where the window start-up's followers ask for it.
struct AHEAD_REFUSAL {
    decltype(WinAPI.CreateThread) RealCreateThread;
    decltype(WinAPI.CoCreateInstance) RealCoCreateInstance;
    int Refused;
};

AHEAD_REFUSAL Ahead;

bool BeforeTheWindow()
{
    return SystemFlags.StartingUp && WindowState.MainWindow == nullptr;
}

HANDLE WINAPI RefuseThreadsAhead(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                 LPVOID parameter, DWORD flags, LPDWORD id)
{
    if (BeforeTheWindow()) {
        Ahead.Refused++;
        return nullptr;
    }
    return Ahead.RealCreateThread(security, stack, start, parameter, flags, id);
}

HRESULT WINAPI RefuseEnumeratorAhead(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                     void** object)
{
    if (BeforeTheWindow() && IsEqualGUID(classId, __uuidof(MMDeviceEnumerator))) {
        Ahead.Refused++;
        *object = nullptr;
        return E_FAIL;
    }
    return Ahead.RealCoCreateInstance(classId, outer, context, interfaceId, object);
}

// The start-up lines of the log written by one start and end, without their digits
// (times, clock speeds and free memory differ from run to run).
std::vector<std::string> StartUpLinesOfOneRun(const std::wstring& path, int* started)
{
    *started = StartLibrary();
    int outputKind = SoundState.OutputKind;
    EndLibrary();
    std::vector<std::string> lines = {"output " + std::string(1, static_cast<char>('A' + outputKind))};
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return lines;
    char line[4096];
    bool inStartUp = false;
    while (fgets(line, sizeof(line), file) != nullptr) {
        std::string text(line);
        if (text.find("ＨＶライブラリの初期化処理開始") != std::string::npos) inStartUp = true;
        if (!inStartUp) continue;
        std::string kept;
        for (char c : text) {
            if (c < '0' || c > '9') kept += c;
        }
        lines.push_back(kept);
        if (text.find("ＨＶライブラリの初期化処理終了") != std::string::npos) break;
    }
    fclose(file);
    return lines;
}

} // namespace

// The device's first object and the sound device enumerator are made ahead while the start-up logs
// the system and starts COM; a start-up that makes them later, in their own set-ups, writes the same
// log and chooses the same output.
TEST(SystemStartUp, ObjectsMadeAheadChangeNothingTheStartUpShows)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    ASSERT_EQ(SetLogDirectoryW(folder), 0);
    const std::wstring path = std::wstring(folder) + L"Log.txt";
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    WinAPI_EnsureLoaded();
    int started = -1;
    StartUpLinesOfOneRun(path, &started);
    ASSERT_EQ(started, 0);
    Ahead = AHEAD_REFUSAL{};
    std::vector<std::string> later;
    {
        WinAPI_EnsureLoaded();
        HarvoTest::ScopedEntry<decltype(WinAPI.CreateThread)> threads(WinAPI.CreateThread, RefuseThreadsAhead);
        HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> enumerators(WinAPI.CoCreateInstance,
                                                                              RefuseEnumeratorAhead);
        Ahead.RealCreateThread = threads.Real;
        Ahead.RealCoCreateInstance = enumerators.Real;
        later = StartUpLinesOfOneRun(path, &started);
        EXPECT_EQ(started, 0);
    }
    EXPECT_GE(Ahead.Refused, 1) << "nothing was made ahead";
    WinAPI_EnsureLoaded();
    std::vector<std::string> ahead = StartUpLinesOfOneRun(path, &started);
    EXPECT_EQ(started, 0);
    EXPECT_GT(ahead.size(), 2u);
    EXPECT_EQ(ahead, later);
    SetLogDirectoryW(L"");
}

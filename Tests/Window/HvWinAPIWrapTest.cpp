// Text-converting wrappers: both paths give what the system's wide entry points
// give; the ANSI path keeps to its lengths and bounds, takes heap blocks only
// for long texts and frees them, and reports a failed block as the table says.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <cwchar>
#include <string>

using namespace Harvo;

namespace {

class WrapPath : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        WinAPI_EnsureLoaded();
        ASSERT_EQ(WinAPI.UseUnicode, 1);
        WinAPIWrap_ForceAnsi = GetParam();
        WinAPIWrap_HeapStats = WINAPI_WRAP_HEAP_STATS{0, 0, 0, 0};
    }
    void TearDown() override
    {
        WinAPIWrap_ForceAnsi = 0;
        WinAPIWrap_HeapStats.FailAfter = 0;
    }
};

class AnsiPath : public WrapPath {};

// The back-conversion into UTF-16 needs the narrow-to-wide converter.
bool CanConvertBack()
{
    wchar_t out[4] = {};
    return CharCode_ConvertString("a", -1, CHAR_CODE_UTF8, out, sizeof(out), CHAR_CODE_UTF16LE) == 4 && out[0] == L'a';
}

std::wstring Repeat(wchar_t c, int count)
{
    return std::wstring(static_cast<size_t>(count), c);
}

TEST_P(WrapPath, StringFunctionsMatchTheSystem)
{
    struct CASE {
        const wchar_t* A;
        const wchar_t* B;
    } cases[] = {{L"abc", L"abc"}, {L"abc", L"abd"}, {L"abd", L"abc"}, {L"", L"a"}, {L"ab", L"a"}};
    for (const CASE& c : cases) {
        int expected = WinAPI.lstrcmpW(c.A, c.B);
        int got = lstrcmp_Wrap(c.A, c.B);
        EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << c.A << " " << c.B;
        EXPECT_EQ(lstrlen_Wrap(c.A), static_cast<int>(wcslen(c.A)));
        wchar_t copy[16];
        EXPECT_EQ(lstrcpy_Wrap(copy, c.A), copy);
        EXPECT_STREQ(copy, c.A);
    }
    EXPECT_EQ(lstrlen_Wrap(nullptr), 0);
}

// The copy always ends inside the count, whatever the source's length.
TEST_P(WrapPath, BoundedCopyAlwaysTerminates)
{
    struct CASE {
        int Count;
        const wchar_t* Expected;
    } cases[] = {{1, L""}, {2, L"a"}, {4, L"abc"}, {6, L"abcde"}, {7, L"abcdef"}, {20, L"abcdef"}};
    for (const CASE& c : cases) {
        wchar_t buffer[24];
        wmemset(buffer, L'#', 24);
        EXPECT_EQ(lstrcpyn_Wrap(buffer, L"abcdef", c.Count), buffer);
        EXPECT_STREQ(buffer, c.Expected) << c.Count;
        if (c.Count < 24) {
            EXPECT_EQ(buffer[c.Count], L'#') << "wrote past the count " << c.Count;
        }
    }
}

TEST_P(WrapPath, VersionWithoutRecordIsRefused)
{
    EXPECT_EQ(GetVersionEx_Wrap(nullptr), 0);
}

TEST_P(WrapPath, MonitorRecordsComeBackFilled)
{
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO expected = {};
    expected.cbSize = sizeof(expected);
    ASSERT_TRUE(WinAPI.GetMonitorInfoW(monitor, &expected));
    MONITORINFO plain = {};
    plain.cbSize = sizeof(plain);
    EXPECT_TRUE(GetMonitorInfo_Wrap(monitor, &plain));
    MONITORINFOEXW extended = {};
    extended.cbSize = sizeof(extended);
    EXPECT_TRUE(GetMonitorInfo_Wrap(monitor, &extended));
    for (const RECT& got : {plain.rcMonitor, extended.rcMonitor}) {
        EXPECT_EQ(got.right - got.left, expected.rcMonitor.right - expected.rcMonitor.left);
        EXPECT_EQ(got.bottom - got.top, expected.rcMonitor.bottom - expected.rcMonitor.top);
    }
    EXPECT_EQ(extended.dwFlags, expected.dwFlags);
}

// Texts handed to the system arrive as the system's own ANSI readers see them.
TEST_P(WrapPath, WindowAndMenuTextsReachTheSystem)
{
    HWND window = CreateWindowEx_Wrap(0, L"STATIC", L"First title", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    char text[64] = {};
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_STREQ(text, "First title");
    EXPECT_TRUE(SetWindowText_Wrap(window, L"Second"));
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_STREQ(text, "Second");
    DestroyWindow(window);

    HMENU menu = CreateMenu();
    wchar_t name[] = L"Open file";
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_TYPE | MIIM_ID;
    item.fType = MFT_STRING;
    item.wID = 7;
    item.dwTypeData = name;
    EXPECT_TRUE(InsertMenuItem_Wrap(menu, 0, TRUE, &item));
    GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "Open file");
    EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
    DestroyMenu(menu);
}

TEST_P(WrapPath, ClassRegistrationRoundTrip)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HvWrapTestClass";
    ASSERT_NE(RegisterClassEx_Wrap(&windowClass), 0);
    WNDCLASSEXA found = {};
    found.cbSize = sizeof(found);
    EXPECT_TRUE(GetClassInfoExA(windowClass.hInstance, "HvWrapTestClass", &found));
    EXPECT_TRUE(UnregisterClass_Wrap(L"HvWrapTestClass", windowClass.hInstance));
    EXPECT_FALSE(GetClassInfoExA(windowClass.hInstance, "HvWrapTestClass", &found));
}

TEST_P(WrapPath, DisplayModeRecordsComeBackFilled)
{
    DEVMODEW expected = {};
    expected.dmSize = sizeof(expected);
    ASSERT_TRUE(WinAPI.EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &expected));
    DEVMODEW got = {};
    got.dmSize = sizeof(got);
    EXPECT_TRUE(EnumDisplaySettings_Wrap(nullptr, ENUM_CURRENT_SETTINGS, &got));
    EXPECT_EQ(got.dmPelsWidth, expected.dmPelsWidth);
    EXPECT_EQ(got.dmPelsHeight, expected.dmPelsHeight);
    EXPECT_EQ(got.dmBitsPerPel, expected.dmBitsPerPel);
    EXPECT_EQ(got.dmDisplayFrequency, expected.dmDisplayFrequency);
    EXPECT_EQ(got.dmFields, expected.dmFields);
}

TEST_P(WrapPath, CurrentDirectoryCountsAsTheWideForm)
{
    if (GetParam() && !CanConvertBack()) GTEST_SKIP() << "narrow-to-wide conversion not available";
    wchar_t expected[MAX_PATH];
    DWORD expectedCount = WinAPI.GetCurrentDirectoryW(MAX_PATH, expected);
    ASSERT_GT(expectedCount, 0u);
    wchar_t got[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectory_Wrap(MAX_PATH, got), expectedCount);
    EXPECT_STREQ(got, expected);
    wchar_t small[2] = {L'#', L'#'};
    EXPECT_EQ(GetCurrentDirectory_Wrap(2, small), expectedCount + 1) << "a short buffer gets the size needed";
}

TEST_P(WrapPath, TempPathCountsAsTheWideForm)
{
    if (GetParam() && !CanConvertBack()) GTEST_SKIP() << "narrow-to-wide conversion not available";
    wchar_t expected[MAX_PATH + 1];
    DWORD expectedCount = WinAPI.GetTempPathW(MAX_PATH + 1, expected);
    ASSERT_GT(expectedCount, 0u);
    // A buffer of just the path's length: its length counts units, not bytes.
    std::wstring got(expectedCount + 1, L'#');
    EXPECT_EQ(GetTempPath_Wrap(expectedCount + 1, &got[0]), expectedCount);
    EXPECT_STREQ(got.c_str(), expected);
    wchar_t small[2] = {L'#', L'#'};
    EXPECT_EQ(GetTempPath_Wrap(2, small), expectedCount + 1) << "a short buffer gets the size needed";
}

BOOL CALLBACK TakeFirstNumber(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    if (!IS_INTRESOURCE(name)) return TRUE;
    *reinterpret_cast<uintptr_t*>(found) = reinterpret_cast<uintptr_t>(name);
    return FALSE;
}

// Resource numbers (MAKEINTRESOURCE values) pass both paths as numbers: read as
// text they would be addresses below 64 KiB.
TEST_P(WrapPath, ResourceNumbersPassAsNumbers)
{
    HMODULE module = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(module, nullptr);
    uintptr_t bitmap = 0;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(2), TakeFirstNumber, reinterpret_cast<LONG_PTR>(&bitmap));
    if (bitmap == 0) GTEST_SKIP() << "comctl32.dll has no numbered bitmap here";
    HRSRC expected = FindResourceW(module, MAKEINTRESOURCEW(bitmap), MAKEINTRESOURCEW(2));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(FindResource_Wrap(module, MAKEINTRESOURCEW(bitmap), MAKEINTRESOURCEW(2)), expected);
    EXPECT_EQ(FindResource_Wrap(module, MAKEINTRESOURCEW(0x7FF1), MAKEINTRESOURCEW(2)), nullptr);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(101);
    windowClass.lpszClassName = L"HvWrapNumberedMenu";
    ASSERT_NE(RegisterClassEx_Wrap(&windowClass), 0);
    WNDCLASSEXW found = {};
    found.cbSize = sizeof(found);
    ASSERT_TRUE(GetClassInfoExW(windowClass.hInstance, L"HvWrapNumberedMenu", &found));
    EXPECT_EQ(found.lpszMenuName, MAKEINTRESOURCEW(101));
    EXPECT_TRUE(UnregisterClass_Wrap(L"HvWrapNumberedMenu", windowClass.hInstance));
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WrapPath, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param ? "Ansi" : "Unicode"; });

// Lower-casing keeps to its length even when the text runs on.
TEST_P(AnsiPath, LowerCaseKeepsToItsLength)
{
    struct CASE {
        const wchar_t* Text;
        DWORD Length;
        const wchar_t* Expected;
    } cases[] = {
        {L"ABCdef123GHI", 12, L"abcdef123ghi"},
        {L"ABCdef123GHI", 3, L"abcdef123GHI"},
        {L"ABCDEF", 0, L"ABCDEF"},
        {L"AB", 10, L"ab"},
        {L"[@Z`]", 5, L"[@z`]"},
    };
    for (const CASE& c : cases) {
        wchar_t buffer[16];
        wcscpy(buffer, c.Text);
        EXPECT_EQ(CharLowerBuff_Wrap(buffer, c.Length), c.Length);
        EXPECT_STREQ(buffer, c.Expected) << c.Text << " " << c.Length;
    }
}

TEST_P(AnsiPath, WideOnlyFunctionsRefuse)
{
    LOGFONTW font = {};
    EXPECT_EQ(EnumFontFamiliesEx_Wrap(nullptr, &font, nullptr, 0, 0), -1);
    EXPECT_EQ(GetCharacterPlacement_Wrap(nullptr, L"abc", 3, 0, nullptr, 0), 0u);
}

// Up to 82 units convert on the stack; 83 take one heap block of 514 bytes, freed again.
TEST_P(AnsiPath, LongTextsTakeOneHeapBlockEach)
{
    struct CASE {
        int Units;
        int Blocks;
        size_t Size;
    } cases[] = {{82, 0, 0}, {83, 1, 514}, {300, 1, 1816}};
    for (const CASE& c : cases) {
        WinAPIWrap_HeapStats = WINAPI_WRAP_HEAP_STATS{0, 0, 0, 0};
        std::wstring path = L"Z:\\" + Repeat(L'x', c.Units - 3);
        DeleteFile_Wrap(path.c_str());
        EXPECT_EQ(WinAPIWrap_HeapStats.Taken, c.Blocks) << c.Units;
        EXPECT_EQ(WinAPIWrap_HeapStats.LastSize, c.Size) << c.Units;
        EXPECT_EQ(WinAPIWrap_HeapStats.Live, 0) << c.Units;
    }
}

TEST_P(AnsiPath, FailedBlockStopsTheCallAndFreesTheOthers)
{
    std::wstring longText = Repeat(L'c', 100);
    WinAPIWrap_HeapStats.FailAfter = 2;
    HWND window = CreateWindowEx_Wrap(0, longText.c_str(), longText.c_str(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      nullptr, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(WinAPIWrap_HeapStats.Taken, 1);
    EXPECT_EQ(WinAPIWrap_HeapStats.Live, 0);

    std::wstring path = L"Z:\\" + longText;
    WinAPIWrap_HeapStats.FailAfter = 1;
    EXPECT_EQ(CreateFile_Wrap(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), nullptr)
        << "a null handle, not the invalid-handle value";
}

TEST_P(AnsiPath, MenuTextComesBackBounded)
{
    if (!CanConvertBack()) GTEST_SKIP() << "narrow-to-wide conversion not available";
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 3, "Settings");
    wchar_t text[5];
    wmemset(text, L'#', 5);
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_TYPE | MIIM_ID;
    item.dwTypeData = text;
    item.cch = 4;
    EXPECT_TRUE(GetMenuItemInfo_Wrap(menu, 0, TRUE, &item));
    EXPECT_EQ(item.wID, 3u);
    EXPECT_EQ(item.dwTypeData, text);
    EXPECT_STREQ(text, L"Set");
    EXPECT_EQ(text[4], L'#');

    // A null text asks only for the length, whatever count comes with it.
    item.dwTypeData = nullptr;
    item.cch = 4;
    EXPECT_TRUE(GetMenuItemInfo_Wrap(menu, 0, TRUE, &item));
    EXPECT_EQ(item.dwTypeData, nullptr);
    EXPECT_EQ(item.cch, 8u);
    DestroyMenu(menu);
}

INSTANTIATE_TEST_SUITE_P(Forced, AnsiPath, testing::Values(1));

} // namespace

// With the loader's flag on the main thread itself the creation runs at once.
using HarvoTest::StartedLibrary;

TEST_F(StartedLibrary, CoCreateWithTheLoaderFlagOnTheMainThreadGivesTheObject)
{
    const CLSID shellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const IID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    void* direct = nullptr;
    void* handed = nullptr;
    HRESULT expected = CoCreateInstance_ASync(shellLink, nullptr, CLSCTX_INPROC_SERVER, unknown, &direct, 0);
    EXPECT_EQ(CoCreateInstance_ASync(shellLink, nullptr, CLSCTX_INPROC_SERVER, unknown, &handed, 1), expected);
    EXPECT_EQ(handed != nullptr, direct != nullptr);
    if (direct != nullptr) static_cast<IUnknown*>(direct)->Release();
    if (handed != nullptr) static_cast<IUnknown*>(handed)->Release();
}

namespace {

const CLSID ShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID Unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
HRESULT HandedResult;
void* HandedObject;
int HandedOnMainThread;

void CreateOnTheLoadingThread(ASYNC_LOAD_REQUEST*)
{
    HandedOnMainThread = AsyncLoad_IsMainThread();
    HandedResult = CoCreateInstance_ASync(ShellLink, nullptr, CLSCTX_INPROC_SERVER, Unknown, &HandedObject, 1);
}

} // namespace

// From a loading thread the creation is handed to the main thread: both ids,
// the context and the result pointer arrive whole, so the object comes back.
TEST_F(StartedLibrary, CoCreateFromALoadingThreadGivesTheMainThreadsObject)
{
    void* direct = nullptr;
    ASSERT_EQ(CoCreateInstance_ASync(ShellLink, nullptr, CLSCTX_INPROC_SERVER, Unknown, &direct, 0), S_OK);
    static_cast<IUnknown*>(direct)->Release();
    HandedResult = E_FAIL;
    HandedObject = nullptr;
    HandedOnMainThread = -1;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(0);
    ASSERT_NE(request, nullptr);
    request->Callback = CreateOnTheLoadingThread;
    ASSERT_EQ(AsyncLoad_AddRequest(request), 0);
    WaitAllAsyncLoads();
    EXPECT_EQ(HandedOnMainThread, 0);
    EXPECT_EQ(HandedResult, S_OK);
    ASSERT_NE(HandedObject, nullptr);
    static_cast<IUnknown*>(HandedObject)->Release();
}

// The whole start-up, message pass and shut-down also run on the ANSI entry points.
TEST(AnsiSystem, LibraryStartsAndEndsThroughTheAnsiEntryPoints)
{
    WinAPIWrap_ForceAnsi = 1;
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(Harvo::StartLibrary(), 0);
    EXPECT_NE(FindWindowA("H123987V", "Harvo"), nullptr);
    PostMessageA(Harvo::WindowState.MainWindow, WM_CLOSE, 0, 0);
    int passes = 0;
    while (Harvo::DispatchWindowMessages() == 0 && passes < 100) passes++;
    EXPECT_LT(passes, 100);
    EXPECT_EQ(Harvo::EndLibrary(), 0);
    EXPECT_EQ(FindWindowA("H123987V", nullptr), nullptr);
    WinAPIWrap_ForceAnsi = 0;
}

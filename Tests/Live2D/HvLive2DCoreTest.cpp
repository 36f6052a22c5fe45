// Cubism Core binding: the four stand-in variants through load, check and
// unload, with the exact log lines, the module start-up around them, and the
// module settings (the core path's length bound, the switches).
#include "../Core/HvCoreTestSupport.h"
#include "HvLive2DCore.h"
#include "HvLive2DCubism4.h"
#include "Public/HarvoLive2D.h"
#include "HvTestLive2D.h"

#include <gtest/gtest.h>

using namespace Harvo;
using HarvoTest::LogCapture;

namespace {

const char LOADED[] = "Live2DCubismCore.dll の読み込みに成功しました\r\n";
const char NOT_LOADED[] = "Live2DCubismCore.dll の読み込みに失敗しました\r\n";

void SetCorePath(const std::wstring& path)
{
    ASSERT_LT(path.size(), size_t(LIVE2D_CORE_PATH_UNITS));
    lstrcpyW(Live2DSystem.CoreLibraryPath, path.c_str());
}

class CoreBinding : public testing::Test {
protected:
    void TearDown() override
    {
        Live2DCore_Unload();
        Live2DSystem.CoreLibraryPath[0] = 0;
    }
};

} // namespace

TEST_F(CoreBinding, VariantsAreAcceptedOrRefusedWithTheirLogLines)
{
    struct CASE {
        const wchar_t* Variant;
        int Result;
        std::string Log;
        bool Plain;
    };
    const CASE cases[] = {
        {L"HvLive2DStandIn", 0, LOADED, true},
        {L"HvLive2DStandInDecorated", 0, LOADED, false},
        // The plain csmGetVersion is there, so the plain table must be whole.
        {L"HvLive2DStandInNoPlainEntry", -1,
         std::string(LOADED) + "Error : Live2D API csmGetParameterIds \t\t\tを取得できませんでした\r\n", true},
        {L"HvLive2DStandInNoDecoratedEntry", -1,
         std::string(LOADED) + "Error : Live2D API _csmReviveMocInPlace@8\t\t\t\tを取得できませんでした\r\n", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(HarvoTest::Utf8(c.Variant));
        LogCapture log(L"Live2DCore.txt");
        SetCorePath(HarvoTest::StandInCorePath(c.Variant));
        EXPECT_EQ(Live2DCore_Load(), c.Result);
        EXPECT_EQ(log.Text(), c.Log);
        EXPECT_NE(Live2DCoreState.CoreModule, nullptr);
        if (c.Result == 0) {
            EXPECT_EQ(Live2DCoreState.PlainEntries[LIVE2D_CORE_csmGetVersion] != nullptr, c.Plain);
            EXPECT_EQ(Live2DCore_Call<unsigned int>(LIVE2D_CORE_csmGetLatestMocVersion), 1u);
        }
        // A second load of a loaded core does nothing.
        EXPECT_EQ(Live2DCore_Load(), 0);
        Live2DCore_Unload();
        EXPECT_EQ(Live2DCoreState.CoreModule, nullptr);
        for (int i = 0; i < LIVE2D_CORE_ENTRY_COUNT; i++) {
            EXPECT_EQ(Live2DCoreState.PlainEntries[i], nullptr);
            EXPECT_EQ(Live2DCoreState.DecoratedEntries[i], nullptr);
        }
    }
}

TEST_F(CoreBinding, MissingCoreLogsOnlyWhenAPathWasSet)
{
    {
        LogCapture log(L"Live2DNoCore.txt");
        EXPECT_EQ(Live2DCore_Load(), -1);
        EXPECT_EQ(log.Text(), "");
    }
    LogCapture log(L"Live2DNoCorePath.txt");
    SetCorePath(HarvoTest::StandInCorePath(L"HvLive2DNoSuchCore"));
    EXPECT_EQ(Live2DCore_Load(), -1);
    EXPECT_EQ(log.Text(), NOT_LOADED);
    EXPECT_EQ(Live2DCoreState.CoreModule, nullptr);
}

// The default name is looked for in the program's folder, whatever the current directory is.
TEST_F(CoreBinding, DefaultFileIsTakenFromTheProgramFolder)
{
    std::wstring copy = HarvoTest::StandInCorePath(L"Live2DCubismCore");
    ASSERT_TRUE(CopyFileW(HarvoTest::StandInCorePath(L"HvLive2DStandIn").c_str(), copy.c_str(), FALSE));
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(HarvoTest::TestFolder().c_str());
    {
        LogCapture log(L"Live2DDefault.txt");
        EXPECT_EQ(Live2DCore_Load(), 0);
        EXPECT_EQ(log.Text(), LOADED);
    }
    Live2DCore_Unload();
    SetCurrentDirectoryW(current);
    EXPECT_TRUE(DeleteFileW(copy.c_str()));
}

// A file of the default name in the current directory, and not in the
// program's folder, is not loaded: the system's search order would take it.
TEST_F(CoreBinding, DefaultFileIsNotTakenFromTheCurrentDirectory)
{
    std::wstring copy = HarvoTest::TestFolder() + L"\\Live2DCubismCore.dll";
    ASSERT_TRUE(CopyFileW(HarvoTest::StandInCorePath(L"HvLive2DStandIn").c_str(), copy.c_str(), FALSE));
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(HarvoTest::TestFolder().c_str());
    EXPECT_EQ(Live2DCore_Load(), -1);
    EXPECT_EQ(Live2DCoreState.CoreModule, nullptr);
    Live2DCore_Unload();
    SetCurrentDirectoryW(current);
    EXPECT_TRUE(DeleteFileW(copy.c_str()));
}

// A failed check leaves the core loaded; the module's shut-down unloads it and
// the next start-up loads and checks it afresh.
TEST_F(CoreBinding, FailedStartUpUnloadsAndTheNextStartReloads)
{
    LogCapture log(L"Live2DRestart.txt");
    std::wstring path = HarvoTest::StandInCorePath(L"HvLive2DStandInNoPlainEntry");
    SetCorePath(path);
    EXPECT_EQ(Live2DModel_StartSystem(), -1);
    EXPECT_EQ(Live2DSystem.Started, 0);
    EXPECT_EQ(Live2DCoreState.CoreModule, nullptr);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    EXPECT_EQ(Live2DSystem.IdRegistry, nullptr);
    EXPECT_FALSE(HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered);
    EXPECT_EQ(Live2DModel_StartSystem(), -1);
    EXPECT_EQ(HarvoTest::CountOccurrences(log.Text(), LOADED), 2u);
    EXPECT_EQ(HarvoTest::CountOccurrences(log.Text(), "csmGetParameterIds"), 2u);
}

// A path of 1023 units is the longest the setters take; a longer one is refused
// and leaves the path that was set before, in both character forms.
TEST_F(CoreBinding, CorePathSettersTakeUpTo1023UnitsAndKeepThePathOnRefusal)
{
    const std::wstring kept = L"kept.dll";
    const struct {
        size_t Units;
        bool Narrow;
        int Result;
    } cases[] = {{1023, false, 0}, {1024, false, -1}, {1023, true, 0}, {1024, true, -1}, {5000, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Units << (c.Narrow ? " narrow" : " wide"));
        SetCorePath(kept);
        const std::string narrow(c.Units, 'a');
        const std::wstring wide(c.Units, L'a');
        int result = c.Narrow ? Live2DSetCoreLibraryFileLen(narrow.c_str(), narrow.size())
                              : Live2DSetCoreLibraryFileW(wide.c_str());
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(std::wstring(Live2DSystem.CoreLibraryPath), c.Result == 0 ? wide : kept);
    }
}

// Only 0 turns a switch off: any other value is the default.
TEST_F(CoreBinding, SwitchesAreOffOnlyForZero)
{
    const struct {
        int (*Set)(int);
        int* Off;
    } switches[] = {{Live2DSetCenterOriginFlag, &Live2DSystem.CenterOriginOff},
                    {Live2DSetFitToViewFlag, &Live2DSystem.FitToViewOff},
                    {Live2DSetYUpFlag, &Live2DSystem.YUpOff}};
    for (const auto& s : switches) {
        for (int flag : {0, 1, 5, -1, 0}) {
            EXPECT_EQ(s.Set(flag), 0);
            EXPECT_EQ(*s.Off, flag == 0 ? 1 : 0) << "flag " << flag;
        }
        s.Set(1);
    }
}

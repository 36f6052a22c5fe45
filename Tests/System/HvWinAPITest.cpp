// The entry-point table: every library and entry point of the load list, the
// UTF-16 probe, repeated loads and unloads.
#include <gtest/gtest.h>

#include "HvWinAPI.h"

#include <string>
#include <vector>

using namespace Harvo;

namespace {

struct ENTRY {
    std::string Library;
    std::string Name;
    bool Loaded;
};

std::vector<ENTRY> TableEntries()
{
    std::vector<ENTRY> entries;
#define HV_TEST_ENTRY(name) entries.push_back({library, #name, WinAPI.name != nullptr});
#define HV_TEST_LIBRARY(module, file, list) \
    { \
        const char* library = file; \
        entries.push_back({library, "", WinAPI.module != nullptr}); \
        list(HV_TEST_ENTRY) \
    }
    HV_WINAPI_LIBRARIES(HV_TEST_LIBRARY)
#undef HV_TEST_LIBRARY
#undef HV_TEST_ENTRY
    return entries;
}

// What a system may lack; every other entry point is called without a test.
bool IsOptional(const ENTRY& entry)
{
    static const char* const Optional[] = {
        "SetProcessDpiAwareness", "GetProcessDpiAwareness", "GetDpiForMonitor", "VerifyVersionInfoW",
        "VerSetConditionMask", "RtlGetVersion", "GetSystemPowerStatus", "WINNLSEnableIME", "ImmAssociateContext",
        "ShutdownBlockReasonCreate", "ShutdownBlockReasonDestroy", "GetTouchInputInfo", "RegisterTouchWindow",
        "DwmEnableComposition", "DwmGetWindowAttribute", "AddFontMemResourceEx", "RemoveFontMemResourceEx",
        "GetFontUnicodeRanges", "GetKerningPairsW", "ScriptItemize", "ScriptShape", "PropVariantToInt64",
        "MFCreateSourceReaderFromByteStream"};
    if (entry.Library == "Mfplat.dll" || entry.Library == "Mfreadwrite.dll" || entry.Library == "shcore.dll" ||
        entry.Library == "dwmapi.dll" || entry.Library == "Propsys.dll") {
        return true;
    }
    for (const char* name : Optional) {
        if (entry.Name == name) return true;
    }
    return false;
}

} // namespace

TEST(WinAPI, LoadsEveryBaseEntryPointAndReportsTheMissingOnes)
{
    WinAPI_EnsureLoaded();
    ASSERT_EQ(WinAPI.Loaded, 1);
    std::vector<ENTRY> entries = TableEntries();
    EXPECT_EQ(entries.size(), 364u + 19u);
    std::string missing, missingRequired;
    for (const ENTRY& entry : entries) {
        if (entry.Loaded) continue;
        std::string name = entry.Library + (entry.Name.empty() ? "" : ":" + entry.Name);
        missing += " " + name;
        if (!IsOptional(entry)) missingRequired += " " + name;
    }
    if (!missing.empty()) std::printf("entry points missing on this system:%s\n", missing.c_str());
    EXPECT_EQ(missingRequired, "");
    EXPECT_EQ(WinAPI.UseUnicode, 1);
}

TEST(WinAPI, LoadAndUnloadAreIdempotent)
{
    WinAPI_EnsureLoaded();
    WinAPI.UseUnicode = 7;
    EXPECT_EQ(WinAPI_LoadFunctions(), 0);
    EXPECT_EQ(WinAPI.UseUnicode, 7) << "a second load must change nothing";
    WinAPI.UseUnicode = 1;

    EXPECT_EQ(WinAPI_UnloadFunctions(), 0);
    EXPECT_EQ(WinAPI.Loaded, 0);
    EXPECT_EQ(WinAPI.Kernel32Module, nullptr);
    EXPECT_EQ(WinAPI.CreateWindowExW, nullptr);
    EXPECT_EQ(WinAPI.UseUnicode, 1) << "the probe's answer survives the unload";
    EXPECT_EQ(WinAPI_UnloadFunctions(), 0);

    WinAPI_EnsureLoaded();
    EXPECT_EQ(WinAPI.Loaded, 1);
    EXPECT_NE(WinAPI.CreateWindowExW, nullptr);
}

TEST(WinAPI, CompilerLoadersFallBackAndStayConsistent)
{
    EXPECT_EQ(WinAPI_LoadD3DX9Compiler(), 0);
    if (WinAPI.D3DX9CompilerModule == nullptr) {
        // Without a D3DX9 library the loader falls back to a D3DCompiler.
        EXPECT_EQ(WinAPI.D3DXCompileShader, nullptr);
        if (WinAPI.D3DCompilerModule != nullptr) {
            EXPECT_NE(WinAPI.D3DCompile, nullptr);
        }
    }
    EXPECT_EQ(WinAPI_LoadD3DCompiler(), 0);
    WinAPI_UnloadFunctions();
    EXPECT_EQ(WinAPI.D3DCompilerModule, nullptr);
    EXPECT_EQ(WinAPI.D3DCompile, nullptr);
    EXPECT_EQ(WinAPI.D3DX9CompilerModule, nullptr);
    WinAPI_EnsureLoaded();
}

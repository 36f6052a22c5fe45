// The entry-point table: loading, the UTF-16 probe and unloading.
#include <gtest/gtest.h>

#include "HvWinAPI.h"

using namespace Harvo;

TEST(WinAPI, LoadsTheBaseLibrariesAndTheirEntryPoints)
{
    WinAPI_EnsureLoaded();
    ASSERT_EQ(WinAPI.Loaded, 1);
    EXPECT_NE(WinAPI.Kernel32Module, nullptr);
    EXPECT_NE(WinAPI.User32Module, nullptr);
    EXPECT_NE(WinAPI.Gdi32Module, nullptr);
    EXPECT_NE(WinAPI.CreateWindowExW, nullptr);
    EXPECT_NE(WinAPI.MultiByteToWideChar, nullptr);
    EXPECT_NE(WinAPI.WSAStartup, nullptr);
    EXPECT_EQ(WinAPI.UseUnicode, 1);
}

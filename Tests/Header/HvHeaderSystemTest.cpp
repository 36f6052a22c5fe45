// Start-up state, window queries, clocks, random handles, profile text,
// clipboard and input polling as an application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Harvo;

// In window mode the client area is the screen mode's size.
TEST(SystemHeader, WindowShowsTheScreenMode)
{
    ASSERT_NE(nullptr, Window_GetMainHWND());
    int width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    EXPECT_EQ(0, GetMainScreenSize(&width, &height));
    EXPECT_EQ(0, GetMainScreenSize(nullptr, nullptr));
    EXPECT_EQ(0, GetWindowClientSize(&clientWidth, &clientHeight));
    EXPECT_EQ(width, clientWidth);
    EXPECT_EQ(height, clientHeight);
    int depth = GetScreenBitDepth();
    EXPECT_TRUE(depth == 16 || depth == 32) << depth;
    EXPECT_EQ(0, DispatchWindowMessages());
    int64_t before = System_GetMicrosecondClock();
    EXPECT_GE(System_GetMicrosecondClock(), before);
}

// The display table and the full-screen settings as an application reads them in window mode.
TEST(SystemHeader, DisplaysAndFullScreenSettings)
{
    int displays = CountDisplays();
    ASSERT_GE(displays, 1);
    int width = 0, height = 0, primary = -1;
    EXPECT_EQ(0, DescribeDisplay(0, nullptr, nullptr, &width, &height, &primary, nullptr));
    EXPECT_GT(width, 0);
    EXPECT_EQ(-1, DescribeDisplay(displays, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    int modes = CountDisplayModes(0);
    EXPECT_GE(modes, 0);
    EXPECT_EQ(-1, QueryDisplayModeAt(modes, 0).Width);
    int largestWidth = -1, largestHeight = -1;
    EXPECT_EQ(0, QueryLargestDisplayMode(&largestWidth, &largestHeight, 0));
    EXPECT_GE(largestWidth, 0);
    EXPECT_EQ(-1, SelectDisplay(displays));
    EXPECT_EQ(0, SelectDisplay(0));
    EXPECT_EQ(0, SelectDisplayByIndex(0));
    int rate = GetDisplayRefreshRate();
    EXPECT_TRUE(rate == -1 || rate >= 20) << rate;
    int requested = -1, inEffect = -1;
    EXPECT_EQ(0, QueryFullScreenMode(&requested, &inEffect));
    EXPECT_EQ(0, SelectFullScreenMode(requested));
    EXPECT_EQ(-1, QueryFullScreenDisplayMode().Width);
    EXPECT_EQ(0, SetFullScreenFilter(0, 0));
    int stored = -1;
    EXPECT_EQ(0, GetStoredScreenMode(nullptr, nullptr, &stored));
    EXPECT_EQ(GetScreenBitDepth(), QueryScreenBitDepth());
    EXPECT_EQ(-1, EnableSmallScreenEmulation(1));
    EXPECT_EQ(0, SetDepthBufferSize(256, 256));
    EXPECT_EQ(0, SetDepthBufferBitDepth(24));
}

// Two generators with one seed give one sequence, inside the asked range.
TEST(SystemHeader, RandomHandlesRepeatTheirSeed)
{
    RANDOM_HANDLE a = CreateRandomHandle(77);
    RANDOM_HANDLE b = CreateRandomHandle(77);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    for (int i = 0; i < 16; i++) {
        int value = GetRandomWithHandle(a, 9);
        EXPECT_EQ(value, GetRandomWithHandle(b, 9));
        EXPECT_TRUE(value >= 0 && value <= 9) << value;
    }
    EXPECT_EQ(-1, GetRandomWithHandle(nullptr, 9));
    EXPECT_EQ(0, DeleteRandomHandle(a));
    EXPECT_EQ(0, DeleteRandomHandle(b));
    int drawn = System_RandomUpTo(3);
    EXPECT_TRUE(drawn >= 0 && drawn <= 3) << drawn;
}

TEST(SystemHeader, ProfileTextAndClipboard)
{
    const char profile[] = "[size]\r\nwidth=320\r\nname=header\r\n";
    EXPECT_EQ(320, ReadIniIntFromMemory("size", "width", -1, profile, sizeof(profile) - 1, -1));
    EXPECT_EQ(-5, ReadIniIntFromMemory("size", "depth", -5, profile, sizeof(profile) - 1, -1));
    char name[32] = {};
    EXPECT_EQ(6, ReadIniStringFromMemory("size", "name", "", name, sizeof(name), profile, sizeof(profile) - 1, -1));
    EXPECT_STREQ("header", name);

    ASSERT_EQ(0, SetClipboardText("header clip"));
    char clip[32] = {};
    EXPECT_EQ(0, GetClipboardText(clip, sizeof(clip)));
    EXPECT_STREQ("header clip", clip);
}

// Nothing is held under Xvfb; the cursor has some position.
TEST(SystemHeader, InputPolling)
{
    EXPECT_EQ(0, CheckKeyPressed(1));
    EXPECT_EQ(0, GetMouseButtons());
    int x = -12345, y = -12345;
    EXPECT_EQ(0, GetMouseCursorPosition(&x, &y));
    EXPECT_NE(-12345, x);
    EXPECT_EQ(0, GetMouseCursorPosition(nullptr, nullptr));
}

} // namespace

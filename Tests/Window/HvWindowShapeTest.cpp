// Window shape and layered window: regions cover exactly the opaque pixels of
// a mask or an image, a stored region reaches a new window, and the layered
// section holds the picture below the caption in premultiplied form.
#include <gtest/gtest.h>

#include "HvASyncLoad.h"
#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "Harvo.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"
#include "HvWindow.h"
#include "HvWindowShape.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// Row strings of the expected region: '#' inside, '.' outside.
void ExpectRegion(HRGN region, const std::vector<std::string>& rows)
{
    ASSERT_NE(region, nullptr);
    for (size_t y = 0; y < rows.size(); y++) {
        for (size_t x = 0; x < rows[y].size(); x++) {
            EXPECT_EQ(PtInRegion(region, static_cast<int>(x), static_cast<int>(y)) != 0, rows[y][x] == '#')
                << "pixel " << x << "," << y;
        }
    }
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_LE(box.right, static_cast<LONG>(rows[0].size()));
    EXPECT_LE(box.bottom, static_cast<LONG>(rows.size()));
}

TEST(WindowShape, MaskRegionCoversNonZeroPixels)
{
    WinAPI_EnsureLoaded();
    struct CASE {
        int BytesPerPixel;
        std::vector<uint8_t> Pixels;
        std::vector<std::string> Expected;
    } cases[] = {
        {1, {1, 0, 1, 0, 0, 0, 9, 9}, {"#.#.", "..##"}},
        {2, {0, 1, 0, 0, 0, 0, 2, 0}, {"#..#"}},
        {3, {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {"#..#"}},
        {4, {0, 0, 0, 0, 0, 0, 0, 1}, {".#"}},
        {0, {0, 0, 0, 0}, {"####"}},
        {5, {0, 0, 0, 0, 0}, {"#"}},
    };
    for (const CASE& c : cases) {
        int width = static_cast<int>(c.Expected[0].size());
        int height = static_cast<int>(c.Expected.size());
        int pitch = c.BytesPerPixel >= 1 && c.BytesPerPixel <= 4 ? width * c.BytesPerPixel : 0;
        HRGN region = Window_CreateRegionFromMask(width, height, c.Pixels.data(), pitch, c.BytesPerPixel);
        SCOPED_TRACE(c.BytesPerPixel);
        ExpectRegion(region, c.Expected);
        DeleteObject(region);
    }
}

TEST(WindowShape, ImageRegionLeavesOutTheKeyColour)
{
    WinAPI_EnsureLoaded();
    struct CASE {
        bool Alpha;
        uint32_t Pixels[6];
        std::vector<std::string> Expected;
    } cases[] = {
        {false, {0x00123456, 0x00FFFFFF, 0xFF123456, 0x00000000, 0x00123457, 0x00123456}, {".#.", "##."}},
        {true, {0x80123456, 0xFF000000, 0x00ABCDEF, 0x00123456, 0xFF123456, 0x01020304}, {".##", "..#"}},
    };
    for (CASE& c : cases) {
        BASEIMAGE image = {};
        if (c.Alpha) {
            BaseImage_DescribeARGB8(&image.ColorData);
        } else {
            BaseImage_DescribeXRGB8(&image.ColorData);
        }
        image.Width = 3;
        image.Height = 2;
        image.Pitch = 12;
        image.GraphData = c.Pixels;
        HRGN region = Window_CreateRegionFromImage(&image, 0x12, 0x34, 0x56);
        SCOPED_TRACE(c.Alpha);
        ExpectRegion(region, c.Expected);
        DeleteObject(region);
    }
}

TEST(WindowShape, ImageFileCutsTheShapeToItsNonBlackPixels)
{
    WinAPI_EnsureLoaded();
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateXRGB8(4, 2, &image), 0);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            int on = !(x == 2 && y == 0) && !(x == 0 && y == 1);
            BaseImage_SetPixelRGBA(&image, x, y, on ? 255 : 0, on ? 255 : 0, on ? 255 : 0, 255);
        }
    }
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"HarvoShapeMask.bmp";
    ASSERT_EQ(BaseImage_SaveBmpW(path.c_str(), &image), 0);
    BaseImage_Free(&image);
    ASSERT_EQ(SetWindowShapeFromFileW(path.c_str()), 0);
    EXPECT_EQ(HasWindowShape(), 1);
    const bool expected[2][4] = {{true, true, false, true}, {false, true, true, true}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(PtInRegion(WindowShapeState.WindowRegion, x, y) != 0, expected[y][x]) << x << ", " << y;
        }
    }
    EXPECT_EQ(SetWindowShapeFromFileW(nullptr), 0);
    DeleteFileW(path.c_str());
}

TEST(WindowShape, StoredRegionReachesANewWindowAndOutlivesRemoval)
{
    WinAPI_EnsureLoaded();
    EXPECT_EQ(SetWindowShapeFromFileW(L"no such mask.bmp"), -1);
    EXPECT_EQ(HasWindowShape(), 0);
    uint8_t mask[4] = {1, 1, 0, 1};
    WindowShapeState.WindowRegion = Window_CreateRegionFromMask(4, 1, mask, 4, 1);
    EXPECT_EQ(HasWindowShape(), 1);
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 4, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    WindowShape_OnCreate(window);
    EXPECT_EQ(WindowShapeState.RegionTaken, 1);
    EXPECT_EQ(SetWindowShapeFromFileW(nullptr), 0);
    EXPECT_EQ(HasWindowShape(), 0);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(window, copy), ERROR) << "the window keeps the shape it took";
    EXPECT_FALSE(PtInRegion(copy, 2, 0));
    EXPECT_TRUE(PtInRegion(copy, 3, 0));
    DeleteObject(copy);
    DestroyWindow(window);
}

TEST(WindowShape, LayeredSettingsGiveTheExtendedStyle)
{
    struct CASE {
        int ColorKey, Alpha, ClickThrough;
        DWORD Style;
    } cases[] = {{0, 0, 1, 0},
                 {1, 0, 0, WS_EX_LAYERED},
                 {0, 1, 1, WS_EX_LAYERED | WS_EX_TRANSPARENT},
                 {1, 1, 0, WS_EX_LAYERED},
                 {0, 0, 0, 0}};
    for (const CASE& c : cases) {
        EXPECT_EQ(UseLayeredWindowColorKey(c.ColorKey), 0);
        EXPECT_EQ(UseLayeredWindowAlpha(c.Alpha), 0);
        EXPECT_EQ(SetLayeredWindowClickThrough(c.ClickThrough), 0);
        EXPECT_EQ(WindowShape_GetExtendedStyle(), c.Style);
    }
}

class LayeredWindow : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        SavedVersion = WindowState.Settings.SystemVersion;
        WindowState.Settings.SystemVersion = 268;
        RECT frame;
        POINT client = {0, 0};
        GetWindowRect(WindowState.MainWindow, &frame);
        ClientToScreen(WindowState.MainWindow, &client);
        Caption = (GetWindowLongPtrW(WindowState.MainWindow, GWL_STYLE) & WS_CAPTION) == WS_CAPTION
                      ? client.y - frame.top
                      : 0;
    }
    void TearDown() override
    {
        WindowState.Settings.SystemVersion = SavedVersion;
        WindowShape_Terminate();
        UseLayeredWindowAlpha(0);
        HarvoTest::StartedLibrary::TearDown();
    }
    uint32_t Picture(int x, int y) const
    {
        return WindowShapeState.LayeredBits[static_cast<size_t>(y + Caption) * WindowShapeState.LayeredWidth + x];
    }
    int SavedVersion = 0;
    int Caption = 0;
};

TEST_F(LayeredWindow, StraightAlphaIsPremultipliedBelowTheCaption)
{
    uint32_t pixels[6] = {0x800000C8u, 0xFF102030u, 0x00FFFFFFu, 0xFF000000u, 0x40FFFFFFu, 0xFF000001u};
    BASEIMAGE image = {};
    BaseImage_DescribeARGB8(&image.ColorData);
    image.Width = 3;
    image.Height = 2;
    image.Pitch = 12;
    image.GraphData = pixels;
    struct CASE {
        int Premultiplied;
        int AlphaOnly;
        uint32_t Expected[6];
    } cases[] = {
        {0, 0, {0x80000064u, 0xFF102030u, 0u, 0u, 0x403F3F3Fu, 0xFF000001u}},
        {1, 0, {0x800000C8u, 0xFF102030u, 0x00FFFFFFu, 0u, 0x40FFFFFFu, 0xFF000001u}},
        {1, 1, {0x800000C8u, 0xFF102030u, 0x00FFFFFFu, 0xFF000000u, 0x40FFFFFFu, 0xFF000001u}},
    };
    for (const CASE& c : cases) {
        UseLayeredWindowAlpha(c.AlphaOnly);
        ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 1, c.Premultiplied), 0);
        EXPECT_EQ(WindowShapeState.LayeredHeight, 2 + Caption);
        for (int i = 0; i < 3 * Caption; i++) {
            EXPECT_EQ(WindowShapeState.LayeredBits[i], 0u) << "caption rows stay clear";
        }
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(Picture(i % 3, i / 3), c.Expected[i]) << i << " premultiplied " << c.Premultiplied;
        }
    }
}

TEST_F(LayeredWindow, OpaquePictureKeysTheTransparentColour)
{
    uint32_t pixels[3] = {0x00000000u, 0x00ABCDEFu, 0x7F010203u};
    BASEIMAGE image = {};
    BaseImage_DescribeXRGB8(&image.ColorData);
    image.Width = 3;
    image.Height = 1;
    image.Pitch = 12;
    image.GraphData = pixels;
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0), 0);
    EXPECT_EQ(Picture(0, 0), 0u);
    EXPECT_EQ(Picture(1, 0), 0xFFABCDEFu);
    EXPECT_EQ(Picture(2, 0), 0xFF010203u);

    RECT inside = {1, 0, 3, 1};
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, &inside, 0, 0), 0);
    EXPECT_EQ(WindowShapeState.LayeredWidth, 2);
    EXPECT_EQ(Picture(0, 0), 0xFFABCDEFu);
    RECT outside = {2, 0, 4, 1};
    EXPECT_EQ(Window_UpdateLayeredWindowFromImage(&image, &outside, 0, 0), -1);
    // No picture to show is a failure, and the last picture stays.
    EXPECT_EQ(Window_UpdateLayeredWindowFromImage(nullptr, nullptr, 0, 0), -1);
    BASEIMAGE empty = image;
    empty.Width = 0;
    EXPECT_EQ(Window_UpdateLayeredWindowFromImage(&empty, nullptr, 0, 0), -1);
    EXPECT_EQ(WindowShapeState.LayeredWidth, 2);

    WindowState.Settings.SystemVersion = 263;
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0), 0);
    EXPECT_EQ(Picture(2, 0), 0x00010203u) << "before Vista the picture is keyed X8R8G8B8";
}

TEST_F(LayeredWindow, SixteenBitPicturesExpandToEightBitChannels)
{
    uint16_t pixels[4] = {0xF800, 0x0000, 0x07E0, 0x001F};
    BASEIMAGE image = {};
    image.ColorData.ColorBitDepth = 16;
    image.ColorData.PixelByte = 2;
    image.ColorData.RedMask = 0xF800;
    image.ColorData.GreenMask = 0x07E0;
    image.ColorData.BlueMask = 0x001F;
    image.Width = 4;
    image.Height = 1;
    image.Pitch = 8;
    image.GraphData = pixels;
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0), 0);
    const uint32_t expected[4] = {0xFFF80000u, 0u, 0xFF00FC00u, 0xFF0000F8u};
    for (int x = 0; x < 4; x++) EXPECT_EQ(Picture(x, 0), expected[x]) << x;
}

// The layered settings reach the started window's extended style, and a
// style change or a window created layered keeps them.
TEST_F(LayeredWindow, SettersLayerTheStartedWindowAndStyleChangesKeepIt)
{
    auto exStyle = [] {
        return GetWindowLongPtrW(WindowState.MainWindow, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    };
    struct CASE {
        int ColorKey, Alpha, ClickThrough;
        LONG_PTR Style;
    } cases[] = {{0, 1, 0, WS_EX_LAYERED},
                 {0, 1, 1, WS_EX_LAYERED | WS_EX_TRANSPARENT},
                 {1, 0, 1, WS_EX_LAYERED | WS_EX_TRANSPARENT},
                 {0, 0, 1, 0},
                 {1, 0, 0, WS_EX_LAYERED}};
    for (const CASE& c : cases) {
        UseLayeredWindowColorKey(c.ColorKey);
        UseLayeredWindowAlpha(c.Alpha);
        SetLayeredWindowClickThrough(c.ClickThrough);
        EXPECT_EQ(exStyle(), c.Style) << c.ColorKey << c.Alpha << c.ClickThrough;
        ASSERT_EQ(SelectWindowStyle(1), 0);
        EXPECT_EQ(exStyle(), c.Style) << "after a style change " << c.ColorKey << c.Alpha << c.ClickThrough;
        ASSERT_EQ(SelectWindowStyle(0), 0);
    }
    UseLayeredWindowColorKey(0);
    SetLayeredWindowClickThrough(0);
    EXPECT_EQ(exStyle(), 0);

    HarvoTest::StartedLibrary::TearDown();
    UseLayeredWindowAlpha(1);
    HarvoTest::StartedLibrary::SetUp();
    EXPECT_EQ(exStyle(), WS_EX_LAYERED) << "created layered and shown";
    ASSERT_EQ(SelectWindowStyle(1), 0);
    EXPECT_EQ(exStyle(), WS_EX_LAYERED);
}

// The picture lines up with the client area: below the caption rows of a
// style with a caption, at the window's top-left pixel without one.
TEST_F(LayeredWindow, PictureStartsBelowTheCaptionOfTheSelectedStyle)
{
    uint32_t pixels[2] = {0xFF112233u, 0xFF445566u};
    BASEIMAGE image = {};
    BaseImage_DescribeXRGB8(&image.ColorData);
    image.Width = 2;
    image.Height = 1;
    image.Pitch = 8;
    image.GraphData = pixels;
    ASSERT_EQ(SelectWindowStyle(0), 0);
    ASSERT_GT(WindowState.CaptionHeight, 0);
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0), 0);
    EXPECT_EQ(WindowShapeState.LayeredHeight, 1 + WindowState.CaptionHeight);
    EXPECT_EQ(WindowShapeState.LayeredBits[static_cast<size_t>(WindowState.CaptionHeight) * 2 + 1], 0xFF445566u);
    ASSERT_EQ(SelectWindowStyle(1), 0);
    ASSERT_EQ(Window_UpdateLayeredWindowFromImage(&image, nullptr, 0, 0), 0);
    EXPECT_EQ(WindowShapeState.LayeredHeight, 1);
    EXPECT_EQ(WindowShapeState.LayeredBits[0], 0xFF112233u);
    ASSERT_EQ(SelectWindowStyle(0), 0);
}

} // namespace

// The shape taken from the screen keeps every pixel that is not the
// transparent colour: two drawn boxes on a cleared screen.
TEST_F(LayeredWindow, ScreenShapeKeepsThePixelsOutsideTheTransparentColour)
{
    SetClearColor(0, 0, 0, 0);
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(RenderBox(10, 20, 60, 40, MakeColorCode(255, 255, 255), 1), 0);
    ASSERT_EQ(RenderBox(100, 20, 110, 30, MakeColorCode(0, 0, 1), 1), 0);
    ASSERT_EQ(SetWindowShapeFromScreen(), 0);
    ASSERT_EQ(HasWindowShape(), 1);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(WindowState.MainWindow, region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    POINT origin = {box.left - 10, box.top - 20};
    EXPECT_EQ(box.right - box.left, 100);
    EXPECT_EQ(box.bottom - box.top, 20);
    EXPECT_TRUE(PtInRegion(region, origin.x + 30, origin.y + 30));
    EXPECT_TRUE(PtInRegion(region, origin.x + 105, origin.y + 25));
    EXPECT_FALSE(PtInRegion(region, origin.x + 80, origin.y + 25));
    EXPECT_FALSE(PtInRegion(region, origin.x + 105, origin.y + 35));
    DeleteObject(region);
}

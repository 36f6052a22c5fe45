// The software present: with the software renderer the screen image reaches
// the window, stretched to the window's size, or a part of it stretched over
// the whole screen; read back from the window through GDI.
#include "Harvo.h"
#include "HvClock.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvMemImg.h"
#include "HvTestBitmapInfo.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"
#include "HvWindow.h"
#include "HvWindowShape.h"
#include "Windows/HvDirectDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Harvo;

namespace {

const int SCREEN_W = 64;
const int SCREEN_H = 48;

// The client area of the output window as 0x00RRGGBB values, rows top-down.
std::vector<uint32_t> CaptureClient(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height, 0xDEADBEEF);
    HWND window = Window_GetOutputHWND();
    HDC windowDc = WinAPI.GetDC(window);
    HDC memoryDc = WinAPI.CreateCompatibleDC(windowDc);
    BITMAPINFO info = HarvoTest::TopDownBitmapInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = WinAPI.CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = WinAPI.SelectObject(memoryDc, bitmap);
        WinAPI.BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = p[i] & 0xFFFFFF;
        WinAPI.SelectObject(memoryDc, previous);
        WinAPI.DeleteObject(bitmap);
    }
    WinAPI.DeleteDC(memoryDc);
    WinAPI.ReleaseDC(window, windowDc);
    return pixels;
}

// Four quadrants: red, green, blue and white, as 0x00RRGGBB.
uint32_t QuadrantColor(int x, int y)
{
    static const uint32_t colors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return colors[(x >= SCREEN_W / 2 ? 1 : 0) + (y >= SCREEN_H / 2 ? 2 : 0)];
}

uint32_t StoredPixel(uint32_t rgb, int colorType)
{
    if (colorType == MEMIMG_COLOR_X8R8G8B8) return rgb;
    uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

void FillScreenImage()
{
    MEMIMG& screen = GraphicsState.ScreenImage;
    int type = screen.Base->ColorType;
    for (int y = 0; y < screen.Height; y++) {
        for (int x = 0; x < screen.Width; x++) {
            uint32_t v = StoredPixel(QuadrantColor(x, y), type);
            memcpy(screen.Pixels + y * screen.Base->Pitch + x * MemImg_PixelBytes(&screen), &v,
                   size_t(MemImg_PixelBytes(&screen)));
        }
    }
}

class SoftwarePresent : public testing::TestWithParam<int> {
protected:
    void Start(double stretch)
    {
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(SetUseHardware(0), 0);
        ASSERT_EQ(SetScreenMode(SCREEN_W, SCREEN_H, GetParam(), 60), 0);
        ASSERT_EQ(SetWindowStretchRate(stretch, stretch), 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(GraphicsState.HardwareFlag, 0);
        ASSERT_TRUE(MemImg_IsValid(&GraphicsState.ScreenImage));
        ASSERT_EQ(GraphicsState.ScreenImage.Width, SCREEN_W);
        FillScreenImage();
    }
    void TearDown() override
    {
        GraphicsState.PresentSourceRectEnabled = 0;
        EndLibrary();
        SetWindowStretchRate(1.0, 1.0);
        SetUseHardware(1);
    }
    // Presents until the window shows the expected picture; a busy machine may need a few tries.
    void ExpectWindow(int width, int height, uint32_t (*expected)(int x, int y))
    {
        std::vector<uint32_t> shown;
        int wrong = 0;
        for (int attempt = 0; attempt < 20; attempt++) {
            ASSERT_EQ(PresentScreen(), 0);
            DispatchWindowMessages();
            shown = CaptureClient(width, height);
            wrong = 0;
            for (int y = 0; y < height; y++) {
                for (int x = 0; x < width; x++) wrong += shown[size_t(y * width + x)] != expected(x, y);
            }
            if (wrong == 0) return;
        }
        for (int y = 0, reported = 0; y < height && reported < 4; y++) {
            for (int x = 0; x < width && reported < 4; x++) {
                if (shown[size_t(y * width + x)] == expected(x, y)) continue;
                ADD_FAILURE() << "at " << x << ", " << y << " shown " << std::hex << shown[size_t(y * width + x)]
                              << " expected " << expected(x, y);
                reported++;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_P(SoftwarePresent, ShowsTheScreenImageInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    ExpectWindow(SCREEN_W, SCREEN_H, QuadrantColor);
}

TEST_P(SoftwarePresent, StretchesTheScreenToTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start(2.0));
    ExpectWindow(SCREEN_W * 2, SCREEN_H * 2, [](int x, int y) { return QuadrantColor(x / 2, y / 2); });
}

TEST_P(SoftwarePresent, ShowsAPartOfTheScreenStretchedOverIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    // The right half of the top half, twice as wide and high: green above, white below.
    GraphicsState.PresentSourceRectEnabled = 1;
    GraphicsState.PresentSourceRect = {SCREEN_W / 2, 0, SCREEN_W * 2, SCREEN_H / 2};
    ExpectWindow(SCREEN_W, SCREEN_H, [](int, int) { return uint32_t(0x00FF00); });
    GraphicsState.PresentSourceRect = {SCREEN_W, 0, SCREEN_W + 5, SCREEN_H};
    EXPECT_EQ(PresentScreen(), -1);
}

// Drawing straight to the front screen: the repaint timer shows the screen
// image without a present, until the draw target leaves the front screen.
TEST_P(SoftwarePresent, FrontScreenIsRepaintedByTheTimer)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_FRONT), 0);
    // Whatever the switch showed, the next picture can only come from the timer.
    for (uint32_t color : {0x0000FFu, 0xFF0000u}) {
        MEMIMG& screen = GraphicsState.ScreenImage;
        uint32_t v = StoredPixel(color, screen.Base->ColorType);
        for (int y = 0; y < screen.Height; y++) {
            for (int x = 0; x < screen.Width; x++) {
                memcpy(screen.Pixels + y * screen.Base->Pitch + x * MemImg_PixelBytes(&screen), &v,
                       size_t(MemImg_PixelBytes(&screen)));
            }
        }
        bool shown = false;
        for (int i = 0; i < 400 && !shown; i++) {
            DispatchWindowMessages();
            WinAPI.Sleep(5);
            std::vector<uint32_t> pixels = CaptureClient(SCREEN_W, SCREEN_H);
            shown = pixels[0] == color && pixels.back() == color;
        }
        EXPECT_TRUE(shown) << std::hex << color;
    }
    ASSERT_EQ(SetDrawTargetScreen(DRAW_SCREEN_BACK), 0);
}

// Full screen on the software path: each black frame left after a mode change paints the display black
// and asks the window module to place the window at (0, 0), which in full screen stores the position for
// the window's next fit; the presents after them do neither. The display is a memory picture larger than
// the screen, shown unscaled (full-screen mode 2).
TEST_P(SoftwarePresent, BlackFramesPaintTheDisplayAndPlaceTheWindowAtTheOrigin)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    const int displayW = SCREEN_W + 16, displayH = SCREEN_H + 12;
    HDC display = WinAPI.CreateCompatibleDC(nullptr);
    BITMAPINFO info = HarvoTest::TopDownBitmapInfo(displayW, displayH);
    void* bits = nullptr;
    HBITMAP bitmap = WinAPI.CreateDIBSection(display, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    HGDIOBJ previous = WinAPI.SelectObject(display, bitmap);
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    const WINAPI_TABLE savedApi = WinAPI;
    const WINDOW_SETTINGS savedSettings = WindowState.Settings;
    const GRAPHICS_SYSTEM_STATE savedGraphics = GraphicsState;
    static HDC Display;
    Display = display;
    WinAPI.GetDC = [](HWND) { return Display; };
    WinAPI.ReleaseDC = [](HWND, HDC) { return 1; };
    WINDOW_SETTINGS& settings = WindowState.Settings;
    settings.WindowMode = 0;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    GraphicsState.FullScreenDisplayMode.Width = displayW;
    GraphicsState.FullScreenDisplayMode.Height = displayH;
    GraphicsPresentState.BlackFrameCount = 2;
    for (int present = 0; present < 3; present++) {
        SCOPED_TRACE(present);
        std::fill(pixels, pixels + displayW * displayH, 0xFFFFFFu);
        settings.WindowPosX = settings.WindowPosY = 77;
        settings.WindowPosSet = 0;
        EXPECT_EQ(Graphics_Platform_Present(), 0);
        const bool black = present < 2;
        EXPECT_EQ(GraphicsPresentState.BlackFrameCount, black ? 1 - present : 0);
        EXPECT_EQ(settings.WindowPosX, black ? 0 : 77);
        EXPECT_EQ(settings.WindowPosY, black ? 0 : 77);
        EXPECT_EQ(settings.WindowPosSet, black ? 1 : 0);
        // The screen at the origin; beside and below it the display is black after a black frame.
        EXPECT_EQ(pixels[0] & 0xFFFFFF, QuadrantColor(0, 0));
        EXPECT_EQ(pixels[(SCREEN_H - 1) * displayW + SCREEN_W - 1] & 0xFFFFFF, QuadrantColor(SCREEN_W - 1, SCREEN_H - 1));
        const uint32_t outside = black ? 0u : 0xFFFFFFu;
        EXPECT_EQ(pixels[(displayH - 1) * displayW + displayW - 1] & 0xFFFFFF, outside);
        EXPECT_EQ(pixels[SCREEN_W] & 0xFFFFFF, outside);
        EXPECT_EQ(pixels[SCREEN_H * displayW] & 0xFFFFFF, outside);
    }
    WinAPI = savedApi;
    WindowState.Settings = savedSettings;
    GraphicsState = savedGraphics;
    GraphicsPresentState.BlackFrameCount = 0;
    WinAPI.SelectObject(display, previous);
    WinAPI.DeleteObject(bitmap);
    WinAPI.DeleteDC(display);
}

// A layered window takes the back screen, locked for reading, as its picture, below the caption.
TEST_P(SoftwarePresent, ALayeredWindowTakesTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    const int savedVersion = WindowState.Settings.SystemVersion;
    WindowState.Settings.SystemVersion = 268;
    ASSERT_EQ(UseLayeredWindowColorKey(1), 0);
    RECT frame;
    POINT client = {0, 0};
    WinAPI.GetWindowRect(WindowState.MainWindow, &frame);
    WinAPI.ClientToScreen(WindowState.MainWindow, &client);
    const bool captioned = (WinAPI.GetWindowLongPtrW(WindowState.MainWindow, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    const int caption = captioned ? client.y - frame.top : 0;
    EXPECT_EQ(Graphics_Platform_Present(), 0);
    // A 16-bit screen's channels widen by shifting: the low bits stay clear.
    const uint32_t kept = GetParam() == 16 ? 0xF8FCF8u : 0xFFFFFFu;
    ASSERT_GE(WindowShapeState.LayeredWidth, SCREEN_W);
    ASSERT_GE(WindowShapeState.LayeredHeight, SCREEN_H + caption);
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; y++) {
        for (int x = 0; x < SCREEN_W; x++) {
            const uint32_t shown = WindowShapeState.LayeredBits[size_t(y + caption) * WindowShapeState.LayeredWidth + x];
            wrong += (shown & 0xFFFFFF) != (QuadrantColor(x, y) & kept);
        }
    }
    EXPECT_EQ(wrong, 0);
    UseLayeredWindowColorKey(0);
    WindowShape_Terminate();
    WindowState.Settings.SystemVersion = savedVersion;
}

// A rectangle of the screen image stretched into a rectangle of the window.
TEST_P(SoftwarePresent, CopiesAScreenRectangleToTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    RECT source = {SCREEN_W / 2 - 4, SCREEN_H / 2 - 4, SCREEN_W / 2 + 4, SCREEN_H / 2 + 4};
    RECT dest = {0, 0, 16, 16};
    RECT empty = {1, 1, 1, 5};
    EXPECT_EQ(Graphics_Platform_CopyScreenRectToWindow(Window_GetOutputHWND(), &empty, &dest), -1);
    bool shown = false;
    for (int attempt = 0; attempt < 20 && !shown; attempt++) {
        ASSERT_EQ(Graphics_Platform_CopyScreenRectToWindow(Window_GetOutputHWND(), &source, &dest), 0);
        DispatchWindowMessages();
        std::vector<uint32_t> pixels = CaptureClient(SCREEN_W, SCREEN_H);
        shown = true;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                shown &= pixels[size_t(y * SCREEN_W + x)] == QuadrantColor(source.left + x / 2, source.top + y / 2);
            }
        }
    }
    EXPECT_TRUE(shown);
}

// The whole screen placed at an offset of the client area: what falls outside
// the client area is cut from both rectangles, so the rest lands unscaled.
TEST_P(SoftwarePresent, CopiesTheScreenToAnOffsetInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start(1.0));
    ExpectWindow(SCREEN_W, SCREEN_H, QuadrantColor);
    for (POINT offset : {POINT{8, 4}, POINT{-8, -4}, POINT{-4, 6}}) {
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; attempt++) {
            // Pending paints go first: one run after the copy would put the screen back at the origin.
            DispatchWindowMessages();
            ASSERT_EQ(CopyScreenToWindowAt(Window_GetOutputHWND(), offset.x, offset.y), 0);
            std::vector<uint32_t> pixels = CaptureClient(SCREEN_W, SCREEN_H);
            shown = true;
            for (int y = std::max(0, int(offset.y)); y < std::min(SCREEN_H, SCREEN_H + int(offset.y)); y++) {
                for (int x = std::max(0, int(offset.x)); x < std::min(SCREEN_W, SCREEN_W + int(offset.x)); x++) {
                    shown &= pixels[size_t(y * SCREEN_W + x)] == QuadrantColor(x - offset.x, y - offset.y);
                }
            }
        }
        EXPECT_TRUE(shown) << offset.x << ", " << offset.y;
    }
    RECT whole = {0, 0, SCREEN_W, SCREEN_H};
    EndLibrary();
    EXPECT_EQ(CopyScreenRectToWindow(Window_GetOutputHWND(), &whole, &whole), -1);
}

INSTANTIATE_TEST_SUITE_P(ColorDepths, SoftwarePresent, testing::Values(16, 32));

// The software path keeps one DirectDraw object for its waits and lets it go at the end.
TEST(SoftwarePresentDirectDraw, WaitsAreSpacedAndTheObjectIsReleased)
{
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(SetUseHardware(0), 0);
    ASSERT_EQ(StartLibrary(), 0);
    bool haveObject = DirectDraw_GetObject() != nullptr;
    EXPECT_EQ(Graphics_Platform_GetDirectDraw(), static_cast<void*>(DirectDraw_GetObject()));
    if (haveObject) {
        int total = -1;
        EXPECT_EQ(DirectDraw_GetAvailableVidMem(nullptr, nullptr), DirectDraw_GetAvailableVidMem(&total, nullptr));
        // Two waits in a row are at least the spacing apart.
        DirectDrawState.RefreshPeriod = System_MillisecondsToTicks(10);
        DirectDraw_WaitForVerticalBlank();
        uint64_t first = DirectDrawState.LastWaitTime;
        DirectDraw_WaitForVerticalBlank();
        EXPECT_GE(DirectDrawState.LastWaitTime - first, System_MillisecondsToTicks(7));
        EXPECT_EQ(DirectDraw_WaitVerticalBlankCount(1), 0);
    }
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(DirectDraw_GetObject(), nullptr);
    // Without an object the waits return at once.
    DirectDraw_WaitForVerticalBlank();
    EXPECT_EQ(DirectDraw_WaitVerticalBlankCount(1), 0);
    EXPECT_EQ(DirectDraw_WaitVerticalBlankCount(0), -1);
    EXPECT_EQ(DirectDraw_WaitVerticalBlankCount(2), -1);
    // A negative count waits for nothing, so it has nothing to fail.
    EXPECT_EQ(DirectDraw_WaitVerticalBlankCount(-1), 0);
    EXPECT_EQ(DirectDraw_GetAvailableVidMem(nullptr, nullptr), -1);
    SetUseHardware(1);
}

} // namespace

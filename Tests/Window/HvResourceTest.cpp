// Program resources: bitmap resources are split into an info block and rows
// only when the resource holds every byte its header announces; integer and
// text identifiers find resources and an empty one reads as missing; the
// inactive-window image needs a window and stands in for the screen's repaint
// while the application is paused.
#include <gtest/gtest.h>

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvClock.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "Harvo.h"
#include "HvMemory.h"
#include "HvResource.h"
#include "HvSystem.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

// A library ended by an earlier test leaves its window state behind.
void ForgetEndedWindow()
{
    if (WindowState.MainWindow != nullptr && !IsWindow(WindowState.MainWindow)) WindowState.MainWindow = nullptr;
    WindowState.CloseState = WINDOW_CLOSE_RUNNING;
}

std::vector<uint8_t> MakeBitmap(int width, int height, int bits, DWORD compression, size_t colourBytes,
                                size_t rowBytes)
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = compression;
    size_t rows = rowBytes * static_cast<size_t>(height < 0 ? -height : height);
    std::vector<uint8_t> data(sizeof(header) + colourBytes + rows);
    memcpy(data.data(), &header, sizeof(header));
    for (size_t i = sizeof(header); i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 + 1);
    return data;
}

struct SPLIT {
    BITMAPINFO* Info = nullptr;
    void* Pixels = nullptr;
    ~SPLIT()
    {
        if (Info != nullptr) Memory_Free(Info);
        if (Pixels != nullptr) Memory_Free(Pixels);
    }
};

TEST(BitmapResource, RowsAndColourTablesAreLocated)
{
    struct CASE {
        int Width, Height, Bits;
        DWORD Compression;
        size_t ColourBytes, RowBytes;
    } cases[] = {
        {3, 2, 24, BI_RGB, 0, 12},   {10, 1, 1, BI_RGB, 8, 4},       {33, 3, 1, BI_RGB, 8, 8},
        {5, -2, 8, BI_RGB, 1024, 8}, {2, 2, 32, BI_RGB, 0, 8},       {2, 2, 32, BI_BITFIELDS, 12, 8},
        {7, 1, 4, BI_RGB, 64, 4},    {3, 1, 16, BI_BITFIELDS, 12, 8},
    };
    for (const CASE& c : cases) {
        std::vector<uint8_t> data = MakeBitmap(c.Width, c.Height, c.Bits, c.Compression, c.ColourBytes, c.RowBytes);
        SPLIT split;
        ASSERT_EQ(Window_SplitBitmapResource(data.data(), data.size(), &split.Info, &split.Pixels), 0) << c.Bits;
        EXPECT_EQ(memcmp(split.Info, data.data(), 40 + c.ColourBytes), 0) << c.Bits;
        size_t rowsAt = 40 + c.ColourBytes;
        EXPECT_EQ(memcmp(split.Pixels, data.data() + rowsAt, data.size() - rowsAt), 0)
            << c.Width << "x" << c.Height << "x" << c.Bits;
    }
}

TEST(BitmapResource, DamagedResourcesAreRefused)
{
    std::vector<uint8_t> good = MakeBitmap(3, 2, 24, BI_RGB, 0, 12);
    struct CASE {
        const char* What;
        std::vector<uint8_t> Data;
        size_t Size;
    } cases[] = {
        {"shorter than the header", good, 39},
        {"one row byte missing", good, good.size() - 1},
        {"palette cut", MakeBitmap(4, 1, 8, BI_RGB, 1024, 4), 40 + 1000},
        {"masks cut", MakeBitmap(2, 1, 32, BI_BITFIELDS, 12, 8), 40 + 8},
        {"height beyond the data", MakeBitmap(3, 200, 24, BI_RGB, 0, 12), 40 + 12 * 100},
        {"negative width", MakeBitmap(-3, 2, 24, BI_RGB, 0, 12), 0},
        {"zero height", MakeBitmap(3, 0, 24, BI_RGB, 0, 12), 0},
        {"zero bits", MakeBitmap(3, 2, 0, BI_RGB, 0, 12), 0},
        {"huge width", MakeBitmap(0x7FFFFFFF, 1, 32, BI_RGB, 0, 0), 0},
        {"huge height", MakeBitmap(1, 0x7FFFFFFF, 32, BI_RGB, 0, 0), 0},
    };
    for (CASE& c : cases) {
        size_t size = c.Size != 0 ? c.Size : c.Data.size();
        SPLIT split;
        EXPECT_EQ(Window_SplitBitmapResource(c.Data.data(), size, &split.Info, &split.Pixels), -1) << c.What;
        EXPECT_EQ(split.Info, nullptr) << c.What;
    }
    SPLIT split;
    EXPECT_EQ(Window_SplitBitmapResource(nullptr, 100, &split.Info, &split.Pixels), -1);
}

BOOL CALLBACK TakeFirstBitmap(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    if (!IS_INTRESOURCE(name)) return TRUE;
    *reinterpret_cast<int*>(found) = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    return FALSE;
}

// A module of the system that carries bitmap resources, and the first bitmap's ID.
HMODULE ModuleWithBitmap(int* id)
{
    *id = -1;
    for (const wchar_t* name : {L"comctl32.dll", L"user32.dll", L"shell32.dll"}) {
        HMODULE module = LoadLibraryW(name);
        if (module == nullptr) continue;
        EnumResourceNamesW(module, MAKEINTRESOURCEW(2), TakeFirstBitmap, reinterpret_cast<LONG_PTR>(id));
        if (*id >= 0) return module;
    }
    return nullptr;
}

class ResourceModule : public testing::Test {
protected:
    void SetUp() override
    {
        WinAPI_EnsureLoaded();
        Module = ModuleWithBitmap(&BitmapId);
        if (Module == nullptr) GTEST_SKIP() << "no system module with bitmap resources";
        SetResourceModule(Module);
    }
    void TearDown() override { SetResourceModule(nullptr); }
    HMODULE Module = nullptr;
    int BitmapId = -1;
};

TEST_F(ResourceModule, IntegerIdentifiersFindResources)
{
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(LocateProgramResource(reinterpret_cast<const char*>(static_cast<uintptr_t>(BitmapId)),
                                    reinterpret_cast<const char*>(static_cast<uintptr_t>(2)), &data, &size),
              0);
    EXPECT_NE(data, nullptr);
    EXPECT_GE(size, 40u);
    EXPECT_EQ(Window_LoadResourceData(MAKEINTRESOURCEW(BitmapId), MAKEINTRESOURCEW(2), nullptr, nullptr), 0);

    void* untouched = &size;
    EXPECT_EQ(Window_LoadResourceData(MAKEINTRESOURCEW(0x7FF1), MAKEINTRESOURCEW(2), &untouched, &size), -1);
    EXPECT_EQ(untouched, &size);

    SPLIT split;
    ASSERT_EQ(Window_LoadBitmapResource(BitmapId, &split.Info, &split.Pixels), 0);
    BITMAPINFOHEADER header;
    memcpy(&header, data, sizeof(header));
    EXPECT_EQ(split.Info->bmiHeader.biWidth, header.biWidth);
    EXPECT_EQ(Window_LoadBitmapResource(0x7FF1, &split.Info, &split.Pixels), -1);
}

// The program's own resources (HvWindowTestResources.rc): text names and types are
// converted, integer ones pass as they are, and an entry of no bytes reads as missing.
TEST(ProgramResources, TextNamesFindDataAndAnEmptyEntryIsMissing)
{
    WinAPI_EnsureLoaded();
    SetResourceModule(nullptr);
    void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(LocateProgramResource("HVTESTTEXT", "HVTESTTYPE", &data, &size), 0);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(memcmp(data, "HVTEXT", 6), 0);
    data = nullptr;
    size = 0;
    ASSERT_EQ(LocateProgramResourceLen("HVTESTTEXTX", 10, "HVTESTTYPEX", 10, &data, &size), 0);
    EXPECT_EQ(size, 6u);

    const char* rcdata = reinterpret_cast<const char*>(static_cast<uintptr_t>(10));
    void* untouched = &size;
    size_t kept = 77;
    EXPECT_EQ(LocateProgramResource("HVTESTEMPTY", rcdata, &untouched, &kept), -1);
    EXPECT_EQ(Window_LoadResourceData(L"HVTESTEMPTY", MAKEINTRESOURCEW(10), nullptr, nullptr), -1);
    EXPECT_EQ(LocateProgramResource("HVTESTMISSING", rcdata, &untouched, &kept), -1);
    EXPECT_EQ(untouched, &size);
    EXPECT_EQ(kept, 77u);
}

TEST(InactiveImage, NeedsTheMainWindowAndADecodableImage)
{
    ForgetEndedWindow();
    EXPECT_EQ(SetInactiveImageFromFileW(nullptr), 0);
    EXPECT_EQ(SetInactiveImageFromFileW(L"inactive.png"), 0) << "before start-up nothing is kept";
    EXPECT_EQ(ResourceState.InactiveImage.GraphData, nullptr);
    EXPECT_EQ(SetInactiveImageFromMemory(nullptr, 0), 0);
}

} // namespace

namespace {

// A 24-bit BMP file of one colour.
std::vector<uint8_t> MakeBmpFile(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + rowBytes * height);
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::vector<uint8_t> bytes(file.bfSize);
    memcpy(bytes.data(), &file, sizeof(file));
    memcpy(bytes.data() + sizeof(file), &info, sizeof(info));
    for (int y = 0; y < height; y++) {
        uint8_t* row = bytes.data() + file.bfOffBits + rowBytes * y;
        for (int x = 0; x < width; x++) {
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
    return bytes;
}

// One pixel of the main window's client area as the user sees it.
COLORREF ClientPixel(int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(WindowState.MainWindow, &point);
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// The window shows the colour within two seconds.
bool WindowShows(COLORREF colour)
{
    for (int i = 0; i < 40; i++) {
        if (ClientPixel(320, 240) == colour) return true;
        Sleep(50);
    }
    return false;
}

class InactiveImageDrawing : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        ASSERT_EQ(RenderBox(0, 0, 640, 480, MakeColorCode(0, 255, 0), 1), 0);
        ASSERT_EQ(PresentScreen(), 0);
        ASSERT_TRUE(WindowShows(RGB(0, 255, 0)));
        std::vector<uint8_t> file = MakeBmpFile(32, 24, 0, 0, 255);
        ASSERT_EQ(SetInactiveImageFromMemory(file.data(), file.size()), 0);
    }
};

} // namespace

// The image is stretched over the window, the screen behind it is kept, and
// the settings the drawing changes come back.
TEST_F(InactiveImageDrawing, CoversTheWindowAndKeepsTheScreen)
{
    int vsync = IsPresentVSyncEnabled();
    int target = GetActiveDrawTarget();
    ASSERT_EQ(Window_DrawInactiveImage(), 0);
    EXPECT_TRUE(WindowShows(RGB(0, 0, 255)));
    EXPECT_EQ(GetScreenPixel(10, 10), static_cast<int>(MakeColorCode(0, 255, 0)));
    EXPECT_EQ(GetScreenPixel(630, 470), static_cast<int>(MakeColorCode(0, 255, 0)));
    EXPECT_EQ(ResourceState.DrawingInactiveImage, 0);
    EXPECT_EQ(WindowState.Settings.RunInBackground, 1);
    EXPECT_EQ(IsPresentVSyncEnabled(), vsync);
    EXPECT_EQ(GetActiveDrawTarget(), target);
}

// A graph lost since the image was set is made again before drawing.
TEST_F(InactiveImageDrawing, MakesItsGraphAgainWhenItIsGone)
{
    ASSERT_EQ(DisposeGraph(ResourceState.InactiveGraph, 0), 0);
    ASSERT_EQ(Window_DrawInactiveImage(), 0);
    int width = 0, height = 0;
    EXPECT_EQ(QueryGraphSize(ResourceState.InactiveGraph, &width, &height), 0);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    EXPECT_TRUE(WindowShows(RGB(0, 0, 255)));
}

// While the paused window shows the image, presents keep off the window and a
// paint shows the image again.
TEST_F(InactiveImageDrawing, PausedWindowPaintsTheImage)
{
    ASSERT_EQ(RenderBox(0, 0, 640, 480, MakeColorCode(255, 0, 0), 1), 0);
    WindowState.Active = 0;
    WindowState.Settings.RunInBackground = 0;
    EXPECT_EQ(Graphics_Platform_Present(), 0);
    EXPECT_FALSE(WindowShows(RGB(255, 0, 0)));
    RECT client;
    GetClientRect(WindowState.MainWindow, &client);
    HDC dc = GetDC(WindowState.MainWindow);
    EXPECT_EQ(Window_OnPaint(dc, &client, 0), 0);
    ReleaseDC(WindowState.MainWindow, dc);
    EXPECT_TRUE(WindowShows(RGB(0, 0, 255)));
    WindowState.Settings.RunInBackground = 1;
    WindowState.Active = 1;
}

// A paused pass takes a due repaint request; it presents the screen again
// only without an image, since the image stands for the screen while paused.
TEST_F(InactiveImageDrawing, PausedPassRepaintsOnlyWithoutAnImage)
{
    for (bool image : {true, false}) {
        SCOPED_TRACE(image ? "with the image" : "without an image");
        if (!image) Window_ReleaseInactiveImage();
        WINDOW_STATE& w = WindowState;
        w.Active = 0;
        w.Settings.RunInBackground = 0;
        w.RepaintRequest = 1;
        w.LastRepaintTime = static_cast<uint32_t>(System_GetMillisecondClock()) - 1000;
        // One queued event (no change: still inactive) ends the paused loop after its first pass.
        WINDOW_EVENT_RING& ring = w.Events;
        ring.Activation[ring.Write] = 0;
        ring.Second[ring.Write] = 0;
        ring.FromAppActivation[ring.Write] = 1;
        ring.Write = (ring.Write + 1) % WINDOW_EVENT_RING_SIZE;
        ring.Count++;
        // No paint waits, and none that an uncovering brings meanwhile draws: a present can come only from
        // the repaint.
        ValidateRect(w.MainWindow, nullptr);
        w.Settings.NoPaint = 1;
        uint64_t before = GraphicsState.PresentTime[0];
        EXPECT_EQ(System_DispatchWindowMessages(), 0);
        w.Settings.NoPaint = 0;
        EXPECT_EQ(w.RepaintRequest, 0);
        EXPECT_EQ(ring.Count, 0);
        EXPECT_EQ(GraphicsState.PresentTime[0] != before, !image);
        w.Settings.RunInBackground = 1;
        w.Active = 1;
    }
}

TEST(InactiveImage, DrawingNeedsAnImage)
{
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(Window_DrawInactiveImage(), -1);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(Window_DrawInactiveImage(), 0) << "nothing to do once the library has ended";
}

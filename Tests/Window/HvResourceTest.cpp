// Program resources: bitmap resources are split into an info block and rows
// only when the resource holds every byte its header announces; integer
// identifiers find resources; the inactive-window image needs a window.
#include <gtest/gtest.h>

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "Harvo.h"
#include "HvMemory.h"
#include "HvResource.h"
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

TEST(InactiveImage, NeedsTheMainWindowAndADecodableImage)
{
    ForgetEndedWindow();
    EXPECT_EQ(SetInactiveImageFromFileW(nullptr), 0);
    EXPECT_EQ(SetInactiveImageFromFileW(L"inactive.png"), 0) << "before start-up nothing is kept";
    EXPECT_EQ(ResourceState.InactiveImage.GraphData, nullptr);
    EXPECT_EQ(SetInactiveImageFromMemory(nullptr, 0), 0);
}

} // namespace

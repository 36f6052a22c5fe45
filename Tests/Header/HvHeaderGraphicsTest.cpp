// Graphs, the draw screen, drawing and the platform entry points as an
// application calls them; what is drawn is read back from the screen.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

const unsigned int Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00;

unsigned int PixelAt(int x, int y)
{
    return static_cast<unsigned int>(GetScreenPixel(x, y)) & 0xFFFFFF;
}

// A 4 x 2 image whose left half has one colour and whose right half another.
BASEIMAGE LoadHalves(unsigned int left, unsigned int right)
{
    std::vector<unsigned char> bmp =
        HarvoHeaderTest::MakeBmp(4, 2, {left, left, right, right, left, left, right, right});
    BASEIMAGE image = {};
    EXPECT_EQ(0, BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), &image, 0));
    return image;
}

TEST(GraphicsHeader, BoxOnTheBackScreen)
{
    ASSERT_EQ(0, SetDrawTargetScreen(-2));
    ASSERT_EQ(0, ClearDrawTarget(nullptr));
    EXPECT_EQ(0, RenderBox(10, 10, 20, 20, MakeColorCode(0, 255, 0), 1));
    EXPECT_EQ(Green, PixelAt(15, 15));
    EXPECT_EQ(Green, PixelAt(19, 19));
    EXPECT_NE(Green, PixelAt(20, 20));
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(0, SplitColorCode(MakeColorCode(1, 2, 3), &r, &g, &b));
    EXPECT_EQ(1, r);
    EXPECT_EQ(2, g);
    EXPECT_EQ(3, b);
}

// Cells are numbered row by row; mirror 1 numbers the columns from the right
// of the mirrored image, so cell 0 then shows the right half.
TEST(GraphicsHeader, DividedGraphsFromImages)
{
    struct Case {
        int Mirror;
        unsigned int Cell0, Cell1;
    };
    for (Case c : {Case{0, Red, Blue}, Case{1, Blue, Red}}) {
        BASEIMAGE image = LoadHalves(Red, Blue);
        int cells[2] = {};
        ASSERT_EQ(0, MakeDivGraphsFromBaseImagesSync(&image, nullptr, 2, 2, 1, 0, 2, 2.0f, 2, 2.0f, cells, 0,
                                                     c.Mirror));
        int w = 0, h = 0;
        EXPECT_EQ(0, QueryGraphSize(cells[1], &w, &h));
        EXPECT_EQ(2, w);
        EXPECT_EQ(2, h);
        ClearDrawTarget(nullptr);
        RenderGraph(0, 0, cells[0], 0);
        RenderGraph(4, 0, cells[1], 0);
        EXPECT_EQ(c.Cell0, PixelAt(1, 1)) << c.Mirror;
        EXPECT_EQ(c.Cell1, PixelAt(5, 1)) << c.Mirror;

        // A refill with the halves swapped swaps what the cells show.
        BASEIMAGE swapped = LoadHalves(Blue, Red);
        EXPECT_EQ(0, RefillDivGraphFromBaseImages(&swapped, nullptr, 2, 2, 1, 0, 2, 2.0f, 2, 2.0f, cells, 0,
                                                  c.Mirror));
        RenderGraph(0, 0, cells[0], 0);
        EXPECT_EQ(c.Cell1, PixelAt(1, 1)) << c.Mirror;

        for (int cell : cells) EXPECT_EQ(0, DisposeGraph(cell));
        EXPECT_EQ(-1, QueryGraphSize(cells[0], &w, &h));
        EXPECT_EQ(0, BaseImage_Free(&image));
        EXPECT_EQ(nullptr, image.GraphData);
        EXPECT_EQ(0, BaseImage_Free(&swapped));
        EXPECT_EQ(0, BaseImage_Free(&swapped));
    }
}

// The cells are made before the division refuses them; they are deleted again and the entries keep the
// handles they held, none of which is valid any more.
TEST(GraphicsHeader, DivisionRefusesMoreCellsThanTheGrid)
{
    BASEIMAGE image = LoadHalves(Red, Blue);
    int cells[3] = {7, 7, 7};
    EXPECT_EQ(-1, MakeDivGraphsFromBaseImagesSync(&image, nullptr, 3, 2, 1, 0, 2, 2.0f, 2, 2.0f, cells, 0, 0));
    for (int cell : cells) {
        EXPECT_GT(cell, 0);
        EXPECT_EQ(-1, QueryGraphSize(cell, nullptr, nullptr));
    }
    EXPECT_NE(cells[0], cells[1]);
    BaseImage_Free(&image);
}

int RestoreCalls = 0;
int CountRestore()
{
    return ++RestoreCalls;
}

TEST(GraphicsHeader, PlatformSettingsAndRestoreHandler)
{
    // Back-end choices are made before start-up only.
    EXPECT_EQ(-1, SetUseDirect3D11(1));
    EXPECT_EQ(0, RefreshDeviceState());
    EXPECT_EQ(0, SetGraphRestoreHandler(CountRestore));
    EXPECT_EQ(1, HasGraphRestoreHandler());
    // Null brings the default restore back, so a restore function is still installed.
    EXPECT_EQ(0, SetGraphRestoreHandler(nullptr));
    EXPECT_EQ(1, HasGraphRestoreHandler());
    EXPECT_EQ(0, RestoreCalls);
    EXPECT_EQ(0, SetGraphicsLostCallback(nullptr, 0));
    EXPECT_EQ(0, SetGraphicsRestoredCallback(nullptr, 0));
    // Direct3D 11 copies nothing into other windows; the rectangles are still checked.
    RECT empty = {0, 0, 0, 0}, some = {0, 0, 8, 8};
    EXPECT_EQ(-1, CopyScreenRectToWindow(Window_GetMainHWND(), &empty, &some));
    EXPECT_EQ(0, CopyScreenRectToWindow(Window_GetMainHWND(), &some, &some));
    EXPECT_EQ(0, CopyScreenToWindowAt(Window_GetMainHWND(), 4, 4));
}

} // namespace

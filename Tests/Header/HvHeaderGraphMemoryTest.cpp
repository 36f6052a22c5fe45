// Graphs from images in memory as an application makes them: every single,
// divided, empty and reloading form once, over one small BMP image; each
// graph's size is checked and its corner pixel drawn and read back.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Harvo;

// Written as RRGGBB, the same layout that DrawnCorner returns, so the two can be compared
// directly.
const unsigned int Red = 0xFF0000, Blue = 0x0000FF;

// A 4 x 2 BMP whose left half is red and right half blue.
std::vector<unsigned char> Halves()
{
    // Colours are listed row by row, four to a row. Both rows are equal, so the expected colours
    // do not depend on whether rows are stored top-down or bottom-up.
    return HarvoHeaderTest::MakeBmp(4, 2, {Red, Red, Blue, Blue, Red, Red, Blue, Blue});
}

// Clears the target first, so the pixel read back cannot stem from a graph drawn earlier. It draws
// to whichever target is current, which the tests set to the back screen, and masks off the top
// byte.
unsigned int DrawnCorner(int graph)
{
    ClearDrawTarget(nullptr);
    RenderGraph(0, 0, graph, FALSE);
    return static_cast<unsigned int>(GetScreenPixel(0, 0)) & 0xFFFFFF;
}

// Takes over the graph and deletes it after the checks, so a caller must not use the handle again.
// The ASSERT leaves only this helper and not the test that called it; the name tells which form
// went wrong.
void ExpectGraph(int graph, int width, int height, unsigned int corner, const char* name)
{
    int w = 0, h = 0;
    ASSERT_EQ(0, QueryGraphSize(graph, &w, &h)) << name;
    EXPECT_EQ(width, w) << name;
    EXPECT_EQ(height, h) << name;
    EXPECT_EQ(corner, DrawnCorner(graph)) << name;
    DisposeGraph(graph);
}

TEST(GraphMemoryHeader, EveryFormMakesOrRefillsItsGraphs)
{
    ASSERT_EQ(0, SetDrawTargetScreen(-2));
    std::vector<unsigned char> bmp = Halves();
    const int size = static_cast<int>(bmp.size());
    BASEIMAGE image = {};
    ASSERT_EQ(0, BaseImage_LoadFromMem(bmp.data(), size, &image, 0));
    int soft = ReadArgbSoftImageFromMemory(bmp.data(), size);
    ASSERT_GE(soft, 0);
    BITMAPINFO info = {};
    // Bottom-up: a top-down DIB of 32 bits without bit fields is refused.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // At 32 bits a pixel, four pixels fill a row of 16 bytes without padding.
    const unsigned int pixels[8] = {Red, Red, Blue, Blue, Red, Red, Blue, Blue};
    // Raw rows: bytes blue, green, red.
    const unsigned char rows[24] = {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0,
                                    0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};

    // The functions capture by reference and run only in the loop below, so the image, the soft
    // image and the pixel arrays must outlive the table. For the raw rows the last argument -1
    // asks for a new graph; the reloads further down pass an existing handle there.
    const std::pair<const char*, std::function<int()>> singles[] = {
        {"memory", [&] { return MakeGraphFromMemory(bmp.data(), size); }},
        {"base images", [&] { return MakeGraphFromBaseImages(&image, nullptr, 1, 0); }},
        {"base image", [&] { return MakeGraphFromBaseImage(&image, 1, 0); }},
        {"simple", [&] { return MakeGraphFromBaseImageSimple(&image); }},
        {"soft image", [&] { return MakeGraphFromSoftImage(soft); }},
        {"bitmap", [&] { return MakeGraphFromBmp(&info, pixels); }},
        {"rgb rows", [&] { return MakeGraphFromRgbData(4, 2, 0, rows, -1); }},
    };
    for (const auto& s : singles) ExpectGraph(s.second(), 4, 2, Red, s.first);
    // Starting at x = 2 with a width of 2 the rectangle is exactly the right half, so its corner
    // is blue and not red.
    ExpectGraph(MakeGraphFromBaseImageRect(&image, 2, 0, 2, 2), 2, 2, Blue, "rectangle");
    // The second row alone: starting at y = 1 with height 1, the graph must come out 2 x 1.
    ExpectGraph(MakeGraphFromSoftImageRect(soft, 2, 1, 2, 1), 2, 1, Blue, "soft rectangle");
    // A blend graph is not drawn like the others here, so only its handle is checked, and it is
    // deleted by hand because ExpectGraph never sees it.
    int blend = MakeBlendGraphFromSoftImage(soft);
    EXPECT_GE(blend, 0);
    DisposeGraph(blend);

    // Every form asks for 2 cells in 2 columns and 1 row, each 2 x 2. Cell 0 then covers x = 0 to
    // 1 and is red, cell 1 covers x = 2 to 3 and is blue. The F forms take the same cell size as
    // floats.
    const std::pair<const char*, std::function<int(int*)>> divided[] = {
        {"memory", [&](int* c) { return MakeDivGraphsFromMemory(bmp.data(), size, 2, 2, 1, 2, 2, c); }},
        {"memory F", [&](int* c) { return MakeDivGraphsFromMemoryF(bmp.data(), size, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"base images", [&](int* c) { return MakeDivGraphsFromBaseImages(&image, nullptr, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"pair", [&](int* c) { return MakeDivGraphsFromBaseImagePair(&image, nullptr, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"base images F", [&](int* c) {
             return MakeDivGraphsFromBaseImagesF(&image, nullptr, 2, 2, 1, 2.0f, 2.0f, c, 1, 0);
         }},
        {"pair F", [&](int* c) {
             return MakeDivGraphsFromBaseImagePairF(&image, nullptr, 2, 2, 1, 2.0f, 2.0f, c, 1, 0);
         }},
        {"base image", [&](int* c) { return MakeDivGraphsFromBaseImage(&image, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"base image F", [&](int* c) { return MakeDivGraphsFromBaseImageF(&image, 2, 2, 1, 2.0f, 2.0f, c, 1, 0); }},
        {"simple", [&](int* c) { return MakeDivGraphsFromBaseImageSimple(&image, 2, 2, 1, 2, 2, c); }},
        {"simple F", [&](int* c) { return MakeDivGraphsFromBaseImageSimpleF(&image, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"soft image", [&](int* c) { return MakeDivGraphsFromSoftImage(soft, 2, 2, 1, 2, 2, c); }},
        {"soft image F", [&](int* c) { return MakeDivGraphsFromSoftImageF(soft, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"bitmap", [&](int* c) { return MakeDivGraphsFromBmp(&info, pixels, 2, 2, 1, 2, 2, c); }},
        {"bitmap F", [&](int* c) { return MakeDivGraphsFromBmpF(&info, pixels, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"rgb rows", [&](int* c) { return MakeDivGraphsFromRgbData(4, 2, 0, rows, 2, 2, 1, 2, 2, c); }},
        {"rgb rows F", [&](int* c) { return MakeDivGraphsFromRgbDataF(4, 2, 12, rows, 2, 2, 1, 2.0f, 2.0f, c); }},
    };
    // The two forms for raw rows describe the same data: one passes 0 as the row length, the other
    // 12, which is 4 pixels of 3 bytes. Both must give the same cells.
    for (const auto& d : divided) {
        int cells[2] = {};
        // Unlike the one in ExpectGraph, this ASSERT stands in the test body and ends the whole
        // test, as the cells cannot be used after a failure.
        ASSERT_EQ(0, d.second(cells)) << d.first;
        EXPECT_EQ(Red, DrawnCorner(cells[0])) << d.first;
        ExpectGraph(cells[1], 2, 2, Blue, d.first);
        // DrawnCorner leaves its graph alone, so cell 0 is deleted here, while ExpectGraph has
        // already deleted cell 1.
        DisposeGraph(cells[0]);
    }

    // Reloads put the right half (blue) into graphs that held the left half.
    BASEIMAGE blue = image;
    // The record is a copy that shares the pixels of image. Only its width shrinks; the row length
    // stays that of the full image, so stepping to the next row still works.
    blue.Width = 2;
    // Moves the start two pixels to the right, for example 6 bytes with 3 bytes a pixel. This
    // pointer lies inside the buffer of image, so only image may be passed to BaseImage_Free.
    blue.GraphData = static_cast<unsigned char*>(image.GraphData) + 2 * image.ColorData.PixelByte;
    // Each function gets the handle of an existing 2 x 2 graph and returns 0 on success, with the
    // new pixels under the same handle.
    const std::pair<const char*, std::function<int(int)>> reloads[] = {
        {"base images", [&](int g) { return ReloadGraphFromBaseImages(&blue, nullptr, g, 1, 0); }},
        {"pair", [&](int g) { return ReloadGraphFromBaseImagePair(&blue, nullptr, g, 1, 0); }},
        {"with flags", [&](int g) { return ReloadGraphFromBaseImageWithFlags(&blue, g, 1, 0); }},
        {"base image", [&](int g) { return ReloadGraphFromBaseImage(&blue, g); }},
        {"rectangle", [&](int g) { return ReloadGraphFromBaseImageRect(&image, 2, 0, 2, 2, g); }},
        {"soft rectangle", [&](int g) { return ReloadGraphFromSoftImageRect(soft, 2, 0, 2, 2, g); }},
        {"bitmap", [&](int g) {
             // Only the width changes in the copied header. The height stays 2, so four pixels of
             // 32 bits describe the whole bitmap.
             BITMAPINFO half = info;
             half.bmiHeader.biWidth = 2;
             const unsigned int halfPixels[4] = {Blue, Blue, Blue, Blue};
             return ReloadGraphFromBmp(&half, halfPixels, g);
         }},
        {"rgb rows", [&](int g) {
             // Two pixels need 6 bytes and two more pad the row to 8, the row length passed below.
             // Two such rows make up the 16 bytes.
             const unsigned char blueRows[16] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
             return MakeGraphFromRgbData(2, 2, 8, blueRows, g);
         }},
    };
    for (const auto& r : reloads) {
        // A fresh graph for each form, since ExpectGraph deletes it. It has the same 2 x 2 size as
        // the blue data and starts out red, so a reload that did nothing would be noticed.
        int graph = MakeGraphFromBaseImageRect(&image, 0, 0, 2, 2);
        ASSERT_EQ(0, r.second(graph)) << r.first;
        ExpectGraph(graph, 2, 2, Blue, r.first);
    }
    // Two reloads in a row go into one graph, and the handle must still name a 4 x 2 graph with a
    // red corner afterwards.
    int whole = MakeGraphFromBaseImageSimple(&image);
    EXPECT_EQ(0, ReloadGraphFromSoftImage(soft, whole));
    EXPECT_EQ(0, ReloadGraphFromMemory(bmp.data(), size, whole));
    ExpectGraph(whole, 4, 2, Red, "whole reloads");

    // These forms read the handles from the array and refill those graphs, so count, grid and cell
    // size repeat the values the cells were made with.
    const std::pair<const char*, std::function<int(int*)>> divReloads[] = {
        {"base images", [&](int* c) { return ReloadDivGraphsFromBaseImages(&image, nullptr, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"base images F", [&](int* c) {
             return ReloadDivGraphsFromBaseImagesF(&image, nullptr, 2, 2, 1, 2.0f, 2.0f, c, 1, 0);
         }},
        {"pair", [&](int* c) { return ReloadDivGraphsFromBaseImagePair(&image, nullptr, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"pair F", [&](int* c) {
             return ReloadDivGraphsFromBaseImagePairF(&image, nullptr, 2, 2, 1, 2.0f, 2.0f, c, 1, 0);
         }},
        {"with flags", [&](int* c) { return ReloadDivGraphsFromBaseImageWithFlags(&image, 2, 2, 1, 2, 2, c, 1, 0); }},
        {"with flags F", [&](int* c) {
             return ReloadDivGraphsFromBaseImageWithFlagsF(&image, 2, 2, 1, 2.0f, 2.0f, c, 1, 0);
         }},
        {"base image", [&](int* c) { return ReloadDivGraphsFromBaseImage(&image, 2, 2, 1, 2, 2, c); }},
        {"base image F", [&](int* c) { return ReloadDivGraphsFromBaseImageF(&image, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"soft image", [&](int* c) { return ReloadDivGraphsFromSoftImage(soft, 2, 2, 1, 2, 2, c); }},
        {"soft image F", [&](int* c) { return ReloadDivGraphsFromSoftImageF(soft, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"memory", [&](int* c) { return ReloadDivGraphsFromMemory(bmp.data(), size, 2, 2, 1, 2, 2, c); }},
        {"memory F", [&](int* c) { return ReloadDivGraphsFromMemoryF(bmp.data(), size, 2, 2, 1, 2.0f, 2.0f, c); }},
        {"bitmap", [&](int* c) { return ReloadDivGraphsFromBmp(&info, pixels, 2, 2, 1, 2, 2, c); }},
        {"bitmap F", [&](int* c) { return ReloadDivGraphsFromBmpF(&info, pixels, 2, 2, 1, 2.0f, 2.0f, c); }},
    };
    for (const auto& d : divReloads) {
        int cells[2] = {};
        // The cells have to exist before the reload. They are made by a form that the loop over
        // the divided graphs has already checked.
        ASSERT_EQ(0, MakeDivGraphsFromBaseImageSimple(&image, 2, 2, 1, 2, 2, cells));
        ASSERT_EQ(0, d.second(cells)) << d.first;
        ExpectGraph(cells[1], 2, 2, Blue, d.first);
        DisposeGraph(cells[0]);
    }

    // Nothing has been drawn into an empty graph, so its size is checked and no pixel is read.
    int empty = MakeEmptyGraph(8, 4);
    int w = 0, h = 0;
    EXPECT_EQ(0, QueryGraphSize(empty, &w, &h));
    EXPECT_EQ(8, w);
    DisposeGraph(empty);
    int target = MakeRenderTargetGraph(8, 4);
    ASSERT_GE(target, 0);
    // A graph made as a render target is accepted as draw target by its handle. The back screen is
    // selected again before the graph is deleted, so that drawing never points at a deleted graph.
    EXPECT_EQ(0, SetDrawTargetScreen(target));
    EXPECT_EQ(0, SetDrawTargetScreen(-2));
    DisposeGraph(target);
    EXPECT_EQ(0, RestoreAllGraphs());
    // The soft image and the image record go last, because the functions in the tables above and
    // the record blue still read from them.
    DisposeSoftImage(soft);
    BaseImage_Free(&image);
}

// Saving, flood fill, resources and the native-object queries through the
// public headers: a saved PNG read back, a fill of the cleared screen, a
// missing resource refused and the adapter list answering.
TEST(GraphMemoryHeader, SaveFillResourcesAndNativeQueries)
{
    ClearDrawTarget(nullptr);
    // The right and bottom edges are exclusive, so the box fills exactly the 4 x 4 pixels that are
    // saved next.
    RenderBox(0, 0, 4, 4, MakeColorCode(255, 0, 0), TRUE);
    const std::wstring path = HarvoHeaderTest::Folder() + L"header-save.png";
    ASSERT_EQ(0, SaveDrawTargetToPngW(0, 0, 4, 4, path.c_str()));
    int saved = ReadGraphFromFileW(path.c_str());
    ASSERT_GE(saved, 0);
    ExpectGraph(saved, 4, 4, Red, "saved PNG");
    EXPECT_EQ(-1, SaveGraphToFileW(-1, 0, 0, 4, 4, path.c_str(), 0));

    ClearDrawTarget(nullptr);
    // The cleared screen is one connected area of a single colour, so a fill started at 8, 8 also
    // reaches the point 5, 5 that is read back.
    EXPECT_GE(FloodFillDrawTarget(8, 8, MakeColorCode(0, 0, 255), 0xFFFFFFFFu), 0);
    EXPECT_EQ(Blue, static_cast<unsigned int>(GetScreenPixel(5, 5)) & 0xFFFFFF);

    EXPECT_EQ(-1, MakeGraphFromResource("HV_NO_SUCH_RESOURCE", "PNGDATA"));
    // This form finds its resource by number instead of by name.
    EXPECT_EQ(-1, MakeGraphFromBitmapResource(32001));
    int cells[2] = {};
    EXPECT_EQ(-1, MakeDivGraphsFromResourceW(L"HV_NO_SUCH_RESOURCE", L"PNGDATA", 2, 2, 1, 2, 2, cells));
    EXPECT_EQ(-1, MakeGraphFromProgramResource("HV_NO_SUCH_RESOURCE", "PNGDATA"));
    // The lengths 19 and 7 are the full lengths of the name and the type, so the counted forms
    // look for the same missing resource as the others.
    EXPECT_EQ(-1, MakeGraphFromProgramResourceLen("HV_NO_SUCH_RESOURCE", 19, "PNGDATA", 7));
    EXPECT_EQ(-1, MakeDivGraphsFromProgramResource("HV_NO_SUCH_RESOURCE", "PNGDATA", 2, 2, 1, 2, 2, cells));
    EXPECT_EQ(-1, MakeDivGraphsFromProgramResourceLen("HV_NO_SUCH_RESOURCE", 19, "PNGDATA", 7, 2, 2, 1, 2, 2, cells));
    EXPECT_EQ(-1, MakeDivGraphsFFromProgramResource("HV_NO_SUCH_RESOURCE", "PNGDATA", 2, 2, 1, 2.0f, 2.0f, cells));
    EXPECT_EQ(-1, MakeDivGraphsFFromProgramResourceLen("HV_NO_SUCH_RESOURCE", 19, "PNGDATA", 7, 2, 2, 1, 2.0f, 2.0f,
                                                       cells));

    const int adapters = GetDirect3D9AdapterCount();
    EXPECT_GE(adapters, 1);
    char description[512] = {};
    // Adapters are numbered from 0, so the count itself is the first index out of range: with one
    // adapter, 0 is valid and 1 is refused.
    EXPECT_EQ(-1, GetDirect3D9AdapterDescription(adapters, description));
    // EXPECT_GE does not stop the test, so this keeps index 0 from being queried when there is no
    // adapter.
    if (adapters >= 1) {
        EXPECT_EQ(0, GetDirect3D9AdapterDescription(0, description));
        // An ASSERT, because the identifier is handed on to the next call and must not be null
        // there.
        ASSERT_NE(nullptr, GetDirect3D9AdapterIdentifier(0));
        EXPECT_EQ(0, SelectDisplayByDeviceIdentifier(GetDirect3D9AdapterIdentifier(0)));
    }
    // Exactly one back-end answers with its device.
    EXPECT_NE(GetD3D9Device() != nullptr, GetD3D11Device() != nullptr);
    EXPECT_EQ(-1, CreateGraphFromD3D11Texture2D(nullptr));
    EXPECT_EQ(-1, SetDrawScreenD3D11View(nullptr, nullptr));
    int width = 0, height = 0, pitch = 0;
    EXPECT_EQ(nullptr, CaptureDesktopRect(0, 0, 4, 4, &width, &height, &pitch, 16));
}

} // namespace

// Graphs from the test program's resources: the pattern PNG by name and type
// in every string form (names and types as identifiers in pointer form, long
// names through the heap), the pattern bitmap by identifier, divided with int
// and float cells, with the asynchronous switch on, and missing resources.
#include "HvGraphMemoryTestSupport.h"

#include "HvSystem.h"

using namespace Harvo;

namespace HarvoTest {

namespace {

// The size of the pattern image in the resources. Two columns and two rows of 4 x 3 cells fill it
// exactly, which the divided loads below rely on.
const int W = 8, H = 6;
const int BitmapId = 201;
const uintptr_t PngId = 202;

} // namespace

TEST_F(GraphSource, OneGraphFromEveryResourceForm)
{
    // This name matches no resource. Its 600 characters are there to take the path for long names,
    // and the load must still end in a plain -1.
    const std::string longName = std::string(600, 'Q');
    // The forms with lengths get names with extra characters behind them. HVPATTERN has 9
    // characters and PNGDATA 7, so a loader that read on to the terminator would look for another
    // name and fail.
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"narrow", [] { return MakeGraphFromResource("HVPATTERN", "PNGDATA"); }},
        {"lengths", [] { return MakeGraphFromResourceLen("HVPATTERNxyz", 9, "PNGDATAxyz", 7); }},
        {"second narrow", [] { return MakeGraphFromProgramResource("HVPATTERN", "PNGDATA"); }},
        {"second lengths", [] { return MakeGraphFromProgramResourceLen("HVPATTERNxyz", 9, "PNGDATAxyz", 7); }},
        {"wide", [] { return MakeGraphFromResourceW(L"HvPattern", L"PngData"); }},
        // A name in pointer form is an identifier, passed on unconverted.
        {"identifier", [] { return MakeGraphFromResource(reinterpret_cast<const char*>(PngId), "PNGDATA"); }},
        {"wide identifier", [] { return MakeGraphFromResourceW(reinterpret_cast<const wchar_t*>(PngId), L"PNGDATA"); }},
        {"bitmap", [] { return MakeGraphFromBitmapResource(BitmapId); }},
    };
    // The whole list runs once with asynchronous loading off and once with it on.
    for (int async = 0; async < 2; async++) {
        System_SetAsyncLoadFlag(async);
        for (const auto& c : cases) {
            int graph = c.second();
            ASSERT_GE(graph, 0) << c.first;
            // With the switch on, the handle may come back before its pixels are loaded, so the
            // test waits before it reads them.
            WaitHandleAsyncLoad(graph);
            EXPECT_TRUE(HoldsPixels(graph, W, H, PatternFrom(0, 0))) << c.first << " async " << async;
            DisposeGraph(graph);
        }
    }
    // The switch goes back to 0 before the failing loads, so that their -1 is the direct result of
    // the call.
    System_SetAsyncLoadFlag(0);
    // Failed loads must give back any handle they took, so the count has to be the same after the
    // four of them.
    int before = GetGraphHandleCount();
    EXPECT_EQ(MakeGraphFromResource(longName.c_str(), "PNGDATA"), -1) << "through the heap buffer";
    EXPECT_EQ(MakeGraphFromResource("HVPATTERN", reinterpret_cast<const char*>(static_cast<uintptr_t>(10))), -1)
        << "an identifier type reaches the loader unchanged";
    EXPECT_EQ(MakeGraphFromResourceW(L"HVPATTERN", L"NOSUCHTYPE"), -1);
    EXPECT_EQ(MakeGraphFromBitmapResource(999), -1);
    EXPECT_EQ(GetGraphHandleCount(), before);
}

TEST_F(GraphSource, DividedGraphsFromEveryResourceForm)
{
    // The numbers ask for 3 cells in 2 columns and 2 rows, each 4 x 3. The fourth place of the
    // grid stays unused, so the count and not the grid decides how many graphs are made.
    const std::pair<const char*, std::function<int(int*)>> cases[] = {
        {"narrow", [](int* c) { return MakeDivGraphsFromResource("HVPATTERN", "PNGDATA", 3, 2, 2, 4, 3, c); }},
        {"lengths", [](int* c) { return MakeDivGraphsFromResourceLen("HVPATTERN!", 9, "PNGDATA!", 7, 3, 2, 2, 4, 3, c); }},
        {"second narrow", [](int* c) { return MakeDivGraphsFromProgramResource("HVPATTERN", "PNGDATA", 3, 2, 2, 4, 3, c); }},
        {"second lengths", [](int* c) {
             return MakeDivGraphsFromProgramResourceLen("HVPATTERN!", 9, "PNGDATA!", 7, 3, 2, 2, 4, 3, c);
         }},
        {"wide", [](int* c) { return MakeDivGraphsFromResourceW(L"HVPATTERN", L"PNGDATA", 3, 2, 2, 4, 3, c); }},
        {"bitmap", [](int* c) { return MakeDivGraphsFromBitmapResource(BitmapId, 3, 2, 2, 4, 3, c); }},
        {"float narrow", [](int* c) { return MakeDivGraphsFFromResource("HVPATTERN", "PNGDATA", 3, 2, 2, 4.0f, 3.0f, c); }},
        {"float lengths", [](int* c) {
             return MakeDivGraphsFFromResourceLen("HVPATTERN", 9, "PNGDATA", 7, 3, 2, 2, 4.0f, 3.0f, c);
         }},
        {"float second narrow", [](int* c) {
             return MakeDivGraphsFFromProgramResource("HVPATTERN", "PNGDATA", 3, 2, 2, 4.0f, 3.0f, c);
         }},
        {"float second lengths", [](int* c) {
             return MakeDivGraphsFFromProgramResourceLen("HVPATTERN!", 9, "PNGDATA!", 7, 3, 2, 2, 4.0f, 3.0f, c);
         }},
        {"float wide", [](int* c) {
             return MakeDivGraphsFFromResourceW(L"HVPATTERN", L"PNGDATA", 3, 2, 2, 4.0f, 3.0f, c);
         }},
        {"float bitmap", [](int* c) { return MakeDivGraphsFFromBitmapResource(BitmapId, 3, 2, 2, 4.0f, 3.0f, c); }},
    };
    for (const auto& c : cases) {
        int cells[3] = {};
        ASSERT_EQ(c.second(cells), 0) << c.first;
        for (int i = 0; i < 3; i++) {
            // Cells are numbered along the rows: i % 2 is the column and i / 2 the row. Cell 1
            // starts at (4, 0) of the pattern and cell 2 at (0, 3).
            EXPECT_TRUE(HoldsPixels(cells[i], 4, 3, PatternFrom(i % 2 * 4, i / 2 * 3))) << c.first << " " << i;
            DisposeGraph(cells[i]);
        }
    }
    // The values 77 and 78 are markers: a failed call must not write to the caller's array.
    int untouched[2] = {77, 78};
    EXPECT_EQ(MakeDivGraphsFromResource("NOSUCH", "PNGDATA", 2, 2, 1, 4, 3, untouched), -1);
    EXPECT_EQ(untouched[0], 77);
    // Two cells of 5 x 6 side by side need 10 columns, and the image has 8.
    EXPECT_EQ(MakeDivGraphsFromBitmapResource(BitmapId, 2, 2, 1, 5, 6, untouched), -1) << "cells past the image";
    EXPECT_EQ(MakeDivGraphsFFromBitmapResource(999, 2, 2, 1, 4.0f, 3.0f, untouched), -1);
}

} // namespace HarvoTest

// Graph filters and blends as an application calls them: every form once on
// small graphs drawn to the screen, the inverted colour read back.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

// A 4 x 4 graph of one colour.
int MakeGraph(unsigned int colour)
{
    std::vector<unsigned char> bmp = HarvoHeaderTest::MakeBmp(4, 4, std::vector<unsigned int>(16, colour));
    BASEIMAGE image = {};
    EXPECT_EQ(0, BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), &image, 0));
    // Starts as an invalid handle, so that the check in the test fails if no graph is ever stored
    // here.
    int graph = -1;
    // One cell in a grid of 1 x 1, 4 x 4 pixels large, takes in the whole image.
    EXPECT_EQ(0, MakeDivGraphsFromBaseImagesSync(&image, nullptr, 1, 1, 1, 0, 4, 4.0f, 4, 4.0f, &graph, 0, 0));
    // The record can go at once: the graph holds its own pixels and is used long after this.
    BaseImage_Free(&image);
    return graph;
}

// This helper and the five below wrap one Va form each. The parameters that the test does not vary
// are fixed inside, and kind has to stay the last named parameter because va_start begins right
// after it.
int FilterVa(int graph, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterVa(graph, kind, args);
    va_end(args);
    return result;
}

// Source and destination may be the same graph; the test uses that to invert in place.
int FilterToVa(int source, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterToVa(source, destination, kind, args);
    va_end(args);
    return result;
}

// The rectangle 0, 0 to 4, 4 written at 0, 0 covers the whole graph, so the result must equal that
// of the form without a rectangle.
int FilterRectVa(int source, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphFilterRectVa(source, destination, 0, 0, 4, 4, 0, 0, kind, args);
    va_end(args);
    return result;
}

// The extra arguments after kind, such as the four numbers of IMAGE_BLEND_RGBA_MIX, travel on in
// the va_list; a kind that takes none is called without them.
int BlendVa(int graph, int blend, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendVa(graph, blend, 255, kind, args);
    va_end(args);
    return result;
}

int BlendToVa(int graph, int blend, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendToVa(graph, blend, destination, 255, kind, args);
    va_end(args);
    return result;
}

// Graph, blend graph and destination all start at 0, 0, and the 4 x 4 area takes in each of them
// completely.
int BlendRectVa(int graph, int blend, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result = ApplyGraphBlendRectVa(graph, blend, destination, 0, 0, 4, 4, 0, 0, 0, 0, 255, kind, args);
    va_end(args);
    return result;
}

// The blend graph has a rectangle of its own here. It is 4 x 4 like the source, so nothing is
// actually scaled.
int BlendRectStretchVa(int graph, int blend, int destination, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    int result =
        ApplyGraphBlendRectStretchVa(graph, blend, destination, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0, 255, kind, args);
    va_end(args);
    return result;
}

// The calls build on each other: each one reads what earlier ones left in red or out, so leaving
// one out or swapping two can change the final colour.
TEST(FilterHeader, EveryFormInvertsOrBlends)
{
    const int red = MakeGraph(0xFF0000), blue = MakeGraph(0x0000FF), out = MakeGraph(0);
    ASSERT_GE(red, 0);
    // Bilinear sampling is off while the colours are worked out and is switched on again before
    // the result is drawn.
    EXPECT_EQ(0, SetGraphFilterBilinearSampling(0));
    EXPECT_EQ(0, SetGraphFilterAlphaBlendOutput(0));
    // Inverting twice restores the graph: FF0000 becomes 00FFFF here and FF0000 again in the next
    // call, so red is still red when used as a source below.
    EXPECT_EQ(0, ApplyGraphFilter(red, IMAGE_FILTER_INVERT));          
    EXPECT_EQ(0, FilterVa(red, IMAGE_FILTER_INVERT));                  
    // From here out changes with every inversion: 00FFFF from red, then FF0000, 00FFFF and FF0000
    // through the three calls that work in place.
    EXPECT_EQ(0, ApplyGraphFilterTo(red, out, IMAGE_FILTER_INVERT));
    EXPECT_EQ(0, FilterToVa(out, out, IMAGE_FILTER_INVERT));           
    EXPECT_EQ(0, ApplyGraphFilterRect(out, out, 0, 0, 4, 4, 0, 0, IMAGE_FILTER_INVERT));
    EXPECT_EQ(0, FilterRectVa(out, out, IMAGE_FILTER_INVERT));         
    EXPECT_EQ(0, ApplyGraphBlend(out, blue, 255, IMAGE_BLEND_RGBA_MIX, 6, 5, 4, 7));
    EXPECT_EQ(0, BlendVa(out, red, IMAGE_BLEND_RGBA_MIX, 6, 5, 4, 7)); 
    EXPECT_EQ(0, ApplyGraphBlendTo(red, blue, out, 255, IMAGE_BLEND_ADD));          
    // Overwrites the sum of red and blue: red blended normally over red gives plain red in out
    // again.
    EXPECT_EQ(0, BlendToVa(red, red, out, IMAGE_BLEND_NORMAL));        
    EXPECT_EQ(0, ApplyGraphBlendRect(out, blue, out, 0, 0, 4, 4, 0, 0, 0, 0, 255, IMAGE_BLEND_RGBA_MIX, 4, 5, 6, 7));
    EXPECT_EQ(0, BlendRectVa(out, red, out, IMAGE_BLEND_RGBA_MIX, 4, 5, 6, 7));
    EXPECT_EQ(0, ApplyGraphBlendRectStretch(out, blue, out, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0, 255,
                                            IMAGE_BLEND_RGBA_MIX, 4, 5, 6, 7));
    EXPECT_EQ(0, BlendRectStretchVa(out, red, out, IMAGE_BLEND_RGBA_MIX, 4, 5, 6, 7));
    // The colour read back at the end is 00FFFF, so out has to be FF0000 when this last inversion
    // starts.
    EXPECT_EQ(0, ApplyGraphFilter(out, IMAGE_FILTER_INVERT));          
    // IMAGE_FILTER_NUM is refused as a filter kind. The refused call must leave out untouched,
    // since its colour is still checked below.
    EXPECT_EQ(-1, ApplyGraphFilter(out, IMAGE_FILTER_NUM));
    EXPECT_EQ(-1, SetGraphFilterAlphaBlendOutput(2));
    EXPECT_EQ(0, SetGraphFilterBilinearSampling(1));
    ASSERT_EQ(0, SetDrawTargetScreen(-2));
    ClearDrawTarget(nullptr);
    EXPECT_EQ(0, RenderGraph(0, 0, out, 0));
    // The point 1, 1 lies inside the 4 x 4 graph, and the mask keeps only the 24 colour bits.
    EXPECT_EQ(0x00FFFFu, static_cast<unsigned int>(GetScreenPixel(1, 1)) & 0xFFFFFF);
    DisposeGraph(red);
    DisposeGraph(blue);
    DisposeGraph(out);
}

} // namespace

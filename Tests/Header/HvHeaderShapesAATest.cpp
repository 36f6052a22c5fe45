// Anti-aliased shapes as an application calls them: each is drawn once on the
// cleared screen and its inside read back in the colour, a point well outside
// it still black.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Harvo;

const unsigned int Green = 0x00FF00;

struct AA_CALL {
    const char* Name;
    std::function<int()> Draw;
    int InsideX, InsideY;
};

} // namespace

TEST(ShapesAAHeader, EveryShapeFillsItsInside)
{
    ASSERT_EQ(0, SetDrawTargetScreen(-2));
    const AA_CALL calls[] = {
        {"line", [] { return RenderLineAA(20.0f, 40.0f, 120.0f, 40.0f, Green, 6.0f); }, 60, 40},
        {"circle", [] { return RenderCircleAA(60.0f, 60.0f, 20.0f, 64, Green, 1, 1.0f); }, 60, 60},
        {"oval", [] { return RenderOvalAA(60.0f, 60.0f, 30.0f, 15.0f, 64, Green, 0, 8.0f); }, 60 + 30, 60},
        {"rounded rectangle",
         [] { return RenderRoundRectAA(20.0f, 20.0f, 100.0f, 80.0f, 10.0f, 10.0f, 8, Green, 1, 1.0f); }, 60, 60},
        {"box", [] { return RenderBoxAA(20.0f, 20.0f, 100.0f, 80.0f, Green, 0, 8.0f); }, 22, 50},
        {"quadrangle",
         [] { return RenderQuadrangleAA(20.0f, 20.0f, 100.0f, 30.0f, 90.0f, 90.0f, 30.0f, 80.0f, Green, 1, 1.0f); },
         60, 55},
        {"triangle", [] { return RenderTriangleAA(20.0f, 20.0f, 100.0f, 20.0f, 20.0f, 100.0f, Green, 1, 1.0f); },
         40, 40},
    };
    for (const AA_CALL& c : calls) {
        ClearDrawTarget(nullptr);
        EXPECT_EQ(0, c.Draw()) << c.Name;
        EXPECT_EQ(Green, static_cast<unsigned int>(GetScreenPixel(c.InsideX, c.InsideY)) & 0xFFFFFF) << c.Name;
        EXPECT_EQ(0u, static_cast<unsigned int>(GetScreenPixel(200, 200)) & 0xFFFFFF) << c.Name;
    }
    EXPECT_EQ(0, BeginAntialiasedShapeBatch());
    EXPECT_EQ(0, EndAntiAliasedShapeBatch());
}

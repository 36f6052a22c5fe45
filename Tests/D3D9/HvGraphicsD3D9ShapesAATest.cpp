// The anti-aliased shapes on Direct3D 9: their quad and triangle lists drawn
// with the edge masks, read back against the shapes' areas and edges, in the
// shape's colour, with the draw state given back afterwards.
#include "HvD3D9TestSupport.h"

#include <cmath>
#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const double PI = 3.14159265358979;

class D3D9ShapesAA : public D3D9Device {
protected:
    void SetUp() override
    {
        D3D9Device::SetUp();
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        SetDrawSamplingMode(0);
    }
    std::vector<PIXEL> Draw(const std::function<int()>& draw)
    {
        ClearDrawTarget(nullptr);
        EXPECT_EQ(draw(), 0);
        return ReadD3D9DrawTarget(&Width);
    }
    double Coverage(const std::vector<PIXEL>& p) const
    {
        double sum = 0;
        for (const PIXEL& q : p) sum += q.R / 255.0;
        return sum;
    }
    int Width = 0;
};

} // namespace

TEST_F(D3D9ShapesAA, ShapesCoverTheirAreaWithSoftEdges)
{
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
        double Area;
        int InsideX, InsideY;
    };
    // A polygon of n sides about a radius r + 0.5 (the mask's half pixel), as the shapes build it.
    auto polygon = [](double rx, double ry, int n) { return 0.5 * n * rx * ry * std::sin(2 * PI / n); };
    const CASE cases[] = {
        {"circle", [] { return RenderCircleAA(200.3f, 150.6f, 30, 128, 0xFFFFFF, 1, 1.0f); }, polygon(30.5, 30.5, 128),
         200, 150},
        {"oval", [] { return RenderOvalAA(320.4f, 300.3f, 50, 25, 128, 0xFFFFFF, 1, 1.0f); }, polygon(50.5, 25.5, 128),
         320, 300},
        {"box", [] { return RenderBoxAA(100.3f, 100.6f, 200.3f, 160.6f, 0xFFFFFF, 1, 1.0f); }, 100.0 * 60.0, 150, 130},
        {"thick line", [] { return RenderLineAA(100, 300, 250, 380, 0xFFFFFF, 7.0f); }, std::hypot(150.0, 80.0) * 7.0,
         175, 340},
        {"triangle", [] { return RenderTriangleAA(450, 200, 600, 220, 480, 330, 0xFFFFFF, 1, 1.0f); },
         0.5 * std::fabs(150.0 * 130.0 - 20.0 * 30.0), 510, 250},
    };
    for (const CASE& c : cases) {
        std::vector<PIXEL> p = Draw(c.Draw);
        ASSERT_FALSE(p.empty()) << c.Name;
        EXPECT_NEAR(Coverage(p), c.Area, c.Area * 0.01) << c.Name;
        EXPECT_TRUE(Near(At(p, Width, c.InsideX, c.InsideY), 255, 255, 255)) << c.Name;
        int ramps = 0;
        for (const PIXEL& q : p) ramps += q.R > 8 && q.R < 247 ? 1 : 0;
        EXPECT_GT(ramps, 20) << c.Name << ": the edges are soft";
    }
}

TEST_F(D3D9ShapesAA, EdgesAndColourAreWhereTheShapeSays)
{
    std::vector<PIXEL> p = Draw([] { return RenderBoxAA(100, 100, 200, 160, 0xFF8040, 1, 1.0f); });
    for (int x : {97, 98, 201, 202}) EXPECT_TRUE(Near(At(p, Width, x, 130), 0, 0, 0, 2)) << x;
    for (int x : {101, 150, 198}) EXPECT_TRUE(Near(At(p, Width, x, 130), 255, 128, 64, 2)) << x;
    EXPECT_NEAR(At(p, Width, 99, 130).R + At(p, Width, 100, 130).R, 255, 40);
    // The shape's colour went through the bright colour, which comes back afterwards.
    int r = 0, g = 0, b = 0;
    QueryDrawBright(&r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    p = Draw([] { return RenderBoxAA(10, 10, 40, 40, 0xFFFFFF, 1, 1.0f); });
    EXPECT_TRUE(Near(At(p, Width, 25, 25), 255, 255, 255)) << "a later shape is drawn in its own colour";
    // Under a bright colour the shape is scaled by it.
    SetDrawBrightColor(128, 255, 0);
    p = Draw([] { return RenderCircleAA(300, 200, 20, 64, 0xFFFFFF, 1, 1.0f); });
    EXPECT_TRUE(Near(At(p, Width, 300, 200), 128, 255, 0, 2));
    SetDrawBrightColor(255, 255, 255);
}

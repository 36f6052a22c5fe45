// Fog on the 3D drawing of every kind under the screen camera: 3D triangles
// and lines, a 3D shape, textured vertex arrays with and without normals and
// a billboard, each at its own view depth, take the colour the linear, the
// exponential and the squared exponential formula give there; with fog off
// they keep their own colour, and 2D drawing is never fogged. The values are
// computed here, so every device back-end is held to the same picture.
#include "HvDrawSceneTestSupport.h"

#include <cmath>

using namespace Harvo;
using HarvoTest::PICTURE;
using HarvoTest::PIXEL;
using HarvoTest::ReadPicture;

namespace {

const float FOG_START = 500.0f, FOG_END = 1500.0f;
const PIXEL FOG = {40, 80, 255, 255};
const PIXEL TEXEL = {200, 160, 40, 255};
const PIXEL SHAPE = {0, 220, 120, 255};

// A fog setting: the formula (0 for fog off) and the density of the exponential ones.
struct SETTING {
    const char* Name;
    int Formula;
    float Density;
};

const SETTING SETTINGS[] = {
    {"linear", 3, 0.0f}, {"exponential", 1, 0.0011f}, {"squared exponential", 2, 0.0011f}, {"off", 0, 0.0f}};

// One drawing of the scene: it covers the pixel rectangle [Left, Left + 80) x [40, 120) (a line only its
// row 80) at the view depth Depth in its own colour.
struct ITEM {
    const char* Name;
    float Depth;
    PIXEL Colour;
    bool Line;
    std::function<int(float left, float z)> Draw;
};

class Fog : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer's 3D drawing returns -1 "
                                                    "(README limits)");
        HarvoTest::DrawDevice::SetUp();
        EnableLighting(0);
        // The depth test keeps the cube's far face behind its near one.
        EnableDepthTest3D(1);
        EnableDepthWrite3D(1);
        HarvoTest::UsePixelOrthographicCamera();
        Height = static_cast<float>(GraphicsState.ScreenHeight);
        Graph = HarvoTest::MakeTexelGraph(8, 8, [](int, int) { return TEXEL; });
        ASSERT_GT(Graph, 0);
        ASSERT_EQ(ChangeFogColor(FOG.R, FOG.G, FOG.B), 0);
        ASSERT_EQ(SetFogRange(FOG_START, FOG_END), 0);
    }

    void TearDown() override
    {
        if (IsSkipped()) return;
        EnableFog(0);
        EnableDepthTest3D(0);
        EnableDepthWrite3D(0);
        HarvoTest::DrawDevice::TearDown();
    }

    // The world point of screen pixel corner (x, y) at world depth z (the camera stands at z = -1000).
    VEC3 At(float x, float y, float z) const { return VEC3{x, Height - y, z}; }

    std::vector<ITEM> Items()
    {
        const unsigned shape = MakeColorCode(SHAPE.R, SHAPE.G, SHAPE.B);
        auto rect = [this](float left, float z, std::function<void(VEC3, VEC3, VEC3, VEC3)> emit) {
            emit(At(left, 40, z), At(left + 80, 40, z), At(left, 120, z), At(left + 80, 120, z));
        };
        auto simple = [](VEC3 p, float u, float v) {
            return VERTEX_3D_COLOR_UV{p, COLOR_BGRA8{255, 255, 255, 255}, u, v};
        };
        auto normal = [](VEC3 p, float u, float v) {
            VERTEX_3D_NORMAL n = {};
            n.Position = p;
            n.Normal = VEC3{0, 0, -1};
            n.Diffuse = COLOR_BGRA8{255, 255, 255, 255};
            n.U = u;
            n.V = v;
            return n;
        };
        return {
            {"3D triangles", 800, SHAPE, false,
             [=](float left, float z) {
                 int result = 0;
                 rect(left, z, [&](VEC3 a, VEC3 b, VEC3 c, VEC3 d) {
                     result |= RenderTriangle3D(a, b, c, shape, 1) | RenderTriangle3D(c, b, d, shape, 1);
                 });
                 return result;
             }},
            {"3D line", 650, SHAPE, true,
             [=](float left, float z) { return RenderLine3D(At(left, 80.5f, z), At(left + 80, 80.5f, z), shape); }},
            {"3D cube", 700, SHAPE, false,
             [=](float left, float z) {
                 return RenderCube3D(At(left, 120, z), At(left + 80, 40, z + 50), shape, 0, 1);
             }},
            {"textured indexed list with normals", 1000, TEXEL, false,
             [=](float left, float z) {
                 VERTEX_3D_NORMAL v[4];
                 rect(left, z, [&](VEC3 a, VEC3 b, VEC3 c, VEC3 d) {
                     v[0] = normal(a, 0, 0), v[1] = normal(b, 1, 0), v[2] = normal(c, 0, 1), v[3] = normal(d, 1, 1);
                 });
                 const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
                 return RenderIndexedTriangleList3D(v, 4, indices, 2, Graph, 0);
             }},
            {"textured coloured list", 1200, TEXEL, false,
             [=](float left, float z) {
                 VERTEX_3D_COLOR_UV v[6];
                 rect(left, z, [&](VEC3 a, VEC3 b, VEC3 c, VEC3 d) {
                     v[0] = simple(a, 0, 0), v[1] = simple(b, 1, 0), v[2] = simple(c, 0, 1);
                     v[3] = v[2], v[4] = v[1], v[5] = simple(d, 1, 1);
                 });
                 return RenderTriangleList3DColorUV(v, 2, Graph, 0);
             }},
            {"billboard", 900, TEXEL, false,
             [=](float left, float z) {
                 return RenderGraphBillboard(At(left + 40, 80, z), 0.5f, 0.5f, 80, 0, Graph, 0, 0, 0);
             }},
        };
    }

    float Height = 0;
    int Graph = -1;
};

// The colour keeps the share f of the formula, within 0..1, and the fog colour takes the rest: linear
// (end - depth) / (end - start), exponential e^-(depth density), squared exponential e^-(depth density)^2.
PIXEL Fogged(const PIXEL& colour, float depth, const SETTING& setting)
{
    const double scaled = depth * static_cast<double>(setting.Density);
    double f = 1.0;
    if (setting.Formula == 3) f = (FOG_END - depth) / (FOG_END - FOG_START);
    if (setting.Formula == 1) f = std::exp(-scaled);
    if (setting.Formula == 2) f = std::exp(-scaled * scaled);
    f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
    auto mix = [f](int c, int fog) { return static_cast<int>(std::lround(c * f + fog * (1.0 - f))); };
    return PIXEL{mix(colour.R, FOG.R), mix(colour.G, FOG.G), mix(colour.B, FOG.B), 255};
}

} // namespace

TEST_F(Fog, EveryFormulaMixesEveryThreeDDrawingByItsViewDepth)
{
    const std::vector<ITEM> items = Items();
    const unsigned boxColour = MakeColorCode(SHAPE.R, SHAPE.G, SHAPE.B);
    for (const SETTING& setting : SETTINGS) {
        ASSERT_EQ(EnableFog(setting.Formula != 0), 0);
        if (setting.Formula != 0) ASSERT_EQ(SetFogFormula(setting.Formula), 0);
        ASSERT_EQ(ChangeFogDensity(setting.Density), 0);
        ClearDrawTarget(nullptr);
        for (size_t i = 0; i < items.size(); i++) {
            ASSERT_EQ(items[i].Draw(20.0f + 100.0f * i, items[i].Depth - 1000.0f), 0) << items[i].Name;
        }
        ASSERT_EQ(RenderBox(20, 140, 100, 200, boxColour, 1), 0);
        PICTURE p = ReadPicture();
        ASSERT_GT(p.Width, 0);
        for (size_t i = 0; i < items.size(); i++) {
            const ITEM& item = items[i];
            PIXEL expected = Fogged(item.Colour, item.Depth, setting);
            const int left = 20 + 100 * static_cast<int>(i);
            const int rows[] = {50, 80, 110};
            for (int x : {left + 10, left + 40, left + 70}) {
                for (int y : rows) {
                    if (item.Line && y != 80) continue;
                    EXPECT_TRUE(HarvoTest::SameColour(p.At(x, y), expected, 2))
                        << item.Name << ", fog " << setting.Name << ", at " << x << ", " << y << ": "
                        << p.At(x, y).R << " " << p.At(x, y).G << " " << p.At(x, y).B << ", expected "
                        << expected.R << " " << expected.G << " " << expected.B;
                }
            }
        }
        EXPECT_TRUE(HarvoTest::SameColour(p.At(60, 170), SHAPE)) << "2D box, fog " << setting.Name;
    }
}

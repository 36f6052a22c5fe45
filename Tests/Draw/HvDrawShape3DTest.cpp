// 3D shapes on Direct3D 11 under an orthographic camera whose world x and y
// are screen pixels, lighting off: each solid's lit pixels against the
// outline worked out here (a one-pixel ring around it left unchecked), edges
// kept to the outline, the box list in batches, depth testing hiding the far
// shape, the double forms far from the origin, a mesh past 16-bit indices,
// refused arguments, 3D lines, points and triangles, and culling by winding.
#include "HvDrawSceneTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace Harvo;
using HarvoTest::PICTURE;
using HarvoTest::PIXEL;
using HarvoTest::ReadPicture;

namespace {

const double PI = 3.14159265358979323846;
const unsigned int WHITE = 0xFFFFFF;

// Where the outline puts a pixel centre: inside by more than a pixel, outside by more than a pixel,
// or on the ring between, which is not checked.
enum SIDE { INSIDE, OUTSIDE, RING };

// Pixel centre to side, from the shape's signed distance (negative inside) to its inner bound and to
// its outer bound: the true outline lies between the two.
SIDE Classify(double innerDistance, double outerDistance)
{
    if (innerDistance < -1.0) return INSIDE;
    if (outerDistance > 1.0) return OUTSIDE;
    return RING;
}

class Shapes : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer's 3D shapes, lines and points "
                                                    "return -1 (README limits)");
        HarvoTest::DrawDevice::SetUp();
        EnableLighting(0);
        HarvoTest::UsePixelOrthographicCamera();
        Height = GraphicsState.ScreenHeight;
    }

    void TearDown() override
    {
        if (IsSkipped()) return;
        GraphicsDrawState.LargeCoordinate3DMode = 0;
        HarvoTest::DrawDevice::TearDown();
    }

    // World point of a screen pixel position at depth z.
    VEC3 At(double x, double y, double z = 0.0) const
    {
        return VEC3{static_cast<float>(x), static_cast<float>(Height - y), static_cast<float>(z)};
    }

    // Every pixel the outline puts inside is lit, every one it puts outside is black; answers how many
    // were checked inside, so that a test can tell the shape was not missed altogether.
    static int ExpectOutline(const PICTURE& p, const std::function<SIDE(double, double)>& side,
                             const std::string& name)
    {
        int wrongInside = 0, wrongOutside = 0, inside = 0;
        for (int y = 0; y < p.Height; y++) {
            for (int x = 0; x < p.Width; x++) {
                SIDE s = side(x + 0.5, y + 0.5);
                if (s == INSIDE) {
                    inside++;
                    if (!p.Lit(x, y)) wrongInside++;
                } else if (s == OUTSIDE && p.Lit(x, y)) {
                    wrongOutside++;
                }
            }
        }
        EXPECT_EQ(wrongInside, 0) << name << ": dark pixels inside";
        EXPECT_EQ(wrongOutside, 0) << name << ": lit pixels outside";
        return inside;
    }

    int Height = 0;
};

// Distance from the segment (ax, ay)-(bx, by).
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay, t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Signed distance from a triangle given clockwise on screen (negative inside), the largest of the three
// edge distances.
double TriangleDistance(double x, double y, const double (&p)[3][2])
{
    double d = -1e9;
    for (int i = 0; i < 3; i++) {
        const double* a = p[i];
        const double* b = p[(i + 1) % 3];
        double ex = b[0] - a[0], ey = b[1] - a[1], length = std::hypot(ex, ey);
        double edge = ((x - a[0]) * ey - (y - a[1]) * ex) / length;
        d = edge > d ? edge : d;
    }
    return d;
}

} // namespace

TEST_F(Shapes, SolidsCoverTheirOutlines)
{
    // The sphere's rings, E = n + 4 around and n + 1 from pole to pole, hold vertices on the silhouette
    // circle at every ring latitude: the outline lies between the circle of the radius and the polygon
    // of those latitudes. The capsule likewise with n + 2 rings per half; the cone, apex up, between
    // the triangles on the base polygon's least and greatest half width.
    const int n = 8;
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
        std::function<SIDE(double, double)> Side;
    };
    const CASE cases[] = {
        {"sphere", [&] { return RenderSphere3D(At(160, 200), 60, n, WHITE, 0, 1); },
         [&](double x, double y) {
             double d = std::hypot(x - 160, y - 200);
             return Classify(d - 60 * std::cos(PI / (n + 2) / 2), d - 60);
         }},
        {"capsule", [&] { return RenderCapsule3D(At(400, 150), At(400, 300), 40, n, WHITE, 0, 1); },
         [&](double x, double y) {
             double d = SegmentDistance(x, y, 400, 150, 400, 300);
             return Classify(d - 40 * std::cos(PI / 4 / (n + 2)), d - 40);
         }},
        {"cone", [&] { return RenderCone3D(At(200, 100), At(200, 400), 80, n, WHITE, 0, 1); },
         [&](double x, double y) {
             double least = 80 * std::cos(PI / (n + 4));
             const double inner[3][2] = {{200, 100}, {200 + least, 400}, {200 - least, 400}};
             const double outer[3][2] = {{200, 100}, {280, 400}, {120, 400}};
             return Classify(TriangleDistance(x, y, inner), TriangleDistance(x, y, outer));
         }},
        {"box", [&] { return RenderCube3D(At(100, 300), At(260, 220, 50), WHITE, 0, 1); },
         [&](double x, double y) {
             bool inside = x > 100 && x < 260 && y > 220 && y < 300;
             return inside ? INSIDE : OUTSIDE;
         }},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ClearDrawTargetDepth(nullptr);
        ASSERT_EQ(c.Draw(), 0) << c.Name;
        EXPECT_GT(ExpectOutline(ReadPicture(), c.Side, c.Name), 1000) << c.Name;
    }
}

TEST_F(Shapes, EdgesStayOnTheOutlineAndLeaveTheFacesOpen)
{
    // A box seen face on: its twelve edges fall on the rectangle's border.
    ASSERT_EQ(RenderCube3D(At(100, 100), At(200, 160, 40), WHITE, 0, 2), 0);
    PICTURE p = ReadPicture();
    int border = 0;
    for (int y = 0; y < p.Height; y++) {
        for (int x = 0; x < p.Width; x++) {
            bool nearBorder = x >= 99 && x <= 200 && y >= 99 && y <= 160 && !(x > 101 && x < 198 && y > 101 && y < 158);
            if (p.Lit(x, y)) {
                EXPECT_TRUE(nearBorder) << x << "," << y;
                border++;
            }
        }
    }
    EXPECT_GT(border, 2 * (100 + 60) * 9 / 10);

    // A sphere's wire: inside its circle, and with the space between the wires dark.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderSphere3D(At(400, 300), 80, 4, WHITE, 0, 0), 0);
    p = ReadPicture();
    int lit = 0, darkInside = 0;
    for (int y = 0; y < p.Height; y++) {
        for (int x = 0; x < p.Width; x++) {
            double d = std::hypot(x + 0.5 - 400, y + 0.5 - 300);
            if (p.Lit(x, y)) {
                lit++;
                EXPECT_LT(d, 81.5) << x << "," << y;
            } else if (d < 79) {
                darkInside++;
            }
        }
    }
    EXPECT_GT(lit, 500);
    EXPECT_GT(darkInside, 3.14 * 79 * 79 / 2) << "most of the disc stays dark";
}

TEST_F(Shapes, BoxListDrawsEveryBoxInItsOwnColours)
{
    // 10000 one-pixel boxes on a 100 x 100 grid: more than one batch of 8191.
    std::vector<CUBE_LIST_ENTRY> boxes;
    for (int i = 0; i < 10000; i++) {
        int x = 20 + i % 100, y = 20 + i / 100;
        VEC3 a = At(x, y + 1), b = At(x + 1, y, 1);
        uint8_t red = static_cast<uint8_t>(50 + i % 200);
        boxes.push_back(CUBE_LIST_ENTRY{a.x, a.y, a.z, b.x, b.y, b.z, COLOR_BGRA8{10, 20, red, 255}, {}});
    }
    ASSERT_EQ(RenderCubeList3D(boxes.data(), static_cast<int>(boxes.size()), 1), 0);
    PICTURE p = ReadPicture();
    int wrong = 0;
    for (int y = 0; y < p.Height; y++) {
        for (int x = 0; x < p.Width; x++) {
            int gx = x - 20, gy = y - 20;
            bool inGrid = gx >= 0 && gx < 100 && gy >= 0 && gy < 100;
            PIXEL expected = inGrid ? PIXEL{50 + (gy * 100 + gx) % 200, 20, 10, 255} : PIXEL{0, 0, 0, 0};
            if (!HarvoTest::SameColour(p.At(x, y), expected)) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);

    // The same buffers serve the edge pattern afterwards.
    ClearDrawTarget(nullptr);
    const CUBE_LIST_ENTRY big = {100, 100, 0, 200, 150, 10, COLOR_BGRA8{255, 255, 255, 255}, {}};
    ASSERT_EQ(RenderCubeList3D(&big, 1, 0), 0);
    p = ReadPicture();
    RECT box = p.LitBox();
    EXPECT_NEAR(box.left, 100, 1);
    EXPECT_NEAR(box.right, 200, 1);
    EXPECT_FALSE(p.Lit(150, Height - 125)) << "edges only";
    EXPECT_EQ(RenderCubeList3D(nullptr, -1, 1), 0) << "no boxes";
    EXPECT_EQ(RenderCubeList3D(nullptr, 2, 1), -1) << "boxes but no array";
}

TEST_F(Shapes, DepthTestingHidesTheFarShape)
{
    EnableDepthTest3D(1);
    EnableDepthWrite3D(1);
    ClearDrawTargetDepth(nullptr);
    // The near box is drawn first; the far one, drawn over it, shows only where the near one is not.
    ASSERT_EQ(RenderCube3D(At(100, 200), At(200, 100, 10), 0xFF0000, 0, 1), 0);
    ASSERT_EQ(RenderSphere3D(At(200, 150, 300), 60, 8, 0x00FF00, 0, 1), 0);
    PICTURE p = ReadPicture();
    EXPECT_TRUE(HarvoTest::SameColour(p.At(190, 150), PIXEL{255, 0, 0, 255})) << "near box in front";
    EXPECT_TRUE(HarvoTest::SameColour(p.At(120, 150), PIXEL{255, 0, 0, 255}));
    EXPECT_TRUE(HarvoTest::SameColour(p.At(230, 150), PIXEL{0, 255, 0, 255})) << "sphere beside the box";
    int hidden = 0;
    for (int y = 101; y < 199; y++) {
        for (int x = 145; x < 199; x++) {
            if (p.At(x, y).G != 0) hidden++;
        }
    }
    EXPECT_EQ(hidden, 0) << "no sphere pixel shows through the box";
}

TEST_F(Shapes, DoubleFormsFarFromTheOriginDrawInPlace)
{
    // The camera and the shapes sit a billion units along x, where a float steps by 64.
    GraphicsDrawState.LargeCoordinate3DMode = 1;
    const double offset = 1e9;
    const int width = GraphicsState.ScreenWidth;
    PointCameraD(VEC3D{offset + width / 2.0, Height / 2.0, -1000}, VEC3D{offset + width / 2.0, Height / 2.0, 0});
    const MAT4D world = TransformState.WorldMatrixD, view = TransformState.ViewMatrixD;
    ASSERT_EQ(RenderCube3DD(VEC3D{offset + 101, Height - 203.0, 0}, VEC3D{offset + 157, Height - 171.0, 20}, WHITE,
                            0, 1),
              0);
    PICTURE p = ReadPicture();
    RECT box = p.LitBox();
    EXPECT_EQ(box.left, 101);
    EXPECT_EQ(box.top, 171);
    EXPECT_EQ(box.right, 157);
    EXPECT_EQ(box.bottom, 203);
    EXPECT_EQ(std::memcmp(&TransformState.WorldMatrixD, &world, sizeof world), 0);
    EXPECT_EQ(std::memcmp(&TransformState.ViewMatrixD, &view, sizeof view), 0);

    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderSphere3DD(VEC3D{offset + 300, Height - 300.0, 0}, 50, 8, WHITE, 0, 1), 0);
    ExpectOutline(ReadPicture(),
                  [](double x, double y) {
                      double d = std::hypot(x - 300, y - 300);
                      return Classify(d - 50 * std::cos(PI / 10 / 2), d - 50);
                  },
                  "sphere far out");
}

TEST_F(Shapes, MeshesPastSixteenBitIndicesAreWhole)
{
    // 255 rings of 258 vertices and the poles: 65792 vertices.
    const int n = 254;
    ASSERT_EQ(RenderSphere3D(At(320, 240), 150, n, WHITE, 0, 1), 0);
    int inside = ExpectOutline(ReadPicture(),
                               [](double x, double y) {
                                   double d = std::hypot(x - 320, y - 240);
                                   return Classify(d - 150 * std::cos(PI / (n + 2) / 2), d - 150);
                               },
                               "fine sphere");
    EXPECT_GT(inside, 60000);
}

// Shapes report no failure: what they cannot build draws nothing and answers 0.
TEST_F(Shapes, BadDivisionsAndAConeWithoutHeightDrawNothing)
{
    EXPECT_EQ(RenderSphere3D(At(100, 100), 10, -1, WHITE, 0, 1), 0);
    EXPECT_EQ(RenderCapsule3D(At(100, 100), At(100, 150), 10, -4, WHITE, 0, 1), 0);
    EXPECT_EQ(RenderCone3D(At(100, 100), At(100, 200), 10, -2, WHITE, 0, 0), 0);
    EXPECT_EQ(RenderCone3D(At(100, 100), At(100, 100), 10, 4, WHITE, 0, 1), 0);
    EXPECT_EQ(RenderSphere3D(At(100, 100), 10, 0x7FFFFFFF, WHITE, 0, 1), 0);
    EXPECT_EQ(ReadPicture().LitBox().right, 0) << "nothing drawn";
    EXPECT_EQ(RenderSphere3D(At(100, 100), 10, 0, WHITE, 0, 1), 0) << "no divisions is four around";
    EXPECT_NE(ReadPicture().LitBox().right, 0);
}

// Culling mode 1 removes the faces wound counter-clockwise on the screen, mode 2 the clockwise ones, 0
// none. Direct3D 9 takes every other non-zero mode as 1; the other back-ends have no such reading, so those
// rows run on Direct3D 9 only. The left square is wound clockwise, the right one counter-clockwise.
TEST_F(Shapes, CullingModesRemoveTheFacesOfTheirWinding)
{
    struct CASE {
        int Mode;
        bool ClockwiseShown, CounterClockwiseShown;
        bool D3D9Only;
    };
    const CASE cases[] = {
        {0, true, true, false}, {1, true, false, false}, {2, false, true, false},
        {5, true, false, true}, {-1, true, false, true},
    };
    const unsigned int colour = MakeColorCode(40, 220, 90);
    for (const CASE& c : cases) {
        if (c.D3D9Only && !HarvoTest::IsD3D9Backend(HarvoTest::TestBackend)) continue;
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetFaceCullingMode(c.Mode), 0);
        ASSERT_EQ(RenderTriangle3D(At(20, 20), At(60, 20), At(20, 60), colour, 1), 0);
        ASSERT_EQ(RenderTriangle3D(At(20, 60), At(60, 20), At(60, 60), colour, 1), 0);
        ASSERT_EQ(RenderTriangle3D(At(100, 20), At(100, 60), At(140, 20), colour, 1), 0);
        ASSERT_EQ(RenderTriangle3D(At(100, 60), At(140, 60), At(140, 20), colour, 1), 0);
        PICTURE p = ReadPicture();
        ASSERT_GT(p.Width, 0);
        const bool shown[2] = {c.ClockwiseShown, c.CounterClockwiseShown};
        for (int side = 0; side < 2; side++) {
            const PIXEL expected = shown[side] ? PIXEL{40, 220, 90, 255} : PIXEL{0, 0, 0, 255};
            for (int y : {25, 40, 55}) {
                EXPECT_TRUE(HarvoTest::SameColour(p.At(40 + side * 80, y), expected))
                    << "mode " << c.Mode << (side == 0 ? ", clockwise" : ", counter-clockwise") << ", row " << y;
            }
        }
    }
    SetFaceCullingMode(0);
}

TEST_F(Shapes, LinesPointsAndTrianglesLightTheirPixels)
{
    // A white line along the middle of pixel row 60 under a red draw bright, the double form far out.
    SetDrawBrightColor(255, 0, 0);
    ASSERT_EQ(RenderLine3D(At(20, 60.5), At(120, 60.5), WHITE), 0);
    GraphicsDrawState.LargeCoordinate3DMode = 1;
    const double offset = 1e9;
    PointCameraD(VEC3D{offset + GraphicsState.ScreenWidth / 2.0, Height / 2.0, -1000},
                 VEC3D{offset + GraphicsState.ScreenWidth / 2.0, Height / 2.0, 0});
    ASSERT_EQ(RenderLine3DD(VEC3D{offset + 20, Height - 80.5, 0}, VEC3D{offset + 120, Height - 80.5, 0}, WHITE), 0);
    ASSERT_EQ(RenderPixel3DD(VEC3D{offset + 200.5, Height - 70.5, 0}, WHITE), 0);
    GraphicsDrawState.LargeCoordinate3DMode = 0;
    HarvoTest::UsePixelOrthographicCamera();
    PICTURE p = ReadPicture();
    int lit = 0, wrong = 0;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < p.Width; x++) {
            if (!p.Lit(x, y)) continue;
            lit++;
            bool onLine = (y == 60 || y == 80) && x >= 19 && x <= 120;
            bool onPoint = y == 70 && x == 200;
            if (!(onLine || onPoint) || !HarvoTest::SameColour(p.At(x, y), PIXEL{255, 0, 0, 255})) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(lit, 2 * 99 + 1);

    // A filled triangle covers its outline; its edges alone leave the inside dark.
    SetDrawBrightColor(255, 255, 255);
    const double corners[3][2] = {{300, 150}, {450, 300}, {300, 300}};
    for (int fill : {1, 0}) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderTriangle3D(At(300, 150), At(450, 300), At(300, 300), WHITE, fill), 0);
        if (fill) {
            ExpectOutline(ReadPicture(),
                          [&](double x, double y) {
                              double d = TriangleDistance(x, y, corners);
                              return Classify(d, d);
                          },
                          "filled triangle");
            continue;
        }
        PICTURE edges = ReadPicture();
        ExpectOutline(edges,
                      [&](double x, double y) {
                          double d = TriangleDistance(x, y, corners);
                          return d > 1.0 || d < -1.5 ? OUTSIDE : RING;
                      },
                      "triangle edges");
        RECT box = edges.LitBox();
        EXPECT_NEAR(box.left, 300, 1);
        EXPECT_NEAR(box.top, 150, 1);
        EXPECT_NEAR(box.right, 450, 1);
        EXPECT_NEAR(box.bottom, 300, 1);
    }
}

// A point light close to a lit sphere: each vertex takes 1 / (a0 + a1 d + a2 d^2) x N.L of the white light,
// clamped to 1 at the vertex as the fixed-function lighting does before it interpolates, so halfway along an
// edge between a clamped vertex and a dimmer one the sphere shows the mean of the two clamped values.
TEST_F(Shapes, PointLightsAreClampedAtTheSpheresVertices)
{
    const VEC3 centre = At(200.5, 150.5);
    const float radius = 80.0f, a0 = 0.25f, a1 = 0.005f;
    const VEC3 light = {centre.x, centre.y, centre.z - 160.0f};
    EnableLighting(1);
    ASSERT_EQ(SetDefaultLightPoint(light, 1000.0f, a0, a1, 0.0f), 0);
    ASSERT_EQ(SetDefaultLightDiffuse(FLOAT_COLOR{1, 1, 1, 1}), 0);
    EnableDepthTest3D(1);
    EnableDepthWrite3D(1);
    ClearDrawTargetDepth(nullptr);
    // Eight divisions: rings of 12 vertices; ring vertex j of the equator has the normal (cos, 0, sin) of
    // 2 pi j / 12, and j = 9 faces the camera.
    ASSERT_EQ(RenderSphere3D(centre, radius, 8, WHITE, 0, 1), 0);
    EnableDepthTest3D(0);
    EnableDepthWrite3D(0);
    PICTURE p = ReadPicture();
    auto lit = [&](double angle) {
        const double nx = std::cos(angle), nz = std::sin(angle);
        const double px = centre.x + radius * nx, pz = centre.z + radius * nz;
        const double lx = light.x - px, lz = light.z - pz, d = std::sqrt(lx * lx + lz * lz);
        const double lambert = std::max(0.0, (nx * lx + nz * lz) / d);
        return lambert / (a0 + a1 * d);
    };
    ASSERT_GT(lit(2 * PI * 9 / 12), 1.2) << "the nearest vertex is clamped";
    const double front = std::min(1.0, lit(2 * PI * 9 / 12)), side = std::min(1.0, lit(2 * PI * 8 / 12));
    auto screenX = [&](double angle) { return centre.x + radius * std::cos(angle); };
    const int y = static_cast<int>(GraphicsState.ScreenHeight - centre.y);
    const struct {
        const char* Name;
        double X, Value;
    } points[] = {{"front vertex", screenX(2 * PI * 9 / 12), front},
                  {"side vertex", screenX(2 * PI * 8 / 12), side},
                  {"halfway", (screenX(2 * PI * 9 / 12) + screenX(2 * PI * 8 / 12)) / 2, (front + side) / 2}};
    for (const auto& point : points) {
        EXPECT_NEAR(p.At(static_cast<int>(point.X), y).G, 255 * point.Value, 4) << point.Name;
    }
    EnableLighting(0);
}

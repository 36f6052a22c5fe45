// Anti-aliased shapes on the recording back-end: the lists each shape hands
// over (vertices, texture coordinates, edge texture) for the shapes' own
// examples, the blend, sampling and bright colour in force while a list is
// drawn and afterwards, the fallbacks of small shapes, the pixel-centre shift
// and bad input.
#include "HvGraphicsCoreFixture.h"
#include "HvUseCLib.h"

#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoShapesAA.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace Harvo;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

// One list as the back-end received it, with the draw state in force then.
struct LIST_SEEN {
    bool Triangles;
    int Graph;
    std::vector<GRAPH_LIST_VERTEX> Vertices;
    int BlendMode, BlendParam, SamplingMode;
    // The shape's colour travels in the bright colour, not in a colour argument, so this is where
    // a test finds what the shape was painted with.
    uint32_t Bright;
};

// Grows by one entry per list until a test clears it. Clearing ends the life of the entries, so a
// reference obtained from Only() must not be used after Seen.clear().
std::vector<LIST_SEEN> Seen;

// Serves both list types, which share the names GraphHandle and Vertices. The count is in
// elements, so 9 quads copy 36 vertices and 13 triangles copy 39. The draw state is read here,
// during the call, because the shape restores it before returning.
template <typename LIST>
void See(const LIST* list, bool triangles, int count)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    LIST_SEEN s = {triangles, list->GraphHandle, {}, d.BlendMode, d.BlendParam, d.SamplingMode, d.Bright};
    s.Vertices.assign(list->Vertices, list->Vertices + count * (triangles ? 3 : 4));
    Seen.push_back(s);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

// W is compared with the vertex's V coordinate in ExpectVertices.
struct V {
    float X, Y, U, W;
};

// The graphs the edge-texture getters hand out: entries 2 to 9 of the built-in textures.
enum TEXTURE { EDGE = 2, STROKE = 4, OUTLINE_B = 6, OUTLINE_A = 8 };

// Replaces the two list bodies with recorders and starts each test from a state in which an
// alpha-blended shape has no blend or sampling mode to change. Tests that look for override calls
// therefore set another mode first.
class AAShapes : public HarvoTest::RecordingBackEnd {
protected:
    // The ring shapes take their points from the sine table that starting the library fills; these tests
    // do not start it, so the suite fills it itself and passes when run alone.
    static void SetUpTestSuite() { Math_InitSinTable(); }

    void SetUp() override
    {
        RecordingBackEnd::SetUp();
        SystemFlags.Started = 1;
        // Four textures in pairs, plain then premultiplied. Each entry gets its own graph, so
        // comparing handles tells which texture of which pair a shape chose.
        for (int entry = 2; entry < 10; entry++) GraphicsDrawState.BuiltinTextureHandles[entry] = MakeGraph(16, 16, 0);
        GraphicsD3D11Bodies.DrawQuadList2D = [](const GRAPH_QUAD_LIST* l, GRAPH_HANDLE*, GRAPH_HANDLE*) {
            See(l, false, l->QuadCount);
            return 0;
        };
        GraphicsD3D11Bodies.DrawTriangleList2D = [](const GRAPH_TRIANGLE_LIST* l, GRAPH_HANDLE*, GRAPH_HANDLE*) {
            See(l, true, l->TriangleCount);
            return 0;
        };
        // Mode 1 is the one the shapes draw with, so by default they make no sampling calls.
        GraphicsDrawState.SamplingMode = 1;
        GraphicsDrawState.BlendMode = DRAW_BLEND_ALPHA;
        GraphicsDrawState.BlendParam = 255;
        GraphicsDrawState.Bright = 0xFFFFFF;
        Center(0);
        Seen.clear();
        // Cleared last, so that nothing recorded during the set-up is counted as a shape's doing.
        Calls.clear();
    }

    // With 0 the box, polygon and line coordinates move half a pixel left and up, while ovals and
    // rounded rectangles stay put. With 1 the former stay and the latter move half a pixel right
    // and down.
    void Center(int flag) { GraphicsState.Caps.PixelCenterCoordinates = flag; }

    int Texture(TEXTURE t, int premultiplied = 0) const
    {
        // The premultiplied twin follows its plain texture directly: EDGE is entry 2 and its twin
        // entry 3.
        return GraphicsDrawState.BuiltinTextureHandles[t + premultiplied];
    }

    // The one list drawn since the last call.
    const LIST_SEEN& Only()
    {
        // Gives the function something valid to refer to when the count is wrong, so the test
        // reports a failure instead of indexing an empty vector.
        static const LIST_SEEN none = {};
        EXPECT_EQ(Seen.size(), 1u);
        return Seen.size() == 1 ? Seen[0] : none;
    }
};

// Vertices from the first given one on.
void ExpectVertices(const std::vector<GRAPH_LIST_VERTEX>& got, size_t first, const std::vector<V>& want)
{
    // A fatal assertion leaves only this helper, not the calling test, but that is enough to keep
    // the loop from reading past the end.
    ASSERT_GE(got.size(), first + want.size());
    for (size_t i = 0; i < want.size(); i++) {
        const GRAPH_LIST_VERTEX& g = got[first + i];
        const V& w = want[i];
        EXPECT_NEAR(g.X, w.X, 1e-4) << "vertex " << first + i;
        EXPECT_NEAR(g.Y, w.Y, 1e-4) << "vertex " << first + i;
        EXPECT_NEAR(g.U, w.U, 1e-6) << "vertex " << first + i;
        EXPECT_NEAR(g.V, w.W, 1e-6) << "vertex " << first + i;
    }
}

// Every x (or y) the vertices take, sorted and without repeats.
std::vector<float> Distinct(const std::vector<GRAPH_LIST_VERTEX>& vertices, bool y)
{
    std::vector<float> values;
    for (const GRAPH_LIST_VERTEX& v : vertices) values.push_back(y ? v.Y : v.X);
    // std::unique drops adjacent repeats only, hence the sort. The comparison is exact, so
    // vertices meant to share a grid line must carry the identical float, or an extra value
    // appears in the result.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Looks at positions only; texture coordinates are not examined.
bool AllFinite(const std::vector<GRAPH_LIST_VERTEX>& vertices)
{
    for (const GRAPH_LIST_VERTEX& v : vertices) {
        if (!std::isfinite(v.X) || !std::isfinite(v.Y)) return false;
    }
    return true;
}

size_t Elements(const LIST_SEEN& s)
{
    return s.Vertices.size() / (s.Triangles ? 3 : 4);
}

} // namespace

TEST_F(AAShapes, FilledBoxIsANinePatchOnItsGrid)
{
    // The same box given from each of its four corners: straight, both axes reversed, x reversed,
    // y reversed. Every order must produce the same list.
    const float corners[4][4] = {{10, 20, 110, 70}, {110, 70, 10, 20}, {110, 20, 10, 70}, {10, 70, 110, 20}};
    for (const auto& c : corners) {
        Seen.clear();
        EXPECT_EQ(RenderBoxAA(c[0], c[1], c[2], c[3], 0xFFFFFF, 1, 1.0f), 0);
        const LIST_SEEN& s = Only();
        EXPECT_FALSE(s.Triangles);
        EXPECT_EQ(s.Graph, Texture(EDGE));
        // Three columns by three rows: corners, sides and the inside in one list.
        ASSERT_EQ(Elements(s), 9u);
        // Each edge gets a 3-pixel band. On the left, 10 less the half-pixel shift is 9.5, and the
        // band runs from 2 outside it to 1 inside: 7.5 to 10.5. On the right 109.5 gives 108.5 to
        // 111.5.
        EXPECT_EQ(Distinct(s.Vertices, false), (std::vector<float>{7.5f, 10.5f, 108.5f, 111.5f}));
        EXPECT_EQ(Distinct(s.Vertices, true), (std::vector<float>{17.5f, 20.5f, 68.5f, 71.5f}));
        ExpectVertices(s.Vertices, 0, {{10.5f, 17.5f, 0.375f, 0}, {7.5f, 17.5f, 0, 0}, {10.5f, 20.5f, 0.375f, 0.375f},
                                       {7.5f, 20.5f, 0, 0.375f}});
        // Vertex 16 starts the fifth quad, the middle cell. Its texture part, 0.375 to 0.625, is
        // what remains between the two edge bands.
        ExpectVertices(s.Vertices, 16, {{108.5f, 20.5f, 0.625f, 0.375f}, {10.5f, 20.5f, 0.375f, 0.375f},
                                        {108.5f, 68.5f, 0.625f, 0.625f}, {10.5f, 68.5f, 0.375f, 0.625f}});
    }
    // Pixel centres on the device: the coordinates stay as given.
    Center(1);
    Seen.clear();
    RenderBoxAA(10, 20, 110, 70, 0xFFFFFF, 1, 1.0f);
    EXPECT_EQ(Distinct(Only().Vertices, false), (std::vector<float>{8, 11, 109, 112}));
    // A box without width touches nothing; as an outline neither.
    Calls.clear();
    Seen.clear();
    // Sampling mode 0 would force an override call from any shape that gets as far as drawing, so
    // an empty call log shows that the box returned before touching the state.
    GraphicsDrawState.SamplingMode = 0;
    EXPECT_EQ(RenderBoxAA(10, 20, 10, 70, 0x123456, 1, 1.0f), 0);
    EXPECT_EQ(RenderBoxAA(10, 20, 10, 70, 0x123456, 0, 1.0f), 0);
    EXPECT_TRUE(Seen.empty());
    EXPECT_TRUE(Calls.empty());
}

// Nine quads again, but as four corners, four sides and an inside. Both windings must start with
// the same corner and side, so the point order is brought to one direction before the bands are
// laid outward.
TEST_F(AAShapes, FilledQuadrangleMitresItsCornersEitherWinding)
{
    const float clockwise[8] = {10, 10, 110, 10, 110, 60, 10, 60};
    const float counter[8] = {10, 10, 10, 60, 110, 60, 110, 10};
    for (const float* p : {clockwise, counter}) {
        Seen.clear();
        EXPECT_EQ(RenderQuadrangleAA(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFF, 1, 1.0f), 0);
        const LIST_SEEN& s = Only();
        EXPECT_EQ(s.Graph, Texture(EDGE));
        ASSERT_EQ(Elements(s), 9u);
        ExpectVertices(s.Vertices, 0, {{10.5f, 7.5f, 0.375f, 0}, {7.5f, 7.5f, 0, 0}, {10.5f, 10.5f, 0.375f, 0.375f},
                                       {7.5f, 10.5f, 0, 0.375f}});
        // The second quad is the top side, stretched between the mitred corners at 10.5 and 108.5.
        // U stays at 0.375 along it while V runs across the edge.
        ExpectVertices(s.Vertices, 4, {{108.5f, 7.5f, 0.375f, 0}, {10.5f, 7.5f, 0.375f, 0},
                                       {108.5f, 10.5f, 0.375f, 0.375f}, {10.5f, 10.5f, 0.375f, 0.375f}});
        // Vertex 32 starts the ninth quad, the inside. All four vertices share one texture
        // coordinate, so it is filled evenly.
        ExpectVertices(s.Vertices, 32, {{108.5f, 58.5f, 0.375f, 0.375f}, {10.5f, 58.5f, 0.375f, 0.375f},
                                        {108.5f, 10.5f, 0.375f, 0.375f}, {10.5f, 10.5f, 0.375f, 0.375f}});
    }
}

TEST_F(AAShapes, FilledTriangleIsThirteenTrianglesOnTheEdgeTexture)
{
    EXPECT_EQ(RenderTriangleAA(100, 100, 120, 100, 100, 120, 0xFFFFFF, 1, 1.0f), 0);
    const LIST_SEEN& s = Only();
    EXPECT_TRUE(s.Triangles);
    EXPECT_EQ(s.Graph, Texture(EDGE));
    // Each corner and each side is a quad cut into two triangles, and the inside is one more: 3 *
    // 2 + 3 * 2 + 1 = 13.
    EXPECT_EQ(Elements(s), 13u);
    // The corner at P1: (first, second, third) and (fourth, third, second) of the mitred quad.
    ExpectVertices(s.Vertices, 0, {{100.5f, 97.5f, 0.375f, 0}, {97.5f, 97.5f, 0, 0}, {100.5f, 100.5f, 0.375f, 0.375f},
                                   {97.5f, 100.5f, 0, 0.375f}, {100.5f, 100.5f, 0.375f, 0.375f},
                                   {97.5f, 97.5f, 0, 0}});
}

// Checks both sides of the size limits: shapes just too small must go to the plain integer
// drawers, and slightly larger ones must give exactly one list.
TEST_F(AAShapes, SmallShapesFallBackToThePlainDrawers)
{
    struct CASE {
        const char* Name;
        int Center;
        std::function<int()> Draw;
        std::string Want;
    };
    // The top byte is set on purpose: the plain drawer must receive the colour without it, as the
    // expected text built from 0x123456 shows.
    const unsigned int c = 0xFF123456;
    const std::string code = std::to_string(0x123456);
    // Without pixel centres the coordinates are shifted and then cut to integers: 10 becomes 9.5
    // and then 9. With them 10 stays 10, and 112.24 is cut to 112. The 12.24 leg pairs with the
    // 12.25 leg further down, which is drawn anti-aliased, pinning that limit to a hundredth of a
    // pixel.
    const CASE cases[] = {
        {"narrow quadrangle", 0, [&] { return RenderQuadrangleAA(10, 10, 13, 10, 13, 60, 10, 60, c, 1, 1.0f); },
         "DrawQuadrangle(9,9,12,9,12,59,9,59," + code + ",1)"},
        {"narrow quadrangle, pixel centres", 1,
         [&] { return RenderQuadrangleAA(10, 10, 13, 10, 13, 60, 10, 60, c, 1, 1.0f); },
         "DrawQuadrangle(10,10,13,10,13,60,10,60," + code + ",1)"},
        {"small quadrangle outline", 0, [&] { return RenderQuadrangleAA(10, 20, 12, 20, 12, 23, 10, 23, c, 0, 1.0f); },
         "DrawQuadrangle(9,19,11,19,11,22,9,22," + code + ",0)"},
        {"small quadrangle outline, pixel centres", 1,
         [&] { return RenderQuadrangleAA(10, 20, 12, 20, 12, 23, 10, 23, c, 0, 1.0f); },
         "DrawQuadrangle(10,20,12,20,12,23,10,23," + code + ",0)"},
        {"triangle with legs of 10", 1, [&] { return RenderTriangleAA(100, 100, 110, 100, 100, 110, c, 1, 1.0f); },
         "DrawTriangle(100,100,110,100,100,110," + code + ",1)"},
        {"points on one line", 1, [&] { return RenderTriangleAA(100, 100, 150, 100, 200, 100, c, 1, 1.0f); },
         "DrawTriangle(100,100,150,100,200,100," + code + ",1)"},
        {"outline triangle of legs 10 and 12.24", 1,
         [&] { return RenderTriangleAA(100, 100, 110, 100, 100, 112.24f, c, 0, 1.0f); },
         "DrawTriangle(100,100,110,100,100,112," + code + ",0)"},
    };
    for (const CASE& k : cases) {
        Center(k.Center);
        Seen.clear();
        Calls.clear();
        EXPECT_EQ(k.Draw(), 0) << k.Name;
        EXPECT_TRUE(Seen.empty()) << k.Name;
        // The part of Want before the bracket is the call's name. Comparing with a one-element
        // list requires exactly one such call with exactly these arguments.
        EXPECT_EQ(CallsNamed(k.Want.substr(0, k.Want.find('('))), Strings{k.Want}) << k.Name;
    }
    // Drawn anti-aliased just above the limits.
    Center(1);
    // A filled quadrangle 5 wide passes where 3 did not, and an outline 4 wide passes at thickness
    // 1. The fourth-line triangle has legs of 20 where legs of 10 fell back.
    const std::function<int()> drawn[] = {
        [] { return RenderQuadrangleAA(10, 10, 15, 10, 15, 60, 10, 60, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderQuadrangleAA(10, 10, 14, 10, 14, 60, 10, 60, 0xFFFFFF, 0, 1.0f); },
        [] { return RenderQuadrangleAA(10, 10, 20, 10, 20, 60, 10, 60, 0xFFFFFF, 0, 4.0f); },
        [] { return RenderTriangleAA(100, 100, 120, 100, 100, 120, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderTriangleAA(100, 100, 110, 100, 100, 112.25f, 0xFFFFFF, 0, 1.0f); },
    };
    for (const auto& draw : drawn) {
        Seen.clear();
        Calls.clear();
        EXPECT_EQ(draw(), 0);
        EXPECT_EQ(Seen.size(), 1u);
        EXPECT_TRUE(CallsNamed("DrawQuadrangle").empty());
        EXPECT_TRUE(CallsNamed("DrawTriangle").empty());
    }
}

TEST_F(AAShapes, FallbackDrawsTheMultipliedColourUnderTheApplicationsBright)
{
    GraphicsDrawState.Bright = 0x808080;
    EXPECT_EQ(RenderQuadrangleAA(10, 10, 13, 10, 13, 60, 10, 60, 0x00FF0000, 1, 1.0f), 0);
    // Red 0xFF times 0x80 over 255 is 0x80 and the other channels are zero, so the plain drawer is
    // given 0x800000.
    EXPECT_EQ(CallsNamed("DrawQuadrangle"), Strings{"DrawQuadrangle(9,9,12,9,12,59,9,59," + std::to_string(0x800000) + ",1)"});
    EXPECT_EQ(GraphicsDrawState.Bright, 0x808080u);
    // The bright colour went back before the plain drawer ran.
    auto names = HarvoTest::CallNames();
    // Searching from the back finds the last update, the one that belongs to the restore; a
    // forward search would find the one that set the shape's colour.
    auto lastUpdate = std::find(names.rbegin(), names.rend(), "UpdateDiffuseColor");
    auto draw = std::find(names.begin(), names.end(), "DrawQuadrangle");
    // If no update had been recorded, the index computed below would be -1 and the comparison
    // would pass for the wrong reason.
    ASSERT_NE(lastUpdate, names.rend());
    // rend() minus a reverse iterator, less 1, is the forward index: in four names with the match
    // at index 2, that is 3 - 1 = 2.
    EXPECT_LT(names.rend() - lastUpdate - 1, draw - names.begin());
}

TEST_F(AAShapes, PolygonOutlinesLayTheirLinesAtTheThicknessTable)
{
    const float clockwise[8] = {10, 20, 110, 20, 110, 70, 10, 70};
    const float counter[8] = {10, 20, 10, 70, 110, 70, 110, 20};
    for (const float* p : {clockwise, counter}) {
        Seen.clear();
        RenderQuadrangleAA(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFF, 0, 1.0f);
        const LIST_SEEN& s = Only();
        EXPECT_EQ(s.Graph, Texture(OUTLINE_A));
        // At thickness 1 each of the four corners and four sides is a single quad.
        ASSERT_EQ(Elements(s), 8u);
        // The band is 4 pixels wide, 9.5 less 2 to 9.5 plus 2, and covers a quarter of the outline
        // texture.
        ExpectVertices(s.Vertices, 0, {{11.5f, 17.5f, 0.25f, 0}, {7.5f, 17.5f, 0, 0}, {11.5f, 21.5f, 0.25f, 0.25f},
                                       {7.5f, 21.5f, 0, 0.25f}});
        ExpectVertices(s.Vertices, 4, {{107.5f, 17.5f, 0.25f, 0}, {11.5f, 17.5f, 0.25f, 0},
                                       {107.5f, 21.5f, 0.25f, 0.25f}, {11.5f, 21.5f, 0.25f, 0.25f}});
    }
    Seen.clear();
    RenderQuadrangleAA(10, 20, 110, 20, 110, 70, 10, 70, 0xFFFFFF, 0, 6.0f);
    const LIST_SEEN& thick = Only();
    EXPECT_EQ(thick.Graph, Texture(OUTLINE_B));
    // A thicker outline cuts each corner into a 3 x 3 grid and each side into three strips: 4 * 9
    // + 4 * 3 = 48. The first 36 vertices are therefore the nine cells of the first corner.
    ASSERT_EQ(Elements(thick), 48u);
    // The corner grid at (10, 20) is cut from x = 5, 9, 11, 15 and y = 15, 19, 21, 25; cell (2, 2) is the ninth.
    std::vector<GRAPH_LIST_VERTEX> grid(thick.Vertices.begin(), thick.Vertices.begin() + 36);
    EXPECT_EQ(Distinct(grid, false), (std::vector<float>{5, 9, 11, 15}));
    EXPECT_EQ(Distinct(grid, true), (std::vector<float>{15, 19, 21, 25}));
    ExpectVertices(thick.Vertices, 32, {{15, 21, 0.5f, 0.3125f}, {11, 21, 0.3125f, 0.3125f}, {15, 25, 0.5f, 0.5f},
                                        {11, 25, 0.3125f, 0.5f}});
    Seen.clear();
    RenderTriangleAA(100, 100, 300, 110, 100, 120, 0xFFFFFF, 0, 1.0f);
    // Three corners and three sides, one quad each. At thickness 2 below, the finer cut gives 3 *
    // 9 + 3 * 3 = 36.
    EXPECT_EQ(Elements(Only()), 6u);
    Seen.clear();
    RenderTriangleAA(100, 100, 300, 110, 100, 120, 0xFFFFFF, 0, 2.0f);
    EXPECT_EQ(Elements(Only()), 36u);
}

TEST_F(AAShapes, MitredTipLiesFarBeyondASharpVertex)
{
    Center(1);
    RenderTriangleAA(100, 100, 300, 110, 100, 120, 0xFFFFFF, 0, 1.0f);
    const LIST_SEEN& s = Only();
    // The corner grid at the tip (the second vertex) starts with X(1, 0) and X(0, 0), the outer corner.
    EXPECT_NEAR(s.Vertices[8 + 1].X, 340.0f, 0.05f);
    EXPECT_NEAR(s.Vertices[8 + 1].Y, 110.0f, 0.05f);
}

TEST_F(AAShapes, BoxOutlinesUseFixedGridsAndFillers)
{
    const float corners[4][4] = {{10, 20, 110, 70}, {110, 70, 10, 20}, {110, 20, 10, 70}, {10, 70, 110, 20}};
    for (const auto& c : corners) {
        Seen.clear();
        RenderBoxAA(c[0], c[1], c[2], c[3], 0xFFFFFF, 0, 1.0f);
        const LIST_SEEN& s = Only();
        EXPECT_EQ(s.Graph, Texture(OUTLINE_A));
        // Four corners and four sides; unlike the filled box there is no middle cell.
        ASSERT_EQ(Elements(s), 8u);
        EXPECT_EQ(Distinct(s.Vertices, false), (std::vector<float>{7.5f, 11.5f, 107.5f, 111.5f}));
        EXPECT_EQ(Distinct(s.Vertices, true), (std::vector<float>{17.5f, 21.5f, 67.5f, 71.5f}));
    }
    Seen.clear();
    RenderBoxAA(10, 20, 110, 70, 0xFFFFFF, 0, 6.0f);
    const LIST_SEEN& s = Only();
    EXPECT_EQ(s.Graph, Texture(OUTLINE_B));
    // The box has its own layout for thick outlines, 20 quads where the same rectangle drawn as a
    // quadrangle takes 48.
    ASSERT_EQ(Elements(s), 20u);
    // Cell (0, 0): the outer quad then the inner one.
    ExpectVertices(s.Vertices, 0, {{9, 15, 0.25f, 0}, {5, 15, 0, 0}, {9, 19, 0.25f, 0.25f}, {5, 19, 0, 0.25f}});
    ExpectVertices(s.Vertices, 4, {{15, 22, 0.5f, 0.3125f}, {12, 22, 0.3125f, 0.3125f}, {15, 25, 0.5f, 0.5f},
                                   {12, 25, 0.3125f, 0.5f}});
    // Vertex 64 starts the seventeenth quad, a filler for the solid core of the top line between y
    // = 19 and 22. Its vertices share one texture coordinate, so it is painted evenly.
    ExpectVertices(s.Vertices, 64, {{9, 19, 0.3125f, 0.3125f}, {110, 19, 0.3125f, 0.3125f},
                                    {9, 22, 0.3125f, 0.3125f}, {110, 22, 0.3125f, 0.3125f}});
    // A box 2 pixels wide keeps its crossed grid.
    Seen.clear();
    // The left column runs from 7.5 to 11.5 and the right one from 9.5 to 13.5, so they overlap
    // and the middle cells run backwards. The box is still drawn as a list; it does not fall back
    // to a plain drawer as a small quadrangle does.
    RenderBoxAA(10, 20, 12, 70, 0xFFFFFF, 0, 1.0f);
    EXPECT_EQ(Distinct(Only().Vertices, false), (std::vector<float>{7.5f, 9.5f, 11.5f, 13.5f}));
}

TEST_F(AAShapes, OvalsFollowTheirRingsFromTheRightmostPoint)
{
    RenderOvalAA(100, 50, 20, 10, 4, 0xFFFFFF, 1, 1.0f);
    const LIST_SEEN& filled = Only();
    EXPECT_TRUE(filled.Triangles);
    EXPECT_EQ(filled.Graph, Texture(EDGE));
    // Each of the 4 divisions takes two triangles for the edge band and one reaching to the
    // centre.
    ASSERT_EQ(Elements(filled), 12u);
    // The rightmost point lies at 100 + 20 + 2.5 = 122.5 and the first division runs from there to
    // the lowest point, 50 + 10 + 2.5 = 62.5. The inner ring lies 3 pixels further in.
    ExpectVertices(filled.Vertices, 0, {{100, 62.5f, 0.375f, 0}, {122.5f, 50, 0.375f, 0}, {100, 59.5f, 0.375f, 0.375f}});
    ExpectVertices(filled.Vertices, 6, {{100, 59.5f, 0.375f, 0.375f}, {119.5f, 50, 0.375f, 0.375f},
                                        {100, 50, 0.375f, 0.375f}});
    Center(1);
    Seen.clear();
    RenderOvalAA(100, 50, 20, 10, 4, 0xFFFFFF, 1, 1.0f);
    // The whole figure moves by half a pixel; the radii are unchanged, since 123 - 100.5 is still
    // 22.5.
    ExpectVertices(Only().Vertices, 0, {{100.5f, 63, 0.375f, 0}, {123, 50.5f, 0.375f, 0}, {100.5f, 60, 0.375f, 0.375f}});
    Seen.clear();
    RenderOvalAA(100, 50, 20, 10, 4, 0xFFFFFF, 0, 1.0f);
    const LIST_SEEN& thin = Only();
    EXPECT_EQ(thin.Graph, Texture(STROKE));
    // A thin outline is one quad per division, a 5-pixel band with radii 23 and 18 along x.
    ASSERT_EQ(Elements(thin), 4u);
    ExpectVertices(thin.Vertices, 0, {{100.5f, 63.5f, 0, 0.5f}, {123.5f, 50.5f, 0, 0.5f}, {100.5f, 58.5f, 0.5f, 0.5f},
                                      {118.5f, 50.5f, 0.5f, 0.5f}});
    Center(0);
    Seen.clear();
    RenderOvalAA(100, 50, 20, 10, 4, 0xFFFFFF, 0, 4.0f);
    const LIST_SEEN& thick = Only();
    EXPECT_EQ(thick.Graph, Texture(EDGE));
    // Three quads per division: outer fade, solid core and inner fade. Along x the rings lie at
    // 24, 21, 19 and 16 from the centre, evenly placed about the radius of 20.
    ASSERT_EQ(Elements(thick), 12u);
    ExpectVertices(thick.Vertices, 0, {{100, 64, 0.375f, 0}, {124, 50, 0.375f, 0}, {100, 61, 0.375f, 0.375f},
                                       {121, 50, 0.375f, 0.375f}});
    // Vertex 8 starts the third quad of the first division, the inner fade; the core between the
    // two is not compared.
    ExpectVertices(thick.Vertices, 8, {{100, 59, 0.375f, 0.625f}, {119, 50, 0.375f, 0.625f}, {100, 56, 0.375f, 1},
                                       {116, 50, 0.375f, 1}});
}

TEST_F(AAShapes, DivisionCountsAreClampedAndEmptyCountsDrawNothing)
{
    struct CASE {
        std::function<int()> Draw;
        size_t Elements;
    };
    // Ovals stop at 256 divisions: 768 is 256 * 3 and 256 is one quad each. A rounded rectangle
    // stops at 64 points per corner, so 63 segments: filled 4 * 63 * 3 + 18 = 774, thin 4 * 63 + 4
    // = 256, thick three times that. Thicknesses 1.0001 and 1.01 already take the thick layout, so
    // the switch lies just above 1.
    const CASE cases[] = {
        {[] { return RenderCircleAA(100, 100, 20, 300, 0xFFFFFF, 1, 1.0f); }, 768},
        {[] { return RenderCircleAA(100, 100, 20, 1 << 30, 0xFFFFFF, 0, 1.0f); }, 256},
        {[] { return RenderOvalAA(100, 100, 20, 10, 300, 0xFFFFFF, 0, 1.0001f); }, 768},
        {[] { return RenderCircleAA(100, 100, 20, 3, 0xFFFFFF, 1, 1.0f); }, 9},
        {[] { return RenderRoundRectAA(0, 0, 100, 50, 80, 40, 100, 0xFFFFFF, 1, 1.0f); }, 774},
        {[] { return RenderRoundRectAA(0, 0, 100, 50, 80, 40, 100, 0xFFFFFF, 0, 1.0f); }, 256},
        {[] { return RenderRoundRectAA(0, 0, 100, 50, 80, 40, 100, 0xFFFFFF, 0, 3.0f); }, 768},
        {[] { return RenderLineAA(10, 10, 50, 30, 0xFFFFFF, 1.0f); }, 3},
        {[] { return RenderLineAA(10, 10, 50, 30, 0xFFFFFF, 1.01f); }, 9},
    };
    for (const CASE& c : cases) {
        Seen.clear();
        EXPECT_EQ(c.Draw(), 0);
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Elements(Seen[0]), c.Elements);
    }
    // INT32_MIN covers the lowest count the argument can carry.
    for (int division : {0, -5, INT32_MIN}) {
        Seen.clear();
        Calls.clear();
        EXPECT_EQ(RenderCircleAA(100, 100, 20, division, 0x00FF00, 1, 1.0f), 0);
        EXPECT_EQ(RenderOvalAA(100, 100, 20, 10, division, 0x00FF00, 0, 3.0f), 0);
        EXPECT_TRUE(Seen.empty());
        // The set-up and restore still ran around the empty lists.
        EXPECT_EQ(CallsNamed("UpdateDiffuseColor").size(), 4u);
        // Green was in force for the empty shapes, so white here means that the restore really
        // took place.
        EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
    }
}

TEST_F(AAShapes, RoundedRectanglesCutTheirCornersSidesAndInside)
{
    RenderRoundRectAA(10, 20, 110, 70, 10, 5, 2, 0xFFFFFF, 1, 1.0f);
    const LIST_SEEN& filled = Only();
    // Two points per corner give one segment each: 4 * 3 triangles for the arcs, 16 for the four
    // sides and 2 for the inside, 30 in all.
    ASSERT_EQ(Elements(filled), 30u);
    // The list starts at the bottom right corner, whose arc centre is (99, 64): 110 - 10 - 1 and
    // 70 - 5 - 1. The outer ring adds 2.5 to each radius, giving 111.5 and 71.5.
    ExpectVertices(filled.Vertices, 0, {{99, 71.5f, 0.375f, 0}, {111.5f, 64, 0.375f, 0}, {99, 68.5f, 0.375f, 0.375f}});
    // Arcs take 12 triangles; the bottom side comes next.
    ExpectVertices(filled.Vertices, 36, {{20, 71.5f, 0.375f, 0}, {99, 71.5f, 0.375f, 0}, {20, 68.5f, 0.375f, 0.375f}});
    // Vertex 84 is triangle 28, after 12 arc and 16 side triangles: the inner rectangle between
    // the four arc centres.
    ExpectVertices(filled.Vertices, 84, {{20, 25, 0.375f, 0.375f}, {99, 25, 0.375f, 0.375f}, {20, 64, 0.375f, 0.375f},
                                         {99, 64, 0.375f, 0.375f}, {20, 64, 0.375f, 0.375f}, {99, 25, 0.375f, 0.375f}});
    Seen.clear();
    RenderRoundRectAA(10, 20, 110, 70, 10, 5, 2, 0xFFFFFF, 0, 1.0f);
    const LIST_SEEN& thin = Only();
    EXPECT_EQ(thin.Graph, Texture(STROKE));
    // One quad for each corner segment and one for each side.
    ASSERT_EQ(Elements(thin), 8u);
    ExpectVertices(thin.Vertices, 0, {{99.5f, 72, 0, 0.5f}, {112, 64.5f, 0, 0.5f}, {99.5f, 67, 0.5f, 0.5f},
                                      {107, 64.5f, 0.5f, 0.5f}});
    // The fifth quad follows the four arcs and is the bottom side, joining the arc ends at x =
    // 19.5 and 99.5.
    ExpectVertices(thin.Vertices, 16, {{19.5f, 72, 0, 0.5f}, {99.5f, 72, 0, 0.5f}, {19.5f, 67, 0.5f, 0.5f},
                                       {99.5f, 67, 0.5f, 0.5f}});
    // Reversed corners, radii of 0 and less and a division count of 1 are put right first.
    Seen.clear();
    RenderRoundRectAA(110, 70, 10, 20, 0, -5, 1, 0xFFFFFF, 1, 1.0f);
    // A copy, not a reference, because the clear that follows destroys the recorded list while
    // these vertices are still needed for the comparison.
    std::vector<GRAPH_LIST_VERTEX> odd = Only().Vertices;
    Seen.clear();
    RenderRoundRectAA(10, 20, 110, 70, 1, 1, 2, 0xFFFFFF, 1, 1.0f);
    const std::vector<GRAPH_LIST_VERTEX>& even = Only().Vertices;
    ASSERT_EQ(odd.size(), 90u);
    ASSERT_EQ(even.size(), odd.size());
    for (size_t i = 0; i < odd.size(); i++) EXPECT_TRUE(odd[i].X == even[i].X && odd[i].Y == even[i].Y) << i;
    // With radii of 1 the inside runs from 10 + 1 to 110 - 1 - 1 and from 20 + 1 to 70 - 1 - 1.
    ExpectVertices(even, 84, {{11, 21, 0.375f, 0.375f}, {108, 21, 0.375f, 0.375f}, {11, 68, 0.375f, 0.375f}});
    // Pixel centres: everything half a pixel right and down.
    Center(1);
    Seen.clear();
    RenderRoundRectAA(10, 20, 110, 70, 10, 5, 2, 0xFFFFFF, 0, 1.0f);
    ExpectVertices(Only().Vertices, 0, {{100, 72.5f, 0, 0.5f}, {112.5f, 65, 0, 0.5f}});
}

TEST_F(AAShapes, LinesRunAlongTheirAxisWithUnevenCaps)
{
    Center(1);
    RenderLineAA(10, 10, 20, 10, 0xFFFFFF, 1.0f);
    const LIST_SEEN& thin = Only();
    EXPECT_EQ(thin.Graph, Texture(STROKE));
    // Start cap, middle and end cap; only the middle grows with the line's length.
    ASSERT_EQ(Elements(thin), 3u);
    // Start cap from 2.5 before P1 to 0.5 after it, sides 2.5 from the axis at y = 10.5.
    ExpectVertices(thin.Vertices, 0, {{8, 13, 0, 0}, {8, 8, 0.625f, 0}, {11, 13, 0, 0.375f}, {11, 8, 0.625f, 0.375f}});
    // The end cap runs from 1.5 before P2 at 20.5 to 1.5 after it, 19 to 22. The start cap has the
    // same length of 3 but reaches 2.5 outward, which is the unevenness in the test's name.
    ExpectVertices(thin.Vertices, 8, {{19, 13, 0, 0.625f}, {19, 8, 0.625f, 0.625f}, {22, 13, 0, 1}, {22, 8, 0.625f, 1}});
    Center(0);
    Seen.clear();
    RenderLineAA(10, 10, 20, 10, 0xFFFFFF, 6.0f);
    const LIST_SEEN& thick = Only();
    EXPECT_EQ(thick.Graph, Texture(EDGE));
    ASSERT_EQ(Elements(thick), 9u);
    // Half the thickness plus 2 on each side of the axis at y = 10 gives 5 and 15; the solid core
    // lies between 8 and 12.
    EXPECT_EQ(Distinct(thick.Vertices, true), (std::vector<float>{5, 8, 12, 15}));
    // The caps do not depend on the thickness: these are the cuts of the thin line, 8, 11, 19 and
    // 22, moved left by half a pixel.
    EXPECT_EQ(Distinct(thick.Vertices, false), (std::vector<float>{7.5f, 10.5f, 18.5f, 21.5f}));
    // Shorter than a pixel: nothing, not even the override.
    Seen.clear();
    Calls.clear();
    // Both modes would have to be overridden for a line that is drawn, so the empty call log below
    // proves the early return. The length tested is about 0.71; the length of exactly 1 that
    // follows is drawn.
    GraphicsDrawState.SamplingMode = 0;
    GraphicsDrawState.BlendMode = DRAW_BLEND_MUL;
    EXPECT_EQ(RenderLineAA(10, 10, 10.5f, 10.5f, 0x00FF00, 3.0f), 0);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(RenderLineAA(10, 10, 11, 10, 0x00FF00, 3.0f), 0);
    EXPECT_EQ(Seen.size(), 1u);
}

TEST_F(AAShapes, BlendModesAreReplacedForTheShapeAndPutBack)
{
    // Vertex is the bright colour expected while the list is drawn, and Premultiplied selects the
    // second texture of the pair.
    struct CASE {
        int Mode;
        int DrawnMode, DrawnParam;
        int Premultiplied;
        uint32_t Vertex;
    };
    // The two inverting modes draw with an alpha mode and invert the colour instead: 0x20, 0x40
    // and 0x60 become 0xDF, 0xBF and 0x9F. The MUL row is the one that also replaces the blend
    // parameter, 100 becoming 255.
    const CASE cases[] = {
        {DRAW_BLEND_MUL, DRAW_BLEND_MULA, 255, 0, 0x204060},
        {DRAW_BLEND_PMA_INVSRC, DRAW_BLEND_PMA_ALPHA, 100, 1, 0xDFBF9F},
        {DRAW_BLEND_INVSRC, DRAW_BLEND_ALPHA, 100, 0, 0xDFBF9F},
        {18, 18, 100, 1, 0x204060},
        {DRAW_BLEND_ALPHA, DRAW_BLEND_ALPHA, 100, 0, 0x204060},
    };
    for (const CASE& c : cases) {
        SetBlendState(c.Mode, 100);
        SetDrawSamplingMode(0);
        Seen.clear();
        // Cleared after the two setters, so that the calls examined below are the shape's own.
        Calls.clear();
        RenderCircleAA(100, 100, 20, 16, 0xFF204060, 1, 1.0f);
        const LIST_SEEN& s = Only();
        EXPECT_EQ(s.BlendMode, c.DrawnMode) << c.Mode;
        EXPECT_EQ(s.BlendParam, c.DrawnParam) << c.Mode;
        EXPECT_EQ(s.SamplingMode, 1) << c.Mode;
        EXPECT_EQ(s.Graph, Texture(EDGE, c.Premultiplied)) << c.Mode;
        EXPECT_EQ(s.Bright, c.Vertex) << c.Mode;
        EXPECT_EQ(GraphicsDrawState.BlendMode, c.Mode);
        EXPECT_EQ(GraphicsDrawState.BlendParam, 100);
        EXPECT_EQ(GraphicsDrawState.SamplingMode, 0);
        EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
        // One call to enter mode 1 and one to return to 0, in that order and with no others.
        EXPECT_EQ(CallsNamed("SetDrawSamplingMode"), (Strings{"SetDrawSamplingMode(1)", "SetDrawSamplingMode(0)"}));
    }
    // Sampling already bilinear: no sampling call before or after.
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    SetDrawSamplingMode(1);
    Calls.clear();
    RenderBoxAA(10, 10, 50, 50, 0xFFFFFF, 1, 1.0f);
    EXPECT_TRUE(CallsNamed("SetDrawSamplingMode").empty());
    // Plain alpha blending needs no replacement either, so the blend mode is not sent again.
    EXPECT_TRUE(CallsNamed("SetBlendMode").empty());
}

TEST_F(AAShapes, TheBrightColourMultipliesAndComesBack)
{
    GraphicsDrawState.Bright = 0x808080;
    RenderLineAA(10, 10, 50, 10, 0x00FF0000, 3.0f);
    // Per channel, 0xFF * 0x80 / 0xFF = 0x80 for red and 0 for green and blue. The application's
    // value must be back once the shape returns.
    EXPECT_EQ(Only().Bright, 0x800000u);
    EXPECT_EQ(GraphicsDrawState.Bright, 0x808080u);
    // One update to bring in the shape's colour and one to take it out again.
    EXPECT_EQ(CallsNamed("UpdateDiffuseColor").size(), 2u);
}

// Begin applies the blend and sampling override once and End takes it off, so the shapes in
// between leave both alone. The colour still changes with each shape and is restored after it. A
// Begin without its End would leave the replaced modes in force.
TEST_F(AAShapes, ABatchKeepsItsOverrideAcrossShapes)
{
    SetBlendState(DRAW_BLEND_INVSRC, 120);
    SetDrawSamplingMode(2);
    BeginAntialiasedShapeBatch();
    // Drops the calls made by Begin itself; what follows must show none from the shapes.
    Calls.clear();
    RenderBoxAA(10, 10, 50, 50, 0x102030, 1, 1.0f);
    RenderCircleAA(100, 100, 20, 16, 0x102030, 0, 3.0f);
    EXPECT_TRUE(CallsNamed("SetDrawSamplingMode").empty());
    EXPECT_TRUE(CallsNamed("SetBlendMode").empty());
    ASSERT_EQ(Seen.size(), 2u);
    for (const LIST_SEEN& s : Seen) {
        EXPECT_EQ(s.BlendMode, DRAW_BLEND_ALPHA);
        EXPECT_EQ(s.BlendParam, 120);
        EXPECT_EQ(s.SamplingMode, 1);
        // The inversion is still applied to each shape's colour inside a batch: 0x10, 0x20 and
        // 0x30 become 0xEF, 0xDF and 0xCF.
        EXPECT_EQ(s.Bright, 0xEFDFCFu);
    }
    EXPECT_EQ(GraphicsDrawState.Bright, 0xFFFFFFu);
    EndAntiAliasedShapeBatch();
    EXPECT_EQ(GraphicsDrawState.BlendMode, DRAW_BLEND_INVSRC);
    EXPECT_EQ(GraphicsDrawState.BlendParam, 120);
    EXPECT_EQ(GraphicsDrawState.SamplingMode, 2);
}

// At P2 the two edges are parallel, so their offset lines have no single crossing and a plain
// intersection would divide by zero. Filled and outlined forms are tried, each with a thin and a
// thick setting.
TEST_F(AAShapes, CollinearEdgesGiveFiniteCorners)
{
    // P1, P2 and P3 on one line, every edge long enough.
    const float p[8] = {10, 10, 60, 10, 110, 10, 60, 60};
    for (int fill : {1, 0}) {
        for (float thickness : {1.0f, 6.0f}) {
            Seen.clear();
            EXPECT_EQ(RenderQuadrangleAA(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFF, fill, thickness), 0);
            const LIST_SEEN& s = Only();
            EXPECT_TRUE(AllFinite(s.Vertices)) << fill << " " << thickness;
            // The straight vertex's bands meet on the perpendicular through it.
            float lo = 1e9f, hi = -1e9f;
            for (const GRAPH_LIST_VERTEX& v : s.Vertices) lo = std::min(lo, v.Y), hi = std::max(hi, v.Y);
            // The shape spans y = 10 to 60. The right angle at (60, 60) pushes a thick outline's
            // mitre about 5 * 1.41 = 7 pixels lower, still short of 70, so these bounds catch a
            // corner that runs away without being infinite.
            EXPECT_GT(lo, 0.0f);
            EXPECT_LT(hi, 70.0f);
        }
    }
}

TEST_F(AAShapes, BadInputDrawsNothing)
{
    // Not-a-number and infinite values in coordinates, radii and thicknesses. The bad thicknesses
    // are given to lines and outlines, not to filled shapes.
    const std::function<int()> calls[] = {
        [] { return RenderLineAA(NaN, 10, 50, 10, 0xFFFFFF, 3.0f); },
        [] { return RenderLineAA(10, 10, 50, 10, 0xFFFFFF, INFINITY); },
        [] { return RenderLineAA(10, 10, 50, 10, 0xFFFFFF, NaN); },
        [] { return RenderCircleAA(100, NaN, 20, 16, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderCircleAA(100, 100, -INFINITY, 16, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderCircleAA(100, 100, 20, 16, 0xFFFFFF, 0, NaN); },
        [] { return RenderOvalAA(100, 100, 20, NaN, 16, 0xFFFFFF, 0, 3.0f); },
        [] { return RenderOvalAA(100, 100, INFINITY, 10, 16, 0xFFFFFF, 1, 3.0f); },
        [] { return RenderRoundRectAA(10, 10, NaN, 50, 5, 5, 8, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderRoundRectAA(10, 10, 50, 50, 5, NaN, 8, 0xFFFFFF, 0, 1.0f); },
        [] { return RenderRoundRectAA(10, 10, 50, 50, 5, 5, 8, 0xFFFFFF, 0, INFINITY); },
        [] { return RenderBoxAA(10, 10, 50, NaN, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderBoxAA(10, 10, 50, 50, 0xFFFFFF, 0, NaN); },
        [] { return RenderQuadrangleAA(10, 10, 50, 10, NaN, 50, 10, 50, 0xFFFFFF, 1, 1.0f); },
        [] { return RenderQuadrangleAA(10, 10, 50, 10, 50, 50, 10, 50, 0xFFFFFF, 0, NaN); },
        [] { return RenderTriangleAA(10, 10, 50, 10, 10, -INFINITY, 0xFFFFFF, 0, 1.0f); },
        [] { return RenderTriangleAA(10, 10, 50, 10, 10, 50, 0xFFFFFF, 0, -INFINITY); },
    };
    // A mode the shapes would override, so the empty call log shows that the values are checked
    // before any state is changed.
    GraphicsDrawState.SamplingMode = 0;
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; i++) {
        Seen.clear();
        Calls.clear();
        // Bad numbers are answered with 0, like an empty shape, and not with the -1 of a refusal.
        EXPECT_EQ(calls[i](), 0) << i;
        EXPECT_TRUE(Seen.empty()) << i;
        EXPECT_TRUE(Calls.empty()) << i;
    }
}

// Zero and negative thicknesses and radii are no bad input: they are drawn as
// computed, a negative thickness moving the lines inward and a negative radius
// mirroring the points through the centre.
TEST_F(AAShapes, NegativeSizesAreDrawnAsComputed)
{
    RenderLineAA(10, 10, 20, 10, 0xFFFFFF, -4.0f);
    const LIST_SEEN& line = Only();
    EXPECT_EQ(line.Graph, Texture(STROKE));
    ASSERT_EQ(Elements(line), 3u);
    // The half width is thickness / 2 + 2, here -2 + 2 = 0, so both sides fall on the axis and the
    // line has no height. The list is sent all the same.
    EXPECT_EQ(Distinct(line.Vertices, true), (std::vector<float>{10}));
    Seen.clear();
    RenderOvalAA(100, 50, -20, -10, 4, 0xFFFFFF, 1, 1.0f);
    const LIST_SEEN& oval = Only();
    ASSERT_EQ(Elements(oval), 12u);
    // The radii become -19.5 and -9.5: the outer ring runs 17.5 and 7.5 from the centre on the far side.
    ExpectVertices(oval.Vertices, 0, {{100, 42.5f, 0.375f, 0}, {82.5f, 50, 0.375f, 0}, {100, 39.5f, 0.375f, 0.375f}});
    Seen.clear();
    RenderCircleAA(100, 50, 20, 4, 0xFFFFFF, 0, -2.0f);
    // Thickness -2 lays the thin outline's lines 1.5 pixels further in than thickness 1 does.
    ExpectVertices(Only().Vertices, 0, {{100, 71.5f, 0, 0.5f}, {121.5f, 50, 0, 0.5f}, {100, 69.5f, 0.5f, 0.5f},
                                        {119.5f, 50, 0.5f, 0.5f}});
    Seen.clear();
    RenderRoundRectAA(10, 20, 110, 70, 10, 5, 2, 0xFFFFFF, 0, -2.0f);
    // The two lines lie 1 pixel either side of x = 109.5, against 2.5 either side at thickness 1,
    // where they were at 112 and 107.
    ExpectVertices(Only().Vertices, 0, {{99.5f, 70.5f, 0, 0.5f}, {110.5f, 64.5f, 0, 0.5f}, {99.5f, 68.5f, 0.5f, 0.5f},
                                        {108.5f, 64.5f, 0.5f, 0.5f}});
    // The element counts equal those at thickness 1: a negative thickness takes the thin layout.
    const struct {
        std::function<int()> Draw;
        size_t Elements;
    } outlines[] = {
        {[] { return RenderBoxAA(10, 20, 110, 70, 0xFFFFFF, 0, -2.0f); }, 8},
        {[] { return RenderQuadrangleAA(10, 20, 110, 20, 110, 70, 10, 70, 0xFFFFFF, 0, -2.0f); }, 8},
        {[] { return RenderTriangleAA(100, 100, 300, 110, 100, 120, 0xFFFFFF, 0, -2.0f); }, 6},
    };
    for (const auto& outline : outlines) {
        Seen.clear();
        EXPECT_EQ(outline.Draw(), 0);
        EXPECT_EQ(Elements(Only()), outline.Elements);
        EXPECT_TRUE(AllFinite(Only().Vertices));
    }
}

// Calls the list functions directly with a zero and a negative count. The vertices and the graph
// are usable, so the count alone is what keeps the lists from the back-end, and the answer is
// still 0.
TEST_F(AAShapes, ListsOfNoElementsAreNotDispatched)
{
    GRAPH_LIST_VERTEX vertices[4] = {};
    GRAPH_QUAD_LIST quads = {0, vertices, Texture(EDGE), 1, 0};
    GRAPH_TRIANGLE_LIST triangles = {-3, vertices, Texture(EDGE), 1, 0};
    EXPECT_EQ(Graphics_DrawQuadList2D(&quads), 0);
    EXPECT_EQ(Graphics_DrawTriangleList2D(&triangles), 0);
    EXPECT_TRUE(Seen.empty());
}

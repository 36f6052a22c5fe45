// Graphs drawn through a blend graph on Direct3D 9 (fixed-function stages):
// the cross-fade mixes the two graphs by the ratio, the alpha mask and the
// wipe take the blend graph's alpha (its red for a graph made as a blend
// graph), hard-edged by the alpha test or soft over a ramp, with pixels
// compared against values computed here; the screen coordinate mode and
// the offset move the blend graph; billboards take it too; the quad and
// triangle lists of a one-tile graph are one draw, those of more tiles refused;
// the stage programs of the cases that differ most, stage by stage.
#include "HvD3D9TestSupport.h"
#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const int SIDE = 32;

int MakeGraph(int width, int height, bool blendGraph, const std::function<PIXEL(int, int)>& colour)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            PIXEL p = colour(x, y);
            BaseImage_SetPixelRGBA(&image, x, y, p.R, p.G, p.B, p.A);
        }
    }
    SetCreateBlendGraphFlag(blendGraph ? 1 : 0);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    SetCreateBlendGraphFlag(0);
    BaseImage_Free(&image);
    return graph;
}

// The blend graph's value at column x: 8 per column, so that x 16 reaches 128.
int Level(int x)
{
    return std::min(255, x * 8);
}

class D3D9BlendGraph : public D3D9Device {
protected:
    void SetUp() override
    {
        D3D9Device::SetUp();
        Graph = MakeGraph(SIDE, SIDE, false, [](int, int) { return PIXEL{200, 40, 0, 255}; });
        Ramp = MakeGraph(SIDE, SIDE, true, [](int x, int) { return PIXEL{Level(x), Level(x), Level(x), 255}; });
        ASSERT_NE(Graph, -1);
        ASSERT_NE(Ramp, -1);
    }

    void TearDown() override
    {
        SetBlendGraphWithKind(-1, 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        DisposeGraph(Ramp, 0);
        DisposeGraph(Graph, 0);
        D3D9Device::TearDown();
    }

    // The graph at (x, y) over a background of (20, 60, 100) through the blend graph set before.
    void DrawOverBackground(int x, int y)
    {
        SetBlendState(DRAW_BLEND_NONE, 255);
        ASSERT_EQ(RenderBox(0, 0, 128, 64, MakeColorCode(20, 60, 100), 1), 0);
        SetBlendState(Mode, 255);
        ASSERT_EQ(RenderGraph(x, y, Graph, 0), 0);
        Pixels = ReadD3D9DrawTarget(&Width);
        ASSERT_FALSE(Pixels.empty());
    }

    PIXEL Got(int x, int y) const { return HarvoTest::At(Pixels, Width, x, y); }

    // The graph's colour over the background at alpha a (0-1).
    static PIXEL Over(double a)
    {
        auto mix = [a](int s, int d) { return static_cast<int>(std::lround(s * a + d * (1.0 - a))); };
        return PIXEL{mix(200, 20), mix(40, 60), mix(0, 100), 255};
    }

    int Graph = -1;
    int Ramp = -1;
    int Mode = DRAW_BLEND_NONE;
    int Width = 0;
    std::vector<PIXEL> Pixels;
};

} // namespace

TEST_F(D3D9BlendGraph, CrossFadeMixesTheTwoGraphsByTheRatio)
{
    int other = MakeGraph(SIDE, SIDE, false, [](int, int) { return PIXEL{0, 100, 250, 255}; });
    ASSERT_NE(other, -1);
    for (int ratio : {0, 64, 128, 255}) {
        ASSERT_EQ(SetBlendGraphWithKind(other, 0, ratio), 0);
        DrawOverBackground(10, 10);
        SetBlendGraphWithKind(-1, 0);
        double f = ratio / 255.0;
        auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a * (1.0 - f) + b * f)); };
        for (int x : {10, 25, 41}) {
            EXPECT_TRUE(Near(Got(x, 20), mix(200, 0), mix(40, 100), mix(0, 250), 2))
                << "ratio " << ratio << ": " << Got(x, 20).R << " " << Got(x, 20).G << " " << Got(x, 20).B;
        }
        EXPECT_TRUE(Near(Got(9, 20), 20, 60, 100, 0));
        EXPECT_TRUE(Near(Got(42, 20), 20, 60, 100, 0));
    }
    // Without the blend graph the graph is drawn as it is again.
    DrawOverBackground(10, 10);
    EXPECT_TRUE(Near(Got(20, 20), 200, 40, 0, 0));
    DisposeGraph(other, 0);
}

TEST_F(D3D9BlendGraph, AlphaMaskBlendsByTheBlendGraphsValue)
{
    Mode = DRAW_BLEND_ALPHA;
    ASSERT_EQ(SetBlendGraphWithKind(Ramp, 2), 0);
    DrawOverBackground(10, 10);
    for (int x = 0; x < SIDE; x++) {
        PIXEL want = Over(Level(x) / 255.0);
        EXPECT_TRUE(Near(Got(10 + x, 20), want.R, want.G, want.B, 2))
            << "x " << x << ": " << Got(10 + x, 20).R << " " << Got(10 + x, 20).G << " " << Got(10 + x, 20).B;
    }
}

TEST_F(D3D9BlendGraph, HardWipeShowsTheGraphFromTheBorderValueOn)
{
    for (int border : {0, 64, 128, 200}) {
        ASSERT_EQ(SetBlendGraphWithKind(Ramp, 1, border, 1), 0);
        DrawOverBackground(10, 10);
        for (int x = 0; x < SIDE; x++) {
            PIXEL want = Level(x) >= border ? PIXEL{200, 40, 0, 255} : PIXEL{20, 60, 100, 255};
            EXPECT_TRUE(Near(Got(10 + x, 20), want.R, want.G, want.B, 0)) << "border " << border << ", x " << x;
        }
    }
    // At the end position nothing is drawn.
    ASSERT_EQ(SetBlendGraphWithKind(Ramp, 1, 255, 1), 0);
    DrawOverBackground(10, 10);
    EXPECT_TRUE(Near(Got(10 + SIDE - 1, 20), 20, 60, 100, 0));
}

// Range 64 at position 128: the ramp is saturate(4 (b - 97 / 255)) of the blend value b (U = 1280 - 128 *
// 1280 / 255 = 638, below 1024, factor 255 - 638 * 255 / 1024 = 97, subtracted).
TEST_F(D3D9BlendGraph, SoftWipeRampsTheAlphaAroundTheBorder)
{
    ASSERT_EQ(SetBlendGraphWithKind(Ramp, 1, 128, 64), 0);
    DrawOverBackground(10, 10);
    for (int x = 0; x < SIDE; x++) {
        double a = std::clamp(4.0 * (Level(x) - 97) / 255.0, 0.0, 1.0);
        PIXEL want = Over(a);
        EXPECT_TRUE(Near(Got(10 + x, 20), want.R, want.G, want.B, 4))
            << "x " << x << ": " << Got(10 + x, 20).R << " " << Got(10 + x, 20).G << " " << Got(10 + x, 20).B;
    }
}

// In screen mode the blend graph's left edge sits at the offset on the screen; in graph mode the offset moves
// it into the graph.
TEST_F(D3D9BlendGraph, OffsetAndScreenModeMoveTheBlendGraph)
{
    struct CASE {
        int Offset, CoordMode, FirstShown, Sampling;
    };
    // Graph at x = 20, border 128 at blend column 16. Under linear sampling a blend coordinate off the texel
    // centres mixes column 16 with column 15 and falls below the border.
    const CASE cases[] = {{0, 0, 16, 0}, {4, 0, 12, 0}, {0, 1, 0, 0}, {26, 1, 22, 0}, {4, 0, 12, 1}, {26, 1, 22, 1}};
    for (const CASE& c : cases) {
        SetDrawSamplingMode(c.Sampling);
        SetBlendGraphCoordMode(c.CoordMode);
        SetBlendGraphOffset(c.Offset, 0);
        ASSERT_EQ(SetBlendGraphWithKind(Ramp, 1, 128, 1), 0);
        DrawOverBackground(20, 10);
        for (int x = 0; x < SIDE; x++) {
            bool shown = x >= c.FirstShown;
            EXPECT_EQ(Got(20 + x, 20).R, shown ? 200 : 20) << "offset " << c.Offset << ", mode " << c.CoordMode
                                                           << ", sampling " << c.Sampling << ", x " << x;
        }
    }
    SetDrawSamplingMode(0);
    SetBlendGraphCoordMode(0);
    SetBlendGraphOffset(0, 0);
}

// A quad list of the one-tile graph goes through the blend graph as the plain draw does.
TEST_F(D3D9BlendGraph, QuadListsTakeTheBlendGraphToo)
{
    const float l = 10, t = 10, r = 10 + SIDE, b = 10 + SIDE;
    const GRAPH_LIST_VERTEX corners[4] = {{l, t, 0, 0}, {r, t, 1, 0}, {l, b, 0, 1}, {r, b, 1, 1}};
    const GRAPH_QUAD_LIST list = {1, corners, Graph, 0, 0};
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(RenderBox(0, 0, 128, 64, MakeColorCode(20, 60, 100), 1), 0);
    ASSERT_EQ(SetBlendGraphWithKind(Ramp, 2), 0);
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    ASSERT_EQ(Graphics_DrawQuadList2D(&list), 0);
    Pixels = ReadD3D9DrawTarget(&Width);
    ASSERT_FALSE(Pixels.empty());
    for (int x : {0, 5, 16, 31}) {
        PIXEL want = Over(Level(x) / 255.0);
        EXPECT_TRUE(Near(Got(10 + x, 20), want.R, want.G, want.B, 2))
            << "x " << x << ": " << Got(10 + x, 20).R << " " << Got(10 + x, 20).G << " " << Got(10 + x, 20).B;
    }
}

// A billboard facing the camera takes the blend graph as a graph drawn in 2D does: the alpha mask of a
// blend graph in four bands of eight columns (levels 0, 96, 192, 255) over its graph columns, reversed
// when the billboard is turned half round, and over screen columns from the offset in the screen mode.
TEST_F(D3D9BlendGraph, BillboardsTakeTheBlendGraphToo)
{
    const int levels[4] = {0, 96, 192, 255};
    const int bands = MakeGraph(SIDE, SIDE, true, [&](int x, int) {
        int l = levels[x / 8];
        return PIXEL{l, l, l, 255};
    });
    ASSERT_NE(bands, -1);
    const VEC3 point = {64, 300, 0};
    VEC3 ends[2] = {{point.x - SIDE / 2, point.y, 0}, {point.x + SIDE / 2, point.y, 0}};
    float left = 0, right = 0, y = 0;
    ASSERT_EQ(ProjectPointToScreen(&ends[0], &left, &y), 0);
    ASSERT_EQ(ProjectPointToScreen(&ends[1], &right, &y), 0);
    ASSERT_NEAR(right - left, SIDE, 1.0f) << "the screen camera shows the plane z = 0 at its size";
    const int row = static_cast<int>(y), start = static_cast<int>(std::lround(left));
    struct CASE {
        const char* Name;
        float Angle;
        int CoordMode;
        bool Reversed;
    };
    const CASE cases[] = {
        {"upright", 0.0f, 0, false},
        {"turned half round", 3.14159265f, 0, true},
        {"screen mode from the offset", 3.14159265f, 1, false},
    };
    for (const CASE& c : cases) {
        SetBlendGraphCoordMode(c.CoordMode);
        SetBlendGraphOffset(c.CoordMode == 1 ? start : 0, 0);
        SetBlendState(DRAW_BLEND_NONE, 255);
        ASSERT_EQ(RenderBox(0, 0, 128, 400, MakeColorCode(20, 60, 100), 1), 0);
        ASSERT_EQ(SetBlendGraphWithKind(bands, 2), 0);
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        ASSERT_EQ(RenderGraphBillboard(point, 0.5f, 0.5f, SIDE, c.Angle, Graph, 0, 0, 0), 0) << c.Name;
        SetBlendGraphWithKind(-1, 0);
        Pixels = ReadD3D9DrawTarget(&Width);
        ASSERT_FALSE(Pixels.empty());
        for (int band = 0; band < 4; band++) {
            const int x = start + band * 8 + 4;
            PIXEL want = Over(levels[c.Reversed ? 3 - band : band] / 255.0);
            EXPECT_TRUE(Near(Got(x, row), want.R, want.G, want.B, 2))
                << c.Name << ", band " << band << ": " << Got(x, row).R << " " << Got(x, row).G << " " << Got(x, row).B;
        }
        EXPECT_TRUE(Near(Got(start - 3, row), 20, 60, 100, 0)) << c.Name << ": left of the billboard";
        EXPECT_TRUE(Near(Got(start + SIDE + 2, row), 20, 60, 100, 0)) << c.Name << ": right of the billboard";
    }
    SetBlendGraphCoordMode(0);
    SetBlendGraphOffset(0, 0);
    DisposeGraph(bands, 0);
}

// A wipe standing at its end position shows nothing of what is drawn through it: a billboard's batch is
// dropped without a draw call, and the background stays.
TEST_F(D3D9BlendGraph, AWipeAtItsEndDrawsNoBillboard)
{
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(RenderBox(0, 0, 128, 400, MakeColorCode(20, 60, 100), 1), 0);
    ASSERT_EQ(SetBlendGraphWithKind(Ramp, 1, 255, 1), 0);
    const VEC3 point = {64, 300, 0};
    float x = 0, y = 0;
    ASSERT_EQ(ProjectPointToScreen(&point, &x, &y), 0);
    const int before = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderGraphBillboard(point, 0.5f, 0.5f, SIDE, 0.0f, Graph, 0, 0, 0), 0);
    Pixels = ReadD3D9DrawTarget(&Width);
    ASSERT_FALSE(Pixels.empty());
    EXPECT_EQ(GraphicsState.DrawCallCount, before) << "no draw call for the dropped batch";
    for (int dx = -12; dx <= 12; dx += 6) {
        const int px = static_cast<int>(x) + dx, py = static_cast<int>(y);
        EXPECT_TRUE(Near(Got(px, py), 20, 60, 100, 0)) << px << ", " << py << ": " << Got(px, py).R;
    }
}

// A wipe at its end shows no billboard however many wait: those that no longer fit the batch are dropped like
// the ones a flush finds, not drawn.
TEST_F(D3D9BlendGraph, AWipeAtItsEndDrawsNoBillboardOfAFullBatch)
{
    const int full = MakeGraph(SIDE, SIDE, true, [](int, int) { return PIXEL{255, 255, 255, 255}; });
    ASSERT_NE(full, -1);
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(RenderBox(0, 0, 128, 400, MakeColorCode(20, 60, 100), 1), 0);
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    ASSERT_EQ(SetBlendGraphWithKind(full, 1, 255, 1), 0);
    const VEC3 point = {64, 300, 0};
    float x = 0, y = 0;
    ASSERT_EQ(ProjectPointToScreen(&point, &x, &y), 0);
    const int before = GraphicsState.DrawCallCount;
    // 272 quads of 40-byte vertices fill the batch (1,638 vertices); 300 overflow it.
    for (int i = 0; i < 300; i++) ASSERT_EQ(RenderGraphBillboard(point, 0.5f, 0.5f, SIDE, 0.0f, Graph, 0, 0, 0), 0);
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before) << "no draw call";
    Pixels = ReadD3D9DrawTarget(&Width);
    ASSERT_FALSE(Pixels.empty());
    for (int dx = -12; dx <= 12; dx += 6) {
        const int px = static_cast<int>(x) + dx, py = static_cast<int>(y);
        EXPECT_TRUE(Near(Got(px, py), 20, 60, 100, 0)) << px << ", " << py << ": " << Got(px, py).R;
    }
    SetBlendGraphWithKind(-1, 0);
    DisposeGraph(full, 0);
}

// A list handed over without its items is refused before anything is read from it.
TEST_F(D3D9BlendGraph, ListsWithoutTheirItemsAreRefused)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(Graph, 0);
    ASSERT_NE(graph, nullptr);
    const GRAPH_QUAD_LIST quads = {2, nullptr, Graph, 0, 0};
    const GRAPH_TRIANGLE_LIST triangles = {2, nullptr, Graph, 0, 0};
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"no quad list", [&] { return Graphics_Platform_DrawQuadList2D(nullptr, graph, nullptr); }},
        {"no triangle list", [&] { return Graphics_Platform_DrawTriangleList2D(nullptr, graph, nullptr); }},
        {"quads without vertices", [&] { return Graphics_Platform_DrawQuadList2D(&quads, graph, nullptr); }},
        {"triangles without vertices", [&] { return Graphics_Platform_DrawTriangleList2D(&triangles, graph, nullptr); }},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.Draw(), -1) << c.Name;
}

// The items of a quad list and a triangle list of one graph wait in the batch and go to the device in one
// draw; a graph of more than one tile is refused and adds nothing.
TEST_F(D3D9BlendGraph, ListsOfAOneTileGraphAreOneDrawAndOthersAreRefused)
{
    auto square = [](float l, std::vector<GRAPH_LIST_VERTEX>& out, bool triangles) {
        const GRAPH_LIST_VERTEX tl = {l, 4, 0, 0}, tr = {l + SIDE, 4, 1, 0}, bl = {l, 4 + SIDE, 0, 1},
                                br = {l + SIDE, 4 + SIDE, 1, 1};
        if (triangles) {
            out.insert(out.end(), {tl, tr, bl, tr, br, bl});
        } else {
            out.insert(out.end(), {tl, tr, bl, br});
        }
    };
    std::vector<GRAPH_LIST_VERTEX> quads, triangles;
    for (int q = 0; q < 3; q++) square(4.0f + q * 40, quads, false);
    square(124, triangles, true);
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(Graph, 0);
    ASSERT_NE(graph, nullptr);
    const GRAPH_QUAD_LIST quadList = {3, quads.data(), Graph, 0, 0};
    const GRAPH_TRIANGLE_LIST triangleList = {2, triangles.data(), Graph, 0, 0};
    SetBlendState(DRAW_BLEND_NONE, 255);
    ASSERT_EQ(RenderBox(0, 0, 200, 64, MakeColorCode(20, 60, 100), 1), 0);
    Graphics_D3D9_FlushVertexBatch(0);
    const int before = GraphicsState.DrawCallCount;
    ASSERT_EQ(Graphics_Platform_DrawQuadList2D(&quadList, graph, nullptr), 0);
    ASSERT_EQ(Graphics_Platform_DrawTriangleList2D(&triangleList, graph, nullptr), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before) << "the items wait in the batch";
    Graphics_D3D9_FlushVertexBatch(0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1) << "18 and 6 vertices in one draw";

    SetMaxTextureSize(16);
    const int tiled = MakeGraph(SIDE, SIDE, false, [](int, int) { return PIXEL{0, 250, 0, 255}; });
    SetMaxTextureSize(0);
    ASSERT_GE(tiled, 0);
    GRAPH_HANDLE* tiles = Graphics_GetGraphRecord(tiled, 0);
    ASSERT_NE(tiles, nullptr);
    ASSERT_GT(tiles->DrawInfoCount, 1);
    const GRAPH_QUAD_LIST tiledQuads = {3, quads.data(), tiled, 0, 0};
    const GRAPH_TRIANGLE_LIST tiledTriangles = {2, triangles.data(), tiled, 0, 0};
    EXPECT_EQ(Graphics_Platform_DrawQuadList2D(&tiledQuads, tiles, nullptr), -1);
    EXPECT_EQ(Graphics_Platform_DrawTriangleList2D(&tiledTriangles, tiles, nullptr), -1);
    Graphics_D3D9_FlushVertexBatch(0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1) << "the refused lists added nothing";
    DisposeGraph(tiled, 0);

    Pixels = ReadD3D9DrawTarget(&Width);
    ASSERT_FALSE(Pixels.empty());
    for (int x : {20, 60, 100, 140}) EXPECT_TRUE(Near(Got(x, 20), 200, 40, 0, 0)) << "square at " << x;
    for (int x : {2, 40, 80, 120, 160}) EXPECT_TRUE(Near(Got(x, 20), 20, 60, 100, 0)) << "background at " << x;
}

namespace {

// One stage as (coordinate set, colour op and arguments, alpha op and arguments); -1 leaves the device value.
struct STAGE {
    int Coord;
    int ColorOp, Color1, Color2, AlphaOp, Alpha1, Alpha2;
};

struct PROGRAM_CASE {
    const char* Name;
    int Mode, BlendGraphType, ModulateColor, ModulateAlpha, AlphaChannelTrans;
    bool BlendGraph;
    std::vector<STAGE> Stages;
};

} // namespace

// The fixed-function programs of the cases whose stages matter most: the
// stage count, each listed stage and the disabling stage that closes the chain.
TEST_F(D3D9BlendGraph, FixedFunctionProgramsListTheirStages)
{
    const int K = -1, TEX = D3DTA_TEXTURE, DIF = D3DTA_DIFFUSE, CUR = D3DTA_CURRENT, TFC = D3DTA_TFACTOR;
    const int SPC = D3DTA_SPECULAR, DIFA = D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE;
    const int SEL1 = D3DTOP_SELECTARG1, SEL2 = D3DTOP_SELECTARG2, MOD = D3DTOP_MODULATE, ADD = D3DTOP_ADD;
    const int MOD4X = D3DTOP_MODULATE4X, SUB = D3DTOP_SUBTRACT, BFA = D3DTOP_BLENDFACTORALPHA;
    const PROGRAM_CASE cases[] = {
        {"type 0, texture colour with the vertex alpha", 1, 0, 0, 0, 0, false, {{0, SEL1, TEX, K, SEL2, K, DIF}}},
        {"type 0, both modulated, alpha channel", 1, 0, 1, 1, 1, false, {{0, MOD, TEX, DIF, MOD, TEX, DIF}}},
        {"type 4, vertex alpha only", 17, 0, 0, 1, 0, false, {{0, MOD, TEX, DIFA, SEL2, K, DIF}}},
        {"type 6, cross-fade with the vertex alpha", 21, 0, 0, 1, 0, true,
         {{1, SEL1, TEX, K, SEL1, TEX, K},
          {0, SUB, CUR, TEX, SUB, CUR, TEX},
          {0, MOD, CUR, TFC, MOD, CUR, TFC},
          {0, ADD, CUR, TEX, ADD, CUR, TEX},
          {0, MOD4X, CUR, DIF, MOD, CUR, DIF},
          {0, MOD, CUR, DIFA, SEL1, CUR, K}}},
        {"type 1 with a blend graph", 11, 2, 1, 1, 0, true, {}},
        {"type 0 border, both modulated, alpha channel", 1, 1, 1, 1, 1, true,
         {{0, SEL2, K, DIF, ADD, TEX, TFC},
          {1, SEL1, CUR, K, MOD, SPC, CUR},
          {1, MOD, TEX, DIF, MOD, TEX, CUR},
          {0, SEL1, CUR, K, MOD, DIF, CUR}}},
        {"type 0 cross-fade", 1, 0, 0, 0, 0, true,
         {{0, SEL1, TEX, K, SEL1, TEX, K}, {1, BFA, CUR, TEX, BFA, CUR, TEX}}},
    };
    // Any non-null texture will do: the programs only record the pointers.
    IDirect3DTexture9* const texture = reinterpret_cast<IDirect3DTexture9*>(uintptr_t{0x1000});
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderState(D3DRS_ZENABLE, FALSE), 0);
    for (const PROGRAM_CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        D3D9_DRAW_SETTINGS draw = {};
        draw.BlendMode = c.Mode;
        draw.AlphaTestMode = -1;
        draw.ModulateColor = c.ModulateColor;
        draw.ModulateAlpha = c.ModulateAlpha;
        draw.AlphaChannelTrans = c.AlphaChannelTrans;
        draw.Texture = texture;
        draw.BlendTexture = c.BlendGraph ? texture : nullptr;
        draw.BlendGraphType = c.BlendGraphType;
        D3D9_BLEND_INFO info;
        IDirect3DPixelShader9* shader = nullptr;
        Graphics_D3D9_BuildBlendInfo(draw, &info, &shader);
        ASSERT_EQ(info.UseTextureStageNum, static_cast<int>(c.Stages.size()));
        for (size_t i = 0; i < c.Stages.size(); i++) {
            SCOPED_TRACE(i);
            const D3D9_TEXTURE_STAGE_INFO& s = info.TextureStageInfo[i];
            const STAGE& e = c.Stages[i];
            EXPECT_EQ(s.TextureCoordIndex, e.Coord);
            EXPECT_EQ(s.ResultTempArg, 0);
            EXPECT_EQ((std::vector<int>{s.ColorOp, s.ColorArg1, s.ColorArg2, s.AlphaOp, s.AlphaArg1, s.AlphaArg2}),
                      (std::vector<int>{e.ColorOp, e.Color1, e.Color2, e.AlphaOp, e.Alpha1, e.Alpha2}));
        }
        const D3D9_TEXTURE_STAGE_INFO& last = info.TextureStageInfo[c.Stages.size()];
        EXPECT_EQ(last.ColorOp, D3DTOP_DISABLE);
        EXPECT_EQ(last.AlphaOp, D3DTOP_DISABLE);
    }
}

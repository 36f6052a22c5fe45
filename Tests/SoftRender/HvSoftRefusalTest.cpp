// What the software renderer cannot draw it refuses: the draw answers -1,
// leaves the screen as it was and the log names the refusal once; the sampling
// mode and colour offset it does not apply are stored and leave drawing as it
// was. Graph fills write the graph's own software image.
#include "Harvo.h"
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvLog.h"
#include "HvMemImg.h"
#include "HvSoftScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;

namespace {


std::vector<uint32_t> Screen()
{
    const MEMIMG& s = GraphicsState.ScreenImage;
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s.Height; y++) {
        for (int x = 0; x < s.Width; x++) pixels.push_back(MemImg_GetPixelRaw(&s, x, y));
    }
    return pixels;
}

// How often the log file holds the text (UTF-8).
int LogCount(const std::string& text)
{
    wchar_t path[MAX_PATH] = {};
    Log_GetFilePath(path, sizeof path);
    FILE* file = _wfopen(path, L"rb");
    if (file == nullptr) return -1;
    std::string log;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) log.append(buffer, n);
    fclose(file);
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
    return count;
}

int MakeGraph(int width, int height, bool alpha)
{
    BASEIMAGE image = {};
    if ((alpha ? BaseImage_CreateARGB8(width, height, &image) : BaseImage_CreateXRGB8(width, height, &image)) < 0) {
        return -1;
    }
    BaseImage_FillColor(&image, 200, 100, 50, 255);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

class SoftwareRefusals : public testing::Test {
protected:
    void SetUp() override
    {
        // The anti-aliased shapes' edge textures are made on first use and kept.
        for (int premultiplied : {0, 1}) {
            Graphics_GetAAEdgeTexture(premultiplied);
            Graphics_GetAAStrokeTexture(premultiplied);
        }
        Handles = GetGraphHandleCount();
        HarvoTest::ResetSoftScreen();
        Graph = MakeGraph(16, 16, true);
        ASSERT_NE(Graph, -1);
    }
    void TearDown() override
    {
        SetBlendState(0, 0);
        DisposeGraph(Graph, 0);
        EXPECT_EQ(GetGraphHandleCount(), Handles);
    }

    int Handles = 0;
    int Graph = -1;
};

struct REFUSED_DRAW {
    const char* Name;
    std::function<int(int graph)> Draw;
};

} // namespace

// Premultiplied alpha (17), the x4 alpha blend (12) and the copy (14) have no software blitter: each draw
// says so and touches nothing, where blend mode 1 draws.
TEST_F(SoftwareRefusals, DrawsInABlendModeWithoutASoftwareFormAnswerMinusOne)
{
    const VERTEX_2D_COLOR_UV triangle[3] = {{10, 10, 0, 1, {255, 255, 255, 255}, 0, 0},
                                           {60, 10, 0, 1, {255, 255, 255, 255}, 1, 0},
                                           {10, 60, 0, 1, {255, 255, 255, 255}, 0, 1}};
    const int cells[4] = {0, 0, 0, 0};
    const REFUSED_DRAW draws[] = {
        {"box", [](int) { return RenderBox(10, 10, 50, 50, 0xFFFF, 1); }},
        {"box outline", [](int) { return RenderBox(10, 10, 50, 50, 0xFFFF, 0); }},
        {"line", [](int) { return RenderLine(10, 10, 90, 40, 0xFFFF, 1); }},
        {"thick line", [](int) { return RenderLine(10, 10, 90, 40, 0xFFFF, 5); }},
        {"pixel", [](int) { return RenderPixel(20, 20, 0xFFFF); }},
        {"circle", [](int) { return RenderCircle(60, 60, 20, 0xFFFF, 1, 1); }},
        {"thick oval", [](int) { return RenderOval(60, 60, 30, 20, 0xFFFF, 0, 4); }},
        {"triangle", [](int) { return RenderTriangle(10, 10, 80, 10, 10, 80, 0xFFFF, 1); }},
        {"quadrangle", [](int) { return RenderQuadrangle(10, 10, 80, 10, 80, 80, 10, 80, 0xFFFF, 1); }},
        {"rounded box", [](int) { return RenderRoundedBox(10, 10, 90, 60, 8, 8, 0xFFFF, 1); }},
        {"graph", [](int g) { return RenderGraph(20, 20, g, 1); }},
        {"stretched graph", [](int g) { return RenderGraphStretched(20, 20, 90, 70, g, 1); }},
        {"rotated graph", [](int g) { return RenderGraphRotated(50, 50, 2.0, 0.5, g, 1, 0, 0); }},
        {"graph quadrangle", [](int g) { return RenderGraphQuad(10, 10, 70, 20, 60, 70, 5, 60, g, 1); }},
        {"tile map", [&](int g) { return RenderTileMap(10, 10, 2, 2, cells, 0, 2, &g, 1); }},
        {"tiled fill", [](int g) { return RenderGraphTiled(0, 0, 100, 100, 0, 0, 1.0, 0.3, g, 1); }},
        {"string", [](int) { return RenderString(10, 10, "Refused", 0xFFFF, 0); }},
        {"triangle list", [&](int g) { return RenderTriangleList2D(triangle, 1, g, 1); }},
        {"anti-aliased box", [](int) { return RenderBoxAA(10, 10, 90, 60, 0xFFFF, 1, 1.0f); }},
        {"anti-aliased line", [](int) { return RenderLineAA(10, 10, 90, 60, 0xFFFF, 3.0f); }},
        {"anti-aliased circle", [](int) { return RenderCircleAA(50, 50, 20, 32, 0xFFFF, 0, 2.0f); }},
    };
    const std::string line = "ソフトウエアレンダリングで描けるブレンドモードは 0〜4, 10, 11 だけです";
    int logged = LogCount(line);
    const std::vector<uint32_t> before = Screen();
    for (int mode : {DRAW_BLEND_PMA_ALPHA, DRAW_BLEND_ALPHA_X4, DRAW_BLEND_COPY}) {
        for (const REFUSED_DRAW& d : draws) {
            SetBlendState(mode, 255);
            EXPECT_EQ(d.Draw(Graph), -1) << d.Name << " in mode " << mode;
            EXPECT_TRUE(Screen() == before) << d.Name << " in mode " << mode;
            SetBlendState(DRAW_BLEND_ALPHA, 255);
            EXPECT_EQ(d.Draw(Graph), 0) << d.Name;
            EXPECT_FALSE(Screen() == before) << d.Name << " draws in mode 1";
            ClearDrawTarget(nullptr);
        }
    }
    EXPECT_EQ(LogCount(line), logged == 0 ? 1 : logged) << "logged once since the start";
}

// 3D drawing, vertex buffers and the 2D arrays' points and lines have no software drawer.
TEST_F(SoftwareRefusals, DrawsWithoutASoftwareFormAnswerMinusOne)
{
    const VEC3 a = {0, 0, 0}, b = {100, 0, 0}, c = {0, 100, 0};
    const VERTEX_3D_COLOR_UV v3[3] = {{a, {255, 255, 255, 255}, 0, 0},
                                      {b, {255, 255, 255, 255}, 1, 0},
                                      {c, {255, 255, 255, 255}, 0, 1}};
    const VERTEX_2D_COLOR_UV v2[2] = {{10, 10, 0, 1, {255, 255, 255, 255}, 0, 0},
                                      {60, 40, 0, 1, {255, 255, 255, 255}, 1, 0}};
    const CUBE_LIST_ENTRY cube = {0, 0, 0, 10, 10, 10, {255, 255, 255, 255}, {0, 0, 0, 0}};
    int buffer = MakeVertexBuffer(3, 0);
    const REFUSED_DRAW draws[] = {
        {"3D triangle", [&](int) { return RenderTriangle3D(a, b, c, 0xFFFF, 1); }},
        {"3D line", [&](int) { return RenderLine3D(a, b, 0xFFFF); }},
        {"3D pixel", [&](int) { return RenderPixel3D(a, 0xFFFF); }},
        {"sphere", [&](int) { return RenderSphere3D(a, 10.0f, 8, 0xFFFF, 0xFFFF, 1); }},
        {"cube", [&](int) { return RenderCube3D(a, b, 0xFFFF, 0xFFFF, 1); }},
        {"cube list", [&](int) { return RenderCubeList3D(&cube, 1, 1); }},
        {"graph in 3D", [&](int g) { return RenderGraphIn3D(0, 0, 10, g, 1); }},
        {"billboard", [&](int g) { return RenderGraphBillboard(a, 0.5f, 0.5f, 10, 0, g, 1, 0, 0); }},
        {"3D vertex array", [&](int g) { return RenderPrimitives3DColorUV(v3, 3, PRIMITIVE_TRIANGLE_LIST, g, 1); }},
        {"2D lines", [&](int g) { return RenderPrimitives2D(v2, 2, PRIMITIVE_LINE_LIST, g, 1); }},
        {"2D points", [&](int g) { return RenderPrimitives2D(v2, 2, PRIMITIVE_POINT_LIST, g, 1); }},
        {"vertex buffer", [&](int g) { return RenderVertexBuffer(buffer, PRIMITIVE_TRIANGLE_LIST, g, 1); }},
        // The shader forms answer so even for a handle no back-end has looked at.
        {"vertex buffer range with shaders", [&](int) { return RenderVertexBufferRangeShader(buffer, 4, 0, 3); }},
        {"indexed range with shaders",
         [&](int) { return RenderIndexedVertexBufferRangeShader(buffer, 12345, 4, 0, 0, 3, 0, 3); }},
    };
    const std::vector<uint32_t> before = Screen();
    for (const REFUSED_DRAW& d : draws) {
        if (buffer < 0 && std::string(d.Name) == "vertex buffer") continue;
        EXPECT_EQ(d.Draw(Graph), -1) << d.Name;
    }
    EXPECT_TRUE(Screen() == before);
    EXPECT_EQ(LogCount("ソフトウエアレンダリングでは３Ｄ描画と頂点バッファは描けません"), 1);
    EXPECT_EQ(RenderTriangle3D(a, b, c, 0xFFFF, 1), -1) << "and again, logged no more";
    EXPECT_EQ(LogCount("ソフトウエアレンダリングでは３Ｄ描画と頂点バッファは描けません"), 1);
    if (buffer >= 0) DisposeVertexBuffer(buffer);
}

// Without a device there are no shaders and no constant buffers: every creation answers -1 and logs
// nothing, a name lookup has no shader to look in, and the register setters and clears take any register
// and do nothing.
TEST_F(SoftwareRefusals, ShadersAndConstantBuffersDoNotExistWithoutADevice)
{
    const int lines = LogCount("\n");
    const uint32_t code[16] = {0xFFFE0200, 0x0000FFFF};
    EXPECT_EQ(CreateVertexShaderFromMemory(code, sizeof code), -1);
    EXPECT_EQ(CreatePixelShaderFromMemory(code, sizeof code), -1);
    EXPECT_EQ(CreateGeometryShaderFromMemory(code, sizeof code), -1);
    EXPECT_EQ(ReadPixelShaderFromFile("HvTestSoftRender.log"), -1);
    EXPECT_EQ(MakeShaderConstantBuffer(160), -1);
    EXPECT_EQ(CommitShaderConstantBuffer(-1), -1);
    EXPECT_EQ(BindShaderConstantBuffer(-1, 1, 0), -1);
    EXPECT_EQ(GetShaderConstantBufferMemory(-1), nullptr);
    EXPECT_EQ(FindShaderConstantRegister("Colour", -1), -1);
    EXPECT_EQ(FindShaderConstantRegisterCount("Colour", -1), -1);
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(SetVertexConstantFloat4(1000, v), 0);
    EXPECT_EQ(SetPixelConstantFloat4(224, v), 0);
    EXPECT_EQ(SetPixelConstantBool(16, 1), 0);
    EXPECT_EQ(ClearPixelConstantFloats(200, 500), 0);
    EXPECT_EQ(BindPixelShader(0), 0);
    EXPECT_EQ(LogCount("\n"), lines);
}

// The sampling mode and the colour offset are stored and answered 0 as on the devices, but the blitters
// sample the nearest texel and add no offset: a stretched graph and a box come out as without them.
TEST_F(SoftwareRefusals, SamplingModeAndColourOffsetAreStoredAndLeaveDrawingAsItWas)
{
    // Black and white texels, which any filtering would mix.
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateXRGB8(8, 8, &image), 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int v = (x + y) % 2 != 0 ? 255 : 0;
            BaseImage_SetPixelRGBA(&image, x, y, v, v, v, 255);
        }
    }
    int checker = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    ASSERT_NE(checker, -1);
    auto draw = [&] {
        HarvoTest::ResetSoftScreen();
        EXPECT_EQ(RenderGraphStretched(10, 10, 75, 43, checker, 0), 0);
        EXPECT_EQ(RenderBox(80, 10, 120, 40, MakeColorCode(40, 80, 120), 1), 0);
        return Screen();
    };
    const std::vector<uint32_t> plain = draw();
    for (int mode : {1, 2, 5, 0}) {
        EXPECT_EQ(SetDrawSamplingMode(mode), 0) << mode;
        EXPECT_EQ(QueryDrawSamplingMode(), mode);
        if (mode != 0) {
            EXPECT_TRUE(draw() == plain) << mode;
        }
    }
    struct OFFSET {
        int R, G, B;
    };
    for (const OFFSET& o : {OFFSET{10, 0, 0}, OFFSET{0, 0, -5}, OFFSET{300, 20, 7}, OFFSET{0, 0, 0}}) {
        EXPECT_EQ(SetDrawColorOffset(o.R, o.G, o.B), 0) << o.R << "," << o.G << "," << o.B;
        int r = -1, g = -1, b = -1;
        QueryDrawColorOffset(&r, &g, &b);
        EXPECT_EQ(r, o.R);
        EXPECT_EQ(g, o.G);
        EXPECT_EQ(b, o.B);
        EXPECT_TRUE(draw() == plain) << o.R << "," << o.G << "," << o.B;
    }
    DisposeGraph(checker, 0);
}

// A region of an opaque graph takes the colour under the draw state (the alpha is not read); a graph with
// alpha gets colour and alpha in place of its pixels; the rest of the graph and the screen keep theirs. The
// screen is R5G6B5, and so are the graphs' colours (with alpha in bits 16 to 23).
TEST_F(SoftwareRefusals, GraphRegionsAreFilledInTheSoftwareImage)
{
    struct CASE {
        bool Alpha;
        int BlendMode, Param;
        int R, G, B, A;
    };
    const CASE cases[] = {
        {false, DRAW_BLEND_NONE, 0, 300, 40, 0, 7},
        {false, DRAW_BLEND_ALPHA, 128, 0, 255, 0, 255},
        {true, DRAW_BLEND_NONE, 0, 10, 20, 30, 77},
        {true, DRAW_BLEND_ALPHA, 128, 255, 255, 255, -5},
    };
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    const int shifts[3] = {11, 5, 0}, widths[3] = {5, 6, 5};
    for (const CASE& c : cases) {
        int graph = MakeGraph(12, 10, c.Alpha);
        ASSERT_NE(graph, -1);
        const MEMIMG& image = Graphics_GetGraphRecord(graph, 0)->SoftwareImage;
        ASSERT_EQ(image.Base->UseAlpha != 0, c.Alpha);
        ASSERT_EQ(image.Base->ColorType, MEMIMG_COLOR_R5G6B5);
        const uint32_t old = MemImg_GetPixelRaw(&image, 0, 0);
        const int fill[3] = {clamp(c.R), clamp(c.G), clamp(c.B)};
        // Bits 24 to 31 of an alpha pixel belong to no channel and stay as they were.
        uint32_t inside = c.Alpha ? (old & 0xFF000000u) | static_cast<uint32_t>(clamp(c.A)) << 16 : old & 0xFFFF0000u;
        for (int i = 0; i < 3; i++) {
            int d = static_cast<int>(old >> shifts[i]) & ((1 << widths[i]) - 1), s = fill[i] >> (8 - widths[i]);
            bool blended = !c.Alpha && c.BlendMode == DRAW_BLEND_ALPHA;
            inside |= static_cast<uint32_t>(blended ? d + c.Param * (s - d) / 255 : s) << shifts[i];
        }
        SetBlendState(c.BlendMode, c.Param);
        const std::vector<uint32_t> screen = Screen();
        ASSERT_EQ(PaintGraphRegion(graph, 2, 3, 5, 4, c.R, c.G, c.B, c.A), 0);
        SetBlendState(0, 0);
        EXPECT_TRUE(Screen() == screen);
        int wrong = 0;
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 12; x++) {
                bool in = x >= 2 && x < 7 && y >= 3 && y < 7;
                wrong += MemImg_GetPixelRaw(&image, x, y) != (in ? inside : old);
            }
        }
        EXPECT_EQ(wrong, 0) << std::hex << "wanted " << inside << " in, " << old << " out";
        EXPECT_EQ(PaintGraphRegion(graph, 8, 0, 5, 4, 0, 0, 0, 0), -1) << "one column past the graph";
        DisposeGraph(graph, 0);
    }
}

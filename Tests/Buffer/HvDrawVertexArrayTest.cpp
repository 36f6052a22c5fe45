// Drawing the application's vertex arrays with its shaders on Direct3D 11:
// 3D arrays plain and indexed with both index widths through the bound vertex
// shader, and 2D arrays placed in screen pixels by the library's vertex
// shader; pixels read back from the draw target. Also what such a draw leaves
// bound: the shader-texture run, the vertex shader without a bound one, and
// the blend row and alpha test of the draw state.
#include "HvBufferTestSupport.h"
#include "HvGraphicsD3D11Texture.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsShader.h"
#include "HvTestGraphs.h"

#include <functional>
#include <iterator>

using namespace Harvo;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;
using HarvoTest::ShaderVertex;

namespace {

class ShaderArrays : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        ASSERT_EQ(BindVertexShader(HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH)), 0);
        ASSERT_EQ(BindPixelShader(HarvoTest::MakeShader(HarvoTest::TEST_PS_CONSTANT_COLOUR)), 0);
        Constants = MakeShaderConstantBuffer(16);
        ASSERT_GE(Constants, 0);
        const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        std::memcpy(GetShaderConstantBufferMemory(Constants), colour, sizeof(colour));
        ASSERT_EQ(CommitShaderConstantBuffer(Constants), 0);
        ASSERT_EQ(BindShaderConstantBuffer(Constants, 1, 4), 0);
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
    }

    // 1 where the constant colour was drawn, 0 where the clear colour stayed, -1 for anything else.
    static int Drawn(const std::vector<PIXEL>& pixels, int width, int x, int y)
    {
        const PIXEL& p = pixels[y * width + x];
        if (p.R == 0 && p.G == 0 && p.B == 0) return 0;
        bool drawn = p.R == 255 && p.G >= 127 && p.G <= 128 && p.B >= 63 && p.B <= 64;
        return drawn ? 1 : -1;
    }

    int Constants = -1;
};

TEST_F(ShaderArrays, ThreeDimensionalArraysDrawThroughTheBoundVertexShader)
{
    // Vertices 0-3 are the right half of the screen, listed corner by corner.
    const SHADER_VERTEX_3D quad[4] = {ShaderVertex(0, 1, 0.5f, 0), ShaderVertex(1, 1, 0.5f, 0),
                                      ShaderVertex(0, -1, 0.5f, 0), ShaderVertex(1, -1, 0.5f, 0)};
    const SHADER_VERTEX_3D list[6] = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
    const uint16_t indices16[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t indices32[6] = {0, 1, 2, 2, 1, 3};
    for (int form = 0; form < 3; form++) {
        ClearDrawTarget(nullptr);
        int result = form == 0   ? RenderTriangleList3DShader(list, 2)
                     : form == 1 ? RenderIndexedTriangleList3DShader(quad, 4, indices16, 2)
                                 : RenderIndexedTriangleList3DShaderIndex32(quad, 4, indices32, 2);
        ASSERT_EQ(result, 0) << form;
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        for (int y : {5, 240, 475}) {
            EXPECT_EQ(Drawn(pixels, width, 5, y), 0) << "form " << form << " y " << y;
            EXPECT_EQ(Drawn(pixels, width, 315, y), 0) << "form " << form << " y " << y;
            EXPECT_EQ(Drawn(pixels, width, 325, y), 1) << "form " << form << " y " << y;
            EXPECT_EQ(Drawn(pixels, width, 635, y), 1) << "form " << form << " y " << y;
        }
    }
}

// The bound vertex shader reads every vertex's diffuse colour (COLOR0) in the
// three array forms and from a vertex buffer, whether it declares the whole
// shader vertex or only the inputs it uses.
TEST_F(ShaderArrays, ThreeDimensionalVerticesHandTheDiffuseColourToTheVertexShader)
{
    ASSERT_EQ(BindPixelShader(HarvoTest::MakeShader(HarvoTest::TEST_PS_VERTEX_COLOUR)), 0);
    const uint32_t colour = 0xFF204080;
    const SHADER_VERTEX_3D quad[4] = {ShaderVertex(-1, 1, 0.5f, colour), ShaderVertex(1, 1, 0.5f, colour),
                                      ShaderVertex(-1, -1, 0.5f, colour), ShaderVertex(1, -1, 0.5f, colour)};
    const SHADER_VERTEX_3D list[6] = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
    const uint16_t indices16[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t indices32[6] = {0, 1, 2, 2, 1, 3};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, list, 6, buffer), 0);
    const std::function<int()> forms[] = {
        [&] { return RenderTriangleList3DShader(list, 2); },
        [&] { return RenderIndexedTriangleList3DShader(quad, 4, indices16, 2); },
        [&] { return RenderIndexedTriangleList3DShaderIndex32(quad, 4, indices32, 2); },
        [&] { return RenderVertexBufferTrianglesShader(buffer); },
    };
    for (int shader : {HarvoTest::TEST_VS_PASS_THROUGH, HarvoTest::TEST_VS_POSITION_COLOUR}) {
        ASSERT_EQ(BindVertexShader(HarvoTest::MakeShader(shader)), 0);
        for (size_t form = 0; form < std::size(forms); form++) {
            ClearDrawTarget(nullptr);
            ASSERT_EQ(forms[form](), 0) << form;
            int width = 0;
            std::vector<PIXEL> pixels = ReadDrawTarget(&width);
            const PIXEL& p = pixels[240 * width + 320];
            EXPECT_EQ(p.R, 0x20) << "shader " << shader << " form " << form;
            EXPECT_EQ(p.G, 0x40) << "shader " << shader << " form " << form;
            EXPECT_EQ(p.B, 0x80) << "shader " << shader << " form " << form;
        }
    }
    DisposeVertexBuffer(buffer);
}

TEST_F(ShaderArrays, TwoDimensionalArraysArePlacedInScreenPixels)
{
    auto vertex = [](float x, float y) {
        SHADER_VERTEX_2D v = {};
        v.X = x;
        v.Y = y;
        v.Rhw = 1.0f;
        return v;
    };
    const SHADER_VERTEX_2D box[4] = {vertex(100, 50), vertex(200, 50), vertex(100, 150), vertex(200, 150)};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(RenderIndexedTriangleList2DShader(box, 4, indices, 2), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    struct Case {
        int X, Y, Drawn;
    };
    const Case cases[] = {{100, 50, 1}, {199, 149, 1}, {150, 100, 1}, {99, 100, 0},
                          {200, 100, 0}, {150, 49, 0}, {150, 150, 0}, {400, 300, 0}};
    for (const Case& c : cases) EXPECT_EQ(Drawn(pixels, width, c.X, c.Y), c.Drawn) << c.X << ", " << c.Y;

    // The plain form of the same box as a strip.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderPrimitives2DShader(box, 4, 5), 0);
    pixels = ReadDrawTarget(&width);
    for (const Case& c : cases) EXPECT_EQ(Drawn(pixels, width, c.X, c.Y), c.Drawn) << "strip " << c.X << ", " << c.Y;
}


ID3D11ShaderResourceView* GraphView(int graph)
{
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->DrawInfoCount <= 0) return nullptr;
    const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(record->DrawInfo[0].Tile);
    return texture != nullptr ? texture->ResourceView : nullptr;
}

SHADER_VERTEX_2D ScreenVertex(float x, float y)
{
    SHADER_VERTEX_2D v = {};
    v.X = x;
    v.Y = y;
    v.Rhw = 1.0f;
    return v;
}

const SHADER_VERTEX_2D TRIANGLE_2D[3] = {ScreenVertex(10, 10), ScreenVertex(20, 10), ScreenVertex(10, 20)};

// A shader draw binds the shader-texture slots from 0 up to the highest one holding a graph or a shadow map:
// the empty slots below it are bound as null, the slots above it keep what an earlier draw left there.
TEST_F(ShaderArrays, ShaderTexturesAreBoundUpToTheHighestFilledSlot)
{
    const int red = HarvoTest::MakeSolidGraph(4, 4, 255, 0, 0), blue = HarvoTest::MakeSolidGraph(4, 4, 0, 0, 255);
    const int stale = HarvoTest::MakeSolidGraph(4, 4, 0, 255, 0), map = CreateShadowMap(16, 16);
    ASSERT_GT(red, 0);
    ASSERT_GT(blue, 0);
    ASSERT_GT(stale, 0);
    ASSERT_GT(map, 0);
    ID3D11ShaderResourceView* redView = GraphView(red);
    ID3D11ShaderResourceView* blueView = GraphView(blue);
    ID3D11ShaderResourceView* staleView = GraphView(stale);
    ID3D11ShaderResourceView* mapView = Graphics_D3D11_ShadowMapResourceView(Graphics_GetShadowMapRecord(map, 0));
    ASSERT_NE(redView, nullptr);
    ASSERT_NE(blueView, nullptr);
    ASSERT_NE(staleView, nullptr);
    ASSERT_NE(mapView, nullptr);
    const int SLOTS = 6;
    struct CASE {
        const char* Name;
        int Handles[SLOTS];
        ID3D11ShaderResourceView* Bound[SLOTS];
    };
    const CASE cases[] = {
        {"graphs in 0 and 3", {red, -1, -1, blue, -1, -1}, {redView, nullptr, nullptr, blueView, staleView, staleView}},
        {"a shadow map in 4", {-1, -1, -1, -1, map, -1}, {nullptr, nullptr, nullptr, nullptr, mapView, staleView}},
        {"graphs in 2 and 5", {-1, -1, red, -1, -1, blue}, {nullptr, nullptr, redView, nullptr, nullptr, blueView}},
    };
    for (const CASE& c : cases) {
        for (int i = 0; i < SLOTS; i++) ASSERT_EQ(BindShaderTexture(i, c.Handles[i]), 0) << c.Name << " slot " << i;
        // What earlier draws left in the slots.
        ID3D11ShaderResourceView* const left[SLOTS] = {staleView, staleView, staleView,
                                                       staleView, staleView, staleView};
        ASSERT_EQ(Graphics_D3D11_StateCache_SetShaderResources(0, SLOTS, left), 0);
        ASSERT_EQ(RenderPrimitives2DShader(TRIANGLE_2D, 3, 4), 0) << c.Name;
        for (int i = 0; i < SLOTS; i++) EXPECT_EQ(D3D11State.Resources[i], c.Bound[i]) << c.Name << " slot " << i;
    }
    for (int i = 0; i < SLOTS; i++) BindShaderTexture(i, -1);
    DisposeShadowMap(map);
    DisposeGraph(stale);
    DisposeGraph(blue);
    DisposeGraph(red);
}

// Without a valid vertex shader bound, 3D shader vertices go through the library's own vertex shader for
// them; 2D shader vertices always go through the library's 2D one.
TEST_F(ShaderArrays, WithoutAValidVertexShaderTheLibrarysShaderVertexShaderRuns)
{
    const int user = HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH);
    const int deleted = HarvoTest::MakeShader(HarvoTest::TEST_VS_POSITION_COLOUR);
    ASSERT_GE(user, 0);
    ASSERT_GE(deleted, 0);
    auto* userShader = static_cast<ID3D11VertexShader*>(Graphics_ShaderObjectOf(user, SHADER_KIND_VERTEX));
    ID3D11VertexShader* library3D = Graphics_D3D11_BatchVertexShader(6);
    ID3D11VertexShader* library2D = Graphics_D3D11_BatchVertexShader(7);
    ID3D11VertexShader* other = Graphics_D3D11_BatchVertexShader(1);
    ASSERT_NE(userShader, nullptr);
    ASSERT_NE(library3D, nullptr);
    ASSERT_NE(library2D, nullptr);
    ASSERT_NE(other, nullptr);
    const SHADER_VERTEX_3D triangle3D[3] = {ShaderVertex(0, 0, 0.5f, 0), ShaderVertex(1, 0, 0.5f, 0),
                                            ShaderVertex(0, 1, 0.5f, 0)};
    struct CASE {
        const char* Name;
        int Shader;
        bool DisposedAfterBind, Is3D;
        ID3D11VertexShader* Runs;
    };
    const CASE cases[] = {
        {"3D, the application's shader", user, false, true, userShader},
        {"3D, none bound", 0, false, true, library3D},
        {"3D, a deleted shader", deleted, true, true, library3D},
        {"2D, the application's shader", user, false, false, library2D},
        {"2D, none bound", 0, false, false, library2D},
    };
    for (const CASE& c : cases) {
        ASSERT_EQ(BindVertexShader(c.Shader), 0) << c.Name;
        if (c.DisposedAfterBind) {
            ASSERT_EQ(DisposeShader(c.Shader), 0) << c.Name;
        }
        // Another draw's shader is bound until the shader draw chooses its own.
        Graphics_D3D11_StateCache_SetVertexShader(other, 0);
        int result = c.Is3D ? RenderPrimitives3DShader(triangle3D, 3, 4) : RenderPrimitives2DShader(TRIANGLE_2D, 3, 4);
        ASSERT_EQ(result, 0) << c.Name;
        EXPECT_EQ(D3D11State.VertexShader, c.Runs) << c.Name;
    }
}

// A shader draw sends the draw state's blend mode and alpha test to the device itself: the subtractive
// mode through its reverse-subtract row, and with no alpha test the library's default test.
TEST_F(ShaderArrays, BlendModeAndAlphaTestOfTheDrawStateReachTheDevice)
{
    struct CASE {
        int Mode, TestMode, TestRef;
        int Row, Func, Ref;
    };
    const CASE cases[] = {
        {DRAW_BLEND_SUB, -1, 0, 16, 5, -1},
        {DRAW_BLEND_ADD, 7, 100, DRAW_BLEND_ADD, 7, 100},
        {DRAW_BLEND_ALPHA, 2, 30, DRAW_BLEND_ALPHA, 2, 30},
        {DRAW_BLEND_NONE, -1, 0, DRAW_BLEND_NONE, 5, -1},
    };
    for (const CASE& c : cases) {
        ASSERT_EQ(SetBlendState(c.Mode, 255), 0);
        ASSERT_EQ(SetAlphaTestMode(c.TestMode, c.TestRef), 0);
        for (bool is3D : {false, true}) {
            const SHADER_VERTEX_3D triangle3D[3] = {ShaderVertex(0, 0, 0.5f, 0), ShaderVertex(1, 0, 0.5f, 0),
                                                    ShaderVertex(0, 1, 0.5f, 0)};
            int result = is3D ? RenderPrimitives3DShader(triangle3D, 3, 4) : RenderPrimitives2DShader(TRIANGLE_2D, 3, 4);
            ASSERT_EQ(result, 0) << "mode " << c.Mode << (is3D ? " 3D" : " 2D");
            EXPECT_EQ(D3D11State.Blend.Row, c.Row) << "mode " << c.Mode << (is3D ? " 3D" : " 2D");
            EXPECT_EQ(D3D11State.AlphaTestFunc, c.Func) << "mode " << c.Mode << (is3D ? " 3D" : " 2D");
            EXPECT_EQ(D3D11State.AlphaTestRef, c.Ref) << "mode " << c.Mode << (is3D ? " 3D" : " 2D");
        }
    }
    SetBlendState(DRAW_BLEND_NONE, 255);
    SetAlphaTestMode(-1, 0);
}

} // namespace

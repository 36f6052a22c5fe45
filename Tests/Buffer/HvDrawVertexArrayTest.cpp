// Drawing the application's vertex arrays with its shaders on Direct3D 11:
// 3D arrays plain and indexed with both index widths through the bound vertex
// shader, and 2D arrays placed in screen pixels by the library's vertex
// shader; pixels read back from the draw target.
#include "HvBufferTestSupport.h"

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

} // namespace

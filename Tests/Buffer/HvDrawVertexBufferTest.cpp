// Drawing vertex buffers with the application's shaders on Direct3D 11: the
// pixels a triangle and indexed quads cover, read back from the draw target,
// constant-buffer contents reaching the pixel shader, graphs and parts of
// graphs sampled from shader-texture slots, and refused buffers.
#include "HvBufferTestSupport.h"
#include "../Draw/HvDrawSceneTestSupport.h"

#include <cstdlib>

using namespace Harvo;
using HarvoTest::WorldVertexAt;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;
using HarvoTest::ShaderVertex;

namespace {

class ShaderDraw : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        Vertex = HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH);
        ColourPixel = HarvoTest::MakeShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
        ConstantPixel = HarvoTest::MakeShader(HarvoTest::TEST_PS_CONSTANT_COLOUR);
        ASSERT_GE(Vertex, 0);
        ASSERT_GE(ColourPixel, 0);
        ASSERT_GE(ConstantPixel, 0);
        ASSERT_EQ(BindVertexShader(Vertex), 0);
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
    }

    // The colour the shader reads from a vertex's diffuse bytes, by the layout's colour format.
    static PIXEL SeenColour(uint32_t argb)
    {
        const D3D11_VERTEX_FORMAT& format = D3D11StandardVertexFormats[6];
        bool bgra = false;
        for (int i = 0; i < format.ElementCount; i++) {
            const D3D11_INPUT_ELEMENT_DESC& e = format.Elements[i];
            if (std::strcmp(e.SemanticName, "COLOR") == 0 && e.SemanticIndex == 0) {
                bgra = e.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
            }
        }
        int r = (argb >> 16) & 0xFF, b = argb & 0xFF;
        return PIXEL{bgra ? r : b, static_cast<int>((argb >> 8) & 0xFF), bgra ? b : r, static_cast<int>(argb >> 24)};
    }

    int Vertex = -1, ColourPixel = -1, ConstantPixel = -1;
};

bool Near(int a, int b)
{
    return a - b <= 1 && b - a <= 1;
}

TEST_F(ShaderDraw, ATriangleFromAVertexBufferCoversItsHalfOfTheScreen)
{
    const uint32_t colour = 0xFF204080;
    const SHADER_VERTEX_3D triangle[3] = {ShaderVertex(-1, -1, 0.5f, colour), ShaderVertex(-1, 1, 0.5f, colour),
                                          ShaderVertex(1, 1, 0.5f, colour)};
    int buffer = MakeVertexBuffer(3, 1);
    ASSERT_GE(buffer, 0);
    ASSERT_EQ(WriteVertexBufferData(0, triangle, 3, buffer), 0);
    ASSERT_EQ(BindPixelShader(ColourPixel), 0);
    ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);

    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    ASSERT_EQ(width, 640);
    PIXEL expected = SeenColour(colour);
    // The triangle covers the pixels above the diagonal from the bottom-left to the top-right corner.
    const int points[][2] = {{10, 10}, {300, 100}, {20, 400}, {600, 10}, {600, 400}, {400, 300}, {100, 470}};
    for (const auto& p : points) {
        int x = p[0], y = p[1];
        bool inside = (x + 0.5) / 640.0 * 2.0 - 1.0 < 1.0 - (y + 0.5) / 480.0 * 2.0;
        const PIXEL& got = pixels[y * width + x];
        EXPECT_EQ(got.R, inside ? expected.R : 0) << x << ", " << y;
        EXPECT_EQ(got.G, inside ? expected.G : 0) << x << ", " << y;
        EXPECT_EQ(got.B, inside ? expected.B : 0) << x << ", " << y;
    }
    DisposeVertexBuffer(buffer);
}

// The global ambient colour reaches an application shader in the common constants once a material is set
// after it; a later colour is taken at the next material set, the same material included.
// The application's constant buffer bound into a slot the library's own buffers use (0 to 3 of the
// vertex and pixel stages) serves its shaders only: the library's next draw puts its own back.
TEST_F(ShaderDraw, LibraryDrawsAfterABindIntoItsSlotsUseTheLibrarysConstants)
{
    int buffer = MakeShaderConstantBuffer(256);
    ASSERT_GE(buffer, 0);
    std::memset(GetShaderConstantBufferMemory(buffer), 0, 256);
    ASSERT_EQ(CommitShaderConstantBuffer(buffer), 0);
    for (int stage = 0; stage < 2; stage++) {
        for (int slot = 0; slot < 4; slot++) ASSERT_EQ(BindShaderConstantBuffer(buffer, stage, slot), 0);
    }
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderBox(100, 100, 200, 150, MakeColorCode(255, 255, 255), 1), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    const PIXEL inside = pixels[125 * width + 150], outside = pixels[50 * width + 50];
    EXPECT_EQ(inside.R, 255);
    EXPECT_EQ(inside.G, 255);
    EXPECT_EQ(inside.B, 255);
    EXPECT_EQ(outside.R, 0);
    DisposeShaderConstantBuffer(buffer);
}

TEST_F(ShaderDraw, TheGlobalAmbientColourReachesApplicationShaders)
{
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.5f, 0), ShaderVertex(1, 1, 0.5f, 0),
                                      ShaderVertex(-1, -1, 0.5f, 0), ShaderVertex(-1, -1, 0.5f, 0),
                                      ShaderVertex(1, 1, 0.5f, 0), ShaderVertex(1, -1, 0.5f, 0)};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    int reader = HarvoTest::MakeShader(HarvoTest::TEST_PS_GLOBAL_AMBIENT);
    ASSERT_GE(reader, 0);
    MATERIAL_PARAM material = {};
    material.Diffuse = FLOAT_COLOR{1, 1, 1, 1};
    material.Ambient = FLOAT_COLOR{1, 1, 1, 1};
    const FLOAT_COLOR colours[] = {{0.2f, 0.4f, 0.6f, 1.0f}, {0.8f, 0.1f, 0.3f, 1.0f}};
    for (const FLOAT_COLOR& c : colours) {
        ASSERT_EQ(SetAmbientLightColor(c), 0);
        ASSERT_EQ(SetDrawMaterial(&material), 0);
        // A built-in 3D draw takes the material into the state cache.
        ASSERT_EQ(RenderTriangle3D(VEC3{0, 0, 0}, VEC3{0, 0, 0}, VEC3{0, 0, 0}, 0, 1), 0);
        ASSERT_EQ(BindVertexShader(Vertex), 0);
        ASSERT_EQ(BindPixelShader(reader), 0);
        ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
        int width = 0;
        PIXEL got = ReadDrawTarget(&width)[240 * width + 320];
        // The reader hands out the bytes in memory order.
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Texture2D_GetDesc(D3D11State.TargetTextures[0], &desc);
        if (desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM || desc.Format == DXGI_FORMAT_B8G8R8X8_UNORM) {
            std::swap(got.R, got.B);
        }
        EXPECT_NEAR(got.R, c.r * 255, 1.5) << c.r;
        EXPECT_NEAR(got.G, c.g * 255, 1.5) << c.g;
        EXPECT_NEAR(got.B, c.b * 255, 1.5) << c.b;
    }
    SetAmbientLightColor(FLOAT_COLOR{0, 0, 0, 0});
    DisposeVertexBuffer(buffer);
}

TEST_F(ShaderDraw, IndexedQuadsReadIndicesOfTheirTypeFromTheBaseVertex)
{
    // Vertices 0-3 lie off the screen; vertices 4-7 are the whole screen.
    const uint32_t colour = 0xFF10E070;
    const SHADER_VERTEX_3D vertices[8] = {
        ShaderVertex(5, 5, 0.5f, colour),   ShaderVertex(6, 5, 0.5f, colour),   ShaderVertex(5, 6, 0.5f, colour),
        ShaderVertex(6, 6, 0.5f, colour),   ShaderVertex(-1, 1, 0.5f, colour),  ShaderVertex(1, 1, 0.5f, colour),
        ShaderVertex(-1, -1, 0.5f, colour), ShaderVertex(1, -1, 0.5f, colour)};
    const uint16_t indices16[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t indices32[6] = {0, 1, 2, 2, 1, 3};
    int buffer = MakeVertexBuffer(8, 1);
    ASSERT_EQ(WriteVertexBufferData(0, vertices, 8, buffer), 0);
    ASSERT_EQ(BindPixelShader(ColourPixel), 0);
    PIXEL expected = SeenColour(colour);
    for (int type = 0; type < 2; type++) {
        int indexBuffer = MakeIndexBuffer(6, type);
        ASSERT_GE(indexBuffer, 0);
        const void* indices = type == 0 ? static_cast<const void*>(indices16) : indices32;
        ASSERT_EQ(WriteIndexBufferData(0, indices, 6, indexBuffer), 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderIndexedVertexBufferRangeShader(buffer, indexBuffer, 4, 4, 0, 4, 0, 6), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        for (int y : {0, 240, 479}) {
            for (int x : {0, 320, 639}) {
                const PIXEL& got = pixels[y * width + x];
                EXPECT_TRUE(got.R == expected.R && got.G == expected.G && got.B == expected.B)
                    << "index type " << type << " at " << x << ", " << y << ": " << got.R << " " << got.G << " "
                    << got.B;
            }
        }
        DisposeIndexBuffer(indexBuffer);
    }
    DisposeVertexBuffer(buffer);
}

TEST_F(ShaderDraw, ConstantBufferContentsReachThePixelShaderWhenCommitted)
{
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.5f, 0), ShaderVertex(1, 1, 0.5f, 0),
                                      ShaderVertex(-1, -1, 0.5f, 0), ShaderVertex(-1, -1, 0.5f, 0),
                                      ShaderVertex(1, 1, 0.5f, 0), ShaderVertex(1, -1, 0.5f, 0)};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    int constants = MakeShaderConstantBuffer(16);
    ASSERT_GE(constants, 0);
    auto* colour = static_cast<float*>(GetShaderConstantBufferMemory(constants));
    const float first[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::memcpy(colour, first, sizeof(first));
    ASSERT_EQ(CommitShaderConstantBuffer(constants), 0);
    ASSERT_EQ(BindShaderConstantBuffer(constants, 1, 4), 0);
    ASSERT_EQ(BindPixelShader(ConstantPixel), 0);

    auto drawnCentre = [&]() {
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadDrawTarget(&width);
        return pixels[240 * width + 320];
    };
    PIXEL got = drawnCentre();
    EXPECT_TRUE(Near(got.R, 64) && Near(got.G, 128) && Near(got.B, 191)) << got.R << " " << got.G << " " << got.B;

    // A change of the memory alone does not reach the device; its commit does.
    colour[0] = 1.0f;
    colour[2] = 0.0f;
    got = drawnCentre();
    EXPECT_TRUE(Near(got.R, 64) && Near(got.B, 191)) << got.R << " " << got.B;
    ASSERT_EQ(CommitShaderConstantBuffer(constants), 0);
    got = drawnCentre();
    EXPECT_TRUE(Near(got.R, 255) && Near(got.G, 128) && Near(got.B, 0)) << got.R << " " << got.G << " " << got.B;
    DisposeShaderConstantBuffer(constants);
    DisposeVertexBuffer(buffer);
}

TEST_F(ShaderDraw, ShaderFormsRefuseBuffersTheyCannotDraw)
{
    int plain = MakeVertexBuffer(3, 0);
    int shaderVertices = MakeVertexBuffer(3, 1);
    int indices = MakeIndexBuffer(3, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(shaderVertices, 0);
    ASSERT_GE(indices, 0);
    int draws = GraphicsState.DrawCallCount;
    EXPECT_EQ(RenderVertexBufferTrianglesShader(plain), -1);
    EXPECT_EQ(RenderIndexedVertexBufferTrianglesShader(plain, indices), -1);
    EXPECT_EQ(RenderIndexedVertexBufferTrianglesShader(shaderVertices, shaderVertices), -1);
    EXPECT_EQ(RenderVertexBufferRangeShader(indices, 4, 0, 3), -1);
    EXPECT_EQ(RenderVertexBufferShader(-1, 4), -1);
    // Primitive types outside 1-5 (a fan among them) have no topology.
    for (int type : {0, 6, 7, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(RenderVertexBufferShader(shaderVertices, type), -1);
        EXPECT_EQ(RenderIndexedVertexBufferShader(shaderVertices, indices, type), -1);
        EXPECT_EQ(RenderVertexBuffer(plain, type, -5, 0), -1);
        EXPECT_EQ(RenderIndexedVertexBuffer(plain, indices, type, -5, 0), -1);
    }
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    EXPECT_EQ(RenderIndexedVertexBufferTrianglesShader(shaderVertices, indices), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
    DisposeVertexBuffer(plain);
    DisposeVertexBuffer(shaderVertices);
    DisposeIndexBuffer(indices);
}

TEST_F(ShaderDraw, ADeviceRecreationKeepsBuffersShadersAndConstants)
{
    const uint32_t colour = 0xFF3060C0;
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.5f, colour), ShaderVertex(1, 1, 0.5f, colour),
                                      ShaderVertex(-1, -1, 0.5f, colour), ShaderVertex(-1, -1, 0.5f, colour),
                                      ShaderVertex(1, 1, 0.5f, colour), ShaderVertex(1, -1, 0.5f, colour)};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    // Written through the memory pointer and never committed: the new device buffer holds it all the same.
    auto* memory = static_cast<SHADER_VERTEX_3D*>(GetVertexBufferMemory(buffer));
    for (int i = 0; i < 6; i++) memory[i].Position.z = 0.25f;
    int constants = MakeShaderConstantBuffer(16);
    const float value[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    std::memcpy(GetShaderConstantBufferMemory(constants), value, sizeof(value));
    ASSERT_EQ(CommitShaderConstantBuffer(constants), 0);

    ASSERT_EQ(Graphics_Platform_RecreateDevice(1, GraphicsState.ScreenWidth, GraphicsState.ScreenHeight,
                                               GraphicsState.ScreenColorBitDepth, 60),
              0);
    const VERTEX_BUFFER_HANDLE* record = Graphics_GetVertexBufferRecord(buffer, 0);
    std::vector<uint8_t> device = HarvoTest::ReadDeviceBuffer(Graphics_D3D11_DeviceBufferOf(record));
    ASSERT_EQ(device.size(), sizeof(quad));
    EXPECT_EQ(std::memcmp(device.data(), memory, sizeof(quad)), 0);

    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(BindPixelShader(ColourPixel), 0);
    ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
    int width = 0;
    PIXEL expected = SeenColour(colour);
    PIXEL got = ReadDrawTarget(&width)[100 * width + 100];
    EXPECT_TRUE(got.R == expected.R && got.G == expected.G && got.B == expected.B) << got.R << " " << got.G;

    ASSERT_EQ(BindShaderConstantBuffer(constants, 1, 4), 0);
    ASSERT_EQ(BindPixelShader(ConstantPixel), 0);
    ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
    got = ReadDrawTarget(&width)[100 * width + 100];
    EXPECT_TRUE(Near(got.R, 128) && Near(got.G, 64) && Near(got.B, 255)) << got.R << " " << got.G << " " << got.B;
    DisposeShaderConstantBuffer(constants);
    DisposeVertexBuffer(buffer);
}

// A device reset releases the device objects of every vertex buffer, index buffer, shader and shadow map
// with the old device and makes each again on the new one: as many of every kind are alive after it as
// before, none of the old device's left over and none missing.
TEST_F(ShaderDraw, ADeviceResetGivesEveryHandleItsDeviceObjectsBack)
{
    // A first reset leaves out what the device makes when first drawn on (the virtual screen, the general
    // buffers): only the handles' objects are counted.
    ASSERT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    const int handles[] = {MakeVertexBuffer(6, 1), MakeIndexBuffer(6, 0), MakeIndexBuffer(6, 1),
                           CreateShadowMap(32, 32)};
    for (int handle : handles) ASSERT_GE(handle, 0);
    const D3D11_OBJECT_KIND kinds[] = {D3D11_OBJECT_BUFFER,
                                       D3D11_OBJECT_TEXTURE2D,
                                       D3D11_OBJECT_SHADER_RESOURCE_VIEW,
                                       D3D11_OBJECT_DEPTH_STENCIL_VIEW,
                                       D3D11_OBJECT_VERTEX_SHADER,
                                       D3D11_OBJECT_PIXEL_SHADER};
    std::vector<int> before;
    for (D3D11_OBJECT_KIND kind : kinds) before.push_back(D3D11DeviceState.ObjectCount.Count[kind]);
    ASSERT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    ASSERT_EQ(D3D11_IsDeviceCreated(), 1);
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[kinds[i]], before[i]) << "object kind " << kinds[i];
    }
    DisposeVertexBuffer(handles[0]);
    DisposeIndexBuffer(handles[1]);
    DisposeIndexBuffer(handles[2]);
    DisposeShadowMap(handles[3]);
}

TEST_F(ShaderDraw, GraphsInShaderTextureSlotsAreSampledByThePixelShader)
{
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParams(&param);
    int graph = Graphics_CreateEmptyGraph(&param, 16, 16, 0, 0, 0, 0, 0);
    Graphics_ReleaseGraphSetupParams(&param);
    ASSERT_GE(graph, 0);
    // Red 132 is 16 of 31 in a 5-bit channel as well: the same grey for every texture format.
    ASSERT_EQ(FillGraph(graph, 132, 100, 50, 255), 0);
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.5f, 0), ShaderVertex(1, 1, 0.5f, 0),
                                      ShaderVertex(-1, -1, 0.5f, 0), ShaderVertex(-1, -1, 0.5f, 0),
                                      ShaderVertex(1, 1, 0.5f, 0), ShaderVertex(1, -1, 0.5f, 0)};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    int reader = HarvoTest::MakeShader(HarvoTest::TEST_PS_SHADOW_TEXTURE);
    ASSERT_EQ(BindPixelShader(reader), 0);
    // The reading shader shows the red channel of texture slot 0 as grey.
    ASSERT_EQ(BindShaderTexture(0, graph), 0);
    ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0);
    int width = 0;
    PIXEL got = ReadDrawTarget(&width)[240 * width + 320];
    EXPECT_TRUE(got.R == 132 && got.G == 132 && got.B == 132) << got.R << " " << got.G << " " << got.B;
    BindShaderTexture(0, -1);
    DisposeVertexBuffer(buffer);
}

// A part of a graph cut into two textures is sampled from the texture its own pixels lie in, not from the
// whole graph's first texture.
TEST_F(ShaderDraw, APartOfAGraphInShaderTextureSlotsIsSampledFromItsOwnTexture)
{
    // 72 pixels cut at 64: red 200 in the first texture, red 48 in the second.
    SetMaxTextureSize(64);
    const int whole =
        HarvoTest::MakeTexelGraph(72, 8, [](int x, int) { return PIXEL{x < 64 ? 200 : 48, 0, 0, 255}; });
    SetMaxTextureSize(0);
    ASSERT_GT(whole, 0);
    const int part = CreateSubGraph(64, 0, 8, 8, whole);
    ASSERT_GT(part, 0);
    const SHADER_VERTEX_3D quad[6] = {ShaderVertex(-1, 1, 0.5f, 0), ShaderVertex(1, 1, 0.5f, 0),
                                      ShaderVertex(-1, -1, 0.5f, 0), ShaderVertex(-1, -1, 0.5f, 0),
                                      ShaderVertex(1, 1, 0.5f, 0), ShaderVertex(1, -1, 0.5f, 0)};
    int buffer = MakeVertexBuffer(6, 1);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    // The reading shader shows the red channel at the centre of texture slot 0 as grey.
    ASSERT_EQ(BindPixelShader(HarvoTest::MakeShader(HarvoTest::TEST_PS_SHADOW_TEXTURE)), 0);
    struct CASE {
        const char* Name;
        int Graph, Red;
    };
    for (const CASE& c : {CASE{"whole graph", whole, 200}, CASE{"part in the second texture", part, 48}}) {
        ASSERT_EQ(BindShaderTexture(0, c.Graph), 0) << c.Name;
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderVertexBufferTrianglesShader(buffer), 0) << c.Name;
        int width = 0;
        PIXEL got = ReadDrawTarget(&width)[240 * width + 320];
        EXPECT_TRUE(std::abs(got.R - c.Red) <= 4 && got.G == got.R && got.B == got.R)
            << c.Name << ": " << got.R << " " << got.G << " " << got.B;
    }
    BindShaderTexture(0, -1);
    DisposeVertexBuffer(buffer);
    DisposeGraph(part);
    DisposeGraph(whole);
}

TEST_F(ShaderDraw, PlainVerticesDrawUntexturedThroughTheStandardShading)
{
    EnableLighting(0);
    const uint32_t colour = 0xFF4080C0;
    // The screen rectangle (100, 100)-(300, 200) as two triangles, indexed from vertex 1 on.
    const VERTEX_3D_NORMAL vertices[5] = {
        WorldVertexAt(0, 0, 0.5f, 0xFFFFFFFF), WorldVertexAt(100, 100, 0.5f, colour),
        WorldVertexAt(300, 100, 0.5f, colour), WorldVertexAt(100, 200, 0.5f, colour),
        WorldVertexAt(300, 200, 0.5f, colour)};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    int buffer = MakeVertexBuffer(5, 0);
    int indexBuffer = MakeIndexBuffer(6, 0);
    ASSERT_EQ(WriteVertexBufferData(0, vertices, 5, buffer), 0);
    ASSERT_EQ(WriteIndexBufferData(0, indices, 6, indexBuffer), 0);
    ASSERT_EQ(RenderIndexedVertexBufferRange(buffer, indexBuffer, 4, 1, 0, 4, 0, 6, -5, 1), 0);

    const D3D11_VERTEX_FORMAT& format = D3D11StandardVertexFormats[5];
    bool bgra = format.Elements[2].Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    // Bytes b, g, r, a = C0, 80, 40, FF; without BGRA vertex colours the device reads them as r, g, b, a.
    PIXEL expected = {bgra ? 0x40 : 0xC0, 0x80, bgra ? 0xC0 : 0x40, 0xFF};
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    struct Case {
        int X, Y;
        bool Inside;
    };
    const Case cases[] = {{101, 101, true}, {298, 198, true}, {200, 150, true}, {98, 150, false},
                          {302, 150, false}, {200, 98, false}, {200, 202, false}, {10, 10, false}};
    for (const Case& c : cases) {
        const PIXEL& got = pixels[c.Y * width + c.X];
        bool drawn = Near(got.R, expected.R) && Near(got.G, expected.G) && Near(got.B, expected.B);
        bool clear = got.R == 0 && got.G == 0 && got.B == 0;
        EXPECT_TRUE(c.Inside ? drawn : clear) << c.X << ", " << c.Y << ": " << got.R << " " << got.G << " " << got.B;
    }
    // Shader vertices are no plain vertices.
    int shaderVertices = MakeVertexBuffer(3, 1);
    EXPECT_EQ(RenderVertexBufferTriangles(shaderVertices, -5, 1), -1);
    EXPECT_EQ(RenderVertexBufferTriangles(buffer, 0x7FFFFFF0, 1), -1);
    DisposeVertexBuffer(shaderVertices);
    DisposeIndexBuffer(indexBuffer);
    DisposeVertexBuffer(buffer);
    EnableLighting(1);
}

TEST_F(ShaderDraw, TheStandardShadowPassWritesLightSpaceDepth)
{
    int map = CreateShadowMap(32, 32);
    ASSERT_GE(map, 0);
    // Light along +z: light space is world space, and the box's depth 0..100 becomes 0..1.
    ASSERT_EQ(SetShadowMapLightDir(map, VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetShadowMapCoverArea(map, VEC3{0, 0, 0}, VEC3{640, 480, 100}), 0);
    auto at = [](float x, float y) {
        VERTEX_3D_NORMAL v = {};
        v.Position = VEC3{x, y, 25.0f};
        v.Normal = VEC3{0, 0, -1};
        std::memset(&v.Diffuse, 0xFF, 4);
        return v;
    };
    const VERTEX_3D_NORMAL quad[6] = {at(-100, 580), at(740, 580), at(-100, -100),
                                      at(-100, -100), at(740, 580), at(740, -100)};
    int buffer = MakeVertexBuffer(6, 0);
    ASSERT_EQ(WriteVertexBufferData(0, quad, 6, buffer), 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(RenderVertexBufferTriangles(buffer, -5, 0), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(map, 0);
    int width = 0;
    Graphics_Platform_FlushVertexBatch(0);
    std::vector<float> values = HarvoTest::ReadHalfTexture(
        static_cast<ID3D11Texture2D*>(record->BackEndObjects[SHADOW_MAP_D3D11_TEXTURE]), &width);
    ASSERT_EQ(values.size(), 32u * 32u);
    for (int i : {0, 31, 16 * 32 + 16, 32 * 32 - 1}) EXPECT_NEAR(values[i], 0.25f, 2e-3f) << i;
    DisposeVertexBuffer(buffer);
}

} // namespace

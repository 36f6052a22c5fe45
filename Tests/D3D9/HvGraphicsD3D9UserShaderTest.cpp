// Arrays drawn with the application's shaders on Direct3D 9: 2D vertices in
// screen pixels through the application's pixel shader, 3D ones through its
// vertex shader too, each with and without 16-bit and 32-bit indices; all six
// forms refused while the device has no programmable shaders, and drawn still
// with the built-in shaders switched off; indices past the vertices refused. A
// pixel shader drawing into two render targets; the constants of a shader's
// constant table found by name; geometry shaders refused as a kind this
// device lacks.
#include "HvD3D9TestSupport.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvHandle.h"
#include "HvTestEntries.h"
#include "HvTestGraphs.h"
#include "HvTestShaderArchive.h"

#include <cstring>
#include <functional>
#include <string>

namespace Harvo {
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

using namespace Harvo;
using HarvoTest::PIXEL;

namespace {

// Entries of this folder's HvTestShaders.txt, in its order.
enum { PASS_THROUGH_VS, VERTEX_COLOUR_PS, TWO_TARGETS_PS, SHADER_COUNT };

class D3D9UserShaderArrays : public HarvoTest::D3D9Device {
protected:
    void SetUp() override
    {
        HarvoTest::D3D9Device::SetUp();
        BindTestShaders();
        SavedAvailable = GraphicsState.Caps.ApplicationShadersAvailable;
    }

    void BindTestShaders()
    {
        std::vector<unsigned char> vs = Shader(PASS_THROUGH_VS), ps = Shader(VERTEX_COLOUR_PS);
        int vertex = CreateVertexShaderFromMemory(vs.data(), static_cast<int>(vs.size()));
        int pixel = CreatePixelShaderFromMemory(ps.data(), static_cast<int>(ps.size()));
        ASSERT_GE(vertex, 0);
        ASSERT_GE(pixel, 0);
        ASSERT_EQ(BindVertexShader(vertex), 0);
        ASSERT_EQ(BindPixelShader(pixel), 0);
    }

    // The library started again on the plain Direct3D 9 device, with the test shaders bound.
    void RestartOnPlainDirect3D9()
    {
        ASSERT_EQ(EndLibrary(), 0);
        HarvoTest::RestoreD3D11Choice();
        HarvoTest::StartOnD3D9(1);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        ASSERT_EQ(Direct3D9_IsEx(), 0);
        BindTestShaders();
    }

    // The box [0, width) x [0, height) in one colour through the application's pixel shader.
    static int DrawScreenBox(float width, float height, COLOR_BGRA8 colour)
    {
        SHADER_VERTEX_2D v[4] = {};
        for (int i = 0; i < 4; i++) {
            v[i] = SHADER_VERTEX_2D{i % 2 ? width : 0.0f, i / 2 ? height : 0.0f, 0.0f, 1.0f, colour, colour, 0, 0, 0, 0};
        }
        const SHADER_VERTEX_2D list[6] = {v[0], v[1], v[2], v[2], v[1], v[3]};
        return RenderTriangleList2DShader(list, 2);
    }

    void TearDown() override
    {
        GraphicsState.Caps.ApplicationShadersAvailable = SavedAvailable;
        SetUseShadersOnD3D9(TRUE);
        HarvoTest::D3D9Device::TearDown();
    }

    static std::vector<unsigned char> Shader(int index)
    {
        return HarvoTest::ArchiveShader(TestShaderArchive, TestShaderArchiveSize, SHADER_COUNT, index);
    }

    // Form i of the six draws the box [20 + 100 i, 80 + 100 i) x [50, 110) of the screen in 0xFF40C080 (2D
    // in pixels, 3D in clip space); its result, and whether the box's pixels and none around it were drawn.
    struct OUTCOME {
        int Result;
        bool Drawn;
    };

    std::vector<OUTCOME> DrawEachForm()
    {
        ClearForBoxes();
        int width = 0;
        const COLOR_BGRA8 colour = BOX_COLOUR;
        const uint16_t indices16[6] = {0, 1, 2, 2, 1, 3};
        const uint32_t indices32[6] = {0, 1, 2, 2, 1, 3};
        std::vector<OUTCOME> outcomes;
        for (int form = 0; form < 6; form++) {
            SHADER_VERTEX_2D flat[4] = {};
            SHADER_VERTEX_3D deep[4] = {};
            for (int i = 0; i < 4; i++) {
                float x = 0, y = 0;
                deep[i].Position = BoxCorner(20 + 100 * form, i, &x, &y);
                deep[i].Diffuse = colour;
                flat[i] = SHADER_VERTEX_2D{x, y, 0.0f, 1.0f, colour, colour, 0, 0, 0, 0};
            }
            const SHADER_VERTEX_2D flatList[6] = {flat[0], flat[1], flat[2], flat[2], flat[1], flat[3]};
            const SHADER_VERTEX_3D deepList[6] = {deep[0], deep[1], deep[2], deep[2], deep[1], deep[3]};
            const std::function<int()> forms[] = {
                [&] { return RenderTriangleList2DShader(flatList, 2); },
                [&] { return RenderIndexedTriangleList2DShader(flat, 4, indices16, 2); },
                [&] { return RenderIndexedTriangleList2DShaderIndex32(flat, 4, indices32, 2); },
                [&] { return RenderTriangleList3DShader(deepList, 2); },
                [&] { return RenderIndexedTriangleList3DShader(deep, 4, indices16, 2); },
                [&] { return RenderIndexedTriangleList3DShaderIndex32(deep, 4, indices32, 2); },
            };
            outcomes.push_back(OUTCOME{forms[form](), false});
        }
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
        for (int form = 0; form < 6; form++) outcomes[form].Drawn = BoxDrawn(pixels, width, 20 + 100 * form);
        return outcomes;
    }

    // Clears the draw target and takes its size for the boxes' clip-space corners.
    void ClearForBoxes()
    {
        ClearDrawTarget(nullptr);
        int width = 0;
        const size_t count = HarvoTest::ReadD3D9DrawTarget(&width).size();
        Across = static_cast<float>(width);
        Height = static_cast<float>(count / width);
    }

    // Corner i (top-left, top-right, bottom-left, bottom-right) of the box at left: its screen pixel edge in
    // *x, *y, and its place in clip space, a half pixel back for Direct3D 9's pixel centres.
    VEC3 BoxCorner(int left, int i, float* x, float* y) const
    {
        *x = left + (i % 2 ? 60.0f : 0.0f);
        *y = i / 2 ? 110.0f : 50.0f;
        return VEC3{(*x - 0.5f) / Across * 2 - 1, 1 - (*y - 0.5f) / Height * 2, 0.5f};
    }

    static constexpr COLOR_BGRA8 BOX_COLOUR = {0x80, 0xC0, 0x40, 0xFF};
    float Across = 0, Height = 0;

    // The box [left, left + 60) x [50, 110) holds 0x40C080 and nothing is drawn around it.
    static bool BoxDrawn(const std::vector<PIXEL>& pixels, int width, int left)
    {
        int inside = 0, outside = 0;
        for (int y = 40; y < 120; y++) {
            for (int x = left - 10; x < left + 70; x++) {
                bool in = x >= left && x < left + 60 && y >= 50 && y < 110;
                const PIXEL p = HarvoTest::At(pixels, width, x, y);
                inside += in && HarvoTest::Near(p, 0x40, 0xC0, 0x80) ? 1 : 0;
                outside += !in && !HarvoTest::Near(p, 0, 0, 0, 0) ? 1 : 0;
            }
        }
        return inside == 60 * 60 && outside == 0;
    }

    int SavedAvailable = 0;
};

TEST_F(D3D9UserShaderArrays, EveryArrayFormDrawsThroughTheApplicationsShaders)
{
    ASSERT_EQ(GraphicsState.Caps.ApplicationShadersAvailable, 1);
    std::vector<OUTCOME> outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, 0) << "form " << i;
        EXPECT_TRUE(outcomes[i].Drawn) << "form " << i;
    }
    // Fog is the shaders' to make: a vertex shader that writes no fog value keeps its colour under fog.
    EnableFog(1);
    ChangeFogColor(255, 0, 0);
    SetFogRange(0.0f, 1.0f);
    outcomes = DrawEachForm();
    EnableFog(0);
    for (size_t i = 0; i < outcomes.size(); i++) EXPECT_TRUE(outcomes[i].Drawn) << "under fog, form " << i;
    // The application's shaders do not hang on the built-in ones.
    ASSERT_EQ(SetUseShadersOnD3D9(FALSE), 0);
    outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, 0) << "switched off, form " << i;
        EXPECT_TRUE(outcomes[i].Drawn) << "switched off, form " << i;
    }
}

// Drawn through the application's shaders into a graph with an alpha channel, a box at alpha 128 blended
// (mode 1) over alpha 64 leaves the target's alpha as it was while the alpha channel blend is off, as the
// library's own drawing does; with it on the alpha blends as the colour does, 128 x 128 / 255 + 64 x 127 / 255.
// On the 9Ex device and the plain one.
TEST_F(D3D9UserShaderArrays, AlphaChannelBlendOffKeepsTheTargetsAlpha)
{
    const struct {
        int Flag, Alpha;
    } cases[] = {{0, 64}, {1, 96}};
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain ? "plain" : "9Ex");
        if (plain) RestartOnPlainDirect3D9();
        if (!GraphicsState.Caps.SeparateAlphaBlendSupported) GTEST_SKIP() << "the device blends alpha as colour";
        const int target = MakeRenderTargetGraph(16, 16, TRUE);
        ASSERT_GT(target, 0);
        ASSERT_EQ(SetDrawTargetScreen(target), 0);
        for (const auto& c : cases) {
            SetClearColor(0, 0, 0, 64);
            ClearDrawTarget(nullptr);
            ASSERT_EQ(SetAlphaChannelBlend(c.Flag), 0);
            SetBlendState(DRAW_BLEND_ALPHA, 255);
            ASSERT_EQ(DrawScreenBox(16, 16, COLOR_BGRA8{255, 255, 255, 128}), 0);
            SetBlendState(DRAW_BLEND_NONE, 255);
            int width = 0;
            const std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
            ASSERT_EQ(pixels.size(), 16u * 16u);
            EXPECT_NEAR(HarvoTest::At(pixels, width, 8, 8).R, 128, 1) << "flag " << c.Flag;
            EXPECT_NEAR(HarvoTest::At(pixels, width, 8, 8).A, c.Alpha, 1) << "flag " << c.Flag;
        }
        SetAlphaChannelBlend(1);
        SetClearColor(0, 0, 0, 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        DisposeGraph(target);
    }
}

// The application's constants stand in the registers of its own shaders' draws only: a box the built-in
// shaders draw next is not tinted by the application's value in the register of the colour offset, which
// those shaders add. On the 9Ex device and the plain one.
TEST_F(D3D9UserShaderArrays, TheApplicationsConstantsStayOutOfTheLibrarysNextDraw)
{
    const float green[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain ? "plain" : "9Ex");
        if (plain) RestartOnPlainDirect3D9();
        if (!Graphics_D3D9_BaseShadersActive()) GTEST_SKIP() << "the built-in shaders are not in use";
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetPixelConstantFloat4(COLOR_OFFSET_REGISTER, green), 0);
        ASSERT_EQ(DrawScreenBox(16, 16, COLOR_BGRA8{0x30, 0x20, 0x10, 0xFF}), 0);
        ASSERT_EQ(RenderBox(20, 0, 36, 16, MakeColorCode(200, 0, 0), 1), 0);
        int width = 0;
        const std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 8, 8), 0x102030u));
        const PIXEL box = HarvoTest::At(pixels, width, 28, 8);
        EXPECT_TRUE(HarvoTest::Is(box, 0xC80000u)) << box.R << " " << box.G << " " << box.B;
    }
}

// The application's shaders draw vertex buffers of the 88-byte shader vertices (type 1), plain and indexed;
// a buffer of the 48-byte lit vertices (type 0) is refused with nothing drawn, as on Direct3D 11.
TEST_F(D3D9UserShaderArrays, VertexBuffersDrawThroughTheApplicationsShadersOnlyAsShaderVertices)
{
    ClearForBoxes();
    int width = 0;
    const COLOR_BGRA8 colour = BOX_COLOUR;
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    int indexBuffer = MakeIndexBuffer(6, 0);
    ASSERT_GE(indexBuffer, 0);
    ASSERT_EQ(WriteIndexBufferData(0, indices, 6, indexBuffer), 0);
    for (int type = 0; type <= 1; type++) {
        for (int indexed = 0; indexed <= 1; indexed++) {
            int left = 20 + 100 * (type * 2 + indexed);
            VERTEX_3D_NORMAL lit[4] = {};
            SHADER_VERTEX_3D deep[4] = {};
            for (int i = 0; i < 4; i++) {
                float x = 0, y = 0;
                lit[i].Position = deep[i].Position = BoxCorner(left, i, &x, &y);
                lit[i].Diffuse = deep[i].Diffuse = colour;
            }
            const int order[6] = {0, 1, 2, 2, 1, 3};
            int vertices = indexed ? 4 : 6;
            int buffer = MakeVertexBuffer(vertices, type);
            ASSERT_GE(buffer, 0);
            for (int i = 0; i < vertices; i++) {
                int from = indexed ? i : order[i];
                const void* vertex = type == 0 ? static_cast<const void*>(&lit[from]) : &deep[from];
                ASSERT_EQ(WriteVertexBufferData(i, vertex, 1, buffer), 0);
            }
            int result = indexed ? RenderIndexedVertexBufferTrianglesShader(buffer, indexBuffer)
                                 : RenderVertexBufferTrianglesShader(buffer);
            EXPECT_EQ(result, type == 1 ? 0 : -1) << "type " << type << " indexed " << indexed;
            std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
            EXPECT_EQ(BoxDrawn(pixels, width, left), type == 1) << "type " << type << " indexed " << indexed;
            DisposeVertexBuffer(buffer);
        }
    }
    DisposeIndexBuffer(indexBuffer);
}

// An index naming a vertex past the vertex buffer (after the base vertex) would have the device read beyond
// it: the draw is refused whether the indices are 16-bit or 32-bit, and nothing is drawn.
TEST_F(D3D9UserShaderArrays, IndexedVertexBufferDrawsRefuseIndicesPastTheirVertices)
{
    ClearForBoxes();
    SHADER_VERTEX_3D deep[4] = {};
    for (int i = 0; i < 4; i++) {
        float x = 0, y = 0;
        deep[i].Position = BoxCorner(20, i, &x, &y);
        deep[i].Diffuse = BOX_COLOUR;
    }
    const int vertices = MakeVertexBuffer(4, 1);
    ASSERT_GE(vertices, 0);
    ASSERT_EQ(WriteVertexBufferData(0, deep, 4, vertices), 0);
    const struct {
        int IndexType;
        int BaseVertex;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("index type " + std::to_string(c.IndexType) + ", base " + std::to_string(c.BaseVertex));
        const uint16_t narrow[6] = {0, 1, 2, 2, 1, static_cast<uint16_t>(4 - c.BaseVertex)};
        const uint32_t wide[6] = {0, 1, 2, 2, 1, static_cast<uint32_t>(4 - c.BaseVertex)};
        const int indices = MakeIndexBuffer(6, c.IndexType);
        ASSERT_GE(indices, 0);
        ASSERT_EQ(WriteIndexBufferData(0, c.IndexType == 1 ? static_cast<const void*>(wide) : narrow, 6, indices), 0);
        const int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(RenderIndexedVertexBufferRangeShader(vertices, indices, PRIMITIVE_TRIANGLE_LIST, c.BaseVertex, 0,
                                                       4 - c.BaseVertex, 0, 6),
                  -1);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls);
        DisposeIndexBuffer(indices);
    }
    int width = 0;
    const std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
    int drawn = 0;
    for (const PIXEL& p : pixels) drawn += !HarvoTest::Near(p, 0, 0, 0, 0);
    EXPECT_EQ(drawn, 0);
    DisposeVertexBuffer(vertices);
}

// An index past the caller's vertices would have the device read past the array: each indexed form refuses
// the draw, counts no call and leaves the target as it was.
TEST_F(D3D9UserShaderArrays, IndexedArraysRefuseIndicesPastTheirVertices)
{
    ClearForBoxes();
    SHADER_VERTEX_2D flat[4] = {};
    SHADER_VERTEX_3D deep[4] = {};
    for (int i = 0; i < 4; i++) {
        float x = 0, y = 0;
        deep[i].Position = BoxCorner(20, i, &x, &y);
        deep[i].Diffuse = BOX_COLOUR;
        flat[i] = SHADER_VERTEX_2D{x, y, 0.0f, 1.0f, BOX_COLOUR, BOX_COLOUR, 0, 0, 0, 0};
    }
    const uint16_t narrow[6] = {0, 1, 2, 2, 1, 4};
    const uint32_t wide[6] = {0, 1, 2, 2, 1, 0x80000000u};
    const struct {
        const char* Name;
        std::function<int()> Draw;
    } forms[] = {
        {"2D, 16-bit", [&] { return RenderIndexedTriangleList2DShader(flat, 4, narrow, 2); }},
        {"2D, 32-bit", [&] { return RenderIndexedTriangleList2DShaderIndex32(flat, 4, wide, 2); }},
        {"3D, 16-bit", [&] { return RenderIndexedTriangleList3DShader(deep, 4, narrow, 2); }},
        {"3D, 32-bit", [&] { return RenderIndexedTriangleList3DShaderIndex32(deep, 4, wide, 2); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        const int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(form.Draw(), -1);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls);
    }
    int width = 0;
    const std::vector<PIXEL> pixels = HarvoTest::ReadD3D9DrawTarget(&width);
    int drawn = 0;
    for (const PIXEL& p : pixels) drawn += !HarvoTest::Near(p, 0, 0, 0, 0);
    EXPECT_EQ(drawn, 0);
}

TEST_F(D3D9UserShaderArrays, WithoutProgrammableShadersEveryArrayFormIsRefused)
{
    GraphicsState.Caps.ApplicationShadersAvailable = 0;
    std::vector<OUTCOME> outcomes = DrawEachForm();
    for (size_t i = 0; i < outcomes.size(); i++) {
        EXPECT_EQ(outcomes[i].Result, -1) << "form " << i;
        EXPECT_FALSE(outcomes[i].Drawn) << "form " << i;
    }
}

// One constant of a hand-made constant table; a default of nullptr writes offset 0.
struct TABLE_CONSTANT {
    const char* Name;
    uint16_t Register, Count;
    const float* Default;
};

void Put32(std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The shader with a comment block holding a constant table after its version token: the table's
// header at byte 12, its 20-byte records from byte 40, then the names and the defaults, all
// offsets counted from byte 12.
std::vector<unsigned char> WithConstantTable(const std::vector<unsigned char>& shader,
                                             const std::vector<TABLE_CONSTANT>& constants)
{
    std::vector<unsigned char> table(28 + 20 * constants.size());
    Put32(table, 12, static_cast<uint32_t>(constants.size()));
    Put32(table, 16, 28);
    for (size_t i = 0; i < constants.size(); i++) {
        const TABLE_CONSTANT& c = constants[i];
        size_t record = 28 + 20 * i;
        Put32(table, record, static_cast<uint32_t>(table.size()));
        table.insert(table.end(), c.Name, c.Name + std::strlen(c.Name) + 1);
        while (table.size() % 4 != 0) table.push_back(0);
        Put32(table, record + 4, 2u | uint32_t(c.Register) << 16);
        Put32(table, record + 8, c.Count);
        if (c.Default == nullptr) continue;
        Put32(table, record + 16, static_cast<uint32_t>(table.size()));
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.Default);
        table.insert(table.end(), bytes, bytes + 4 * sizeof(float));
    }
    const uint32_t words = static_cast<uint32_t>(1 + table.size() / 4);
    std::vector<unsigned char> out(shader.begin(), shader.begin() + 4);
    out.resize(12);
    Put32(out, 4, 0xFFFEu | words << 16);
    std::memcpy(out.data() + 8, "CTAB", 4);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), shader.begin() + 4, shader.end());
    return out;
}

TEST_F(D3D9UserShaderArrays, ConstantsAreFoundByTheirWholeNameInTheShadersTable)
{
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const std::vector<TABLE_CONSTANT> constants = {
        {"gWorld", 4, 4, nullptr}, {"gTint", 10, 1, tint}, {"gLights", 20, 6, nullptr}};
    const std::vector<unsigned char> code = WithConstantTable(Shader(PASS_THROUGH_VS), constants);
    const int shader = CreateVertexShaderFromMemory(code.data(), static_cast<int>(code.size()));
    ASSERT_GE(shader, 0);
    for (const TABLE_CONSTANT& c : constants) {
        EXPECT_EQ(FindShaderConstantRegister(c.Name, shader), c.Register) << c.Name;
        EXPECT_EQ(FindShaderConstantRegisterCount(c.Name, shader), c.Count) << c.Name;
        const float* found = FindShaderConstantDefaultValue(c.Name, shader);
        if (c.Default == nullptr) {
            EXPECT_EQ(found, nullptr) << c.Name;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.Name;
        EXPECT_EQ(std::memcmp(found, c.Default, sizeof tint), 0) << c.Name;
    }
    // A name matches whole: neither a prefix of one nor one with more after it.
    for (const char* name : {"gWorl", "gWorldX", "", "gtint"}) {
        EXPECT_EQ(FindShaderConstantRegister(name, shader), -1) << name;
        EXPECT_EQ(FindShaderConstantRegisterCount(name, shader), -1) << name;
        EXPECT_EQ(FindShaderConstantDefaultValue(name, shader), nullptr) << name;
    }
    // Code whose second word is no comment has no table.
    const std::vector<unsigned char> plain = Shader(PASS_THROUGH_VS);
    const int bare = CreateVertexShaderFromMemory(plain.data(), static_cast<int>(plain.size()));
    ASSERT_GE(bare, 0);
    EXPECT_EQ(FindShaderConstantRegister("gWorld", bare), -1);
    EXPECT_EQ(FindShaderConstantRegisterCount("gWorld", bare), -1);
    EXPECT_EQ(FindShaderConstantDefaultValue("gTint", bare), nullptr);
}

// This back-end makes vertex and pixel shaders only: code handed in as a geometry shader is refused with
// its message, and its handle does not stay behind.
TEST_F(D3D9UserShaderArrays, GeometryShadersAreRefusedAsAnUnsupportedKind)
{
    const std::vector<unsigned char> code = Shader(PASS_THROUGH_VS);
    const int handles = Handle_GetCount(HANDLE_TYPE_SHADER);
    int shader = 0;
    const std::wstring log = HarvoTest::CaptureLog(
        [&] { shader = CreateGeometryShaderFromMemory(code.data(), static_cast<int>(code.size())); });
    EXPECT_EQ(shader, -1);
    EXPECT_NE(log.find(L"対応していないタイプのシェーダーを作成しようとしました\n"), std::wstring::npos);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_SHADER), handles);
}

// Constant-buffer handles are a Direct3D 11 feature: every operation on one is refused here.
TEST_F(D3D9UserShaderArrays, ConstantBufferHandlesAreRefused)
{
    EXPECT_EQ(MakeShaderConstantBuffer(64), -1);
}

// The first shader target unbound gives drawing back to the screen: the device cannot draw without a first
// target, and the graph would go on taking what is drawn for the screen.
TEST_F(D3D9UserShaderArrays, TheFirstShaderTargetUnboundLeavesDrawingOnTheScreen)
{
    const int graph = HarvoTest::MakeRenderTarget(64, 32);
    FillGraph(graph, 0, 0, 0, 255);
    IDirect3DSurface9* screen = D3D9State.Targets[0];
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(BindShaderRenderTarget(0, graph, 0, 0), 0);
    ASSERT_NE(D3D9State.Targets[0], screen);
    // A mip level other than 0 keeps the call off the plain draw-target switch.
    ASSERT_EQ(BindShaderRenderTarget(0, -1, 0, 1), 0);
    EXPECT_EQ(D3D9State.Targets[0], screen);
    ASSERT_EQ(RenderBox(0, 0, 16, 16, MakeColorCode(0, 200, 100), 1), 0);
    int width = 0;
    const std::vector<PIXEL> onScreen = HarvoTest::ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(onScreen.empty());
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(onScreen, width, 8, 8), 0x00C864u));
    const std::vector<PIXEL> inGraph = HarvoTest::ReadD3D9Graph(graph, &width);
    ASSERT_EQ(width, 64);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(inGraph, width, 8, 8), 0x000000u)) << "the graph took nothing";
}

// Render target 1 takes the shader's second colour beside target 0; unbound, it keeps what it has.
TEST_F(D3D9UserShaderArrays, ASecondRenderTargetTakesThePixelShadersSecondColour)
{
    if (GraphicsState.Caps.RenderTargetCount < 2) GTEST_SKIP() << "the device draws into one target at a time";
    std::vector<unsigned char> code = Shader(TWO_TARGETS_PS);
    const int twoTargets = CreatePixelShaderFromMemory(code.data(), static_cast<int>(code.size()));
    ASSERT_GE(twoTargets, 0);
    ASSERT_EQ(BindPixelShader(twoTargets), 0);
    const int first = HarvoTest::MakeRenderTarget(64, 32), second = HarvoTest::MakeRenderTarget(64, 32);
    const int plain = HarvoTest::MakeSolidGraph(64, 32, 0, 0, 0);
    ASSERT_EQ(SetDrawTargetScreen(first), 0);
    ASSERT_EQ(BindShaderRenderTarget(1, second, 0, 0), 0);
    EXPECT_EQ(BindShaderRenderTarget(1, plain, 0, 0), -1) << "no render target";
    // The refused graph left the slot as it was.
    ASSERT_EQ(BindShaderRenderTarget(1, second, 0, 0), 0);
    FillGraph(first, 0, 0, 0, 255);
    FillGraph(second, 0, 0, 0, 255);
    auto drawBox = [](float left, COLOR_BGRA8 colour) {
        SHADER_VERTEX_2D v[4] = {};
        for (int i = 0; i < 4; i++) {
            v[i] = SHADER_VERTEX_2D{left + (i % 2 ? 16.0f : 0.0f), i / 2 ? 32.0f : 0.0f, 0.0f, 1.0f, colour, colour,
                                    0, 0, 0, 0};
        }
        const SHADER_VERTEX_2D list[6] = {v[0], v[1], v[2], v[2], v[1], v[3]};
        return RenderTriangleList2DShader(list, 2);
    };
    ASSERT_EQ(drawBox(0.0f, COLOR_BGRA8{0x10, 0x20, 0x30, 0xFF}), 0);
    ASSERT_EQ(BindShaderRenderTarget(1, -1, 0, 0), 0);
    EXPECT_EQ(D3D9State.Targets[1], nullptr);
    BindPixelShader(-1);
    code = Shader(VERTEX_COLOUR_PS);
    ASSERT_EQ(BindPixelShader(CreatePixelShaderFromMemory(code.data(), static_cast<int>(code.size()))), 0);
    ASSERT_EQ(drawBox(32.0f, COLOR_BGRA8{0x40, 0x50, 0x60, 0xFF}), 0);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    int width = 0;
    std::vector<PIXEL> a = HarvoTest::ReadD3D9Graph(first, &width), b = HarvoTest::ReadD3D9Graph(second, &width);
    ASSERT_EQ(width, 64);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(a, width, 8, 16), 0x302010u));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(b, width, 8, 16), 0x4080BFu)) << "(0.25, 0.5, 0.75) of the shader";
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(a, width, 40, 16), 0x605040u));
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(b, width, 40, 16), 0x000000u)) << "unbound while the second box drew";
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(b, width, 24, 16), 0x000000u));
}

} // namespace

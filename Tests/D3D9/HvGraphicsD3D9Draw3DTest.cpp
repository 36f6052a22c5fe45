// Drawing in the 3D scene on Direct3D 9 (fixed function): triangles cover the
// pixels of the other back-ends, depth testing, directional lighting and
// linear fog against values computed here, vertex and index buffer handles
// with their refused ranges and their runs drawn from the device or from
// memory, 3D lines and pixels in one batch, and a pixel's screen rectangle.
#include "HvD3D9TestSupport.h"
#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"

#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvTestCamera.h"
#include "HvTestEntries.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const int NO_GRAPH = -5;

class D3D9Scene : public D3D9Device {
protected:
    void SetUp() override
    {
        D3D9Device::SetUp();
        UsePixelOrthographicCamera();
        Height = GraphicsState.ScreenHeight;
    }

    // World point of pixel corner (x, y) at depth z.
    VEC3 At(float x, float y, float z = 0.0f) const { return VEC3{x, static_cast<float>(Height) - y, z}; }

    // The library started again on a plain Direct3D 9 device, the camera as before.
    void RestartOnPlainD3D9()
    {
        ASSERT_EQ(EndLibrary(), 0);
        RestoreD3D11Choice();
        StartOnD3D9(1);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        ASSERT_EQ(Direct3D9_IsEx(), 0);
        SetClearColor(0, 0, 0, 0);
        UsePixelOrthographicCamera();
    }

    // Two triangles over the pixel rectangle [x1, x2) x [y1, y2).
    void Rect(int x1, int y1, int x2, int y2, unsigned int color, float z = 0.0f)
    {
        VEC3 a = At(x1, y1, z), b = At(x2, y1, z), c = At(x1, y2, z), d = At(x2, y2, z);
        ASSERT_EQ(RenderTriangle3D(a, b, c, color, 1), 0);
        ASSERT_EQ(RenderTriangle3D(c, b, d, color, 1), 0);
    }

    int Height = 0;
};

VERTEX_3D_NORMAL LitVertex(VEC3 p, VEC3 normal)
{
    VERTEX_3D_NORMAL v = {};
    v.Position = p;
    v.Normal = normal;
    v.Diffuse = COLOR_BGRA8{255, 255, 255, 255};
    v.Specular = COLOR_BGRA8{0, 0, 0, 0};
    return v;
}

// A 16 x 16 graph of colour (x * 16, y * 16, 128) at pixel (x, y).
int MakeGridGraph()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(16, 16, &image) < 0) return -1;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) BaseImage_SetPixelRGBA(&image, x, y, x * 16, y * 16, 128, 255);
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

} // namespace

TEST_F(D3D9Scene, TrianglesCoverTheHalfOpenPixelRectangleOfTheOtherBackEnds)
{
    Rect(100, 50, 200, 120, MakeColorCode(0, 200, 100));
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int y : {49, 50, 85, 119, 120}) {
        for (int x : {99, 100, 150, 199, 200}) {
            bool inside = x >= 100 && x < 200 && y >= 50 && y < 120;
            EXPECT_TRUE(Near(HarvoTest::At(p, width, x, y), 0, inside ? 200 : 0, inside ? 100 : 0, 0)) << x << ", " << y;
        }
    }
}

TEST_F(D3D9Scene, DepthTestKeepsTheNearerSurfaceInEitherOrder)
{
    ASSERT_EQ(EnableDepthTest3D(1), 0);
    ASSERT_EQ(EnableDepthWrite3D(1), 0);
    // Near red first, far green over it; then far blue, near white over it.
    Rect(10, 10, 60, 60, MakeColorCode(255, 0, 0), 100.0f);
    Rect(30, 10, 90, 60, MakeColorCode(0, 255, 0), 900.0f);
    Rect(10, 100, 60, 150, MakeColorCode(0, 0, 255), 900.0f);
    Rect(30, 100, 90, 150, MakeColorCode(255, 255, 255), 100.0f);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 45, 30), 255, 0, 0, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 75, 30), 0, 255, 0, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 20, 120), 0, 0, 255, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 45, 120), 255, 255, 255, 0));
    // 2D drawing keeps its own (off) depth settings afterwards.
    ASSERT_EQ(RenderBox(40, 20, 50, 30, MakeColorCode(9, 9, 9), 1), 0);
    p = ReadD3D9DrawTarget(&width);
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 45, 25), 9, 9, 9, 0));
}

TEST_F(D3D9Scene, DirectionalLightShadesByTheCosineOfTheNormal)
{
    const FLOAT_COLOR black = {0, 0, 0, 0};
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetDefaultLightDiffuse(FLOAT_COLOR{1.0f, 0.5f, 0.25f, 1.0f}), 0);
    ASSERT_EQ(SetDefaultLightAmbient(black), 0);
    ASSERT_EQ(SetDefaultLightSpecular(black), 0);
    ASSERT_EQ(SetAmbientLightColor(black), 0);
    ASSERT_EQ(EnableLighting(1), 0);
    // Facing the light, and turned by acos(0.6) away from it.
    const struct {
        int X;
        VEC3 Normal;
        float Cosine;
    } faces[] = {{20, {0, 0, -1}, 1.0f}, {120, {0, 0.8f, -0.6f}, 0.6f}, {220, {0, 0, 1}, 0.0f}};
    for (const auto& f : faces) {
        VEC3 a = At(f.X, 20), b = At(f.X + 60, 20), c = At(f.X, 80), d = At(f.X + 60, 80);
        const VERTEX_3D_NORMAL quad[6] = {LitVertex(a, f.Normal), LitVertex(b, f.Normal), LitVertex(c, f.Normal),
                                          LitVertex(c, f.Normal), LitVertex(b, f.Normal), LitVertex(d, f.Normal)};
        ASSERT_EQ(RenderPrimitives3D(quad, 6, 4, NO_GRAPH, 0), 0);
    }
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (const auto& f : faces) {
        auto level = [&](float light) { return static_cast<int>(std::lround(255.0f * light * f.Cosine)); };
        EXPECT_TRUE(Near(HarvoTest::At(p, width, f.X + 30, 50), level(1.0f), level(0.5f), level(0.25f), 2))
            << f.X << ": " << HarvoTest::At(p, width, f.X + 30, 50).R << " " << HarvoTest::At(p, width, f.X + 30, 50).G;
    }
}

// The fixed-function stages light a face by the direction of its normals, whatever their length, as the
// built-in shaders and Direct3D 11 do.
TEST_F(D3D9Scene, LongNormalsLightAsUnitOnes)
{
    const FLOAT_COLOR black = {0, 0, 0, 0};
    ASSERT_EQ(SetUseShadersOnD3D9(FALSE), 0);
    ASSERT_EQ(SetDefaultLightDirectional(VEC3{0, 0, 1}), 0);
    ASSERT_EQ(SetDefaultLightDiffuse(FLOAT_COLOR{1.0f, 0.5f, 0.25f, 1.0f}), 0);
    ASSERT_EQ(SetDefaultLightAmbient(black), 0);
    ASSERT_EQ(SetDefaultLightSpecular(black), 0);
    ASSERT_EQ(SetAmbientLightColor(black), 0);
    ASSERT_EQ(EnableLighting(1), 0);
    // Turned by acos(0.6) from the light, at unit length and three times as long.
    const VEC3 normals[2] = {{0, 0.8f, -0.6f}, {0, 2.4f, -1.8f}};
    for (int i = 0; i < 2; i++) {
        const int x = 20 + 100 * i;
        VEC3 a = At(x, 20), b = At(x + 60, 20), c = At(x, 80), d = At(x + 60, 80);
        const VEC3 n = normals[i];
        const VERTEX_3D_NORMAL quad[6] = {LitVertex(a, n), LitVertex(b, n), LitVertex(c, n),
                                          LitVertex(c, n), LitVertex(b, n), LitVertex(d, n)};
        ASSERT_EQ(RenderPrimitives3D(quad, 6, 4, NO_GRAPH, 0), 0);
    }
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_EQ(SetUseShadersOnD3D9(TRUE), 0);
    ASSERT_FALSE(p.empty());
    auto level = [](float light) { return static_cast<int>(std::lround(255.0f * light * 0.6f)); };
    for (int i = 0; i < 2; i++) {
        const PIXEL got = HarvoTest::At(p, width, 50 + 100 * i, 50);
        EXPECT_TRUE(Near(got, level(1.0f), level(0.5f), level(0.25f), 2)) << i << ": " << got.R << " " << got.G;
    }
}

// The fog and lighting switches reach the device when they are set; each drawing then sets them for its
// kind: a 2D box draws without either, a 3D triangle with fog.
TEST_F(D3D9Scene, FogAndLightingSwitchesReachTheDeviceAtOnce)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    auto state = [device](D3DRENDERSTATETYPE type) {
        DWORD value = 0;
        device->GetRenderState(type, &value);
        return value;
    };
    const DWORD on = TRUE, off = FALSE;
    ASSERT_EQ(EnableFog(1), 0);
    EXPECT_EQ(state(D3DRS_FOGENABLE), on);
    ASSERT_EQ(EnableLighting(0), 0);
    EXPECT_EQ(state(D3DRS_LIGHTING), off);
    ASSERT_EQ(EnableLighting(1), 0);
    EXPECT_EQ(state(D3DRS_LIGHTING), on);
    ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(255, 255, 255), 1), 0);
    Graphics_Platform_FlushVertexBatch(0);
    EXPECT_EQ(state(D3DRS_FOGENABLE), off);
    EXPECT_EQ(state(D3DRS_LIGHTING), off);
    Rect(10, 10, 20, 20, MakeColorCode(255, 255, 255));
    Graphics_Platform_FlushVertexBatch(0);
    EXPECT_EQ(state(D3DRS_FOGENABLE), on);
    ASSERT_EQ(EnableFog(0), 0);
    EXPECT_EQ(state(D3DRS_FOGENABLE), off);
}

// A shadow map's depth texture shown in a rectangle of the screen: the map cleared by its rendering holds the
// far depth 1.0 everywhere, red at full strength; an invalid handle is refused.
TEST_F(D3D9Scene, AShadowMapShowsItsDepthInARectangle)
{
    int map = CreateShadowMap(64, 32);
    ASSERT_GE(map, 0);
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    ASSERT_EQ(EndShadowMapRendering(), 0);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderShadowMapTexture(map, 100, 50, 228, 114), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int wrong = 0;
    for (int y = 40; y < 124; y++) {
        for (int x = 90; x < 240; x++) {
            bool inside = x >= 100 && x < 228 && y >= 50 && y < 114;
            wrong += HarvoTest::At(p, width, x, y).R != (inside ? 255 : 0);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(RenderShadowMapTexture(map + 77, 0, 0, 10, 10), -1);
    EXPECT_EQ(DisposeShadowMap(map), 0);
}

TEST_F(D3D9Scene, LinearFogMixesByViewDepth)
{
    const int LINEAR = 3;
    ASSERT_EQ(EnableFog(1), 0);
    ASSERT_EQ(SetFogFormula(LINEAR), 0);
    ASSERT_EQ(ChangeFogColor(0, 0, 255), 0);
    ASSERT_EQ(SetFogRange(500.0f, 1500.0f), 0);
    // The camera stands at z = -1000: depth 1000 + z.
    const float depths[] = {-400.0f, 0.0f, 300.0f};
    for (int i = 0; i < 3; i++) Rect(20 + 80 * i, 20, 80 + 80 * i, 80, MakeColorCode(255, 0, 0), depths[i]);
    // 2D drawing is never fogged.
    ASSERT_EQ(RenderBox(300, 20, 340, 80, MakeColorCode(255, 0, 0), 1), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int i = 0; i < 3; i++) {
        float depth = 1000.0f + depths[i];
        float f = (1500.0f - depth) / 1000.0f;
        f = f > 1.0f ? 1.0f : f;
        int red = static_cast<int>(std::lround(255.0f * f));
        const PIXEL& got = HarvoTest::At(p, width, 50 + 80 * i, 50);
        EXPECT_TRUE(Near(got, red, 0, 255 - red, 2)) << i << ": " << got.R << " " << got.B;
    }
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 320, 50), 255, 0, 0, 0));
}

TEST_F(D3D9Scene, BufferHandlesDrawFromTheDeviceAndRefuseRangesOutside)
{
    ASSERT_EQ(EnableLighting(0), 0);
    VEC3 n = {0, 0, -1};
    const VERTEX_3D_NORMAL corners[4] = {LitVertex(At(40, 30), n), LitVertex(At(140, 30), n), LitVertex(At(40, 90), n),
                                         LitVertex(At(140, 90), n)};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    int vertices = MakeVertexBuffer(4, 0);
    int list = MakeIndexBuffer(6, 0);
    ASSERT_GE(vertices, 0);
    ASSERT_GE(list, 0);
    ASSERT_EQ(WriteVertexBufferData(0, corners, 4, vertices), 0);
    ASSERT_EQ(WriteIndexBufferData(0, indices, 6, list), 0);
    const BUFFER_HANDLE* record = reinterpret_cast<const BUFFER_HANDLE*>(Graphics_GetTypedHandle(vertices, HANDLE_TYPE_VERTEXBUFFER, 0));
    ASSERT_NE(record, nullptr);
    EXPECT_NE(*record->BackEnd, nullptr);
    ASSERT_EQ(RenderIndexedVertexBuffer(vertices, list, 4, NO_GRAPH, 0), 0);
    // Ranges past either buffer are refused and draw nothing.
    EXPECT_EQ(RenderVertexBufferRange(vertices, 4, 2, 3, NO_GRAPH, 0), -1);
    EXPECT_EQ(RenderIndexedVertexBufferRange(vertices, list, 4, 0, 0, 4, 3, 6, NO_GRAPH, 0), -1);
    EXPECT_EQ(RenderIndexedVertexBufferRange(vertices, list, 4, 1, 0, 4, 0, 6, NO_GRAPH, 0), -1);
    // So are primitive types outside 1-6, and a buffer of the application's vertices (type 1), whose layout
    // the built-in pipeline does not know.
    for (int type : {0, 7, -1}) {
        EXPECT_EQ(RenderVertexBuffer(vertices, type, NO_GRAPH, 0), -1) << type;
        EXPECT_EQ(RenderIndexedVertexBuffer(vertices, list, type, NO_GRAPH, 0), -1) << type;
    }
    int own = MakeVertexBuffer(4, 1);
    ASSERT_GE(own, 0);
    EXPECT_EQ(RenderVertexBuffer(own, 4, NO_GRAPH, 0), -1);
    EXPECT_EQ(RenderIndexedVertexBuffer(own, list, 4, NO_GRAPH, 0), -1);
    EXPECT_EQ(DisposeVertexBuffer(own), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int y : {29, 30, 89, 90}) {
        for (int x : {39, 40, 139, 140}) {
            bool inside = x >= 40 && x < 140 && y >= 30 && y < 90;
            EXPECT_TRUE(Near(HarvoTest::At(p, width, x, y), inside ? 255 : 0, inside ? 255 : 0, inside ? 255 : 0, 0))
                << x << ", " << y;
        }
    }
    EXPECT_EQ(DisposeVertexBuffer(vertices), 0);
    EXPECT_EQ(DisposeIndexBuffer(list), 0);
}

// The device buffer takes a run of elements only when the whole run lies inside it: a lock reaching past
// its end is not asked for.
TEST_F(D3D9Scene, DeviceBufferFillsPastTheEndAreRefused)
{
    int vertices = MakeVertexBuffer(16, 0);
    int list = MakeIndexBuffer(16, 0);
    ASSERT_GE(vertices, 0);
    ASSERT_GE(list, 0);
    VERTEX_BUFFER_HANDLE* vertexRecord = Graphics_GetVertexBufferRecord(vertices, 0);
    INDEX_BUFFER_HANDLE* indexRecord = Graphics_GetIndexBufferRecord(list, 0);
    ASSERT_NE(vertexRecord, nullptr);
    ASSERT_NE(indexRecord, nullptr);
    const std::vector<uint8_t> data(17 * 64, 0xAB);
    struct RUN {
        int First, Count, Result;
    };
    const RUN runs[] = {{13, 3, 0}, {0, 16, 0}, {14, 3, -1}, {16, 1, -1}, {-1, 2, -1}, {0, 17, -1}};
    for (const RUN& r : runs) {
        EXPECT_EQ(Graphics_Platform_SetVertexBufferData(vertexRecord, r.First, data.data(), r.Count), r.Result)
            << "vertices " << r.First << ", " << r.Count;
        EXPECT_EQ(Graphics_Platform_SetIndexBufferData(indexRecord, r.First, data.data(), r.Count), r.Result)
            << "indices " << r.First << ", " << r.Count;
    }
    EXPECT_EQ(DisposeVertexBuffer(vertices), 0);
    EXPECT_EQ(DisposeIndexBuffer(list), 0);
}

// A device buffer of no bytes is refused by the device as on Direct3D 11: the creation fails with the
// back-end's message and leaves no handle behind.
TEST_F(D3D9Scene, EmptyBufferHandlesAreRefused)
{
    struct CASE {
        bool Vertex;
        const wchar_t* Message;
    };
    const CASE cases[] = {{true, L"頂点バッファの作成に失敗しました"}, {false, L"インデックスバッファの作成に失敗しました"}};
    for (int plain : {0, 1}) {
        if (plain) RestartOnPlainD3D9();
        for (const CASE& c : cases) {
            const int type = c.Vertex ? HANDLE_TYPE_VERTEXBUFFER : HANDLE_TYPE_INDEXBUFFER;
            const int before = Handle_GetCount(type);
            int made = 0;
            const std::wstring log =
                CaptureLog([&] { made = c.Vertex ? MakeVertexBuffer(0, 0) : MakeIndexBuffer(0, 0); });
            EXPECT_EQ(made, -1) << plain << " " << c.Vertex;
            EXPECT_NE(log.find(c.Message), std::wstring::npos) << plain << " " << c.Vertex;
            EXPECT_EQ(Handle_GetCount(type), before) << plain << " " << c.Vertex;
        }
    }
}

// A run of a buffer pair starts at its base vertex and first index whether it is drawn from the device
// buffers or, when the vertex buffer has none, from the handles' memory copies; without a graph the white
// texture leaves the vertex colour as it is.
TEST_F(D3D9Scene, IndexedBufferRunsStartAtTheBaseVertexAndFirstIndexOnEitherPath)
{
    const VEC3 n = {0, 0, -1};
    VERTEX_3D_NORMAL corners[8] = {LitVertex(At(20, 20), n),   LitVertex(At(60, 20), n),   LitVertex(At(20, 60), n),
                                   LitVertex(At(60, 60), n),   LitVertex(At(100, 100), n), LitVertex(At(140, 100), n),
                                   LitVertex(At(100, 140), n), LitVertex(At(140, 140), n)};
    for (VERTEX_3D_NORMAL& v : corners) v.Diffuse = COLOR_BGRA8{50, 100, 200, 255};
    // The first six indices make no area: a run that ignored the first index would draw nothing.
    const uint16_t indices[12] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 1, 3};
    struct CASE {
        bool Plain, FromMemory;
    };
    for (const CASE c : {CASE{false, false}, CASE{false, true}, CASE{true, false}, CASE{true, true}}) {
        const bool fromMemory = c.FromMemory;
        SCOPED_TRACE(std::string(c.Plain ? "plain 9, " : "9Ex, ") + (fromMemory ? "memory copies" : "device buffers"));
        if (c.Plain && !fromMemory) {
            ASSERT_NO_FATAL_FAILURE(RestartOnPlainD3D9());
        }
        ASSERT_EQ(EnableLighting(0), 0);
        ASSERT_EQ(ClearDrawTarget(nullptr), 0);
        int vertices = MakeVertexBuffer(8, 0);
        int list = MakeIndexBuffer(12, 0);
        ASSERT_GE(vertices, 0);
        ASSERT_GE(list, 0);
        ASSERT_EQ(WriteVertexBufferData(0, corners, 8, vertices), 0);
        ASSERT_EQ(WriteIndexBufferData(0, indices, 12, list), 0);
        VERTEX_BUFFER_HANDLE* record = Graphics_GetVertexBufferRecord(vertices, 0);
        ASSERT_NE(record, nullptr);
        if (fromMemory) {
            ASSERT_EQ(Graphics_Platform_ReleaseVertexBuffer(record), 0);
        }
        EXPECT_EQ(*record->BackEnd == nullptr, fromMemory);
        ASSERT_EQ(RenderIndexedVertexBufferRange(vertices, list, PRIMITIVE_TRIANGLE_LIST, 4, 0, 4, 6, 6, NO_GRAPH, 0),
                  0);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(p.empty());
        struct PROBE {
            int X, Y;
            bool Inside;
        };
        const PROBE probes[] = {{100, 100, true}, {139, 139, true}, {99, 120, false},
                                {140, 120, false}, {40, 40, false}, {120, 141, false}};
        for (const PROBE& q : probes) {
            EXPECT_TRUE(Near(HarvoTest::At(p, width, q.X, q.Y), q.Inside ? 200 : 0, q.Inside ? 100 : 0,
                             q.Inside ? 50 : 0))
                << q.X << ", " << q.Y;
        }
        EXPECT_EQ(DisposeVertexBuffer(vertices), 0);
        EXPECT_EQ(DisposeIndexBuffer(list), 0);
    }
}

TEST_F(D3D9Scene, LinesAndPixelsShareOneBatchAfterA2DBox)
{
    ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(1, 2, 3), 1), 0);
    int before = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderLine3D(At(10.5f, 200.5f), At(90.5f, 200.5f), MakeColorCode(255, 255, 0)), 0);
    // The box went when the kind changed.
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1);
    ASSERT_EQ(RenderLine3D(At(10.5f, 210.5f), At(90.5f, 210.5f), MakeColorCode(255, 255, 0)), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 50, 200), 255, 255, 0, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 50, 210), 255, 255, 0, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 50, 205), 0, 0, 0, 0));
}

// Asked only for its screen rectangle, a 3D pixel reports the whole pixels around its projection, one
// either way, and draws nothing: the batch keeps what waits in it.
TEST_F(D3D9Scene, APixelAskedForItsRectangleReportsItAndDrawsNothing)
{
    ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(1, 2, 3), 1), 0);
    const int before = GraphicsState.DrawCallCount;
    const VEC3 point = At(10.7f, 20.2f);
    RECT rect = {};
    ASSERT_EQ(Graphics_Platform_DrawPixel3D(&point, static_cast<int>(MakeColorCode(255, 255, 255)), 0, &rect), 0);
    EXPECT_EQ(rect.left, 9);
    EXPECT_EQ(rect.top, 19);
    EXPECT_EQ(rect.right, 11);
    EXPECT_EQ(rect.bottom, 21);
    EXPECT_EQ(GraphicsState.DrawCallCount, before);
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1) << "the box still waited";
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int y = 18; y <= 22; y++)
        for (int x = 8; x <= 12; x++) EXPECT_TRUE(Near(HarvoTest::At(p, width, x, y), 0, 0, 0, 0)) << x << ", " << y;
}

// Facing the orthographic camera, a billboard 16 units wide around its centre covers the graph's pixels one to
// one, upright, and mirrored with the flip.
TEST_F(D3D9Scene, BillboardsFaceTheCameraTexelForPixel)
{
    int graph = MakeGridGraph();
    ASSERT_NE(graph, -1);
    ASSERT_EQ(RenderGraphBillboard(At(48, 38), 0.5f, 0.5f, 16.0f, 0.0f, graph, 0, 0, 0), 0);
    ASSERT_EQ(RenderGraphBillboard(At(108, 38), 0.5f, 0.5f, 16.0f, 0.0f, graph, 0, 1, 0), 0);
    // The quadrangle form with the corners of the plain one.
    ASSERT_EQ(RenderGraphBillboardQuad(At(168, 38), -8, 8, 8, 8, 8, -8, -8, -8, graph, 0), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int y : {0, 7, 15}) {
        for (int x : {0, 5, 15}) {
            EXPECT_TRUE(Near(HarvoTest::At(p, width, 40 + x, 30 + y), x * 16, y * 16, 128, 1)) << x << ", " << y;
            EXPECT_TRUE(Near(HarvoTest::At(p, width, 100 + x, 30 + y), (15 - x) * 16, y * 16, 128, 1)) << x << ", " << y;
            EXPECT_TRUE(Near(HarvoTest::At(p, width, 160 + x, 30 + y), x * 16, y * 16, 128, 1)) << x << ", " << y;
        }
    }
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 39, 38), 0, 0, 0, 0));
    EXPECT_TRUE(Near(HarvoTest::At(p, width, 56, 38), 0, 0, 0, 0));
    DisposeGraph(graph, 0);
}

// The shadow switch the graphics core hands over draws the pending batch only when it changes: a run of
// equal switches leaves the boxes waiting in the batch.
TEST_F(D3D9Scene, AnUnchangedShadowSwitchKeepsTheBatch)
{
    ASSERT_EQ(Graphics_Platform_SetLightingShaderFlag(1), 0);
    ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(1, 2, 3), 1), 0);
    const int before = GraphicsState.DrawCallCount;
    EXPECT_EQ(Graphics_Platform_SetLightingShaderFlag(1), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before) << "the same switch again";
    EXPECT_EQ(Graphics_Platform_SetLightingShaderFlag(0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1) << "a changed switch draws the box first";
}

// A blend setter handed the values it already holds leaves the boxes waiting in the batch; the next box
// under a changed value is drawn apart from them.
TEST_F(D3D9Scene, UnchangedBlendSettersKeepTheBatch)
{
    struct CASE {
        const char* Name;
        std::function<int(int)> Set;
    };
    const CASE cases[] = {
        {"alpha test", [](int v) { return Graphics_Platform_SetAlphaTestMode(D3DCMP_GREATER, v); }},
        {"blend mode", [](int v) { return Graphics_Platform_SetBlendMode(DRAW_BLEND_ALPHA, v); }},
        {"custom blend", [](int v) { return Graphics_Platform_SetCustomBlendMode(1, 4, 5, 0, 1, 0, 0, v); }},
    };
    for (const CASE& c : cases) {
        ASSERT_EQ(c.Set(200), 0) << c.Name;
        ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(1, 2, 3), 1), 0);
        const int before = GraphicsState.DrawCallCount;
        EXPECT_EQ(c.Set(200), 0) << c.Name;
        ASSERT_EQ(RenderBox(8, 0, 12, 4, MakeColorCode(1, 2, 3), 1), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, before) << c.Name << ": the same values again";
        EXPECT_EQ(c.Set(100), 0) << c.Name;
        ASSERT_EQ(RenderBox(16, 0, 20, 4, MakeColorCode(1, 2, 3), 1), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, before + 1) << c.Name << ": a changed value draws the boxes first";
        Graphics_Platform_SetAlphaTestMode(-1, 0);
        Graphics_Platform_SetBlendMode(DRAW_BLEND_NONE, 255);
    }
}

// Every indexed body hands a run of no whole primitive on to the device and counts the call; an index past
// the vertices, which the device would read beyond the array for, and a type outside 1-6 are refused.
TEST_F(D3D9Scene, IndexedDrawsCountARunOfNoPrimitiveAndRefuseStrayIndices)
{
    VERTEX2D flat[4] = {};
    VERTEX_3D plain[4] = {};
    VERTEX3D lit[4] = {};
    for (int i = 0; i < 4; i++) {
        flat[i].X = 10.0f + i * 5;
        flat[i].Rhw = 1.0f;
        plain[i].Position = At(10.0f + i * 5, 10.0f);
        static_cast<VERTEX_3D_NORMAL&>(lit[i]) = LitVertex(At(10.0f + i * 5, 10.0f), VEC3{0, 0, -1});
    }
    const int vb = MakeVertexBuffer(4, 0), ib = MakeIndexBuffer(4, 0);
    ASSERT_GE(vb, 0);
    ASSERT_GE(ib, 0);
    ASSERT_EQ(WriteVertexBufferData(0, lit, 4, vb), 0);
    struct CASE {
        const char* Name;
        std::function<int(const uint16_t*, int, int)> Draw;
    };
    const CASE cases[] = {
        {"2D", [&](const uint16_t* i, int n, int type) {
             return Graphics_Platform_DrawIndexedPrimitive2D(flat, 4, i, n, type, nullptr, 0);
         }},
        {"3D", [&](const uint16_t* i, int n, int type) {
             return Graphics_Platform_DrawIndexedPrimitive3DSimple(plain, 4, i, n, type, nullptr, 0);
         }},
        {"lit", [&](const uint16_t* i, int n, int type) {
             return Graphics_Platform_DrawIndexedPrimitive3D(lit, 4, i, n, type, nullptr, 0);
         }},
        {"buffers", [&](const uint16_t* i, int n, int type) {
             if (WriteIndexBufferData(0, i, n, ib) != 0) return -2;
             return RenderIndexedVertexBufferRange(vb, ib, type, 0, 0, 4, 0, n, NO_GRAPH, 0);
         }},
    };
    const uint16_t two[2] = {0, 1}, stray[3] = {0, 1, 4}, three[3] = {0, 1, 2};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        const int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(c.Draw(two, 2, PRIMITIVE_TRIANGLE_STRIP), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1) << "a strip of two indices is still a call";
        if (std::string(c.Name) != "buffers") EXPECT_EQ(c.Draw(stray, 3, PRIMITIVE_TRIANGLE_LIST), -1);
        for (int type : {0, 7}) EXPECT_EQ(c.Draw(three, 3, type), -1) << type;
    }
    EXPECT_EQ(DisposeVertexBuffer(vb), 0);
    EXPECT_EQ(DisposeIndexBuffer(ib), 0);
}

// The plain array bodies hand a run of no whole primitive on to the device as well and count the call.
TEST_F(D3D9Scene, PlainDrawsCountARunOfNoPrimitive)
{
    VERTEX2D flat[2] = {};
    VERTEX_3D plain[2] = {};
    VERTEX3D lit[2] = {};
    for (int i = 0; i < 2; i++) {
        flat[i].X = 10.0f + i * 5;
        flat[i].Rhw = 1.0f;
        plain[i].Position = At(10.0f + i * 5, 10.0f);
        static_cast<VERTEX_3D_NORMAL&>(lit[i]) = LitVertex(At(10.0f + i * 5, 10.0f), VEC3{0, 0, -1});
    }
    const int vb = MakeVertexBuffer(2, 0);
    ASSERT_GE(vb, 0);
    ASSERT_EQ(WriteVertexBufferData(0, lit, 2, vb), 0);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"2D", [&] { return Graphics_Platform_DrawPrimitive2D(flat, 2, PRIMITIVE_TRIANGLE_STRIP, nullptr, 0, 0, 0, 0, 0); }},
        {"2D none", [&] { return Graphics_Platform_DrawPrimitive2D(flat, 0, PRIMITIVE_TRIANGLE_LIST, nullptr, 0, 0, 0, 0, 0); }},
        {"3D", [&] { return Graphics_Platform_DrawPrimitive3DSimple(plain, 2, PRIMITIVE_TRIANGLE_STRIP, nullptr, 0); }},
        {"lit", [&] { return Graphics_Platform_DrawPrimitive3D(lit, 2, PRIMITIVE_TRIANGLE_STRIP, nullptr, 0); }},
        {"buffer", [&] { return RenderVertexBufferRange(vb, PRIMITIVE_TRIANGLE_STRIP, 0, 2, NO_GRAPH, 0); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        const int calls = GraphicsState.DrawCallCount;
        EXPECT_EQ(c.Draw(), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1) << "a strip of two vertices is still a call";
    }
    EXPECT_EQ(DisposeVertexBuffer(vb), 0);
}

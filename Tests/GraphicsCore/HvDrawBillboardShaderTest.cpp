// The billboard of the application's shaders as it reaches a recording
// back-end: six vertices laid in the camera plane from the graph's first
// texture tile, turned by the angle, with the tile's texture coordinates
// exchanged by the flips; the graph bound as shader texture 0; the refusals.
#include "HvGraphicsCoreFixture.h"

#include "HvGraphicsShader.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoPrimitive.h"
#include "Public/HarvoShader.h"

#include <vector>

using namespace Harvo;

namespace {

std::vector<SHADER_VERTEX_3D> Submitted;
int DevicePresent;

class ShaderBillboard : public HarvoTest::RecordingBackEnd {
protected:
    void SetUp() override
    {
        HarvoTest::RecordingBackEnd::SetUp();
        SystemFlags.Started = 1;
        GraphicsDrawState.DrawTargetWidth = 640;
        GraphicsDrawState.DrawTargetHeight = 480;
        Graphics_ResetCameraForDrawScreen();
        Submitted.clear();
        DevicePresent = 1;
        GraphicsD3D11Bodies.IsDeviceCreated = [] { return DevicePresent; };
        GraphicsD3D11Bodies.DrawShaderPrimitive3D = [](VERTEX3DSHADER* vertices, int count, int) {
            Submitted.assign(vertices, vertices + count);
            return 0;
        };
        // A 100 x 50 graph whose first tile shows the texture part (0.1, 0.2) - (0.6, 0.45).
        Graph = MakeGraph(100, 50);
        GRAPH_HANDLE* g = Graphics_GetGraphRecord(Graph, 0);
        g->WidthF = 100;
        g->HeightF = 50;
        g->DrawInfoCount = 1;
        const GRAPH_DRAW_VERTEX corners[4] = {{0, 0, 0.1f, 0.2f}, {100, 0, 0.6f, 0.2f}, {0, 50, 0.1f, 0.45f},
                                              {100, 50, 0.6f, 0.45f}};
        for (int i = 0; i < 4; i++) g->DrawInfo[0].Vertex[i] = corners[i];
    }

    void TearDown() override
    {
        BindShaderTexture(0, -1);
        DeleteGraph(Graph);
        HarvoTest::RecordingBackEnd::TearDown();
    }

    int Graph = -1;
};

struct CORNER {
    float X, Y, U, V;
};

} // namespace

TEST_F(ShaderBillboard, VerticesLieInTheCameraPlaneWithTheTilesCoordinates)
{
    // The screen camera looks along +z with y up: the camera plane's axes are the world's x and y.
    const VEC3 position = {10, 20, 30};
    struct CASE {
        const char* Name;
        float Angle;
        int FlipX, FlipY;
        // Top-left, top-right, bottom-left, bottom-right.
        CORNER Corners[4];
    };
    const CASE cases[] = {
        {"plain", 0, 0, 0, {{-1, 0.5f, 0.1f, 0.2f}, {1, 0.5f, 0.6f, 0.2f}, {-1, -0.5f, 0.1f, 0.45f},
                            {1, -0.5f, 0.6f, 0.45f}}},
        {"flipped", 0, 1, 1, {{-1, 0.5f, 0.6f, 0.45f}, {1, 0.5f, 0.1f, 0.45f}, {-1, -0.5f, 0.6f, 0.2f},
                              {1, -0.5f, 0.1f, 0.2f}}},
        // A quarter turn anticlockwise: (x, y) goes to (-y, x).
        {"turned", 1.5707964f, 0, 0, {{-0.5f, -1, 0.1f, 0.2f}, {-0.5f, 1, 0.6f, 0.2f}, {0.5f, -1, 0.1f, 0.45f},
                                      {0.5f, 1, 0.6f, 0.45f}}},
    };
    const int order[6] = {0, 1, 2, 3, 2, 1};
    for (const CASE& c : cases) {
        Submitted.clear();
        ASSERT_EQ(RenderGraphBillboardShader(position, 0.5f, 0.5f, 2, c.Angle, Graph, 1, c.FlipX, c.FlipY), 0);
        ASSERT_EQ(Submitted.size(), 6u) << c.Name;
        for (int i = 0; i < 6; i++) {
            const SHADER_VERTEX_3D& v = Submitted[i];
            const CORNER& e = c.Corners[order[i]];
            EXPECT_NEAR(v.Position.x, position.x + e.X, 1e-5) << c.Name << " " << i;
            EXPECT_NEAR(v.Position.y, position.y + e.Y, 1e-5) << c.Name << " " << i;
            EXPECT_NEAR(v.Position.z, position.z, 1e-5) << c.Name << " " << i;
            EXPECT_EQ(v.U, e.U) << c.Name << " " << i;
            EXPECT_EQ(v.V, e.V) << c.Name << " " << i;
            EXPECT_EQ(v.Diffuse.R, 255);
            EXPECT_EQ(v.Diffuse.A, 255);
            EXPECT_EQ(v.Normal.x, 0.0f);
        }
    }
    EXPECT_EQ(ShaderDrawBindings.Textures[0], Graph) << "the graph stays bound as texture 0";
}

TEST_F(ShaderBillboard, RefusalsAndTheEmptyDrawArea)
{
    const VEC3 position = {0, 0, 0};
    EXPECT_EQ(RenderGraphBillboardShader(position, 0.5f, 0.5f, 2, 0, Graph + 1000, 1, 0, 0), -1);
    DevicePresent = 0;
    EXPECT_EQ(RenderGraphBillboardShader(position, 0.5f, 0.5f, 2, 0, Graph, 1, 0, 0), -1);
    DevicePresent = 1;
    GraphicsDrawState.DrawAreaEmpty = 1;
    EXPECT_EQ(RenderGraphBillboardShader(position, 0.5f, 0.5f, 2, 0, Graph, 1, 0, 0), 0);
    GraphicsDrawState.DrawAreaEmpty = 0;
    SystemFlags.Started = 0;
    EXPECT_EQ(RenderGraphBillboardShader(position, 0.5f, 0.5f, 2, 0, Graph, 1, 0, 0), -1);
    EXPECT_TRUE(Submitted.empty());
}

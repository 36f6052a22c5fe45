// Block-compressed graphs with mip levels whose size is no multiple of 4,
// made from hand-built DDS files (DXT1 and DXT5, single images and cube maps,
// every level of every face one colour of its own): drawn at their size, and
// every level of every face sampled by a test pixel shader, on each back-end
// that has the path; each pixel read back is compared with the colour the
// file gives that face and level.
#include "HvDrawTestSupport.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"
#include "../../Source/Library/Public/HarvoShader.h"
#include "HvTestBlockDds.h"
#include "HvTestShaderArchive.h"

#include <cstdlib>
#include <vector>

namespace Harvo {
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

using namespace Harvo;
using HarvoTest::BLOCK_COLOUR;
using HarvoTest::FaceLevelColour;
using HarvoTest::PIXEL;

namespace {

// Entries of this folder's HvTestShaders.txt, in its order.
enum { LEVEL_PS_D3D11, CUBE_LEVEL_PS_D3D11, LEVEL_PS_D3D9, CUBE_LEVEL_PS_D3D9, SHADER_COUNT };

// Devices decode 5- and 6-bit fields by repeating their bits, the library by dividing: a step apart at most.
bool Shows(const PIXEL& got, const BLOCK_COLOUR& want)
{
    return std::abs(got.R - want.R()) <= 2 && std::abs(got.G - want.G()) <= 2 && std::abs(got.B - want.B()) <= 2;
}

struct CASE {
    int Kind, Width, Height;
};

const CASE CASES[] = {{1, 9, 9}, {5, 9, 9}, {1, 5, 3}, {5, 5, 3}};

class CompressedLevels : public HarvoTest::DrawDevice {
protected:
    void TearDown() override
    {
        BindShaderTexture(0, -1);
        BindPixelShader(-1);
        for (int shader : Shaders) DisposeShader(shader);
        HarvoTest::DrawDevice::TearDown();
    }

    int Graph(const CASE& c, bool cube)
    {
        std::vector<uint8_t> file = HarvoTest::MakeBlockDds(c.Kind, c.Width, c.Height, cube);
        return MakeGraphFromMemory(file.data(), static_cast<int>(file.size()));
    }

    // The level shader of the running device; -1 (with the test skipped) where there is none.
    int LevelShader(bool cube)
    {
        int index = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 ? LEVEL_PS_D3D9 : LEVEL_PS_D3D11;
        std::vector<unsigned char> code =
            HarvoTest::ArchiveShader(TestShaderArchive, TestShaderArchiveSize, SHADER_COUNT, index + (cube ? 1 : 0));
        int shader = CreatePixelShaderFromMemory(code.data(), static_cast<int>(code.size()));
        if (shader >= 0) Shaders.push_back(shader);
        return shader;
    }

    // A 4 x 4 square at (x, y) whose pixels carry the coordinates (u, v) and (s, level) to the level shader.
    static int DrawProbe(int x, int y, float u, float v, float s, int level)
    {
        SHADER_VERTEX_2D corner[4] = {};
        for (int i = 0; i < 4; i++) {
            corner[i].X = static_cast<float>(x + (i % 2) * 4);
            corner[i].Y = static_cast<float>(y + (i / 2) * 4);
            corner[i].Rhw = 1.0f;
            corner[i].Diffuse = COLOR_BGRA8{255, 255, 255, 255};
            corner[i].U = u;
            corner[i].V = v;
            corner[i].SU = s;
            corner[i].SV = static_cast<float>(level);
        }
        const SHADER_VERTEX_2D list[6] = {corner[0], corner[1], corner[2], corner[2], corner[1], corner[3]};
        return RenderTriangleList2DShader(list, 2);
    }

    std::vector<int> Shaders;
};

// The top level of a single image, drawn at its size, shows its colour over the whole graph; the software
// renderer, which expands the blocks, too.
TEST_F(CompressedLevels, DrawnAtTheirSizeGraphsShowTheirTopLevel)
{
    for (const CASE& c : CASES) {
        SCOPED_TRACE(testing::Message() << "DXT" << c.Kind << " " << c.Width << " x " << c.Height);
        int graph = Graph(c, false);
        ASSERT_NE(graph, -1);
        SetClearColor(128, 128, 128, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraph(10, 20, graph, 0), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        for (int y = 0; y < c.Height; y++) {
            for (int x = 0; x < c.Width; x++) {
                const PIXEL got = pixels[static_cast<size_t>(20 + y) * width + 10 + x];
                ASSERT_TRUE(Shows(got, FaceLevelColour(0, 0)))
                    << x << ", " << y << ": " << got.R << " " << got.G << " " << got.B;
            }
        }
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
}

// Every level of a single image and of every face of a cube map holds the colour the file gives it, read
// at a point of the level's first block (the nearest texel at a corner of a single image, at the middle of
// a cube face).
TEST_F(CompressedLevels, EveryLevelOfEveryFaceHoldsItsOwnBlocks)
{
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) {
        GTEST_SKIP() << "the software renderer draws no shaders to sample levels and faces with";
    }
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(SetDrawSamplingMode(0), 0);
    // Direct3D 9 reads levels past the first only through a mip filter: the nearest level is asked for outright.
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        Graphics_D3D9_StateCache_SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
    for (const CASE& c : CASES) {
        for (bool cube : {false, true}) {
            // Cube faces are square: a 5 x 3 cube map has no texture.
            if (cube && c.Width != c.Height) continue;
            SCOPED_TRACE(testing::Message() << "DXT" << c.Kind << " " << c.Width << " x " << c.Height
                                            << (cube ? " cube" : ""));
            int graph = Graph(c, cube);
            ASSERT_NE(graph, -1);
            int shader = LevelShader(cube);
            ASSERT_GE(shader, 0);
            ASSERT_EQ(BindPixelShader(shader), 0);
            ASSERT_EQ(BindShaderTexture(0, graph), 0);
            SetClearColor(128, 128, 128, 255);
            ClearDrawTarget(nullptr);
            const int faces = cube ? 6 : 1, levels = HarvoTest::FullMipChain(c.Width, c.Height);
            for (int f = 0; f < faces; f++) {
                for (int l = 0; l < levels; l++) {
                    const float* d = directions[f];
                    int drawn = cube ? DrawProbe(8 * l, 8 * f, d[0], d[1], d[2], l)
                                     : DrawProbe(8 * l, 8 * f, 0.02f, 0.02f, 0.0f, l);
                    ASSERT_EQ(drawn, 0);
                }
            }
            int width = 0;
            std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
            ASSERT_FALSE(pixels.empty());
            for (int f = 0; f < faces; f++) {
                for (int l = 0; l < levels; l++) {
                    const PIXEL got = pixels[static_cast<size_t>(8 * f + 2) * width + 8 * l + 2];
                    EXPECT_TRUE(Shows(got, FaceLevelColour(f, l)))
                        << "face " << f << " level " << l << ": " << got.R << " " << got.G << " " << got.B;
                }
            }
            BindShaderTexture(0, -1);
            EXPECT_EQ(DisposeGraph(graph, 0), 0);
        }
    }
}

} // namespace

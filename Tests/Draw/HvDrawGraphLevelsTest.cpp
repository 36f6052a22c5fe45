// Graphs with mip levels of their own. Block-compressed ones whose size is no
// multiple of 4, made from hand-built DDS files (DXT1 and DXT5, single images
// and cube maps, every level of every face one colour of its own): drawn at
// their size, and every level of every face sampled by a test pixel shader, on
// each back-end that has the path; each pixel read back is compared with the
// colour the file gives that face and level. Plain images that carry their
// levels: every texel of every level read back through a lock, and a shrunk
// draw that samples a smaller level.
#include "HvDrawTestSupport.h"

#include "../../Source/Library/Public/HarvoDraw.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"
#include "../../Source/Library/Public/HarvoShader.h"
#include "HvBaseImage.h"
#include "HvTestBlockDds.h"
#include "HvTestShaderArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// ---------------------------------------------------------------------------
// Plain images that carry their own levels.

// Every texel of every face and level differs, and the red channel tells face and level apart.
uint32_t LayeredTexel(int face, int level, int x, int y)
{
    return static_cast<uint32_t>(face * 40 + level * 9 + 3) << 16 | static_cast<uint32_t>(x * 13 & 255) << 8 |
           static_cast<uint32_t>(y * 17 & 255);
}

int LevelSize(int size, int level)
{
    return std::max(size >> level, 1);
}

// An image of the given format with its faces (1 or 6), each holding its levels one after the other as the
// loaders lay them out: the first level at the image's pitch, the smaller ones in packed rows.
struct LAYERED_IMAGE {
    Harvo::BASEIMAGE Image;
    std::vector<uint8_t> Bytes;
};

bool MakeLayered(int (*create)(int, int, Harvo::BASEIMAGE*), int width, int height, int faces, int levels,
                 LAYERED_IMAGE* out)
{
    using namespace Harvo;
    BASEIMAGE sized = {};
    if (create(width, height, &sized) < 0) return false;
    BASEIMAGE image = sized;
    BaseImage_Free(&sized);
    const int bytes = image.ColorData.PixelByte;
    size_t faceBytes = static_cast<size_t>(image.Pitch) * height;
    for (int l = 1; l < levels; l++) faceBytes += static_cast<size_t>(LevelSize(width, l)) * LevelSize(height, l) * bytes;
    out->Bytes.assign(faceBytes * faces, 0xA5);
    for (int f = 0; f < faces; f++) {
        uint8_t* at = out->Bytes.data() + faceBytes * f;
        for (int l = 0; l < levels; l++) {
            BASEIMAGE level = image;
            level.Width = LevelSize(width, l);
            level.Height = LevelSize(height, l);
            level.Pitch = l == 0 ? image.Pitch : level.Width * bytes;
            level.GraphData = at;
            for (int y = 0; y < level.Height; y++) {
                for (int x = 0; x < level.Width; x++) {
                    const uint32_t t = LayeredTexel(f, l, x, y);
                    BaseImage_SetPixelRGBA(&level, x, y, t >> 16 & 255, t >> 8 & 255, t & 255, 255);
                }
            }
            at += static_cast<size_t>(level.Pitch) * level.Height;
        }
    }
    image.GraphData = out->Bytes.data();
    image.MipMapCount = levels > 1 ? levels : 0;
    image.GraphDataCount = faces == 6 ? 6 : 0;
    out->Image = image;
    return true;
}

const char SOFT_HAS_NO_LEVELS[] = "the software renderer keeps a graph's top level only: an image's own mip levels are dropped";

using PlainLevels = HarvoTest::DrawDevice;

// Each face and level of a graph made from an image with its own levels reads back as the image holds it:
// square and not, odd sizes whose levels round down to 1, a 24-bit image whose rows are padded (its pixels
// are converted into the texture's format level by level), and a cube map.
TEST_F(PlainLevels, EveryLevelOfEveryFaceHoldsTheImagesOwnPixels)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, SOFT_HAS_NO_LEVELS);
    struct CASE {
        const char* Name;
        int (*Create)(int, int, BASEIMAGE*);
        int Width, Height, Faces, Levels;
    };
    const CASE cases[] = {
        {"32 x 32 with six levels", BaseImage_CreateARGB8, 32, 32, 1, 6},
        {"16 x 8 down to 1 x 1", BaseImage_CreateARGB8, 16, 8, 1, 5},
        {"13 x 7 of 24 bits", BaseImage_CreateRGB8, 13, 7, 1, 4},
        {"8 x 8 cube with four levels", BaseImage_CreateARGB8, 8, 8, 6, 4},
    };
    // The 24-bit image goes into a 32-bit texture, so that its texels keep every bit.
    SetGraphColorBitDepth(32);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        LAYERED_IMAGE layered;
        ASSERT_TRUE(MakeLayered(c.Create, c.Width, c.Height, c.Faces, c.Levels, &layered));
        const int graph = Graphics_CreateGraphFromBaseImages(&layered.Image, nullptr, 1, 0);
        ASSERT_GE(graph, 0);
        ASSERT_EQ(GetGraphMipLevelCount(graph), c.Levels);
        for (int f = 0; f < c.Faces; f++) {
            for (int l = 0; l < c.Levels; l++) {
                const int w = LevelSize(c.Width, l), h = LevelSize(c.Height, l);
                const RECT whole = {0, 0, w, h};
                BASEIMAGE view = {};
                ASSERT_EQ(Graphics_LockScreenPixels(&whole, &view, graph, f, l, 1, 0), 0) << f << " / " << l;
                int misses = 0;
                for (int y = 0; y < h; y++) {
                    for (int x = 0; x < w; x++) {
                        const uint32_t got = BaseImage_GetPixelARGB8(&view, x, y) & 0xFFFFFFu;
                        if (got == LayeredTexel(f, l, x, y) || misses++ >= 2) continue;
                        ADD_FAILURE() << "face " << f << " level " << l << " at " << x << ", " << y << ": "
                                      << std::hex << got << " for " << LayeredTexel(f, l, x, y);
                    }
                }
                Graphics_UnlockScreenPixels();
                EXPECT_EQ(misses, 0) << "face " << f << " level " << l;
            }
        }
        EXPECT_EQ(DisposeGraph(graph, 0), 0);
    }
    SetGraphColorBitDepth(0);
}

// A 32 x 32 graph with six levels, each of one colour, drawn at 8 x 8 samples its third level (the fourth
// is of the same colour, so that blending between the two changes nothing) by the nearest texel and
// bilinearly alike. No level's colour is another's with red and blue swapped.
TEST_F(PlainLevels, ShrunkGraphsSampleTheirMipLevels)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, SOFT_HAS_NO_LEVELS);
    const uint32_t colours[6] = {0xC80000u, 0x00C800u, 0x3070E0u, 0x3070E0u, 0x5A5A5Au, 0x5A5A5Au};
    std::vector<uint8_t> bytes;
    for (int level = 0, side = 32; level < 6; level++, side /= 2) {
        for (int i = 0; i < side * side; i++) {
            const uint32_t word = 0xFF000000u | colours[level];
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&word),
                         reinterpret_cast<const uint8_t*>(&word) + 4);
        }
    }
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateARGB8(32, 32, &image), 0);
    BASEIMAGE levels = image;
    BaseImage_Free(&image);
    levels.GraphData = bytes.data();
    levels.MipMapCount = 6;
    const int graph = Graphics_CreateGraphFromBaseImages(&levels, nullptr, 1, 0);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(GetGraphMipLevelCount(graph), 6);
    for (int mode = 0; mode < 2; mode++) {
        SetDrawSamplingMode(mode);
        SetClearColor(0, 0, 0, 255);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraphStretched(16, 16, 24, 24, graph, 0), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        for (int y = 17; y < 23; y += 2) {
            for (int x = 17; x < 23; x += 2) {
                const PIXEL got = pixels[static_cast<size_t>(y) * width + x];
                const uint32_t rgb = static_cast<uint32_t>(got.R) << 16 | got.G << 8 | got.B;
                EXPECT_EQ(rgb, colours[2]) << std::hex << "mode " << mode << " at " << std::dec << x << ", " << y;
            }
        }
    }
    SetDrawSamplingMode(0);
    EXPECT_EQ(DisposeGraph(graph, 0), 0);
}

} // namespace

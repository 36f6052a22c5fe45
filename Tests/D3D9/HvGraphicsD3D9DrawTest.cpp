// Drawing on Direct3D 9 end to end: boxes, lines and pixels, the blend modes
// against values computed here, graphs at their size, stretched and blended,
// the colour offset, the state cache's skipped repeats, a device reset,
// refused input, and the vertex ring against drawing from memory (the
// device's vertex-buffer creation refused through its method table).
#include "HvD3D9TestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsGraph.h"
#include "HvShapeWalk.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvGraphicsShader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

int Clamp(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A graph whose every pixel differs: (x * 17, y * 29, (x + y) * 7) with the given alpha.
int MakePatternGraph(int width, int height, int alpha)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(width, height, &image) < 0) return -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) BaseImage_SetPixelRGBA(&image, x, y, x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255, alpha);
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

struct BLEND_CASE {
    const char* Name;
    int Mode;
    int Param;
    // The expected channel from the source s and destination d.
    int (*Expect)(int s, int d, int a);
};

const BLEND_CASE BlendCases[] = {
    {"none", 0, 255, [](int s, int, int) { return s; }},
    {"alpha", 1, 128, [](int s, int d, int a) { return (s * a + d * (255 - a)) / 255; }},
    {"add", 2, 128, [](int s, int d, int a) { return Clamp(d + s * a / 255); }},
    {"subtract", 3, 128, [](int s, int d, int a) { return Clamp(d - s * a / 255); }},
    {"multiply", 4, 255, [](int s, int d, int) { return s * d / 255; }},
    {"inverse", 10, 255, [](int s, int, int) { return 255 - s; }},
};

} // namespace

TEST_F(D3D9Device, BoxCoversItsHalfOpenRectangleInEitherCornerOrder)
{
    const int corners[][4] = {{10, 10, 200, 120}, {200, 120, 10, 10}, {200, 10, 10, 120}};
    for (const auto& c : corners) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(c[0], c[1], c[2], c[3], MakeColorCode(0, 200, 100), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        for (int y : {9, 10, 60, 119, 120}) {
            for (int x : {9, 10, 105, 199, 200}) {
                bool inside = x >= 10 && x < 200 && y >= 10 && y < 120;
                EXPECT_TRUE(Near(At(pixels, width, x, y), 0, inside ? 200 : 0, inside ? 100 : 0, 0)) << x << ", " << y;
            }
        }
    }
}

TEST_F(D3D9Device, OutlineLinesAndPixelsLightTheirOwnPixels)
{
    ASSERT_EQ(RenderBox(20, 20, 60, 50, MakeColorCode(255, 0, 0), 0), 0);
    ASSERT_EQ(RenderLine(100, 30, 140, 30, MakeColorCode(0, 255, 0), 1), 0);
    ASSERT_EQ(RenderLine(150, 10, 150, 40, MakeColorCode(0, 0, 255), 1), 0);
    ASSERT_EQ(RenderPixel(300, 200, MakeColorCode(9, 99, 199)), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 20, 20), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 59, 49), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 40, 20), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 21, 21), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 60, 50), 0, 0, 0, 0));
    // A line lights its first pixel and not its last.
    EXPECT_TRUE(Near(At(p, width, 100, 30), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 139, 30), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 140, 30), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 150, 10), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, width, 150, 39), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, width, 150, 40), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 300, 200), 9, 99, 199, 0));
    EXPECT_TRUE(Near(At(p, width, 301, 200), 0, 0, 0, 0));
}

TEST_F(D3D9Device, BlendModesOfABoxMatchTheirFormula)
{
    const int d[3] = {100, 150, 60};
    const int s[3] = {200, 40, 255};
    for (const BLEND_CASE& c : BlendCases) {
        SCOPED_TRACE(c.Name);
        SetBlendState(0, 255);
        SetClearColor(d[0], d[1], d[2], 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(SetBlendState(c.Mode, c.Param), 0);
        ASSERT_EQ(RenderBox(10, 10, 50, 50, MakeColorCode(s[0], s[1], s[2]), 1), 0);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(p.empty());
        PIXEL got = At(p, width, 30, 30);
        EXPECT_TRUE(Near(got, c.Expect(s[0], d[0], c.Param), c.Expect(s[1], d[1], c.Param), c.Expect(s[2], d[2], c.Param)))
            << got.R << " " << got.G << " " << got.B;
        EXPECT_TRUE(Near(At(p, width, 60, 60), d[0], d[1], d[2], 0));
    }
    SetBlendState(0, 255);
    SetClearColor(0, 0, 0, 0);
}

TEST_F(D3D9Device, GraphsOfOddSizesDrawTexelForPixel)
{
    const int sizes[][2] = {{13, 7}, {1, 1}, {64, 33}};
    for (const auto& size : sizes) {
        int graph = MakePatternGraph(size[0], size[1], 255);
        ASSERT_GE(graph, 0);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderGraph(5, 9, graph, FALSE), 0);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(p.empty());
        int wrong = 0;
        for (int y = 0; y < size[1]; y++) {
            for (int x = 0; x < size[0]; x++) {
                if (!Near(At(p, width, 5 + x, 9 + y), x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255, 0)) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << size[0] << " x " << size[1];
        EXPECT_TRUE(Near(At(p, width, 5 + size[0], 9), 0, 0, 0, 0));
        EXPECT_TRUE(Near(At(p, width, 4, 9), 0, 0, 0, 0));
        EXPECT_EQ(DisposeGraph(graph), 0);
    }
}

TEST_F(D3D9Device, GraphWithAlphaBlendsOverTheTarget)
{
    int graph = MakePatternGraph(16, 16, 96);
    ASSERT_GE(graph, 0);
    SetClearColor(40, 80, 120, 0);
    ClearDrawTarget(nullptr);
    // Through its alpha channel, then at a further 50 % with the alpha blend mode.
    ASSERT_EQ(RenderGraph(0, 0, graph, TRUE), 0);
    ASSERT_EQ(SetBlendState(1, 128), 0);
    ASSERT_EQ(RenderGraph(32, 0, graph, TRUE), 0);
    SetBlendState(0, 255);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    const int d[3] = {40, 80, 120};
    int wrong = 0;
    for (int y = 0; y < 16; y += 5) {
        for (int x = 0; x < 16; x += 5) {
            const int s[3] = {x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255};
            for (int half = 0; half < 2; half++) {
                int a = half ? 96 * 128 / 255 : 96;
                int e[3];
                for (int k = 0; k < 3; k++) e[k] = (s[k] * a + d[k] * (255 - a)) / 255;
                if (!Near(At(p, width, x + 32 * half, y), e[0], e[1], e[2], 2)) wrong++;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    SetClearColor(0, 0, 0, 0);
    DisposeGraph(graph);
}

// Graphs of one kind drawn one after the other only bind their textures: the blend record is built once,
// each graph still shows its own texels; a graph drawn another way (here opaque) builds it again.
TEST_F(D3D9Device, AnotherGraphOfTheSameKindOnlyBindsItsTexture)
{
    const int first = MakePatternGraph(16, 16, 255), second = MakePatternGraph(16, 16, 255);
    const int half = MakePatternGraph(16, 16, 96);
    ASSERT_GE(second, 0);
    ASSERT_GE(half, 0);
    ASSERT_EQ(FillGraph(second, 10, 200, 30, 255), 0);
    ASSERT_EQ(RenderGraph(0, 0, first, TRUE), 0);
    const int builds = D3D9State.BlendRecordBuilds;
    ASSERT_EQ(RenderGraph(32, 0, second, TRUE), 0);
    ASSERT_EQ(RenderGraph(64, 0, first, TRUE), 0);
    EXPECT_EQ(D3D9State.BlendRecordBuilds, builds);
    ASSERT_EQ(RenderGraph(96, 0, half, FALSE), 0);
    EXPECT_EQ(D3D9State.BlendRecordBuilds, builds + 1) << "without its transparency the graph is drawn another way";
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 5, 3), 5 * 17, 3 * 29, 8 * 7, 0));
    EXPECT_TRUE(Near(At(p, width, 37, 3), 10, 200, 30, 0));
    EXPECT_TRUE(Near(At(p, width, 69, 3), 5 * 17, 3 * 29, 8 * 7, 0));
    EXPECT_TRUE(Near(At(p, width, 101, 3), 5 * 17, 3 * 29, 8 * 7, 0));
    for (int graph : {first, second, half}) DisposeGraph(graph);
}

// Runs of over half a ring segment between flushes, of boxes (20-byte
// vertices) and of a graph drawn over itself (28-byte vertices), in many
// batches each: the dynamic buffer goes round its ring more than once, each
// batch starting on a whole vertex of its own format; every box and graph
// pixel lands where and as drawn.
TEST_F(D3D9Device, BatchesGoingRoundTheVertexRingDrawWhatTheyHold)
{
    const int batches = 9, columns = 125, rows = 140, boxes = columns * rows, copies = 12500;
    int graph = MakePatternGraph(3, 2, 255);
    ASSERT_GE(graph, 0);
    auto boxColor = [](int batch, int box) { return MakeColorCode(batch * 25 + 5, box & 255, box >> 8 & 255); };
    // Later batches draw over earlier ones in turn, so that a stale batch would show.
    auto origin = [&](int batch) { return POINT{(batch % 5) * 127, (batch / 5) * 20}; };
    for (int k = 0; k < batches; k++) {
        POINT at = origin(k);
        for (int i = 0; i < boxes; i++) {
            int x = at.x + i % columns, y = at.y + i / columns;
            ASSERT_EQ(RenderBox(x, y, x + 1, y + 1, boxColor(k, i), 1), 0);
        }
        Graphics_D3D9_FlushVertexBatch(0);
        // Every other time the graph's batch is as large, so that it too starts a segment.
        for (int copy = 0; copy < (k % 2 ? copies : 1); copy++) {
            ASSERT_EQ(RenderGraph(at.x, 170 + k * 3, graph, FALSE), 0);
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int wrong = 0;
    for (int y = 0; y < 160; y++) {
        for (int x = 0; x < 5 * 127; x++) {
            // The last batch that covers the pixel.
            int want = -1, box = 0;
            for (int k = 0; k < batches; k++) {
                POINT at = origin(k);
                if (x < at.x || x >= at.x + columns || y < at.y || y >= at.y + rows) continue;
                want = k;
                box = (y - at.y) * columns + (x - at.x);
            }
            unsigned code = want < 0 ? 0 : boxColor(want, box);
            if (!Near(At(p, width, x, y), code >> 16 & 255, code >> 8 & 255, code & 255, 0) && wrong++ < 3) {
                ADD_FAILURE() << "box pixel " << x << ", " << y << " of batch " << want;
            }
        }
    }
    for (int k = 0; k < batches; k++) {
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                PIXEL got = At(p, width, origin(k).x + x, 170 + k * 3 + y);
                if (!Near(got, x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255, 0) && wrong++ < 3) {
                    ADD_FAILURE() << "graph " << k << " texel " << x << ", " << y;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

TEST_F(D3D9Device, StretchedGraphFillsItsRectangleWithNearestTexels)
{
    int graph = MakePatternGraph(2, 2, 255);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(RenderGraphStretched(10, 10, 30, 50, graph, FALSE), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    // Texel (1, 1) is (17, 29, 14); texel (0, 0) black.
    EXPECT_TRUE(Near(At(p, width, 25, 40), 17, 29, 14, 0));
    EXPECT_TRUE(Near(At(p, width, 12, 12), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 25, 12), 17, 0, 7, 0));
    EXPECT_TRUE(Near(At(p, width, 12, 40), 0, 29, 7, 0));
    EXPECT_TRUE(Near(At(p, width, 30, 40), 0, 0, 0, 0));
    DisposeGraph(graph);
}

// A value already cached is not sent again: a change made behind the cache's back survives the repeat.
TEST_F(D3D9Device, RepeatedStateIsNotSentAgain)
{
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678), 0);
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x0BADF00D);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678), 0);
    DWORD value = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    EXPECT_EQ(value, 0x0BADF00Du);
    // A new value goes through, and a refresh sends every cached one.
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderState(D3DRS_TEXTUREFACTOR, 0x01020304), 0);
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    EXPECT_EQ(value, 0x01020304u);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    ASSERT_EQ(Graphics_D3D9_StateCache_RefreshAll(), 0);
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    EXPECT_EQ(value, 0x01020304u);
    // The device refuses a null render target 0; so does the cache.
    EXPECT_EQ(Graphics_D3D9_StateCache_SetRenderTarget(0, nullptr), -1);
    EXPECT_NE(D3D9State.Targets[0], nullptr);
}

// Each sampling preset reaches every sampler as its three filters: anisotropy only shrinks.
TEST_F(D3D9Device, SamplingPresetsGiveTheirFilters)
{
    struct CASE {
        int Mode;
        DWORD Mag, Min, Mip;
    };
    const CASE cases[] = {{0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
                          {1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
                          {2, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR}};
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Mode);
        for (DWORD sampler : {0u, 3u}) {
            ASSERT_EQ(Graphics_D3D9_StateCache_SetSamplingFilters(sampler, c.Mode), 0);
            DWORD mag = 0, min = 0, mip = 0;
            device->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &mag);
            device->GetSamplerState(sampler, D3DSAMP_MINFILTER, &min);
            device->GetSamplerState(sampler, D3DSAMP_MIPFILTER, &mip);
            EXPECT_EQ(mag, c.Mag);
            EXPECT_EQ(min, c.Min);
            EXPECT_EQ(mip, c.Mip);
        }
    }
    EXPECT_EQ(Graphics_D3D9_StateCache_SetSamplingFilters(0, 3), -1);
}

// Only a flag of exactly 1 turns the depth test on: any other value turns it off on the device.
TEST_F(D3D9Device, DepthEnableTakesOnlyOneAsOn)
{
    const struct {
        int Flag;
        DWORD Expected;
    } cases[] = {{1, D3DZB_TRUE}, {0, D3DZB_FALSE}, {1, D3DZB_TRUE}, {2, D3DZB_FALSE}, {1, D3DZB_TRUE}, {-1, D3DZB_FALSE}};
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flag);
        ASSERT_EQ(Graphics_D3D9_StateCache_SetDepthEnable(c.Flag), 0);
        DWORD value = 0xFFFF;
        device->GetRenderState(D3DRS_ZENABLE, &value);
        EXPECT_EQ(value, c.Expected);
    }
}

// Drawing that does not address by the draw state clamps the first four samplers on all three axes, a
// wrapped W left by earlier drawing included; drawing that does takes U and V from the draw state on
// samplers 0-7 and leaves W as it was.
TEST_F(D3D9Device, TheDrawKindDecidesTheSamplerAddressing)
{
    struct CASE {
        int Flags;
        DWORD FirstFourW, NextFourW, FifthU;
    };
    const CASE cases[] = {{0, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
                          {D3D9_PREP_ADDRESS, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR}};
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    const int savedU = GraphicsDrawState.AddressModeU[5];
    GraphicsDrawState.AddressModeU[5] = D3DTADDRESS_MIRROR;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Flags);
        for (DWORD i = 0; i < 8; i++) {
            ASSERT_EQ(Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP), 0);
            ASSERT_EQ(Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP), 0);
            ASSERT_EQ(Graphics_D3D9_StateCache_SetSamplerState(i, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP), 0);
        }
        Graphics_D3D9_PrepareGeometry(c.Flags);
        DWORD value = 0;
        for (DWORD i = 0; i < 8; i++) {
            device->GetSamplerState(i, D3DSAMP_ADDRESSW, &value);
            EXPECT_EQ(value, i < 4 ? c.FirstFourW : c.NextFourW) << "sampler " << i;
        }
        device->GetSamplerState(0, D3DSAMP_ADDRESSV, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
        device->GetSamplerState(5, D3DSAMP_ADDRESSU, &value);
        EXPECT_EQ(value, c.FifthU);
    }
    GraphicsDrawState.AddressModeU[5] = savedU;
    const int* modes[3] = {GraphicsDrawState.AddressModeU, GraphicsDrawState.AddressModeV, GraphicsDrawState.AddressModeW};
    const D3DSAMPLERSTATETYPE kinds[3] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW};
    for (DWORD i = 0; i < 8; i++) {
        for (int k = 0; k < 3; k++) Graphics_D3D9_StateCache_SetSamplerState(i, kinds[k], static_cast<DWORD>(modes[k][i]));
    }
    Graphics_D3D9_InvalidatePrepare();
}

// A vertex format is sent even when the cache holds it, so that one set behind the cache's back is replaced.
TEST_F(D3D9Device, AVertexFormatIsSentEveryTime)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    const DWORD format = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetFVF(format), 0);
    device->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetFVF(format), 0);
    DWORD sent = 0;
    device->GetFVF(&sent);
    EXPECT_EQ(sent, format);
}

// A reset whose new device is refused answers 0 and restores nothing: no restored callback tells of a device
// that is not there.
TEST_F(D3D9Device, AResetWithoutANewDeviceRestoresNothing)
{
    static int restored = 0;
    restored = 0;
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    const int depth = GraphicsState.ScreenColorBitDepth;
    ASSERT_EQ(SetGraphicsRestoredCallback([](uint64_t) { restored++; }, 0), 0);
    D3D9DeviceState.RefuseDevice = 1;
    EXPECT_EQ(Graphics_D3D9_RecreateDevice(0, 0, 0, 0, 0), 0);
    D3D9DeviceState.RefuseDevice = 0;
    EXPECT_EQ(Direct3DDevice9_IsCreated(), 0);
    EXPECT_EQ(restored, 0);
    SetGraphicsRestoredCallback(nullptr, 0);
    // The refused creation tried larger screens; the next start takes the first one again.
    Graphics_SetMainScreenSize(width, height);
    GraphicsState.ScreenColorBitDepth = depth;
}

// The model renderer's material parameters go to the shaders with the material: an equal material with new
// parameters is written again.
TEST_F(D3D9Device, AMaterialWithNewParametersIsWrittenAgain)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 5.0f;
    const float first[4] = {1.0f, 2.0f, 3.0f, 4.0f}, second[4] = {6.0f, 7.0f, 8.0f, 9.0f};
    std::memcpy(D3D9State.Fixed.MaterialExtra, first, sizeof(first));
    ASSERT_EQ(Graphics_D3D9_StateCache_SetMaterial(&material), 0);
    std::memcpy(D3D9State.Fixed.MaterialExtra, second, sizeof(second));
    ASSERT_EQ(Graphics_D3D9_StateCache_SetMaterial(&material), 0);
    float power[4] = {};
    device->GetVertexShaderConstantF(13, power, 1);
    EXPECT_EQ(power[0], 5.0f);
    EXPECT_EQ(power[1], 6.0f);
    EXPECT_EQ(power[2], 7.0f);
    EXPECT_EQ(power[3], 8.0f);
}

// The view setter turns the lights' directions by the matrix it is given and moves their positions by the
// core's view matrix, which the model renderer leaves in place while it sets others.
TEST_F(D3D9Device, TheViewSetterTurnsLightDirectionsByItsOwnMatrix)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    const MAT4 savedView = TransformState.ViewMatrix;
    MAT4 moved = {};
    for (int i = 0; i < 4; i++) moved.m[i][i] = 1.0f;
    moved.m[3][0] = 10.0f;
    TransformState.ViewMatrix = moved;
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Position = {1.0f, 2.0f, 3.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLight(0, &light), 0);
    // A quarter turn about y: z goes to x.
    D3DMATRIX turn = {};
    turn.m[0][2] = -1.0f;
    turn.m[1][1] = 1.0f;
    turn.m[2][0] = 1.0f;
    turn.m[3][3] = 1.0f;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetViewMatrix(turn), 0);
    float placed[2][4] = {};
    device->GetVertexShaderConstantF(14, placed[0], 2);
    EXPECT_EQ((std::vector<float>(placed[0], placed[0] + 4)), (std::vector<float>{11.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ((std::vector<float>(placed[1], placed[1] + 4)), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    TransformState.ViewMatrix = savedView;
}

// The projection setter sends the matrix it is given, not the projection the core would compose: the
// fixed-function transform takes it as it is and the shaders' registers 2 to 5 transposed.
TEST_F(D3D9Device, TheProjectionSetterSendsTheMatrixItIsGiven)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    MAT4 given = {};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) given.m[r][c] = static_cast<float>(r * 4 + c + 1);
    }
    ASSERT_EQ(Graphics_Platform_SetProjectionMatrix(&given), 0);
    D3DMATRIX fixed = {};
    device->GetTransform(D3DTS_PROJECTION, &fixed);
    float registers[4][4] = {};
    device->GetVertexShaderConstantF(2, registers[0], 4);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(fixed.m[r][c], given.m[r][c]) << r << "," << c;
            EXPECT_EQ(registers[c][r], given.m[r][c]) << r << "," << c;
        }
    }
    EXPECT_EQ(Graphics_Platform_RefreshProjectionMatrix(nullptr), 0);
}

// After a device re-created at the same mode, the same drawing gives the same frame.
TEST_F(D3D9Device, FrameAfterResetEqualsTheFirst)
{
    auto draw = [] {
        SetClearColor(10, 20, 30, 0);
        ClearDrawTarget(nullptr);
        SetBlendState(1, 160);
        RenderBox(5, 5, 100, 80, MakeColorCode(250, 120, 0), 1);
        SetBlendState(0, 255);
        RenderLine(0, 90, 200, 90, MakeColorCode(0, 255, 255), 1);
        int width = 0;
        return ReadD3D9DrawTarget(&width);
    };
    std::vector<PIXEL> first = draw();
    ASSERT_EQ(PresentScreen(), 0);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(1, width, height, 32, 0), 0);
    ASSERT_EQ(Direct3DDevice9_IsCreated(), 1);
    std::vector<PIXEL> second = draw();
    ASSERT_EQ(first.size(), second.size());
    int different = 0;
    for (size_t i = 0; i < first.size(); i++) {
        if (!Near(first[i], second[i].R, second[i].G, second[i].B, 0)) different++;
    }
    EXPECT_EQ(different, 0);
    EXPECT_EQ(PresentScreen(), 0);
    SetClearColor(0, 0, 0, 0);
}

// What a game reads back from the device: the first device's defaults (normals kept at unit length, ambient
// from the material, every sampler's W address clamped as the draw state says, the vertex shaders' samplers
// clamped and nearest), and after a new device the same defaults with the cached state sent again (a texture
// transform of stage 2, a light, the fog values) before anything is drawn.
TEST_F(D3D9Device, ANewDeviceHasTheDefaultsAndTheCachedState)
{
    auto expectDefaults = [](const char* when) {
        IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
        DWORD value = 0;
        device->GetRenderState(D3DRS_NORMALIZENORMALS, &value);
        EXPECT_EQ(value, static_cast<DWORD>(TRUE)) << when;
        device->GetRenderState(D3DRS_AMBIENTMATERIALSOURCE, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DMCS_MATERIAL)) << when;
        device->GetRenderState(D3DRS_DITHERENABLE, &value);
        EXPECT_EQ(value, static_cast<DWORD>(FALSE)) << when;
        for (DWORD i = 0; i < 16; i++) {
            device->GetSamplerState(i, D3DSAMP_ADDRESSW, &value);
            EXPECT_EQ(value, static_cast<DWORD>(GraphicsDrawState.AddressModeW[i])) << when << ", sampler " << i;
        }
        EXPECT_EQ(GraphicsDrawState.AddressModeW[0], D3DTADDRESS_CLAMP) << when;
        const D3DSAMPLERSTATETYPE kinds[6] = {D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,
                                              D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};
        const DWORD wanted[6] = {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP,
                                 D3DTEXF_POINT,     D3DTEXF_POINT,     D3DTEXF_NONE};
        for (DWORD i = 0; i < 4; i++) {
            for (int k = 0; k < 6; k++) {
                device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0 + i, kinds[k], &value);
                EXPECT_EQ(value, wanted[k]) << when << ", vertex sampler " << i << ", state " << kinds[k];
            }
        }
    };
    expectDefaults("first device");
    D3DMATRIX turn = {};
    turn._11 = 0.5f;
    turn._22 = 2.0f;
    turn._33 = 1.0f;
    turn._41 = 0.25f;
    turn._44 = 1.0f;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetTextureTransform(1, turn, 2), 0);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    light.Position = D3DVECTOR{10, 20, 30};
    light.Range = 400.0f;
    light.Attenuation0 = 1.0f;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLight(7, &light), 0);
    ASSERT_EQ(Graphics_D3D9_StateCache_SetLightEnable(7, 1), 0);
    ASSERT_EQ(ChangeFogColor(10, 20, 30), 0);
    ASSERT_EQ(SetFogRange(5.0f, 50.0f), 0);
    // A stage left reading another stage's coordinates reads its own again on the new device.
    ASSERT_EQ(Graphics_D3D9_StateCache_SetTextureStageState(3, D3DTSS_TEXCOORDINDEX, 1), 0);
    // Each component times 255, truncated: 127, 63 and 255 under an opaque alpha.
    ASSERT_EQ(SetAmbientLightColor(FLOAT_COLOR{0.5f, 0.25f, 1.0f, 1.0f}), 0);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, GraphicsState.ScreenWidth, GraphicsState.ScreenHeight, 32, 0), 0);
    ASSERT_EQ(Direct3DDevice9_IsCreated(), 1);
    expectDefaults("new device");
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    DWORD value = 0;
    for (DWORD stage = 0; stage < D3D9Backend.Caps.MaxTextureBlendStages && stage < 8; stage++) {
        device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &value);
        EXPECT_EQ(value, stage) << "stage " << stage;
    }
    device->GetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTTFF_COUNT3));
    D3DMATRIX got = {};
    device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 2), &got);
    EXPECT_EQ(std::memcmp(&got, &turn, sizeof got), 0);
    D3DLIGHT9 gotLight = {};
    ASSERT_EQ(device->GetLight(7, &gotLight), S_OK);
    EXPECT_EQ(std::memcmp(&gotLight, &light, sizeof light), 0);
    BOOL on = FALSE;
    device->GetLightEnable(7, &on);
    EXPECT_TRUE(on);
    device->GetRenderState(D3DRS_FOGCOLOR, &value);
    EXPECT_EQ(value & 0xFFFFFF, 0x0A141Eu);
    float end = 0.0f;
    device->GetRenderState(D3DRS_FOGEND, &value);
    std::memcpy(&end, &value, sizeof end);
    EXPECT_EQ(end, 50.0f);
    device->GetRenderState(D3DRS_AMBIENT, &value);
    EXPECT_EQ(value, 0x007F3FFFu) << std::hex << value;
    SetAmbientLightColor(FLOAT_COLOR{0.0f, 0.0f, 0.0f, 0.0f});
    Graphics_D3D9_StateCache_SetLightEnable(7, 0);
    Graphics_D3D9_StateCache_SetTextureTransform(0, turn, 2);
}

// The offset is added to the drawn colour, clamped, before blending; it outlives a device reset.
TEST_F(D3D9Device, TheColourOffsetIsAddedToBoxesAndGraphsBeforeBlending)
{
    int graph = MakePatternGraph(8, 8, 255);
    ASSERT_GE(graph, 0);
    const int offset[3] = {60, -40, 200};
    const int d[3] = {20, 90, 30};
    // Box, texel (3, 5) of the graph, box blended at 128 over the clear colour.
    const int box[3] = {Clamp(100 + offset[0]), Clamp(100 + offset[1]), Clamp(100 + offset[2])};
    const int texel[3] = {Clamp(3 * 17 + offset[0]), Clamp(5 * 29 + offset[1]), Clamp(8 * 7 + offset[2])};
    int blended[3];
    for (int k = 0; k < 3; k++) blended[k] = (box[k] * 128 + d[k] * 127) / 255;
    auto draw = [&] {
        SetClearColor(d[0], d[1], d[2], 0);
        ClearDrawTarget(nullptr);
        RenderBox(0, 0, 8, 8, MakeColorCode(100, 100, 100), 1);
        RenderGraph(16, 0, graph, FALSE);
        SetBlendState(1, 128);
        RenderBox(32, 0, 40, 8, MakeColorCode(100, 100, 100), 1);
        SetBlendState(0, 255);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        const PIXEL got[3] = {At(p, width, 4, 4), At(p, width, 16 + 3, 5), At(p, width, 36, 4)};
        const int* wanted[3] = {box, texel, blended};
        std::string wrong;
        for (int i = 0; i < 3; i++) {
            if (Near(got[i], wanted[i][0], wanted[i][1], wanted[i][2])) continue;
            wrong += " draw " + std::to_string(i) + ": " + std::to_string(got[i].R) + "," + std::to_string(got[i].G) +
                     "," + std::to_string(got[i].B);
        }
        return wrong;
    };
    ASSERT_EQ(SetDrawColorOffset(offset[0], offset[1], offset[2]), 0);
    EXPECT_EQ(draw(), "");
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(Graphics_Platform_RecreateDevice(1, width, height, 32, 0), 0);
    // A graph made from memory comes back empty: it is made again.
    DisposeGraph(graph);
    graph = MakePatternGraph(8, 8, 255);
    EXPECT_EQ(draw(), "") << "after a device reset";
    SetDrawColorOffset(0, 0, 0);
    SetClearColor(0, 0, 0, 0);
    DisposeGraph(graph);
}

TEST_F(D3D9Device, RefusedInputChangesNothing)
{
    // The back-end refuses a mode or a custom code outside the tables and keeps its settings.
    EXPECT_EQ(Graphics_Platform_SetBlendMode(33, 255), -1);
    EXPECT_EQ(Graphics_Platform_SetBlendMode(-1, 255), -1);
    EXPECT_EQ(Graphics_Platform_SetCustomBlendMode(1, 11, 0, 0, 1, 0, 0, 255), -1);
    EXPECT_EQ(Graphics_Platform_SetCustomBlendMode(1, 1, 0, 5, 1, 0, 0, 255), -1);
    EXPECT_EQ(Graphics_Platform_SetCustomBlendMode(1, -1, 0, 0, 1, 0, 0, 255), -1);
    EXPECT_EQ(D3D9State.Draw.BlendMode, 0);
    EXPECT_EQ(Graphics_Platform_SetAlphaTestMode(9, 0), -1);
    EXPECT_EQ(D3D9State.Draw.AlphaTestMode, -1);
    EXPECT_EQ(RenderBoxList(nullptr, 3), -1);
    BOX_DRAW_ITEM box = {};
    EXPECT_EQ(RenderBoxList(&box, -1), 0) << "a negative count draws nothing";
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 0, 0), 0, 0, 0, 0));
}

// Filled and outlined circles and ovals light exactly the pixels of the shared walks. The small filled circle
// at (16, 16) is the set-up's probe: its span ends at x 6 and 26 show the half-pixel offsets need no change.
TEST_F(D3D9Device, CirclesAndOvalsLightThePixelsOfTheirWalks)
{
    struct SHAPE {
        int Oval, X, Y, RX, RY, Fill;
    };
    const SHAPE shapes[] = {{0, 60, 60, 25, 25, 1}, {0, 160, 60, 30, 30, 0}, {1, 300, 80, 50, 20, 1},
                            {1, 450, 80, 20, 45, 0}, {0, 5, 200, 20, 20, 1}, {0, 16, 16, 10, 10, 1}};
    for (const SHAPE& s : shapes) {
        ClearDrawTarget(nullptr);
        unsigned colour = MakeColorCode(255, 255, 255);
        ASSERT_EQ(s.Oval ? RenderOval(s.X, s.Y, s.RX, s.RY, colour, s.Fill, 1) : RenderCircle(s.X, s.Y, s.RX, colour, s.Fill, 1), 0);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(p.empty());
        int height = static_cast<int>(p.size()) / width;
        std::vector<uint8_t> expected(p.size(), 0);
        auto span = [&](int y, int x1, int x2) {
            for (int x = x1; x <= x2; x++) {
                if (x >= 0 && x < width && y >= 0 && y < height) expected[static_cast<size_t>(y) * width + x] = 1;
            }
        };
        auto plot = [&](int x, int y) { span(y, x, x); };
        if (s.Oval && s.Fill) ShapeWalk_FilledOval(s.X, s.Y, s.RX, s.RY, 0, 0, span);
        if (s.Oval && !s.Fill) ShapeWalk_OvalOutline(s.X, s.Y, s.RX, s.RY, 0, 0, plot);
        if (!s.Oval && s.Fill) ShapeWalk_FilledCircle(s.X, s.Y, s.RX, 0, 0, span);
        if (!s.Oval && !s.Fill) ShapeWalk_CircleOutline(s.X, s.Y, s.RX, 0, 0, SHAPE_OUTLINE_HALVES, plot);
        int wrong = 0;
        for (size_t i = 0; i < p.size(); i++) {
            if ((p[i].R == 255) != (expected[i] == 1)) wrong++;
        }
        EXPECT_EQ(wrong, 0) << s.Oval << " " << s.X << " " << s.Fill;
    }
}

LPVOID WINAPI RefuseVirtualAlloc(LPVOID, SIZE_T, DWORD, DWORD)
{
    return nullptr;
}

// A fill whose row table cannot be had draws nothing and fails, saying so once per shape; a ring, whose
// span table it is, fails without a word.
TEST_F(D3D9Device, AFillWithoutItsRowTableFailsAndSaysSo)
{
    const int saved = GraphicsDrawState.DrawArea[3];
    Graphics_ReleaseWorkBuffers();
    // A draw area a quarter of a giga-row deep asks the heap for more than it holds.
    GraphicsDrawState.DrawArea[3] = 1 << 28;
    int circle = 0, oval = 0, ring = 0;
    const std::wstring log = CaptureLog([&] {
        ScopedEntry<decltype(WinAPI.VirtualAlloc)> refuse(WinAPI.VirtualAlloc, RefuseVirtualAlloc);
        const unsigned white = MakeColorCode(255, 255, 255);
        circle = Graphics_Platform_DrawCircle(60, 60, 20, white, 1, 0, 0);
        oval = Graphics_Platform_DrawOval(160, 60, 30, 15, white, 1, 0, 0);
        ring = Graphics_Platform_DrawOvalThick(260, 60, 30, 15, white, 4);
    });
    GraphicsDrawState.DrawArea[3] = saved;
    EXPECT_EQ(circle, -1);
    EXPECT_EQ(oval, -1);
    EXPECT_EQ(ring, -1);
    const std::wstring line = L"メモリの確保に失敗しました in G_D3D_DrawCircle";
    size_t first = log.find(line);
    ASSERT_NE(first, std::wstring::npos);
    size_t second = log.find(line, first + 1);
    ASSERT_NE(second, std::wstring::npos);
    EXPECT_EQ(log.find(line, second + 1), std::wstring::npos);
    // The line stands as written: no line break of its own after it.
    EXPECT_EQ(log.find(line + L"\n"), std::wstring::npos);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (int x : {60, 160, 230}) EXPECT_TRUE(Near(At(p, width, x, 60), 0, 0, 0, 0)) << "x " << x;
}

// Without a device the flush fails.
TEST(D3D9Flush, WithoutADeviceTheFlushFails)
{
    ASSERT_FALSE(Direct3DDevice9_IsCreated());
    EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), -1);
}

// Without a device every drawing body fails before it touches the batch.
TEST(D3D9Flush, WithoutADeviceEveryDrawingBodyFails)
{
    ASSERT_FALSE(Direct3DDevice9_IsCreated());
    const GRAPHICS_BACKEND_BODIES& b = GraphicsD3D9Bodies;
    const BOX_DRAW_ITEM item = {10, 10, 20, 20, 0xFFFFFF, 255};
    const VEC3 p1 = {0, 0, 0}, p2 = {10, 10, 10};
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"fill box", [&] { return b.FillBox(10, 10, 20, 20, 0xFFFFFF); }},
        {"box", [&] { return b.DrawLineBox(10, 10, 20, 20, 0xFFFFFF); }},
        {"box set", [&] { return b.DrawBoxSet(&item, 1); }},
        {"line", [&] { return b.DrawLine(10, 10, 20, 20, 0xFFFFFF); }},
        {"line set", [&] { return b.DrawLineSet(&item, 1); }},
        {"circle", [&] { return b.DrawCircle(50, 50, 10, 0xFFFFFF, 1, 0, 0); }},
        {"thick circle", [&] { return b.DrawCircleThick(50, 50, 10, 0xFFFFFF, 3); }},
        {"3D line", [&] { return b.DrawLine3D(&p1, &p2, 0xFFFFFF, 1, nullptr); }},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.Draw(), -1) << c.Name;
    EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), -1);
}

TEST_F(D3D9Device, TrianglesAndQuadranglesCoverTheirInside)
{
    ASSERT_EQ(RenderTriangle(10, 10, 110, 10, 10, 110, MakeColorCode(0, 255, 0), TRUE), 0);
    ASSERT_EQ(RenderQuadrangle(200, 10, 300, 10, 300, 60, 200, 60, MakeColorCode(0, 0, 255), TRUE), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 30, 30), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 10, 10), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 90, 90), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 200, 10), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, width, 299, 59), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, width, 300, 30), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 250, 60), 0, 0, 0, 0));
}

// Once a quit is requested the vertices waiting in the batch are dropped, not drawn; drawing after the
// request is withdrawn reaches the target again.
TEST_F(D3D9Device, AQuitRequestDropsTheWaitingBatch)
{
    ASSERT_EQ(RenderBox(10, 10, 20, 20, MakeColorCode(255, 255, 255), 1), 0);
    SystemFlags.QuitRequested = 1;
    EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    SystemFlags.QuitRequested = 0;
    EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    ASSERT_EQ(RenderBox(30, 10, 40, 20, MakeColorCode(0, 255, 0), 1), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(Near(At(p, width, 15, 15), 0, 0, 0, 0)) << "dropped";
    EXPECT_TRUE(Near(At(p, width, 35, 15), 0, 255, 0, 0)) << "drawn after the request";
}

// Plain Direct3D 9 (1) and 9Ex (0): the vertex batch is this back-end's own; Direct3D 11 and the software
// renderer keep none like it, so the tests of it have no case there.
class D3D9EitherDevice : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        StartOnD3D9(GetParam());
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        SetClearColor(0, 0, 0, 0);
        ClearDrawTarget(nullptr);
    }

    void TearDown() override
    {
        SystemFlags.QuitRequested = 0;
        EXPECT_EQ(EndLibrary(), 0);
        RestoreD3D11Choice();
    }
};

INSTANTIATE_TEST_SUITE_P(NineExAndPlain, D3D9EitherDevice, testing::Values(0, 1));

// Vertices that no longer fit the batch, or that another primitive type follows, are drawn before the next
// ones even after a quit request; only the flush of what still waits drops it.
TEST_P(D3D9EitherDevice, AQuitRequestStillDrawsTheBatchBeforeTheNextVertices)
{
    const unsigned white = MakeColorCode(255, 255, 255);
    ASSERT_EQ(RenderBox(0, 0, 1, 1, 0, 1), 0);
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    SystemFlags.QuitRequested = 1;
    const int calls = GraphicsState.DrawCallCount;
    // 537 boxes fill the untextured batch: the 538th draws them and waits.
    auto at = [](int i) { return POINT{i % 500, 10 + i / 500 * 2}; };
    for (int i = 0; i < 538; i++) ASSERT_EQ(RenderBox(at(i).x, at(i).y, at(i).x + 1, at(i).y + 1, white, 1), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1) << "the full batch";
    // A line list after the waiting box draws the box.
    ASSERT_EQ(RenderLine(100, 30, 110, 30, white, 1), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "the box before the line";
    EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "the line dropped";
    SystemFlags.QuitRequested = 0;
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int wrong = 0;
    for (int i = 0; i < 538; i++) wrong += !Near(At(p, width, at(i).x, at(i).y), 255, 255, 255, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(Near(At(p, width, 105, 30), 0, 0, 0, 0)) << "the line was dropped";
}

namespace {

// The device's vertex-buffer creation refused while this lives: the device's method table swapped for a copy
// whose CreateVertexBuffer entry fails, the real table put back at the end.
class REFUSED_VERTEX_BUFFERS : public METHOD_TABLE_SWAP {
public:
    REFUSED_VERTEX_BUFFERS() : METHOD_TABLE_SWAP(D3D9DeviceState.Device, D3D9DeviceMethodCount())
    {
        Replace(&IDirect3DDevice9::CreateVertexBuffer, reinterpret_cast<void*>(&Refuse));
        Refusals() = 0;
        Start();
    }

    static int& Refusals()
    {
        static int count = 0;
        return count;
    }

private:
    static HRESULT STDMETHODCALLTYPE Refuse(IDirect3DDevice9*, UINT, DWORD, DWORD, D3DPOOL,
                                            IDirect3DVertexBuffer9** buffer, HANDLE*)
    {
        Refusals()++;
        if (buffer != nullptr) *buffer = nullptr;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
};

// The mixed scene: rows of one-pixel boxes at the top, a line per row below them, and over the lines a
// graph per row alpha-blended on the left and one drawn through a blend graph on the right.
const int SceneRows = 224, SceneWidth = 640, LinesTop = 232, SceneAlpha = 128;

unsigned SceneBoxColor(int x, int y)
{
    return MakeColorCode(x & 255, y & 255, (x >> 8) << 6 | ((x + y) & 63));
}

unsigned SceneLineColor(int row)
{
    return MakeColorCode(255 - row, row * 3 & 255, 90 + (row & 127));
}

// Where the row's blended graph goes (its blend-graph twin 320 further right): the graphs of four rows
// running, which share lines, never overlap, nor reach the pixels at x 300-319 and 620-639.
int SceneGraphX(int row)
{
    return row * 5 % 300;
}

struct SCENE_PICTURE {
    std::vector<PIXEL> Pixels;
    int Width = 0;
    int DrawCalls = 0;
};

// Each row of boxes outgrows one batch and the line after it cuts the next one short; three vertex sizes take
// turns (20, 28 and 40 bytes). The boxes alone come to 17 MB of vertices, more than the whole ring.
void DrawMixedScene(int graph, int blendGraph, SCENE_PICTURE* picture)
{
    ClearDrawTarget(nullptr);
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    const int calls = GraphicsState.DrawCallCount;
    for (int r = 0; r < SceneRows; r++) {
        for (int x = 0; x < SceneWidth; x++) ASSERT_EQ(RenderBox(x, r, x + 1, r + 1, SceneBoxColor(x, r), 1), 0);
        ASSERT_EQ(RenderLine(0, LinesTop + r, SceneWidth, LinesTop + r, SceneLineColor(r), 1), 0);
        ASSERT_EQ(SetBlendState(DRAW_BLEND_ALPHA, SceneAlpha), 0);
        ASSERT_EQ(RenderGraph(SceneGraphX(r), LinesTop + r - 3, graph, FALSE), 0);
        ASSERT_EQ(SetBlendState(DRAW_BLEND_NONE, 255), 0);
        ASSERT_EQ(SetBlendGraphWithKind(blendGraph, 0, 128), 0);
        ASSERT_EQ(RenderGraph(320 + SceneGraphX(r), LinesTop + r - 3, graph, FALSE), 0);
        ASSERT_EQ(SetBlendGraphWithKind(-1, 0), 0);
    }
    ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
    picture->DrawCalls = GraphicsState.DrawCallCount - calls;
    picture->Pixels = ReadD3D9DrawTarget(&picture->Width);
    ASSERT_EQ(picture->Width, SceneWidth);
    ASSERT_GE(picture->Pixels.size(), static_cast<size_t>(SceneWidth) * (LinesTop + SceneRows));
}

// The scene's pixels that differ from what the test works out: every box, every line where no graph lies,
// every texel of the blended graphs (the pattern over the lines beneath at the scene's alpha).
int CountSceneStrays(const SCENE_PICTURE& p)
{
    int wrong = 0;
    for (int y = 0; y < SceneRows; y++) {
        for (int x = 0; x < SceneWidth; x++) wrong += !Is(At(p.Pixels, p.Width, x, y), SceneBoxColor(x, y));
    }
    for (int r = 0; r < SceneRows; r++) {
        for (int x : {300, 319, 620, 639}) wrong += !Is(At(p.Pixels, p.Width, x, LinesTop + r), SceneLineColor(r));
        for (int ty = 0; ty < 4; ty++) {
            const int y = LinesTop + r - 3 + ty;
            const unsigned d = y >= LinesTop ? SceneLineColor(y - LinesTop) : 0;
            for (int tx = 0; tx < 4; tx++) {
                const int s[3] = {tx * 17, ty * 29, (tx + ty) * 7};
                const int under[3] = {static_cast<int>(d >> 16 & 255), static_cast<int>(d >> 8 & 255),
                                      static_cast<int>(d & 255)};
                int e[3];
                for (int k = 0; k < 3; k++) e[k] = (s[k] * SceneAlpha + under[k] * (255 - SceneAlpha)) / 255;
                wrong += !Near(At(p.Pixels, p.Width, SceneGraphX(r) + tx, y), e[0], e[1], e[2], 2);
            }
        }
    }
    return wrong;
}

} // namespace

// The vertex ring is there for speed only: a scene of boxes, lines, blended graphs and graphs through a blend
// graph, many batches of three vertex sizes that go round the whole ring, draws the very pixels, in as many
// draw calls, as the same scene drawn from memory with the buffer refused, and both show what the test works
// out for its boxes, lines and blended graphs.
TEST_P(D3D9EitherDevice, TheVertexRingDrawsWhatDrawingFromMemoryDraws)
{
    const int graph = MakePatternGraph(4, 4, 255), blendGraph = MakePatternGraph(8, 8, 255);
    ASSERT_GE(graph, 0);
    ASSERT_GE(blendGraph, 0);
    SCENE_PICTURE ring, memory;
    DrawMixedScene(graph, blendGraph, &ring);
    ASSERT_FALSE(HasFatalFailure());
    {
        REFUSED_VERTEX_BUFFERS refused;
        // A new buffer is asked for, as after a device reset.
        Graphics_D3D9_ReleaseBatchObjects();
        DrawMixedScene(graph, blendGraph, &memory);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(REFUSED_VERTEX_BUFFERS::Refusals(), 1) << "asked once, then every batch drawn from memory";
    }
    Graphics_D3D9_ReleaseBatchObjects();
    EXPECT_GE(ring.DrawCalls, SceneRows * 5) << "a full batch and four cut short a row";
    EXPECT_EQ(ring.DrawCalls, memory.DrawCalls);
    ASSERT_EQ(ring.Pixels.size(), memory.Pixels.size());
    PICTURE_DIFFERENCE diff = ComparePictures(ring.Pixels, memory.Pixels, SceneWidth, 0);
    EXPECT_EQ(diff.Differing, 0) << "first at " << diff.FirstX << ", " << diff.FirstY;
    EXPECT_EQ(CountSceneStrays(ring), 0) << "through the ring";
    EXPECT_EQ(CountSceneStrays(memory), 0) << "from memory";
    EXPECT_EQ(DisposeGraph(blendGraph), 0);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

// A filled triangle goes into the batch turned so that the culling mode in force would keep it: its last two
// corners change places when they run the way that mode culls; without culling they stay as given.
TEST_F(D3D9Device, FilledTrianglesTurnToFaceTheCullingMode)
{
    struct TURN_CASE {
        int Cull;
        int Points[6];
        int Expect[6];
    };
    const TURN_CASE cases[] = {
        {0, {0, 0, 0, 10, 10, 0}, {0, 0, 0, 10, 10, 0}},
        {1, {0, 0, 10, 0, 0, 10}, {0, 0, 10, 0, 0, 10}},
        {1, {0, 0, 0, 10, 10, 0}, {0, 0, 10, 0, 0, 10}},
        {1, {0, 0, 5, 5, 10, 10}, {0, 0, 10, 10, 5, 5}},
        {2, {0, 0, 10, 0, 0, 10}, {0, 0, 0, 10, 10, 0}},
        {2, {0, 0, 0, 10, 10, 0}, {0, 0, 0, 10, 10, 0}},
        {2, {0, 0, 5, 5, 10, 10}, {0, 0, 10, 10, 5, 5}},
    };
    const int saved = GraphicsDrawState.CullMode;
    for (const TURN_CASE& c : cases) {
        SCOPED_TRACE("cull " + std::to_string(c.Cull) + ", second corner " + std::to_string(c.Points[2]) + ", " +
                     std::to_string(c.Points[3]));
        GraphicsDrawState.CullMode = c.Cull;
        const int* p = c.Points;
        ASSERT_EQ(Graphics_D3D9_DrawTriangle(p[0], p[1], p[2], p[3], p[4], p[5], MakeColorCode(9, 9, 9), 1), 0);
        // The batch's end, with nothing more reserved, lies just past the triangle's three corners.
        const auto* end = static_cast<const D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_TRIANGLELIST, 0));
        ASSERT_NE(end, nullptr);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(end[i - 3].x, c.Expect[2 * i] - 0.5f) << "corner " << i;
            EXPECT_EQ(end[i - 3].y, c.Expect[2 * i + 1] - 0.5f) << "corner " << i;
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    GraphicsDrawState.CullMode = saved;
}

// Measuring a 3D triangle multiplies the projected x and y by 1 / w: with w 41, x 41 and 82 come out just below
// 1 and 2 (their quotients would be exact), x 123 at 3.
TEST_F(D3D9Device, MeasuredTrianglesTakeTheReciprocalOfW)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    Graphics_ComposeMatrices();
    const MAT4 saved = t.Composed;
    MAT4 m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    m.m[3][3] = 41.0f;
    t.Composed = m;
    const VEC3 a = {41, 41, 0}, b = {82, 123, 0}, c = {123, 82, 0};
    RECT rect = {};
    ASSERT_EQ(Graphics_Platform_DrawTriangle3D(&a, &b, &c, 0xFFFFFF, 1, 0, &rect), 0);
    t.Composed = saved;
    EXPECT_EQ(rect.left, -1);
    EXPECT_EQ(rect.top, -1);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 4);
}

// Each quadrangle is drawn at once with a draw call of its own, whichever way round its corners run, filled
// or outlined, and between two boxes of the batch.
TEST_F(D3D9Device, EachQuadrangleIsOneDrawCall)
{
    auto callsOf = [](const std::function<void()>& draw) {
        ClearDrawTarget(nullptr);
        draw();
        EXPECT_EQ(PresentScreen(), 0);
        return GetDrawCallCountLastFrame();
    };
    const unsigned blue = MakeColorCode(0, 0, 255);
    const int empty = callsOf([] {});
    EXPECT_EQ(callsOf([&] {
                  RenderQuadrangle(10, 10, 60, 10, 60, 40, 10, 40, blue, TRUE);
                  RenderQuadrangle(110, 10, 110, 40, 160, 40, 160, 10, blue, TRUE);
                  RenderQuadrangle(210, 10, 260, 10, 260, 40, 210, 40, blue, FALSE);
              }),
              empty + 3);
    EXPECT_EQ(callsOf([&] {
                  RenderBox(0, 100, 10, 110, blue, TRUE);
                  RenderQuadrangle(10, 10, 60, 10, 60, 40, 10, 40, blue, TRUE);
                  RenderBox(20, 100, 30, 110, blue, TRUE);
              }),
              empty + 3);
    // Both windings fill the same pixels.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderQuadrangle(10, 10, 60, 10, 60, 40, 10, 40, blue, TRUE), 0);
    ASSERT_EQ(RenderQuadrangle(110, 10, 110, 40, 160, 40, 160, 10, blue, TRUE), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int differing = 0;
    for (int y = 5; y < 45; y++) {
        for (int x = 5; x < 65; x++) differing += !Near(At(p, width, x, y), At(p, width, x + 100, y).R,
                                                        At(p, width, x + 100, y).G, At(p, width, x + 100, y).B, 0);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Is(At(p, width, 10, 10), blue));
    EXPECT_TRUE(Is(At(p, width, 59, 39), blue));
    EXPECT_TRUE(Is(At(p, width, 60, 20), 0));
}

// A graph drawn as the caller's vertex quad lands texel for pixel like RenderGraph; indices past the array are refused.
TEST_F(D3D9Device, VertexArraysDrawTheirGraphAndRefuseStrayIndices)
{
    int graph = MakePatternGraph(16, 16, 255);
    ASSERT_GE(graph, 0);
    auto corner = [](float x, float y, float u, float v) {
        VERTEX_2D_COLOR_UV c = {x, y, 0.0f, 1.0f, COLOR_BGRA8{255, 255, 255, 255}, u, v};
        return c;
    };
    const VERTEX_2D_COLOR_UV quad[4] = {corner(100, 100, 0, 0), corner(116, 100, 1, 0), corner(100, 116, 0, 1),
                                        corner(116, 116, 1, 1)};
    const VERTEX_2D_COLOR_UV list[6] = {quad[0], quad[1], quad[2], quad[3], quad[2], quad[1]};
    ASSERT_EQ(RenderPrimitives2D(list, 6, PRIMITIVE_TRIANGLE_LIST, graph, FALSE), 0);
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    const VERTEX_2D_COLOR_UV moved[4] = {corner(200, 100, 0, 0), corner(216, 100, 1, 0), corner(200, 116, 0, 1),
                                         corner(216, 116, 1, 1)};
    ASSERT_EQ(RenderIndexedPrimitives2D(moved, 4, indices, 6, PRIMITIVE_TRIANGLE_LIST, graph, FALSE), 0);
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int wrong = 0;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            for (int left : {100, 200}) {
                if (!Near(At(p, width, left + x, 100 + y), x * 17 & 255, y * 29 & 255, (x + y) * 7 & 255, 0)) wrong++;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(Near(At(p, width, 116, 100), 0, 0, 0, 0));
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    VERTEX2D* raw = static_cast<VERTEX2D*>(const_cast<VERTEX_2D_COLOR_UV*>(moved));
    const uint16_t stray[3] = {0, 1, 4};
    EXPECT_EQ(Graphics_Platform_DrawIndexedPrimitive2D(raw, 4, stray, 3, PRIMITIVE_TRIANGLE_LIST, record, 0), -1);
    EXPECT_EQ(Graphics_Platform_DrawIndexedPrimitive2D(raw, 4, indices, 6, 9, record, 0), -1);
    EXPECT_EQ(Graphics_Platform_DrawPrimitive2D(raw, -1, PRIMITIVE_TRIANGLE_LIST, record, 0, 0, 0, 0, 0), -1);
    DisposeGraph(graph);
}

// A viewport that differs only in its depth range is the one in force: nothing is sent and the open
// scene stays; another rectangle is sent, the scene closed first.
TEST_F(D3D9Device, ViewportsCompareByTheirRectangleOnly)
{
    D3DVIEWPORT9 view = D3D9State.Viewport;
    ASSERT_EQ(RenderBox(0, 0, 4, 4, MakeColorCode(1, 2, 3), 1), 0);
    Graphics_D3D9_FlushVertexBatch(0);
    ASSERT_EQ(Graphics_D3D9_EnsureSceneBegun(), 0);
    D3DVIEWPORT9 deeper = view;
    deeper.MinZ = 0.5f;
    EXPECT_EQ(Graphics_D3D9_StateCache_SetViewport(&deeper), 0);
    D3DVIEWPORT9 got = {};
    Direct3DDevice9_GetDevice()->GetViewport(&got);
    EXPECT_EQ(got.MinZ, view.MinZ);
    EXPECT_EQ(D3D9State.Viewport.MinZ, view.MinZ);
    EXPECT_EQ(D3D9Backend.SceneOpen, 1);
    D3DVIEWPORT9 smaller = view;
    smaller.Width = 100;
    EXPECT_EQ(Graphics_D3D9_StateCache_SetViewport(&smaller), 0);
    Direct3DDevice9_GetDevice()->GetViewport(&got);
    EXPECT_EQ(got.Width, 100u);
    EXPECT_EQ(D3D9Backend.SceneOpen, 0);
    EXPECT_EQ(Graphics_D3D9_StateCache_SetViewport(&view), 0);
}

// A batch is drawn before the next vertices would fill its kind's array: 3,225 untextured screen vertices
// (64,512 bytes of 20), 2,340 textured ones (28 bytes), 1,638 through a blend graph (40 bytes), 4,096
// world-space ones (16 bytes), 2,730 textured world-space ones (24 bytes), the last slot never filled; so
// many drawings fit before one more draws the batch.
TEST_F(D3D9Device, ABatchIsDrawnBeforeItsVertexArrayFills)
{
    const int graph = MakePatternGraph(4, 4, 255), other = MakePatternGraph(4, 4, 255);
    ASSERT_GE(graph, 0);
    ASSERT_GE(other, 0);
    const unsigned white = MakeColorCode(255, 255, 255);
    struct CASE {
        const char* Name;
        int Fit;
        std::function<int(int)> Draw;
        bool Blended;
    };
    const CASE cases[] = {
        {"lines", 1612, [&](int i) { return RenderLine(i % 500, 10, i % 500, 20, white, 1); }, false},
        {"boxes", 537, [&](int i) { return RenderBox(i % 500, 30, i % 500 + 1, 31, white, 1); }, false},
        {"graphs", 389, [&](int i) { return RenderGraph(i % 500, 40, graph, FALSE); }, false},
        {"blended graphs", 272, [&](int i) { return RenderGraph(i % 500, 50, graph, FALSE); }, true},
        {"3D lines", 2047, [&](int i) { return RenderLine3D(VEC3{i % 500 + 0.5f, 60.5f, 0.5f}, VEC3{i % 500 + 0.5f, 70.5f, 0.5f}, white); }, false},
        {"billboards", 454, [&](int i) { return RenderGraphBillboard(VEC3{i % 500 + 0.5f, 300.5f, 0.5f}, 0.5f, 0.5f, 4, 0.0f, graph, FALSE, FALSE, FALSE); }, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Blended) ASSERT_EQ(SetBlendGraphWithKind(other, 0, 128), 0);
        ASSERT_EQ(c.Draw(0), 0);
        ASSERT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
        const int calls = GraphicsState.DrawCallCount;
        for (int i = 0; i < c.Fit; i++) ASSERT_EQ(c.Draw(i), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls) << "all pending";
        ASSERT_EQ(c.Draw(c.Fit), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1) << "the batch was drawn first";
        if (c.Blended) SetBlendGraphWithKind(-1, 0);
    }
    EXPECT_EQ(DisposeGraph(other), 0);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

// A line list is drawn at once after what waits in the batch, 500 lines a call, a pixel list 1,000 pixels
// a call; a box list starts a batch of its own. Every line and pixel lights its pixels.
TEST_F(D3D9Device, ListsAreDrawnAfterTheWaitingBatch)
{
    std::vector<PIXEL_DRAW_ITEM> pixels;
    for (int i = 0; i < 2500; i++) pixels.push_back(PIXEL_DRAW_ITEM{i % 500, 200 + i / 500 * 2, MakeColorCode(0, 0, 255), 255});
    ASSERT_EQ(RenderBox(0, 40, 10, 50, MakeColorCode(255, 0, 0), 1), 0);
    const int before = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderPixelList(pixels.data(), static_cast<int>(pixels.size())), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, before + 1 + 3) << "the box, then 1,000, 1,000 and 500 pixels";
    std::vector<BOX_DRAW_ITEM> lines;
    for (int i = 0; i < 1200; i++) {
        int x = i % 600, y = 100 + i / 600 * 4;
        lines.push_back(BOX_DRAW_ITEM{x, y, x, y + 3, MakeColorCode(0, 255, 0), 255});
    }
    ASSERT_EQ(RenderBox(0, 0, 10, 10, MakeColorCode(255, 0, 0), 1), 0);
    int calls = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderLineList(lines.data(), static_cast<int>(lines.size())), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1 + 3) << "the box, then 500, 500 and 200 lines";
    const BOX_DRAW_ITEM box = {20, 0, 30, 10, MakeColorCode(0, 0, 255), 255};
    ASSERT_EQ(RenderBox(0, 20, 10, 30, MakeColorCode(255, 0, 0), 1), 0);
    calls = GraphicsState.DrawCallCount;
    ASSERT_EQ(RenderBoxList(&box, 1), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, calls + 1) << "the waiting box was drawn first";
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    int wrong = 0;
    for (int i = 0; i < 1200; i++) {
        int x = i % 600, y = 100 + i / 600 * 4;
        for (int k = 0; k < 4; k++) wrong += !Near(At(p, width, x, y + k), 0, k < 3 ? 255 : 0, 0, 0);
    }
    for (int i = 0; i < 2500; i++) {
        int x = i % 500, y = 200 + i / 500 * 2;
        wrong += !Near(At(p, width, x, y), 0, 0, 255, 0) + !Near(At(p, width, x, y + 1), 0, 0, 0, 0);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(Near(At(p, width, 25, 5), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, width, 5, 25), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(p, width, 5, 45), 255, 0, 0, 0));
}

// The three lists take each item's colour code as the red, green and blue bytes the hardware path's colour
// codes always are, whatever the screen's format: on a 16-bit screen its masks would misread them.
TEST_F(D3D9Device, ListItemsKeepTheirColourOnASixteenBitScreen)
{
    const D3DFORMAT kept = D3D9Backend.DisplayFormat;
    D3D9Backend.DisplayFormat = D3DFMT_R5G6B5;
    const unsigned colour = MakeColorCode(200, 100, 50);
    const BOX_DRAW_ITEM box = {10, 10, 20, 20, colour, 255}, line = {30, 10, 30, 20, colour, 255};
    const PIXEL_DRAW_ITEM pixel = {40, 10, colour, 255};
    EXPECT_EQ(RenderBoxList(&box, 1), 0);
    EXPECT_EQ(RenderLineList(&line, 1), 0);
    EXPECT_EQ(RenderPixelList(&pixel, 1), 0);
    Graphics_D3D9_FlushVertexBatch(0);
    D3D9Backend.DisplayFormat = kept;
    int width = 0;
    std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(p.empty());
    for (POINT at : {POINT{15, 15}, POINT{30, 15}, POINT{40, 10}}) {
        EXPECT_TRUE(Near(At(p, width, at.x, at.y), 200, 100, 50, 0)) << at.x << ": " << At(p, width, at.x, at.y).R;
    }
}

// Circles, ovals and rings are drawn at once after what waits in the batch, a call for up to 1,000 rows; the
// batch is empty after them.
TEST_F(D3D9Device, RoundShapesAreDrawnAtOnceAfterTheWaitingBatch)
{
    const unsigned white = MakeColorCode(255, 255, 255);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"filled circle", [&] { return RenderCircle(100, 100, 30, white, TRUE, 1); }},
        {"circle", [&] { return RenderCircle(100, 100, 30, white, FALSE, 1); }},
        {"ring", [&] { return RenderCircle(100, 100, 30, white, FALSE, 5); }},
        {"filled oval", [&] { return RenderOval(100, 100, 40, 20, white, TRUE, 1); }},
        {"oval ring", [&] { return RenderOval(100, 100, 40, 20, white, FALSE, 4); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(RenderBox(0, 0, 10, 10, white, 1), 0);
        const int calls = GraphicsState.DrawCallCount;
        ASSERT_EQ(c.Draw(), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "the box, then the shape";
        EXPECT_EQ(Graphics_D3D9_FlushVertexBatch(0), 0);
        EXPECT_EQ(GraphicsState.DrawCallCount, calls + 2) << "nothing waits";
    }
}

// A ring of one pixel or less is refused: the plain circle draws a one-pixel outline.
TEST_F(D3D9Device, ARingOfOnePixelOrLessIsRefused)
{
    for (int thickness : {0, -3}) {
        SCOPED_TRACE(thickness);
        EXPECT_EQ(RenderCircle(100, 100, 20, MakeColorCode(255, 255, 255), FALSE, thickness), -1);
    }
    EXPECT_EQ(RenderCircle(100, 100, 20, MakeColorCode(255, 255, 255), FALSE, 2), 0);
}

// A box outline in any corner order lights the border of the box the same corners fill, each pixel once:
// a translucent outline of a box one pixel high or wide is no darker anywhere.
TEST_F(D3D9Device, BoxOutlinesLightTheBorderOfTheirFilledBoxOnce)
{
    struct CASE {
        int X1, Y1, X2, Y2;
    };
    const CASE cases[] = {{10, 10, 20, 20}, {20, 20, 10, 10}, {20, 10, 10, 20}, {10, 20, 20, 10},
                          {30, 10, 40, 11}, {50, 10, 51, 20}, {60, 10, 61, 11}, {70, 10, 72, 13}};
    ASSERT_EQ(SetBlendState(1, 128), 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X1 << ", " << c.Y1 << " - " << c.X2 << ", " << c.Y2);
        ClearDrawTarget(nullptr);
        ASSERT_EQ(RenderBox(c.X1, c.Y1, c.X2, c.Y2, MakeColorCode(255, 255, 255), 0), 0);
        int width = 0;
        std::vector<PIXEL> p = ReadD3D9DrawTarget(&width);
        ASSERT_FALSE(p.empty());
        const int left = std::min(c.X1, c.X2), right = std::max(c.X1, c.X2);
        const int top = std::min(c.Y1, c.Y2), bottom = std::max(c.Y1, c.Y2);
        int wrong = 0;
        for (int y = 0; y < 30; y++) {
            for (int x = 0; x < 80; x++) {
                bool inside = x >= left && x < right && y >= top && y < bottom;
                bool border = inside && (x == left || x == right - 1 || y == top || y == bottom - 1);
                int want = border ? 255 * 128 / 255 : 0;
                if (!Near(At(p, width, x, y), want, want, want, 1) && wrong++ < 3) {
                    ADD_FAILURE() << x << ", " << y << ": " << At(p, width, x, y).R;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    SetBlendState(0, 255);
}

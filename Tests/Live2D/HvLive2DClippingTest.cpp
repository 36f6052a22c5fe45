// Live2D clipping masks on Direct3D 11 and 9 with the stand-in core: models whose
// drawables are clipped by invisible mask quads are drawn into a render target
// and compared with the intersections (or their complements) the test
// computes; the layout of 1 to 37 mask sets over the frame's channels; and
// application shaders for the roles, written to the documented constant block;
// built-in shaders loaded again after the graphics core deleted them.
#include "../Core/HvCoreTestSupport.h"
#include "../File/HvArchiveWriter.h"
#include "HvHandle.h"
#include "HvLive2DCore.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DModelDriver.h"
#include "HvLive2DTestDraw.h"
#include "HvTestCamera.h"
#include "HvTestGraphs.h"
#include "HvTestLive2D.h"
#include "HvTestShaderArchive.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoPrimitive.h"
#include "Public/HarvoShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Harvo {
extern const unsigned char TestShaderArchive[];
extern const size_t TestShaderArchiveSize;
} // namespace Harvo

using namespace Harvo;
using namespace HarvoTest;

namespace {

const PIXEL GREY = {LIVE2D_GREY, LIVE2D_GREY, LIVE2D_GREY, 255};
const PIXEL COLOURS[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

struct BOX {
    float X0, Y0, X1, Y1;
    bool Contains(float u, float v) const { return u > X0 && u < X1 && v > Y0 && v < Y1; }
};

// Model point (u, v) lands at pixel (u x 256, (1 - v) x 256) (canvas 1 unit, 2 units high in view).
void ModelPoint(int x, int y, float* u, float* v)
{
    *u = (x + 0.5f) / LIVE2D_TARGET;
    *v = 1.0f - (y + 0.5f) / LIVE2D_TARGET;
}

TEST_MOC_DRAWABLE Quad(const std::string& id, const BOX& box, int texture, int order)
{
    TEST_MOC_DRAWABLE quad = TestMocQuad(id, box.X0, box.Y0, box.X1, box.Y1, texture);
    quad.DrawOrder = order;
    return quad;
}

// An invisible quad (opacity 0): it is never drawn itself, but still masks.
TEST_MOC_DRAWABLE MaskQuad(const std::string& id, const BOX& box, int order)
{
    TEST_MOC_DRAWABLE quad = Quad(id, box, 0, order);
    quad.Opacity = 0;
    return quad;
}

// Cell i of a g x g grid holds a mask quad and a quad it clips, in colour i mod 3.
struct GRID {
    int Count;
    int Side;
    float Cell() const { return 1.0f / float(Side); }
    BOX Mask(int i) const { return Box(i, 0.1f, 0.1f, 0.6f, 0.9f); }
    BOX Clipped(int i) const { return Box(i, 0.3f, 0.2f, 0.9f, 0.7f); }
    BOX Box(int i, float x0, float y0, float x1, float y1) const
    {
        float ox = float(i % Side) * Cell(), oy = float(i / Side) * Cell(), c = Cell();
        return {ox + x0 * c, oy + y0 * c, ox + x1 * c, oy + y1 * c};
    }
};

GRID MakeGrid(int count)
{
    int side = 1;
    while (side * side < count) side++;
    return {count, side};
}

TEST_MOC GridMoc(const GRID& grid)
{
    TEST_MOC moc;
    for (int i = 0; i < grid.Count; i++) {
        moc.Drawables.push_back(MaskQuad("Mask" + std::to_string(i), grid.Mask(i), 2 * i));
        TEST_MOC_DRAWABLE clipped = Quad("Clipped" + std::to_string(i), grid.Clipped(i), i % 3, 2 * i + 1);
        clipped.Masks = {2 * i};
        moc.Drawables.push_back(clipped);
    }
    return moc;
}

PIXEL GridPixel(const GRID& grid, int x, int y)
{
    float u, v;
    ModelPoint(x, y, &u, &v);
    for (int i = 0; i < grid.Count; i++) {
        if (grid.Mask(i).Contains(u, v) && grid.Clipped(i).Contains(u, v)) return COLOURS[i % 3];
    }
    return GREY;
}

// Red clipped to mask A, green clipped to everything but A, blue unclipped on top.
const BOX MASK_A = {0.25f, 0.25f, 0.5f, 0.75f};
const BOX RED_BOX = {0.0f, 0.5f, 0.75f, 1.0f};
const BOX GREEN_BOX = {0.0f, 0.0f, 0.75f, 0.5f};
const BOX BLUE_BOX = {0.8f, 0.1f, 0.95f, 0.9f};

TEST_MOC RedGreenBlueMoc()
{
    TEST_MOC moc;
    moc.Drawables.push_back(MaskQuad("MaskA", MASK_A, 0));
    TEST_MOC_DRAWABLE red = Quad("Red", RED_BOX, 0, 1);
    red.Masks = {0};
    TEST_MOC_DRAWABLE green = Quad("Green", GREEN_BOX, 1, 2);
    green.Masks = {0};
    green.Flags = 8;
    moc.Drawables.push_back(red);
    moc.Drawables.push_back(green);
    moc.Drawables.push_back(Quad("Blue", BLUE_BOX, 2, 3));
    return moc;
}

PIXEL RedGreenBluePixel(int x, int y, bool clippedDrawn)
{
    float u, v;
    ModelPoint(x, y, &u, &v);
    if (BLUE_BOX.Contains(u, v)) return COLOURS[2];
    if (!clippedDrawn) return GREY;
    if (RED_BOX.Contains(u, v) && MASK_A.Contains(u, v)) return COLOURS[0];
    if (GREEN_BOX.Contains(u, v) && !MASK_A.Contains(u, v)) return COLOURS[1];
    return GREY;
}

class Live2DMasks : public Live2DOnBackend {
protected:
    void SetUp() override
    {
        Live2DSetCoreLibraryFileW(StandInCorePath(L"HvLive2DStandIn").c_str());
        Live2DOnBackend::SetUp();
        ASSERT_EQ(Live2DSystem.Started, 1);
        WriteSolidPng(Scratch.Join(L"red.png"), 255, 0, 0, 255);
        WriteSolidPng(Scratch.Join(L"green.png"), 0, 255, 0, 255);
        WriteSolidPng(Scratch.Join(L"blue.png"), 0, 0, 255, 255);
        Target = MakeRenderTarget(LIVE2D_TARGET, LIVE2D_TARGET, 0, 32);
        ASSERT_GE(Target, 0);
        Graphs = Handle_GetCount(HANDLE_TYPE_GRAPH);
    }
    void TearDown() override
    {
        Live2DCloseAllModels();
        // The mask frames go with their models.
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_GRAPH), Graphs);
        DisposeGraph(Target, 0);
        Live2DOnBackend::TearDown();
        Live2DSetCoreLibraryFileW(L"");
    }
    void WriteModel(const TEST_MOC& moc)
    {
        Scratch.Write(L"model.moc", WriteTestMoc(moc));
        Scratch.Write(L"model.model3.json", Bytes("{\"Version\":3,\"FileReferences\":{\"Moc\":\"model.moc\","
                                                  "\"Textures\":[\"red.png\",\"green.png\",\"blue.png\"]}}"));
    }
    int Open(const TEST_MOC& moc)
    {
        WriteModel(moc);
        int model = Live2DOpenModelW(Scratch.Join(L"model.model3.json").c_str());
        EXPECT_GE(model, 0);
        EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
        return model;
    }
    static K_CubismRenderer_Harvo* Renderer(int model)
    {
        return reinterpret_cast<LIVE2D_MODEL_HANDLE*>(Handle_IsValid(model))->ModelDriver->GetRenderer();
    }
    ScratchDirectory Scratch;
    int Target = -1;
    int Graphs = 0;
};

} // namespace

HV_LIVE2D_ON_DEVICE_BACKENDS(Live2DMasks);

TEST_P(Live2DMasks, MaskedAndInvertedDrawablesShowOnlyTheirPartOfTheMask)
{
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    K_CubismRenderer_Harvo* renderer = Renderer(model);
    ASSERT_NE(renderer->GetClippingManager(), nullptr);
    // Red and green share one mask set.
    EXPECT_EQ(renderer->GetClippingManager()->GetMaskContexts().GetSize(), 1);
    auto expected = [](int x, int y) { return RedGreenBluePixel(x, y, true); };
    ExpectPixels(DrawModelPixels(Target, model), expected);
    ExpectD3D9SamplersOfTheDrawSamplingMode();
    // A new mask size makes the frame again at the next draw; the picture stays.
    ASSERT_TRUE(renderer->SetMaskBufferSize(128));
    ExpectPixels(DrawModelPixels(Target, model), expected);
    EXPECT_EQ(renderer->GetClippingManager()->CurrentFrame->GetFrameWidth(), 128);
    EXPECT_EQ(renderer->GetMaskBufferSize(), 128);
}

// A frame that cannot be made: clipped drawables are left out silently, as drawing reports no failure.
TEST_P(Live2DMasks, WithoutAMaskFrameOnlyUnclippedDrawablesAreDrawn)
{
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    ASSERT_TRUE(Renderer(model)->SetMaskBufferSize(-1));
    LogCapture log(L"Live2DNoFrame.txt");
    auto expected = [](int x, int y) { return RedGreenBluePixel(x, y, false); };
    ExpectPixels(DrawModelPixels(Target, model), expected);
    ExpectPixels(DrawModelPixels(Target, model), expected);
    EXPECT_EQ(log.Text().find("Live2D"), std::string::npos);
}

namespace {

void NoteGraphCount(int, intptr_t count)
{
    *reinterpret_cast<int*>(count) = Handle_GetCount(HANDLE_TYPE_GRAPH);
}

} // namespace

// Loaded on the loader thread, a masked model leaves its mask frame to the main thread's first draw (a
// screen graph made there would be Direct3D work off the main thread), which still shows the masks.
TEST_P(Live2DMasks, AnAsynchronousLoadLeavesTheMaskFrameToTheFirstDraw)
{
    WriteModel(RedGreenBlueMoc());
    int atEnd = -1;
    int model = OpenLive2DAsyncNotingItsEnd(Scratch.Join(L"model.model3.json"), NoteGraphCount, &atEnd);
    ASSERT_GE(model, 0);
    EXPECT_EQ(Live2DUpdateModel(model, 0.0f), 0);
    // The three textures, no frame.
    EXPECT_EQ(atEnd, Graphs + 3);
    ExpectPixels(DrawModelPixels(Target, model), [](int x, int y) { return RedGreenBluePixel(x, y, true); });
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_GRAPH), Graphs + 4);
}

// A model without masks given a mask size has a manager but no frames, and draws as before.
TEST_P(Live2DMasks, AMaskSizeOnAModelWithoutMasksChangesNothing)
{
    TEST_MOC moc;
    moc.Drawables.push_back(Quad("Blue", BLUE_BOX, 2, 0));
    int model = Open(moc);
    ASSERT_GE(model, 0);
    EXPECT_EQ(Renderer(model)->GetClippingManager(), nullptr);
    ASSERT_TRUE(Renderer(model)->SetMaskBufferSize(256));
    LogCapture log(L"Live2DNoMasks.txt");
    ExpectPixels(DrawModelPixels(Target, model), [](int x, int y) { return RedGreenBluePixel(x, y, false); });
    EXPECT_EQ(log.Text().find("Live2D"), std::string::npos);
}

struct LAYOUT_CASE {
    int Count;
    // Expected channel and tile of context i.
    std::function<void(int i, int* channel, K_csmRectF* tile)> Expected;
    bool ComparePixels;
};

void Thirds(int j, K_csmRectF* tile)
{
    *tile = {float(j % 3) / 3.0f, float(j / 3) / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
}

// Mask sets are handed out channel by channel; every tile clips its own drawable only.
TEST_P(Live2DMasks, MaskSetsAreLaidOutOverTheChannelsAndEachClipsItsDrawable)
{
    const LAYOUT_CASE cases[] = {
        {1, [](int, int* channel, K_csmRectF* tile) { *channel = 0, *tile = {0, 0, 1, 1}; }, true},
        {5,
         [](int i, int* channel, K_csmRectF* tile) {
             *channel = i < 2 ? 0 : i - 1;
             *tile = i < 2 ? K_csmRectF{0.5f * float(i), 0, 0.5f, 1} : K_csmRectF{0, 0, 1, 1};
         },
         true},
        {36,
         [](int i, int* channel, K_csmRectF* tile) {
             *channel = i / 9;
             Thirds(i % 9, tile);
         },
         true},
        // Ten in channel 0 overlap on its whole frame (a documented limit); the others keep their thirds.
        {37,
         [](int i, int* channel, K_csmRectF* tile) {
             *channel = i < 10 ? 0 : (i - 10) / 9 + 1;
             if (i < 10) *tile = {0, 0, 1, 1};
             else Thirds((i - 10) % 9, tile);
         },
         false},
    };
    for (const LAYOUT_CASE& c : cases) {
        SCOPED_TRACE(c.Count);
        GRID grid = MakeGrid(c.Count);
        int model = Open(GridMoc(grid));
        ASSERT_GE(model, 0);
        std::vector<PIXEL> pixels = DrawModelPixels(Target, model);
        if (c.ComparePixels) ExpectPixels(pixels, [&](int x, int y) { return GridPixel(grid, x, y); });
        K_CubismClippingManager_Harvo* manager = Renderer(model)->GetClippingManager();
        ASSERT_EQ(manager->GetMaskContexts().GetSize(), c.Count);
        for (int i = 0; i < c.Count; i++) {
            const K_CubismClippingContext* context = manager->GetMaskContexts()[i];
            int channel = -1;
            K_csmRectF tile = {};
            c.Expected(i, &channel, &tile);
            EXPECT_EQ(context->Channel, channel) << i;
            EXPECT_EQ(context->LayoutBounds.X, tile.X) << i;
            EXPECT_EQ(context->LayoutBounds.Y, tile.Y) << i;
            EXPECT_EQ(context->LayoutBounds.Width, tile.Width) << i;
            EXPECT_EQ(context->LayoutBounds.Height, tile.Height) << i;
            EXPECT_TRUE(context->InUse);
        }
        EXPECT_EQ(Live2DCloseModel(model), 0);
    }
}

// Two drawables clipped by the same masks listed in another order share one set; a list that names one
// of them twice is another set; bounds may lie below zero.
TEST_P(Live2DMasks, MaskSetsAreFoundInAnyOrderAndBoundedByTheirVertices)
{
    TEST_MOC moc;
    moc.Drawables.push_back(MaskQuad("A", {-0.5f, -0.25f, -0.1f, -0.05f}, 0));
    moc.Drawables.push_back(MaskQuad("B", {-0.3f, -0.5f, -0.2f, -0.4f}, 1));
    TEST_MOC_DRAWABLE first = Quad("First", {0, 0, 1, 1}, 0, 2);
    TEST_MOC_DRAWABLE second = Quad("Second", {0, 0, 1, 1}, 1, 3);
    TEST_MOC_DRAWABLE third = Quad("Third", {0, 0, 1, 1}, 2, 4);
    TEST_MOC_DRAWABLE fourth = Quad("Fourth", {0, 0, 1, 1}, 0, 5);
    first.Masks = {0, 1};
    second.Masks = {1, 0};
    third.Masks = {1};
    fourth.Masks = {0, 0};
    moc.Drawables.insert(moc.Drawables.end(), {first, second, third, fourth});
    int model = Open(moc);
    ASSERT_GE(model, 0);
    // All three clipped quads lie outside their masks: nothing but grey.
    ExpectPixels(DrawModelPixels(Target, model), [](int, int) { return GREY; });
    K_CubismClippingManager_Harvo* manager = Renderer(model)->GetClippingManager();
    ASSERT_EQ(manager->GetMaskContexts().GetSize(), 3);
    K_csmVector<K_CubismClippingContext*>& draws = manager->GetDrawContexts();
    ASSERT_EQ(draws.GetSize(), 6);
    EXPECT_EQ(draws[0], nullptr);
    EXPECT_EQ(draws[2], draws[3]);
    EXPECT_NE(draws[2], draws[4]);
    EXPECT_NE(draws[2], draws[5]);
    EXPECT_EQ(draws[2]->ClippedDrawables.GetSize(), 2);
    const K_csmRectF& bounds = draws[2]->AllClippedBounds;
    EXPECT_FLOAT_EQ(bounds.X, -0.5f);
    EXPECT_FLOAT_EQ(bounds.Y, -0.5f);
    EXPECT_FLOAT_EQ(bounds.X + bounds.Width, -0.1f);
    EXPECT_FLOAT_EQ(bounds.Y + bounds.Height, -0.05f);
    EXPECT_EQ(manager->SetupCounter, 1);
}

// Each masked drawable gets its masks drawn over the whole frame right before it: the pictures of
// the shared layout, with every context on channel 0's whole frame.
TEST_P(Live2DMasks, PerDrawableMasksDrawThePicturesOfTheSharedLayout)
{
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    Renderer(model)->SetPerDrawableMasks(true);
    ExpectPixels(DrawModelPixels(Target, model), [](int x, int y) { return RedGreenBluePixel(x, y, true); });
    EXPECT_EQ(Live2DCloseModel(model), 0);
    GRID grid = MakeGrid(5);
    model = Open(GridMoc(grid));
    ASSERT_GE(model, 0);
    Renderer(model)->SetPerDrawableMasks(true);
    ExpectPixels(DrawModelPixels(Target, model), [&](int x, int y) { return GridPixel(grid, x, y); });
    K_CubismClippingManager_Harvo* manager = Renderer(model)->GetClippingManager();
    ASSERT_EQ(manager->GetMaskContexts().GetSize(), 5);
    for (int i = 0; i < 5; i++) {
        const K_CubismClippingContext* context = manager->GetMaskContexts()[i];
        EXPECT_EQ(context->Channel, 0) << i;
        EXPECT_EQ(context->LayoutBounds.Width, 1.0f) << i;
        EXPECT_EQ(context->LayoutBounds.Height, 1.0f) << i;
    }
}

namespace {

// Entries of HvTestShaders.txt for one back-end (the Direct3D 9 ones follow the Direct3D 11 ones).
enum APP_SHADER {
    APP_VS_MASK_SETUP,
    APP_VS_DRAW,
    APP_PS_MASK_SETUP,
    APP_PS_UNMASKED,
    APP_PS_MASKED,
    APP_SHADERS_PER_BACKEND,
};

int MakeAppShader(int index)
{
    const int base = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 ? APP_SHADERS_PER_BACKEND : 0;
    std::vector<unsigned char> code =
        ArchiveShader(TestShaderArchive, TestShaderArchiveSize, 2 * APP_SHADERS_PER_BACKEND, base + index);
    int size = static_cast<int>(code.size());
    return index <= APP_VS_DRAW ? CreateVertexShaderFromMemory(code.data(), size)
                                : CreatePixelShaderFromMemory(code.data(), size);
}

// A red quad clipped by a mask (inside the mask's widened bounds, so that no lookup leaves the tile),
// and a blue one of opacity 0.6 unmasked.
const BOX USER_MASK = {0.2f, 0.2f, 0.8f, 0.8f};
const BOX USER_RED = {0.4f, 0.18f, 0.82f, 0.6f};
const BOX USER_PLAIN = {0.05f, 0.65f, 0.35f, 0.95f};

TEST_MOC UserShaderMoc()
{
    TEST_MOC moc;
    moc.Drawables.push_back(MaskQuad("Mask", USER_MASK, 0));
    TEST_MOC_DRAWABLE red = Quad("Red", USER_RED, 0, 1);
    red.Masks = {0};
    TEST_MOC_DRAWABLE plain = Quad("Plain", USER_PLAIN, 2, 2);
    plain.Opacity = 0.6f;
    moc.Drawables.push_back(red);
    moc.Drawables.push_back(plain);
    return moc;
}

PIXEL UserShaderPixel(int x, int y)
{
    float u, v;
    ModelPoint(x, y, &u, &v);
    // The unmasked shader shows the opacity, 0.25 over the zero clip matrix and channel flag, and
    // three quarters of the base colour's red (the model colour, 1).
    if (USER_PLAIN.Contains(u, v)) return {153, 64, 191, 255};
    if (USER_RED.Contains(u, v) && USER_MASK.Contains(u, v)) return COLOURS[0];
    return GREY;
}

} // namespace

// Every role but the masked vertex shader's drawn by an application's shader that reads the block as
// documented; the library's own drawing afterwards still finds its constants.
TEST_P(Live2DMasks, ApplicationShadersReadTheDocumentedConstantBlock)
{
    int shaders[APP_SHADERS_PER_BACKEND];
    for (int i = 0; i < APP_SHADERS_PER_BACKEND; i++) {
        shaders[i] = MakeAppShader(i);
        ASSERT_GE(shaders[i], 0) << i;
    }
    const int roles[][2] = {{0, APP_VS_MASK_SETUP}, {1, APP_PS_MASK_SETUP}, {2, APP_VS_DRAW},
                            {3, APP_VS_DRAW},       {4, APP_PS_UNMASKED},   {5, APP_PS_MASKED}};
    for (const auto& role : roles) ASSERT_EQ(Live2DSetUserShader(role[0], shaders[role[1]]), 0);
    int model = Open(UserShaderMoc());
    ASSERT_GE(model, 0);
    ExpectPixels(DrawModelPixels(Target, model), UserShaderPixel);
    for (const auto& role : roles) Live2DSetUserShader(role[0], 0);
    for (int shader : shaders) DisposeShader(shader);
    // A fully fogged 3D quad over the target, drawn by the library's own shaders after the model and
    // before the frame's end: they read the fog from their constant buffer at slot 0, where the model's
    // block was bound.
    const int LINEAR = 3;
    const int red = ReadGraphFromFileW(Scratch.Join(L"red.png").c_str());
    ASSERT_GE(red, 0);
    VERTEX_3D_NORMAL quad[6] = {};
    const float corners[6][2] = {{-5000, -5000}, {5000, -5000}, {-5000, 5000}, {-5000, 5000}, {5000, -5000}, {5000, 5000}};
    for (int i = 0; i < 6; i++) {
        quad[i].Position = VEC3{corners[i][0], corners[i][1], 0};
        quad[i].Normal = VEC3{0, 0, -1};
        quad[i].Diffuse = COLOR_BGRA8{255, 255, 255, 255};
    }
    UsePixelOrthographicCamera();
    EnableLighting(0);
    EnableFog(1);
    SetFogFormula(LINEAR);
    ChangeFogColor(40, 160, 220);
    SetFogRange(10.0f, 20.0f);
    ASSERT_EQ(Live2DRenderBegin(), 0);
    ASSERT_EQ(Live2DRenderModel(model), 0);
    EXPECT_EQ(RenderTriangleList3D(quad, 2, red, 0), 0);
    ASSERT_EQ(Live2DRenderEnd(), 0);
    EnableFog(0);
    EnableLighting(1);
    DisposeGraph(red);
    ExpectPixels(ReadLive2DTarget(), [](int, int) { return PIXEL{40, 160, 220, 255}; });
}

// Built-in shaders deleted by the graphics core between frames leave their slots empty, and the next
// frame loads them again: the model draws as before.
TEST_P(Live2DMasks, DeletedBuiltInShadersAreLoadedAgainAtTheNextFrame)
{
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    auto expected = [](int x, int y) { return RedGreenBluePixel(x, y, true); };
    ExpectPixels(DrawModelPixels(Target, model), expected);
    K_CubismShader_Harvo* set = GetSharedShaderSet();
    ASSERT_NE(set, nullptr);
    // The vertex shaders of slots 0-2 and the pixel shaders of slots 0-6.
    auto slots = [set] {
        std::vector<int> held;
        for (int i = 0; i < 3; i++) held.push_back(set->GetBuiltinVertexShader(i));
        for (int i = 0; i < 7; i++) held.push_back(set->GetBuiltinPixelShader(i));
        return held;
    };
    for (int shader : slots()) ASSERT_EQ(DisposeShader(shader), 0) << shader;
    EXPECT_EQ(slots(), std::vector<int>(10, -1));
    ExpectPixels(DrawModelPixels(Target, model), expected);
    for (int shader : slots()) EXPECT_GE(shader, 0);
}

// Releasing the shared shaders deletes their handles and empties the slots; loading fills them with new
// handles; deleting the set makes the next use start from an empty one.
TEST_P(Live2DMasks, SharedShadersReleaseLoadAndDelete)
{
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    auto expected = [](int x, int y) { return RedGreenBluePixel(x, y, true); };
    ExpectPixels(DrawModelPixels(Target, model), expected);
    auto slots = [] {
        K_CubismShader_Harvo* set = GetSharedShaderSet();
        std::vector<int> held;
        for (int i = 0; i < 3; i++) held.push_back(set->GetBuiltinVertexShader(i));
        for (int i = 0; i < 7; i++) held.push_back(set->GetBuiltinPixelShader(i));
        return held;
    };
    std::vector<int> loaded = slots();
    ReleaseSharedShaders();
    EXPECT_EQ(slots(), std::vector<int>(10, -1));
    for (int shader : loaded) EXPECT_EQ(DisposeShader(shader), -1) << shader;
    LoadSharedShaders();
    for (int shader : slots()) EXPECT_GE(shader, 0);
    DeleteSharedShaderSet();
    EXPECT_EQ(slots(), std::vector<int>(10, -1));
    ExpectPixels(DrawModelPixels(Target, model), expected);
}

// Direct3D 9: a model's draw clears the registers the header names (vertex 0-8, pixel 8-10) in the
// application's constants and keeps the application's values in the registers next to them.
TEST_P(Live2DMasks, Direct3D9DrawsClearOnlyTheirOwnRegisters)
{
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) GTEST_SKIP() << "Direct3D 11 takes the constants in a buffer";
    const int APPLICATION = 3;
    const float kept[4] = {1, 2, 3, 4}, lost[4] = {5, 6, 7, 8};
    ASSERT_EQ(SetVertexConstantFloat4(9, kept), 0);
    ASSERT_EQ(SetPixelConstantFloat4(11, kept), 0);
    ASSERT_EQ(SetVertexConstantFloat4(8, lost), 0);
    ASSERT_EQ(SetPixelConstantFloat4(10, lost), 0);
    int model = Open(RedGreenBlueMoc());
    ASSERT_GE(model, 0);
    ExpectPixels(DrawModelPixels(Target, model), [](int x, int y) { return RedGreenBluePixel(x, y, true); });
    const struct {
        int Type, Kept, Lost;
    } rows[] = {{D3D9_CONSTANT_VERTEX_FLOAT, 9, 8}, {D3D9_CONSTANT_PIXEL_FLOAT, 11, 10}};
    for (const auto& row : rows) {
        const D3D9_SHADER_CONSTANT_SET& set = D3D9Constants.Sets[row.Type][APPLICATION];
        EXPECT_EQ(D3D9Constants.Used[row.Type][APPLICATION][row.Kept], 1) << row.Type;
        EXPECT_EQ(std::memcmp(&set.Values[row.Kept * 16], kept, sizeof(kept)), 0) << row.Type;
        EXPECT_EQ(D3D9Constants.Used[row.Type][APPLICATION][row.Lost], 0) << row.Type;
    }
    ClearVertexConstantFloats(9, 1);
    ClearPixelConstantFloats(11, 1);
}

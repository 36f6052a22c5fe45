// Models drawn on Direct3D 11 and on Direct3D 9 into a render-target graph and
// read back: a lit cube whose face colours are worked out here from the
// material and the light (per light kind, per-vertex and per-pixel, with fog
// and alpha test), the toon outline's width, a skinned bar bent at its second
// bone through four-bone, eight-bone and free-bone lists, a shape at three
// weights, instanced batches against single draws, and the picture after the
// device is made again.
#include "HvModelSceneSupport.h"

using namespace SceneTest;

namespace {

TEST_P(ModelDraw, CubeFacesShowTheirDirectionalLightingPerVertexAndPerPixel)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    MV1_BASE_FRAME* frame = &Instance(model)->Base->Frame[0];
    ASSERT_EQ(frame->NormalNum >= 6, true);
    for (int pixelLighting = 0; pixelLighting <= 1; pixelLighting++) {
        SetForceAlternate3DShaders(pixelLighting);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(WIDTH * HEIGHT));
        int seen = 0;
        for (const FACE& f : FACES) {
            if (!FaceVisible(f)) continue;
            seen++;
            float lambert = -Dot(f.Normal, LightDirection);
            ExpectPixel(At(pixels, f.Normal), Lit(lambert),
                        "face (" + std::to_string(f.Normal.x) + ", " + std::to_string(f.Normal.y) + ", " +
                            std::to_string(f.Normal.z) + ") per-pixel " + std::to_string(pixelLighting));
        }
        EXPECT_EQ(seen, 3);
        PIXEL corner = pixels[0];
        EXPECT_EQ(corner.R + corner.G + corner.B, 0) << "the background stays clear";
    }
    MV1DeleteModelHandle(model);
}


TEST_P(ModelBarDraw, BarsBendAtTheirBoneThroughEveryListKind)
{
    const struct {
        int Roots;
        int VertexType;
    } cases[] = {{1, 1}, {5, 2}, {9, 3}};
    for (const auto& c : cases) {
        int model = Load([c](MV1_READ_MODEL* m) { return BuildSpreadBar(m, c.Roots); });
        ASSERT_GT(model, 0);
        MV1_INST_MODEL* record = Instance(model);
        // The rings of fewer influences (the ends) may go to a list of a smaller kind.
        bool kindFound = false;
        for (int t = 0; t < record->Base->TriangleListNum; t++) {
            kindFound = kindFound || record->Base->TriangleList[t].VertexType == c.VertexType;
        }
        EXPECT_TRUE(kindFound) << c.Roots << " root bones";
        MV1_INST_FRAME* bone = &record->Frames[1];
        bone->UseUserLocalMatrix = 1;
        MATRIX4X4CT_F turn = {{{0, -1, 0, 4}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
        Matrix4X4CT_SetFromF(&bone->UserLocalMatrix, &turn);
        Touch(record);
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        std::string name = "list type " + std::to_string(c.VertexType);
        for (float x : {6.5f, 7.0f, 7.5f}) {
            ExpectPixel(At(pixels, Bent(VEC3{x, 0, -0.5f})), BarColour(model), name + " bent at x " + std::to_string(x));
            ExpectPixel(At(pixels, VEC3{x, 0, -0.5f}), PIXEL{0, 0, 0, 0}, name + " left its straight place");
        }
        ExpectPixel(At(pixels, VEC3{1.0f, 0, -0.5f}), BarColour(model), name + " root end");
        MV1DeleteModelHandle(model);
    }
}

TEST_P(ModelBarDraw, AShapeMovesTheBarsEndByItsWeight)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSpreadBar(m, 1); });
    ASSERT_GT(model, 0);
    MV1_INST_MODEL* record = Instance(model);
    ASSERT_EQ(record->Base->ShapeNum, 1);
    for (float weight : {0.0f, 0.5f, 1.0f}) {
        record->Shapes[0].Weight = weight;
        record->Frames[0].ShapeChanged = 1;
        record->ShapeChanged = 1;
        Clear();
        ASSERT_EQ(MV1RenderModel(model), 0);
        std::vector<PIXEL> pixels = Read();
        // The last segment's top edge at x = 7.9 rises by 0.95 of the end's lift (2 x weight).
        float top = 0.5f + 2.0f * weight * 0.95f;
        std::string name = "weight " + std::to_string(weight);
        ExpectPixel(At(pixels, VEC3{7.9f, top - 0.25f, -0.5f}), BarColour(model), name + " inside");
        ExpectPixel(At(pixels, VEC3{7.9f, top + 0.25f, -0.5f}), PIXEL{0, 0, 0, 0}, name + " above");
    }
    MV1DeleteModelHandle(model);
}

TEST_P(ModelDraw, AToonOutlineIsAtLeastItsDotWide)
{
    CUBE_OPTIONS options;
    options.Type = 1;
    options.OutlineWidth = 0.0001f;
    options.OutlineDotWidth = 5.0f;
    int model = LoadCube(options);
    ASSERT_GT(model, 0);
    EnableLighting(0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> pixels = Read();
    // Along the row through the cube's middle: the first lit pixels from the left are the outline's red.
    VEC3D centre = Graphics_ProjectToScreenD(VEC3D{0, 0, 0});
    int y = static_cast<int>(centre.y);
    int x = 0;
    while (x < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x].R + pixels[static_cast<size_t>(y) * WIDTH + x].G == 0) x++;
    ASSERT_LT(x, WIDTH / 2);
    int red = 0;
    while (x + red < WIDTH && pixels[static_cast<size_t>(y) * WIDTH + x + red].R == 255 &&
           pixels[static_cast<size_t>(y) * WIDTH + x + red].G == 0) {
        red++;
    }
    EXPECT_GE(red, 4) << "the outline covers its dot width";
    EXPECT_LE(red, 8);
    MV1DeleteModelHandle(model);
}

TEST_P(ModelDraw, InstancedBatchesDrawWhatSingleDrawsDraw)
{
    auto place = [](int model, int i) {
        MV1_INST_MODEL* record = Instance(model);
        record->Position = VEC3D{-3.0 + 0.5 * (i % 13), -2.5 + 0.5 * (i / 13), 2.0};
        record->Scale = VEC3{0.1f, 0.1f, 0.1f};
        Touch(record);
    };
    int single = LoadCube();
    MV1SetLoadModelUseInstancedDraw(1);
    int batched = LoadCube();
    MV1SetLoadModelUseInstancedDraw(0);
    ASSERT_GT(single, 0);
    ASSERT_GT(batched, 0);
    // Instanced batches need shaders; without them every copy is drawn on its own.
    bool instanced = GraphicsState.Caps.ShadersAvailable != 0;
    ASSERT_EQ(Instance(batched)->Base->UseInstancedDraw, instanced ? 1 : 0);
    if (instanced) ASSERT_EQ(Instance(batched)->Base->TriangleList[0].MaxInstanceCount, 54);
    FlushPendingDraws();
    int calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(single, i);
        ASSERT_EQ(MV1RenderModel(single), 0);
    }
    std::vector<PIXEL> expected = Read();
    int singleCalls = GraphicsState.DrawCallCount - calls;
    Clear();
    FlushPendingDraws();
    calls = GraphicsState.DrawCallCount;
    for (int i = 0; i < 130; i++) {
        place(batched, i);
        ASSERT_EQ(MV1RenderModel(batched), 0);
    }
    std::vector<PIXEL> actual = Read();
    EXPECT_EQ(GraphicsState.DrawCallCount - calls, instanced ? 3 : singleCalls) << "54 + 54 + 22 instances";
    int differing = 0, lit = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (expected[i].R + expected[i].G + expected[i].B > 0) lit++;
        if (std::abs(expected[i].R - actual[i].R) > 1 || std::abs(expected[i].G - actual[i].G) > 1 ||
            std::abs(expected[i].B - actual[i].B) > 1) {
            differing++;
        }
    }
    EXPECT_GT(lit, 130 * 4);
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(single);
    MV1DeleteModelHandle(batched);
}

TEST_P(ModelDraw, ARecreatedDeviceRebuildsTheBuffersAndThePicture)
{
    int model = LoadCube();
    ASSERT_GT(model, 0);
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> before = Read();
    ASSERT_EQ(Graphics_Platform_RecreateDevice(0, 0, 0, 0, 0), 0);
    ASSERT_EQ(Instance(model)->Base->SetupVertexBuffer, 1);
    ASSERT_EQ(SetDrawTargetScreen(Target), 0);
    SetCameraClipRange(1.0f, 100.0f);
    UsePerspectiveCamera(0.8f);
    PointCamera(Eye, VEC3{0, 0, 0});
    Clear();
    ASSERT_EQ(MV1RenderModel(model), 0);
    std::vector<PIXEL> after = Read();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (size_t i = 0; i < before.size(); i++) {
        if (std::abs(before[i].R - after[i].R) > 1 || std::abs(before[i].G - after[i].G) > 1) differing++;
    }
    EXPECT_EQ(differing, 0);
    MV1DeleteModelHandle(model);
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelDraw, testing::Values(ON_D3D11, ON_D3D9), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, ModelBarDraw, testing::Values(ON_D3D11, ON_D3D9), BackendName);

} // namespace

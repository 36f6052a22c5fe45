// Draw prologue and 2D lists: the 2D/3D projection switch flushes only when it
// switches, the 3D prologue sends only stale matrices, the quad and triangle
// lists take their checks in order and reach the back-end, the subtraction
// emulation brackets the draw, the shape batch and the settings snapshot.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::CallNames;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the recording fixture, so the first prologue call of a test still has its
// projection switch to do. Lists below uses up that switch in SetUp.
class Prologue : public HarvoTest::RecordingBackEnd {};

class Lists : public HarvoTest::RecordingBackEnd {
protected:
    // Leaves each test with a started library, one live 32x32 graph and one-element lists that
    // would draw. A test then spoils a single condition and sees only that one refused.
    void SetUp() override
    {
        RecordingBackEnd::SetUp();
        SystemFlags.Started = 1;
        Graph = MakeGraph(32, 32);
        Quad.QuadCount = 1;
        Quad.Vertices = Vertices;
        Quad.GraphHandle = Graph;
        Triangles.TriangleCount = 1;
        Triangles.Vertices = Vertices;
        Triangles.GraphHandle = Graph;
        Triangles.TransparencyFlag = 1;
        // Does the switch to 2D here and drops its calls, so a draw in a test records only what it
        // sends itself. Without this, each first draw would also log a flush and a projection.
        Graphics_BeginDraw2D();
        Calls.clear();
    }

    int Graph = -1;
    // The lists hold a pointer to this array, so changing a vertex changes what both of them draw.
    // The fractions and the negative X are there to show how the draw rectangle is rounded.
    GRAPH_LIST_VERTEX Vertices[4] = {
        {-5.7f, 2.0f, 0, 0}, {20.2f, 2.0f, 1, 0}, {-5.7f, 9.9f, 0, 1}, {20.2f, 9.9f, 1, 1}};
    // The braces zero the fields that SetUp leaves alone, among them this list's transparency
    // flag. The triangle list gets that flag set to 1.
    GRAPH_QUAD_LIST Quad{};
    GRAPH_TRIANGLE_LIST Triangles{};
};

} // namespace

TEST_F(Prologue, TheProjectionSwitchFlushesOnlyWhenItSwitches)
{
    Graphics_BeginDraw2D();
    EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", "RefreshProjectionMatrix"}));
    // The call names cannot tell which projection went out, so one element is compared with the 2D
    // matrix.
    EXPECT_EQ(HarvoTest::LastMatrix["RefreshProjectionMatrix"].m[0][0], TransformState.User2DMatrix.m[0][0]);
    Calls.clear();
    Graphics_BeginDraw2D();
    EXPECT_TRUE(Calls.empty());

    // World and view go out ahead of the flush here because neither has been sent yet. The second
    // call below finds everything applied and sends nothing.
    Graphics_BeginDraw3D(0);
    EXPECT_EQ(CallNames(), (Strings{"SetWorldMatrix", "ApplyViewMatrix", "FlushVertexBatch",
                                    "RefreshProjectionMatrix", "SetTextureTransformMatrix"}));
    EXPECT_EQ(GraphicsDrawState.Projection2DApplied, 0);
    EXPECT_EQ(TransformState.Matrices3DApplied, 1);
    Calls.clear();
    Graphics_BeginDraw3D(0);
    EXPECT_TRUE(Calls.empty());

    // Calls is still empty at this point, so the list below covers both switches: one flush and
    // one projection for each direction.
    Graphics_BeginDraw2D();
    Graphics_BeginDraw3D(0);
    EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", "RefreshProjectionMatrix", "FlushVertexBatch",
                                    "RefreshProjectionMatrix"}))
        << "world and view are still held by the back-end";
}

TEST_F(Prologue, StaleMatricesAreSentAndAModelDrawLeavesTheWorldStale)
{
    // Clearing the two flags marks the matrices as not held by the back-end, which is what the
    // prologue looks at when it decides what to send.
    TransformState.WorldApplied = 0;
    TransformState.ViewApplied = 0;
    Graphics_BeginDraw3D(0);
    EXPECT_EQ(CallNames(), (Strings{"SetWorldMatrix", "ApplyViewMatrix", "FlushVertexBatch",
                                    "RefreshProjectionMatrix", "SetTextureTransformMatrix"}));

    MAT4 mesh;
    Mat4TranslationOut(&mesh, 1, 1, 1);
    // This world goes to the back-end without replacing the stored one. The stored world therefore
    // has to be sent again before the next ordinary 3D draw, while view and projection are still
    // good.
    Graphics_SetWorldMatrixDirect(&mesh);
    Graphics_BeginDraw3D(1);
    EXPECT_EQ(TransformState.Matrices3DApplied, 0) << "a caller's own world does not count as applied";
    Calls.clear();
    Graphics_BeginDraw3D(0);
    EXPECT_EQ(CallNames(), Strings{"SetWorldMatrix"});
    // The translation sits in row 3, so this element would be 1 if the mesh's matrix had been sent
    // again.
    EXPECT_EQ(HarvoTest::LastMatrix["SetWorldMatrix"].m[3][0], 0.0f) << "the stored world, not the mesh's";
}

TEST_F(Prologue, NothingIsSentOffTheHardwarePath)
{
    // Selects drawing into the application's own buffer. The world is marked stale as well, so
    // there would be something to send if the prologue did not stop first.
    GraphicsState.DrawToUserScreenBuffer = 1;
    TransformState.WorldApplied = 0;
    Graphics_BeginDraw2D();
    Graphics_BeginDraw3D(0);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(Prologue, ShapeBatchSwitchesOnceAndSavesWhatItReplaced)
{
    SetBlendState(4, 77);
    EXPECT_EQ(BeginAntialiasedShapeBatch(), 0);
    int mode, param;
    GetBlendState(&mode, &param);
    EXPECT_EQ(mode, 11);
    EXPECT_EQ(param, 255);
    EXPECT_EQ(QueryDrawSamplingMode(), 1);
    // A reference to the live state, not a copy: the checks further down see what the later begins
    // change.
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    EXPECT_EQ(d.ShapeStateSaved, 1);
    EXPECT_EQ(d.SavedBlendMode, 4);
    EXPECT_EQ(d.SavedBlendParam, 77);
    EXPECT_EQ(d.SavedSamplingMode, 0);
    EXPECT_EQ(d.SavedBright, 0x00FFFFFFu);

    // The saved flag is still 1, so this begin must leave both the saved values and the new mode
    // 10 alone. Saving again would lose the caller's mode 4.
    SetBlendState(10, 5);
    EXPECT_EQ(BeginAntialiasedShapeBatch(), 0);
    EXPECT_EQ(d.SavedBlendMode, 4) << "a second begin saves nothing";
    GetBlendState(&mode, nullptr);
    EXPECT_EQ(mode, 10);

    // Only the flag is cleared by hand, so sampling stays at the 1 set by the first begin. In the
    // saved fields -1 means that nothing was replaced and nothing has to be put back.
    GraphicsDrawState.ShapeStateSaved = 0;
    SetBlendState(2, 9);
    BeginAntialiasedShapeBatch();
    EXPECT_EQ(d.SavedBlendMode, -1) << "other modes are left alone";
    EXPECT_EQ(d.SavedSamplingMode, -1) << "sampling was already bilinear";
}

TEST_F(Prologue, SnapshotAppliedBackRestoresEveryCapturedSetting)
{
    SystemFlags.Started = 0;
    SetDrawTargetScreen(-2);
    SetBlendState(1, 128);
    SetDrawClipRect(10, 20, 300, 200);
    OrientCameraD(VEC3D{1, 2, 3}, 0.1, 0.2, 0.3);
    UsePerspectiveCameraD(0.9);
    SetCameraClipRangeD(2.0, 900.0);
    SetSamplerAddressModeUV(1, 2, 5);
    DRAW_SETTINGS_SNAPSHOT saved;
    // Both snapshots are zeroed before capture because they are compared byte by byte below, and
    // padding bytes would otherwise hold whatever was on the stack.
    std::memset(&saved, 0, sizeof saved);
    Graphics_CaptureScreenDrawSettings(&saved);

    // From here on the captured settings are overwritten with different values, so a setting that
    // the apply step forgot would show up in the second capture.
    SetClearColor(9, 9, 9, 9);
    SetBlendState(2, 3);
    SetDrawSamplingMode(2);
    SetDrawClipRect(0, 0, 5, 5);
    PointCameraD(VEC3D{0, 0, -50}, VEC3D{5, 5, 5});
    MAT4D custom;
    Mat4ScalingOutD(&custom, 2, 2, 2);
    UseCustomProjectionD(custom);
    SetCameraClipRangeD(1.0, 5.0);
    SetSamplerAddressMode(4, -1);
    SetFaceCullingMode(2);
    SetAnisotropyLevel(4);
    MAT4D world;
    Mat4TranslationOutD(&world, 3, 3, 3);
    Graphics_SetWorldMatrixD(&world);

    EXPECT_EQ(Graphics_ApplyScreenDrawSettings(&saved), 0);
    DRAW_SETTINGS_SNAPSHOT again;
    std::memset(&again, 0, sizeof again);
    Graphics_CaptureScreenDrawSettings(&again);
    EXPECT_EQ(again.BlendMode, 1);
    EXPECT_EQ(again.DrawArea.right, 300);
    EXPECT_EQ(again.ProjectionMode, 0);
    EXPECT_EQ(again.AddressModeV[5], 2);
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&saved);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&again);
    // Compares the raw bytes in front of AddressModeW, so a field added there is covered without a
    // new line here. The assert stops at the first difference and reports its offset.
    for (size_t i = 0; i < offsetof(DRAW_SETTINGS_SNAPSHOT, AddressModeW); i++) ASSERT_EQ(a[i], b[i]) << "byte " << i;
    EXPECT_EQ(saved.MaxAnisotropy, again.MaxAnisotropy);
    EXPECT_EQ(saved.CullMode, again.CullMode);
}

TEST_F(Lists, QuadAndTriangleListsReachTheBackEndWithTheirGraph)
{
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), 0);
    EXPECT_EQ(Graphics_DrawTriangleList2D(&Triangles), 0);
    // Comparing the whole log also proves that no projection switch ran. The last argument is the
    // blend graph, null because none is attached.
    EXPECT_EQ(Calls, (Strings{"DrawQuadList2D(p,p,null)", "DrawTriangleList2D(p,p,null)"}));
    EXPECT_EQ(GraphicsState.DrawCallCount, 2);
}

TEST_F(Lists, TheFirst2DDrawRunsTheProjectionSwitch)
{
    // A new draw area makes the 2D projection stale again although SetUp had already switched. The
    // clear below drops anything the area change itself sent.
    SetDrawClipRect(0, 0, 100, 100);
    Calls.clear();
    Graphics_DrawQuadList2D(&Quad);
    EXPECT_EQ(CallNames(), (Strings{"FlushVertexBatch", "RefreshProjectionMatrix", "DrawQuadList2D"}));
}

TEST_F(Lists, ChecksComeInOrder)
{
    GRAPH_QUAD_LIST stale = Quad;
    stale.GraphHandle = Graph + 1;
    SetDrawClipRect(10, 10, 10, 10);
    EXPECT_EQ(Graphics_DrawQuadList2D(&stale), 0) << "an empty draw area returns before the graph is looked at";
    SetDrawClipRect(0, 0, 640, 480);
    EXPECT_EQ(Graphics_DrawQuadList2D(&stale), -1);
    // The handle is still the stale one, so -1 shows that the count is not used as an early way
    // out before the lookup.
    stale.QuadCount = 0;
    EXPECT_EQ(Graphics_DrawQuadList2D(&stale), -1) << "an empty list still looks its graph up";
    SystemFlags.Started = 0;
    // Uses the valid list, so this -1 can only come from the library not being started.
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), -1);
    EXPECT_TRUE(CallsNamed("DrawQuadList2D").empty());
}

TEST_F(Lists, AGraphOutsideDeviceTexturesDrawsNothing)
{
    Quad.GraphHandle = MakeGraph(8, 8, 1, 0);
    // The draw reports success although nothing is drawn, so a caller cannot tell this case from
    // the return value.
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), 0);
    EXPECT_TRUE(CallsNamed("DrawQuadList2D").empty());
}

TEST_F(Lists, BlendGraphIsPassedOnAndCheckedOnlyOnTheSoftwarePath)
{
    // 16x16 is smaller than the 32x32 graph being drawn. The hardware path takes it as it is, and
    // the software path refuses it below.
    int small = MakeGraph(16, 16);
    AttachBlendGraph(small, 10, 10);
    SetBlendGraphCoordMode(1);
    Calls.clear();
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), 0);
    EXPECT_EQ(CallsNamed("DrawQuadList2D"), Strings{"DrawQuadList2D(p,p,p)"});

    GraphicsState.DrawToUserScreenBuffer = 1;
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), -1) << "screen-position blend graphs are hardware only";
    // Goes back to the ordinary coordinate mode, so that the next refusal comes from the size and
    // no longer from the mode.
    SetBlendGraphCoordMode(0);
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), -1) << "a blend graph smaller than the graph";
    // Large enough, but the software blitters read a blend graph's own 8-bit image, which it has not.
    GraphicsDrawState.BlendGraph = MakeGraph(64, 64);
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), -1);
    SetBlendGraphOffset(1, 0);
    GraphicsState.DrawToUserScreenBuffer = 0;
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), 0) << "the hardware path checks nothing";
}

// Without native subtraction: invert, add, invert, and the caller's mode and bright come back.
TEST_F(Lists, SubtractionIsEmulatedAroundTheDraw)
{
    GraphicsState.Caps.BlendOpSupported = 0;
    SetBlendState(3, 200);
    SetDrawBrightColor(10, 20, 30);
    Calls.clear();
    EXPECT_EQ(Graphics_DrawQuadList2D(&Quad), 0);
    // The box is the vertex bounds cut to whole numbers and widened by one: -5.7 gives -5 and then
    // -6, 2.0 gives 1, 20.2 gives 21, 9.9 gives 10. Each inversion sets white and puts back the
    // caller's bright, 660510 being 10, 20, 30 packed as 0x0A141E. The list itself is drawn in
    // mode 5 with the caller's 200.
    Strings expected = {"UpdateDiffuseColor(16777215)", "SetBlendMode(3,255)", "FillBox(-6,1,21,10,-1)",
                        "UpdateDiffuseColor(660510)",   "SetBlendMode(5,200)", "DrawQuadList2D(p,p,null)",
                        "UpdateDiffuseColor(16777215)", "SetBlendMode(3,255)", "FillBox(-6,1,21,10,-1)",
                        "UpdateDiffuseColor(660510)",   "SetBlendMode(3,200)"};
    EXPECT_EQ(Calls, expected);
    int mode, param, r, g, b;
    GetBlendState(&mode, &param);
    QueryDrawBright(&r, &g, &b);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(param, 200);
    EXPECT_EQ(r * 65536 + g * 256 + b, 0x0A141E);

    GraphicsState.Caps.BlendOpSupported = 1;
    Calls.clear();
    Graphics_DrawQuadList2D(&Quad);
    EXPECT_EQ(Calls, Strings{"DrawQuadList2D(p,p,null)"});
}

TEST_F(Lists, DrawRectReachesPastTheOriginEvenForNegativeVertices)
{
    GraphicsState.Caps.BlendOpSupported = 0;
    SetBlendState(3, 255);
    // With all vertices at -10 the left and top become -11, but the right and bottom are 1 and not
    // -9, because the maximum starts from 0 before it is widened by one.
    for (GRAPH_LIST_VERTEX& v : Vertices) v.X = v.Y = -10.0f;
    Calls.clear();
    Graphics_DrawTriangleList2D(&Triangles);
    EXPECT_EQ(CallsNamed("FillBox").front(), "FillBox(-11,-11,1,1,-1)");
}

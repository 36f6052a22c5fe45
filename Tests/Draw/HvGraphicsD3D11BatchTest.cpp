// Vertex batch and prologue: one draw per full batch, empty flushes that draw
// nothing, the colour word in both vertex-colour orders, a batch whose buffer
// cannot be mapped, the prologue run only when something changed, the
// lights and material a lit prologue takes from the graphics core, the
// texture transparency it chooses and what a 2D prologue undoes after 3D.
#include "HvDrawTestSupport.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsGraph.h"
#include "HvSystem.h"
#include "HvTestGraphs.h"
#include "../../Source/Library/Public/HarvoGraph.h"

#include <atomic>
#include <cmath>
#include <vector>

using namespace Harvo;
using HarvoTest::D3D11Device;

namespace {

// Write stands just past the last vertex queued, so stepping back Count whole vertices gives the
// first one waiting: with 12 pending at 20 bytes each, 240 bytes back. The pointer holds only
// until the next flush, and only while the batch contains vertices of this type.
const VERTEX_NOTEX_2D* PendingVertices()
{
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    return reinterpret_cast<const VERTEX_NOTEX_2D*>(b.Write - b.Count * static_cast<int>(sizeof(VERTEX_NOTEX_2D)));
}

} // namespace

TEST_F(D3D11Device, FullBatchIsDrawnInOneCallBeforeTheBoxThatDoesNotFit)
{
    // Empties the batch first, so that the count below starts from zero and the draw counter is
    // read with nothing pending.
    Graphics_Platform_FlushVertexBatch(0);
    int draws = GraphicsState.DrawCallCount;
    // Boxes of 6 vertices fit while the count stays below the capacity of layout 0: 65536 bytes of
    // 20-byte vertices hold 3276, so the 546th box finds 3270 + 6 and draws the first 545.
    const int boxes = 545;
    // 65536 / 20 is 3276.8, and only whole vertices count. The box total below follows from this
    // number, so a change to the buffer or the vertex size has to change both.
    EXPECT_EQ(VERTEX_LAYOUT_CAPACITY[0], 3276);
    for (int i = 0; i < boxes; i++) ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    EXPECT_EQ(D3D11State.Batch.Count, boxes * 6);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    // This box makes room by drawing the 3270 vertices before it, then goes into the emptied batch
    // itself. That is why one draw is counted and 6 vertices remain.
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
    EXPECT_EQ(D3D11State.Batch.Count, 6);
}

TEST_F(D3D11Device, FlushFromALoaderThreadRunsOnTheMainThread)
{
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    int draws = GraphicsState.DrawCallCount;
    // Starts at a value the flush is not expected to answer, so the 0 checked below must have come
    // from the call.
    std::atomic<int> result{-5};
    std::atomic<int> done{0};
    // The body works on this function's locals by reference, so they have to outlive its run. It
    // stores the result before it sets done, so whoever sees done set also reads a finished
    // result.
    std::function<void()> body = [&] {
        result = Graphics_Platform_FlushVertexBatch(1);
        done = 1;
    };
    ASSERT_TRUE(HarvoTest::QueueOnLoaderThread(&body));
    // The main thread has to keep serving here instead of simply blocking: the flush asked for on
    // the loader thread is carried out on this one, and done is set only after it returns.
    ASSERT_TRUE(HarvoTest::ServeUntil(done));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(D3D11State.Batch.Count, 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
}

TEST_F(D3D11Device, EmptyFlushDrawsNothingAndStaysMapped)
{
    // Queues and draws a box first, so the flush under test meets a batch that has been used and
    // emptied, not one that was never touched.
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    Graphics_Platform_FlushVertexBatch(0);
    int draws = GraphicsState.DrawCallCount;
    EXPECT_EQ(Graphics_Platform_FlushVertexBatch(0), 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    EXPECT_NE(D3D11State.Batch.Mapped, nullptr);
    // Write equal to Mapped means that the next vertex goes to the start of the buffer, which is
    // what an empty batch must look like.
    EXPECT_EQ(D3D11State.Batch.Write, D3D11State.Batch.Mapped);
    Graphics_D3D11_StateCache_SetDefaults();
    EXPECT_NE(D3D11State.Batch.Write, nullptr);
}

// Once the application has asked to quit, a flush drops what is pending without drawing it and still
// leaves the batch mapped and empty for the next vertices.
TEST_F(D3D11Device, AfterAQuitRequestPendingVerticesAreDroppedUndrawn)
{
    // A reference, not a copy: the checks after each flush read the live state.
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    Graphics_Platform_FlushVertexBatch(0);
    const int draws = GraphicsState.DrawCallCount;
    ASSERT_EQ(Graphics_D3D11_FillBox(2, 3, 6, 5, 0xFFFFFF), 0);
    ASSERT_EQ(b.Count, 6);
    // The request is up for this one flush only. It is taken back before any check, because a
    // failed ASSERT leaves the function and would otherwise leave the flag set for whatever runs
    // next.
    SystemFlags.QuitRequested = 1;
    const int result = Graphics_Platform_FlushVertexBatch(0);
    SystemFlags.QuitRequested = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    EXPECT_EQ(b.Count, 0);
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Write, b.Mapped);
    // The second box lies in other columns than the dropped one, so the picture can tell them
    // apart: a late draw of the first would light columns 2 to 5.
    ASSERT_EQ(Graphics_D3D11_FillBox(10, 3, 12, 5, 0xFFFFFF), 0);
    Graphics_Platform_FlushVertexBatch(0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
    int width = 0;
    std::vector<HarvoTest::PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_GT(width, 12);
    // Row 4 crosses both boxes, which cover rows 3 and 4. Only columns 10 and 11 may be lit, since
    // a box's right and bottom edges are exclusive.
    for (int x = 0; x < 14; x++) {
        const HarvoTest::PIXEL& p = pixels[static_cast<size_t>(4) * width + x];
        EXPECT_EQ(p.G, x >= 10 && x < 12 ? 255 : 0) << x;
    }
}

// The default device state leaves the batch mapped and empty, and flushes, presents and clears keep it so
// without a draw; the first box goes into it and is drawn where it belongs.
TEST_F(D3D11Device, DefaultsLeaveTheBatchMappedAndEmpty)
{
    const VERTEX_BATCH_STATE& b = D3D11State.Batch;
    // Read before the first flush, so the unchanged count further down also shows that nothing was
    // pending when the test began.
    int draws = GraphicsState.DrawCallCount;
    Graphics_Platform_FlushVertexBatch(0);
    Graphics_D3D11_StateCache_SetDefaults();
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Write, b.Mapped);
    EXPECT_EQ(b.Count, 0);
    // Presenting and clearing may both have to flush. With no vertices waiting, neither may count
    // a draw or leave the batch unmapped.
    ASSERT_EQ(PresentScreen(), 0);
    ClearDrawTarget(nullptr);
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Write, b.Mapped);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    ASSERT_EQ(Graphics_D3D11_FillBox(2, 3, 6, 5, 0xFFFFFF), 0);
    EXPECT_NE(b.Mapped, nullptr);
    EXPECT_EQ(b.Count, 6);
    Graphics_Platform_FlushVertexBatch(0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws + 1);
    int width = 0;
    std::vector<HarvoTest::PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_GT(width, 6);
    // The scan takes in a margin around the 4 x 2 pixel box, so a box shifted or enlarged by one
    // pixel fails as well as a missing one.
    for (int y = 0; y < 7; y++) {
        for (int x = 0; x < 8; x++) {
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            const HarvoTest::PIXEL& p = pixels[static_cast<size_t>(y) * width + x];
            EXPECT_EQ(p.R, inside ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p.G, inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(D3D11Device, BoxVerticesCarryTheScaledColourInEitherOrder)
{
    int savedOrder = D3D11Caps.VertexColorBGRA;
    // Each channel of Color is scaled by the matching one of Bright over 255, and the alpha is
    // taken from Bright. 0x64 is 100: red 100 * 255 / 255 = 0x64, green 100 * 128 / 255 = 50 =
    // 0x32, blue 0, giving 0x80643200. With Bgra 0 the red and blue bytes change places, giving
    // 0x80003264.
    const struct {
        int Bgra;
        uint32_t Bright, Color, Word;
    } cases[] = {
        {1, 0x80FF8000u, 0xFFFFFF, 0x80FF8000u}, {1, 0x80FF8000u, 0x646464, 0x80643200u},
        {0, 0x800080FFu, 0xFFFFFF, 0x800080FFu}, {0, 0x800080FFu, 0x646464, 0x80003264u},
    };
    for (const auto& c : cases) {
        D3D11Caps.VertexColorBGRA = c.Bgra;
        // Bright is written straight into the batch, already packed in the order the case selects.
        // Setting the flag alone does not repack it.
        D3D11State.Batch.DrawColor = c.Bright;
        // Clears out the previous case's box, so that Count is 6 and the first pending vertex
        // belongs to this case.
        Graphics_Platform_FlushVertexBatch(0);
        // The corners are passed with the larger one first. The checks below expect them sorted:
        // vertex 0 is the top left at 10, vertex 3 the bottom right at 200.
        ASSERT_EQ(Graphics_D3D11_FillBox(200, 200, 10, 10, static_cast<int>(c.Color)), 0);
        ASSERT_EQ(D3D11State.Batch.Count, 6);
        const VERTEX_NOTEX_2D* v = PendingVertices();
        EXPECT_EQ(v[0].Color, c.Word);
        EXPECT_EQ(v[0].X, 10.0f);
        EXPECT_EQ(v[0].Y, 10.0f);
        EXPECT_EQ(v[3].X, 200.0f);
        EXPECT_EQ(v[3].Y, 200.0f);
        EXPECT_EQ(v[0].Rhw, 1.0f);
    }
    D3D11Caps.VertexColorBGRA = 1;
    // The core stores the bright colour before it hands it on; the recompute reads it there.
    GraphicsDrawState.Bright = 0xFF8000;
    Graphics_Platform_SetDrawBright(255, 128, 0);
    // The blend parameter becomes the alpha byte: 128 is 0x80, in front of the bright colour 255,
    // 128, 0.
    Graphics_Platform_SetBlendMode(1, 128);
    EXPECT_EQ(D3D11State.Batch.DrawColor, 0x80FF8000u);
    D3D11Caps.VertexColorBGRA = 0;
    // Changing the order flag does not touch the stored word; this call packs it again, now with
    // red in the lowest byte.
    Graphics_Platform_UpdateDiffuseColor(0);
    EXPECT_EQ(D3D11State.Batch.DrawColor, 0x800080FFu);
    // The order goes back before the bright colour and the blend mode, because those calls pack
    // DrawColor again and must do so in the restored order.
    D3D11Caps.VertexColorBGRA = savedOrder;
    GraphicsDrawState.Bright = 0xFFFFFF;
    Graphics_Platform_SetDrawBright(255, 255, 255);
    Graphics_Platform_SetBlendMode(0, 255);
}

TEST_F(D3D11Device, LineAndPixelSetsOfNoEntriesDrawNothing)
{
    const LINE_SET_ITEM lines[1] = {{0, 0, 10, 10, 0xFFFFFF, 255}};
    const PIXEL_SET_ITEM pixels[1] = {{5, 5, 0xFFFFFF, 255}};
    for (int count : {0, -3}) {
        // A box is left waiting on purpose: the zero count after the calls then shows that a set
        // flushes even when it has no entries of its own.
        ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
        EXPECT_EQ(Graphics_Platform_DrawLineSet(lines, count), 0) << count;
        EXPECT_EQ(Graphics_Platform_DrawPixelSet(pixels, count), 0) << count;
        EXPECT_EQ(D3D11State.Batch.Count, 0) << "the sets flush what waits, then add nothing";
    }
    // A null array is refused once the count says there is something to read. The calls above with
    // no entries succeed.
    EXPECT_EQ(Graphics_Platform_DrawLineSet(nullptr, 1), -1);
}

TEST_F(D3D11Device, BoxSetItemsKeepTheirOwnColourAndCorners)
{
    // A dark draw colour is set so that its effect would show: the full red of the first item must
    // still arrive as 0xFF.
    Graphics_Platform_SetDrawBright(10, 20, 30);
    // The first item has its corners the wrong way round and must keep them so, unlike a filled
    // box, which sorts them. The second has an opacity above 255, which must end as 0xFF in the
    // top byte without spilling elsewhere.
    BOX_SET_ITEM items[2] = {{30, 40, 10, 20, 0xFF0000, 128}, {0, 0, 1, 1, 0x123456, 0x1FF}};
    ASSERT_EQ(Graphics_Platform_DrawBoxSet(items, 2), 0);
    ASSERT_EQ(D3D11State.Batch.Count, 12);
    const VERTEX_NOTEX_2D* v = PendingVertices();
    EXPECT_EQ(v[0].Color, D3D11Caps.VertexColorBGRA ? 0x80FF0000u : 0x800000FFu);
    EXPECT_EQ(v[0].X, 30.0f);
    EXPECT_EQ(v[3].Y, 20.0f);
    // Each box takes six vertices, so index 6 is the first vertex of the second item.
    EXPECT_EQ(v[6].Color >> 24, 0xFFu);
    Graphics_Platform_SetDrawBright(255, 255, 255);
}

TEST_F(D3D11Device, BoxOutsideTheAreaOrOfNoWidthLeavesEverythingAlone)
{
    Graphics_D3D11_FillBox(0, 0, 2, 2, 0xFFFFFF);
    Graphics_Platform_FlushVertexBatch(0);
    int flags = D3D11State.Draw.LastFlags;
    // In turn: wholly past the top left, wholly past the right edge, no width, no height. The
    // filled box and the outline must both succeed without queuing a vertex.
    const int boxes[][4] = {{-50, -50, -10, -10}, {5000, 0, 6000, 10}, {10, 10, 10, 100}, {10, 40, 20, 40}};
    for (const auto& b : boxes) {
        EXPECT_EQ(Graphics_D3D11_FillBox(b[0], b[1], b[2], b[3], 0xFFFFFF), 0);
        EXPECT_EQ(Graphics_D3D11_DrawLineBox(b[0], b[1], b[2], b[3], 0xFFFFFF), 0);
    }
    EXPECT_EQ(D3D11State.Batch.Count, 0);
    EXPECT_EQ(D3D11State.Draw.LastFlags, flags);
    // With the 2D transform on, the given corners are not yet the final positions, so the same box
    // of no width is no longer dropped and its six vertices are queued.
    D3D11CoreDraw.Transform2D = 1;
    EXPECT_EQ(Graphics_D3D11_FillBox(10, 10, 10, 100, 0xFFFFFF), 0);
    EXPECT_EQ(D3D11State.Batch.Count, 6);
    D3D11CoreDraw.Transform2D = 0;
}

TEST_F(D3D11Device, OutlineCoversEachBorderPixelOnce)
{
    // For the first case, 10 x 5 pixels: two full rows of 10 and two sides of 3 make 26, where
    // sides running the full height would make 30. One pixel wide needs a single side, 1 + 1 + 3 =
    // 5; one pixel high is a single bar; two pixels high leaves no room for sides.
    const struct {
        int X1, Y1, X2, Y2, Bars, Pixels;
    } cases[] = {{10, 10, 20, 15, 4, 26}, {10, 10, 11, 15, 3, 5}, {10, 10, 20, 11, 1, 10}, {10, 10, 20, 12, 2, 20}};
    for (const auto& c : cases) {
        Graphics_Platform_FlushVertexBatch(0);
        // The corners go in swapped, so the outline has to sort them before it works out its bars.
        ASSERT_EQ(Graphics_D3D11_DrawLineBox(c.X2, c.Y2, c.X1, c.Y1, 0xFFFFFF), 0);
        ASSERT_EQ(D3D11State.Batch.Count, c.Bars * 6);
        const VERTEX_NOTEX_2D* v = PendingVertices();
        int area = 0;
        for (int bar = 0; bar < c.Bars; bar++) {
            // Vertices 0 and 3 of each six are opposite corners, so their differences give the
            // bar's width and height. Unsorted corners or an inverted bar would spoil the sum.
            const VERTEX_NOTEX_2D* q = v + bar * 6;
            area += static_cast<int>((q[3].X - q[0].X) * (q[3].Y - q[0].Y));
        }
        EXPECT_EQ(area, c.Pixels);
    }
}

TEST_F(D3D11Device, PrologueRunsOnlyWhenSomethingChanged)
{
    // Two boxes go in first: they absorb whatever earlier state changes the prologue still had to
    // take up, so that the third one meets settled state.
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    EXPECT_EQ(D3D11State.Draw.LastFlags, DRAW_FLAG_UNTEXTURED);
    EXPECT_EQ(D3D11State.Draw.SettingsChanged, 0);
    EXPECT_EQ(D3D11CoreDraw.SettingsChanged, 0);
    int count = D3D11State.Batch.Count;
    int draws = GraphicsState.DrawCallCount;
    // With unchanged settings the box just joins the batch: six more vertices and no draw.
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    EXPECT_EQ(D3D11State.Batch.Count, count + 6);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    ASSERT_EQ(Graphics_Platform_SetBlendMode(2, 200), 0);
    EXPECT_EQ(D3D11CoreDraw.SettingsChanged, 1);
    ASSERT_EQ(Graphics_D3D11_FillBox(0, 0, 4, 4, 0xFFFFFF), 0);
    EXPECT_EQ(D3D11State.Draw.BlendMode, 2);
    EXPECT_EQ(D3D11State.Blend.Row, 2);
    // The boxes queued under the old blend mode have left the batch before this one went in;
    // otherwise they would be drawn with the new mode. Only the last box's vertices remain.
    EXPECT_EQ(D3D11State.Batch.Count, 6);
    Graphics_Platform_SetBlendMode(0, 255);
}

// A buffer that cannot be mapped leaves the batch without a place to write: nothing is written.
TEST_F(D3D11Device, UnmappableBatchBufferIsNeverWrittenThrough)
{
    // Whatever is pending must be drawn before the buffer is unmapped by hand, as the pointers
    // into it are dropped below.
    Graphics_Platform_FlushVertexBatch(0);
    VERTEX_BATCH_STATE& b = D3D11State.Batch;
    ID3D11Buffer* batch = b.Buffer;
    D3D11DeviceContext_Unmap(batch, 0);
    // A default-usage buffer without CPU access cannot be mapped for writing, so each attempt of
    // the batch to map it fails on a real device.
    D3D11_BUFFER_DESC desc = {VERTEX_BATCH_BYTES, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* fixed = nullptr;
    ASSERT_GE(D3D11Device_CreateBuffer(&desc, nullptr, &fixed), 0);
    b.Buffer = fixed;
    b.Mapped = nullptr;
    b.Write = nullptr;
    int draws = GraphicsState.DrawCallCount;
    // Filling still answers 0, but the vertices are dropped. The second call shows that the first
    // left no half-mapped state behind.
    EXPECT_EQ(Graphics_D3D11_FillBox(0, 0, 8, 8, 0xFFFFFF), 0);
    EXPECT_EQ(Graphics_D3D11_FillBox(0, 0, 8, 8, 0xFFFFFF), 0);
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(b.Write, nullptr);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);

    ID3D11Buffer* general = D3D11Screen.GeneralVertexBuffer;
    UINT generalBytes = D3D11Screen.GeneralVertexBytes;
    D3D11Screen.GeneralVertexBuffer = fixed;
    // The stated size matters: a buffer recorded as too small would be replaced by a fresh,
    // mappable one, and the failing map would never be reached.
    D3D11Screen.GeneralVertexBytes = VERTEX_BATCH_BYTES;
    const SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    EXPECT_EQ(Graphics_D3D11_SimpleTransferBlt(main.BackBuffer, main.BackBufferSRV, nullptr, main.BackBuffer,
                                               main.BackBufferRTV, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws);
    D3D11Screen.GeneralVertexBuffer = general;
    D3D11Screen.GeneralVertexBytes = generalBytes;

    // The real buffer goes back before the substitute is released, so the batch never points at a
    // released buffer. Mapping then gives it a place to write again, undoing the unmap above.
    b.Buffer = batch;
    D3D11Buffer_Release(fixed);
    Graphics_D3D11_VertexBatch_Map();
    EXPECT_NE(b.Write, nullptr);
}

// A lit draw takes the core's lights, material and colour sources into the fixed-function cache; an unlit one
// switches lighting off again.
TEST_F(D3D11Device, LitProloguePushesTheCoreLightsAndMaterial)
{
    const MATERIAL_PARAM material = {{1, 0.5f, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 8.0f};
    ASSERT_EQ(SetDrawMaterial(&material), 0);
    // Only the diffuse source is switched away from the vertex. The specular one keeps its
    // setting, so the two checks below expect 0 and 1.
    ASSERT_EQ(UseVertexDiffuseColor(0), 0);
    ASSERT_EQ(EnableSpecular(0), 0);
    // Index 0 belongs to the default directional light, so this one takes index 1 in the cache.
    int point = CreatePointLight(VEC3{1, 2, 3}, 500.0f, 0.5f, 0, 0);
    ASSERT_GE(point, 0);
    const D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_LIGHTING | DRAW_FLAG_SPECULAR);
    EXPECT_EQ(f.LightingEnable, 1);
    EXPECT_EQ(f.LightEnable[0], 1);
    EXPECT_EQ(f.LightEnable[1], 1);
    // The types are Direct3D's numbers: 3 is a directional light, 1 a point light.
    EXPECT_EQ(f.Lights[0].Type, 3);
    EXPECT_FLOAT_EQ(f.Lights[0].Direction[1], -1.0f / std::sqrt(3.0f));
    EXPECT_EQ(f.Lights[1].Type, 1);
    EXPECT_EQ(f.Lights[1].Position[2], 3.0f);
    EXPECT_EQ(f.Lights[1].Range, 500.0f);
    EXPECT_EQ(f.Material.Diffuse[1], 0.5f);
    EXPECT_EQ(f.Material.Power, 8.0f);
    // The prologue clears the mark once it has copied the material, so later draws need not copy
    // it again.
    EXPECT_EQ(LightingState.MaterialChanged, 0);
    EXPECT_EQ(f.DiffuseFromVertex, 0);
    EXPECT_EQ(f.SpecularFromVertex, 1);
    EXPECT_EQ(f.SpecularEnable, 0) << "specular switched off in the core";

    ASSERT_EQ(DisposeLight(point), 0);
    ASSERT_EQ(EnableSpecular(1), 0);
    // The same flags as before must not let the prologue be skipped: a light was deleted and
    // specular switched on in between, and both have to reach the cache.
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_LIGHTING | DRAW_FLAG_SPECULAR);
    EXPECT_EQ(f.LightEnable[1], 0) << "the deleted light's index is switched off";
    EXPECT_EQ(f.SpecularEnable, 1);
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_UNTEXTURED);
    EXPECT_EQ(f.LightingEnable, 0);
    EXPECT_EQ(f.SpecularEnable, 0);

    // The draw's lighting flag is only a request; the core's switch has to be on as well.
    ASSERT_EQ(EnableLighting(0), 0);
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_LIGHTING);
    EXPECT_EQ(f.LightingEnable, 0) << "lighting switched off in the core";
    EnableLighting(1);
    UseVertexDiffuseColor(1);
    const MATERIAL_PARAM standard = {{0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 0}, {0.8f, 0.8f, 0.8f, 0}, {0, 0, 0, 0}, 20};
    SetDrawMaterial(&standard);
}

// The standard 3D pair bound after a lit prologue is the one the cache's lights choose.
TEST_F(D3D11Device, Normal3DSetupBindsThePairOfTheEnabledLights)
{
    // One combination of the lighting switch and an additional point light, from which the
    // expected shader choice is built.
    struct CASE {
        const char* What;
        int Lighting;
        int ExtraPoint;
    };
    for (const CASE& c : {CASE{"unlit", 0, 0}, CASE{"default light", 1, 0}, CASE{"two lights", 1, 1}}) {
        SCOPED_TRACE(c.What);
        int point = c.ExtraPoint ? CreatePointLight(VEC3{0, 0, 0}, 100.0f, 1.0f, 0, 0) : -1;
        EnableLighting(c.Lighting);
        // The prologue comes before the setup, because it fills the light cache from which the
        // setup chooses its shaders.
        Graphics_D3D11_DrawPrologue(DRAW_FLAG_LIGHTING);
        ASSERT_EQ(Graphics_D3D11_Shader_Normal3DDraw_Setup(), 1);
        // The expected state is written by hand rather than read from the cache, so a wrong light
        // in the cache leads to a different pair. The default light is entered even for the unlit
        // case, with Lighting at 0.
        D3D11_NORMAL3D_STATE expected = {};
        expected.Lighting = c.Lighting;
        expected.LightTypes[0] = 3;
        expected.LightTypes[1] = c.ExtraPoint ? 1 : 0;
        expected.EnabledLightCount = 1 + c.ExtraPoint;
        expected.BlendClass = D3D11_BLEND_TABLE[0].Kind;
        D3D11_NORMAL3D_CHOICE choice = {};
        ASSERT_EQ(Graphics_D3D11_Shader_ChooseNormal3D(&expected, &choice), 0);
        // Checked first, because two null pointers would also compare equal below.
        EXPECT_NE(D3D11State.VertexShader, nullptr);
        EXPECT_EQ(D3D11State.VertexShader, *choice.VertexShader);
        EXPECT_EQ(D3D11State.PixelShader, *choice.PixelShader);
        if (point >= 0) DisposeLight(point);
    }
    EnableLighting(1);
}

// The general vertex buffer grows with 16 KiB of headroom, rounded to 16 bytes, only when a submit needs more;
// released, it leaves no binding behind in the state cache.
TEST_F(D3D11Device, GeneralVertexBufferGrowsWithHeadroomAndLeavesNoBindingWhenReleased)
{
    Graphics_Platform_FlushVertexBatch(0);
    // Starts from no buffer at all, so the first size below comes from the first submit alone.
    Graphics_D3D11_GeneralVertexBuffer_Release();
    struct CASE {
        int Vertices;
        UINT Bytes;
    };
    std::vector<VERTEX_TEX_2D> vertices(600);
    // A vertex is 28 bytes. Ten need 280 + 16384 = 16664, rounded up to 16672; 500 need 14000 and
    // fit; 600 need 16800 + 16384 = 33184. The last ten show that the buffer does not shrink
    // again.
    for (const CASE& c : {CASE{10, 16672}, CASE{500, 16672}, CASE{600, 33184}, CASE{10, 33184}}) {
        EXPECT_EQ(Graphics_D3D11_SubmitVertices(1, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, vertices.data(),
                                                c.Vertices, 1),
                  0)
            << c.Vertices;
        EXPECT_EQ(D3D11Screen.GeneralVertexBytes, c.Bytes) << c.Vertices;
    }
    ASSERT_NE(D3D11State.VertexBuffer, nullptr);
    EXPECT_EQ(D3D11State.VertexBuffer, D3D11Screen.GeneralVertexBuffer);
    Graphics_D3D11_GeneralVertexBuffer_Release();
    EXPECT_EQ(D3D11Screen.GeneralVertexBuffer, nullptr);
    EXPECT_EQ(D3D11Screen.GeneralVertexBytes, 0u);
    // The cached binding has to go with the buffer, or it would keep a pointer to a released
    // object.
    EXPECT_EQ(D3D11State.VertexBuffer, nullptr);
}

// Releasing a general index buffer unbinds it only when it is the one bound: the 16-bit and 32-bit buffers are
// separate, and the next indexed submit makes the released one again.
TEST_F(D3D11Device, GeneralIndexBufferReleaseUnbindsOnlyTheBufferInUse)
{
    Graphics_Platform_FlushVertexBatch(0);
    std::vector<VERTEX_TEX_2D> vertices(4);
    const uint16_t indices[] = {0, 1, 2, 3};
    auto submit = [&]() {
        return Graphics_D3D11_SubmitIndexedVertices(1, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, vertices.data(), 4,
                                                    indices, 4, DXGI_FORMAT_R16_UINT, 1);
    };
    ASSERT_EQ(submit(), 0);
    ID3D11Buffer* bound = D3D11State.IndexBuffer;
    ASSERT_NE(bound, nullptr);
    // The 32-bit buffer is not the one bound, so releasing it succeeds and leaves the 16-bit
    // binding alone.
    EXPECT_EQ(Graphics_D3D11_GeneralIndexBuffer_Release(DXGI_FORMAT_R32_UINT), 0);
    EXPECT_EQ(D3D11State.IndexBuffer, bound);
    EXPECT_EQ(Graphics_D3D11_GeneralIndexBuffer_Release(DXGI_FORMAT_R16_UINT), 0);
    EXPECT_EQ(D3D11State.IndexBuffer, nullptr);
    // The vertex buffer is released too, so the second submit has to make and bind both again.
    EXPECT_EQ(Graphics_D3D11_GeneralVertexBuffer_Release(), 0);
    EXPECT_EQ(D3D11State.VertexBuffer, nullptr);
    ASSERT_EQ(submit(), 0);
    EXPECT_NE(D3D11State.IndexBuffer, nullptr);
    EXPECT_NE(D3D11State.VertexBuffer, nullptr);
}

// A client-array draw whose arrays give the submit nothing to copy draws nothing and says so.
TEST_F(D3D11Device, ClientArrayDrawsWithNothingToSubmitFailAndDrawNothing)
{
    VERTEX2D vertices[3] = {};
    const uint16_t indices16[3] = {0, 1, 2};
    const uint32_t indices32[3] = {0, 1, 2};
    const int triangles = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    VERTEX3D lit[3] = {};
    // A graph this small lies in one texture, so tile 0 is its only one and tile 1 is already past
    // the end.
    const int graph = HarvoTest::MakeSolidGraph(8, 8, 255, 0, 0);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    struct CASE {
        const char* Name;
        std::function<int()> Draw;
    };
    // Each case spoils one argument and keeps the others usable, so the -1 can be put down to that
    // argument.
    const CASE cases[] = {
        {"array, no vertices", [&] { return Graphics_D3D11_DrawPrimitive2D(vertices, 0, triangles, nullptr, 0, 0, 0, 0, 0); }},
        {"16-bit, no vertices",
         [&] { return Graphics_D3D11_DrawIndexedPrimitive2D(vertices, 0, indices16, 3, triangles, nullptr, 0); }},
        {"32-bit, no indices",
         [&] { return Graphics_D3D11_DrawIndexed32Primitive2D(vertices, 3, indices32, 0, triangles, nullptr, 0); }},
        {"16-bit, null indices",
         [&] { return Graphics_D3D11_DrawIndexedPrimitive2D(vertices, 3, nullptr, 3, triangles, nullptr, 0); }},
        // A primitive type the device has no topology for (a fan, none, any other number) draws nothing.
        {"array, a fan", [&] { return Graphics_D3D11_DrawPrimitive2D(vertices, 3, 6, nullptr, 0, 0, 0, 0, 0); }},
        {"array, no topology", [&] { return Graphics_D3D11_DrawPrimitive2D(vertices, 3, 0, nullptr, 0, 0, 0, 0, 0); }},
        {"3D array, topology 99", [&] { return Graphics_D3D11_DrawPrimitive3D(lit, 3, 99, nullptr, 0); }},
        {"16-bit, a fan", [&] { return Graphics_D3D11_DrawIndexedPrimitive2D(vertices, 3, indices16, 3, 6, nullptr, 0); }},
        // A tile the graph does not have is read from nowhere.
        {"array, tile past the graph's",
         [&] { return Graphics_D3D11_DrawPrimitive2D(vertices, 3, triangles, record, 0, 0, 0, 0, 1); }},
        {"array, tile -1", [&] { return Graphics_D3D11_DrawPrimitive2D(vertices, 3, triangles, record, 0, 0, 0, 0, -1); }},
    };
    for (const CASE& c : cases) {
        // The counter is read on an empty batch, so a draw counted afterwards would belong to the
        // case itself.
        Graphics_Platform_FlushVertexBatch(0);
        int draws = GraphicsState.DrawCallCount;
        EXPECT_EQ(c.Draw(), -1) << c.Name;
        EXPECT_EQ(GraphicsState.DrawCallCount, draws) << c.Name;
    }
    DisposeGraph(graph);
}

// Which of the texture's transparency the prologue hands to the blend: the mask gives way to alpha blending
// under a blend mode other than 0 and 8, and under bilinear sampling unless the drawer keeps the test.
TEST_F(D3D11Device, PrologueChoosesTheTexturesTransparencyByBlendAndSampling)
{
    const int textured = DRAW_FLAG_TEXTURED | DRAW_FLAG_TRANSPARENT;
    // The last two columns are what the prologue must choose. A masked texture drawn without a
    // blend gives 1, 0 when sampled nearest, but 0, 1 when sampled bilinearly. Without the
    // transparent flag, or without a texture, both stay 0 whatever else is set.
    struct CASE {
        const char* Name;
        int Flags, Blend, Sampling;
        int TransparentColor, TextureAlpha;
    } cases[] = {
        {"mask, no blend, nearest", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST, 0, 0, 1, 0},
        {"mask, no blend, bilinear", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST, 0, 1, 0, 1},
        {"mask, blend 8, nearest", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST, 8, 0, 1, 0},
        {"mask, blend 8, bilinear", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST, 8, 1, 0, 1},
        {"mask kept, bilinear", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST | DRAW_FLAG_KEEP_ALPHA_TEST, 0, 1, 1, 0},
        {"mask, alpha blend, nearest", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST, 1, 0, 0, 1},
        {"mask and channel, nearest", textured | DRAW_FLAG_TEXTURE_ALPHA_TEST | DRAW_FLAG_TEXTURE_ALPHA, 0, 0, 1, 1},
        {"channel, no blend, nearest", textured | DRAW_FLAG_TEXTURE_ALPHA, 0, 0, 0, 1},
        {"not transparent", DRAW_FLAG_TEXTURED | DRAW_FLAG_TEXTURE_ALPHA_TEST, 0, 0, 0, 0},
        {"untextured", DRAW_FLAG_TRANSPARENT | DRAW_FLAG_TEXTURE_ALPHA, 1, 1, 0, 0},
    };
    for (const CASE& c : cases) {
        // Blend mode and sampling are set before the prologue, which reads both when it makes its
        // choice.
        ASSERT_EQ(Graphics_Platform_SetBlendMode(c.Blend, 255), 0) << c.Name;
        ASSERT_EQ(Graphics_D3D11_SetDrawSamplingMode(c.Sampling), 0) << c.Name;
        Graphics_D3D11_DrawPrologue(c.Flags);
        EXPECT_EQ(D3D11State.Draw.UseTransparentColor, c.TransparentColor) << c.Name;
        EXPECT_EQ(D3D11State.Draw.UseTextureAlpha, c.TextureAlpha) << c.Name;
        EXPECT_EQ(D3D11State.Draw.BlendMode, c.Blend) << c.Name;
    }
    Graphics_Platform_SetBlendMode(0, 255);
    Graphics_D3D11_SetDrawSamplingMode(0);
    // Runs the prologue once more, so that the restored blend and sampling also reach the device
    // state instead of waiting for the next draw.
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_UNTEXTURED);
}

// A 2D draw after a 3D one: depth test and write go off with the compare function left as it was, culling goes
// off, and samplers 0 to 3 return to clamp while the others keep the 3D draw's addressing.
TEST_F(D3D11Device, A2DPrologueAfterA3DOneUndoesDepthCullingAndAddressing)
{
    GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    // A full copy taken before the first change; the reference above writes to the live state.
    const GRAPHICS_DRAW_STATE saved = g;
    g.ZTest3D = 1;
    g.ZWrite3D = 1;
    // An unusual compare function, so that finding it again after the 2D prologue shows that it
    // was left alone and not reset to a default.
    g.ZCompare3D = D3D11_COMPARISON_GREATER;
    g.ZTest2D = 0;
    g.ZWrite2D = 1;
    g.CullMode = 2;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        D3D11CoreDraw.AddressU[i] = D3D11_TEXTURE_ADDRESS_WRAP;
        // Slot 5 mirrors in V only, which tells it apart from its neighbours and shows that each
        // slot gets its own addressing.
        D3D11CoreDraw.AddressV[i] = i == 5 ? D3D11_TEXTURE_ADDRESS_MIRROR : D3D11_TEXTURE_ADDRESS_WRAP;
    }
    const D3D11_STATE_CACHE& s = D3D11State;
    Graphics_D3D11_DrawPrologue(0x48A0 | DRAW_FLAG_SAMPLER_ADDRESS);
    EXPECT_EQ(s.DepthStencilDesc.DepthEnable, 1);
    EXPECT_EQ(s.DepthStencilDesc.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(s.DepthStencilDesc.DepthFunc, D3D11_COMPARISON_GREATER);
    EXPECT_EQ(s.RasterizerDesc.CullMode, D3D11_CULL_FRONT);
    EXPECT_EQ(s.SamplerDesc[5].AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(s.SamplerDesc[5].AddressV, D3D11_TEXTURE_ADDRESS_MIRROR);

    // Without the sampler address flag the prologue does not take the core's addressing; it only
    // puts the first four slots back to clamp.
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_UNTEXTURED);
    EXPECT_EQ(s.DepthStencilDesc.DepthEnable, 0);
    // The core asks for 2D depth writes but not for the 2D depth test, and without the test the
    // write mask is zero.
    EXPECT_EQ(s.DepthStencilDesc.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO) << "2D depth write alone does not count";
    EXPECT_EQ(s.DepthStencilDesc.DepthFunc, D3D11_COMPARISON_GREATER);
    EXPECT_EQ(s.RasterizerDesc.CullMode, D3D11_CULL_NONE);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.SamplerDesc[i].AddressU, D3D11_TEXTURE_ADDRESS_CLAMP) << i;
        EXPECT_EQ(s.SamplerDesc[i].AddressV, D3D11_TEXTURE_ADDRESS_CLAMP) << i;
    }
    // Slot 4 is the first one past the reset range and must still wrap.
    EXPECT_EQ(s.SamplerDesc[4].AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(s.SamplerDesc[5].AddressV, D3D11_TEXTURE_ADDRESS_MIRROR);

    g = saved;
    for (int i = 0; i < D3D11_SAMPLER_SLOTS; i++) {
        D3D11CoreDraw.AddressU[i] = D3D11CoreDraw.AddressV[i] = D3D11_TEXTURE_ADDRESS_CLAMP;
    }
    // The flag is needed here: as just checked, a plain 2D prologue would leave the slots from 4
    // up with the 3D addressing.
    Graphics_D3D11_DrawPrologue(DRAW_FLAG_UNTEXTURED | DRAW_FLAG_SAMPLER_ADDRESS);
}

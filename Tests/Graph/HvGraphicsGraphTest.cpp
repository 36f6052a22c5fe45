// Graph records: the tiling of a side, the texture sets and draw pieces of new
// graphs, sub-graphs sharing a set, deletion and the draw-state slots, the
// queries with their null outputs, and the public texture operations.
#include "HvGraphTestSupport.h"

#include "HvHandle.h"
#include "Public/HarvoGraph.h"

#include <numeric>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Tests that never call UseDevice rely on the fixture's default device, which accepts sides of any
// length and cuts them at 4096: a 640 x 480 graph keeps its size, a 5000 wide one becomes two
// tiles.
class GraphRecord : public GraphFixture {};

// Max and Pow2 describe the device, Length and Block are passed to the split. Sizes must match in
// order as well as in value.
struct SPLIT_CASE {
    int Max;
    int Pow2;
    int Length;
    int Block;
    std::vector<int> Sizes;
};

TEST_F(GraphRecord, SplitTextureSizeCutsSidesByTheDeviceRules)
{
    // At a maximum of 256 the rest of 300 is 44 and is cut exactly into 32 + 8 + 4, while the rest
    // of 1000 is 232 and takes one more 256. At 4096 a short side is rounded up whole, 300 to 512.
    // Once a side is cut, its rest is a power of two even without that rule: 5000 leaves 904, held
    // by 1024. Block rounds up to a multiple of 4, so 301 gives 304.
    const SPLIT_CASE cases[] = {
        {256, 1, 300, 0, {256, 32, 8, 4}},  {256, 1, 1000, 0, {256, 256, 256, 256}},
        {4096, 1, 300, 0, {512}},           {4096, 0, 300, 0, {300}},
        {4096, 1, 5000, 0, {4096, 1024}},   {4096, 0, 5000, 0, {4096, 1024}},
        {4096, 0, 301, 1, {304}},           {4096, 1, 3, 1, {4}},
        {4096, 1, 1, 0, {1}},               {64, 1, 300, 0, {64, 64, 64, 64, 32, 8, 4}},
    };
    for (const SPLIT_CASE& c : cases) {
        UseDevice(c.Max, c.Pow2);
        int sizes[GRAPH_TILE_SIZES_MAX] = {};
        int count = Graphics_SplitTextureSize(c.Length, sizes, 0, c.Block);
        // Must stop the test here: with a count of -1 the vector below would be built from a range
        // that ends before it starts.
        ASSERT_GT(count, 0) << c.Length;
        EXPECT_EQ(std::vector<int>(sizes, sizes + count), c.Sizes) << "max " << c.Max << " length " << c.Length;
    }
}

TEST_F(GraphRecord, SplitTextureSizeRefusesMoreThanThirtyTwoPieces)
{
    UseDevice(4, 1);
    int sizes[GRAPH_TILE_SIZES_MAX] = {};
    // 132 needs 33 pieces of 4, one more than allowed, and gives -1 instead of a shortened list.
    // 128 needs exactly 32 and still passes.
    EXPECT_EQ(Graphics_SplitTextureSize(4 * 33, sizes, 0, 0), -1);
    EXPECT_EQ(Graphics_SplitTextureSize(4 * 32, sizes, 0, 0), 32);
}

TEST_F(GraphRecord, WithoutThePowerOfTwoRuleAGraphHasOneTextureOfItsSize)
{
    int graph = MakeGraph(640, 480);
    ASSERT_GT(graph, 0);
    GRAPH_SHARED_IMAGE* set = Record(graph)->SharedImage;
    ASSERT_EQ(set->TileCount, 1);
    EXPECT_EQ(set->Tiles[0].TextureWidth, 640);
    EXPECT_EQ(set->Tiles[0].TextureHeight, 480);
    EXPECT_EQ(Record(graph)->DrawInfoCount, 1);
    EXPECT_EQ(set->RefCount, 1);
    EXPECT_EQ(set->MovieHandle, -1);
    EXPECT_EQ(CallCount("CreateGraphImageTexture"), 1);
}

TEST_F(GraphRecord, PowerOfTwoTexturesCarryTheGraphInTheirTopLeftCorner)
{
    UseDevice(4096, 1);
    int graph = MakeGraph(640, 480);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Record(graph);
    const GRAPH_TEXTURE_TILE& tile = record->SharedImage->Tiles[0];
    EXPECT_EQ(tile.TextureWidth, 1024);
    EXPECT_EQ(tile.TextureHeight, 512);
    // The tile keeps the used size apart from the texture size, as 1024 x 512 is only the next
    // power of two for each side.
    EXPECT_EQ(tile.Width, 640);
    EXPECT_EQ(tile.Height, 480);
    const GRAPH_DRAW_INFO& piece = record->DrawInfo[0];
    EXPECT_FLOAT_EQ(piece.Vertex[0].u, 0.0f);
    // Vertex 3 is the bottom right corner. Its texture coordinates end where the graph ends, not
    // at 1: 640 / 1024 = 0.625 and 480 / 512 = 0.9375. Its position stays in graph pixels.
    EXPECT_FLOAT_EQ(piece.Vertex[3].u, 0.625f);
    EXPECT_FLOAT_EQ(piece.Vertex[3].v, 0.9375f);
    EXPECT_FLOAT_EQ(piece.Vertex[3].x, 640.0f);
    int width = 0, height = 0;
    // Reports the padded texture, so callers can't use it as the size of the picture.
    EXPECT_EQ(QueryGraphTextureSize(graph, &width, &height), 0);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 512);
}

TEST_F(GraphRecord, WideGraphsAreCutIntoTilesWithOnePiecePerTile)
{
    int graph = MakeGraph(5000, 100);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Record(graph);
    GRAPH_SHARED_IMAGE* set = record->SharedImage;
    ASSERT_EQ(set->TileCount, 2);
    EXPECT_EQ(set->Tiles[0].TextureWidth, 4096);
    EXPECT_EQ(set->Tiles[1].TextureWidth, 1024);
    EXPECT_EQ(set->Tiles[1].X, 4096);
    // 5000 - 4096 = 904 pixels are used of a texture 1024 wide; the piece drawn from this tile has
    // to be 904 wide too, or the padding would show.
    EXPECT_EQ(set->Tiles[1].Width, 904);
    ASSERT_EQ(record->DrawInfoCount, 2);
    EXPECT_EQ(record->DrawInfo[1].DrawX, 4096);
    EXPECT_EQ(record->DrawInfo[1].Width, 904);
    // The piece points into the tile array of the set, so it is valid only as long as the set is.
    EXPECT_EQ(record->DrawInfo[1].Tile, &set->Tiles[1]);
}

TEST_F(GraphRecord, GraphsOfManyTilesGrowTheirBlockForAllPieces)
{
    // Small tiles push the piece count past the number that fits inline in the record, the case in
    // which the record needs a larger block.
    SetMaxTextureSize(64);
    int graph = MakeGraph(300, 130);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Record(graph);
    ASSERT_GT(record->DrawInfoCount, GRAPH_DRAW_INFO_INLINE);
    EXPECT_EQ(record->DrawInfoCount, record->SharedImage->TileCount);
    int area = 0;
    for (int i = 0; i < record->DrawInfoCount; i++) area += record->DrawInfo[i].Width * record->DrawInfo[i].Height;
    // Padding must not be counted: the pieces add up to 39000 pixels, the graph's own area, even
    // where the textures are larger.
    EXPECT_EQ(area, 300 * 130);
    EXPECT_EQ(record->DrawInfo[record->DrawInfoCount - 1].DrawX + record->DrawInfo[record->DrawInfoCount - 1].Width,
              300);
}

TEST_F(GraphRecord, SquareOnlyDevicesSplitOblongTilesIntoSquares)
{
    // The third argument turns on the rule that textures must be square. The short side sets the
    // tile size, so 512 x 128 gives four squares starting at 0, 128, 256 and 384.
    UseDevice(4096, 0, 1);
    int graph = MakeGraph(512, 128);
    ASSERT_GT(graph, 0);
    GRAPH_SHARED_IMAGE* set = Record(graph)->SharedImage;
    ASSERT_EQ(set->TileCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(set->Tiles[i].X, 128 * i);
        EXPECT_EQ(set->Tiles[i].TextureWidth, 128);
        EXPECT_EQ(set->Tiles[i].TextureHeight, 128);
    }
    EXPECT_EQ(Record(graph)->DrawInfoCount, 4);
}

TEST_F(GraphRecord, RenderTargetsMustFitOneTexture)
{
    GRAPH_SETUP_PARAM param = LoadSetup();
    param.RenderTarget = 1;
    int graph = Graphics_AllocGraphHandle(-1, 0);
    // 5000 would need two tiles, which a render target may not have. The refused call leaves the
    // handle usable, as the next call sets up the same one with a width of 4000.
    EXPECT_EQ(Graphics_SetupGraphImage(&param, graph, 5000, 100, 0, 0, 0, 8, 0, -1, 0), -1);
    EXPECT_EQ(Graphics_SetupGraphImage(&param, graph, 4000, 100, 0, 0, 0, 8, 0, -1, 0), 0);
    EXPECT_EQ(Record(graph)->SharedImage->Format.RenderTarget, 1);
    EXPECT_EQ(Record(graph)->SharedImage->HasDepthBuffer, 1);
}

TEST_F(GraphRecord, FailedTextureCreationFailsTheSetUp)
{
    Backend.FailCreate = 1;
    int before = GetGraphHandleCount();
    EXPECT_EQ(MakeGraph(16, 16), -1);
    // The handle taken for the graph must be given back when its texture can't be made, or each
    // failure would use one up.
    EXPECT_EQ(GetGraphHandleCount(), before);
}

TEST_F(GraphRecord, SubGraphsClipToTheSourceAndAddPositionsUp)
{
    int parent = MakeGraph(64, 64);
    int clipped = CreateSubGraph(10, 10, 100, 100, parent);
    ASSERT_GT(clipped, 0);
    int width = 0, height = 0;
    QueryGraphSize(clipped, &width, &height);
    // Clipping is at the right and bottom only: from 10 to the edge at 64 leaves 54. A start at
    // 64, one past the last column, or at -1 is refused.
    EXPECT_EQ(width, 54);
    EXPECT_EQ(height, 54);
    EXPECT_EQ(CreateSubGraph(64, 0, 1, 1, parent), -1);
    EXPECT_EQ(CreateSubGraph(-1, 0, 1, 1, parent), -1);

    int middle = CreateSubGraph(10, 20, 30, 30, parent);
    int inner = CreateSubGraph(5, 5, 10, 10, middle);
    int x = 0, y = 0;
    EXPECT_EQ(QueryGraphRectInTexture(inner, &x, &y, nullptr, nullptr), 0);
    // Positions are relative to the direct source and add up: 10 + 5 = 15 and 20 + 5 = 25.
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(Record(inner)->SharedImage, Record(parent)->SharedImage);
    // One reference each for parent, clipped, middle and inner. The two refused sub-graphs hold
    // none.
    EXPECT_EQ(Record(parent)->SharedImage->RefCount, 4);
}

TEST_F(GraphRecord, FloatSubGraphsKeepFractionalSizes)
{
    int parent = MakeGraph(64, 64);
    int sub = CreateSubGraphF(0.5f, 0.0f, 10.25f, 8.0f, parent);
    ASSERT_GT(sub, 0);
    GRAPH_HANDLE* record = Record(sub);
    EXPECT_FLOAT_EQ(record->WidthF, 10.25f);
    EXPECT_EQ(record->Width, 10);
    EXPECT_FLOAT_EQ(record->UsePosXF, 0.5f);
    EXPECT_EQ(record->UsePosX, 0);
    float w = 0.0f;
    EXPECT_EQ(QueryGraphSizeF(sub, &w, nullptr), 0);
    EXPECT_FLOAT_EQ(w, 10.25f);
    EXPECT_EQ(record->DrawInfo[0].SrcX, 0);
    // The integer width is cut to 10, but the area runs from 0.5 to 10.75 and touches columns 0 to
    // 10, so the piece needs 11.
    EXPECT_EQ(record->DrawInfo[0].Width, 11);
}

TEST_F(GraphRecord, SubGraphAcrossATileEdgeHasTwoPieces)
{
    int parent = MakeGraph(5000, 100);
    int inside = CreateSubGraph(4200, 0, 100, 50, parent);
    ASSERT_EQ(Record(inside)->DrawInfoCount, 1);
    // Source positions count from the tile, not the parent: 4200 - 4096 = 104.
    EXPECT_EQ(Record(inside)->DrawInfo[0].SrcX, 104);
    int across = CreateSubGraph(4000, 0, 200, 50, parent);
    GRAPH_HANDLE* record = Record(across);
    ASSERT_EQ(record->DrawInfoCount, 2);
    EXPECT_EQ(record->DrawInfo[0].SrcX, 4000);
    EXPECT_EQ(record->DrawInfo[0].Width + record->DrawInfo[1].Width, 200);
    // The first piece takes columns 4000 to 4095, 96 in all, so the second is drawn from 96 and
    // has the other 104.
    EXPECT_EQ(record->DrawInfo[1].DrawX, 96);
}

TEST_F(GraphRecord, TheTextureSetLivesUntilItsLastGraphIsDeleted)
{
    int parent = MakeGraph(32, 32);
    int sub = CreateSubGraph(0, 0, 8, 8, parent);
    // Fetched before the deletion, since the parent's record can't be asked for it afterwards. The
    // pointer stays good while the sub-graph holds its reference and must not be read once that is
    // gone.
    GRAPH_SHARED_IMAGE* set = Record(parent)->SharedImage;
    EXPECT_EQ(DisposeGraph(parent, 0), 0);
    EXPECT_EQ(set->RefCount, 1);
    EXPECT_EQ(CallCount("ReleaseGraphImageTexture"), 0);
    EXPECT_EQ(QueryGraphSize(sub, nullptr, nullptr), 0);
    EXPECT_EQ(DisposeGraph(sub, 0), 0);
    EXPECT_EQ(CallCount("ReleaseGraphImageTexture"), 1);
    EXPECT_EQ(DisposeGraph(sub, 0), -1);
}

// A screen-mode change keeps the graphs made while the aux flag was 0, their parts and those marked to stay;
// shut-down keeps only the graphs marked to stay.
TEST_F(GraphRecord, AModeChangeKeepsMarkedGraphsAndShutDownOnlyTheAlwaysKept)
{
    SetGraphCreateAuxFlag(1);
    const int plain = MakeGraph(8, 8), always = MakeGraph(8, 8);
    Record(always)->KeepOnDeleteAll = 1;
    SetGraphCreateAuxFlag(0);
    const int untilShutdown = MakeGraph(8, 8);
    const int part = CreateSubGraph(0, 0, 4, 4, untilShutdown);
    SetGraphCreateAuxFlag(1);
    ASSERT_GT(part, 0);
    struct CASE {
        int Graph, KeptOnModeChange, KeptOnShutDown;
    };
    const CASE cases[] = {{plain, 0, 0}, {always, 1, 1}, {untilShutdown, 1, 0}, {part, 1, 0}};
    for (const CASE& c : cases) {
        HANDLE_HEADER* header = &Record(c.Graph)->Header;
        EXPECT_EQ(Graphics_IsGraphKeptOnReset(header), c.KeptOnModeChange) << c.Graph;
        GraphicsState.ShuttingDown = 1;
        EXPECT_EQ(Graphics_IsGraphKeptOnReset(header), c.KeptOnShutDown) << c.Graph;
        // Reset inside the loop, because the first check of the next case needs the rule for a
        // mode change.
        GraphicsState.ShuttingDown = 0;
    }
}

TEST_F(GraphRecord, DeletingAGraphClearsItsDrawTargetSlotsAndNotifies)
{
    int graph = MakeGraph(16, 16);
    GraphicsDrawState.RenderTargets[0] = graph;
    GraphicsDrawState.RenderTargets[2] = graph;
    GraphicsDrawState.DepthBufferGraph = graph;
    // Starts at neither 0 nor 1, so that both the write on registration and the one on deletion
    // are seen.
    int deleted = 7;
    EXPECT_EQ(SetGraphDeletedFlagPointer(graph, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    DisposeGraph(graph, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(GraphicsDrawState.RenderTargets[0], -4);
    // An unbound slot holds -1, while slot 0 holds the screen value -4 and the depth buffer goes
    // to -2.
    EXPECT_EQ(GraphicsDrawState.RenderTargets[2], -1);
    EXPECT_EQ(GraphicsDrawState.DepthBufferGraph, -2);
    // Slot 0 goes back to the front screen as a draw-screen change, the others are unbound one by one.
    EXPECT_EQ(CallCount("SetRenderTarget"), 1);
    EXPECT_EQ(CallCount("SetShaderRenderTarget"), 1);
}

TEST_F(GraphRecord, QueriesSkipNullOutputsAndLeaveOutputsOfBadHandlesAlone)
{
    GraphicsState.ScreenWidth = 800;
    GraphicsState.ScreenHeight = 600;
    int graph = MakeGraph(20, 10);
    // A value no query returns, so an output written by a failing call is noticed.
    int w = -5, h = -5;
    for (int screen : {-2, -4}) {
        EXPECT_EQ(QueryGraphSize(screen, &w, &h), 0);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
    }
    w = h = -5;
    EXPECT_EQ(QueryGraphSize(-3, &w, &h), -1);
    EXPECT_EQ(QueryGraphSize(graph + 1, &w, &h), -1);
    // The back screen has a size but no graph texture, so -2 works for the size query and fails
    // here.
    EXPECT_EQ(QueryGraphTextureSize(-2, &w, &h), -1);
    EXPECT_EQ(w, -5);
    EXPECT_EQ(h, -5);
    EXPECT_EQ(QueryGraphSize(graph, nullptr, &h), 0);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(QueryGraphTextureSize(graph, &w, nullptr), 0);
    EXPECT_EQ(QueryGraphRectInTexture(graph, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(GetGraphMipLevelCount(graph), 1);
    EXPECT_EQ(QueryGraphFileNameW(graph, nullptr), -1);
    EXPECT_EQ(QueryGraphPaletteEntry(graph, 0, &w, &w, &w), -1);
    int before = GetGraphHandleCount();
    DisposeGraph(graph, 0);
    EXPECT_EQ(GetGraphHandleCount(), before - 1);
}

TEST_F(GraphRecord, MipLevelSizesHalveAndStayAtLeastOne)
{
    struct MIP_CASE {
        int Width, Height, Level, ExpectedWidth, ExpectedHeight;
    };
    // Each level halves by whole-number division: 64 at level 7 would be 0 and becomes 1, and 5 at
    // level 1 is 2. A level of -1 acts like level 0, and a side of 0 still gives 1.
    const MIP_CASE cases[] = {
        {256, 64, 2, 64, 16}, {256, 64, 7, 2, 1}, {5, 3, 1, 2, 1}, {5, 3, 0, 5, 3}, {0, 3, -1, 1, 3}};
    for (const MIP_CASE& c : cases) {
        int w = 0, h = 0;
        Graphics_GetMipLevelSize(c.Width, c.Height, c.Level, &w, nullptr);
        Graphics_GetMipLevelSize(c.Width, c.Height, c.Level, nullptr, &h);
        EXPECT_EQ(w, c.ExpectedWidth);
        EXPECT_EQ(h, c.ExpectedHeight);
    }
}

TEST_F(GraphRecord, TextureOperationsCheckThePathAndTheKindOfGraph)
{
    int plain = MakeGraph(16, 16);
    EXPECT_EQ(UnlockGraphPixels(plain), -1);
    // The lock is set by hand, so only the unlock reaches the back-end; without it the call above
    // fails before any back-end call.
    Record(plain)->Locked = 1;
    EXPECT_EQ(UnlockGraphPixels(plain), 0);
    EXPECT_EQ(Record(plain)->Locked, 0);
    EXPECT_EQ(CallCount("UnlockGraph"), 1);
    EXPECT_EQ(SetGraphDepthBuffer(plain, 1, 24), -1);
    EXPECT_EQ(IsGraphMultiSampled(plain), 0);

    // Both settings are read when a graph is made, so they must come before MakeGraph and leave
    // the plain graph as it was.
    SetCreateRenderTargetFlag(1);
    SetRenderTargetMultiSample(4, 0);
    int target = MakeGraph(16, 16);
    ASSERT_GT(target, 0);
    EXPECT_EQ(IsGraphMultiSampled(target), 1);
    int creates = CallCount("CreateGraphImageTexture");
    // A new depth format makes the texture again, hence one more create call. The later call with
    // -1 keeps format 2 and creates nothing.
    EXPECT_EQ(SetGraphDepthBuffer(target, 1, 32), 0);
    EXPECT_EQ(Record(target)->SharedImage->DepthFormat, 2);
    EXPECT_EQ(CallCount("CreateGraphImageTexture"), creates + 1);
    EXPECT_EQ(SetGraphDepthBuffer(target, 1, -1), 0);
    EXPECT_EQ(Record(target)->SharedImage->DepthFormat, 2);
    EXPECT_EQ(CallCount("CreateGraphImageTexture"), creates + 1);
    EXPECT_EQ(CopyGraphDepthBuffer(target, plain), 0);
    EXPECT_EQ(CallCount("CopyGraphZBuffer"), 1);
    EXPECT_EQ(IsGraphMultiSampled(-1), 0);
}

TEST_F(GraphRecord, SoftwareGraphsLiveInSoftwareImages)
{
    UseSoftwarePath();
    int graph = MakeGraph(8, 4);
    ASSERT_GT(graph, 0);
    GRAPH_HANDLE* record = Record(graph);
    EXPECT_EQ(record->SharedImage->Format.Hardware, 0);
    EXPECT_EQ(record->SharedImage->ColorFormatIndex, SOFTWARE_COLOR_FORMAT_32);
    EXPECT_EQ(record->SoftwareImage.Width, 8);
    EXPECT_EQ(GetGraphMipLevelCount(graph), 1);
    int sub = CreateSubGraph(2, 1, 4, 2, graph);
    const MEMIMG& whole = record->SoftwareImage;
    // The sub-graph has no pixels of its own: it points into the parent's, one row down and two
    // pixels of 4 bytes across, for its start at (2, 1).
    EXPECT_EQ(Record(sub)->SoftwareImage.Pixels, whole.Pixels + 1 * whole.Base->Pitch + 2 * 4);
    EXPECT_EQ(CallCount("CreateGraphImageTexture"), 0);
    EXPECT_EQ(RevertGraphPalette(graph), -1);
}

} // namespace

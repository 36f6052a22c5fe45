// Caller misuse of the shader, constant, buffer and shadow-map functions on
// Direct3D 11: each function that takes a handle is given a deleted handle, a
// live handle of another kind, -1, 0 and a forged handle; each range or
// register index -1, the count and a huge value. Every call gives the
// function's failure result, and no call leaves a block or a device object
// behind.
#include "HvTestHandles.h"
#include "HvBufferTestSupport.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvTestGraphs.h"

#include <climits>
#include <functional>
#include <string>

using namespace Harvo;
using HarvoTest::StartedLibrary;
using HarvoTest::ForgedHandle;

namespace {

// Index into the Live and Deleted arrays of the fixture, and the Kind of a HANDLE_ROW. A kind
// added here also needs a line in SetUp and in DisposeAll, since its array entries stay 0
// otherwise, and OtherKind must not answer it with a handle of its own kind.
enum OBJECT {
    VERTEX_SHADER,
    PIXEL_SHADER,
    SHADER_VERTICES,
    PLAIN_VERTICES,
    INDICES,
    CONSTANTS,
    GRAPH,
    SHADOW_MAP,
    OBJECT_COUNT,
};

// SetUp makes both vertex buffers this long, and its index list 0 to 5 names each vertex once. The
// range tests take this number as their limit, so 6 is the first position past the end.
const int VERTEX_COUNT = 6;
const int INDEX_COUNT = 6;
// Larger than each limit tested here (6, 16, 224 and 256) but far from the top of an int, so it
// tests a plain bounds check. Sums that overflow are tested apart, with INT_MAX.
const int HUGE_VALUE = 1000000;
// Given as the graph of a draw when another handle is under test. The draws accept it, as the live
// trials show, although they refuse a graph handle of -1 or 0.
const int NO_TEXTURE = -5;

// What a function documents for a handle of 0 or below, where that is not plain refusal.
enum NON_POSITIVE {
    // 0 and -1 give the row's Failure, like the other bad handles. This is what a HANDLE_ROW gets
    // when it names nothing else.
    REFUSED,
    UNBINDS,             // 0 and negative values clear the binding: 0
    MINUS_ONE_EMPTIES,   // -1 empties the slot: 0; 0 is refused
};

// One function under test, cut down to a call that takes a single handle. Call fills the other
// arguments with valid values, so a failure can only come from the handle. Kind picks the entries
// of Live and Deleted that the row is tried with.
struct HANDLE_ROW {
    const char* Name;
    OBJECT Kind;
    // Returns intptr_t so that functions giving an int and functions giving a pointer fit the same
    // table; the pointers go through Address.
    std::function<intptr_t(int handle)> Call;
    // -1 for functions that give an int, 0 for those that give a pointer, where it stands for
    // null. The live trial must give something else, so this value must never be a valid result
    // for a live handle.
    intptr_t Failure;
    NON_POSITIVE NonPositive = REFUSED;
    // Dispose functions are not tried on the live handle, nor on one of another kind.
    bool TryLive = true;
};

// A live handle with its check part changed: the right kind and slot, the wrong check value.
intptr_t Address(const void* pointer)
{
    // Turns a pointer result into a number that a HANDLE_ROW can compare; null becomes 0, which is
    // the Failure of the rows that use this.
    return reinterpret_cast<intptr_t>(pointer);
}

// Holds one live and one deleted object of each kind for every test. The tests describe functions
// as table rows, and ExpectRefused runs those rows against the handles kept here.
class ShaderMisuse : public StartedLibrary {
protected:
    // Fills Deleted and then Live with the same creation calls, gives the live buffers contents
    // and binds the live shaders. A failed ASSERT leaves SetUp at once; the test body is then
    // skipped, but TearDown still runs and is given whatever handles were stored by then.
    void SetUp() override
    {
        StartedLibrary::SetUp();
        // Pass 0 makes a full set and deletes it again, pass 1 makes the set that stays. Each
        // stale handle is therefore tried while a live object of the same kind exists.
        for (int pass = 0; pass < 2; pass++) {
            int* handles = pass == 0 ? Deleted : Live;
            handles[VERTEX_SHADER] = HarvoTest::MakeShader(HarvoTest::TEST_VS_PASS_THROUGH);
            handles[PIXEL_SHADER] = HarvoTest::MakeShader(HarvoTest::TEST_PS_VERTEX_COLOUR);
            handles[SHADER_VERTICES] = MakeVertexBuffer(VERTEX_COUNT, 1);
            handles[PLAIN_VERTICES] = MakeVertexBuffer(VERTEX_COUNT, 0);
            handles[INDICES] = MakeIndexBuffer(INDEX_COUNT, 0);
            handles[CONSTANTS] = MakeShaderConstantBuffer(16);
            handles[GRAPH] = HarvoTest::MakeSolidGraph(4, 4, 255, 255, 255);
            handles[SHADOW_MAP] = CreateShadowMap(16, 16);
            for (int i = 0; i < OBJECT_COUNT; i++) ASSERT_GE(handles[i], 0) << i;
            if (pass == 0) DisposeAll(Deleted);
        }
        // Six equal vertices make triangles without area. The live draws are accepted and counted
        // although they cover no pixels.
        std::vector<SHADER_VERTEX_3D> shaderVertices(VERTEX_COUNT, HarvoTest::ShaderVertex(0, 0, 0.5f, 0xFFFFFFFF));
        std::vector<VERTEX_3D_NORMAL> plainVertices(VERTEX_COUNT);
        // The highest index is 5, inside the six vertices, so an indexed draw over the whole
        // buffers is valid.
        const uint16_t indices[INDEX_COUNT] = {0, 1, 2, 3, 4, 5};
        ASSERT_EQ(WriteVertexBufferData(0, shaderVertices.data(), VERTEX_COUNT, Live[SHADER_VERTICES]), 0);
        ASSERT_EQ(WriteVertexBufferData(0, plainVertices.data(), VERTEX_COUNT, Live[PLAIN_VERTICES]), 0);
        ASSERT_EQ(WriteIndexBufferData(0, indices, INDEX_COUNT, Live[INDICES]), 0);
        // The shader forms of the draws need a bound pair to succeed in their live trial.
        // RefusedBindsKeepTheBoundShaders also relies on finding exactly these two handles still
        // bound.
        ASSERT_EQ(BindVertexShader(Live[VERTEX_SHADER]), 0);
        ASSERT_EQ(BindPixelShader(Live[PIXEL_SHADER]), 0);
    }

    // Undoes SetUp in reverse: the objects go first, then the base fixture's part.
    void TearDown() override
    {
        // A test may have deleted some of these handles already. They are passed again here and
        // the deleters' results are ignored, which works because deleting a dead handle gives -1
        // and does nothing more.
        DisposeAll(Live);
        StartedLibrary::TearDown();
    }

    // Takes the array as a parameter because SetUp uses it on Deleted and TearDown on Live. The
    // handle values stay in the array after the objects are gone; that is how Deleted comes to
    // hold stale handles.
    static void DisposeAll(const int* handles)
    {
        DisposeShader(handles[VERTEX_SHADER]);
        DisposeShader(handles[PIXEL_SHADER]);
        DisposeVertexBuffer(handles[SHADER_VERTICES]);
        DisposeVertexBuffer(handles[PLAIN_VERTICES]);
        DisposeIndexBuffer(handles[INDICES]);
        DisposeShaderConstantBuffer(handles[CONSTANTS]);
        DisposeGraph(handles[GRAPH]);
        DisposeShadowMap(handles[SHADOW_MAP]);
    }

    // A live handle of another kind: the buffer a caller most likely mixes it up with.
    int OtherKind(OBJECT kind) const
    {
        // The answer must never be of the kind asked about. Both vertex kinds are vertex buffers,
        // so both get the index buffer, and GRAPH has its own case because the default answer is a
        // graph.
        switch (kind) {
        case SHADER_VERTICES:
        case PLAIN_VERTICES: return Live[INDICES];
        case INDICES: return Live[PLAIN_VERTICES];
        case GRAPH: return Live[PIXEL_SHADER];
        case SHADOW_MAP: return Live[GRAPH];
        // Reached by the two shader kinds and the constant buffer.
        default: return Live[GRAPH];
        }
    }

    // Each row once on the live handles first (it must not fail there, and lazily made
    // device state is made now), then on every bad value with the counts watched.
    void ExpectRefused(const std::vector<HANDLE_ROW>& rows)
    {
        for (const HANDLE_ROW& row : rows) {
            if (!row.TryLive) continue;
            // Compared with Failure and not with 0, because a live handle may give a register
            // number or an address. Without this check a row that fails for some other reason,
            // such as a wrong argument, would pass the refusals below without testing the handle.
            EXPECT_NE(row.Call(Live[row.Kind]), row.Failure) << row.Name << " on a live handle";
        }
        // The three counts are taken after the live trials of all rows and before the first bad
        // handle, so what the live calls allocate or draw is not held against the refusals.
        const int blocks = Memory_GetAllocCount();
        const int objects = HarvoTest::TotalLiveObjects();
        const int draws = GraphicsState.DrawCallCount;
        for (const HANDLE_ROW& row : rows) {
            // Built anew for each row, as three of the values depend on its kind. For a row of
            // kind INDICES they are Deleted[INDICES], Live[PLAIN_VERTICES], -1, 0 and a forged
            // copy of Live[INDICES].
            const struct {
                const char* What;
                int Handle;
            } bad[] = {{"deleted", Deleted[row.Kind]},
                       {"another kind", OtherKind(row.Kind)},
                       {"-1", -1},
                       {"0", 0},
                       {"forged", ForgedHandle(Live[row.Kind])}};
            for (const auto& b : bad) {
                // A deleter takes a live handle of any kind (DeletersTakeALiveHandleOfAnyKind).
                if (!row.TryLive && b.Handle == OtherKind(row.Kind)) continue;
                // Starts from refusal and lifts it for the documented exceptions. BindVertexShader
                // (UNBINDS) must give 0 for both -1 and 0, but -1 for the deleted, foreign and
                // forged handles. BindShaderTexture (MINUS_ONE_EMPTIES) must give 0 for -1 alone,
                // and -1 for 0.
                intptr_t expected = row.Failure;
                if (row.NonPositive == UNBINDS && b.Handle <= 0) expected = 0;
                if (row.NonPositive == MINUS_ONE_EMPTIES && b.Handle == -1) expected = 0;
                EXPECT_EQ(row.Call(b.Handle), expected) << row.Name << ", handle: " << b.What;
            }
        }
        // Compared once after all rows, so a difference shows that some row is at fault but not
        // which one. Equality catches both directions: a block left behind and a block freed by a
        // call that should have been refused.
        EXPECT_EQ(Memory_GetAllocCount(), blocks);
        EXPECT_EQ(HarvoTest::TotalLiveObjects(), objects);
        EXPECT_EQ(GraphicsState.DrawCallCount, draws) << "bad handles draw nothing";
    }

    // Handles of the objects the current test may use. A test may delete some of them, so an entry
    // is not proof that its object still exists.
    int Live[OBJECT_COUNT] = {};
    // Handles that were valid once; their objects were deleted in SetUp. Nothing writes to this
    // array after that.
    int Deleted[OBJECT_COUNT] = {};
};

// Covers the functions that take a shader or texture handle, in two tables: those with an int
// result, and the default-value lookups with a pointer result.
TEST_F(ShaderMisuse, ShaderFunctionsRefuseBadHandles)
{
    // The lookups ask for the constant "c", which the pixel shader made in SetUp has to contain:
    // the live trial expects a result other than -1. Change the shader or the name and that trial
    // fails, not the refusals.
    std::vector<HANDLE_ROW> rows = {
        {"BindVertexShader", VERTEX_SHADER, [](int h) { return BindVertexShader(h); }, -1, UNBINDS},
        {"BindPixelShader", PIXEL_SHADER, [](int h) { return BindPixelShader(h); }, -1, UNBINDS},
        {"FindShaderConstantRegister", PIXEL_SHADER, [](int h) { return FindShaderConstantRegister("c", h); }, -1},
        {"FindShaderConstantRegisterLen", PIXEL_SHADER,
         [](int h) { return FindShaderConstantRegisterLen("c", 1, h); }, -1},
        {"FindShaderConstantRegisterW", PIXEL_SHADER, [](int h) { return FindShaderConstantRegisterW(L"c", h); }, -1},
        {"FindShaderConstantRegisterCount", PIXEL_SHADER,
         [](int h) { return FindShaderConstantRegisterCount("c", h); }, -1},
        {"FindShaderConstantRegisterCountLen", PIXEL_SHADER,
         [](int h) { return FindShaderConstantRegisterCountLen("c", 1, h); }, -1},
        {"FindShaderConstantRegisterCountW", PIXEL_SHADER,
         [](int h) { return FindShaderConstantRegisterCountW(L"c", h); }, -1},
        {"BindShaderTexture", GRAPH, [](int h) { return BindShaderTexture(3, h); }, -1, MINUS_ONE_EMPTIES},
        {"DisposeShader", VERTEX_SHADER, [](int h) { return DisposeShader(h); }, -1, REFUSED, false},
    };
    // Leaves no vertex or pixel shader bound, because the bind rows also run with -1 and 0, which
    // unbind. The rows that follow do not draw, so they do not miss them.
    ExpectRefused(rows);
    // The default-value lookups give null on Direct3D 11 for live handles too, so they have no live trial.
    std::vector<HANDLE_ROW> pointers = {
        {"FindShaderConstantDefaultValue", PIXEL_SHADER,
         [](int h) { return Address(FindShaderConstantDefaultValue("c", h)); }, 0, REFUSED, false},
        {"FindShaderConstantDefaultValueLen", PIXEL_SHADER,
         [](int h) { return Address(FindShaderConstantDefaultValueLen("c", 1, h)); }, 0, REFUSED, false},
        {"FindShaderConstantDefaultValueW", PIXEL_SHADER,
         [](int h) { return Address(FindShaderConstantDefaultValueW(L"c", h)); }, 0, REFUSED, false},
    };
    // With TryLive off, ExpectRefused also leaves out the handle of another kind, so these rows
    // run with the deleted, -1, 0 and forged handles.
    ExpectRefused(pointers);
}

// A refused bind keeps what was bound; a shader of the other stage is refused as well.
TEST_F(ShaderMisuse, RefusedBindsKeepTheBoundShaders)
{
    // -1 and 0 are left out because they unbind instead of being refused. The last entry is a live
    // shader of the wrong stage: a check that the handle is a shader would let it pass, so the
    // stage has to be compared too.
    const int bad[] = {Deleted[VERTEX_SHADER], Live[GRAPH], ForgedHandle(Live[VERTEX_SHADER]), Live[PIXEL_SHADER]};
    for (int handle : bad) {
        EXPECT_EQ(BindVertexShader(handle), -1) << handle;
        // None of the four handles is a geometry shader, so the same list serves this function.
        EXPECT_EQ(BindGeometryShader(handle), -1) << handle;
    }
    // The stage check in the other direction: a live vertex shader offered to the pixel stage.
    EXPECT_EQ(BindPixelShader(Live[VERTEX_SHADER]), -1);
    // The handles bound by SetUp must still be in place after nine refused binds. The geometry
    // entry stays 0, as nothing was ever bound there.
    EXPECT_EQ(ShaderDrawBindings.VertexShader, Live[VERTEX_SHADER]);
    EXPECT_EQ(ShaderDrawBindings.PixelShader, Live[PIXEL_SHADER]);
    EXPECT_EQ(ShaderDrawBindings.GeometryShader, 0);
}

TEST_F(ShaderMisuse, ConstantBufferFunctionsRefuseBadHandles)
{
    // Unlike the shader binds, BindShaderConstantBuffer has no unbinding value, so 0 and -1 are
    // refused like any other bad handle. It uses stage 1 and slot 0 because its result is 0 for a
    // slot outside the tables too, which would make the live trial say nothing about binding.
    std::vector<HANDLE_ROW> rows = {
        {"GetShaderConstantBufferMemory", CONSTANTS, [](int h) { return Address(GetShaderConstantBufferMemory(h)); },
         0},
        {"CommitShaderConstantBuffer", CONSTANTS, [](int h) { return CommitShaderConstantBuffer(h); }, -1},
        {"BindShaderConstantBuffer", CONSTANTS, [](int h) { return BindShaderConstantBuffer(h, 1, 0); }, -1},
        {"DisposeShaderConstantBuffer", CONSTANTS, [](int h) { return DisposeShaderConstantBuffer(h); }, -1, REFUSED,
         false},
    };
    ExpectRefused(rows);
}

TEST_F(ShaderMisuse, BufferFunctionsRefuseBadHandles)
{
    // One element at position 0 fits both buffers, so the range is valid and the handle is the
    // only thing that can be wrong. The live trials overwrite the first vertex and the first index
    // with zeros, which no later step of this test depends on.
    const SHADER_VERTEX_3D vertex = {};
    const uint16_t index = 0;
    // The two write rows capture the locals above by reference. That holds because the table is
    // used up before this test returns; rows kept longer would need copies.
    std::vector<HANDLE_ROW> rows = {
        {"WriteVertexBufferData", SHADER_VERTICES, [&](int h) { return WriteVertexBufferData(0, &vertex, 1, h); }, -1},
        {"GetVertexBufferMemory", SHADER_VERTICES, [](int h) { return Address(GetVertexBufferMemory(h)); }, 0},
        {"CommitVertexBufferRange", SHADER_VERTICES, [](int h) { return CommitVertexBufferRange(h, 0, 1); }, -1},
        {"WriteIndexBufferData", INDICES, [&](int h) { return WriteIndexBufferData(0, &index, 1, h); }, -1},
        {"GetIndexBufferMemory", INDICES, [](int h) { return Address(GetIndexBufferMemory(h)); }, 0},
        {"CommitIndexBufferRange", INDICES, [](int h) { return CommitIndexBufferRange(h, 0, 1); }, -1},
        {"DisposeVertexBuffer", SHADER_VERTICES, [](int h) { return DisposeVertexBuffer(h); }, -1, REFUSED, false},
        {"DisposeIndexBuffer", INDICES, [](int h) { return DisposeIndexBuffer(h); }, -1, REFUSED, false},
    };
    ExpectRefused(rows);
}

// In each row one handle varies while the others come from the live set. An indexed draw therefore
// appears once with a bad vertex buffer and again with a bad index buffer, so a function that
// checks only its first handle is caught.
TEST_F(ShaderMisuse, BufferDrawsRefuseBadHandles)
{
    const int shaderVertices = Live[SHADER_VERTICES];
    const int plainVertices = Live[PLAIN_VERTICES];
    const int indices = Live[INDICES];
    // The plain draws are given PLAIN_VERTICES and the shader draws SHADER_VERTICES, since the two
    // buffers are made with different vertex types and filled with different structures. The
    // ranges cover the whole buffers or their first three vertices, so none of them can cause the
    // refusal.
    std::vector<HANDLE_ROW> rows = {
        // The graph forms with a bad vertex buffer, a bad index buffer and a bad graph.
        {"RenderVertexBufferRange", PLAIN_VERTICES,
         [](int h) { return RenderVertexBufferRange(h, 4, 0, 3, NO_TEXTURE, 0); }, -1},
        {"RenderVertexBuffer", PLAIN_VERTICES, [](int h) { return RenderVertexBuffer(h, 4, NO_TEXTURE, 0); }, -1},
        {"RenderVertexBufferTriangles", PLAIN_VERTICES,
         [](int h) { return RenderVertexBufferTriangles(h, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBufferRange", PLAIN_VERTICES,
         [&](int h) { return RenderIndexedVertexBufferRange(h, indices, 4, 0, 0, 6, 0, 6, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBuffer", PLAIN_VERTICES,
         [&](int h) { return RenderIndexedVertexBuffer(h, indices, 4, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBufferTriangles", PLAIN_VERTICES,
         [&](int h) { return RenderIndexedVertexBufferTriangles(h, indices, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBufferRange (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBufferRange(plainVertices, h, 4, 0, 0, 6, 0, 6, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBuffer (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBuffer(plainVertices, h, 4, NO_TEXTURE, 0); }, -1},
        {"RenderIndexedVertexBufferTriangles (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBufferTriangles(plainVertices, h, NO_TEXTURE, 0); }, -1},
        {"RenderVertexBuffer (graph)", GRAPH, [&](int h) { return RenderVertexBuffer(plainVertices, 4, h, 0); }, -1},
        {"RenderIndexedVertexBuffer (graph)", GRAPH,
         [&](int h) { return RenderIndexedVertexBuffer(plainVertices, indices, 4, h, 0); }, -1},
        // The shader forms.
        {"RenderVertexBufferRangeShader", SHADER_VERTICES,
         [](int h) { return RenderVertexBufferRangeShader(h, 4, 0, 3); }, -1},
        {"RenderVertexBufferShader", SHADER_VERTICES, [](int h) { return RenderVertexBufferShader(h, 4); }, -1},
        {"RenderVertexBufferTrianglesShader", SHADER_VERTICES,
         [](int h) { return RenderVertexBufferTrianglesShader(h); }, -1},
        {"RenderIndexedVertexBufferRangeShader", SHADER_VERTICES,
         [&](int h) { return RenderIndexedVertexBufferRangeShader(h, indices, 4, 0, 0, 6, 0, 6); }, -1},
        {"RenderIndexedVertexBufferShader", SHADER_VERTICES,
         [&](int h) { return RenderIndexedVertexBufferShader(h, indices, 4); }, -1},
        {"RenderIndexedVertexBufferTrianglesShader", SHADER_VERTICES,
         [&](int h) { return RenderIndexedVertexBufferTrianglesShader(h, indices); }, -1},
        {"RenderIndexedVertexBufferRangeShader (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBufferRangeShader(shaderVertices, h, 4, 0, 0, 6, 0, 6); }, -1},
        {"RenderIndexedVertexBufferShader (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBufferShader(shaderVertices, h, 4); }, -1},
        {"RenderIndexedVertexBufferTrianglesShader (index buffer)", INDICES,
         [&](int h) { return RenderIndexedVertexBufferTrianglesShader(shaderVertices, h); }, -1},
    };
    // The live trials really draw and raise DrawCallCount. ExpectRefused reads its baseline after
    // them, so from then on any draw at all is an error.
    ExpectRefused(rows);
}

TEST_F(ShaderMisuse, ShadowMapFunctionsRefuseBadHandles)
{
    MAT4 matrix = {};
    const VEC3 down = {0, -1, 0};
    // The box has an extent on every axis. A flat box is refused with -1 as well, and the live
    // trial of SetShadowMapCoverArea would then fail although the handle is good.
    const VEC3 low = {-10, -10, -10};
    const VEC3 high = {10, 10, 10};
    std::vector<HANDLE_ROW> rows = {
        {"QueryShadowMapViewProjection", SHADOW_MAP, [&](int h) { return QueryShadowMapViewProjection(h, &matrix); },
         -1},
        {"SetShadowMapLightDir", SHADOW_MAP, [&](int h) { return SetShadowMapLightDir(h, down); }, -1},
        {"SetShadowMapCoverArea", SHADOW_MAP, [&](int h) { return SetShadowMapCoverArea(h, low, high); }, -1},
        {"ClearShadowMapCoverArea", SHADOW_MAP, [](int h) { return ClearShadowMapCoverArea(h); }, -1},
        {"SetShadowMapDepthBias", SHADOW_MAP, [](int h) { return SetShadowMapDepthBias(h, 0.001f); }, -1},
        {"SetShadowMapFadeRange", SHADOW_MAP, [](int h) { return SetShadowMapFadeRange(h, 0.1f); }, -1},
        {"SetShadowMapBlur", SHADOW_MAP, [](int h) { return SetShadowMapBlur(h, 0); }, -1},
        {"BeginShadowMapRendering", SHADOW_MAP,
         [](int h) {
             // Beginning has to be paired with an end, but only when it succeeded. A map left open
             // would still be the draw target in the following rows, would block the next begin,
             // and would let the EndShadowMapRendering check at the end of this test succeed.
             int result = BeginShadowMapRendering(h);
             if (result == 0) EndShadowMapRendering();
             // The result of the begin is what the row tests; that of the end is ignored.
             return result;
         },
         -1},
        {"BindShadowMap", SHADOW_MAP, [](int h) { return BindShadowMap(1, h); }, -1, MINUS_ONE_EMPTIES},
        {"RenderShadowMapTexture", SHADOW_MAP, [](int h) { return RenderShadowMapTexture(h, 0, 0, 8, 8); }, -1},
        {"DisposeShadowMap", SHADOW_MAP, [](int h) { return DisposeShadowMap(h); }, -1, REFUSED, false},
    };
    ExpectRefused(rows);
    // Nothing is being drawn, and no slot past the three exists.
    EXPECT_EQ(EndShadowMapRendering(), -1);
    // The map is live, so each refusal is due to the slot. The valid slots are 0, 1 and 2, which
    // makes 3 the first one past the end. A -1 here is a slot number and has nothing to do with
    // the -1 handle that empties a slot.
    for (int slot : {-1, 3, HUGE_VALUE, INT_MIN}) EXPECT_EQ(BindShadowMap(slot, Live[SHADOW_MAP]), -1) << slot;
}

// ---- Indexes and ranges on live objects.

struct RANGE_ROW {
    // The part in brackets, where there is one, tells which of the ranges of a draw the row
    // varies.
    const char* Name;
    // The elements the range is counted in.
    int Limit;
    // Takes first and count in this order whatever the order in the tested function; the lambda
    // puts them in place, along with the live handles and valid values for the rest.
    std::function<int(int first, int count)> Call;
};

// first -1, first at the end, a huge first, a negative count, one past the end and sums that overflow an int.
void ExpectRangesRefused(const std::vector<RANGE_ROW>& rows)
{
    // The live objects exist already and no valid call is made between these readings and the
    // checks at the end, so both counts must come back exactly equal.
    const int blocks = Memory_GetAllocCount();
    const int draws = GraphicsState.DrawCallCount;
    for (const RANGE_ROW& row : rows) {
        // With Limit 6 the pairs are (-1, 1), (6, 1), (1000000, 1), (0, -1), (0, 7), (1, INT_MAX)
        // and (INT_MAX, 1). For the last two first + count does not fit an int, so a check that
        // simply adds them could see a negative sum and accept the range.
        const struct {
            int First, Count;
        } bad[] = {{-1, 1}, {row.Limit, 1}, {HUGE_VALUE, 1}, {0, -1}, {0, row.Limit + 1}, {1, INT_MAX}, {INT_MAX, 1}};
        for (const auto& b : bad) {
            EXPECT_EQ(row.Call(b.First, b.Count), -1) << row.Name << " (" << b.First << ", " << b.Count << ")";
        }
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws) << "ranges outside the buffers draw nothing";
}

TEST_F(ShaderMisuse, RangesOutsideTheBuffersAreRefused)
{
    const int shaderVertices = Live[SHADER_VERTICES];
    const int plainVertices = Live[PLAIN_VERTICES];
    const int indices = Live[INDICES];
    // Two vertices more than the buffer holds. The pair (0, 7) asks for one vertex too many, and
    // the source still covers it, so a write that is wrongly accepted shows up as a wrong result
    // and not as a read past the source. The index rows use the same bytes and need far fewer.
    std::vector<uint8_t> source(size_t(VERTEX_COUNT + 2) * sizeof(SHADER_VERTEX_3D));
    // A copy of the buffer's memory and not a pointer to it, as the comparison after the refused
    // writes needs the old bytes.
    const std::vector<uint8_t> before(static_cast<uint8_t*>(GetVertexBufferMemory(shaderVertices)),
                                      static_cast<uint8_t*>(GetVertexBufferMemory(shaderVertices)) +
                                          VERTEX_COUNT * sizeof(SHADER_VERTEX_3D));
    std::vector<RANGE_ROW> rows = {
        {"WriteVertexBufferData", VERTEX_COUNT,
         [&](int f, int c) { return WriteVertexBufferData(f, source.data(), c, shaderVertices); }},
        {"CommitVertexBufferRange", VERTEX_COUNT, [&](int f, int c) { return CommitVertexBufferRange(shaderVertices, f, c); }},
        {"WriteIndexBufferData", INDEX_COUNT,
         [&](int f, int c) { return WriteIndexBufferData(f, source.data(), c, indices); }},
        {"CommitIndexBufferRange", INDEX_COUNT, [&](int f, int c) { return CommitIndexBufferRange(indices, f, c); }},
        {"RenderVertexBufferRange", VERTEX_COUNT,
         [&](int f, int c) { return RenderVertexBufferRange(plainVertices, 4, f, c, NO_TEXTURE, 0); }},
        {"RenderVertexBufferRangeShader", VERTEX_COUNT,
         [&](int f, int c) { return RenderVertexBufferRangeShader(shaderVertices, 4, f, c); }},
        {"RenderIndexedVertexBufferRange (indices)", INDEX_COUNT, [&](int f, int c) {
             // Indexed draws have three things that can leave the buffers, so each gets its own
             // row while the others stay valid. This one varies the index range over the full
             // vertex range.
             return RenderIndexedVertexBufferRange(plainVertices, indices, 4, 0, 0, VERTEX_COUNT, f, c, NO_TEXTURE, 0);
         }},
        {"RenderIndexedVertexBufferRange (vertices)", VERTEX_COUNT, [&](int f, int c) {
             // Varies the vertex range with base vertex 0 and all indices in use.
             return RenderIndexedVertexBufferRange(plainVertices, indices, 4, 0, f, c, 0, INDEX_COUNT, NO_TEXTURE, 0);
         }},
        {"RenderIndexedVertexBufferRange (base vertex)", VERTEX_COUNT, [&](int f, int c) {
             // Varies the base vertex, with the vertex range starting at 0 and taking the count.
             // Base 6 with one vertex points just past the end, so the base has to be included in
             // the check.
             return RenderIndexedVertexBufferRange(plainVertices, indices, 4, f, 0, c, 0, INDEX_COUNT, NO_TEXTURE, 0);
         }},
        {"RenderIndexedVertexBufferRangeShader (indices)", INDEX_COUNT, [&](int f, int c) {
             return RenderIndexedVertexBufferRangeShader(shaderVertices, indices, 4, 0, 0, VERTEX_COUNT, f, c);
         }},
        {"RenderIndexedVertexBufferRangeShader (vertices)", VERTEX_COUNT, [&](int f, int c) {
             return RenderIndexedVertexBufferRangeShader(shaderVertices, indices, 4, 0, f, c, 0, INDEX_COUNT);
         }},
        {"RenderIndexedVertexBufferRangeShader (base vertex)", VERTEX_COUNT, [&](int f, int c) {
             return RenderIndexedVertexBufferRangeShader(shaderVertices, indices, 4, f, 0, c, 0, INDEX_COUNT);
         }},
    };
    ExpectRangesRefused(rows);
    // The address is asked for again and the same number of bytes is compared, so a refused write
    // or commit that touched even one byte is found.
    const uint8_t* after = static_cast<const uint8_t*>(GetVertexBufferMemory(shaderVertices));
    EXPECT_EQ(std::vector<uint8_t>(after, after + before.size()), before) << "refused writes change nothing";
    // The whole buffers still draw.
    EXPECT_EQ(RenderIndexedVertexBufferRange(plainVertices, indices, 4, 0, 0, VERTEX_COUNT, 0, INDEX_COUNT,
                                             NO_TEXTURE, 0),
              0);
    // Shows that the refusals left the buffers and the bound shaders usable. It needs the shader
    // pair from SetUp, which no row of this test unbinds.
    EXPECT_EQ(RenderIndexedVertexBufferRangeShader(shaderVertices, indices, 4, 0, 0, VERTEX_COUNT, 0, INDEX_COUNT), 0);
}

// One setter or clear of shader constants, with the numbers from which the test works out the last
// start that fits and the first that does not.
struct REGISTER_ROW {
    // Owns its text, unlike the names in the other tables, because it is joined from the stage and
    // the function's name.
    std::string Name;
    // Registers of the kind, and registers one call of count 1 writes.
    int Limit;
    // 4 for the matrix functions and 1 for the rest. The last valid start is Limit - Span, and at
    // most Limit / Span elements fit.
    int Span;
    // False for functions that set a single value. Their Call ignores count, so a bad count would
    // simply succeed at register 0; the test leaves those cases out for them.
    bool TakesCount;
    std::function<int(int first, int count)> Call;
};

// The setters and clears of one stage; the two stages differ in their functions and their float limit.
struct REGISTER_FAMILY {
    // The members are filled by position, and many share a type: Matrix and Transposed, BoolArray,
    // Int4Array and IntSplatArray, and the three clears. The compiler does not notice two of them
    // swapped, so a new member must go to the same place here and in both lists of the test.
    const char* Stage;
    // Applies to the float and matrix setters: 256 for the vertex stage, 224 for the pixel stage.
    // The float clears do not use it.
    int FloatLimit;
    int (*Bool)(int, int);
    int (*BoolArray)(int, const int*, int);
    int (*Float4)(int, const float*);
    int (*Float4Array)(int, const float*, int);
    int (*Matrix)(int, const MAT4*);
    int (*MatrixArray)(int, const MAT4*, int);
    int (*Transposed)(int, const MAT4*);
    int (*TransposedArray)(int, const MAT4*, int);
    int (*Int4)(int, const int*);
    int (*Int4Array)(int, const int*, int);
    int (*FloatSplat)(int, float);
    int (*FloatSplatArray)(int, const float*, int);
    int (*IntSplat)(int, int);
    int (*IntSplatArray)(int, const int*, int);
    int (*ClearFloats)(int, int);
    int (*ClearInts)(int, int);
    int (*ClearBools)(int, int);
};

// Appends the 17 rows of one stage. The lambdas outlive this call, so what they use must too: the
// value arrays are static, and f is captured by copy because the caller passes a temporary.
void AddRegisterRows(std::vector<REGISTER_ROW>* rows, const REGISTER_FAMILY& f)
{
    // Enough values for any range the limits allow.
    static const float floats[256 * 16] = {};
    static const int ints[256 * 4] = {};
    // The same zeros seen as matrices: 256 * 16 floats make 256 of them, more than the 64 that fit
    // the larger register limit.
    static const MAT4* matrices = reinterpret_cast<const MAT4*>(floats);
    const std::string stage = f.Stage;
    const int floatLimit = f.FloatLimit;
    // Captures by reference, which is fine for a helper that is used up inside this function; it
    // must not be stored in a row.
    auto add = [&](const char* name, int limit, int span, bool takesCount, std::function<int(int, int)> call) {
        rows->push_back({stage + " " + name, limit, span, takesCount, call});
    };
    add("bool", 16, 1, false, [=](int first, int) { return f.Bool(first, 1); });
    add("bool array", 16, 1, true, [=](int first, int count) { return f.BoolArray(first, ints, count); });
    add("float4", floatLimit, 1, false, [=](int first, int) { return f.Float4(first, floats); });
    add("float4 array", floatLimit, 1, true, [=](int first, int count) { return f.Float4Array(first, floats, count); });
    // A matrix fills four registers, so the last start that fits is 252 for the vertex stage and
    // 220 for the pixel stage.
    add("matrix", floatLimit, 4, false, [=](int first, int) { return f.Matrix(first, matrices); });
    // Count is in matrices and not in registers: 64 fit the vertex stage and 56 the pixel stage.
    add("matrix array", floatLimit, 4, true, [=](int first, int count) { return f.MatrixArray(first, matrices, count); });
    add("transposed", floatLimit, 4, false, [=](int first, int) { return f.Transposed(first, matrices); });
    add("transposed array", floatLimit, 4, true,
        [=](int first, int count) { return f.TransposedArray(first, matrices, count); });
    add("int4", 16, 1, false, [=](int first, int) { return f.Int4(first, ints); });
    add("int4 array", 16, 1, true, [=](int first, int count) { return f.Int4Array(first, ints, count); });
    add("float splat", floatLimit, 1, false, [=](int first, int) { return f.FloatSplat(first, 1.0f); });
    add("float splat array", floatLimit, 1, true,
        [=](int first, int count) { return f.FloatSplatArray(first, floats, count); });
    add("int splat", 16, 1, false, [=](int first, int) { return f.IntSplat(first, 1); });
    add("int splat array", 16, 1, true, [=](int first, int count) { return f.IntSplatArray(first, ints, count); });
    // The float clears of both stages reach 256 registers.
    add("clear floats", 256, 1, true, [=](int first, int count) { return f.ClearFloats(first, count); });
    add("clear ints", 16, 1, true, [=](int first, int count) { return f.ClearInts(first, count); });
    add("clear bools", 16, 1, true, [=](int first, int count) { return f.ClearBools(first, count); });
}

TEST_F(ShaderMisuse, RegisterRangesPastTheLimitsAreRefused)
{
    std::vector<REGISTER_ROW> rows;
    // The order of the functions must follow REGISTER_FAMILY exactly.
    AddRegisterRows(&rows, {"vertex", 256, SetVertexConstantBool, SetVertexConstantBoolArray, SetVertexConstantFloat4,
                            SetVertexConstantFloat4Array, SetVertexConstantMatrix, SetVertexConstantMatrixArray,
                            SetVertexConstantMatrixTransposed, SetVertexConstantMatrixTransposedArray,
                            SetVertexConstantInt4, SetVertexConstantInt4Array, SetVertexConstantFloatSplat,
                            SetVertexConstantFloatSplatArray, SetVertexConstantIntSplat,
                            SetVertexConstantIntSplatArray, ClearVertexConstantFloats, ClearVertexConstantInts,
                            ClearVertexConstantBools});
    AddRegisterRows(&rows, {"pixel", 224, SetPixelConstantBool, SetPixelConstantBoolArray, SetPixelConstantFloat4,
                            SetPixelConstantFloat4Array, SetPixelConstantMatrix, SetPixelConstantMatrixArray,
                            SetPixelConstantMatrixTransposed, SetPixelConstantMatrixTransposedArray,
                            SetPixelConstantInt4, SetPixelConstantInt4Array, SetPixelConstantFloatSplat,
                            SetPixelConstantFloatSplatArray, SetPixelConstantIntSplat, SetPixelConstantIntSplatArray,
                            ClearPixelConstantFloats, ClearPixelConstantInts, ClearPixelConstantBools});
    // Taken before the valid calls as well, so setting or clearing a register that fits must not
    // leave a block behind either.
    const int blocks = Memory_GetAllocCount();
    for (const REGISTER_ROW& row : rows) {
        // The last range that fits succeeds; one register further does not.
        int last = row.Limit - row.Span;
        // For the vertex float4 this is register 255. For the vertex matrix it is 252, using 252
        // to 255; a start at 253 would reach register 256 and must give -1.
        EXPECT_EQ(row.Call(last, 1), 0) << row.Name << " at " << last;
        const struct {
            int First, Count;
        } bad[] = {{-1, 1}, {last + 1, 1}, {HUGE_VALUE, 1}, {INT_MAX, 1}};
        for (const auto& b : bad) EXPECT_EQ(row.Call(b.First, b.Count), -1) << row.Name << " at " << b.First;
        if (!row.TakesCount) continue;
        // For the vertex matrix array the second pair asks for 256 / 4 + 1 = 65 matrices, one too
        // many. INT_MAX / 4 + 1 is 536870912; times four registers that is 2147483648, one more
        // than an int holds, so a check that multiplies in int could wrap and accept it.
        const struct {
            int First, Count;
        } counts[] = {{0, -1}, {0, row.Limit / row.Span + 1}, {1, INT_MAX}, {0, INT_MAX / 4 + 1}, {0, HUGE_VALUE}};
        for (const auto& c : counts) {
            EXPECT_EQ(row.Call(c.First, c.Count), -1) << row.Name << " (" << c.First << ", " << c.Count << ")";
        }
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// The six array draws of one vertex kind, as the rows of the array test take them.
template <typename VERTEX>
struct ARRAY_DRAWS {
    const char* Kind;
    // Takes the number of vertices and then the primitive type, while the list form below takes
    // the number of triangles and no type.
    int (*Primitives)(const VERTEX*, int, int);
    int (*TriangleList)(const VERTEX*, int);
    int (*Indexed)(const VERTEX*, int, const uint16_t*, int, int);
    int (*IndexedList)(const VERTEX*, int, const uint16_t*, int);
    int (*Indexed32)(const VERTEX*, int, const uint32_t*, int, int);
    int (*IndexedList32)(const VERTEX*, int, const uint32_t*, int);
};

struct ARRAY_ROW {
    std::string Name;
    // Draws count vertices, or count indices of three vertices, from the arrays or from none.
    std::function<int(bool vertices, bool indices, int count)> Call;
    // False for the draws that have no index array. Their Call ignores the indices flag, so
    // leaving the indices out would not make them fail.
    bool Indexed;
};

// Appends six rows that share one meaning of count, although the functions count differently. The
// rows keep the vertices pointer, so the caller's array must live as long as they do.
template <typename VERTEX>
void AddArrayRows(std::vector<ARRAY_ROW>* rows, const ARRAY_DRAWS<VERTEX>& f, const VERTEX* vertices)
{
    // Static because the rows point at these after the function has returned.
    static const uint16_t i16[3] = {0, 1, 2};
    static const uint32_t i32[3] = {0, 1, 2};
    // Picks between the real array and null, so that one Call covers both the valid draw and the
    // missing array. It is copied into each row.
    auto v = [=](bool given) { return given ? vertices : nullptr; };
    const std::string kind = f.Kind;
    rows->push_back({"primitives " + kind, [=](bool g, bool, int c) { return f.Primitives(v(g), c, 4); }, false});
    // The list forms count triangles, so the number of vertices is divided by three: 3 becomes one
    // triangle and 0 stays 0.
    rows->push_back({"triangle list " + kind, [=](bool g, bool, int c) { return f.TriangleList(v(g), c / 3); }, false});
    // The vertex count stays at 3 in the indexed rows; count is the number of indices. The
    // impossible counts therefore test the index side of these functions.
    rows->push_back({"indexed " + kind,
                     [=](bool g, bool i, int c) { return f.Indexed(v(g), 3, i ? i16 : nullptr, c, 4); }, true});
    rows->push_back({"indexed triangle list " + kind,
                     [=](bool g, bool i, int c) { return f.IndexedList(v(g), 3, i ? i16 : nullptr, c / 3); }, true});
    rows->push_back({"indexed 32 " + kind,
                     [=](bool g, bool i, int c) { return f.Indexed32(v(g), 3, i ? i32 : nullptr, c, 4); }, true});
    rows->push_back({"indexed triangle list 32 " + kind,
                     [=](bool g, bool i, int c) { return f.IndexedList32(v(g), 3, i ? i32 : nullptr, c / 3); }, true});
}

// Arrays drawn with the bound shaders: no vertex or index array, negative counts and counts whose
// bytes no buffer holds are refused before anything is copied.
TEST_F(ShaderMisuse, ArrayDrawsRefuseMissingArraysAndImpossibleCounts)
{
    // Both vectors must stay alive and unchanged for the whole test, as the rows hold their data
    // pointers.
    const std::vector<SHADER_VERTEX_2D> v2(3);
    const std::vector<SHADER_VERTEX_3D> v3(3, HarvoTest::ShaderVertex(0, 0, 0.5f, 0xFFFFFFFF));
    std::vector<ARRAY_ROW> rows;
    AddArrayRows<SHADER_VERTEX_2D>(&rows,
                                   {"2D", RenderPrimitives2DShader, RenderTriangleList2DShader,
                                    RenderIndexedPrimitives2DShader, RenderIndexedTriangleList2DShader,
                                    RenderIndexedPrimitives2DShaderIndex32, RenderIndexedTriangleList2DShaderIndex32},
                                   v2.data());
    AddArrayRows<SHADER_VERTEX_3D>(&rows,
                                   {"3D", RenderPrimitives3DShader, RenderTriangleList3DShader,
                                    RenderIndexedPrimitives3DShader, RenderIndexedTriangleList3DShader,
                                    RenderIndexedPrimitives3DShaderIndex32, RenderIndexedTriangleList3DShaderIndex32},
                                   v3.data());
    // With the arrays, and with nothing to draw.
    for (const ARRAY_ROW& row : rows) {
        // Uses the shaders bound in SetUp. It shows that the arrays and the type are acceptable,
        // so a later -1 comes from the one thing that was changed.
        EXPECT_EQ(row.Call(true, true, 3), 0) << row.Name << " with its arrays";
        // An empty draw counts as success and not as misuse. The draw baseline is read after this
        // loop, so the test does not say whether it is counted.
        EXPECT_EQ(row.Call(true, true, 0), 0) << row.Name << " with nothing to draw";
    }
    const int blocks = Memory_GetAllocCount();
    const int draws = GraphicsState.DrawCallCount;
    for (const ARRAY_ROW& row : rows) {
        // The indices are given, so only the vertex array is missing.
        EXPECT_EQ(row.Call(false, true, 3), -1) << row.Name << " without vertices";
        if (row.Indexed) {
            EXPECT_EQ(row.Call(true, false, 3), -1) << row.Name << " without indices";
        }
        // All three survive the division by three in the list rows: -3 becomes -1, INT_MAX - 1
        // becomes 715827882 and INT_MIN becomes -715827882. A count of -1 would not do, because -1
        // / 3 is 0 and an empty draw succeeds.
        for (int count : {-3, INT_MAX - 1, INT_MIN}) {
            EXPECT_EQ(row.Call(true, true, count), -1) << row.Name << " with count " << count;
        }
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    EXPECT_EQ(GraphicsState.DrawCallCount, draws) << "refused arrays draw nothing";
}

// Arrays drawn with the bound shaders take the primitive types the device draws (1 to 5): a fan, no type
// or any other number is refused and draws nothing, even with nothing to draw.
TEST_F(ShaderMisuse, ArrayDrawsRefusePrimitiveTypesTheDeviceCannotDraw)
{
    const std::vector<SHADER_VERTEX_2D> v2(3);
    const std::vector<SHADER_VERTEX_3D> v3(3, HarvoTest::ShaderVertex(0, 0, 0.5f, 0xFFFFFFFF));
    const uint16_t i16[3] = {0, 1, 2};
    const uint32_t i32[3] = {0, 1, 2};
    // The array functions that take a primitive type, reduced to type and count. The triangle list
    // functions have no type argument and so no row here.
    struct ROW {
        const char* Name;
        std::function<int(int type, int count)> Call;
    };
    const ROW rows[] = {
        {"2D", [&](int t, int c) { return RenderPrimitives2DShader(v2.data(), c, t); }},
        {"2D indexed", [&](int t, int c) { return RenderIndexedPrimitives2DShader(v2.data(), 3, i16, c, t); }},
        {"2D indexed 32", [&](int t, int c) { return RenderIndexedPrimitives2DShaderIndex32(v2.data(), 3, i32, c, t); }},
        {"3D", [&](int t, int c) { return RenderPrimitives3DShader(v3.data(), c, t); }},
        {"3D indexed", [&](int t, int c) { return RenderIndexedPrimitives3DShader(v3.data(), 3, i16, c, t); }},
        {"3D indexed 32", [&](int t, int c) { return RenderIndexedPrimitives3DShaderIndex32(v3.data(), 3, i32, c, t); }},
    };
    for (const ROW& row : rows) {
        // Three elements are enough for each of the five types to be accepted. This also shows
        // that the arrays are good, which the refusals below depend on.
        for (int type = 1; type <= 5; type++) EXPECT_EQ(row.Call(type, 3), 0) << row.Name << " type " << type;
    }
    const int draws = GraphicsState.DrawCallCount;
    for (const ROW& row : rows) {
        for (int type : {6, 0, -1, 7, 10, 99}) {
            EXPECT_EQ(row.Call(type, 3), -1) << row.Name << " type " << type;
            // An empty draw gives 0 for a valid type, so the type has to be checked before the
            // early return for a count of 0. Swapping those two steps makes this line fail.
            EXPECT_EQ(row.Call(type, 0), -1) << row.Name << " type " << type << " with nothing to draw";
        }
    }
    EXPECT_EQ(GraphicsState.DrawCallCount, draws) << "refused types draw nothing";
}

// Every deleter deletes the valid handle it is given, whatever its kind: a shader's deleter a graph, a
// graph's a shader, and so on round the kinds.
TEST_F(ShaderMisuse, DeletersTakeALiveHandleOfAnyKind)
{
    // Each row deletes its victim for good, so the six victims are all different and none is of
    // the deleter's own kind. A new row needs a kind that no other row uses up.
    const struct {
        const char* Name;
        int (*Dispose)(int handle);
        OBJECT Victim;
    } rows[] = {
        {"DisposeShader", DisposeShader, GRAPH},
        {"DisposeShaderConstantBuffer", DisposeShaderConstantBuffer, SHADOW_MAP},
        {"DisposeVertexBuffer", DisposeVertexBuffer, INDICES},
        {"DisposeIndexBuffer", DisposeIndexBuffer, PLAIN_VERTICES},
        {"DisposeShadowMap", DisposeShadowMap, PIXEL_SHADER},
        {"DisposeGraph", [](int h) { return DisposeGraph(h); }, CONSTANTS},
    };
    for (const auto& row : rows) {
        const int victim = Live[row.Victim];
        // Stops the test if the victim is already gone, because the delete below would then give
        // -1 for the wrong reason.
        ASSERT_NE(Handle_IsValid(victim), nullptr) << row.Name;
        // For DisposeShadowMap the victim is the pixel shader that SetUp bound, so deletion has to
        // work for an object that is in use as well.
        EXPECT_EQ(row.Dispose(victim), 0) << row.Name;
        EXPECT_EQ(Handle_IsValid(victim), nullptr) << row.Name << " left the handle alive";
        // The second call must see a dead handle even though the first went through a deleter of
        // another kind. TearDown relies on the same refusal when it passes these handles once
        // more.
        EXPECT_EQ(row.Dispose(victim), -1) << row.Name << " twice";
    }
}

// Slots and stages outside the table bind nothing and still give 0; a texture slot outside 0-15 is refused.
TEST_F(ShaderMisuse, SlotsOutsideTheTablesBindNothing)
{
    const int buffer = Live[CONSTANTS];
    // Each pair breaks one limit while the other value is valid. Stages 0 to 2 exist, so -1 and 3
    // lie just outside; slot 14 is the first past the 14 constant buffer slots that Direct3D 11
    // gives a stage.
    const struct {
        int Stage, Slot;
    } outside[] = {{-1, 0}, {3, 0}, {HUGE_VALUE, 0}, {0, -1}, {1, 14}, {2, HUGE_VALUE}, {1, INT_MAX}};
    for (const auto& o : outside) {
        // The buffer is live, and a bad handle gives -1 from the same function, so its 0 means
        // that the handle was accepted and not that something was bound.
        EXPECT_EQ(BindShaderConstantBuffer(buffer, o.Stage, o.Slot), 0) << o.Stage << ", " << o.Slot;
    }
    // The graph is live, so the index alone causes the refusal. 16 is the first index past the
    // table, and INT_MIN would slip through a check that tests the upper limit only.
    for (int index : {-1, 16, HUGE_VALUE, INT_MIN}) {
        EXPECT_EQ(BindShaderTexture(index, Live[GRAPH]), -1) << index;
    }
}

} // namespace

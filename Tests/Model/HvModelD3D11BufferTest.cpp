// The Direct3D 11 model buffers: the work buffer the shape refresh stages
// through grows with its slack only when too small and is gone after a failed
// growth; a base build that cannot make a chunk image is undone whole, and a
// later build makes the chunks and the models' own vertex buffers again.
#include "HvModelTestSupport.h"

#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvModelD3D11.h"
#include "HvTestEntries.h"

#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelD3D11Buffers : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D11) GTEST_SKIP() << "no Direct3D 11 device";
    }
    void TearDown() override
    {
        Memory_FailAllocationsOfSize(0);
        ModelLibrary::TearDown();
    }
};

int ChunkCount(const MV1_BASE_MODEL* base)
{
    int count = 0;
    for (const MV1_VERTEX_BUFFER_CHUNK* head : base->VertexBufferFirst) {
        for (const MV1_VERTEX_BUFFER_CHUNK* c = head; c != nullptr; c = c->NextChunk) count++;
    }
    return count;
}

const MV1_VERTEX_BUFFER_CHUNK* FirstChunk(const MV1_BASE_MODEL* base)
{
    for (const MV1_VERTEX_BUFFER_CHUNK* head : base->VertexBufferFirst) {
        if (head != nullptr) return head;
    }
    return nullptr;
}

int ListsWithChunk(const MV1_BASE_MODEL* base)
{
    int count = 0;
    for (int i = 0; i < base->TriangleListNum; i++) count += base->TriangleList[i].VertexBufferChunk != nullptr;
    return count;
}

// Each step asks for a size, with the allocation of one block size made to fail (0: none); a failing
// probe shows the exact size the reservation asked for, an unchanged heap that it asked for nothing.
TEST_F(ModelD3D11Buffers, TheWorkBufferGrowsWithItsSlackOnlyWhenTooSmall)
{
    const struct {
        const char* Name;
        int Ask;
        size_t FailSize;
        int Result;
        bool AllocatesNothing;
    } steps[] = {
        {"an empty buffer asks for 100 + 16384, rounded up to 16", 100, 16496, -1, false},
        {"the same ask without the failure", 100, 0, 0, false},
        {"an ask the buffer already holds", 16496, 0, 0, true},
        {"one byte more asks for a new block with the slack", 16497, 32896, -1, false},
        {"after the failure the buffer is gone", 1, 16400, -1, false},
    };
    MV1_D3D11_FreeWorkBuffer();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        int blocks = Memory_GetAllocCount();
        uint64_t bytes = Memory_GetAllocTotalSize();
        int result = 0;
        Memory_FailAllocationsOfSize(s.FailSize);
        std::wstring log = CaptureLog([&] { result = MV1_D3D11_ReserveWorkBuffer(s.Ask); });
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(result, s.Result);
        if (s.Result < 0) {
            const std::wstring text = L"モデル処理用の汎用バッファの作成に失敗しました( サイズ " +
                                      std::to_wstring(s.FailSize) + L" byte )\n";
            EXPECT_NE(log.find(text), std::wstring::npos);
        }
        if (s.AllocatesNothing) {
            EXPECT_EQ(Memory_GetAllocCount(), blocks);
            EXPECT_EQ(Memory_GetAllocTotalSize(), bytes);
        }
    }
    MV1_D3D11_FreeWorkBuffer();
}

TEST_F(ModelD3D11Buffers, AFailedBuildLeavesNoChunksAndTheNextBuildMakesThemAndTheModelsBuffers)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* base = BaseOf(model);
    const int handle = base->Header.Handle;
    const int chunks = ChunkCount(base);
    const int lists = ListsWithChunk(base);
    ASSERT_GT(chunks, 0);
    const MV1_VERTEX_BUFFER_CHUNK* first = FirstChunk(base);
    const size_t image = static_cast<size_t>(first->Stride) * static_cast<size_t>(first->UsedVertexCount);
    auto own = [&] { return MV1_D3D11_List(&Instance(model)->TriangleLists[0])->OwnVertexBuffer; };
    ASSERT_NE(own(), nullptr) << "the bar's mesh has a shape";

    ASSERT_EQ(MV1_D3D11_ReleaseModelBaseVertexBuffer(handle), 0);
    EXPECT_EQ(own(), nullptr);
    Memory_FailAllocationsOfSize(image);
    EXPECT_EQ(MV1_D3D11_SetupModelBaseVertexBuffer(handle, 1, 0), -1);
    Memory_FailAllocationsOfSize(0);
    EXPECT_EQ(base->SetupVertexBuffer, 0);
    EXPECT_EQ(ChunkCount(base), 0);
    EXPECT_EQ(base->TotalVertexBufferNum, 0);
    EXPECT_EQ(ListsWithChunk(base), 0);
    EXPECT_EQ(own(), nullptr);

    Instance(model)->ShapeChanged = 0;
    ASSERT_EQ(MV1_D3D11_SetupModelBaseVertexBuffer(handle, 1, 0), 0);
    EXPECT_EQ(base->SetupVertexBuffer, 1);
    EXPECT_EQ(ChunkCount(base), chunks);
    EXPECT_EQ(base->TotalVertexBufferNum, chunks);
    EXPECT_EQ(ListsWithChunk(base), lists);
    EXPECT_NE(own(), nullptr);
    EXPECT_EQ(Instance(model)->ShapeChanged, 1) << "the next draw refreshes the new buffers";

    // Built chunks stay as they are.
    const MV1_VERTEX_BUFFER_CHUNK* built = FirstChunk(base);
    EXPECT_EQ(MV1_D3D11_SetupModelBaseVertexBuffer(handle, 1, 0), 0);
    EXPECT_EQ(FirstChunk(base), built);
    EXPECT_EQ(ChunkCount(base), chunks);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

} // namespace

// The packing of a model base's triangle lists into shared vertex buffer
// chunks, the instanced-draw copy limits, and the Direct3D 9 layout key of a
// mesh's texture coordinates, on bases made here from counts alone.
#include "HvModelChunk.h"
#include "HvModelD3D9.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

int TwoTexCoords(const MV1_BASE_MESH*)
{
    return 2;
}

const MV1_CHUNK_RULES RULES = {0, 0, TwoTexCoords, __FILE__, __LINE__};

struct LIST_COUNTS {
    int Vertices;
    int Indices;
    int OutlineIndices;
};

// A base of rigid lists with the given counts, all in one mesh without a material.
struct COUNTED_BASE {
    std::unique_ptr<MV1_BASE_MODEL> Base{new MV1_BASE_MODEL()};
    MV1_BASE_MESH Mesh{};
    std::vector<MV1_BASE_TRIANGLE_LIST> Lists;

    explicit COUNTED_BASE(const std::vector<LIST_COUNTS>& counts) : Lists(counts.size())
    {
        for (size_t i = 0; i < counts.size(); i++) {
            MV1_BASE_TRIANGLE_LIST& list = Lists[i];
            list = MV1_BASE_TRIANGLE_LIST{};
            list.Container = &Mesh;
            list.VertexNum = counts[i].Vertices;
            list.IndexNum = static_cast<uint16_t>(counts[i].Indices);
            list.ToonOutlineIndexNum = static_cast<uint16_t>(counts[i].OutlineIndices);
        }
        Base->TriangleList = Lists.data();
        Base->TriangleListNum = static_cast<int>(Lists.size());
    }
    ~COUNTED_BASE() { MV1_FreeChunks(Base.get(), nullptr); }
};

// Each list's chunk as its position in the key's chunk list, the used counts of every chunk.
struct PACKED {
    std::vector<int> ChunkOfList;
    std::vector<int> VerticesOfChunk;
};

PACKED Packed(const MV1_BASE_MODEL& base, int key)
{
    PACKED out;
    std::vector<const MV1_VERTEX_BUFFER_CHUNK*> chunks;
    for (const MV1_VERTEX_BUFFER_CHUNK* c = base.VertexBufferFirst[key]; c != nullptr; c = c->NextChunk) {
        chunks.push_back(c);
        out.VerticesOfChunk.push_back(c->UsedVertexCount);
    }
    for (int i = 0; i < base.TriangleListNum; i++) {
        int found = -1;
        for (size_t k = 0; k < chunks.size(); k++) {
            if (chunks[k] == base.TriangleList[i].VertexBufferChunk) found = static_cast<int>(k);
        }
        out.ChunkOfList.push_back(found);
    }
    return out;
}

// The chunk of each list: the first ones in chunk 0, the rest in chunk 1.
std::vector<int> Lists(int inFirst, int inSecond)
{
    std::vector<int> out(static_cast<size_t>(inFirst), 0);
    out.resize(static_cast<size_t>(inFirst + inSecond), 1);
    return out;
}

// A list starts a further chunk when it would bring the current one to 393216 vertices or 786432 indices, the
// first list of a key too: the chunk made for it then stays empty ahead of the one that holds it.
TEST(ModelChunks, ListsStartAFurtherChunkAtTheLimits)
{
    const struct {
        const char* Name;
        std::vector<LIST_COUNTS> Lists;
        std::vector<int> ChunkOfList;
        std::vector<int> VerticesOfChunk;
    } cases[] = {
        {"two small lists share", {{100, 300, 0}, {200, 600, 0}}, {0, 0}, {300}},
        {"just below the vertex limit", {{393000, 3, 0}, {215, 3, 0}}, {0, 0}, {393215}},
        {"at the vertex limit", {{393000, 3, 0}, {216, 3, 0}}, {0, 1}, {393000, 216}},
        {"the fourteenth list of 60000 indices", std::vector<LIST_COUNTS>(14, LIST_COUNTS{10, 60000, 0}),
         Lists(13, 1), {130, 10}},
        {"a first list past the vertex limit", {{400000, 3, 0}, {10, 3, 0}}, {1, 2}, {0, 400000, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        COUNTED_BASE counted(c.Lists);
        ASSERT_EQ(MV1_PackChunks(counted.Base.get(), 1, RULES), 0);
        const int key = MV1_ChunkKey(0, 0, 2);
        PACKED packed = Packed(*counted.Base, key);
        EXPECT_EQ(packed.ChunkOfList, c.ChunkOfList);
        EXPECT_EQ(packed.VerticesOfChunk, c.VerticesOfChunk);
        EXPECT_EQ(counted.Base->VertexBufferNum[key], static_cast<int>(c.VerticesOfChunk.size()));
        EXPECT_EQ(counted.Base->TotalVertexBufferNum, static_cast<int>(c.VerticesOfChunk.size()));
    }
}

// A list of more than 65536 triangle and outline indices together gives no whole copy by the division:
// a limit of 0 would let a batch collect copies into room for none. Such a base and list draw one copy at a time.
TEST(ModelChunks, CopyLimitsAreAtLeastOneCopy)
{
    const struct {
        const char* Name;
        LIST_COUNTS List;
        int Expected;
    } cases[] = {
        {"100 vertices, 300 indices", {100, 300, 0}, 54},
        {"1000 vertices, 30000 and 30000 indices", {1000, 30000, 30000}, 1},
        {"1000 vertices, 40000 and 40000 indices", {1000, 40000, 40000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        COUNTED_BASE counted({c.List});
        MV1_BASE_MODEL* base = counted.Base.get();
        base->InstancedVertexMin = c.List.Vertices;
        base->InstancedIndexMin = c.List.Indices + c.List.OutlineIndices;
        base->InstancedBoneMin = 1;
        MV1_SetupInstancedDrawLimitsCommon(base);
        EXPECT_EQ(base->InstancedBatchMax, c.Expected);
        EXPECT_EQ(counted.Lists[0].MaxInstanceCount, c.Expected);
    }
}

// On Direct3D 9 the layout key counts the mesh's UV sets, one set as two; a file's count past the eight
// layouts there are takes the eight-coordinate one rather than a key beyond the chunk lists.
TEST(ModelChunks, Direct3D9TexCoordKeysStayWithinTheChunkLists)
{
    const struct {
        int Sets;
        int Expected;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {8, 8}, {9, 8}, {255, 8}};
    for (const auto& c : cases) {
        MV1_BASE_MESH mesh{};
        mesh.UVSetUnitNum = c.Sets;
        EXPECT_EQ(MV1_D3D9_ChunkTexCoords(&mesh), c.Expected) << c.Sets << " sets";
    }
}

} // namespace

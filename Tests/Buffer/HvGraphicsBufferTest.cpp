// Vertex and index buffer handles on Direct3D 11: the system-memory copy and
// the device buffer hold what is written and committed, ranges and types
// outside the buffer are refused, and deleting releases the device buffer.
#include "HvBufferTestSupport.h"

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// Adds nothing to its base and only gives the TEST_F cases their name. The last test uses plain
// TEST instead, because it has to start and end the library itself.
class BufferHandles : public StartedLibrary {
};

// The handle number does not say here which kind it is, so the caller does; the result may be
// null, which DeviceOf tests for.
const BUFFER_HANDLE* RecordOf(int buffer, bool vertex)
{
    if (vertex) return Graphics_GetVertexBufferRecord(buffer, 0);
    return Graphics_GetIndexBufferRecord(buffer, 0);
}

// Gives null when the handle has no record, so the back-end accessor is called only with a real
// one.
ID3D11Buffer* DeviceOf(int buffer, bool vertex)
{
    const BUFFER_HANDLE* record = RecordOf(buffer, vertex);
    return record != nullptr ? Graphics_D3D11_DeviceBufferOf(record) : nullptr;
}

TEST_F(BufferHandles, WritesReachTheCopyAndTheDeviceBufferAtTheirOffsets)
{
    int buffer = MakeVertexBuffer(16, 0);
    ASSERT_GE(buffer, 0);
    auto* memory = static_cast<uint8_t*>(GetVertexBufferMemory(buffer));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 32, 0u);
    // 16 vertices of 48 bytes are 768 bytes. Clearing and committing them all gives both copies
    // known contents, so any byte outside the later write that changes will show.
    std::memset(memory, 0, 16 * 48);
    ASSERT_EQ(CommitVertexBufferRange(buffer, 0, 16), 0);

    // Three vertices written at vertex 10 land in bytes 480 to 623 of both copies.
    std::vector<uint8_t> source(3 * 48);
    // The values run from 1 to 144, so none wraps to 0 and each written byte differs from the
    // cleared background.
    for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(WriteVertexBufferData(10, source.data(), 3, buffer), 0);
    std::vector<uint8_t> expected(16 * 48, 0);
    std::memcpy(&expected[480], source.data(), source.size());
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + expected.size()), expected);
    EXPECT_EQ(HarvoTest::ReadDeviceBuffer(DeviceOf(buffer, true)), expected);

    // A change through the memory pointer reaches the device only with its commit.
    memory[0] = 0xAB;
    // Byte 47 is the last byte of vertex 0. With bytes 0 and 47 changed, a commit of one vertex
    // has to carry the whole 48 bytes to pass.
    memory[47] = 0xCD;
    EXPECT_EQ(HarvoTest::ReadDeviceBuffer(DeviceOf(buffer, true))[0], 0);
    ASSERT_EQ(CommitVertexBufferRange(buffer, 0, 1), 0);
    expected[0] = 0xAB;
    expected[47] = 0xCD;
    EXPECT_EQ(HarvoTest::ReadDeviceBuffer(DeviceOf(buffer, true)), expected);
    EXPECT_EQ(DisposeVertexBuffer(buffer), 0);
}

TEST_F(BufferHandles, RangesOutsideTheBufferChangeNothing)
{
    int buffer = MakeIndexBuffer(100, 0);
    ASSERT_GE(buffer, 0);
    auto* memory = static_cast<uint16_t*>(GetIndexBufferMemory(buffer));
    // Filled through the pointer and committed, so both copies hold 7 wherever the cases below
    // must leave them alone.
    for (int i = 0; i < 100; i++) memory[i] = 7;
    ASSERT_EQ(CommitIndexBufferRange(buffer, 0, 100), 0);
    const uint16_t source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        int First, Count, Result;
    };
    const Case cases[] = {
        {90, 10, 0}, {91, 10, -1}, {-1, 1, -1}, {100, 0, 0}, {101, 0, -1}, {0, -1, -1}, {0, 101, -1},
    };
    // The buffer holds 100 indices: 90 + 10 ends exactly at the end and passes, 91 + 10 is 101 and
    // fails. An empty range may start at 100 but not at 101. The case of 101 indices has only 10
    // behind source, so it must be refused before anything is read.
    for (const Case& c : cases) {
        EXPECT_EQ(WriteIndexBufferData(c.First, source, c.Count, buffer), c.Result) << c.First << ", " << c.Count;
        EXPECT_EQ(CommitIndexBufferRange(buffer, c.First, c.Count), c.Result) << c.First << ", " << c.Count;
    }
    std::vector<uint16_t> expected(100, 7);
    // Of the accepted cases only 90, 10 moves data, since 100, 0 is empty. The result is therefore
    // 90 sevens followed by 1 to 10.
    std::copy(source, source + 10, expected.begin() + 90);
    EXPECT_EQ(std::vector<uint16_t>(memory, memory + 100), expected);
    std::vector<uint8_t> device = HarvoTest::ReadDeviceBuffer(DeviceOf(buffer, false));
    // 100 indices of 2 bytes. This is an ASSERT because the memcmp below reads 200 bytes.
    ASSERT_EQ(device.size(), 200u);
    EXPECT_EQ(std::memcmp(device.data(), expected.data(), 200), 0);
    EXPECT_EQ(DisposeIndexBuffer(buffer), 0);
}

TEST_F(BufferHandles, ElementSizesFollowTheTypesAndBadTypesAreRefused)
{
    struct Case {
        bool Vertex;
        int Type, Size;
    };
    const Case cases[] = {{true, 0, 48}, {true, 1, 88}, {true, 2, -1}, {true, -1, -1},
                          {false, 0, 2}, {false, 1, 4}, {false, 2, -1}};
    for (const Case& c : cases) {
        int buffer = c.Vertex ? MakeVertexBuffer(5, c.Type) : MakeIndexBuffer(5, c.Type);
        // A negative Size marks a type that must be refused; no handle exists then, so there is
        // nothing to measure or delete.
        if (c.Size < 0) {
            EXPECT_EQ(buffer, -1) << c.Vertex << " type " << c.Type;
            continue;
        }
        ASSERT_GE(buffer, 0);
        const BUFFER_HANDLE* record = RecordOf(buffer, c.Vertex);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ElementSize, c.Size);
        // The device buffer must be exactly five elements wide: 240 and 440 bytes for the vertex
        // types, 10 and 20 for the index types.
        EXPECT_EQ(HarvoTest::ReadDeviceBuffer(DeviceOf(buffer, c.Vertex)).size(), 5u * c.Size);
        EXPECT_EQ(c.Vertex ? DisposeVertexBuffer(buffer) : DisposeIndexBuffer(buffer), 0);
    }
    // A count the device cannot hold fails and leaves no handle behind.
    int before = Handle_GetCount(HANDLE_TYPE_VERTEXBUFFER);
    EXPECT_EQ(MakeVertexBuffer(0, 0), -1);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_VERTEXBUFFER), before);
}

TEST_F(BufferHandles, HandlesOfOtherTypesAndDeletedHandlesAreRefused)
{
    int vertices = MakeVertexBuffer(4, 0);
    // Type 1 has 4-byte indices, which matches the uint32_t data written below.
    int indices = MakeIndexBuffer(4, 1);
    ASSERT_GE(vertices, 0);
    ASSERT_GE(indices, 0);
    const uint32_t data[4] = {0, 1, 2, 3};
    EXPECT_EQ(WriteIndexBufferData(0, data, 4, indices), 0);
    // The range 0, 1 would fit either buffer, so only the handle's type can be the cause of the
    // refusal. It has to come before the copy, as one vertex is 48 bytes and data holds 16.
    EXPECT_EQ(WriteVertexBufferData(0, data, 1, indices), -1);
    EXPECT_EQ(WriteIndexBufferData(0, data, 1, vertices), -1);
    EXPECT_EQ(GetVertexBufferMemory(indices), nullptr);
    // Counted while both buffers exist, so deleting the index buffer must lower it by exactly one.
    int live = HarvoTest::TotalLiveBuffers();
    EXPECT_EQ(DisposeIndexBuffer(indices), 0);
    EXPECT_EQ(HarvoTest::TotalLiveBuffers(), live - 1);
    // The number is stale from here on, and deleting, writing and asking for the memory must each
    // refuse it.
    EXPECT_EQ(DisposeIndexBuffer(indices), -1);
    EXPECT_EQ(WriteIndexBufferData(0, data, 1, indices), -1);
    EXPECT_EQ(GetIndexBufferMemory(indices), nullptr);
    EXPECT_EQ(CommitVertexBufferRange(-1, 0, 1), -1);
    EXPECT_EQ(DisposeVertexBuffer(vertices), 0);
}

// A byte width past 32 bits makes no device buffer (cut to 32 bits it would be smaller than the copy
// written into it); a record left without a device buffer takes uploads without a device call.
TEST_F(BufferHandles, WidthsPast32BitsAndRecordsWithoutADeviceBufferAreSafe)
{
    struct CASE {
        int Size, Count, Result;
    };
    // 48 x 89478486 is 2^32 + 32: 32 bytes once cut to 32 bits.
    const CASE cases[] = {{48, 89478486, -1}, {88, 48806447, -1}, {48, 0, -1}, {48, 4, 0}};
    // 88 x 48806447 is 2^32 + 40, the same overflow at the other vertex size. 48 x 0 has no bytes
    // and fails too, while 48 x 4 is an ordinary 192 bytes.
    for (const CASE& c : cases) {
        void* device = nullptr;
        // The record is built by hand, without a handle or a system-memory copy, so widths past 4
        // GB can be tried without allocating them. BackEnd points at the local variable, which
        // shows whether a device buffer was made.
        VERTEX_BUFFER_HANDLE record = {};
        record.ElementSize = c.Size;
        record.ElementCount = c.Count;
        record.BackEnd = &device;
        EXPECT_EQ(Graphics_D3D11_CreateVertexBuffer(&record), c.Result) << c.Size << " x " << c.Count;
        EXPECT_EQ(device != nullptr, c.Result == 0) << c.Size << " x " << c.Count;
        const uint8_t data[48 * 4] = {};
        // Four vertices fill the 192-byte buffer that was made. The failed records upload one
        // element, 48 or 88 bytes, which stays inside data.
        EXPECT_EQ(Graphics_D3D11_SetVertexBufferData(&record, 0, data, device != nullptr ? 4 : 1), 0);
        // Runs for the failed records as well, so releasing must accept a record whose device
        // buffer is null.
        Graphics_D3D11_ReleaseVertexBuffer(&record);
        EXPECT_EQ(device, nullptr);
    }
}

TEST(BufferHandlesLife, ShutDownReleasesEveryDeviceBuffer)
{
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
    // Taken after the start, so any buffers the library made for itself drop out of the difference
    // of five.
    int live = HarvoTest::TotalLiveBuffers();
    // i % 2 alternates the 48-byte and 88-byte vertex types. None of these handles is deleted,
    // which leaves the release to EndLibrary.
    for (int i = 0; i < 4; i++) ASSERT_GE(MakeVertexBuffer(8, i % 2), 0);
    ASSERT_GE(MakeIndexBuffer(8, 0), 0);
    EXPECT_EQ(HarvoTest::TotalLiveBuffers(), live + 5);
    EXPECT_EQ(EndLibrary(), 0);
    // Compared with 0 and not with live, so buffers that existed before the five have to be gone
    // too.
    EXPECT_EQ(HarvoTest::TotalLiveBuffers(), 0);
}

} // namespace

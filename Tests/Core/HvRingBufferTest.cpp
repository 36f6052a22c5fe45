// Ring buffer: growth sizes, wrapping at the end of the storage, peeking,
// short reads, and a growth that fails keeping the stored bytes.
#include "HvCoreTestSupport.h"
#include "HvRingBuffer.h"

#include <climits>
#include <vector>

using namespace Harvo;

namespace {

// Values wrap modulo 256, so runs whose starts follow on from each other form one continuous
// pattern: Bytes(995, 10) picks up where Bytes(10, 0) ends.
std::vector<uint8_t> Bytes(int count, int first)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
    return bytes;
}

class RingBufferTest : public ::testing::Test {
protected:
    void SetUp() override { RingBuffer_Init(&Ring); }
    // Runs even when an ASSERT has cut the test body short, so the ring is terminated on that path
    // too.
    void TearDown() override { RingBuffer_Terminate(&Ring); }

    std::vector<uint8_t> Take(int count, int peek = 0)
    {
        std::vector<uint8_t> out(static_cast<size_t>(count));
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A nonzero peek leaves the bytes stored.
        EXPECT_EQ(0, RingBuffer_Read(&Ring, out.data(), count, peek));
        return out;
    }

    RING_BUFFER Ring;
};

} // namespace

TEST_F(RingBufferTest, GrowthFollowsTheStoredLength)
{
    std::vector<uint8_t> ten = Bytes(10, 0);
    ASSERT_EQ(0, RingBuffer_Add(&Ring, ten.data(), 10));
    // Growth gives the added length, plus one and a half times the stored length, plus 1000: here
    // 10 + 0 + 1000.
    EXPECT_EQ(1010, Ring.Capacity);
    std::vector<uint8_t> fill = Bytes(995, 10);
    ASSERT_EQ(0, RingBuffer_Add(&Ring, fill.data(), 995));
    std::vector<uint8_t> five = Bytes(5, 1005);
    ASSERT_EQ(0, RingBuffer_Add(&Ring, five.data(), 5));
    EXPECT_EQ(1010, Ring.Capacity);
    // Storage filled exactly leaves the write position at the capacity, not at 0.
    EXPECT_EQ(1010, Ring.WritePosition);
    // Consume some so the stored bytes wrap when the storage grows.
    Take(100);
    std::vector<uint8_t> wrap = Bytes(98, 1010 % 256);
    ASSERT_EQ(0, RingBuffer_Add(&Ring, wrap.data(), 98));
    // The 98 bytes land at the start, behind the read position of 100, leaving 2 bytes free; the
    // next 5 force a growth.
    EXPECT_EQ(98, Ring.WritePosition);
    EXPECT_EQ(1008, RingBuffer_GetDataLength(&Ring));
    ASSERT_EQ(0, RingBuffer_Add(&Ring, five.data(), 5));
    EXPECT_EQ(5 + 1512 + 1000, Ring.Capacity);
    // Growing straightens the wrapped bytes: the oldest moves to index 0 and the write position
    // becomes 1008 + 5.
    EXPECT_EQ(0, Ring.ReadPosition);
    EXPECT_EQ(1013, Ring.WritePosition);
    std::vector<uint8_t> all = Take(1013);
    // Stops at 1008 because the last five bytes repeat values from 1005 on and break the sequence.
    for (int i = 0; i < 1008; i++) ASSERT_EQ(static_cast<uint8_t>(100 + i), all[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(five, std::vector<uint8_t>(all.end() - 5, all.end()));
    EXPECT_EQ(Ring.Capacity, RingBuffer_GetFreeSize(&Ring));
}

TEST_F(RingBufferTest, PeekReadAndShortRead)
{
    std::vector<uint8_t> none(1);
    EXPECT_EQ(0, RingBuffer_Read(&Ring, none.data(), 0, 0));
    std::vector<uint8_t> four = Bytes(4, 40);
    RingBuffer_Add(&Ring, four.data(), 4);
    EXPECT_EQ(four, Take(4, 1));
    EXPECT_EQ(four, Take(4, 1));
    // 0xEE is not among the stored values, so a partial copy by the failed read would show.
    std::vector<uint8_t> out(5, 0xEE);
    EXPECT_EQ(-1, RingBuffer_Read(&Ring, out.data(), 5, 0));
    EXPECT_EQ(std::vector<uint8_t>(5, 0xEE), out);
    EXPECT_EQ(4, RingBuffer_GetDataLength(&Ring));
    EXPECT_EQ(four, Take(4));
    EXPECT_EQ(0, RingBuffer_GetDataLength(&Ring));
    EXPECT_EQ(-1, RingBuffer_Read(&Ring, out.data(), -1, 0));
    EXPECT_EQ(-1, RingBuffer_Add(&Ring, four.data(), -4));
}

TEST_F(RingBufferTest, ReadsAndWritesAcrossTheEnd)
{
    std::vector<uint8_t> first = Bytes(1000, 0);
    // Adding 10 first fixes the capacity at 1010; all 1000 at once would make it 2000 and nothing
    // would wrap.
    RingBuffer_Add(&Ring, first.data(), 10);
    RingBuffer_Add(&Ring, first.data() + 10, 990);
    ASSERT_EQ(first, Take(1000));
    std::vector<uint8_t> crossing = Bytes(9, 200);
    RingBuffer_Add(&Ring, crossing.data(), 9);
    EXPECT_EQ(1010, Ring.Capacity);
    // Emptying the ring did not rewind it: writing went on from 1000.
    EXPECT_EQ(1009, Ring.WritePosition);
    std::vector<uint8_t> more = Bytes(6, 209);
    RingBuffer_Add(&Ring, more.data(), 6);
    // One byte fits at index 1009, the other five go to the start.
    EXPECT_EQ(5, Ring.WritePosition);
    std::vector<uint8_t> out = Take(15);
    EXPECT_EQ(Bytes(15, 200), out);
}

// Growth that cannot be had (here: a capacity past the 32-bit range) reports
// the failure and leaves the stored bytes as they were.
TEST_F(RingBufferTest, FailedGrowthKeepsTheData)
{
    HarvoTest::LogCapture log(L"RingBuffer.txt");
    std::vector<uint8_t> data = Bytes(20, 1);
    RingBuffer_Add(&Ring, data.data(), 20);
    EXPECT_EQ(-1, RingBuffer_Reserve(&Ring, INT_MAX - 10));
    // The source holds only 20 bytes, so the add has to fail before it copies.
    EXPECT_EQ(-1, RingBuffer_Add(&Ring, data.data(), INT_MAX));
    EXPECT_EQ(20, RingBuffer_GetDataLength(&Ring));
    EXPECT_EQ(1020, Ring.Capacity);
    EXPECT_EQ(data, Take(20));
    std::string text = log.Text();
    // One message from the reserve and one from the add, which also logs its own with the length.
    EXPECT_EQ(2u, HarvoTest::CountOccurrences(text, HarvoTest::Utf8(L"リングバッファの再確保に失敗しました")));
    EXPECT_NE(std::string::npos,
              text.find(HarvoTest::Utf8(L"リングバッファへのデータの追加に失敗しました(追加する長さ 2147483647 byte)")));
}

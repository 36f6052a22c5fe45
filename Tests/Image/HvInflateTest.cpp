// Raw inflate: sizes, capacity and damaged streams against data deflated here.
#include <gtest/gtest.h>

#include "HvInflate.h"

#include <vector>

#include <zlib.h>

using namespace Harvo;

namespace {

// Window bits of -15 give a bare deflate stream with no zlib header or checksum, the form
// Zlib_InflateRaw takes. The output is sized by deflateBound after the init call, so one Z_FINISH
// call can end the stream.
std::vector<uint8_t> DeflateRaw(const std::vector<uint8_t>& data)
{
    z_stream stream = {};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the slack of the bound, so that packed.size() in the tests is the exact stream length.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A fixed seed gives the same bytes on each run. A repeating ramp plus two random bits keeps them
// compressible but not uniform: index 8 gives 3 plus 0 to 3.
std::vector<uint8_t> Sample(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; i++) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>((i % 7) * 3 + ((state >> 24) & 3));
    }
    return data;
}

} // namespace

TEST(Inflate, UnpacksToTheStoredSizeAndRefusesAShortCapacity)
{
    std::vector<uint8_t> data = Sample(5000);
    std::vector<uint8_t> packed = DeflateRaw(data);
    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size(), packed.data(), packed.size()), data.size());
    EXPECT_EQ(out, data);
    // One byte short must give 0, not a partial count of 4999.
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size() - 1, packed.data(), packed.size()), 0u);
    std::vector<uint8_t> large(data.size() * 2);
    // With room for 10000 bytes the result is still 5000, the unpacked size and not the capacity.
    EXPECT_EQ(Zlib_InflateRaw(large.data(), large.size(), packed.data(), packed.size()), data.size());
}

TEST(Inflate, DamagedTruncatedAndEmptyInputGiveZero)
{
    std::vector<uint8_t> data = Sample(3000);
    std::vector<uint8_t> packed = DeflateRaw(data);
    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size(), packed.data(), 0), 0u);
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size(), packed.data(), packed.size() / 2), 0u);
    std::vector<uint8_t> bad = packed;
    bad[0] = 0xFF; // block type 3 does not exist
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size(), bad.data(), bad.size()), 0u);
    // A stored block: header bits, then length and its complement.
    const uint8_t stored[] = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
    // 0x01 marks a final block of type 0, and 0x0003 pairs with 0xFFFC.
    EXPECT_EQ(Zlib_InflateRaw(out.data(), out.size(), stored, sizeof stored), 3u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "abc");
}

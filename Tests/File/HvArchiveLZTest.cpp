// LZ codec: round trips over a table of inputs and over real files (checked
// with a plain decoder of the format as well), the stream details that the
// format fixes, and damaged or truncated streams that must fail cleanly.
#include "HvArchive_.h"
#include "HvArchiveWriter.h"
#include "HvTestPlainLZ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& input)
{
    uint32_t size = Archive_EncodeLZ(input.data(), static_cast<uint32_t>(input.size()), nullptr);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(size, Archive_EncodeLZ(input.data(), static_cast<uint32_t>(input.size()), out.data()));
    return out;
}

struct RoundTripCase {
    const char* Name;
    std::vector<uint8_t> Input;
};

std::vector<uint8_t> Repeat(uint8_t value, size_t count)
{
    return std::vector<uint8_t>(count, value);
}

// The format read one byte at a time, as simply as it can be said: a byte
// other than the escape is itself; escape, escape is the escape byte; escape,
// code (less one above the escape), an extra length byte when bit 2 is set and
// (bits 0-1) + 1 distance bytes is a match. False on anything out of bounds.
bool PlainDecode(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out)
{
    if (stream.size() < 9) return false;
    uint32_t unpacked = stream[0] | stream[1] << 8 | stream[2] << 16 | uint32_t(stream[3]) << 24;
    uint32_t packed = stream[4] | stream[5] << 8 | stream[6] << 16 | uint32_t(stream[7]) << 24;
    if (packed != stream.size()) return false;
    uint8_t escape = stream[8];
    out->clear();
    for (size_t i = 9; i < packed;) {
        uint8_t b = stream[i++];
        if (b != escape) {
            out->push_back(b);
            continue;
        }
        if (i >= packed) return false;
        uint32_t code = stream[i++];
        if (code == escape) {
            out->push_back(escape);
            continue;
        }
        if (code > escape) code--;
        size_t length = code >> 3;
        if (code & 4) {
            if (i >= packed) return false;
            length |= size_t(stream[i++]) << 5;
        }
        length += 4;
        size_t width = (code & 3) + 1;
        if (width > 3 || i + width > packed) return false;
        size_t distance = 0;
        for (size_t k = 0; k < width; k++) distance |= size_t(stream[i++]) << (8 * k);
        distance++;
        if (distance > out->size()) return false;
        for (size_t k = 0; k < length; k++) out->push_back((*out)[out->size() - distance]);
    }
    return out->size() == unpacked;
}

std::vector<uint8_t> Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#ifndef HV_FUZZ_CORPUS
#define HV_FUZZ_CORPUS ""
#endif
#ifndef HV_TEST_FILES
#define HV_TEST_FILES ""
#endif

// Files under the folder (seen through Wine's drive Z:), sorted, up to a total size.
std::vector<std::filesystem::path> FilesUnder(const std::string& folder, uintmax_t budget)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    std::filesystem::path base = std::string("Z:") + folder;
    if (folder.empty() || !std::filesystem::is_directory(base, error)) return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base, error)) {
        if (entry.is_regular_file()) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> kept;
    for (const auto& path : found) {
        uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size > budget) continue;
        budget -= size;
        kept.push_back(path);
    }
    return kept;
}

// A small generator for the inputs below.
struct NumberStream {
    uint32_t State;
    uint32_t Next()
    {
        State = State * 1664525u + 1013904223u;
        return State >> 16;
    }
};

// 32-bit pixels: opaque spans of a slowly changing colour between transparent
// spans of 1 to 20 pixels, all four bytes zero.
std::vector<uint8_t> PixelsWithClearSpans(size_t pixels, uint32_t seed)
{
    NumberStream numbers = {seed};
    std::vector<uint8_t> out;
    uint8_t colour[3] = {128, 90, 200};
    while (out.size() < pixels * 4) {
        for (uint32_t i = 1 + numbers.Next() % 40; i > 0; i--) {
            for (uint8_t& c : colour) {
                c = static_cast<uint8_t>(c + numbers.Next() % 7 - 3);
                out.push_back(c);
            }
            out.push_back(static_cast<uint8_t>(200 + numbers.Next() % 56));
        }
        out.insert(out.end(), 4 * (1 + numbers.Next() % 20), 0);
    }
    out.resize(pixels * 4);
    return out;
}

// Records of 48 bytes: a number, a small count, a name of 2 to 31 letters and
// zero padding.
std::vector<uint8_t> PaddedRecords(size_t count, uint32_t seed)
{
    NumberStream numbers = {seed};
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t fields[2] = {i, numbers.Next() % 100};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fields);
        std::vector<uint8_t> record(bytes, bytes + sizeof(fields));
        for (uint32_t n = 2 + numbers.Next() % 30; n > 0; n--) record.push_back(uint8_t('a' + numbers.Next() % 26));
        record.resize(48, 0);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// A table of 32-bit values, zeroPercent of them zero and the rest below 5000.
std::vector<uint8_t> SparseTable(size_t count, uint32_t zeroPercent, uint32_t seed)
{
    NumberStream numbers = {seed};
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; i++) {
        uint32_t value = numbers.Next() % 100 < zeroPercent ? 0 : 1 + numbers.Next() % 4999;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + 4);
    }
    return out;
}

} // namespace

TEST(ArchiveLZ, RoundTripsEveryKindOfInput)
{
    std::vector<uint8_t> mixed = TextBytes(300000, 5);
    std::vector<uint8_t> noise = RandomBytes(70000, 6);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const RoundTripCase cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"five bytes", Bytes("abcab")},
        {"all equal", Repeat(0x00, 20000)},
        {"all 0xFF", Repeat(0xFF, 9000)},
        {"every byte value", [] { std::vector<uint8_t> v; for (int r = 0; r < 40; r++) for (int i = 0; i < 256; i++) v.push_back(uint8_t(i)); return v; }()},
        {"random", RandomBytes(50000, 1)},
        {"text", TextBytes(120000, 2)},
        {"text and noise over 102400 bytes", mixed},
        {"16 MiB", AssetBytes(16 * 1024 * 1024, 3)},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> packed = Pack(c.Input);
        size_t n = c.Input.size();
        ASSERT_LE(packed.size(), n + n / 256 + 9);
        ASSERT_EQ(Archive_DecodeLZ(packed.data(), nullptr), n);
        std::vector<uint8_t> out(n + 1, 0xCD);
        ASSERT_EQ(Archive_DecodeLZ(packed.data(), out.data()), n);
        EXPECT_EQ(out[n], 0xCD);
        out.resize(n);
        EXPECT_TRUE(out == c.Input);
        std::vector<uint8_t> plain;
        EXPECT_TRUE(PlainDecode(packed, &plain));
        EXPECT_TRUE(plain == c.Input);
    }
}

// Every stream of the encoder unpacks with the library's decoder and with the
// plain one to the same bytes, on the fuzz corpus and on the real test files.
TEST(ArchiveLZ, RealFilesRoundTripThroughBothDecoders)
{
    std::vector<std::filesystem::path> files = FilesUnder(HV_FUZZ_CORPUS, 64 << 20);
    ASSERT_FALSE(files.empty()) << "the fuzz corpus is read from " << HV_FUZZ_CORPUS;
    std::vector<std::filesystem::path> real = FilesUnder(HV_TEST_FILES, 16 << 20);
    files.insert(files.end(), real.begin(), real.end());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> input = Slurp(path);
        std::vector<uint8_t> packed = Pack(input);
        ASSERT_LE(packed.size(), input.size() + input.size() / 256 + 9);
        std::vector<uint8_t> out(input.size());
        ASSERT_EQ(Archive_DecodeLZBounded(packed.data(), packed.size(), out.data(), out.size()),
                  int64_t(input.size()));
        ASSERT_TRUE(out == input);
        std::vector<uint8_t> plain;
        ASSERT_TRUE(PlainDecode(packed, &plain));
        ASSERT_TRUE(plain == input);
    }
}

TEST(ArchiveLZ, StreamLayoutFollowsTheFormat)
{
    std::vector<uint8_t> empty = Pack({});
    ASSERT_EQ(empty.size(), 9u);
    EXPECT_EQ(empty[8], 255);

    // A run of equal bytes: one literal, then one match of distance 1.
    std::vector<uint8_t> run = Pack(Repeat('x', 100));
    uint8_t escape = run[8];
    ASSERT_EQ(run.size(), 9u + 1 + 2 + 1 + 1);
    EXPECT_EQ(run[9], 'x');
    EXPECT_EQ(run[10], escape);
    uint32_t code = run[11] > escape ? run[11] - 1 : run[11];
    EXPECT_EQ(code & 3, 0u);          // one distance byte
    EXPECT_EQ(code & 4, 4u);          // length 99 needs the extra length byte
    EXPECT_EQ((code >> 3) | (run[12] << 5), 99u - 4);
    EXPECT_EQ(run[13], 0);            // distance 1

    // Bytes equal to the escape come out as escape pairs.
    std::vector<uint8_t> input;
    for (int i = 0; i < 255; i++) input.push_back(uint8_t(i));
    input.push_back(0);               // 255 never occurs: it is the escape
    std::vector<uint8_t> packed = Pack(input);
    EXPECT_EQ(packed[8], 255);
    input.push_back(255);
    packed = Pack(input);
    uint8_t esc = packed[8];
    size_t pairs = 0;
    for (size_t i = 9; i + 1 < packed.size(); i++) {
        if (packed[i] == esc && packed[i + 1] == esc) { pairs++; i++; }
    }
    EXPECT_GE(pairs, 1u);
    std::vector<uint8_t> out(input.size());
    Archive_DecodeLZ(packed.data(), out.data());
    EXPECT_TRUE(out == input);
}

// Each position takes the match of its list that saves the most, the nearest
// among equals, and the walk goes on after it: the second case takes five
// bytes six back and then five more, not one literal and nine bytes.
TEST(ArchiveLZ, EachPositionTakesItsBestMatchAtOnce)
{
    const uint8_t E = 255;
    struct ROW {
        const char* Input;
        std::vector<uint8_t> Body;
    } rows[] = {
        {"abcdabcdabcd", {'a', 'b', 'c', 'd', E, 4 << 3, 3}},
        {"BCDEFGHIJ#ABCDE%ABCDEFGHIJ",
         {'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', '#', 'A', E, 0, 10, '%', E, 1 << 3, 5, E, 1 << 3, 16}},
        {"abcde", {'a', 'b', 'c', 'd', 'e'}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Input);
        std::vector<uint8_t> input = Bytes(row.Input);
        uint32_t n = uint32_t(input.size()), packed = uint32_t(row.Body.size() + 9);
        std::vector<uint8_t> expected = {uint8_t(n), 0, 0, 0, uint8_t(packed), 0, 0, 0, E};
        expected.insert(expected.end(), row.Body.begin(), row.Body.end());
        EXPECT_EQ(Pack(input), expected);
    }
}

// The packed bytes are those of the plain search over every earlier position,
// on inputs whose matches reach every length class: short words, records,
// long repeats near and far, runs, and noise between them.
TEST(ArchiveLZ, PackedBytesAreThoseOfTheSearchOverEveryEarlierPosition)
{
    std::vector<uint8_t> repeats = TextBytes(3000, 31);
    for (uint32_t round = 0; repeats.size() < 120000; round++) {
        std::vector<uint8_t> noise = RandomBytes(200 + round * 37 % 900, 40 + round);
        repeats.insert(repeats.end(), noise.begin(), noise.end());
        size_t length = 5 + (round * 977) % 6000, from = (round * 7919) % (repeats.size() - length);
        std::vector<uint8_t> again(repeats.begin() + from, repeats.begin() + from + length);
        if (round % 5 == 0) again[length / 2] ^= 1;
        repeats.insert(repeats.end(), again.begin(), again.end());
        repeats.insert(repeats.end(), 300 + round % 9000, uint8_t(round));
    }
    std::vector<uint8_t> records;
    for (uint32_t i = 0; records.size() < 60000; i++) {
        uint32_t fields[4] = {i, i % 6, i * 2654435761u >> 28, 1u << (i % 4)};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fields);
        records.insert(records.end(), bytes, bytes + sizeof(fields));
    }
    // Matches that reach the length cap, again and again, up to the input's end.
    std::vector<uint8_t> capped = RandomBytes(9000, 34);
    for (int copy = 0; copy < 3; copy++) capped.insert(capped.end(), capped.begin(), capped.begin() + 9000);
    std::vector<uint8_t> runToEnd = RandomBytes(3000, 35);
    runToEnd.insert(runToEnd.end(), 20000, 0x5A);
    RoundTripCase cases[] = {
        {"text", TextBytes(70000, 32)},
        {"records", records},
        {"repeats, runs and noise", repeats},
        {"noise", RandomBytes(20000, 33)},
        {"noise repeated past the length cap", capped},
        {"a run to the end", runToEnd},
        // Many short runs of one byte value, none as long as a match can be.
        {"pixels with transparent spans", PixelsWithClearSpans(20000, 34)},
        {"records with zero padding", PaddedRecords(1500, 35)},
        {"a table of mostly zero values", SparseTable(20000, 70, 36)},
        {"a table of nearly all zero values", SparseTable(20000, 95, 37)},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(Pack(c.Input) == PlainEncode(c.Input));
    }
}

TEST(ArchiveLZ, MatchLengthAndDistanceBoundaries)
{
    // Matches of 35 and 36 bytes (extra length byte from 36 on) and a
    // distance of exactly 256 (two distance bytes).
    for (size_t length : {35u, 36u}) {
        std::vector<uint8_t> input = RandomBytes(length, 9);
        std::vector<uint8_t> twice = input;
        twice.push_back(0xEE);
        twice.insert(twice.end(), input.begin(), input.end());
        twice.push_back(0xEF);
        std::vector<uint8_t> packed = Pack(twice);
        std::vector<uint8_t> out(twice.size());
        Archive_DecodeLZ(packed.data(), out.data());
        EXPECT_TRUE(out == twice) << length;
    }
    // A run longer than a token holds: one literal, then tokens of at most
    // 8195 bytes (four bytes each) back to back, none left as literals.
    std::vector<uint8_t> run = Repeat(0x00, 30000);
    std::vector<uint8_t> runPacked = Pack(run);
    EXPECT_LE(runPacked.size(), 9u + 1 + 4 * ((30000 - 1 + 8194) / 8195));
    std::vector<uint8_t> runOut;
    EXPECT_TRUE(PlainDecode(runPacked, &runOut) && runOut == run);

    std::vector<uint8_t> distant = RandomBytes(256, 10);
    std::vector<uint8_t> head(distant.begin(), distant.begin() + 10);
    distant.insert(distant.end(), head.begin(), head.end());
    distant.push_back(1);
    std::vector<uint8_t> packed = Pack(distant);
    std::vector<uint8_t> out(distant.size());
    Archive_DecodeLZ(packed.data(), out.data());
    EXPECT_TRUE(out == distant);
}

// Hand-made streams: literals, then one match of each distance and length
// class (overlapping runs, eight to fifteen back, sixteen and more back),
// followed by none to a few literals, so that the match ends at or just
// before the end of an output that is exactly the stream's size. The decoder's
// wide copies must give what the plain decoder gives and write nothing past it.
TEST(ArchiveLZ, MatchesEndingAtTheOutputsEndCopyExactly)
{
    const uint8_t escape = 0;
    for (uint32_t distance : {1u, 3u, 7u, 8u, 15u, 16u, 17u, 40u, 300u, 70000u}) {
        for (uint32_t length : {4u, 15u, 16u, 17u, 35u, 36u, 100u}) {
            for (uint32_t after : {0u, 1u, 9u, 20u}) {
                SCOPED_TRACE(testing::Message() << distance << " back, " << length << " long, " << after << " after");
                std::vector<uint8_t> stream(9, 0);
                std::vector<uint8_t> literals = RandomBytes(distance + after, distance * 7 + length);
                for (uint8_t& b : literals) b |= 1; // never the escape
                stream.insert(stream.end(), literals.begin(), literals.begin() + distance);
                uint32_t width = (distance > 256) + (distance > 65536);
                uint32_t code = ((length - 4) & 31) << 3 | (length >= 36 ? 4 : 0) | width;
                stream.push_back(escape);
                stream.push_back(uint8_t(code + 1)); // every code is at or above the escape 0
                if (length >= 36) stream.push_back(uint8_t((length - 4) >> 5));
                for (uint32_t k = 0; k <= width; k++) stream.push_back(uint8_t((distance - 1) >> (8 * k)));
                stream.insert(stream.end(), literals.end() - after, literals.end());
                uint32_t size = distance + length + after, packed = uint32_t(stream.size());
                memcpy(&stream[0], &size, 4);
                memcpy(&stream[4], &packed, 4);
                std::vector<uint8_t> plain;
                ASSERT_TRUE(PlainDecode(stream, &plain));
                std::vector<uint8_t> out(size + 32, 0xAB);
                ASSERT_EQ(Archive_DecodeLZBounded(stream.data(), stream.size(), out.data(), size), int64_t(size));
                EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
                EXPECT_EQ(std::count(out.begin() + size, out.end(), 0xAB), 32);
            }
        }
    }
}

// A stream written token by token, for token orders the encoder never writes.
struct TokenStream {
    uint8_t Escape;
    std::vector<uint8_t> Body;
    uint32_t Produced = 0;

    // n literal bytes, never the escape, among them the escape's neighbours
    // and the escape with its top bit flipped.
    void Literals(uint32_t n)
    {
        const uint8_t neighbours[] = {uint8_t(Escape ^ 0x80), uint8_t(Escape + 1), uint8_t(Escape - 1), 0x00, 0xFF, 0x80};
        for (uint32_t i = 0; i < n; i++, Produced++) {
            uint8_t b = i % 3 == 0 ? neighbours[(Produced / 3) % 6] : uint8_t(Produced * 37 + 11);
            Body.push_back(b == Escape ? uint8_t(b ^ 0x55) : b);
        }
    }
    void EscapedEscape()
    {
        Body.insert(Body.end(), {Escape, Escape});
        Produced++;
    }
    // A match code as written: one higher at or above the escape.
    void Code(uint32_t code) { Body.push_back(uint8_t(code >= Escape ? code + 1 : code)); }
    void Match(uint32_t length, uint32_t distance)
    {
        uint32_t width = (distance > 256) + (distance > 65536), extra = length >= 36;
        Body.push_back(Escape);
        Code(((length - 4) & 31) << 3 | extra << 2 | width);
        if (extra) Body.push_back(uint8_t((length - 4) >> 5));
        for (uint32_t k = 0; k <= width; k++) Body.push_back(uint8_t((distance - 1) >> (8 * k)));
        Produced += length;
    }
    std::vector<uint8_t> Finish(uint32_t unpacked) const
    {
        std::vector<uint8_t> stream(9);
        uint32_t packed = uint32_t(9 + Body.size());
        memcpy(&stream[0], &unpacked, 4);
        memcpy(&stream[4], &packed, 4);
        stream[8] = Escape;
        stream.insert(stream.end(), Body.begin(), Body.end());
        return stream;
    }
};

// Token orders at the edges of the decoder's wide steps: literal runs of
// every length up to the body's end, escaped escapes and matches right after
// runs of 7, 8, 9 and 16 literals, matches of every distance from 1 to 17
// (overlapping their own output or not) followed by none to 17 literals, and
// damaged last tokens. Each is decoded after literal openings of 16 to 56
// bytes, under escapes whose neighbours and top-bit twin are literals, and
// must give what the plain decoder gives: the same bytes, or failure with
// nothing written past the output.
TEST(ArchiveLZ, HandBuiltStreamsDecodeAsThePlainDecoderDoes)
{
    struct Case {
        std::string Name;
        std::function<void(TokenStream&)> Tokens;
        int Shortfall; // the header's unpacked size below what the tokens produce
    };
    std::vector<Case> cases = {
        {"literals only", [](TokenStream&) {}, 0},
        {"escaped escapes after runs", [](TokenStream& s) {
             for (uint32_t run : {7u, 8u, 9u, 15u, 16u, 17u, 0u}) s.Literals(run), s.EscapedEscape();
         }, 0},
        {"matches after runs", [](TokenStream& s) {
             for (uint32_t run : {7u, 8u, 9u, 16u, 1u, 0u}) s.Literals(run), s.Match(5 + run, 16 + run);
             s.Literals(3);
         }, 0},
        {"long matches and wide distances", [](TokenStream& s) {
             s.Match(8195, 1);
             s.Match(36, 256);
             s.Match(300, 257);
             s.Match(35, 8000);
             s.Literals(2);
         }, 0},
        {"escape as the last byte", [](TokenStream& s) { s.Body.push_back(s.Escape); }, 0},
        {"distance byte missing", [](TokenStream& s) {
             s.Body.push_back(s.Escape);
             s.Code(1 << 3 | 1);
             s.Body.push_back(0);
         }, 0},
        {"extra length byte missing", [](TokenStream& s) {
             s.Body.push_back(s.Escape);
             s.Code(4);
         }, 0},
        {"three distance bytes code", [](TokenStream& s) {
             s.Body.push_back(s.Escape);
             s.Code(3);
             s.Body.insert(s.Body.end(), {0, 0, 0});
             s.Literals(20);
         }, 0},
        {"distance before the start", [](TokenStream& s) { s.Match(4, s.Produced + 1), s.Literals(20); }, 0},
        {"match past the unpacked size", [](TokenStream& s) { s.Match(40, 20); }, 1},
        {"literal past the unpacked size", [](TokenStream& s) { s.Match(40, 20), s.Literals(1); }, 1},
        {"match far past the unpacked size", [](TokenStream& s) { s.Match(8195, 3), s.Literals(30); }, 8000},
    };
    for (uint32_t distance = 1; distance <= 17; distance++) {
        for (uint32_t length : {4u, distance + 1, 2 * distance + 3, 33u, 70u}) {
            for (uint32_t after = 0; after <= 17; after++) {
                cases.push_back({"match " + std::to_string(length) + " long, " + std::to_string(distance) +
                                     " back, then " + std::to_string(after) + " literals",
                                 [=](TokenStream& s) { s.Match(length, distance), s.Literals(after); }, 0});
            }
        }
    }
    for (uint8_t escape : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
        for (const Case& c : cases) {
            for (uint32_t opening = 16; opening <= 56; opening++) {
                SCOPED_TRACE(testing::Message() << c.Name << ", escape " << int(escape) << ", " << opening
                                                << " literals first");
                TokenStream tokens{escape, {}};
                tokens.Literals(opening);
                c.Tokens(tokens);
                uint32_t size = tokens.Produced > uint32_t(c.Shortfall) ? tokens.Produced - c.Shortfall : 0;
                std::vector<uint8_t> stream = tokens.Finish(size);
                std::vector<uint8_t> plain;
                bool sound = PlainDecode(stream, &plain);
                std::vector<uint8_t> out(size + 64, 0xAB);
                int64_t result = Archive_DecodeLZBounded(stream.data(), stream.size(), out.data(), size);
                ASSERT_EQ(result, sound ? int64_t(size) : -1);
                if (sound) {
                    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
                }
                ASSERT_EQ(std::count(out.begin() + size, out.end(), 0xAB), 64);
                EXPECT_EQ(Archive_DecodeLZ(stream.data(), out.data()), sound ? size : ARCHIVE_LZ_DAMAGED);
            }
        }
    }
}

// The encoder looks back at most 1 MiB: a block of noise seen again up to
// exactly 1 MiB after its start is stored about once, one seen again 1 MiB and
// one byte, 1.5 MiB or 3 MiB after it is stored twice.
TEST(ArchiveLZ, RepeatsAreFoundWithinTheWindowOnly)
{
    const size_t block = 64 * 1024;
    for (size_t gap : {size_t(100) << 10, size_t(900) << 10, (size_t(1) << 20) - block, (size_t(1) << 20) - block + 1,
                       size_t(1536) << 10, size_t(3) << 20}) {
        SCOPED_TRACE(gap);
        std::vector<uint8_t> input = RandomBytes(block, 21);
        std::vector<uint8_t> filler = RandomBytes(gap, 22);
        std::vector<uint8_t> again(input.begin(), input.end());
        input.insert(input.end(), filler.begin(), filler.end());
        input.insert(input.end(), again.begin(), again.end());
        std::vector<uint8_t> packed = Pack(input);
        size_t stored = block + gap + (block + gap) / 128;
        if (block + gap <= (size_t(1) << 20)) {
            EXPECT_LT(packed.size(), stored + block / 16);
        } else {
            EXPECT_GT(packed.size(), block + gap + block);
        }
        std::vector<uint8_t> plain;
        ASSERT_TRUE(PlainDecode(packed, &plain));
        EXPECT_TRUE(plain == input);
    }
}

TEST(ArchiveLZ, DamagedStreamsFailWithoutWritingPastTheOutput)
{
    std::vector<uint8_t> input = TextBytes(5000, 4);
    std::vector<uint8_t> good = Pack(input);
    struct Damage {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Apply;
    };
    const Damage damages[] = {
        {"packed size past the buffer", [](std::vector<uint8_t>& s) { s[4] = 0xFF; s[5] = 0xFF; s[6] = 0x0F; }},
        {"packed size below the header", [](std::vector<uint8_t>& s) { s[4] = 3; s[5] = s[6] = s[7] = 0; }},
        {"unpacked size too small", [](std::vector<uint8_t>& s) { s[0] = 10; s[1] = s[2] = s[3] = 0; }},
        {"truncated body", [](std::vector<uint8_t>& s) { uint32_t n = uint32_t(s.size() - 40); memcpy(&s[4], &n, 4); }},
        {"distance before the start", [](std::vector<uint8_t>& s) {
             s[9] = s[8]; s[10] = uint8_t(s[8] == 0 ? 1 : 0); s[11] = 0xFF; }},
        {"three-byte width code", [](std::vector<uint8_t>& s) {
             uint8_t code = 3; if (code >= s[8]) code++; s[9] = s[8]; s[10] = code; }},
        {"escape at the very end", [](std::vector<uint8_t>& s) { s[s.size() - 1] = s[8]; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.Name);
        std::vector<uint8_t> stream = good;
        d.Apply(stream);
        std::vector<uint8_t> out(input.size() + 64, 0xAB);
        int64_t result = Archive_DecodeLZBounded(stream.data(), stream.size(), out.data(), input.size());
        EXPECT_EQ(result, -1);
        for (size_t i = input.size(); i < out.size(); i++) ASSERT_EQ(out[i], 0xAB);
    }
    // The header-bounded form reports damage with its own value.
    std::vector<uint8_t> stream = good;
    stream[9] = stream[8];
    stream[10] = uint8_t(stream[8] == 0 ? 1 : 0);
    stream[11] = 0xFF;
    std::vector<uint8_t> out(input.size());
    EXPECT_EQ(Archive_DecodeLZ(stream.data(), out.data()), ARCHIVE_LZ_DAMAGED);
    // A truncated buffer: every prefix fails rather than reading past it.
    for (size_t cut : {size_t(0), size_t(5), size_t(9), good.size() / 2, good.size() - 1}) {
        EXPECT_EQ(Archive_DecodeLZBounded(good.data(), cut, out.data(), out.size()), -1) << cut;
    }
    EXPECT_EQ(Archive_DecodeLZBounded(good.data(), good.size(), out.data(), out.size() - 1), -1);
}

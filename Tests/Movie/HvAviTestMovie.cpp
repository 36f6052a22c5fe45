// The uncompressed AVI writer of the movie tests and the patterns it draws.
// Rows are laid out as the platform's AVI readers expect: DIB rows bottom-up
// and padded to 4 bytes, YUY2 rows padded to 4 bytes, I420 planes with rows
// padded to 4 bytes and half sizes rounded up.
#include "HvWinAPI.h"

#include "HvAviTestMovie.h"

#include "../Core/HvCoreTestSupport.h"

#include <cstdio>
#include <cstring>

namespace HarvoTest {

namespace {

// Rounds a byte count up to a multiple of 4, so 5 gives 8 and 8 stays 8. It relies on integer
// division and expects a count that is not negative.
int Up4(int value)
{
    return (value + 3) / 4 * 4;
}

// Low byte first, as RIFF numbers are stored, whatever the byte order of the host.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Takes exactly four characters and no terminator, so a shorter name has to bring its own padding,
// as "AVI " does with its space.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Fills in a size field that was written as 0 at offset `at`, once everything it covers has been
// appended. The count leaves out the field itself and what precedes it: with the field at 4 and
// 1000 bytes written, it becomes 992.
void SetSize(std::vector<uint8_t>& out, size_t at)
{
    uint32_t size = static_cast<uint32_t>(out.size() - at - 4);
    memcpy(&out[at], &size, 4);
}

// The first letter lands in the lowest byte, so Put32 writes the letters back in reading order;
// "YUY2" is 0x32595559.
uint32_t FourCc(const char* tag)
{
    return static_cast<uint32_t>(tag[0]) | static_cast<uint32_t>(tag[1]) << 8 | static_cast<uint32_t>(tag[2]) << 16 |
           static_cast<uint32_t>(tag[3]) << 24;
}

// Adding 0.5 before the cast rounds positive values to the nearest level; results outside 0 to 255
// are then held at the ends instead of wrapping.
uint8_t Clamp(double value)
{
    int v = static_cast<int>(value + 0.5);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int BitCount(AVI_TEST_FORMAT format)
{
    // Indexed by the format value, so the order must follow the enum, as must the compression
    // table in MakeAviMovie. I420 averages 12 bits: 8 of luma plus two chroma planes at a quarter
    // of the resolution.
    static const int bits[] = {24, 32, 16, 12, 32};
    return bits[format];
}

} // namespace

// Stays within 16 to 215, inside the limited luma range. For x 10, y 5, frame 2 the sum is 74 and
// the result 90.
uint8_t PatternLuma(int x, int y, int frame)
{
    return static_cast<uint8_t>(16 + (x * 3 + y * 2 + frame * 17) % 200);
}

// Chroma moves slowly along a row and not at all down a column, so that a
// platform conversion between chroma layouts keeps it within a level.
uint8_t PatternU(int x, int frame)
{
    return static_cast<uint8_t>(100 + (x / 2 + frame * 5) % 50);
}

uint8_t PatternV(int x, int frame)
{
    return static_cast<uint8_t>(150 - (x / 2 + frame * 3) % 40);
}

// Full-range conversion: luma is used as it is and chroma is centred on 128. Y 90, U 113, V 141
// gives red 108, green 86, blue 63.
uint32_t Bt601(int y, int u, int v)
{
    uint8_t r = Clamp(y + 1.402 * (v - 128));
    uint8_t g = Clamp(y - 0.344 * (u - 128) - 0.714 * (v - 128));
    uint8_t b = Clamp(y + 1.772 * (u - 128));
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// Limited-range counterpart of Bt601: luma 16 maps to black and 235 to 255, hence the offset and
// the larger factors.
uint32_t Bt601Limited(int y, int u, int v)
{
    double luma = 1.164 * (y - 16);
    uint8_t r = Clamp(luma + 1.596 * (v - 128));
    uint8_t g = Clamp(luma - 0.391 * (u - 128) - 0.813 * (v - 128));
    uint8_t b = Clamp(luma + 2.018 * (u - 128));
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

uint8_t PatternAlpha(int x, int y, int frame)
{
    return static_cast<uint8_t>((x * 9 + y * 4 + frame * 30) & 255);
}

// The colour expected at a pixel, as 0xRRGGBB. For the YUV formats it is converted from the same
// luma and chroma that MakeAviFrame stores, so a change to those patterns reaches both sides. For
// RGB, green depends on the row and blue on the column, which makes flipped or shifted pictures
// differ.
uint32_t PatternRgb(AVI_TEST_FORMAT format, int x, int y, int frame)
{
    if (format == AVI_YUY2 || format == AVI_I420) {
        return Bt601(PatternLuma(x, y, frame), PatternU(x, frame), PatternV(x, frame));
    }
    uint32_t r = static_cast<uint32_t>((x + y) * 3 + frame * 11) & 255;
    uint32_t g = static_cast<uint32_t>(y * 7 + frame * 3) & 255;
    uint32_t b = static_cast<uint32_t>(x * 5 + frame * 20) & 255;
    return r << 16 | g << 8 | b;
}

std::vector<uint8_t> MakeAviFrame(const AVI_TEST_MOVIE& m, int frame)
{
    std::vector<uint8_t> out;
    int w = m.Width, h = m.Height;
    if (m.Format == AVI_RGB24 || m.Format == AVI_RGB32 || m.Format == AVI_RGB32_ALPHA) {
        int bytes = m.Format == AVI_RGB24 ? 3 : 4;
        int stride = Up4(w * bytes);
        out.assign(static_cast<size_t>(stride) * h, 0);
        for (int y = 0; y < h; y++) {
            // Picture row 0 goes to the last row of the buffer, because the DIB is bottom-up.
            uint8_t* row = &out[static_cast<size_t>(h - 1 - y) * stride];
            for (int x = 0; x < w; x++) {
                uint32_t c = PatternRgb(m.Format, x, y, frame);
                // Low byte first gives the blue, green, red order of a DIB.
                row[x * bytes] = static_cast<uint8_t>(c);
                row[x * bytes + 1] = static_cast<uint8_t>(c >> 8);
                row[x * bytes + 2] = static_cast<uint8_t>(c >> 16);
                if (bytes == 4) row[x * bytes + 3] = m.Format == AVI_RGB32_ALPHA ? PatternAlpha(x, y, frame) : 255;
            }
        }
    } else if (m.Format == AVI_YUY2) {
        int stride = Up4(w * 2);
        out.assign(static_cast<size_t>(stride) * h, 0);
        for (int y = 0; y < h; y++) {
            uint8_t* row = &out[static_cast<size_t>(y) * stride];
            // An odd width is rounded up to a whole pixel pair, the extra pixel repeating the last
            // luma. Both pixels of a pair write the same chroma bytes, since the patterns use x /
            // 2: x 4 and 5 both write offsets 9 and 11.
            for (int x = 0; x < (w + 1) / 2 * 2; x++) {
                row[x * 2] = PatternLuma(x < w ? x : w - 1, y, frame);
                row[(x & ~1) * 2 + 1] = PatternU(x, frame);
                row[(x & ~1) * 2 + 3] = PatternV(x, frame);
            }
        }
    } else {
        // The luma plane is given an even row count, as GStreamer lays it out.
        int lumaStride = Up4(w), chromaStride = Up4((w + 1) / 2), chromaRows = (h + 1) / 2;
        // For 5 x 3 the strides are 8 and 4 with 2 chroma rows, so luma takes 32 bytes, each
        // chroma plane 8, and the frame 48. The unused fourth luma row stays 0.
        size_t luma = static_cast<size_t>(lumaStride) * chromaRows * 2, chroma = static_cast<size_t>(chromaStride) * chromaRows;
        out.assign(luma + 2 * chroma, 0);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) out[static_cast<size_t>(y) * lumaStride + x] = PatternLuma(x, y, frame);
        }
        for (int y = 0; y < chromaRows; y++) {
            for (int c = 0; c < (w + 1) / 2; c++) {
                out[luma + static_cast<size_t>(y) * chromaStride + c] = PatternU(c * 2, frame);
                out[luma + chroma + static_cast<size_t>(y) * chromaStride + c] = PatternV(c * 2, frame);
            }
        }
    }
    return out;
}

// Builds the whole file in memory: headers, frames, then index. List sizes are written as 0 and
// set when each list ends. FramesPerSecond must not be 0, as it is a divisor.
std::vector<uint8_t> MakeAviMovie(const AVI_TEST_MOVIE& m)
{
    static const char* const compression[] = {nullptr, nullptr, "YUY2", "I420", nullptr};
    // A frame's size depends only on format and dimensions, so frame 0 stands for all of them in
    // the headers and the index.
    uint32_t frameBytes = static_cast<uint32_t>(MakeAviFrame(m, 0).size());
    uint32_t handler = compression[m.Format] != nullptr ? FourCc(compression[m.Format]) : 0;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);
    PutTag(out, "AVI ");
    PutTag(out, "LIST");
    size_t hdrl = out.size();
    Put32(out, 0);
    PutTag(out, "hdrl");
    PutTag(out, "avih");
    Put32(out, 56);
    // Microseconds per frame, cut to a whole number: 30 frames per second gives 33333. The stream
    // header holds the exact rate as 1 over FramesPerSecond.
    Put32(out, static_cast<uint32_t>(1000000 / m.FramesPerSecond));
    Put32(out, frameBytes * m.FramesPerSecond);
    Put32(out, 0);
    Put32(out, 0x10); // has an index
    Put32(out, static_cast<uint32_t>(m.Frames));
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, frameBytes);
    Put32(out, static_cast<uint32_t>(m.Width));
    Put32(out, static_cast<uint32_t>(m.Height));
    for (int i = 0; i < 4; i++) Put32(out, 0);
    PutTag(out, "LIST");
    size_t strl = out.size();
    Put32(out, 0);
    PutTag(out, "strl");
    PutTag(out, "strh");
    Put32(out, 56);
    PutTag(out, "vids");
    Put32(out, handler);
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, static_cast<uint32_t>(m.FramesPerSecond));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(m.Frames));
    Put32(out, frameBytes);
    Put32(out, 0xFFFFFFFFu);
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(m.Width));
    Put16(out, static_cast<uint16_t>(m.Height));
    PutTag(out, "strf");
    Put32(out, 40);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(m.Width));
    // A positive height marks RGB rows as bottom-up, matching MakeAviFrame.
    Put32(out, static_cast<uint32_t>(m.Height));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(BitCount(m.Format)));
    Put32(out, handler);
    Put32(out, frameBytes);
    for (int i = 0; i < 4; i++) Put32(out, 0);
    // The stream list is nested in the header list and both end here, so both sizes are taken
    // before anything else is appended.
    SetSize(out, strl);
    SetSize(out, hdrl);
    PutTag(out, "LIST");
    size_t movi = out.size();
    Put32(out, 0);
    PutTag(out, "movi");
    std::vector<uint32_t> offsets;
    const char* chunk = handler == 0 ? "00db" : "00dc";
    for (int f = 0; f < m.Frames; f++) {
        // Index offsets count from the "movi" tag, which follows the 4-byte size field; the first
        // frame is therefore at 4.
        offsets.push_back(static_cast<uint32_t>(out.size() - movi - 4));
        std::vector<uint8_t> data = MakeAviFrame(m, f);
        PutTag(out, chunk);
        Put32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        // RIFF chunks start on even offsets; the pad byte is not part of the chunk's own size.
        if (data.size() & 1) out.push_back(0);
    }
    // Closed before the index, which is a sibling of the frame list and not part of it.
    SetSize(out, movi);
    PutTag(out, "idx1");
    Put32(out, static_cast<uint32_t>(16 * m.Frames));
    for (int f = 0; f < m.Frames; f++) {
        PutTag(out, chunk);
        Put32(out, 0x10); // key frame
        Put32(out, offsets[f]);
        Put32(out, frameBytes);
    }
    SetSize(out, 4);
    return out;
}

// Replaces an existing file of that name. The path is returned even when the file could not be
// opened, so a caller cannot tell from the result.
std::wstring WriteTestFile(const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    std::wstring path = TestFolder() + L"\\" + name;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
}

} // namespace HarvoTest

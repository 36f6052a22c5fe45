// Base images: the library's own PNG decoder for non-interlaced images held
// whole in a memory stream. It walks the chunks through a bounded cursor,
// checking each chunk's CRC, inflates the image data with zlib in one pass
// into one scratch buffer, undoes the row filters and converts the rows into
// grey, palette, RGB or A8R8G8B8 images. Whatever it declines goes on to the
// libpng reader.
// No state.
// Calls: HvBaseImage, HvByteOrder.h, HvFile, zlib.
#include "HvBaseImage.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

#include <zlib.h>

namespace Harvo {

namespace {

const uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr int64_t PNG_MAX_SCRATCH = 0x7FFFFFFF;

// Grey samples of 1, 2 and 4 bits scaled to 8 bits: value x 255 / (2^depth - 1).
struct PNG_GRAY_EXPAND {
    uint8_t Table[3][16];
    constexpr PNG_GRAY_EXPAND() : Table()
    {
        for (int i = 0; i < 2; i++) Table[0][i] = static_cast<uint8_t>(i * 255);
        for (int i = 0; i < 4; i++) Table[1][i] = static_cast<uint8_t>(i * 85);
        for (int i = 0; i < 16; i++) Table[2][i] = static_cast<uint8_t>(i * 17);
    }
};
constexpr PNG_GRAY_EXPAND PNG_GRAY_EXPAND_TABLE;

struct PNG_CHUNK {
    const uint8_t* Data;
    uint32_t Length;
};

// What the first chunk walk found.
struct PNG_CHUNKS {
    PNG_CHUNK Header, Palette, Transparency;
    int HeaderCount, PaletteCount, DataCount;
};

// The stored CRC of a chunk against the one of its type and data.
bool CrcMatches(const uint8_t* type, uint32_t length)
{
    uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length) + 4);
    return crc == Bytes_ReadBE32(type + 4 + length);
}

// Calls visit(type, chunk) for each chunk from byte 8 up to IEND; false when a
// chunk runs past the block, a chunk's CRC is wrong (with checkCrc), or visit
// says stop with a failure.
template <typename VISIT>
bool WalkChunks(const uint8_t* data, uint64_t size, bool checkCrc, VISIT visit)
{
    uint64_t at = 8;
    while (at + 12 <= size) {
        uint32_t length = Bytes_ReadBE32(data + at);
        if (length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        if (checkCrc && !CrcMatches(type, length)) return false;
        if (memcmp(type, "IEND", 4) == 0) return true;
        int verdict = visit(type, PNG_CHUNK{data + at + 8, length});
        if (verdict < 0) return false;
        if (verdict > 0) return true;
        at += static_cast<uint64_t>(length) + 12;
    }
    return at == size;
}

struct PNG_DECODE {
    int Width, Height, Depth, ColorType;
    int Channels;
    size_t RowSize; // bytes of one filtered row after its filter-type byte
    int Step;       // bytes of one whole pixel, at least 1
    bool HasKey;
    uint16_t Key[3]; // grey, or red, green and blue, at the file's bit depth
};

uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Reconstructs one row in place; previous is the reconstructed row above, or null.
void Unfilter(int filter, uint8_t* row, const uint8_t* previous, size_t size, int step)
{
    for (size_t i = 0; i < size; i++) {
        int a = i >= static_cast<size_t>(step) ? row[i - step] : 0;
        int b = previous != nullptr ? previous[i] : 0;
        int c = previous != nullptr && i >= static_cast<size_t>(step) ? previous[i - step] : 0;
        int add = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
        row[i] = static_cast<uint8_t>(row[i] + add);
    }
}

// Sample i of a reconstructed row at the file's bit depth.
uint32_t Sample(const uint8_t* row, int depth, size_t i)
{
    if (depth == 16) return static_cast<uint32_t>(row[i * 2]) << 8 | row[i * 2 + 1];
    if (depth == 8) return row[i];
    size_t bit = i * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// A sample at the file's depth as an 8-bit level (grey levels below 8 bits are scaled).
uint8_t Level(uint32_t sample, int depth, bool scale)
{
    if (depth == 16) return static_cast<uint8_t>(sample >> 8);
    if (depth == 8 || !scale) return static_cast<uint8_t>(sample);
    return PNG_GRAY_EXPAND_TABLE.Table[depth == 1 ? 0 : depth == 2 ? 1 : 2][sample];
}

void ConvertRow(const PNG_DECODE& d, const uint8_t* row, uint8_t* out)
{
    int depth = d.Depth;
    for (int x = 0; x < d.Width; x++) {
        size_t s = static_cast<size_t>(x) * d.Channels;
        switch (d.ColorType) {
        case 0:
            if (!d.HasKey) {
                out[x] = Level(Sample(row, depth, s), depth, true);
            } else {
                uint32_t v = Sample(row, depth, s);
                uint8_t* p = out + x * 4;
                p[0] = p[1] = p[2] = Level(v, depth, true);
                p[3] = v == d.Key[0] ? 0 : 255;
            }
            break;
        case 3:
            out[x] = static_cast<uint8_t>(Sample(row, depth, s));
            break;
        case 2: {
            uint32_t r = Sample(row, depth, s), g = Sample(row, depth, s + 1), b = Sample(row, depth, s + 2);
            uint8_t* p = out + x * (d.HasKey ? 4 : 3);
            p[0] = Level(b, depth, false);
            p[1] = Level(g, depth, false);
            p[2] = Level(r, depth, false);
            if (d.HasKey) p[3] = r == d.Key[0] && g == d.Key[1] && b == d.Key[2] ? 0 : 255;
            break;
        }
        case 4: {
            uint8_t* p = out + x * 4;
            p[0] = p[1] = p[2] = Level(Sample(row, depth, s), depth, false);
            p[3] = Level(Sample(row, depth, s + 1), depth, false);
            break;
        }
        default: {
            uint8_t* p = out + x * 4;
            p[0] = Level(Sample(row, depth, s + 2), depth, false);
            p[1] = Level(Sample(row, depth, s + 1), depth, false);
            p[2] = Level(Sample(row, depth, s), depth, false);
            p[3] = Level(Sample(row, depth, s + 3), depth, false);
            break;
        }
        }
    }
}

// Checks the header and fills the decode record and the image's format; -1 for what this decoder does not take.
int Describe(const PNG_CHUNKS& c, PNG_DECODE* d, BASEIMAGE* image)
{
    if (c.HeaderCount != 1 || c.DataCount == 0 || c.Header.Length < 13) return -1;
    const uint8_t* h = c.Header.Data;
    uint32_t width = Bytes_ReadBE32(h), height = Bytes_ReadBE32(h + 4);
    d->Depth = h[8];
    d->ColorType = h[9];
    if (h[10] != 0 || h[11] != 0 || h[12] != 0) return -1;
    if (width == 0 || height == 0 || !BaseImage_SizeAllowed(width, height)) return -1;
    d->Width = static_cast<int>(width);
    d->Height = static_cast<int>(height);
    int depth = d->Depth;
    bool lowDepth = depth == 1 || depth == 2 || depth == 4;
    bool wideDepth = depth == 8 || depth == 16;
    COLOR_FORMAT_DESC& f = image->ColorData;
    const PNG_CHUNK& t = c.Transparency;
    d->HasKey = false;
    switch (d->ColorType) {
    case 0:
        if (!lowDepth && !wideDepth) return -1;
        d->Channels = 1;
        d->HasKey = t.Data != nullptr;
        if (d->HasKey) {
            if (t.Length != 2) return -1;
            // A key wider than the samples counts with its low bits only, as libpng takes it.
            d->Key[0] = static_cast<uint16_t>((t.Data[0] << 8 | t.Data[1]) & ((1 << depth) - 1));
            BaseImage_DescribeARGB8(&f);
        } else {
            BaseImage_DescribeGray8(&f);
        }
        break;
    case 2:
        if (!wideDepth) return -1;
        d->Channels = 3;
        d->HasKey = t.Data != nullptr;
        if (d->HasKey) {
            if (t.Length != 6) return -1;
            for (int i = 0; i < 3; i++) {
                d->Key[i] = static_cast<uint16_t>((t.Data[i * 2] << 8 | t.Data[i * 2 + 1]) & ((1 << depth) - 1));
            }
            BaseImage_DescribeARGB8(&f);
        } else {
            BaseImage_DescribeRGB8(&f);
        }
        break;
    case 3: {
        if (!lowDepth && depth != 8) return -1;
        const PNG_CHUNK& p = c.Palette;
        if (p.Data == nullptr || p.Length < 3) return -1;
        d->Channels = 1;
        int count = static_cast<int>(p.Length / 3 < 256 ? p.Length / 3 : 256);
        if (t.Data != nullptr && (t.Length == 0 || t.Length > static_cast<uint32_t>(count))) return -1;
        BaseImage_DescribePal8(&f, t.Data != nullptr);
        for (int i = 0; i < 256; i++) {
            uint32_t colour = i < count ? static_cast<uint32_t>(p.Data[i * 3] << 16 | p.Data[i * 3 + 1] << 8 |
                                                                p.Data[i * 3 + 2])
                                        : f.Palette[i] & 0xFFFFFFu;
            uint32_t alpha = t.Data == nullptr ? 0 : i < static_cast<int>(t.Length) ? t.Data[i] : 255;
            f.Palette[i] = colour | alpha << 24;
        }
        f.MaxPaletteNo = count - 1;
        break;
    }
    case 4:
    case 6:
        if (!wideDepth || t.Data != nullptr) return -1;
        d->Channels = d->ColorType == 4 ? 2 : 4;
        BaseImage_DescribeARGB8(&f);
        break;
    default:
        return -1;
    }
    int bitsPerPixel = depth * d->Channels;
    d->RowSize = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    d->Step = bitsPerPixel / 8 > 0 ? bitsPerPixel / 8 : 1;
    if (static_cast<int64_t>(d->Width) * f.PixelByte > 0x7FFFFFFF) return -1;
    image->Width = d->Width;
    image->Height = d->Height;
    image->Pitch = d->Width * f.PixelByte;
    return 0;
}

struct PNG_WORK {
    uint8_t* Scratch;
    uint8_t* Pixels;
    z_stream Zip;
    bool Inflating;
};

int Fail(PNG_WORK* w, BASEIMAGE* image)
{
    if (w->Inflating) inflateEnd(&w->Zip);
    if (w->Scratch != nullptr) Memory_Free(w->Scratch);
    if (w->Pixels != nullptr) Memory_Free(w->Pixels);
    image->GraphData = nullptr;
    return -1;
}

} // namespace

int BaseImage_DecodePngDirect(DATA_STREAM* stream, BASEIMAGE* image, int infoOnly)
{
    if (stream->Ops.Read != File_GetMemoryStreamOps()->Read) return -1;
    const MEMORY_STREAM* memory = reinterpret_cast<const MEMORY_STREAM*>(stream->Stream);
    const uint8_t* data = static_cast<const uint8_t*>(memory->Data);
    uint64_t size = memory->Size;
    if (size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) return -1;

    // A damaged chunk, and a palette or transparency chunk out of its place or
    // repeated, are left to libpng: it refuses the first kind and reads around
    // the others by rules of its own.
    PNG_CHUNKS chunks;
    memset(&chunks, 0, sizeof(chunks));
    bool walked = WalkChunks(data, size, true, [&](const uint8_t* type, PNG_CHUNK chunk) {
        if (memcmp(type, "IHDR", 4) == 0) {
            chunks.Header = chunk;
            chunks.HeaderCount++;
        } else if (memcmp(type, "PLTE", 4) == 0) {
            if (++chunks.PaletteCount > 1 || chunks.DataCount > 0 || chunks.Transparency.Data != nullptr) return -1;
            chunks.Palette = chunk;
        } else if (memcmp(type, "tRNS", 4) == 0) {
            if (chunks.Transparency.Data != nullptr || chunks.DataCount > 0) return -1;
            chunks.Transparency = chunk;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            chunks.DataCount++;
        }
        return 0;
    });
    if (!walked) return -1;
    PNG_DECODE d;
    if (Describe(chunks, &d, image) != 0) return -1;
    if (infoOnly) return 0;

    int64_t scratchBytes = static_cast<int64_t>(d.RowSize + 1) * d.Height;
    if (scratchBytes > PNG_MAX_SCRATCH ||
        static_cast<int64_t>(image->Pitch) * d.Height > PNG_MAX_SCRATCH) {
        return -1;
    }
    PNG_WORK w;
    memset(&w, 0, sizeof(w));
    w.Pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(image->Pitch) * d.Height, HV_HERE));
    w.Scratch = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(scratchBytes), HV_HERE));
    if (w.Pixels == nullptr || w.Scratch == nullptr || inflateInit(&w.Zip) != Z_OK) return Fail(&w, image);
    w.Inflating = true;
    w.Zip.next_out = w.Scratch;
    w.Zip.avail_out = static_cast<uInt>(scratchBytes);
    int result = Z_OK;
    walked = WalkChunks(data, size, false, [&](const uint8_t* type, PNG_CHUNK chunk) {
        if (memcmp(type, "IDAT", 4) != 0) return 0;
        w.Zip.next_in = const_cast<Bytef*>(chunk.Data);
        w.Zip.avail_in = chunk.Length;
        result = inflate(&w.Zip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) return 1;
        // Output that fills the whole scratch buffer before the stream ends is too long.
        if (result != Z_OK || (w.Zip.avail_out == 0 && w.Zip.avail_in != 0)) return -1;
        return 0;
    });
    if (!walked || result != Z_STREAM_END || w.Zip.total_out != static_cast<uLong>(scratchBytes)) {
        return Fail(&w, image);
    }
    inflateEnd(&w.Zip);
    w.Inflating = false;

    size_t stride = d.RowSize + 1;
    for (int y = 0; y < d.Height; y++) {
        uint8_t* row = w.Scratch + y * stride;
        int filter = row[0];
        if (filter > 4 && d.Depth >= 8) return Fail(&w, image);
        Unfilter(filter, row + 1, y > 0 ? row + 1 - stride : nullptr, d.RowSize, d.Step);
        ConvertRow(d, row + 1, w.Pixels + static_cast<ptrdiff_t>(y) * image->Pitch);
    }
    Memory_Free(w.Scratch);
    image->GraphData = w.Pixels;
    return 0;
}

} // namespace Harvo

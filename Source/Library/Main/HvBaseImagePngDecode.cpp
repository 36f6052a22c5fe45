// Base images: the library's own PNG decoder for non-interlaced images held
// whole in a memory stream. It walks the chunks through a bounded cursor,
// checking each chunk's CRC, inflates the image data with zlib in one pass
// through a strip of rows small enough to stay in the cache, and undoes the row
// filters and converts each strip into grey, palette, RGB or A8R8G8B8 rows by
// kernels made per pixel size, colour type and bit depth. Whatever it declines
// goes on to the libpng reader. No state.
// Calls: HvBaseImage, HvByteOrder.h, HvFile, zlib.
#include "HvBaseImage.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

#include <emmintrin.h>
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
    int p = b - c;
    int q = a - c;
    int pa = p < 0 ? -p : p;
    int pb = q < 0 ? -q : q;
    int pc = p + q < 0 ? -(p + q) : p + q;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Up adds the row above, sixteen bytes at a time.
void UnfilterUp(uint8_t* row, const uint8_t* previous, size_t size)
{
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    for (; i < size; i++) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
}

// Reconstructs one row of single-byte pixels in place from the reconstructed
// row above (zeros above the first row); the left neighbour of the first byte counts as 0.
void UnfilterBytes(int filter, uint8_t* row, const uint8_t* previous, size_t size)
{
    switch (filter) {
    case 1:
        for (size_t i = 1; i < size; i++) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
        break;
    case 2:
        UnfilterUp(row, previous, size);
        break;
    case 3:
        row[0] = static_cast<uint8_t>(row[0] + (previous[0] >> 1));
        for (size_t i = 1; i < size; i++) row[i] = static_cast<uint8_t>(row[i] + ((row[i - 1] + previous[i]) >> 1));
        break;
    case 4:
        row[0] = static_cast<uint8_t>(row[0] + previous[0]);
        for (size_t i = 1; i < size; i++) {
            row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - 1], previous[i], previous[i - 1]));
        }
        break;
    default:
        break;
    }
}

// One pixel of STEP bytes as 16-bit lanes, and back. Pixels of 3 and 6 bytes
// are put together in a register: a copy of that length goes through memory
// and stalls the next load.
template <int STEP>
__m128i LoadPixel(const uint8_t* p)
{
    uint64_t v = 0;
    if (STEP == 2 || STEP == 4 || STEP == 8) {
        memcpy(&v, p, STEP);
    } else {
        for (int k = 0; k < STEP; k++) v |= static_cast<uint64_t>(p[k]) << (8 * k);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
}

template <int STEP>
void StorePixel(uint8_t* p, __m128i v)
{
    uint64_t out = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
    if (STEP == 2 || STEP == 4 || STEP == 8) {
        memcpy(p, &out, STEP);
    } else {
        for (int k = 0; k < STEP; k++) p[k] = static_cast<uint8_t>(out >> (8 * k));
    }
}

__m128i Absolute(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i Choose(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The same for pixels of 2 to 8 bytes, whose channels are reconstructed side
// by side, one pixel at a time; the rows hold whole pixels.
template <int STEP>
void UnfilterPixels(int filter, uint8_t* row, const uint8_t* previous, size_t size)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    switch (filter) {
    case 1:
        for (size_t i = 0; i + STEP <= size; i += STEP) {
            a = _mm_and_si128(_mm_add_epi16(LoadPixel<STEP>(row + i), a), low);
            StorePixel<STEP>(row + i, a);
        }
        break;
    case 2:
        UnfilterUp(row, previous, size);
        break;
    case 3:
        for (size_t i = 0; i + STEP <= size; i += STEP) {
            __m128i b = LoadPixel<STEP>(previous + i);
            a = _mm_and_si128(_mm_add_epi16(LoadPixel<STEP>(row + i), _mm_srli_epi16(_mm_add_epi16(a, b), 1)), low);
            StorePixel<STEP>(row + i, a);
        }
        break;
    case 4:
        // Ties go to the left, then to the one above.
        for (size_t i = 0; i + STEP <= size; i += STEP) {
            __m128i b = LoadPixel<STEP>(previous + i);
            __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
            __m128i pa = Absolute(p), pb = Absolute(q), pc = Absolute(_mm_add_epi16(p, q));
            __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
            __m128i predictor = Choose(_mm_cmpeq_epi16(least, pa), a, Choose(_mm_cmpeq_epi16(least, pb), b, c));
            a = _mm_and_si128(_mm_add_epi16(LoadPixel<STEP>(row + i), predictor), low);
            StorePixel<STEP>(row + i, a);
            c = b;
        }
        break;
    default:
        break;
    }
}

typedef void (*PNG_UNFILTER)(int filter, uint8_t* row, const uint8_t* previous, size_t size);

// The reconstruction of rows whose whole pixels take step bytes.
PNG_UNFILTER UnfilterFor(int step)
{
    switch (step) {
    case 2: return UnfilterPixels<2>;
    case 3: return UnfilterPixels<3>;
    case 4: return UnfilterPixels<4>;
    case 6: return UnfilterPixels<6>;
    case 8: return UnfilterPixels<8>;
    default: return UnfilterBytes;
    }
}

// Sample i of a reconstructed row at the file's bit depth.
template <int DEPTH>
uint32_t Sample(const uint8_t* row, size_t i)
{
    if (DEPTH == 16) return static_cast<uint32_t>(row[i * 2]) << 8 | row[i * 2 + 1];
    if (DEPTH == 8) return row[i];
    size_t bit = i * DEPTH;
    return (row[bit / 8] >> (8 - DEPTH - bit % 8)) & ((1u << DEPTH) - 1);
}

// A sample at the file's depth as an 8-bit level (grey levels below 8 bits are scaled).
template <int DEPTH>
uint8_t Level(uint32_t sample, bool scale)
{
    if (DEPTH == 16) return static_cast<uint8_t>(sample >> 8);
    if (DEPTH == 8 || !scale) return static_cast<uint8_t>(sample);
    return PNG_GRAY_EXPAND_TABLE.Table[DEPTH == 1 ? 0 : DEPTH == 2 ? 1 : 2][sample];
}

// One reconstructed row of a colour type and bit depth into the output format.
template <int TYPE, int DEPTH>
void ConvertRow(const PNG_DECODE& d, const uint8_t* row, uint8_t* out)
{
    constexpr int CHANNELS = TYPE == 2 ? 3 : TYPE == 4 ? 2 : TYPE == 6 ? 4 : 1;
    for (int x = 0; x < d.Width; x++) {
        size_t s = static_cast<size_t>(x) * CHANNELS;
        if (TYPE == 0 && !d.HasKey) {
            out[x] = Level<DEPTH>(Sample<DEPTH>(row, s), true);
        } else if (TYPE == 0) {
            uint32_t v = Sample<DEPTH>(row, s);
            uint8_t* p = out + x * 4;
            p[0] = p[1] = p[2] = Level<DEPTH>(v, true);
            p[3] = v == d.Key[0] ? 0 : 255;
        } else if (TYPE == 3) {
            out[x] = static_cast<uint8_t>(Sample<DEPTH>(row, s));
        } else if (TYPE == 2) {
            uint32_t r = Sample<DEPTH>(row, s), g = Sample<DEPTH>(row, s + 1), b = Sample<DEPTH>(row, s + 2);
            uint8_t* p = out + x * (d.HasKey ? 4 : 3);
            p[0] = Level<DEPTH>(b, false);
            p[1] = Level<DEPTH>(g, false);
            p[2] = Level<DEPTH>(r, false);
            if (d.HasKey) p[3] = r == d.Key[0] && g == d.Key[1] && b == d.Key[2] ? 0 : 255;
        } else if (TYPE == 4) {
            uint8_t* p = out + x * 4;
            p[0] = p[1] = p[2] = Level<DEPTH>(Sample<DEPTH>(row, s), false);
            p[3] = Level<DEPTH>(Sample<DEPTH>(row, s + 1), false);
        } else {
            uint8_t* p = out + x * 4;
            p[0] = Level<DEPTH>(Sample<DEPTH>(row, s + 2), false);
            p[1] = Level<DEPTH>(Sample<DEPTH>(row, s + 1), false);
            p[2] = Level<DEPTH>(Sample<DEPTH>(row, s), false);
            p[3] = Level<DEPTH>(Sample<DEPTH>(row, s + 3), false);
        }
    }
}

typedef void (*PNG_CONVERT)(const PNG_DECODE& d, const uint8_t* row, uint8_t* out);

// Every colour type and bit depth the decoder takes, with its row conversion.
const struct {
    int Type, Depth;
    PNG_CONVERT Convert;
} PNG_CONVERTERS[] = {
    {0, 1, ConvertRow<0, 1>},  {0, 2, ConvertRow<0, 2>},  {0, 4, ConvertRow<0, 4>}, {0, 8, ConvertRow<0, 8>},
    {0, 16, ConvertRow<0, 16>}, {2, 8, ConvertRow<2, 8>},  {2, 16, ConvertRow<2, 16>}, {3, 1, ConvertRow<3, 1>},
    {3, 2, ConvertRow<3, 2>},  {3, 4, ConvertRow<3, 4>},  {3, 8, ConvertRow<3, 8>}, {4, 8, ConvertRow<4, 8>},
    {4, 16, ConvertRow<4, 16>}, {6, 8, ConvertRow<6, 8>},  {6, 16, ConvertRow<6, 16>},
};

PNG_CONVERT ConverterFor(int type, int depth)
{
    for (const auto& c : PNG_CONVERTERS) {
        if (c.Type == type && c.Depth == depth) return c.Convert;
    }
    return nullptr;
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

// The rows inflate into a strip of about this many bytes, which they are
// reconstructed and converted from while it is still in the cache.
constexpr size_t PNG_STRIP_BYTES = 1 << 16;

struct PNG_WORK {
    uint8_t* Strip;    // StripRows filtered rows, each with its filter-type byte
    uint8_t* Previous; // the last reconstructed row of the strip before, zeros above the first row
    uint8_t* Pixels;
    z_stream Zip;
    bool Inflating;
    size_t Stride; // bytes of one filtered row with its filter-type byte
    int StripRows;
    int Done; // rows reconstructed and converted
    PNG_UNFILTER Unfilter;
    PNG_CONVERT Convert;
};

int Fail(PNG_WORK* w, BASEIMAGE* image)
{
    if (w->Inflating) inflateEnd(&w->Zip);
    if (w->Strip != nullptr) Memory_Free(w->Strip);
    if (w->Previous != nullptr) Memory_Free(w->Previous);
    if (w->Pixels != nullptr) Memory_Free(w->Pixels);
    image->GraphData = nullptr;
    return -1;
}

// Rows the current strip holds: a whole strip, or what is left of the image.
int RowsInStrip(const PNG_WORK& w, const PNG_DECODE& d)
{
    return d.Height - w.Done < w.StripRows ? d.Height - w.Done : w.StripRows;
}

void StartStrip(PNG_WORK* w, const PNG_DECODE& d)
{
    w->Zip.next_out = w->Strip;
    w->Zip.avail_out = static_cast<uInt>(w->Stride * static_cast<size_t>(RowsInStrip(*w, d)));
}

// Reconstructs and converts the rows of the strip; false for a filter type
// the bit depth does not allow.
bool FinishStrip(PNG_WORK* w, const PNG_DECODE& d, int pitch)
{
    const int rows = RowsInStrip(*w, d);
    const uint8_t* above = w->Previous;
    for (int i = 0; i < rows; i++) {
        uint8_t* row = w->Strip + static_cast<size_t>(i) * w->Stride;
        int filter = row[0];
        if (filter > 4 && d.Depth >= 8) return false;
        w->Unfilter(filter, row + 1, above, d.RowSize);
        w->Convert(d, row + 1, w->Pixels + static_cast<ptrdiff_t>(w->Done + i) * pitch);
        above = row + 1;
    }
    memcpy(w->Previous, above, d.RowSize);
    w->Done += rows;
    return true;
}

// Inflates one IDAT chunk, finishing every strip it fills: 1 at the end of
// the stream, 0 for more, -1 on a failure.
int InflateChunk(PNG_WORK* w, const PNG_DECODE& d, int pitch, PNG_CHUNK chunk)
{
    w->Zip.next_in = const_cast<Bytef*>(chunk.Data);
    w->Zip.avail_in = chunk.Length;
    for (;;) {
        int result = inflate(&w->Zip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) return 1;
        if (result != Z_OK) return -1;
        if (w->Zip.avail_out != 0) return 0;
        // Output that fills the last strip before the stream ends is too long.
        if (w->Done + RowsInStrip(*w, d) == d.Height) return w->Zip.avail_in != 0 ? -1 : 0;
        if (!FinishStrip(w, d, pitch)) return -1;
        StartStrip(w, d);
        if (w->Zip.avail_in == 0) return 0;
    }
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
    w.Stride = d.RowSize + 1;
    w.StripRows = PNG_STRIP_BYTES / w.Stride > 0 ? static_cast<int>(PNG_STRIP_BYTES / w.Stride) : 1;
    if (w.StripRows > d.Height) w.StripRows = d.Height;
    w.Unfilter = UnfilterFor(d.Step);
    w.Convert = ConverterFor(d.ColorType, d.Depth);
    w.Pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(image->Pitch) * d.Height, HV_HERE));
    w.Strip = static_cast<uint8_t*>(Memory_Alloc(w.Stride * static_cast<size_t>(w.StripRows), HV_HERE));
    w.Previous = static_cast<uint8_t*>(Memory_AllocZero(d.RowSize, HV_HERE));
    if (w.Pixels == nullptr || w.Strip == nullptr || w.Previous == nullptr || w.Convert == nullptr ||
        inflateInit(&w.Zip) != Z_OK) {
        return Fail(&w, image);
    }
    w.Inflating = true;
    StartStrip(&w, d);
    int result = 0;
    walked = WalkChunks(data, size, false, [&](const uint8_t* type, PNG_CHUNK chunk) {
        if (memcmp(type, "IDAT", 4) != 0) return 0;
        result = InflateChunk(&w, d, image->Pitch, chunk);
        return result;
    });
    if (!walked || result != 1 || w.Zip.total_out != static_cast<uLong>(scratchBytes) ||
        !FinishStrip(&w, d, image->Pitch)) {
        return Fail(&w, image);
    }
    inflateEnd(&w.Zip);
    Memory_Free(w.Strip);
    Memory_Free(w.Previous);
    image->GraphData = w.Pixels;
    return 0;
}

} // namespace Harvo

// Base images: the library's own PNG decoder for non-interlaced images held
// whole in a memory stream. It walks the chunks through a bounded cursor,
// checking each chunk's CRC, inflates the image data with zlib in one pass
// into one scratch buffer, and then undoes the row filters and converts into
// grey, palette, RGB or A8R8G8B8 in one pass, by a row loop made per colour
// type, bit depth, transparency and filter type. Whatever it declines goes on
// to the libpng reader.
// No state.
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

// The filters of a row as the row loops take them; the first row, which has
// zeros above it, turns Up into None, Average into AVERAGE_FIRST and Paeth into Sub.
enum : int { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH, FILTER_AVERAGE_FIRST, FILTER_KINDS };

int FirstRowFilter(int filter)
{
    switch (filter) {
    case FILTER_UP: return FILTER_NONE;
    case FILTER_AVERAGE: return FILTER_AVERAGE_FIRST;
    case FILTER_PAETH: return FILTER_SUB;
    default: return filter;
    }
}

int Paeth(int a, int b, int c)
{
    int p = b - c;
    int q = a - c;
    int pa = p < 0 ? -p : p;
    int pb = q < 0 ? -q : q;
    int pc = p + q < 0 ? -(p + q) : p + q;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// What a filter adds to a byte whose reconstructed neighbours are a (left), b
// (above) and c (upper left).
template <int FILTER>
int Predict(int a, int b, int c)
{
    if (FILTER == FILTER_SUB) return a;
    if (FILTER == FILTER_UP) return b;
    if (FILTER == FILTER_AVERAGE) return (a + b) >> 1;
    if (FILTER == FILTER_AVERAGE_FIRST) return a >> 1;
    if (FILTER == FILTER_PAETH) return Paeth(a, b, c);
    return 0;
}

// Rows of 1, 2 and 4 bits, and 16-bit rows with a key (whose low bytes the key
// compares), are reconstructed in the scratch buffer itself: a is the byte one
// pixel before, b the byte one row earlier.
template <int FILTER>
void UnfilterInPlace(uint8_t* row, const uint8_t* above, size_t size, size_t step)
{
    for (size_t i = 0; i < size; i++) {
        int a = i >= step ? row[i - step] : 0;
        int b = FILTER == FILTER_UP || FILTER == FILTER_AVERAGE || FILTER == FILTER_PAETH ? above[i] : 0;
        int c = FILTER == FILTER_PAETH && i >= step ? above[i - step] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Predict<FILTER>(a, b, c));
    }
}

// Sample i of a reconstructed scratch row at the file's bit depth.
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

// One reconstructed scratch row of grey or palette samples below 8 bits, or
// of keyed 16-bit grey or RGB, into the output format.
template <int TYPE, int DEPTH, bool KEY>
void ConvertRow(const PNG_DECODE& d, const uint8_t* row, uint8_t* out)
{
    for (int x = 0; x < d.Width; x++) {
        if (TYPE == 3) {
            out[x] = static_cast<uint8_t>(Sample<DEPTH>(row, x));
        } else if (TYPE == 0 && !KEY) {
            out[x] = Level<DEPTH>(Sample<DEPTH>(row, x), true);
        } else if (TYPE == 0) {
            uint32_t v = Sample<DEPTH>(row, x);
            uint8_t* p = out + x * 4;
            p[0] = p[1] = p[2] = Level<DEPTH>(v, true);
            p[3] = v == d.Key[0] ? 0 : 255;
        } else {
            size_t s = static_cast<size_t>(x) * 3;
            uint32_t r = Sample<DEPTH>(row, s), g = Sample<DEPTH>(row, s + 1), b = Sample<DEPTH>(row, s + 2);
            uint8_t* p = out + x * 4;
            p[0] = Level<DEPTH>(b, false);
            p[1] = Level<DEPTH>(g, false);
            p[2] = Level<DEPTH>(r, false);
            p[3] = r == d.Key[0] && g == d.Key[1] && b == d.Key[2] ? 0 : 255;
        }
    }
}

// The output form of 8- and 16-bit rows: bytes per output pixel, and for each
// output byte the sample channel it holds (-1 for alpha made from the key).
template <int TYPE, bool KEY>
struct PNG_OUTPUT {
    static constexpr int CHANNELS = TYPE == 2 ? 3 : TYPE == 4 ? 2 : TYPE == 6 ? 4 : 1;
    static constexpr int BYTES = TYPE == 3 || (TYPE == 0 && !KEY) ? 1 : TYPE == 2 && !KEY ? 3 : 4;
    static constexpr int Channel(int byte)
    {
        return TYPE == 2 || TYPE == 6 ? (byte < 3 ? 2 - byte : TYPE == 6 ? 3 : -1)
               : byte < 3            ? 0
               : TYPE == 4           ? 1
                                     : -1;
    }
};

// The filtered high bytes of one pixel, in the output's byte order, as 16-bit lanes.
template <int TYPE, int DEPTH, bool KEY>
__m128i GatherPixel(const uint8_t* p)
{
    typedef PNG_OUTPUT<TYPE, KEY> FORM;
    uint64_t v = 0;
    for (int k = 0; k < FORM::BYTES; k++) {
        if (FORM::Channel(k) >= 0) v |= static_cast<uint64_t>(p[FORM::Channel(k) * (DEPTH / 8)]) << (8 * k);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
}

// One output pixel of 3 or 4 bytes as 16-bit lanes, and back. Pixels of 3
// bytes are put together in a register: a copy of that length goes through
// memory and stalls the next load.
template <int BYTES>
__m128i LoadPixel(const uint8_t* p)
{
    uint32_t v = 0;
    if (BYTES == 4) {
        memcpy(&v, p, 4);
    } else {
        for (int k = 0; k < BYTES; k++) v |= static_cast<uint32_t>(p[k]) << (8 * k);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}

template <int BYTES>
void StorePixel(uint8_t* p, __m128i v)
{
    uint32_t out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    if (BYTES == 4) {
        memcpy(p, &out, 4);
    } else {
        for (int k = 0; k < BYTES; k++) p[k] = static_cast<uint8_t>(out >> (8 * k));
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

// The predictor of a filter on the channels of one pixel side by side.
template <int FILTER>
__m128i PredictPixel(__m128i a, __m128i b, __m128i c)
{
    if (FILTER == FILTER_SUB) return a;
    if (FILTER == FILTER_UP) return b;
    if (FILTER == FILTER_AVERAGE) return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    if (FILTER == FILTER_AVERAGE_FIRST) return _mm_srli_epi16(a, 1);
    if (FILTER == FILTER_PAETH) {
        // Ties go to the left, then to the one above.
        __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
        __m128i pa = Absolute(p), pb = Absolute(q), pc = Absolute(_mm_add_epi16(p, q));
        __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        return Choose(_mm_cmpeq_epi16(least, pa), a, Choose(_mm_cmpeq_epi16(least, pb), b, c));
    }
    return _mm_setzero_si128();
}

// An 8- or 16-bit row reconstructed straight into the output pixels, its
// predictors read from the output image: the pixel just written and the
// pixel one pitch above, in the output's byte order. Output pixels of one
// byte go byte by byte, wider ones with their channels side by side.
template <int TYPE, int DEPTH, bool KEY, int FILTER>
void ReconstructRow(const PNG_DECODE& d, const uint8_t* in, uint8_t* out, const uint8_t* above)
{
    typedef PNG_OUTPUT<TYPE, KEY> FORM;
    constexpr int IN_STEP = FORM::CHANNELS * DEPTH / 8;
    constexpr bool READS_ABOVE = FILTER == FILTER_UP || FILTER == FILTER_AVERAGE || FILTER == FILTER_PAETH;
    if constexpr (FORM::BYTES == 1) {
        for (int x = 0; x < d.Width; x++) {
            int a = x > 0 ? out[x - 1] : 0;
            int b = READS_ABOVE ? above[x] : 0;
            int c = FILTER == FILTER_PAETH && x > 0 ? above[x - 1] : 0;
            out[x] = static_cast<uint8_t>(in[x * IN_STEP] + Predict<FILTER>(a, b, c));
        }
        return;
    }
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i key = _mm_setr_epi16(d.Key[TYPE == 2 ? 2 : 0], d.Key[TYPE == 2 ? 1 : 0], d.Key[0], 0, 0, 0, 0, 0);
    const __m128i opaque = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 0);
    const __m128i colour = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (int x = 0; x < d.Width; x++) {
        __m128i b = READS_ABOVE ? LoadPixel<FORM::BYTES>(above + x * FORM::BYTES) : _mm_setzero_si128();
        __m128i v = _mm_and_si128(_mm_add_epi16(GatherPixel<TYPE, DEPTH, KEY>(in + x * IN_STEP),
                                                PredictPixel<FILTER>(a, b, c)),
                                  low);
        if (KEY) {
            // Alpha is 0 where blue, green and red all equal the key.
            bool clear = (_mm_movemask_epi8(_mm_cmpeq_epi16(v, key)) & 0x3F) == 0x3F;
            v = _mm_or_si128(_mm_and_si128(v, colour), clear ? _mm_setzero_si128() : opaque);
        }
        StorePixel<FORM::BYTES>(out + x * FORM::BYTES, v);
        a = v;
        c = b;
    }
}

// One row of a colour type, bit depth, transparency and filter type: the
// scratch row (after its filter-type byte) and the one before it (null on the
// first row), and the output row and the one above it (null on the first row).
typedef void (*PNG_ROW)(const PNG_DECODE& d, uint8_t* in, const uint8_t* inAbove, uint8_t* out,
                        const uint8_t* outAbove);

template <int TYPE, int DEPTH, bool KEY, int FILTER>
void DecodeRow(const PNG_DECODE& d, uint8_t* in, const uint8_t* inAbove, uint8_t* out, const uint8_t* outAbove)
{
    if constexpr (DEPTH == 8 || (DEPTH == 16 && !KEY)) {
        ReconstructRow<TYPE, DEPTH, KEY, FILTER>(d, in, out, outAbove);
    } else {
        UnfilterInPlace<FILTER>(in, inAbove, d.RowSize, static_cast<size_t>(d.Step));
        ConvertRow<TYPE, DEPTH, KEY>(d, in, out);
    }
}

struct PNG_ROWS {
    int Type, Depth;
    bool Key;
    PNG_ROW Rows[FILTER_KINDS];
};

template <int TYPE, int DEPTH, bool KEY>
constexpr PNG_ROWS RowsOf()
{
    return {TYPE,
            DEPTH,
            KEY,
            {DecodeRow<TYPE, DEPTH, KEY, FILTER_NONE>, DecodeRow<TYPE, DEPTH, KEY, FILTER_SUB>,
             DecodeRow<TYPE, DEPTH, KEY, FILTER_UP>, DecodeRow<TYPE, DEPTH, KEY, FILTER_AVERAGE>,
             DecodeRow<TYPE, DEPTH, KEY, FILTER_PAETH>, DecodeRow<TYPE, DEPTH, KEY, FILTER_AVERAGE_FIRST>}};
}

// Every colour type, bit depth and transparency the decoder takes, with its row loops.
const PNG_ROWS PNG_ROW_TABLE[] = {
    RowsOf<0, 1, false>(),  RowsOf<0, 2, false>(),  RowsOf<0, 4, false>(), RowsOf<0, 8, false>(),
    RowsOf<0, 16, false>(), RowsOf<0, 1, true>(),   RowsOf<0, 2, true>(),  RowsOf<0, 4, true>(),
    RowsOf<0, 8, true>(),   RowsOf<0, 16, true>(),  RowsOf<2, 8, false>(), RowsOf<2, 16, false>(),
    RowsOf<2, 8, true>(),   RowsOf<2, 16, true>(),  RowsOf<3, 1, false>(), RowsOf<3, 2, false>(),
    RowsOf<3, 4, false>(),  RowsOf<3, 8, false>(),  RowsOf<3, 16, false>(), RowsOf<4, 8, false>(),
    RowsOf<4, 16, false>(), RowsOf<6, 8, false>(),  RowsOf<6, 16, false>(),
};

const PNG_ROWS* RowsFor(const PNG_DECODE& d)
{
    for (const PNG_ROWS& r : PNG_ROW_TABLE) {
        if (r.Type == d.ColorType && r.Depth == d.Depth && r.Key == d.HasKey) return &r;
    }
    return nullptr;
}

// A transparency key sample: the whole 16 bits at depth 16 (the high byte alone
// would make colours that differ from the key in their low byte clear too),
// else the low bits the samples have, as libpng takes them (encoders write
// 0xFF or 0xFFFF for the white of a 1-bit image, which would match nothing).
uint16_t KeySample(const uint8_t* field, int depth)
{
    return static_cast<uint16_t>((field[0] << 8 | field[1]) & ((1 << depth) - 1));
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
            if (t.Length < 2) return -1;
            d->Key[0] = KeySample(t.Data, depth);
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
            if (t.Length < 6) return -1;
            for (int i = 0; i < 3; i++) d->Key[i] = KeySample(t.Data + i * 2, depth);
            BaseImage_DescribeARGB8(&f);
        } else {
            BaseImage_DescribeRGB8(&f);
        }
        break;
    case 3: {
        // 16-bit indices are taken by their high byte, like 16-bit grey.
        if (!lowDepth && !wideDepth) return -1;
        const PNG_CHUNK& p = c.Palette;
        if (p.Data == nullptr || p.Length < 3) return -1;
        d->Channels = 1;
        int count = static_cast<int>(p.Length / 3 < 256 ? p.Length / 3 : 256);
        // The palette's 256 alpha bytes hold no more.
        if (t.Data != nullptr && t.Length > 256) return -1;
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
        // Their alpha is in the samples: a transparency chunk is not read.
        if (!wideDepth) return -1;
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

// Reconstructs and converts every row; false for a filter type an 8- or
// 16-bit row does not allow (rows below 8 bits take those as None).
bool DecodeRows(const PNG_DECODE& d, const PNG_ROWS& rows, uint8_t* scratch, uint8_t* pixels, int pitch)
{
    const size_t stride = d.RowSize + 1;
    for (int y = 0; y < d.Height; y++) {
        uint8_t* in = scratch + static_cast<size_t>(y) * stride;
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
        int filter = in[0];
        if (filter > FILTER_PAETH) {
            if (d.Depth >= 8) return false;
            filter = FILTER_NONE;
        }
        if (y == 0) {
            rows.Rows[FirstRowFilter(filter)](d, in + 1, nullptr, out, nullptr);
        } else {
            rows.Rows[filter](d, in + 1, in + 1 - stride, out, out - pitch);
        }
    }
    return true;
}

} // namespace

int BaseImage_DecodePngDirect(DATA_STREAM* stream, BASEIMAGE* image, int infoOnly)
{
    if (stream->Ops.Read != File_GetMemoryStreamOps()->Read) return -1;
    const MEMORY_STREAM* memory = reinterpret_cast<const MEMORY_STREAM*>(stream->Stream);
    const uint8_t* data = static_cast<const uint8_t*>(memory->Data);
    uint64_t size = memory->Size;
    if (size < 8 || memcmp(data, PNG_SIGNATURE, 8) != 0) return -1;

    // A damaged chunk is left to libpng, which refuses a damaged critical chunk
    // and drops a damaged ancillary one, where decoding it would show damaged
    // data as a picture. Chunks may come in any order; a later transparency
    // chunk replaces an earlier one.
    PNG_CHUNKS chunks;
    memset(&chunks, 0, sizeof(chunks));
    bool walked = WalkChunks(data, size, true, [&](const uint8_t* type, PNG_CHUNK chunk) {
        if (memcmp(type, "IHDR", 4) == 0) {
            chunks.Header = chunk;
            chunks.HeaderCount++;
        } else if (memcmp(type, "PLTE", 4) == 0) {
            if (++chunks.PaletteCount > 1) return -1;
            chunks.Palette = chunk;
        } else if (memcmp(type, "tRNS", 4) == 0) {
            chunks.Transparency = chunk;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            chunks.DataCount++;
        }
        return 0;
    });
    if (!walked) return -1;
    PNG_DECODE d = {};
    if (Describe(chunks, &d, image) != 0) return -1;
    if (infoOnly) return 0;

    int64_t scratchBytes = static_cast<int64_t>(d.RowSize + 1) * d.Height;
    if (scratchBytes > PNG_MAX_SCRATCH ||
        static_cast<int64_t>(image->Pitch) * d.Height > PNG_MAX_SCRATCH) {
        return -1;
    }
    const PNG_ROWS* rows = RowsFor(d);
    if (rows == nullptr) return -1;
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
        return result == Z_OK ? 0 : -1;
    });
    if (!walked || result != Z_STREAM_END || w.Zip.total_out != static_cast<uLong>(scratchBytes)) {
        return Fail(&w, image);
    }
    inflateEnd(&w.Zip);
    memset(&w.Zip, 0, sizeof(w.Zip));
    w.Inflating = false;
    if (!DecodeRows(d, *rows, w.Scratch, w.Pixels, image->Pitch)) return Fail(&w, image);
    Memory_Free(w.Scratch);
    image->GraphData = w.Pixels;
    return 0;
}

} // namespace Harvo

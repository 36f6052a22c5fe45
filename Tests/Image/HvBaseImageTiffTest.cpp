// The TIFF reader on files the tests encode through libtiff in memory (RGB,
// RGBA, grey, palette, CMYK, 16-bit samples, both byte orders, strips of several
// heights, uncompressed, LZW and deflate), on hand-built files without a
// rows-per-strip tag, and on damaged data; tiled files are left to the
// platform decoder.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A growing byte vector libtiff writes into and reads back from.
struct TIFF_SINK {
    // Holds the whole file image. Reads, writes and seeks all work on this vector, and it outlives
    // the libtiff handle because the caller owns the sink.
    Bytes Data;
    uint64_t Position = 0;
};

// The handle is the address of the TIFF_SINK passed to TIFFClientOpen, so that object must stay in
// place until TIFFClose returns.
TIFF_SINK* Sink(thandle_t handle)
{
    return static_cast<TIFF_SINK*>(handle);
}

tmsize_t SinkRead(thandle_t handle, void* buffer, tmsize_t size)
{
    TIFF_SINK* s = Sink(handle);
    // This check has to come before the subtraction below: with Position past the end, the
    // unsigned difference would wrap to a huge count. A result of 0 tells libtiff that the data
    // has ended.
    if (s->Position >= s->Data.size()) return 0;
    size_t n = std::min(static_cast<size_t>(size), s->Data.size() - static_cast<size_t>(s->Position));
    memcpy(buffer, s->Data.data() + s->Position, n);
    s->Position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t SinkWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    TIFF_SINK* s = Sink(handle);
    size_t end = static_cast<size_t>(s->Position) + static_cast<size_t>(size);
    // Grows only when the write passes the end, because libtiff seeks back to fill in the
    // directory offset in the header and the bytes after it must survive. A write that starts
    // beyond the end leaves a gap of zeros.
    if (end > s->Data.size()) s->Data.resize(end);
    memcpy(s->Data.data() + s->Position, buffer, static_cast<size_t>(size));
    s->Position = end;
    return size;
}

toff_t SinkSeek(thandle_t handle, toff_t offset, int whence)
{
    TIFF_SINK* s = Sink(handle);
    // An origin other than SEEK_CUR or SEEK_END counts from the start. The sum is made in signed
    // arithmetic so that a negative offset, which arrives in the unsigned toff_t, still moves
    // backwards.
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(s->Position)
                   : whence == SEEK_END ? static_cast<int64_t>(s->Data.size())
                                        : 0;
    // The position may land past the end without resizing anything; SinkRead then returns 0 and
    // SinkWrite extends the vector.
    s->Position = static_cast<uint64_t>(base + static_cast<int64_t>(offset));
    return s->Position;
}

// Nothing to release here: the bytes stay in the sink for EncodeTiff to return after TIFFClose.
int SinkClose(thandle_t)
{
    return 0;
}

toff_t SinkSize(thandle_t handle)
{
    return Sink(handle)->Data.size();
}

// A result of 0 says that the file cannot be mapped, so libtiff fetches its data through SinkRead
// and SinkSeek instead.
int SinkMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void SinkUnmap(thandle_t, void*, toff_t) {}

// One file to encode: samples are stored as the file holds them, row by row,
// 8-bit samples one byte each, 16-bit samples two bytes in host order.
struct TIFF_SPEC {
    const char* Name;
    uint32_t Width, Height;
    uint16_t Samples, Bits, Photometric, Compression;
    uint32_t RowsPerStrip; // 0: libtiff's default
    uint16_t ExtraSample;  // EXTRASAMPLE_* of a fourth sample
    bool BigEndian;
    uint32_t TileSize; // 0: striped
    bool Planar;       // each sample in planes of its own (strips only)
};

// The sample value of channel c at (x, y): a pattern that differs in every channel.
uint32_t Sample8(const TIFF_SPEC& s, uint32_t x, uint32_t y, uint32_t c)
{
    // The mask wraps the pattern into a byte: channel 1 at (2, 2) gives 74 + 182 + 53 + 11 = 320,
    // stored as 64.
    uint32_t v = (x * 37 + y * 91 + c * 53 + 11) & 0xFF;
    // Associated alpha means colours already multiplied by alpha, so they are scaled here before
    // storing. At (0, 0) red is 11 and alpha 170, giving 11 * 170 / 255 = 7. The recursion stops
    // after one step because channel 3 fails the c < 3 test.
    if (s.Samples == 4 && c < 3 && s.ExtraSample == EXTRASAMPLE_ASSOCALPHA) v = v * Sample8(s, x, y, 3) / 255;
    return v;
}

// The stored sample; 16-bit samples repeat the byte so that any narrowing gives it back.
uint32_t Sample(const TIFF_SPEC& s, uint32_t x, uint32_t y, uint32_t c)
{
    uint32_t v = Sample8(s, x, y, c);
    // Multiplying by 257 puts the same byte in both halves, 0x8B becoming 0x8B8B, so taking the
    // high byte or dividing by 257 both return 0x8B.
    return s.Bits == 16 ? v * 257 : v;
}

void PutSample(const TIFF_SPEC& s, uint8_t* at, uint32_t value)
{
    if (s.Bits == 8) {
        *at = static_cast<uint8_t>(value);
        return;
    }
    uint16_t wide = static_cast<uint16_t>(value);
    // The value goes in host order even for a big-endian file, since libtiff swaps 16-bit samples
    // itself when it writes. Copying bytes also avoids any alignment demand on the output address.
    memcpy(at, &wide, 2);
}

// A palette whose entry i is (i, 255 - i, i / 2) widened to 16 bits.
void FillColorMap(uint16_t* red, uint16_t* green, uint16_t* blue)
{
    for (int i = 0; i < 256; i++) {
        // TIFF colour maps hold 16-bit values, hence the factor 257. Entry 11 becomes (11, 244, 5)
        // times 257; halving before widening keeps blue equal to the i / 2 that Expected computes.
        red[i] = static_cast<uint16_t>(i * 257);
        green[i] = static_cast<uint16_t>((255 - i) * 257);
        blue[i] = static_cast<uint16_t>(i / 2 * 257);
    }
}

// Encodes one spec into memory and returns an empty vector when libtiff cannot open the sink or a
// write fails, so callers check for emptiness before trusting a result. The tags are set before
// the first tile or row is written, because libtiff fixes the layout at that point.
Bytes EncodeTiff(const TIFF_SPEC& s)
{
    TIFF_SINK sink;
    // The letter after w chooses the byte order of the file, b for big-endian and l for
    // little-endian, whatever the host uses.
    TIFF* tif = TIFFClientOpen("test", s.BigEndian ? "wb" : "wl", &sink, SinkRead, SinkWrite, SinkSeek, SinkClose,
                               SinkSize, SinkMap, SinkUnmap);
    if (tif == nullptr) return Bytes();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.Height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.Samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.Bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.Photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.Compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // The predictor tag belongs to the LZW and deflate codecs, so libtiff knows it only once the
    // compression has been set above.
    if (s.Compression != COMPRESSION_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (s.Photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // A fourth RGB sample must be declared as extra, and its kind tells a reader whether colours
    // are premultiplied. CMYK also has four samples, but there the fourth is an ink and needs no
    // such tag.
    if (s.Samples == 4 && s.Photometric == PHOTOMETRIC_RGB) {
        uint16_t extra = s.ExtraSample;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    uint16_t red[256], green[256], blue[256];
    if (s.Photometric == PHOTOMETRIC_PALETTE) {
        FillColorMap(red, green, blue);
        TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
    }
    size_t sampleBytes = s.Bits / 8;
    size_t pixelBytes = sampleBytes * s.Samples;
    // Fills a block of w by h whole pixels starting at (x0, y0), with zeros where the block
    // reaches beyond the picture. Tiles need this: a picture 40 wide in tiles of 16 has a last
    // column covering x 32 to 47, of which only 8 pixels exist.
    auto fill = [&](uint8_t* out, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                for (uint32_t c = 0; c < s.Samples; c++) {
                    bool inside = x0 + x < s.Width && y0 + y < s.Height;
                    uint32_t v = inside ? Sample(s, x0 + x, y0 + y, c) : 0;
                    PutSample(s, out + (y * w + x) * pixelBytes + c * sampleBytes, v);
                }
            }
        }
    };
    // Once a write fails, the short circuit skips the remaining writes, but control still reaches
    // TIFFClose, so the handle is released on failure too.
    bool ok = true;
    if (s.TileSize != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.TileSize);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.TileSize);
        Bytes tile(s.TileSize * s.TileSize * pixelBytes);
        for (uint32_t y = 0; y < s.Height; y += s.TileSize) {
            for (uint32_t x = 0; x < s.Width; x += s.TileSize) {
                fill(tile.data(), x, y, s.TileSize, s.TileSize);
                ok = ok && TIFFWriteTile(tif, tile.data(), x, y, 0, 0) >= 0;
            }
        }
    } else {
        // The default strip size is computed from the width, sample count and depth, so this call
        // has to follow those tags.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.RowsPerStrip != 0 ? s.RowsPerStrip : TIFFDefaultStripSize(tif, 0));
        Bytes row(s.Width * pixelBytes);
        Bytes plane(s.Width * sampleBytes);
        // Planes are written one after another, each taking its samples out of the whole pixels.
        for (uint16_t c = 0; c < (s.Planar ? s.Samples : 1); c++) {
            for (uint32_t y = 0; y < s.Height; y++) {
                fill(row.data(), 0, y, s.Width, 1);
                // Runs only for planar files; otherwise the interleaved row is written as it
                // stands.
                for (uint32_t x = 0; s.Planar && x < s.Width; x++) {
                    // For 16-bit RGBA, channel 2 of pixel 1 is copied from byte 1 * 8 + 2 * 2 = 12
                    // of the row to byte 2 of the plane.
                    memcpy(&plane[x * sampleBytes], &row[x * pixelBytes + c * sampleBytes], sampleBytes);
                }
                ok = ok && TIFFWriteScanline(tif, s.Planar ? plane.data() : row.data(), y, c) == 1;
            }
        }
    }
    // Closing writes the outstanding strip data and the directory, so sink.Data is a complete file
    // only after this call.
    TIFFClose(tif);
    return ok ? sink.Data : Bytes();
}

// What the reader makes of the pixel, as (r, g, b, a): straight alpha.
RGBA Expected(const TIFF_SPEC& s, uint32_t x, uint32_t y)
{
    // Works from the 8-bit pattern even for 16-bit files, because the reader is expected to narrow
    // them to the same bytes.
    auto eight = [&](uint32_t c) { return static_cast<int>(Sample8(s, x, y, c)); };
    if (s.Photometric == PHOTOMETRIC_PALETTE) {
        int i = eight(0);
        return RGBA{i, 255 - i, i / 2, 255};
    }
    if (s.Photometric == PHOTOMETRIC_MINISBLACK) return RGBA{eight(0), eight(0), eight(0), 255};
    if (s.Photometric == PHOTOMETRIC_SEPARATED) {
        // Inks darken, so both the ink and the black are inverted and multiplied. At (0, 0) the
        // samples are 11, 64, 117 and 170: k is 85, and the result is (81, 63, 46).
        int k = 255 - eight(3);
        return RGBA{k * (255 - eight(0)) / 255, k * (255 - eight(1)) / 255, k * (255 - eight(2)) / 255, 255};
    }
    if (s.Samples == 3) return RGBA{eight(0), eight(1), eight(2), 255};
    int a = eight(3);
    if (s.ExtraSample == EXTRASAMPLE_UNASSALPHA) return RGBA{eight(0), eight(1), eight(2), a};
    // Associated alpha is divided back out (to within 1: the reader rounds its own way).
    auto divided = [&](int v) { return a == 0 ? 0 : std::min(255, v * 255 / a); };
    // Divides the stored, already truncated colour rather than the original pattern value. At (0,
    // 0) red was 11, is stored as 7 with alpha 170, and comes back as 7 * 255 / 170 = 10. Alpha 0
    // gives colour 0, which avoids a division by zero.
    return RGBA{divided(eight(0)), divided(eight(1)), divided(eight(2)), a};
}

// Colours may differ by 1 to allow for rounding in the alpha and ink arithmetic; alpha itself is
// never recomputed, so it must match exactly.
bool Near(RGBA got, RGBA want)
{
    auto within1 = [](int g, int w) { return g - w <= 1 && w - g <= 1; };
    return within1(got.R, want.R) && within1(got.G, want.G) && within1(got.B, want.B) && got.A == want.A;
}

// Tests pick entries by index: 1 for a file of several LZW strips, 3 for the damage cases and 4
// for the header test with its 21 by 11 size. Add new layouts at the end or adjust those uses.
// Heights that do not divide evenly exercise a short last strip, such as 10 rows in strips of 4.
const TIFF_SPEC LAYOUTS[] = {
    {"rgb8 strips of 4", 7, 10, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 4, 0, false, 0, false},
    {"rgb8 lzw big-endian", 33, 9, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, 0, true, 0, false},
    {"rgba8 associated deflate", 17, 13, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 5, EXTRASAMPLE_ASSOCALPHA,
     false, 0, false},
    {"rgba8 unassociated lzw", 9, 6, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0, EXTRASAMPLE_UNASSALPHA, false, 0, false},
    {"grey8 deflate", 21, 11, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 3, 0, false, 0, false},
    {"palette8 one strip", 16, 16, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 16, 0, false, 0, false},
    {"cmyk8 lzw", 8, 6, 4, 8, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW, 4, 0, false, 0, false},
    {"rgb16 lzw", 11, 7, 3, 16, PHOTOMETRIC_RGB, COMPRESSION_LZW, 3, 0, false, 0, false},
    {"grey16 big-endian", 5, 8, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, 0, true, 0, false},
    {"rgba16 associated deflate", 6, 5, 4, 16, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 2, EXTRASAMPLE_ASSOCALPHA,
     false, 0, false},
    {"rgba16 unassociated lzw", 7, 5, 4, 16, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, EXTRASAMPLE_UNASSALPHA, false, 0, false},
    {"rgba16 unassociated planar big-endian", 6, 4, 4, 16, PHOTOMETRIC_RGB, COMPRESSION_NONE, 3, EXTRASAMPLE_UNASSALPHA,
     true, 0, true},
    {"rgba8 unassociated planar", 5, 3, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 0, EXTRASAMPLE_UNASSALPHA, false,
     0, true},
};

void ExpectPixels(const TIFF_SPEC& s, BASEIMAGE* image)
{
    // The size assertions leave this function before the loops, so PixelOf is not asked for pixels
    // outside a picture of the wrong size.
    ASSERT_EQ(image->Width, static_cast<int>(s.Width));
    ASSERT_EQ(image->Height, static_cast<int>(s.Height));
    int wrong = 0;
    for (uint32_t y = 0; y < s.Height; y++) {
        for (uint32_t x = 0; x < s.Width; x++) {
            RGBA want = Expected(s, x, y);
            RGBA got = PixelOf(image, static_cast<int>(x), static_cast<int>(y));
            // The counter rises only for a mismatch. The first three are printed and later ones
            // merely counted, so a badly decoded picture does not flood the log yet still fails
            // below.
            if (Near(got, want) || ++wrong > 3) continue;
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << testing::PrintToString(got) << " want "
                          << testing::PrintToString(want);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TiffReader, LayoutsReadBackAsARGB8)
{
    for (const TIFF_SPEC& s : LAYOUTS) {
        SCOPED_TRACE(s.Name);
        Bytes file = EncodeTiff(s);
        ASSERT_FALSE(file.empty());
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadTiff, file, image.get()), 0);
        EXPECT_EQ(image->Pitch, static_cast<int>(s.Width) * 4);
        EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
        ExpectPixels(s, image.get());
    }
}

TEST(TiffReader, DecoderChainReachesTheReader)
{
    const TIFF_SPEC& s = LAYOUTS[1];
    ImageHolder image;
    ASSERT_EQ(DecodeBytes(EncodeTiff(s), image.get()), 0);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    ExpectPixels(s, image.get());
}

TEST(TiffReader, HeaderOnlyGivesSizeAndFormatWithoutPixels)
{
    ImageHolder image;
    ASSERT_EQ(ReadWith(BaseImage_ReadTiff, EncodeTiff(LAYOUTS[4]), image.get(), 1), 0);
    EXPECT_EQ(image->Width, 21);
    EXPECT_EQ(image->Height, 11);
    // The pitch describes the decoded ARGB8 form, 21 * 4, although the file stores one grey byte
    // per pixel.
    EXPECT_EQ(image->Pitch, 84);
    EXPECT_TRUE(BaseImage_IsExactARGB8(&image->ColorData));
    EXPECT_EQ(image->GraphData, nullptr);
}

TEST(TiffReader, TiledFilesReadBackThroughTheChain)
{
    TIFF_SPEC tiled = {"rgb8 tiled", 40, 24, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0, 0, false, 16, false};
    Bytes file = EncodeTiff(tiled);
    ASSERT_FALSE(file.empty());
    ImageHolder alone;
    EXPECT_EQ(ReadWith(BaseImage_ReadTiff, file, alone.get()), -1) << "left to the platform decoder";
    EXPECT_EQ(alone->GraphData, nullptr);
    ImageHolder chained;
    ASSERT_EQ(DecodeBytes(file, chained.get()), 0);
    ASSERT_EQ(chained->Width, 40);
    ASSERT_EQ(chained->Height, 24);
    int wrong = 0;
    for (uint32_t y = 0; y < tiled.Height; y++) {
        for (uint32_t x = 0; x < tiled.Width; x++) {
            RGBA want = Expected(tiled, x, y);
            RGBA got = PixelOf(chained.get(), static_cast<int>(x), static_cast<int>(y));
            // LZW is lossless and the file has no alpha arithmetic, so colours must match exactly.
            // Alpha is not compared: Expected says 255, while a format without alpha bits reads as
            // 0.
            if (got.R != want.R || got.G != want.G || got.B != want.B) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A little-endian grey file built by hand: one IFD of SHORT and LONG entries
// after the pixels (at most 4096 of them), with the rows-per-strip entry only
// when given.
Bytes HandMadeGrey(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint32_t stripOffset = 8)
{
    // The product is taken in 64 bits because 70000 * 70000 exceeds 32 bits. The cap lets the
    // directory claim such a size while the file itself stays small.
    Bytes pixels(std::min<uint64_t>(static_cast<uint64_t>(width) * height, 4096));
    for (uint32_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    uint32_t stripBytes = static_cast<uint32_t>(pixels.size());
    struct ENTRY {
        uint16_t Tag, Type;
        uint32_t Value;
    };
    std::vector<ENTRY> entries = {{256, 4, width}, {257, 4, height}, {258, 3, 8},          {259, 3, 1},
                                  {262, 3, 1},     {273, 4, stripOffset}, {277, 3, 1}};
    // Directory entries must be in ascending tag order, so this optional one is added between 277
    // and 279.
    if (rowsPerStrip != 0) entries.push_back({278, 4, rowsPerStrip});
    entries.push_back({279, 4, stripBytes});
    ByteWriter w;
    // The directory starts right behind the 8-byte header and the pixels, at offset 23 for a 3 x 5
    // picture. The default stripOffset of 8 points at those same pixels.
    w.Text("II").U16(42).U32(8 + static_cast<uint32_t>(pixels.size()));
    w.Raw(pixels);
    w.U16(static_cast<uint32_t>(entries.size()));
    for (const ENTRY& e : entries) {
        w.U16(e.Tag).U16(e.Type).U32(1);
        if (e.Type == 3) {
            // The value field is four bytes wide; in a little-endian file a SHORT takes the first
            // two and the rest is padding.
            w.U16(e.Value).U16(0);
        } else {
            w.U32(e.Value);
        }
    }
    // A next-directory offset of 0 marks this directory as the last.
    w.U32(0);
    return w.Data;
}

TEST(TiffReader, MissingOrOversizedRowsPerStripReadsOneStrip)
{
    // 0 leaves the entry out and 1000 far exceeds the 5 rows; in both cases the single strip has
    // to supply the whole picture.
    for (uint32_t rowsPerStrip : {0u, 1000u}) {
        SCOPED_TRACE(rowsPerStrip);
        ImageHolder image;
        ASSERT_EQ(ReadWith(BaseImage_ReadTiff, HandMadeGrey(3, 5, rowsPerStrip), image.get()), 0);
        ASSERT_EQ(image->Width, 3);
        ASSERT_EQ(image->Height, 5);
        for (int i = 0; i < 15; i++) {
            int v = (i * 7 + 1) & 0xFF;
            EXPECT_EQ(PixelOf(image.get(), i % 3, i / 3), (RGBA{v, v, v, 255})) << "pixel " << i;
        }
    }
}

// The file with every byte of its last strip set to 0xFF, which no LZW
// decoder accepts; empty when the file cannot be reopened.
Bytes WithLastStripJammed(const Bytes& file)
{
    TIFF_SINK sink;
    sink.Data = file;
    TIFF* tif = TIFFClientOpen("test", "r", &sink, SinkRead, SinkWrite, SinkSeek, SinkClose, SinkSize, SinkMap,
                               SinkUnmap);
    if (tif == nullptr) return Bytes();
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    uint32_t strips = TIFFNumberOfStrips(tif);
    Bytes jammed;
    // More than one strip is required so that the strips before the damaged one still decode, and
    // the failure comes after part of the picture has been read.
    if (strips > 1 && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) &&
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts)) {
        jammed = file;
        // The offset and count arrays belong to libtiff and are gone after TIFFClose, so they are
        // used before it. For LAYOUTS[1], 9 rows in strips of 2 make 5 strips, and the fifth,
        // holding one row, is overwritten.
        memset(jammed.data() + offsets[strips - 1], 0xFF, static_cast<size_t>(counts[strips - 1]));
    }
    TIFFClose(tif);
    return jammed;
}

TEST(TiffReader, DamagedDataIsRefused)
{
    Bytes good = EncodeTiff(LAYOUTS[3]);
    // Guards the slices below, which take the first 8 bytes and drop the last 20, and also catches
    // an encoder that returned nothing.
    ASSERT_GT(good.size(), 64u);
    Bytes bitFlipped = good;
    // Starting at byte 8 leaves the header whole, so the file still begins as a TIFF; from there
    // every third byte up to the middle is changed.
    for (size_t i = 8; i < bitFlipped.size() / 2; i += 3) bitFlipped[i] ^= 0x5A;
    struct CASE {
        const char* Name;
        Bytes Data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'I'}},
        {"no byte-order mark", {'X', 'X', 42, 0, 8, 0, 0, 0}},
        {"bad magic number", {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}},
        {"header only", Bytes(good.begin(), good.begin() + 8)},
        {"directory cut off", Bytes(good.begin(), good.end() - 20)},
        {"zero width", HandMadeGrey(0, 5, 5)},
        {"zero height", HandMadeGrey(3, 0, 0)},
        {"pixel block too large", HandMadeGrey(70000, 70000, 1)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        // These faults lie in the header or directory, so the read has to fail even when no pixels
        // are requested. The second list damages only pixel data and is therefore tried with full
        // reads alone.
        for (int headerOnly : {0, 1}) {
            ImageHolder image;
            EXPECT_EQ(ReadWith(BaseImage_ReadTiff, c.Data, image.get(), headerOnly), -1);
            EXPECT_EQ(image->GraphData, nullptr);
        }
    }
    // Pixel data that cannot be decoded or read whole fails the read too.
    uint32_t fileSize = static_cast<uint32_t>(HandMadeGrey(3, 5, 5).size());
    struct DATA_CASE {
        const char* Name;
        Bytes Data;
    } damaged[] = {
        {"scrambled LZW codes", bitFlipped},
        {"last of several strips undecodable", WithLastStripJammed(EncodeTiff(LAYOUTS[1]))},
        {"strip outside the file", HandMadeGrey(3, 5, 5, 100000)},
        {"strip running past the end", HandMadeGrey(3, 5, 5, fileSize - 7)},
    };
    for (const DATA_CASE& c : damaged) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Data.empty());
        ImageHolder image;
        EXPECT_EQ(ReadWith(BaseImage_ReadTiff, c.Data, image.get()), -1);
        EXPECT_EQ(image->GraphData, nullptr);
        EXPECT_EQ(image->Width, 0) << "a failed read leaves the record clear";
    }
}

} // namespace

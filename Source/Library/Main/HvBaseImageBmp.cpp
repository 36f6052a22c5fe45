// Base images: the BMP reader (Windows, OS/2 1.x and 2.x headers, files and
// bare DIBs; uncompressed 1- to 32-bit, RLE8, RLE4 and bit fields with or
// without alpha), the format of bit-field DIBs in memory, and the BMP writer
// (8-bit palette or 24-bit files; channel formats through an A8R8G8B8 copy).
// No state.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImageLoad, HvBaseImagePixel,
// HvByteOrder.h, HvFile.
#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr size_t CORE_HEADER_BYTES = 12;   // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr size_t INFO_HEADER_BYTES = 40;
constexpr size_t MAX_HEADER_BYTES = 124;   // the version 5 header
constexpr int64_t MAX_PIXEL_BYTES = INT_MAX;
constexpr uint32_t BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3, BMP_ALPHABITFIELDS = 6;

// The parsed headers of a file (or of a DIB without a file header).
struct BMP_HEADER {
    int64_t DataOffset;
    int Width, FileHeight;
    int BitCount;
    uint32_t Compression;
    uint32_t Masks[4]; // red, green, blue, alpha
    int PaletteEntries;
    uint32_t Palette[256];
    bool Signed; // the file starts with "BM"
};

struct BMP_READ {
    uint8_t* Data;   // the pixel data from the data offset on, padded to the rows' size
    size_t DataSize; // bytes that came from the file
    uint8_t* Pixels;
    int Width, Height, FileHeight;
    int BitCount;
    int64_t RowSize;
    bool Signed;
};

void FreeRead(BMP_READ* r)
{
    if (r->Data != nullptr) Memory_Free(r->Data);
    if (r->Pixels != nullptr) Memory_Free(r->Pixels);
    r->Data = r->Pixels = nullptr;
}

// A file with the "BM" signature that cannot be decoded is refused; a
// headerless DIB is only guessed at and lets the next reader try.
int Fail(BMP_READ* r)
{
    FreeRead(r);
    return r->Signed ? IMAGE_READER_REFUSED : -1;
}

bool ValidHeaderSize(uint32_t size)
{
    return size == CORE_HEADER_BYTES || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

int ReadHeaderFields(DATA_STREAM* stream, int64_t streamSize, BMP_HEADER* h);

// Reads the headers, masks and palette through the stream. A file header
// "BM" gives the data offset; without one the stream may start with the info
// header of a DIB, whose pixels follow its masks and palette. -1 when the
// data is no bitmap, IMAGE_READER_REFUSED when a file with the "BM"
// signature has header fields that contradict the format.
int ReadHeaders(DATA_STREAM* stream, int64_t streamSize, BMP_HEADER* h)
{
    int result = ReadHeaderFields(stream, streamSize, h);
    return result == 0 || !h->Signed ? result : IMAGE_READER_REFUSED;
}

int ReadHeaderFields(DATA_STREAM* stream, int64_t streamSize, BMP_HEADER* h)
{
    const STREAM_OPS& ops = stream->Ops;
    uintptr_t s = stream->Stream;
    memset(h, 0, sizeof(*h));
    uint8_t file[FILE_HEADER_BYTES];
    if (ops.Read(file, FILE_HEADER_BYTES, 1, s) != 1) return -1;
    bool hasFileHeader = file[0] == 'B' && file[1] == 'M';
    h->Signed = hasFileHeader;
    int64_t infoStart = hasFileHeader ? static_cast<int64_t>(FILE_HEADER_BYTES) : 0;
    uint32_t headerSize = hasFileHeader ? 0 : Bytes_ReadLE32(file);
    if (!hasFileHeader && headerSize != INFO_HEADER_BYTES && headerSize != 108 && headerSize != 124) return -1;
    uint8_t info[MAX_HEADER_BYTES] = {};
    ops.Seek(s, infoStart, SEEK_SET);
    if (ops.Read(info, 4, 1, s) != 1) return -1;
    headerSize = Bytes_ReadLE32(info);
    if (!ValidHeaderSize(headerSize) || ops.Read(info + 4, headerSize - 4, 1, s) != 1) return -1;
    bool core = headerSize == CORE_HEADER_BYTES;
    h->Width = core ? Bytes_ReadLE16(info + 4) : static_cast<int32_t>(Bytes_ReadLE32(info + 4));
    h->FileHeight = core ? Bytes_ReadLE16(info + 6) : static_cast<int32_t>(Bytes_ReadLE32(info + 8));
    h->BitCount = core ? Bytes_ReadLE16(info + 10) : Bytes_ReadLE16(info + 14);
    h->Compression = core ? BMP_RGB : Bytes_ReadLE32(info + 16);
    int bits = h->BitCount;
    bool knownBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // The plane count is not read: a file that gets it wrong still holds its picture.
    if (!knownBits || h->Width <= 0 || h->FileHeight == 0 || h->FileHeight == INT_MIN) return -1;
    // OS/2 2.x headers number their own Huffman and RLE24 codings 3 and 4.
    bool os2 = headerSize > INFO_HEADER_BYTES && headerSize <= 64;
    uint32_t c = h->Compression;
    bool fields = c == BMP_BITFIELDS || c == BMP_ALPHABITFIELDS;
    // Run-length files decode by their compression whatever bit count they declare.
    bool runLength = c == BMP_RLE8 || c == BMP_RLE4;
    if (!runLength && (fields ? (bits != 16 && bits != 32) || os2 : c != BMP_RGB)) {
        return -1;
    }
    int64_t at = infoStart + headerSize;
    if (fields) {
        // Headers of 52 bytes and more hold the masks; a 40-byte header is followed by them.
        int count = c == BMP_ALPHABITFIELDS ? 4 : 3;
        uint8_t masks[16] = {};
        if (headerSize >= 52) {
            memcpy(masks, info + 40, headerSize >= 56 ? 16 : 12);
        } else {
            if (ops.Read(masks, static_cast<size_t>(count) * 4, 1, s) != 1) return -1;
            at += count * 4;
        }
        for (int i = 0; i < 4; i++) h->Masks[i] = Bytes_ReadLE32(masks + i * 4);
    }
    int64_t dataOffset = hasFileHeader ? static_cast<int64_t>(Bytes_ReadLE32(file + 10)) : -1;
    if (bits <= 8) {
        // A palette file always brings 2^bits entries from behind the header (entries past the
        // colours it uses hold whatever follows them); a short read is taken as far as it goes.
        int entryBytes = core ? 3 : 4;
        int64_t count = int64_t(1) << bits;
        uint8_t entries[256 * 4] = {};
        if (ops.Read(entries, 1, static_cast<size_t>(count * entryBytes), s) == 0) return -1;
        for (int i = 0; i < count; i++) {
            const uint8_t* e = entries + i * entryBytes;
            h->Palette[i] = static_cast<uint32_t>(e[0] | e[1] << 8 | e[2] << 16);
        }
        h->PaletteEntries = static_cast<int>(count);
        // Without a file header the pixels follow the colours the DIB declares.
        int64_t declared = core || headerSize < 36 ? 0 : Bytes_ReadLE32(info + 32);
        at += (declared != 0 ? declared : count) * entryBytes;
    }
    h->DataOffset = dataOffset >= 0 ? dataOffset : at;
    return h->DataOffset <= streamSize ? 0 : -1;
}

// The file row of output row y: the last file row first for bottom-up files.
int64_t FileRowOf(const BMP_READ& r, int y)
{
    return r.FileHeight > 0 ? r.Height - 1 - y : y;
}

void UnpackBits(BMP_READ* r, int bits, int pitch)
{
    int perByte = 8 / bits;
    int mask = (1 << bits) - 1;
    for (int y = 0; y < r->Height; y++) {
        const uint8_t* s = r->Data + FileRowOf(*r, y) * r->RowSize;
        uint8_t* d = r->Pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < r->Width; x++) {
            int shift = 8 - bits - (x % perByte) * bits;
            d[x] = static_cast<uint8_t>((s[x / perByte] >> shift) & mask);
        }
    }
}

// Decodes RLE8 (nibbles 0) or RLE4 codes from the file data through a bounded
// cursor. A code that writes outside the image, and data that ends before
// the last row without an end-of-bitmap code, make the stream broken: -1.
int DecodeRle(BMP_READ* r, int nibbles, int pitch)
{
    const uint8_t* data = r->Data;
    size_t end = r->DataSize;
    size_t at = 0;
    int64_t x = 0;
    int64_t row = 0;
    auto put = [&](int value) {
        if (x >= r->Width || row >= r->Height) return false;
        int64_t y = r->FileHeight > 0 ? r->Height - 1 - row : row;
        r->Pixels[y * pitch + x] = static_cast<uint8_t>(value);
        x++;
        return true;
    };
    while (at + 2 <= end) {
        int first = data[at];
        int second = data[at + 1];
        at += 2;
        if (first > 0) {
            for (int i = 0; i < first; i++) {
                if (!put(nibbles ? (i % 2 == 0 ? second >> 4 : second & 15) : second)) return -1;
            }
        } else if (second == 0) {
            x = 0;
            row++;
        } else if (second == 1) {
            return 0;
        } else if (second == 2) {
            if (at + 2 > end) return -1;
            x += data[at];
            row += data[at + 1];
            at += 2;
            if (x > r->Width || row > r->Height) return -1;
        } else {
            size_t bytes = nibbles ? (static_cast<size_t>(second) + 1) / 2 : static_cast<size_t>(second);
            if (at + bytes > end) return -1;
            for (int i = 0; i < second; i++) {
                int value = nibbles ? (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 15) : data[at + i];
                if (!put(value)) return -1;
            }
            at += bytes;
            if (at % 2 != 0) at++;
        }
    }
    return row >= r->Height - 1 ? 0 : -1;
}

// Rows in top-down order: the file data itself for top-down files, else a reversed copy.
int TopDownRows(BMP_READ* r)
{
    if (r->FileHeight <= 0) {
        r->Pixels = r->Data;
        r->Data = nullptr;
        return 0;
    }
    size_t rowSize = static_cast<size_t>(r->RowSize);
    r->Pixels = static_cast<uint8_t*>(Memory_Alloc(rowSize * r->Height, HV_HERE));
    if (r->Pixels == nullptr) return -1;
    for (int y = 0; y < r->Height; y++) {
        memcpy(r->Pixels + y * rowSize, r->Data + FileRowOf(*r, y) * rowSize, rowSize);
    }
    return 0;
}

void CopyPalette(COLOR_FORMAT_DESC* format, const BMP_HEADER& h, int highest)
{
    BaseImage_DescribePal8KeepPalette(format);
    for (int i = 0; i < h.PaletteEntries; i++) format->Palette[i] = h.Palette[i];
    format->MaxPaletteNo = highest;
}

struct BITFIELD_LAYOUT {
    uint32_t Red, Green, Blue;
    int Bits;
};

const BITFIELD_LAYOUT BITFIELD_LAYOUTS[] = {
    {0xFF000000u, 0xFF0000, 0xFF00, 32},
    {0xFF0000, 0xFF00, 0xFF, 32},
    {0xF800, 0x7E0, 0x1F, 16},
    {0x7C00, 0x3E0, 0x1F, 16},
};

// Masks that each cover one run of bits inside the pixel and do not overlap.
bool MasksUsable(const uint32_t* masks, int bits)
{
    uint64_t limit = (uint64_t(1) << bits) - 1;
    uint32_t seen = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t m = masks[i];
        if (m > limit || (m & seen) != 0) return false;
        seen |= m;
        if (m == 0) continue;
        uint32_t low = m & (~m + 1);
        if (((m + low) & m) != 0) return false;
    }
    return masks[0] != 0 || masks[1] != 0 || masks[2] != 0;
}

bool AllAlphaZero(const uint8_t* pixels, int width, int height, int pitch)
{
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; x++) {
            if (row[x * 4 + 3] != 0) return false;
        }
    }
    return true;
}

void WriteLE(uint8_t* p, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Blue, green, red of pixel x of a source row by the writer's format rules.
void PixelToBgr(BASEIMAGE* image, int x, int y, const uint8_t* row, uint8_t* out)
{
    const COLOR_FORMAT_DESC& f = image->ColorData;
    const uint8_t* p = row + x * f.PixelByte;
    if (f.PixelByte == 4 && f.RedMask == 0xFF && f.GreenMask == 0xFF00 && f.BlueMask == 0xFF0000) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    } else if ((f.PixelByte == 4 || f.PixelByte == 3) && f.RedMask == 0xFF0000 && f.GreenMask == 0xFF00 &&
               f.BlueMask == 0xFF) {
        memcpy(out, p, 3);
    } else if (f.PixelByte == 2 && f.ChannelNum == 0 && f.RedWidth <= 8 && f.GreenWidth <= 8 && f.BlueWidth <= 8) {
        uint32_t v = Bytes_ReadLE16(p);
        out[2] = static_cast<uint8_t>(((v & f.RedMask) >> f.RedShift) << (8 - f.RedWidth));
        out[1] = static_cast<uint8_t>(((v & f.GreenMask) >> f.GreenShift) << (8 - f.GreenWidth));
        out[0] = static_cast<uint8_t>(((v & f.BlueMask) >> f.BlueShift) << (8 - f.BlueWidth));
    } else {
        int r = 0, g = 0, b = 0;
        BaseImage_GetPixelRGBA(image, x, y, &r, &g, &b, nullptr);
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
    }
}

// Channel formats (8- and 16-bit integer, 16- and 32-bit float channels) go through an
// A8R8G8B8 copy, float channels clamped to 0-1; 0 or -1.
int SaveChannelsAsBmp(const wchar_t* path, const BASEIMAGE* source)
{
    BASEIMAGE from = *source;
    BASEIMAGE copy;
    memset(&copy, 0, sizeof(copy));
    if (BaseImage_CreateARGB8(source->Width, source->Height, &copy) != 0) {
        Log_AddTextW(L"グラフィック保存用メモリの確保に失敗しました\n");
        BaseImage_Free(&copy);
        return -1;
    }
    int result = BaseImage_CopyTo(0, 0, &from, &copy) == 0 ? BaseImage_SaveBmpW(path, &copy) : -1;
    BaseImage_Free(&copy);
    return result;
}

} // namespace

int BaseImage_ReadBmp(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    const STREAM_OPS& ops = stream->Ops;
    uintptr_t s = stream->Stream;
    ops.Seek(s, 0, SEEK_END);
    int64_t streamSize = ops.Tell(s);
    ops.Seek(s, 0, SEEK_SET);
    BMP_HEADER h;
    int headers = ReadHeaders(stream, streamSize, &h);
    if (headers != 0) return headers;

    BMP_READ r;
    memset(&r, 0, sizeof(r));
    r.Signed = h.Signed;
    r.Width = h.Width;
    r.FileHeight = h.FileHeight;
    r.Height = Math_AbsInt(h.FileHeight);
    r.BitCount = h.BitCount;
    r.RowSize = (static_cast<int64_t>(r.Width) * r.BitCount + 7) / 8;
    r.RowSize = (r.RowSize + 3) / 4 * 4;
    // Sizes from the file are checked before any block is sized by them.
    if (!BaseImage_SizeAllowed(r.Width, r.Height) || r.RowSize * r.Height > MAX_PIXEL_BYTES ||
        static_cast<int64_t>(r.Width) * 4 * r.Height > MAX_PIXEL_BYTES) {
        return Fail(&r);
    }
    ops.Seek(s, h.DataOffset, SEEK_SET);
    if (!headerOnly) {
        int64_t available = streamSize - h.DataOffset;
        if (available <= 0) return Fail(&r);
        // Short pixel data is padded with zeros up to the rows the header declares.
        int64_t blockSize = available > r.RowSize * r.Height ? available : r.RowSize * r.Height;
        r.Data = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(blockSize), HV_HERE));
        if (r.Data == nullptr) return Fail(&r);
        r.DataSize = ops.Read(r.Data, 1, static_cast<size_t>(available), s);
        if (r.DataSize == 0) return Fail(&r);
    }

    // The format is written only after the pixels decoded: a refused file leaves the record as it was.
    COLOR_FORMAT_DESC& format = image->ColorData;
    int pitch = static_cast<int>(r.RowSize);
    int widthPitch = (r.Width + 3) / 4 * 4;
    if (h.Compression == BMP_RLE8 || h.Compression == BMP_RLE4) {
        pitch = widthPitch;
        if (!headerOnly) {
            r.Pixels = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(pitch) * r.Height, HV_HERE));
            if (r.Pixels == nullptr || DecodeRle(&r, h.Compression == BMP_RLE4, pitch) != 0) return Fail(&r);
        }
        CopyPalette(&format, h, 255);
    } else if (r.BitCount < 8) {
        pitch = widthPitch;
        if (!headerOnly) {
            r.Pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(pitch) * r.Height, HV_HERE));
            if (r.Pixels == nullptr) return Fail(&r);
            UnpackBits(&r, r.BitCount, pitch);
        }
        CopyPalette(&format, h, 15);
    } else if (h.Compression == BMP_RGB) {
        if (!headerOnly && TopDownRows(&r) != 0) return Fail(&r);
        if (r.BitCount == 8) {
            CopyPalette(&format, h, 255);
        } else if (r.BitCount == 16) {
            BaseImage_DescribeX1R5G5B5(&format);
        } else if (r.BitCount == 24) {
            BaseImage_DescribeRGB8(&format);
        } else if (!headerOnly && BaseImage_GetBmp32AlphaCheck() != 0 &&
                   AllAlphaZero(r.Pixels, r.Width, r.Height, pitch)) {
            // The application (or the model loader) chose to take a fourth byte that is zero in every pixel as
            // padding; one byte set anywhere is alpha.
            BaseImage_DescribeXRGB8(&format);
        } else {
            BaseImage_DescribeARGB8(&format);
        }
    } else {
        const BITFIELD_LAYOUT* layout = nullptr;
        for (const BITFIELD_LAYOUT& candidate : BITFIELD_LAYOUTS) {
            if (candidate.Red == h.Masks[0] && candidate.Green == h.Masks[1] && candidate.Blue == h.Masks[2] &&
                candidate.Bits == r.BitCount && h.Masks[3] == 0) {
                layout = &candidate;
                break;
            }
        }
        // Any other set of channel runs is described as it stands, alpha included.
        if (layout == nullptr && !MasksUsable(h.Masks, r.BitCount)) return Fail(&r);
        if (!headerOnly && TopDownRows(&r) != 0) return Fail(&r);
        BaseImage_DescribeFromMasks(&format, r.BitCount, h.Masks[0], h.Masks[1], h.Masks[2], h.Masks[3], 0, 0, 0);
    }
    image->Width = r.Width;
    image->Height = r.Height;
    image->Pitch = pitch;
    image->GraphData = r.Pixels;
    r.Pixels = nullptr;
    FreeRead(&r);
    return 0;
}

int BaseImage_DescribeDibBitFields(const BITMAPINFOHEADER* header, COLOR_FORMAT_DESC* format)
{
    int bits = header->biBitCount;
    uint32_t c = header->biCompression;
    if ((c != BMP_BITFIELDS && c != BMP_ALPHABITFIELDS) || (bits != 16 && bits != 24 && bits != 32)) return -1;
    // After a 40-byte header the masks open the colour table; longer headers hold them at the same place.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(header) + INFO_HEADER_BYTES;
    uint32_t masks[4] = {Bytes_ReadLE32(at), Bytes_ReadLE32(at + 4), Bytes_ReadLE32(at + 8), 0};
    if (c == BMP_ALPHABITFIELDS || header->biSize >= 56) masks[3] = Bytes_ReadLE32(at + 12);
    if (!MasksUsable(masks, bits)) return -1;
    BaseImage_DescribeFromMasks(format, bits, masks[0], masks[1], masks[2], masks[3], 0, 0, 0);
    return 0;
}

int BaseImage_SaveBmpW(const wchar_t* path, const BASEIMAGE* source)
{
    // A size of 0 writes the headers alone; a negative one describes no image.
    if (source->Width < 0 || source->Height < 0) return -1;
    if (source->ColorData.ChannelNum != 0) return SaveChannelsAsBmp(path, source);
    // Another packed width has no BMP form here: a failure, not a save.
    int bits = source->ColorData.ColorBitDepth;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return -1;
    // A block-compressed image is written from an expanded copy; the caller's stays as it is.
    BASEIMAGE image = *source;
    if (image.ColorData.FormatKind != 0 && BaseImage_ExpandBlockCompressed(&image, 0) != 0) return -1;
    bool expanded = source->ColorData.FormatKind != 0;
    bool palette = image.ColorData.PixelByte == 1;
    size_t stride = palette ? (static_cast<size_t>(image.Width) + 3) / 4 * 4
                            : (static_cast<size_t>(image.Width) * 3 + 3) / 4 * 4;
    size_t infoBytes = sizeof(BITMAPINFOHEADER) + (palette ? 1024 : 0);
    uint8_t* info = static_cast<uint8_t*>(Memory_AllocZero(infoBytes, HV_HERE));
    uint8_t* pixels = info == nullptr ? nullptr
                                      : static_cast<uint8_t*>(Memory_AllocZero(stride * image.Height, HV_HERE));
    auto release = [&]() {
        if (info != nullptr) Memory_Free(info);
        if (pixels != nullptr) Memory_Free(pixels);
        if (expanded) Memory_Free(image.GraphData);
    };
    if (info == nullptr || pixels == nullptr) {
        Log_AddTextW(info == nullptr ? L"BITMAPINFO構造体用メモリの確保に失敗しました\n"
                                     : L"グラフィック保存用メモリの確保に失敗しました\n");
        release();
        return -1;
    }
    WriteLE(info, 40, 4);
    WriteLE(info + 4, static_cast<uint32_t>(image.Width), 4);
    WriteLE(info + 8, static_cast<uint32_t>(image.Height), 4);
    WriteLE(info + 12, 1, 2);
    WriteLE(info + 14, palette ? 8 : 24, 2);
    for (int y = 0; y < image.Height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(image.GraphData) +
                             static_cast<ptrdiff_t>(image.Height - 1 - y) * image.Pitch;
        uint8_t* out = pixels + y * stride;
        if (palette) {
            memcpy(out, row, static_cast<size_t>(image.Width));
            continue;
        }
        for (int x = 0; x < image.Width; x++) PixelToBgr(&image, x, image.Height - 1 - y, row, out + x * 3);
    }
    if (palette) {
        for (int i = 0; i < 256; i++) WriteLE(info + 40 + i * 4, image.ColorData.Palette[i] & 0xFFFFFFu, 4);
    }
    uint8_t header[FILE_HEADER_BYTES] = {'B', 'M'};
    uint32_t offset = static_cast<uint32_t>(FILE_HEADER_BYTES + infoBytes);
    WriteLE(header + 2, static_cast<uint32_t>(offset + stride * image.Height), 4);
    WriteLE(header + 10, offset, 4);
    File_DeleteFile(path);
    HANDLE file = File_CreateWriteFile(path);
    if (file == nullptr) {
        Log_AddTextW(L"ＢＭＰセーブ用ファイルのオープンに失敗しました\n");
        release();
        return -1;
    }
    File_WriteData(file, header, sizeof(header), nullptr);
    File_WriteData(file, info, infoBytes, nullptr);
    File_WriteData(file, pixels, stride * image.Height, nullptr);
    File_CloseWriteFile(file);
    release();
    return 0;
}

int BaseImage_SaveBmp(const char* path, const BASEIMAGE* image)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_SaveBmpW(wide.Path, image);
}

int BaseImage_SaveBmpLen(const char* path, size_t pathLength, const BASEIMAGE* image)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_SaveBmpW(wide.Path, image);
}

} // namespace Harvo

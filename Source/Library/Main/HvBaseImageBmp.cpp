// Base images: the BMP reader (uncompressed 1- to 32-bit, RLE8, RLE4 and
// four bit-field layouts; other forms drawn by GDI in the Windows half) and
// the BMP writer (8-bit palette or 24-bit files). Reads the 32-bit alpha check
// in force for the thread; calls the file module, the allocator and the log.
#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr size_t INFO_READ_BYTES = 44; // the info header and the 4 bytes after it
constexpr size_t COPY_PALETTE_BYTES = 1068;
constexpr size_t COPY_MASK_BYTES = 52;
constexpr int64_t MAX_PIXEL_BYTES = INT_MAX;

uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct BMP_READ {
    uint8_t* Header; // the zero-filled header copy
    uint8_t* Data;   // the pixel data from the data offset on, padded to the rows' size
    size_t DataSize; // bytes that came from the file
    uint8_t* Pixels;
    int Width, Height, FileHeight;
    int BitCount;
    uint32_t Compression;
    int64_t RowSize;
};

void FreeRead(BMP_READ* r)
{
    if (r->Header != nullptr) Memory_Free(r->Header);
    if (r->Data != nullptr) Memory_Free(r->Data);
    if (r->Pixels != nullptr) Memory_Free(r->Pixels);
    r->Header = r->Data = r->Pixels = nullptr;
}

int Fail(BMP_READ* r)
{
    FreeRead(r);
    return -1;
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
// cursor; codes that leave the image are dropped, data ending early keeps what decoded.
void DecodeRle(BMP_READ* r, int nibbles, int pitch)
{
    const uint8_t* data = r->Data;
    size_t end = r->DataSize;
    size_t at = 0;
    int64_t x = 0;
    int64_t row = 0;
    auto put = [&](int value) {
        if (x >= 0 && x < r->Width && row >= 0 && row < r->Height) {
            int64_t y = r->FileHeight > 0 ? r->Height - 1 - row : row;
            r->Pixels[y * pitch + x] = static_cast<uint8_t>(value);
        }
        x++;
    };
    while (at + 2 <= end) {
        int first = data[at];
        int second = data[at + 1];
        at += 2;
        if (first > 0) {
            for (int i = 0; i < first; i++) {
                put(nibbles ? (i % 2 == 0 ? second >> 4 : second & 15) : second);
            }
        } else if (second == 0) {
            x = 0;
            row++;
        } else if (second == 1) {
            return;
        } else if (second == 2) {
            if (at + 2 > end) return;
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            size_t bytes = nibbles ? (static_cast<size_t>(second) + 1) / 2 : static_cast<size_t>(second);
            if (at + bytes > end) bytes = end - at;
            for (int i = 0; i < second; i++) {
                size_t index = nibbles ? at + i / 2 : at + i;
                if (index >= at + bytes) break;
                put(nibbles ? (i % 2 == 0 ? data[index] >> 4 : data[index] & 15) : data[index]);
            }
            at += bytes;
            if (at % 2 != 0) at++;
        }
    }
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

void CopyPalette(COLOR_FORMAT_DESC* format, const uint8_t* header, int entries, int highest)
{
    BaseImage_DescribePal8KeepPalette(format);
    for (int i = 0; i < entries; i++) format->Palette[i] = U32(header + 40 + i * 4) & 0xFFFFFFu;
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

bool AllAlphaZero(const uint8_t* pixels, int64_t count)
{
    for (int64_t i = 0; i < count; i++) {
        if (pixels[i * 4 + 3] != 0) return false;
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
        uint32_t v = U16(p);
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

} // namespace

int BaseImage_ReadBmp(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    const STREAM_OPS& ops = stream->Ops;
    uintptr_t s = stream->Stream;
    ops.Seek(s, 0, SEEK_END);
    int64_t streamSize = ops.Tell(s);
    ops.Seek(s, 0, SEEK_SET);
    uint8_t fileHeader[FILE_HEADER_BYTES];
    if (ops.Read(fileHeader, FILE_HEADER_BYTES, 1, s) != 1) return -1;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return -1;
    uint8_t info[INFO_READ_BYTES];
    if (ops.Read(info, INFO_READ_BYTES, 1, s) != 1) return -1;

    BMP_READ r;
    memset(&r, 0, sizeof(r));
    int width = static_cast<int32_t>(U32(info + 4));
    r.FileHeight = static_cast<int32_t>(U32(info + 8));
    r.BitCount = U16(info + 14);
    r.Compression = U32(info + 16);
    // Sizes from the file are checked before any block is sized by them.
    if (width <= 0 || r.FileHeight == 0 || r.FileHeight == INT_MIN || r.BitCount == 0) return -1;
    r.Width = width;
    r.Height = Math_AbsInt(r.FileHeight);
    r.RowSize = (static_cast<int64_t>(r.Width) * r.BitCount + 7) / 8;
    r.RowSize = (r.RowSize + 3) / 4 * 4;
    if (r.RowSize * r.Height > MAX_PIXEL_BYTES || static_cast<int64_t>(r.Width) * 4 * r.Height > MAX_PIXEL_BYTES) {
        return -1;
    }

    size_t copyBytes = INFO_READ_BYTES;
    if (r.BitCount <= 8) {
        copyBytes = COPY_PALETTE_BYTES;
    } else if (r.BitCount == 16 || r.BitCount == 32 || r.Compression == 3) {
        copyBytes = COPY_MASK_BYTES;
    }
    r.Header = static_cast<uint8_t*>(Memory_AllocZero(copyBytes, HV_HERE));
    if (r.Header == nullptr) return -1;
    memcpy(r.Header, info, INFO_READ_BYTES);
    if (r.BitCount <= 8) {
        size_t rest = ((static_cast<size_t>(1) << r.BitCount) - 1) * 4;
        if (rest > 0 && ops.Read(r.Header + INFO_READ_BYTES, 1, rest, s) == 0) return Fail(&r);
    } else if (copyBytes == COPY_MASK_BYTES && r.Compression == 3) {
        if (ops.Read(r.Header + INFO_READ_BYTES, 1, 8, s) == 0) return Fail(&r);
    }
    // GDI reads the copy as a 40-byte header with at most 2^bitcount colours.
    WriteLE(r.Header, 40, 4);
    WriteLE(r.Header + 32, 0, 4);

    int64_t offset = U32(fileHeader + 10);
    if (offset > streamSize) return Fail(&r);
    ops.Seek(s, offset, SEEK_SET);
    if (!headerOnly) {
        int64_t available = streamSize - ops.Tell(s);
        if (available <= 0) return Fail(&r);
        // Short pixel data is padded with zeros up to the rows the header declares.
        int64_t blockSize = available > r.RowSize * r.Height ? available : r.RowSize * r.Height;
        r.Data = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(blockSize), HV_HERE));
        if (r.Data == nullptr) return Fail(&r);
        r.DataSize = ops.Read(r.Data, 1, static_cast<size_t>(available), s);
        if (r.DataSize == 0) return Fail(&r);
    }

    COLOR_FORMAT_DESC& format = image->ColorData;
    int pitch = static_cast<int>(r.RowSize);
    int widthPitch = (r.Width + 3) / 4 * 4;
    int paletteEntries = r.BitCount <= 8 ? 1 << r.BitCount : 0;
    bool gdi = false;
    if (r.Compression == 1 || r.Compression == 2) {
        pitch = widthPitch;
        CopyPalette(&format, r.Header, r.Compression == 1 ? 256 : 16, 255);
        if (!headerOnly) {
            r.Pixels = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(pitch) * r.Height, HV_HERE));
            if (r.Pixels == nullptr) return Fail(&r);
            DecodeRle(&r, r.Compression == 2, pitch);
        }
    } else if (r.Compression == 0 && (r.BitCount == 1 || r.BitCount == 4)) {
        pitch = widthPitch;
        CopyPalette(&format, r.Header, paletteEntries, 15);
        if (!headerOnly) {
            r.Pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(pitch) * r.Height, HV_HERE));
            if (r.Pixels == nullptr) return Fail(&r);
            UnpackBits(&r, r.BitCount, pitch);
        }
    } else if (r.Compression == 0 && (r.BitCount == 8 || r.BitCount == 24 || r.BitCount == 32)) {
        if (!headerOnly && TopDownRows(&r) != 0) return Fail(&r);
        if (r.BitCount == 8) {
            CopyPalette(&format, r.Header, 256, 255);
        } else if (r.BitCount == 24) {
            BaseImage_DescribeRGB8(&format);
        } else {
            bool xrgb = BaseImage_GetBmp32AlphaCheck() && !headerOnly &&
                        AllAlphaZero(r.Pixels, static_cast<int64_t>(r.Width) * r.Height);
            if (xrgb) {
                BaseImage_DescribeXRGB8(&format);
            } else {
                BaseImage_DescribeARGB8(&format);
            }
        }
    } else if (r.Compression == 0 && r.BitCount == 16) {
        if (!headerOnly && TopDownRows(&r) != 0) return Fail(&r);
        BaseImage_DescribeX1R5G5B5(&format);
    } else if (r.Compression == 3) {
        uint32_t red = U32(r.Header + 40), green = U32(r.Header + 44), blue = U32(r.Header + 48);
        const BITFIELD_LAYOUT* layout = nullptr;
        for (const BITFIELD_LAYOUT& candidate : BITFIELD_LAYOUTS) {
            if (candidate.Red == red && candidate.Green == green && candidate.Blue == blue) {
                layout = &candidate;
                break;
            }
        }
        // A layout whose pixel size differs from the bit count would make rows
        // overrun the file's row size: GDI draws such files.
        if (layout == nullptr || layout->Bits != r.BitCount) {
            gdi = true;
        } else {
            if (!headerOnly && TopDownRows(&r) != 0) return Fail(&r);
            BaseImage_DescribeFromMasks(&format, layout->Bits, red, green, blue, 0, 0, 0, 0);
        }
    } else {
        gdi = true;
    }
    if (gdi) {
        BaseImage_DescribeRGB8(&format);
        pitch = 0;
        if (!headerOnly) {
            // Compressed forms are read by their size field: bound it by the data.
            if (r.Compression != 0 && r.Compression != 3) WriteLE(r.Header + 20, static_cast<uint32_t>(r.DataSize), 4);
            void* pixels = nullptr;
            if (BaseImageWin_DrawDibTo24(reinterpret_cast<const BITMAPINFO*>(r.Header), r.Data, r.Width, r.Height,
                                         &pixels, &pitch) != 0) {
                return Fail(&r);
            }
            r.Pixels = static_cast<uint8_t*>(pixels);
        }
    }
    image->Width = r.Width;
    image->Height = r.Height;
    image->Pitch = pitch;
    image->GraphData = r.Pixels;
    r.Pixels = nullptr;
    FreeRead(&r);
    return 0;
}

int BaseImage_SaveBmpW(const wchar_t* path, const BASEIMAGE* source)
{
    int bits = source->ColorData.ColorBitDepth;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    if (source->Width <= 0 || source->Height <= 0) return -1;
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
    wchar_t wide[1024];
    if (BaseImage_NarrowPathToWide(path, wide, sizeof(wide)) != 0) return -1;
    return BaseImage_SaveBmpW(wide, image);
}

int BaseImage_SaveBmpLen(const char* path, size_t pathLength, const BASEIMAGE* image)
{
    wchar_t wide[1024];
    if (BaseImage_NarrowLenPathToWide(path, pathLength, wide, sizeof(wide)) != 0) return -1;
    return BaseImage_SaveBmpW(wide, image);
}

} // namespace Harvo

// Base images: the readers of the library's two raw formats, "BGRA" (8- or
// 16-bit channels, delivered as A8R8G8B8) and "KBIM" (a stored BASEIMAGE with
// its format, palette and pixel block). No state.
// Calls: HvBaseImage, HvBaseImagePixel, HvByteOrder.h.
#include "HvBaseImage.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr int RAW_MAX_SIDE = 0x10000;
constexpr int64_t RAW_MAX_BYTES = 0x7FFFFFFF;

bool ReadAll(DATA_STREAM* stream, void* buffer, size_t size)
{
    return stream->Ops.Read(buffer, size, 1, stream->Stream) == 1;
}

// A short read is taken, the rest of the buffer left as it was; only an empty one fails.
bool ReadSome(DATA_STREAM* stream, void* buffer, size_t size)
{
    return stream->Ops.Read(buffer, 1, size, stream->Stream) != 0;
}

bool SaneSize(int width, int height)
{
    return width <= RAW_MAX_SIDE && height <= RAW_MAX_SIDE && BaseImage_SizeAllowed(width, height);
}

// Bytes the pixel block must hold for the record's layout; -1 when the layout is not sane.
int64_t NeededBytes(const BASEIMAGE& image)
{
    const COLOR_FORMAT_DESC& f = image.ColorData;
    if (f.FormatKind == 0 && (f.PixelByte == 0 || image.Pitch < image.Width * f.PixelByte)) return -1;
    return BaseImage_GetDataSize(&image);
}

// Mask descriptions from a file must keep every shift inside a 32-bit pixel.
bool SaneMasks(const COLOR_FORMAT_DESC& f)
{
    const int shifts[5] = {f.RedShift, f.GreenShift, f.BlueShift, f.AlphaShift, f.NoneLoc};
    const int widths[5] = {f.RedWidth, f.GreenWidth, f.BlueWidth, f.AlphaWidth, f.NoneWidth};
    for (int i = 0; i < 5; i++) {
        if (shifts[i] >= 32 || widths[i] > 32) return false;
    }
    return f.ColorBitDepth <= 32 && f.PixelByte <= 4;
}

// The pixel size must be the one every reader of the format steps by.
bool SanePixelSize(const COLOR_FORMAT_DESC& f)
{
    if (f.ChannelNum == 0 || f.ChannelBitDepth == 0) return f.PixelByte >= 1 && f.PixelByte == (f.ColorBitDepth + 7) / 8;
    bool bits = f.ChannelBitDepth == 16 || f.ChannelBitDepth == 32 || (f.ChannelBitDepth == 8 && !f.FloatTypeFlag);
    return bits && f.ChannelNum <= 4 && f.PixelByte == f.ChannelNum * f.ChannelBitDepth / 8;
}

} // namespace

int BaseImage_ReadRawBgra(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    uint8_t h[16];
    if (!ReadAll(stream, h, sizeof(h)) || memcmp(h, "BGRA", 4) != 0) return -1;
    bool eight = h[4] == 8 && h[5] == 8 && h[6] == 8 && h[7] == 8;
    bool sixteen = h[4] == 16 && h[5] == 16 && h[6] == 16 && h[7] == 16;
    int width = static_cast<int32_t>(Bytes_ReadLE32(h + 8));
    int height = static_cast<int32_t>(Bytes_ReadLE32(h + 12));
    if ((!eight && !sixteen) || !SaneSize(width, height)) return -1;
    size_t rowBytes = static_cast<size_t>(width) * 4;
    uint8_t* pixels = nullptr;
    if (!headerOnly) {
        pixels = static_cast<uint8_t*>(Memory_AllocZero(rowBytes * height, HV_HERE));
        if (pixels == nullptr) return -1;
        if (eight && !ReadSome(stream, pixels, rowBytes * height)) {
            Memory_Free(pixels);
            return -1;
        }
        if (sixteen) {
            uint8_t* row = static_cast<uint8_t*>(Memory_AllocZero(rowBytes * 2, HV_HERE));
            if (row == nullptr) {
                Memory_Free(pixels);
                return -1;
            }
            for (int y = 0; y < height; y++) {
                memset(row, 0, rowBytes * 2);
                if (!ReadSome(stream, row, rowBytes * 2)) {
                    Memory_Free(row);
                    Memory_Free(pixels);
                    return -1;
                }
                for (size_t i = 0; i < rowBytes; i++) pixels[y * rowBytes + i] = row[i * 2 + 1];
            }
            Memory_Free(row);
        }
    }
    BaseImage_DescribeARGB8(&image->ColorData);
    image->Width = width;
    image->Height = height;
    image->Pitch = static_cast<int>(rowBytes);
    image->GraphData = pixels;
    return 0;
}

int BaseImage_ReadKbim(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    uint8_t magic[4];
    if (!ReadAll(stream, magic, 4) || memcmp(magic, "KBIM", 4) != 0) return -1;
    memset(image, 0, sizeof(*image));
    uint8_t h[32];
    if (!ReadAll(stream, h, 12) || !ReadAll(stream, h + 12, 8) || !ReadAll(stream, h + 20, 4) ||
        !ReadAll(stream, h + 24, 8)) {
        return -1;
    }
    BASEIMAGE record = {};
    record.Width = static_cast<int32_t>(Bytes_ReadLE32(h));
    record.Height = static_cast<int32_t>(Bytes_ReadLE32(h + 4));
    record.Pitch = static_cast<int32_t>(Bytes_ReadLE32(h + 8));
    record.MipMapCount = static_cast<int32_t>(Bytes_ReadLE32(h + 12));
    record.GraphDataCount = static_cast<int32_t>(Bytes_ReadLE32(h + 16));
    uint32_t offset = Bytes_ReadLE32(h + 20);
    uint64_t dataSize = Bytes_ReadLE32(h + 24) | static_cast<uint64_t>(Bytes_ReadLE32(h + 28)) << 32;
    COLOR_FORMAT_DESC& f = record.ColorData;
    if (!ReadAll(stream, &f.FormatKind, 5)) return -1;
    if (f.FormatKind == 0 && (f.ChannelBitDepth == 0 || f.ChannelNum == 0)) {
        uint8_t d[31];
        if (!ReadAll(stream, d, sizeof(d))) return -1;
        f.ColorBitDepth = d[0];
        f.NoneLoc = d[1];
        f.NoneWidth = d[2];
        memcpy(&f.RedWidth, d + 3, 8);
        f.RedMask = Bytes_ReadLE32(d + 11);
        f.GreenMask = Bytes_ReadLE32(d + 15);
        f.BlueMask = Bytes_ReadLE32(d + 19);
        f.AlphaMask = Bytes_ReadLE32(d + 23);
        f.NoneMask = Bytes_ReadLE32(d + 27);
        if (f.ColorBitDepth <= 8) {
            uint8_t highest[4];
            if (!ReadAll(stream, highest, 4)) return -1;
            f.MaxPaletteNo = static_cast<int32_t>(Bytes_ReadLE32(highest));
            if (!ReadAll(stream, f.Palette, (static_cast<size_t>(1) << f.ColorBitDepth) * 4)) return -1;
        }
        if (!SaneMasks(f)) return -1;
    }
    // Header values are checked so that no later user reads past the pixel block.
    if (!SaneSize(record.Width, record.Height) || f.FormatKind > 7) return -1;
    if (record.MipMapCount < 0 || record.MipMapCount > 32) return -1;
    if (record.GraphDataCount != 0 && record.GraphDataCount != 6) return -1;
    if (f.FormatKind == 0 && !SanePixelSize(f)) return -1;
    int64_t needed = NeededBytes(record);
    if (needed < 0 || needed > RAW_MAX_BYTES || dataSize < static_cast<uint64_t>(needed) ||
        dataSize > static_cast<uint64_t>(RAW_MAX_BYTES)) {
        return -1;
    }
    if (headerOnly) {
        *image = record;
        return 0;
    }
    // The pixel block must be in the data before a block of its declared size is taken.
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    int64_t end = stream->Ops.Tell(stream->Stream);
    if (end < 0 || offset > static_cast<uint64_t>(end) || dataSize > static_cast<uint64_t>(end) - offset) return -1;
    stream->Ops.Seek(stream->Stream, offset, SEEK_SET);
    void* pixels = Memory_AllocZero(static_cast<size_t>(dataSize), HV_HERE);
    if (pixels == nullptr) return -1;
    if (!ReadSome(stream, pixels, static_cast<size_t>(dataSize))) {
        Memory_Free(pixels);
        return -1;
    }
    *image = record;
    image->GraphData = pixels;
    return 0;
}

} // namespace Harvo

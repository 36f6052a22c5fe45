// Base images: the DDS reader (mask formats, the Direct3D 9 format numbers,
// DXT1-DXT5 and BC7 blocks kept compressed, mip maps and cube maps) and the
// uncompressed DDS writer. No state.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImageLoad, HvByteOrder.h, HvFile.
#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr size_t DDS_HEADER_BYTES = 124;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_MIPMAPS = 0x400008;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_ALL_FACES = 0xFC00;
constexpr int64_t DDS_MAX_BYTES = 0x7FFFFFFF;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

struct D3D9_FORMAT_ROW {
    uint32_t Code;
    int Bits;
    uint32_t Red, Green, Blue, Alpha;
    int Channels, ChannelBits, Float;
};

const D3D9_FORMAT_ROW D3D9_FORMATS[] = {
    {20, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
    {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0, 0, 0},
    {22, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0},
    {23, 16, 0xF800, 0x7E0, 0x1F, 0, 0, 0, 0},
    {24, 16, 0x7C00, 0x3E0, 0x1F, 0, 0, 0, 0},
    {25, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 0, 0, 0},
    {26, 16, 0xF00, 0xF0, 0xF, 0xF000, 0, 0, 0},
    {27, 8, 0xE0, 0x1C, 0x3, 0, 0, 0, 0},
    {29, 16, 0xE0, 0x1C, 0x3, 0xFF00, 0, 0, 0},
    {30, 16, 0xF00, 0xF0, 0xF, 0, 0, 0, 0},
    {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u, 0, 0, 0},
    {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 0, 0, 0},
    {33, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 0},
    {34, 0, 0, 0, 0, 0, 2, 16, 0},
    {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u, 0, 0, 0},
    {36, 0, 0, 0, 0, 0, 4, 16, 0},
    {81, 0, 0, 0, 0, 0, 1, 16, 0},
    {111, 0, 0, 0, 0, 0, 1, 16, 1},
    {112, 0, 0, 0, 0, 0, 2, 16, 1},
    {113, 0, 0, 0, 0, 0, 4, 16, 1},
    {114, 0, 0, 0, 0, 0, 1, 32, 1},
    {115, 0, 0, 0, 0, 0, 2, 32, 1},
    {116, 0, 0, 0, 0, 0, 4, 32, 1},
};

// A block-compressed kind by its DXGI number (DX10 header) or four-character code.
struct BLOCK_FORMAT_ROW {
    uint32_t Code;
    int Kind;
};

const BLOCK_FORMAT_ROW DXGI_FORMATS[] = {{98, 6}, {99, 7}};

const BLOCK_FORMAT_ROW FOURCC_FORMATS[] = {
    {FourCC('D', 'X', 'T', '1'), 1}, {FourCC('D', 'X', 'T', '2'), 2}, {FourCC('D', 'X', 'T', '3'), 3},
    {FourCC('D', 'X', 'T', '4'), 4}, {FourCC('D', 'X', 'T', '5'), 5},
};

// A block-compressed format: the A8R8G8B8 description with the kind and its stored bits per pixel.
void DescribeBlocks(int kind, COLOR_FORMAT_DESC* format)
{
    BaseImage_DescribeARGB8(format);
    format->FormatKind = static_cast<uint8_t>(kind);
    format->ColorBitDepth = static_cast<uint8_t>(kind == 1 ? 4 : 8);
}

template <size_t N>
const BLOCK_FORMAT_ROW* FindRow(const BLOCK_FORMAT_ROW (&rows)[N], uint32_t code)
{
    for (const BLOCK_FORMAT_ROW& row : rows) {
        if (row.Code == code) return &row;
    }
    return nullptr;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Fills the pixel-format part of a header (offsets 80-107); -1 with the log line for a refused format.
int DescribeForWriting(const COLOR_FORMAT_DESC& f, uint8_t* h)
{
    const uint32_t byCount[3][5] = {{0, 111, 112, 0, 113}, {0, 114, 115, 0, 116}, {0, 81, 34, 0, 36}};
    int count = f.ChannelNum;
    if (f.FloatTypeFlag || (count != 0 && f.ChannelBitDepth == 16)) {
        int row = f.FloatTypeFlag ? (f.ChannelBitDepth == 16 ? 0 : f.ChannelBitDepth == 32 ? 1 : -1) : 2;
        if (row < 0) {
            Log_AddTextW(L"ＤＤＳセーブエラー：非対応のfloat型ビット数です\n");
            return -1;
        }
        if (count != 1 && count != 2 && count != 4) {
            Log_AddTextW(row == 2 ? L"ＤＤＳセーブエラー：非対応の整数型1チャンネル16ビットの型チャンネル数です\n"
                                  : L"ＤＤＳセーブエラー：非対応のfloat型チャンネル数です\n");
            return -1;
        }
        Put32(h + 80, DDPF_FOURCC);
        Put32(h + 84, byCount[row][count]);
        return 0;
    }
    Put32(h + 80, DDPF_RGB);
    if (count != 0) {
        const uint32_t masks[5][4] = {{0, 0, 0, 0}, {0xFF, 0, 0, 0}, {0xFF00, 0xFF, 0, 0},
                                      {0xFF0000, 0xFF00, 0xFF, 0}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}};
        int row = count <= 4 ? count : 0;
        Put32(h + 88, row == 0 ? 0 : static_cast<uint32_t>(row * 8));
        for (int i = 0; i < 4; i++) Put32(h + 92 + i * 4, masks[row][i]);
        return 0;
    }
    if (f.AlphaWidth != 0) Put32(h + 80, DDPF_RGB | 0x1);
    Put32(h + 88, f.ColorBitDepth);
    Put32(h + 92, f.RedMask);
    Put32(h + 96, f.GreenMask);
    Put32(h + 100, f.BlueMask);
    Put32(h + 104, f.AlphaMask);
    return 0;
}

// The bytes between the stream's position and its end.
int64_t BytesLeft(const STREAM_OPS& ops, uintptr_t s)
{
    int64_t at = ops.Tell(s);
    ops.Seek(s, 0, SEEK_END);
    int64_t end = ops.Tell(s);
    ops.Seek(s, at, SEEK_SET);
    return end - at;
}

// A zeroed block of the size, read from the stream with one read (a short read is taken; an empty one is not);
// null on failure.
uint8_t* ReadPixels(const STREAM_OPS& ops, uintptr_t s, int64_t size)
{
    uint8_t* pixels = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(size), HV_HERE));
    if (pixels == nullptr) return nullptr;
    if (ops.Read(pixels, 1, static_cast<size_t>(size), s) != 0) return pixels;
    Memory_Free(pixels);
    return nullptr;
}

// The bytes of the uncompressed levels the stream holds, faces level by level, the top level rows at the pitch
// and the smaller levels packed. A level counts when the stream holds a byte of it, so that a chain ending early
// keeps the levels that were there and nothing past the stream is allocated; the count goes to levels.
int64_t UncompressedLevelBytes(int64_t width, int64_t height, int faces, int64_t pitch, int64_t bytes, int mips,
                               int64_t left, int* levels)
{
    int64_t total = pitch * height * faces;
    *levels = 1;
    for (int64_t w = width, h = height; *levels < mips && total < left; (*levels)++) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        total += w * h * bytes * faces;
    }
    return total;
}

} // namespace

int BaseImage_ReadDds(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    const STREAM_OPS& ops = stream->Ops;
    uintptr_t s = stream->Stream;
    uint8_t magic[4];
    if (ops.Read(magic, 4, 1, s) != 1 || memcmp(magic, "DDS", 3) != 0) return -1;
    uint8_t sizeField[4];
    if (ops.Read(sizeField, 4, 1, s) != 1) return IMAGE_READER_REFUSED;
    uint32_t headerSize = Bytes_ReadLE32(sizeField);
    // The header record holds 124 bytes: other sizes are refused rather than read past it.
    if (headerSize != DDS_HEADER_BYTES) return IMAGE_READER_REFUSED;
    uint8_t h[DDS_HEADER_BYTES] = {};
    memcpy(h, sizeField, 4);
    if (ops.Read(h + 4, DDS_HEADER_BYTES - 4, 1, s) != 1) return IMAGE_READER_REFUSED;
    uint32_t flags = Bytes_ReadLE32(h + 4);
    int height = static_cast<int32_t>(Bytes_ReadLE32(h + 8));
    int width = static_cast<int32_t>(Bytes_ReadLE32(h + 12));
    uint32_t pitchField = Bytes_ReadLE32(h + 16);
    uint32_t mipField = Bytes_ReadLE32(h + 24);
    uint32_t pfFlags = Bytes_ReadLE32(h + 76);
    uint32_t code = Bytes_ReadLE32(h + 80);
    int rgbBits = static_cast<int>(Bytes_ReadLE32(h + 84));
    uint32_t masks[4] = {Bytes_ReadLE32(h + 88), Bytes_ReadLE32(h + 92), Bytes_ReadLE32(h + 96),
                         Bytes_ReadLE32(h + 100)};
    uint32_t caps = Bytes_ReadLE32(h + 104);
    uint32_t caps2 = Bytes_ReadLE32(h + 108);
    if (width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000) return IMAGE_READER_REFUSED;

    // A file with the DDS signature whose pixel format is not decoded here is refused.
    COLOR_FORMAT_DESC& format = image->ColorData;
    bool found = false;
    const BLOCK_FORMAT_ROW* row = nullptr;
    if (pfFlags == DDPF_FOURCC) {
        for (const D3D9_FORMAT_ROW& d3d9 : D3D9_FORMATS) {
            if (d3d9.Code != code) continue;
            BaseImage_DescribeFromMasks(&format, d3d9.Bits, d3d9.Red, d3d9.Green, d3d9.Blue, d3d9.Alpha,
                                        d3d9.Channels, d3d9.ChannelBits, d3d9.Float);
            found = true;
            break;
        }
    }
    if (!found && (pfFlags & DDPF_FOURCC) != 0) {
        memset(&format, 0, sizeof(format));
        if (code == FourCC('D', 'X', '1', '0')) {
            uint8_t dx10[20];
            if (ops.Read(dx10, sizeof(dx10), 1, s) != 1) return IMAGE_READER_REFUSED;
            row = FindRow(DXGI_FORMATS, Bytes_ReadLE32(dx10));
        } else {
            row = FindRow(FOURCC_FORMATS, code);
        }
        if (row == nullptr && (pfFlags & DDPF_RGB) == 0) return IMAGE_READER_REFUSED;
        if (row != nullptr) {
            DescribeBlocks(row->Kind, &format);
            found = true;
        }
    }
    if (!found && (pfFlags & DDPF_RGB) != 0) {
        if (rgbBits == 8 && masks[0] == 0xFF) {
            BaseImage_DescribeFromMasks(&format, 0, 0, 0, 0, 0, 1, 8, 0);
        } else if (rgbBits == 16 && masks[0] == 0xFF00 && masks[1] == 0xFF) {
            BaseImage_DescribeFromMasks(&format, 0, 0, 0, 0, 0, 2, 8, 0);
        } else {
            if (rgbBits != 8 && rgbBits != 16 && rgbBits != 24 && rgbBits != 32) return IMAGE_READER_REFUSED;
            BaseImage_DescribeFromMasks(&format, rgbBits, masks[0], masks[1], masks[2], masks[3], 0, 0, 0);
        }
        found = true;
    }
    if (!found) return IMAGE_READER_REFUSED;
    int kind = format.FormatKind;
    int mips = (flags & DDSD_MIPMAPCOUNT) && (caps & DDSCAPS_MIPMAPS) == DDSCAPS_MIPMAPS ? static_cast<int>(mipField) : 0;
    if (mips < 0 || mips > 32 || !BaseImage_SizeAllowed(width, height)) return IMAGE_READER_REFUSED;
    int faces = (caps2 & DDSCAPS2_CUBEMAP) && (caps2 & DDSCAPS2_ALL_FACES) == DDSCAPS2_ALL_FACES ? 6 : 1;
    // A refused file leaves the record as it came but for the format: the sizes go in once the pixels are read.
    BASEIMAGE read = *image;
    read.Width = width;
    read.Height = height;
    read.MipMapCount = mips;
    read.GraphDataCount = faces == 6 ? 6 : 0;
    read.Pitch = 0;
    if (headerOnly) {
        *image = read;
        return 0;
    }

    // What a file claims is allocated only as far as it holds it: the top level of every face must be in the
    // stream, pitch and all (block-compressed faces whole, but for the last one's smaller levels), so that a
    // short file cannot make the reader reserve gigabytes.
    int64_t left = BytesLeft(ops, s);
    uint8_t* pixels = nullptr;
    if (kind > 0) {
        int64_t faceSize = BaseImage_BlockFaceSize(&read);
        int64_t topSize = BaseImage_BlockLevelSize(kind, width, height);
        if (faceSize * faces > DDS_MAX_BYTES || left < faceSize * (faces - 1) + topSize) return IMAGE_READER_REFUSED;
        pixels = ReadPixels(ops, s, faceSize * faces);
    } else {
        int64_t bytes = format.PixelByte;
        if (bytes == 0) return IMAGE_READER_REFUSED;
        int64_t pitch = (flags & DDSD_PITCH) ? static_cast<int64_t>(pitchField) : width * bytes;
        // A pitch field narrower than a row would make readers run past each row's end.
        if (pitch < width * bytes || pitch * height * faces > DDS_MAX_BYTES || left < pitch * height * faces)
            return IMAGE_READER_REFUSED;
        int levels = 0;
        int64_t total = UncompressedLevelBytes(width, height, faces, pitch, bytes, mips, left, &levels);
        if (total > DDS_MAX_BYTES) return IMAGE_READER_REFUSED;
        pixels = ReadPixels(ops, s, total);
        if (mips >= 2) read.MipMapCount = levels;
        read.Pitch = static_cast<int>(pitch);
    }
    if (pixels == nullptr) return IMAGE_READER_REFUSED;
    read.GraphData = pixels;
    *image = read;
    return 0;
}

int BaseImage_SaveDdsW(const wchar_t* path, const BASEIMAGE* images, int cubeMap, int mipCount)
{
    const BASEIMAGE& first = images[0];
    // Compressed blocks have no uncompressed layout to write.
    if (first.ColorData.FormatKind != 0) return -1;
    int levels = mipCount > 1 ? mipCount : 1;
    int faces = cubeMap ? 6 : 1;
    uint8_t h[DDS_HEADER_BYTES + 4] = {'D', 'D', 'S', ' '};
    uint8_t* header = h + 4;
    if (DescribeForWriting(first.ColorData, h) != 0) return -1;
    Put32(header, DDS_HEADER_BYTES);
    Put32(header + 4, levels > 1 ? 0x2100F : 0x100F);
    Put32(header + 8, static_cast<uint32_t>(first.Height));
    Put32(header + 12, static_cast<uint32_t>(first.Width));
    Put32(header + 16, static_cast<uint32_t>(first.Width * first.ColorData.PixelByte));
    Put32(header + 24, levels > 1 ? static_cast<uint32_t>(levels) : 0);
    Put32(header + 72, 32);
    bool packedAlpha = first.ColorData.ChannelNum == 0 && !first.ColorData.FloatTypeFlag && first.ColorData.AlphaWidth != 0;
    Put32(header + 104, levels > 1 ? 0x401008 : packedAlpha ? 0x1002 : 0x1000);
    Put32(header + 108, cubeMap ? 0xFE00 : 0);
    File_DeleteFile(path);
    HANDLE file = File_CreateWriteFile(path);
    if (file == nullptr) {
        Log_AddTextW(L"ＤＤＳセーブ用ファイルのオープンに失敗しました\n");
        return -1;
    }
    File_WriteData(file, h, sizeof(h), nullptr);
    const uint8_t zeros[8] = {};
    for (int i = 0; i < faces * levels; i++) {
        const BASEIMAGE& image = images[i];
        size_t rowBytes = static_cast<size_t>(image.Width) * image.ColorData.PixelByte;
        for (int y = 0; y < image.Height; y++) {
            File_WriteData(file, static_cast<const uint8_t*>(image.GraphData) + static_cast<ptrdiff_t>(y) * image.Pitch,
                           rowBytes, nullptr);
        }
        size_t written = rowBytes * static_cast<size_t>(image.Height);
        if (levels > 1 && written < 8) File_WriteData(file, zeros, 8 - written, nullptr);
    }
    File_CloseWriteFile(file);
    return 0;
}

int BaseImage_SaveDds(const char* path, const BASEIMAGE* image)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_SaveDdsW(wide.Path, image, 0, 1);
}

int BaseImage_SaveDdsLen(const char* path, size_t pathLength, const BASEIMAGE* image)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_SaveDdsW(wide.Path, image, 0, 1);
}

} // namespace Harvo

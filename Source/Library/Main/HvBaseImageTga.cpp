// Base images: the TGA reader for colour-mapped and true-colour files,
// uncompressed or run-length coded, 16, 24 or 32 bits, delivered top-down and
// left to right. No state.
// Calls: HvBaseImage.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr int TGA_HEADER_BYTES = 18;
constexpr int TGA_FOOTER_BYTES = 26;
constexpr int TGA_MAX_SIDE = 32768;
const char TGA_SIGNATURE[18] = "TRUEVISION-XFILE.";

struct TGA_READ {
    uint8_t* Pixels;
    uint8_t* Map;
    uint8_t* Data;
    uint8_t* Turned;
};

void Release(TGA_READ* t)
{
    if (t->Pixels != nullptr) Memory_Free(t->Pixels);
    if (t->Map != nullptr) Memory_Free(t->Map);
    if (t->Data != nullptr) Memory_Free(t->Data);
    if (t->Turned != nullptr) Memory_Free(t->Turned);
}

int Fail(TGA_READ* t)
{
    Release(t);
    return -1;
}

// Decodes run-length packets from data[0, size) until count values are written;
// a packet running past the image is cut. -1 when the data ends first.
int DecodeRle(const uint8_t* data, size_t size, size_t valueBytes, size_t count, uint8_t* out)
{
    size_t at = 0;
    size_t written = 0;
    while (written < count && at < size) {
        int header = data[at++];
        size_t run = static_cast<size_t>(header & 0x7F) + 1;
        if (run > count - written) run = count - written;
        if (header & 0x80) {
            if (at + valueBytes > size) return -1;
            for (size_t i = 0; i < run; i++) memcpy(out + (written + i) * valueBytes, data + at, valueBytes);
            at += valueBytes;
        } else {
            size_t bytes = run * valueBytes;
            if (at + bytes > size) return -1;
            memcpy(out + written * valueBytes, data + at, bytes);
            at += bytes;
        }
        written += run;
    }
    return written == count ? 0 : -1;
}

} // namespace

int BaseImage_ReadTga(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    const STREAM_OPS& ops = stream->Ops;
    uintptr_t s = stream->Stream;
    ops.Seek(s, 0, SEEK_END);
    int64_t size = ops.Tell(s);
    uint8_t footer[TGA_FOOTER_BYTES];
    bool hasFooter = false;
    if (size >= TGA_FOOTER_BYTES) {
        ops.Seek(s, size - TGA_FOOTER_BYTES, SEEK_SET);
        hasFooter = ops.Read(footer, TGA_FOOTER_BYTES, 1, s) == 1 && memcmp(footer + 8, TGA_SIGNATURE, 18) == 0 &&
                    footer[0] == 0 && footer[1] == 0 && footer[2] == 0 && footer[3] == 0;
    }
    ops.Seek(s, 0, SEEK_SET);
    uint8_t h[TGA_HEADER_BYTES];
    if (ops.Read(h, TGA_HEADER_BYTES, 1, s) != 1) return -1;
    ops.Seek(s, h[0], SEEK_CUR);
    int type = h[2];
    int firstEntry = h[3] | h[4] << 8;
    int mapLength = h[5] | h[6] << 8;
    int width = h[12] | h[13] << 8;
    int height = h[14] | h[15] << 8;
    bool mapped = type == 1 || type == 9;
    int depth = mapped ? h[7] : h[16];
    int descriptor = h[17];
    // The origin fields place the image on a screen and do not change the pixels: writers of top-down files
    // often set the y origin to the height, and such files are read.
    if (!mapped && type != 2 && type != 10) return -1;
    if (width > TGA_MAX_SIDE || height > TGA_MAX_SIDE) return -1;
    if (depth != 16 && depth != 24 && depth != 32) return -1;
    // Indices are read a byte each: a file of wider ones is not read as if they were bytes.
    if (mapped && h[16] != 8) return -1;

    COLOR_FORMAT_DESC& format = image->ColorData;
    int bytes = depth / 8;
    if (depth == 32) {
        BaseImage_DescribeARGB8(&format);
    } else if (depth == 24) {
        BaseImage_DescribeRGB8(&format);
    } else {
        BaseImage_DescribeX1R5G5B5(&format);
    }
    image->Width = width;
    image->Height = height;
    image->Pitch = width * bytes;
    if (headerOnly) return 0;
    // An empty image has nothing to decode.
    if (!BaseImage_SizeAllowed(width, height)) return -1;

    TGA_READ t;
    memset(&t, 0, sizeof(t));
    size_t pixelCount = static_cast<size_t>(width) * height;
    size_t blockBytes = pixelCount * bytes;
    t.Pixels = static_cast<uint8_t*>(Memory_AllocZero(blockBytes, HV_HERE));
    if (t.Pixels == nullptr) return -1;
    if (mapped) {
        t.Map = static_cast<uint8_t*>(Memory_AllocZero(256 * static_cast<size_t>(bytes), HV_HERE));
        if (t.Map == nullptr) return Fail(&t);
        // Entries beyond the 256 of the map are read past and dropped.
        int stored = firstEntry >= 256 ? 0 : mapLength < 256 - firstEntry ? mapLength : 256 - firstEntry;
        // A file that stores no colour map has no colours to give its indices.
        if (mapLength == 0) return Fail(&t);
        if (stored > 0 && ops.Read(t.Map + firstEntry * bytes, 1, static_cast<size_t>(stored) * bytes, s) == 0) {
            return Fail(&t);
        }
        ops.Seek(s, static_cast<int64_t>(mapLength - stored) * bytes, SEEK_CUR);
    } else if (h[1] == 1) {
        // A true-colour file's declared colour map lies before its pixels: skip it.
        ops.Seek(s, static_cast<int64_t>(mapLength) * ((h[7] + 7) / 8), SEEK_CUR);
    }
    size_t valueBytes = mapped ? 1 : static_cast<size_t>(bytes);
    uint8_t* values = t.Pixels;
    if (mapped) {
        t.Data = static_cast<uint8_t*>(Memory_AllocZero(pixelCount, HV_HERE));
        if (t.Data == nullptr) return Fail(&t);
        values = t.Data;
    }
    // Pixel data cut short still gives its picture: the blocks start zeroed, so what the file lacks stays 0.
    if (type < 8) {
        if (ops.Read(values, 1, pixelCount * valueBytes, s) == 0) return Fail(&t);
    } else {
        int64_t start = ops.Tell(s);
        int64_t end = hasFooter ? size - TGA_FOOTER_BYTES : size;
        if (end <= start) return Fail(&t);
        size_t packed = static_cast<size_t>(end - start);
        uint8_t* data = static_cast<uint8_t*>(Memory_Alloc(packed, HV_HERE));
        if (data == nullptr) return Fail(&t);
        size_t got = ops.Read(data, 1, packed, s);
        if (got == 0) {
            Memory_Free(data);
            return Fail(&t);
        }
        // Indices decode into a zeroed block of their own before the colour map applies.
        int decoded = DecodeRle(data, got, valueBytes, pixelCount, values);
        Memory_Free(data);
        if (decoded != 0) return Fail(&t);
    }
    if (mapped) {
        for (size_t i = 0; i < pixelCount; i++) memcpy(t.Pixels + i * bytes, t.Map + t.Data[i] * bytes, bytes);
    }
    bool rightToLeft = (descriptor & 0x10) != 0;
    bool bottomUp = (descriptor & 0x20) == 0;
    if (rightToLeft || bottomUp) {
        t.Turned = static_cast<uint8_t*>(Memory_Alloc(blockBytes, HV_HERE));
        if (t.Turned == nullptr) return Fail(&t);
        size_t pitch = static_cast<size_t>(width) * bytes;
        for (int y = 0; y < height; y++) {
            const uint8_t* from = t.Pixels + (bottomUp ? height - 1 - y : y) * pitch;
            uint8_t* to = t.Turned + y * pitch;
            for (int x = 0; x < width; x++) {
                memcpy(to + x * bytes, from + (rightToLeft ? width - 1 - x : x) * bytes, bytes);
            }
        }
        Memory_Free(t.Pixels);
        t.Pixels = t.Turned;
        t.Turned = nullptr;
    }
    image->GraphData = t.Pixels;
    t.Pixels = nullptr;
    Release(&t);
    return 0;
}

} // namespace Harvo

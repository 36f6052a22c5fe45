// Fuzz target of one image reader, chosen when the target is built
// (HV_FUZZ_READER, an index into the table below), or of the whole decoder
// chain with the load settings. A decoded image is read back (small block
// images expanded) along its first and last rows and its last column, so that
// a pixel block shorter than its record says shows up as an out-of-bounds read
// without every pixel of a large image taking its turn.
#include "HvBaseImage.h"
#include "HvFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

using namespace Harvo;

namespace {

// Small enough that a fuzzed header cannot make a reader take much memory.
constexpr int64_t FUZZ_MAX_PIXELS = 1 << 22;
// Block images of up to this many pixels (every face's top level) are expanded. The expansion walks every block,
// which for a large image costs a run more than the size adds; a larger block image has its pixel block read at
// both ends instead, so that a block shorter than its record still shows.
constexpr int64_t FUZZ_EXPAND_PIXELS = 1 << 14;

int ReadRawFormats(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    if (BaseImage_ReadRawBgra(stream, image, headerOnly) == 0) return 0;
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    memset(image, 0, sizeof(*image));
    return BaseImage_ReadKbim(stream, image, headerOnly);
}

const IMAGE_READER READERS[] = {
    BaseImage_ReadBmp,  BaseImage_ReadTga,  BaseImage_ReadDds,  BaseImage_DecodePngDirect,
    BaseImage_ReadPngLib, BaseImage_ReadJpeg, BaseImage_ReadTiff, ReadRawFormats,
};

// Mutated PNG data rarely keeps its chunk CRCs, which the decoders check
// first: when bit 1 of the last byte is set, a copy with every chunk's CRC
// made right is read, so that the decoding behind the check is reached too.
std::vector<uint8_t> PngCrcsMended(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    if (size < 8 || (data[size - 1] & 2) == 0 || memcmp(data, "\x89PNG", 4) != 0) return copy;
    for (size_t at = 8; at + 12 <= size;) {
        uint32_t length = static_cast<uint32_t>(copy[at]) << 24 | copy[at + 1] << 16 | copy[at + 2] << 8 | copy[at + 3];
        if (length > size - at - 12) break;
        uLong crc = crc32(0, copy.data() + at + 4, length + 4);
        for (int i = 0; i < 4; i++) copy[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + static_cast<size_t>(length);
    }
    return copy;
}

void TouchPixels(BASEIMAGE* image)
{
    if (image->GraphData == nullptr || image->Width <= 0 || image->Height <= 0) return;
    if (image->ColorData.FormatKind != 0) {
        int64_t faces = image->GraphDataCount != 0 ? 6 : 1;
        if (int64_t(image->Width) * image->Height * faces > FUZZ_EXPAND_PIXELS) {
            const volatile uint8_t* block = static_cast<const uint8_t*>(image->GraphData);
            (void)block[0];
            (void)block[BaseImage_BlockFaceSize(image) * faces - 1];
            return;
        }
        // Channel and float formats are read by their own pixel functions.
        if (BaseImage_ExpandBlockCompressed(image, 1) != 0) return;
    }
    int r, g, b, a;
    for (int x = 0; x < image->Width; x++) {
        BaseImage_GetPixelRGBA(image, x, 0, &r, &g, &b, &a);
        BaseImage_GetPixelRGBA(image, x, image->Height - 1, &r, &g, &b, &a);
    }
    for (int y = 0; y < image->Height; y++) BaseImage_GetPixelRGBA(image, image->Width - 1, y, &r, &g, &b, &a);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BaseImage_Initialize();
    BaseImage_SetMaxPixelCount(FUZZ_MAX_PIXELS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    std::vector<uint8_t> mended = PngCrcsMended(input, size);
    const uint8_t* data = mended.data();
    BASEIMAGE image;
#if HV_FUZZ_READER < 0
    // The whole chain, mirrored and premultiplied as the load settings ask.
    BaseImage_SetPremultiplyOnLoad(size > 0 && (data[size - 1] & 1));
    memset(&image, 0, sizeof(image));
    if (BaseImage_LoadFromMem(data, static_cast<int>(size), &image, size > 0 && (data[0] & 1)) == 0) {
        TouchPixels(&image);
        BaseImage_Free(&image);
    }
#else
    for (int headerOnly = 1; headerOnly >= 0; headerOnly--) {
        MEMORY_STREAM* memory = File_OpenMemoryStream(data, size);
        if (memory == nullptr) return 0;
        DATA_STREAM stream;
        stream.Ops = *File_GetMemoryStreamOps();
        stream.Stream = reinterpret_cast<uintptr_t>(memory);
        memset(&image, 0, sizeof(image));
        int result = READERS[HV_FUZZ_READER](&stream, &image, headerOnly);
        stream.Ops.Close(stream.Stream);
        if (headerOnly) {
            // A header-only read allocates nothing.
            if (image.GraphData != nullptr) __builtin_trap();
            continue;
        }
        if (result == 0) TouchPixels(&image);
        BaseImage_Free(&image);
    }
#endif
    return 0;
}

// Base images: PNG reading and writing through libpng. The reader takes its
// bytes from a library stream and never reads past its end; the writer
// stores any image as 8-bit RGB or RGBA. No state.
// Calls: HvBaseImage, HvBaseImageLoad, HvBaseImagePixel, HvFile, libpng.
#include "HvBaseImage.h"
#include "HvMemory.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace Harvo {

namespace {

const uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Decoded images above this many bytes are refused before libpng allocates them.
constexpr uint64_t PNG_MAX_BYTES = 0x7FFFFFFF;

struct PNG_READ_RECORD {
    // Kept as a pointer, so the stream must stay open for as long as libpng may read.
    DATA_STREAM* Stream;
    // Bytes from the stream's position when the reader was attached to its end. The callback
    // subtracts an absolute position from this, so the two agree only when attaching happens at
    // position 0, where ChunksInsideData leaves the stream.
    int64_t DataSize;
};

void Png_ReadStreamData(png_structp png, png_bytep buffer, png_size_t length)
{
    PNG_READ_RECORD* record = static_cast<PNG_READ_RECORD*>(png_get_io_ptr(png));
    DATA_STREAM* stream = record->Stream;
    int64_t left = record->DataSize - stream->Ops.Tell(stream->Stream);
    // png_error does not return: it jumps to the recovery point in BaseImage_ReadPngLib. With 10
    // bytes left, a request for 10 passes and one for 11 fails without reading anything.
    if (left < 0 || static_cast<uint64_t>(left) < length) png_error(png, "Read Error");
    stream->Ops.Read(buffer, length, 1, stream->Stream);
}

void Png_SetStreamRead(png_structp png, PNG_READ_RECORD* record, DATA_STREAM* stream)
{
    record->Stream = stream;
    int64_t start = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    record->DataSize = stream->Ops.Tell(stream->Stream) - start;
    stream->Ops.Seek(stream->Stream, start, SEEK_SET);
    png_set_read_fn(png, record, Png_ReadStreamData);
}

void Png_WriteFileData(png_structp png, png_bytep data, png_size_t length)
{
    File_WriteData(static_cast<HANDLE>(png_get_io_ptr(png)), data, length, nullptr);
}

// libpng falls back to flushing a stdio FILE when it is given no flush function, and the pointer
// it holds here is a HANDLE, so an empty function is passed instead.
void Png_FlushFile(png_structp) {}

// Blocks the reader owns while libpng may jump back to the recovery point.
struct PNG_READ {
    png_structp Png;
    png_infop Info;
    png_bytepp Rows;
    // Comes from png_malloc, so it must go back through png_free while Png still exists.
    png_bytep LibBlock;
    uint8_t* Pixels;
};

// Frees whatever has been allocated so far, so it serves both success and every failure. A block
// released earlier or handed on must have its field set to null first, or it would be freed twice.
// The record itself stays with the caller.
void ReleaseRead(PNG_READ* r)
{
    if (r->Rows != nullptr) Memory_Free(r->Rows);
    if (r->LibBlock != nullptr) png_free(r->Png, r->LibBlock);
    if (r->Pixels != nullptr) Memory_Free(r->Pixels);
    png_destroy_read_struct(&r->Png, r->Info != nullptr ? &r->Info : nullptr, nullptr);
}

struct PNG_WRITE {
    png_structp Png;
    png_infop Info;
    png_bytepp Rows;
    // Number of entries in Rows, needed to free the rows after a jump.
    int Height;
    HANDLE File;
};

void ReleaseWrite(PNG_WRITE* w)
{
    if (w->Rows != nullptr) {
        for (int y = 0; y < w->Height; y++) {
            // Rows starts zeroed, so if row 5 of 10 could not be allocated, rows 0 to 4 are freed
            // and the rest are skipped.
            if (w->Rows[y] != nullptr) Memory_Free(w->Rows[y]);
        }
        Memory_Free(w->Rows);
    }
    w->Rows = nullptr;
    png_destroy_write_struct(&w->Png, w->Info != nullptr ? &w->Info : nullptr);
}

// Whether every chunk up to IEND (or the end) lies inside the data: libpng
// takes a chunk's length from the file and may allocate that much before it
// reads the chunk, so lengths are held against the data first.
bool ChunksInsideData(DATA_STREAM* stream)
{
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    int64_t end = stream->Ops.Tell(stream->Stream);
    // Chunks start after the 8 signature bytes.
    int64_t at = 8;
    bool inside = false;
    // A chunk takes 12 bytes besides its data: 4 for length, 4 for type and 4 for the CRC. A
    // 13-byte IHDR at 8 therefore puts the next chunk at 33.
    while (at + 12 <= end) {
        uint8_t head[8];
        stream->Ops.Seek(stream->Stream, at, SEEK_SET);
        if (stream->Ops.Read(head, 8, 1, stream->Stream) != 1) break;
        // Big-endian. The top byte is widened before the shift, so lengths of 2^31 and above stay
        // positive and fail the comparison below.
        int64_t length = static_cast<int64_t>(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (length > end - at - 12) break;
        if (memcmp(head + 4, "IEND", 4) == 0) {
            inside = true;
            break;
        }
        at += length + 12;
    }
    // The caller relies on this rewind, since libpng then reads the file from its signature on.
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    return inside || at == end;
}

} // namespace

// Returns 0 on success, -1 when the signature does not match or the libpng structures cannot be
// set up, and IMAGE_READER_REFUSED for PNG data that fails later. The image is written only after
// the last step that decodes, so a failed load leaves it untouched. With headerOnly the size and
// format are filled in and GraphData becomes null.
int BaseImage_ReadPngLib(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    uint8_t signature[8] = {};
    stream->Ops.Read(signature, 8, 1, stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    if (memcmp(signature, PNG_SIGNATURE, 8) != 0) return -1;
    if (!ChunksInsideData(stream)) return IMAGE_READER_REFUSED;

    // Kept on the heap because locals changed after setjmp have no defined value after longjmp.
    // The pointer r does not change, so the recovery branch sees the latest fields.
    PNG_READ* r = static_cast<PNG_READ*>(Memory_AllocZero(sizeof(PNG_READ), HV_HERE));
    if (r == nullptr) return -1;
    r->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (r->Png == nullptr) {
        Memory_Free(r);
        return -1;
    }
    r->Info = png_create_info_struct(r->Png);
    if (r->Info == nullptr) {
        ReleaseRead(r);
        Memory_Free(r);
        return -1;
    }
    PNG_READ_RECORD record;
    // Data with the PNG signature that libpng cannot read fails the load.
    if (setjmp(*png_set_longjmp_fn(r->Png, longjmp, sizeof(jmp_buf))) != 0) {
        ReleaseRead(r);
        Memory_Free(r);
        return IMAGE_READER_REFUSED;
    }
    Png_SetStreamRead(r->Png, &record, stream);
    // No signature bytes count as consumed, because the stream was rewound after the check above.
    png_set_sig_bytes(r->Png, 0);
    png_read_info(r->Png, r->Info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, kind = 0, interlace = 0;
    png_get_IHDR(r->Png, r->Info, &width, &height, &depth, &kind, &interlace, nullptr, nullptr);
    if (!BaseImage_SizeAllowed(width, height)) png_error(r->Png, "Image too large");
    bool hasTrns = png_get_valid(r->Png, r->Info, PNG_INFO_tRNS) != 0;
    // Palette indices are unpacked as they are; grey levels below 8 bits are
    // scaled to 0-255, and a tRNS colour or grey level becomes alpha, compared
    // at the file's own bit depth before 16-bit samples lose their low byte.
    if (kind == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(r->Png);
    } else {
        if (kind == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->Png);
        if (hasTrns) png_set_tRNS_to_alpha(r->Png);
        // Grey with alpha is widened to four channels, so a non-palette image ends with 1, 3 or 4
        // channels and never 2, which the format choice below depends on.
        if ((kind & PNG_COLOR_MASK_COLOR) == 0 && (hasTrns || kind == PNG_COLOR_TYPE_GRAY_ALPHA)) {
            png_set_gray_to_rgb(r->Png);
        }
    }
    png_set_strip_16(r->Png);
    png_set_bgr(r->Png);
    png_set_interlace_handling(r->Png);
    // Every transformation must be set before this call; the row size and channel count read
    // afterwards describe the converted rows. A 10-pixel row of 1-bit indices takes 2 bytes in the
    // file and 10 here.
    png_read_update_info(r->Png, r->Info);
    size_t rowBytes = png_get_rowbytes(r->Png, r->Info);
    // The decoded size is checked before anything is allocated for it.
    if (static_cast<uint64_t>(rowBytes) * height > PNG_MAX_BYTES ||
        static_cast<uint64_t>(width) * 4 * height > PNG_MAX_BYTES) {
        png_error(r->Png, "Image too large");
    }
    if (!headerOnly) {
        r->Rows = static_cast<png_bytepp>(Memory_Alloc(sizeof(png_bytep) * (height == 0 ? 1 : height), HV_HERE));
        if (r->Rows == nullptr) png_error(r->Png, "Out of memory");
        r->LibBlock = static_cast<png_bytep>(png_malloc(r->Png, rowBytes * height));
        for (png_uint_32 y = 0; y < height; y++) r->Rows[y] = r->LibBlock + y * rowBytes;
        png_read_image(r->Png, r->Rows);
        // The pixels move to a block from the library's own allocator, because the image outlives
        // the libpng structures.
        r->Pixels = static_cast<uint8_t*>(Memory_Alloc(rowBytes * height, HV_HERE));
        if (r->Pixels == nullptr) png_error(r->Png, "Out of memory");
        memcpy(r->Pixels, r->LibBlock, rowBytes * height);
        png_free(r->Png, r->LibBlock);
        // Cleared because png_read_end below can still jump to the recovery point, where
        // ReleaseRead would free the block again.
        r->LibBlock = nullptr;
        Memory_Free(r->Rows);
        r->Rows = nullptr;
        png_read_end(r->Png, r->Info);
    }
    COLOR_FORMAT_DESC& format = image->ColorData;
    int pitch = static_cast<int>(rowBytes);
    int channels = png_get_channels(r->Png, r->Info);
    png_bytep trnsAlpha = nullptr;
    int trnsCount = 0;
    png_color_16p trnsColour = nullptr;
    if (hasTrns) png_get_tRNS(r->Png, r->Info, &trnsAlpha, &trnsCount, &trnsColour);
    if (kind == PNG_COLOR_TYPE_PALETTE) {
        BaseImage_DescribePal8KeepPalette(&format);
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(r->Png, r->Info, &palette, &count);
        if (count > 256) count = 256;
        for (int i = 0; i < count; i++) {
            // Red 255, green 128, blue 0 gives 0x00FF8000; the top byte stays 0 for the alpha
            // added below.
            format.Palette[i] = static_cast<uint32_t>(palette[i].red) << 16 |
                                static_cast<uint32_t>(palette[i].green) << 8 | palette[i].blue;
        }
        if (hasTrns) {
            for (int i = 0; i < count; i++) {
                // tRNS may be shorter than the palette: with 4 colours and 2 alpha values, entries
                // 2 and 3 become opaque.
                uint32_t alpha = i < trnsCount ? trnsAlpha[i] : 255;
                format.Palette[i] |= alpha << 24;
            }
            format.AlphaWidth = 8;
            format.AlphaShift = 24;
            format.AlphaMask = 0xFF000000u;
        }
    } else if (channels == 4) {
        BaseImage_DescribeARGB8(&format);
    } else if (channels == 3) {
        BaseImage_DescribeRGB8(&format);
    } else {
        BaseImage_DescribeGray8(&format);
    }
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(height);
    image->Pitch = pitch;
    image->GraphData = r->Pixels;
    // The image owns the block now; clearing the field keeps ReleaseRead from freeing it.
    r->Pixels = nullptr;
    ReleaseRead(r);
    Memory_Free(r);
    return 0;
}

// One of the two paths is null, as the callers below pass them. Returns 0, or -1 on failure; each
// exit after the file is opened closes it.
int BaseImage_WritePng(const wchar_t* path, const char* narrowPath, BASEIMAGE* image, int compressionLevel)
{
    HANDLE file = BaseImage_CreateWriteFile(path, narrowPath, image);
    if (file == nullptr) return -1;
    PNG_WRITE* w = static_cast<PNG_WRITE*>(Memory_AllocZero(sizeof(PNG_WRITE), HV_HERE));
    if (w == nullptr) {
        File_CloseWriteFile(file);
        return -1;
    }
    // The recovery branch closes the file through this field.
    w->File = file;
    w->Height = image->Height;
    w->Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w->Info = w->Png != nullptr ? png_create_info_struct(w->Png) : nullptr;
    if (w->Png == nullptr || w->Info == nullptr) {
        ReleaseWrite(w);
        File_CloseWriteFile(file);
        Memory_Free(w);
        return -1;
    }
    if (setjmp(*png_set_longjmp_fn(w->Png, longjmp, sizeof(jmp_buf))) != 0) {
        ReleaseWrite(w);
        File_CloseWriteFile(w->File);
        Memory_Free(w);
        return -1;
    }
    png_set_write_fn(w->Png, file, Png_WriteFileData, Png_FlushFile);
    png_set_filter(w->Png, 0, PNG_ALL_FILTERS);
    png_set_compression_level(w->Png, compressionLevel);
    // Decides both the colour type in the header and the bytes per pixel below, which must agree
    // or libpng would read rows of the wrong length.
    bool alpha = image->ColorData.AlphaWidth != 0;
    png_set_IHDR(w->Png, w->Info, static_cast<png_uint_32>(image->Width), static_cast<png_uint_32>(image->Height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->Png, w->Info);
    int bytes = alpha ? 4 : 3;
    // Zeroed so that ReleaseWrite can tell allocated rows from those not reached yet.
    w->Rows = static_cast<png_bytepp>(Memory_AllocZero(sizeof(png_bytep) * image->Height, HV_HERE));
    if (w->Rows == nullptr) png_error(w->Png, "Out of memory");
    // All rows are built before any is written, so the whole converted image is held in memory at
    // once.
    for (int y = 0; y < image->Height; y++) {
        w->Rows[y] = static_cast<png_bytep>(Memory_Alloc(static_cast<size_t>(image->Width) * bytes, HV_HERE));
        if (w->Rows[y] == nullptr) png_error(w->Png, "Out of memory");
        for (int x = 0; x < image->Width; x++) {
            int c[4] = {0, 0, 0, 0};
            BaseImage_GetPixelRGBA(image, x, y, &c[0], &c[1], &c[2], &c[3]);
            // Samples go out as red, green, blue and then alpha, whatever the image's own format.
            // Without alpha, pixel 2 fills bytes 6 to 8 and c[3] is dropped.
            for (int i = 0; i < bytes; i++) w->Rows[y][x * bytes + i] = static_cast<png_byte>(c[i]);
        }
    }
    png_write_image(w->Png, w->Rows);
    png_write_end(w->Png, w->Info);
    ReleaseWrite(w);
    File_CloseWriteFile(file);
    Memory_Free(w);
    return 0;
}

int BaseImage_SavePng(const char* path, BASEIMAGE* image, int compressionLevel)
{
    return BaseImage_WritePng(nullptr, path, image, compressionLevel);
}

int BaseImage_SavePngW(const wchar_t* path, BASEIMAGE* image, int compressionLevel)
{
    return BaseImage_WritePng(path, nullptr, image, compressionLevel);
}

int BaseImage_SavePngLen(const char* path, size_t pathLength, BASEIMAGE* image, int compressionLevel)
{
    BASEIMAGE_WIDE_PATH wide;
    // A conversion that reports success but leaves no path also counts as failure, since a null
    // wide path would reach the writer with no narrow path to use instead.
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_WritePng(wide.Path, nullptr, image, compressionLevel);
}

} // namespace Harvo

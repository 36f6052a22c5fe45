// Base images: the TIFF reader. libtiff reads the file through client
// callbacks on the library's stream and decodes it strip by strip with its
// RGBA strip reader, so every layout that reader understands comes out A8R8G8B8.
// No state; calls libtiff, the log and the allocator.
#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <cstdarg>
#include <cstring>

#include <tiffio.h>

namespace Harvo {

namespace {

// Pixel blocks above this many bytes are refused before anything is allocated.
constexpr uint64_t TIFF_MAX_BYTES = 0x7FFFFFFF;
constexpr int TIFF_MESSAGE_CHARS = 512;

struct TIFF_CLIENT {
    DATA_STREAM* Stream;
    int64_t End;
};

TIFF_CLIENT* Client(thandle_t handle)
{
    return static_cast<TIFF_CLIENT*>(handle);
}

tmsize_t Tiff_ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    TIFF_CLIENT* client = Client(handle);
    int64_t left = client->End - client->Stream->Ops.Tell(client->Stream->Stream);
    int64_t n = size < left ? size : left;
    if (n <= 0) return 0;
    return static_cast<tmsize_t>(client->Stream->Ops.Read(buffer, 1, static_cast<size_t>(n), client->Stream->Stream));
}

tmsize_t Tiff_WriteProc(thandle_t, void*, tmsize_t size)
{
    return size;
}

toff_t Tiff_SeekProc(thandle_t handle, toff_t offset, int whence)
{
    DATA_STREAM* stream = Client(handle)->Stream;
    int origin = whence == SEEK_CUR || whence == SEEK_END ? whence : SEEK_SET;
    stream->Ops.Seek(stream->Stream, static_cast<int64_t>(offset), origin);
    return static_cast<toff_t>(stream->Ops.Tell(stream->Stream));
}

// The stream belongs to the caller and stays open.
int Tiff_CloseProc(thandle_t)
{
    return 0;
}

toff_t Tiff_SizeProc(thandle_t handle)
{
    return static_cast<toff_t>(Client(handle)->End);
}

int Tiff_MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void Tiff_UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's errors go to the log as one line each; its warnings (unknown
// tags and the like) are dropped.
int Tiff_ErrorHandler(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char message[TIFF_MESSAGE_CHARS];
    int used = snprintf(message, sizeof(message), "%s: ", module != nullptr ? module : "TIFF");
    if (used < 0 || used >= TIFF_MESSAGE_CHARS) used = 0;
    vsnprintf(message + used, sizeof(message) - used, format, args);
    Log_AddFormatShiftJIS("%s\n", message);
    return 1;
}

int Tiff_WarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* OpenTiff(TIFF_CLIENT* client)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Tiff_ErrorHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Tiff_WarningHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("Read", "r", client, Tiff_ReadProc, Tiff_WriteProc, Tiff_SeekProc, Tiff_CloseProc,
                                  Tiff_SizeProc, Tiff_MapProc, Tiff_UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Copies one strip of raster rows (bottom row first, red in the low byte)
// into the image rows it covers as blue, green, red, alpha.
void StoreStrip(const uint32_t* raster, uint32_t width, uint32_t firstRow, uint32_t rows, uint8_t* pixels)
{
    size_t pitch = static_cast<size_t>(width) * 4;
    for (uint32_t i = 0; i < rows; i++) {
        const uint32_t* source = raster + static_cast<size_t>(i) * width;
        uint8_t* destination = pixels + static_cast<size_t>(firstRow + rows - 1 - i) * pitch;
        for (uint32_t x = 0; x < width; x++, destination += 4) {
            uint32_t v = source[x];
            destination[0] = static_cast<uint8_t>(v >> 16);
            destination[1] = static_cast<uint8_t>(v >> 8);
            destination[2] = static_cast<uint8_t>(v);
            destination[3] = static_cast<uint8_t>(v >> 24);
        }
    }
}

int Fail(TIFF* tif, void* strip, void* pixels)
{
    if (strip != nullptr) Memory_Free(strip);
    if (pixels != nullptr) Memory_Free(pixels);
    TIFFClose(tif);
    return -1;
}

} // namespace

int BaseImage_ReadTiff(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    TIFF_CLIENT client = {stream, 0};
    int64_t start = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    client.End = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, start, SEEK_SET);

    char order[2] = {};
    if (stream->Ops.Read(order, 2, 1, stream->Stream) != 1) return -1;
    if (!(order[0] == 'I' && order[1] == 'I') && !(order[0] == 'M' && order[1] == 'M')) return -1;
    stream->Ops.Seek(stream->Stream, -2, SEEK_CUR);

    TIFF* tif = OpenTiff(&client);
    if (tif == nullptr) return -1;
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip == 0 || rowsPerStrip > height) {
        rowsPerStrip = height;
    }
    uint64_t pitch = static_cast<uint64_t>(width) * 4;
    if (width == 0 || height == 0 || pitch * height > TIFF_MAX_BYTES) return Fail(tif, nullptr, nullptr);

    uint32_t* strip = nullptr;
    uint8_t* pixels = nullptr;
    if (!headerOnly) {
        strip = static_cast<uint32_t*>(Memory_Alloc(static_cast<size_t>(pitch * rowsPerStrip), HV_HERE));
        pixels = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(pitch * height), HV_HERE));
        if (strip == nullptr || pixels == nullptr) return Fail(tif, strip, pixels);
    }
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(height);
    image->Pitch = static_cast<int>(pitch);
    BaseImage_DescribeARGB8(&image->ColorData);
    if (headerOnly) {
        TIFFClose(tif);
        return 0;
    }
    // Stopping at the first damaged strip keeps a short or undecodable strip
    // from passing as a whole image.
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
        if (TIFFReadRGBAStripExt(tif, row, strip, 1) == 0) {
            memset(image, 0, sizeof(*image));
            return Fail(tif, strip, pixels);
        }
        uint32_t rows = height - row < rowsPerStrip ? height - row : rowsPerStrip;
        StoreStrip(strip, width, row, rows, pixels);
    }
    image->GraphData = pixels;
    TIFFClose(tif);
    Memory_Free(strip);
    return 0;
}

} // namespace Harvo

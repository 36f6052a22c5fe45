// Base images: the TIFF reader. libtiff reads the file through client
// callbacks on the library's stream and decodes it with its RGBA image
// interface, so every striped layout, sample plan and compression that
// interface understands comes out A8R8G8B8, turned upright by the
// orientation tag and with straight (not premultiplied) alpha, taken out of
// 16-bit samples before they are narrowed. Tiled files, and the layouts the
// interface leaves out, are left to the platform decoder.
// No state.
// Calls: HvBaseImage, libtiff.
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
    // libtiff's own buffers stay within what an image of the largest accepted size needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(BaseImage_GetMaxPixelCount() * 8));
    TIFF* tif = TIFFClientOpenExt("Read", "r", client, Tiff_ReadProc, Tiff_WriteProc, Tiff_SeekProc, Tiff_CloseProc,
                                  Tiff_SizeProc, Tiff_MapProc, Tiff_UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Rows and columns of the stored raster that the orientation tag reverses
// (orientations 5-8 also swap rows and columns).
const bool FLIP_STORED_ROWS[9] = {false, false, false, true, true, false, true, true, false};
const bool FLIP_STORED_COLUMNS[9] = {false, false, true, true, false, false, false, true, true};

// The orientation libtiff leaves unflipped for a tag value: 5-8 keep their rows
// as stored when asked for the upright orientation they share a flip with.
uint16_t StoredOrder(uint16_t orientation)
{
    return static_cast<uint16_t>(orientation > 4 ? orientation - 4 : orientation);
}

// Copies the raster as stored (top row first, red in the low byte) into the
// upright image as blue, green, red, alpha.
void StoreUpright(const uint32_t* raster, uint32_t width, uint32_t height, uint16_t orientation, uint8_t* pixels)
{
    bool transposed = orientation > 4;
    uint32_t outWidth = transposed ? height : width;
    uint32_t outHeight = transposed ? width : height;
    for (uint32_t y = 0; y < outHeight; y++) {
        uint8_t* d = pixels + static_cast<size_t>(y) * outWidth * 4;
        for (uint32_t x = 0; x < outWidth; x++, d += 4) {
            uint32_t row = transposed ? x : y, column = transposed ? y : x;
            if (FLIP_STORED_ROWS[orientation]) row = height - 1 - row;
            if (FLIP_STORED_COLUMNS[orientation]) column = width - 1 - column;
            uint32_t v = raster[static_cast<size_t>(row) * width + column];
            d[0] = static_cast<uint8_t>(v >> 16);
            d[1] = static_cast<uint8_t>(v >> 8);
            d[2] = static_cast<uint8_t>(v);
            d[3] = static_cast<uint8_t>(v >> 24);
        }
    }
}

// Colours multiplied by alpha in the file are divided back out.
void Unpremultiply(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; i++, pixels += 4) {
        for (int c = 0; c < 3; c++) pixels[c] = ALPHA_DIVIDE_TABLE[pixels[c]][pixels[3]];
    }
}

// One 16-bit pixel with alpha as straight 8-bit samples in the RGBA
// interface's layout (red in the low byte). Associated colours are divided by
// alpha at full precision: after narrowing to 8 bits a faint pixel would have
// none left to divide.
uint32_t Straight16(const TIFFRGBAImage* img, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    auto narrow = [](uint32_t v) { return (v * 255 + 32767) / 65535; };
    bool associated = img->alpha == EXTRASAMPLE_ASSOCALPHA;
    auto colour = [&](uint32_t v) {
        if (!associated) return narrow(v);
        if (a == 0) return 0u;
        uint32_t straight = (v * 255 + a / 2) / a;
        return straight > 255 ? 255u : straight;
    };
    return colour(r) | colour(g) << 8 | colour(b) << 16 | narrow(a) << 24;
}

// The interface's put routines for 16-bit samples with alpha, packed and in
// planes, in place of its own that narrow before they take alpha out.
void PutStraight16Contig(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                         int32_t fromskew, int32_t toskew, unsigned char* pp)
{
    int samples = img->samplesperpixel;
    const uint16_t* wp = reinterpret_cast<const uint16_t*>(pp);
    for (; h > 0; --h, cp += toskew, wp += fromskew * samples) {
        for (uint32_t x = w; x > 0; --x, wp += samples) *cp++ = Straight16(img, wp[0], wp[1], wp[2], wp[3]);
    }
}

void PutStraight16Separate(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                           int32_t fromskew, int32_t toskew, unsigned char* r, unsigned char* g, unsigned char* b,
                           unsigned char* a)
{
    const uint16_t* planes[4] = {reinterpret_cast<const uint16_t*>(r), reinterpret_cast<const uint16_t*>(g),
                                 reinterpret_cast<const uint16_t*>(b), reinterpret_cast<const uint16_t*>(a)};
    for (; h > 0; --h, cp += toskew) {
        for (uint32_t x = w; x > 0; --x) {
            *cp++ = Straight16(img, *planes[0]++, *planes[1]++, *planes[2]++, *planes[3]++);
        }
        for (const uint16_t*& plane : planes) plane += fromskew;
    }
}

// Takes over the put routine of a 16-bit RGB image with alpha; true when it did.
bool PutStraight16(TIFFRGBAImage* img)
{
    bool rgbAlpha = img->photometric == PHOTOMETRIC_RGB && img->bitspersample == 16 && img->samplesperpixel >= 4 &&
                    (img->alpha == EXTRASAMPLE_ASSOCALPHA || img->alpha == EXTRASAMPLE_UNASSALPHA);
    if (!rgbAlpha) return false;
    if (img->isContig) img->put.contig = PutStraight16Contig;
    else img->put.separate = PutStraight16Separate;
    return true;
}

int Fail(TIFF* tif, TIFFRGBAImage* rgba, void* raster)
{
    TIFFRGBAImageEnd(rgba);
    if (raster != nullptr) Memory_Free(raster);
    TIFFClose(tif);
    return IMAGE_READER_REFUSED;
}

uint16_t Orientation(TIFF* tif)
{
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    return orientation;
}

// Sets the upright size and the format; false when the image is too large.
bool DescribeUpright(uint32_t width, uint32_t height, uint16_t orientation, BASEIMAGE* image)
{
    if (!BaseImage_SizeAllowed(width, height) || static_cast<uint64_t>(width) * height * 4 > TIFF_MAX_BYTES) {
        return false;
    }
    bool transposed = orientation > 4;
    image->Width = static_cast<int>(transposed ? height : width);
    image->Height = static_cast<int>(transposed ? width : height);
    image->Pitch = image->Width * 4;
    BaseImage_DescribeARGB8(&image->ColorData);
    return true;
}

} // namespace

int BaseImage_ReadTiff(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    TIFF_CLIENT client = {stream, 0};
    int64_t start = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    client.End = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, start, SEEK_SET);

    // The byte order and the version (42, or 43 for big files) mark a TIFF
    // file; one that libtiff then cannot read is refused.
    uint8_t mark[4] = {};
    if (stream->Ops.Read(mark, 4, 1, stream->Stream) != 1) return -1;
    bool little = mark[0] == 'I' && mark[1] == 'I';
    if (!little && !(mark[0] == 'M' && mark[1] == 'M')) return -1;
    int version = little ? mark[2] | mark[3] << 8 : mark[2] << 8 | mark[3];
    if (version != 42 && version != 43) return -1;
    stream->Ops.Seek(stream->Stream, -4, SEEK_CUR);

    TIFF* tif = OpenTiff(&client);
    if (tif == nullptr) return IMAGE_READER_REFUSED;
    char message[1024] = {};
    TIFFRGBAImage rgba;
    memset(&rgba, 0, sizeof(rgba));
    // Tiled files, and the layouts the RGBA interface refuses, are left to the platform decoder.
    if (TIFFIsTiled(tif) || !TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba, tif, 1, message)) {
        TIFFClose(tif);
        return -1;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint16_t orientation = Orientation(tif);
    if (!DescribeUpright(width, height, orientation, image)) return Fail(tif, &rgba, nullptr);
    if (headerOnly) {
        TIFFRGBAImageEnd(&rgba);
        TIFFClose(tif);
        return 0;
    }
    size_t pixelBytes = static_cast<size_t>(width) * height * 4;
    uint32_t* raster = static_cast<uint32_t*>(Memory_AllocZero(pixelBytes, HV_HERE));
    uint8_t* pixels = static_cast<uint8_t*>(Memory_Alloc(pixelBytes, HV_HERE));
    bool read = raster != nullptr && pixels != nullptr;
    bool associated = false;
    if (read) {
        // libtiff multiplies unassociated alpha into the colours through this
        // table; made the identity it leaves them as the file holds them.
        associated = rgba.alpha == EXTRASAMPLE_ASSOCALPHA && !PutStraight16(&rgba);
        if (rgba.UaToAa != nullptr) {
            for (int a = 0; a < 256; a++) {
                for (int v = 0; v < 256; v++) rgba.UaToAa[a << 8 | v] = static_cast<uint8_t>(v);
            }
        }
        rgba.req_orientation = StoredOrder(orientation);
        // A damaged strip fails the read instead of passing as a whole image.
        read = TIFFRGBAImageGet(&rgba, raster, width, height) != 0;
    }
    if (!read) {
        if (pixels != nullptr) Memory_Free(pixels);
        memset(image, 0, sizeof(*image));
        return Fail(tif, &rgba, raster);
    }
    StoreUpright(raster, width, height, orientation, pixels);
    if (associated) Unpremultiply(pixels, static_cast<size_t>(width) * height);
    image->GraphData = pixels;
    TIFFRGBAImageEnd(&rgba);
    TIFFClose(tif);
    Memory_Free(raster);
    return 0;
}

} // namespace Harvo

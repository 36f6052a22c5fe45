// Theora frame conversion: brings the frame image (XRGB8, converted on the
// CPU), the two plane graphs (Y, and U and V interleaved) and the platform
// surface of a THEORA_DECODER up to its current data frame, each at most once
// per frame. Uses the image system's YUV tables and the graphics core.
// Calls: HvGraphics, HvGraphicsGraphCopy, HvGraphicsGraphCreate,
// HvGraphicsGraphFormat, HvHandle, Windows/HvMovieWin, Windows/HvThreadWin;
// reads the records of HvBaseImage.
#include "HvUseCLibOgg.h"

#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"
#include "HvHandle.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

namespace {

// Compared with GetShaderModelLevel() in Theora_ConvertFrame: below this level the plane graphs
// are neither created nor filled, and PlanesHoldFrame stays 0.
constexpr int MIN_PLANE_SHADER_MODEL = 200;

// First index into YUV_TO_RGB_TABLES, so the order here must match the order of its rows.
enum { RED_FROM_V, GREEN_FROM_U, GREEN_FROM_V, BLUE_FROM_U, LUMINANCE };

// Takes a fixed-point sum with 14 fraction bits. The bias of 512 lets negative results index the
// table: -16384 shifts to -1 and reads entry 511. A sum must not shift to less than -512.
inline uint8_t Clamp14(int32_t value)
{
    return YUV_CLAMP_TABLE[(value >> 14) + 512];
}

// The chroma parts arrive already looked up, so that a caller can share them between pixels; only
// the luminance is added here. Bytes are written as blue, green, red, then a constant 255.
inline void TablePixel(int32_t r, int32_t g, int32_t b, uint8_t luminance, uint8_t* out)
{
    int32_t y = YUV_TO_RGB_TABLES[LUMINANCE][luminance];
    out[0] = Clamp14(b + y);
    out[1] = Clamp14(g + y);
    out[2] = Clamp14(r + y);
    out[3] = 255;
}

inline uint8_t ClampFloat(float value)
{
    // Truncates before clamping, so 254.9 gives 254 and -0.9 gives 0.
    int truncated = static_cast<int>(value);
    return static_cast<uint8_t>(truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
}

// 4:2:0: one chroma lookup per block of 2 x 2 pixels.
void ConvertHalfChroma(const THEORA_FRAME_STOCK_ENTRY* entry, int width, int height, BASEIMAGE* image)
{
    const int pitch = image->Pitch;
    // Counts blocks, not pixels, so width and height must be even; Theora's encoded frames are
    // multiples of 16 in both directions.
    for (int by = 0; by < height / 2; by++) {
        const uint8_t* luma = entry->LuminancePlane + static_cast<ptrdiff_t>(2 * by) * entry->LuminancePitch;
        const uint8_t* chroma = entry->ChromaPlane + static_cast<ptrdiff_t>(by) * entry->ChromaPitch;
        uint8_t* out = static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(2 * by) * pitch;
        for (int bx = 0; bx < width / 2; bx++) {
            uint8_t u = chroma[2 * bx];
            uint8_t v = chroma[2 * bx + 1];
            int32_t r = YUV_TO_RGB_TABLES[RED_FROM_V][v];
            int32_t g = YUV_TO_RGB_TABLES[GREEN_FROM_U][u] + YUV_TO_RGB_TABLES[GREEN_FROM_V][v];
            int32_t b = YUV_TO_RGB_TABLES[BLUE_FROM_U][u];
            // Block bx = 3 reads chroma bytes 6 and 7, luminance columns 6 and 7 of two rows, and
            // writes output bytes 24 to 31 of two rows.
            TablePixel(r, g, b, luma[2 * bx], out + 8 * bx);
            TablePixel(r, g, b, luma[2 * bx + 1], out + 8 * bx + 4);
            TablePixel(r, g, b, luma[entry->LuminancePitch + 2 * bx], out + pitch + 8 * bx);
            TablePixel(r, g, b, luma[entry->LuminancePitch + 2 * bx + 1], out + pitch + 8 * bx + 4);
        }
    }
}

// Other chroma layouts: chroma sampled at its own scale in each direction.
void ConvertAnyChroma(const THEORA_FRAME_STOCK_ENTRY* entry, int width, int height, BASEIMAGE* image)
{
    for (int y = 0; y < height; y++) {
        // y stays below LuminanceHeight, so the quotient stays below ChromaHeight. The product is
        // taken in 64 bits so that large frames cannot overflow it.
        int64_t chromaRow = static_cast<int64_t>(y) * entry->ChromaHeight / entry->LuminanceHeight;
        const uint8_t* luma = entry->LuminancePlane + static_cast<ptrdiff_t>(y) * entry->LuminancePitch;
        const uint8_t* chroma = entry->ChromaPlane + chromaRow * entry->ChromaPitch;
        uint8_t* out = static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(y) * image->Pitch;
        for (int x = 0; x < width; x++) {
            // With 640 luminance and 320 chroma columns, x = 5 gives pair 2, whose U and V are
            // bytes 4 and 5 of the row.
            int64_t pair = static_cast<int64_t>(x) * entry->ChromaWidth / entry->LuminanceWidth;
            Theora_ConvertPixelFloat(luma[x], chroma[2 * pair], chroma[2 * pair + 1], out + 4 * x);
        }
    }
}

void ConvertToImage(const THEORA_FRAME_STOCK_ENTRY* entry, BASEIMAGE* image)
{
    // The smaller of both sizes bounds the loops, so neither the planes are read nor the image
    // written past their ends.
    int width = entry->LuminanceWidth < image->Width ? entry->LuminanceWidth : image->Width;
    int height = entry->LuminanceHeight < image->Height ? entry->LuminanceHeight : image->Height;
    // The table path needs chroma at exactly half size both ways: 640 x 480 with 320 x 240 takes
    // it, while 320 x 480 goes to the float path.
    if (entry->LuminanceWidth == 2 * entry->ChromaWidth && entry->LuminanceHeight == 2 * entry->ChromaHeight) {
        ConvertHalfChroma(entry, width, height, image);
    } else {
        ConvertAnyChroma(entry, width, height, image);
    }
}

// The YUV filters that turn the plane graphs into colours read full-range values, while Theora and the
// platform's decoders code luminance in 16-235 and chroma in 16-240: such planes are stretched to full
// range on their way in.
struct FULL_RANGE_TABLES {
    uint8_t Luminance[256];
    uint8_t Chroma[256];
};

FULL_RANGE_TABLES BuildFullRangeTables()
{
    FULL_RANGE_TABLES t = {};
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int v = 0; v < 256; v++) {
        // (v - 16) * 255 / 219 rounded to nearest, with both sides doubled to stay in integers: 16
        // gives 0, 126 gives 128 and 235 gives 255. Larger codes are clamped.
        t.Luminance[v] = clamp(v < 16 ? 0 : ((v - 16) * 510 + 219) / 438);
        int c = (v - 128) * 255;
        // Scales the distance from 128 by 255 / 224. Negative distances are negated first because
        // integer division truncates towards zero; this rounds both sides alike. 128 stays 128, 16
        // gives 0, and 240 reaches 256 and is clamped to 255.
        t.Chroma[v] = clamp(128 + (c >= 0 ? (2 * c + 224) / 448 : -((-2 * c + 224) / 448)));
    }
    return t;
}

const FULL_RANGE_TABLES& FullRangeTables()
{
    // Built on the first call and shared afterwards; C++ makes this initialization happen once
    // even when threads race for it.
    static const FULL_RANGE_TABLES tables = BuildFullRangeTables();
    return tables;
}

void CopyPlanes(THEORA_DECODER* d, const THEORA_FRAME_STOCK_ENTRY* entry, int onWorker)
{
    // Both handles are settled before the uploads; one that is still -1 makes its upload return
    // without doing anything.
    Movie_EnsurePlaneGraph(&d->LuminanceGraph, 1, entry->LuminanceWidth, entry->LuminanceHeight, onWorker);
    Movie_EnsurePlaneGraph(&d->ChromaGraph, 2, entry->ChromaWidth, entry->ChromaHeight, onWorker);
    Movie_UploadPlaneGraph(d->LuminanceGraph, entry->LuminancePlane, 1, entry->LuminanceWidth,
                           entry->LuminanceHeight, entry->LuminancePitch, 1, onWorker);
    Movie_UploadPlaneGraph(d->ChromaGraph, entry->ChromaPlane, 2, entry->ChromaWidth, entry->ChromaHeight,
                           entry->ChromaPitch, 1, onWorker);
    // Theora_SeekToFrame and Theora_AdvanceFrames clear this again when the current frame changes.
    d->PlanesHoldFrame = 1;
}

// The stock entry of the current data frame once the thread has it; null when
// the thread stopped or the data ended first.
THEORA_FRAME_STOCK_ENTRY* WaitForCurrentEntry(THEORA_DECODER* d)
{
    // Polls without a timeout, holding the lock only to look, so the decoding thread can work
    // between passes. The thread stocks nothing while DecodingEnabled is 0, which is why
    // Theora_OpenStream sets it before the first conversion.
    for (;;) {
        THEORA_LOCK(d);
        int state = d->DecodeState;
        // Until the thread has taken a seek's reposition the stock still holds
        // the frames of before, which it is about to overwrite.
        if (state == THEORA_DECODE_REPOSITIONING || (d->RepositionRequest && state != THEORA_DECODE_STOPPED)) {
            Thread_LeaveLock(&d->Lock);
            Thread_SleepFor(1);
            continue;
        }
        THEORA_FRAME_STOCK_ENTRY* found = nullptr;
        for (int i = 0; state != THEORA_DECODE_STOPPED && i < d->FrameStockCount; i++) {
            // The entry is used after the lock is left. That holds because the thread fills only
            // invalid entries and keeps the one of the current data frame; a seek or advance
            // during a conversion would end this guarantee.
            if (d->FrameStock[i].Valid && d->FrameStock[i].DataFrame == d->CurrentDataFrame) found = &d->FrameStock[i];
        }
        // EndOfData counts only when the search failed, since the wanted frame may have been
        // stocked before the data ended.
        int givenUp = state == THEORA_DECODE_STOPPED || (found == nullptr && d->EndOfData);
        Thread_LeaveLock(&d->Lock);
        if (found != nullptr) return found;
        if (givenUp) return nullptr;
        Thread_SleepFor(0);
    }
}

} // namespace

void Movie_EnsurePlaneGraph(int* handle, int channels, int width, int height, int onWorker)
{
    // An existing graph is kept as it is; width and height matter only for creation.
    if (*handle != -1) return;
    GRAPH_SETUP_PARAM param = {};
    Graphics_FillGraphSetupParams(&param);
    Graphics_InitGraphSetupParams(&param, 32, 0, 0);
    param.ChannelCount = channels;
    param.ChannelBitDepth = 8;
    *handle = Graphics_CreateEmptyGraph(&param, width, height, 0, 0, 0, 0, onWorker);
    Graphics_ReleaseGraphSetupParams(&param);
    // Passes the address of the handle variable itself. For the decoder's graphs that is a field
    // of the THEORA_DECODER, which Theora_StopDecodeThread frees only after disposing of both
    // graphs.
    if (*handle != -1) Handle_SetDeleteFlagPointer(*handle, handle);
}

void Movie_UploadPlaneGraph(int graph, const uint8_t* plane, int channels, int width, int height, int pitch,
                            int limitedRange, int onWorker)
{
    if (graph < 0) return;
    size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    uint8_t* stretched = nullptr;
    if (limitedRange) {
        // The stretched copy is packed without row padding, so its pitch is rowBytes and not the
        // caller's pitch. If it cannot be allocated, the graph keeps its former contents.
        stretched = static_cast<uint8_t*>(Memory_Alloc(rowBytes * static_cast<size_t>(height), HV_HERE));
        if (stretched == nullptr) return;
        const uint8_t* table = channels == 1 ? FullRangeTables().Luminance : FullRangeTables().Chroma;
        for (int y = 0; y < height; y++) {
            const uint8_t* from = plane + static_cast<ptrdiff_t>(y) * pitch;
            uint8_t* to = stretched + static_cast<size_t>(y) * rowBytes;
            // U and V share one table, so interleaved chroma can be mapped byte by byte.
            for (size_t i = 0; i < rowBytes; i++) to[i] = table[from[i]];
        }
    }
    BASEIMAGE image = {};
    image.ColorData.FormatKind = 0;
    image.ColorData.ChannelNum = static_cast<uint8_t>(channels);
    image.ColorData.ChannelBitDepth = 8;
    image.ColorData.PixelByte = static_cast<uint8_t>(channels);
    image.Width = width;
    image.Height = height;
    image.Pitch = limitedRange ? static_cast<int>(rowBytes) : pitch;
    // The BASEIMAGE only borrows its pixels: the plane stays the caller's, and just the stretched
    // copy is freed below.
    image.GraphData = limitedRange ? stretched : const_cast<uint8_t*>(plane);
    RECT all = {0, 0, width, height};
    Graphics_CopyBaseImageToGraph(&all, 0, 0, graph, &image, nullptr, 0, 0, 0, onWorker);
    Memory_Free(stretched);
}


void Theora_ConvertPixelFloat(int y, int u, int v, uint8_t* out)
{
    // Here 16 is black and 235 comes to 254.9, which ClampFloat cuts to 254.
    float luminance = 1.164f * static_cast<float>(y - 16);
    float cb = static_cast<float>(u - 128);
    float cr = static_cast<float>(v - 128);
    out[0] = ClampFloat(luminance + 2.018f * cb);
    out[1] = ClampFloat(luminance - 0.391f * cb - 0.813f * cr);
    out[2] = ClampFloat(luminance + 1.596f * cr);
    out[3] = 255;
}

void Theora_ConvertPixelTable(int y, int u, int v, uint8_t* out)
{
    // The masks keep the indexes within 0 to 255 by wrapping, not clamping: 256 reads entry 0.
    int32_t r = YUV_TO_RGB_TABLES[RED_FROM_V][v & 255];
    int32_t g = YUV_TO_RGB_TABLES[GREEN_FROM_U][u & 255] + YUV_TO_RGB_TABLES[GREEN_FROM_V][v & 255];
    int32_t b = YUV_TO_RGB_TABLES[BLUE_FROM_U][u & 255];
    TablePixel(r, g, b, static_cast<uint8_t>(y), out);
}

int Theora_ConvertFrame(THEORA_DECODER* decoder, int image, int planes, int surface, int onWorker)
{
    THEORA_DECODER* d = decoder;
    bool needImage = image && !d->ImageHoldsFrame;
    bool needPlanes = planes && !d->PlanesHoldFrame && !d->NoPlaneGraphs;
    bool needSurface = surface && !d->SurfaceHoldsFrame && d->SurfaceUsable;
    // Leaves before waiting, so repeated calls for a frame already converted cost no lock and no
    // search.
    if (!needImage && !needPlanes && !needSurface) return 0;
    THEORA_FRAME_STOCK_ENTRY* entry = WaitForCurrentEntry(d);
    // The flags stay clear here, so a later call tries the same frame again.
    if (entry == nullptr) return 0;
    if (needSurface) Theora_Platform_UploadFrame(d, entry, onWorker);
    if (needPlanes && GetShaderModelLevel() >= MIN_PLANE_SHADER_MODEL) CopyPlanes(d, entry, onWorker);
    if (needImage) {
        ConvertToImage(entry, &d->FrameImage);
        d->ImageHoldsFrame = 1;
    }
    return 1;
}

BASEIMAGE* Theora_GetFrameBaseImage(THEORA_DECODER* decoder)
{
    // Asks for the image alone, and without a new frame the previous pixels remain. The returned
    // image belongs to the decoder and is valid until Theora_StopDecodeThread.
    if (!decoder->ImageHoldsFrame) Theora_ConvertFrame(decoder, 1, 0, 0, 0);
    return &decoder->FrameImage;
}

} // namespace Harvo

// Movies, Windows back-end: the renderer filter K_CMovieRender that the
// DirectShow movie graph ends in. It takes eleven uncompressed video types
// and stores every sample for the main thread (see HvMovieWin.h), reading
// each sample with the row strides its decoder wrote. Owns its buffers.
// Calls: HvUseCStrmBaseFilter, ../HvBaseImageYuv, ../HvGraphics.
#include "HvWinAPI.h"

#include <climits>
#include <cstring>

#include "../HvBaseImage.h"
#include "../HvMemory.h"
#include "../../Public/HarvoGraphics.h"
#include "HvMovieWin.h"

namespace Harvo {

namespace {

// The renderer's class identifier.
constexpr GUID CLSID_MOVIE_RENDER = {0x71771540, 0x2017, 0x11cf, {0xae, 0x26, 0x00, 0x20, 0xaf, 0xd7, 0x97, 0x67}};
constexpr int MIN_PLANE_SHADER_MODEL = 200;
constexpr int PALETTE_ENTRIES = 256;

constexpr GUID RgbSubtype(uint32_t first)
{
    return {first, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
}

constexpr GUID FourCcSubtype(uint32_t fourCc)
{
    return {fourCc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

// One renderer format: its subtype, bytes per pixel of an RGB format (0 for
// YUV), the YUV layout family, and the packed byte positions of Y0, U and V.
struct FORMAT_INFO {
    GUID Subtype;
    int PixelBytes;
    int Family;
    int Y0, U, V;
};

const FORMAT_INFO FORMATS[RENDERER_FORMAT_COUNT] = {
    {RgbSubtype(0xe436eb7d), 3, -1, 0, 0, 0},
    {RgbSubtype(0xe436eb7e), 4, -1, 0, 0, 0},
    {FourCcSubtype(0x32315659), 0, YUV_FAMILY_420_PLANAR, 0, 0, 0},
    {FourCcSubtype(0x3231564e), 0, YUV_FAMILY_420_INTERLEAVED, 0, 0, 0},
    {FourCcSubtype(0x32595559), 0, YUV_FAMILY_422_PACKED, 0, 1, 3},
    {FourCcSubtype(0x59565955), 0, YUV_FAMILY_422_PACKED, 1, 0, 2},
    {FourCcSubtype(0x55595659), 0, YUV_FAMILY_422_PACKED, 0, 3, 1},
    {FourCcSubtype(0x3131564e), 0, YUV_FAMILY_411_INTERLEAVED, 0, 0, 0},
    {RgbSubtype(0xe436eb7b), 2, -1, 0, 0, 0},
    {RgbSubtype(0xe436eb7c), 2, -1, 0, 0, 0},
    {RgbSubtype(0xe436eb7a), 1, -1, 0, 0, 0},
};

bool IsYuv(int code)
{
    return code >= RENDERER_FORMAT_YV12 && code <= RENDERER_FORMAT_NV11;
}

int RoundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// Bytes per row of the frame buffer.
int FramePitchOf(int code, int width)
{
    if (IsYuv(code) || code == RENDERER_FORMAT_RGB32) return width * 4;
    return RoundUp(width * FORMATS[code].PixelBytes, 4);
}

// The VIDEOINFOHEADER of a type the renderer can store: its width, height
// (positive) and whether rows come bottom-up; false for a type it refuses.
struct VIDEO_TYPE {
    int Code;
    int Width, Height;
    int BottomUp;
    const VIDEOINFOHEADER* Info;
};

bool ReadVideoType(const AM_MEDIA_TYPE& type, VIDEO_TYPE* out)
{
    out->Code = MovieRender_FormatOf(type.subtype);
    if (out->Code < 0 || type.pbFormat == nullptr || type.cbFormat < sizeof(VIDEOINFOHEADER)) return false;
    out->Info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    LONG width = out->Info->bmiHeader.biWidth, height = out->Info->bmiHeader.biHeight;
    if (width <= 0 || width > RENDERER_MAX_SIDE || height == 0 || height == INT_MIN) return false;
    out->BottomUp = height > 0 && !IsYuv(out->Code);
    out->Width = width;
    out->Height = height < 0 ? -height : height;
    if (out->Height > RENDERER_MAX_SIDE) return false;
    return static_cast<int64_t>(FramePitchOf(out->Code, width)) * out->Height <= INT_MAX;
}

// Where the planes of a YUV sample lie: the padded layout (rows to 4 bytes,
// 4:2:0 planes of even row counts) when the sample holds it, else the tight
// one (half sizes rounded up); false when the sample is shorter than both.
bool SampleLayout(int code, int w, int h, const BYTE* data, long length, YUV_FRAME_LAYOUT* out)
{
    const FORMAT_INFO& f = FORMATS[code];
    if (f.Family == YUV_FAMILY_422_PACKED) {
        int stride = RoundUp(w * 2, 4);
        if (static_cast<int64_t>(stride) * h > length) return false;
        *out = {data + f.Y0, data + f.U, data + f.V, stride, stride};
        return true;
    }
    bool subsampledRows = f.Family != YUV_FAMILY_411_INTERLEAVED;
    for (int padded = 1; padded >= 0; padded--) {
        int lumaStride = padded ? RoundUp(w, 4) : w;
        int lumaRows = subsampledRows ? (padded ? RoundUp(h, 2) : h) : h;
        int chromaRows = subsampledRows ? (padded ? lumaRows / 2 : (h + 1) / 2) : h;
        int chromaStride = 0;
        if (f.Family == YUV_FAMILY_420_PLANAR) chromaStride = padded ? lumaStride / 2 : (w + 1) / 2;
        if (f.Family == YUV_FAMILY_420_INTERLEAVED) chromaStride = padded ? lumaStride : (w + 1) / 2 * 2;
        if (f.Family == YUV_FAMILY_411_INTERLEAVED) chromaStride = padded ? lumaStride / 2 : (w + 3) / 4 * 2;
        int64_t lumaBytes = static_cast<int64_t>(lumaStride) * lumaRows;
        int64_t chromaBytes = static_cast<int64_t>(chromaStride) * chromaRows;
        int64_t need = lumaBytes + (f.Family == YUV_FAMILY_420_PLANAR ? 2 * chromaBytes : chromaBytes);
        if (need > length) continue;
        const BYTE* chroma = data + lumaBytes;
        if (f.Family == YUV_FAMILY_420_PLANAR) {
            // YV12: the V plane comes first.
            *out = {data, chroma + chromaBytes, chroma, lumaStride, chromaStride};
        } else {
            *out = {data, chroma, chroma + 1, lumaStride, chromaStride};
        }
        return true;
    }
    return false;
}

} // namespace

int MovieRender_FormatOf(const GUID& subtype)
{
    for (int code = 0; code < RENDERER_FORMAT_COUNT; code++) {
        if (FORMATS[code].Subtype == subtype) return code;
    }
    return -1;
}

K_CMovieRender::K_CMovieRender(IUnknown* outer, HRESULT* hr)
    : K_CBaseVideoRenderer(CLSID_MOVIE_RENDER, nullptr, outer, hr), MediaTypeSet(0), NoPlaneBuffers(0),
      FirstFrameCopied(0), RgbFramesWanted(0), ConvertToRgb(0), RendererFormat(0), Palette(), FrameBuffer(nullptr),
      PlaneBuffer(nullptr), ChromaPart(nullptr), NewFrame(0), BottomUp(0), FrameWidth(0), FrameHeight(0),
      FramePitch(0), PlaneLumaWidth(0), PlaneLumaHeight(0), PlaneLumaPitch(0), PlaneChromaWidth(0),
      PlaneChromaHeight(0), PlaneChromaPitch(0), AvgTimePerFrame(0)
{
}

K_CMovieRender::~K_CMovieRender()
{
    FreeBuffers();
}

K_CMovieRender* K_CMovieRender_Create(IUnknown* outer, HRESULT* hr)
{
    return K_CreateReferenced(hr, [&](HRESULT* r) { return new (std::nothrow) K_CMovieRender(outer, r); });
}

void K_CMovieRender::FreeBuffers()
{
    if (FrameBuffer != nullptr) Memory_Free(FrameBuffer);
    if (PlaneBuffer != nullptr) Memory_Free(PlaneBuffer);
    FrameBuffer = nullptr;
    PlaneBuffer = nullptr;
    ChromaPart = nullptr;
}

// The type's format code is read again by SetMediaType: a query of another
// type never changes the stored format under a running stream.
HRESULT K_CMovieRender::CheckMediaType(const K_CMediaType* type)
{
    if (type == nullptr) return E_POINTER;
    if (type->formattype != K_FORMAT_VideoInfo) return E_INVALIDARG;
    if (type->majortype != K_MEDIATYPE_Video) return E_FAIL;
    VIDEO_TYPE video;
    return ReadVideoType(*type, &video) ? S_OK : E_FAIL;
}

HRESULT K_CMovieRender::SetMediaType(const K_CMediaType* type)
{
    VIDEO_TYPE video;
    if (!ReadVideoType(*type, &video)) return E_FAIL;
    int shaderModel = IsYuv(video.Code) ? GetShaderModelLevel() : 0;
    K_CAutoLock lock(&FrameLock);
    RendererFormat = video.Code;
    FrameWidth = video.Width;
    FrameHeight = video.Height;
    BottomUp = video.BottomUp;
    FramePitch = FramePitchOf(video.Code, video.Width);
    AvgTimePerFrame = video.Info->AvgTimePerFrame > 0 ? video.Info->AvgTimePerFrame : 0;
    ConvertToRgb = IsYuv(video.Code) ? 1 : 0;
    if (ConvertToRgb) {
        NoPlaneBuffers = shaderModel < MIN_PLANE_SHADER_MODEL ? 1 : 0;
        int family = FORMATS[video.Code].Family;
        PlaneLumaWidth = FrameWidth;
        PlaneLumaHeight = FrameHeight;
        PlaneLumaPitch = FrameWidth;
        PlaneChromaWidth = family == YUV_FAMILY_411_INTERLEAVED ? FrameWidth / 4 : FrameWidth / 2;
        PlaneChromaHeight = family == YUV_FAMILY_422_PACKED || family == YUV_FAMILY_411_INTERLEAVED ? FrameHeight
                                                                                                     : FrameHeight / 2;
        PlaneChromaPitch = PlaneChromaWidth * 2;
    }
    memset(Palette, 0, sizeof(Palette));
    // The colour table is read only when the format block holds all of it.
    if (video.Code == RENDERER_FORMAT_RGB8 && type->cbFormat >= sizeof(VIDEOINFOHEADER) + sizeof(Palette)) {
        memcpy(Palette, type->pbFormat + sizeof(VIDEOINFOHEADER), sizeof(Palette));
    }
    FreeBuffers();
    // The first type's buffers come with its first sample; a later type's at once.
    AllocateBuffers();
    MediaTypeSet = 1;
    // The new buffer holds no frame yet: the next sample fills it whatever is wanted.
    FirstFrameCopied = 0;
    NewFrame = 0;
    return S_OK;
}

// Buffers the stored frame needs; a failed allocation is tried again with the next sample.
void K_CMovieRender::AllocateBuffers()
{
    if (!MediaTypeSet) return;
    if (FrameBuffer == nullptr) {
        // Black until the first sample.
        FrameBuffer = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(FramePitch) * FrameHeight, HV_HERE));
    }
    if (PlaneBuffer == nullptr && !NoPlaneBuffers && IsYuv(RendererFormat)) {
        size_t luma = static_cast<size_t>(PlaneLumaPitch) * PlaneLumaHeight;
        size_t chroma = static_cast<size_t>(PlaneChromaPitch) * PlaneChromaHeight;
        PlaneBuffer = static_cast<uint8_t*>(Memory_Alloc(luma + chroma, HV_HERE));
        ChromaPart = PlaneBuffer != nullptr ? PlaneBuffer + luma : nullptr;
    }
}

void K_CMovieRender::StoreRgb(const BYTE* data, long length)
{
    const FORMAT_INFO& f = FORMATS[RendererFormat];
    if (ConvertToRgb) {
        YUV_FRAME_LAYOUT layout;
        if (!SampleLayout(RendererFormat, FrameWidth, FrameHeight, data, length, &layout)) return;
        BaseImage_YuvFrameToBGRX(f.Family, &layout, FrameWidth, FrameHeight, FrameBuffer, FramePitch);
    } else {
        int stride = RoundUp(FrameWidth * f.PixelBytes, 4);
        if (static_cast<int64_t>(stride) * FrameHeight > length) return;
        size_t rowBytes = static_cast<size_t>(FrameWidth) * f.PixelBytes;
        if (!BottomUp && stride == FramePitch) {
            memcpy(FrameBuffer, data, static_cast<size_t>(FramePitch) * FrameHeight);
        } else {
            for (int y = 0; y < FrameHeight; y++) {
                int from = BottomUp ? FrameHeight - 1 - y : y;
                memcpy(FrameBuffer + static_cast<ptrdiff_t>(y) * FramePitch, data + static_cast<ptrdiff_t>(from) * stride,
                       rowBytes);
            }
        }
    }
    FirstFrameCopied = 1;
    NewFrame = 1;
}

void K_CMovieRender::StorePlanes(const BYTE* data, long length)
{
    YUV_FRAME_LAYOUT layout;
    if (!SampleLayout(RendererFormat, FrameWidth, FrameHeight, data, length, &layout)) return;
    BaseImage_YuvFrameToPlanes(FORMATS[RendererFormat].Family, &layout, PlaneLumaWidth, PlaneLumaHeight, PlaneBuffer,
                               PlaneLumaPitch, ChromaPart, PlaneChromaPitch, PlaneChromaWidth, PlaneChromaHeight);
    NewFrame = 1;
}

// A sample shorter than its frame is dropped.
HRESULT K_CMovieRender::DoRenderSample(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || data == nullptr) return S_OK;
    long length = sample->GetActualDataLength();
    K_CAutoLock lock(&FrameLock);
    AllocateBuffers();
    if (FrameBuffer != nullptr && (RgbFramesWanted || PlaneBuffer == nullptr || !FirstFrameCopied)) {
        StoreRgb(data, length);
    }
    if (PlaneBuffer != nullptr) StorePlanes(data, length);
    return S_OK;
}

} // namespace Harvo

// The platform movie back-end: the renderer filter on media types and
// samples the test makes (every format, pitches, flips, refused types, short
// samples), and uncompressed AVI files the test writes played through
// DirectShow and Media Foundation: pixels, seeks, loops, the end and the
// temporary copies of files the platform cannot open in place.
#include "HvWinAPI.h"

#include "../Core/HvCoreTestSupport.h"
#include "../File/HvArchiveWriter.h"
#include "HvAviTestMovie.h"
#include "HvTestGraphs.h"
#include "HvTestEntries.h"
#include "HvTestIsolated.h"
#include "HvTestLibrary.h"

#include "Harvo.h"
#include "HvFile.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "HvMediaFoundationWin.h"
#include "HvMovieWin.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

constexpr GUID ARGB32_SUBTYPE = {0x773c9ac0, 0x3274, 0x11d0, {0xb7, 0x24, 0x00, 0xaa, 0x00, 0x6c, 0x1a, 0x01}};
// Colour levels a conversion may differ from the test's own.
constexpr int COLOUR_TOLERANCE = 2;
// Playback runs on the graph clock: every wait for it is bounded by this.
constexpr int PLAY_WAIT_MS = 8000;

const GUID& SubtypeOf(int code)
{
    static GUID subtypes[RENDERER_FORMAT_COUNT];
    static const uint32_t rgb[] = {0xe436eb7d, 0xe436eb7e, 0, 0, 0, 0, 0, 0, 0xe436eb7b, 0xe436eb7c, 0xe436eb7a};
    static const uint32_t fourCc[] = {0, 0, 0x32315659, 0x3231564e, 0x32595559, 0x59565955, 0x55595659, 0x3131564e};
    GUID& g = subtypes[code];
    if (rgb[code] != 0) {
        g = {rgb[code], 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    } else {
        g = {fourCc[code], 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    }
    return g;
}

// A video type with a VIDEOINFOHEADER (and a colour table of the given entries).
void MakeType(K_CMediaType* type, const GUID& subtype, int width, int height, int paletteEntries = 0)
{
    type->Reset();
    type->majortype = K_MEDIATYPE_Video;
    type->subtype = subtype;
    type->formattype = K_FORMAT_VideoInfo;
    ASSERT_EQ(S_OK, type->AllocFormat(sizeof(VIDEOINFOHEADER) + 4 * paletteEntries));
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->AvgTimePerFrame = 400000;
    for (int i = 0; i < paletteEntries; i++) {
        uint32_t entry = 0x00010203u * static_cast<uint32_t>(i);
        memcpy(type->pbFormat + sizeof(VIDEOINFOHEADER) + 4 * i, &entry, 4);
    }
}

// Samples from the base classes' own allocator.
class SampleSource {
public:
    SampleSource()
    {
        HRESULT hr = S_OK;
        Allocator = new (std::nothrow) K_CMemAllocator(L"test", nullptr, &hr);
        Allocator->NonDelegatingAddRef();
        ALLOCATOR_PROPERTIES want = {1, 1 << 21, 1, 0}, got;
        Allocator->SetProperties(&want, &got);
        Allocator->Commit();
    }
    ~SampleSource()
    {
        Allocator->Decommit();
        Allocator->NonDelegatingRelease();
    }
    IMediaSample* Make(const std::vector<uint8_t>& bytes)
    {
        IMediaSample* sample = nullptr;
        Allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        memcpy(data, bytes.data(), bytes.size());
        sample->SetActualDataLength(static_cast<long>(bytes.size()));
        return sample;
    }
    K_CMemAllocator* Allocator;
};

int Up(int value, int step)
{
    return (value + step - 1) / step * step;
}

uint8_t SampleByte(int i)
{
    return static_cast<uint8_t>((i * 37 + 11) & 255);
}

// A sample of the format in the padded layout with its luma, U and V at
// (x, y) from the test's pattern, and the pixel the renderer must store.
struct YUV_SAMPLE {
    std::vector<uint8_t> Bytes;
    int Family;
};

bool Is420(int code)
{
    return code == RENDERER_FORMAT_YV12 || code == RENDERER_FORMAT_NV12;
}

void PutYuvPixel(int code, std::vector<uint8_t>& s, int w, int h, int x, int y, int frame)
{
    int ls = Up(w, 4), rows = Up(h, 2);
    // Each chroma sample takes the value of the first column it covers.
    int cx = code == RENDERER_FORMAT_NV11 ? x / 4 * 4 : x / 2 * 2;
    uint8_t Y = PatternLuma(x, y, frame), U = PatternU(cx, frame), V = PatternV(cx, frame);
    switch (code) {
    case RENDERER_FORMAT_YV12:
    case RENDERER_FORMAT_NV12:
    case RENDERER_FORMAT_NV11: {
        int lumaRows = code == RENDERER_FORMAT_NV11 ? h : rows;
        s[static_cast<size_t>(y) * ls + x] = Y;
        size_t chroma = static_cast<size_t>(ls) * lumaRows;
        if (code == RENDERER_FORMAT_YV12) {
            size_t plane = static_cast<size_t>(ls / 2) * (rows / 2);
            size_t at = static_cast<size_t>(y / 2) * (ls / 2) + x / 2;
            s[chroma + at] = V;
            s[chroma + plane + at] = U;
        } else if (code == RENDERER_FORMAT_NV12) {
            size_t at = chroma + static_cast<size_t>(y / 2) * ls + (x / 2) * 2;
            s[at] = U;
            s[at + 1] = V;
        } else {
            size_t at = chroma + static_cast<size_t>(y) * (ls / 2) + (x / 4) * 2;
            s[at] = U;
            s[at + 1] = V;
        }
        break;
    }
    default: {
        static const int order[3][3] = {{0, 1, 3}, {1, 0, 2}, {0, 3, 1}}; // Y0, U, V of YUY2, UYVY, YVYU
        const int* o = order[code - RENDERER_FORMAT_YUY2];
        size_t group = static_cast<size_t>(y) * Up(w * 2, 4) + (x / 2) * 4;
        s[group + o[0] + (x & 1) * 2] = Y;
        s[group + o[1]] = U;
        s[group + o[2]] = V;
    }
    }
}

size_t PaddedBytes(int code, int w, int h)
{
    int ls = Up(w, 4);
    if (Is420(code)) return static_cast<size_t>(ls) * Up(h, 2) * 3 / 2;
    if (code == RENDERER_FORMAT_NV11) return static_cast<size_t>(ls) * h * 3 / 2;
    return static_cast<size_t>(Up(w * 2, 4)) * h;
}

// The patterns chroma is shared by each pair (or, for NV11, group of four) of columns.
uint32_t ExpectedYuvPixel(int code, int x, int y, int frame)
{
    int cx = code == RENDERER_FORMAT_NV11 ? x / 4 * 4 : x / 2 * 2;
    return Bt601(PatternLuma(x, y, frame), PatternU(cx, frame), PatternV(cx, frame));
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

class MovieRenderer : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        HRESULT hr = E_FAIL;
        Samples = new SampleSource();
        Render = K_CMovieRender_Create(nullptr, &hr);
        ASSERT_NE(Render, nullptr);
        ASSERT_EQ(hr, S_OK);
    }
    void TearDown() override
    {
        if (Render != nullptr) Render->Release();
        delete Samples;
        Memory_CheckHeaps();
        StartedLibrary::TearDown();
    }
    HRESULT Check(const GUID& subtype, int width, int height)
    {
        K_CMediaType type;
        MakeType(&type, subtype, width, height);
        return Render->CheckMediaType(&type);
    }
    // Sets the type and renders one sample of the bytes.
    void Render1(int code, int width, int height, const std::vector<uint8_t>& bytes, int paletteEntries = 0)
    {
        K_CMediaType type;
        MakeType(&type, SubtypeOf(code), width, height, paletteEntries);
        ASSERT_EQ(S_OK, Render->CheckMediaType(&type));
        ASSERT_EQ(S_OK, Render->SetMediaType(&type));
        IMediaSample* sample = Samples->Make(bytes);
        EXPECT_EQ(S_OK, Render->DoRenderSample(sample));
        sample->Release();
    }
    K_CMovieRender* Render = nullptr;
    // Made and freed while the library runs.
    SampleSource* Samples = nullptr;
};

TEST_F(MovieRenderer, RefusesTypesItCannotStore)
{
    EXPECT_EQ(E_POINTER, Render->CheckMediaType(nullptr));
    K_CMediaType type;
    MakeType(&type, SubtypeOf(RENDERER_FORMAT_RGB32), 64, 48);
    type.formattype = K_FORMAT_VideoInfo2;
    EXPECT_EQ(E_INVALIDARG, Render->CheckMediaType(&type));
    MakeType(&type, SubtypeOf(RENDERER_FORMAT_RGB32), 64, 48);
    type.majortype = K_MEDIATYPE_Audio;
    EXPECT_EQ(E_FAIL, Render->CheckMediaType(&type));
    MakeType(&type, SubtypeOf(RENDERER_FORMAT_RGB32), 64, 48);
    type.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
    EXPECT_EQ(E_FAIL, Render->CheckMediaType(&type));
    EXPECT_EQ(E_FAIL, Check(ARGB32_SUBTYPE, 64, 48));
    const struct {
        int Width, Height;
    } sizes[] = {{0, 48}, {-64, 48}, {16385, 48}, {64, 0}, {64, INT_MIN}, {64, 16385}, {64, -16385}, {INT_MIN, 4}};
    for (const auto& s : sizes) {
        for (int code : {RENDERER_FORMAT_RGB24, RENDERER_FORMAT_YV12, RENDERER_FORMAT_YUY2}) {
            EXPECT_EQ(E_FAIL, Check(SubtypeOf(code), s.Width, s.Height)) << s.Width << " x " << s.Height;
        }
    }
    EXPECT_EQ(S_OK, Check(SubtypeOf(RENDERER_FORMAT_RGB24), 16384, -16384));
}

TEST_F(MovieRenderer, RgbSamplesAreStoredTopDownWithTheirPitch)
{
    const struct {
        int Code, Bytes, Pitch101;
    } formats[] = {{RENDERER_FORMAT_RGB24, 3, 304}, {RENDERER_FORMAT_RGB32, 4, 404}, {RENDERER_FORMAT_RGB565, 2, 204},
                   {RENDERER_FORMAT_RGB555, 2, 204}, {RENDERER_FORMAT_RGB8, 1, 104}};
    for (const auto& f : formats) {
        for (int sign : {1, -1}) {
            const int w = 101, h = 7;
            std::vector<uint8_t> bytes(static_cast<size_t>(f.Pitch101) * h);
            for (size_t i = 0; i < bytes.size(); i++) bytes[i] = SampleByte(static_cast<int>(i));
            Render1(f.Code, w, sign * h, bytes, f.Code == RENDERER_FORMAT_RGB8 ? 256 : 0);
            ASSERT_EQ(Render->FramePitch, f.Pitch101) << f.Code;
            ASSERT_EQ(Render->FrameHeight, h);
            ASSERT_NE(Render->FrameBuffer, nullptr);
            EXPECT_EQ(Render->NewFrame, 1);
            for (int y = 0; y < h; y++) {
                int from = sign > 0 ? h - 1 - y : y;
                EXPECT_EQ(0, memcmp(Render->FrameBuffer + y * f.Pitch101, &bytes[static_cast<size_t>(from) * f.Pitch101],
                                    static_cast<size_t>(w) * f.Bytes))
                    << "format " << f.Code << " sign " << sign << " row " << y;
            }
        }
    }
    EXPECT_EQ(Render->Palette[255], 0x00010203u * 255u) << "the colour table of the last RGB8 type";
    // A colour table shorter than 256 entries is not read.
    Render1(RENDERER_FORMAT_RGB8, 4, 4, std::vector<uint8_t>(16, 1), 16);
    EXPECT_EQ(Render->Palette[1], 0u);
}

TEST_F(MovieRenderer, YuvSamplesAreConvertedAndSplitWithTheirStrides)
{
    const int codes[] = {RENDERER_FORMAT_YV12, RENDERER_FORMAT_NV12, RENDERER_FORMAT_YUY2,
                         RENDERER_FORMAT_UYVY, RENDERER_FORMAT_YVYU, RENDERER_FORMAT_NV11};
    const struct {
        int Width, Height;
    } sizes[] = {{64, 48}, {101, 75}};
    for (int code : codes) {
        for (const auto& size : sizes) {
            int w = size.Width, h = size.Height;
            if (code == RENDERER_FORMAT_NV11 && w % 4 != 0) continue;
            std::vector<uint8_t> bytes(PaddedBytes(code, w, h), 0);
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) PutYuvPixel(code, bytes, w, h, x, y, 3);
            }
            if (code == RENDERER_FORMAT_YV12 && w == 101) {
                EXPECT_EQ(bytes.size(), 11856u);
            }
            Render1(code, w, h, bytes);
            ASSERT_EQ(Render->FramePitch, w * 4);
            int bad = 0;
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    uint32_t got;
                    memcpy(&got, Render->FrameBuffer + y * Render->FramePitch + x * 4, 4);
                    if (Near(got, ExpectedYuvPixel(code, x, y, 3), COLOUR_TOLERANCE) || bad++ >= 3) continue;
                    ADD_FAILURE() << "format " << code << " " << w << " x " << h << " at " << x << "," << y << ": " << std::hex
                                  << got << " for " << ExpectedYuvPixel(code, x, y, 3) << std::dec;
                }
            }
            ASSERT_NE(Render->PlaneBuffer, nullptr) << "a shader-capable device gets planes";
            EXPECT_EQ(Render->PlaneLumaPitch, w);
            int chromaRows = code == RENDERER_FORMAT_YV12 || code == RENDERER_FORMAT_NV12 ? h / 2 : h;
            EXPECT_EQ(Render->PlaneChromaHeight, chromaRows);
            for (int y = 0; y < h; y += 7) {
                for (int x = 0; x < w; x += 5) {
                    EXPECT_EQ(Render->PlaneBuffer[y * w + x], PatternLuma(x, y, 3));
                }
            }
            int pairs = Render->PlaneChromaWidth;
            int cx = pairs - 1, step = code == RENDERER_FORMAT_NV11 ? 4 : 2;
            EXPECT_EQ(Render->ChromaPart[(chromaRows - 1) * Render->PlaneChromaPitch + cx * 2], PatternU(cx * step, 3));
            EXPECT_EQ(Render->ChromaPart[(chromaRows - 1) * Render->PlaneChromaPitch + cx * 2 + 1], PatternV(cx * step, 3));
        }
    }
}

// The format of a stream changes only with a type that is set, and a type
// that cannot be stored is refused by the set too: a check of another type
// under a running stream leaves its samples stored as before. A new type
// stores its first sample as RGB even when the last type's first one was.
TEST_F(MovieRenderer, OnlyATypeThatIsSetChangesTheStream)
{
    std::vector<uint8_t> rgb(64u * 4 * 4);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = SampleByte(static_cast<int>(i));
    Render1(RENDERER_FORMAT_RGB32, 64, -4, rgb);
    EXPECT_EQ(S_OK, Check(SubtypeOf(RENDERER_FORMAT_YUY2), 64, 4));
    K_CMediaType bad;
    MakeType(&bad, SubtypeOf(RENDERER_FORMAT_YUY2), 0, 4);
    EXPECT_EQ(E_FAIL, Render->SetMediaType(&bad));
    EXPECT_EQ(Render->RendererFormat, RENDERER_FORMAT_RGB32);
    std::reverse(rgb.begin(), rgb.end());
    IMediaSample* sample = Samples->Make(rgb);
    EXPECT_EQ(S_OK, Render->DoRenderSample(sample));
    sample->Release();
    EXPECT_EQ(0, memcmp(Render->FrameBuffer, rgb.data(), rgb.size()));

    // A YUV stream on a shader-capable device keeps planes; its first frame
    // comes as RGB too, after each type.
    for (int width : {64, 32}) {
        std::vector<uint8_t> yuv(PaddedBytes(RENDERER_FORMAT_YUY2, width, 8), 0);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < width; x++) PutYuvPixel(RENDERER_FORMAT_YUY2, yuv, width, 8, x, y, 2);
        }
        Render1(RENDERER_FORMAT_YUY2, width, 8, yuv);
        ASSERT_NE(Render->PlaneBuffer, nullptr);
        uint32_t got;
        memcpy(&got, Render->FrameBuffer + 7 * Render->FramePitch + (width - 1) * 4, 4);
        EXPECT_TRUE(Near(got, ExpectedYuvPixel(RENDERER_FORMAT_YUY2, width - 1, 7, 2), COLOUR_TOLERANCE))
            << width << ": " << std::hex << got;
    }
}

// Without shader model 2.0 the device cannot convert planes: the renderer keeps none and converts every
// YUV frame to RGB, not just the first.
TEST_F(MovieRenderer, BelowShaderModelTwoEveryYuvFrameIsConverted)
{
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) {
        GTEST_SKIP() << "only a Direct3D 9 device can be taken below shader model 2.0 (its shaders switched off)";
    }
    struct SHADERS_BACK_ON {
        ~SHADERS_BACK_ON() { SetUseShadersOnD3D9(1); }
    } shadersBackOn;
    ASSERT_EQ(0, SetUseShadersOnD3D9(0));
    ASSERT_LT(GetShaderModelLevel(), 200);
    const int w = 64, h = 48;
    for (int seed : {2, 3}) {
        std::vector<uint8_t> bytes(PaddedBytes(RENDERER_FORMAT_YV12, w, h), 0);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) PutYuvPixel(RENDERER_FORMAT_YV12, bytes, w, h, x, y, seed);
        }
        if (seed == 2) {
            Render1(RENDERER_FORMAT_YV12, w, h, bytes);
        } else {
            IMediaSample* sample = Samples->Make(bytes);
            EXPECT_EQ(S_OK, Render->DoRenderSample(sample));
            sample->Release();
        }
        EXPECT_EQ(Render->PlaneBuffer, nullptr);
        ASSERT_NE(Render->FrameBuffer, nullptr);
        uint32_t got;
        memcpy(&got, Render->FrameBuffer + (h - 1) * Render->FramePitch + (w - 1) * 4, 4);
        EXPECT_TRUE(Near(got, ExpectedYuvPixel(RENDERER_FORMAT_YV12, w - 1, h - 1, seed), COLOUR_TOLERANCE))
            << "frame of seed " << seed << ": " << std::hex << got;
    }
}

TEST_F(MovieRenderer, ShortSamplesAreDropped)
{
    for (int code : {RENDERER_FORMAT_RGB24, RENDERER_FORMAT_YV12, RENDERER_FORMAT_YUY2}) {
        int w = 101, h = 75;
        size_t need = code == RENDERER_FORMAT_RGB24 ? 304u * h : PaddedBytes(code, w, h);
        // The tight layout of 4:2:0 (half sizes rounded up) is taken too: go below it.
        size_t tight = code == RENDERER_FORMAT_YV12 ? static_cast<size_t>(w) * h + 2u * 51 * 38 : need;
        Render1(code, w, h, std::vector<uint8_t>(need, 200));
        ASSERT_EQ(Render->NewFrame, 1);
        Render->NewFrame = 0;
        IMediaSample* sample = Samples->Make(std::vector<uint8_t>(tight - 1, 7));
        EXPECT_EQ(S_OK, Render->DoRenderSample(sample));
        sample->Release();
        EXPECT_EQ(Render->NewFrame, 0) << code;
        EXPECT_NE(Render->FrameBuffer[0], 7) << code;
    }
    EXPECT_EQ(E_POINTER, Render->DoRenderSample(nullptr));
}

// ---- Playback of AVI files

struct PLAY_CASE {
    AVI_TEST_FORMAT Format;
    int Width, Height;
};

std::string CaseName(const testing::TestParamInfo<PLAY_CASE>& info)
{
    static const char* const names[] = {"RGB24", "RGB32", "YUY2", "I420"};
    return std::string(names[info.param.Format]) + "_" + std::to_string(info.param.Width) + "x" +
           std::to_string(info.param.Height);
}

// Pixels of the frame image against the pattern's frame; the count of misses.
int CompareFrame(const BASEIMAGE* image, const AVI_TEST_MOVIE& movie, int frame, bool limitedRange)
{
    int bad = 0;
    if (image == nullptr || image->GraphData == nullptr) return -1;
    for (int y = 0; y < movie.Height; y++) {
        // The lone last column of an odd-width YUY2 frame is the platform converter's own.
        int columns = movie.Format == AVI_YUY2 ? movie.Width / 2 * 2 : movie.Width;
        for (int x = 0; x < columns; x++) {
            const uint8_t* p = static_cast<const uint8_t*>(image->GraphData) + y * image->Pitch +
                               x * image->ColorData.PixelByte;
            uint32_t got = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            uint32_t want = PatternRgb(movie.Format, x, y, frame);
            if (limitedRange) want = Bt601Limited(PatternLuma(x, y, frame), PatternU(x, frame), PatternV(x, frame));
            if (Near(got, want, COLOUR_TOLERANCE) || bad++ >= 2) continue;
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << want << std::dec;
        }
    }
    return bad;
}

constexpr GUID IYUV_SUBTYPE = {0x56555949, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID I420_SUBTYPE = {0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

constexpr GUID PIXEL_ASPECT = {0xc6376a1e, 0x8d0a, 0x4027, {0xbe, 0x45, 0x6d, 0x9a, 0x0a, 0xd3, 0x9b, 0xb6}};

// What a stand-in reader withholds from the library.
enum class Withheld { Nothing, Iyuv, PixelAspect };

// The platform's source reader, passed through, as a platform whose reader
// takes the IYUV output type and reports square pixels: Wine's readers refuse
// IYUV but give the stream's own I420, which has the same layout, when no
// output type is set, and report no pixel aspect for an AVI. Withhold makes
// it refuse every output type, or report no pixel aspect, instead.
class PassingReader : public IMFSourceReader {
public:
    explicit PassingReader(IMFSourceReader* real) : Real(real) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        *object = nullptr;
        if (id != __uuidof(IUnknown) && id != __uuidof(IMFSourceReader)) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG count = InterlockedDecrement(&References);
        if (count == 0) {
            Real->Release();
            delete this;
        }
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD stream, BOOL* selected) override
    {
        return Real->GetStreamSelection(stream, selected);
    }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD stream, BOOL selected) override
    {
        return Real->SetStreamSelection(stream, selected);
    }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD stream, DWORD index, IMFMediaType** type) override
    {
        return Real->GetNativeMediaType(stream, index, type);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD stream, IMFMediaType** type) override
    {
        HRESULT hr = Real->GetCurrentMediaType(stream, type);
        if (FAILED(hr)) return hr;
        UINT64 aspect = 0;
        if (Withhold == Withheld::PixelAspect) {
            (*type)->DeleteItem(PIXEL_ASPECT);
        } else if (FAILED((*type)->GetUINT64(PIXEL_ASPECT, &aspect))) {
            (*type)->SetUINT64(PIXEL_ASPECT, (1ull << 32) | 1);
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD stream, DWORD* reserved, IMFMediaType* type) override
    {
        if (Withhold == Withheld::Iyuv) return E_FAIL;
        HRESULT hr = Real->SetCurrentMediaType(stream, reserved, type);
        GUID wanted = GUID_NULL, native = GUID_NULL;
        IMFMediaType* current = nullptr;
        if (SUCCEEDED(hr) || FAILED(type->GetGUID(MF_KEY_SUBTYPE, &wanted)) || wanted != IYUV_SUBTYPE ||
            FAILED(Real->GetCurrentMediaType(stream, &current))) {
            return hr;
        }
        current->GetGUID(MF_KEY_SUBTYPE, &native);
        current->Release();
        return native == I420_SUBTYPE ? S_OK : hr;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID format, REFPROPVARIANT position) override
    {
        return Real->SetCurrentPosition(format, position);
    }
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD control, DWORD* index, DWORD* flags, LONGLONG* time,
                                         IMFSample** sample) override
    {
        return Real->ReadSample(stream, control, index, flags, time, sample);
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD stream) override { return Real->Flush(stream); }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD stream, REFGUID service, REFIID id, void** object) override
    {
        return Real->GetServiceForStream(stream, service, id, object);
    }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD stream, REFGUID key, PROPVARIANT* value) override
    {
        return Real->GetPresentationAttribute(stream, key, value);
    }

    static Withheld Withhold;

private:
    virtual ~PassingReader() = default;
    IMFSourceReader* Real;
    volatile LONG References = 1;
};

Withheld PassingReader::Withhold = Withheld::Nothing;
decltype(WinAPI.MFCreateSourceReaderFromURL) RealCreateReader = nullptr;

HRESULT WINAPI CreatePassingReader(LPCWSTR url, IMFAttributes* attributes, IMFSourceReader** reader)
{
    IMFSourceReader* real = nullptr;
    HRESULT hr = RealCreateReader(url, attributes, &real);
    *reader = SUCCEEDED(hr) ? new PassingReader(real) : nullptr;
    return hr;
}

class MoviePlatform : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        RealCreateReader = WinAPI.MFCreateSourceReaderFromURL;
        if (RealCreateReader != nullptr) WinAPI.MFCreateSourceReaderFromURL = CreatePassingReader;
    }
    void TearDown() override
    {
        if (RealCreateReader != nullptr) WinAPI.MFCreateSourceReaderFromURL = RealCreateReader;
        PassingReader::Withhold = Withheld::Nothing;
        SetMovieUseMediaFoundation(1);
        StartedLibrary::TearDown();
    }
    int Open(const AVI_TEST_MOVIE& movie, const wchar_t* name)
    {
        Path = WriteTestFile(name, MakeAviMovie(movie));
        int width = 0, height = 0;
        LogCapture log(L"platform-open-log.txt");
        int handle = Movie_OpenFile(Path.c_str(), &width, &height, 0);
        if (handle == -1) ADD_FAILURE() << log.Text();
        if (handle != -1) {
            EXPECT_EQ(width, movie.Width);
            EXPECT_EQ(height, movie.Height);
        }
        return handle;
    }
    std::wstring Path;
};

class MovieDirectShow : public MoviePlatform, public testing::WithParamInterface<PLAY_CASE> {};

TEST_P(MovieDirectShow, FramesSeekAndLengths)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {GetParam().Format, GetParam().Width, GetParam().Height, 10, 10};
    int handle = Open(movie, L"directshow.avi");
    ASSERT_NE(handle, -1);
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    ASSERT_NE(record->GraphBuilder, nullptr);
    EXPECT_EQ(record->SourceReader, nullptr);
    EXPECT_EQ(Movie_GetTotalFrames(handle), 10);
    EXPECT_EQ(Movie_GetFrameTimeUs(handle), 100000);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
    EXPECT_EQ(Movie_SeekFrame(handle, 5), 0);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 5, false), 0);
    EXPECT_EQ(Movie_GetCurrentFrame(handle), 5);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MovieDirectShow,
                         testing::Values(PLAY_CASE{AVI_RGB24, 64, 48}, PLAY_CASE{AVI_RGB32, 64, 48},
                                         PLAY_CASE{AVI_YUY2, 64, 48}, PLAY_CASE{AVI_I420, 64, 48},
                                         PLAY_CASE{AVI_RGB24, 101, 75}, PLAY_CASE{AVI_RGB32, 101, 75},
                                         PLAY_CASE{AVI_YUY2, 101, 75}, PLAY_CASE{AVI_I420, 101, 75}),
                         CaseName);

// Refreshes until the condition holds or the bound passes; whether it held.
template <class CONDITION>
bool RefreshUntil(int handle, CONDITION condition)
{
    for (int waited = 0; waited < PLAY_WAIT_MS; waited += 10) {
        Movie_RefreshCurrentFrame(handle, 0);
        if (condition()) return true;
        Sleep(10);
    }
    return false;
}

TEST_F(MoviePlatform, DirectShowPlaysToTheEndAndLoops)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    int handle = Open(movie, L"playing.avi");
    ASSERT_NE(handle, -1);
    ASSERT_EQ(Movie_Play(handle, 1, 0), 0);
    EXPECT_EQ(Movie_IsPlaying(handle), 1);
    EXPECT_TRUE(RefreshUntil(handle, [&] { return Movie_IsPlaying(handle) == 0; })) << "a played movie ends";
    EXPECT_GE(Movie_GetCurrentFrame(handle), 9) << "it ends at its stop position";
    // Looping: the position comes back to the start and the movie still plays.
    Movie_SeekFrame(handle, 8);
    ASSERT_EQ(Movie_Play(handle, 3, 0), 0);
    EXPECT_TRUE(RefreshUntil(handle, [&] {
        int frame = Movie_GetCurrentFrame(handle);
        return frame >= 0 && frame < 5;
    })) << "a looping movie rewinds";
    EXPECT_EQ(Movie_IsPlaying(handle), 1);
    Movie_Pause(handle, 0);
    EXPECT_EQ(Movie_IsPlaying(handle), 0);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
}

// A sample that brings a new media type has the renderer make its buffers
// again: the frame image of a movie without a frame callback describes the
// new buffer, not the freed one.
TEST_F(MoviePlatform, TheDirectShowFrameImageFollowsTheRenderersNewBuffer)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    int handle = Open(movie, L"retyped.avi");
    ASSERT_NE(handle, -1);
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    ASSERT_NE(record->Renderer, nullptr);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
    K_CMediaType type;
    MakeType(&type, SubtypeOf(RENDERER_FORMAT_RGB32), 32, 24);
    ASSERT_EQ(S_OK, record->Renderer->SetMediaType(&type));
    const BASEIMAGE* image = Movie_GetFrameBaseImage(handle, nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GraphData, record->Renderer->FrameBuffer);
    EXPECT_EQ(image->Width, 32);
    EXPECT_EQ(image->Height, 24);
    EXPECT_EQ(image->Pitch, record->Renderer->FramePitch);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
}

TEST_F(MoviePlatform, MediaFoundationReadsI420)
{
    for (int width : {64, 101}) {
        AVI_TEST_MOVIE movie = {AVI_I420, width, width == 64 ? 48 : 75, 10, 10};
        int handle = Open(movie, L"foundation.avi");
        ASSERT_NE(handle, -1);
        MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
        ASSERT_NE(record->SourceReader, nullptr) << width;
        // Rows of 16-byte steps; an odd width's chroma rows hold its last column's pair.
        const int pitch = width == 64 ? 64 : 112;
        EXPECT_EQ(record->LumaPitch, pitch) << width;
        EXPECT_EQ(record->ChromaPitch, pitch) << width;
        EXPECT_EQ(Movie_GetTotalFrames(handle), 10);
        EXPECT_EQ(Movie_GetFrameTimeUs(handle), 100000);
        EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, true), 0) << width;
        EXPECT_EQ(Movie_SeekFrame(handle, 5), 0);
        EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 5, true), 0) << width;
        EXPECT_EQ(Movie_GetCurrentFrame(handle), 5);
        EXPECT_EQ(Movie_SeekFrame(handle, 10), -1);
        // Negative positions are refused and leave the position.
        EXPECT_EQ(Movie_SeekFrame(handle, -1), -1);
        EXPECT_EQ(Movie_SeekMs(handle, -5), -1);
        EXPECT_EQ(Movie_GetCurrentFrame(handle), 5);
        EXPECT_EQ(Movie_DeleteHandle(handle), 0);
    }
}

// A reader that refuses the IYUV output, or reports no pixel aspect, fails
// the Media Foundation open, and the movie plays through DirectShow.
TEST_F(MoviePlatform, AReaderWithoutIyuvOrPixelAspectLeavesTheMovieToDirectShow)
{
    for (Withheld withheld : {Withheld::Iyuv, Withheld::PixelAspect}) {
        SCOPED_TRACE(withheld == Withheld::Iyuv ? "no IYUV" : "no pixel aspect");
        PassingReader::Withhold = withheld;
        AVI_TEST_MOVIE movie = {AVI_I420, 64, 48, 10, 10};
        int handle = Open(movie, L"refused.avi");
        ASSERT_NE(handle, -1);
        MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
        EXPECT_EQ(record->SourceReader, nullptr);
        EXPECT_NE(record->GraphBuilder, nullptr);
        EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
        EXPECT_EQ(Movie_DeleteHandle(handle), 0);
    }
}

// Where the planes of a decoded sample lie, by its size and length: tight
// samples of the usual sizes, GStreamer's I420 as Wine's decoders give it
// (rows of whole 4-byte groups: 854 wide is 856), tight odd sizes, and a
// sample too short for any layout.
TEST(MovieSampleLayout, TheFirstLayoutTheSampleHoldsIsTaken)
{
    const struct {
        int Width, Height;
        DWORD Length;
        MF_SAMPLE_LAYOUT Want;
    } cases[] = {
        {1920, 1080, 3110400, {1920, 960, 1080, 540}}, {1280, 720, 1382400, {1280, 640, 720, 360}},
        {640, 480, 460800, {640, 320, 480, 240}},      {854, 480, 614880, {854, 427, 480, 240}},
        {854, 482, 618888, {856, 428, 482, 241}},      {101, 75, 11856, {104, 52, 76, 38}},
        {101, 75, 11451, {101, 51, 75, 38}},
    };
    for (const auto& c : cases) {
        MF_SAMPLE_LAYOUT got = {};
        ASSERT_TRUE(Movie_MF_FindLayout(c.Width, c.Height, c.Length, &got)) << c.Width << " x " << c.Height;
        EXPECT_EQ(got.LumaPitch, c.Want.LumaPitch) << c.Width << " x " << c.Height;
        EXPECT_EQ(got.ChromaPitch, c.Want.ChromaPitch) << c.Width << " x " << c.Height;
        EXPECT_EQ(got.LumaRows, c.Want.LumaRows) << c.Width << " x " << c.Height;
        EXPECT_EQ(got.ChromaRows, c.Want.ChromaRows) << c.Width << " x " << c.Height;
    }
    MF_SAMPLE_LAYOUT got = {};
    EXPECT_FALSE(Movie_MF_FindLayout(101, 75, 11450, &got));
}

// A movie graph drawn from the plane graphs by the device's YUV filter, which
// reads full range: Media Foundation's limited-range planes must come out as
// its own software conversion does.
class MoviePlaneGraphs : public MoviePlatform {
protected:
    // Graphs of movies take the screen's depth: 32 bits keep the pixel checks exact.
    void SetUp() override
    {
        SetScreenMode(640, 480, 32, 60);
        MoviePlatform::SetUp();
    }
};

// Plane stretching and the filter's 15-bit arithmetic each round.
constexpr int DRAWN_TOLERANCE = 3;

// Draws the graph into a render target of its size and counts the pixels off
// the colours of the pattern's frame (limited-range ones for Media Foundation).
int CountDrawnMisses(int graph, const AVI_TEST_MOVIE& movie, int frame, bool limitedRange)
{
    int target = MakeRenderTarget(movie.Width, movie.Height);
    if (target < 0) return -1;
    SetDrawTargetScreen(target);
    ClearDrawTarget(nullptr);
    RenderGraph(0, 0, graph, 0);
    SetDrawTargetScreen(-2);
    int pitch = 0, misses = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    if (LockGraphPixels(target, &pitch, &pixels, &format, 0) != 0 || pixels == nullptr) {
        DisposeGraph(target);
        return -1;
    }
    for (int y = 0; y < movie.Height; y++) {
        for (int x = 0; x < movie.Width; x++) {
            const uint8_t* p = static_cast<const uint8_t*>(pixels) + y * pitch + 4 * x;
            uint32_t got = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            uint32_t want = limitedRange ? Bt601Limited(PatternLuma(x, y, frame), PatternU(x, frame), PatternV(x, frame))
                                         : PatternRgb(movie.Format, x, y, frame);
            if (Near(got, want, DRAWN_TOLERANCE) || misses++ >= 2) continue;
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << want << std::dec;
        }
    }
    UnlockGraphPixels(target);
    DisposeGraph(target);
    return misses;
}

TEST_F(MoviePlaneGraphs, MediaFoundationPlanesAreStretchedToFullRange)
{
    AVI_TEST_MOVIE movie = {AVI_I420, 64, 48, 10, 10};
    std::wstring path = WriteTestFile(L"planes.avi", MakeAviMovie(movie));
    int graph = ReadGraphFromFileW(path.c_str());
    ASSERT_GE(graph, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    ASSERT_NE(record, nullptr);
    MOVIE_HANDLE_RECORD* clip = Movie_GetRecord(record->SharedImage->MovieHandle);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->SourceReader, nullptr);
    EXPECT_EQ(CountDrawnMisses(graph, movie, 0, true), 0);
    EXPECT_GE(clip->LumaGraph, 0) << "the frame came through the plane graphs";
    ASSERT_EQ(SeekGraphMovieFrame(graph, 6), 0);
    EXPECT_EQ(CountDrawnMisses(graph, movie, 6, true), 0);
    EXPECT_EQ(DisposeGraph(graph), 0);
}

// Threads the filter graph objects were created on, by a stand-in that passes the call on.
std::vector<DWORD> GraphCreators;
decltype(&::CoCreateInstance) RealCoCreate = nullptr;

HRESULT WINAPI RecordedCoCreate(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* out)
{
    if (IsEqualGUID(classId, CLSID_K_FilterGraph)) GraphCreators.push_back(GetCurrentThreadId());
    return RealCoCreate(classId, outer, context, interfaceId, out);
}

// A movie graph loaded on a loader thread plays through either reader; the
// DirectShow graph object is created on the main thread, as are all COM objects
// the library makes outside its platform threads.
TEST_F(MoviePlaneGraphs, MoviesOpenOnALoaderThroughEitherReader)
{
    const struct {
        int useFoundation;
        AVI_TEST_MOVIE movie;
    } cases[] = {{1, {AVI_I420, 64, 48, 10, 10}}, {0, {AVI_RGB32, 64, 48, 10, 10}}};
    RealCoCreate = WinAPI.CoCreateInstance;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.useFoundation ? "Media Foundation" : "DirectShow");
        SetMovieUseMediaFoundation(c.useFoundation);
        std::wstring path = WriteTestFile(L"loader.avi", MakeAviMovie(c.movie));
        GraphCreators.clear();
        int graph = -1;
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> recorded(WinAPI.CoCreateInstance,
                                                                               RecordedCoCreate);
            System_SetAsyncLoadFlag(1);
            graph = ReadGraphFromFileW(path.c_str());
            System_SetAsyncLoadFlag(0);
            ASSERT_GE(graph, 0);
            EXPECT_EQ(WaitHandleAsyncLoad(graph), 0);
        }
        MOVIE_HANDLE_RECORD* clip = Movie_GetRecord(Graphics_GetGraphRecord(graph, 0)->SharedImage->MovieHandle);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->SourceReader != nullptr, c.useFoundation == 1);
        EXPECT_EQ(GraphCreators, c.useFoundation ? std::vector<DWORD>{} : std::vector<DWORD>{GetCurrentThreadId()});
        EXPECT_EQ(GetGraphMovieFrameCount(graph), 10);
        EXPECT_EQ(CountDrawnMisses(graph, c.movie, 0, c.useFoundation == 1), 0);
        ASSERT_EQ(SeekGraphMovieFrame(graph, 6), 0);
        EXPECT_EQ(CountDrawnMisses(graph, c.movie, 6, c.useFoundation == 1), 0);
        EXPECT_EQ(DisposeGraph(graph), 0);
    }
}

// A DirectShow movie that is not playing shows the frame at its position when
// drawn: right after the open, and after a seek while paused. Both the RGB
// path and the plane graphs of a YUV movie.
TEST_F(MoviePlaneGraphs, ADirectShowMovieShowsItsFrameBeforeItPlays)
{
    SetMovieUseMediaFoundation(0);
    for (AVI_TEST_FORMAT format : {AVI_RGB32, AVI_I420}) {
        AVI_TEST_MOVIE movie = {format, 64, 48, 10, 10};
        std::wstring path = WriteTestFile(L"still.avi", MakeAviMovie(movie));
        int graph = ReadGraphFromFileW(path.c_str());
        ASSERT_GE(graph, 0) << format;
        MOVIE_HANDLE_RECORD* clip = Movie_GetRecord(Graphics_GetGraphRecord(graph, 0)->SharedImage->MovieHandle);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->GraphBuilder, nullptr);
        EXPECT_EQ(CountDrawnMisses(graph, movie, 0, false), 0) << format;
        EXPECT_EQ(IsGraphMoviePlaying(graph), 0);
        ASSERT_EQ(SeekGraphMovieFrame(graph, 5), 0);
        EXPECT_EQ(CountDrawnMisses(graph, movie, 5, false), 0) << format;
        EXPECT_EQ(IsGraphMoviePlaying(graph), 0);
        EXPECT_EQ(GetGraphMovieTime(graph), 500);
        EXPECT_EQ(DisposeGraph(graph), 0);
    }
}

TEST_F(MoviePlatform, ArchivedMoviesPlayFromATemporaryCopy)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    WriteTestFile(L"MOVIES.HVA", BuildArchive({{"CLIP.AVI", MakeAviMovie(movie)}}, ArchiveOptions()));
    std::wstring path = TestFolder() + L"\\MOVIES\\CLIP.AVI";
    int handle = Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(handle, -1);
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(handle);
    EXPECT_EQ(record->TempCopyMade, 1);
    std::wstring copy = record->PlatformPath;
    EXPECT_NE(copy.find(L"\\tmp"), std::wstring::npos) << Utf8(copy.c_str());
    EXPECT_EQ(copy.substr(copy.size() - 4), L".AVI") << "the copy keeps the extension";
    EXPECT_NE(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
    EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy goes with the handle";
    DeleteFileW((TestFolder() + L"\\MOVIES.HVA").c_str());
}

// The files named "tmp*" in the temporary folder.
std::vector<std::wstring> TempCopies()
{
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((std::wstring(folder) + L"tmp*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

// WriteFile as the library loads it, and a stand-in that writes only half of
// every piece of a movie copy (log lines are far shorter and pass whole).
decltype(&::WriteFile) RealWriteFile = nullptr;
int HalfWrites = 0;
constexpr DWORD COPY_PIECE_AT_LEAST = 65536;

BOOL WINAPI HalfWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (size < COPY_PIECE_AT_LEAST) return RealWriteFile(file, data, size, written, overlapped);
    HalfWrites++;
    return RealWriteFile(file, data, size / 2, written, overlapped);
}

TEST_F(MoviePlatform, ATruncatedTemporaryCopyFailsTheOpenAndGoes)
{
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    WriteTestFile(L"CUT.HVA", BuildArchive({{"CLIP.AVI", MakeAviMovie(movie)}}, ArchiveOptions()));
    std::wstring path = TestFolder() + L"\\CUT\\CLIP.AVI";
    RealWriteFile = WinAPI.WriteFile;
    // The first read of an archive keeps its directory for later opens.
    File_SourceClose(File_SourceOpen(path.c_str(), 0, 1, 0));
    // Media Foundation copies first and then DirectShow; DirectShow alone copies once.
    for (int useFoundation : {1, 0}) {
        SetMovieUseMediaFoundation(useFoundation);
        std::vector<std::wstring> before = TempCopies();
        int blocks = Memory_GetAllocCount();
        HalfWrites = 0;
        int handle = -1;
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.WriteFile)> halves(WinAPI.WriteFile, HalfWriteFile);
            handle = Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
        }
        EXPECT_EQ(handle, -1) << useFoundation;
        EXPECT_EQ(HalfWrites, useFoundation ? 2 : 1) << "each reader tried its own copy";
        EXPECT_EQ(TempCopies(), before) << "no copy is left behind";
        EXPECT_EQ(Memory_GetAllocCount(), blocks) << useFoundation;
    }
    DeleteFileW((TestFolder() + L"\\CUT.HVA").c_str());
}

// The sizes of the pieces a movie copy is written in.
std::vector<DWORD> CopyPieces;

std::vector<uint8_t> FileBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size())) {
        bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

BOOL WINAPI CountingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    CopyPieces.push_back(size);
    return RealWriteFile(file, data, size, written, overlapped);
}

// A temporary copy holds every byte of the file, written in pieces of at most 1 MiB (the last one short),
// and goes when it is deleted.
TEST_F(MoviePlatform, ATemporaryCopyHoldsEveryByteInPiecesOfAMebibyte)
{
    const struct {
        size_t Size;
        std::vector<DWORD> Pieces;
    } cases[] = {{3, {3}}, {1048576, {1048576}}, {1048577, {1048576, 1}}};
    RealWriteFile = WinAPI.WriteFile;
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.Size);
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        const std::wstring path = WriteTestFile(L"copied.bin", bytes);
        std::vector<uint8_t> block(sizeof(MOVIE_HANDLE_RECORD), 0);
        auto* record = reinterpret_cast<MOVIE_HANDLE_RECORD*>(block.data());
        uintptr_t stream = File_SourceOpen(path.c_str(), 0, 1, 0);
        ASSERT_NE(stream, 0u) << c.Size;
        CopyPieces.clear();
        int made = -1;
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.WriteFile)> counting(WinAPI.WriteFile, CountingWriteFile);
            made = Movie_Win_MakeTempCopy(record, stream, L"bin");
        }
        ASSERT_EQ(made, 0) << c.Size;
        EXPECT_EQ(record->TempCopyMade, 1) << c.Size;
        EXPECT_EQ(CopyPieces, c.Pieces) << c.Size;
        const std::wstring copy = record->PlatformPath;
        EXPECT_EQ(copy.substr(copy.size() - 4), L".bin") << c.Size;
        EXPECT_TRUE(FileBytes(copy) == bytes) << c.Size;
        Movie_Win_DeleteTempCopy(record);
        EXPECT_EQ(record->TempCopyMade, 0) << c.Size;
        EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES) << c.Size;
        DeleteFileW(path.c_str());
    }
}

// Stand-ins of the two readers' first platform calls: each counts its call
// and refuses, so that no test input reaches Wine's parsers through them.
int ReaderCalls = 0;

HRESULT WINAPI CountedSourceReader(LPCWSTR, IMFAttributes*, IMFSourceReader**)
{
    ReaderCalls++;
    return E_FAIL;
}

HRESULT WINAPI CountedCoCreate(REFCLSID classId, LPUNKNOWN, DWORD, REFIID, LPVOID* out)
{
    if (IsEqualGUID(classId, CLSID_K_FilterGraph)) ReaderCalls++;
    *out = nullptr;
    return E_FAIL;
}

int StartupCalls = 0;

HRESULT WINAPI FailingStartup(ULONG, DWORD)
{
    StartupCalls++;
    return E_FAIL;
}

// A start of Media Foundation that failed is not tried again: every movie after it opens through DirectShow.
TEST_F(MoviePlatform, AFailedMediaFoundationStartIsNotTriedAgain)
{
    if (WinAPI.MFStartup == nullptr) GTEST_SKIP() << "no Media Foundation";
    const int started = Movie_MediaFoundationStarted;
    Movie_MediaFoundationStarted = 0;
    StartupCalls = 0;
    {
        HarvoTest::ScopedEntry<decltype(WinAPI.MFStartup)> startup(WinAPI.MFStartup, FailingStartup);
        for (int k = 0; k < 2; k++) {
            int handle = Open(AVI_TEST_MOVIE{AVI_I420, 64, 48, 10, 10}, L"unstarted.avi");
            ASSERT_NE(handle, -1) << k;
            EXPECT_EQ(Movie_DeleteHandle(handle), 0);
        }
    }
    EXPECT_EQ(StartupCalls, 1);
    Movie_MediaFoundationStarted = started;
}

// A movie held in memory that is not Ogg Theora fails the open without
// reaching the platform readers, though they could play it from a file: as a
// movie handle, as a graph made from the image and in a size query, through
// either reader setting; nothing is copied or left behind.
TEST_F(MoviePlatform, AMovieInMemoryThatIsNotTheoraFails)
{
    std::vector<std::wstring> before = TempCopies();
    int blocks = Memory_GetAllocCount();
    for (int useFoundation : {1, 0}) {
        SCOPED_TRACE(useFoundation);
        SetMovieUseMediaFoundation(useFoundation);
        std::vector<uint8_t> image = MakeAviMovie({AVI_I420, 64, 48, 10, 10});
        LogCapture log(L"memory-movie-log.txt");
        int calls = -1;
        {
            ReaderCalls = 0;
            HarvoTest::ScopedEntry<decltype(WinAPI.MFCreateSourceReaderFromURL)> reader(
                WinAPI.MFCreateSourceReaderFromURL, CountedSourceReader);
            HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> graph(WinAPI.CoCreateInstance, CountedCoCreate);
            MOVIE_OPEN_PARAM param;
            Movie_InitOpenParam(&param);
            int width = -7, height = -7;
            EXPECT_EQ(Movie_OpenFromFileOrMemory(-1, &param, nullptr, image.data(), image.size(), &width, &height, 0,
                                                 0, 0),
                      -1);
            EXPECT_EQ(width, -7);
            EXPECT_EQ(QueryMovieSizeFromMemory(image.data(), image.size(), &width, &height), -1);
            EXPECT_EQ(width, -7);
            EXPECT_EQ(MakeGraphFromMemory(image.data(), static_cast<int>(image.size())), -1);
            calls = ReaderCalls;
        }
        EXPECT_EQ(calls, 0) << "no reader was asked";
        EXPECT_GE(CountOccurrences(log.Text(), Utf8(L"ムービーファイルオープン処理時に失敗しました")), 2u) << log.Text();
    }
    EXPECT_EQ(Memory_GetPlatformHolds(), 0);
    EXPECT_EQ(TempCopies(), before);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// AVI files whose RIFF header is broken; Wine's AVI reader can wait for ever
// on such a file, so neither reader may be given one.
std::vector<std::pair<const char*, std::vector<uint8_t>>> BrokenRiffFiles()
{
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    std::vector<uint8_t> good = MakeAviMovie(movie);
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = SampleByte(static_cast<int>(i));
    memcpy(noise.data(), "RIFF\xf0\xff\xff\x7f" "AVI ", 12);
    std::vector<uint8_t> longList = good;
    const uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f};
    memcpy(longList.data() + 16, huge, 4);
    std::vector<uint8_t> longChunk = good;
    memcpy(longChunk.data() + 28, huge, 4);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    return {{"noise after the form", noise}, {"header list past the end", longList},
            {"chunk past its list", longChunk}, {"file ends in the header", cut}};
}

TEST_F(MoviePlatform, BrokenRiffHeadersAreRefusedBeforeTheReaders)
{
    ASSERT_EQ(memcmp(MakeAviMovie({AVI_RGB32, 64, 48, 10, 10}).data() + 12, "LIST", 4), 0);
    LogCapture log(L"movie-broken-riff.txt");
    for (const auto& file : BrokenRiffFiles()) {
        std::wstring path = WriteTestFile(L"broken.avi", file.second);
        for (int useFoundation : {1, 0}) {
            SetMovieUseMediaFoundation(useFoundation);
            int blocks = Memory_GetAllocCount();
            EXPECT_EQ(Movie_OpenFile(path.c_str(), nullptr, nullptr, 0), -1) << file.first;
            EXPECT_EQ(Memory_GetAllocCount(), blocks) << file.first;
        }
    }
    std::string text = log.Text();
    EXPECT_EQ(CountOccurrences(text, "Movie File Open Error"), 0u) << "no graph was built: " << text;
}

std::vector<uint8_t> Mp4Box(const char* type, uint32_t size, const std::vector<uint8_t>& body = {})
{
    std::vector<uint8_t> box(8 + body.size());
    for (int i = 0; i < 4; i++) box[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    memcpy(box.data() + 4, type, 4);
    if (!body.empty()) memcpy(box.data() + 8, body.data(), body.size());
    return box;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// MP4 files whose boxes are no boxes never reach a reader, from a file or from
// memory: Wine's parser waits for ever on noise after an MP4 head, and a
// process that ends while it waits crashes in its exit. Boxes that hold
// together, and media data cut short, still go to both readers.
TEST_F(MoviePlatform, BrokenMp4BoxesAreRefusedBeforeTheReaders)
{
    std::vector<uint8_t> fileType =
        Mp4Box("ftyp", 24, {'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm', 'm', 'p', '4', '1'});
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = SampleByte(static_cast<int>(i));
    std::vector<uint8_t> overNoise = noise;
    memcpy(overNoise.data(), fileType.data(), fileType.size());
    std::vector<uint8_t> movieBox = Mp4Box("moov", 108, Joined({Mp4Box("mvhd", 100, std::vector<uint8_t>(92))}));
    std::vector<uint8_t> mediaData = Mp4Box("mdat", 264, std::vector<uint8_t>(256, 7));
    std::vector<uint8_t> longMedia = Joined({Mp4Box("mdat", 1, {0, 0, 0, 0, 0, 0, 0, 24}), std::vector<uint8_t>(8)});
    std::vector<uint8_t> cutMedia(mediaData.begin(), mediaData.end() - 9);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool reachesReaders;
    } cases[] = {
        {"noise after the file type", overNoise, false},
        {"a movie box past the end", Joined({fileType, Mp4Box("moov", 4000, std::vector<uint8_t>(100))}), false},
        {"a box smaller than its header", Joined({fileType, Mp4Box("free", 4), movieBox}), false},
        {"a type of no characters", Joined({fileType, Mp4Box("mo\x01v", 108, std::vector<uint8_t>(100))}), false},
        {"a 64-bit size below its header", Joined({fileType, Mp4Box("mdat", 1, {0, 0, 0, 0, 0, 0, 0, 8})}), false},
        {"boxes that hold together", Joined({fileType, Mp4Box("free", 8), movieBox, mediaData}), true},
        {"a 64-bit media box", Joined({fileType, movieBox, longMedia}), true},
        {"media data cut short", Joined({fileType, movieBox, cutMedia}), true},
    };
    for (const auto& c : cases) {
        std::wstring path = WriteTestFile(L"boxes.mp4", c.bytes);
        for (int useFoundation : {1, 0}) {
            SetMovieUseMediaFoundation(useFoundation);
            for (int fromMemory : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + (useFoundation ? ", Media Foundation" : ", DirectShow") +
                             (fromMemory ? ", from memory" : ", from a file"));
                ReaderCalls = 0;
                int blocks = Memory_GetAllocCount();
                int handle = -1;
                {
                    HarvoTest::ScopedEntry<decltype(WinAPI.MFCreateSourceReaderFromURL)> reader(
                        WinAPI.MFCreateSourceReaderFromURL, CountedSourceReader);
                    HarvoTest::ScopedEntry<decltype(WinAPI.CoCreateInstance)> graph(WinAPI.CoCreateInstance,
                                                                                    CountedCoCreate);
                    MOVIE_OPEN_PARAM param;
                    Movie_InitOpenParam(&param);
                    handle = fromMemory ? Movie_OpenFromFileOrMemory(-1, &param, nullptr, c.bytes.data(),
                                                                     c.bytes.size(), nullptr, nullptr, 0, 0, 0)
                                        : Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
                }
                EXPECT_EQ(handle, -1);
                EXPECT_EQ(ReaderCalls > 0, c.reachesReaders && !fromMemory) << ReaderCalls << " reader calls";
                EXPECT_EQ(Memory_GetAllocCount(), blocks);
            }
        }
        DeleteFileW(path.c_str());
    }
}

// Holds graph threads of one kind (HoldBuild or HoldRelease) before their
// platform call, with the caller's wait cut to 100 ms; Let() lets them go on,
// waits (bounded) until the graph threads it held have ended and restores
// both. Running and Holds are what a build given up by an earlier test and
// still stuck in a Wine parser holds; the tests count from them.
class HeldGraphThreads {
public:
    explicit HeldGraphThreads(HANDLE* hold)
        : Running(MovieDirectShowBuild.Running), Holds(Memory_GetPlatformHolds()), Hold(hold),
          Wait(MovieDirectShowBuild.WaitMs),
          Event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        *Hold = Event;
        MovieDirectShowBuild.WaitMs = 100;
    }
    ~HeldGraphThreads()
    {
        Let();
        CloseHandle(Event);
    }
    void Let()
    {
        SetEvent(Event);
        for (int waited = 0; waited < PLAY_WAIT_MS && Memory_GetPlatformHolds() != Holds; waited += 10) Sleep(10);
        *Hold = nullptr;
        MovieDirectShowBuild.WaitMs = Wait;
    }

    const LONG Running;
    const int Holds;

private:
    HANDLE* Hold;
    DWORD Wait;
    HANDLE Event;
};

// A build that does not finish in time fails the open; the graph is the build
// thread's, which lets it go (and everything in it) once it does finish.
TEST_F(MoviePlatform, AStuckGraphBuildIsGivenUp)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    std::wstring path = WriteTestFile(L"stuck.avi", MakeAviMovie(movie));
    int blocks = Memory_GetAllocCount();
    HeldGraphThreads held(&MovieDirectShowBuild.HoldBuild);
    EXPECT_EQ(Movie_OpenFile(path.c_str(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(MovieDirectShowBuild.Running, held.Running + 1) << "the build thread still waits";
    held.Let();
    EXPECT_EQ(MovieDirectShowBuild.Running, held.Running) << "the build thread ended";
    EXPECT_EQ(Memory_GetAllocCount(), blocks) << "the given-up graph took the renderer with it";
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "nothing holds the file";
    // The next open builds as before.
    int handle = Open(movie, L"after.avi");
    ASSERT_NE(handle, -1);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
}

// A release that does not end in time: the handle goes at once, the thread
// stops and lets go of the graph (and the renderer, and the file) later.
TEST_F(MoviePlatform, AStuckGraphReleaseIsGivenUp)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    std::wstring path = WriteTestFile(L"release.avi", MakeAviMovie(movie));
    int blocks = Memory_GetAllocCount();
    int handle = Movie_OpenFile(path.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(Movie_Play(handle, 1, 0), 0);
    HeldGraphThreads held(&MovieDirectShowBuild.HoldRelease);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
    EXPECT_EQ(Movie_GetRecord(handle), nullptr);
    EXPECT_EQ(MovieDirectShowBuild.Running, held.Running + 1) << "the release thread still waits";
    EXPECT_GT(Memory_GetAllocCount(), blocks) << "what it holds is still live";
    held.Let();
    EXPECT_EQ(MovieDirectShowBuild.Running, held.Running) << "the release thread ended";
    EXPECT_EQ(Memory_GetAllocCount(), blocks) << "it freed what it held";
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "nothing holds the file";
}

// A build still held when the library ends: its job and renderer are still
// live, so the leak report lists them, and the heaps and entry points stay
// for it; once it ends it frees them, and the library starts again as before.
TEST_F(MoviePlatform, ABuildOutlivingTheLibraryKeepsTheHeapsForItsThread)
{
    SetMovieUseMediaFoundation(0);
    AVI_TEST_MOVIE movie = {AVI_RGB32, 64, 48, 10, 10};
    std::wstring path = WriteTestFile(L"outlives.avi", MakeAviMovie(movie));
    HeldGraphThreads held(&MovieDirectShowBuild.HoldBuild);
    int blocks = Memory_GetAllocCount();
    EXPECT_EQ(Movie_OpenFile(path.c_str(), nullptr, nullptr, 0), -1);
    EXPECT_GT(Memory_GetAllocCount(), blocks) << "the given-up job and renderer are still live";
    {
        LogCapture log(L"movie-outlives.txt");
        EXPECT_EQ(EndLibrary(), 0);
        std::string text = log.Text();
        EXPECT_EQ(text.find("Alloc num:0\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("DirectShow.cpp"), std::string::npos) << "the job is listed: " << text;
    }
    int left = Memory_GetAllocCount();
    EXPECT_EQ(MovieDirectShowBuild.Running, held.Running + 1) << "the build thread still waits";
    EXPECT_EQ(Memory_GetPlatformHolds(), held.Holds + 1);
    EXPECT_EQ(MemoryState.Started, 1) << "the heaps outlive the library for the thread";
    EXPECT_EQ(WinAPI.Loaded, 1) << "so do the entry points";
    // The thread now builds the graph on a library that has ended, then frees it.
    held.Let();
    EXPECT_EQ(Memory_GetPlatformHolds(), held.Holds) << "the build thread ended";
    EXPECT_LT(Memory_GetAllocCount(), left) << "it freed what it held";
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "nothing holds the file";
    StartedLibrary::SetUp();
    int handle = Open(movie, L"restarted.avi");
    ASSERT_NE(handle, -1);
    EXPECT_EQ(CompareFrame(Movie_GetFrameBaseImage(handle, nullptr, 0), movie, 0, false), 0);
    EXPECT_EQ(Movie_DeleteHandle(handle), 0);
}

// Damaged files reach Wine's parsers, whose own threads could take the
// program down: the case runs in a process of its own.
TEST_F(MoviePlatform, GarbageFilesFail)
{
    HV_RUN_IN_OWN_PROCESS();
    LogCapture log(L"movie-garbage.txt");
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); i++) garbage[i] = SampleByte(static_cast<int>(i));
    // No RIFF header: Wine's AVI reader under GStreamer can hang on a broken one.
    std::wstring path = WriteTestFile(L"garbage.avi", garbage);
    for (int useFoundation : {0, 1}) {
        SetMovieUseMediaFoundation(useFoundation);
        EXPECT_EQ(Movie_OpenFile(path.c_str(), nullptr, nullptr, 0), -1);
    }
    std::string text = log.Text();
    EXPECT_EQ(CountOccurrences(text, "Movie File Open Error"), 2u) << text;
}

} // namespace

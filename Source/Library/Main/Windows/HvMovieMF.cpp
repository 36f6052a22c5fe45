// Movies, Windows back-end: the Media Foundation movie reader. A synchronous
// source reader decodes the first video stream to IYUV on the
// main thread as the movie's own clock advances; each frame is repacked into
// a luma and an interleaved chroma buffer and uploaded as plane graphs or
// converted to XRGB8. The sound track is the same file as a streamed sound.
// Calls: HvMovieWin, ../HvBaseImage, ../HvClock, ../HvFile, ../HvGraphics,
// ../HvMoviePlay, ../HvSoundLoad, ../HvSoundPlay, ../HvSoundQuery,
// ../HvSoundSettings.
#include "HvWinAPI.h"
#include "HvMediaFoundationWin.h"

#include <cstring>

#include "../HvBaseImage.h"
#include "../HvClock.h"
#include "../HvFile.h"
#include "../HvGraphics.h"
#include "../HvMemory.h"
#include "../HvSound.h"
#include "../../Public/HarvoGraphics.h"
#include "../../Public/HarvoSound.h"
#include "HvMovieWin.h"

namespace Harvo {

namespace {

// Media Foundation finds attributes and formats by the value of these keys, so a changed digit
// still compiles but makes the lookups in ReadStreamFacts fail or the output type wrong.
constexpr GUID MT_FRAME_SIZE = {0x1652c33d, 0xd6b2, 0x4012, {0xb8, 0x34, 0x72, 0x03, 0x08, 0x49, 0xa3, 0x7d}};
constexpr GUID MT_FRAME_RATE = {0xc459a2e8, 0x3d2c, 0x4e44, {0xb1, 0x32, 0xfe, 0xe5, 0x15, 0x6c, 0x7b, 0xb0}};
constexpr GUID MT_PIXEL_ASPECT = {0xc6376a1e, 0x8d0a, 0x4027, {0xbe, 0x45, 0x6d, 0x9a, 0x0a, 0xd3, 0x9b, 0xb6}};
constexpr GUID MT_DEFAULT_STRIDE = {0x644b4e48, 0x1e02, 0x4516, {0xb0, 0xeb, 0xc0, 0x1c, 0xa9, 0xd4, 0x9a, 0xc6}};
constexpr GUID MT_ALL_INDEPENDENT = {0xc9173739, 0x5e56, 0x461c, {0xb7, 0x13, 0x46, 0xfb, 0x99, 0x5c, 0xb9, 0x5f}};
constexpr GUID MEDIA_VIDEO = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID FORMAT_IYUV = {0x56555949, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr DWORD FIRST_VIDEO = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
// In 100 ns units, about a sixtieth of a second; ReadStreamFacts falls back on it when the
// computed frame time comes out as zero.
constexpr int64_t UNKNOWN_FRAME_TIME = 166666;
constexpr int MIN_PLANE_SHADER_MODEL = 200;
constexpr int LOOP_BIT = 2;
// The sound converter may use only its Media Foundation reader.
constexpr int SOUND_ONLY_MF = -65;

// Integer division drops the remainder after step - 1 is added, so exact multiples stay put: with
// step 16, 30 gives 45 / 16 * 16 = 32, and 32 also gives 32. The step must be positive but need
// not be a power of two.
int RoundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

uint64_t MulDiv64(uint64_t value, uint64_t factor, uint64_t divisor)
{
    return Movie_MultiplyDivide(value, factor, divisor);
}

// Maps a sample's stamp to a frame number. A quarter of a frame is added first, so a stamp that
// comes slightly early still counts as its own frame: at 25 frames a second a frame lasts 400000
// units, and a stamp of 300000 becomes 400000, which is frame 1. Negative stamps count as 0.
int FrameOfTimestamp(const MOVIE_HANDLE_RECORD* r, int64_t t)
{
    // The rate carries 12 fraction bits so that rates such as 30000/1001 keep their precision; the
    // 4096 in the divisor below takes them out again.
    uint64_t rate = static_cast<uint64_t>(r->FrameRateNum) * 4096 / r->FrameRateDen;
    uint64_t at = static_cast<uint64_t>(t < 0 ? 0 : t) + static_cast<uint64_t>(r->FrameTime100ns / 4);
    return static_cast<int>(MulDiv64(at, rate, MF_UNITS_PER_SECOND * 4096));
}

// Same scheme as FrameOfTimestamp but for the movie clock in microseconds, with 16 fraction bits
// and no quarter-frame allowance. At 25 frames a second, 1000000 us gives frame 25.
int FrameOfClock(const MOVIE_HANDLE_RECORD* r, int64_t us)
{
    uint64_t rate = static_cast<uint64_t>(r->FrameRateNum) * 65536 / r->FrameRateDen;
    return static_cast<int>(MulDiv64(static_cast<uint64_t>(us < 0 ? 0 : us), rate, 1000000ull * 65536));
}

// Start time of a frame, the counterpart of FrameOfClock: frame 3 at 25/1 gives 3 * 1000000 / 25 =
// 120000 us. FrameRateNum is the divisor, which ReadStreamFacts guarantees is not zero.
int64_t TimeOfFrameUs(const MOVIE_HANDLE_RECORD* r, int frame)
{
    return static_cast<int64_t>(MulDiv64(static_cast<uint64_t>(r->FrameRateDen) * static_cast<uint64_t>(frame),
                                         1000000, r->FrameRateNum));
}

void FreeBuffers(MOVIE_HANDLE_RECORD* r)
{
    if (r->RgbPixels != nullptr) Memory_Free(r->RgbPixels);
    if (r->LumaPlane != nullptr) Memory_Free(r->LumaPlane);
    if (r->ChromaPlane != nullptr) Memory_Free(r->ChromaPlane);
    r->RgbPixels = r->LumaPlane = r->ChromaPlane = nullptr;
    // The image only points at RgbPixels, so its pointer is cleared and not freed; left set, it
    // would dangle.
    r->FrameImage.GraphData = nullptr;
}

bool WantPlanes()
{
    return GraphicsState.Caps.ShadersAvailable != 0;
}

// Asks for just one form of the target frame, planes when shaders are available and XRGB8
// otherwise. The result is dropped, so a failed decode shows only in the ready flags staying 0.
void DecodeCurrent(MOVIE_HANDLE_RECORD* r)
{
    bool planes = WantPlanes();
    Movie_MF_DecodeFrame(r, planes ? 0 : 1, planes ? 1 : 0, 0);
}

// The reader on the file's own path, else on a temporary copy without extension.
HRESULT CreateReader(MOVIE_HANDLE_RECORD* r, const wchar_t* fileName)
{
    HRESULT hr = WinAPI.MFCreateSourceReaderFromURL(r->PlatformPath, nullptr, &r->SourceReader);
    if (SUCCEEDED(hr)) return hr;
    // Movie_MF_Release runs after a failed open and releases whatever is non-null, so failed
    // creations must leave null behind.
    r->SourceReader = nullptr;
    // The path already names a temporary copy, so copying once more would gain nothing.
    if (r->TempCopyMade) return hr;
    uintptr_t stream = File_SourceOpen(fileName, 0, 1, 0);
    if (stream == 0 || Movie_Win_MakeTempCopy(r, stream, nullptr) != 0) return E_FAIL;
    hr = WinAPI.MFCreateSourceReaderFromURL(r->PlatformPath, nullptr, &r->SourceReader);
    if (FAILED(hr)) r->SourceReader = nullptr;
    return hr;
}

// IYUV output; a reader that refuses it fails the open.
HRESULT SetOutputType(MOVIE_HANDLE_RECORD* r)
{
    HRESULT hr = WinAPI.MFCreateMediaType(&r->OutputVideoType);
    if (FAILED(hr)) {
        r->OutputVideoType = nullptr;
        return hr;
    }
    IMFMediaType* out = r->OutputVideoType;
    out->SetGUID(MF_KEY_MAJOR_TYPE, MEDIA_VIDEO);
    out->SetGUID(MF_KEY_SUBTYPE, FORMAT_IYUV);
    // The stride asked for is the bare width, yet CopySample does not rely on it: it works out the
    // real row length from each sample's size.
    out->SetUINT32(MT_DEFAULT_STRIDE, r->VideoWidth);
    MFSetAttributeRatio(out, MT_FRAME_RATE, r->FrameRateNum, r->FrameRateDen);
    MFSetAttributeSize(out, MT_FRAME_SIZE, r->VideoWidth, r->VideoHeight);
    out->SetUINT32(MT_ALL_INDEPENDENT, 1);
    MFSetAttributeRatio(out, MT_PIXEL_ASPECT, r->PixelAspectNum, r->PixelAspectDen);
    return r->SourceReader->SetCurrentMediaType(FIRST_VIDEO, nullptr, out);
}

// Reads the video stream's size (all an open without sound reports) and else its frame rate, pixel aspect,
// duration and frame count, sets the output type and makes the frame buffers; 0, or -1 with the record's
// objects left for the failure path.
int ReadStreamFacts(MOVIE_HANDLE_RECORD* r, int* outWidth, int* outHeight, int noSound)
{
    // Must come before SetOutputType, which replaces the reader's current type; the size, rate and
    // aspect read here are then passed on to the output type.
    if (FAILED(r->SourceReader->GetCurrentMediaType(FIRST_VIDEO, &r->NativeVideoType))) {
        r->NativeVideoType = nullptr;
        return -1;
    }
    // A zero side would give empty buffers, and the upper limit bounds the pitch and allocation
    // sizes computed below in int.
    if (FAILED(MFGetAttributeSize(r->NativeVideoType, MT_FRAME_SIZE, &r->VideoWidth, &r->VideoHeight)) ||
        r->VideoWidth == 0 || r->VideoHeight == 0 || r->VideoWidth > RENDERER_MAX_SIDE ||
        r->VideoHeight > RENDERER_MAX_SIDE) {
        return -1;
    }
    // Stops before the output type and buffers are made, so LumaPlane stays null and
    // Movie_MF_DecodeFrame refuses to decode for such a record.
    if (noSound) {
        if (outWidth != nullptr) *outWidth = static_cast<int>(r->VideoWidth);
        if (outHeight != nullptr) *outHeight = static_cast<int>(r->VideoHeight);
        return 0;
    }
    // Both halves of the rate serve as divisors in the frame and time conversions, so a zero in
    // either must end the open here.
    if (FAILED(MFGetAttributeRatio(r->NativeVideoType, MT_FRAME_RATE, &r->FrameRateNum, &r->FrameRateDen)) ||
        r->FrameRateNum == 0 || r->FrameRateDen == 0) {
        return -1;
    }
    if (FAILED(MFGetAttributeRatio(r->NativeVideoType, MT_PIXEL_ASPECT, &r->PixelAspectNum, &r->PixelAspectDen))) {
        return -1;
    }
    PROPVARIANT duration;
    memset(&duration, 0, sizeof(duration));
    if (FAILED(r->SourceReader->GetPresentationAttribute(MF_READER_MEDIA_SOURCE, MF_KEY_DURATION, &duration))) {
        return -1;
    }
    r->Duration100ns = static_cast<int64_t>(duration.uhVal.QuadPart);
    if (WinAPI.PropVariantClear != nullptr) WinAPI.PropVariantClear(&duration);
    // Duration times rate: 10 seconds is 100000000 units, and at 25/1 that gives 250 frames.
    r->MfFrameCount = static_cast<int>(MulDiv64(static_cast<uint64_t>(r->Duration100ns), r->FrameRateNum,
                                                static_cast<uint64_t>(r->FrameRateDen) * MF_UNITS_PER_SECOND));
    // Later code relies on at least one frame: Movie_MF_Refresh takes a remainder by this count
    // and uses count - 1 as the last frame.
    if (r->MfFrameCount <= 0) return -1;
    if (FAILED(SetOutputType(r))) return -1;
    r->FrameTime100ns =
        static_cast<int64_t>(static_cast<uint64_t>(r->FrameRateDen) * MF_UNITS_PER_SECOND / r->FrameRateNum);
    if (r->FrameTime100ns <= 0) r->FrameTime100ns = UNKNOWN_FRAME_TIME;
    r->MfPlaybackRate = 1.0;
    int w = static_cast<int>(r->VideoWidth), h = static_cast<int>(r->VideoHeight);
    // Rows of four-byte pixels padded to 16 bytes: a width of 30 needs 120 bytes and gets 128.
    int pitch = RoundUp(w * 4, 16);
    r->RgbPixels = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(pitch) * h, HV_HERE));
    if (r->RgbPixels == nullptr) return -1;
    BASEIMAGE& image = r->FrameImage;
    image.Width = w;
    image.Height = h;
    image.Pitch = pitch;
    // The image shares this buffer with the record. FreeBuffers frees it through RgbPixels, so it
    // must not be freed through the image as well.
    image.GraphData = r->RgbPixels;
    r->FrameImagePixelsBorrowed = 1;
    BaseImage_DescribeXRGB8(&image.ColorData);
    r->CurrentFrameImage = &r->FrameImage;
    r->LumaWidth = w;
    r->LumaHeight = h;
    r->LumaPitch = RoundUp(w, 16);
    // Rounded up so that an odd last column or row still has chroma: a width of 5 has 3 pairs.
    r->ChromaWidth = (w + 1) / 2;
    r->ChromaHeight = (h + 1) / 2;
    // An odd width's last pair holds its last column: the pairs' bytes, not the width, set the pitch.
    r->ChromaPitch = RoundUp(r->ChromaWidth * 2, 16);
    r->LumaPlane = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(r->LumaPitch) * h, HV_HERE));
    r->ChromaPlane =
        static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(r->ChromaPitch) * r->ChromaHeight, HV_HERE));
    // One of the two may have been allocated; Movie_MF_Open frees it through Movie_MF_Release.
    if (r->LumaPlane == nullptr || r->ChromaPlane == nullptr) return -1;
    if (outWidth != nullptr) *outWidth = w;
    if (outHeight != nullptr) *outHeight = h;
    return 0;
}

// Opens the track from PlatformPath, so it has to run after CreateReader, which may have switched
// that path to a temporary copy. The handle is stored unchecked; Movie_MF_Refresh treats -1 as a
// movie without sound.
void LoadSoundTrack(MOVIE_HANDLE_RECORD* r, int async)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    param.KeepOnDeleteAll = 1;
    param.DisabledDecoders = SOUND_ONLY_MF;
    param.ConvertOption2 = 1;
    param.DataType = 3;
    r->MfSoundHandle = Sound_LoadFileWithParam(&param, r->PlatformPath, 1, -1, 0, async);
    r->MfSoundLengthMs = static_cast<int>(GetSoundHandleTotalTimeMs(r->MfSoundHandle));
    r->MfSoundFrequency = GetSoundHandleFrequency(r->MfSoundHandle);
}

// Copies the sample's first buffer into the record's own planes, after which the sample can be
// released. Returns 0, or -1 if the buffer cannot be locked, is too short for every known layout,
// or fails to unlock.
int CopySample(MOVIE_HANDLE_RECORD* r, IMFSample* sample)
{
    IMFMediaBuffer* buffer = nullptr;
    if (FAILED(sample->GetBufferByIndex(0, &buffer)) || buffer == nullptr) return -1;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(buffer->Lock(&data, nullptr, &length))) {
        buffer->Release();
        return -1;
    }
    MF_SAMPLE_LAYOUT l;
    // The buffer does not state its padding, so the layout is inferred from its byte length.
    bool found = Movie_MF_FindLayout(r->LumaWidth, r->LumaHeight, length, &l);
    if (found) {
        // Row by row, because the sample's pitch and the record's pitch may differ; only the
        // visible width is copied.
        for (int y = 0; y < r->LumaHeight; y++) {
            memcpy(r->LumaPlane + static_cast<ptrdiff_t>(y) * r->LumaPitch, data + static_cast<ptrdiff_t>(y) * l.LumaPitch,
                   static_cast<size_t>(r->LumaWidth));
        }
        // U starts after all luma rows including the padding rows, and V after all U rows. For
        // 1920 x 1080 with no padding, U is at 1920 * 1080 = 2073600 and V at 2073600 + 960 * 540
        // = 2592000. Using the picture height in place of LumaRows would shift the colours
        // whenever rows are padded.
        const BYTE* u = data + static_cast<ptrdiff_t>(l.LumaPitch) * l.LumaRows;
        const BYTE* v = u + static_cast<ptrdiff_t>(l.ChromaPitch) * l.ChromaRows;
        for (int y = 0; y < r->ChromaHeight; y++) {
            uint8_t* d = r->ChromaPlane + static_cast<ptrdiff_t>(y) * r->ChromaPitch;
            for (int i = 0; i < r->ChromaWidth; i++) {
                // U goes first and V second in each pair; both RGB converters read them in this
                // order.
                d[i * 2] = u[y * l.ChromaPitch + i];
                d[i * 2 + 1] = v[y * l.ChromaPitch + i];
            }
        }
    }
    // Reached with or without a layout, so each successful Lock is paired with an Unlock before
    // the release.
    HRESULT unlocked = buffer->Unlock();
    buffer->Release();
    return found && SUCCEEDED(unlocked) ? 0 : -1;
}

// Even sizes: the integer tables, the chroma terms once per 2 x 2 block, whose four pixels share them.
void ConvertBlocksToRgb(MOVIE_HANDLE_RECORD* r)
{
    const int32_t* redV = YUV_TO_RGB_TABLES[0];
    const int32_t* greenU = YUV_TO_RGB_TABLES[1];
    const int32_t* greenV = YUV_TO_RGB_TABLES[2];
    const int32_t* blueU = YUV_TO_RGB_TABLES[3];
    const int32_t* fromY = YUV_TO_RGB_TABLES[4];
    // Moved 512 entries into the table so that negative sums, from dark pixels with strong chroma,
    // still index inside it.
    const uint8_t* clamp = YUV_CLAMP_TABLE + 512;
    int pitch = r->FrameImage.Pitch;
    for (int by = 0; by < r->ChromaHeight; by++) {
        const uint8_t* chroma = r->ChromaPlane + static_cast<ptrdiff_t>(by) * r->ChromaPitch;
        for (int bx = 0; bx < r->ChromaWidth; bx++) {
            int U = chroma[bx * 2], V = chroma[bx * 2 + 1];
            int32_t red = redV[V], green = greenU[U] + greenV[V], blue = blueU[U];
            // Writes two rows and two columns for every chroma pair without a bounds check, so it
            // depends on ConvertToRgb sending only even sizes here.
            for (int row = by * 2; row < by * 2 + 2; row++) {
                const uint8_t* luma = r->LumaPlane + static_cast<ptrdiff_t>(row) * r->LumaPitch + bx * 2;
                uint8_t* d = r->RgbPixels + static_cast<ptrdiff_t>(row) * pitch + bx * 8;
                for (int i = 0; i < 2; i++, d += 4) {
                    int32_t y = fromY[luma[i]];
                    // The table values have 14 fraction bits, removed by the shift before
                    // clamping. Bytes are stored as blue, green, red and a constant 255.
                    d[0] = clamp[(blue + y) >> 14];
                    d[1] = clamp[(green + y) >> 14];
                    d[2] = clamp[(red + y) >> 14];
                    d[3] = 255;
                }
            }
        }
    }
}

// Clamps before the cast, since converting an out-of-range float to an integer is undefined.
// Fractions are cut off, so 254.9 becomes 254.
uint8_t ClampChannel(float c)
{
    return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : static_cast<int>(c));
}

// The buffers into RgbPixels: by blocks for even sizes, else per pixel with
// the chroma row clamped to the last one (an odd height's last row).
void ConvertToRgb(MOVIE_HANDLE_RECORD* r)
{
    // True only if both sides are even: a width of 5 has 3 pairs, and 6 does not equal 5.
    if (r->ChromaWidth * 2 == r->LumaWidth && r->ChromaHeight * 2 == r->LumaHeight) {
        ConvertBlocksToRgb(r);
        return;
    }
    int pitch = r->FrameImage.Pitch;
    for (int y = 0; y < r->LumaHeight; y++) {
        const uint8_t* luma = r->LumaPlane + static_cast<ptrdiff_t>(y) * r->LumaPitch;
        int chromaRow = y / 2 < r->ChromaHeight ? y / 2 : r->ChromaHeight - 1;
        const uint8_t* chroma = r->ChromaPlane + static_cast<ptrdiff_t>(chromaRow < 0 ? 0 : chromaRow) * r->ChromaPitch;
        uint8_t* d = r->RgbPixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < r->LumaWidth; x++, d += 4) {
            int pair = x / 2 < r->ChromaWidth ? x / 2 : r->ChromaWidth - 1;
            int U = r->ChromaWidth > 0 ? chroma[pair * 2] : 128, V = r->ChromaWidth > 0 ? chroma[pair * 2 + 1] : 128;
            // Luma 16 is black and 235 nearly white: 1.164 * 219 is 254.9, stored as 254. Chroma
            // of 128 adds nothing, so such a pixel is grey.
            float yf = 1.164f * (luma[x] - 16);
            d[0] = ClampChannel(yf + 2.018f * (U - 128));
            d[1] = ClampChannel(yf - 0.391f * (U - 128) - 0.813f * (V - 128));
            d[2] = ClampChannel(yf + 1.596f * (V - 128));
            d[3] = 255;
        }
    }
}

// Brings record, clock and sound to the start of the given frame once the reader has been moved.
// The clock snaps to the frame: a seek to 50 ms at 25 frames a second lands in frame 1, so clock
// and sound both go to 40 ms.
void ResetPosition(MOVIE_HANDLE_RECORD* r, int frame)
{
    r->TargetFrame = frame;
    r->MfElapsedUs = TimeOfFrameUs(r, frame);
    r->DecodedTime100ns = -1;
    // Below any valid target, so the next Movie_MF_DecodeFrame must read from the reader's new
    // position and cannot reuse the old planes.
    r->DecodedFrame = -1;
    r->RgbFrameReady = 0;
    r->PlaneGraphsReady = 0;
    // A playing sound is stopped before it is moved and started again afterwards; one that was not
    // playing is only moved.
    if (r->Playing) StopSoundHandle(r->MfSoundHandle, 0);
    SetSoundHandlePlayPositionMs(r->MfElapsedUs / 1000, r->MfSoundHandle);
    if (r->Playing) PlaySoundHandle(r->MfSoundHandle, 1, 0);
}

HRESULT SetReaderPosition(MOVIE_HANDLE_RECORD* r, int64_t position100ns)
{
    PROPVARIANT at;
    memset(&at, 0, sizeof(at));
    // With GUID_NULL as the time format, the reader expects a signed 64-bit count of 100 ns units.
    at.vt = VT_I8;
    at.hVal.QuadPart = position100ns;
    return r->SourceReader->SetCurrentPosition(GUID_NULL, at);
}

} // namespace

// The first layout whose size the sample holds. Chroma rows and columns count
// odd sizes' last half row in; besides the usual alignments, GStreamer's I420
// (rows of whole 4-byte groups, even luma rows), which Wine's decoders give.
bool Movie_MF_FindLayout(int w, int h, DWORD length, MF_SAMPLE_LAYOUT* out)
{
    int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Ordered from the most padding to none, because the test is only that the size fits: the
    // tight layout would also accept every padded buffer. For 1920 x 1080 and 3110400 bytes, the
    // first two need 3133440 and fail, and the third needs exactly 3110400 and is taken.
    const MF_SAMPLE_LAYOUT layouts[] = {
        {RoundUp(w, 16), RoundUp(cw, 8), RoundUp(h, 32), RoundUp(ch, 16)},
        {RoundUp(w, 16), RoundUp(cw, 8), RoundUp(h, 16), RoundUp(ch, 8)},
        {RoundUp(w, 8), RoundUp(cw, 4), RoundUp(h, 8), RoundUp(ch, 4)},
        {RoundUp(w, 4), RoundUp(cw, 2), RoundUp(h, 4), RoundUp(ch, 2)},
        {RoundUp(w, 4), RoundUp(w, 4) / 2, RoundUp(h, 2), RoundUp(h, 2) / 2},
        {RoundUp(w, 2), cw, RoundUp(h, 2), ch},
        {w, cw, h, ch},
    };
    for (const MF_SAMPLE_LAYOUT& l : layouts) {
        int64_t size = static_cast<int64_t>(l.LumaPitch) * l.LumaRows + 2LL * l.ChromaPitch * l.ChromaRows;
        if (size <= static_cast<int64_t>(length)) {
            *out = l;
            return true;
        }
    }
    return false;
}

// Opens the movie and returns 0 or -1. With noSound set it stops once the size is known; otherwise
// it also loads the sound and decodes the first picture.
int Movie_MF_Open(MOVIE_HANDLE_RECORD* r, const wchar_t* fileName, int* outWidth, int* outHeight, int noSound,
                  int async)
{
    WinAPI_EnsureLoaded();
    // Cleared before the first early return, so that a later release finds nulls and not leftover
    // values.
    r->FrameImage.GraphData = nullptr;
    r->RgbPixels = r->LumaPlane = r->ChromaPlane = nullptr;
    r->DecodedTime100ns = -1;
    r->DecodedFrame = -1;
    if (WinAPI.MfPlatModule == nullptr || WinAPI.MfReadWriteModule == nullptr || WinAPI.MFStartup == nullptr ||
        WinAPI.MFCreateSourceReaderFromURL == nullptr || WinAPI.MFCreateMediaType == nullptr) {
        return -1;
    }
    Movie_Win_BeginOpen(r, fileName);
    if (Movie_StartMediaFoundation_PF() != 0) return -1;
    bool opened = SUCCEEDED(CreateReader(r, fileName)) && ReadStreamFacts(r, outWidth, outHeight, noSound) == 0;
    if (!opened) {
        // The reader goes first because it may still hold the temporary copy open, which can keep
        // Windows from deleting it.
        Movie_MF_Release(r);
        Movie_Win_DeleteTempCopy(r);
        return -1;
    }
    if (noSound) return 0;
    LoadSoundTrack(r, async);
    r->RgbFrameReady = 0;
    r->PlaneGraphsReady = 0;
    bool planes = WantPlanes();
    // The result is not checked, so the open succeeds even when this first picture cannot be
    // decoded.
    Movie_MF_DecodeFrame(r, planes ? 0 : 1, planes ? 1 : 0, async);
    return 0;
}

// Reads samples until the target frame is reached, then makes the wanted forms from the planes. If
// the target is already decoded, the loop is skipped and a missing form is made from the planes
// kept from before. Returns 0, also when nothing wanted is outstanding, and -1 on a read or copy
// failure.
int Movie_MF_DecodeFrame(MOVIE_HANDLE_RECORD* r, int wantRgb, int wantPlanes, int async)
{
    if (!((wantPlanes && !r->PlaneGraphsReady) || (wantRgb && !r->RgbFrameReady))) return 0;
    if (r->LumaPlane == nullptr) return -1;
    IMFSample* sample = nullptr;
    int result = 0;
    while (r->DecodedFrame < r->TargetFrame) {
        // Both continue paths below come back here with a sample possibly still held, which the
        // next read would overwrite and leak.
        K_ReleaseAndNull(sample);
        DWORD flags = 0;
        LONGLONG stamp = 0;
        if (FAILED(r->SourceReader->ReadSample(FIRST_VIDEO, 0, nullptr, &flags, &stamp, &sample))) {
            result = -1;
            break;
        }
        if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) continue;
        // A read can succeed without delivering a sample, so the pointer is tested as well as the
        // end flag.
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) || sample == nullptr) {
            result = -1;
            break;
        }
        r->DecodedTime100ns = stamp;
        r->DecodedFrame = FrameOfTimestamp(r, stamp);
        // Frames before the target are decoded but not copied, which keeps catching up cheap. A
        // stamp beyond the target is accepted, leaving DecodedFrame ahead of TargetFrame.
        if (r->DecodedFrame < r->TargetFrame) continue;
        if (CopySample(r, sample) != 0) result = -1;
        break;
    }
    K_ReleaseAndNull(sample);
    if (result != 0) return -1;
    // Below this shader model nothing is uploaded and PlaneGraphsReady stays 0.
    if (wantPlanes && GetShaderModelLevel() >= MIN_PLANE_SHADER_MODEL) {
        Movie_Win_UploadPlanes(r, r->LumaPlane, r->LumaWidth, r->LumaHeight, r->LumaPitch, r->ChromaPlane,
                               r->ChromaWidth, r->ChromaHeight, r->ChromaPitch, 1, async);
        r->PlaneGraphsReady = 1;
    }
    if (wantRgb && !r->RgbFrameReady) {
        ConvertToRgb(r);
        r->RgbFrameReady = 1;
    }
    return 0;
}

// Moves the target forward and decodes up to it. The new target is not checked against
// MfFrameCount; Movie_MF_Refresh limits the frame before it calls.
int Movie_MF_AdvanceFrames(MOVIE_HANDLE_RECORD* r, int count)
{
    if (count <= 0) return 0;
    r->TargetFrame += count;
    // When the decoder is already at or past the new target, the current picture still serves and
    // its ready flags stay up.
    if (r->DecodedFrame < r->TargetFrame) {
        r->RgbFrameReady = 0;
        r->PlaneGraphsReady = 0;
        DecodeCurrent(r);
    }
    return 0;
}

int Movie_MF_Play(MOVIE_HANDLE_RECORD* r)
{
    // Decoding comes before the sound and the clock start, so the time it takes is not counted as
    // playing time.
    DecodeCurrent(r);
    PlaySoundHandle(r->MfSoundHandle, 1, 0);
    r->MfLastClockUs = System_GetMicrosecondClock();
    r->MfElapsedUs = TimeOfFrameUs(r, r->TargetFrame);
    return 0;
}

// Seeks by time and decodes the picture at once. A negative time or one at or past the end returns
// -1.
int Movie_MF_SeekMs(MOVIE_HANDLE_RECORD* r, int ms)
{
    int frame = FrameOfClock(r, static_cast<int64_t>(ms) * 1000);
    if (ms < 0 || frame >= r->MfFrameCount) return -1;
    // The reader moves first, so if it refuses, the record still describes the old position.
    if (FAILED(SetReaderPosition(r, static_cast<int64_t>(ms) * 10000))) return -1;
    ResetPosition(r, frame);
    DecodeCurrent(r);
    return 0;
}

// Seeks to the start of a frame, for example 3 * 10000000 / 25 = 1200000 units for frame 3 at
// 25/1. Unlike Movie_MF_SeekMs it does not decode; the ready flags are left at 0 for the next
// decode call.
int Movie_MF_SeekFrame(MOVIE_HANDLE_RECORD* r, int frame)
{
    if (frame < 0 || frame >= r->MfFrameCount) return -1;
    uint64_t at = MulDiv64(static_cast<uint64_t>(r->FrameRateDen) * static_cast<uint64_t>(frame),
                           MF_UNITS_PER_SECOND, r->FrameRateNum);
    if (FAILED(SetReaderPosition(r, static_cast<int64_t>(at)))) return -1;
    ResetPosition(r, frame);
    return 0;
}

// The movie clock moves the target frame; frames the clock skipped are read and dropped.
void Movie_MF_Refresh(MOVIE_HANDLE_RECORD* r)
{
    if (r->ClockStopped) {
        DecodeCurrent(r);
        return;
    }
    int64_t now = System_GetMicrosecondClock();
    int64_t step = now - r->MfLastClockUs;
    if (r->MfPlaybackRate < 0.999999999 || r->MfPlaybackRate > 1.0000000001) {
        // The rate is applied with 16 fraction bits: at 1.5, a step of 16000 us becomes 16000 *
        // 98304 / 65536 = 24000. Only the new step is scaled, so a rate change does not shift time
        // already elapsed.
        step = step * static_cast<int64_t>(r->MfPlaybackRate * 65536) / 65536;
    }
    r->MfElapsedUs += step;
    r->MfLastClockUs = now;
    bool loops = (r->PlayType & LOOP_BIT) != 0;
    int frame = FrameOfClock(r, r->MfElapsedUs);
    // With 250 frames, a clock at frame 253 wraps to 3 when looping and otherwise holds at 249.
    if (frame >= r->MfFrameCount) frame = loops ? frame % r->MfFrameCount : r->MfFrameCount - 1;
    if (frame != r->TargetFrame) {
        r->FrameUpdated = 1;
        // The reader only reads forwards, so an earlier frame, as after a loop wraps, needs a
        // seek; that also resets the elapsed time and the sound.
        if (frame < r->TargetFrame) {
            Movie_MF_SeekFrame(r, frame);
        } else {
            int n = frame - r->TargetFrame;
            // A gap of exactly two advances by one: with target 10 and clock frame 12, the target
            // becomes 11. The elapsed time is untouched, so a later refresh makes up the
            // difference.
            Movie_MF_AdvanceFrames(r, n == 2 ? 1 : n);
        }
        r->LastFrameChangeUs = now;
    }
    // Ends only when the last frame is the target and the sound is absent or silent, so a track
    // longer than the picture plays out over the last frame.
    if (frame == r->TargetFrame && frame >= r->MfFrameCount - 1 && !loops &&
        (r->MfSoundHandle == -1 || IsSoundHandlePlaying(r->MfSoundHandle) != 1)) {
        r->Playing = 0;
        r->ClockStopped = 1;
    }
}

// Used for a failed open at any stage, so the pointers may be null, and they are null afterwards.
// The sound handle and the temporary copy are not touched here.
void Movie_MF_Release(MOVIE_HANDLE_RECORD* r)
{
    K_ReleaseAndNull(r->SourceReader);
    K_ReleaseAndNull(r->NativeVideoType);
    K_ReleaseAndNull(r->OutputVideoType);
    FreeBuffers(r);
}

} // namespace Harvo

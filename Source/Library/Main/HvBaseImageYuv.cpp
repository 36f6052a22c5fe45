// Base images: the YUV frame kernels of the movie renderer: one decoded frame
// in the NV11, NV12, YV12, UYVY, YUY2 or YVYU layout converted into 32-bit
// blue, green, red pixels, or split into a luma and an interleaved chroma
// plane. One template per job, instantiated per layout family; any row
// stride. No state; 15-bit fixed-point arithmetic.
// Calls: no other module.
#include "HvBaseImage.h"

#include <cstring>

namespace Harvo {

namespace {

// Turns a fixed-point value with 15 fraction bits into a byte. 0x7F8000 is 255 * 32768, so larger
// values saturate; the final shift drops the fraction instead of rounding it.
uint8_t Clamp(int32_t s)
{
    if (s < 0) return 0;
    if (s > 0x7F8000) return 255;
    return static_cast<uint8_t>(s >> 15);
}

// Luma is used over its full 0-255 range with no offset, and chroma is centred on 128. The factors
// are scaled by 32768: 58064 is about 1.772 and 45940 about 1.402. With y=100, u=128, v=228, red
// is (3276800 + 100 * 45940) >> 15 = 240, green is 28 and blue stays 100. The largest sums stay
// near 16 million, well inside 32 bits, so clamping can wait until the end.
inline void PutYuv(uint8_t* p, int y, int u, int v)
{
    int32_t luma = y * 32768;
    int du = u - 128, dv = v - 128;
    p[0] = Clamp(luma + du * 58064);
    p[1] = Clamp(luma - du * 11272 - dv * 23396);
    p[2] = Clamp(luma + dv * 45940);
    p[3] = 255;
}

// Byte steps of one family: between luma samples, between chroma samples,
// and the chroma subsampling as shifts of the column and the row.
template <int Y_STEP, int C_STEP, int C_X_SHIFT, int C_Y_SHIFT>
struct YUV_FAMILY {
    // Converts row by row, repeating each chroma sample over the pixels that share it, without
    // interpolation. Nothing is rounded here: the frame must hold chroma for the last column and
    // row asked for, so 5 pixels at a column shift of 1 read three chroma samples.
    static void ToBgrx(const YUV_FRAME_LAYOUT& f, int pixels, int height, uint8_t* out, int outPitch)
    {
        for (int y = 0; y < height; y++) {
            // Widening before the multiplication keeps large offsets out of 32-bit arithmetic and
            // lets a negative stride walk the rows upwards.
            const uint8_t* luma = f.Y + static_cast<ptrdiff_t>(y) * f.YStride;
            ptrdiff_t chromaRow = static_cast<ptrdiff_t>(y >> C_Y_SHIFT) * f.CStride;
            const uint8_t* u = f.U + chromaRow;
            const uint8_t* v = f.V + chromaRow;
            uint8_t* d = out + static_cast<ptrdiff_t>(y) * outPitch;
            for (int x = 0; x < pixels; x++) {
                // In the packed family pixel 5 takes luma byte 10 and chroma byte (5 >> 1) * 4 =
                // 8; in the 4:1:1 family pixel 7 takes chroma byte (7 >> 2) * 2 = 2.
                int c = (x >> C_X_SHIFT) * C_STEP;
                PutYuv(d + x * 4, luma[x * Y_STEP], u[c], v[c]);
            }
        }
    }

    // Copies samples without any colour arithmetic or chroma resampling. The subsampling shifts
    // play no part here, so pairs and rows must already be the chroma plane's own dimensions,
    // counted in U/V pairs and chroma rows.
    static void ToPlanes(const YUV_FRAME_LAYOUT& f, int width, int height, uint8_t* yOut, int yPitch, uint8_t* uvOut,
                         int uvPitch, int pairs, int rows)
    {
        for (int y = 0; y < height; y++) {
            const uint8_t* luma = f.Y + static_cast<ptrdiff_t>(y) * f.YStride;
            uint8_t* d = yOut + static_cast<ptrdiff_t>(y) * yPitch;
            if (Y_STEP == 1) {
                memcpy(d, luma, static_cast<size_t>(width));
            } else {
                for (int x = 0; x < width; x++) d[x] = luma[x * Y_STEP];
            }
        }
        for (int r = 0; r < rows; r++) {
            ptrdiff_t chromaRow = static_cast<ptrdiff_t>(r) * f.CStride;
            const uint8_t* u = f.U + chromaRow;
            const uint8_t* v = f.V + chromaRow;
            uint8_t* d = uvOut + static_cast<ptrdiff_t>(r) * uvPitch;
            for (int i = 0; i < pairs; i++) {
                // The output is U then V whatever order the source stores them in, because the
                // layout carries a separate pointer for each.
                d[i * 2] = u[i * C_STEP];
                d[i * 2 + 1] = v[i * C_STEP];
            }
        }
    }
};

// The two 4:2:0 families share a chroma row between two luma rows. The 4:1:1 and packed families
// have chroma on every row, hence their row shift of 0.
typedef YUV_FAMILY<1, 1, 1, 1> PLANAR_420;
typedef YUV_FAMILY<1, 2, 1, 1> INTERLEAVED_420;
typedef YUV_FAMILY<1, 2, 2, 0> INTERLEAVED_411;
typedef YUV_FAMILY<2, 4, 1, 0> PACKED_422;

// Indexed directly by the YUV_FAMILY_ constants, so the entries must stay in the order of those
// constants.
const struct {
    void (*ToBgrx)(const YUV_FRAME_LAYOUT& f, int pixels, int height, uint8_t* out, int outPitch);
    void (*ToPlanes)(const YUV_FRAME_LAYOUT& f, int width, int height, uint8_t* yOut, int yPitch, uint8_t* uvOut,
                     int uvPitch, int pairs, int rows);
    // Log2 of the pixels sharing one chroma sample across a row; it must agree with the family's
    // C_X_SHIFT.
    int GroupShift;
} FAMILIES[YUV_FAMILY_COUNT] = {
    {PLANAR_420::ToBgrx, PLANAR_420::ToPlanes, 1},
    {INTERLEAVED_420::ToBgrx, INTERLEAVED_420::ToPlanes, 1},
    {INTERLEAVED_411::ToBgrx, INTERLEAVED_411::ToPlanes, 2},
    {PACKED_422::ToBgrx, PACKED_422::ToPlanes, 1},
};

// Byte positions of Y0, U, V inside one 4-byte group of a packed layout (Y1 is Y0 + 2).
struct PACKED_ORDER {
    int Y0, U, V;
};

const PACKED_ORDER UYVY_ORDER = {1, 0, 2};
const PACKED_ORDER YUY2_ORDER = {0, 1, 3};
const PACKED_ORDER YVYU_ORDER = {0, 3, 1};

// All three pointers start inside the first group and advance by the same stride, since luma and
// chroma share each row.
YUV_FRAME_LAYOUT PackedLayout(const void* frame, int stride, const PACKED_ORDER& o)
{
    const uint8_t* p = static_cast<const uint8_t*>(frame);
    return {p + o.Y0, p + o.U, p + o.V, stride, stride};
}

// Describes a frame whose chroma follows directly after stride * height luma bytes. For YV12 with
// stride 640 and height 480, V starts at byte 307200 and U at 307200 + 320 * 240 = 384000.
YUV_FRAME_LAYOUT TightPlanar(const void* frame, int stride, int height, int interleaved)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* chroma = luma + static_cast<ptrdiff_t>(stride) * height;
    if (interleaved) return {luma, chroma, chroma + 1, stride, stride};
    // YV12: V plane first.
    const uint8_t* u = chroma + static_cast<ptrdiff_t>(stride / 2) * (height / 2);
    return {luma, u, chroma, stride, stride / 2};
}

// Writes into the pixel block the image already has, stepping by its Pitch. The image's own Width
// and Height are not consulted, so the block must be large enough for the frame.
int Convert(int family, const YUV_FRAME_LAYOUT& f, int width, int height, BASEIMAGE* image)
{
    // Rounds down to whole chroma groups: a 4:1:1 width of 10 converts 8 pixels and leaves the
    // last two columns of the image untouched.
    int pixels = width >> FAMILIES[family].GroupShift << FAMILIES[family].GroupShift;
    // Relies on both 4:2:0 constants sorting first. With height 5 the planes hold 5 / 2 = 2 chroma
    // rows, and row 4 would need a third, so the odd row is left out.
    int rows = family <= YUV_FAMILY_420_INTERLEAVED ? height & ~1 : height;
    FAMILIES[family].ToBgrx(f, pixels, rows, static_cast<uint8_t*>(image->GraphData), image->Pitch);
    return 0;
}

} // namespace

// Takes width and height as given, without the rounding to whole groups that Convert applies.
// outPitch is in bytes, and a refused call writes nothing.
int BaseImage_YuvFrameToBGRX(int family, const YUV_FRAME_LAYOUT* frame, int width, int height, uint8_t* out,
                             int outPitch)
{
    if (family < 0 || family >= YUV_FAMILY_COUNT || width <= 0 || height <= 0) return -1;
    FAMILIES[family].ToBgrx(*frame, width, height, out, outPitch);
    return 0;
}

// Only the family and the luma size are checked. A pairs or rows value of zero or less skips the
// chroma and still returns 0.
int BaseImage_YuvFrameToPlanes(int family, const YUV_FRAME_LAYOUT* frame, int width, int height, uint8_t* yOut,
                               int yPitch, uint8_t* uvOut, int uvPitch, int pairs, int rows)
{
    if (family < 0 || family >= YUV_FAMILY_COUNT || width <= 0 || height <= 0) return -1;
    FAMILIES[family].ToPlanes(*frame, width, height, yOut, yPitch, uvOut, uvPitch, pairs, rows);
    return 0;
}

// Rows are taken as unpadded: each chroma row has width / 4 pairs, which is width / 2 bytes, and
// there is one for every luma row.
int BaseImage_NV11ToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* chroma = luma + static_cast<ptrdiff_t>(width) * height;
    return Convert(YUV_FAMILY_411_INTERLEAVED, {luma, chroma, chroma + 1, width, width / 2}, width, height, image);
}

// The stride doubles as the width, so any padding columns are converted too and each image row
// needs room for them.
int BaseImage_NV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image)
{
    return Convert(YUV_FAMILY_420_INTERLEAVED, TightPlanar(frame, stride, height, 1), stride, height, image);
}

int BaseImage_YV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image)
{
    return Convert(YUV_FAMILY_420_PLANAR, TightPlanar(frame, stride, height, 0), stride, height, image);
}

int BaseImage_UYVYToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return Convert(YUV_FAMILY_422_PACKED, PackedLayout(frame, width * 2, UYVY_ORDER), width, height, image);
}

int BaseImage_YUY2ToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return Convert(YUV_FAMILY_422_PACKED, PackedLayout(frame, width * 2, YUY2_ORDER), width, height, image);
}

int BaseImage_YVYUToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return Convert(YUV_FAMILY_422_PACKED, PackedLayout(frame, width * 2, YVYU_ORDER), width, height, image);
}

// The splitters trust their arguments and always answer 0; a frame of no pixels is left alone.
int BaseImage_SplitNV11(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* chroma = luma + static_cast<ptrdiff_t>(width) * height;
    YUV_FRAME_LAYOUT f = {luma, chroma, chroma + 1, width, width / 2};
    // At width 640 each chroma row gives 160 pairs, filling its 320 output bytes exactly.
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_411_INTERLEAVED, &f, width, height, static_cast<uint8_t*>(yOut),
                                      width, static_cast<uint8_t*>(uvOut), width / 2, width / 4, height);
    return 0;
}

// Halving the height drops an odd row's chroma, but the luma plane still receives every row,
// unlike the conversion to pixels.
int BaseImage_SplitNV12(const void* frame, int stride, int height, void* yOut, void* uvOut)
{
    YUV_FRAME_LAYOUT f = TightPlanar(frame, stride, height, 1);
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_420_INTERLEAVED, &f, stride, height, static_cast<uint8_t*>(yOut),
                                      stride, static_cast<uint8_t*>(uvOut), stride, stride / 2, height / 2);
    return 0;
}

// The separate V and U planes come out interleaved as U, V, so the result has the same arrangement
// as the NV12 splitter's.
int BaseImage_SplitYV12(const void* frame, int stride, int height, void* yOut, void* uvOut)
{
    YUV_FRAME_LAYOUT f = TightPlanar(frame, stride, height, 0);
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_420_PLANAR, &f, stride, height, static_cast<uint8_t*>(yOut), stride,
                                      static_cast<uint8_t*>(uvOut), stride, stride / 2, height / 2);
    return 0;
}

int BaseImage_SplitYUY2(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    YUV_FRAME_LAYOUT f = PackedLayout(frame, width * 2, YUY2_ORDER);
    // Chroma keeps the full height, so uvOut takes as many rows as yOut, twice what the 4:2:0
    // splitters write.
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_422_PACKED, &f, width, height, static_cast<uint8_t*>(yOut), width,
                                      static_cast<uint8_t*>(uvOut), width, width / 2, height);
    return 0;
}

int BaseImage_SplitUYVY(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    YUV_FRAME_LAYOUT f = PackedLayout(frame, width * 2, UYVY_ORDER);
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_422_PACKED, &f, width, height, static_cast<uint8_t*>(yOut), width,
                                      static_cast<uint8_t*>(uvOut), width, width / 2, height);
    return 0;
}

int BaseImage_SplitYVYU(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    YUV_FRAME_LAYOUT f = PackedLayout(frame, width * 2, YVYU_ORDER);
    BaseImage_YuvFrameToPlanes(YUV_FAMILY_422_PACKED, &f, width, height, static_cast<uint8_t*>(yOut), width,
                                      static_cast<uint8_t*>(uvOut), width, width / 2, height);
    return 0;
}

} // namespace Harvo

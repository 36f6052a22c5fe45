// Base images: the YUV frame kernels of the movie renderer: one decoded frame
// in the NV11, NV12, YV12, UYVY, YUY2 or YVYU layout converted into 32-bit
// blue, green, red pixels, or split into a luma and an interleaved chroma
// plane. No state; 15-bit fixed-point arithmetic, whole pixel groups only.
#include "HvBaseImage.h"

#include <cstring>

namespace Harvo {

namespace {

uint8_t Clamp(int32_t s)
{
    if (s < 0) return 0;
    if (s > 0x7F8000) return 255;
    return static_cast<uint8_t>(s >> 15);
}

void PutYuv(uint8_t* p, int y, int u, int v)
{
    int32_t luma = y * 32768;
    int du = u - 128, dv = v - 128;
    p[0] = Clamp(luma + du * 58064);
    p[1] = Clamp(luma - du * 11272 - dv * 23396);
    p[2] = Clamp(luma + dv * 45940);
    p[3] = 255;
}

uint8_t* DestRow(BASEIMAGE* image, int y)
{
    return static_cast<uint8_t*>(image->GraphData) + static_cast<ptrdiff_t>(y) * image->Pitch;
}

// Byte positions of Y0, U, Y1, V inside one 4-byte group of a packed layout.
struct PACKED_ORDER {
    int Y0, U, Y1, V;
};

const PACKED_ORDER UYVY_ORDER = {1, 0, 3, 2};
const PACKED_ORDER YUY2_ORDER = {0, 1, 2, 3};
const PACKED_ORDER YVYU_ORDER = {0, 3, 2, 1};

int PackedToBgrx(const uint8_t* frame, int width, int height, BASEIMAGE* image, const PACKED_ORDER& o)
{
    for (int y = 0; y < height; y++) {
        const uint8_t* s = frame + static_cast<ptrdiff_t>(y) * width * 2;
        uint8_t* d = DestRow(image, y);
        for (int i = 0; i < width / 2; i++, s += 4, d += 8) {
            PutYuv(d, s[o.Y0], s[o.U], s[o.V]);
            PutYuv(d + 4, s[o.Y1], s[o.U], s[o.V]);
        }
    }
    return 0;
}

int SplitPacked(const uint8_t* frame, int width, int height, uint8_t* yOut, uint8_t* uvOut, const PACKED_ORDER& o)
{
    for (int y = 0; y < height; y++) {
        const uint8_t* s = frame + static_cast<ptrdiff_t>(y) * width * 2;
        uint8_t* luma = yOut + static_cast<ptrdiff_t>(y) * width;
        uint8_t* chroma = uvOut + static_cast<ptrdiff_t>(y) * width;
        for (int i = 0; i < width / 2; i++, s += 4) {
            luma[i * 2] = s[o.Y0];
            luma[i * 2 + 1] = s[o.Y1];
            chroma[i * 2] = s[o.U];
            chroma[i * 2 + 1] = s[o.V];
        }
    }
    return 0;
}

// The 2 x 2 block layouts: chroma sample pointers for block (i, j).
int BlocksToBgrx(const uint8_t* luma, int stride, int height, BASEIMAGE* image, const uint8_t* u, const uint8_t* v,
                 int chromaPitch, int chromaStep)
{
    for (int i = 0; i < height / 2; i++) {
        for (int j = 0; j < stride / 2; j++) {
            int cu = u[i * chromaPitch + j * chromaStep], cv = v[i * chromaPitch + j * chromaStep];
            for (int r = 0; r < 2; r++) {
                const uint8_t* row = luma + static_cast<ptrdiff_t>(i * 2 + r) * stride + j * 2;
                uint8_t* d = DestRow(image, i * 2 + r) + j * 8;
                PutYuv(d, row[0], cu, cv);
                PutYuv(d + 4, row[1], cu, cv);
            }
        }
    }
    return 0;
}

} // namespace

int BaseImage_NV11ToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* chroma = luma + static_cast<ptrdiff_t>(width) * height;
    for (int y = 0; y < height; y++) {
        const uint8_t* yRow = luma + static_cast<ptrdiff_t>(y) * width;
        const uint8_t* cRow = chroma + static_cast<ptrdiff_t>(y) * (width / 2);
        uint8_t* d = DestRow(image, y);
        for (int g = 0; g < width / 4; g++) {
            for (int k = 0; k < 4; k++) PutYuv(d + (g * 4 + k) * 4, yRow[g * 4 + k], cRow[g * 2], cRow[g * 2 + 1]);
        }
    }
    return 0;
}

int BaseImage_NV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* chroma = luma + static_cast<ptrdiff_t>(stride) * height;
    return BlocksToBgrx(luma, stride, height, image, chroma, chroma + 1, stride, 2);
}

int BaseImage_YV12ToBGRX(const void* frame, int stride, int height, BASEIMAGE* image)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    const uint8_t* v = luma + static_cast<ptrdiff_t>(stride) * height;
    const uint8_t* u = v + static_cast<ptrdiff_t>(stride / 2) * (height / 2);
    return BlocksToBgrx(luma, stride, height, image, u, v, stride / 2, 1);
}

int BaseImage_UYVYToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return PackedToBgrx(static_cast<const uint8_t*>(frame), width, height, image, UYVY_ORDER);
}

int BaseImage_YUY2ToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return PackedToBgrx(static_cast<const uint8_t*>(frame), width, height, image, YUY2_ORDER);
}

int BaseImage_YVYUToBGRX(const void* frame, int width, int height, BASEIMAGE* image)
{
    return PackedToBgrx(static_cast<const uint8_t*>(frame), width, height, image, YVYU_ORDER);
}

int BaseImage_SplitNV11(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    size_t lumaBytes = static_cast<size_t>(width) * height;
    memcpy(yOut, luma, lumaBytes);
    memcpy(uvOut, luma + lumaBytes, static_cast<size_t>(width / 2) * height);
    return 0;
}

int BaseImage_SplitNV12(const void* frame, int stride, int height, void* yOut, void* uvOut)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    size_t lumaBytes = static_cast<size_t>(stride) * height;
    memcpy(yOut, luma, lumaBytes);
    memcpy(uvOut, luma + lumaBytes, static_cast<size_t>(stride) * (height / 2));
    return 0;
}

int BaseImage_SplitYV12(const void* frame, int stride, int height, void* yOut, void* uvOut)
{
    const uint8_t* luma = static_cast<const uint8_t*>(frame);
    size_t lumaBytes = static_cast<size_t>(stride) * height;
    memcpy(yOut, luma, lumaBytes);
    const uint8_t* v = luma + lumaBytes;
    const uint8_t* u = v + static_cast<ptrdiff_t>(stride / 2) * (height / 2);
    uint8_t* out = static_cast<uint8_t*>(uvOut);
    for (int i = 0; i < height / 2; i++) {
        for (int j = 0; j < stride / 2; j++) {
            out[i * stride + j * 2] = u[i * (stride / 2) + j];
            out[i * stride + j * 2 + 1] = v[i * (stride / 2) + j];
        }
    }
    return 0;
}

int BaseImage_SplitYUY2(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    return SplitPacked(static_cast<const uint8_t*>(frame), width, height, static_cast<uint8_t*>(yOut),
                       static_cast<uint8_t*>(uvOut), YUY2_ORDER);
}

int BaseImage_SplitUYVY(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    return SplitPacked(static_cast<const uint8_t*>(frame), width, height, static_cast<uint8_t*>(yOut),
                       static_cast<uint8_t*>(uvOut), UYVY_ORDER);
}

int BaseImage_SplitYVYU(const void* frame, int width, int height, void* yOut, void* uvOut)
{
    return SplitPacked(static_cast<const uint8_t*>(frame), width, height, static_cast<uint8_t*>(yOut),
                       static_cast<uint8_t*>(uvOut), YVYU_ORDER);
}

} // namespace Harvo

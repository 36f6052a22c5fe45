// Comparison loops of the software-blit and movie benchmarks, as a plain C
// programmer writes them; the compiler is left to vectorise.
#include "HvBenchReference.h"

#include <algorithm>
#include <cmath>

namespace HarvoBench {

namespace {

inline uint32_t Mix(uint32_t s, uint32_t d, int mode, int param)
{
    // A copy takes the fourth byte along with the colours, while a blend keeps the destination's
    // fourth byte.
    if (mode == 0) return s;
    uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
        int sc = (s >> c) & 255, dc = (d >> c) & 255;
        // The difference is signed and the shift rounds down. With sc 10, dc 200 and param 100,
        // -19000 >> 8 is -75, giving 125. A param of 256 would give the source exactly.
        out |= uint32_t(dc + (((sc - dc) * param) >> 8)) << c;
    }
    return out;
}

inline uint32_t Channel(int sum)
{
    // The sum carries 15 fraction bits. Limits are tested before the shift, so a negative sum
    // never reaches the conversion to unsigned.
    return sum < 0 ? 0 : sum > 255 * 32768 ? 255 : uint32_t(sum >> 15);
}

inline uint32_t Bgrx(int y, int u, int v)
{
    // Luma is used over its full range, with no offset of 16, and chroma is centred on 128. Y 128
    // with U and V at 128 gives grey 128; raising V to 255 adds 127 * 45940 and red is clamped to
    // 255.
    int luma = y * 32768;
    u -= 128, v -= 128;
    return Channel(luma + u * 58064) | Channel(luma - u * 11272 - v * 23396) << 8 | Channel(luma + v * 45940) << 16 |
           0xFF000000u;
}

} // namespace

void Reference_AlphaBlit(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch, int width,
                         int height)
{
    for (int y = 0; y < height; y++) {
        const uint32_t* s = source + (long long)y * sourcePitch;
        uint32_t* d = dest + (long long)y * destPitch;
        for (int x = 0; x < width; x++) {
            uint32_t sp = s[x], dp = d[x], a = sp >> 24, out = 0;
            for (int c = 0; c < 32; c += 8) {
                uint32_t sc = (sp >> c) & 255, dc = (dp >> c) & 255;
                // The two weights add up to 255, so the sum is at most 255 * 255 and the quotient
                // always fits its byte. With a 128, sc 255 and dc 0 it is 32640 / 255 = 128.
                out |= ((sc * a + dc * (255 - a)) / 255) << c;
            }
            d[x] = out;
        }
    }
}

long long Reference_RotatedBlit(const REFERENCE_IMAGE& source, REFERENCE_IMAGE& dest, float cx, float cy,
                                float angle, float scale, int mode, int param)
{
    float sine = std::sin(angle), cosine = std::cos(angle);
    float hw = source.Width * scale / 2, hh = source.Height * scale / 2;
    // Half the diagonal of the scaled source is the radius of a circle that holds it at any angle,
    // so the box around that circle needs no corner rotation.
    float reach = std::sqrt(hw * hw + hh * hh);
    int x0 = std::max(0, int(cx - reach)), x1 = std::min(dest.Width, int(cx + reach) + 1);
    int y0 = std::max(0, int(cy - reach)), y1 = std::min(dest.Height, int(cy + reach) + 1);
    long long drawn = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            float dx = x - cx, dy = y - cy;
            // The offset from the centre is turned back by the angle and divided by the scale,
            // which gives the source position that lands on this pixel. Mapping backwards leaves
            // no holes when the source is enlarged.
            float u = (dx * cosine + dy * sine) / scale + source.Width / 2;
            float v = (-dx * sine + dy * cosine) / scale + source.Height / 2;
            // Tested in float, before the conversion to int. That conversion truncates toward
            // zero, so -0.5 would otherwise become column 0 and widen the picture.
            if (u < 0 || v < 0 || u >= source.Width || v >= source.Height) continue;
            uint32_t& d = dest.Pixels[(long long)y * dest.Pitch + x];
            d = Mix(source.Pixels[(long long)int(v) * source.Pitch + int(u)], d, mode, param);
            drawn++;
        }
    }
    return drawn;
}

long long Reference_TexturedTriangle(const REFERENCE_IMAGE& source, REFERENCE_IMAGE& dest, const float* x,
                                     const float* y, const float* u, const float* v, int mode, int param)
{
    float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    // Besides covering nothing, a triangle without area would divide by zero in the weights.
    if (area == 0) return 0;
    int left = std::max(0, int(std::min({x[0], x[1], x[2]}))), right = std::min(dest.Width - 1, int(std::max({x[0], x[1], x[2]})));
    int top = std::max(0, int(std::min({y[0], y[1], y[2]}))), bottom = std::min(dest.Height - 1, int(std::max({y[0], y[1], y[2]})));
    long long drawn = 0;
    for (int py = top; py <= bottom; py++) {
        for (int px = left; px <= right; px++) {
            float fx = px + 0.5f, fy = py + 0.5f;
            float w0 = ((x[1] - fx) * (y[2] - fy) - (x[2] - fx) * (y[1] - fy)) / area;
            float w1 = ((x[2] - fx) * (y[0] - fy) - (x[0] - fx) * (y[2] - fy)) / area;
            // The weights of a point sum to 1, so the third needs no edge function. Pixels exactly
            // on an edge have a zero weight and are drawn.
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            int tu = int(w0 * u[0] + w1 * u[1] + w2 * u[2]), tv = int(w0 * v[0] + w1 * v[1] + w2 * v[2]);
            // A corner whose texel position equals the width or height truncates to one past the
            // last texel, so it must be skipped.
            if (tu < 0 || tv < 0 || tu >= source.Width || tv >= source.Height) continue;
            uint32_t& d = dest.Pixels[(long long)py * dest.Pitch + px];
            d = Mix(source.Pixels[(long long)tv * source.Pitch + tu], d, mode, param);
            drawn++;
        }
    }
    return drawn;
}

void Reference_Yuy2ToBgrx(const uint8_t* frame, int width, int height, uint32_t* out)
{
    for (int y = 0; y < height; y++) {
        const uint8_t* s = frame + (long long)y * width * 2;
        uint32_t* d = out + (long long)y * width;
        // Each group of four bytes yields two pixels that share one U and V. The width must be
        // even, since the second pixel is written without a check.
        for (int x = 0; x < width; x += 2, s += 4) {
            d[x] = Bgrx(s[0], s[1], s[3]);
            d[x + 1] = Bgrx(s[2], s[1], s[3]);
        }
    }
}

void Reference_Yv12ToBgrx(const uint8_t* frame, int width, int height, uint32_t* out)
{
    // V comes before U here. For 640 x 360, V starts at byte 230400 and U 57600 bytes later, at
    // 288000. Width and height must be even for the half-size planes to match.
    const uint8_t* vPlane = frame + (long long)width * height;
    const uint8_t* uPlane = vPlane + (long long)(width / 2) * (height / 2);
    for (int y = 0; y < height; y++) {
        const uint8_t* luma = frame + (long long)y * width;
        const uint8_t* u = uPlane + (long long)(y / 2) * (width / 2);
        const uint8_t* v = vPlane + (long long)(y / 2) * (width / 2);
        uint32_t* d = out + (long long)y * width;
        for (int x = 0; x < width; x++) d[x] = Bgrx(luma[x], u[x / 2], v[x / 2]);
    }
}

} // namespace HarvoBench

// Comparison loops of the software-blit and movie benchmarks, built -O3
// -mavx2: a straight C alpha blit, a float inverse-mapping rotated blit and an
// edge-function textured triangle, on 32-bit pixels (blue, green, red,
// fourth), and the YUV frame conversions into such pixels.
#pragma once

#include <cstdint>

namespace HarvoBench {

// d = (s a + d (255 - a)) / 255 on all four channels, a the source's fourth byte.
void Reference_AlphaBlit(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch, int width,
                         int height);

// Mode 0 copies, mode 1 blends by param / 256; pitches in pixels.
struct REFERENCE_IMAGE {
    uint32_t* Pixels;
    int Width;
    int Height;
    int Pitch;
};

// The source turned by angle and scaled about its centre, placed on (cx, cy): each destination
// pixel of the bounding box mapped back in float. The pixels drawn.
long long Reference_RotatedBlit(const REFERENCE_IMAGE& source, REFERENCE_IMAGE& dest, float cx, float cy,
                                float angle, float scale, int mode, int param);

// One triangle with texel positions at its corners, by edge functions over its bounding box.
long long Reference_TexturedTriangle(const REFERENCE_IMAGE& source, REFERENCE_IMAGE& dest, const float* x,
                                     const float* y, const float* u, const float* v, int mode, int param);

// A tightly packed frame of width x height to blue, green, red, 255 by the 15-bit fixed-point BT.601
// formula: YUY2 (Y0 U Y1 V per pixel pair) and YV12 (the luma plane, then V and U at half size).
void Reference_Yuy2ToBgrx(const uint8_t* frame, int width, int height, uint32_t* out);
void Reference_Yv12ToBgrx(const uint8_t* frame, int width, int height, uint32_t* out);

} // namespace HarvoBench

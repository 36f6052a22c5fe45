// The Direct3D 9 lightness and hue filters, by STAGE; PM selects the
// premultiplied-alpha form. HSB shifts the hue in one pass (4) with shader
// model 3, else in two (0 then 1), and sets it in one (2) with shader model
// 3, else in two (0 then 1 with SET_HUE); the brightness scale takes one
// pass (3) with shader model 3, else two (0 then 5).
//   HSB: c0 = (hue x 6, saturation scale, brightness, 0); c1 (0.5...), c2
//   (1.0...). Stage 0 writes the hue 0-1535, the saturation 0-256, the
//   lightness and the alpha byte of each pixel as plain numbers into a
//   half-float target; stage 1 reads them back (point sampling) and rebuilds
//   the colour with the hue shifted (or set) and the saturation scaled.
//   Brightness scale: c0 = (minimum / 255, 255 / (maximum - minimum), 0, 0),
//   c1 = (minimum, f div 4096, (f mod 4096) / 4096, 0) of the integer
//   quotient f = 0xFF000 / (maximum - minimum); stage 0 reads c0.z as a
//   brightness of 0, which leaves the bytes as they are.
// Registers: r0 the texel, r1 its straight colour bytes; r8 = (hue,
// saturation, lightness, alpha) of the rebuild, r5 its colour bytes.
#include "HvD3D9Filter.asmh"
#if STAGE == 5
def c22, 256, 255.5, 255, 512.5
#endif
texld r0, TC0, s0

#if STAGE == 1 || STAGE == 5
mov r8, r0
#else
#define BYTES r1
#define BYTES_OF r0
#define BYTES_TEMP r2
#include "HvD3D9FilterBytes.asmh"
#if PM
#define STRAIGHT r1
#define STRAIGHT_OF r1
#define STRAIGHT_TEMP r2
#include "HvD3D9FilterStraight.asmh"
#endif
#if STAGE != 3
// The brightness: bytes x (256 - |b|) / 256, plus max(b, 0) x 255 / 256 (b = brightness x 256, truncated).
mul r2.x, c0.z, c30.z
abs r2.y, r2.x
max r2.z, r2.x, c31.w
frc r3.yz, r2
add r2.yz, r2, -r3
mad r2.y, r2.y, -c30.y, c31.z
mad r2.z, r2.z, -c30.y, r2.z
mad r1.xyz, r1, r2.y, r2.z
frc r3.xyz, r1
add r1.xyz, r1, -r3
#endif
#if STAGE != 2
#define HUE_DISTANCES 1
#endif
#include "HvD3D9FilterHslMeasure.asmh"
mov r8.y, r4.x
mov r8.z, r2.w
mov r8.w, r1.w
#endif

#if STAGE == 0 || STAGE == 4
// The pixel's own hue, from its maximum channel (red first, then green) and the other two distances.
add r6.xyz, r5.zxyw, -r5.yzxw
add r6.xyz, r6, c26
add r7.x, r1.x, -r2.x
add r7.y, r1.y, -r2.x
cmp r6.y, r7.y, r6.y, r6.z
cmp r6.x, r7.x, r6.x, r6.y
add r6.y, r6.x, c26.w
cmp r8.x, r6.x, r6.x, r6.y
#endif
#if STAGE == 0
mov oC0, r8

#elif STAGE == 3 || STAGE == 5
#if STAGE == 3
// The pure colour from the distances: the maximum channel (red first, then green) full, each other the
// other's distance less its own, at least 0.
dp3 r6.w, r5, c31.z
add r7.xyz, r5, r5
add r3.xyz, r6.w, -r7
max r3.xyz, r3, c31.w
add r7.x, r1.x, -r2.x
add r7.y, r1.y, -r2.x
max r7.z, r7.x, r7.y
mov r7.w, r3.y
cmp r3.z, r7.z, r3.z, c31.x
cmp r3.y, r7.y, c31.x, r3.y
cmp r3.y, r7.x, r7.w, r3.y
cmp r3.x, r7.x, c31.x, r3.x
#define SCALED_OF r2.w
#else
// The pure colour of the hue as the brightness scale finds it from the channels: the maximum one full over
// its sixth of the circle (red to 256 and from 1280, green 257-768, blue 769-1279), the others 512 less their
// distance from their own middle (0, 512, 1024), at least 0 (c22: the ends of the full sixths).
add r3.xyz, r8.x, -c26
abs r3.xyz, r3
add r4.x, -r8.x, c26.w
min r3.x, r3.x, r4.x
add r4.xyz, -r3, c26.y
max r4.xyz, r4, c31.w
add r5.y, r8.x, -c22.w
abs r5.y, r5.y
mov r5.xz, r3
add r5.xyz, -r5, c22
cmp r3.xyz, r5, c31.x, r4
#define SCALED_OF r8.z
#endif
#include "HvD3D9FilterLightnessScale.asmh"
mov r2.x, r8.y

#else
// The hue: shifted from the pixel's own (stages 1 and 4) or set (stage 2 and SET_HUE), truncated to 1536ths
// and wrapped.
mul r9.x, c0.x, c30.z
#define TRUNCATED r9.y
#define TRUNCATE_OF r9.x
#define TRUNCATE_TEMP r10
#include "HvD3D9FilterTrunc.asmh"
#if STAGE != 2 && !SET_HUE
add r9.y, r9.y, r8.x
add r9.z, r9.y, c26.w
cmp r9.y, r9.y, r9.y, r9.z
#endif
add r9.z, r9.y, -c26.w
cmp r8.x, r9.z, r9.z, r9.y
// The saturation scaled by (256 + scale x 256) / 256, at most 256.
mul r9.x, c0.y, c30.z
#define TRUNCATED r9.y
#define TRUNCATE_OF r9.x
#define TRUNCATE_TEMP r10
#include "HvD3D9FilterTrunc.asmh"
add r9.y, r9.y, c30.z
mul r9.y, r9.y, r8.y
mul r9.y, r9.y, c30.y
frc r9.z, r9.y
add r9.y, r9.y, -r9.z
min r2.x, r9.y, c30.z
// The pure colour of the hue: red falls over 256-511 and rises over 1024-1279, green rises over 0-255
// and falls over 768-1023, blue rises over 512-767 and falls over 1280-1535.
add r3.xyz, r8.x, c25
add r4.xyz, -r8.x, c24
min r3.xyz, r3, r4
max r3.xyz, r3, c31.w
min r3.xyz, r3, c31.x
add r3.x, c31.x, -r3.x
#endif

#if STAGE != 0
#define LIGHTNESS r8.z
#include "HvD3D9FilterHslRebuild.asmh"
#if PM
#define PREMULTIPLIED r5
#define PREMULTIPLY_OF r5
#define PREMULTIPLY_BY r8.w
#define PREMULTIPLY_TEMP r6
#include "HvD3D9FilterPremultiply.asmh"
#endif
mul r0.xyz, r5, c30.x
mul r0.w, r8.w, c30.x
mov oC0, r0
#endif

// The Direct3D 9 one-pass filters that work pixel by pixel, by KIND; PM
// selects the premultiplied-alpha form (the colour is made straight first and
// premultiplied again at the end), the other defines the variant of a kind.
//   0 mono: c0 luminance weights, c1 the offsets of red, green, blue / 255.
//   1 bright clip (GREATER, FILL): c0.x the threshold 0-1, c2 the fill colour.
//   2 two colour: c0.w the threshold / 255, c1 dark, c2 bright colour 0-1.
//   3 gradient map (REVERSE): s1 the gradient graph; c1 = (graph width,
//     1 / texture width, v of its top row, u of its left edge).
//   4 invert, 6 premultiply, 7 un-premultiply: no constants.
//   5 replacement: c0 from, c1 to colour 0-1.
//   8 level: c0 = (input minimum, 1 / input range, output minimum, output
//     maximum) in 0-1; s1 the 256 x 1 gamma curve.
// Registers: r0 the texel, r1 its bytes, r2 the colour the kind reads
// (straight in the premultiplied form), r3.x its luminance in 4096ths.
#include "HvD3D9Filter.asmh"
#if KIND == 3 || KIND == 8
dcl_2d s1
#endif
texld r0, TC0, s0
#if KIND == 4 && !PM
add r0.xyz, c31.z, -r0
#else
#define BYTES r1
#define BYTES_OF r0
#define BYTES_TEMP r2
#include "HvD3D9FilterBytes.asmh"
#endif
#if PM || KIND == 7
#define STRAIGHT r2
#define STRAIGHT_OF r1
#define STRAIGHT_TEMP r3
#include "HvD3D9FilterStraight.asmh"
mov r2.w, r1.w
#elif KIND <= 3 || KIND == 5 || KIND == 8
mov r2, r1
#endif
#if KIND <= 3
dp3 r3.x, r2, c29
#endif

#if KIND == 0
// The offsets in 4096ths of a byte, truncated toward zero as the CPU body converts them.
mul r4.xyz, c1, c28.y
frc r5.xyz, r4
add r6.xyz, r4, -r5
frc r5.xyz, -r4
add r5.xyz, r4, r5
cmp r4.xyz, r4, r6, r5
add r4.xyz, r4, r3.x
mul r4.xyz, r4, c28.x
frc r5.xyz, r4
add r4.xyz, r4, -r5
max r4.xyz, r4, c31.w
min r4.xyz, r4, c31.x
mul r0.xyz, r4, c30.x

#elif KIND == 1
// r3.w >= 0 where the pixel is clipped: the luminance beyond the threshold (both in 4096ths).
mul r3.y, c0.x, c28.y
frc r3.z, r3.y
add r3.y, r3.y, -r3.z
#if GREATER
add r3.w, r3.x, -r3.y
#else
add r3.w, r3.y, -r3.x
#endif
add r3.w, r3.w, -c31.y
#if FILL
mov r4, c2
#include "HvD3D9FilterRecord.asmh"
cmp r0, r3.w, r4, r0
#else
// Clipped pixels without a fill keep the target's.
mov r4, -r3.w
texkill r4
#endif

#elif KIND == 2
mad r3.y, c0.w, c31.x, c31.y
frc r3.z, r3.y
add r3.y, r3.y, -r3.z
mul r3.y, r3.y, c28.z
add r3.w, r3.y, -r3.x
add r3.w, r3.w, -c31.y
cmp r4, r3.w, c1, c2
#include "HvD3D9FilterRecord.asmh"
mov r0, r4

#elif KIND == 3
// The map's entry: luminance / 4096 (reversed from 255), read at column width x entry / 256 of the top row.
mul r3.x, r3.x, c28.x
frc r3.y, r3.x
add r3.x, r3.x, -r3.y
#if REVERSE
add r3.x, c31.x, -r3.x
#endif
mul r3.x, r3.x, c1.x
mul r3.x, r3.x, c30.y
frc r3.y, r3.x
add r3.x, r3.x, -r3.y
add r3.x, r3.x, c31.y
mad r4.x, r3.x, c1.y, c1.w
mov r4.y, c1.z
texld r0, r4, s1
#if PM
#define BYTES r5
#define BYTES_OF r0
#define BYTES_TEMP r6
#include "HvD3D9FilterBytes.asmh"
#define PREMULTIPLIED r5
#define PREMULTIPLY_OF r5
#define PREMULTIPLY_BY r5.w
#define PREMULTIPLY_TEMP r6
#include "HvD3D9FilterPremultiply.asmh"
mul r0.xyz, r5, c30.x
#endif

#elif KIND == 4 && PM
add r2.xyz, c31.x, -r2
#define PREMULTIPLIED r2
#define PREMULTIPLY_OF r2
#define PREMULTIPLY_BY r1.w
#define PREMULTIPLY_TEMP r3
#include "HvD3D9FilterPremultiply.asmh"
mul r0.xyz, r2, c30.x

#elif KIND == 5
// A pixel equal to the from colour in every byte takes the to colour.
mad r3, c0, c31.x, c31.y
frc r4, r3
add r3, r3, -r4
add r3, r2, -r3
dp4 r3.x, r3, r3
add r3.x, -r3.x, c30.y
mov r4, c1
#include "HvD3D9FilterRecord.asmh"
cmp r0, r3.x, r4, r0

#elif KIND == 6
// Multiplied by alpha / 256, as the CPU body does.
mul r2.xyz, r1, r1.w
mul r2.xyz, r2, c30.y
frc r3.xyz, r2
add r2.xyz, r2, -r3
mul r0.xyz, r2, c30.x

#elif KIND == 7
mul r0.xyz, r2, c30.x

#elif KIND == 8
// r2 = (input minimum, maximum, output minimum, maximum) in bytes, then y and w become the two ranges.
rcp r3.y, c0.y
add r3.y, r3.y, c0.x
mov r3.xzw, c0
mad r3, r3, c31.x, c31.y
frc r4, r3
add r3, r3, -r4
add r3.y, r3.y, -r3.x
add r3.w, r3.w, -r3.z
max r4.w, r3.y, c31.z
rcp r4.w, r4.w
// The curve entry of each channel: (c - minimum) x 256 / range in 0-255, or a step at the minimum.
add r4.xyz, r2, -r3.x
mad r5.xyz, r4, c30.z, c31.y
mul r5.xyz, r5, r4.w
frc r6.xyz, r5
add r5.xyz, r5, -r6
max r5.xyz, r5, c31.w
min r5.xyz, r5, c31.x
cmp r4.xyz, r4, c31.x, c31.w
cmp r5.xyz, -r3.y, r4, r5
add r5.xyz, r5, c31.y
mul r6.xy, r5.x, c27
mul r7.xy, r5.y, c27
mul r8.xy, r5.z, c27
texld r9, r6, s1
texld r10, r7, s1
texld r11, r8, s1
mov r6.x, r9.x
mov r6.y, r10.x
mov r6.z, r11.x
mad r6.xyz, r6, c31.x, c31.y
frc r7.xyz, r6
add r6.xyz, r6, -r7
// (output range x curve + output minimum x 256) / 256.
mul r7.x, r3.z, c30.z
mad r6.xyz, r6, r3.w, r7.x
mul r6.xyz, r6, c30.y
frc r7.xyz, r6
add r6.xyz, r6, -r7
#if PM
#define PREMULTIPLIED r6
#define PREMULTIPLY_OF r6
#define PREMULTIPLY_BY r1.w
#define PREMULTIPLY_TEMP r7
#include "HvD3D9FilterPremultiply.asmh"
#endif
mul r0.xyz, r6, c30.x
#endif
mov oC0, r0

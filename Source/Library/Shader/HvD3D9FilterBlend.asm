// The Direct3D 9 blend kinds: the source in t0, s0, the blend graph in t1,
// s1; c0.x the blend ratio 0-1 (c1 holds ones). KIND 0 and 2-16 is the
// kind, PM the premultiplied-alpha form. As the CPU bodies do, a colour kind
// mixes f(s, b) into s by ratio x 256 x blend alpha / 65536.
// Registers: r0, r1 the texels; r2, r3 their bytes; SV, BV the colour bytes
// the formula reads (straight in the premultiplied form); r6.x the ratio x
// 256, truncated; r7 the result bytes.
#include "HvD3D9Filter.asmh"
dcl t1
dcl_2d s1
def c22, 2, 0.0078125, 127.5, 0.00001
texld r0, TC0, s0
texld r1, t1, s1
#define BYTES r2
#define BYTES_OF r0
#define BYTES_TEMP r4
#include "HvD3D9FilterBytes.asmh"
#define BYTES r3
#define BYTES_OF r1
#define BYTES_TEMP r4
#include "HvD3D9FilterBytes.asmh"
#if PM
#define STRAIGHT r4
#define STRAIGHT_OF r2
#define STRAIGHT_TEMP r6
#include "HvD3D9FilterStraight.asmh"
#define SV r4
#if KIND != 16
#define STRAIGHT r5
#define STRAIGHT_OF r3
#define STRAIGHT_TEMP r6
#include "HvD3D9FilterStraight.asmh"
#endif
#define BV r5
#else
#define SV r2
#define BV r3
#endif
mul r6.x, c0.x, c30.z
frc r6.y, r6.x
add r6.x, r6.x, -r6.y

#if KIND == 14 || KIND == 15
// h = blend alpha x ratio / 256; the source weighs (256 - h) x its alpha, the blend graph h (x 256 for 14).
mul r6.y, r3.w, r6.x
mul r6.y, r6.y, c30.y
frc r6.z, r6.y
add r6.y, r6.y, -r6.z
add r6.z, c30.z, -r6.y
mul r6.z, r6.z, r2.w
#if KIND == 14
mul r6.w, r6.y, c30.z
add r8.w, r6.z, r6.w
#else
mov r6.w, r6.y
mad r8.w, r6.y, c30.z, r6.z
mul r8.w, r8.w, c30.y
frc r9.w, r8.w
add r8.w, r8.w, -r9.w
mov r6.z, r2.w
#endif
// r8.w the summed weight; the colour is the weighted mean of the two, no coverage gives transparent black.
mul r7.xyz, SV, r6.z
mad r7.xyz, BV, r6.w, r7
add r7.xyz, r7, c31.y
max r9.x, r8.w, c31.z
rcp r9.x, r9.x
mul r7.xyz, r7, r9.x
frc r9.xyz, r7
add r7.xyz, r7, -r9
#if KIND == 14
mul r7.w, r8.w, c30.y
frc r9.w, r7.w
add r7.w, r7.w, -r9.w
#else
min r7.xyz, r7, c31.x
mov r7.w, r8.w
#endif
#if PM
#define PREMULTIPLIED r7
#define PREMULTIPLY_OF r7
#define PREMULTIPLY_BY r7.w
#define PREMULTIPLY_TEMP r9
#include "HvD3D9FilterPremultiply.asmh"
#endif
mul r7, r7, c30.x
cmp r0, -r8.w, c31.w, r7

#elif KIND == 16
// Only the alpha: a + (a x b / 256 - a) x ratio x 255 / 65536.
mul r7.w, r2.w, r3.w
mul r7.w, r7.w, c30.y
frc r8.w, r7.w
add r7.w, r7.w, -r8.w
add r7.w, r7.w, -r2.w
mul r8.w, r6.x, c31.x
mul r7.w, r7.w, r8.w
mul r7.w, r7.w, c23.y
frc r8.w, r7.w
add r7.w, r7.w, -r8.w
add r7.w, r7.w, r2.w
#if PM
#define PREMULTIPLIED r7
#define PREMULTIPLY_OF SV
#define PREMULTIPLY_BY r7.w
#define PREMULTIPLY_TEMP r9
#include "HvD3D9FilterPremultiply.asmh"
mul r0.xyz, r7, c30.x
#endif
mul r0.w, r7.w, c30.x

#else
// r7.xyz = f(s, b).
#if KIND == 0
mov r7.xyz, BV
#elif KIND == 2
mul r7.xyz, SV, BV
mul r7.xyz, r7, c30.y
frc r8.xyz, r7
add r7.xyz, r7, -r8
#elif KIND == 3
add r7.xyz, SV, -BV
max r7.xyz, r7, c31.w
#elif KIND == 4
add r7.xyz, SV, BV
min r7.xyz, r7, c31.x
#elif KIND == 5
add r7.xyz, c31.x, -SV
add r8.xyz, c31.x, -BV
mul r7.xyz, r7, r8
mul r7.xyz, r7, c30.y
frc r8.xyz, r7
add r7.xyz, r7, -r8
add r7.xyz, c31.x, -r7
#elif KIND == 6 || KIND == 12
// Overlay by s (hard light by b): at least 128, 2 (s + b) - s b / 128 - 255, below it s b / 128.
mul r8.xyz, SV, BV
add r7.xyz, SV, BV
add r7.xyz, r7, r7
mad r7.xyz, r8, -c22.y, r7
frc r9.xyz, r7
add r7.xyz, r7, -r9
add r7.xyz, r7, -c31.x
mul r8.xyz, r8, c22.y
frc r9.xyz, r8
add r8.xyz, r8, -r9
#if KIND == 6
add r9.xyz, SV, -c30.w
#else
add r9.xyz, BV, -c30.w
#endif
cmp r7.xyz, r9, r7, r8
min r7.xyz, r7, c31.x
#elif KIND == 7
// Dodge: 256 s / (255 - b), at most 255; 255 where b is 255.
add r8.xyz, c31.x, -BV
max r9.xyz, r8, c31.z
rcp r10.x, r9.x
rcp r10.y, r9.y
rcp r10.z, r9.z
mad r7.xyz, SV, c30.z, c31.y
mul r7.xyz, r7, r10
frc r9.xyz, r7
add r7.xyz, r7, -r9
min r7.xyz, r7, c31.x
cmp r7.xyz, -r8, c31.x, r7
#elif KIND == 8
// Burn: 255 - 256 (255 - s) / (b + 1), at least 0.
add r8.xyz, BV, c31.z
rcp r10.x, r8.x
rcp r10.y, r8.y
rcp r10.z, r8.z
add r7.xyz, c31.x, -SV
mad r7.xyz, r7, c30.z, c31.y
mul r7.xyz, r7, r10
frc r9.xyz, r7
add r7.xyz, r7, -r9
add r7.xyz, c31.x, -r7
max r7.xyz, r7, c31.w
#elif KIND == 9
min r7.xyz, SV, BV
#elif KIND == 10
max r7.xyz, SV, BV
#elif KIND == 11
// Soft light: 255 (s / 255) ^ k, k = 2 (1 - b / 255) below 128, else 0.5 / (b / 255).
mul r8.xyz, BV, c30.x
mad r9.xyz, r8, -c22.x, c22.x
max r10.xyz, r8, c22.w
rcp r10.x, r10.x
rcp r10.y, r10.y
rcp r10.z, r10.z
mul r10.xyz, r10, c31.y
add r11.xyz, BV, -c22.z
cmp r9.xyz, r11, r10, r9
mul r8.xyz, SV, c30.x
pow r7.x, r8.x, r9.x
pow r7.y, r8.y, r9.y
pow r7.z, r8.z, r9.z
mul r7.xyz, r7, c31.x
frc r8.xyz, r7
add r7.xyz, r7, -r8
min r7.xyz, r7, c31.x
#else
// Exclusion: s + b - s b / 128, at most 255.
mul r8.xyz, SV, BV
add r7.xyz, SV, BV
mad r7.xyz, r8, -c22.y, r7
frc r9.xyz, r7
add r7.xyz, r7, -r9
min r7.xyz, r7, c31.x
#endif
// Mixed into s: s + (f - s) x ratio x 256 x blend alpha / 65536.
mul r6.y, r6.x, r3.w
add r7.xyz, r7, -SV
mul r7.xyz, r7, r6.y
mul r7.xyz, r7, c23.y
frc r8.xyz, r7
add r7.xyz, r7, -r8
add r7.xyz, r7, SV
#if PM
#define PREMULTIPLIED r7
#define PREMULTIPLY_OF r7
#define PREMULTIPLY_BY r2.w
#define PREMULTIPLY_TEMP r8
#include "HvD3D9FilterPremultiply.asmh"
#endif
mul r0.xyz, r7, c30.x
#endif
mov oC0, r0

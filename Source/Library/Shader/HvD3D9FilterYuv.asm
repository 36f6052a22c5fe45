// The Direct3D 9 YUV to RGB filters: the luma graph (its blue channel) in
// s0; with CHROMA the chroma graph in s1 (U in blue, V in green), read at
// TC0 x c0.xy, else U and V in the luma pixel's green and red. RRA takes the
// alpha from the right half: luma at c0.z and chroma at c0.w further
// across, as luma + 1.402 (V - 128). Each channel is (Y x 32768 + the CPU
// body's weights x (U, V - 128)) / 32768 in 0-255.
// Registers: r0 the luma texel, r1 the chroma texel, r2 (Y, U, V) bytes.
#include "HvD3D9Filter.asmh"
def c22, 0, -0.343994140625, 1.77197265625, 1.4019775390625
def c21, 1.4019775390625, -0.7139892578125, 0, 0
#if CHROMA
dcl_2d s1
#endif
texld r0, TC0, s0
#if CHROMA
mul r3.xy, TC0, c0
texld r1, r3, s1
mov r2.y, r1.z
mov r2.z, r1.y
#else
mov r2.y, r0.y
mov r2.z, r0.x
#endif
mov r2.x, r0.z
mad r2.xyz, r2, c31.x, c31.y
frc r4.xyz, r2
add r2.xyz, r2, -r4
add r2.yz, r2, -c30.w
mad r5.xyz, r2.y, c22, r2.x
mad r5.xyz, r2.z, c21, r5
frc r4.xyz, r5
add r5.xyz, r5, -r4
max r5.xyz, r5, c31.w
min r5.xyz, r5, c31.x
mul r5.xyz, r5, c30.x
#if RRA
mov r4.x, c0.z
mov r4.y, c31.w
add r4.xy, TC0, r4
texld r6, r4, s0
#if CHROMA
mov r4.x, c0.w
mov r4.y, c31.w
add r4.xy, r3, r4
texld r7, r4, s1
mov r6.x, r7.y
#endif
// The alpha: (luma + 1.402 (V - 128)) of the right half, in 0-255.
mov r6.y, r6.z
mad r6.xy, r6, c31.x, c31.y
frc r4.xy, r6
add r6.xy, r6, -r4
add r6.x, r6.x, -c30.w
mad r6.w, r6.x, c21.x, r6.y
frc r4.w, r6.w
add r6.w, r6.w, -r4.w
max r6.w, r6.w, c31.w
min r6.w, r6.w, c31.x
mul r5.w, r6.w, c30.x
#else
mov r5.w, c31.z
#endif
mov oC0, r5

// The Direct3D 9 resizing filters: the whole source texture resampled with
// nearest-point taps at texel centres. c0 = (width, height) of the source
// texture. TC0 lies 1.5 texels (bicubic, LANCZOS 0) or 0.5 across and 2.5
// down (Lanczos3, LANCZOS 1) before the output position, in the first tap's
// texel (before it by 2 across for Lanczos3); the taps cover 4 x 4 texels
// weighed by Catmull-Rom, or 6 x 6 by the three-lobe Lanczos window
// normalised by the sum of its weights.
// Registers: r0 the first tap's centre, r1 the position's fraction t (then
// the bicubic sum), r8 the row's first tap, r9 the tap, r10 the texel, r11
// the row's sum, r12 the Lanczos3 sum.
#include "HvD3D9Filter.asmh"
mul r0.xy, TC0, c0
frc r1.xy, r0
add r0.xy, r0, -r1
rcp r2.x, c0.x
rcp r2.y, c0.y
#if LANCZOS
def c22, 3.14159265, -1.04719755, -2.09439510, 0.30396355
def c21, 1, 0.5, -0.5, -1
def c20, 0, 0.86602540, 0.86602540, 0
def c19, -0.5, 0.5, -0.86602540, -0.86602540
def c18, -1, 1, -1, 1
def c17, -2, -1, 0, 1
def c16, 2, 3, 0, 0.0001
add r0.x, r0.x, -c16.x
add r0.xy, r0, c31.y
mul r0.xy, r0, r2
// Weights across in r3 (taps 0-3) and r4 (4-5), down in r5 and r6.
#define AXIS x
#define W03 r3
#define W45 r4
#include "HvD3D9FilterLanczosWeights.asmh"
#define AXIS y
#define W03 r5
#define W45 r6
#include "HvD3D9FilterLanczosWeights.asmh"
mov r7.x, r2.x
mov r7.y, c31.w
mov r2.x, c31.w
mov r8.xy, r0
#define J 0
#include "HvD3D9FilterLanczosRow.asmh"
#define J 1
#include "HvD3D9FilterLanczosRow.asmh"
#define J 2
#include "HvD3D9FilterLanczosRow.asmh"
#define J 3
#include "HvD3D9FilterLanczosRow.asmh"
#define J 4
#include "HvD3D9FilterLanczosRow.asmh"
#define J 5
#include "HvD3D9FilterLanczosRow.asmh"
// Divided by the sum of all weights, (sum across) x (sum down).
dp4 r13.x, r3, c31.z
add r13.x, r13.x, r4.x
add r13.x, r13.x, r4.y
dp4 r13.y, r5, c31.z
add r13.y, r13.y, r6.x
add r13.y, r13.y, r6.y
mul r13.x, r13.x, r13.y
rcp r13.x, r13.x
mul r12, r12, r13.x
mov oC0, r12
#else
def c22, 1.5, -2.5, -1.5, 2
add r0.xy, r0, c31.y
mul r0.xy, r0, r2
// Catmull-Rom weights of the four taps at distances 1 + t, t, 1 - t, 2 - t (x across, y down).
mad r3.xy, r1, -c31.y, c31.z
mul r3.xy, r3, r1
add r3.xy, r3, -c31.y
mul r3.xy, r3, r1
mul r7.xy, r1, r1
mad r4.xy, r1, c22.x, c22.y
mad r4.xy, r4, r7, c31.z
mad r5.xy, r1, c22.z, c22.w
mad r5.xy, r5, r1, c31.y
mul r5.xy, r5, r1
mad r6.xy, r1, c31.y, -c31.y
mul r6.xy, r6, r7
// r7 steps one texel across, r2 one texel down.
mov r7.x, r2.x
mov r7.y, c31.w
mov r2.x, c31.w
mov r8.xy, r0
#include "HvD3D9FilterBicubicRow.asmh"
mul r1, r11, r3.y
add r8.xy, r8, r2
#include "HvD3D9FilterBicubicRow.asmh"
mad r1, r11, r4.y, r1
add r8.xy, r8, r2
#include "HvD3D9FilterBicubicRow.asmh"
mad r1, r11, r5.y, r1
add r8.xy, r8, r2
#include "HvD3D9FilterBicubicRow.asmh"
mad r1, r11, r6.y, r1
mov oC0, r1
#endif

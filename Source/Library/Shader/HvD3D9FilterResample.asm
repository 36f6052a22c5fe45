// The Direct3D 9 resizing filters: the whole source texture resampled with
// nearest-point taps at texel centres. c0 = (width, height) of the texture
// read.
//   LANCZOS 0  bicubic: TC0 lies 1.5 texels before the output position, in
//              the first tap's texel; 4 x 4 taps weighed by Catmull-Rom.
//   LANCZOS 1  Lanczos3 (shader model 3): TC0 lies 0.5 across and 2.5 down
//              before the output position; 6 x 6 taps weighed by the
//              three-lobe window normalised by the sum of its weights.
//   LANCZOS 2  one axis of Lanczos3 (shader model 2), AXIS x (across, the
//              rows of the source into a half-float target) or y (down, its
//              columns): TC0 lies half a texel before the output position
//              along the axis, at a texel centre across it; 6 taps along
//              the axis, normalised by the sum of their weights.
// Registers: r0 the first tap's centre, r1 the position's fraction t (then
// the bicubic sum), r8 the row's first tap, r9 the tap, r10 the texel, r11
// the row's sum, r12 the Lanczos3 sum.
#include "HvD3D9Filter.asmh"
#if LANCZOS
// The window's numbers (HvD3D9FilterLanczosWeights.asmh).
def c22, 0.0416666667, 0.00833333333, -1.5, 0
def c21, -0.00138888889, -0.000198412698, -1.04719755, 0.523598776
def c20, 2, 3, 0.000000000001, 10000000000
def c19, -2, -1, 0, 1
def c18, 0, -0.866025404, 0, 0
def c17, 0.5, -1, 0.5, 0.5
def c16, 0.866025404, 0, -0.866025404, 0.866025404
def c15, -0.5, -0.166666667, 0, 0
def c14, -1, 0.5, 0, 0
#else
def c22, 1.5, -2.5, -1.5, 2
#endif
mul r0.xy, TC0, c0
frc r1.xy, r0
add r0.xy, r0, -r1
rcp r2.x, c0.x
rcp r2.y, c0.y
#if LANCZOS == 2
#if AXIS_Y
#define AX y
#define ACROSS x
#else
#define AX x
#define ACROSS y
#endif
// r8: the first tap, two texels before the one at the position along the axis; r2.AX one texel.
add r0.x, r0.AX, c22.z
mul r8.AX, r0.x, r2.AX
mov r8.ACROSS, TC0.ACROSS
#define S0 r4
#define S1 r5
#define S2 r6
#define S3 r7
#define S4 r9
#define S5 r10
#define AXIS AX
#define W03 r3
#define W45 r11
#include "HvD3D9FilterLanczosWeights.asmh"
#define WEIGHT r3.x
#define FIRST 1
#include "HvD3D9FilterLanczosTap.asmh"
#define WEIGHT r3.y
#define FIRST 0
#include "HvD3D9FilterLanczosTap.asmh"
#define WEIGHT r3.z
#define FIRST 0
#include "HvD3D9FilterLanczosTap.asmh"
#define WEIGHT r3.w
#define FIRST 0
#include "HvD3D9FilterLanczosTap.asmh"
#define WEIGHT r11.x
#define FIRST 0
#include "HvD3D9FilterLanczosTap.asmh"
#define WEIGHT r11.y
#define FIRST 0
#include "HvD3D9FilterLanczosTap.asmh"
dp4 r1.x, r3, c31.z
add r1.x, r1.x, r11.x
add r1.x, r1.x, r11.y
rcp r1.x, r1.x
mul r0, r0, r1.x
mov oC0, r0
#elif LANCZOS
add r0.x, r0.x, -c20.x
add r0.xy, r0, c31.y
mul r0.xy, r0, r2
// Weights across in r3 (taps 0-3) and r4 (4-5), down in r5 and r6.
#define S0 r14
#define S1 r15
#define S2 r16
#define S3 r17
#define S4 r18
#define S5 r19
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

// The Direct3D 9 filters that sample around each pixel (bilinear taps).
//   HALF 4, 8, 16: the Gaussian blur of pixel width 2 x HALF. c0 the
//   source's texture size, c1-c4 the 16 weights, c5-c20 the tap offsets,
//   one per register; a tap at 2k - 0.5 texels averages the pixels 2k - 1
//   and 2k, so that each of the four weighs weight k / 2 as in the CPU body.
//   TAPS 1, 4, 16: the down-scale by 2, 4, 8: the mean of bilinear taps at
//   the offsets c0... (one per register), each a 2 x 2 block.
// Registers: r0 the sum, r1 and r2 the taps.
#include "HvD3D9Filter.asmh"
#ifdef HALF
texld r0, TC0, s0
mul r0, r0, c1.x
#elif TAPS == 1
def c22, 1, 0, 0, 0
#elif TAPS == 4
def c22, 0.25, 0, 0, 0
#else
def c22, 0.0625, 0, 0, 0
#endif
#define K 0
#include "HvD3D9FilterSampleTap.asmh"
#define K 1
#include "HvD3D9FilterSampleTap.asmh"
#define K 2
#include "HvD3D9FilterSampleTap.asmh"
#define K 3
#include "HvD3D9FilterSampleTap.asmh"
#define K 4
#include "HvD3D9FilterSampleTap.asmh"
#define K 5
#include "HvD3D9FilterSampleTap.asmh"
#define K 6
#include "HvD3D9FilterSampleTap.asmh"
#define K 7
#include "HvD3D9FilterSampleTap.asmh"
#define K 8
#include "HvD3D9FilterSampleTap.asmh"
#define K 9
#include "HvD3D9FilterSampleTap.asmh"
#define K 10
#include "HvD3D9FilterSampleTap.asmh"
#define K 11
#include "HvD3D9FilterSampleTap.asmh"
#define K 12
#include "HvD3D9FilterSampleTap.asmh"
#define K 13
#include "HvD3D9FilterSampleTap.asmh"
#define K 14
#include "HvD3D9FilterSampleTap.asmh"
#define K 15
#include "HvD3D9FilterSampleTap.asmh"
#ifndef HALF
mul r0, r0, c22.x
#endif
mov oC0, r0

// The Direct3D 9 RGBA channel mix: each output channel takes a channel of the
// source (selectors 0-3: red, green, blue, alpha) or of the blend graph in
// t1, s1 (4-7). With SR, SG, SB, SA the selectors are fixed; the general form
// (no SR) reads them from c1 (each + 0.5, 8-15 acting as 0-7). PM changes
// nothing: channels move as they are stored. c0 holds the blend ratio.
#include "HvD3D9Filter.asmh"
#ifdef SR
#define BLEND (SR > 3 || SG > 3 || SB > 3 || SA > 3)
#else
#define BLEND 1
def c22, 0, 1, 2, 3
def c21, 4, 0.5, 2, 0
#endif
#if BLEND
dcl t1
dcl_2d s1
#endif
texld r0, TC0, s0
#if BLEND
texld r1, t1, s1
#endif
#ifdef SR
#define CHANNEL x
#define SELECTOR SR
#include "HvD3D9FilterRgbaMixMove.asmh"
#define CHANNEL y
#define SELECTOR SG
#include "HvD3D9FilterRgbaMixMove.asmh"
#define CHANNEL z
#define SELECTOR SB
#include "HvD3D9FilterRgbaMixMove.asmh"
#define CHANNEL w
#define SELECTOR SA
#include "HvD3D9FilterRgbaMixMove.asmh"
#else
// Selector s: image (s / 4) mod 2, channel s mod 4; each output channel is the chosen texel's channel
// picked by a one-hot mask.
frc r2, c1
add r2, c1, -r2
mul r2, r2, c23.w
frc r3, r2
add r2, r2, -r3
mul r3, r3, c21.x
mul r2, r2, c21.y
frc r2, r2
mul r2, r2, c21.z
#define CHANNEL x
#include "HvD3D9FilterRgbaMixPick.asmh"
#define CHANNEL y
#include "HvD3D9FilterRgbaMixPick.asmh"
#define CHANNEL z
#include "HvD3D9FilterRgbaMixPick.asmh"
#define CHANNEL w
#include "HvD3D9FilterRgbaMixPick.asmh"
mov r2, r6
#endif
mov oC0, r2

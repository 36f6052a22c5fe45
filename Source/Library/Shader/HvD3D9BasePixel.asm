// The base 2D pixel shaders of Direct3D 9: what the fixed-function stage
// programs compute for untextured drawing (TEXTURED 0) and for textured
// drawing (TEXTURED 1) without a blend graph (BLEND 0) or through one (1
// cross-fade, 2 border, 3 alpha mask), by the blend-mode type TYPE 0-6.
// The vertex colour always modulates: the stage programs leave it out only
// when it is white. IGCOLOR takes the factor colour for the texel's colour,
// IGTALPHA leaves the texel's alpha out, ACH discards pixels of zero alpha.
//   v0 the vertex colour; t0, s0 the drawn texture; t1, s1 the blend graph.
//   c0 (0, 0.5, 1, 2); c5 the factor colour as blue, green, red, alpha;
//   c6 the border ramp: x is added to the blend graph's alpha, y scales it;
//   c22.yzw the draw colour offset, added to the colour before the type's step.
ps_2_0
def c31, 0.001953125, 4, 0, 0
dcl v0
#if TEXTURED
dcl t0
dcl_2d s0
#endif
#if BLEND
dcl t1
dcl_2d s1
#endif

#if TYPE == 1 && BLEND
// No stages: the vertex colour.
mov r0, v0
#include "HvD3D9ColorOffset.asmh"
#else

// r3: the factor colour in red, green, blue order.
mov r3.x, c5.z
mov r3.y, c5.y
mov r3.z, c5.x

// r1: the texel, r2: the blend graph's texel.
#if TEXTURED
texld r1, t0, s0
#endif
#if BLEND
texld r2, t1, s1
#endif
#if BLEND == 1 && (TYPE == 3 || TYPE == 6)
// The difference of the two graphs weighted by the factor alpha, on the blend graph.
add_sat r4, r1, -r2
mul r4.w, r4.w, c5.w
add_sat r1, r4, r2
#elif BLEND == 1
lrp r1, c5.w, r2, r1
#endif
#if TEXTURED && IGCOLOR
mov r1.xyz, r3
#endif

// r0: the colour term, then the vertex alpha for the types that darken by it.
#if TEXTURED && (TYPE == 2 || TYPE == 5)
add r0, c0.z, -r1
mul r0, r0, v0
#elif TEXTURED
mul r0, r1, v0
#elif TYPE == 2 || TYPE == 5
add r0, c0.z, -v0
#else
mov r0, v0
#endif
#include "HvD3D9ColorOffset.asmh"
#if TYPE == 3 || TYPE == 6
add r0, r0, r0
add_sat r0, r0, r0
#endif
#if TYPE >= 4
mul r0.xyz, r0, v0.w
#endif

// The alpha.
#if !TEXTURED || (BLEND == 0 && IGTALPHA)
mov r0.w, v0.w
#elif BLEND == 2 && IGTALPHA
add_sat r2.w, r2.w, c6.x
mul_sat r2.w, r2.w, c6.y
mul r0.w, r2.w, v0.w
#elif BLEND == 2
add_sat r2.w, r2.w, c6.x
mul_sat r2.w, r2.w, c6.y
mul r0.w, r1.w, v0.w
mul r0.w, r0.w, r2.w
#elif BLEND == 3
mul r0.w, r1.w, r2.w
mul r0.w, r0.w, v0.w
#else
mul r0.w, r1.w, v0.w
#endif

#if TYPE == 1
// Blended towards the factor colour by the alpha.
lrp r0.xyz, r0.w, r0, r3
#endif
#endif

#if ACH
add r4, r0.w, -c31.x
texkill r4
#endif
mov oC0, r0

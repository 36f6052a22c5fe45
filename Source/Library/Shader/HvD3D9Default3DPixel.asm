// The standard 3D pixel shaders of Direct3D 9, paired with
// HvD3D9Default3DVertex.asm:
//   STAGE 0 per-pixel lighting of lights L0-L5 (0 none, 1 point, 2 spot,
//           3 directional), shader model 3 only.
//   STAGE 1 shadow-map drawing: the depth z / w into the map's red channel.
//   STAGE 2 no lighting: the vertex colour.
//   STAGE 3 per-vertex lighting; with SHADOW the lights K0-K2 (0 none, 1
//           positional, 2 directional) come apart so that each is shadowed.
// TYPE 0-6 is the blend-mode type of the base 2D shaders, SPECULAR adds the
// highlight, SHADOW tests the three shadow-map slots, SM3 the ps_3_0 form.
// Inputs: v0, v1 the colours; t0 (u, v, fog factor, 0); STAGE 0: t1 the
// eye-space point, t2 the normal, t3-t5 the shadow-map positions; STAGE 3
// with SHADOW: t1-t3 the shadow-map positions, t4-t6 the lights' diffuse
// shares, v1, t7 and (t4.w, t5.w, t6.w) the three lights' highlights.
// Constants (set 0): c0 (0, 0.5, 1, 2), c1 global ambient and emissive, c2-c4
// material diffuse, specular, power, c5 the factor colour (blue, green, red,
// alpha), c8 the fog colour, c18-c21 the shadow-map parameters, c22 the
// colour offset (0, r, g, b), c23 (t, t, t, a) taking the texel's colour or
// alpha as 1, c32 + 7i the per-pixel light blocks; samplers s0 the texture,
// s8-s10 the shadow maps.
#include "HvD3D9PixelInputs.asmh"
#if SM3
dcl_color v0
#if STAGE == 0 || SPECULAR || SHADOW
dcl_color1 v1
#endif
dcl_texcoord v2
#if STAGE == 0 || SHADOW
dcl_texcoord1 v3
dcl_texcoord2 v4
dcl_texcoord3 v5
#endif
#if STAGE == 0 && SHADOW
dcl_texcoord4 v6
dcl_texcoord5 v7
#endif
#if STAGE == 3 && SHADOW
dcl_texcoord4 v6
dcl_texcoord5 v7
dcl_texcoord6 v8
dcl_texcoord7 v9
#endif
#else
#if STAGE != 1
dcl v0
#endif
#if STAGE == 3 && (SPECULAR || SHADOW)
dcl v1
#endif
dcl t0
#if STAGE == 3 && SHADOW
dcl t1
dcl t2
dcl t3
dcl t4
dcl t5
dcl t6
dcl t7
#endif
#endif
def c30, 0.000001, 0, 0, 1
def c29, 0, 0, 0, 1

#if STAGE == 1
#define DEPTHW c29
#include "HvD3D9ShadowDepth.asmh"
#else

dcl_2d s0
#if SHADOW
dcl_2d s8
dcl_2d s9
dcl_2d s10
#endif

// r0: the texel, its colour or alpha taken as 1 by c23.
texld r0, IT0, s0
add r1, c0.z, -r0
mad r0, r1, c23, r0

// r2: the lit colour (alpha: the material's or the vertex's), r3: the highlight.
#if STAGE == 2
mov r2, IV0
#elif STAGE == 3 && !SHADOW
mov r2, IV0
#if SPECULAR
mov r3.xyz, IV1
#endif
#else

// r6: the shadow factors of lights 0-2.
#if SHADOW
#define FULL SM3
#if STAGE == 0
#define F0 1
#define F1 1
#define F2 1
#define SPOS0 IT3
#define SPOS1 IT4
#define SPOS2 IT5
#else
#define F0 (K0 != 0)
#define F1 (K1 != 0)
#define F2 (K2 != 0)
#endif
#include "HvD3D9ShadowSlots.asmh"
#endif

#if STAGE == 3
#include "HvD3D9ShadowedLights.asmh"
#else
// Per-pixel lighting at the point r7 with its unit normal r8.
mov r7, IT1
nrm r8.xyz, IT2
#include "HvD3D9PixelLights.asmh"
mov_sat r2, r2
#if SPECULAR
mov_sat r3.xyz, r3
#endif
#endif
#endif

// The blend-mode type, as in the base 2D shaders, with r2 for the vertex colour.
#if TYPE == 2 || TYPE == 5
add r0.xyz, c0.z, -r0
#endif
mul r0, r0, r2
#if TYPE == 3 || TYPE == 6
add r0.xyz, r0, r0
add_sat r0.xyz, r0, r0
#endif
#if TYPE >= 4
mul r0.xyz, r0, r2.w
#endif
#if TYPE == 1
mov r1.x, c5.z
mov r1.y, c5.y
mov r1.z, c5.x
lrp r0.xyz, r0.w, r0, r1
#endif
#if SPECULAR && STAGE != 2
add r0.xyz, r0, r3
#endif
mov r1.xy, c22.yzxw
mov r1.z, c22.w
add_sat r0.xyz, r0, r1
// Fog towards the fog colour by the factor the vertex shader put in t0.z.
lrp r0.xyz, IT0.z, r0, c8
mov oC0, r0
#endif

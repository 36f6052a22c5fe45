// The Direct3D 9 model pixel shaders of per-pixel lighting (ps_3_0), paired
// with STAGE 4 of HvD3D9ModelVertex.asm: the lights L0-L5 (0 none, 1 point,
// 2 spot, 3 directional) at the pixel's eye-space point and normal, the
// normal bent by the normal map with BUMP, each of lights 0-2 shadowed with
// SHADOW.
//   TOON 0  the lit colour times the diffuse texel (second layer by LAYER),
//           plus the highlight (scaled by the specular map with SPECMAP).
//   TOON 1  the toon kind of the gradients, as the fixed stages draw it from
//           the CPU's toon lighting: the texel times the hue of the lights'
//           diffuse sum times the diffuse colour, the diffuse ramp (s3) at
//           the largest component of ambient + diffuse blended in by its
//           alpha (TOON_D: multiplied), then the highlight (the hue of the
//           highlight sum times the specular colour, times the specular ramp
//           (s4) at the sum's largest component) blended in by the colour's
//           alpha (TOON_E: added).
//   TOON 2  the toon kind of the sphere map: the texel times (the diffuse
//           colour times the sum of the lights' diffuse colours + all
//           ambient), the sphere map (s5) at the normal multiplied (SPHERE 1)
//           or added (SPHERE 2), the diffuse ramp at the sum of N.L x
//           attenuation multiplied, the highlight added.
// Inputs: v0, v1 the diffuse and specular colours; t0 (u, v, fog factor, 0);
// t1-t3 the shadow-map positions; t4 the eye-space point, t5 the normal, t6
// and t7 the tangent and binormal. Constants as HvD3D9ModelPixel.asm, c1 the
// global ambient and emissive, c4.x the power, c32 + 7i the per-pixel light
// blocks; samplers s0 the diffuse texture, s1 the normal map, s2 the
// specular map, s3 and s4 the diffuse and specular ramps, s5 the sphere map,
// s7 the second layer, s8-s10 the shadow maps.
#define SM3 1
#include "HvD3D9PixelInputs.asmh"
dcl_color v0
dcl_color1 v1
dcl_texcoord v2
#if SHADOW
dcl_texcoord1 v3
dcl_texcoord2 v4
dcl_texcoord3 v5
#endif
dcl_texcoord4 v6
dcl_texcoord5 v7
#if BUMP
dcl_texcoord6 v8
dcl_texcoord7 v9
#endif
def c30, 0.000001, 0.00001, 0.5, -0.5

dcl_2d s0
#if LAYER
dcl_2d s7
#endif
#if BUMP
dcl_2d s1
#endif
#if SPECMAP && SPECULAR
dcl_2d s2
#endif
#if TOON
dcl_2d s3
#endif
#if TOON == 1 && SPECULAR
dcl_2d s4
#endif
#if TOON == 2 && SPHERE
dcl_2d s5
#endif
#if SHADOW
dcl_2d s8
dcl_2d s9
dcl_2d s10
#endif

#include "HvD3D9ModelTexel.asmh"

// r8: the unit normal, with BUMP bent by the normal map's texel (x 2 - 1)
// along the tangent, the binormal and the normal.
nrm r8.xyz, IT5
#if BUMP
texld r1, IT0, s1
mad r1.xyz, r1, c0.w, -c0.z
mul r9.xyz, r1.x, IT6
mad r9.xyz, r1.y, IT7, r9
mad r9.xyz, r1.z, r8, r9
nrm r8.xyz, r9
#endif

// r6: the shadow factors of lights 0-2.
#if SHADOW
#define FULL 1
#define F0 (L0 != 0)
#define F1 (L1 != 0)
#define F2 (L2 != 0)
#include "HvD3D9ShadowSlots.asmh"
#endif

// r2 and r3: the lit colour and the highlight; the toon kinds light in white
// (r15), their terms in r14, r16 and r17.
mov r7, IT4
#if TOON
#define TOON_TERMS
#endif
#include "HvD3D9PixelLights.asmh"

#if SPECULAR && SPECMAP
texld r1, IT0, s2
#endif

#if TOON == 0
mov_sat r2, r2
mul r0, r0, r2
#if SPECULAR
mov_sat r3.xyz, r3
#endif

#elif TOON == 1
// r18: the ramp coordinates, the largest components of ambient + diffuse and
// of the highlight sum.
#define RH r19
#define RC r18.x
#define RSUM r2
#define HIN r14
#define HOUT r2
#define HCOL IV0
#include "HvD3D9ModelGradient.asmh"
mul r0, r0, r2
mov r20.xy, r18.x
texld r20, r20, s3
#if TOON_D
mul r0.xyz, r0, r20
#else
lrp r0.xyz, r20.w, r20, r0
#endif
#if SPECULAR
#define RC r18.y
#define RSUM r3
#define HIN r3
#define HOUT r3
#define HCOL IV1
#include "HvD3D9ModelGradient.asmh"
#if SPECMAP
mul r3.xyz, r3, r1
#endif
mov r20.xy, r18.y
texld r20, r20, s4
mul r3.xyz, r3, r20
#if TOON_E
add_sat r0.xyz, r0, r3
#else
lrp r0.xyz, r0.w, r0, r3
#endif
#elif !TOON_E
mul r0.xyz, r0, r0.w
#endif

#else
mad r2.xyz, r16, IV0, r17
add_sat r2.xyz, r2, c1
mul r0, r0, r2
#if SPHERE
// The sphere map at (x / 2 + 1 / 2, 1 / 2 - y / 2) of the normal.
mad r20.xy, r8, c30.zwzw, c30.z
texld r20, r20, s5
#if SPHERE == 1
mul r0.xyz, r0, r20
#else
add_sat r0.xyz, r0, r20
#endif
#endif
mov r20.xy, r14.w
texld r20, r20, s3
mul r0.xyz, r0, r20
#if SPECULAR
mul_sat r3.xyz, r3, IV1
#endif
#endif

// The highlight of the plain and sphere-map kinds goes on at the end.
#define HIGHLIGHT (TOON != 1 && SPECULAR)
#include "HvD3D9ModelFinish.asmh"

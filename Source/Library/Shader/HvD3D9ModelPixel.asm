// The Direct3D 9 model pixel shaders, paired with HvD3D9ModelVertex.asm:
//   STAGE 0 per-vertex lighting; with SHADOW the lights K0-K2 (0 none, 1
//           positional, 2 directional) come apart so that each is shadowed.
//   STAGE 1 no lighting (and the toon outline): the vertex colour.
//   STAGE 2 shadow-map drawing: the depth z / w into the map's red channel.
// LAYER 0 one diffuse texture, 1-4 the second diffuse layer (sampler 7)
// blended by its alpha, added, multiplied, multiplied twice; SPECMAP scales
// the highlight by the specular map (sampler 2); SPECULAR adds the
// highlight; SM3 the ps_3_0 form. The colour is then scaled by the factor
// colour's alpha, offset by the draw colour offset, multiplied by its alpha
// for premultiplied models and fogged by the factor in t0.z.
// With BUMP and neither SHADOW nor SM3 (BENT), STAGE 0 adds the directional
// lights' N.L shares at the normal bent by the normal map (s1) along the
// eye-space tangent, binormal and normal in t2, t3, t1, times the light's
// diffuse colour (c9 + 3k) and the diffuse colour in t4, towards the light
// (c24 + k); their highlights and the positional lights stay per vertex.
// Constants: c0 (0, 0.5, 1, 2), c5 the factor colour (blue, green, red,
// alpha), c8 the fog colour, c18-c21 the shadow-map parameters, c22
// (premultiplied alpha, offset r, g, b); samplers s0 the diffuse texture,
// s2 the specular map, s7 the second layer, s8-s10 the shadow maps.
#include "HvD3D9PixelInputs.asmh"
#define BENT (STAGE == 0 && BUMP && !SHADOW && !SM3)
#if SM3
dcl_color v0
dcl_color1 v1
dcl_texcoord v2
#if SHADOW
dcl_texcoord1 v3
dcl_texcoord2 v4
dcl_texcoord3 v5
dcl_texcoord4 v6
dcl_texcoord5 v7
dcl_texcoord6 v8
dcl_texcoord7 v9
#endif
#else
#if STAGE != 2
dcl v0
#endif
#if STAGE == 0 && (SPECULAR || SHADOW)
dcl v1
#endif
dcl t0
#if BENT
dcl t1
dcl t2
dcl t3
dcl t4
#endif
#if STAGE == 0 && SHADOW
dcl t1
dcl t2
dcl t3
dcl t4
dcl t5
dcl t6
dcl t7
#endif
#endif

def c30, 0, 0, 0, 1

#if STAGE == 2
#define DEPTHW c30
#include "HvD3D9ShadowDepth.asmh"
#else

dcl_2d s0
#if LAYER
dcl_2d s7
#endif
#if BENT
dcl_2d s1
#endif
#if SPECMAP && SPECULAR && STAGE == 0
dcl_2d s2
#endif
#if SHADOW
dcl_2d s8
dcl_2d s9
dcl_2d s10
#endif

#include "HvD3D9ModelTexel.asmh"

// r2: the lit colour (alpha: the material's or the vertex's), r3: the highlight.
#if STAGE == 1 || !SHADOW
mov r2, IV0
#if BENT
#include "HvD3D9ModelBent.asmh"
#endif
#if SPECULAR && STAGE == 0
mov r3.xyz, IV1
#endif
#else
// r6: the shadow factors of lights 0-2, each light's share shadowed by its own.
#define FULL SM3
#define F0 (K0 != 0)
#define F1 (K1 != 0)
#define F2 (K2 != 0)
#include "HvD3D9ShadowSlots.asmh"
#include "HvD3D9ShadowedLights.asmh"
#endif

mul r0, r0, r2
#define HIGHLIGHT (SPECULAR && STAGE == 0)
#if HIGHLIGHT && SPECMAP
texld r1, IT0, s2
#endif
#include "HvD3D9ModelFinish.asmh"
#endif

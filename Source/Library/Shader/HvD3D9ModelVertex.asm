// The Direct3D 9 model vertex shaders for the model vertex declarations
// (position, bone indices and weights by SKIN 0 rigid, 1 four bones, 2 eight
// bones, tangent and binormal with BUMP, normal, two colours, texture
// coordinate sets of four floats):
//   STAGE 0 per-vertex lighting of lights L0-L2 (0 none, 1 point, 2 spot,
//           3 directional); with SHADOW each light's share goes on apart so
//           that the pixel shader can shadow it.
//   STAGE 1 no lighting: the material's or the vertex's colour.
//   STAGE 2 shadow-map drawing: the position's depth.
//   STAGE 3 the toon outline: the position pushed out along the normal by
//           the width in c42, drawn in the material colour (the outline's).
//   STAGE 4 per-pixel lighting (vs_3_0): the colours the lighting takes in
//           colours 0 and 1, texture 1-3 the shadow-map positions, 4 the
//           eye-space point, 5 the normal, with BUMP 6 and 7 the tangent and
//           binormal for HvD3D9ModelPerPixel.asm.
//   With BUMP and neither SHADOW nor SM3 (BENT), STAGE 0 leaves the N.L
//           share of the directional lights to the pixel shader, which bends
//           the normal by the normal map: texture 2 and 3 the eye-space
//           tangent and binormal, 4 the diffuse colour the vertex takes.
// FOG 0-3 (none, exp, exp2, linear) gives the fog factor, SPECULAR the
// highlight, SM3 the vs_3_0 form (else vs_2_0, which writes oFog 1 so that
// the fixed fog unit leaves the colour to the pixel shader).
// Outputs: colour 0 the lit colour (alpha: the material's or the vertex's),
// colour 1 the highlight, texture 0 (u, v, fog factor, 0) and texture 1 the
// unit eye-space normal; with SHADOW as the standard 3D shaders: texture 1-3
// the shadow-map positions, 4-6 the lights' diffuse shares, colour 1,
// texture 7 and (4.w, 5.w, 6.w) their highlights, colour 0 the ambient part.
// Constants: c0 (0, 1, 0, 0), c1 global ambient and emissive, c2-c5 the
// projection, c6-c9 the view, c10 fog, c11-c13 material diffuse, specular,
// power, c14 + 7i light blocks, c42 the outline width, c43 (diffuse,
// specular from the vertex), c44 + 4k shadow-map matrices, c88-c89 the
// texture-coordinate transform, c90 the shader's own numbers, c94 on the 4x3
// world or bone matrices (up to the last register).
#include "HvD3D9VertexOutputs.asmh"
#define NUMBERS c90
#define BENT (STAGE == 0 && BUMP && !SHADOW && !SM3)
def NUMBERS, 0.000001, 0.5, -0.5, 0
dcl_position v0
#if SKIN
dcl_blendindices v1
dcl_blendweight v2
#endif
#if SKIN == 2
dcl_blendindices1 v3
dcl_blendweight1 v4
#endif
#if (STAGE == 4 || BENT) && BUMP
dcl_tangent v5
dcl_binormal v6
#endif
dcl_normal v7
dcl_color v8
dcl_color1 v9
dcl_texcoord v10

#include "HvD3D9ModelSkin.asmh"

// r9 the world normal, r1 the local point; r0 the world point, r1 the eye-space point, r2 the clip
// position.
dp3 r9.x, v7, r4
dp3 r9.y, v7, r5
dp3 r9.z, v7, r6
#if BENT
// The eye-space tangent and binormal, while r4-r6 hold the rows.
#define FRAME_OUT OT2
#define FRAME_OF v5
#include "HvD3D9ModelFrame.asmh"
#define FRAME_OUT OT3
#define FRAME_OF v6
#include "HvD3D9ModelFrame.asmh"
#endif
mov r1.xyz, v0
mov r1.w, c0.y
#if STAGE == 4 && BUMP
// r14, r15: the eye-space tangent and binormal.
dp3 r12.x, v5, r4
dp3 r12.y, v5, r5
dp3 r12.z, v5, r6
dp3 r13.x, v6, r4
dp3 r13.y, v6, r5
dp3 r13.z, v6, r6
m3x3 r14.xyz, r12, c6
m3x3 r15.xyz, r13, c6
#endif
dp4 r0.x, r1, r4
dp4 r0.y, r1, r5
dp4 r0.z, r1, r6
#if STAGE == 3
mad r0.xyz, r9, c42.x, r0
#endif
mov r0.w, c0.y
m4x4 r1, r0, c6
m4x4 r2, r1, c2
mov OPOS, r2

#if STAGE == 2
mov OT0.xy, r2.zw
lrp OD0, c43.x, v8, c11
#else

#include "HvD3D9VertexFog.asmh"
// The transformed texture coordinates of (u, v, 0, 1).
mov r10, c0.xxxy
mov r10.xy, v10
dp4 OT0.x, r10, c88
dp4 OT0.y, r10, c89
mov OT0.z, r8.x
mov OT0.w, c0.x

#if STAGE == 3
mov OD0, c11
mov OD1, c0.x
#elif STAGE == 1
lrp OD0, c43.x, v8, c11
mov OD1, c0.x
#else

// r2 the unit eye-space normal, r3 and r4 the diffuse and specular colours.
m3x3 r2.xyz, r9, c6
nrm r9.xyz, r2
mov r2.xyz, r9
lrp r3, c43.x, v8, c11
#if BENT
mov OT4, r3
#endif
lrp r4, c43.y, v9, c12

#if SHADOW
#define SPOS0 OT1
#define SPOS1 OT2
#define SPOS2 OT3
#include "HvD3D9ShadowPositions.asmh"
#elif STAGE == 0
mov OT1.xyz, r2
mov OT1.w, c0.x
#endif

#if STAGE == 4
mov OD0, r3
mov OD1, r4
mov OT4.xyz, r1
mov OT4.w, c0.y
mov OT5.xyz, r2
mov OT5.w, c0.x
#if BUMP
mov OT6.xyz, r14
mov OT6.w, c0.x
mov OT7.xyz, r15
mov OT7.w, c0.x
#endif
#else
#include "HvD3D9VertexLighting.asmh"
#endif
#endif
#endif

// The standard 3D vertex shaders of Direct3D 9 for the back-end's 3D vertex
// formats (position, normal, diffuse, specular, texture coordinates):
//   STAGE 0 per-pixel lighting: the eye-space point and normal, the colours the
//           lighting takes and the shadow-map positions go to the pixel shader.
//   STAGE 1 shadow-map drawing: the position's depth.
//   STAGE 2 no lighting: the vertex colour.
//   STAGE 3 per-vertex lighting of lights L0-L2 (0 none, 1 point, 2 spot,
//           3 directional); with SHADOW each light's share goes on apart so
//           that the pixel shader can shadow it.
// FOG 0-3 (none, exp, exp2, linear) gives the fog factor, SPECULAR the
// highlight, SM3 the vs_3_0 form (else vs_2_0). The fog blend is the pixel
// shader's: vs_2_0 writes oFog 1 so that the fixed fog unit leaves the colour
// alone.
// Constants (set 0): c0 (0, 1, 0, 0), c1 global ambient and emissive, c2-c5
// the projection, c6-c9 the view, c10 fog (end / (end - start), -1 / (end -
// start), density, e), c11-c13 material diffuse, specular, power, c14 + 7i
// light blocks, c43 (diffuse, specular from the vertex), c44 + 4k shadow-map
// matrices, c56-c57 the first two columns of the texture transform (below
// c94, where the model drawing writes its bone matrices), c94-c97 the world
// matrix, each transposed.
#include "HvD3D9VertexOutputs.asmh"
#define NUMBERS c98
def NUMBERS, 0.000001, 0.5, -0.5, 0
dcl_position v0
dcl_normal v1
dcl_color v2
dcl_color1 v3
dcl_texcoord v4

// r0 the world point, r1 the eye-space point, r2 the clip position.
mov r1, v0
mov r1.w, c0.y
m4x4 r0, r1, c94
m4x4 r1, r0, c6
m4x4 r2, r1, c2
mov OPOS, r2

#if STAGE == 1
mov OT0.xy, r2.zw
#else

#include "HvD3D9VertexFog.asmh"
// The texture coordinate is the point (u, v, 0, 1) moved by the texture transform.
mov r5, c0.xxxy
mov r5.xy, v4
dp4 OT0.x, r5, c56
dp4 OT0.y, r5, c57
mov OT0.z, r8.x
mov OT0.w, c0.x

#if STAGE == 2
mov OD0, v2
#else

// r2 the unit eye-space normal, r3 and r4 the diffuse and specular colours.
m3x3 r9.xyz, v1, c94
m3x3 r2.xyz, r9, c6
nrm r9.xyz, r2
mov r2.xyz, r9
lrp r3, c43.x, v2, c11
lrp r4, c43.y, v3, c12

#if SHADOW
#if STAGE == 0
#define SPOS0 OT3
#define SPOS1 OT4
#define SPOS2 OT5
#else
#define SPOS0 OT1
#define SPOS1 OT2
#define SPOS2 OT3
#endif
#include "HvD3D9ShadowPositions.asmh"
#endif

#if STAGE == 0
mov OD0, r3
mov OD1, r4
mov OT1.xyz, r1
mov OT1.w, c0.y
mov OT2.xyz, r2
mov OT2.w, c0.x
#else

#include "HvD3D9VertexLighting.asmh"
#endif
#endif
#endif

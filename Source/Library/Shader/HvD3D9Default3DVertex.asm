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
// matrices, c94-c97 the world matrix, each transposed.
#if SM3
vs_3_0
#define OPOS o0
#define OD0 o1
#define OD1 o2
#define OT0 o3
#define OT1 o4
#define OT2 o5
#define OT3 o6
#define OT4 o7
#define OT5 o8
#define OT6 o9
#define OT7 o10
dcl_position o0
dcl_color o1
dcl_color1 o2
dcl_texcoord o3
dcl_texcoord1 o4
dcl_texcoord2 o5
dcl_texcoord3 o6
dcl_texcoord4 o7
dcl_texcoord5 o8
dcl_texcoord6 o9
dcl_texcoord7 o10
#else
vs_2_0
#define OPOS oPos
#define OD0 oD0
#define OD1 oD1
#define OT0 oT0
#define OT1 oT1
#define OT2 oT2
#define OT3 oT3
#define OT4 oT4
#define OT5 oT5
#define OT6 oT6
#define OT7 oT7
#endif
def c98, 0.000001, 0.5, -0.5, 0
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

// r8.x: the fog factor of the eye-space depth.
#if FOG == 3
mad_sat r8.x, r1.z, c10.y, c10.x
#elif FOG == 1
mul r8.y, -r1.z, c10.z
pow r8.x, c10.w, r8.y
#elif FOG == 2
mul r8.y, r1.z, c10.z
mul r8.y, r8.y, -r8.y
pow r8.x, c10.w, r8.y
#else
mov r8.x, c0.y
#endif
#if !SM3
mov oFog, c0.y
#endif
mov OT0.xy, v4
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
// The shadow-map positions in texture space, (x / 2 + w / 2, w / 2 - y / 2, z, w): the pixel
// shader divides by w.
m4x4 r9, r0, c44
m4x4 r10, r0, c48
m4x4 r11, r0, c52
mul r5.xy, r9.w, c98.y
mad r9.xy, r9, c98.yzzw, r5
mul r5.xy, r10.w, c98.y
mad r10.xy, r10, c98.yzzw, r5
mul r5.xy, r11.w, c98.y
mad r11.xy, r11, c98.yzzw, r5
#if STAGE == 0
mov OT3, r9
mov OT4, r10
mov OT5, r11
#else
mov OT1, r9
mov OT2, r10
mov OT3, r11
#endif
#endif

#if STAGE == 0
mov OD0, r3
mov OD1, r4
mov OT1.xyz, r1
mov OT1.w, c0.y
mov OT2.xyz, r2
mov OT2.w, c0.x
#else

// Per-vertex lighting: r5 the unit vector to the eye, r6 and r7 the sums.
nrm r5.xyz, -r1
mov r6.xyz, c1
mov r6.w, r3.w
mov r7, c0.x
#define RP r1
#define RN r2
#define RV r5
#define RMD r3
#define RMS r4
#define RT r8
#define RU r9
#define RD r10
#define RS r11
#define KZERO c0.x
#define KONE c0.y
#define KEPS c98.x
#define POWER c13.x
#define PIXEL 0
#define SPEC SPECULAR
#if SHADOW
mov OT4, c0.x
mov OT5, c0.x
mov OT6, c0.x
mov OT7, c0.x
mov OD1, c0.x
#endif

#if L0
#define LTYPE L0
#define BLOCK 14
#include "HvD3D9Light.asmh"
#if SHADOW
mov OT4.xyz, r10
#if SPECULAR
mov_sat OD1.xyz, r11
#endif
#else
add r6.xyz, r6, r10
#if SPECULAR
add r7.xyz, r7, r11
#endif
#endif
#undef LTYPE
#undef BLOCK
#endif

#if L1
#define LTYPE L1
#define BLOCK 21
#include "HvD3D9Light.asmh"
#if SHADOW
mov OT5.xyz, r10
#if SPECULAR
mov OT7.xyz, r11
#endif
#else
add r6.xyz, r6, r10
#if SPECULAR
add r7.xyz, r7, r11
#endif
#endif
#undef LTYPE
#undef BLOCK
#endif

#if L2
#define LTYPE L2
#define BLOCK 28
#include "HvD3D9Light.asmh"
#if SHADOW
mov OT6.xyz, r10
#if SPECULAR
mov OT4.w, r11.x
mov OT5.w, r11.y
mov OT6.w, r11.z
#endif
#else
add r6.xyz, r6, r10
#if SPECULAR
add r7.xyz, r7, r11
#endif
#endif
#undef LTYPE
#undef BLOCK
#endif

mov_sat OD0, r6
#if !SHADOW
mov_sat OD1, r7
#endif
#endif
#endif
#endif

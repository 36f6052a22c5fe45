// The Direct3D 9 forms of HvLive2DAppShaders.hlsl, reading the registers the
// library documents: the projection in vertex c0-c3 and the clip matrix in
// c4-c7 (transposed: one column per register), the base colour in pixel c8
// and the channel flag in c9.
//   VERTEX 1: MASK_SETUP 1 passes the projected point on, else the point
//             through the clip matrix.
//   PIXEL 0: mask setup; 1: an unmasked draw's fields as a colour (red the
//            opacity, green 0.25 plus the channel flag, blue three quarters
//            of the base colour's red); 2: masked drawing, dimmed by what the
//            clip matrix makes of the point's z of 0.
#if VERTEX
vs_2_0
def c16, 0.5, 1, 2, 0
dcl_position v0
dcl_texcoord v1
mov r0.xy, v0
mov r0.z, c16.w
mov r0.w, c16.y
dp4 r1.x, r0, c0
dp4 r1.y, r0, c1
dp4 r1.z, r0, c2
dp4 r1.w, r0, c3
mov oPos, r1
mov oT0.x, v1.x
add oT0.y, c16.y, -v1.y
#if MASK_SETUP
mov oT1, r1
#else
dp4 oT1.x, r0, c4
dp4 oT1.y, r0, c5
dp4 oT1.z, r0, c6
dp4 oT1.w, r0, c7
#endif
#elif PIXEL == 0
ps_2_0
def c16, 0, 1, 0, 0
dcl t0
dcl t1
dcl_2d s0
texld r0, t0, s0
// r1: the point in x, y, again in z, w; r3: its distances inside the tile, each 1 or 0.
rcp r1.w, t1.w
mul r1.xy, t1, r1.w
mov r1.z, r1.x
mov r1.w, r1.y
add r3.xy, r1, -c8
add r3.zw, c8, -r1
cmp r3, r3, c16.y, c16.x
mul r3.x, r3.x, r3.y
mul r3.x, r3.x, r3.z
mul r3.x, r3.x, r3.w
mul r0.x, r0.w, r3.x
mul r0, c9, r0.x
mov oC0, r0
#elif PIXEL == 1
ps_2_0
def c16, 0.25, 0.75, 1, 0
abs r0, c9
dp4 r0.y, r0, c16.z
add r1.y, r0.y, c16.x
mul r1.z, c8.x, c16.y
mov r1.x, c8.w
mov r1.w, c16.z
mov oC0, r1
#else
ps_2_0
def c16, 0, 1, 0, 0
dcl t0
dcl t1
dcl_2d s0
dcl_2d s1
texld r0, t0, s0
mul r0, r0, c8
mul r0.xyz, r0, r0.w
rcp r1.w, t1.w
mul r1.xy, t1, r1.w
texld r2, r1, s1
add r2, c16.y, -r2
mul r2, r2, c9
dp4 r2.x, r2, c16.y
abs r3.x, t1.z
add r3.x, c16.y, -r3.x
mul r2.x, r2.x, r3.x
mul r0, r0, r2.x
mov oC0, r0
#endif

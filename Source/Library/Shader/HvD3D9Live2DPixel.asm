// The Live2D pixel shaders of Direct3D 9: the model texture (t0, s0) times
// the base colour c8.
//   SETUP 1: the texture's coverage into the mask's channel (c9), inside the
//            tile c8 only (clip space: left, bottom, right, top; t1 the point).
//   SETUP 0: MASKED multiplies by the mask frame's channel c9 (t1 the frame
//            coordinates, s1 the frame, c10 the tile outside which nothing is
//            covered), INVERTED by its complement; PREMULT: the texture and
//            the base colour are premultiplied already.
ps_2_0
def c16, 0, 1, 0, 0
dcl t0
dcl_2d s0
#if SETUP || MASKED
dcl t1
#endif
#if MASKED
dcl_2d s1
#endif
texld r0, t0, s0
#if SETUP || MASKED
// r1: the point in x, y, again in z, w; r3: its distances inside the tile, each 1 or 0.
rcp r1.w, t1.w
mul r1.xy, t1, r1.w
mov r1.z, r1.x
mov r1.w, r1.y
#endif
#if SETUP
mov r2, c8
add r3.xy, r1, -r2
add r3.zw, r2, -r1
#elif MASKED
add r3.xy, r1, -c10
add r3.zw, c10, -r1
#endif
#if SETUP || MASKED
cmp r3, r3, c16.y, c16.x
mul r3.x, r3.x, r3.y
mul r3.x, r3.x, r3.z
mul r3.x, r3.x, r3.w
#endif
#if SETUP
mul r0.x, r0.w, r3.x
mul r0, c9, r0.x
#else
mul r0, r0, c8
#if !PREMULT
mul r0.xyz, r0, r0.w
#endif
#if MASKED
texld r2, r1, s1
add r2, c16.y, -r2
mul r2, r2, c9
dp4 r2.x, r2, c16.y
mul r2.x, r2.x, r3.x
#if INVERTED
add r2.x, c16.y, -r2.x
#endif
mul r0, r0, r2.x
#endif
#endif
mov oC0, r0

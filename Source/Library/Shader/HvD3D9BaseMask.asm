// The mask pixel shaders of Direct3D 9: the drawn texel (t0, s0) weighed by
// the mask in t1, s1. With IMAGE 1 the mask image: any red above zero keeps
// the target. Otherwise the alpha is multiplied by the complement of the mask
// graph's channel CHANNEL (0 alpha, 1 red, 2 green, 3 blue), so that a zero
// lets the drawn pixel through, or by the channel itself (REVERSE 1).
//   c0 (0, 0.5, 1, 2).
ps_2_0
dcl t0
dcl t1
dcl_2d s0
dcl_2d s1
texld r0, t0, s0
texld r1, t1, s1
#if IMAGE
mov r2, -r1.x
texkill r2
#else
#if CHANNEL == 0
mov r2.w, r1.w
#elif CHANNEL == 1
mov r2.w, r1.x
#elif CHANNEL == 2
mov r2.w, r1.y
#else
mov r2.w, r1.z
#endif
#if !REVERSE
add r2.w, c0.z, -r2.w
#endif
mul r0.w, r0.w, r2.w
#endif
mov oC0, r0

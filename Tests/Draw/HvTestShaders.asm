// The Direct3D 9 pixel shader of the level tests, as HvTestShaders.hlsl: the
// colour of sampler 0 at the level in the second coordinate pair's y, at the
// first pair of a 2D texture or, with CUBE 1, in the direction (first pair,
// second pair's x) of a cube map; opaque.
ps_3_0
def c0, 0, 0, 0, 1
dcl_texcoord v0
dcl_texcoord1 v1
#if CUBE
dcl_cube s0
#else
dcl_2d s0
#endif
mov r0.xy, v0
#if CUBE
mov r0.z, v1.x
#else
mov r0.z, c0.x
#endif
mov r0.w, v1.y
texldl r1, r0, s0
mov r1.w, c0.w
mov oC0, r1

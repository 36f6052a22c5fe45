// The application shaders of the Direct3D 9 tests: with VERTEX 1 the vertex
// shader that passes the position (already in clip space) and the diffuse
// colour on; with TWO_TARGETS 1 the pixel shader that draws the diffuse
// colour into render target 0 and a fixed colour into render target 1; else
// the pixel shader that draws the diffuse colour.
#if VERTEX
vs_2_0
dcl_position v0
dcl_color v1
mov oPos, v0
mov oD0, v1
#elif TWO_TARGETS
ps_2_0
def c0, 0.25, 0.5, 0.75, 1
dcl v0
mov oC0, v0
mov oC1, c0
#else
ps_2_0
dcl v0
mov oC0, v0
#endif

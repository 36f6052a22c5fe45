// The application shaders of the Direct3D 9 tests: with VERTEX 1 the vertex
// shader that passes the position (already in clip space) and the diffuse
// colour on, else the pixel shader that draws the diffuse colour.
#if VERTEX
vs_2_0
dcl_position v0
dcl_color v1
mov oPos, v0
mov oD0, v1
#else
ps_2_0
dcl v0
mov oC0, v0
#endif

// The application shaders the Direct3D 9 model tests draw a rigid model with:
// with VERTEX 1 the vertex shader that places the vertex through the
// library's world rows (c94-c96), view (c6-c9) and projection (c2-c5) and
// passes the colour of c251 on; else the pixel shader that draws the colour
// of c30 (COLOUR 0) or the vertex colour (COLOUR 1).
#if VERTEX
vs_2_0
def c250, 0, 1, 0, 0
dcl_position v0
dp4 r0.x, v0, c94
dp4 r0.y, v0, c95
dp4 r0.z, v0, c96
mov r0.w, c250.y
m4x4 r1, r0, c6
m4x4 oPos, r1, c2
mov oD0, c251
#elif COLOUR
ps_2_0
dcl v0
mov oC0, v0
#else
ps_2_0
mov oC0, c30
#endif

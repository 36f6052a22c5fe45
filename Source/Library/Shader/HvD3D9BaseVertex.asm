// The standard 2D vertex shader of Direct3D 9: 2D vertices (x, y, z, rhw)
// placed by the projection in c2-c5 (the user 2D matrix composed with the
// viewport), with the colours and both coordinate pairs passed on.
//   c0 (0, 1, 0, 0).
vs_2_0
dcl_position v0
dcl_color v1
dcl_color1 v2
dcl_texcoord v3
dcl_texcoord1 v4
mov r0, v0
mov r0.w, c0.y
m4x4 oPos, r0, c2
mov oD0, v1
mov oD1, v2
mov oT0, v3
mov oT1, v4

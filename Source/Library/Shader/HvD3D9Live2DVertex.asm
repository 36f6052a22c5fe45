// The Live2D vertex shaders of Direct3D 9: the mesh point (x, y, 0, 1) through
// the projection rows c0-c3; the texture coordinate turned to run downwards.
//   MODE 0 mask setup: the projected point goes on to the pixel shader's inside
//          test, and its rows go where the masked drawing looks them up (its
//          draw matrix runs y downwards from the tile's top, y'' = top - t,
//          wrapping to the frame's bottom edge for a tile at the top); c8 holds
//          the tile in clip space (left, bottom, right, top).
//   MODE 1 unmasked drawing.
//   MODE 2 masked drawing: the clip matrix rows c4-c7 give the mask frame's
//          coordinates.
vs_2_0
def c16, 0.5, 1, 2, 0
dcl_position v0
dcl_texcoord v1
mov r3, c16
mov r0.xy, v0
mov r0.z, r3.w
mov r0.w, r3.y
dp4 r1.x, r0, c0
dp4 r1.y, r0, c1
dp4 r1.z, r0, c2
dp4 r1.w, r0, c3
mov oT0.x, v1.x
add oT0.y, r3.y, -v1.y
#if MODE == 0
mov oT1, r1
mov r4, c8
// r2: x top, y half the height, z t, w the row.
mad r2.x, r4.y, r3.x, r3.x
add r2.y, r4.w, -r4.y
mul r2.y, r2.y, r3.x
mul r2.y, r2.y, r3.x
mad r2.z, r1.y, r3.x, r3.x
add r2.z, r2.z, -r2.x
add r2.w, r2.x, -r2.z
sge r2.y, r2.y, r2.x
add r2.w, r2.w, r2.y
mad r1.y, r2.w, -r3.z, r3.y
#elif MODE == 2
dp4 oT1.x, r0, c4
dp4 oT1.y, r0, c5
dp4 oT1.z, r0, c6
dp4 oT1.w, r0, c7
#endif
mov oPos, r1

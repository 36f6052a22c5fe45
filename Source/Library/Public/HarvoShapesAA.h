// Public functions: anti-aliased shapes from float pixel coordinates. Each
// shape is drawn as one batch of textured pieces whose edges fade over about a
// pixel; the colour is multiplied by the bright colour. On Direct3D the colour
// is 0x00RRGGBB; on the software renderer it is a pixel value of the screen
// and the edges are not smoothed. A non-zero fill flag fills the shape, 0
// draws its outline of the thickness (1 or less: a one-pixel line). Every
// function returns 0, the quadrangle and triangle the result of the plain
// drawer they hand shapes too small for their edge bands to.
#pragma once

namespace Harvo {

// A line of the thickness with soft sides and ends.
int RenderLineAA(float x1, float y1, float x2, float y2, unsigned int color, float thickness);
// Circles and ovals as polygons of the division count (at most 256) around the centre.
int RenderCircleAA(float x, float y, float radius, int division, unsigned int color, int fill, float thickness);
int RenderOvalAA(float x, float y, float rx, float ry, int division, unsigned int color, int fill,
                 float thickness);
// Corners in either order; radii of 0 or less become 1, and at most half the size; 2 to 64 points per corner.
int RenderRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division, unsigned int color,
                      int fill, float thickness);
int RenderBoxAA(float x1, float y1, float x2, float y2, unsigned int color, int fill, float thickness);
int RenderQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       unsigned int color, int fill, float thickness);
int RenderTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color, int fill,
                     float thickness);

} // namespace Harvo

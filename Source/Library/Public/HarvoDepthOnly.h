// Public functions: shapes, graphs and strings drawn into the depth buffer only. The colour target keeps
// its pixels; every covered pixel (of a graph or glyph: whose alpha is above 0) gets depth 0.9 when the
// depth flag is set, else 0.0. Each returns 0. Where 2D drawing writes depth depends on its Z-buffer use.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Harvo {

int RenderBoxDepthOnly(int x1, int y1, int x2, int y2, int fill, int depth);
int RenderCircleDepthOnly(int x, int y, int radius, int fill, int depth);
int RenderTriangleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int fill, int depth);
// Four independent corner points, so the shape need not be a rectangle. All ten parameters are
// ints, so a swapped pair or a flag in a coordinate's place still compiles.
int RenderQuadrangleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int fill, int depth);
// The two radii stand between the corners and the fill flag. There are no default arguments, so an
// argument list written for the plain box is two short and is rejected.
int RenderRoundedBoxDepthOnly(int x1, int y1, int x2, int y2, int radiusX, int radiusY, int fill, int depth);

// Coverage is a yes-or-no test on alpha: with 8-bit alpha, a pixel at 1 writes the same full depth
// as one at 255, and only 0 leaves the old depth. Soft edges therefore mark depth out to their
// faintest pixel.
int RenderGraphDepthOnly(int x, int y, int graph, int depth);
// x2 and y2 are a second point, not a width and a height.
int RenderGraphStretchedDepthOnly(int x1, int y1, int x2, int y2, int graph, int depth);
int RenderGraphQuadDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int depth);
int RenderGraphFlippedDepthOnly(int x, int y, int graph, int depth, int flipX, int flipY);
int RenderGraphMirroredDepthOnly(int x, int y, int graph, int depth);
// Scale and angle come before the graph here, unlike in the unscaled forms. A graph handle left in
// third place would convert silently to a double and be taken as the scale.
int RenderGraphRotatedDepthOnly(int x, int y, double scale, double angle, int graph, int depth, int flipX, int flipY);
// Scale and angle are floats, so double arguments are narrowed to about seven significant digits.
// Use the double form where that matters.
int RenderGraphRotatedFastDepthOnly(int x, int y, float scale, float angle, int graph, int depth, int flipX,
                                    int flipY);
// The pivot is given in whole numbers: a cx of 7.5 arrives as 7, which shifts the point the graph
// turns about.
int RenderGraphPivotedDepthOnly(int x, int y, int cx, int cy, double scale, double angle, int graph, int depth,
                                int flipX, int flipY);
int RenderGraphPivotedXYDepthOnly(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int graph,
                                  int depth, int flipX, int flipY);
int RenderGraphPivotedFastDepthOnly(int x, int y, int cx, int cy, float scale, float angle, int graph, int depth,
                                    int flipX, int flipY);
int RenderGraphPivotedXYFastDepthOnly(int x, int y, int cx, int cy, float scaleX, float scaleY, float angle,
                                      int graph, int depth, int flipX, int flipY);

// Strings: char strings in the font's character code.
int RenderStringDepthOnly(int x, int y, const char* text, int depth);
// Handle comes before depth and both are ints, so swapping them compiles: with 1, 5 in these
// places, 1 is the font handle and 5 merely a set depth flag. The vertical flag exists only where
// a handle is passed; without one, plain strings use the separate vertical functions.
int RenderStringToHandleDepthOnly(int x, int y, const char* text, int handle, int depth, int vertical);
// Length comes before depth, and the two convert into each other. For length 3 with depth set,
// pass 3, 1; the reverse gives length 1 and still a set flag. The length is unsigned, so -1
// arrives as the largest size_t value.
int RenderStringLenDepthOnly(int x, int y, const char* text, size_t length, int depth);
int RenderStringToHandleLenDepthOnly(int x, int y, const char* text, size_t length, int handle, int depth,
                                     int vertical);
int RenderVerticalStringDepthOnly(int x, int y, const char* text, int depth);
int RenderVerticalStringToHandleDepthOnly(int x, int y, const char* text, int handle, int depth);
int RenderVerticalStringLenDepthOnly(int x, int y, const char* text, size_t length, int depth);
int RenderVerticalStringToHandleLenDepthOnly(int x, int y, const char* text, size_t length, int handle, int depth);
// The rates are separate for x and y and precede the text, while depth still follows it.
int RenderScaledStringDepthOnly(int x, int y, double rateX, double rateY, const char* text, int depth);
int RenderScaledStringToHandleDepthOnly(int x, int y, double rateX, double rateY, const char* text, int handle,
                                        int depth, int vertical);
int RenderScaledStringLenDepthOnly(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                   int depth);
int RenderScaledStringToHandleLenDepthOnly(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                           int handle, int depth, int vertical);
int RenderScaledVerticalStringDepthOnly(int x, int y, double rateX, double rateY, const char* text, int depth);
int RenderScaledVerticalStringToHandleDepthOnly(int x, int y, double rateX, double rateY, const char* text,
                                                int handle, int depth);
int RenderScaledVerticalStringLenDepthOnly(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                           int depth);
int RenderScaledVerticalStringToHandleLenDepthOnly(int x, int y, double rateX, double rateY, const char* text,
                                                   size_t length, int handle, int depth);
// From here on the text comes last, after depth and vertical. There are no rates, since the four
// corners give the placement.
int RenderQuadStringDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int depth, int vertical,
                              const char* text);
int RenderQuadStringToHandleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                                      int depth, int vertical, const char* text);
int RenderQuadStringLenDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int depth,
                                 int vertical, const char* text, size_t length);
int RenderQuadStringToHandleLenDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                                         int depth, int vertical, const char* text, size_t length);
// Five doubles in a row: rates, centre, angle. The compiler cannot notice a swap among them.
// Unlike the graph pivot, the centre keeps fractions, so 7.5 stays 7.5.
int RenderRotatedStringDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, int depth, int vertical, const char* text);
int RenderRotatedStringToHandleDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                         double angle, int handle, int depth, int vertical, const char* text);
int RenderRotatedStringLenDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                    double angle, int depth, int vertical, const char* text, size_t length);
int RenderRotatedStringToHandleLenDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                            double angle, int handle, int depth, int vertical, const char* text,
                                            size_t length);

// Formatted strings: the format in the drawing font's character code, cut at 2048 bytes.
int RenderFormattedStringDepthOnly(int x, int y, int depth, const char* format, ...);
// The caller starts and ends args. Once a callee has read from a va_list its value is
// indeterminate, so make a va_copy first if the same arguments are to be drawn twice.
int RenderFormattedStringVaDepthOnly(int x, int y, int depth, const char* format, va_list args);
// Text that is already complete and may hold a percent sign belongs in the unformatted form, or
// behind a "%s" format; otherwise the sign is read as a conversion.
int RenderFormattedStringToHandleDepthOnly(int x, int y, int handle, int depth, const char* format, ...);
int RenderFormattedStringToHandleVaDepthOnly(int x, int y, int handle, int depth, const char* format, va_list args);
int RenderFormattedVerticalStringDepthOnly(int x, int y, int depth, const char* format, ...);
int RenderFormattedVerticalStringVaDepthOnly(int x, int y, int depth, const char* format, va_list args);
int RenderFormattedVerticalStringToHandleDepthOnly(int x, int y, int handle, int depth, const char* format, ...);
// The cut counts bytes, not characters: in a code with two bytes per character, 2048 bytes hold
// 1024 characters.
int RenderFormattedVerticalStringToHandleVaDepthOnly(int x, int y, int handle, int depth, const char* format,
                                                     va_list args);
// Depth moves ahead of the format because variable arguments must come last. The rates convert
// from int, so 2 works as 2.0, but arguments after the format do not: a 2 passed for "%f" is
// undefined behaviour.
int RenderFormattedScaledStringDepthOnly(int x, int y, double rateX, double rateY, int depth, const char* format, ...);
int RenderFormattedScaledStringVaDepthOnly(int x, int y, double rateX, double rateY, int depth, const char* format,
                                           va_list args);
int RenderFormattedScaledStringToHandleDepthOnly(int x, int y, double rateX, double rateY, int handle, int depth,
                                                 const char* format, ...);
int RenderFormattedScaledStringToHandleVaDepthOnly(int x, int y, double rateX, double rateY, int handle, int depth,
                                                   const char* format, va_list args);
int RenderFormattedScaledVerticalStringDepthOnly(int x, int y, double rateX, double rateY, int depth,
                                                 const char* format, ...);
int RenderFormattedScaledVerticalStringVaDepthOnly(int x, int y, double rateX, double rateY, int depth,
                                                   const char* format, va_list args);
int RenderFormattedScaledVerticalStringToHandleDepthOnly(int x, int y, double rateX, double rateY, int handle,
                                                         int depth, const char* format, ...);
int RenderFormattedScaledVerticalStringToHandleVaDepthOnly(int x, int y, double rateX, double rateY, int handle,
                                                           int depth, const char* format, va_list args);
// Same leading order as the unformatted quad string: corners, depth, vertical, then the format in
// the text's place.
int RenderFormattedQuadStringDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int depth,
                                       int vertical, const char* format, ...);
int RenderFormattedQuadStringVaDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int depth,
                                         int vertical, const char* format, va_list args);
// The handle goes between the corners and depth. Leaving it out shifts depth and vertical one
// place, and the format pointer then lands on an int parameter, which does not compile.
int RenderFormattedQuadStringToHandleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                               int handle, int depth, int vertical, const char* format, ...);
int RenderFormattedQuadStringToHandleVaDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                                 int handle, int depth, int vertical, const char* format,
                                                 va_list args);
int RenderFormattedRotatedStringDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                          double angle, int depth, int vertical, const char* format, ...);
int RenderFormattedRotatedStringVaDepthOnly(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                            double angle, int depth, int vertical, const char* format, va_list args);
int RenderFormattedRotatedStringToHandleDepthOnly(int x, int y, double rateX, double rateY, double centerX,
                                                  double centerY, double angle, int handle, int depth, int vertical,
                                                  const char* format, ...);
// The longest list here: position, two rates, centre, angle, then handle, depth and vertical, all
// three ints that can be swapped unnoticed.
int RenderFormattedRotatedStringToHandleVaDepthOnly(int x, int y, double rateX, double rateY, double centerX,
                                                    double centerY, double angle, int handle, int depth,
                                                    int vertical, const char* format, va_list args);

} // namespace Harvo

// Public functions: boxes and the clearing of the draw target.
#pragma once

#include <windows.h>

namespace Harvo {

// Fills (fill 1) or outlines (fill 0) the pixels x1 <= x < x2, y1 <= y < y2 in
// either corner order; 0, or -1 when the back-end has no device.
int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
// Clears the draw target to the clear colour; null (or a negative left or top) clears all of it. 0.
int ClearDrawTarget(const RECT* rect);
int ClearWholeDrawTarget();
// Clears the depth buffer to 1; 0.
int ClearDrawTargetDepth(const RECT* rect);
// Each non-null pointer receives its component of the clear colour; 0.
int GetClearColor(int* red, int* green, int* blue, int* alpha);

} // namespace Harvo

// Drawing primitives: boxes and the clearing of the draw target.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// With fill 1 fills x1 <= x < x2, y1 <= y < y2; 0 drawn, -1 without a device.
int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
// Null clears the whole draw screen to the clear colour.
int ClearDrawTarget(const RECT* rect);

} // namespace Harvo

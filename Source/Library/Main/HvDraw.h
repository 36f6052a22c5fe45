// Drawing primitives: the frame every drawing call runs, boxes and the
// clearing of the draw target.
#pragma once

#include "HvCommon.h"

namespace Harvo {

int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
int Graphics_DrawFilledBox(int x1, int y1, int x2, int y2, unsigned int color);
int Graphics_DrawBoxOutline(int x1, int y1, int x2, int y2, unsigned int color);
int ClearDrawTarget(const RECT* rect);
int ClearWholeDrawTarget();
int ClearDrawTargetDepth(const RECT* rect);
int GetClearColor(int* red, int* green, int* blue, int* alpha);

} // namespace Harvo

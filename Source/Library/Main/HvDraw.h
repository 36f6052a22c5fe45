// Drawing primitives: the frame every drawing call runs, boxes and the
// clearing of the draw target.
#pragma once

#include "HvCommon.h"
#include "Public/HarvoDraw.h"

namespace Harvo {

int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
int Graphics_DrawFilledBox(int x1, int y1, int x2, int y2, unsigned int color);
int Graphics_DrawBoxOutline(int x1, int y1, int x2, int y2, unsigned int color);
int ClearDrawTarget(const RECT* rect);
int ClearWholeDrawTarget();
int ClearDrawTargetDepth(const RECT* rect);
int GetClearColor(int* red, int* green, int* blue, int* alpha);

// The pivoted XY cores: a free quadrangle when turned and scaled unevenly, else the cheaper draw.
int Graphics_DrawGraphPivotedXY(float x, float y, float cx, float cy, double scaleX, double scaleY, double angle,
                                int graph, int transparent, int flipX, int flipY, int intPos);
int Graphics_DrawGraphPivotedXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                    int graph, int transparent, int flipX, int flipY, int intPos);

} // namespace Harvo

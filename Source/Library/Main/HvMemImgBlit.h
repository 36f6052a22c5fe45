// Software blitters: a MEMIMG drawn into another at its own size, stretched
// into a rectangle, or mirrored, under the MEMIMG draw state.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct MEMIMG;

// The whole source with its top-left pixel at (x, y), clipped by the draw area.
void MemImg_Draw(MEMIMG* destination, const MEMIMG* source, int x, int y, int transFlag, const MEMIMG* blendImage);
// The whole source stretched into the rectangle; corners in reverse order mirror that axis.
void MemImg_DrawScaled(MEMIMG* destination, const MEMIMG* source, const RECT* rect, int transFlag,
                       const MEMIMG* blendImage);
void MemImg_DrawScaledXY(MEMIMG* destination, const MEMIMG* source, int x1, int y1, int x2, int y2, int transFlag,
                         const MEMIMG* blendImage);
// The whole source at its own size, mirrored left-right and/or top-bottom.
void MemImg_DrawTurned(MEMIMG* destination, const MEMIMG* source, int turnX, int turnY, int x, int y, int transFlag,
                       const MEMIMG* blendImage);

} // namespace Harvo

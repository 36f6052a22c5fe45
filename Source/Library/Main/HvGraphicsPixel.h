// The pixel read that both hardware back-ends share (HvGraphicsPixel.cpp).
#pragma once

namespace Harvo {

// The draw screen's pixel at (x, y) through a 1 x 1 lock, in 0..1 (float formats as stored, the channels
// they lack 1; zeros for a pixel size the reader does not know); -1 when the lock fails.
int Graphics_ReadLockedPixel(int x, int y, float rgba[4]);
// Such a pixel as a colour code: alpha 255, each channel cut (not rounded) to 0..255.
int Graphics_PixelColorCode(const float rgba[4]);

} // namespace Harvo

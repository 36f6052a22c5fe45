// Shared by the tests that draw in the 3D scene: an orthographic camera on
// which world x and y are screen pixels (y upwards) at any depth.
#pragma once

#include "HvGraphics.h"
#include "Harvo.h"

namespace HarvoTest {

// The camera looks along +z from z = -1000 onto the screen's centre with an orthographic height of the
// screen's: world (x, y, z) lands on pixel (x, height - y) for every z in the clip range.
inline void UsePixelOrthographicCamera()
{
    using namespace Harvo;
    const int width = GraphicsState.ScreenWidth, height = GraphicsState.ScreenHeight;
    SetCameraClipRangeD(1.0, 3000.0);
    UseOrthographicCameraD(height);
    PointCameraD(VEC3D{width / 2.0, height / 2.0, -1000.0}, VEC3D{width / 2.0, height / 2.0, 0.0});
}

} // namespace HarvoTest

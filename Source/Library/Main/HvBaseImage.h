// Base images: start-up and shut-down of the image module.
#pragma once

namespace Harvo {

int BaseImage_Initialize();
int BaseImage_Terminate();
// The colour code of the current screen: A8R8G8B8 under hardware drawing and on
// 32-bit software screens, R5G6B5 on 16-bit ones.
unsigned int MakeColorCode(int red, int green, int blue);

} // namespace Harvo

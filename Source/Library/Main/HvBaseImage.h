// Base images: start-up and shut-down of the image module.
#pragma once

namespace Harvo {

int BaseImage_Initialize();
int BaseImage_Terminate();

} // namespace Harvo

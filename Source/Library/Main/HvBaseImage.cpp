// Base images: start-up and shut-down of the image module.
// Image files land with the image subsystem; start and end have no work yet.
#include "HvBaseImage.h"
#include "HvGraphics.h"

namespace Harvo {

int BaseImage_Initialize()
{
    return 0;
}

int BaseImage_Terminate()
{
    return 0;
}

unsigned int MakeColorCode(int red, int green, int blue)
{
    if (GraphicsState.HardwareFlag || GetScreenBitDepth() != 16) {
        return 0xFF000000u | (static_cast<unsigned>(red & 0xFF) << 16) | (static_cast<unsigned>(green & 0xFF) << 8) |
               static_cast<unsigned>(blue & 0xFF);
    }
    return (static_cast<unsigned>(red & 0xF8) << 8) | (static_cast<unsigned>(green & 0xFC) << 3) |
           (static_cast<unsigned>(blue & 0xF8) >> 3);
}

} // namespace Harvo

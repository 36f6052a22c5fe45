// Base images: start-up and shut-down of the image module.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvBaseImage.h"

namespace Harvo {

int BaseImage_Initialize()
{
    return 0;
}

int BaseImage_Terminate()
{
    return 0;
}

} // namespace Harvo

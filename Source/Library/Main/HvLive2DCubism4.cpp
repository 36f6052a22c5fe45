// Live2D models: the Live2D handle type and the framework.
// Nothing of this module runs yet: each step succeeds without work.
#include "HvLive2DCubism4.h"

namespace Harvo {

int Live2DModel_StartSystem()
{
    return 0;
}

int Live2DModel_EndSystem()
{
    return 0;
}

} // namespace Harvo

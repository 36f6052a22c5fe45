// Drawing primitives until a back-end draws: there is no draw target yet, so
// every drawing call has nothing to draw into.
#include "HvDraw.h"

namespace Harvo {

int RenderBox(int, int, int, int, unsigned int, int)
{
    return 0;
}

int ClearDrawTarget(const RECT*)
{
    return 0;
}

} // namespace Harvo

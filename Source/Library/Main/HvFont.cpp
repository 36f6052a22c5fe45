// Text drawing until fonts land: there is no glyph cache to draw from yet.
#include "HvFont.h"

namespace Harvo {

int RenderFormattedString(int, int, unsigned int, const char*, ...)
{
    return 0;
}

} // namespace Harvo

// Fonts and text drawing: printf-style text on the default font.
#pragma once

namespace Harvo {

int RenderFormattedString(int x, int y, unsigned int color, const char* format, ...);

} // namespace Harvo

// Live2D models: the Live2D handle type and the framework.
#pragma once

namespace Harvo {

int Live2DModel_StartSystem();
int Live2DModel_EndSystem();

} // namespace Harvo

// Live2D models: the Live2D handle type and the framework.
#pragma once

namespace Harvo {

int Live2DModel_StartSystem();
int Live2DModel_EndSystem();
// Deletes every Live2D model (handle type 20); 0.
int Live2DCloseAllModels();

} // namespace Harvo

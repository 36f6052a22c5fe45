// Live2D models: the Live2D handle type and the framework.
// Start-up and shut-down do no work yet; deleting all models goes through the
// handle manager, so it holds for whatever Live2D handles exist.
#include "HvLive2DCubism4.h"

#include "HvHandle.h"

namespace Harvo {

namespace {

const int LIVE2D_MODEL_HANDLE_TYPE = 20;

} // namespace

int Live2DModel_StartSystem()
{
    return 0;
}

int Live2DModel_EndSystem()
{
    return 0;
}

int Live2DCloseAllModels()
{
    Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
    return 0;
}

} // namespace Harvo

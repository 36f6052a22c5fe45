// Models: the model-base and model handle types.
// Start-up and shut-down do no work yet; the delete-all calls go through the
// handle manager, so they hold for whatever handles of the two types exist.
#include "HvModel.h"

#include "HvHandle.h"

namespace Harvo {

namespace {

const int MODEL_BASE_HANDLE_TYPE = 13;
const int MODEL_HANDLE_TYPE = 14;

} // namespace

int MV1_StartModelSystem()
{
    return 0;
}

int MV1_EndModelSystem()
{
    return 0;
}

int MV1DeleteAllModels()
{
    Handle_DeleteAll(MODEL_HANDLE_TYPE, nullptr);
    return 0;
}

int MV1DeleteAllModelBases()
{
    Handle_DeleteAll(MODEL_BASE_HANDLE_TYPE, nullptr);
    return 0;
}

} // namespace Harvo

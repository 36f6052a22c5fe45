// Live2D models: the module state, start-up (handle type, id registry, core)
// and shut-down, and the deletion of models. Calls Handle, the framework glue
// and the Cubism Core binding.
#include "HvLive2DCubism4.h"

#include "HvLive2DCore.h"
#include "HvUseCLibLive2DCubism4.h"

namespace Harvo {

LIVE2D_SYSTEM_STATE Live2DSystem;

int Live2DModel_StartSystem()
{
    if (Live2DSystem.Started) return 0;
    Handle_RegisterType(LIVE2D_MODEL_HANDLE_TYPE, sizeof(LIVE2D_MODEL_HANDLE), LIVE2D_MAX_MODELS,
                        Live2DModel_InitHandle, Live2DModel_TerminateHandle, nullptr, L"Live2DModel");
    Live2DSystem.IdRegistry = Live2DFramework_CreateIdRegistry();
    if (Live2DSystem.IdRegistry == nullptr || Live2DCore_Start() != 0) {
        Live2DModel_EndSystem();
        return -1;
    }
    Live2DSystem.Started = 1;
    return 0;
}

// Also undoes a start-up that failed part-way.
int Live2DModel_EndSystem()
{
    if (HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered) {
        Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
        Handle_UnregisterType(LIVE2D_MODEL_HANDLE_TYPE);
    }
    Live2DCore_End();
    Live2DFramework_DeleteIdRegistry(Live2DSystem.IdRegistry);
    Live2DSystem.IdRegistry = nullptr;
    Live2DSystem.Started = 0;
    return 0;
}

int Live2DCloseAllModels()
{
    if (!HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered) return -1;
    Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
    return 0;
}

void Live2DModel_InitHandle(HANDLE_HEADER* block)
{
    LIVE2D_MODEL_HANDLE* model = reinterpret_cast<LIVE2D_MODEL_HANDLE*>(block);
    model->X = 0;
    model->Y = 0;
    model->ScaleX = 1.0f;
    model->ScaleY = 1.0f;
    model->Rotation = 0;
    model->LastMotionIndex = -1;
    model->ModelDriver = nullptr;
}

int Live2DModel_TerminateHandle(HANDLE_HEADER* block)
{
    LIVE2D_MODEL_HANDLE* model = reinterpret_cast<LIVE2D_MODEL_HANDLE*>(block);
    model->ModelDriver = nullptr;
    return 0;
}

} // namespace Harvo

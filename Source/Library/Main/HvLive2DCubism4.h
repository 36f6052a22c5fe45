// Live2D models: the Live2D handle type (20, "Live2DModel"), the module's
// state and its start-up and shut-down.
#pragma once

#include "HvHandle.h"

#include <cstdint>

namespace Harvo {

class K_CubismIdRegistry;
class K_LAppModel;

const int LIVE2D_MODEL_HANDLE_TYPE = 20;
const int LIVE2D_MAX_MODELS = 0x8000;
const int LIVE2D_CORE_PATH_UNITS = 1024;
const int LIVE2D_USER_SHADER_COUNT = 10;

typedef void (*LIVE2D_APP_CALLBACK)(int model, int textureIndex, int64_t data);

struct LIVE2D_MODEL_HANDLE {
    HANDLE_HEADER Header;
    float X;
    float Y;
    float ScaleX;
    float ScaleY;
    float Rotation;
    int32_t LastMotionIndex;
    K_LAppModel* ModelDriver;
};

struct LIVE2D_SYSTEM_STATE {
    int Started;
    K_CubismIdRegistry* IdRegistry;
    wchar_t CoreLibraryPath[LIVE2D_CORE_PATH_UNITS];
    int CenterOriginOff;
    int FitToViewOff;
    int YUpOff;
    int UserShaders[LIVE2D_USER_SHADER_COUNT];
    LIVE2D_APP_CALLBACK AppCallback;
    int64_t AppCallbackData;
    int DrawingModel;
};

extern LIVE2D_SYSTEM_STATE Live2DSystem;

// 0, or -1 when the core or the back-end is missing (the module is shut down again).
int Live2DModel_StartSystem();
int Live2DModel_EndSystem();
// Deletes every Live2D model (handle type 20); 0, or -1 when the module is not started.
int Live2DCloseAllModels();
void Live2DModel_InitHandle(HANDLE_HEADER* block);
int Live2DModel_TerminateHandle(HANDLE_HEADER* block);

} // namespace Harvo

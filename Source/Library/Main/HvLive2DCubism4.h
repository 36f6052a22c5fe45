// Live2D models: the Live2D handle type (20, "Live2DModel"), the module's
// state and its start-up and shut-down.
#pragma once

#include "HvArchive_.h"
#include "HvGraphics.h"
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

// Texts handed to the application in its character code, each converted once from its UTF-8 source
// and kept until the list is freed.
struct LIVE2D_TEXT {
    const char* Source;
    int Code;
    char* Text;
};

struct LIVE2D_TEXTS {
    LIVE2D_TEXT* Items;
    int Count;
    int Capacity;
};

struct LIVE2D_MODEL_HANDLE {
    HANDLE_HEADER Header;
    float X;
    float Y;
    float ScaleX;
    float ScaleY;
    float Rotation;
    int32_t LastMotionIndex;
    K_LAppModel* ModelDriver;
    // The model's setting texts; id texts live in the module's list.
    LIVE2D_TEXTS Texts;
};

struct LIVE2D_SYSTEM_STATE {
    int Started;
    K_CubismIdRegistry* IdRegistry;
    ARCHIVE_READER ShaderArchive;
    void* ShaderArchiveImage;
    wchar_t CoreLibraryPath[LIVE2D_CORE_PATH_UNITS];
    int CenterOriginOff;
    int FitToViewOff;
    int YUpOff;
    int UserShaders[LIVE2D_USER_SHADER_COUNT];
    LIVE2D_APP_CALLBACK AppCallback;
    int64_t AppCallbackData;
    int DrawingModel;
    DRAW_SETTINGS_SNAPSHOT SavedDrawSettings;
    LIVE2D_TEXTS IdTexts;
};

extern LIVE2D_SYSTEM_STATE Live2DSystem;

// 0, or -1 when the core or the back-end is missing (the module is shut down again).
int Live2DModel_StartSystem();
int Live2DModel_EndSystem();
// Deletes every Live2D model (handle type 20); 0, or -1 when the module is not started.
int Live2DCloseAllModels();
void Live2DModel_InitHandle(HANDLE_HEADER* block);
void Live2DModel_FreeTexts(LIVE2D_TEXTS* texts);
int Live2DModel_TerminateHandle(HANDLE_HEADER* block);

} // namespace Harvo

// Live2D models: the module state, start-up (handle type, id registry, core,
// shader archive) and shut-down, the module settings, loading a model into a
// handle (at once or on a loader thread), drawing it into the current draw
// target, and the per-model functions. Calls Handle, AsyncLoad, the framework
// glue, the core binding, the model driver and the renderer.
#include "HvLive2DCubism4.h"

#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvGraphicsDispatch.h"
#include "HvLive2DCore.h"
#include "HvLive2DModelDriver.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvSystem.h"
#include "HvUseCLibLive2DCubism4.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoLive2D.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace Harvo {

LIVE2D_SYSTEM_STATE Live2DSystem;

namespace {

const int PATH_UNITS = 1024;
const int NAME_UNITS = 256;
const int UTF8_NAME_BYTES = 1024;

// A wide name as UTF-8 for the setting and the id registry; false when it does not fit (never cut).
bool Utf8Name(const wchar_t* name, char* out)
{
    if (name == nullptr) return false;
    int needed = CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), nullptr, 0, CHAR_CODE_UTF8);
    if (needed <= 0 || needed > UTF8_NAME_BYTES) return false;
    CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), out, UTF8_NAME_BYTES, CHAR_CODE_UTF8);
    return true;
}

LIVE2D_MODEL_HANDLE* LookupModel(int handle)
{
    if (handle < 0 || ((handle & HANDLE_TYPE_BITS) >> HANDLE_TYPE_SHIFT) != LIVE2D_MODEL_HANDLE_TYPE) return nullptr;
    return reinterpret_cast<LIVE2D_MODEL_HANDLE*>(Handle_IsValid(handle));
}

// The handle's block after its pending load, with a loaded driver; null otherwise.
LIVE2D_MODEL_HANDLE* LoadedModel(int handle)
{
    if (LookupModel(handle) == nullptr) return nullptr;
    Handle_WaitAsyncLoad(handle);
    LIVE2D_MODEL_HANDLE* model = LookupModel(handle);
    if (model == nullptr || model->ModelDriver == nullptr || model->ModelDriver->GetModel() == nullptr) return nullptr;
    return model;
}

void DrawTargetSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    QueryGraphSize(GetDrawTargetScreen(), width, height);
}

// Absolute, drive- or UNC-prefixed names in a setting are refused; ".." stays allowed.
int OpenBase(int handle, const wchar_t* path, int onLoaderThread)
{
    if (!onLoaderThread) Handle_WaitAsyncLoad(handle);
    LIVE2D_MODEL_HANDLE* model = LookupModel(handle);
    if (model == nullptr) return -1;
    model->ModelDriver = Live2DFramework_CreateModel();
    if (model->ModelDriver == nullptr) return -1;
    wchar_t name[NAME_UNITS];
    wchar_t folder[PATH_UNITS];
    if (File_SplitPathW(path, name, sizeof(name), folder, sizeof(folder) - 2 * sizeof(wchar_t)) < 0) return -1;
    size_t length = wcslen(folder);
    if (length == 0 || folder[length - 1] != L'\\') {
        folder[length] = L'\\';
        folder[length + 1] = 0;
    }
    if (model->ModelDriver->LoadFromSettingFile(folder, name, onLoaderThread)) return 0;
    char converted[2048] = {};
    CharCode_ConvertString(folder, -1, CharCode_GetWCharCode(), converted, sizeof(converted), CharCode_GetCharCode());
    // The path goes through the application's code on its way to the log, as the setting's own names do.
    CharCode_CallWithWide(converted, [](const wchar_t* line) {
        return Log_AddFormatW(L"Live2D Error : モデルファイル %ls の読み込みに失敗しました", line);
    });
    return -1;
}

void Open_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int result = OpenBase(handle, path, 1);
    if (LIVE2D_MODEL_HANDLE* model = LookupModel(handle)) model->Header.LoadResult = result;
    Handle_FinishPendingAsyncLoad(handle);
    if (result < 0) Handle_Delete(handle);
}

int OpenDispatch(const wchar_t* path, int async)
{
    if (!Live2DSystem.Started || path == nullptr) return -1;
    int handle = Handle_Create(LIVE2D_MODEL_HANDLE_TYPE, 0, -1);
    if (handle < 0) return -1;
    wchar_t absolute[PATH_UNITS];
    if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    if (async) {
        int queued = Handle_QueueAsyncRequest(handle, Open_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutStringW(area, cursor, absolute);
        });
        if (queued == 0) return handle;
    } else if (OpenBase(handle, absolute, 0) == 0) {
        return handle;
    }
    Handle_Delete(handle);
    return -1;
}

int SetFlag(int* target, int flag)
{
    *target = flag == 0 ? 1 : 0;
    return 0;
}

} // namespace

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
    Live2DRenderer_ReleaseShared();
    Live2DModel_CloseShaderArchive();
    Live2DSystem.Started = 0;
    return 0;
}

int Live2DCloseAllModels()
{
    if (!HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered) return -1;
    Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
    return 0;
}

int Live2DCloseModel(int model)
{
    if (LookupModel(model) == nullptr) return -1;
    return Handle_Delete(model);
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
    Live2DFramework_DeleteModel(model->ModelDriver);
    model->ModelDriver = nullptr;
    return 0;
}

// ---- Settings ---------------------------------------------------------------

int Live2DSetCoreLibraryFileW(const wchar_t* path)
{
    if (path == nullptr) return -1;
    size_t length = wcslen(path);
    if (length >= size_t(LIVE2D_CORE_PATH_UNITS)) return -1;
    std::memcpy(Live2DSystem.CoreLibraryPath, path, (length + 1) * sizeof(wchar_t));
    return 0;
}

int Live2DSetCoreLibraryFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, Live2DSetCoreLibraryFileW);
}

int Live2DSetCoreLibraryFile(const char* path)
{
    return CharCode_CallWithWide(path, Live2DSetCoreLibraryFileW);
}

int Live2DSetCoreLibraryFile2(const char* path)
{
    return Live2DSetCoreLibraryFile(path);
}

int Live2DSetCoreLibraryFile2Len(const char* path, size_t length)
{
    return Live2DSetCoreLibraryFileLen(path, length);
}

int Live2DSetCenterOriginFlag(int flag)
{
    return SetFlag(&Live2DSystem.CenterOriginOff, flag);
}

int Live2DSetFitToViewFlag(int flag)
{
    return SetFlag(&Live2DSystem.FitToViewOff, flag);
}

int Live2DSetYUpFlag(int flag)
{
    return SetFlag(&Live2DSystem.YUpOff, flag);
}

int Live2DSetUserShader(int index, int shader)
{
    if (index < 0 || index >= LIVE2D_USER_SHADER_COUNT) return -1;
    Live2DSystem.UserShaders[index] = shader;
    return 0;
}

int Live2DSetAppCallback(void (*callback)(int model, int textureIndex, int64_t data), int64_t data)
{
    Live2DSystem.AppCallback = callback;
    Live2DSystem.AppCallbackData = data;
    return 0;
}

// ---- Loading ----------------------------------------------------------------

int Live2DOpenModelW(const wchar_t* path)
{
    return OpenDispatch(path, System_GetAsyncLoadFlag());
}

int Live2DOpenModelLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, Live2DOpenModelW);
}

int Live2DOpenModel(const char* path)
{
    return CharCode_CallWithWide(path, Live2DOpenModelW);
}

// ---- Drawing ----------------------------------------------------------------

int Live2DRenderBegin()
{
    if (!Live2DSystem.Started) return -1;
    Graphics_CaptureScreenDrawSettings(&Live2DSystem.SavedDrawSettings);
    int width, height;
    DrawTargetSize(&width, &height);
    Live2DRenderer_BeginFrame(uint32_t(width), uint32_t(height));
    return 0;
}

int Live2DRenderEnd()
{
    if (!Live2DSystem.Started) return -1;
    Live2DRenderer_EndFrame();
    Graphics_Platform_RefreshDeviceState();
    Graphics_ApplyScreenDrawSettings(&Live2DSystem.SavedDrawSettings);
    return 0;
}

// Model matrix (fit to view), then the rotation, the scale and the translation.
int Live2DRenderModel(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    K_CubismModel* canvas = model->ModelDriver->GetModel();
    float cw = canvas->GetCanvasWidthPixel(), ch = canvas->GetCanvasHeightPixel(), ppu = canvas->GetPixelsPerUnit();
    Live2DSystem.DrawingModel = handle;
    K_CubismMatrix44* matrix = Live2DFramework_CreateMatrix();
    if (matrix != nullptr) {
        int width, height;
        DrawTargetSize(&width, &height);
        float w = float(width), h = float(height > 0 ? height : 1);
        float* m = matrix->GetArray();
        if (!Live2DSystem.FitToViewOff) {
            m[0] = model->ScaleX;
            m[5] = model->ScaleY * (w / h);
        } else {
            m[0] = model->ScaleX * ppu / w * 2;
            m[5] = model->ScaleY * ppu / w * 2 * (w / h);
        }
        float d = Live2DSystem.YUpOff ? -1.0f : 1.0f;
        if (!Live2DSystem.CenterOriginOff) {
            m[12] = model->X / w * 2;
            m[13] = d * model->Y / h * 2;
        } else {
            m[12] = (model->X - (w - cw) / 2) / w * 2;
            m[13] = d * (model->Y - (h - ch) / 2) / h * 2;
        }
        float a = -model->Rotation, c = std::cos(a), s = std::sin(a);
        K_CubismMatrix44 rotation;
        float* r = rotation.GetArray();
        r[0] = c;
        r[1] = s;
        r[4] = -s;
        r[5] = c;
        matrix->MultiplyByMatrix(rotation);
        model->ModelDriver->Render(matrix, !Live2DSystem.FitToViewOff);
        Live2DFramework_DeleteMatrix(matrix);
    }
    Live2DSystem.DrawingModel = 0;
    return 0;
}

// ---- Per model --------------------------------------------------------------

int Live2DUpdateModel(int handle, float seconds)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    model->ModelDriver->UpdateFrame(seconds);
    return 0;
}

int Live2DSetModelPosition(int handle, float x, float y)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    model->X = x;
    model->Y = y;
    return 0;
}

int Live2DSetModelScale(int handle, float scaleX, float scaleY)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    model->ScaleX = scaleX;
    model->ScaleY = scaleY;
    return 0;
}

int Live2DSetModelRotation(int handle, float radians)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    model->Rotation = radians;
    return 0;
}

float Live2DGetCanvasWidth(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    return model != nullptr ? model->ModelDriver->GetModel()->GetCanvasWidthPixel() : -1.0f;
}

float Live2DGetCanvasHeight(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    return model != nullptr ? model->ModelDriver->GetModel()->GetCanvasHeightPixel() : -1.0f;
}

int Live2DGetParameterCount(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    return model != nullptr ? model->ModelDriver->GetModel()->GetParameterCount() : -1;
}

// Ids are looked up, never added.
float Live2DGetParameterValueW(int handle, const wchar_t* id)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    char name[UTF8_NAME_BYTES];
    if (model == nullptr || !Utf8Name(id, name)) return -1.0f;
    K_CubismModel* core = model->ModelDriver->GetModel();
    int index = core->GetParameterIndex(Live2DSystem.IdRegistry->Find(name));
    return index >= 0 ? core->GetParameterValue(index) : -1.0f;
}

int Live2DSetParameterValueW(int handle, const wchar_t* id, float value)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    char name[UTF8_NAME_BYTES];
    if (model == nullptr || !Utf8Name(id, name)) return -1;
    int index = model->ModelDriver->GetModel()->GetParameterIndex(Live2DSystem.IdRegistry->Find(name));
    if (index < 0) return -1;
    model->ModelDriver->SetParameterOverride(index, value);
    return 0;
}

int Live2DStartMotionW(int handle, const wchar_t* group, int index)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    char name[UTF8_NAME_BYTES];
    if (model == nullptr || !Utf8Name(group, name)) return -1;
    if (model->ModelDriver->PlayMotion(name, index, 3) < 0) {
        model->LastMotionIndex = -1;
        return -1;
    }
    model->LastMotionIndex = index;
    return 0;
}

int Live2DGetLastMotionIndex(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    return model != nullptr ? model->LastMotionIndex : -1;
}

int Live2DIsMotionFinished(int handle)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr) return -1;
    return model->ModelDriver->GetMotionManager()->IsFinished() ? 1 : 0;
}

int Live2DSetExpressionW(int handle, const wchar_t* id)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr || id == nullptr) return -1;
    model->ModelDriver->ApplyExpression(id);
    return 0;
}

// The point goes back through the drawing's own mapping: translation, scale
// and rotation (with their signs, centre and fit terms), then the model matrix.
int Live2DIsAreaHitW(int handle, const wchar_t* area, float x, float y)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    char name[UTF8_NAME_BYTES];
    if (model == nullptr || !Utf8Name(area, name)) return -1;
    int width, height;
    DrawTargetSize(&width, &height);
    if (width <= 0 || height <= 0) return 0;
    K_CubismModel* canvas = model->ModelDriver->GetModel();
    float w = float(width), h = float(height);
    float cw = canvas->GetCanvasWidthPixel(), ch = canvas->GetCanvasHeightPixel(), ppu = canvas->GetPixelsPerUnit();
    float d = Live2DSystem.YUpOff ? -1.0f : 1.0f;
    float tx = Live2DSystem.CenterOriginOff ? (model->X - (w - cw) / 2) / w * 2 : model->X / w * 2;
    float ty = d * (Live2DSystem.CenterOriginOff ? (model->Y - (h - ch) / 2) / h * 2 : model->Y / h * 2);
    float sx = Live2DSystem.FitToViewOff ? model->ScaleX * ppu / w * 2 : model->ScaleX;
    float sy = (Live2DSystem.FitToViewOff ? model->ScaleY * ppu / w * 2 : model->ScaleY) * (w / h);
    if (sx == 0 || sy == 0) return 0;
    // Pixels (y down) to view space (y up), then undo translation and scale.
    float vx = (x + 0.5f) / w * 2 - 1, vy = 1 - (y + 0.5f) / h * 2;
    float rx = (vx - tx) / sx, ry = (vy - ty) / sy;
    // The drawing turned by -Rotation (clockwise on the screen); turn back.
    float c = std::cos(model->Rotation), s = std::sin(model->Rotation);
    float mx = c * rx - s * ry, my = s * rx + c * ry;
    if (Live2DSystem.FitToViewOff) {
        // Without the model matrix the points are the canvas's own units.
        K_CubismModelMatrix* matrix = model->ModelDriver->GetModelMatrix();
        mx = matrix->TransformX(mx);
        my = matrix->TransformY(my);
    }
    return model->ModelDriver->HitTestArea(name, mx, my) ? 1 : 0;
}

} // namespace Harvo

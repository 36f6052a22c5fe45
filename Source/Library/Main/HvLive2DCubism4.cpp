// Live2D models: the module state, start-up (handle type, id registry, core,
// shader archive) and shut-down, the module settings, loading a model into a
// handle (at once or on a loader thread), drawing it into the current draw
// target, and the per-model functions.
// Calls: HvASyncLoad, HvGraphicsDraw2D, HvGraphicsGraph, HvGraphicsScreen,
// HvHandle, HvLive2DFrameworkModel, HvLive2DFrameworkMotion,
// HvLive2DModelDriver, HvLive2DRenderer, HvPath, HvSystem,
// HvUseCLibLive2DCubism4, Windows/HvGraphicsWin, Windows/HvLive2DCoreWin.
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

// Maps integer handles to model blocks and forwards nearly all of the public functions to the
// driver that a block owns. Those functions reach the block through LoadedModel, which first waits
// for a pending load, and they return a failure value (-1 or null) when there is no loaded driver.
// Names arrive as narrow, counted or wide text; the first two forms are widened and passed to the
// wide form, which for most names converts to UTF-8 for the setting and the id registry. Text
// going out is converted once and kept in a list, which owns it. Live2DModel_StartSystem must
// succeed before a model is opened, and Live2DRenderBegin and Live2DRenderEnd bracket the
// Live2DRenderModel calls.
LIVE2D_SYSTEM_STATE Live2DSystem;

namespace {

// Both limits count wchar_t units with the terminator included, whereas the File_ functions below
// are given buffer sizes in bytes.
const int PATH_UNITS = 1024;
const int NAME_UNITS = 256;

// Tests the type before the cast, so a handle of another kind gives null. It neither waits for a
// load nor looks at the driver, which is why closing a model uses it instead of LoadedModel.
LIVE2D_MODEL_HANDLE* LookupModel(int handle)
{
    if (!Handle_HasType(handle, LIVE2D_MODEL_HANDLE_TYPE)) return nullptr;
    return reinterpret_cast<LIVE2D_MODEL_HANDLE*>(Handle_IsValid(handle));
}

// The handle's block after its pending load, with a loaded driver; null otherwise.
LIVE2D_MODEL_HANDLE* LoadedModel(int handle)
{
    // Tested before the wait, so that only a handle of this type is ever waited for.
    if (LookupModel(handle) == nullptr) return nullptr;
    Handle_WaitAsyncLoad(handle);
    // Looked up a second time because a load that fails deletes its handle: the block found before
    // the wait may be gone by now.
    LIVE2D_MODEL_HANDLE* model = LookupModel(handle);
    if (model == nullptr || model->ModelDriver == nullptr || model->ModelDriver->GetModel() == nullptr) return nullptr;
    return model;
}

// The sizes start at zero, so a query that writes nothing leaves 0 by 0, and callers that divide
// by them have to allow for that.
void DrawTargetSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    QueryGraphSize(GetDrawTargetScreen(), width, height);
}

// Whether the folder (with its back slash) and the file name of the path fit the load's buffers: a cut
// name or folder names another file, which the load must not open in its place.
bool SplitFits(const wchar_t* path)
{
    // For C:\m\a.json the length is 11 and the last separator is at 4, so nameStart is 5 and the
    // name has 6 units. A drive colon counts as a separator too, so the name in C:a.json starts
    // after it.
    size_t length = wcslen(path), nameStart = 0;
    for (size_t i = 0; i < length; i++) {
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') nameStart = i + 1;
    }
    // The folder is counted without its closing separator. The 2 added below makes room for the
    // back slash and the terminator: the 4 units of C:\m need 6 in the buffer. The name's strict
    // comparison leaves one unit for its own terminator.
    size_t folder = nameStart == 0 ? 0 : nameStart - 1;
    return length - nameStart < size_t(NAME_UNITS) && folder + 2 < size_t(PATH_UNITS);
}

// The setting's own names are read below its folder (the driver refuses absolute ones).
int Live2DModel_OpenBase(int handle, const wchar_t* path, int onLoaderThread)
{
    // On the loader thread this call is itself the pending load, so waiting there would mean
    // waiting for itself.
    if (!onLoaderThread) Handle_WaitAsyncLoad(handle);
    LIVE2D_MODEL_HANDLE* model = LookupModel(handle);
    if (model == nullptr) return -1;
    // The driver goes into the block at once and not after the load. On a later failure nothing
    // has to be freed here, because deleting the handle runs Live2DModel_TerminateHandle, which
    // deletes the driver.
    model->ModelDriver = Live2DFramework_CreateModel();
    if (model->ModelDriver == nullptr) return -1;
    wchar_t name[NAME_UNITS];
    wchar_t folder[PATH_UNITS];
    // The size given for the folder is two units short of the buffer, which keeps room for the
    // back slash appended next.
    if (File_SplitPathW(path, name, sizeof(name), folder, sizeof(folder) - 2 * sizeof(wchar_t)) < 0) return -1;
    File_AppendBackslashW(folder, sizeof(folder));
    // SplitFits comes first in the condition, so a path that was cut never reaches
    // LoadFromSettingFile.
    if (SplitFits(path) && model->ModelDriver->LoadFromSettingFile(folder, name, onLoaderThread)) return 0;
    Log_AddFormatW(L"Live2D Error : モデルファイル %ls の読み込みに失敗しました", folder);
    return -1;
}

// Runs the queued load. The parameters must be read in the order in which
// Live2DModel_Open_Dispatch put them, the handle and then the path, because one cursor moves
// through the area.
void Live2DModel_Open_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    // A load can fail after its model exists: the end of the load and the deletion are one step, so a
    // call waiting for the load never gets a driver that is being deleted.
    Handle_EndPendingAsyncLoad(handle, Live2DModel_OpenBase(handle, path, 1));
}

// Creates the handle first and loads into it second, at once or through the queue. In the queued
// case the returned handle says only that the request was accepted; a load that fails later shows
// up as a handle the other functions reject.
int Live2DModel_Open_Dispatch(const wchar_t* path, int async)
{
    if (!Live2DSystem.Started || path == nullptr) return -1;
    int handle = Handle_Create(LIVE2D_MODEL_HANDLE_TYPE, 0, -1);
    if (handle < 0) return -1;
    wchar_t absolute[PATH_UNITS];
    // The path is made absolute on the calling thread, so a change of the current directory before
    // the queued load runs does not alter which file is opened.
    if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    if (async) {
        int queued = Handle_QueueAsyncRequest(handle, Live2DModel_Open_ASyncCallback, [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, handle);
            AsyncLoad_PutStringW(area, cursor, absolute);
        });
        if (queued == 0) return handle;
    } else if (Live2DModel_OpenBase(handle, absolute, 0) == 0) {
        return handle;
    }
    // Reached when the request could not be queued or the immediate load failed. Deleting the
    // handle also releases a driver that was created before the failure.
    Handle_Delete(handle);
    return -1;
}

// The state fields hold the opposite of the public flag: a flag of 1, or any other nonzero value,
// stores 0, and a flag of 0 stores 1. Code that reads an Off field therefore sees zero while the
// feature is on.
int SetFlag(int* target, int flag)
{
    *target = flag == 0 ? 1 : 0;
    return 0;
}

} // namespace

// A repeated call returns 0 and changes nothing. The handle type is registered before the steps
// that can fail, and Live2DModel_EndSystem checks for that registration when it undoes a partial
// start.
int Live2DModel_StartSystem()
{
    if (Live2DSystem.Started) return 0;
    Handle_RegisterType(LIVE2D_MODEL_HANDLE_TYPE, sizeof(LIVE2D_MODEL_HANDLE), LIVE2D_MAX_MODELS,
                        Live2DModel_InitHandle, Live2DModel_TerminateHandle, nullptr, L"Live2DModel");
    Live2DSystem.IdRegistry = Live2DFramework_CreateIdRegistry();
    // The core is started only once the registry exists, since the condition stops at the first
    // failure.
    if (Live2DSystem.IdRegistry == nullptr || Live2DCore_Start() != 0) {
        Live2DModel_EndSystem();
        return -1;
    }
    // Set last, so that opening and drawing are refused until every part is in place.
    Live2DSystem.Started = 1;
    return 0;
}

// Also undoes a start-up that failed part-way.
int Live2DModel_EndSystem()
{
    if (HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered) {
        // The models go first, while the core, the id registry and the shared renderer objects
        // still exist. Deleting a handle deletes its driver, which would otherwise outlive the
        // things it was built on.
        Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
        Handle_UnregisterType(LIVE2D_MODEL_HANDLE_TYPE);
    }
    Live2DCore_End();
    Live2DFramework_DeleteIdRegistry(Live2DSystem.IdRegistry);
    Live2DSystem.IdRegistry = nullptr;
    // This list finds its texts by the address of the id string, so it is dropped along with the
    // registry. Otherwise an id placed later at a reused address could match an old text.
    Live2DModel_FreeTexts(&Live2DSystem.IdTexts);
    Live2DRenderer_ReleaseShared();
    Live2DModel_CloseShaderArchive();
    Live2DSystem.Started = 0;
    return 0;
}

// Returns 0 even when no model is open; -1 means only that the handle type is not registered, as
// before start-up or after shut-down.
int Live2DCloseAllModels()
{
    if (!HandleTypes[LIVE2D_MODEL_HANDLE_TYPE].Registered) return -1;
    Handle_DeleteAll(LIVE2D_MODEL_HANDLE_TYPE, nullptr);
    return 0;
}

// Works for a handle whose driver is not there yet, because only the type and the validity of the
// handle are tested. Texts handed out from the model's own list die with it.
int Live2DCloseModel(int model)
{
    if (LookupModel(model) == nullptr) return -1;
    return Handle_Delete(model);
}

// Gives a new block a neutral placement: no offset, scale 1 and no rotation. The null driver is
// what makes LoadedModel reject the handle until a load has stored one, and a motion index of -1
// means that no motion has been started.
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
    model->Texts = {};
}

// Also runs for a handle whose load never got as far as creating a driver, so ModelDriver may be
// null here. The texts that SettingEntry, SettingFile and MotionText returned for this model are
// freed as well, so callers must not use them after the model is closed.
int Live2DModel_TerminateHandle(HANDLE_HEADER* block)
{
    LIVE2D_MODEL_HANDLE* model = reinterpret_cast<LIVE2D_MODEL_HANDLE*>(block);
    Live2DFramework_DeleteModel(model->ModelDriver);
    model->ModelDriver = nullptr;
    Live2DModel_FreeTexts(&model->Texts);
    return 0;
}

// ---- Settings ---------------------------------------------------------------

int Live2DSetCoreLibraryFileW(const wchar_t* path)
{
    if (path == nullptr) return -1;
    size_t length = wcslen(path);
    // A path of exactly LIVE2D_CORE_PATH_UNITS units is already too long, because the terminator
    // needs a place. A refused path leaves the earlier setting as it was.
    if (length >= size_t(LIVE2D_CORE_PATH_UNITS)) return -1;
    // The added 1 copies the terminator, so no remainder of a longer earlier path can show
    // through.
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

// Another name for Live2DSetCoreLibraryFile: both write the same setting, so the later call wins.
int Live2DSetCoreLibraryFile2(const char* path)
{
    return Live2DSetCoreLibraryFile(path);
}

int Live2DSetCoreLibraryFile2Len(const char* path, size_t length)
{
    return Live2DSetCoreLibraryFileLen(path, length);
}

// With the flag on, a model position is an offset in pixels from the centre of the draw target.
// With it off, the position places the corner of the canvas instead.
int Live2DSetCenterOriginFlag(int flag)
{
    return SetFlag(&Live2DSystem.CenterOriginOff, flag);
}

// With the flag off, one model unit covers the canvas's pixels per unit at scale 1, whatever the
// size of the target.
int Live2DSetFitToViewFlag(int flag)
{
    return SetFlag(&Live2DSystem.FitToViewOff, flag);
}

// Chooses the direction of a model's Y position only; the picture itself is not flipped.
int Live2DSetYUpFlag(int flag)
{
    return SetFlag(&Live2DSystem.YUpOff, flag);
}

int Live2DSetUserShader(int index, int shader)
{
    // Valid indices run from 0 to LIVE2D_USER_SHADER_COUNT - 1. The shader value is stored as
    // given, with no test here.
    if (index < 0 || index >= LIVE2D_USER_SHADER_COUNT) return -1;
    Live2DSystem.UserShaders[index] = shader;
    return 0;
}

// There is one callback for the whole module, not one per model, so a later call replaces both the
// function and its data.
int Live2DSetAppCallback(void (*callback)(int model, int textureIndex, int64_t data), int64_t data)
{
    Live2DSystem.AppCallback = callback;
    Live2DSystem.AppCallbackData = data;
    return 0;
}

// ---- Loading ----------------------------------------------------------------

int Live2DOpenModelW(const wchar_t* path)
{
    // The asynchronous flag is read on every call, so changing it affects later opens and not
    // loads already queued.
    return Live2DModel_Open_Dispatch(path, System_GetAsyncLoadFlag());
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
    // Captured before the renderer touches anything, for Live2DRenderEnd to put back. There is a
    // single place to save to, so a second begin before the end would overwrite the caller's
    // settings.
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
    // The device state is refreshed before the saved settings are applied, so that they go onto a
    // refreshed state and not onto what the model drawing left behind.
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
    // Names the model being drawn for as long as the render call lasts; it is set back to 0 below.
    Live2DSystem.DrawingModel = handle;
    K_CubismMatrix44* matrix = Live2DFramework_CreateMatrix();
    if (matrix != nullptr) {
        int width, height;
        DrawTargetSize(&width, &height);
        // A height of 0 becomes 1, which keeps the divisions by h finite.
        float w = float(width), h = float(height > 0 ? height : 1);
        float* m = matrix->GetArray();
        // Clip space spans 2 across both the width and the height, so the vertical scale carries w
        // / h to keep the model's proportions on a target that is not square.
        if (!Live2DSystem.FitToViewOff) {
            m[0] = model->ScaleX;
            m[5] = model->ScaleY * (w / h);
        } else {
            // Turns model units into pixels. With ppu 64 on a 1280 by 720 target at scale 1, m[0]
            // is 64 / 1280 * 2 = 0.1 and m[5] is 0.1 * 1280 / 720, about 0.178. Over half the
            // width (640) and half the height (360), both come to 64 pixels for one unit.
            m[0] = model->ScaleX * ppu / w * 2;
            m[5] = model->ScaleY * ppu / w * 2 * (w / h);
        }
        // Clip space has y pointing up, so a position that counts downwards needs its sign turned.
        float d = Live2DSystem.YUpOff ? -1.0f : 1.0f;
        if (!Live2DSystem.CenterOriginOff) {
            // An offset of half the target's width gives 1, which is the right edge: 640 / 1280 *
            // 2.
            m[12] = model->X / w * 2;
            m[13] = d * model->Y / h * 2;
        } else {
            // Shifts the origin so that position 0 puts the canvas against the edge of the target.
            // With w 1280 and cw 400, an X of 0 gives -440 / 1280 * 2 = -0.6875, which is pixel
            // 200: the canvas centre, half a canvas in from the left. An X of 440 centres it.
            m[12] = (model->X - (w - cw) / 2) / w * 2;
            m[13] = d * (model->Y - (h - ch) / 2) / h * 2;
        }
        // The angle is negated so that a positive rotation turns clockwise on the screen. For a
        // quarter turn c is 0 and s is -1, which takes the point (1, 0) to (0, -1), from the right
        // to the bottom.
        float a = -model->Rotation, c = std::cos(a), s = std::sin(a);
        K_CubismMatrix44 rotation;
        float* r = rotation.GetArray();
        r[0] = c;
        r[1] = s;
        r[4] = -s;
        r[5] = c;
        // The rotation acts on the points before the scale and the translation do. Turning them
        // after the scale, which contains w / h, would skew the model on a target that is not
        // square. Live2DIsAreaHitW undoes the steps in the reverse order.
        matrix->MultiplyByMatrix(rotation);
        // The second argument is true while fit to view is on, the case in which the model matrix
        // takes part in the mapping.
        model->ModelDriver->Render(matrix, !Live2DSystem.FitToViewOff);
        Live2DFramework_DeleteMatrix(matrix);
    }
    Live2DSystem.DrawingModel = 0;
    return 0;
}

// ---- Per model --------------------------------------------------------------

namespace {

const size_t UTF8_STACK_BYTES = 512;
const size_t LEN_FORM_UNITS = 0x3FFFFFFF;

// The text of utf8 in the application's code from the list, converted and added on first request.
const char* KeptText(LIVE2D_TEXTS* texts, const char* utf8)
{
    // An entry is found by the address of the source and the character code, not by comparing
    // contents, so the source must stay in place for as long as the list does. After a change of
    // the application's code the same source gets a second entry, and pointers handed out earlier
    // stay valid.
    if (utf8 == nullptr) return nullptr;
    int code = CharCode_GetCharCode();
    for (int i = 0; i < texts->Count; i++) {
        if (texts->Items[i].Source == utf8 && texts->Items[i].Code == code) return texts->Items[i].Text;
    }
    if (texts->Count == texts->Capacity) {
        // The capacity goes 0, 8, 16, 32. Only the array of entries can move when it grows; each
        // text is a block of its own, so pointers already returned are not affected.
        int capacity = texts->Capacity < 8 ? 8 : texts->Capacity * 2;
        void* items = Memory_Realloc(texts->Items, sizeof(LIVE2D_TEXT) * size_t(capacity), HV_HERE);
        // The list has not been changed at this point, so running out of memory costs only this
        // one text.
        if (items == nullptr) return nullptr;
        texts->Items = static_cast<LIVE2D_TEXT*>(items);
        texts->Capacity = capacity;
    }
    // The first conversion has no destination and only measures; the second one, below, writes.
    int bytes = CharCode_ConvertString(utf8, -1, CHAR_CODE_UTF8, nullptr, 0, code);
    if (bytes <= 0) return nullptr;
    // Room for a terminator of any unit size.
    size_t size = size_t(bytes) + 4;
    char* text = static_cast<char*>(Memory_AllocZero(size, HV_HERE));
    if (text == nullptr) return nullptr;
    CharCode_ConvertString(utf8, -1, CHAR_CODE_UTF8, text, size, code);
    // The entry is added only after its text exists, so a failure above never leaves a half-filled
    // entry in the list.
    texts->Items[texts->Count++] = {utf8, code, text};
    return text;
}

// Ids go into the module's list and not into a model's, so the returned text outlives the model
// and is freed by Live2DModel_EndSystem.
const char* IdText(K_CubismIdHandle id)
{
    return id != nullptr ? KeptText(&Live2DSystem.IdTexts, id->GetString().GetRawString()) : nullptr;
}

// R read from the handle's loaded model, or the failure value.
template <typename R, typename READ>
R ReadModel(int handle, R failure, READ read)
{
    // Every read waits here for a load in progress, so even a simple getter can block. The type of
    // the failure value decides R, which is why callers write -1.0f for floats and cast their null
    // pointers.
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    return model != nullptr ? read(model) : failure;
}

// The setting's text in the application's code, or null when index is outside 0 to count - 1.
template <typename ENTRY>
const char* SettingEntry(int handle, int index, int (K_ICubismModelSetting::*count)(), ENTRY entry)
{
    return ReadModel(handle, static_cast<const char*>(nullptr), [&](LIVE2D_MODEL_HANDLE* model) -> const char* {
        K_ICubismModelSetting* setting = model->ModelDriver->GetSetting();
        // The range is tested before the entry function is called, so that function never sees an
        // index outside the list.
        if (index < 0 || index >= (setting->*count)()) return nullptr;
        return KeptText(&model->Texts, (setting->*entry)(index));
    });
}

// The id of a setting group entry (eye blink, lip sync), or null outside the group or without it.
const char* SettingGroupId(int handle, int index, const char* group, int (K_ICubismModelSetting::*count)(),
                           K_CubismIdHandle (K_ICubismModelSetting::*entry)(int))
{
    return ReadModel(handle, static_cast<const char*>(nullptr), [&](LIVE2D_MODEL_HANDLE* model) -> const char* {
        K_ICubismModelSetting* setting = model->ModelDriver->GetSetting();
        // The group is looked for first, so a setting without it is never asked for a count or an
        // entry.
        if (!setting->HasParameterGroup(group) || index < 0 || index >= (setting->*count)()) return nullptr;
        return IdText((setting->*entry)(index));
    });
}

int SettingCount(int handle, int (K_ICubismModelSetting::*count)())
{
    return ReadModel(handle, -1, [&](LIVE2D_MODEL_HANDLE* model) { return (model->ModelDriver->GetSetting()->*count)(); });
}

const char* SettingFile(int handle, const char* (K_ICubismModelSetting::*file)())
{
    return ReadModel(handle, static_cast<const char*>(nullptr), [&](LIVE2D_MODEL_HANDLE* model) {
        return KeptText(&model->Texts, (model->ModelDriver->GetSetting()->*file)());
    });
}

// A wide name as UTF-8 for the setting and the id registry: on the stack up to 512 bytes, else in a block.
template <typename R, typename CALL>
R WithUtf8(const wchar_t* name, R failure, CALL call)
{
    int needed = CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), nullptr, 0, CHAR_CODE_UTF8);
    if (needed <= 0) return failure;
    char stack[UTF8_STACK_BYTES];
    // A text of 512 bytes still uses the stack, one of 513 gets a block. The comparison below with
    // the stack's address tells which of the two has to be freed.
    char* utf8 = size_t(needed) <= sizeof(stack) ? stack : static_cast<char*>(Memory_Alloc(size_t(needed), HV_HERE));
    if (utf8 == nullptr) return failure;
    CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), utf8, size_t(needed), CHAR_CODE_UTF8);
    // The UTF-8 text lives only until this function returns, so the call may return a value but
    // must not keep the pointer.
    R result = call(static_cast<const char*>(utf8));
    if (utf8 != stack) Memory_Free(utf8);
    return result;
}

// R read from the loaded model with a name as UTF-8; null names and handles give the failure value.
template <typename R, typename READ>
R ReadModelByName(int handle, const wchar_t* name, R failure, READ read)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr || name == nullptr) return failure;
    return WithUtf8(name, failure, [&](const char* utf8) { return read(model, utf8); });
}

// The narrow and Len forms: the name in UTF-16 for the wide form.
template <typename R, typename CALL>
R WithWideName(const char* name, int length, int isLen, R failure, CALL call)
{
    // The conversion helper hands back only an int, so a result of type R leaves the lambda
    // through this captured variable. The lambda itself returns 0, which leaves a negative value
    // to mean that the conversion failed.
    R result = failure;
    int converted = CharCode_CallWithConverted(name, length, isLen, [&](const wchar_t* wide) {
        result = call(wide);
        return 0;
    });
    return converted < 0 ? failure : result;
}

template <typename R, typename CALL>
R WithWideName(const char* name, R failure, CALL call)
{
    return WithWideName(name, 0, 0, failure, call);
}

template <typename R, typename CALL>
R WithWideNameLen(const char* name, size_t length, R failure, CALL call)
{
    // The limit lies below the largest 32-bit int, so the cast that follows cannot turn a huge
    // size_t into a negative or shortened length.
    if (length > LEN_FORM_UNITS) return failure;
    return WithWideName(name, int(length), 1, failure, call);
}

// A motion entry's text: empty for a group the setting lacks, null for an index outside the group.
const char* MotionText(int handle, const wchar_t* group, int index,
                       const char* (K_ICubismModelSetting::*text)(const char*, int))
{
    return ReadModelByName(handle, group, static_cast<const char*>(nullptr),
                           [&](LIVE2D_MODEL_HANDLE* model, const char* name) -> const char* {
                               K_ICubismModelSetting* setting = model->ModelDriver->GetSetting();
                               int count = setting->GetMotionCount(name);
                               // In a group with 2 motions an index of 2 or -1 gives null. With a
                               // count of 0 the index is not tested, and the setting's own answer
                               // is passed on.
                               if (count > 0 && (index < 0 || index >= count)) return nullptr;
                               return KeptText(&model->Texts, (setting->*text)(name, index));
                           });
}

float MotionFade(int handle, const wchar_t* group, int index, float (K_ICubismModelSetting::*fade)(const char*, int))
{
    return ReadModelByName(handle, group, -1.0f, [&](LIVE2D_MODEL_HANDLE* model, const char* name) {
        return (model->ModelDriver->GetSetting()->*fade)(name, index);
    });
}

// The model's parameter index for an id never added to the registry by the lookup, or -1.
int ParameterIndex(LIVE2D_MODEL_HANDLE* model, const char* name)
{
    return model->ModelDriver->GetModel()->GetParameterIndex(Live2DSystem.IdRegistry->Find(name));
}

} // namespace

// Frees each text and then the array, and leaves an empty list that can be filled again. Every
// pointer KeptText returned from this list is invalid afterwards.
void Live2DModel_FreeTexts(LIVE2D_TEXTS* texts)
{
    for (int i = 0; i < texts->Count; i++) Memory_Free(texts->Items[i].Text);
    Memory_Free(texts->Items);
    *texts = {};
}

int Live2DUpdateModel(int handle, float seconds)
{
    return ReadModel(handle, -1, [&](LIVE2D_MODEL_HANDLE* model) {
        model->ModelDriver->UpdateFrame(seconds);
        return 0;
    });
}

// Only stores the values. Live2DRenderModel and Live2DIsAreaHitW read them when they are called,
// so a hit test between a move and the next drawing already uses the new place.
int Live2DSetModelPosition(int handle, float x, float y)
{
    return ReadModel(handle, -1, [&](LIVE2D_MODEL_HANDLE* model) {
        model->X = x;
        model->Y = y;
        return 0;
    });
}

// A scale of 0 on either axis is accepted, and the hit test then reports no hit.
int Live2DSetModelScale(int handle, float scaleX, float scaleY)
{
    return ReadModel(handle, -1, [&](LIVE2D_MODEL_HANDLE* model) {
        model->ScaleX = scaleX;
        model->ScaleY = scaleY;
        return 0;
    });
}

// A positive angle turns the model clockwise on the screen; the value is kept as given, without
// being reduced to one turn.
int Live2DSetModelRotation(int handle, float radians)
{
    return ReadModel(handle, -1, [&](LIVE2D_MODEL_HANDLE* model) {
        model->Rotation = radians;
        return 0;
    });
}

// This is the model's own canvas size in pixels; the scale set on the handle is not applied to it.
float Live2DGetCanvasWidth(int handle)
{
    return ReadModel(handle, -1.0f, [](LIVE2D_MODEL_HANDLE* m) { return m->ModelDriver->GetModel()->GetCanvasWidthPixel(); });
}

float Live2DGetCanvasHeight(int handle)
{
    return ReadModel(handle, -1.0f, [](LIVE2D_MODEL_HANDLE* m) { return m->ModelDriver->GetModel()->GetCanvasHeightPixel(); });
}

int Live2DGetParameterCount(int handle)
{
    return ReadModel(handle, -1, [](LIVE2D_MODEL_HANDLE* m) { return m->ModelDriver->GetModel()->GetParameterCount(); });
}

const char* Live2DGetParameterId(int handle, int index)
{
    return ReadModel(handle, static_cast<const char*>(nullptr), [&](LIVE2D_MODEL_HANDLE* model) -> const char* {
        K_CubismModel* core = model->ModelDriver->GetModel();
        // The upper limit is the count of the loaded model, so an index that is valid for one
        // model may give null for another.
        return index >= 0 && index < core->GetParameterCount() ? IdText(core->GetParameterId(index)) : nullptr;
    });
}

// Ids are looked up, never added.
float Live2DGetParameterValueW(int handle, const wchar_t* id)
{
    return ReadModelByName(handle, id, -1.0f, [](LIVE2D_MODEL_HANDLE* model, const char* name) {
        int index = ParameterIndex(model, name);
        // An unknown id gives the same -1 as a bad handle or a null name.
        return index >= 0 ? model->ModelDriver->GetModel()->GetParameterValue(index) : -1.0f;
    });
}

// The id becomes UTF-16 here and UTF-8 inside the wide form, which is also where the handle is
// tested. The other narrow and Len forms work the same way.
float Live2DGetParameterValue(int handle, const char* id)
{
    return WithWideName(id, -1.0f, [&](const wchar_t* wide) { return Live2DGetParameterValueW(handle, wide); });
}

float Live2DGetParameterValueLen(int handle, const char* id, size_t length)
{
    return WithWideNameLen(id, length, -1.0f, [&](const wchar_t* wide) { return Live2DGetParameterValueW(handle, wide); });
}

// 0 also for an id the model does not have (nothing is fixed then).
int Live2DSetParameterValueW(int handle, const wchar_t* id, float value)
{
    return ReadModelByName(handle, id, -1, [&](LIVE2D_MODEL_HANDLE* model, const char* name) {
        int index = ParameterIndex(model, name);
        if (index >= 0) model->ModelDriver->SetParameterOverride(index, value);
        return 0;
    });
}

int Live2DSetParameterValue(int handle, const char* id, float value)
{
    return WithWideName(id, -1, [&](const wchar_t* wide) { return Live2DSetParameterValueW(handle, wide, value); });
}

int Live2DSetParameterValueLen(int handle, const char* id, size_t length, float value)
{
    return WithWideNameLen(id, length, -1, [&](const wchar_t* wide) { return Live2DSetParameterValueW(handle, wide, value); });
}

int Live2DGetExpressionCount(int handle)
{
    return SettingCount(handle, &K_ICubismModelSetting::GetExpressionCount);
}

const char* Live2DGetExpressionName(int handle, int index)
{
    return SettingEntry(handle, index, &K_ICubismModelSetting::GetExpressionCount,
                        &K_ICubismModelSetting::GetExpressionName);
}

const char* Live2DGetExpressionFileName(int handle, int index)
{
    return SettingEntry(handle, index, &K_ICubismModelSetting::GetExpressionCount,
                        &K_ICubismModelSetting::GetExpressionFileName);
}

// The id is matched as UTF-16 against the driver's expressions; an unknown one starts nothing.
int Live2DSetExpressionW(int handle, const wchar_t* id)
{
    LIVE2D_MODEL_HANDLE* model = LoadedModel(handle);
    if (model == nullptr || id == nullptr) return -1;
    model->ModelDriver->ApplyExpression(id);
    return 0;
}

int Live2DSetExpression(int handle, const char* id)
{
    return WithWideName(id, -1, [&](const wchar_t* wide) { return Live2DSetExpressionW(handle, wide); });
}

int Live2DSetExpressionLen(int handle, const char* id, size_t length)
{
    return WithWideNameLen(id, length, -1, [&](const wchar_t* wide) { return Live2DSetExpressionW(handle, wide); });
}

int Live2DGetMotionGroupCount(int handle)
{
    return SettingCount(handle, &K_ICubismModelSetting::GetMotionGroupCount);
}

const char* Live2DGetMotionGroupName(int handle, int index)
{
    return SettingEntry(handle, index, &K_ICubismModelSetting::GetMotionGroupCount,
                        &K_ICubismModelSetting::GetMotionGroupName);
}

int Live2DGetMotionCountW(int handle, const wchar_t* group)
{
    return ReadModelByName(handle, group, -1, [](LIVE2D_MODEL_HANDLE* model, const char* name) {
        return model->ModelDriver->GetSetting()->GetMotionCount(name);
    });
}

int Live2DGetMotionCount(int handle, const char* group)
{
    return WithWideName(group, -1, [&](const wchar_t* wide) { return Live2DGetMotionCountW(handle, wide); });
}

int Live2DGetMotionCountLen(int handle, const char* group, size_t length)
{
    return WithWideNameLen(group, length, -1, [&](const wchar_t* wide) { return Live2DGetMotionCountW(handle, wide); });
}

const char* Live2DGetMotionFileNameW(int handle, const wchar_t* group, int index)
{
    return MotionText(handle, group, index, &K_ICubismModelSetting::GetMotionFileName);
}

const char* Live2DGetMotionFileName(int handle, const char* group, int index)
{
    return WithWideName(group, static_cast<const char*>(nullptr),
                        [&](const wchar_t* wide) { return Live2DGetMotionFileNameW(handle, wide, index); });
}

const char* Live2DGetMotionFileNameLen(int handle, const char* group, size_t length, int index)
{
    return WithWideNameLen(group, length, static_cast<const char*>(nullptr),
                           [&](const wchar_t* wide) { return Live2DGetMotionFileNameW(handle, wide, index); });
}

const char* Live2DGetMotionSoundFileNameW(int handle, const wchar_t* group, int index)
{
    return MotionText(handle, group, index, &K_ICubismModelSetting::GetMotionSoundFileName);
}

const char* Live2DGetMotionSoundFileName(int handle, const char* group, int index)
{
    return WithWideName(group, static_cast<const char*>(nullptr),
                        [&](const wchar_t* wide) { return Live2DGetMotionSoundFileNameW(handle, wide, index); });
}

const char* Live2DGetMotionSoundFileNameLen(int handle, const char* group, size_t length, int index)
{
    return WithWideNameLen(group, length, static_cast<const char*>(nullptr),
                           [&](const wchar_t* wide) { return Live2DGetMotionSoundFileNameW(handle, wide, index); });
}

float Live2DGetMotionFadeInTimeW(int handle, const wchar_t* group, int index)
{
    return MotionFade(handle, group, index, &K_ICubismModelSetting::GetMotionFadeInTimeValue);
}

float Live2DGetMotionFadeInTime(int handle, const char* group, int index)
{
    return WithWideName(group, -1.0f, [&](const wchar_t* wide) { return Live2DGetMotionFadeInTimeW(handle, wide, index); });
}

float Live2DGetMotionFadeInTimeLen(int handle, const char* group, size_t length, int index)
{
    return WithWideNameLen(group, length, -1.0f,
                           [&](const wchar_t* wide) { return Live2DGetMotionFadeInTimeW(handle, wide, index); });
}

float Live2DGetMotionFadeOutTimeW(int handle, const wchar_t* group, int index)
{
    return MotionFade(handle, group, index, &K_ICubismModelSetting::GetMotionFadeOutTimeValue);
}

float Live2DGetMotionFadeOutTime(int handle, const char* group, int index)
{
    return WithWideName(group, -1.0f, [&](const wchar_t* wide) { return Live2DGetMotionFadeOutTimeW(handle, wide, index); });
}

float Live2DGetMotionFadeOutTimeLen(int handle, const char* group, size_t length, int index)
{
    return WithWideNameLen(group, length, -1.0f,
                           [&](const wchar_t* wide) { return Live2DGetMotionFadeOutTimeW(handle, wide, index); });
}

int Live2DStartMotionW(int handle, const wchar_t* group, int index)
{
    return ReadModelByName(handle, group, -1, [&](LIVE2D_MODEL_HANDLE* model, const char* name) {
        // A negative result from PlayMotion means that nothing was started.
        bool started = model->ModelDriver->PlayMotion(name, index, 3) >= 0;
        // A refused start also clears the remembered index, so it always describes the latest
        // attempt that reached the driver. A bad handle or a null group fails earlier and leaves
        // it alone.
        model->LastMotionIndex = started ? index : -1;
        return started ? 0 : -1;
    });
}

int Live2DStartMotion(int handle, const char* group, int index)
{
    return WithWideName(group, -1, [&](const wchar_t* wide) { return Live2DStartMotionW(handle, wide, index); });
}

int Live2DStartMotionLen(int handle, const char* group, size_t length, int index)
{
    return WithWideNameLen(group, length, -1, [&](const wchar_t* wide) { return Live2DStartMotionW(handle, wide, index); });
}

// The index stays after the motion has ended; use Live2DIsMotionFinished to learn whether it is
// still playing. -1 stands for a bad handle, no start yet and a refused start alike.
int Live2DGetLastMotionIndex(int handle)
{
    return ReadModel(handle, -1, [](LIVE2D_MODEL_HANDLE* model) { return int(model->LastMotionIndex); });
}

// Has three answers, 1, 0 and -1 for a failure, so a caller should compare with 1 and not merely
// test for nonzero.
int Live2DIsMotionFinished(int handle)
{
    return ReadModel(handle, -1, [](LIVE2D_MODEL_HANDLE* m) { return m->ModelDriver->GetMotionManager()->IsFinished() ? 1 : 0; });
}

float Live2DGetMotionPlayTime(int handle)
{
    return ReadModel(handle, -1.0f, [](LIVE2D_MODEL_HANDLE* m) { return m->ModelDriver->GetMotionManager()->GetUserTime(); });
}

int Live2DGetHitAreaCount(int handle)
{
    return SettingCount(handle, &K_ICubismModelSetting::GetHitAreasCount);
}

const char* Live2DGetHitAreaName(int handle, int index)
{
    return SettingEntry(handle, index, &K_ICubismModelSetting::GetHitAreasCount, &K_ICubismModelSetting::GetHitAreaName);
}

// The point goes back through the drawing's own mapping: translation, scale
// and rotation (with their signs, centre and fit terms), then the model matrix.
int Live2DIsAreaHitW(int handle, const wchar_t* area, float x, float y)
{
    return ReadModelByName(handle, area, -1, [&](LIVE2D_MODEL_HANDLE* model, const char* name) {
        int width, height;
        // The size is that of the draw target at the time of this call, so the answer matches the
        // picture only if the model was drawn to a target of the same size.
        DrawTargetSize(&width, &height);
        // Without a target area there is nothing to hit, and the divisions below would have a zero
        // divisor.
        if (width <= 0 || height <= 0) return 0;
        K_CubismModel* canvas = model->ModelDriver->GetModel();
        float w = float(width), h = float(height);
        float cw = canvas->GetCanvasWidthPixel(), ch = canvas->GetCanvasHeightPixel(), ppu = canvas->GetPixelsPerUnit();
        float d = Live2DSystem.YUpOff ? -1.0f : 1.0f;
        // tx, ty, sx and sy are the m[12], m[13], m[0] and m[5] of Live2DRenderModel. A change to
        // the mapping there has to be made here as well, or hits drift away from the picture.
        float tx = Live2DSystem.CenterOriginOff ? (model->X - (w - cw) / 2) / w * 2 : model->X / w * 2;
        float ty = d * (Live2DSystem.CenterOriginOff ? (model->Y - (h - ch) / 2) / h * 2 : model->Y / h * 2);
        float sx = Live2DSystem.FitToViewOff ? model->ScaleX * ppu / w * 2 : model->ScaleX;
        float sy = (Live2DSystem.FitToViewOff ? model->ScaleY * ppu / w * 2 : model->ScaleY) * (w / h);
        // A zero scale cannot be undone, and a model drawn with it covers no area.
        if (sx == 0 || sy == 0) return 0;
        // Pixels (y down) to view space (y up), then undo translation and scale.
        float vx = (x + 0.5f) / w * 2 - 1, vy = 1 - (y + 0.5f) / h * 2;
        // On a 1280 by 720 target, pixel (960, 360) has its centre at vx 960.5 / 640 - 1 = 0.5008
        // and vy 1 - 360.5 / 360 = -0.0014. With fit to view on, scale 0.5 and no offset, sx is
        // 0.5 and sy is 0.889, which gives about (1.0016, -0.0016).
        float rx = (vx - tx) / sx, ry = (vy - ty) / sy;
        // The drawing turned by -Rotation (clockwise on the screen); turn back.
        float c = std::cos(model->Rotation), s = std::sin(model->Rotation);
        // For a quarter turn the drawing took (1, 0) to (0, -1). With c 0 and s 1 this gives mx =
        // 0 - 1 * -1 = 1 and my = 0, the point it started from.
        float mx = c * rx - s * ry, my = s * rx + c * ry;
        if (Live2DSystem.FitToViewOff) {
            // Without the model matrix the points are the canvas's own units.
            K_CubismModelMatrix* matrix = model->ModelDriver->GetModelMatrix();
            // Applying the model matrix here gives HitTestArea its points in the same space
            // whether fit to view is on or off.
            mx = matrix->TransformX(mx);
            my = matrix->TransformY(my);
        }
        return model->ModelDriver->HitTestArea(name, mx, my) ? 1 : 0;
    });
}

int Live2DIsAreaHit(int handle, const char* area, float x, float y)
{
    return WithWideName(area, -1, [&](const wchar_t* wide) { return Live2DIsAreaHitW(handle, wide, x, y); });
}

int Live2DIsAreaHitLen(int handle, const char* area, size_t length, float x, float y)
{
    return WithWideNameLen(area, length, -1, [&](const wchar_t* wide) { return Live2DIsAreaHitW(handle, wide, x, y); });
}

int Live2DGetEyeBlinkParameterCount(int handle)
{
    return SettingCount(handle, &K_ICubismModelSetting::GetEyeBlinkParameterCount);
}

const char* Live2DGetEyeBlinkParameterId(int handle, int index)
{
    return SettingGroupId(handle, index, "EyeBlink", &K_ICubismModelSetting::GetEyeBlinkParameterCount,
                          &K_ICubismModelSetting::GetEyeBlinkParameterId);
}

int Live2DGetLipSyncParameterCount(int handle)
{
    return SettingCount(handle, &K_ICubismModelSetting::GetLipSyncParameterCount);
}

const char* Live2DGetLipSyncParameterId(int handle, int index)
{
    return SettingGroupId(handle, index, "LipSync", &K_ICubismModelSetting::GetLipSyncParameterCount,
                          &K_ICubismModelSetting::GetLipSyncParameterId);
}

// Returns the setting's own text with no folder added, so a caller that wants to open the file has
// to join it with the model's folder. The same holds for the pose and user data names.
const char* Live2DGetPhysicsFileName(int handle)
{
    return SettingFile(handle, &K_ICubismModelSetting::GetPhysicsFileName);
}

const char* Live2DGetPoseFileName(int handle)
{
    return SettingFile(handle, &K_ICubismModelSetting::GetPoseFileName);
}

const char* Live2DGetUserDataFileName(int handle)
{
    return SettingFile(handle, &K_ICubismModelSetting::GetUserDataFile);
}

} // namespace Harvo

// Live2D models: the module settings, loading a model from its setting file,
// drawing it into the current draw target, and the per-model functions.
// Int functions return -1 on failure, float functions -1.0f.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- Module settings (the core path is read at library start-up).
int Live2DSetCoreLibraryFile(const char* path);
int Live2DSetCoreLibraryFileLen(const char* path, size_t length);
int Live2DSetCoreLibraryFileW(const wchar_t* path);
int Live2DSetCoreLibraryFile2(const char* path);
int Live2DSetCoreLibraryFile2Len(const char* path, size_t length);
int Live2DSetCenterOriginFlag(int flag);
int Live2DSetFitToViewFlag(int flag);
int Live2DSetYUpFlag(int flag);
// Index 0-9: a shader handle that replaces that built-in shader role; 0 restores the built-in one.
// The shaders read a draw's constants on Direct3D 11 from one buffer at slot 0 of both stages (the
// projection and the clip matrix, transposed, 64 bytes each, then the base colour and the channel
// flag, 16 bytes each), on Direct3D 9 from vertex registers 0-3 and 4-7 and pixel registers 8 and 9;
// texture 0 is the model's, texture 1 the mask frame. On Direct3D 9 each draw also writes the mask
// tile to vertex register 8 and pixel register 10 for the built-in shaders, and clears vertex
// registers 0-8 and pixel registers 8-10 after it: constants an application keeps there do not
// survive a Live2D model's draw, those in other registers do.
int Live2DSetUserShader(int index, int shader);
int Live2DSetAppCallback(void (*callback)(int model, int textureIndex, int64_t data), int64_t data);

// ---- Models.
int Live2DOpenModel(const char* path);
int Live2DOpenModelLen(const char* path, size_t length);
int Live2DOpenModelW(const wchar_t* path);
int Live2DCloseModel(int model);
int Live2DCloseAllModels();

// ---- Drawing: Live2DRenderBegin, any number of Live2DRenderModel, Live2DRenderEnd.
int Live2DRenderBegin();
int Live2DRenderModel(int model);
int Live2DRenderEnd();

// ---- Per model. Strings are in the application's character code from every form and stay valid while
// the model lives (ids: while Live2D runs); null on failure. An index outside its list gives the failure value.
int Live2DUpdateModel(int model, float seconds);
int Live2DSetModelPosition(int model, float x, float y);
int Live2DSetModelScale(int model, float scaleX, float scaleY);
int Live2DSetModelRotation(int model, float radians);
float Live2DGetCanvasWidth(int model);
float Live2DGetCanvasHeight(int model);

int Live2DGetParameterCount(int model);
const char* Live2DGetParameterId(int model, int index);
// -1.0f also for an id the model does not have.
float Live2DGetParameterValue(int model, const char* id);
float Live2DGetParameterValueLen(int model, const char* id, size_t idLength);
float Live2DGetParameterValueW(int model, const wchar_t* id);
// Fixes the parameter at every later Live2DUpdateModel; 0 also for an id the model does not have.
int Live2DSetParameterValue(int model, const char* id, float value);
int Live2DSetParameterValueLen(int model, const char* id, size_t idLength, float value);
int Live2DSetParameterValueW(int model, const wchar_t* id, float value);

int Live2DGetExpressionCount(int model);
const char* Live2DGetExpressionName(int model, int index);
const char* Live2DGetExpressionFileName(int model, int index);
int Live2DSetExpression(int model, const char* id);
int Live2DSetExpressionLen(int model, const char* id, size_t idLength);
int Live2DSetExpressionW(int model, const wchar_t* id);

int Live2DGetMotionGroupCount(int model);
const char* Live2DGetMotionGroupName(int model, int index);
// 0 for a group the setting does not list.
int Live2DGetMotionCount(int model, const char* group);
int Live2DGetMotionCountLen(int model, const char* group, size_t groupLength);
int Live2DGetMotionCountW(int model, const wchar_t* group);
// "" for a group the setting does not list (and for a motion without a sound).
const char* Live2DGetMotionFileName(int model, const char* group, int index);
const char* Live2DGetMotionFileNameLen(int model, const char* group, size_t groupLength, int index);
const char* Live2DGetMotionFileNameW(int model, const wchar_t* group, int index);
const char* Live2DGetMotionSoundFileName(int model, const char* group, int index);
const char* Live2DGetMotionSoundFileNameLen(int model, const char* group, size_t groupLength, int index);
const char* Live2DGetMotionSoundFileNameW(int model, const wchar_t* group, int index);
// -1.0f when the motion or its fade time is absent.
float Live2DGetMotionFadeInTime(int model, const char* group, int index);
float Live2DGetMotionFadeInTimeLen(int model, const char* group, size_t groupLength, int index);
float Live2DGetMotionFadeInTimeW(int model, const wchar_t* group, int index);
float Live2DGetMotionFadeOutTime(int model, const char* group, int index);
float Live2DGetMotionFadeOutTimeLen(int model, const char* group, size_t groupLength, int index);
float Live2DGetMotionFadeOutTimeW(int model, const wchar_t* group, int index);
int Live2DStartMotion(int model, const char* group, int index);
int Live2DStartMotionLen(int model, const char* group, size_t groupLength, int index);
int Live2DStartMotionW(int model, const wchar_t* group, int index);
int Live2DGetLastMotionIndex(int model);
int Live2DIsMotionFinished(int model);
// Seconds of the updates in which a motion played.
float Live2DGetMotionPlayTime(int model);

int Live2DGetHitAreaCount(int model);
const char* Live2DGetHitAreaName(int model, int index);
// 1 when the point (pixels of the draw target) hits the named area, 0 when not.
int Live2DIsAreaHit(int model, const char* name, float x, float y);
int Live2DIsAreaHitLen(int model, const char* name, size_t nameLength, float x, float y);
int Live2DIsAreaHitW(int model, const wchar_t* name, float x, float y);

int Live2DGetEyeBlinkParameterCount(int model);
const char* Live2DGetEyeBlinkParameterId(int model, int index);
int Live2DGetLipSyncParameterCount(int model);
const char* Live2DGetLipSyncParameterId(int model, int index);
// "" when the setting names no such file.
const char* Live2DGetPhysicsFileName(int model);
const char* Live2DGetPoseFileName(int model);
const char* Live2DGetUserDataFileName(int model);

} // namespace Harvo

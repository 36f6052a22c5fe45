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

// ---- Per model.
int Live2DUpdateModel(int model, float seconds);
int Live2DSetModelPosition(int model, float x, float y);
int Live2DSetModelScale(int model, float scaleX, float scaleY);
int Live2DSetModelRotation(int model, float radians);
float Live2DGetCanvasWidth(int model);
float Live2DGetCanvasHeight(int model);
int Live2DGetParameterCount(int model);
float Live2DGetParameterValueW(int model, const wchar_t* id);
int Live2DSetParameterValueW(int model, const wchar_t* id, float value);
int Live2DStartMotionW(int model, const wchar_t* group, int index);
int Live2DGetLastMotionIndex(int model);
int Live2DIsMotionFinished(int model);
int Live2DSetExpressionW(int model, const wchar_t* id);
// 1 when the point (pixels of the draw target) hits the named area, 0 when not.
int Live2DIsAreaHitW(int model, const wchar_t* name, float x, float y);

} // namespace Harvo

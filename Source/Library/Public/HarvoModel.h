// Public functions: loading models from files or memory images, copies and
// clones of models, attaching animation sets, the library-wide model load
// settings, application model loaders and the load-time physics name filter.
// Results are 0 on success and -1 on failure unless stated.
#pragma once

#include <cstddef>

#include "HarvoMath.h"

namespace Harvo {

struct MV1_LOAD_PARAM;

// Reads a side file of a model loaded from memory (a texture, a motion): -1 on failure.
typedef int (*MV1_FILE_READ_FUNC)(const char* filePath, void** fileImage, int* fileSize, void* userData);
// Gives back what the read function handed out; may be null.
typedef int (*MV1_FILE_RELEASE_FUNC)(void* fileImage, void* userData);
// An application model reader: a ModelBase handle, or a negative value when it does not take the image.
typedef int (*MV1_MODEL_LOADER)(const MV1_LOAD_PARAM* loadParam);

// Model matrices are kept in double precision; -1 once the library has started.
int SetUseDoublePrecision(int flag);

// ---- Loading; each returns the new Model handle, or -1.
int MV1LoadModelFromFile(const char* fileName);
int MV1LoadModelFromFileLen(const char* fileName, size_t fileNameLength);
int MV1LoadModelFromFileW(const wchar_t* fileName);
int MV1LoadModelFromImage(const void* image, int size, MV1_FILE_READ_FUNC readFunc = nullptr,
                          MV1_FILE_RELEASE_FUNC releaseFunc = nullptr, void* userData = nullptr);

// ---- Models.
// A further Model of the same model base data; the new handle, or -1.
int MV1CopyModel(int model);
// A Model on a copy of the model's base data; the new handle, or -1.
int MV1CloneModel(int model);
// The ModelBase handle of the model's base data, or -1.
int MV1GetBaseHandleOfModel(int model);
int MV1DeleteModelHandle(int model);
int MV1DeleteAllModels();
int MV1DeleteAllModelBases();
// The model box under the pose of the first model that asks (cached per model base).
int MV1GetModelBounds(int model, VEC3* max, VEC3* min, int asyncThread = 0);
// The texture of a base material's first normal-map layer, or -1.
int MV1GetBaseMaterialNormalTexIndex(int modelBase, int materialIndex);

// ---- Animation sets: the attachment index, or -1; a source of -1 takes the model's own sets.
int MV1AttachAnimSet(int model, int animSetIndex, int sourceModel = -1, int nameCheck = 1);
int MV1DetachAnimSet(int model, int attachIndex);

// ---- Application loaders, tried before the built-in readers for memory images.
int MV1AddModelLoaderFunction(MV1_MODEL_LOADER loader);
int MV1RemoveModelLoaderFunction(MV1_MODEL_LOADER loader);

// ---- The load-time physics name filter.
int MV1AddLoadPhysicsNameFilter(const char* name);
int MV1AddLoadPhysicsNameFilterLen(const char* name, size_t nameLength);
int MV1AddLoadPhysicsNameFilterW(const wchar_t* name);
int MV1ClearLoadPhysicsNameFilter();
// 0: named bodies get no physics; 1: only named bodies get physics.
int MV1SetLoadPhysicsNameFilterMode(int mode);

// ---- Load settings, copied by every load at its call.
int MV1SetLoadModelRecalcNormals(int flag);
int MV1SetLoadModelSmoothingAngle(float angle);
int MV1SetLoadModelIgnoreScaling(int flag);
int MV1SetLoadModelPositionOptimize(int flag);
int MV1SetLoadModelInsertDegeneratePolygons(int flag);
int MV1SetLoadModelUsePhysicsMode(int mode);
int MV1SetLoadModelPhysicsWorldGravity(float gravity);
// Negative values are refused; larger ones are stored as 5.
int MV1SetLoadModelPhysicsPrecision(int precision);
int MV1SetLoadModelVmdBakeDoubleRate(int flag);
int MV1SetLoadModelUseInstancedDraw(int flag);
// 0 (meaning 54) or 8 to 54.
int MV1SetLoadModelTriangleListMaxBones(int maxBones);
int MV1SetLoadModelTextureLoad(int flag);
int MV1SetLoadModelReleaseTextureFiles(int flag);
int MV1SetLoadModelIKOff(int flag);
int MV1SetLoadModelAnimBakeGravity(int index, VEC3 gravity);
// A null path switches the extra motion location off.
int MV1SetLoadModelAnimFilePath(const char* path);
int MV1SetLoadModelAnimFilePathLen(const char* path, size_t pathLength);
int MV1SetLoadModelAnimFilePathW(const wchar_t* path);

} // namespace Harvo

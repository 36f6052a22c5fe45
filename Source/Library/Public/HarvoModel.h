// Public functions: loading models from files or memory images, copies and
// clones of models, attaching animation sets, the library-wide model load
// settings, application model loaders and the load-time physics name filter.
// Results are 0 on success and -1 on failure unless stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HarvoImage.h"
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

// ---- Loading; each returns the new Model handle, or -1 (always on the software renderer, where the model
// system does not start).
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

// ---- Saving. saveType bit 0 saves the meshes, bit 1 the animations (of animModel
// when it is a valid Model handle); the other flags choose the packed forms.
// 0, -1 on failure, -2 when an animation of animModel finds no frame.
int MV1WriteMV1File(int model, const char* fileName, int saveType = 3, int animModel = -1, int animNameCheck = 1,
                    int normal8Bit = 1, int position16Bit = 1, int weight8Bit = 0, int keyCompress = 1);
int MV1WriteMV1FileLen(int model, const char* fileName, size_t fileNameLength, int saveType = 3, int animModel = -1,
                       int animNameCheck = 1, int normal8Bit = 1, int position16Bit = 1, int weight8Bit = 0,
                       int keyCompress = 1);
int MV1WriteMV1FileW(int model, const wchar_t* fileName, int saveType = 3, int animModel = -1, int animNameCheck = 1,
                     int normal8Bit = 1, int position16Bit = 1, int weight8Bit = 0, int keyCompress = 1);
// A text X file: the frame tree, with bit 0 of saveType the materials and meshes, with bit 1 the animations
// sampled into matrix keys. 0, -1 on failure, -2 when an animation of animModel finds no frame.
int MV1WriteXFile(int model, const char* fileName, int saveType = 3, int animModel = -1, int animNameCheck = 1);
int MV1WriteXFileLen(int model, const char* fileName, size_t fileNameLength, int saveType = 3, int animModel = -1,
                     int animNameCheck = 1);
int MV1WriteXFileW(int model, const wchar_t* fileName, int saveType = 3, int animModel = -1, int animNameCheck = 1);

// ---- Drawing. A model whose base is drawn in instanced batches is queued and drawn with the
// next draw of another model or state change; 0 also when it is invisible.
int MV1RenderModel(int model);
// The meshes of one frame (not its children): -1 also for a frame without meshes or outside the view.
int MV1RenderFrame(int model, int frameIndex);
int MV1RenderMesh(int model, int meshIndex);
int MV1RenderTriangleList(int model, int triangleListIndex);
// Lines in world coordinates in one colour: each vertex normal (of the given length) and each polygon edge of
// the model's reference polygons, and the lines of its whole-model hit grid when it has one.
int MV1RenderModelDebug(int model, unsigned int color, int drawNormals, float normalLength, int drawEdges,
                        int drawHitGrid);
// 0 draws every mesh, 1 only semi-transparent ones, 2 only opaque ones.
int MV1SetSemiTransDrawFilter(int filter);

// ---- Model draw state: colour scales, opacity and visibility of the whole model; getters give
// -1 (every component) for a bad handle, setters 0 or -1.
FLOAT_COLOR MV1GetModelAmbientScale(int model);
FLOAT_COLOR MV1GetModelDiffuseScale(int model);
FLOAT_COLOR MV1GetModelEmissiveScale(int model);
FLOAT_COLOR MV1GetModelSpecularScale(int model);
float MV1GetModelOpacity(int model);
int MV1IsModelVisible(int model);
int MV1IsModelSemiTrans(int model);
int MV1SetModelAmbientScale(int model, FLOAT_COLOR scale);
int MV1SetModelDiffuseScale(int model, FLOAT_COLOR scale);
int MV1SetModelEmissiveScale(int model, FLOAT_COLOR scale);
int MV1SetModelSpecularScale(int model, FLOAT_COLOR scale);
// Clamped to 0..1.
int MV1SetModelOpacity(int model, float opacity);
// The low 8 bits of the flag are stored.
int MV1SetModelVisibility(int model, int flag);
// 1 draws every model mesh with the special shader pass and blend mode 0.
int MV1SetDrawShaderMode(int mode);

// ---- Model transform. Getters give zeros (the identity for the matrices, -1 for the twist) for
// a bad handle. The rotation getters read their own slice of the shared rotation record.
VEC3 MV1GetModelPosition(int model);
VEC3D MV1GetModelPositionD(int model);
VEC3 MV1GetModelRotationXYZ(int model);
MAT4 MV1GetModelRotationMatrix(int model);
VEC3 MV1GetModelAxisZ(int model);
VEC3 MV1GetModelAxisY(int model);
float MV1GetModelAxisTwist(int model);
VEC3 MV1GetModelScale(int model);
MAT4 MV1GetModelToWorldMatrix(int model);
MAT4D MV1GetModelToWorldMatrixD(int model);
MAT4 MV1GetModelTransformMatrix(int model);
MAT4D MV1GetModelTransformMatrixD(int model);
int MV1SetModelPosition(int model, VEC3 position);
int MV1SetModelPositionD(int model, VEC3D position);
int MV1SetModelRotationXYZ(int model, VEC3 angles);
int MV1SetModelRotationMatrix(int model, MAT4 matrix);
int MV1SetModelRotationAxes(int model, VEC3 axisZ, VEC3 axisY, float twist);
int MV1SetModelYawFromDirection(int model, VEC3 direction, float angle);
int MV1SetModelScale(int model, VEC3 scale);
// A user matrix replaces position, rotation and scale; the identity switches it off.
int MV1SetMatrix(int model, MAT4 matrix);
int MV1SetMatrixD(int model, MAT4D matrix);
int MV1SetModelNoFrameRotation(int model, int flag);
int MV1SetModelRigidBodyFrameHold(int model, int flag);
float MV1GetLoadModelPhysicsWorldGravity();
VEC3 MV1GetLoadModelAnimBakeGravity(int gravityNo);

// ---- Reference polygons: a flat copy of the triangles of a model, frame or mesh, in local or world
// coordinates; the full form carries normals, UVs and colours, the positions-only form one vertex
// per frame position.
struct MV1_REF_VERTEX {
    VEC3 Position;
    VEC3 Normal;
    float UV[2][2];
    uint8_t DiffuseColor[4]; // b, g, r, a
    uint8_t SpecularColor[4];
    int FrameIndex; // the frame that moves the vertex most (world lists)
};

struct MV1_REF_POLY {
    int16_t FrameIndex;
    int16_t MeshIndex;
    int16_t MaterialIndex;
    int16_t FrameLocal;
    int VertexIndex[3];
    VEC3 MinPosition;
    VEC3 MaxPosition;
};

struct MV1_REF_POLY_LIST {
    int PolygonCount;
    int VertexCount;
    VEC3 MinPosition;
    VEC3 MaxPosition;
    MV1_REF_POLY* Polygons;
    MV1_REF_VERTEX* Vertices;
};

// A frame index and mesh index both negative select the model, a negative mesh the frame; a mesh
// counts among the frame's meshes when the frame exists, else among the model's. 0 or -1.
int MV1SetupRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex = -1);
int MV1RefreshRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex = -1);
int MV1TerminateRefPoly(int model, int frameIndex, int world, int positionsOnly, int meshIndex = -1);

// ---- Hit checks against the world positions-only reference polygons, through a grid of cells. The
// grid is built on the first check and follows the model only through MV1RefreshHitInfo.
int MV1SetupHitInfo(int model, int frameIndex = -1, int divX = 32, int divY = 8, int divZ = 32, int meshIndex = -1);
int MV1RefreshHitInfo(int model, int frameIndex = -1, int meshIndex = -1);
int MV1TerminateHitInfo(int model, int frameIndex = -1, int meshIndex = -1);

struct MV1_HIT_POLY {
    int Hit;
    VEC3 HitPosition;
    int FrameIndex;
    int MeshIndex;
    int PolygonIndex;
    int MaterialIndex;
    VEC3 Positions[3];
    VEC3 Normal;
    float Weights[3]; // MV1HitCheckLine only
    int VertexFrameIndices[3];
};

struct MV1_HIT_POLY_LIST {
    int Count;
    MV1_HIT_POLY* Polys;
};

// The hit nearest to the start, or a record of zeros.
MV1_HIT_POLY MV1HitCheckLine(int model, int frameIndex, VEC3 start, VEC3 end, int meshIndex = -1);
// Every hit; the list goes back through MV1FreeHitResult, an empty one too.
MV1_HIT_POLY_LIST MV1HitCheckLineAll(int model, int frameIndex, VEC3 start, VEC3 end, int meshIndex = -1);
MV1_HIT_POLY_LIST MV1HitCheckSphere(int model, int frameIndex, VEC3 center, float radius, int meshIndex = -1);
MV1_HIT_POLY_LIST MV1HitCheckCapsule(int model, int frameIndex, VEC3 point1, VEC3 point2, float radius,
                                     int meshIndex = -1);
MV1_HIT_POLY_LIST MV1HitCheckTriangle(int model, int frameIndex, VEC3 point1, VEC3 point2, VEC3 point3,
                                      int meshIndex = -1);
MV1_HIT_POLY MV1GetHitResultPoly(MV1_HIT_POLY_LIST list, int index);
int MV1FreeHitResult(MV1_HIT_POLY_LIST* list);

// ---- Run-time physics of a model whose base has rigid bodies; 0 without work for one that has none.
// A step of more than 1/60 s simulates 1/60 s; 0 ms or less is refused.
int MV1StepPhysics(int model, float milliseconds);
// Puts every body back onto its frame; the bodies that follow their frames move there before the next step.
int MV1ResetPhysics(int model);
int MV1SetModelGravity(int model, VEC3 gravity);

// ---- Frame resets and vertex colours.
int MV1ResetFrameTextureTransform(int model, int frameIndex);
int MV1ResetFrameUserLocalMatrix(int model, int frameIndex);
int MV1ResetFrameUserWorldMatrix(int model, int frameIndex);
// Copies every mesh material's diffuse and specular colours into the base's vertex colours.
int MV1RefreshVertexColorsFromMaterials(int model);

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

// ---- Textures of model base data, and texture graphs.

// Appends a texture loaded from image files (a null alpha path looks for the colour file's "_a" twin) to the base
// and every model made from it; a null name is "NoName". The two pointers are not used. 0, or -1.
int MV1AddModelBaseTexture(int base, const wchar_t* name, const wchar_t* colorPath, const wchar_t* alphaPath,
                           const void* unused1, const void* unused2, int addressModeU, int addressModeV,
                           int filterMode, int bumpFlag, float bumpDistance, unsigned char reverse,
                           unsigned char bmpZeroAlpha, int onWorker);
// Removes a texture no material of the base or of its models uses; higher indices move down by one. 0, or -1.
int MV1DeleteModelBaseTexture(int base, int index);
// A new graph loaded the way a model texture is; the graph handle, or -1.
int MV1LoadTextureGraph(const char* path);
int MV1LoadTextureGraphLen(const char* path, size_t pathLength);
int MV1LoadTextureGraphW(const wchar_t* path, int async, int onWorker);

} // namespace Harvo

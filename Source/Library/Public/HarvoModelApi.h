// Public functions of the model API beyond drawing and the transform: animation
// sets, attached animations and key data; materials; frames; meshes, shapes and
// bounds; textures, triangle lists and model-level queries. Unless stated,
// setters give 0 or -1, int getters -1, float getters -1.0 and name getters
// null for a bad handle or index; FLOAT_COLOR, VEC3, VEC4 and MAT4 getters give
// -1.0 in every component.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "HarvoImage.h"
#include "HarvoMath.h"
#include "HarvoModel.h"

namespace Harvo {

// ---- Animation sets of the model's base data.
int MV1GetAnimSetCount(int model);
// The index of the first set of that name, or -1.
int MV1FindAnimSet(int model, const char* name);
int MV1FindAnimSetLen(int model, const char* name, size_t nameLength);
int MV1FindAnimSetW(int model, const wchar_t* name);
const char* MV1GetAnimSetName(int model, int animSet);
const wchar_t* MV1GetAnimSetNameW(int model, int animSet);
float MV1GetAnimSetTotalTime(int model, int animSet);
int MV1GetAnimSetLoopFlag(int model, int animSet);
int MV1GetAnimSetAnimCount(int model, int animSet);
// The frame one animation of the set drives.
int MV1GetAnimTargetFrame(int model, int animSet, int anim);
const char* MV1GetAnimTargetFrameName(int model, int animSet, int anim);
const wchar_t* MV1GetAnimTargetFrameNameW(int model, int animSet, int anim);
int MV1GetAnimKeySetCount(int model, int animSet, int anim);
// The base data's key-set index of the animation's n-th key set (for the key functions below).
int MV1GetAnimKeySet(int model, int animSet, int anim, int n);
// Bytes the set's records and keys take; a negative set index looks the set up by name.
int MV1GetAnimSetDataSize(int model, const wchar_t* name, int animSet);
int MV1SetAnimSetName(int model, int animSet, const char* name);
int MV1SetAnimSetNameLen(int model, int animSet, const char* name, size_t nameLength);
int MV1SetAnimSetNameW(int model, int animSet, const wchar_t* name);

// ---- Attached animations (attach indices from MV1AttachAnimSet).
int MV1GetAttachedAnimSetIndex(int model, int attach);
float MV1GetAttachedAnimTime(int model, int attach);
float MV1GetAttachedAnimTotalTime(int model, int attach);
float MV1GetAttachedAnimFrameTime(int model, int attach, int frame);
float MV1GetAttachedAnimBlend(int model, int attach);
float MV1GetAttachedAnimFrameBlend(int model, int attach, int frame);
int MV1GetAttachedAnimShapeFlag(int model, int attach);
int MV1GetAttachedAnimTargetFrameCount(int model, int attach);
int MV1GetAttachedAnimTargetFrame(int model, int attach, int n);
// The animation of the attached set that drives the frame; -1 also when none does.
int MV1GetAttachedAnimFrameAnim(int model, int attach, int frame);
// The identity (or a zero position) for a frame the attachment does not drive.
MAT4 MV1GetAttachedAnimFrameLocalMatrix(int model, int attach, int frame);
VEC3 MV1GetAttachedAnimFrameLocalPosition(int model, int attach, int frame);
// Clamped to 0 .. the set's total time.
int MV1SetAttachedAnimTime(int model, int attach, float time);
// A negative time removes the frame's own time.
int MV1SetAttachedAnimFrameTime(int model, int attach, int frame, float time, int withDescendants = 0);
int MV1SetAttachedAnimBlend(int model, int attach, float rate);
int MV1SetAttachedAnimFrameBlend(int model, int attach, int frame, float rate, int withDescendants = 0);
int MV1SetAttachedAnimShapeFlag(int model, int attach, int flag);

// ---- Key sets of the model's base data. Key values by data type: 0 and 7 quaternions, 1 vectors,
// 2 4x3 and 3 3x3 matrices, 4 stepped floats, 5 linear floats; a getter of another type fails.
int MV1GetKeySetCount(int model);
int MV1GetKeySetDataType(int model, int keySet);
int MV1GetKeySetTargetType(int model, int keySet);
int MV1GetKeySetTimeType(int model, int keySet);
int MV1GetKeySetKeyCount(int model, int keySet);
float MV1GetAnimKeyTime(int model, int keySet, int key);
int MV1GetAnimKeyIndexAtTime(int model, int keySet, float time);
float MV1GetAnimKeyValueFloat(int model, int keySet, int key);
float MV1GetAnimKeyValueFloatAtTime(int model, int keySet, float time);
float MV1GetAnimKeyValueFloatLinear(int model, int keySet, int key);
float MV1GetAnimKeyValueFloatLinearAtTime(int model, int keySet, float time);
MAT4 MV1GetAnimKeyValueMatrix(int model, int keySet, int key);
MAT4 MV1GetAnimKeyValueMatrixAtTime(int model, int keySet, float time);
VEC4 MV1GetAnimKeyValueQuaternion(int model, int keySet, int key);
VEC4 MV1GetAnimKeyValueQuaternionAtTime(int model, int keySet, float time);
VEC3 MV1GetAnimKeyValueVector(int model, int keySet, int key);
VEC3 MV1GetAnimKeyValueVectorAtTime(int model, int keySet, float time);

// ---- Materials. Model forms change the model's own copy; base forms (ModelBase handle) the base
// data that models made afterwards copy; All forms every material of the model. Type, names and
// normal maps exist only in the base data. The base forms of the lighting colours and both forms
// of the outline colour give zeros on failure.
FLOAT_COLOR MV1GetMaterialAmbientColor(int model, int material);
FLOAT_COLOR MV1GetBaseMaterialAmbientColor(int modelBase, int material);
FLOAT_COLOR MV1GetMaterialDiffuseColor(int model, int material);
FLOAT_COLOR MV1GetBaseMaterialDiffuseColor(int modelBase, int material);
FLOAT_COLOR MV1GetMaterialEmissiveColor(int model, int material);
FLOAT_COLOR MV1GetBaseMaterialEmissiveColor(int modelBase, int material);
FLOAT_COLOR MV1GetMaterialSpecularColor(int model, int material);
FLOAT_COLOR MV1GetBaseMaterialSpecularColor(int modelBase, int material);
float MV1GetMaterialSpecularPower(int model, int material);
float MV1GetBaseMaterialSpecularPower(int modelBase, int material);
int MV1SetMaterialAmbientColor(int model, int material, FLOAT_COLOR color);
int MV1SetBaseMaterialAmbientColor(int modelBase, int material, FLOAT_COLOR color);
int MV1SetMaterialDiffuseColor(int model, int material, FLOAT_COLOR color);
int MV1SetBaseMaterialDiffuseColor(int modelBase, int material, FLOAT_COLOR color);
int MV1SetMaterialEmissiveColor(int model, int material, FLOAT_COLOR color);
int MV1SetBaseMaterialEmissiveColor(int modelBase, int material, FLOAT_COLOR color);
int MV1SetMaterialSpecularColor(int model, int material, FLOAT_COLOR color);
int MV1SetBaseMaterialSpecularColor(int modelBase, int material, FLOAT_COLOR color);
int MV1SetMaterialSpecularPower(int model, int material, float power);
int MV1SetBaseMaterialSpecularPower(int modelBase, int material, float power);

// Texture layers: -1 when the layer is not in use. Diffuse textures must be valid indices; a
// negative specular or normal-map texture removes the layer.
int MV1GetMaterialDiffuseMapTexture(int model, int material);
int MV1GetBaseMaterialDiffuseMapTexture(int modelBase, int material);
int MV1GetMaterialSubDiffuseMapTexture(int model, int material);
int MV1GetBaseMaterialSubDiffuseMapTexture(int modelBase, int material);
int MV1GetMaterialSpecularMapTexture(int model, int material);
int MV1GetBaseMaterialSpecularMapTexture(int modelBase, int material);
int MV1GetMaterialNormalTexIndex(int model, int material);
int MV1SetMaterialDiffuseMapTexture(int model, int material, int texture);
int MV1SetBaseMaterialDiffuseMapTexture(int modelBase, int material, int texture);
int MV1SetMaterialSubDiffuseMapTexture(int model, int material, int texture);
int MV1SetBaseMaterialSubDiffuseMapTexture(int modelBase, int material, int texture);
int MV1SetMaterialSpecularMapTexture(int model, int material, int texture);
int MV1SetBaseMaterialSpecularMapTexture(int modelBase, int material, int texture);
// Rebuilds the vertex buffers of the base and its models; -1 also when that fails.
int MV1SetBaseMaterialNormalMapTexture(int modelBase, int material, int texture);

// Blend mode and parameter, alpha test, colour offset.
int MV1GetMaterialDrawAddColor(int model, int material, int* red, int* green, int* blue);
int MV1GetBaseMaterialDrawAddColor(int modelBase, int material, int* red, int* green, int* blue);
int MV1GetMaterialDrawAlphaTestEnable(int model, int material);
int MV1GetBaseMaterialDrawAlphaTestEnable(int modelBase, int material);
int MV1GetMaterialDrawAlphaTestMode(int model, int material);
int MV1GetBaseMaterialDrawAlphaTestMode(int modelBase, int material);
int MV1GetMaterialDrawAlphaTestParam(int model, int material);
int MV1GetBaseMaterialDrawAlphaTestParam(int modelBase, int material);
int MV1GetMaterialDrawBlendMode(int model, int material);
int MV1GetBaseMaterialDrawBlendMode(int modelBase, int material);
int MV1GetMaterialDrawBlendParam(int model, int material);
int MV1GetBaseMaterialDrawBlendParam(int modelBase, int material);
int MV1SetMaterialDrawAddColor(int model, int material, int red, int green, int blue);
int MV1SetMaterialDrawAddColorAll(int model, int red, int green, int blue);
int MV1SetBaseMaterialDrawAddColor(int modelBase, int material, int red, int green, int blue);
int MV1SetMaterialDrawAlphaTest(int model, int material, int enable, int mode, int param);
int MV1SetMaterialDrawAlphaTestAll(int model, int enable, int mode, int param);
int MV1SetBaseMaterialDrawAlphaTest(int modelBase, int material, int enable, int mode, int param);
int MV1SetMaterialDrawBlendMode(int model, int material, int blendMode);
int MV1SetMaterialDrawBlendModeAll(int model, int blendMode);
int MV1SetBaseMaterialDrawBlendMode(int modelBase, int material, int blendMode);
int MV1SetMaterialDrawBlendParam(int model, int material, int blendParam);
int MV1SetMaterialDrawBlendParamAll(int model, int blendParam);
int MV1SetBaseMaterialDrawBlendParam(int modelBase, int material, int blendParam);

// Toon gradients, sphere map and outline; a gradient texture of -1 is the built-in ramp.
int MV1GetMaterialDiffuseGradBlendType(int model, int material);
int MV1GetBaseMaterialDiffuseGradBlendType(int modelBase, int material);
int MV1GetMaterialDiffuseGradTexture(int model, int material);
int MV1GetBaseMaterialDiffuseGradTexture(int modelBase, int material);
FLOAT_COLOR MV1GetMaterialOutlineColor(int model, int material);
FLOAT_COLOR MV1GetBaseMaterialOutlineColor(int modelBase, int material);
float MV1GetMaterialOutlineDotWidth(int model, int material);
float MV1GetBaseMaterialOutlineDotWidth(int modelBase, int material);
float MV1GetMaterialOutlineWidth(int model, int material);
float MV1GetBaseMaterialOutlineWidth(int modelBase, int material);
int MV1GetMaterialSpecularGradBlendType(int model, int material);
int MV1GetBaseMaterialSpecularGradBlendType(int modelBase, int material);
int MV1GetMaterialSpecularGradTexture(int model, int material);
int MV1GetBaseMaterialSpecularGradTexture(int modelBase, int material);
int MV1GetMaterialSphereMapBlendType(int model, int material);
int MV1GetBaseMaterialSphereMapBlendType(int modelBase, int material);
int MV1GetMaterialSphereMapTexture(int model, int material);
int MV1GetBaseMaterialSphereMapTexture(int modelBase, int material);
int MV1SetMaterialDiffuseGradBlendType(int model, int material, int blendType);
int MV1SetMaterialDiffuseGradBlendTypeAll(int model, int blendType);
int MV1SetBaseMaterialDiffuseGradBlendType(int modelBase, int material, int blendType);
int MV1SetMaterialDiffuseGradTexture(int model, int material, int texture);
int MV1SetBaseMaterialDiffuseGradTexture(int modelBase, int material, int texture);
int MV1SetMaterialOutlineColor(int model, int material, FLOAT_COLOR color);
int MV1SetMaterialOutlineColorAll(int model, FLOAT_COLOR color);
int MV1SetBaseMaterialOutlineColor(int modelBase, int material, FLOAT_COLOR color);
int MV1SetMaterialOutlineDotWidth(int model, int material, float width);
int MV1SetMaterialOutlineDotWidthAll(int model, float width);
int MV1SetBaseMaterialOutlineDotWidth(int modelBase, int material, float width);
int MV1SetMaterialOutlineWidth(int model, int material, float width);
int MV1SetMaterialOutlineWidthAll(int model, float width);
int MV1SetBaseMaterialOutlineWidth(int modelBase, int material, float width);
int MV1SetMaterialSpecularGradBlendType(int model, int material, int blendType);
int MV1SetMaterialSpecularGradBlendTypeAll(int model, int blendType);
int MV1SetBaseMaterialSpecularGradBlendType(int modelBase, int material, int blendType);
int MV1SetMaterialSpecularGradTexture(int model, int material, int texture);
int MV1SetBaseMaterialSpecularGradTexture(int modelBase, int material, int texture);
int MV1SetMaterialSphereMapBlendType(int model, int material, int blendType);
int MV1SetMaterialSphereMapBlendTypeAll(int model, int blendType);
int MV1SetBaseMaterialSphereMapBlendType(int modelBase, int material, int blendType);
int MV1SetMaterialSphereMapTexture(int model, int material, int texture);
int MV1SetBaseMaterialSphereMapTexture(int modelBase, int material, int texture);

// Names, count, types (shared by every model of the base) and type parameters (per model; types 3
// to 8 take 2, 3, 1, 2, 3, 1 parameters, passed as floating-point values).
int MV1GetMaterialCount(int model);
int MV1GetBaseMaterialCount(int modelBase);
const char* MV1GetMaterialName(int model, int material);
const char* MV1GetBaseMaterialName(int modelBase, int material);
const wchar_t* MV1GetMaterialNameW(int model, int material);
const wchar_t* MV1GetBaseMaterialNameW(int modelBase, int material);
int MV1GetMaterialNumberOrderFlag(int model);
int MV1GetMaterialType(int model, int material);
int MV1GetBaseMaterialType(int modelBase, int material);
int MV1SetMaterialType(int model, int material, int type);
int MV1SetMaterialTypeAll(int model, int type);
int MV1SetBaseMaterialType(int modelBase, int material, int type);
int MV1SetMaterialTypeParam(int model, int material, ...);
int MV1SetMaterialTypeParamV(int model, int material, va_list params);
// The parameter count of material 0's type; -1 for a model without materials.
int MV1SetMaterialTypeParamAll(int model, ...);
int MV1SetMaterialTypeParamAllV(int model, va_list params);
int MV1SetBaseMaterialTypeParamV(int modelBase, int material, va_list params);

// ---- Frames: the tree (frame -1 stands for the model's root level), names and searches. A root
// frame's parent is -2; the searches give -2 when no frame has the name.
int MV1GetFrameCount(int model);
int MV1GetParentFrame(int model, int frame);
int MV1GetFrameChildCount(int model, int frame = -1);
int MV1GetChildFrame(int model, int frame, int n);
int MV1GetFrameMeshCount(int model, int frame);
// The model mesh index of the frame's n-th mesh.
int MV1GetMeshOfFrame(int model, int frame, int n);
int MV1GetFrameTriangleCount(int model, int frame);
int MV1GetFrameVertexCount(int model, int frame);
const char* MV1GetNameOfFrame(int model, int frame);
const wchar_t* MV1GetNameOfFrameW(int model, int frame);
// The name's length in code units; copied with its terminator when the buffer is not null.
int MV1CopyFrameName(int model, int frame, char* buffer);
int MV1CopyFrameNameW(int model, int frame, wchar_t* buffer);
int MV1FindFrame(int model, const char* name);
int MV1FindFrameLen(int model, const char* name, size_t nameLength);
int MV1FindFrameW(int model, const wchar_t* name);
// Among the frame's descendants, or among the root frames only for -1.
int MV1FindChildFrame(int model, int parentFrame, const char* name);
int MV1FindChildFrameLen(int model, int parentFrame, const char* name, size_t nameLength);
int MV1FindChildFrameW(int model, int parentFrame, const wchar_t* name);

// Frame matrices and boxes; the matrices give the identity and the vectors zeros on failure.
MAT4 MV1GetFrameInitialLocalMatrix(int model, int frame);
MAT4D MV1GetFrameInitialLocalMatrixD(int model, int frame);
// The local matrix now: the user local matrix, else the attachments' blend, else the stored one.
MAT4 MV1GetFrameCurrentLocalMatrix(int model, int frame);
MAT4D MV1GetFrameCurrentLocalMatrixD(int model, int frame);
MAT4 MV1GetFrameToWorldMatrix(int model, int frame);
MAT4D MV1GetFrameToWorldMatrixD(int model, int frame);
VEC3 MV1GetFrameOrigin(int model, int frame);
VEC3D MV1GetFrameOriginD(int model, int frame);
VEC3 MV1GetFrameBoundsMax(int model, int frame);
VEC3D MV1GetFrameBoundsMaxD(int model, int frame);
VEC3 MV1GetFrameBoundsMin(int model, int frame);
VEC3D MV1GetFrameBoundsMinD(int model, int frame);
VEC3 MV1GetFrameBoundsCenter(int model, int frame);
VEC3D MV1GetFrameBoundsCenterD(int model, int frame);
// A user local matrix stands in for the frame's local matrix; a user world matrix (used only without
// a user local matrix) for its whole local-to-world matrix.
int MV1SetFrameUserLocalMatrix(int model, int frame, MAT4 matrix);
int MV1SetFrameUserLocalMatrixD(int model, int frame, MAT4D matrix);
int MV1SetFrameUserWorldMatrix(int model, int frame, MAT4 matrix);
int MV1SetFrameUserWorldMatrixD(int model, int frame, MAT4D matrix);

// Frame draw state (the values set for the frame; the drawn ones multiply in the parents').
FLOAT_COLOR MV1GetFrameDiffuseScale(int model, int frame);
FLOAT_COLOR MV1GetFrameAmbientScale(int model, int frame);
FLOAT_COLOR MV1GetFrameSpecularScale(int model, int frame);
FLOAT_COLOR MV1GetFrameEmissiveScale(int model, int frame);
float MV1GetFrameOpacity(int model, int frame);
int MV1IsFrameVisible(int model, int frame);
// The visibility models made from the base start with.
int MV1GetFrameBaseVisibility(int model, int frame);
int MV1IsFrameSemiTrans(int model, int frame);
int MV1SetFrameDiffuseScale(int model, int frame, FLOAT_COLOR scale);
int MV1SetFrameAmbientScale(int model, int frame, FLOAT_COLOR scale);
int MV1SetFrameSpecularScale(int model, int frame, FLOAT_COLOR scale);
int MV1SetFrameEmissiveScale(int model, int frame, FLOAT_COLOR scale);
// Not clamped.
int MV1SetFrameOpacity(int model, int frame, float opacity);
int MV1SetFrameVisibility(int model, int frame, int flag);
int MV1SetFrameBaseVisibility(int model, int frame, int flag);
// Texture coordinates turn about the centre, then move, then scale; all neutral switches it off.
int MV1SetFrameTextureTransform(int model, int frame, float translateX, float translateY, float scaleX,
                                float scaleY, float centerX, float centerY, float rotation);
int MV1SetFrameTextureTransformMatrix(int model, int frame, MAT4 matrix);
int MV1SetModelUseShapes(int model, int flag);

// A reference polygon list as MV1SetupRefPoly selects it, set up on first use; zeros on failure.
// The arrays belong to the model and change when the list is refreshed.
MV1_REF_POLY_LIST MV1GetRefPoly(int model, int frame, int world, int positionsOnly, int mesh = -1);

// ---- Meshes: counts, lists and boxes, the mesh's own draw state and blend overrides (-1 takes the
// material's), settings of the base mesh shared by every model of the base, the model's three draw
// passes (0 meshes, 1 toon outlines, 2 toon outlines with the application's shaders).
int MV1GetMeshCount(int model);
int MV1GetMeshMaterial(int model, int mesh);
int MV1GetMeshTriangleListCount(int model, int mesh);
int MV1GetMeshTriangleList(int model, int mesh, int n);
int MV1GetMeshTriangleCount(int model, int mesh);
int MV1GetMeshVertexCount(int model, int mesh);
VEC3 MV1GetMeshBoundsMax(int model, int mesh);
VEC3 MV1GetMeshBoundsMin(int model, int mesh);
int MV1GetMeshVisibility(int model, int mesh);
float MV1GetMeshOpacity(int model, int mesh);
FLOAT_COLOR MV1GetMeshDiffuseScale(int model, int mesh);
FLOAT_COLOR MV1GetMeshAmbientScale(int model, int mesh);
FLOAT_COLOR MV1GetMeshSpecularScale(int model, int mesh);
FLOAT_COLOR MV1GetMeshEmissiveScale(int model, int mesh);
int MV1GetMeshDrawBlendMode(int model, int mesh);
int MV1GetMeshDrawBlendParam(int model, int mesh);
int MV1SetMeshVisibility(int model, int mesh, int flag);
int MV1SetMeshDiffuseScale(int model, int mesh, FLOAT_COLOR scale);
int MV1SetMeshAmbientScale(int model, int mesh, FLOAT_COLOR scale);
int MV1SetMeshSpecularScale(int model, int mesh, FLOAT_COLOR scale);
int MV1SetMeshEmissiveScale(int model, int mesh, FLOAT_COLOR scale);
int MV1SetMeshOpacity(int model, int mesh, float opacity);
int MV1SetMeshDrawBlendMode(int model, int mesh, int blendMode);
int MV1SetMeshDrawBlendParam(int model, int mesh, int blendParam);
// 1 when the mesh is drawn in the semi-transparent pass.
int MV1IsMeshSemiTrans(int model, int mesh);
int MV1GetMeshBackCulling(int model, int mesh);
// 0 none, 1 back faces, 2 front faces (the low 8 bits are stored).
int MV1SetMeshBackCulling(int model, int mesh, int mode);
int MV1GetMeshBaseVisibility(int model, int mesh);
int MV1SetMeshBaseVisibility(int model, int mesh, int flag);
int MV1GetMeshShapeFlag(int model, int mesh);
int MV1GetBaseMeshShapeFlag(int modelBase, int mesh);
int MV1GetMeshUseVertexDiffuseColor(int model, int mesh);
int MV1GetBaseMeshUseVertexDiffuseColor(int modelBase, int mesh);
int MV1GetMeshUseVertexSpecularColor(int model, int mesh);
int MV1GetBaseMeshUseVertexSpecularColor(int modelBase, int mesh);
int MV1SetMeshUseVertexDiffuseColor(int model, int mesh, int flag);
int MV1SetBaseMeshUseVertexDiffuseColor(int modelBase, int mesh, int flag);
int MV1SetMeshUseVertexSpecularColor(int model, int mesh, int flag);
int MV1SetBaseMeshUseVertexSpecularColor(int modelBase, int mesh, int flag);
int MV1SetModelUseVertexDiffuseColor(int model, int flag);
int MV1SetModelUseVertexSpecularColor(int model, int flag);
int MV1GetMeshCategoryVisibility(int model, int category);
int MV1SetMeshCategoryVisibility(int model, int category, int flag);
// Stored unclamped; the back-ends clamp it.
int MV1SetMaxAnisotropy(int model, int maxAnisotropy);

// ---- Shapes: names, searches (-2 when no shape has the name), weights. Apply type 0 adds the
// weight to what the attached animations give, 1 applies the weight alone, others switch it off.
int MV1GetShapeCount(int model);
int MV1GetBaseShapeCount(int modelBase);
const char* MV1GetShapeName(int model, int shape);
const char* MV1GetBaseShapeName(int modelBase, int shape);
const wchar_t* MV1GetShapeNameW(int model, int shape);
const wchar_t* MV1GetBaseShapeNameW(int modelBase, int shape);
int MV1GetShapeTargetMeshCount(int model, int shape);
int MV1GetBaseShapeTargetMeshCount(int modelBase, int shape);
int MV1GetShapeTargetMesh(int model, int shape, int n);
int MV1GetBaseShapeTargetMesh(int modelBase, int shape, int n);
int MV1FindShape(int model, const char* name);
int MV1FindShapeLen(int model, const char* name, size_t nameLength);
int MV1FindShapeW(int model, const wchar_t* name);
int MV1FindBaseShapeW(int modelBase, const wchar_t* name);
float MV1GetShapeWeight(int model, int shape);
float MV1GetShapeAppliedWeight(int model, int shape);
int MV1SetShapeWeight(int model, int shape, float weight, int applyType = 0);

// ---- Textures. A model's texture draws with its application graph, else an image of its own (from
// the replacements below), else the base texture's application graph or image; the path getters
// of a model give its own paths once it has an image of its own, else the base's.
int MV1GetTextureCount(int model);
int MV1GetBaseTextureCount(int modelBase);
const char* MV1GetTextureName(int model, int texture);
const wchar_t* MV1GetTextureNameW(int model, int texture);
const char* MV1GetBaseTextureName(int modelBase, int texture);
const wchar_t* MV1GetBaseTextureNameW(int modelBase, int texture);
const char* MV1GetTextureColorFilePath(int model, int texture);
const wchar_t* MV1GetTextureColorFilePathW(int model, int texture);
const wchar_t* MV1GetBaseTextureColorFilePathW(int modelBase, int texture);
const char* MV1GetTextureAlphaFilePath(int model, int texture);
const wchar_t* MV1GetTextureAlphaFilePathW(int model, int texture);
const wchar_t* MV1GetBaseTextureAlphaFilePathW(int modelBase, int texture);
int MV1GetTextureGraphHandle(int model, int texture);
int MV1GetBaseTextureGraphHandle(int modelBase, int texture);
int MV1GetTextureWidth(int model, int texture);
int MV1GetTextureHeight(int model, int texture);
int MV1GetBaseTextureWidth(int modelBase, int texture);
int MV1GetBaseTextureHeight(int modelBase, int texture);
int MV1GetTextureSemiTransState(int model, int texture);
int MV1GetBaseTextureSemiTransState(int modelBase, int texture);
int MV1GetTextureAddressModeU(int model, int texture);
int MV1GetTextureAddressModeV(int model, int texture);
int MV1GetBaseTextureAddressModeU(int modelBase, int texture);
int MV1GetBaseTextureAddressModeV(int modelBase, int texture);
int MV1GetTextureFilter(int model, int texture);
int MV1GetBaseTextureFilter(int modelBase, int texture);
int MV1GetTextureBumpImageFlag(int model, int texture);
int MV1GetBaseTextureBumpImageFlag(int modelBase, int texture);
float MV1GetTextureBumpImageScale(int model, int texture);
float MV1GetBaseTextureBumpImageScale(int modelBase, int texture);
// Address modes 1 wrap, 2 mirror, 3 clamp, 4 border; filters 0 point, 1 linear, 2 anisotropic.
int MV1SetTextureAddressMode(int model, int texture, int modeU, int modeV);
int MV1SetBaseTextureAddressMode(int modelBase, int texture, int modeU, int modeV);
int MV1SetTextureFilter(int model, int texture, int filterMode);
int MV1SetBaseTextureFilter(int modelBase, int texture, int filterMode);
int MV1SetModelTextureFilter(int model, int filterMode);
// The application's graph in place of the texture (never deleted by the model); -1 removes it.
int MV1SetTextureGraphHandle(int model, int texture, int graph, int semiTrans);
int MV1SetBaseTextureGraphHandle(int modelBase, int texture, int graph, int semiTrans);
// The built-in toon ramps: -1 four steps, -2 linear; -1 for other kinds.
int MV1GetDefaultRampTexture(int kind);
// New images from files; a model's replacement is its own, a base's reaches every model without one.
int MV1SetTextureColorFilePath(int model, int texture, const char* path);
int MV1SetTextureColorFilePathLen(int model, int texture, const char* path, size_t pathLength);
int MV1SetTextureColorFilePathW(int model, int texture, const wchar_t* path);
int MV1SetTextureAlphaFilePath(int model, int texture, const char* path);
int MV1SetTextureAlphaFilePathLen(int model, int texture, const char* path, size_t pathLength);
int MV1SetTextureAlphaFilePathW(int model, int texture, const wchar_t* path);
int MV1SetBaseTextureColorFilePathW(int modelBase, int texture, const wchar_t* path);
int MV1SetBaseTextureAlphaFilePathW(int modelBase, int texture, const wchar_t* path);
int MV1SetTextureBumpImageFlag(int model, int texture, int flag);
int MV1SetBaseTextureBumpImageFlag(int modelBase, int texture, int flag);
int MV1SetTextureBumpImageScale(int model, int texture, float scale);
int MV1SetBaseTextureBumpImageScale(int modelBase, int texture, float scale);

// ---- Triangle lists of the model's base data. Vertex types 0 rigid, 1 up to 4 bones, 2 up to 8,
// 3 any count; 4 more with a normal map.
int MV1GetTriangleListCount(int model);
int MV1GetTriangleListVertexType(int model, int triangleList);
int MV1GetTriangleListVertexCount(int model, int triangleList);
int MV1GetTriangleListPolygonCount(int model, int triangleList);
int MV1GetTriangleListUseMaterial(int model, int triangleList);
int MV1GetTriangleListBoneMatrixCount(int model, int triangleList);
int MV1GetTriangleListUseBoneFrameCount(int model, int triangleList);
int MV1GetTriangleListUseBoneFrame(int model, int triangleList, int n);
// The bone's current skinning matrix; zeros on failure.
MAT4 MV1GetTriangleListBoneMatrix(int model, int triangleList, int boneSlot);
// The stored positions of a triangle's three corners (and 4 or 8 weights each); 3, or -1.
int MV1GetTriangleListPolygonVertexPosition(int model, int triangleList, int triangle, VEC3* positions,
                                            float* weights = nullptr);

// ---- Model-level queries and draw settings.
int MV1GetLightCount(int model);
// 1 the vertex data, 2 the name strings, 3 the animation data; -1 for other kinds.
int MV1GetModelDataSize(int model, int kind);
// Empty for a model loaded from memory.
const wchar_t* MV1GetModelDirectoryPath(int model);
const wchar_t* MV1GetModelFilePath(int model);
int MV1GetModelNoFrameRotation(int model);
int MV1GetModelUsePremultipliedAlpha(int model);
int MV1SetModelUsePremultipliedAlpha(int model, int flag);
int MV1SetModelUseZBuffer(int model, int flag);
int MV1SetModelWriteZBuffer(int model, int flag);
// Direct3D comparison numbering (4 less or equal).
int MV1SetModelZCompareFunc(int model, int compareFunc);
int MV1SetModelZBias(int model, int bias);
int MV1SetModelWireFrame(int model, int flag);
// 0 draws every mesh, 1 only semi-transparent ones, 2 only the others; other modes draw none.
int MV1SetSemiTransDrawMode(int mode);
// Models draw with the application's shaders and graphs while non-zero.
int MV1SetUseUserShader(int flag);

} // namespace Harvo

// Models: the records of model base data (handle type 13, "ModelBase") and of
// model instances (type 14, "Model"), the module state of the model system
// (ModelState: load settings, application loaders, physics name filter), and
// the functions the model modules give one another.
#pragma once

#include "HvHandle.h"
#include "HvModelMatrix.h"
#include "HvModelPhysics.h"
#include "HvGraphicsGraph.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoModel.h"

namespace Harvo {

struct MV1_INST_MODEL;
struct MV1_INST_FRAME;
struct MV1_INST_MESH;
struct MV1_BASE_MODEL;
struct MV1_BASE_FRAME;
struct MV1_BASE_MESH;
struct MV1_BASE_RIGIDBODY;
struct MV1_BASE_ANIMSET;
struct MV1_VERTEX_BUFFER_CHUNK;
struct MV1_REF_POLY_LIST;
struct MV1_HIT_INFO;
struct MV1_LOAD_PARAM;

constexpr int MV1_MAX_LOADER_FUNCTIONS = 128;
constexpr int MV1_MAX_PHYSICS_FILTER_NAMES = 256;
constexpr int MV1_PHYSICS_FILTER_NAME_UNITS = 64;
constexpr int MV1_MAX_HANDLES = 0x8000;
constexpr int MV1_TRIANGLE_LIST_USE_BONE_MAX = 54;
constexpr int MV1_MATERIAL_LAYER_MAX = 8;
constexpr int MV1_TRIANGLE_LIST_INDEX_LIMIT = 65500;
constexpr int MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE = 32;
constexpr float MV1_DEFAULT_SMOOTHING_ANGLE = 1.5620697f;
constexpr float MV1_DEFAULT_PHYSICS_GRAVITY = -122.5f;

// ---- Change masks: a frame's or mesh's run of bits in an instance's change spaces.

struct MV1_CHANGE_MASK {
    int WordIndex;
    uint32_t* MaskWords; // null for a mesh (a run of one bit)
    uint32_t WordCount;
    uint32_t FirstBit;
};

struct MV1_CHANGE_INFO {
    MV1_CHANGE_MASK* Mask;
    uint32_t* Flags; // the instance word that holds the element's own bit
};

// ---- Model base data.

struct MV1_SKINBONE_BLEND {
    int BoneIndex; // into the frame's SkinBone list; -1 ends the list
    float BoneWeight;
};

// A position record: the position, then the frame's MaxBoneBlendNum blend slots (PosUnitSize bytes).
struct MV1_MESH_POSITION {
    VEC3 Position;
};

inline MV1_SKINBONE_BLEND* MV1_PositionBlend(MV1_MESH_POSITION* position)
{
    return reinterpret_cast<MV1_SKINBONE_BLEND*>(position + 1);
}

struct MV1_MESH_NORMAL {
    VEC3 Normal;
    VEC3 Tangent;
    VEC3 Binormal;
};

// A vertex record: these fields, then UVSetUnitNum (u, v) pairs (VertUnitSize bytes).
struct MV1_MESH_VERTEX {
    int PositionIndex;
    int NormalIndex;
    uint8_t DiffuseColor[4]; // b, g, r, a
    uint8_t SpecularColor[4];
    float PositionOutlineScale;
};

inline float* MV1_VertexUV(MV1_MESH_VERTEX* vertex)
{
    return reinterpret_cast<float*>(vertex + 1);
}

struct MV1_MESH_FACE {
    uint16_t TriangleListType;
    uint16_t TriangleListIndex;
    uint32_t VertexIndex[3];
};

struct MV1_MATERIAL_LAYER {
    int Texture;
    int BlendType;
};

// The colours, texture layers and drawing settings of a material; instances keep their own copy.
struct MV1_MATERIAL_PARAMS {
    FLOAT_COLOR Diffuse;
    FLOAT_COLOR Ambient;
    FLOAT_COLOR Specular;
    FLOAT_COLOR Emissive;
    float SpecularPower;
    int DiffuseLayerNum;
    MV1_MATERIAL_LAYER DiffuseLayer[MV1_MATERIAL_LAYER_MAX];
    int SpecularLayerNum;
    MV1_MATERIAL_LAYER SpecularLayer[MV1_MATERIAL_LAYER_MAX];
    int DiffuseToonTexture;
    int SpecularToonTexture;
    int SphereMapTexture;
    int DiffuseToonBlendType;
    int SpecularToonBlendType;
    int SphereMapBlendType;
    float OutlineWidth;
    float OutlinePixelWidth;
    FLOAT_COLOR OutlineColor;
    int UseAlphaTest;
    int AlphaFunc;
    int AlphaRef;
    int BlendMode;
    int BlendParam;
    int AddColorR;
    int AddColorG;
    int AddColorB;
};

struct MV1_BASE_MATERIAL : MV1_MATERIAL_PARAMS {
    float TypeParam[4];
    char* Name;
    wchar_t* NameW;
    int Type;
    int NormalLayerNum;
    MV1_MATERIAL_LAYER NormalLayer[MV1_MATERIAL_LAYER_MAX];
};

struct MV1_BASE_TEXTURE {
    int NameOwnBlock;
    char* Name;
    wchar_t* NameW;
    int OwnAlphaFilePath;
    char* AlphaFilePath;
    wchar_t* AlphaFilePathW;
    void* AlphaImage;
    int AlphaImageSize;
    int OwnColorFilePath;
    char* ColorFilePath;
    wchar_t* ColorFilePathW;
    void* ColorImage;
    int ColorImageSize;
    int Width;
    int Height;
    int SemiTransFlag;
    int BumpMapFlag;
    float BumpMapPixelDistance;
    int GraphHandle;
    int DefaultTextureFlag;
    int UseUserGraphHandle;
    int UserGraphHandle;
    int UserGraphWidth;
    int UserGraphHeight;
    int UserGraphSemiTrans;
    int AddressModeU;
    int AddressModeV;
    float ScaleU;
    float ScaleV;
    int FilterMode;
    int ReverseImage;
    int ZeroAlphaBmpOpaque;
};

struct MV1_SKIN_BONE_USE_FRAME {
    int FrameIndex;
    int IndexInFrame;
};

struct MV1_BASE_SKIN_BONE {
    MATRIX4X4CT_F ModelLocalMatrix;
    int ModelLocalMatrixIsTranslateOnly;
    int BoneFrame;
    int UseFrameNum;
    MV1_SKIN_BONE_USE_FRAME* UseFrame;
};

struct MV1_BASE_LIGHT {
    char* Name;
    wchar_t* NameW;
    int Index;
    int FrameIndex;
    int Type;
    int Param;
    FLOAT_COLOR Diffuse;
    FLOAT_COLOR Specular;
    FLOAT_COLOR Ambient;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct MV1_BASE_SHAPE_VERTEX {
    int TargetMeshVertex;
    VEC3 Position; // offsets
    VEC3 Normal;
};

struct MV1_BASE_SHAPE_MESH {
    MV1_BASE_MESH* TargetMesh;
    int VertexNum;
    MV1_BASE_SHAPE_VERTEX* Vertex;
    int VertexOwnBlock;
};

struct MV1_BASE_SHAPE {
    MV1_BASE_FRAME* Container;
    char* Name;
    wchar_t* NameW;
    int MeshNum;
    MV1_BASE_SHAPE_MESH* Mesh;
};

// The back-end's part of a base triangle list.
struct MV1_TRIANGLE_LIST_BASE_PF {
    uint8_t SkinFreeBoneVertexValid;
    // The CPU path's check of the list's indices: 0 not made, 1 they all name list vertices, -1 not.
    int8_t IndicesChecked;
    void* WorkVertices;
    void* OutlineVertices;
};

struct MV1_BASE_TRIANGLE_LIST {
    MV1_BASE_MESH* Container;
    uint16_t VertexType; // 0 rigid, 1 up to 4 bones, 2 up to 8 bones, 3 free bone count
    uint16_t PosUnitSize;
    int VertexNum;
    int MaxBoneNum;
    int UseBoneNum;
    int UseBone[MV1_TRIANGLE_LIST_USE_BONE_MAX];
    int* MeshVertexIndex;
    int MeshVertexIndexOwnBlock;
    void* NormalPosition; // records from its first 16-byte boundary
    int NormalPositionOwnBlock;
    uint16_t IndexNum;
    uint16_t* Index;
    uint16_t ToonOutlineIndexNum;
    uint16_t* ToonOutlineIndex;
    int MaxInstanceCount;
    MV1_VERTEX_BUFFER_CHUNK* VertexBufferChunk; // null when the list has no chunk
    int ChunkVertexStart;
    int ChunkIndexStart;
    int ChunkOutlineIndexStart;
    alignas(8) uint8_t PFBuffer[MV1_TRIANGLE_LIST_BASE_PF_BUFFER_SIZE];
};

inline MV1_TRIANGLE_LIST_BASE_PF* MV1_ListPlatform(MV1_BASE_TRIANGLE_LIST* list)
{
    return reinterpret_cast<MV1_TRIANGLE_LIST_BASE_PF*>(list->PFBuffer);
}

// The byte offset of the position in a list's position records, by vertex type.
inline int MV1_RecordPositionOffset(int vertexType)
{
    return vertexType == 1 ? 16 : vertexType == 2 ? 48 : 0;
}

// A run of a model base's triangle lists that share one device vertex and index buffer pair; the
// back-end's part follows the record in the same block.
struct MV1_VERTEX_BUFFER_CHUNK {
    int UsedVertexCount;
    int UsedIndexCount;
    void* VertexImage;
    uint16_t* IndexImage;
    int Stride;
    void* Platform;
    MV1_VERTEX_BUFFER_CHUNK* NextChunk;
    MV1_VERTEX_BUFFER_CHUNK* PrevChunk;
};

constexpr int MV1_CHUNK_INDEX_LIMIT = 0xC0000;
constexpr int MV1_CHUNK_VERTEX_LIMIT = 0x60000;

// The first 16-byte boundary at or after a list's NormalPosition.
inline uint8_t* MV1_AlignPositions(void* position)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(position) + 15) & ~static_cast<uintptr_t>(15));
}

struct MV1_BASE_MESH {
    MV1_BASE_FRAME* Container;
    MV1_BASE_MATERIAL* Material;
    MV1_CHANGE_MASK ChangeInfo;
    int UseVertexDiffuse;
    int UseVertexSpecularColor;
    int NotOneDiffuseAlpha;
    int TriangleListNum;
    MV1_BASE_TRIANGLE_LIST* TriangleList;
    uint8_t Visible;
    uint8_t BackCulling;
    uint8_t Shape;
    uint8_t SemiTrans;
    int UVSetUnitNum;
    int UVUnitNum;
    int TriangleNum;
    int VertexNum;
    int VertUnitSize;
    MV1_MESH_VERTEX* Vertex;
    int VertexOwnBlock;
    int FaceNum;
    MV1_MESH_FACE* Face;
    VEC3 BoundsMin;
    VEC3 BoundsMax;
};

inline MV1_MESH_VERTEX* MV1_MeshVertex(const MV1_BASE_MESH* mesh, int index)
{
    return reinterpret_cast<MV1_MESH_VERTEX*>(reinterpret_cast<uint8_t*>(mesh->Vertex) +
                                              static_cast<size_t>(index) * mesh->VertUnitSize);
}

struct MV1_BASE_FRAME {
    MV1_BASE_MODEL* Container;
    char* Name;
    wchar_t* NameW;
    int Index;
    MV1_CHANGE_MASK ChangeDrawMaterialInfo; // draw-state space: the frame, its meshes and everything below
    MV1_CHANGE_MASK ChangeMatrixInfo;       // matrix space: the frame and its descendant frames
    int TotalMeshNum;
    int TotalChildNum;
    MV1_BASE_FRAME* Parent;
    MV1_BASE_FRAME* FirstChild;
    MV1_BASE_FRAME* LastChild;
    MV1_BASE_FRAME* Prev;
    MV1_BASE_FRAME* Next;
    uint8_t LocalScaled;
    int LocalKind; // 0 identity, 1 translation only, 2 full transform
    MATRIX4X4CT_F LocalMatrix;
    MATRIX4X4CT_F FrameToModelMatrix;
    MATRIX4X4CT_F ModelToFrameMatrix;
    VEC3 Translate;
    VEC3 Scale;
    int RotateOrder;
    VEC3 Rotate;
    VEC4 Quaternion;
    int IgnoreParentTransform;
    VEC3 PreRotate;
    VEC3 PostRotate;
    VEC3 BoundsMin;
    VEC3 BoundsMax;
    int BoundsValid;
    int Flag; // 1 visible, 2 ignores the parent, 4 pre-rotation, 8 post-rotation, 16 tangents present
    int IsSkinMesh;
    int TriangleNum;
    int VertexNum;
    int MeshNum;
    MV1_BASE_MESH* Mesh;
    int DrivenSkinBoneNum;
    MV1_BASE_SKIN_BONE* DrivenSkinBone;
    int SkinBoneNum;
    MV1_BASE_SKIN_BONE** SkinBone;
    MV1_BASE_LIGHT* Light;
    int MaxBoneBlendNum;
    float SmoothingAngle;
    int AutoCreateNormal;
    int PositionNum;
    int PosUnitSize;
    MV1_MESH_POSITION* Position;
    int NormalNum;
    MV1_MESH_NORMAL* Normal;
    int NormalOwnBlock;
    int ShapeNum;
    MV1_BASE_SHAPE* Shape;
    MV1_BASE_RIGIDBODY* PhysicsRigidBody;
};

inline MV1_MESH_POSITION* MV1_FramePosition(const MV1_BASE_FRAME* frame, int index)
{
    return reinterpret_cast<MV1_MESH_POSITION*>(reinterpret_cast<uint8_t*>(frame->Position) +
                                                static_cast<size_t>(index) * frame->PosUnitSize);
}

struct MV1_BASE_RIGIDBODY {
    int Index;
    char* Name;
    wchar_t* NameW;
    MV1_BASE_FRAME* TargetFrame;
    int CollisionGroup;
    int CollisionMask;
    int ShapeType; // 0 sphere, 1 box, 2 capsule
    VEC3 ShapeSize;
    VEC3 Position;
    VEC3 Rotation;
    float Mass;
    float LinearDamping;
    float AngularDamping;
    float Restitution;
    float Friction;
    int BodyType;
    int AttachedToCenterFrame;
};

struct MV1_BASE_JOINT : MV1_JOINT_FRAME {
    int Index;
    char* Name;
    wchar_t* NameW;
    MV1_BASE_RIGIDBODY* RigidBodyA;
    MV1_BASE_RIGIDBODY* RigidBodyB;
};

struct MV1_BASE_KEYSET {
    uint8_t Type;     // 0 and 7 quaternion, 1 VEC3, 2 4x3 matrix, 3 3x3 matrix, 4-6 one float
    uint8_t DataType; // what the keys drive; 18 shape weight
    uint8_t TimeType; // 0 evenly spaced, 1 explicit times
    int TargetShapeIndex;
    int Num;
    float UnitTime;
    union {
        float StartTime;
        float* KeyTime;
    };
    void* KeyData;
};

struct MV1_BASE_ANIM {
    MV1_BASE_ANIMSET* Container;
    MV1_BASE_FRAME* TargetFrame;
    int TargetFrameIndex;
    float MaxTime;
    int RotateOrder;
    int KeySetNum;
    MV1_BASE_KEYSET* KeySet;
};

// The record sizes the animation data sizes count (the public size queries), whatever this build's records take.
const int MV1_ANIMSET_RECORD_BYTES = 80;
const int MV1_ANIM_RECORD_BYTES = 48;
const int MV1_KEYSET_RECORD_BYTES = 40;

struct MV1_BASE_ANIMSET {
    int NameOwnBlock;
    char* Name;
    wchar_t* NameW;
    int KeyDataSize;
    int Index;
    float MaxTime;
    int AnimNum;
    MV1_BASE_ANIM* Anim;
    int OptionWord1;     // 1: the set adds to the rest pose
    int KeySplitDisable; // non-zero: evaluated as matrices
    int OptionWord3; // the loop flag
};

struct MV1_MEMCHAIN_HEADER {
    void* Data;
    MV1_MEMCHAIN_HEADER* Newer;
    MV1_MEMCHAIN_HEADER* Older;
    int TotalSize;
};

constexpr int MV1_VERTEX_BUFFER_KINDS = 3 * 2 * 9;

struct MV1_BASE_MODEL {
    HANDLE_HEADER Header;
    void* DataBuffer;
    int64_t DataSize;
    int InstanceNum;
    MV1_INST_MODEL* LastInstance;
    MV1_INST_MODEL* FirstInstance;
    int UseInstancedDraw;
    int InstancedBatchMax;
    int InstanceMatrixNum;
    int InstancedVertexMax;
    int InstancedVertexMin;
    int InstancedIndexMax;
    int InstancedIndexMin;
    int InstancedBoneMax;
    int InstancedBoneMin;
    int ModelValue;
    int MaterialNumberOrderFlag;
    wchar_t* NameW;
    wchar_t* FilePathW;
    wchar_t* DirectoryPath;
    int RefCount;
    int ChangeDrawMaterialTableSize;
    int ChangeMatrixTableSize;
    uint32_t* ChangeDrawMaterialTable;
    uint32_t* ChangeMatrixTable;
    int FrameNum;
    MV1_BASE_FRAME* Frame;
    int TopFrameNum;
    MV1_BASE_FRAME* FirstTopFrame;
    MV1_BASE_FRAME* LastTopFrame;
    int FrameUseSkinBoneNum;
    MV1_BASE_SKIN_BONE** FrameUseSkinBone;
    int MaterialNum;
    MV1_BASE_MATERIAL* Material;
    int TextureNum;
    MV1_BASE_TEXTURE* Texture;
    int TextureOwnBlock;
    int MeshNum;
    MV1_BASE_MESH* Mesh;
    int LightNum;
    MV1_BASE_LIGHT* Light;
    VEC3 BoundsMin;
    VEC3 BoundsMax;
    int BoundsValid;
    int SkinBoneNum;
    MV1_BASE_SKIN_BONE* SkinBone;
    int SkinBoneUseFrameNum;
    MV1_SKIN_BONE_USE_FRAME* SkinBoneUseFrame;
    int ShapeNum;
    MV1_BASE_SHAPE* Shape;
    int ShapeMeshNum;
    MV1_BASE_SHAPE_MESH* ShapeMesh;
    int ShapeVertexNum;
    MV1_BASE_SHAPE_VERTEX* ShapeVertex;
    int ShapeTargetMeshVertexNum;
    int ShapeTriangleListVertexNum[3];
    int ShapeTriangleListPositionSize3;
    int PhysicsRigidBodyNum;
    MV1_BASE_RIGIDBODY* PhysicsRigidBody;
    int PhysicsJointNum;
    MV1_BASE_JOINT* PhysicsJoint;
    int TriangleListNum;
    MV1_BASE_TRIANGLE_LIST* TriangleList;
    int TriangleListPositionNum[3];
    int TriangleListPositionSize3;
    int MeshPositionSize;
    int MeshNormalNum;
    int MeshVertexSize;
    int MeshFaceNum;
    int TriangleListMeshVertexIndexNum;
    void* VertexBuffer;
    int VertexBufferSize;
    void* TriangleListPosition[4];
    MV1_MESH_POSITION* MeshPosition;
    MV1_MESH_NORMAL* MeshNormal;
    MV1_MESH_VERTEX* MeshVertex;
    MV1_MESH_FACE* MeshFace;
    int* TriangleListMeshVertexIndex;
    float PhysicsGravity;
    int TriangleListIndexNum;
    uint16_t* TriangleListIndex;
    int TriangleNum;
    int TriangleListVertexNum;
    int StringSize;
    int StringCapacity;
    char* StringBuffer;
    int StringSizeW;
    int StringCapacityW;
    wchar_t* StringBufferW;
    int AnimKeyDataSize;
    uint8_t* AnimKeyData;
    int AnimKeySetNum;
    MV1_BASE_KEYSET* AnimKeySet;
    int AnimNum;
    MV1_BASE_ANIM* Anim;
    int AnimSetNum;
    MV1_BASE_ANIMSET* AnimSet;
    MV1_BASE_ANIM** AnimTargetFrameTable; // set position x FrameNum + frame index
    int TotalVertexBufferNum;
    int SetupVertexBuffer;
    int ChunkBuildValue;
    int VertexBufferNum[MV1_VERTEX_BUFFER_KINDS];
    MV1_VERTEX_BUFFER_CHUNK* VertexBufferFirst[MV1_VERTEX_BUFFER_KINDS];
    MV1_VERTEX_BUFFER_CHUNK* VertexBufferLast[MV1_VERTEX_BUFFER_KINDS];
    MV1_MEMCHAIN_HEADER* MemChain;
};

// ---- Model instances.

struct MV1_DRAW_MATERIAL {
    uint8_t Visible;
    uint8_t UseColorScale;
    FLOAT_COLOR DiffuseScale;
    FLOAT_COLOR AmbientScale;
    FLOAT_COLOR SpecularScale;
    FLOAT_COLOR EmissiveScale;
    float Opacity;
};

struct MV1_KEYSET_STATE {
    MV1_BASE_KEYSET* KeySet;
    int ShapeIndex; // -1 none
    float Value;
    int KeyIndex;
};

// Result flags of an animation state and of a local-matrix build.
enum {
    MV1_ANIMVALUE_TRANSLATE = 1,
    MV1_ANIMVALUE_SCALE = 2,
    MV1_ANIMVALUE_ROTATE = 4,
    MV1_ANIMVALUE_QUATERNION_X = 8,
    MV1_ANIMVALUE_MATRIX = 16,
    MV1_ANIMVALUE_QUATERNION_VMD = 32,
};

struct MV1_ANIM_STATE {
    MV1_BASE_ANIM* BaseAnim;
    MV1_INST_FRAME* Frame;
    int Flags;
    VEC3 Scale;
    VEC3 Translate;
    int RotateOrder;
    VEC3 Rotate;
    VEC4 Quaternion;
    MATRIX4X4CT_F Matrix;
    float* ShapeWeights;
    uint8_t LocalBuilt;
    MATRIX4X4CT_F LocalMatrix;
    uint8_t LocalScaled;
    MV1_KEYSET_STATE* KeyCursors;
};

struct MV1_ATTACHED_ANIM {
    MV1_BASE_ANIMSET* AnimSet;
    uint8_t Evaluated;
    float Time;
    MV1_ANIM_STATE* AnimStates;
};

struct MV1_ATTACH_SLOT {
    uint8_t Used;
    uint8_t ShapesOff; // the attachment leaves the shape weights alone
    int SourceBaseHandle;
    int AnimSetIndex;
    int BoundFrameNum;
    MV1_ATTACHED_ANIM* Anim;
};

struct MV1_ATTACH_FRAME_SLOT {
    uint8_t Used;
    float BlendRate;
    uint8_t OwnTimeOn;
    float OwnTime;
    MV1_ANIM_STATE* State;
};

struct MV1_INST_MATERIAL : MV1_MATERIAL_PARAMS {
    MV1_BASE_MATERIAL* BaseMaterial;
    float TypeParam[4]; // 0 when the model is made; the shading of types 3 to 8 reads them
};

struct MV1_INST_TEXTURE {
    MV1_BASE_TEXTURE* BaseTexture;
    char* AlphaFilePath;
    wchar_t* AlphaFilePathW;
    void* AlphaImage;
    int AlphaImageSize;
    char* ColorFilePath;
    wchar_t* ColorFilePathW;
    void* ColorImage;
    int ColorImageSize;
    int Width;
    int Height;
    int BumpFlag;
    float BumpDistance;
    int UseOwnImages;
    int OwnGraphHandle;
    int OwnSemiTrans;
    int DefaultTextureFlag; // the own colour image failed and the error-avoidance image stands in
    int UseUserGraphHandle;
    int UserGraphHandle;
    int UserGraphWidth;
    int UserGraphHeight;
    int UserGraphSemiTrans;
    int AddressModeU;
    int AddressModeV;
    float ScaleU;
    float ScaleV;
    int FilterMode;
    int ReverseImage;
    int ZeroAlphaBmpOpaque;
};

struct MV1_INST_TRIANGLE_LIST {
    MV1_INST_MESH* Mesh;
    MV1_BASE_TRIANGLE_LIST* BaseTriangleList;
    void* OwnPositions;
    void* BackEndData; // the 16 bytes below, the back-end's per-instance vertex data
    alignas(8) uint8_t BackEndArea[16];
};

struct MV1_INST_SHAPE {
    MV1_INST_FRAME* Frame;
    MV1_BASE_SHAPE* BaseShape;
    int ApplyType;
    float Weight;
};

struct MV1_INST_PHYSICS_BODY {
    MV1_BASE_RIGIDBODY* BaseRigidBody;
    MV1_INST_FRAME* Frame;
    MV1_PHYSICS_BODY Body;
};

struct MV1_INST_PHYSICS_JOINT {
    MV1_BASE_JOINT* BaseJoint;
    MV1_PHYSICS_JOINT Joint;
};

// Reference-polygon up-to-date bits: space (0 local, 1 world) x 2 + kind (0 full, 1 positions only).
inline uint8_t MV1_RefPolyBit(int space, int kind)
{
    return static_cast<uint8_t>(1 << (space * 2 + kind));
}
// The owner's hit grid is up to date (same byte).
const uint8_t MV1_HIT_INFO_CURRENT = 0x10;

// A hit grid (HvModelHit.cpp): one block holding this head, the cell heads and the first entry block;
// further entry blocks are allocations of their own.
struct MV1_HIT_CELL_ENTRY {
    MV1_REF_POLY* Polygon;
    MV1_HIT_CELL_ENTRY* Next;
};

struct MV1_HIT_ENTRY_BLOCK {
    int Capacity;
    int Used;
    MV1_HIT_CELL_ENTRY* Entries;
    MV1_HIT_ENTRY_BLOCK* Next;
};

struct MV1_HIT_INFO {
    int DivisionX, DivisionY, DivisionZ;
    VEC3 MinPosition;
    VEC3 MaxPosition;
    VEC3 CellSize;
    VEC3 UnitDiv;
    MV1_HIT_CELL_ENTRY** Cells;
    MV1_HIT_ENTRY_BLOCK* FirstBlock;
};

struct MV1_INST_MESH {
    MV1_INST_FRAME* Frame;
    MV1_BASE_MESH* BaseMesh;
    MV1_INST_MATERIAL* Material;
    MV1_CHANGE_INFO DrawStateChange;
    MV1_DRAW_MATERIAL DrawMaterial;
    MV1_DRAW_MATERIAL DrawMaterialResult;
    uint8_t SemiTransCacheValid;
    uint8_t SemiTrans;
    VEC3* ShapeVertices; // position and normal per vertex
    MV1_INST_TRIANGLE_LIST* FirstTriangleList;
    int DrawBlendMode;
    int DrawBlendParam;
    uint8_t RefPolyState;
    MV1_REF_POLY_LIST* RefPolys[2]; // local, world
    MV1_HIT_INFO* HitInfo;
};

struct MV1_INST_FRAME {
    int ModelHandle;
    MV1_INST_MODEL* Model;
    int SiblingIndex;
    MV1_BASE_FRAME* BaseFrame;
    MV1_INST_FRAME* Parent;
    MV1_INST_FRAME* FirstChild;
    MV1_INST_FRAME* PrevSibling;
    MV1_INST_FRAME* NextSibling;
    int ChildCount;
    MV1_INST_FRAME** Children;
    uint8_t UseUserLocalMatrix;
    MATRIX4X4CT UserLocalMatrix;
    uint8_t UseUserWorldMatrix;
    MATRIX4X4CT UserWorldMatrix;
    MV1_CHANGE_INFO MatrixChange;
    MATRIX4X4CT LocalWorldMatrix;
    uint8_t LocalWorldMatrixScaled;
    uint8_t LocalWorldMatrixMat4Valid; // cleared by every update of LocalWorldMatrix
    MAT4 LocalWorldMatrixMat4;
    MAT4 InitialLocalMatrix;
    MATRIX4X4CT** SkinBoneMatrixRefs;
    MV1_REF_POLY_LIST* RefPolys[4];
    uint8_t RefPolyState;
    MV1_HIT_INFO* HitInfo;
    MV1_INST_MESH* FirstMesh;
    int UseTextureTransform;
    MAT4 TextureTransform;
    MV1_INST_SHAPE* FirstShape;
    uint8_t ShapeChanged;
    void* RecomputeGuard;
    MV1_CHANGE_INFO DrawStateChange;
    MV1_DRAW_MATERIAL DrawMaterial;
    MV1_DRAW_MATERIAL DrawMaterialResult;
    uint8_t SemiTransCacheValid;
    uint8_t SemiTrans;
};

struct MV1_INST_MODEL {
    HANDLE_HEADER Header;
    void* DataBlock;
    MV1_INST_MODEL* PrevModel;
    MV1_INST_MODEL* NextModel;
    int BaseHandle;
    MV1_BASE_MODEL* Base;
    uint32_t* DrawStateFlags;
    uint32_t* MatrixFlags;
    int DrawStateFlagsSize;
    int MatrixFlagsSize;
    VEC3D Position;
    int RotateType; // 0 Euler angles, 1 quaternion, 2 rotation matrix, 3 axis vectors
    union {
        VEC3 RotateXYZ;
        VEC4 RotateQuaternion;
        MATRIX4X4CT_F RotateMatrix;
        struct {
            VEC3 RotateAxisZ;
            VEC3 RotateAxisY;
            float RotateAxisTwist;
        };
    };
    VEC3 Scale;
    MATRIX4X4CT UserMatrix;
    uint8_t UseUserMatrix;
    uint8_t UseFrameBaseParts; // frames keep their parts but drop their rotation and the animations
    uint8_t MatrixValid;
    MATRIX4X4CT LocalWorldMatrix;
    uint8_t LocalWorldMatrixScaled;
    MV1_INST_FRAME* Frames;
    int TopFrameCount;
    MV1_INST_FRAME** TopFrames;
    MATRIX4X4CT** SkinBoneMatrixRefs;
    MATRIX4X4CT* SkinBoneMatrices;
    int InstancedDrawCount;
    MATRIX4X4CT_F* InstancedDrawMatrices;
    VEC3* ShapeVertices;
    uint8_t ShapeChanged;
    uint8_t ShapeDisabled;
    MV1_INST_PHYSICS_BODY* PhysicsBodies;
    MV1_INST_PHYSICS_JOINT* PhysicsJoints;
    int PhysicsFrameLock;
    MV1_INST_TRIANGLE_LIST* TriangleLists;
    MV1_INST_MESH* Meshes;
    MV1_INST_SHAPE* Shapes;
    MV1_INST_MATERIAL* Materials;
    MV1_INST_TEXTURE* Textures;
    int TexturesOwnBlock;
    void* ShapePositions[4];
    uint8_t UpdateWork[4];
    MV1_REF_POLY_LIST* RefPolys[4];
    uint8_t RefPolyState;
    MV1_HIT_INFO* HitInfo;
    int AttachedAnimCount;
    int AttachedAnimSlotCount;
    MV1_ATTACH_SLOT* AttachedAnimSlots;
    MV1_ATTACH_FRAME_SLOT* AttachedAnimFrameTable; // row per frame, AttachedAnimSlotCount entries each
    uint8_t AnimEvaluated;
    MV1_DRAW_MATERIAL DrawMaterial;
    uint8_t SemiTransCacheValid;
    uint8_t SemiTrans;
    uint8_t BackEndFlag;
    int ShaderSwitches[3];
    int ZBufferEnable;
    int ZWriteEnable;
    int ZCompareFunc;
    int ZBias;
    uint8_t WireFrame;
    uint8_t UsePremultipliedAlpha;
    int MaxAnisotropy;
    float PhysicsGravity;
    int PhysicsResetPending;
    MV1_PHYSICS_WORLD PhysicsWorld;
};

// ---- Module state.

struct MV1_LOADER_REGISTRY {
    int Num;
    MV1_MODEL_LOADER Loaders[MV1_MAX_LOADER_FUNCTIONS];
};

struct MV1_PHYSICS_NAME_FILTER {
    int Num;
    int Mode;
    wchar_t NameW[MV1_MAX_PHYSICS_FILTER_NAMES][MV1_PHYSICS_FILTER_NAME_UNITS];
    char Name[MV1_MAX_PHYSICS_FILTER_NAMES][MV1_PHYSICS_FILTER_NAME_UNITS];
};

// The library-wide load settings, copied into every load's MV1_LOAD_PARAM.
struct MV1_LOAD_SETTINGS {
    int RecalcNormals;
    float SmoothingAngle;
    int IgnoreScaling;
    int PositionOptimize;
    int InsertDegeneratePolygons;
    int PhysicsMode;
    int PhysicsGravitySet;
    float PhysicsGravity;
    int PhysicsPrecision;
    int VmdBakeDoubleRate;
    int UseInstancedDraw;
    int TriangleListMaxBones;
    int KeepTextureFiles;
    int NoTextureLoad;
    int IKOff;
    VEC3 AnimBakeGravity[256];
    int AnimFilePathSet;
    wchar_t AnimFileStem[512];
    wchar_t AnimFileDirectory[512];
};

struct MV1_MODEL_STATE {
    uint8_t Started;
    MV1_LOAD_SETTINGS Load;
    MV1_LOADER_REGISTRY Loaders;
    MV1_PHYSICS_NAME_FILTER NameFilter;
    int DefaultTextureGraph[2]; // the built-in white and black textures; -1 until made
    int RampTexture[2];         // the built-in four-step and linear toon ramps; -1 until made
    void** DrawMeshBuffer;
    int DrawMeshBufferCount;
    void* HitWorkBuffer;
    uint64_t HitWorkBufferSize;
    // Drawing: the application's shaders in place of the built-in ones, the special pass, the
    // semi-transparency filter (0 all, 1 semi-transparent only, 2 opaque only) and the model
    // whose instanced batch waits to be drawn.
    int UseUserShader;
    int DrawShaderMode;
    int SemiTransDrawFilter;
    MV1_INST_MODEL* PendingBatchModel;
    int SavedColorOffset[3];
};

extern MV1_MODEL_STATE ModelState;

struct MV1_FILE_CALLBACKS {
    MV1_FILE_READ_FUNC FileReadFunc;
    MV1_FILE_RELEASE_FUNC FileReleaseFunc;
    void* FileUserData;
};

// A load's own copy of the settings, with the graph settings and what the load reads.
struct MV1_LOAD_PARAM : MV1_LOAD_SETTINGS {
    GRAPH_CREATE_PARAM GraphCreateParam;
    void* FileImage;
    int FileSize;
    const wchar_t* FilePath;
    const wchar_t* FileName;
    const wchar_t* Directory;
    const MV1_FILE_CALLBACKS* FileCallbacks;
};

// ---- Model system (HvModel.cpp).
int MV1_StartModelSystem();
int MV1_EndModelSystem();
void MV1_InitLoadParam(MV1_LOAD_PARAM* loadParam);
int MV1_AddModelHandle(int async);
int MV1_AddModelBaseHandle(int async);
int MV1_DeleteModel(int model);
void MV1_DeleteModelBase(int base);
int MV1_TerminateModel(HANDLE_HEADER* block);
int MV1_TerminateModelBase(HANDLE_HEADER* block);
int MV1_MatchPhysicsNameFilter(const char* name, int flag);
int MV1_MatchPhysicsNameFilterW(const wchar_t* name, int flag);
// The name filter's mode: 0, its names are the bodies a load leaves out; 1, they are the only ones it keeps.
int MV1_PhysicsNameFilterMode();
// Draws the pending vertex batch before a change that drawing depends on (on the main thread).
void MV1_FlushDraw(int onWorker);
// The instance/base record of a handle with the model API's check: waits for a pending load.
MV1_INST_MODEL* MV1_CheckModelHandle(int model);
MV1_BASE_MODEL* MV1_CheckModelBaseHandle(int base);
// The same without the wait: type, slot and check value only.
MV1_INST_MODEL* MV1_GetModelNoWait(int model);
MV1_BASE_MODEL* MV1_GetModelBaseNoWait(int base);

// ---- Strings and paths (HvModelString.cpp).
bool MV1_DupStringW(const wchar_t* text, wchar_t** out);
bool MV1_DupStringWToA(const wchar_t* text, char** out);
void MV1_SplitModelFilePath(const wchar_t* path, wchar_t* name, int nameBytes, wchar_t* directory, int directoryBytes);

// ---- Loading (HvModelLoad.cpp).
int MV1_LoadModelFromFile_Dispatch(const MV1_LOAD_PARAM* loadParam, const wchar_t* path, int async);
int MV1_LoadModelFromImage_Dispatch(const MV1_LOAD_PARAM* loadParam, const void* image, int size,
                                    MV1_FILE_CALLBACKS callbacks, int async);
int MV1_LoadModelFromFileBase(const MV1_LOAD_PARAM* loadParam, int model, const wchar_t* path,
                              const wchar_t* directory, const wchar_t* name, int async);
int MV1_LoadModelFromImageBase(const MV1_LOAD_PARAM* loadParam, int model, const void* image, int size,
                               MV1_FILE_CALLBACKS callbacks, int async);

// ---- Change flags (HvModelChange.cpp).
void MV1_SetupChangeInfo(MV1_CHANGE_MASK* mask, uint32_t* words, int bit, int runLength);
void MV1_SetChangeFlags(const MV1_CHANGE_INFO* info);
void MV1_ClearChangeFlags(const MV1_CHANGE_INFO* info);
// Raises every bit of a space unless bit 0 of its first word is already set.
void MV1_SetAllChangeFlags(uint32_t* words, int bytes);
inline bool MV1_ChangeFlagIsSet(const MV1_CHANGE_INFO* info)
{
    return (*info->Flags & info->Mask->FirstBit) != 0;
}

// ---- Base data preparation (HvModelBase.cpp).
void MV1_BuildLocalMatrix(MATRIX4X4CT_F* out, int flags, const VEC3* translate, const VEC3* scale, int rotateOrder,
                          const VEC3* preRotate, const VEC3* rotate, const VEC3* postRotate, const VEC4* quaternion);
void MV1_SetupFrameBaseMatrices(MV1_BASE_MODEL* base);
void MV1_SetupMeshBaseSemiTransFlags(MV1_BASE_MODEL* base);
void MV1_SetupInstancedDraw(MV1_BASE_MODEL* base);
void MV1_SetupToonOutlineIndices(MV1_BASE_TRIANGLE_LIST* list);
int MV1_SetupTriangleListPositions(MV1_BASE_TRIANGLE_LIST* list);
// Both of the above in one pass over the list's vertices.
void MV1_SetupTriangleListPositionsAndOutline(MV1_BASE_TRIANGLE_LIST* list);
int MV1_SetupInstTriangleListPositions(MV1_INST_TRIANGLE_LIST* list);
// Adds the mesh's vertices and list vertices (type 3 in bytes) to the base's shape-target totals;
// false, with the totals untouched, when one would pass INT_MAX.
bool MV1_AddShapeTargetCounts(MV1_BASE_MODEL* base, const MV1_BASE_MESH* mesh);
// The shape-target totals counted again from every shape mesh; false as above.
bool MV1_CountShapeTargets(MV1_BASE_MODEL* base);
int MV1_ReleaseAllVertexBuffers();
int MV1_RecreateAllVertexBuffers(int onWorker);
int MV1_RestoreGraphicsResources();
// Tangents and binormals of the normal records the mesh's vertices use; 0 or -1.
int MV1_SetupTangents(MV1_BASE_MESH* mesh);

// ---- Vertex optimisation and normal recalculation (HvModelOptimize.cpp).
int MV1_OptimizeFrameVertices(MV1_BASE_FRAME* frame);
// 1 done, 0 nothing to do, -1 on a memory failure.
int MV1_RecalcFrameNormals(MV1_BASE_FRAME* frame, float smoothingAngle);
// The model-wide forms on a base record, for the thread that is making it (no handle check, no wait).
int MV1_OptimizeModelBaseVerticesRecord(MV1_BASE_MODEL* base);
int MV1_RecalcModelBaseNormalsRecord(MV1_BASE_MODEL* base, float smoothingAngle, int onWorker);
int MV1_OptimizeModelBaseVertices(int base);
int MV1_OptimizeFrameBaseVertices(int base, int frame);
int MV1_RecalcModelBaseNormals(int base, float smoothingAngle, int async);
int MV1_RecalcFrameBaseNormals(int base, int frame, float smoothingAngle);

// ---- Instances (HvModelInstance.cpp).
int MV1MakeModel(int model, int base, int async);
int MV1GetModelBounds(int model, VEC3* max, VEC3* min, int async);

// ---- Clones (HvModelClone.cpp).
int MV1_CloneModelBase(int base);

// ---- Frame matrices (HvModelFrame.cpp).
void MV1_UpdateFrameMatrices(MV1_INST_MODEL* model, uint8_t physicsSkip);
void MV1_RefreshFrameDependants(MV1_INST_MODEL* model, MV1_INST_FRAME* frame);
void MV1_EvaluateAllAttachedAnims(MV1_INST_MODEL* model);
// An animation state's local matrix for its frame, built on first use after each evaluation; blended
// tells whether it is built for a blend of rates, which judges its scale more strictly.
const MATRIX4X4CT_F* MV1_AnimStateLocalMatrix(MV1_ANIM_STATE* state, const MV1_BASE_FRAME* base,
                                              bool blended = false);
// The local matrix the attachments give a frame now (blended into work when more than one drives
// it); null when none does.
const MATRIX4X4CT_F* MV1_AnimatedLocalMatrix(MV1_INST_MODEL* model, int frameIndex, MATRIX4X4CT_F* work);

// ---- Animation (HvModelAnim.cpp).
MV1_ATTACHED_ANIM* MV1_AllocAttachedAnim(MV1_BASE_ANIMSET* set);
// Detaches whatever a slot holds, without any handle check; 0 or -1 for an unused slot.
int MV1_DetachAnimSlot(MV1_INST_MODEL* model, int index);
int MV1_EvaluateAttachedAnim(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim);
int MV1_ApplyAttachedAnimTime(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, float time);
MV1_BASE_ANIMSET* MV1_GetAnimSetBase(int base, const wchar_t* name, int index);
int MV1_KeySetSeek(const MV1_BASE_KEYSET* keySet, float time, float hint, int start, uint8_t useHint);
int MV1_KeySetFindKey(const MV1_BASE_KEYSET* keySet, float time, float* fraction);
int MV1_SeekAttachedAnimKeys(MV1_INST_MODEL* model, int index, MV1_ATTACHED_ANIM* anim, uint8_t useHint);

// ---- Textures (HvModelTexture.cpp).
int MV1_LoadTextureFiles(void** colorImage, int* colorSize, void** alphaImage, int* alphaSize, int* graph,
                         int* semiTrans, int* defaultTexture, char** colorPathA, wchar_t** colorPathW,
                         char** alphaPathA, wchar_t** alphaPathW, const wchar_t* colorPath,
                         const wchar_t* alphaPath, const wchar_t* directory, int bump, float bumpDistance,
                         int reverse, int bmpZeroAlphaOpaque, const MV1_FILE_CALLBACKS* callbacks,
                         int useGivenImages, int keepOnDeleteAll, int noFile, int onWorker);
// Reloads of one texture from new files; -1 leaves the record as it was.
int MV1_LoadModelTextureImages(MV1_BASE_MODEL* base, MV1_INST_TEXTURE* texture, const wchar_t* colorPath,
                               const wchar_t* alphaPath, int bump, float bumpDistance, int reverse, int bmpCheck,
                               int onWorker);
int MV1_LoadModelBaseTextureImages(MV1_BASE_MODEL* base, MV1_BASE_TEXTURE* texture, const wchar_t* colorPath,
                                   const wchar_t* alphaPath, int bump, float bumpDistance, int reverse, int bmpCheck,
                                   int onWorker);
// The colour image and, with an alpha file, the alpha image a texture graph is made from; 0 or -1.
int MV1CreateTextureColorBaseImage(BASEIMAGE* color, BASEIMAGE* alpha, const void* colorFile, int colorSize,
                                   const void* alphaFile, int alphaSize, int bump, float bumpDistance, int reverse);
// The built-in white and black graphs, each made only while its slot is empty; 0 or -1.
int MV1_CreateDefaultTextures();
// The 256 x 8 grey ramp, column x at grey x; a new graph, or -1.
int MV1_CreateLinearRampTexture();
// Fills a made graph handle from an image file as a model texture would be loaded; 0 or -1.
int MV1_LoadTextureGraphBase(int graph, const wchar_t* path, int onWorker);
// The loader-thread body of a queued texture graph load: the handle and its absolute path.
void MV1_LoadTextureGraph_ASyncCallback(ASYNC_LOAD_REQUEST* request);
// A model texture record following a base texture (paths shared, no images or graph of its own).
void MV1_InitModelTexture(MV1_INST_TEXTURE* texture, MV1_BASE_TEXTURE* base);
// Frees what a base texture record owns (names, graph, paths, file images).
void MV1_ReleaseBaseTexture(MV1_BASE_TEXTURE* texture);
// Frees the images, paths and graph a model texture holds of its own.
void MV1_ReleaseModelTextureImages(MV1_INST_TEXTURE* texture);

// ---- Draw state (HvModelApi.cpp).
bool MV1_DrawState_SetAmbientScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color);
bool MV1_DrawState_SetDiffuseScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color);
bool MV1_DrawState_SetEmissiveScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color);
bool MV1_DrawState_SetSpecularScale(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, FLOAT_COLOR color);
bool MV1_DrawState_SetOpacity(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, float opacity);
bool MV1_DrawState_SetVisible(MV1_DRAW_MATERIAL* state, const MV1_CHANGE_INFO* link, uint8_t visible);

// ---- Model textures (HvModelApiTexture.cpp).
// Whether a model's texture draws semi-transparent: its application graph, else its own image,
// else the base texture's application graph or image.
bool MV1_TextureSemiTrans(const MV1_INST_TEXTURE* texture);

// ---- Meshes and shapes (HvModelApiMesh.cpp).
// The weight a shape is applied with now: type 1 its weight alone, type 0 its weight plus what the
// attachments that drive shapes give it, any other type 0.
float MV1_ShapeRate(const MV1_INST_MODEL* model, const MV1_INST_SHAPE* shape);

// ---- Drawing (HvModelRender.cpp).
// Recomputes the effective draw states a raised change flag asks for: below the highest changed ancestor
// of a changed frame (everything after a change of the model's own), else of the one changed mesh (the
// frame may be null, the mesh's is then taken).
void MV1_RefreshDrawState(MV1_INST_FRAME* frame, MV1_INST_MESH* mesh);
// Whether a mesh draws semi-transparent; cached on the mesh until its draw state changes.
bool MV1_IsMeshSemiTransRecord(MV1_INST_MESH* mesh);
// The same, after the draw-state refresh a raised change flag of the mesh asks for.
bool MV1_IsMeshSemiTrans(MV1_INST_MESH* mesh);
int MV1_BeginModelRender(MV1_INST_MODEL* model);
int MV1_EndModelRender();
int MV1_ReserveDrawMeshBuffer(int count);
int MV1_RenderModelNow(MV1_INST_MODEL* model);
// Draws the pending instanced batch, if any; its result, or 0.
int MV1_FlushInstancedDraw();

// ---- Reference polygons and hit grids (HvModelHit.cpp).
// Frees every reference list and hit grid of a model, its frames and its meshes.
void MV1_TerminateModelHitData(MV1_INST_MODEL* model);
// The shared bit buffer of the hit checks, at least size bytes; null when it cannot grow.
void* MV1_ReserveHitWorkBuffer(size_t size);
int MV1_HitGridIndex(float value);
// The whole-model hit grid: divisions, corners and cell size; false when the model has none.
bool MV1_GetModelHitGrid(const MV1_INST_MODEL* model, int divisions[3], VEC3* min, VEC3* max, VEC3* cell);

// ---- Physics of a model instance (the model physics module fills these in).
int MV1_Physics_SetupModel(MV1_INST_MODEL* model);
int MV1_Physics_ReleaseModel(MV1_INST_MODEL* model);
int MV1_Physics_StepModel(MV1_INST_MODEL* model, float seconds);
int MV1_Physics_ResetModel(MV1_INST_MODEL* model);
int MV1_Physics_SetGravity(MV1_INST_MODEL* model, VEC3 gravity);

} // namespace Harvo

// Intermediate models: the in-memory form every model file reader fills
// through the builder and hands to the converter, which turns it into model
// base data behind a new ModelBase handle. Every record, string and array is
// a block of the model's memory chain, freed in one sweep at the end of the
// load. Also the memory chain and bit-set table operations.
#pragma once

#include "HvModel.h"

namespace Harvo {

// Declared ahead because the records point at one another: frames to meshes, meshes back to
// frames, shapes to meshes.
struct MV1_READ_FRAME;
struct MV1_READ_MESH;
struct MV1_READ_MATERIAL;
struct MV1_READ_TEXTURE;
struct MV1_READ_SHAPE;
struct MV1_READ_RIGIDBODY;
struct MV1_READ_JOINT;
struct MV1_READ_LIGHT;
struct MV1_READ_ANIMSET;
struct MV1_READ_ANIM;
struct MV1_READ_KEYSET;
struct MV1_MATERIAL_POLYGON_INFO;

// Sizes UVIndex in a face and UVNum and UVs in a mesh alike, so a UV set has the same number, 0 to
// 7, in all three.
constexpr int MV1_READ_MAX_UV_NUM = 8;
// Sizes a pointer array inside each mesh record: 8192 bytes with 8-byte pointers, however few
// materials are used.
constexpr int MV1_READ_MAX_MESH_MATERIAL_NUM = 1024;
// Costs another 32768 bytes per mesh record in the same way.
constexpr int MV1_READ_MAX_MESH_SKINWEIGHT_NUM = 4096;
// Applies to the diffuse, specular and normal lists separately, so a material record carries 768
// texture pointers.
constexpr int MV1_READ_MAX_MATERIAL_TEXTURE_NUM = 256;
// The index arrays of one face: position, normal and vertex colour, plus one for each of the 8 UV
// sets, 3 + 8 = 11. It must change together with MV1_READ_MAX_UV_NUM.
constexpr int MV1_READ_FACE_INDEX_ARRAYS = 11;
// The room for bone sets per vertex type within one material; TriangleListNum must not grow beyond
// it.
constexpr int MV1_BONE_SET_MAX = 128;
constexpr float MV1_READ_DEFAULT_SMOOTHING_ANGLE = 1.5207964f;

// A list of bit sets of equal width, with room for MaxNum of them and Num in use. For 20 bits a
// set needs (20 + 7) / 8 = 3 bytes, and with the use byte UnitSize is 4.
struct MV1_BIT_SET_TABLE {
    int Num;
    int MaxNum;
    int BitNum;
    int UnitSize; // (BitNum + 7) / 8 bit bytes and a use byte
    uint8_t* Data;
    int* Count;
};

// A fixed 36 bytes that stand for data of any length. Different sums prove different data, but
// equal sums do not prove equal data.
struct MV1_DATA_SUM {
    int Size;
    uint32_t Sum[8];
};

// The root of an intermediate model. Each kind of record hangs in a list given by a count and a
// first and last pointer; whoever links or unlinks a record has to keep the three in step.
struct MV1_READ_MODEL {
    // The head of the chain that owns the records, strings and arrays. Unlinking a record from a
    // list does not free it; it stays allocated until its block or the whole chain is freed.
    MV1_MEMCHAIN_HEADER* MemChain;
    int NameCharCode;
    wchar_t* FilePathW;
    wchar_t* FileNameW;
    int FaceNormalFlip;
    int AutoCreateNormal;
    // A running total that MV1_READ_ANIM_MARK saves along with StringSize and StringSizeW, so that
    // undoing a bake also takes back the space counted for it.
    int KeyDataSize;
    int TranslucentDoubleSided;
    int NoKeySplit;
    int ModelKindFlag;
    int TotalMeshMaterialNum;
    int ChangeMatrixTableSize;
    int ChangeDrawTableSize;
    int FrameNum;
    // A flat list of the frames at all levels; the hierarchy is held by the links in the frames
    // themselves.
    MV1_READ_FRAME* FrameFirst;
    MV1_READ_FRAME* FrameLast;
    int MaterialNum;
    MV1_READ_MATERIAL* MaterialFirst;
    MV1_READ_MATERIAL* MaterialLast;
    int TextureNum;
    MV1_READ_TEXTURE* TextureFirst;
    MV1_READ_TEXTURE* TextureLast;
    int MeshNum;
    MV1_READ_MESH* MeshFirst;
    MV1_READ_MESH* MeshLast;
    int ShapeNum;
    MV1_READ_SHAPE* ShapeFirst;
    MV1_READ_SHAPE* ShapeLast;
    int RigidBodyNum;
    MV1_READ_RIGIDBODY* RigidBodyFirst;
    MV1_READ_RIGIDBODY* RigidBodyLast;
    int JointNum;
    MV1_READ_JOINT* JointFirst;
    MV1_READ_JOINT* JointLast;
    int LightNum;
    MV1_READ_LIGHT* LightFirst;
    MV1_READ_LIGHT* LightLast;
    int AnimSetNum;
    MV1_READ_ANIMSET* AnimSetFirst;
    MV1_READ_ANIMSET* AnimSetLast;
    int AnimNum;
    MV1_READ_ANIM* AnimFirst;
    MV1_READ_ANIM* AnimLast;
    // Unlike the other lists, this one runs through ModelPrev and ModelNext; plain Prev and Next
    // of a key set belong to its animation.
    int KeySetNum;
    MV1_READ_KEYSET* KeySetFirst;
    MV1_READ_KEYSET* KeySetLast;
    int ShapeTListVertexNum[3];
    int BaseMeshNum;
    int TriangleNum;
    int TriangleListNum;
    int IndexNum;
    int TListVertexNum[3];
    int TListPositionSize3;
    int MeshPositionSize;
    int MeshNormalNum;
    int MeshVertexSize;
    int MeshFaceNum;
    int TListMeshVertexIndexNum;
    int StringSize;
    int StringSizeW;
    int ShapeMeshNum;
    int ShapeVertexNum;
    int SkinWeightNum;
};

// A frame is linked twice: Prev and Next place it in the model's flat list, Parent and the child
// and sibling links in the tree.
struct MV1_READ_FRAME {
    MV1_READ_FRAME* Prev;
    MV1_READ_FRAME* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    int TotalMeshMaterialNum;
    int TotalChildNum;
    int Visible;
    // Untyped, so only the reader that stored the pointer knows what it points to.
    void* LoaderData;
    VEC3 LoaderPosition;
    MAT4 LoaderMatrix;
    MAT4 Matrix;
    VEC3 Translate;
    VEC3 Scale;
    VEC3 Rotate;
    int RotateOrder;
    VEC4 Quaternion;
    int IgnoreParentTransform;
    // These flags tell a frame without a pre or post rotation from one whose rotation happens to
    // be zero.
    int UsePreRotate;
    int UsePostRotate;
    VEC3 PreRotate;
    VEC3 PostRotate;
    // The link runs only from frame to light; finding a light's frame means searching the frames.
    MV1_READ_LIGHT* Light;
    int MaxBoneBlendNum;
    float SmoothingAngle;
    // The frame's own meshes, chained by NextInFrame and PrevInFrame; following Next instead would
    // run on into the meshes of other frames.
    int MeshNum;
    MV1_READ_MESH* MeshFirst;
    MV1_READ_MESH* MeshLast;
    int ShapeNum;
    MV1_READ_SHAPE* ShapeFirst;
    MV1_READ_SHAPE* ShapeLast;
    // The children of a frame are walked from FirstChild through NextSibling. A top-level frame
    // has no parent.
    MV1_READ_FRAME* Parent;
    MV1_READ_FRAME* FirstChild;
    MV1_READ_FRAME* LastChild;
    MV1_READ_FRAME* NextSibling;
    MV1_READ_FRAME* PrevSibling;
    MV1_BASE_FRAME* BaseFrame;
};

// One polygon. Each corner has separate indices for position, normal, colour and UV, so corners
// can share one value and differ in another: a cube needs 8 positions and 6 normals for its 24
// corners.
struct MV1_READ_FACE {
    int IndexNum;
    int PolygonNum;
    int* VertexIndex;
    int* NormalIndex;
    int* VertexColorIndex;
    int* UVIndex[MV1_READ_MAX_UV_NUM];
    int MaterialIndex;
    VEC3 Normal;
};

// One vertex under the influence of the frame named in the enclosing MV1_READ_SKIN_WEIGHT.
struct MV1_READ_SKIN_WEIGHT_ONE {
    int TargetVertex;
    float Weight;
};

// Weights are grouped by frame, not by vertex. A vertex held half by each of two frames appears in
// two of these records with 0.5 in each, so collecting the weights of a vertex means going through
// the mesh's records.
struct MV1_READ_SKIN_WEIGHT {
    MAT4 ModelLocalMatrix;
    // A frame number, not a pointer, so it holds only while the order of the frames stays the
    // same.
    int TargetFrame;
    int DataNum;
    MV1_READ_SKIN_WEIGHT_ONE* Data;
};

// The two pointer arrays make this record more than 40 KB with 8-byte pointers, so it does not
// belong on the stack or in arrays by value.
struct MV1_READ_MESH {
    MV1_READ_MESH* Prev;
    MV1_READ_MESH* Next;
    int Index;
    int FaceNum;
    MV1_READ_FACE* Faces;
    int* FaceIndexBuffer;
    int FaceIndexCapacity;
    // Positions, normals, colours and UV sets each have a count of their own, because faces index
    // them independently.
    int PositionNum;
    VEC3* Positions;
    float* PositionOutlineScale;
    int NormalNum;
    VEC3* Normals;
    uint8_t* NormalFlags;
    VEC3* Binormals;
    VEC3* Tangents;
    int VertexColorNum;
    VEC4* VertexColors;
    int UVNum[MV1_READ_MAX_UV_NUM];
    VEC4* UVs[MV1_READ_MAX_UV_NUM];
    int MaterialNum;
    MV1_READ_MATERIAL* Materials[MV1_READ_MAX_MESH_MATERIAL_NUM];
    int SkinWeightNum;
    MV1_READ_SKIN_WEIGHT* SkinWeights[MV1_READ_MAX_MESH_SKINWEIGHT_NUM];
    int MaxBoneBlendNum;
    int TriangleNum;
    int TListNum;
    int TListIndexSize;
    // Four entries here, while MV1_READ_MODEL and MV1_MATERIAL_POLYGON_INFO also have arrays of
    // three; an index of 3 is valid only in those with four.
    int TListTypeIndexSize[4]; // index bytes per vertex type
    int TListDataSize;
    int TListVertexDataOffset[4];
    int TListIndexDataOffset[4];
    // The tables lie inside the record, but what their Data and Count point to is allocated
    // separately.
    MV1_BIT_SET_TABLE SkinVerticesBlend;
    MV1_BIT_SET_TABLE SkinFaceBlend;
    uint8_t* FaceType;
    uint16_t* FaceBoneNum;
    uint16_t* FaceUseTriangleList;
    float* SkinVerticeWeightInfo;
    MV1_MATERIAL_POLYGON_INFO* MaterialPolyList;
    int IsShapeTarget;
    MV1_READ_FRAME* Container;
    // A second pair of links beside Prev and Next. Taking a mesh out, as MV1_ReadModel_RemoveMesh
    // does, concerns both the model's list and the frame's.
    MV1_READ_MESH* NextInFrame;
    MV1_READ_MESH* PrevInFrame;
};

// The texture pointers refer to records of the model's texture list, so several materials can
// share one texture.
struct MV1_READ_MATERIAL {
    MV1_READ_MATERIAL* Prev;
    MV1_READ_MATERIAL* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    int Type;
    int DoubleSided;
    int DuplicateBackFaces;
    int DiffuseTextureNum;
    MV1_READ_TEXTURE* DiffuseTextures[MV1_READ_MAX_MATERIAL_TEXTURE_NUM];
    int SpecularTextureNum;
    MV1_READ_TEXTURE* SpecularTextures[MV1_READ_MAX_MATERIAL_TEXTURE_NUM];
    int NormalTextureNum;
    MV1_READ_TEXTURE* NormalTextures[MV1_READ_MAX_MATERIAL_TEXTURE_NUM];
    VEC4 Ambient;
    VEC4 Diffuse;
    VEC4 Specular;
    VEC4 Emissive;
    float SpecularPower;
    int DiffuseToonTextureDefault;
    int SpecularToonTextureDefault;
    MV1_READ_TEXTURE* DiffuseToonTexture;
    MV1_READ_TEXTURE* SpecularToonTexture;
    MV1_READ_TEXTURE* SphereMapTexture;
    int DiffuseToonBlendType;
    int SpecularToonBlendType;
    int SphereMapBlendType;
    float OutlineWidth;
    float OutlinePixelWidth;
    VEC4 OutlineColor;
    int BlendMode;
    int BlendParam;
};

// The colour and alpha images have separate paths, each in a narrow and a wide form.
struct MV1_READ_TEXTURE {
    MV1_READ_TEXTURE* Prev;
    MV1_READ_TEXTURE* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    int AddressModeU;
    int AddressModeV;
    float ScaleU;
    float ScaleV;
    int FilterMode;
    char* ColorFilePath;
    wchar_t* ColorFilePathW;
    char* AlphaFilePath;
    wchar_t* AlphaFilePathW;
    int BumpMapFlag;
    float BumpMapPixelDistance;
    int LayerBlendType;
    int ReverseImage;
    int ZeroAlphaBmpOpaque;
};

// Stores its own target index, so a shape can list just the vertices it moves instead of the whole
// mesh.
struct MV1_READ_SHAPE_VERTEX {
    int TargetPosition;
    VEC3 Position;
    VEC3 Normal;
};

// Belongs to a frame through Container and deforms the mesh in TargetMesh; these are separate
// links.
struct MV1_READ_SHAPE {
    MV1_READ_SHAPE* Prev;
    MV1_READ_SHAPE* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    MV1_READ_MESH* TargetMesh;
    int ValidNormal;
    int VertexNum;
    MV1_READ_SHAPE_VERTEX* Vertex;
    // The reverse of TargetPosition: it leads from a position of the mesh to the shape's vertex
    // without a search.
    int* PositionToShapeVertex;
    MV1_READ_FRAME* Container;
    MV1_READ_SHAPE* NextInFrame;
    MV1_READ_SHAPE* PrevInFrame;
};

// The values reach Bullet through fields of the same names in the base rigid body, so the ranges
// there apply here too: a group from 0 to 15 and a mask of which the low 16 bits count.
struct MV1_READ_RIGIDBODY {
    MV1_READ_RIGIDBODY* Prev;
    MV1_READ_RIGIDBODY* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    // A body without a frame is placed by its Position and Rotation alone and moves no frame.
    MV1_READ_FRAME* Frame;
    int CollisionGroup;
    int CollisionMask;
    // In the physics code 0 is a sphere, 1 a box and 2 a capsule; a body of another type gets no
    // shape and is left out of the world, along with the joints attached to it.
    int ShapeType;
    VEC3 ShapeSize;
    VEC3 Position;
    VEC3 Rotation;
    float Mass;
    float LinearDamping;
    float AngularDamping;
    float Restitution;
    float Friction;
    // 0 makes the body kinematic and its Mass is then ignored; other values make it simulated with
    // that mass.
    int BodyType;
    // When nonzero, even a simulated body leaves its frame's matrix alone.
    int AttachedToCenterFrame;
};

// Inherits pose, limits and springs from MV1_JOINT_FRAME, the base that MV1_Physics_SetupModel
// also copies as one piece; a value added there travels along without further code.
struct MV1_READ_JOINT : MV1_JOINT_FRAME {
    MV1_READ_JOINT* Prev;
    MV1_READ_JOINT* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    // The bodies are given as numbers here, while the base joint holds pointers. A joint that ends
    // up without one of its bodies is disabled at setup.
    int RigidBodyA;
    int RigidBodyB;
};

struct MV1_READ_LIGHT {
    MV1_READ_LIGHT* Prev;
    MV1_READ_LIGHT* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    int Type;
    int Param;
    VEC4 Colour1;
    VEC4 Colour2;
    VEC4 Colour3;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

// Groups animations that are also in the model's own list; within the set they are chained by
// PrevInSet and NextInSet.
struct MV1_READ_ANIMSET {
    MV1_READ_ANIMSET* Prev;
    MV1_READ_ANIMSET* Next;
    int Index;
    char* Name;
    wchar_t* NameW;
    float StartTime;
    float MaxTime;
    int OptionWord1;
    int KeySplitDisable;
    int OptionWord3;
    int AnimNum;
    MV1_READ_ANIM* AnimFirst;
    MV1_READ_ANIM* AnimLast;
};

struct MV1_READ_ANIM {
    MV1_READ_ANIMSET* AnimSet;
    MV1_READ_ANIM* Prev;
    MV1_READ_ANIM* Next;
    int Id;
    // An index again: frames added at the end of the frame list, as an animation bake does, leave
    // it valid.
    int TargetFrameIndex;
    float MaxTime;
    int RotateOrder;
    int KeySetNum;
    MV1_READ_KEYSET* KeySetFirst;
    MV1_READ_KEYSET* KeySetLast;
    MV1_READ_ANIM* PrevInSet;
    MV1_READ_ANIM* NextInSet;
};

// One track of keys. Type tells how a value in KeyData is laid out, DataType what it drives, and
// TimeType how the key times are given.
struct MV1_READ_KEYSET {
    MV1_READ_KEYSET* ModelPrev;
    MV1_READ_KEYSET* ModelNext;
    int Index;
    uint8_t Type;
    uint8_t DataType;
    uint8_t TimeType;
    int TargetShapeIndex;
    float TotalTime;
    int Num;
    float UnitTime;
    // Both members share the same storage, so TimeType must be checked before either is read. With
    // even spacing no time array is needed: from StartTime 10 and UnitTime 0.5, key 4 lies at 10 +
    // 4 * 0.5 = 12.
    union {
        float StartTime;
        float* KeyTime;
    };
    // Untyped; the values take Num times MV1_AnimKeyValueSize(Type) bytes. That size is 0 for an
    // unknown type, so it must not be used as a divisor unchecked.
    void* KeyData;
    MV1_READ_KEYSET* Prev;
    MV1_READ_KEYSET* Next;
    // Set once keys were dropped: a second reduction would measure against kept keys only and drift further.
    uint8_t Reduced;
};

// The bones one group of triangles uses. Only the first BoneNum entries of Bone count, and
// triangles that need more bones than the array holds must go into another set.
struct MV1_BONE_SET {
    int BoneNum;
    uint16_t Bone[MV1_TRIANGLE_LIST_USE_BONE_MAX];
    int TriangleNum;
};

struct MV1_TYPE_POLYGON_INFO {
    int TriangleListNum;
    MV1_BONE_SET BoneSet[MV1_BONE_SET_MAX];
};

// TriangleNum has four entries but TypeInfo three, so the last vertex type has a count and no bone
// sets.
struct MV1_MATERIAL_POLYGON_INFO {
    int TriangleNum[4];
    int MaxBoneNum;
    MV1_TYPE_POLYGON_INFO TypeInfo[3];
};

// Key value kinds and what they drive.
enum {
    // Held in the one-byte Type of a key set, so values have to stay below 256.
    MV1_ANIMKEY_TYPE_QUATERNION_X = 0,
    MV1_ANIMKEY_TYPE_VECTOR = 1,
    MV1_ANIMKEY_TYPE_MATRIX4X4C = 2,
    MV1_ANIMKEY_TYPE_MATRIX3X3 = 3,
    MV1_ANIMKEY_TYPE_FLAT = 4,
    MV1_ANIMKEY_TYPE_LINEAR = 5,
    MV1_ANIMKEY_TYPE_BLEND = 6,
    MV1_ANIMKEY_TYPE_QUATERNION_VMD = 7,
};

// Rotation, scale and translation start at 0, 5 and 10, and the single axes follow at +1, +2 and
// +3: scale on Y is 5 + 2 = 7. The numbers left out in between belong to no kind.
enum {
    MV1_ANIMKEY_DATATYPE_ROTATE = 0,
    MV1_ANIMKEY_DATATYPE_ROTATE_X = 1,
    MV1_ANIMKEY_DATATYPE_ROTATE_Y = 2,
    MV1_ANIMKEY_DATATYPE_ROTATE_Z = 3,
    MV1_ANIMKEY_DATATYPE_SCALE = 5,
    MV1_ANIMKEY_DATATYPE_SCALE_X = 6,
    MV1_ANIMKEY_DATATYPE_SCALE_Y = 7,
    MV1_ANIMKEY_DATATYPE_SCALE_Z = 8,
    MV1_ANIMKEY_DATATYPE_TRANSLATE = 10,
    MV1_ANIMKEY_DATATYPE_TRANSLATE_X = 11,
    MV1_ANIMKEY_DATATYPE_TRANSLATE_Y = 12,
    MV1_ANIMKEY_DATATYPE_TRANSLATE_Z = 13,
    MV1_ANIMKEY_DATATYPE_MATRIX4X4C = 15,
    MV1_ANIMKEY_DATATYPE_MATRIX3X3 = 17,
    // The one kind that drives a shape and not the frame's transform; TargetShapeIndex says which
    // shape.
    MV1_ANIMKEY_DATATYPE_SHAPE = 18,
};

// Bytes of one key value of a kind; 0 for an unknown kind.
int MV1_AnimKeyValueSize(int type);

// ---- Memory chains and bit-set tables (HvModelMemChain.cpp).
void* MV1_MemChainAlloc(size_t size, MV1_MEMCHAIN_HEADER** head, const char* path, int line);
// Takes the address of the head because freeing the first block changes it.
int MV1_MemChainFree(MV1_MEMCHAIN_HEADER** head, void* data);
int MV1_MemChainFreeAll(MV1_MEMCHAIN_HEADER** head);
// The capacity is fixed here by maxNum. The memory comes from the given chain, so the table lives
// no longer than that chain.
int MV1_BitSetTable_Init(MV1_BIT_SET_TABLE* table, int bitNum, int maxNum, MV1_MEMCHAIN_HEADER** head);
int MV1_BitSetTable_Set(MV1_BIT_SET_TABLE* table, int entry, const uint8_t* bits);
int MV1_BitSetTable_Get(const MV1_BIT_SET_TABLE* table, int entry, uint8_t* bits);
// The caller's array must have room for as many entries as bits can be set, up to BitNum. The
// indices are 16 bits wide, so bit numbers above 65535 do not fit.
int MV1_BitSetTable_GetIndices(const MV1_BIT_SET_TABLE* table, int entry, uint16_t* indices);
int MV1_CountBits(const uint8_t* bits, int unitSize);
int MV1_BitSetTable_Add(MV1_BIT_SET_TABLE* table, const uint8_t* bits, int weight);
int MV1_BitSetTable_AddFrom(MV1_BIT_SET_TABLE* table, const MV1_BIT_SET_TABLE* other, int entry, int weight);
int MV1_BitSetTable_Compare(const MV1_BIT_SET_TABLE* table, int entry, const MV1_BIT_SET_TABLE* other, int otherEntry);
int MV1_BitSetTable_SetBit(MV1_BIT_SET_TABLE* table, int entry, int bit);
int MV1_BitSetTable_OrInto(const MV1_BIT_SET_TABLE* table, int entry, uint8_t* bits);
int MV1_BitSetTable_Find(const MV1_BIT_SET_TABLE* table, const uint8_t* bits);
int MV1_BitSetTable_FindFrom(const MV1_BIT_SET_TABLE* table, const MV1_BIT_SET_TABLE* other, int entry);
// The source is not const, so callers should not count on finding it unchanged.
int MV1_BitSetTable_MakeUnique(MV1_BIT_SET_TABLE* table, MV1_BIT_SET_TABLE* source, MV1_MEMCHAIN_HEADER** head);
int MV1_CalcDataSum(MV1_DATA_SUM* sum, const void* data, int size);
int MV1_HashIndex_FindOrAdd(int* buckets, int* pool, int* poolCount, const uint8_t* dataBase, int recordSize,
                            int newRecord, int bucket, const void* record);
int MV1_EqualRecord36(const void* a, const void* b);

// ---- The builder (HvModelReadBuild.cpp).
int MV1_ReadModel_Init(MV1_READ_MODEL* model);
// Pointers obtained from the functions below refer to the model's memory and must not be used
// after this call.
int MV1_ReadModel_Terminate(MV1_READ_MODEL* model);
char* MV1_ReadModel_AddString(MV1_READ_MODEL* model, const char* text);
wchar_t* MV1_ReadModel_AddStringW(MV1_READ_MODEL* model, const wchar_t* text);
wchar_t* MV1_ReadModel_AddStringAsW(MV1_READ_MODEL* model, const char* text);
char* MV1_ReadModel_AddStringFromW(MV1_READ_MODEL* model, const wchar_t* text);
MV1_READ_FRAME* MV1_ReadModel_AddFrame(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* parent);
MV1_READ_FRAME* MV1_ReadModel_AddFrameW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* parent);
// Takes the name in both encodings, where the two forms above take one each. Materials, textures,
// shapes, bodies, joints, lights and animation sets have the same three forms.
MV1_READ_FRAME* MV1_ReadModel_AddFrameBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                           MV1_READ_FRAME* parent);
MV1_READ_MESH* MV1_ReadModel_AddMesh(MV1_READ_MODEL* model, MV1_READ_FRAME* frame);
MV1_READ_MATERIAL* MV1_ReadModel_AddMaterial(MV1_READ_MODEL* model, const char* name);
MV1_READ_MATERIAL* MV1_ReadModel_AddMaterialW(MV1_READ_MODEL* model, const wchar_t* name);
MV1_READ_MATERIAL* MV1_ReadModel_AddMaterialBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW);
// The last four arguments are all bool, so the compiler does not notice when two are swapped;
// their order is reuse, reverse, zeroAlphaOpaque, mustExist.
MV1_READ_TEXTURE* MV1_ReadModel_AddTexture(MV1_READ_MODEL* model, const char* name, const char* colorPath,
                                           const char* alphaPath, int bump, float bumpDistance, bool reuse,
                                           bool reverse, bool zeroAlphaOpaque, bool mustExist);
MV1_READ_TEXTURE* MV1_ReadModel_AddTextureW(MV1_READ_MODEL* model, const wchar_t* name, const wchar_t* colorPath,
                                            const wchar_t* alphaPath, int bump, float bumpDistance, bool reuse,
                                            bool reverse, bool zeroAlphaOpaque, bool mustExist);
MV1_READ_TEXTURE* MV1_ReadModel_AddTextureBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                               const char* colorPath, const wchar_t* colorPathW,
                                               const char* alphaPath, const wchar_t* alphaPathW, int bump,
                                               float bumpDistance, bool reuse, bool reverse, bool zeroAlphaOpaque,
                                               bool mustExist);
MV1_READ_SHAPE* MV1_ReadModel_AddShape(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* frame);
MV1_READ_SHAPE* MV1_ReadModel_AddShapeW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* frame);
MV1_READ_SHAPE* MV1_ReadModel_AddShapeBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                           MV1_READ_FRAME* frame);
MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBody(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* frame);
MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBodyW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* frame);
MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBodyBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                                   MV1_READ_FRAME* frame);
MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJoint(MV1_READ_MODEL* model, const char* name);
MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJointW(MV1_READ_MODEL* model, const wchar_t* name);
MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJointBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW);
// No frame is passed, so the caller has to set the Light pointer of the frame the light belongs
// to.
MV1_READ_LIGHT* MV1_ReadModel_AddLight(MV1_READ_MODEL* model, const char* name);
MV1_READ_LIGHT* MV1_ReadModel_AddLightW(MV1_READ_MODEL* model, const wchar_t* name);
MV1_READ_LIGHT* MV1_ReadModel_AddLightBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW);
MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSet(MV1_READ_MODEL* model, const char* name);
MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSetW(MV1_READ_MODEL* model, const wchar_t* name);
MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSetBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW);
MV1_READ_ANIM* MV1_ReadModel_AddAnim(MV1_READ_MODEL* model, MV1_READ_ANIMSET* set);
// Needs an animation, which in turn needs a set, so tracks are built in the order set, animation,
// key set.
MV1_READ_KEYSET* MV1_ReadModel_AddKeySet(MV1_READ_MODEL* model, MV1_READ_ANIM* anim);
// Takes no mesh: the caller enters the record in the mesh's SkinWeights and raises SkinWeightNum,
// staying within MV1_READ_MAX_MESH_SKINWEIGHT_NUM.
MV1_READ_SKIN_WEIGHT* MV1_ReadModel_AddSkinWeight(MV1_READ_MODEL* model);
// Where the lists that an animation bake adds to stood: its frames (top-level ones, at the end of the frame
// list), animation sets, animations and key sets, with the key data and name sizes.
struct MV1_READ_ANIM_MARK {
    int FrameNum, AnimSetNum, AnimNum, KeySetNum, KeyDataSize, StringSize, StringSizeW;
    // The last records at the time of the mark; a null pointer means that the list was still
    // empty, so undoing has to clear its first pointer as well.
    MV1_READ_FRAME* FrameLast;
    MV1_READ_ANIMSET* AnimSetLast;
    MV1_READ_ANIM* AnimLast;
    MV1_READ_KEYSET* KeySetLast;
};
// The mark points at records of this model, so it is of use only for the same model and while
// those records are still linked.
MV1_READ_ANIM_MARK MV1_ReadModel_MarkAnimations(const MV1_READ_MODEL* model);
// Unlinks what was added since the mark; the records stay in the memory chain until the model is freed.
void MV1_ReadModel_RollBackAnimations(MV1_READ_MODEL* model, const MV1_READ_ANIM_MARK& mark);
MV1_READ_MATERIAL* MV1_ReadModel_GetMaterial(MV1_READ_MODEL* model, int n);
int MV1_ReadModel_SetupMeshFaces(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, int faceNum, int capacity);
int MV1_ReadModel_RemoveMesh(MV1_READ_MODEL* model, MV1_READ_FRAME* frame, MV1_READ_MESH* mesh);
// Copies the load's file path and file name into the model (freed by MV1_ReadModel_Terminate); 0 or -1.
int MV1_ReadModel_CopyFileNames(MV1_READ_MODEL* model, const MV1_LOAD_PARAM* loadParam);
// The size is an int, so a file of 2 GB or more cannot be reported.
int MV1_LoadWholeFileW(const wchar_t* path, void** buffer, int* size);
int MV1_LoadWholeFile(const char* path, void** buffer, int* size);

// ---- Geometry of intermediate meshes (HvModelReadGeometry.cpp).
uint8_t MV1_ReadModel_TriangulateMesh(MV1_READ_MODEL* model, MV1_READ_MESH* mesh);
int MV1_ReadModel_MakeMeshNormals(MV1_READ_MODEL* model, MV1_READ_MESH* mesh);
int MV1_ReadModel_MakeMeshTangents(MV1_READ_MODEL* model, MV1_READ_MESH* mesh);
int MV1_ReadModel_AddDegeneratePolygons(MV1_READ_MODEL* model, MV1_READ_MESH* mesh);
int MV1_ReadModel_OptimizeMeshPositions(MV1_READ_MODEL* model, MV1_READ_MESH* mesh);
void MV1_ReadModel_RotateByOrder(MAT4* m, const VEC3* angles, int order, uint8_t reverse);
int MV1_ComposeFrameMatrix(const VEC3* preRotate, const VEC3* rotate, const VEC3* postRotate, const VEC3* scale,
                           const VEC3* translate, const VEC3* extraRotate, MAT4* out, int rotateOrder);

// ---- Animation keys (HvModelReadAnim.cpp).
int MV1_ReadModel_ConvertAnimKeys(MV1_READ_MODEL* model);
// Drops keys that interpolation reproduces; with testOnly only a reduction to one key is applied.
void MV1_ReadModel_ReduceKeySet(MV1_READ_MODEL* model, MV1_READ_KEYSET* keySet, int testOnly);
// Works on finished base data, unlike its neighbours, so it can run only once the base model
// exists.
int MV1_OptimizeSkinBones(MV1_BASE_MODEL* base);

// ---- The converter (HvModelReadConvert.cpp).
int MV1_ReadModel_ConvertToModelBase(const MV1_LOAD_PARAM* loadParam, MV1_READ_MODEL* model,
                                     const wchar_t* directoryPathW, const MV1_FILE_CALLBACKS* callbacks,
                                     int asyncThread);
char* MV1_AddBaseString(MV1_BASE_MODEL* base, const char* text);
wchar_t* MV1_AddBaseStringW(MV1_BASE_MODEL* base, const wchar_t* text);
bool MV1_MatrixRotationEqual(const MAT4* a, const MAT4* b, float tolerance);

} // namespace Harvo

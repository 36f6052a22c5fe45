// MV1 files: the one layout of the image that the MV1 reader and the MV1
// writer share (header, records, packing flags), and the one-byte number
// codes of packed keys. Records are laid out exactly as they lie in the
// image; every offset in them is an image offset, 0 for none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

struct MV1_LOAD_PARAM;

const uint8_t MV1_FILE_MAGIC[4] = {'M', 'V', '1', '1'};

struct MV1_FILE_CHANGE_MASK {
    int32_t Target;    // first flag word the run touches
    uint32_t Fill;     // offset of the run's first mask word; 0 for a single bit
    uint32_t CheckBit; // the run's first bit within its first word
    uint32_t Size;     // words the run covers
};

struct MV1_FILE_HEAD {
    uint8_t Magic[4];
    uint32_t Reserved4;
    int32_t ModelValue;
    uint32_t Reserved12;
    int32_t ChangeDrawTableSize; // block A: the frames' draw-state mask words
    int32_t ChangeMatrixTableSize; // block B: the frames' matrix mask words
    uint32_t ChangeDrawTable;
    uint32_t ChangeMatrixTable;
    int32_t FrameNum;
    uint32_t Frame;
    int32_t TopFrameNum;
    uint32_t FirstTopFrame;
    uint32_t LastTopFrame;
    int32_t FrameUseSkinBoneNum;
    uint32_t FrameUseSkinBone;
    int32_t MaterialNum;
    uint32_t Material;
    int32_t TextureNum;
    uint32_t Texture;
    int32_t MeshNum;
    uint32_t Mesh;
    int32_t LightNum;
    uint32_t Light;
    int32_t SkinBoneNum;
    uint32_t SkinBone;
    int32_t SkinBoneUseFrameNum;
    uint32_t SkinBoneUseFrame;
    int32_t TriangleListNum;
    uint32_t TriangleList;
    uint32_t VertexData;
    int32_t VertexDataSize;
    int32_t TriangleListPositionNum[3];
    int32_t TriangleListPositionSize3;
    int32_t MeshPositionSize;
    int32_t MeshNormalNum;
    int32_t MeshVertexSize;
    int32_t MeshFaceNum;
    int32_t TriangleListMeshVertexIndexNum;
    int32_t IndexNum;
    int32_t TriangleNum;
    int32_t TriangleListVertexNum;
    int32_t StringSize;
    uint32_t String;
    int32_t KeyDataSize;
    int32_t PackedKeyDataSize;
    uint32_t PackedKeyData;
    int32_t AnimKeySetNum;
    int32_t AnimKeySetUnitSize;
    uint32_t AnimKeySet;
    int32_t AnimNum;
    int32_t AnimUnitSize;
    uint32_t Anim;
    int32_t AnimSetNum;
    uint32_t AnimSet;
    int32_t Reserved224[4];
    uint32_t Shape;
    uint32_t Physics;
    uint8_t DrawInMaterialOrder;
    uint8_t NameIsUTF8; // 0: code page 932
    uint8_t Reserved250[182];
};

struct MV1_FILE_FRAME {
    uint32_t Prev, Next, Name;
    int32_t Index;
    MV1_FILE_CHANGE_MASK ChangeDrawMaterialInfo;
    MV1_FILE_CHANGE_MASK ChangeMatrixInfo;
    int32_t TotalMeshNum; // meshes of the frame and below; 0 without mesh data
    int32_t TotalChildNum;
    uint32_t Parent, FirstChild, LastChild, PrevSibling, NextSibling;
    float Translate[3];
    float Scale[3];
    float Rotate[3];
    int32_t RotateOrder;
    float Quaternion[4];
    uint32_t Flag; // 1 visible, 2 ignores the parent, 4 pre-rotation, 8 post-rotation, 16 tangents
    int32_t IsSkinMesh;
    int32_t TriangleNum;
    int32_t VertexNum;
    int32_t MeshNum;
    uint32_t Mesh;
    int32_t DrivenSkinBoneNum;
    uint32_t DrivenSkinBone;
    int32_t SkinBoneNum;
    uint32_t SkinBone; // into the frame skin-bone table
    uint32_t Light;
    uint16_t VertFlag;
    uint16_t MaxBoneBlendNum;
    float SmoothingAngle;
    int32_t AutoCreateNormal;
    int32_t PositionNum;
    int32_t NormalNum;
    uint32_t VertexData;
    int32_t Reserved200[4];
    uint32_t ShapeLink;
    float PreRotate[3];
    float PostRotate[3];
    uint8_t Reserved244[32];
};

struct MV1_FILE_LAYER {
    int32_t Texture;
    int32_t BlendType;
    uint8_t Reserved[16];
};

struct MV1_FILE_MATERIAL {
    uint32_t Prev, Next, Name;
    int32_t Index;
    float Diffuse[4], Ambient[4], Specular[4], Emissive[4];
    float SpecularPower;
    uint32_t Reserved84;
    int32_t DiffuseLayerNum;
    MV1_FILE_LAYER DiffuseLayer[8];
    int32_t SpecularLayerNum;
    MV1_FILE_LAYER SpecularLayer[8];
    int32_t NormalLayerNum;
    MV1_FILE_LAYER NormalLayer[8];
    int32_t UseAlphaTest;
    int32_t AlphaFunc;
    int32_t AlphaRef;
    int32_t BlendMode;
    int32_t BlendParam;
    int32_t Reserved696[4];
    uint32_t Toon;
    uint8_t Reserved716[12];
};

struct MV1_FILE_MATERIAL_TOON {
    int32_t Type;
    int32_t DiffuseToonTexture;
    int32_t SpecularToonTexture;
    int32_t DiffuseToonBlendType;
    int32_t SpecularToonBlendType;
    float OutlineWidth;
    float OutlineColor[4];
    float OutlinePixelWidth;
    uint8_t HasSphereMap;
    uint8_t SphereMapBlendType;
    int16_t SphereMapTexture;
    uint8_t Reserved48[8];
};

struct MV1_FILE_TEXTURE {
    uint32_t Prev, Next, Name;
    int32_t Index;
    uint32_t ColorFilePath; // name-block offsets; 0 = none
    uint32_t AlphaFilePath;
    int32_t BumpMapFlag;
    float BumpMapPixelDistance;
    int32_t AddressModeU;
    int32_t AddressModeV;
    int32_t FilterMode;
    int32_t Reserved44[2];
    uint8_t Flag; // 1 reverse, 2 zero-alpha BMP opaque, 4 scales stored
    uint8_t Reserved53[3];
    float ScaleU, ScaleV;
    uint32_t Reserved64;
};

struct MV1_FILE_MESH {
    uint32_t Prev, Next;
    int32_t Index;
    uint32_t Container;
    uint32_t Material;
    MV1_FILE_CHANGE_MASK ChangeInfo;
    int32_t UseVertexDiffuse;
    int32_t UseVertexSpecular;
    uint8_t NotOneDiffuseAlpha;
    uint8_t Shape;
    uint8_t Reserved46[2];
    int32_t TriangleListNum;
    uint32_t TriangleList;
    uint8_t Visible;
    uint8_t BackCulling;
    uint8_t UVSetUnitNum;
    uint8_t UVUnitNum;
    uint32_t VertFlag;
    int32_t VertexNum;
    int32_t FaceNum;
    uint32_t VertexData;
    int32_t Reserved76[8];
};

struct MV1_FILE_LIGHT {
    uint32_t Prev, Next, Name;
    int32_t Index;
    int32_t Type;
    int32_t Param;
    float Diffuse[4], Specular[4], Ambient[4];
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
    int32_t Reserved100[2];
};

struct MV1_FILE_SKIN_BONE {
    uint32_t Prev, Next;
    int32_t Index;
    int32_t BoneFrame;
    float ModelLocalMatrix[12];
    int32_t ModelLocalMatrixIsTranslateOnly;
    int32_t UseFrameNum;
    uint32_t UseFrame;
    int32_t Reserved76[2];
};

struct MV1_FILE_TRIANGLE_LIST {
    uint32_t Prev, Next;
    int32_t Index;
    uint32_t Container;
    uint16_t VertexType;
    uint16_t VertFlag;
    uint16_t VertexNum;
    uint16_t IndexNum;
    uint32_t VertexData;
    int32_t Reserved28[2];
};

struct MV1_FILE_SHAPE_HEAD {
    int32_t FrameLinkNum;
    uint32_t FrameLink;
    int32_t ShapeNum;
    uint32_t Shape;
    int32_t ShapeMeshNum;
    uint32_t ShapeMesh;
    int32_t ShapeVertexNum;
    uint32_t ShapeVertex;
    int32_t Zero32[2];
    int32_t TargetMeshVertexNum;
    int32_t ShapeVertexUnitSize;
    int32_t TriangleListVertexNum[3];
    int32_t TriangleListPositionSize3;
    uint8_t Reserved64[32];
};

struct MV1_FILE_SHAPE_LINK {
    int32_t ShapeNum;
    uint32_t Shape;
};

struct MV1_FILE_SHAPE {
    uint32_t Prev, Next, Name;
    int32_t Index;
    uint32_t Container;
    int32_t MeshNum;
    uint32_t Mesh;
    uint8_t Reserved28[32];
};

struct MV1_FILE_SHAPE_MESH {
    uint32_t Prev, Next;
    int32_t Index;
    uint32_t TargetMesh;
    uint16_t Zero16[2];
    int32_t VertexNum;
    uint32_t Vertex;
    uint8_t Reserved28[32];
};

struct MV1_FILE_SHAPE_VERTEX {
    int32_t TargetMeshVertex;
    float Position[3];
    float Normal[3];
};

struct MV1_FILE_PHYSICS_HEAD {
    float Gravity;
    int32_t RigidBodyNum;
    uint32_t RigidBody;
    int32_t JointNum;
    uint32_t Joint;
    uint8_t Reserved20[32];
};

struct MV1_FILE_RIGIDBODY {
    uint32_t Prev, Next, Name;
    int32_t Index;
    uint32_t Frame;
    int32_t CollisionGroup;
    int32_t CollisionMask;
    int32_t ShapeType;
    float ShapeSize[3];
    float Position[3];
    float Rotation[3];
    float Mass, LinearDamping, AngularDamping, Restitution, Friction;
    int32_t BodyType;
    int32_t AttachedToCenterFrame;
    uint8_t Reserved96[32];
};

struct MV1_FILE_JOINT {
    uint32_t Prev, Next, Name;
    int32_t Index;
    uint32_t RigidBodyA, RigidBodyB;
    float Position[3], Rotation[3], LinearLimitMin[3], LinearLimitMax[3];
    float AngularLimitMin[3], AngularLimitMax[3], LinearSpring[3], AngularSpring[3];
    uint8_t Reserved120[32];
};

struct MV1_FILE_KEYSET {
    uint8_t Type;
    uint8_t DataType;
    uint16_t Flag;
    uint32_t KeyData;
    int32_t Reserved8;
    uint8_t Reserved12[8];
};

struct MV1_FILE_ANIM {
    int32_t Index;
    uint32_t AnimSet;
    int32_t TargetFrameIndex;
    float MaxTime;
    int32_t RotateOrder;
    int32_t KeySetNum;
    uint32_t KeySet;
    int32_t Reserved28[4];
};

struct MV1_FILE_ANIMSET {
    uint32_t Prev, Next, Name;
    int32_t Index;
    float MaxTime;
    int32_t AnimNum;
    uint32_t Anim;
    int32_t Reserved28[4];
    uint32_t Flag; // bit i: option word i of the set
    uint8_t Reserved48[12];
};

// Frame vertex-stream flags.
enum : uint16_t {
    MV1_FRAME_NORMAL_MASK = 3, // 0 none, 1 int8, 2 int16, 3 float
    MV1_FRAME_POSITION16 = 4,
    MV1_FRAME_NO_WEIGHTS = 8,
    MV1_FRAME_INDEX16 = 16,
    MV1_FRAME_WEIGHT16 = 32,
    MV1_FRAME_TANGENTS = 64,
};

// Mesh vertex-stream flags.
enum : uint32_t {
    MV1_MESH_POSITION_INDEX_MASK = 3, // 1 u8, 2 u16, 3 u32
    MV1_MESH_NORMAL_INDEX_SHIFT = 2,
    MV1_MESH_UV16 = 16,
    MV1_MESH_SHARED_COLOURS = 32,
    MV1_MESH_OUTLINE_BITS = 64,
};

// Key-set packing flags.
enum : uint16_t {
    MV1_KEY_ONE = 0x0001,
    MV1_KEY_COUNT8 = 0x0002,
    MV1_KEY_COUNT16 = 0x0004,
    MV1_KEY_EVEN = 0x0008,
    MV1_KEY_START16 = 0x0010,
    MV1_KEY_START_ZERO = 0x0020,
    MV1_KEY_STEP16 = 0x0040,
    MV1_KEY_TIME16 = 0x0080,
    MV1_KEY_VALUE16 = 0x0100,
    MV1_KEY_ANGLE_SIGNED = 0x0200,
    MV1_KEY_ANGLE_POSITIVE = 0x0400,
};

const int MV1_POSITION_STEPS = 60000;

static_assert(sizeof(MV1_FILE_HEAD) == 432, "MV1 header");
static_assert(sizeof(MV1_FILE_FRAME) == 276, "MV1 frame");
static_assert(sizeof(MV1_FILE_MATERIAL) == 728, "MV1 material");
static_assert(sizeof(MV1_FILE_MATERIAL_TOON) == 56, "MV1 toon");
static_assert(sizeof(MV1_FILE_TEXTURE) == 68, "MV1 texture");
static_assert(sizeof(MV1_FILE_MESH) == 108, "MV1 mesh");
static_assert(sizeof(MV1_FILE_LIGHT) == 108, "MV1 light");
static_assert(sizeof(MV1_FILE_SKIN_BONE) == 84, "MV1 skin bone");
static_assert(sizeof(MV1_FILE_TRIANGLE_LIST) == 36, "MV1 triangle list");
static_assert(sizeof(MV1_FILE_SHAPE_HEAD) == 96, "MV1 shape head");
static_assert(sizeof(MV1_FILE_SHAPE) == 60 && sizeof(MV1_FILE_SHAPE_MESH) == 60, "MV1 shapes");
static_assert(sizeof(MV1_FILE_SHAPE_VERTEX) == 28, "MV1 shape vertex");
static_assert(sizeof(MV1_FILE_PHYSICS_HEAD) == 52, "MV1 physics head");
static_assert(sizeof(MV1_FILE_RIGIDBODY) == 128 && sizeof(MV1_FILE_JOINT) == 152, "MV1 physics");
static_assert(sizeof(MV1_FILE_KEYSET) == 20 && sizeof(MV1_FILE_ANIM) == 44, "MV1 keys");
static_assert(sizeof(MV1_FILE_ANIMSET) == 60, "MV1 animation set");
static_assert(offsetof(MV1_FILE_FRAME, SmoothingAngle) == 180 && offsetof(MV1_FILE_FRAME, ShapeLink) == 216, "frame");
static_assert(offsetof(MV1_FILE_MESH, VertFlag) == 60 && offsetof(MV1_FILE_MATERIAL, Toon) == 712, "mesh");

// ---- Number codes (HvModelMV1Codes.cpp).
// The value of a power-of-ten byte; false for a code with bit 4, which no writer makes.
bool MV1_DecodePow10Byte(uint8_t code, float* value);
float MV1_DecodeDigitPow10Byte(uint8_t code);
uint8_t MV1_EncodePow10Byte(float value);
uint8_t MV1_EncodeDigitPow10Byte(float value);

// ---- Reader (HvModelMV1Read.cpp).
// The new ModelBase handle, or -1; a file that is not MV1 is declined without a message.
int MV1_LoadMV1Model(const MV1_LOAD_PARAM* loadParam, int async);
// Unpacks and checks an image without building anything: 0 when every offset,
// count, index and run lies within what it sizes, -1 otherwise.
int MV1_CheckMV1File(const void* file, size_t size);

} // namespace Harvo

namespace Harvo {

// ---- The checked image (HvModelMV1Decode.cpp).

enum MV1_FILE_KIND {
    MV1_KIND_FRAME,
    MV1_KIND_MATERIAL,
    MV1_KIND_TEXTURE,
    MV1_KIND_MESH,
    MV1_KIND_LIGHT,
    MV1_KIND_SKIN_BONE,
    MV1_KIND_TRIANGLE_LIST,
    MV1_KIND_SHAPE,
    MV1_KIND_SHAPE_MESH,
    MV1_KIND_RIGIDBODY,
    MV1_KIND_JOINT,
    MV1_KIND_ANIMSET,
    MV1_KIND_KEYSET,
    MV1_KIND_ANIM,
    MV1_KIND_COUNT
};

// How much of an image the open checks: all of it, or all but the vertex
// streams of frames, meshes and triangle lists, which the reader checks as it
// decodes them into its blocks (so each stream is read once).
enum MV1_OPEN_MODE {
    MV1_OPEN_CHECK_ALL,
    MV1_OPEN_FOR_READER,
};

// An unpacked image whose every record, reference and table (and, opened with
// MV1_OPEN_CHECK_ALL, every stream) has been checked; the builder then reads
// its records without further checks.
struct MV1_IMAGE {
    uint8_t* Data; // the image, magic included
    uint32_t Size;
    MV1_FILE_HEAD Head;
    MV1_FILE_SHAPE_HEAD ShapeHead; // zero without a shape block
    MV1_FILE_PHYSICS_HEAD PhysicsHead;
    int Count[MV1_KIND_COUNT];
    uint32_t* Offsets[MV1_KIND_COUNT]; // record offsets in index order
    uint32_t* OffsetBlock;
    MV1_OPEN_MODE Mode;
};

// The unpacked size that the checked totals ask the reader to allocate.
struct MV1_DECODE_TOTALS {
    int64_t PositionBytes, NormalNum, VertexBytes, FaceNum, ListVertexIndexNum, IndexNum;
    int64_t ListPositionNum[3], ListPositionSize3, ShapeVertexNum, KeyDataSize;
};

// 0 for a checked image, 1 for a file that is not MV1 (declined), -1 for a
// damaged one or no memory; the image is closed on failure.
int MV1_OpenImage(MV1_IMAGE* image, const void* file, size_t size, MV1_OPEN_MODE mode);
void MV1_CloseImage(MV1_IMAGE* image);

template <typename T> const T* MV1_Record(const MV1_IMAGE* image, MV1_FILE_KIND kind, int index)
{
    return reinterpret_cast<const T*>(image->Data + image->Offsets[kind][index]);
}

// The index of a checked reference; -1 for none.
int MV1_RecordIndex(const MV1_IMAGE* image, MV1_FILE_KIND kind, uint32_t offset);
// A name of the name block (checked to end inside it), or "" for offset 0 where none is allowed.
const char* MV1_ImageName(const MV1_IMAGE* image, uint32_t offset);

// Stream decoders: with null outputs they only check. Each returns false when
// the stream passes its end or holds an index past what it indexes; with an
// output it writes every byte of its records (normals in full only when the
// frame stores them) before it returns true.
// Frame and mesh streams also decode in slices, each apart from the others:
// slice k of n writes and checks its share of the records (all of them when
// n is 1) and checks the stream's layout whole.
const int MV1_STREAM_SLICE_RECORDS = 16384;
// Records [*first, *end) of a stream's n that slice `slice` of `slices` takes
// (the boundaries fall on multiples of eight).
void MV1_SliceRange(int n, int slice, int slices, int* first, int* end);
// The slices of about MV1_STREAM_SLICE_RECORDS records a stream splits into;
// a frame that stores blend weights decodes whole.
int MV1_FrameStreamSlices(const MV1_FILE_FRAME* frame);
int MV1_MeshStreamSlices(const MV1_FILE_MESH* mesh);

struct MV1_FRAME_STREAM_OUT {
    uint8_t* Positions; // PosUnitSize records
    int PosUnitSize;
    float* Normals; // 9 floats per normal
};
bool MV1_DecodeFrameStream(const MV1_IMAGE* image, const MV1_FILE_FRAME* frame, MV1_FRAME_STREAM_OUT* out,
                           int slice = 0, int slices = 1);

struct MV1_MESH_STREAM_OUT {
    uint8_t* Vertices; // VertUnitSize records
    int VertUnitSize;
};
bool MV1_DecodeMeshStream(const MV1_IMAGE* image, const MV1_FILE_MESH* mesh, MV1_MESH_STREAM_OUT* out,
                          int slice = 0, int slices = 1);

struct MV1_LIST_STREAM_OUT {
    int* UseBone; // MV1_TRIANGLE_LIST_USE_BONE_MAX entries
    int UseBoneNum;
    int MaxBoneNum;
    int* MeshVertexIndex;
    uint16_t* Index;
};
bool MV1_DecodeListStream(const MV1_IMAGE* image, const MV1_FILE_TRIANGLE_LIST* list, MV1_LIST_STREAM_OUT* out);
// The head alone (bones, run widths, runs within the image); the runs are left unread.
bool MV1_DecodeListHead(const MV1_IMAGE* image, const MV1_FILE_TRIANGLE_LIST* list, MV1_LIST_STREAM_OUT* out);

struct MV1_KEY_STREAM_OUT {
    int Num;
    int TargetShapeIndex;
    uint8_t TimeType; // 0 evenly spaced
    float StartTime;
    float UnitTime;
    float* KeyTime;   // with TimeType 1
    float* KeyData;   // Num values of the key set's type
};
// Floats of one key value by type, and how many of them a file stores (types 3, 4 and 6 none).
int MV1_KeyValueFloats(int type);
int MV1_KeyStoredFloats(int type);
// The unpacked bytes of a key set (times and values) for its type and count.
int64_t MV1_KeySetBytes(int type, uint8_t timeType, int64_t num);
bool MV1_DecodeKeyStream(const MV1_IMAGE* image, const MV1_FILE_KEYSET* keySet, MV1_KEY_STREAM_OUT* out);

} // namespace Harvo

// X loader: the object tree an X file is parsed into, the token reader of its
// text and binary forms, the template records the readers fill and the
// builder that turns the tree into an intermediate model. Shared by the
// loader's files and its tests.
#pragma once

#include "HvModelRead.h"

#include <cstdint>

namespace Harvo {

struct X_MODEL;

// ---- Token reader (HvModelLoaderXToken.cpp).

struct X_PARSE_STATE {
    const uint8_t* Data;
    char SkipStr[40];
    int Position;
    int Size;
    uint8_t Binary;
    uint8_t Float64;
};

enum {
    X_TOKEN_NAME = 1,
    X_TOKEN_STRING = 2,
    X_TOKEN_INTEGER = 3,
    X_TOKEN_GUID = 5,
    X_TOKEN_INTEGER_LIST = 6,
    X_TOKEN_FLOAT_LIST = 7,
    X_TOKEN_OBRACE = 10,
    X_TOKEN_CBRACE = 11,
};

extern const char X_STANDARD_SEPARATORS[];

int MV1_X_InitParseState(X_PARSE_STATE* ps, const uint8_t* data, int position, const char* separators, int size,
                         int binary, int float64);
int MV1_X_ReadToken(X_PARSE_STATE* ps, char* out, int size);
int MV1_X_ReadTokenWithSeparators(X_PARSE_STATE* ps, char* out, int size, const char* extra);
int MV1_X_PeekToken(X_PARSE_STATE* ps, char* out, int size, const char* extra);
int MV1_X_SkipToChar(X_PARSE_STATE* ps, const char* set);
int MV1_X_SkipPastChar(X_PARSE_STATE* ps, const char* set);
int MV1_X_SkipToNumber(X_PARSE_STATE* ps);
int MV1_X_SkipBlock(X_PARSE_STATE* ps);
int MV1_X_Binary_SkipToken(X_PARSE_STATE* ps);
int MV1_X_Binary_SkipToToken(X_PARSE_STATE* ps, int code);
int MV1_X_Binary_SkipPastToken(X_PARSE_STATE* ps, int code);
int MV1_X_Binary_SkipBlock(X_PARSE_STATE* ps);
int MV1_X_Binary_GetName(X_PARSE_STATE* ps, char* out, int size);
int MV1_X_Binary_ReadName(X_PARSE_STATE* ps, char* out, int size);
int MV1_X_ReadInt(X_PARSE_STATE* ps, X_MODEL* model, int32_t* out);
int MV1_X_ReadShort(X_PARSE_STATE* ps, X_MODEL* model, int16_t* out);
int MV1_X_ReadFloat(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadCoords2d(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadColorRGB(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadVector(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadColorRGBA(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadMatrix4x4(X_PARSE_STATE* ps, X_MODEL* model, float* out);
int MV1_X_ReadString(X_PARSE_STATE* ps, X_MODEL* model, char** out);

// The binary token at the position: its code (0 for a lone last byte), -1 at the end.
int MV1_X_Binary_Code(const X_PARSE_STATE* ps);
// The current token as a whole list of the code: its element count and first element; false for another token
// or a list that runs past the data.
bool MV1_X_Binary_List(const X_PARSE_STATE* ps, int code, uint32_t* count, const uint8_t** elements);
// Element i of a float list as a 32-bit float (converted from 64 bits in a "0064" file).
float MV1_X_Binary_Float(const X_PARSE_STATE* ps, const uint8_t* elements, uint32_t i);
// True when count elements of perElement values each can still lie in the data (at least one byte per value in
// text, four in binary): bounds every count a file gives before anything is allocated for it.
bool MV1_X_CountFits(const X_PARSE_STATE* ps, uint32_t count, uint32_t perElement);

// ---- Template records (HvModelLoaderXRead.cpp fills them, HvModelLoaderXBuild.cpp links them).

constexpr int X_FACE_INLINE_INDICES = 32;
constexpr int X_STACK_SLOTS = 64;

struct X_FRAME;

struct X_TEXTURE_FILENAME {
    char* FileName;
};

struct X_MATERIAL {
    float FaceColor[4];
    float Power;
    float SpecularColor[3];
    float EmissiveColor[3];
    X_TEXTURE_FILENAME* Texture;
    MV1_READ_MATERIAL* ReadMaterial;
};

struct X_MESH_FACE {
    uint32_t IndexNum;
    uint32_t Indices[X_FACE_INLINE_INDICES];
    uint32_t* OverflowIndices;
};

inline const uint32_t* MV1_X_FaceIndices(const X_MESH_FACE* f)
{
    return f->OverflowIndices != nullptr ? f->OverflowIndices : f->Indices;
}

struct X_MESH_TEXTURE_COORDS {
    uint32_t CoordNum;
    float* Coords;
};

struct X_MESH_NORMALS {
    uint32_t NormalNum;
    float* Normals;
    uint32_t FaceNormalNum;
    X_MESH_FACE* FaceNormals;
};

struct X_MESH_MATERIAL_LIST {
    uint32_t MaterialNum;
    uint32_t FaceIndexNum;
    uint32_t* FaceIndices;
    X_MATERIAL** Materials;
};

struct X_INDEXED_COLOR {
    uint32_t Index;
    float Color[4];
};

struct X_MESH_VERTEX_COLORS {
    uint32_t ColorNum;
    X_INDEXED_COLOR* Colors;
};

struct X_SKIN_WEIGHTS;

struct X_MESH {
    uint32_t VertexNum;
    float* Vertices;
    uint32_t FaceNum;
    X_MESH_FACE* Faces;
    X_MESH_TEXTURE_COORDS* TextureCoords;
    X_MESH_NORMALS* Normals;
    X_MESH_MATERIAL_LIST* MaterialList;
    X_MESH_VERTEX_COLORS* VertexColors;
    uint32_t SkinWeightNum;
    X_SKIN_WEIGHTS** SkinWeights;
    MV1_READ_FRAME* ReadFrame;
    int Built; // set once the mesh is in the model: a mesh two frames hold is added once
};

struct X_FRAME_TRANSFORM_MATRIX {
    float Matrix[16];
};

struct X_FRAME {
    X_FRAME_TRANSFORM_MATRIX* TransformMatrix;
    uint32_t MeshNum;
    X_MESH** Meshes;
    MV1_READ_FRAME* ReadFrame;
};

struct X_FLOAT_KEYS {
    uint32_t ValueNum;
    float* Values;
};

struct X_TIMED_FLOAT_KEYS {
    uint32_t Time;
    X_FLOAT_KEYS KeyValues;
};

struct X_ANIMATION_KEY {
    uint32_t KeyType;
    uint32_t KeyNum;
    X_TIMED_FLOAT_KEYS* Keys;
    uint32_t Length;
};

struct X_ANIMATION_OPTION {
    uint32_t OpenClosed;
    uint32_t PositionQuality;
};

struct X_ANIMATION {
    uint32_t KeyNum;
    X_ANIMATION_KEY** Keys;
    X_FRAME* Frame;
    uint32_t Length;
};

struct X_ANIMATION_SET {
    int32_t Length;
    uint32_t AnimNum;
    X_ANIMATION** Anims;
};

struct X_SKIN_MESH_HEADER {
    int16_t MaxSkinWeightsPerVertex;
    int16_t MaxSkinWeightsPerFace;
    int16_t BoneNum;
};

struct X_SKIN_WEIGHTS {
    char* TransformNodeName;
    uint32_t WeightNum;
    uint32_t* VertexIndices;
    float* Weights;
    float MatrixOffset[16];
    X_FRAME* Frame;
};

// Template type codes: positions in the template table.
enum {
    X_TYPE_COORDS2D = 2,
    X_TYPE_MATRIX4X4 = 3,
    X_TYPE_COLORRGBA = 4,
    X_TYPE_COLORRGB = 5,
    X_TYPE_MATERIAL = 6,
    X_TYPE_TEXTUREFILENAME = 7,
    X_TYPE_MESHFACE = 8,
    X_TYPE_MESHTEXTURECOORDS = 9,
    X_TYPE_MESHNORMALS = 10,
    X_TYPE_MESHMATERIALLIST = 11,
    X_TYPE_INDEXEDCOLOR = 12,
    X_TYPE_MESHVERTEXCOLORS = 13,
    X_TYPE_MESH = 14,
    X_TYPE_FRAMETRANSFORMMATRIX = 15,
    X_TYPE_FRAME = 16,
    X_TYPE_FLOATKEYS = 17,
    X_TYPE_TIMEDFLOATKEYS = 18,
    X_TYPE_ANIMATIONKEY = 19,
    X_TYPE_ANIMATIONOPTION = 20,
    X_TYPE_ANIMATION = 21,
    X_TYPE_ANIMATIONSET = 22,
    X_TYPE_XSKINMESHHEADER = 23,
    X_TYPE_SKINWEIGHTS = 24,
    X_TYPE_NUM = 29,
};

typedef int (*X_TEMPLATE_READER)(X_PARSE_STATE* ps, X_MODEL* model, void* data);

struct X_TEMPLATE {
    const char* Keyword; // null: never matched
    size_t DataSize;
    X_TEMPLATE_READER Reader; // null: nothing is read
};

// Indexed by type code.
extern const X_TEMPLATE X_TEMPLATES[X_TYPE_NUM];

int MV1_X_ReadMaterial(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadTextureFilename(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMeshFace(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMeshTextureCoords(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMeshNormals(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMeshMaterialList(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadIndexedColor(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMeshVertexColors(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadMesh(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadFrameTransformMatrix(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadFrame(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadFloatKeys(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadTimedFloatKeys(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadAnimationKey(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadAnimationOption(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadAnimation(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadAnimationSet(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadXSkinMeshHeader(X_PARSE_STATE* ps, X_MODEL* model, void* data);
int MV1_X_ReadSkinWeights(X_PARSE_STATE* ps, X_MODEL* model, void* data);

// ---- Object tree (HvModelLoader0.cpp).

struct X_OBJECT;

struct X_OBJECT_REF {
    char* Name;
    int ObjectNum;
    int ObjectMax;
    X_OBJECT** Objects;
};

struct X_OBJECT {
    int Type;
    char* Name;
    X_OBJECT* Parent;
    X_OBJECT* FirstChild;
    X_OBJECT* LastChild;
    X_OBJECT* Next;
    int RefNum;
    int RefMax;
    X_OBJECT_REF* Refs;
    X_OBJECT* NextObject;
    void* Data; // the template's record, inside the object's block
};

struct X_MODEL {
    X_OBJECT* FirstObject;
    X_OBJECT* LastObject;
    MV1_MEMCHAIN_HEADER* Mem;
};

struct X_OBJECT_STACK {
    int Count;
    X_OBJECT* Slot[X_STACK_SLOTS];
};

// X files in text or uncompressed binary form: the new ModelBase handle, or -1.
int MV1_LoadXModel(const MV1_LOAD_PARAM* loadParam, int async);
int MV1_X_ParseFile(const uint8_t* image, int size, X_MODEL* model);
X_OBJECT* MV1_X_AddObject(int type, const char* name, X_OBJECT* parent, X_MODEL* model);
int MV1_X_PushObject(X_OBJECT_STACK* stack, X_OBJECT* object);
int MV1_X_PopObject(X_OBJECT_STACK* stack);
int MV1_X_FreeObjects(X_MODEL* model);
int MV1_X_CollectObjects(int type, uint32_t* count, void** array, const X_OBJECT* object);
void* MV1_X_FindObject(int type, const X_OBJECT* object);
void* MV1_X_FindObjectByName(int type, const char* name, const X_MODEL* model);
// The object whose record this is.
X_OBJECT* MV1_X_ObjectOf(const void* data);

// ---- Model building (HvModelLoaderXBuild.cpp).
int MV1_X_BuildReadModel(X_MODEL* model, MV1_READ_MODEL* read);

} // namespace Harvo

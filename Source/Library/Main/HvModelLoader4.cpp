// PMX loader: PMX 2.0 files read section by section into temporary records
// of the intermediate model's memory chain, then built into the model (one
// mesh under the frame "Mesh" with its extra UV sets and skin weights, bone
// frames with their working records and IK list, materials with toon,
// texture and sphere-map textures, vertex morphs as shapes on a morph mesh,
// rigid bodies and joints) and converted into a model base. Every count,
// length and index of the file is checked against the image and the table it
// indexes. No state but the centre bone name.
// Calls: HvMath, HvMathMatrix, HvModelLoader3, HvModelLoaderBake,
// HvModelLoaderMesh, HvModelLoaderPose.h, HvModelMemChain, HvModelReadBuild,
// HvModelReadConvert.
#include "HvModelLoader.h"
#include "HvModelLoaderPose.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvUseCLib.h"
#include "HvMath.h"

#include <cstring>

namespace Harvo {

namespace {

// MV1_LoadPmxModel compares these with the first four bytes of the image; a mismatch returns -1
// without a log line, while a wrong version does write one.
const uint8_t PMX_MAGIC[4] = {'P', 'M', 'X', ' '};
const uint32_t VERSION_2_0 = 0x40000000;
// The size of FrameDim and of the parent list on the stack in BuildBoneFrames. ReadBones refuses a
// larger count before either is filled, so raising it also raises the stack use there.
const uint32_t MAX_BONES = 1024;
const int NAME_UNITS = 128;
const int PATH_UNITS = 512;
// Even, so that a cut UTF-16 text still ends on a whole unit. Stage has two bytes more for the
// terminator.
const uint32_t TEXT_STAGE_BYTES = 2046; // the longest text kept; longer ones are cut

// Filled by position from the eight bytes after the header's count byte. The index sizes give the
// record widths of all later sections, so ReadHeader lets only 1, 2 and 4 through.
struct PMX_HEADER {
    uint8_t Encoding;
    uint8_t AddUVCount;
    uint8_t VertexIndexSize;
    uint8_t TextureIndexSize;
    uint8_t MaterialIndexSize;
    uint8_t BoneIndexSize;
    uint8_t MorphIndexSize;
    uint8_t RigidBodyIndexSize;
};

// One vertex as read. Only the first AddUVCount entries of AddUV are written, and the three Sdef
// vectors only for weight type 3. Bone slots the weight type does not use hold -1 with weight 0.
struct PMX_VERTEX {
    VEC3 Position;
    VEC3 Normal;
    float UV[2];
    VEC4 AddUV[4];
    uint8_t WeightType;
    MV1_LOADER_VERTEX_BONES Bones;
    VEC3 SdefC, SdefR0, SdefR1;
    float EdgeScale;
};

// FaceIndexCount counts vertex indices, not triangles: 6 stands for two triangles. ToonIndex has
// two readings: with SharedToon set it is the number of a shared toon, otherwise an entry of the
// texture table.
struct PMX_MATERIAL {
    wchar_t Name[NAME_UNITS];
    VEC4 Diffuse;
    VEC3 Specular;
    float SpecularPower;
    VEC3 Ambient;
    uint8_t DoubleSided, GroundShadow, SelfShadowMap, SelfShadow, EdgeDraw;
    VEC4 EdgeColor;
    float EdgeSize;
    int32_t TextureIndex;
    int32_t SphereTextureIndex;
    uint8_t SphereMode;
    uint8_t SharedToon;
    int32_t ToonIndex;
    int32_t FaceIndexCount;
};

struct PMX_MORPH_VERTEX {
    uint32_t Vertex;
    VEC3 Offset;
};

struct PMX_MORPH_GROUP {
    int32_t Morph;
    float Weight;
};

struct PMX_MORPH_BONE {
    int32_t Bone;
    VEC3 Translate;
    VEC4 Rotate;
};

struct PMX_MORPH_UV {
    uint32_t Vertex;
    VEC4 Offset;
};

struct PMX_MORPH_MATERIAL {
    int32_t Material;
    uint8_t Operation;
    VEC4 Diffuse;
    VEC3 Specular;
    float SpecularPower;
    VEC3 Ambient;
    VEC4 EdgeColor;
    float EdgeSize;
    VEC4 TextureScale, SphereTextureScale, ToonTextureScale;
};

// The offsets of a morph, of its type's record; only vertex morphs are built into the model.
struct PMX_MORPH {
    wchar_t Name[NAME_UNITS];
    uint8_t Panel;
    uint8_t Type;
    int32_t OffsetCount;
    // Type says which pointer was set: 0 Group, 1 Vertex, 2 Bone, 3 to 7 UV, 8 Material. Above 8
    // none is set, so Type has to be tested before any member is used, as BuildShapes and
    // BuildMorphs do.
    union {
        PMX_MORPH_GROUP* Group;
        PMX_MORPH_VERTEX* Vertex;
        PMX_MORPH_BONE* Bone;
        PMX_MORPH_UV* UV;
        PMX_MORPH_MATERIAL* Material;
    };
};

// The whole state of one load, handed to the callbacks as their void context. The section arrays
// live in the memory chain of RModel, while Bone, IKInfo and the physics arrays are separate heap
// blocks. IKBoneNum and VertexMorphNum are only counted up and IKFirst is only inserted into, so
// the record has to start zeroed.
struct PMX_LOAD {
    const MV1_LOAD_PARAM* Param;
    MV1_READ_MODEL RModel;
    MV1_FILE_CURSOR In;
    PMX_HEADER Header;
    uint32_t VertexNum, FaceNum, TextureNum, MaterialNum, BoneNum, MorphNum, BodyNum, JointNum;
    uint32_t IKBoneNum, VertexMorphNum;
    PMX_VERTEX* Vertices;
    uint32_t* Triangles;
    wchar_t (*Textures)[PATH_UNITS];
    PMX_MATERIAL* Materials;
    PMX_BONE* Bones;
    PMX_MORPH* Morphs;
    PMX_RIGIDBODY* Bodies;
    PMX_JOINT* Joints;
    MV1_READ_FRAME* MeshFrame;
    MV1_READ_MESH* Mesh;
    PMX_READ_BONE_INFO* Bone;
    PMX_READ_IK_INFO* IKInfo;
    PMX_READ_IK_INFO* IKFirst;
    uint32_t* MorphTables;
    // Set once BuildPhysics gets past its early return. BakeMotion passes it on together with
    // MLPhysicsInfo, which is not filled while this is false.
    bool HasPhysics;
    MV1_PMX_PHYSICS MLPhysicsInfo;
    // Indexed by the bone number of the file. AddBoneFrame fills an entry and reads that of the
    // parent, so parents have to be made before their children.
    MV1_READ_FRAME* FrameDim[MAX_BONES];
    // Scratch for one name at a time, shared by the toon file names and the animation names. A
    // pointer into it holds good only until the next name is formatted.
    wchar_t Name[1024];
    uint8_t Stage[TEXT_STAGE_BYTES + 2];
};

constexpr auto Fail = MV1_LoaderFail;
constexpr auto FailAt = MV1_LoaderFailAt;

// The shared answer to an image that ends too early. The readers return zeros on a short image and
// test the cursor's Short flag at the end of a loop or section, so they rely on that flag staying
// set.
bool Short()
{
    return Fail(L"PMX Load Error : ファイルのデータが足りません\n");
}

// ---- Reading.

bool ValidIndexSize(uint8_t size)
{
    // ReadIndex and ReadVertexIndex treat any size but 1 and 2 as 32 bits. A size of 3 would take
    // three bytes from the cursor and read four.
    return size == 1 || size == 2 || size == 4;
}

// Signed, so that all bits set means "none" at every width: 0xFF in one byte gives -1, as 0xFFFF
// does in two. A short image gives 0, which looks like a real index, so the caller has to check
// the Short flag before it trusts the value.
int32_t ReadIndex(MV1_FILE_CURSOR* in, uint8_t size)
{
    const uint8_t* p = MV1_CursorTake(in, size);
    if (p == nullptr) return 0;
    if (size == 1) return static_cast<int8_t>(p[0]);
    if (size == 2) return static_cast<int16_t>(Bytes_ReadLE16(p));
    return static_cast<int32_t>(Bytes_ReadLE32(p));
}

// Vertex indices are unsigned, unlike the other kinds: 0xFF is vertex 255 here, not -1. That is
// why the two readers can't be merged.
uint32_t ReadVertexIndex(MV1_FILE_CURSOR* in, uint8_t size)
{
    const uint8_t* p = MV1_CursorTake(in, size);
    if (p == nullptr) return 0;
    if (size == 1) return p[0];
    if (size == 2) return Bytes_ReadLE16(p);
    return Bytes_ReadLE32(p);
}

float ReadFloat(MV1_FILE_CURSOR* in)
{
    const uint8_t* p = MV1_CursorTake(in, 4);
    return p != nullptr ? Bytes_ReadLEFloat(p) : 0.0f;
}

VEC3 ReadVec3(MV1_FILE_CURSOR* in)
{
    const uint8_t* p = MV1_CursorTake(in, 12);
    return p != nullptr ? MV1_ReadLEVec3(p) : VEC3{};
}

VEC4 ReadVec4(MV1_FILE_CURSOR* in)
{
    // Read as a statement of its own, so the cursor stands at the fourth float when w is read.
    VEC3 v = ReadVec3(in);
    return VEC4{v.x, v.y, v.z, ReadFloat(in)};
}

// A text into a wide buffer of units entries; a text longer than the stage is cut there.
void ReadText(PMX_LOAD* l, wchar_t* out, size_t units)
{
    MV1_FILE_CURSOR* in = &l->In;
    // Emptied first, so that a short image or an unknown encoding leaves an empty string. ReadName
    // and ReadMaterials test for that.
    out[0] = L'\0';
    uint32_t length = MV1_CursorU32(in);
    // The full length is taken before the encoding test and the cut, so the cursor lands behind
    // the text even when little or nothing of it is kept.
    const uint8_t* text = MV1_CursorTake(in, length);
    if (text == nullptr || l->Header.Encoding > 1) return;
    uint32_t kept = length < TEXT_STAGE_BYTES ? length : TEXT_STAGE_BYTES;
    // An odd byte at the end is half a UTF-16 unit and is dropped: a length of 7 keeps 6.
    if (l->Header.Encoding == 0) kept &= ~1u;
    std::memcpy(l->Stage, text, kept);
    // Two zero bytes, because the conversion gets length -1 and looks for a terminator, which is
    // two bytes wide in UTF-16. One would do for UTF-8.
    l->Stage[kept] = l->Stage[kept + 1] = 0;
    int code = l->Header.Encoding == 0 ? CHAR_CODE_UTF16LE : CHAR_CODE_UTF8;
    CharCode_ConvertString(l->Stage, -1, code, out, units * sizeof(wchar_t), CharCode_GetWCharCode());
}

void SkipText(MV1_FILE_CURSOR* in)
{
    // The inner call reads the length and moves the cursor first; the outer one then takes that
    // many bytes from the new place.
    MV1_CursorTake(in, MV1_CursorU32(in));
}

// The name, or the English name when the name is empty.
void ReadName(PMX_LOAD* l, wchar_t* out)
{
    ReadText(l, out, NAME_UNITS);
    // Both texts are consumed on either path. Leaving the second one unread would shift everything
    // after it.
    if (out[0] != L'\0') SkipText(&l->In);
    else ReadText(l, out, NAME_UNITS);
}

// A record count the rest of the image can hold at minBytes a record (a bound, not a check of the records).
bool ReadCount(MV1_FILE_CURSOR* in, uint32_t minBytes, uint32_t* count)
{
    *count = MV1_CursorU32(in);
    if (in->Short) return false;
    // Multiplied in 64 bits, so a count like 0x80000000 with 37 bytes a record can't wrap to a
    // small number. Because of this bound, the arrays sized by a count stay in proportion to the
    // file. With minBytes 0 any count passes, and the caller needs a limit of its own.
    return static_cast<uint64_t>(*count) * minBytes <= in->Size - in->Pos;
}

template <typename T> T* ChainArray(PMX_LOAD* l, uint32_t count)
{
    // At least one element is requested, so null means a failed allocation and never an empty
    // section. The array belongs to the chain and is not freed on its own.
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &l->RModel.MemChain, HV_HERE));
}

bool ReadHeader(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    // 17 bytes are the magic (4), the version (4), the count (1) and eight values. They are taken
    // in one piece, so a file that ends inside them fails here.
    const uint8_t* h = MV1_CursorTake(in, 17);
    if (h == nullptr) return Short();
    PMX_HEADER* p = &l->Header;
    *p = PMX_HEADER{h[9], h[10], h[11], h[12], h[13], h[14], h[15], h[16]};
    // The values keep their places whatever the count says; the sections follow the count's bytes.
    in->Pos = 9 + static_cast<size_t>(h[8]);
    // AddUV has four slots, and both ReadVertices and BuildMesh loop up to this count without
    // another test.
    if (p->AddUVCount > 4) return Fail(L"PMX Load Error : 追加ＵＶの数が対応数を超えています\n");
    bool sizes = ValidIndexSize(p->VertexIndexSize) && ValidIndexSize(p->TextureIndexSize) &&
                 ValidIndexSize(p->MaterialIndexSize) && ValidIndexSize(p->BoneIndexSize) &&
                 ValidIndexSize(p->MorphIndexSize) && ValidIndexSize(p->RigidBodyIndexSize);
    if (!sizes) return Fail(L"PMX Load Error : インデックスのサイズが不正です\n");
    // The model's name and comment, each in two languages. None is kept, but they have to be
    // passed to reach the vertices.
    for (int t = 0; t < 4; t++) SkipText(in);
    return in->Short ? Short() : true;
}

// Reads the bone part of a vertex, whose length depends on the type: one bone, two bones with one
// weight, four bones with four weights, or two bones with one weight and three vectors. Any other
// type reads nothing and leaves the vertex without bones.
void ReadDeform(PMX_LOAD* l, PMX_VERTEX* v)
{
    MV1_FILE_CURSOR* in = &l->In;
    uint8_t b = l->Header.BoneIndexSize;
    MV1_LOADER_VERTEX_BONES* w = &v->Bones;
    *w = MV1_LOADER_VERTEX_BONES{{-1, -1, -1, -1}, {0, 0, 0, 0}};
    switch (v->WeightType) {
    case 0:
        w->Bone[0] = ReadIndex(in, b);
        w->Weight[0] = 1.0f;
        break;
    case 1:
    case 3:
        w->Bone[0] = ReadIndex(in, b);
        w->Bone[1] = ReadIndex(in, b);
        w->Weight[0] = ReadFloat(in);
        // The file stores only the first weight of a pair; 0.7 gives 0.3 for the second bone.
        w->Weight[1] = 1.0f - w->Weight[0];
        // These 36 bytes are part of the record, so they have to be read even though BuildMesh
        // passes on only the bones and weights.
        if (v->WeightType == 3) {
            v->SdefC = ReadVec3(in);
            v->SdefR0 = ReadVec3(in);
            v->SdefR1 = ReadVec3(in);
        }
        break;
    case 2:
        // All four indices come before the four weights, hence two loops. The weights are taken as
        // stored, without scaling them to a sum of 1.
        for (int s = 0; s < 4; s++) w->Bone[s] = ReadIndex(in, b);
        for (int s = 0; s < 4; s++) w->Weight[s] = ReadFloat(in);
        break;
    default:
        break;
    }
}

bool ReadVertices(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    // 37 bytes are position (12), normal (12), UV (8), weight type (1) and edge scale (4); each
    // extra UV adds 16, so two of them make 69. The bone data is left out because its length
    // varies, which keeps this a lower bound.
    if (!ReadCount(in, 37 + 16u * l->Header.AddUVCount, &l->VertexNum)) return Short();
    l->Vertices = ChainArray<PMX_VERTEX>(l, l->VertexNum);
    if (l->Vertices == nullptr) return Fail(L"PMX Load Error : 頂点データの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->VertexNum && !in->Short; i++) {
        PMX_VERTEX* v = &l->Vertices[i];
        v->Position = ReadVec3(in);
        v->Normal = ReadVec3(in);
        v->UV[0] = ReadFloat(in);
        v->UV[1] = ReadFloat(in);
        for (int k = 0; k < l->Header.AddUVCount; k++) v->AddUV[k] = ReadVec4(in);
        v->WeightType = static_cast<uint8_t>(MV1_CursorU8(in));
        ReadDeform(l, v);
        v->EdgeScale = ReadFloat(in);
    }
    return in->Short ? Short() : true;
}

bool ReadFaces(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    uint32_t indices = 0;
    if (!ReadCount(in, l->Header.VertexIndexSize, &indices)) return Short();
    // The file counts indices, not triangles: 7 indices give two triangles and one index left
    // over.
    l->FaceNum = indices / 3;
    l->Triangles = ChainArray<uint32_t>(l, 3 * l->FaceNum);
    if (l->Triangles == nullptr) return Fail(L"PMX Load Error : 面データの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < 3 * l->FaceNum; i++) {
        l->Triangles[i] = ReadVertexIndex(in, l->Header.VertexIndexSize);
        // The one range check for the triangles. BuildMesh copies them into the faces as vertex,
        // normal and UV indices without testing again. In a model with no vertices the first
        // triangle already fails here.
        if (l->Triangles[i] >= l->VertexNum) return Fail(L"PMX Load Error : 面の頂点番号が不正です\n");
    }
    // Steps over the one or two indices that make no triangle, so that the texture section starts
    // in the right place. With 7 indices of 2 bytes this takes 2 bytes.
    MV1_CursorTake(in, static_cast<uint64_t>(indices % 3) * l->Header.VertexIndexSize);
    return in->Short ? Short() : true;
}

bool ReadTextures(PMX_LOAD* l)
{
    // Four bytes are the length field of an empty path, the shortest entry possible.
    if (!ReadCount(&l->In, 4, &l->TextureNum)) return Short();
    l->Textures = static_cast<wchar_t(*)[PATH_UNITS]>(
        MV1_MemChainAlloc(sizeof(wchar_t) * PATH_UNITS * (l->TextureNum > 0 ? l->TextureNum : 1), &l->RModel.MemChain, HV_HERE));
    if (l->Textures == nullptr) return Fail(L"PMX Load Error : テクスチャデータの一時記憶領域の確保に失敗しました\n");
    // Each path gets a full row of PATH_UNITS, so a texture index from the file is the row number.
    // The loop has no Short test; once the data runs out, the remaining rows become empty strings
    // and the line below reports it.
    for (uint32_t i = 0; i < l->TextureNum; i++) ReadText(l, l->Textures[i], PATH_UNITS);
    return l->In.Short ? Short() : true;
}

bool ReadMaterials(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    const PMX_HEADER& h = l->Header;
    // Names, colours (44), flags, edge (20), two texture indices, sphere mode, toon flag and toon, memo, faces.
    if (!ReadCount(in, 8 + 44 + 1 + 20 + 2u * h.TextureIndexSize + 3 + 4 + 4, &l->MaterialNum)) return Short();
    // With one-byte texture indices the bound above comes to 86 bytes: 8 + 44 + 1 + 20 + 2 + 3 + 4
    // + 4. The toon counts as one byte there, its shortest form.
    l->Materials = ChainArray<PMX_MATERIAL>(l, l->MaterialNum);
    if (l->Materials == nullptr) return Fail(L"PMX Load Error : マテリアルデータの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->MaterialNum && !in->Short; i++) {
        PMX_MATERIAL* m = &l->Materials[i];
        ReadName(l, m->Name);
        // When both names are empty the table position serves as the name: Mat_0 for the first
        // material.
        if (m->Name[0] == L'\0') String_FormatBoundedW(m->Name, NAME_UNITS, L"Mat_%d", static_cast<int>(i));
        m->Diffuse = ReadVec4(in);
        m->Specular = ReadVec3(in);
        m->SpecularPower = ReadFloat(in);
        m->Ambient = ReadVec3(in);
        uint32_t flags = MV1_CursorU8(in);
        m->DoubleSided = flags & 1;
        m->GroundShadow = (flags >> 1) & 1;
        m->SelfShadowMap = (flags >> 2) & 1;
        m->SelfShadow = (flags >> 3) & 1;
        m->EdgeDraw = (flags >> 4) & 1;
        m->EdgeColor = ReadVec4(in);
        m->EdgeSize = ReadFloat(in);
        m->TextureIndex = ReadIndex(in, h.TextureIndexSize);
        m->SphereTextureIndex = ReadIndex(in, h.TextureIndexSize);
        m->SphereMode = static_cast<uint8_t>(MV1_CursorU8(in));
        m->SharedToon = static_cast<uint8_t>(MV1_CursorU8(in));
        // The flag decides the width as well as the meaning: a shared toon is one byte, any other
        // an index as wide as the texture indices. The flag therefore has to be read first.
        m->ToonIndex = m->SharedToon != 0 ? static_cast<int32_t>(MV1_CursorU8(in)) : ReadIndex(in, h.TextureIndexSize);
        SkipText(in);
        // A stored value above 0x7FFFFFFF turns negative here. BuildMaterials refuses it before it
        // works out a number of faces.
        m->FaceIndexCount = static_cast<int32_t>(MV1_CursorU32(in));
    }
    return in->Short ? Short() : true;
}

// Reads the IK part that ends a bone record, and is called only when the bone's IK flag is set.
// The target and link bones are not range-checked here, since they may lie further on in the
// table; BuildIK does it once all bones are read.
bool ReadIKBlock(PMX_LOAD* l, PMX_BONE* b)
{
    MV1_FILE_CURSOR* in = &l->In;
    uint8_t size = l->Header.BoneIndexSize;
    PMX_IK* ik = &b->IK;
    ik->TargetBone = ReadIndex(in, size);
    // The solver's loop counter is 16 bits wide.
    int32_t loops = static_cast<int32_t>(MV1_CursorU32(in));
    ik->LoopCount = loops < 0 ? 0 : (loops > 65535 ? 65535 : loops);
    ik->LimitAngle = ReadFloat(in);
    ik->LinkCount = static_cast<int32_t>(MV1_CursorU32(in));
    if (in->Short) return Short();
    // Has to come before the loop, which writes into the fixed Link array. The largest count
    // accepted is PMX_MAX_IK_LINKS - 1.
    if (ik->LinkCount < 0 || ik->LinkCount >= PMX_MAX_IK_LINKS) return Fail(L"PMX Load Error : ＩＫリンクの数が対応数を超えています\n");
    for (int k = 0; k < ik->LinkCount; k++) {
        PMX_IKLINK* link = &ik->Link[k];
        link->Bone = ReadIndex(in, size);
        link->LimitFlag = static_cast<uint8_t>(MV1_CursorU8(in));
        // The two limit vectors are in the file only when the flag is 1; reading them otherwise
        // would eat 24 bytes of the next link.
        if (link->LimitFlag != 1) continue;
        link->LowerLimit = ReadVec3(in);
        link->UpperLimit = ReadVec3(in);
    }
    l->IKBoneNum++;
    // Switching IK off takes effect only after the whole block is read, so that the next bone
    // starts at the right byte.
    if (l->Param->IKOff == 1) {
        b->IKFlag = 0;
        ik->LinkCount = 0;
    }
    return in->Short ? Short() : true;
}

// Reads the fixed start of a bone, then the parts its flag word announces. Those parts have no
// markers of their own, so their order here (tail, grant, fixed axis, local axes, external key,
// IK) has to stay that of the file.
bool ReadBone(PMX_LOAD* l, PMX_BONE* b)
{
    MV1_FILE_CURSOR* in = &l->In;
    uint8_t size = l->Header.BoneIndexSize;
    ReadName(l, b->Name);
    b->Position = ReadVec3(in);
    b->Parent = ReadIndex(in, size);
    b->Layer = static_cast<int32_t>(MV1_CursorU32(in));
    uint32_t f = MV1_CursorU16(in);
    // This list and the bit list below are read in pairs: the sixth entry, IKFlag, goes with 0x20.
    // A new flag needs an entry at the same place in both and a larger count.
    uint8_t* flags[12] = {&b->TailIsBone, &b->Rotatable, &b->Movable, &b->Visible, &b->Operable, &b->IKFlag,
                          &b->RotateGrant, &b->MoveGrant, &b->FixedAxis, &b->LocalAxis, &b->AfterPhysics,
                          &b->ExternalParent};
    const uint32_t bits[12] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    for (int k = 0; k < 12; k++) *flags[k] = (f & bits[k]) != 0;
    if (b->TailIsBone) b->TailBone = ReadIndex(in, size);
    else b->TailOffset = ReadVec3(in);
    // Rotation and movement grants share one parent and one rate. With both flags set the pair is
    // still stored once.
    if (b->RotateGrant || b->MoveGrant) {
        b->GrantParent = ReadIndex(in, size);
        b->GrantRate = ReadFloat(in);
    }
    if (b->FixedAxis) b->FixedAxisVector = ReadVec3(in);
    if (b->LocalAxis) {
        b->LocalAxisX = ReadVec3(in);
        b->LocalAxisZ = ReadVec3(in);
    }
    if (b->ExternalParent) b->ExternalKey = static_cast<int32_t>(MV1_CursorU32(in));
    if (in->Short) return Short();
    return b->IKFlag ? ReadIKBlock(l, b) : true;
}

bool ReadBones(PMX_LOAD* l)
{
    // 8 bytes for two empty names, 12 for the position, 6 for layer and flags, and two bone
    // indices: the parent and the shorter form of the tail. With 2-byte indices that is 30.
    if (!ReadCount(&l->In, 8 + 12 + 2u * l->Header.BoneIndexSize + 6, &l->BoneNum)) return Short();
    if (l->BoneNum > MAX_BONES) return Fail(L"PMX Load Error : ボーンの数が多すぎます\n");
    l->Bones = ChainArray<PMX_BONE>(l, l->BoneNum);
    if (l->Bones == nullptr) return Fail(L"PMX Load Error : ボーンデータの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        if (!ReadBone(l, &l->Bones[i])) return false;
    }
    return true;
}

// Bytes of one offset of a morph kind; 0 for a kind with no offsets.
uint32_t OffsetBytes(const PMX_HEADER& h, uint8_t type)
{
    // These sizes have to match what ReadMorphOffsets reads, since they bound its count. A vertex
    // offset with 2-byte indices takes 14 bytes. The 113 of a material offset are 1 for the
    // operation, 64 for colours, power and edge, and 48 for three texture scales.
    switch (type) {
    case 0: return h.MorphIndexSize + 4u;
    case 1: return h.VertexIndexSize + 12u;
    case 2: return h.BoneIndexSize + 28u;
    case 8: return h.MaterialIndexSize + 113u;
    default: return type <= 7 ? h.VertexIndexSize + 16u : 0;
    }
}

bool ReadVertexOffsets(PMX_LOAD* l, PMX_MORPH* m, uint32_t count)
{
    MV1_FILE_CURSOR* in = &l->In;
    m->Vertex = ChainArray<PMX_MORPH_VERTEX>(l, count);
    if (m->Vertex == nullptr) return Fail(L"PMX Load Error : 頂点モーフデータの一時記憶領域の確保に失敗しました\n");
    for (uint32_t k = 0; k < count; k++) {
        m->Vertex[k].Vertex = ReadVertexIndex(in, l->Header.VertexIndexSize);
        m->Vertex[k].Offset = ReadVec3(in);
        // On a short image the index is a made-up 0, so the test is skipped and ReadMorphs reports
        // the missing data instead. BuildMorphs later uses the index as a subscript without
        // another check.
        if (!in->Short && m->Vertex[k].Vertex >= l->VertexNum) return Fail(L"PMX Load Error : モーフの頂点番号が不正です\n");
    }
    // BuildMorphs makes the morph mesh only if this is above zero.
    l->VertexMorphNum++;
    return true;
}

void ReadMaterialOffset(PMX_LOAD* l, PMX_MORPH_MATERIAL* o)
{
    MV1_FILE_CURSOR* in = &l->In;
    o->Material = ReadIndex(in, l->Header.MaterialIndexSize);
    o->Operation = static_cast<uint8_t>(MV1_CursorU8(in));
    o->Diffuse = ReadVec4(in);
    o->Specular = ReadVec3(in);
    o->SpecularPower = ReadFloat(in);
    o->Ambient = ReadVec3(in);
    o->EdgeColor = ReadVec4(in);
    o->EdgeSize = ReadFloat(in);
    o->TextureScale = ReadVec4(in);
    o->SphereTextureScale = ReadVec4(in);
    o->ToonTextureScale = ReadVec4(in);
}

// The offsets of one morph into an array of its type's record; a type above 8 has none.
bool ReadMorphOffsets(PMX_LOAD* l, PMX_MORPH* m, uint32_t count)
{
    MV1_FILE_CURSOR* in = &l->In;
    const PMX_HEADER& h = l->Header;
    // Allocates the array for the type and fills it. Success here does not mean that the data was
    // complete: a short image gives zero entries, and ReadMorphs tests the flag after its loop.
    switch (m->Type) {
    case 0:
        m->Group = ChainArray<PMX_MORPH_GROUP>(l, count);
        if (m->Group == nullptr) return Fail(L"PMX Load Error : グループモーフデータの一時記憶領域の確保に失敗しました\n");
        for (uint32_t k = 0; k < count; k++) {
            m->Group[k].Morph = ReadIndex(in, h.MorphIndexSize);
            m->Group[k].Weight = ReadFloat(in);
        }
        return true;
    case 1:
        return ReadVertexOffsets(l, m, count);
    case 2:
        m->Bone = ChainArray<PMX_MORPH_BONE>(l, count);
        if (m->Bone == nullptr) return Fail(L"PMX Load Error : ボーンモーフデータの一時記憶領域の確保に失敗しました\n");
        for (uint32_t k = 0; k < count; k++) {
            m->Bone[k].Bone = ReadIndex(in, h.BoneIndexSize);
            m->Bone[k].Translate = ReadVec3(in);
            m->Bone[k].Rotate = ReadVec4(in);
        }
        return true;
    case 8:
        m->Material = ChainArray<PMX_MORPH_MATERIAL>(l, count);
        if (m->Material == nullptr) return Fail(L"PMX Load Error : マテリアルモーフデータの一時記憶領域の確保に失敗しました\n");
        for (uint32_t k = 0; k < count; k++) ReadMaterialOffset(l, &m->Material[k]);
        return true;
    default:
        // Types 3 to 7 get past this line and share the UV record. Above 8 the layout is unknown,
        // so the cursor stays right behind the count.
        if (m->Type > 8) return true;
        m->UV = ChainArray<PMX_MORPH_UV>(l, count);
        if (m->UV == nullptr) return Fail(L"PMX Load Error : UVモーフデータの一時記憶領域の確保に失敗しました\n");
        for (uint32_t k = 0; k < count; k++) {
            m->UV[k].Vertex = ReadVertexIndex(in, h.VertexIndexSize);
            m->UV[k].Offset = ReadVec4(in);
        }
        return true;
    }
}

bool ReadMorphs(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    // 14 bytes are two empty names (8), panel (1), type (1) and offset count (4).
    if (!ReadCount(in, 14, &l->MorphNum)) return Short();
    l->Morphs = ChainArray<PMX_MORPH>(l, l->MorphNum);
    if (l->Morphs == nullptr) return Fail(L"PMX Load Error : モーフデータの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->MorphNum && !in->Short; i++) {
        PMX_MORPH* m = &l->Morphs[i];
        ReadName(l, m->Name);
        m->Panel = static_cast<uint8_t>(MV1_CursorU8(in));
        m->Type = static_cast<uint8_t>(MV1_CursorU8(in));
        uint32_t count = 0;
        uint32_t bytes = OffsetBytes(l->Header, m->Type);
        // The second test matters for types above 8, whose record size of 0 lets every count
        // through; a larger count would turn negative in OffsetCount.
        if (!ReadCount(in, bytes, &count) || count > 0x7FFFFFFF) return Short();
        m->OffsetCount = static_cast<int32_t>(count);
        if (!ReadMorphOffsets(l, m, count)) return false;
    }
    return in->Short ? Short() : true;
}

bool SkipDisplayFrames(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    uint32_t frames = 0;
    // 13 bytes are two empty names (8), a flag (1) and the element count (4). Nothing is kept, but
    // the section stores no total length, so it has to be walked to find the rigid bodies.
    if (!ReadCount(in, 13, &frames)) return Short();
    for (uint32_t i = 0; i < frames && !in->Short; i++) {
        SkipText(in);
        SkipText(in);
        MV1_CursorU8(in);
        uint32_t elements = 0;
        // An element of a kind other than bone or morph is its kind byte alone.
        if (!ReadCount(in, 1, &elements)) return Short();
        for (uint32_t e = 0; e < elements && !in->Short; e++) {
            uint32_t kind = MV1_CursorU8(in);
            // The index width depends on the kind: bone indices for 0, morph indices for 1. The
            // value is dropped; only the step of the cursor counts.
            if (kind == 0) ReadIndex(in, l->Header.BoneIndexSize);
            else if (kind == 1) ReadIndex(in, l->Header.MorphIndexSize);
        }
    }
    return in->Short ? Short() : true;
}

float FiniteOrZero(float value)
{
    // A value of one of the masked classes becomes 0, any other comes back unchanged. ReadBodies
    // applies this to the three rotation angles only.
    return (Math_FloatClassD(value) & 0x207) != 0 ? 0.0f : value;
}

bool ReadBodies(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    // After the names and the bone index come group, mask and shape (4), three vectors (36), five
    // floats (20) and the physics type (1). With one-byte bone indices that is 70.
    if (!ReadCount(in, 8 + l->Header.BoneIndexSize + 4u + 36 + 20 + 1, &l->BodyNum)) return Short();
    l->Bodies = ChainArray<PMX_RIGIDBODY>(l, l->BodyNum);
    if (l->Bodies == nullptr) return Fail(L"PMX Load Error : 剛体データの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->BodyNum && !in->Short; i++) {
        PMX_RIGIDBODY* b = &l->Bodies[i];
        ReadName(l, b->Name);
        b->Bone = ReadIndex(in, l->Header.BoneIndexSize);
        b->Group = static_cast<uint8_t>(MV1_CursorU8(in));
        b->NoCollisionMask = static_cast<uint16_t>(MV1_CursorU16(in));
        b->Shape = static_cast<uint8_t>(MV1_CursorU8(in));
        b->Size = ReadVec3(in);
        b->Position = ReadVec3(in);
        VEC3 r = ReadVec3(in);
        b->Rotation = VEC3{FiniteOrZero(r.x), FiniteOrZero(r.y), FiniteOrZero(r.z)};
        b->Mass = ReadFloat(in);
        b->MoveAttenuation = ReadFloat(in);
        b->RotationAttenuation = ReadFloat(in);
        b->Repulsion = ReadFloat(in);
        b->Friction = ReadFloat(in);
        b->PhysicsType = static_cast<uint8_t>(MV1_CursorU8(in));
    }
    return in->Short ? Short() : true;
}

bool ReadJoints(PMX_LOAD* l)
{
    MV1_FILE_CURSOR* in = &l->In;
    // The 96 bytes are the eight vectors read below. With one-byte body indices a joint takes at
    // least 107 bytes.
    if (!ReadCount(in, 8 + 1 + 2u * l->Header.RigidBodyIndexSize + 96, &l->JointNum)) return Short();
    // No array is needed without joints, because BuildPhysics returns on the same count before it
    // touches Joints.
    if (l->JointNum == 0) return true;
    l->Joints = ChainArray<PMX_JOINT>(l, l->JointNum);
    if (l->Joints == nullptr) return Fail(L"PMX Load Error : ジョイントデータの一時記憶領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->JointNum && !in->Short; i++) {
        PMX_JOINT* j = &l->Joints[i];
        ReadName(l, j->Name);
        j->Type = static_cast<uint8_t>(MV1_CursorU8(in));
        j->BodyA = ReadIndex(in, l->Header.RigidBodyIndexSize);
        j->BodyB = ReadIndex(in, l->Header.RigidBodyIndexSize);
        // The order of this list is the order in the file, and the loop below depends on it.
        VEC3* vectors[8] = {&j->Position, &j->Rotation, &j->MoveLower, &j->MoveUpper, &j->RotationLower,
                            &j->RotationUpper, &j->SpringMove, &j->SpringRotation};
        for (VEC3* v : vectors) *v = ReadVec3(in);
    }
    return in->Short ? Short() : true;
}

bool ReadSections(PMX_LOAD* l)
{
    // The sections follow one another without offsets, so each has to end exactly where the next
    // begins. The order also serves the checks: faces and vertex morphs are tested against
    // VertexNum. The chain stops at the first failure, which has already been reported.
    return ReadVertices(l) && ReadFaces(l) && ReadTextures(l) && ReadMaterials(l) && ReadBones(l) && ReadMorphs(l) &&
           SkipDisplayFrames(l) && ReadBodies(l) && ReadJoints(l);
}

// ---- Building.

bool AddBoneFrame(void* context, uint32_t i)
{
    // Called back by MV1_LoaderAddBoneFrames with one bone number. The parent number is used as a
    // subscript without a test, so the helper has to have checked it and made the parent's frame
    // first.
    PMX_LOAD* l = static_cast<PMX_LOAD*>(context);
    const PMX_BONE* b = &l->Bones[i];
    MV1_READ_FRAME* parent = b->Parent >= 0 ? l->FrameDim[b->Parent] : nullptr;
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrameW(&l->RModel, b->Name, parent);
    if (frame == nullptr) return Fail(L"PMX Load Error : フレームオブジェクトの追加に失敗しました\n");
    l->FrameDim[i] = frame;
    PMX_READ_BONE_INFO* bone = &l->Bone[i];
    bone->Position = b->Position;
    frame->LoaderPosition = b->Position;
    // The file gives model-space positions, a frame wants them relative to its parent. A bone at
    // height 12.5 under a parent at 10 gets 2.5. A plain difference is enough because the rest
    // pose has no rotation.
    frame->Translate = parent != nullptr ? Vec3Sub(b->Position, parent->LoaderPosition) : b->Position;
    // The way back from a frame to its bone record; BuildIK follows it from a parent frame.
    frame->LoaderData = bone;
    bone->Frame = frame;
    bone->Base = b;
    bone->Grant = l->Param->IKOff == 0 && (b->RotateGrant || b->MoveGrant);
    bone->Translate = frame->Translate;
    bone->Rotate = VEC4{0, 0, 0, 1};
    bone->InitTranslate = bone->Translate;
    bone->InitRotate = bone->Rotate;
    return true;
}

bool BuildBoneFrames(PMX_LOAD* l)
{
    // Zero-filled, so that the fields the baking reads before it writes them hold nothing stale.
    l->Bone = static_cast<PMX_READ_BONE_INFO*>(
        Memory_AllocZero(sizeof(PMX_READ_BONE_INFO) * (l->BoneNum > 0 ? l->BoneNum : 1), HV_HERE));
    if (l->Bone == nullptr) return Fail(L"PMX Load Error : 読み込み処理用ボーン情報を格納するメモリ領域の確保に失敗しました\n");
    int32_t parents[MAX_BONES];
    // Copied into a plain list, so the helper needs to know nothing of the PMX bone record.
    for (uint32_t i = 0; i < l->BoneNum; i++) parents[i] = l->Bones[i].Parent;
    if (!MV1_LoaderAddBoneFrames(l->BoneNum, parents, l->FrameDim, AddBoneFrame, l, L"PMX")) return false;
    // Works out the rest-pose matrices from the positions just set. AddPhysicsToModel takes the
    // bones' world translations from them, so this has to run before BuildPhysics.
    MV1_PMX_UpdateBoneMatrices(l->Bone, static_cast<int>(l->BoneNum), 1, 0);
    return true;
}

// Turns the vertex and face records into one mesh. It needs FrameDim from BuildBoneFrames for the
// weights. The faces get no material here; BuildMaterials adds it.
bool BuildMesh(PMX_LOAD* l)
{
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&l->RModel, l->MeshFrame);
    if (mesh == nullptr) return Fail(L"PMX Load Error : メッシュオブジェクトの追加に失敗しました\n");
    l->Mesh = mesh;
    if (MV1_ReadModel_SetupMeshFaces(&l->RModel, mesh, static_cast<int>(l->FaceNum), 3) < 0)
        return Fail(L"PMX Load Error : 面情報を保存するメモリ領域の確保に失敗しました\n");
    if (!MV1_LoaderMeshArrays(&l->RModel, mesh, l->VertexNum, 1 + l->Header.AddUVCount, L"", L"PMX")) return false;
    size_t n = l->VertexNum > 0 ? l->VertexNum : 1;
    MV1_LOADER_VERTEX_BONES* bones = static_cast<MV1_LOADER_VERTEX_BONES*>(
        Memory_Alloc(sizeof(MV1_LOADER_VERTEX_BONES) * n, HV_HERE));
    if (bones == nullptr) return Fail(L"PMX Load Error : スキニングメッシュウエイト値を格納するメモリ領域の確保に失敗しました\n");
    for (uint32_t v = 0; v < l->VertexNum; v++) bones[v] = l->Vertices[v].Bones;
    bool ok = MV1_LoaderBuildSkinWeights(&l->RModel, mesh, bones, l->VertexNum, l->FrameDim, l->BoneNum, L"PMX");
    // Freed before the result is tested, so the failing path does not leak it.
    Memory_Free(bones);
    if (!ok) return false;
    for (uint32_t v = 0; v < l->VertexNum; v++) {
        const PMX_VERTEX* p = &l->Vertices[v];
        mesh->Positions[v] = p->Position;
        mesh->Normals[v] = p->Normal;
        // Set 0 is the ordinary UV in x and y. The extra sets follow from 1, which is why the
        // arrays were asked for with 1 + AddUVCount sets.
        mesh->UVs[0][v] = VEC4{p->UV[0], p->UV[1], 0, 0};
        for (int k = 0; k < l->Header.AddUVCount; k++) mesh->UVs[k + 1][v] = p->AddUV[k];
        mesh->PositionOutlineScale[v] = p->EdgeScale;
    }
    for (uint32_t t = 0; t < l->FaceNum; t++) {
        MV1_READ_FACE* face = &mesh->Faces[t];
        face->IndexNum = 3;
        for (int k = 0; k < 3; k++) {
            int index = static_cast<int>(l->Triangles[3 * t + k]);
            // One index serves position, normal and UV, because a PMX vertex holds all three and
            // the mesh arrays were filled in step.
            face->VertexIndex[k] = face->NormalIndex[k] = face->UVIndex[0][k] = index;
        }
    }
    return true;
}

// The sort key of an IK entry: the bone of its first link (-1 for none).
int32_t IKKey(const PMX_READ_IK_INFO* ik)
{
    return ik->Base->LinkCount > 0 ? ik->Base->Link[0].Bone : -1;
}

bool ValidBone(const PMX_LOAD* l, int32_t bone)
{
    // The sign is tested first, since a negative number cast to unsigned would no longer show what
    // it was. -1 for "none" is refused too.
    return bone >= 0 && static_cast<uint32_t>(bone) < l->BoneNum;
}

// The IK entries, then the bones moved through an IK or grant parent; a model
// without IK bones still has those of its grant bones.
bool BuildIK(PMX_LOAD* l)
{
    // Grant needs no handling in this case, because AddBoneFrame leaves it off unless IKOff is 0.
    if (l->Param->IKOff != 0) return true;
    if (l->IKBoneNum != 0) {
        l->IKInfo = static_cast<PMX_READ_IK_INFO*>(Memory_AllocZero(sizeof(PMX_READ_IK_INFO) * l->IKBoneNum, HV_HERE));
        if (l->IKInfo == nullptr) return Fail(L"PMX Load Error : 読み込み処理用ＩＫ情報を格納するメモリ領域の確保に失敗しました\n");
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        const PMX_BONE* b = &l->Bones[i];
        if (!b->IKFlag) continue;
        if (!ValidBone(l, b->IK.TargetBone)) return Fail(L"PMX Load Error : ＩＫのボーン番号が不正です\n");
        for (int k = 0; k < b->IK.LinkCount; k++) {
            if (!ValidBone(l, b->IK.Link[k].Bone)) return Fail(L"PMX Load Error : ＩＫのボーン番号が不正です\n");
        }
        PMX_READ_IK_INFO* ik = &l->IKInfo[n++];
        // One entry for each bone that still has its IK flag. ReadIKBlock counted the same bones,
        // so n stays within IKBoneNum.
        ik->Base = &b->IK;
        ik->Bone = &l->Bone[i];
        ik->TargetBone = &l->Bone[b->IK.TargetBone];
        // The target and the links are marked as moved by IK; the IK bone itself, which only gives
        // the goal, is not. The marks also steer MV1_PMX_SetBonePoseAtFrame.
        ik->TargetBone->IK = 1;
        for (int k = 0; k < b->IK.LinkCount; k++) l->Bone[b->IK.Link[k].Bone].IK = 1;
        // The list links the entries of the IKInfo array themselves, so the array has to stay in
        // place while the list is used.
        MV1_LoaderInsertIK(&l->IKFirst, ik, IKKey);
    }
    // A second pass, because a parent may be marked by an IK bone that comes later in the table.
    // It looks one level up only: if bone 5 is a link and 6 and 7 hang below it in a row, 6 gets
    // ParentIK and 7 does not.
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        PMX_READ_BONE_INFO* bone = &l->Bone[i];
        MV1_READ_FRAME* parent = bone->Frame->Parent;
        if (bone->IK || bone->Grant || parent == nullptr || parent->LoaderData == nullptr) continue;
        const PMX_READ_BONE_INFO* p = static_cast<const PMX_READ_BONE_INFO*>(parent->LoaderData);
        if (p->IK || p->Grant) bone->ParentIK = 1;
    }
    return true;
}

PMX_READ_BONE_INFO* BodyBone(PMX_LOAD* l, int32_t bone)
{
    // -1 stands for a body without a bone of its own, which goes to the centre bone, found by
    // name. Any other number outside the table gives null, and BuildPhysics ends the load on that.
    if (bone != -1) return ValidBone(l, bone) ? &l->Bone[bone] : nullptr;
    for (uint32_t i = 0; i < l->BoneNum; i++) {
        if (String_CompareW(l->Bone[i].Frame->NameW, MV1_CenterBoneName()) == 0) return &l->Bone[i];
    }
    return nullptr;
}

// Copies the physics records into the model itself, and is reached only with PhysicsMode 2. Joints
// name their bodies by file number, so the bodies have to be added in file order, as this loop
// does.
bool AddPhysicsToModel(PMX_LOAD* l)
{
    MV1_PMX_PHYSICS* ph = &l->MLPhysicsInfo;
    for (int r = 0; r < ph->BodyNum; r++) {
        const MV1_PMX_PHYSICS_BODY* body = &ph->Bodies[r];
        const PMX_RIGIDBODY* b = body->Source;
        MV1_READ_RIGIDBODY* rb = MV1_ReadModel_AddRigidBodyW(&l->RModel, b->Name, body->Bone->Frame);
        if (rb == nullptr) return Fail(L"PMX Load Error : 物理計算用剛体情報の追加に失敗しました\n");
        rb->CollisionGroup = b->Group;
        rb->CollisionMask = b->NoCollisionMask;
        rb->ShapeType = b->Shape;
        rb->ShapeSize = b->Size;
        // Relative to the bone's rest pose, whose world translation is the bone's model-space position.
        const MAT4& rest = body->Bone->WorldMatrix;
        // A body at height 12 on a bone at 10 is stored as 2. Only the translation is taken off;
        // the rotation below goes in as the file has it.
        rb->Position = Vec3Sub(b->Position, VEC3{rest.m[3][0], rest.m[3][1], rest.m[3][2]});
        rb->Rotation = b->Rotation;
        rb->Mass = b->Mass;
        rb->LinearDamping = b->MoveAttenuation;
        rb->AngularDamping = b->RotationAttenuation;
        rb->Restitution = b->Repulsion;
        rb->Friction = b->Friction;
        rb->BodyType = b->PhysicsType;
        rb->AttachedToCenterFrame = body->AttachedToCenterFrame;
    }
    for (int j = 0; j < ph->JointNum; j++) {
        const PMX_JOINT* f = ph->Joints[j].Source;
        MV1_READ_JOINT* joint = MV1_ReadModel_AddPhysicsJointW(&l->RModel, f->Name);
        if (joint == nullptr) return Fail(L"PMX Load Error : 物理計算用剛体接合情報の追加に失敗しました\n");
        joint->RigidBodyA = f->BodyA;
        joint->RigidBodyB = f->BodyB;
        joint->Position = f->Position;
        joint->Rotation = f->Rotation;
        joint->LinearLimitMin = f->MoveLower;
        joint->LinearLimitMax = f->MoveUpper;
        joint->AngularLimitMin = f->RotationLower;
        joint->AngularLimitMax = f->RotationUpper;
        joint->LinearSpring = f->SpringMove;
        // The rotation spring is the one joint value converted from degrees; the rotation limits
        // above are copied as they stand.
        joint->AngularSpring = MV1_DegreesToRadians(f->SpringRotation);
    }
    return true;
}

// Rigid bodies without joints give no physics at all.
bool BuildPhysics(PMX_LOAD* l)
{
    // Mode 1 switches physics off. HasPhysics then stays false and the bodies and joints that were
    // read go no further.
    if (l->Param->PhysicsMode == 1 || l->BodyNum == 0 || l->JointNum == 0) return true;
    MV1_PMX_PHYSICS* ph = &l->MLPhysicsInfo;
    std::memset(ph, 0, sizeof *ph);
    l->HasPhysics = true;
    ph->BodyNum = static_cast<int>(l->BodyNum);
    ph->Bodies = static_cast<MV1_PMX_PHYSICS_BODY*>(
        Memory_AllocZero(sizeof(MV1_PMX_PHYSICS_BODY) * l->BodyNum, HV_HERE));
    if (ph->Bodies == nullptr) return Fail(L"PMX Load Error : 物理演算情報配列を格納するメモリ領域の確保に失敗しました\n");
    for (uint32_t i = 0; i < l->BodyNum; i++) {
        MV1_PMX_PHYSICS_BODY* body = &ph->Bodies[i];
        body->Source = &l->Bodies[i];
        body->Bone = BodyBone(l, l->Bodies[i].Bone);
        // A body needs a bone to move with; a model without the centre bone it names has none.
        if (body->Bone == nullptr) return Fail(L"PMX Load Error : 剛体を付けるボーンがありません\n");
        body->Bone->HasRigidBody = 1;
        // When several bodies hang on one bone, the last one in the file leaves its number here.
        body->Bone->RigidBodyIndex = static_cast<int>(i);
        body->Bone->PhysicsKeysDone = 0;
        body->AttachedToCenterFrame = String_CompareW(body->Bone->Frame->NameW, MV1_CenterBoneName()) == 0;
    }
    ph->JointNum = static_cast<int>(l->JointNum);
    ph->Joints = static_cast<MV1_PMX_PHYSICS_JOINT*>(Memory_AllocZero(sizeof(MV1_PMX_PHYSICS_JOINT) * l->JointNum, HV_HERE));
    if (ph->Joints == nullptr) return Fail(L"PMX Load Error : 物理演算ジョイント情報を格納するメモリ領域の確保に失敗しました\n");
    for (uint32_t j = 0; j < l->JointNum; j++) {
        const PMX_JOINT* f = &l->Joints[j];
        // ReadJoints took these numbers unchecked. Here the load fails on -1 or on a number past
        // the last body.
        bool bodies = f->BodyA >= 0 && f->BodyB >= 0 && static_cast<uint32_t>(f->BodyA) < l->BodyNum &&
                      static_cast<uint32_t>(f->BodyB) < l->BodyNum;
        if (!bodies) return Fail(L"PMX Load Error : ジョイントの剛体番号が不正です\n");
        ph->Joints[j].Source = f;
    }
    // Mode 2 also stores the bodies and joints in the model. In the other modes that get this far,
    // the records serve only the motion baking.
    return l->Param->PhysicsMode != 2 || AddPhysicsToModel(l);
}

MV1_READ_TEXTURE* AddTexture(PMX_LOAD* l, const wchar_t* name, bool reverse)
{
    return MV1_ReadModel_AddTextureW(&l->RModel, name, name, nullptr, 0, 0.1f, true, reverse, true, false);
}

// A texture table entry, or null for none (a negative index, one past the table, or an empty path).
const wchar_t* TextureEntry(const PMX_LOAD* l, int32_t index)
{
    // The range tests have to stand before the look at the path, which already uses the index.
    if (index < 0 || static_cast<uint32_t>(index) >= l->TextureNum || l->Textures[index][0] == L'\0') return nullptr;
    return l->Textures[index];
}

bool BuildMaterialTextures(PMX_LOAD* l, MV1_READ_MATERIAL* material, const PMX_MATERIAL* m, uint32_t i)
{
    const wchar_t* toon = nullptr;
    if (m->ToonIndex >= 0 && m->SharedToon != 0) {
        // Shared toons are numbered from 0 in the file but from 1 in the names: index 0 gives
        // toon01.bmp, 9 gives toon10.bmp.
        String_FormatBoundedW(l->Name, sizeof l->Name / sizeof l->Name[0], L"toon%02d.bmp", m->ToonIndex + 1);
        toon = l->Name;
    } else if (m->ToonIndex >= 0 && static_cast<uint32_t>(m->ToonIndex) < l->TextureNum) {
        // Unlike the other textures, a toon entry with an empty path still names one.
        toon = l->Textures[m->ToonIndex];
    }
    if (toon != nullptr) {
        MV1_READ_TEXTURE* t = AddTexture(l, toon, true);
        if (t == nullptr) return FailAt(L"PMX Load Error : No.%d の トゥーン用テクスチャオブジェクトの作成に失敗しました\n", i);
        t->AddressModeU = t->AddressModeV = 3;
        material->DiffuseToonTexture = t;
    }
    const wchar_t* diffuse = TextureEntry(l, m->TextureIndex);
    if (diffuse != nullptr) {
        MV1_READ_TEXTURE* t = AddTexture(l, diffuse, false);
        if (t == nullptr) return FailAt(L"PMX Load Error : No.%d の テクスチャオブジェクトの作成に失敗しました\n", i);
        material->DiffuseTextures[0] = t;
        material->DiffuseTextureNum = 1;
    }
    const wchar_t* sphere = TextureEntry(l, m->SphereTextureIndex);
    if (sphere != nullptr) {
        MV1_READ_TEXTURE* t = AddTexture(l, sphere, false);
        if (t == nullptr) return FailAt(L"PMX Load Error : No.%d の テクスチャオブジェクトの作成に失敗しました\n", i);
        material->SphereMapTexture = t;
        // The codes for 1 and 2 change places between file and model, and any other mode, 0
        // included, becomes 3.
        material->SphereMapBlendType = m->SphereMode == 1 ? 2 : (m->SphereMode == 2 ? 1 : 3);
    }
    return true;
}

bool BuildMaterials(PMX_LOAD* l)
{
    // The next face without a material. The materials own consecutive runs of faces in table
    // order, so this runs on across the whole loop.
    uint32_t face = 0;
    for (uint32_t i = 0; i < l->MaterialNum; i++) {
        const PMX_MATERIAL* m = &l->Materials[i];
        MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterialW(&l->RModel, m->Name);
        if (material == nullptr) return FailAt(L"PMX Load Error : No.%d の Material オブジェクトの追加に失敗しました\n", i);
        material->Type = 2;
        material->Diffuse = m->Diffuse;
        material->Specular = VEC4{m->Specular.x, m->Specular.y, m->Specular.z, 0};
        material->SpecularPower = m->SpecularPower;
        material->Ambient = VEC4{m->Ambient.x, m->Ambient.y, m->Ambient.z, 0};
        material->DoubleSided = m->DoubleSided;
        // Without the edge flag both widths keep what the new material came with. With it, an edge
        // size of 1.5 gives a pixel width of 1.5 and a width of 0.015.
        if (m->EdgeDraw) {
            material->OutlinePixelWidth = m->EdgeSize;
            material->OutlineWidth = m->EdgeSize / 100.0f;
        }
        material->OutlineColor = m->EdgeColor;
        if (m->FaceIndexCount < 0) return Fail(L"PMX Load Error : マテリアルの面の数が不正です\n");
        // Rounded up, so 7 indices claim three faces. The sign was tested just before, so the cast
        // keeps the value, and adding 2 can't overflow in unsigned arithmetic.
        uint32_t faces = (static_cast<uint32_t>(m->FaceIndexCount) + 2) / 3;
        // Written as a subtraction, because face + faces could wrap. The difference can't go below
        // zero, since this same test keeps face within FaceNum.
        if (faces > l->FaceNum - face) return Fail(L"PMX Load Error : マテリアルの面の数が面の総数を超えています\n");
        if (!BuildMaterialTextures(l, material, m, i)) return false;
        // The faces store a slot of the mesh's material list, not the material's number in the
        // file. If the second of three materials has no faces, the third gets slot 1. The slot
        // itself is filled a few lines down.
        for (uint32_t k = 0; k < faces; k++) l->Mesh->Faces[face++].MaterialIndex = l->Mesh->MaterialNum;
        // A material without faces stays in the model but takes no slot of the mesh, so it does
        // not count towards the limit below.
        if (faces == 0) continue;
        if (l->Mesh->MaterialNum >= MV1_READ_MAX_MESH_MATERIAL_NUM) return Fail(L"PMX Load Error : マテリアルの数が多すぎます\n");
        l->Mesh->Materials[l->Mesh->MaterialNum++] = material;
    }
    return true;
}

bool BuildShapes(PMX_LOAD* l, MV1_READ_MESH* morph, const uint32_t* oldToNew)
{
    for (uint32_t i = 0; i < l->MorphNum; i++) {
        const PMX_MORPH* m = &l->Morphs[i];
        if (m->Type != 1) continue;
        MV1_READ_SHAPE* shape = MV1_ReadModel_AddShapeW(&l->RModel, m->Name, l->MeshFrame);
        if (shape == nullptr) return Fail(L"PMX Load Error : モーフオブジェクトの追加に失敗しました\n");
        shape->TargetMesh = morph;
        shape->VertexNum = m->OffsetCount;
        shape->Vertex = static_cast<MV1_READ_SHAPE_VERTEX*>(MV1_MemChainAlloc(
            sizeof(MV1_READ_SHAPE_VERTEX) * (m->OffsetCount > 0 ? m->OffsetCount : 1), &l->RModel.MemChain, HV_HERE));
        if (shape->Vertex == nullptr) return Fail(L"PMX Load Error : モーフ頂点データを格納するメモリ領域の確保に失敗しました\n");
        for (int k = 0; k < m->OffsetCount; k++) {
            // The file's vertex number becomes a place in the morph mesh. BuildMorphs has numbered
            // each vertex that a vertex morph names, so no unset entry is met here.
            shape->Vertex[k].TargetPosition = static_cast<int>(oldToNew[m->Vertex[k].Vertex]);
            // Position holds the offset from the file, not a place in the model.
            shape->Vertex[k].Position = m->Vertex[k].Offset;
        }
    }
    return true;
}

bool BuildMorphs(PMX_LOAD* l)
{
    if (l->VertexMorphNum == 0) return true;
    MV1_READ_MESH* morph = MV1_ReadModel_AddMesh(&l->RModel, l->MeshFrame);
    if (morph == nullptr) return Fail(L"PMX Load Error : スキンメッシュオブジェクトの追加に失敗しました\n");
    MV1_MORPH_TABLES t;
    l->MorphTables = MV1_LoaderMorphTables(l->VertexNum, 0, l->FaceNum, l->MaterialNum, &t, L"PMX");
    if (l->MorphTables == nullptr) return false;
    // The morph targets first, each vertex once, in the order the morphs name them.
    uint32_t targets = 0;
    for (uint32_t i = 0; i < l->MorphNum; i++) {
        const PMX_MORPH* m = &l->Morphs[i];
        for (int k = 0; m->Type == 1 && k < m->OffsetCount; k++) {
            uint32_t v = m->Vertex[k].Vertex;
            // 0xFFFFFFFF marks a vertex without a new number; the table has to come filled with
            // it. If one morph names vertices 7 and 3 and the next 3 and 9, the new numbers are 7
            // to 0, 3 to 1 and 9 to 2, and targets ends at 3.
            if (t.NewVertexIndex[v] != 0xFFFFFFFF) continue;
            t.NewVertexIndex[v] = targets;
            t.MorphVertexList[targets++] = v;
        }
    }
    // The split has to succeed before the shapes are built, since they refer to the morph mesh and
    // its vertex numbers.
    return MV1_LoaderSplitMorphMesh(&l->RModel, l->Mesh, morph, &t, targets, L"PMX") && BuildShapes(l, morph, t.NewVertexIndex);
}

// ---- Motions beside the model (or under the name the application set), each baked into an animation set.

int BakeMotion(void* context, int motion, const void* image, int size, const MV1_VMD_MOTION_OPTIONS* options,
               const VEC3& gravity)
{
    PMX_LOAD* l = static_cast<PMX_LOAD*>(context);
    // Starts each motion from the initial pose, as the bones are shared by all motions and still
    // hold what the one before left.
    MV1_PMX_UpdateBoneMatrices(l->Bone, static_cast<int>(l->BoneNum), 1, 0);
    MV1_PMX_PHYSICS* physics = MV1_LoaderMotionPhysics(l->Param, l->HasPhysics, &l->MLPhysicsInfo, options, gravity);
    String_FormatBoundedW(l->Name, sizeof l->Name / sizeof l->Name[0], L"Anim%03d", motion);
    return MV1_PMX_BakeVmdMotion(static_cast<uint32_t>(motion), &l->RModel, image, size, l->Name, options->LoopMotionFlag,
                                 options->DisablePhysicsFlag, l->Bone, static_cast<int>(l->BoneNum), l->IKFirst, physics,
                                 l->Param->VmdBakeDoubleRate == 1);
}

// Reads everything first, then builds. Each build step leans on earlier ones: the mesh needs the
// bone frames, IK and physics need the bone records, the materials write into the faces of the
// mesh, and the morph step splits that finished mesh.
bool BuildModel(PMX_LOAD* l)
{
    MV1_READ_MODEL* model = &l->RModel;
    model->ModelKindFlag = 1;
    if (!ReadHeader(l)) return false;
    model->NameCharCode = CHAR_CODE_UTF16LE;
    if (MV1_ReadModel_CopyFileNames(model, l->Param) < 0) return Fail(L"PMX Load Error : ファイル名を保存するメモリの確保に失敗しました\n");
    if (!ReadSections(l)) return false;
    l->MeshFrame = MV1_ReadModel_AddFrameW(model, L"Mesh", nullptr);
    if (l->MeshFrame == nullptr) return Fail(L"PMX Load Error : フレームオブジェクトの追加に失敗しました\n");
    if (!BuildBoneFrames(l) || !BuildMesh(l) || !BuildIK(l) || !BuildPhysics(l) || !BuildMaterials(l) || !BuildMorphs(l))
        return false;
    // Comes last and has no result to test, so the model counts as loaded whatever becomes of its
    // motions.
    MV1_LoaderBakeMotions(l->Param, BakeMotion, l);
    return true;
}

} // namespace

int MV1_LoadPmxModel(const MV1_LOAD_PARAM* loadParam, int async)
{
    const uint8_t* image = static_cast<const uint8_t*>(loadParam->FileImage);
    // The size is tested before the compare, so an image of fewer than four bytes is not read past
    // its end. The next test does the same for the version.
    if (image == nullptr || loadParam->FileSize < 4 || std::memcmp(image, PMX_MAGIC, 4) != 0) return -1;
    if (loadParam->FileSize < 8 || Bytes_ReadLE32(image + 4) != VERSION_2_0) {
        Log_AddFormatW(L"PMX Load Error : バージョン２．０ではありません\n");
        return -1;
    }
    // The result is not used here. BodyBone and BuildPhysics ask for the same name during the
    // build that the next line starts.
    MV1_CenterBoneName();
    return MV1_LoaderRun(loadParam, async, BuildModel);
}


// ---- Bone pose and IK of the motion baking.

namespace {

const float MIDDLE_RANGE = 1.570796f; // a limit range inside this may be the middle angle of a decomposition
const float MIDDLE_CLAMP = 1.535889f; // 88 degrees: the middle angle stays off the poles

MAT4 RotationAbout(int axis, float angle)
{
    MAT4 m;
    if (axis == 0) Mat4RotationXOut(&m, angle);
    else if (axis == 1) Mat4RotationYOut(&m, angle);
    else Mat4RotationZOut(&m, angle);
    return m;
}

float Component(const VEC3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// True when both limits are exactly zero on the two given axes, so the link can turn about the
// third only. A knee with limits on x alone passes for axes 1 and 2.
bool ZeroOn(const PMX_IKLINK& link, int a, int b)
{
    return Component(link.LowerLimit, a) == 0.0f && Component(link.LowerLimit, b) == 0.0f &&
           Component(link.UpperLimit, a) == 0.0f && Component(link.UpperLimit, b) == 0.0f;
}

// An angle kept inside lo..up; links near the end effector (bounce) mirror it off the limit it passed.
float ClampAngle(float a, float lo, float up, bool bounce)
{
    // With limits 0 to 2, an angle of -0.5 becomes 0.5 when bouncing and 0 otherwise. If the
    // mirrored angle would pass the other limit, as with limits 0 to 0.3, the limit that was
    // passed is used instead.
    if (lo > a) {
        float r = 2.0f * lo - a;
        a = up >= r && bounce ? r : lo;
    }
    if (a > up) {
        float r = 2.0f * up - a;
        a = r >= lo && bounce ? r : up;
    }
    return a;
}

// The three decomposition orders: the middle axis and the two outer ones, as M = R(first) R(middle) R(last).
struct EULER_ORDER {
    int First, Middle, Last;
};

// The accumulated rotation of a link split into Euler angles, each clamped into the link's limits, and rebuilt.
void LimitLink(PMX_READ_BONE_INFO* bone, const PMX_IKLINK& link, bool bounce)
{
    const VEC3& lo = link.LowerLimit;
    const VEC3& up = link.UpperLimit;
    // The middle angle comes from an arcsine and can't go beyond 90 degrees either way. So x, then
    // y, is taken as the middle axis if its limits lie inside that range, and z is what remains.
    // Limits of -180 to 0 degrees on x rule out x.
    EULER_ORDER order = lo.x > -MIDDLE_RANGE && up.x < MIDDLE_RANGE   ? EULER_ORDER{2, 0, 1}
                        : lo.y > -MIDDLE_RANGE && up.y < MIDDLE_RANGE ? EULER_ORDER{0, 1, 2}
                                                                      : EULER_ORDER{1, 2, 0};
    const MAT4& m = bone->IKLocalMatrix;
    int f = order.First, mid = order.Middle, l = order.Last;
    // With row vectors, M = R(first) R(middle) R(last) holds minus the middle sine at [first][last]. A rounding
    // excess past 1 would give no angle: it is cut.
    float s = -m.m[f][l];
    s = s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s;
    float angle[3];
    float middle = Math_Asin(s);
    // Keeps the cosine below at 0.03 or more. At 90 degrees it would be zero, and the divisions by
    // it would fail.
    if (Math_Abs(middle) > MIDDLE_CLAMP) middle = middle < 0.0f ? -MIDDLE_CLAMP : MIDDLE_CLAMP;
    angle[mid] = middle;
    float sinM, c;
    Math_SinCos(middle, &sinM, &c);
    // The cosine is positive here, so dividing both arguments by it leaves the quadrant of the
    // angle as it was.
    angle[l] = Math_Atan2(m.m[f][mid] / c, m.m[f][f] / c);
    angle[f] = Math_Atan2(m.m[mid][l] / c, m.m[l][l] / c);
    float limited[3];
    for (int a = 0; a < 3; a++) limited[a] = ClampAngle(angle[a], Component(lo, a), Component(up, a), bounce);
    // Rebuilt in the order used for the split; another order would give another rotation from the
    // same three angles.
    MAT4 first = RotationAbout(f, limited[f]);
    MAT4 middleTurn = RotationAbout(mid, limited[mid]);
    MAT4 last = RotationAbout(l, limited[l]);
    // The multiplication writes only the 3 by 3 part, so the copy supplies the rest of t. It also
    // needs an output apart from its inputs, which is why first is kept as well.
    MAT4 t = first;
    MV1_VMD_MultiplyRotationMatrix(&t, first, middleTurn);
    // From here on m shows the new matrix, since it refers to this one; all reads of the old
    // rotation are done. The translation row is left alone.
    MV1_VMD_MultiplyRotationMatrix(&bone->IKLocalMatrix, t, last);
    // MV1_PMX_SolveIK stores IKRotate as the final pose, so it has to follow the limited matrix.
    MV1_VMD_MatrixToQuaternion(&bone->IKRotate, &bone->IKLocalMatrix);
}

} // namespace

void MV1_PMX_SetBonePoseAtFrame(PMX_READ_BONE_INFO* bone, int sample, int pass, int lastSample, int interpolate,
                                float rate)
{
    MV1_LoaderSetBonePose(bone, bone->IK != 0 || bone->Grant != 0, sample, pass, lastSample, interpolate, rate);
}

void MV1_PMX_UpdateBoneMatrices(PMX_READ_BONE_INFO* bones, int count, int useInitial, int keepIK)
{
    MV1_LoaderUpdateBoneMatrices(bones, count, useInitial, keepIK);
}

// Solves the entries in list order. Each iteration goes through the links from the first, turning
// one at a time to bring the target to the goal, which is the IK bone's own position. The world
// matrices have to be up to date on entry.
void MV1_PMX_SolveIK(PMX_READ_BONE_INFO* bones, PMX_READ_IK_INFO* first)
{
    for (PMX_READ_IK_INFO* ik = first; ik != nullptr; ik = ik->Next) {
        const PMX_IK* k = ik->Base;
        // Taken once per entry: the goal does not move while the links turn.
        VEC3 goal = MV1_LoaderRow(ik->Bone->WorldMatrix, 3);
        PMX_READ_BONE_INFO* target = ik->TargetBone;
        MV1_VMD_QuaternionToMatrix(&target->IKLocalMatrix, target->IKRotate, target->Translate);
        int half = k->LoopCount / 2;
        for (int i = 0; i < k->LoopCount; i++) {
            for (int j = 0; j < k->LinkCount; j++) {
                const PMX_IKLINK& link = k->Link[j];
                PMX_READ_BONE_INFO* bone = &bones[link.Bone];
                bool limited = link.LimitFlag == 1;
                // In the first half of the iterations a link limited to one axis turns about that axis only.
                auto axisOf = [&](const VEC3& v, const MAT4& pw, VEC3* out) {
                    if (limited && i < half) {
                        // Picks the single free axis, or -1 if more than one is free; then the
                        // axis worked out from the positions is used, as it is for unlimited links
                        // and in the later iterations.
                        int axis = ZeroOn(link, 1, 2) ? 0 : ZeroOn(link, 0, 2) ? 1 : ZeroOn(link, 0, 1) ? 2 : -1;
                        if (axis >= 0) {
                            *out = MV1_LoaderSignedAxis(v, pw, axis);
                            return true;
                        }
                    }
                    return MV1_LoaderLocalAxis(v, pw, out);
                };
                // The largest turn grows along the chain: with a LimitAngle of 0.03 the first link
                // may turn 0.06, the second 0.12.
                MV1_IK_TURN turn = MV1_LoaderTurnLink(bone, target, goal, k->LimitAngle * static_cast<float>(j + 1) * 2.0f,
                                                      axisOf);
                // Leaves the link loop only. The next iteration starts again at the first link and
                // comes to the same answer if nothing has moved.
                if (turn == MV1_IK_AT_GOAL) break;
                if (turn == MV1_IK_SKIPPED) continue;
                // The mirror rule goes by the link's number, not by the iteration: with a
                // LoopCount of 10 the links 0 to 4 bounce.
                if (limited) LimitLink(bone, link, j < half);
                // Link 0 is nearest the target and each higher link is further up the chain, so
                // going down from j refreshes parents before children. The target hangs below link
                // 0 and comes last.
                for (int c = j; c >= 0; c--) {
                    PMX_READ_BONE_INFO* b = &bones[k->Link[c].Bone];
                    MV1_LoaderWorldFromParent(b, b->IKLocalMatrix);
                }
                MV1_LoaderWorldFromParent(target, target->IKLocalMatrix);
            }
            // Each pass leaves its result in the poses; an entry of no passes leaves them as they were.
            for (int j = 0; j < k->LinkCount; j++) bones[k->Link[j].Bone].Rotate = bones[k->Link[j].Bone].IKRotate;
            target->Rotate = target->IKRotate;
        }
    }
}

// Writes only the 3 by 3 part of out. The inputs are still read after the first element is
// written, so out must not be a or b.
void MV1_VMD_MultiplyRotationMatrix(MAT4* out, const MAT4& a, const MAT4& b)
{
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
}

void MV1_VMD_MatrixToQuaternion(VEC4* out, const MAT4* matrix)
{
    const float(*m)[4] = matrix->m;
    // For a rotation this is four times the square of w. The identity gives 4, so s is 0.25 and w
    // is 0.25 / 0.25 = 1.
    float t = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    // From 1 upwards w is at least 0.5, and the division by its root stays well conditioned. Below
    // that, the largest of x, y and z is worked out first.
    if (t >= 1.0f) {
        float s = 0.5f / Math_Sqrt(t);
        *out = VEC4{(m[1][2] - m[2][1]) * s, (m[2][0] - m[0][2]) * s, (m[0][1] - m[1][0]) * s, 0.25f / s};
        return;
    }
    // The largest diagonal element marks the largest component, so the root r below is never near
    // zero. Half a turn about x has the diagonal 1, -1, -1: t is 0, r is 2 and x becomes 1. Since
    // big is a copy of one of the two elements, comparing it for equality further down is exact.
    float big = m[1][1] > m[2][2] ? m[1][1] : m[2][2];
    if (m[0][0] > big) {
        float r = Math_Sqrt((m[0][0] - (m[1][1] + m[2][2])) + 1.0f), s = 0.5f / r;
        *out = VEC4{r * 0.5f, (m[0][1] + m[1][0]) * s, (m[2][0] + m[0][2]) * s, (m[1][2] - m[2][1]) * s};
    } else if (big == m[1][1]) {
        float r = Math_Sqrt((m[1][1] - (m[2][2] + m[0][0])) + 1.0f), s = 0.5f / r;
        *out = VEC4{(m[0][1] + m[1][0]) * s, r * 0.5f, (m[1][2] + m[2][1]) * s, (m[2][0] - m[0][2]) * s};
    } else {
        float r = Math_Sqrt((m[2][2] - (m[0][0] + m[1][1])) + 1.0f), s = 0.5f / r;
        *out = VEC4{(m[2][0] + m[0][2]) * s, (m[1][2] + m[2][1]) * s, r * 0.5f, (m[0][1] - m[1][0]) * s};
    }
}

} // namespace Harvo

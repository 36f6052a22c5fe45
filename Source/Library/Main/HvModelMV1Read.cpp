// MV1 reader: builds a model base from an MV1 image that HvModelMV1Decode.cpp
// has unpacked and checked whole. Every array of the base lives in one data
// block and all vertex data in one vertex block, each sized from the checked
// totals before a record is read; then the records are filled in file order,
// their offsets turned into pointers, what the file does not hold (faces,
// normals when none were stored, skin-bone use lists) is computed, and the
// model core derives matrices and flags. No state.
// Calls: HvGraphicsGraph, HvHandle, HvMath, HvModel, HvModelBase,
// HvModelMV1Decode, HvModelOptimize, HvModelReadConvert, HvModelTexture,
// HvPath, HvThreadPool.
#include "HvModel.h"
#include "HvModelConvert.h"
#include "HvModelMV1.h"

#include "HvChar.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMath.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvThreadPool.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

// Both sizes count bytes, not characters, so arrays divide them by sizeof(wchar_t). The bounded
// string calls on the directory take the byte size as it stands.
const int DIRECTORY_BYTES = 3076;
const int PATH_BYTES = 2048;
// Bytes of one packed position record for vertex types 0, 1 and 2. Type 3 has no fixed size and
// goes through FreeBonePositionSize. AllocateBlocks sizes the areas with this table and
// FillTriangleLists cuts them up with it, so both have to use the same values.
const int POSITION_SIZES[3] = {32, 48, 64};
// Stream work is spread over the pool's helper threads when the model's
// vertex data passes this size: below it, waking them costs more than they
// save on a busy machine.
const size_t SPREAD_BYTES = 8u << 20;
const wchar_t* const DAMAGED_TEXT = L"MV1 LoadModel Error : ファイルのデータが壊れています\n";

// A decode job: a slice of a frame's or a mesh's stream, or a whole list.
enum JOB_KIND : uint8_t { JOB_FRAME, JOB_MESH, JOB_LIST };

// Record is an index among the records of its kind, and Slice runs from 0 to Slices - 1. A list is
// not split: its job is slice 0 of 1, and DecodeList takes just the record index.
struct STREAM_JOB {
    JOB_KIND Kind;
    int Record;
    int Slice, Slices;
};

// The state of one load, passed to every step. It is allocated zeroed, so pointers, counts and
// area cursors start empty. Param belongs to the caller and has to stay valid until the load
// returns.
struct MV1_READ {
    const MV1_LOAD_PARAM* Param;
    MV1_IMAGE Image;
    MV1_BASE_MODEL* Base;
    int Handle;
    int OnWorker;
    wchar_t Directory[DIRECTORY_BYTES / sizeof(wchar_t)];
    bool HasDirectory;
    // Start of one allocation that also holds WideScratch, FaceStart and Jobs, in that order.
    // Freeing this pointer releases all four, so the other three must not be freed on their own.
    char* NarrowScratch;
    wchar_t* WideScratch;
    // Size in bytes of each of the two scratch buffers. The wide one therefore holds ScratchBytes
    // / sizeof(wchar_t) characters.
    size_t ScratchBytes;
    int* FaceStart; // each list's first face among its mesh's faces
    STREAM_JOB* Jobs; // the decode phase's jobs
    int JobCount;
    // Start and fill mark of each vertex data area. TakeArea moves the marks forward as frames,
    // meshes and lists claim their parts.
    MV1_VDATA_AREA Area[MV1_VDATA_COUNT];
    bool ReadPhysics;
};

// Rounds up to the next multiple of 16: 0 stays 0, 1 becomes 16, 16 stays 16 and 17 becomes 32.
size_t Round16(size_t value)
{
    return (value + 15) & ~static_cast<size_t>(15);
}

// A null text still gets 4 bytes, room for one terminator whether wchar_t is 2 or 4 bytes wide.
// Those bytes are zeroed with the block, so a missing path or name reads as an empty string
// instead of a null pointer.
size_t WideStringBytes(const wchar_t* text)
{
    return text == nullptr ? 4 : (String_LengthW(text) + 1) * sizeof(wchar_t);
}

// 32 bytes plus 8 for each bone, rounded up to 16. With 4 bones that is 64 and stays 64; with 5
// bones it is 72 and becomes 80. The rounding leaves gaps in the records, which is why their area
// is zeroed first.
int FreeBonePositionSize(int maxBones)
{
    return static_cast<int>(Round16(static_cast<size_t>(8 * maxBones + 32)));
}

// Hands out the next bytes of an area and moves its mark. It does not compare against the area's
// end: the requests for an area must add up to no more than AllocateBlocks reserved for it. A
// request for 0 bytes, or from an area that was not allocated, gives null, so empty records carry
// null pointers.
void* TakeArea(MV1_READ* r, int area, size_t bytes)
{
    MV1_VDATA_AREA& a = r->Area[area];
    if (bytes == 0 || a.Start == nullptr) return nullptr;
    void* at = a.Start + a.Used;
    a.Used += bytes;
    return at;
}

// One name of the name block into both string areas of the base.
void ReadName(MV1_READ* r, uint32_t offset, char** name, wchar_t** nameW)
{
    const char* source = MV1_ImageName(&r->Image, offset);
    int code = r->Image.Head.NameIsUTF8 ? CHAR_CODE_UTF8 : CHAR_CODE_CP932;
    // The name goes from the file's code page to wide characters first, and the narrow form is
    // then made from the wide one in the library's current character code. Both forms thus come
    // from the same text, whichever code the file uses.
    CharCode_ConvertString(source, -1, code, r->WideScratch, r->ScratchBytes, CharCode_GetWCharCode());
    // Puts a terminator in the last element whatever the conversion wrote, because the next call
    // reads the buffer with length -1, up to its terminator.
    r->WideScratch[r->ScratchBytes / sizeof(wchar_t) - 1] = 0;
    CharCode_ConvertString(r->WideScratch, -1, CharCode_GetWCharCode(), r->NarrowScratch, r->ScratchBytes,
                           CharCode_GetCharCode());
    r->NarrowScratch[r->ScratchBytes - 1] = 0;
    *nameW = MV1_AddBaseStringW(r->Base, r->WideScratch);
    if (name != nullptr) *name = MV1_AddBaseString(r->Base, r->NarrowScratch);
}

// Turns a file offset into a pointer into the base's own array by way of the record index. An
// offset that names no record gives null, which is how absent parents, siblings or lights are
// represented. The target need not be filled yet: the arrays already have their final addresses,
// so links may point forward to records read later.
template <typename T> T* Ref(MV1_READ* r, MV1_FILE_KIND kind, uint32_t offset, T* array)
{
    int index = MV1_RecordIndex(&r->Image, kind, offset);
    return index < 0 ? nullptr : &array[index];
}

VEC3 V3(const float* v)
{
    return VEC3{v[0], v[1], v[2]};
}

FLOAT_COLOR Colour(const float* v)
{
    return FLOAT_COLOR{v[0], v[1], v[2], v[3]};
}

// ---- The two blocks.

struct DATA_LAYOUT {
    // All members up to Total are byte offsets from the start of the data block. NarrowBytes and
    // WideBytes are sizes, kept because the base also needs the capacity of its two string areas.
    size_t FilePath, Name, Directory, Frames, FrameUseSkinBone, Materials, Lights, Textures, Meshes, SkinBones;
    size_t UseFrames, Lists, Index, Narrow, Wide, DrawTable, MatrixTable, KeyData, KeySets, Anims, AnimSets;
    size_t AnimTable, Shapes, ShapeMeshes, Bodies, Joints, Total;
    size_t NarrowBytes, WideBytes;
};

// Returns the offset before moving on and advances by the rounded size, so each offset is a
// multiple of 16. From a cursor at 0, asking for 20 bytes returns 0 and leaves the cursor at 32.
size_t Take(size_t* cursor, size_t bytes)
{
    size_t at = *cursor;
    *cursor += Round16(bytes);
    return at;
}

// Lays the arrays out one after another without allocating anything. The order matters in one
// place: AllocateBlocks zeroes what lies before Index and what starts at Narrow. An array placed
// between those two would start with undefined contents.
void PlanData(const MV1_READ* r, DATA_LAYOUT* l)
{
    const MV1_IMAGE& im = r->Image;
    const MV1_FILE_HEAD& h = im.Head;
    const MV1_LOAD_PARAM* p = r->Param;
    const int* n = im.Count;
    size_t c = 0;
    l->FilePath = Take(&c, WideStringBytes(p->FilePath));
    l->Name = Take(&c, WideStringBytes(p->FileName));
    l->Directory = Take(&c, sizeof r->Directory);
    l->Frames = Take(&c, sizeof(MV1_BASE_FRAME) * n[MV1_KIND_FRAME]);
    l->FrameUseSkinBone = Take(&c, sizeof(MV1_BASE_SKIN_BONE*) * h.FrameUseSkinBoneNum);
    l->Materials = Take(&c, sizeof(MV1_BASE_MATERIAL) * n[MV1_KIND_MATERIAL]);
    l->Lights = Take(&c, sizeof(MV1_BASE_LIGHT) * n[MV1_KIND_LIGHT]);
    l->Textures = Take(&c, sizeof(MV1_BASE_TEXTURE) * n[MV1_KIND_TEXTURE]);
    l->Meshes = Take(&c, sizeof(MV1_BASE_MESH) * n[MV1_KIND_MESH]);
    l->SkinBones = Take(&c, sizeof(MV1_BASE_SKIN_BONE) * n[MV1_KIND_SKIN_BONE]);
    l->UseFrames = Take(&c, sizeof(MV1_SKIN_BONE_USE_FRAME) * h.SkinBoneUseFrameNum);
    l->Lists = Take(&c, sizeof(MV1_BASE_TRIANGLE_LIST) * n[MV1_KIND_TRIANGLE_LIST]);
    // Twice the file's index count: the first half holds the triangle indices of all lists, the
    // second half their toon outline indices in the same order.
    l->Index = Take(&c, sizeof(uint16_t) * 2 * static_cast<size_t>(h.IndexNum));
    // Every name converts to at most twice its stored bytes in either form.
    l->NarrowBytes = 2 * static_cast<size_t>(h.StringSize) + 64;
    // With a StringSize of 100 the narrow area gets 264 bytes, and the wide one 464 when wchar_t
    // is 2 bytes. The extra 64 bytes leave room even when the file has no names.
    l->WideBytes = 2 * static_cast<size_t>(h.StringSize) * sizeof(wchar_t) + 64;
    l->Narrow = Take(&c, l->NarrowBytes);
    l->Wide = Take(&c, l->WideBytes);
    l->DrawTable = Take(&c, static_cast<size_t>(h.ChangeDrawTableSize));
    l->MatrixTable = Take(&c, static_cast<size_t>(h.ChangeMatrixTableSize));
    l->KeyData = Take(&c, static_cast<size_t>(h.KeyDataSize));
    l->KeySets = Take(&c, sizeof(MV1_BASE_KEYSET) * n[MV1_KIND_KEYSET]);
    l->Anims = Take(&c, sizeof(MV1_BASE_ANIM) * n[MV1_KIND_ANIM]);
    l->AnimSets = Take(&c, sizeof(MV1_BASE_ANIMSET) * n[MV1_KIND_ANIMSET]);
    // One pointer for every pair of animation set and frame, with a row of frame pointers per set.
    // FillAnimations relies on this shape when it computes a slot.
    l->AnimTable = Take(&c, sizeof(MV1_BASE_ANIM*) * n[MV1_KIND_FRAME] * static_cast<size_t>(n[MV1_KIND_ANIMSET]));
    l->Shapes = Take(&c, sizeof(MV1_BASE_SHAPE) * n[MV1_KIND_SHAPE]);
    l->ShapeMeshes = Take(&c, sizeof(MV1_BASE_SHAPE_MESH) * n[MV1_KIND_SHAPE_MESH]);
    // Without physics both arrays take no space, so their offsets equal Total and point just past
    // the block. Nothing may be read through them then; FillPhysics returns early and the counts
    // stay 0.
    l->Bodies = Take(&c, r->ReadPhysics ? sizeof(MV1_BASE_RIGIDBODY) * n[MV1_KIND_RIGIDBODY] : 0);
    l->Joints = Take(&c, r->ReadPhysics ? sizeof(MV1_BASE_JOINT) * n[MV1_KIND_JOINT] : 0);
    l->Total = c;
}

template <typename T> T* At(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(block) + offset);
}

// Reserves both blocks and points the base's arrays into them. It has to run before any record is
// read, because Ref and TakeArea build on these addresses. On failure it returns false and leaves
// what was allocated on the base, which the loader then deletes.
bool AllocateBlocks(MV1_READ* r)
{
    DATA_LAYOUT l;
    PlanData(r, &l);
    MV1_BASE_MODEL* base = r->Base;
    // The index area is written whole by the lists (indices, then outline
    // indices and a zero tail); everything else starts at zero.
    base->DataBuffer = Memory_Alloc(l.Total > 0 ? l.Total : 1, HV_HERE);
    if (base->DataBuffer == nullptr) return false;
    Memory_Fill(base->DataBuffer, 0, l.Index);
    Memory_Fill(At<uint8_t>(base->DataBuffer, l.Narrow), 0, l.Total - l.Narrow);
    base->DataSize = static_cast<int64_t>(l.Total);
    void* d = base->DataBuffer;
    base->FilePathW = At<wchar_t>(d, l.FilePath);
    base->NameW = At<wchar_t>(d, l.Name);
    base->DirectoryPath = At<wchar_t>(d, l.Directory);
    base->Frame = At<MV1_BASE_FRAME>(d, l.Frames);
    base->FrameUseSkinBone = At<MV1_BASE_SKIN_BONE*>(d, l.FrameUseSkinBone);
    base->Material = At<MV1_BASE_MATERIAL>(d, l.Materials);
    base->Light = At<MV1_BASE_LIGHT>(d, l.Lights);
    base->Texture = At<MV1_BASE_TEXTURE>(d, l.Textures);
    base->Mesh = At<MV1_BASE_MESH>(d, l.Meshes);
    base->SkinBone = At<MV1_BASE_SKIN_BONE>(d, l.SkinBones);
    base->SkinBoneUseFrame = At<MV1_SKIN_BONE_USE_FRAME>(d, l.UseFrames);
    base->TriangleList = At<MV1_BASE_TRIANGLE_LIST>(d, l.Lists);
    base->TriangleListIndex = At<uint16_t>(d, l.Index);
    base->StringBuffer = At<char>(d, l.Narrow);
    base->StringCapacity = static_cast<int>(l.NarrowBytes);
    base->StringBufferW = At<wchar_t>(d, l.Wide);
    base->StringCapacityW = static_cast<int>(l.WideBytes);
    base->ChangeDrawMaterialTable = At<uint32_t>(d, l.DrawTable);
    base->ChangeMatrixTable = At<uint32_t>(d, l.MatrixTable);
    base->AnimKeyData = At<uint8_t>(d, l.KeyData);
    base->AnimKeySet = At<MV1_BASE_KEYSET>(d, l.KeySets);
    base->Anim = At<MV1_BASE_ANIM>(d, l.Anims);
    base->AnimSet = At<MV1_BASE_ANIMSET>(d, l.AnimSets);
    base->AnimTargetFrameTable = At<MV1_BASE_ANIM*>(d, l.AnimTable);
    base->Shape = At<MV1_BASE_SHAPE>(d, l.Shapes);
    base->ShapeMesh = At<MV1_BASE_SHAPE_MESH>(d, l.ShapeMeshes);
    base->PhysicsRigidBody = At<MV1_BASE_RIGIDBODY>(d, l.Bodies);
    base->PhysicsJoint = At<MV1_BASE_JOINT>(d, l.Joints);

    const MV1_FILE_HEAD& h = r->Image.Head;
    size_t sizes[MV1_VDATA_COUNT] = {};
    // Record count times record size for each fixed vertex type; 10 positions of type 1 take 480
    // bytes. Type 3 records vary in size, so the head gives their total in bytes instead.
    for (int t = 0; t < 3; t++) sizes[MV1_VDATA_POSITION0 + t] = static_cast<size_t>(h.TriangleListPositionNum[t]) * POSITION_SIZES[t];
    sizes[MV1_VDATA_POSITION3] = static_cast<size_t>(h.TriangleListPositionSize3);
    sizes[MV1_VDATA_LIST_VERTEX_INDEX] = sizeof(int) * static_cast<size_t>(h.TriangleListMeshVertexIndexNum);
    // Three indices make one face, so a file with 300 indices gets room for 100 faces. The faces
    // themselves are built later by DecodeList.
    sizes[MV1_VDATA_FACE] = sizeof(MV1_MESH_FACE) * static_cast<size_t>(h.IndexNum / 3);
    sizes[MV1_VDATA_NORMAL] = sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(h.MeshNormalNum);
    sizes[MV1_VDATA_FRAME_POSITION] = static_cast<size_t>(h.MeshPositionSize);
    size_t vertexBytes = 0;
    for (int i = 0; i < r->Image.Count[MV1_KIND_MESH]; i++) {
        const MV1_FILE_MESH* m = MV1_Record<MV1_FILE_MESH>(&r->Image, MV1_KIND_MESH, i);
        // This has to match VertUnitSize in FillMeshes, where the same area is cut up. A mesh with
        // one UV set uses 28 bytes per vertex, so 100 vertices take 2800.
        vertexBytes += static_cast<size_t>(m->VertexNum) * (20 + 8 * m->UVSetUnitNum);
    }
    sizes[MV1_VDATA_MESH_VERTEX] = vertexBytes;
    sizes[MV1_VDATA_SHAPE_VERTEX] = sizeof(MV1_BASE_SHAPE_VERTEX) * static_cast<size_t>(r->Image.ShapeHead.ShapeVertexNum);
    size_t bytes = 0;
    // Tells an empty model from a failed allocation: a null vertex block counts as an error just
    // when some area asked for bytes.
    bool any = false;
    for (size_t s : sizes) any = any || s != 0;
    base->VertexBuffer = MV1_AllocVertexAreas(sizes, r->Area, &bytes);
    if (any && base->VertexBuffer == nullptr) return false;
    // The decoders and the list set-up write every byte of the other areas;
    // skinned position records have gaps.
    for (int t = 1; t < 4; t++) {
        MV1_VDATA_AREA& a = r->Area[MV1_VDATA_POSITION0 + t];
        if (a.Start != nullptr) Memory_Fill(a.Start, 0, sizes[MV1_VDATA_POSITION0 + t]);
    }
    base->VertexBufferSize = static_cast<int>(bytes);
    for (int t = 0; t < 4; t++) base->TriangleListPosition[t] = r->Area[MV1_VDATA_POSITION0 + t].Start;
    base->TriangleListMeshVertexIndex = reinterpret_cast<int*>(r->Area[MV1_VDATA_LIST_VERTEX_INDEX].Start);
    base->MeshFace = reinterpret_cast<MV1_MESH_FACE*>(r->Area[MV1_VDATA_FACE].Start);
    base->MeshNormal = reinterpret_cast<MV1_MESH_NORMAL*>(r->Area[MV1_VDATA_NORMAL].Start);
    base->MeshPosition = reinterpret_cast<MV1_MESH_POSITION*>(r->Area[MV1_VDATA_FRAME_POSITION].Start);
    base->MeshVertex = reinterpret_cast<MV1_MESH_VERTEX*>(r->Area[MV1_VDATA_MESH_VERTEX].Start);
    base->ShapeVertex = reinterpret_cast<MV1_BASE_SHAPE_VERTEX*>(r->Area[MV1_VDATA_SHAPE_VERTEX].Start);
    return true;
}

// ---- Records.

void FillMask(MV1_CHANGE_MASK* mask, const MV1_FILE_CHANGE_MASK& m, uint32_t* table, uint32_t tableOffset)
{
    mask->WordIndex = m.Target;
    // Turns a file offset inside the mask table into a pointer into the copied table, counted in
    // 4-byte words. An offset 12 bytes past the table's start becomes table + 3. Zero means no
    // mask words and gives null.
    mask->MaskWords = m.Fill == 0 ? nullptr : table + (m.Fill - tableOffset) / 4;
    mask->WordCount = m.Size;
    mask->FirstBit = m.CheckBit;
}

// Resolves the links of one frame. Array links are followed only when their count is above 0, so
// the offset stored beside a zero count does not matter. The frames, meshes and skin bones pointed
// to may still be unfilled at this time.
void FillFrameLinks(MV1_READ* r, MV1_BASE_FRAME* bf, const MV1_FILE_FRAME* f)
{
    MV1_BASE_MODEL* base = r->Base;
    const MV1_FILE_HEAD& h = r->Image.Head;
    bf->Parent = Ref(r, MV1_KIND_FRAME, f->Parent, base->Frame);
    bf->FirstChild = Ref(r, MV1_KIND_FRAME, f->FirstChild, base->Frame);
    bf->LastChild = Ref(r, MV1_KIND_FRAME, f->LastChild, base->Frame);
    bf->Prev = Ref(r, MV1_KIND_FRAME, f->PrevSibling, base->Frame);
    bf->Next = Ref(r, MV1_KIND_FRAME, f->NextSibling, base->Frame);
    bf->MeshNum = f->MeshNum;
    bf->Mesh = f->MeshNum > 0 ? Ref(r, MV1_KIND_MESH, f->Mesh, base->Mesh) : nullptr;
    bf->DrivenSkinBoneNum = f->DrivenSkinBoneNum;
    bf->DrivenSkinBone = f->DrivenSkinBoneNum > 0 ? Ref(r, MV1_KIND_SKIN_BONE, f->DrivenSkinBone, base->SkinBone) : nullptr;
    bf->SkinBoneNum = f->SkinBoneNum;
    // The file's table holds 4-byte offsets and the base's table holds pointers, so the distance
    // is divided by 4 to get an entry number: 8 bytes into the table is entry 2. Only the address
    // is taken here; FillSkinBones fills the entries later.
    bf->SkinBone = f->SkinBoneNum > 0 ? base->FrameUseSkinBone + (f->SkinBone - h.FrameUseSkinBone) / 4 : nullptr;
    bf->Light = Ref(r, MV1_KIND_LIGHT, f->Light, base->Light);
    // The shape link is optional. Without it ShapeNum and Shape keep the zeros from the block. The
    // copy into a local struct avoids any demand on the alignment of the offset.
    if (f->ShapeLink != 0) {
        MV1_FILE_SHAPE_LINK link;
        std::memcpy(&link, r->Image.Data + f->ShapeLink, sizeof link);
        bf->ShapeNum = link.ShapeNum;
        bf->Shape = link.ShapeNum > 0 ? Ref(r, MV1_KIND_SHAPE, link.Shape, base->Shape) : nullptr;
    }
}

// Fills the frames in file order, which is also the order in which they claim their parts of the
// position and normal areas. Later steps depend on it: FillSkinBones walks the frames' bone lists,
// and FillAnimations uses FrameNum as its row length.
void FillFrames(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    const MV1_FILE_HEAD& h = r->Image.Head;
    base->FrameNum = r->Image.Count[MV1_KIND_FRAME];
    base->TopFrameNum = h.TopFrameNum;
    base->FirstTopFrame = Ref(r, MV1_KIND_FRAME, h.FirstTopFrame, base->Frame);
    base->LastTopFrame = Ref(r, MV1_KIND_FRAME, h.LastTopFrame, base->Frame);
    for (int i = 0; i < base->FrameNum; i++) {
        const MV1_FILE_FRAME* f = MV1_Record<MV1_FILE_FRAME>(&r->Image, MV1_KIND_FRAME, i);
        MV1_BASE_FRAME* bf = &base->Frame[i];
        bf->Container = base;
        bf->Index = i;
        ReadName(r, f->Name, &bf->Name, &bf->NameW);
        FillMask(&bf->ChangeDrawMaterialInfo, f->ChangeDrawMaterialInfo, base->ChangeDrawMaterialTable, h.ChangeDrawTable);
        FillMask(&bf->ChangeMatrixInfo, f->ChangeMatrixInfo, base->ChangeMatrixTable, h.ChangeMatrixTable);
        bf->TotalChildNum = f->TotalChildNum;
        FillFrameLinks(r, bf, f);
        bf->Translate = V3(f->Translate);
        // When scaling is ignored the frame gets a scale of 1 on all axes. FillAnimations empties
        // the scale key sets under the same setting, so no animation brings the scale back.
        bf->Scale = r->Param->IgnoreScaling ? VEC3{1.0f, 1.0f, 1.0f} : V3(f->Scale);
        bf->Rotate = V3(f->Rotate);
        bf->RotateOrder = f->RotateOrder;
        bf->Quaternion = VEC4{f->Quaternion[0], f->Quaternion[1], f->Quaternion[2], f->Quaternion[3]};
        // The stored flags are kept and 16 is added when the stream holds tangents. ComputeNormals
        // sets the same bit for frames whose normals it works out.
        bf->Flag = static_cast<int>(f->Flag) | ((f->VertFlag & MV1_FRAME_TANGENTS) ? 16 : 0);
        bf->IgnoreParentTransform = (f->Flag & 2) ? 1 : 0;
        if (f->Flag & 4) bf->PreRotate = V3(f->PreRotate);
        if (f->Flag & 8) bf->PostRotate = V3(f->PostRotate);
        bf->IsSkinMesh = f->IsSkinMesh;
        bf->MaxBoneBlendNum = f->MaxBoneBlendNum;
        bf->SmoothingAngle = f->SmoothingAngle;
        bf->AutoCreateNormal = f->AutoCreateNormal;
        bf->PositionNum = f->PositionNum;
        // A position record is 12 bytes plus 8 per blended bone, so 4 bones give 44 bytes.
        // DecodeFrame passes this stride to the decoder, and the claims of all frames together
        // have to fit the MeshPositionSize that sized the area.
        bf->PosUnitSize = 12 + 8 * f->MaxBoneBlendNum;
        bf->NormalNum = f->NormalNum;
        bf->Position = static_cast<MV1_MESH_POSITION*>(
            TakeArea(r, MV1_VDATA_FRAME_POSITION, static_cast<size_t>(bf->PositionNum) * bf->PosUnitSize));
        bf->Normal = static_cast<MV1_MESH_NORMAL*>(
            TakeArea(r, MV1_VDATA_NORMAL, sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(bf->NormalNum)));
        // The link back from light to frame is set here, since the light record has no field read
        // for it. If two frames name the same light, the later one wins.
        if (bf->Light != nullptr) bf->Light->FrameIndex = i;
    }
    // Meshes below every frame: children come after their parents.
    for (int i = base->FrameNum - 1; i >= 0; i--) {
        MV1_BASE_FRAME* bf = &base->Frame[i];
        // Walking backwards means all children have already added their totals when a frame is
        // reached. A frame with 1 mesh whose two children have 2 and 3 meshes has 5 from them at
        // this point and ends with 6, which it then passes to its own parent.
        bf->TotalMeshNum += bf->MeshNum;
        if (bf->Parent != nullptr) bf->Parent->TotalMeshNum += bf->TotalMeshNum;
    }
}

// Reads the texture records and loads their images. One texture that fails to load fails the whole
// model. It writes its own log text, so Build returns false without reporting damaged data as
// well.
bool FillTextures(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    const MV1_LOAD_PARAM* p = r->Param;
    base->TextureNum = r->Image.Count[MV1_KIND_TEXTURE];
    for (int i = 0; i < base->TextureNum; i++) {
        const MV1_FILE_TEXTURE* f = MV1_Record<MV1_FILE_TEXTURE>(&r->Image, MV1_KIND_TEXTURE, i);
        MV1_BASE_TEXTURE* t = &base->Texture[i];
        ReadName(r, f->Name, &t->Name, &t->NameW);
        t->ReverseImage = (f->Flag & 1) ? 1 : 0;
        t->ZeroAlphaBmpOpaque = (f->Flag & 2) ? 1 : 0;
        char* paths[2] = {nullptr, nullptr};
        wchar_t* pathsW[2] = {nullptr, nullptr};
        wchar_t absolute[2][PATH_BYTES / sizeof(wchar_t)];
        const wchar_t* given[2] = {nullptr, nullptr};
        const uint32_t offsets[2] = {f->ColorFilePath, f->AlphaFilePath};
        for (int k = 0; k < 2; k++) {
            // An offset of 0 means the texture has no such file. Its path then stays null and is
            // passed on as null.
            if (offsets[k] == 0) continue;
            ReadName(r, offsets[k], &paths[k], &pathsW[k]);
            given[k] = pathsW[k];
            // Paths are made absolute against the model's directory. When there is no directory,
            // or the conversion fails, the path goes to the loader as the file stores it. The base
            // keeps the stored form in either case; the absolute one lives only in the local
            // buffer.
            if (r->HasDirectory && File_MakeAbsolutePathW(pathsW[k], absolute[k], sizeof absolute[k], r->Directory) >= 0) {
                given[k] = absolute[k];
            }
        }
        if (MV1_LoadTextureFiles(&t->ColorImage, &t->ColorImageSize, &t->AlphaImage, &t->AlphaImageSize,
                                 &t->GraphHandle, &t->SemiTransFlag, &t->DefaultTextureFlag, nullptr, nullptr, nullptr,
                                 nullptr, given[0], given[1], r->HasDirectory ? r->Directory : nullptr, f->BumpMapFlag,
                                 f->BumpMapPixelDistance, t->ReverseImage, t->ZeroAlphaBmpOpaque, p->FileCallbacks, 0,
                                 1, p->NoTextureLoad, r->OnWorker) < 0) {
            Log_AddFormatW(L"MV1 LoadModel Error : Txture Load Error : %s\n", t->NameW);
            return false;
        }
        // A path stays only with a kept image, or when the files are kept on purpose.
        bool keep = p->KeepTextureFiles || p->NoTextureLoad;
        // These tests look at the image pointers, so they have to come before the block below that
        // frees the images and clears them.
        if (pathsW[0] != nullptr && (t->ColorImage != nullptr || keep)) {
            t->ColorFilePath = paths[0];
            t->ColorFilePathW = pathsW[0];
        }
        if (pathsW[1] != nullptr && (t->AlphaImage != nullptr || keep)) {
            t->AlphaFilePath = paths[1];
            t->AlphaFilePathW = pathsW[1];
        }
        if (!p->KeepTextureFiles) {
            Memory_Free(t->ColorImage);
            Memory_Free(t->AlphaImage);
            t->ColorImage = t->AlphaImage = nullptr;
            t->ColorImageSize = t->AlphaImageSize = 0;
        }
        t->AddressModeU = f->AddressModeU;
        t->AddressModeV = f->AddressModeV;
        // The stored scale counts only when flag bit 4 is set; otherwise both axes get 1 and the
        // stored values are ignored.
        t->ScaleU = (f->Flag & 4) ? f->ScaleU : 1.0f;
        t->ScaleV = (f->Flag & 4) ? f->ScaleV : 1.0f;
        t->FilterMode = f->FilterMode;
        t->BumpMapFlag = f->BumpMapFlag;
        t->BumpMapPixelDistance = f->BumpMapPixelDistance;
        // Width and height are asked for only when a graph exists. After a load without textures
        // they may stay at the zeros of the block.
        if (t->GraphHandle > 0) QueryGraphSize(t->GraphHandle, &t->Width, &t->Height);
    }
    return true;
}

// Copies the layers and their count. The target array must have room for count entries, as no
// limit is applied here. The texture stays an index into the texture array and is not turned into
// a pointer.
void FillLayers(MV1_MATERIAL_LAYER* out, int* num, const MV1_FILE_LAYER* in, int count)
{
    *num = count;
    for (int i = 0; i < count; i++) out[i] = MV1_MATERIAL_LAYER{in[i].Texture, in[i].BlendType};
}

void FillMaterials(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    base->MaterialNum = r->Image.Count[MV1_KIND_MATERIAL];
    for (int i = 0; i < base->MaterialNum; i++) {
        const MV1_FILE_MATERIAL* f = MV1_Record<MV1_FILE_MATERIAL>(&r->Image, MV1_KIND_MATERIAL, i);
        MV1_BASE_MATERIAL* m = &base->Material[i];
        ReadName(r, f->Name, &m->Name, &m->NameW);
        m->Diffuse = Colour(f->Diffuse);
        m->Ambient = Colour(f->Ambient);
        m->Specular = Colour(f->Specular);
        m->Emissive = Colour(f->Emissive);
        m->SpecularPower = f->SpecularPower;
        FillLayers(m->DiffuseLayer, &m->DiffuseLayerNum, f->DiffuseLayer, f->DiffuseLayerNum);
        FillLayers(m->SpecularLayer, &m->SpecularLayerNum, f->SpecularLayer, f->SpecularLayerNum);
        FillLayers(m->NormalLayer, &m->NormalLayerNum, f->NormalLayer, f->NormalLayerNum);
        m->UseAlphaTest = f->UseAlphaTest;
        m->AlphaFunc = f->AlphaFunc;
        m->AlphaRef = f->AlphaRef;
        m->BlendMode = f->BlendMode;
        m->BlendParam = f->BlendParam;
        // Defaults for a material without a toon record. If there is one, the copy below replaces
        // the whole struct, defaults included. HasSphereMap is 0 in the defaults, so such a
        // material also gets -1 and 2 for its sphere map.
        MV1_FILE_MATERIAL_TOON t = {};
        t.DiffuseToonTexture = t.SpecularToonTexture = -1;
        t.DiffuseToonBlendType = 2;
        t.SpecularToonBlendType = 1;
        t.OutlineColor[3] = 1.0f;
        if (f->Toon != 0) std::memcpy(&t, r->Image.Data + f->Toon, sizeof t);
        m->Type = t.Type;
        m->DiffuseToonTexture = t.DiffuseToonTexture;
        m->SpecularToonTexture = t.SpecularToonTexture;
        m->DiffuseToonBlendType = t.DiffuseToonBlendType;
        m->SpecularToonBlendType = t.SpecularToonBlendType;
        m->OutlineWidth = t.OutlineWidth;
        m->OutlinePixelWidth = t.OutlinePixelWidth;
        m->OutlineColor = Colour(t.OutlineColor);
        m->SphereMapTexture = t.HasSphereMap ? t.SphereMapTexture : -1;
        m->SphereMapBlendType = t.HasSphereMap ? t.SphereMapBlendType : 2;
    }
}

// Copies the light records. FrameIndex is left out, as FillFrames sets it when a frame names the
// light; a light that no frame names keeps 0.
void FillLights(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    base->LightNum = r->Image.Count[MV1_KIND_LIGHT];
    for (int i = 0; i < base->LightNum; i++) {
        const MV1_FILE_LIGHT* f = MV1_Record<MV1_FILE_LIGHT>(&r->Image, MV1_KIND_LIGHT, i);
        MV1_BASE_LIGHT* l = &base->Light[i];
        ReadName(r, f->Name, &l->Name, &l->NameW);
        l->Index = i;
        l->Type = f->Type;
        l->Param = f->Param;
        l->Diffuse = Colour(f->Diffuse);
        l->Specular = Colour(f->Specular);
        l->Ambient = Colour(f->Ambient);
        l->Range = f->Range;
        l->Falloff = f->Falloff;
        l->Attenuation0 = f->Attenuation0;
        l->Attenuation1 = f->Attenuation1;
        l->Attenuation2 = f->Attenuation2;
        l->Theta = f->Theta;
        l->Phi = f->Phi;
    }
}

void FillMeshes(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    base->MeshNum = r->Image.Count[MV1_KIND_MESH];
    int vertexBytes = 0;
    for (int i = 0; i < base->MeshNum; i++) {
        const MV1_FILE_MESH* f = MV1_Record<MV1_FILE_MESH>(&r->Image, MV1_KIND_MESH, i);
        MV1_BASE_MESH* m = &base->Mesh[i];
        m->Container = Ref(r, MV1_KIND_FRAME, f->Container, base->Frame);
        m->Material = Ref(r, MV1_KIND_MATERIAL, f->Material, base->Material);
        FillMask(&m->ChangeInfo, f->ChangeInfo, nullptr, 0);
        m->UseVertexDiffuse = f->UseVertexDiffuse;
        m->UseVertexSpecularColor = f->UseVertexSpecular;
        m->NotOneDiffuseAlpha = f->NotOneDiffuseAlpha;
        // The stored flag is only a starting value: FillShapes sets it to 1 for each mesh that a
        // shape mesh targets, so it has to run after this.
        m->Shape = f->Shape;
        m->TriangleListNum = f->TriangleListNum;
        m->TriangleList = f->TriangleListNum > 0 ? Ref(r, MV1_KIND_TRIANGLE_LIST, f->TriangleList, base->TriangleList) : nullptr;
        m->Visible = f->Visible;
        m->BackCulling = f->BackCulling;
        m->UVSetUnitNum = f->UVSetUnitNum;
        m->UVUnitNum = f->UVUnitNum;
        m->VertUnitSize = 20 + 8 * f->UVSetUnitNum;
        m->VertexNum = f->VertexNum;
        m->Vertex = static_cast<MV1_MESH_VERTEX*>(
            TakeArea(r, MV1_VDATA_MESH_VERTEX, static_cast<size_t>(m->VertexNum) * m->VertUnitSize));
        // Starts at 0 although the face area is claimed with the file's count. FillTriangleLists
        // uses FaceNum as a running mark and raises it list by list, so the triangles of the
        // mesh's lists must add up to no more than the file's count.
        m->FaceNum = 0;
        m->Face = static_cast<MV1_MESH_FACE*>(TakeArea(r, MV1_VDATA_FACE, sizeof(MV1_MESH_FACE) * f->FaceNum));
        vertexBytes += m->VertexNum * m->VertUnitSize;
    }
    base->MeshVertexSize = vertexBytes;
}

// Copies the bones and settles which frames use each of them. It needs FillFrames to have run,
// since the fallback at the end reads the frames' own bone lists to rebuild the use lists.
void FillSkinBones(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    const MV1_FILE_HEAD& h = r->Image.Head;
    base->SkinBoneNum = r->Image.Count[MV1_KIND_SKIN_BONE];
    base->SkinBoneUseFrameNum = h.SkinBoneUseFrameNum;
    std::memcpy(base->SkinBoneUseFrame, r->Image.Data + h.SkinBoneUseFrame, 8 * static_cast<size_t>(h.SkinBoneUseFrameNum));
    base->FrameUseSkinBoneNum = h.FrameUseSkinBoneNum;
    for (int i = 0; i < h.FrameUseSkinBoneNum; i++) {
        uint32_t offset;
        std::memcpy(&offset, r->Image.Data + h.FrameUseSkinBone + 4 * i, sizeof offset);
        base->FrameUseSkinBone[i] = Ref(r, MV1_KIND_SKIN_BONE, offset, base->SkinBone);
    }
    bool stored = false;
    for (int i = 0; i < base->SkinBoneNum; i++) {
        const MV1_FILE_SKIN_BONE* f = MV1_Record<MV1_FILE_SKIN_BONE>(&r->Image, MV1_KIND_SKIN_BONE, i);
        MV1_BASE_SKIN_BONE* b = &base->SkinBone[i];
        std::memcpy(&b->ModelLocalMatrix, f->ModelLocalMatrix, sizeof b->ModelLocalMatrix);
        b->ModelLocalMatrixIsTranslateOnly = f->ModelLocalMatrixIsTranslateOnly;
        b->BoneFrame = f->BoneFrame;
        b->UseFrameNum = f->UseFrameNum;
        if (f->UseFrame != 0) {
            // Entries are 8 bytes, a frame index and a position in that frame's bone list, so an
            // offset 24 bytes into the table is entry 3.
            b->UseFrame = base->SkinBoneUseFrame + (f->UseFrame - h.SkinBoneUseFrame) / 8;
            stored = true;
        }
    }
    if (stored) {
        // A bone without a list among bones with lists uses no frame.
        for (int i = 0; i < base->SkinBoneNum; i++) {
            if (base->SkinBone[i].UseFrame == nullptr) base->SkinBone[i].UseFrameNum = 0;
        }
        return;
    }
    // No bone stores its list: hand the table out by the use counts, then fill it from the frames' lists.
    int handed = 0;
    for (int i = 0; i < base->SkinBoneNum; i++) {
        MV1_BASE_SKIN_BONE* b = &base->SkinBone[i];
        // Keeps the handed out parts inside the table when the counts add up to more than it
        // holds. With 5 entries and two bones counting 3 and 4, the parts start at 0 and 3, and
        // the second bone gets the 2 that are left.
        int left = base->SkinBoneUseFrameNum - handed;
        b->UseFrame = base->SkinBoneUseFrame + handed;
        handed += b->UseFrameNum < left ? b->UseFrameNum : left;
        // From here on the count is the number of entries written so far, which the loop below
        // uses to find the next free slot.
        b->UseFrameNum = 0;
    }
    for (int f = 0; f < base->FrameNum; f++) {
        MV1_BASE_FRAME* frame = &base->Frame[f];
        for (int k = 0; k < frame->SkinBoneNum; k++) {
            MV1_BASE_SKIN_BONE* b = frame->SkinBone[k];
            int at = static_cast<int>(b->UseFrame - base->SkinBoneUseFrame) + b->UseFrameNum;
            // A bone's part ends where the next bone's part begins, and the last bone's part ends
            // with the table. This works because the parts were handed out in bone order without
            // gaps. Uses beyond a bone's part are skipped, so they cannot overwrite a neighbour's
            // entries.
            int end = (b + 1 < base->SkinBone + base->SkinBoneNum) ? static_cast<int>((b + 1)->UseFrame - base->SkinBoneUseFrame)
                                                                  : base->SkinBoneUseFrameNum;
            if (at >= end) continue;
            // Records that frame f uses the bone as entry k of its own list.
            base->SkinBoneUseFrame[at] = MV1_SKIN_BONE_USE_FRAME{f, k};
            b->UseFrameNum++;
        }
    }
}

// Prepares the lists one after another, because each list's place depends on the sizes of those
// before it. After this every list knows where its indices, positions and faces go, and the decode
// jobs can run without sharing a cursor. Frames and meshes must be filled first, as their totals
// are raised here.
bool FillTriangleLists(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    base->TriangleListNum = r->Image.Count[MV1_KIND_TRIANGLE_LIST];
    const int indexTotal = r->Image.Head.IndexNum;
    int used = 0;
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_FILE_TRIANGLE_LIST* f = MV1_Record<MV1_FILE_TRIANGLE_LIST>(&r->Image, MV1_KIND_TRIANGLE_LIST, i);
        MV1_BASE_TRIANGLE_LIST* l = &base->TriangleList[i];
        MV1_BASE_MESH* mesh = Ref(r, MV1_KIND_MESH, f->Container, base->Mesh);
        l->Container = mesh;
        l->VertexType = f->VertexType;
        l->VertexNum = f->VertexNum;
        l->IndexNum = f->IndexNum;
        for (int& bone : l->UseBone) bone = -1;
        l->Index = base->TriangleListIndex + used;
        // The outline indices lie one full index count further on. With 300 indices in the file, a
        // list that starts at 90 has its outline indices at 390.
        l->ToonOutlineIndex = l->Index + indexTotal;
        used += l->IndexNum;
        l->MeshVertexIndex = static_cast<int*>(TakeArea(r, MV1_VDATA_LIST_VERTEX_INDEX, sizeof(int) * l->VertexNum));
        // The two null pointers stand for the index outputs, which are not wanted yet. This pass
        // reads only the bones and their counts; DecodeList fetches the indices later.
        MV1_LIST_STREAM_OUT out = {l->UseBone, 0, 0, nullptr, nullptr};
        if (!MV1_DecodeListHead(&r->Image, f, &out)) return false;
        l->UseBoneNum = out.UseBoneNum;
        l->MaxBoneNum = out.MaxBoneNum;
        // Type 3 needs MaxBoneNum, which is known only once the list's head has been decoded, so
        // this cannot move above that call.
        l->PosUnitSize = static_cast<uint16_t>(l->VertexType < 3 ? POSITION_SIZES[l->VertexType] : FreeBonePositionSize(l->MaxBoneNum));
        // The vertex type also picks the area, as the four position areas follow one another from
        // MV1_VDATA_POSITION0.
        l->NormalPosition = TakeArea(r, MV1_VDATA_POSITION0 + l->VertexType, static_cast<size_t>(l->VertexNum) * l->PosUnitSize);
        // Takes the mesh's face count before this list is added. Two lists of 30 and 60 indices in
        // one mesh start at faces 0 and 10 and leave FaceNum at 30.
        r->FaceStart[i] = mesh->FaceNum;
        mesh->FaceNum += l->IndexNum / 3;
        mesh->TriangleNum += l->IndexNum / 3;
        mesh->Container->TriangleNum += l->IndexNum / 3;
        mesh->Container->VertexNum += l->VertexNum;
        base->TriangleListVertexNum += l->VertexNum;
        base->TriangleNum += l->IndexNum / 3;
        if (l->VertexType < 3) base->TriangleListPositionNum[l->VertexType] += l->VertexNum;
        else base->TriangleListPositionSize3 += l->VertexNum * l->PosUnitSize;
    }
    base->TriangleListIndexNum = used;
    base->TriangleListMeshVertexIndexNum = r->Image.Head.TriangleListMeshVertexIndexNum;
    base->MeshFaceNum = used / 3;
    return true;
}

// ---- Stream work: every job writes records no other job writes, so the
// jobs of a phase may run in any order, on a few threads.

enum STREAM_PHASE {
    PHASE_DECODE,         // frame, mesh and list streams, and the faces of each list
    PHASE_LIST_POSITIONS, // packed positions and toon outline indices of each list
};

// The decode jobs in the order they run (the frames' slices, the meshes' slices, then one job per list); their
// count. With no jobs given it only counts.
int PlanDecodeJobs(const MV1_IMAGE* image, STREAM_JOB* jobs)
{
    int n = 0;
    // Adds one job per slice and counts n up even when no array is given. The loader calls the
    // function twice, first to size the array and then to fill it, so the slice counts must depend
    // on nothing but the image.
    auto add = [&](JOB_KIND kind, int record, int slices) {
        for (int slice = 0; slice < slices; slice++, n++) {
            if (jobs != nullptr) jobs[n] = STREAM_JOB{kind, record, slice, slices};
        }
    };
    for (int i = 0; i < image->Count[MV1_KIND_FRAME]; i++) {
        add(JOB_FRAME, i, MV1_FrameStreamSlices(MV1_Record<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, i)));
    }
    for (int i = 0; i < image->Count[MV1_KIND_MESH]; i++) {
        add(JOB_MESH, i, MV1_MeshStreamSlices(MV1_Record<MV1_FILE_MESH>(image, MV1_KIND_MESH, i)));
    }
    for (int i = 0; i < image->Count[MV1_KIND_TRIANGLE_LIST]; i++) add(JOB_LIST, i, 1);
    return n;
}

// A slice of a frame's positions and normals; normals it does not store start at zero.
bool DecodeFrame(MV1_READ* r, const STREAM_JOB& job)
{
    const MV1_FILE_FRAME* f = MV1_Record<MV1_FILE_FRAME>(&r->Image, MV1_KIND_FRAME, job.Record);
    MV1_BASE_FRAME* bf = &r->Base->Frame[job.Record];
    bool normalsStored = f->PositionNum > 0 && (f->VertFlag & MV1_FRAME_NORMAL_MASK) != 0;
    // Only this job's share of the normals is cleared, so slices of the same frame do not touch
    // each other's part. It comes before the return for frames without positions, because such a
    // frame can still own normals that need a defined start.
    if (!normalsStored && bf->Normal != nullptr) {
        int first, end;
        MV1_SliceRange(bf->NormalNum, job.Slice, job.Slices, &first, &end);
        Memory_Fill(bf->Normal + first, 0, sizeof(MV1_MESH_NORMAL) * static_cast<size_t>(end - first));
    }
    if (f->PositionNum <= 0) return true;
    // The decoder gets raw bytes and a stride, as the length of a position record depends on the
    // frame's bone count.
    MV1_FRAME_STREAM_OUT out = {reinterpret_cast<uint8_t*>(bf->Position), bf->PosUnitSize, reinterpret_cast<float*>(bf->Normal)};
    return MV1_DecodeFrameStream(&r->Image, f, &out, job.Slice, job.Slices);
}

bool DecodeMesh(MV1_READ* r, const STREAM_JOB& job)
{
    const MV1_FILE_MESH* f = MV1_Record<MV1_FILE_MESH>(&r->Image, MV1_KIND_MESH, job.Record);
    MV1_BASE_MESH* m = &r->Base->Mesh[job.Record];
    // A mesh without vertices has a null vertex pointer and nothing to decode, which counts as
    // success.
    if (m->VertexNum <= 0) return true;
    MV1_MESH_STREAM_OUT out = {reinterpret_cast<uint8_t*>(m->Vertex), m->VertUnitSize};
    return MV1_DecodeMeshStream(&r->Image, f, &out, job.Slice, job.Slices);
}

// A list's two index runs, then one face per triangle at the list's place
// among its mesh's faces (every list lies among its mesh's lists).
bool DecodeList(MV1_READ* r, int i)
{
    const MV1_FILE_TRIANGLE_LIST* f = MV1_Record<MV1_FILE_TRIANGLE_LIST>(&r->Image, MV1_KIND_TRIANGLE_LIST, i);
    MV1_BASE_TRIANGLE_LIST* l = &r->Base->TriangleList[i];
    // The stream decoder delivers the bones again, but UseBone was already filled by
    // FillTriangleLists. They go into this local array, which is then dropped.
    int bones[MV1_TRIANGLE_LIST_USE_BONE_MAX];
    MV1_LIST_STREAM_OUT out = {bones, 0, 0, l->MeshVertexIndex, l->Index};
    if (!MV1_DecodeListStream(&r->Image, f, &out)) return false;
    const MV1_BASE_MESH* mesh = l->Container;
    const uint16_t inMesh = static_cast<uint16_t>(l - mesh->TriangleList), type = l->VertexType;
    MV1_MESH_FACE* face = mesh->Face + r->FaceStart[i];
    const uint16_t* index = l->Index;
    const int* vertex = l->MeshVertexIndex;
    const int triangles = l->IndexNum / 3;
    for (int t = 0; t < triangles; t++, index += 3) {
        // An index names a vertex of the list, and MeshVertexIndex maps that to a vertex of the
        // mesh. With indices 0, 1, 2 and a map that begins 7, 8, 12, the face gets the mesh
        // vertices 7, 8 and 12.
        face[t] = MV1_MESH_FACE{type, inMesh, {static_cast<uint32_t>(vertex[index[0]]), static_cast<uint32_t>(vertex[index[1]]),
                                               static_cast<uint32_t>(vertex[index[2]])}};
    }
    return true;
}

// The meaning of job depends on the phase: for PHASE_LIST_POSITIONS it is a triangle list index,
// for PHASE_DECODE a place in the job array. The count given to RunPhase has to match that
// meaning. Only decode jobs can report a failure.
bool RunJob(MV1_READ* r, STREAM_PHASE phase, int job)
{
    MV1_BASE_MODEL* base = r->Base;
    if (phase == PHASE_LIST_POSITIONS) {
        MV1_SetupTriangleListPositionsAndOutline(&base->TriangleList[job]);
        return true;
    }
    const STREAM_JOB& decode = r->Jobs[job];
    if (decode.Kind == JOB_FRAME) return DecodeFrame(r, decode);
    if (decode.Kind == JOB_MESH) return DecodeMesh(r, decode);
    return DecodeList(r, decode.Record);
}

// Carries the two arguments that the pool's single void pointer cannot. It lives on RunPhase's
// stack, so no job may use it once ThreadPool_Run has returned.
struct PHASE_WORK {
    MV1_READ* Reader;
    STREAM_PHASE Phase;
};

bool RunPhaseJob(void* work, int job)
{
    const PHASE_WORK* w = static_cast<const PHASE_WORK*>(work);
    return RunJob(w->Reader, w->Phase, job);
}

// Every job of a phase, with helper threads when the model has vertex data
// enough to write (both phases alike: the helpers of the first look for the
// second); false when a job found its stream damaged.
bool RunPhase(MV1_READ* r, STREAM_PHASE phase, int count)
{
    PHASE_WORK w = {r, phase};
    POOL_RUN run = phase == PHASE_DECODE ? POOL_RUN_SPREAD_FOLLOWED : POOL_RUN_SPREAD;
    // Overrides the choice above for small models: 5 MiB of vertex data runs on the calling thread
    // alone, while exactly 8 MiB is already spread.
    if (static_cast<size_t>(r->Base->VertexBufferSize) < SPREAD_BYTES) run = POOL_RUN_ALONE;
    return ThreadPool_Run(RunPhaseJob, &w, count, run);
}

// False when the shape meshes' counts pass what the totals hold.
bool FillShapes(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    const MV1_FILE_SHAPE_HEAD& s = r->Image.ShapeHead;
    base->ShapeNum = r->Image.Count[MV1_KIND_SHAPE];
    base->ShapeMeshNum = r->Image.Count[MV1_KIND_SHAPE_MESH];
    base->ShapeVertexNum = s.ShapeVertexNum;
    if (base->ShapeVertex != nullptr) {
        // Copied as one piece, so the file's shape vertex and the base's shape vertex have to keep
        // the same size and layout.
        std::memcpy(base->ShapeVertex, r->Image.Data + s.ShapeVertex, sizeof(MV1_BASE_SHAPE_VERTEX) * s.ShapeVertexNum);
    }
    for (int i = 0; i < base->ShapeNum; i++) {
        const MV1_FILE_SHAPE* f = MV1_Record<MV1_FILE_SHAPE>(&r->Image, MV1_KIND_SHAPE, i);
        MV1_BASE_SHAPE* shape = &base->Shape[i];
        ReadName(r, f->Name, &shape->Name, &shape->NameW);
        shape->Container = Ref(r, MV1_KIND_FRAME, f->Container, base->Frame);
        shape->MeshNum = f->MeshNum;
        shape->Mesh = f->MeshNum > 0 ? Ref(r, MV1_KIND_SHAPE_MESH, f->Mesh, base->ShapeMesh) : nullptr;
    }
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        const MV1_FILE_SHAPE_MESH* f = MV1_Record<MV1_FILE_SHAPE_MESH>(&r->Image, MV1_KIND_SHAPE_MESH, i);
        MV1_BASE_SHAPE_MESH* m = &base->ShapeMesh[i];
        m->TargetMesh = Ref(r, MV1_KIND_MESH, f->TargetMesh, base->Mesh);
        // Marks the mesh as shaped even when its own record did not say so.
        m->TargetMesh->Shape = 1;
        m->VertexNum = f->VertexNum;
        m->Vertex = f->VertexNum > 0 ? base->ShapeVertex + (f->Vertex - s.ShapeVertex) / sizeof(MV1_FILE_SHAPE_VERTEX) : nullptr;
    }
    // What the instances size their shape positions by comes from the shape meshes, not from the head:
    // each adds its target mesh's counts, as the conversion does, so a file read back keeps the totals.
    return MV1_CountShapeTargets(base);
}

void FillPhysics(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    // Gravity is taken over even when the load leaves out rigid bodies and joints, so it stands
    // before the early return.
    base->PhysicsGravity = r->Image.PhysicsHead.Gravity;
    if (!r->ReadPhysics) return;
    base->PhysicsRigidBodyNum = r->Image.Count[MV1_KIND_RIGIDBODY];
    base->PhysicsJointNum = r->Image.Count[MV1_KIND_JOINT];
    for (int i = 0; i < base->PhysicsRigidBodyNum; i++) {
        const MV1_FILE_RIGIDBODY* f = MV1_Record<MV1_FILE_RIGIDBODY>(&r->Image, MV1_KIND_RIGIDBODY, i);
        MV1_BASE_RIGIDBODY* b = &base->PhysicsRigidBody[i];
        b->Index = i;
        ReadName(r, f->Name, &b->Name, &b->NameW);
        b->TargetFrame = Ref(r, MV1_KIND_FRAME, f->Frame, base->Frame);
        // The frame points back to its body. When several bodies name the same frame, the last one
        // read stays linked.
        b->TargetFrame->PhysicsRigidBody = b;
        b->CollisionGroup = f->CollisionGroup;
        b->CollisionMask = f->CollisionMask;
        b->ShapeType = f->ShapeType;
        b->ShapeSize = V3(f->ShapeSize);
        b->Position = V3(f->Position);
        b->Rotation = V3(f->Rotation);
        b->Mass = f->Mass;
        b->LinearDamping = f->LinearDamping;
        b->AngularDamping = f->AngularDamping;
        b->Restitution = f->Restitution;
        b->Friction = f->Friction;
        b->BodyType = f->BodyType;
        b->AttachedToCenterFrame = f->AttachedToCenterFrame;
    }
    for (int i = 0; i < base->PhysicsJointNum; i++) {
        const MV1_FILE_JOINT* f = MV1_Record<MV1_FILE_JOINT>(&r->Image, MV1_KIND_JOINT, i);
        MV1_BASE_JOINT* j = &base->PhysicsJoint[i];
        j->Index = i;
        ReadName(r, f->Name, &j->Name, &j->NameW);
        j->RigidBodyA = Ref(r, MV1_KIND_RIGIDBODY, f->RigidBodyA, base->PhysicsRigidBody);
        j->RigidBodyB = Ref(r, MV1_KIND_RIGIDBODY, f->RigidBodyB, base->PhysicsRigidBody);
        j->Position = V3(f->Position);
        j->Rotation = V3(f->Rotation);
        j->LinearLimitMin = V3(f->LinearLimitMin);
        j->LinearLimitMax = V3(f->LinearLimitMax);
        j->AngularLimitMin = V3(f->AngularLimitMin);
        j->AngularLimitMax = V3(f->AngularLimitMax);
        j->LinearSpring = V3(f->LinearSpring);
        j->AngularSpring = V3(f->AngularSpring);
    }
}

// The three loops build on each other. Key sets come first because the animations add up their
// sizes, and animation sets come before animations because an animation reads its set's Index to
// find its table slot.
void FillAnimations(MV1_READ* r)
{
    MV1_BASE_MODEL* base = r->Base;
    base->AnimKeySetNum = r->Image.Count[MV1_KIND_KEYSET];
    base->AnimNum = r->Image.Count[MV1_KIND_ANIM];
    base->AnimSetNum = r->Image.Count[MV1_KIND_ANIMSET];
    base->AnimKeyDataSize = r->Image.Head.KeyDataSize;
    size_t used = 0;
    for (int i = 0; i < base->AnimKeySetNum; i++) {
        const MV1_FILE_KEYSET* f = MV1_Record<MV1_FILE_KEYSET>(&r->Image, MV1_KIND_KEYSET, i);
        MV1_BASE_KEYSET* k = &base->AnimKeySet[i];
        MV1_KEY_STREAM_OUT out = {};
        // The first pass has no output arrays and yields the key count and time type, which decide
        // where times and data go. The second pass below writes them there.
        MV1_DecodeKeyStream(&r->Image, f, &out);
        k->Type = f->Type;
        k->DataType = f->DataType;
        k->TimeType = out.TimeType;
        k->TargetShapeIndex = out.TargetShapeIndex;
        k->Num = out.Num;
        float* times = reinterpret_cast<float*>(base->AnimKeyData + used);
        // Time type 1 stores one time per key ahead of the key data, so 10 keys put the data 40
        // bytes further on. Other types need no array: their times follow from StartTime and
        // UnitTime.
        size_t timeBytes = out.TimeType == 1 ? sizeof(float) * out.Num : 0;
        out.KeyTime = times;
        out.KeyData = reinterpret_cast<float*>(base->AnimKeyData + used + timeBytes);
        MV1_DecodeKeyStream(&r->Image, f, &out);
        // Moves on by the size worked out from type, time type and count. That size has to cover
        // times and data together, or the next key set would overwrite the end of this one.
        used += static_cast<size_t>(MV1_KeySetBytes(f->Type, out.TimeType, out.Num));
        k->UnitTime = out.UnitTime;
        if (out.TimeType == 1) k->KeyTime = times;
        else k->StartTime = out.StartTime;
        k->KeyData = out.KeyData;
        // Scale keys are dropped when the load ignores scale.
        if (r->Param->IgnoreScaling && k->DataType >= 5 && k->DataType <= 8) k->Num = 0;
    }
    for (int i = 0; i < base->AnimSetNum; i++) {
        const MV1_FILE_ANIMSET* f = MV1_Record<MV1_FILE_ANIMSET>(&r->Image, MV1_KIND_ANIMSET, i);
        MV1_BASE_ANIMSET* s = &base->AnimSet[i];
        ReadName(r, f->Name, &s->Name, &s->NameW);
        s->Index = i;
        s->MaxTime = f->MaxTime;
        s->AnimNum = f->AnimNum;
        s->Anim = f->AnimNum > 0 ? Ref(r, MV1_KIND_ANIM, f->Anim, base->Anim) : nullptr;
        s->OptionWord1 = (f->Flag & 1) ? 1 : 0;
        s->KeySplitDisable = (f->Flag & 2) ? 1 : 0;
        s->OptionWord3 = (f->Flag & 4) ? 1 : 0;
    }
    for (int i = 0; i < base->AnimNum; i++) {
        const MV1_FILE_ANIM* f = MV1_Record<MV1_FILE_ANIM>(&r->Image, MV1_KIND_ANIM, i);
        MV1_BASE_ANIM* a = &base->Anim[i];
        a->Container = Ref(r, MV1_KIND_ANIMSET, f->AnimSet, base->AnimSet);
        a->TargetFrameIndex = f->TargetFrameIndex;
        a->TargetFrame = &base->Frame[f->TargetFrameIndex];
        a->MaxTime = f->MaxTime;
        a->RotateOrder = f->RotateOrder;
        a->KeySetNum = f->KeySetNum;
        a->KeySet = f->KeySetNum > 0 ? Ref(r, MV1_KIND_KEYSET, f->KeySet, base->AnimKeySet) : nullptr;
        int set = a->Container->Index;
        // Row of the set, column of the frame: with 20 frames, set 2 and frame 5 use slot 45.
        // Slots of frames that a set does not animate stay null.
        base->AnimTargetFrameTable[set * base->FrameNum + f->TargetFrameIndex] = a;
        for (int k = 0; k < a->KeySetNum; k++) {
            // Adds up sizes with the key counts as they are now, so scale key sets emptied by
            // IgnoreScaling enter with a count of 0.
            a->Container->KeyDataSize += static_cast<int>(
                MV1_KeySetBytes(a->KeySet[k].Type, a->KeySet[k].TimeType, a->KeySet[k].Num));
        }
    }
}

// Face normals added to the normals of the frames that compute their own (zero where none were stored), then
// normalised.
void ComputeNormals(MV1_BASE_MODEL* base)
{
    for (int f = 0; f < base->FrameNum; f++) {
        MV1_BASE_FRAME* frame = &base->Frame[f];
        // Frames without this flag keep their normals as they were decoded, even when the whole
        // model is asked to recompute.
        if (!frame->AutoCreateNormal) continue;
        for (int m = 0; m < frame->MeshNum; m++) {
            MV1_BASE_MESH* mesh = &frame->Mesh[m];
            for (int i = 0; i < mesh->FaceNum; i++) {
                const MV1_MESH_FACE& face = mesh->Face[i];
                MV1_MESH_VERTEX* v[3];
                VEC3 p[3];
                for (int c = 0; c < 3; c++) {
                    v[c] = MV1_MeshVertex(mesh, static_cast<int>(face.VertexIndex[c]));
                    p[c] = MV1_FramePosition(frame, v[c]->PositionIndex)->Position;
                }
                // The cross product follows the order of the corners: (0,0,0), (1,0,0), (0,1,0)
                // gives (0,0,1), and the reverse order flips it. Normalising here makes each face
                // weigh the same whatever its area.
                VEC3 normal = Vec3GetNormalized(Vec3Cross(Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0])));
                for (int c = 0; c < 3; c++) {
                    // Corners that share a normal index add into the same normal, which smooths
                    // the edge between their faces. Corners with separate indices keep separate
                    // normals and a hard edge.
                    VEC3& sum = frame->Normal[v[c]->NormalIndex].Normal;
                    sum = Vec3Add(sum, normal);
                }
            }
        }
        // Done after all meshes of the frame, because meshes may share normals. Normalising
        // earlier would shrink the sum so far and give later faces too much weight.
        for (int n = 0; n < frame->NormalNum; n++) frame->Normal[n].Normal = Vec3GetNormalized(frame->Normal[n].Normal);
        frame->Flag |= 16;
    }
}

// A frame without positions has no vertex stream, so its stream flags are 0: that says nothing of normals, and
// counting it would compute the stored tangents of every written model anew.
bool NeedsNormals(const MV1_IMAGE* image)
{
    for (int i = 0; i < image->Count[MV1_KIND_FRAME]; i++) {
        const MV1_FILE_FRAME* f = MV1_Record<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, i);
        // One such frame is enough. Build then runs ComputeNormals, which still passes over frames
        // without AutoCreateNormal, and sets up tangents for all meshes.
        if (f->PositionNum > 0 && (f->VertFlag & MV1_FRAME_NORMAL_MASK) == 0) return true;
    }
    return false;
}

// Copies the directory and makes sure it ends in a separator, so that "C:\\models" becomes
// "C:\\models/". With no directory the buffer holds an empty string, which Build can still copy,
// and HasDirectory tells the two cases apart.
void SetDirectory(MV1_READ* r, const wchar_t* directory)
{
    r->Directory[0] = 0;
    r->HasDirectory = directory != nullptr;
    if (directory == nullptr) return;
    String_CopyBoundedW(r->Directory, sizeof r->Directory, directory);
    size_t n = String_LengthW(r->Directory);
    if (n > 0 && r->Directory[n - 1] != L'\\' && r->Directory[n - 1] != L'/') {
        String_AppendBoundedW(r->Directory, sizeof r->Directory, L"/");
    }
}

// A stream that failed its check while it was decoded.
bool Damaged()
{
    Log_AddTextW(DAMAGED_TEXT);
    return false;
}

// Runs the steps in the order they depend on each other and stops at the first failure. It cleans
// nothing up itself: the handle is stored in r at once, so the loader can delete a half-built base
// wherever this returns.
bool Build(MV1_READ* r, int async)
{
    const MV1_LOAD_PARAM* p = r->Param;
    r->Handle = MV1_AddModelBaseHandle(async);
    if (r->Handle < 0) return false;
    r->Base = MV1_GetModelBaseNoWait(r->Handle);
    if (r->Base == nullptr || !AllocateBlocks(r)) return false;
    MV1_BASE_MODEL* base = r->Base;
    const MV1_FILE_HEAD& h = r->Image.Head;
    // The bounds are the same WideStringBytes values that PlanData reserved, so the copies fit
    // exactly, terminator included.
    if (p->FilePath != nullptr) String_CopyBoundedW(base->FilePathW, WideStringBytes(p->FilePath), p->FilePath);
    if (p->FileName != nullptr) String_CopyBoundedW(base->NameW, WideStringBytes(p->FileName), p->FileName);
    String_CopyBoundedW(base->DirectoryPath, sizeof r->Directory, r->Directory);
    base->UseInstancedDraw = p->UseInstancedDraw;
    base->ModelValue = h.ModelValue;
    base->MaterialNumberOrderFlag = h.DrawInMaterialOrder;
    base->ChangeDrawMaterialTableSize = h.ChangeDrawTableSize;
    base->ChangeMatrixTableSize = h.ChangeMatrixTableSize;
    std::memcpy(base->ChangeDrawMaterialTable, r->Image.Data + h.ChangeDrawTable, static_cast<size_t>(h.ChangeDrawTableSize));
    std::memcpy(base->ChangeMatrixTable, r->Image.Data + h.ChangeMatrixTable, static_cast<size_t>(h.ChangeMatrixTableSize));
    base->MeshPositionSize = h.MeshPositionSize;
    base->MeshNormalNum = h.MeshNormalNum;
    FillLights(r);
    FillFrames(r);
    FillMeshes(r);
    if (!FillTriangleLists(r)) return Damaged();
    // The decode jobs write through pointers set by the frame, mesh and list steps above, so those
    // must be complete. Faces and vertices exist only after this returns, and ComputeNormals
    // further down needs both.
    if (!RunPhase(r, PHASE_DECODE, r->JobCount)) return Damaged();
    if (!FillTextures(r)) return false;
    FillMaterials(r);
    FillSkinBones(r);
    if (!FillShapes(r)) return Damaged();
    FillPhysics(r);
    FillAnimations(r);
    // Normals are computed on request or when a frame with positions stored none. Tangents are
    // then set up for every mesh, since they have to match the new normals.
    if (p->RecalcNormals || NeedsNormals(&r->Image)) {
        ComputeNormals(base);
        for (int i = 0; i < base->MeshNum; i++) {
            if (MV1_SetupTangents(&base->Mesh[i]) < 0) return false;
        }
    }
    MV1_SetupFrameBaseMatrices(base);
    MV1_SetupMeshBaseSemiTransFlags(base);
    if (base->UseInstancedDraw) MV1_SetupInstancedDraw(base);
    // This is the last point where the file image is needed; the steps below work on the base
    // alone. Any new step that calls Ref or MV1_Record has to go above this line.
    MV1_CloseImage(&r->Image);
    if (p->PositionOptimize && MV1_OptimizeModelBaseVerticesRecord(base) < 0) return false;
    if (p->RecalcNormals && MV1_RecalcModelBaseNormalsRecord(base, p->SmoothingAngle, r->OnWorker) < 0) return false;
    // Packed positions and outline indices come last, after optimising and recalculating, because
    // those steps can still change the vertices and normals they are built from.
    return RunPhase(r, PHASE_LIST_POSITIONS, base->TriangleListNum);
}

} // namespace

// Loads a model and returns the handle of its base, or -1 on failure. Once the image is open,
// success and failure share one way out, so scratch memory, image and reader state are released in
// one place.
int MV1_LoadMV1Model(const MV1_LOAD_PARAM* loadParam, int async)
{
    MV1_READ* r = static_cast<MV1_READ*>(Memory_AllocZero(sizeof(MV1_READ), HV_HERE));
    if (r == nullptr) return -1;
    int opened =
        MV1_OpenImage(&r->Image, loadParam->FileImage, static_cast<size_t>(loadParam->FileSize), MV1_OPEN_FOR_READER);
    if (opened != 0) {
        // A negative result is logged as damaged data. Any other nonzero result also ends the load
        // with -1, but without a message from here.
        if (opened < 0) Log_AddTextW(DAMAGED_TEXT);
        Memory_Free(r);
        return -1;
    }
    r->Param = loadParam;
    // The zeroed struct would hold 0, which the tests below accept as a real handle. With -1, a
    // load that ends before a base exists deletes nothing.
    r->Handle = -1;
    r->OnWorker = async ? 1 : 0;
    r->ReadPhysics = loadParam->PhysicsMode != 1;
    SetDirectory(r, loadParam->Directory);
    r->ScratchBytes = Round16(4 * static_cast<size_t>(r->Image.Head.StringSize) + 16);
    // Rounded up so that the job array placed behind it starts on a multiple of 16 within the
    // allocation. Three lists need 12 bytes and get 16.
    size_t faceStartBytes = Round16(sizeof(int) * static_cast<size_t>(r->Image.Count[MV1_KIND_TRIANGLE_LIST]));
    r->JobCount = PlanDecodeJobs(&r->Image, nullptr);
    size_t jobBytes = sizeof(STREAM_JOB) * static_cast<size_t>(r->JobCount);
    // One allocation for four arrays. With a StringSize of 100 and three lists, the narrow buffer
    // is at 0, the wide one at 416, FaceStart at 832 and the jobs at 848.
    r->NarrowScratch = static_cast<char*>(Memory_AllocZero(r->ScratchBytes * 2 + faceStartBytes + jobBytes, HV_HERE));
    r->WideScratch = reinterpret_cast<wchar_t*>(r->NarrowScratch + r->ScratchBytes);
    r->FaceStart = reinterpret_cast<int*>(r->NarrowScratch + r->ScratchBytes * 2);
    r->Jobs = reinterpret_cast<STREAM_JOB*>(r->NarrowScratch + r->ScratchBytes * 2 + faceStartBytes);
    if (r->NarrowScratch != nullptr) PlanDecodeJobs(&r->Image, r->Jobs);
    bool ok = r->NarrowScratch != nullptr && Build(r, async);
    int handle = r->Handle;
    // The pending load is finished on success and on failure alike, and before a failed base is
    // deleted.
    if (handle >= 0 && async) Handle_FinishPendingAsyncLoad(handle);
    if (!ok && handle >= 0) MV1_DeleteModelBase(handle);
    Memory_Free(r->NarrowScratch);
    MV1_CloseImage(&r->Image);
    Memory_Free(r);
    return ok ? handle : -1;
}

} // namespace Harvo

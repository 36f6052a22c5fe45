// MV1 writer: saves a model as an MV1 file. The record blocks are laid out
// first from the counts; the names, the vertex streams, the packed keys and
// the rebuilt draw-state table grow in buffers of their own, each checked on
// every append, and are placed behind the records once their sizes are known.
// Materials and textures come from the model instance, so that changes made
// through the model API are saved. No state.
// Calls: HvArchiveLZ, HvFile, HvModel, HvModelAnim, HvModelChange,
// HvModelInstance, HvModelMV1Codes, HvModelMV1Decode.
#include "HvModel.h"
#include "HvModelMV1.h"

#include "HvArchive_.h"
#include "HvChar.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvMath.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {


// A growing byte buffer; a failed growth marks it and every later append is dropped.
struct BYTES {
    // Owned by the buffer and moved by growth, so a pointer into it holds only until the next
    // append. FreeWrite releases it.
    uint8_t* Data;
    // Bytes in use. Bytes between Size and Capacity stay zero, because Reserve clears them and
    // appends write only what they then count in Size; PadTo and the image records rely on this.
    size_t Size;
    size_t Capacity;
    // Sticky: once set, Reserve refuses everything, so the writers run on without checking and
    // BuildImage tests the flag once at the end.
    bool Failed;
};

// Makes room for more bytes without changing Size. Capacity starts at 4096 and doubles until the
// request fits: with Size 4000 and 5000 more, 9000 are needed, so it goes 4096, 8192, 16384. On
// failure the old block stays in Data and is still freed with the rest.
bool Reserve(BYTES* b, size_t more)
{
    if (b->Failed) return false;
    if (b->Size + more <= b->Capacity) return true;
    size_t capacity = b->Capacity < 4096 ? 4096 : b->Capacity;
    while (capacity < b->Size + more) capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(Memory_Realloc(b->Data, capacity, HV_HERE));
    if (grown == nullptr) {
        b->Failed = true;
        return false;
    }
    // Clears only the added part, since the old part is either in use or already zero. Without
    // this, padding and record fields that no writer sets would hold leftover memory.
    std::memset(grown + b->Capacity, 0, capacity - b->Capacity);
    b->Data = grown;
    b->Capacity = capacity;
    return true;
}

// Appends a copy of the bytes, or nothing at all after a failed growth; Size moves only when the
// bytes are really there.
void Put(BYTES* b, const void* data, size_t bytes)
{
    if (!Reserve(b, bytes)) return;
    std::memcpy(b->Data + b->Size, data, bytes);
    b->Size += bytes;
}

// Writes the value in its memory form, so the type decides the width in the file. Callers name the
// type where an expression would otherwise widen to int.
template <typename T> void PutValue(BYTES* b, T value)
{
    Put(b, &value, sizeof value);
}

// Rounds Size up to a multiple of unit by stepping over bytes that Reserve has left zero. With
// unit 4, a Size of 13 becomes 16 and a Size of 16 stays as it is.
void PadTo(BYTES* b, size_t unit)
{
    size_t padded = (b->Size + unit - 1) / unit * unit;
    if (!Reserve(b, padded - b->Size)) return;
    b->Size = padded;
}

// The working state of one save. It is allocated zeroed, so the buffers start empty and the offset
// of a block that LayOut does not place stays 0. The uint32_t block offsets count from the start
// of Image, which is also the start of the unpacked file.
struct MV1_WRITE {
    MV1_INST_MODEL* Model;
    MV1_BASE_MODEL* Base;
    MV1_INST_MODEL* AnimModel; // null: the model's own animations
    // The base whose key sets, animations and sets are written: that of AnimModel when there is
    // one, else the same as Base.
    MV1_BASE_MODEL* AnimBase;
    int ModelHandle;
    int AnimModelHandle;
    int AnimNameCheck;
    // Saves geometry, materials, textures, lights and physics. Without it frames and shape names
    // are still written, but their geometry fields stay 0.
    bool Mesh;
    bool Anim;
    bool Normal8, Position16, Weight8, KeyCompress;
    BYTES Image;    // header and records
    BYTES Names;
    BYTES Vertex;   // streams at offsets relative to the vertex block
    BYTES Keys;     // streams relative to the key block
    // Filled by WriteFrames, which adds one run of mask words for each frame; BuildImage appends
    // it to the image only when Mesh is off.
    BYTES DrawTable; // rebuilt without mesh data
    // Record block offsets.
    uint32_t Frames, FrameUseSkinBone, Materials, Toons, Lights, Textures, Meshes, SkinBones, UseFrames, Lists;
    uint32_t ShapeHead, ShapeLinks, Shapes, ShapeMeshes, ShapeVertices, PhysicsHead, Bodies, Joints;
    uint32_t KeySets, Anims, AnimSets, DrawTableAt, MatrixTableAt;
    // Number of frames that own shapes, which is also the number of shape link records.
    int ShapeLinkNum;
    // Sum of the key sets' sizes in unpacked form, for the header. The packed size is Keys.Size.
    int64_t KeyDataSize;
    // Fix-ups: record fields that hold offsets into blocks placed later.
    uint32_t* VertexFixups;
    // Entries used in VertexFixups. BuildImage allocates the array for the largest possible
    // number, and adding does not check it.
    int VertexFixupNum;
    // What the save returns when BuildImage fails: -1 in general, -2 when an animation finds no
    // frame to drive.
    int Result;
};

// Turns an image offset into a pointer. The records are reserved in one go before any writer runs,
// and the names and streams grow in other buffers, so such a pointer stays valid while records are
// filled. It does not outlive an append to Image.
template <typename T> T* RecordAt(MV1_WRITE* w, uint32_t offset)
{
    return reinterpret_cast<T*>(w->Image.Data + offset);
}

// Turns a pointer into a base array into the offset of the matching file record, so the element
// has to belong to that array. With first 1000 and unit 100, the element at index 3 gives 1300.
// Null gives 0, which cannot be mistaken for a record because the header lies there.
template <typename T> uint32_t IndexOffset(uint32_t first, const T* element, const T* array, size_t unit)
{
    if (element == nullptr) return 0;
    return first + static_cast<uint32_t>(element - array) * static_cast<uint32_t>(unit);
}

// A name as UTF-8 in the name block; its offset there. Nothing but a name lies at offset 0.
uint32_t AddName(MV1_WRITE* w, const wchar_t* text, bool path = false)
{
    // A path offset of 0 means that there is no path, so a path must not be the first entry of the
    // block; four zero bytes are put in front of it if it would be.
    if (path && w->Names.Size == 0) PutValue<uint32_t>(&w->Names, 0);
    uint32_t at = static_cast<uint32_t>(w->Names.Size);
    if (text == nullptr) text = L"";
    int bytes = CharCode_ConvertString(text, -1, CharCode_GetWCharCode(), nullptr, 0, CHAR_CODE_UTF8);
    // When the text cannot be converted or stored, the offset is returned but the block does not
    // grow, so the next name gets the same offset.
    if (bytes <= 0 || !Reserve(&w->Names, static_cast<size_t>(bytes))) return at;
    CharCode_ConvertString(text, -1, CharCode_GetWCharCode(), w->Names.Data + at, static_cast<size_t>(bytes),
                           CHAR_CODE_UTF8);
    // Size is moved only after the conversion has written into the reserved room. The padding then
    // keeps name offsets at multiples of 4.
    w->Names.Size += static_cast<size_t>(bytes);
    PadTo(&w->Names, 4);
    return at;
}

// Notes the image offset of a field whose value is still relative to its own block. BuildImage
// adds the block's start once that is known.
void AddVertexFixup(MV1_WRITE* w, uint32_t fieldOffset)
{
    w->VertexFixups[w->VertexFixupNum++] = fieldOffset;
}

// ---- Layout.

uint32_t Place(uint32_t* cursor, size_t bytes)
{
    // A block begins at the old cursor, and the cursor moves on by the size rounded up to 4: 10
    // bytes take 12. So each block starts at a multiple of 4 if the first one does.
    uint32_t at = *cursor;
    *cursor += static_cast<uint32_t>((bytes + 3) / 4 * 4);
    return at;
}

// WriteFrames uses the same test when it hands out shape links, so this count is exactly the
// number of link records it fills.
int FramesWithShapes(const MV1_BASE_MODEL* base)
{
    int n = 0;
    for (int i = 0; i < base->FrameNum; i++) n += base->Frame[i].ShapeNum > 0 ? 1 : 0;
    return n;
}

// LayOut, WritePhysics and WriteHead all ask here. They have to agree: otherwise physics records
// would be written where no room was placed, or the header would point at an empty block.
bool HasPhysics(const MV1_WRITE* w)
{
    return w->Mesh && (w->Base->PhysicsRigidBodyNum > 0 || w->Base->PhysicsJointNum > 0);
}

// Gives each record block its offset and leaves the total size in cursor; the value passed in is
// not read. The counts used here must be the ones the writers loop over, since they do not check
// for the end of a block.
void LayOut(MV1_WRITE* w, uint32_t* cursor)
{
    const MV1_BASE_MODEL* b = w->Base;
    uint32_t c = sizeof(MV1_FILE_HEAD);
    if (w->Mesh) w->DrawTableAt = Place(&c, static_cast<size_t>(b->ChangeDrawMaterialTableSize));
    w->MatrixTableAt = Place(&c, static_cast<size_t>(b->ChangeMatrixTableSize));
    // A block with a count of 0 takes no room but still gets an offset, that of whatever follows.
    // That is why the header and many records test the count and store 0 instead.
    w->Frames = Place(&c, sizeof(MV1_FILE_FRAME) * b->FrameNum);
    if (w->Mesh) {
        w->FrameUseSkinBone = Place(&c, 4 * static_cast<size_t>(b->FrameUseSkinBoneNum));
        w->Materials = Place(&c, sizeof(MV1_FILE_MATERIAL) * b->MaterialNum);
        w->Toons = Place(&c, sizeof(MV1_FILE_MATERIAL_TOON) * b->MaterialNum);
        w->Lights = Place(&c, sizeof(MV1_FILE_LIGHT) * b->LightNum);
        w->Textures = Place(&c, sizeof(MV1_FILE_TEXTURE) * b->TextureNum);
        w->Meshes = Place(&c, sizeof(MV1_FILE_MESH) * b->MeshNum);
        w->SkinBones = Place(&c, sizeof(MV1_FILE_SKIN_BONE) * b->SkinBoneNum);
        w->UseFrames = Place(&c, 8 * static_cast<size_t>(b->SkinBoneUseFrameNum));
        w->Lists = Place(&c, sizeof(MV1_FILE_TRIANGLE_LIST) * b->TriangleListNum);
    }
    // Shapes and their frame links are kept without mesh data too; only the shape meshes and their
    // vertices depend on it.
    if (b->ShapeNum > 0) {
        w->ShapeLinkNum = FramesWithShapes(b);
        w->ShapeHead = Place(&c, sizeof(MV1_FILE_SHAPE_HEAD));
        w->ShapeLinks = Place(&c, sizeof(MV1_FILE_SHAPE_LINK) * w->ShapeLinkNum);
        w->Shapes = Place(&c, sizeof(MV1_FILE_SHAPE) * b->ShapeNum);
        if (w->Mesh) {
            w->ShapeMeshes = Place(&c, sizeof(MV1_FILE_SHAPE_MESH) * b->ShapeMeshNum);
            w->ShapeVertices = Place(&c, sizeof(MV1_FILE_SHAPE_VERTEX) * b->ShapeVertexNum);
        }
    }
    if (HasPhysics(w)) {
        w->PhysicsHead = Place(&c, sizeof(MV1_FILE_PHYSICS_HEAD));
        w->Bodies = Place(&c, sizeof(MV1_FILE_RIGIDBODY) * b->PhysicsRigidBodyNum);
        w->Joints = Place(&c, sizeof(MV1_FILE_JOINT) * b->PhysicsJointNum);
    }
    if (w->Anim) {
        // The animation counts come from AnimBase, which may belong to another model, while the
        // blocks above use the saved model's own counts.
        const MV1_BASE_MODEL* a = w->AnimBase;
        w->KeySets = Place(&c, sizeof(MV1_FILE_KEYSET) * a->AnimKeySetNum);
        w->Anims = Place(&c, sizeof(MV1_FILE_ANIM) * a->AnimNum);
        w->AnimSets = Place(&c, sizeof(MV1_FILE_ANIMSET) * a->AnimSetNum);
    }
    *cursor = c;
}

// Fills the two words each chained record starts with: the offsets of the previous and the next
// record, 0 at the ends. With first 1000, unit 100 and count 3, index 1 gets 1000 and 1200. Record
// types used here must keep those two words at their start.
void Chain(MV1_WRITE* w, uint32_t first, size_t unit, int count, int index)
{
    uint32_t* record = RecordAt<uint32_t>(w, first + static_cast<uint32_t>(unit * index));
    record[0] = index > 0 ? first + static_cast<uint32_t>(unit * (index - 1)) : 0;
    record[1] = index + 1 < count ? first + static_cast<uint32_t>(unit * (index + 1)) : 0;
}

// Converts a mask whose words lie in a table that is copied whole into the image: Fill becomes the
// table's offset plus 4 bytes for each word before the mask's first. A mask without words keeps
// Fill at 0.
MV1_FILE_CHANGE_MASK Mask(const MV1_CHANGE_MASK& m, const uint32_t* table, uint32_t tableAt)
{
    MV1_FILE_CHANGE_MASK out = {m.WordIndex, 0, m.FirstBit, m.WordCount};
    if (m.MaskWords != nullptr) out.Fill = tableAt + static_cast<uint32_t>(m.MaskWords - table) * 4;
    return out;
}

// ---- Vertex streams.

void Copy3(float* out, const VEC3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Maps a value to a 16-bit step above the minimum, rounding down. With minimum -1, width 4 and
// 1000 steps, the value 1 gives 2 * 1000 / 4 = 500. An axis on which all values are equal has
// width 0 and gives 0, which avoids the division.
uint16_t Quantise(float value, float minimum, float width, float steps)
{
    if (width <= 0.0f) return 0;
    float q = (value - minimum) * steps / width;
    // Written as a negation so that a NaN also ends here; converting it, or a value outside the
    // range, to an integer would be undefined.
    if (!(q > 0.0f)) return 0;
    return q >= 65535.0f ? 65535 : static_cast<uint16_t>(q);
}

// Chooses the stream form of a frame. The low two bits give the normal width, 1 for bytes and 2
// for 16-bit words. WriteFrameStream follows these flags and the record stores them, so the two
// cannot disagree.
uint16_t FrameStreamFlags(const MV1_WRITE* w, const MV1_BASE_FRAME* f)
{
    uint16_t flags = w->Normal8 ? 1 : 2;
    if (w->Position16) flags |= MV1_FRAME_POSITION16;
    if (f->SkinBoneNum == 0) flags |= MV1_FRAME_NO_WEIGHTS;
    else if (f->SkinBoneNum > 255) flags |= MV1_FRAME_INDEX16;
    if (!w->Weight8) flags |= MV1_FRAME_WEIGHT16;
    if (f->Flag & 16) flags |= MV1_FRAME_TANGENTS;
    return flags;
}

// Appends the positions, then the bone weights, then the normals of one frame. The caller leaves
// out frames without positions, so the range search below has at least one value to work on.
void WriteFrameStream(MV1_WRITE* w, const MV1_BASE_FRAME* f, uint16_t flags)
{
    BYTES* v = &w->Vertex;
    if (flags & MV1_FRAME_POSITION16) {
        float lo[3] = {1e12f, 1e12f, 1e12f}, hi[3] = {-1e12f, -1e12f, -1e12f};
        for (int p = 0; p < f->PositionNum; p++) {
            const VEC3& q = MV1_FramePosition(f, p)->Position;
            const float c[3] = {q.x, q.y, q.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = c[k] < lo[k] ? c[k] : lo[k];
                hi[k] = c[k] > hi[k] ? c[k] : hi[k];
            }
        }
        // The minimum and the width of each axis go in front of the packed positions, 24 bytes in
        // all, so that the steps can be turned back into coordinates. Ten positions then take 24 +
        // 60 = 84 bytes instead of 120.
        for (int k = 0; k < 3; k++) {
            PutValue(v, lo[k]);
            PutValue(v, hi[k] - lo[k]);
        }
        for (int p = 0; p < f->PositionNum; p++) {
            const VEC3& q = MV1_FramePosition(f, p)->Position;
            const float c[3] = {q.x, q.y, q.z};
            for (int k = 0; k < 3; k++) PutValue(v, Quantise(c[k], lo[k], hi[k] - lo[k], MV1_POSITION_STEPS));
        }
    } else {
        for (int p = 0; p < f->PositionNum; p++) Put(v, &MV1_FramePosition(f, p)->Position, sizeof(VEC3));
    }
    if (!(flags & MV1_FRAME_NO_WEIGHTS)) {
        bool index16 = flags & MV1_FRAME_INDEX16, weight16 = flags & MV1_FRAME_WEIGHT16;
        for (int p = 0; p < f->PositionNum; p++) {
            const MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(MV1_FramePosition(f, p));
            // The list of each position has a variable length: pairs of index and weight, ended by
            // an index of all ones unless all MaxBoneBlendNum entries are used. With room for four
            // bones and two in use, the byte form takes 2 + 2 + 1 = 5 bytes. Nothing but reading
            // in order can find the next position.
            for (int s = 0; s < f->MaxBoneBlendNum; s++) {
                int bone = blend[s].BoneIndex;
                if (index16) PutValue<uint16_t>(v, bone < 0 ? 0xFFFF : static_cast<uint16_t>(bone));
                else PutValue<uint8_t>(v, bone < 0 ? 0xFF : static_cast<uint8_t>(bone));
                // The end mark has no weight behind it, so the loop is left before one is written.
                if (bone < 0) break;
                float scale = weight16 ? 65535.0f : 255.0f;
                float q = blend[s].BoneWeight * scale;
                // Clamped before the conversion so that a weight slightly outside 0 to 1 does not
                // wrap around. A weight of 0.5 in byte form is 127.5 and is stored as 127.
                q = q < 0.0f ? 0.0f : q > scale ? scale : q;
                if (weight16) PutValue<uint16_t>(v, static_cast<uint16_t>(q));
                else PutValue<uint8_t>(v, static_cast<uint8_t>(q));
            }
        }
    }
    // With tangents, nine floats in a row are read from the start of Normal, so the two vectors
    // behind it in the record must follow without a gap.
    int components = (flags & MV1_FRAME_TANGENTS) ? 9 : 3;
    for (int n = 0; n < f->NormalNum; n++) {
        const float* record = &f->Normal[n].Normal.x;
        for (int k = 0; k < components; k++) {
            // A component of 1 becomes 127 and -1 becomes -127, or 32767 and -32767 in the wider
            // form. The components are expected to lie between -1 and 1.
            if ((flags & 3) == 1) PutValue<int8_t>(v, static_cast<int8_t>(record[k] * 127.0f));
            else PutValue<int16_t>(v, static_cast<int16_t>(record[k] * 32767.0f));
        }
    }
    // Makes the next stream start at a multiple of 4 within the vertex block, whatever widths were
    // used here.
    PadTo(v, 4);
}

// Returns a two-bit code, not a byte count: 1, 2 and 3 stand for 1, 2 and 4 bytes. It is chosen
// from the number of elements, so 255 gives code 1, and 256 already gives code 2 although its
// highest index is 255.
int IndexWidthCode(int count)
{
    return count < 256 ? 1 : count < 65536 ? 2 : 3;
}

// Writes the low bytes of the value. The width has to come from a check over the whole set of
// indices, as nothing is tested here; any width other than 1 or 2 gives four bytes.
void PutIndex(BYTES* b, uint32_t value, int bytes)
{
    if (bytes == 1) PutValue<uint8_t>(b, static_cast<uint8_t>(value));
    else if (bytes == 2) PutValue<uint16_t>(b, static_cast<uint16_t>(value));
    else PutValue<uint32_t>(b, value);
}

// Chooses the stream form of a mesh. Its vertices index the positions and normals of the
// containing frame, so the index widths follow the frame's counts and not the mesh's own vertex
// count. The outline flag is set for each mesh because WriteMeshStream writes the bits in each
// case.
uint32_t MeshStreamFlags(const MV1_BASE_MESH* m)
{
    const MV1_BASE_FRAME* f = m->Container;
    uint32_t flags = static_cast<uint32_t>(IndexWidthCode(f->PositionNum)) |
                     static_cast<uint32_t>(IndexWidthCode(f->NormalNum)) << MV1_MESH_NORMAL_INDEX_SHIFT |
                     MV1_MESH_OUTLINE_BITS;
    // Sharing starts as false for a mesh without vertices, since the shared form makes
    // WriteMeshStream read vertex 0.
    bool unitUV = true, shared = m->VertexNum > 0;
    for (int i = 0; i < m->VertexNum; i++) {
        MV1_MESH_VERTEX* vertex = MV1_MeshVertex(m, i);
        const float* uv = MV1_VertexUV(vertex);
        // One coordinate outside 0 to 1 in any set keeps the whole mesh on floats, because the
        // 16-bit form has no room for repeats or negative values. A NaN fails both comparisons and
        // has the same effect.
        for (int k = 0; k < 2 * m->UVSetUnitNum; k++) unitUV = unitUV && uv[k] >= 0.0f && uv[k] <= 1.0f;
        if (i + 1 < m->VertexNum) {
            const MV1_MESH_VERTEX* next = MV1_MeshVertex(m, i + 1);
            // Comparing each vertex with its neighbour is enough to show that all are equal. The 8
            // bytes begin at DiffuseColor and run on into what follows it, the same 8 that are
            // stored for a vertex.
            shared = shared && std::memcmp(vertex->DiffuseColor, next->DiffuseColor, 8) == 0;
        }
    }
    if (unitUV) flags |= MV1_MESH_UV16;
    if (shared) flags |= MV1_MESH_SHARED_COLOURS;
    return flags;
}

// Stores one attribute after another for all vertices, not vertex by vertex: position indices,
// normal indices, colours, texture coordinates, outline bits. Shared colours are the exception, as
// their single copy stands at the very front. The flags must be those MeshStreamFlags returned for
// this mesh.
void WriteMeshStream(MV1_WRITE* w, const MV1_BASE_MESH* m, uint32_t flags)
{
    BYTES* v = &w->Vertex;
    const int widths[4] = {0, 1, 2, 4};
    int n = m->VertexNum;
    if (flags & MV1_MESH_SHARED_COLOURS) Put(v, MV1_MeshVertex(m, 0)->DiffuseColor, 8);
    for (int i = 0; i < n; i++) PutIndex(v, static_cast<uint32_t>(MV1_MeshVertex(m, i)->PositionIndex), widths[flags & 3]);
    for (int i = 0; i < n; i++) {
        PutIndex(v, static_cast<uint32_t>(MV1_MeshVertex(m, i)->NormalIndex), widths[(flags >> MV1_MESH_NORMAL_INDEX_SHIFT) & 3]);
    }
    if (!(flags & MV1_MESH_SHARED_COLOURS)) {
        for (int i = 0; i < n; i++) Put(v, MV1_MeshVertex(m, i)->DiffuseColor, 8);
    }
    for (int i = 0; i < n; i++) {
        const float* uv = MV1_VertexUV(MV1_MeshVertex(m, i));
        for (int k = 0; k < 2 * m->UVSetUnitNum; k++) {
            // The packed form rounds down: 0.5 is 32767.5 and is stored as 32767, while 0 and 1
            // map to 0 and 65535 exactly.
            if (flags & MV1_MESH_UV16) PutValue<uint16_t>(v, static_cast<uint16_t>(uv[k] * 65535.0f));
            else PutValue(v, uv[k]);
        }
    }
    // One bit for each vertex, set when its outline scale is zero or less, lowest bit first. Ten
    // vertices take two bytes, and vertex 9 is bit 1 of the second. The scale itself is not
    // stored.
    for (int i = 0; i < n; i += 8) {
        uint8_t bits = 0;
        for (int k = 0; k < 8 && i + k < n; k++) {
            if (MV1_MeshVertex(m, i + k)->PositionOutlineScale <= 0.0f) bits |= static_cast<uint8_t>(1 << k);
        }
        PutValue(v, bits);
    }
    PadTo(v, 4);
}

// The low two bits give the width of the mesh vertex indices, with 0, 1 and 2 for 1, 2 and 4
// bytes; the mesh flags count from 1 instead. Bit 4 widens the list's own indices from one byte to
// two.
uint16_t ListStreamFlags(const MV1_BASE_TRIANGLE_LIST* l)
{
    uint16_t flags = 0;
    for (int i = 0; i < l->VertexNum; i++) {
        if (l->MeshVertexIndex[i] > 65535) {
            flags = 2;
            break;
        }
        if (l->MeshVertexIndex[i] > 255) flags = 1;
    }
    // This loop comes second because it adds its bit to the width found above, which is assigned
    // and not merged.
    for (int i = 0; i < l->IndexNum; i++) {
        if (l->Index[i] >= 256) {
            flags |= 4;
            break;
        }
    }
    return flags;
}

// Writes the bone part that the vertex type calls for, then the mesh vertex indices, then the
// list's own indices. Both counts are in the record, so the stream holds none for them.
void WriteListStream(MV1_WRITE* w, const MV1_BASE_TRIANGLE_LIST* l, uint16_t flags)
{
    BYTES* v = &w->Vertex;
    // Types 1 and 2 carry the number of bones and the bones themselves, type 3 only its largest
    // bone count, and other types start directly with the indices.
    if (l->VertexType == 1 || l->VertexType == 2) {
        PutValue<uint16_t>(v, static_cast<uint16_t>(l->UseBoneNum));
        for (int i = 0; i < l->UseBoneNum; i++) PutValue<uint16_t>(v, static_cast<uint16_t>(l->UseBone[i]));
    } else if (l->VertexType == 3) {
        PutValue<uint16_t>(v, static_cast<uint16_t>(l->MaxBoneNum));
    }
    const int widths[3] = {1, 2, 4};
    for (int i = 0; i < l->VertexNum; i++) PutIndex(v, static_cast<uint32_t>(l->MeshVertexIndex[i]), widths[flags & 3]);
    for (int i = 0; i < l->IndexNum; i++) PutIndex(v, l->Index[i], (flags & 4) ? 2 : 1);
    PadTo(v, 4);
}

// ---- Records.

void WriteFrames(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    const uint32_t* drawTable = w->Mesh ? b->ChangeDrawMaterialTable : nullptr;
    // Counts the shape links handed out so far; frames without shapes take none, so it falls
    // behind i.
    int link = 0;
    for (int i = 0; i < b->FrameNum; i++) {
        const MV1_BASE_FRAME* bf = &b->Frame[i];
        uint32_t at = w->Frames + sizeof(MV1_FILE_FRAME) * i;
        Chain(w, w->Frames, sizeof(MV1_FILE_FRAME), b->FrameNum, i);
        MV1_FILE_FRAME* f = RecordAt<MV1_FILE_FRAME>(w, at);
        f->Name = AddName(w, bf->NameW);
        f = RecordAt<MV1_FILE_FRAME>(w, at);
        f->Index = i;
        if (w->Mesh) {
            // The table itself is copied into the records by BuildImage, so this offset is final
            // and needs no fix-up.
            f->ChangeDrawMaterialInfo = Mask(bf->ChangeDrawMaterialInfo, drawTable, w->DrawTableAt);
        } else {
            // Without meshes the draw-state runs are rebuilt: the frame and its descendants.
            MV1_CHANGE_MASK rebuilt;
            uint32_t words[64] = {};
            // Frame i owns bit i + 1, and its run takes in the bits of all its descendants, which
            // therefore have to follow it directly in frame order.
            int bit = i + 1, run = 1 + bf->TotalChildNum;
            // Counts the words the run touches, including the part of the first word in front of
            // it. For frame 30 with four descendants, bit is 31 and run is 5, so (31 + 5 + 31) /
            // 32 gives 2 words, though five bits would fit into one.
            uint32_t wordCount = static_cast<uint32_t>((bit % 32 + run + 31) / 32);
            // Runs of up to 64 words are built on the stack and then appended. Longer ones are
            // built in place at the end of the table, and the pointer is taken after Reserve
            // because growth may move the buffer.
            uint32_t* target = wordCount <= 64 ? words : nullptr;
            if (target == nullptr) {
                Reserve(&w->DrawTable, 4 * wordCount);
                target = w->DrawTable.Failed ? nullptr : reinterpret_cast<uint32_t*>(w->DrawTable.Data + w->DrawTable.Size);
            }
            // Taken before the words are counted in, so that it is the start of this run.
            uint32_t fill = static_cast<uint32_t>(w->DrawTable.Size);
            MV1_SetupChangeInfo(&rebuilt, target, bit, run);
            if (target == words) Put(&w->DrawTable, words, 4 * wordCount);
            else if (target != nullptr) w->DrawTable.Size += 4 * wordCount;
            f->ChangeDrawMaterialInfo = MV1_FILE_CHANGE_MASK{rebuilt.WordIndex, fill, rebuilt.FirstBit, rebuilt.WordCount};
            // Fill is the second word of the mask, hence the 4. It is relative to the rebuilt
            // table, whose place in the image is not known yet.
            AddVertexFixup(w, at + offsetof(MV1_FILE_FRAME, ChangeDrawMaterialInfo) + 4);
        }
        f->ChangeMatrixInfo = Mask(bf->ChangeMatrixInfo, b->ChangeMatrixTable, w->MatrixTableAt);
        f->TotalChildNum = bf->TotalChildNum;
        f->Parent = IndexOffset(w->Frames, bf->Parent, b->Frame, sizeof(MV1_FILE_FRAME));
        f->FirstChild = IndexOffset(w->Frames, bf->FirstChild, b->Frame, sizeof(MV1_FILE_FRAME));
        f->LastChild = IndexOffset(w->Frames, bf->LastChild, b->Frame, sizeof(MV1_FILE_FRAME));
        f->PrevSibling = IndexOffset(w->Frames, bf->Prev, b->Frame, sizeof(MV1_FILE_FRAME));
        f->NextSibling = IndexOffset(w->Frames, bf->Next, b->Frame, sizeof(MV1_FILE_FRAME));
        Copy3(f->Translate, bf->Translate);
        Copy3(f->Scale, bf->Scale);
        Copy3(f->Rotate, bf->Rotate);
        f->RotateOrder = bf->RotateOrder;
        std::memcpy(f->Quaternion, &bf->Quaternion, sizeof f->Quaternion);
        // The flag for ignoring the parent's transform is kept as a separate field in memory and
        // becomes bit 1 of the file's flag word.
        f->Flag = static_cast<uint32_t>(bf->Flag) | (bf->IgnoreParentTransform ? 2u : 0u);
        f->SmoothingAngle = bf->SmoothingAngle;
        f->AutoCreateNormal = bf->AutoCreateNormal;
        Copy3(f->PreRotate, bf->PreRotate);
        Copy3(f->PostRotate, bf->PostRotate);
        if (bf->ShapeNum > 0) {
            f->ShapeLink = w->ShapeLinks + sizeof(MV1_FILE_SHAPE_LINK) * link;
            MV1_FILE_SHAPE_LINK* l = RecordAt<MV1_FILE_SHAPE_LINK>(w, f->ShapeLink);
            l->ShapeNum = bf->ShapeNum;
            l->Shape = IndexOffset(w->Shapes, bf->Shape, b->Shape, sizeof(MV1_FILE_SHAPE));
            link++;
        }
        // Everything below belongs to the geometry. Leaving here also keeps vertex offsets out of
        // the fix-up list, which in a save without meshes may hold draw-state offsets only.
        if (!w->Mesh) continue;
        f->TotalMeshNum = bf->TotalMeshNum;
        f->IsSkinMesh = bf->IsSkinMesh;
        f->TriangleNum = bf->TriangleNum;
        f->VertexNum = bf->VertexNum;
        f->MeshNum = bf->MeshNum;
        f->Mesh = bf->MeshNum > 0 ? IndexOffset(w->Meshes, bf->Mesh, b->Mesh, sizeof(MV1_FILE_MESH)) : 0;
        f->DrivenSkinBoneNum = bf->DrivenSkinBoneNum;
        f->DrivenSkinBone = bf->DrivenSkinBoneNum > 0
                                ? IndexOffset(w->SkinBones, bf->DrivenSkinBone, b->SkinBone, sizeof(MV1_FILE_SKIN_BONE))
                                : 0;
        f->SkinBoneNum = bf->SkinBoneNum;
        // The base array holds pointers but the file holds 4-byte offsets, so the position in the
        // array is counted in entries and then multiplied by 4.
        f->SkinBone = bf->SkinBoneNum > 0 ? w->FrameUseSkinBone + static_cast<uint32_t>(bf->SkinBone - b->FrameUseSkinBone) * 4 : 0;
        f->Light = IndexOffset(w->Lights, bf->Light, b->Light, sizeof(MV1_FILE_LIGHT));
        f->MaxBoneBlendNum = static_cast<uint16_t>(bf->MaxBoneBlendNum);
        f->PositionNum = bf->PositionNum;
        f->NormalNum = bf->NormalNum;
        // A frame without positions has no stream: its offset stays at the block's start.
        f->VertexData = bf->PositionNum > 0 ? static_cast<uint32_t>(w->Vertex.Size) : 0;
        // Added for frames without positions too; their 0 then becomes the start of the vertex
        // block.
        AddVertexFixup(w, at + offsetof(MV1_FILE_FRAME, VertexData));
        if (bf->PositionNum == 0) continue;
        f->VertFlag = FrameStreamFlags(w, bf);
        WriteFrameStream(w, bf, f->VertFlag);
    }
}

void WriteShapes(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    // LayOut has placed no shape blocks in this case, so ShapeHead is 0 and writing through it
    // would hit the file header.
    if (b->ShapeNum == 0) return;
    MV1_FILE_SHAPE_HEAD* h = RecordAt<MV1_FILE_SHAPE_HEAD>(w, w->ShapeHead);
    h->FrameLinkNum = w->ShapeLinkNum;
    h->FrameLink = w->ShapeLinks;
    h->ShapeNum = b->ShapeNum;
    h->Shape = w->Shapes;
    // Without mesh data the shape meshes and vertices are not placed, so their counts and offsets
    // are left at 0.
    if (w->Mesh) {
        h->ShapeMeshNum = b->ShapeMeshNum;
        h->ShapeMesh = b->ShapeMeshNum > 0 ? w->ShapeMeshes : 0;
        h->ShapeVertexNum = b->ShapeVertexNum;
        h->ShapeVertex = w->ShapeVertices;
        h->TargetMeshVertexNum = b->ShapeTargetMeshVertexNum;
        h->ShapeVertexUnitSize = sizeof(MV1_FILE_SHAPE_VERTEX);
        for (int t = 0; t < 3; t++) h->TriangleListVertexNum[t] = b->ShapeTriangleListVertexNum[t];
        h->TriangleListPositionSize3 = b->ShapeTriangleListPositionSize3;
    }
    for (int i = 0; i < b->ShapeNum; i++) {
        const MV1_BASE_SHAPE* s = &b->Shape[i];
        uint32_t at = w->Shapes + sizeof(MV1_FILE_SHAPE) * i;
        Chain(w, w->Shapes, sizeof(MV1_FILE_SHAPE), b->ShapeNum, i);
        uint32_t name = AddName(w, s->NameW);
        MV1_FILE_SHAPE* f = RecordAt<MV1_FILE_SHAPE>(w, at);
        f->Name = name;
        f->Index = i;
        f->Container = IndexOffset(w->Frames, s->Container, b->Frame, sizeof(MV1_FILE_FRAME));
        if (!w->Mesh) continue;
        f->MeshNum = s->MeshNum;
        f->Mesh = s->MeshNum > 0 ? IndexOffset(w->ShapeMeshes, s->Mesh, b->ShapeMesh, sizeof(MV1_FILE_SHAPE_MESH)) : 0;
    }
    if (!w->Mesh) return;
    // Shape vertices copied so far, which is also the index of the next free vertex record.
    int written = 0;
    for (int i = 0; i < b->ShapeMeshNum; i++) {
        const MV1_BASE_SHAPE_MESH* m = &b->ShapeMesh[i];
        Chain(w, w->ShapeMeshes, sizeof(MV1_FILE_SHAPE_MESH), b->ShapeMeshNum, i);
        MV1_FILE_SHAPE_MESH* f = RecordAt<MV1_FILE_SHAPE_MESH>(w, w->ShapeMeshes + sizeof(MV1_FILE_SHAPE_MESH) * i);
        f->Index = i;
        f->TargetMesh = IndexOffset(w->Meshes, m->TargetMesh, b->Mesh, sizeof(MV1_FILE_MESH));
        f->VertexNum = m->VertexNum;
        // The shape meshes' vertices follow each other in shape-mesh order, wherever the base keeps them.
        if (m->VertexNum <= 0 || written + m->VertexNum > b->ShapeVertexNum) continue;
        f->Vertex = w->ShapeVertices + static_cast<uint32_t>(sizeof(MV1_FILE_SHAPE_VERTEX) * written);
        // Copied as raw bytes, so a base shape vertex must have the same layout as the file
        // record.
        std::memcpy(RecordAt<uint8_t>(w, f->Vertex), m->Vertex, sizeof(MV1_FILE_SHAPE_VERTEX) * m->VertexNum);
        written += m->VertexNum;
    }
}

// Writes the physics head, then the bodies, then the joints. Bodies refer to frames and joints to
// bodies by record offset; those offsets are known from LayOut, so the order of writing does not
// matter to them.
void WritePhysics(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    if (!HasPhysics(w)) return;
    MV1_FILE_PHYSICS_HEAD* h = RecordAt<MV1_FILE_PHYSICS_HEAD>(w, w->PhysicsHead);
    h->Gravity = b->PhysicsGravity;
    h->RigidBodyNum = b->PhysicsRigidBodyNum;
    h->RigidBody = b->PhysicsRigidBodyNum > 0 ? w->Bodies : 0;
    h->JointNum = b->PhysicsJointNum;
    h->Joint = b->PhysicsJointNum > 0 ? w->Joints : 0;
    for (int i = 0; i < b->PhysicsRigidBodyNum; i++) {
        const MV1_BASE_RIGIDBODY* s = &b->PhysicsRigidBody[i];
        Chain(w, w->Bodies, sizeof(MV1_FILE_RIGIDBODY), b->PhysicsRigidBodyNum, i);
        uint32_t name = AddName(w, s->NameW);
        MV1_FILE_RIGIDBODY* f = RecordAt<MV1_FILE_RIGIDBODY>(w, w->Bodies + sizeof(MV1_FILE_RIGIDBODY) * i);
        f->Name = name;
        f->Index = i;
        f->Frame = IndexOffset(w->Frames, s->TargetFrame, b->Frame, sizeof(MV1_FILE_FRAME));
        f->CollisionGroup = s->CollisionGroup;
        f->CollisionMask = s->CollisionMask;
        f->ShapeType = s->ShapeType;
        Copy3(f->ShapeSize, s->ShapeSize);
        Copy3(f->Position, s->Position);
        Copy3(f->Rotation, s->Rotation);
        f->Mass = s->Mass;
        f->LinearDamping = s->LinearDamping;
        f->AngularDamping = s->AngularDamping;
        f->Restitution = s->Restitution;
        f->Friction = s->Friction;
        f->BodyType = s->BodyType;
        f->AttachedToCenterFrame = s->AttachedToCenterFrame;
    }
    for (int i = 0; i < b->PhysicsJointNum; i++) {
        const MV1_BASE_JOINT* s = &b->PhysicsJoint[i];
        Chain(w, w->Joints, sizeof(MV1_FILE_JOINT), b->PhysicsJointNum, i);
        uint32_t name = AddName(w, s->NameW);
        MV1_FILE_JOINT* f = RecordAt<MV1_FILE_JOINT>(w, w->Joints + sizeof(MV1_FILE_JOINT) * i);
        f->Name = name;
        f->Index = i;
        f->RigidBodyA = IndexOffset(w->Bodies, s->RigidBodyA, b->PhysicsRigidBody, sizeof(MV1_FILE_RIGIDBODY));
        f->RigidBodyB = IndexOffset(w->Bodies, s->RigidBodyB, b->PhysicsRigidBody, sizeof(MV1_FILE_RIGIDBODY));
        // The two arrays are matched by position: entry k here goes to entry k of out. A vector
        // added to or moved in one has to be changed in the other as well.
        const VEC3* vectors[8] = {&s->Position,        &s->Rotation,        &s->LinearLimitMin, &s->LinearLimitMax,
                                  &s->AngularLimitMin, &s->AngularLimitMax, &s->LinearSpring,   &s->AngularSpring};
        float* out[8] = {f->Position,        f->Rotation,        f->LinearLimitMin, f->LinearLimitMax,
                         f->AngularLimitMin, f->AngularLimitMax, f->LinearSpring,   f->AngularSpring};
        for (int k = 0; k < 8; k++) Copy3(out[k], *vectors[k]);
    }
}

// Fills the first count layers, but never more than a record has room for; the rest keep their
// zeros.
void WriteLayers(MV1_FILE_LAYER* out, const MV1_MATERIAL_LAYER* in, int count)
{
    for (int i = 0; i < count && i < MV1_MATERIAL_LAYER_MAX; i++) {
        out[i].Texture = in[i].Texture;
        out[i].BlendType = in[i].BlendType;
    }
}

void Colour4(float* out, const FLOAT_COLOR& c)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Combines two sources under one index: the current parameters of the instance, and from the base
// the name, the type and the normal layers, which are not read from the instance.
void WriteMaterials(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    for (int i = 0; i < b->MaterialNum; i++) {
        const MV1_BASE_MATERIAL* bm = &b->Material[i];
        const MV1_MATERIAL_PARAMS& m = w->Model->Materials[i];
        uint32_t at = w->Materials + sizeof(MV1_FILE_MATERIAL) * i;
        Chain(w, w->Materials, sizeof(MV1_FILE_MATERIAL), b->MaterialNum, i);
        uint32_t name = AddName(w, bm->NameW);
        MV1_FILE_MATERIAL* f = RecordAt<MV1_FILE_MATERIAL>(w, at);
        f->Name = name;
        f->Index = i;
        Colour4(f->Diffuse, m.Diffuse);
        Colour4(f->Ambient, m.Ambient);
        Colour4(f->Specular, m.Specular);
        Colour4(f->Emissive, m.Emissive);
        f->SpecularPower = m.SpecularPower;
        f->DiffuseLayerNum = m.DiffuseLayerNum;
        WriteLayers(f->DiffuseLayer, m.DiffuseLayer, m.DiffuseLayerNum);
        f->SpecularLayerNum = m.SpecularLayerNum;
        WriteLayers(f->SpecularLayer, m.SpecularLayer, m.SpecularLayerNum);
        f->NormalLayerNum = bm->NormalLayerNum;
        WriteLayers(f->NormalLayer, bm->NormalLayer, bm->NormalLayerNum);
        f->UseAlphaTest = m.UseAlphaTest;
        f->AlphaFunc = m.AlphaFunc;
        f->AlphaRef = m.AlphaRef;
        f->BlendMode = m.BlendMode;
        f->BlendParam = m.BlendParam;
        // Each material has its own toon record under the same index, including those that use no
        // toon shading.
        f->Toon = w->Toons + sizeof(MV1_FILE_MATERIAL_TOON) * i;
        MV1_FILE_MATERIAL_TOON* t = RecordAt<MV1_FILE_MATERIAL_TOON>(w, f->Toon);
        t->Type = bm->Type & 0xFFFF;
        t->DiffuseToonTexture = m.DiffuseToonTexture;
        t->SpecularToonTexture = m.SpecularToonTexture;
        t->DiffuseToonBlendType = m.DiffuseToonBlendType;
        t->SpecularToonBlendType = m.SpecularToonBlendType;
        t->OutlineWidth = m.OutlineWidth;
        Colour4(t->OutlineColor, m.OutlineColor);
        t->OutlinePixelWidth = m.OutlinePixelWidth;
        t->HasSphereMap = bm->SphereMapTexture >= 0 ? 1 : 0;
        // Without a sphere map the two fields stay 0, and 0 could be a texture index, so
        // HasSphereMap decides whether they mean anything.
        if (t->HasSphereMap) {
            t->SphereMapBlendType = static_cast<uint8_t>(m.SphereMapBlendType);
            t->SphereMapTexture = static_cast<int16_t>(m.SphereMapTexture);
        }
    }
}

void WriteLights(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    for (int i = 0; i < b->LightNum; i++) {
        const MV1_BASE_LIGHT* l = &b->Light[i];
        Chain(w, w->Lights, sizeof(MV1_FILE_LIGHT), b->LightNum, i);
        uint32_t name = AddName(w, l->NameW);
        MV1_FILE_LIGHT* f = RecordAt<MV1_FILE_LIGHT>(w, w->Lights + sizeof(MV1_FILE_LIGHT) * i);
        f->Name = name;
        f->Index = i;
        f->Type = l->Type;
        f->Param = l->Param;
        Colour4(f->Diffuse, l->Diffuse);
        Colour4(f->Specular, l->Specular);
        Colour4(f->Ambient, l->Ambient);
        f->Range = l->Range;
        f->Falloff = l->Falloff;
        f->Attenuation0 = l->Attenuation0;
        f->Attenuation1 = l->Attenuation1;
        f->Attenuation2 = l->Attenuation2;
        f->Theta = l->Theta;
        f->Phi = l->Phi;
    }
}

// The name comes from the base texture, while paths, addressing, filter and scale come from the
// instance.
void WriteTextures(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    for (int i = 0; i < b->TextureNum; i++) {
        const MV1_INST_TEXTURE& t = w->Model->Textures[i];
        uint32_t at = w->Textures + sizeof(MV1_FILE_TEXTURE) * i;
        Chain(w, w->Textures, sizeof(MV1_FILE_TEXTURE), b->TextureNum, i);
        uint32_t name = AddName(w, b->Texture[i].NameW);
        // A missing path gives 0, which AddName keeps free for this purpose. The paths share the
        // block with the names and are stored in the same way.
        uint32_t colour = t.ColorFilePathW != nullptr ? AddName(w, t.ColorFilePathW, true) : 0;
        uint32_t alpha = t.AlphaFilePathW != nullptr ? AddName(w, t.AlphaFilePathW, true) : 0;
        MV1_FILE_TEXTURE* f = RecordAt<MV1_FILE_TEXTURE>(w, at);
        f->Name = name;
        f->Index = i;
        f->ColorFilePath = colour;
        f->AlphaFilePath = alpha;
        f->BumpMapFlag = t.BumpFlag;
        f->BumpMapPixelDistance = t.BumpDistance;
        f->AddressModeU = t.AddressModeU;
        f->AddressModeV = t.AddressModeV;
        f->FilterMode = t.FilterMode;
        // Bit 0 is the reversed image, bit 1 treats an all-zero alpha channel as opaque, and the
        // bit of value 4 is set for each texture.
        f->Flag = static_cast<uint8_t>((t.ReverseImage ? 1 : 0) | (t.ZeroAlphaBmpOpaque ? 2 : 0) | 4);
        f->ScaleU = t.ScaleU;
        f->ScaleV = t.ScaleV;
    }
}

void WriteMeshes(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    for (int i = 0; i < b->MeshNum; i++) {
        const MV1_BASE_MESH* m = &b->Mesh[i];
        uint32_t at = w->Meshes + sizeof(MV1_FILE_MESH) * i;
        Chain(w, w->Meshes, sizeof(MV1_FILE_MESH), b->MeshNum, i);
        MV1_FILE_MESH* f = RecordAt<MV1_FILE_MESH>(w, at);
        f->Index = i;
        f->Container = IndexOffset(w->Frames, m->Container, b->Frame, sizeof(MV1_FILE_FRAME));
        f->Material = IndexOffset(w->Materials, m->Material, b->Material, sizeof(MV1_FILE_MATERIAL));
        // Only the position of the run is stored; Fill stays 0 here, unlike in a frame's mask.
        f->ChangeInfo = MV1_FILE_CHANGE_MASK{m->ChangeInfo.WordIndex, 0, m->ChangeInfo.FirstBit, m->ChangeInfo.WordCount};
        f->UseVertexDiffuse = m->UseVertexDiffuse;
        f->UseVertexSpecular = m->UseVertexSpecularColor;
        f->NotOneDiffuseAlpha = static_cast<uint8_t>(m->NotOneDiffuseAlpha);
        f->Shape = m->Shape;
        f->TriangleListNum = m->TriangleListNum;
        f->TriangleList = m->TriangleListNum > 0 ? IndexOffset(w->Lists, m->TriangleList, b->TriangleList, sizeof(MV1_FILE_TRIANGLE_LIST)) : 0;
        f->Visible = m->Visible;
        f->BackCulling = m->BackCulling;
        f->UVSetUnitNum = static_cast<uint8_t>(m->UVSetUnitNum);
        f->UVUnitNum = static_cast<uint8_t>(m->UVUnitNum);
        f->VertexNum = m->VertexNum;
        // Counted from the index numbers of the mesh's own lists, three to a triangle: lists with
        // 30 and 12 indices give 10 + 4 = 14.
        int faces = 0;
        for (int k = 0; k < m->TriangleListNum; k++) faces += m->TriangleList[k].IndexNum / 3;
        f->FaceNum = faces;
        // Has to be read before the stream is appended, as Size is the start of the stream only
        // until then.
        f->VertexData = static_cast<uint32_t>(w->Vertex.Size);
        AddVertexFixup(w, at + offsetof(MV1_FILE_MESH, VertexData));
        f->VertFlag = MeshStreamFlags(m);
        WriteMeshStream(w, m, f->VertFlag);
    }
}

// Writes the frames' bone table, the bones and the triangle lists. It runs after WriteMeshes, so
// the list streams lie behind the frame and mesh streams in the vertex block.
void WriteSkinBonesAndLists(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    for (int i = 0; i < b->FrameUseSkinBoneNum; i++) {
        *RecordAt<uint32_t>(w, w->FrameUseSkinBone + 4 * i) =
            IndexOffset(w->SkinBones, b->FrameUseSkinBone[i], b->SkinBone, sizeof(MV1_FILE_SKIN_BONE));
    }
    // The entries go into the file unchanged, 8 bytes each, which ties their layout in memory to
    // the file format.
    if (b->SkinBoneUseFrameNum > 0) std::memcpy(RecordAt<uint8_t>(w, w->UseFrames), b->SkinBoneUseFrame, 8 * static_cast<size_t>(b->SkinBoneUseFrameNum));
    for (int i = 0; i < b->SkinBoneNum; i++) {
        const MV1_BASE_SKIN_BONE* s = &b->SkinBone[i];
        Chain(w, w->SkinBones, sizeof(MV1_FILE_SKIN_BONE), b->SkinBoneNum, i);
        MV1_FILE_SKIN_BONE* f = RecordAt<MV1_FILE_SKIN_BONE>(w, w->SkinBones + sizeof(MV1_FILE_SKIN_BONE) * i);
        f->Index = i;
        f->BoneFrame = s->BoneFrame;
        std::memcpy(f->ModelLocalMatrix, &s->ModelLocalMatrix, sizeof f->ModelLocalMatrix);
        f->ModelLocalMatrixIsTranslateOnly = s->ModelLocalMatrixIsTranslateOnly;
        f->UseFrameNum = s->UseFrameNum;
        // Converts the place in the base's array of 8-byte entries into an offset within the
        // copied block; a bone that no frame uses gets 0.
        f->UseFrame = s->UseFrame != nullptr && s->UseFrameNum > 0 ? w->UseFrames + static_cast<uint32_t>(s->UseFrame - b->SkinBoneUseFrame) * 8 : 0;
    }
    for (int i = 0; i < b->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST* l = &b->TriangleList[i];
        uint32_t at = w->Lists + sizeof(MV1_FILE_TRIANGLE_LIST) * i;
        Chain(w, w->Lists, sizeof(MV1_FILE_TRIANGLE_LIST), b->TriangleListNum, i);
        MV1_FILE_TRIANGLE_LIST* f = RecordAt<MV1_FILE_TRIANGLE_LIST>(w, at);
        f->Index = i;
        f->Container = IndexOffset(w->Meshes, l->Container, b->Mesh, sizeof(MV1_FILE_MESH));
        f->VertexType = l->VertexType;
        // The record has 16 bits for this count, so a list must not have more than 65535 vertices.
        f->VertexNum = static_cast<uint16_t>(l->VertexNum);
        f->IndexNum = l->IndexNum;
        f->VertFlag = ListStreamFlags(l);
        f->VertexData = static_cast<uint32_t>(w->Vertex.Size);
        AddVertexFixup(w, at + offsetof(MV1_FILE_TRIANGLE_LIST, VertexData));
        WriteListStream(w, l, f->VertFlag);
    }
}

// ---- Keys.

bool Near(float a, float b)
{
    // An absolute tolerance, meant for values close to 0, and both callers compare with 0. For a
    // large b the tolerance would vanish in float rounding: around 100, neighbouring floats are
    // already more than 1e-6 apart.
    return a > b - 1e-6f && a < b + 1e-6f;
}

// A start or step: nothing, a u16 for a whole number up to 65535, else a float.
uint16_t PackEvenTime(BYTES* b, float value, uint16_t zeroFlag, uint16_t wordFlag)
{
    // A zero is dropped only if the caller has a flag for it. Steps pass 0 here, so a step of 0 is
    // written as a 16-bit zero.
    if (zeroFlag != 0 && Near(value, 0.0f)) return zeroFlag;
    float whole = std::trunc(value);
    // A start of 30 takes two bytes and 0.5 takes four. The fraction is measured from the
    // truncated value, so a number just below a whole one, such as 0.9999999, stays a float.
    if (Near(value - whole, 0.0f) && value >= 0.0f && value <= 65535.0f) {
        PutValue<uint16_t>(b, static_cast<uint16_t>(whole));
        return wordFlag;
    }
    PutValue(b, value);
    return 0;
}

// Offset and step codes for values from lo to hi; false when they cannot carry them.
bool QuantCodes(float lo, float hi, uint8_t* base, uint8_t* scale, float* offset, float* step)
{
    *base = MV1_EncodePow10Byte(lo);
    // The offset is read back from its byte because the code is coarse. If it came back above lo,
    // the lowest values would lie below the first step, so the packed form is given up.
    if (!MV1_DecodePow10Byte(*base, offset) || *offset > lo) return false;
    // Measured from the decoded offset and not from lo: if 1.5 came back as 1, values up to 11
    // need a range of 10 and not 9.5.
    float range = hi - *offset;
    // Keeps the step from becoming zero when all values are practically equal to the offset.
    if (range < 1e-8f) range = 1.0f;
    *scale = MV1_EncodeDigitPow10Byte(range / MV1_POSITION_STEPS);
    // These two codes are treated as unable to carry a step. Zero would matter most, since
    // QuantStep divides by the step.
    if (*scale == 0xFF || *scale == 0) return false;
    *step = MV1_DecodeDigitPow10Byte(*scale);
    // The step is rounded by its code as well, so it is checked that the highest of the 65536
    // positions still reaches hi; otherwise the top values would be cut off.
    return *step * 65535.0f >= hi - *offset;
}

// Rounds down to a whole step: with offset 1 and step 0.5, the value 3.2 is 4.4 steps, stored as
// 4, and reads back as 3. The clamps catch rounding at both ends of the range.
uint16_t QuantStep(float v, float offset, float step)
{
    float q = (v - offset) / step;
    return q <= 0.0f ? 0 : q >= 65535.0f ? 65535 : static_cast<uint16_t>(q);
}

// Writes the key times and adds the flags that tell their form. Time type 0 has evenly spaced keys
// and stores just a start and a step, in this order; the other types store a time for each key,
// either packed or as floats.
void WriteTimes(MV1_WRITE* w, const MV1_BASE_KEYSET* k, uint16_t* flag)
{
    BYTES* b = &w->Keys;
    if (k->TimeType == 0) {
        *flag |= MV1_KEY_EVEN;
        *flag |= PackEvenTime(b, k->StartTime, MV1_KEY_START_ZERO, MV1_KEY_START16);
        *flag |= PackEvenTime(b, k->UnitTime, 0, MV1_KEY_STEP16);
        return;
    }
    // Packing costs two code bytes and saves two bytes for each key, so a single key would gain
    // nothing. A hundred keys take 202 bytes instead of 400.
    if (w->KeyCompress && k->Num > 1) {
        float lo = 1e12f, hi = -1e12f;
        for (int i = 0; i < k->Num; i++) {
            lo = k->KeyTime[i] < lo ? k->KeyTime[i] : lo;
            hi = k->KeyTime[i] > hi ? k->KeyTime[i] : hi;
        }
        uint8_t base, scale;
        float offset, step;
        // On failure nothing has been appended and no flag is set yet, so the plain floats below
        // can still be written.
        if (QuantCodes(lo, hi, &base, &scale, &offset, &step)) {
            *flag |= MV1_KEY_TIME16;
            PutValue(b, base);
            PutValue(b, scale);
            for (int i = 0; i < k->Num; i++) PutValue(b, QuantStep(k->KeyTime[i], offset, step));
            return;
        }
    }
    Put(b, k->KeyTime, sizeof(float) * k->Num);
}

// The angle form a one-float rotation key set fits: 1 for [-pi, pi], 2 for [0, 2 pi], 0 none.
int AngleForm(const MV1_BASE_KEYSET* k)
{
    // A key set of any other kind may hold several floats for a key or values that are not angles,
    // so it goes through the general form.
    if (k->Type != 5 || k->DataType > 3) return 0;
    bool signedRange = true, positive = true;
    const float* v = static_cast<const float*>(k->KeyData);
    for (int i = 0; i < k->Num; i++) {
        signedRange = signedRange && v[i] >= -MATH_PI && v[i] <= MATH_PI;
        // Compared in double because the float nearest to 2 pi lies slightly above it and would
        // pass a float comparison.
        positive = positive && v[i] >= 0.0 && static_cast<double>(v[i]) <= 2 * MATH_PI_D;
    }
    // A set that fits both forms, with all angles between 0 and pi, takes the positive one.
    return positive ? 2 : signedRange ? 1 : 0;
}

// Writes the key values and sets the flags for their form. Three forms are tried in turn: fixed
// angle steps, steps with an offset and scale of their own, and plain floats. With compression off
// only the last is used.
void WriteValues(MV1_WRITE* w, const MV1_BASE_KEYSET* k, uint16_t* flag)
{
    BYTES* b = &w->Keys;
    int stored = MV1_KeyStoredFloats(k->Type), floats = MV1_KeyValueFloats(k->Type);
    const float* v = static_cast<const float*>(k->KeyData);
    // Some types keep no values, and an empty set has none either; in both cases the stream ends
    // after the times.
    if (stored == 0 || k->Num == 0) return;
    int angle = w->KeyCompress ? AngleForm(k) : 0;
    if (angle != 0) {
        *flag |= MV1_KEY_VALUE16 | (angle == 1 ? MV1_KEY_ANGLE_SIGNED : MV1_KEY_ANGLE_POSITIVE);
        for (int i = 0; i < k->Num; i++) {
            // The signed form is moved up by pi so that both forms share one scale, with 65535
            // steps for a full turn. In the signed form an angle of 0 is half a turn, 32767.5
            // steps, and is stored as 32767.
            float shifted = angle == 1 ? v[i] + MATH_PI : v[i];
            float q = shifted * 65535.0f / MATH_TWO_PI;
            uint16_t code = q <= 0.0f ? 0 : q >= 65535.0f ? 65535 : static_cast<uint16_t>(q);
            // The code is decoded again as a check. If the result is more than half a radian too
            // high or too low, the code is set to the lowest or the highest step.
            float decoded = code * MATH_TWO_PI / 65535.0f - (angle == 1 ? MATH_PI : 0.0f);
            if (v[i] - decoded < -0.5f) code = 0;
            else if (v[i] - decoded > 0.5f) code = 65535;
            PutValue(b, code);
        }
        return;
    }
    if (w->KeyCompress && k->Num > 1 && k->Type != 2) {
        float lo = 1e12f, hi = -1e12f;
        // One offset and one step serve all components of all keys, so a component with a wide
        // range makes the others coarser too. Fifty keys of three floats take 2 + 300 bytes
        // instead of 600.
        for (int i = 0; i < k->Num * floats; i++) {
            lo = v[i] < lo ? v[i] : lo;
            hi = v[i] > hi ? v[i] : hi;
        }
        uint8_t base, scale;
        float offset, step;
        if (QuantCodes(lo, hi, &base, &scale, &offset, &step)) {
            *flag |= MV1_KEY_VALUE16;
            PutValue(b, base);
            PutValue(b, scale);
            for (int i = 0; i < k->Num * floats; i++) PutValue(b, QuantStep(v[i], offset, step));
            return;
        }
    }
    Put(b, v, sizeof(float) * static_cast<size_t>(k->Num) * floats);
}

// Appends one key stream and fills its record. The order is fixed: shape index for data type 18,
// key count, times, values. Each part may be shortened or left out, and only the flag tells which,
// so the stream cannot be read without it.
void WriteKeySet(MV1_WRITE* w, const MV1_BASE_KEYSET* k, MV1_FILE_KEYSET* f)
{
    BYTES* b = &w->Keys;
    f->Type = k->Type;
    f->DataType = k->DataType;
    // Relative to the key block for now; BuildImage adds the block's start to each key set in a
    // loop of its own.
    f->KeyData = static_cast<uint32_t>(b->Size);
    uint16_t flag = 0;
    if (k->DataType == 18) PutValue<uint16_t>(b, static_cast<uint16_t>(k->TargetShapeIndex));
    // One key is stored bare only when it reads back exactly: start 1, step 1.
    bool one = k->Num == 1 && k->TimeType == 0 && k->StartTime == 1.0f && k->UnitTime == 1.0f;
    uint8_t timeType = k->TimeType;
    if (one) {
        // No count, start or step is written in this case; the value follows at once.
        flag |= MV1_KEY_ONE;
    } else {
        // The count takes one, two or four bytes; the four-byte form has no flag, so neither bit
        // set means four bytes.
        if (k->Num < 256) {
            flag |= MV1_KEY_COUNT8;
            PutValue<uint8_t>(b, static_cast<uint8_t>(k->Num));
        } else if (k->Num < 65536) {
            flag |= MV1_KEY_COUNT16;
            PutValue<uint16_t>(b, static_cast<uint16_t>(k->Num));
        } else {
            PutValue<uint32_t>(b, static_cast<uint32_t>(k->Num));
        }
        WriteTimes(w, k, &flag);
    }
    WriteValues(w, k, &flag);
    PadTo(b, 4);
    // Stored last, because WriteTimes and WriteValues add their bits on the way.
    f->Flag = flag;
    w->KeyDataSize += MV1_KeySetBytes(k->Type, one ? 0 : timeType, k->Num);
}

// The frame of the saved model that an animation of the attached set drives; -1 when none.
int AttachedTarget(const MV1_INST_MODEL* model, int slot, const MV1_BASE_ANIM* anim)
{
    // The table has one row for each frame with AttachedAnimSlotCount slots in it: with 4 slots,
    // frame 2 and slot 1 are entry 9. The result is valid only while the set is attached to that
    // slot.
    for (int f = 0; f < model->Base->FrameNum; f++) {
        const MV1_ATTACH_FRAME_SLOT* s = &model->AttachedAnimFrameTable[static_cast<size_t>(f) * model->AttachedAnimSlotCount + slot];
        if (s->Used && s->State != nullptr && s->State->BaseAnim == anim) return f;
    }
    return -1;
}

// Writes the key sets, then each animation set with its animations. False means that the save has
// to stop, with the reason in Result.
bool WriteAnimations(MV1_WRITE* w)
{
    if (!w->Anim) return true;
    const MV1_BASE_MODEL* a = w->AnimBase;
    for (int i = 0; i < a->AnimKeySetNum; i++) {
        WriteKeySet(w, &a->AnimKeySet[i], RecordAt<MV1_FILE_KEYSET>(w, w->KeySets + sizeof(MV1_FILE_KEYSET) * i));
    }
    for (int s = 0; s < a->AnimSetNum; s++) {
        const MV1_BASE_ANIMSET* set = &a->AnimSet[s];
        Chain(w, w->AnimSets, sizeof(MV1_FILE_ANIMSET), a->AnimSetNum, s);
        uint32_t name = AddName(w, set->NameW);
        MV1_FILE_ANIMSET* f = RecordAt<MV1_FILE_ANIMSET>(w, w->AnimSets + sizeof(MV1_FILE_ANIMSET) * s);
        f->Name = name;
        f->Index = s;
        f->MaxTime = set->MaxTime;
        f->AnimNum = set->AnimNum;
        f->Anim = set->AnimNum > 0 ? IndexOffset(w->Anims, set->Anim, a->Anim, sizeof(MV1_FILE_ANIM)) : 0;
        // Three separate switches of the set, packed into bits 0, 1 and 2.
        f->Flag = (set->OptionWord1 ? 1u : 0u) | (set->KeySplitDisable ? 2u : 0u) | (set->OptionWord3 ? 4u : 0u);
        int slot = -1;
        if (w->AnimModel != nullptr) {
            // Animations of another model carry frame numbers of that model. Attaching the set for
            // a moment lets the model code match the frames, and the numbers for the saved model
            // are then read from the attachment. The slot is given back on both ways out.
            slot = MV1AttachAnimSet(w->ModelHandle, s, w->AnimModelHandle, w->AnimNameCheck);
            if (slot < 0) {
                w->Result = -1;
                return false;
            }
        }
        for (int k = 0; k < set->AnimNum; k++) {
            const MV1_BASE_ANIM* anim = &set->Anim[k];
            // The place in the array shared by all sets, not the place within this set: if a set's
            // animations begin at entry 10, its third one is record 12.
            int index = static_cast<int>(anim - a->Anim);
            MV1_FILE_ANIM* fa = RecordAt<MV1_FILE_ANIM>(w, w->Anims + sizeof(MV1_FILE_ANIM) * index);
            fa->Index = index;
            fa->AnimSet = w->AnimSets + sizeof(MV1_FILE_ANIMSET) * s;
            fa->TargetFrameIndex = anim->TargetFrameIndex;
            if (slot >= 0) {
                fa->TargetFrameIndex = AttachedTarget(w->Model, slot, anim);
                // The search may find no frame for an animation. The save is then given up with
                // -2, after detaching, so that the model is not left with the extra set.
                if (fa->TargetFrameIndex < 0) {
                    MV1DetachAnimSet(w->ModelHandle, slot);
                    w->Result = -2;
                    return false;
                }
            }
            fa->MaxTime = anim->MaxTime;
            fa->RotateOrder = anim->RotateOrder;
            fa->KeySetNum = anim->KeySetNum;
            fa->KeySet = anim->KeySetNum > 0 ? IndexOffset(w->KeySets, anim->KeySet, a->AnimKeySet, sizeof(MV1_FILE_KEYSET)) : 0;
        }
        if (slot >= 0) MV1DetachAnimSet(w->ModelHandle, slot);
    }
    return true;
}

// ---- The header and the whole image.

void WriteHead(MV1_WRITE* w, uint32_t names, uint32_t vertex, uint32_t drawTable, uint32_t keys)
{
    // Filled last, when the block offsets and buffer sizes are final. The pointer is taken after
    // the last append to the image, which may have moved it.
    const MV1_BASE_MODEL* b = w->Base;
    MV1_FILE_HEAD* h = RecordAt<MV1_FILE_HEAD>(w, 0);
    std::memcpy(h->Magic, MV1_FILE_MAGIC, 4);
    h->ModelValue = b->ModelValue;
    h->ChangeDrawTable = w->Mesh ? w->DrawTableAt : drawTable;
    // The size has to belong to the table chosen in the line before: the base's own table with
    // meshes, the rebuilt one without.
    h->ChangeDrawTableSize = w->Mesh ? b->ChangeDrawMaterialTableSize : static_cast<int32_t>(w->DrawTable.Size);
    h->ChangeMatrixTable = w->MatrixTableAt;
    h->ChangeMatrixTableSize = b->ChangeMatrixTableSize;
    h->FrameNum = b->FrameNum;
    h->Frame = b->FrameNum > 0 ? w->Frames : 0;
    h->TopFrameNum = b->TopFrameNum;
    h->FirstTopFrame = IndexOffset(w->Frames, b->FirstTopFrame, b->Frame, sizeof(MV1_FILE_FRAME));
    h->LastTopFrame = IndexOffset(w->Frames, b->LastTopFrame, b->Frame, sizeof(MV1_FILE_FRAME));
    h->String = names;
    // Includes the padding that BuildImage adds at the end of the names.
    h->StringSize = static_cast<int32_t>(w->Names.Size);
    h->Shape = b->ShapeNum > 0 ? w->ShapeHead : 0;
    h->Physics = HasPhysics(w) ? w->PhysicsHead : 0;
    h->DrawInMaterialOrder = static_cast<uint8_t>(b->MaterialNumberOrderFlag);
    h->NameIsUTF8 = 1;
    if (w->Mesh) {
        h->FrameUseSkinBoneNum = b->FrameUseSkinBoneNum;
        h->FrameUseSkinBone = w->FrameUseSkinBone;
        h->MaterialNum = b->MaterialNum;
        h->Material = b->MaterialNum > 0 ? w->Materials : 0;
        h->TextureNum = b->TextureNum;
        h->Texture = b->TextureNum > 0 ? w->Textures : 0;
        h->MeshNum = b->MeshNum;
        h->Mesh = b->MeshNum > 0 ? w->Meshes : 0;
        h->LightNum = b->LightNum;
        h->Light = b->LightNum > 0 ? w->Lights : 0;
        h->SkinBoneNum = b->SkinBoneNum;
        h->SkinBone = b->SkinBoneNum > 0 ? w->SkinBones : 0;
        h->SkinBoneUseFrameNum = b->SkinBoneUseFrameNum;
        h->SkinBoneUseFrame = w->UseFrames;
        h->TriangleListNum = b->TriangleListNum;
        h->TriangleList = b->TriangleListNum > 0 ? w->Lists : 0;
        h->VertexData = vertex;
        h->VertexDataSize = static_cast<int32_t>(w->Vertex.Size);
        for (int t = 0; t < 3; t++) h->TriangleListPositionNum[t] = b->TriangleListPositionNum[t];
        h->TriangleListPositionSize3 = b->TriangleListPositionSize3;
        // Totals of the data in unpacked form, summed in 64 bits and narrowed when stored. They do
        // not describe the packed streams, whose size is VertexDataSize.
        int64_t positions = 0, normals = 0, vertexBytes = 0, faces = 0;
        for (int i = 0; i < b->FrameNum; i++) {
            // A position takes 12 bytes and each possible bone weight 8 more, used or not: 100
            // positions with up to 4 bones count as 100 * 44 = 4400 bytes.
            positions += static_cast<int64_t>(b->Frame[i].PositionNum) * (12 + 8 * b->Frame[i].MaxBoneBlendNum);
            normals += b->Frame[i].NormalNum;
        }
        // A vertex counts 20 bytes and 8 for each texture coordinate set, so 28 with a single set.
        for (int i = 0; i < b->MeshNum; i++) vertexBytes += static_cast<int64_t>(b->Mesh[i].VertexNum) * (20 + 8 * b->Mesh[i].UVSetUnitNum);
        int64_t indices = 0, listVertices = 0;
        for (int i = 0; i < b->TriangleListNum; i++) {
            indices += b->TriangleList[i].IndexNum;
            listVertices += b->TriangleList[i].VertexNum;
        }
        faces = indices / 3;
        h->MeshPositionSize = static_cast<int32_t>(positions);
        h->MeshNormalNum = static_cast<int32_t>(normals);
        h->MeshVertexSize = static_cast<int32_t>(vertexBytes);
        h->MeshFaceNum = static_cast<int32_t>(faces);
        h->TriangleListMeshVertexIndexNum = static_cast<int32_t>(listVertices);
        h->IndexNum = static_cast<int32_t>(indices);
        h->TriangleNum = static_cast<int32_t>(faces);
        h->TriangleListVertexNum = static_cast<int32_t>(listVertices);
    }
    if (w->Anim) {
        const MV1_BASE_MODEL* a = w->AnimBase;
        // The first size is that of the keys once unpacked, the second that of the block as it
        // stands in the image.
        h->KeyDataSize = static_cast<int32_t>(w->KeyDataSize);
        h->PackedKeyDataSize = static_cast<int32_t>(w->Keys.Size);
        h->PackedKeyData = keys;
        h->AnimKeySetNum = a->AnimKeySetNum;
        h->AnimKeySetUnitSize = sizeof(MV1_FILE_KEYSET);
        h->AnimKeySet = a->AnimKeySetNum > 0 ? w->KeySets : 0;
        h->AnimNum = a->AnimNum;
        h->AnimUnitSize = sizeof(MV1_FILE_ANIM);
        h->Anim = a->AnimNum > 0 ? w->Anims : 0;
        h->AnimSetNum = a->AnimSetNum;
        h->AnimSet = a->AnimSetNum > 0 ? w->AnimSets : 0;
    }
}

// Adds to a 32-bit field at a byte offset in the image. Copying the value out and back needs
// neither the record's type nor an aligned address.
void AddAt(MV1_WRITE* w, uint32_t field, uint32_t amount)
{
    uint32_t value;
    std::memcpy(&value, w->Image.Data + field, sizeof value);
    value += amount;
    std::memcpy(w->Image.Data + field, &value, sizeof value);
}

// Records, then names, the vertex block, the rebuilt table and the key block behind them.
bool BuildImage(MV1_WRITE* w)
{
    const MV1_BASE_MODEL* b = w->Base;
    uint32_t records = 0;
    LayOut(w, &records);
    // This gives the records zeroed memory, so fields no writer touches are 0. It is also the only
    // reservation until the records are done, which keeps the record pointers valid.
    if (!Reserve(&w->Image, records)) return false;
    // Counts the records as used, so that the blocks appended later land behind them.
    w->Image.Size = records;
    if (w->Mesh) std::memcpy(w->Image.Data + w->DrawTableAt, b->ChangeDrawMaterialTable, static_cast<size_t>(b->ChangeDrawMaterialTableSize));
    std::memcpy(w->Image.Data + w->MatrixTableAt, b->ChangeMatrixTable, static_cast<size_t>(b->ChangeMatrixTableSize));
    // Frames, meshes and triangle lists add one fix-up each at most, so this is more than enough;
    // the extra entry keeps the request above zero when there are none.
    w->VertexFixups = static_cast<uint32_t*>(
        Memory_Alloc(sizeof(uint32_t) * (static_cast<size_t>(b->FrameNum) * 2 + b->MeshNum + b->TriangleListNum + 1), HV_HERE));
    if (w->VertexFixups == nullptr) return false;
    // The order of these calls sets the order of the streams and names in their blocks. The record
    // offsets they exchange are already fixed by LayOut.
    WriteFrames(w);
    WriteShapes(w);
    if (w->Mesh) {
        WritePhysics(w);
        WriteMaterials(w);
        WriteLights(w);
        WriteTextures(w);
        WriteMeshes(w);
        WriteSkinBonesAndLists(w);
    }
    if (!WriteAnimations(w)) return false;
    PadTo(&w->Names, 16);
    // Each block starts where the image ends at that moment, so the offset has to be read before
    // the block is appended.
    uint32_t names = static_cast<uint32_t>(w->Image.Size);
    Put(&w->Image, w->Names.Data, w->Names.Size);
    uint32_t vertex = w->Mesh ? static_cast<uint32_t>(w->Image.Size) : 0;
    if (w->Mesh) Put(&w->Image, w->Vertex.Data, w->Vertex.Size);
    uint32_t drawTable = w->Mesh ? 0 : static_cast<uint32_t>(w->Image.Size);
    if (!w->Mesh) Put(&w->Image, w->DrawTable.Data, w->DrawTable.Size);
    uint32_t keys = static_cast<uint32_t>(w->Image.Size);
    if (w->Anim) Put(&w->Image, w->Keys.Data, w->Keys.Size);
    // Earlier failures only left marks, so this test has to come before the offsets are adjusted
    // and the header is written.
    if (w->Image.Failed || w->Names.Failed || w->Vertex.Failed || w->Keys.Failed || w->DrawTable.Failed) return false;
    // The header stores sizes as signed 32-bit numbers, so an image close to 2 GB is refused.
    if (w->Image.Size > 0x7FFFFFF0u) return false;
    // One amount serves the whole list: with meshes it holds only vertex offsets, without them
    // only offsets into the rebuilt table.
    uint32_t moved = w->Mesh ? vertex : drawTable;
    for (int i = 0; i < w->VertexFixupNum; i++) AddAt(w, w->VertexFixups[i], moved);
    for (int i = 0; w->Anim && i < w->AnimBase->AnimKeySetNum; i++) {
        AddAt(w, w->KeySets + sizeof(MV1_FILE_KEYSET) * i + offsetof(MV1_FILE_KEYSET, KeyData), keys);
    }
    WriteHead(w, names, vertex, drawTable, keys);
    return true;
}

// Compresses the image and writes it out. The first four bytes, the magic, stay uncompressed at
// the front, and everything after them is packed as one piece. Returns 0 on success and -1
// otherwise.
int WriteFile(const wchar_t* path, const MV1_WRITE* w)
{
    // The first run has no output buffer and only gives the size to allocate; the second one does
    // the packing.
    uint32_t packedSize = Archive_EncodeLZ(w->Image.Data + 4, static_cast<uint32_t>(w->Image.Size - 4), nullptr);
    if (packedSize == 0) return -1;
    uint8_t* file = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(packedSize) + 4, HV_HERE));
    if (file == nullptr) return -1;
    std::memcpy(file, MV1_FILE_MAGIC, 4);
    uint32_t packed = Archive_EncodeLZ(w->Image.Data + 4, static_cast<uint32_t>(w->Image.Size - 4), file + 4);
    int result = -1;
    // The file is created only after packing has given the expected size, so a failure up to here
    // does not touch the path.
    if (packed == packedSize) {
        HANDLE handle = File_CreateWriteFileW(path);
        if (handle != nullptr) {
            uint64_t written = 0;
            result = File_WriteData(handle, file, static_cast<uint64_t>(packed) + 4, &written) == 0 ? 0 : -1;
            File_CloseWriteFile(handle);
        }
    }
    Memory_Free(file);
    return result;
}

// Releases the buffers after a finished save as well as after one that stopped early. The state
// structure itself is left to the caller.
void FreeWrite(MV1_WRITE* w)
{
    Memory_Free(w->Image.Data);
    Memory_Free(w->Names.Data);
    Memory_Free(w->Vertex.Data);
    Memory_Free(w->Keys.Data);
    Memory_Free(w->DrawTable.Data);
    Memory_Free(w->VertexFixups);
}

} // namespace

// Returns 0 when the file is written, -1 on a general failure and -2 when an animation of the
// other model finds no frame in this one. The last four arguments only choose how compactly data
// is stored.
int MV1WriteMV1FileW(int modelHandle, const wchar_t* fileName, int saveType, int animModelHandle, int animNameCheck,
                     int normal8Bit, int position16Bit, int weight8Bit, int keyCompress)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(modelHandle);
    if (model == nullptr || model->Base == nullptr || fileName == nullptr) return -1;
    // A negative handle means that the model's own animations are saved, and a null answer has the
    // same effect.
    MV1_INST_MODEL* animModel = animModelHandle >= 0 ? MV1_CheckModelHandle(animModelHandle) : nullptr;
    MV1GetModelBounds(modelHandle, nullptr, nullptr, 0);
    // The zeroed memory is needed, not just tidy: the buffers must start with no data, size or
    // capacity, and unused offsets must be 0.
    MV1_WRITE* w = static_cast<MV1_WRITE*>(Memory_AllocZero(sizeof(MV1_WRITE), HV_HERE));
    if (w == nullptr) return -1;
    w->Model = model;
    w->Base = model->Base;
    w->AnimModel = animModel;
    w->AnimBase = animModel != nullptr ? animModel->Base : model->Base;
    w->ModelHandle = modelHandle;
    w->AnimModelHandle = animModel != nullptr ? animModelHandle : -1;
    w->AnimNameCheck = animNameCheck;
    // Bit 0 of saveType asks for the meshes and bit 1 for the animations, so 3 saves both.
    w->Mesh = (saveType & 1) != 0;
    w->Anim = (saveType & 2) != 0;
    w->Normal8 = normal8Bit != 0;
    w->Position16 = position16Bit != 0;
    w->Weight8 = weight8Bit != 0;
    w->KeyCompress = keyCompress != 0;
    w->Result = -1;
    // Result counts only when the image could not be built; once it exists, the outcome of writing
    // the file is returned.
    int result = BuildImage(w) ? WriteFile(fileName, w) : w->Result;
    FreeWrite(w);
    Memory_Free(w);
    return result;
}

// Converts the file name and passes the other arguments on unchanged; the return value is that of
// the wide version.
int MV1WriteMV1File(int modelHandle, const char* fileName, int saveType, int animModelHandle, int animNameCheck,
                    int normal8Bit, int position16Bit, int weight8Bit, int keyCompress)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* wide) {
        return MV1WriteMV1FileW(modelHandle, wide, saveType, animModelHandle, animNameCheck, normal8Bit, position16Bit,
                                weight8Bit, keyCompress);
    });
}

// The same for a name given with its length.
int MV1WriteMV1FileLen(int modelHandle, const char* fileName, size_t fileNameLength, int saveType, int animModelHandle,
                       int animNameCheck, int normal8Bit, int position16Bit, int weight8Bit, int keyCompress)
{
    return CharCode_CallWithWideLen(fileName, fileNameLength, [&](const wchar_t* wide) {
        return MV1WriteMV1FileW(modelHandle, wide, saveType, animModelHandle, animNameCheck, normal8Bit, position16Bit,
                                weight8Bit, keyCompress);
    });
}

} // namespace Harvo

// MV1 files: unpacking an image and checking it before anything is built from
// it (the reader checks the vertex streams as it decodes them). Every record chain is walked at most its count of steps,
// every reference must name a record of its kind, every stream is read
// through a bounded cursor and every index in it is checked against what it
// indexes; the totals the reader sizes its blocks by must hold what the
// records take. No state.
// Calls: HvArchiveLZ, HvModelMV1Codes.
#include "HvModelMV1.h"

#include "HvArchive_.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvMath.h"

#include <cstring>
#include <emmintrin.h>

namespace Harvo {

namespace {

// Bytes of a record and where it stores its own index, per kind.
struct KIND_INFO {
    // Both the room a record needs inside the image and, for kinds laid out back to back, the step
    // to the next record.
    uint32_t Size;
    // 12 where Prev, Next and Name come before the index, 8 where the record has no Name, 0 for an
    // animation, whose index is its first field.
    uint32_t IndexAt;
    // True when the record stores its own index. Animations are marked so although they have no
    // Next field, so WalkKind must treat them apart when it steps forward.
    bool Chained;
};

// The entries stand in the order of MV1_FILE_KIND, since the table is indexed by the kind. A kind
// added to the enum needs its entry at the same place here, and in the two arrays of WalkAll.
const KIND_INFO KINDS[MV1_KIND_COUNT] = {
    {sizeof(MV1_FILE_FRAME), 12, true},     {sizeof(MV1_FILE_MATERIAL), 12, true},
    {sizeof(MV1_FILE_TEXTURE), 12, true},   {sizeof(MV1_FILE_MESH), 8, true},
    {sizeof(MV1_FILE_LIGHT), 12, true},     {sizeof(MV1_FILE_SKIN_BONE), 8, true},
    {sizeof(MV1_FILE_TRIANGLE_LIST), 8, true}, {sizeof(MV1_FILE_SHAPE), 12, true},
    {sizeof(MV1_FILE_SHAPE_MESH), 8, true}, {sizeof(MV1_FILE_RIGIDBODY), 12, true},
    {sizeof(MV1_FILE_JOINT), 12, true},     {sizeof(MV1_FILE_ANIMSET), 12, true},
    {sizeof(MV1_FILE_KEYSET), 0, false},    {sizeof(MV1_FILE_ANIM), 0, true},
};

// Key values per type: 0 and 7 quaternions, 1 vectors, 2 4x3 matrices, 3 3x3 matrices, 4 to 6 one float.
const int KEY_VALUE_FLOATS[8] = {4, 3, 12, 9, 1, 1, 1, 4};
// What the file stores of them: types 3, 4 and 6 store none.
const int KEY_STORED_FLOATS[8] = {4, 3, 12, 0, 0, 1, 0, 4};

// A reader allocates at most this many bytes per image byte (plus a little): a
// list vertex takes one byte in the file and 68 in memory.
const int64_t BUDGET_PER_BYTE = 128;
// One MiB, so that small files with a high ratio still pass: an image of 1000 bytes may ask for
// 128 * 1000 + 1048576 = 1176576 bytes.
const int64_t BUDGET_SLACK = 1 << 20;

// A bounded read position with a sticky failure flag. Once Ok is false, Has refuses everything and
// Read gives zeros, so a caller may do several reads in a row and test Ok once at the end.
struct CURSOR {
    const uint8_t* At;
    const uint8_t* End;
    bool Ok;

    // Compares with the bytes left instead of computing At + bytes, which could run past the
    // address range for a huge count. Asking for 0 bytes at the end succeeds.
    bool Has(uint64_t bytes) { return Ok && bytes <= static_cast<uint64_t>(End - At); }
    // Copies through memcpy because stream values have no alignment: a float may follow a single
    // byte. A read that does not fit yields zero, clears Ok and leaves At where it was.
    template <typename T> T Read()
    {
        T value = T();
        if (!Has(sizeof(T))) {
            Ok = false;
            return value;
        }
        std::memcpy(&value, At, sizeof(T));
        At += sizeof(T);
        return value;
    }
    void Skip(uint64_t bytes)
    {
        if (!Has(bytes)) Ok = false;
        else At += bytes;
    }
    // A read of bytes that a Has() before the loop vouched for.
    template <typename T> T Take()
    {
        T value;
        std::memcpy(&value, At, sizeof(T));
        At += sizeof(T);
        return value;
    }
};

// A cursor from an image offset to the image's end.
CURSOR CursorAt(const MV1_IMAGE* image, uint32_t offset)
{
    // An offset past the end gives an empty cursor that has already failed, so the first Has or
    // Read reports it. An offset equal to Size gives an empty cursor that is still good, which
    // suits a stream of no bytes.
    if (offset > image->Size) return CURSOR{image->Data, image->Data, false};
    return CURSOR{image->Data + offset, image->Data + image->Size, true};
}

// Tests the offset first so that Size - offset cannot wrap around. With Size 100, offset 96 has
// room for 4 bytes and not for 8; offset 100 has room for 0.
bool Fits(const MV1_IMAGE* image, uint32_t offset, uint64_t bytes)
{
    return offset <= image->Size && bytes <= image->Size - offset;
}

// Visits exactly Count[kind] records and notes the offset of record i in Offsets[kind][i], the
// table that MV1_RecordIndex and Get rely on. A loop in the chain cannot hang it: the count ends
// the walk, and a record met a second time carries the wrong index and is refused.
bool WalkKind(MV1_IMAGE* image, MV1_FILE_KIND kind, uint32_t first)
{
    const KIND_INFO& info = KINDS[kind];
    uint32_t* offsets = image->Offsets[kind];
    int count = image->Count[kind];
    uint32_t at = first;
    for (int i = 0; i < count; i++) {
        // The word alignment matters because MV1_Record hands out pointers straight into the
        // image. The fit test covers the whole record, so the index and Next field below can be
        // copied without a test of their own.
        if (at == 0 || at % 4 != 0 || !Fits(image, at, info.Size)) return false;
        int32_t index;
        std::memcpy(&index, image->Data + at + info.IndexAt, sizeof index);
        // A key set stores no index, so the word just read is some other data and the position in
        // the table stands in for it.
        if (!info.Chained) index = i;
        if (index != i) return false;
        offsets[i] = at;
        // Next lies at byte 4 in the records that have one. Animations and key sets have none:
        // they follow each other, so the second animation is 44 bytes after the first.
        if (info.Chained && kind != MV1_KIND_ANIM) {
            uint32_t next;
            std::memcpy(&next, image->Data + at + 4, sizeof next);
            at = next;
        } else {
            at += info.Size;
        }
    }
    return true;
}

// A reference of a record to one of a kind: 0 (none) when allowed, else a record of that kind.
bool RefOk(const MV1_IMAGE* image, MV1_FILE_KIND kind, uint32_t offset, bool allowNone)
{
    // Accepts 0 for the caller that allows it; other offsets go through MV1_RecordIndex, so an
    // offset into the middle of a record is refused and not just one outside the image.
    if (offset == 0) return allowNone;
    return MV1_RecordIndex(image, kind, offset) >= 0;
}

// Takes an offset into the name block, not into the image. The terminator must lie before the end
// of the block, so a later reader of the name stops inside it. With an empty block every name
// fails, offset 0 included.
bool NameOk(const MV1_IMAGE* image, uint32_t offset)
{
    const MV1_FILE_HEAD& h = image->Head;
    if (offset >= static_cast<uint32_t>(h.StringSize)) return false;
    const uint8_t* start = image->Data + h.String + offset;
    return std::memchr(start, 0, static_cast<size_t>(h.StringSize) - offset) != nullptr;
}

// A run of `count` entries of `unit` bytes at `offset` that must lie inside a table.
bool InTable(uint32_t offset, int64_t count, uint32_t unit, uint32_t table, int64_t tableCount)
{
    // An empty run passes whatever its offset says, and a negative count fails at the last line.
    // Example: a table at 1000 with 5 entries of 8 bytes and a run at 1016 start at entry 2, so 3
    // entries fit (2 + 3 = 5) and 4 do not.
    if (count == 0) return true;
    if (offset < table || (offset - table) % unit != 0) return false;
    int64_t first = (offset - table) / unit;
    return count > 0 && first + count <= tableCount;
}

// A change-mask run: its flag words inside the instance's words, its mask words inside its table.
bool MaskOk(const MV1_IMAGE* image, const MV1_FILE_CHANGE_MASK& m, int flagWords, uint32_t table, int tableBytes,
            bool single)
{
    // CheckBit must have exactly one bit set: x & (x - 1) clears the lowest set bit and leaves 0
    // for a power of two, so 8 passes and 12 does not.
    if (m.CheckBit == 0 || (m.CheckBit & (m.CheckBit - 1)) != 0) return false;
    // The sum is taken in 64 bits because Size is a full unsigned word read from the file and
    // could wrap a 32-bit sum back into range.
    if (m.Target < 0 || m.Size == 0 || static_cast<int64_t>(m.Target) + m.Size > flagWords) return false;
    // A mesh owns one flag bit and so needs no mask words: its run is one word long and has no
    // offset. The table arguments are not looked at in this case.
    if (single) return m.Fill == 0 && m.Size == 1;
    (void)image;
    return InTable(m.Fill, m.Size, 4, table, tableBytes / 4);
}

// Words for one bit per frame and per mesh, with at least one bit to spare: 31 bits take (31 + 32)
// / 32 = 1 word, 32 bits take 2. The mask runs of frames and meshes are checked against this
// count.
int DrawFlagWords(const MV1_FILE_HEAD& h)
{
    return (h.FrameNum + h.MeshNum + 32) / 32;
}

// The same rounding for frames alone: 10 frames take 1 word and 32 take 2.
int MatrixFlagWords(const MV1_FILE_HEAD& h)
{
    return (h.FrameNum + 32) / 32;
}

// Checks the header and the two optional heads before any record is touched. It must run first,
// since the later steps cast these counts to unsigned, multiply them and add them to offsets
// without testing the sign again.
bool CheckHead(MV1_IMAGE* image)
{
    MV1_FILE_HEAD& h = image->Head;
    const int32_t counts[] = {h.FrameNum, h.MaterialNum, h.TextureNum, h.MeshNum, h.LightNum, h.SkinBoneNum,
                              h.TriangleListNum, h.FrameUseSkinBoneNum, h.SkinBoneUseFrameNum, h.AnimKeySetNum,
                              h.AnimNum, h.AnimSetNum, h.TopFrameNum, h.StringSize, h.ChangeDrawTableSize,
                              h.ChangeMatrixTableSize, h.KeyDataSize};
    // A coarse bound: each counted thing is taken to need at least one byte of the image, so a
    // count above its size is damage. Exact fits are tested below and in WalkAll. Refusing
    // negative counts here is what makes the unsigned casts below hold.
    for (int32_t n : counts) {
        if (n < 0 || static_cast<uint32_t>(n) > image->Size) return false;
    }
    // The walk steps by the size of the structs in the header, so a file with another record size
    // would be read askew. The size is not looked at when there are no such records.
    if (h.AnimKeySetNum > 0 && h.AnimKeySetUnitSize != static_cast<int32_t>(sizeof(MV1_FILE_KEYSET))) return false;
    if (h.AnimNum > 0 && h.AnimUnitSize != static_cast<int32_t>(sizeof(MV1_FILE_ANIM))) return false;
    // Records and tables are read in place, so they must start on a word boundary.
    const uint32_t blocks[] = {h.ChangeDrawTable, h.ChangeMatrixTable, h.FrameUseSkinBone, h.SkinBoneUseFrame,
                               h.Shape, h.Physics};
    for (uint32_t offset : blocks) {
        if (offset % 4 != 0) return false;
    }
    if (!Fits(image, h.String, static_cast<uint64_t>(h.StringSize))) return false;
    // The block as a whole must end in a zero byte, besides the test that NameOk makes for each
    // name.
    if (h.StringSize > 0 && image->Data[h.String + h.StringSize - 1] != 0) return false;
    if (!Fits(image, h.ChangeDrawTable, static_cast<uint64_t>(h.ChangeDrawTableSize)) ||
        !Fits(image, h.ChangeMatrixTable, static_cast<uint64_t>(h.ChangeMatrixTableSize))) {
        return false;
    }
    // A bone table entry is one offset of 4 bytes; an entry of the use table is a pair of 32-bit
    // numbers, hence 8.
    if (!Fits(image, h.FrameUseSkinBone, 4ull * h.FrameUseSkinBoneNum) ||
        !Fits(image, h.SkinBoneUseFrame, 8ull * h.SkinBoneUseFrameNum)) {
        return false;
    }
    // Without this block ShapeHead keeps the zeros that MV1_OpenImage put there. All its counts
    // are then 0, so the walks and checks of shapes pass over nothing and need no case of their
    // own. Physics works the same way.
    if (h.Shape != 0) {
        if (!Fits(image, h.Shape, sizeof image->ShapeHead)) return false;
        std::memcpy(&image->ShapeHead, image->Data + h.Shape, sizeof image->ShapeHead);
    }
    if (h.Physics != 0) {
        if (!Fits(image, h.Physics, sizeof image->PhysicsHead)) return false;
        std::memcpy(&image->PhysicsHead, image->Data + h.Physics, sizeof image->PhysicsHead);
    }
    const MV1_FILE_SHAPE_HEAD& s = image->ShapeHead;
    const MV1_FILE_PHYSICS_HEAD& p = image->PhysicsHead;
    // The shape head's totals are left out: the reader counts them from the shape meshes, and each of
    // those counts its whole mesh, so many shapes on a large mesh take them past the image size.
    const int32_t more[] = {s.FrameLinkNum, s.ShapeNum, s.ShapeMeshNum, s.ShapeVertexNum, p.RigidBodyNum, p.JointNum};
    // The same bound as for the header's counts, and again it must come before the multiplications
    // below.
    for (int32_t n : more) {
        if (n < 0 || static_cast<uint32_t>(n) > image->Size) return false;
    }
    if (s.FrameLink % 4 != 0 || s.ShapeVertex % 4 != 0) return false;
    // CheckShapes finds vertex k by multiplying with the struct's size, so the unit stored in the
    // file has to agree with it.
    if (s.ShapeVertexNum > 0 && s.ShapeVertexUnitSize != static_cast<int32_t>(sizeof(MV1_FILE_SHAPE_VERTEX))) return false;
    if (!Fits(image, s.FrameLink, 8ull * s.FrameLinkNum) ||
        !Fits(image, s.ShapeVertex, static_cast<uint64_t>(sizeof(MV1_FILE_SHAPE_VERTEX)) * s.ShapeVertexNum)) {
        return false;
    }
    return true;
}

// Builds the index of all record kinds. Everything after it may turn an index into an offset and
// an offset into an index, so it has to finish for all kinds before references are checked: a
// frame refers to meshes, lights and shapes that come later in the order.
bool WalkAll(MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    const int counts[MV1_KIND_COUNT] = {h.FrameNum,
                                        h.MaterialNum,
                                        h.TextureNum,
                                        h.MeshNum,
                                        h.LightNum,
                                        h.SkinBoneNum,
                                        h.TriangleListNum,
                                        image->ShapeHead.ShapeNum,
                                        image->ShapeHead.ShapeMeshNum,
                                        image->PhysicsHead.RigidBodyNum,
                                        image->PhysicsHead.JointNum,
                                        h.AnimSetNum,
                                        h.AnimKeySetNum,
                                        h.AnimNum};
    const uint32_t firsts[MV1_KIND_COUNT] = {h.Frame,
                                             h.Material,
                                             h.Texture,
                                             h.Mesh,
                                             h.Light,
                                             h.SkinBone,
                                             h.TriangleList,
                                             image->ShapeHead.Shape,
                                             image->ShapeHead.ShapeMesh,
                                             image->PhysicsHead.RigidBody,
                                             image->PhysicsHead.Joint,
                                             h.AnimSet,
                                             h.AnimKeySet,
                                             h.Anim};
    // The size test in the loop also keeps the allocation small: 1000 frames need 276000 bytes of
    // image, so the offset table stays far below the image in size. The product is taken in 64
    // bits.
    int64_t total = 0;
    for (int k = 0; k < MV1_KIND_COUNT; k++) {
        // Each record takes its own bytes of the image, so a count above that is damage.
        if (static_cast<int64_t>(counts[k]) * KINDS[k].Size > image->Size) return false;
        image->Count[k] = counts[k];
        total += counts[k];
    }
    // One block serves all kinds, and the extra entry keeps the request above zero for an image
    // without records.
    image->OffsetBlock = static_cast<uint32_t*>(Memory_Alloc(sizeof(uint32_t) * static_cast<size_t>(total + 1), HV_HERE));
    if (image->OffsetBlock == nullptr) return false;
    // Cuts the block into one stretch per kind, each as long as its count. When a walk fails the
    // block stays in image->OffsetBlock, where MV1_CloseImage finds it.
    uint32_t* at = image->OffsetBlock;
    for (int k = 0; k < MV1_KIND_COUNT; k++) {
        image->Offsets[k] = at;
        at += counts[k];
        if (!WalkKind(image, static_cast<MV1_FILE_KIND>(k), firsts[k])) return false;
    }
    return true;
}

// Returns a copy of record i, which must be below Count[kind]. The checks work on copies;
// MV1_Record gives a pointer into the image instead.
template <typename T> T Get(const MV1_IMAGE* image, MV1_FILE_KIND kind, int i)
{
    T record;
    std::memcpy(&record, image->Data + image->Offsets[kind][i], sizeof record);
    return record;
}

// Makes no test of its own: the caller passes an offset inside a table that CheckHead has already
// fitted into the image.
uint32_t TableWord(const MV1_IMAGE* image, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, image->Data + offset, sizeof value);
    return value;
}

// Checks what the frames refer to, after WalkAll has filled the offset tables. The counts tested
// here, such as PositionNum, NormalNum and SkinBoneNum, are the limits against which mesh streams,
// list heads and the bone use table are checked later, so it comes before those.
bool CheckFrames(const MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    // The first and last top frame may be absent just when the header counts no top frames.
    if (!RefOk(image, MV1_KIND_FRAME, h.FirstTopFrame, h.TopFrameNum == 0) ||
        !RefOk(image, MV1_KIND_FRAME, h.LastTopFrame, h.TopFrameNum == 0)) {
        return false;
    }
    for (int i = 0; i < h.FrameUseSkinBoneNum; i++) {
        if (!RefOk(image, MV1_KIND_SKIN_BONE, TableWord(image, h.FrameUseSkinBone + 4 * i), false)) return false;
    }
    for (int i = 0; i < image->Count[MV1_KIND_FRAME]; i++) {
        MV1_FILE_FRAME f = Get<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, i);
        if (!NameOk(image, f.Name) || f.RotateOrder < 0 || f.RotateOrder > 5) return false;
        const uint32_t frames[] = {f.Parent, f.FirstChild, f.LastChild, f.PrevSibling, f.NextSibling};
        for (uint32_t ref : frames) {
            if (!RefOk(image, MV1_KIND_FRAME, ref, true)) return false;
        }
        // Parents come before their children, so the tree has no cycle.
        if (f.Parent != 0 && MV1_RecordIndex(image, MV1_KIND_FRAME, f.Parent) >= i) return false;
        // A frame is not its own descendant, so at most FrameNum - 1 others can lie below it.
        if (f.TotalChildNum < 0 || f.TotalChildNum >= h.FrameNum || f.TotalMeshNum < 0) return false;
        // The two masks have separate tables and separate flag words: draw flags cover frames and
        // meshes, matrix flags cover frames alone.
        if (!MaskOk(image, f.ChangeDrawMaterialInfo, DrawFlagWords(h), h.ChangeDrawTable, h.ChangeDrawTableSize, false) ||
            !MaskOk(image, f.ChangeMatrixInfo, MatrixFlagWords(h), h.ChangeMatrixTable, h.ChangeMatrixTableSize, false)) {
            return false;
        }
        if (f.MeshNum < 0 || f.DrivenSkinBoneNum < 0 || f.SkinBoneNum < 0 || f.PositionNum < 0 || f.NormalNum < 0) {
            return false;
        }
        // A frame names its first mesh and a count, and the run goes on in index order. The index
        // 0 stands in for an empty run, so a missing reference counts as damage only when meshes
        // are claimed. Example: first mesh 4 with 3 meshes needs MeshNum of at least 7.
        int mesh = f.MeshNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_MESH, f.Mesh);
        if (mesh < 0 || static_cast<int64_t>(mesh) + f.MeshNum > h.MeshNum) return false;
        int bone = f.DrivenSkinBoneNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_SKIN_BONE, f.DrivenSkinBone);
        if (bone < 0 || static_cast<int64_t>(bone) + f.DrivenSkinBoneNum > h.SkinBoneNum) return false;
        if (!InTable(f.SkinBone, f.SkinBoneNum, 4, h.FrameUseSkinBone, h.FrameUseSkinBoneNum)) return false;
        if (!RefOk(image, MV1_KIND_LIGHT, f.Light, true)) return false;
        // The reference leads through two steps: the link must be an entry of the link table
        // before it is copied, and the shapes it names must then be a run inside the shape
        // records.
        if (f.ShapeLink != 0) {
            const MV1_FILE_SHAPE_HEAD& s = image->ShapeHead;
            if (!InTable(f.ShapeLink, 1, 8, s.FrameLink, s.FrameLinkNum)) return false;
            MV1_FILE_SHAPE_LINK link;
            std::memcpy(&link, image->Data + f.ShapeLink, sizeof link);
            int first = link.ShapeNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_SHAPE, link.Shape);
            if (link.ShapeNum < 0 || first < 0 || static_cast<int64_t>(first) + link.ShapeNum > s.ShapeNum) return false;
        }
        // With a null output the decoder checks without writing. When the image is opened for the
        // reader this is left out, and the reader makes the same test while it decodes.
        if (image->Mode == MV1_OPEN_CHECK_ALL && f.PositionNum > 0 && !MV1_DecodeFrameStream(image, &f, nullptr)) {
            return false;
        }
    }
    return true;
}

// The limit of 8 is the length of the layer arrays in the material record. A layer in use must
// name a real texture; -1 is not accepted here, unlike in TextureIndexOk.
bool LayersOk(const MV1_FILE_LAYER* layers, int num, int textures)
{
    if (num < 0 || num > 8) return false;
    for (int i = 0; i < num; i++) {
        if (layers[i].Texture < 0 || layers[i].Texture >= textures) return false;
    }
    return true;
}

// -1 stands for no texture.
bool TextureIndexOk(int index, int textures)
{
    return index >= -1 && index < textures;
}

// Textures are referred to by index here, not by offset, so a comparison with TextureNum is enough
// and the order of the two loops does not matter.
bool CheckMaterialsAndTextures(const MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    int textures = h.TextureNum;
    for (int i = 0; i < image->Count[MV1_KIND_MATERIAL]; i++) {
        MV1_FILE_MATERIAL m = Get<MV1_FILE_MATERIAL>(image, MV1_KIND_MATERIAL, i);
        if (!NameOk(image, m.Name) || !LayersOk(m.DiffuseLayer, m.DiffuseLayerNum, textures) ||
            !LayersOk(m.SpecularLayer, m.SpecularLayerNum, textures) ||
            !LayersOk(m.NormalLayer, m.NormalLayerNum, textures)) {
            return false;
        }
        // The toon part is optional and is no counted kind, so WalkAll has not seen it; its
        // alignment and its fit are tested here before it is copied.
        if (m.Toon == 0) continue;
        if (m.Toon % 4 != 0 || !Fits(image, m.Toon, sizeof(MV1_FILE_MATERIAL_TOON))) return false;
        MV1_FILE_MATERIAL_TOON t;
        std::memcpy(&t, image->Data + m.Toon, sizeof t);
        if (!TextureIndexOk(t.DiffuseToonTexture, textures) || !TextureIndexOk(t.SpecularToonTexture, textures)) {
            return false;
        }
        // The sphere map index counts just when the record says it has one; otherwise its value is
        // ignored.
        if (t.HasSphereMap && !TextureIndexOk(t.SphereMapTexture, textures)) return false;
    }
    for (int i = 0; i < image->Count[MV1_KIND_TEXTURE]; i++) {
        MV1_FILE_TEXTURE t = Get<MV1_FILE_TEXTURE>(image, MV1_KIND_TEXTURE, i);
        // Path offset 0 means no path, so a path never lies there.
        if (!NameOk(image, t.Name) || (t.ColorFilePath != 0 && !NameOk(image, t.ColorFilePath)) ||
            (t.AlphaFilePath != 0 && !NameOk(image, t.AlphaFilePath))) {
            return false;
        }
    }
    for (int i = 0; i < image->Count[MV1_KIND_LIGHT]; i++) {
        if (!NameOk(image, Get<MV1_FILE_LIGHT>(image, MV1_KIND_LIGHT, i).Name)) return false;
    }
    return true;
}

// Works in two passes. The first goes from each mesh to its lists, the second from each list back
// to its mesh. Together they make sure that a list belongs to one mesh and that none is left
// outside the runs. The second pass needs the first, since lists are checked against vertex counts
// tested there.
bool CheckMeshes(const MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    for (int i = 0; i < image->Count[MV1_KIND_MESH]; i++) {
        MV1_FILE_MESH m = Get<MV1_FILE_MESH>(image, MV1_KIND_MESH, i);
        if (!RefOk(image, MV1_KIND_FRAME, m.Container, false) || !RefOk(image, MV1_KIND_MATERIAL, m.Material, false)) {
            return false;
        }
        // A mesh has a single flag bit, so no mask table is passed.
        if (!MaskOk(image, m.ChangeInfo, DrawFlagWords(h), 0, 0, true)) return false;
        // The stream decoder counts two floats for each UV set, so another number of values per
        // set would not match the bytes it steps over.
        if (m.UVUnitNum != 2) return false;
        if (m.VertexNum < 0 || m.FaceNum < 0 || m.TriangleListNum < 0) return false;
        int list = m.TriangleListNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_TRIANGLE_LIST, m.TriangleList);
        if (list < 0 || static_cast<int64_t>(list) + m.TriangleListNum > h.TriangleListNum) return false;
        // The faces of a mesh must be the sum of its lists' triangles: two lists of 300 and 150
        // indices need a FaceNum of 100 + 50 = 150.
        int64_t triangles = 0;
        for (int k = 0; k < m.TriangleListNum; k++) {
            MV1_FILE_TRIANGLE_LIST t = Get<MV1_FILE_TRIANGLE_LIST>(image, MV1_KIND_TRIANGLE_LIST, list + k);
            if (MV1_RecordIndex(image, MV1_KIND_MESH, t.Container) != i) return false;
            triangles += t.IndexNum / 3;
        }
        if (triangles != m.FaceNum) return false;
        if (image->Mode == MV1_OPEN_CHECK_ALL && m.VertexNum > 0 && !MV1_DecodeMeshStream(image, &m, nullptr)) {
            return false;
        }
    }
    for (int i = 0; i < image->Count[MV1_KIND_TRIANGLE_LIST]; i++) {
        MV1_FILE_TRIANGLE_LIST t = Get<MV1_FILE_TRIANGLE_LIST>(image, MV1_KIND_TRIANGLE_LIST, i);
        // The reference is tested first, because the index it yields is used below to fetch the
        // mesh and would be -1 for a bad one.
        if (!RefOk(image, MV1_KIND_MESH, t.Container, false) || t.VertexType > 3 || t.IndexNum % 3 != 0) return false;
        // Each list lies among its mesh's lists: the mesh's faces are exactly its lists' triangles.
        MV1_FILE_MESH m = Get<MV1_FILE_MESH>(image, MV1_KIND_MESH, MV1_RecordIndex(image, MV1_KIND_MESH, t.Container));
        int first = m.TriangleListNum == 0 ? -1 : MV1_RecordIndex(image, MV1_KIND_TRIANGLE_LIST, m.TriangleList);
        // A mesh without lists gives -1 for first and so refuses any list that claims it as its
        // container.
        if (first < 0 || i < first || i >= first + m.TriangleListNum) return false;
        if (image->Mode == MV1_OPEN_CHECK_ALL && !MV1_DecodeListStream(image, &t, nullptr)) return false;
    }
    return true;
}

// Frames must have been checked before, since the use table is tested against their bone counts.
bool CheckSkinBones(const MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    for (int i = 0; i < image->Count[MV1_KIND_SKIN_BONE]; i++) {
        MV1_FILE_SKIN_BONE b = Get<MV1_FILE_SKIN_BONE>(image, MV1_KIND_SKIN_BONE, i);
        if (b.BoneFrame < 0 || b.BoneFrame >= h.FrameNum || b.UseFrameNum < 0) return false;
        // An offset of 0 means that no table entries are named, and the count is then not compared
        // with the table.
        if (b.UseFrame != 0 && !InTable(b.UseFrame, b.UseFrameNum, 8, h.SkinBoneUseFrame, h.SkinBoneUseFrameNum)) {
            return false;
        }
    }
    // An entry holds a frame index and a position in that frame's own bone list. The second is
    // tested against the count of the very frame that the first names: (5, 3) needs frame 5 to
    // have at least 4 skin bones.
    for (int i = 0; i < h.SkinBoneUseFrameNum; i++) {
        int32_t use[2];
        std::memcpy(use, image->Data + h.SkinBoneUseFrame + 8 * i, sizeof use);
        if (use[0] < 0 || use[0] >= h.FrameNum) return false;
        MV1_FILE_FRAME f = Get<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, use[0]);
        if (use[1] < 0 || use[1] >= f.SkinBoneNum) return false;
    }
    return true;
}

// Follows shapes to their meshes and shape meshes to their vertices. It relies on CheckHead for
// the place of the vertex table and on CheckMeshes for the vertex counts of the target meshes.
bool CheckShapes(const MV1_IMAGE* image)
{
    const MV1_FILE_SHAPE_HEAD& s = image->ShapeHead;
    for (int i = 0; i < image->Count[MV1_KIND_SHAPE]; i++) {
        MV1_FILE_SHAPE shape = Get<MV1_FILE_SHAPE>(image, MV1_KIND_SHAPE, i);
        if (!NameOk(image, shape.Name) || !RefOk(image, MV1_KIND_FRAME, shape.Container, false)) return false;
        int first = shape.MeshNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_SHAPE_MESH, shape.Mesh);
        if (shape.MeshNum < 0 || first < 0 || static_cast<int64_t>(first) + shape.MeshNum > s.ShapeMeshNum) return false;
    }
    for (int i = 0; i < image->Count[MV1_KIND_SHAPE_MESH]; i++) {
        MV1_FILE_SHAPE_MESH m = Get<MV1_FILE_SHAPE_MESH>(image, MV1_KIND_SHAPE_MESH, i);
        int mesh = MV1_RecordIndex(image, MV1_KIND_MESH, m.TargetMesh);
        if (mesh < 0 || m.VertexNum < 0) return false;
        if (!InTable(m.Vertex, m.VertexNum, sizeof(MV1_FILE_SHAPE_VERTEX), s.ShapeVertex, s.ShapeVertexNum)) return false;
        int vertices = Get<MV1_FILE_MESH>(image, MV1_KIND_MESH, mesh).VertexNum;
        // The target is the first field of a shape vertex and is an index into the target mesh's
        // vertices, so it must be below that mesh's own count and not just below some total.
        for (int k = 0; k < m.VertexNum; k++) {
            int32_t target;
            std::memcpy(&target, image->Data + m.Vertex + sizeof(MV1_FILE_SHAPE_VERTEX) * k, sizeof target);
            if (target < 0 || target >= vertices) return false;
        }
    }
    return true;
}

// A rigid body must name a frame and a joint must name both of its bodies; none of these
// references may be 0.
bool CheckPhysics(const MV1_IMAGE* image)
{
    for (int i = 0; i < image->Count[MV1_KIND_RIGIDBODY]; i++) {
        MV1_FILE_RIGIDBODY b = Get<MV1_FILE_RIGIDBODY>(image, MV1_KIND_RIGIDBODY, i);
        if (!NameOk(image, b.Name) || !RefOk(image, MV1_KIND_FRAME, b.Frame, false)) return false;
    }
    for (int i = 0; i < image->Count[MV1_KIND_JOINT]; i++) {
        MV1_FILE_JOINT j = Get<MV1_FILE_JOINT>(image, MV1_KIND_JOINT, i);
        if (!NameOk(image, j.Name) || !RefOk(image, MV1_KIND_RIGIDBODY, j.RigidBodyA, false) ||
            !RefOk(image, MV1_KIND_RIGIDBODY, j.RigidBodyB, false)) {
            return false;
        }
    }
    return true;
}

// Checks the sets, the animations and then the key streams, and adds up the bytes the keys take
// once unpacked. Key streams are read in full here in both open modes, unlike vertex streams.
bool CheckAnimations(const MV1_IMAGE* image, int64_t* keyBytes)
{
    const MV1_FILE_HEAD& h = image->Head;
    for (int i = 0; i < image->Count[MV1_KIND_ANIMSET]; i++) {
        MV1_FILE_ANIMSET s = Get<MV1_FILE_ANIMSET>(image, MV1_KIND_ANIMSET, i);
        int first = s.AnimNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_ANIM, s.Anim);
        if (!NameOk(image, s.Name) || s.AnimNum < 0 || first < 0 || static_cast<int64_t>(first) + s.AnimNum > h.AnimNum) {
            return false;
        }
        // The link must hold both ways: an animation inside the run of set i has to name set i as
        // its owner. Two sets therefore cannot share an animation.
        for (int k = 0; k < s.AnimNum; k++) {
            if (MV1_RecordIndex(image, MV1_KIND_ANIMSET, Get<MV1_FILE_ANIM>(image, MV1_KIND_ANIM, first + k).AnimSet) != i) {
                return false;
            }
        }
    }
    for (int i = 0; i < image->Count[MV1_KIND_ANIM]; i++) {
        MV1_FILE_ANIM a = Get<MV1_FILE_ANIM>(image, MV1_KIND_ANIM, i);
        if (!RefOk(image, MV1_KIND_ANIMSET, a.AnimSet, false) || a.TargetFrameIndex < 0 ||
            a.TargetFrameIndex >= h.FrameNum || a.KeySetNum < 0) {
            return false;
        }
        int first = a.KeySetNum == 0 ? 0 : MV1_RecordIndex(image, MV1_KIND_KEYSET, a.KeySet);
        if (first < 0 || static_cast<int64_t>(first) + a.KeySetNum > h.AnimKeySetNum) return false;
    }
    *keyBytes = 0;
    // With KeyData left null the decoder fills in the number of keys and the kind of times but
    // stores no values. These two numbers are what the size of the set depends on.
    for (int i = 0; i < image->Count[MV1_KIND_KEYSET]; i++) {
        MV1_FILE_KEYSET k = Get<MV1_FILE_KEYSET>(image, MV1_KIND_KEYSET, i);
        MV1_KEY_STREAM_OUT out = {};
        if (!MV1_DecodeKeyStream(image, &k, &out)) return false;
        *keyBytes += MV1_KeySetBytes(k.Type, out.TimeType, out.Num);
        // Stops at the first set that passes the header's size, so the sum stays small. A sum
        // below the header's size is accepted, since that size is what gets reserved.
        if (*keyBytes > h.KeyDataSize) return false;
    }
    return true;
}

// The totals the reader sizes its blocks by, from the records themselves.
bool CheckTotals(const MV1_IMAGE* image)
{
    const MV1_FILE_HEAD& h = image->Head;
    // All sums are 64-bit, so many large records cannot wrap round to a total that happens to
    // match the header.
    int64_t positions = 0, normals = 0, vertexBytes = 0, listVertices = 0, indices = 0, size3 = 0;
    int64_t typed[3] = {0, 0, 0};
    for (int i = 0; i < image->Count[MV1_KIND_FRAME]; i++) {
        MV1_FILE_FRAME f = Get<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, i);
        // A position record is three floats followed by 8 bytes per blend slot, a bone and a
        // weight: with 4 slots it takes 12 + 32 = 44 bytes.
        positions += static_cast<int64_t>(f.PositionNum) * (12 + 8 * f.MaxBoneBlendNum);
        normals += f.NormalNum;
    }
    for (int i = 0; i < image->Count[MV1_KIND_MESH]; i++) {
        MV1_FILE_MESH m = Get<MV1_FILE_MESH>(image, MV1_KIND_MESH, i);
        // 20 bytes hold two indices, two colours and the outline scale, as WriteMeshVertices lays
        // them out; each UV set adds two floats. One set gives 28 bytes, two give 36.
        vertexBytes += static_cast<int64_t>(m.VertexNum) * (20 + 8 * m.UVSetUnitNum);
    }
    for (int i = 0; i < image->Count[MV1_KIND_TRIANGLE_LIST]; i++) {
        MV1_FILE_TRIANGLE_LIST t = Get<MV1_FILE_TRIANGLE_LIST>(image, MV1_KIND_TRIANGLE_LIST, i);
        listVertices += t.VertexNum;
        indices += t.IndexNum;
        if (t.VertexType < 3) {
            typed[t.VertexType] += t.VertexNum;
        } else {
            // For type 3 the size of a vertex depends on the most bones per vertex, which is
            // stored at the head of the list's stream and not in its record, so the stream has to
            // be read. The size is rounded up to 16 bytes: 5 bones give 8 * 5 + 32 = 72, which
            // becomes 80.
            MV1_LIST_STREAM_OUT out = {};
            int use[64];
            out.UseBone = use;
            MV1_DecodeListStream(image, &t, &out);
            size3 += static_cast<int64_t>(t.VertexNum) * ((8 * out.MaxBoneNum + 32 + 15) / 16 * 16);
        }
    }
    // These totals must match the records exactly. A total that is too small would let the decoded
    // records run past a block sized by it.
    if (positions != h.MeshPositionSize || normals != h.MeshNormalNum || listVertices != h.TriangleListMeshVertexIndexNum ||
        indices != h.IndexNum || size3 != h.TriangleListPositionSize3 || typed[0] != h.TriangleListPositionNum[0] ||
        typed[1] != h.TriangleListPositionNum[1] || typed[2] != h.TriangleListPositionNum[2]) {
        return false;
    }
    int64_t faces = indices / 3;
    // Estimates the memory a load would take, such as 36 bytes for the nine floats of a normal,
    // and holds it against the size of the image. Matching totals alone would not limit this, as a
    // few stored bytes can stand for a large record.
    int64_t bytes = positions + normals * 36 + vertexBytes + faces * 16 + listVertices * 4 + indices * 4 + size3 +
                    (typed[0] * 32 + typed[1] * 48 + typed[2] * 64) + image->ShapeHead.ShapeVertexNum * 28LL +
                    h.KeyDataSize + static_cast<int64_t>(h.StringSize) * 4;
    return bytes <= BUDGET_PER_BYTE * image->Size + BUDGET_SLACK;
}

// The order is part of the check: the head makes the counts usable, the walk fills the offset
// tables, and the later steps build on counts tested by earlier ones. The && chain stops at the
// first failure, so no step runs on data that an earlier one refused.
bool CheckImage(MV1_IMAGE* image)
{
    int64_t keyBytes = 0;
    return CheckHead(image) && WalkAll(image) && CheckFrames(image) && CheckMaterialsAndTextures(image) &&
           CheckMeshes(image) && CheckSkinBones(image) && CheckShapes(image) && CheckPhysics(image) &&
           CheckAnimations(image, &keyBytes) && CheckTotals(image);
}

// ---- Streams.

float Normalised16(uint16_t v, float scale)
{
    // Maps the stored range to 0 to 1: with a scale of 65535 the value 65535 gives exactly 1.
    // ReadWeights also uses it for single bytes, with a scale of 255.
    return static_cast<float>(v) / scale;
}

// Packed positions without blend slots, four at a time (twelve values whose
// axes repeat x, y, z): the same arithmetic as one at a time, in the same
// order. The number of positions done.
int UnpackPositionRun(const uint8_t* run, int count, const float* minimum, const float* step, float* out)
{
    // Four positions are twelve values, which fill three registers: x y z x, then y z x y, then z
    // x y z. The minima and steps are turned in the same pattern, so that each lane meets the
    // numbers of its own axis.
    __m128 low[3], scale[3];
    for (int k = 0; k < 3; k++) {
        low[k] = _mm_setr_ps(minimum[k % 3], minimum[(k + 1) % 3], minimum[(k + 2) % 3], minimum[k % 3]);
        scale[k] = _mm_setr_ps(step[k % 3], step[(k + 1) % 3], step[(k + 2) % 3], step[k % 3]);
    }
    const __m128 steps = _mm_set1_ps(static_cast<float>(MV1_POSITION_STEPS));
    const __m128i zero = _mm_setzero_si128();
    int p = 0;
    // Reads exactly the 24 bytes of four packed positions, 16 and then 8, so the last round does
    // not touch bytes behind the run. Up to three positions are left for the caller.
    for (; p + 4 <= count; p += 4, run += 24, out += 12) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run));
        __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run + 16));
        // Unpacking with zeros widens the unsigned 16-bit values to 32 bits, as the conversion to
        // float takes signed 32-bit integers.
        const __m128i words[3] = {_mm_unpacklo_epi16(first, zero), _mm_unpackhi_epi16(first, zero),
                                  _mm_unpacklo_epi16(last, zero)};
        for (int k = 0; k < 3; k++) {
            __m128 v = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(words[k]), scale[k]), steps);
            _mm_storeu_ps(out + 4 * k, _mm_add_ps(low[k], v));
        }
    }
    return p;
}

// Records [First, End) of a stream slice.
struct RANGE {
    // First is included and End is not, so equal values mean an empty slice.
    int First, End;
};

// Steps the cursor over the positions of the whole frame, whatever the slice, because the weights
// or normals that follow start behind all of them. Just the records of the slice are written.
bool ReadPositions(CURSOR& c, const MV1_FILE_FRAME* f, MV1_FRAME_STREAM_OUT* out, RANGE r)
{
    int n = f->PositionNum;
    float minimum[3] = {0, 0, 0}, step[3] = {0, 0, 0};
    bool packed = (f->VertFlag & MV1_FRAME_POSITION16) != 0;
    if (packed) {
        // Minimum and step are stored in pairs per axis. If one of these reads fails, the cursor's
        // flag makes the Has below return false.
        for (int k = 0; k < 3; k++) {
            minimum[k] = c.Read<float>();
            step[k] = c.Read<float>();
        }
    }
    const size_t stored = packed ? 6 : 12;
    // This one test covers the complete run, which lets the loops below read through plain
    // pointers.
    if (!c.Has(static_cast<uint64_t>(n) * stored)) return false;
    const uint8_t* run = c.At;
    c.At += static_cast<size_t>(n) * stored;
    if (out == nullptr) return c.Ok;
    uint8_t* at = out->Positions + static_cast<size_t>(r.First) * out->PosUnitSize;
    // Stored floats and records without blend slots have the same layout, so the slice is copied
    // as one piece.
    if (!packed && out->PosUnitSize == 12) {
        std::memcpy(at, run + 12 * static_cast<size_t>(r.First), 12 * static_cast<size_t>(r.End - r.First));
        return c.Ok;
    }
    int p = r.First;
    // The vector path writes positions without gaps and so fits just records of 12 bytes. The loop
    // below finishes what it leaves, or does all the work for larger records.
    if (packed && out->PosUnitSize == 12) {
        int done = UnpackPositionRun(run + 6 * static_cast<size_t>(p), r.End - p, minimum, step, reinterpret_cast<float*>(at));
        p += done;
        at += static_cast<size_t>(done) * 12;
    }
    for (; p < r.End; p++, at += out->PosUnitSize) {
        const uint8_t* in = run + stored * p;
        float v[3];
        if (packed) {
            for (int k = 0; k < 3; k++) {
                uint16_t raw;
                std::memcpy(&raw, in + 2 * k, sizeof raw);
                // step spans the full range of an axis over 60000 stored steps: with a minimum of
                // -1 and a step of 2, the raw value 30000 gives -1 + 30000 * 2 / 60000 = 0.
                v[k] = minimum[k] + raw * step[k] / MV1_POSITION_STEPS;
            }
        } else {
            std::memcpy(v, in, sizeof v);
        }
        // Writes the three floats alone; the blend slots behind them are filled by ReadWeights, or
        // by MV1_DecodeFrameStream when the frame stores no weights.
        std::memcpy(at, v, sizeof v);
    }
    return c.Ok;
}

// A blend slot of a position record: bone -1 ends the used ones.
struct SLOT {
    // The 8 bytes are laid over the position record right behind its three floats, so the order
    // and size of the fields are fixed.
    int32_t Bone;
    float Weight;
};

// Records have different lengths here, as an end mark cuts a short one off. The place of record p
// is known just after reading those before it, which is why a frame with weights is decoded whole
// and takes no range.
bool ReadWeights(CURSOR& c, const MV1_FILE_FRAME* f, MV1_FRAME_STREAM_OUT* out)
{
    bool index16 = (f->VertFlag & MV1_FRAME_INDEX16) != 0;
    bool weight16 = (f->VertFlag & MV1_FRAME_WEIGHT16) != 0;
    uint32_t end = index16 ? 0xFFFF : 0xFF;
    for (int p = 0; p < f->PositionNum; p++) {
        SLOT* slots = out == nullptr ? nullptr
                                     : reinterpret_cast<SLOT*>(out->Positions + static_cast<size_t>(p) * out->PosUnitSize + 12);
        int stored = 0;
        float sum = 0.0f;
        for (int s = 0; s < f->MaxBoneBlendNum; s++) {
            uint32_t bone = index16 ? c.Read<uint16_t>() : c.Read<uint8_t>();
            if (!c.Ok) return false;
            // The end mark has to be tested before the range, since it would fail as a bone
            // number. A record that uses all of its slots has no end mark.
            if (bone == end) break;
            if (bone >= static_cast<uint32_t>(f->SkinBoneNum)) return false;
            uint32_t raw = weight16 ? c.Read<uint16_t>() : c.Read<uint8_t>();
            float weight = Normalised16(static_cast<uint16_t>(raw), weight16 ? 65535.0f : 255.0f);
            if (slots != nullptr) slots[s] = SLOT{static_cast<int32_t>(bone), weight};
            sum += weight;
            stored++;
        }
        if (slots == nullptr) continue;
        // Fills the unused slots, so that each slot of the record is written whatever the file
        // stores.
        for (int s = stored; s < f->MaxBoneBlendNum; s++) slots[s] = SLOT{-1, 0.0f};
        // Weights were truncated when packed: the last of several takes up what is missing.
        if (stored > 1 && sum < 1.0f) slots[stored - 1].Weight += 1.0f - sum;
    }
    return c.Ok;
}

// Signed bytes over 127 by table: the values of the division, without it.
struct BYTE_NORMALS {
    // Indexed by the raw byte taken as unsigned.
    float Value[256];
};

constexpr BYTE_NORMALS MakeByteNormals()
{
    BYTE_NORMALS table = {};
    // Bytes from 128 up stand for negative numbers: 255 gives -1 / 127 and 127 gives 1. Byte 128
    // is -128 and comes out slightly below -1; it is not clamped.
    for (int i = 0; i < 256; i++) table.Value[i] = static_cast<float>(i < 128 ? i : i - 256) / 127.0f;
    return table;
}

constexpr BYTE_NORMALS BYTE_NORMAL = MakeByteNormals();

// Stored normal component i of a run (format 1 signed byte, 2 signed 16 bits, 3 float).
template <int FORMAT> float NormalValue(const uint8_t* run, size_t i)
{
    // FORMAT is a template argument, so each instance keeps just one of these branches and the
    // loops over normals do not choose a format per value.
    if (FORMAT == 1) return BYTE_NORMAL.Value[run[i]];
    if (FORMAT == 2) {
        int16_t v;
        std::memcpy(&v, run + 2 * i, sizeof v);
        return v / 32767.0f;
    }
    float v;
    std::memcpy(&v, run + 4 * i, sizeof v);
    return v;
}

// Stored normal components i to i + 3 of a run, with the same arithmetic.
template <int FORMAT> __m128 NormalValues4(const uint8_t* run, size_t i)
{
    // Each component is looked up by itself, and so no byte outside i to i + 3 is read. The 16-bit
    // and float forms load 8 and 16 bytes at once and need all four components to exist.
    if (FORMAT == 1) {
        return _mm_setr_ps(NormalValue<1>(run, i), NormalValue<1>(run, i + 1), NormalValue<1>(run, i + 2),
                           NormalValue<1>(run, i + 3));
    }
    if (FORMAT == 3) return _mm_loadu_ps(reinterpret_cast<const float*>(run + 4 * i));
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run + 2 * i));
    // Doubling each 16-bit value puts it into the upper half of a 32-bit lane, and the arithmetic
    // shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE and then -2.
    v = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    return _mm_div_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(32767.0f));
}

// Whole 9-float records of the range: stored with tangents they are one run,
// four components at a time; a frame without them stores the normal alone and
// the tangent and binormal start at zero. A normal alone read four values at
// a time reads the next one's first too, so the frame's last one (and any
// byte normal) is read one value at a time.
template <int FORMAT> void ReadNormalRecords(const uint8_t* run, int count, int components, RANGE r, float* out)
{
    // Stored and unpacked records have the same nine components in the same order, so the range is
    // treated as one row of numbers and record borders are ignored.
    if (components == 9) {
        const size_t end = static_cast<size_t>(r.End) * 9;
        size_t i = static_cast<size_t>(r.First) * 9;
        for (; i + 4 <= end; i += 4) _mm_storeu_ps(out + i, NormalValues4<FORMAT>(run, i));
        for (; i < end; i++) out[i] = NormalValue<FORMAT>(run, i);
        return;
    }
    const __m128 zero = _mm_setzero_ps();
    // Clears the fourth lane, which holds the first value of the next normal, so that the tangent
    // starts at zero.
    const __m128 normalOnly = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    out += static_cast<size_t>(r.First) * 9;
    // The look ahead is bounded by the frame's count and not by the end of the slice: reading into
    // the next slice's stored bytes is harmless, as the input is shared and each slice writes its
    // own records.
    for (int n = r.First; n < r.End; n++, out += 9) {
        size_t i = static_cast<size_t>(n) * 3;
        __m128 normal = FORMAT != 1 && n + 1 < count
                            ? _mm_and_ps(NormalValues4<FORMAT>(run, i), normalOnly)
                            : _mm_setr_ps(NormalValue<FORMAT>(run, i), NormalValue<FORMAT>(run, i + 1),
                                          NormalValue<FORMAT>(run, i + 2), 0.0f);
        // Three stores cover the nine floats: 0 to 3 with the normal and one zero, 4 to 7, and 8.
        _mm_storeu_ps(out, normal);
        _mm_storeu_ps(out + 4, zero);
        out[8] = 0.0f;
    }
}

// Expects the cursor behind the positions and weights. Like ReadPositions it tests and steps over
// the whole run and writes just the range.
bool ReadNormals(CURSOR& c, const MV1_FILE_FRAME* f, MV1_FRAME_STREAM_OUT* out, RANGE r)
{
    int format = f->VertFlag & MV1_FRAME_NORMAL_MASK;
    // A frame without stored normals leaves the output untouched; whoever passed the block has to
    // fill it.
    if (format == 0) return true;
    int components = (f->VertFlag & MV1_FRAME_TANGENTS) ? 9 : 3;
    const int bytes[4] = {0, 1, 2, 4};
    // Example: 100 normals in 16 bits with tangents take 100 * 9 * 2 = 1800 bytes.
    uint64_t size = static_cast<uint64_t>(f->NormalNum) * components * bytes[format];
    if (!c.Has(size)) return false;
    const uint8_t* run = c.At;
    c.At += size;
    if (out == nullptr) return c.Ok;
    if (format == 1) ReadNormalRecords<1>(run, f->NormalNum, components, r, out->Normals);
    else if (format == 2) ReadNormalRecords<2>(run, f->NormalNum, components, r, out->Normals);
    else ReadNormalRecords<3>(run, f->NormalNum, components, r, out->Normals);
    return c.Ok;
}

// The largest of count indices of one width stored from run on, and the
// indices widened into out, one at a time.
template <typename STORED> uint32_t LargestEach(const uint8_t* run, int count)
{
    // An empty run yields 0, the same as a run of zeros, so a caller that must tell them apart
    // tests the count itself.
    uint32_t largest = 0;
    for (int i = 0; i < count; i++) {
        STORED v;
        std::memcpy(&v, run + sizeof(STORED) * i, sizeof v);
        largest = v > largest ? v : largest;
    }
    return largest;
}

// The caller makes sure that the values fit TARGET, as nothing is tested here.
template <typename STORED, typename TARGET> void WidenEach(const uint8_t* run, int count, TARGET* out)
{
    for (int i = 0; i < count; i++) {
        STORED v;
        std::memcpy(&v, run + sizeof(STORED) * i, sizeof v);
        out[i] = static_cast<TARGET>(v);
    }
}

// The same, eight 16-bit or four 32-bit indices at a time where the lists and
// meshes spend their time.
template <typename STORED> uint32_t Largest(const uint8_t* run, int count)
{
    // The general form serves single bytes; the wider types have their own versions below.
    return LargestEach<STORED>(run, count);
}

// Vector lanes of 16 or 32 bits, biased by their top bit so that the signed
// comparisons order them as unsigned.
__m128i Bias(uint16_t)
{
    // The argument has no name and just picks the overload by its type. Flipping the top bit maps
    // 0 to the smallest signed number and 65535 to the largest, which keeps the unsigned order.
    return _mm_set1_epi16(static_cast<short>(0x8000));
}

__m128i Bias(uint32_t)
{
    return _mm_set1_epi32(static_cast<int>(0x80000000u));
}

__m128i Most(__m128i a, __m128i b, uint16_t)
{
    // SSE2 has a signed 16-bit maximum but no unsigned one, hence the bias.
    return _mm_max_epi16(a, b);
}

__m128i Most(__m128i a, __m128i b, uint32_t)
{
    // SSE2 has no 32-bit maximum, so the larger lane is picked through the mask of a comparison: a
    // where it is greater, b elsewhere.
    __m128i above = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(above, a), _mm_andnot_si128(above, b));
}

template <typename STORED> uint32_t LargestOfLanes(const uint8_t* run, int count)
{
    const int LANES = 16 / sizeof(STORED);
    const __m128i bias = Bias(STORED());
    // The bias itself is the biased form of 0, the smallest start value.
    __m128i most = bias;
    int i = 0;
    for (; i + LANES <= count; i += LANES) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + sizeof(STORED) * i));
        most = Most(_mm_xor_si128(v, bias), most, STORED());
    }
    STORED lanes[LANES];
    // Takes the bias off again before the lanes are compared as plain unsigned numbers. For 19
    // indices of 16 bits, two registers cover 16 and the remaining 3 are read one by one; with
    // fewer than 8 the lanes stay 0 and the rest decides.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(most, bias));
    uint32_t vectors = LargestEach<STORED>(reinterpret_cast<const uint8_t*>(lanes), LANES);
    uint32_t rest = LargestEach<STORED>(run + sizeof(STORED) * i, count - i);
    return vectors > rest ? vectors : rest;
}

template <> uint32_t Largest<uint16_t>(const uint8_t* run, int count)
{
    return LargestOfLanes<uint16_t>(run, count);
}

template <> uint32_t Largest<uint32_t>(const uint8_t* run, int count)
{
    return LargestOfLanes<uint32_t>(run, count);
}

template <typename STORED, typename TARGET> void Widen(const uint8_t* run, int count, TARGET* out)
{
    // Used for the pairs of types that have no version of their own below, such as bytes widened
    // to int.
    WidenEach<STORED>(run, count, out);
}

template <> void Widen<uint16_t, uint16_t>(const uint8_t* run, int count, uint16_t* out)
{
    std::memcpy(out, run, sizeof(uint16_t) * static_cast<size_t>(count));
}

template <> void Widen<uint32_t, int>(const uint8_t* run, int count, int* out)
{
    std::memcpy(out, run, sizeof(int) * static_cast<size_t>(count)); // checked below the vertex count
}

template <> void Widen<uint16_t, int>(const uint8_t* run, int count, int* out)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 2 * i));
        // Interleaving with zeros extends the values without a sign, so 65535 stays 65535 and does
        // not become -1.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(v, _mm_setzero_si128()));
    }
    WidenEach<uint16_t>(run + 2 * i, count - i, out + i);
}

// For width 0 nothing is read and the index is 0, so the pointer passed may belong to an empty
// part.
template <int WIDTH> uint32_t IndexAt(const uint8_t* at)
{
    uint32_t value = 0;
    if (WIDTH == 1) value = at[0];
    if (WIDTH == 2) {
        uint16_t half;
        std::memcpy(&half, at, sizeof half);
        value = half;
    }
    if (WIDTH == 4) std::memcpy(&value, at, sizeof value);
    return value;
}

// The largest index of a run of width 0 (every index 0), 1, 2 or 4 bytes.
uint32_t LargestOfWidth(const uint8_t* run, int width, int count)
{
    if (width == 1) return Largest<uint8_t>(run, count);
    if (width == 2) return Largest<uint16_t>(run, count);
    if (width == 4) return Largest<uint32_t>(run, count);
    // Width 0 means that all vertices use entry 0. The caller still compares this 0 with the
    // number of entries, so a frame without positions or normals is refused.
    return 0;
}

// A mesh stream's parts: position indices, normal indices, colours (unless
// shared), UVs, outline bits.
struct MESH_PARTS {
    // The order is that of the stream and of the sizes array in MV1_DecodeMeshStream. A part that
    // is not stored has size 0 and points at the start of the next one.
    const uint8_t* Part[5];
    uint32_t Colours[2];
    bool Shared, UV16, Outline;
    // Floats per vertex over all its UV sets, two for each.
    int UVValues;
};

// Turns 16-bit values into floats from 0 to 1. The loop behind the vector part does the same
// division for the last one to three values.
void UnpackUV16(const uint8_t* run, size_t count, float* out)
{
    const __m128 scale = _mm_set1_ps(65535.0f);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run + 2 * i));
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128())), scale));
    }
    for (; i < count; i++) {
        uint16_t raw;
        std::memcpy(&raw, run + 2 * i, sizeof raw);
        out[i] = Normalised16(raw, 65535.0f);
    }
}

// Vertex records from checked parts, each written once, by blocks whose
// 16-bit UVs are unpacked together first.
template <int POSITION_WIDTH, int NORMAL_WIDTH> void WriteMeshVertices(const MESH_PARTS& m, RANGE r, uint8_t* out, int unit)
{
    // UV sets are counted in a byte: one vertex's values always fit a block.
    const int BLOCK_VALUES = 1024;
    // Fixed working space on the stack. With one UV set a block is 1024 / 2 = 512 vertices; with
    // the most sets, 255, it is 1024 / 510 = 2, so the block size cannot become 0.
    float unpacked[BLOCK_VALUES];
    const size_t uvBytes = 4 * static_cast<size_t>(m.UVValues);
    const int block = m.UVValues > 0 ? BLOCK_VALUES / m.UVValues : BLOCK_VALUES;
    for (int first = r.First; first < r.End; first += block) {
        const int end = r.End - first < block ? r.End : first + block;
        // Points at stored floats. For 16-bit UVs it is set to the unpacked buffer just below,
        // which starts anew with each block.
        const uint8_t* uv = m.Part[3] + static_cast<size_t>(first) * uvBytes;
        if (m.UV16) {
            UnpackUV16(m.Part[3] + static_cast<size_t>(first) * 2 * m.UVValues, static_cast<size_t>(end - first) * m.UVValues, unpacked);
            uv = reinterpret_cast<const uint8_t*>(unpacked);
        }
        for (int v = first; v < end; v++, uv += uvBytes) {
            // The place follows from the vertex number in the whole mesh, so slices write to
            // separate records of the same output block.
            uint8_t* at = out + static_cast<size_t>(v) * unit;
            const uint32_t index[2] = {IndexAt<POSITION_WIDTH>(m.Part[0] + static_cast<size_t>(v) * POSITION_WIDTH),
                                       IndexAt<NORMAL_WIDTH>(m.Part[1] + static_cast<size_t>(v) * NORMAL_WIDTH)};
            std::memcpy(at, index, sizeof index);
            std::memcpy(at + 8, m.Shared ? m.Colours : reinterpret_cast<const uint32_t*>(m.Part[2] + 8 * static_cast<size_t>(v)), 8);
            // A set bit gives 0 and a clear bit gives 1; a mesh without outline bits gets 0
            // throughout. Vertex 10 has its bit in byte 10 >> 3 = 1 at position 10 & 7 = 2.
            float scale = m.Outline && (m.Part[4][v >> 3] >> (v & 7) & 1) == 0 ? 1.0f : 0.0f;
            std::memcpy(at + 16, &scale, sizeof scale);
            // The common single UV set is copied with a constant size, which a compiler can turn
            // into one move; the result is the same as that of the general copy.
            if (m.UVValues == 2) std::memcpy(at + 20, uv, 8);
            else std::memcpy(at + 20, uv, uvBytes);
        }
    }
}

typedef void (*MESH_WRITER)(const MESH_PARTS&, RANGE, uint8_t*, int);

// Takes the width in bytes and not the code from the flags, so the table below lists 0, 1, 2 and
// 4.
template <int POSITION_WIDTH> constexpr MESH_WRITER MeshWriter(int normalWidth)
{
    return normalWidth == 0   ? WriteMeshVertices<POSITION_WIDTH, 0>
           : normalWidth == 1 ? WriteMeshVertices<POSITION_WIDTH, 1>
           : normalWidth == 2 ? WriteMeshVertices<POSITION_WIDTH, 2>
                              : WriteMeshVertices<POSITION_WIDTH, 4>;
}

// By the width codes of the position and the normal indices.
const MESH_WRITER MESH_WRITERS[4][4] = {
    {MeshWriter<0>(0), MeshWriter<0>(1), MeshWriter<0>(2), MeshWriter<0>(4)},
    {MeshWriter<1>(0), MeshWriter<1>(1), MeshWriter<1>(2), MeshWriter<1>(4)},
    {MeshWriter<2>(0), MeshWriter<2>(1), MeshWriter<2>(2), MeshWriter<2>(4)},
    {MeshWriter<4>(0), MeshWriter<4>(1), MeshWriter<4>(2), MeshWriter<4>(4)},
};

} // namespace

void MV1_SliceRange(int n, int slice, int slices, int* first, int* end)
{
    // Boundary k is the start of slice k and the end of slice k - 1, so the slices join without
    // gap or overlap. For 50000 records in 4 slices the boundaries are 0, 12496, 25000, 37496 and
    // 50000. The last one is not rounded down, so the tail is not lost, and the product is taken
    // in 64 bits.
    auto boundary = [n, slices](int k) {
        return k >= slices ? n : static_cast<int>(static_cast<int64_t>(n) * k / slices) & ~7;
    };
    *first = boundary(slice);
    *end = boundary(slice + 1);
}

// Positions and normals are both split by the same number of slices, so the longer run decides it:
// 16384 records make 1 slice and 16385 make 2.
int MV1_FrameStreamSlices(const MV1_FILE_FRAME* frame)
{
    int most = frame->PositionNum > frame->NormalNum ? frame->PositionNum : frame->NormalNum;
    if ((frame->VertFlag & MV1_FRAME_NO_WEIGHTS) == 0 || most <= 0) return 1;
    return 1 + (most - 1) / MV1_STREAM_SLICE_RECORDS;
}

int MV1_MeshStreamSlices(const MV1_FILE_MESH* mesh)
{
    return mesh->VertexNum <= 0 ? 1 : 1 + (mesh->VertexNum - 1) / MV1_STREAM_SLICE_RECORDS;
}

// Reads the stream in its fixed order of positions, weights and normals, with one cursor passed
// along. The caller that gives an output must pass the same number of slices for each slice and
// leave a frame with weights at one, as MV1_FrameStreamSlices does.
bool MV1_DecodeFrameStream(const MV1_IMAGE* image, const MV1_FILE_FRAME* frame, MV1_FRAME_STREAM_OUT* out,
                           int slice, int slices)
{
    RANGE positions, normals;
    MV1_SliceRange(frame->PositionNum, slice, slices, &positions.First, &positions.End);
    MV1_SliceRange(frame->NormalNum, slice, slices, &normals.First, &normals.End);
    CURSOR c = CursorAt(image, frame->VertexData);
    if (!ReadPositions(c, frame, out, positions)) return false;
    if ((frame->VertFlag & MV1_FRAME_NO_WEIGHTS) == 0 && !ReadWeights(c, frame, out)) return false;
    // The record still has room for blend slots although the file stores none, so they are marked
    // unused for the positions of this slice.
    if ((frame->VertFlag & MV1_FRAME_NO_WEIGHTS) != 0 && out != nullptr && frame->MaxBoneBlendNum > 0) {
        const SLOT none = {-1, 0.0f};
        for (int p = positions.First; p < positions.End; p++) {
            uint8_t* slots = out->Positions + static_cast<size_t>(p) * out->PosUnitSize + 12;
            for (int s = 0; s < frame->MaxBoneBlendNum; s++) std::memcpy(slots + sizeof none * s, &none, sizeof none);
        }
    }
    return ReadNormals(c, frame, out, normals);
}

// Needs the offset tables and the container frame's counts, as those are the limits for the
// indices. Parts lie one after the other, so all of them are measured before any is read, and a
// slice then reads its share through plain pointers.
bool MV1_DecodeMeshStream(const MV1_IMAGE* image, const MV1_FILE_MESH* mesh, MV1_MESH_STREAM_OUT* out,
                          int slice, int slices)
{
    CURSOR c = CursorAt(image, mesh->VertexData);
    int frame = MV1_RecordIndex(image, MV1_KIND_FRAME, mesh->Container);
    if (frame < 0) return false;
    const MV1_FILE_FRAME* f = MV1_Record<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, frame);
    const int widths[4] = {0, 1, 2, 4};
    const int positionCode = mesh->VertFlag & MV1_MESH_POSITION_INDEX_MASK;
    const int normalCode = (mesh->VertFlag >> MV1_MESH_NORMAL_INDEX_SHIFT) & 3;
    MESH_PARTS m = {};
    m.Shared = (mesh->VertFlag & MV1_MESH_SHARED_COLOURS) != 0;
    m.UV16 = (mesh->VertFlag & MV1_MESH_UV16) != 0;
    m.Outline = (mesh->VertFlag & MV1_MESH_OUTLINE_BITS) != 0;
    m.UVValues = 2 * mesh->UVSetUnitNum;
    int n = mesh->VertexNum;
    // Shared colours are stored once, before the first part, and so must be read before the parts
    // are measured.
    if (m.Shared) {
        m.Colours[0] = c.Read<uint32_t>();
        m.Colours[1] = c.Read<uint32_t>();
    }
    const uint64_t count = static_cast<uint64_t>(n);
    const uint64_t sizes[5] = {count * widths[positionCode], count * widths[normalCode], m.Shared ? 0 : count * 8,
                               count * mesh->UVSetUnitNum * (m.UV16 ? 4 : 8), m.Outline ? (count + 7) / 8 : 0};
    // A failed read of the colours shows up here too, because Has refuses everything once the
    // cursor has failed.
    for (int k = 0; k < 5; k++) {
        if (!c.Has(sizes[k])) return false;
        m.Part[k] = c.At;
        c.At += sizes[k];
    }
    RANGE r;
    MV1_SliceRange(n, slice, slices, &r.First, &r.End);
    // Every index of the slice below what it indexes (an index of width 0 is 0).
    const int pw = widths[positionCode], nw = widths[normalCode], taken = r.End - r.First;
    // Each slice checks just its own indices, so the mesh is fully checked when all slices have
    // passed. The largest index alone is compared, which covers all the others. An empty slice
    // skips the test, as the 0 it would yield could fail against an empty frame.
    if (taken > 0) {
        const uint32_t positionMost = LargestOfWidth(m.Part[0] + static_cast<size_t>(r.First) * pw, pw, taken);
        const uint32_t normalMost = LargestOfWidth(m.Part[1] + static_cast<size_t>(r.First) * nw, nw, taken);
        if (positionMost >= static_cast<uint32_t>(f->PositionNum) || normalMost >= static_cast<uint32_t>(f->NormalNum)) {
            return false;
        }
    }
    if (out != nullptr) MESH_WRITERS[positionCode][normalCode](m, r, out->Vertices, out->VertUnitSize);
    return c.Ok;
}

namespace {

// A run of count indices of one width (1, 2 or 4 bytes) from checked bytes,
// each below limit; stored into out when given.
template <typename STORED, typename TARGET> bool IndexRun(CURSOR& c, int count, uint32_t limit, TARGET* out)
{
    const uint8_t* run = c.At;
    c.At += sizeof(STORED) * static_cast<size_t>(count);
    // The comparison comes before the copy, so an index that is out of range is not written out.
    // An empty run passes even when the limit is 0.
    if (count > 0 && Largest<STORED>(run, count) >= limit) return false;
    if (out != nullptr) Widen<STORED>(run, count, out);
    return true;
}

template <typename TARGET> bool ReadIndexRun(CURSOR& c, int width, int count, uint32_t limit, TARGET* out)
{
    if (width == 1) return IndexRun<uint8_t>(c, count, limit, out);
    if (width == 2) return IndexRun<uint16_t>(c, count, limit, out);
    return IndexRun<uint32_t>(c, count, limit, out);
}

// A list stream's head: the bones it uses (types 1 and 2) or the most per
// vertex (type 3), then the widths of its two runs, which must fit the image.
struct LIST_HEAD {
    // The cursor stands at the first byte of the vertex indices; the triangle indices follow
    // directly.
    CURSOR Runs;
    int VertexWidth, IndexWidth;
    // The limit for the vertex indices, taken from the mesh that contains the list.
    uint32_t MeshVertices;
};

// Goes from the list to its mesh and on to the frame, because the bones are counted per frame. It
// may run before or without the index runs, which is how MV1_DecodeListHead uses it.
bool ReadListHead(const MV1_IMAGE* image, const MV1_FILE_TRIANGLE_LIST* list, MV1_LIST_STREAM_OUT* out, LIST_HEAD* head)
{
    CURSOR c = CursorAt(image, list->VertexData);
    int meshIndex = MV1_RecordIndex(image, MV1_KIND_MESH, list->Container);
    if (meshIndex < 0 || list->VertexType > 3) return false;
    const MV1_FILE_MESH* mesh = MV1_Record<MV1_FILE_MESH>(image, MV1_KIND_MESH, meshIndex);
    int frameIndex = MV1_RecordIndex(image, MV1_KIND_FRAME, mesh->Container);
    if (frameIndex < 0) return false;
    const MV1_FILE_FRAME* frame = MV1_Record<MV1_FILE_FRAME>(image, MV1_KIND_FRAME, frameIndex);
    int32_t skinBones = frame->SkinBoneNum;
    int maxBlend = frame->MaxBoneBlendNum;
    if (list->VertexType == 1 || list->VertexType == 2) {
        int used = c.Read<uint16_t>();
        // Tested before the loop writes, since the count read from the file decides how many
        // entries of UseBone are filled.
        if (used > 54) return false;
        for (int b = 0; b < used; b++) {
            int bone = c.Read<uint16_t>();
            // The numbers refer to the frame's own skin-bone list and not to the bones of the
            // whole model.
            if (bone >= skinBones) return false;
            if (out != nullptr) out->UseBone[b] = bone;
        }
        if (out != nullptr) out->UseBoneNum = used;
    } else if (list->VertexType == 3) {
        int most = c.Read<uint16_t>();
        if (most > maxBlend) return false;
        if (out != nullptr) out->MaxBoneNum = most;
    }
    // The codes differ from those of a mesh stream: here 0 means one byte, 1 two and 2 four. With
    // VertFlag 6 the low bits give 2, four-byte vertex indices, and the next two give 1, two-byte
    // triangle indices.
    const int widths[4] = {1, 2, 4, 0};
    head->VertexWidth = widths[list->VertFlag & 3];
    head->IndexWidth = widths[(list->VertFlag >> 2) & 3];
    head->MeshVertices = static_cast<uint32_t>(mesh->VertexNum);
    head->Runs = c;
    // Four-byte triangle indices are refused, as the output holds 16-bit ones and a list's vertex
    // count is itself a 16-bit number.
    if (head->VertexWidth == 0 || head->IndexWidth > 2) return false;
    return c.Has(static_cast<uint64_t>(list->VertexNum) * head->VertexWidth +
                 static_cast<uint64_t>(list->IndexNum) * head->IndexWidth);
}

} // namespace

bool MV1_DecodeListHead(const MV1_IMAGE* image, const MV1_FILE_TRIANGLE_LIST* list, MV1_LIST_STREAM_OUT* out)
{
    LIST_HEAD head;
    return ReadListHead(image, list, out, &head);
}

bool MV1_DecodeListStream(const MV1_IMAGE* image, const MV1_FILE_TRIANGLE_LIST* list, MV1_LIST_STREAM_OUT* out)
{
    LIST_HEAD head;
    if (!ReadListHead(image, list, out, &head)) return false;
    // Either pointer may also be null in an output that is given, as in CheckTotals; that run is
    // then checked and not stored.
    int* meshVertexIndex = out != nullptr ? out->MeshVertexIndex : nullptr;
    uint16_t* index = out != nullptr ? out->Index : nullptr;
    CURSOR& c = head.Runs;
    // The cursor is shared by reference, so the second run starts where the first ended and the
    // order of the two calls matters. Vertex indices must be below the mesh's vertex count,
    // triangle indices below the list's own.
    return ReadIndexRun(c, head.VertexWidth, list->VertexNum, head.MeshVertices, meshVertexIndex) &&
           ReadIndexRun(c, head.IndexWidth, list->IndexNum, list->VertexNum, index) && c.Ok;
}

int MV1_KeyValueFloats(int type)
{
    return type >= 0 && type < 8 ? KEY_VALUE_FLOATS[type] : 0;
}

int MV1_KeyStoredFloats(int type)
{
    return type >= 0 && type < 8 ? KEY_STORED_FLOATS[type] : 0;
}

int64_t MV1_KeySetBytes(int type, uint8_t timeType, int64_t num)
{
    // A type outside the table gives 0 bytes and does not index past it.
    if (type < 0 || type > 7) return 0;
    // Ten quaternion keys with stored times take 10 * (16 + 4) = 200 bytes; evenly spaced ones
    // take 160.
    return num * (KEY_VALUE_FLOATS[type] * 4 + (timeType == 1 ? 4 : 0));
}

// Meant to be called twice: first with KeyData null to learn Num and TimeType, then with blocks of
// that size. Both passes read and check the same bytes. When KeyData is given, KeyTime must be
// given too for a set with stored times.
bool MV1_DecodeKeyStream(const MV1_IMAGE* image, const MV1_FILE_KEYSET* keySet, MV1_KEY_STREAM_OUT* out)
{
    CURSOR c = CursorAt(image, keySet->KeyData);
    uint16_t flag = keySet->Flag;
    if (keySet->Type > 7) return false;
    // This data type puts a shape index in front of the key count; the others start with the count
    // itself, so leaving the read out would shift everything after it.
    out->TargetShapeIndex = keySet->DataType == 18 ? c.Read<uint16_t>() : -1;
    // The flags are tested in this order, so a single key stores no count at all, and a count with
    // none of the flags takes four bytes.
    int64_t num = (flag & MV1_KEY_ONE) ? 1 : (flag & MV1_KEY_COUNT8) ? c.Read<uint8_t>()
                                         : (flag & MV1_KEY_COUNT16) ? c.Read<uint16_t>() : c.Read<uint32_t>();
    if (!c.Ok || num > 0x7FFFFFFF) return false;
    bool fill = out->KeyData != nullptr;
    out->Num = static_cast<int>(num);
    if (flag & MV1_KEY_ONE) {
        // A single key stores no times; start and step get fixed values so that the fields are set
        // in each case.
        out->TimeType = 0;
        out->StartTime = 1.0f;
        out->UnitTime = 1.0f;
    } else if (flag & MV1_KEY_EVEN) {
        out->TimeType = 0;
        // Start and step each choose their width by their own flag, so an evenly spaced set uses
        // between 2 and 8 bytes for its times.
        out->StartTime = (flag & MV1_KEY_START_ZERO) ? 0.0f : (flag & MV1_KEY_START16) ? c.Read<uint16_t>() : c.Read<float>();
        out->UnitTime = (flag & MV1_KEY_STEP16) ? c.Read<uint16_t>() : c.Read<float>();
    } else {
        out->TimeType = 1;
        float base = 0.0f, scale = 1.0f;
        bool packed = (flag & MV1_KEY_TIME16) != 0;
        if (packed) {
            // A packed time is raw * scale + base. A base byte of 0x80 gives 0 and a step byte of
            // 0x91 gives 1 * 0.1, so the raw value 25 becomes 2.5.
            if (!MV1_DecodePow10Byte(c.Read<uint8_t>(), &base)) return false;
            scale = MV1_DecodeDigitPow10Byte(c.Read<uint8_t>());
        }
        // Tested before the loop, so a huge count in a short file fails at once and not after many
        // failed reads.
        if (!c.Has(static_cast<uint64_t>(num) * (packed ? 2 : 4))) return false;
        for (int64_t k = 0; k < num; k++) {
            float time = packed ? c.Read<uint16_t>() * scale + base : c.Read<float>();
            if (fill) out->KeyTime[k] = time;
        }
    }
    int stored = KEY_STORED_FLOATS[keySet->Type];
    int floats = KEY_VALUE_FLOATS[keySet->Type];
    bool packed = (flag & MV1_KEY_VALUE16) != 0;
    bool angle = (flag & (MV1_KEY_ANGLE_SIGNED | MV1_KEY_ANGLE_POSITIVE)) != 0;
    // The angle forms are defined for the type with one stored float and need 16-bit values, since
    // their formulas turn a 16-bit number into a part of a full circle.
    if (angle && (!packed || keySet->Type != 5)) return false;
    if (packed && (keySet->Type == 2 || stored == 0)) return false;
    float base = 0.0f, scale = 1.0f;
    // The angle forms have a fixed range and store no base and step bytes, so reading them here
    // would swallow the first value.
    if (packed && !angle) {
        if (!MV1_DecodePow10Byte(c.Read<uint8_t>(), &base)) return false;
        scale = MV1_DecodeDigitPow10Byte(c.Read<uint8_t>());
    }
    if (!c.Has(static_cast<uint64_t>(num) * stored * (packed ? 2 : 4))) return false;
    for (int64_t k = 0; k < num; k++) {
        for (int i = 0; i < floats; i++) {
            // Types that store nothing still fill their values, with zeros, so the output is
            // complete for each type.
            float v = 0.0f;
            if (i < stored) {
                if (!packed) v = c.Read<float>();
                else if (flag & MV1_KEY_ANGLE_SIGNED) v = c.Read<uint16_t>() * MATH_TWO_PI / 65535.0f - MATH_PI;
                else if (flag & MV1_KEY_ANGLE_POSITIVE) v = c.Read<uint16_t>() * MATH_TWO_PI / 65535.0f;
                else v = c.Read<uint16_t>() * scale + base;
            }
            if (fill) out->KeyData[k * floats + i] = v;
        }
    }
    return c.Ok;
}

// Finds the index without a search: it takes the index the record claims, or works it out from the
// distance for key sets, and then confirms it against the offset table. It needs the walk of that
// kind to be done.
int MV1_RecordIndex(const MV1_IMAGE* image, MV1_FILE_KIND kind, uint32_t offset)
{
    if (offset == 0) return -1;
    const KIND_INFO& info = KINDS[kind];
    int count = image->Count[kind];
    // Leaves early for an empty kind, because the first table entry read below would not belong to
    // it.
    if (count == 0 || !Fits(image, offset, info.Size)) return -1;
    int32_t index;
    if (info.Chained) {
        std::memcpy(&index, image->Data + offset + info.IndexAt, sizeof index);
    } else {
        uint32_t first = image->Offsets[kind][0];
        if (offset < first || (offset - first) % info.Size != 0) return -1;
        index = static_cast<int32_t>((offset - first) / info.Size);
    }
    // This comparison is what proves the reference. Bytes in the middle of a record may look like
    // a valid index, but the table then holds a different offset for it.
    if (index < 0 || index >= count || image->Offsets[kind][index] != offset) return -1;
    return index;
}

const char* MV1_ImageName(const MV1_IMAGE* image, uint32_t offset)
{
    // Besides an offset past the block this covers a model with an empty name block, for which
    // offset 0 also gives an empty string.
    if (offset >= static_cast<uint32_t>(image->Head.StringSize)) return "";
    return reinterpret_cast<const char*>(image->Data + image->Head.String + offset);
}

int MV1_OpenImage(MV1_IMAGE* image, const void* file, size_t size, MV1_OPEN_MODE mode)
{
    // Must come before the first return: the closing function and the optional heads count on
    // zeros in whatever has not been filled yet.
    std::memset(image, 0, sizeof *image);
    image->Mode = mode;
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    if (file == nullptr || size < 4 || std::memcmp(bytes, MV1_FILE_MAGIC, 4) != 0) return 1;
    // The first pass has no output and just measures. Its limit leaves room for the 4 magic bytes,
    // so that the total size still fits the 32-bit Size.
    int64_t unpacked = Archive_DecodeLZBounded(bytes + 4, size - 4, nullptr, 0xFFFFFFFFull - 4);
    // The packed data lacks the magic, so a complete header needs 432 - 4 = 428 bytes. A negative
    // result is refused by the same comparison. Nothing has been allocated yet, so there is
    // nothing to free.
    if (unpacked < static_cast<int64_t>(sizeof(MV1_FILE_HEAD)) - 4) return -1;
    image->Data = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(unpacked) + 4, HV_HERE));
    if (image->Data == nullptr) {
        Log_AddTextW(L"MV1 LoadModel Error : 圧縮データを解凍するためのメモリ領域の確保に失敗しました");
        return -1;
    }
    image->Size = static_cast<uint32_t>(unpacked + 4);
    // The second pass writes behind the space kept for the magic and must give the measured
    // length, or part of the block would stay unset.
    if (Archive_DecodeLZBounded(bytes + 4, size - 4, image->Data + 4, static_cast<uint64_t>(unpacked)) != unpacked) {
        MV1_CloseImage(image);
        return -1;
    }
    // Put back in front because the offsets in the records count from the magic.
    std::memcpy(image->Data, MV1_FILE_MAGIC, 4);
    std::memcpy(&image->Head, image->Data, sizeof image->Head);
    if (!CheckImage(image)) {
        MV1_CloseImage(image);
        return -1;
    }
    return 0;
}

// Clears the struct after freeing, so no pointer to the freed image or to its offset tables stays
// behind in it. Pointers got from MV1_Record or MV1_ImageName end with it.
void MV1_CloseImage(MV1_IMAGE* image)
{
    Memory_Free(image->Data);
    Memory_Free(image->OffsetBlock);
    std::memset(image, 0, sizeof *image);
}

int MV1_CheckMV1File(const void* file, size_t size)
{
    MV1_IMAGE image;
    // Opened with all checks, as no reader follows that would check the vertex streams later.
    int result = MV1_OpenImage(&image, file, size, MV1_OPEN_CHECK_ALL);
    // Folds the two failures into one: a file of another format, which MV1_OpenImage reports as 1,
    // also gives -1 here. The image is already closed, or was not filled, in these cases.
    if (result != 0) return -1;
    MV1_CloseImage(&image);
    return 0;
}

} // namespace Harvo
